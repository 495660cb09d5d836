// The organiser's screens: world clock, alarm setting, ringing alarm,
// calculator result line and unit converter.
#include "lk8orgscr.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dscr.h"
#include "lk8input.h"
#include "lk9int.h"
#include "lk8screen.h"
#include "lkdraw.h"
#include "org.h"
#include "orgcalc.h"
#include "rtke.h"

// Draws the organiser's screens and does the arithmetic behind them. Each drawing function reads
// its own global state, repaints its areas and ends by invalidating the display, so callers change
// the state first and draw afterwards. The world clock paints a red marker over the map and keeps
// the pixels beneath it, which makes the order of restoring, saving and drawing matter. Calculator
// and converter share lk_FormatResult, so both refuse the same values and round alike.
const s16 WorldTimeDiff_for_timezone[LK_NB_WORLD_CITIES] = {
    -60, 0, 60, 120, 180, 210, 240, 270, 300, 330, 345, 360, 420, 480, 540,
    570, 600, 660, 720, -660, -600, -540, -480, -420, -360, -300, -240, -210, -180, -120};
// Has the same city order as WorldTimeDiff_for_timezone, whose entries are minutes (345 is 5 h
// 45), so a change to one table needs the same change in the other.
const u8 WorldTimeMapX[LK_NB_WORLD_CITIES] = {51, 57, 61, 69, 75, 79, 82, 85, 89, 90, 93, 95, 97, 101, 107,
                                              109, 113, 118, 125, 0, 3, 9, 14, 19, 25, 31, 36, 39, 44, 48};
// The number of units in each conversion type, at which the unit choice wraps. It must match the
// run of texts that starts at the type's entry in k_UnitText: length begins at 885 and weight at
// 893, which makes 8.
const u8 ConversionSpinNum[LK_NB_CONV] = {8, 7, 7, 8, 2};
t_DspWorldTime DspWorldTime;
t_DspAlarm DspAlarm;
t_DspConversion DspConversion;
u8 Err;
// Stays null until lk_SetCalculatorStateAccess is called; the calculator then highlights no
// operator.
t_lk_CalculatorState p_GetCalculatorState;

