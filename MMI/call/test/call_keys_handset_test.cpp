// Calls by keys alone in the booted handset on the default cell, the test
// playing the MSC and the second party (1002): "1002" SEND to "Connecting",
// the called number, the running time, END to "Call ended" and idle; an
// incoming call from 1002 rings, SEND answers, the far end's release brings
// the result screen and idle. The screen of each step is compared with its
// golden picture; the air messages are checked in the order the network sees
// them.
//
// The master model is up but makes no calls, so the processor link's
// forwarding filter leaves both calls to the MMI; a call the master makes
// through the link, and the incoming one after it, never reach the call
// screens. Not drawn yet: the dial editor's title and soft keys, the
// running time and the call's duration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "call.h"
#include "calint.h"
#include "din0state.h"
#include "handsetkeys.h"
#include "keywalk.h"
#include "hfda.h"
#include "hostcpu.h"
#include "hostdpram.h"
#include "hostdsp.h"
#include "hostreg.h"
#include "rtkproc.h"
#include "settings.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk8report.h"
#include "look.h"
#include "melody.h"
#include "shell.h"
#include "smpb.h"
#include "spvdiri.h"
#include "rtk70mbxint.h"
#include "gc.h"
#include "tffsal.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;
using harness::Key;

enum : u8 { PD_CC = 0x03, PD_MM = 0x05, PD_RR = 0x06 };
enum : u8 {
  CC_ALERTING = 0x01, CC_CALL_PROCEEDING = 0x02, CC_CONNECT = 0x07, CC_CALL_CONFIRMED = 0x08, CC_SETUP = 0x05,
  CC_CONNECT_ACK = 0x0F, CC_DISCONNECT = 0x25, CC_RELEASE = 0x2D, CC_RELEASE_COMPLETE = 0x2A,
  MM_CM_SERVICE_REQUEST = 0x24, MM_CM_SERVICE_ACCEPT = 0x21, RR_PAGING_RESPONSE = 0x27,
  CC_HOLD = 0x18, CC_HOLD_ACK = 0x19, CC_RETRIEVE = 0x1C, CC_RETRIEVE_ACK = 0x1D,
  CC_START_DTMF = 0x35, CC_START_DTMF_ACK = 0x36, CC_STOP_DTMF = 0x31, CC_STOP_DTMF_ACK = 0x32, CC_FACILITY = 0x3A,
};

std::string Golden(const char* name) { return std::string(CALL_GOLDEN_DIR) + "/" + name + ".png"; }

// A call timer of the parameter store (seconds).
u32 StoredTime(u16 vp_Block) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return p != nullptr ? rtk_GetBe32(p) : 0xFFFFFFFFu;
}

class CallKeys : public handsetkeys::OnIdle {
 protected:
  void ExpectScreen(const char* name) {
    EXPECT_EQ(handset->ExpectScreen(Golden(name)), "") << name;
    if (!fixture::Have("pngcheck")) return;
    int status = -1;
    const std::string out = fixture::Shell("pngcheck -q " + Golden(name), &status);
    EXPECT_EQ(status, 0) << out;
  }
  // The key pressed, then until the handset sent one more message of this
  // protocol and type.
  bool PressUntilSent(Key key, u8 pd, u8 type) {
    const size_t before = Count(pd, type);
    return Press(key) && handset->RunUntil([&] { return Count(pd, type) > before; }, 10 * kSecond);
  }
  // A call control message of the network for transaction `ti`, the flag
  // set when the handset began it.
  static Bytes Cc(u8 type, bool mobile_originated, std::initializer_list<u8> rest = {}) {
    Bytes m = {static_cast<u8>(PD_CC | (mobile_originated ? 0x80 : 0x00)), type};
    m.insert(m.end(), rest);
    return m;
  }
  // The air messages of the handset, in order, as "pd/type".
  static std::vector<std::string> Uplink(size_t from) {
    std::vector<std::string> out;
    const auto& all = hostair_NetReceived(0);
    for (size_t i = from; i < all.size(); ++i) {
      const t_air_NetMsg& m = all[i];
      if (m.v_Sacch || m.v_Sapi != 0 || m.a_L3.size() < 2) continue;
      char s[16];
      std::snprintf(s, sizeof s, "%u/%02X", m.a_L3[0] & 0x0F, m.a_L3[1] & 0x3F);
      out.emplace_back(s);
    }
    return out;
  }
  // "1002" SEND, the network's set-up to connect: an active call.
  void Connected() {
    Type("1002");
    ConnectTyped();
  }
  // SEND on the number typed, the network's set-up to connect; the key
  // given (not SEND) is pressed while it rings at the far end.
  void ConnectTyped(Key vp_WhileAlerting = Key::kSend) {
    ASSERT_TRUE(PressUntilSent(Key::kSend, PD_MM, MM_CM_SERVICE_REQUEST)) << "no CM SERVICE REQUEST";
    ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_CC, CC_SETUP)) << "no SETUP";
    handset->Inject([] {
      hostair_NetSend(0, 0, Cc(CC_CALL_PROCEEDING, true));
      hostair_NetSend(0, 0, Cc(CC_ALERTING, true));
    });
    handset->RunFor(kSecond);
    if (vp_WhileAlerting != Key::kSend) {
      ASSERT_TRUE(Press(vp_WhileAlerting));
      handset->RunFor(kSecond);
    }
    ASSERT_TRUE(Exchange(Cc(CC_CONNECT, true), PD_CC, CC_CONNECT_ACK)) << "no CONNECT ACKNOWLEDGE";
    ASSERT_TRUE(handset->RunUntil([] { return cal4_3IsCallInState(CALL_ACTIVE_STATE); }, 5 * kSecond));
    handset->RunFor(kSecond);
  }
  // A call control message of the network for the handset's transaction
  // `ti` (the handset began it).
  static Bytes CcTi(u8 ti, u8 type, std::initializer_list<u8> rest = {}) {
    Bytes m = {static_cast<u8>(0x80 | ti << 4 | PD_CC), type};
    m.insert(m.end(), rest);
    return m;
  }
  // The transaction of the last uplink message of this type.
  static u8 TiOf(u8 type) {
    Bytes up;
    Last(PD_CC, type, &up);
    return up.empty() ? 0xFF : static_cast<u8>(up[0] >> 4 & 7);
  }
  // A digit key in a call: its DTMF tone starts and stops on transaction
  // `ti`, the network acknowledging both.
  void DigitInCall(char digit, u8 ti) {
    const size_t starts = Count(PD_CC, CC_START_DTMF);
    const char keys[2] = {digit, 0};
    Type(keys);
    ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_START_DTMF) > starts; }, 5 * kSecond))
        << "no START DTMF";
    EXPECT_EQ(TiOf(CC_START_DTMF), ti);
    ASSERT_TRUE(Exchange(CcTi(ti, CC_START_DTMF_ACK, {0x2C, static_cast<u8>(digit)}), PD_CC, CC_STOP_DTMF))
        << "no STOP DTMF";
    handset->Inject([ti] { hostair_NetSend(0, 0, CcTi(ti, CC_STOP_DTMF_ACK)); });
    handset->RunFor(kSecond / 2);
  }
  // The network acknowledges the next uplink message of this type on its
  // transaction.
  bool Acknowledge(u8 type, u8 ack, size_t before) {
    if (!handset->RunUntil([&] { return Count(PD_CC, type) > before; }, 10 * kSecond)) return false;
    const u8 ti = TiOf(type);
    handset->Inject([ti, ack] { hostair_NetSend(0, 0, CcTi(ti, ack)); });
    return true;
  }
  // With 1002 connected (transaction 0): "1003" SEND holds it (HOLD, the
  // acknowledgement) and dials 1003 (transaction 1) to its connect.
  void SecondCall() {
    // Each digit sends its tone, also those typed into the string editor.
    for (char d : {'1', '0', '0', '3'}) ASSERT_NO_FATAL_FAILURE(DigitInCall(d, 0));
    const size_t services = Count(PD_MM, MM_CM_SERVICE_REQUEST), holds = Count(PD_CC, CC_HOLD);
    ASSERT_TRUE(Press(Key::kSend));
    ASSERT_TRUE(Acknowledge(CC_HOLD, CC_HOLD_ACK, holds)) << "no HOLD";
    EXPECT_EQ(TiOf(CC_HOLD), 0);
    ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_MM, MM_CM_SERVICE_REQUEST) > services; }, 10 * kSecond))
        << "no CM SERVICE REQUEST";
    Bytes up;
    ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_CC, CC_SETUP, &up)) << "no second SETUP";
    const Bytes called = {0x5E, 0x03, 0x81, 0x01, 0x30};
    EXPECT_NE(std::search(up.begin(), up.end(), called.begin(), called.end()), up.end()) << "not to 1003";
    ASSERT_EQ(up[0] >> 4 & 7, 1) << "not the second transaction";
    handset->Inject([] {
      hostair_NetSend(0, 0, CcTi(1, CC_CALL_PROCEEDING));
      hostair_NetSend(0, 0, CcTi(1, CC_ALERTING));
    });
    handset->RunFor(kSecond);
    ASSERT_TRUE(Exchange(CcTi(1, CC_CONNECT), PD_CC, CC_CONNECT_ACK)) << "no CONNECT ACKNOWLEDGE";
    ASSERT_TRUE(handset->RunUntil(
        [] { return cal4_3IsCallInState(CALL_ACTIVE_STATE) && cal4_3IsCallInState(CALL_ONHOLD_STATE); }, 5 * kSecond));
    handset->RunFor(3 * kSecond);
  }
  // The network answers the handset's invoke in FACILITY with its result.
  bool FacilityResult(size_t before) {
    if (!handset->RunUntil([&] { return Count(PD_CC, CC_FACILITY) > before; }, 10 * kSecond)) return false;
    Bytes up;
    Last(PD_CC, CC_FACILITY, &up);
    // Facility: invoke (A1), invoke identifier (02 01 id), operation code.
    if (up.size() < 11 || up[3] != 0xA1 || up[5] != 0x02) return false;
    const u8 ti = static_cast<u8>(up[0] >> 4 & 7), id = up[7];
    handset->Inject([ti, id] { hostair_NetSend(0, 0, CcTi(ti, CC_FACILITY, {0x05, 0xA2, 0x03, 0x02, 0x01, id})); });
    return true;
  }
  // The operation code of the handset's last invoke.
  static u8 LastInvoke() {
    Bytes up;
    Last(PD_CC, CC_FACILITY, &up);
    return up.size() >= 11 ? up[10] : 0;
  }
  // Each DISCONNECT of the handset is released by the network, then the
  // channel; the screen goes back to idle with no call left.
  void ReleaseAll(size_t vp_Calls) {
    for (size_t n = 0; n < vp_Calls; ++n) {
      ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_DISCONNECT) > n; }, 10 * kSecond))
          << "no DISCONNECT " << n;
      const u8 ti = TiOf(CC_DISCONNECT);
      handset->Inject([ti] { hostair_NetSend(0, 0, CcTi(ti, CC_RELEASE, {0x08, 0x02, 0xE0, 0x90})); });
      ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_RELEASE_COMPLETE) > n; }, 10 * kSecond));
    }
    handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
    EXPECT_TRUE(Idle(30 * kSecond));
    EXPECT_FALSE(cal4_4AreAnyCallsPresent());
  }
};

