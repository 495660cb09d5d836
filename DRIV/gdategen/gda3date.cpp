// Date library: conversions, checks, calendar arithmetic, zones, ISO 8601.
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "gda.h"

namespace {

// Codes for gdp1_00SysError, which keeps only bits 8 to 23, so the low byte stays zero. The middle
// byte is the number of the reporting function in hexadecimal: 0x0B for gda3_11, 0x22 for gda3_34.
enum : u32 {
  GDA_ERR_DAY_IN_WEEK = 0x030B00,
  GDA_ERR_DAY_IN_YEAR = 0x030C00,
  GDA_ERR_ADD_PERIOD = 0x030E00,
  GDA_ERR_SUB_MONTH = 0x030F00,
  GDA_ERR_SUB_DAY = 0x031000,
  GDA_ERR_SUB_HOUR = 0x031100,
  GDA_ERR_SUB_MINUTE = 0x031200,
  GDA_ERR_DAYS_BETWEEN = 0x031700,
  GDA_ERR_END_DATE = 0x031800,
  GDA_ERR_SUB_ZONE = 0x031C00,
  GDA_ERR_DELTA = 0x031E00,
  GDA_ERR_CORRECT = 0x031F00,
  GDA_ERR_TO_ISO = 0x032000,
  GDA_ERR_ZONE_TO_ISO = 0x032200,
};

bool IsLeap(u32 vp_Year) { return (vp_Year % 4 == 0 && vp_Year % 100 != 0) || vp_Year % 400 == 0; }

// A month outside 1..12 counts as January.
u8 DaysInMonth(u32 vp_Year, u32 vp_Month) {
  // This fallback also keeps the index within the 13 entries of the table when a packed month
  // holds 0 or 13 to 15.
  if (vp_Month < 1 || vp_Month > 12) return a_gda_MonthDayNumber[1];
  if (vp_Month == 2 && IsLeap(vp_Year)) return 29;
  return a_gda_MonthDayNumber[vp_Month];
}

// Carries day into month and month into year. SetYear keeps 12 bits, so the day after 31 December
// 4095 falls in year 0.
void NextDay(t_gda_DateBitField& s) {
  u32 vl_Day = s.Day() + 1u;
  if (vl_Day > DaysInMonth(s.Year(), s.Month())) {
    vl_Day = 1;
    u32 vl_Month = s.Month() + 1u;
    if (vl_Month > 12) {
      vl_Month = 1;
      s.SetYear(s.Year() + 1u);
    }
    s.SetMonth(vl_Month);
  }
  s.SetDay(vl_Day);
}

// Steps back one day; day 0 is treated like day 1. A month of 0 or above 12 goes to December of
// the previous year, as January does.
void PrevDay(t_gda_DateBitField& s) {
  if (s.Day() > 1) {
    s.SetDay(s.Day() - 1u);
    return;
  }
  u32 vl_Month = s.Month();
  if (vl_Month <= 1 || vl_Month > 12) {
    vl_Month = 12;
    s.SetYear(s.Year() - 1u);
  } else {
    --vl_Month;
  }
  s.SetMonth(vl_Month);
  // Year and month are already the new ones here, so 1 March 2008 goes back to 29 February and 1
  // March 2007 to 28 February.
  s.SetDay(DaysInMonth(s.Year(), vl_Month));
}

// Adds or subtracts any number of minutes (zones out of range included).
void AddMinutes(t_gda_DateBitField& s, u32 vp_Minutes) {
  // Whole days go first, which leaves less than 24 hours to add and so at most one more day to
  // carry from a valid time. Example: 23:50 plus 75 minutes gives 65 minutes and 25 hours, stored
  // as 01:05 on the next day.
  for (u32 d = vp_Minutes / 1440; d > 0; --d) NextDay(s);
  u32 vl_Minutes = s.Minutes() + vp_Minutes % 60;
  u32 vl_Hours = s.Hour() + vp_Minutes % 1440 / 60 + vl_Minutes / 60;
  s.SetMinutes(vl_Minutes % 60);
  s.SetHour(vl_Hours % 24);
  if (vl_Hours >= 24) NextDay(s);
}

void SubMinutes(t_gda_DateBitField& s, u32 vp_Minutes) {
  for (u32 d = vp_Minutes / 1440; d > 0; --d) PrevDay(s);
  // Signed values let a borrow show as a negative number. Example: 00:10 minus 75 minutes gives -5
  // minutes, so 55 with a borrow, then -2 hours, so 22:55 on the previous day.
  s32 vl_Minutes = static_cast<s32>(s.Minutes()) - static_cast<s32>(vp_Minutes % 60);
  s32 vl_Hours = static_cast<s32>(s.Hour()) - static_cast<s32>(vp_Minutes % 1440 / 60);
  if (vl_Minutes < 0) {
    vl_Minutes += 60;
    --vl_Hours;
  }
  if (vl_Hours < 0) {
    vl_Hours += 24;
    PrevDay(s);
  }
  s.SetMinutes(static_cast<u32>(vl_Minutes));
  s.SetHour(static_cast<u32>(vl_Hours));
}

// Quarter hours to minutes, without the sign: 22 quarters give 5 * 60 + 2 * 15 = 330. The 7-bit
// value can reach 1905 minutes, more than a day, which is why AddMinutes and SubMinutes have a
// loop over days.
u32 ZoneMinutes(t_gda_TimeZone sp_Zone) { return (sp_Zone.Value() >> 2) * 60u + (sp_Zone.Value() & 3u) * 15u; }

// Whole days between two dates (begin <= end, compared by date).
u32 DaysBetween(t_gda_DateBitField b, t_gda_DateBitField e) {
  u32 vl_BMonth = (b.Month() < 1 || b.Month() > 12) ? 1 : b.Month();
  u32 vl_EMonth = (e.Month() < 1 || e.Month() > 12) ? 1 : e.Month();
  u32 vl_Year = b.Year();
  if (vl_Year == e.Year() && vl_BMonth == vl_EMonth) return e.Day() >= b.Day() ? e.Day() - b.Day() : 0;
  // Adds the rest of the first month, the full months between and the day in the last month. From
  // 30 January to 2 March 2007: 1 + 28 + 2 = 31. The sum is signed because a begin day beyond the
  // end of its month makes the first term negative.
  s32 vl_Days = static_cast<s32>(DaysInMonth(vl_Year, vl_BMonth)) - b.Day();
  u32 vl_Month = vl_BMonth;
  for (;;) {
    if (++vl_Month > 12) {
      vl_Month = 1;
      ++vl_Year;
    }
    // Stops on reaching the end month, which counts only through its day number added after the
    // loop.
    if (vl_Year > e.Year() || (vl_Year == e.Year() && vl_Month >= vl_EMonth)) break;
    vl_Days += DaysInMonth(vl_Year, vl_Month);
  }
  vl_Days += e.Day();
  return vl_Days < 0 ? 0 : static_cast<u32>(vl_Days);
}

// atoi over at most vp_Size characters of a field.
int FieldToInt(const char* pp_Text, size_t vp_Size) {
  // The size bounds each read, so a field without a terminating zero is handled too. Text without
  // digits gives 0.
  size_t i = 0;
  while (i < vp_Size && (pp_Text[i] == ' ' || pp_Text[i] == '\t')) ++i;
  bool vl_Negative = false;
  if (i < vp_Size && (pp_Text[i] == '+' || pp_Text[i] == '-')) vl_Negative = pp_Text[i++] == '-';
  int vl_Value = 0;
  while (i < vp_Size && pp_Text[i] >= '0' && pp_Text[i] <= '9') vl_Value = vl_Value * 10 + (pp_Text[i++] - '0');
  return vl_Negative ? -vl_Value : vl_Value;
}

// "%d" into a field, cut to its size as a bounded print would be.
template <size_t N>
void IntToField(char (&pp_Field)[N], int vp_Value) {
  char vl_Text[12];
  u32 n = 0;
  // The magnitude is formed in unsigned arithmetic because negating the smallest int would
  // overflow.
  u32 vl_Magnitude = vp_Value < 0 ? 0u - static_cast<u32>(vp_Value) : static_cast<u32>(vp_Value);
  // Digits come out lowest first and are copied back in reverse. The loop body runs once even for
  // 0, so that 0 gives one digit.
  do {
    vl_Text[n++] = static_cast<char>('0' + vl_Magnitude % 10);
    vl_Magnitude /= 10;
  } while (vl_Magnitude != 0);
  if (vp_Value < 0) vl_Text[n++] = '-';
  u32 i = 0;
  // A value too long for the field keeps its leading characters: 65535 in the five-byte year field
  // becomes 6553 and the zero.
  for (; i < n && i < N - 1; ++i) pp_Field[i] = vl_Text[n - 1 - i];
  pp_Field[i] = '\0';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The caller must have checked that all n characters are digits; nothing is checked here.
u32 Digits(const char* p, u32 n) {
  u32 v = 0;
  for (u32 i = 0; i < n; ++i) v = v * 10 + static_cast<u32>(p[i] - '0');
  return v;
}

// Only digits, except the given separator at the given positions.
bool Shape(const char* p, u32 n, char vp_Sep, u32 vp_At1, u32 vp_At2) {
  for (u32 i = 0; i < n; ++i) {
    // A position of 0xFFFFFFFF matches no index, so callers pass it for a separator that the form
    // does not have.
    const bool vl_SepHere = (i == vp_At1 || i == vp_At2);
    if (vl_SepHere ? p[i] != vp_Sep : !IsDigit(p[i])) return false;
  }
  return true;
}

}  // namespace

// The limits are in quarter hours: 48 is 12 hours west and 56 is 14 hours east. Zero with the sign
// bit set is also in range.
bool gda_ZoneInRange(t_gda_TimeZone sp_Zone) {
  return sp_Zone.Value() <= (sp_Zone.Negative() ? GDA_ZONE_MAX_NEGATIVE : GDA_ZONE_MAX_POSITIVE);
}

void gda_DateToBytes(const t_gda_DateBitField& sp_Date, u8 pp_Bytes[4]) {
  rtk_PutBe16(pp_Bytes, sp_Date.v_YearMonth);
  rtk_PutBe16(pp_Bytes + 2, sp_Date.v_DayHourMinutes);
}

t_gda_DateBitField gda_DateFromBytes(const u8 pp_Bytes[4]) {
  return {rtk_GetBe16(pp_Bytes), rtk_GetBe16(pp_Bytes + 2)};
}

// Returns 0 for equal, 1 when the first date is later and 255 (-1 in a byte) when it is earlier.
// Callers must test for 1, not for nonzero, to detect a wrong order. The year sits in the highest
// bits and the minutes in the lowest, so comparing the numbers compares the dates.
u8 gda3_01DateTimeComparison(const t_gda_DateBitField* pp_DateBitField1,
                             const t_gda_DateBitField* pp_DateBitField2) {
  const u32 a = pp_DateBitField1->Value(), b = pp_DateBitField2->Value();
  return a == b ? 0 : (a < b ? 255 : 1);
}

u8 gda3_00DateComparison(t_gda_DateBitField sp_DateBitField1, t_gda_DateBitField sp_DateBitField2) {
  // Keeps the five day bits and clears hour and minutes. The parameters are copies, so the
  // caller's dates do not change.
  sp_DateBitField1.v_DayHourMinutes &= 0xF800;
  sp_DateBitField2.v_DayHourMinutes &= 0xF800;
  return gda3_01DateTimeComparison(&sp_DateBitField1, &sp_DateBitField2);
}

void gda3_02DateBitFieldToNumber(const t_gda_DateBitField* pp_Date, t_gda_DateNumber* pp_Number) {
  pp_Number->v_YearNumber = pp_Date->Year();
  pp_Number->v_MonthNumber = pp_Date->Month();
  pp_Number->v_DayNumber = pp_Date->Day();
  pp_Number->v_HourNumber = pp_Date->Hour();
  pp_Number->v_MinutesNumber = pp_Date->Minutes();
}

void gda3_03DateNumberToBitField(const t_gda_DateNumber* pp_Number, t_gda_DateBitField* pp_Date) {
  *pp_Date = gda_MakeDate(pp_Number->v_YearNumber, pp_Number->v_MonthNumber, pp_Number->v_DayNumber,
                          pp_Number->v_HourNumber, pp_Number->v_MinutesNumber);
}

void gda3_04DateBitFieldToAscii(const t_gda_DateBitField* pp_Date, t_gda_DateAscii* pp_Ascii) {
  t_gda_DateNumber sl_Number;
  gda3_02DateBitFieldToNumber(pp_Date, &sl_Number);
  gda3_06DateNumberToAscii(&sl_Number, pp_Ascii);
}

// Returns 1 when each number fits its bit field, which is weaker than being a valid date: month 13
// fits. The date is written in both cases.
u8 gda3_05DateAsciiToBitField(const t_gda_DateAscii* pp_Ascii, t_gda_DateBitField* pp_Date) {
  const int vl_Year = FieldToInt(pp_Ascii->v_YearAscii, sizeof pp_Ascii->v_YearAscii);
  const int vl_Month = FieldToInt(pp_Ascii->v_MonthAscii, sizeof pp_Ascii->v_MonthAscii);
  const int vl_Day = FieldToInt(pp_Ascii->v_DayAscii, sizeof pp_Ascii->v_DayAscii);
  const int vl_Hour = FieldToInt(pp_Ascii->v_HourAscii, sizeof pp_Ascii->v_HourAscii);
  const int vl_Minutes = FieldToInt(pp_Ascii->v_MinutesAscii, sizeof pp_Ascii->v_MinutesAscii);
  u8 vl_Fits = 1;
  // A number that does not fit is stored as the largest value of its field, for example month 16
  // as 15, instead of being cut to its low bits. The flag is only ever cleared, so the order in
  // which the arguments are evaluated does not matter.
  auto Fit = [&vl_Fits](int v, int limit) -> u32 {
    if (v >= 0 && v < limit) return static_cast<u32>(v);
    vl_Fits = 0;
    return static_cast<u32>(limit - 1);  // all ones
  };
  *pp_Date = gda_MakeDate(Fit(vl_Year, 4096), Fit(vl_Month, 16), Fit(vl_Day, 32), Fit(vl_Hour, 32),
                          Fit(vl_Minutes, 64));
  return vl_Fits;
}

void gda3_06DateNumberToAscii(const t_gda_DateNumber* pp_Number, t_gda_DateAscii* pp_Ascii) {
  IntToField(pp_Ascii->v_YearAscii, pp_Number->v_YearNumber);
  IntToField(pp_Ascii->v_MonthAscii, pp_Number->v_MonthNumber);
  IntToField(pp_Ascii->v_DayAscii, pp_Number->v_DayNumber);
  IntToField(pp_Ascii->v_HourAscii, pp_Number->v_HourNumber);
  IntToField(pp_Ascii->v_MinutesAscii, pp_Number->v_MinutesNumber);
}

// Makes no range check. A negative month such as -1 becomes 255 in the byte, which gda3_09 then
// rejects.
void gda3_07DateAsciiToNumber(const t_gda_DateAscii* pp_Ascii, t_gda_DateNumber* pp_Number) {
  pp_Number->v_YearNumber = static_cast<u16>(FieldToInt(pp_Ascii->v_YearAscii, sizeof pp_Ascii->v_YearAscii));
  pp_Number->v_MonthNumber = static_cast<u8>(FieldToInt(pp_Ascii->v_MonthAscii, sizeof pp_Ascii->v_MonthAscii));
  pp_Number->v_DayNumber = static_cast<u8>(FieldToInt(pp_Ascii->v_DayAscii, sizeof pp_Ascii->v_DayAscii));
  pp_Number->v_HourNumber = static_cast<u8>(FieldToInt(pp_Ascii->v_HourAscii, sizeof pp_Ascii->v_HourAscii));
  pp_Number->v_MinutesNumber =
      static_cast<u8>(FieldToInt(pp_Ascii->v_MinutesAscii, sizeof pp_Ascii->v_MinutesAscii));
}

u8 gda3_08DateBitFieldValidity(const t_gda_DateBitField* pp_Date) {
  const u8 m = pp_Date->Month();
  if (m < 1 || m > 12) return 0;
  if (pp_Date->Day() < 1 || pp_Date->Day() > DaysInMonth(pp_Date->Year(), m)) return 0;
  // The packed fields can hold hours up to 31 and minutes up to 63, so both need a check. The year
  // is not restricted; year 0 is accepted.
  return pp_Date->Hour() <= 23 && pp_Date->Minutes() <= 59;
}

u8 gda3_09DateNumberValidity(const t_gda_DateNumber* pp_Number) {
  // These limits must be tested before packing, since gda_MakeDate masks each field: month 17
  // would be stored as 1 and look valid. Month 0 and day 0 pass here and are caught by gda3_08.
  if (pp_Number->v_MonthNumber > 12 || pp_Number->v_DayNumber > 31 || pp_Number->v_HourNumber > 23 ||
      pp_Number->v_MinutesNumber > 59)
    return 0;
  t_gda_DateBitField sl_Date;
  gda3_03DateNumberToBitField(pp_Number, &sl_Date);
  return gda3_08DateBitFieldValidity(&sl_Date);
}

u8 gda3_10DateAsciiValidity(const t_gda_DateAscii* pp_Ascii) {
  t_gda_DateNumber sl_Number;
  gda3_07DateAsciiToNumber(pp_Ascii, &sl_Number);
  return gda3_09DateNumberValidity(&sl_Number);
}

u8 gda3_11DateToDayNumberInWeek(const t_gda_DateBitField* pp_Date) {
  const u32 vl_Year = pp_Date->Year();
  if (vl_Year < 1900 || vl_Year > 2099) {
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_DAY_IN_WEEK);
    return static_cast<u8>((pp_Date->Day() + 4u) % 7);
  }
  // The year moves the weekday by one, and a leap year by one more through the shift. The cast to
  // a byte comes before the modulo and is part of the formula: from 1900 to 2099 the sum runs from
  // 2562 to 2810, so exactly 2560 is dropped each time. Beyond 2815 the dropped amount would
  // change and the weekday with it. For 2007: 2695 becomes 135, and 135 % 7 is 2.
  u8 w = static_cast<u8>(static_cast<u8>(((vl_Year + 148) >> 2) + vl_Year + 150) % 7);
  const u8 vl_Month = pp_Date->Month();
  // The shift counts the leap day from January on, so it is taken off again before March. When w
  // is 0 this wraps to 255, and the byte cast in the sum below brings it back: index + 255 + 6
  // becomes index + 5.
  if (vl_Month <= 2 && IsLeap(vl_Year)) w = static_cast<u8>(w - 1);
  const u8 vl_Index = (vl_Month >= 1 && vl_Month <= 12) ? a_gda_MonthIndex[vl_Month] : 0;
  const u8 m = static_cast<u8>(static_cast<u8>(vl_Index + w + 6) % 7);
  return static_cast<u8>((pp_Date->Day() + m + 4u) % 7);
}

