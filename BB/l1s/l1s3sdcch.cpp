// SDCCH mode: the own SDCCH/4 or SDCCH/8 sub-channel and its SACCH frame by
// frame, access bursts after a handover, power and timing at block
// boundaries, the neighbours' FCCH search and SCH read in free frames, and
// the 102-frame reporting period.
#include <cstring>

#include "din3gd.h"
#include "l1s.h"
#include "l1s1idle.h"
#include "l1s11idle.h"
#include "l1t.h"

// Runs a dedicated SDCCH and its SACCH by two position counters, fn_sdcch over 51 frames and
// fn_sacch over 102. l1s3_5SdcchInit aligns them to the sub-channel, so that for each of them
// positions 0 to 3 are the downlink block and 15 to 18 the uplink block. In each frame
// l1s3_7SdcchSeq serves the SACCH, then the SDCCH, then neighbour work, and finally advances the
// counters. Both channels note when they are idle, and neighbour requests start only in frames
// idle for both. Reception and transmission share the carrier and burst number in s_l1s_Out.
t_dsp_TxParam s_l1s_Tx;

namespace {

enum : s16 { TX_START = 1875, FCH_START = 1875, FCH_STEP = 120, GAIN_MARKER = -180, GAIN_FIRST = -200 };
enum : u16 { AGC_UNKNOWN = 4095, NO_POWER = 4095 };
enum : u8 { SDCCH8 = 8, ERR_MODE_WAITING = 11 };
enum : u32 { GD_TEST_LOOP = 0x13030500, GD_NEIGH = 0x13030700 };

t_ded_local& Ded() { return s_l1s_Lo.ded; }
bool Sdcch8() { return (s_l1s_Gl.chan_desc.channel_type & SDCCH8) != 0; }
// Type 11 has the SDCCH/8 bit and means sub-channel 3; type 6 lacks it and means sub-channel 2 of
// an SDCCH/4.
u8 Sub() { return s_l1s_Gl.chan_desc.channel_type & (Sdcch8() ? 7 : 3); }
bool AccessDue() { return Ded().access_bursts.type != 0; }
bool InTch(u8 m) { return m >= L1S_MODE_FIRST_TCH && m <= L1S_MODE_TCH_F_HO_LOOP_WAIT; }

void SetPower(u8 vp_Level, u8 vp_Slots) {
  s_l1s_SetPwr.PwrInd[0] = vp_Level;
  s_l1s_SetPwr.TS_nb = vp_Slots;
  s_l1s_SetPwr.FreqBand = s_l1s_Gl.FreqBand;
  dsp7_2CtrlSetTxPower(&s_l1s_SetPwr);
}

// Downlink burst with decoding: vp_Other on another carrier, vp_Bcch on the
// BCCH carrier.
void RxDecode(u8 vp_Burst, t_expect_code vp_Other, t_expect_code vp_Bcch) {
  t_seq_global& g = s_l1s_Gl;
  s_l1s_Out.BurstNumber = vp_Burst;
  s_l1s_Out.CCH_decoder = true;
  s_l1s_Out.Freq = g.calc_freq();
  s_l1s_Out.FreqBand = g.FreqBand;
  s_l1s_Out.Start = 0;
  const bool vl_Bcch = s_l1s_Out.Freq == g.c0_arfcn;
  // With hopping a burst may fall on the BCCH carrier, which has its own gain and its own expected
  // code.
  s_l1s_Out.Agc = vl_Bcch ? g.c0_agc : g.cn_agc;
  dsp5_1CtrlRxNormalBurst(&s_l1s_Out);
  l1s56_17L1sExpect(vl_Bcch ? vp_Bcch : vp_Other, &s_l1s_Out);
  // Cleared again so that a later burst does not start decoding by accident.
  s_l1s_Out.CCH_decoder = false;
}

void Rx(u8 vp_Burst) {
  s_l1s_Out.BurstNumber = vp_Burst;
  s_l1s_Out.CCH_decoder = false;
  l1s3_3RxCch();
}

// A suspended power change at position 19.
void SuspendedPower() {
  t_ded_local& d = Ded();
  // l1s3_7SdcchSeq postpones a change that falls inside an uplink block; position 19 is the first
  // frame after that block.
  if (!d.sd_tx_pwr_suspended) return;
  l1s6_2TxPwrHandling();
  d.sd_tx_pwr_suspended = 0;
}

void Sacch() {
  t_ded_local& d = Ded();
  const u8 p = d.fn_sacch;
  switch (p) {
    case 0:
      // Types 12 to 15, the SDCCH/8 sub-channels 4 to 7, give 3 and are skipped: their downlink
      // SACCH begins while the SDCCH uplink block is being sent.
      if (((s_l1s_Gl.chan_desc.channel_type >> 2) & 3) < 3) l1s3_2UpdCycHopIdx();
      [[fallthrough]];
    case 1: case 2:
      Rx(p);
      return;
    case 3:
      RxDecode(3, 31, 32);
      return;
    case 15: {
      l1s3_2UpdCycHopIdx();
      const u8* pl_Frame = l1s9_17CheckSacchQueue();
      // With nothing queued the previous frame is sent again, with fresh power and timing bytes.
      if (pl_Frame) std::memcpy(d.out_SACCH, pl_Frame, PH_L2_FRAME);
      // The first two bytes carry the power level and timing advance in use, so they are written
      // after the copy, over whatever the queued frame had there.
      d.out_SACCH[0] = d.txpwr_previous;
      d.out_SACCH[1] = d.ta_act;
      if (!AccessDue()) dsp5_0CtrlEncodeCch(d.out_SACCH);
      [[fallthrough]];
    }
    case 16: case 17: case 18:
      s_l1s_Out.BurstNumber = static_cast<u8>(p - 15);
      s_l1s_Out.Freq = s_l1s_Gl.calc_freq();
      // Access bursts go out only in the SDCCH's uplink positions; the SACCH stays silent until
      // they are done.
      if (!AccessDue()) l1s3_4TxCch();
      return;
    case 19:
      SuspendedPower();
      d.no_sacch_activity = 1;
      return;
    default:
      d.no_sacch_activity = 1;
      return;
  }
}

void Sdcch() {
  t_ded_local& d = Ded();
  const u8 p = d.fn_sdcch;
  switch (p) {
    case 0:
      l1s3_2UpdCycHopIdx();
      l1s6_23TempMeasOrder();
      [[fallthrough]];
    case 1: case 2:
      Rx(p);
      return;
    case 3:
      RxDecode(3, 35, 36);
      return;
    case 15:
      l1s3_2UpdCycHopIdx();
      l1s6_4FoiHandling();
      if (!AccessDue()) {
        const u8* pl_Frame = l1s9_16CheckServCellQueue();
        // An uplink block must be sent even with nothing queued, so the fill frame takes its
        // place.
        dsp5_0CtrlEncodeCch(const_cast<u8*>(pl_Frame ? pl_Frame : a_l1s_FillFrame));
      }
      s_l1s_Out.BurstNumber = 0;
      s_l1s_Out.Freq = s_l1s_Gl.calc_freq();
      l1s3_4TxCch();
      return;
    case 16: case 17: case 18:
      s_l1s_Out.BurstNumber = static_cast<u8>(p - 15);
      // SDCCH/8 sub-channels 4 to 7 send in the frame of a downlink SACCH
      // burst: its carrier is kept.
      if (!(Sdcch8() && Sub() >= 4 && d.fn_sacch < 3)) s_l1s_Out.Freq = s_l1s_Gl.calc_freq();
      l1s3_4TxCch();
      return;
    case 19:
      SuspendedPower();
      d.no_sdcch_activity = 1;
      return;
    default:
      d.no_sdcch_activity = 1;
      return;
  }
}

bool FreeFrame() { return Ded().no_sacch_activity && Ded().no_sdcch_activity; }

// Neighbour request of a free frame.
void NeighbourRequest() {
  t_seq_global& g = s_l1s_Gl;
  t_ded_local& d = Ded();
  if (!FreeFrame() || !g.queue_idx[L1S_Q_NCELL]) return;
  t_req* r = s_l1s_Fifo[L1S_Q_NCELL].buf;
  g.ncell_msg = r;
  // The request names one exact frame, and until that comes it stays in the queue.
  if (r->def.exec_time.tdma_frame != g.fn_mod42432) return;
  switch (r->s_Header.s_FsmHeader.v_OperationType) {
    case MP_rx_FCH_req:
      d.acquire_agc = r->rx_FCH_req.agc_arfcn.agc == AGC_UNKNOWN ? 1 : 0;
      // FchSearchStep runs later in the same frame and takes this as its first step.
      d.fch_frame = 1;
      g.queue_idx[L1S_Q_NCELL] = 0;
      break;
    case MP_rx_SCH_req: {
      const t_rx_SCH_req& q = r->rx_SCH_req;
      s_l1s_Neigh.Freq = q.agc_arfcn.arfcn;
      s_l1s_Neigh.FreqBand = l1s8_FreqBand(q.agc_arfcn.arfcn);
      s_l1s_Neigh.Agc = l1s1_GainOf(q.agc_arfcn);
      s_l1s_Neigh.Start = static_cast<s16>(q.exec_time.qb);
      g.neigh_qb = q.exec_time.qb;
      // Frame and quarter-bit offset of the read are kept beside the order, as the DSP result
      // comes later.
      g.neigh_fn = g.fn_mod42432;
      // While this is set, l1s3_7SdcchSeq leaves out its own measurements.
      g.ncell_SCH_active = 1;
      dsp2_6CtrlRxSch(&s_l1s_Neigh);
      l1s56_17L1sExpect(81, &s_l1s_Neigh);
      g.queue_idx[L1S_Q_NCELL] = 0;
      break;
    }
    default:
      l1t0_10Defense(19, 3, 7, 0);
      l1t_GeneralDefense(DIN_GD_BLOCKING, GD_NEIGH);
      break;
  }
}

// A step that programs the DSP must fall on a frame free of the own channel.
bool StepAllowed(u8 vp_Serial, bool vp_Checked = true) {
  if (!vp_Checked || FreeFrame()) return true;
  l1t0_10Defense(19, 3, 7, vp_Serial);
  l1t_GeneralDefense(DIN_GD_BLOCKING, GD_NEIGH | vp_Serial);
  return false;
}

void AcquireGain(u8 vp_Serial, bool vp_Checked = true) {
  if (!Ded().acquire_agc || !StepAllowed(vp_Serial, vp_Checked)) return;
  l1s1_14SynchMeasAgc();
}

// One step of the neighbour FCCH search (fch_frame 1 to 21).
void FchSearchStep() {
  t_seq_global& g = s_l1s_Gl;
  t_ded_local& d = Ded();
  t_req* r = g.ncell_msg;
  if (!r) {
    d.fch_frame = 0;
    return;
  }
  t_agc_arfcn& q = r->rx_FCH_req.agc_arfcn;
  const u8 f = d.fch_frame;
  if (f == 1) {
    if (!d.acquire_agc || !StepAllowed(2)) return;
    // A mark in place of the unknown gain. If it is still there at step 9, the measuring steps
    // brought no result and the carrier's last gain is used.
    q.agc = GAIN_MARKER;
    g.neigh_power = NO_POWER;
    s_l1s_Neigh.Agc = g.dsp_read_synch_agc = GAIN_FIRST;
    s_l1s_Neigh.Start = 0;
    s_l1s_Neigh.Freq = q.arfcn;
    s_l1s_Neigh.FreqBand = l1s8_FreqBand(q.arfcn);
    l1s1_14SynchMeasAgc();
  } else if (f <= 4) {
    AcquireGain(3);
  } else if (f <= 8) {
    // Steps 5 to 8 skip the free-frame check on SDCCH/8 sub-channels 4 to 7.
    AcquireGain(4, !(Sdcch8() && Sub() >= 4));
  } else if (f == 9) {
    s_l1s_Neigh.Start = FCH_START;
    s_l1s_Neigh.Freq = q.arfcn;
    s_l1s_Neigh.FreqBand = l1s8_FreqBand(q.arfcn);
    s_l1s_Neigh.Agc = q.agc == GAIN_MARKER || q.agc == static_cast<s16>(AGC_UNKNOWN) ? l1s6_11GetAgc(q.arfcn) : q.agc;
    s_l1s_Neigh.SchImmediate = true;
    g.neigh_fn = g.fn_mod42432;
    // The last point at which the search can be given up without a stop order, because the DSP has
    // not been started yet.
    if (g.queue_idx[L1S_Q_MODE]) {
      d.fch_frame = 0;
      l1s9_15SendErrorInd(ERR_MODE_WAITING);
      return;
    }
    if (!StepAllowed(5)) return;
    dsp2_1CtrlStartSearchFch(&s_l1s_Neigh);
    l1s56_17L1sExpect(77, &s_l1s_Neigh);
    l1s56_17L1sExpect(79, &s_l1s_Neigh);
    // The widest window applies while the search runs; step 21 narrows it to the continuations
    // actually made.
    g.FcbToiMax = 56324;
    g.NbContSearchFch = 0;
    g.FCH_search_active = 1;
  } else if (f <= 20) {
    if (!StepAllowed(6)) return;
    // Steps 10 to 20 make 11 continuations, moving the start from 1875 to 3195; the stop order
    // follows at 3315.
    s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + FCH_STEP);
    dsp2_2CtrlContSearchFch(&s_l1s_Neigh);
    g.NbContSearchFch = static_cast<u8>(g.NbContSearchFch + 1);
  } else {
    if (!StepAllowed(7)) return;
    s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + FCH_STEP);
    dsp2_0CtrlStopSearchFch(&s_l1s_Neigh);
    g.FcbToiMax = a_l1s_TabQbFcbToiMax[g.NbContSearchFch < L1S_FCB_TOI_ENTRIES ? g.NbContSearchFch : 0];
    g.FCH_search_active = 0;
    d.fch_frame = 0;
  }
}

}  // namespace

