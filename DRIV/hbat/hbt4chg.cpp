// The charge (state s_hbat_CCCV_CHARGE): start, the charger's interrupt,
// the voltage and temperature checks, the security timer, the suspension,
// the voltage-drop watch after a full charge, and the charger commands.
#include "din3gd.h"
#include "hbt9int.h"
#include "heci.h"
#include "hfdbat.h"
#include "trace.h"

// Passed as the kind to the charger commands, which act only on kind 0 with mode 0. It is separate
// from v_hbat_ChargerConnected, which follows the charge and discharge.
u8 v_dbat_ChargerConnected;

namespace {

enum : s32 { FAR = 2000000, HOT = 35000000 };
enum : u8 {
  CHARGER_ON = 0x01, CHARGER_CCCV_SET = 0x0C, CHARGER_CCCV_CLEAR = 0x40, CHARGER_SETTING_CCCV = 0x52,
  STATUS_FAULT = 0x80, STATUS_FIELD_HIGH = 0x60, STATUS_FIELD_LOW = 0x18, STATUS_RUNNING = 0x04,
};

const t_MsgHeader* Message(const t_RtkObject* pp_Object) {
  return pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
}

void SetStatus(u8 vp_Level, u8 vp_InCharge, u8 vp_Low, u8 vp_90) {
  v_hbat_StateOfChargeStatus = {vp_Level, vp_InCharge, vp_Low, vp_90};
}

// Stops the timers of the charge before hbt1_50StartSuspendedCharge arms its own; in the other
// order the watch just started on HBAT_TIMER_TEMPERATURE would be stopped again.
void Suspend() {
  hbt_SleepBitClear();
  hbt_StopTimer(HBAT_TIMER_MEASURE);
  hbt_StopTimer(HBAT_TIMER_TEMPERATURE);
  hbt_StopTimer(HBAT_TIMER_SECURITY);
  hbt_StopTimer(HBAT_TIMER_DROP_FULL);
  hbt1_50StartSuspendedCharge();
}

bool Tracing() { return v_hbat_StartTraceDatabattery == 1; }

}  // namespace

// ---- Charger command layer -------------------------------------------------------

void dbt1_01SetChargeMode(u8 vp_Kind, u8 vp_Mode) {
  // Any other kind or mode is ignored without a report.
  if (vp_Kind != 0 || vp_Mode != 0) return;
  tra1_3trace(PROCESS_HBAT, "dbt3_01SetChargeModeCCCVMain");
  u8 v = CHARGER_ON;
  heci1_6WriteRegister(HBAT_CHARGER_SEMAPHORE, PROCESS_HBAT, HBAT_REG_CHARGER_CONTROL, &v, 1);
  heci1_5ReadRegister(HBAT_CHARGER_SEMAPHORE, PROCESS_HBAT, HBAT_REG_CHARGER_CONTROL, &v, 1);
  // Changes only the bits it names and keeps the rest as read back: 0x41 becomes 0x0D, and so does
  // 0x01.
  v = static_cast<u8>((v | CHARGER_CCCV_SET) & ~CHARGER_CCCV_CLEAR);
  heci1_6WriteRegister(HBAT_CHARGER_SEMAPHORE, PROCESS_HBAT, HBAT_REG_CHARGER_CONTROL, &v, 1);
  v = CHARGER_SETTING_CCCV;
  heci1_6WriteRegister(HBAT_CHARGER_SEMAPHORE, PROCESS_HBAT, HBAT_REG_CHARGER_SETTING, &v, 1);
  // dbt3_14RegisterCCCVInterrupt
  heci0_2DisableInterrupt(HBAT_CHARGER_SEMAPHORE, PROCESS_HBAT, HBAT_CHARGER_SOURCE);
  // Set while the source is disabled, so the interrupt cannot arrive halfway through the change of
  // handler.
  heci0_30SetInterruptFunction(HBAT_CHARGER_SEMAPHORE, PROCESS_HBAT, HBAT_CHARGER_SOURCE,
                               hbt4_20CCCVInterruprTreatment);
  heci0_1EnableInterrupt(HBAT_CHARGER_SEMAPHORE, PROCESS_HBAT, HBAT_CHARGER_SOURCE);
}

