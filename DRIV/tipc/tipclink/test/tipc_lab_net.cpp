// The link in the whole booted handset on the test network's cell (virtual
// Um, real time), registered as the lab subscriber 1001: the master model
// sees this side's registration, runs a USSD string, sends a text to 1002
// through this side's SIM and radio, blocks 1002's texts, and calls 1002
// (a second handset process answers) without this side's screens seeing it.
#include <gtest/gtest.h>

#include <cstring>

#include "call.h"
#include "cmlab.h"
#include "handsetlab.h"
#include "hostdpram.h"
#include "look.h"
#include "sms.h"
#include "smslab.h"
#include "spvmsgi.h"
#include "tipc2fam.h"
#include "tipclink.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;

// A link message of the master: header, then the IPC message.
Bytes Link(u16 vp_Code, const Bytes& vp_Ipc) {
  Bytes b = vp_Ipc;
  b[6] = static_cast<u8>(vp_Code >> 8), b[7] = static_cast<u8>(vp_Code);
  Bytes l = {static_cast<u8>((b.size() + 4) >> 8), static_cast<u8>(b.size() + 4), _eTipcMMI, 0};
  l.insert(l.end(), b.begin(), b.end());
  return l;
}

class TipcLab : public handsetlab::LabHandset {
 protected:
  void Ready(const std::string& pcap) {
    Start(pcap);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << "not registered" << Trail();
    ASSERT_TRUE(RunUntilIdle(30 * kSecond)) << "still connected" << Trail();
  }
  // The master's next message of one of these codes (empty: none in time).
  Bytes RunUntilCode(std::initializer_list<u16> codes, u64 max_ns) {
    Bytes found;
    hs().RunUntil(
        [&] {
          for (const auto& r : hs().Master().TakeReceived())
            if (found.empty() && std::find(codes.begin(), codes.end(), r.IpcCode()) != codes.end())
              found.assign(r.bytes.begin() + 4, r.bytes.end());
          return !found.empty();
        },
        max_ns);
    return found;
  }
};

TEST_F(TipcLab, RegistrationAndUssdForTheMaster) {
  Start("tipc_lab_ussd.pcap");
  if (HasFatalFailure()) return;
  // The registration on the lab's cell reaches the master.
  Bytes reg;
  hs().RunUntil(
      [&] {
        for (const auto& r : hs().Master().TakeReceived())
          if (r.IpcCode() == 4005 && r.bytes.size() == 140 && r.bytes[4 + 20] == 2) reg.assign(r.bytes.begin() + 4, r.bytes.end());
        return !reg.empty();
      },
      150 * kSecond);
  ASSERT_FALSE(reg.empty()) << "no registration indication" << Trail();
  EXPECT_EQ(reg[16] << 8 | reg[17], 6969);  // cell
  EXPECT_EQ(reg[18] << 8 | reg[19], 1);     // LAC
  ASSERT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();

  // "*#100#" from the master: the network's answer comes back as 6020.
  Bytes req(180, 0);
  req[12] = 0;  // restriction command
  req[14] = 0;  // GSM default alphabet
  req[15] = 0x0F;
  std::memcpy(&req[16], "*#100#", 6);
  hs().Master().Send(Link(6019, req));
  const Bytes cnf = RunUntilCode({6020, 6021}, 90 * kSecond);
  ASSERT_FALSE(cnf.empty()) << "no answer" << Trail();
  ASSERT_EQ(cnf[6] << 8 | cnf[7], 6020) << Trail();
  const std::string text(reinterpret_cast<const char*>(&cnf[14]), strnlen(reinterpret_cast<const char*>(&cnf[14]), 230));
  EXPECT_NE(text.find("1001"), std::string::npos) << text;
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
}

