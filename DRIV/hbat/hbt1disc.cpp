// The battery process: initialisation, the answers of HA2D, the discharge
// with its bars and hysteresis, calls, the suspended charge and its watches,
// and the unexpected events.
#include "din3gd.h"
#include "ha2d.h"
#include "hbt9int.h"
#include "hfdbat.h"
#include "rtkcore.h"
#include "trace.h"

// Working copies of the thresholds between the levels 15, 10, 5 and 0 and the battery-low message.
// hbt1_33IndicateDischargeLevel raises them as the level falls; hbt1_13LoadDischargeLevels puts
// them back.
s32 v_hbt1_DischargeLevel3, v_hbt1_DischargeLevel2, v_hbt1_DischargeLevel1, v_hbt1_DischargeLevel0;
// v_hbat_ChargerConnected reads the other way round from its name: it is 1 in discharge and
// becomes 0 when hbt1_02InitCharge accepts a charger. v_hbat_EndCharge starts at 1 so that
// hbt1_33IndicateDischargeLevel evaluates the first average instead of showing a fixed 15.
u8 v_hbt1_Reconf, v_hbat_BatteryLevelAlreadyDetermined, v_hbat_TransitionChargeDischarge,
    v_hbat_TransitionDischargeCharge, v_hbat_TransitionSuspendedToCharge, v_hbat_EndCharge = 1,
    v_hbat_SwitchOffActivated, v_hbat_BatteryDebugScreen, v_hbat_StartTraceDatabattery, v_hbt1_TypeFlag,
    v_hbt1_TempFlag, v_hbt1_AdcChargerFlag, v_hbt1_TestFlag, v_hbt1_BatteryTest, v_hbt1_InitType,
    v_hbat_ChargerConnected = 1, v_hbt1_MobileState;
// Causes of a suspended charge; several can be set together. hbt1_50StartSuspendedCharge clears
// the last two once it has shown them, but leaves the first two set for the watches to test.
u8 v_hbat_StartSuspendedDueToTempPb, v_hbat_StartSuspendedDueToVoltPb, v_hbat_StartSuspendedDueToAdcCalPb,
    v_hbat_StartSuspendedDueToSecTimPb;
s32 v_hbat_RemainingTimeForFullCharge;
s32 v_hbat_InitialChargeTemperature;

namespace {

enum : s32 { HYSTERESIS = 500000 };
enum : u8 { LEVEL_UNKNOWN = 255, MOBILE_START_ERROR = 0x80, MOBILE_START_BAD = 0x10 };

const t_MsgHeader* Message(const t_RtkObject* pp_Object) {
  return pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
}
// T is laid over the message from its header on, so v_Length has to cover the whole of T. A timer
// event or a message that is too short gives nullptr, which the caller must handle.
template <typename T>
const T* Body(const t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = Message(pp_Object);
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(T)) return nullptr;
  return reinterpret_cast<const T*>(pl_Msg);
}

bool InState(const t_OperationDescriptor* pp_State) {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_HBAT, 0, &pl_State);
  return pl_State == pp_State;
}

void SetStatus(u8 vp_Level, u8 vp_InCharge, u8 vp_Low, u8 vp_90) {
  v_hbat_StateOfChargeStatus = {vp_Level, vp_InCharge, vp_Low, vp_90};
}

// Reached from whichever of the type and temperature answers completes the four flags. ENV gets
// its confirmation before the process asks itself for the discharge.
void hbt1_05InitialisationEnd() {
  t_hbat_IdentCnf sl_Cnf{};
  sl_Cnf.v_BatteryType = 0;
  sl_Cnf.v_BatteryTest = v_hbt1_BatteryTest;
  sl_Cnf.v_BatteryVibrator = 0;
  rtk_SendMsg(kHbat, rtk_MakeIdentity(0, PROCESS_ENV), MOBI_HBAT_INIT_CNF, sl_Cnf);
  v_hbat_EndCharge = 1;
  // A start without a charger is measured too: the discharge begins here,
  // and a charger that ENV reports afterwards starts the charge from it.
  hbt_SendSelf(MOBI_HBAT_START_DISCHARGE_REQ);
}

