// The battery process HBAT (process 58, task 17): measures the battery's
// voltage, temperature and type through HA2D, turns the averaged voltage
// into bars (0, 5, 10, 15, 20) reported to ENV, asks ENV to switch off an
// empty battery, and charges it with the power chip's constant-current
// constant-voltage charger (state s_hbat_CCCV_CHARGE), suspending the
// charge while temperature or voltage are out of range. ENV drives it with
// the messages of henmsg.h (init, start charge, start discharge, calls).
#pragma once

#include "hbatdata.h"
#include "henmsg.h"
#include "rtke.h"

enum : t_OperationType {
  MOBI_HBAT_START_DISCHARGE_REQ = 0x3A10,
  HBAT_START_SUSPENDED_CHARGE_IND = 0x3A93,
  MOBI_HBAT_SUSPEND_START_RECHARGE_REQ = 0x3AB8,
  HBAT_CHARGE_CURRENT_INT = 0x3AAB,
  ENV_COM_IN_PROGRESS_IND = 0x0A09,
  ENV_COM_RELEASED_IND = 0x0A0A,
};

// Timers (instance 0, process 58).
enum : u16 {
  HBAT_TIMER_SECURITY = 0x3A16,
  HBAT_TIMER_TEMPERATURE = 0x3A1E,
  HBAT_TIMER_MEASURE = 0x3A26,
  HBAT_TIMER_CALL_END = 0x3A2E,
  HBAT_TIMER_CALL_START = 0x3A36,
  HBAT_TIMER_BURST = 0x3A66,
  HBAT_TIMER_DROP_FULL = 0x3ACE,
  HBAT_TIMER_DROP_SUSPENDED = 0x3AD6,
};

// Chip: semaphores and registers.
enum : u8 {
  HBAT_SEMAPHORE = 37, HBAT_CHARGER_SEMAPHORE = 38,
  HBAT_REG_TEMPERATURE_GUARD = 20, HBAT_REG_CHARGER_CONTROL = 36, HBAT_REG_CHARGER_SETTING = 37,
  HBAT_REG_CHARGER_STATUS = 38,
};
enum : u32 { HBAT_CHARGER_SOURCE = 0x4000 };

typedef struct st_hbat_StateofChargeStatus {
  u8 v_BatLevel;  // 0, 5, 10, 15, 20, 255 = not yet known
  u8 v_InCharge;  // 0 no, 1 charging, 2 suspended
  u8 v_BatteryLow;
  u8 v_Battery_at_90_of_charge;
} t_hbat_StateofChargeStatus;

// Reported state and levels.
extern t_hbat_StateofChargeStatus v_hbat_StateOfChargeStatus;
extern u8 v_hbat_OldStateOfChargeLevel;
extern u8 v_hbat_StateOfChargeLevelSaved;
extern u8 v_hbat_ChargeStatusForDebug;
extern u8 v_hbat_Status;  // bit 0: a call is in progress

// Request counters: a request carries the incremented number, the answer
// sets the done counter.
extern u16 v_hbat_BatVoltRequestId, v_hbat_Voltage1MeasureDone;
extern u16 v_hbat_TempMeasRequestId, v_hbat_TemperatureMeasureDone;
extern u16 v_hbat_BatTypeRequestId, v_hbat_BatteryTypeMeasureDone;
extern u16 v_hbat_BatInBurstRequestId;
extern u32 v_hbat_WrongBatVolRequestIDcnt;

extern s32 v_hbat_CurrentVoltage1, v_hbat_CurrentTemperature;
extern s32 v_hbat_BatteryTypeADC;
extern u16 v_hbat_BatteryType;
extern s32 v_hbat_TempADCGstring;

// Averages.
enum : u8 { HBAT_VOLTAGES = 16, HBAT_TEMPERATURES = 4 };
extern s32 a_hbat_Voltage1Values[HBAT_VOLTAGES];
extern u8 v_hbat_Voltage1ValuesNumber;
extern s32 v_hbat_Voltage1Average;
extern s32 a_hbat_TemperatureValues[HBAT_TEMPERATURES];
extern u8 v_hbat_TemperatureValuesNumber;
extern s32 v_hbat_TemperatureAverage;
extern s32 a_hbt3_VoltBatValues[HBAT_VOLTAGES];
extern u8 v_hbat_BurstValuesNumber;

// Filters.
extern u32 v_hbt5_VoltageUpperRangeCnt, v_hbt5_VoltageLowerRangeCnt, v_hbt5_VoltageDropCnt;
extern u8 v_hbat_GetNewADCValue;
extern s32 v_hbt5_VoltageCompensation;
extern u8 v_hbt5_TemperatureFilterCnt;

// Discharge thresholds (µV).
extern s32 v_hbt1_DischargeLevel3, v_hbt1_DischargeLevel2, v_hbt1_DischargeLevel1, v_hbt1_DischargeLevel0;

// Flags.
extern u8 v_hbt1_Reconf, v_hbat_BatteryLevelAlreadyDetermined, v_hbat_TransitionChargeDischarge,
    v_hbat_TransitionDischargeCharge, v_hbat_TransitionSuspendedToCharge, v_hbat_EndCharge,
    v_hbat_SwitchOffActivated, v_hbat_BatteryDebugScreen, v_hbat_StartTraceDatabattery, v_hbt1_TypeFlag,
    v_hbt1_TempFlag, v_hbt1_AdcChargerFlag, v_hbt1_TestFlag, v_hbt1_BatteryTest, v_hbt1_InitType,
    v_hbat_ChargerConnected, v_hbt1_MobileState;
extern u8 v_dbat_ChargerConnected;  // charger kind: 0 main charger

// Suspension causes.
extern u8 v_hbat_StartSuspendedDueToTempPb, v_hbat_StartSuspendedDueToVoltPb, v_hbat_StartSuspendedDueToAdcCalPb,
    v_hbat_StartSuspendedDueToSecTimPb;
extern s32 v_hbat_RemainingTimeForFullCharge;
extern s32 v_hbat_InitialChargeTemperature;

// Kernel ticks of a time (floor(floor(µs / 4615) / 2) + 1).
constexpr u32 hbat_Ticks(u64 vp_Microseconds) { return static_cast<u32>(vp_Microseconds / 4615 / 2 + 1); }

// Charger command layer (kind 0 with mode 0 acts).
void dbt1_01SetChargeMode(u8 vp_Kind, u8 vp_Mode);
void dbt1_04StopChargeInCharge(u8 vp_Kind, u8 vp_Mode);
void dbt0_00SetStopInDisChargeMode(u8 vp_Kind, u8 vp_Mode);
void dbt0_07SetPMUParameter(u8 vp_Kind, u8 vp_Mode);
// The chip's charger interrupt treatment.
void hbt4_20CCCVInterruprTreatment();

extern const t_OperationDescriptor s_hbat_INIT[], s_hbat_DISCHARGE[], s_hbat_SUSPENDED_CHARGE[],
    s_hbat_CCCV_CHARGE[], s_hbat_CommonState[];
