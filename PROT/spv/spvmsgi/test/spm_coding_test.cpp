// TPDU, user-data and EF SMSP coding: GSM 03.40 bytes in, decoded records
// out and back, and the bad inputs that must decode to status 0.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "din3gd.h"
#include "sms.h"
#include "spvmsgi.h"

namespace {

using Bytes = std::vector<u8>;

// SC +447785016005, then a TPDU.
Bytes WithSc(const Bytes& vp_Tpdu) {
  // 0x07 counts the type byte and six BCD bytes with swapped digits, so 58 10 reads 8501. These
  // eight bytes explain the later size() - 8 and begin() + 8. No length prefix is added, so an
  // encoded PDU is compared from its byte 1.
  Bytes b{0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
  b.insert(b.end(), vp_Tpdu.begin(), vp_Tpdu.end());
  return b;
}
// "hello" packed.
const Bytes k_Hello = {0x05, 0xE8, 0x32, 0x9B, 0xFD, 0x06};
// SUBMIT to +441234567890, PID 0, DCS 0, the VP bytes by VPF, "hello".
Bytes Submit(u8 vp_Vpf, const Bytes& vp_Vp) {
  // The message type 01 sits in bits 1-0 and the VPF in bits 4-3, so VPF 2 gives 0x11. 0x2A is the
  // message reference that the decoding tests look for.
  Bytes t{static_cast<u8>(0x01 | vp_Vpf << 3), 0x2A, 0x0C, 0x91, 0x44, 0x21, 0x43, 0x65, 0x87, 0x09, 0x00, 0x00};
  // The bytes given must match the VPF: none for 0, one for 2, seven for 1 and 3. The decoder
  // finds TP-UDL by skipping that many.
  t.insert(t.end(), vp_Vp.begin(), vp_Vp.end());
  t.insert(t.end(), k_Hello.begin(), k_Hello.end());
  return WithSc(t);
}
const Bytes k_Scts = {0x21, 0x30, 0x41, 0x51, 0x32, 0x04, 0x8A};  // 12/03/14 15:23:40 -2h30
// DELIVER from +3361, the PID, DCS and user data given.
Bytes Deliver(u8 vp_First, u8 vp_Pid, u8 vp_Dcs, const Bytes& vp_Ud) {
  // A DELIVER has no message reference, so the address follows the first octet directly. vp_First
  // is 0x04, or 0x44 when vp_Ud starts with a header after its TP-UDL byte.
  Bytes t{vp_First, 0x04, 0x91, 0x33, 0x16, vp_Pid, vp_Dcs};
  t.insert(t.end(), k_Scts.begin(), k_Scts.end());
  t.insert(t.end(), vp_Ud.begin(), vp_Ud.end());
  return WithSc(t);
}

// Raw format leaves TP-UDL and the packed bytes as they are in a_UserData. With the default status
// the decoder picks one from the TPDU type: SPM_TO_BE_READ for a DELIVER, SPM_SR_TO_BE_READ for a
// status report. The record is not initialised here, so v_Status has to be written by the decoder
// even for empty input.
t_spm_Sms Decode(const Bytes& b, u8 vp_Status = SPM_STATUS_UNKNOWN) {
  t_spm_Sms s;
  spm2_5DecodeSms(b.data(), static_cast<u16>(b.size()), &s, vp_Status, SPM_UD_RAW);
  return s;
}

// The report list and the special-message table are global and outlive a test, so both are cleared
// before each one; otherwise report counts and waiting flags would depend on test order.
class SpmCodingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    din3_GdClearReports();
    spm2_2ResetSpecialMsg();
  }
};

TEST_F(SpmCodingTest, RelativeValidityDecodesAndEveryValueEncodesBack) {
  // Fields run minutes, hours, days, weeks. The rows sit on the edges of the four ranges: (v + 1)
  // * 5 minutes up to 143, 12 h plus (v - 143) * 30 minutes up to 167, v - 166 days up to 196,
  // then v - 192 weeks. So 196 is 30 days, held as 4 weeks and 2 days.
  struct {
    u8 v;
    t_spm_RelativeTime t;
  } const k_Cases[] = {
      {0, {5, 0, 0, 0}},     {143, {0, 12, 0, 0}}, {144, {30, 12, 0, 0}}, {167, {0, 24, 0, 0}},
      {168, {0, 0, 2, 0}},   {196, {0, 0, 2, 4}},  {197, {0, 0, 0, 5}},   {255, {0, 0, 0, 63}},
  };
  for (const auto& c : k_Cases) {
    t_spm_TimeInfo t;
    spm2_13DecodeTimeInfo(&c.v, SPM_TIME_RELATIVE, &t);
    // Just the four bytes of the relative form are compared; the rest of the 24-byte union carries
    // no meaning for this format.
    EXPECT_EQ(std::memcmp(&t.s_RelTime, &c.t, sizeof c.t), 0) << int(c.v);
  }
  // The counter is an int because a u8 would wrap from 255 to 0 and the loop would not end.
  for (int v = 0; v < 256; ++v) {
    const u8 b = static_cast<u8>(v);
    t_spm_TimeInfo t;
    spm2_13DecodeTimeInfo(&b, SPM_TIME_RELATIVE, &t);
    u8 out = 0;
    spm2_41EncodeTimeInfo(&t, SPM_TIME_RELATIVE, &out);
    EXPECT_EQ(out, b);
  }
}

