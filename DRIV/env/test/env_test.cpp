// The environment's start sequence against its neighbours' messages: the
// test answers for the parameter store, the medium manager, the
// application area and the battery process; the chip process and the I2C
// driver run on the chip stand-in.
#include <cstring>
#include <vector>

#include "din0state.h"
#include "din2ctl.h"
#include "din5reg.h"
#include "hecitest.h"
#include "hen.h"
#include "dpw.h"
#include "dsp.h"
#include "hacd.h"
#include "l1s.h"
#include "look.h"
#include "settings.h"
#include "tatmain.h"
#include "hfdfmm.h"
#include "hostpmic.h"

// Calls of the neighbours' services that the start sequence makes.
struct t_Calls {
  u32 DSP7_0InitAll, tat0_05TatConfiguration, tat0_07TatModeDisplay, tat1_02BackGroundLoop;
} g_Calls;
void DSP7_0InitAll(u32) { ++g_Calls.DSP7_0InitAll; }
void tat0_05TatConfiguration() { ++g_Calls.tat0_05TatConfiguration; }
void tat0_07TatModeDisplay() { ++g_Calls.tat0_07TatModeDisplay; }
void tat1_02BackGroundLoop(u8, u8) { ++g_Calls.tat1_02BackGroundLoop; }

namespace {

using namespace hecitest;

struct Seen {
  u8 v_From, v_To;
  t_OperationType v_Op;
  std::vector<u8> a_Body;
};
std::vector<Seen> g_Seen;

[[noreturn]] void Recorder(u8 vp_Task) {
  for (;;) {
    t_RtkObject sl_Object;
    if (RtkReceive(vp_Task, &sl_Object) != RTK_OK || sl_Object.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
    t_MsgHeader* pl_Msg = sl_Object.u_ReceivedObj.p_MessageAddress;
    const u8* pl_Bytes = reinterpret_cast<const u8*>(pl_Msg);
    g_Seen.push_back({rtk_IdentityProcess(pl_Msg->s_Transmitter), rtk_IdentityProcess(pl_Msg->s_Receiver),
                      pl_Msg->v_OperationType,
                      std::vector<u8>(pl_Bytes + sizeof(t_MsgHeader), pl_Bytes + pl_Msg->v_Length)});
    RtkReleaseMemory(pl_Msg);
  }
}

// The cyclic process as far as the start sequence needs it: it answers the
// power-amplifier identity request with an empty answer.
const t_OperationDescriptor* CycAnswer(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Request = pp_Object->u_ReceivedObj.p_MessageAddress;
  auto* pl_Answer = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_MsgHeader)));
  pl_Answer->v_Length = sizeof(t_MsgHeader);
  Rtk05_2SendMsgToProcess(pl_Request->s_Receiver, pl_Request->s_Transmitter, 0x0999, pl_Answer);
  return nullptr;
}
const t_OperationDescriptor ka_Cyc[] = {{{CycAnswer}, nullptr, 0x0998}, {{nullptr}, nullptr, RTK_OP_DEFAULT}};