// Years below 99 are reported and give 0, a value that no valid date yields.
u16 gda3_12DateToDayNumberInYear(const t_gda_DateBitField* pp_Date) {
  const u32 vl_Year = pp_Date->Year();
  if (vl_Year < 99) {
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_DAY_IN_YEAR);
    return 0;
  }
  u32 vl_Days = pp_Date->Day();
  // A month above 12 becomes 13, so the loop adds all twelve months and stays inside the table.
  // Example: 1 March 2008 gives 1 + 31 + 28, plus 1 for the leap day, so 61.
  const u32 vl_Month = pp_Date->Month() > 12 ? 13 : pp_Date->Month();
  for (u32 m = 1; m < vl_Month; ++m) vl_Days += a_gda_MonthDayNumber[m];
  if (vl_Month > 2 && IsLeap(vl_Year)) ++vl_Days;
  return static_cast<u16>(vl_Days);
}

// vp_FirstDayOfWeek uses the numbering of gda3_11, 0 for Monday to 6 for Sunday. With
// vp_CalculType 0, week 1 is the first full week; otherwise the incomplete week at the start of
// January is week 1 and the first full week is 2.
u8 gda3_13DateToWeekNumber(const t_gda_DateBitField* pp_Date, u8 vp_CalculType, u8 vp_FirstDayOfWeek) {
  const t_gda_DateBitField sl_January1 = gda_MakeDate(pp_Date->Year(), 1, 1);
  const u32 j = gda3_11DateToDayNumberInWeek(&sl_January1);
  const u32 d = gda3_12DateToDayNumberInYear(pp_Date);
  const u32 s = vp_FirstDayOfWeek;
  // vl_Offset is the number of January days before the first full week. If 1 January is a Friday
  // (4) and weeks start on Monday (0), it is 7 - 4 + 0 = 3.
  u32 vl_Offset = 0, vl_First = 1;
  if (j < s) {
    vl_Offset = s - j;
    vl_First = vp_CalculType != 0 ? 2 : 1;
  } else if (j > s) {
    vl_Offset = 7 - j + s;
    vl_First = vp_CalculType != 0 ? 2 : 1;
  }
  if (d > vl_Offset) {
    u32 vl_Week = (d - vl_Offset) / 7 + vl_First;
    // The division moves to the next number on the last day of a week, one day early, so that day
    // is corrected. Example: Sunday 7 January 2007 gives 7 / 7 + 1 = 2, reduced to 1.
    if (gda3_11DateToDayNumberInWeek(pp_Date) == (s + 6) % 7) --vl_Week;
    return static_cast<u8>(vl_Week);
  }
  // The date lies before the first full week. With type 0 it belongs to the last week of the
  // previous year, found by asking for 31 December: 3 January 2010 with Monday weeks gives 52.
  if (vp_CalculType != 0) return 1;
  // Ends the recursion, as the packed year cannot go below 0.
  if (pp_Date->Year() == 0) return 1;
  const t_gda_DateBitField sl_December31 = gda_MakeDate(pp_Date->Year() - 1u, 12, 31);
  return gda3_13DateToWeekNumber(&sl_December31, vp_CalculType, vp_FirstDayOfWeek);
}

