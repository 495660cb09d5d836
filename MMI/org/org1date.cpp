// Calendar (Julian to 1751, 1752 with 355 days, Gregorian from 1753),
// typed time and date checks, snooze and daylight-saving steps, alarm days
// and the world-time record.
#include <cstdio>
#include <cstring>

#include "org.h"
#include "orgdate.h"

namespace {

// Works out month lengths, day counts and weekdays across a calendar change, and checks or steps
// dates and times with them. The month sums, the date check and the day steps all take their
// lengths from org_GetDaysOneMonth, which asks this leap rule: 1700 is a leap year, 1900 is not.
// Other functions turn alarm days and the world-time record into their stored form and back, and
// format or split text. Only org1_2strtok keeps state between calls.
bool Leap(u16 y) {
  if (y <= 1752) return y % 4 == 0;
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
// Gregorian leap years 1..y by the rule alone.
u32 GregorianLeaps(u32 y) { return y / 4 - y / 100 + y / 400; }

// A decimal field of 1 to vp_Max digits; false for anything else.
bool Number(const char* s, size_t n, size_t vp_Max, u32* pp_Out) {
  // The digit limit, 2 or 4 in the callers, also keeps v from overflowing.
  if (n == 0 || n > vp_Max) return false;
  u32 v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + static_cast<u32>(s[i] - '0');
  }
  *pp_Out = v;
  return true;
}

// Splits s (n bytes) at c into up to vp_Count fields.
size_t Split(const char* s, size_t n, char c, const char** pp_At, size_t* pp_Len, size_t vp_Count) {
  size_t k = 0, start = 0;
  // Going on to i == n closes the last field, and testing that first avoids reading s[n]. Empty
  // fields are kept with length 0, which Number refuses.
  for (size_t i = 0; i <= n; ++i) {
    if (i == n || s[i] == c) {
      if (k == vp_Count) return vp_Count + 1;
      pp_At[k] = s + start;
      pp_Len[k++] = i - start;
      start = i + 1;
    }
  }
  return k;
}

void NextDay(Date_t* d) {
  if (d->day < org_GetDaysOneMonth(d->year, d->month)) {
    ++d->day;
    return;
  }
  d->day = 1;
  if (d->month < 12) {
    ++d->month;
    return;
  }
  d->month = 1;
  d->year = d->year >= 9999 ? 0 : static_cast<u16>(d->year + 1);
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
    d->year = d->year == 0 ? 9999 : static_cast<u16>(d->year - 1);
  }
  // Must come last, as the length is that of the month just stepped to: back from 1 March 2024
  // gives 29.
  d->day = org_GetDaysOneMonth(d->year, d->month);
}

}  // namespace

u8 org_GetDaysOneMonth(u16 Year, u8 Month) {
  static constexpr u8 k_Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month == 0 || Month > 12) return 0;
  if (Month == 2) {
    if (Year == 0 || Year > 9999) return 31;
    return Leap(Year) ? 29 : 28;
  }
  // Eleven days fewer than the usual 30, in step with the 355 days of the year (366 - 11).
  if (Year == 1752 && Month == 9) return 19;
  return k_Days[Month - 1];
}

u16 org_GetDaysMonths(u16 Year, u8 Month) {
  u16 n = 0;
  for (u8 m = 1; m <= Month && m <= 12; ++m) n = static_cast<u16>(n + org_GetDaysOneMonth(Year, m));
  return n;
}

u16 org_GetDaysOneYear(u16 Year) {
  if (Year < 1 || Year > 9999) return 0;
  if (Year == 1752) return 355;
  return Leap(Year) ? 366 : 365;
}

u32 org_GetDaysYears(u16 Year) {
  if (Year > 9999) Year = 9999;
  if (Year <= 1751) return 365u * Year + Year / 4u;
  const u32 to1752 = 365u * 1751 + 1751 / 4 + 355;
  // Subtracting the count for 1752 leaves the leap days after it: for 1756 that is 426 - 425 = 1.
  return to1752 + 365u * (Year - 1752u) + GregorianLeaps(Year) - GregorianLeaps(1752);
}

// Returns 0 for Sunday to 6 for Saturday, and also 0 for a bad year or month. 1 January 2024 adds
// up to 738900, which leaves 1, a Monday.
u8 org_GetWhatDay(u16 vp_Year, u8 vp_Month, u8 vp_Day) {
  if (vp_Year < 1 || vp_Year > 9999 || vp_Month < 1 || vp_Month > 12) return 0;
  const u32 days = org_GetDaysYears(static_cast<u16>(vp_Year - 1)) + 6 +
                   org_GetDaysMonths(vp_Year, static_cast<u8>(vp_Month - 1)) + vp_Day + 6;  // Day - 1, mod 7
  return static_cast<u8>(days % 7);
}

