// ENV's services after the start: calls, radio, on-key guard, battery
// relay, accessories and chargers, switch-off request and the defence log.
// ENV starts in its switched-on state; the test records what reaches SPP,
// SPN, SAP, HBAT, RR, FMM, HAU and MEL.
#include <cstring>
#include <vector>

#include "din2ctl.h"
#include "din3gd.h"
#include "l1s.h"
#include "hau.h"
#include "hbat.h"
#include "hecitest.h"
#include "hen.h"
#include "hen1int.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "hsc.h"
#include "look.h"
#include "melody.h"
#include "rrm.h"
#include "din5reg.h"
#include "dpwdata.h"

namespace {

using namespace hecitest;

// One message as its receiver got it: a_Body starts after the header, so index 0 is the first byte
// of the message's own fields.
struct Seen {
  u8 v_To;
  t_OperationType v_Op;
  std::vector<u8> a_Body;
};
// Filled by all recorders in order of arrival, whichever process the message was for.
std::vector<Seen> g_Seen;

// Copies the body, because the message memory is released after recording and the tests look at it
// much later.
void Keep(const t_MsgHeader* pl_Msg) {
  const u8* p = reinterpret_cast<const u8*>(pl_Msg);
  g_Seen.push_back({rtk_IdentityProcess(pl_Msg->s_Receiver), pl_Msg->v_OperationType,
                    std::vector<u8>(p + sizeof(t_MsgHeader), p + pl_Msg->v_Length)});
}

// Body of a task that stands in for real receivers. It never returns, and it skips timers and
// failed receives because only messages have an address to copy and release.
[[noreturn]] void Recorder(u8 vp_Task) {
  for (;;) {
    t_RtkObject sl_Object;
    if (RtkReceive(vp_Task, &sl_Object) != RTK_OK || sl_Object.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
    Keep(sl_Object.u_ReceivedObj.p_MessageAddress);
    RtkReleaseMemory(sl_Object.u_ReceivedObj.p_MessageAddress);
  }
}

// HAU and MEL share ENV's task: hosted with a recording row.
const t_OperationDescriptor* Record(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) Keep(pp_Object->u_ReceivedObj.p_MessageAddress);
  return nullptr;
}
// A whole state made of one default row, so every message to the hosted process is recorded and
// the state never changes.
const t_OperationDescriptor ka_Record[] = {{{Record}, nullptr, RTK_OP_DEFAULT}};

enum : t_OperationType {
  PLUG_IN_IND = 0x0A0E, PLUG_OUT_IND = 0x0A0F, SWITCHOFF_IND = 0x0A10, RADIO_ON_CNF = 0x0A17,
  RADIO_OFF_CNF = 0x0A19, BAT_STATUS_IND = 0x0A1C, COM_IN_PROGRESS = 0x0A09, COM_RELEASED = 0x0A0A,
  MEL_CALL_STATE = 0x0C4B, SIM_PRESENCE = 0x1470, START_DISCHARGE = 0x3A10,
};

// Reads the first four bytes in the host's byte order, so the body must hold at least four. Fields
// stored big-endian are read with rtk_GetBe32 instead.
u32 U32(const std::vector<u8>& b) {
  u32 v = 0;
  std::memcpy(&v, b.data(), 4);
  return v;
}

// Runs ENV's real tables against recorders. A test sends a message with ToEnv or Plug, then checks
// g_Seen, the state and the global flags.
class EnvServ : public ChipTest {
 protected:
  void SetUp() override {
    ChipTest::SetUp();
    // The list is global, so messages of the previous test would otherwise be counted here.
    g_Seen.clear();
    rtktest_HostProcess(PROCESS_ENV, s_env_OnUnplugged);
    rtktest_HostProcess(PROCESS_HAU, ka_Record);
    rtktest_HostProcess(PROCESS_MEL, ka_Record);
    rtktest_HostProcess(PROCESS_CYC, ka_Record);
    // Hosting only ties a process to its table; each one also gets an instance before the tasks
    // start.
    for (u8 p : {PROCESS_ENV, PROCESS_HAU, PROCESS_MEL, PROCESS_CYC}) {
      u8 vl_Instance = 0;
      Rtk05_3CreateProcessInstance(p, &vl_Instance);
    }
    // Each recorder gets its own priority, 150 to 154, below the 200 of task 5. 149 stays free for
    // the layer 1 recorder that one test adds.
    u8 vl_Prio = 150;
    for (u8 t : {3, 8, 12, 14, 17}) StartTask(t, vl_Prio++, [t] { Recorder(t); });
    StartTask(5, 200, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(5)); });
    // ENV is placed straight in a switched-on state without its start sequence, so the matching
    // power flag is set by hand.
    env_SetMobileFlag(ENV_MOBILE_ON, true);
  }
  // Sends one message and lets the system run for 50 ms, so ENV's answers are already in g_Seen on
  // return. Timing checks must count these 50 ms.
  template <typename T>
  static void ToEnv(t_OperationType vp_Op, const T& vp_Body, u8 vp_From = PROCESS_MMI) {
    rtk_SendMsg(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_ENV), vp_Op, vp_Body);
    rtktest_RunFor(50 * MS);
  }
  // Sends a bare header. Tests also use it to check how a handler treats a message that lacks its
  // body.
  static void ToEnv(t_OperationType vp_Op) { ToEnv(vp_Op, t_MsgHeader{}); }
  // vp_Bits is the accessory bit field; several accessories can come in one event, such as 0x05
  // for a charger with a data cable.
  static void Plug(bool vp_In, u32 vp_Bits) {
    t_hacd_PlugInInd sl_Ind{};
    sl_Ind.u_TypeBitField = vp_Bits;
    ToEnv(vp_In ? HACD_PLUG_IN_IND : HACD_PLUG_OUT_IND, sl_Ind, PROCESS_HACD);
  }
  // Returns copies in order of arrival, so a test can check both the number and the sequence of
  // messages.
  static std::vector<Seen> Of(t_OperationType vp_Op) {
    std::vector<Seen> v;
    for (const Seen& s : g_Seen)
      if (s.v_Op == vp_Op) v.push_back(s);
    return v;
  }
  // The organ is the first body byte of each request, so the result is the history of audio routes
  // since g_Seen was last cleared.
  static std::vector<u8> Organs() {
    std::vector<u8> v;
    for (const Seen& s : Of(MOBI_HAU_SET_DEFAULT_ORGAN_REQ)) v.push_back(s.a_Body[0]);
    return v;
  }
  static const t_OperationDescriptor* State() {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_ENV, 0, &s);
    return s;
  }
  // Jumps to a state without the messages that normally lead there. Both the instance and the
  // process context hold the active table, so both are written to keep them in step.
  static void SetEnvState(const t_OperationDescriptor* pp_State) {
    t_FsmCtx& rl_Ctx = ga_rtktest_Contexts[PROCESS_ENV];
    rl_Ctx.p_InstanceCtxTop->p_ActiveState = pp_State;
    rl_Ctx.p_ActiveState = pp_State;
  }
};

