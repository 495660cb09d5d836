// Timing and frequency tracking of the serving cell: the TOI loop moves the
// DSP's time base by a quarter bit, the AFC loop corrects the crystal in
// whole DAC steps and, from the temperature and the crystal curve, ahead
// of its drift.
#include "din3gd.h"
#include "dpw.h"
#include "dpwdata.h"
#include "dspcal.h"
#include "l1s.h"
#include "l1s11idle.h"
#include "l1t.h"
#include "trace.h"

// The loop keeps two histories: s_l1s_Afc holds the offset measured on the received signal,
// s_l1s_Xtal the one predicted from temperature. The crystal record's ResidualFoi and CurrentFoi
// have the opposite sign to HzFoi, which is why the trace negates them.
t_l1s_Afc s_l1s_Afc;
t_l1s_Xtal s_l1s_Xtal;
t_l1s_ToiTrace s_l1s_ToiTrace;
t_l1s_AfcTrace s_l1s_AfcTrace;
t_l1s_AfcDisplay s_l1s_AfcDisplay;
t_dsp_CtrlAdjustFoi s_l1s_Foi;

namespace {

// NO_START in StartFn says that the start phase after a reset is over. ROOM_TEMPERATURE is 25
// degrees in millionths, the unit l1s6_24TempMeasResult takes.
enum : u32 { NO_START = 0xFFFFFFFF, FN_HYPER = 2715648, ROOM_TEMPERATURE = 25000000 };
enum : u8 { TRACE_PROCESS = 89, TRACE_TOI = 1, TRACE_AFC = 2, TRACE_SNR = 16 };
enum : s16 { DEFAULT_SLOPE = 44, XTAL_LOW = -300, XTAL_HIGH = 950 };
enum : u32 { GD_INTERVAL = 0x13062E00, GD_DAC_STEP = 0x13062F43, GD_RESOLUTION = 0x13063043,
             GD_SHORT_PERIOD = 0x13063100 };
enum : u16 { FRAME_US = 4615 };

u16 Abs(s32 v) { return static_cast<u16>(v < 0 ? -v : v); }

// Carrier frequency of a band in MHz for the Hz and ppb conversions.
s32 CarrierMhz(u8 vp_Band) {
  switch (vp_Band) {
    case 1: return 925;
    case 2: return 920;
    case 4: return 1795;
    case 8: return 1920;
    default: return 859;
  }
}
// Both conversions use the current band and cut towards zero: 92 Hz at 920 MHz is 100 ppb.
s16 Ppb(s32 vp_Hz) { return static_cast<s16>(vp_Hz * 1000 / CarrierMhz(s_l1s_Gl.FreqBand)); }
s16 Hz(s32 vp_Ppb) { return static_cast<s16>(vp_Ppb * CarrierMhz(s_l1s_Gl.FreqBand) / 1000); }

// The calibrated DAC step of a band code; false for an unknown band.
bool DacStep(s16 vp_Band, s32* pp_Step) {
  // Codes 1 and 2 share one calibrated step. For an unknown band *pp_Step stays unset, so callers
  // must test the result first; a step of 0 is passed on and needs its own test before a division.
  u8 b;
  switch (vp_Band) {
    case 1:
    case 2: b = HEE_BAND_GSM; break;
    case 4: b = HEE_BAND_DCS; break;
    case 8: b = HEE_BAND_PCS; break;
    case 16: b = HEE_BAND_GSM850; break;
    default: return false;
  }
  *pp_Step = t_hee_RadioView{}.Generic16(HEE_G_FOI_STEP + 2u * b);
  return true;
}

// Frames between two frame numbers, over the hyperframe.
u16 FrameDelta(u32 vp_New, u32 vp_Old) {
  // Adding the hyperframe first keeps the unsigned difference from going below zero: from 2715640
  // to 5 is 13 frames. The result has 16 bits, enough for gaps up to 65535 frames.
  return static_cast<u16>((vp_New + FN_HYPER - vp_Old) % FN_HYPER);
}

// ppb per 43.4 frames.
s16 Slope(s16 vp_DeltaFoi, u16 vp_DeltaFn) {
  // Two estimates in the same frame give slope 0, which l1s6_46ComputeXtalIntPeriod answers with
  // the longest interval. Otherwise 100 ppb over 434 frames gives 10.
  if (vp_DeltaFn == 0) return 0;
  return static_cast<s16>(static_cast<s32>(vp_DeltaFoi) * 43400 / (static_cast<s32>(vp_DeltaFn) * 1000));
}

bool Transfer(u8 vp_Mode) { return vp_Mode >= L1S_MODE_TRANSFER && vp_Mode <= L1S_MODE_TRANSFER_STOPPED; }

// Base period, lower and upper bound (frames) of the temperature interval
// in the current mode; false for a mode without one.
bool Period(u32* P, u32* L, u32* U) {
  const t_seq_global& g = s_l1s_Gl;
  const u8 m = g.mode;
  const u8 vl_FoiMode = s_l1s_Afc.FoiMode & 1;
  // A mode without paging parameters yet counts one multiframe.
  const u32 vl_Paging = 51u * (g.paging_param.bs_pa_frms ? g.paging_param.bs_pa_frms : 1u);
  bool vl_Idle = false;
  switch (m) {
    case 1:
    case 2:
      *P = vl_Paging, *L = 102, vl_Idle = true;
      break;
    case 3:
    case 4:
    case 28:
    case 32: *P = 51, *L = 51, *U = 1326; return true;
    case 6:
    case 7:
    case 8: *P = 51, *L = 51, *U = 1785; return true;
    // With split paging the period is 64 multiframes shared by the cycle: split_pg_cycle 16 gives
    // 3264 / 16 = 204 frames, which is four multiframes. Below 8 a fixed 459 frames is used, and
    // without split paging the paging period.
    case 24: {
      const u8 a = s_l1s_Lo.idle.paging_action;
      const bool vl_Split = a == 0 || a == 2;
      *P = vl_Split && g.split_pg_cycle >= 8 ? 3264u / g.split_pg_cycle : vl_Split ? 459 : vl_Paging;
      *L = 102, vl_Idle = true;
      break;
    }
    // The same rule on the 52-multiframe: split_pg_cycle 16 gives 3328 / 16 = 208 frames, and 468
    // stands for the other cases.
    case 25:
    case 26:
    case 27: {
      const u8 a = s_l1s_Lo.pack_idle_52.paging_action;
      *P = (a == 0 || a == 2) && g.split_pg_cycle >= 8 ? 3328u / g.split_pg_cycle : 468;
      *L = 104, vl_Idle = true;
      break;
    }
    case 29:
    case 30:
    case 31:
    case 33: *P = 52, *L = 52, *U = 1300; return true;
    default:
      if ((m >= 9 && m <= 23 && m != 10 && m != 14 && m != 17) || (m >= 34 && m <= 40)) {
        *P = 52, *L = 52, *U = 416;
        return true;
      }
      return false;
  }
  // Callers divide by the base period, so it must not leave here as 0.
  if (*P == 0) *P = 1;
  if (vl_Idle) {
    *U = *P * a_l1s_SeqFoiTinit[vl_FoiMode] / 4;
    // The minimum is rounded up to whole base periods. In idle with P = 51 the product gives 650,
    // below 1300, so U becomes (25 + 1) x 51 = 1326.
    if (*U < a_l1s_SeqFoiPeriodMin[vl_FoiMode]) *U = (a_l1s_SeqFoiPeriodMin[vl_FoiMode] / *P + 1) * *P;
  }
  return true;
}

void Trace(u8 vp_Code, u8* pp_Bytes, s16 vp_Size) {
  tra1_2TraceApplOutput(TRACE_PROCESS, 0, vp_Code, nullptr, vp_Size, pp_Bytes);
}
u8* PutBe16(u8* p, s16 v) {
  p[0] = static_cast<u8>(static_cast<u16>(v) >> 8);
  p[1] = static_cast<u8>(v);
  // Returning the next free position lets calls be nested or chained to fill a record.
  return p + 2;
}

void TraceToi() {
  u8 al_Toi[4], al_Snr[2];
  PutBe16(PutBe16(al_Toi, s_l1s_ToiTrace.ToiGap), s_l1s_ToiTrace.ToiCorrection);
  PutBe16(al_Snr, s_l1s_Dbg.Snr);
  Trace(TRACE_TOI, al_Toi, sizeof al_Toi);
  Trace(TRACE_SNR, al_Snr, sizeof al_Snr);
}

}  // namespace