namespace {

char s_CalculatorLine[31];  // the result line shown

enum : u16 { TXT_ONE_TIME = 787, TXT_ANSWER = 804, TXT_SYNTAX = 805, TXT_RANGE = 806, TXT_DIV_ZERO = 807,
             TXT_CITY = 823, TXT_CONV_TITLE = 865, TXT_FROM = 870, TXT_TO = 871, TXT_MORNING = 923,
             TXT_UNIT_LENGTH = 885, TXT_UNIT_WEIGHT = 893, TXT_UNIT_VOLUME = 900, TXT_UNIT_AREA = 907,
             TXT_UNIT_TEMP = 915, RED = 0xF800, GREY_LINE = 0x5ACB, RESULT_GREY = 0x8410, WHITE = 0xFFFF,
             BLACK = 0x0000 };
enum : u8 { SCREEN_W = 128, MAP_TOP = 21, MAP_ROWS = 53, FONT_12 = 1, FONT_SMALL = 4, FONT_16 = 7, FONT_CLOCK = 16,
            KEY_UP = 4, KEY_DOWN = 5, KEY_LEFT = 6, KEY_RIGHT = 7, KEY_OK = 8, KEY_SEND = 14, KEY_EQUALS = 18,
            FOCUS_INPUT = 0, FOCUS_FROM = 1, FOCUS_TO = 2, MAX_DIGITS = 16, DECIMALS = 6, ALARM_RECORD = 14,
            ALARM_TIME_AT = 2, ROP_KEY = 39, CHECK_Y = 79, RESULT_W = 120 };
// A magnitude at or above k_Limit is refused and one below k_Tiny becomes 0. So 0.0000006 shows as
// 0, although six decimals would round it up to 0.000001.
constexpr double k_Limit = 999999999999999.0, k_Tiny = 0.000001;

constexpr u16 k_UnitText[LK_NB_CONV] = {TXT_UNIT_LENGTH, TXT_UNIT_WEIGHT, TXT_UNIT_VOLUME, TXT_UNIT_AREA,
                                        TXT_UNIT_TEMP};

// Text and lines in the skin's ink: white on the dark skin, black on the light ones.
u16 Ink() { return LcdPattern == 0 ? WHITE : BLACK; }

// Takes the length with strlen, so the text must not be null.
void Text(s16 x, s16 y, s16 w, s16 h, u8 font, const char* s, u16 format = 0) {
  lk4_10WriteWindow1(x, y, w, h, font, s, static_cast<int>(std::strlen(s)), format, 0, 0, Ink(), 0);
}
void Text(s16 x, s16 y, s16 w, s16 h, u8 font, const char* s, u16 format, u16 colour) {
  lk4_10WriteWindow1(x, y, w, h, font, s, static_cast<int>(std::strlen(s)), format, 0, 0, colour, 0);
}

// A month outside 1 to 12 gives 31 and never indexes the table. February has 29 days in 2000 but
// 28 in 1900, since a century must divide by 400.
u8 DaysIn(u16 y, u8 m) {
  static constexpr u8 k_Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 31;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return static_cast<u8>(k_Days[m - 1] + (m == 2 && leap ? 1 : 0));
}

void NextDay(Date_t* d) {
  if (++d->day <= DaysIn(d->year, d->month)) return;
  d->day = 1;
  if (++d->month <= 12) return;
  d->month = 1;
  // Years run from 1 to 9999 and wrap, here and in PreviousDay.
  d->year = d->year >= 9999 ? 1 : static_cast<u16>(d->year + 1);
}
void PreviousDay(Date_t* d) {
  if (d->day > 1) {
    --d->day;
    return;
  }
  if (d->month > 1) {
    --d->month;
  } else {
    d->month = 12;
    d->year = d->year <= 1 ? 9999 : static_cast<u16>(d->year - 1);
  }
  // Set last, because the length depends on the month and year just reached: 1 March 2024 goes
  // back to 29 February.
  d->day = DaysIn(d->year, d->month);
}

// Puts the map's pixels back under the marker. It uses the saved column and not the current city,
// and clears the flag, so a second call does nothing.
void RestoreMarker() {
  t_DspWorldTime& w = DspWorldTime;
  if (!w.v_MarkerSaved) return;
  int fw = 0, fh = 0;
  if (u16* f = lk_Surface(0, &fw, &fh); f != nullptr && w.v_MarkerX < fw)
    for (u8 r = 0; r < MAP_ROWS && MAP_TOP + r < fh; ++r) f[(MAP_TOP + r) * fw + w.v_MarkerX] = w.a_MarkerColumn[r];
  w.v_MarkerSaved = 0;
}

// Has to run before the marker line is drawn, or the red line itself would be saved as map.
// Without a surface, or with x beyond its width, nothing is saved and the flag stays as it was.
void SaveMarker(u8 x) {
  t_DspWorldTime& w = DspWorldTime;
  int fw = 0, fh = 0;
  u16* f = lk_Surface(0, &fw, &fh);
  if (f == nullptr || x >= fw) return;
  for (u8 r = 0; r < MAP_ROWS && MAP_TOP + r < fh; ++r) w.a_MarkerColumn[r] = f[(MAP_TOP + r) * fw + x];
  w.v_MarkerX = x;
  w.v_MarkerSaved = 1;
}

// Drops trailing zeros of a fixed-point text and a point left alone.
void TrimZeros(char* s) {
  // Without a point the zeros are part of the number, so 100 stays whole. With one, 2.500000
  // becomes 2.5 and 3.000000 becomes 3.
  if (std::strchr(s, '.') == nullptr) return;
  size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == '0') s[--n] = '\0';
  if (n > 0 && s[n - 1] == '.') s[--n] = '\0';
}

void Tone(bool ok) { generate_key_tone(ok ? LK_TONE_KEY : LK_TONE_REJECT); }
void Invalidate() { lk4_9LcdInvalidate(0, 0, SCREEN_W, SCREEN_W, 0, 0); }

