// Routing and root state machines, the control instructions, the keyboard
// configurations, the key filter and the widget timers, with the
// framework's own routing and root: the modules' placeholder scripts are
// told apart by their addresses (every start is recorded).
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "cyc.h"
#include "hau.h"
#include "hkbd.h"
#include "lk4ind.h"
#include "net.h"
#include "din0state.h"
#include "din3gd.h"
#include "din5reg.h"
#include "hcl.h"
#include "hen0data.h"
#include "hfda.h"
#include "hostbus.h"
#include "lk4idle.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "lk7anim.h"
#include "lk9int.h"
#include "lk9scripts.h"
#include "acc.h"
#include "call.h"
#include "melody.h"
#include "mms.h"
#include "org.h"
#include "settings.h"
#include "phonebook.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "sms.h"
#include "spvcbi.h"
#include "spvmsgi.h"
#include "tipc.h"

namespace {

using Bytes = std::vector<u8>;
using Scripts = std::vector<const t_mcc*>;

Scripts g_Started;                  // scripts started, without the key-info clear of each routing
std::vector<std::string> g_Calls;   // tones and context operations
std::vector<Bytes> g_Sent;          // messages sent, whole
std::vector<bool> g_Slide;          // answers of the sliding-text step, in order
bool g_Locked, g_Headset;
u16 g_VibReg;

void Record(const char* pp_Format, unsigned vp_A, unsigned vp_B = 0) {
  char s[48];
  std::snprintf(s, sizeof s, pp_Format, vp_A, vp_B);
  g_Calls.push_back(s);
}

void RecordSend(t_MsgHeader* pp_Msg) {
  const u8* p = reinterpret_cast<const u8*>(pp_Msg);
  g_Sent.emplace_back(p, p + pp_Msg->v_Length);
}

u16 VibRead(u32) { return g_VibReg; }
void VibWrite(u32, u16 v) { g_VibReg = v; }
void Ignore16(u32, u16) {}
const t_hostbus_Device k_Vibrator = {"vibrator", nullptr, nullptr, VibRead, VibWrite, nullptr, nullptr, nullptr};
const t_hostbus_Device k_Watchdog = {"watchdog", nullptr, nullptr, nullptr, Ignore16, nullptr, nullptr, nullptr};

u32 FreeClusters() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += static_cast<u32>(d.v_NbCluster - d.v_NeededClusters);
  return n;
}

}  // namespace

// ---- spies: the start of a script is recorded, then done as the
// interpreter does it
void lk2_12start_menu_edit_fsm(const t_mcc* pp_Mcc, const char* pp_String) {
  if (pp_Mcc == nullptr) return;
  if (pp_Mcc != mcc_ed_clear_key_info) g_Started.push_back(pp_Mcc);
  t_me& rl_Me = gs_look.s_me;
  rl_Me.p_mcc = pp_Mcc;
  rl_Me.v_State = MCC_START;
  if (pp_String != nullptr) {
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(pp_String);
  }
  lk1_2menu_edit_fsm();
}
void generate_key_tone(u8 vp_Id) { Record("tone %u", vp_Id); }
void lk6_0StoreContext(u8 vp_Type, u8) { Record("store %u", vp_Type); }
void lk6_2ClearContext(u8 vp_Type) { Record("clear %u", vp_Type); }
bool lk_SlideTextStep() {
  if (g_Slide.empty()) return false;
  const bool b = g_Slide.front();
  g_Slide.erase(g_Slide.begin());
  return b;
}
bool lk_IsKeypadLocked() { return g_Locked; }
bool lk_HeadsetConnected() { return g_Headset; }
u8 Tipc2_03TransferMsg2Ipc(st_RtkObject*) { return 0; }
void lk1_4idle_screen() { g_Calls.push_back("idle"); }
void RTC_StopReq() {}
t_ClkDateTime g_Clock;  // what the clock reads (month and day 0: unset)
void RtcGetTimeAndDate(t_ClkDateTime* pp_Now) { *pp_Now = g_Clock; }
// The pop-ups' backlight and the panel transfer (their drivers are not on
// this rig).
void lk4_BackLight(u8, u16, bool) {}
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) {}
// The SIM's service profile: every service allowed but those refused; the
// call situation of the in-call options.
std::vector<std::pair<u8, u8>> g_CspRefused;
u8 g_CallSituation = 15;
extern u8 gv_SsDivertGrouping;
bool pap1_1GetCspTable(u8 vp_Group, u8 vp_Bit) {
  return std::find(g_CspRefused.begin(), g_CspRefused.end(), std::pair<u8, u8>{vp_Group, vp_Bit}) == g_CspRefused.end();
}
u8 cal4_12SetCallPresentCondition() { return g_CallSituation; }
// The power module's reply entry: the replies handed to it (type, slot,
// request).
std::vector<std::vector<unsigned>> g_PapReplies;
void pap0_2rp(u32, u8 vp_Type, const t_mcc* pp_Mcc) {
  g_PapReplies.push_back({vp_Type, pp_Mcc->v_attrib1, pp_Mcc->v_attrib2});
}

namespace {

constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}

class Rout : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    rtktest_HostProcess(PROCESS_MMI, a_lk_StandbyLook);
    g_Started.clear();
    g_Calls.clear();
    g_Sent.clear();
    g_Slide.clear();
    g_Locked = g_Headset = false;
    g_VibReg = 0;
    hostbus_Attach(&k_Vibrator, LK_VIBRATOR_REG, LK_VIBRATOR_REG + 1);
    hostbus_Attach(&k_Watchdog, DIN_REG_WATCHDOG, DIN_REG_WATCHDOG + 1);
    p_RtkProcessTracePoint2 = RecordSend;
    // Task 15's mailbox, and those of the network supervisor (the network
    // module's requests), the light process and the environment (the
    // settings' light and the switch-off requests), the SIM access side and
    // the MMS client (told of a switch-off), are emptied as messages
    // arrive; the melody driver's requests (the call scripts stop melodies)
    // go to task 15 too.
    s_ProcessImplementationTable[PROCESS_MEL] = s_ProcessImplementationTable[PROCESS_MMI];
    std::vector<u8> vl_Tasks;
    for (const u8 t : {u8{LK_MMI_TASK}, rtktest_TaskOf(PROCESS_SPN), rtktest_TaskOf(PROCESS_CYC),
                       rtktest_TaskOf(PROCESS_ENV), rtktest_TaskOf(PROCESS_ACC), rtktest_TaskOf(PROCESS_MMS),
                       rtktest_TaskOf(PROCESS_HAU)})
      if (std::find(vl_Tasks.begin(), vl_Tasks.end(), t) == vl_Tasks.end()) vl_Tasks.push_back(t);
    u8 vl_Prio = 200;
    for (const u8 vl_Task : vl_Tasks) {
      StartTask(vl_Task, vl_Prio--, [vl_Task] {
        for (;;) {
          st_RtkObject o{};
          if (RtkReceive(vl_Task, &o) == RTK_OK && o.v_TypeOfObj == RTK_OBJ_MESSAGE)
            RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
        }
      });
    }
    v_Free = FreeClusters();
    lk2_10init_mmi_root_fsm();
    lk2_11init_menu_edit_fsm();
    lk2_InitTimer();
    gv_KbdConfig = KBD_NORMAL;
    FolderCloseId = 0;
    Flip_On_Off_Flag = 1;  // open
    gv_StartUpCause = 0;
    TestMode = VibMode = 0;
    MMIWatchdogTimer = 0;
    gs_look.v_State = MMI_STATE_OPERATIONAL;
  }
  void TearDown() override {
    lk5_3DeleteAllStoredMsg();
    lk3_RestoreBackupEditBuffer();
    lk3_DestroyEditBuffer(&gs_look.s_me);
    lk3_5RestoreEditBuffer();
    // What the framework sent to itself and to the editor process (task 15).
    rtktest_RunUntilIdle();
    EXPECT_EQ(FreeClusters(), v_Free) << "pool blocks kept";
    p_RtkProcessTracePoint2 = nullptr;
    hostbus_Reset();
  }

  static t_MsgHeader* Msg(u16 vp_Op, u8 vp_From = PROCESS_ACC, const Bytes& vp_Body = {}) {
    const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
    m->v_Length = len;
    m->v_OperationType = vp_Op;
    m->s_Transmitter = rtk_MakeIdentity(0, vp_From);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
    return m;
  }
  static t_MsgHeader* Key(u8 vp_Key, u8 vp_Digit = 0, u8 vp_Press = 0) {
    return Msg(APPI_EDP_KEY_INFO_IND, PROCESS_EDP, {0, 0, 0, 0, vp_Key, vp_Press, vp_Digit});
  }
  static void Dispatch(t_MsgHeader* pp_Msg) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = pp_Msg;
    lk1_0dispatch(&o);
    RtkReleaseMemory(pp_Msg);
  }
  static void DispatchTimer(u32 vp_Id) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    o.u_ReceivedObj.v_TimerID = vp_Id;
    lk1_0dispatch(&o);
  }
  // The routing alone on a message: its result.
  static u8 Routed(t_MsgHeader* pp_Msg) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = pp_Msg;
    lk2_30SaveMessage(p_mes, &o);
    const u8 r = lk1_1rout_fsm();
    RtkReleaseMemory(pp_Msg);
    return r;
  }
  static u8 RoutedTimer(u32 vp_Id) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    o.u_ReceivedObj.v_TimerID = vp_Id;
    lk2_30SaveMessage(p_mes, &o);
    return lk1_1rout_fsm();
  }
  // A framework timer's expiry: it no longer runs when the routing sees it.
  static u8 Expired(u8 vp_Index) {
    RtkStopTimer(lk_TimerId(vp_Index));
    return RoutedTimer(lk_TimerId(vp_Index));
  }
  // Starts a script with no message current; what it started so far is
  // forgotten.
  static void Run(const t_mcc* pp_Script, const char* pp_Text = nullptr) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    lk2_30SaveMessage(p_mes, &o);
    lk2_12start_menu_edit_fsm(pp_Script, pp_Text);
    g_Started.clear();
  }
  // Leaves the menu the main-menu script opened, as the idle screen does.
  static void LeaveMenu() {
    static const t_mcc ka_Leave[] = {I(MCC_MENU, SG_LOOK, 0, 8, 255), I(MCC_EXIT), MCC_AREA_END};
    Run(ka_Leave);
    g_Started.clear();
  }
  static bool Running(u8 vp_Index) { return RtkTimerExtractValue(lk_TimerId(vp_Index)) != 0; }
  // Ticks a framework timer was started for (0: not running).
  static u32 Ticks(u8 vp_Index) {
    if (!Running(vp_Index)) return 0;
    for (const t_RtkTimer& t : a_TimDescTable)
      if (t.v_TimerID == lk_TimerId(vp_Index) && t.v_CounterInitial != 0)
        return t.v_TypeOfTimer == RTK_TIMER_ONE_SHOT ? t.v_CounterInitial - 1 : t.v_CounterInitial;
    return 0;
  }

  u32 v_Free = 0;
};

u32 StoredCount() {
  u32 n = 0;
  for (const t_StoredMsgInfo& e : a_StoredMsgInfoTable) n += e.s_mes.v_Inparam != 0;
  return n;
}

// A script that waits for the greeting: it stays in MCC_PAUSE_S.
const t_mcc ka_Waiting[] = {I(MCC_PAUSE), I(MCC_EXIT), MCC_AREA_END};

// ---------------------------------------------------------------- routing

TEST_F(Rout, ARoutingReactionRunsInAClearedContextAndTheParkedScriptComesBackWithItsBuffer) {
  GreetingStartId = 0;
  Run(ka_Waiting, "parked");
  lk3_7WriteVariable(77);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_PAUSE_S);
  gs_look.v_flag |= 0x40;
  EXPECT_EQ(Routed(Msg(0x2D93, PROCESS_CC)), 1);  // the call notice, routing's only
  EXPECT_EQ(g_Started, Scripts{mcc_call_notification_ind});
  EXPECT_EQ(Vstate_of_SavedContext, MCC_PAUSE_S);
  EXPECT_FALSE(gs_look.v_InRout);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_PAUSE_S);
  EXPECT_EQ(gs_look.s_me.p_mcc, &ka_Waiting[0]);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "parked");
  EXPECT_EQ(lk3_6ReadVariable(), 77u);
  // Without bit 6 the notice goes on to the running script.
  gs_look.v_flag &= ~0x40u;
  EXPECT_EQ(Routed(Msg(0x2D93, PROCESS_CC)), 2);
}

