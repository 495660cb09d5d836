// Editing instructions: MCC_EDIT and its start and editing waits, the
// current editor's redraw, its end, soft key, predictive window and edit
// buffer selection.
#include "lk8edit.h"

#include <cstring>

#include "call.h"
#include "lk6ctx.h"
#include "lk5popup.h"
#include "lk8input.h"
#include "lk8nav.h"
#include "lk8orgscr.h"
#include "lk8screen.h"
#include "lk9int.h"
#include "lk8instr.h"
#include "settings.h"
#include "sms.h"
#include "din3gd.h"
#include "rtke.h"

char EditString[LK_EDIT_STRING];
u8 SavedPhoneNumLnegth;
char v_EditSaving[LK_EDIT_SAVING];
u16 Digit_Value;
t_T9 T9pos;
t_lk_EditScripts gp_EditScripts;

namespace {

using lkinstr::M;
using lkinstr::IsOp;
using lkinstr::IsTimer;
using lkinstr::InStk;
using lkinstr::Stop;
using lkinstr::Next;
using lkinstr::Keep;

enum : u8 { OK_TONE = 56, ERR_TONE = 80 };
enum : u16 { RESTORE_NOTHING = 0, RESTORE_WAIT = 4 };
enum : u8 { ED_DIAL_PREP = 12, ED_DATE = 18, ED_MANUAL_TIME = 19, ED_ADDWORD = 27, ED_CALCULATOR = 45, ED_CONVERSION = 46, ED_STK_FIRST = 37, ED_STK_LAST = 40 };
enum : u8 { KBD_EDIT = 6, KBD_INCALL = 4, KBD_SEARCH = 7 };
enum : u8 { LONG_PRESS = 1, SYMBOL_MODE = 4 };
// APPI_EDP_T9_MODECHANGE_IND: the change type at 12, the editor state from 16.
enum : u16 { MODE_TYPE = 12, MODE_MODE = 16, MODE_SHIFT = 17, MODE_TONE = 18, MODE_T9STATE = 20, MODE_REMAIN = 22,
             MODE_END = 24 };
enum : u8 { MODE_CHANGE = 0, MODE_SYMBOL_MOVE = 2, SAVED_SCREEN = 2 };
enum : u8 { ED_STK_ALPHANUM = 39, ED_STK_ALPHANUM2 = 40, ED_SET_GREETMSG = 64 };
enum : u8 { ED_SMS_PHONE_NUMBER2 = 32, ED_VM_PHONE_NUMBER = 33, CALL_MT_ALERT = 4 };
enum : u16 { TXT_SYMBOLS = 566 };
enum : u32 { STK_NO_RESP_TICKS = 13002 };

// Start confirmation: cursor, cursor type, word, input length, status, id,
// remaining count, state (mode, shift, tone, T9 state), string.
enum : u16 { CNF_CURSOR = 12, CNF_CTYPE = 14, CNF_WORD = 15, CNF_INPUT = 16, CNF_ID = 19, CNF_REMAIN = 20,
             CNF_MODE = 22, CNF_SHIFT = 23, CNF_TONE = 24, CNF_T9STATE = 26, CNF_STRING = 30 };
// Echo: the same fields moved by the composition length and the press.
enum : u16 { ECHO_ID = 18, ECHO_PRESS = 19, ECHO_MODE = 24, ECHO_SHIFT = 25, ECHO_TONE = 26, ECHO_T9STATE = 28,
             ECHO_STRING = 32 };
// State confirmation after a restore: the editor state first.
enum : u16 { STATE_CURSOR = 14, STATE_CTYPE = 16, STATE_WORD = 17, STATE_INPUT = 20, STATE_ID = 23,
             STATE_REMAIN = 24, STATE_MODE = 26, STATE_SHIFT = 27, STATE_TONE = 28, STATE_T9STATE = 30,
             STATE_STRING = 34 };

void RestartStkNoResp() {
  RtkStartTimer(lk_TimerId(TIMER_STK_NO_RESP), LK_MMI_TASK, STK_NO_RESP_TICKS, RTK_TIMER_ONE_SHOT, 131);
}
u16 Le16(const u8* p) {
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}

// The message's bytes and length; null when there is none.
const u8* Body(u16* pp_Len) {
  if (M().v_IsTimer || M().v_Inparam == 0) return nullptr;
  const auto* m = static_cast<const t_MsgHeader*>(rtk_U32ToPtr(M().v_Inparam));
  *pp_Len = m->v_Length;
  return reinterpret_cast<const u8*>(m);
}

// The terminated string at vp_At of a message of vp_Len bytes into the
// editor record; false when it does not end within the message or 1000 bytes.
bool TakeString(const u8* pp_Msg, u16 vp_Len, u16 vp_At) {
  if (vp_Len <= vp_At) return false;
  const u16 room = static_cast<u16>(vp_Len - vp_At);
  const u16 lim = room < LK_EDITED_STRING ? room : u16{LK_EDITED_STRING};
  const u16 n = static_cast<u16>(strnlen(reinterpret_cast<const char*>(pp_Msg + vp_At), lim));
  if (n == lim) return false;
  std::memcpy(gs_Editor.v_EditedString, pp_Msg + vp_At, n);
  gs_Editor.v_EditedString[n] = 0;
  return true;
}

void TakeState(const u8* pp_Msg, u16 vp_Mode, u16 vp_Shift, u16 vp_Tone, u16 vp_T9State) {
  InputBox_t& b = gs_Editor.s_InputBox;
  b.T9Mode = pp_Msg[vp_Mode];
  b.fShift = pp_Msg[vp_Shift];
  b.ChineseTone = pp_Msg[vp_Tone];
  b.T9State = Le16(pp_Msg + vp_T9State);
}

// The edit buffer's current entry into the dial editors' copy.
void CopyEditBuffer() {
  const char* s = lk3_3ReadEditBuffer();
  const size_t n = s == nullptr ? 0 : strnlen(s, sizeof ga_EditedString - 1);
  if (n != 0) std::memcpy(ga_EditedString, s, n);
  ga_EditedString[n] = 0;
}

void SetKeyboardAndTitle(const t_me* pp_Me, u8 vp_Editor) {
  static constexpr u8 k_NoTitle[] = {0, 1, 2, 3, 9, 11, 22, 27, 32, 34, 37, 38, 39, 40, 46, 55, 59, 60, 63, 18};
  for (u8 e : k_NoTitle)
    if (e == vp_Editor) {
      lk2_set_keyboard(KBD_EDIT);
      return;
    }
  const u16 vl_Title = pp_Me->p_mcc->v_attrib4;
  switch (vp_Editor) {
    case ED_DIAL_PREP:
    case ED_SCRATCHPAD_1:
      lk3_1SetEditBufferPosition(1);
      CopyEditBuffer();
      DisplayTitle(pp_Me->v_backUpActSg, vl_Title, 0, 1);
      lk2_set_keyboard(vp_Editor == ED_SCRATCHPAD_1 ? KBD_INCALL : KBD_EDIT);
      return;
    case ED_SS_INCALL:
      CopyEditBuffer();
      lk2_set_keyboard(KBD_INCALL);
      return;
    case ED_PBSEARCH:
      lk2_set_keyboard(KBD_SEARCH);
      std::memset(v_EditSaving, 0, sizeof v_EditSaving);
      return;
    default:
      DisplayTitle(pp_Me->v_backUpActSg, vl_Title, 0, 1);
      lk2_set_keyboard(KBD_EDIT);
  }
}

}  // namespace