// An organiser picture at (x, y), its magenta key left out.
void Picture(u16 vp_Index, s16 x, s16 y) {
  const IconTable_t& p = OrganiserTable[vp_Index];
  lk4_8GraphicWindow(0, x, y, p.width, p.height, p.size, p.bit_size, p.version, p.bitmap, ROP_KEY, 0);
}
void Picture(u16 vp_Index) { Picture(vp_Index, OrganiserTable[vp_Index].x, OrganiserTable[vp_Index].y); }

// The converter's spin arrows: the active forms on the focused row.
enum : u16 { ICON_SPIN_LEFT_OFF = 31, ICON_SPIN_LEFT = 32, ICON_SPIN_RIGHT_OFF = 33, ICON_SPIN_RIGHT = 34 };
void SpinArrow(u16 vp_Icon, s16 x, s16 y) {
  const IconTable_t& p = IconTable[vp_Icon];
  lk4_8GraphicWindow(0, x, y, p.width, p.height, p.size, p.bit_size, p.version, p.bitmap, ROP_KEY, 0);
}

// The input's text cursor: switched off while a unit row has the focus.
void ConversionCursor(bool vp_On) {
  InputBox_t& b = gs_Editor.s_InputBox;
  if (vp_On) {
    // Only a hidden cursor is switched on, so a cursor already showing does not get its timer
    // object made again.
    if (b.cursor.Op != KDX_CURSOROP_HIDE) return;
    b.cursor.Op = KDX_CURSOROP_SHOW;
    if (b.cursor.style == KDX_CURSORSTYLE_BAR) kcp_MakeCursorObjWithTimer(&b.cursor);
    return;
  }
  b.cursor.Op = KDX_CURSOROP_HIDE;
  // Marks the cursor object and redraws the box, so that the change shows at once.
  b.stObj[INPUTBOX_CURSOR_OBJ] = 1;
  InputBox_Display(&b);
}

}  // namespace

// ---- world clock

s32 lk_WorldTimeDiff(u8 vp_Home, u8 vp_City) {
  // An index outside the table gives no difference, which also protects the reads of a_Dst below.
  if (vp_Home >= LK_NB_WORLD_CITIES || vp_City >= LK_NB_WORLD_CITIES) return 0;
  s32 d = WorldTimeDiff_for_timezone[vp_City] - WorldTimeDiff_for_timezone[vp_Home];
  // Daylight saving in the city adds an hour and at home takes one away. With home at 60 and the
  // city at 540 the difference is 480 minutes, or 420 when only home has it.
  if (DspWorldTime.a_Dst[vp_City]) d += 60;
  if (DspWorldTime.a_Dst[vp_Home]) d -= 60;
  return d;
}

void lk_WorldTimeDiffText(s32 d, char* s, u16 n) {
  // Division truncates towards zero, so both parts carry the sign: -210 gives h = -3 and m = -30,
  // shown as -3.30. The digits after the point are minutes, not a fraction of an hour. A whole
  // single-digit hour gets a space after its sign, as in "- 2" or "+ 1".
  const s32 h = d / 60, m = d % 60, am = m < 0 ? -m : m;
  if (h <= -10) {
    m == 0 ? std::snprintf(s, n, "%d", static_cast<int>(h)) : std::snprintf(s, n, "%d.%d", static_cast<int>(h), static_cast<int>(am));
  } else if (h < 0) {
    m == 0 ? std::snprintf(s, n, "- %d", static_cast<int>(-h)) : std::snprintf(s, n, "%d.%d", static_cast<int>(h), static_cast<int>(am));
  } else if (h >= 10) {
    m == 0 ? std::snprintf(s, n, "+%d", static_cast<int>(h)) : std::snprintf(s, n, "+%d.%d", static_cast<int>(h), static_cast<int>(m));
  } else if (d < 0) {
    // With less than an hour behind, h is 0 and has lost the sign, so it is written by hand: -30
    // gives -0.30.
    std::snprintf(s, n, "-%d.%d", 0, static_cast<int>(-m));
  } else {
    m > 0 ? std::snprintf(s, n, "+ %d.%d", static_cast<int>(h), static_cast<int>(m)) : std::snprintf(s, n, "+ %d", static_cast<int>(h));
  }
}

