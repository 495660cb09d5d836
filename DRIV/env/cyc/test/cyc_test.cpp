// The cyclic process against its neighbours: the light commands and the
// display calls are recorded (spies), the messages to HA2D, FMM, the
// recycle process, the MMI and ENV are recorded, timers run in virtual time.
#include <cstring>
#include <string>
#include <vector>

#include "cyc.h"
#include "din5reg.h"
#include "dpw.h"
#include "dsprf.h"
#include "gc.h"
#include "settings.h"
#include "ha2d.h"
#include "hcl.h"
#include "hecitest.h"
#include "hen.h"
#include "hen0data.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "hostbus.h"

// Drives the cyclic process's state table in virtual time and checks what comes out. A test sends
// a request with ToCyc, and the effects land in two lists: driver calls in g_Calls, through the
// functions defined here in place of the drivers, and messages to other processes in g_Seen,
// through Keep. Both lists grow in order of occurrence until cleared, so the tests clear g_Calls
// between phases to compare exact sequences. Ticks moves the clock on to the timer expiries.
std::vector<std::string> g_Calls;
void dpc_42BacklightOn() { g_Calls.push_back("back on"); }
void dpc_43BacklightOff() { g_Calls.push_back("back off"); }
void dpc_60MainlightOn(u8 vp_Level, u8, u8) { g_Calls.push_back("main on " + std::to_string(vp_Level)); }
void dpc_61MainlightOff(u8, u8) { g_Calls.push_back("dim"); }
void dpc_62MainlightFullOff(u8, u8) { g_Calls.push_back("full off"); }
void dpc_53KeyBacklightOn(u8, u8) { g_Calls.push_back("key on"); }
void dpc_54KeyBacklightOff(u8, u8) { g_Calls.push_back("key off"); }
void dpc_3AVDDSSOFF(u8, u8, u16 vp_User) { g_Calls.push_back("avddss off " + std::to_string(vp_User)); }
void lcd_StandbyWakeUp() { g_Calls.push_back("wake"); }
void lcd_StandbyModeEnter() { g_Calls.push_back("standby"); }
void lcd_Cont_Control(u8 vp_Level, u8) { g_Calls.push_back("contrast " + std::to_string(vp_Level)); }
void dsc0_LcdCtrlReq(u16, u16) { g_Calls.push_back("lcd ctrl"); }
void dpw0_20EndCalibration() { g_Calls.push_back("end calibration"); }

