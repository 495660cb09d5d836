// Dedicated measurements: the serving samples of each result, the TCH block
// result, the BA neighbours measured frame by frame, and the averages of
// each reporting period for MP_rx_SACCH_ind.
#include "din3gd.h"
#include "l1s.h"
#include "l1s60int.h"
#include "l1s11idle.h"
#include "l1t.h"
#include "trace.h"

// Sorts the level and quality samples of a dedicated channel into full, sub and no-DTX sums and
// turns them into averages when a reporting period ends. Serving levels arrive burst by burst in
// l1s4_ServSample, quality and FACCH block by block in l1s4_TchResult, and neighbour levels in
// l1s4_NeighSample. For AMR the burst levels wait in the two variables here until the frame type
// of the decoded block tells which sums they belong to. The serving and neighbour sides each raise
// a flag at the end of the period, and the one that finishes second sends the indication.
s16 v_l1s_tmp_rxlev_undefined;
u8 v_l1s_tmp_nb_rxlev_undefined;

namespace {

enum : s16 { NEIGH_START = 3437, NO_SAMPLE = 510 };
// Serves both as the cap on a block's RxQual and as the value charged for a block that did not
// arrive.
enum : u16 { RXQUAL_MAX = 655 };
enum : u8 { CODE_NEIGH = 41, CODE_PERIOD_END = 74, TRACE_PROCESS = 89, TRACE_TCH = 73, ERR_FACCH = 12 };
enum : u8 { CHAN_AMR = 3 };
enum : u8 { FT_SPEECH_GOOD, FT_SPEECH_DEGRADED, FT_ONSET, FT_SPEECH_BAD, FT_SID_FIRST, FT_SID_UPDATE, FT_SID_BAD,
            FT_NO_DATA };
enum : u32 { GD_RX_FLAG = 0x133C0025 };

t_ded_local& Ded() { return s_l1s_Lo.ded; }
bool Amr() { return s_l1s_Gl.chan_desc.mode == CHAN_AMR; }
bool InTch(u8 m) { return m >= L1S_MODE_FIRST_TCH && m <= L1S_MODE_TCH_F_HO_LOOP_WAIT; }

template <typename S, typename T>
void Add(S& vp_Sum, T vp_Value) {
  // The addition runs in int and is narrowed back to the type of the sum without a range check.
  vp_Sum = static_cast<S>(vp_Sum + vp_Value);
}

void Sub(s16 P) {
  t_ded_local& d = Ded();
  // The sample goes into both sets because the AMR average falls back on the no-DTX set when the
  // sub set is too small.
  Add(d.rxlev_sub, P);
  Add(d.nr_rxlev_sub, 1);
  Add(d.rxlev_sub_no_dtx_dl, P);
  Add(d.nr_rxlev_sub_no_dtx_dl, 1);
}

// The corrected average, written back into the sum.
s16 Average(s16& vp_Sum, u8 vp_Count, s16 vp_Default) {
  // Guards the division; the sum then stays as it was.
  if (vp_Count == 0) return vp_Default;
  vp_Sum = static_cast<s16>(l1s5_CorrectSum(vp_Sum, vp_Count));
  return static_cast<s16>(vp_Sum / vp_Count);
}

bool DataChannel() {
  // Mode 4 counts as data with bit 1 of channel_type set (types 2 and 3), but not with type 1,
  // where data starts at mode 5.
  const t_chan_desc& c = s_l1s_Gl.chan_desc;
  return (c.channel_type == 1 && c.mode >= 5) || ((c.channel_type & 2) && c.mode >= 4);
}

void ToFull(u16 vp_RxQual) {
  // A block goes either here or to ToSub, never to both, because the full average at period end
  // adds the two sums together.
  Add(Ded().rxqual_serv, vp_RxQual);
  Add(Ded().nr_rxqual, 1);
}
void ToSub(u16 vp_RxQual) {
  Add(Ded().rxqual_sub, vp_RxQual);
  Add(Ded().nr_rxqual_sub, 1);
}

void DeliverFacch(const t_dsp_DecodeTch& r) {
  if (r.Bfi)
    l1s9_15SendErrorInd(ERR_FACCH);
  else
    l1s9_10SendMpRxDcchInd(r.FacchData);
}

// An AMR block: by receive flag and frame type, with the pending level
// samples of its bursts.
void AmrBlock(const t_dsp_DecodeTch& r) {
  t_ded_local& d = Ded();
  const s16 T = v_l1s_tmp_rxlev_undefined;
  const u8 m = v_l1s_tmp_nb_rxlev_undefined;
  // Cleared by the frame types that must stay out of the full sums.
  bool vl_Full = true;
  if (r.RX_Flag == 0) {
    // A block that was not received counts with the worst quality, and its levels still enter the
    // full set below.
    Add(d.rxqual_serv, RXQUAL_MAX);
  } else if (r.RX_Flag > 1) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_RX_FLAG);
  } else {
    switch (r.FrameType) {
      case FT_SPEECH_GOOD: case FT_SPEECH_DEGRADED: case FT_SPEECH_BAD:
        // Speech goes into the full and no-DTX sets but not into sub; the matching nr_rxqual is
        // counted once after the switch.
        Add(d.rxqual_sub_no_dtx_dl, r.RxQual);
        Add(d.nr_rxqual_sub_no_dtx_dl, 1);
        Add(d.rxlev_sub_no_dtx_dl, T);
        Add(d.nr_rxlev_sub_no_dtx_dl, m);
        Add(d.rxqual_serv, r.RxQual);
        break;
      case FT_ONSET: case FT_SID_FIRST:
        // Neither quality nor levels of these frames are booked anywhere; the pending samples are
        // dropped by the reset at the end.
        vl_Full = false;
        break;
      case FT_SID_UPDATE: case FT_SID_BAD:
        // SID blocks are booked as sub and no-DTX, and kept out of the full sums because the
        // period end adds sub to full itself.
        Add(d.rxqual_sub, r.RxQual);
        Add(d.nr_rxqual_sub, 1);
        Add(d.rxlev_sub, T);
        Add(d.nr_rxlev_sub, m);
        Add(d.rxqual_sub_no_dtx_dl, r.RxQual);
        Add(d.nr_rxqual_sub_no_dtx_dl, 1);
        Add(d.rxlev_sub_no_dtx_dl, T);
        Add(d.nr_rxlev_sub_no_dtx_dl, m);
        vl_Full = false;
        break;
      case FT_NO_DATA:
        // Without speech, a FACCH block still gives a real quality value; with neither FACCH nor
        // RATSCCH the block is charged as lost.
        if (r.FacchFlag == 1) {
          Add(d.rxqual_serv, r.RxQual);
          DeliverFacch(r);
        } else if (r.FacchFlag == 0 && r.RATSCCH_ReqType == 0) {
          Add(d.rxqual_serv, RXQUAL_MAX);
        }
        break;
      default:
        break;
    }
  }
  if (vl_Full) {
    Add(d.nr_rxqual, 1);
    Add(d.rxlev_serv, T);
    Add(d.nr_rxlev, m);
  }
  // Done on every path through the switch, so that the next block starts with its own bursts only.
  v_l1s_tmp_rxlev_undefined = 0;
  v_l1s_tmp_nb_rxlev_undefined = 0;
}

