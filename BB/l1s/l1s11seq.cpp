// Packet idle on the 51-multiframe, frame by frame: the paging blocks with
// their neighbour monitoring, the system-information and CBCH blocks, the
// neighbour tasks, the downlink single block, the high-priority neighbour
// BCCH and the reports; the CBCH hooks of the mode queue and the split
// paging schedule at the hyperframe wrap.
#include "din3gd.h"
#include "l1s11idle.h"
#include "l1s1idle.h"
#include "l1t.h"

// Set when the first burst of a paging block is given up, and cleared when a block starts. It must
// outlive that first frame, because the burst 1 state reads it to withhold the early decoding.
u8 v_l1s_redpag_skip_first_frame;
// Cleared at both the start and the end of a paging block, so a freed mark cannot pass into the
// next one. Extended states ignore it.
u8 v_l1s_pagdec_monitleft;
t_dsp_RxParam s_l1s_Single;

namespace {

// Marks a countdown in Sleep as idle. It is a sentinel, not a distance, so test for it before
// adding frames to a slot that may be off.
enum : s16 { OFF = L1S_NOTHING_PLANNED };
// Each order to the DSP is paired with one of these codes through l1s56_17L1sExpect.
// l1s8_13SelectIgnDspRead is given pairs of the same values, so a renumbering has to keep those
// calls in step.
enum : t_expect_code {
  CODE_SINGLE_CN = 89, CODE_SINGLE_C0_LAST = 90, CODE_SINGLE_CN_LAST = 91, CODE_SERVING = 92,
  CODE_BCCH_LAST = 99, CODE_C0 = 103, CODE_CN = 104, CODE_CBCH_C0_LAST = 105, CODE_CBCH_CN_LAST = 106,
  CODE_AGC = 113, CODE_FCCH = 114, CODE_FCCH_SCH = 116, CODE_SCH_AFTER_FCCH = 118, CODE_SCH = 119,
  CODE_SCH_LAST = 120, CODE_NEIGH_BCCH = 122, CODE_NEIGH_BCCH_LAST = 123, CODE_HIGH_BCCH_LAST = 124,
  CODE_CAMPAIGN = 125, CODE_CAMPAIGN_LAST = 126,
};
// The numbers carry meaning: l1s11_7IdleSeq dispatches on ranges of them, and Next() reaches the
// following burst by adding one. States of one block must therefore stay adjacent and in order.
enum : u8 {
  ACT_PAGING_END = 8, ACT_EXT_FIRST = 9, ACT_EXT_END = 17, ACT_PAGING_LAST = 26, ACT_BCCH = 27,
  ACT_BCCH_LAST_BURST = 30, ACT_BCCH_END = 31, ACT_CBCH = 32, ACT_CBCH_LAST_BURST = 35, ACT_CBCH_END = 36,
  ACT_REPORT = 40, ACT_NBCCH = 41, ACT_NBCCH_LAST = 44, ACT_AGC = 45, ACT_AGC_DONE = 48, ACT_FCCH = 49,
  ACT_FCCH_SCH = 50, ACT_FCCH_CONT = 51, ACT_FCCH_STOP = 52, ACT_FREQ_EST = 53, ACT_SCH = 55, ACT_SCH_LAST = 56,
  ACT_CAMPAIGN = 57, ACT_SINGLE = 58, ACT_SINGLE_FIRST = 59, ACT_SINGLE_LAST = 62, ACT_SINGLE_END = 63,
  ACT_HIGH_WAIT = 64, ACT_HIGH_FIRST = 67, ACT_HIGH_LAST = 70, ACT_EXT_MEAS = 74,
};
enum : s16 { AGC_MARKER = -240, AGC_FIRST = -200, AGC_STEP = 48, NO_POWER = 4095, AGC_UNKNOWN = 4095 };
enum : s16 { FCCH_START = 1875, FCCH_STEP = 120, MEAS_STEP = 708, BA_FIRST_START = 1144, OVERLAP_QB = 3750 };
enum : s16 { CBCH_PERIOD = 408, SI_PAUSE = 6120 };
// The two full-map values differ in bit 15 alone. That bit decides whether a completed
// system-information round is repeated after SI_PAUSE or ends the schedule.
enum : u16 { SI_REFRESH = 0x7FFF, SI_SINGLE_PASS = 0xFFFF, SLOT_TC4 = 1u << 6, NO_CARRIER = 0xFFFF };
enum : u8 { FCCH_REPETITIONS = 12, CAMPAIGN_PER_FRAME = 6, AGC_MEASURES = 6, EXT_PER_BLOCK = 4 };
enum : u8 { AWAKE_AFTER_PAGING = 2, AWAKE_AFTER_BLOCK = 1, AWAKE_AFTER_SEARCH = 3 };
enum : u8 { CBCH_LAST_SLOT = 48, CBCH_EVERY_SLOT = 255, NEIGH_MARGIN = 5 };
enum : u32 { GD_SEQ = 0x130B0700, GD_CBCH_READ = 0x130B0500 };
enum : s16 { LATE_START = 3751 };

t_seq_global& G() { return s_l1s_Gl; }
t_IDLE_local& I() { return s_l1s_Lo.idle; }
t_l1s_PackIdle51& P51() { return s_l1s_PackIdle51; }
bool Split() { return I().paging_action == 0 || I().paging_action == 2; }
u8 FrameInMf() { return static_cast<u8>(static_cast<u32>(G().fn) % 51); }
void Defense(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

// State and burst index advance together, also in a frame whose reception was skipped, so the
// burst numbers given later in the block stay right.
void Next() {
  ++I().Action;
  ++I().Burst;
}

void Rebuild() { l1s11_0IdleBuildMinSleepTime(); }

// Both neighbour queues at the end of a block.
void CheckQueues() {
  l1s8_6CheckNcellQueue();
  l1s58_14CheckHighPrioNcellQueue();
}

// Common end of a block. The queues are checked before Rebuild() so that a neighbour task taken
// now is already part of the new plan. DRX is passed 0 here against the 1 passed at the block's
// start.
void BlockDone(u8 vp_Awake) {
  t_IDLE_local& i = I();
  l1s1_15DspAllowDrx(0);
  i.Burst = 0;
  i.AwakeCounter = vp_Awake;
  CheckQueues();
  Rebuild();
}

// Callers set the decoder, compare and copy flags in s_l1s_Out first, since the order is issued
// from that shared structure as it stands.
void ServingBurst(u8 vp_Burst, t_expect_code vp_Code) {
  s_l1s_Out.BurstNumber = vp_Burst;
  s_l1s_Out.Agc = G().c0_agc;
  dsp5_1CtrlRxNormalBurst(&s_l1s_Out);
  l1s56_17L1sExpect(vp_Code, &s_l1s_Out);
}

// A reception this late may reach into the first burst of the next frame.
void CheckOverlap(s16 vp_Start) {
  // A start of 3750 quarter bits passes unchecked, 3751 is checked. The cast cannot change the
  // value, as it is positive here.
  if (vp_Start >= LATE_START) l1s16_34CheckRxOverlap(static_cast<u16>(vp_Start));
}

// A negative table entry means "leave as it is": the flag keeps what an earlier state of the block
// gave it.
void SetFlag(bool& pp_Flag, s8 vp_Value) {
  if (vp_Value >= 0) pp_Flag = vp_Value != 0;
}

// ---- Paging --------------------------------------------------------------------------------

bool OwnState(u8 a) { return a < ACT_EXT_FIRST || a > ACT_EXT_END; }

// The BA and extended-list measurements of a frame of the own block.
void Monitoring() {
  if (v_l1s_Nb_MonitoringLeft == 0 && v_l1s_Nb_Ext_MonitoringLeft == 0) return;
  l1s16_45PwrMeasOnBaandExtListOptim(v_l1s_Nb_MonitoringLeft, v_l1s_Nb_Ext_MonitoringLeft);
}

void PagingBlockStart(u8 a, bool vp_Temperature) {
  t_l1s_PackIdle51& p = P51();
  l1s6_19ToiHandlingSleepMode();
  if (vp_Temperature) l1s6_23TempMeasOrder();
  l1s6_4FoiHandling();
  l1s1_15DspAllowDrx(1);
  v_l1s_redpag_skip_first_frame = 0;
  v_l1s_pagdec_monitleft = 0;
  // The frame is the base for the next split-paging distance. An extended block outside split
  // paging records nothing, because its way back is the fixed dist_ext_to_normpag.
  if (OwnState(a) || Split()) p.fn51_for_ext_split_pg = FrameInMf();
  if (!OwnState(a)) return;
  p.pagblock_already_calc = 0;
  // The monitoring budget is refilled per own block. An empty BA list or extended list gives 0,
  // which lets a freed block end early.
  v_l1s_Nb_MonitoringLeft = G().ba_length ? v_l1s_Nb_MonitoringTotal : u8{0};
  v_l1s_Nb_Ext_MonitoringLeft = G().nb_ext_meas ? u8{EXT_PER_BLOCK} : u8{0};
  // Starts at 18 and 22 are not counted here for NC reporting.
  if (a == 0 || a == 4) l1s11_CountNcPaging();
}

// The next own block after the block just ended.
void EndPagingBlock(bool vp_Extended, bool vp_Freed) {
  t_IDLE_local& i = I();
  t_l1s_PackIdle51& p = P51();
  s16& S1 = i.Sleep[L1S_SLOT_PAGING];
  v_l1s_pagdec_monitleft = 0;
  if (vp_Extended) {
    // Extended variants of PagingAction lie 4 above the normal ones, so 5 falls back to 1 once the
    // extended block is over.
    if (i.PagingAction >= 4) i.PagingAction = static_cast<u8>(i.PagingAction - 4);
    if (Split())
      l1s11_23CheckNextSplitPaging();
    else
      S1 = static_cast<s16>(S1 + i.dist_ext_to_normpag);
  } else if (p.pagblock_already_calc) {
    // The countdown already points to the extended block. Adding the normal distance as well would
    // move it past that block, so the flag is consumed and nothing is added.
    p.pagblock_already_calc = 0;  // the extended block is planned already
  } else if (Split()) {
    l1s11_23CheckNextSplitPaging();
  } else {
    S1 = static_cast<s16>(S1 + i.Periode[L1S_SLOT_PAGING]);
  }
  // A freed block gets an awake count of 1, a fully read one 2.
  BlockDone(vp_Freed ? AWAKE_AFTER_BLOCK : AWAKE_AFTER_PAGING);
}

// States 0 to 26: own, compare and extended paging blocks. The flags and
// burst numbers are those of the GSM idle paging states.
void PagingState(u8 a) {
  t_IDLE_local& i = I();
  // The table row for the state decides whether the block starts here, which burst is received,
  // with which flags and code, and what follows. This function adds the exceptions: a freed block
  // and a skipped first burst.
  const t_l1s_PagingStep& s = ar_l1s_PagingStep[a];
  const bool vl_Own = OwnState(a);
  if (s.Start) PagingBlockStart(a, s.Start == L1S_START_TEMP);
  // A block freed by its early decoding only monitors.
  const bool vl_Freed = vl_Own && v_l1s_pagdec_monitleft && (s.Burst == 2 || s.Burst == 3);
  if (s.Burst != L1S_NO_BURST && !vl_Freed) {
    const u8 P = i.PagingExpectCode;
    // The code is the fixed serving code, or PagingExpectCode, or that value plus one, as the row
    // asks.
    const t_expect_code vl_Code = s.Expect == L1S_EXP_1 ? t_expect_code{CODE_SERVING} : s.Expect == L1S_EXP_P ? P : P + 1;
    // The skip is honoured at a block start and consumed there. No reception is ordered in this
    // frame, but monitoring and the step to the next state still take place.
    if (s.Start && i.skip_first_frame) {
      // The previous frame's reception reaches into this one.
      i.skip_first_frame = 0;
      v_l1s_redpag_skip_first_frame = 1;
    } else {
      SetFlag(s_l1s_Out.CCH_compare, s.Compare);
      SetFlag(s_l1s_Out.CCH_decoder, s.Decoder);
      SetFlag(s_l1s_Out.Copy_CCH_CMI_BUFF, s.Copy);
      if (s.Burst == 1 && vl_Own && v_l1s_redpag_skip_first_frame) {
        // No early decision without the first burst.
        l1t_GeneralDefense(DIN_GD_NON_BLOCKING, GD_SEQ);
        s_l1s_Out.CCH_decoder = false;
        // In these two states the comparison is turned on in place of the decoding just withheld.
        if (a == 5 || a == 23) s_l1s_Out.CCH_compare = true;
      }
      ServingBurst(s.Burst == 3 ? 3 : i.Burst, vl_Code);
    }
  }
  if (vl_Own) {
    Monitoring();
    // Once a freed block has no measurements left, it jumps straight to its closing state: a state
    // below 18 goes to 8, a later one to 26. The counters are read after Monitoring(), so this
    // frame's measurements are taken into account.
    if (vl_Freed && s.Burst == 2 && v_l1s_Nb_MonitoringLeft == 0 && v_l1s_Nb_Ext_MonitoringLeft == 0) {
      i.Action = a < 18 ? ACT_PAGING_END : ACT_PAGING_LAST;
      return;
    }
  }
  // The closing cases differ in two things: whether the next distance is counted from an own or an
  // extended block, and whether the short awake count is used.
  switch (s.Then) {
    case L1S_NEXT:
      Next();
      return;
    case L1S_END_OWN:
      return EndPagingBlock(false, vl_Freed);
    case L1S_END_OWN_EARLY:
      return EndPagingBlock(false, true);
    case L1S_END_EXT:
      return EndPagingBlock(true, false);
    default:
      return EndPagingBlock(true, true);
  }
}

// ---- System information ----------------------------------------------------------------

u16 Partner(u16 vp_Bit) {
  // Slots 3 and 8, and slots 4 and 9, stand in for each other: having read one marks both as read.
  // Other slots have no partner and give 0.
  switch (vp_Bit) {
    case 1u << 3: return 1u << 8;
    case 1u << 8: return 1u << 3;
    case 1u << 4: return 1u << 9;
    case 1u << 9: return 1u << 4;
    default: return 0;
  }
}

void BcchBlockEnd() {
  t_IDLE_local& i = I();
  s16& S0 = i.Sleep[L1S_SLOT_BCCH];
  i.CurSysInfoMapOld = i.CurSysInfoMap;
  // The bit of the slot just read and its partner's are set. A set bit means the slot is no longer
  // wanted in this round.
  i.CurSysInfoMap |= static_cast<u16>(i.SysInfo | Partner(i.SysInfo));
  if (i.CurSysInfoMap == SI_REFRESH) {
    i.CurSysInfoMap = i.SysInfoMap;
    // The map is reloaded before the distance to the next wanted slot is asked for. The pause of
    // 6120 frames is 120 whole multiframes of 51, so it does not shift the position within the
    // multiframe.
    S0 = static_cast<s16>(S0 + l1s11_1IdleBcchDist() + SI_PAUSE);
  } else if (i.CurSysInfoMap == SI_SINGLE_PASS) {
    i.CurSysInfoMap = i.SysInfoMap;
    S0 = OFF;
  } else {
    S0 = static_cast<s16>(S0 + l1s11_1IdleBcchDist());
  }
  if (S0 != OFF) {
    // From the block's last frame: next multiframe (48), into (1) or out
    // of (44) an extended slot.
    const s32 r = (s32{S0} - l1s1_Elapsed()) % 51;
    if (r != 48 && r != 44 && r != 1) Defense(GD_SEQ | 1);
  }
  BlockDone(AWAKE_AFTER_BLOCK);
}

void BcchState(u8 a) {
  t_IDLE_local& i = I();
  t_l1s_PackIdle51& p = P51();
  t_dsp_RxParam& o = s_l1s_Out;
  switch (a) {
    case ACT_BCCH:
      // When the report falls due in the same frame as this block, the block's state runs instead
      // of ACT_REPORT. The report is therefore sent and rescheduled here.
      if (i.Sleep[L1S_SLOT_REPORT] == i.Sleep[L1S_SLOT_BCCH]) {
        l1s9_25SendMpPackMeasInd();
        i.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(i.Sleep[L1S_SLOT_REPORT] + i.Periode[L1S_SLOT_REPORT]);
      }
      l1s6_19ToiHandlingSleepMode();
      l1s6_4FoiHandling();
      l1s1_15DspAllowDrx(1);
      // The flags stay off until the last burst, which alone turns decoding on, as a block is
      // decoded from all four bursts.
      o.CCH_compare = o.CCH_decoder = o.Copy_CCH_CMI_BUFF = false;
      i.Burst = 0;
      ServingBurst(0, CODE_SERVING);
      {
        const bool vl_Tc4 = i.SysInfo == SLOT_TC4;
        // Both searches apply to slot 6 alone and are set again at each block start, so a request
        // does not affect the decoding of other slots.
        p.check_for_si13 = vl_Tc4 && p.si13_is_requested ? 1 : 0;
        i.check_for_si2ter_tc4 = vl_Tc4 && p.si2ter_tc4_is_requested ? 1 : 0;
      }
      return Next();
    case 28: case 29:
      ServingBurst(i.Burst, CODE_SERVING);
      return Next();
    case ACT_BCCH_LAST_BURST:
      o.CCH_decoder = true;
      ServingBurst(3, CODE_BCCH_LAST);
      return BcchBlockEnd();
    // State 31 orders no reception but moves the schedule on just as a completed block does.
    default:
      return BcchBlockEnd();
  }
}

// ---- CBCH ------------------------------------------------------------------------------

void CbchState(u8 a) {
  t_IDLE_local& i = I();
  switch (a) {
    case ACT_CBCH:
      // The hopping index is updated before the first burst is ordered.
      l1s3_2UpdCycHopIdx();
      l1s1_15DspAllowDrx(1);
      s_l1s_Cbch.CCH_decoder = false;
      i.Burst = 0;
      l1s1_CbchBurst(CODE_C0, CODE_CN);
      i.cbch_last_slot = i.cbch_index;
      return Next();
    case 33: case 34:
      l1s1_CbchBurst(CODE_C0, CODE_CN);
      return Next();
    case ACT_CBCH_LAST_BURST:
      s_l1s_Cbch.CCH_decoder = true;
      l1s1_CbchBurst(CODE_CBCH_C0_LAST, CODE_CBCH_CN_LAST);
      l1s1_CbchNextBlock();
      return BlockDone(AWAKE_AFTER_BLOCK);
    // State 36 ends the block without a burst and still moves to the next CBCH block, so the
    // schedule keeps its pace.
    default:
      l1s1_CbchNextBlock();
      return BlockDone(AWAKE_AFTER_BLOCK);
  }
}

// ---- Neighbour tasks -----------------------------------------------------------------

t_OperationType NeighOp() { return G().ncell_msg->s_Header.s_FsmHeader.v_OperationType; }

// The neighbour task is over: the next one may be taken.
void TaskEnd() {
  // The slot is switched off before the new plan is made, otherwise Rebuild() would find the
  // finished task still due.
  I().Sleep[L1S_SLOT_NEIGH] = OFF;
  l1s58_14CheckHighPrioNcellQueue();
  Rebuild();
}

// A neighbour BCCH block must end before the next paging, BCCH or CBCH block.
bool NeighBcchOverlaps() {
  const s16* S = I().Sleep;
  // With the neighbour slot at 0, E is 5. Paging at 3 overlaps, paging at 5 does not. Paging at 4
  // is the border case: it overlaps if the neighbour's bursts start at 3750 quarter bits or later
  // and so run into the next frame. BCCH and CBCH must be at 5 or more. The sums are made in 32
  // bits so that a large countdown cannot wrap.
  const s32 E = s32{S[L1S_SLOT_NEIGH]} + NEIGH_MARGIN;
  const s32 vl_Paging = s32{S[L1S_SLOT_PAGING]} + 1;
  if (vl_Paging < E || S[L1S_SLOT_BCCH] < E || S[L1S_SLOT_CBCH] < E) return true;
  return vl_Paging == E && G().ncell_msg->BCCH_req.exec_time.qb >= OVERLAP_QB;
}

void NeighBcchBurst(t_expect_code vp_Code) {
  s_l1s_Neigh.BurstNumber = I().Burst;
  dsp5_1CtrlRxNormalBurst(&s_l1s_Neigh);
  G().ncell_BCCH_active = 1;
  l1s56_17L1sExpect(vp_Code, &s_l1s_Neigh);
  CheckOverlap(s_l1s_Neigh.Start);
}

void StartFchSearch(bool vp_SchImmediate) {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  l1s1_NeighOrder(FCCH_START);
  s_l1s_Neigh.SchImmediate = vp_SchImmediate;
  // Every search counts its continuations from 0: the count indexes the
  // 12-entry table of the stop.
  g.NbContSearchFch = 0;
  dsp2_1CtrlStartSearchFch(&s_l1s_Neigh);
  g.neigh_fn = g.fn_mod42432;
  // During a search Burst is no burst index but the countdown of frames, taken from the low four
  // bits. With 12, eleven continuations follow and the twelfth frame stops the search, leaving
  // NbContSearchFch at 11, the last index of the stop's table.
  i.Burst = g.ncell_msg->rx_FCH_req.repetitions & 0xF;
  g.FCH_search_active = 1;
  l1s56_17L1sExpect(vp_SchImmediate ? CODE_FCCH_SCH : CODE_FCCH, &s_l1s_Neigh);
  // One order yields two results here, so a second code is queued behind the first, in the order
  // in which they are expected.
  if (vp_SchImmediate) l1s56_17L1sExpect(CODE_SCH_AFTER_FCCH, &s_l1s_Neigh);
  i.Action = ACT_FCCH_CONT;
}

void StopFchSearch() {
  t_IDLE_local& i = I();
  l1s1_StopFchSearch();
  i.AwakeCounter = AWAKE_AFTER_SEARCH;
  i.Burst = 0;
  TaskEnd();
}

void RxSch(t_expect_code vp_Code) {
  G().ncell_SCH_active = 1;
  dsp2_6CtrlRxSch(&s_l1s_Neigh);
  l1s56_17L1sExpect(vp_Code, &s_l1s_Neigh);
}

void MeasureCampaign(u32 vp_NbMeas, bool vp_Last) {
  t_IDLE_local& i = I();
  s_l1s_Neigh.Start = 0;
  // Measurements start 708 quarter bits apart, so six begin at 0 to 3540. A null list programs
  // nothing.
  for (u32 n = 0; n < vp_NbMeas && i.PtrMeasuresLeft; ++n) {
    const t_agc_arfcn& a = *i.PtrMeasuresLeft;
    l1s1_SetFreq(s_l1s_Neigh, a.arfcn);
    s_l1s_Neigh.Agc = l1s1_GainOf(a);
    dsp1_0CtrlPowerMeasure(&s_l1s_Neigh);
    const bool vl_Final = vp_Last && n + 1 == vp_NbMeas;
    l1s56_17L1sExpect(vl_Final ? CODE_CAMPAIGN_LAST : CODE_CAMPAIGN, &s_l1s_Neigh);
    // The final measurement leaves pointer and count on its own carrier. With 8 carriers, six are
    // measured in the first frame and two in the second, and the count ends at 1, not 0.
    if (!vl_Final) {
      ++i.PtrMeasuresLeft;
      --i.NbMeasuresLeft;
    }
    s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + MEAS_STEP);
  }
}

void AgcDone() {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  const t_OperationType op = NeighOp();
  if (op == MP_freq_est_req) {
    // Not served in packet idle.
    i.Action = ACT_FREQ_EST;
    Defense(GD_SEQ | 11);
    return TaskEnd();
  }
  if (op == MP_pack_rx_AGC_req) {
    // One answer per request: the results answer a level in the window.
    t_agc_arfcn& a = l1s1_NeighCarrier();
    // State 45 put the marker in the carrier's gain. If it is still there, no answer has gone out
    // yet, so one is sent now. Replacing the marker first keeps a second answer from following.
    if (a.agc == AGC_MARKER) {
      a.agc = NO_POWER;
      l1s9_31SendMpPackRxAgcCnf(static_cast<s16>(g.neigh_power));
    }
    return TaskEnd();
  }
  const u16 vl_Repetitions = g.ncell_msg->rx_FCH_req.repetitions;
  // Any remaining request is treated as an FCCH search, whose low four bits must be 12. Bit 15
  // asks for the SCH right after, so 0x800C is accepted with immediate SCH.
  if ((vl_Repetitions & 0xF) != FCCH_REPETITIONS) {
    Defense(GD_SEQ | 3);
    return TaskEnd();
  }
  StartFchSearch((vl_Repetitions & 0x8000) != 0);
}

void NeighState(u8 a) {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  switch (a) {
    case ACT_NBCCH:
      // Checked before the first burst, when nothing has been ordered yet, so the task can be
      // refused with an error indication and the frame used for sleeping.
      if (NeighBcchOverlaps()) {
        l1s9_15SendErrorInd(L1_ERR_NOT_EXECUTED);
        TaskEnd();
        return l1s11_9DspReadSetSleepTime();
      }
      s_l1s_Neigh.CCH_decoder = false;
      s_l1s_Neigh.Tsc = static_cast<u8>(g.ncell_msg->BCCH_req.tsc);
      l1s1_NeighOrder(static_cast<s16>(g.ncell_msg->BCCH_req.exec_time.qb));
      i.Burst = 0;
      NeighBcchBurst(CODE_NEIGH_BCCH);
      return Next();
    case 42: case 43:
      NeighBcchBurst(CODE_NEIGH_BCCH);
      return Next();
    case ACT_NBCCH_LAST:
      s_l1s_Neigh.CCH_decoder = true;
      i.Burst = 3;
      NeighBcchBurst(CODE_NEIGH_BCCH_LAST);
      i.Burst = 0;
      i.AwakeCounter = AWAKE_AFTER_BLOCK;
      l1s8_6CheckNcellQueue();
      return TaskEnd();
    case ACT_AGC: {
      t_agc_arfcn& c = l1s1_NeighCarrier();
      // Marker, power and first gain are preset before the measurements are ordered, as AgcDone()
      // judges by them three frames later.
      c.agc = AGC_MARKER;
      g.neigh_power = NO_POWER;
      g.dsp_read_synch_agc = AGC_FIRST;
      l1s1_SetFreq(s_l1s_Neigh, c.arfcn);
      s_l1s_Neigh.Agc = AGC_FIRST;
      s_l1s_Neigh.Start = 0;
      l1s11_14SynchMeasAgc();
      ++i.Action;
      return;
    }
    // Two frames pass without an order between the measurements and their evaluation in state 48.
    case 46: case 47:
      ++i.Action;
      return;
    case ACT_AGC_DONE:
      return AgcDone();
    case ACT_FCCH: case ACT_FCCH_SCH:
      return StartFchSearch(a == ACT_FCCH_SCH);
    case ACT_FCCH_CONT:
      // The state stays at 51 from frame to frame; this countdown is what ends it. The test for
      // zero first keeps the count from wrapping.
      if (i.Burst > 0) --i.Burst;
      if (i.Burst == 0) return StopFchSearch();
      s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + FCCH_STEP);
      dsp2_2CtrlContSearchFch(&s_l1s_Neigh);
      ++g.NbContSearchFch;
      return;
    case ACT_FCCH_STOP:
      return StopFchSearch();
    case ACT_SCH: {
      const t_rx_SCH_req& r = g.ncell_msg->rx_SCH_req;
      g.neigh_qb = r.exec_time.qb;
      l1s1_NeighOrder(static_cast<s16>(g.neigh_qb));
      g.neigh_fn = g.fn_mod42432;
      // One repetition means a single attempt, carrying the last-attempt code at once. Any other
      // count gives two attempts, in states 55 and 56, the second reusing the order set up here.
      if (r.repetitions == 1) {
        RxSch(CODE_SCH_LAST);
        return TaskEnd();
      }
      RxSch(CODE_SCH);
      ++i.Action;
      return;
    }
    case ACT_SCH_LAST:
      RxSch(CODE_SCH_LAST);
      return TaskEnd();
    default:  // ACT_CAMPAIGN
      // The state repeats with six measurements a frame until six or fewer remain; those go out
      // with the closing code.
      if (i.NbMeasuresLeft <= CAMPAIGN_PER_FRAME) {
        l1s11_13LastMeasPowerCampaign(i.NbMeasuresLeft);
        return TaskEnd();
      }
      return l1s11_12MeasPowerCampaign(CAMPAIGN_PER_FRAME);
  }
}