void lk_ShiftDateTime(Date_t* pp_Date, Time_t* pp_Time, s32 vp_Minutes) {
  // Works in minutes from midnight and moves the date once for each day crossed. 23:30 plus 90
  // minutes is 1500, which becomes 60: 01:00 on the next day.
  s32 t = pp_Time->hrs * 60 + pp_Time->mins + vp_Minutes;
  while (t < 0) {
    t += 24 * 60;
    PreviousDay(pp_Date);
  }
  while (t >= 24 * 60) {
    t -= 24 * 60;
    NextDay(pp_Date);
  }
  pp_Time->hrs = static_cast<u8>(t / 60);
  pp_Time->mins = static_cast<u8>(t % 60);
  // Taken after the loops, so the weekday belongs to the shifted date.
  pp_Date->weekday = org_GetWhatDay(pp_Date->year, pp_Date->month, pp_Date->day);
}

void DisplayWorldTime() {
  t_DspWorldTime& w = DspWorldTime;
  const u8 city = w.v_City < LK_NB_WORLD_CITIES ? w.v_City : 0;
  const bool dst = w.a_Dst[city] != 0;
  // The map again when the daylight-saving mark has to go.
  if (!w.v_MapDrawn || (w.v_DstShown && !dst)) {
    Picture(ICON_WORLDMAP_2);
    w.v_MapDrawn = 1;
    // The new map has covered the old marker, so the saved column must not be written back onto
    // it.
    w.v_MarkerSaved = 0;
    w.v_DstShown = 0;
  }
  // Comes before the daylight-saving picture, so that old map pixels are not written over the
  // fresh mark.
  RestoreMarker();
  if (dst) {
    Picture(ICON_WORLDTIME_DST);
    w.v_DstShown = 1;
  }
  // Saved after the picture above, so that a later restore brings back the mark as well as the
  // map.
  SaveMarker(WorldTimeMapX[city]);
  DrawVLine(WorldTimeMapX[city], MAP_TOP, MAP_ROWS, 1, RED, 0);
  DrawHLine(0, 74, SCREEN_W, 1, GREY_LINE, 0);
  FillBoxColorInvalid(0, 75, SCREEN_W, 36, MainBackgroundColor);
  char al_Line[64];
  std::snprintf(al_Line, sizeof al_Line, "%s", lk_get_text(TXT_CITY + city));
  Text(1, 76, 113, 16, lk_IsChineseText() ? FONT_16 : FONT_SMALL, al_Line);
  const s32 d = lk_WorldTimeDiff(w.v_Home, city);
  char al_Diff[16];
  lk_WorldTimeDiffText(d, al_Diff, sizeof al_Diff);
  Text(0, 76, SCREEN_W - 1, 16, FONT_SMALL, al_Diff, LK_FMT_RIGHT);
  // The clock is read into the shared state and shifted there, so s_Date and s_Time end up holding
  // the city's time and not the home time.
  RtcGetDate(&w.s_Date);
  RtcGetTime(&w.s_Time);
  lk_ShiftDateTime(&w.s_Date, &w.s_Time, d);
  char al_Date[LK_DATE_STRING], al_Time[LK_TIME_STRING];
  lk_GetDateString(al_Date, &w.s_Date, 2, D_TYPE_WORLDTIME);
  lk_GetTimeString(al_Time, &w.s_Time, 2, AP_TYPE_XM);
  std::snprintf(al_Line, sizeof al_Line, lk_IsChineseText() ? "%s%s" : "%s %s", al_Date, al_Time);
  Text(0, 92, SCREEN_W, 16, FONT_16, al_Line);
  lk4_9LcdInvalidate(0, 0, SCREEN_W, SCREEN_W, 0, 0);
}

u8 lk_GetWorldTimeCity() { return DspWorldTime.v_City; }
void lk_MoveWorldTimeCity(u8 vp_City) {
  // The old marker is removed here, and the new one appears only with the next DisplayWorldTime. A
  // city outside the table becomes 0.
  RestoreMarker();
  DspWorldTime.v_City = vp_City < LK_NB_WORLD_CITIES ? vp_City : 0;
}
void lk_ClearWorldTimeRedraw() {
  // Makes the next DisplayWorldTime draw the map from scratch. The saved column is dropped with
  // it, since another screen may have used those pixels meanwhile.
  DspWorldTime.v_MapDrawn = 0;
  DspWorldTime.v_MarkerSaved = 0;
}