// The clock's minute marks the idle redraw and rebuilds the idle date and
// time strings at once, which screens over the idle one read; the waiting
// script stays. Not during a data call.
TEST_F(Rout, TheMinuteRebuildsTheIdleTimeUnderAWaitingScriptButNotInADataCall) {
  const u8 vl_Task = p_Rtk_PtrCurrentTask->v_Id;
  p_Rtk_PtrCurrentTask->v_Id = LK_MMI_TASK;  // the clock is read from the framework's task
  Run(ka_Waiting, "parked");
  ASSERT_EQ(gs_look.s_me.v_State, MCC_PAUSE_S);
  for (bool data : {false, true}) {
    std::strcpy(ga_TimeString, "--");
    gs_look.v_UpdateIdleScreenStore = false;
    if (data) gs_look.v_flag |= LK_FLAG_DATA_CALL;
    g_Clock = {5, 3, 3, 4, 12, 34, 0};
    EXPECT_EQ(Routed(Msg(MOBI_CLK_EVENT_IND, PROCESS_CLK)), 1);
    EXPECT_STREQ(ga_TimeString, data ? "--" : "12:34");
    EXPECT_EQ(gs_look.v_UpdateIdleScreenStore, !data);
    EXPECT_EQ(gs_look.s_me.v_State, MCC_PAUSE_S);
    gs_look.v_flag &= ~LK_FLAG_DATA_CALL;
  }
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "parked");
  g_Clock = {};
  p_Rtk_PtrCurrentTask->v_Id = vl_Task;
}

// The end of a call leaves automatic redial and goes on: the release's
// confirmation is what a waiting script waits for, the root shows the rest
// (the end of the communication stays routing's). While switching off the
// switch-off script takes it.
TEST_F(Rout, CallReleasesLeaveRedialAndGoOnUnlessSwitchingOff) {
  for (u16 op : {0x2D39, 0x2D3A, 0x2D3B, 0x2DF3, 0x2DEB}) {
    g_Started.clear();
    EXPECT_EQ(Routed(Msg(op, PROCESS_CC)), op == 0x2DEB ? 1 : 2) << std::hex << op;
    EXPECT_EQ(g_Started, Scripts{mcc_call_exit_redialmode}) << std::hex << op;
  }
  gs_look.v_flag |= LK_FLAG_SWITCHING_OFF;
  g_Started.clear();
  EXPECT_EQ(Routed(Msg(0x2D39, PROCESS_CC)), 1);
  EXPECT_EQ(g_Started, (Scripts{mcc_call_exit_redialmode, mcc_call_async_disconnect_ind_switchoff}));
  gs_look.v_flag &= ~LK_FLAG_SWITCHING_OFF;
}

TEST_F(Rout, IndicationsPassOnlyWhereTheStateTableListsThem) {
  struct Case {
    u16 v_State, v_Op;
    u8 v_From, v_Result;
    bool v_Update;
  } ka_Cases[] = {
      {MMI_STATE_INIT, 0x220B, PROCESS_ACC, 2, true},          // card in: INIT lists it
      {MMI_STATE_WAIT, 0x220B, PROCESS_ACC, 1, true},          // dropped (a wait state redraws anyway)
      {MMI_STATE_OPERATIONAL, 0x220B, PROCESS_ACC, 1, false},  // dropped
      {MMI_STATE_OPERATIONAL, 0x221B, PROCESS_ACC, 2, true},   // card out
      {MMI_STATE_OPERATIONAL, 0x3013, PROCESS_SM, 2, false},   // no-redraw table
      {MMI_STATE_FAILURE, 0x220B, PROCESS_ACC, 2, true},
      {MMI_STATE_WAP, 0x221B, PROCESS_ACC, 2, true},           // WAP reads the FAILURE table
      {MMI_STATE_WAP, 0x3013, PROCESS_SM, 1, false},
      {MMI_STATE_OPERATIONAL, 0x378B + 0x100, PROCESS_EDP, 2, true},  // the editor's pass
      {MMI_STATE_OPERATIONAL, 0x2D39 + 0x100, PROCESS_CC, 2, true},   // not an indication
  };
  for (const Case& c : ka_Cases) {
    gs_look.v_State = c.v_State;
    EXPECT_EQ(Routed(Msg(c.v_Op, c.v_From)), c.v_Result) << std::hex << c.v_State << " " << c.v_Op;
    EXPECT_EQ(gs_look.v_UpdateIdleScreen, c.v_Update) << std::hex << c.v_State << " " << c.v_Op;
  }
  EXPECT_TRUE(g_Started.empty());
}

// The status indication sets the icons in the routing; only a low battery
// (a low report at level 0) goes on, so that the state's script or the
// running screen raises the alert. Nothing at a charger start.
TEST_F(Rout, TheStatusIndicationGoesOnOnlyWithALowBattery) {
  struct Case {
    u16 v_State;
    u8 v_Low, v_Level, v_Start, v_Result;
  } ka_Cases[] = {
      {MMI_STATE_OPERATIONAL, 0, 10, 0, 1},
      {MMI_STATE_OPERATIONAL, 1, 5, 0, 1},   // low reported above the lowest level
      {MMI_STATE_OPERATIONAL, 0, 0, 0, 1},
      {MMI_STATE_OPERATIONAL, 1, 0, 0, 2},
      {MMI_STATE_OPERATIONAL, 99, 0, 0, 2},  // the alert already marked
      {MMI_STATE_WAIT, 1, 0, 0, 2},
      {MMI_STATE_FAILURE, 1, 0, 0, 2},
      {MMI_STATE_OPERATIONAL, 1, 0, LK_START_CHARGING, 1},
  };
  for (const Case& c : ka_Cases) {
    gs_look.v_State = c.v_State;
    gv_LowBattery = c.v_Low, gv_BatLevel = c.v_Level, gv_StartUpCause = c.v_Start;
    g_Started.clear();
    EXPECT_EQ(Routed(Msg(0x290B, PROCESS_SPP)), c.v_Result) << c.v_State << " " << +c.v_Low << " " << +c.v_Level;
    EXPECT_EQ(g_Started, c.v_Start == 0 ? Scripts{mcc_pap_bat_field_status_ind} : Scripts{});
  }
  gv_LowBattery = 0, gv_BatLevel = 255, gv_StartUpCause = 0;
}

// The SIM's SMS parameters reach the SMS module in every state (the PIN
// screens run while the SIM's records are read); the operational state
// runs the module's script for them.
TEST_F(Rout, TheSmsServicesIndicationReachesTheSmsModuleInEveryState) {
  t_spm_AppiSmsServicesInd ind{};
  std::strcpy(ind.s_Smsp.s_ServCentAdd.a_PhoneNumber, "+1234");
  const u8* p = reinterpret_cast<const u8*>(&ind) + sizeof(t_MsgHeader);
  const Bytes body(p, p + sizeof ind - sizeof(t_MsgHeader));
  for (const u16 state : {MMI_STATE_INIT, MMI_STATE_WAIT, MMI_STATE_FAILURE}) {
    std::memset(ga_ServiceCentreNumber, 0, sizeof ga_ServiceCentreNumber);
    gs_look.v_State = state;
    EXPECT_EQ(Routed(Msg(0x2703, PROCESS_SPM, body)), 1) << state;
    EXPECT_STREQ(ga_ServiceCentreNumber, "+1234") << state;
  }
  std::memset(ga_ServiceCentreNumber, 0, sizeof ga_ServiceCentreNumber);
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  EXPECT_EQ(Routed(Msg(0x2703, PROCESS_SPM, body)), 2) << "its script takes it";
  EXPECT_STREQ(ga_ServiceCentreNumber, "");
}

// The editor's end confirmation is the routing's: the screen shown after
// the editor never sees it.
TEST_F(Rout, TheEditorsEndConfirmationReachesNoScript) {
  Run(ka_Waiting);  // defers every message it is given
  Dispatch(Msg(0x3711));
  EXPECT_EQ(StoredCount(), 0u);
  Dispatch(Msg(0x2D39));  // another confirmation reaches the script
  EXPECT_EQ(StoredCount(), 1u);
  lk5_3DeleteAllStoredMsg();
}

TEST_F(Rout, ADroppedIndicationReachesNeitherTheScriptNorTheRoot) {
  GreetingStartId = 0;
  Run(ka_Waiting);  // defers every message it is given
  Dispatch(Msg(0x220B));  // card in: not listed when operational
  EXPECT_EQ(StoredCount(), 0u);
  Dispatch(Msg(0x221B));  // card out: listed, the script keeps it
  EXPECT_EQ(StoredCount(), 1u);
  EXPECT_TRUE(g_Started.empty());
  lk5_3DeleteAllStoredMsg();
  lk2_11init_menu_edit_fsm();
  Dispatch(Msg(0x221B));  // no script: the root starts the row's
  EXPECT_EQ(g_Started, Scripts{mcc_acc_sim_card_out_ind});
}

TEST_F(Rout, TheTablesHoldTheirRowsAndWaitIsInitWithoutFourInItsOwnOrder) {
  auto Count = [](const t_ind* t) {
    size_t n = 0;
    while (t[n].v_OperationType != 0) ++n;
    return n;
  };
  EXPECT_EQ(Count(ga_ind_init), 25u);
  EXPECT_EQ(Count(ga_ind_wait), 21u);
  EXPECT_EQ(Count(ga_ind_operational), 64u);
  EXPECT_EQ(Count(ga_ind_operational_no_disp), 9u);
  EXPECT_EQ(Count(ga_ind_failure), 17u);
  EXPECT_EQ(Count(ga_cnf_mmi), 24u);
  EXPECT_EQ(Count(ga_err_mmi), 21u);
  for (const t_ind* w = ga_ind_wait; w->v_OperationType != 0; ++w) {
    const t_ind* i = lk_FindInd(ga_ind_init, w->v_OperationType);
    ASSERT_NE(i, nullptr) << std::hex << w->v_OperationType;
    EXPECT_EQ(i->p_MccSequence, w->p_MccSequence);
  }
  for (u16 op : {0x220B, 0x213B, 0x2943, 0x2203}) EXPECT_EQ(lk_FindInd(ga_ind_wait, op), nullptr);
  EXPECT_EQ(ga_ind_wait[0].v_OperationType, 0x2223);  // PIN status first
  EXPECT_EQ(ga_ind_operational[61].p_MccSequence, mcc_ss_mt_ussd_complete_report);
  // The PC's synchronisation start and end (IrMC).
  EXPECT_EQ(lk_FindInd(ga_ind_operational, 0x5273)->p_MccSequence, mcc_smtp_irmc_start_synchro_ind);
  EXPECT_EQ(lk_FindInd(ga_ind_operational, 0x527B)->p_MccSequence, mcc_smtp_irmc_stop_synchro_ind);
  EXPECT_EQ(ga_ind_operational_no_disp[2].p_MccSequence, nullptr);  // the SMS list: routing's own
}

// ---------------------------------------------------------------- routing: timers

TEST_F(Rout, TimersAreConsumedOrPassedByIndexAndOnlyTheListedOnesMarkTheIdleRedraw) {
  const std::vector<u8> ka_Passed = {2, 4, 17, 18, 20, 21, 23, 24, 30, 34, 37, 38, 39, 58, 60, 65, 74, 75};
  const std::vector<u8> ka_Redraw = {2, 3, 19, 28, 29, 55, 56, 58, 60, 68, 70, 73};
  auto In = [](const std::vector<u8>& v, u8 i) { return std::find(v.begin(), v.end(), i) != v.end(); };
  for (u8 i = 0; i < MAX_TIMER; ++i) {
    if (i == TIMER_POWER_OFF_KEY) continue;  // switches off (below)
    // Sends the organiser's request to the clock process, which this rig
    // does not run (the organiser's handset test covers it).
    if (i == TIMER_RTC_INIT_REQ) continue;
    EXPECT_EQ(RoutedTimer(lk_TimerId(i)), In(ka_Passed, i) ? 2 : 1) << int(i);
    EXPECT_EQ(gs_look.v_UpdateIdleScreen, In(ka_Redraw, i)) << int(i);
  }
  for (u32 id : {0x333300u - 1, 0x33334Cu, 0x343300u, 0u}) EXPECT_EQ(RoutedTimer(id), 1) << std::hex << id;
  // No script was stored for any timer, and no call is present; the redial
  // wait dials again whatever the screen.
  EXPECT_EQ(g_Started, (Scripts{mcc_set_switch_backlight_on, mcc_call_redial_again, mcc_call_finish_send_dtmf,
                                mcc_sms_cb_redisplay}));
}