// Adds time, then days, then months and years; the order affects the result. 31 January plus one
// month and one day passes through 1 February and gives 1 March. A period with a field out of
// range is reported and the date stays unchanged.
void gda3_14DateAddPeriod(t_gda_DateBitField sp_TimePeriod, t_gda_DateBitField* pp_Date) {
  if (sp_TimePeriod.Minutes() >= 60 || sp_TimePeriod.Hour() >= 24 || sp_TimePeriod.Month() >= 12) {
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_ADD_PERIOD);
    return;
  }
  t_gda_DateBitField& s = *pp_Date;
  AddMinutes(s, sp_TimePeriod.Hour() * 60u + sp_TimePeriod.Minutes());
  // Day, month and year are read after AddMinutes, which may have moved the date past midnight.
  u32 vl_Day = s.Day() + sp_TimePeriod.Day();
  u32 vl_Month = s.Month(), vl_Year = s.Year();
  // Can run twice: 30 January 2007 plus 30 days is day 60, then 29 in February, then 1 March.
  while (vl_Day > DaysInMonth(vl_Year, vl_Month)) {
    vl_Day -= DaysInMonth(vl_Year, vl_Month);
    if (++vl_Month > 12) {
      vl_Month = 1;
      ++vl_Year;
    }
  }
  vl_Month += sp_TimePeriod.Month();
  // One subtraction is enough for a valid date, since 12 plus the largest accepted period of 11
  // months is 23.
  if (vl_Month > 12) {
    vl_Month -= 12;
    ++vl_Year;
  }
  vl_Year += sp_TimePeriod.Year();
  s = gda_MakeDate(vl_Year, vl_Month, vl_Day, s.Hour(), s.Minutes());
}

