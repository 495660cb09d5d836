// Organiser application: what the drivers call of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// Weekday of a date, 0 Sunday .. 6 Saturday (1 January of year 1 a
// Saturday); 0 for a year outside 1-9999 or a month outside 1-12.
u8 org_GetWhatDay(u16 vp_Year, u8 vp_Month, u8 vp_Day);
// The organiser reloads its alarms (after the date was set).
void Org_ReloadAlarm();
// The 14-byte alarm record vp_Index (its time at byte 2: seconds, minutes,
// hours, 12/24, AM/PM).
void HEE_ReadAlarm(u8* pp_Out, u8 vp_Index);
// Stores a 14-byte alarm record as alarm vp_Index (0-2).
void HEE_WriteAlarm(const u8* pp_In, u8 vp_Index);
// Days of a month (0 for month 0 or above 12), of months 1..Month, of a
// year (0 outside 1-9999) and of years 1..Year: Julian to 1751, 1752 with
// 355 days, Gregorian from 1753.
u8 org_GetDaysOneMonth(u16 Year, u8 Month);
u16 org_GetDaysMonths(u16 Year, u8 Month);
u16 org_GetDaysOneYear(u16 Year);
u32 org_GetDaysYears(u16 Year);
// Snoozes the ringing alarm; plays the alarm melody by the alert setting;
// the handset was switched on by an alarm.
void Org_SaveAlarmSnooze(u8 vp_Minutes);
void Org_PlayMelody(u8 vp_Melody);
bool Org_IsAutopowerOn();

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// organiser module, and its reply rows (row k answers request k).
void org0_0init();
void org0_1bs(const t_mcc* pp_Mcc);
void org0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void org0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool org0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void org0_5task(const t_mcc* pp_Mcc);
enum : u8 { ORG_NB_CNF_ERR = 5 };
extern t_ce ga_org_cnf_err_tab[ORG_NB_CNF_ERR];
// The stopwatch runs; its stops taken; an alarm is sounding.
extern bool fTimerOn;
extern u8 nbStop;
extern u8 gv_alarming;
// Scripts the framework starts.
extern const t_mcc mcc_org_main_menu[], mcc_org_charging_percentage[], mcc_org_charging_error[],
    mcc_org_get_format[], mcc_org_alarm_by_autopower[], mcc_org_alarm_event_ind[], mcc_org_flag_init[],
    mcc_org_send_rtc_init_req[], mcc_org_switch_off[];