namespace {

using namespace hecitest;

// Holds a byte copy of the message, because Recorder releases the original as soon as it is kept.
struct Seen {
  u8 v_To;
  t_OperationType v_Op;
  std::vector<u8> a_Msg;
};
std::vector<Seen> g_Seen;

// Copies v_Length bytes with the header included, so offsets into a_Msg count from the start of
// the message.
void Keep(const t_MsgHeader* m) {
  const u8* p = reinterpret_cast<const u8*>(m);
  g_Seen.push_back({rtk_IdentityProcess(m->s_Receiver), m->v_OperationType, std::vector<u8>(p, p + m->v_Length)});
}
// Stands in for a neighbouring task and never returns. It releases each message it receives once
// Keep has copied it; failed receives and other objects are skipped.
[[noreturn]] void Recorder(u8 vp_Task) {
  for (;;) {
    t_RtkObject o;
    if (RtkReceive(vp_Task, &o) != RTK_OK || o.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
    Keep(o.u_ReceivedObj.p_MessageAddress);
    RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
  }
}
const t_OperationDescriptor* RecordEnv(t_RtkObject* o) {
  if (o->v_TypeOfObj == RTK_OBJ_MESSAGE) Keep(o->u_ReceivedObj.p_MessageAddress);
  return nullptr;
}
// The default row is the only one, so ENV's messages reach RecordEnv whatever their operation.
const t_OperationDescriptor ka_Env[] = {{{RecordEnv}, nullptr, RTK_OP_DEFAULT}};

// Returns copies in order of arrival and removes nothing, so counts add up over a test unless
// g_Seen is cleared.
std::vector<Seen> Of(t_OperationType op) {
  std::vector<Seen> v;
  for (const Seen& s : g_Seen)
    if (s.v_Op == op) v.push_back(s);
  return v;
}

// A timer tick is two frames, about 9.23 ms: 1000 ms is 108.3 ticks, which rounds up to 109.
constexpr u64 TICK_NS = 2 * FRAME_NS;

class Cyc : public ChipTest {
 protected:
  void SetUp() override {
    ChipTest::SetUp();
    g_Calls.clear();
    g_Seen.clear();
    rtktest_HostProcess(PROCESS_CYC, s_env_CycProc);
    rtktest_HostProcess(PROCESS_ENV, ka_Env);
    // Both instances exist before task 5 starts to run the processes and before a test sends to
    // them.
    for (u8 p : {PROCESS_CYC, PROCESS_ENV}) {
      u8 i = 0;
      Rtk05_3CreateProcessInstance(p, &i);
    }
    env_SetMobileFlag(ENV_MOBILE_ON, true);
    StartTask(5, 200, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(5)); });
    for (u8 t : {4, 12, 15, 31}) StartTask(t, static_cast<u8>(60 + t), [t] { Recorder(t); });
  }
  // Without a body argument, T is the bare header. Running for half a tick lets the request be
  // handled while moving the clock by less than one tick, so the counts in the tests stay
  // meaningful.
  template <typename T = t_MsgHeader>
  static void ToCyc(t_OperationType op, const T& body = T{}) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_CYC), op, body);
    rtktest_RunFor(TICK_NS / 2);
  }
  static void Ticks(u64 n) { rtktest_RunFor(n * TICK_NS); }
  static void Mainlight(u32 active, u32 dim) {
    t_hen_MobiCycActiveMainlightReq r{};
    r.v_MainlightActiveTime = active;
    r.v_MainlightDimTime = dim;
    ToCyc(MOBI_CYC_ACTIVE_MAINLIGHT_REQ, r);
  }
  using Calls = std::vector<std::string>;
};

TEST_F(Cyc, MainLightOnDimmedThenFullyOffWithRecycle) {
  gv_MainContrastLevel = 3;
  Mainlight(1000, 2000);  // 109 and 217 ticks
  Ticks(3);
  EXPECT_EQ(g_Calls, (Calls{"main on 3", "contrast 0", "key on"}));
  EXPECT_TRUE(din5_Rd16(0xFFFF9502) & 4);
  g_Calls.clear();
  Ticks(108);  // a timer of n ticks ends at the (n + 1)th
  EXPECT_EQ(g_Calls, (Calls{"dim", "key off"}));
  EXPECT_FALSE(din5_Rd16(0xFFFF9502) & 4);
  g_Calls.clear();
  // Counted from the request, dimming falls at about tick 110 and full off some 218 ticks later,
  // near 328. The checks stand at 3 + 108 + 215 = 326, still nothing, and at 330.
  Ticks(215);
  EXPECT_TRUE(g_Calls.empty());
  Ticks(4);
  EXPECT_EQ(g_Calls, (Calls{"full off", "key off", "standby"}));
  ASSERT_EQ(Of(GC_DO_RECYCLE_REQ).size(), 1u);
  EXPECT_EQ(Of(GC_DO_RECYCLE_REQ)[0].v_To, PROCESS_GC);
  const auto st = Of(MOBI_CYC_MAINLIGHT_STATUS_IND);
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].v_To, PROCESS_MMI);
  // Byte 8 is the first one after the header; at() also fails the test if the message is no longer
  // than that.
  EXPECT_EQ(st[0].a_Msg.at(8), 0);
  // The next activation wakes the display.
  g_Calls.clear();
  Mainlight(CYC_NO_LIMIT, CYC_NO_LIMIT);
  // With no limit on either time, even 100000 ticks bring no dimming.
  Ticks(100000);
  EXPECT_EQ(g_Calls, (Calls{"wake", "main on 3", "contrast 0", "key on"}));
  ToCyc(MOBI_CYC_DEACTIVE_MAINLIGHT_REQ);
  Ticks(1000);
  EXPECT_EQ(g_Calls.back(), "standby");
  // g_Seen was not cleared, so the one recycle request is still that of the first full off: an
  // explicit switch-off adds none.
  EXPECT_EQ(Of(GC_DO_RECYCLE_REQ).size(), 1u);
}

