// The battery process against a battery model: the test answers HA2D's
// requests from a voltage and a temperature it sets over virtual time,
// plays ENV and the chip's charger (stand-in registers 20, 36-38 and the
// charger interrupt), and reads the bars ENV is told.
#include <cstring>
#include <vector>

#include "ha2d.h"
#include "hbat.h"
#include "hecitest.h"
#include "hfdbat.h"
#include "hostpmic.h"
#include "rtke.h"

namespace {

using namespace hecitest;

// Exercises the battery process in virtual time with both of its partners replaced by small tasks.
// Converter answers read requests from g_Battery and logs them in g_Requests, while EnvRecorder
// keeps what ENV receives in g_Env. A test changes g_Battery, sends operations with ToHbat, lets
// time pass with Ticks, and then checks levels, reports, registers and the state table in force.
// The three globals outlive a fixture, so SetUp resets them before it starts the tasks.
struct Battery {
  s32 v_Volts = 3900000;
  s32 v_Temp = 25000000;
  s32 v_NextVolts = 0, v_NextTemp = 0;  // one answer only, when not 0
};
Battery g_Battery;

// The arrival time is kept with the request so that tests can check the measuring rhythm.
struct Sent {
  u64 v_Ns;
  t_Ha2dReadRequest r;
};
std::vector<Sent> g_Requests;
// a_Msg holds the whole message with its header, so the body starts at byte 8.
struct Env {
  t_OperationType v_Op;
  std::vector<u8> a_Msg;
};
std::vector<Env> g_Env;

[[noreturn]] void Converter() {
  for (;;) {
    t_RtkObject o;
    if (RtkReceive(4, &o) != RTK_OK || o.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
    const auto* m = reinterpret_cast<const t_Ha2dReadRequestMsg*>(o.u_ReceivedObj.p_MessageAddress);
    // Copied out because the message memory is released on the next line and the request is still
    // needed for the answer.
    const t_Ha2dReadRequest r = m->Body;
    RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
    g_Requests.push_back({hostcpu_Now(), r});
    t_Ha2dReadConfirmMsg c{};
    // Channel 2 is the temperature and channel 3 the battery type, which reads 0 here; other
    // channels give the voltage.
    s32 v = r.v_RequestedAdc == 2 ? g_Battery.v_Temp : r.v_RequestedAdc == 3 ? 0 : g_Battery.v_Volts;
    // A reference, so that clearing it below uses up the one-time answer. For channel 3 it refers
    // to the voltage's, which is why that channel is excluded below: a type request must not
    // consume a pending voltage.
    s32& next = r.v_RequestedAdc == 2 ? g_Battery.v_NextTemp : g_Battery.v_NextVolts;
    if (r.v_RequestedAdc != 3 && next != 0) {
      v = next;
      next = 0;
    }
    // The request's id and measuring time go back unchanged, so the process can match the answer
    // to what it asked for.
    c.Body = {r.v_RequestedAdc, v, r.v_RequestId, r.v_MeasTime};
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HA2D), rtk_MakeIdentity(0, r.v_RequesterId), MOBI_HA2D_READ_CNF, c);
  }
}

