// One DOWN on a 20-item numbered page, from the move to the page redrawn and
// invalidated; one DOWN on the main grid, from the key to the grid, its
// highlighted picture and title redrawn; one step of a long list of 100
// messages with its two row reads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "lk5menu.h"
#include "lk8nav.h"
#include "lk9int.h"
#include "rtke.h"
#include "rtkmsgtest.h"

// 100 stored messages.
const char* sms3_86GetListName(void*, u16 i) {
  static char s[32];
  std::snprintf(s, sizeof s, "Message from +4412345%03u", i);
  return s;
}

namespace {

void BM_PageDown20(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  lcd_SetWorkingScreen(0);
  for (int i = 0; i < 20; ++i) std::snprintf(MenuString[i], LK_MENU_TEXT, "Entry number %d", i + 1);
  CurrentMenu = 2, MaxItemMenu = 20;
  for (auto _ : state) {
    ScrollDown();
    TitleAndLineMode();
    lk4_9LcdInvalidate(0, 21, 128, 90, 0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PageDown20);

// The grid of nine as the main menu's script builds it; no item opens.
constexpr t_mcc Item(u8 op, u16 text, u16 sel) { return {op, 0, sel, 0, 0, nullptr, text}; }
constexpr t_mcc ka_Grid[] = {{MCC_MENU, 12, 3363, 9, 0x0040, nullptr, 10},
                             Item(MCC_NAVIGSA, 3363, 1), Item(MCC_NAVIGA, 3364, 2), Item(MCC_NAVIGA, 3365, 3),
                             Item(MCC_NAVIGA, 3366, 4),  Item(MCC_NAVIGA, 3367, 5), Item(MCC_NAVIGA, 3368, 7),
                             Item(MCC_NAVIGA, 3369, 8),  Item(MCC_NAVIGA, 3370, 9), Item(MCC_NAVIGEA, 3371, 9),
                             {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};

// A key as the editor process hands it to the framework's dispatcher.
void Hand(u8 vp_Key) {
  auto* m = static_cast<t_EdpKeyInfoInd*>(RtkGetMemory(sizeof(t_EdpKeyInfoInd)));
  *m = {};
  m->s_Header = {sizeof *m, rtk_MakeIdentity(0, PROCESS_EDP), rtk_MakeIdentity(0, PROCESS_MMI), APPI_EDP_KEY_INFO_IND};
  m->v_KeyInfo = vp_Key;
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = &m->s_Header;
  lk1_0dispatch(&o);
  RtkReleaseMemory(m);
}

// A fresh kernel and framework in the grid. The screen driver takes no
// requests here, so each move keeps its invalidation in the pools: the runs
// are bounded to what they hold.
bool StartGrid() {
  if (!rtkmsgtest::StartKernel()) return false;
  lcd_SetWorkingScreen(0);
  gs_look = {};
  std::memset(MenuId, 0, sizeof MenuId), std::memset(ScrollDspIndex, 0, sizeof ScrollDspIndex);
  std::memset(MenuStartId, 0, sizeof MenuStartId);
  CurrentMenu = PreviousMenu = 255;
  lk2_10init_mmi_root_fsm();
  lk2_11init_menu_edit_fsm();
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  GreetingStartId = 0;
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  lk2_30SaveMessage(&s_mes, &o);
  lk2_12start_menu_edit_fsm(ka_Grid, nullptr);
  return gs_look.s_me.v_State == MCC_NAVIG_S && CurrentMenu == 0;
}

void BM_MainGridDown(benchmark::State& state) {
  if (!StartGrid()) {
    state.SkipWithError("no grid");
    return;
  }
  for (auto _ : state) {
    Hand(LK_K_DOWN);
    benchmark::ClobberMemory();
  }
  if (gs_look.s_me.v_State != MCC_NAVIG_S) state.SkipWithError("grid left");
}
BENCHMARK(BM_MainGridDown)->Iterations(400)->Repetitions(3);

void BM_LongListStep100(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  LongList_t l{};
  const Position_t p{0, 21, 128, 90};
  lk_PutLongList(&l, LONGLIST_SMS_INBOX, nullptr, 100, 0, 0);
  lk_SetLongListExtInfo(&l, &p, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_BAR);
  lk_SetLongList(&l);
  for (auto _ : state) {
    lk_LongListMove(&l, LK_KEY_DOWN);
    for (u16 r : {l.CurList, l.FirstDspList}) {
      char* s = lk_GetLongListStrItem(&l, r);
      if (s != nullptr) RtkReleaseMemory(s);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LongListStep100);

}  // namespace

BENCHMARK_MAIN();