// ---------------------------------------------------------------- MCC_EDIT

u16 lk8_MccEdit(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  SavedPhoneNumLnegth = 0;
  std::memset(EditString, 0, sizeof EditString);
  gv_accept_long_key = 0;
  pp_Me->v_backUpActSg = m->v_attrib1;
  u8 vl_Editor = static_cast<u8>(m->v_attrib2);
  if ((vl_Editor & 0x80) != 0) {
    vl_Editor &= 0x7F;
    gv_accept_long_key = 1;
  }
  pp_Me->v_KeyFilter = m->v_attrib3;
  if (vl_Editor == ED_BNX || vl_Editor == ED_NEWMEMO) {
    t_UdbEditor& r = gs_StoreInputBuf[vl_Editor == ED_BNX ? LK_INPUT_BNX : LK_INPUT_MEMO];
    if (r.v_Started && r.v_InCtx != 0) {
      lk6_1RestoreContext(1, r.v_EditorCtx);
      return 1;
    }
    if (r.v_Started) {
      // Stored outside a context: the editor itself is resumed.
      lk6_look_editor_restore(&r);
      r = t_UdbEditor{};
      pp_Me->v_State = MCC_EDIT_S;
      pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
      lk6_look_editor_register();
      lk2_set_keyboard(KBD_EDIT);
      return 1;
    }
  }
  lk2_20_init_editor(vl_Editor, static_cast<u8>(m->v_attrib5 & 0xFF));
  SetKeyboardAndTitle(pp_Me, vl_Editor);
  pp_Me->v_State = MCC_EDIT_START_S;
  pp_Me->v_MsgToBeRestored = RESTORE_NOTHING;
  return 1;
}