void gda3_15DateSubMonth(u8 vp_NbMonth, t_gda_DateBitField* pp_Date) {
  if (vp_NbMonth > 11) {
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_SUB_MONTH);
    return;
  }
  s32 vl_Month = static_cast<s32>(pp_Date->Month()) - vp_NbMonth;
  if (vl_Month < 1) {
    vl_Month += 12;
    pp_Date->SetYear(pp_Date->Year() - 1u);
  }
  pp_Date->SetMonth(static_cast<u32>(vl_Month));
  // Measured after year and month have changed, so that the day is cut to the new month: 31 March
  // 2008 minus one month gives 29 February.
  const u8 vl_Days = DaysInMonth(pp_Date->Year(), pp_Date->Month());
  if (pp_Date->Day() > vl_Days) pp_Date->SetDay(vl_Days);
}

void gda3_16DateSubDay(u8 vp_NbDay, t_gda_DateBitField* pp_Date) {
  if (vp_NbDay > 30) {
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_SUB_DAY);
    return;
  }
  s32 vl_Day = static_cast<s32>(pp_Date->Day()) - vp_NbDay;
  while (vl_Day < 1) {  // twice from March back over February
    // Day 1 makes PrevDay cross into the previous month, whose length is then added. 1 March 2007
    // minus 30 days: -29, plus 28 is -1, plus 31 is 30, so 30 January.
    pp_Date->SetDay(1);
    PrevDay(*pp_Date);  // last day of the previous month
    vl_Day += pp_Date->Day();
  }
  pp_Date->SetDay(static_cast<u32>(vl_Day));
}

