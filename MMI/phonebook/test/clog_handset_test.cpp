// The call logs in the booted handset on the default cell, the test playing
// the MSC and the other party 1002 (the card's "Bob"), the clock set to
// 3 March 2007 09:05: a call from 1002 answered with SEND and cleared by
// the caller is received, one refused with END while it rings and one the
// caller clears while it rings are missed, one dialled by keys is dialled;
// each names Bob, carries the clock's date, and a PC reads and empties the
// lists with AT+LOXR and AT+LOXE on UART 0. Nothing forces the setting that
// shows the caller: the handset's own start sets it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "at.h"
#include "call.h"
#include "calint.h"
#include "clogrec.h"
#include "dirint.h"
#include "handsetkeys.h"
#include "hfda.h"
#include "hostpmic.h"
#include "hostuart.h"
#include "look.h"

namespace {

using clogrec::CardWithBob1002;
using clogrec::Logged;

using handsetcell::Bytes;
using handsetcell::kSecond;
using harness::Key;

enum : u8 { PD_CC = 0x03, PD_MM = 0x05, PD_RR = 0x06, RR_PAGING_RESPONSE = 0x27, RR_CHANNEL_RELEASE = 0x0D };
enum : u8 {
  CC_ALERTING = 0x01, CC_CALL_PROCEEDING = 0x02, CC_CONNECT = 0x07, CC_SETUP = 0x05, CC_CONNECT_ACK = 0x0F,
  CC_DISCONNECT = 0x25, CC_RELEASE = 0x2D, CC_RELEASE_COMPLETE = 0x2A, MM_CM_SERVICE_REQUEST = 0x24,
  MM_CM_SERVICE_ACCEPT = 0x21,
};
// Normal clearing, by the network's user.
const Bytes kCause = {0x08, 0x02, 0xE0, 0x90};


// The clock chip's counter for a date of 2007 (it counts from 1 January).
u32 Counter2007(u8 vp_Month, u8 vp_Day, u8 vp_Hour, u8 vp_Minute) {
  static constexpr u16 ka_Before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  return ((ka_Before[vp_Month - 1] + vp_Day - 1u) * 24u + vp_Hour) * 3600u + vp_Minute * 60u;
}


class CallLogHandset : public handsetkeys::OnIdle {
 protected:
  void BootWithBob() {
    Start(CardWithBob1002());
    ASSERT_TRUE(Register());
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
    ASSERT_TRUE(Idle());
    handset->Inject([] { hostpmic_SetRtcCounter(Counter2007(3, 3, 9, 5)); });
  }
  static Bytes Cc(u8 type, bool mobile_originated, const Bytes& rest = {}) {
    Bytes m = {static_cast<u8>(PD_CC | (mobile_originated ? 0x80 : 0x00)), type};
    m.insert(m.end(), rest.begin(), rest.end());
    return m;
  }
  bool PressUntilSent(Key key, u8 pd, u8 type) {
    const size_t before = Count(pd, type);
    return Press(key) && handset->RunUntil([&] { return Count(pd, type) > before; }, 10 * kSecond);
  }
  // Paged; the SETUP of a speech call from 1002; the handset alerts.
  void Rings() {
    PageByTmsi();
    ASSERT_TRUE(Exchange({}, PD_RR, RR_PAGING_RESPONSE)) << "no PAGING RESPONSE";
    ASSERT_TRUE(Exchange(Cc(CC_SETUP, false, {0x04, 0x01, 0xA0, 0x34, 0x01, 0x5C, 0x04, 0x01, 0x80, 0x01, 0x20}), PD_CC,
                         CC_ALERTING))
        << "no ALERTING";
    handset->RunFor(kSecond);
    ASSERT_TRUE(cal4_3IsCallInState(CALL_MT_ALERT_STATE));
  }
  // The channel released, the screen back to idle with no call.
  void BackToIdle() {
    handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, RR_CHANNEL_RELEASE, 0x00}); });
    EXPECT_TRUE(Idle(30 * kSecond));
    EXPECT_FALSE(cal4_4AreAnyCallsPresent());
    handset->RunFor(2 * kSecond);
  }
  // The far end clears (DISCONNECT, the handset's RELEASE, RELEASE COMPLETE).
  void FarEndClears(bool mobile_originated) {
    ASSERT_TRUE(Exchange(Cc(CC_DISCONNECT, mobile_originated, kCause), PD_CC, CC_RELEASE)) << "no RELEASE";
    handset->Inject([mobile_originated] {
      hostair_NetSend(0, 0, Cc(CC_RELEASE_COMPLETE, mobile_originated, kCause));
    });
    handset->RunFor(kSecond);
  }
  // The end key clears (DISCONNECT, the network's RELEASE, RELEASE COMPLETE).
  void EndKeyClears(bool mobile_originated) {
    ASSERT_TRUE(PressUntilSent(Key::kEnd, PD_CC, CC_DISCONNECT)) << "no DISCONNECT";
    ASSERT_TRUE(Exchange(Cc(CC_RELEASE, mobile_originated, kCause), PD_CC, CC_RELEASE_COMPLETE))
        << "no RELEASE COMPLETE";
  }
  std::string Ask(const std::string& line) {
    handset->UartTake(0);
    handset->UartSend(0, std::vector<u8>(line.begin(), line.end()));
    handset->RunFor(kSecond);
    const std::vector<u8> v = handset->UartTake(0);
    return std::string(v.begin(), v.end());
  }
};

