/*
 * Builds what the SMS module tests feed in, in the byte layouts the module works with: stored
 * records, SIM record images, the store file and framework messages. SetUp first brings the bus,
 * the global tables and the engine hook to a known state, and the builders then fill those tables
 * or return bytes. Record stands in for the play engine: it notes the command in g_Played, where a
 * test reads it back, and its answer depends on the refuse flag the test sets there.
 */
#include "smstest.h"

#include <cstring>

#include "hostdpram.h"
#include "tipc1dpram.h"
#include "rtkgener.h"

namespace smstest {

Played g_Played;

namespace {
bool Record(u8 vp_Event, SMS_PACKET* const*, u8 vp_Count) {
  ++g_Played.calls;
  g_Played.event = vp_Event;
  g_Played.count = vp_Count;
  return !g_Played.refuse;
}

// BCD digits of an address field: length in digits, type, swapped nibbles.
void Address(const std::string& n, u8* out) {
  // The 0xFF fill leaves F in the unused digit positions. Ten bytes follow length and type, which
  // is room for 20 digits.
  std::memset(out, 0xFF, 12);
  const bool intl = !n.empty() && n[0] == '+';
  const std::string d = intl ? n.substr(1) : n;
  out[0] = static_cast<u8>(d.size());
  out[1] = intl ? 0x91 : 0x81;
  for (size_t i = 0; i < d.size(); ++i) {
    u8& b = out[2 + i / 2];
    const u8 v = static_cast<u8>(d[i] - '0');
    // An even digit sets the low nibble and puts F above it, and the next digit replaces that F.
    // "+123" gives 3, 0x91, 0x21, 0xF3.
    b = i % 2 == 0 ? static_cast<u8>(0xF0 | v) : static_cast<u8>((b & 0x0F) | v << 4);
  }
}
}  // namespace

std::vector<u8> MeRecord(u8 vp_Status, const std::string& rp_Number, Part p, const std::vector<u8>& rp_Scts,
                         const std::string& rp_Text, bool vp_Marker) {
  t_sms_Decode r;
  std::memset(&r, 0, sizeof r);
  r.v_Status = vp_Status;
  r.a_BCDScad[0] = 0;
  r.a_BCDScad[1] = 0x81;
  // Bit 7 is dropped before the kind is chosen, so 0x85 and 0x05 both build a SUBMIT.
  const u8 s = vp_Status & 0x7F;
  const bool submit = s == 5 || s == 7;
  r.v_Mti = submit ? 0x11 : 0x04;
  Address(rp_Number, r.a_BCDOaDa);
  r.v_Dcs = 0x04;  // 8-bit data: octets as they stand
  // Reads seven bytes whatever the vector's size, so the caller passes at least that many. A
  // SUBMIT keeps the zeros from the memset.
  if (!submit) std::memcpy(r.a_VpScts, rp_Scts.data(), 7);
  u8 i = 0;
  if (p.total != 0) {
    r.v_Mti |= 0x40;
    // The first 5 counts the header bytes after it, so the header takes six bytes and the text
    // starts at offset 6. v_Udl covers both: "hi" in a concatenated part gives 8.
    const u8 h[] = {5, 0, 3, p.ref, p.total, p.seq};
    std::memcpy(r.v_Ud, h, sizeof h);
    i = sizeof h;
  }
  std::memcpy(r.v_Ud + i, rp_Text.data(), rp_Text.size());
  r.v_Udl = static_cast<u8>(i + rp_Text.size());
  if (vp_Marker) sms2_SetMarker(&r);
  std::vector<u8> b(SMS_RECORD_SIZE);
  sms2_ToBytes(&r, b.data());
  return b;
}

void SimRecord(u8 vp_Pos, u8 vp_Status, const char* pp_Number, Part p, u8 vp_Second) {
  // Positions start at 1; 0 would index before the table.
  t_spm_RecordImage& i = a_spm_RecordImage[vp_Pos - 1];
  std::memset(&i, 0, sizeof i);
  i.v_Status = vp_Status;
  const u8 s = vp_Status & 0x7F;
  if (p.total != 0) i.v_WhichInfo = SPM_WI_CONCAT;
  // Each status kind has its own member of u_Info, so the concatenation data must go into the one
  // that matches the status.
  if (s == 5) {
    i.u_Info.s_Sent.v_ConcatMsgRef = p.ref, i.u_Info.s_Sent.v_MaxConcatMsg = p.total;
    i.u_Info.s_Sent.v_ConcatSequencePos = p.seq;
    std::strncpy(i.u_SmsTPDU.s_Submit.s_DestAdd.a_PhoneNumber, pp_Number, 21);
    i.u_SmsTPDU.s_Submit.v_BitFieldByte1 = 0x01;
  } else if (s == 7) {
    i.u_Info.s_ToBeSent.v_ConcatMsgRef = p.ref, i.u_Info.s_ToBeSent.v_MaxConcatMsg = p.total;
    i.u_Info.s_ToBeSent.v_ConcatSequencePos = p.seq;
    std::strncpy(i.u_SmsTPDU.s_Submit.s_DestAdd.a_PhoneNumber, pp_Number, 21);
    i.u_SmsTPDU.s_Submit.v_BitFieldByte1 = 0x01;
  } else {
    i.u_Info.s_Received.v_ConcatMsgRef = p.ref, i.u_Info.s_Received.v_MaxConcatMsg = p.total;
    i.u_Info.s_Received.v_ConcatSequencePos = p.seq;
    std::strncpy(i.u_SmsTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, pp_Number, 21);
    i.u_SmsTPDU.s_Deliver.s_OriAdd.v_TonNpi = 0x81;
    t_spm_AbsoluteTime& t = i.u_SmsTPDU.s_Deliver.u_SCTS.s_AbsTime;
    std::strcpy(t.a_Year, "26"), std::strcpy(t.a_Month, "12"), std::strcpy(t.a_Day, "15");
    std::strcpy(t.a_Hour, "10"), std::strcpy(t.a_Minute, "02");
    // The rest of the time stamp is fixed, so vp_Second alone orders two received records. 42
    // gives "42", and from 100 on only the last two digits remain.
    t.a_Second[0] = static_cast<char>('0' + vp_Second / 10 % 10);
    t.a_Second[1] = static_cast<char>('0' + vp_Second % 10);
    t.a_Second[2] = 0;
    std::strcpy(t.a_TimeZone, "00"), std::strcpy(t.a_DiffSign, "+");
    i.u_SmsTPDU.s_Deliver.s_DCS.v_Alphabet = 1;
    i.u_SmsTPDU.s_Deliver.s_DCS.v_Class = 4;
  }
}

std::vector<u8> File() {
  t_gfl_FILE* f = gfl02_02Fopen("/app/sms.dat", "r");
  if (f == nullptr) return {};
  // The 100 extra bytes let a file longer than SMS_FILE_SIZE show in the returned size instead of
  // being cut to the expected length.
  std::vector<u8> v(SMS_FILE_SIZE + 100);
  const s32 n = gfl02_03Fread(v.data(), 1, static_cast<s32>(v.size()), f);
  gfl02_01Fclose(f);
  v.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return v;
}
void PutFile(const std::vector<u8>& b) {
  t_gfl_FILE* f = gfl02_02Fopen("/app/sms.dat", "w");
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(gfl02_04Fwrite(b.data(), 1, static_cast<s32>(b.size()), f), static_cast<s32>(b.size()));
  gfl02_01Fclose(f);
}

u32 Message(const void* pp_Body, u16 vp_Length) {
  // One buffer serves all calls, so a new message overwrites the one before it. The body may be at
  // most 512 bytes.
  alignas(8) static u8 a_Msg[512];
  std::memset(a_Msg, 0, sizeof a_Msg);
  std::memcpy(a_Msg, pp_Body, vp_Length);
  // The body begins with the message header, so the length goes in after the copy, which would
  // otherwise overwrite it.
  reinterpret_cast<t_MsgHeader*>(a_Msg)->v_Length = vp_Length;
  return rtk_PtrToU32(a_Msg);
}

std::vector<std::string> Numbers(u8 l) {
  std::vector<std::string> v;
  for (u16 i = 0; i < *sms_Count(l); ++i) v.emplace_back(sms_Table(l)[i].a_OaDa);
  return v;
}

void SmsTest::SetUp() {
  GflTest::SetUp();
  hostdpram_Reset();
  // When attaching fails, SetUp ends here, before pdpram is pointed at the bus address.
  ASSERT_TRUE(hostdpram_AttachBus());
  hostdpram_SetRaise([] {});
  pdpram = DPRAM_BUS_ADDRESS;
  std::memset(a_spm_RecordImage, 0, sizeof a_spm_RecordImage);
  std::memset(&g_spm, 0, sizeof g_spm);
  sms0_0init();
  sms3_67InitMenuTable(true);
  for (auto& i : ga_sms_PhoneRecordImage) i.v_Status = 0;
  gv_NbSimRecords = 100;
  // This also clears refuse, so a refusal set by one test does not reach the next.
  g_Played = {};
  gp_sms_EnginePlay = Record;
}

}  // namespace smstest