TEST_F(Cyc, LowBatteryWithoutChargerKeepsTheLightOffButRunsTheTimers) {
  v_hen_LowBat_LcdControl = 1;
  Mainlight(1000, 500);
  // 1000 ms and 500 ms are 109 and 55 ticks, so 400 ticks cover both stages. The timers produce
  // their calls although "main on" never appears.
  Ticks(400);
  EXPECT_EQ(g_Calls, (Calls{"dim", "key off", "full off", "key off", "standby"}));
  EXPECT_EQ(Of(MOBI_CYC_MAINLIGHT_STATUS_IND).size(), 1u);
  // Key light refused while low, allowed off.
  g_Calls.clear();
  t_hen_MobiCycKeybacklightReq k{};
  k.v_KeyBacklgithReq = 1;
  ToCyc(MOBI_CYC_KEY_BACKLIGHT_REQ, k);
  k.v_KeyBacklgithReq = 0;
  ToCyc(MOBI_CYC_KEY_BACKLIGHT_REQ, k);
  EXPECT_EQ(g_Calls, (Calls{"key off"}));
  // With a charger the light comes on.
  g_Calls.clear();
  env_SetDeviceFlag(ENV_DEVICE_CHARGER, true);
  Mainlight(1000, 500);
  Ticks(3);
  // The display is in standby from the first phase, so the wake-up takes index 0 and the light
  // index 1.
  EXPECT_EQ(g_Calls.at(1), "main on 0");
}

TEST_F(Cyc, BacklightAndTheLightInACall) {
  t_hen_MobiCycActiveBacklightReq b{};
  b.v_BacklightActiveTime = 0;
  ToCyc(MOBI_CYC_ACTIVE_BACKLIGHT_REQ, b);
  Ticks(3);
  EXPECT_EQ(g_Calls, (Calls{"back off"}));  // not switched on, off after 1 tick
  g_Calls.clear();
  b.v_BacklightActiveTime = 1000;
  ToCyc(MOBI_CYC_ACTIVE_BACKLIGHT_REQ, b);
  Ticks(100);
  EXPECT_EQ(g_Calls, (Calls{"back on"}));
  // The 1000 ms timer runs for 109 ticks: at 100 the light is still on, at 120 it is off.
  Ticks(20);
  EXPECT_EQ(g_Calls, (Calls{"back on", "back off"}));
  // In-call 2 twice: the 10 s timer runs from the second.
  g_Calls.clear();
  t_hen_MobiEnvLcdOnInCallReq c{};
  c.v_Value = 2;
  ToCyc(MOBI_ENV_LCDON_INCALL_REQ, c);
  Ticks(500);
  ToCyc(MOBI_ENV_LCDON_INCALL_REQ, c);
  g_Calls.clear();
  // 10 s is 1084 ticks. Had the first request's timer gone on, it would have expired about 585
  // ticks into this wait, so silence up to 1080 proves the restart.
  Ticks(1080);
  EXPECT_TRUE(g_Calls.empty());
  Ticks(10);
  // The dim time of 0: no dimming, 1 tick to full off.
  EXPECT_EQ(g_Calls, (Calls{"key off", "full off", "key off"}));
  c.v_Value = 4;
  ToCyc(MOBI_ENV_LCDON_INCALL_REQ, c);
  ToCyc(HARI_CYC_SWITCH_OFF_AVDDSS_REQ);
  // 16 is the same user value, 0x10, that DspAndAudio in hen1start.cpp passes when it switches the
  // supply on.
  EXPECT_EQ(g_Calls.back(), "avddss off 16");
}