bool InitFlagsSet() { return v_hbt1_TypeFlag && v_hbt1_TempFlag && v_hbt1_TestFlag && v_hbt1_AdcChargerFlag; }

// Outside INIT, a reading for which hbt5_44TreatTemperatureOutOfRange returns false is replaced by
// the last average and measured again, so the refused value does not get into the averaging table.
void TemperatureAnswer(const t_Ha2dReadConfirm& c) {
  v_hbat_TemperatureMeasureDone = c.v_RequestId;
  v_hbat_CurrentTemperature = c.v_AdcValue;
  v_hbt1_TempFlag = 1;
  if (InState(s_hbat_INIT)) {
    // No table is filled during initialisation, so the first reading serves as the average until
    // enough values have been gathered.
    v_hbat_TemperatureAverage = c.v_AdcValue;
    if (InitFlagsSet()) hbt1_05InitialisationEnd();
    return;
  }
  if (!hbt5_44TreatTemperatureOutOfRange(c.v_AdcValue)) {
    v_hbat_CurrentTemperature = v_hbat_TemperatureAverage;
    hbt1_22TempMeasureFunc();
  }
}

void TypeAnswer(const t_Ha2dReadConfirm& c) {
  v_hbat_BatteryTypeMeasureDone = c.v_RequestId;
  v_hbat_BatteryTypeADC = c.v_AdcValue;
  // An answer with another id is reported and leaves v_hbt1_TypeFlag as it was, so it cannot
  // complete the initialisation. With the right id, a reading of 40 gives type 750 and one of 120
  // gives 0.
  if (c.v_RequestId == v_hbat_BatTypeRequestId) {
    v_hbat_BatteryType = c.v_AdcValue >= -99 && c.v_AdcValue <= 99 ? 750 : 0;
    v_hbt1_TypeFlag = 1;
  } else {
    hbt_Report(HBT_ERR_TYPE_MISMATCH);
  }
  if (InState(s_hbat_INIT) && InitFlagsSet()) hbt1_05InitialisationEnd();
}

// Next measurement of the discharge: its period from the average and the
// call state.
void NextMeasurement(s32 vp_Average) {
  const bool vl_Call = (v_hbat_Status & 1) != 0;
  u64 vl_Us = 60000000, vl_PrecisionUs = 1200000;
  // The debug screen overrides the rest with 3 s. Above level 1 the period is 60 s, or 10 s in a
  // call; at or below it, 100 s, or 15 s in a call. The threshold is the working copy: after a
  // fall from 5 to 0 it stands at 4020000, not 3520000.
  if (v_hbat_BatteryDebugScreen) {
    vl_Us = 3000000;
    vl_PrecisionUs = 100000;
  } else if (vp_Average <= v_hbt1_DischargeLevel1) {
    vl_Us = vl_Call ? 15000000 : 100000000;
    if (vl_Call) vl_PrecisionUs = 500000;
  } else if (vl_Call) {
    vl_Us = 10000000;
  }
  hbt_StartTimer(HBAT_TIMER_MEASURE, hbat_Ticks(vl_Us), hbat_Ticks(vl_PrecisionUs));
}

