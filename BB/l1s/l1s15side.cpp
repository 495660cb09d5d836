// Receptions beside the radio blocks of the transfer: a neighbour's BCCH
// bursts and the serving PBCCH fitted into the frame's gaps, the PTCCH
// (access burst up, timing-advance block down), the interference samples
// of the PTCCH and idle frames, and the neighbour FCCH and SCH requests
// around the idle frame. Run in the frame interrupt.
#include "din3gd.h"
#include "l1s.h"
#include "l1s1idle.h"
#include "l1t.h"

// Decides which extra receptions fit beside the transfer's own slots and starts them on the DSP.
// l1s15_26SetPbcchBcchAttributes marks the BCCH and PBCCH slots first, since l1s15_37ActionOn and
// SideEntries read those marks. The PTCCH and idle frame steps then enter functions in an
// eight-slot activity table, which RunActivities calls from slot 0 upwards. A neighbour request
// stays queued until it is served or refused, and the pre-idle and idle steps share its record
// s_l1s_Neigh.
t_dsp_RxParam s_l1s_RxSignal;
t_dsp_RxParam s_l1s_Out_Pbcch;
t_dsp_RxParam s_l1s_RxPtcch;
t_dsp_DummyParam s_l1s_Dummy;

namespace {

enum : u8 { NO_TS = 255, SLOTS = 8, PTCCH_SLOTS = 6, MA_PBCCH = 32, MA_PDTCH = 33, ACT_READ = 6, ACT_LAST = 7,
            ACT_NONE = 254, ARMED = 128, BURSTS_LEFT = 4, LAST_BURST = 3, CMI_PTCCH = 2, CMI_PBCCH = 3,
            CMI_BCCH = 4, ERR_OTHER = 1, ERR_EXPIRED = 10, ERR_PBCCH = 11 };
enum : u16 { NO_POSITION = 65535, FCH_START = 3750, FCH_STEP = 120, SCH_PRE_IDLE = 3750,
             SCH_PBCCH_CLASH = 625, SCH_LATE = 4610, SCH_IDLE_LIMIT = 3985, PBCCH_AFTER = 1016,
             PBCCH_BEFORE = 977, DUMMY_FROM = 2412, DUMMY_TO = 3363, DUMMY_START = 4039 };
enum : u8 { CODE_PTCCH = 155, CODE_PTCCH_LAST = 156, CODE_PTCCH_C0 = 176, CODE_PTCCH_C0_LAST = 177,
            CODE_BCCH_C0 = 165, CODE_BCCH = 167, CODE_BCCH_C0_LAST = 164, CODE_BCCH_LAST = 166,
            CODE_PBCCH_C0 = 172, CODE_PBCCH = 174, CODE_PBCCH_C0_LAST = 173, CODE_PBCCH_LAST = 175,
            CODE_SCH = 168, CODE_FCH = 169, CODE_INTERF = 171 };

t_tran_local& T() { return s_l1s_Lo.tran; }
t_ts_attribute& A() { return s_l1s_Lo.tran.ts_attribute; }

// Copies the two identifying fields into a zeroed receive record, so that interference records,
// which have another type, can be registered the same way. In this code it follows the DSP order
// made with the same record.
template <typename R>
void Expect(u8 vp_Code, const R& r) {
  t_dsp_RxParam p{};
  p.ProcId = r.ProcId;
  p.QueueType = r.QueueType;
  l1s56_17L1sExpect(vp_Code, &p);
}

// The list pointer is passed on untested, so callers check ma_list[MA_PDTCH] first:
// l1s15_PtcchFrame through vl_Ts, and l1s15_InterferenceStep before it calls l1s15_24IntMeas.
u16 PdchArfcn() {
  const t_tran_local& t = T();
  return l1s66_19CalcArfcn(s_l1s_Gl.ma_list[MA_PDTCH], t.pdtch_maio, t.pdtch_hsn);
}

// A neighbour request that cannot be served leaves the FIFO with its cause.
void Drop(u16 vp_Cause) {
  s_l1s_Gl.queue_idx[L1S_Q_NCELL] = 0;
  l1s9_15SendErrorInd(vp_Cause);
}

// Looks at the request without taking it out, so the pre-idle and idle frames can both work on it.
// PrepareSch, Drop or the end of an FCCH search clears the index.
t_req* NeighbourRequest() {
  t_seq_global& g = s_l1s_Gl;
  if (!g.queue_idx[L1S_Q_NCELL]) return nullptr;
  g.ncell_msg = s_l1s_Fifo[L1S_Q_NCELL].buf;
  return g.ncell_msg;
}

// The neighbour record for an SCH at quarter bit vp_Qb of this frame.
void PrepareSch(const t_agc_arfcn& a, u16 vp_Qb) {
  t_seq_global& g = s_l1s_Gl;
  t_dsp_RxParam& n = s_l1s_Neigh;
  n.Freq = a.arfcn;
  n.Agc = l1s1_GainOf(a);
  n.FreqBand = l1s8_FreqBand(a.arfcn);
  n.Start = static_cast<s16>(vp_Qb);
  g.neigh_qb = vp_Qb;
  g.neigh_fn = g.fn_mod42432;
  g.ncell_SCH_active = 1;
  // The request is used up before the DSP order goes out; from here ncell_SCH_active and
  // s_l1s_Neigh carry the job.
  g.queue_idx[L1S_Q_NCELL] = 0;
  s_l1s_Dbg.Calculated_Agc = n.Agc;
}

// Slot 3 gives 1875. From 8 up, NO_TS included, the result is 65535, which avoids reading past the
// table and lies above the limits it is compared with.
u16 Position(u32 vp_Slot) { return vp_Slot < SLOTS ? a_l1s_TStoQB[vp_Slot] : u16{NO_POSITION}; }

// Runs the activity table's entries in time order.
void RunActivities() {
  for (void (*e)() : A().activity) {
    // The power measurement is the filler that SideEntries puts into unused slots, so it is
    // skipped and not run here.
    if (!e || e == l1s65_15PowerMeasOnBaList) continue;
    pf_transfer_slot_act = e;
    e();
  }
}

// The entries of the neighbour BCCH and serving PBCCH readings.
void SideEntries() {
  t_ts_attribute& a = A();
  const t_tran_local& t = T();
  // The whole table is refilled first, so nothing from an earlier frame runs again. Entries
  // written later replace earlier ones in the same slot.
  for (void (*&e)() : a.activity) e = l1s65_15PowerMeasOnBaList;
  // The counter runs below 4 only while bursts are due; the armed value 128 fails this test.
  if (t.ncell_queue_var.bcch_frame_cntr < BURSTS_LEFT && a.bcch_low_ts < SLOTS) a.activity[a.bcch_low_ts] = l1s15_20RxBcch;
  const t_scell_queue_var& s = t.scell_queue_var;
  if (s.pbcch_action == ACT_READ && s.pbcch_act_ts < SLOTS) a.activity[s.pbcch_act_ts] = l1s15_27RxPbcch;
}

// The PBCCH at position P against a neighbour BCCH span (L, H).
bool PbcchFits(u8 vp_State, u32 P, u32 L, u32 H) {
  // Demands one free slot on either side of an active span. With L = 3 and H = 4, positions 0, 1,
  // 6 and 7 fit, while 2 and 5 touch the span and are refused.
  if (vp_State == L1S_BCCH_ACT) {
    // Slot 7 borders on slot 0 of the next frame, so P = 7 is refused against a span that begins
    // in slot 0.
    if (P - L == 7) return false;
    // H = 0 with L = 7 is a span that wraps into the next frame; slots 2 to 5 then remain.
    if (H == 0 && P > 1 && P + 1 < L) return true;
    if (H == 7 && P != 0 && P + 1 < L) return true;
    if (H == 0 || H == 7) return false;
    if (P > H + 1) return true;
    return P + 1 < L;
  }
  // Without an active BCCH only a span reaching slot 7 restricts the PBCCH: L = 7 refuses slots 0
  // and 1, while H = 7 with a lower L refuses slot 0.
  if (vp_State == L1S_NO_BCCH) {
    if (L == 7) return P > 1;
    if (H == 7) return P != 0;
  }
  return true;
}

}  // namespace

