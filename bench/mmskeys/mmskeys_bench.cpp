// A key on the MMS screens, from the key message to the redrawn screen and
// the panel transfer: DOWN in the editor (the item moves, title and soft
// keys drawn again), DOWN in the main menu's list and in a box list of 20
// messages.
#include <benchmark/benchmark.h>

#include "hostlcd.h"
#include "hsc.h"
#include "lk5menu.h"
#include "lk8nav.h"
#include "mmsbox.h"
#include "mmsiconlist.h"
#include "mmstask.h"
#include "rtke.h"
#include "rtkmsgtest.h"

void generate_key_tone(u8) {}
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
u8 IsTraceEnable() { return 0; }
void mms18_208S2M_Trace(u16, const char*) {}

extern const t_mcc mcc_mms_menu_write[], mcc_mms_main_menu[], mcc_mms_menu_msgbox_list[];

namespace {

// The screen's script started in the framework's interpreter, then the
// same key message dispatched each turn.
void KeyOn(benchmark::State& state, const t_mcc* pp_Script, u8 vp_Key) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  hostlcd_Reset();
  hostlcd_AttachBus();
  lcd_SetWorkingScreen(0);
  gs_look = {};
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  CurrentMenu = PreviousMenu = 255;
  lk3_0InitEditBuffer();
  mms0_0init();
  mms3_1EditStart();
  st_RtkObject t{};
  t.v_TypeOfObj = RTK_OBJ_TIMER;
  lk2_30SaveMessage(&s_mes, &t);
  lk2_12start_menu_edit_fsm(pp_Script, nullptr);
  auto* m = static_cast<t_EdpKeyInfoInd*>(RtkGetMemory(sizeof(t_EdpKeyInfoInd)));
  *m = {};
  m->s_Header.v_Length = sizeof *m;
  m->s_Header.v_OperationType = APPI_EDP_KEY_INFO_IND;
  m->v_KeyInfo = vp_Key;
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = &m->s_Header;
  for (auto _ : state) {
    lk2_30SaveMessage(&s_mes, &o);
    lk1_2menu_edit_fsm();
    lcd_InvalidateGraphicSub(0, 0, 128, 128);
    benchmark::ClobberMemory();
  }
  RtkReleaseMemory(m);
  if (DspList.pList != nullptr) List_Destroy(&DspList);
  mms3_2EditStop();
  lk3_DestroyEditBuffer(&gs_look.s_me);
  lk3_5RestoreEditBuffer();
}

void BM_MmsEditorDown(benchmark::State& state) { KeyOn(state, mcc_mms_menu_write, LK_K_DOWN); }
BENCHMARK(BM_MmsEditorDown);

void BM_MmsMainMenuDown(benchmark::State& state) { KeyOn(state, mcc_mms_main_menu, LK_K_DOWN); }
BENCHMARK(BM_MmsMainMenuDown);

// The inbox's icon list of 20 messages, each with a sender and a subject.
void BM_MmsBoxListDown(benchmark::State& state) {
  static UCS2 from[] = {'1', '0', '0', '2', '/', 'T', 0}, subject[] = {'H', 'o', 'l', 'i', 'd', 'a', 'y', 0};
  static MM_S_MESSAGE_HEADER headers[20];
  static t_MmsSortingMessageHeaderList view[20];
  for (u32 i = 0; i < 20; ++i) {
    headers[i] = {};
    headers[i].id = i + 1;
    headers[i].messageTypeHeader.mms.pFrom = from;
    headers[i].messageTypeHeader.mms.pSubject = subject;
    view[i].p_Header = &headers[i];
  }
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INBOX;
  gp_SortingMessageHeaderList = view;
  gv_SortingMessageHeaderNumber = 20;
  // The box's icon list as its opening sets it up.
  mms1_24IconListMenuInit(gp_MmsMsgBoxList, 0, 20, 5, 1, 0, 1, 1, 0);
  mms1_25IconListMenuSetData(gp_MmsMsgBoxList, MMS_LIST_MSGBOX);
  KeyOn(state, mcc_mms_menu_msgbox_list, LK_K_DOWN);
  gp_SortingMessageHeaderList = nullptr;
  gv_SortingMessageHeaderNumber = 0;
  gs_MmsContext = {};
}
BENCHMARK(BM_MmsBoxListDown);

}  // namespace
BENCHMARK_MAIN();
