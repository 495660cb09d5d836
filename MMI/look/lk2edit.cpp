// Editor control: the requests that stop an editor, change its state or
// capitals mode, answer the predictive-text menu; the in-call DTMF digit.
#include <cstring>

#include "call.h"
#include "dscr.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk8edit.h"
#include "lk8screen.h"
#include "lk9dsptext.h"
#include "lk9int.h"
#include "rtke.h"
#include "trace.h"

namespace {

constexpr u32 FL_EDITOR_ENDED = 1u << 24;
u8 s_PendingDtmf;  // digit value whose tone waits to be sent, 0 none

// The editor process's requests: the header, 4 bytes (broadcast flag and
// filler, 0), then the body at byte 12.
constexpr u16 k_EdpBodyAt = sizeof(t_MsgHeader) + 4;

void SendEdp(u16 vp_Op, const u8* pp_Body, u8 vp_Length) {
  auto* pl_Msg = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(k_EdpBodyAt + vp_Length));
  if (pl_Msg == nullptr) return;
  u8* pl_Bytes = reinterpret_cast<u8*>(pl_Msg);
  std::memset(pl_Bytes + sizeof(t_MsgHeader), 0, 4);
  std::memcpy(pl_Bytes + k_EdpBodyAt, pp_Body, vp_Length);
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_EDP), vp_Op, pl_Msg) !=
      RTK_OK)
    RtkReleaseMemory(pl_Msg);
}

}  // namespace

void lk2_23_ed_change_state(u8 vp_EditorId, u8 vp_State) {
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "CHANGE INPUT STATE(EditID:%d, Sate:%d)", vp_EditorId, vp_State);
  const u8 b[2] = {vp_EditorId, vp_State};
  SendEdp(APPI_EDP_CHANGE_EDITOR_STATE_REQ, b, 2);
}

void lk2_send_stop_editor(u8 vp_EditorId) {
  SendEdp(APPI_EDP_END_EDITOR_REQ, &vp_EditorId, 1);
  gs_look.v_flag |= FL_EDITOR_ENDED;
}

bool gv_EditorResuming;

void lk_destroy_editor() {
  gs_Editor.v_Started = false;
  gv_EditorResuming = false;
  RtkStopTimer(lk_TimerId(TIMER_TEXT_SHIFT));
}

void lk2_21_stop_editor() {
  // An in-call editor resumed but not yet confirmed is open in the editor
  // process too: left there, it would take the next digit of the call.
  const bool vl_InCallEditor = gs_Editor.v_Editor == ED_SCRATCHPAD_1 || gs_Editor.v_Editor == ED_SS_INCALL;
  if (!gs_Editor.v_Started && !(gv_EditorResuming && vl_InCallEditor)) return;
  if ((gs_Editor.v_Editor == ED_SCRATCHPAD_1 || gs_Editor.v_Editor == ED_SS_INCALL) &&
      (gs_look.v_flag & FL_INCALL) != 0)
    lk2_ChaeckStartDTMF();
  lk2_send_stop_editor(gs_Editor.v_EditorId);
  lk_destroy_editor();
  gs_Editor.s_Softkey = {};
}

void lk2_AbandonEditor() {
  // A key press stores and restores the context, so the END that follows
  // it comes before the editor process confirms the resume: the editor is
  // open there all the same, and would take the next digits typed.
  const bool vl_InCallEditor = gs_Editor.v_Editor == ED_SCRATCHPAD_1 || gs_Editor.v_Editor == ED_SS_INCALL;
  if (!gs_Editor.v_Started && gv_EditorResuming && !vl_InCallEditor) {
    lk2_send_stop_editor(gs_Editor.v_EditorId);
    lk_destroy_editor();
    return;
  }
  lk2_21_stop_editor();
}

void lk2_EndEditorLeftOpen() {
  if (gs_Editor.v_Started || !gv_EditorResuming) return;
  lk2_send_stop_editor(gs_Editor.v_EditorId);
  lk_destroy_editor();
}