TEST_F(SpmCodingTest, RelativeValidityEncodingNeverWraps) {
  // Times between two codes round down: 12 h 15 gives 143, since 144 already means 12 h 30. One
  // day is 143 + 24 half hours = 167, because the day range starts at two days. 80 weeks would be
  // 192 + 80 = 272, which a byte would turn into 16, hence the cap at 255.
  struct {
    t_spm_RelativeTime t;
    u8 v;
  } const k_Cases[] = {
      {{0, 0, 1, 0}, 167},  // one day, no hours
      {{0, 3, 1, 0}, 167},  // a day and some hours rounds down to 24 h
      {{3, 0, 0, 0}, 0},    // under 5 minutes
      {{0, 0, 0, 0}, 0},
      {{0, 0, 0, 80}, 255},  // beyond 63 weeks
      {{15, 12, 0, 0}, 143},
  };
  for (const auto& c : k_Cases) {
    t_spm_TimeInfo t{};
    t.s_RelTime = c.t;
    u8 out = 0;
    spm2_41EncodeTimeInfo(&t, SPM_TIME_RELATIVE, &out);
    EXPECT_EQ(out, c.v) << int(c.t.v_NbWeeks) << "w" << int(c.t.v_NbDays) << "d" << int(c.t.v_NbHours) << "h"
                        << int(c.t.v_NbMinutes);
  }
}

TEST_F(SpmCodingTest, AbsoluteTimeKeepsDigitsAndSign) {
  t_spm_TimeInfo t;
  spm2_13DecodeTimeInfo(k_Scts.data(), SPM_TIME_ABSOLUTE, &t);
  EXPECT_STREQ(t.s_AbsTime.a_Year, "12");
  EXPECT_STREQ(t.s_AbsTime.a_Second, "40");
  // In 0x8A the low nibble holds the sign bit 8 and the tens digit 2, and the high nibble the
  // units digit 8. That gives "28" with a separate "-"; the unit is a quarter of an hour.
  EXPECT_STREQ(t.s_AbsTime.a_TimeZone, "28");
  EXPECT_STREQ(t.s_AbsTime.a_DiffSign, "-");
  u8 back[7];
  spm2_41EncodeTimeInfo(&t, SPM_TIME_ABSOLUTE, back);
  EXPECT_EQ(Bytes(back, back + 7), k_Scts);
}

