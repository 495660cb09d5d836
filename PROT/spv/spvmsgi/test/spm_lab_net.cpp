// The SMS supervisor in the whole booted handset on the test network's
// cell (virtual Um, real time), registered as the lab subscriber 1001, a
// test process in the MMI's place only: a text sent to 1002 through the
// network's centre, a text the MSC sends stored on the card.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "accessi.h"
#include "cmr.h"
#include "handsetlab.h"
#include "smslab.h"
#include "spm0int.h"
#include "spvmsgi.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;
using handsetlab::Seen;

constexpr u16 kEfSms = 0x6F3C, kEfSmss = 0x6F43;
constexpr size_t kAppi = sizeof(t_upv_AppiMsgHeader) - sizeof(t_MsgHeader);  // APPI header past the kernel's

// APPI_SMS_SEND_MSG_REQ after the kernel's header: bearer GSM, status to be
// sent, service centre +1234, SUBMIT without validity period to a
// national number, default alphabet, no class.
Bytes SendMsgReq(const std::string& to, const std::string& text) {
  t_spm_AppiSendMsgReq r{};
  r.v_BearerType = 0;
  r.v_MessageStatus = SPM_TO_BE_SENT;
  r.s_ServCentAdd.v_TonNpi = 0x91;
  std::snprintf(r.s_ServCentAdd.a_PhoneNumber, sizeof r.s_ServCentAdd.a_PhoneNumber, "+1234");
  t_spm_SubmitMessageTPDU& s = r.u_MsgTPDU.s_Submit;
  s.v_BitFieldByte1 = 0x01;
  s.s_DestAdd.v_TonNpi = 0x81;
  std::snprintf(s.s_DestAdd.a_PhoneNumber, sizeof s.s_DestAdd.a_PhoneNumber, "%s", to.c_str());
  s.s_PID = {SPM_NONE, SPM_NONE};
  s.s_DCS = {0, 4};
  const Bytes ud = smslab::Pack7(text);
  s.a_UserData[0] = static_cast<char>(text.size());
  std::memcpy(s.a_UserData + 1, ud.data(), ud.size());
  const u8* p = reinterpret_cast<const u8*>(&r);
  return Bytes(p + sizeof(t_MsgHeader), p + sizeof r);
}

class SpmLab : public handsetlab::LabHandset {
 protected:
  // Booted, registered, the supervisor's start-up done.
  void Ready(const std::string& pcap, std::initializer_list<u8> watched = {PROCESS_SPM, PROCESS_CMR}) {
    Start(pcap, watched);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << "not registered" << Trail();
    ASSERT_TRUE(handset->RunUntil([] { return State(PROCESS_SPM) == a_spm_InitWithSmsPpMtAndIdle; }, 30 * kSecond))
        << "SMS supervisor not ready" << Trail();
    ASSERT_TRUE(RunUntilIdle(30 * kSecond)) << "still connected" << Trail();
  }
  // The MMI's place gets the answer of one of these operations.
  const Seen* RunUntilToMmi(std::initializer_list<t_OperationType> ops, u64 max_ns) {
    const Seen* found = nullptr;
    handset->RunUntil(
        [&] {
          for (const Seen& s : seen)
            if (s.from == PROCESS_SPM && s.to == PROCESS_MMI && std::find(ops.begin(), ops.end(), s.op) != ops.end())
              found = &s;
          return found != nullptr;
        },
        max_ns);
    return found;
  }
  void CheckCapture(const std::vector<std::string>& want) {
    if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
    EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
    EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(CaptureFile()), want), "")
        << smslab::Lines(smslab::SmsMessages(CaptureFile()));
  }
};

const std::string kMoData = "RP-DATA (MS to Network)", kMoAck = "RP-ACK (Network to MS)",
                  kMtData = "RP-DATA (Network to MS)", kMtAck = "RP-ACK (MS to Network)";

TEST_F(SpmLab, TextToAnotherSubscriberIsSentAndItsReferenceCounted) {
  Ready("spm_lab_mo.pcap");
  if (HasFatalFailure()) return;
  const Bytes smss = File(kEfSmss);
  ASSERT_EQ(smss.size(), 2u);

  FromMmi(PROCESS_SPM, APPI_SMS_SEND_MSG_REQ, SendMsgReq("1002", "Hello 1002"));
  const Seen* answer = RunUntilToMmi({APPI_SMS_SEND_MSG_CNF, APPI_SMS_SEND_MSG_ERR}, 90 * kSecond);
  ASSERT_NE(answer, nullptr) << "no answer" << Trail();
  ASSERT_EQ(answer->op, APPI_SMS_SEND_MSG_CNF)
      << "cause pair " << int(answer->body[kAppi]) << ", " << int(answer->body[kAppi + 1]) << Trail();
  const Bytes cnf = answer->body;
  ASSERT_GT(cnf.size(), kAppi + 5);
  EXPECT_EQ(cnf[kAppi + 5], SPM_SENT);

  // One transmission, confirmed without a cause; the reference written.
  const auto req = Sent(PROCESS_SPM, kAny, CAPI_SMS_TRANSMIT_REQ);
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(req[0].body[0], 0) << "bearer";
  const auto res = Sent(kAny, PROCESS_SPM, CAPI_SMS_TRANSMIT_CNF);
  ASSERT_EQ(res.size(), 1u);
  EXPECT_EQ(Bytes(res[0].body.begin(), res[0].body.begin() + 3), (Bytes{0, 0, 0}));
  EXPECT_EQ(File(kEfSmss)[0], static_cast<u8>(smss[0] + 1));

  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();

  // The centre holds it for 1002, who is not attached.
  const std::string texts = CentreTexts();
  EXPECT_NE(texts.find("1001 1002 0 Hello 1002\n"), std::string::npos) << texts;

  CheckCapture({"U CM Service Request", "D CM Service Accept", "U " + kMoData, "D CP-ACK", "D " + kMoAck, "U CP-ACK",
                "D Channel Release"});
}

