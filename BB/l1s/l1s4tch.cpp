// Traffic-channel modes: TCH/F and TCH/H with SACCH and FACCH, one position
// of the shifted 26-multiframe per frame; handover access bursts; the
// neighbours' FCCH search and SCH read around the idle frame; test-loop end.
#include <cstring>

#include "din3gd.h"
#include "l1s.h"
#include "l1s1idle.h"
#include "l1s11idle.h"
#include "l1t.h"

namespace {

enum : s16 { TX_START = 1875, NEIGH_PRE_IDLE = 3437, SCH_IDLE_LIMIT = 3985, FCH_STEP = 120 };
enum : u16 { EXEC_WINDOW = 510 };
// Positions count from the shifted start set in l1s4_6TchInit, so the same numbers hold for every
// timeslot: 12 carries the SACCH, 24 is the last traffic frame and 25 is idle.
enum : u8 { POS_SACCH = 12, POS_PRE_IDLE = 24, POS_IDLE = 25, MF = 26 };
enum : u8 { ERR_OTHER = 1, ERR_SCH_WINDOW = 10, ERR_MODE_WAITING = 11 };
// On the BCCH carrier the traffic codes are raised by 2 (24 to 26, 25 to 27) and the SACCH code by
// 1 (33 to 34).
enum : u8 { CODE_DTX = 23, CODE_RX = 24, CODE_RX_SUB = 25, CODE_SACCH = 33 };

t_ded_local& Ded() { return s_l1s_Lo.ded; }
bool InTch(u8 m) { return m >= L1S_MODE_FIRST_TCH && m <= L1S_MODE_TCH_F_HO_LOOP_WAIT; }
bool HalfRate() { return (s_l1s_Gl.chan_desc.channel_type & 2) != 0; }
// Meaningful for half rate only: type 2 gives 0 and type 3 gives 1, but full rate gives 0 too.
u8 SubChannel() { return s_l1s_Gl.chan_desc.channel_type == 3 ? 1 : 0; }
bool LastMultiframe() { return Ded().fn_sh_div26_mod4 == 3; }

void SetPower(u8 vp_Level, u8 vp_Slots) {
  s_l1s_SetPwr.PwrInd[0] = vp_Level;
  s_l1s_SetPwr.TS_nb = vp_Slots;
  s_l1s_SetPwr.FreqBand = s_l1s_Gl.FreqBand;
  dsp7_2CtrlSetTxPower(&s_l1s_SetPwr);
}

void AdvanceHop() {
  t_seq_global& g = s_l1s_Gl;
  // A zero ma_length means no hopping and would also make the modulo divide by zero.
  if (g.ma_length) g.cyc_hop_idx = static_cast<u8>((g.cyc_hop_idx + 1) % g.ma_length);
}

// The burst's gain and code on the BCCH carrier or another.
void Receive(t_expect_code vp_Other, t_expect_code vp_Bcch, bool vp_BcchPath) {
  t_seq_global& g = s_l1s_Gl;
  // The BCCH carrier and the other carriers have separate gains, so the gain must be chosen after
  // the burst's frequency is known.
  s_l1s_Out.Agc = vp_BcchPath ? g.c0_agc : g.cn_agc;
  dsp5_1CtrlRxNormalBurst(&s_l1s_Out);
  l1s56_17L1sExpect(vp_BcchPath ? vp_Bcch : vp_Other, &s_l1s_Out);
}

// A normal burst up (vp_Block: a traffic block's burst, whose first burst
// asks for the DTX report), or an access burst during the handover access.
void Transmit(bool vp_Ho, bool vp_Block = true) {
  if (vp_Ho) {
    l1s4_0TxRach();
    return;
  }
  l1s4_1TxNormalBurst();
  // One report is expected per traffic block, so bursts other than the first register nothing, and
  // SACCH bursts are excluded through vp_Block.
  if (!vp_Block || s_l1s_Tx.BurstNumber != 0) return;
  // The report answers the transmit job: its procedure and queue.
  t_dsp_RxParam e{};
  e.ProcId = s_l1s_Tx.ProcId;
  e.QueueType = s_l1s_Tx.QueueType;
  l1s56_17L1sExpect(CODE_DTX, &e);
}

void Measure(bool vp_EndOfPeriod = false) {
  // The flag lives in the shared parameter block, so it is cleared again at once; otherwise later
  // jobs using the block would also mark a period end.
  s_l1s_Neigh.EndReportingPeriod = vp_EndOfPeriod ? 1 : 0;
  l1s4_3Measurements(1);
  s_l1s_Neigh.EndReportingPeriod = 0;
}

void RxEnd(bool vp_EndOfPeriod) {
  // Same one-shot use of the flag as in Measure, here for the serving side.
  s_l1s_Out.EndReportingPeriod = vp_EndOfPeriod ? 1 : 0;
  l1s4_2RxNormalBurst();
  s_l1s_Out.EndReportingPeriod = 0;
}

// Start of the 104-frame period: timing advance and the TOI evaluation.
void PeriodStart() {
  t_ded_local& d = Ded();
  if (d.fn_sh_div26_mod4 != 0) return;
  l1s6_1TaHandling();
  // After a reload to 6 the evaluation runs when the counter reaches 3 and again at 0, that is on
  // the third and sixth period start.
  d.foi_toi_counter = static_cast<u8>(d.foi_toi_counter - 1);
  if (d.foi_toi_counter == 0) {
    l1s6_3ToiHandling();
    d.foi_toi_counter = 6;
  } else if (d.foi_toi_counter == 3) {
    l1s6_3ToiHandling();
  }
}

void SacchFrame(bool vp_Ho) {
  if (vp_Ho) return l1s4_22HoSacchFrameHandling();
  const u8 mf = Ded().fn_sh_div26_mod4;
  // The two kinds of handling alternate: multiframes 0 and 2 take the measurement order, 1 and 3
  // the frequency offset.
  if (mf == 0 || mf == 2) l1s6_23TempMeasOrder();
  if (mf == 1 || mf == 3) l1s6_4FoiHandling();
  l1s4_21SacchFrameHandling();
}

// Idle frame (position 25) of both rates; the position is back to 0.
void IdleFrame(bool vp_CountPeriod) {
  t_ded_local& d = Ded();
  // Runs before the multiframe index moves on, so LastMultiframe still refers to the multiframe
  // that is ending.
  if (vp_CountPeriod && LastMultiframe()) d.report_period_over_2 = static_cast<u8>(d.report_period_over_2 + 1);
  l1s4_9TchIdleFrame();
  // No burst is received in this frame, so the hopping index is stepped explicitly to stay in line
  // with the network.
  AdvanceHop();
  // Counts blocks of 13 frames; its other step is at the SACCH frame, so it moves twice per
  // multiframe.
  d.fn_div13_mod8 = static_cast<u8>((d.fn_div13_mod8 + 1) & 7);
  d.fn_sh_mod26 = 0;
  if (++d.fn_sh_div26_mod4 > 3) {
    d.fn_sh_div26_mod4 = 0;
    // Keeps the power of the finished period; the next SACCH block, encoded in multiframe 0,
    // reports it in its first octet.
    d.txpwr_previous = d.txpwr_act;
  }
}

void Next() { Ded().fn_sh_mod26 = static_cast<u8>(Ded().fn_sh_mod26 + 1); }

void FullRate(bool vp_Ho) {
  t_ded_local& d = Ded();
  const u8 t = d.fn_sh_mod26;
  switch (t) {
    case 0:
      if (!vp_Ho) {
        // The period work and the power step come before the burst so that they can take effect in
        // it. Neither runs during handover access.
        PeriodStart();
        l1s6_2TxPwrHandling();
      }
      l1s4_2RxNormalBurst();
      Transmit(vp_Ho);
      Measure();
      break;
    // These positions hold burst 2 of a block. Encoding here, as in frame 23, leaves time before
    // burst 0 of the next block: after position 2 that is position 4, after position 10 it is 13,
    // past the SACCH.
    case 2: case 6: case 10: case 15: case 19:
      l1s4_2RxNormalBurst();
      if (!vp_Ho) l1s4_13EncodeFacch();
      Transmit(vp_Ho);
      Measure();
      break;
    case POS_SACCH:
      SacchFrame(vp_Ho);
      d.fn_div13_mod8 = static_cast<u8>((d.fn_div13_mod8 + 1) & 7);
      break;
    case 13:
      if (!vp_Ho) l1s6_2TxPwrHandling();
      l1s4_2RxNormalBurst();
      Transmit(vp_Ho);
      Measure();
      break;
    case 23:
      l1s4_2RxNormalBurst();
      if (!vp_Ho) l1s4_13EncodeFacch();
      Transmit(vp_Ho);
      // The neighbour side of a period ends here and the serving side one frame later, both in the
      // last multiframe only.
      Measure(LastMultiframe());
      break;
    case POS_PRE_IDLE:
      RxEnd(LastMultiframe());
      Transmit(vp_Ho);
      // Takes the place of the neighbour power measurement, leaving the rest of the frame and the
      // idle frame to the FCCH search or SCH read.
      l1s4_18TchPreIdleFrame();
      break;
    case POS_IDLE:
      IdleFrame(true);
      // IdleFrame has already set the position to 0; going on to Next would skip that position.
      return;
    default:
      l1s4_2RxNormalBurst();
      Transmit(vp_Ho);
      Measure();
      break;
  }
  Next();
}

// Own frames of the half-rate sub-channels after the shift.
bool OwnFrame(u8 t, u8 vp_Sub) {
  // The SACCH and idle positions belong to neither sub-channel in this scheme.
  if (t == POS_SACCH || t == POS_IDLE) return false;
  // The SACCH frame shifts the parity: sub-channel 0 owns 0, 2 to 10 and then 13, 15 to 23,
  // sub-channel 1 owns 1, 3 to 11 and then 14, 16 to 24.
  const bool vl_Even = t < 12 ? t % 2 == 0 : t % 2 == 1;
  return vp_Sub == 0 ? vl_Even : !vl_Even;
}

bool TriggersDecode() { return s_l1s_Gl.chan_desc.mode == 0 || s_l1s_Gl.chan_desc.mode == 3; }

void HalfRateFrame(bool vp_Ho) {
  t_ded_local& d = Ded();
  const u8 t = d.fn_sh_mod26;
  const u8 s = SubChannel();
  if (t == POS_IDLE) return IdleFrame(false);
  if (t == POS_SACCH) {
    SacchFrame(vp_Ho);
    d.fn_div13_mod8 = static_cast<u8>((d.fn_div13_mod8 + 1) & 7);
    return Next();
  }
  if (!vp_Ho && t == 0) {
    PeriodStart();
    l1s6_2TxPwrHandling();
  }
  if (!vp_Ho && t == 13) l1s6_2TxPwrHandling();
  const bool vl_Own = OwnFrame(t, s);
  // For sub-channel 0 these are own frames, for sub-channel 1 they are frames of the other one, so
  // the encoding must stay outside the vl_Own branch.
  const bool vl_FacchStart = s == 0 ? (t == 6 || t == 15 || t == 23) : (t == 2 || t == 10 || t == 19);
  const bool vl_DecodePos = t == 3 || t == 11 || t == 20 || t == 7 || t == 16 || t == 24;
  // The last own frame of the multiframe is 23 for sub-channel 0 and 24 for sub-channel 1.
  const bool vl_End = LastMultiframe() && ((s == 0 && t == 23) || (s == 1 && t == 24));
  if (vl_FacchStart && !vp_Ho) l1s4_13EncodeFacch();
  if (vl_Own) {
    // Set for this one receive job and cleared right after it, as the parameter block is shared.
    s_l1s_Out.Facch_dec_pos = (s == 0 && (t == 6 || t == 15 || t == 23)) || (s == 1 && (t == 3 || t == 11 || t == 20));
    RxEnd(vl_End);
    s_l1s_Out.Facch_dec_pos = 0;
    // The decode positions are own frames of sub-channel 1, so the trigger follows its receive
    // job. For sub-channel 0 they fall one frame after its burst, for example 7 after 6, and the
    // trigger sits in the other branch.
    if (s == 1 && vl_DecodePos && TriggersDecode()) dsp5_7CtrlTrigDecodeRxBlock(1);
    Transmit(vp_Ho);
  } else {
    // Frames of the other sub-channel are not received, but the hopping sequence still moves on
    // with every frame.
    AdvanceHop();
    if (s == 0 && vl_DecodePos && TriggersDecode()) dsp5_7CtrlTrigDecodeRxBlock(0);
  }
  if (t == POS_PRE_IDLE)
    l1s4_18TchPreIdleFrame();
  else
    Measure(LastMultiframe() && t == 23);
  Next();
}

// The waiting neighbour request, or null.
t_req* NeighbourRequest() {
  t_seq_global& g = s_l1s_Gl;
  // The request stays queued, and is found again in later frames, until a handler sets this index
  // to zero.
  if (!g.queue_idx[L1S_Q_NCELL]) return nullptr;
  g.ncell_msg = s_l1s_Fifo[L1S_Q_NCELL].buf;
  return g.ncell_msg;
}

void Drop(u16 vp_Cause) {
  s_l1s_Gl.queue_idx[L1S_Q_NCELL] = 0;
  l1s9_15SendErrorInd(vp_Cause);
}

void ReadSch(const t_rx_SCH_req& q) {
  t_seq_global& g = s_l1s_Gl;
  s_l1s_Neigh.Freq = q.agc_arfcn.arfcn;
  s_l1s_Neigh.Agc = l1s1_GainOf(q.agc_arfcn);
  s_l1s_Neigh.FreqBand = l1s8_FreqBand(q.agc_arfcn.arfcn);
  s_l1s_Neigh.Start = static_cast<s16>(q.exec_time.qb);
  // Start position and frame of the read are kept for later use, since s_l1s_Neigh is reused by
  // other jobs.
  g.neigh_qb = q.exec_time.qb;
  g.neigh_fn = g.fn_mod42432;
  g.ncell_SCH_active = 1;
  dsp2_6CtrlRxSch(&s_l1s_Neigh);
  l1s56_17L1sExpect(81, &s_l1s_Neigh);
  // Released last, because q refers to the queue's own buffer.
  g.queue_idx[L1S_Q_NCELL] = 0;
}

}  // namespace