void gda3_17DateSubHour(u8 vp_NbHour, t_gda_DateBitField* pp_Date) {
  if (vp_NbHour > 23) {
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_SUB_HOUR);
    return;
  }
  SubMinutes(*pp_Date, vp_NbHour * 60u);
}

void gda3_18DateSubMinute(u8 vp_NbMinute, t_gda_DateBitField* pp_Date) {
  if (vp_NbMinute > 59) {
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_SUB_MINUTE);
    return;
  }
  SubMinutes(*pp_Date, vp_NbMinute);
}

t_gda_DateBitField gda3_19DefaultCurrentDateTime() { return gda_MakeDate(gdp1_03InitCurrentYear(), 1, 1); }

u8 gda3_22NbDaysInMonth(t_gda_DateBitField sp_Date) { return DaysInMonth(sp_Date.Year(), sp_Date.Month()); }

u16 gda3_23NbDaysBetweenDates(t_gda_DateBitField sp_BeginDate, t_gda_DateBitField sp_EndDate) {
  // Only the dates are compared, so a begin time later on the same day is accepted and gives 0.
  if (gda3_00DateComparison(sp_BeginDate, sp_EndDate) == 1) {
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_DAYS_BETWEEN);
    return 0;
  }
  const u32 vl_Days = DaysBetween(sp_BeginDate, sp_EndDate);
  return static_cast<u16>(vl_Days > 0xFFFF ? 0xFFFF : vl_Days);
}

namespace {
// Begin <= end and both valid: the period between them (days as counted).
t_gda_DateBitField Delta(t_gda_DateBitField b, t_gda_DateBitField e) {
  s32 vl_Minutes = static_cast<s32>(e.Minutes()) - b.Minutes();
  s32 vl_Hours = static_cast<s32>(e.Hour()) - b.Hour();
  if (vl_Minutes < 0) {
    vl_Minutes += 60;
    --vl_Hours;
  }
  u32 vl_Borrow = 0;
  if (vl_Hours < 0) {
    vl_Hours += 24;
    vl_Borrow = 1;
  }
  // Hours below zero mean that the last day is not complete. With begin not after end this happens
  // only when at least one day lies between them, so the subtraction cannot wrap.
  const u32 d = DaysBetween(b, e) - vl_Borrow;
  // Years count as 365 days and months as 30, whatever the calendar says: 400 days become 1 year,
  // 1 month and 5 days. The month can reach 12, for example with 364 days.
  return gda_MakeDate(d / 365, d % 365 / 30, d % 365 % 30, static_cast<u32>(vl_Hours),
                      static_cast<u32>(vl_Minutes));
}
}  // namespace

