// Caller text shifting: the name and number buffers of the main and outer
// displays, the line mark of two-line subscriptions, and one shift step that
// rotates a text wider than its area by one whole UTF-8 character.
#include <cstdio>
#include <cstring>

#include "at.h"
#include "calint.h"
#include "dirint.h"
#include "lk8screen.h"
#include "dsc0mmi.h"
#include "lk8report.h"
#include "look.h"
#include "unicode.h"

char ga_Call_ShiftName[CAL_SHIFT_MAIN], ga_Call_ShiftNumber[CAL_SHIFT_MAIN];
char ga_Call_SubShiftName[CAL_SHIFT_SUB], ga_Call_SubShiftNumber[CAL_SHIFT_SUB];
char ga_Call_SubName[CAL_SHIFT_SUB], ga_Call_SubNumber[CAL_SHIFT_SUB];
char ga_call_disp_at[CAL_DISP_AT];
extern u8 gv_ALS_ActiveLine;  // the settings' active line

namespace {

enum : u8 { TIMER_SHIFT = 0x2B, SHIFT_TICKS = 55, FONT_SIZE = 3, FONT_LINE = 7 };
enum : u32 { MAIN_WIDTH = 120, SUB_WIDTH = 96 };
// The number without a name stands on the middle line at y 85 in the call
// text format (white on the dark skin).
enum : s16 { LINE_X = 4, LINE_H = 16, LINE_Y = 85 };
enum : u16 { CAL_TEXT_FORMAT = 0x0015, SKIN = 0x0000 };
// Kept within the 41 characters of a caller's name or number.
constexpr size_t k_Text = 41;

u32 Width(const char* s) { return kreGetTextWidth(FONT_SIZE, 0, reinterpret_cast<const u8*>(s), 0, 0); }

// s with two blanks after it, as the gap between its end and its start.
void Gap(char* s, size_t n) {
  const size_t l = std::strlen(s);
  if (l + 2 < n) std::memcpy(s + l, "  ", 3);
}

void Copy(char* d, size_t n, const char* s) { std::snprintf(d, n, "%.*s", static_cast<int>(k_Text), s); }

// Name line, number line under a name, the caller block.
enum : s16 { NAME_Y = 76, NUMBER_Y = 94, BLOCK_Y = 74, BLOCK_H = 37 };

// s on the line at y in the call text format (left-aligned when wider).
void Write(s16 x, s16 y, const char* s) {
  s16 w = 0;
  const u16 f = lk8_PresentPosFormat(x, CAL_TEXT_FORMAT, FONT_LINE, s, &w);
  lk4_10WriteWindow1(x, y, w, LINE_H, FONT_LINE, s, static_cast<int>(std::strlen(s)), f, 1, 0, 0, 0);
}

// One line of the caller block redrawn as the block drew it.
void Draw(s16 y, const char* s) {
  FillBoxColorInvalid(0, y, 128, LINE_H, SKIN);
  Write(LINE_X, y, s);
  lk4_9LcdInvalidate(0, y, 128, LINE_H, 0, 0);
}

// The number as the block shows it.
void DrawNumber(s16 y) {
  char al_Number[CALL_NUMBER_SIZE];
  cal_MaskNumber(al_Number, ga_Call_ShiftNumber);
  Draw(y, al_Number);
}

const t_CallTrackElement* ShiftCall() {
  for (const t_CallTrackElement& c : ga_CallTrack)
    if (c.v_State == gv_Call_TextShiftCallState) return &c;
  return nullptr;
}

}  // namespace

void cal_CutToLine(char* s) {
  if (Width(s) > MAIN_WIDTH) CountImagLimitPhb(s, 128, FONT_LINE);
}

void cal_MaskNumber(char* pp_Dst, const char* pp_Number) {
  // Never more than the number holds: the mask copies the length it is given.
  const size_t n = strnlen(pp_Number, CALL_NUMBER_SIZE - 1);
  ui_AnalyseEntry(reinterpret_cast<u8*>(pp_Dst), reinterpret_cast<const u8*>(pp_Number), static_cast<u16>(n));
}