// Tests the average against the thresholds from the highest down. When the level falls, the
// thresholds just passed are raised, so a recovering voltage must climb further before the level
// goes up again. Each path sets the measure timer again except the battery-low one, which stops
// it.
void hbt1_33IndicateDischargeLevel(s32 vp_Average) {
  t_hbat_StateofChargeStatus& s = v_hbat_StateOfChargeStatus;
  // This average is not evaluated: 15 is shown and the next measurement comes after 6501 ticks.
  // The flag is then 1, so the next average takes the normal path.
  if (v_hbat_EndCharge == 0) {
    v_hbat_EndCharge = 1;
    SetStatus(15, 0, 0, 0);
    hbt5_03InformMMI();
    hbt_StartTimer(HBAT_TIMER_MEASURE, 6501, 131);
    return;
  }
  if (v_hbat_TransitionChargeDischarge == 1) hbt1_13LoadDischargeLevels();
  const u8 vl_Old = v_hbat_OldStateOfChargeLevel;
  // True when no threshold has been raised yet, so all those above the new level need it. From an
  // unknown level, an average of 3600000 gives level 5 and moves level 2 to 4170000 and level 3 to
  // 4280000.
  const bool vl_All = vl_Old == LEVEL_UNKNOWN || v_hbat_TransitionChargeDischarge == 1;
  s32 &l3 = v_hbt1_DischargeLevel3, &l2 = v_hbt1_DischargeLevel2, &l1 = v_hbt1_DischargeLevel1,
      &l0 = v_hbt1_DischargeLevel0;
  const s32 v = vp_Average;
  u8 vl_New;
  if (v > l3) {
    vl_New = 15;
  } else if (v > l2) {
    vl_New = 10;
    // A fall from 15 to 10 moves level 3 from 3780000 to 4280000, which the average must then
    // exceed to show 15 again. Without the comparison with the old level, each measurement at 10
    // would add another 500000.
    if (vl_New != vl_Old) l3 += HYSTERESIS;
  } else if (v > l1) {
    vl_New = 5;
    if (vl_New != vl_Old) {
      l2 += HYSTERESIS;
      // Coming from 10, level 3 was already raised; doing it again would count the hysteresis
      // twice.
      if (vl_Old == 15 || vl_All) l3 += HYSTERESIS;
    }
  } else if (v > l0) {
    vl_New = 0;
    if (vl_New != vl_Old) {
      l1 += HYSTERESIS;
      if (vl_Old == 10 || vl_Old == 15 || vl_All) l2 += HYSTERESIS;
      if (vl_Old == 15 || vl_All) l3 += HYSTERESIS;
    }
  } else {
    if (vl_Old != 0) {
      l0 += HYSTERESIS;
      if (vl_All) {
        l1 += HYSTERESIS;
        l2 += HYSTERESIS;
        l3 += HYSTERESIS;
      }
    }
    // The discharge cycle ends here: the measure and call timers are stopped, so none of them
    // brings another average, and ENV is told.
    v_hbat_StateOfChargeLevel = v_hbat_OldStateOfChargeLevel = 0;
    SetStatus(0, 0, 1, 0);
    hbt5_03InformMMI();
    hbt_StopTimer(HBAT_TIMER_MEASURE);
    hbt_StopTimer(HBAT_TIMER_CALL_END);
    hbt_StopTimer(HBAT_TIMER_CALL_START);
    rtk_SendMsg(kHbat, rtk_MakeIdentity(0, PROCESS_ENV), MOBI_HBAT_BATTERY_LOW_IND);
    return;
  }
  // Cleared once a level has been found. Left at 1, it would reload the thresholds for the next
  // average and lose their hysteresis.
  v_hbat_TransitionChargeDischarge = 0;
  s.v_InCharge = 0;
  if (vl_New != vl_Old) {
    v_hbat_StateOfChargeLevel = v_hbat_OldStateOfChargeLevel = vl_New;
    s.v_BatLevel = vl_New;
    s.v_BatteryLow = vl_New == 0;
    hbt5_03InformMMI();
  }
  NextMeasurement(v);
}

}  // namespace

// Also removes all hysteresis gathered so far. The values must stay in descending order, because
// hbt1_33IndicateDischargeLevel takes the first threshold that the average exceeds.
void hbt1_13LoadDischargeLevels() {
  v_hbt1_DischargeLevel3 = 3780000;
  v_hbt1_DischargeLevel2 = 3670000;
  v_hbt1_DischargeLevel1 = 3520000;
  v_hbt1_DischargeLevel0 = 3350000;
}