// "1002" SEND: CM SERVICE REQUEST, SETUP, the network's proceeding,
// alerting and connect, the running time; END clears the call and the
// screen goes back to idle.
TEST_F(CallKeys, DialsByKeysConnectsAndEndsWithTheEndKey) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  const size_t first = hostair_NetReceived(0).size();
  Type("1002");
  handset->RunFor(kSecond / 2);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "1002");
  ExpectScreen("call-keys-dial-editor");
  ASSERT_TRUE(PressUntilSent(Key::kSend, PD_MM, MM_CM_SERVICE_REQUEST)) << "no CM SERVICE REQUEST";
  handset->RunFor(kSecond / 2);
  ExpectScreen("call-keys-connecting");

  Bytes up;
  ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_CC, CC_SETUP, &up)) << "no SETUP";
  // Called party BCD number 1002 (type 0x81).
  const Bytes called = {0x5E, 0x03, 0x81, 0x01, 0x20};
  EXPECT_NE(std::search(up.begin(), up.end(), called.begin(), called.end()), up.end());
  const bool mo = true;
  handset->Inject([mo] { hostair_NetSend(0, 0, Cc(CC_CALL_PROCEEDING, mo)); });
  handset->RunFor(kSecond);

  handset->Inject([mo] { hostair_NetSend(0, 0, Cc(CC_ALERTING, mo)); });
  handset->RunFor(kSecond);
  ExpectScreen("call-keys-alerting");

  ASSERT_TRUE(Exchange(Cc(CC_CONNECT, mo), PD_CC, CC_CONNECT_ACK)) << "no CONNECT ACKNOWLEDGE";
  ASSERT_TRUE(handset->RunUntil([] { return cal4_4AreAnyCallsPresent(); }, 5 * kSecond));
  handset->RunFor(3 * kSecond);
  ExpectScreen("call-keys-active");

  ASSERT_TRUE(PressUntilSent(Key::kEnd, PD_CC, CC_DISCONNECT)) << "no DISCONNECT";
  ASSERT_TRUE(Exchange(Cc(CC_RELEASE, mo, {0x08, 0x02, 0xE0, 0x90}), PD_CC, CC_RELEASE_COMPLETE))
      << "no RELEASE COMPLETE";
  handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
  handset->RunFor(kSecond / 5);
  ExpectScreen("call-keys-ended");
  EXPECT_TRUE(Idle(30 * kSecond));
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());

  EXPECT_EQ(Uplink(first), (std::vector<std::string>{"5/24", "3/05", "3/0F", "3/25", "3/2A"}));
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;

  // The call's time (shown as 00:00:03 before END) is the last call and the
  // outgoing total of line 1, and both survive a power cycle.
  const u32 t = StoredTime(0x0F0E);
  EXPECT_GE(t, 3u);
  EXPECT_LE(t, 5u);
  EXPECT_EQ(StoredTime(0x0F12), t);
  EXPECT_EQ(StoredTime(0x0F0C), 0u) << "no incoming call";
  handset->RunFor(5 * kSecond);  // the parameter store writes behind
  handset->CutPowerAtFlashOp(0);
  handset->RunFor(kSecond);
  ASSERT_TRUE(handset->PowerOn());
  handset->RunFor(3 * kSecond);
  EXPECT_EQ(StoredTime(0x0F0E), t);
  EXPECT_EQ(StoredTime(0x0F12), t);
}

// A caller's number of 20 digits is wider than the line: 1.5 s after the
// incoming screen it moves one digit per step; END rejects the call.
TEST_F(CallKeys, ALongCallingNumberMovesAlongItsLine) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  PageByTmsi();
  ASSERT_TRUE(Exchange({}, PD_RR, RR_PAGING_RESPONSE)) << "no PAGING RESPONSE";
  const bool mo = false;
  // Calling party 01234567890123456789; its last digits are the SIM entry
  // Alice (0123456789), whose name shows above the moving number.
  ASSERT_TRUE(Exchange(Cc(CC_SETUP, mo, {0x04, 0x01, 0xA0, 0x34, 0x01, 0x5C, 0x0C, 0x01, 0x80, 0x10, 0x32, 0x54, 0x76,
                                         0x98, 0x10, 0x32, 0x54, 0x76, 0x98}),
                       PD_CC, CC_ALERTING))
      << "no ALERTING";
  handset->RunFor(kSecond);
  EXPECT_STREQ(ga_Call_ShiftNumber, "01234567890123456789  ");
  ExpectScreen("call-keys-long-number");
  handset->RunFor(2 * kSecond);
  const std::string moved = ga_Call_ShiftNumber;
  EXPECT_NE(moved, "01234567890123456789  ");
  EXPECT_EQ(moved.size(), 22u);
  ExpectScreen("call-keys-long-number-moved");
  ASSERT_TRUE(PressUntilSent(Key::kEnd, PD_CC, CC_DISCONNECT)) << "no DISCONNECT";
  handset->RunFor(kSecond);
  const std::string after = ga_Call_ShiftNumber;
  handset->RunFor(kSecond);
  EXPECT_EQ(std::string(ga_Call_ShiftNumber), after) << "no step once the call has left the ringing state";
}