class EnvTest : public ChipTest {
 protected:
  void SetUp() override {
    ChipTest::SetUp();
    g_Seen.clear();
    g_Calls = {};
    rtktest_HostProcess(PROCESS_CYC, ka_Cyc);
    rtktest_HostProcess(PROCESS_ENV, s_env_Init);
    for (u8 p : {PROCESS_CYC, PROCESS_ENV, PROCESS_HACD}) {
      u8 vl_Instance = 0;
      Rtk05_3CreateProcessInstance(p, &vl_Instance);
    }
    // FMM, MIS, CLK and ACC, EDP, HBAT, MEA.
    u8 vl_Prio = 150;
    for (u8 t : {12, 8, 11, 15, 17, 23}) StartTask(t, vl_Prio++, [t] { Recorder(t); });
    StartTask(5, 200, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(5)); });
  }

  static void ToEnv(u8 vp_From, t_OperationType vp_Op, std::vector<u8> vp_Body = {}) {
    const u16 vl_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
    t_MsgHeader* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Length));
    pl_Msg->v_Length = vl_Length;
    if (!vp_Body.empty()) std::memcpy(pl_Msg + 1, vp_Body.data(), vp_Body.size());
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_ENV), vp_Op, pl_Msg);
    rtktest_RunFor(50 * MS);
  }
  static void Start(t_OperationType vp_Request) { ToEnv(PROCESS_ENV, vp_Request); }
  static std::vector<u8> Sections(u32 vp_Mask) {
    std::vector<u8> v(4);
    std::memcpy(v.data(), &vp_Mask, 4);
    return v;
  }
  // Last message seen with that operation (none: an empty record).
  static Seen Last(t_OperationType vp_Op) {
    for (auto it = g_Seen.rbegin(); it != g_Seen.rend(); ++it)
      if (it->v_Op == vp_Op) return *it;
    return {};
  }
  static u32 Count(t_OperationType vp_Op) {
    u32 n = 0;
    for (const Seen& s : g_Seen) n += s.v_Op == vp_Op;
    return n;
  }
  static const t_OperationDescriptor* State() {
    const t_OperationDescriptor* pl_State = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_ENV, 0, &pl_State);
    return pl_State;
  }
  // The answers of the normal chain up to the defence log.
  static void AnswerUpToDefenceLog(u8 vp_Errors, u8 vp_Index) {
    ToEnv(PROCESS_FMM, MOBI_FMM_INIT_PARAM_CNF, Sections(0x00008000));
    ToEnv(PROCESS_FMM, MOBI_FMM_INIT_PARAM_CNF, Sections(0x1FFF7FFF));
    ToEnv(PROCESS_MIS, MOBI_MIS_MEDIUM_MANAGER_INIT_CNF);
    ToEnv(PROCESS_MEA, MOBI_ENV_MEA_INIT_RSP);
    std::vector<u8> vl_Cnf(4 + FMM_BLOCK_DATA, 0);
    vl_Cnf[0] = 0x01;
    vl_Cnf[1] = 0x0E;
    vl_Cnf[4] = vp_Errors;
    vl_Cnf[5] = vp_Index;
    ToEnv(PROCESS_FMM, MOBI_FMM_READ_BLOCKNAME_CNF, vl_Cnf);
  }
};

TEST_F(EnvTest, NormalPowerOnPassesTheSixAnswersInOrder) {
  v_din_PowerOnCause = 1;
  Start(HARI_ENV_INIT_ON_REQ);
  EXPECT_EQ(hostpmic_Peek(43), 1);
  EXPECT_EQ(hostpmic_Peek(18), 0x29);
  EXPECT_EQ(gv_MainContrastLevel, 5);
  ASSERT_EQ(g_Seen.size(), 2u);
  EXPECT_EQ(g_Seen[0].v_Op, MOBI_FMM_INIT_START_MODE_IND);
  EXPECT_EQ(g_Seen[0].a_Body[0], 0);
  EXPECT_EQ(g_Seen[1].v_Op, MOBI_FMM_INIT_PARAM_REQ);
  EXPECT_EQ(g_Seen[1].a_Body, Sections(0x00008000));

  ToEnv(PROCESS_FMM, MOBI_FMM_INIT_PARAM_CNF, Sections(0x00008000));
  EXPECT_EQ(Last(MOBI_FMM_INIT_PARAM_REQ).a_Body, Sections(0x1FFF7FFF));
  EXPECT_EQ(Count(MOBI_MIS_MEDIUM_MANAGER_INIT_REQ), 0u);
  ToEnv(PROCESS_FMM, MOBI_FMM_INIT_PARAM_CNF, Sections(0x1FFF7FFF));
  // The amplifier identity comes from the cyclic process at once.
  EXPECT_EQ(Count(MOBI_MIS_MEDIUM_MANAGER_INIT_REQ), 1u);
  EXPECT_EQ(p_din_AddressFrameInt, l1s58_9TdmaInterrupt);
  EXPECT_EQ(p_din_AddressDspResultInt, l1s60_0HandleResults);
  EXPECT_EQ(v_dpw_SleepBitField, 1u);
  EXPECT_EQ(g_Calls.DSP7_0InitAll, 1u);
  ToEnv(PROCESS_MIS, MOBI_MIS_MEDIUM_MANAGER_INIT_CNF);
  EXPECT_EQ(Last(MOBI_ENV_MEA_INIT_IND).v_To, PROCESS_MEA);
  ToEnv(PROCESS_MEA, MOBI_ENV_MEA_INIT_RSP);
  EXPECT_EQ(Last(MOBI_FMM_READ_BLOCKNAME_REQ).a_Body[0], 0x01);
  EXPECT_EQ(Last(MOBI_FMM_READ_BLOCKNAME_REQ).a_Body[1], 0x0E);

  std::vector<u8> vl_Cnf(4 + FMM_BLOCK_DATA, 0);
  vl_Cnf[4] = 20;
  vl_Cnf[5] = 3;
  ToEnv(PROCESS_FMM, MOBI_FMM_READ_BLOCKNAME_CNF, vl_Cnf);
  EXPECT_EQ(v_hen_DBGNumberOfErrors, 15);
  EXPECT_EQ(v_hen_DBGLastErrorIndex, 3);
  EXPECT_EQ(Last(MOBI_HBAT_INIT_REQ).a_Body, (std::vector<u8>{0, 0}));
  EXPECT_EQ(State(), s_env_Init);

  ToEnv(PROCESS_HBAT, MOBI_HBAT_INIT_CNF, {0, 0, 0});
  EXPECT_EQ(State(), s_env_OnUnplugged);
  EXPECT_EQ(v_env_StartCode, 0);
  EXPECT_EQ(Last(CLK_INIT_REQ).a_Body[0], 1);
  EXPECT_EQ(Last(MOBI_ENV_START_IND).v_To, PROCESS_ACC);
  EXPECT_EQ(Last(TATMAN_ACC_LEV_IND).v_From, PROCESS_MAT);
  EXPECT_EQ(Last(TATMAN_ACC_LEV_IND).a_Body[0], 2);
  EXPECT_EQ(hostpmic_Peek(3) & 0x02, 0x02);
  // On-key and low-battery sources enabled; their slots were already taken.
  EXPECT_EQ(hostpmic_Masks() & 0x71, 0u);
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x2E001E00));
  EXPECT_EQ(p_din_AddressExt2Int, hen3_31ShutDownPMUReq);
  // The on-key is ignored for about 2 s.
  EXPECT_EQ(v_env_OnkeyInhibition, 1);
  rtktest_RunFor(2100 * MS);
  EXPECT_EQ(v_env_OnkeyInhibition, 0);
}