void hbt1_11StartDischarge() {
  hbt1_13LoadDischargeLevels();
  dbt1_04StopChargeInCharge(v_dbat_ChargerConnected, 0);
  // Must be set before hbt1_12ReStartDischarge, which informs the MMI of a known level only when
  // this flag is set.
  v_hbat_TransitionChargeDischarge = 1;
  v_hbat_StartSuspendedDueToTempPb = 0;
  v_hbat_StartSuspendedDueToVoltPb = 0;
  v_hbat_StartSuspendedDueToAdcCalPb = 0;
  v_hbat_StartSuspendedDueToSecTimPb = 0;
  hbt1_12ReStartDischarge();
}

// Empties both tables, so the next level needs a full set of values gathered from here on.
void hbt1_12ReStartDischarge() {
  v_hbat_Voltage1ValuesNumber = 0;
  v_hbat_TemperatureValuesNumber = 0;
  hbt1_23BatVoltageMeasureFunc();
  hbt1_22TempMeasureFunc();
  // A known level can be shown at once, so the first cycle may wait 3251 ticks. An unknown one has
  // nothing to show and is measured after 4.
  if (v_hbat_StateOfChargeLevel != LEVEL_UNKNOWN) {
    v_hbat_OldStateOfChargeLevel = v_hbat_StateOfChargeLevel;
    SetStatus(v_hbat_StateOfChargeLevel, 0, 0, 0);
    if (v_hbat_TransitionChargeDischarge) hbt5_03InformMMI();
    hbt_StartTimer(HBAT_TIMER_MEASURE, 3251, 326);
  } else {
    hbt_StartTimer(HBAT_TIMER_MEASURE, 4, 1);
  }
}

// Stops the charger and arms the watch that suits the cause: hbt1_59SuspendedTempTreatement for
// temperature, hbt1_58BatVoltDropInAdcCal for the other two non-voltage causes.
void hbt1_50StartSuspendedCharge() {
  t_hbat_StateofChargeStatus& s = v_hbat_StateOfChargeStatus;
  s.v_InCharge = 2;
  hbt5_03InformMMI();
  dbt1_04StopChargeInCharge(v_dbat_ChargerConnected, 0);
  // This counter serves both voltage tables. At 0 it makes the drop watch collect a full set
  // before it judges the voltage.
  v_hbat_Voltage1ValuesNumber = 0;
  v_hbat_TemperatureValuesNumber = 0;
  tra1_3trace(PROCESS_HBAT, "hbt1_50:temperature cause (%d) voltage cause (%d)", v_hbat_StartSuspendedDueToTempPb,
              v_hbat_StartSuspendedDueToVoltPb);
  // The voltage cause takes precedence: even with a temperature cause set as well, no watch timer
  // is started here, so the charge does not resume by itself.
  if (v_hbat_StartSuspendedDueToVoltPb) {
    SetStatus(15, 0, 0, 1);
    hbt5_03InformMMI();
  } else {
    if (v_hbat_StartSuspendedDueToTempPb) {
      s.v_InCharge = 2;
      hbt5_03InformMMI();
      hbt_StartTimer(HBAT_TIMER_TEMPERATURE, 6, 1);
    }
    // If the temperature cause is set too, both watches run and the status ends as level 20 with
    // v_InCharge 0, replacing the 2 shown just before.
    for (u8* pl_Cause : {&v_hbat_StartSuspendedDueToAdcCalPb, &v_hbat_StartSuspendedDueToSecTimPb}) {
      if (*pl_Cause == 0) continue;
      *pl_Cause = 0;
      SetStatus(20, 0, 0, 1);
      hbt5_03InformMMI();
      hbt_StartTimer(HBAT_TIMER_DROP_SUSPENDED, 217, 11);
    }
  }
  hbt1_24BatTypeMeasureFunc(HA2D_CONVERTED);
}

