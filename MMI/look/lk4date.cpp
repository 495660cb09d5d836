// Date and time: the clock read, the default date of an unset clock,
// 12/24-hour conversion, date and time strings, file time stamps.
#include "lk4date.h"

#include <cstdio>
#include <cstring>

#include "gda.h"
#include "hcl.h"
#include "look.h"
#include "org.h"
#include "rtke.h"
#include "settings.h"

// Reads the real-time clock, turns its fields into the date and time records of the interface, and
// formats those records as text or packs them into 32 bits. Most reads go through ReadClock, which
// refuses task 0. Reading the date can also write: when the clock reports month or day 0,
// RtcGetDate fills in a default and sends it back to the clock. The string functions work on a
// local copy, taken from the caller or, given null, from the clock, and resolve the user's format
// setting before they choose a layout.
u8 DateFormat, TimeFormat;
Date_t Org_SysDate;
Time_t Org_SysTime;
u16 CurrentYear;
u8 CurrentMonth, CurrentDay;
u8 dbgYear, dbgMonth, dbgDay, dbgHour, dbgMin;

namespace {

enum : u8 { MMS_TASK = 27, MMI_TASK = 15, MMI_SERVICE_TASK = 16, CLK_PROCESS = 33, MMI_PROCESS = 51,
            TXT_LANG_CHINESE_S = 1, TXT_LANG_CHINESE_T = 2 };
enum : u16 { TXT_MONTH_BASE = 773, TXT_WEEKDAY_BASE = 788, DEFAULT_YEAR = 2000, STAMP_YEAR_BASE = 1980,
             STAMP_YEAR_LAST = 2043 };
constexpr char k_Day[] = "日";
// The weekday names of the Chinese rows share a two-character prefix.
constexpr size_t k_WeekdayPrefix = 6;

// Task 0 (the idle task, the host's test thread) has no access to the clock
// driver: from there nothing is read or set.
bool HaveClock() { return RtkCurrentTask() != 0; }

// The clock read; from the multimedia task, with the framework's two tasks
// held still around it. False without a clock (the record stays zero).
bool ReadClock(t_ClkDateTime* pp_Now) {
  if (!HaveClock()) return false;
  const bool vl_Mms = RtkCurrentTask() == MMS_TASK;
  if (vl_Mms) {
    // MMI_TASK is the first to stop and the last to run again, so the two resumes below mirror
    // this order. Other tasks read without suspending anything.
    RtkSuspendTask(MMI_TASK);
    RtkSuspendTask(MMI_SERVICE_TASK);
  }
  RtcGetTimeAndDate(pp_Now);
  if (vl_Mms) {
    RtkResumeTask(MMI_SERVICE_TASK);
    RtkResumeTask(MMI_TASK);
  }
  return true;
}

// The clock gives only two digits, so 50 is the pivot: 50 becomes 1950, 99 becomes 1999, 0 becomes
// 2000 and 49 becomes 2049.
u16 FourDigitYear(u8 vp_Year) { return static_cast<u16>(vp_Year >= 50 ? 1900 + vp_Year : 2000 + vp_Year); }

// 1 January 2000 at the current hour and minute, sent to the clock.
void SetClockToDefault() {
  if (!HaveClock()) return;
  // The hour and minute are read back first so that setting the date does not reset the time of
  // day. RtcGetTime also refreshes dbgHour and dbgMin here.
  Time_t sl_Time{};
  RtcGetTime(&sl_Time);
  t_clk_MobiTimeDateSetupReq sl_Req{};
  sl_Req.s_DateTime = gda_MakeDate(DEFAULT_YEAR, 1, 1, sl_Time.hrs, sl_Time.mins);
  sl_Req.s_TimeZone = gda_MakeZone(false, 0);
  rtk_SendMsg(rtk_MakeIdentity(0, MMI_PROCESS), rtk_MakeIdentity(0, CLK_PROCESS), MOBI_CLK_TIME_DATE_SETUP_REQ,
              sl_Req);
}

// The record is filled even when there is no clock to set, because SetClockToDefault then just
// returns.
void SetDefault(Date_t* pp_Date) {
  pp_Date->year = DEFAULT_YEAR;
  pp_Date->month = 1;
  pp_Date->day = 1;
  pp_Date->weekday = org_GetWhatDay(DEFAULT_YEAR, 1, 1);
  SetClockToDefault();
}

// Names for a date string: the full names in Chinese, three bytes otherwise.
struct Names {
  char wd[12], mn[12];
};
void Copy(char* pp_Out, size_t vp_Size, const char* pp_Text, size_t vp_Max) {
  // Null counts as empty text. The cut is made in bytes, first to vp_Max and then to the buffer:
  // "Monday" with a maximum of 3 gives "Mon". vp_Size must be at least 1, since the terminator
  // needs a byte.
  size_t n = pp_Text ? std::strlen(pp_Text) : 0;
  if (n > vp_Max) n = vp_Max;
  if (n >= vp_Size) n = vp_Size - 1;
  std::memcpy(pp_Out, pp_Text ? pp_Text : "", n);
  pp_Out[n] = '\0';
}
Names MakeNames(const Date_t& rp_Date, bool vp_Chinese, bool vp_ShortWeekday) {
  Names s{};
  const size_t vl_Max = vp_Chinese ? sizeof s.wd - 1 : 3;
  Copy(s.wd, sizeof s.wd, GetWhatdayString(rp_Date.weekday), vl_Max);
  Copy(s.mn, sizeof s.mn, GetMonthString(rp_Date.month), vl_Max);
  // The regions overlap, hence memmove, and the extra byte moves the terminator. A 9-byte name
  // keeps its last 3 bytes; a name of 6 bytes or fewer stays whole rather than becoming empty.
  if (vp_Chinese && vp_ShortWeekday && std::strlen(s.wd) > k_WeekdayPrefix)
    std::memmove(s.wd, s.wd + k_WeekdayPrefix, std::strlen(s.wd) - k_WeekdayPrefix + 1);
  return s;
}

}  // namespace