TEST_F(Rout, TimersRunTheirStoredScriptsAndThePowerKeyEndsTheScreen) {
  const struct {
    u8 v_Index;
    const t_mcc** p_Field;
  } ka_Rows[] = {{TIMER_AOC, &gs_look.p_AOCTimerSequence},         {TIMER_SWITCHOFF, &gs_look.p_SwitchOffTimerSequence},
                 {TIMER_IDLE_SCREEN, &gs_look.p_IdleScreenTimerSequence}, {TIMER_SMS_LED, &gs_look.p_SmsLedTimerSequence},
                 {TIMER_MINUTE, &gs_look.p_AOCHourTimerSequence},   {TIMER_SMS_TEXT_SHIFT, &gs_look.p_SmsShiftTimerSequence},
                 {TIMER_CALL_RETRY, &gs_look.p_CallRetryTimerSequence}};
  for (const auto& r : ka_Rows) {
    g_Started.clear();
    *r.p_Field = mcc_org_flag_init;
    EXPECT_EQ(RoutedTimer(lk_TimerId(r.v_Index)), 1);
    EXPECT_EQ(g_Started, Scripts{mcc_org_flag_init}) << int(r.v_Index);
  }
  // The call's text shift runs only in a call.
  gs_look.p_CallShiftTimerSequence = mcc_sms_cb_redisplay;
  g_Started.clear();
  RoutedTimer(lk_TimerId(TIMER_CALL_TEXT_SHIFT));
  EXPECT_TRUE(g_Started.empty());
  gs_look.v_flag |= FL_INCALL;
  RoutedTimer(lk_TimerId(TIMER_CALL_TEXT_SHIFT));
  EXPECT_EQ(g_Started, Scripts{mcc_sms_cb_redisplay});
  gs_look.v_flag = 0;
  // The messaging engine's timer reaches the engine's device timer, which
  // restarts itself with its period.
  static int s_BnxExpiries;
  s_BnxExpiries = 0;
  gp_lk_BnxTimer = [] { ++s_BnxExpiries; };
  EXPECT_EQ(RoutedTimer(lk_TimerId(TIMER_BRENIX)), 1);
  EXPECT_EQ(s_BnxExpiries, 1);
  gp_lk_BnxTimer = nullptr;
  EXPECT_EQ(RoutedTimer(lk_TimerId(TIMER_BRENIX)), 1);
  // The EMS objects' frame timer reaches the device layer's views.
  static int s_AnimExpiries;
  s_AnimExpiries = 0;
  gp_lk_BnxAnimTimer = [] { ++s_AnimExpiries; };
  EXPECT_EQ(RoutedTimer(lk_TimerId(TIMER_BRENIX_ANIM)), 1);
  EXPECT_EQ(s_AnimExpiries, 1);
  gp_lk_BnxAnimTimer = nullptr;
  EXPECT_EQ(RoutedTimer(lk_TimerId(TIMER_BRENIX_ANIM)), 1);
  // The power key: the waiting screen is not restored.
  GreetingStartId = 0;
  Run(ka_Waiting);
  EXPECT_EQ(RoutedTimer(lk_TimerId(TIMER_POWER_OFF_KEY)), 1);
  EXPECT_EQ(g_Started, Scripts{mcc_pap_switch_off_ind});
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
}

TEST_F(Rout, SlidingTextsPauseAtTheEndsAndTheWatchdogIsReArmed) {
  g_Slide = {false, false, true, false};
  for (u32 vl_Want : {8u, 8u, 109u, 8u}) {
    RoutedTimer(lk_TimerId(TIMER_DISP));
    EXPECT_EQ(Ticks(TIMER_DISP), vl_Want);
  }
  RoutedTimer(lk_TimerId(TIMER_TITLE_SLIDING));
  EXPECT_EQ(Ticks(TIMER_TITLE_SLIDING), 11u);
  // The watchdog's timer comes back only while the watchdog is armed.
  RoutedTimer(lk_TimerId(TIMER_WATCHDOG));
  EXPECT_EQ(Ticks(TIMER_WATCHDOG), 0u);
  MMIWatchdogTimer = 1;
  RoutedTimer(lk_TimerId(TIMER_WATCHDOG));
  EXPECT_EQ(Ticks(TIMER_WATCHDOG), 217u);
}

TEST_F(Rout, AnAnimatedIconStepsItsFramesWhileItsScriptWaitsAndEndsWithIt) {
  // Icon 1 has five frames of 700 ms (76 ticks); the sixth is the table's end.
  static const t_mcc ka_Icon[] = {I(MCC_DSPANIMICON, 1, 1, 0, 4), I(MCC_PAUSE), I(MCC_EXIT), MCC_AREA_END};
  GreetingStartId = 0;
  Run(ka_Icon);
  ASSERT_EQ(AnimIconTimerId, 1);
  EXPECT_EQ(Ticks(TIMER_ICON), 76u);
  for (u8 vl_Frame = 1; vl_Frame <= 4; ++vl_Frame) {
    EXPECT_EQ(RoutedTimer(lk_TimerId(TIMER_ICON)), 1);
    EXPECT_EQ(AnimIconTimerV, vl_Frame);
    EXPECT_EQ(Ticks(TIMER_ICON), 76u) << int(vl_Frame);
    EXPECT_EQ(gs_look.s_me.v_ITimerId, 1) << "the waiting script keeps the icon";
  }
  RoutedTimer(lk_TimerId(TIMER_ICON));
  EXPECT_FALSE(Running(TIMER_ICON));
  EXPECT_EQ(AnimIconTimerId, 0);
  EXPECT_EQ(gs_look.s_me.v_ITimerId, 0);
  EXPECT_EQ(IconId[1].p_mcc, nullptr);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_PAUSE_S);

  // The script that showed it has ended: the next expiry ends the icon.
  Run(ka_Icon);
  lk2_ResetScript();
  RoutedTimer(lk_TimerId(TIMER_ICON));
  EXPECT_FALSE(Running(TIMER_ICON));
  EXPECT_EQ(AnimIconTimerId, 0);
  EXPECT_EQ(AnimIconTimerV, 0);

  // An icon past the frame index has no frames: the handset stops.
  din3_GdClearReports();
  AnimIconTimerId = 6;
  RoutedTimer(lk_TimerId(TIMER_ICON));
  ASSERT_EQ(din3_GdReportCount(), 1u);
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_BLOCKING);
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x86010104u);
  AnimIconTimerId = 0;
}

TEST_F(Rout, TheOneShotVibrationEndsOrTheMelodyStops) {
  mmi_vib_on_flag = 1;
  g_VibReg = 0x0008;
  g_Sent.clear();
  EXPECT_EQ(RoutedTimer(lk_TimerId(TIMER_VIB_MEL_ONCE)), 1);
  EXPECT_EQ(mmi_vib_on_flag, 0);
  EXPECT_EQ(g_VibReg & 0x0008, 0);
  for (const Bytes& b : g_Sent)
    EXPECT_NE(rtk_IdentityProcess(reinterpret_cast<const t_MsgHeader*>(b.data())->s_Receiver), PROCESS_MEL);
  g_Sent.clear();
  // No vibration running: the melody played once is stopped.
  RoutedTimer(lk_TimerId(TIMER_VIB_MEL_ONCE));
  size_t vl_ToMelody = 0;
  for (const Bytes& b : g_Sent)
    vl_ToMelody += rtk_IdentityProcess(reinterpret_cast<const t_MsgHeader*>(b.data())->s_Receiver) == PROCESS_MEL;
  EXPECT_EQ(vl_ToMelody, 1u);
}

// Melodies the melody driver was asked to start (the synthesiser's start
// requests of the previews' priority), in order.
std::vector<u8> MelodiesStarted() {
  std::vector<u8> v;
  for (const Bytes& b : g_Sent) {
    const auto* m = reinterpret_cast<const t_hm_MultiPolyMelodyReq*>(b.data());
    if (b.size() >= sizeof *m && m->s_Header.v_OperationType == MOBI_MEL_MULTIPOLY_MELODY_REQ && m->v_Command == 0)
      v.push_back(m->v_MelodyId);
  }
  return v;
}

TEST_F(Rout, TheAlertPreviewsVibrateAsTheirAlertsDo) {
  gv_CurrMelody = 5;
  mel_vol = 3;
  const u8 vl_SmsTone = static_cast<u8>(sms2_41GetSmsAlertInfo(0) + 107);
  // After each expiry: the vibrator ('v' on, '-' off) and the ticks the
  // timer runs again for (0: it has ended).
  const struct {
    const char* p_Name;
    void (*p_Start)(u8);
    u8 v_Type, v_Timer;
    const char* p_Vib;
    std::vector<u32> a_Ticks;
    std::vector<u8> a_Melodies;
  } ka_Cases[] = {
      {"ring, vibration: on and off for good", MelodyOrVib_InRingtoneAlertTypeMenu, 1, TIMER_INCOMING_ALERT_SET_MENU,
       "-v-v-v-", {217, 163, 217, 163, 217, 163, 217}, {}},
      {"ring, vibration then melody: rings after three", MelodyOrVib_InRingtoneAlertTypeMenu, 2,
       TIMER_INCOMING_ALERT_SET_MENU, "-v-v-", {217, 163, 217, 163, 0}, {5}},
      {"ring, vibration and melody", MelodyOrVib_InRingtoneAlertTypeMenu, 3, TIMER_INCOMING_ALERT_SET_MENU, "-v-v",
       {217, 163, 217, 163}, {5}},
      {"SMS, vibration: six pulses", MelodyOrVib_InSMSAlertTypeMenu, 2, TIMER_SMS_ALERT_SET_MENU, "-v-v-v-v-v-",
       {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 0}, {}},
      {"SMS, vibration and tone: the tone after them", MelodyOrVib_InSMSAlertTypeMenu, 3, TIMER_SMS_ALERT_SET_MENU,
       "-v-v-v-v-v-", {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 0}, {vl_SmsTone}},
      {"MMS, vibration and tone", MelodyOrVib_InMMSAlertTypeMenu, 3, TIMER_MMS_ALERT_SET_MENU, "-v-v-v-v-v-",
       {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 0}, {107}},
  };
  for (const auto& c : ka_Cases) {
    SCOPED_TRACE(c.p_Name);
    g_Sent.clear();
    c.p_Start(c.v_Type);
    ASSERT_EQ(g_VibReg & 0x0008, 0x0008);
    for (size_t i = 0; i < c.a_Ticks.size(); ++i) {
      EXPECT_EQ(Expired(c.v_Timer), 1);
      EXPECT_EQ((g_VibReg & 0x0008) != 0, c.p_Vib[i] == 'v') << i;
      EXPECT_EQ(Ticks(c.v_Timer), c.a_Ticks[i]) << i;
    }
    EXPECT_EQ(MelodiesStarted(), c.a_Melodies);
    c.p_Start(0);  // the next item: the vibration stops
    EXPECT_FALSE(Running(c.v_Timer));
    EXPECT_EQ(g_VibReg & 0x0008, 0);
  }
}

// Vibrate then ring (alert type 2): three vibration cycles, then the melody
// kept when the alert began, at its level, and no more vibration cycles.
TEST_F(Rout, VibrateThenRingRingsTheKeptMelodyAfterThreeCycles) {
  mmi_quiet_mode_onoff = 0;
  mmi_alert_type = 2;
  mmi_vib_counter = 0;
  mmi_vib_on_flag = 1;
  mmi_melody = 9;
  mmi_melody_level = 4;
  MelodyLevel[4] = 40;  // the driver's volume of level 4
  g_Sent.clear();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Expired(TIMER_VIB), 1);
    EXPECT_TRUE(Running(TIMER_VIB)) << i;
  }
  EXPECT_TRUE(MelodiesStarted().empty());
  EXPECT_EQ(Expired(TIMER_VIB), 1);
  EXPECT_FALSE(Running(TIMER_VIB));
  ASSERT_EQ(MelodiesStarted(), std::vector<u8>{9});
  for (const Bytes& b : g_Sent) {
    const auto* m = reinterpret_cast<const t_hm_MultiPolyMelodyReq*>(b.data());
    if (b.size() >= sizeof *m && m->s_Header.v_OperationType == MOBI_MEL_MULTIPOLY_MELODY_REQ && m->v_Command == 0) {
      EXPECT_EQ(m->v_VolumeLevel, 40);
    }
  }
}

TEST_F(Rout, TheRedialWaitDialsAgainOverTheScreen) {
  GreetingStartId = 0;
  Run(ka_Waiting);
  g_Calls.clear();
  EXPECT_EQ(RoutedTimer(lk_TimerId(TIMER_REDIALMODE)), 1);
  EXPECT_EQ(g_Calls.front(), "tone 60");
  ASSERT_GE(g_Started.size(), 2u);
  EXPECT_EQ(g_Started[0], mcc_set_switch_backlight_on);
  EXPECT_EQ(g_Started[1], mcc_call_redial_again);
  EXPECT_NE(gs_look.s_me.v_State, MCC_PAUSE_S) << "the waiting screen is not restored";
  lk2_ResetScript();
}

TEST_F(Rout, TheDirectMenuEndsAfterFourStepsWithTheMainScreen) {
  gs_look.s_me.s_MenuStack.v_MenuType = MENU_PHONEBOOK;
  MaxItemMenu = 3;
  MaxItemMainSub[lk_MenuSet()][MenuId[lk_MenuSet()][0]] = 2;
  din3_GdClearReports();
  for (int vl_Round = 0; vl_Round < 2; ++vl_Round) {
    DirectMenuActiveId = 1;
    for (int i = 1; i < 4; ++i) {
      EXPECT_EQ(Expired(TIMER_DMENU), 1);
      EXPECT_EQ(Ticks(TIMER_DMENU), 44u) << i;
      EXPECT_EQ(DirectMenuActiveId, 1);
    }
    Expired(TIMER_DMENU);
    EXPECT_FALSE(Running(TIMER_DMENU));
    EXPECT_EQ(DirectMenuActiveId, 0) << "digits now choose the sub-list's entries";
  }
  EXPECT_EQ(din3_GdReportCount(), 0u);
  // Another menu type, or a direct menu already left: the timer ends, and
  // the next direct menu counts its steps from the start.
  for (u8 vl_Type : {u8{MENU_MAIN}, u8{MENU_PHONEBOOK}}) {
    DirectMenuActiveId = vl_Type == MENU_MAIN ? 1 : 0;
    gs_look.s_me.s_MenuStack.v_MenuType = vl_Type;
    Expired(TIMER_DMENU);
    EXPECT_FALSE(Running(TIMER_DMENU)) << int(vl_Type);
  }
  gs_look.s_me.s_MenuStack.v_MenuType = MENU_PHONEBOOK;
  DirectMenuActiveId = 1;
  Expired(TIMER_DMENU);
  EXPECT_EQ(Ticks(TIMER_DMENU), 44u);
  gs_look.s_me.s_MenuStack.v_MenuType = MENU_NONE;
  DirectMenuActiveId = 0;
}

