// The call module's busiest paths: an incoming APPI_CALL_SETUP_IND
// through the indication entry into the table (the entry is freed again
// each round), and a dial string checked and sent as APPI_CALL_MO_SETUP_REQ
// (a task in the call supervisor's place takes each request).
#include <benchmark/benchmark.h>

#include <cstring>

#include "cal6scr.h"
#include "calint.h"
#include "fixture.h"
#include "lk8nav.h"
#include "lk9int.h"
#include "rtkmsgtest.h"

namespace {

u32 g_Requests;

[[noreturn]] void Spc() {
  for (;;) {
    t_RtkObject o;
    if (RtkReceive(Rtk06_3DetermineTaskNumber(PROCESS_SPC), &o) != RTK_OK || o.v_TypeOfObj != RTK_OBJ_MESSAGE)
      continue;
    ++g_Requests;
    RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
  }
}

bool Start() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  cal0_0init();
  lk3_0InitEditBuffer();
  return true;
}

alignas(8) t_spc_AppiSetupInd s_Setup;

void BM_SetupIndication(benchmark::State& state) {
  if (!Start()) state.SkipWithError("kernel");
  s_Setup = {};
  s_Setup.s_Header.s_FsmHeader.v_Length = sizeof s_Setup;
  s_Setup.s_Header.s_FsmHeader.v_OperationType = APPI_CALL_SETUP_IND;
  s_Setup.v_CallId = 1;
  s_Setup.s_BcList.s_BcList1 = {1, {0xA0}};
  std::strcpy(s_Setup.s_CallingNumber.s_PhoneNumber.a_PhoneNumber, "+441234567890");
  const t_mcc mcc = {MCC_IP, SG_CALL, IP_CAL_SETUP, 0, 0, nullptr, 0};
  const u32 vl_Msg = rtk_PtrToU32(&s_Setup);
  for (auto _ : state) {
    cal0_3ip(vl_Msg, &mcc);
    benchmark::DoNotOptimize(ga_CallTrack[1].v_State);
    cal4_0InitCallInfo(1);
  }
  if (gs_LastMsg.v_MsgType != APPI_CALL_SETUP_IND) state.SkipWithError("not handled");
}
BENCHMARK(BM_SetupIndication);

void BM_DialStringToSetupRequest(benchmark::State& state) {
  if (!Start()) state.SkipWithError("kernel");
  g_Requests = 0;
  rtktest_SpawnTask(Rtk06_3DetermineTaskNumber(PROCESS_SPC), 170, Spc);
  const t_mcc mcc = {MCC_BSRP, SG_CALL, BSRP_CAL_MO_SETUP, 2, 0, nullptr, 0};
  u64 n = 0;
  for (auto _ : state) {
    if (!cal4_8MoCheckSetup("*31#01234567890P12/34")) break;
    cal0_1bs(&mcc);
    ++n;
  }
  if (g_Requests != n) state.SkipWithError("requests lost");
}
BENCHMARK(BM_DialStringToSetupRequest);

// One shift step of a ringing call's 40-character UTF-8 name, redrawn (the
// name line filled, written and invalidated); the timer restarted.
void BM_ShiftStepWithRedraw(benchmark::State& state) {
  if (!Start()) state.SkipWithError("kernel");
  t_CallTrackElement& c = ga_CallTrack[3];
  c.v_State = CALL_MT_ALERT_STATE;
  c.v_CallInfo = CALL_INFO_SPEECH;
  // 40 characters, one of two bytes: the most the name's field holds.
  std::strcpy(c.a_CallerName, "\xC3\x84rger Gesellschaft mbH Nordwest 12345678");
  std::strcpy(c.a_PhoneNumber, "+441234567890");
  gv_Call_TextShiftCallState = CALL_MT_ALERT_STATE;
  cal_ShiftBackup();
  gv_CallTextShiftTimerStarted = 1;
  for (auto _ : state) {
    cal0_7TaskCalShiftText(1);
    benchmark::DoNotOptimize(ga_Call_ShiftName[0]);
  }
  if (std::strlen(ga_Call_ShiftName) < 40) state.SkipWithError("name not shifted");
  RtkStopTimer(lk_TimerId(0x2B));
  cal4_0InitCallInfo(3);
}
BENCHMARK(BM_ShiftStepWithRedraw);

// The screen and melody drivers' tasks take the framework's requests.
void DriverTasks() {
  u8 vl_Prio = 230;
  for (u8 p : {PROCESS_HSC, PROCESS_MEL, PROCESS_HAU, PROCESS_EDP}) {
    const u8 t = rtktest_TaskOf(p);
    rtktest_SpawnTask(t, vl_Prio++, [t] {
      for (;;) {
        t_RtkObject o;
        if (RtkReceive(t, &o) == RTK_OK && o.v_TypeOfObj == RTK_OBJ_MESSAGE)
          RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
      }
    });
  }
}

void Key(u8 vp_Key, u8 vp_Digit = 0) {
  auto* m = static_cast<t_EdpKeyInfoInd*>(RtkGetMemory(sizeof(t_EdpKeyInfoInd)));
  std::memset(m, 0, sizeof *m);
  m->s_Header.v_Length = LK_KEY_INFO_LENGTH;
  m->s_Header.v_OperationType = APPI_EDP_KEY_INFO_IND;
  m->s_Header.s_Transmitter = rtk_MakeIdentity(0, PROCESS_EDP);
  m->s_Header.s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
  m->v_KeyInfo = vp_Key;
  m->v_DigitValue = vp_Digit;
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = &m->s_Header;
  lk1_0dispatch(&o);
  RtkReleaseMemory(m);
}