bool lk_IsChineseText() { return gv_TextLanguage == TXT_LANG_CHINESE_S || gv_TextLanguage == TXT_LANG_CHINESE_T; }

// Weekdays count from 0 and months from 1, so day 0 is text 788 while month 1 is text 774. Values
// out of range give an empty string, not null.
const char* GetWhatdayString(u8 day) { return day < 7 ? lk_get_text(TXT_WEEKDAY_BASE + day) : ""; }
const char* GetMonthString(u8 month) {
  return month >= 1 && month <= 12 ? lk_get_text(TXT_MONTH_BASE + month) : "";
}

void RtcGetTime(Time_t* Time) {
  // Without a clock the zeroed record yields 00:00. The result is in 24-hour form, as hrs_12_24 is
  // cleared, and its seconds stay 0.
  t_ClkDateTime sl_Now{};
  ReadClock(&sl_Now);
  *Time = Time_t{};
  Time->hrs = sl_Now.v_Hour;
  Time->mins = sl_Now.v_Minute;
  dbgHour = sl_Now.v_Hour;
  dbgMin = sl_Now.v_Minute;
}

bool lk_ClockIsSet() {
  t_ClkDateTime sl_Now{};
  return ReadClock(&sl_Now) && sl_Now.v_Month != 0 && sl_Now.v_Date != 0;
}

void RtcGetDate(Date_t* Date) {
  t_ClkDateTime sl_Now{};
  // Task 0 gets an all-zero date, and the debug and Current values keep what the last successful
  // read left.
  if (!ReadClock(&sl_Now)) {
    *Date = Date_t{};
    return;
  }
  dbgYear = sl_Now.v_Year;
  dbgMonth = sl_Now.v_Month;
  dbgDay = sl_Now.v_Date;
  if (sl_Now.v_Month == 0 || sl_Now.v_Date == 0) {
    SetDefault(Date);
  } else {
    Date->year = FourDigitYear(sl_Now.v_Year);
    Date->month = sl_Now.v_Month;
    Date->day = sl_Now.v_Date;
    Date->weekday = org_GetWhatDay(Date->year, Date->month, Date->day);
  }
  // These follow the date handed out, so after a default they hold 1 January 2000, while the dbg
  // values keep the raw clock fields.
  CurrentYear = Date->year;
  CurrentMonth = Date->month;
  CurrentDay = Date->day;
}

void GetSysDate(Date_t* Date) { *Date = Org_SysDate; }
void GetSysTime(Time_t* Time) { *Time = Org_SysTime; }

void lk_SetDefaultDate(Date_t* p_Date) {
  // One zero field replaces the whole date, and SetDefault also sends the default to the clock, so
  // this call changes more than the caller's record.
  if (p_Date->year == 0 || p_Date->month == 0 || p_Date->day == 0) SetDefault(p_Date);
}