// The second handset on 1002.
class SecondHandset : public smslab::SecondHandset {
 public:
  explicit SecondHandset(const std::string& dir) : smslab::SecondHandset(FW_HANDSET_BIN, dir, "spm") {}
};

// With a second handset registered as 1002 the centre delivers at once;
// its capture shows the text taken.
TEST_F(SpmLab, TextToASecondHandsetOnTheCellIsDelivered) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  SecondHandset other(net.dir);
  ASSERT_TRUE(other.Started());
  if (!OnTheCell("1002")) GTEST_SKIP() << "the BTS took no second handset (1002 not registered)";
  Ready("spm_lab_two.pcap");
  if (HasFatalFailure()) return;

  FromMmi(PROCESS_SPM, APPI_SMS_SEND_MSG_REQ, SendMsgReq("1002", "Hello other phone"));
  const Seen* answer = RunUntilToMmi({APPI_SMS_SEND_MSG_CNF, APPI_SMS_SEND_MSG_ERR}, 90 * kSecond);
  ASSERT_NE(answer, nullptr) << "no answer" << Trail();
  ASSERT_EQ(answer->op, APPI_SMS_SEND_MSG_CNF) << Trail();
  EXPECT_EQ(answer->body[kAppi + 5], SPM_SENT);
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();

  // The other handset was paged and acknowledged the text.
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  std::string missing = "none read";
  for (int i = 0; i < 60 && !missing.empty(); ++i) {
    handset->RunFor(kSecond);
    missing = rrmlab::MissingInOrder(rrmlab::Messages(other.pcap),
                                     {"U Paging Response", "D " + kMtData, "U CP-ACK", "U " + kMtAck});
  }
  EXPECT_EQ(missing, "") << smslab::Lines(smslab::SmsMessages(other.pcap));
  // Texts the centre held for 1002 (an earlier test's) come first.
  const std::string texts =
      rrmlab::Run("tshark -n -r " + other.pcap + " -Y gsm_sms.sms_text -T fields -e gsm_sms.sms_text 2>/dev/null");
  EXPECT_NE(texts.find("Hello other phone\n"), std::string::npos) << texts;
  EXPECT_EQ(CentreTexts().find("Hello other phone"), std::string::npos) << "still held: " << CentreTexts();
}

TEST_F(SpmLab, NetworkTextIsStoredOnTheCardAndIndicated) {
  Ready("spm_lab_mt.pcap", {PROCESS_SPM, PROCESS_CMR, PROCESS_ACC});
  if (HasFatalFailure()) return;
  const size_t charging = Sent(PROCESS_ACC, kAny, acc_StepOp(17)).size();

  const std::string out = Vty("msc", "subscriber msisdn 1001 sms sender msisdn 1002 send Hello from 1002");
  EXPECT_EQ(out.find('%'), std::string::npos) << out;
  const Seen* ind = RunUntilToMmi({APPI_SMS_RECEIVE_MSG_IND}, 90 * kSecond);
  ASSERT_NE(ind, nullptr) << "no indication" << Trail();
  t_spm_AppiReceiveMsgInd r{};
  std::memcpy(reinterpret_cast<u8*>(&r) + sizeof(t_MsgHeader), ind->body.data(),
              std::min(ind->body.size(), sizeof r - sizeof(t_MsgHeader)));
  EXPECT_EQ(r.v_MessageStatus, SPM_TO_BE_READ);
  EXPECT_STREQ(r.u_MsgTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, "1002");

  // The first free record (record 2 of the default card): status 3, the
  // SMS-DELIVER with the text; the others as they were.
  const Bytes sms = File(kEfSms);
  ASSERT_EQ(sms.size(), 10u * 176);
  EXPECT_EQ(sms[0], 0x01);
  EXPECT_EQ(sms[176], SPM_TO_BE_READ);
  EXPECT_EQ(sms[2 * 176], 0x00);
  const Bytes rec(sms.begin() + 176, sms.begin() + 2 * 176);
  const size_t sc = rec[1];
  ASSERT_LT(2 + sc, rec.size());
  const smslab::Deliver d = smslab::ReadDeliver(Bytes(rec.begin() + 2 + sc, rec.end()));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.from, "1002");
  EXPECT_EQ(d.text, "Hello from 1002");

  // The network acknowledged after the write; ACC's charging step again.
  const auto rsp = Sent(PROCESS_SPM, kAny, CAPI_SMS_RECEIVE_RSP);
  ASSERT_EQ(rsp.size(), 1u);
  EXPECT_EQ(Bytes(rsp[0].body.begin(), rsp[0].body.begin() + 1), (Bytes{0}));
  const auto stored = Sent(PROCESS_SPM, kAny, SPV_SMS_STORED_IND);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(handset->RunUntil([&] { return Sent(PROCESS_ACC, kAny, acc_StepOp(17)).size() > charging; }, 10 * kSecond))
      << Trail();
  handset->RunUntil([] { return v_cm_sms_rec_ti == CM_TI_NONE; }, 30 * kSecond);
  EXPECT_EQ(v_cm_sms_rec_ti, CM_TI_NONE);

  CheckCapture({"D Paging Request Type 1", "U Paging Response", "D " + kMtData, "U CP-ACK", "U " + kMtAck,
                "D Channel Release"});
}

}  // namespace
