// Editing instructions driven by any editor-process messages. Input:
// records of an operation byte (modulo 6) and two argument bytes: open an
// editor of any id with any filter; a start confirmation, an echo or a state
// confirmation with any field values and string bytes of the next input
// (with or without a terminator, any length); a key of any code, digit and
// press; another editor-process message (mode change, menu, activation,
// debug error, packed size) of any body; a timer. After each step the
// edited string ends in its record, the cursor lies inside it and the dial
// digits stay within their buffer. Operations 6 and 7 open a message box's
// long list (any count and position, some senders named) and deliver a
// phonebook read answer of any body length: the rows stay inside the list
// and the look-up window inside the box. At the end every pool block is free.
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "lk5menu.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "lk8edit.h"
#include "lk8input.h"
#include "lk8list.h"
#include "lk8nav.h"
#include "lk9int.h"
#include "../test/navscripts.h"
#include "rtkmsgtest.h"
#include "sms.h"
#include "smsint.h"
#include "spm0int.h"
#include "lookfuzz.h"

// ---- the editor process and the display are not there
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) {}
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity, t_OperationType, t_MsgHeader* pp_Msg) {
  RtkReleaseMemory(pp_Msg);
  return RTK_OK;
}

namespace {

using lookfuzz::Deliver;
using lookfuzz::FreeClusters;
using lookfuzz::StartScript;

constexpr u16 ka_Others[] = {lkedit::APPI_EDP_T9_MODECHANGE_IND, lkedit::APPI_EDP_T9_ENTERMENU_IND,
                             lkedit::APPI_EDP_ACTIVATION_INT_IND, lkedit::APPI_EDP_ACTIVATION_DBG_STR_IND,
                             lkedit::APPI_EDP_DBG_STR_ERR,        lkedit::APPI_EDP_BNX_DISPLAY_PACKEDSIZE_IND,
                             APPI_EDP_INIT_EDITOR_ERR,            lkop::APPI_CALL_USER_ALERT_IND,
                             lknav::MAPI_ATP_CONNECT_IND};
constexpr u16 ka_Strings[] = {APPI_EDP_INIT_EDITOR_CNF, lkedit::APPI_EDP_EDITOR_ECHO_IND,
                              lkedit::APPI_EDP_CHANGE_EDITOR_STATE_CNF};


// A message of exactly the body's bytes after the header.
t_MsgHeader* Msg(u16 vp_Op, const std::vector<u8>& vp_Body) {
  const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
  std::memset(m, 0, len);
  m->v_Length = len;
  m->v_OperationType = vp_Op;
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_EDP);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
  if (!vp_Body.empty()) std::memcpy(m + 1, vp_Body.data(), vp_Body.size());
  return m;
}

constexpr u16 ka_Reads[] = {0x2A21, 0x2A22, 0x5409, 0x540A};  // SIM and phone-memory read answers
constexpr t_mcc ka_LongList[] = {I(MCC_LONG_LIST), I(MCC_TASK, 0, 1), I(MCC_EXIT)};

// A box of a % 24 messages, the first b % 8 named, the cursor at b.
void OpenBox(u8 a, u8 b) {
  const u8 list = a & 0x80 ? SMS_LIST_OUTBOX : SMS_LIST_INBOX;
  t_sms_MenuTable* t = list == SMS_LIST_OUTBOX ? ga_sms_OutboxMenuTable : ga_sms_InboxMenuTable;
  const u16 n = a % 24;
  for (u16 i = 0; i < n; ++i) {
    t[i] = {};
    std::snprintf(t[i].a_OaDa, sizeof t[i].a_OaDa, "+4930%u", i % 5);
    t[i].v_PhonebookSearched = i < b % 8;
  }
  gv_NbInboxList = list == SMS_LIST_INBOX ? n : 0;
  gv_NbOutboxList = list == SMS_LIST_OUTBOX ? n : 0;
  gv_SmsListType = list;
  gv_SmsPhoneInitDone = (a & 0x40) == 0;
  lk_PutLongList(&DspLongList, list == SMS_LIST_OUTBOX ? LONGLIST_SMS_OUTBOX : LONGLIST_SMS_INBOX, t, n, b, b / 2);
  const Position_t pos{0, 20, 128, 90};
  lk_SetLongListExtInfo(&DspLongList, &pos, KCP_FRAMESTYLE_NONE, 1);
  StartScript(ka_LongList);
}

void Check() {
  const LongList_t& L = DspLongList;
  FUZZ_CHECK(L.nbList == 0 || (L.CurList < L.nbList && L.FirstDspList <= L.CurList), "long-list row outside");
  const u16 box = gv_SmsListType == SMS_LIST_OUTBOX ? gv_NbOutboxList : gv_NbInboxList;
  FUZZ_CHECK(InboxSearchEndIndex[0] == LK_NO_SEARCH ||
                 (InboxSearchEndIndex[0] <= InboxSearchEndIndex[1] && InboxSearchEndIndex[1] < box),
             "look-up window outside the box");
  const size_t n = strnlen(gs_Editor.v_EditedString, LK_EDITED_STRING);
  FUZZ_CHECK(n < LK_EDITED_STRING, "edited string without its terminator");
  FUZZ_CHECK(gs_Editor.s_InputBox.cursor.index <= n, "cursor past the string");
  FUZZ_CHECK(strnlen(EditString, sizeof EditString) < sizeof EditString, "dial digits without their terminator");
  FUZZ_CHECK(SavedPhoneNumLnegth < sizeof EditString, "dial digits counted past the buffer");
}