TEST_F(Rout, TheIdleTimerPutsTheDisplayToSleepUntilTheFolderOpens) {
  const struct {
    const char* p_Name;
    u8 v_FolderClosed, v_Sleep;
    u32 v_Flag;
    bool v_Sleeps;
  } ka_Cases[] = {
      {"folder closed, idle", 1, 0, 0, true},
      {"folder open", 0, 0, 0, false},
      {"already asleep", 1, 1, 0, false},
      {"in a call", 1, 0, FL_INCALL, false},
      {"in a call of the AT interpreter", 1, 0, LK_FLAG_DATA_CALL, false},
  };
  for (const auto& c : ka_Cases) {
    SCOPED_TRACE(c.p_Name);
    FolderCloseId = c.v_FolderClosed;
    gv_LcdSleep = c.v_Sleep;
    gs_look.v_flag = c.v_Flag;
    AnimationTimerId = IDLE_ANIMATION;
    SaveIdleAnimation = 0;
    RtkStartTimer(lk_TimerId(TIMER_ANIMATION), LK_MMI_TASK, 50, RTK_TIMER_ONE_SHOT, 0);
    EXPECT_EQ(RoutedTimer(lk_TimerId(TIMER_IDLE)), 1);
    EXPECT_TRUE(gs_look.v_UpdateIdleScreen);
    EXPECT_EQ(gv_LcdSleep, c.v_Sleeps ? 1 : c.v_Sleep);
    EXPECT_EQ(Running(TIMER_ANIMATION), !c.v_Sleeps) << "the idle animation stops with the display";
    EXPECT_EQ(SaveIdleAnimation, c.v_Sleeps ? 1 : 0);
    RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
  }
  gs_look.v_flag = 0;
  // Opening the folder wakes it, and the idle animation goes on.
  FolderCloseId = 1;
  Flip_On_Off_Flag = 1;
  gv_LcdSleep = 0;
  RtkStartTimer(lk_TimerId(TIMER_ANIMATION), LK_MMI_TASK, 50, RTK_TIMER_ONE_SHOT, 0);
  RoutedTimer(lk_TimerId(TIMER_IDLE));
  ASSERT_EQ(gv_LcdSleep, 1);
  Dispatch(Msg(APPI_EDP_KEY_RELEASED_IND, PROCESS_EDP));
  EXPECT_EQ(FolderCloseId, 0);
  EXPECT_EQ(gv_LcdSleep, 0);
  EXPECT_EQ(SaveIdleAnimation, 0);
  EXPECT_EQ(Ticks(TIMER_ANIMATION), 6u);
  RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
  AnimationTimerId = 0;
}

TEST_F(Rout, TheSearchTimerPutsTheNetworksNameBack) {
  std::snprintf(ga_PLMNsaver, sizeof ga_PLMNsaver, "NetLab");
  std::snprintf(ga_PLMNString, sizeof ga_PLMNString, "%s", lk_get_text(733));
  gv_IdleSearchDisplay = LK_SEARCH_SHOWN;
  EXPECT_EQ(RoutedTimer(lk_TimerId(TIMER_IDLE_SEARCH)), 1);
  EXPECT_STREQ(ga_PLMNString, "NetLab");
  EXPECT_EQ(gv_IdleSearchDisplay, LK_SEARCH_NONE);
  EXPECT_TRUE(gs_look.v_UpdateIdleScreen);
  ga_PLMNString[0] = ga_PLMNsaver[0] = '\0';
}

TEST_F(Rout, TheAutomaticPowerOffSwitchesOffOnlyAnAlarmStartWithTheClockSet) {
  // The clock is read from the framework's task.
  const u8 vl_Task = p_Rtk_PtrCurrentTask->v_Id;
  p_Rtk_PtrCurrentTask->v_Id = LK_MMI_TASK;
  const struct {
    u8 v_Cause, v_Month;
    bool v_Off;
  } ka_Cases[] = {{65, 3, true}, {193, 3, true}, {65, 0, false}, {0, 3, false}, {194, 3, false}};
  for (const auto& c : ka_Cases) {
    gv_StartupCause = c.v_Cause;
    g_Clock = {5, c.v_Month, 3, 4, 12, 0, 0};
    g_Started.clear();
    EXPECT_EQ(RoutedTimer(lk_TimerId(TIMER_AUTOPOWER_OFF)), 1);
    EXPECT_EQ(g_Started == Scripts{mcc_org_switch_off}, c.v_Off) << int(c.v_Cause) << "/" << int(c.v_Month);
  }
  gv_StartupCause = 0;
  p_Rtk_PtrCurrentTask->v_Id = vl_Task;
}

TEST_F(Rout, TheNoActionTimeoutReturnsToIdleOnlyUnderAllItsConditions) {
  struct Case {
    const char* p_Name;
    u8 v_Folder;
    bool v_Script;
    u16 v_State;
    u32 v_Flag;
    bool v_Idle;
  } ka_Cases[] = {
      {"all met", 1, true, MMI_STATE_OPERATIONAL, 0, true},
      {"folder open", 0, true, MMI_STATE_OPERATIONAL, 0, false},
      {"no script", 1, false, MMI_STATE_OPERATIONAL, 0, false},
      {"init", 1, true, MMI_STATE_INIT, 0, false},
      {"in a call", 1, true, MMI_STATE_OPERATIONAL, FL_INCALL, false},
      {"internal menu", 1, true, MMI_STATE_OPERATIONAL, LK_FLAG_INTERNAL_MENU, false},
  };
  for (const Case& c : ka_Cases) {
    GreetingStartId = 0;
    lk2_11init_menu_edit_fsm();
    if (c.v_Script) Run(ka_Waiting);
    g_Calls.clear();
    FolderCloseId = c.v_Folder;
    gs_look.v_State = c.v_State;
    gs_look.v_flag = c.v_Flag;
    EXPECT_EQ(RoutedTimer(lk_TimerId(TIMER_NO_KEY)), 1) << c.p_Name;
    EXPECT_EQ(gs_look.s_me.v_State == MCC_ZERO_S, c.v_Idle || !c.v_Script) << c.p_Name;
    EXPECT_EQ(g_Calls == (std::vector<std::string>{"clear 0", "clear 1"}), c.v_Idle) << c.p_Name;
  }
  // A screen that disabled the time-out stays.
  static const t_mcc ka_Disabled[] = {I(MCC_DISABLE_NOACTION_TIMER), I(MCC_PAUSE), I(MCC_EXIT), MCC_AREA_END};
  gs_look.v_flag = 0;
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  Run(ka_Disabled);
  RoutedTimer(lk_TimerId(TIMER_NO_KEY_AMR));
  EXPECT_EQ(gs_look.s_me.v_State, MCC_PAUSE_S);
}

// ---------------------------------------------------------------- routing: messages

TEST_F(Rout, StartUpMarksAndTheProcessorLinksRequestsAreCopiedWithinTheirRecords) {
  gv_sim_init_finished = gv_init_finished = 0;
  EXPECT_EQ(Routed(Msg(0x2283)), 1);
  EXPECT_EQ(gv_sim_init_finished, 1);
  EXPECT_EQ(Routed(Msg(0x2263)), 1);
  EXPECT_EQ(gv_init_finished, 1);

  EXPECT_EQ(Routed(Msg(0x2A78, PROCESS_TIPC, {1, 2, 3})), 1);
  EXPECT_EQ(g_Started, Scripts{mcc_dir_exec_loxd_req});
  EXPECT_EQ(gv_dir_LinkReqLength, 3);
  EXPECT_EQ(Bytes(ga_dir_LinkReq, ga_dir_LinkReq + 4), (Bytes{1, 2, 3, 0}));
  g_Started.clear();
  Routed(Msg(0x7970, PROCESS_TIPC, Bytes(SMS_LINK_REQ_SIZE, 9)));  // exactly the record
  EXPECT_EQ(g_Started, Scripts{mcc_sms_exec_cmgd_req});
  g_Started.clear();
  Routed(Msg(0x7908, PROCESS_TIPC, {}));
  EXPECT_EQ(g_Started, Scripts{mcc_sms_read_fsif_req});
  EXPECT_EQ(gv_sms_LinkReqLength, 0);

  // Longer than the record: reported, the record untouched, no script.
  g_Started.clear();
  din3_GdClearReports();
  EXPECT_EQ(Routed(Msg(0x2A68, PROCESS_TIPC, Bytes(DIR_LINK_REQ_SIZE + 1, 5))), 1);
  EXPECT_TRUE(g_Started.empty());
  EXPECT_EQ(gv_dir_LinkReqLength, 3);
  ASSERT_EQ(din3_GdReportCount(), 1u);
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_NON_BLOCKING);
  EXPECT_EQ(din3_GdReport(0).v_Code, LK_GD_LINK_REQ_TOO_LONG);
}

TEST_F(Rout, ToolkitCommandsWithTheKeypadLockedRunTheLockedVariantAndKeepTheScript) {
  GreetingStartId = 0;
  Run(ka_Waiting);
  g_Locked = true;
  struct Locked {
    u16 op;
    const t_mcc* script;
  };
  const Locked locked[] = {{0x362B, mcc_st_check_display_text_ind_keypad_locked},
                           {0x3633, mcc_st_get_inkey_ind_keypad_locked},
                           {0x3643, mcc_st_get_input_ind_keypad_locked},
                           {0x361B, mcc_st_setup_call_ind_keypad_locked}};
  for (const Locked& l : locked) {
    g_Started.clear();
    EXPECT_EQ(Routed(Msg(l.op, PROCESS_STK)), 1) << std::hex << l.op;
    EXPECT_EQ(g_Started, Scripts{l.script}) << std::hex << l.op;
    EXPECT_EQ(gs_look.s_me.v_State, MCC_PAUSE_S);
  }
  // Unlocked, the command's own script replaces the running one.
  g_Locked = false;
  g_Started.clear();
  EXPECT_EQ(Routed(Msg(0x362B, PROCESS_STK)), 2);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
  // Item selection in a call is refused; a tone in a call is not.
  gs_look.v_flag |= FL_INCALL;
  EXPECT_EQ(Routed(Msg(0x365B, PROCESS_STK)), 1);
  EXPECT_EQ(g_Started, Scripts{mcc_st_select_item_ind_incall_rej});
  g_Started.clear();
  EXPECT_EQ(Routed(Msg(0x3653, PROCESS_STK)), 2);
  EXPECT_TRUE(g_Started.empty());
}

// The profile read's reply goes to the power module, which keeps the table
// the menus are pruned by; a parked script that awaits it gets it instead.
TEST_F(Rout, TheServiceProfileReplyReachesThePowerModuleUnlessAScriptAwaitsIt) {
  g_PapReplies.clear();
  const Bytes vl_Csp = {0, 0, 0, 0, 2, 0, 0, 0, 0x80, 0x08};  // two groups: offering, restriction
  EXPECT_EQ(Routed(Msg(0x2919, PROCESS_SPP, vl_Csp)), 1);
  EXPECT_EQ(g_PapReplies, (std::vector<std::vector<unsigned>>{{LK_MSG_CNF, SG_PAP, 2}}));
  EXPECT_EQ(Routed(Msg(0x291A, PROCESS_SPP, {0, 0, 0, 0, 16, 1})), 1);  // the error keeps the table
  EXPECT_EQ(g_PapReplies.size(), 1u);
  EXPECT_TRUE(g_Started.empty());
  // A script waiting for the read: both answers are its own.
  static const t_mcc ka_Read[] = {I(MCC_BSRP, SG_PAP, 2), I(MCC_EXIT), MCC_AREA_END};
  gs_look.s_me.p_mcc = ka_Read;
  gs_look.s_me.v_State = MCC_BSRP_S;
  for (u16 op : {0x2919, 0x291A}) EXPECT_EQ(Routed(Msg(op, PROCESS_SPP, vl_Csp)), 2) << std::hex << op;
  EXPECT_EQ(g_PapReplies.size(), 1u);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_BSRP_S);
  gs_look.s_me = {};
}

// GPRS availability is kept by the network module and shown by the
// indicator; a report too short to carry it changes neither.
TEST_F(Rout, GprsAvailabilityUpdatesTheIndicator) {
  lk_InitIndicator();
  gv_GprsAvailability = 0;
  const struct {
    Bytes v_Body;
    u8 v_Availability, v_State;
  } ka_Cases[] = {
      {{0, 0, 0, 0, 1}, 1, LK_IND_STATE_ON},  {{0, 0, 0, 0, 0}, 0, LK_IND_STATE_OFF},
      {{0, 0, 0, 0, 2}, 2, LK_IND_STATE_ON},  {{0, 0, 0, 0}, 2, LK_IND_STATE_ON},
  };
  for (const auto& c : ka_Cases) {
    EXPECT_EQ(Routed(Msg(0x2C63, PROCESS_SPN, c.v_Body)), 1);
    EXPECT_EQ(gv_GprsAvailability, c.v_Availability) << c.v_Body.size();
    EXPECT_EQ(lk_GetIndicatorState(LK_IND_GPRS), c.v_State) << c.v_Body.size();
  }
  EXPECT_TRUE(g_Started.empty());
  gv_GprsAvailability = 0;
  lk_InitIndicator();
}