TEST_F(EnvTest, OtherSectionMaskGoesStraightOn) {
  v_din_PowerOnCause = 1;
  Start(HARI_ENV_INIT_ON_REQ);
  ToEnv(PROCESS_FMM, MOBI_FMM_INIT_PARAM_CNF, Sections(0x00000001));
  EXPECT_EQ(Count(MOBI_FMM_INIT_PARAM_REQ), 1u);
  EXPECT_EQ(Count(MOBI_MIS_MEDIUM_MANAGER_INIT_REQ), 1u);
}

TEST_F(EnvTest, UnknownPowerOnCauseStops) {
  v_din_PowerOnCause = 9;
  Start(HARI_ENV_INIT_ON_REQ);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x3C010100));
  EXPECT_EQ(Count(MOBI_FMM_INIT_PARAM_REQ), 0u);
}

TEST_F(EnvTest, ErrorStartAfterThreeBlockingErrorsSwitchesOff) {
  v_din_NbGeneralDefense = 3;
  Start(HARI_ENV_INIT_ERROR_REQ);
  EXPECT_EQ(Last(MOBI_FMM_INIT_PARAM_REQ).a_Body, Sections(0x00008000));
  AnswerUpToDefenceLog(0, 0);
  EXPECT_EQ(State(), s_env_Switch_Off);
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3C010B00));
  EXPECT_EQ(Count(MOBI_HBAT_INIT_REQ), 0u);
  // 22 ticks later the switch-off timer ends the run (not asked by the master).
  rtktest_RunFor(300 * MS);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x3C030100));
}

