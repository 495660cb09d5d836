// The call logs on the test network's cell (virtual Um, real time): the
// booted handset on the lab subscriber 1001 with "Bob" 1002 on its card,
// a second handset process on 1002 (cm_lab_peer) calling or answering.
// 1002's call answered with SEND and cleared by the caller is received,
// one refused with END and one left ringing until the caller clears are
// missed, 1002 dialled by keys is dialled; each names Bob and carries the
// clock's date, and a PC's AT session on UART 0 reads the three lists
// and empties the missed one. Nothing forces the setting that shows the
// caller.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "at.h"
#include "call.h"
#include "cmlab.h"
#include "din0state.h"
#include "clogrec.h"
#include "dirint.h"
#include "handsetlab.h"
#include "harness.h"
#include "hfda.h"
#include "hostpmic.h"
#include "hostsim.h"
#include "hostuart.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "look.h"
#include "spc.h"

extern const t_mcc mcc_call_incoming_call_keyhandling_not_anykey[], mcc_call_incoming_keyhandling_anykey[];

namespace {

using clogrec::CardWithBob1002;
using clogrec::Logged;

using handsetlab::kSecond;


// The clock chip's counter for 3 March 2007 09:05 (it counts from 1 January).
constexpr u32 kMarch3At0905 = ((31 + 28 + 2) * 24 + 9) * 3600 + 5 * 60;


class CallLogLab : public handsetlab::LabHandset {
 protected:
  // Keys as a person presses them, a pause after each (none by default:
  // a call's key is pressed as soon as it is seen).
  void Keys(std::initializer_list<const char*> keys, u64 pause_ns = 0) {
    for (const char* k : keys) {
      harness::Key key;
      ASSERT_TRUE(harness::KeyByName(k, &key)) << k;
      ASSERT_TRUE(hs().PressAsPerson(key));
      if (pause_ns != 0) hs().RunFor(pause_ns);
    }
  }
  bool AwaitState(u8 state, u64 max_ns = 10 * kSecond) {
    return hs().RunUntil([state] { return gs_look.s_me.v_State == state; }, max_ns);
  }
  // The main menu's call log, "Delete all": every list marked ("All call
  // records"), confirmed; a handset with no call logged says "Empty" at
  // once. Back to the idle screen with END.
  void EmptyTheLogsByKeys() {
    ASSERT_TRUE(AwaitState(MCC_ZERO_S));
    const u64 pace = 7 * kSecond / 10;
    Keys({"LSK", "1"}, pace);
    ASSERT_TRUE(AwaitState(MCC_NAVIG_S)) << Trail();
    Keys({"4"}, pace);
    ASSERT_TRUE(hs().RunUntil(
        [] { return gs_look.s_me.v_State == MCC_REPORT_S || gs_look.s_me.v_State == MCC_NAVIG_S; }, 10 * kSecond));
    if (gs_look.s_me.v_State != MCC_REPORT_S) {
      Keys({"OK", "RSK"}, pace);
      ASSERT_TRUE(AwaitState(MCC_CONFIRM_S)) << Trail();
      Keys({"LSK"}, pace);  // Yes
      ASSERT_TRUE(AwaitState(MCC_REPORT_S)) << Trail();
    }
    ASSERT_TRUE(AwaitState(MCC_NAVIG_S)) << "back on the call-log menu" << Trail();
    Keys({"END"}, pace);
    ASSERT_TRUE(AwaitState(MCC_ZERO_S)) << Trail();
  }
  size_t ToMmi(t_OperationType op) const { return Sent(kAny, PROCESS_MMI, op).size(); }
  // The clock at 09:05 again: each call is stamped within its minute.
  void ClockAt0905() {
    hs().Inject([] { hostpmic_SetRtcCounter(kMarch3At0905); });
  }
  bool CallsGone() {
    return hs().RunUntil([] { return !cal4_4AreAnyCallsPresent() && (gs_look.v_flag & FL_INCALL) == 0; },
                         30 * kSecond) &&
           RunUntilIdle(30 * kSecond);
  }
  // The second handset calls 1001 with these settings; true once the
  // booted one rings with 1002 shown. Skipped when the network brought no
  // call.
  void Rings(cmlab::Peer& peer, std::initializer_list<std::string> env) {
    const size_t alerts = ToMmi(APPI_CALL_USER_ALERT_IND), setups = ToMmi(APPI_CALL_SETUP_IND);
    std::vector<std::string> e = {"CMLAB_PEER_DIAL=0110", "CMLAB_PEER_SECONDS=180"};
    e.insert(e.end(), env.begin(), env.end());
    ASSERT_TRUE(peer.Start(CM_LAB_PEER, e));
    ASSERT_TRUE(hs().RunUntil([&] { return peer.Said("dialling") || peer.Said("failed"); }, 150 * kSecond))
        << peer.Progress();
    ASSERT_TRUE(peer.Said("dialling")) << "the second handset did not register: " << peer.Progress();
    const bool rang = hs().RunUntil([&] { return ToMmi(APPI_CALL_USER_ALERT_IND) > alerts; }, 60 * kSecond);
    if (!rang && ToMmi(APPI_CALL_SETUP_IND) == setups)
      GTEST_SKIP() << "the network brought no call: the second handset: " << peer.Progress() << Trail();
    ASSERT_TRUE(rang) << peer.Progress() << Trail();
    // The caller named (the phonebook's reads answered), the ringing
    // screen waiting for a key (any key answers, as a new handset's
    // setting says, or only SEND): a key during the reads is not taken.
    const u64 alerted = Sent(kAny, PROCESS_MMI, APPI_CALL_USER_ALERT_IND).back().at;
    ASSERT_TRUE(hs().RunUntil(
        [] {
          const t_mcc* at = gs_look.s_me.p_mcc;
          auto in = [at](const t_mcc* p) { return at >= p && at < p + 16; };
          return gs_look.s_me.v_State == MCC_USER_EVENT_WAIT_S &&
                 (in(mcc_call_incoming_call_keyhandling_not_anykey) || in(mcc_call_incoming_keyhandling_anykey));
        },
        15 * kSecond))
        << Trail();
    // The figure: the alert to the ringing screen's key wait (the cards'
    // and the SIM's reads by number).
    std::printf("alert to the ringing screen: %.0f ms\n", static_cast<double>(hs().Now() - alerted) / 1e6);
    hs().RunFor(kSecond);
    const u8 id = Sent(kAny, PROCESS_MMI, APPI_CALL_USER_ALERT_IND).back().body.at(4);
    EXPECT_STREQ(ga_CallTrack[id].a_PhoneNumber, "1002") << "the caller shown";
  }
  std::string Ask(const std::string& line) {
    hs().UartTake(0);
    hs().UartSend(0, std::vector<u8>(line.begin(), line.end()));
    std::string got;
    hs().RunUntil(
        [&] {
          const std::vector<u8> v = hs().UartTake(0);
          got.append(v.begin(), v.end());
          return got.find("OK\r\n") != std::string::npos || got.find("ERROR") != std::string::npos;
        },
        5 * kSecond);
    return got;
  }
};

TEST_F(CallLogLab, ReceivedMissedAndDialledCallsNameBobAndAPcReadsThem) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  Start("clog_keys_lab.pcap", {PROCESS_SPC}, CardWithBob1002());
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
  EmptyTheLogsByKeys();
  if (HasFatalFailure()) return;
  ASSERT_EQ(dir7_CountTyped(DIR_CL_MISSED) + dir7_CountTyped(DIR_CL_RECEIVED) + dir7_CountTyped(DIR_CL_DIALLED), 0);