// ---- alarm setting and ringing alarm

void DisplayAlarm() {
  const t_DspAlarm& a = DspAlarm;
  // The kind selects one of three titles in a row, 923 to 925; larger kinds are held at the last.
  DrawTitle(lk_get_text(static_cast<u16>(TXT_MORNING + (a.v_Kind > 2 ? 2 : a.v_Kind))), TITLE_FILLBOX1, 0);
  FillBoxColorInvalid(0, 21, SCREEN_W, 58, MainBackgroundColor);
  DrawHLine(0, 56, SCREEN_W, 1, GREY_LINE, 0);
  Picture(a.v_Enabled ? ICON_ALARM_16 : ICON_NOALARM_16, 4, 30);
  char al_Time[LK_TIME_STRING];
  lk_GetTimeString(al_Time, &a.s_Time, 2, AP_TYPE_XM);
  Text(20, 30, 103, 16, FONT_16, al_Time);
  // Mode 2 shows the one-time text where the other modes show the strip of seven day boxes.
  if (a.v_Mode == 2) {
    FillBoxColorInvalid(0, 60, SCREEN_W, 51, MainBackgroundColor);
    Text(0, 77, SCREEN_W, 16, FONT_16, lk_get_text(TXT_ONE_TIME));
  } else {
    const IconTable_t& strip = CalculatorTable[9];
    lk4_8GraphicWindow(0, strip.x, strip.y, strip.width, strip.height, strip.size, strip.bit_size, strip.version,
                       strip.bitmap, 0, 0);
    // Bit 0 of v_Days is the leftmost box and each box is 18 pixels further right. A value of 5
    // has bits 0 and 2 set and ticks the boxes at x = 3 and x = 39.
    for (u8 day = 0; day < 7; ++day)
      Picture((a.v_Days >> day & 1) != 0 ? ICON_LISTINDEX_CHECK_ON_13 : ICON_LISTINDEX_CHECK_OFF_13,
              static_cast<s16>(3 + 18 * day), CHECK_Y);
  }
  DrawHLine(0, 111, SCREEN_W, 1, GREY_LINE, 0);
  lk4_9LcdInvalidate(0, 0, SCREEN_W, SCREEN_W, 0, 0);
}

void DisplayAlarmOut(const t_DspAlarmOutState* p) {
  Time_t t{};
  // An alarm of the list shows its stored time, with minutes and hours at the same record offsets
  // that AlarmStillDue reads. Another kind, or a null pointer, shows the current time.
  if (p != nullptr && p->v_Kind == 0) {
    u8 al_Alarm[ALARM_RECORD];
    HEE_ReadAlarm(al_Alarm, p->v_Number);
    t.mins = al_Alarm[ALARM_TIME_AT + 1];
    t.hrs = al_Alarm[ALARM_TIME_AT + 2];
  } else {
    RtcGetTime(&t);
  }
  Picture(ICON_ALARM_OUT_01);
  FillBoxColorInvalid(0, 70, SCREEN_W, 41, ListNormalColor);
  DrawBoxInvalidColor(2, 70, 124, 40, 1, Ink());
  DrawBoxInvalidColor(3, 71, 122, 38, 1, RESULT_GREY);
  char al_Time[LK_TIME_STRING];
  lk_GetTimeString(al_Time, &t, 2, AP_TYPE_XM);
  Text(0, 78, SCREEN_W, 24, FONT_CLOCK, al_Time, LK_FMT_CENTRE);
  lk4_9LcdInvalidate(0, 0, SCREEN_W, SCREEN_W, 0, 0);
}

// Only the ringing alarm's wait is tested, despite the wider name.
bool lk_IsAlarmOrTimeoutState() { return gs_look.s_me.v_State == MCC_DISP_ALARM_OUT_S; }

// ---- calculator and converter results