void l1s6_TraceAfc() {
  const t_l1s_AfcTrace& t = s_l1s_AfcTrace;
  // Six 16-bit values, high byte first, and four single bytes fill the record exactly; a new value
  // needs a larger array.
  u8 al_Record[16];
  u8* p = al_Record;
  for (s16 v : {t.DeltaF, t.FoiCorrection, t.XtalDeltaF, t.XtalFoiCor, t.ResidualFoi, t.Temperature}) p = PutBe16(p, v);
  *p++ = t.EstimationDone[0];
  *p++ = t.EstimationDone[1];
  *p++ = t.EstimationWrToggle;
  *p = t.EstimationRdToggle;
  Trace(TRACE_AFC, al_Record, sizeof al_Record);
}

namespace {

// One TOI evaluation; true when the sum was at least vp_Far x n away on
// either side.
bool ToiStep(s16 vp_Far) {
  t_seq_global& g = s_l1s_Gl;
  const s32 n = g.toi_count;
  bool vl_Far = false;
  // Without samples neither the time base nor the trace changes, and the result is false.
  if (n > 0) {
    s_l1s_ToiTrace.ToiCorrection = 0;
    // Comparing the sum with 2 x n tests the mean without the loss of a division: a sum of 7 over
    // 4 samples stays put, 8 moves the time base by one step. However large the gap, one call
    // moves one step.
    if (g.toi_sum >= 2 * n) {
      dsp7_3CtrlAdjustToi(1);
      s_l1s_ToiTrace.ToiCorrection = 1;
      s_l1s_Dbg.NbToiP += 1;
    } else if (g.toi_sum <= -2 * n) {
      dsp7_3CtrlAdjustToi(-1);
      s_l1s_ToiTrace.ToiCorrection = -1;
      s_l1s_Dbg.NbToiN += 1;
    }
    s_l1s_ToiTrace.ToiGap = static_cast<s16>(g.toi_sum / n);
    TraceToi();
    vl_Far = g.toi_sum >= vp_Far * n || g.toi_sum <= -vp_Far * n;
  }
  // The sums restart with every evaluation, after vl_Far has been taken from them.
  g.toi_count = 0;
  g.toi_sum = 0;
  return vl_Far;
}

void ClearSums() {
  t_l1s_Afc& a = s_l1s_Afc;
  a.NbCtrlCycles = 0;
  a.SumFoiRe = 0;
  a.SumFoiIm = 0;
  a.FoiNb = 0;
}

void CountCorrection(s16 vp_Correction) {
  s_l1s_AfcDisplay.NbAfcCorr += 1;
  s_l1s_AfcDisplay.CumFoi = static_cast<s16>(s_l1s_AfcDisplay.CumFoi + vp_Correction);
}

void AdjustFoi(s16 vp_Hz) {
  s_l1s_Foi.Foi = vp_Hz;
  s_l1s_Foi.FreqBand = s_l1s_Gl.FreqBand;
  dsp7_4CtrlAdjustFoi(&s_l1s_Foi);
}

// Step 5: a usable estimate moves the history and corrects what whole DAC
// steps can.
void UsableEstimate(s16 R) {
  t_l1s_Afc& a = s_l1s_Afc;
  t_l1s_Xtal& x = s_l1s_Xtal;
  const u32 fn = static_cast<u32>(s_l1s_Gl.fn);
  // A measured offset takes precedence: clearing the flag keeps l1s6_4FoiHandling from also
  // correcting the predicted drift in this cycle.
  x.DriftCompensation = 0;
  // The division relies on the caller's test of SumFoiRe. With Re 8690 and Im 100 the offset is 10
  // Hz.
  a.HzFoi = static_cast<s16>(869 * a.SumFoiIm / a.SumFoiRe);
  s_l1s_AfcTrace.DeltaF = a.HzFoi;
  a.PpmFoi = Ppb(a.HzFoi);
  // A first estimate has no predecessor to give a slope, so the default slope sets the interval.
  if (!a.FirstFoiComputation) {
    a.NewFoi = a.PpmFoi;
    a.NewFn = fn;
    a.FirstFoiComputation = 1;
    a.IntTarget = l1s6_46ComputeXtalIntPeriod(DEFAULT_SLOPE);
  } else {
    a.OldFoi = a.NewFoi;
    a.NewFoi = a.PpmFoi;
    // The last correction is added back so that only the drift remains: old 100 ppb, corrected by
    // 60, now 50, gives 60 + 50 - 100 = 10.
    a.DeltaFoi = static_cast<s16>(Ppb(a.FoiCorrection) + a.NewFoi - a.OldFoi);
    a.OldFn = a.NewFn;
    a.NewFn = fn;
    a.DeltaFn = FrameDelta(a.NewFn, a.OldFn);
    a.FoiSlope = Slope(a.DeltaFoi, a.DeltaFn);
    a.IntTarget = l1s6_46ComputeXtalIntPeriod(a.FoiSlope);
  }
  const s16 h = a.HzFoi;
  bool vl_Correct = true;
  // The size of the offset decides against the DAC step R. With R = 32, 20 Hz is corrected by one
  // step and leaves a residual of 32 - 20 = 12, while 10 Hz is left alone with a residual of -10.
  if (Abs(h) >= R) {
    a.FoiCorrection = l1s6_47DacAfcCorrection(h, s_l1s_Gl.FreqBand);
    x.ResidualFoi = static_cast<s16>(a.FoiCorrection - h);
  } else if (h > R / 2) {
    a.FoiCorrection = R;
    x.ResidualFoi = static_cast<s16>(R - h);
  } else if (h < -(R / 2)) {
    a.FoiCorrection = static_cast<s16>(-R);
    x.ResidualFoi = static_cast<s16>(-(h + R));
  } else {
    a.FoiCorrection = 0;
    x.ResidualFoi = static_cast<s16>(-h);
    vl_Correct = false;
  }
  if (vl_Correct) {
    // The DSP is given the measured offset itself; the history, residual and display use the
    // correction in DAC steps.
    AdjustFoi(h);
    CountCorrection(a.FoiCorrection);
  }
  s_l1s_AfcTrace.FoiCorrection = a.FoiCorrection;
  s_l1s_AfcDisplay.DeltaF = a.HzFoi;
  s_l1s_AfcDisplay.AdjustFoi = a.FoiCorrection;
}

// Step 6: an estimate too weak to use.
void UnusableEstimate() {
  t_l1s_Afc& a = s_l1s_Afc;
  t_l1s_Xtal& x = s_l1s_Xtal;
  // With no drift correction pending, the crystal history goes back to its older point, so the
  // next temperature result measures the drift from there and the uncorrected part is not lost.
  if (!x.DriftCompensation) {
    x.NewFoi = x.OldFoi;
    x.NewFn = x.OldFn;
    x.DeltaFoi = 0;
    x.DeltaFn = 0;
  }
  // Weak sums are kept and go on growing for the next cycles. After three cycles without a usable
  // estimate they and the measured history are dropped, and the next usable one counts as a first.
  if (a.NbCtrlCycles >= 3) {
    a.FirstFoiComputation = 0;
    a.DeltaFoi = a.NewFoi = a.OldFoi = 0;
    a.DeltaFn = 0;
    a.NewFn = a.OldFn = 0;
    ClearSums();
  }
}

// Step 8: the crystal's predicted drift, corrected ahead of time.
void CompensateDrift(s16 R) {
  t_l1s_Afc& a = s_l1s_Afc;
  t_l1s_Xtal& x = s_l1s_Xtal;
  const s32 c = x.CurrentFoi;
  // l1s6_47DacAfcCorrection rounds up to a whole step, so half a step is taken off first to reach
  // the nearest one. With R = 32 a drift of 40 becomes 24 and is corrected by 32, leaving 8; a
  // drift of 50 becomes 34 and is corrected by 64.
  const s16 vl_Half = static_cast<s16>(c >= 0 ? (2 * c - R) / 2 : (2 * c + R) / 2);
  const s16 q = l1s6_47DacAfcCorrection(vl_Half, s_l1s_Gl.FreqBand);
  AdjustFoi(static_cast<s16>(-vl_Half));
  CountCorrection(static_cast<s16>(-q));
  a.FoiCorrection = static_cast<s16>(-q);
  s_l1s_AfcTrace.XtalFoiCor = static_cast<s16>(-q);
  x.ResidualFoi = static_cast<s16>(c - q);
  x.CurrentFoi = 0;
  x.DriftCompensation = 0;
  s_l1s_AfcDisplay.DeltaF = s_l1s_AfcTrace.XtalDeltaF;
  s_l1s_AfcDisplay.AdjustFoi = static_cast<s16>(-q);
}

// Step 9: the temperature interval follows its target, up by a bounded step.
void FollowInterval() {
  t_l1s_Afc& a = s_l1s_Afc;
  t_l1s_Xtal& x = s_l1s_Xtal;
  // For ShortPeriodDuration + 1 calls after a reset both targets are held at the default slope's
  // interval.
  if (a.ShortPeriodCount <= a.ShortPeriodDuration) {
    a.ShortPeriodCount += 1;
    a.IntTarget = x.IntTarget = l1s6_46ComputeXtalIntPeriod(DEFAULT_SLOPE);
  }
  u8 vl_Target = x.IntTarget;
  // The shorter target wins, but the measured one counts only while its history is valid.
  if (a.FirstFoiComputation && a.IntTarget < vl_Target) vl_Target = a.IntTarget;
  // A shorter interval applies at once; a longer one is approached in sixths of the span between
  // the default and the longest interval. With a span of 1 to 26 the step is 4: 1, 5, 9 and so on
  // to 25, then 26.
  if (vl_Target <= x.IntPeriod) {
    x.IntPeriod = vl_Target;
    return;
  }
  const u8 vl_Step =
      static_cast<u8>((l1s6_46ComputeXtalIntPeriod(0) - l1s6_46ComputeXtalIntPeriod(DEFAULT_SLOPE)) / 6);
  x.IntPeriod = static_cast<u8>(vl_Target - x.IntPeriod > vl_Step ? x.IntPeriod + vl_Step : vl_Target);
}

void RequestTemperature() {
  // In the transfer modes no measurement is requested: a fixed 25 degrees is handed on directly,
  // so the drift estimate runs inside this call.
  if (Transfer(s_l1s_Gl.mode))
    l1s6_24TempMeasResult(ROOM_TEMPERATURE);
  else
    l1s9_47SendMpTempMeasReq();
}

}  // namespace