TEST_F(Cyc, RadioTemperatureEvery30sAndItsErrors) {
  ToCyc(CYC_START_RADIO_TEMP_TIMER_REQ);
  auto req = Of(MOBI_HA2D_READ_REQ);
  ASSERT_EQ(req.size(), 1u);
  t_Ha2dReadRequestMsg r{};
  std::memcpy(&r, req[0].a_Msg.data(), sizeof r);
  EXPECT_EQ(r.Body.v_RequestedAdc, 2u);
  EXPECT_EQ(r.Body.v_RequestId, 1);
  EXPECT_EQ(r.Body.v_RequesterId, PROCESS_CYC);
  EXPECT_EQ(r.Body.v_AdcMode, 1);
  // The first request goes out at once. 3250 ticks are 30 s, so the second is not yet due here and
  // arrives within the next two ticks.
  Ticks(3250);
  EXPECT_EQ(Of(MOBI_HA2D_READ_REQ).size(), 1u);
  Ticks(2);
  EXPECT_EQ(Of(MOBI_HA2D_READ_REQ).size(), 2u);
  ToCyc(CYC_STOP_RADIO_TEMP_TIMER_REQ);
  // Longer than a whole period, so a timer that was still running would have produced a third
  // request.
  Ticks(4000);
  EXPECT_EQ(Of(MOBI_HA2D_READ_REQ).size(), 2u);
  t_Ha2dReadConfirmMsg c{};
  c.Body = {2, 31000000, 1, 0};
  v_dpw_SumDeltaFoi = -7;
  ToCyc(MOBI_HA2D_READ_CNF, c);
  EXPECT_EQ(v_rf_RadioTemperature, 31000000);
  s32 d = 0;
  EXPECT_FALSE(hen7_71ReturnRadioTemperatureInDegree(&d));
  EXPECT_EQ(d, 31000000);
  // The sum of -7 arrives as 7: the magnitude is what gets added, together with one sample.
  EXPECT_EQ(v_dpw_CumulDeltaFoi, 7u);
  EXPECT_EQ(v_dpw_NbOfSample, 1u);
  const struct {
    u32 code, report;
  } k_Err[] = {{0, 0x3C074C00}, {0xFFFFFFFF, 0x3C074C01}, {3, 0x3C074C02}, {9, 0x3C074C03}};
  for (const auto& e : k_Err) {
    // Cleared on each pass, so that a report left by the previous code cannot satisfy the check.
    din3_GdClearReports();
    t_Ha2dReadErrorMsg m{};
    m.Body = {2, e.code, 1};
    ToCyc(MOBI_HA2D_READ_ERR, m);
    EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, e.report)) << e.code;
  }
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_CYC), rtk_MakeIdentity(0, PROCESS_CYC), CYC_TIMER_CALIBRATION);
  StartTask(7, 120, [] {
    // Expiry is delivered to task 5 after 2 ticks, well within the 5 that follow.
    RtkStartTimer(rtk_TimerIdentity(0, PROCESS_CYC, CYC_TIMER_CALIBRATION), 5, 2, RTK_TIMER_ONE_SHOT, 0);
  });
  Ticks(5);
  EXPECT_EQ(g_Calls.back(), "end calibration");
}

TEST_F(Cyc, PowerAmplifierIdentification) {
  u8* p = hfd2_30ReadBlockNameInRamImage(CYC_BLOCK_PA_IDENT);
  ASSERT_NE(p, nullptr);
  for (u8 bit : {0, 1}) {
    din3_GdClearReports();
    g_Seen.clear();
    // p points into the RAM image of the parameter store, so writing byte 3 changes what the
    // process reads on the next request.
    p[3] = bit;
    ToCyc(CYC_READ_PA_IDENT_REQ);
    Ticks(1);
    EXPECT_EQ(v_hen_PA_TypeSource2, bit);
    EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, bit ? 0x3C071B01 : 0x3C071B00));
    ASSERT_EQ(Of(CYC_READ_PA_IDENT_CNF).size(), 1u);
    EXPECT_EQ(Of(CYC_READ_PA_IDENT_CNF)[0].v_To, PROCESS_ENV);
  }
}

