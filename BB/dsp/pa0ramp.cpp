// Power-amplifier ramps: up and down ramps of a burst, the middle ramp
// between two packet slots, the frequency correction of the peak level.
#include "din3gd.h"
#include "dsp.h"
#include "dsprf.h"
#include "hbatdata.h"
#include "dspcal.h"

// Turns radio calibration into the sample tables that shape the power of a transmit burst, and
// corrects their peak for the channel in use. Level, temperature band, battery state and power
// compensation give one peak value, which the stored shapes scale into rising and falling samples.
// Packet transmission fills two long buffers in turn, so an unchanged slot can be copied from the
// other one, and a middle ramp joins two slots. PA0_2InitHammingValue must run first, as the
// curves have no shape without its pointers. PA0_4CtrlFreqTuneVpeak follows a build and starts
// from uncorrected peaks kept in shared variables.
s16 a_pa_PowerRamp_Control_AB[PA_RAMP];
// Words 0 to 33 are the first slot's ramp, word 34 belongs to the transition, 35 to 50 are the
// middle ramp and 51 to 84 the second slot's ramp. The two peaks therefore sit at 16 and 51 + 16 =
// 67.
s16 a_pa_PowerRamp_Control[PA_RAMP2];
s16 a_pa_PowerRamp_Control2[PA_RAMP2];
t_pa_RampParam s_pa_RampParam;
t_pa_CtrlRampParam s_pa_CtrlRampParam;
u8 a_pa_Ramp[8], a_pa_OldRamp[8], a_pa_Ramp_saved[8];
const u8 a_pa_NullRamp[8] = {};
u8 v_pa_TxPower;
s16 v_pa_CurrPkPwrBeforeFreqCorrGSM_AB, v_pa_CurrPkPwrBeforeFreqCorrGSM_NB;
s16 v_pa_CurrPkPwrBeforeFreqCorrGPRS_NB1, v_pa_CurrPkPwrBeforeFreqCorrGPRS_NB2;
u8 v_pa_FreqCompDone;
const u8* a_pa_Shapes[4][6];

s16 v_dsp_CompensatePwr;
s16 a_dsp_NewCompensatePwr[8], a_dsp_OldCompensatePwr[8];
u8 v_dsp_Power1;
u8 v_dsp_GprsTxRamping;
u8 v_dsp_TxAlloc;
u8 v_dsp_CurrentPowerArray;

namespace {

enum : u32 { SHAPE_UP_HIGH = 0, SHAPE_UP_LOW = 1, SHAPE_DOWN_HIGH = 2, SHAPE_DOWN_LOW = 3, SHAPE_MID_UP = 4,
             SHAPE_MID_DOWN = 5 };
enum : u32 { ADJ_H0_HIGH = 0, ADJ_H0_LOW = 1, ADJ_PEAK_HIGH = 2, ADJ_PEAK_LOW = 3, ADJ_TRU_HIGH = 4, ADJ_TRU_LOW = 5 };
enum : u32 { TH_HAMMING0 = 0, TH_PEAK = 1, TH_TRU = 2, TH_HAMMING_LEVEL = 3, TH_PCL1 = 4, TH_PCL2 = 5 };
enum : s32 { RAMP_SHIFT = 624 };

const u8 kNoShape[32] = {};

// A missing shape reads as all zeros, so the scaled part of each sample vanishes and only the
// floor or the starting level is left.
const u8* Shape(u8 vp_Band, u32 vp_Which) {
  const u8* p = a_pa_Shapes[vp_Band][vp_Which];
  return p ? p : kNoShape;
}

bool LowPowerBand(u8 b) { return b == HEE_BAND_GSM || b == HEE_BAND_GSM850; }

// Index of a PCL into a band's level tables, kept inside them.
u32 LevelIndex(u8 b, u8 vp_Pcl) {
  // In the low bands PCL 5 is entry 0, so PCL 7 gives 2 and PCL 3 is raised to 0; the other bands
  // use the PCL directly.
  const s32 k = LowPowerBand(b) ? vp_Pcl - 5 : vp_Pcl;
  const s32 vl_Last = static_cast<s32>(hee_TxLevels(b)) - 1;
  return static_cast<u32>(k < 0 ? 0 : k > vl_Last ? vl_Last : k);
}

// Middle ramp from one Vpeak to the next with shape M.
void Mid(const u8* M, u16 vp_V1, u16 vp_V2, s16* pp_Mid) {
  for (u32 j = 0; j < PA_MID; ++j) {
    // The 16-bit cast keeps a falling step negative. From 600 to 400 with shape word 512, d is
    // -200, the scaled part -100 and the sample 500; 1024 would be the full step.
    const s32 d = static_cast<s16>(vp_V2 - vp_V1);
    pp_Mid[j] = static_cast<s16>((vp_V1 + ((d * hee_Word(M, j)) >> 10)) & 0x3FF);
  }
}

// Sub-band 0..4 of a channel against four bounds.
template <typename V>
u32 SubBand(const V& vp_View, u8 b, u16 vp_Freq) {
  s32 vl_Key = vp_Freq;
  // Puts GSM 900 channels in frequency order: 975..1023 become 0..48 and 0..124 become 49..173, so
  // ascending bounds can be compared with one key.
  if (b == HEE_BAND_GSM) vl_Key = vp_Freq < 125 ? vp_Freq + 49 : vp_Freq - 975;
  if (b == HEE_BAND_PCS) vl_Key = vp_Freq & 0x7FFF;
  for (u32 i = 0; i < 4; ++i)
    if (vp_View.ChanBound(i) >= vl_Key) return i;
  return 4;
}

s8 FreqCorrection(const t_hee_TxView& E, u32 vp_Sub, u8 vp_Pcl) {
  // A larger PCL means less power, so row 0 serves the weakest levels and row 2 the strongest. The
  // first test wins if the thresholds overlap.
  if (vp_Pcl >= E.Thresh(TH_PCL1)) return E.FreqAdjust(0, vp_Sub);
  if (vp_Pcl <= E.Thresh(TH_PCL2)) return E.FreqAdjust(2, vp_Sub);
  return E.FreqAdjust(1, vp_Sub);
}

}  // namespace