void l1s4_5SetDspInit() {
  t_seq_global& g = s_l1s_Gl;
  t_dsp_CipherInit& c = s_l1s_CipherInit;
  // With mode 0 the key words are not touched; the flag alone tells the DSP that ciphering is off.
  c.CipheringFlag = static_cast<u8>(g.ciphering.ciphermode);
  if (g.ciphering.ciphermode != 0)
    for (u8 i = 0; i < 4; ++i) c.CipherKey[i] = g.ciphering.cipherkey[i];
  c.T1 = g.t1;
  c.T2 = g.t2;
  c.T3 = g.t3;
  dsp7_8CtrlCipherInit(&c);
}

void l1s4_0TxRach() {
  t_ded_local& d = Ded();
  t_dsp_TxRachParam& a = s_l1s_Ra;
  a.Start = TX_START;
  // Frequency and burst number come from the receive job, which must therefore be set up earlier
  // in the same frame.
  a.Freq = s_l1s_Out.Freq;
  a.BurstNumber = s_l1s_Out.BurstNumber;
  a.Bsic = d.access_bursts.bsic;
  a.RachData = d.access_bursts.random_ref;
  a.FreqBand = s_l1s_Gl.FreqBand;
  a.AccessType = 0;
  dsp3_0CtrlTxRach(&a);
  // Access bursts of type 3 are sent without being counted.
  if (d.access_bursts.type != 3) d.access_bursts_sent = static_cast<u8>(d.access_bursts_sent + 1);
  s_l1s_Dbg.Rach = static_cast<u16>(s_l1s_Dbg.Rach + 1);
}