u16 lk8_MccEditStart(t_me* pp_Me) {
  pp_Me->v_backUpActSg = pp_Me->p_mcc->v_attrib1;
  pp_Me->v_OpenedWithEditStart = true;
  return lk8_MccEditStartS(pp_Me);
}

// ---------------------------------------------------------------- start wait

namespace {

// The start confirmation into the editor record; false when it is short or
// its string does not end within it.
bool TakeStart() {
  u16 n = 0;
  const u8* b = Body(&n);
  if (b == nullptr || n <= CNF_STRING) return false;
  t_editor& e = gs_Editor;
  if (e.v_Editor != ED_BNX && !TakeString(b, n, CNF_STRING)) return false;
  e.v_Started = true;
  e.v_EditorId = b[CNF_ID];
  TakeState(b, CNF_MODE, CNF_SHIFT, CNF_TONE, CNF_T9STATE);
  InputBox_t& x = e.s_InputBox;
  if (e.v_Editor == ED_BNX) {
    e.v_InputLength = 0;
    x.cursor.index = 0;
    return true;
  }
  e.v_InputLength = Le16(b + CNF_INPUT);
  e.v_nbRemain = static_cast<s16>(Le16(b + CNF_REMAIN));
  const u16 len = static_cast<u16>(std::strlen(e.v_EditedString));
  const u16 cur = Le16(b + CNF_CURSOR);
  x.cursor.index = cur <= len ? cur : len;
  x.CursorType = b[CNF_CTYPE];
  x.WordLength = b[CNF_WORD];
  lk_InitInputBox(&x, &e);
  lk3_2WriteEditBuffer(e.v_EditedString);
  for (u8& f : x.stObj) f = 1;
  return true;
}

bool IsKept() {
  for (const t_StoredMsgInfo& e : a_StoredMsgInfoTable)
    if (!e.v_Restored && e.s_mes.v_Inparam == M().v_Inparam) return true;
  return false;
}

// A digit typed while the dial editor starts; at most 99 and the terminator.
void SaveDialDigit(u8 vp_Digit) {
  char c = 0;
  if (vp_Digit >= 1 && vp_Digit <= 9) c = static_cast<char>('0' + vp_Digit);
  else if (vp_Digit == 10) c = '0';
  else if (vp_Digit == 11) c = '*';
  else if (vp_Digit == 12) c = '#';
  if (c == 0) return;
  const size_t n = strnlen(EditString, sizeof EditString);
  if (n + 1 >= sizeof EditString) return;
  EditString[n] = c;
  EditString[n + 1] = 0;
  ++SavedPhoneNumLnegth;
}

}  // namespace

u16 lk8_MccEditStartS(t_me* pp_Me) {
  if (M().v_IsTimer) return 1;
  if (IsOp(APPI_EDP_INIT_EDITOR_CNF)) {
    if (!TakeStart()) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LK_GD_EDIT_BAD_CNF);
      return 1;
    }
    lk6_look_editor_register();
    lk_DisplayEditor(&s_mes);
    pp_Me->v_State = MCC_EDIT_S;
    pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
    if (InStk()) RestartStkNoResp();
    return 1;
  }
  if (IsOp(APPI_EDP_INIT_EDITOR_ERR)) {
    lk_stop_all_editor();
    lk6_2ClearContext(1);
    lk6_2ClearContext(0);
    lk2_ResetScript();
    return 2;
  }
  if (IsOp(APPI_EDP_KEY_INFO_IND) && gs_Editor.v_Editor == ED_DIAL_PREP) {
    if (M().v_KeyInfo != LK_K_DIGIT) return 1;
    // Only a digit the stored-message table holds is counted: the count is
    // what the editing wait takes back.
    Keep();
    if (IsKept()) SaveDialDigit(M().v_DigitValue);
    return 1;
  }
  return Keep();
}

// ---------------------------------------------------------------- editing wait