void l1s15_26SetPbcchBcchAttributes() {
  t_tran_local& t = T();
  t_ts_attribute& a = t.ts_attribute;
  const t_ncell_queue_var& n = t.ncell_queue_var;
  const u8 T0 = l1s15_11CalcTs(n.bcch_act_qb);
  if (n.bcch_state == L1S_BCCH_ACT && n.bcch_frame_cntr <= 6) {
    a.ts_usage[T0] = L1S_TS_NCELL_BCCH;
    a.bcch_low_ts = a.bcch_high_ts = T0;
    // A start off the slot grid makes the burst cover two slots. Quarter bit 1000 lies in slot 1,
    // which starts at 625, so slot 2 is marked too; after slot 7 comes slot 0.
    if (a_l1s_TStoQB[T0] != n.bcch_act_qb) {
      const u8 H = T0 == 7 ? u8{0} : static_cast<u8>(T0 + 1);
      a.ts_usage[H] = L1S_TS_NCELL_BCCH;
      a.bcch_high_ts = H;
    }
  }
  t_scell_queue_var& s = t.scell_queue_var;
  if (s.pbcch_action != ACT_READ) return;
  // An armed count of 128 fails the test for 6 above, so no span was marked there and the slot
  // computed from bcch_act_qb stands in for it.
  const bool vl_Armed = n.bcch_frame_cntr == ARMED;
  const u32 L = vl_Armed ? T0 : a.bcch_low_ts, H = vl_Armed ? T0 : a.bcch_high_ts;
  const u32 P = s.pbcch_act_ts;
  if (P < SLOTS && PbcchFits(n.bcch_state, P, L, H)) {
    a.ts_usage[P] = L1S_TS_PBCCH;
    a.pbcch_ts = static_cast<u8>(P);
  } else {
    // Leaving ACT_READ keeps SideEntries from entering the reading; pbcch_supressed records that
    // it was given up for lack of room.
    s.pbcch_action = ACT_NONE;
    s.pbcch_supressed = 1;
  }
}

