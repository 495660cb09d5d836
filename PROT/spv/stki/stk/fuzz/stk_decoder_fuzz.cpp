// The toolkit's data-object decoder fed a card's bytes: a control answer to
// a request of any kind, or a proactive command with its TERMINAL RESPONSE.
// Input: a byte of flags (bit 0 proactive mode, bits 1-2 the request's
// kind, bit 3 UCS2 display, bit 4 a second CCP, bit 5 alpha in call
// control, bit 6 the CR bit), then the card's bytes.
#include <cstring>

#include "fuzzkit.h"
#include "stk0int.h"

namespace {

void WriteSeeds() {
  fuzzkit::WriteSeed("ussd-to-call", {0x04, 0x02, 0x08, 0x86, 0x06, 0x91, 0x21, 0x43, 0x65, 0x87, 0xF9});
  fuzzkit::WriteSeed("call-ccp-alpha", {0x30, 0x02, 0x12, 0x07, 0x02, 0xA0, 0x01, 0x2A, 0x01, 0x03, 0x07, 0x02, 0xB0,
                                        0x02, 0x05, 0x04, 0x80, 0x00, 0x41, 0x00});
  fuzzkit::WriteSeed("sms-two-addresses", {0x06, 0x02, 0x0A, 0x06, 0x03, 0x91, 0x44, 0xF7, 0x06, 0x03, 0x81, 0x21,
                                           0xF3});
  fuzzkit::WriteSeed("ussd-ucs2", {0x0C, 0x02, 0x06, 0x0A, 0x04, 0x48, 0x00, 0x41, 0x00});
  fuzzkit::WriteSeed("display-text", {0x41, 0xD0, 0x0E, 0x81, 0x03, 0x01, 0x21, 0x80, 0x82, 0x02, 0x81, 0x02, 0x8D,
                                      0x03, 0x04, 0x48, 0x69});
  fuzzkit::WriteSeed("long-form", {0x01, 0xD0, 0x81, 0x0A, 0x81, 0x81, 0x03, 0x02, 0x21, 0x80, 0x82, 0x02, 0x81,
                                   0x02});
}

bool Ended(const char* pp_Text, size_t vp_Size) { return strnlen(pp_Text, vp_Size) < vp_Size; }

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const u8 vl_Flags = in.Byte();
  s_stk_Profile.a_Profile[1] = static_cast<u8>(0xAF | (vl_Flags & 0x08 ? 0x40 : 0) | (vl_Flags & 0x20 ? 0x10 : 0));
  s_stk_Profile.a_Profile[7] = vl_Flags & 0x10 ? 0xC8 : 0x48;
  s_stk_Flags = {};
  stk_SetFlag(STK_CR_BIT, (vl_Flags & 0x40) != 0);
  // The card's bytes in a block of their exact length, so that a read past
  // them is seen.
  const std::vector<u8> vl_Bytes = in.Rest();
  const u16 vl_Length = static_cast<u16>(std::min<size_t>(vl_Bytes.size(), 256));
  if ((vl_Flags & 1) != 0) {
    const u8 vl_Result = stk4_1ScanSimCommand(vl_Bytes.data(), vl_Length, STK4_MODE_PROACTIVE);
    FUZZ_CHECK(vl_Result <= 1 || vl_Result == 0x31 || vl_Result == 0x32 || vl_Result == 0x36, "a general result");
    u8 al_Response[255];
    const u16 n = stk20_6FillTerminalRsp(vl_Bytes.data(), vl_Length, al_Response);
    FUZZ_CHECK(n >= 10 && n <= sizeof al_Response, "a response within its 255 bytes");
    FUZZ_CHECK((al_Response[0] & 0x7F) == 0x01, "command details first");
    return 0;
  }
  t_upv_CheckRestrictionErr sl_Record{};
  sl_Record.v_RestrictionType = static_cast<u8>(vl_Flags >> 1 & 3);
  sl_Record.s_AlphaId.v_Alphabet = 0xFF;
  p_stk_SimControl = &sl_Record;
  const u8 vl_Result = stk4_1ScanSimCommand(vl_Bytes.data(), vl_Length, STK4_MODE_CONTROL);
  p_stk_SimControl = nullptr;
  FUZZ_CHECK(vl_Result <= 1 || vl_Result == 0x31 || vl_Result == 0x32 || vl_Result == 0x36, "a general result");
  FUZZ_CHECK(sl_Record.v_RestrictionType <= ACC_RESTRICT_SMS, "a request kind");
  const t_upv_RestrictionData& d = sl_Record.u_RestrictionData;
  switch (sl_Record.v_RestrictionType) {
    case ACC_RESTRICT_CALL:
      FUZZ_CHECK(Ended(d.s_CallRestriction.s_PhoneNumAndDtmf.a_PhoneNumAndDtmf, 45), "a number ended in its field");
      FUZZ_CHECK(d.s_CallRestriction.s_BcList.s_BcList1.v_Length <= 13 &&
                     d.s_CallRestriction.s_BcList.s_BcList2.v_Length <= 13,
                 "capability parameters within their field");
      break;
    case ACC_RESTRICT_SS:
      FUZZ_CHECK(Ended(d.s_SsRestriction.s_SsString.a_SsString, 162), "an SS string ended in its field");
      break;
    case ACC_RESTRICT_SMS:
      FUZZ_CHECK(Ended(d.s_SmsRestriction.s_ServCentAdd.a_PhoneNumber, 42) &&
                     Ended(d.s_SmsRestriction.s_DestAdd.a_PhoneNumber, 42),
                 "addresses ended in their fields");
      break;
    default:
      break;
  }
  return 0;
}