TEST_F(TipcLab, MasterTextToAnotherSubscriber) {
  Ready("tipc_lab_sms.pcap");
  if (HasFatalFailure()) return;
  hs().Master().TakeReceived();
  // APPI_SMS_SEND_MSG_REQ as the master sends it: the record, then the flag
  // block of a SUBMIT with TP-SRR and a relative validity period.
  t_spm_AppiSendMsgReq r{};
  r.v_MessageStatus = SPM_TO_BE_SENT;
  r.s_ServCentAdd.v_TonNpi = 0x91;
  std::snprintf(r.s_ServCentAdd.a_PhoneNumber, sizeof r.s_ServCentAdd.a_PhoneNumber, "+1234");
  t_spm_SubmitMessageTPDU& s = r.u_MsgTPDU.s_Submit;
  s.s_DestAdd.v_TonNpi = 0x81;
  std::snprintf(s.s_DestAdd.a_PhoneNumber, sizeof s.s_DestAdd.a_PhoneNumber, "1002");
  s.s_PID = {SPM_NONE, SPM_NONE};
  s.s_DCS = {0, 4};
  s.u_VP.s_RelTime = {0, 1, 0, 0};
  const std::string text = "Hello from the master";
  const Bytes ud = smslab::Pack7(text);
  s.a_UserData[0] = static_cast<char>(text.size());
  std::memcpy(s.a_UserData + 1, ud.data(), ud.size());
  Bytes ipc(288, 0);
  std::memcpy(&ipc[12], reinterpret_cast<const u8*>(&r) + 12, sizeof r - 12);
  const u8 flags[TIPC_SMS_FLAGS] = {0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 0};
  std::memcpy(&ipc[276], flags, sizeof flags);
  hs().Master().Send(Link(3001, ipc));
  const Bytes answer = RunUntilCode({3002, 3003}, 90 * kSecond);
  ASSERT_FALSE(answer.empty()) << "no answer" << Trail();
  ASSERT_EQ(answer[6] << 8 | answer[7], 3002) << Trail();
  EXPECT_EQ(answer.size(), 288u);
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
  const std::string sms = smslab::Lines(smslab::SmsMessages(CaptureFile()));
  EXPECT_NE(sms.find("RP-DATA (MS to Network)"), std::string::npos) << sms;
  // The SUBMIT carries the flag block's fields: MTI, SRR, VPF, then the number.
  const std::string submit = rrmlab::Run("tshark -n -r " + CaptureFile() +
                                         " -Y 'gsm_sms.tp-mti == 1' -T fields -e gsm_sms.tp-mti -e gsm_sms.tp-srr"
                                         " -e gsm_sms.tp-vpf -e gsm_sms.tp-da 2>/dev/null");
  EXPECT_EQ(submit, "1\t1\t2\t1002\n");
}

// A text from 1002 while the master has 1002 blocked: neither indicated
// nor stored; once the entry is emptied the next one reaches the master.
TEST_F(TipcLab, BlockedSenderIsNeitherShownNorStored) {
  Ready("tipc_lab_block.pcap");
  if (HasFatalFailure()) return;
  auto block = [&](const char* number) {
    Bytes b(80, 0);
    b[12] = 1;
    b[13] = 0;  // entry 0
    std::memcpy(&b[14], "Blocked", 7);
    std::memcpy(&b[57], number, std::strlen(number));
    hs().Master().Send(Link(3081, b));
    hs().RunFor(kSecond);
  };
  constexpr u16 kEfSms = 0x6F3C;
  block("1002");
  ASSERT_STREQ(ga_SmsFilteringNumber[0].a_SmsPhonebookPhoneNum, "1002");
  hs().Master().TakeReceived();
  const Bytes before = File(kEfSms);
  std::string out = Vty("msc", "subscriber msisdn 1001 sms sender msisdn 1002 send Blocked text");
  EXPECT_EQ(out.find('%'), std::string::npos) << out;
  EXPECT_TRUE(RunUntilCode({3007}, 40 * kSecond).empty()) << "a blocked text was shown";
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  EXPECT_EQ(File(kEfSms), before) << "a blocked text was stored";

  block("");
  out = Vty("msc", "subscriber msisdn 1001 sms sender msisdn 1002 send Welcome text");
  EXPECT_EQ(out.find('%'), std::string::npos) << out;
  const Bytes ind = RunUntilCode({3007}, 90 * kSecond);
  ASSERT_EQ(ind.size(), 332u) << "no indication" << Trail();
  t_spm_AppiReceiveMsgInd r{};
  std::memcpy(reinterpret_cast<u8*>(&r) + 12, &ind[12], sizeof r - 12);
  EXPECT_STREQ(r.u_MsgTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, "1002");
  EXPECT_EQ(ind[320 + 6], 0);  // TP-MTI of a DELIVER
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  EXPECT_NE(File(kEfSms), before);
}

