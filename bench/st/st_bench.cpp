// A toolkit command from its indication to the drawn screen: DISPLAY TEXT
// and GET INKEY yes/no through the module's scripts to the confirmation
// screen with the panel transfer of what it invalidated; and the copy of a
// SELECT ITEM of eight items with its list.
#include <benchmark/benchmark.h>

#include <cstring>

#include "hostlcd.h"
#include "hsc.h"
#include "lk5menu.h"
#include "lk9int.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "stint.h"

void generate_key_tone(u8) {}
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
u8 IsTraceEnable() { return 0; }
// The panel transfer at once, in place of the display process's request.
void lk4_9LcdInvalidate(s16 x, s16 y, s16 w, s16 h, u8, u8) {
  lcd_InvalidateGraphicSub(x, y, static_cast<s16>(x + w), static_cast<s16>(y + h));
}

namespace {

const t_mcc k_Leave[] = {{MCC_MENU, SG_LOOK, 0, 8, 255, nullptr, 0}, {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};

void Setup() {
  hostlcd_Reset();
  hostlcd_AttachBus();
  lcd_SetWorkingScreen(0);
  gs_look = {};
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  CurrentMenu = PreviousMenu = 255;
  // Each run starts a new kernel: nothing of an earlier run's pools is kept.
  gs_InterfaceLookSg = {};
  gs_SelectItemList = gs_SetupMenuList = nullptr;
  gv_SelectItemListCount = gv_SetupMenuListCount = 0;
  lk3_0InitEditBuffer();
  st0_0init();
}

// The indication (static: the kernel takes 32-bit addresses) as the
// current message, its script run to its wait.
template <typename T>
void Run(const t_mcc* pp_Script, T& rp_Msg) {
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = &rp_Msg.s_Header.s_FsmHeader;
  lk2_30SaveMessage(&s_mes, &o);
  lk2_12start_menu_edit_fsm(pp_Script, nullptr);
}

void Reset() {
  lk2_12start_menu_edit_fsm(k_Leave, nullptr);
  gv_StFlag = 0;
}

void BM_DisplayTextToScreen(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  static t_stk_AppiDisplayTextInd d;
  d = {};
  d.s_Header.s_FsmHeader.v_Length = sizeof d;
  d.s_Header.s_FsmHeader.v_OperationType = ST_DISPLAY_TEXT_IND;
  d.v_CommandNumber = 1;
  d.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
  std::strcpy(d.s_Text.a_Text, "Your balance is 10 EUR, valid until the end of the month");
  for (auto _ : state) {
    Run(mcc_st_display_text_ind, d);
    benchmark::ClobberMemory();
    state.PauseTiming();
    Reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DisplayTextToScreen);

void BM_GetInkeyYesNoToScreen(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  static t_stk_AppiGetInkeyInd k;
  k = {};
  k.s_Header.s_FsmHeader.v_Length = sizeof k;
  k.s_Header.s_FsmHeader.v_OperationType = ST_GET_INKEY_IND;
  k.v_CommandNumber = 2;
  k.v_ResponseFormat = 2;
  k.s_Text.v_Alphabet = UPV_ALPHABET_UCS2;
  const u8 t[] = {0x80, 4, 0x4E, 0x2D, 0x65, 0x87, 0x00, '?', 0x00, '!'};
  std::memcpy(k.s_Text.a_Text, t, sizeof t);
  for (auto _ : state) {
    Run(mcc_st_get_inkey_ind, k);
    benchmark::ClobberMemory();
    state.PauseTiming();
    Reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GetInkeyYesNoToScreen);

const u8 k_Texts[8][12] = {"Balance", "Top up", "Offers", "Roaming", "Voicemail", "Help", "News", "Settings"};
t_stk_ItemObject g_Chain[8];

void BM_SelectItemEightItems(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  for (u8 i = 0; i < 8; ++i)
    g_Chain[i] = {static_cast<u32>(i + 1) << 24 | static_cast<u32>(std::strlen(reinterpret_cast<const char*>(k_Texts[i]))),
                  k_Texts[i], 0, i + 1 < 8 ? &g_Chain[i + 1] : nullptr};
  p_stk_ItemObjects = &g_Chain[0];
  static t_stk_AppiSelectItemInd s;
  s = {};
  s.s_Header.s_FsmHeader.v_Length = sizeof s;
  s.v_NumberOfItem = 8;
  s.s_AlphaId = {1, UPV_ALPHABET_GSM, "Services"};
  const t_mcc ip = {MCC_IP, SG_ST, IP_ST_SELECT_ITEM, 0, 0, nullptr, 0};
  const t_mcc list = {MCC_TASK, SG_ST, TASK_ST_CREATE_MENU_LIST, 1, 0, nullptr, 0};
  for (auto _ : state) {
    st0_3ip(rtk_PtrToU32(&s), &ip);
    st0_5task(&list);
    benchmark::DoNotOptimize(gs_SelectItemList);
  }
  st1_FreeSelectItemList();
  p_stk_ItemObjects = nullptr;
}
BENCHMARK(BM_SelectItemEightItems);

}  // namespace

BENCHMARK_MAIN();