// The main light's report is kept; the default organ's confirmation moves
// the audio to the master's headset path only when the link chose it, with
// the request's whole record (the audio driver reads the organ from it).
TEST_F(Rout, TheMainLightAndTheDefaultOrganAreKeptTrackOf) {
  const struct {
    Bytes v_Body;
    u8 v_Status;
  } ka_Light[] = {{{0}, 0}, {{1}, 1}, {{}, 1}, {{0}, 0}, {{7}, 1}};
  for (const auto& c : ka_Light) {
    EXPECT_EQ(Routed(Msg(MOBI_CYC_MAINLIGHT_STATUS_IND, PROCESS_CYC, c.v_Body)), 1);
    EXPECT_EQ(gv_MainlightStatus, c.v_Status) << c.v_Body.size();
  }
  for (u8 vl_Path : {0, 1}) {
    gv_audiopath = vl_Path;
    g_Sent.clear();
    EXPECT_EQ(Routed(Msg(MOBI_HAU_SET_DEFAULT_ORGAN_CNF, PROCESS_HAU, {2})), 1);
    std::vector<Bytes> vl_ToHau;
    for (const Bytes& m : g_Sent)
      if (reinterpret_cast<const t_MsgHeader*>(m.data())->v_OperationType == MOBI_HAU_CHANGE_ORGAN_REQ)
        vl_ToHau.push_back(m);
    ASSERT_EQ(vl_ToHau.size(), vl_Path) << int(vl_Path);
    if (vl_Path == 0) continue;
    const auto* r = reinterpret_cast<const t_MOBI_HAU_CHANGE_ORGAN_REQ*>(vl_ToHau[0].data());
    EXPECT_EQ(r->s_Header.v_Length, sizeof(t_MOBI_HAU_CHANGE_ORGAN_REQ));
    EXPECT_EQ(rtk_IdentityProcess(r->s_Header.s_Receiver), PROCESS_HAU);
    EXPECT_EQ(r->v_AudioType, 0);
    EXPECT_EQ(r->v_Organ, 0);
  }
  gv_audiopath = 0;
  gv_MainlightStatus = 1;
  EXPECT_TRUE(g_Started.empty());
}

// A key swallowed while the light was off: on an alarm start with the clock
// set, the alarm screen's minute without input starts again.
TEST_F(Rout, ASwallowedKeyOnAnAlarmStartIsUserActivity) {
  const u8 vl_Task = p_Rtk_PtrCurrentTask->v_Id;
  p_Rtk_PtrCurrentTask->v_Id = LK_MMI_TASK;  // the clock is read from the framework's task
  const struct {
    u8 v_Cause, v_Month;
    bool v_Running;
    u32 v_Ticks;
  } ka_Cases[] = {{65, 3, true, lk_MsTicks(LK_ALARM_NOINPUT_MS)}, {193, 3, true, lk_MsTicks(LK_ALARM_NOINPUT_MS)},
                  {65, 0, true, 100}, {0, 3, true, 100}, {65, 3, false, 0}};
  for (const auto& c : ka_Cases) {
    gv_StartupCause = c.v_Cause;
    g_Clock = {5, c.v_Month, 3, 4, 12, 0, 0};
    RtkStopTimer(lk_TimerId(TIMER_ALARM_OUT_NOINPUT));
    if (c.v_Running)
      RtkStartTimer(lk_TimerId(TIMER_ALARM_OUT_NOINPUT), LK_MMI_TASK, 100, RTK_TIMER_ONE_SHOT, 0);
    EXPECT_EQ(Routed(Msg(MOBI_HKBD_NO_MEANING_KEY_IND, PROCESS_EDP)), 2) << "passed on: key waits see it";
    EXPECT_EQ(Ticks(TIMER_ALARM_OUT_NOINPUT), c.v_Ticks) << int(c.v_Cause) << "/" << int(c.v_Month);
  }
  RtkStopTimer(lk_TimerId(TIMER_ALARM_OUT_NOINPUT));
  gv_StartupCause = 0;
  p_Rtk_PtrCurrentTask->v_Id = vl_Task;
  EXPECT_TRUE(g_Started.empty());
}

// A swallowed key and a delivered press ask the cyclic process for the main
// light and the backlight with the user's times (light 30 s, dim 30 s
// here); a key information, a closed folder or a switch-off do not.
TEST_F(Rout, AKeyPressOrASwallowedKeyLightsTheDisplay) {
  const struct {
    u16 v_Op;
    u8 v_Folder;
    u32 v_Flag;
    bool v_Lit;
  } ka_Cases[] = {
      {MOBI_HKBD_NO_MEANING_KEY_IND, 0, 0, true},  {0x375B, 0, 0, true},
      {APPI_EDP_KEY_INFO_IND, 0, 0, false},        {MOBI_HKBD_NO_MEANING_KEY_IND, 1, 0, false},
      {0x375B, 1, 0, false},                       {MOBI_HKBD_NO_MEANING_KEY_IND, 0, LK_FLAG_SWITCHING_OFF, false},
  };
  const u8 vl_Light = gv_backlight, vl_Dim = gv_dim;
  gv_backlight = 1, gv_dim = 2;
  for (const auto& c : ka_Cases) {
    g_Sent.clear();
    FolderCloseId = c.v_Folder;
    gs_look.v_flag = c.v_Flag;
    Routed(Msg(c.v_Op, PROCESS_EDP, {0, 0, 0, 0, 3, 0, 5}));
    const t_hen_MobiCycActiveMainlightReq* pl_Main = nullptr;
    const t_hen_MobiCycActiveBacklightReq* pl_Back = nullptr;
    for (const Bytes& b : g_Sent) {
      const auto* m = reinterpret_cast<const t_MsgHeader*>(b.data());
      if (rtk_IdentityProcess(m->s_Receiver) != PROCESS_CYC) continue;
      if (m->v_OperationType == MOBI_CYC_ACTIVE_MAINLIGHT_REQ && b.size() >= sizeof *pl_Main)
        pl_Main = reinterpret_cast<const t_hen_MobiCycActiveMainlightReq*>(m);
      if (m->v_OperationType == MOBI_CYC_ACTIVE_BACKLIGHT_REQ && b.size() >= sizeof *pl_Back)
        pl_Back = reinterpret_cast<const t_hen_MobiCycActiveBacklightReq*>(m);
    }
    const std::string vl_Case = std::to_string(c.v_Op) + " folder " + std::to_string(c.v_Folder);
    ASSERT_EQ(pl_Main != nullptr, c.v_Lit) << vl_Case;
    ASSERT_EQ(pl_Back != nullptr, c.v_Lit) << vl_Case;
    if (!c.v_Lit) continue;
    EXPECT_EQ(pl_Main->v_MainlightActiveTime, 30000u) << vl_Case;
    EXPECT_EQ(pl_Main->v_MainlightDimTime, 30000u) << vl_Case;
    EXPECT_EQ(pl_Back->v_BacklightActiveTime, 30000u) << vl_Case;
  }
  gv_backlight = vl_Light, gv_dim = vl_Dim;
  FolderCloseId = 0;
  gs_look.v_flag = 0;
}

// A due alarm: nothing during a data call; otherwise the screen of a
// previous one stops (its melody only outside a call) and the state's row
// starts the alarm screen.
TEST_F(Rout, ADueAlarmStopsThePreviousOneUnlessInADataCall) {
  const struct {
    u32 v_Flag;
    u8 v_Result;
    bool v_Stopped;
    size_t v_ToMelody;
  } ka_Cases[] = {{0, 2, true, 1}, {FL_INCALL, 2, true, 0}, {LK_FLAG_DATA_CALL, 1, false, 0}};
  for (const auto& c : ka_Cases) {
    gs_look.v_flag = c.v_Flag;
    for (u8 t : {TIMER_ALARM_OUT, TIMER_ALARM_OUT_NOINPUT, TIMER_USER_DELAY})
      RtkStartTimer(lk_TimerId(t), LK_MMI_TASK, 100, RTK_TIMER_ONE_SHOT, 0);
    g_Sent.clear();
    EXPECT_EQ(Routed(Msg(0x213B, PROCESS_CLK)), c.v_Result) << std::hex << c.v_Flag;
    for (u8 t : {TIMER_ALARM_OUT, TIMER_ALARM_OUT_NOINPUT})
      EXPECT_EQ(Running(t), !c.v_Stopped) << std::hex << c.v_Flag << " " << int(t);
    EXPECT_TRUE(Running(TIMER_USER_DELAY)) << "a list's preview delay is not the alarm's";
    size_t vl_ToMelody = 0;
    for (const Bytes& b : g_Sent)
      vl_ToMelody += rtk_IdentityProcess(reinterpret_cast<const t_MsgHeader*>(b.data())->s_Receiver) == PROCESS_MEL;
    EXPECT_EQ(vl_ToMelody, c.v_ToMelody) << std::hex << c.v_Flag;
  }
  gs_look.v_flag = 0;
  for (u8 t : {TIMER_ALARM_OUT, TIMER_ALARM_OUT_NOINPUT, TIMER_USER_DELAY}) RtkStopTimer(lk_TimerId(t));
  // Through the root: the operational row's alarm script.
  Dispatch(Msg(0x213B, PROCESS_CLK));
  ASSERT_FALSE(g_Started.empty());
  EXPECT_EQ(g_Started.front(), mcc_org_alarm_event_ind);
}

// The MMS processes' messages go to the module, then by primitive: 14 runs
// the notification; 12 (a result), 24 and 28 (pop-ups) pass on, and the
// root starts the controller's result pop-ups (12) and the unplayable
// sound's report (28).
TEST_F(Rout, MessagesOfTheMmsProcessesGoToTheModuleByPrimitive) {
  EXPECT_EQ(Routed(Msg(14 << 3 | 3, 77)), 1);
  EXPECT_EQ(g_Started, Scripts{mcc_mms_notification});
  EXPECT_EQ(Routed(Msg(24 << 3 | 3, 80)), 2);
  EXPECT_EQ(Routed(Msg(28 << 3 | 3, 77)), 2);
  EXPECT_EQ(Routed(Msg(12 << 3 | 3, 77)), 2);
  EXPECT_EQ(g_Started.size(), 1u);
  g_Started.clear();
  Dispatch(Msg(12 << 3 | 3, 77));
  EXPECT_EQ(g_Started, Scripts{mcc_mms_general_information});
  // The result's box waits for its key; what comes meanwhile waits for it.
  lk2_11init_menu_edit_fsm();
  g_Started.clear();
  Dispatch(Msg(28 << 3 | 3, 77));
  EXPECT_EQ(g_Started, Scripts{mcc_mms_notsupport_soundfile_display});
  g_Started.clear();
  Dispatch(Msg(24 << 3 | 3, 80));  // the scheduler's: no pop-up of the root
  EXPECT_TRUE(g_Started.empty());
  // 19 (a retrieval ended) alerts only while the MMS indicator is shown.
  for (u8 state : {LK_IND_STATE_OFF, LK_IND_STATE_ON, LK_IND_STATE_FLASH}) {
    SCOPED_TRACE(int(state));
    g_Started.clear();
    ga_MainIndicator[LK_IND_MMS].v_State = state;
    EXPECT_EQ(Routed(Msg(19 << 3 | 3, 77)), 1);
    EXPECT_EQ(g_Started, state == LK_IND_STATE_OFF ? Scripts{} : Scripts{mcc_mms_notification_on});
  }
  ga_MainIndicator[LK_IND_MMS].v_State = LK_IND_STATE_OFF;
}

// ---------------------------------------------------------------- root

TEST_F(Rout, AnUnawaitedErrorStartsItsScriptWithTheErrorAtHandAndAnEmptyBuffer) {
  t_MsgHeader* m = Msg(0x2D5A, PROCESS_CC);  // APPI_CALL_HOLD_ERR
  const u32 vl_Address = rtk_PtrToU32(m);
  Dispatch(m);
  EXPECT_EQ(g_Started, Scripts{mcc_call_hold_rsp});
  EXPECT_EQ(gv_ErrParamPointer, vl_Address);
  g_Started.clear();
  lk2_11init_menu_edit_fsm();  // the call's error report is left
  gs_look.v_State = MMI_STATE_INIT;  // every state
  Dispatch(Msg(0x2B11, PROCESS_SS));  // activation confirmation
  EXPECT_EQ(g_Started, Scripts{mcc_ss_activation_rsp});
  g_Started.clear();
  Dispatch(Msg(0x2B31 + 0x800, PROCESS_SS));  // no row
  EXPECT_TRUE(g_Started.empty());
}