[[noreturn]] void EnvRecorder() {
  for (;;) {
    t_RtkObject o;
    if (RtkReceive(5, &o) != RTK_OK || o.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
    t_MsgHeader* m = o.u_ReceivedObj.p_MessageAddress;
    const u8* p = reinterpret_cast<const u8*>(m);
    // The bytes are copied before the release, as p points into the kernel's message.
    g_Env.push_back({m->v_OperationType, std::vector<u8>(p, p + m->v_Length)});
    RtkReleaseMemory(m);
  }
}

struct Level {
  u8 v_Level, v_InCharge, v_Low, v_90;
  bool operator==(const Level&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Level& l) {
  return o << "{" << int(l.v_Level) << "," << int(l.v_InCharge) << "," << int(l.v_Low) << "," << int(l.v_90) << "}";
}

// Takes the level messages alone, in order of arrival. Bytes 8 to 11 are the level, the charge
// state, the low flag and the 90 flag.
std::vector<Level> Levels() {
  std::vector<Level> v;
  for (const Env& e : g_Env)
    if (e.v_Op == MOBI_HBAT_CHARGE_LEVEL_IND) v.push_back({e.a_Msg[8], e.a_Msg[9], e.a_Msg[10], e.a_Msg[11]});
  return v;
}
size_t Count(t_OperationType op) {
  size_t n = 0;
  for (const Env& e : g_Env) n += e.v_Op == op;
  return n;
}
// Keeps the order in which the reports were made, which some tests compare exactly.
std::vector<u32> Reports(u8 level) {
  std::vector<u32> v;
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Level == level) v.push_back(din3_GdReport(i).v_Code);
  return v;
}

// A kernel tick lasts two frames. The tests count in ticks: about 6500 of them make a minute.
constexpr u64 TICK_NS = 2 * FRAME_NS;

class Hbat : public ChipTest {
 protected:
  enum : u8 { LINE_CHIP = 20 };
  void SetUp() override {
    ChipTest::SetUp();
    g_Battery = {};
    g_Requests.clear();
    g_Env.clear();
    // Starts from the default battery parameters, since the level thresholds the tests expect
    // depend on them.
    std::memcpy(s_hee_BatParam, s_hee_DefaultBatParam.data(), sizeof s_hee_BatParam);
    v_heci_OwnTaskNbr = 22;
    rtktest_SetInterrupt(LINE_CHIP, 4, heci0_29InterruptFct);
    // The interrupt line is raised when the chip's output goes on; its going off is ignored.
    hostpmic_SetIntListener([](bool on) {
      if (on) hostcpu_RaiseLine(LINE_CHIP);
    });
    rtktest_HostProcess(PROCESS_HBAT, s_hbat_INIT);
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_HBAT, &vl_Instance);
    StartTask(17, 80, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(17)); });
    StartTask(4, 210, [] { Converter(); });
    StartTask(5, 200, [] { EnvRecorder(); });
  }
  static void Ticks(u64 n) { rtktest_RunFor(n * TICK_NS); }
  // Without a body argument a bare message header is sent, which is enough for operations that
  // carry no data.
  template <typename T = t_MsgHeader>
  static void ToHbat(t_OperationType op, const T& body = T{}) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ENV), rtk_MakeIdentity(0, PROCESS_HBAT), op, body);
  }
  static const t_OperationDescriptor* State() {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_HBAT, 0, &s);
    return s;
  }
  // A normal start: initialisation, then the discharge it begins itself.
  static void Start() {
    t_hbat_InitReq r{};
    ToHbat(MOBI_HBAT_INIT_REQ, r);
    Ticks(1);
  }
  // Runs until the next level is reported (at most vp_Max ticks).
  static bool NextLevel(u64 vp_Max = 20000) {
    // Compares against the count at entry, so levels reported earlier do not end the wait. Time
    // moves in steps of 10 ticks, so the return can come up to 10 ticks after the report.
    const size_t n = Levels().size();
    for (u64 t = 0; t < vp_Max; t += 10) {
      Ticks(10);
      if (Levels().size() > n) return true;
    }
    return false;
  }
  // A detection of 0 makes the process refuse the charge.
  static void Charge(u8 detection = 1) {
    t_hbat_StartChargeReq r{};
    r.v_ChargerDetection = detection;
    ToHbat(MOBI_HBAT_START_CHARGE_REQ, r);
    Ticks(1);
  }
};