// The limit is too high for the far result to matter, and it is ignored here.
void l1s6_3ToiHandling() { ToiStep(0x7FFF); }

void l1s6_19ToiHandlingSleepMode() {
  v_dpw_NumberSleepEntries = 0;
  // A mean of ten or more in either direction also orders a sleep clock calibration; the bit field
  // is changed with interrupts disabled so that the read and write back stay together.
  if (!ToiStep(10)) return;
  const u32 vl_Status = mc_rtk_save_disable_int();
  v_dpw_SleepBitField |= DPW_CALIBRATION_MUST_BE_DONE;
  mc_rtk_restore_int(vl_Status);
}

s16 l1s6_47DacAfcCorrection(s16 vp_Foi, u8 vp_FreqBand) {
  s32 s;
  if (!DacStep(vp_FreqBand, &s)) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_DAC_STEP);
    return 0;
  }
  if (s == 0) return 0;  // an uncalibrated DAC realises nothing
  // The shift of a negative product rounds its size up to the next whole DAC step, and the line
  // below turns steps back into Hz. With s = 2048 one step is 32 Hz, so 40 Hz gives k = -2 and a
  // correction of 64. The result has the sign of vp_Foi.
  const s32 k = (-static_cast<s32>(Abs(vp_Foi)) * s) >> 16;
  const s32 c = static_cast<s32>(static_cast<u32>(k) << 16) / s;
  return static_cast<s16>(vp_Foi > 0 ? -c : c);
}