  {  // Answered with SEND, cleared by the caller 4 s later: received.
    cmlab::Peer peer;
    Rings(peer, {"CMLAB_PEER_HANGUP_MS=4000"});
    if (HasFatalFailure() || IsSkipped()) return;
    ClockAt0905();
    Keys({"SEND"});
    ASSERT_TRUE(hs().RunUntil([this] { return ToMmi(APPI_CALL_ANSWER_CNF) > 0; }, 30 * kSecond)) << Trail();
    ASSERT_TRUE(hs().RunUntil([&] { return peer.Said("cleared"); }, 40 * kSecond)) << peer.Progress();
    ASSERT_TRUE(CallsGone()) << Trail();
    EXPECT_TRUE(hs().RunUntil([&] { return peer.Said("idle"); }, 40 * kSecond)) << peer.Progress();
  }
  EXPECT_EQ(dir7_CountTyped(DIR_CL_RECEIVED), 1);
  EXPECT_EQ(Logged(DIR_CL_RECEIVED, 0), "1002 Bob 03/03/2007 09:05");

  {  // Refused with END while it rings: missed.
    cmlab::Peer peer;
    Rings(peer, {});
    if (HasFatalFailure() || IsSkipped()) return;
    ClockAt0905();
    const size_t disc = ToMmi(APPI_CALL_DISCONNECT_CNF);
    Keys({"END"});
    ASSERT_TRUE(hs().RunUntil([&] { return ToMmi(APPI_CALL_DISCONNECT_CNF) > disc; }, 30 * kSecond)) << Trail();
    ASSERT_TRUE(CallsGone()) << Trail();
    EXPECT_TRUE(hs().RunUntil([&] { return peer.Said("idle"); }, 40 * kSecond)) << peer.Progress();
  }
  EXPECT_EQ(dir7_CountTyped(DIR_CL_MISSED), 1);
  EXPECT_EQ(Logged(DIR_CL_MISSED, 0), "1002 Bob 03/03/2007 09:05");