TEST_F(Hbat, StartMeasuresFirstAt4TicksThenEvery3AndShowsNoLevelBefore16Samples) {
  Start();
  Ticks(1);
  EXPECT_EQ(State(), s_hbat_DISCHARGE);
  ASSERT_EQ(Count(MOBI_HBAT_INIT_CNF), 1u);
  EXPECT_EQ((std::vector<u8>{g_Env[0].a_Msg[8], g_Env[0].a_Msg[9], g_Env[0].a_Msg[10]}), (std::vector<u8>{0, 0, 0}));
  // The type is read raw, the temperature converted.
  ASSERT_GE(g_Requests.size(), 3u);
  EXPECT_EQ(g_Requests[0].r.v_RequestedAdc, 3u);
  EXPECT_EQ(g_Requests[0].r.v_AdcMode, 0);
  EXPECT_EQ(g_Requests[1].r.v_RequestedAdc, 2u);
  EXPECT_EQ(g_Requests[2].r.v_RequestedAdc, 0u);  // the discharge's first
  EXPECT_EQ(v_hbat_StateOfChargeLevel, 255);
  // The zero point for the times below; this first request itself is not among the sixteen
  // counted.
  const u64 t0 = g_Requests[2].v_Ns;
  // Voltage requests: one per measurement, the first after 4 ticks, then
  // every 3 (a one-shot kernel timer of n ticks expires at the (n + 1)th
  // tick: 5, 9, 13 ...); the sixteenth sample gives the first level.
  u64 vl_Level = 0;
  while (Levels().empty() && hostcpu_Now() < t0 + 100 * TICK_NS) Ticks(1);
  // 3.90 V is averaged as 3.93 V, because 30 mV are added while the level is unknown.
  ASSERT_EQ(Levels(), (std::vector<Level>{{15, 0, 0, 0}}));
  vl_Level = (hostcpu_Now() - t0 + TICK_NS / 2) / TICK_NS;
  // The sixteenth request is due at tick 5 + 4 * 15 = 65. One tick of tolerance is left because
  // the loop above looks once per tick.
  EXPECT_NEAR(static_cast<double>(vl_Level), 5 + 4 * 15, 1);
  EXPECT_EQ(v_hbat_StateOfChargeLevel, 15);
  // Adding half a tick before the division rounds to the nearest tick instead of cutting off.
  std::vector<u64> at;
  for (const Sent& s : g_Requests)
    if (s.r.v_RequestedAdc == 0 && s.v_Ns > t0) at.push_back((s.v_Ns - t0 + TICK_NS / 2) / TICK_NS);
  ASSERT_EQ(at.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(at[i], 5 + 4 * i) << i;
  for (const Sent& s : g_Requests) EXPECT_EQ(s.r.v_RequesterId, PROCESS_HBAT);
  // Next measurement 60 s later.
  const size_t n = g_Requests.size();
  // Stops just short of the minute to show that nothing is measured early; the 110 ticks after it
  // cross the mark.
  Ticks(6400);
  EXPECT_EQ(g_Requests.size(), n);
  Ticks(110);
  EXPECT_GT(g_Requests.size(), n);
}

TEST_F(Hbat, FirstLevelFromTheAverageAndTheThresholds) {
  // The 30 mV apply from 3.65 V to 4.20 V, so the cases at 3.60 V and below are judged at the
  // voltage set.
  const struct {
    s32 volts;
    Level want;
    bool empty;
  } k_Cases[] = {
      {3900000, {15, 0, 0, 0}, false}, {3750000, {10, 0, 0, 0}, false},  // 3.75 V reads 3.78 V (L3 exactly)
      {3600000, {5, 0, 0, 0}, false},  {3400000, {0, 0, 1, 0}, false},
      {3350000, {0, 0, 1, 0}, true},   // L0 exactly: switch off
  };
  for (const auto& c : k_Cases) {
    // SetUp and TearDown are called by hand to give each voltage a fresh process; a level already
    // known would change both the compensation and the thresholds.
    SetUp();
    g_Battery.v_Volts = c.volts;
    Start();
    ASSERT_TRUE(NextLevel()) << c.volts;
    EXPECT_EQ(Levels().back(), c.want) << c.volts;
    EXPECT_EQ(Count(MOBI_HBAT_BATTERY_LOW_IND), c.empty ? 1u : 0u) << c.volts;
    TearDown();
  }
}

TEST_F(Hbat, HysteresisKeepsAFallenLevel) {
  g_Battery.v_Volts = 3600000;
  Start();
  ASSERT_TRUE(NextLevel());
  EXPECT_EQ(Levels().back(), (Level{5, 0, 0, 0}));
  // Having fallen to 5, the level finds the thresholds above it raised, so a small recovery of the
  // voltage does not lift it.
  EXPECT_EQ(v_hbt1_DischargeLevel2, 4170000);
  EXPECT_EQ(v_hbt1_DischargeLevel3, 4280000);
  g_Battery.v_Volts = 3500000;
  ASSERT_TRUE(NextLevel(200000));
  EXPECT_EQ(Levels().back(), (Level{0, 0, 1, 0}));
  EXPECT_EQ(v_hbt1_DischargeLevel1, 4020000);
  // The voltage that gave level 5 at first now lies well under the raised first threshold of 4.02
  // V, so the level stays at 0.
  g_Battery.v_Volts = 3600000;
  Ticks(400000);  // an hour
  // The two are the first 5 and the 0 after the fall; the hour adds none.
  EXPECT_EQ(Levels().size(), 2u);
  EXPECT_EQ(v_hbat_StateOfChargeLevel, 0);
  EXPECT_EQ(Count(MOBI_HBAT_BATTERY_LOW_IND), 0u);
}

TEST_F(Hbat, VoltageJumpsAreReplacedUntil16InARowThenAveragingRestarts) {
  Start();
  ASSERT_TRUE(NextLevel());
  EXPECT_EQ(Levels().back(), (Level{15, 0, 0, 0}));
  din3_GdClearReports();
  // 3.40 V: 0.5 V under the average; each sample is replaced and reported,
  // the sixteenth in a row starts a fresh average that takes them.
  g_Battery.v_Volts = 3400000;
  ASSERT_TRUE(NextLevel(200000));
  const auto r = Reports(DIN_GD_NON_BLOCKING);
  // Fifteen and not sixteen, because the sixteenth jump restarts the averaging and returns before
  // its report.
  EXPECT_EQ(std::count(r.begin(), r.end(), 0x700529E0u), 15);
  EXPECT_EQ(v_hbat_GetNewADCValue, 1);
  // Straight from 15 to 0: L1, L2 and L3 raised.
  EXPECT_EQ(Levels().back(), (Level{0, 0, 1, 0}));
  EXPECT_EQ(v_hbt1_DischargeLevel1, 4020000);
  EXPECT_EQ(v_hbt1_DischargeLevel2, 4170000);
  EXPECT_EQ(v_hbt1_DischargeLevel3, 4280000);
  // No longer filtered: a jump up goes straight into the average.
  din3_GdClearReports();
  // 4.40 V is inside the 2.5 V to 5.0 V range, so with the jump check switched off there is
  // nothing left to report.
  g_Battery.v_Volts = 4400000;
  Ticks(11000);
  EXPECT_TRUE(Reports(DIN_GD_NON_BLOCKING).empty());
  EXPECT_EQ(v_hbat_CurrentVoltage1, 4400000 - 40000);  // the low battery's compensation
}

TEST_F(Hbat, HighVoltageSampleReplacedByTheAverage) {
  Start();
  ASSERT_TRUE(NextLevel());
  din3_GdClearReports();
  // The limit is 3.93 V + 0.3 V = 4.23 V, so this sample is out and 3.93 V is stored in its place.
  g_Battery.v_NextVolts = 4330000;  // 0.4 V above the 3.93 V average, once
  Ticks(6600);
  EXPECT_EQ(Reports(DIN_GD_NON_BLOCKING), (std::vector<u32>{0x700529E1}));
  for (s32 v : a_hbat_Voltage1Values) EXPECT_LT(v, 4000000);
  // The jump raised the count to 1 and the next normal sample took it off again.
  EXPECT_EQ(v_hbt5_VoltageUpperRangeCnt, 0u);
}

TEST_F(Hbat, TemperatureFilter) {
  Start();
  ASSERT_TRUE(NextLevel());
  din3_GdClearReports();
  // Cleared first so that the value read back below must come from the filter.
  hostpmic_Poke(20, 0);
  // 80 degrees lies above the limit of 75, so it is refused before the jump check and is not
  // counted as a jump.
  g_Battery.v_NextTemp = 80000000;
  Ticks(6600);
  EXPECT_EQ(Reports(DIN_GD_NON_BLOCKING), (std::vector<u32>{0x70052C01}));
  EXPECT_EQ(hostpmic_Peek(20), 0xF1);
  EXPECT_EQ(v_hbat_CurrentTemperature, 25000000);
  // 12 degrees off: each rejected value is measured again at once; rejected
  // six times, the seventh accepted.
  din3_GdClearReports();
  // 37 degrees is 12 away from the average of 25, more than the 10 allowed, though well inside the
  // absolute range.
  g_Battery.v_Temp = 37000000;
  Ticks(6600);
  EXPECT_EQ(v_hbat_CurrentTemperature, 37000000);
  EXPECT_EQ(Reports(DIN_GD_NON_BLOCKING), std::vector<u32>(6, 0x70052C02));
  // Accepting the seventh value set the count back to 0.
  EXPECT_EQ(v_hbt5_TemperatureFilterCnt, 0);
}

TEST_F(Hbat, CallsMeasureInABurstAndRestartTheCycle) {
  Start();
  ASSERT_TRUE(NextLevel());
  // Emptied so that index 0 below is the first request the call causes.
  g_Requests.clear();
  ToHbat(ENV_COM_IN_PROGRESS_IND);
  Ticks(1);
  ASSERT_FALSE(g_Requests.empty());
  EXPECT_EQ(g_Requests[0].r.v_MeasTime, 2);
  EXPECT_EQ(v_hbat_Status & 1, 1);
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x70011900));  // the burst value is not used
  // 4 ticks later the discharge restarts with the level known: 30 s.
  Ticks(5);
  const size_t n = g_Requests.size();
  // Just under 30 s, so no cycle measurement may have been made yet.
  Ticks(3240);
  EXPECT_EQ(g_Requests.size(), n);
  ToHbat(ENV_COM_RELEASED_IND);
  Ticks(1);
  EXPECT_EQ(v_hbat_Status & 1, 0);
  // Start discharge again: nothing.
  ToHbat(MOBI_HBAT_START_DISCHARGE_REQ);
  Ticks(1);
  EXPECT_EQ(State(), s_hbat_DISCHARGE);
}