// Two calls overlap, so the count runs 1, 2, 1, 0. HBAT hears of the first start and the last end
// only, while the SIM presence message goes out for each of the four events.
TEST_F(EnvServ, CallsCountedAndReleasedOnceAtTheLast) {
  t_hen_MobiEnvComStartReq sl_Start{};
  ToEnv(MOBI_ENV_COM_START_REQ, sl_Start);
  sl_Start.v_Cause = 1;
  ToEnv(MOBI_ENV_COM_START_REQ, sl_Start);
  ToEnv(MOBI_ENV_COM_END_REQ);
  EXPECT_TRUE(Of(COM_RELEASED).empty());
  ToEnv(MOBI_ENV_COM_END_REQ);
  EXPECT_EQ(Of(COM_IN_PROGRESS).size(), 1u);
  ASSERT_EQ(Of(COM_RELEASED).size(), 1u);
  EXPECT_EQ(Of(COM_RELEASED)[0].v_To, PROCESS_HBAT);
  std::vector<u8> vl_Sim, vl_Mel;
  for (const Seen& s : Of(SIM_PRESENCE)) vl_Sim.push_back(s.a_Body[0]);
  for (const Seen& s : Of(MEL_CALL_STATE)) vl_Mel.push_back(s.a_Body[0]);
  EXPECT_EQ(vl_Sim, (std::vector<u8>{1, 1, 0, 0}));
  // Only the first start, sent with cause 0, gives MEL a 1. The start with cause 1 and both ends
  // give 0.
  EXPECT_EQ(vl_Mel, (std::vector<u8>{1, 0, 0, 0}));
  EXPECT_EQ(v_hen_NbComInProgress, 0);
  ToEnv(MOBI_ENV_COM_END_REQ);  // one too many: nothing released
  EXPECT_EQ(Of(COM_RELEASED).size(), 1u);
}