s16 l1s6_48CapBankResolution(s16 vp_FreqBand) {
  s32 s;
  if (!DacStep(vp_FreqBand, &s)) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_RESOLUTION);
    return 0x7FFF;
  }
  // An uncalibrated step reports the largest resolution, which keeps ordinary offsets below the
  // correction thresholds.
  return s == 0 ? s16{0x7FFF} : static_cast<s16>(65536 / s);
}

u8 l1s6_46ComputeXtalIntPeriod(s16 vp_Slope) {
  u32 P, L, U;
  if (!Period(&P, &L, &U)) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_INTERVAL);
    return 1;
  }
  // The result counts base periods. Using at least P as the lower bound keeps L2 / P from being 0.
  const u32 L2 = P > L ? P : L;
  if (vp_Slope == 0) return static_cast<u8>(U / P);
  // t is compared in microseconds, with 4615 for a frame. With FoiMode 0, P = 51 and slope 4, t is
  // 5000000 and the result 5000000 / 235365 = 21; the default slope 44 gives 1.
  const u32 t = a_l1s_XtalFoiLimit[s_l1s_Afc.FoiMode & 1] * 1000000u / Abs(vp_Slope);
  if (t < FRAME_US * L2) return static_cast<u8>(L2 / P);
  if (t > FRAME_US * U) return static_cast<u8>(U / P);
  return static_cast<u8>(t / (FRAME_US * P));
}