TEST_F(EnvTest, ErrorStartWithPendingAlarmReturnsByTheOnFlag) {
  v_din_NbGeneralDefense = 1;
  env_SetMobileFlag(ENV_MOBILE_ON, true);
  env_SetMobileFlag(ENV_MOBILE_ALARM, true);
  Start(HARI_ENV_INIT_ERROR_REQ);
  AnswerUpToDefenceLog(0, 0);
  EXPECT_EQ(Last(MOBI_HBAT_INIT_REQ).a_Body, (std::vector<u8>{0x80, ENV_INIT_ERROR}));
  ToEnv(PROCESS_HBAT, MOBI_HBAT_INIT_CNF, {0, 0, 0});
  EXPECT_EQ(v_env_StartCode, 0xC1);
  EXPECT_EQ(State(), s_env_OnUnplugged);
  // A run that lasts 60 s clears the count of blocking errors.
  rtktest_RunFor(61'000 * MS);
  EXPECT_EQ(v_din_NbGeneralDefense, 0);
}

TEST_F(EnvTest, ErrorStartSwitchedOffWithChargerChargesWithCodeC2) {
  env_SetMobileFlag(ENV_MOBILE_ON, false);
  env_SetDeviceFlag(ENV_DEVICE_CHARGER, true);
  hostpmic_Poke(38, 0x08);  // the chip sees the charger
  Start(HARI_ENV_INIT_ERROR_REQ);
  AnswerUpToDefenceLog(0, 0);
  ToEnv(PROCESS_HBAT, MOBI_HBAT_INIT_CNF, {0, 1, 0});
  EXPECT_EQ(v_env_StartCode, 0xC2);
  EXPECT_EQ(State(), s_env_OffPlugged);
  EXPECT_FALSE(Reported(DIN_GD_BLOCKING, 0x3C010B01));
}

TEST_F(EnvTest, ChargerStartThenOnKeySwitchesOnAndIgnoresTheKeyForEightSeconds) {
  v_din_PowerOnCause = 4;
  env_SetDeviceFlag(ENV_DEVICE_CHARGER, true);
  hostpmic_Poke(38, 0x08);  // the chip sees the charger
  Start(HARI_ENV_INIT_ON_REQ);
  AnswerUpToDefenceLog(0, 0);
  EXPECT_EQ(p_din_AddressFrameInt, DSP0_3Send);
  ToEnv(PROCESS_HBAT, MOBI_HBAT_INIT_CNF, {0, 0, 0});
  EXPECT_EQ(State(), s_env_OffPlugged);
  EXPECT_EQ(v_env_StartCode, 0x42);
  EXPECT_EQ(v_hacd_BackchargingState, 1);
  EXPECT_EQ(v_MMI_InitCause, 4);
  ToEnv(PROCESS_ENV, HARI_ENV_ONKEY_IND);
  EXPECT_EQ(State(), s_env_OnPlugged);
  EXPECT_TRUE(env_MobileFlag(ENV_MOBILE_ON));
  EXPECT_EQ(v_hen_PowerOn_OffPlugged, 1);
  EXPECT_EQ(Last(MOBI_HBAT_START_CHARGE_REQ).a_Body[0], 1);
  EXPECT_EQ(p_din_AddressFrameInt, l1s58_9TdmaInterrupt);
  EXPECT_EQ(v_env_OnkeyInhibition, 1);
  rtktest_RunFor(7000 * MS);
  EXPECT_EQ(v_env_OnkeyInhibition, 1);
  rtktest_RunFor(1200 * MS);
  EXPECT_EQ(v_env_OnkeyInhibition, 0);
}

// A restart comes up switched on, as a power-on by the user. A restart
// request while on has the parameter store write its pending sections and
// then restarts the firmware, at the store's answer or after 60 s without
// one: no report, the handset never switched off.
class EnvRestart : public EnvTest {
 protected:
  static inline u32 s_Restarts;
  void UpAfterARestart() {
    s_Restarts = 0;
    p_din0_Restart = [] { ++s_Restarts; };
    env_SetMobileFlag(ENV_MOBILE_ON, true);
    Start(HARI_ENV_INIT_RESTART_REQ);
    EXPECT_EQ(v_env_InitType, ENV_INIT_RESTART);
    AnswerUpToDefenceLog(0, 0);
    EXPECT_EQ(Last(MOBI_HBAT_INIT_REQ).a_Body, (std::vector<u8>{0, 0}));
    ToEnv(PROCESS_HBAT, MOBI_HBAT_INIT_CNF, {0, 0, 0});
    EXPECT_EQ(State(), s_env_OnUnplugged);
    EXPECT_EQ(v_env_StartCode, 0);
    EXPECT_EQ(v_env_OnkeyInhibition, 1);
    EXPECT_EQ(Last(MOBI_ENV_START_IND).v_To, PROCESS_ACC);

    ToEnv(PROCESS_MMI, HARI_ENV_INIT_RESTART_REQ);
    EXPECT_EQ(State(), s_env_Switch_Off);
    EXPECT_EQ(Count(MOBI_FMM_SWITCH_OFF_REQ), 1u);
    EXPECT_EQ(s_Restarts, 0u);
  }
  static void RestartedWithoutReport() {
    EXPECT_EQ(s_Restarts, 1u);
    EXPECT_EQ(hostpmic_Peek(3) & 0x01, 0) << "the chip was switched off";
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING) << std::hex << din3_GdReport(i).v_Code;
  }
};