TEST_F(EnvServ, RadioAndOnKeyGuard) {
  ToEnv(MOBI_ENV_RADIO_ON_REQ);
  ASSERT_EQ(Of(RADIO_ON_CNF).size(), 1u);
  EXPECT_EQ(Of(RADIO_ON_CNF)[0].v_To, PROCESS_SPN);
  // Sent directly, since ToEnv would already use up 50 ms of the delay being measured.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPN), rtk_MakeIdentity(0, PROCESS_ENV), MOBI_ENV_RADIO_OFF_REQ);
  rtktest_RunFor(60 * MS);  // 8 ticks of 9.2 ms and one more
  EXPECT_TRUE(Of(RADIO_OFF_CNF).empty());
  // The confirmation is due between 8 and 9 ticks, about 74 to 83 ms. At 60 ms it must be missing
  // and at 100 ms it must be there.
  rtktest_RunFor(40 * MS);
  EXPECT_EQ(Of(RADIO_OFF_CNF).size(), 1u);

  ToEnv(APPI_ENV_KVRPL_SYNC_IND);
  EXPECT_EQ(v_env_OnkeyInhibition, 1);
  // With the 50 ms of ToEnv this makes 2950 ms, still inhibited. The next 200 ms reach 3150 ms, so
  // the guard has to end at about 3 s.
  rtktest_RunFor(2900 * MS);
  EXPECT_EQ(v_env_OnkeyInhibition, 1);
  rtktest_RunFor(200 * MS);
  EXPECT_EQ(v_env_OnkeyInhibition, 0);
}

// Plugs the headset and the car kit in both orders, because the organ depends on what is present
// and not on the last event.
TEST_F(EnvServ, AudioAccessoriesChooseTheOrgan) {
  Plug(true, 0x02);  // headset
  Plug(true, 0x10);  // car kit: organ for both, and it charges
  EXPECT_EQ(State(), s_env_OnPlugged);
  Plug(false, 0x10);
  EXPECT_EQ(State(), s_env_OnUnplugged);
  Plug(false, 0x02);
  // Organ 5 is the headset alone, 14 headset and car kit together, and 2 neither of them.
  EXPECT_EQ(Organs(), (std::vector<u8>{5, 14, 5, 2}));
  Plug(true, 0x10);
  Plug(true, 0x02);
  Plug(false, 0x02);
  // The second round starts with the car kit alone, organ 13, and returns to 13 once the headset
  // has gone again.
  EXPECT_EQ(Organs(), (std::vector<u8>{5, 14, 5, 2, 13, 14, 13}));
  // SPP heard the headset in and out twice, the car kit as a charger.
  std::vector<u32> vl_In;
  for (const Seen& s : Of(PLUG_IN_IND))
    if (s.v_To == PROCESS_SPP) vl_In.push_back(U32(s.a_Body));
  EXPECT_EQ(vl_In, (std::vector<u32>{0x02, 0x10, 0x10, 0x02}));
  // A headset removed that was not plugged: the accessory error.
  din3_GdClearReports();
  Plug(false, 0x02);
  // The low bits repeat the accessory removed, 0x02, and the next report carries the one still
  // plugged, 0x10.
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3CA00002));
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3C050010));  // s_env_OnPlugged, the car kit plugged
}

