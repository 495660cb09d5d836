// Calibration of the 32 kHz clock against the network-locked clock.
#include "din3gd.h"
#include "dpw.h"
#include "dsp.h"
#include "dspcmd.h"
#include "hen0data.h"
#include "l1aprim.h"
#include "rtkproc.h"
#include "rtktimer.h"

// Decides, when layer 1 has asked for sleep in modes 2 or 5, whether the 32 kHz clock needs
// calibrating first. Frequency and temperature drift since the last calibration are weighed into
// one sum; dpw0_11DoCalibration clears both and starts a timer, and dpw0_20EndCalibration checks
// the frequency drift gathered meanwhile. Without the flag set here, DeepSleepAllowed refuses in
// these modes.
s32 v_dpw_RadioTemp_Variation;
s32 v_dpw_PreviousRadioTemp;
DIN_PROTECTED_RAM u32 v_dpw_NbCalibrationNew;
DIN_PROTECTED_RAM u32 v_dpw_CalibrationL1New;
DIN_PROTECTED_RAM u32 v_dpw_CalibrationTempNew;
DIN_PROTECTED_RAM u32 v_dpw_CalibrationFOINew;

namespace {

enum : s32 { UNREADABLE_TEMPERATURE = 3000000 };
enum : u32 { FOI_WEIGHT = 6000000, TEMPERATURE_WEIGHT = 320, FOI_RECALIBRATE = 160 };

u64 Abs(s32 v) { return v < 0 ? static_cast<u64>(-static_cast<s64>(v)) : static_cast<u64>(v); }

// The change of the radio temperature since the last look, in degrees.
void AccumulateTemperature() {
  s32 vl_Degrees = 0;
  if (hen7_71ReturnRadioTemperatureInDegree(&vl_Degrees)) {
    v_dpw_RadioTemp_Variation = UNREADABLE_TEMPERATURE;
    return;
  }
  // Once marked unreadable, the variation keeps that value until a calibration resets it;
  // otherwise a step from 20 to 23 degrees adds 3.
  if (v_dpw_RadioTemp_Variation != UNREADABLE_TEMPERATURE)
    v_dpw_RadioTemp_Variation += vl_Degrees - v_dpw_PreviousRadioTemp;
  v_dpw_PreviousRadioTemp = vl_Degrees;
}

}  // namespace

void dpw0_10StartCaliIfNeeded() {
  u32& f = v_dpw_SleepBitField;
  f &= ~DPW_CALI_LAUNCHED_OR_TESTED_OK;
  if (v_l1a_Mode != 2 && v_l1a_Mode != 5) {
    if (v_l1a_Mode == 0) f &= ~DPW_CALIBRATION_MUST_BE_DONE;
    return;
  }
  if (v_dpw_AskedSleepTime == 0xFFFF || (f & DPW_MELODY_DSP_IN_PROGRESS)) return;
  const bool vl_Stable = v_l1s_FoiStabilized == 1;
  if (f & DPW_FIRST_CALIBRATION) {
    if (!vl_Stable) return;
    f &= ~DPW_FIRST_CALIBRATION;
    f |= DPW_CALI_LAUNCHED_OR_TESTED_OK;
    ++v_dpw_CalibrationTempNew;
    dpw0_11DoCalibration();
    return;
  }
  AccumulateTemperature();
  // The sum needs 64 bits: a v_dpw_SumDeltaFoi of 1,000 alone gives 6,000,000,000.
  const u64 vl_Drift = FOI_WEIGHT * Abs(v_dpw_SumDeltaFoi) + TEMPERATURE_WEIGHT * Abs(v_dpw_RadioTemp_Variation);
  const bool vl_Drifted = vl_Drift >= DPW_DRIFT_THRESHOLD;
  if (!vl_Drifted && (!(f & DPW_CALIBRATION_MUST_BE_DONE) || (f & DPW_CALIBRATION_IN_PROGRESS))) {
    f |= DPW_CALI_LAUNCHED_OR_TESTED_OK;
    return;
  }
  if (vl_Stable) {
    if (vl_Drifted) ++v_dpw_CalibrationFOINew;
    if ((f & DPW_CALIBRATION_MUST_BE_DONE) && !(f & DPW_CALIBRATION_IN_PROGRESS)) ++v_dpw_CalibrationL1New;
  }
  // While the frequency is not stable the calibration stays owed, and this bit forbids deep sleep
  // meanwhile.
  f |= DPW_CALIBRATION_MUST_BE_DONE;
  if (vl_Stable) {
    f |= DPW_CALI_LAUNCHED_OR_TESTED_OK;
    dpw0_11DoCalibration();
  }
}

void dpw0_11DoCalibration() {
  ++v_dpw_NbCalibrationNew;
  v_dpw_SumDeltaFoi = 0;
  v_dpw_RadioTemp_Variation = 0;
  v_dpw_SleepBitField = (v_dpw_SleepBitField | DPW_CALIBRATION_IN_PROGRESS) & ~DPW_CALIBRATION_MUST_BE_DONE;
  DSP4_1ConfigTBUC(1, 1);
  // Makes ChooseCounter take the long counter until dpw0_20EndCalibration.
  v_dpw_StopDuringCali = 1;
  const t_TimerID vl_Timer = DPW_CALIBRATION_TIMER;
  RtkStartTimer(vl_Timer, Rtk06_3DetermineTaskNumber(static_cast<u8>(vl_Timer >> 16)), DPW_CALIBRATION_TICKS,
                RTK_TIMER_ONE_SHOT, 0);
}

// The sum was cleared at the start, so it now holds the drift during the calibration: 159 passes,
// -160 asks for another. Such repeats are counted in the top byte of v_dpw_CalibrationTempNew.
void dpw0_20EndCalibration() {
  v_dpw_SleepBitField &= ~DPW_CALIBRATION_IN_PROGRESS;
  if (Abs(v_dpw_SumDeltaFoi) >= FOI_RECALIBRATE) {
    v_dpw_SleepBitField |= DPW_CALIBRATION_MUST_BE_DONE;
    v_dpw_CalibrationTempNew += 0x01000000;
  }
  v_dpw_StopDuringCali = 0;
}