// ---- Downlink single block and high-priority neighbour BCCH ---------------------------

void SingleBurst(u8 a) {
  t_seq_global& g = G();
  t_l1s_PackIdle51& p = P51();
  t_dsp_RxParam& o = s_l1s_Single;
  // Without a valid list, the block is received on the serving carrier c0.
  t_ma_list* l = p.single_idx_ma_list < L1S_NB_MA_LISTS ? g.ma_list[p.single_idx_ma_list] : nullptr;
  u16 vl_Freq = g.c0_arfcn;
  // When the burst falls in the frame after the current one, the hopping sequence has to be
  // evaluated for that next frame, or the wrong carrier is tuned.
  if (l) vl_Freq = p.single_add_one_frame ? l1s16_29CalcArfcnNextFrame(l, p.single_maio, p.single_hsn)
                                          : l1s66_19CalcArfcn(l, p.single_maio, p.single_hsn);
  l1s1_SetFreq(o, vl_Freq);
  // Hopping can land on c0, so gain and expect code are chosen anew for each burst.
  const bool vl_OnC0 = vl_Freq == g.c0_arfcn;
  o.Agc = vl_OnC0 ? g.c0_agc : g.cn_agc;
  o.BurstNumber = static_cast<u8>(a - ACT_SINGLE_FIRST);
  o.CCH_decoder = a == ACT_SINGLE_LAST;
  dsp5_1CtrlRxNormalBurst(&o);
  t_expect_code vl_Code = vl_OnC0 ? CODE_C0 : CODE_SINGLE_CN;
  if (a == ACT_SINGLE_LAST) vl_Code = vl_OnC0 ? CODE_SINGLE_C0_LAST : CODE_SINGLE_CN_LAST;
  l1s56_17L1sExpect(vl_Code, &o);
  CheckOverlap(o.Start);
  if (a == ACT_SINGLE_LAST) l1s9_1SendCnfMsg(MP_pack_mode_dl_single_block_cnf);
  ++I().Action;
}