TEST_F(SpmCodingTest, DataCodingSchemes) {
  // Bit 4 of the general group says that a class is present: 0x12 has class 2, while 0x00 has
  // none, shown as 4. The reserved alphabet in 0x0C falls back to GSM 7-bit. The 0xC0 row, with
  // user data, expects class 0, and the 0xC8 row, without any, expects no class.
  struct {
    u8 dcs;
    bool no_ud;
    u8 alphabet, klass;
  } const k_Cases[] = {
      {0x00, false, 0, 4}, {0x04, false, 1, 4}, {0x08, false, 2, 4}, {0x0C, false, 0, 4}, {0x12, false, 0, 2},
      {0x16, false, 1, 2}, {0x4A, false, 0, 4}, {0xC8, true, 0, 4},  {0xC0, false, 0, 0}, {0xD9, false, 0, 4},
      {0xE0, false, 2, 4}, {0xF0, false, 0, 0}, {0xF6, false, 1, 2}, {0xF7, false, 1, 3},
  };
  for (const auto& c : k_Cases) {
    t_spm_DataCodingScheme d;
    spm2_12DecodeDCS(c.dcs, &d, 1, c.no_ud);
    EXPECT_EQ(d.v_Alphabet, c.alphabet) << std::hex << int(c.dcs);
    EXPECT_EQ(d.v_Class, c.klass) << std::hex << int(c.dcs);
  }
  // Message-waiting groups fill the special-message table.
  t_spm_DataCodingScheme d;
  // The loop above ran with vp_Update 1, so its message-waiting rows have already written to the
  // table; it must be emptied before single entries are checked.
  spm2_2ResetSpecialMsg();
  // 0xC8 is the discard group 1100 with the active bit 3 set and type 00, so entry 0 becomes
  // active and to be discarded. 0xD1 below is the store group 1101 with bit 3 clear and type 01,
  // so entry 1 is inactive and stored.
  spm2_12DecodeDCS(0xC8, &d, 1, true);
  EXPECT_EQ(a_spm_SpecialMsg[0].v_WaitingIndication, SPM_WI_ACTIVE);
  EXPECT_EQ(a_spm_SpecialMsg[0].v_MsgToBeStored, SPM_DISCARD);
  spm2_2ResetSpecialMsg();
  spm2_12DecodeDCS(0xD1, &d, 1);
  EXPECT_EQ(a_spm_SpecialMsg[1].v_WaitingIndication, SPM_WI_INACTIVE);
  EXPECT_EQ(a_spm_SpecialMsg[1].v_MsgToBeStored, SPM_STORE);
  spm2_2ResetSpecialMsg();
  // With vp_Update 0 the same DCS leaves the table alone, so a message can be decoded without
  // raising its indication again.
  spm2_12DecodeDCS(0xC8, &d, 0, true);
  EXPECT_EQ(a_spm_SpecialMsg[0].v_WaitingIndication, SPM_WI_NONE);
  // Bit 5 in the general group marks compressed text; 0x24 is that bit plus the 8-bit alphabet.
  spm2_12DecodeDCS(0x24, &d, 1);
  EXPECT_TRUE(v_spm_CompressedUserData);

  // {2, 1} gives 0x10 | 0x08 | 0x01 = 0x19, and the 8-bit alphabet with class 2 gives 0xF0 | 0x04
  // | 0x02 = 0xF6. Encoding is not the exact inverse of decoding: 0xF0 decodes to {0, 0}, which is
  // written as 0x00. Alphabet 4 sets the same bits as alphabet 1.
  struct {
    t_spm_DataCodingScheme d;
    u8 dcs;
  } const k_Encodings[] = {
      {{0, 0}, 0x00}, {{1, 4}, 0x04}, {{2, 4}, 0x08}, {{4, 0}, 0x04}, {{2, 1}, 0x19},
      {{1, 2}, 0xF6}, {{4, 3}, 0xF7}, {{0, 1}, 0xF1}, {{0, 3}, 0xF3},
  };
  for (const auto& c : k_Encodings) {
    // No expected code is 0xAA, so an encoder that writes nothing fails the check.
    u8 b = 0xAA;
    spm2_40EncodeDCS(&c.d, &b);
    EXPECT_EQ(b, c.dcs) << int(c.d.v_Alphabet) << "/" << int(c.d.v_Class);
  }
}

TEST_F(SpmCodingTest, ProtocolIdentifiers) {
  // The last column is what encoding the decoded record gives. Reserved values such as 0x48 and
  // 0x80 decode to 255 in both fields and come back as 0x00, so they do not survive a round trip.
  struct {
    u8 pid, type, device, back;
  } const k_Cases[] = {
      {0x00, 255, 255, 0x00}, {0x21, 255, 1, 0x21}, {0x40, 0, 255, 0x40}, {0x41, 1, 255, 0x41},
      {0x47, 7, 255, 0x47},   {0x48, 255, 255, 0x00}, {0x5F, 31, 255, 0x5F}, {0x7C, 60, 255, 0x7C},
      {0x7F, 63, 255, 0x7F},  {0x80, 255, 255, 0x00},
  };
  for (const auto& c : k_Cases) {
    t_spm_ProtocolIdentifier p;
    spm2_11DecodePID(c.pid, &p);
    EXPECT_EQ(p.v_MsgType, c.type) << std::hex << int(c.pid);
    EXPECT_EQ(p.v_TelematicDevice, c.device) << std::hex << int(c.pid);
    u8 b = 0xAA;
    spm2_39EncodePID(&p, &b);
    EXPECT_EQ(b, c.back) << std::hex << int(c.pid);
  }
}