void OtherBlock(const t_dsp_DecodeTch& r) {
  const bool vl_Data = DataChannel();
  if (r.FacchFlag == 0) {
    (!vl_Data && r.Taf ? ToSub : ToFull)(r.RxQual);
  } else if (r.FacchFlag == 1) {
    DeliverFacch(r);
    // With a FACCH block, Taf selects sub on data channels, and on speech channels only for
    // channel_type 1.
    const bool vl_Sub = vl_Data ? r.Taf != 0 : (r.Taf && s_l1s_Gl.chan_desc.channel_type == 1);
    (vl_Sub ? ToSub : ToFull)(r.RxQual);
  }
}

}  // namespace

void l1s4_3Measurements(u8 vp_What) {
  t_seq_global& g = s_l1s_Gl;
  t_dsp_RxParam& n = s_l1s_Neigh;
  n.Start = NEIGH_START;
  n.FreqBand = g.FreqBand;
  if (vp_What == 1) {
    // l1s4_6TchInit sets the neighbour flag in advance for an empty list, as no neighbour result
    // will come to set it.
    if (g.ba_length == 0) return;
    u8 i = g.ba_index < L1_BA_MAX ? g.ba_index : 0;
    n.Freq = g.BaFreq[i];
    n.Agc = g.BaAgc[i];
    dsp1_0CtrlPowerMeasure(&n);
    // The code carries the table index: slot 5 is expected as 41 + 5 = 46.
    l1s56_17L1sExpect(CODE_NEIGH + i, &n);
    const u8 vl_End = g.ba_indexMax == 0 || g.ba_indexMax > L1_BA_MAX ? u8{L1_BA_MAX} : g.ba_indexMax;
    // Picks the slot for the next call, skipping unused 0xFFFF entries. With vl_End 4, i at 2 and
    // slot 3 empty, it goes to 3, wraps to 0 and stops there if that slot is used. The bound on k
    // ends the search when no slot is used.
    for (u8 k = 0; k < L1_BA_MAX; ++k) {
      if (++i >= vl_End) i = 0;
      if (g.BaFreq[i] != 0xFFFF) break;
    }
    g.ba_index = i;
  } else {
    n.Freq = g.c0_arfcn;
    n.Agc = g.c0_agc;
    dsp1_0CtrlPowerMeasure(&n);
    l1s56_17L1sExpect(CODE_PERIOD_END, &n);
  }
  s_l1s_Dbg.Calculated_Agc = n.Agc;
}