// Clears the on bit alone. The other control bits stay as they are, and so does the interrupt that
// dbt1_01SetChargeMode enabled.
void dbt1_04StopChargeInCharge(u8 vp_Kind, u8 vp_Mode) {
  if (vp_Kind != 0 || vp_Mode != 0) return;
  tra1_3trace(PROCESS_HBAT, "dbt3_06StopChargeInChargeDualMain");
  heci1_9ModifyBitRegister(HBAT_CHARGER_SEMAPHORE, PROCESS_HBAT, HBAT_REG_CHARGER_CONTROL, CHARGER_ON, 0);
}

// Empty, so the calls in hbt1_01StartInitialisation have no effect on the charger.
void dbt0_00SetStopInDisChargeMode(u8, u8) {}
void dbt0_07SetPMUParameter(u8, u8) {}

// Leaves the work to the process: it sends a message and does not touch the charger's registers
// itself.
void hbt4_20CCCVInterruprTreatment() { hbt_SendSelf(HBAT_CHARGE_CURRENT_INT); }

// ---- Charge level and start ---------------------------------------------------------

void hbt3_30IndicateChargeLevel(s32 vp_Average) {
  // Selects the row of thresholds: 3 below 35000000, 0 from there on.
  const u8 r = v_hbat_TemperatureAverage < HOT ? 3 : 0;
  tra1_3trace(PROCESS_HBAT, "hbt3_30:vl_TempRange(%d)vp_ChargeValue(%d)", r, vp_Average);
  u8 vl_Level = v_hbat_StateOfChargeLevel;
  u8 vl_Passes = 1;
  // An unknown level starts from 0 and may climb several steps in one call; 15 is reached in three
  // passes, and the remaining ones change nothing.
  if (vl_Level == 255) {
    v_hbat_BatteryLevelAlreadyDetermined = 1;
    vl_Level = 0;
    vl_Passes = 5;
  }
  bool vl_Raised = false;
  for (u8 i = 0; i < vl_Passes; ++i) {
    const u8 vl_Before = vl_Level;
    if (vl_Level == 0 && vp_Average > hee_ChargeLevel(r, 0)) vl_Level = 5;
    else if (vl_Level == 5 && vp_Average > hee_ChargeLevel(r, 1)) vl_Level = 10;
    else if (vl_Level == 10 && vp_Average > hee_ChargeLevel(r, 2)) vl_Level = 15;
    vl_Raised = vl_Raised || vl_Level != vl_Before;
  }
  v_hbat_StateOfChargeStatus.v_BatLevel = vl_Level;
  v_hbat_StateOfChargeLevelSaved = vl_Level;
  v_hbat_StateOfChargeLevel = vl_Level;
  tra1_3trace(PROCESS_HBAT, "hbt3_30:v_hbat_StateOfChargeLevel(%d)", vl_Level);
  if (vl_Raised) hbt5_03InformMMI();
}

// Common start for a first charge, a recharge and the end of a suspension. It stops both drop
// watches, sets the timers of the charge and switches the charger on last, when its checks and
// time limit are already running.
void hbt4_02StartCharge() {
  hbt_StopTimer(HBAT_TIMER_TEMPERATURE);
  hbt_StopTimer(HBAT_TIMER_MEASURE);
  tra1_3trace(PROCESS_HBAT, "hbt4_01:HBAT_DELAY_VOLT");
  hbt_StartTimer(HBAT_TIMER_TEMPERATURE, 109, 11);
  hbt_StartTimer(HBAT_TIMER_MEASURE, 217, 11);
  hbt_StopTimer(HBAT_TIMER_DROP_FULL);
  hbt_StopTimer(HBAT_TIMER_DROP_SUSPENDED);
  v_hbat_TransitionSuspendedToCharge = 0;
  const s32 vl_Minutes = hee_BatParam(HEE_BAT_SECURITY_TIMER);
  // The product is formed in 64 bits, so it cannot overflow before it is halved. A parameter of
  // 300 gives 1944001 ticks.
  v_hbat_RemainingTimeForFullCharge = static_cast<s32>(12960LL * vl_Minutes / 2 + 1);
  hbt_StartTimer(HBAT_TIMER_SECURITY, static_cast<u32>(v_hbat_RemainingTimeForFullCharge), 0);
  dbt1_01SetChargeMode(v_dbat_ChargerConnected, 0);
}

// ---- Handlers ---------------------------------------------------------------------