void l1s4_6TchInit() {
  t_seq_global& g = s_l1s_Gl;
  t_ded_local& d = Ded();
  if (InTch(g.mode)) {
    // A running test loop has to be ended by l1s4_19TestModeEnd first; otherwise the change stops
    // here and no confirmation is sent.
    if (g.TestMode) {
      l1t0_10Defense(19, 4, 6, 0);
      l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13040600);
      return;
    }
    // Coming from another traffic channel, the old one is stopped before anything is set up for
    // the new one.
    s_l1s_StopTch = {d.tch_transition_mode, v_l1s_save_amr_config};
    dsp6_1CtrlStopTch(&s_l1s_StopTch);
    s_l1s_InitTch.TchType = d.tch_transition_mode;
  } else {
    s_l1s_InitTch.TchType = 9;
  }
  l1s4_5SetDspInit();
  d.foi_toi_counter = 6;
  // Taken from the unshifted frame number. The shift below is a multiple of 13, so the block
  // borders still coincide with shifted positions 12 and 25, where this counter is stepped.
  d.fn_div13_mod8 = static_cast<u8>((g.fn_mod42432 / 13) & 7);
  // Full rate in timeslot 3 gives 39; half rate in timeslot 5 on sub-channel 1 gives 26 * 2 + 13 =
  // 65.
  const u8 vl_Shift = HalfRate() ? static_cast<u8>(26 * (g.chan_desc.timeslot >> 1) + 13 * SubChannel())
                                 : static_cast<u8>(13 * g.chan_desc.timeslot);
  // L1_FN_MOD is added first so that the unsigned difference cannot go below zero. Frame 100 with
  // shift 39 gives 61, which is position 9 of multiframe 2.
  const u16 t = static_cast<u16>((u32{g.fn_mod42432} + L1_FN_MOD - vl_Shift) % L1_FN_MOD);
  d.fn_sh_mod26 = static_cast<u8>(t % MF);
  d.fn_sh_div26_mod4 = static_cast<u8>((t / MF) & 3);
  // The counters computed so far are for the current frame; this moves them on to the next one.
  l1s4_4TchIncFrameNr();
  // Until LAPDm's first SACCH frame the uplink SACCH carries the fill frame.
  std::memcpy(d.out_SACCH + 2, a_l1s_FillFrame, PH_L2_FRAME - 2);
  // Without neighbours no power result will end the period, so that side is marked finished and
  // the serving side can send alone.
  if (g.ba_length == 0) d.pwr_meas_end_rep_period = 1;
  s_l1s_Out.CmiBuffId = 0;
  // Value for ordinary access bursts; the handover SACCH frame switches to 0 for its burst and
  // back.
  s_l1s_Ra.ChannelMode = 1;
  s_l1s_Neigh.EndReportingPeriod = s_l1s_Out.EndReportingPeriod = 0;
  l1s9_2SendMpModeChgCnf(MP_mode_TCH_cnf);
}