void SingleState(u8 a) {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  if (a == ACT_SINGLE) {
    // A running search has to be stopped before the DSP gets the block. Its start moves on by one
    // step as in a continuation, and its outstanding results are ignored.
    if (g.FCH_search_active) {
      s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + FCCH_STEP);
      dsp2_0CtrlStopSearchFch(&s_l1s_Neigh);
      g.FCH_search_active = 0;
      l1s8_13SelectIgnDspRead(114, 118);
    }
    i.Sleep[L1S_SLOT_NEIGH] = i.Sleep[L1S_SLOT_HIGH_NEIGH] = OFF;
    i.Burst = 0;
    // The local state changes too, so the first burst is ordered in this same frame.
    a = i.Action = ACT_SINGLE_FIRST;
  }
  if (a <= ACT_SINGLE_LAST) return SingleBurst(a);
  // ACT_SINGLE_END: the block's hopping list goes back to the pool.
  t_l1s_PackIdle51& p = P51();
  if (p.single_idx_ma_list < L1S_NB_MA_LISTS && g.ma_list[p.single_idx_ma_list]) {
    RtkReleaseMemory(g.ma_list[p.single_idx_ma_list]);
    // Clearing the slot prevents a second release and keeps the freed list from being used for
    // hopping.
    g.ma_list[p.single_idx_ma_list] = nullptr;
  }
  i.Sleep[L1S_SLOT_SINGLE] = OFF;
  BlockDone(AWAKE_AFTER_BLOCK);
}

