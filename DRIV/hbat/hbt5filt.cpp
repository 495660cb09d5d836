// The battery process's shared services: measurement requests, averaging,
// the voltage and temperature filters, the compensation and the report to
// ENV.
#include "din3gd.h"
#include "dpwdata.h"
#include "ha2d.h"
#include "hbt9int.h"
#include "heci.h"
#include "hfdbat.h"
#include "rtkcore.h"
#include "trace.h"

// Requests battery conversions from HA2D, filters the voltages and temperatures that come back,
// and tells ENV the charge level. A voltage goes through hbt5_11UpdateVoltage1, which checks it
// against v_hbat_Voltage1Average, may replace it by that average, and then adds a compensation.
// Requests and answers are paired by counters: while a request id differs from its done twin, the
// answer counts as outstanding. These globals are shared with the discharge and charge code.
t_hbat_StateofChargeStatus v_hbat_StateOfChargeStatus = {255, 0, 0, 0};
u8 v_hbat_OldStateOfChargeLevel = 255;
u8 v_hbat_StateOfChargeLevelSaved;
u8 v_hbat_ChargeStatusForDebug;
u8 v_hbat_Status;
u16 v_hbat_BatVoltRequestId, v_hbat_Voltage1MeasureDone;
u16 v_hbat_TempMeasRequestId, v_hbat_TemperatureMeasureDone;
u16 v_hbat_BatTypeRequestId, v_hbat_BatteryTypeMeasureDone;
u16 v_hbat_BatInBurstRequestId;
u32 v_hbat_WrongBatVolRequestIDcnt;
s32 v_hbat_CurrentVoltage1;
// Held in millionths of a degree, so the process starts out assuming 25 degrees.
s32 v_hbat_CurrentTemperature = 25000000;
s32 v_hbat_BatteryTypeADC;
u16 v_hbat_BatteryType;
s32 v_hbat_TempADCGstring;
s32 a_hbat_Voltage1Values[HBAT_VOLTAGES];
u8 v_hbat_Voltage1ValuesNumber;
s32 v_hbat_Voltage1Average;
s32 a_hbat_TemperatureValues[HBAT_TEMPERATURES];
u8 v_hbat_TemperatureValuesNumber;
s32 v_hbat_TemperatureAverage;
s32 a_hbt3_VoltBatValues[HBAT_VOLTAGES];
u8 v_hbat_BurstValuesNumber;
u32 v_hbt5_VoltageUpperRangeCnt, v_hbt5_VoltageLowerRangeCnt, v_hbt5_VoltageDropCnt;
u8 v_hbat_GetNewADCValue;
s32 v_hbt5_VoltageCompensation;
u8 v_hbt5_TemperatureFilterCnt;

namespace {
// Microvolts and millionths of a degree: STEP is 0.3 V and T_JUMP is 10 degrees.
enum : s32 {
  FAR = 2000000, STEP = 300000, V_MIN = 2500000, V_MAX = 5000000, COMP_LOW = 3650000, COMP_HIGH = 4200000,
  COMP_UNKNOWN = 30000, COMP_LOW_BATTERY = -40000, T_MIN = -40000000, T_MAX = 75000000, T_JUMP = 10000000,
};
enum : u8 { JUMPS_REJECTED = 6, TEMP_GUARD = 0xF1 };

void Request(u32 vp_Channel, u16* pp_Counter, u8 vp_Mode, u8 vp_Time) {
  t_Ha2dReadRequestMsg sl_Req{};
  // The counter is advanced first, so the message carries the new id. The outstanding checks
  // compare for equality, so the wrap from 65535 to 0 does not disturb them.
  sl_Req.Body = {vp_Channel, ++*pp_Counter, PROCESS_HBAT, vp_Mode, vp_Time};
  rtk_SendMsg(kHbat, rtk_MakeIdentity(0, PROCESS_HA2D), MOBI_HA2D_READ_REQ, sl_Req);
}
}  // namespace