void l1s4_7TchEnterSeq() {
  t_seq_global& g = s_l1s_Gl;
  t_ded_local& d = Ded();
  if (d.change_sync) {
    // The pending correction is applied once and then cleared, so that entering again does not
    // repeat it.
    dsp7_3CtrlAdjustToi(static_cast<s16>(d.change_sync));
    d.change_sync = 0;
  }
  const bool vl_Access = d.access_bursts.type != 0;
  // During handover access in mode 2 DTX is kept off whatever the channel description says.
  dsp7_1CtrlUseDtx(vl_Access && g.chan_desc.mode == 2 ? false : g.chan_desc.dtx != 0);
  d.report_period_over_1 = d.report_period_over_2 = 0;
  const bool vl_Loop = v_l1s_current_test_mode != 0;
  if (HalfRate())
    g.mode = vl_Access ? (vl_Loop ? L1S_MODE_TCH_H_HO_LOOP_WAIT : L1S_MODE_TCH_H_HO)
                       : (vl_Loop ? L1S_MODE_TCH_H_LOOP_WAIT : L1S_MODE_TCH_H);
  else
    g.mode = vl_Access ? (vl_Loop ? L1S_MODE_TCH_F_HO_LOOP_WAIT : L1S_MODE_TCH_F_HO)
                       : (vl_Loop ? L1S_MODE_TCH_F_LOOP_WAIT : L1S_MODE_TCH_F);
  const u8 m = g.chan_desc.mode;
  // Modes 4 and up give 1, modes 1 to 3 give 0 and signalling (mode 0) gives 2.
  s_l1s_InitTch.TchMode = m >= 4 ? 1 : m >= 1 ? 0 : 2;
  // Codec and AMR fields have to be filled in before the start command below passes the block to
  // the DSP.
  l1s4_23SetDspSpeechCodec();
  g.TestMode = s_l1s_InitTch.TestMode = 0;
  dsp6_0CtrlStartTch(&s_l1s_InitTch);
  // Remembered so that l1s4_TchResult can reject blocks of an earlier channel.
  d.DecodeTchId = s_l1s_InitTch.DecodeTchId;
  d.facch_data = nullptr;
  SetPower(d.txpwr_ordered, vl_Access ? 8 : 1);
  l1s6_13FoiReset(1);
  v_l1s_FoiStabilized = 0;
}