TEST_F(Cyc, DebugStatisticsRecordFromTheStoreAndTheClock) {
  ToCyc(CYC_DEBUG_REQ);
  const auto rd = Of(MOBI_FMM_READ_BLOCKNAME_REQ);
  ASSERT_EQ(rd.size(), 1u);
  // The block name travels low byte first in the message, while the statistics record itself is
  // big-endian, as the check on byte 12 below shows.
  EXPECT_EQ(rd[0].a_Msg[8] | rd[0].a_Msg[9] << 8, CYC_BLOCK_STATISTICS);
  t_hee_GSMstring stored{};
  stored.v_hee_SleptTime = 0x01020304;
  stored.v_hee_OldBatteryDay = 2;
  stored.v_hee_OldBatteryHour = 3;
  stored.v_hee_OldBatteryMin = 4;
  stored.a_hee_LevelTime[0] = 0x1111;
  t_fmm_ReadBlockNameCnf cnf{};
  cnf.v_BlockName = CYC_BLOCK_STATISTICS;
  cyc_EncodeGSMstring(stored, cnf.a_Data);
  s_clk_DateTimeCurrent.v_Date = 14;
  s_clk_DateTimeCurrent.v_Hour = 23;
  s_clk_DateTimeCurrent.v_Minute = 59;
  ToCyc(MOBI_FMM_READ_BLOCKNAME_CNF, cnf);
  auto sv = Of(MOBI_FMM_SAVE_BLOCKNAME_REQ);
  ASSERT_EQ(sv.size(), 1u);
  t_hee_GSMstring first = cyc_DecodeGSMstring(&sv[0].a_Msg[12]);
  EXPECT_EQ(sv[0].a_Msg[12], 0x01);  // big-endian
  EXPECT_EQ(first.v_hee_SleptTime, 0x01020304u);
  EXPECT_EQ(first.a_hee_LevelTime[0], 0x1111);
  // The first save keeps the stored old time 2, 3, 4 and takes the new one from the clock: day 14,
  // 23:59.
  EXPECT_EQ((std::vector<u8>{first.v_hee_OldBatteryDay, first.v_hee_OldBatteryHour, first.v_hee_OldBatteryMin,
                             first.v_hee_NewBatteryDay, first.v_hee_NewBatteryHour, first.v_hee_NewBatteryMin}),
            (std::vector<u8>{2, 3, 4, 14, 23, 59}));
  EXPECT_EQ(v_hen_DebugTimer, 15);
  // A minute later: the new figures and the time since the first save.
  s_clk_DateTimeCurrent.v_Date = 15;
  s_clk_DateTimeCurrent.v_Hour = 1;
  s_clk_DateTimeCurrent.v_Minute = 2;
  v_dpw_SleptTimeNew = 77;
  // 6500 ticks are 60 s, enough for the debug timer to bring about the second save.
  Ticks(6500);
  sv = Of(MOBI_FMM_SAVE_BLOCKNAME_REQ);
  ASSERT_EQ(sv.size(), 2u);
  const t_hee_GSMstring later = cyc_DecodeGSMstring(&sv[1].a_Msg[12]);
  EXPECT_EQ(later.v_hee_SleptTime, 77u);
  EXPECT_EQ(later.a_hee_LevelTime[0], 0);
  // From day 14, 23:59 to day 15, 01:02 is 0 days, 1 hour and 3 minutes, so the day change is
  // carried correctly into the difference.
  EXPECT_EQ((std::vector<u8>{later.v_hee_OldBatteryDay, later.v_hee_OldBatteryHour, later.v_hee_OldBatteryMin}),
            (std::vector<u8>{0, 1, 3}));
}

TEST_F(Cyc, UnexpectedEventsAndShortMessages) {
  ToCyc(0x09FF);
  // The low half of this report carries the operation: 0x09FF here, 0x0910 for the short
  // main-light request below.
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3C6E09FF));
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3C076D01));
  din3_GdClearReports();
  ToCyc(MOBI_CYC_ACTIVE_MAINLIGHT_REQ);  // no body
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3C6E0910));
  // The length is checked before the body is used: a request without its body must not reach the
  // light.
  EXPECT_TRUE(g_Calls.empty());
}

}  // namespace