void lk_ChangeTimeFormat(Time_t* Time, u8 Format) {
  // The hrs_12_24 mark makes a repeated call harmless. Going to 12-hour form, 0 becomes 12 AM, 12
  // stays 12 PM and 13 becomes 1 PM; the other branch reverses this. A record whose hrs_AM_PM is
  // neither 0 nor 1 is left unchanged.
  if (Format == 1 && Time->hrs_12_24 == 0) {
    Time->hrs_AM_PM = Time->hrs >= 12 ? 1 : 0;
    if (Time->hrs == 0) Time->hrs = 12;
    else if (Time->hrs > 12) Time->hrs = static_cast<u8>(Time->hrs - 12);
    Time->hrs_12_24 = 1;
  } else if (Format == 0 && Time->hrs_12_24 == 1) {
    if (Time->hrs_AM_PM == 1) {
      if (Time->hrs != 12) Time->hrs = static_cast<u8>(Time->hrs + 12);
    } else if (Time->hrs_AM_PM == 0) {
      if (Time->hrs == 12) Time->hrs = 0;
    } else {
      return;
    }
    Time->hrs_12_24 = 0;
  }
}

void lk_GetTimeString(char* p_Str, const Time_t* Time, u8 Format, u8 AmPmType) {
  if (p_Str == nullptr) return;
  Time_t t{};
  if (Time) t = *Time;
  else RtcGetTime(&t);
  if (Format == 2) Format = TimeFormat;
  if (Format == 0) {
    // The copy may arrive in 12-hour form, so it is converted before printing; the caller's record
    // is not touched.
    lk_ChangeTimeFormat(&t, 0);
    if (AmPmType == AP_TYPE_HMS) std::snprintf(p_Str, LK_TIME_STRING, "%02d:%02d:%02d", t.hrs, t.mins, t.seconds);
    else std::snprintf(p_Str, LK_TIME_STRING, "%02d:%02d", t.hrs, t.mins);
    return;
  }
  if (Format != 1 || AmPmType > AP_TYPE_HMS_x) return;
  lk_ChangeTimeFormat(&t, 1);
  static const char* const k_Pm[] = {"PM", "P", "pm", "p"};
  static const char* const k_Am[] = {"AM", "A", "am", "a"};
  // Types 0 to 3 index the suffix tables directly, AP_TYPE_HMS takes entry 0, and 5 to 8 map to 0
  // to 3. Type 7, for example, gives entry 2, "pm" or "am". The range check above keeps the index
  // within the tables.
  const u8 vl_Suffix = AmPmType < AP_TYPE_HMS ? AmPmType : AmPmType == AP_TYPE_HMS ? 0 : AmPmType - AP_TYPE_HMS_XM;
  const char* pl_Suffix = t.hrs_AM_PM == 1 ? k_Pm[vl_Suffix] : k_Am[vl_Suffix];
  if (AmPmType < AP_TYPE_HMS) std::snprintf(p_Str, LK_TIME_STRING, "%d:%02d%s", t.hrs, t.mins, pl_Suffix);
  else std::snprintf(p_Str, LK_TIME_STRING, "%d:%02d:%02d%s", t.hrs, t.mins, t.seconds, pl_Suffix);
}

