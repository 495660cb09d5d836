// Received PDU headers: any octets, cut into parts at points the input
// chooses, through WAP209DecodePdu, each part in a buffer of its own size.
// The input is a count of cuts (low 3 bits), the cut offsets (one octet
// each, inside the PDU), then the PDU. Decoding in
// parts gives what decoding in one part gives, and nothing stays allocated.
#include <algorithm>

#include "fuzzkit.h"
#include "tmtest.h"

namespace {

alignas(16) u8 g_Area[1 << 18];

bool Known(V3_ESTATUS r) {
  return r == V3_ENoError || r == V3_EEndOfBuffer || r == V3_EWAPDecodeFail || r == V3_EIntValNot ||
         r == V3_EWAPInvalidMessageType || r == V3_EWAPMandatoryIeMissing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  mmsdevtest::Reset();
  if (!MMS_MemMgr_Initialise(g_Area, sizeof g_Area)) return 0;
  const MDword vl_Free = MMS_MemMgr_TotalAvailableMemory();
  fuzzkit::Input in(data, size);
  const size_t vl_Cuts = in.Byte() & 7;
  const std::vector<u8> offsets = in.Bytes(vl_Cuts);
  const tmtest::Bytes pdu = in.Rest();
  std::vector<size_t> cuts;
  for (u8 o : offsets)
    if (pdu.size() > 1) cuts.push_back(1 + o % (pdu.size() - 1));
  std::sort(cuts.begin(), cuts.end());
  const tmtest::Decoded whole = tmtest::Decode(pdu);
  FUZZ_CHECK(Known(whole.status), "unexpected status");
  FUZZ_CHECK(whole.begin <= static_cast<long>(pdu.size()), "body start outside the PDU");
  FUZZ_CHECK(!whole.complete || whole.status == V3_ENoError, "complete with an error");
  const tmtest::Decoded parts = tmtest::Decode(pdu, cuts);
  FUZZ_CHECK(parts.header == whole.header, "parts give another header");
  FUZZ_CHECK(parts.status == whole.status, "parts give another status");
  FUZZ_CHECK(parts.complete == whole.complete, "parts give another completion");
  FUZZ_CHECK(parts.begin == whole.begin, "parts give another body start");
  FUZZ_CHECK(MMS_MemMgr_TotalAvailableMemory() == vl_Free, "the decoder kept memory");
  return 0;
}