u8 pa_BandIndex(u8 vp_Band) {
  switch (vp_Band) {
    case PA_BAND_GSM1:
    case PA_BAND_GSM: return HEE_BAND_GSM;
    case PA_BAND_DCS: return HEE_BAND_DCS;
    case PA_BAND_PCS: return HEE_BAND_PCS;
    case PA_BAND_GSM850: return HEE_BAND_GSM850;
    default: return 255;
  }
}

u8 rf_BandOfFreq(u16 vp_Freq) {
  // PCS and DCS channel numbers overlap, so bit 15 marks PCS: 600 is DCS, 0x8000 + 600 is PCS. The
  // result is one of four codes that pa_BandIndex knows.
  if (vp_Freq & 0x8000) return PA_BAND_PCS;
  if (vp_Freq >= 512 && vp_Freq <= 885) return PA_BAND_DCS;
  if (vp_Freq >= 128 && vp_Freq <= 251) return PA_BAND_GSM850;
  return PA_BAND_GSM;
}

void PA0_2InitHammingValue() {
  const t_hee_RadioView E;
  for (u8 b = 0; b < HEE_NB_BANDS; ++b)
    for (u32 s = 0; s < 6; ++s) a_pa_Shapes[b][s] = E.Shape(b, s);
}

void PA0_0BuildRampUpAndDown(t_pa_RampParam* r, s16* pp_Ramp) {
  const u8 b = pa_BandIndex(r->v_FreqBand);
  if (b == 255) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x37000001);
    return;
  }
  const t_hee_RadioView V;
  const t_hee_TxView E = V.Tx(b);
  const u8 P = r->v_CurrentPower;
  const u32 T = r->v_TempBand > 2 ? 2 : r->v_TempBand;
  const u32 k = LevelIndex(b, P);
  // HIGH in the adjustment names means a PCL above the threshold, hence low power. For the shapes
  // below it is the reverse: a PCL under the threshold selects HIGH.
  const s32 pa = E.Adjust(P > E.Thresh(TH_PEAK) ? ADJ_PEAK_HIGH : ADJ_PEAK_LOW, T);
  const s32 ha = E.Adjust(P > E.Thresh(TH_HAMMING0) ? ADJ_H0_HIGH : ADJ_H0_LOW, T);
  const s32 ta = E.Adjust(P > E.Thresh(TH_TRU) ? ADJ_TRU_HIGH : ADJ_TRU_LOW, T);
  const bool vl_High = P < E.Thresh(TH_HAMMING_LEVEL);
  const u8* U = Shape(b, vl_High ? SHAPE_UP_HIGH : SHAPE_UP_LOW);
  const u8* D = Shape(b, vl_High ? SHAPE_DOWN_HIGH : SHAPE_DOWN_LOW);
  // The low-battery reduction applies only at the strongest level of the band, PCL 5 in the low
  // bands and PCL 0 in the others.
  const bool vl_Top = LowPowerBand(b) ? P == 5 : P == 0;
  const s32 lb = v_hbat_LowBatIndication && vl_Top ? V.Generic16(HEE_G_LOWBAT + 2u * b) : 0;
  const s32 vl_Tru = V.Generic16(HEE_G_TRU) + E.TruDelta(k) + ta;
  const s32 vl_Trd =
      V.Generic16(r->v_BurstType == PA_BURST_NB ? HEE_G_TRD_NB : HEE_G_TRD_AB) + E.TrdDelta(k) - RAMP_SHIFT;
  const s32 vl_Comp = r->v_GprsMode == 1 ? a_dsp_NewCompensatePwr[r->v_TS_nb & 7] : v_dsp_CompensatePwr;
  const u16 vl_Vpeak = static_cast<u16>(E.Peak(k) + pa - lb - vl_Comp);
  // Hands the peak back to the caller, before any frequency correction.
  r->v_CurrentVpeak = vl_Vpeak;
  const s32 H0 = (E.Hamming0(k) + ha) & 0x3FF;
  const u16 H30 = E.Hamming30(k);
  for (u32 j = 0; j < 14; ++j) {
    // Shape word 1024 stands for the full peak. With a peak of 800 and word 512 the sample is 400,
    // but H0 is the floor, so an H0 of 450 would be stored instead.
    const s32 vl_Up = ((static_cast<s16>(vl_Vpeak) * static_cast<s32>(hee_Word(U, j + 1))) >> 10) & 0x3FF;
    pp_Ramp[2 + j] = static_cast<s16>(vl_Up > H0 ? vl_Up : H0);
    const s32 vl_Span = static_cast<s16>(vl_Vpeak - H30);
    // Filled from the end backwards: shape word 1 lands at 31 and word 14 at 18. Only the span
    // above H30 is scaled, so the curve settles on H30; peak 800, H30 100 and word 512 give 350 +
    // 100 = 450.
    pp_Ramp[31 - j] = static_cast<s16>((((vl_Span * static_cast<s32>(hee_Word(D, j + 1))) >> 10) + H30) & 0x3FF);
  }
  pp_Ramp[0] = static_cast<s16>(vl_Tru);
  pp_Ramp[1] = static_cast<s16>((E.MinPower(k) + 30) & 0x3FF);
  pp_Ramp[16] = static_cast<s16>(vl_Vpeak);
  pp_Ramp[17] = static_cast<s16>(vl_Trd);
  pp_Ramp[32] = static_cast<s16>(H30 & 0x3FF);
  pp_Ramp[33] = static_cast<s16>(E.MinPower(k) & 0x3FF);
}