// The network pages, sends SETUP from 1002: the handset confirms and alerts,
// the screen names the caller; SEND answers (CONNECT); the far end's
// DISCONNECT ends the call with the result screen, then idle.
TEST_F(CallKeys, AnIncomingCallRingsSendAnswersAndTheFarEndEndsIt) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  const size_t first = hostair_NetReceived(0).size();
  PageByTmsi();
  ASSERT_TRUE(Exchange({}, PD_RR, RR_PAGING_RESPONSE)) << "no PAGING RESPONSE";
  const bool mo = false;
  // SETUP: speech, full rate; a signal (the handset alerts at once, on
  // its signalling channel); calling party 1002.
  ASSERT_TRUE(Exchange(Cc(CC_SETUP, mo, {0x04, 0x01, 0xA0, 0x34, 0x01, 0x5C, 0x04, 0x01, 0x80, 0x01, 0x20}), PD_CC,
                       CC_ALERTING))
      << "no ALERTING";
  handset->RunFor(kSecond);
  ExpectScreen("call-keys-incoming");

  ASSERT_TRUE(PressUntilSent(Key::kSend, PD_CC, CC_CONNECT)) << "no CONNECT";
  handset->Inject([mo] { hostair_NetSend(0, 0, Cc(CC_CONNECT_ACK, mo)); });
  handset->RunFor(3 * kSecond);
  ExpectScreen("call-keys-answered");

  ASSERT_TRUE(Exchange(Cc(CC_DISCONNECT, mo, {0x08, 0x02, 0xE0, 0x90}), PD_CC, CC_RELEASE)) << "no RELEASE";
  handset->Inject([mo] {
    hostair_NetSend(0, 0, Cc(CC_RELEASE_COMPLETE, mo, {0x08, 0x02, 0xE0, 0x90}));
    hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00});
  });
  handset->RunFor(kSecond);
  ExpectScreen("call-keys-released");
  EXPECT_TRUE(Idle(30 * kSecond));
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());

  EXPECT_EQ(Uplink(first), (std::vector<std::string>{"6/27", "3/08", "3/01", "3/07", "3/2D"}));
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

// "Answer on open" set by keys in the phone settings (the last item, on
// from the factory's off); the folder closed on the idle screen, a call
// rings, and opening the folder answers it (CONNECT) without a key.
TEST_F(CallKeys, AnswerOnOpenSetByKeysAnswersWhenTheFolderOpens) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(Keys({"LSK"}));
  handset->RunFor(kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"9"}));
  handset->RunFor(kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"UP", "UP", "LSK"}));  // answer on open, the last item but one
  handset->RunFor(kSecond);
  // The list opens on the factory "Off"; one step up is "On".
  ASSERT_NO_FATAL_FAILURE(Keys({"UP", "LSK"}));
  handset->RunFor(3 * kSecond);
  for (int i = 0; i < 4 && !Idle(2 * kSecond); ++i) ASSERT_NO_FATAL_FAILURE(Keys({"END"}));
  ASSERT_TRUE(Idle());
  handset->Folder(true);
  handset->RunFor(5 * kSecond);
  PageByTmsi();
  ASSERT_TRUE(Exchange({}, PD_RR, RR_PAGING_RESPONSE)) << "no PAGING RESPONSE";
  const bool mo = false;
  ASSERT_TRUE(Exchange(Cc(CC_SETUP, mo, {0x04, 0x01, 0xA0, 0x34, 0x01, 0x5C, 0x04, 0x01, 0x80, 0x01, 0x20}), PD_CC,
                       CC_ALERTING))
      << "no ALERTING";
  handset->RunFor(2 * kSecond);
  EXPECT_EQ(Count(PD_CC, CC_CONNECT), 0u) << "the closed folder answers nothing";
  const size_t before = Count(PD_CC, CC_CONNECT);
  handset->Folder(false);
  EXPECT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_CONNECT) > before; }, 10 * kSecond))
      << "opening the folder answers";
}

// A phone card "Bob" 1002 added by keys, its alert page's "Default melody"
// set to the third ringer: a call from 1002 rings with that melody, not
// the line's (the factory melody 1).
TEST_F(CallKeys, ACallFromACardWithItsOwnRingToneRingsWithIt) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(Keys({"LSK"}));
  handset->RunFor(kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"2"}));  // the phonebook
  handset->RunFor(kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"DOWN", "DOWN", "LSK"}));  // add entry
  handset->RunFor(kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"LSK"}));  // to the phone
  handset->RunFor(kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"LSK"}));  // mobile
  handset->RunFor(kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"1", "0", "0", "2", "LSK"}));
  handset->RunFor(kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"2", "2"}));
  handset->RunFor(2 * kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"6", "6", "6"}));
  handset->RunFor(2 * kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"2", "2"}));
  handset->RunFor(2 * kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"LSK"}));
  handset->RunFor(4 * kSecond);  // "Saved", then the card's view
  ASSERT_NO_FATAL_FAILURE(Keys({"RIGHT", "RIGHT", "RIGHT", "RIGHT"}));  // the alert page
  handset->RunFor(kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"LSK"}));  // its options
  handset->RunFor(kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"LSK"}));  // default melody
  handset->RunFor(kSecond);
  ASSERT_NO_FATAL_FAILURE(Keys({"DOWN", "DOWN", "LSK"}));  // the third ringer
  handset->RunFor(4 * kSecond);
  ASSERT_EQ(handset->ExpectScreen(Golden("call-keys-card-alert")), "");
  for (int i = 0; i < 5 && !Idle(2 * kSecond); ++i) ASSERT_NO_FATAL_FAILURE(Keys({"END"}));
  ASSERT_TRUE(Idle());
  const size_t from = seen.size();
  PageByTmsi();
  ASSERT_TRUE(Exchange({}, PD_RR, RR_PAGING_RESPONSE)) << "no PAGING RESPONSE";
  const bool mo = false;
  ASSERT_TRUE(Exchange(Cc(CC_SETUP, mo, {0x04, 0x01, 0xA0, 0x34, 0x01, 0x5C, 0x04, 0x01, 0x80, 0x01, 0x20}), PD_CC,
                       CC_ALERTING))
      << "no ALERTING";
  handset->RunFor(3 * kSecond);
  std::vector<int> started;
  for (size_t i = from; i < seen.size(); ++i)
    if ((seen[i].op == MOBI_MEL_MELODY_REQ || seen[i].op == MOBI_MEL_MULTIPOLY_MELODY_REQ) &&
        seen[i].body.size() > 1 && seen[i].body[0] == 0)  // a start
      started.push_back(seen[i].body[1]);
  ASSERT_FALSE(started.empty()) << "no melody";
  EXPECT_EQ(started.back(), 3) << "the card's ringer";
}

// Quiet mode on and its alert "Mute" set by keys: a call with no ring
// melody; its alert "Vibration": the next call vibrates (the vibrator's
// output, bit 3 of the GPIO register) with no ring melody. (With "Mute"
// the framework's vibration timer still pulses the vibrator: see
// docs/design/settings.md.)
TEST_F(CallKeys, QuietModeMutesOrVibratesAnIncomingCallAsSetByKeys) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  const auto Phone = [this](std::vector<const char*> vp_Keys) {
    Keys({"LSK"});
    handset->RunFor(kSecond);
    Keys({"9"});
    handset->RunFor(kSecond);
    Keys(vp_Keys);
    handset->RunFor(3 * kSecond);
    for (int i = 0; i < 4 && !Idle(2 * kSecond); ++i) Keys({"END"});
  };
  // The lists open on the stored value: quiet mode "Off", one step down
  // round to "On"; its alert "Vibrate", one step down "Mute".
  ASSERT_NO_FATAL_FAILURE(Phone({"DOWN", "LSK", "DOWN", "LSK"}));  // quiet mode: on
  ASSERT_NO_FATAL_FAILURE(Phone({"UP", "LSK", "DOWN", "LSK"}));  // its alert: mute
  ASSERT_TRUE(Idle());
  const auto Ring = [this](bool* pp_Vibrated) {
    const size_t from = seen.size();
    PageByTmsi();
    ASSERT_TRUE(Exchange({}, PD_RR, RR_PAGING_RESPONSE)) << "no PAGING RESPONSE";
    ASSERT_TRUE(Exchange(Cc(CC_SETUP, false, {0x04, 0x01, 0xA0, 0x34, 0x01, 0x5C, 0x04, 0x01, 0x80, 0x01, 0x20}),
                         PD_CC, CC_ALERTING))
        << "no ALERTING";
    *pp_Vibrated = false;
    for (int i = 0; i < 40; ++i) {
      handset->RunFor(kSecond / 10);
      if ((hostbus_Read16(0xFFFF840Au) & 8) != 0) *pp_Vibrated = true;
    }
    for (size_t i = from; i < seen.size(); ++i)
      if ((seen[i].op == MOBI_MEL_MELODY_REQ || seen[i].op == MOBI_MEL_MULTIPOLY_MELODY_REQ) &&
          seen[i].body.size() > 1 && seen[i].body[0] == 0 && seen[i].body[1] >= 1 && seen[i].body[1] <= 35)
        ADD_FAILURE() << "a ring melody " << int(seen[i].body[1]);
    ASSERT_TRUE(Exchange(Cc(CC_DISCONNECT, false, {0x08, 0x02, 0xE0, 0x90}), PD_CC, CC_RELEASE)) << "no RELEASE";
    handset->Inject([] {
      hostair_NetSend(0, 0, Cc(CC_RELEASE_COMPLETE, false, {0x08, 0x02, 0xE0, 0x90}));
      hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00});
    });
    ASSERT_TRUE(Idle(30 * kSecond));
  };
  bool vl_Vibrated = false;
  ASSERT_NO_FATAL_FAILURE(Ring(&vl_Vibrated));
  ASSERT_NO_FATAL_FAILURE(Phone({"UP", "LSK", "UP", "LSK"}));  // its alert: from mute up to vibration
  ASSERT_TRUE(Idle());
  ASSERT_NO_FATAL_FAILURE(Ring(&vl_Vibrated));
  EXPECT_TRUE(vl_Vibrated) << "vibration";
}