void HighBcchBurst(t_expect_code vp_Code) {
  t_dsp_RxParam& o = s_l1s_Neigh;
  o.BurstNumber = I().Burst;
  dsp5_1CtrlRxNormalBurst(&o);
  G().ncell_BCCH_active = 1;
  l1s56_17L1sExpect(vp_Code, &o);
  CheckOverlap(o.Start);
}

void HighState(u8 a) {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  // States 64 to 66 only wait, three frames in all.
  if (a < ACT_HIGH_FIRST) {
    ++i.Action;
    return;
  }
  const t_req* r = g.high_prio_ncell_msg;
  // Tested at each burst, since the request may be gone before the block is complete. The block is
  // then closed and its slot freed.
  if (!r) {
    i.Sleep[L1S_SLOT_HIGH_NEIGH] = OFF;
    return BlockDone(AWAKE_AFTER_BLOCK);
  }
  // Carrier, gain, start and training sequence are set once per block and kept in s_l1s_Neigh for
  // the other three bursts.
  if (a == ACT_HIGH_FIRST) {
    const t_pack_rx_BCCH_req& b = r->pack_rx_BCCH_req;
    l1s1_SetFreq(s_l1s_Neigh, b.agc_arfcn.arfcn);
    s_l1s_Neigh.Agc = l1s1_GainOf(b.agc_arfcn);
    s_l1s_Neigh.Start = static_cast<s16>(b.exec_time.qb);
    s_l1s_Neigh.Tsc = b.tsc;
    s_l1s_Neigh.CCH_decoder = false;
    i.Burst = 0;
  }
  if (a < ACT_HIGH_LAST) {
    HighBcchBurst(CODE_NEIGH_BCCH);
    return Next();
  }
  s_l1s_Neigh.CCH_decoder = true;
  i.Burst = 3;
  HighBcchBurst(CODE_HIGH_BCCH_LAST);
  i.Burst = 0;
  if (P51().ext_bcch) {
    // The extended block follows the normal one.
    P51().ext_bcch = 0;
    // The next frame starts again at the first burst, without the wait states, and reads the same
    // request again. The flag is cleared first, so this happens once.
    i.Action = ACT_HIGH_FIRST;
    return;
  }
  i.Sleep[L1S_SLOT_HIGH_NEIGH] = OFF;
  BlockDone(AWAKE_AFTER_BLOCK);
}