void PA0_1BuildRampMid(t_pa_RampMidParam* r, s16* pp_Mid) {
  // Equal PCLs count as down; with equal peaks the step is zero and the choice of shape has no
  // effect.
  const bool vl_Down = r->v_PowerTx1 <= r->v_PowerTx2;
  const u8 b = pa_BandIndex(r->v_FreqBand);
  if (b == 255) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, vl_Down ? 0x37000102 : 0x37000101);
    return;
  }
  Mid(Shape(b, vl_Down ? SHAPE_MID_DOWN : SHAPE_MID_UP), r->v_VpeakTx1, r->v_VpeakTx2, pp_Mid);
}

void PA0_3CtrlPowerLevelGPRS(t_pa_CtrlRampParam* c) {
  v_dsp_GprsTxRamping = 1;
  s16* pl_New;
  const s16* pl_Prev;
  // The flag tells which buffer was filled last: 1 for a_pa_PowerRamp_Control, 0 for
  // a_pa_PowerRamp_Control2. It flips on every call, so the previous ramps stay intact as the copy
  // source.
  if (v_dsp_Power1) {
    pl_New = a_pa_PowerRamp_Control2;
    pl_Prev = a_pa_PowerRamp_Control;
    v_dsp_Power1 = 0;
  } else {
    pl_New = a_pa_PowerRamp_Control;
    pl_Prev = a_pa_PowerRamp_Control2;
    v_dsp_Power1 = 1;
  }
  const u8 vl_Slots = c->v_TS_nb == 2 ? 2 : 1;
  const bool vl_SameBand = c->s_New.v_FreqBand == c->s_Old.v_FreqBand;
  for (u8 i = 0; i < vl_Slots; ++i) {
    const u8 s = c->p_PwrInd[1 + 2 * i] & 7;
    const u8 n = static_cast<u8>(vl_Slots - i);
    s16* pl_Ramp = pl_New + PA_SLOT_STRIDE * i;
    // An unchanged slot is copied from where the previous call put it (when
    // that lies inside the previous buffer).
    const s32 vl_Was = s - c->v_SlotMin;
    if (a_pa_OldRamp[s] == a_pa_Ramp[s] && vl_SameBand && a_dsp_NewCompensatePwr[s] == a_dsp_OldCompensatePwr[s] &&
        vl_Was >= 0 && vl_Was < 2) {
      for (u32 j = 0; j < PA_RAMP; ++j) pl_Ramp[j] = pl_Prev[PA_SLOT_STRIDE * vl_Was + j];
    } else {
      s_pa_RampParam = {0, a_pa_Ramp[s], c->s_New.v_FreqBand, c->s_New.v_TempBand, PA_BURST_NB, 1, s};
      PA0_0BuildRampUpAndDown(&s_pa_RampParam, pl_Ramp);
      // PA0_4CtrlFreqTuneVpeak sets this to 3. With two slots, rebuilding the first leaves 2, the
      // second 1 and both 0; a single slot leaves 1. A copied slot does not touch it.
      v_pa_FreqCompDone &= n;
    }
  }
  if (vl_Slots == 2) {
    const u8 b = pa_BandIndex(c->s_New.v_FreqBand);
    const bool vl_Down = c->p_PwrInd[0] <= c->p_PwrInd[2];
    if (b == 255) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, vl_Down ? 0x37000302 : 0x37000301);
    } else {
      const t_hee_RadioView V;
      // Must follow the loop, since the middle ramp starts and ends at the peaks just written for
      // both slots. The level entry is that of the second slot.
      pl_New[34] = static_cast<s16>(V.Generic16(HEE_G_TRM) + V.Tx(b).TrmDelta(LevelIndex(b, c->p_PwrInd[2])) -
                                    RAMP_SHIFT);
      Mid(Shape(b, vl_Down ? SHAPE_MID_DOWN : SHAPE_MID_UP), static_cast<u16>(pl_New[16]),
          static_cast<u16>(pl_New[PA_SLOT_STRIDE + 16]), pl_New + 35);
    }
  }
  // The next call subtracts this to find where a slot lay in the buffer that will then be the
  // previous one.
  c->v_SlotMin = c->p_PwrInd[1];
}