// The master calls 1002 (1040); a second handset process answers. The
// master gets the set-up confirmation, proceeding, alerting and connect
// with this side's call identity, the communication start, and clears the call (1019, the identity
// +7 as the master numbers this side's calls); the call is the master's
// throughout: this side's call table and screens never see it.
TEST_F(TipcLab, MasterCallTo1002StaysOffThisSidesScreens) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  cmlab::Peer peer;
  ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=240", "CMLAB_PEER_CONNECT_MS=2000"}));
  ASSERT_TRUE(peer.WaitFor("registered", 150)) << "the second handset did not register: " << peer.Progress();
  Ready("tipc_lab_call.pcap");
  if (HasFatalFailure()) return;
  hs().Master().TakeReceived();
  Bytes req(368, 0);
  req[13] = 3;     // restriction command, as the MMI's
  req[176] = 0x81;  // called number 1002
  std::memcpy(&req[178], "1002", 4);
  req[356] = 0xFF, req[357] = 0xFF;  // no closed user group
  hs().Master().Send(Link(1040, req));
  bool in_call_seen = false;
  auto watch = [&] {
    in_call_seen = in_call_seen || cal4_4AreAnyCallsPresent() || (gs_look.v_flag & FL_INCALL) != 0;
  };
  std::vector<u16> codes;
  Bytes cnf, connect, proceed, alert;
  hs().RunUntil(
      [&] {
        watch();
        for (const auto& r : hs().Master().TakeReceived()) {
          codes.push_back(r.IpcCode());
          if (r.IpcCode() == 1041) cnf.assign(r.bytes.begin() + 4, r.bytes.end());
          if (r.IpcCode() == 1038) connect.assign(r.bytes.begin() + 4, r.bytes.end());
          if (r.IpcCode() == 1039) proceed.assign(r.bytes.begin() + 4, r.bytes.end());
          if (r.IpcCode() == 1037) alert.assign(r.bytes.begin() + 4, r.bytes.end());
        }
        return !connect.empty() || std::find(codes.begin(), codes.end(), 1005) != codes.end() ||
               std::find(codes.begin(), codes.end(), 1043) != codes.end();
      },
      60 * kSecond);
  ASSERT_FALSE(cnf.empty()) << "no set-up confirmation" << Trail();
  if (connect.empty() && peer.Progress().find("setup") == std::string::npos)
    GTEST_SKIP() << "the BTS did not bring the call to the second handset: " << peer.Progress();
  ASSERT_FALSE(connect.empty()) << "not connected; the second handset: " << peer.Progress() << Trail();
  const u8 id = cnf[12];
  EXPECT_TRUE(id >= 1 && id <= 7) << int(id);
  EXPECT_EQ(connect[12], id);
  ASSERT_EQ(proceed.size(), 52u) << "proceeding";
  EXPECT_EQ(proceed[48], id);
  ASSERT_EQ(alert.size(), 16u) << "alerting";
  EXPECT_EQ(alert[12], id);
  ASSERT_EQ(cnf.size(), 284u);
  ASSERT_TRUE(peer.WaitFor("active", 10)) << peer.Progress();
  // The communication start, through the router, reaches the master too.
  hs().RunUntil(
      [&] {
        watch();
        for (const auto& r : hs().Master().TakeReceived()) codes.push_back(r.IpcCode());
        return std::find(codes.begin(), codes.end(), 1010) != codes.end();
      },
      5 * kSecond);
  EXPECT_NE(std::find(codes.begin(), codes.end(), 1010), codes.end()) << "communication start";

  Bytes disc(88, 0);
  disc[12] = static_cast<u8>(id + 7);
  disc[13] = 16;
  hs().Master().Send(Link(1019, disc));
  Bytes done;
  hs().RunUntil(
      [&] {
        watch();
        for (const auto& r : hs().Master().TakeReceived())
          if (r.IpcCode() == 1020 || r.IpcCode() == 1021) done.assign(r.bytes.begin() + 4, r.bytes.end());
        return !done.empty();
      },
      30 * kSecond);
  ASSERT_FALSE(done.empty()) << "no disconnect answer" << Trail();
  EXPECT_EQ(done[6] << 8 | done[7], 1020);
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  hs().RunUntil([&] { watch(); return false; }, 2 * kSecond);
  EXPECT_FALSE(in_call_seen) << "this side's call screens took the master's call";
  EXPECT_TRUE(peer.WaitFor("idle", 40)) << peer.Progress();

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
  EXPECT_EQ(cmlab::Field(CaptureFile(), "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.cld_party_bcd_num"), "1002\n");
}

}  // namespace
