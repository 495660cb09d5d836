// Real-time clock and alarms: the process CLK (33, task 11) keeps the date
// in the power chip's seconds counter (seconds since 2007-01-01 00:00:00),
// answers time requests, sets date, time and zone, and runs the
// organiser's alarm list (section 25) and the single alarm each client
// programs with MOBI_CLK_ALARM_SETUP_REQ: every minute it reports what is
// due to its owner and programs the chip's alarm counter with the earliest
// alarm to come. The RTC_ functions are called by the organiser in its task.
#pragma once

#include "gda.h"
#include "rtke.h"
#include "tffsal.h"  // t_ClkDateTime

enum : t_OperationType {
  MOBI_CLK_TIME_DATE_SETUP_REQ = 0x2100,
  MOBI_CLK_TIME_DATE_SETUP_CNF = 0x2101,
  MOBI_CLK_TIME_DATE_SETUP_ERR = 0x2102,
  MOBI_CLK_TIME_DATE_SETUP_IND = 0x2103,
  MOBI_CLK_TIME_DATE_REQ = 0x2120,
  MOBI_CLK_TIME_DATE_CNF = 0x2121,
  MOBI_CLK_ALARM_SETUP_REQ = 0x2128,
  MOBI_CLK_ALARM_DEL_REQ = 0x2130,
  MOBI_CLK_ALARM_EVENT_IND = 0x213B,
  CLK_RTCC_CLOCK_INTERRUPT_IND = 0x214B,
  CLK_RTCC_ALARM_INTERRUPT_IND = 0x2153,
  OP_CLK_TIMER_MIN_INT_DELAY_IND = 0x215B,  // timer
  OP_CLK_TIMER_RESET_IND = 0x2163,          // timer
  RTC_INIT_REQ = 0x216B,
  RTC_CURCLK_REQ = 0x2173,
};
// CLK_INIT_REQ (0x2140, t_clk_InitReq) is declared with the environment's
// messages (henmsg.h).

enum : u32 {
  HCL_COUNTER_MAX = 0xF4865700u,      // and above: 2099-12-31 23:59:59
  HCL_CLEARED_ALARM = 0xFFFFFFFFu,    // an alarm counter never reached
};
enum : u8 { HCL_OK = 10 };

// Date and time as the counter conversions give it (four-digit year).
typedef struct st_hclk_Date_Time {
  u8 v_Second, v_Minute, v_Hour, v_Weekday, v_Date, v_Month;
  u16 v_Year;
} t_hclk_Date_Time;

typedef struct st_RTC_Date {
  t_MsgHeader header;
  u16 year;
  u8 month, day, weekday, dummy8;
  u16 dummy16;
} RTC_Date_t;
typedef struct st_RTC_Time {
  t_MsgHeader header;
  u8 seconds, mins, hrs, hrs_12_24, hrs_AM_PM, dummy8;
  u16 dummy16;
} RTC_Time_t;
typedef struct st_RTC_Alarm {
  t_MsgHeader header;
  RTC_Date_t date;
  RTC_Time_t time;
  u8 enable, state, mode, descIndex, DayOfAlarm, dummy8;
  u16 dummy16;
} RTC_Alarm_t;
static_assert(sizeof(RTC_Date_t) == 16 && sizeof(RTC_Time_t) == 16 && sizeof(RTC_Alarm_t) == 48);

// Messages.
typedef struct st_clk_MobiTimeDateSetupReq {
  t_MsgHeader s_Header;
  t_gda_DateBitField s_DateTime;
  t_gda_TimeZone s_TimeZone;
} t_clk_MobiTimeDateSetupReq;
typedef t_clk_MobiTimeDateSetupReq t_clk_MobiTimeDateSetupErr;
typedef struct st_clk_MobiTimeDateSetupCnf {
  t_MsgHeader s_Header;
  t_gda_DateBitField s_DateTime;
  t_gda_TimeZone s_TimeZone;
  u8 a_Pad1[3];
  t_gda_TimeZone s_TimeZoneDelta;  // byte 16
  u8 a_Pad2[3];
  u8 v_DateTimeModify;  // byte 20
} t_clk_MobiTimeDateSetupCnf;
static_assert(offsetof(t_clk_MobiTimeDateSetupCnf, s_TimeZoneDelta) == 16 &&
              offsetof(t_clk_MobiTimeDateSetupCnf, v_DateTimeModify) == 20);
// To the organiser store after a set-up that changed date, time or zone.
typedef t_clk_MobiTimeDateSetupCnf t_clk_MobiTimeDateSetupInd;
typedef struct st_clk_MobiTimeDateCnf {
  t_MsgHeader s_Header;
  t_gda_DateBitField s_DateTime;
  t_gda_TimeZone s_TimeZone;
  u8 a_Pad[3];
  u8 v_DateTimeSet;  // byte 16: 1 when the date was not reset to the default
} t_clk_MobiTimeDateCnf;
static_assert(offsetof(t_clk_MobiTimeDateCnf, v_DateTimeSet) == 16);
typedef struct st_clk_MobiAlarmSetupReq {
  t_MsgHeader s_Header;
  t_gda_DateBitField s_DateTime;
} t_clk_MobiAlarmSetupReq;
typedef struct st_clk_MobiAlarmEventInd {
  t_MsgHeader s_Header;
  RTC_Alarm_t Alarm;
} t_clk_MobiAlarmEventInd;
typedef struct st_clk_RtccAlarmInterruptInd {
  t_MsgHeader s_Header;
  u8 v_Year, v_Month, v_Date, v_Hour, v_Minute;
} t_clk_RtccAlarmInterruptInd;