t_gda_DateBitField gda3_30DeltaDateTime(t_gda_DateBitField sp_BeginDate, t_gda_DateBitField sp_EndDate) {
  if (gda3_01DateTimeComparison(&sp_BeginDate, &sp_EndDate) == 1 || !gda3_08DateBitFieldValidity(&sp_BeginDate) ||
      !gda3_08DateBitFieldValidity(&sp_EndDate)) {
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_DELTA);
    return {0, 0};
  }
  return Delta(sp_BeginDate, sp_EndDate);
}

t_gda_DateBitField gda3_24CalculateEndDateTime(t_gda_DateBitField sp_BeginDate, t_gda_DateBitField sp_EndDate,
                                               t_gda_DateBitField sp_NewStartDateTime) {
  if (!gda3_08DateBitFieldValidity(&sp_BeginDate) || !gda3_08DateBitFieldValidity(&sp_EndDate) ||
      !gda3_08DateBitFieldValidity(&sp_NewStartDateTime) ||
      gda3_01DateTimeComparison(&sp_BeginDate, &sp_EndDate) == 1) {
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_END_DATE);
    return {0, 0};
  }
  const t_gda_DateBitField sl_Period = Delta(sp_BeginDate, sp_EndDate);
  // Turns the period back into the exact day count, 5 + 30 + 365 = 400 in the example of Delta.
  // Adding it as years and months would follow the calendar instead, and gda3_14 refuses a month
  // count of 12.
  u32 n = sl_Period.Day() + 30u * sl_Period.Month() + 365u * sl_Period.Year();
  t_gda_DateBitField sl_End = sp_NewStartDateTime;
  gda3_14DateAddPeriod(gda_MakeDate(0, 0, 0, sl_Period.Hour(), sl_Period.Minutes()), &sl_End);
  // The day field of a period holds at most 31, so the days are added in portions of 30 and the
  // rest after the loop: 400 is 13 portions and 10.
  for (; n >= 30; n -= 30) gda3_14DateAddPeriod(gda_MakeDate(0, 0, 30), &sl_End);
  gda3_14DateAddPeriod(gda_MakeDate(0, 0, n), &sl_End);
  return sl_End;
}

void gda3_31CorrectNoValidDateTime(t_gda_DateBitField* pp_Date) {
  if (pp_Date == nullptr) {
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_CORRECT);
    return;
  }
  // Time and month are repaired before the day. The validity check in the loop below covers all
  // fields, so a bad hour left in place would drive the day down to 1, and the month must be 1 to
  // 12 to index the table.
  if (pp_Date->Minutes() > 59) pp_Date->SetMinutes(59);
  if (pp_Date->Hour() > 23) pp_Date->SetHour(23);
  if (pp_Date->Day() == 0) pp_Date->SetDay(1);
  if (pp_Date->Month() == 0) pp_Date->SetMonth(1);
  if (pp_Date->Month() > 12) pp_Date->SetMonth(12);
  // The table gives February its common length, so 29 February gets to the loop, which leaves it
  // alone in a leap year. 31 February 2007 is lowered to 28.
  if (pp_Date->Day() > a_gda_MonthDayNumber[pp_Date->Month()]) {
    while (!gda3_08DateBitFieldValidity(pp_Date) && pp_Date->Day() > 1) pp_Date->SetDay(pp_Date->Day() - 1u);
  }
}

// An invalid date or a zone out of range returns the date unchanged and without a report.
t_gda_DateBitField gda3_27AddTimeZoneToDateTime(t_gda_TimeZone sp_Zone, t_gda_DateBitField sp_Date) {
  if (!gda3_08DateBitFieldValidity(&sp_Date) || !gda_ZoneInRange(sp_Zone)) return sp_Date;
  if (sp_Zone.Negative())
    SubMinutes(sp_Date, ZoneMinutes(sp_Zone));
  else
    AddMinutes(sp_Date, ZoneMinutes(sp_Zone));
  return sp_Date;
}

// Unlike gda3_27, this reports an invalid date or zone, and the calculation still follows the
// report.
t_gda_DateBitField gda3_28SubTimeZoneToDateTime(t_gda_TimeZone sp_Zone, t_gda_DateBitField sp_Date) {
  if (!gda3_08DateBitFieldValidity(&sp_Date) || !gda_ZoneInRange(sp_Zone))
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_SUB_ZONE);
  if (sp_Zone.Negative())
    AddMinutes(sp_Date, ZoneMinutes(sp_Zone));
  else
    SubMinutes(sp_Date, ZoneMinutes(sp_Zone));
  return sp_Date;
}

// Local time is UTC plus the offset, so the offset is subtracted: 12:00 in zone +02:00 is 10:00
// UTC.
t_gda_DateBitField gda3_25LocalDateTimeToUTCDateTime(t_gda_DateBitField sp_Date, t_gda_TimeZone sp_Zone) {
  return gda3_28SubTimeZoneToDateTime(sp_Zone, sp_Date);
}

t_gda_DateBitField gda3_26UTCDateTimeToLocalDateTime(t_gda_DateBitField sp_Date, t_gda_TimeZone sp_Zone) {
  return gda3_27AddTimeZoneToDateTime(sp_Zone, sp_Date);
}