TEST_F(EnvServ, ChargerPlugsAndASecondChargerStartsChargingAgain) {
  Plug(true, 0x01);
  EXPECT_EQ(State(), s_env_OnPlugged);
  ASSERT_EQ(Of(MOBI_HBAT_START_CHARGE_REQ).size(), 1u);
  EXPECT_EQ(Of(MOBI_HBAT_START_CHARGE_REQ)[0].a_Body[0], 1);  // switched on
  ASSERT_EQ(Of(PLUG_IN_IND).size(), 2u);  // RR {1}, SPP {charger}
  // Body bytes follow t_hen_MobiEnvBatStatusInd: index 1 is v_InCharge and index 5 is
  // v_Plugged_PowerOn.
  const auto bat = Of(BAT_STATUS_IND);
  ASSERT_EQ(bat.size(), 1u);
  EXPECT_EQ(bat[0].a_Body[1], 1);  // in charge
  EXPECT_EQ(bat[0].a_Body[5], 1);  // switched on

  din3_GdClearReports();
  // The charger bit is already set, so the event is reported, yet charging is requested again: two
  // requests in total.
  Plug(true, 0x05);  // charger with data cable
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3CA10005));
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3C050001));  // s_env_OnPlugged, charger plugged
  EXPECT_EQ(Of(MOBI_HBAT_START_CHARGE_REQ).size(), 2u);

  Plug(false, 0x05);
  EXPECT_EQ(State(), s_env_OnUnplugged);
  EXPECT_EQ(Of(START_DISCHARGE).size(), 1u);
  std::vector<u32> vl_Rr;
  // Packs operation and body into one number, so a single comparison covers kind, content and
  // order. A plug-in with body 1 becomes 0x0A0E01.
  for (const Seen& s : g_Seen)
    if (s.v_To == PROCESS_RR) vl_Rr.push_back(s.v_Op << 8 | U32(s.a_Body));
  EXPECT_EQ(vl_Rr, (std::vector<u32>{PLUG_IN_IND << 8 | 1, PLUG_IN_IND << 8 | 1, PLUG_OUT_IND << 8 | 1}));
  // A data cable alone is no charger.
  Plug(true, 0x04);
  EXPECT_EQ(State(), s_env_OnUnplugged);
  EXPECT_EQ(U32(Of(PLUG_IN_IND).back().a_Body), 0x04u);
}