  {  // Left ringing; the caller clears after 8 s: missed.
    cmlab::Peer peer;
    Rings(peer, {"CMLAB_PEER_RING_MS=8000"});
    if (HasFatalFailure() || IsSkipped()) return;
    ClockAt0905();
    ASSERT_TRUE(hs().RunUntil([&] { return peer.Said("cleared"); }, 40 * kSecond)) << peer.Progress();
    EXPECT_TRUE(peer.Said("unanswered")) << peer.Progress();
    ASSERT_TRUE(CallsGone()) << Trail();
    EXPECT_TRUE(hs().RunUntil([&] { return peer.Said("idle"); }, 40 * kSecond)) << peer.Progress();
  }
  EXPECT_EQ(dir7_CountTyped(DIR_CL_MISSED), 2);
  EXPECT_EQ(Logged(DIR_CL_MISSED, 0), "1002 Bob 03/03/2007 09:05");

  {  // "1002" SEND, answered by the second handset, ended with END: dialled.
    cmlab::Peer peer;
    ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=180", "CMLAB_PEER_CONNECT_MS=2000"}));
    ASSERT_TRUE(peer.WaitFor("registered", 150)) << "the second handset did not register: " << peer.Progress();
    // Its channel of the registration released first; a call the network
    // clears before it reaches the second handset is dialled once more.
    auto connected = [this] { return ToMmi(APPI_CALL_MO_CONNECT_IND) > 0; };
    for (int attempt = 0; attempt < 2 && !connected() && peer.Progress().find("setup") == std::string::npos;
         ++attempt) {
      hs().RunFor(10 * kSecond);
      ASSERT_TRUE(CallsGone()) << Trail();
      ClockAt0905();
      const size_t cleared = ToMmi(APPI_CALL_ASYNC_DISCONNECT_IND);
      Keys({"1", "0", "0", "2", "SEND"});
      if (HasFatalFailure()) return;
      ASSERT_TRUE(
          hs().RunUntil([&] { return connected() || ToMmi(APPI_CALL_ASYNC_DISCONNECT_IND) > cleared; }, 60 * kSecond))
          << "neither connected nor cleared; the second handset: " << peer.Progress() << Trail();
      if (!connected()) {
        const handsetlab::Seen& d = Sent(kAny, PROCESS_MMI, APPI_CALL_ASYNC_DISCONNECT_IND).back();
        std::printf("dialled call cleared (attempt %d), indication body:", attempt + 1);
        for (u8 b : d.body) std::printf(" %02X", b);
        std::printf("\n");
      }
    }
    if (!connected() && peer.Progress().find("setup") == std::string::npos)
      GTEST_SKIP() << "the BTS did not bring the call to the second handset: " << peer.Progress();
    ASSERT_TRUE(connected()) << "cleared; the second handset: " << peer.Progress();
    ASSERT_TRUE(peer.WaitFor("active", 10)) << peer.Progress();
    const size_t disc = ToMmi(APPI_CALL_DISCONNECT_CNF);
    Keys({"END"});
    ASSERT_TRUE(hs().RunUntil([&] { return ToMmi(APPI_CALL_DISCONNECT_CNF) > disc; }, 30 * kSecond)) << Trail();
    ASSERT_TRUE(CallsGone()) << Trail();
    EXPECT_TRUE(peer.WaitFor("idle", 40)) << peer.Progress();
  }
  EXPECT_EQ(dir7_CountTyped(DIR_CL_DIALLED), 1);
  EXPECT_EQ(Logged(DIR_CL_DIALLED, 0), "1002 Bob 03/03/2007 09:05");

  // A PC on UART 0 reads the three lists, then empties the missed one.
  hs().Inject([] { hostuart_SetDtr(0, true); });
  ASSERT_TRUE(hs().RunUntil([] { return gv_AtState == AT_STATE_IDLE; }, 10 * kSecond)) << "the PC's link";
  EXPECT_EQ(Ask("AT+LOXR?\r"), "AT+LOXR?\r\r\n+LOXR: 2,20,1,20,1,20\r\n\r\nOK\r\n");
  for (const char* list : {"1", "2", "3"})
    EXPECT_EQ(Ask(std::string("AT+LOXR=") + list + ",1\r"), std::string("AT+LOXR=") + list + ",1\r\r\n+LOXR: " + list +
                                                                    ",3,3,7,0,5,9,\"1002\",0,0,0,0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+LOXE=1\r"), "AT+LOXE=1\r\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+LOXR?\r"), "AT+LOXR?\r\r\n+LOXR: 0,20,1,20,1,20\r\n\r\nOK\r\n");
  EXPECT_EQ(Logged(DIR_CL_RECEIVED, 0), "1002 Bob 03/03/2007 09:05");
  hs().Inject([] { hostuart_SetDtr(0, false); });
  hs().RunFor(kSecond);

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: the capture not read";
  const std::string pcap = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(pcap), "");
  // The network's three SETUPs from 1002 to 1001, then the handset's to
  // 1002 (without a calling number).
  EXPECT_EQ(cmlab::Field(pcap, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.clg_party_bcd_num"),
            "1002\n1002\n1002\n\n");
  EXPECT_EQ(cmlab::Field(pcap, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.cld_party_bcd_num"),
            "1001\n1001\n1001\n1002\n");
}

}  // namespace
