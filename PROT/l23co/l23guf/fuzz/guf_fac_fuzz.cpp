// Facility component scanner on arbitrary components in each output mode:
// the result is one of the scanner's, the output stays inside the area, the
// raw block inside its own, and a consumed length never exceeds the input.
#include <cstdlib>
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "guf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 256) return 0;
  fixture_PowerOn();
  u8 comp[255];
  u8 mode = static_cast<u8>(data[0] % 3);
  size_t n = size - 1;
  std::memcpy(comp, data + 1, n);
  u8 length = static_cast<u8>(n);
  v_uaf_ss_result = GUF_FAC_ACCEPTED;
  u8 r = guf1_6Asn1ScanFacilityComponent(comp, &length, mode);
  switch (r) {
    case GUF_FAC_ACCEPTED: case GUF_FAC_RESULT_UNLISTED: case GUF_FAC_ERROR_UNLISTED: case GUF_FAC_INVOKE_UNLISTED:
    case GUF_FAC_ERROR_LISTED: case GUF_FAC_MALFORMED: case GUF_FAC_INVOKE_LISTED:
      break;
    default:
      std::abort();
  }
  if (v_cm_facility_length > CM_FORMATBUF_SIZE || length > n) std::abort();
  if (v_cm_facility_params_length != 0 &&
      (v_cm_facility_params_length + 3u > CM_FACILITYBUF_SIZE || p_cm_facility_params_ptr < comp ||
       p_cm_facility_params_ptr + v_cm_facility_params_length > comp + n))
    std::abort();
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