// ---- Handlers -------------------------------------------------------------------

const t_OperationDescriptor* hbt1_01StartInitialisation(t_RtkObject* pp_Object) {
  // A missing or short request counts as an ordinary start with type 0.
  const auto* pl_Req = Body<t_hbat_InitReq>(pp_Object);
  v_hbat_SwitchOffActivated = 0;
  const u8 vl_Start = pl_Req != nullptr ? pl_Req->v_MobileStart : 0;
  const u8 vl_Type = pl_Req != nullptr ? pl_Req->v_InitType : 0;
  // Tested first, so 0x90, which carries both marks, is just reported and the stored level stays.
  // 0x80 keeps the level from before the restart; 0x00 sets it to 255, so it is determined afresh.
  if (vl_Start & MOBILE_START_BAD) {
    hbt_Report(HBT_ERR_ADC);
  } else if (vl_Start >= MOBILE_START_ERROR) {
    v_hbt1_Reconf = 1;
    v_hbat_BatteryLevelAlreadyDetermined = v_hbat_StateOfChargeLevel < LEVEL_UNKNOWN;
  } else {
    v_hbt1_Reconf = 0;
    v_hbat_StateOfChargeLevel = LEVEL_UNKNOWN;
  }
  v_hbat_StateOfChargeStatus.v_BatLevel = v_hbat_StateOfChargeLevel;
  v_hbt1_BatteryTest = 0;
  v_hbt1_InitType = vl_Type;
  dbt0_00SetStopInDisChargeMode(v_dbat_ChargerConnected, 0);
  dbt0_07SetPMUParameter(v_dbat_ChargerConnected, 0);
  // Types 3 and 6 need no type measurement; their flag is set at once and the initialisation waits
  // for the temperature alone.
  if (vl_Type != 3 && vl_Type != 6) {
    hbt1_24BatTypeMeasureFunc(HA2D_RAW);
    v_hbt1_TypeFlag = 0;
  } else {
    v_hbt1_TypeFlag = 1;
  }
  v_hbt1_TempFlag = 0;
  v_hbat_TempMeasRequestId = 0;
  v_hbat_TemperatureMeasureDone = 0;
  hbt1_22TempMeasureFunc();
  v_hbt1_AdcChargerFlag = 1;
  v_hbt1_TestFlag = 1;
  return s_hbat_INIT;
}

// Shows the charge at once but does not switch the charger on, and the state stays INIT. Without a
// readable request the previous mobile state is kept.
const t_OperationDescriptor* hbt1_04InitStartCharge(t_RtkObject* pp_Object) {
  const auto* pl_Req = Body<t_hbat_StartChargeReq>(pp_Object);
  if (pl_Req != nullptr) v_hbt1_MobileState = pl_Req->v_MobileState;
  SetStatus(v_hbat_StateOfChargeLevel, 1, 0, 0);
  hbt5_03InformMMI();
  v_hbat_TransitionDischargeCharge = 1;
  hbt1_23BatVoltageMeasureFunc();
  return s_hbat_INIT;
}

const t_OperationDescriptor* hbt1_06InitStartDischarge(t_RtkObject*) {
  hbt1_11StartDischarge();
  return nullptr;
}

const t_OperationDescriptor* hbt1_07Nothing(t_RtkObject*) { return nullptr; }