TEST_F(CallLogHandset, CallsAreLoggedNamedAndDatedAndThePcReadsAndEmptiesTheLists) {
  ASSERT_NO_FATAL_FAILURE(BootWithBob());
  handset->Inject([] { dir_CallLogDelete(); });

  // Answered with SEND, cleared by the caller: received, named by the card.
  ASSERT_NO_FATAL_FAILURE(Rings());
  EXPECT_STREQ(ga_CallTrack[cal4_2GetCallId(CALL_MT_ALERT_STATE)].a_PhoneNumber, "1002") << "the caller shown";
  ASSERT_TRUE(PressUntilSent(Key::kSend, PD_CC, CC_CONNECT)) << "no CONNECT";
  handset->Inject([] { hostair_NetSend(0, 0, Cc(CC_CONNECT_ACK, false)); });
  handset->RunFor(2 * kSecond);
  ASSERT_NO_FATAL_FAILURE(FarEndClears(false));
  ASSERT_NO_FATAL_FAILURE(BackToIdle());
  EXPECT_EQ(dir7_CountTyped(DIR_CL_RECEIVED), 1);
  EXPECT_EQ(Logged(DIR_CL_RECEIVED, 0), "1002 Bob 03/03/2007 09:05");
  EXPECT_EQ(dir7_CountTyped(DIR_CL_MISSED), 0);

  // Refused with END while it rings: "Incoming call rejected", missed.
  ASSERT_NO_FATAL_FAILURE(Rings());
  ASSERT_NO_FATAL_FAILURE(EndKeyClears(false));
  ASSERT_NO_FATAL_FAILURE(BackToIdle());
  EXPECT_EQ(dir7_CountTyped(DIR_CL_MISSED), 1);
  EXPECT_EQ(Logged(DIR_CL_MISSED, 0), "1002 Bob 03/03/2007 09:05");

  // Left ringing until the caller clears: missed.
  ASSERT_NO_FATAL_FAILURE(Rings());
  ASSERT_NO_FATAL_FAILURE(FarEndClears(false));
  ASSERT_NO_FATAL_FAILURE(BackToIdle());
  EXPECT_EQ(dir7_CountTyped(DIR_CL_MISSED), 2);
  EXPECT_EQ(Logged(DIR_CL_MISSED, 0), "1002 Bob 03/03/2007 09:05");

  // "1002" SEND, connected, ended with END: dialled.
  Type("1002");
  ASSERT_TRUE(PressUntilSent(Key::kSend, PD_MM, MM_CM_SERVICE_REQUEST)) << "no CM SERVICE REQUEST";
  ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_CC, CC_SETUP)) << "no SETUP";
  handset->Inject([] {
    hostair_NetSend(0, 0, Cc(CC_CALL_PROCEEDING, true));
    hostair_NetSend(0, 0, Cc(CC_ALERTING, true));
  });
  handset->RunFor(kSecond);
  ASSERT_TRUE(Exchange(Cc(CC_CONNECT, true), PD_CC, CC_CONNECT_ACK)) << "no CONNECT ACKNOWLEDGE";
  handset->RunFor(2 * kSecond);
  ASSERT_NO_FATAL_FAILURE(EndKeyClears(true));
  ASSERT_NO_FATAL_FAILURE(BackToIdle());
  EXPECT_EQ(dir7_CountTyped(DIR_CL_DIALLED), 1);
  EXPECT_EQ(Logged(DIR_CL_DIALLED, 0), "1002 Bob 03/03/2007 09:05");
  // The combined list, newest first: dialled, the two missed calls of the
  // same caller counted in one entry, received.
  auto Combined = [](u8 i) {
    const u8* p = hfd2_30ReadBlockNameInRamImage(dir7_CombinedBlock(i));
    t_hee_CallLog_t e{};
    if (p != nullptr) std::memcpy(&e, p, sizeof e);
    return std::to_string(e.s_hee_CallLog_type) + ":" + std::to_string(e.s_hee_CallLog_count);
  };
  EXPECT_EQ(Combined(0) + " " + Combined(1) + " " + Combined(2) + " " + Combined(3), "4:0 9:1 8:0 0:0");

  // A PC on UART 0: the counts, the newest missed call, the missed list
  // emptied, the others kept in their places.
  handset->Inject([] { hostuart_SetDtr(0, true); });
  ASSERT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_IDLE; }, 5 * kSecond)) << "the PC's link";
  EXPECT_EQ(Ask("AT+LOXR?\r"), "AT+LOXR?\r\r\n+LOXR: 2,20,1,20,1,20\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+LOXR=1,1\r"), "AT+LOXR=1,1\r\r\n+LOXR: 1,3,3,7,0,5,9,\"1002\",0,0,0,0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+LOXR=2,1\r"), "AT+LOXR=2,1\r\r\n+LOXR: 2,3,3,7,0,5,9,\"1002\",0,0,0,0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+LOXE=1\r"), "AT+LOXE=1\r\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+LOXR?\r"), "AT+LOXR?\r\r\n+LOXR: 0,20,1,20,1,20\r\n\r\nOK\r\n");
  EXPECT_EQ(dir7_CountTyped(DIR_CL_MISSED), 0);
  EXPECT_EQ(Logged(DIR_CL_RECEIVED, 0), "1002 Bob 03/03/2007 09:05");
  EXPECT_EQ(Combined(0) + " " + Combined(1) + " " + Combined(2), "4:0 0:0 8:0");
  EXPECT_NE(Ask("AT+LOXR=4,1\r").find("ERROR"), std::string::npos) << "no list 4";
  handset->Inject([] { hostuart_SetDtr(0, false); });
  handset->RunFor(kSecond);
}