// A request with 0 cancels and one with 1 switches off. The cancel still lifts the on-key
// inhibition.
TEST_F(EnvServ, SwitchOffRequestAndCancel) {
  v_env_OnkeyInhibition = 1;
  t_hen_MobiEnvSwitchoffReq sl_Req{};
  ToEnv(MOBI_ENV_SWITCHOFF_REQ, sl_Req);  // cancel: stays
  EXPECT_EQ(State(), s_env_OnUnplugged);
  EXPECT_EQ(v_env_OnkeyInhibition, 0);
  EXPECT_EQ(hostpmic_Peek(3) & 0x02, 0);

  // Low voltage only announces the switch-off and sets the phase flag. The state changes later,
  // when the request with 1 arrives.
  ToEnv(HARI_ENV_LOWVOLT_IND);
  ASSERT_EQ(Of(SWITCHOFF_IND).size(), 1u);
  EXPECT_EQ(Of(SWITCHOFF_IND)[0].a_Body[0], 1);
  EXPECT_EQ(v_env_PhaseSwitchoff, 1);
  sl_Req.v_SwitchOffInfo = 1;
  ToEnv(MOBI_ENV_SWITCHOFF_REQ, sl_Req);
  EXPECT_EQ(State(), s_env_Switch_Off);
  EXPECT_EQ(Of(MOBI_FMM_SWITCH_OFF_REQ).size(), 1u);
  // The store's confirmation ends this ordinary power-down: the chip is
  // switched off, and nothing is reported.
  ToEnv(MOBI_FMM_SWITCH_OFF_CNF, t_MsgHeader{}, PROCESS_FMM);
  EXPECT_EQ(hostpmic_Peek(3) & 0x01, 0x01);
  // hen3_01EnvSwoffTim reports a power-down without a known reason, so a count of zero also shows
  // that one of its reason flags was set on the way.
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(EnvServ, BatteryRelayAndDeviceStatus) {
  v_hen_PowerOn_OffPlugged = 1;
  t_hbat_BatteryStatusInd sl_Ind{};
  sl_Ind.v_BatLevel = 10;
  sl_Ind.v_InCharge = 1;
  sl_Ind.v_BatteryLow = 1;
  sl_Ind.v_90_of_charge_reached = 1;
  ToEnv(MOBI_HBAT_CHARGE_LEVEL_IND, sl_Ind, PROCESS_HBAT);
  const auto bat = Of(BAT_STATUS_IND);
  ASSERT_EQ(bat.size(), 1u);
  // The relay adds the battery type, 0 here, in fourth place, which moves the 90 percent flag from
  // fourth to fifth.
  EXPECT_EQ(bat[0].a_Body, (std::vector<u8>{10, 1, 1, 0, 1, 1}));
  EXPECT_EQ(v_hen_PowerOn_OffPlugged, 0);
  EXPECT_EQ(v_hen_LowBat_LcdControl, 1);

  s_env_DeviceStatus.v_Flags = ENV_DEVICE_CHARGER | ENV_DEVICE_CRADLE | ENV_DEVICE_CARKIT;
  // Indexed by device type. Three flags are set and exactly three types answer true, so a type
  // tied to a wrong flag shows up.
  const bool k[] = {false, true, false, false, false, true, false, true, false};
  for (u8 t = 0; t < 9; ++t) EXPECT_EQ(hen2_30GetDeviceStatus(t), k[t]) << int(t);
}

TEST_F(EnvServ, DefenceLog) {
  // Before the log is read: a ring of 5, the oldest dropped.
  for (u32 i = 0; i < 7; ++i) hen5_3SaveDBGErrorInParam(1, 0x3C000000u + i);
  // The count covers all seven errors, although the ring holds only the last five.
  EXPECT_EQ(v_hen_NbDefenseInBuffer, 7);
  v_hen_DefenseSaveMode = 1;
  hen5_7SaveDefenses();
  rtktest_RunFor(50 * MS);
  std::vector<u32> vl_Codes;
  for (const Seen& s : Of(MOBI_FMM_SAVE_BLOCKNAME_REQ)) {
    u16 vl_Block;
    std::memcpy(&vl_Block, s.a_Body.data(), 2);
    // Block 0x0E01 is left out because it holds no single entry. In the others the code sits at
    // offset 8, after 4 bytes of request fields and 4 bytes at the head of the entry.
    if (vl_Block != 0x0E01) vl_Codes.push_back(rtk_GetBe32(s.a_Body.data() + 4 + 4));
  }
  EXPECT_EQ(vl_Codes, (std::vector<u32>{0x3C000002, 0x3C000003, 0x3C000004, 0x3C000005, 0x3C000006}));
  EXPECT_EQ(v_hen_NbDefenseInBuffer, 0);

  hen5_4ResetDBGErrorInfos();
  // The log has 15 places, so 17 errors wrap round: the number stops at 15 and the last index is
  // 17 - 15 = 2. The last error, code 16, therefore goes to block 0x0E04.
  for (u32 i = 0; i < 17; ++i) hen5_3SaveDBGErrorInParam(1, i);
  EXPECT_EQ(v_hen_DBGNumberOfErrors, 15);
  EXPECT_EQ(v_hen_DBGLastErrorIndex, 2);
  rtktest_RunFor(50 * MS);
  const Seen last = Of(MOBI_FMM_SAVE_BLOCKNAME_REQ).back();
  u16 vl_Block;
  std::memcpy(&vl_Block, last.a_Body.data(), 2);
  EXPECT_EQ(vl_Block, 0x0E02 + 2);
  EXPECT_EQ(last.a_Body[2], 0);  // no reply
  EXPECT_EQ(last.a_Body[4], 1);  // type
  EXPECT_EQ(rtk_GetBe32(last.a_Body.data() + 8), 16u);
}

// An error start logs the previous run's blocking code after the details
// its kind keeps; other starts log nothing.
TEST_F(EnvServ, ErrorStartSavesThePreviousCodeWithItsDetails) {
  // Each row gives the start type, the previous code and the values expected in the log. The
  // details come before the code, and the last row shows that a normal start logs nothing.
  struct {
    u8 init;
    u32 code;
    std::vector<u32> logged;
  } const cases[] = {
      {ENV_INIT_ERROR, 0x22010551, {0xF1, 0x22010551}},
      {ENV_INIT_ERROR, 0x22010552, {0xB1, 40, 0x22010552}},
      {ENV_INIT_ERROR, 0x22010556, {0xF1, 0x11, 0x22010556}},
      {ENV_INIT_ERROR, 0x22010550, {0x22010550}},
      {ENV_INIT_ERROR, 0x3D010013, {0xE1, 0x3D010013}},
      {ENV_INIT_ERROR, 0x3D020600, {0x3D020600}},
      {ENV_INIT_ON, 0x22010551, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.code << " init " << int(c.init));
    g_Seen.clear();
    v_env_InitType = c.init;
    v_din_ErrorCode = c.code;
    // Every detail variable gets a value of its own, so a logged number tells which one was used.
    // Code 0x22010552, for instance, must bring the pool information 0xB1 and the length 40.
    v_din_FctProgCtrInfo = 0xF1;
    v_din_LnkProgCtrInfo = 0x11;
    v_din_RtkPoolErrorInfo = 0xB1;
    v_din_Rtk_MemoryLengthRequired = 40;
    v_din_IllegalExceptionInfo = 0xE1;
    // Set so that the entries go out as store requests, where the test can see them.
    v_hen_DefenseSaveMode = 1;
    hen5_5ErrorCodeSaving();
    rtktest_RunFor(50 * MS);
    std::vector<u32> vl_Codes;
    for (const Seen& s : Of(MOBI_FMM_SAVE_BLOCKNAME_REQ)) {
      u16 vl_Block;
      std::memcpy(&vl_Block, s.a_Body.data(), 2);
      if (vl_Block == 0x0E01) continue;
      EXPECT_EQ(s.a_Body[4], 1);
      vl_Codes.push_back(rtk_GetBe32(s.a_Body.data() + 8));
    }
    EXPECT_EQ(vl_Codes, c.logged);
  }
}

// The PC starts a test call: on a cell through layer 1, or at once; the
// accessory supervisor's answer goes back through the switch.
TEST_F(EnvServ, FactoryTestCallStartFromThePc) {
  // Layer 1 has no recorder in the fixture, so its task is started here to catch L1C_INIT_TAT_REQ.
  StartTask(1, 149, [] { Recorder(1); });
  for (u8 active : {1, 0}) {
    SCOPED_TRACE(int{active});
    SetEnvState(s_env_MobileTAT);
    g_Seen.clear();
    // The handler and the flag are global and outlast a pass, so both are reset before each one.
    p_din_AddressFrameInt = nullptr;
    s_din_InitStatus[0] = static_cast<u8>(s_din_InitStatus[0] & ~DIN_FLAG_TATCOM);
    t_hen_EnvStartComTATReq sl_Req{};
    sl_Req.v_CellActive = active;
    sl_Req.v_CellPower = -60;
    sl_Req.v_CellArfcn = 871;
    ToEnv(ENV_START_COM_TAT_REQ, sl_Req, PROCESS_MIS);
    const std::vector<Seen> l1 = Of(L1C_INIT_TAT_REQ);
    if (active) {
      ASSERT_EQ(l1.size(), 1u);
      EXPECT_EQ(l1[0].v_To, PROCESS_L1A);
      t_L1cInitTatReq r;
      std::memcpy(&r, l1[0].a_Body.data(), sizeof r);
      EXPECT_EQ(r.v_CellArfcn, 871);
      EXPECT_EQ(r.v_CellPower, -60);
      EXPECT_EQ(p_din_AddressFrameInt, nullptr);  // not until layer 1 confirms
    } else {
      EXPECT_TRUE(l1.empty());
      // Without a cell there is nothing to wait for, so the frame handler is installed and the
      // flag set at once.
      EXPECT_EQ(p_din_AddressFrameInt, l1s58_9TdmaInterrupt);
      EXPECT_NE(s_din_InitStatus[0] & DIN_FLAG_TATCOM, 0);
    }
    EXPECT_EQ(Of(0x0940).size(), 1u);
  }
  ToEnv(MOBI_ENV_START_AUTO_HANG_ON_RSP, t_hen_EnvStartComTATCnf{{}, 4, 7}, PROCESS_ACC);
  const std::vector<Seen> cnf = Of(0x0A0C);
  ASSERT_EQ(cnf.size(), 1u);
  EXPECT_EQ(cnf[0].v_To, PROCESS_MIS);
  EXPECT_EQ(cnf[0].a_Body[0], 4);
  EXPECT_EQ(cnf[0].a_Body[1], 7);
  ToEnv(ENV_START_COM_TAT_REQ, t_MsgHeader{}, PROCESS_MIS);  // no body: reported, nothing sent
  // Still the single message of the second pass, since g_Seen was last cleared at its start.
  EXPECT_EQ(Of(0x0940).size(), 1u);
}

TEST_F(EnvServ, FactoryTestCall) {
  SetEnvState(s_env_MobileTAT);
  ToEnv(MOBI_ENV_COM_START_REQ, t_hen_MobiEnvComStartReq{});
  // Layer 1's confirmation is what installs both interrupt handlers and sets the test-call flag.
  ToEnv(L1C_INIT_TAT_CNF, t_MsgHeader{}, PROCESS_L1A);
  EXPECT_EQ(p_din_AddressFrameInt, l1s58_9TdmaInterrupt);
  EXPECT_EQ(p_din_AddressDspResultInt, l1s60_0HandleResults);
  EXPECT_NE(s_din_InitStatus[0] & DIN_FLAG_TATCOM, 0);
  ToEnv(MOBI_ENV_COM_END_REQ);
  std::vector<u8> vl_Sim;
  for (const Seen& s : Of(SIM_PRESENCE)) vl_Sim.push_back(s.a_Body[0]);
  EXPECT_EQ(vl_Sim, (std::vector<u8>{1, 0}));
  ASSERT_EQ(Of(SWITCHOFF_IND).size(), 1u);
  // The end of a test call announces 0 to SPP's side of the link, where low voltage announces 1,
  // and ENV stays in s_env_MobileTAT.
  EXPECT_EQ(Of(SWITCHOFF_IND)[0].a_Body[0], 0);
  EXPECT_EQ(State(), s_env_MobileTAT);
}

}  // namespace

