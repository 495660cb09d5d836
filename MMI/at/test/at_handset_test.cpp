// The booted handset on the scripted cell with a PC on UART 0: the PC takes
// the link (the module's state and the interpreter's answer), dials a
// speech call with ATD1002; (the call module's call screen and a set-up to
// the network) and the end key ends it.
#include <gtest/gtest.h>

#include <string>

#include "at.h"
#include "call.h"
#include "calint.h"
#include "handsetkeys.h"
#include "hostuart.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;
using harness::Key;

enum : u8 { PD_CC = 0x03, PD_MM = 0x05 };
enum : u8 { CC_ALERTING = 0x01, CC_CALL_PROCEEDING = 0x02, CC_SETUP = 0x05, CC_DISCONNECT = 0x25, MM_CM_SERVICE_REQUEST = 0x24, MM_CM_SERVICE_ACCEPT = 0x21 };

class AtPc : public handsetkeys::OnIdle {
 protected:
  std::string Ask(const std::string& line, u64 ns = kSecond) {
    handset->UartTake(0);
    handset->UartSend(0, std::vector<u8>(line.begin(), line.end()));
    handset->RunFor(ns);
    const std::vector<u8> v = handset->UartTake(0);
    return std::string(v.begin(), v.end());
  }
};

TEST_F(AtPc, ThePcTakesTheLinkAndDialsASpeechCall) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  EXPECT_EQ(gv_AtState, AT_STATE_INACTIVE);
  handset->Inject([] { hostuart_SetDtr(0, true); });
  ASSERT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_IDLE; }, 5 * kSecond)) << "the PC's link";
  ASSERT_NE(Ask("AT\r").find("OK"), std::string::npos) << "the interpreter took the MMI's answer";
  const size_t before = Count(PD_MM, MM_CM_SERVICE_REQUEST);
  const std::string r = Ask("ATD1002;\r", 2 * kSecond);
  EXPECT_NE(r.find("OK"), std::string::npos) << r;
  ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_MM, MM_CM_SERVICE_REQUEST) > before; }, 10 * kSecond))
      << "the number went to the call module's dialling";
  EXPECT_TRUE((gs_look.v_flag & FL_INCALL) != 0) << "the call screen";
  EXPECT_TRUE(cal4_3IsCallInState(CALL_MO_SETUP_STATE));
  Bytes setup;
  ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_CC, CC_SETUP, &setup)) << "no SETUP";
  // The called number's BCD digits: 1002.
  const std::string hex(setup.begin(), setup.end());
  EXPECT_NE(hex.find(std::string("\x01\x20", 2)), std::string::npos);
  handset->Inject([] {
    hostair_NetSend(0, 0, {PD_CC | 0x80, CC_CALL_PROCEEDING});
    hostair_NetSend(0, 0, {PD_CC | 0x80, CC_ALERTING});
  });
  handset->RunFor(kSecond);
  const size_t discs = Count(PD_CC, CC_DISCONNECT);
  ASSERT_TRUE(Press(Key::kEnd));
  EXPECT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_DISCONNECT) > discs; }, 10 * kSecond));
  // The PC leaves: the state goes back.
  handset->Inject([] { hostuart_SetDtr(0, false); });
  EXPECT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_INACTIVE; }, 5 * kSecond));
}

}  // namespace
