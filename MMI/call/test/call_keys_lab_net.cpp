// Calls by keys alone on the test network's cell (virtual Um, real time),
// the booted handset on the lab subscriber 1001 and a second handset
// process on card 1002 (cm_lab_peer): 1002 typed and SEND, answered there,
// the end key clears the call; 1002 calls, the incoming screen names it,
// SEND answers, 1002 clears. The forwarding filter leaves the calls to the
// MMI (the master model makes no calls). tshark reads the call control
// messages in the capture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "call.h"
#include "cmlab.h"
#include "din0state.h"
#include "handsetlab.h"
#include "harness.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "look.h"
#include "spc.h"

namespace {

using handsetlab::kSecond;

class CallKeysLab : public handsetlab::LabHandset {
 protected:
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      hs().Inject([] { v_din_LcdState = 1; });  // a key in the dark is swallowed
      harness::Key key;
      ASSERT_TRUE(harness::KeyByName(k, &key)) << k;
      ASSERT_TRUE(hs().PressKey(key));
    }
  }
  bool ToMmi(t_OperationType op) const { return !Sent(kAny, PROCESS_MMI, op).empty(); }
  // The capture's call control messages, "U name" or "D name", in order.
  static std::vector<std::string> CallControl(const std::string& pcap) {
    std::vector<std::string> v;
    for (const rrmlab::Message& m : rrmlab::Messages(pcap)) v.push_back((m.up ? "U " : "D ") + m.name);
    return v;
  }
  // True when `want` appears in `all` in that order (others between).
  static std::string Listed(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& m : v) s += "\n  " + m;
    return s;
  }
  static bool InOrder(const std::vector<std::string>& all, const std::vector<std::string>& want) {
    size_t i = 0;
    for (const std::string& m : all)
      if (i < want.size() && m == want[i]) ++i;
    return i == want.size();
  }
};