u8 l1s6_49ComputeShortPeriodDuration() {
  u32 P, L, U;
  if (!Period(&P, &L, &U)) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_SHORT_PERIOD);
    return 0;
  }
  // 434 frames are about two seconds, expressed in base periods: P = 51 gives 8, and a P above 434
  // gives 0.
  return static_cast<u8>(434 / P);
}

void l1s6_4FoiHandling() {
  t_l1s_Afc& a = s_l1s_Afc;
  t_l1s_Xtal& x = s_l1s_Xtal;
  const s16 R = l1s6_48CapBankResolution(s_l1s_Gl.FreqBand);
  t_l1s_AfcTrace& t = s_l1s_AfcTrace;
  // 0x7FFF marks the values that this cycle does not set. The record is filled even when no
  // estimate is waiting, but it is sent only at the end of a full cycle.
  t.DeltaF = t.FoiCorrection = t.XtalFoiCor = 0x7FFF;
  t.XtalDeltaF = static_cast<s16>(-x.CurrentFoi);
  t.Temperature = x.Temperature;
  t.EstimationDone[0] = x.EstimationDone[0];
  t.EstimationDone[1] = x.EstimationDone[1];
  t.EstimationWrToggle = x.EstimationWrToggle;
  t.EstimationRdToggle = x.EstimationRdToggle;

  const u8 m = s_l1s_Gl.mode;
  // This runs on each call, before the test for a waiting estimate, and leaves the sums untouched.
  // The limit is 60 Hz, doubled for the two upper bands.
  if (!v_l1s_FoiStabilized && (m == L1S_MODE_IDLE || m == L1S_MODE_PACK_IDLE_51 || m == L1S_MODE_PACK_IDLE_52) &&
      a.SumFoiRe > 1040) {
    const s32 e = 869 * a.SumFoiIm / a.SumFoiRe;
    const bool vl_High = s_l1s_Gl.FreqBand == 4 || s_l1s_Gl.FreqBand == 8;
    if (Abs(e) <= (vl_High ? 120 : 60)) v_l1s_FoiStabilized = 1;
  }

  // l1s6_45XtalDriftEstimation fills two flags in turn and this side empties them in turn. Both
  // toggles must move in step, or a result would be looked for in the wrong place.
  u8& vl_Done = x.EstimationDone[x.EstimationRdToggle & 1];
  if (!vl_Done) return;
  vl_Done = 0;
  a.NbCtrlCycles += 1;

  const u16 vl_Min = static_cast<u16>(40 * a.FoiNb);  // the product in 16 bits
  // The required sum grows by 40 per sample up to a cap: 100 samples need 4000, 500 need 16000.
  const bool vl_Usable = a.FoiNb > 0 && a.SumFoiRe >= (vl_Min < 16000 ? vl_Min : 16000);
  if (vl_Usable) {
    UsableEstimate(R);
    ClearSums();
  } else {
    UnusableEstimate();
  }
  // The flag survives to this point only after a weak estimate, since a usable one clears it.
  if (x.DriftCompensation) CompensateDrift(R);
  FollowInterval();
  if (x.StartFn == NO_START) x.EstimationRdToggle ^= 1;
  t.ResidualFoi = static_cast<s16>(-x.ResidualFoi);
  l1s6_TraceAfc();
}

