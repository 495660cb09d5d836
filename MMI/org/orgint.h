// What the organiser module's files share.
#pragma once

#include "lk4date.h"
#include "org.h"
#include "orgcalc.h"
#include "orgdate.h"

// Which entry screen is open.
enum : u8 { SET_TIME = 0, MEMO_TIME = 1, ALARM_TIME = 2, SET_TIMER = 3, SET_DATE = 4, GOTO_DATE = 5 };
enum : u8 { ORG_NB_ALARMS = 3, ORG_SNOOZE_INDEX = 3, ORG_ALARM_RECORD = 14 };
enum : u16 { ORG_BLOCK_WORLD_TIME = 0x1901, ORG_BLOCK_ALARM = 0x1902, ORG_BLOCK_FORMAT = 0x0F5C };

extern u8 gv_DontUpdateTime, DateTimeInputTitle, fDspTimer, fTimeout, gv_OrgInvalid, gv_AmPm;
extern u32 org_sec, sec;
extern char ga_OrgTimeField[6], ga_OrgDateField[50];
// The alarm being shown or edited, beyond the framework's DspAlarm.
extern u8 gv_OrgAlarmCurSelect, gv_OrgAlarmNoDay;
// Check marks of the alarm-day list (0 every day, 1 one-time, 2-8 days).
extern u8 ga_OrgDayMarks[9];

// Stored alarm record (14 bytes).
struct t_OrgAlarm {
  u8 v_Set;
  u8 v_Hrs, v_Mins;
  u8 v_Mode, v_Days, v_Tone;
};
t_OrgAlarm org_ReadAlarm(u8 vp_Index);
// Bars of the charging screens' battery at a battery level (0-20): 1, 2
// and 3 from 5, 10 and 15.
u8 org_ChargingBars(u8 vp_Level);
void org_WriteAlarm(u8 vp_Index, const t_OrgAlarm& rp_Alarm);