void l1s4_ServSample(u8 vp_Code, s16 P) {
  t_ded_local& d = Ded();
  switch (vp_Code) {
    case 24: case 26:
      if (Amr()) {
        Add(v_l1s_tmp_rxlev_undefined, P);
        Add(v_l1s_tmp_nb_rxlev_undefined, 1);
      } else {
        Add(d.rxlev_serv, P);
        Add(d.nr_rxlev, 1);
      }
      break;
    // 25 and 27 are bursts of a SID position, 33 and 34 the last SACCH burst, as registered by the
    // receive code of the traffic channel.
    case 25: case 27: case 33: case 34:
      Sub(P);
      break;
    case 31: case 32: case 35: case 36:
      Add(d.rxlev_serv, P);
      Add(d.nr_rxlev, 1);
      break;
    default:
      break;
  }
}

void l1s4_TchResult() {
  // The indication lies in the result slot of its queue.
  t_dsp_DecodeTch& r = *reinterpret_cast<t_dsp_DecodeTch*>(l1s10_Result().words);
  dsp6_5ReadDecodeTch(&r);
  if (r.RxQual > RXQUAL_MAX) r.RxQual = RXQUAL_MAX;
  tra1_2TraceApplOutput(TRACE_PROCESS, 0, TRACE_TCH, nullptr, sizeof r, &r);
  t_ded_local& d = Ded();
  // Discards a block decoded for an earlier channel; the expected id is the one taken over when
  // the channel was started.
  if (!InTch(s_l1s_Gl.mode) || r.DecodeTchId != d.DecodeTchId) return;
  if (Amr())
    AmrBlock(r);
  else
    OtherBlock(r);
  t_l1s_Dbg& g = s_l1s_Dbg;
  if (r.FacchFlag == 1)
    (r.Bfi ? g.Facch_KO : g.Facch_OK) += 1;
  else
    (r.RxQual ? g.Tch_KO : g.Tch_OK) += 1;
  if (!r.EndReportingPeriod) return;
  // Averages must be ready before the flag is raised, since the indication may go out at once.
  l1s10_10ServCellMeas();
  Add(d.decode_tch_end_rep_period, 1);
  if (d.pwr_meas_end_rep_period) l1s9_6SendMpRxSacchInd();
}

void l1s4_NeighSample(u8 i) {
  t_seq_global& g = s_l1s_Gl;
  t_ded_local& d = Ded();
  t_dsp_PwResult p{};
  dsp1_1ReadPowerMeasure(&p);
  const s16 P = l1s56_21RestrictHalfDbPower(static_cast<s16>(p.PowerValue / 4));
  // An index outside the table updates no slot, yet the end-of-period flag below is still
  // honoured.
  if (i < L1_BA_MAX) {
    Add(d.rxlev_n[i], P);
    // The adjusted gain is used the next time this slot is measured.
    g.BaAgc[i] = l1s55_0AdjustAgc(P, g.BaAgc[i], 8);
    Add(d.nr_meas[i], 1);
  }
  s_l1s_Dbg.MeasuredPower = P;
  if (!p.EndReportingPeriod) return;
  l1s10_11NeighCellMeas();
  Add(d.pwr_meas_end_rep_period, 1);
  // Counterpart of the test in l1s4_TchResult: if the serving side is not finished yet, it will
  // send instead.
  if (d.decode_tch_end_rep_period) l1s9_6SendMpRxSacchInd();
}