void l1s6_13FoiReset(u8 FoiMode) {
  t_l1s_Afc& a = s_l1s_Afc;
  t_l1s_Xtal& x = s_l1s_Xtal;
  const u32 fn = static_cast<u32>(s_l1s_Gl.fn);
  a = {};
  x = {};
  a.LastFn = fn;
  x.StartFn = fn;
  // Clearing the record also clears FoiMode, so it is set again before the interval is computed,
  // which depends on it.
  a.FoiMode = FoiMode;
  a.IntTarget = x.IntTarget = x.IntPeriod = l1s6_46ComputeXtalIntPeriod(DEFAULT_SLOPE);
  a.ShortPeriodDuration = l1s6_49ComputeShortPeriodDuration();
  s_l1s_AfcDisplay.CumFoi = 0;
  // The request comes last because in a transfer mode its answer is processed at once, on the
  // state just reset.
  RequestTemperature();
}

void l1s6_23TempMeasOrder() {
  t_l1s_Xtal& x = s_l1s_Xtal;
  if (x.StartFn != NO_START) {
    // During the start phase no interval is counted; the phase ends at the first call more than
    // three frames after the reset.
    if (FrameDelta(static_cast<u32>(s_l1s_Gl.fn), x.StartFn) > 3) x.StartFn = NO_START;
    return;
  }
  x.IntCount += 1;
  if (x.IntCount < x.IntPeriod) return;
  x.IntCount = 0;
  RequestTemperature();
}