// Gives the second offset minus the first. The widest difference is 48 + 56 = 104 quarters, which
// fits the 7 value bits though it exceeds what gda_ZoneInRange accepts. A zone out of range gives
// 0, the same as two equal zones.
t_gda_TimeZone gda3_29DeltaTimeZone(t_gda_TimeZone sp_Zone1, t_gda_TimeZone sp_Zone2) {
  if (!gda_ZoneInRange(sp_Zone1) || !gda_ZoneInRange(sp_Zone2)) return {0};
  const s32 a = sp_Zone1.Negative() ? -static_cast<s32>(sp_Zone1.Value()) : sp_Zone1.Value();
  const s32 b = sp_Zone2.Negative() ? -static_cast<s32>(sp_Zone2.Value()) : sp_Zone2.Value();
  const s32 d = b - a;
  return gda_MakeZone(d < 0, static_cast<u8>(d < 0 ? -d : d));
}

u8 gda3_32DateBitFieldToIso8601(const t_gda_DateBitField* pp_Date, u8 vp_DateTimeType, char* pp_Iso8601Date,
                                u16* pp_ISO8601StringLength) {
  if (pp_Date == nullptr || pp_Iso8601Date == nullptr || pp_ISO8601StringLength == nullptr) {
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_TO_ISO);
    return GDA_ISO_NULL_ARGUMENT;
  }
  // The packed fields never need more digits than the format gives them, so the text has 15
  // characters, or 16 with the Z, and is never cut. Seconds are written as 00.
  const int n = std::snprintf(pp_Iso8601Date, GDA_ISO8601_OUT_SIZE, "%04d%02d%02dT%02d%02d00%s", pp_Date->Year(),
                              pp_Date->Month(), pp_Date->Day(), pp_Date->Hour(), pp_Date->Minutes(),
                              vp_DateTimeType == 0 ? "Z" : "");
  *pp_ISO8601StringLength = static_cast<u16>(n);
  // The text and its length are already written when the date is reported as invalid.
  return gda3_08DateBitFieldValidity(pp_Date) ? GDA_ISO_OK : GDA_ISO_INVALID;
}

u8 gda3_34TimeZoneToIso8601(const t_gda_TimeZone* pp_Zone, char* pp_Text, u16* pp_Length) {
  if (pp_Zone == nullptr || pp_Text == nullptr || pp_Length == nullptr) {
    gdp1_00SysError(DIN_GD_BLOCKING, GDA_ERR_ZONE_TO_ISO);
    return GDA_ISO_NULL_ARGUMENT;
  }
  // Value 22 gives 22 >> 2 = 5 hours and 2 * 15 = 30 minutes, so +0530. Even the largest value,
  // 127, needs only two digits for the hours.
  const int n = std::snprintf(pp_Text, GDA_ZONE_OUT_SIZE, "%c%02d%02d", pp_Zone->Negative() ? '-' : '+',
                              pp_Zone->Value() >> 2, (pp_Zone->Value() & 3) * 15);
  *pp_Length = static_cast<u16>(n);
  return gda_ZoneInRange(*pp_Zone) ? GDA_ISO_OK : GDA_ISO_INVALID;
}

u8 gda3_35Iso8601ToTimeZone(const char* pp_Text, const u16* pp_Length, t_gda_TimeZone* pp_Zone) {
  if (pp_Text == nullptr || pp_Length == nullptr || pp_Zone == nullptr) return GDA_ISO_NULL_ARGUMENT;
  const u16 n = *pp_Length;
  // Accepted forms are +hh, +hhmm and +hh:mm. Checking the length first keeps the indexes below
  // within the text.
  if (n != 3 && n != 5 && n != 6) return GDA_ISO_MALFORMED;
  if (pp_Text[0] != '+' && pp_Text[0] != '-') return GDA_ISO_MALFORMED;
  if (!IsDigit(pp_Text[1]) || !IsDigit(pp_Text[2])) return GDA_ISO_MALFORMED;
  u32 vl_Minutes = 0;
  if (n == 5) {
    if (!IsDigit(pp_Text[3]) || !IsDigit(pp_Text[4])) return GDA_ISO_MALFORMED;
    vl_Minutes = Digits(pp_Text + 3, 2);
  } else if (n == 6) {
    if (pp_Text[3] != ':' || !IsDigit(pp_Text[4]) || !IsDigit(pp_Text[5])) return GDA_ISO_MALFORMED;
    vl_Minutes = Digits(pp_Text + 4, 2);
  }
  // Rounds down to a quarter hour: +05:40 is 340 / 15 = 22 quarters, stored as 05:30 and answered
  // with GDA_ISO_MINUTES_ROUNDED. Being out of range takes precedence over that result.
  const u32 vl_Value = (Digits(pp_Text + 1, 2) * 60 + vl_Minutes) / 15;
  // Stored even when out of range; a value beyond 7 bits is held at 127.
  *pp_Zone = gda_MakeZone(pp_Text[0] == '-', static_cast<u8>(vl_Value > 0x7F ? 0x7F : vl_Value));
  if (vl_Value > 0x7F || !gda_ZoneInRange(*pp_Zone)) return GDA_ISO_INVALID;
  return vl_Minutes % 15 != 0 ? GDA_ISO_MINUTES_ROUNDED : GDA_ISO_OK;
}