const t_OperationDescriptor* hbt1_02InitCharge(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = Message(pp_Object);
  tra1_3trace(PROCESS_HBAT, "hbt1_02:v_hbat_ChargerConnected(%d)", v_hbat_ChargerConnected);
  // A missing or short message gives 0, which the test below refuses as a charger that was not
  // detected.
  const u8 vl_Detection = pl_Msg != nullptr && pl_Msg->v_Length >= sizeof(t_hbat_StartChargeReq)
                              ? reinterpret_cast<const t_hbat_StartChargeReq*>(pl_Msg)->v_ChargerDetection
                              : 0;
  if (v_hbat_ChargerConnected == 1) {
    // Only bit 0 counts: 0x01 and 0x03 are accepted, 0x02 is not.
    if ((vl_Detection & 1) == 0) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, HBT_ERR_CHARGER_DETECTION | vl_Detection);
      return s_hbat_DISCHARGE;
    }
    v_hbat_ChargerConnected = 0;
    hbt_StopTimer(HBAT_TIMER_MEASURE);
    hbt_StopTimer(HBAT_TIMER_CALL_END);
    hbt_StopTimer(HBAT_TIMER_CALL_START);
    SetStatus(v_hbat_StateOfChargeLevel, 1, 0, 0);
    hbt5_03InformMMI();
  }
  // Also reached from the block above, which has just set the flag to 0. If it was 0 on entry, the
  // charge restarts without a new status being shown.
  if (v_hbat_ChargerConnected == 0) {
    hbt4_02StartCharge();
    return s_hbat_CCCV_CHARGE;
  }
  din3_0GeneralDefense(DIN_GD_BLOCKING, HBT_ERR_CHARGER_CONNECTED);
  return s_hbat_DISCHARGE;
}

const t_OperationDescriptor* hbt4_03StartChargeReq(t_RtkObject*) {
  hbt4_02StartCharge();
  return nullptr;
}

const t_OperationDescriptor* hbt4_07BatCurrLevelInd(t_RtkObject*) {
  u8 vl_Status = 0;
  heci1_5ReadRegister(HBAT_SEMAPHORE, PROCESS_HBAT, HBAT_REG_CHARGER_STATUS, &vl_Status, 1);
  // Either two-bit field suspends the charge only when both its bits are set: 0x60 does, 0x20 does
  // not. Of the remaining values, 0x24 means still running and 0x00 means full.
  if ((vl_Status & STATUS_FAULT) || (vl_Status & STATUS_FIELD_HIGH) == STATUS_FIELD_HIGH ||
      (vl_Status & STATUS_FIELD_LOW) == STATUS_FIELD_LOW) {
    v_hbat_StartSuspendedDueToVoltPb = 1;
    tra1_3trace(PROCESS_HBAT, "hbt4_07:HBAT_START_SUSPENDED_CHARGE_IND");
    hbt_SendSelf(HBAT_START_SUSPENDED_CHARGE_IND);
    return nullptr;
  }
  if (vl_Status & STATUS_RUNNING) return nullptr;
  // Full.
  dbt1_04StopChargeInCharge(v_dbat_ChargerConnected, 0);
  hbt_StopTimer(HBAT_TIMER_MEASURE);
  hbt_StopTimer(HBAT_TIMER_TEMPERATURE);
  hbt_StopTimer(HBAT_TIMER_SECURITY);
  // The ids are reset only when no answer is pending; otherwise a late answer would bring back an
  // id that no longer matches the request.
  if (!hbt_VoltageOutstanding()) v_hbat_BatVoltRequestId = v_hbat_Voltage1MeasureDone = 0;
  if (!hbt_TemperatureOutstanding()) v_hbat_TempMeasRequestId = v_hbat_TemperatureMeasureDone = 0;
  // The drop watch must not average values taken while the charger was on, so both counts start
  // again.
  v_hbat_Voltage1ValuesNumber = 0;
  v_hbat_TemperatureValuesNumber = 0;
  v_hbat_StateOfChargeLevel = v_hbat_OldStateOfChargeLevel = 20;
  SetStatus(20, 0, 0, 1);
  hbt5_03InformMMI();
  hbt1_23BatVoltageMeasureFunc();
  tra1_3trace(PROCESS_HBAT, "hbt4_07:HBAT_VOLT_DROP");
  // hbt4_31BatVoltDropInd takes over from here: the process keeps its state and waits for the
  // voltage to fall.
  hbt_StartTimer(HBAT_TIMER_DROP_FULL, 217, 11);
  return nullptr;
}

