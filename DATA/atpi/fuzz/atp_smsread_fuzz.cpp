// A message record from the card or the network as +CMGR, +CMGL and +CMT
// show it: in PDU mode from the record, in text mode from the supervisor's
// decoding of it, with or without +CSDH. Input: mode, status, index, then
// the record (at most 176 bytes), then the phonebook's record of the
// address for the text line's name (alphabet, 51 bytes of name; none when
// absent). Checks: the line ends inside
// a_atp_Result, nothing read past the record, the user-data conversion
// within any room, the pools unchanged.
#include <cstring>
#include <vector>

#include "atp9sms.h"
#include "atprig.h"
#include "fuzzkit.h"
#include "hfda.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_Started = [] {
    atprig::Start();
    return true;
  }();
  (void)s_Started;
  fuzzkit::Input in(data, size);
  const u8 vl_Mode = in.Byte();
  const u8 vl_Status = in.Byte();
  const u8 vl_Index = in.Byte();
  const u8 vl_Room = in.Byte();
  std::vector<u8> rec = in.Bytes(ATP_SMS_RECORD);
  if (rec.empty()) rec.push_back(vl_Status);
  rec[0] = vl_Status;
  rec.shrink_to_fit();
  const std::vector<u8> name = in.Bytes(1 + sizeof t_spd_RecordAppi{}.a_Name);
  t_spd_RecordAppi sl_Name{};
  if (!name.empty()) {
    sl_Name.v_Alphabet = name[0];
    std::memcpy(sl_Name.a_Name, name.data() + 1, name.size() - 1);
  }
  const u32 vl_Held = atprig::HeldBlocks();
  atp_SetField(ATP_BLOCK_BITS2, ATP_BIT_CSDH, 1, vl_Mode >> 1 & 1);
  s_atp_SmsPending.v_Command = vl_Mode & 4 ? ATP_SMS_CMGL : ATP_SMS_CMGR;
  const bool vl_Unsolicited = (vl_Mode & 8) != 0;
  v_atp_ResultCut = 0;
  u16 n;
  if ((vl_Mode & 1) == 0) {
    n = atp1_FillPduAnswer(0, rec.data(), static_cast<u16>(rec.size()), vl_Index, vl_Unsolicited);
  } else {
    t_spm_Sms s;
    spm2_5DecodeSms(rec.data() + 1, static_cast<u16>(rec.size() - 1), &s, vl_Status & 7, SPM_UD_RAW);
    s.v_Status = vl_Status;
    n = atp1_137FillAnswerMsg(0, s, vl_Index, vl_Unsolicited, name.empty() ? nullptr : &sl_Name);
  }
  FUZZ_CHECK(n < ATP_RESULT_SIZE, "line past the result");
  // User data of the record into a room of any size.
  std::vector<char> out(vl_Room == 0 ? 1 : vl_Room);
  const u16 t = atp6_UserDataToText(rec.data() + 1, static_cast<u16>(rec.size() - 1), vl_Mode >> 4 & 3,
                                    (vl_Mode & 0x40) != 0, out.data(), static_cast<u16>(out.size()));
  FUZZ_CHECK(t < out.size() && out[t] == 0, "text not ended inside its room");
  v_atp_ResultCut = 0;
  s_atp_SmsPending.v_Command = ATP_SMS_NONE;
  FUZZ_CHECK(atprig::HeldBlocks() == vl_Held, "pool blocks kept");
  return 0;
}