// The production-line part test: each key step shows its screen and starts
// or stops its organ; step 8 puts the display and the radio to sleep and
// the next step wakes both.
class PartTest : public EnvServ {
 protected:
  // Sends the step code as the one byte after the header, from the keyboard process.
  static void Step(u8 vp_Step) {
    struct {
      t_MsgHeader h;
      u8 v_PartTest;
    } sl_Ind{{}, vp_Step};
    ToEnv(PART_TEST_IN_LINE_IND, sl_Ind, PROCESS_HKBD);
  }
  // Reads the port bit itself, so the test sees the output and not just a driver variable.
  static bool Vibrating() { return (din5_Rd16(0xFFFF840A) & 0x0008) != 0; }
  static bool KeyLight() { return (din5_Rd16(0xFFFF9502) & 0x0004) != 0; }
  static std::vector<t_OperationType> ToRr() {
    std::vector<t_OperationType> v;
    for (const Seen& s : g_Seen)
      if (s.v_To == PROCESS_RR) v.push_back(s.v_Op);
    return v;
  }
  void SetUp() override {
    EnvServ::SetUp();
    // The ring volume of the settings: 3 (at 0 a level-5 melody is silent).
    u8* pl_Settings = hfd2_30ReadBlockNameInRamImage(0x0F01);
    ASSERT_NE(pl_Settings, nullptr);
    // The volume is a three-bit field at bit 17 of a big-endian word. The old value is cleared
    // with 0xE0000 and 3 is set as 0x60000, leaving the other settings alone.
    rtk_PutBe32(pl_Settings, (rtk_GetBe32(pl_Settings) & ~(7u << 17)) | 3u << 17);
    ToEnv(ENV_HW_MODULE_TEST_REQ);
  }
};