bool lk_FormatResult(double v, char* s, u16 n) {
  // The finite test catches infinity and NaN; a NaN would pass the comparison with the limit. Each
  // refusal returns before s is written, so the caller's text stays as it was.
  if (!std::isfinite(v) || std::fabs(v) >= k_Limit) return false;
  if (std::fabs(v) < k_Tiny) v = 0;
  char al_Int[32];
  // Truncated first, so that "%.0f" counts the integer digits without rounding up to one more.
  std::snprintf(al_Int, sizeof al_Int, "%.0f", std::trunc(std::fabs(v)));
  const int digits = static_cast<int>(std::strlen(al_Int));
  if (digits >= MAX_DIGITS) return false;
  // Allows 15 digits in all and at most 6 decimals. Up to 9 integer digits keep all 6, while 12
  // leave room for 3 and 15 for none.
  const int decimals = digits > MAX_DIGITS - 1 - DECIMALS ? MAX_DIGITS - 1 - digits : DECIMALS;
  std::snprintf(s, n, "%.*f", decimals, v);
  TrimZeros(s);
  if (std::strcmp(s, "-0") == 0) std::snprintf(s, n, "0");
  return true;
}

void lk_SetCalculatorStateAccess(t_lk_CalculatorState pp_Get) { p_GetCalculatorState = pp_Get; }

// The first argument is not used. A null result shows the answer prompt, in grey.
void DisplayCalculator(const char*, const char* result) {
  FillBoxColorInvalid(0, 60, SCREEN_W, 20, MainBackgroundColor);
  const IconTable_t& c = CalculatorTable[0];
  lk4_8GraphicWindow(0, c.x, c.y, c.width, c.height, c.size, c.bit_size, c.version, c.bitmap, 0, 0);
  // The operator typed last, highlighted on the strip.
  if (p_GetCalculatorState != nullptr && p_GetCalculatorState(LK_CALC_STATE_OPERATOR) != 0) {
    const u8 op = p_GetCalculatorState(LK_CALC_STATE_CUR_OPERATOR);
    // The code is an index into the table after its first picture, so it is checked before use.
    if (op < LK_NB_CALC_OPERATORS) {
      const IconTable_t& h = CalculatorTable[1 + op];
      lk4_8GraphicWindow(0, h.x, h.y, h.width, h.height, h.size, h.bit_size, h.version, h.bitmap, 0, 0);
    }
  }
  const char* r = result != nullptr ? result : lk_get_text(TXT_ANSWER);
  // lk_CalculatorRedraw passes this very buffer, and snprintf must not copy a string onto itself.
  if (r != s_CalculatorLine) std::snprintf(s_CalculatorLine, sizeof s_CalculatorLine, "%s", r);
  // Compares the text and not the pointer, so a prompt redrawn from the saved line is grey too.
  const bool answer = std::strcmp(r, lk_get_text(TXT_ANSWER)) == 0;
  // A line wider than the window (the longest error text) in the largest
  // smaller font it fits, placed at the right from its width: right-aligned,
  // the engine would start it at the window's end and show a letter of it.
  static constexpr struct {
    u8 v_Font, v_Size;
  } k_Fonts[] = {{FONT_16, KRE_FONTSIZE_16}, {FONT_SMALL, KRE_FONTSIZE_14}, {FONT_12, KRE_FONTSIZE_12}};
  const u16 colour = answer ? u16{RESULT_GREY} : Ink();
  for (const auto& f : k_Fonts) {
    const u32 w = kreGetTextWidth(f.v_Size, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(r), 0,
                                  static_cast<u16>(std::strlen(r)));
    if (w > RESULT_W) continue;
    // For the smaller fonts x is worked out from the width, so the text still ends at 125: a width
    // of 100 starts at 25.
    if (f.v_Font == FONT_16) Text(5, 61, RESULT_W, 17, FONT_16, r, LK_FMT_RIGHT, colour);
    else Text(static_cast<s16>(5 + RESULT_W - w), 61, static_cast<s16>(w + 1), 17, f.v_Font, r, 0, colour);
    return Invalidate();
  }
  // Too wide for any: its start in the smallest.
  Text(5, 61, RESULT_W, 17, FONT_12, r, 0, colour);
  Invalidate();
}