// Reads five characters at most and writes the outputs only on success. In 12-hour form 12 AM
// becomes 0, 12 PM stays 12 and 7 PM becomes 19.
bool org_ParseTime(const char* pp_Text, u8 vp_TimeFormat, u8 vp_AmPm, u8* pp_Hrs, u8* pp_Mins) {
  if (pp_Text == nullptr) return false;
  const size_t n = strnlen(pp_Text, 5);
  const char* at[2];
  size_t len[2];
  u32 h = 0, m = 0;
  if (Split(pp_Text, n, ':', at, len, 2) != 2 || !Number(at[0], len[0], 2, &h) || !Number(at[1], len[1], 2, &m))
    return false;
  if (m > 59) return false;
  if (vp_TimeFormat == 0) {
    if (h > 23) return false;
  } else {
    if (h < 1 || h > 12) return false;
    if (vp_AmPm == 0 && h == 12) h = 0;
    else if (vp_AmPm != 0 && h < 12) h += 12;
  }
  *pp_Hrs = static_cast<u8>(h);
  *pp_Mins = static_cast<u8>(m);
  return true;
}

bool org_ParseDate(const char* pp_Text, u8 vp_DateFormat, Date_t* pp_Date) {
  if (pp_Text == nullptr) return false;
  const size_t n = strnlen(pp_Text, 49);
  const char* at[3];
  size_t len[3];
  u32 f[3];
  if (Split(pp_Text, n, '/', at, len, 3) != 3) return false;
  for (int i = 0; i < 3; ++i)
    if (!Number(at[i], len[i], 4, &f[i])) return false;
  // Format 1 is year/month/day, any other day/month/year; the month is in the middle either way.
  const u32 y = vp_DateFormat == 1 ? f[0] : f[2], m = f[1], d = vp_DateFormat == 1 ? f[2] : f[0];
  if (y < 1990 || y > 2029 || m < 1 || m > 12) return false;
  if (d < 1 || d > org_GetDaysOneMonth(static_cast<u16>(y), static_cast<u8>(m))) return false;
  pp_Date->year = static_cast<u16>(y);
  pp_Date->month = static_cast<u8>(m);
  pp_Date->day = static_cast<u8>(d);
  pp_Date->weekday = org_GetWhatDay(pp_Date->year, pp_Date->month, pp_Date->day);
  return true;
}

// Carries one hour at most, so the minutes must add up to less than 120. 23:55 plus 10 gives 65,
// hence 00:05 on the next day.
void org_AddSnooze(Date_t* pp_Date, Time_t* pp_Time, u8 vp_Mins) {
  const u32 m = pp_Time->mins + vp_Mins;
  if (m >= 60) {
    if (pp_Time->hrs >= 23) {
      pp_Time->hrs = 0;
      NextDay(pp_Date);
    } else {
      ++pp_Time->hrs;
    }
  }
  pp_Time->mins = static_cast<u8>(m % 60);
}

void org_StepHour(Date_t* pp_Date, Time_t* pp_Time, bool vp_Forward) {
  if (vp_Forward) {
    if (pp_Time->hrs >= 23) {
      pp_Time->hrs = 0;
      NextDay(pp_Date);
    } else {
      ++pp_Time->hrs;
    }
  } else if (pp_Time->hrs == 0) {
    pp_Time->hrs = 23;
    PreviousDay(pp_Date);
  } else {
    --pp_Time->hrs;
  }
  pp_Date->weekday = org_GetWhatDay(pp_Date->year, pp_Date->month, pp_Date->day);
}

// Mark 0 wins over mark 1, and both win over the single days, where mark 2 + i sets bit i: marks 2
// and 4 give 5. No mark at all raises *pp_NoDay.
void org_DaysFromMarks(const u8 pp_Marks[9], u8* pp_Mode, u8* pp_Days, u8* pp_NoDay) {
  *pp_NoDay = 0;
  if (pp_Marks[0] != 0) {
    *pp_Mode = 1, *pp_Days = 0xFF;
    return;
  }
  if (pp_Marks[1] != 0) {
    *pp_Mode = 2, *pp_Days = 0;
    return;
  }
  u8 days = 0;
  for (u8 i = 0; i < 7; ++i)
    if (pp_Marks[2 + i] != 0) days = static_cast<u8>(days | 1u << i);
  *pp_Mode = 1, *pp_Days = days;
  if (days == 0) *pp_NoDay = 1;
}