// ---- Reports ---------------------------------------------------------------------------------

void Report() {
  t_IDLE_local& i = I();
  l1s9_25SendMpPackMeasInd();
  // The period is added to the old due time, not to the current frame, so a late report does not
  // shift the later ones.
  i.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(i.Sleep[L1S_SLOT_REPORT] + i.Periode[L1S_SLOT_REPORT]);
  CheckQueues();
  Rebuild();
  l1s11_9DspReadSetSleepTime();
}

void ExtendedReport() {
  t_seq_global& g = G();
  const u8 n = g.nb_ext_meas < L1_EXT_MAX ? g.nb_ext_meas : u8{L1_EXT_MAX};
  bool vl_Complete = n != 0;
  // A single carrier with fewer than 5 levels holds back the whole report: counts of 5, 5 and 4
  // send nothing. The slot is switched off either way.
  for (u8 k = 0; k < n && vl_Complete; ++k) vl_Complete = g.nr_ext_rxlev[k] >= 5;
  if (vl_Complete) l1s9_24SendMpPackExtMeasInd();
  I().Sleep[L1S_SLOT_EXT_MEAS] = OFF;
  Rebuild();
  l1s11_9DspReadSetSleepTime();
}

}  // namespace

void l1s11_7IdleSeq() {
  t_IDLE_local& i = I();
  // While the countdown runs, no state is executed. The frame serves to take new neighbour tasks,
  // to plan again if one was taken, and to try to sleep.
  if (G().SleepCounter > 0) {
    const bool vl_Ncell = l1s8_6CheckNcellQueue();
    const bool vl_High = l1s58_14CheckHighPrioNcellQueue();
    if (vl_Ncell || vl_High) Rebuild();
    if (i.AwakeCounter > 0) --i.AwakeCounter;
    l1s11_9DspReadSetSleepTime();
    return;
  }
  const u8 a = i.Action;
  // The range tests rely on their ascending order, each starting where the one before it ended.
  if (a <= ACT_PAGING_LAST) return PagingState(a);
  if (a <= ACT_BCCH_END) return BcchState(a);
  if (a <= ACT_CBCH_END) return CbchState(a);
  switch (a) {
    case ACT_REPORT: return Report();
    case ACT_EXT_MEAS: return ExtendedReport();
    case L1S_ACT_INIT: return Rebuild();
    // 53 and 54 lie inside the neighbour range, so they must be caught here before the default
    // case would pass them to NeighState(), which would treat them as a campaign.
    case 37: case 38: case 39: case ACT_FREQ_EST: case 54: case 71: case 72: case 73:
      break;
    default:
      if (a >= ACT_NBCCH && a <= ACT_CAMPAIGN) return NeighState(a);
      if (a >= ACT_SINGLE && a <= ACT_SINGLE_END) return SingleState(a);
      if (a >= ACT_HIGH_WAIT && a <= ACT_HIGH_LAST) return HighState(a);
      break;
  }
  // No such state: the neighbour task is dropped and the plan made again.
  Defense(GD_SEQ | (a == 73 ? 9 : 11));
  i.Sleep[L1S_SLOT_NEIGH] = OFF;
  i.Burst = 0;
  Rebuild();
}

