// What the stack passes on from the network: byte 0 chooses a received
// USSD text (byte 1 its scheme, the rest the text parameter) or a
// forwarding-feature list parameter (the rest, length byte first), each in
// a block of its exact length.
#include <cstdlib>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "sps0int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 400) return 0;
  fixture_PowerOn();
  if (data[0] & 1) {
    const u8 al_Scheme[2] = {1, data[1]};
    const std::vector<u8> text(data + 2, data + size);
    if (text[0] + 1u > text.size()) return 0;
    t_sps_UssdString s;
    sps4_101UssdString((data[0] & 2) ? al_Scheme : nullptr, text.data(), &s);
  } else {
    const std::vector<u8> list(data + 1, data + size);
    if (list[0] + 1u > list.size()) return 0;
    t_sps_FeatureStruct f[SPS_MAX_FEATURES];
    if (sps4_112FeatureList(list.data(), 1, f) > SPS_MAX_FEATURES) std::abort();
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
