// Inside the battery process.
#pragma once

#include "hbat.h"

// Gives the charge and discharge code of the battery process one common set of report codes,
// services and state-table handlers. A handler gets the received object and returns a descriptor
// pointer, which becomes the next state where its table row asks for it. The services work largely
// on the process's globals instead of passing results: the voltage filter, for instance, leaves
// its value in v_hbat_CurrentVoltage1.
enum : u32 {
  HBT_ERR_UNEXPECTED = 0x70010000,
  HBT_ERR_ADC = 0x70010100,
  HBT_ERR_CHARGER_DETECTION = 0x70010200,
  HBT_ERR_CHARGER_CONNECTED = 0x70010700,
  HBT_ERR_TEMP_OUTSTANDING = 0x70011600,
  HBT_ERR_BURST_VALUE = 0x70011900,
  HBT_ERR_TYPE_MISMATCH = 0x70011D00,
  HBT_ERR_CYCLE_TEMP = 0x70012000,
  HBT_ERR_DROP_OUTSTANDING = 0x70013A00,
  HBT_ERR_CHARGE_VOLT_OUTSTANDING = 0x70040800,
  HBT_ERR_CHARGE_OVER_VOLTAGE = 0x70040804,
  HBT_ERR_CHARGE_TEMP_OUTSTANDING = 0x70040F00,
  HBT_ERR_FULL_DROP_OUTSTANDING = 0x70041F00,
  HBT_ERR_VOLTAGE_RANGE = 0x70052904,
  HBT_ERR_VOLTAGE_LOW = 0x700529E0,
  HBT_ERR_VOLTAGE_HIGH = 0x700529E1,
  HBT_ERR_TEMP_RANGE = 0x70052C01,
  HBT_ERR_TEMP_JUMP = 0x70052C02,
};

// Instance 0 of the process: the sender of its messages and, in hbt_SendSelf, the receiver too.
constexpr t_ProcessIdentity kHbat = rtk_MakeIdentity(0, PROCESS_HBAT);

// Helpers shared by the discharge and the charge.
void hbt_Report(u32 vp_Code);
// One-shot. The expiry arrives as operation vp_Op, so the state that is current by then needs a
// row for it.
void hbt_StartTimer(u16 vp_Op, u32 vp_Ticks, u32 vp_Precision);
void hbt_StopTimer(u16 vp_Op);
void hbt_SendSelf(t_OperationType vp_Op);
bool hbt_VoltageOutstanding();
bool hbt_TemperatureOutstanding();
// Adds a value: fills from index 0, then shifts out the oldest; true once full.
bool hbt5_21ShiftTableAndSetLastElt(s32* pp_Table, u8 vp_Size, u8* pp_Count, s32 vp_Value);
// Gives 0 for an empty table and rounds towards zero.
s32 hbt5_20Average(const s32* pp_Table, u8 vp_Count);
// Set v_BatLevel before the call: v_BatteryLow is derived from it here, so a value stored there
// beforehand is overwritten.
void hbt5_03InformMMI();
void hbt5_01UpdateMobileState(t_OperationType vp_Op);
void hbt5_11UpdateVoltage1(s32 vp_Value);
// Works on v_hbat_CurrentVoltage1, so the raw sample must be stored there first, as
// hbt5_11UpdateVoltage1 does.
void hbt5_41TreatVoltage1OutOfRange();
// True means the value may be used; false means it was reported and is to be dropped.
bool hbt5_44TreatTemperatureOutOfRange(s32 vp_Value);
void hbt5_43GetNewADCValue();
void hbt1_23BatVoltageMeasureFunc();
// Unlike the voltage request, a call while one is outstanding is reported as an error.
void hbt1_22TempMeasureFunc();
void hbt1_24BatTypeMeasureFunc(u8 vp_Mode);
// Sends without checking whether an earlier burst answer is still awaited.
void hbt1_19BatInBurstMeasureFunc();
void hbt1_11StartDischarge();
void hbt1_12ReStartDischarge();
void hbt1_13LoadDischargeLevels();
void hbt1_50StartSuspendedCharge();
void hbt3_30IndicateChargeLevel(s32 vp_Average);
void hbt4_02StartCharge();
void hbt_SleepBitClear();

// Handlers.
const t_OperationDescriptor* hbt1_00Error(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_01StartInitialisation(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_02InitCharge(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_03InitDischarge(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_04InitStartCharge(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_06InitStartDischarge(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_07Nothing(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_21ADCMeasurementReceived(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_25AdcError(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_26BurstTimer(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_32VoltAndTempTreatment(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_34ReStartDischargeTimer(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_35UpdateStateAndTransition(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_36UpdateMobileState(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_57CCCVStopSuspendedChargeStartDischarge(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_58BatVoltDropInAdcCal(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt1_59SuspendedTempTreatement(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt4_03StartChargeReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt4_07BatCurrLevelInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt4_08BatVoltLevelInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt4_09StartSuspendedCharge(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt4_15TemperatureTreatment(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt4_31BatVoltDropInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt4_39SecurityTimerExpired(t_RtkObject* pp_Object);
const t_OperationDescriptor* hbt4_40SuspendStartReCharge(t_RtkObject* pp_Object);
