// The SMS entity behind the real CM router, MM, RR and LAPDm over the real
// layer 1 on the test network's cell (virtual Um, real time), registered as
// the lab subscriber 1001, a test process in the SMS supervisor's place:
// texts sent through the network's SMS centre and texts it delivers.
#include <gtest/gtest.h>

#include "cmr.h"
#include "mmlab.h"
#include "smslab.h"

namespace {

using mmlab::Bytes;
using mmlab::kSecond;
using mmlab::Sent;

// CP-DATA by the RP message it carries, as tshark names them.
const std::string kMoData = "RP-DATA (MS to Network)", kMoAck = "RP-ACK (Network to MS)",
                  kMoError = "RP-ERROR (Network to MS)", kMtData = "RP-DATA (Network to MS)",
                  kMtAck = "RP-ACK (MS to Network)";

class SmsLab : public mmlab::MmLab {
 protected:
  // Powered on, the supervisor's place taken, registered, idle again.
  void Ready(const std::string& pcap) {
    ASSERT_TRUE(net.Ready()) << net.Error();
    pcap_name = pcap;
    StartOn(net, pcap);
    if (HasFatalFailure()) return;
    TakePlaces({PROCESS_SPM});
    ASSERT_TRUE(Register()) << Trail();
    ASSERT_TRUE(RunUntilReleased(20 * kSecond)) << "still connected" << Trail();
  }
  std::vector<Sent> ToSpm(t_OperationType op) const {
    std::vector<Sent> v;
    for (const Sent& s : sent)
      if (s.to == PROCESS_SPM && s.op == op) v.push_back(s);
    return v;
  }
  bool RunUntilToSpm(t_OperationType op, size_t n, u64 max_ns) {
    return RunAnswering([this, op, n] { return ToSpm(op).size() >= n; }, max_ns);
  }
  // The supervisor's request to the router.
  void Transmit(const Bytes& tpdu) { Send(CAPI_SMS_TRANSMIT_REQ, smslab::TransmitReq(tpdu), PROCESS_SPM, PROCESS_CMR); }
  // The next received text taken: its TPDU; RP-ACK asked for.
  Bytes Receive(u64 max_ns) {
    const size_t n = ToSpm(CAPI_SMS_RECEIVE_IND).size();
    if (!RunUntilToSpm(CAPI_SMS_RECEIVE_IND, n + 1, max_ns)) return {};
    Send(CAPI_SMS_RECEIVE_RSP, {0, 0, 0}, PROCESS_SPM, PROCESS_CMR);
    return smslab::ReceivedTpdu(ToSpm(CAPI_SMS_RECEIVE_IND)[n].body);
  }
  // The capture: no malformed frame, the messages wanted in this order.
  void CheckCapture(const std::vector<std::string>& want) {
    if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
    const std::string file = rrmlab::Capture(net, pcap_name);
    EXPECT_EQ(rrmlab::Malformed(file), "");
    EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file), want), "")
        << smslab::Lines(smslab::SmsMessages(file));
  }
  std::string Vty(const std::string& cmd) const { return rrmlab::Vty(net, "msc", cmd); }

  netlab::Network net;
  std::string pcap_name;
};

TEST_F(SmsLab, TextToItselfIsConfirmedAndComesBack) {
  Ready("sms_lab_mo.pcap");
  if (HasFatalFailure()) return;
  Transmit(smslab::Submit("1001", "Hello from the lab"));
  ASSERT_TRUE(RunUntilToSpm(CAPI_SMS_TRANSMIT_CNF, 1, 60 * kSecond)) << "no result" << Trail();
  const Bytes cnf = ToSpm(CAPI_SMS_TRANSMIT_CNF)[0].body;
  ASSERT_GE(cnf.size(), 3u);
  EXPECT_EQ(Bytes(cnf.begin(), cnf.begin() + 3), (Bytes{0, 0, 0})) << "bearer, cause pair";

  // The network's centre delivers it to 1001, this handset.
  const smslab::Deliver d = smslab::ReadDeliver(Receive(90 * kSecond));
  ASSERT_TRUE(d.ok) << "no text received" << Trail();
  EXPECT_EQ(d.from, "1001");
  EXPECT_EQ(d.text, "Hello from the lab");
  EXPECT_TRUE(RunUntilReleased(30 * kSecond)) << Trail();
  EXPECT_EQ(v_cm_sms_send_ti, CM_TI_NONE);
  EXPECT_EQ(v_cm_sms_rec_ti, CM_TI_NONE);
  EXPECT_EQ(rrmlab::Log(net, "msc").find("Duplicate DTAP"), std::string::npos);

  // The text comes back on a paged connection, or on this one while it
  // lasts.
  CheckCapture({"U CM Service Request", "D CM Service Accept", "U " + kMoData, "D CP-ACK", "D " + kMoAck, "U CP-ACK",
                "D " + kMtData, "U CP-ACK", "U " + kMtAck, "D Channel Release"});
}