TEST_F(SpmCodingTest, Addresses) {
  t_upv_ShortPhoneNumber n{};
  // Alphanumeric, 14 semi-octets: 8 characters.
  const Bytes alpha = {0x0E, 0xD0, 0x41, 0xE1, 0x90, 0x58, 0x34, 0x1E, 0x91};
  // The count is in semi-octets even for text: 14 make 7 bytes or 56 bits, which is 8 septets. The
  // return value 9 adds the count and type bytes.
  EXPECT_EQ(spm2_10DecodeTPDUAddress(alpha.data(), 9, &n), 9);
  EXPECT_STREQ(n.a_PhoneNumber, "ABCDEFGH");
  EXPECT_EQ(n.v_Config, UPV_CONFIG_GIVEN);
  u8 out[SPM_ADDRESS_MAX];
  // The size helper must agree with what the encoder really writes, since callers may work out
  // positions from it.
  ASSERT_EQ(spm2_38EncodeTPDUAddress(&n, out), spm2_46NbBytesForDecodedTPDUAdd(&n));
  t_upv_ShortPhoneNumber again{};
  spm2_10DecodeTPDUAddress(out, SPM_ADDRESS_MAX, &again);
  EXPECT_STREQ(again.a_PhoneNumber, n.a_PhoneNumber);

  // Eleven digits fill five and a half bytes, so the last high nibble is the filler F. The "+"
  // comes from type 0x91 and turns back into it when encoded.
  const Bytes intl = {0x0B, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0xF0};
  EXPECT_EQ(spm2_10DecodeTPDUAddress(intl.data(), 8, &n), 8);
  EXPECT_STREQ(n.a_PhoneNumber, "+44778501600");
  EXPECT_EQ(spm2_38EncodeTPDUAddress(&n, out), 8);
  EXPECT_EQ(Bytes(out, out + 8), intl);

  // 21 digits and an address that runs past its bytes are refused.
  const Bytes too_long = {21, 0x81, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // All 2 + 11 bytes are there, so the refusal comes from the digit count. In the next two calls
  // the count is fine but the bytes available, 7 and 1, are fewer than the 8 needed.
  EXPECT_EQ(spm2_10DecodeTPDUAddress(too_long.data(), 13, &n), 0);
  EXPECT_EQ(spm2_10DecodeTPDUAddress(intl.data(), 7, &n), 0);
  EXPECT_EQ(spm2_10DecodeTPDUAddress(intl.data(), 1, &n), 0);
}

TEST_F(SpmCodingTest, SubmitsDecodeAndEncodeBack) {
  // VPF 1 is left out because its validity bytes are not written back, so the byte comparison
  // below would fail; it has its own test.
  for (const auto& [vpf, vp] : std::vector<std::pair<u8, Bytes>>{{0, {}}, {2, {0xA7}}, {3, k_Scts}}) {
    const Bytes b = Submit(vpf, vp);
    // The status also steers the encoder further down: SPM_TO_BE_SENT makes it write a SUBMIT,
    // where 1 or 3 would give a DELIVER.
    const t_spm_Sms s = Decode(b, SPM_TO_BE_SENT);
    ASSERT_EQ(s.v_Status, SPM_TO_BE_SENT) << int(vpf);
    const t_spm_SubmitMessageTPDU& m = s.u_SmsTPDU.s_Submit;
    EXPECT_EQ(m.v_MsgRef, 0x2A);
    EXPECT_STREQ(m.s_DestAdd.a_PhoneNumber, "+441234567890");
    EXPECT_STREQ(s.s_ServCentAdd.a_PhoneNumber, "+447785016005");
    EXPECT_EQ(Bytes(m.a_UserData, m.a_UserData + 6), k_Hello);
    if (vpf == 2) {
      EXPECT_EQ(m.u_VP.s_RelTime.v_NbHours, 24);
    }
    u8 pdu[SPM_PDU_MAX];
    // Byte 0 counts the SC address and TPDU but not itself, so the return value is one more than
    // b.size().
    ASSERT_EQ(spm2_35EncodeSms(&s, pdu), b.size() + 1);
    EXPECT_EQ(Bytes(pdu + 1, pdu + 1 + b.size()), b) << int(vpf);
    EXPECT_EQ(spm2_108GetLengthOfTpduSms(pdu), b.size() - 8);
    EXPECT_EQ(spm2_156GetLengthVPInSmsSubmitPDU(pdu), vp.size());
    // This holds for all three VPF values only if the helper steps over 0, 1 or 7 validity bytes.
    // The 5 counts septets, which here also fill five bytes.
    EXPECT_EQ(*spm2_158GetPosUDLInSmsSubmitPDU(pdu), 5);
  }
}

TEST_F(SpmCodingTest, EnhancedValidityIsSkippedAndNotWritten) {
  const Bytes b = Submit(1, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07});
  const t_spm_Sms s = Decode(b, SPM_TO_BE_SENT);
  ASSERT_EQ(s.v_Status, SPM_TO_BE_SENT);
  EXPECT_EQ(Bytes(s.u_SmsTPDU.s_Submit.a_UserData, s.u_SmsTPDU.s_Submit.a_UserData + 6), k_Hello);
  // 0xFF in the first byte marks a validity that was present but not decoded. The user data check
  // above shows that its seven bytes were still skipped.
  EXPECT_EQ(s.u_SmsTPDU.s_Submit.u_VP.a_Raw[0], 0xFF);
  u8 pdu[SPM_PDU_MAX];
  spm2_35EncodeSms(&s, pdu);
  // The PDU is rebuilt with VPF 0 and no validity, seven bytes shorter than b, so its own byte 0
  // gives the length to compare.
  EXPECT_EQ(Bytes(pdu + 1, pdu + 1 + pdu[0]), Submit(0, {}));
}