// A result or an error on the calculator's line; a valid result is kept.
void lk_CalculatorShowResult(double vp_Value, u8 vp_Err) {
  Err = vp_Err;
  char al_Out[sizeof CalculatorResultString];
  // A value that calculated correctly but does not fit the display turns into a range error.
  // al_Out is filled only when formatting succeeds.
  if (Err == LK_CALC_OK && !lk_FormatResult(vp_Value, al_Out, sizeof al_Out)) Err = LK_CALC_RANGE;
  if (Err == LK_CALC_OK) {
    std::snprintf(CalculatorResultString, sizeof CalculatorResultString, "%s", al_Out);
    fCalculatorResult = 1;
  } else {
    // A code other than division by zero or syntax shows the range text.
    const u16 t = Err == LK_CALC_DIV_ZERO ? TXT_DIV_ZERO : Err == LK_CALC_SYNTAX ? TXT_SYNTAX : TXT_RANGE;
    std::snprintf(al_Out, sizeof al_Out, "%s", lk_get_text(t));
    // Only the flag is cleared on an error: CalculatorResultString keeps its earlier text, so the
    // flag tells whether it may be used.
    fCalculatorResult = 0;
  }
  DisplayCalculator(nullptr, al_Out);
  Tone(true);
}

void lk_CalculatorEquals() {
  const char* s = gs_Editor.v_EditedString;
  // With nothing typed there is nothing to evaluate: the prompt returns with a reject tone, and
  // the last result and its flag stay as they were.
  if (s[0] == '\0') {
    DisplayCalculator(nullptr, nullptr);
    Tone(false);
    return;
  }
  double v = 0;
  const u8 e = org_Calculate(s, &v);
  lk_CalculatorShowResult(v, e);
}

void lk_CalculatorRedraw() {
  // An empty line means that nothing has been shown yet, so null brings up the prompt.
  DisplayCalculator(nullptr, s_CalculatorLine[0] != '\0' ? s_CalculatorLine : nullptr);
}

void lk_CalculatorResetResult() {
  CalculatorResultString[0] = '\0';
  fCalculatorResult = 0;
  Err = LK_CALC_OK;
  // Drawing the prompt also overwrites the saved line, so a later redraw does not bring the old
  // result back.
  DisplayCalculator(nullptr, nullptr);
}

bool lk_Convert(u8 vp_Type, u8 vp_From, u8 vp_To, double v, double* out) {
  return org_ConvertUnits(vp_Type, vp_From, vp_To, v, out);
}

// Accepts a leading minus, digits with at most one point, and trailing spaces. So "-12.5 " and
// ".5" pass, while "-", "1 2" and a null pointer fail. On failure *out is left unchanged.
bool lk_ParseNumber(const char* s, double* out) {
  if (s == nullptr) return false;
  bool minus = false, point = false, digit = false;
  double v = 0, scale = 1;
  size_t i = 0;
  if (s[0] == '-') minus = true, i = 1;
  for (; s[i] != '\0' && s[i] != ' '; ++i) {
    const char c = s[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      if (point) {
        // Each digit after the point weighs a tenth of the one before: for 12.5, v is 12 and then
        // gains 5 * 0.1.
        scale /= 10;
        v += (c - '0') * scale;
      } else {
        v = v * 10 + (c - '0');
      }
    } else {
      return false;
    }
  }
  for (; s[i] == ' '; ++i) {
  }
  // At least one digit is required, and nothing may follow the spaces.
  if (!digit || s[i] != '\0') return false;
  *out = minus ? -v : v;
  return true;
}