void l1s4_23SetDspSpeechCodec() {
  t_seq_global& g = s_l1s_Gl;
  t_dsp_StartTch& s = s_l1s_InitTch;
  const u8 m = g.chan_desc.mode;
  if (!HalfRate()) {
    static const u8 ar_Full[7] = {0, 0, 2, 3, 3, 2, 1};
    // Keeps the index within the seven table entries.
    if (m >= 7) {
      l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13041701);
      return;
    }
    s.Speech_codec = ar_Full[m];
  } else {
    switch (m) {
      // Half-rate signalling uses codec 4 with a fixed configuration instead of a_l1s_amr_config,
      // hence the early return.
      case 0:
        s.Speech_codec = 4;
        s.ConfigType = v_l1s_load_amr_config;
        s.AMRConfigParams[0] = 0x2801;
        s.AMRConfigParams[1] = s.AMRConfigParams[2] = 0xFFFF;
        return;
      case 3: s.Speech_codec = 4; break;
      case 4: s.Speech_codec = 5; break;
      case 5: s.Speech_codec = 4; break;
      default:
        l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13041700);
        return;
    }
  }
  // Shared by both rates: mode 3 takes codec 3 at full rate or 4 at half rate, plus the configured
  // AMR parameters.
  if (m == 3) {
    s.ConfigType = v_l1s_load_amr_config;
    for (u8 i = 0; i < 3; ++i) s.AMRConfigParams[i] = a_l1s_amr_config[i];
  }
}

void l1s4_4TchIncFrameNr() {
  t_seq_global& g = s_l1s_Gl;
  t_ded_local& d = Ded();
  // Tested before the position moves, since the step belongs to the frame being left. Leaving 25
  // steps this counter and also starts position 0 of the next multiframe.
  if (d.fn_sh_mod26 == POS_SACCH || d.fn_sh_mod26 == POS_IDLE) d.fn_div13_mod8 = static_cast<u8>((d.fn_div13_mod8 + 1) & 7);
  if (d.fn_sh_mod26 >= POS_IDLE) {
    d.fn_sh_mod26 = 0;
    d.fn_sh_div26_mod4 = static_cast<u8>((d.fn_sh_div26_mod4 + 1) & 3);
  } else {
    d.fn_sh_mod26 = static_cast<u8>(d.fn_sh_mod26 + 1);
  }
  if (g.ma_length && ++g.cyc_hop_idx >= g.ma_length) g.cyc_hop_idx = 0;
}

