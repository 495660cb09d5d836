// The device layer as the SMS module uses it: its engine table builds the
// raw chain the module sends and saves, read back by the module's own TPDU
// walker.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bnx.h"
#include "bnxview.h"
#include "rtkmsgtest.h"
#include "smsint.h"
#include "spm0int.h"
#include "smssend.h"

namespace {

class BnxSms : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    bnxview::Install();
  }
  void TearDown() override { bnxview::Remove(); }
};

TEST_F(BnxSms, TheEngineTableBuildsTheModulesChain) {
  struct Case {
    unsigned parts;
    u8 total, announced;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{3, 3, 3}, Case{12, 12, 12}, Case{14, 12, 12}}) {
    bnxview::BuildParts(c.parts);
    BUILDMSG m{};
    ASSERT_TRUE(g_bnx_SmsEngine.BuildMessage(&m)) << c.parts;
    EXPECT_EQ(m.Total, c.total);
    u8 k = 0;
    for (const SMS_PACKET_LIST* p = m.pTpdu; p != nullptr; p = p->p_Next, ++k) {
      t_sms_Tpdu f;
      ASSERT_TRUE(sms_ParseTpdu(p->s_Packet.a_Tpdu, SMS_PACKET_TPDU, &f)) << int(k);
      ASSERT_TRUE(f.v_HasUdh);
      EXPECT_EQ(f.p_Ud[4], c.announced) << "part " << int(k) + 1 << " of " << c.parts;
      EXPECT_EQ(f.p_Ud[5], k + 1);
      EXPECT_EQ(p->s_Packet.a_Sca[0], 7);
    }
    EXPECT_EQ(k, c.total);
  }
  // No chain from the engine: nothing to send.
  bnxview::BuildParts(0);
  BUILDMSG m{};
  EXPECT_FALSE(g_bnx_SmsEngine.BuildMessage(&m));
}

t_upv_ShortPhoneNumber Number(const char* s, u8 tonnpi) {
  t_upv_ShortPhoneNumber n{};
  n.v_TonNpi = tonnpi;
  std::strncpy(n.a_PhoneNumber, s, sizeof n.a_PhoneNumber - 1);
  return n;
}
t_spm_AbsoluteTime Time() {
  t_spm_AbsoluteTime t{};
  const char* f[7] = {"26", "12", "19", "21", "43", "05", "04"};
  char* d[7] = {t.a_Year, t.a_Month, t.a_Day, t.a_Hour, t.a_Minute, t.a_Second, t.a_TimeZone};
  for (int i = 0; i < 7; ++i) std::memcpy(d[i], f[i], 3);
  std::strcpy(t.a_DiffSign, "+");
  return t;
}

// A class-0 DELIVER as received (8-bit, a concatenation header in its user
// data) becomes packet 0 of the write buffer, which the supervisor's own
// decoder reads back field for field.
TEST_F(BnxSms, AClassZeroMessageBecomesTheFirstWritePacket) {
  t_spm_AppiReceiveMsgInd m{};
  m.s_ServCentAdd = Number("+4917000", 0x91);
  t_spm_DeliverMessageTPDU& d = m.u_MsgTPDU.s_Deliver;
  d.v_BitFieldByte1 = 0x40 | 0x04;
  d.s_OriAdd = Number("+491234567", 0x91);
  d.s_PID = {SPM_NONE, SPM_NONE};
  d.s_DCS = {1, 0};
  d.u_SCTS.s_AbsTime = Time();
  const u8 ud[] = {10, 5, 0x00, 3, 0x2A, 2, 1, 'a', 'b', 'c', 'd'};
  std::memcpy(d.a_UserData, ud, sizeof ud);
  ASSERT_TRUE(sms_ConvClass0MsgToBnxSmsPacket(&m));
  const SMS_PACKET& p = ga_SmsWriteBuf[0];
  EXPECT_EQ(p.a_Sca[0], 5) << "type and four BCD octets";
  EXPECT_EQ(p.a_Sca[1], 0x91);
  EXPECT_EQ(p.a_Tpdu[0], 0x44) << "MTI 0 with the header and more-messages bits";

  u8 al_Pdu[SMS_PACKET_SCA + SMS_PACKET_TPDU];
  std::memcpy(al_Pdu, p.a_Sca, p.a_Sca[0] + 1u);
  std::memcpy(al_Pdu + p.a_Sca[0] + 1, p.a_Tpdu, SMS_PACKET_TPDU);
  t_spm_Sms back{};
  spm2_5DecodeSms(al_Pdu, sizeof al_Pdu, &back, SPM_TO_BE_READ, SPM_UD_RAW);
  const t_spm_DeliverMessageTPDU& b = back.u_SmsTPDU.s_Deliver;
  EXPECT_STREQ(back.s_ServCentAdd.a_PhoneNumber, "+4917000");
  EXPECT_STREQ(b.s_OriAdd.a_PhoneNumber, "+491234567");
  EXPECT_EQ(b.s_DCS.v_Alphabet, 1);
  EXPECT_EQ(b.s_DCS.v_Class, 0);
  EXPECT_STREQ(b.u_SCTS.s_AbsTime.a_Minute, "43");
  EXPECT_EQ(std::memcmp(b.a_UserData, ud, sizeof ud), 0);

  // The originator read back by the viewer's side.
  ga_SmsReadBuf[0] = p;
  char n[22];
  EXPECT_EQ(sms_ExtractOaFromBnxTPDU(n), 42);
  EXPECT_STREQ(n, "+491234567");

  // A header longer than the user data, or user data past 140 octets:
  // nothing written.
  d.a_UserData[1] = 12;
  EXPECT_FALSE(sms_ConvClass0MsgToBnxSmsPacket(&m));
  EXPECT_EQ(ga_SmsWriteBuf[0].a_Tpdu[0], 0);
  d.a_UserData[1] = 5;
  d.a_UserData[0] = static_cast<char>(141);
  EXPECT_FALSE(sms_ConvClass0MsgToBnxSmsPacket(&m));
}

TEST_F(BnxSms, TheOriginatorIsANumberOrAllDigits) {
  struct Case {
    const char* what;
    std::vector<u8> tpdu;
    u8 want;
    const char* number;
  } const cases[] = {
      {"national number", {0x04, 0x04, 0x81, 0x01, 0x20}, 42, "1002"},
      {"alphanumeric of digits", {0x04, 0x07, 0xD0, 0x31, 0xD9, 0x8C, 0x06}, 42, "1234"},
      {"alphanumeric name", {0x04, 0x07, 0xD0, 0x41, 0xE1, 0x90, 0x08}, 0, ""},
      {"a SUBMIT has none", {0x01, 0x00, 0x04, 0x81, 0x01, 0x20}, 0, ""},
      {"no originator", {0x04, 0x00, 0x81}, 0, ""},
  };
  for (const Case& c : cases) {
    std::memset(&ga_SmsReadBuf[0], 0, sizeof ga_SmsReadBuf[0]);
    std::memcpy(ga_SmsReadBuf[0].a_Tpdu, c.tpdu.data(), c.tpdu.size());
    char n[22] = "x";
    EXPECT_EQ(sms_ExtractOaFromBnxTPDU(n), c.want) << c.what;
    EXPECT_STREQ(n, c.number) << c.what;
  }
  EXPECT_TRUE(sms_IsDigit("0123456789"));
  EXPECT_FALSE(sms_IsDigit("12a"));
  EXPECT_FALSE(sms_IsDigit(""));
}

}  // namespace
