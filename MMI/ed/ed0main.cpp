// Editor and engineering module: the last key, echo and activation of the
// editor process, the requests to the editor process and MAT, MAT's pages,
// the conditions of the key tests and the tasks of the service screens.
#include <cstdio>
#include <cstring>

#include "acc.h"
#include "call.h"
#include "din3gd.h"
#include "ed0int.h"
#include "ed2scr.h"
#include "hfda.h"
#include "lint.h"
#include "lk6ctx.h"
#include "lk8edit.h"
#include "lk8input.h"
#include "lk8nav.h"
#include "lk9int.h"
#include "look.h"
#include "rapi.h"
#include "rtke.h"
#include "t9glue.h"
#include "tatman.h"
#include "upvi.h"

// Script rows drive this module through their attributes. ed0_3ip and ed0_2rp copy fields of
// received messages into the globals below, ed0_4if compares those globals with the row's third
// attribute, and ed0_1bs and ed0_5task send requests or run screen work from them. A request to
// MAT is built from the stored activation, and the page that comes back lands in ga_DispParam,
// from where a task splits it into edit-buffer entries to be drawn. An indication therefore has to
// be taken in before the tests and tasks that read its globals.
bool gv_EstablishDTMF, gv_RemoteHeadsetKeyPressed;
u8 gv_TestSosMsgMode, v_ChangeFlag, gv_Action, gv_DigitValue, gv_TypeOfPress, gv_EchoTypeOfPress, gv_ed_Cause,
    gv_NoFreshId;
u8 gv_SubtContrast_Refvol, gv_SubContrast_Regul, gv_SubtContrastLevel;
u16 gv_tat_debug_screen, gv_NoFreshLineNum, gv_ScrollIndex, v_ScreenNum_ForErrStack;
u32 v_NumErr, v_TotalErr;
char ga_EditedString[ED_STRING_SIZE];
char ga_DTMFEditedString[ED_KEY_STRING_SIZE], ga_Temp_EditedString[ED_KEY_STRING_SIZE];
t_ed_ActivationDbgStr gs_ActivationDbgStr;
char ga_DispParam[ED_PAGE_BYTES];
char gv_ListSST[13];

namespace {

// A released "key" 255 is the folder, and the digit field then tells its new state, 241 or 240.
enum : u8 { FOLDER_KEY = 255, FOLDER_OPENED = 241, FOLDER_CLOSED = 240 };
enum : u8 { EDITOR_INPUT_MAIN = 1, INPUT_ITEMS = 7, INPUT_ADDWORD_ITEM = 6 };
enum : u16 { MAT_ROW_RXLEV_PAGE = 126, TIMER_VIB_TEST_TICKS = 109, VIB_ON_MS = 2000, VIB_OFF_MS = 1000 };
// The word is an index in 32-bit units, so the attach bit sits in the word at byte offset 8 of the
// block.
enum : u32 { GPRS_ATTACH_BIT = 1, GPRS_ATTACH_WORD = 2 };
// The framework's flag word: bit 24 is set when an editor is ended.
enum : u32 { LOOK_FLAG_EDITOR_ENDED = 1u << 24 };
// MAT's result texts of the GPRS setting.
enum : u16 { MAT_TEXT_GPRS_ON = 29, MAT_TEXT_GPRS_OFF = 30 };

// Separate from ga_Temp_EditedString, so the copies made by tasks 124 and 140 do not overwrite
// each other.
char ga_SavedEditBuffer[ED_STRING_SIZE];
// InputMenu sets gv_InputItem; task 117 with 0 puts it aside, and with another value brings it
// back.
u8 gv_SavedInputItem, gv_InputItem;

// The message behind an entry's argument when it holds vp_Need bytes;
// otherwise a report and null.
const u8* Body(u32 vp_InParam, u16 vp_Need) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(vp_InParam);
  // vp_Need counts from the start of the message, header included: a key-pressed indication needs
  // 12 + 2 = 14 bytes.
  if (pl_Msg == nullptr || pl_Msg->v_Length < vp_Need) {
    din3_0GeneralDefense(2, ED_GD_SHORT_MSG);
    return nullptr;
  }
  return reinterpret_cast<const u8*>(pl_Msg);
}