// The four entries share one frame layout per rate; the handover variants send access bursts and
// skip power control and FACCH encoding.
void l1s4_11TchSeq() { FullRate(false); }
void l1s4_10TchHandoverSeq() { FullRate(true); }
void l1s4_14HrSeq() { HalfRateFrame(false); }
void l1s4_15HrHandoverSeq() { HalfRateFrame(true); }

void l1s4_2RxNormalBurst() {
  t_seq_global& g = s_l1s_Gl;
  const u8 t = Ded().fn_sh_mod26;
  // Transmit jobs reuse this frequency and the burst number, so this must run before them in a
  // frame.
  s_l1s_Out.Freq = g.calc_freq();
  s_l1s_Ftm.TchFreq_DBG = s_l1s_Out.Freq;
  s_l1s_Out.FreqBand = g.FreqBand;
  s_l1s_Out.Start = 0;
  // Adding 3 after the SACCH frame restarts the count at 13: 13 + 3 = 16 gives burst 0 and 24 + 3
  // = 27 gives burst 3.
  u8 b = static_cast<u8>((t > POS_SACCH ? t + 3 : t) & 3);
  // Half-rate blocks are numbered by pairs of frames: positions 0 and 1 give 0, positions 2 and 3
  // give 1.
  if (HalfRate()) b = (b >> 1) & 1;
  s_l1s_Out.BurstNumber = b;
  s_l1s_Out.Taf = l1s4_17LastBurstRxSIDFrame() ? 1 : 0;
  const bool vl_Bcch = s_l1s_Out.Freq == g.c0_arfcn;
  // Decides whether l1s4_ServSample books the level as sub or full.
  const t_expect_code vl_Code = l1s4_20RxSIDFrame() ? CODE_RX_SUB : CODE_RX;
  Receive(vl_Code, static_cast<t_expect_code>(vl_Code + 2), vl_Bcch);
}

void l1s4_1TxNormalBurst() {
  // The timing advance pulls the start forward: with ta_qb 40 it is 1875 - 40 = 1835.
  s_l1s_Tx.Start = static_cast<s16>(TX_START - Ded().ta_qb);
  s_l1s_Tx.Freq = s_l1s_Out.Freq;
  s_l1s_Tx.Tsc = s_l1s_Out.Tsc;
  s_l1s_Tx.BurstNumber = s_l1s_Out.BurstNumber;
  s_l1s_Tx.FreqBand = s_l1s_Gl.FreqBand;
  s_l1s_Tx.Taf = l1s4_16FirstBurstTxSIDFrame() ? 1 : 0;
  dsp5_2CtrlTxNormalBurst(&s_l1s_Tx);
}

void l1s4_13EncodeFacch() {
  t_ded_local& d = Ded();
  d.facch_data = l1s9_16CheckServCellQueue();
  // A queued frame comes first. In signalling mode an empty queue is covered by the fill frame; in
  // other modes nothing is encoded, so no speech or data is displaced.
  const u8* pl_Frame = d.facch_data ? d.facch_data : s_l1s_Gl.chan_desc.mode == 0 ? a_l1s_FillFrame : nullptr;
  if (!pl_Frame) return;
  // The encoder takes 24 octets: the 23 of the frame and a zero.
  u8 al_Block[PH_L2_FRAME + 1] = {};
  std::memcpy(al_Block, pl_Frame, PH_L2_FRAME);
  dsp6_4CtrlEncodeFacch(al_Block);
}

void l1s4_21SacchFrameHandling() {
  t_seq_global& g = s_l1s_Gl;
  t_ded_local& d = Ded();
  s_l1s_Out.Freq = g.calc_freq();
  s_l1s_Out.FreqBand = g.FreqBand;
  // The SACCH uses buffer 1 and traffic buffer 0, so the value must be set back before the next
  // traffic burst.
  s_l1s_Out.CmiBuffId = 1;
  s_l1s_Out.Start = 0;
  // One SACCH block has a burst in each of four multiframes, so the multiframe index is the burst
  // number.
  s_l1s_Out.BurstNumber = d.fn_sh_div26_mod4;
  if (d.fn_sh_div26_mod4 == 0) {
    const u8* pl_Frame = l1s9_17CheckSacchQueue();
    // With no new frame the previous contents are sent again, and the first two octets are
    // refreshed below in either case.
    if (pl_Frame)
      for (u8 i = 0; i < PH_L2_FRAME; ++i) d.out_SACCH[i] = pl_Frame[i];
    d.out_SACCH[0] = d.txpwr_previous;
    d.out_SACCH[1] = d.ta_act;
    dsp5_0CtrlEncodeCch(d.out_SACCH);
  }
  const bool vl_Bcch = s_l1s_Out.Freq == g.c0_arfcn;
  // The block is complete with its fourth burst, so only that one asks for decoding and uses the
  // SACCH code.
  if (d.fn_sh_div26_mod4 == 3) {
    s_l1s_Out.CCH_decoder = true;
    Receive(CODE_SACCH, CODE_SACCH + 1, vl_Bcch);
    s_l1s_Out.CCH_decoder = false;
  } else {
    s_l1s_Out.CCH_decoder = false;
    Receive(CODE_RX_SUB, CODE_RX_SUB + 2, vl_Bcch);
  }
  Transmit(false, false);
  s_l1s_Out.CmiBuffId = 0;
  l1s4_3Measurements(1);
}