TEST_F(Rout, IdleKeysOpenTheirScreens) {
  Dispatch(Key(14));
  EXPECT_EQ(g_Started, Scripts{mcc_lk_main_menu});
  EXPECT_EQ(gs_look.s_me.s_MenuStack.v_MenuType, 1);
  // The main menu waits in its grid; back to idle for the next keys.
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"tone 56"}));
  LeaveMenu();

  // Key 15: the newest notification first, then the phonebook search.
  gs_look.v_flag |= 1u << 16;
  gs_look.v_flag2 |= 1u << 3;
  g_Started.clear();
  Dispatch(Key(15));
  lk2_11init_menu_edit_fsm();  // the missed-call list's screen is left
  Dispatch(Key(15));
  lk2_11init_menu_edit_fsm();  // the inbox's screen is left
  Dispatch(Key(15));
  EXPECT_EQ(g_Started, (Scripts{mcc_lk_dir_mcl_consult, mcc_lk_sms_new_consult, mcc_dir_total_search_name}));
  EXPECT_EQ(gs_look.s_me.s_MenuStack.v_MenuType, 2);
  lk2_11init_menu_edit_fsm();  // the phonebook's search is left

  // Key 9 clears the newest bit only.
  gs_look.v_flag2 = 1u << 4 | 1u << 2;
  Dispatch(Key(9));
  EXPECT_EQ(gs_look.v_flag2, 1u << 2);

  // Keys from 20 are refused; a digit opens the dial editor with it (the
  // editor module's script waits in it).
  g_Started.clear();
  g_Calls.clear();
  Dispatch(Key(21));
  Dispatch(Key(3, 5));
  EXPECT_EQ(g_Started, Scripts{mcc_ed_dial_prep});
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"tone 80", "idle", "tone 90"}));
  EXPECT_EQ(gs_look.s_me.v_State, MCC_EDIT_START_S);
}

// The broadcast text on the idle screen: END clears it once no notice is
// pending; View opens the newest message when the text needs the viewer;
// a viewing whose script has gone ends with the text cleared and
// listening renewed.
TEST_F(Rout, TheBroadcastTextsKeysAndTheEndOfAViewing) {
  cb0_0init();
  gs_look.v_flag2 = 1u << 3;
  gs_look.v_flag |= LK_FL_CB_IDLE;
  Dispatch(Key(9));
  EXPECT_EQ(gs_look.v_flag2, 0u);
  EXPECT_TRUE(g_Started.empty()) << "the notice first";
  Dispatch(Key(9));
  EXPECT_EQ(g_Started, Scripts{mcc_sms_cb_clear_and_start_cb_redisplay_timer});
  EXPECT_EQ(gs_look.v_flag & (LK_FL_CB_IDLE | LK_FL_CB_SHOWN), 0u);
  g_Started.clear();
  g_Calls.clear();
  Dispatch(Key(9));
  EXPECT_TRUE(g_Started.empty());
  EXPECT_EQ(g_Calls.at(0), "tone 80");

  gs_look.v_flag |= LK_FL_CB_IDLE;
  Dispatch(Key(15));  // a text that needs no viewer: the phonebook
  EXPECT_EQ(g_Started, Scripts{mcc_dir_total_search_name});
  lk2_11init_menu_edit_fsm();
  g_Started.clear();
  gs_look.v_flag |= LK_FL_CB_IDLE | LK_FL_CB_SHOWN;
  Dispatch(Key(15));
  EXPECT_EQ(g_Started, Scripts{mcc_lk_sms_cb_new_consult});
  EXPECT_EQ(gs_look.s_me.s_MenuStack.v_MenuType, 14);
  EXPECT_EQ(gv_flag_CbViewing, 1);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_GETKEY_S);
  Dispatch(Key(21));  // a script runs: the viewing goes on
  EXPECT_EQ(gv_flag_CbViewing, 1);
  lk2_11init_menu_edit_fsm();  // the viewer's script is gone
  g_Started.clear();
  Dispatch(Key(21));
  EXPECT_EQ(gv_flag_CbViewing, 0);
  EXPECT_EQ(gs_look.v_flag & (LK_FL_CB_IDLE | LK_FL_CB_SHOWN), 0u);
  EXPECT_EQ(g_Started, Scripts{mcc_sms_cb_send_listen_req});
}

// Broadcast pages reach the operational table only with an identifier
// below 40960 and a body long enough to carry it.
TEST_F(Rout, BroadcastPagesFromIdentifier40960OnStartNoScript) {
  constexpr size_t at = offsetof(t_spb_AppiReceiveMsgInd, s_Page.v_MsgId) - sizeof(t_MsgHeader);
  struct Case {
    u16 v_Id;
    size_t v_Body;
    u8 v_Result;
  } ka_Cases[] = {
      {50, sizeof(t_spb_AppiReceiveMsgInd) - sizeof(t_MsgHeader), 2},
      {40959, sizeof(t_spb_AppiReceiveMsgInd) - sizeof(t_MsgHeader), 2},
      {40960, sizeof(t_spb_AppiReceiveMsgInd) - sizeof(t_MsgHeader), 1},
      {0xFFFF, sizeof(t_spb_AppiReceiveMsgInd) - sizeof(t_MsgHeader), 1},
      {50, at + 1, 1},  // cut inside the identifier
  };
  for (const Case& c : ka_Cases) {
    Bytes body(c.v_Body, 0);
    if (body.size() >= at + 2) std::memcpy(&body[at], &c.v_Id, 2);
    EXPECT_EQ(Routed(Msg(0x2813, PROCESS_SPB, body)), c.v_Result) << c.v_Id << " " << c.v_Body;
  }
  EXPECT_TRUE(g_Started.empty());
}

// The broadcast supervisor's status and the area update run their scripts
// in every state and are consumed.
TEST_F(Rout, TheBroadcastStatusAndAreaUpdateRunTheirScriptsInEveryState) {
  cb0_0init();
  for (const u16 state : {MMI_STATE_INIT, MMI_STATE_WAIT, MMI_STATE_OPERATIONAL, MMI_STATE_FAILURE}) {
    gs_look.v_State = state;
    g_Started.clear();
    EXPECT_EQ(Routed(Msg(0x2833, PROCESS_SPB, Bytes(16, 0))), 1) << state;
    EXPECT_EQ(Routed(Msg(0x3323, PROCESS_MMI, Bytes(4, 0))), 1) << state;
    EXPECT_EQ(g_Started, (Scripts{mcc_cb_status_ind, mcc_sms_cb_HZ_processing})) << state;
  }
}

// A screen opened from idle takes the idle animation's id with it: the
// context stored over the dial editor, once restored, starts no frames.
TEST_F(Rout, TheIdleAnimationStaysStoppedUnderAScreenOpenedFromIdle) {
  AnimationTimerId = IDLE_ANIMATION;
  Dispatch(Key(3, 5));
  EXPECT_EQ(AnimationTimerId, 255);
  lk6_0StoreContext(2, 1);
  lk6_1RestoreContext(2, 0);
  EXPECT_NE(AnimationTimerId, IDLE_ANIMATION);
  EXPECT_EQ(Ticks(TIMER_ANIMATION), 0u);
}

TEST_F(Rout, InFailureDigitsOpenOnlyTheEmergencyDialEditor) {
  for (u16 state : {MMI_STATE_FAILURE, MMI_STATE_WAP}) {
    gs_look.v_State = state;
    g_Started.clear();
    g_Calls.clear();
    Dispatch(Key(3, 11));
    EXPECT_EQ(g_Started, (Scripts{mcc_ed_sos_dial_prep}));
    EXPECT_EQ(gs_look.s_me.v_State, MCC_EDIT_START_S);
    // Without the dial editor the left soft key asks for the emergency call.
    lk2_11init_menu_edit_fsm();
    Dispatch(Key(14));
    Dispatch(Key(15));
    EXPECT_EQ(g_Started, (Scripts{mcc_ed_sos_dial_prep, mcc_acc_sos_by_softkey}));
    // The emergency confirmation takes the right soft key (it leaves).
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"tone 96", "tone 56", "idle"}));
  }
}

// ---------------------------------------------------------------- folder

TEST_F(Rout, ClosingTheFolderDuringAManualSearchCancelsItAndStoresTheWaitingScreen) {
  static const t_mcc ka_Search[] = {I(MCC_IBSRP, 1, 1), I(MCC_EXIT), MCC_AREA_END};
  Run(ka_Search);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_BSRP_S);
  Flip_On_Off_Flag = 0;  // the driver reports the folder closed
  Dispatch(Msg(APPI_EDP_KEY_RELEASED_IND, PROCESS_EDP));
  EXPECT_EQ(g_Started[0], mcc_ed_key_released_ind);
  EXPECT_NE(std::find(g_Started.begin(), g_Started.end(), mcc_net_cancel_manual_search_from_folder_off),
            g_Started.end());
  EXPECT_NE(std::find(g_Calls.begin(), g_Calls.end(), "store 2"), g_Calls.end());
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);  // reset, not restored
  EXPECT_EQ(Ticks(TIMER_IDLE), 434u);
  EXPECT_EQ(FolderCloseId, 1);
}

TEST_F(Rout, ClosingTheFolderInACallWithoutHeadsetEndsTheCalls) {
  gs_look.v_flag |= FL_INCALL;
  Flip_On_Off_Flag = 0;
  Dispatch(Msg(APPI_EDP_KEY_RELEASED_IND, PROCESS_EDP));
  EXPECT_NE(std::find(g_Started.begin(), g_Started.end(), mcc_call_disc_all_calls_by_folder), g_Started.end());
  // With a headset, the calls go on. (The call scripts end the in-call
  // state whenever they find the table empty: it is set again.)
  gs_look.v_flag |= FL_INCALL;
  g_Headset = true;
  Flip_On_Off_Flag = 1;
  Dispatch(Msg(APPI_EDP_KEY_RELEASED_IND, PROCESS_EDP));
  EXPECT_EQ(FolderCloseId, 0);
  g_Started.clear();
  gs_look.v_flag |= FL_INCALL;
  Flip_On_Off_Flag = 0;
  Dispatch(Msg(APPI_EDP_KEY_RELEASED_IND, PROCESS_EDP));
  EXPECT_EQ(std::find(g_Started.begin(), g_Started.end(), mcc_call_disc_all_calls_by_folder), g_Started.end());
}

// Opening the folder in a call: with the answer-on-open setting a ringing
// call is answered; without it, or with no call ringing, the call screen is
// only redrawn.
TEST_F(Rout, OpeningTheFolderAnswersARingingCallOnlyWithTheSetting) {
  // The setting in the RAM image as the settings store keeps it (word 0 of
  // its block 0x0F05, bits 30 and 31), without a write to the flash manager.
  u8* pl_Block = hfd2_30ReadBlockNameInRamImage(0x0F05);
  ASSERT_NE(pl_Block, nullptr);
  const struct {
    const char* p_Name;
    u8 v_Setting, v_CallState;
    Scripts a_Expected;
  } ka_Cases[] = {
      {"setting off, ringing", 0, 4, {mcc_call_clear_display}},
      {"setting on, active", 1, 5, {}},
      {"setting on, ringing", 1, 4, {mcc_call_accept_incoming_screen}},  // last: its screen stays
  };
  for (const auto& c : ka_Cases) {
    SCOPED_TRACE(c.p_Name);
    rtk_PutBe32(pl_Block, (rtk_GetBe32(pl_Block) & 0x3FFFFFFFu) | u32{c.v_Setting} << 30);
    ASSERT_EQ(*set1_0read_eeprom(SET_ITEM_ACTIVE_FOLDER), c.v_Setting);
    ga_CallTrack[0].v_State = c.v_CallState;
    g_Headset = true;  // closing the folder keeps the call
    gs_look.v_flag |= FL_INCALL;
    Flip_On_Off_Flag = 0;
    Dispatch(Msg(APPI_EDP_KEY_RELEASED_IND, PROCESS_EDP));
    ASSERT_EQ(FolderCloseId, 1);
    g_Started.clear();
    gs_look.v_flag |= FL_INCALL;
    Flip_On_Off_Flag = 1;
    Dispatch(Msg(APPI_EDP_KEY_RELEASED_IND, PROCESS_EDP));
    Scripts vl_Call;
    for (const t_mcc* m : g_Started)
      if (m == mcc_call_accept_incoming_screen || m == mcc_call_clear_display) vl_Call.push_back(m);
    EXPECT_EQ(vl_Call, c.a_Expected);
  }
  ga_CallTrack[0].v_State = 0;
}

TEST_F(Rout, TheVibratorTestTogglesItsBitAndTimer) {
  TestMode = 1;
  VibMode = 1;
  VibOnTimer = 500;
  VibOffTimer = 1000;
  RoutedTimer(lk_TimerId(TIMER_TEST));
  EXPECT_EQ(g_VibReg & LK_VIBRATOR_ON, LK_VIBRATOR_ON);
  EXPECT_EQ(Ticks(TIMER_TEST), 55u);
  EXPECT_EQ(VibMode, 0);
  RoutedTimer(lk_TimerId(TIMER_TEST));
  EXPECT_EQ(g_VibReg & LK_VIBRATOR_ON, 0);
  EXPECT_EQ(Ticks(TIMER_TEST), 109u);
  EXPECT_EQ(VibMode, 1);
  VibMode = 7;
  g_VibReg = 0xFFFF;
  RoutedTimer(lk_TimerId(TIMER_TEST));
  EXPECT_EQ(g_VibReg, 0xFFFF & ~LK_VIBRATOR_ON);
  EXPECT_EQ(VibMode, 0);
}