// With the display gone dark (no key since the light's times ran out) an
// incoming call wakes it: SEND reaches the ringing call's keys, not the
// idle screen, and answers it (CONNECT, the call active).
TEST_F(CallKeys, ACallRingingWhileTheDisplayIsDarkIsAnsweredBySend) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_TRUE(handset->RunUntil([] { return v_din_LcdState == 0; }, 120 * kSecond)) << "the display stays lit";
  const bool mo = false;
  PageByTmsi();
  ASSERT_TRUE(Exchange({}, PD_RR, RR_PAGING_RESPONSE)) << "no PAGING RESPONSE";
  ASSERT_TRUE(Exchange(Cc(CC_SETUP, mo, {0x04, 0x01, 0xA0, 0x34, 0x01, 0x5C, 0x04, 0x01, 0x80, 0x01, 0x20}), PD_CC,
                       CC_ALERTING))
      << "no ALERTING";
  handset->RunFor(kSecond);
  ASSERT_TRUE(cal4_3IsCallInState(CALL_MT_ALERT_STATE));
  // The key as the user presses it: the light is not forced on.
  const size_t connects = Count(PD_CC, CC_CONNECT);
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_CONNECT) > connects; }, 10 * kSecond)) << "no CONNECT";
  handset->Inject([mo] { hostair_NetSend(0, 0, Cc(CC_CONNECT_ACK, mo)); });
  EXPECT_TRUE(handset->RunUntil([] { return cal4_3IsCallInState(CALL_ACTIVE_STATE); }, 5 * kSecond));
  EXPECT_EQ(v_din_LcdState, 1);
}

// The master model calls 1002 through the link (1040): the scripted
// network connects it, the master gets its confirmation, proceeding,
// alerting and connect and clears it (1019, the identity +7); the call is
// the master's throughout, so this side's call table, in-call flag and idle
// screen never change. An incoming call afterwards is the master's too
// (it has made calls): the master accepts and answers it, the MMI never
// rings.
TEST_F(CallKeys, TheMastersCallStaysOffTheCallScreens) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  handset->Master().TakeReceived();
  const size_t first = hostair_NetReceived(0).size();
  bool seen = false;
  auto watch = [&seen] { seen = seen || cal4_4AreAnyCallsPresent() || (gs_look.v_flag & FL_INCALL) != 0; };
  // A link message of the master: header, then the IPC message.
  auto link = [](u16 code, Bytes ipc) {
    ipc[6] = static_cast<u8>(code >> 8), ipc[7] = static_cast<u8>(code);
    Bytes l = {static_cast<u8>((ipc.size() + 4) >> 8), static_cast<u8>(ipc.size() + 4), 2 /* MMI */, 0};
    l.insert(l.end(), ipc.begin(), ipc.end());
    return l;
  };
  Bytes req(368, 0);
  req[13] = 3;
  req[176] = 0x81;
  std::memcpy(&req[178], "1002", 4);
  req[356] = req[357] = 0xFF;
  handset->Master().Send(link(1040, req));
  ASSERT_TRUE(handset->RunUntil([&] { watch(); return Count(PD_MM, MM_CM_SERVICE_REQUEST) > 0; }, 10 * kSecond))
      << "no CM SERVICE REQUEST";
  ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_CC, CC_SETUP)) << "no SETUP";
  handset->Inject([] {
    hostair_NetSend(0, 0, Cc(CC_CALL_PROCEEDING, true));
    hostair_NetSend(0, 0, Cc(CC_ALERTING, true));
  });
  handset->RunUntil([&] { watch(); return false; }, kSecond);
  ASSERT_TRUE(Exchange(Cc(CC_CONNECT, true), PD_CC, CC_CONNECT_ACK)) << "no CONNECT ACKNOWLEDGE";
  std::vector<u16> codes;
  u8 id = 0;
  handset->RunUntil(
      [&] {
        watch();
        for (const auto& r : handset->Master().TakeReceived()) {
          codes.push_back(r.IpcCode());
          if (r.IpcCode() == 1041 && r.bytes.size() > 16) id = r.bytes[16];
        }
        return std::find(codes.begin(), codes.end(), 1038) != codes.end();
      },
      5 * kSecond);
  for (const u16 c : {1041, 1039, 1037, 1038}) EXPECT_NE(std::find(codes.begin(), codes.end(), c), codes.end()) << c;
  ASSERT_TRUE(id >= 1 && id <= 7) << int(id);
  ExpectScreen("call-keys-idle-master-call");

  Bytes disc(88, 0);
  disc[12] = static_cast<u8>(id + 7), disc[13] = 16;
  handset->Master().Send(link(1019, disc));
  ASSERT_TRUE(handset->RunUntil([&] { watch(); return Count(PD_CC, CC_DISCONNECT) > 0; }, 10 * kSecond))
      << "no DISCONNECT";
  ASSERT_TRUE(Exchange(Cc(CC_RELEASE, true, {0x08, 0x02, 0xE0, 0x90}), PD_CC, CC_RELEASE_COMPLETE));
  handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
  bool answered = false;
  handset->RunUntil(
      [&] {
        watch();
        for (const auto& r : handset->Master().TakeReceived()) answered = answered || r.IpcCode() == 1020;
        return answered;
      },
      10 * kSecond);
  EXPECT_TRUE(answered) << "no disconnect confirmation for the master";

  // An incoming call is the master's now (it has made calls): it accepts
  // (1076) and answers (1001) it, and the far end clears; the MMI stays idle.
  handset->RunUntil([&] { watch(); return false; }, 2 * kSecond);
  PageByTmsi();
  ASSERT_TRUE(Exchange({}, PD_RR, RR_PAGING_RESPONSE)) << "no PAGING RESPONSE";
  handset->Inject([] {
    hostair_NetSend(0, 0, Cc(CC_SETUP, false, {0x04, 0x01, 0xA0, 0x34, 0x01, 0x5C, 0x04, 0x01, 0x80, 0x01, 0x20}));
  });
  u8 mt = 0;
  handset->RunUntil(
      [&] {
        watch();
        for (const auto& r : handset->Master().TakeReceived())
          if (r.IpcCode() == 1075 && r.bytes.size() > 16) mt = r.bytes[16];
        return mt != 0;
      },
      5 * kSecond);
  ASSERT_TRUE(mt >= 1 && mt <= 7) << "no set-up indication for the master";
  Bytes rsp(60, 0);
  rsp[12] = static_cast<u8>(mt + 7);
  rsp[13] = 1;  // voice
  handset->Master().Send(link(1076, rsp));
  ASSERT_TRUE(handset->RunUntil([&] { watch(); return Count(PD_CC, CC_ALERTING) > 0; }, 10 * kSecond))
      << "no ALERTING";
  EXPECT_EQ(Count(PD_CC, CC_CALL_CONFIRMED), 1u);
  handset->RunUntil([&] { watch(); return false; }, kSecond);
  Bytes answer(44, 0);
  answer[36] = static_cast<u8>(mt + 7);
  handset->Master().Send(link(1001, answer));
  ASSERT_TRUE(handset->RunUntil([&] { watch(); return Count(PD_CC, CC_CONNECT) > 0; }, 10 * kSecond))
      << "no CONNECT";
  handset->Inject([] { hostair_NetSend(0, 0, Cc(CC_CONNECT_ACK, false)); });
  handset->RunUntil([&] { watch(); return false; }, kSecond);
  ASSERT_TRUE(Exchange(Cc(CC_DISCONNECT, false, {0x08, 0x02, 0xE0, 0x90}), PD_CC, CC_RELEASE)) << "no RELEASE";
  handset->Inject([] {
    hostair_NetSend(0, 0, Cc(CC_RELEASE_COMPLETE, false, {0x08, 0x02, 0xE0, 0x90}));
    hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00});
  });
  handset->RunUntil([&] { watch(); return false; }, 2 * kSecond);
  EXPECT_FALSE(seen) << "this side's call screens took the master's call";
  EXPECT_EQ(Uplink(first), (std::vector<std::string>{"5/24", "3/05", "3/0F", "3/25", "3/2A", "6/27", "3/08", "3/01",
                                                     "3/07", "3/2D"}));
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