TEST_F(CallKeysLab, CallDialledByKeysIsAnsweredAndEndedWithTheEndKey) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  cmlab::Peer peer;
  ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=300", "CMLAB_PEER_CONNECT_MS=2000"}));
  ASSERT_TRUE(peer.WaitFor("registered", 150)) << "the second handset did not register: " << peer.Progress();
  Start("call_keys_lab.pcap", {PROCESS_SPC});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));

  Keys({"1", "0", "0", "2"});
  if (HasFatalFailure()) return;
  hs().RunFor(kSecond / 2);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "1002");
  const u64 send_at = hs().Now();
  Keys({"SEND"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs().RunUntil(
      [this] { return ToMmi(APPI_CALL_MO_CONNECT_IND) || ToMmi(APPI_CALL_ASYNC_DISCONNECT_IND); }, 60 * kSecond))
      << "neither connected nor cleared; the second handset: " << peer.Progress() << Trail();
  if (!ToMmi(APPI_CALL_MO_CONNECT_IND) && peer.Progress().find("setup") == std::string::npos)
    GTEST_SKIP() << "the BTS did not bring the call to the second handset: " << peer.Progress();
  ASSERT_TRUE(ToMmi(APPI_CALL_MO_CONNECT_IND)) << "cleared; the second handset: " << peer.Progress();
  EXPECT_TRUE(ToMmi(APPI_CALL_MO_SETUP_CNF));
  ASSERT_TRUE(peer.WaitFor("active", 10)) << peer.Progress();
  // The figure: SEND to the alerting reaching the call screens (real time).
  const std::vector<handsetlab::Seen> alert = Sent(kAny, PROCESS_MMI, APPI_CALL_MO_ALERT_IND);
  ASSERT_FALSE(alert.empty());
  const double ms = static_cast<double>(alert[0].at - send_at) / 1e6;
  std::printf("send to alerting: %.0f ms\n", ms);
  RecordProperty("send_to_alerting_ms", static_cast<int>(ms));
  hs().RunFor(2 * kSecond);
  EXPECT_TRUE(cal4_4AreAnyCallsPresent());
  EXPECT_NE(gs_look.v_flag & FL_INCALL, 0);

  Keys({"END"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs().RunUntil([this] { return ToMmi(APPI_CALL_DISCONNECT_CNF); }, 30 * kSecond)) << Trail();
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  EXPECT_TRUE(hs().RunUntil([] { return !cal4_4AreAnyCallsPresent() && (gs_look.v_flag & FL_INCALL) == 0; },
                            30 * kSecond));
  EXPECT_TRUE(peer.WaitFor("idle", 40)) << peer.Progress();
  EXPECT_NE(peer.Progress().find("cleared"), std::string::npos) << peer.Progress();
  EXPECT_EQ(GdAtLevel(1), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: the capture not read";
  const std::string pcap = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(pcap), "");
  const std::vector<std::string> cc = CallControl(pcap);
  EXPECT_TRUE(InOrder(cc, {"U CM Service Request", "U Setup", "D Connect", "U Connect Acknowledge", "U Disconnect",
                           "D Release", "U Release Complete"}))
      << Listed(cc);
  EXPECT_EQ(cmlab::Field(pcap, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.cld_party_bcd_num"), "1002\n");
}

TEST_F(CallKeysLab, IncomingCallRingsIsAnsweredWithSendAndClearedByTheCaller) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  Start("call_keys_lab_mt.pcap", {PROCESS_SPC});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
  hs().Inject([] { gv_ShowCallerInfo = 1; });  // the setting that shows the caller
  cmlab::Peer peer;
  ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_DIAL=0110", "CMLAB_PEER_SECONDS=240",
                                       "CMLAB_PEER_HANGUP_MS=4000"}));  // 1001
  ASSERT_TRUE(hs().RunUntil([&] { return peer.Said("dialling") || peer.Said("failed"); }, 150 * kSecond))
      << peer.Progress();
  ASSERT_TRUE(peer.Said("dialling")) << "the second handset did not register: " << peer.Progress();

  const bool rang = hs().RunUntil([this] { return ToMmi(APPI_CALL_USER_ALERT_IND); }, 60 * kSecond);
  if (!rang && !ToMmi(APPI_CALL_SETUP_IND))
    GTEST_SKIP() << "the network brought no call: the second handset: " << peer.Progress() << Trail();
  ASSERT_TRUE(rang) << peer.Progress() << Trail();
  hs().RunFor(kSecond);
  EXPECT_NE(gs_look.v_flag & FL_INCALL, 0);
  EXPECT_STREQ(ga_CallTrack[Sent(kAny, PROCESS_MMI, APPI_CALL_USER_ALERT_IND)[0].body.at(4)].a_PhoneNumber, "1002");

  Keys({"SEND"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs().RunUntil([this] { return ToMmi(APPI_CALL_ANSWER_CNF); }, 30 * kSecond)) << Trail();
  EXPECT_TRUE(hs().RunUntil([&] { return peer.Said("active"); }, 30 * kSecond)) << peer.Progress();
  EXPECT_TRUE(cal4_4AreAnyCallsPresent());
  // 1002 clears: the result screen, then idle.
  ASSERT_TRUE(hs().RunUntil([this] { return ToMmi(APPI_CALL_ASYNC_DISCONNECT_IND); }, 30 * kSecond))
      << peer.Progress() << Trail();
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  EXPECT_TRUE(hs().RunUntil([] { return !cal4_4AreAnyCallsPresent() && (gs_look.v_flag & FL_INCALL) == 0; },
                            30 * kSecond));
  EXPECT_TRUE(hs().RunUntil([&] { return peer.Said("idle"); }, 40 * kSecond)) << peer.Progress();
  EXPECT_EQ(GdAtLevel(1), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: the capture not read";
  const std::string pcap = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(pcap), "");
  const std::vector<std::string> cc = CallControl(pcap);
  EXPECT_TRUE(InOrder(cc, {"U Paging Response", "D Setup", "U Call Confirmed", "U Alerting", "U Connect",
                           "D Connect Acknowledge", "D Disconnect", "U Release", "D Release Complete"}))
      << Listed(cc);
  EXPECT_EQ(cmlab::Field(pcap, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.clg_party_bcd_num"), "1002\n");
}

}  // namespace
