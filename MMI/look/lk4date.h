// Date and time: reading the real-time clock, 12/24-hour forms, date and
// time strings in the user's formats, file time stamps.
#pragma once

#include "rtkgener.h"

typedef struct st_Time {
  u8 seconds, mins, hrs;
  u8 hrs_12_24;  // 0 the hour is in 24-hour form, 1 in 12-hour form
  u8 hrs_AM_PM;  // 0 AM, 1 PM
} Time_t;
typedef struct st_Date {
  u16 year;  // four digits
  u8 month, day;
  u8 weekday;  // 0 Sunday .. 6 Saturday
} Date_t;

enum : u8 { AP_TYPE_XM = 0, AP_TYPE_X = 1, AP_TYPE_xm = 2, AP_TYPE_x = 3, AP_TYPE_HMS = 4, AP_TYPE_HMS_XM = 5,
            AP_TYPE_HMS_X = 6, AP_TYPE_HMS_xm = 7, AP_TYPE_HMS_x = 8 };
enum : u8 { D_TYPE_YMD_SLASH = 0, D_TYPE_YMD_POINT = 1, D_TYPE_YMDW_02 = 2, D_TYPE_YMDW_04 = 3, D_TYPE_MDW = 4,
            D_TYPE_MDY = 5, D_TYPE_MD = 6, D_TYPE_WORLDTIME = 7, D_TYPE_MDW_IDLE = 8, D_TYPE_MDW_IDLE_SUB = 9 };
// Bytes a date or time string may take with its terminator.
enum : u8 { LK_DATE_STRING = 48, LK_TIME_STRING = 16 };

// The user's settings: 0 24-hour / 1 12-hour; 0 day first / 1 year first.
extern u8 DateFormat, TimeFormat;
// The organiser's copy of the current date and time.
extern Date_t Org_SysDate;
extern Time_t Org_SysTime;
// The last date read.
extern u16 CurrentYear;
extern u8 CurrentMonth, CurrentDay;

void RtcGetTime(Time_t* Time);
// The clock holds a date (month and day set); nothing is set by asking.
bool lk_ClockIsSet();
// Sets an unset clock (month or day 0) to 1 January 2000.
void RtcGetDate(Date_t* Date);
void GetSysDate(Date_t* Date);
void GetSysTime(Time_t* Time);
void lk_SetDefaultDate(Date_t* p_Date);
// Format 1: 24-hour to 12-hour form; 0: 12-hour to 24-hour form.
void lk_ChangeTimeFormat(Time_t* Time, u8 Format);
// p_Str holds LK_TIME_STRING bytes; Time null: the current time; Format 2:
// the user's setting.
void lk_GetTimeString(char* p_Str, const Time_t* Time, u8 Format, u8 AmPmType);
// p_Str holds LK_DATE_STRING bytes; Date null: the current date; Format 2
// or 3: the user's setting (3 also shortens a Chinese weekday name).
void lk_GetDateString(char* p_Str, const Date_t* Date, u8 Format, u8 Type);
// Unpacks a 4-byte packed date (big-endian).
void lk_ChangeDatationToDateTime(const char* p_Datation, Date_t* p_Date, Time_t* p_Time);
// Weekday (0 Sunday) and month (1 January) names in the current language.
const char* GetWhatdayString(u8 day);
const char* GetMonthString(u8 month);
// The current text language is a Chinese one.
bool lk_IsChineseText();