void lk_GetDateString(char* p_Str, const Date_t* Date, u8 Format, u8 Type) {
  if (p_Str == nullptr) return;
  Date_t d{};
  if (Date) d = *Date;
  else RtcGetDate(&d);
  // This has to be noted before the next line replaces Format with the user's setting.
  const bool vl_Short = Format == 3;
  if (Format == 2 || Format == 3) Format = DateFormat;
  if (Format > 1) return;
  const bool zh = lk_IsChineseText();
  const Names n = MakeNames(d, zh, vl_Short);
  const int y = d.year, m = d.month, dd = d.day;
  char* s = p_Str;
  const size_t k = LK_DATE_STRING;
  const bool dayFirst = Format == 0;
  switch (Type) {
    case D_TYPE_YMD_SLASH:
      dayFirst ? std::snprintf(s, k, "%02d/%02d/%04d", dd, m, y) : std::snprintf(s, k, "%04d/%02d/%02d", y, m, dd);
      break;
    case D_TYPE_YMD_POINT:
      dayFirst ? std::snprintf(s, k, "%02d.%02d.%04d", dd, m, y) : std::snprintf(s, k, "%04d.%02d.%02d", y, m, dd);
      break;
    case D_TYPE_YMDW_02:
      if (zh)
        dayFirst ? std::snprintf(s, k, "%s %d%s %s", n.wd, dd, k_Day, n.mn)
                 : std::snprintf(s, k, "%s %s %d%s", n.wd, n.mn, dd, k_Day);
      else
        dayFirst ? std::snprintf(s, k, "%s %02d %s", n.wd, dd, n.mn) : std::snprintf(s, k, "%s %02d %s", n.mn, dd, n.wd);
      break;
    case D_TYPE_YMDW_04:
      dayFirst ? std::snprintf(s, k, "%s %02d %s %04d", n.wd, dd, n.mn, y)
               : std::snprintf(s, k, "%04d %s %02d %s", y, n.mn, dd, n.wd);
      break;
    case D_TYPE_MDW:
      dayFirst ? std::snprintf(s, k, "%s %02d %s", n.wd, dd, n.mn) : std::snprintf(s, k, "%s %02d/%02d", n.wd, m, dd);
      break;
    case D_TYPE_MDY:
      if (zh)
        dayFirst ? std::snprintf(s, k, "%02d %02d %04d", dd, m, y) : std::snprintf(s, k, "%04d %02d %02d", y, m, dd);
      else
        dayFirst ? std::snprintf(s, k, "%02d %s %04d", dd, n.mn, y) : std::snprintf(s, k, "%04d %s %02d", y, n.mn, dd);
      break;
    case D_TYPE_MD:
      dayFirst ? std::snprintf(s, k, "%02d %s", dd, n.mn) : std::snprintf(s, k, "%s %d", n.mn, dd);
      break;
    case D_TYPE_WORLDTIME:
      // This layout wants the shortened weekday whatever Format asked for, so the names are built
      // a second time.
      if (zh) {
        const Names sn = MakeNames(d, true, true);
        std::snprintf(s, k, "%s%d%s%s", sn.mn, dd, k_Day, sn.wd);
      } else {
        dayFirst ? std::snprintf(s, k, "%s %02d %s", n.wd, dd, n.mn) : std::snprintf(s, k, "%s %02d %s", n.mn, dd, n.wd);
      }
      break;
    case D_TYPE_MDW_IDLE:
      if (!dayFirst) std::snprintf(s, k, "%s %02d%s %s", n.mn, dd, k_Day, n.wd);
      break;
    case D_TYPE_MDW_IDLE_SUB:
      if (!dayFirst) std::snprintf(s, k, "%02d/%02d %s", m, dd, n.wd);
      break;
    default: break;
  }
}

void lk_ChangeDatationToDateTime(const char* p_Datation, Date_t* p_Date, Time_t* p_Time) {
  const u8* b = reinterpret_cast<const u8*>(p_Datation);
  *p_Date = Date_t{};
  *p_Time = Time_t{};
  // The layout is 12 bits of year, 4 of month, 5 of day, 5 of hour and 6 of minute. Bytes 7D 43 2B
  // 5E give 2004, month 3, day 5, 13:30. Weekday and seconds are not in the packed form and stay
  // 0.
  p_Date->year = static_cast<u16>(b[0] * 16 + (b[1] >> 4));
  p_Date->month = b[1] & 0x0F;
  p_Date->day = b[2] >> 3;
  p_Time->hrs = static_cast<u8>(((b[2] & 7) << 2) + (b[3] >> 6));
  p_Time->mins = b[3] & 0x3F;
}

// The year field holds six bits: from 2044 it would run into the month, so
// those years give no stamp.
u32 RtcGetDateNTime32Bit() {
  // A result of 0 means no stamp. The multimedia task is turned away here, so the read below needs
  // no task suspension.
  if (RtkCurrentTask() == MMS_TASK || !HaveClock()) return 0;
  t_ClkDateTime sl_Now{};
  RtcGetTimeAndDate(&sl_Now);
  const u32 y = FourDigitYear(sl_Now.v_Year);
  if (sl_Now.v_Hour >= 24 || sl_Now.v_Minute >= 60 || y <= STAMP_YEAR_BASE || y > STAMP_YEAR_LAST ||
      sl_Now.v_Month >= 13 || sl_Now.v_Date >= 32)
    return 0;
  // Hour sits at bit 0, minute at 5, year at 16, month at 22 and day at 27. For 5 March 2004,
  // 13:30, the year field is 24 and the stamp is 0x28D803CD.
  return (y - STAMP_YEAR_BASE) << 16 | static_cast<u32>(sl_Now.v_Month) << 22 |
         static_cast<u32>(sl_Now.v_Date) << 27 | static_cast<u32>(sl_Now.v_Minute) << 5 | sl_Now.v_Hour;
}