void org_MarksFromDays(u8 vp_Mode, u8 vp_Days, u8 pp_Marks[9]) {
  std::memset(pp_Marks, 0, 9);
  if (vp_Mode == 2) {
    pp_Marks[1] = 1;
    return;
  }
  bool all = true;
  for (u8 i = 0; i < 7; ++i) {
    pp_Marks[2 + i] = (vp_Days >> i & 1) != 0;
    all = all && pp_Marks[2 + i];
  }
  // Seven marked days also show mark 0, so 0x7F and 0xFF give the same marks.
  pp_Marks[0] = all;
}

void org_DecodeWorldTime(const u8 pp_Rec[ORG_WT_RECORD], u8* pp_Home, u8 pp_Dst[ORG_NB_CITIES]) {
  *pp_Home = pp_Rec[0] < ORG_NB_CITIES ? pp_Rec[0] : 0;
  for (u8 i = 0; i < ORG_WT_OLD_FLAGS; ++i) pp_Dst[i] = pp_Rec[1 + i] != 0;
  // Cities past the old flags are packed as bits in one byte, which counts only if the mark
  // follows it; otherwise they are read as off.
  const bool extra = pp_Rec[1 + ORG_WT_OLD_FLAGS + 1] == ORG_WT_EXTRA_MARK;
  for (u8 i = ORG_WT_OLD_FLAGS; i < ORG_NB_CITIES; ++i)
    pp_Dst[i] = extra && (pp_Rec[1 + ORG_WT_OLD_FLAGS] >> (i - ORG_WT_OLD_FLAGS) & 1) != 0;
}

void org_EncodeWorldTime(u8 vp_Home, const u8 pp_Dst[ORG_NB_CITIES], u8 pp_Rec[ORG_WT_RECORD]) {
  std::memset(pp_Rec, 0, ORG_WT_RECORD);
  pp_Rec[0] = vp_Home < ORG_NB_CITIES ? vp_Home : 0;
  for (u8 i = 0; i < ORG_WT_OLD_FLAGS; ++i) pp_Rec[1 + i] = pp_Dst[i] != 0;
  u8 bits = 0;
  for (u8 i = ORG_WT_OLD_FLAGS; i < ORG_NB_CITIES; ++i)
    if (pp_Dst[i] != 0) bits = static_cast<u8>(bits | 1u << (i - ORG_WT_OLD_FLAGS));
  pp_Rec[1 + ORG_WT_OLD_FLAGS] = bits;
  pp_Rec[1 + ORG_WT_OLD_FLAGS + 1] = ORG_WT_EXTRA_MARK;
}

// In 10 ms mode sec counts hundredths: 123456 gives 00:20:34.56. Hours wrap after 255, so str
// needs up to 13 bytes with the terminator.
void kcp_ChangeSecToTimeStr(char* str, u32 sec, u8 mode) {
  if (str == nullptr) return;
  if (mode == KCP_TIMEMODE_10MS) {
    const u32 s = sec / 100;
    std::sprintf(str, "%02u:%02u:%02u.%02u", static_cast<unsigned>(static_cast<u8>(s / 3600)),
                 static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60), static_cast<unsigned>(sec % 100));
    return;
  }
  std::sprintf(str, "%02u:%02u:%02u", static_cast<unsigned>(static_cast<u8>(sec / 3600)),
               static_cast<unsigned>(sec / 60 % 60), static_cast<unsigned>(sec % 60));
}

// Cuts the caller's string in place and remembers the rest in one static pointer, so two strings
// cannot be split in turns. Pass null to go on; runs of separators count as one.
char* org1_2strtok(char* p_s1, const char* p_s2) {
  static char* p_saves1;
  if (p_s1 != nullptr) p_saves1 = p_s1;
  if (p_saves1 == nullptr || p_s2 == nullptr) return nullptr;
  char* s = p_saves1 + std::strspn(p_saves1, p_s2);
  if (*s == '\0') {
    p_saves1 = nullptr;
    return nullptr;
  }
  char* e = s + std::strcspn(s, p_s2);
  if (*e != '\0') *e++ = '\0';
  else e = nullptr;
  p_saves1 = e;
  return s;
}