// ---------------------------------------------------------------- control instructions

TEST_F(Rout, StateAndFlagInstructions) {
  static const t_mcc ka_Script[] = {
      I(MCC_STATE, MMI_STATE_WAIT),  I(MCC_FLAG, 0, 1, 0x0001, 0x0044), I(MCC_FLAG, 0, 0, 0, 0x0040),
      I(MCC_2ND_FLAG, 0, 1, 0, 3),   I(MCC_LOCK_FLAG, 0, 1, 0x8000, 0),  I(MCC_FLAG, 0, 0, 0, FL_INCALL),
      I(MCC_FLAG, 0, 0, 1, FL_INCALL), I(MCC_EXIT),                      MCC_AREA_END};
  gs_look.v_flag = 0x100000;
  Run(ka_Script);
  EXPECT_EQ(gs_look.v_State, MMI_STATE_WAIT);
  EXPECT_EQ(gs_look.v_flag, 0x100000u & ~0x10000u);
  EXPECT_EQ(gs_look.v_flag2, 3u);
  EXPECT_EQ(gs_look.v_LockFlag, 0x80000000u);
  // Clearing exactly the in-call bit clears the in-call stack; a wider mask does not.
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"clear 0"}));
}

TEST_F(Rout, TimerInstructionsNameTheirTimersAndConvertTheirUnits) {
  static const t_mcc ka_Script[] = {
      I(MCC_TIMER, TIMER_DISPLAY, 0, 1, 1),              // 1 minute, on TIMER_DISP
      I(MCC_TIMER, 3 /* unlisted */ + 12, 0, 2, 500),    // 500 ms on TIMER_NO_KEY
      I(MCC_TIMER, TIMER_AOC, 0, 0, 2, mcc_aoc_calltimer_reset),  // 2 s with its script
      I(MCC_TIMER, TIMER_SMS_LED, 0, 0, 1),
      I(MCC_TIMER, TIMER_SMS_LED, 1),                    // and stopped
      I(MCC_EXIT), MCC_AREA_END};
  Run(ka_Script);
  EXPECT_EQ(Ticks(TIMER_DISP), 6501u);
  EXPECT_EQ(Ticks(TIMER_DISPLAY), 0u);
  EXPECT_EQ(Ticks(TIMER_NO_KEY), 55u);
  EXPECT_EQ(Ticks(15), 0u);
  EXPECT_EQ(Ticks(TIMER_AOC), 217u);
  EXPECT_EQ(gs_look.p_AOCTimerSequence, mcc_aoc_calltimer_reset);
  EXPECT_FALSE(Running(TIMER_SMS_LED));
  // Its expiry runs the stored script.
  RoutedTimer(lk_TimerId(TIMER_AOC));
  EXPECT_EQ(g_Started, Scripts{mcc_aoc_calltimer_reset});
}

TEST_F(Rout, ADelayDefersEveryMessageAndReplaysThemOnceTheScriptMovesOn) {
  static const t_mcc ka_Script[] = {I(MCC_DELAY, 0, 500), I(MCC_EXIT), MCC_AREA_END};
  Run(ka_Script);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_DELAY_S);
  EXPECT_EQ(Ticks(TIMER_USER_DELAY), 55u);
  Dispatch(Msg(0x2D2B, PROCESS_CC));  // call cost, listed when operational
  Dispatch(Key(14));
  DispatchTimer(lk_TimerId(TIMER_AOC));  // another timer: consumed
  EXPECT_EQ(StoredCount(), 2u);
  EXPECT_TRUE(g_Started.empty());
  DispatchTimer(lk_TimerId(TIMER_USER_DELAY));
  EXPECT_EQ(StoredCount(), 0u);
  EXPECT_EQ(g_Started, (Scripts{mcc_aoc_call_cost_ind, mcc_lk_main_menu}));
  LeaveMenu();
}

TEST_F(Rout, AUserEventBlockWaitsForItsDeclarationsAndItsFilter) {
  static const t_mcc ka_Linked[] = {I(MCC_STATE, MMI_STATE_WAIT), I(MCC_EXIT), MCC_AREA_END};
  static const t_mcc ka_Script[] = {
      I(MCC_USER_EVENT_START),
      I(MCC_USER_KEY, 5 /* consume */, 15, 0, 0, ka_Linked),
      I(MCC_USER_EVENT, 3 /* reset */, 0x221B),
      I(MCC_USER_EVENT_WAIT, 4 /* defer the rest */, 0x0100 /* left soft key */),
      I(MCC_STATE, MMI_STATE_FAILURE),
      I(MCC_EXIT), MCC_AREA_END};
  auto Tones = [] {
    std::vector<std::string> v;
    for (const std::string& c : g_Calls)
      if (c.rfind("tone", 0) == 0) v.push_back(c);
    return v;
  };
  Run(ka_Script);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S);
  Dispatch(Key(4));  // neither declared nor in the filter
  EXPECT_EQ(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S);
  Dispatch(Msg(0x2D2B, PROCESS_CC));  // not declared: the wait defers it
  EXPECT_EQ(StoredCount(), 1u);
  Dispatch(Key(14));  // in the filter: goes on, and the deferred one comes back
  EXPECT_EQ(gs_look.v_State, MMI_STATE_FAILURE);
  EXPECT_EQ(Tones(), (std::vector<std::string>{"tone 80", "tone 56"}));
  EXPECT_EQ(StoredCount(), 0u);
  EXPECT_EQ(g_Started, Scripts{mcc_aoc_call_cost_ind});
  // A declared key with a script: the operation consumed it, so the
  // linked script takes over.
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  Run(ka_Script);
  Dispatch(Key(15));
  EXPECT_EQ(g_Started, Scripts{ka_Linked});
  EXPECT_EQ(gs_look.v_State, MMI_STATE_WAIT);
  // A declared message whose operation resets the script passes it on.
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  Run(ka_Script);
  Dispatch(Msg(0x221B));
  EXPECT_EQ(g_Started, Scripts{mcc_acc_sim_card_out_ind});
}

TEST_F(Rout, ReturningMoreMenuLevelsThanHeldLeavesTheMenus) {
  static const t_mcc ka_Script[] = {I(MCC_RETMENU, 2), I(MCC_STATE, MMI_STATE_WAIT), I(MCC_EXIT), MCC_AREA_END};
  gs_look.s_me.s_MenuStack.v_Index = 1;
  gs_look.s_me.s_MenuStack.a_Mcc[0] = ka_Script;
  Run(ka_Script);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
  EXPECT_EQ(gs_look.s_me.v_MsgToBeRestored, LK_RESTORE_ALL);
  EXPECT_EQ(gs_look.v_State, MMI_STATE_OPERATIONAL);
  // An empty stack exits at once too.
  gs_look.s_me.s_MenuStack.v_Index = 0;
  Run(ka_Script);
  EXPECT_EQ(gs_look.v_State, MMI_STATE_OPERATIONAL);
}

TEST_F(Rout, AScreenResetArmsTheNoActionTimerAndTheNormalKeyboard) {
  static const t_mcc ka_Script[] = {I(MCC_SET_KEYBOARD, KBD_MAIN_MENU), I(MCC_INIT_RESTORE), I(MCC_PAUSE),
                                    I(MCC_EXIT), MCC_AREA_END};
  GreetingStartId = 0;
  FolderCloseId = 1;
  gv_InitRestoreCount = 0;
  Run(ka_Script);
  EXPECT_EQ(Ticks(TIMER_NO_KEY), 13002u);
  EXPECT_EQ(gv_KbdConfig, KBD_NORMAL);
  EXPECT_EQ(gv_InitRestoreCount, 1);
  EXPECT_EQ(gs_look.s_me.v_DisableNoActionTimeout, 0);
  EXPECT_EQ(g_Sent.size(), 5u);  // three classes for the main menu, two for normal
  // No no-action time-out while starting up.
  RtkStopTimer(lk_TimerId(TIMER_NO_KEY));
  gs_look.v_State = MMI_STATE_INIT;
  Run(ka_Script);
  EXPECT_EQ(Ticks(TIMER_NO_KEY), 0u);
}

// ---------------------------------------------------------------- keyboard and keys

TEST_F(Rout, KeyboardConfigurationsSendOneRequestPerKeyClass) {
  auto Classes = [] {
    std::vector<Bytes> v;
    for (const Bytes& m : g_Sent) {
      const auto* h = reinterpret_cast<const t_MsgHeader*>(m.data());
      EXPECT_EQ(h->v_OperationType, APPI_EDP_CHANGE_KBD_CONFIG_REQ);
      EXPECT_EQ(rtk_IdentityProcess(h->s_Receiver), PROCESS_EDP);
      v.emplace_back(m.begin() + sizeof(t_MsgHeader), m.end());
    }
    g_Sent.clear();
    return v;
  };
  lk2_set_keyboard(KBD_NORMAL);  // the current one
  EXPECT_TRUE(Classes().empty());
  lk2_set_keyboard(KBD_NORMAL_MENU);
  EXPECT_EQ(Classes(), (std::vector<Bytes>{{0, 7, 14, 15, 6, 7, 3, 11, 12}, {2, 2, 4, 5}, {3, 1, 2}}));
  lk2_set_keyboard(KBD_BNX_VIEW);
  EXPECT_EQ(Classes(), (std::vector<Bytes>{{0, 8, 14, 15, 6, 7, 3, 11, 12, 8}, {2, 4, 4, 5, 16, 19}, {3, 1, 2}}));
  lk2_set_keyboard(KBD_DSP_TEXT);  // recorded as normal
  EXPECT_EQ(Classes(), (std::vector<Bytes>{{0, 9, 14, 15, 6, 7, 4, 5, 3, 11, 12}, {0, 2, 16, 19}}));
  EXPECT_EQ(gv_KbdConfig, KBD_NORMAL);
  lk2_set_keyboard(KBD_GETKEY_INCALL);
  EXPECT_EQ(Classes(), (std::vector<Bytes>{{1, 3, 3, 11, 12}, {0, 2, 16, 19}}));
  gs_look.v_flag |= FL_INCALL;
  lk2_set_keyboard(KBD_NORMAL);  // kept in a call
  EXPECT_TRUE(Classes().empty());
  EXPECT_EQ(gv_KbdConfig, KBD_GETKEY_INCALL);
  lk2_set_keyboard(200);
  EXPECT_EQ(gv_KbdConfig, KBD_NORMAL);
  EXPECT_EQ(Classes().size(), 2u);
}

TEST_F(Rout, TheKeyFilterByBitAndPress) {
  struct Case {
    u8 v_Key, v_Digit;
    u16 v_Filter;
    u32 v_Long;
    u8 v_Press;
    bool v_Pass;
  } ka_Cases[] = {
      {13, 0, 0x0001, 0, 0, true},   {8, 0, 0x0002, 0, 0, false}, {3, 5, 0x4000, 0, 0, true},
      {3, 11, 0x1000, 0, 0, true},   {3, 11, 0x4000, 0, 0, true},  // star without its bit: as a digit
      {3, 12, 0x0000, 0, 0, false},  {10, 0, 0xFFFF, 0, 0, false}, {20, 0, 0xFFFF, 0xFFFF, 0, false},
      {9, 0, 0x0002, 0, 1, true},    // long END by the filter
      {4, 0, 0x0010, 0, 1, false},   // long UP only by the long-press flags
      {4, 0, 0x0000, 0x0010, 1, true}, {1, 0, 0x0000, 0x0008, 1, true},
      {3, 11, 0x1000, 0x1000, 1, false},  // long star never
      {17, 0, 0x8000, 0, 0, true},   {18, 0, 0x0100, 0, 0, true},
  };
  for (const Case& c : ka_Cases)
    EXPECT_EQ(lk2_33key_in_filter(c.v_Key, c.v_Digit, c.v_Filter, c.v_Long, c.v_Press), c.v_Pass)
        << int(c.v_Key) << "/" << int(c.v_Digit) << " " << std::hex << c.v_Filter << " " << c.v_Long << " "
        << int(c.v_Press);
}

TEST_F(Rout, WidgetTimersHandOutSevenSlotsAndNoneWhenAllAreTaken) {
  for (u8 k = 1; k <= 7; ++k) EXPECT_EQ(lk2_GetTimer(), k);
  EXPECT_EQ(lk2_GetTimer(), 0);  // not slot 7 a second time
  EXPECT_EQ(lk2_TimerList[6], 7u);
  lk2_EndTimer(3);
  lk2_StartTimer(3, 500);  // freed: nothing starts
  EXPECT_EQ(Ticks(TIMER_02), 0u);
  EXPECT_EQ(lk2_GetTimer(), 3);
  lk2_StartTimer(3, 500);
  EXPECT_EQ(Ticks(TIMER_02), 55u);
  lk2_StopTimer(3);
  EXPECT_FALSE(Running(TIMER_02));
  lk2_StartTimer(0, 500);
  lk2_EndTimer(0);
  lk2_EndTimer(9);
  EXPECT_EQ(lk2_TimerList[6], 7u);
}

