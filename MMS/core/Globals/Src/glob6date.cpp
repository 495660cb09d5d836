// Stored time stamps to and from seconds since 1970-01-01 00:00:00.
#include "glob0int.h"

namespace {

enum : u32 { DAY = 86400, YEAR = 365 * DAY, LEAP_YEAR = 366 * DAY };

u32 YearSeconds(MDword vp_Year) { return isLeapYear(vp_Year) ? LEAP_YEAR : YEAR; }

// Entry m is the number of days before month m + 1, and entry 12 is the length of the year.
const u16* CumulativeDays(MDword vp_Year) {
  return isLeapYear(vp_Year) ? uCumulativeDaysInPrevMonthInLeapYear : uCumulativeDaysInPrevMonthInNonLeapYear;
}

}  // namespace

MBool isLeapYear(MDword year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? MTrue : MFalse; }

// A null apDateTime succeeds and leaves *aTime untouched. 1970-03-01 00:00:00 gives 59 * 86400 =
// 5097600.
V3_ESTATUS TIM_ConvertDateToSeconds(TIMESTAMP* aTime, const MM_S_TIME_STAMP* apDateTime) {
  if (aTime == nullptr) return V3_EBadArgument;
  if (apDateTime == nullptr) return V3_ENoError;
  // Month 0 is a null time stamp's: it has no entry in the tables.
  if (apDateTime->month == 0) return V3_EBadArgument;
  u32 s = 0;
  for (MDword y = 1970; y < apDateTime->year; ++y) s += YearSeconds(y);
  // A month of 13 or more takes entry 12, the whole year, and so counts as January of the next
  // year.
  const u32 vl_Month = apDateTime->month >= 13 ? 12 : apDateTime->month - 1u;
  s += DAY * CumulativeDays(apDateTime->year)[vl_Month];
  s += DAY * (static_cast<u32>(apDateTime->day) - 1u);
  s += 3600u * apDateTime->hour + 60u * apDateTime->min + apDateTime->sec;
  *aTime = s;
  return V3_ENoError;
}

void TIM_ConvertTimeStamp(MM_S_TIME_STAMP* apDateTime, TIMESTAMP aTime) {
  if (apDateTime == nullptr) return;
  MDword y = 1970;
  u32 s = aTime;
  while (s >= YearSeconds(y)) s -= YearSeconds(y++);
  const u16* c = CumulativeDays(y);
  // Counts from 1, so the search below takes the first month whose end is not before this day. In
  // a common year, day 59 is February 28 and day 60 has 59 days before it, which makes it March 1.
  const u32 vl_DayOfYear = s / DAY + 1;
  u32 m = 0;
  while (m < 11 && !(c[m] <= vl_DayOfYear && c[m + 1] >= vl_DayOfYear)) ++m;
  // Leaves the seconds since the month began.
  s -= DAY * c[m];
  apDateTime->year = static_cast<u16>(y);
  apDateTime->month = static_cast<u8>(m + 1);
  apDateTime->day = static_cast<u8>(s / DAY + 1);
  s %= DAY;
  apDateTime->hour = static_cast<u8>(s / 3600);
  apDateTime->min = static_cast<u8>(s / 60 % 60);
  apDateTime->sec = static_cast<u8>(s % 60);
}
