// A 160-character editor echo in a script's editing wait: from the echo
// message through the script machine to the redrawn input box and its
// panel transfer. A message box's page move whose five new senders are
// looked up, the phonebook's five answers queued at once, to the moved and
// redrawn list.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "hostlcd.h"
#include "hsc.h"
#include "lk8edit.h"
#include "lk8input.h"
#include "lk8list.h"
#include "lk5menu.h"
#include "navscripts.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "sms.h"
#include "smsint.h"

void generate_key_tone(u8) {}
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
u8 IsTraceEnable() { return 0; }
// The editor process is not there: its requests are dropped.
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity, t_OperationType, t_MsgHeader* pp_Msg) {
  // The message belongs to this function once it is sent, so it goes back to its pool here;
  // otherwise each dropped request would hold a block for good. RTK_OK lets the sender carry on as
  // if it had arrived.
  RtkReleaseMemory(pp_Msg);
  return RTK_OK;
}

namespace {

constexpr t_mcc k_Name[] = {I(MCC_EDIT, 0, 21, 0x0103, 0), I(MCC_EXIT)};

// Plays the MMI process taking one message: wraps it in a kernel object, stores that in s_mes and
// runs the script machine once. The message is not released here, so a caller can deliver the same
// one in every pass and releases it when done.
void Deliver(t_MsgHeader* pp_Msg) {
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = pp_Msg;
  lk2_30SaveMessage(&s_mes, &o);
  lk1_2menu_edit_fsm();
}

// Builds a message from the editor process with a string at byte vp_StringAt, which must lie
// behind the header fields set here. The length counts one byte more than the string, and the
// memset leaves that byte zero as the terminator: 32 + 160 + 1 = 193 bytes for the echo.
t_MsgHeader* Edp(u16 vp_Op, u16 vp_StringAt, const std::string& s) {
  const u16 len = static_cast<u16>(vp_StringAt + s.size() + 1);
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
  std::memset(m, 0, len);
  m->v_Length = len;
  m->v_OperationType = vp_Op;
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_EDP);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
  std::memcpy(reinterpret_cast<u8*>(m) + vp_StringAt, s.data(), s.size());
  return m;
}

void BM_EditorEcho160(benchmark::State& state) {
  // The library may call this function several times while it settles on an iteration count, so
  // kernel, panel and script state start afresh.
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  hostlcd_Reset();
  hostlcd_AttachBus();
  lcd_SetWorkingScreen(0);
  gs_look = {};
  // The edit buffers of an earlier run lived in the pools just reset.
  gs_InterfaceLookSg = {};
  gs_BackupInterfaceLookSg = {};
  gs_Editor = {};
  st_RtkObject t{};
  t.v_TypeOfObj = RTK_OBJ_TIMER;
  lk2_30SaveMessage(&s_mes, &t);
  lk3_0InitEditBuffer();
  lk2_12start_menu_edit_fsm(k_Name, nullptr);
  t_MsgHeader* cnf = Edp(APPI_EDP_INIT_EDITOR_CNF, 30, "");
  Deliver(cnf);
  RtkReleaseMemory(cnf);
  std::string s;
  while (s.size() < 160) s += "The quick brown fox jumps over the lazy dog. ";
  // The fourth copy of the 45-character sentence overshoots to 180.
  s.resize(160);
  t_MsgHeader* echo = Edp(lkedit::APPI_EDP_EDITOR_ECHO_IND, 32, s);
  const u16 cur = 160;
  // The halfword at byte 12 gets 160, the text's length: the position behind the last character.
  std::memcpy(reinterpret_cast<u8*>(echo) + 12, &cur, 2);
  if (gs_look.s_me.v_State != MCC_EDIT_S) state.SkipWithError("not editing");
  for (auto _ : state) {
    Deliver(echo);
    lcd_InvalidateGraphicSub(0, 0, 128, 128);
    benchmark::ClobberMemory();
  }
  RtkReleaseMemory(echo);
  InputBox_Destroy(&gs_Editor.s_InputBox);
}
BENCHMARK(BM_EditorEcho160);

constexpr t_mcc k_Inbox[] = {I(MCC_LONG_LIST), I(MCC_EXIT)};

t_MsgHeader* Answer(u16 vp_Op, u8 vp_From) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_MsgHeader)));
  std::memset(m, 0, sizeof *m);
  m->v_Length = sizeof *m;
  m->v_OperationType = vp_Op;
  m->s_Transmitter = rtk_MakeIdentity(0, vp_From);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
  return m;
}

void BM_LongListLookUp5(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  hostlcd_Reset();
  hostlcd_AttachBus();
  lcd_SetWorkingScreen(0);
  gs_look = {};
  gs_InterfaceLookSg = {};
  gs_BackupInterfaceLookSg = {};
  st_RtkObject t{};
  t.v_TypeOfObj = RTK_OBJ_TIMER;
  lk2_30SaveMessage(&s_mes, &t);
  lk3_0InitEditBuffer();
  enum : u16 { N = 10 };
  for (u16 i = 0; i < N; ++i) {
    ga_sms_InboxMenuTable[i] = {};
    std::snprintf(ga_sms_InboxMenuTable[i].a_OaDa, sizeof ga_sms_InboxMenuTable[i].a_OaDa, "+49301234%u", i);
  }
  gv_NbInboxList = N;
  gv_SmsListType = SMS_LIST_INBOX;
  gv_SmsPhoneInitDone = true;
  lk_PutLongList(&DspLongList, LONGLIST_SMS_INBOX, ga_sms_InboxMenuTable, N, 0, 0);
  const Position_t pos{0, 20, 128, 90};
  lk_SetLongListExtInfo(&DspLongList, &pos, KCP_FRAMESTYLE_NONE, 1);
  lk2_12start_menu_edit_fsm(k_Inbox, nullptr);
  t_MsgHeader* up = Edp(APPI_EDP_KEY_INFO_IND, LK_KEY_INFO_LENGTH, "");
  reinterpret_cast<t_EdpKeyInfoInd*>(up)->v_KeyInfo = LK_KEY_UP;
  t_MsgHeader* answers[5];
  // Three answers from PROCESS_SPD (k = 0, 2, 4) and two from PROCESS_SMPB, matching the five
  // entries left to look up.
  for (int k = 0; k < 5; ++k)
    answers[k] = k % 2 == 0 ? Answer(0x2A21, PROCESS_SPD) : Answer(0x5409, PROCESS_SMPB);
  for (auto _ : state) {
    // Undoes the previous pass: entries 0 to 4 count as looked up, 5 to 9 do not, and the list
    // stands on its first entry. The up key then wraps round to entry 9. Without the reset, later
    // passes would start from the moved list with its senders already known.
    for (u16 i = 0; i < N; ++i) ga_sms_InboxMenuTable[i].v_PhonebookSearched = i < 5;
    DspLongList.CurList = DspLongList.FirstDspList = 0;
    Deliver(up);
    for (t_MsgHeader* a : answers) Deliver(a);
    if (DspLongList.CurList != N - 1) state.SkipWithError("not moved");
    lcd_InvalidateGraphicSub(0, 0, 128, 128);
    benchmark::ClobberMemory();
  }
  RtkReleaseMemory(up);
  for (t_MsgHeader* a : answers) RtkReleaseMemory(a);
  lk2_ResetScript();
  gv_NbInboxList = 0;
}
BENCHMARK(BM_LongListLookUp5);

}  // namespace

BENCHMARK_MAIN();
