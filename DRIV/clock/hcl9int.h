// Inside the clock module.
#pragma once

#include "hcl.h"

enum : u32 {
  HCL_ERR_UNEXPECTED = 0x3E0100FF,
  HCL_ERR_MINUTE = 0x3E010400,
  HCL_ERR_READ = 0x3E012200,
  HCL_ERR_WRITE = 0x3E012300,
  HCL_ERR_FREEZE = 0x3E012C00,
  HCL_ERR_UNFREEZE = 0x3E012D00,
  HCL_ERR_CONVERSION = 0x3E013201,
};
enum : u32 { HCL_SOURCES_FREEZE = 0x06, HCL_SOURCE_MINUTE = 0x04, HCL_SOURCE_ALARM = 0x08 };
enum : u8 { HCL_REG_ALARM = 10, HCL_REG_MASK = 15, HCL_ALARM_SEMAPHORE = 35 };

extern const u8 month_days[12];
extern const u16 mon_days[12];

void hcl_40Freeze();
void hcl_41Unfreeze();
void hcl_42MinuteTick(bool vp_On);
u32 hcl_43ReadCounter(u8 vp_Register);
void hcl_44WriteCounter(u8 vp_Register, u32 vp_Counter);
// Chip counter of a date (years 2000-2006 kept as 2040-2046), seconds 0.
u32 hcl_45DateToChipCounter(u16 vp_Year, u8 vp_Month, u8 vp_Date, u8 vp_Hour, u8 vp_Minute);

// Handlers.
const t_OperationDescriptor* hcl_00Error(t_RtkObject* pp_Object);
const t_OperationDescriptor* hcl_01Nothing(t_RtkObject* pp_Object);
const t_OperationDescriptor* hcl_02InitReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* hcl_30ReadRegister(t_RtkObject* pp_Object);
const t_OperationDescriptor* hcl_03MinuteTreatment(t_RtkObject* pp_Object);
const t_OperationDescriptor* hcl_04MinuteTimer(t_RtkObject* pp_Object);
const t_OperationDescriptor* hcl_05RtcInitReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* hcl_07TimeDateSetupReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* hcl_08TimeDateReq(t_RtkObject* pp_Object);
// Both: next state s_clk_ALARM while an alarm is programmed, else s_clk_NOALARM.
const t_OperationDescriptor* hcl_09AlarmSetupReq(t_RtkObject* pp_Object);
// Next state: s_clk_ALARM while an alarm is still programmed.
const t_OperationDescriptor* hcl_11AlarmDelReq(t_RtkObject* pp_Object);

// Alarm list.
void RTC_WriteAlarm(const RTC_Alarm_t& rp_Alarm);
RTC_Alarm_t RTC_ReadAlarm();
RTC_Alarm_t ChangeNextAlarm(const RTC_Alarm_t& rp_Alarm);
void RTC_Gen_Alarm(const RTC_Alarm_t& rp_Alarm);
void hcl_10ReadNow();  // s_clk_DateTimeCurrent, s_RTC_Date and s_RTC_Time from the chip