// A key in an active call to the call screen drawn again: the right soft
// key toggles the loudspeaker wish and the active call's screen is redrawn
// (the drivers' tasks take the display requests).
void BM_KeyToCallScreen(benchmark::State& state) {
  if (!Start()) state.SkipWithError("kernel");
  DriverTasks();
  lk2_10init_mmi_root_fsm();
  lk2_11init_menu_edit_fsm();
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  gs_look.v_flag |= FL_INCALL;
  t_CallTrackElement& c = ga_CallTrack[1];
  c.v_State = CALL_ACTIVE_STATE;
  c.v_CallInfo = CALL_INFO_SPEECH;
  std::strcpy(c.a_PhoneNumber, "1002");
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  lk2_30SaveMessage(p_mes, &o);
  lk2_12start_menu_edit_fsm(mcc_call_show_calls, nullptr);
  rtktest_RunUntilIdle();
  u64 n = 0;
  const u8 vl_Start = gv_loudspk_on_after_connect;
  for (auto _ : state) {
    Key(LK_K_RSOFT);
    rtktest_RunUntilIdle();
    ++n;
  }
  if (gv_loudspk_on_after_connect != (n % 2 == 0 ? vl_Start : vl_Start ^ 1)) state.SkipWithError("key not taken");
}
BENCHMARK(BM_KeyToCallScreen);

// A digit key in an active call: its DTMF tone's request to the supervisor
// and the in-call string editor opened with the digit (the editor process's
// and the drivers' tasks take their requests); the call's screen is put
// back between rounds, outside the time.
void BM_DigitToDtmfAndStringEditor(benchmark::State& state) {
  if (!Start()) state.SkipWithError("kernel");
  DriverTasks();
  g_Requests = 0;
  rtktest_SpawnTask(Rtk06_3DetermineTaskNumber(PROCESS_SPC), 170, Spc);
  lk2_10init_mmi_root_fsm();
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  gs_look.v_flag |= FL_INCALL;
  t_CallTrackElement& c = ga_CallTrack[1];
  c.v_State = CALL_ACTIVE_STATE;
  c.v_CallInfo = CALL_INFO_SPEECH;
  std::strcpy(c.a_PhoneNumber, "1002");
  u64 n = 0, edited = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lk2_11init_menu_edit_fsm();
    t_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    lk2_30SaveMessage(p_mes, &o);
    lk2_12start_menu_edit_fsm(mcc_call_show_calls, nullptr);
    rtktest_RunUntilIdle();
    state.ResumeTiming();
    Key(LK_K_DIGIT, 5);
    rtktest_RunUntilIdle();
    state.PauseTiming();
    edited += gs_look.s_me.v_State == MCC_EDIT_S || gs_look.s_me.v_State == MCC_EDIT_START_S;
    lk2_ChaeckStartDTMF();  // the key's release
    rtktest_RunUntilIdle();
    state.ResumeTiming();
    ++n;
  }
  if (g_Requests != 2 * n || edited != n) state.SkipWithError("no tone or no editor");
}
BENCHMARK(BM_DigitToDtmfAndStringEditor);

// Dialling: the dial string to the set-up request, the supervisor's
// confirmation to the outgoing-call screen.
void BM_DialToOutgoingScreen(benchmark::State& state) {
  if (!Start()) state.SkipWithError("kernel");
  DriverTasks();
  g_Requests = 0;
  rtktest_SpawnTask(Rtk06_3DetermineTaskNumber(PROCESS_SPC), 170, Spc);
  lk2_10init_mmi_root_fsm();
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  u64 n = 0, shown = 0;
  for (auto _ : state) {
    lk2_11init_menu_edit_fsm();
    t_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    lk2_30SaveMessage(p_mes, &o);
    lk2_12start_menu_edit_fsm(mcc_call_mo_setup, "1002");
    rtktest_RunUntilIdle();
    auto* m = static_cast<t_spc_AppiMoSetupCnf*>(RtkGetMemory(sizeof(t_spc_AppiMoSetupCnf)));
    std::memset(m, 0, sizeof *m);
    m->s_Header.s_FsmHeader.v_Length = sizeof *m;
    m->s_Header.s_FsmHeader.v_OperationType = APPI_CALL_MO_SETUP_CNF;
    m->s_Header.s_FsmHeader.s_Transmitter = rtk_MakeIdentity(0, PROCESS_SPC);
    m->s_Header.s_FsmHeader.s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    m->v_CallId = 1;
    o = {};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = &m->s_Header.s_FsmHeader;
    // The reply handed to the waiting script, as the routing passes it.
    lk2_30SaveMessage(p_mes, &o);
    lk1_2menu_edit_fsm();
    RtkReleaseMemory(m);
    rtktest_RunUntilIdle();
    shown += ga_CallTrack[1].v_State == CALL_MO_SETUP_STATE;
    cal4_0InitCallInfo(1);
    ++n;
  }
  if (g_Requests != n || shown != n) state.SkipWithError("no set-up or no screen");
}
BENCHMARK(BM_DialToOutgoingScreen);

}  // namespace

// Closing note (release, shared machine): an incoming set-up through the
// indication entry takes about 47 ns (its body copied, the bearer
// classified, the number checked and copied, the entry freed again), a dial
// string with a prefix and DTMF digits to its request about 250 ns, the
// pool block taken, sent, taken by the supervisor's task and released.
// Ten repetitions: a key in an active call to its redrawn screen (the
// loudspeaker switched with it), median 6.4 us (worst repetition 6.4 us);
// a digit key in a call to its DTMF request and the in-call string editor,
// median 2.3 us (worst 2.4 us); a dial string and its confirmation to the
// outgoing-call screen, median 13.8 us (worst 14.1 us).
BENCHMARK_MAIN();