// A page of MAT (105 bytes from byte 10) into ga_DispParam; a short page
// fills what it has and clears the rest.
void TakePage(u32 vp_InParam) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(vp_InParam);
  if (pl_Msg == nullptr) return;
  constexpr u16 k_From = offsetof(t_tatman_ActionOvr_Cnf, a_DispParam);
  // Cleared before the length test, so a message without page bytes leaves an empty page instead
  // of the previous one. A null message leaves the old page as it is.
  std::memset(ga_DispParam, 0, sizeof ga_DispParam);
  if (pl_Msg->v_Length <= k_From) {
    din3_0GeneralDefense(2, ED_GD_SHORT_MSG);
    return;
  }
  u16 n = static_cast<u16>(pl_Msg->v_Length - k_From);
  // A length of 60 copies 50 bytes and leaves 55 zero; anything above 115 is cut to 105. A full
  // page may then carry no closing NUL, so readers must bound their scan by the array size.
  if (n > sizeof ga_DispParam) n = sizeof ga_DispParam;
  std::memcpy(ga_DispParam, reinterpret_cast<const u8*>(pl_Msg) + k_From, n);
}

// The type of press is not touched here. Only the key-info indication renews it, so after a plain
// press or release the long and short key tests still see the earlier type.
void TakeKey(u8 vp_Key, u8 vp_Digit) {
  gv_KeyInfo = vp_Key;
  gv_DigitValue = vp_Digit;
}

void SendExtAction(u16 vp_Action) {
  u8 vl_Action = static_cast<u8>(vp_Action);
  if (gv_ActiveLine == 2) {
    gv_ActiveLine = 0;
    // The voice service's barring actions have line-2 twins three further on.
    static constexpr u8 k_Voice[] = {27, 32, 37, 42, 47, 52, 57, 62, 67, 72};
    // Action 27 becomes 30 and 72 becomes 75. The listed values end in 2 or 7 and the results in 0
    // or 5, so no action is shifted twice and none turns into the 76 tested next.
    for (u8 a : k_Voice)
      if (vl_Action == a) vl_Action = static_cast<u8>(a + 3);
    if (vl_Action == 76) vl_Action = 77;
  }
  auto* m = rtk_NewMsg<t_ed_ActivationInd>(ED_EXT_IND_LENGTH);
  if (m == nullptr) return;
  m->v_Action = vl_Action;
  rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_EDP, 0, ED_APPI_EDP_ACTIVATION_EXT_IND,
                         reinterpret_cast<t_MsgHeader*>(m));
}

// Reads the stored activation without changing it, which lets the repeat and next-variant requests
// ask for the same row again.
void SendMatAction() {
  t_tatman_DoActionReq sl_Req{};
  sl_Req.v_TablIndex = gs_ActivationDbgStr.v_Index;
  std::memcpy(sl_Req.a_CommandParam, gs_ActivationDbgStr.a_Dbg_Param_String, sizeof sl_Req.a_CommandParam);
  // Ends the parameter text even if the copied bytes fill the whole field.
  sl_Req.a_CommandParam[sizeof sl_Req.a_CommandParam - 1] = 0;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MAT), MATMAN_DO_ACTION_REQ, sl_Req);
}

// vp_Length is the length of the whole message. When no message can be allocated, the request is
// dropped without a report.
void SendHeaderOnly(t_ProcessName vp_To, t_OperationType vp_Op, u16 vp_Length) {
  auto* m = rtk_NewMsg<t_upv_AppiMsgHeader>(vp_Length);
  if (m != nullptr) rap1_01SendAppiMessage(PROCESS_MMI, 0, vp_To, 0, vp_Op, &m->s_FsmHeader);
}

// The edit buffer's first entry, never null.
const char* Entry1() {
  // Reading entry 1 also moves the buffer's current position there, so a caller in the middle of a
  // walk through the entries loses its place.
  lk3_1SetEditBufferPosition(1);
  const char* s = lk3_3ReadEditBuffer();
  return s != nullptr ? s : "";
}

void WriteEntry1(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(pp_Text);
}