void DisplayConversion(const char*, const char* result) {
  const t_DspConversion& c = DspConversion;
  const u8 type = c.v_Type < LK_NB_CONV ? c.v_Type : 0;
  DrawTitle(lk_get_text(static_cast<u16>(TXT_CONV_TITLE + type)), TITLE_FILLBOX1, 0);
  DrawHLine(0, 37, SCREEN_W, 1, GREY_LINE, 0);
  for (u8 row = 0; row < 2; ++row) {
    const s16 y = static_cast<s16>(38 + 16 * row);
    // Focus 0 is the number input, so the unit rows answer to 1 and 2.
    const bool focus = c.v_Focus == row + 1;
    FillBoxColorInvalid(0, y, SCREEN_W, 16, focus ? ListActiveColor : MainBackgroundColor);
    Text(0, y, 50, 14, FONT_SMALL, lk_get_text(row == 0 ? TXT_FROM : TXT_TO));
    SpinArrow(focus ? ICON_SPIN_LEFT : ICON_SPIN_LEFT_OFF, 50, static_cast<s16>(y + 3));
    SpinArrow(focus ? ICON_SPIN_RIGHT : ICON_SPIN_RIGHT_OFF, 112, static_cast<s16>(y + 3));
    const u8 unit = row == 0 ? c.v_From : c.v_To;
    Text(56, y, 56, 14, FONT_SMALL, lk_get_text(static_cast<u16>(k_UnitText[type] + unit)), LK_FMT_CENTRE);
  }
  FillBoxColorInvalid(0, 70, SCREEN_W, 22, MainBackgroundColor);
  DrawBoxInvalidColor(1, 71, 126, 20, 1, Ink());
  // A null result shows the stored a_Result, which is how ConversionKeyInput passes on what it has
  // worked out.
  Text(5, 73, 120, 16, FONT_16, result != nullptr ? result : c.a_Result, LK_FMT_RIGHT);
  lk4_9LcdInvalidate(0, 0, SCREEN_W, SCREEN_W, 0, 0);
}

void ConversionKeyInput(u8 KeyInfo) {
  t_DspConversion& c = DspConversion;
  const u8 type = c.v_Type < LK_NB_CONV ? c.v_Type : 0;
  const u8 count = ConversionSpinNum[type];
  switch (KeyInfo) {
    case KEY_UP:
    case KEY_DOWN:
      // Up steps through 0, 2, 1 and back to 0, and down goes the other way, so the input and both
      // unit rows form a ring.
      if (KeyInfo == KEY_UP) c.v_Focus = static_cast<u8>(c.v_Focus == 0 ? 2 : c.v_Focus - 1);
      else c.v_Focus = static_cast<u8>(c.v_Focus >= 2 ? 0 : c.v_Focus + 1);
      ConversionCursor(c.v_Focus == FOCUS_INPUT);
      Org_SetConversionFocus(c.v_Focus);
      break;
    case KEY_LEFT:
    case KEY_RIGHT: {
      // The input row has no unit to change, and returning here keeps the focus value from being
      // taken for the "to" row below.
      if (c.v_Focus == FOCUS_INPUT) {
        Tone(false);
        return;
      }
      u8& unit = c.v_Focus == FOCUS_FROM ? c.v_From : c.v_To;
      // A unit of 0 or one beyond this type's count goes to the last unit. With 7 units, left from
      // 0 gives 6 and right from 6 gives 0.
      if (KeyInfo == KEY_LEFT) unit = static_cast<u8>(unit == 0 || unit >= count ? count - 1 : unit - 1);
      else unit = static_cast<u8>(unit + 1 >= count ? 0 : unit + 1);
      break;
    }
    case KEY_OK:
    case KEY_SEND:
    case KEY_EQUALS: {
      double v = 0, r = 0;
      // Parsing, converting and formatting run in turn and stop at the first failure, and each
      // kind of failure shows the same range text. An empty input fails in the parsing, for want
      // of a digit.
      if (!lk_ParseNumber(gs_Editor.v_EditedString, &v) || !lk_Convert(type, c.v_From, c.v_To, v, &r) ||
          !lk_FormatResult(r, c.a_Result, sizeof c.a_Result))
        std::snprintf(c.a_Result, sizeof c.a_Result, "%s", lk_get_text(TXT_RANGE));
      break;
    }
    default: Tone(false); return;
  }
  Tone(true);
  // Redraws after each accepted key. A move of focus or unit leaves a_Result alone, so the earlier
  // result stays until the next OK, send or equals key.
  DisplayConversion(nullptr, nullptr);
}