// The centre keeps a text to a number it does not know (this MSC answers
// no RP-ERROR 1 to it); a command it does not take ends in its RP-ERROR,
// whose cause the supervisor gets as (0x45, cause).
TEST_F(SmsLab, CentreKeepsTextsToUnknownNumbersAndReportsItsRefusals) {
  Ready("sms_lab_refused.pcap");
  if (HasFatalFailure()) return;
  Transmit(smslab::Submit("9999", "Nobody"));
  ASSERT_TRUE(RunUntilToSpm(CAPI_SMS_TRANSMIT_CNF, 1, 60 * kSecond)) << "no result" << Trail();
  const Bytes kept = ToSpm(CAPI_SMS_TRANSMIT_CNF)[0].body;
  ASSERT_GE(kept.size(), 3u);
  EXPECT_EQ(Bytes(kept.begin(), kept.begin() + 3), (Bytes{0, 0, 0}));
  EXPECT_TRUE(RunUntilReleased(30 * kSecond)) << Trail();

  // SMS-COMMAND: cancel the status report of reference 0 to 1001.
  Transmit({0x02, 0x00, 0x00, 0x01, 0x00, 0x04, 0x81, 0x01, 0x10, 0x00});
  ASSERT_TRUE(RunUntilToSpm(CAPI_SMS_TRANSMIT_CNF, 2, 60 * kSecond)) << "no result" << Trail();
  const Bytes refused = ToSpm(CAPI_SMS_TRANSMIT_CNF)[1].body;
  ASSERT_GE(refused.size(), 3u);
  EXPECT_EQ(refused[1], CAPI_CAUSE_RP);
  EXPECT_NE(refused[2], 0);
  EXPECT_TRUE(RunUntilReleased(30 * kSecond)) << Trail();
  EXPECT_EQ(v_cm_sms_send_ti, CM_TI_NONE);

  CheckCapture({"U CM Service Request", "U " + kMoData, "D CP-ACK", "D " + kMoAck, "U CP-ACK", "D Channel Release",
                "U CM Service Request", "U " + kMoData, "D CP-ACK", "D " + kMoError, "U CP-ACK",
                "D Channel Release"});
  EXPECT_EQ(smslab::NetworkRpCauses(rrmlab::Capture(net, pcap_name)), std::vector<int>{refused[2]});
}

TEST_F(SmsLab, NetworkTextIsPagedDeliveredAndAcknowledged) {
  Ready("sms_lab_mt.pcap");
  if (HasFatalFailure()) return;
  const std::string out = Vty("subscriber msisdn 1001 sms sender msisdn 1001 send Text from the MSC");
  EXPECT_EQ(out.find('%'), std::string::npos) << out;
  const smslab::Deliver d = smslab::ReadDeliver(Receive(90 * kSecond));
  ASSERT_TRUE(d.ok) << "no text received" << Trail();
  EXPECT_EQ(d.from, "1001");
  EXPECT_EQ(d.text, "Text from the MSC");
  EXPECT_TRUE(RunUntilReleased(30 * kSecond)) << Trail();
  EXPECT_EQ(v_cm_sms_rec_ti, CM_TI_NONE);

  CheckCapture({"D Paging Request Type 1", "U Paging Response", "D " + kMtData, "U CP-ACK", "U " + kMtAck,
                "D Channel Release"});
}

}  // namespace