// Bytes of a UTF-8 text that fit vp_Max bytes without cutting a character.
size_t WholeChars(const char* pp_Text, size_t vp_Max) {
  // Looking one byte past the limit tells a text that just fits from one that is too long, without
  // scanning the rest.
  size_t n = strnlen(pp_Text, vp_Max + 1);
  if (n <= vp_Max) return n;
  // Steps back while the first byte left out is a UTF-8 continuation byte. With a limit of 3,
  // "abé" has 4 bytes; byte 3 continues the é, so the cut moves to 2 and "ab" remains.
  n = vp_Max;
  while (n > 0 && (static_cast<u8>(pp_Text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// The lines of ga_DispParam (up to seven NUL-separated strings) as entries.
void PageToEditBuffer() {
  lk3_0InitEditBuffer();
  size_t vl_At = 0;
  for (u8 i = 0; i < MAT_PAGE_LINES && vl_At < sizeof ga_DispParam; ++i) {
    // One byte more than the page, so that a page without a NUL still fits as a single line.
    char al_Line[ED_PAGE_BYTES + 1];
    const size_t n = strnlen(ga_DispParam + vl_At, sizeof ga_DispParam - vl_At);
    std::memcpy(al_Line, ga_DispParam + vl_At, n);
    al_Line[n] = 0;
    // Position 1 is for the first line and 2 for each later one, the same steps
    // DrawEditBufferLines takes when reading.
    lk3_1SetEditBufferPosition(i == 0 ? 1 : 2);
    lk3_2WriteEditBuffer(al_Line);
    // Skips the text and its NUL. A page "AB", NUL, NUL, "CD" is read at offsets 0, 3 and 4 and
    // gives "AB", an empty entry and "CD"; empty lines keep their place on the screen.
    vl_At += n + 1;
  }
  // Back to the first entry, so the next reader does not start at the last line written.
  lk3_1SetEditBufferPosition(1);
}

// MAT's receive-level page, seven fixed lines, into the edit buffer.
void RxLevelToEditBuffer() {
  const char* pl_Page = tat71_71DisplayRxLev1();
  lk3_0InitEditBuffer();
  for (u8 i = 0; i < MAT_PAGE_LINES; ++i) {
    char al_Line[MAT_LINE_BYTES];
    // Lines lie at a fixed stride here, unlike the packed strings of ga_DispParam, so a short line
    // does not shift those after it.
    const char* pl_Line = pl_Page + i * MAT_LINE_BYTES;
    const size_t n = strnlen(pl_Line, MAT_LINE_CHARS);
    std::memcpy(al_Line, pl_Line, n);
    al_Line[n] = 0;
    lk3_1SetEditBufferPosition(i == 0 ? 1 : 2);
    lk3_2WriteEditBuffer(al_Line);
  }
  lk3_1SetEditBufferPosition(1);
}

// The edit buffer's entries (at most seven) as the lines of a page, each
// within its line.
void DrawEditBufferLines() {
  const char* al_Lines[MAT_PAGE_LINES];
  // The texts live in this stack frame, and the pointers to them are valid only until the function
  // returns.
  char al_Text[MAT_PAGE_LINES][MAT_LINE_CHARS + 1];
  u8 n = 0;
  lk3_1SetEditBufferPosition(1);
  for (; n < MAT_PAGE_LINES; ++n) {
    const char* s = lk3_3ReadEditBuffer();
    // The first missing entry ends the page; an empty buffer leads to a draw call with zero lines.
    if (s == nullptr) break;
    const size_t k = WholeChars(s, MAT_LINE_CHARS);
    std::memcpy(al_Text[n], s, k);
    al_Text[n][k] = 0;
    al_Lines[n] = al_Text[n];
    lk3_1SetEditBufferPosition(2);
  }
  lk3_1SetEditBufferPosition(1);
  ed1_DrawLines(nullptr, al_Lines, n);
}

// Input module number -> item of the predictive-text menu.
u8 InputItem() {
  // Module 6 selects item 2, for example. A missing state and the modules not listed share item 0.
  const GeneralPhoneState* s = GetT9InputState();
  switch (s != nullptr ? s->iCurModule : 0) {
    case 3: return 4;
    case 4: return 3;
    case 6: return 2;
    case 7: return 1;
    default: return 0;
  }
}

// The menu's list: its texts are the menu's own strings, its selected item
// the one the menu starts on.
t_LookListItem ga_InputItems[INPUT_ITEMS];
// Static because InputMenu hands out its address; a local list would be gone once that function
// returned.
t_LookList gs_InputList;

void InputMenu() {
  static constexpr u16 k_FirstText = 561;
  for (u16 i = 0; i < INPUT_ITEMS; ++i) {
    // The seven items use the consecutive texts 561 to 567, so their order in the text table is
    // the order in the menu.
    const char* t = lk_get_text(static_cast<u16>(k_FirstText + i));
    CopyMenuTextList(t, 1, i);
    ga_InputItems[i] = {0, t};
  }
  gv_InputItem = InputItem();
  gs_InputList = {INPUT_ITEMS, gv_InputItem, ga_InputItems};
  lk3_9WritePointer(&gs_InputList);
}

void InputSelect() {
  const u8 vl_Item = GetSelectedIndex();
  // Outside the main state the choice is only passed on, with 2 as first argument, and the input
  // state stays as it is.
  if (lk_GetInputState() != EDITOR_INPUT_MAIN) {
    lk2_20_t9menu_rsp(2, vl_Item);
    return;
  }
  if (vl_Item == INPUT_ADDWORD_ITEM) {
    lk2_20_t9menu_rsp(1, INPUT_ADDWORD_ITEM);
    // State 3 is what the condition ED_IF_INPUT_ADDWORD tests; the other items return the state to
    // 0 instead.
    lk_SetInputState(3);
    return;
  }
  lk2_20_t9menu_rsp(1, vl_Item);
  lk_SetInputState(0);
}

// The mode and both periods are set before the timer starts, so its expiry finds them ready. The
// timer is one-shot and does not repeat by itself; switching off clears the values and stops it.
void Vibrator(bool vp_On) {
  TestMode = vp_On ? 1 : 0;
  VibMode = vp_On ? 1 : 0;
  VibOnTimer = vp_On ? VIB_ON_MS : 0;
  VibOffTimer = vp_On ? VIB_OFF_MS : 0;
  if (vp_On)
    RtkStartTimer(lk_TimerId(TIMER_TEST), LK_MMI_TASK, TIMER_VIB_TEST_TICKS, RTK_TIMER_ONE_SHOT, 0);
  else
    RtkStopTimer(lk_TimerId(TIMER_TEST));
  lk_SetVibrator(vp_On);
}

// Task 140: ga_EditedString is 1001 bytes, the kept copy 328: at most 327
// bytes are kept, cut at a whole character.
void KeepEditedString(bool vp_Restore) {
  if (vp_Restore) {
    // The kept copy is smaller than the target, so at most 327 bytes and the closing NUL go back.
    const size_t n = strnlen(ga_Temp_EditedString, sizeof ga_Temp_EditedString - 1);
    std::memcpy(ga_EditedString, ga_Temp_EditedString, n);
    ga_EditedString[n] = 0;
    return;
  }
  const size_t n = WholeChars(ga_EditedString, sizeof ga_Temp_EditedString - 1);
  std::memcpy(ga_Temp_EditedString, ga_EditedString, n);
  ga_Temp_EditedString[n] = 0;
}

void KeepDtmfString() {
  const char* s = Entry1();
  // Up to 327 bytes are kept, cut at a character boundary, in a copy of its own that later edits
  // do not change.
  const size_t n = WholeChars(s, sizeof ga_DTMFEditedString - 1);
  std::memcpy(ga_DTMFEditedString, s, n);
  ga_DTMFEditedString[n] = 0;
}

// Only entry 1 is kept and restored; further entries of the buffer are not part of the copy.
void SaveEditBuffer(bool vp_Restore) {
  if (vp_Restore) {
    WriteEntry1(ga_SavedEditBuffer);
    return;
  }
  const char* s = Entry1();
  const size_t n = WholeChars(s, sizeof ga_SavedEditBuffer - 1);
  std::memcpy(ga_SavedEditBuffer, s, n);
  ga_SavedEditBuffer[n] = 0;
}

// Points into the RAM image itself, not at a copy, and is null when the block cannot be read.
u32* GprsWord() {
  u8* p = hfd2_30ReadBlockNameInRamImage(ED_BLOCK_GPRS);
  return p != nullptr ? reinterpret_cast<u32*>(p) + GPRS_ATTACH_WORD : nullptr;
}

bool GprsAttachBit() {
  const u32* w = GprsWord();
  // A missing block counts as not attached, so ED_IF_GPRS_ATTACH with 0 holds in that case.
  return w != nullptr && (*w & GPRS_ATTACH_BIT) != 0;
}

}  // namespace

void ed0_111SetAttachModeSetting(u8 multiSlotClass) {
  u8* p = hfd2_30ReadBlockNameInRamImage(ED_BLOCK_GPRS);
  if (p == nullptr) return;
  u32 w;
  std::memcpy(&w, p + 4 * GPRS_ATTACH_WORD, sizeof w);
  // Only bit 0 of the argument counts and only bit 0 of the word changes: a word 0x0E with
  // argument 3 becomes 0x0F, and with argument 2 it stays 0x0E.
  w = (w & ~u32{GPRS_ATTACH_BIT}) | (multiSlotClass & GPRS_ATTACH_BIT);
  std::memcpy(p + 4 * GPRS_ATTACH_WORD, &w, sizeof w);
  hfd2_31SaveBlockNameInRamImage(ED_BLOCK_GPRS, p);
}

// The result text tells the bit that was stored.
void ed0_111SetGprsSetting(u8 multiSlotClass) {
  ed0_111SetAttachModeSetting(multiSlotClass);
  tat71_88DisplayResultString((multiSlotClass & GPRS_ATTACH_BIT) != 0 ? MAT_TEXT_GPRS_ON : MAT_TEXT_GPRS_OFF);
}

void ed0_0init() {
  // The neutral value is 2, not 0, because 0 is a real cause: a wrong number of digits.
  gv_ed_Cause = ED_DBG_NO_CAUSE;
  gv_Action = gv_DigitValue = gv_TypeOfPress = 0;
  gv_KeyInfo = 0;
  gv_RemoteHeadsetKeyPressed = false;
  std::memset(ga_EditedString, 0, sizeof ga_EditedString);
  std::memset(&gs_ActivationDbgStr, 0, sizeof gs_ActivationDbgStr);
  std::memset(ga_DispParam, 0, sizeof ga_DispParam);
  v_ChangeFlag = 0;
  // Hands this module's two scripts for over-long input to the editor framework, which reaches
  // them through these pointers.
  gp_EditScripts.p_TextTooLong = mcc_ed_text_too_long;
  gp_EditScripts.p_MsgTooLong = mcc_ed_msg_too_long;
}

void ed0_1bs(const t_mcc* pp_Mcc) {
  switch (pp_Mcc->v_attrib2) {
    case ED_REQ_EXT_ACTION: SendExtAction(pp_Mcc->v_attrib3); break;
    case ED_REQ_MAT_ACTION:
      // Emptied before asking, so the old page cannot be taken for the answer. The repeat and
      // next-variant requests skip this and keep the old page until a new one arrives.
      std::memset(ga_DispParam, 0, sizeof ga_DispParam);
      SendMatAction();
      break;
    case ED_REQ_MAT_STOP:
      rtk_SendMsg<t_MsgHeader>(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MAT),
                               MATMAN_STOP_REFRESH_REQ, t_MsgHeader{}, ED_STOP_REFRESH_LENGTH);
      break;
    case ED_REQ_STK_ACTIVITY: SendHeaderOnly(PROCESS_STK, ED_APPI_STK_USER_ACTIVITY_IND, ED_USER_ACTIVITY_LENGTH); break;
    case ED_REQ_MAT_CHANGE:
      // Steps through 0, 1, 2 and back to 0, before the request goes out.
      v_ChangeFlag = static_cast<u8>((v_ChangeFlag + 1) % 3);
      SendMatAction();
      break;
    case ED_REQ_MAT_AGAIN: SendMatAction(); break;
    case ED_REQ_MAT_ROW126:
      // Replaces the stored row, so later repeat requests also ask for row 126, with the parameter
      // text of the last activation.
      gs_ActivationDbgStr.v_Index = MAT_ROW_RXLEV_PAGE;
      std::memset(ga_DispParam, 0, sizeof ga_DispParam);
      SendMatAction();
      break;
    case ED_REQ_LANGUAGE: SendHeaderOnly(PROCESS_SPP, ED_APPI_PAP_READ_LANGUAGE_REQ, ED_READ_LANGUAGE_LENGTH); break;
    default: break;
  }
}

void ed0_2rp(u32 v_inparam, u8, const t_mcc* pp_Mcc) {
  switch (pp_Mcc->v_attrib2) {
    case ED_REQ_MAT_ACTION: TakePage(v_inparam); break;
    // The same number as ED_REQ_MAT_AGAIN. This answer is read as a 16-bit line number directly
    // behind the message header, and the page in ga_DispParam stays untouched.
    case 5: {
      const u8* b = Body(v_inparam, sizeof(t_MsgHeader) + 2);
      if (b != nullptr) std::memcpy(&gv_NoFreshLineNum, b + sizeof(t_MsgHeader), sizeof gv_NoFreshLineNum);
      break;
    }
    default: break;
  }
}

// A message too short for its fields leaves the globals as they were, so the tests go on seeing
// the previous event.
void ed0_3ip(u32 v_inparam, const t_mcc* pp_Mcc) {
  switch (pp_Mcc->v_attrib2) {
    case ED_IP_KEY_PRESSED:
      if (const u8* b = Body(v_inparam, sizeof(t_ed_KeyPressedInd))) {
        const auto* m = reinterpret_cast<const t_ed_KeyPressedInd*>(b);
        TakeKey(m->v_KeyInfo, m->v_DigitValue);
      }
      break;
    case ED_IP_ACTIVATION:
      if (const u8* b = Body(v_inparam, ED_MSG_BODY + 1)) {
        gv_Action = reinterpret_cast<const t_ed_ActivationInd*>(b)->v_Action;
        // A new activation starts the error-stack screens from number 0 again.
        v_ScreenNum_ForErrStack = 0;
      }
      break;
    case ED_IP_ECHO:
      // Requiring 32 bytes also covers the type of press at byte 19. A length of exactly 32 is
      // accepted and gives an empty string; a length of 40 leaves room for 8 bytes.
      if (const u8* b = Body(v_inparam, ED_ECHO_STRING)) {
        // The string ends within the message and within 1000 characters.
        const u16 vl_Room = static_cast<u16>(reinterpret_cast<const t_MsgHeader*>(b)->v_Length - ED_ECHO_STRING);
        const char* s = reinterpret_cast<const char*>(b + ED_ECHO_STRING);
        const size_t n = strnlen(s, vl_Room < ED_STRING_SIZE - 1 ? vl_Room : ED_STRING_SIZE - 1);
        std::memcpy(ga_EditedString, s, n);
        ga_EditedString[n] = 0;
        gv_EchoTypeOfPress = b[ED_ECHO_TYPE_OF_PRESS];
      }
      break;
    case ED_IP_KEY_INFO:
      if (const u8* b = Body(v_inparam, sizeof(t_ed_KeyInfoInd))) {
        const auto* m = reinterpret_cast<const t_ed_KeyInfoInd*>(b);
        TakeKey(m->v_KeyInfo, m->v_DigitValue);
        gv_TypeOfPress = m->v_TypeOfPress;
      }
      break;
    case ED_IP_KEY_RELEASED:
      if (const u8* b = Body(v_inparam, sizeof(t_ed_KeyPressedInd))) {
        const auto* m = reinterpret_cast<const t_ed_KeyPressedInd*>(b);
        if (m->v_KeyInfo == FOLDER_KEY) {
          // A folder movement must not pass for a key, so the last key and digit are cleared and
          // only the folder state is recorded.
          TakeKey(0, 0);
          if (m->v_DigitValue == FOLDER_OPENED) FolderCloseId = 0;
          if (m->v_DigitValue == FOLDER_CLOSED) FolderCloseId = 1;
        } else {
          TakeKey(m->v_KeyInfo, m->v_DigitValue);
        }
      }
      break;
    case ED_IP_DBG_STR:
      if (const u8* b = Body(v_inparam, sizeof gs_ActivationDbgStr)) {
        std::memcpy(&gs_ActivationDbgStr, b, sizeof gs_ActivationDbgStr);
        // The last byte is given up for the NUL, which leaves at most 31 characters of parameters.
        gs_ActivationDbgStr.a_Dbg_Param_String[ED_DBG_PARAM_BYTES - 1] = 0;
      }
      break;
    case ED_IP_DBG_ERR:
      if (const u8* b = Body(v_inparam, ED_MSG_BODY + 1)) gv_ed_Cause = b[ED_MSG_BODY];
      break;
    // Only set here; task 2 writes it back once the script has dealt with the key.
    case ED_IP_HEADSET_KEY: gv_RemoteHeadsetKeyPressed = true; break;
    case ED_IP_MAT_PAGE: TakePage(v_inparam); break;
    default: break;
  }
}

bool ed0_4if(u32, const t_mcc* pp_Mcc) {
  const u16 v = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case ED_IF_ACTION: return gv_Action == v;
    case ED_IF_LAST_KEY: return gv_KeyInfo == v;
    case ED_IF_DIGIT: return gv_DigitValue == v;
    case ED_IF_NOT_KEY: return gv_KeyInfo != v;
    // Type 1 is a long press and 0 a short one; with any other value neither this test nor the
    // next holds.
    case ED_IF_LONG_KEY: return gv_TypeOfPress == 1 && gv_KeyInfo == v;
    case ED_IF_SHORT_KEY: return gv_TypeOfPress == 0 && gv_KeyInfo == v;
    case ED_IF_CAUSE: return gv_ed_Cause == v;
    // The attribute is reduced to true or false first, so any value other than 0 asks for
    // "pressed".
    case ED_IF_HEADSET_KEY: return gv_RemoteHeadsetKeyPressed == (v != 0);
    case ED_IF_INPUT_MENU: return lk_GetInputState() == 2;
    case ED_IF_INPUT_ADDWORD: return lk_GetInputState() == 3;
    case ED_IF_DEBUG_SCREEN: return gv_tat_debug_screen == v;
    // Holds only for a one-character entry. "5" stores 5 in Digit_Value and matches attribute 2,
    // "1" matches attribute 1, and "0" or "55" match nothing. The digit is stored even when the
    // attribute asked for 1, so the test has a side effect.
    case ED_IF_SPEED_DIAL: {
      const char* s = Entry1();
      if (s[0] == 0 || s[1] != 0) return false;
      if (s[0] >= '2' && s[0] <= '9') {
        Digit_Value = static_cast<u16>(s[0] - '0');
        return v == 2;
      }
      return s[0] == '1' && v == 1;
    }
    case ED_IF_NOFRESH: return gv_NoFreshId == 1;
    case ED_IF_FOLDER_OPEN: return FolderState() == 1;
    case ED_IF_ABORTED: return GetAbortedId() == 1;
    case ED_IF_DTMF_IN_CALL: return gv_EstablishDTMF && CheckInCallState();
    case ED_IF_GPRS_ATTACH: return GprsAttachBit() == (v != 0);
    case ED_IF_ALERT_RSOFT: return gv_CallProgress_Or_AlertIndReceived == 1 && gv_KeyInfo == LK_K_RSOFT;
    case ED_IF_SOS_MSG_MODE: return gv_TestSosMsgMode == v;
    case edscr::ED_IF_SIM_OUT: return gv_FailureStatus == ACC_FAIL_SIM_OUT;
    default: return false;
  }
}

void ed0_5task(const t_mcc* pp_Mcc) {
  const u16 v = pp_Mcc->v_attrib3, v4 = pp_Mcc->v_attrib4;
  const u16 vl_Code = pp_Mcc->v_attrib2;
  // The whole range 28 to 115 belongs to the audio pages and is taken before the switch; a case
  // with a number in it would never be reached.
  if (vl_Code >= 28 && vl_Code <= 115) {
    ed1_AudioPair(vl_Code, v, v4);
    return;
  }
  switch (vl_Code) {
    case 0: gv_KeyInfo = static_cast<u8>(v); break;
    case 1: WriteEntry1(ga_EditedString); break;
    case 2: gv_RemoteHeadsetKeyPressed = v != 0; break;
    case 3: PageToEditBuffer(); break;
    case 4: lint02_02SetMultislotClass(static_cast<u8>(v)); break;
    case 5: ed0_111SetGprsSetting(static_cast<u8>(v)); break;
    case 6: ed1_Contrast(v); break;
    case 7: ed1_SaveContrast(); break;
    case 8: ed1_SubContrast(v); break;
    case 9: ed1_SaveSubContrast(); break;
    case 10: ed1_HwVersion(); break;
    case 11: ed1_SwVersion(); break;
    case 12: ed1_MenuTexts(v); break;
    case 13: ed1_Text(v, v4); break;
    case 14: ed1_SimPage(v); break;
    case 15: RxLevelToEditBuffer(); break;
    case 16: ed1_ReleaseServiceList(v); break;
    case 17: ed1_BuildServiceList(v, v4); break;
    case 18: Vibrator(true); break;
    case 20: ed1_Battery(); break;
    case 21: ed1_BatteryEnd(); break;
    case 19: Vibrator(false); break;
    case 116: InputMenu(); break;
    case 117:
      if (v == 0) {
        gv_SavedInputItem = gv_InputItem;
      } else {
        // Restoring also returns to the main input state, in which InputSelect treats a choice as
        // one from the main menu.
        lk_SetInputState(EDITOR_INPUT_MAIN);
        gv_InputItem = gv_SavedInputItem;
      }
      break;
    case 119:
      lk2_20_t9menu_rsp(0, 0);
      lk_SetInputState(0);
      break;
    case 120: InputSelect(); break;
    case 121:
      lk2_20_t9menu_rsp(3, 1);
      lk_SetInputState(0);
      break;
    case 122: {
      // The digits the framework kept while the dial editor started.
      char al_Saved[LK_EDIT_STRING];
      // Copied aside first, because WriteEntry1 initialises the edit buffer before it writes and
      // the source should not depend on that.
      const size_t n = strnlen(EditString, sizeof al_Saved - 1);
      std::memcpy(al_Saved, EditString, n);
      al_Saved[n] = 0;
      WriteEntry1(al_Saved);
      break;
    }
    // The value 1 restores; any other value saves.
    case 124: SaveEditBuffer(v == 1); break;
    case 125: {
      // "12" becomes "1#" and a lone "5" becomes "5#"; an empty string stays empty. Continuation
      // bytes are stepped over so the "#" does not split a character.
      const size_t n = std::strlen(ga_EditedString);
      if (n == 0) break;
      // The first whole character, then "#".
      size_t c = 1;
      while (c < n && (static_cast<u8>(ga_EditedString[c]) & 0xC0) == 0x80) ++c;
      ga_EditedString[c] = '#';
      ga_EditedString[c + 1] = 0;
      break;
    }
    case 126: gv_NoFreshId = static_cast<u8>(v); break;
    // The four codes share one function, which gets the code itself to tell them apart.
    case 127:
    case 128:
    case 129:
    case 130: ed1_NoFresh(vl_Code); break;
    case 131: SetAbortedId(v); break;
    case 132: ed1_ErrorStack(); break;
    case 133: ed1_ClearErrorCount(); break;
    case 134: ed1_ErrorStackPage(true); break;
    case 135: ed1_ErrorStackPage(false); break;
    case 137:
      // Any value other than 0 switches the mode on, but the string is kept only when both
      // attributes are 1, so the mode can be set without replacing the stored digits.
      gv_EstablishDTMF = v != 0;
      if (v == 1 && v4 == 1) KeepDtmfString();
      break;
    case 138: ed1_Production(); break;
    case 139: gs_look.v_flag &= ~LOOK_FLAG_EDITOR_ENDED; break;
    case 140: KeepEditedString(v == 1); break;
    case edscr::ED_TASK_TAKE_EDITED: {
      // Takes the text straight from the framework's editor, at most 1000 bytes, into the same
      // buffer that the echo indication fills.
      const size_t n = strnlen(gs_Editor.v_EditedString, sizeof ga_EditedString - 1);
      std::memcpy(ga_EditedString, gs_Editor.v_EditedString, n);
      ga_EditedString[n] = 0;
      break;
    }
    case edscr::ED_TASK_PAGE_LINES: DrawEditBufferLines(); break;
    // Any value other than 0 goes back to 0, so the mode alternates between the 0 and 1 that
    // ED_IF_SOS_MSG_MODE compares.
    case 142: gv_TestSosMsgMode = gv_TestSosMsgMode == 0 ? 1 : 0; break;
    default: break;
  }
}