// Returns 1 if a PTCCH burst may use the slot. With the BCCH in slots 3 and 4, slots 0 and 1 pass;
// slot 2 and slots 3 to 5 do not.
u8 l1s15_37ActionOn(u8 ts) {
  if (ts == NO_TS || ts >= PTCCH_SLOTS) return 0;
  const t_ts_attribute& a = A();
  const u32 L = a.bcch_low_ts, H = a.bcch_high_ts, t = ts;
  if (L != NO_TS) {
    bool vl_Pass;
    if (H == 0 && t > 1)
      vl_Pass = true;
    else if (H == 7 && t != 0 && L > t + 1)
      vl_Pass = true;
    else if (H == 0 || H == 7)
      vl_Pass = false;
    else if (H + 1 < t)
      vl_Pass = true;
    else
      vl_Pass = L > t + 1;
    if (!vl_Pass) return 0;
  }
  const u32 P = a.pbcch_ts;
  // The PBCCH needs the same free neighbour slot: P = 2 blocks slots 1, 2 and 3, but only while
  // its action is ACT_READ.
  if (P != NO_TS && T().scell_queue_var.pbcch_action == ACT_READ && P <= t + 1 && P + 1 >= t) return 0;
  return 1;
}

void l1s15_PtcchFrame() {
  t_tran_local& t = T();
  t.PTCCHD_active = t.PTCCHU_active = 0;
  const bool vl_Ts = t.ta_ts < SLOTS && s_l1s_Gl.ma_list[MA_PDTCH];
  if (vl_Ts && t.fn_mod416_div26 == t.tai && l1s15_37ActionOn(static_cast<u8>(t.ta_ts + 3))) {
    s_l1s_Ra.Freq = PdchArfcn();
    t.PTCCHU_active = 1;
    // Arms the downlink: without an accepted access burst the count stays NO_TS and no
    // timing-advance block is read.
    t.ptcch_burst_number = 0;
  }
  if (t.ptcch_burst_number != NO_TS && t.fn_mod416_div26 == t.dl_ptcch_blk) {
    t_dsp_RxParam& r = s_l1s_RxPtcch;
    t.dl_ptcch_blk = static_cast<u8>((t.dl_ptcch_blk + 1) & 15);
    r.BurstNumber = t.ptcch_burst_number++;
    if (t.ptcch_burst_number <= LAST_BURST) {
      r.CCH_decoder = false;
    } else {
      // After the fourth burst the index goes back to the start of the block for the next round.
      // Starting at 8, bursts 0 to 3 are taken at 8, 9, 10 and 11, then 12 - 4 gives 8 again.
      t.dl_ptcch_blk = static_cast<u8>((t.dl_ptcch_blk - 4) & 15);
      t.ptcch_burst_number = NO_TS;
      r.CCH_decoder = true;
    }
    // The burst count has already advanced, so a burst skipped for lack of room does not shift the
    // numbers of those after it.
    if (vl_Ts && l1s15_37ActionOn(t.ta_ts)) {
      r.Start = static_cast<s16>(a_l1s_TStoQB[t.ta_ts]);
      r.Freq = PdchArfcn();
      r.CmiBuffId = CMI_PTCCH;
      r.Tsc = t.tsc;
      r.FreqBand = t.pdtch_freq_band;
      t.PTCCHD_active = 1;
    }
  }
  l1s15_33ChronologicalHWLCallsPtcch();
}