void l1s11_17PowerMeasOnBaList(u32 vp_NbMeas) {
  s_l1s_Neigh.Start = BA_FIRST_START;
  // At most 5 measurements fit the call, whatever number is asked for.
  l1s16_43ProgramMonitoring(static_cast<u8>(vp_NbMeas > 5 ? 5 : vp_NbMeas));
}

void l1s11_12MeasPowerCampaign(u32 vp_NbMeas) { MeasureCampaign(vp_NbMeas, false); }
void l1s11_13LastMeasPowerCampaign(u32 vp_NbMeas) { MeasureCampaign(vp_NbMeas, true); }

void l1s11_14SynchMeasAgc() {
  // Six measurements of one carrier with rising gain settings: -200, -152, -104, -56, -8 and 40.
  // The caller sets the first gain and start, which this loop overwrites.
  for (u8 n = 0; n < AGC_MEASURES; ++n) {
    dsp1_0CtrlPowerMeasure(&s_l1s_Neigh);
    l1s56_17L1sExpect(CODE_AGC, &s_l1s_Neigh);
    s_l1s_Neigh.Agc = static_cast<s16>(s_l1s_Neigh.Agc + AGC_STEP);
    s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + MEAS_STEP);
  }
}

void l1s11_5IdleCbchRead(const t_CBCH_read_req* pp_Req) {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  const t_CBCH_params& c = pp_Req->CBCH_params;
  if (c.index > CBCH_LAST_SLOT || c.timeslot > 7) return Defense(GD_CBCH_READ);
  i.cbch_slot0_48[0] = c.slot0_15;
  i.cbch_slot0_48[1] = c.slot16_31;
  i.cbch_slot0_48[2] = c.slot32_47;
  i.cbch_slot0_48[3] = c.slot48 & 1;
  // The position is kept one slot before the wanted one, so the search for the next slot finds the
  // wanted slot itself. Index 0 wraps to 48.
  i.cbch_index = c.index == 0 ? u8{CBCH_LAST_SLOT} : static_cast<u8>(c.index - 1);
  if (c.slot0_15 == 0xFFFF && c.slot16_31 == 0xFFFF && c.slot32_47 == 0xFFFF && (c.slot48 & 1)) {
    i.cbch_end_slot = CBCH_EVERY_SLOT;
  } else {
    s16 vl_Highest = -1;
    for (u8 s = 0; s < L1S_CBCH_SLOTS; ++s)
      if (l1s1_CbchSlotSet(s)) vl_Highest = s;
    // A bitmap with no slot at or after the index is refused; an empty one leaves -1 and fails
    // too.
    if (vl_Highest < c.index) return Defense(GD_CBCH_READ);
    i.cbch_end_slot = static_cast<u8>(vl_Highest);
  }
  l1s8_0HoppingInit(&pp_Req->ma);
  i.cbch_block = 0;
  s_l1s_Cbch.Tsc = c.tsc;
  // One timeslot is 625 quarter bits, so timeslot 3 starts at 1875.
  s_l1s_Cbch.Start = static_cast<s16>(625 * c.timeslot);
  const s32 vl_First = c.channel_type & 8 ? 8 : 32;
  // Counts from the start of the current 408-frame period. One slot ahead, at frame 100 of the
  // period, with first frame 32 and nothing elapsed, gives 408 - 100 + 32 = 340. Elapsed frames
  // are added because the next Rebuild() takes them off again.
  const s32 vl_Sleep =
      s32{CBCH_PERIOD} * l1s1_4IdleSmscbSlotDist() - g.fn_mod42432 % CBCH_PERIOD + vl_First + l1s1_Elapsed();
  i.Sleep[L1S_SLOT_CBCH] = static_cast<s16>(vl_Sleep);
  if (vl_Sleep < 1) Defense(GD_CBCH_READ | 1);
  if (i.Action == ACT_FCCH_CONT || i.Action == ACT_FCCH_STOP) {
    // A running search cannot simply be dropped: the stop state lets the next run of the sequencer
    // end it in order.
    i.Action = ACT_FCCH_STOP;
  } else {
    i.Sleep[L1S_SLOT_NEIGH] = OFF;
    // Planning again matters when the modem is waiting or in a neighbour task. A serving block
    // under way is left to finish and makes the new plan itself.
    if (g.SleepCounter > 0 || (i.Action >= ACT_NBCCH && i.Action <= 56)) {
      i.Burst = 0;
      l1s1_16AbortDspDrxMode();
      Rebuild();
    }
  }
  l1s8_13SelectIgnDspRead(CODE_AGC, CODE_CAMPAIGN_LAST);
}