// In a call, "2" SEND holds it (HOLD, the network's acknowledgement,
// "Held"), "2" SEND again retrieves it ("Retrieved"); END clears it.
TEST_F(CallKeys, TwoSendHoldsAndRetrievesTheCall) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(Connected());
  const size_t first = hostair_NetReceived(0).size();
  // The digit's key sends its DTMF tone while pressed.
  Type("2");
  ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_START_DTMF) == 1; }, 5 * kSecond)) << "no START DTMF";
  ASSERT_TRUE(Exchange(Cc(CC_START_DTMF_ACK, true, {0x2C, '2'}), PD_CC, CC_STOP_DTMF)) << "no STOP DTMF";
  handset->Inject([] { hostair_NetSend(0, 0, Cc(CC_STOP_DTMF_ACK, true)); });
  handset->RunFor(kSecond / 2);
  ExpectScreen("call-keys-in-call-2");
  ASSERT_TRUE(PressUntilSent(Key::kSend, PD_CC, CC_HOLD)) << "no HOLD";
  handset->Inject([] { hostair_NetSend(0, 0, Cc(CC_HOLD_ACK, true)); });
  ASSERT_TRUE(handset->RunUntil([] { return cal4_3IsCallInState(CALL_ONHOLD_STATE); }, 5 * kSecond));
  handset->RunFor(kSecond / 2);
  ExpectScreen("call-keys-held");
  handset->RunFor(5 * kSecond);

  Type("2");
  ASSERT_TRUE(PressUntilSent(Key::kSend, PD_CC, CC_RETRIEVE)) << "no RETRIEVE";
  handset->Inject([] { hostair_NetSend(0, 0, Cc(CC_RETRIEVE_ACK, true)); });
  ASSERT_TRUE(handset->RunUntil([] { return cal4_3IsCallInState(CALL_ACTIVE_STATE); }, 5 * kSecond));
  handset->RunFor(kSecond / 2);
  ExpectScreen("call-keys-retrieved");
  handset->RunFor(5 * kSecond);

  ASSERT_TRUE(PressUntilSent(Key::kEnd, PD_CC, CC_DISCONNECT)) << "no DISCONNECT";
  ASSERT_TRUE(Exchange(Cc(CC_RELEASE, true, {0x08, 0x02, 0xE0, 0x90}), PD_CC, CC_RELEASE_COMPLETE));
  handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
  EXPECT_TRUE(Idle(30 * kSecond));
  EXPECT_EQ(Uplink(first), (std::vector<std::string>{"3/35", "3/31", "3/18", "3/1C", "3/25", "3/2A"}));
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

// "1#" typed in a call (each digit's DTMF tone) opens the in-call string;
// END there releases the call as on the call's screen.
TEST_F(CallKeys, TheEndKeyInTheInCallStringReleasesTheCall) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(Connected());
  ASSERT_NO_FATAL_FAILURE(DigitInCall('1', 0));
  ASSERT_NO_FATAL_FAILURE(DigitInCall('#', 0));
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "1#");
  ASSERT_TRUE(PressUntilSent(Key::kEnd, PD_CC, CC_DISCONNECT)) << "no DISCONNECT";
  ASSERT_TRUE(Exchange(Cc(CC_RELEASE, true, {0x08, 0x02, 0xE0, 0x90}), PD_CC, CC_RELEASE_COMPLETE));
  handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
  EXPECT_TRUE(Idle(30 * kSecond));
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());
}

// Two calls by keys against the scripted network: "1003" SEND holds 1002
// and dials 1003; "2" SEND swaps them (HOLD and RETRIEVE, "Swapped"); "3"
// SEND joins them (FACILITY with BuildMPTY, "Multiparty"); END releases
// the multiparty member by member, and the screen goes back to idle.
TEST_F(CallKeys, TwoCallsSwapAndJoinWithTheInCallStrings) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(Connected());
  const size_t first = hostair_NetReceived(0).size();
  ASSERT_NO_FATAL_FAILURE(SecondCall());
  ExpectScreen("call-keys-two-calls");

  ASSERT_NO_FATAL_FAILURE(DigitInCall('2', 1));
  const size_t holds = Count(PD_CC, CC_HOLD), retrieves = Count(PD_CC, CC_RETRIEVE);
  ASSERT_TRUE(Press(Key::kSend));
  ASSERT_TRUE(Acknowledge(CC_HOLD, CC_HOLD_ACK, holds)) << "no HOLD";
  EXPECT_EQ(TiOf(CC_HOLD), 1);
  ASSERT_TRUE(Acknowledge(CC_RETRIEVE, CC_RETRIEVE_ACK, retrieves)) << "no RETRIEVE";
  EXPECT_EQ(TiOf(CC_RETRIEVE), 0);
  handset->RunFor(kSecond / 2);
  ExpectScreen("call-keys-swapped");
  handset->RunFor(3 * kSecond);
  EXPECT_EQ(ga_CallTrack[1].v_State, CALL_ACTIVE_STATE) << "1002 active again";

  ASSERT_NO_FATAL_FAILURE(DigitInCall('3', 0));
  const size_t facilities = Count(PD_CC, CC_FACILITY);
  ASSERT_TRUE(Press(Key::kSend));
  ASSERT_TRUE(FacilityResult(facilities)) << "no FACILITY";
  EXPECT_EQ(LastInvoke(), 124) << "BuildMPTY";
  ASSERT_TRUE(handset->RunUntil([] { return cal4_3IsCallInState(CALL_MPTYACTIVE_STATE); }, 5 * kSecond));
  handset->RunFor(kSecond / 2);
  ExpectScreen("call-keys-multiparty");
  handset->RunFor(3 * kSecond);
  EXPECT_EQ(cal5_4NumCallsInMpty(), 2);
  ExpectScreen("call-keys-multiparty-calls");

  ASSERT_TRUE(Press(Key::kEnd));
  ASSERT_NO_FATAL_FAILURE(ReleaseAll(2));
  EXPECT_EQ(Uplink(first),
            (std::vector<std::string>{"3/35", "3/31", "3/35", "3/31", "3/35", "3/31", "3/35", "3/31", "3/18", "5/24",
                                      "3/05", "3/0F", "3/35", "3/31", "3/18", "3/1C", "3/35", "3/31", "3/3A", "3/25",
                                      "3/2A", "3/25", "3/2A"}));
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

// "4" SEND with an active and a held call transfers them: "Transferring
// calls" while the network works (FACILITY with ExplicitCT on the held
// call), "Calls transferred" on its result; the network then clears both.
TEST_F(CallKeys, FourSendTransfersTheCalls) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(Connected());
  ASSERT_NO_FATAL_FAILURE(SecondCall());
  const size_t first = hostair_NetReceived(0).size();
  ASSERT_NO_FATAL_FAILURE(DigitInCall('4', 1));
  const size_t facilities = Count(PD_CC, CC_FACILITY);
  ASSERT_TRUE(PressUntilSent(Key::kSend, PD_CC, CC_FACILITY)) << "no FACILITY";
  ExpectScreen("call-keys-transferring");
  EXPECT_EQ(LastInvoke(), 126) << "ExplicitCT";
  EXPECT_EQ(TiOf(CC_FACILITY), 0) << "on the held call";
  ASSERT_TRUE(FacilityResult(facilities));
  handset->RunFor(kSecond / 2);
  ExpectScreen("call-keys-transferred");

  // The network clears both calls.
  for (u8 ti : {0, 1}) {
    const size_t releases = Count(PD_CC, CC_RELEASE);
    // Cause: normal clearing (16).
    ASSERT_TRUE(Exchange(CcTi(ti, CC_DISCONNECT, {0x02, 0xE0, 0x90}), PD_CC, CC_RELEASE)) << int(ti);
    EXPECT_EQ(Count(PD_CC, CC_RELEASE), releases + 1);
    handset->Inject([ti] { hostair_NetSend(0, 0, CcTi(ti, CC_RELEASE_COMPLETE)); });
    handset->RunFor(kSecond);
  }
  handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
  EXPECT_TRUE(Idle(30 * kSecond));
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());
  EXPECT_EQ(Uplink(first), (std::vector<std::string>{"3/35", "3/31", "3/3A", "3/2D", "3/2D"}));
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