TEST_F(SpmCodingTest, DeliverWithHeadersAndStatusReport) {
  // Concatenation 3 of 3 (reference 0x42) and 16-bit ports 2948 <- 9200.
  const Bytes ud = {0x0E, 0x0B, 0x00, 0x03, 0x42, 0x03, 0x03, 0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0, 0x61, 0x62};
  // TP-UDL 14 is the header length byte, 11 header bytes and two of text; the 11 are a 5-byte
  // concatenation element and a 6-byte port element. 0x44 is the UDHI bit 0x40 with 0x04.
  const t_spm_Sms s = Decode(Deliver(0x44, 0x00, 0x04, ud));
  ASSERT_EQ(s.v_Status, SPM_TO_BE_READ);
  const t_spm_DeliverMessageTPDU& d = s.u_SmsTPDU.s_Deliver;
  EXPECT_EQ(d.v_BitFieldByte1, 0x44);
  EXPECT_STREQ(d.s_OriAdd.a_PhoneNumber, "+3361");
  EXPECT_EQ(d.s_ConcatInfo.v_ConcatFlag, 1);
  EXPECT_EQ(d.s_ConcatInfo.v_ConcatMsgRef, 0x42);
  EXPECT_EQ(d.s_ConcatInfo.v_MaxConcatMsg, 3);
  EXPECT_EQ(d.s_ConcatInfo.v_ConcatSequencePos, 3);
  // The header stays in the raw user data and s_ConcatInfo is a decoded copy of it. The encoder
  // must therefore not add a second header, as the comparison of the whole PDU confirms.
  EXPECT_EQ(Bytes(d.a_UserData, d.a_UserData + ud.size()), ud);
  EXPECT_EQ(v_spm_EncodedDCS, 0x04);
  u8 pdu[SPM_PDU_MAX];
  spm2_35EncodeSms(&s, pdu);
  EXPECT_EQ(Bytes(pdu + 1, pdu + 1 + pdu[0]), Deliver(0x44, 0x00, 0x04, ud));

  const Bytes sr = WithSc({0x06, 0x2A, 0x04, 0x91, 0x33, 0x16, 0x21, 0x30, 0x41, 0x51, 0x32, 0x04, 0x8A, 0x21,
                           0x30, 0x41, 0x51, 0x33, 0x04, 0x8A, 0x00});
  const t_spm_Sms r = Decode(sr);
  EXPECT_EQ(r.v_Status, SPM_SR_TO_BE_READ);
  EXPECT_EQ(r.u_SmsTPDU.s_StatusReport.v_MsgRef, 0x2A);
  EXPECT_STREQ(r.u_SmsTPDU.s_StatusReport.s_RecipAdd.a_PhoneNumber, "+3361");
  // The caller's status tells read from unread, and the TPDU type turns it into the status report
  // pair: 1 gives 25, and unknown gives 27.
  EXPECT_EQ(Decode(sr, SPM_READ).v_Status, SPM_SR_READ);
}

TEST_F(SpmCodingTest, CphsIndicationMarksTheVoiceEntry) {
  // {04, D0, b, 00}: b = 0x91 active, line 2.
  Bytes t{0x04, 0x04, 0xD0, 0x91, 0x00, 0x00, 0x00};
  t.insert(t.end(), k_Scts.begin(), k_Scts.end());
  t.insert(t.end(), k_Hello.begin(), k_Hello.end());
  const t_spm_Sms s = Decode(WithSc(t));
  ASSERT_EQ(s.v_Status, SPM_TO_BE_READ);
  EXPECT_EQ(s.u_SmsTPDU.s_Deliver.s_OriAdd.v_TonNpi, 0xD0);
  // The two address bytes are an indication, not text, so the number stays empty while the type
  // 0xD0 is kept.
  EXPECT_EQ(s.u_SmsTPDU.s_Deliver.s_OriAdd.a_PhoneNumber[0], 0);
  EXPECT_EQ(a_spm_SpecialMsg[0].v_WaitingIndication, SPM_WI_ACTIVE);
  EXPECT_EQ(a_spm_SpecialMsg[0].v_Line, 2);
  EXPECT_EQ(a_spm_SpecialMsg[0].v_MsgToBeStored, SPM_STORE);
}