// Follows one run through the steps: each new step has to stop what the one before it started.
TEST_F(PartTest, ScreensMelodyVibratorAndEnd) {
  EXPECT_EQ(v_hen_HW_ModuleTest, 1);
  EXPECT_EQ(v_din_LcdlightOn, 1);  // main light on
  Step(4);
  EXPECT_EQ(MainLcdDisp_sema1_test_sw, 1);
  // Melody test 1 at priority 5 plays on the synthesiser.
  const std::size_t vl_Synth = Of(MOBI_MEL_MULTIPOLY_MELODY_REQ).size();
  EXPECT_GT(vl_Synth, 0u);
  EXPECT_EQ(v_hen_TestMel, 1);
  Step(4);  // already playing: not started twice
  EXPECT_EQ(Of(MOBI_MEL_MULTIPOLY_MELODY_REQ).size(), vl_Synth);
  EXPECT_TRUE(Of(MOBI_MEL_MELODY_REQ).empty());
  Step(10);  // black screen: the melody stops, the vibrator starts
  EXPECT_EQ(v_hen_TestMel, 0);
  EXPECT_EQ(Of(MOBI_MEL_MELODY_REQ).size(), 1u);  // the stop request
  EXPECT_TRUE(Vibrating());
  Step(5);
  EXPECT_FALSE(Vibrating());
  EXPECT_TRUE(KeyLight());
  Step(1);
  EXPECT_EQ(v_hen_HW_ModuleTest, 0);
  EXPECT_EQ(MainLcdDisp_sema1_test_sw, 0);  // the panel is given back
  EXPECT_EQ(v_din_LcdlightOn, 2);           // dimmed
}