// The network stops answering: after CM SERVICE REQUEST (nothing more),
// after SETUP (no proceeding, then no answer to the release either). The
// handset's timers end each call; the screen goes back to idle and the
// call table is empty, with no blocking report. The second number typed
// on the idle screen opens the dial editor again (the first one's editor
// is ended when it dials).
TEST_F(CallKeys, RepliesThatNeverComeEndInIdle) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  // No answer to the service request.
  Type("1002");
  ASSERT_TRUE(PressUntilSent(Key::kSend, PD_MM, MM_CM_SERVICE_REQUEST)) << "no CM SERVICE REQUEST";
  EXPECT_TRUE(cal4_4AreAnyCallsPresent() || (gs_look.v_flag & FL_INCALL) != 0);
  EXPECT_TRUE(Idle(60 * kSecond)) << "the service request's timer ends the call";
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());
  EXPECT_EQ(Count(PD_CC, CC_SETUP), 0u);
  handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
  handset->RunFor(5 * kSecond);

  // SETUP sent, then silence: the handset releases the call by itself.
  const size_t setups = Count(PD_CC, CC_SETUP);
  Type("1002");
  ASSERT_TRUE(PressUntilSent(Key::kSend, PD_MM, MM_CM_SERVICE_REQUEST)) << "no second CM SERVICE REQUEST";
  ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_CC, CC_SETUP)) << "no SETUP";
  EXPECT_EQ(Count(PD_CC, CC_SETUP), setups + 1);
  EXPECT_TRUE(Idle(5 * 60 * kSecond)) << "the call control timers end the call";
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());
  EXPECT_GE(Count(PD_CC, CC_DISCONNECT), 1u) << "the handset gave up the call";
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

// "New call" of the options (the fourth item of an active call's menu):
// the call is held (HOLD), the number editor opens; "1003" SEND dials it;
// a second time END in the editor takes the held call back (RETRIEVE).
TEST_F(CallKeys, TheOptionsNewCallHoldsDialsOrTakesTheCallBack) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(Connected());
  const size_t first = hostair_NetReceived(0).size();
  auto NewCall = [&] {
    ASSERT_TRUE(Press(Key::kLsk));
    handset->RunFor(kSecond / 2);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press(Key::kDown));
    const size_t holds = Count(PD_CC, CC_HOLD);
    ASSERT_TRUE(Press(Key::kLsk));
    ASSERT_TRUE(Acknowledge(CC_HOLD, CC_HOLD_ACK, holds)) << "no HOLD";
    ASSERT_TRUE(handset->RunUntil([] { return cal4_3IsCallInState(CALL_ONHOLD_STATE); }, 5 * kSecond));
    handset->RunFor(kSecond);
  };
  ASSERT_NO_FATAL_FAILURE(NewCall());
  ExpectScreen("call-keys-new-call-editor");
  const size_t retrieves = Count(PD_CC, CC_RETRIEVE);
  ASSERT_TRUE(Press(Key::kEnd));
  ASSERT_TRUE(Acknowledge(CC_RETRIEVE, CC_RETRIEVE_ACK, retrieves)) << "no RETRIEVE";
  ASSERT_TRUE(handset->RunUntil([] { return cal4_3IsCallInState(CALL_ACTIVE_STATE); }, 5 * kSecond));
  handset->RunFor(3 * kSecond);

  ASSERT_NO_FATAL_FAILURE(NewCall());
  Type("1003");
  handset->RunFor(kSecond / 2);
  const size_t services = Count(PD_MM, MM_CM_SERVICE_REQUEST);
  ASSERT_TRUE(Press(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_MM, MM_CM_SERVICE_REQUEST) > services; }, 10 * kSecond))
      << "no CM SERVICE REQUEST";
  Bytes up;
  ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_CC, CC_SETUP, &up)) << "no SETUP";
  const Bytes called = {0x5E, 0x03, 0x81, 0x01, 0x30};
  EXPECT_NE(std::search(up.begin(), up.end(), called.begin(), called.end()), up.end()) << "not to 1003";
  EXPECT_EQ(up[0] >> 4 & 7, 1);
  EXPECT_EQ(Uplink(first), (std::vector<std::string>{"3/18", "3/1C", "3/18", "5/24", "3/05"}));
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}


// The connect reaching the MMI and the DTMF requests it sends, with their
// times ("+1": start of 1, "-1": its stop).
struct DtmfStamp {
  u64 at;
  std::string what;
};
std::vector<DtmfStamp>* g_DtmfStamps = nullptr;
void (*g_PreviousTrace)(t_MsgHeader*) = nullptr;
void RecordDtmf(t_MsgHeader* m) {
  const u8 to = rtk_IdentityProcess(m->s_Receiver);
  if (g_DtmfStamps != nullptr) {
    if (to == PROCESS_SPC && m->v_OperationType == APPI_CALL_DTMF_REQ && m->v_Length >= sizeof(t_spc_AppiDtmfReq)) {
      const auto* r = reinterpret_cast<const t_spc_AppiDtmfReq*>(m);
      g_DtmfStamps->push_back({hostcpu_Now(), std::string(r->v_TransmitType != 0 ? "+" : "-") + r->v_Digit});
    } else if (to == PROCESS_MMI && m->v_OperationType == APPI_CALL_MO_CONNECT_IND) {
      g_DtmfStamps->push_back({hostcpu_Now(), "connect"});
    }
  }
  if (g_PreviousTrace != nullptr) g_PreviousTrace(m);
}