void lk_stop_all_editor() {
  lk2_send_stop_editor(LK_ALL_EDITORS);
  lk_destroy_editor();
}

void lk2_23_ed_change_caps_mode() {
  gs_Editor.v_EdMode = static_cast<u8>(gs_Editor.v_EdMode >= 1 && gs_Editor.v_EdMode < 3 ? gs_Editor.v_EdMode + 1 : 1);
  SendEdp(APPI_EDP_CHANGE_CAPS_MODE_REQ, &gs_Editor.v_EdMode, 1);
}

void lk2_20_t9menu_rsp(u8 vp_MenuType, u8 vp_Selection) {
  if (IsTraceEnable())
    tra1_3trace(PROCESS_MMI, "SEND APPI_EDP_T9_ENTERMENU_RSP Menutype:%d, select:%d", vp_MenuType, vp_Selection);
  const u8 b[2] = {vp_MenuType, vp_Selection};
  SendEdp(APPI_EDP_T9_ENTERMENU_RSP, b, 2);
}

u16 lk2_42StringToDigit(const char* pp_Text) {
  u16 v = 0;
  for (; pp_Text != nullptr && *pp_Text >= '0' && *pp_Text <= '9'; ++pp_Text)
    v = static_cast<u16>(v * 10 + (*pp_Text - '0'));
  return v;
}

const char* lk2_40DigitToString(u8 vp_Digit) {
  static char s[2];
  static constexpr char k_Dial[] = " 1234567890*#pw+?";
  s[0] = vp_Digit < sizeof k_Dial - 1 ? k_Dial[vp_Digit] : ' ';
  return s;
}

u8 lk2_DtmfTone(u8 vp_Digit) {
  if (vp_Digit >= 1 && vp_Digit <= 9) return static_cast<u8>(vp_Digit + 12);
  switch (vp_Digit) {
    case 10: return 12;
    case 11: return 22;
    case 12: return 23;
    default: return 0;
  }
}

void lk2_MarkDtmf(u8 vp_Digit) { s_PendingDtmf = vp_Digit; }

void lk2_ChaeckStartDTMF() {
  const u8 vl_Tone = lk2_DtmfTone(s_PendingDtmf);
  if (vl_Tone != 0) cal1_22DtmfReq(vl_Tone);
  s_PendingDtmf = 0;
}