TEST_F(Hbat, ErrorsAndUnexpectedEvents) {
  // The three messages are handled in INIT: the converter error is reported as blocking, the other
  // two as non-blocking.
  ToHbat(MOBI_HA2D_READ_ERR, t_Ha2dReadErrorMsg{});
  ToHbat(ENV_COM_IN_PROGRESS_IND);  // in INIT: burst measurement, no report
  ToHbat(0x3A77);
  Ticks(1);
  EXPECT_EQ(Reports(DIN_GD_BLOCKING), (std::vector<u32>{0x70010100}));
  // The first code belongs to the burst answer; the unknown operation leaves the pair that
  // follows.
  EXPECT_EQ(Reports(DIN_GD_NON_BLOCKING), (std::vector<u32>{0x70011900, 0x700100FF, 0x70010000}));
  Start();
  din3_GdClearReports();
  // The discharge table has no row for a second initialisation, so it falls through to the default
  // row.
  ToHbat(MOBI_HBAT_INIT_REQ, t_hbat_InitReq{});
  Ticks(1);
  EXPECT_EQ(Reports(DIN_GD_NON_BLOCKING), (std::vector<u32>{0x70010000, 0x70010001}));
}

TEST_F(Hbat, ChargeProgramsTheChargerAndClimbsWithoutFalling) {
  g_Battery.v_Volts = 3600000;
  g_Battery.v_Temp = 30000000;
  // Bit 0x40 is set beforehand to show that starting the charge clears it.
  hostpmic_Poke(36, 0x40);
  Start();
  // Too short for sixteen samples, so the charge begins with the level still at 255.
  Ticks(20);  // before any level
  Charge();
  EXPECT_EQ(State(), s_hbat_CCCV_CHARGE);
  EXPECT_EQ(hostpmic_Peek(36), 0x0D);
  EXPECT_EQ(hostpmic_Peek(37), 0x52);
  EXPECT_EQ(heci0_31GetInterruptStatus(HBAT_CHARGER_SOURCE), HBAT_CHARGER_SOURCE);
  ASSERT_EQ(Levels(), (std::vector<Level>{{255, 1, 0, 0}}));
  EXPECT_EQ(v_hbat_RemainingTimeForFullCharge, 1944001);
  ASSERT_TRUE(NextLevel());
  EXPECT_EQ(Levels().back(), (Level{5, 1, 0, 0}));
  // A lower voltage during the charge must not take the shown level down.
  g_Battery.v_Volts = 3300000;
  Ticks(30000);
  EXPECT_EQ(v_hbat_StateOfChargeStatus.v_BatLevel, 5);
  // A higher voltage does move the level, from 5 to 10.
  g_Battery.v_Volts = 3700000;
  ASSERT_TRUE(NextLevel(30000));
  EXPECT_EQ(Levels().back().v_Level, 10);
  // Register 38: 0x04 nothing, 0x00 full.
  hostpmic_ChargerEvent(0x04);
  Ticks(5);
  EXPECT_EQ(State(), s_hbat_CCCV_CHARGE);
  hostpmic_ChargerEvent(0x00);
  Ticks(5);
  EXPECT_EQ(Levels().back(), (Level{20, 0, 0, 1}));
  // Bit 0 of register 36 is the charger's on bit: off once full.
  EXPECT_EQ(hostpmic_Peek(36) & 1, 0);
  // Unplugged: back to the discharge with the charger off.
  ToHbat(MOBI_HBAT_START_DISCHARGE_REQ);
  Ticks(1);
  EXPECT_EQ(State(), s_hbat_DISCHARGE);
  // The level of 20 outlasts unplugging, while the 90 flag is cleared.
  EXPECT_EQ(Levels().back(), (Level{20, 0, 0, 0}));
}