const t_OperationDescriptor* hbt1_21ADCMeasurementReceived(t_RtkObject* pp_Object) {
  const auto* pl_Cnf = Body<t_Ha2dReadConfirmMsg>(pp_Object);
  if (pl_Cnf == nullptr) return hbt1_00Error(pp_Object);
  const t_Ha2dReadConfirm& c = pl_Cnf->Body;
  switch (c.v_RequestedAdc) {
    case HA2D_TEMPERATURE: TemperatureAnswer(c); break;
    // The battery type is measured on the charge current channel, so its answer arrives under this
    // name.
    case HA2D_CHARGE_CURRENT: TypeAnswer(c); break;
    case HA2D_BATTERY_VOLTAGE:
      // A burst value is reported and dropped before v_hbat_Voltage1MeasureDone is set, so it does
      // not count as the answer to the pending voltage request.
      if (c.v_MeasTime == HA2D_MEAS_IN_BURST) {
        hbt_Report(HBT_ERR_BURST_VALUE);
        break;
      }
      v_hbat_Voltage1MeasureDone = c.v_RequestId;
      hbt5_11UpdateVoltage1(c.v_AdcValue);
      break;
    default: hbt1_00Error(pp_Object); break;
  }
  return nullptr;
}

const t_OperationDescriptor* hbt1_25AdcError(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_BLOCKING, HBT_ERR_ADC);
  return nullptr;
}

const t_OperationDescriptor* hbt1_26BurstTimer(t_RtkObject*) {
  v_hbat_BurstValuesNumber = 0;
  return nullptr;
}

// Works one cycle behind: it evaluates the values requested by the previous run and requests the
// next ones. If an answer is still pending it changes no table and tries again after 3 ticks.
const t_OperationDescriptor* hbt1_32VoltAndTempTreatment(t_RtkObject*) {
  if (hbt_VoltageOutstanding()) {
    ++v_hbat_WrongBatVolRequestIDcnt;
    hbt_StartTimer(HBAT_TIMER_MEASURE, 3, 1);
    return nullptr;
  }
  if (hbt_TemperatureOutstanding()) {
    if (v_hbat_StartTraceDatabattery == 1) hbt_Report(HBT_ERR_CYCLE_TEMP);
    hbt_StartTimer(HBAT_TIMER_MEASURE, 3, 1);
    return nullptr;
  }
  // Rises with each run that finds the voltage pending and falls by one with each complete run, so
  // isolated delays cancel out.
  if (v_hbat_WrongBatVolRequestIDcnt != 0) --v_hbat_WrongBatVolRequestIDcnt;
  const s32 vl_Voltage = v_hbat_CurrentVoltage1, vl_Temperature = v_hbat_CurrentTemperature;
  hbt1_23BatVoltageMeasureFunc();
  hbt1_22TempMeasureFunc();
  const u32 vl_Status = mc_rtk_save_disable_int();
  v_hbat_LowBatIndication = hee_BatParam(HEE_BAT_PA_COMPENSATION) > vl_Voltage;
  mc_rtk_restore_int(vl_Status);
  const bool vl_Volts = hbt5_21ShiftTableAndSetLastElt(a_hbat_Voltage1Values, HBAT_VOLTAGES,
                                                       &v_hbat_Voltage1ValuesNumber, vl_Voltage);
  // Kept apart from the voltage result on purpose: joining the two calls with && would leave the
  // temperature table unfilled while the voltage table is still filling.
  const bool vl_Temps = hbt5_21ShiftTableAndSetLastElt(a_hbat_TemperatureValues, HBAT_TEMPERATURES,
                                                       &v_hbat_TemperatureValuesNumber, vl_Temperature);
  if (vl_Temps) v_hbat_TemperatureAverage = hbt5_20Average(a_hbat_TemperatureValues, HBAT_TEMPERATURES);
  if (vl_Volts && vl_Temps) {
    v_hbat_Voltage1Average = hbt5_20Average(a_hbat_Voltage1Values, HBAT_VOLTAGES);
    hbt1_33IndicateDischargeLevel(v_hbat_Voltage1Average);
  } else {
    hbt_StartTimer(HBAT_TIMER_MEASURE, 3, 1);
  }
  return nullptr;
}

// Unlike hbt1_11StartDischarge, this keeps the thresholds with their hysteresis and restarts just
// the averaging.
const t_OperationDescriptor* hbt1_34ReStartDischargeTimer(t_RtkObject*) {
  hbt1_12ReStartDischarge();
  return nullptr;
}