void hbt_Report(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

void hbt_StartTimer(u16 vp_Op, u32 vp_Ticks, u32 vp_Precision) {
  const t_TimerID vl_Id = rtk_TimerIdentity(0, PROCESS_HBAT, vp_Op);
  // Stopping first makes a repeated call start the full time again.
  RtkStopTimer(vl_Id);
  RtkStartTimer(vl_Id, Rtk06_3DetermineTaskNumber(PROCESS_HBAT), vp_Ticks, RTK_TIMER_ONE_SHOT, vp_Precision);
}

void hbt_StopTimer(u16 vp_Op) { RtkStopTimer(rtk_TimerIdentity(0, PROCESS_HBAT, vp_Op)); }

void hbt_SendSelf(t_OperationType vp_Op) { rtk_SendMsg(kHbat, kHbat, vp_Op); }

bool hbt_VoltageOutstanding() { return v_hbat_BatVoltRequestId != v_hbat_Voltage1MeasureDone; }
bool hbt_TemperatureOutstanding() { return v_hbat_TempMeasRequestId != v_hbat_TemperatureMeasureDone; }

void hbt1_23BatVoltageMeasureFunc() {
  // A call while an answer is awaited is dropped silently, so the filter can ask again without
  // piling up requests.
  if (hbt_VoltageOutstanding()) return;
  tra1_3trace(PROCESS_HBAT, "hbt1_23:MOBI_HA2D_READ_REQ");
  Request(HA2D_BATTERY_VOLTAGE, &v_hbat_BatVoltRequestId, HA2D_CONVERTED, 1);
}

void hbt1_22TempMeasureFunc() {
  if (hbt_TemperatureOutstanding()) {
    hbt_Report(HBT_ERR_TEMP_OUTSTANDING);
    return;
  }
  Request(HA2D_TEMPERATURE, &v_hbat_TempMeasRequestId, HA2D_CONVERTED, 0);
}

void hbt1_24BatTypeMeasureFunc(u8 vp_Mode) {
  Request(HA2D_CHARGE_CURRENT, &v_hbat_BatTypeRequestId, vp_Mode, 0);
}

void hbt1_19BatInBurstMeasureFunc() {
  Request(HA2D_BATTERY_VOLTAGE, &v_hbat_BatInBurstRequestId, HA2D_CONVERTED, HA2D_MEAS_IN_BURST);
}

// vp_Size must be at least 1. With size 3, {1, 2, 3} and a new 4 become {2, 3, 4}.
bool hbt5_21ShiftTableAndSetLastElt(s32* pp_Table, u8 vp_Size, u8* pp_Count, s32 vp_Value) {
  if (*pp_Count < vp_Size) {
    pp_Table[(*pp_Count)++] = vp_Value;
  } else {
    for (u8 i = 1; i < vp_Size; ++i) pp_Table[i - 1] = pp_Table[i];
    pp_Table[vp_Size - 1] = vp_Value;
  }
  return *pp_Count == vp_Size;
}

s32 hbt5_20Average(const s32* pp_Table, u8 vp_Count) {
  if (vp_Count == 0) return 0;
  // 64 bits hold even 255 values at the s32 limits.
  s64 vl_Sum = 0;
  for (u8 i = 0; i < vp_Count; ++i) vl_Sum += pp_Table[i];
  return static_cast<s32>(vl_Sum / vp_Count);
}

void hbt5_03InformMMI() {
  t_hbat_StateofChargeStatus& s = v_hbat_StateOfChargeStatus;
  tra1_3trace(PROCESS_HBAT, "hbt5_03:v_Battery_at_90_of_charge(%d)v_InCharge(%d)", s.v_Battery_at_90_of_charge,
              s.v_InCharge);
  v_hbat_ChargeStatusForDebug = s.v_Battery_at_90_of_charge ? 3 : s.v_InCharge;
  // Level 0 alone counts as low; the unknown level 255 does not.
  s.v_BatteryLow = s.v_BatLevel == 0 ? 1 : 0;
  t_hbat_BatteryStatusInd sl_Ind{};
  // Copied before the reset below, so ENV still gets the 2 while the shared status goes back to 0.
  sl_Ind.v_BatLevel = s.v_BatLevel;
  sl_Ind.v_InCharge = s.v_InCharge;
  sl_Ind.v_BatteryLow = s.v_BatteryLow;
  sl_Ind.v_90_of_charge_reached = s.v_Battery_at_90_of_charge;
  // A suspension is reported once.
  if (s.v_InCharge == 2) s.v_InCharge = 0;
  rtk_SendMsg(kHbat, rtk_MakeIdentity(0, PROCESS_ENV), MOBI_HBAT_CHARGE_LEVEL_IND, sl_Ind,
              sizeof(t_hbat_BatteryStatusInd) + 1);
}

void hbt5_01UpdateMobileState(t_OperationType vp_Op) {
  if (vp_Op == ENV_COM_IN_PROGRESS_IND) {
    // While bit 0 is set, hbt5_11UpdateVoltage1 leaves out the low-battery compensation.
    v_hbat_Status |= 1;
    hbt1_19BatInBurstMeasureFunc();
    hbt_StartTimer(HBAT_TIMER_BURST, 6501, 542);
  } else {
    v_hbat_Status = static_cast<u8>(v_hbat_Status & ~1);
    hbt_StopTimer(HBAT_TIMER_BURST);
  }
}

void hbt5_43GetNewADCValue() {
  v_hbt5_VoltageUpperRangeCnt = 0;
  v_hbt5_VoltageLowerRangeCnt = 0;
  v_hbat_Voltage1ValuesNumber = 0;
  // Forgets the pending request; otherwise hbt1_23BatVoltageMeasureFunc would refuse the next one.
  if (hbt_VoltageOutstanding()) v_hbat_BatVoltRequestId = v_hbat_Voltage1MeasureDone;
  hbt_StartTimer(HBAT_TIMER_MEASURE, 4, 1);
}

void hbt5_41TreatVoltage1OutOfRange() {
  const s32 v = v_hbat_CurrentVoltage1;
  const s32 a = v_hbat_Voltage1Average;
  // More than 2 V apart, the sample replaces the average: with an average of 0, a sample of 3.9 V
  // becomes the average at once and skips the checks below.
  if (static_cast<s64>(a) > static_cast<s64>(v) + FAR || static_cast<s64>(a) < static_cast<s64>(v) - FAR) {
    v_hbat_Voltage1Average = v;
    return;
  }
  if (v < V_MIN || v > V_MAX) {
    ++v_hbt5_VoltageDropCnt;
    hbt1_23BatVoltageMeasureFunc();
    hbt_Report(HBT_ERR_VOLTAGE_RANGE);
  }
  if (v_hbat_GetNewADCValue != 0) return;
  // With an average of 3.93 V, samples above 4.23 V or below 3.63 V are out. An average of 0
  // switches both sides off.
  const struct {
    bool v_Out;
    u32* p_Count;
    u32 v_Code;
  } k_Sides[] = {{a != 0 && static_cast<s64>(v) > static_cast<s64>(a) + STEP, &v_hbt5_VoltageUpperRangeCnt,
                  HBT_ERR_VOLTAGE_HIGH},
                 {a != 0 && static_cast<s64>(v) < static_cast<s64>(a) - STEP, &v_hbt5_VoltageLowerRangeCnt,
                  HBT_ERR_VOLTAGE_LOW}};
  for (const auto& s : k_Sides) {
    if (!s.v_Out) {
      // A good sample takes one off the count instead of clearing it, so scattered jumps can still
      // add up.
      if (*s.p_Count != 0) --*s.p_Count;
      continue;
    }
    // The jump that fills the count keeps its raw value and restarts the averaging, so a lasting
    // change does reach the average.
    if (++*s.p_Count >= HBAT_VOLTAGES) {
      v_hbat_GetNewADCValue = 1;
      hbt5_43GetNewADCValue();
      return;
    }
    hbt1_23BatVoltageMeasureFunc();
    hbt_Report(s.v_Code);
    v_hbat_CurrentVoltage1 = a;
  }
}

void hbt5_11UpdateVoltage1(s32 vp_Value) {
  v_hbat_CurrentVoltage1 = vp_Value;
  hbt5_41TreatVoltage1OutOfRange();
  // Read again because the filter may have put the average in its place.
  const s32 v = v_hbat_CurrentVoltage1;
  s32 vl_Comp = 0;
  // While the level is unknown, 3.75 V becomes 3.78 V; with a low battery and no call, 4.40 V
  // becomes 4.36 V.
  if (v_hbat_StateOfChargeStatus.v_BatLevel == 255 && v >= COMP_LOW && v <= COMP_HIGH) {
    vl_Comp = COMP_UNKNOWN;
  } else if (v_hbat_StateOfChargeStatus.v_BatteryLow != 0 && (v_hbat_Status & 1) == 0) {
    vl_Comp = COMP_LOW_BATTERY;
  }
  v_hbt5_VoltageCompensation = vl_Comp;
  v_hbat_CurrentVoltage1 = v + vl_Comp;
}

bool hbt5_44TreatTemperatureOutOfRange(s32 vp_Value) {
  if (vp_Value < T_MIN || vp_Value > T_MAX) {
    hbt_Report(HBT_ERR_TEMP_RANGE);
    u8 vl_Guard = 0;
    heci1_5ReadRegister(HBAT_SEMAPHORE, PROCESS_HBAT, HBAT_REG_TEMPERATURE_GUARD, &vl_Guard, 1);
    tra1_3trace(PROCESS_HBAT, "hbt5_44:register 20 (%x)", vl_Guard);
    vl_Guard = TEMP_GUARD;
    heci1_6WriteRegister(HBAT_SEMAPHORE, PROCESS_HBAT, HBAT_REG_TEMPERATURE_GUARD, &vl_Guard, 1);
    return false;
  }
  const s64 d = static_cast<s64>(vp_Value) - v_hbat_TemperatureAverage;
  if (v_hbat_TemperatureValuesNumber < HBAT_TEMPERATURES || (d >= -T_JUMP && d <= T_JUMP)) return true;
  // Six jumps are rejected and the next is accepted, so a real change of temperature gets through.
  if (v_hbt5_TemperatureFilterCnt >= JUMPS_REJECTED) {
    v_hbt5_TemperatureFilterCnt = 0;
    return true;
  }
  ++v_hbt5_TemperatureFilterCnt;
  hbt_Report(HBT_ERR_TEMP_JUMP);
  return false;
}

void hbt_SleepBitClear() {
  // Interrupts stay off from the read to the write back, or a bit changed by an interrupt in
  // between would be lost.
  const u32 vl_Status = mc_rtk_save_disable_int();
  v_dpw_SleepBitField &= ~0x100u;
  mc_rtk_restore_int(vl_Status);
}