void l1s11_6IdleCbchSkipStop(const t_CBCH_skip_stop_req* pp_Req) {
  t_IDLE_local& i = I();
  s16& S2 = i.Sleep[L1S_SLOT_CBCH];
  // A skip counts from the first block of the slot, so the 51 frames for each block already passed
  // are taken back: at block 2, with the next slot one period away, 408 - 102 = 306 frames are
  // added.
  if (pp_Req->stop != 0)
    S2 = OFF;
  else if (S2 != OFF)
    S2 = static_cast<s16>(S2 + CBCH_PERIOD * l1s1_4IdleSmscbSlotDist() - 51 * i.cbch_block);
  i.cbch_block = 0;
  // If the skipped or stopped block is being read right now, it is aborted, and the results of its
  // last burst are ignored.
  if (i.Action >= ACT_CBCH && i.Action <= ACT_CBCH_END) {
    i.Burst = 0;
    l1s1_16AbortDspDrxMode();
    CheckQueues();
    Rebuild();
    l1s8_13SelectIgnDspRead(CODE_CBCH_C0_LAST, CODE_CBCH_CN_LAST);
  }
}

void l1s11_RebasePagingAtWrap(s16 X, bool vp_Slept) {
  t_IDLE_local& i = I();
  // The countdown is first set back to the present frame. l1s11_23CheckNextSplitPaging adds its
  // distance on top and works from the frame position stored next, so both must be set before the
  // call.
  i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(i.OldSleepCounter - X);
  P51().fn51_for_ext_split_pg = static_cast<u8>(G().fn_mod42432 % 51);
  l1s11_23CheckNextSplitPaging();
  const u8 a = i.Action;
  const bool vl_AtBlockStart = a == 0 || a == 4 || a == 18 || a == 22;
  // A new plan is needed while frames are still left to wait, or when the advance ended exactly on
  // the first state of an own block, which would otherwise start by the old schedule.
  if (X > 0 || (vp_Slept && vl_AtBlockStart)) Rebuild();
}