void cal11_NameOrNumberTask(bool vp_Number, u16 vp_Mark) {
  const t_CallTrackElement* c = ShiftCall();
  if (c == nullptr) {
    cal_EditBuffer("");
    return;
  }
  char al_Text[CALL_NUMBER_SIZE];
  if (vp_Number)
    cal_MaskNumber(al_Text, c->a_PhoneNumber);
  else
    Copy(al_Text, sizeof al_Text, c->a_CallerName);
  char al_Marked[CAL_SHIFT_SUB] = "";
  if (vp_Mark == 1 && gv_AlsLine_info != 0) cal0_8utilDspwithAlsLineInfo(al_Marked, al_Text);
  cal_EditBuffer(al_Marked[0] != 0 ? al_Marked : al_Text);
}

void cal11_AtCli() {
  ga_call_disp_at[0] = 0;
  const u8 vl_Id = cal4_2GetCallId(CALL_ACTIVE_STATE);
  if (ga_CallTrack[vl_Id].v_State != CALL_ACTIVE_STATE) return;
  Copy(ga_call_disp_at, sizeof ga_call_disp_at, cal_NameOrNumber(ga_CallTrack[vl_Id]));
  cal_CutToLine(ga_call_disp_at);
}

void cal11_AtCliDisplay() {
  FillBoxColorInvalid(0, NAME_Y, 128, LINE_H, SKIN);
  Write(0, NAME_Y, ga_call_disp_at);
  lk4_9LcdInvalidate(0, NAME_Y, 128, LINE_H, 0, 0);
}

void cal11_AlsLineInfo(u16 a3) {
  if (a3 == 1) {
    gv_AlsLine_info = gv_ALS_ActiveLine;
  } else {
    const t_CallTrackElement* c = ShiftCall();
    gv_AlsLine_info = c != nullptr ? c->v_LineId : 0;
  }
  if (gv_AlsLine_info == 1 || gv_AlsLine_info == 2)
    Reg_Draw_Image(nullptr, 3, gv_AlsLine_info == 1 ? 32 : 33, 0xFFFF, 7, 0);
}

void cal11_CallerBlock() {
  FillBoxColorInvalid(0, BLOCK_Y, 128, BLOCK_H, SKIN);
  char al_Number[CALL_NUMBER_SIZE];
  cal_MaskNumber(al_Number, ga_Call_ShiftNumber);
  if (ga_Call_ShiftName[0] != 0) {
    Write(LINE_X, NAME_Y, ga_Call_ShiftName);
    Write(LINE_X, NUMBER_Y, al_Number);
  } else {
    Write(LINE_X, LINE_Y, al_Number);
  }
  lk4_9LcdInvalidate(0, BLOCK_Y, 128, BLOCK_H, 0, 0);
}

bool cal_RotateText(char* s) {
  u8 n = 0;
  const utf8* p = reinterpret_cast<const utf8*>(s);
  FindNextUTF8(p, &n);
  const size_t l = std::strlen(s);
  if (n == 0 || n >= l) return false;
  char first[4];
  std::memcpy(first, s, n);
  std::memmove(s, s + n, l - n);
  std::memcpy(s + l - n, first, n);
  return true;
}

void cal0_8utilDspwithAlsLineInfo(char* pp_Target, const char* pp_Text) {
  if (pp_Text == nullptr || pp_Text[0] == 0) return;
  // U+E970 line 1, U+E971 line 2, in UTF-8.
  const char* vl_Mark = gv_AlsLine_info == 1 ? "\xEE\xA5\xB0" : "\xEE\xA5\xB1";
  std::snprintf(pp_Target, CAL_SHIFT_SUB, "%.*s%s", static_cast<int>(k_Text), pp_Text, vl_Mark);
}

void cal_ShiftBackup() {
  for (char* b : {ga_Call_ShiftName, ga_Call_ShiftNumber}) b[0] = 0;
  for (char* b : {ga_Call_SubShiftName, ga_Call_SubShiftNumber, ga_Call_SubName, ga_Call_SubNumber}) b[0] = 0;
  const t_CallTrackElement* c = ShiftCall();
  if (c == nullptr) return;
  if (gv_AlsLine_info != 0)
    cal0_8utilDspwithAlsLineInfo(ga_Call_SubShiftName, c->a_CallerName);
  else
    Copy(ga_Call_SubShiftName, sizeof ga_Call_SubShiftName, c->a_CallerName);
  Copy(ga_Call_ShiftName, sizeof ga_Call_ShiftName, c->a_CallerName);
  Copy(ga_Call_SubName, sizeof ga_Call_SubName, c->a_CallerName);
  if (Width(ga_Call_ShiftName) > MAIN_WIDTH) Gap(ga_Call_ShiftName, sizeof ga_Call_ShiftName);
  if (gv_AlsLine_info != 0)
    cal0_8utilDspwithAlsLineInfo(ga_Call_SubShiftNumber, c->a_PhoneNumber);
  else
    Copy(ga_Call_SubShiftNumber, sizeof ga_Call_SubShiftNumber, c->a_PhoneNumber);
  Copy(ga_Call_ShiftNumber, sizeof ga_Call_ShiftNumber, c->a_PhoneNumber);
  Copy(ga_Call_SubNumber, sizeof ga_Call_SubNumber, c->a_PhoneNumber);
  if (Width(ga_Call_ShiftNumber) > MAIN_WIDTH) Gap(ga_Call_ShiftNumber, sizeof ga_Call_ShiftNumber);
  if (Width(ga_Call_SubShiftNumber) > SUB_WIDTH) {
    Gap(ga_Call_SubShiftNumber, sizeof ga_Call_SubShiftNumber);
    Gap(ga_Call_SubNumber, sizeof ga_Call_SubNumber);
  }
}