TEST_F(Rout, SoftKeyLinesShareTheirWidth) {
  EXPECT_STREQ(lk2_43BuildSoftkeyLine("Options", "Back"), "Options    Back");
  EXPECT_STREQ(lk2_43BuildSoftkeyLine("Select", "Back"), "Select     Back");
  EXPECT_STREQ(lk2_43BuildSoftkeyLine("Phonebook", "Menu"), "Phonebook  Menu");
  EXPECT_STREQ(lk2_43BuildSoftkeyLine("Phonebook", "Messages"), "Phonebo Message");
  EXPECT_STREQ(lk2_43BuildSoftkeyLinePopup("Yes", "No"), "Yes        No");
  EXPECT_EQ(std::strlen(lk2_43BuildSoftkeyLinePopup("Accept", "Reject")), 13u);
}

TEST_F(Rout, ErrorTextsComeByCauseFamilyThenByOperation) {
  const struct {
    u16 v_Op;
    u8 v_Select, v_Cause;
    const char* p_Text;
  } ka_Cases[] = {
      {0x2D3A, 0x43, 17, "User busy"},          {0x2D3A, 0x43, 1, "Number not assigned"},
      {0x2D3A, 0x43, 34, "Network busy"},       {0x2C13, 0x42, 11, "Network not allowed"},
      {0x2C13, 0x42, 2, "SIM not registered"},  {0x2732, 0x45, 22, "Memory full"},
      {0x2D3A, 0x43, 99, "Unknown Error"},      // a cause the family does not list
      {0x2D3A, 0x10, 17, "Unknown Error"},      // a family without cause texts
      {0x2D3A, 0x77, 17, "Unknown Error"},      // an unknown family
      {0x2D5A, 0, 0, "Hold refused"},           // family 0: by the operation
      {0x2D02, 0, 9, "Answer failed"},          {0x2C0A, 0, 0, "Registration failed"},
      {0x2242, 0, 0, "SIM refresh failed"},     {0x36DA, 0, 0, "Message not sent"},
      {0x2C13, 0, 0, "Unknown Error"},          // not an error answer
  };
  for (const auto& c : ka_Cases)
    EXPECT_STREQ(lk2_13ErrorText(c.v_Op, c.v_Select, c.v_Cause, SG_LOOK), c.p_Text)
        << std::hex << c.v_Op << " " << int(c.v_Select) << "/" << std::dec << int(c.v_Cause);
}

TEST_F(Rout, AnInternalEventIsSentToTheMmiItself) {
  lk2_send_internal_event(EVT_INTER_RESTART_MOVE);
  ASSERT_EQ(g_Sent.size(), 1u);
  const auto* m = reinterpret_cast<const t_MmiInternalInd*>(g_Sent[0].data());
  EXPECT_EQ(m->s_Header.v_OperationType, APPI_MMI_INTERNAL_IND);
  EXPECT_EQ(m->s_Header.s_Transmitter, rtk_MakeIdentity(0, PROCESS_MMI));
  EXPECT_EQ(m->s_Header.s_Receiver, rtk_MakeIdentity(0, PROCESS_MMI));
  EXPECT_EQ(m->v_Event, EVT_INTER_RESTART_MOVE);
}

TEST_F(Rout, TheCurrentScreenIsKeptAsideAndDrawnBack) {
  static const t_mcc ka_Keep[] = {I(MCC_STORE_CURSCREEN), I(MCC_PAUSE), I(MCC_RESTORE_CURSCREEN, 1), I(MCC_PAUSE),
                                  I(MCC_EXIT), MCC_AREA_END};
  vScreenMem[5 * 128 + 7] = 0x1234;
  vScreenMem[127 * 128 + 127] = 0x4321;
  Run(ka_Keep);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_PAUSE_S);
  vScreenMem[5 * 128 + 7] = vScreenMem[127 * 128 + 127] = 0;
  gs_look.s_me.p_mcc = &ka_Keep[2];
  gs_look.s_me.v_State = MCC_RESTORE_CURSCREEN;
  lk1_2menu_edit_fsm();
  EXPECT_EQ(vScreenMem[5 * 128 + 7], 0x1234);
  EXPECT_EQ(vScreenMem[127 * 128 + 127], 0x4321);
  lk2_11init_menu_edit_fsm();
}

TEST_F(Rout, MenuStackInstructionsClearTheirHalfsPositions) {
  MenuId[0][3] = 4, ScrollDspIndex[0][3] = 2, MainSubMenuId[0][2] = 5, MainSubScrollDspIndex[0][1] = 1;
  MenuId[1][3] = 7;
  static const t_mcc ka_Reset[] = {I(MCC_RESET_MENU_STACK), I(MCC_PAUSE), I(MCC_EXIT), MCC_AREA_END};
  Run(ka_Reset);
  EXPECT_EQ(MenuId[0][3] + ScrollDspIndex[0][3] + MainSubMenuId[0][2] + MainSubScrollDspIndex[0][1], 0);
  EXPECT_EQ(MenuId[1][3], 7) << "the in-call half is kept";
  MenuId[1][3] = 0;
  // Leaving the menus marks every level to start afresh.
  lk2_11init_menu_edit_fsm();
  MenuStartId[0][2] = 3;
  static const t_mcc ka_Leave[] = {I(MCC_RETMENU, 2), I(MCC_EXIT), MCC_AREA_END};
  gs_look.s_me.s_MenuStack.v_Index = 1;
  gs_look.s_me.s_MenuStack.a_Mcc[0] = ka_Leave;
  Run(ka_Leave);
  EXPECT_EQ(MenuStartId[0][2], 1);
  // Back to the main menu with no menu held: the script ends.
  lk2_11init_menu_edit_fsm();
  gs_look.s_me.s_MenuStack = {};
  static const t_mcc ka_Main[] = {I(MCC_RET_MAINMENU), I(MCC_PAUSE), I(MCC_EXIT), MCC_AREA_END};
  Run(ka_Main);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
  lk2_11init_menu_edit_fsm();
}

// ---------------------------------------------------------------- menu pruning

class Csp : public Rout {
 protected:
  void SetUp() override {
    Rout::SetUp();
    g_CspRefused.clear();
    g_CallSituation = 15;
    std::memset(MenuId, 0, sizeof MenuId);
    std::memset(ScrollDspIndex, 0, sizeof ScrollDspIndex);
    lk_SetMenuType(1);
  }
  void TearDown() override {
    g_CspRefused.clear();
    g_CallSituation = 15;
    std::memset(MenuId, 0, sizeof MenuId);
    std::memset(ScrollDspIndex, 0, sizeof ScrollDspIndex);
    lk_SetMenuType(0);
    CurrentMenu = 0;
    gs_look.v_flag &= ~FL_INCALL;
    Rout::TearDown();
  }
  // Depth and the 1-based entries chosen on the levels above it.
  static void At(u8 vp_Set, std::vector<u8> vp_Path) {
    CurrentMenu = static_cast<u8>(vp_Path.size());
    for (size_t l = 0; l < vp_Path.size(); ++l) {
      MenuId[vp_Set][l] = static_cast<u8>(vp_Path[l] - 1 - (l > 0 ? 1 : 0));
      ScrollDspIndex[vp_Set][l] = l > 0 ? 1 : 0;
    }
  }
};

TEST_F(Csp, MainMenuItemsFollowTheirServiceAndOthersAreShown) {
  struct Case {
    std::vector<u8> path;
    u8 item;
    std::vector<std::pair<u8, u8>> refused;  // hides the item
    std::vector<std::pair<u8, u8>> not_enough;  // leaves it shown
  };
  const Case k_Cases[] = {
      {{2}, 2, {{2, 0x08}, {2, 0x10}, {2, 0x20}, {2, 0x40}, {2, 0x80}}, {{2, 0x08}, {2, 0x10}, {2, 0x20}, {2, 0x40}}},
      {{2}, 3, {{4, 0x40}}, {{4, 0x80}}},
      {{2}, 4, {{0xC0, 0x80}}, {}},
      {{2}, 5, {{8, 0x01}, {8, 0x02}}, {{8, 0x01}}},
      {{2, 1}, 1, {{1, 0x80}}, {}},
      {{2, 1}, 4, {{1, 0x10}}, {{1, 0x08}}},
      {{2, 2}, 3, {{2, 0x20}}, {}},
      {{2, 2}, 5, {{2, 0x10}}, {}},
      {{2, 2}, 4, {}, {{2, 0x08}, {2, 0x10}, {2, 0x20}, {2, 0x40}, {2, 0x80}}},
      {{2, 5}, 3, {{8, 0x02}}, {}},
      {{5}, 4, {{0xC0, 0x40}}, {}},
      {{5}, 5, {{5, 0x20}}, {}},
      {{5, 1}, 2, {{5, 0x80}}, {}},
      {{5, 6, 1}, 5, {{5, 0x08}}, {}},
      {{5, 6, 1, 3}, 6, {{0xC0, 0x10}}, {}},
      {{5, 6, 2, 3}, 6, {}, {{0xC0, 0x10}}},
      {{9, 3}, 1, {{0xC0, 0x01}}, {}},
      {{9, 3}, 2, {}, {{0xC0, 0x01}}},
      {{3}, 2, {}, {{2, 0x08}, {2, 0x10}, {2, 0x20}, {2, 0x40}, {2, 0x80}}},
  };
  for (const Case& c : k_Cases) {
    At(0, c.path);
    const std::string where = "path " + std::to_string(c.path[0]) + " depth " + std::to_string(c.path.size()) +
                              " item " + std::to_string(c.item);
    g_CspRefused = c.not_enough;
    EXPECT_TRUE(lk2_menu_CSPcheck(c.item)) << where;
    if (c.refused.empty()) continue;
    g_CspRefused = c.refused;
    EXPECT_FALSE(lk2_menu_CSPcheck(c.item)) << where;
    EXPECT_EQ(lk2_MainMenu_CSPCheck(c.item), 0) << where;
  }
}

TEST_F(Csp, OnlyTheMainMenuOutsideACallIsPruned) {
  g_CspRefused = {{4, 0x40}};
  At(0, {2});
  EXPECT_FALSE(lk2_menu_CSPcheck(3));
  gs_look.v_flag |= FL_INCALL;
  EXPECT_TRUE(lk2_menu_CSPcheck(3));
  gs_look.v_flag &= ~FL_INCALL;
  for (u8 t : {0, 2, 3, 4, 5}) {
    lk_SetMenuType(t);
    EXPECT_TRUE(lk2_menu_CSPcheck(3)) << int(t);
  }
  // The divert entries are not pruned while the divert menu groups them.
  lk_SetMenuType(1);
  At(0, {2, 1});
  g_CspRefused = {{1, 0x80}};
  gv_SsDivertGrouping = 1;
  EXPECT_TRUE(lk2_menu_CSPcheck(1));
  gv_SsDivertGrouping = 0;
  EXPECT_FALSE(lk2_menu_CSPcheck(1));
}

TEST_F(Csp, InCallOptionsByTheCallSituation) {
  auto Shown = [](u8 situation, std::vector<u8> path, u8 item, std::vector<std::pair<u8, u8>> refused) {
    g_CallSituation = situation;
    g_CspRefused = std::move(refused);
    std::memset(MenuId[1], 0, sizeof MenuId[1]);
    std::memset(ScrollDspIndex[1], 0, sizeof ScrollDspIndex[1]);
    CurrentMenu = static_cast<u8>(7 + path.size());
    for (size_t k = 0; k < path.size(); ++k) MenuId[1][7 + k] = static_cast<u8>(path[k] - 1);
    return lk2_CallOptionMenu_CSPCheck(item) != 0;
  };
  const std::vector<std::pair<u8, u8>> k_NoCalls = {{5, 0x80}, {5, 0x40}};
  // The new-call entry: 5 in situation 0, 2 in situation 1; either service shows it.
  EXPECT_FALSE(Shown(0, {}, 5, k_NoCalls));
  EXPECT_TRUE(Shown(0, {}, 5, {{5, 0x80}}));
  EXPECT_TRUE(Shown(0, {}, 2, k_NoCalls));
  EXPECT_FALSE(Shown(1, {}, 2, k_NoCalls));
  EXPECT_TRUE(Shown(3, {}, 5, k_NoCalls));  // a waiting call: no new-call entry
  EXPECT_FALSE(Shown(2, {}, 1, {{3, 0x80}}));
  EXPECT_FALSE(Shown(2, {}, 6, {{1, 0x08}}));
  EXPECT_TRUE(Shown(0, {}, 6, {{1, 0x08}}));
  // Below the new-call entry, its two kinds by their own service.
  EXPECT_FALSE(Shown(0, {5}, 1, {{5, 0x80}}));
  EXPECT_FALSE(Shown(7, {2}, 3, {{5, 0x40}}));
  EXPECT_TRUE(Shown(7, {2}, 1, {{5, 0x40}}));
  EXPECT_TRUE(Shown(0, {4}, 1, {{5, 0x80}}));
}

}  // namespace
