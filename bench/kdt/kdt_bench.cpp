// The keypad test pages and the engineering pages: a key to its redrawn
// test page (KDT in task 17: key number, leave and run of the tests, the
// page's rows through the text screen to the display driver's place), a
// refresh of the RX-level page (MAT from the refresh request to the page
// taken by the MMI's place), and the information pages' getters and
// formatting without sending, and the MMI's engineering module taking a
// page and drawing it. The benchmark runs in task 0.
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>

#include "ed.h"
#include "ed2scr.h"
#include "hkbd.h"
#include "look.h"
#include "matkdt.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "tatlcd.h"
#include "tatman.h"

namespace {

u32 g_Draws, g_Pages;

const t_OperationDescriptor* Display(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE &&
      pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType == TATLCD_DISPLAY_STRING_REQ)
    ++g_Draws;
  return nullptr;
}
const t_OperationDescriptor* Mmi(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) ++g_Pages;
  return nullptr;
}
const t_OperationDescriptor* Drop(t_RtkObject*) { return nullptr; }

// Runs the tasks that host the given processes (each once), more urgent
// than the benchmark.
void SpawnFor(std::initializer_list<u8> vp_Processes) {
  bool al_Done[RTK_NB_TASK] = {};
  u8 vl_Prio = 150;
  for (u8 p : vp_Processes) {
    const u8 t = Rtk06_3DetermineTaskNumber(p);
    if (t >= RTK_NB_TASK || al_Done[t]) continue;
    al_Done[t] = true;
    rtktest_SpawnTask(t, vl_Prio--, [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
}

void Key(u8 vp_Key) {
  t_hkbd_KeyReleasedInd r{};
  r.v_KeyInfo = a_hkbd_phy_to_edp_tab1[vp_Key];
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HKBD), rtk_MakeIdentity(0, 55), MOBI_HKBD_KEY_RELEASED_IND, r);
}

// "SEN" and "END" of page 0 in turn: the verdict pages (two rows each).
void BM_KdtKeyToPage(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) {
    state.SkipWithError("kernel");
    return;
  }
  mateng_Reset();
  matkdt_Reset();
  tatlcd_Reset();
  for (u8 p : {PROCESS_TAT, PROCESS_HKBD, PROCESS_MEL, PROCESS_FMM}) rtktest_HostFunction(p, Drop);
  rtktest_HostFunction(PROCESS_HSC, Display);
  rtktest_HostProcess(PROCESS_KDT, s_mat_OFF);
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_KDT, &vl_Instance);
  SpawnFor({PROCESS_TAT, PROCESS_HKBD, PROCESS_MEL, PROCESS_FMM, PROCESS_HSC, PROCESS_KDT});
  t_mateng_StartMatReqScPc r{};
  r.v_Mode = MATENG_MODE_AUTOTEST;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_KDT), rtk_MakeIdentity(0, PROCESS_KDT), MATENG_START_MAT_REQ, r);
  // The memory test waits for TAT, which does not answer here: the first
  // key leaves it.
  Key(MATENG_KEY_SEND);
  Key(MATENG_KEY_END);
  g_Draws = 0;
  u32 keys = 0;
  for (auto _ : state) {
    Key(keys & 1 ? MATENG_KEY_END : MATENG_KEY_SEND);
    ++keys;
  }
  state.SetItemsProcessed(keys);
  state.counters["rows_per_key"] = keys != 0 ? static_cast<double>(g_Draws) / keys : 0;
  if (g_Draws < 2 * keys) state.SkipWithError("a key without its page");
}
BENCHMARK(BM_KdtKeyToPage)->Unit(benchmark::kNanosecond);

// Row 25 refreshed: the refresh request (as the timer gives it) to the
// page at the MMI's place. RR is not camped here: the page is "waiting".
void BM_RxLevelRefresh(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) {
    state.SkipWithError("kernel");
    return;
  }
  tatman_Reset();
  rtktest_HostFunction(PROCESS_MMI, Mmi);
  rtktest_HostFunction(PROCESS_EDP, Drop);
  rtktest_HostProcess(PROCESS_MAT, s_mat_INIT);
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_MAT, &vl_Instance);
  SpawnFor({PROCESS_MMI, PROCESS_EDP, PROCESS_MAT});
  t_tatman_DoActionReq q{};
  q.v_TablIndex = MAT_RXLEV_ROW;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MAT), MATMAN_DO_ACTION_REQ, q);
  g_Pages = 0;
  u32 n = 0;
  for (auto _ : state) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MAT), MATMAN_DSP_REFRESH_REQ);
    ++n;
  }
  state.SetItemsProcessed(n);
  if (g_Pages < n) state.SkipWithError("a refresh without its page");
}
BENCHMARK(BM_RxLevelRefresh)->Unit(benchmark::kNanosecond);

// The getters and the formatting of the RX-level, MM and layer-1 pages
// together (no MMI: nothing is sent).
void BM_PageGetters(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) {
    state.SkipWithError("kernel");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(tat71_71DisplayRxLev1());
    tat71_72DisplayMMInfo(0);
    tat71_74DisplayL1Info(0);
  }
}
BENCHMARK(BM_PageGetters)->Unit(benchmark::kNanosecond);

// The MMI's part of a refreshed page: the page message taken, its lines
// put in the edit buffer and drawn, the page area sent to the display
// driver (a recorder here). With BM_RxLevelRefresh: timer to drawn screen.
void BM_MatPageDrawn(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) {
    state.SkipWithError("kernel");
    return;
  }
  gs_InterfaceLookSg.s_EditBuffer = {};  // entries of an earlier run's pools
  rtktest_HostFunction(PROCESS_HSC, Drop);
  SpawnFor({PROCESS_HSC});
  auto* m = rtk_NewMsg<t_tatman_ActionOvr_Cnf>();
  if (m == nullptr) {
    state.SkipWithError("pool");
    return;
  }
  m->v_BuffLength = MAT_PAGE_BYTES;
  for (u8 l = 0; l < MAT_PAGE_LINES; ++l) std::memcpy(m->a_DispParam + l * MAT_LINE_BYTES, "0871 -60 20 020", 14);
  const t_mcc k_Take{MCC_IP, SG_ED, ED_IP_MAT_PAGE, 0, 0, nullptr, 0};
  const t_mcc k_Lines{MCC_TASK, SG_ED, 3, 0, 0, nullptr, 0};
  const t_mcc k_Draw{MCC_TASK, SG_ED, edscr::ED_TASK_PAGE_LINES, 0, 0, nullptr, 0};
  for (auto _ : state) {
    ed0_3ip(rtk_PtrToU32(m), &k_Take);
    ed0_5task(&k_Lines);
    ed0_5task(&k_Draw);
  }
  if (ga_DispParam[0] != '0') state.SkipWithError("page not taken");
  RtkReleaseMemory(m);
}
BENCHMARK(BM_MatPageDrawn)->Unit(benchmark::kNanosecond);

}  // namespace
BENCHMARK_MAIN();
