// Organiser's date arithmetic, typed time and date checks, snooze and
// daylight-saving steps, alarm days, and the stored world-time record.
#pragma once

#include "lk4date.h"
#include "org.h"
#include "rtkgener.h"


// A typed "HH:MM" (first 5 characters): in 12-hour form (vp_TimeFormat 1)
// hours 1-12 turned into 24-hour form by vp_AmPm (1 PM); false when refused.
bool org_ParseTime(const char* pp_Text, u8 vp_TimeFormat, u8 vp_AmPm, u8* pp_Hrs, u8* pp_Mins);
// A typed date split at "/": year first for vp_DateFormat 1, else day
// first; years 1990-2029; the weekday is set. False when refused.
bool org_ParseDate(const char* pp_Text, u8 vp_DateFormat, Date_t* pp_Date);
// The date and time vp_Mins (below 60) later, over day, month and year ends.
void org_AddSnooze(Date_t* pp_Date, Time_t* pp_Time, u8 vp_Mins);
// One hour forward or back, over day, month and year ends (9999 <-> 0).
void org_StepHour(Date_t* pp_Date, Time_t* pp_Time, bool vp_Forward);

// Day-list marks (0 every day, 1 one-time, 2-8 Sunday..Saturday) to the
// alarm mode (1 repeat, 2 one-time) and day bits; *pp_NoDay when none set.
void org_DaysFromMarks(const u8 pp_Marks[9], u8* pp_Mode, u8* pp_Days, u8* pp_NoDay);
// The reverse, for the check marks of the day list.
void org_MarksFromDays(u8 vp_Mode, u8 vp_Days, u8 pp_Marks[9]);

// World-time record (28 bytes): home city, flags of cities 0-22, and in
// its first spare byte the flags of cities 23-29 (bit k = city 23 + k),
// valid when the second spare byte holds ORG_WT_EXTRA_MARK. Older images
// read the first 24 bytes only.
enum : u8 { ORG_NB_CITIES = 30, ORG_WT_RECORD = 28, ORG_WT_OLD_FLAGS = 23, ORG_WT_EXTRA_MARK = 0xA5 };
void org_DecodeWorldTime(const u8 pp_Rec[ORG_WT_RECORD], u8* pp_Home, u8 pp_Dst[ORG_NB_CITIES]);
void org_EncodeWorldTime(u8 vp_Home, const u8 pp_Dst[ORG_NB_CITIES], u8 pp_Rec[ORG_WT_RECORD]);

// "%02d:%02d:%02d" of seconds (mode 0) or ".%02d" more of hundredths (1).
enum : u8 { KCP_TIMEMODE_SEC = 0, KCP_TIMEMODE_10MS = 1 };
void kcp_ChangeSecToTimeStr(char* str, u32 sec, u8 mode);
// strtok with its own saved position.
char* org1_2strtok(char* p_s1, const char* p_s2);
