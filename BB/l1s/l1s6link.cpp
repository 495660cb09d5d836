// Link supervision: timing advance and TX power steps, the power level
// range, the radio-link and downlink-signalling counters, RXQUAL, the BA
// list's AGC memory and the packet blocks' signal variance.
#include "din3gd.h"
#include "l1s.h"
#include "l1t.h"

namespace {

u8 vl_l1s_ValidRlt;  // a good block came since the last counted failure
u8 vl_l1s_ValidDsc;

enum : u8 { TA_NONE = 127, TA_MAX = 63, BAD_DSC_STEP = 4 };
enum : u8 { BAND_GSM_1 = 1, BAND_GSM = 2, BAND_DCS = 4, BAND_PCS = 8, BAND_GSM850 = 0x10 };
enum : s16 { AGC_UNKNOWN_NEIGHBOUR = -180 };

// Power control levels count downwards in power, with special codes at the top, so the order of
// tests matters: a level in vp_Low..vp_High becomes vp_Max, one above vp_High becomes vp_Min. With
// the GSM arguments (5, 20, 31, 19) level 25 gives 19 and level 2 gives 5; with the DCS ones (0,
// 16, 28, 15) level 30 gives 0.
u8 Clamp(u8 vp_Level, u8 vp_Min, u8 vp_Low, u8 vp_High, u8 vp_Max) {
  if (vp_Level < vp_Min) return vp_Min;
  if (vp_Level >= vp_Low && vp_Level <= vp_High) return vp_Max;
  if (vp_Level > vp_High) return vp_Min;
  return vp_Level;
}

// Index of an ARFCN in the BA list, or -1.
int BaIndex(u16 vp_Arfcn) {
  const t_seq_global& g = s_l1s_Gl;
  // The bound is cut to the array size before the scan; for a carrier listed twice the first entry
  // wins.
  const u8 n = g.ba_indexMax < L1_BA_MAX ? g.ba_indexMax : L1_BA_MAX;
  for (u8 i = 0; i < n; ++i)
    if (g.BaFreq[i] == vp_Arfcn) return i;
  return -1;
}

// 512 x the sample variance of a block's levels on one carrier.
u32 Variance(u32 vp_SquareSum, s16 vp_Sum, bool vp_Four) {
  const u32 vl_Square = static_cast<u32>(vp_Sum * vp_Sum);
  // The four-sample factor is 512 / 3 cut to 170, the three-sample one 512 / 2. Levels 1, 2, 3
  // give 256 x (14 - 36 / 3) = 512, a variance of 1.
  return vp_Four ? 170u * (vp_SquareSum - (vl_Square >> 2)) : 256u * (vp_SquareSum - vl_Square / 3);
}

}  // namespace

void l1s6_1TaHandling() {
  t_ded_local& d = s_l1s_Lo.ded;
  if (d.ta_ordered == TA_NONE) return;
  d.ta_act = d.ta_ordered > TA_MAX ? u8{TA_MAX} : d.ta_ordered;
  d.ta_qb = static_cast<u8>(4 * d.ta_act);
}

void l1s6_2TxPwrHandling() {
  t_ded_local& d = s_l1s_Lo.ded;
  if (d.txpwr_ordered != d.txpwr_act) {
    // One step per call: from 5 to an ordered 8 takes three calls, each with its own DSP command.
    // At equal levels no command goes out.
    d.txpwr_act = static_cast<u8>(d.txpwr_ordered > d.txpwr_act ? d.txpwr_act + 1 : d.txpwr_act - 1);
    s_l1s_SetPwr.PwrInd[0] = d.txpwr_act;
    s_l1s_SetPwr.TS_nb = 1;
    s_l1s_SetPwr.FreqBand = s_l1s_Gl.FreqBand;
    dsp7_2CtrlSetTxPower(&s_l1s_SetPwr);
  }
  s_l1s_Ftm.TxPower_DBG = d.txpwr_act;
}

void l1s6_26CheckGmskTxPowerRange(u8* pp_TxPower, u8 vp_FreqBand) {
  switch (vp_FreqBand) {
    case BAND_GSM_1: case BAND_GSM: case BAND_GSM850:
      *pp_TxPower = Clamp(*pp_TxPower, static_cast<u8>(a_l1s_GmskGsmTxPowerMin[3]), 20, 31, 19);
      break;
    case BAND_DCS:
      *pp_TxPower = Clamp(*pp_TxPower, static_cast<u8>(a_l1s_GmskDcsTxPowerMin[0]), 16, 28, 15);
      break;
    case BAND_PCS:
      *pp_TxPower = Clamp(*pp_TxPower, static_cast<u8>(a_l1s_GmskPcsTxPowerMin[0]), 16, 29, 15);
      break;
    default:
      l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13061A00);
      break;
  }
}