TEST_F(Hbat, ChargerVoltageFaultSuspendsUntilUnplugged) {
  Start();
  Charge();
  hostpmic_ChargerEvent(0x18);
  Ticks(5);
  EXPECT_EQ(State(), s_hbat_SUSPENDED_CHARGE);
  EXPECT_EQ(Levels().back(), (Level{15, 0, 0, 1}));
  EXPECT_EQ(hostpmic_Peek(36) & 1, 0);
  // About a quarter of an hour: this suspension does not end by itself, unlike the one for
  // temperature.
  Ticks(100000);
  EXPECT_EQ(State(), s_hbat_SUSPENDED_CHARGE);
  ToHbat(MOBI_HBAT_START_DISCHARGE_REQ);
  Ticks(1);
  EXPECT_EQ(State(), s_hbat_DISCHARGE);
}

TEST_F(Hbat, HotBatterySuspendsAndRestartsBetween0And42) {
  Start();
  Charge();
  g_Battery.v_Temp = 60000000;
  Ticks(1000);
  EXPECT_EQ(State(), s_hbat_SUSPENDED_CHARGE);
  EXPECT_EQ(hostpmic_Peek(36) & 1, 0);
  // Read from the message, because the shared status drops the 2 as soon as it is reported.
  EXPECT_EQ(Levels().back().v_InCharge, 2);
  // Cooler, but still above the 42 degrees at which the charge may restart.
  g_Battery.v_Temp = 45000000;
  Ticks(5000);
  EXPECT_EQ(State(), s_hbat_SUSPENDED_CHARGE);
  g_Battery.v_Temp = 40000000;
  Ticks(2000);
  EXPECT_EQ(State(), s_hbat_CCCV_CHARGE);
  EXPECT_EQ(hostpmic_Peek(36) & 1, 1);
}