const t_OperationDescriptor* hbt1_35UpdateStateAndTransition(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = Message(pp_Object);
  if (pl_Msg == nullptr) return nullptr;
  hbt5_01UpdateMobileState(pl_Msg->v_OperationType);
  if (pl_Msg->v_OperationType == ENV_COM_IN_PROGRESS_IND) {
    // Stopping the opposite timer leaves only the latest event's timer running when a call starts
    // and ends in quick succession.
    hbt_StopTimer(HBAT_TIMER_CALL_END);
    hbt_StartTimer(HBAT_TIMER_CALL_START, 4, 1);
  } else {
    hbt_StopTimer(HBAT_TIMER_CALL_START);
    hbt_StartTimer(HBAT_TIMER_CALL_END, 8, 1);
  }
  return nullptr;
}

const t_OperationDescriptor* hbt1_36UpdateMobileState(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = Message(pp_Object);
  if (pl_Msg != nullptr) hbt5_01UpdateMobileState(pl_Msg->v_OperationType);
  return nullptr;
}

const t_OperationDescriptor* hbt1_57CCCVStopSuspendedChargeStartDischarge(t_RtkObject*) {
  hbt_StopTimer(HBAT_TIMER_TEMPERATURE);
  hbt_StopTimer(HBAT_TIMER_DROP_SUSPENDED);
  v_hbat_StartSuspendedDueToTempPb = 0;
  v_hbat_StartSuspendedDueToVoltPb = 0;
  v_hbat_StartSuspendedDueToAdcCalPb = 0;
  v_hbat_StartSuspendedDueToSecTimPb = 0;
  // Back to 1, so that the next charger goes through the detection test in hbt1_02InitCharge.
  v_hbat_ChargerConnected = 1;
  hbt1_11StartDischarge();
  return s_hbat_DISCHARGE;
}

const t_OperationDescriptor* hbt1_59SuspendedTempTreatement(t_RtkObject*) {
  if (!hbt_TemperatureOutstanding()) {
    const s32 vl_Temperature = v_hbat_CurrentTemperature;
    hbt1_22TempMeasureFunc();
    if (hbt5_21ShiftTableAndSetLastElt(a_hbat_TemperatureValues, HBAT_TEMPERATURES, &v_hbat_TemperatureValuesNumber,
                                       vl_Temperature)) {
      v_hbat_TemperatureAverage = hbt5_20Average(a_hbat_TemperatureValues, HBAT_TEMPERATURES);
      // Both limits are included here, whereas hbt4_15TemperatureTreatment suspends a charge whose
      // average equals one of its own limits.
      if (v_hbat_TemperatureAverage >= hee_BatParam(HEE_BAT_TEMP_MIN_TO_RESTART) &&
          v_hbat_TemperatureAverage <= hee_BatParam(HEE_BAT_TEMP_MAX_TO_RESTART)) {
        v_hbat_StartSuspendedDueToTempPb = 0;
        // With a voltage cause still set, the temperature cause is cleared but the charge stays
        // suspended and the watch goes on.
        if (v_hbat_StartSuspendedDueToVoltPb == 0) {
          hbt_SendSelf(MOBI_HBAT_SUSPEND_START_RECHARGE_REQ);
          return s_hbat_CCCV_CHARGE;
        }
      }
    }
  }
  hbt_StartTimer(HBAT_TIMER_TEMPERATURE, 217, 6);
  return s_hbat_SUSPENDED_CHARGE;
}