void l1s6_6RlcHandling() {
  t_ded_local& d = s_l1s_Lo.ded;
  if (!d.SACCH_received) return;
  if (s_l1s_Gl.bfi) {
    // The test holds the unsigned counter at 0 instead of wrapping to 255. Further bad blocks at 0
    // repeat the error indication, but not the NbRlt count.
    if (d.rlc_act != 0) --d.rlc_act;
    if (d.rlc_act == 0) {
      l1s9_15SendErrorInd(L1_ERR_RLT);
      if (vl_l1s_ValidRlt) {
        ++s_l1s_Dbg.NbRlt;
        vl_l1s_ValidRlt = 0;
      }
    }
  } else {
    vl_l1s_ValidRlt = 1;
    d.rlc_act = static_cast<u8>(d.rlc_act + 2 > d.rlc ? d.rlc : d.rlc_act + 2);
  }
  s_l1s_Ftm.RLTC_DBG = d.rlc_act;
}

void l1s6_7DscHandling() {
  t_seq_global& g = s_l1s_Gl;
  if (g.bfi) {
    // A bad block costs four and a good one gains one, up to dsc; from 4 or less the counter goes
    // straight to 0.
    g.dsc_act = g.dsc_act > BAD_DSC_STEP ? static_cast<u16>(g.dsc_act - BAD_DSC_STEP) : 0;
    if (g.dsc_act == 0) {
      if (g.mode < L1S_MODE_PACK_IDLE_51)
        l1s9_15SendErrorInd(L1_ERR_DSC);
      else
        l1s9_26SendMpPackErrorInd(L1_ERR_DSC);
      if (vl_l1s_ValidDsc) {
        ++s_l1s_Dbg.NbDsc;
        vl_l1s_ValidDsc = 0;
      }
    }
  } else {
    vl_l1s_ValidDsc = 1;
    g.dsc_act = g.dsc_act + 1u > g.dsc ? g.dsc : static_cast<u16>(g.dsc_act + 1);
  }
  // l1s6_6RlcHandling writes the same debug field, so it shows whichever counter was handled last.
  s_l1s_Ftm.RLTC_DBG = g.dsc_act;
}

u8 l1s6_22CalcBer2Rxqual(u16 vp_Ber, u8 vp_NbOfMeas) {
  for (u8 k = 0; k < 7; ++k) {
    // The limit doubles with each k. For 100 measurements the first two are 819 and 1638, so a
    // vp_Ber of 818 gives 0 and 819 gives 1. Without measurements each limit is 0 and the result
    // is 7.
    const u16 vl_Threshold = static_cast<u16>((u32{vp_NbOfMeas} << (13 + k)) / 1000);
    if (vl_Threshold > vp_Ber) return k;
  }
  return 7;
}

s16 l1s6_11GetAgc(u16 vp_Arfcn) {
  const int i = BaIndex(vp_Arfcn);
  return i < 0 ? s16{AGC_UNKNOWN_NEIGHBOUR} : s_l1s_Gl.BaAgc[i];
}

void l1s6_12PutAgc(u16 vp_Arfcn, s16 vp_Agc) {
  const int i = BaIndex(vp_Arfcn);
  if (i >= 0) s_l1s_Gl.BaAgc[i] = vp_Agc;
}

void l1s66_8AddPowerLevelForBlVar(s16 vp_level, u8 vl_c0_flag, u8 vl_idx_rx_slot) {
  t_sign_var& sv = s_l1s_Gl.sv;
  const u8 i = vl_idx_rx_slot & 3;
  const u32 vl_Square = static_cast<u32>(vp_level * vp_level);
  // A zero flag selects the C0 sums, any other value the Cn sums.
  if (vl_c0_flag == 0) {
    sv.c0_power_square_sum[i] += vl_Square;
    sv.c0_power_sum[i] = static_cast<s16>(sv.c0_power_sum[i] + vp_level);
  } else {
    sv.cn_power_square_sum[i] += vl_Square;
    sv.cn_power_sum[i] = static_cast<s16>(sv.cn_power_sum[i] + vp_level);
  }
}

void l1s66_9CalculateBlVar(u8 vl_idx_rx_slot) {
  t_sign_var& sv = s_l1s_Gl.sv;
  const u8 i = vl_idx_rx_slot & 3;
  // A block counts as four samples, c0_count of them on C0 and the rest on Cn: a count of 1 leaves
  // three on Cn. Two on each add nothing, and the block is not counted.
  switch (sv.c0_count) {
    case 0: case 1:
      sv.block_var_sum += Variance(sv.cn_power_square_sum[i], sv.cn_power_sum[i], sv.c0_count == 0);
      break;
    case 3: case 4:
      sv.block_var_sum += Variance(sv.c0_power_square_sum[i], sv.c0_power_sum[i], sv.c0_count == 4);
      break;
    default:  // no three samples on one carrier
      return;
  }
  ++sv.block_count;
}
