// The booted handset on the scripted cell with a PC on UART 0: the PC takes
// the link (the module's state and the interpreter's answer), dials a
// speech call with ATD1002; (the call module's call screen and a set-up to
// the network) and the end key ends it.
#include <gtest/gtest.h>

#include <string>

#include "at.h"
#include "atp.h"
#include "call.h"
#include "calint.h"
#include "handsetkeys.h"
#include "hostcpu.h"
#include "hostuart.h"
#include "look.h"
#include "rtke.h"
#include "spc.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;
using harness::Key;

enum : u8 { PD_CC = 0x03, PD_MM = 0x05, PD_RR = 0x06, RR_PAGING_RESPONSE = 0x27 };
enum : u8 { CC_ALERTING = 0x01, CC_CALL_CONFIRMED = 0x08, CC_CALL_PROCEEDING = 0x02, CC_CONNECT = 0x07, CC_CONNECT_ACK = 0x0F,
            CC_RELEASE = 0x2D, CC_RELEASE_COMPLETE = 0x2A, CC_SETUP = 0x05, CC_DISCONNECT = 0x25, MM_CM_SERVICE_REQUEST = 0x24, MM_CM_SERVICE_ACCEPT = 0x21 };

std::string Golden(const char* name) { return std::string(AT_GOLDEN_DIR) + "/" + name + ".png"; }

class AtPc : public handsetkeys::OnIdle {
 protected:
  // The network's SETUP of a 9600 bit/s data call from 1002: the handset
  // alerts.
  void IncomingDataCall() {
    PageByTmsi();
    ASSERT_TRUE(Exchange({}, PD_RR, RR_PAGING_RESPONSE)) << "no PAGING RESPONSE";
    ASSERT_TRUE(Exchange({PD_CC, CC_SETUP, 0x04, 0x07, 0xA2, 0x88, 0x81, 0x21, 0x15, 0x63, 0xA6, 0x34, 0x01, 0x5C, 0x04,
                          0x01, 0x80, 0x01, 0x20},
                         PD_CC, CC_ALERTING))
        << "no ALERTING";
    handset->RunFor(kSecond);
  }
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
  // The interpreter's disconnection that came with the hand-over was
  // answered without ending the set-up: the call screen stays.
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(gv_AtState, AT_STATE_INACTIVE) << "the hand-over's disconnection";
  EXPECT_NE(gs_look.s_me.v_State, MCC_ZERO_S) << "the set-up script still runs";
  EXPECT_EQ(handset->ExpectScreen(Golden("at-speech-outgoing")), "");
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
  handset->RunFor(kSecond);
  EXPECT_EQ(gv_AtState, AT_STATE_INACTIVE);
}

// A data call dialled by the PC: its information reaches the module; on
// the connecting screen the end key ends the connection through the
// interpreter, which confirms it and tells the PC.
TEST_F(AtPc, TheEndKeyEndsThePcsDataCall) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  handset->Inject([] { hostuart_SetDtr(0, true); });
  ASSERT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_IDLE; }, 5 * kSecond));
  const size_t before = Count(PD_MM, MM_CM_SERVICE_REQUEST);
  handset->UartTake(0);
  handset->UartSend(0, {'A', 'T', 'D', '1', '0', '0', '2', '\r'});
  ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_MM, MM_CM_SERVICE_REQUEST) > before; }, 10 * kSecond));
  Bytes setup;
  ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_CC, CC_SETUP, &setup)) << "no SETUP";
  EXPECT_EQ(gv_ComType, AT_COM_CSD);
  EXPECT_STREQ(ga_PhoneNumber, "1002");
  // A data bearer (3.1 kHz audio) went to the network, and the call module
  // takes the call for a data call: the AT prompt's outgoing screen.
  EXPECT_NE(std::string(setup.begin(), setup.end()).find(std::string("\x04\x07\xA2", 3)), std::string::npos);
  ASSERT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_MO; }, 5 * kSecond)) << "the outgoing data screen";
  const u8 id = cal4_2GetCallId(CALL_MO_SETUP_STATE);
  ASSERT_LT(id, CALL_NB_ENTRIES);
  EXPECT_EQ(ga_CallTrack[id].v_CallInfo, CALL_INFO_DATA);
  EXPECT_TRUE((gs_look.v_flag & 0x00800000u) != 0) << "the AT-call-screen flag";
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("at-outgoing-data")), "");
  handset->Inject([] {
    hostair_NetSend(0, 0, {PD_CC | 0x80, CC_CALL_PROCEEDING});
    hostair_NetSend(0, 0, {PD_CC | 0x80, CC_ALERTING});
  });
  handset->RunFor(kSecond);
  ASSERT_TRUE(Exchange({PD_CC | 0x80, CC_CONNECT}, PD_CC, CC_CONNECT_ACK)) << "no CONNECT ACKNOWLEDGE";
  // The scripted cell gives no data traffic channel, so the data service
  // never opens and the supervisor's connection is played here; the call
  // module's connect script brings up the connecting screen.
  handset->Inject([id] {
    t_spc_AppiMoConnectInd m{};
    m.v_CallId = id;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPC), rtk_MakeIdentity(0, PROCESS_MMI), APPI_CALL_MO_CONNECT_IND, m);
  });
  ASSERT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_CONNECTING; }, 5 * kSecond))
      << "the connecting screen";
  // The AT side's connection start and byte counts (the interpreter's, once
  // the data service runs): the connected screen shows the counts.
  handset->Inject([] {
    t_atp_MapiComIdInd c{};
    c.v_ComId = gv_ComId;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ATPCTM), rtk_MakeIdentity(0, PROCESS_MMI), MAPI_ATP_COM_START_IND, c);
  });
  ASSERT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_CONNECTED; }, 5 * kSecond));
  // The call module's in-call flag (a speech call's) ends with the start.
  EXPECT_EQ(gs_look.v_flag & FL_INCALL, 0u);
  handset->Inject([] {
    t_atp_MapiByteCountInd b{};
    b.v_RxByteCounter = 4321;
    b.v_TxByteCounter = 1234;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ATPCTM), rtk_MakeIdentity(0, PROCESS_MMI), MAPI_ATP_BYTE_COUNT_IND, b);
  });
  handset->RunFor(kSecond);
  EXPECT_EQ(gs_ByteCount.v_TxBytes, 1234u);
  EXPECT_EQ(handset->ExpectScreen(Golden("at-data-connected")), "");
  const size_t discs = Count(PD_CC, CC_DISCONNECT);
  ASSERT_TRUE(Press(Key::kEnd));
  ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_DISCONNECT) > discs; }, 10 * kSecond))
      << "the kill request ended the call";
  ASSERT_TRUE(Exchange({PD_CC | 0x80, CC_RELEASE, 0x08, 0x02, 0xE0, 0x90}, PD_CC, CC_RELEASE_COMPLETE));
  handset->Inject([] { hostair_NetSend(0, 0, {0x06, 0x0D, 0x00}); });
  EXPECT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_IDLE; }, 10 * kSecond))
      << "confirmed, the PC still on the link";
  handset->RunFor(kSecond);
  const std::vector<u8> v = handset->UartTake(0);
  EXPECT_NE(std::string(v.begin(), v.end()).find("NO CARRIER"), std::string::npos);
  // Neither call flag outlives the call: the return to idle draws the idle
  // screen, not a call's.
  EXPECT_EQ(gs_look.v_flag & (FL_INCALL | 0x00800000u), 0u);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
}