const t_OperationDescriptor* hbt1_58BatVoltDropInAdcCal(t_RtkObject*) {
  tra1_3trace(PROCESS_HBAT, "hbt1_58:v_hbat_Voltage1Average(%d)v_hee_BatDropVolt(%d)", v_hbat_Voltage1Average,
              hee_BatParam(HEE_BAT_DROP_VOLT));
  if (hbt_VoltageOutstanding()) {
    if (v_hbat_StartTraceDatabattery == 1) hbt_Report(HBT_ERR_DROP_OUTSTANDING);
    hbt_StartTimer(HBAT_TIMER_DROP_SUSPENDED, 217, 11);
    return s_hbat_SUSPENDED_CHARGE;
  }
  const s32 vl_Voltage = v_hbat_CurrentVoltage1;
  hbt1_23BatVoltageMeasureFunc();
  if (!hbt5_21ShiftTableAndSetLastElt(a_hbt3_VoltBatValues, HBAT_VOLTAGES, &v_hbat_Voltage1ValuesNumber, vl_Voltage)) {
    hbt_StartTimer(HBAT_TIMER_DROP_SUSPENDED, 6, 2);
    return s_hbat_SUSPENDED_CHARGE;
  }
  v_hbat_Voltage1Average = hbt5_20Average(a_hbt3_VoltBatValues, HBAT_VOLTAGES);
  // An average equal to the drop voltage still counts as charged; one below it asks for a
  // recharge. After the recharge request no drop timer is needed, as hbt4_02StartCharge stops it
  // anyway.
  if (v_hbat_Voltage1Average >= hee_BatParam(HEE_BAT_DROP_VOLT)) {
    hbt3_30IndicateChargeLevel(v_hbat_Voltage1Average);
    hbt_StartTimer(HBAT_TIMER_DROP_SUSPENDED, 217, 11);
    return s_hbat_SUSPENDED_CHARGE;
  }
  if (v_hbat_StartSuspendedDueToVoltPb) return s_hbat_SUSPENDED_CHARGE;
  hbt_SendSelf(MOBI_HBAT_SUSPEND_START_RECHARGE_REQ);
  return s_hbat_CCCV_CHARGE;
}

// Makes two reports, first the event and then the state. A MOBI_HA2D_READ_ERR in the suspended
// charge gives codes 4 and 2; an event in neither table gives 255, and a state other than
// discharge or suspended charge gives 0.
const t_OperationDescriptor* hbt1_00Error(t_RtkObject* pp_Object) {
  struct t_Code {
    u16 v_Op;
    u8 v_Code;
  };
  static constexpr t_Code k_Messages[] = {
      {MOBI_HBAT_INIT_REQ, 0},     {MOBI_HBAT_START_CHARGE_REQ, 1}, {MOBI_HBAT_START_DISCHARGE_REQ, 2},
      {MOBI_HA2D_READ_CNF, 3},     {MOBI_HA2D_READ_ERR, 4},         {ENV_COM_IN_PROGRESS_IND, 15},
      {ENV_COM_RELEASED_IND, 16},
  };
  static constexpr t_Code k_Timers[] = {
      {0x3A5E, 5},  {0x3A66, 6},  {0x3A6E, 7},  {0x3A06, 8},  {0x3A16, 9},  {0x3A3E, 10}, {0x3A1E, 11},
      {0x3A26, 12}, {0x3A2E, 13}, {0x3A36, 14}, {0x3AC6, 25}, {0x3AAE, 31}, {0x3A0E, 32},
  };
  u8 vl_Event = 255;
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    for (const t_Code& c : k_Messages)
      if (c.v_Op == pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType) vl_Event = c.v_Code;
  } else if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) {
    // Timers are recognised by the lower 16 bits of their id: 0x3A66 there gives code 6, whatever
    // the upper bits hold.
    for (const t_Code& c : k_Timers)
      if (c.v_Op == (pp_Object->u_ReceivedObj.v_TimerID & 0xFFFF)) vl_Event = c.v_Code;
  }
  u8 vl_State = 0;
  if (InState(s_hbat_DISCHARGE)) vl_State = 1;
  if (InState(s_hbat_SUSPENDED_CHARGE)) vl_State = 2;
  hbt_Report(HBT_ERR_UNEXPECTED | vl_Event);
  hbt_Report(HBT_ERR_UNEXPECTED | vl_State);
  return nullptr;
}