void l1s3_5SdcchInit() {
  t_seq_global& g = s_l1s_Gl;
  t_ded_local& d = Ded();
  if (InTch(g.mode)) {
    if (g.TestMode) {
      l1t0_10Defense(19, 3, 5, 0);
      l1t_GeneralDefense(DIN_GD_BLOCKING, GD_TEST_LOOP);
      return;
    }
    s_l1s_StopTch = {0, v_l1s_save_amr_config};
    dsp6_1CtrlStopTch(&s_l1s_StopTch);
  }
  d.fch_frame = 0;
  // Tells which half of the 102-frame cycle is running, as t3 alone repeats after 51 frames.
  d.fn_102_toggle = static_cast<u8>((g.fn_mod42432 / 51) & 1);
  const u8 s = Sub();
  u32 vl_Sdcch = g.t3 + (Sdcch8() ? a_l1s_Sdcch8Shift[s] : a_l1s_Sdcch4Shift[s]);
  u32 vl_Sacch = g.t3 + (Sdcch8() ? a_l1s_Sacch8Shift[s] : a_l1s_Sacch4Shift[s]);
  // A sum of 60 stays 60 in the first half; in the second it becomes 111 and wraps to position 9.
  if (d.fn_102_toggle) vl_Sacch += 51;
  d.fn_sacch = static_cast<u8>(vl_Sacch % 102);
  d.fn_sdcch = static_cast<u8>(vl_Sdcch % 51);
  // Until LAPDm's first SACCH frame the uplink SACCH carries the fill frame.
  std::memcpy(d.out_SACCH + 2, a_l1s_FillFrame, PH_L2_FRAME - 2);
  l1s4_5SetDspInit();
  SetPower(d.txpwr_ordered, AccessDue() ? 8 : 1);
  s_l1s_Out.CmiBuffId = 1;
  s_l1s_Ra.ChannelMode = 0;
  l1s3_0SdcchIncFrameNr();
  l1s9_2SendMpModeChgCnf(MP_mode_SDCCH_cnf);
}