void l1s15_33ChronologicalHWLCallsPtcch() {
  t_tran_local& t = T();
  t_ts_attribute& a = t.ts_attribute;
  SideEntries();
  if (t.ta_ts < SLOTS) {
    // Written after SideEntries, so PTCCH entries win a shared slot. The bound keeps the uplink
    // entry, three slots later, inside the table.
    if (t.PTCCHU_active && t.ta_ts + 3 < SLOTS) a.activity[t.ta_ts + 3] = l1s15_36TxPtcch;
    if (t.PTCCHD_active) a.activity[t.ta_ts] = l1s15_35RxPtcch;
  }
  RunActivities();
}

void l1s15_36TxPtcch() { dsp3_0CtrlTxRach(&s_l1s_Ra); }

void l1s15_35RxPtcch() {
  t_dsp_RxParam& r = s_l1s_RxPtcch;
  const bool vl_C0 = r.Freq == s_l1s_Gl.c0_arfcn;
  r.Agc = vl_C0 ? s_l1s_Gl.c0_agc : s_l1s_Gl.cr_agc;
  dsp13_6CtrlRxSignaling(&r);
  if (r.CCH_decoder)
    Expect(vl_C0 ? CODE_PTCCH_C0_LAST : CODE_PTCCH_LAST, r);
  else
    Expect(vl_C0 ? CODE_PTCCH_C0 : CODE_PTCCH, r);
}