TEST_F(EnvRestart, AtTheStoresAnswer) {
  UpAfterARestart();
  ToEnv(PROCESS_FMM, MOBI_FMM_SWITCH_OFF_CNF);
  RestartedWithoutReport();
}

TEST_F(EnvRestart, SixtySecondsWithoutTheStoresAnswer) {
  UpAfterARestart();
  rtktest_RunFor(59'000 * MS);
  EXPECT_EQ(s_Restarts, 0u);
  rtktest_RunFor(2'000 * MS);
  RestartedWithoutReport();
}

// The on-key held while on (the chip's 1 s source): after the start's
// inhibition the ordered switch-off is announced (SPP, then the MMI), the
// chip stays on until the store has written; that switch-off ends without a
// report, as one the master asked for.
TEST_F(EnvRestart, HeldOnKeyAnnouncesTheSwitchOffAndEndsWithoutReport) {
  constexpr t_OperationType kSwitchOffInd = 0x0A10;
  StartTask(14, 160, [] { Recorder(14); });  // the supervisors' (SPP)
  env_SetMobileFlag(ENV_MOBILE_ON, true);
  Start(HARI_ENV_INIT_RESTART_REQ);
  AnswerUpToDefenceLog(0, 0);
  ToEnv(PROCESS_HBAT, MOBI_HBAT_INIT_CNF, {0, 0, 0});
  ASSERT_EQ(State(), s_env_OnUnplugged);
  ToEnv(PROCESS_ENV, HARI_ENV_ONKEY_IND);
  EXPECT_EQ(Count(kSwitchOffInd), 0u) << "the on-key counts while inhibited";
  rtktest_RunFor(2100 * MS);
  ToEnv(PROCESS_ENV, HARI_ENV_ONKEY_IND);
  ToEnv(PROCESS_ENV, HARI_ENV_ONKEY_IND);
  ASSERT_EQ(Count(kSwitchOffInd), 1u);
  EXPECT_EQ(Last(kSwitchOffInd).v_To, PROCESS_SPP);
  EXPECT_EQ(Last(kSwitchOffInd).a_Body[0], 0);
  EXPECT_EQ(v_env_PhaseSwitchoff, 1);
  EXPECT_EQ(hostpmic_Peek(3) & 0x01, 0) << "the chip was switched off before the store wrote";
  ToEnv(PROCESS_MMI, MOBI_ENV_SWITCHOFF_REQ, {1});
  EXPECT_EQ(State(), s_env_Switch_Off);
  EXPECT_EQ(Count(MOBI_FMM_SWITCH_OFF_REQ), 1u);
  ToEnv(PROCESS_FMM, MOBI_FMM_SWITCH_OFF_CNF);
  EXPECT_EQ(hostpmic_Peek(3) & 0x01, 0x01);
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING) << std::hex << din3_GdReport(i).v_Code;
}

TEST_F(EnvTest, FactoryTestStartWithoutDisplay) {
  Start(HARI_ENV_INIT_TAT_REQ);
  EXPECT_EQ(State(), s_env_MobileTAT);
  EXPECT_EQ(v_hen_LcdPresent, 0);
  EXPECT_EQ(v_MMI_InitCause, 7);
  EXPECT_EQ(Last(MOBI_FMM_INIT_START_MODE_IND).a_Body[0], 1);
  EXPECT_EQ(Last(MOBI_FMM_INIT_PARAM_REQ).a_Body, Sections(0x1FFFFFFF));
  ToEnv(PROCESS_FMM, MOBI_FMM_INIT_PARAM_CNF, Sections(0x1FFFFFFF));
  EXPECT_EQ(g_Calls.tat0_05TatConfiguration, 1u);
  EXPECT_EQ(p_din_AddressFrameInt, tat1_06Idle);
  ToEnv(PROCESS_MIS, MOBI_MIS_MEDIUM_MANAGER_INIT_CNF);
  ToEnv(PROCESS_MEA, MOBI_ENV_MEA_INIT_RSP);
  EXPECT_EQ(Count(MOBI_ENV_START_IND), 1u);
  EXPECT_EQ(Count(TAT_INIT_REQ), 1u);
  EXPECT_EQ(g_Calls.tat0_07TatModeDisplay, 0u);
  EXPECT_EQ(g_Calls.tat1_02BackGroundLoop, 1u);
  // Factory test active: the 30 s timer is stopped, so no default report.
  ToEnv(PROCESS_TAT, TAT_ENV_TEST_ACTIVE);
  rtktest_RunFor(31'000 * MS);
  EXPECT_FALSE(Reported(DIN_GD_NON_BLOCKING, 0x3C6F0A21));
}

// A switch-off request in factory test returns to the factory-test idle
// mode; any other value stops the handset.
TEST_F(EnvTest, FactoryTestSwitchOffReturnsToIdle) {
  Start(HARI_ENV_INIT_TAT_REQ);
  ToEnv(PROCESS_FMM, MOBI_FMM_INIT_PARAM_CNF, Sections(0x1FFFFFFF));
  ToEnv(PROCESS_MIS, MOBI_MIS_MEDIUM_MANAGER_INIT_CNF);
  ToEnv(PROCESS_MEA, MOBI_ENV_MEA_INIT_RSP);
  g_Calls = {};
  din2_8ResetFrameIntTo(l1s58_9TdmaInterrupt);
  v_env_PhaseSwitchoff = 1;
  v_dpw_SleepBitField = 0x0FFF;
  ToEnv(PROCESS_MMI, MOBI_ENV_SWITCHOFF_REQ, {1});
  EXPECT_EQ(p_din_AddressFrameInt, tat1_06Idle);
  EXPECT_EQ(v_env_PhaseSwitchoff, 0);
  EXPECT_EQ(v_dpw_SleepBitField, 0x0FFFu & ~0x0670u);
  EXPECT_EQ(g_Calls.DSP7_0InitAll, 1u);
  EXPECT_EQ(g_Calls.tat1_02BackGroundLoop, 1u);
  EXPECT_EQ(Count(MOBI_FMM_SWITCH_OFF_REQ), 0u);
  EXPECT_EQ(State(), s_env_MobileTAT);
  EXPECT_FALSE(Reported(DIN_GD_BLOCKING, 0x3C030900));
  ToEnv(PROCESS_MMI, MOBI_ENV_SWITCHOFF_REQ, {0});
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x3C030900));
}

