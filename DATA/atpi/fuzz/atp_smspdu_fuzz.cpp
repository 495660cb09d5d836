// A PDU typed after +CMGS/+CMGW in PDU mode: the hex text, the length
// parameter and the stored service centre. Input: length parameter (two
// bytes), stored SC address (12 bytes), then the text. Checks: a clear
// result, the PDU built within its 177 bytes with its own length, the
// TPDU the length parameter gave, an SC address of at most 12 bytes.
#include <cstring>
#include <vector>

#include "atp9sms.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const u32 vl_Length = in.Word();
  const std::vector<u8> sca = in.Bytes(ATP_SCA_SIZE);
  std::vector<u8> text = in.Rest();
  text.shrink_to_fit();  // a read past the text is caught
  const u16 n = static_cast<u16>(std::min<size_t>(text.size(), 0xFFFF));
  std::vector<u8> pdu(SPM_PDU_MAX + 1, 0xA5);  // one guard byte
  const u8 r = atp6_BuildPduFromPc(reinterpret_cast<const char*>(text.data()), n, vl_Length,
                                   sca.size() == ATP_SCA_SIZE ? sca.data() : nullptr, pdu.data());
  FUZZ_CHECK(pdu[SPM_PDU_MAX] == 0xA5, "written past the PDU");
  if (r == 255) return 0;
  FUZZ_CHECK(r <= SPM_PDU_OTHER, "unclear result");
  FUZZ_CHECK(vl_Length <= ATP_TPDU_MAX, "length above 164 taken");
  const u8 vl_Sca = pdu[1];
  FUZZ_CHECK(vl_Sca < SPM_ADDRESS_MAX, "SC address too long");
  FUZZ_CHECK(pdu[0] == 1 + vl_Sca + vl_Length && pdu[0] < SPM_PDU_MAX, "PDU length");
  FUZZ_CHECK(atp6_TpduLength(pdu.data() + 2 + vl_Sca, static_cast<u16>(vl_Length)) == vl_Length, "TPDU length");
  return 0;
}