namespace {

bool QuickDial(const u8* b) {
  const u8 e = gs_Editor.v_Editor;
  if ((gs_look.v_flag & 1u) != 0 || b[ECHO_PRESS] != LONG_PRESS || (e != ED_DIAL_PREP && e != ED_SCRATCHPAD_1) ||
      gs_look.v_State == 1 || gs_look.v_State == 4 || gv_accept_long_key != 1)
    return false;
  const char* s = reinterpret_cast<const char*>(b + ECHO_STRING);
  if (s[0] == 0 || s[1] != 0) return false;
  const t_mcc* vl_Script = nullptr;
  if (s[0] == '1') {
    vl_Script = gp_EditScripts.p_VmsDial;
  } else if (s[0] >= '2' && s[0] <= '9') {
    Digit_Value = static_cast<u16>(s[0] - '0');
    vl_Script = gp_EditScripts.p_SpeedDial;
  } else if (s[0] == '/' && (gs_look.v_flag & FL_INCALL) == 0) {
    vl_Script = gp_EditScripts.p_QuietMode;
  } else {
    return false;
  }
  gv_accept_long_key = 0;
  lk2_21_stop_editor();
  if (vl_Script != nullptr) lk2_12start_menu_edit_fsm(vl_Script, nullptr);
  return true;
}

u16 SearchChanged(t_me* pp_Me);

u16 Echo(t_me* pp_Me) {
  u16 n = 0;
  const u8* b = Body(&n);
  if (!gs_Editor.v_Started) {
    // The running editor's echo before its resume is confirmed: only its
    // string is kept, for an activation that may come before the
    // confirmation (which brings the string again).
    if (gv_EditorResuming && b != nullptr && n > ECHO_STRING && b[ECHO_ID] == gs_Editor.v_EditorId)
      TakeString(b, n, ECHO_STRING);
    return 1;
  }
  if (b == nullptr || n <= ECHO_STRING) return 1;
  // The string must end within the message before anything reads it.
  const u16 room = static_cast<u16>(n - ECHO_STRING);
  if (strnlen(reinterpret_cast<const char*>(b + ECHO_STRING), room) == room) return 1;
  if (QuickDial(b)) return 1;
  TakeState(b, ECHO_MODE, ECHO_SHIFT, ECHO_TONE, ECHO_T9STATE);
  const u8 e = gs_Editor.v_Editor;
  if (e == ED_BNX) {
    if (gs_Editor.s_InputBox.T9Mode != SYMBOL_MODE) gs_Editor.v_EditedString[0] = 0;
  } else {
    if (!lk_TakeEditorEcho(b, n)) return 1;
    if (e != ED_PBSEARCH) lk3_2WriteEditBuffer(gs_Editor.v_EditedString);
  }
  lk_DisplayEditor(&s_mes);
  if (InStk()) RestartStkNoResp();
  if (e != ED_PBSEARCH) return 1;
  return SearchChanged(pp_Me);
}

// The phonebook search steps on (0) only when its string changed.
u16 SearchChanged(t_me* pp_Me) {
  const char* s = gs_Editor.v_EditedString;
  if (gs_Editor.s_InputBox.T9Mode == SYMBOL_MODE) {
    std::strncpy(v_EditSaving, s, sizeof v_EditSaving - 1);
    return 1;
  }
  if (s[0] == 0 || std::strncmp(s, v_EditSaving, sizeof v_EditSaving - 1) == 0) {
    lk3_2WriteEditBuffer(s);
    return 1;
  }
  lk6_look_editor_register();
  lk3_2WriteEditBuffer(s);
  std::strncpy(v_EditSaving, s, sizeof v_EditSaving - 1);
  return Next(pp_Me);
}

// The stored input mode (the settings' input-mode item) for a new mode;
// false when the mode keeps the stored value.
bool StoredInputMode(u8 vp_Mode, u8* pp_Stored) {
  switch (vp_Mode) {
    case 0:
    case 1: *pp_Stored = 3; return true;
    case 2: *pp_Stored = 2; return true;
    case 3: *pp_Stored = 4; return true;
    case 5: *pp_Stored = 1; return true;
    case 7: *pp_Stored = 0; return true;
    default: return false;
  }
}

// The predictive editor's mode, state or symbol page changed.
u16 ModeChange(t_me* pp_Me) {
  u16 n = 0;
  const u8* b = Body(&n);
  if (b == nullptr || n < MODE_END) return 1;
  t_editor& e = gs_Editor;
  InputBox_t& x = e.s_InputBox;
  const u8 vl_Old = x.T9Mode, vl_Type = b[MODE_TYPE];
  TakeState(b, MODE_MODE, MODE_SHIFT, MODE_TONE, MODE_T9STATE);
  e.v_nbRemain = static_cast<s16>(Le16(b + MODE_REMAIN));
  const u8 vl_New = x.T9Mode;
  lk_InitInputBox(&x, &e);
  u16 vl_Result = 1;
  if (vl_Type == MODE_CHANGE && vl_Old == SYMBOL_MODE && vl_New != SYMBOL_MODE) {
    if (e.v_Editor != ED_SET_GREETMSG) {
      Stop(TIMER_TITLE_SLIDING);
      lk4_CopyScreen(0, 0, 0, 128, 128, SAVED_SCREEN, 0, 0, 128, 128);
    }
    InputSym_Destroy(&gs_SymInput);
    for (u8& f : x.stObj) f = 1;
    if (e.v_Editor == ED_PBSEARCH) {
      lk6_look_editor_register();
      lk3_2WriteEditBuffer(v_EditSaving);
      vl_Result = Next(pp_Me);
    } else {
      lk2_send_internal_event(EVT_INTER_RESTART_MOVE);
    }
  } else if (vl_Type == MODE_CHANGE && vl_New == SYMBOL_MODE && vl_Old != SYMBOL_MODE) {
    lk4_CopyScreen(SAVED_SCREEN, 0, 0, 128, 128, 0, 0, 0, 128, 128);
    if (e.v_Editor == ED_BNX) e.v_EditedString[0] = 0;
    InputSym_Create(&gs_SymInput, &e);
    if (e.v_Editor == ED_STK_ALPHANUM || e.v_Editor == ED_STK_ALPHANUM2) DisplayTitle(SG_LOOK, TXT_SYMBOLS, 0, 1);
    lk2_send_internal_event(EVT_INTER_STOP_MOVE);
  } else if (vl_Type == MODE_SYMBOL_MOVE) {
    gs_SymInput.stObj[INPUTSYM_SYMBOLBOX_OBJ] = 1;
  }
  // The stored input mode is the settings' input-mode item.
  u8 vl_Stored = 0;
  if (vl_Type == MODE_CHANGE && StoredInputMode(vl_New, &vl_Stored)) set1_1write_eepromT9(&vl_Stored);
  lk_DisplayEditor(&s_mes);
  return vl_Result;
}

// The editor back after a context restore.
u16 StateCnf(t_me* pp_Me) {
  u16 n = 0;
  const u8* b = Body(&n);
  if (b == nullptr || n <= STATE_STRING) return 1;
  // Only the resuming editor's own: one ended, or stored again with its
  // context, before its confirmation came is not the editor now running.
  if (!gv_EditorResuming || b[STATE_ID] != gs_Editor.v_EditorId) return 1;
  if (!TakeString(b, n, STATE_STRING)) return 1;
  const t_mcc* m = pp_Me->p_mcc;
  gv_accept_long_key = (m->v_attrib2 & 0x80) != 0 ? 1 : 0;
  pp_Me->v_backUpActSg = m->v_attrib1;
  t_editor& e = gs_Editor;
  lk2_PutEditorParam(&e);
  e.v_Started = true;
  gv_EditorResuming = false;
  e.v_EditorId = b[STATE_ID];
  TakeState(b, STATE_MODE, STATE_SHIFT, STATE_TONE, STATE_T9STATE);
  e.v_InputLength = Le16(b + STATE_INPUT);
  e.v_nbRemain = static_cast<s16>(Le16(b + STATE_REMAIN));
  InputBox_t& x = e.s_InputBox;
  const u16 len = static_cast<u16>(std::strlen(e.v_EditedString));
  const u16 cur = Le16(b + STATE_CURSOR);
  x.cursor.index = cur <= len ? cur : len;
  x.CursorType = b[STATE_CTYPE];
  x.WordLength = b[STATE_WORD];
  if (x.T9Mode == SYMBOL_MODE) {
    gs_SymInput.stObj[INPUTSYM_SYMBOLBOX_OBJ] = 1;
  } else {
    lk_InitInputBox(&x, &e);
    for (u8& f : x.stObj) f = 1;
  }
  // Echoes that came while the editor was suspended were dropped: its
  // string goes to the edit buffer as at the start (the search does that
  // itself, the engine's editor keeps its own text).
  if (e.v_Editor != ED_PBSEARCH && e.v_Editor != ED_BNX) lk3_2WriteEditBuffer(e.v_EditedString);
  lk_DisplayEditor(&s_mes);
  return e.v_Editor == ED_PBSEARCH ? SearchChanged(pp_Me) : 1;
}

bool IsVolume(u8 k) { return k == LK_K_VOL_UP || k == LK_K_VOL_DOWN; }
bool Ends(u8 k) { return k == LK_K_SEND || k == LK_K_LSOFT || k == LK_K_INT; }
bool IsStkEditor(u8 e) { return e >= ED_STK_FIRST && e <= ED_STK_LAST; }

// Stops the editor unless the script was opened by its start confirmation.
void StopUnlessOpened(const t_me* pp_Me) {
  if (!pp_Me->v_OpenedWithEditStart) lk2_21_stop_editor();
}
u16 StoreResetStart(const t_mcc* pp_Script) {
  lk6_0StoreContext(2, 1);
  lk2_ResetScript();
  if (pp_Script != nullptr) lk2_12start_menu_edit_fsm(pp_Script, nullptr);
  return 1;
}

u16 KeyInFilter(t_me* pp_Me) {
  const u8 k = M().v_KeyInfo, e = gs_Editor.v_Editor;
  if (!IsVolume(k) || e == ED_PBSEARCH) generate_key_tone(OK_TONE);
  if (e == ED_BNX && (Ends(k) || k == LK_K_END)) {
    lk6_0StoreContext(2, 1);
    fBnx_Invalidate = 1;
    return Next(pp_Me);
  }
  const u16 len = static_cast<u16>(strnlen(gs_Editor.v_EditedString, LK_EDITED_STRING));
  if (Ends(k) && gs_Editor.v_MinSize != 0xFFFF && len < gs_Editor.v_MinSize) {
    if (IsStkEditor(e) && k == LK_K_INT && gv_HelpInfo == 1) {
      Stop(TIMER_STK_NO_RESP);
      StopUnlessOpened(pp_Me);
      return Next(pp_Me);
    }
    if (IsStkEditor(e)) {
      Stop(TIMER_STK_NO_RESP);
      return StoreResetStart(gp_EditScripts.p_StkInputPopup);
    }
    return 1;
  }
  if (IsVolume(k) && e == ED_SCRATCHPAD_1) {
    lk6_0StoreContext(2, 1);
    lk2_ResetScript();
    return 2;
  }
  if ((k == LK_K_UP || k == LK_K_DOWN || IsVolume(k)) && e == ED_PBSEARCH) {
    lk6_look_editor_register();
    return Next(pp_Me);
  }
  if (gs_Editor.v_nbRemain < 0 && gs_Editor.v_EditorMode >= 18 && gs_Editor.v_EditorMode <= 24) {
    if (Ends(k)) return StoreResetStart(gp_EditScripts.p_TextTooLong);
    Stop(TIMER_STK_NO_RESP);
    StopUnlessOpened(pp_Me);
    return Next(pp_Me);
  }
  // The message-memory-full icon.
  sms2_54UpdateLookFlag(0);
  sms2_57CtrlMsgIcon();
  Stop(TIMER_STK_NO_RESP);
  if (k == LK_K_END && !pp_Me->v_OpenedWithEditStart) lk2_AbandonEditor();
  StopUnlessOpened(pp_Me);
  return Next(pp_Me);
}

u16 KeyOutside(t_me* pp_Me) {
  const u8 k = M().v_KeyInfo, e = gs_Editor.v_Editor;
  if (SavedPhoneNumLnegth != 0 && k == LK_K_DIGIT && e == ED_DIAL_PREP) {
    generate_key_tone(OK_TONE);
    if (--SavedPhoneNumLnegth == 0) {
      // The edited string, then the digits typed before the start.
      char vl_All[LK_EDIT_STRING];
      const size_t a = strnlen(gs_Editor.v_EditedString, sizeof vl_All - 1);
      const size_t b = strnlen(EditString, sizeof vl_All - 1 - a);
      std::memcpy(vl_All, gs_Editor.v_EditedString, a);
      std::memcpy(vl_All + a, EditString, b);
      vl_All[a + b] = 0;
      std::memcpy(EditString, vl_All, sizeof EditString);
      lk2_21_stop_editor();
      Stop(TIMER_STK_NO_RESP);
      return Next(pp_Me);
    }
    return 1;
  }
  // The calculator's result keys and the converter's keys are the organiser screens'.
  if (e == ED_CALCULATOR && (k == LK_K_SEND || k == LK_K_OK || k == LK_K_LSOFT || k == LK_K_INT)) {
    lk_CalculatorEquals();
    return 1;
  }
  if (e == ED_CONVERSION && k != LK_K_DIGIT && k != LK_K_CLEAR) {
    ConversionKeyInput(k);
    return 1;
  }
  if (e == ED_CALCULATOR || e == ED_CONVERSION || k == LK_K_UP || k == LK_K_DOWN) lk_DisplayEditor(&s_mes);
  else generate_key_tone(ERR_TONE);
  if (InStk()) RestartStkNoResp();
  return 1;
}

u16 Key(t_me* pp_Me) {
  const u8 k = M().v_KeyInfo;
  if (k != LK_K_CLEAR &&
      lk2_33key_in_filter(k, M().v_DigitValue, pp_Me->v_KeyFilter, pp_Me->v_LongKeyFlag, M().v_TypeOfPress))
    return KeyInFilter(pp_Me);
  return KeyOutside(pp_Me);
}

u16 ReInit(t_me* pp_Me) {
  lk2_11init_menu_edit_fsm();
  pp_Me->v_OpenedWithEditStart = false;
  return 2;
}

u16 Indication(t_me* pp_Me) {
  const u8 e = gs_Editor.v_Editor;
  const u16 op = M().v_OperationType;
  if (e == ED_ADDWORD &&
      (op == lkop::APPI_CALL_USER_ALERT_IND || op == APPI_CALL_MO_SETUP_IND ||
       op == lknav::APPI_CALL_NOTIFICATION_IND || op == lkop::APPI_CALL_ASYNC_DISCONNECT_IND ||
       op == lkop::MOBI_CLK_ALARM_EVENT_IND ||
       (op == lkop::APPI_NET_NO_REGISTRATION_IND && gv_Count_NoRegi_IND == 1))) {
    lk2_21_stop_editor();
    lk2_20_t9menu_rsp(0, 0);
    lk_SetInputState(0);
  }
  if ((e == ED_SCRATCHPAD_1 || e == ED_SMS_PHONE_NUMBER2 || e == ED_VM_PHONE_NUMBER) &&
      op == lkop::APPI_CALL_ASYNC_DISCONNECT_IND) {
    // The call's end goes back to this editor: an idle screen stored
    // waiting in an editor gives way to it.
    if (const u8 l = lk6_IsStateStored(1, MCC_EDIT_S); l != 0) lk6_ClearOneContext(1, l);
    lk6_0StoreContext(1, 1);
  } else if (e == ED_SS_INCALL && op == lkop::MOBI_CLK_ALARM_EVENT_IND && cal4_3IsCallInState(CALL_MT_ALERT) &&
             (gs_look.v_flag & FL_INCALL) != 0) {
    // Held until the call screen: the store replays no alarm to this
    // editor in a call (outside one it would come back at once, forever).
    return Keep();
  } else {
    lk6_0StoreContext(2, 1);
  }
  if (e == ED_PBSEARCH) return ReInit(pp_Me);
  lk2_ResetScript();
  return 2;
}

}  // namespace