TEST_F(SpmCodingTest, SpecialIndicationInTheHeader) {
  // Bit 7 of the type byte asks for storage and the low bits name the kind, 0 being voice. A count
  // of 0 switches the indication off. The table is not cleared between rows, so the second row
  // also shows that an active entry is overwritten. The fax row leaves the voice entry as type 0
  // and count 0 would.
  struct {
    u8 type, count, indication, store;
  } const k_Cases[] = {
      {0x80, 3, SPM_WI_ACTIVE, SPM_STORE},
      {0x00, 0, SPM_WI_INACTIVE, SPM_DISCARD},
      {0x81, 2, SPM_WI_INACTIVE, SPM_DISCARD},  // fax: not kept by the header decoder
  };
  for (const auto& c : k_Cases) {
    const Bytes ud = {0x06, 0x04, 0x01, 0x02, c.type, c.count, 0x41};
    const t_spm_Sms s = Decode(Deliver(0x44, 0x00, 0xF4, ud));
    ASSERT_EQ(s.v_Status, SPM_TO_BE_READ);
    EXPECT_EQ(a_spm_SpecialMsg[0].v_WaitingIndication, c.indication) << std::hex << int(c.type);
    EXPECT_EQ(a_spm_SpecialMsg[0].v_MsgToBeStored, c.store) << std::hex << int(c.type);
  }
}

TEST_F(SpmCodingTest, BadMessagesDecodeToStatusZero) {
  const Bytes good = Deliver(0x04, 0x00, 0x00, k_Hello);
  // The unchanged message has to decode first, so that the cases derived from it fail because of
  // their one alteration.
  ASSERT_EQ(Decode(good).v_Status, SPM_TO_BE_READ);
  // The time stamp starts at byte 15, so a cut at 18 leaves three of its seven bytes. The
  // 161-octet case has all its bytes present, but TP-UDL plus 161 octets is 162, one more than
  // a_UserData holds. Concatenation parts count from 1, which rules out sequence 0.
  struct {
    const char* name;
    Bytes b;
  } const k_Cases[] = {
      {"empty", {}},
      {"SC address length 13", [&] { Bytes b = good; b[0] = 13; return b; }()},
      {"SC address past the end", {0x07, 0x91, 0x44}},
      {"no TPDU", {0x01, 0x91}},
      {"originator of 21 digits",
       WithSc({0x04, 21, 0x91, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 1, 2, 3, 4, 5, 6, 7, 0})},
      {"cut in the time stamp", Bytes(good.begin(), good.begin() + 18)},
      {"TP-UDL beyond the bytes", Bytes(good.begin(), good.end() - 1)},
      {"TP-UDL 161 (8-bit)", [] { Bytes u(162, 0x41); u[0] = 161; return Deliver(0x04, 0, 0x04, u); }()},
      {"concatenation sequence 0", Deliver(0x44, 0, 0x04, {0x06, 0x05, 0x00, 0x03, 0x42, 0x03, 0x00})},
      {"destination of 21 digits", WithSc({0x01, 0x00, 21, 0x91, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0})},
      {"status report cut", WithSc({0x06, 0x2A, 0x04, 0x91, 0x33, 0x16, 0x21})},
  };
  for (const auto& c : k_Cases) EXPECT_EQ(Decode(c.b).v_Status, SPM_FREE) << c.name;
  // A header whose length runs past the user data is no header: the text stays.
  const t_spm_Sms s = Decode(Deliver(0x44, 0x00, 0x04, {0x03, 0x09, 0x00, 0x03}));
  EXPECT_EQ(s.v_Status, SPM_TO_BE_READ);
  EXPECT_EQ(s.u_SmsTPDU.s_Deliver.s_ConcatInfo.v_ConcatFlag, 0);
}