namespace {

enum : u8 { ED_DIAL_PREP = 12 };

// Display records by editor: the dial and scratch-pad editors fill the
// screen between the title and the soft keys, digits in the dial fonts,
// right-aligned from the top, a bar cursor.
const t_editor_ext_info k_DialPrepEditorExtInfo = {
    {0, 21, 128, 90}, {0, 21, 128, 90}, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_NONE, KDX_CURSORSTYLE_BAR,
    {KRE_FONTSIZE_DIAL_LARGE, 0, 0, KDX_ALIGN_RIGHT | KDX_ALIGN_TOP, KDX_TEXTWRAP_WRAP, KDX_TEXTWEIGHT_TOP}};

// The toolkit editors (digits, hidden, UCS2, 8-bit): a framed box that
// ends above the soft keys, the prompt a text object above it (text style
// 9); the toolkit sets its height (four lines until it does). The text
// editors scroll.
enum : u8 { ED_STK_FIRST = 37, ED_STK_LAST = 40, ED_STK_PASSWORD = 38 };
enum : u16 { EDIT_BOTTOM = 111, EDIT_LINE = 20, EDIT_MAX_LINES = 4 };
constexpr t_editor_ext_info StkRecord(u16 vp_Height, u8 vp_Scroll) {
  const u16 y = static_cast<u16>(EDIT_BOTTOM - vp_Height);
  // Only the editor's band is cleared: the prompt stays above it.
  return {{0, y, 128, vp_Height}, {2, y, 124, vp_Height}, KCP_FRAMESTYLE_BOX, vp_Scroll, KDX_CURSORSTYLE_BAR,
          {3, 0, 0, KDX_ALIGN_LEFT | KDX_ALIGN_TOP, KDX_TEXTWRAP_WRAP, KDX_TEXTWEIGHT_TOP}};
}
t_editor_ext_info a_StkEditorExtInfo[ED_STK_LAST - ED_STK_FIRST + 1] = {
    StkRecord(EDIT_LINE * EDIT_MAX_LINES, KDX_SCROLLBAR_NONE), StkRecord(EDIT_LINE * EDIT_MAX_LINES, KDX_SCROLLBAR_NONE),
    StkRecord(EDIT_LINE * EDIT_MAX_LINES, KDX_SCROLLBAR_BAR), StkRecord(EDIT_LINE * EDIT_MAX_LINES, KDX_SCROLLBAR_BAR)};

// The value editors (a price, a number of units, a currency): the body
// between the title and the soft keys cleared, the value in a framed
// one-line box.
enum : u8 { ED_PRICE = 15, ED_UNITS = 17, ED_CURRENCY = 23 };
const t_editor_ext_info k_ValueEditorExtInfo = {
    {0, 21, 128, 90}, {2, 52, 124, 24}, KCP_FRAMESTYLE_BOX, KDX_SCROLLBAR_NONE, KDX_CURSORSTYLE_BAR,
    {3, 0, 0, KDX_ALIGN_LEFT | KDX_ALIGN_TOP, KDX_TEXTWRAP_WRAP, KDX_TEXTWEIGHT_TOP}};

// The date and time editors: the same one-line box; the name editor (the
// greeting, a media-box name): a framed box of four lines that scrolls.
enum : u8 { ED_DATE = 18, ED_TIME = 19, ED_NAME = 21, ED_ALARM_TIME = 63 };
const t_editor_ext_info k_NameEditorExtInfo = {
    {0, 21, 128, 90}, {2, 28, 124, EDIT_LINE * EDIT_MAX_LINES}, KCP_FRAMESTYLE_BOX, KDX_SCROLLBAR_BAR,
    KDX_CURSORSTYLE_BAR, {3, 0, 0, KDX_ALIGN_LEFT | KDX_ALIGN_TOP, KDX_TEXTWRAP_WRAP, KDX_TEXTWEIGHT_TOP}};

// The calculator's expression: a framed box of two lines above the result
// line (y 60); the converter's value: one line above the unit rows (the
// line at y 37), the body cleared under it (the converter's rows are drawn
// again after it). Both right-aligned.
enum : u8 { ED_CALCULATOR = 45, ED_CONVERSION = 46 };
const t_editor_ext_info k_CalculatorEditorExtInfo = {
    {0, 21, 128, 39}, {2, 22, 124, 37}, KCP_FRAMESTYLE_BOX, KDX_SCROLLBAR_NONE, KDX_CURSORSTYLE_BAR,
    {3, 0, 0, KDX_ALIGN_RIGHT | KDX_ALIGN_TOP, KDX_TEXTWRAP_WRAP, KDX_TEXTWEIGHT_TOP}};
const t_editor_ext_info k_ConversionEditorExtInfo = {
    {0, 21, 128, 90}, {2, 21, 124, 16}, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_NONE, KDX_CURSORSTYLE_BAR,
    {3, 0, 0, KDX_ALIGN_RIGHT | KDX_ALIGN_TOP, KDX_TEXTWRAP_WRAP, KDX_TEXTWEIGHT_TOP}};

// The password editors (PIN, PUK, phone lock, SS password): the masked
// code centred inside the prompt's frame (10, 70, 108 x 22), which the
// prompt draws; the number editors (phonebook, messaging recipients,
// mailbox): the name editor's framed box.
enum : u8 { ED_PWD_LAST = 11, ED_PHONE_NUMBER = 28, ED_PHONE_NUMBER2 = 29, ED_SMS_PHONE_NUMBER = 31,
            ED_SMS_PHONE_NUMBER2 = 32, ED_VM_PHONE_NUMBER = 33, ED_PHONE_NUMBER_EDITOR2 = 47 };
const t_editor_ext_info k_PasswordEditorExtInfo = {
    {11, 71, 106, 20}, {11, 71, 106, 20}, KCP_FRAMESTYLE_NONE, KDX_SCROLLBAR_NONE, KDX_CURSORSTYLE_BAR,
    {3, 0, 0, KDX_ALIGN_CENTER | KDX_ALIGN_TOP, KDX_TEXTWRAP_WRAP, KDX_TEXTWEIGHT_TOP}};
bool NumberEditor(u8 vp_Editor) {
  switch (vp_Editor) {
    case ED_PHONE_NUMBER: case ED_PHONE_NUMBER2: case ED_SMS_PHONE_NUMBER: case ED_SMS_PHONE_NUMBER2:
    case ED_VM_PHONE_NUMBER: case ED_PHONE_NUMBER_EDITOR2:
      return true;
    default:
      return false;
  }
}

// The network settings' editors (server address, dial-up number, IP
// address, port, access point, login, password) and the greeting editor
// (also a profile's name): the name editor's framed box.
enum : u8 { ED_NET_FIRST = 48, ED_NET_LAST = 54, ED_SET_GREET = 64 };
bool FieldEditor(u8 vp_Editor) {
  return (vp_Editor >= ED_NET_FIRST && vp_Editor <= ED_NET_LAST) || vp_Editor == ED_SET_GREET;
}

t_editor_ext_info ExtInfo(u8 vp_Editor) {
  if (vp_Editor <= ED_PWD_LAST) return k_PasswordEditorExtInfo;
  if (NumberEditor(vp_Editor) || FieldEditor(vp_Editor)) return k_NameEditorExtInfo;
  if (vp_Editor == ED_CALCULATOR) return k_CalculatorEditorExtInfo;
  if (vp_Editor == ED_CONVERSION) return k_ConversionEditorExtInfo;
  if (vp_Editor == ED_DIAL_PREP || vp_Editor == ED_SCRATCHPAD_1) return k_DialPrepEditorExtInfo;
  if (vp_Editor == ED_PRICE || vp_Editor == ED_UNITS || vp_Editor == ED_CURRENCY || vp_Editor == ED_DATE ||
      vp_Editor == ED_TIME || vp_Editor == ED_ALARM_TIME)
    return k_ValueEditorExtInfo;
  if (vp_Editor == ED_NAME) return k_NameEditorExtInfo;
  if (vp_Editor >= ED_STK_FIRST && vp_Editor <= ED_STK_LAST) return a_StkEditorExtInfo[vp_Editor - ED_STK_FIRST];
  return t_editor_ext_info{};
}

u16 Size(u16 vp_Size) {
  return vp_Size >= INTEGER1 && vp_Size <= INTEGER3 ? static_cast<u16>(lk3_6ReadInteger(vp_Size)) : vp_Size;
}

bool StartEditor(u8 vp_Editor, u16 vp_Max, u16 vp_Min, const char* pp_Text) {
  if (vp_Editor >= LK_NB_EDITOR) return false;
  const t_editor_spec& e = ga_EditorSpecTable[vp_Editor];
  if (e.v_EditorType == 0 && e.v_MaxSize == 0) return false;
  // Body at byte 12: type, mask, max, min, left, right, lower, upper, PIN,
  // conversion, context, filler, then the text at byte 26.
  constexpr u16 k_TextAt = 26, k_Length = 1028;
  auto* pl_Msg = rtk_NewMsg<t_MsgHeader>(k_Length);
  if (pl_Msg == nullptr) return false;
  // Ended before this one takes the record: forgotten, it would keep its
  // slot in the editor process.
  lk2_EndEditorLeftOpen();
  u8* b = reinterpret_cast<u8*>(pl_Msg);
  b[12] = e.v_EditorType;
  b[13] = e.v_Format;
  std::memcpy(b + 14, &vp_Max, 2);
  std::memcpy(b + 16, &vp_Min, 2);
  b[18] = e.v_LeftEvt;
  b[19] = e.v_RightEvt;
  b[22] = e.v_PinID;
  b[23] = e.v_ConvType;
  const u8 vl_Ctx = (gs_look.v_flag & FL_INCALL) == 0 ? 1 : 0;
  b[24] = vl_Ctx;
  size_t n = pp_Text == nullptr ? 0 : strnlen(pp_Text, LK_EDIT_TEXT_MAX);
  std::memcpy(b + k_TextAt, pp_Text == nullptr ? "" : pp_Text, n);
  b[k_TextAt + n] = 0;
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_EDP),
                              APPI_EDP_INIT_EDITOR_REQ, pl_Msg) != RTK_OK)
    RtkReleaseMemory(pl_Msg);
  gs_Editor.v_Editor = vp_Editor;
  gs_Editor.v_EditorMode = e.v_EditorType;
  gs_Editor.v_MaxSize = vp_Max;
  gs_Editor.v_MinSize = vp_Min;
  gs_Editor.v_Started = false;  // the editor process confirms the start
  gv_EditorResuming = false;
  gs_Editor.v_EdMode = 1;
  gs_Editor.v_Format = e.v_Format;
  gs_Editor.v_ExtInfo = ExtInfo(vp_Editor);
  // The keys the script drew before the editor are the editor's own.
  gs_Editor.s_Softkey = {gs_Softkey.v_sg, gs_Softkey.v_left, gs_Softkey.v_right, gs_Softkey.v_ext_left};
  return true;
}

}  // namespace