u16 lk8_MccEditS(t_me* pp_Me) {
  if (M().v_IsTimer) {
    if (IsTimer(TIMER_DISPLAY_CURSOR)) lk_DisplayEditor(&s_mes);
    else if (IsTimer(TIMER_STK_NO_RESP)) return Next(pp_Me);
    return 1;
  }
  const u16 op = M().v_OperationType;
  switch (op) {
    case lkedit::APPI_EDP_EDITOR_ECHO_IND:
      return Echo(pp_Me);
    case lkedit::APPI_EDP_DBG_STR_ERR:
      Stop(TIMER_STK_NO_RESP);
      lk6_0StoreContext(2, 1);
      lk2_21_stop_editor();
      return ReInit(pp_Me);
    case lkedit::APPI_EDP_ACTIVATION_DBG_STR_IND:
      Stop(TIMER_STK_NO_RESP);
      lk2_21_stop_editor();
      return ReInit(pp_Me);
    case lkedit::APPI_EDP_ACTIVATION_INT_IND: {
      u16 n = 0;
      const u8* b = Body(&n);
      const u8 a = b != nullptr && n > 12 ? b[12] : 0;
      Stop(TIMER_STK_NO_RESP);
      if (gs_Editor.v_Editor < LK_NB_EDITOR && ga_EditorSpecTable[gs_Editor.v_Editor].v_EditorType == 7 &&
          a != 11 && a != 12)
        return Next(pp_Me);
      lk2_21_stop_editor();
      return ReInit(pp_Me);
    }
    case APPI_EDP_KEY_INFO_IND:
      return Key(pp_Me);
    case APPI_EDP_KEY_RELEASED_IND:
      // The release of a key typed into the editor: the routing has done
      // the folder handling; no script of its own interrupts the editor.
      return 1;
    case lkedit::APPI_EDP_CHANGE_EDITOR_STATE_CNF:
      return StateCnf(pp_Me);
    case MOBI_CLK_EVENT_IND:
      if (gs_Editor.v_Editor == ED_DATE || gs_Editor.v_Editor == ED_MANUAL_TIME) {
        const char* f = lk3_3ReadEditBuffer();
        DisplayDateTimeInput(f != nullptr ? f : "", gs_Editor.v_Editor == ED_DATE ? 0 : 1, 0);
      }
      if (!check_low_info()) return 1;
      lk6_0StoreContext(2, 1);
      if (gs_Editor.v_Editor == ED_PBSEARCH) return ReInit(pp_Me);
      lk2_ResetScript();
      return 2;
    case lkedit::APPI_EDP_BNX_DISPLAY_PACKEDSIZE_IND:
      if (gp_lk_BnxMsgSize != nullptr) gp_lk_BnxMsgSize(true);
      return 1;
    case lknav::MAPI_ATP_BYTE_COUNT_IND:
      return ReInit(pp_Me);
    case lknav::MAPI_ATP_CONNECT_IND:
    case lknav::MAPI_ATP_DISCONNECT_IND:
      lk6_0StoreContext(2, 1);
      return ReInit(pp_Me);
    case lkedit::APPI_EDP_T9_ENTERMENU_IND: {
      u16 n = 0;
      const u8* b = Body(&n);
      const u8 type = b != nullptr && n > 12 ? b[12] : 0;
      if (type == 4) return StoreResetStart(gp_EditScripts.p_MsgTooLong);
      gs_Editor.v_EditorState = type;
      lk6_0StoreContext(2, 1);
      lk2_ResetScript();
      return 2;
    }
    case lkedit::APPI_EDP_T9_MODECHANGE_IND:
      return ModeChange(pp_Me);
    default:
      break;
  }
  if (lk2_34GetMsgType(&M()) == LK_MSG_IND || op == lknav::APPI_STK_SEND_SM_CNF || op == lknav::APPI_STK_SEND_SM_ERR)
    return Indication(pp_Me);
  if (lk2_34GetMsgType(&M()) == LK_MSG_ERR && (gs_look.v_flag & (1u << 18)) != 0) return 2;
  return Keep();
}