void cal0_7TaskCalShiftText(u8 vp_Flag) {
  if (gv_CallTextShiftTimerStarted == 0) return;
  const u8 s = gv_Call_TextShiftCallState;
  if (s != CALL_MO_SETUP_STATE && s != CALL_MT_ALERT_STATE && s != CALL_WAITING_STATE) return;
  // The call has left the state (answered, released): shifting ends.
  if (ShiftCall() == nullptr) {
    RtkStopTimer(lk_TimerId(TIMER_SHIFT));
    return;
  }
  bool vl_Moved = false;
  // The outer display's text turns in its buffer; nothing draws it.
  char* pl_Sub = ga_Call_SubShiftName[0] != 0 ? ga_Call_SubShiftName : ga_Call_SubShiftNumber;
  if (Width(pl_Sub) > SUB_WIDTH) vl_Moved |= cal_RotateText(pl_Sub);
  const bool vl_Draw = (vp_Flag & 1) != 0;
  // The caller block: the name on its line over the number, or the number
  // alone on the middle line.
  if (ga_Call_ShiftName[0] != 0) {
    if (Width(ga_Call_ShiftName) > MAIN_WIDTH && cal_RotateText(ga_Call_ShiftName)) {
      vl_Moved = true;
      if (vl_Draw) Draw(NAME_Y, ga_Call_ShiftName);
    }
    if (Width(ga_Call_ShiftNumber) > MAIN_WIDTH && cal_RotateText(ga_Call_ShiftNumber)) {
      vl_Moved = true;
      if (vl_Draw) DrawNumber(NUMBER_Y);
    }
  } else if (Width(ga_Call_ShiftNumber) > MAIN_WIDTH && cal_RotateText(ga_Call_ShiftNumber)) {
    vl_Moved = true;
    if (vl_Draw) DrawNumber(LINE_Y);
  }
  if (vl_Moved)
    RtkStartTimer(lk_TimerId(TIMER_SHIFT), LK_MMI_TASK, SHIFT_TICKS, RTK_TIMER_ONE_SHOT, 1);
  else
    RtkStopTimer(lk_TimerId(TIMER_SHIFT));
}

// The data connection's sent and received byte counts (kept by the AT
// prompt), one line each below the connection text, in the call text format.
void cal11_AtCallDisplay() {
  const struct {
    s16 y;
    u16 text;
    u32 count;
  } k[] = {{NUMBER_Y - 2, 96, gs_ByteCount.v_TxBytes}, {NUMBER_Y + LINE_H - 2, 97, gs_ByteCount.v_RxBytes}};
  for (const auto& r : k) {
    char al_Line[48];
    const char* pl_Label = lk_get_text(r.text);
    std::snprintf(al_Line, sizeof al_Line, "%.20s %lu", pl_Label != nullptr ? pl_Label : "",
                  static_cast<unsigned long>(r.count));
    FillBoxColorInvalid(0, r.y, 128, LINE_H, SKIN);
    s16 w = 0;
    const u16 f = lk8_PresentPosFormat(LINE_X, CAL_TEXT_FORMAT, FONT_LINE, al_Line, &w);
    lk4_10WriteWindow1(LINE_X, r.y, w, LINE_H, FONT_LINE, al_Line, static_cast<int>(std::strlen(al_Line)), f, 1, 0, 0,
                       0);
    lk4_9LcdInvalidate(0, r.y, 128, LINE_H, 0, 0);
  }
}