void l1s3_6SdcchEnterSeq() {
  t_ded_local& d = Ded();
  s_l1s_Gl.mode = L1S_MODE_SDCCH;
  l1s6_13FoiReset(1);
  v_l1s_FoiStabilized = 0;
  d.report_period_over_1 = 0;
  d.report_period_over_2 = 1;
  d.sd_tx_pwr_suspended = 0;
  // The timing shift is applied once and then cleared, so entering again does not repeat it.
  if (d.change_sync) {
    dsp7_3CtrlAdjustToi(static_cast<s16>(d.change_sync));
    d.change_sync = 0;
  }
  l1s3_0SdcchIncFrameNr();
}

void l1s3_0SdcchIncFrameNr() {
  t_ded_local& d = Ded();
  // Zero means that no search is running, so only a started search advances.
  if (d.fch_frame) d.fch_frame = static_cast<u8>(d.fch_frame + 1);
  d.fn_sacch = d.fn_sacch >= 101 ? u8{0} : static_cast<u8>(d.fn_sacch + 1);
  d.fn_sdcch = d.fn_sdcch >= 50 ? u8{0} : static_cast<u8>(d.fn_sdcch + 1);
  // Frame 50 ends the multiframe, so the next frame lies in the other half.
  if (s_l1s_Gl.t3 == 50) d.fn_102_toggle ^= 1;
}