// ---------------------------------------------------------------- the others

u16 lk8_MccEditCurrent(t_me* pp_Me) {
  InputBox_t& b = gs_Editor.s_InputBox;
  if (b.T9Mode != SYMBOL_MODE) {
    for (u8& f : b.stObj) f = 1;
    b.cursor.Op = KDX_CURSOROP_SHOW;
    b.cursor.state = KDX_CURSORSTATE_HIDE;
  } else {
    gs_SymInput.stObj[INPUTSYM_SYMBOLBOX_OBJ] = 1;
  }
  DisplayInput(0);
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  pp_Me->v_State = MCC_EDIT_S;
  return 1;
}

u16 lk8_MccEditEnd(t_me* pp_Me) {
  // A prompt's editor is left open by its key for the actions that read its
  // code; one whose resume is still unconfirmed is open there all the same.
  lk2_AbandonEditor();
  pp_Me->v_OpenedWithEditStart = false;
  return Next(pp_Me);
}

u16 lk8_MccSetEditParam(t_me* pp_Me) {
  // Before the editor it goes with the copy of the keys at its start.
  gs_Softkey.v_ext_left = pp_Me->p_mcc->v_attrib2;
  gs_Editor.s_Softkey.v_ext_left = pp_Me->p_mcc->v_attrib2;
  return Next(pp_Me);
}

u16 lk8_MccT9Param(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  T9pos.xpos = static_cast<s16>(m->v_attrib1);
  T9pos.ypos = static_cast<s16>(m->v_attrib2);
  T9pos.width = static_cast<s16>(m->v_attrib3);
  T9pos.height = static_cast<s16>(m->v_attrib4);
  T9pos.maxlength = static_cast<u16>(m->v_attrib5 & 0x0FFF);
  T9pos.type = static_cast<u16>(m->v_attrib5 & 0xF000);
  return Next(pp_Me);
}

u16 lk8_MccEbuf(t_me* pp_Me) {
  const u8 a = pp_Me->p_mcc->v_attrib1;
  if (a == 0) lk3_0InitEditBuffer();
  else if (a == 1 || a == 2) lk3_1SetEditBufferPosition(a);
  return Next(pp_Me);
}
