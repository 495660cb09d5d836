// Calls by keys alone on the test network's cell (virtual Um, real time),
// the booted handset on the lab subscriber 1001 and a second handset
// process on card 1002 (cm_lab_peer): 1002 typed and SEND, answered there,
// the end key clears the call; 1002 calls, the incoming screen names it,
// SEND answers, 1002 clears. The forwarding filter leaves the calls to the
// MMI (the master model makes no calls). tshark reads the call control
// messages in the capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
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
#include "smpb.h"
#include "spc.h"

namespace {

using handsetlab::kSecond;
// The duration line of the release report.
constexpr int kReportTimeTop = 66, kReportTimeBottom = 82;

class CallKeysLab : public handsetlab::LabHandset {
 protected:
  // "*P" is the star key held: the dial editor's pause.
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      const bool held = std::string(k) == "*P";
      harness::Key key;
      ASSERT_TRUE(harness::KeyByName(held ? "*" : k, &key)) << k;
      ASSERT_TRUE(hs().PressAsPerson(key, held ? 2 * kSecond : harness::kKeyPressNs));
    }
  }
  // The second handset answers; the booted one dials `keys` and SEND until
  // the connect reaches the MMI. Skipped when the BTS did not bring the
  // call to the second handset.
  void DialToConnect(cmlab::Peer& peer, const char* pcap, std::initializer_list<const char*> keys,
                     const char* typed) {
    ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=300", "CMLAB_PEER_CONNECT_MS=2000"}));
    ASSERT_TRUE(peer.WaitFor("registered", 150)) << "the second handset did not register: " << peer.Progress();
    Start(pcap, {PROCESS_SPC});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
    ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
    Keys(keys);
    if (HasFatalFailure()) return;
    hs().RunFor(kSecond / 2);
    ASSERT_STREQ(lk3_3ReadEditBuffer(), typed);
    Keys({"SEND"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(hs().RunUntil(
        [this] { return ToMmi(APPI_CALL_MO_CONNECT_IND) || ToMmi(APPI_CALL_ASYNC_DISCONNECT_IND); }, 60 * kSecond))
        << "neither connected nor cleared; the second handset: " << peer.Progress() << Trail();
    if (!ToMmi(APPI_CALL_MO_CONNECT_IND) && peer.Progress().find("setup") == std::string::npos)
      GTEST_SKIP() << "the BTS did not bring the call to the second handset: " << peer.Progress();
    ASSERT_TRUE(ToMmi(APPI_CALL_MO_CONNECT_IND)) << "cleared; the second handset: " << peer.Progress();
    ASSERT_TRUE(peer.WaitFor("active", 10)) << peer.Progress();
  }
  void EndCall(cmlab::Peer& peer) {
    Keys({"END"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(hs().RunUntil([this] { return ToMmi(APPI_CALL_DISCONNECT_CNF); }, 30 * kSecond)) << Trail();
    EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
    EXPECT_TRUE(hs().RunUntil([] { return !cal4_4AreAnyCallsPresent() && (gs_look.v_flag & FL_INCALL) == 0; },
                              30 * kSecond));
    EXPECT_TRUE(peer.WaitFor("idle", 40)) << peer.Progress();
    EXPECT_EQ(GdAtLevel(1), "");
  }
  bool ToMmi(t_OperationType op) const { return !Sent(kAny, PROCESS_MMI, op).empty(); }
  // The MMI's DTMF requests so far: "+d" a start, "-d" a stop.
  std::string DtmfRequests() const {
    std::string sent;
    for (const handsetlab::Seen& d : Sent(PROCESS_MMI, PROCESS_SPC, APPI_CALL_DTMF_REQ))
      sent += std::string(As<t_spc_AppiDtmfReq>(d).v_TransmitType != 0 ? "+" : "-") + As<t_spc_AppiDtmfReq>(d).v_Digit;
    return sent;
  }
  // The panel against its golden; the indicator line (the real cell's
  // signal bars) and the bands given (a running time) are left out.
  static constexpr std::pair<int, int> kRunningTime{94, 109}, kReportTime{kReportTimeTop, kReportTimeBottom};
  void Golden(const char* name, std::vector<std::pair<int, int>> ignored = {}) {
    ignored.push_back({0, 15});
    EXPECT_EQ(hs().ExpectScreen(std::string(CALL_GOLDEN_DIR) + "/" + name + ".png", ignored), "") << name;
  }
  // The capture's call control messages, "U name" or "D name", in order.
  static std::vector<std::string> CallControl(const std::string& pcap) {
    std::vector<std::string> v;
    for (const rrmlab::Message& m : rrmlab::Messages(pcap)) v.push_back((m.up ? "U " : "D ") + m.name);
    return v;
  }
  // A recorded body as its message (the kernel header in front zeroed).
  template <typename T>
  static T As(const handsetlab::Seen& m) {
    T t{};
    const size_t n = std::min(m.body.size(), sizeof t - sizeof(t_MsgHeader));
    std::memcpy(reinterpret_cast<u8*>(&t) + sizeof(t_MsgHeader), m.body.data(), n);
    return t;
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
  Golden("call-lab-dial-editor");
  const u64 send_at = hs().Now();
  Keys({"SEND"});
  if (HasFatalFailure()) return;
  Golden("call-lab-connecting");
  ASSERT_TRUE(hs().RunUntil(
      [this] {
        return ToMmi(APPI_CALL_MO_ALERT_IND) || ToMmi(APPI_CALL_MO_CONNECT_IND) ||
               ToMmi(APPI_CALL_ASYNC_DISCONNECT_IND);
      },
      60 * kSecond))
      << "neither alerting nor cleared; the second handset: " << peer.Progress() << Trail();
  if (ToMmi(APPI_CALL_MO_ALERT_IND) && !ToMmi(APPI_CALL_MO_CONNECT_IND)) {
    hs().RunFor(kSecond / 2);  // the second handset answers after 2 s
    if (!ToMmi(APPI_CALL_MO_CONNECT_IND)) Golden("call-lab-alerting");
  }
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
  Golden("call-lab-active", {kRunningTime});
  // The keys "1" and "#": each digit's start and stop (START DTMF on the air).
  Keys({"1", "#"});
  if (HasFatalFailure()) return;
  hs().RunFor(kSecond / 2);
  EXPECT_EQ(DtmfRequests(), "+1-1+#-#");

  Keys({"END"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs().RunUntil([this] { return ToMmi(APPI_CALL_DISCONNECT_CNF); }, 30 * kSecond)) << Trail();
  hs().RunFor(kSecond / 5);
  Golden("call-lab-ended", {kReportTime});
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
  EXPECT_TRUE(InOrder(cc, {"U CM Service Request", "U Setup", "D Call Proceeding", "D Alerting", "D Connect",
                           "U Connect Acknowledge", "U Disconnect", "D Release", "U Release Complete"}))
      << Listed(cc);
  EXPECT_EQ(cmlab::Field(pcap, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.cld_party_bcd_num"), "1002\n");
  EXPECT_EQ(cmlab::Field(pcap, "gsm_a.dtap.msg_cc_type == 0x35", "gsm_a.dtap.keypad_information"), "'1'\n'#'\n");
  // The traffic channel both ways (what the virtual air carries of it).
  for (const char* way : {"1", "0"})
    EXPECT_NE(cmlab::Field(pcap, std::string("gsmtap.chan_type == 9 && gsmtap.uplink == ") + way, "frame.number"), "")
        << "no TCH/F frame with uplink flag " << way;
}

TEST_F(CallKeysLab, IncomingCallRingsIsAnsweredWithSendAndClearedByTheCaller) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  Start("call_keys_lab_mt.pcap", {PROCESS_SPC});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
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
  // The ringing screen names the caller once the phonebook search ends; the
  // phone memory's store shares its task with the flash clean-up, whose
  // sector erase (begun on the idle screen in the dark just before the
  // call) holds the search about 1.2 s. A key pressed before is consumed
  // by the search's wait: SEND goes once the screen is up, as a person's.
  ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.v_State != MCC_BSRP_S; }, 10 * kSecond)) << Trail();
  const u64 alert = Sent(kAny, PROCESS_MMI, APPI_CALL_USER_ALERT_IND)[0].at;
  for (const handsetlab::Seen& s : Sent(PROCESS_SMPB, PROCESS_MMI, MAPI_SMPB_READ_ERR)) {
    if (s.at < alert) continue;
    const double ms = static_cast<double>(s.at - alert) / 1e6;
    std::printf("alert to the phone memory's answer: %.0f ms\n", ms);
    RecordProperty("alert_to_card_search_ms", static_cast<int>(ms));
    break;
  }
  EXPECT_NE(gs_look.v_flag & FL_INCALL, 0);
  EXPECT_STREQ(ga_CallTrack[Sent(kAny, PROCESS_MMI, APPI_CALL_USER_ALERT_IND)[0].body.at(4)].a_PhoneNumber, "1002");
  Golden("call-lab-incoming");

  Keys({"SEND"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs().RunUntil([this] { return ToMmi(APPI_CALL_ANSWER_CNF); }, 30 * kSecond)) << Trail();
  EXPECT_TRUE(hs().RunUntil([&] { return peer.Said("active"); }, 30 * kSecond)) << peer.Progress();
  EXPECT_TRUE(cal4_4AreAnyCallsPresent());
  hs().RunFor(kSecond);
  if (!ToMmi(APPI_CALL_ASYNC_DISCONNECT_IND)) Golden("call-lab-answered", {kRunningTime});
  // 1002 clears: the result screen, then idle.
  ASSERT_TRUE(hs().RunUntil([this] { return ToMmi(APPI_CALL_ASYNC_DISCONNECT_IND); }, 30 * kSecond))
      << peer.Progress() << Trail();
  hs().RunFor(kSecond / 5);
  Golden("call-lab-released", {kReportTime});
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

// "*31#" before the number: the set-up asks the network to show the
// caller (CLIR suppression) and calls 1002 alone.
TEST_F(CallKeysLab, ClirPrefixSendsTheSetUpWithClirSuppression) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  cmlab::Peer peer;
  DialToConnect(peer, "call_keys_lab_clir.pcap", {"*", "3", "1", "#", "1", "0", "0", "2"}, "*31#1002");
  if (HasFatalFailure() || IsSkipped()) return;
  const std::vector<handsetlab::Seen> req = Sent(PROCESS_MMI, PROCESS_SPC, APPI_CALL_MO_SETUP_REQ);
  ASSERT_EQ(req.size(), 1u);
  const auto r = As<t_spc_AppiMoSetupReq>(req[0]);
  EXPECT_STREQ(r.s_CalledNumber.a_PhoneNumber, "1002");
  EXPECT_EQ(r.v_ClirSelect, 0xA1);
  EndCall(peer);

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: the capture not read";
  const std::string pcap = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(pcap), "");
  EXPECT_EQ(cmlab::Field(pcap, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.cld_party_bcd_num"), "1002\n");
  const std::string setup = rrmlab::Run("tshark -n -r " + pcap + " -Y 'gsm_a.dtap.msg_cc_type == 0x05' -V 2>/dev/null");
  EXPECT_NE(setup.find("CLIR Suppression"), std::string::npos) << setup;
  EXPECT_EQ(setup.find("CLIR Invocation"), std::string::npos) << setup;
}

// "1002P12P34": the set-up calls 1002 alone; once connected the stored
// digits go to the supervisor as start and stop of each, and on the air as
// START DTMF 1, 2, 3, 4 with their gaps (300 ms a digit, 3 s more for the
// pause). The test network refuses DTMF (START DTMF REJECT): no STOP DTMF
// follows on the air then.
TEST_F(CallKeysLab, StoredDigitsAfterAPauseGoAsDtmfOnceConnected) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  // The MSC's call control in its log at debug level while the digits go.
  const size_t log_from = rrmlab::Log(net, "msc").size();
  rrmlab::Vty(net, "msc", std::vector<std::string>{"configure terminal", "log stderr", "logging level cc debug"});
  cmlab::Peer peer;
  DialToConnect(peer, "call_keys_lab_dtmf.pcap", {"1", "0", "0", "2", "*P", "1", "2", "*P", "3", "4"},
                "1002P12P34");
  if (HasFatalFailure() || IsSkipped()) return;
  // 2.5 s, the leading pause of 3 s, 300 ms a digit, 3 s for the pause:
  // the last stop 10 s after the connect.
  hs().RunFor(10 * kSecond + kSecond / 4);
  EXPECT_EQ(DtmfRequests(), "+1-1+2-2+3-3+4-4");
  EndCall(peer);
  // The MSC took each digit (and refused it).
  const std::string log = rrmlab::Log(net, "msc").substr(log_from);
  rrmlab::Vty(net, "msc", std::vector<std::string>{"configure terminal", "log stderr", "logging level cc notice"});
  size_t taken = 0;
  for (size_t at = log.find("rx START_DTMF"); at != std::string::npos; at = log.find("rx START_DTMF", at + 1)) ++taken;
  EXPECT_EQ(taken, 4u) << "the MSC's log: START DTMF taken";

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: the capture not read";
  const std::string pcap = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(pcap), "");
  EXPECT_EQ(cmlab::Field(pcap, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.cld_party_bcd_num"), "1002\n");
  EXPECT_EQ(cmlab::Field(pcap, "gsm_a.dtap.msg_cc_type == 0x35", "gsm_a.dtap.keypad_information"),
            "'1'\n'2'\n'3'\n'4'\n");
  const std::vector<std::string> cc = CallControl(pcap);
  EXPECT_TRUE(InOrder(cc, {"U Connect Acknowledge", "U Start DTMF", "D Start DTMF Reject", "U Start DTMF",
                           "U Start DTMF", "U Start DTMF", "U Disconnect"}))
      << Listed(cc);
  EXPECT_EQ(std::count(cc.begin(), cc.end(), "U Stop DTMF"), 0) << Listed(cc);
  // The stored digits' gaps on the air, from one START DTMF to the next.
  std::vector<double> at;
  std::istringstream times(cmlab::Field(pcap, "gsm_a.dtap.msg_cc_type == 0x35", "frame.time_relative"));
  for (std::string t; std::getline(times, t);) at.push_back(std::stod(t));
  ASSERT_GE(at.size(), 4u);
  const double want[] = {0.3, 3.3, 0.3};
  for (size_t i = 0; i < 3; ++i) {
    const double gap = at[i + 1] - at[i];
    std::printf("START DTMF %zu to %zu: %.0f ms\n", i + 1, i + 2, gap * 1000);
    EXPECT_NEAR(gap, want[i], 0.2) << "digit " << i + 1 << " to " << i + 2;
  }
}

// A call held for minutes by keys at a person's pace, the network's
// records judged. CALLLAB_HOLD_S sets the hold (180 s; the
// 10-minute check: CALLLAB_HOLD_S=600). Held the whole time with a
// measurement report each reporting period, the MSC keeping the call;
// END on 1001: DISCONNECT, RELEASE, RELEASE COMPLETE, CHANNEL RELEASE,
// "Call ended", and no transaction left at the MSC.
TEST_F(CallKeysLab, ACallHeldForMinutesEndsWithTheEndKey) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  const char* env = std::getenv("CALLLAB_HOLD_S");
  const u64 hold_s = env != nullptr ? std::strtoull(env, nullptr, 10) : 180;
  cmlab::Peer peer;
  ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=" + std::to_string(hold_s + 300),
                                       "CMLAB_PEER_CONNECT_MS=2000"}));
  ASSERT_TRUE(peer.WaitFor("registered", 150)) << "the second handset did not register: " << peer.Progress();
  Start("call_keys_lab_long.pcap", {PROCESS_SPC});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
  // Keys at a person's pace (the fixture's keys: the light on for each).
  auto press = [this](const char* name) {
    Keys({name});
    hs().RunFor(6 * kSecond / 10);
  };
  // The MSC's transactions ("" when it has none).
  auto transactions = [this] {
    const std::string t = Vty("msc", "show transaction");
    return t.find("Transaction") == std::string::npos ? std::string() : t;
  };
  for (const char* k : {"1", "0", "0", "2"}) press(k);
  Golden("call-lab-dial-editor");
  press("SEND");
  ASSERT_TRUE(hs().RunUntil([&] { return peer.Said("active") || peer.Said("cleared") || peer.Said("idle"); },
                            60 * kSecond))
      << "the second handset: " << peer.Progress() << Trail();
  if (!peer.Said("active") && !peer.Said("setup"))
    GTEST_SKIP() << "the BTS did not bring the call to the second handset: " << peer.Progress();
  ASSERT_TRUE(peer.Said("active")) << peer.Progress();
  const u64 connected = hs().Now();

  // Held: the MSC keeps the call every half minute, the second handset too.
  const std::string held = transactions();
  EXPECT_NE(held.find("CC"), std::string::npos) << held;
  for (u64 t = 30; t <= hold_s; t += 30) {
    hs().RunFor(connected + t * kSecond - hs().Now());
    const std::string now = transactions();
    ASSERT_NE(now.find("CC"), std::string::npos) << "the MSC lost the call after " << t << " s: " << now;
    ASSERT_FALSE(peer.Said("cleared")) << "the second handset lost the call after " << t << " s";
  }
  hs().RunFor(connected + hold_s * kSecond - hs().Now());
  Golden("call-lab-active", {kRunningTime});

  press("END");
  ASSERT_TRUE(hs().RunUntil([&] { return peer.Said("cleared"); }, 30 * kSecond)) << peer.Progress();
  hs().RunFor(kSecond / 5);
  Golden("call-lab-ended", {kReportTime});
  EXPECT_TRUE(hs().RunUntil([&] { return peer.Said("idle"); }, 40 * kSecond)) << peer.Progress();
  hs().RunFor(5 * kSecond);
  EXPECT_EQ(transactions(), "") << "the MSC kept a transaction";
  EXPECT_EQ(GdAtLevel(1), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: the capture not read";
  const std::string pcap = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(pcap), "");
  const std::vector<std::string> cc = CallControl(pcap);
  EXPECT_TRUE(InOrder(cc, {"U Setup", "D Connect", "U Connect Acknowledge", "U Disconnect", "D Release",
                           "U Release Complete", "D Channel Release"}))
      << Listed(cc);
  // A measurement report every reporting period (480 ms) from the
  // assignment to the DISCONNECT.
  auto first = [&pcap](const char* filter) {
    const std::string t = cmlab::Field(pcap, filter, "frame.time_relative");
    return t.empty() ? 0.0 : std::stod(t);
  };
  const double from = first("gsm_a.dtap.msg_rr_type == 0x29"), to = first("gsm_a.dtap.msg_cc_type == 0x25");
  ASSERT_GT(to, from) << "assignment complete at " << from << " s, disconnect at " << to << " s";
  std::vector<double> at;
  std::istringstream times(cmlab::Field(pcap, "gsm_a.dtap.msg_rr_type == 0x15 && gsmtap.uplink == 1",
                                        "frame.time_relative"));
  for (std::string t; std::getline(times, t);)
    if (std::stod(t) > from && std::stod(t) < to) at.push_back(std::stod(t));
  ASSERT_GE(at.size(), 2u);
  double gap = 0;
  for (size_t i = 1; i < at.size(); ++i) gap = std::max(gap, at[i] - at[i - 1]);
  std::printf("measurement reports: %zu over %.0f s, the longest gap %.0f ms\n", at.size(), at.back() - at[0],
              gap * 1000);
  RecordProperty("measurement_reports", static_cast<int>(at.size()));
  EXPECT_GE(at.back() - at[0], static_cast<double>(hold_s));
  EXPECT_LT(gap, 1.5) << "a reporting period without a measurement report";
  EXPECT_GE(static_cast<double>(at.size()), 0.9 * (at.back() - at[0]) / 0.48);
}

// The second handset gone mid-call (its process killed). The test
// network's virtual BTS does not supervise a link whose uplink stopped (no
// CONNECTION FAILURE reaches the BSC): the MSC keeps the call, and 1001's
// own link is sound. 1001 keeps the call past the radio-link time (32
// SACCH periods, about 15 s; a release there would be the network's), END
// clears it with no transaction left at the MSC, and the next call to
// 1002 (back on a new handset process) connects.
TEST_F(CallKeysLab, ACallWhoseFarHandsetIsGoneIsEndedAndTheNextCallConnects) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  cmlab::Peer peer;
  DialToConnect(peer, "call_keys_lab_lost.pcap", {"1", "0", "0", "2"}, "1002");
  if (HasFatalFailure() || IsSkipped()) return;
  hs().RunFor(5 * kSecond);
  peer.Kill();
  const u64 killed = hs().Now();
  if (hs().RunUntil([this] { return ToMmi(APPI_CALL_ASYNC_DISCONNECT_IND); }, 30 * kSecond)) {
    std::printf("far handset killed to the network's release: %.1f s\n",
                static_cast<double>(hs().Now() - killed) / 1e9);
  } else {
    std::printf("the network kept the call 30 s after the far handset was gone\n");
    EXPECT_NE(Vty("msc", "show transaction").find("CC"), std::string::npos);
    Keys({"END"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(hs().RunUntil([this] { return ToMmi(APPI_CALL_DISCONNECT_CNF); }, 30 * kSecond)) << Trail();
  }
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  EXPECT_TRUE(hs().RunUntil([] { return !cal4_4AreAnyCallsPresent() && (gs_look.v_flag & FL_INCALL) == 0; },
                            30 * kSecond));
  // The far side's transaction goes when the MSC's clearing timers end it.
  const u64 ended = hs().Now();
  std::string left;
  auto transactions = [this] {
    const std::string t = Vty("msc", "show transaction");
    return t.find("Transaction") == std::string::npos ? std::string() : t;
  };
  while ((left = transactions()) != "" && hs().Now() - ended < 150 * kSecond) hs().RunFor(5 * kSecond);
  EXPECT_EQ(left, "") << "the MSC kept a transaction";
  std::printf("the MSC's last transaction gone %.0f s after the release\n",
              static_cast<double>(hs().Now() - ended) / 1e9);

  // The next call: 1002 back (a new handset process), dialled and ended.
  hs().RunFor(3 * kSecond);
  cmlab::Peer again;
  ASSERT_TRUE(again.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=300", "CMLAB_PEER_CONNECT_MS=2000"}));
  ASSERT_TRUE(hs().RunUntil([&] { return again.Said("registered") || again.Ended(); }, 150 * kSecond))
      << again.Progress();
  ASSERT_TRUE(again.Said("registered")) << again.Progress();
  Keys({"1", "0", "0", "2"});
  if (HasFatalFailure()) return;
  hs().RunFor(kSecond / 2);
  Keys({"SEND"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs().RunUntil([&] { return again.Said("active") || again.Said("cleared") || again.Said("idle"); },
                            60 * kSecond))
      << again.Progress() << Trail();
  ASSERT_TRUE(again.Said("active")) << again.Progress();
  hs().RunFor(2 * kSecond);
  EndCall(again);
}

// 1001 out of the network's reach mid-call (its air faded, as in a lift):
// the radio-link counter runs out (32 SACCH periods, about 15 s), RR
// releases locally, the cell refuses call re-establishment (the RE bit of
// its system information), and the call ends with "Call lost". The
// network does not notice (network.md): it ends its side when 1002 clears,
// its transactions going by its timers. Back in reach the handset camps
// again and a new call goes out (SETUP, the network's CALL PROCEEDING).
TEST_F(CallKeysLab, ACallWhoseRadioLinkIsLostEndsWithCallLostAndTheNextCallGoesOut) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  Start("call_keys_lab_rlf.pcap", {PROCESS_SPC});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
  cmlab::Peer peer;
  ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_DIAL=0110", "CMLAB_PEER_SECONDS=300",
                                       "CMLAB_PEER_HANGUP_MS=30000"}));  // 1001
  ASSERT_TRUE(hs().RunUntil([&] { return peer.Said("dialling") || peer.Said("failed"); }, 150 * kSecond))
      << peer.Progress();
  ASSERT_TRUE(peer.Said("dialling")) << "the second handset did not register: " << peer.Progress();
  const bool rang = hs().RunUntil([this] { return ToMmi(APPI_CALL_USER_ALERT_IND); }, 60 * kSecond);
  if (!rang && !ToMmi(APPI_CALL_SETUP_IND))
    GTEST_SKIP() << "the network brought no call: the second handset: " << peer.Progress() << Trail();
  ASSERT_TRUE(rang) << peer.Progress() << Trail();
  hs().RunFor(kSecond);
  ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.v_State != MCC_BSRP_S; }, 10 * kSecond)) << Trail();
  Keys({"SEND"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs().RunUntil([&] { return peer.Said("active"); }, 30 * kSecond)) << peer.Progress();

  hs().RunFor(5 * kSecond);
  hs().Vum()->Fade(true);
  const u64 faded = hs().Now();
  ASSERT_TRUE(hs().RunUntil([this] { return ToMmi(APPI_CALL_ASYNC_DISCONNECT_IND); }, 60 * kSecond)) << Trail();
  const double s = static_cast<double>(hs().Now() - faded) / 1e9;
  std::printf("faded to the lost call's report: %.1f s\n", s);
  RecordProperty("faded_to_call_lost_ms", static_cast<int>(s * 1000));
  EXPECT_GT(s, 10.0);  // not before the counter ran out
  EXPECT_LT(s, 45.0);  // the counter, and a re-establishment's search where the cell allows one
  hs().RunFor(kSecond / 5);
  Golden("call-lab-lost", {kReportTime});
  EXPECT_TRUE(hs().RunUntil([] { return !cal4_4AreAnyCallsPresent() && (gs_look.v_flag & FL_INCALL) == 0; },
                            30 * kSecond));
  hs().Vum()->Fade(false);
  ASSERT_TRUE(RunUntilIdle(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([&] { return peer.Said("cleared"); }, 60 * kSecond)) << peer.Progress();
  auto transactions = [this] {
    const std::string t = Vty("msc", "show transaction");
    return t.find("Transaction") == std::string::npos ? std::string() : t;
  };
  const u64 cleared = hs().Now();
  std::string left;
  while ((left = transactions()) != "" && hs().Now() - cleared < 150 * kSecond) hs().RunFor(5 * kSecond);
  ASSERT_EQ(left, "") << "the MSC kept a transaction";
  std::printf("the MSC's last transaction gone %.0f s after 1002 cleared\n",
              static_cast<double>(hs().Now() - cleared) / 1e9);

  hs().RunFor(2 * kSecond);
  const size_t dialled = seen.size();
  Keys({"1", "0", "0", "2"});
  if (HasFatalFailure()) return;
  hs().RunFor(kSecond / 2);
  Keys({"SEND"});
  if (HasFatalFailure()) return;
  EXPECT_TRUE(hs().RunUntil([&] { return !Of(APPI_CALL_MO_PROCEED_IND, dialled).empty() ||
                                         !Of(APPI_CALL_ASYNC_DISCONNECT_IND, dialled).empty(); },
                            60 * kSecond))
      << Trail();
  EXPECT_FALSE(Of(APPI_CALL_MO_PROCEED_IND, dialled).empty()) << "the new call did not proceed";
  if (cal4_4AreAnyCallsPresent()) {
    Keys({"END"});
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(RunUntilIdle(60 * kSecond)) << Trail();

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: the capture not read";
  const std::string pcap = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(pcap), "");
  const std::vector<std::string> cc = CallControl(pcap);
  EXPECT_TRUE(InOrder(cc, {"D Setup", "U Connect", "D Connect Acknowledge", "U Setup", "D Call Proceeding"}))
      << Listed(cc);
}

}  // namespace
