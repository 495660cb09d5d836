// A key in the SMS screens, from the key message to the redrawn screen:
// DOWN in the module's main menu (with the panel transfer) and in the
// inbox list; the inbox list's options key and back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "hostlcd.h"
#include "hsc.h"
#include "lk8nav.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "sms7scr.h"

extern const t_mcc mcc_sms_main_menu[], mcc_sms_present_ebuf1[];

void generate_key_tone(u8) {}
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
u8 IsTraceEnable() { return 0; }

namespace {

void Screen() {
  hostlcd_Reset();
  hostlcd_AttachBus();
  lcd_SetWorkingScreen(0);
  gs_look = {};
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  CurrentMenu = PreviousMenu = 255;
}
void Start(const t_mcc* pp_Script) {
  st_RtkObject t{};
  t.v_TypeOfObj = RTK_OBJ_TIMER;
  lk2_30SaveMessage(&s_mes, &t);
  lk2_12start_menu_edit_fsm(pp_Script, nullptr);
}
struct Key {
  t_EdpKeyInfoInd* m;
  st_RtkObject o{};
  explicit Key(u8 vp_Key) : m(static_cast<t_EdpKeyInfoInd*>(RtkGetMemory(sizeof(t_EdpKeyInfoInd)))) {
    *m = {};
    m->s_Header.v_Length = LK_KEY_INFO_LENGTH;
    m->s_Header.v_OperationType = APPI_EDP_KEY_INFO_IND;
    m->v_KeyInfo = vp_Key;
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = &m->s_Header;
  }
  ~Key() { RtkReleaseMemory(m); }
  void Press() {
    lk2_30SaveMessage(&s_mes, &o);
    lk1_2menu_edit_fsm();
  }
};

void BM_SmsMainMenuDown(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Screen();
  Start(mcc_sms_main_menu);
  Key k(LK_K_DOWN);
  for (auto _ : state) {
    k.Press();
    lcd_InvalidateGraphicSub(0, 21, 128, 107);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SmsMainMenuDown);

// DOWN on an inbox of 20 messages: the selection moves and the list is
// drawn again.
void BM_SmsInboxDown(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Screen();
  sms3_67InitMenuTable(true);
  gv_NbSimRecords = 20;
  for (u8 pos = 1; pos <= 20; ++pos) {
    t_spm_RecordImage& r = a_spm_RecordImage[pos - 1];
    std::memset(&r, 0, sizeof r);
    r.v_Status = SPM_READ;
    std::snprintf(r.u_SmsTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, 21, "10%02u", pos);
    sms3_01SmsInsertMsgIntoMenuTable(&r, pos, 0);
  }
  gv_SmsListType = SMS_LIST_INBOX;
  Start(mcc_sms_present_ebuf1);
  Key k(LK_K_DOWN);
  for (auto _ : state) {
    k.Press();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SmsInboxDown);

// The options key on an inbox of 20 messages and back: the selected
// message's options menu drawn, then the list again.
void BM_SmsInboxOptionsAndBack(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Screen();
  sms3_67InitMenuTable(true);
  gv_NbSimRecords = 20;
  for (u8 pos = 1; pos <= 20; ++pos) {
    t_spm_RecordImage& r = a_spm_RecordImage[pos - 1];
    std::memset(&r, 0, sizeof r);
    r.v_Status = SPM_READ;
    std::snprintf(r.u_SmsTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, 21, "10%02u", pos);
    sms3_01SmsInsertMsgIntoMenuTable(&r, pos, 0);
  }
  gv_SmsListType = SMS_LIST_INBOX;
  Start(mcc_sms_present_ebuf1);
  Key options(LK_K_LSOFT), back(LK_K_RSOFT);
  for (auto _ : state) {
    options.Press();
    lcd_InvalidateGraphicSub(0, 21, 128, 107);
    back.Press();
    benchmark::ClobberMemory();
  }
  if (gs_look.s_me.v_State != MCC_USER_EVENT_WAIT_S) state.SkipWithError("not back in the list");
}
BENCHMARK(BM_SmsInboxOptionsAndBack);

}  // namespace
BENCHMARK_MAIN();