// Takes two measurements for each index, one in an idle frame and one in a PTCCH frame, in either
// order. BCCH bursts, a PBCCH reading or neighbour work take precedence.
void l1s15_InterferenceStep(bool vp_Idle) {
  t_tran_local& t = T();
  const t_ts_attribute& a = t.ts_attribute;
  t_seq_global& g = s_l1s_Gl;
  if (!vp_Idle && (t.PTCCHD_active || t.PTCCHU_active)) return;
  if (t.ncell_queue_var.bcch_frame_cntr < BURSTS_LEFT) return;
  if (a.bcch_low_ts == 7 || a.bcch_high_ts == 7) return;
  if (t.scell_queue_var.pbcch_action == ACT_READ) return;
  if (vp_Idle && (t.ncell_SCH_pre_idle || g.ncell_SCH_active || g.FCH_search_active)) return;
  if (g.int_meas.transfer_index >= L1S_NB_INTERF || !g.ma_list[MA_PDTCH]) return;
  t_interf_info& I = g.int_meas.intf[g.int_meas.transfer_index];
  // If an idle frame comes first, first_meas_idle is 1. Another idle frame then only measures
  // neighbour power, and the next PTCCH frame takes the second sample and clears first_meas_done.
  if (!I.first_meas_done) {
    I.first_meas_done = 1;
    I.first_meas_idle = vp_Idle ? 1 : 0;
    l1s15_24IntMeas();
  } else if (I.first_meas_idle == (vp_Idle ? 0 : 1)) {
    l1s15_24IntMeas();
    I.first_meas_done = 0;
  } else {
    l1s65_15PowerMeasOnBaList();
  }
}

void l1s15_24IntMeas() {
  t_seq_global& g = s_l1s_Gl;
  t_dsp_InterfParam& p = s_l1s_Int;
  p.Freq = PdchArfcn();
  if (p.Freq == g.c0_arfcn) {
    if (g.int_meas.transfer_index < L1S_NB_INTERF) ++g.int_meas.intf[g.int_meas.transfer_index].nr_c0_measurement;
    p.Agc = g.c0_agc;
  } else {
    p.Agc = g.cn_agc;
  }
  dsp1_4CtrlInterferenceMeasure(&p);
  Expect(CODE_INTERF, p);
}

void l1s15_20RxBcch() {
  t_tran_local& t = T();
  t_ncell_queue_var& n = t.ncell_queue_var;
  t_dsp_RxParam& r = s_l1s_RxSignal;
  r.Start = static_cast<s16>(n.bcch_act_qb);
  r.Freq = n.arfcn;
  r.Agc = l1s1_GainOf({n.arfcn, n.agc});
  // The counter runs down while burst numbers run up: 3 gives burst 0, and 0 gives burst 3, which
  // triggers decoding.
  r.BurstNumber = static_cast<u8>(LAST_BURST - n.bcch_frame_cntr);
  r.CmiBuffId = CMI_BCCH;
  r.Tsc = n.tsc;
  r.FreqBand = l1s8_FreqBand(n.arfcn);
  const bool vl_C0 = n.arfcn == s_l1s_Gl.c0_arfcn;
  const bool vl_Last = r.BurstNumber == LAST_BURST;
  r.CCH_decoder = vl_Last;
  s_l1s_Dbg.Calculated_Agc = r.Agc;
  dsp13_6CtrlRxSignaling(&r);
  if (vl_Last)
    Expect(vl_C0 ? CODE_BCCH_C0_LAST : CODE_BCCH_LAST, r);
  else
    Expect(vl_C0 ? CODE_BCCH_C0 : CODE_BCCH, r);
  // Ends the active state, so PbcchFits no longer keeps the PBCCH away from these slots.
  if (vl_Last) n.bcch_state = L1S_BCCH_DELAY;
}

