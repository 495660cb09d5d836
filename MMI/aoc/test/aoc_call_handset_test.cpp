// A call by keys in the booted handset on the scripted cell, its card with
// advice of charge: the card's ACM, ACMmax and price are not read at the
// start-up but once the call is connected (the remaining credit needs them),
// the running time is on the call screen, and the card is read once only.
#include <gtest/gtest.h>

#include <string>

#include "aoccard.h"
#include "aocint.h"
#include "call.h"
#include "calint.h"
#include "handsetkeys.h"
#include "hfda.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;
using harness::Key;

enum : u8 { PD_CC = 0x03, PD_MM = 0x05 };
enum : u8 {
  CC_ALERTING = 0x01, CC_CALL_PROCEEDING = 0x02, CC_CONNECT = 0x07, CC_CONNECT_ACK = 0x0F, CC_SETUP = 0x05,
  CC_DISCONNECT = 0x25, CC_RELEASE = 0x2D, CC_RELEASE_COMPLETE = 0x2A, CC_FACILITY = 0x3A, MM_CM_SERVICE_REQUEST = 0x24,
  MM_CM_SERVICE_ACCEPT = 0x21,
};

class AocCall : public handsetkeys::OnIdle {
 protected:
  void BootWithAoc() {
    hostsim::SimProfile p;
    hostsim::ProfileError err;
    ASSERT_TRUE(aoccard::Profile(&p, &err)) << err.text;
    Start(p);
    ASSERT_TRUE(Register());
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
    ASSERT_TRUE(Idle());
  }
  static Bytes Cc(u8 type, std::initializer_list<u8> rest = {}) {
    Bytes m = {static_cast<u8>(PD_CC | 0x80), type};
    m.insert(m.end(), rest);
    return m;
  }
  // "1002" SEND, the network's set-up to connect: an active call.
  void Connected() {
    Type("1002");
    const size_t before = Count(PD_MM, MM_CM_SERVICE_REQUEST);
    ASSERT_TRUE(Press(Key::kSend));
    ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_MM, MM_CM_SERVICE_REQUEST) > before; }, 10 * kSecond));
    ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_CC, CC_SETUP)) << "no SETUP";
    handset->Inject([] {
      hostair_NetSend(0, 0, Cc(CC_CALL_PROCEEDING));
      hostair_NetSend(0, 0, Cc(CC_ALERTING));
    });
    handset->RunFor(kSecond);
    ASSERT_TRUE(Exchange(Cc(CC_CONNECT), PD_CC, CC_CONNECT_ACK)) << "no CONNECT ACKNOWLEDGE";
    ASSERT_TRUE(handset->RunUntil([] { return cal4_3IsCallInState(CALL_ACTIVE_STATE); }, 5 * kSecond));
  }
  void Release() {
    const size_t before = Count(PD_CC, CC_DISCONNECT);
    ASSERT_TRUE(Press(Key::kEnd));
    ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_DISCONNECT) > before; }, 10 * kSecond));
    ASSERT_TRUE(Exchange(Cc(CC_RELEASE, {0x08, 0x02, 0xE0, 0x90}), PD_CC, CC_RELEASE_COMPLETE));
    handset->Inject([] { hostair_NetSend(0, 0, {0x06, 0x0D, 0x00}); });
    EXPECT_TRUE(Idle(30 * kSecond));
  }
};

TEST_F(AocCall, TheCardIsReadOnceTheFirstCallIsConnected) {
  ASSERT_NO_FATAL_FAILURE(BootWithAoc());
  EXPECT_TRUE(mv_AocAvailableInSim);
  EXPECT_FALSE(mv_AocSimInitDone) << "nothing read at the start-up";
  EXPECT_EQ(gv_AcmMaxCost, 0u);
  ASSERT_NO_FATAL_FAILURE(Connected());
  ASSERT_TRUE(handset->RunUntil([] { return mv_AocSimInitDone; }, 5 * kSecond));
  EXPECT_EQ(gv_AcmTotalCost, 10u);
  EXPECT_EQ(gv_AcmMaxCost, 100u);
  EXPECT_STREQ(gv_CurrencyType, "EUR");
  EXPECT_EQ(aoc1_20AocAvailableInSim(), 1);
  handset->RunFor(3 * kSecond);
  EXPECT_GE(ga_AocCallInfo[gv_AOCCallId < AOC_NB_CALLS ? gv_AOCCallId : 0].v_CallTime, 3u) << "the call is timed";
  ASSERT_NO_FATAL_FAILURE(Release());
  // A second call does not read the card again.
  handset->Inject([] { gv_AcmMaxCost = 7; });
  ASSERT_NO_FATAL_FAILURE(Connected());
  handset->RunFor(2 * kSecond);
  EXPECT_EQ(gv_AcmMaxCost, 7u);
  ASSERT_NO_FATAL_FAILURE(Release());
}