const t_OperationDescriptor* hbt4_08BatVoltLevelInd(t_RtkObject*) {
  tra1_3trace(PROCESS_HBAT,
              "hbt4_08:v_hbat_Voltage1MeasureDone(%d)v_hbat_BatVoltRequestId(%d)v_hbat_Voltage1ValuesNumber(%d)",
              v_hbat_Voltage1MeasureDone, v_hbat_BatVoltRequestId, v_hbat_Voltage1ValuesNumber);
  if (hbt_VoltageOutstanding()) {
    if (Tracing()) hbt_Report(HBT_ERR_CHARGE_VOLT_OUTSTANDING);
    hbt_StartTimer(HBAT_TIMER_MEASURE, 217, 11);
    return nullptr;
  }
  const s32 vl_Voltage = v_hbat_CurrentVoltage1;
  hbt1_23BatVoltageMeasureFunc();
  // The value that fills the table is stored but not judged; averaging starts with the following
  // one. Until then the timer runs at 6 ticks instead of 217.
  if (v_hbat_Voltage1ValuesNumber < HBAT_VOLTAGES) {
    hbt5_21ShiftTableAndSetLastElt(a_hbt3_VoltBatValues, HBAT_VOLTAGES, &v_hbat_Voltage1ValuesNumber, vl_Voltage);
    hbt_StartTimer(HBAT_TIMER_MEASURE, 6, 2);
    return nullptr;
  }
  hbt5_21ShiftTableAndSetLastElt(a_hbt3_VoltBatValues, HBAT_VOLTAGES, &v_hbat_Voltage1ValuesNumber, vl_Voltage);
  s32 vl_Average = hbt5_20Average(a_hbt3_VoltBatValues, HBAT_VOLTAGES);
  // An average more than 2000000 away from the newest value is replaced by it: 1200000 against
  // 4000000 differs by -2800000, so 4000000 is used. The 64-bit difference cannot overflow.
  const s64 d = static_cast<s64>(vl_Average) - vl_Voltage;
  if (d > FAR || d < -FAR) vl_Average = vl_Voltage;
  v_hbat_Voltage1Average = vl_Average;
  if (vl_Average <= hee_BatParam(HEE_BAT_VOLTAGE_MAX_TO_CHARGE)) {
    hbt3_30IndicateChargeLevel(vl_Average);
    hbt_StartTimer(HBAT_TIMER_MEASURE, 217, 11);
    return nullptr;
  }
  if (Tracing()) hbt_Report(HBT_ERR_CHARGE_OVER_VOLTAGE);
  // Shown by hbt1_50StartSuspendedCharge as level 20 and followed by the drop watch. The measure
  // timer is not set again, as the suspension is already requested.
  v_hbat_StartSuspendedDueToAdcCalPb = 1;
  hbt_SendSelf(HBAT_START_SUSPENDED_CHARGE_IND);
  return nullptr;
}

const t_OperationDescriptor* hbt4_15TemperatureTreatment(t_RtkObject*) {
  if (hbt_TemperatureOutstanding()) {
    if (Tracing()) hbt_Report(HBT_ERR_CHARGE_TEMP_OUTSTANDING);
    hbt_StartTimer(HBAT_TIMER_TEMPERATURE, 3, 1);
    return nullptr;
  }
  const s32 vl_Temperature = v_hbat_CurrentTemperature;
  hbt1_22TempMeasureFunc();
  // Taken before the new value is stored, so the value that completes the table is not judged
  // until the next run.
  const bool vl_Full = v_hbat_TemperatureValuesNumber >= HBAT_TEMPERATURES;
  hbt5_21ShiftTableAndSetLastElt(a_hbat_TemperatureValues, HBAT_TEMPERATURES, &v_hbat_TemperatureValuesNumber,
                                 vl_Temperature);
  if (vl_Full) {
    v_hbat_TemperatureAverage = hbt5_20Average(a_hbat_TemperatureValues, HBAT_TEMPERATURES);
    v_hbat_TempADCGstring = vl_Temperature;
    if (!(v_hbat_TemperatureAverage > hee_BatParam(HEE_BAT_TEMP_MIN_TO_CHARGE) &&
          v_hbat_TemperatureAverage < hee_BatParam(HEE_BAT_TEMP_MAX_TO_CHARGE))) {
      v_hbat_StartSuspendedDueToTempPb = 1;
      hbt_SendSelf(HBAT_START_SUSPENDED_CHARGE_IND);
    }
  }
  // Also set when a suspension has just been requested; Suspend stops it when that message is
  // handled.
  hbt_StartTimer(HBAT_TIMER_TEMPERATURE, 109, 11);
  return nullptr;
}