TEST_F(EnvTest, SsittChainIgnoresTheApplicationAnswer) {
  Start(HARI_ENV_INIT_SSITT_REQ);
  EXPECT_EQ(State(), s_env_MobileSSITT);
  ToEnv(PROCESS_FMM, MOBI_FMM_INIT_PARAM_CNF, Sections(0x1FFFFFFF));
  EXPECT_EQ(Count(MOBI_MIS_MEDIUM_MANAGER_INIT_REQ), 1u);
  EXPECT_EQ(p_din_AddressFrameInt, l1s58_9TdmaInterrupt);
  ToEnv(PROCESS_MIS, MOBI_MIS_MEDIUM_MANAGER_INIT_CNF);
  ToEnv(PROCESS_MEA, MOBI_ENV_MEA_INIT_RSP);
  EXPECT_EQ(Count(MOBI_FMM_READ_BLOCKNAME_REQ), 0u);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(EnvTest, UnexpectedMessageIsReportedWithItsState) {
  ToEnv(PROCESS_MMI, 0x1234);
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3C6E1234));
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3C056D01));
}

TEST_F(EnvTest, MasterShutDownRequestSwitchesTheChipOffOrReportsTheMastersCause) {
  // Bit 5 of the port set: the master asks for a shut-down.
  din5_Wr16(0xFFFF840A, 0x0020);
  hen3_31ShutDownPMUReq();
  rtktest_RunFor(50 * MS);
  EXPECT_TRUE(hostpmic_SwitchedOff());
  EXPECT_EQ(v_master_BD, 0u);
  // Bit 5 clear: the master is in trouble; its cause is the blocking report.
  din5_Wr16(0xFFFF840A, 0);
  hen3_31ShutDownPMUReq();
  EXPECT_EQ(v_master_BD, 1u);
  EXPECT_EQ(din3_GdReport(din3_GdReportCount() - 1).v_Level, DIN_GD_BLOCKING);
}

TEST_F(EnvTest, ChipCallbacksPostToEnv) {
  env_SetMobileFlag(ENV_MOBILE_ALARM, true);
  hen0_5Onkey_1s_Interrupt();
  EXPECT_FALSE(env_MobileFlag(ENV_MOBILE_ALARM));
  hen0_8LowBat_Interrupt();
  EXPECT_EQ(v_hen_lowbat_interrupt, 1);
  rtktest_RunFor(10 * MS);
  // Both reach ENV, which ignores the on-key in its start state and reports
  // the low voltage there as unexpected.
  EXPECT_FALSE(Reported(DIN_GD_NON_BLOCKING, 0x3C6E0A00));
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3C6E0A01));
}

}  // namespace