void WriteSeeds() {
  // Dial editor, digits before the start, a confirmation, an echo, OK.
  fuzzkit::WriteSeed("dial-digits-start-echo",
                     {0, 0x8C, 1, 3, 3, 10, 3, 3, 1, 1, 0, 0, 24, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 0,
                      0, 0, 0, '0', 0, 1, 1, 26, 1, 0, 1, 0, 1, 1, 2, 0, 2, 0, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      '0', '1', '2', 0, 3, 8, 0});
  // Phonebook search, an echo with cursor 0xFFFF and a negative count.
  fuzzkit::WriteSeed("search-echo", {0, 24, 0x33, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 1, 1, 28, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 2, 0, 0xFE, 0xFF,
                                     4, 0, 0, 0, 0, 0, 0, 0, 'J', 'o', 0});
  // An inbox of 10 opened on row 4, DOWN to the page's end and past it, the
  // SIM's and the phone memory's answers, a late answer.
  fuzzkit::WriteSeed("sms-lookup", {6, 10, 4, 2, 5, 0, 2, 5, 0, 2, 5, 0, 2, 5, 0, 7, 0, 4, 1, 0, 0, 0, 7, 2, 0, 7,
                                    1, 0, 7, 3, 2, 0, 0, 7, 0, 0});
  fuzzkit::WriteSeed("menus-modes", {0, 21, 3, 1, 0, 22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 4, 0, 5, 4, 0, 0, 0, 0, 4, 1, 4, 0, 2, 0, 4, 0, 0x79, 0});
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  din3_GdClearReports();
  lookfuzz::ResetFramework();
  std::memset(EditString, 0, sizeof EditString);
  SavedPhoneNumLnegth = 0;
  std::memset(v_EditSaving, 0, sizeof v_EditSaving);
  gv_IndexContextInCall = gv_IndexContextNoCall = 0;
  for (t_me& m : ga_ContextInCall) m = {};
  for (t_me& m : ga_ContextNoCall) m = {};
  for (auto& s : ga_RestoreScrMem) s.v_FlagUse = 0;
  lk2_InitTimer();
  const u32 vl_Free = FreeClusters();
  lk3_0InitEditBuffer();
  lk6_RegisterRestoreScrMem();
  static t_mcc s_Script[3];
  for (int r = 0; r < 48 && !in.Empty(); ++r) {
    const u8 op = in.Byte() % 8, a = in.Byte(), b = in.Byte();
    switch (op) {
      case 0:
        s_Script[0] = I(MCC_EDIT, 0, static_cast<u16>(a % 70 | (a & 0x80)), static_cast<u16>(b * 0x0101), 0);
        s_Script[1] = I(MCC_TASK, 0, 1);
        s_Script[2] = I(MCC_EXIT);
        StartScript(s_Script);
        break;
      case 1: {
        // Any fields and string bytes; b sets the body's length.
        std::vector<u8> body = in.Bytes(static_cast<size_t>(b) * 5);
        Deliver(Msg(ka_Strings[a % 3], body));
        break;
      }
      case 2: Deliver(Msg(APPI_EDP_KEY_INFO_IND, {0, 0, 0, 0, static_cast<u8>(a % 24), static_cast<u8>(b >> 7),
                                                  static_cast<u8>(b & 0x0F), 0})); break;
      case 3: Deliver(Msg(ka_Others[a % (sizeof ka_Others / sizeof *ka_Others)], in.Bytes(b % 16))); break;
      case 4:
        gs_look.v_flag = (a & 1 ? u32{FL_INCALL} : 0u) | (a & 2 ? u32{LK_FLAG_STK_SESSION} : 0u);
        gs_look.v_State = static_cast<u16>(b % 5);
        gv_HelpInfo = (a >> 2) & 1;
        break;
      case 6: OpenBox(a, b); break;
      case 7: {
        t_MsgHeader* m = Msg(ka_Reads[a % 4], in.Bytes(b));
        m->s_Transmitter = rtk_MakeIdentity(0, a % 4 < 2 ? PROCESS_SPD : PROCESS_SMPB);
        Deliver(m);
        break;
      }
      case 5: {
        st_RtkObject o{};
        o.v_TypeOfObj = RTK_OBJ_TIMER;
        o.u_ReceivedObj.v_TimerID = lk_TimerId(static_cast<u8>(a % MAX_TIMER));
        lk2_30SaveMessage(&s_mes, &o);
        lk1_2menu_edit_fsm();
        break;
      }
    }
    Check();
  }
  lk2_ResetScript();
  lk6_2ClearContext(CT_INCALL);
  lk6_2ClearContext(CT_NOCALL);
  lk6_ClearOneContext(CT_CURRENT, 0);
  lk5_3DeleteAllStoredMsg();
  for (u16& w : InboxSearchEndIndex) w = LK_NO_SEARCH;
  lk_DestroyLongList(&DspLongList);
  DspLongList = {};
  gv_NbInboxList = gv_NbOutboxList = 0;
  InputBox_Destroy(&gs_Editor.s_InputBox);
  lk3_RestoreBackupEditBuffer();
  lk3_DestroyEditBuffer(&gs_look.s_me);
  lk3_5RestoreEditBuffer();
  fuzzkit_CheckNoBlockingReport();
  FUZZ_CHECK(FreeClusters() == vl_Free, "pool blocks kept");
  return 0;
}