void l1s3_1SdcchReportingPeriod() {
  t_ded_local& d = Ded();
  // Saved before anything changes, since the next SACCH header reports the power of the period
  // just ended.
  d.txpwr_previous = d.txpwr_act;
  l1s6_1TaHandling();
  l1s6_3ToiHandling();
}

void l1s3_2UpdCycHopIdx() {
  t_seq_global& g = s_l1s_Gl;
  // Only cyclic hopping uses the index, and an empty allocation would divide by zero.
  if (g.calc_freq != l1s6_9CalcCycHop || g.ma_length == 0) return;
  // Frame 100 with an offset of 2 over 5 carriers gives index 2.
  g.cyc_hop_idx = static_cast<u8>((static_cast<u32>(g.fn) + g.maio) % g.ma_length);
}

void l1s3_3RxCch() {
  t_seq_global& g = s_l1s_Gl;
  s_l1s_Out.Freq = g.calc_freq();
  s_l1s_Out.FreqBand = g.FreqBand;
  s_l1s_Out.Start = 0;
  const bool vl_Bcch = s_l1s_Out.Freq == g.c0_arfcn;
  s_l1s_Out.Agc = vl_Bcch ? g.c0_agc : g.cn_agc;
  dsp5_1CtrlRxNormalBurst(&s_l1s_Out);
  l1s56_17L1sExpect(vl_Bcch ? 26 : 24, &s_l1s_Out);
}

