// Structured editors: date, time (typed and stepped), calculator and
// conversion. Their strings are ASCII templates and expressions.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "edp0int.h"
#include "edp0mmi.h"
#include "rtkpool.h"

// Keeps the text of four kinds of structured editor in p_EditResult and changes it one key at a
// time. An init function must run first, since it lays the template or resets the state that the
// key handlers rely on. The date and time handlers check a digit against its position, overwrite
// one template character, move the cursor past separators and then send the echo. The calculator
// and conversion handlers insert characters instead, and mirror the text into the two globals
// below, whose InputStr and flags decide how the next key is treated. Because that state is
// global, there is one calculator and one conversion state at a time, whatever editor definition
// is passed in.
t_edp_calculator s_edp_calculator;
t_edp_conversion s_edp_conversion;

namespace {

const char* const ar_edp_TimeFormat[2] = {"  :  ", "--:--"};
// Even rows use blanks and odd rows dashes. At() reads both as 0, so the digit checks work the
// same on either style.
const char* const ar_edp_DateFormat[4] = {"  /  /    ", "--/--/----", "  /  /    ", "--/--/----"};
const char* const ar_edp_DateFormatYMD[4] = {"    /  /  ", "----/--/--", "    /  /  ", "----/--/--"};

// Limits for one clock style: the two arrays are indexed by string position (index 2 is the colon)
// and check typed digits, while the two hour fields are the wrap limits used by StepTime.
typedef struct st_edp_TimeDef {
  u8 v_MaxTime[5];
  u8 v_MinTime[5];
  u8 v_MaxHour;
  u8 v_MinHour;
} t_edp_TimeDef;
const t_edp_TimeDef ar_edp_TimeDef[3] = {
    {{2, 3, 0, 5, 9}, {0, 0, 0, 0, 0}, 23, 0},
    {{1, 2, 0, 5, 9}, {0, 1, 0, 0, 0}, 12, 1},
    {{9, 9, 0, 5, 9}, {0, 0, 0, 0, 0}, 99, 0},
};
enum : u8 { EDP_NB_YEAR_MASKS = 7 };
// The four year tables are indexed by v_MaskType and limit the last two year digits, after 19 in
// the "9" tables and after 20 in the "0" ones. This tens limit is exclusive, the other three are
// inclusive. Mask 0 gives 1910 to 2029, mask 2 gives 1990 to 2029, and mask 6 gives 1999 to 2098.
const u8 vrl_DateTenWhen9YearDef[EDP_NB_YEAR_MASKS] = {0, 0, 8, 8, 0, 8, 8};
const u8 vrl_DateTenWhen0YearDef[EDP_NB_YEAR_MASKS] = {2, 2, 2, 2, 2, 2, 9};
const u8 vrl_DateUnitWhen9YearDef[EDP_NB_YEAR_MASKS] = {0, 0, 0, 0, 0, 0, 9};
const u8 vrl_DateUnitWhen0YearDef[EDP_NB_YEAR_MASKS] = {9, 9, 9, 9, 9, 9, 8};
// February has 29 here because the year may still be blank when the month is typed; the Y4 check
// settles leap years.
const u8 vr_edp_DateDayDef[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Indexed by CurOperator, so the order here is the order in which repeated hash keys offer the
// operators, and the wrap at 6 must follow its length.
const char k_Operators[] = "+-*/%()";

void Forward0(t_RtkObject* pp_Rcv) { edp1_105ForwardKeyInfo(pp_Rcv, EDP_NOT_PROCESSED); }
// The zero key arrives as 10, the other digit keys as their own value.
u8 DigitOf(u8 vp_Digit) { return vp_Digit == 10 ? 0 : vp_Digit; }
// Digit at a position of the string, 0 for a blank or a template character.
u8 At(const t_edp_EditorDef* e, u16 vp_Pos) {
  const char ch = vp_Pos < edp_Len(e) ? e->p_EditResult[vp_Pos] : ' ';
  return ch >= '0' && ch <= '9' ? static_cast<u8>(ch - '0') : 0;
}
void Put(t_edp_EditorDef* e, u16 vp_Pos, char vp_Char) {
  if (vp_Pos < edp_Len(e)) e->p_EditResult[vp_Pos] = vp_Char;
}
// Last position of a template editor.
u16 LastPos(const t_edp_EditorDef* e) {
  const u16 vl_Len = edp_Len(e);
  // The shorter of the text and v_MaxLength counts, and an empty text gives 0 rather than wrapping
  // below zero.
  const u16 vl_Last = std::min<u16>(vl_Len, e->v_MaxLength);
  return vl_Last == 0 ? u16{0} : static_cast<u16>(vl_Last - 1);
}
void SetTemplate(t_edp_EditorDef* e, const char* pp_Template) {
  edp_CopyString(e->p_EditResult, e->v_EditSize, pp_Template);
}
// Moves shared by the date and time editors; vp_Skip(p) tells a separator.
template <typename F>
void TemplateLeft(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Press, F vp_Skip) {
  // At the first position the key is handed back, so the receiver can use it for something else.
  if (e->v_CursorPosition == 0) {
    Forward0(pp_Rcv);
    return;
  }
  if (vp_Press == EDP_PRESS_LONG) {
    e->v_CursorPosition = 0;
  } else {
    // A cursor beyond the text is first brought back to the last character. In a time, a short
    // press at position 3 computes 2, finds the colon and ends at 1.
    u16 p = e->v_CursorPosition > LastPos(e) ? LastPos(e) : static_cast<u16>(e->v_CursorPosition - 1);
    if (vp_Skip(p) && p > 0) --p;
    e->v_CursorPosition = p;
  }
  edp_Tone(EDP_TONE_MOVE);
  edp1_104SendEchoIndication(pp_Rcv, e);
}
template <typename F>
void TemplateRight(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Press, F vp_Skip) {
  // The cursor is also pulled back here if it stood beyond the end, before the key is handed back.
  if (e->v_CursorPosition >= LastPos(e)) {
    e->v_CursorPosition = LastPos(e);
    Forward0(pp_Rcv);
    return;
  }
  if (vp_Press == EDP_PRESS_LONG) {
    e->v_CursorPosition = LastPos(e);
  } else {
    u16 p = static_cast<u16>(e->v_CursorPosition + 1);
    if (vp_Skip(p) && p < LastPos(e)) ++p;
    e->v_CursorPosition = p;
  }
  edp_Tone(EDP_TONE_MOVE);
  edp1_104SendEchoIndication(pp_Rcv, e);
}
// After an accepted digit: the next position, separators skipped, 0 after the last.
void Advance(t_edp_EditorDef* e, bool (*pp_Skip)(const t_edp_EditorDef*, u16)) {
  u16 p = static_cast<u16>(e->v_CursorPosition + 1);
  if (p <= LastPos(e) && pp_Skip(e, p)) ++p;
  // Wrapping to 0 lets the user go over the value again. In "12:34" a digit typed at 4 gives p =
  // 5, beyond the last position 4, so the cursor returns to the first digit.
  e->v_CursorPosition = p > LastPos(e) ? u16{0} : p;
}

// ---- time
bool TimeSep(const t_edp_EditorDef*, u16 p) { return p == 2; }
const t_edp_TimeDef& TimeRow(const t_edp_EditorDef* e) {
  // Masks 0..2 select a row; 3 has none and takes the durations row.
  return ar_edp_TimeDef[std::min<u8>(e->v_MaskType & 3, 2)];
}
// Tests a digit against its row before it is written. The units of the hour are bound by the
// limits only when the tens digit sits at its own limit: in the 12-hour row 09 passes because tens
// 0 is below 1, 13 fails because 3 is above 2, and 00 fails because 0 is below 1.
bool TimeDigitOk(const t_edp_EditorDef* e, u16 p, u8 d) {
  if (p > 4) return false;
  const t_edp_TimeDef& r = TimeRow(e);
  const u8 vl_Tens = At(e, 0);
  if (d > r.v_MaxTime[p] && !(p == 1 && vl_Tens < r.v_MaxTime[0])) return false;
  if (d < r.v_MinTime[p] && !(p == 1 && vl_Tens > r.v_MinTime[0])) return false;
  return true;
}

// ---- date
bool Ymd() { return DateFormat != 0; }
enum Role : u8 { DT, DU, MT, MU, Y1, Y2, Y3, Y4, SEP };
// Maps a string position to its part of the date in the current DateFormat, so the digit rules can
// be written once for both orders. Positions past the tenth count as separators and therefore take
// no digit.
Role RoleOf(u16 p) {
  static const Role k_Dmy[10] = {DT, DU, SEP, MT, MU, SEP, Y1, Y2, Y3, Y4};
  static const Role k_YmdRoles[10] = {Y1, Y2, Y3, Y4, SEP, MT, MU, SEP, DT, DU};
  if (p >= 10) return SEP;
  return Ymd() ? k_YmdRoles[p] : k_Dmy[p];
}
// Inverse of RoleOf by linear search; it must follow the same DateFormat, which is why it goes
// through RoleOf rather than a table of its own.
u16 PosOf(Role r) {
  for (u16 p = 0; p < 10; ++p)
    if (RoleOf(p) == r) return p;
  return 0;
}
bool DateSep(const t_edp_EditorDef*, u16 p) { return RoleOf(p) == SEP; }

// Checks a digit using the parts already in the string, where blanks count as 0. Typing 31/04 day
// first is refused at the 4, since 31 exceeds the 30 days of April.
bool DateDigitOk(const t_edp_EditorDef* e, u16 p, u8 d) {
  auto v = [e](Role r) { return At(e, PosOf(r)); };
  const u8 vl_Mask = e->v_MaskType;
  const u8 vl_Day = static_cast<u8>(v(DT) * 10 + v(DU));
  switch (RoleOf(p)) {
    case DT: return d <= 3;
    case DU: {
      const u8 vl_New = static_cast<u8>(v(DT) * 10 + d);
      return vl_New >= 1 && vl_New <= 31;
    }
    case MT: return d <= 1;
    case MU: {
      const u8 vl_Month = static_cast<u8>(v(MT) * 10 + d);
      return vl_Month >= 1 && vl_Month <= 12 && vl_Day <= vr_edp_DateDayDef[vl_Month - 1];
    }
    case Y1: return d == 1 || d == 2;
    // Only centuries 19 and 20 can be formed.
    case Y2: return v(Y1) == 1 ? d == 9 : d == 0;
    case Y3:
      if (vl_Mask >= EDP_NB_YEAR_MASKS) return false;
      return v(Y1) == 1 ? d > vrl_DateTenWhen9YearDef[vl_Mask] : d <= vrl_DateTenWhen0YearDef[vl_Mask];
    case Y4: {
      if (vl_Mask >= EDP_NB_YEAR_MASKS) return false;
      bool ok = v(Y1) == 1 ? d >= vrl_DateUnitWhen9YearDef[vl_Mask]
                           : (v(Y3) != 9 || d <= vrl_DateUnitWhen0YearDef[vl_Mask]);
      const u8 vl_Month = static_cast<u8>(v(MT) * 10 + v(MU));
      // The last two digits are enough for the leap test: 2000 is a leap year, and 1900 is refused
      // earlier at its tens digit when typed in order. After 29/02/202 a 4 passes (24 % 4 is 0)
      // and a 3 does not.
      if (ok && vl_Month == 2 && vl_Day >= 29) ok = (v(Y3) * 10 + d) % 4 == 0;
      return ok;
    }
    case SEP: return false;
  }
  return false;
}

// Writes n characters of a part at a position (a part longer than the room is cut).
void Lay(t_edp_EditorDef* e, u16 vp_Pos, const char* pp_Part, u16 n) {
  // The caller must supply at least n readable characters, while Put drops whatever would fall
  // outside the text.
  for (u16 i = 0; i < n; ++i) Put(e, static_cast<u16>(vp_Pos + i), pp_Part[i]);
}
// A two-digit part from its characters: "00", "0" + 1 character, or 2.
void LayTwo(t_edp_EditorDef* e, u16 vp_Pos, const char* pp_Part, u16 n) {
  if (n == 0) Lay(e, vp_Pos, "00", 2);
  if (n == 1) {
    Put(e, vp_Pos, '0');
    Put(e, static_cast<u16>(vp_Pos + 1), pp_Part[0]);
  }
  if (n == 2) Lay(e, vp_Pos, pp_Part, 2);
}

// ---- calculator and conversion
void CalcFormat(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) {
  edp_CopyString(s_edp_calculator.InputStr, sizeof s_edp_calculator.InputStr, e->p_EditResult);
  e->v_LengthOfInputString = edp_Len(e);
  edp1_104SendEchoIndication(pp_Rcv, e);
}
void CalcClearState() {
  s_edp_calculator.CurOperator = s_edp_calculator.fOperator = s_edp_calculator.fPoint = 0;
  std::memset(CalculatorResultString, 0, sizeof CalculatorResultString);
  fCalculatorResult = 0;
}
bool InsertChar(t_edp_EditorDef* e, char vp_Char) { return edp1_103InsertOneInEditedString(e, vp_Char); }

void ConvFormat(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) {
  edp_CopyString(s_edp_conversion.InputStr, sizeof s_edp_conversion.InputStr, e->p_EditResult);
  edp1_104SendEchoIndication(pp_Rcv, e);
}
bool ConvFocus() { return s_edp_conversion.ConversionCurFocus == EDP_CONVERSION_FOCUS_EDITOR; }

}  // namespace

// ---------------------------------------------------------------- time

void edp1_54InitTimeEditorData(t_RtkObject*, t_edp_EditorDef* e) {
  // A TimeFormat of 1 forces the 12-hour row, but leaves mask 2 alone because its hours run to 99.
  // The change must come before the template and row are chosen from the mask.
  if (TimeFormat == 1 && e->v_MaskType != 2) e->v_MaskType = 1;
  char al_Init[EDP_STRING_SIZE];
  // The initial text is saved first because SetTemplate overwrites the same buffer.
  edp_CopyString(al_Init, sizeof al_Init, e->p_EditResult);
  const u16 n = static_cast<u16>(std::strlen(al_Init));
  // Masks 0 and 1 give blanks, 2 and 3 give dashes.
  SetTemplate(e, ar_edp_TimeFormat[(e->v_MaskType / 2) & 1]);
  e->v_CursorPosition = 0;
  // A lone digit is taken as the tens of the hour and kept only if the row allows it; longer text
  // needs a colon, otherwise the empty template stays.
  if (n == 1) {
    const u8 d = static_cast<u8>(al_Init[0] - '0');
    if (al_Init[0] >= '0' && al_Init[0] <= '9' && TimeDigitOk(e, 0, d)) {
      Put(e, 0, al_Init[0]);
    }
  } else if (const char* c = std::strchr(al_Init, ':'); n > 1 && c != nullptr) {
    const u16 vl_Colon = static_cast<u16>(c - al_Init);
    // Parts are padded to two digits, so "7:5" becomes "07:05" and ":30" becomes "00:30". An hour
    // part longer than two characters is ignored, and a missing minute part leaves its template
    // characters.
    if (vl_Colon <= 2) LayTwo(e, 0, al_Init, vl_Colon);
    const u16 vl_After = std::min<u16>(static_cast<u16>(std::strlen(c + 1)), 2);
    if (vl_After > 0) LayTwo(e, 3, c + 1, vl_After);
  }
}

void edp1_100AddTimeDigitInEditedString(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Digit, u8 vp_Press) {
  if (vp_Press == EDP_PRESS_LONG) return;
  const u8 d = DigitOf(vp_Digit);
  // All checks come before the write, so a refused digit leaves text and cursor as they were. The
  // length test also covers an empty text, where no position can take a digit.
  if (vp_Digit > 10 || e->v_CursorPosition >= edp_Len(e) || edp1_102SearchStatus(e) == EDP_FULL ||
      !TimeDigitOk(e, e->v_CursorPosition, d)) {
    Forward0(pp_Rcv);
    return;
  }
  Put(e, e->v_CursorPosition, static_cast<char>('0' + d));
  Advance(e, TimeSep);
  edp_Tone(static_cast<u8>(vp_Digit + EDP_TONE_DIGIT_BASE));
  edp1_104SendEchoIndication(pp_Rcv, e);
}

void edp1_MoveLeftTime(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Press) {
  TemplateLeft(pp_Rcv, e, vp_Press, [e](u16 p) { return TimeSep(e, p); });
}
void edp1_MoveRightTime(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Press) {
  TemplateRight(pp_Rcv, e, vp_Press, [e](u16 p) { return TimeSep(e, p); });
}

// ---- stepped time

void edp1_56InitTimeAutoIncDecEditorData(t_RtkObject*, t_edp_EditorDef* e) {
  if (edp_Len(e) == 0) SetTemplate(e, "00:00");
  // Position 5 is just behind the last character of "hh:mm"; stepping never moves it.
  e->v_CursorPosition = 5;
}

// Digits are not used in the stepped editor, so the key goes back with a different reason code
// than a refused digit elsewhere.
void edp1_140AddTimeDigitInAutoIncDec(t_RtkObject* pp_Rcv, t_edp_EditorDef*, u8, u8) {
  edp1_105ForwardKeyInfo(pp_Rcv, EDP_NOT_EDITOR_KEY);
}

namespace {
// Adds one minute in either direction, carrying into the hour and wrapping at the row limits. In
// the 24-hour row 23:59 plus one gives 00:00; in the 12-hour row 01:00 minus one gives 12:59. The
// carry assumes a step of one, since minutes are set to 59 or 0 outright.
void StepTime(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, int vp_Step) {
  // Only the lowest mask bit counts here, so the 99-hour row is not used for stepping.
  const t_edp_TimeDef& r = ar_edp_TimeDef[(e->v_MaskType & 1) != 0 ? 1 : 0];
  int h = At(e, 0) * 10 + At(e, 1), m = At(e, 3) * 10 + At(e, 4);
  m += vp_Step;
  if (m < 0) {
    m = 59;
    h = h <= r.v_MinHour ? r.v_MaxHour : h - 1;
  } else if (m > 59) {
    m = 0;
    h = h >= r.v_MaxHour ? r.v_MinHour : h + 1;
  }
  std::snprintf(e->p_EditResult, e->v_EditSize, "%02d:%02d", h, m);
  edp1_104SendEchoIndication(pp_Rcv, e);
}
}  // namespace

void edp1_156MoveLeftTimeInAutoIncDec(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8) { StepTime(pp_Rcv, e, -1); }
void edp1_157MoveRightTimeInAutoIncDec(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8) { StepTime(pp_Rcv, e, 1); }

// ---------------------------------------------------------------- date

void edp1_55InitDateEditorData(t_RtkObject*, t_edp_EditorDef* e) {
  char al_Init[EDP_STRING_SIZE];
  // Copied before the template replaces it, as for the time.
  edp_CopyString(al_Init, sizeof al_Init, e->p_EditResult);
  e->v_CursorPosition = 0;
  const char* const* pl_Rows = Ymd() ? ar_edp_DateFormatYMD : ar_edp_DateFormat;
  if (al_Init[0] == 0) {
    SetTemplate(e, e->v_MaskType < 4 ? pl_Rows[e->v_MaskType] : "");
    return;
  }
  // The & 3 keeps the index inside the four rows for any mask value.
  SetTemplate(e, pl_Rows[(e->v_MaskType / 2) & 3]);
  const char* s1 = std::strchr(al_Init, '/');
  const char* s2 = s1 != nullptr ? std::strchr(s1 + 1, '/') : nullptr;
  // 0xFFFF marks a missing separator and fails the upper-limit tests below.
  const u16 p1 = s1 != nullptr ? static_cast<u16>(s1 - al_Init) : 0xFFFF;
  const u16 vl_Mid = s2 != nullptr ? static_cast<u16>(s2 - s1 - 1) : 0xFFFF;
  const u16 p2 = s2 != nullptr ? static_cast<u16>(s2 - al_Init) : 0xFFFF;
  if (!Ymd()) {
    // Day first: "1/2/2024" has separators at 1 and 3, and is laid out as "01/02/2024". Each part
    // is placed at its fixed position, so a part too long for its room is skipped without shifting
    // the others.
    if (s1 != nullptr && p1 <= 2) LayTwo(e, 0, al_Init, p1);
    if (s2 != nullptr && vl_Mid <= 2) LayTwo(e, 3, s1 + 1, vl_Mid);
    if (s2 != nullptr && p1 < 3 && p2 < 6) Lay(e, 6, s2 + 1, std::min<u16>(static_cast<u16>(std::strlen(s2 + 1)), 4));
  } else {
    if (s1 != nullptr && p1 <= 4) {
      // A short year is filled with zeros on the left: with p1 = 2, two zeros go to position 0 and
      // the two given characters to position 2.
      Lay(e, 0, "0000", static_cast<u16>(4 - p1));
      Lay(e, static_cast<u16>(4 - p1), al_Init, p1);
    }
    if (s2 != nullptr && vl_Mid <= 2) LayTwo(e, 5, s1 + 1, vl_Mid);
    if (s2 != nullptr && p1 < 5 && p2 < 8) Lay(e, 8, s2 + 1, std::min<u16>(static_cast<u16>(std::strlen(s2 + 1)), 2));
  }
}

void edp1_101AddDateDigitInEditedString(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Digit, u8 vp_Press) {
  if (vp_Press == EDP_PRESS_LONG) return;
  const u8 d = DigitOf(vp_Digit);
  if (vp_Digit > 10 || e->v_CursorPosition >= edp_Len(e) || edp1_102SearchStatus(e) == EDP_FULL ||
      !DateDigitOk(e, e->v_CursorPosition, d)) {
    Forward0(pp_Rcv);
    return;
  }
  // Advance looks at the cursor of the digit just written, so the write has to come first.
  Put(e, e->v_CursorPosition, static_cast<char>('0' + d));
  Advance(e, DateSep);
  edp_Tone(static_cast<u8>(d + EDP_TONE_DIGIT_BASE));
  edp1_104SendEchoIndication(pp_Rcv, e);
}

void edp1_MoveLeftDate(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Press) {
  TemplateLeft(pp_Rcv, e, vp_Press, [e](u16 p) { return DateSep(e, p); });
}
void edp1_MoveRightDate(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Press) {
  TemplateRight(pp_Rcv, e, vp_Press, [e](u16 p) { return DateSep(e, p); });
}

// ---------------------------------------------------------------- calculator

u8 edp1_GetCurCalculatorState(u8 Type) {
  switch (Type) {
    case EDP_CALCULATOR_FOPERATOR: return s_edp_calculator.fOperator;
    case EDP_CALCULATOR_CUROPERATOR:
      // CurOperator already points at the operator to offer next, so the one last entered is one
      // step back, with 0 wrapping to 6. As 0 is also the idle value, the result means something
      // only while fOperator is set.
      return s_edp_calculator.CurOperator == 0 ? u8{6} : static_cast<u8>(s_edp_calculator.CurOperator - 1);
    case EDP_CALCULATOR_FPOINT: return s_edp_calculator.fPoint;
    default: return Type;
  }
}

void edp1_InitCalculatorData(t_RtkObject*, t_edp_EditorDef* e) {
  e->v_CursorPosition = 0;
  e->p_EchoStr = nullptr;
  s_edp_calculator = t_edp_calculator{};
  fCalculatorResult = 0;
}

// Handles digits, star (decimal point) and hash (operators). A shown result is dealt with first,
// then the key is applied, and the text is mirrored and echoed even after a refusal.
void edp1_AddDigitInCalculator(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Digit, u8 vp_Press) {
  if (vp_Press == EDP_PRESS_LONG) return;
  t_edp_calculator& c = s_edp_calculator;
  // The limit is skipped while a result is shown, because the next key replaces that text anyway.
  if (std::strlen(c.InputStr) >= 50 && fCalculatorResult == 0) {
    edp_Tone(EDP_TONE_REFUSED);
    CalcFormat(pp_Rcv, e);
    return;
  }
  // After a result, a digit starts a new expression, while star and hash carry on from the result:
  // with 42 shown, hash gives "42+".
  if (fCalculatorResult != 0) {
    edp1_108ClearEditedString(e, EDP_CLEAR_RESET);
    if (vp_Digit == EDP_DIGIT_STAR || vp_Digit == EDP_DIGIT_HASH) {
      // The extra byte leaves room for a terminator even if the result fills its whole array.
      char al_Result[sizeof CalculatorResultString + 1];
      edp_CopyString(al_Result, sizeof al_Result, CalculatorResultString);
      edp_CopyString(e->p_EditResult, static_cast<u16>(std::min<u32>(e->v_EditSize, sizeof al_Result)), al_Result);
      edp_CopyString(c.InputStr, sizeof c.InputStr, e->p_EditResult);
      e->v_CursorPosition = edp_Len(e);
      c.CurOperator = c.fOperator = c.fPoint = 0;
    }
    fCalculatorResult = 0;
    std::memset(CalculatorResultString, 0, sizeof CalculatorResultString);
  }
  const char* s = e->p_EditResult;
  if (vp_Digit == EDP_DIGIT_STAR) {
    // b and f spread from the cursor to both ends of the number it touches, so the one-point rule
    // applies per number. "12.5+3" with the cursor at its end finds only "3" and accepts a point;
    // inside "12.5" the point is refused.
    u16 b = e->v_CursorPosition, f = e->v_CursorPosition;
    while (b > 0 && ((s[b - 1] >= '0' && s[b - 1] <= '9') || s[b - 1] == '.')) --b;
    while ((s[f] >= '0' && s[f] <= '9') || s[f] == '.') ++f;
    if (std::memchr(s + b, '.', f - b) == nullptr && InsertChar(e, '.')) {
      c.fOperator = 0;
      c.CurOperator = 0;
      c.fPoint = 1;
      edp_Tone(EDP_TONE_STAR);
    } else {
      edp_Tone(EDP_TONE_REFUSED);
    }
  } else if (vp_Digit == EDP_DIGIT_HASH) {
    bool ok = true;
    // While fOperator is set, another hash replaces the operator before the cursor instead of
    // adding one. After "5", repeated hashes show "5+", "5-", "5*" and so on up to "5)", then "5+"
    // again.
    if (c.fOperator != 0 && e->v_CursorPosition > 0)
      e->p_EditResult[e->v_CursorPosition - 1] = k_Operators[c.CurOperator];
    else
      ok = InsertChar(e, k_Operators[c.CurOperator]);
    if (ok) {
      c.fOperator = 1;
      c.fPoint = 0;
      c.CurOperator = static_cast<u8>(c.CurOperator >= 6 ? 0 : c.CurOperator + 1);
      edp_Tone(EDP_TONE_HASH);
    } else {
      edp_Tone(EDP_TONE_REFUSED);
    }
  } else if (vp_Digit <= 10 && InsertChar(e, ar_edp_ASCIINum[vp_Digit])) {
    // A digit ends the operator cycle, so the next hash inserts a fresh "+" rather than
    // overwriting this digit.
    c.fOperator = c.CurOperator = c.fPoint = 0;
    edp_Tone(static_cast<u8>(vp_Digit + EDP_TONE_DIGIT_BASE));
  } else {
    edp_Tone(EDP_TONE_REFUSED);
  }
  CalcFormat(pp_Rcv, e);
}

void edp1_ClearCalculator(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Type) {
  if (vp_Type == EDP_CLEAR_ONE)
    edp1_107RemoveDigitInEditedString(e);
  else
    edp1_108ClearEditedString(e, vp_Type);
  // The operator cycle must end here too; otherwise the next hash would overwrite whatever
  // character now stands before the cursor.
  CalcClearState();
  CalcFormat(pp_Rcv, e);
  edp_Tone(EDP_TONE_MOVE);
}

void edp1_CalculatorMoveLeft(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Press) {
  // The state is dropped before moving, because fOperator refers to the character before the old
  // cursor position.
  CalcClearState();
  edp1_150MoveLeft(pp_Rcv, e, vp_Press);
}
void edp1_CalculatorMoveRight(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Press) {
  CalcClearState();
  edp1_151MoveRight(pp_Rcv, e, vp_Press);
}

// ---------------------------------------------------------------- conversion

void edp1_SetCurConversionType(u8 Type) { s_edp_conversion.ConversionType = Type; }
// With any value but EDP_CONVERSION_FOCUS_EDITOR, input keys are refused with a tone, and clear
// and move keys are handed back.
void edp1_SetCurConversionFocus(u8 Focus) { s_edp_conversion.ConversionCurFocus = Focus; }

void edp1_InitConversionData(t_RtkObject*, t_edp_EditorDef* e) {
  e->v_CursorPosition = 0;
  e->v_EchoSize = 20;
  e->p_EchoStr = static_cast<char*>(RtkGetMemory(e->v_EchoSize));
  // Without memory the pointer stays null and the rest of the setup still goes on.
  if (e->p_EchoStr != nullptr) std::memset(e->p_EchoStr, 0, e->v_EchoSize);
  s_edp_conversion.InputStr[0] = 0;
  s_edp_conversion.fPoint = s_edp_conversion.fMinus = 0;
}

void edp1_AddDigitInConversion(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Digit, u8 vp_Press) {
  if (vp_Press == EDP_PRESS_LONG) return;
  t_edp_conversion& v = s_edp_conversion;
  // Room is measured on the mirrored InputStr, so every change to the text must go through
  // ConvFormat, or the limit of 15 would use an old length.
  const bool vl_Room = std::strlen(v.InputStr) < 15;
  if (vp_Digit == EDP_DIGIT_STAR) {
    if (vl_Room && v.fPoint == 0 && ConvFocus() && InsertChar(e, '.')) {
      v.fPoint = 1;
      edp_Tone(EDP_TONE_STAR);
      ConvFormat(pp_Rcv, e);
    } else {
      edp_Tone(EDP_TONE_REFUSED);
    }
  } else if (vp_Digit == EDP_DIGIT_HASH) {
    // Hash toggles a leading minus, for temperatures only. The cursor shifts with the text to stay
    // at the same digit: "25" with cursor 2 becomes "-25" with cursor 3. Removing the sign needs
    // no room, so it also works on a full text.
    if (v.ConversionType == EDP_TEMPERATURE && ConvFocus()) {
      if (e->p_EditResult[0] == '-') {
        edp_RemoveBytes(e, 0, 1);
        if (e->v_CursorPosition > 0) --e->v_CursorPosition;
      } else if (vl_Room && edp_InsertBytes(e, 0, "-", 1)) {
        ++e->v_CursorPosition;
      }
      // Read back from the text, since the insertion may not have taken place.
      v.fMinus = e->p_EditResult[0] == '-' ? 1 : 0;
      edp_Tone(EDP_TONE_HASH);
      ConvFormat(pp_Rcv, e);
    } else {
      edp_Tone(EDP_TONE_REFUSED);
    }
  } else if (vp_Digit <= 10 && vl_Room && ConvFocus() && InsertChar(e, ar_edp_ASCIINum[vp_Digit])) {
    edp_Tone(static_cast<u8>(vp_Digit + EDP_TONE_DIGIT_BASE));
    ConvFormat(pp_Rcv, e);
  } else {
    edp_Tone(EDP_TONE_REFUSED);
  }
}

void edp1_ClearConversion(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Type) {
  if (!ConvFocus()) {
    Forward0(pp_Rcv);
    return;
  }
  t_edp_conversion& v = s_edp_conversion;
  if (vp_Type == EDP_CLEAR_ONE) {
    edp1_107RemoveDigitInEditedString(e);
    // The removed character may have been the sign or the point, so both flags are derived again
    // from what is left; a stale fPoint would block a new point.
    v.fMinus = e->p_EditResult[0] == '-' ? 1 : 0;
    v.fPoint = std::strchr(e->p_EditResult, '.') != nullptr ? 1 : 0;
  } else {
    edp1_108ClearEditedString(e, vp_Type);
    v.fMinus = v.fPoint = 0;
  }
  ConvFormat(pp_Rcv, e);
  edp_Tone(EDP_TONE_MOVE);
}

// With a minus shown, a cursor at 1 stands right behind the sign and may go no further left, which
// keeps digits from being typed before it.
void edp1_ConversionMoveLeft(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Press) {
  if (!ConvFocus()) {
    Forward0(pp_Rcv);
  } else if (s_edp_conversion.ConversionType == EDP_TEMPERATURE && s_edp_conversion.fMinus != 0 &&
             e->v_CursorPosition < 2) {
    edp_Tone(EDP_TONE_REFUSED);
  } else {
    edp1_150MoveLeft(pp_Rcv, e, vp_Press);
  }
}

void edp1_ConversionMoveRight(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Press) {
  if (!ConvFocus()) {
    Forward0(pp_Rcv);
  } else if (e->v_CursorPosition >= e->v_MaxLength) {
    edp_Tone(EDP_TONE_REFUSED);
  } else {
    edp1_151MoveRight(pp_Rcv, e, vp_Press);
  }
}