TEST_F(PartTest, DisplayStandbyAndWakeUp) {
  // All bits start at 1, so each bit that the standby clears is visible. The result must be
  // 0xFFF13F7F.
  v_dpw_SleepBitField = 0xFFFFFFFF;
  Step(8);
  EXPECT_EQ(v_hen_TestStandby, 1);
  EXPECT_EQ(v_dpw_SleepBitField, ~(0x80u | 0x4000 | 0x8000 | 0x20000 | 0x40000 | 0x80000));
  EXPECT_EQ(MMIWatchdogTimer, 0);
  EXPECT_EQ(v_din_LcdlightOn, 4);  // fully off
  EXPECT_FALSE(KeyLight());
  EXPECT_EQ(ToRr(), (std::vector<t_OperationType>{RR_DEACT_REQ}));
  EXPECT_EQ(Of(0x0948).size(), 1u);  // radio temperature stopped at CYC

  // Zeroed first, so that the 0x3FFF read below can only come from the wake-up.
  din5_Wr16(0xFFFF940A, 0);
  Step(6);
  EXPECT_EQ(v_hen_TestStandby, 0);
  EXPECT_EQ(MMIWatchdogTimer, 1);
  EXPECT_EQ(din5_Rd16(0xFFFF940A), 0x3FFF);  // watchdog reloaded
  // g_Seen is not cleared in between, so the list holds the earlier deactivation followed by the
  // new activation.
  EXPECT_EQ(ToRr(), (std::vector<t_OperationType>{RR_DEACT_REQ, RR_ACT_REQ}));
  EXPECT_EQ(Of(0x0940).size(), 1u);  // radio temperature again
  EXPECT_EQ(v_din_LcdlightOn, 1);
  EXPECT_TRUE(KeyLight());
}

TEST_F(PartTest, LightsToggleAndAnyOtherStepRestoresThem) {
  Step(17);  // on -> off
  EXPECT_EQ(v_hen_TestSleep, 1);
  // In these tests v_din_LcdlightOn reads 1 for on, 2 for dimmed and 4 for fully off.
  EXPECT_EQ(v_din_LcdlightOn, 4);
  EXPECT_FALSE(KeyLight());
  Step(17);  // off -> level 1 with the key light
  EXPECT_EQ(v_hen_TestSleep, 0);
  EXPECT_EQ(v_din_LcdlightOn, 1);
  EXPECT_TRUE(KeyLight());
  // Leaves the lights off again, so that step 11 has something to restore.
  Step(17);
  Step(11);  // green screen: lights back at level 5, toggles cleared
  EXPECT_EQ(v_hen_TestSleep, 0);
  EXPECT_EQ(v_hen_TestDiming, 0);
  EXPECT_EQ(v_din_LcdlightOn, 1);
  EXPECT_TRUE(KeyLight());
}

TEST_F(PartTest, AStepWithoutItsCodeIsReported) {
  din3_GdClearReports();
  ToEnv(PART_TEST_IN_LINE_IND);
  // The code is the message prefix with the operation added, 0x3C6E1E23. The module test stays on
  // after the rejected step.
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3C6E0000u | PART_TEST_IN_LINE_IND));
  EXPECT_EQ(v_hen_HW_ModuleTest, 1);
}