TEST_F(SpmCodingTest, UserDataBasicForm) {
  t_spm_ConcatInfo c;
  char out[SPM_UD_MAX];
  // This call also fills c, which is then passed to the encoder. Without a header it must report
  // no concatenation, or the encoded bytes would gain one.
  ASSERT_TRUE(spm4_100DecodeUDHAndUDInBasicFormat(k_Hello.data(), 6, UPV_ALPHABET_GSM, SPM_UD_BASIC, 0, &c, out, 0));
  EXPECT_STREQ(out, "hello");
  u8 raw[SPM_UD_MAX];
  ASSERT_TRUE(spm4_005EncodeUDHAndUDFromBasicFormat(raw, UPV_ALPHABET_GSM, &c, "hello"));
  EXPECT_EQ(Bytes(raw, raw + 6), k_Hello);

  const Bytes ucs2 = {0x04, 0x04, 0x1F, 0x04, 0x40};
  ASSERT_TRUE(spm4_100DecodeUDHAndUDInBasicFormat(ucs2.data(), 5, UPV_ALPHABET_UCS2, SPM_UD_BASIC, 0, &c, out, 0));
  // Basic-form UCS2 starts with the coding byte 0x80 and a count of characters, so four octets
  // give 2.
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x80, 2, 0x04, 0x1F, 0x04, 0x40}));
  ASSERT_TRUE(spm4_005EncodeUDHAndUDFromBasicFormat(raw, UPV_ALPHABET_UCS2, &c, out));
  EXPECT_EQ(Bytes(raw, raw + 5), ucs2);

  const Bytes eight = {0x03, 0x00, 0xFF, 0x41};
  ASSERT_TRUE(spm4_100DecodeUDHAndUDInBasicFormat(eight.data(), 4, UPV_ALPHABET_8BIT, SPM_UD_BASIC, 0, &c, out, 0));
  // 8-bit data may contain zero bytes and cannot end with one like a string, so the length 3 goes
  // in front of it.
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{0, 3, 0x00, 0xFF, 0x41}));
  ASSERT_TRUE(spm4_005EncodeUDHAndUDFromBasicFormat(raw, UPV_ALPHABET_8BIT, &c, out));
  EXPECT_EQ(Bytes(raw, raw + 4), eight);

  // UCS2 text without its coding byte is refused, not encoded.
  din3_GdClearReports();
  const char bad[] = {0x04, 0x1F, 0};
  // The marker shows that a refused text leaves the output untouched.
  raw[0] = 0xAA;
  EXPECT_FALSE(spm4_005EncodeUDHAndUDFromBasicFormat(raw, UPV_ALPHABET_UCS2, &c, bad));
  EXPECT_EQ(raw[0], 0xAA);
  ASSERT_EQ(din3_GdReportCount(), 1u);
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x63040500u);
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_NON_BLOCKING);
}

TEST_F(SpmCodingTest, UserDataHeaders) {
  // The bytes start at the header length, not at TP-UDL. In port elements the destination comes
  // first, so F5 F6 means destination 0xF5 and source 0xF6. An unknown element such as 0x70 is
  // stepped over by its length, but a known one of the wrong length, or one that runs past the
  // header, makes the whole header invalid.
  struct {
    const char* name;
    Bytes h;
    bool ok;
    t_SmsUdhDecode d;
  } const k_Cases[] = {
      {"concat 8", {5, 0x00, 3, 0x42, 2, 1}, true, {true, 0x42, 2, 1, false, 0, 0, false, 0, 0, false}},
      {"concat 16", {6, 0x08, 4, 0x12, 0x34, 4, 2}, true, {true, 0x1234, 4, 2, false, 0, 0, false, 0, 0, false}},
      {"ports 8", {4, 0x04, 2, 0xF5, 0xF6}, true, {false, 0, 0, 0, true, 0xF6, 0xF5, false, 0, 0, false}},
      {"ports 16", {6, 0x05, 4, 0x0B, 0x84, 0x23, 0xF0}, true, {false, 0, 0, 0, true, 0x23F0, 0x0B84, false, 0, 0, false}},
      {"special voice", {4, 0x01, 2, 0x80, 5}, true, {false, 0, 0, 0, false, 0, 0, true, 0x80, 5, false}},
      {"special e-mail", {4, 0x01, 2, 0x82, 5}, true, {false, 0, 0, 0, false, 0, 0, true, 0, 0, false}},
      {"WCMP and unknown", {5, 0x09, 0, 0x70, 1, 0xAA}, true, {false, 0, 0, 0, false, 0, 0, false, 0, 0, true}},
      {"concat of length 2", {4, 0x00, 2, 1, 2}, false, {}},
      {"element past the header", {3, 0x00, 3, 0x42}, false, {}},
      {"header length 0", {0}, true, {}},
  };
  for (const auto& c : k_Cases) {
    // The record is not initialised, and the refused rows are compared with zeros too, so the
    // decoder must clear its output even when it returns false.
    t_SmsUdhDecode d;
    EXPECT_EQ(sms2_34DecodeSmsUdh(&d, c.h.data()), c.ok) << c.name;
    EXPECT_EQ(d.v_ConcatPresent, c.d.v_ConcatPresent) << c.name;
    EXPECT_EQ(d.v_ConcatRef, c.d.v_ConcatRef) << c.name;
    EXPECT_EQ(d.v_ConcatTotal, c.d.v_ConcatTotal) << c.name;
    EXPECT_EQ(d.v_ConcatSeq, c.d.v_ConcatSeq) << c.name;
    EXPECT_EQ(d.v_PortPresent, c.d.v_PortPresent) << c.name;
    EXPECT_EQ(d.v_PortSource, c.d.v_PortSource) << c.name;
    EXPECT_EQ(d.v_PortDestination, c.d.v_PortDestination) << c.name;
    EXPECT_EQ(d.v_SpecialType, c.d.v_SpecialType) << c.name;
    EXPECT_EQ(d.v_SpecialCount, c.d.v_SpecialCount) << c.name;
    EXPECT_EQ(d.v_Wcmp, c.d.v_Wcmp) << c.name;
  }
}