// A call the PC answers with ATA on UART 0 is received, not missed too.
TEST_F(CallLogHandset, ACallThePcAnswersIsReceivedOnly) {
  ASSERT_NO_FATAL_FAILURE(BootWithBob());
  handset->Inject([] { dir_CallLogDelete(); });
  handset->Inject([] { hostuart_SetDtr(0, true); });
  ASSERT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_IDLE; }, 5 * kSecond)) << "the PC's link";
  ASSERT_NO_FATAL_FAILURE(Rings());
  const size_t connects = Count(PD_CC, CC_CONNECT);
  handset->UartTake(0);
  handset->UartSend(0, {'A', 'T', 'A', '\r'});
  ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_CONNECT) > connects; }, 10 * kSecond)) << "no CONNECT";
  handset->Inject([] { hostair_NetSend(0, 0, Cc(CC_CONNECT_ACK, false)); });
  handset->RunFor(2 * kSecond);
  // A speech call has no data link: the PC reads OK, and the call outlives
  // the interpreter's S7 wait (50 s).
  const std::vector<u8> v = handset->UartTake(0);
  EXPECT_EQ(std::string(v.begin(), v.end()), "ATA\r\r\nOK\r\n");
  const size_t disconnects = Count(PD_CC, CC_DISCONNECT);
  handset->RunFor(55 * kSecond);
  EXPECT_EQ(Count(PD_CC, CC_DISCONNECT), disconnects) << "the handset cleared the answered call";
  EXPECT_TRUE(cal4_4AreAnyCallsPresent());
  ASSERT_NO_FATAL_FAILURE(FarEndClears(false));
  ASSERT_NO_FATAL_FAILURE(BackToIdle());
  EXPECT_EQ(dir7_CountTyped(DIR_CL_RECEIVED), 1);
  EXPECT_EQ(Logged(DIR_CL_RECEIVED, 0), "1002 Bob 03/03/2007 09:05");
  EXPECT_EQ(dir7_CountTyped(DIR_CL_MISSED), 0) << "the answered call logged missed";
  handset->Inject([] { hostuart_SetDtr(0, false); });
  handset->RunFor(kSecond);
}

}  // namespace