void l1s10_11NeighCellMeas() {
  const t_seq_global& g = s_l1s_Gl;
  t_ded_local& d = Ded();
  u8 j = 0;
  for (u8 b = 0; b < L1_BA_MAX && j < g.ba_length; ++b) {
    // Packs the used slots together: with slots 0 and 2 used and ba_length 2, slot 2 is reported
    // as entry 1.
    if (g.BaFreq[b] == 0xFFFF) continue;
    d.rxlev_n_average[j] = Average(d.rxlev_n[b], d.nr_meas[b], NO_SAMPLE);
    d.freq_neighb[j] = g.BaFreq[b];
    d.rxlev_n[b] = 0;
    d.nr_meas[b] = 0;
    ++j;
  }
}

void l1s10_10ServCellMeas() {
  const t_seq_global& g = s_l1s_Gl;
  t_ded_local& d = Ded();
  if (!InTch(g.mode)) {
    d.rxlev_full_average = d.rxlev_sub_average = Average(d.rxlev_serv, d.nr_rxlev, g.c0_agc);
    d.rxqual_full_average = d.rxqual_sub_average = l1s5_2BerToRxQual(d.rxqual_serv, d.nr_rxqual);
  } else {
    if (Amr()) {
      // With 8 sub samples and 40 no-DTX samples, for example, the no-DTX average is taken; with
      // 12 or more sub samples, the sub one.
      if (d.nr_rxlev_sub >= 12)
        d.rxlev_sub_average = static_cast<s16>(d.rxlev_sub / d.nr_rxlev_sub);
      else if (d.nr_rxlev_sub_no_dtx_dl)
        d.rxlev_sub_average = static_cast<s16>(d.rxlev_sub_no_dtx_dl / d.nr_rxlev_sub_no_dtx_dl);
      else
        d.rxlev_sub_average = g.c0_agc;
    } else {
      // Works on a copy because Average overwrites its sum, and the uncorrected rxlev_sub is still
      // needed for the full average.
      s16 vl_Sum = d.rxlev_sub;
      d.rxlev_sub_average = Average(vl_Sum, d.nr_rxlev_sub, g.c0_agc);
    }
    // Widened so that the two counts and sums are added without overflow in their own types.
    const s32 n = s32{d.nr_rxlev} + d.nr_rxlev_sub;
    d.rxlev_full_average = n ? l1s5_CorrectedAverage(s32{d.rxlev_sub} + d.rxlev_serv, n) : g.c0_agc;
    if (Amr() && d.nr_rxqual_sub < 3 && d.nr_rxqual_sub_no_dtx_dl)
      d.rxqual_sub_average = l1s5_2BerToRxQual(d.rxqual_sub_no_dtx_dl, d.nr_rxqual_sub_no_dtx_dl);
    else
      d.rxqual_sub_average = l1s5_2BerToRxQual(d.rxqual_sub, d.nr_rxqual_sub);
    d.rxqual_full_average = l1s5_2BerToRxQual(static_cast<u16>(d.rxqual_serv + d.rxqual_sub),
                                              static_cast<u8>(d.nr_rxqual + d.nr_rxqual_sub));
    // Half-rate signalling reports the full values as sub as well.
    if ((g.chan_desc.channel_type & 2) && g.chan_desc.mode == 0) {
      d.rxlev_sub_average = d.rxlev_full_average;
      d.rxqual_sub_average = d.rxqual_full_average;
    }
  }
  // Must follow the last use of the sums, so that the next period starts from zero.
  d.rxlev_serv = d.rxlev_sub = d.rxlev_sub_no_dtx_dl = 0;
  d.rxqual_serv = d.rxqual_sub = d.rxqual_sub_no_dtx_dl = 0;
  d.nr_rxlev = d.nr_rxlev_sub = d.nr_rxlev_sub_no_dtx_dl = 0;
  d.nr_rxqual = d.nr_rxqual_sub = d.nr_rxqual_sub_no_dtx_dl = 0;
}

u8 l1s5_2BerToRxQual(u16 vp_Sum, u8 vp_Count) {
  // 255 stands for no usable value. AMR accepts any count from 1 to 25. Otherwise 1 to 3 and 25
  // are accepted, and 13 to 24 only off channel_type 1, so a count of 10 gives a value for AMR and
  // 255 elsewhere.
  if (Amr() && vp_Count >= 1 && vp_Count <= 25) return l1s6_22CalcBer2Rxqual(vp_Sum, vp_Count);
  if (vp_Count == 0) return 255;
  if (vp_Count <= 3 || vp_Count == 25) return l1s6_22CalcBer2Rxqual(vp_Sum, vp_Count);
  if (vp_Count >= 13 && vp_Count <= 24 && s_l1s_Gl.chan_desc.channel_type != 1)
    return l1s6_22CalcBer2Rxqual(vp_Sum, vp_Count);
  return 255;
}