// A data call from the network with a PC on the link: the call module's
// data screen and the AT prompt's state 3; SEND answers and the connecting
// screen follows the answer. Without a PC the state is 2 and END rejects
// it through the AT side (kill type 17).
TEST_F(AtPc, AnIncomingDataCallRingsOnItsOwnScreen) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  handset->Inject([] { gv_ShowCallerInfo = 1; });
  handset->Inject([] { hostuart_SetDtr(0, true); });
  ASSERT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_IDLE; }, 5 * kSecond));
  ASSERT_NO_FATAL_FAILURE(IncomingDataCall());
  const u8 id = cal4_2GetCallId(CALL_MT_ALERT_STATE);
  ASSERT_LT(id, CALL_NB_ENTRIES);
  EXPECT_EQ(ga_CallTrack[id].v_CallInfo, CALL_INFO_DATA);
  EXPECT_EQ(gv_AtState, AT_STATE_MT_CABLE);
  EXPECT_EQ(gv_timer_start_state, 1);
  EXPECT_TRUE((gs_look.v_flag & 0x00800000u) != 0) << "the AT-call-screen flag";
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("at-incoming-data")), "");
  const size_t connects = Count(PD_CC, CC_CONNECT);
  ASSERT_TRUE(Press(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_CONNECT) > connects; }, 10 * kSecond)) << "no CONNECT";
  handset->Inject([] { hostair_NetSend(0, 0, {PD_CC, CC_CONNECT_ACK}); });
  // No data traffic channel on the scripted cell: the data service never
  // opens, so the supervisor's answer confirmation is played here.
  handset->RunFor(kSecond);
  handset->Inject([id] {
    t_spc_AppiCallCnf m{};
    m.v_CallId = id;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPC), rtk_MakeIdentity(0, PROCESS_MMI), APPI_CALL_ANSWER_CNF, m);
  });
  EXPECT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_CONNECTING; }, 10 * kSecond))
      << "the connecting screen after the answer";
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("at-data-connecting")), "");
}

}  // namespace

namespace {

// Without a PC the ringing data call takes state 2; END releases it as user
// busy (the AT side, told too, never took the call), then the AT prompt's
// root screen drops its state and flag.
TEST_F(AtPc, EndRejectsADataCallRingingWithoutAPc) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(IncomingDataCall());
  EXPECT_EQ(gv_AtState, AT_STATE_MT_NO_CABLE);
  const size_t before = Count(PD_CC, CC_DISCONNECT);
  ASSERT_TRUE(Press(Key::kEnd));
  ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_CC, CC_DISCONNECT) > before; }, 10 * kSecond))
      << "the ringing call released";
  ASSERT_TRUE(Exchange({PD_CC, CC_RELEASE, 0x08, 0x02, 0xE0, 0x91}, PD_CC, CC_RELEASE_COMPLETE));
  handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
  EXPECT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_INACTIVE; }, 10 * kSecond));
  handset->RunFor(2 * kSecond);
  EXPECT_EQ(gs_look.v_flag & 0x00800000u, 0u) << "the AT-call-screen flag";
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());
}

}  // namespace