void l1s3_4TxCch() {
  t_ded_local& d = Ded();
  if (AccessDue()) {
    l1s4_0TxRach();
    // Type 1 stops once four bursts are counted, and the power is then set for a single slot
    // again; other types go on until the type is changed elsewhere.
    if (d.access_bursts.type == 1 && d.access_bursts_sent >= 4) {
      d.access_bursts.type = 0;
      SetPower(d.txpwr_ordered, 1);
    }
    return;
  }
  // The timing advance moves the burst earlier: 40 quarter bits turn 1875 into 1835.
  s_l1s_Tx.Start = static_cast<s16>(TX_START - d.ta_qb);
  // The carrier and burst number come from s_l1s_Out, so the caller must set them before the call.
  s_l1s_Tx.Freq = s_l1s_Out.Freq;
  s_l1s_Tx.Tsc = s_l1s_Out.Tsc;
  s_l1s_Tx.BurstNumber = s_l1s_Out.BurstNumber;
  s_l1s_Tx.Taf = 0;
  s_l1s_Tx.FreqBand = s_l1s_Gl.FreqBand;
  dsp5_2CtrlTxNormalBurst(&s_l1s_Tx);
}

void l1s3_7SdcchSeq() {
  t_seq_global& g = s_l1s_Gl;
  t_ded_local& d = Ded();
  // Must be cleared before Sacch and Sdcch run, as they only ever set these flags.
  d.no_sacch_activity = d.no_sdcch_activity = 0;
  if (g.t2 == 0 || g.t2 == 13) {
    // A power step inside an uplink block would change the level between its bursts, so it waits
    // for position 19.
    const bool vl_Uplink = (d.fn_sacch >= 16 && d.fn_sacch <= 18) || (d.fn_sdcch >= 16 && d.fn_sdcch <= 18);
    if (vl_Uplink)
      d.sd_tx_pwr_suspended = 1;
    else
      l1s6_2TxPwrHandling();
  }
  Sacch();
  Sdcch();
  NeighbourRequest();
  // A running search needs the free frames, so measurements and the period's end are left out for
  // as long as it lasts.
  if (d.fch_frame) {
    FchSearchStep();
    l1s3_0SdcchIncFrameNr();
    return;
  }
  if (!g.ncell_SCH_active) {
    const u8 vl_End = Sdcch8() ? 11 : 36;
    // The half-cycle flag makes this true once in 102 frames, although t3 reaches the value twice.
    if (g.t3 == vl_End && d.fn_102_toggle == 0) {
      l1s3_1SdcchReportingPeriod();
      l1s4_3Measurements(0);
    } else {
      l1s4_3Measurements(1);
    }
  }
  l1s3_0SdcchIncFrameNr();
}
