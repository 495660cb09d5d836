// A DOWN key on the twelve-item test submenu, from the key message to the
// redrawn page, its refresh request and the panel transfer of the page; and
// one key scroll of a ten-line text object with its redraw and transfer.
#include <benchmark/benchmark.h>

#include <string>

#include "hostlcd.h"
#include "hsc.h"
#include "lk8nav.h"
#include "lk9dsptext.h"
#include "navscripts.h"
#include "rtke.h"
#include "rtkmsgtest.h"

void generate_key_tone(u8) {}
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
u8 IsTraceEnable() { return 0; }

namespace {

void BM_Sub12Down(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  hostlcd_Reset();
  hostlcd_AttachBus();
  lcd_SetWorkingScreen(0);
  gs_look = {};
  CurrentMenu = PreviousMenu = 255;
  st_RtkObject t{};
  t.v_TypeOfObj = RTK_OBJ_TIMER;
  lk2_30SaveMessage(&s_mes, &t);
  lk2_12start_menu_edit_fsm(k_Sub12, nullptr);
  auto* m = static_cast<t_EdpKeyInfoInd*>(RtkGetMemory(sizeof(t_EdpKeyInfoInd)));
  *m = {};
  m->s_Header.v_Length = sizeof *m;
  m->s_Header.v_OperationType = APPI_EDP_KEY_INFO_IND;
  m->v_KeyInfo = LK_K_DOWN;
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = &m->s_Header;
  for (auto _ : state) {
    lk2_30SaveMessage(&s_mes, &o);
    lk1_2menu_edit_fsm();
    lcd_InvalidateGraphicSub(0, 21, 128, 107);
    benchmark::ClobberMemory();
  }
  RtkReleaseMemory(m);
}
BENCHMARK(BM_Sub12Down);

void BM_TextKeyScroll(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  hostlcd_Reset();
  hostlcd_AttachBus();
  lcd_SetWorkingScreen(0);
  std::string s;
  for (int i = 1; i <= 10; ++i) s += "Line of the text " + std::to_string(i) + "\n";
  t_DspText t{};
  lk_TextDisplay(0, 20, 128, 90, 0, &t, 3, s.c_str(), 0);
  for (auto _ : state) {
    lk_MoveText(&t, 5);
    t.stObj[DSPTEXT_OBJ_TEXT] = t.stObj[DSPTEXT_OBJ_SCROLLBAR] = 1;
    DspText_Display(&t);
    lcd_InvalidateGraphicSub(t.DspTextExtInfo.TotalPos.x, t.DspTextExtInfo.TotalPos.y,
                             t.DspTextExtInfo.TotalPos.w, t.DspTextExtInfo.TotalPos.h);
    benchmark::ClobberMemory();
  }
  lk_DspText_TextDestroy(&t);
}
BENCHMARK(BM_TextKeyScroll);

}  // namespace

BENCHMARK_MAIN();