// "1002P12P34" dialled, 1002 alone in the set-up: once connected the
// stored digits go out 2.5 s and the leading pause of 3 s after the
// connect, each tone 300 ms, 3 s for the second pause, on the air as START
// and STOP DTMF with their digits; then the keys "1" and "#" in the call.
// With the DTMF tones setting on and the in-call volume turned down in a
// call before, the key tones echoing all six decode as those digits with
// sox and multimon-ng.
TEST_F(CallKeys, StoredDigitsAndKeysGoAsDtmfAndTheirTonesDecode) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  // Key tones as tones: Display/Sound settings (the grid's eighth item),
  // Key tones, its third line; the list opens on the marked line.
  Keys({"LSK", "8", "DOWN", "LSK"});
  static constexpr int ka_Line[4] = {0, 1, 2, 3};  // the line of each key-tone setting
  for (int line = ka_Line[gv_keytone_alert & 3]; line != 2; line += line > 2 ? -1 : 1)
    Keys({line > 2 ? "UP" : "DOWN"});
  Keys({"LSK"});
  handset->RunFor(3 * kSecond);  // "Saved", then the settings list
  for (int i = 0; i < 3 && !Idle(2 * kSecond); ++i) Keys({"END"});
  ASSERT_TRUE(Idle());
  ASSERT_EQ(gv_keytone_alert, 2) << "key tones not chosen by keys";
  // In-call volume 3 (bits 2 to 4 of the settings word), the echo's level:
  // a fresh image holds the factory 4; the volume key turns it down one
  // step while the call rings at the far end.
  const auto InCallVolume = [] {
    const u8* p = hfd2_30ReadBlockNameInRamImage(0x0F01);
    return p != nullptr ? static_cast<int>(rtk_GetBe32(p) >> 2 & 7) : -1;
  };
  ASSERT_EQ(InCallVolume(), 4) << "the factory in-call volume";
  std::vector<DtmfStamp> stamps;
  handset->Inject([&stamps] {
    g_DtmfStamps = &stamps;
    g_PreviousTrace = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = RecordDtmf;
  });
  const auto Star = [this] {
    Key k;
    ASSERT_TRUE(harness::KeyByName("*", &k));
    ASSERT_TRUE(handset->PressAsPerson(k, 2 * kSecond));  // held: the pause
  };
  Type("1002");
  Star();
  Type("12");
  Star();
  Type("34");
  handset->RunFor(kSecond / 2);
  ASSERT_STREQ(lk3_3ReadEditBuffer(), "1002P12P34");
  ASSERT_NO_FATAL_FAILURE(ConnectTyped(Key::kVolDown));
  ASSERT_EQ(InCallVolume(), 3) << "the volume key while it rang";
  Bytes setup;
  Last(PD_CC, CC_SETUP, &setup);
  const Bytes called = {0x5E, 0x03, 0x81, 0x01, 0x20};  // 1002 alone
  EXPECT_NE(std::search(setup.begin(), setup.end(), called.begin(), called.end()), setup.end());
  const size_t audio = hostdsp_ToneAudio().size();

  std::string keyed;
  for (char d : std::string("1234")) {
    const size_t n = Count(PD_CC, CC_START_DTMF);
    ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_START_DTMF) > n; }, 10 * kSecond)) << d;
    Bytes up;
    Last(PD_CC, CC_START_DTMF, &up);
    if (up.size() >= 4 && up[2] == 0x2C) keyed += static_cast<char>(up[3]);
    ASSERT_TRUE(Exchange(CcTi(0, CC_START_DTMF_ACK, {0x2C, static_cast<u8>(d)}), PD_CC, CC_STOP_DTMF)) << d;
    handset->Inject([] { hostair_NetSend(0, 0, CcTi(0, CC_STOP_DTMF_ACK)); });
  }
  EXPECT_EQ(keyed, "1234");
  handset->RunFor(kSecond);
  EXPECT_FALSE(lk_DtmfLeftToSend());

  // The MMI's requests: the described gaps in the booted handset's time.
  std::string order;
  for (const DtmfStamp& t : stamps) order += t.what + " ";
  ASSERT_EQ(order, "connect +1 -1 +2 -2 +3 -3 +4 -4 ");
  const auto Ms = [&stamps](size_t a, size_t b) { return static_cast<double>(stamps[b].at - stamps[a].at) / 1e6; };
  EXPECT_NEAR(Ms(0, 1), 5500, 50) << "2.5 s and the leading pause";
  EXPECT_NEAR(Ms(1, 2), 300, 20);
  EXPECT_NEAR(Ms(2, 3), 0, 20) << "the next digit with the stop";
  EXPECT_NEAR(Ms(3, 4), 300, 20);
  EXPECT_NEAR(Ms(4, 5), 3000, 50) << "the second pause";
  EXPECT_NEAR(Ms(5, 6), 300, 20);
  EXPECT_NEAR(Ms(7, 8), 300, 20);
  handset->Inject([] {
    p_RtkProcessTracePoint2 = g_PreviousTrace;
    g_DtmfStamps = nullptr;
  });

  ASSERT_NO_FATAL_FAILURE(DigitInCall('1', 0));
  ASSERT_NO_FATAL_FAILURE(DigitInCall('#', 0));
  EXPECT_EQ(Count(PD_CC, CC_START_DTMF), 6u);

  if (!fixture::Have("sox") || !fixture::Have("multimon-ng")) GTEST_SKIP() << "sox or multimon-ng not installed";
  const std::string base = "/tmp/call_keys_dtmf_" + std::to_string(getpid());
  hostdsp_WriteToneWav(base + ".wav", audio);
  const std::string decoded = fixture::Shell("sox " + base + ".wav -t raw -r 22050 -e signed -b 16 -c 1 " + base +
                                             ".raw && multimon-ng -q -a DTMF -t raw " + base + ".raw 2>&1");
  std::string digits;
  for (size_t at = decoded.find("DTMF: "); at != std::string::npos; at = decoded.find("DTMF: ", at + 6))
    digits += decoded[at + 6];
  EXPECT_EQ(digits, "12341#") << decoded << " (" << hostdsp_ToneAudio().size() - audio << " samples)";
  std::remove((base + ".wav").c_str());
  std::remove((base + ".raw").c_str());
}

// "Send DTMF" of the options (the eighth item of an active call's menu):
// "12" SEND in its editor (no tone per key there), then the pop-up with
// the digits sent and left while the tones go out one after the other
// (START DTMF and STOP DTMF for 1, then for 2), the call's screen after
// the last.
TEST_F(CallKeys, TheOptionsSendDtmfSendsTheTypedDigits) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(Connected());
  const size_t first = hostair_NetReceived(0).size();
  ASSERT_TRUE(Press(Key::kLsk));
  handset->RunFor(kSecond / 2);
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(Press(Key::kDown));
  ASSERT_TRUE(Press(Key::kLsk));
  handset->RunFor(kSecond / 2);
  Type("12");
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(Count(PD_CC, CC_START_DTMF), 0u) << "typed digits wait for SEND";
  ASSERT_TRUE(Press(Key::kSend));
  handset->RunFor(kSecond);
  ExpectScreen("call-keys-send-dtmf");
  for (char d : {'1', '2'}) {
    const size_t starts = Count(PD_CC, CC_START_DTMF);
    ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_START_DTMF) > starts; }, 10 * kSecond))
        << "no START DTMF for " << d;
    if (d == '1') ExpectScreen("call-keys-send-dtmf-1");  // "1" sent, "2" left
    Bytes up;
    Last(PD_CC, CC_START_DTMF, &up);
    ASSERT_GE(up.size(), 4u);
    EXPECT_EQ(up[3], static_cast<u8>(d));
    ASSERT_TRUE(Exchange(CcTi(0, CC_START_DTMF_ACK, {0x2C, static_cast<u8>(d)}), PD_CC, CC_STOP_DTMF))
        << "no STOP DTMF for " << d;
    handset->Inject([] { hostair_NetSend(0, 0, CcTi(0, CC_STOP_DTMF_ACK)); });
  }
  handset->RunFor(2 * kSecond);
  EXPECT_FALSE(lk_DtmfLeftToSend());
  ExpectScreen("call-keys-send-dtmf-done");
  EXPECT_EQ(Uplink(first), (std::vector<std::string>{"3/35", "3/31", "3/35", "3/31"}));
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

// The keypad lock, by keys: the left soft key then the star key lock it
// ("Keypad locked", the idle screen with "Unlock"); the idle screen's keys
// then do nothing; 112 SEND still makes an emergency call; an incoming call
// rings and SEND answers it; "Unlock" then star unlocks, and the left soft
// key opens the main menu again, where a star after another key does not
// lock.
TEST_F(CallKeys, TheKeypadLockLetsOnlyEmergencyCallsAndAnsweringThroughUntilUnlocked) {
  using harness::KeyStep;
  using harness::Sees;
  ASSERT_NO_FATAL_FAILURE(Boot());
  constexpr u64 kPace = 800'000'000;
  std::vector<KeyStep> lock = {
      {kPace, Key::kLsk, Sees::kChange},
      {kPace, Key::kStar, Sees::kChange, Golden("call-keys-lock-report")},
  };
  ASSERT_EQ(harness::WalkKeys(*handset, lock), "");
  handset->RunFor(3 * kSecond);
  EXPECT_EQ(handset->ExpectScreen(Golden("call-keys-lock-idle"), {{47, 59}}), "");  // the clock's line aside

  // Every key of the idle screen, after a pause in the dark, and between.
  std::vector<KeyStep> dead = {{40 * kSecond, Key::kRight, Sees::kWakes}};
  for (Key k : {Key::kLsk, Key::kRsk, Key::kUp, Key::kDown, Key::kLeft, Key::kRight, Key::kSend, Key::kEnd,
                Key::kStar, Key::kHash, Key::kVolUp, Key::kVolDown, Key::kInt, Key::kEar, Key::kLsk, Key::kHash})
    dead.push_back({kPace, k, Sees::kSame, Golden("call-keys-lock-idle")});
  dead.push_back({kPace, Key::kEnd, Sees::kSame, Golden("call-keys-lock-idle"), harness::kKeyLongNs / 2});
  // The idle clock's line (47 to 59) runs on by itself.
  EXPECT_EQ(harness::WalkKeys(*handset, dead, 500'000'000, {{47, 59}}), "");
  EXPECT_EQ(Count(PD_MM, MM_CM_SERVICE_REQUEST), 0u);

  // 1002 is refused; 112 is dialled, confirmed and goes out as an emergency
  // call (CM service type 2).
  Type("1002");
  ASSERT_TRUE(Press(Key::kSend));
  handset->RunFor(kSecond / 2);
  ExpectScreen("call-keys-lock-refused");
  handset->RunFor(5 * kSecond);
  EXPECT_EQ(Count(PD_MM, MM_CM_SERVICE_REQUEST), 0u) << "an ordinary number dialled while locked";
  ASSERT_TRUE(Idle());
  Type("112");
  handset->RunFor(kSecond / 2);
  ExpectScreen("call-keys-lock-112");
  // SEND, then SEND again on the emergency call's confirmation.
  ASSERT_TRUE(Press(Key::kSend));
  handset->RunFor(kSecond);
  ExpectScreen("call-keys-lock-sos-confirm");
  EXPECT_EQ(Count(PD_MM, MM_CM_SERVICE_REQUEST), 0u);
  Bytes up;
  ASSERT_TRUE(PressUntilSent(Key::kSend, PD_MM, MM_CM_SERVICE_REQUEST)) << "no CM SERVICE REQUEST for 112";
  Last(PD_MM, MM_CM_SERVICE_REQUEST, &up);
  ASSERT_GE(up.size(), 3u);
  EXPECT_EQ(up[2] & 0x0F, 2) << "not an emergency call";
  ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_CC, 0x0E)) << "no EMERGENCY SETUP";
  ASSERT_TRUE(PressUntilSent(Key::kEnd, PD_CC, CC_DISCONNECT)) << "END does not end the emergency call";
  ASSERT_TRUE(Exchange(Cc(CC_RELEASE, true, {0x08, 0x02, 0xE0, 0x90}), PD_CC, CC_RELEASE_COMPLETE));
  handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
  ASSERT_TRUE(Idle(30 * kSecond));
  handset->RunFor(5 * kSecond);
  ExpectScreen("call-keys-lock-idle");

  // An incoming call: SEND answers it; the far end ends it; still locked.
  PageByTmsi();
  ASSERT_TRUE(Exchange({}, PD_RR, RR_PAGING_RESPONSE)) << "no PAGING RESPONSE";
  ASSERT_TRUE(Exchange(Cc(CC_SETUP, false, {0x04, 0x01, 0xA0, 0x34, 0x01, 0x5C, 0x04, 0x01, 0x80, 0x01, 0x20}), PD_CC,
                       CC_ALERTING))
      << "no ALERTING";
  handset->RunFor(kSecond);
  ASSERT_TRUE(PressUntilSent(Key::kSend, PD_CC, CC_CONNECT)) << "SEND does not answer while locked";
  handset->Inject([] { hostair_NetSend(0, 0, Cc(CC_CONNECT_ACK, false)); });
  handset->RunFor(3 * kSecond);
  ASSERT_TRUE(Exchange(Cc(CC_DISCONNECT, false, {0x08, 0x02, 0xE0, 0x90}), PD_CC, CC_RELEASE)) << "no RELEASE";
  handset->Inject([] {
    hostair_NetSend(0, 0, Cc(CC_RELEASE_COMPLETE, false, {0x08, 0x02, 0xE0, 0x90}));
    hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00});
  });
  ASSERT_TRUE(Idle(30 * kSecond));
  handset->RunFor(5 * kSecond);
  ExpectScreen("call-keys-lock-idle");

  // Unlock: "Unlock", then star; the menu opens again.
  std::vector<KeyStep> unlock = {
      {40 * kSecond, Key::kRight, Sees::kWakes},
      {kPace, Key::kLsk, Sees::kSame},
      {kPace, Key::kStar, Sees::kChange, Golden("call-keys-unlock-report")},
      {4 * kSecond, Key::kLsk, Sees::kChange, Golden("call-keys-lock-menu-again")},
  };
  EXPECT_EQ(harness::WalkKeys(*handset, unlock), "");
  // A star after another key in the menu does not lock (the title strip,
  // where a long title slides, is not looked at).
  const std::vector<KeyStep> star = {
      {kPace, Key::kDown, Sees::kChange},
      {kPace, Key::kStar, Sees::kSame},
      {kPace, Key::kEnd, Sees::kChange},
      {kPace, Key::kLsk, Sees::kChange, Golden("call-keys-lock-menu-again")},
  };
  EXPECT_EQ(harness::WalkKeys(*handset, star, 500'000'000, {{0, 20}}), "");
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

}  // namespace