u32 Stored(u16 vp_Block) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return p != nullptr ? rtk_GetBe32(p) : 0xFFFFFFFFu;
}

// forwardChargeAdvice (AoC-C, invoke 1) in a FACILITY of the network: one
// initial unit, then one a second at scaling 1.00 (e1 10, e2 10, e3 100,
// e4 10).
Bytes ChargeAdvice() {
  const Bytes info = {0x81, 0x01, 10, 0x82, 0x01, 10, 0x83, 0x01, 100, 0x84, 0x01, 10};
  Bytes arg = {0x80, 0x01, 0x72, 0xA1, static_cast<u8>(info.size())};
  arg.insert(arg.end(), info.begin(), info.end());
  Bytes invoke = {0x02, 0x01, 0x01, 0x02, 0x01, 0x7D, 0x30, static_cast<u8>(arg.size())};
  invoke.insert(invoke.end(), arg.begin(), arg.end());
  Bytes m = {static_cast<u8>(PD_CC | 0x80), CC_FACILITY, static_cast<u8>(invoke.size() + 2), 0xA1,
             static_cast<u8>(invoke.size())};
  m.insert(m.end(), invoke.begin(), invoke.end());
  return m;
}

// Three calls of 3, 5 and 2 seconds, each given the network's charge
// advice (acknowledged with a return result): each one's time is the last
// call's, the outgoing total of line 1 their sum; each call is charged (its
// cost the last call's, ACM up by it) and the call screen stays for END
// through the cost indications; a power cycle keeps the timers.
TEST_F(AocCall, ThreeChargedCallsAddUpInTheStoredTimers) {
  ASSERT_NO_FATAL_FAILURE(BootWithAoc());
  u32 times = 0;
  u32 acm = 10;  // the card's
  for (const u64 seconds : {3u, 5u, 2u}) {
    ASSERT_NO_FATAL_FAILURE(Connected());
    Bytes up;
    ASSERT_TRUE(Exchange(ChargeAdvice(), PD_CC, CC_FACILITY, &up));
    ASSERT_GE(up.size(), 2u);
    up[1] &= 0x3F;  // the send sequence bit
    EXPECT_EQ(up, (Bytes{PD_CC, CC_FACILITY, 0x05, 0xA2, 0x03, 0x02, 0x01, 0x01})) << "the return result";
    handset->RunFor(seconds * kSecond);
    ASSERT_NO_FATAL_FAILURE(Release());
    const u32 t = Stored(0x0F12);
    EXPECT_GE(t, seconds);
    EXPECT_LE(t, seconds + 2);
    times += t;
    EXPECT_EQ(Stored(0x0F0E), times);
    // One initial unit, then one a second.
    const u32 cost = Stored(0x0F14);
    EXPECT_GE(cost, seconds + 1) << "the last call's cost";
    EXPECT_LE(cost, seconds + 3) << "the last call's cost";
    EXPECT_EQ(gv_AcmTotalCost, acm + cost) << "ACM";
    acm = gv_AcmTotalCost;
  }
  EXPECT_EQ(Stored(0x0F0C), 0u) << "no incoming call";
  const u32 last = Stored(0x0F12);
  handset->RunFor(5 * kSecond);  // the parameter store writes behind
  handset->CutPowerAtFlashOp(0);
  handset->RunFor(kSecond);
  ASSERT_TRUE(handset->PowerOn());
  handset->RunFor(3 * kSecond);
  EXPECT_EQ(Stored(0x0F0E), times);
  EXPECT_EQ(Stored(0x0F12), last);
}

}  // namespace