void l1s6_24TempMeasResult(s32 vp_MeasuredTemp) {
  t_l1s_Xtal& x = s_l1s_Xtal;
  // The value is rounded to tenths of a degree, and the calibrated sensor error is taken off:
  // 25000000 gives 250 before that.
  x.Temperature = static_cast<s16>((vp_MeasuredTemp + 50000) / 100000 - t_hee_RadioView{}.TempMeasError());
  x.TempInfoAvailable = 1;
  l1s6_45XtalDriftEstimation();
}

void l1s6_45XtalDriftEstimation() {
  t_l1s_Xtal& x = s_l1s_Xtal;
  const u32 fn = static_cast<u32>(s_l1s_Gl.fn);
  // The clamp to -30.0..95.0 degrees keeps the curve index within 0..1250.
  const s16 T = x.Temperature < XTAL_LOW ? s16{XTAL_LOW} : x.Temperature > XTAL_HIGH ? s16{XTAL_HIGH} : x.Temperature;
  const s16 vl_Foi = t_hee_RadioView{}.Xtal(static_cast<u32>(T - XTAL_LOW));
  // Results of the start phase update the history but are not handed to l1s6_4FoiHandling.
  if (x.StartFn == NO_START) x.EstimationDone[x.EstimationWrToggle & 1] = 1;
  if (!x.FirstFoiEstimation) {
    x.OldFoi = x.NewFoi = vl_Foi;
    x.OldFn = x.NewFn = fn;
    x.DeltaFoi = 0;
    x.DeltaFn = 0;
    x.FirstFoiEstimation = 1;
  } else {
    const s16 d = static_cast<s16>(vl_Foi - x.NewFoi);
    x.OldFoi = x.NewFoi;
    x.NewFoi = vl_Foi;
    x.DeltaFoi = static_cast<s16>(Ppb(x.ResidualFoi) + d);
    x.OldFn = x.NewFn;
    x.NewFn = fn;
    x.DeltaFn = FrameDelta(x.NewFn, x.OldFn);
    // The predicted offset is the crystal's change since the last point plus what the last
    // correction left over.
    x.CurrentFoi = static_cast<s16>(Hz(d) + x.ResidualFoi);
    x.FoiSlope = Slope(x.DeltaFoi, x.DeltaFn);
    x.IntTarget = l1s6_46ComputeXtalIntPeriod(x.FoiSlope);
    // Drift smaller than one DAC step cannot be corrected, so it is not flagged.
    if (Abs(x.CurrentFoi) >= l1s6_48CapBankResolution(s_l1s_Gl.FreqBand)) x.DriftCompensation = 1;
  }
  if (x.StartFn == NO_START) x.EstimationWrToggle ^= 1;
}

void l1s6_16SetNewScellTime(const t_req* idle_msg) {
  t_seq_global& g = s_l1s_Gl;
  const t_mode_idle_req& m = idle_msg->mode_idle_req;
  const u16 E = m.exec_time.tdma_frame;
  g.neigh_fn = g.fn_mod42432;
  // The new time is the target cell's time plus the frames passed since E. At frame 5 with E =
  // 42430 the unsigned difference wraps, and adding 42432 makes it 7 frames, so a target time of
  // 100 becomes 107.
  u32 n = static_cast<u32>(g.fn_mod42432) - E + m.gsm_time.fn_mod42432;
  if (g.fn_mod42432 < E) n += L1_FN_MOD;
  if (n >= L1_FN_MOD) n -= L1_FN_MOD;
  g.fn_mod42432 = static_cast<u16>(n);
  u32 fn = static_cast<u32>(L1_FN_MOD) * m.gsm_time.fn_div42432 + n;
  if (fn >= FN_HYPER) fn -= FN_HYPER;
  g.fn = static_cast<s32>(fn);
  l1s6_14SetT123();
}