// "12" on the idle screen opens the dial editor, END drops it; "34" then
// opens it again with the new digits.
TEST_F(CallKeys, ASecondDialFromIdleOpensTheDialEditorAgain) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  Type("12");
  handset->RunFor(kSecond / 2);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "12");
  ASSERT_TRUE(Press(Key::kEnd));
  ASSERT_TRUE(Idle());
  handset->RunFor(kSecond);
  Type("34");
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_EDIT_S);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "34");
}

// A dialled call ended, then at once an incoming call from 1002: the
// caller's name search (the phone memory's cards, then the SIM's lists) is
// answered while the call rings, so SEND answers it.
TEST_F(CallKeys, AnIncomingCallRightAfterADialledOneIsNamedAndAnswered) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(Connected());
  ASSERT_TRUE(PressUntilSent(Key::kEnd, PD_CC, CC_DISCONNECT)) << "no DISCONNECT";
  ASSERT_TRUE(Exchange(Cc(CC_RELEASE, true, {0x08, 0x02, 0xE0, 0x90}), PD_CC, CC_RELEASE_COMPLETE));
  handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
  ASSERT_TRUE(Idle(30 * kSecond));
  const size_t from = seen.size();
  PageByTmsi();
  ASSERT_TRUE(Exchange({}, PD_RR, RR_PAGING_RESPONSE)) << "no PAGING RESPONSE";
  ASSERT_TRUE(Exchange(Cc(CC_SETUP, false, {0x04, 0x01, 0xA0, 0x34, 0x01, 0x5C, 0x04, 0x01, 0x80, 0x01, 0x20}), PD_CC,
                       CC_ALERTING))
      << "no ALERTING";
  handset->RunFor(kSecond);
  // The phone memory found no card, the SIM's two lists no entry.
  size_t cards = 0, sim = 0;
  for (size_t i = from; i < seen.size(); ++i) {
    if (seen[i].to != PROCESS_MMI) continue;
    cards += seen[i].from == PROCESS_SMPB && seen[i].op == MAPI_SMPB_READ_ERR;
    sim += seen[i].op == APPI_DIR_READ_ERR;
  }
  EXPECT_EQ(cards, 1u);
  EXPECT_EQ(sim, 2u);
  EXPECT_NE(gs_look.s_me.v_State, MCC_BSRP_S) << "still in the search's wait";
  ExpectScreen("call-keys-incoming");
  ASSERT_TRUE(PressUntilSent(Key::kSend, PD_CC, CC_CONNECT)) << "no CONNECT";
}

// The same call while the flash clean-up (task 31, beside the phone
// memory's store) erases a sector, begun on the idle screen in the dark:
// the card search waits for the erase's end, the ringing screen with it; a
// key in that wait is consumed, SEND after it answers.
TEST_F(CallKeys, AnIncomingCallDuringTheCleanUpsEraseIsNamedOnceTheEraseEnds) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  // Left alone until the display goes dark; the cyclic process then asks
  // for the clean-up, and its steps follow on its timer.
  const size_t dark = seen.size();
  ASSERT_TRUE(handset->RunUntil([this] { return handset->PanelDark(); }, 120 * kSecond)) << "the display stays lit";
  ASSERT_TRUE(handset->RunUntil([&] { return SeenSince(dark, GC_DO_RECYCLE_REQ) != nullptr; }, 60 * kSecond))
      << "no clean-up asked for";
  PageByTmsi();
  ASSERT_TRUE(Exchange({}, PD_RR, RR_PAGING_RESPONSE)) << "no PAGING RESPONSE";
  const size_t idle = seen.size();
  ASSERT_TRUE(handset->RunUntil([&] { return SeenSince(idle, MOBI_TFFS_ERASE_BLOCK_REQ) != nullptr; }, 8 * kSecond))
      << "no erase of the clean-up";
  EXPECT_EQ(rtk_Task(31)->s_CurrentProcess.v_ProcessName, PROCESS_GC) << "the erase is not the clean-up's";
  const size_t from = seen.size();
  ASSERT_TRUE(Exchange(Cc(CC_SETUP, false, {0x04, 0x01, 0xA0, 0x34, 0x01, 0x5C, 0x04, 0x01, 0x80, 0x01, 0x20}), PD_CC,
                       CC_ALERTING))
      << "no ALERTING";
  const u64 alert = handset->Now();
  auto answered = [&] {
    for (size_t i = from; i < seen.size(); ++i)
      if (seen[i].from == PROCESS_SMPB && seen[i].op == MAPI_SMPB_READ_ERR) return seen[i].at;
    return u64{0};
  };
  handset->RunFor(kSecond / 2);
  ASSERT_EQ(answered(), 0u) << "the search was not held";
  EXPECT_EQ(gs_look.s_me.v_State, MCC_BSRP_S);
  const size_t connects = Count(PD_CC, CC_CONNECT);
  ASSERT_TRUE(Press(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([&] { return answered() != 0 && gs_look.s_me.v_State != MCC_BSRP_S; }, 5 * kSecond));
  std::printf("alert to the phone memory's answer: %.0f ms\n", static_cast<double>(answered() - alert) / 1e6);
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(Count(PD_CC, CC_CONNECT), connects) << "the SEND in the search's wait answered";
  ExpectScreen("call-keys-incoming");
  ASSERT_TRUE(PressUntilSent(Key::kSend, PD_CC, CC_CONNECT)) << "no CONNECT";
}