void l1s4_22HoSacchFrameHandling() {
  t_seq_global& g = s_l1s_Gl;
  t_ded_local& d = Ded();
  s_l1s_Out.Freq = g.calc_freq();
  s_l1s_Out.FreqBand = g.FreqBand;
  s_l1s_Out.CmiBuffId = 1;
  s_l1s_Out.Start = 0;
  s_l1s_Out.BurstNumber = d.fn_sh_div26_mod4;
  // Unlike the normal SACCH frame, the BCCH gain and code are used here only if pwrc is set.
  const bool vl_Bcch = g.chan_desc.pwrc && s_l1s_Out.Freq == g.c0_arfcn;
  s_l1s_Out.CCH_decoder = d.fn_sh_div26_mod4 == 3;
  if (s_l1s_Out.CCH_decoder)
    Receive(CODE_SACCH, CODE_SACCH + 1, vl_Bcch);
  else
    Receive(CODE_RX_SUB, CODE_RX_SUB + 2, vl_Bcch);
  s_l1s_Out.CCH_decoder = false;
  // Marks this access burst as one on the SACCH; the traffic value is restored right after it.
  s_l1s_Ra.ChannelMode = 0;
  l1s4_0TxRach();
  s_l1s_Ra.ChannelMode = 1;
  s_l1s_Out.CmiBuffId = 0;
  l1s4_3Measurements(1);
}

bool l1s4_16FirstBurstTxSIDFrame() {
  const t_ded_local& d = Ded();
  const u8 dd = d.fn_div13_mod8, t = d.fn_sh_mod26, t2 = s_l1s_Gl.t2;
  const bool vl_Data = s_l1s_Gl.chan_desc.mode >= 4;
  // Block 4 of 13 frames covers frames 52 to 64 of 104, and t2 equal to 0 picks frame 52.
  if (!HalfRate()) return dd == 4 && t2 == 0;
  // Masking with 3 makes two of the eight blocks match, 0 and 4 or 1 and 5, so half-rate speech
  // has two such positions per 104 frames, and data has one.
  if (!vl_Data) return SubChannel() == 0 ? (dd & 3) == 0 && t == 0 : (dd & 3) == 1 && t == 1;
  return SubChannel() == 0 ? dd == 4 && t == 0 : dd == 5 && t == 5;
}

bool l1s4_20RxSIDFrame() {
  const t_ded_local& d = Ded();
  const u8 dd = d.fn_div13_mod8, t = d.fn_sh_mod26, t2 = s_l1s_Gl.t2;
  const u8 m = s_l1s_Gl.chan_desc.mode;
  // These modes have no fixed SID position; for AMR the decoded frame type sorts the samples in
  // AmrBlock instead.
  if (m == 3 || (HalfRate() && m == 0)) return false;
  // Frames 52 to 59 of 104, the eight bursts whose levels count as sub.
  if (!HalfRate()) return dd == 4 && t2 <= 7;
  if (m < 4) return SubChannel() == 0 ? (dd & 3) == 0 && t < 8 : (dd & 3) == 1 && t < 8;
  // Blocks 4 and 5 both pass the shifted test, so the data range runs across the SACCH frame.
  return SubChannel() == 0 ? ((dd >> 1) & 3) == 2 && t <= 19 : ((dd >> 1) & 3) == 2 && t >= 4;
}

bool l1s4_17LastBurstRxSIDFrame() {
  const t_ded_local& d = Ded();
  const u8 dd = d.fn_div13_mod8, t = d.fn_sh_mod26, t2 = s_l1s_Gl.t2;
  const bool vl_Data = s_l1s_Gl.chan_desc.mode >= 4;
  // The last of the eight bursts, frame 59, sets Taf on its receive job.
  if (!HalfRate()) return dd == 4 && t2 == 7;
  if (!vl_Data) return SubChannel() == 0 ? (dd & 3) == 0 && t == 6 : (dd & 3) == 1 && t == 7;
  return SubChannel() == 0 ? dd == 5 && t == 23 : dd == 6 && t == 20;
}