// Alarm list: 105 slots, blocks 0x1905 + slot of section 25.
enum : u8 {
  RTC_NB_ALARMS = 105,
  RTC_MODE_EMPTY = 0, RTC_MODE_WEEKLY = 1, RTC_MODE_DAILY = 2, RTC_MODE_LAST = 8,
  RTC_SNOOZE_SLOT = 4,
  RTC_EVERY_DAY = 0x80,
};
enum : u16 { RTC_ALARM_BLOCK = 0x1905, HCL_TIME_ZONE_BLOCK = 0x0F55 };
enum : u8 { HEE_ALARM_BYTES = 24 };
extern RTC_Alarm_t AlarmListArray[RTC_NB_ALARMS];
extern const u8 RTC_DayMask[8];
// Stored layout of one alarm block (big-endian u16 fields).
void hcl_EncodeAlarm(const RTC_Alarm_t& rp_Alarm, u8 pp_Block[HEE_ALARM_BYTES]);
void hcl_DecodeAlarm(const u8 pp_Block[HEE_ALARM_BYTES], RTC_Alarm_t* pp_Alarm);
// Slot of (mode, index); 255 for a mode without slots.
u8 hcl_AlarmSlot(u8 vp_Mode, u8 vp_Index);

// State (protected RAM: the last time read or set survives a restart).
extern t_ClkDateTime s_clk_DateTimeCurrent;
extern RTC_Date_t s_RTC_Date;
extern RTC_Time_t s_RTC_Time;
extern u8 v_RtcInitFlag;
extern u8 v_clk_InitTypeResquested;
extern u8 v_ClkInitState;  // 0 default date, 1 alarm enabled, 2 no alarm, 255 set by the user
extern u8 v_hcl_LeapYearOffset;
extern u8 v_hclock_RTC_Reset_state;

// Counter conversions. The counter-to-date one keeps its last result and
// adds a step of 1 to 3600 s to it instead of converting in full.
u8 hclk2_0ConvertTimeToCounter(t_hclk_Date_Time* pp_Time, u32* pp_Counter);
u8 hclk2_1ConvertCounterToTime(u32 vp_Counter, t_hclk_Date_Time* pp_Time);
// The full conversion alone (no kept state).
void hclk2_2FullCounterToTime(u32 vp_Counter, t_hclk_Date_Time* pp_Time);
void hclk2_9ResetConversion();

u8 hcl_55DateXXXXToXX(u16 vp_Year);
u16 hcl_56DateXXToXXXX(u8 vp_Year);
t_gda_DateBitField hcl_54DateTimeToBitField(const t_ClkDateTime& rp_Time);

// Chip access in the running task (semaphore and requester by task).
void hcl_34ReadRTCRegister(u8 vp_Register, u8* pp_Buffer, u8 vp_Count);
void hcl_35WriteRTCRegister(u8 vp_Register, u8* pp_Buffer, u8 vp_Count);
void hcl_06GetCurrentTimeAndDate(t_ClkDateTime* pp_Time);
void hcl_50DateTimeSetInRegisters(t_ClkDateTime* pp_Time);
void RtcGetTimeAndDate(t_ClkDateTime* pp_Time);

// Chip interrupt treatments (sources 2 and 3), installed by CLK_INIT_REQ.
void hcl_32RTCMinuteInterrupt();
void hcl_31SendRtccAlarmInterruptInd();

// Clients' alarms: one per requesting process instance, set (replacing
// the previous one) by MOBI_CLK_ALARM_SETUP_REQ and deleted by
// MOBI_CLK_ALARM_DEL_REQ; due, it goes to its owner alone as
// MOBI_CLK_ALARM_EVENT_IND and is dropped.
enum : u8 { HCL_NB_CLIENT_ALARMS = 4 };
typedef struct st_hcl_ClientAlarm {
  t_ProcessIdentity v_Owner;
  u8 v_Used;
  RTC_Date_t date;
  RTC_Time_t time;
} t_hcl_ClientAlarm;
extern t_hcl_ClientAlarm a_hcl_ClientAlarm[HCL_NB_CLIENT_ALARMS];
// False (nothing changed) for a date the date library refuses or a full table.
bool hcl_SetClientAlarm(t_ProcessIdentity vp_Owner, t_gda_DateBitField sp_DateTime);
void hcl_DeleteClientAlarm(t_ProcessIdentity vp_Owner);
void hcl_ClearClientAlarms();
// Sends the clients' alarms that are due (not later than now) and drops them.
void hcl_CheckClientAlarms();
// The chip's alarm counter: the earliest alarm after now of the clients and,
// once alarm handling has started, of the list; the cleared alarm for none.
void hcl_ProgramEarliestAlarm();

// Organiser's calls.
void RTC_AddAlarm(const RTC_Alarm_t* pp_Alarm);
void RTC_RemoveAlarm(u8 vp_Mode, u8 vp_Index);
void RTC_SetAlarm(const RTC_Alarm_t* pp_Alarm, u8 vp_Slot);
void RTC_DeleteAlarm(u8 vp_Slot);
void RTC_AlarmInit();
void RTC_ClearAlarm();
void RTC_DeleteSnooze();
void RTC_StopReq();
u8 RTC_InitState();
void Rtc_GetDate(RTC_Date_t* pp_Date);
void Rtc_GetTime(RTC_Time_t* pp_Time);
void RTC_AlarmChecker();
// The next time a repeating or one-time alarm goes off, from the clock's date.
RTC_Alarm_t ChangeNextAlarm(const RTC_Alarm_t& rp_Alarm);

extern const t_OperationDescriptor s_clk_INIT_CLK[];
extern const t_OperationDescriptor s_clk_NOALARM[];
extern const t_OperationDescriptor s_clk_ALARM[];