void l1s15_27RxPbcch() {
  t_tran_local& t = T();
  t_seq_global& g = s_l1s_Gl;
  t_scell_queue_var& s = t.scell_queue_var;
  t_dsp_RxParam& o = s_l1s_Out_Pbcch;
  // A PBCCH timeslot below the first one lies in the next frame.
  const bool vl_Next = g.pbcch_ts < g.first_slot;
  o.Start = static_cast<s16>(Position(s.pbcch_act_ts) == NO_POSITION ? 0 : Position(s.pbcch_act_ts));
  // The burst number must match the frame really read: 3 in this frame becomes 0 in the next. The
  // carrier below is calculated for the same frame.
  o.BurstNumber = vl_Next ? static_cast<u8>((t.burst_number + 1) & 3) : t.burst_number;
  o.CmiBuffId = CMI_PBCCH;
  o.Tsc = g.pbcch_tsc;
  o.FreqBand = g.pbcch_freq_band;
  t_ma_list* l = g.ma_list[MA_PBCCH];
  if (!l) return;  // no PBCCH carriers known: nothing to read
  o.Freq = vl_Next ? l1s16_29CalcArfcnNextFrame(l, g.pbcch_maio, g.pbcch_hsn)
                   : l1s66_19CalcArfcn(l, g.pbcch_maio, g.pbcch_hsn);
  const bool vl_C0 = o.Freq == g.c0_arfcn;
  if (vl_C0) {
    o.Agc = g.c0_agc;
  } else if (o.BurstNumber == 0) {
    l1s15_14CalcReducedAgc();
    o.Agc = g.cr_agc;
  }
  const bool vl_Last = o.BurstNumber == LAST_BURST;
  o.CCH_decoder = vl_Last;
  dsp13_6CtrlRxSignaling(&o);
  if (vl_Last) {
    Expect(vl_C0 ? CODE_PBCCH_C0_LAST : CODE_PBCCH_LAST, o);
    s.pbcch_action = ACT_LAST;
  } else {
    Expect(vl_C0 ? CODE_PBCCH_C0 : CODE_PBCCH, o);
  }
}

void l1s15_22NcellQueuePreIdleFrame() {
  t_tran_local& t = T();
  t_seq_global& g = s_l1s_Gl;
  t.ncell_SCH_pre_idle = 0;
  t_req* r = NeighbourRequest();
  if (!r) return;
  const u32 vl_PbcchIn = t.scell_queue_var.pbcch_act_fn;
  switch (r->s_Header.s_FsmHeader.v_OperationType) {
    case MP_rx_FCH_req: {
      const t_rx_FCH_req& q = r->rx_FCH_req;
      if (!l1s4_12ExecTimeValid(q.exec_time.tdma_frame)) return Drop(ERR_EXPIRED);
      if (q.exec_time.tdma_frame != g.fn_mod42432) return;
      // A PBCCH due within one frame would collide with the search, so the request is refused.
      // With none planned the value is 32767 and passes.
      if (vl_PbcchIn <= 1) return Drop(ERR_PBCCH);
      t_dsp_RxParam& n = s_l1s_Neigh;
      n.Start = FCH_START;
      n.Freq = q.agc_arfcn.arfcn;
      n.SchImmediate = false;
      n.Agc = l1s1_GainOf(q.agc_arfcn);
      n.FreqBand = l1s8_FreqBand(n.Freq);
      // The request stays queued on purpose: l1s15_23NcellQueueIdleFrame needs it in the idle
      // frame to stop the search.
      g.FCH_search_active = 1;
      g.neigh_qb = FCH_START;
      g.neigh_fn = g.fn_mod42432;
      s_l1s_Dbg.Calculated_Agc = n.Agc;
      return;
    }
    case MP_rx_SCH_req: {
      const t_rx_SCH_req& q = r->rx_SCH_req;
      const u16 vl_Qb = q.exec_time.qb;
      // Requests for another frame or an earlier quarter bit stay queued for the idle step.
      if (q.exec_time.tdma_frame != g.fn_mod42432 || vl_Qb < SCH_PRE_IDLE) return;
      const u16 B = Position(t.scell_queue_var.pbcch_act_ts);
      // With a PBCCH in slot 0 or 1 one frame ahead, an SCH at 4000 is still accepted and one at
      // 4700 is refused. If the PBCCH is due at 0 frames, both are refused.
      if (vl_PbcchIn <= 1 && B <= SCH_PBCCH_CLASH && !(vl_PbcchIn == 1 && vl_Qb < SCH_LATE))
        return Drop(ERR_PBCCH);
      PrepareSch(q.agc_arfcn, vl_Qb);
      t.ncell_SCH_pre_idle = 1;
      return;
    }
    default:
      return Drop(ERR_OTHER);
  }
}