bool l1s4_12ExecTimeValid(u16 vp_Frame) {
  // The added 1 lets a request that is one frame late still pass: it gives 0, the current frame
  // gives 1, and 508 frames ahead gives 509, the last value inside the window.
  const u32 vl_Ahead = (u32{vp_Frame} + 1 + L1_FN_MOD - s_l1s_Gl.fn_mod42432) % L1_FN_MOD;
  return vl_Ahead < EXEC_WINDOW;
}

void l1s4_18TchPreIdleFrame() {
  t_seq_global& g = s_l1s_Gl;
  t_req* r = NeighbourRequest();
  if (!r) return;
  switch (r->s_Header.s_FsmHeader.v_OperationType) {
    case MP_rx_FCH_req: {
      if (g.FCH_search_active) return;
      // A waiting mode change takes priority over starting a new search, so the request is
      // answered with an error.
      if (g.queue_idx[L1S_Q_MODE]) return Drop(ERR_MODE_WAITING);
      const t_agc_arfcn& q = r->rx_FCH_req.agc_arfcn;
      s_l1s_Neigh.Start = NEIGH_PRE_IDLE;
      s_l1s_Neigh.Freq = q.arfcn;
      s_l1s_Neigh.Agc = l1s1_GainOf(q);
      s_l1s_Neigh.SchImmediate = false;
      s_l1s_Neigh.FreqBand = l1s8_FreqBand(q.arfcn);
      dsp2_1CtrlStartSearchFch(&s_l1s_Neigh);
      // The request stays queued while the search runs, so that the idle frame finds it and stops
      // the search.
      g.FCH_search_active = 1;
      g.neigh_fn = g.fn_mod42432;
      l1s56_17L1sExpect(78, &s_l1s_Neigh);
      return;
    }
    case MP_rx_SCH_req: {
      const t_rx_SCH_req& q = r->rx_SCH_req;
      // Reads here only if the SCH starts late enough in this frame; otherwise the request is left
      // for a later frame, and the time window is checked in the idle frame.
      if (q.exec_time.tdma_frame == g.fn_mod42432 && q.exec_time.qb >= NEIGH_PRE_IDLE) ReadSch(q);
      return;
    }
    default:
      return Drop(ERR_OTHER);
  }
}

void l1s4_9TchIdleFrame() {
  t_seq_global& g = s_l1s_Gl;
  t_req* r = NeighbourRequest();
  if (!r) return;
  switch (r->s_Header.s_FsmHeader.v_OperationType) {
    case MP_rx_FCH_req:
      // A search can only begin in the frame before, so a request that arrived since then waits
      // for the next multiframe.
      if (!g.FCH_search_active) return;
      // Relies on Start still holding the value from the pre-idle frame: 3437 + 120 = 3557. A
      // power measurement in between would overwrite the shared block.
      s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + FCH_STEP);
      dsp2_0CtrlStopSearchFch(&s_l1s_Neigh);
      g.FCH_search_active = 0;
      g.queue_idx[L1S_Q_NCELL] = 0;
      return;
    case MP_rx_SCH_req: {
      const t_rx_SCH_req& q = r->rx_SCH_req;
      // A time outside the window would keep the queue occupied, so the request is dropped with an
      // error.
      if (!l1s4_12ExecTimeValid(q.exec_time.tdma_frame)) return Drop(ERR_SCH_WINDOW);
      if (q.exec_time.tdma_frame == g.fn_mod42432 && q.exec_time.qb < SCH_IDLE_LIMIT) ReadSch(q);
      return;
    }
    default:
      return Drop(ERR_OTHER);
  }
}

void l1s4_19TestModeEnd() {
  u8 vl_Type;
  // The loop type decides how the channel is stopped: 1 to 3 use type 3, 6 uses type 2, and 4, 5
  // and 7 to 9 use type 1.
  switch (s_l1s_Gl.TestMode) {
    case 0:
      l1t_GeneralDefense(DIN_GD_NON_BLOCKING, 0x13041300);
      return;
    case 1: case 2: case 3: vl_Type = 3; break;
    case 4: case 5: case 7: case 8: case 9: vl_Type = 1; break;
    case 6: vl_Type = 2; break;
    default:
      l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13041301);
      return;
  }
  s_l1s_StopTch = {vl_Type, v_l1s_save_amr_config};
  dsp6_1CtrlStopTch(&s_l1s_StopTch);
  // Cleared after the stop, which lets l1s4_6TchInit accept a channel change again.
  s_l1s_Gl.TestMode = 0;
}