TEST_F(SpmCodingTest, ParameterRecords) {
  // This global sets the record size for decoder and encoder alike: 4 + 28 = 32 bytes. Alpha text
  // comes first, then the indicators, 12 bytes each for destination and SC address, and PID, DCS
  // and VP.
  v_spm_SmspAlphaIdLength = 4;
  // "Home", indicators: SC, PID, DCS, VP present; no destination.
  const Bytes rec = {'H', 'o', 'm', 'e', 0xE1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                     0xFF, 0xFF, 0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                     0x00, 0xA7};
  t_spm_Smsp p;
  spm2_6DecodeSmsp(rec.data(), static_cast<u16>(rec.size()), &p);
  EXPECT_STREQ(p.a_AlphaId, "Home");
  EXPECT_EQ(p.v_Alphabet, UPV_ALPHABET_NONE);
  // A set bit means absent: 0xE1 has bit 0 set for the destination and bits 1-4 clear for the four
  // parameters present.
  EXPECT_EQ(p.s_ParamIndicators, 0xE1);
  EXPECT_STREQ(p.s_ServCentAdd.a_PhoneNumber, "+447785016005");
  EXPECT_EQ(p.u_VP.s_RelTime.v_NbHours, 24);
  u8 back[32];
  spm2_79EncodeSmsp(&p, back);
  EXPECT_EQ(Bytes(back, back + 32), rec);

  // A destination that needs more than 12 bytes is written as absent.
  din3_GdClearReports();
  // Clearing the bit claims a destination, but 21 digits need 2 + 11 = 13 bytes. The encoder has
  // to set the bit again, giving 0xE1, and fill the field with 0xFF, so the record does not
  // announce an address it lacks.
  p.s_ParamIndicators = static_cast<u8>(p.s_ParamIndicators & ~SPM_PI_DEST);
  p.s_DestAdd = {0x81, 0, "123456789012345678901"};
  spm2_79EncodeSmsp(&p, back);
  EXPECT_EQ(back[4], 0xE1);
  EXPECT_EQ(back[5], 0xFF);
  ASSERT_EQ(din3_GdReportCount(), 1u);
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x63024F00u);
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_NON_BLOCKING);
}

TEST_F(SpmCodingTest, PduHelpers) {
  const Bytes b = Submit(2, {0xA7});
  u8 pdu[SPM_PDU_MAX];
  std::memset(pdu, 0xFF, sizeof pdu);
  // Byte 0 must hold the length of SC address and TPDU, since the helpers expect a length-prefixed
  // PDU in a 177-byte buffer.
  pdu[0] = static_cast<u8>(b.size());
  std::memcpy(pdu + 1, b.data(), b.size());
  EXPECT_EQ(spm2_155GetTypePDU(pdu), SPM_PDU_SUBMIT);
  EXPECT_EQ(*spm2_157GetPosVPInSmsSubmitPDU(pdu), 0xA7);
  u8 mr = 0;
  ASSERT_TRUE(spm2_100ExtractElementInEncodedSms(pdu, &mr, SPM_EL_MR));
  EXPECT_EQ(mr, 0x2A);
  t_upv_ShortPhoneNumber n{};
  ASSERT_TRUE(spm2_100ExtractElementInEncodedSms(pdu, &n, SPM_EL_DESTINATION));
  EXPECT_STREQ(n.a_PhoneNumber, "+441234567890");
  // A shorter SC address: the TPDU follows it whole.
  const t_upv_ShortPhoneNumber sca = {0x91, 0, "+3360"};
  spm2_101EncodeNewScaInLengthAndMsgPdu(pdu, &sca);
  // Four digits make an SC address of 1 + 1 + 2 = 4 bytes instead of 8, so the TPDU moves down by
  // four and the length byte shrinks with it.
  EXPECT_EQ(pdu[0], b.size() - 4);
  EXPECT_EQ(Bytes(pdu + 1, pdu + 5), (Bytes{0x03, 0x91, 0x33, 0x06}));
  EXPECT_EQ(Bytes(pdu + 5, pdu + 1 + pdu[0]), Bytes(b.begin() + 8, b.end()));
  // Selectors a TPDU has not are refused.
  din3_GdClearReports();
  // The PDU is a SUBMIT, which carries a validity period but no service centre time stamp.
  EXPECT_FALSE(spm2_100ExtractElementInEncodedSms(pdu, &n, SPM_EL_SCTS));
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x63026401u);
}

}  // namespace