void PA0_4CtrlFreqTuneVpeak(u8 vp_Mode, u16 vp_Freq, u8 vp_Band) {
  const u8 b = pa_BandIndex(vp_Band);
  if (b == 255) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x37000401);
    return;
  }
  const t_hee_TxView E = t_hee_RadioView{}.Tx(b);
  const u32 vl_Sub = SubBand(E, b, vp_Freq);
  switch (vp_Mode) {
    case 1:
      // Only the peak word changes, and it is recomputed from the uncorrected value, so repeated
      // calls do not add up corrections.
      a_pa_PowerRamp_Control_AB[16] =
          static_cast<s16>(v_pa_CurrPkPwrBeforeFreqCorrGSM_AB + FreqCorrection(E, vl_Sub, v_pa_TxPower));
      break;
    case 2:
      a_pa_PowerRamp_Control[16] =
          static_cast<s16>(v_pa_CurrPkPwrBeforeFreqCorrGSM_NB + FreqCorrection(E, vl_Sub, v_pa_TxPower));
      break;
    case 3: {
      s16* pl_Buf = v_dsp_CurrentPowerArray ? a_pa_PowerRamp_Control : a_pa_PowerRamp_Control2;
      u8 s = 0;
      while (s < 8 && !(v_dsp_TxAlloc & (1u << s))) ++s;
      if (s == 8) {
        pl_Buf[16] = v_pa_CurrPkPwrBeforeFreqCorrGPRS_NB1;
        break;
      }
      const u8 p1 = a_pa_Ramp_saved[s];
      pl_Buf[16] = static_cast<s16>(v_pa_CurrPkPwrBeforeFreqCorrGPRS_NB1 + FreqCorrection(E, vl_Sub, p1));
      if (s < 7 && (v_dsp_TxAlloc & (1u << (s + 1)))) {
        const u8 p2 = a_pa_Ramp_saved[s + 1];
        pl_Buf[67] = static_cast<s16>(v_pa_CurrPkPwrBeforeFreqCorrGPRS_NB2 + FreqCorrection(E, vl_Sub, p2));
        t_pa_RampMidParam sl_Mid{static_cast<u16>(pl_Buf[16]), static_cast<u16>(pl_Buf[67]), p1, p2, vp_Band};
        // Both end points have moved with the correction, so the 16 middle samples are rebuilt;
        // word 34 does not depend on the peaks and stays.
        PA0_1BuildRampMid(&sl_Mid, pl_Buf + 35);
      }
      break;
    }
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, 0x37000402); break;
  }
  v_pa_FreqCompDone = 3;
}