void l1s15_31NcellQueuePreIdleHWLCalls() {
  const t_seq_global& g = s_l1s_Gl;
  // Must follow l1s15_22NcellQueuePreIdleFrame, which sets the flags and fills s_l1s_Neigh but
  // gives the DSP no order itself.
  if (g.FCH_search_active) {
    dsp2_1CtrlStartSearchFch(&s_l1s_Neigh);
    Expect(CODE_FCH, s_l1s_Neigh);
  } else if (g.ncell_SCH_active) {
    dsp2_6CtrlRxSch(&s_l1s_Neigh);
    Expect(CODE_SCH, s_l1s_Neigh);
  }
}

void l1s15_23NcellQueueIdleFrame() {
  t_ts_attribute& a = A();
  t_seq_global& g = s_l1s_Gl;
  a.insert_dummy_flag = 0;
  // Only an SCH placed in this frame is read here.
  a.sch_ts = NO_TS;
  if (t_req* r = NeighbourRequest()) {
    switch (r->s_Header.s_FsmHeader.v_OperationType) {
      case MP_rx_FCH_req:
        if (g.FCH_search_active) {
          // The search started at 3750, so it is stopped at 3870; only then is the request
          // removed.
          s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + FCH_STEP);
          dsp2_0CtrlStopSearchFch(&s_l1s_Neigh);
          g.queue_idx[L1S_Q_NCELL] = 0;
        }
        break;
      case MP_rx_SCH_req: {
        const t_rx_SCH_req& q = r->rx_SCH_req;
        const u16 vl_Qb = q.exec_time.qb;
        if (!l1s4_12ExecTimeValid(q.exec_time.tdma_frame)) {
          Drop(ERR_EXPIRED);
          break;
        }
        if (q.exec_time.tdma_frame != g.fn_mod42432 || vl_Qb >= SCH_IDLE_LIMIT) break;
        const u16 B = Position(a.pbcch_ts);
        // For a PBCCH in slot 3, at 1875, SCH positions 860 to 2852 clash, while 859 and 2853 are
        // accepted.
        const bool vl_Clash = B != NO_POSITION && ((B >= vl_Qb && B - vl_Qb < PBCCH_AFTER) ||
                                                  (B < vl_Qb && vl_Qb - B <= PBCCH_BEFORE));
        if (vl_Clash) {
          Drop(ERR_PBCCH);
          break;
        }
        a.sch_ts = l1s15_11CalcTs(vl_Qb);
        PrepareSch(q.agc_arfcn, vl_Qb);
        // SCH positions 2412 to 3363 lie in slots 3 to 5 and the dummy pattern at 4039 in slot 6,
        // so the two entries cannot share a slot.
        if ((B == NO_POSITION || B < vl_Qb) && vl_Qb >= DUMMY_FROM && vl_Qb <= DUMMY_TO) {
          s_l1s_Dummy.Start = DUMMY_START;
          a.dummy_ts = l1s15_11CalcTs(DUMMY_START);
          a.insert_dummy_flag = 1;
        }
        break;
      }
      default:
        Drop(ERR_OTHER);
        break;
    }
  }
  l1s15_32ChronologicalHWLCallsIdle();
}

void l1s15_32ChronologicalHWLCallsIdle() {
  t_ts_attribute& a = A();
  SideEntries();
  // The flag alone is not enough, because the pre-idle step sets it as well; sch_ts stays NO_TS
  // unless this frame's step placed an SCH.
  if (s_l1s_Gl.ncell_SCH_active == 1 && a.sch_ts < SLOTS) a.activity[a.sch_ts] = l1s15_34RxSch;
  if (a.insert_dummy_flag && a.dummy_ts < SLOTS) a.activity[a.dummy_ts] = l1s15_46DummyPattern;
  RunActivities();
}

void l1s15_34RxSch() {
  dsp2_6CtrlRxSch(&s_l1s_Neigh);
  Expect(CODE_SCH, s_l1s_Neigh);
}

void l1s15_46DummyPattern() { dsp1_6CtrlInsertDummyPattern(&s_l1s_Dummy); }