// Null and malformed input return before anything is written. Once the shape is accepted, the type
// and the date are written even if the result is GDA_ISO_INVALID.
u8 gda3_33Iso8601ToDateBitField(const char* pp_Iso8601Date, const u16* pp_ISO8601StringLength,
                                const t_gda_DateBitField* pp_CurrentDateTime, t_gda_DateBitField* pp_Date,
                                u8* pp_DateTimeType) {
  if (pp_Iso8601Date == nullptr || pp_ISO8601StringLength == nullptr || pp_Date == nullptr ||
      pp_DateTimeType == nullptr)
    return GDA_ISO_NULL_ARGUMENT;
  const char* p = pp_Iso8601Date;
  u32 n = *pp_ISO8601StringLength;
  if (n > GDA_ISO8601_MAX_TEXT) return GDA_ISO_MALFORMED;
  u32 t = 0;
  while (t < n && p[t] != 'T') ++t;
  // Also ends the call for an empty text, so reading the last character below is always possible.
  if (t == n) return GDA_ISO_MALFORMED;
  const bool vl_Utc = p[n - 1] == 'Z' && n - 1 > t;
  if (vl_Utc) --n;
  const char* pl_Date = p;
  const u32 vl_DateLen = t;
  const char* pl_Time = p + t + 1;
  const u32 vl_TimeLen = n - t - 1;
  // Either part can reveal the extended form, and then both must follow it. A date with only a day
  // has no dash, so 15T09:00 is recognized by its colon.
  const bool vl_Extended = (vl_DateLen > 3 && pl_Date[vl_DateLen - 3] == '-') ||
                           (vl_TimeLen > 2 && pl_Time[2] == ':');

  constexpr u32 kNone = 0xFFFFFFFF;
  u32 vl_Year = kNone, vl_Month = kNone, vl_Day = 0;
  bool vl_TwoDigitYear = false;
  if (vl_Extended) {
    const u32 L = vl_DateLen;
    if (L != 2 && L != 5 && L != 8 && L != 10) return GDA_ISO_MALFORMED;
    // Parts are located from the end because the leading ones may be absent. For 2007-06-15 the
    // length is 10 and the dashes are expected at 7 and 4.
    if (!Shape(pl_Date, L, '-', L >= 5 ? L - 3 : kNone, L >= 8 ? L - 6 : kNone)) return GDA_ISO_MALFORMED;
    vl_Day = Digits(pl_Date + L - 2, 2);
    if (L >= 5) vl_Month = Digits(pl_Date + L - 5, 2);
    if (L == 8) vl_Year = Digits(pl_Date, 2), vl_TwoDigitYear = true;
    if (L == 10) vl_Year = Digits(pl_Date, 4);
  } else {
    const u32 L = vl_DateLen;
    if (L != 2 && L != 4 && L != 6 && L != 8) return GDA_ISO_MALFORMED;
    if (!Shape(pl_Date, L, 0, kNone, kNone)) return GDA_ISO_MALFORMED;
    vl_Day = Digits(pl_Date + L - 2, 2);
    if (L >= 4) vl_Month = Digits(pl_Date + L - 4, 2);
    if (L == 6) vl_Year = Digits(pl_Date, 2), vl_TwoDigitYear = true;
    if (L == 8) vl_Year = Digits(pl_Date, 4);
  }
  u32 vl_Hour = 0, vl_Minutes = 0;
  {
    const u32 L = vl_TimeLen;
    const bool vl_Ok = vl_Extended ? ((L == 2 || L == 5 || L == 8) &&
                                      Shape(pl_Time, L, ':', L >= 5 ? 2 : kNone, L >= 8 ? 5 : kNone))
                                   : ((L == 2 || L == 4 || L == 6) && Shape(pl_Time, L, 0, kNone, kNone));
    if (!vl_Ok) return GDA_ISO_MALFORMED;
    vl_Hour = Digits(pl_Time, 2);
    // Seconds, when present, have passed the shape check but are not stored, as dates have minute
    // resolution.
    if (L >= 4) vl_Minutes = Digits(pl_Time + (vl_Extended ? 3 : 2), 2);
  }
  u8 vl_Result = GDA_ISO_OK;
  if (pp_CurrentDateTime != nullptr) {
    if (vl_Year == kNone) vl_Year = pp_CurrentDateTime->Year();
    if (vl_Month == kNone) vl_Month = pp_CurrentDateTime->Month();
    // A two-digit year takes the century of the current date: with 2007 as the current year, 99
    // becomes 2099.
    if (vl_TwoDigitYear) vl_Year += pp_CurrentDateTime->Year() - pp_CurrentDateTime->Year() % 100u;
  } else {
    if (vl_Year == kNone) vl_Year = 0;
    // Month 0 fails the validity check below, so without a current date a text giving only the day
    // is GDA_ISO_INVALID. Year 0 passes, so month and day are enough for GDA_ISO_NO_CURRENT_DATE.
    if (vl_Month == kNone) vl_Month = 0;
    vl_Result = GDA_ISO_NO_CURRENT_DATE;
  }
  t_gda_DateAscii sl_Ascii;
  IntToField(sl_Ascii.v_YearAscii, static_cast<int>(vl_Year));
  IntToField(sl_Ascii.v_MonthAscii, static_cast<int>(vl_Month));
  IntToField(sl_Ascii.v_DayAscii, static_cast<int>(vl_Day));
  IntToField(sl_Ascii.v_HourAscii, static_cast<int>(vl_Hour));
  IntToField(sl_Ascii.v_MinutesAscii, static_cast<int>(vl_Minutes));
  *pp_DateTimeType = vl_Utc ? 0 : 1;
  // gda3_05 rejects years from 4096 on, which the 12-bit field cannot hold, and gda3_08 rejects
  // impossible values such as hour 24.
  if (vl_Year > 9999 || !gda3_05DateAsciiToBitField(&sl_Ascii, pp_Date) || !gda3_08DateBitFieldValidity(pp_Date))
    return GDA_ISO_INVALID;
  return vl_Result;
}