bool lk2_20_init_editor(u8 vp_Editor, u8 vp_Restore_chk) {
  if (vp_Editor >= LK_NB_EDITOR) return false;
  const t_editor_spec& e = ga_EditorSpecTable[vp_Editor];
  if (vp_Restore_chk == 1) lk3_1SetEditBufferPosition(1);
  const char* pl_Text = lk3_3ReadEditBuffer();
  if (vp_Restore_chk != 1 && IsTraceEnable())
    tra1_3trace(PROCESS_MMI, "Input Init string: %s", pl_Text == nullptr ? "" : pl_Text);
  return StartEditor(vp_Editor, Size(e.v_MaxSize), Size(e.v_MinSize), pl_Text);
}

void lk2_PutEditorParam(t_editor* pp_Editor) {
  if (pp_Editor == nullptr || pp_Editor->v_Editor >= LK_NB_EDITOR) return;
  pp_Editor->v_Format = ga_EditorSpecTable[pp_Editor->v_Editor].v_Format;
  pp_Editor->v_ExtInfo = ExtInfo(pp_Editor->v_Editor);
}

bool lk2_22_init_editor_stk(u8 vp_Editor) {
  if (vp_Editor >= LK_NB_EDITOR) return false;
  lk3_1SetEditBufferPosition(1);
  const u16 vl_Min = lk2_42StringToDigit(lk3_3ReadEditBuffer());
  lk3_1SetEditBufferPosition(2);
  const u16 vl_Max = lk2_42StringToDigit(lk3_3ReadEditBuffer());
  lk3_1SetEditBufferPosition(2);
  if (ga_EditorSpecTable[vp_Editor].v_EditorType == 15) lk3_2WriteEditBuffer("");
  const bool vl_Ok = StartEditor(vp_Editor, vl_Max, vl_Min, lk3_3ReadEditBuffer());
  lk3_1SetEditBufferPosition(1);
  return vl_Ok;
}

bool lk2_EditorHidesText(u8 vp_Editor) {
  constexpr u8 ED_NET_PASSWORD = 54;
  return vp_Editor == ED_NET_PASSWORD;
}

void lk2_ChangeEditWindowHeight(u8 vp_Editor, u16 vp_Height) {
  if (vp_Editor < ED_STK_FIRST || vp_Editor > ED_STK_LAST) return;
  if (vp_Height < EDIT_LINE || vp_Height > EDIT_LINE * EDIT_MAX_LINES) return;
  t_editor_ext_info& r = a_StkEditorExtInfo[vp_Editor - ED_STK_FIRST];
  r = StkRecord(vp_Height, r.ScrollType);
  ga_DspTextExtInfoTable[LK_DSPTEXT_SAT_INPUT].TotalPos.h = r.TotalPos.y;
}