TEST_F(Hbat, SecurityTimerSuspendsAtLevel20AndTheDropRestartsTheCharge) {
  g_Battery.v_Volts = 4150000;
  Start();
  Charge();
  // Ends just before the security time of 1944001 ticks, about five hours; the 200 ticks that
  // follow cross it.
  Ticks(1944001 - 100);
  EXPECT_EQ(State(), s_hbat_CCCV_CHARGE);
  Ticks(200);
  EXPECT_EQ(State(), s_hbat_SUSPENDED_CHARGE);
  EXPECT_EQ(Levels().back(), (Level{20, 0, 0, 1}));
  Ticks(10000);
  EXPECT_EQ(State(), s_hbat_SUSPENDED_CHARGE);
  // 0.15 V lower than during the charge, enough of a drop to start it again.
  g_Battery.v_Volts = 4000000;
  Ticks(5000);
  EXPECT_EQ(State(), s_hbat_CCCV_CHARGE);
}

TEST_F(Hbat, ChargeRefusedWithoutDetectionAndCallsUnexpectedWhileCharging) {
  Start();
  Charge(0);
  EXPECT_EQ(Reports(DIN_GD_BLOCKING), (std::vector<u32>{0x70010200}));
  EXPECT_EQ(State(), s_hbat_DISCHARGE);
  // A value other than 1 is accepted as detection too.
  Charge(3);
  din3_GdClearReports();
  ToHbat(ENV_COM_IN_PROGRESS_IND);
  ToHbat(ENV_COM_RELEASED_IND);
  Ticks(1);
  // Both call indications reach the default row while charging, and each leaves a pair of reports.
  EXPECT_EQ(Reports(DIN_GD_NON_BLOCKING), (std::vector<u32>{0x7001000F, 0x70010000, 0x70010010, 0x70010000}));
}

}  // namespace