const t_OperationDescriptor* hbt4_39SecurityTimerExpired(t_RtkObject*) {
  // Set before Suspend, because hbt1_50StartSuspendedCharge reads the cause to choose the status
  // and the watch.
  v_hbat_StartSuspendedDueToSecTimPb = 1;
  Suspend();
  return nullptr;
}

const t_OperationDescriptor* hbt4_09StartSuspendedCharge(t_RtkObject*) {
  Suspend();
  return nullptr;
}

// Watches a full battery with the charger off. It gathers values every 6 ticks until the table is
// full, then checks every 217. An average at or above the drop voltage keeps the watch going;
// below it, a new charge is requested.
const t_OperationDescriptor* hbt4_31BatVoltDropInd(t_RtkObject*) {
  tra1_3trace(PROCESS_HBAT, "hbt4_31:v_hbat_Voltage1MeasureDone(%d)v_hbat_BatVoltRequestId(%d)",
              v_hbat_Voltage1MeasureDone, v_hbat_BatVoltRequestId);
  if (hbt_VoltageOutstanding()) {
    if (Tracing()) hbt_Report(HBT_ERR_FULL_DROP_OUTSTANDING);
    hbt_StartTimer(HBAT_TIMER_DROP_FULL, 217, 11);
    return nullptr;
  }
  const s32 vl_Voltage = v_hbat_CurrentVoltage1;
  hbt1_23BatVoltageMeasureFunc();
  if (!hbt5_21ShiftTableAndSetLastElt(a_hbt3_VoltBatValues, HBAT_VOLTAGES, &v_hbat_Voltage1ValuesNumber,
                                      vl_Voltage) ||
      v_hbat_Voltage1ValuesNumber < HBAT_VOLTAGES) {
    hbt_StartTimer(HBAT_TIMER_DROP_FULL, 6, 2);
    return nullptr;
  }
  v_hbat_Voltage1Average = hbt5_20Average(a_hbt3_VoltBatValues, HBAT_VOLTAGES);
  tra1_3trace(PROCESS_HBAT, "hbt4_31:v_hbat_Voltage1Average(%d)v_hee_BatDropVolt(%d)", v_hbat_Voltage1Average,
              hee_BatParam(HEE_BAT_DROP_VOLT));
  if (v_hbat_Voltage1Average >= hee_BatParam(HEE_BAT_DROP_VOLT)) {
    hbt3_30IndicateChargeLevel(v_hbat_Voltage1Average);
    hbt_StartTimer(HBAT_TIMER_DROP_FULL, 217, 11);
    return nullptr;
  }
  tra1_3trace(PROCESS_HBAT, "hbt4_31:MOBI_HBAT_START_CHARGE_REQ");
  hbt_SendSelf(MOBI_HBAT_START_CHARGE_REQ);
  return nullptr;
}

const t_OperationDescriptor* hbt4_40SuspendStartReCharge(t_RtkObject*) {
  // A voltage cause that is still set sends the process back to the suspension instead of
  // switching the charger on.
  if (v_hbat_StartSuspendedDueToVoltPb) {
    hbt_SendSelf(HBAT_START_SUSPENDED_CHARGE_IND);
    return nullptr;
  }
  hbt4_02StartCharge();
  return nullptr;
}

// Ends a charge: its timers are stopped first, so that no check from the charge expires during the
// discharge. hbt1_11StartDischarge then switches the charger off and clears the causes.
const t_OperationDescriptor* hbt1_03InitDischarge(t_RtkObject*) {
  hbt_SleepBitClear();
  hbt_StopTimer(HBAT_TIMER_MEASURE);
  hbt_StopTimer(HBAT_TIMER_TEMPERATURE);
  hbt_StopTimer(HBAT_TIMER_SECURITY);
  hbt_StopTimer(HBAT_TIMER_DROP_FULL);
  v_hbat_ChargerConnected = 1;
  hbt1_11StartDischarge();
  return nullptr;
}
