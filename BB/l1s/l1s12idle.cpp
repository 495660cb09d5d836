// Packet idle on the 52-multiframe: the three-frame start, the split-paging
// countdown on the PCCCH, the PBCCH countdown from the PSI schedule, the
// schedule that picks the next activity and the sequencer of its states.
#include "l1s12idle.h"

#include "din3gd.h"
#include "dpw.h"
#include "dpwdata.h"
#include "l1s11idle.h"
#include "l1s16filter.h"
#include "l1s16psi.h"
#include "l1s60int.h"
#include "l1t.h"

// Receive order for the PBCCH, kept apart from s_l1s_Out, which serves the PCCCH. l1s12_3IdleInit
// sets Start, Tsc and the buffer flags once, and PbcchBurst changes the fields that vary from
// burst to burst. l1s12_28StartSchSearch also reads Start to see whether an SCH window would run
// into the PBCCH.
t_dsp_RxParam s_l1s_Pbcch;
// Timing offset handed from l1s12_3IdleInit to l1s12_29IdleInitPart2, which applies it once and
// clears it. Zero means that there is nothing to adjust.
u16 v_l1s_QbOffset_52;
// Mode that was left when packet idle was entered. l1s12_24StartNc12Idle52Meas reads it to decide
// how the running report count is carried over.
u8 v_l1s_last_mode;
// Set to 1 by l1s12_3IdleInit when the carrier is new or the previous mode was not a packet mode,
// so that the second step starts the NC power sums and counts from zero.
u8 v_l1s__ncmeas_init;

namespace {

// Marks a slot without a planned activity. The schedule finds the nearest activity with plain
// "less than" comparisons, so OFF has to stay above every real countdown.
enum : s16 { OFF = L1S_NOTHING_PLANNED };
// SPLIT_CYCLE_FRAMES is the 64 multiframes of 52 frames over which split paging repeats: 64 * 52 =
// 3328. SHORT_PERIOD is an eighth of it.
enum : u16 { SPLIT_CYCLE_FRAMES = 3328, SHORT_PERIOD = 416, NC_OFF = 0xFFFF, NO_CARRIER = 0xFFFF };
enum : u16 { AGC_UNKNOWN = 4095, NO_POWER = 4095 };
enum : s16 { AGC_FLOOR = -220, AGC_MARKER = -240, AGC_FIRST = -200, AGC_STEP = 48 };
enum : s16 { MEAS_FIRST = 1144, MEAS_STEP = 708, FCCH_START = 3750, SCH_WINDOW = 1015 };
enum : s16 { SCH_LATE = 3750, SCH_EARLY = 3985, OVERLAP_CHECK = 3125 };
enum : u8 { MF = 52, SPLIT_MFRMS = 64, EXT_SPLIT_SHIFT = 46, HALF = 26, INTERF_STEP = 13 };
enum : u8 { AWAKE_AFTER_BLOCK = 2, AWAKE_AFTER_PBCCH = 1, AWAKE_AFTER_SEARCH = 3, SYNCH_AGC_MEASURES = 5 };
enum : u8 { BA_PER_BURST = 5, MEAS_PER_FRAME = 5 };
// PccchBurst and PbcchBurst add 1 to a code on the BCCH carrier, and MeasureBa adds 1 when the
// list wraps. The value after such a code is therefore in use too: 127 and 128, 135 and 136, 137
// and 138, 141 and 142, 143 and 144.
enum : t_expect_code { CODE_PCCCH = 127, CODE_PBCCH = 135, CODE_PBCCH_LAST = 137, CODE_BA = 141, CODE_BA_LAST = 143 };
enum : t_expect_code { CODE_EXT = 145, CODE_EXT_LAST = 146, CODE_AGC = 113, CODE_FCCH = 115, CODE_SCH = 120 };
enum : t_expect_code { CODE_HIGH_BCCH = 122, CODE_HIGH_BCCH_LAST = 124, CODE_INTERF = 178 };
// Sequencer states.
enum : u8 {
  // The numeric order matters. l1s12_7IdleSeq sorts states into paging and PBCCH by upper bounds,
  // NextBurst moves on by adding 1, and the rebuild computes a wait state as an offset from
  // ST_HIGH. Renumbering one state means checking these three places.
  ST_OWN = 0, ST_OWN_LAST = 3, ST_OWN_END = 8, ST_EXT = 9, ST_EXT_LAST = 12, ST_EXT_END = 17, ST_FLAG = 18,
  ST_FLAG_LAST = 21, ST_FLAG_END = 26, ST_PBCCH = 27, ST_PBCCH_REPORT = 29, ST_PBCCH_LAST = 30, ST_PBCCH_END = 31,
  ST_REPORT = 40, ST_AGC = 45, ST_AGC_END = 48, ST_FCCH = 49, ST_FCCH_STOP = 52, ST_SCH = 55, ST_CAMPAIGN = 57,
  ST_HIGH = 64, ST_HIGH_FIRST = 67, ST_HIGH_LAST = 70, ST_INTERF = 72, ST_EXT_MEAS = 74, ST_AFTER_SEARCH = 75,
  ST_AFTER_EXT_SEARCH = 76, ST_AFTER_SEARCH_2 = 77,
};

t_seq_global& G() { return s_l1s_Gl; }
t_pack_idle_52_local& P() { return s_l1s_Lo.pack_idle_52; }
void Defense(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }
bool Active(s16 v) { return v != OFF; }
// Countdowns in Sleep[] count from the last rebuild, not from now. The rebuild sets both counters
// to the same value, so their difference is the number of frames since then. With 20 at the
// rebuild and 15 now, 5 frames have passed, and a slot holding 12 is 7 frames ahead.
s16 Elapsed() { return static_cast<s16>(P().OldSleepCounter - G().SleepCounter); }
// Frames from now to an activity of the schedule.
s32 Ahead(u8 k) { return s32{P().Sleep[k]} - Elapsed(); }
bool DueNow(u8 k) { return Active(P().Sleep[k]) && Ahead(k) == 0; }
u32 FrameInMf() { return G().fn_mod42432 % MF; }
// The argument is the paging_action of the mode request. The schedule's own PagingAction has a
// different coding, in which 2 and 4 are added as marks.
bool Split(u8 vp_PagingAction) { return vp_PagingAction == 0 || vp_PagingAction == 2; }
// Cycle 64 gives 52 frames and cycle 16 gives 208. From 8 downwards the result stays at 416, which
// is also 3328 / 8, and the lower bound keeps a cycle of 0 out of the division.
u16 SplitPeriod(u16 vp_Cycle) { return vp_Cycle >= 9 ? static_cast<u16>(SPLIT_CYCLE_FRAMES / vp_Cycle) : SHORT_PERIOD; }
// A repeat period of 0 stands for 256 multiframes, so the products built from it cannot become 0.
u32 Prp() { return s_l1s_Psi.psi_param.psi1_repeat_period ? s_l1s_Psi.psi_param.psi1_repeat_period : 256u; }

// A queue counts as busy while it holds messages or while its queue_idx is not 0, so a request
// that is still being worked on also blocks sleep.
bool FifosEmpty() {
  for (u8 q = 0; q < L1S_NB_FIFO; ++q)
    if (s_l1s_Fifo[q].count != 0 || G().queue_idx[q] != 0) return false;
  return true;
}

void Rebuild() { l1s12_0IdleBuildMinSleepTime(); }
// The results of the two checks are dropped here. The state handlers that call this rebuild the
// schedule right afterwards in any case, unlike l1s12_7IdleSeq, which rebuilds only when one of
// them reports something.
void CheckQueues() {
  l1s8_6CheckNcellQueue();
  l1s58_14CheckHighPrioNcellQueue();
}

// ---- Receptions ----------------------------------------------------------------------------

u16 ListArfcn(u8 vp_Slot, u8 vp_Maio, u8 vp_Hsn, bool vp_NextFrame) {
  t_ma_list* l = G().ma_list[vp_Slot % L1S_NB_MA_LISTS];
  // Without a hopping list the channel is taken to be on the BCCH carrier.
  if (!l) return G().c0_arfcn;
  return vp_NextFrame ? l1s16_29CalcArfcnNextFrame(l, vp_Maio, vp_Hsn) : l1s66_19CalcArfcn(l, vp_Maio, vp_Hsn);
}

// One PCCCH burst on the hopping carrier: vp_Code on another carrier, + 1
// on the BCCH carrier; the fourth with the decoder, through the idle-52 order.
void PccchBurst(u8 vp_Burst, t_expect_code vp_Code) {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  t_dsp_RxParam& o = s_l1s_Out;
  // The carrier is worked out again for each burst because it can hop from frame to frame. Gain
  // and expected code depend on whether this burst happens to land on the BCCH carrier.
  o.Freq = ListArfcn(L1S_MA_PCCCH, p.pccch_maio, p.pccch_hsn, false);
  o.FreqBand = p.pccch_freq_band;
  const bool vl_OnC0 = o.Freq == g.c0_arfcn;
  o.Agc = vl_OnC0 ? g.c0_agc : g.cn_agc;
  o.BurstNumber = vp_Burst;
  o.CCH_decoder = vp_Burst == 3;
  if (vp_Burst == 3)
    dsp5_10CtrlRxNormalBurstIdle52(&o);
  else
    dsp5_1CtrlRxNormalBurst(&o);
  // The code tells the reader of the results which carrier was received: 127 for another carrier
  // and 128 for the BCCH carrier. The caller's code must therefore leave the next value free.
  l1s56_17L1sExpect(vl_OnC0 ? vp_Code + 1 : vp_Code, &o);
}

void PbcchBurst(u8 vp_Burst) {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  t_dsp_RxParam& o = s_l1s_Pbcch;
  // The frame is counted from the PCCCH slot. A PBCCH slot with a lower number comes after the
  // frame number has moved on, so its hopping carrier has to be computed for the next frame.
  o.Freq = ListArfcn(L1S_MA_PBCCH, g.pbcch_maio, g.pbcch_hsn, g.pbcch_ts < p.pccch_ts);
  o.FreqBand = g.pbcch_freq_band;
  const bool vl_OnC0 = o.Freq == g.c0_arfcn;
  o.Agc = vl_OnC0 ? g.c0_agc : g.pbcch_agc;
  o.BurstNumber = vp_Burst;
  o.CCH_decoder = vp_Burst == 3;
  dsp5_1CtrlRxNormalBurst(&o);
  // Bursts 0 to 2 give 135 or 136 and the fourth gives 137 or 138, the higher value of each pair
  // standing for the BCCH carrier.
  const t_expect_code vl_Code = vp_Burst == 3 ? CODE_PBCCH_LAST : CODE_PBCCH;
  l1s56_17L1sExpect(vl_OnC0 ? vl_Code + 1 : vl_Code, &o);
}

// Start is left alone, because the callers place the measurement in the frame before they call.
void Measure(u16 vp_Freq, s16 vp_Agc) {
  s_l1s_Neigh.Freq = vp_Freq;
  s_l1s_Neigh.FreqBand = l1s8_FreqBand(vp_Freq);
  s_l1s_Neigh.Agc = vp_Agc;
  dsp1_0CtrlPowerMeasure(&s_l1s_Neigh);
}

// The next BA entry in use with vp_Code (+ 1 when the list wraps); false
// when the list has none.
bool MeasureBa(t_expect_code vp_Code) {
  t_seq_global& g = G();
  // Both the list length and the stored index are brought into range first, as the list may have
  // become shorter since the last measurement.
  const u8 vl_Max = g.ba_indexMax > L1_BA_MAX ? u8{L1_BA_MAX} : g.ba_indexMax;
  u8 i = g.ba_index < vl_Max ? g.ba_index : 0;
  u8 n = 0;
  // Looks for an entry in use, going round the list once at most. If n reaches the length, which
  // includes a length of 0, there is nothing to measure and no order is given.
  while (n < vl_Max && g.BaFreq[i] == NO_CARRIER) {
    i = static_cast<u8>(i + 1 < vl_Max ? i + 1 : 0);
    ++n;
  }
  if (n == vl_Max) return false;
  Measure(g.BaFreq[i], g.BaAgc[i]);
  bool vl_Wrapped = false;
  // Moves to the next entry in use for the following call. The loop ends because the entry just
  // measured is itself in use. With three entries and the second unused, measuring entry 0 leads
  // to entry 2 with the plain code, and measuring entry 2 wraps to entry 0 and reports code + 1.
  do {
    if (++i >= vl_Max) {
      i = 0;
      vl_Wrapped = true;
    }
  } while (g.BaFreq[i] == NO_CARRIER);
  l1s56_17L1sExpect(vl_Wrapped ? vp_Code + 1 : vp_Code, &s_l1s_Neigh);
  g.ba_index = i;
  return true;
}

void MeasureExt(t_expect_code vp_Code) {
  t_seq_global& g = G();
  // The caller must make sure that nb_ext_meas is not 0, as MeasureFrame does. With n = 0 the
  // index would be reset to 0 and entry 0 measured all the same.
  const u8 n = g.nb_ext_meas > L1_EXT_MAX ? u8{L1_EXT_MAX} : g.nb_ext_meas;
  if (g.ext_index >= n) g.ext_index = 0;
  Measure(g.ext_meas_list[g.ext_index], g.ext_agc[g.ext_index]);
  l1s56_17L1sExpect(vp_Code, &s_l1s_Neigh);
  if (++g.ext_index >= n) g.ext_index = 0;
}

// vp_NbMeas measurements of this frame; with an extended list its next
// entry takes the last slot; vp_Last gives the last the codes that end
// the frame's measurements.
void MeasureFrame(u32 vp_NbMeas, bool vp_Last) {
  if (vp_NbMeas > MEAS_PER_FRAME) vp_NbMeas = MEAS_PER_FRAME;
  if (vp_NbMeas == 0) return;
  // When the last frame has room for a single measurement, it goes to the BA list and the extended
  // list has to wait.
  const bool vl_Ext = G().nb_ext_meas != 0 && (!vp_Last || vp_NbMeas > 1);
  const u32 vl_Ba = vl_Ext ? vp_NbMeas - 1 : vp_NbMeas;
  // The measurements are spread over the frame by stepping Start: five of them start at 1144,
  // 1852, 2560, 3268 and 3976.
  s_l1s_Neigh.Start = MEAS_FIRST;
  for (u32 k = 0; k < vl_Ba; ++k) {
    // The closing code goes to whichever measurement is last. With five measurements, an extended
    // list and vp_Last set, four BA entries use CODE_BA and the extended entry closes with 146.
    // Without an extended list the last BA entry closes with 143, or 144 on a wrap.
    const bool vl_Closing = vp_Last && !vl_Ext && k + 1 == vl_Ba;
    if (!MeasureBa(vl_Closing ? CODE_BA_LAST : CODE_BA)) break;
    s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + MEAS_STEP);
  }
  if (vl_Ext) {
    MeasureExt(vp_Last ? CODE_EXT_LAST : CODE_EXT);
    s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + MEAS_STEP);
  }
}

// ---- Neighbour requests --------------------------------------------------------------------

t_OperationType NeighOp() {
  // With no request pending the type is 0. Callers dereference ncell_msg as soon as the type
  // matches, which relies on 0 not being one of the types they test for.
  const t_req* r = G().ncell_msg;
  return r ? r->s_Header.s_FsmHeader.v_OperationType : t_OperationType{0};
}


// Sets carrier, band, gain and start position. Other fields of the shared order, such as Tsc and
// BurstNumber, keep what the previous user left in them.
void NeighOrder(const t_agc_arfcn& a, s16 vp_Start) {
  s_l1s_Neigh.Freq = a.arfcn;
  s_l1s_Neigh.FreqBand = l1s8_FreqBand(a.arfcn);
  s_l1s_Neigh.Agc = l1s1_GainOf(a);
  s_l1s_Neigh.Start = vp_Start;
}

// Answers the request with an error and takes it out of the schedule, but does not rebuild. The
// schedule picks this up either because the call comes from within a rebuild or because the
// current state ends with one.
void Refuse() {
  l1s9_15SendErrorInd(L1_ERR_NOT_EXECUTED);
  P().Sleep[L1S_SLOT_NEIGH] = OFF;
}

// The slot is cleared before the queues are checked, and the rebuild comes last so that a request
// taken from a queue is already part of the new schedule.
void TaskEnd() {
  t_pack_idle_52_local& p = P();
  p.Sleep[L1S_SLOT_NEIGH] = OFF;
  p.Burst = 0;
  CheckQueues();
  Rebuild();
}

void StopFchSearch() {
  l1s1_StopFchSearch();
  P().AwakeCounter = AWAKE_AFTER_SEARCH;
}

// An interference measurement due now moves to the next idle frame.
void MoveInterfDueNow() {
  // The idle frames are frames 12 and 25 of 26, so 13 frames lead from one to the other: 12 + 13 =
  // 25 and 25 + 13 = 38, which is 12 again.
  if (DueNow(L1S_SLOT52_INTERF)) P().Sleep[L1S_SLOT52_INTERF] = static_cast<s16>(P().Sleep[L1S_SLOT52_INTERF] + INTERF_STEP);
}

enum t_Sch : u8 { SCH_WAIT, SCH_TAKEN, SCH_REFUSED };

// l1s12_28StartSchSearch returns nothing, so the outcome is read from the state it leaves. A
// started search and a refusal both clear the slot, which is why ncell_SCH_active is tested first.
// A slot that is still active means that the frame has not come yet.
t_Sch StartSch() {
  l1s12_28StartSchSearch();
  if (G().ncell_SCH_active) return SCH_TAKEN;
  return Active(P().Sleep[L1S_SLOT_NEIGH]) ? SCH_WAIT : SCH_REFUSED;
}

// ---- Paging blocks ---------------------------------------------------------------------------

void EndBlock(u8 vp_Awake) {
  t_pack_idle_52_local& p = P();
  // The counter is raised but never lowered here. A value of 3 set by StopFchSearch thus survives
  // the 2 that an ending paging block asks for.
  if (p.AwakeCounter < vp_Awake) p.AwakeCounter = vp_Awake;
  p.Burst = 0;
  CheckQueues();
  Rebuild();
}

void EndPagingBlock(bool vp_Extended) {
  t_pack_idle_52_local& p = P();
  // The mark of 4 is taken off when the extended block is over. l1s12_23CheckNextSplitPaging has
  // by then added 2 if the next own block is flagged, so 4 becomes 6 and then 2. The subtraction
  // has to come before the rebuild, since PagingStart rejects values from 6 up.
  if (vp_Extended && p.PagingAction >= 4) p.PagingAction = static_cast<u8>(p.PagingAction - 4);
  EndBlock(AWAKE_AFTER_BLOCK);
}

void NextBurst() {
  ++P().Action;
  ++P().Burst;
}

// First burst of a block (own, flagged or extended): with skip_first_frame
// the burst is left out and the C value taken from three.
void FirstPagingBurst(bool vp_Own, bool vp_Extended) {
  t_pack_idle_52_local& p = P();
  if (vp_Own) l1s11_CountNcPaging();
  if (!vp_Extended) {
    l1s6_19ToiHandlingSleepMode();
    l1s6_23TempMeasOrder();
    l1s6_4FoiHandling();
  }
  // Both calculations of a later block measure from this frame, so it has to be stored at the
  // first burst and not later in the block.
  p.fn52_for_ext_split_pg = static_cast<u8>(FrameInMf());
  s_l1s_Out.CCH_decoder = s_l1s_Out.CCH_compare = s_l1s_Out.Copy_CCH_CMI_BUFF = false;
  p.Burst = 0;
  if (p.skip_first_frame) {
    p.skip_first_frame = 0;
    G().c_algo.cn_calculation_preempt = 1;
  } else {
    PccchBurst(0, CODE_PCCCH);
  }
  if (!vp_Extended && G().ba_length != 0) l1s12_17PowerMeasOnBaList(BA_PER_BURST);
  NextBurst();
}

void MiddlePagingBurst(bool vp_Measure) {
  // The burst number comes from P().Burst, which NextBurst steps together with the state. The
  // middle bursts of an extended block pass false and take no power measurements.
  PccchBurst(P().Burst, CODE_PCCCH);
  if (vp_Measure && G().ba_length != 0) l1s12_17PowerMeasOnBaList(BA_PER_BURST);
  NextBurst();
}

// Fourth burst: the next block is computed at once; a neighbour search or
// SCH due in the idle frame that follows is started here.
void LastPagingBurst(bool vp_Extended) {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  // PagingExpectCode was stored by the rebuild together with the start state. It lets the results
  // of own, flagged and extended blocks be told apart.
  PccchBurst(3, p.PagingExpectCode);
  // This has to happen while fn is still in the multiframe of this block and Sleep still holds
  // this block's countdown, because the distance to the next block is added to that value.
  l1s12_23CheckNextSplitPaging();
  const bool vl_Ba = g.ba_length != 0;
  const bool vl_Ext = g.nb_ext_meas != 0;
  // A neighbour task counts as due if it is planned for this frame or the next one.
  const bool vl_NeighDue = Active(p.Sleep[L1S_SLOT_NEIGH]) && Ahead(L1S_SLOT_NEIGH) <= 1;
  if (!vl_NeighDue) {
    if (vl_Ba) l1s12_18LastPowerMeasOnBaList(vl_Ext ? 5 : 1);
    return EndPagingBlock(vp_Extended);
  }
  // Fewer measurements are ordered here, and without the closing codes, because the search started
  // below needs the rest of the frame.
  if (vl_Ba) l1s12_17PowerMeasOnBaList(vl_Ext ? 2 : 1);
  if (p.NeighAction == ST_FCCH)
    l1s12_27StartFchSearch();
  else if (p.NeighAction == ST_SCH)
    StartSch();
  if (g.FCH_search_active || g.ncell_SCH_active) {
    // Replaces the ST_FCCH_STOP that l1s12_27StartFchSearch has set. The frame that follows must
    // close the paging block as well as the search. There is no rebuild yet, so the after-search
    // state runs at the next call.
    p.Action = vp_Extended ? ST_AFTER_EXT_SEARCH : ST_AFTER_SEARCH;
    p.Burst = 0;
    return;
  }
  EndPagingBlock(vp_Extended);
}

// States 75 to 77: the idle frame after a paging block with a search in it.
void AfterSearch(bool vp_Extended) {
  if (G().FCH_search_active) StopFchSearch();
  // The idle frame has been used by the search, so an interference measurement due in it moves on
  // by 13. As idle frames are 13 apart, a distance of 1 to 12 from here means that the schedule is
  // inconsistent.
  if (Active(P().Sleep[L1S_SLOT52_INTERF])) {
    const s32 d = Ahead(L1S_SLOT52_INTERF);
    if (d == 0)
      MoveInterfDueNow();
    else if (d > 0 && d <= 12)
      Defense(0x130C0701);
  }
  EndPagingBlock(vp_Extended);
}

void PagingState(u8 a) {
  // Each kind of block has four burst states and one end state: 0 to 3 and 8 for own, 9 to 12 and
  // 17 for extended, 18 to 21 and 26 for flagged. The end states receive nothing and just close
  // the block.
  switch (a) {
    case ST_OWN: return FirstPagingBurst(true, false);
    case ST_FLAG: return FirstPagingBurst(false, false);
    case ST_EXT: return FirstPagingBurst(false, true);
    case 1: case 2: case 19: case 20: return MiddlePagingBurst(true);
    case 10: case 11: return MiddlePagingBurst(false);
    case ST_OWN_LAST: case ST_FLAG_LAST: return LastPagingBurst(false);
    case ST_EXT_LAST: return LastPagingBurst(true);
    case ST_OWN_END: case ST_FLAG_END: return EndPagingBlock(false);
    case ST_EXT_END: return EndPagingBlock(true);
    default: return Defense(0x130C0708);
  }
}

// ---- PBCCH ------------------------------------------------------------------------------------

void PbcchState(u8 a) {
  t_pack_idle_52_local& p = P();
  switch (a) {
    case ST_PBCCH:
      MoveInterfDueNow();
      // An SCH can still fit in if its window ends before the PBCCH burst starts, which
      // l1s12_28StartSchSearch checks. Other neighbour tasks due in this frame are refused.
      if (DueNow(L1S_SLOT_NEIGH)) {
        if (p.NeighAction == ST_SCH)
          StartSch();
        else
          Refuse();
      }
      p.skip_first_frame = 0;
      l1s6_19ToiHandlingSleepMode();
      l1s6_4FoiHandling();
      p.Burst = 0;
      PbcchBurst(0);
      return NextBurst();
    case 28:
      PbcchBurst(p.Burst);
      return NextBurst();
    case ST_PBCCH_REPORT:
      PbcchBurst(p.Burst);
      if (Active(p.Sleep[L1S_SLOT_REPORT])) {
        const s32 d = Ahead(L1S_SLOT_REPORT);
        // The report state cannot run while the block holds the sequencer, so a report falling
        // into the block is sent here. Reports are planned for frame 1 of a multiframe. A block
        // begun in frame 0 reaches this third burst in frame 2, so d is -1, and one begun a frame
        // earlier reaches it with d = 0.
        if (d == -1 || d == 0) {
          l1s9_25SendMpPackMeasInd();
          p.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(p.Sleep[L1S_SLOT_REPORT] + p.Periode[L1S_SLOT_REPORT]);
        }
      }
      return NextBurst();
    case ST_PBCCH_LAST:
      PbcchBurst(3);
      p.AwakeCounter = AWAKE_AFTER_PBCCH;
      // Moves the countdown of the finished block one multiframe on. Otherwise the rebuild in
      // EndBlock would find it expired and raise a defense.
      if (Active(p.Sleep[L1S_SLOT_BCCH])) p.Sleep[L1S_SLOT_BCCH] = static_cast<s16>(p.Sleep[L1S_SLOT_BCCH] + MF);
      return EndBlock(AWAKE_AFTER_PBCCH);
    default:  // 31
      if (Active(p.Sleep[L1S_SLOT_BCCH])) p.Sleep[L1S_SLOT_BCCH] = static_cast<s16>(p.Sleep[L1S_SLOT_BCCH] + MF);
      return EndBlock(AWAKE_AFTER_PBCCH);
  }
}

// ---- Neighbour states -------------------------------------------------------------------------

void HighBcchBurst(u8 vp_Burst, t_expect_code vp_Code) {
  s_l1s_Neigh.BurstNumber = vp_Burst;
  s_l1s_Neigh.CCH_decoder = vp_Burst == 3;
  dsp5_1CtrlRxNormalBurst(&s_l1s_Neigh);
  l1s56_17L1sExpect(vp_Code, &s_l1s_Neigh);
}

void NeighState(u8 a) {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  switch (a) {
    case ST_AGC: {
      if (NeighOp() != MP_pack_rx_AGC_req) {
        Defense(0x130C0703);
        return TaskEnd();
      }
      // Passes the gain field inside the request itself. It is overwritten with a marker, by which
      // ST_AGC_END later recognises a request that has not been answered.
      l1s12_StartAgcAcquisition(g.ncell_msg->pack_rx_AGC_req.agc_arfcn);
      ++p.Action;
      return;
    }
    // Wait frames: 46 and 47 leave time for the gain results, 64 to 66 lead up to the first burst
    // of the high-priority BCCH.
    case 46: case 47: case ST_HIGH: case 65: case 66:
      ++p.Action;
      return;
    case ST_AGC_END: {
      // One answer per request: the results may have given it already.
      if (NeighOp() == MP_pack_rx_AGC_req) {
        t_agc_arfcn& c = g.ncell_msg->pack_rx_AGC_req.agc_arfcn;
        if (c.agc == AGC_MARKER) {
          c.agc = static_cast<s16>(NO_POWER);
          l1s9_31SendMpPackRxAgcCnf(static_cast<s16>(g.neigh_power));
        }
      } else {
        Defense(0x130C0703);
      }
      return TaskEnd();
    }
    case ST_FCCH:
      // On success the start function has already set Action to ST_FCCH_STOP, so nothing more is
      // done here and the search is ended at the next call. If it was refused, the task is closed
      // at once.
      l1s12_27StartFchSearch();
      if (!g.FCH_search_active) TaskEnd();
      return;
    case ST_FCCH_STOP:
      StopFchSearch();
      MoveInterfDueNow();
      return TaskEnd();
    case ST_SCH:
      if (StartSch() == SCH_TAKEN) p.AwakeCounter = AWAKE_AFTER_BLOCK;
      CheckQueues();
      return Rebuild();
    case ST_CAMPAIGN:
      // Loads the number of carriers to measure and then pushes the reorganisation mode. The
      // rebuild takes the same steps when it finds the campaign due.
      p.NbMeasuresLeft = g.high_prio_ncell_msg ? g.high_prio_ncell_msg->pack_power_req.NbFreq : 0;
      l1s16_26PushAndSetMode(L1S_MODE_PACK_IDLE_52_REORG);
      p.AwakeCounter = AWAKE_AFTER_BLOCK;
      return;
    case ST_HIGH_FIRST: {
      // The request can be gone by the time its frame comes. The slot is then released and
      // something else is planned.
      if (!g.high_prio_ncell_msg) {
        p.Sleep[L1S_SLOT52_HIGH_NEIGH] = OFF;
        return Rebuild();
      }
      const t_pack_rx_BCCH_req& r = g.high_prio_ncell_msg->pack_rx_BCCH_req;
      NeighOrder(r.agc_arfcn, static_cast<s16>(r.exec_time.qb));
      s_l1s_Neigh.Tsc = r.tsc;
      p.Burst = 0;
      HighBcchBurst(0, CODE_HIGH_BCCH);
      return NextBurst();
    }
    case 68: case 69:
      HighBcchBurst(p.Burst, CODE_HIGH_BCCH);
      return NextBurst();
    default:  // 70
      HighBcchBurst(3, CODE_HIGH_BCCH_LAST);
      p.Burst = 0;
      // ext_bcch asks for a second block of four bursts right after the first. The flag is cleared
      // before going back to ST_HIGH_FIRST, so the repetition happens once and the slot stays
      // planned until then.
      if (p.ext_bcch) {
        p.ext_bcch = 0;
        p.Action = ST_HIGH_FIRST;
        return;
      }
      p.Sleep[L1S_SLOT52_HIGH_NEIGH] = OFF;
      if (s_l1s_Neigh.Start > OVERLAP_CHECK) l1s16_34CheckRxOverlap(static_cast<u16>(s_l1s_Neigh.Start));
      return EndBlock(AWAKE_AFTER_BLOCK);
  }
}

// ---- Reports ------------------------------------------------------------------------------------

void Report() {
  t_pack_idle_52_local& p = P();
  l1s9_25SendMpPackMeasInd();
  // The period is added to the old countdown and not to the current frame, so a report sent late
  // does not shift the ones after it.
  p.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(p.Sleep[L1S_SLOT_REPORT] + p.Periode[L1S_SLOT_REPORT]);
  CheckQueues();
  Rebuild();
  l1s12_8SeqSetSleepTime();
}

void ExtReport() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  const u8 n = g.nb_ext_meas > L1_EXT_MAX ? u8{L1_EXT_MAX} : g.nb_ext_meas;
  if (n == 0) {
    Defense(0x130C0707);
  } else {
    bool vl_All = true;
    // The report goes out when every extended carrier has at least 5 level samples and, if an
    // extended interference carrier is set, its average has reached n_avg_i iterations. The slot
    // is switched off in either case.
    for (u8 k = 0; k < n; ++k) vl_All &= g.nr_ext_rxlev[k] >= 5;
    const t_interf_info& e = g.int_meas.intf[L1S_INTERF_EXT];
    const bool vl_Waits = g.ext_int_arfcn < NO_CARRIER && e.iteration_index < g.int_meas.n_avg_i;
    if (vl_All && !vl_Waits) l1s9_24SendMpPackExtMeasInd();
  }
  p.Sleep[L1S_SLOT52_EXT_MEAS] = OFF;
  CheckQueues();
  Rebuild();
}

// State 72: the interference measurement of this idle frame; after a
// completed pair the next one waits for the frame after the paging block.
void InterfState() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  s16& S7 = p.Sleep[L1S_SLOT52_INTERF];
  if (g.mode != L1S_MODE_PACK_IDLE_52) {
    Defense(0x130C0706);
  } else if (p.skip_first_frame) {
    // The skipped first frame applies to this measurement: none is made and it moves to the next
    // idle frame.
    p.skip_first_frame = 0;
    S7 = static_cast<s16>(S7 + INTERF_STEP);
  } else {
    const u8 vl_Index = g.int_meas.idle_index < L1S_NB_INTERF ? g.int_meas.idle_index : 0;
    // A PBCCH in the very next frame can shorten the time left for the measurement, so this is
    // passed on to the choice of slots.
    const bool vl_PbcchNext = Active(p.Sleep[L1S_SLOT_BCCH]) && Ahead(L1S_SLOT_BCCH) == 1;
    l1s12_26StartIntMeas(vl_PbcchNext);
    // l1s12_26StartIntMeas clears first_meas_done when the second half of a pair has been ordered,
    // so the flag has to be read after that call.
    const bool vl_PairDone = g.int_meas.intf[vl_Index].first_meas_done == 0;
    const s32 vl_Paging = Ahead(L1S_SLOT_PAGING);
    if (g.int_meas.int_mode != 1 && vl_PairDone && Active(p.Sleep[L1S_SLOT_PAGING]) && vl_Paging > INTERF_STEP) {
      const s32 vl_Frame = vl_Paging + g.fn_mod42432;
      // Plans the idle frame that ends the 13-frame group of the next paging block. The C++
      // remainder of a negative number is zero or negative, so the term takes off the block's
      // position in its group. A block at frame 17 gives 12 - 4 = 8, which is frame 25. The base
      // is Sleep and not Ahead, so that S7 counts from the last rebuild like the other slots.
      S7 = static_cast<s16>(p.Sleep[L1S_SLOT_PAGING] + 12 + (-vl_Frame) % INTERF_STEP);
    } else {
      S7 = static_cast<s16>(S7 + INTERF_STEP);
    }
  }
  CheckQueues();
  Rebuild();
}

// Sleeps when nothing is awaited: no result expected, every FIFO empty,
// an activity planned.
void SleepIfAllowed() {
  const s16 X = G().SleepCounter;
  if (P().AwakeCounter < 1 && X > 0 && l1s6_18CheckExpectedCodeArray() && FifosEmpty())
    dpw0_1SetSleepTime(static_cast<u16>(X));
}

// The ordering of the 52 paging rules: first state and code by PagingAction.
bool PagingStart(u8 vp_PagingAction, u8* pp_State, u8* pp_Code) {
  // Values 0 and 1 are own blocks, 2 and 3 flagged ones, 4 and 5 extended ones, so half the value
  // is the table index. From 6 up there is no entry.
  if (vp_PagingAction >= 6) return false;
  *pp_State = a_l1s_Paging52Start[vp_PagingAction / 2].Action;
  *pp_Code = a_l1s_Paging52Start[vp_PagingAction / 2].ExpectCode;
  return true;
}

}  // namespace

u16 l1s12_ListArfcn(u8 vp_Slot, u8 vp_Maio, u8 vp_Hsn, bool vp_NextFrame) {
  return ListArfcn(vp_Slot, vp_Maio, vp_Hsn, vp_NextFrame);
}
void l1s12_PbcchBurst(u8 vp_Burst) { PbcchBurst(vp_Burst); }

// ---- Initialisation --------------------------------------------------------------------------------

bool l1s12_SetPbcchBlocks(u8 vp_BsPbcchBlks) {
  // Row b holds the start frames of b + 1 PBCCH blocks in the 52-multiframe; the unused places are
  // 0.
  static const u8 a_Blocks[4][4] = {{0}, {0, 26}, {0, 13, 26}, {0, 13, 26, 39}};
  t_l1s_PsiRead& s = s_l1s_Psi;
  bool vl_Ok = true;
  u8 b = vp_BsPbcchBlks;
  // 255 means that the parameter was not sent. It is treated as 0 and the high-rate count is
  // cleared. Values from 4 up also fall back to 0 but make the function return false, which the
  // caller reports.
  if (b == 255) {
    b = 0;
    s.psi_param.psi_count_hr = 0;
  } else if (b > 3) {
    vl_Ok = false;
    b = 0;
  }
  s.pccch_org.bs_pbcch_blks = b;
  for (u8 k = 0; k < 4; ++k) s.a_avail_pbcch_blks[k] = a_Blocks[b][k];
  // Splits the PBCCH blocks of one repeat period into high-rate and low-rate ones, both limited to
  // what a byte holds. With b = 1, a count of 4 and a period of 16 there are 6 high-rate blocks, 2
  // * 16 = 32 in total and so 26 low-rate ones.
  const u32 vl_Hr = u32{s.psi_param.psi_count_hr} + (b != 0 ? 2 : 1);
  const u32 vl_All = (u32{b} + 1) * Prp();
  s.avail_hr_pbcch_in_per = static_cast<u8>(vl_Hr > 255 ? 255 : vl_Hr);
  s.avail_lr_pbcch_in_per = static_cast<u8>(vl_All > vl_Hr ? (vl_All - vl_Hr > 255 ? 255 : vl_All - vl_Hr) : 0);
  return vl_Ok;
}

void l1s12_22GeneralIdleInit(const t_pack_mode_idle_52_req* pp_Req) {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  const t_pack_mode_idle_52_req& r = *pp_Req;
  // This action makes the first run of l1s12_7IdleSeq check the queues and build a schedule.
  p.Action = p.NeighAction = L1S_ACT_INIT;
  p.HighNeighAction = L1S_ACT_INIT;
  p.Burst = 0;
  // With both counters at 0, Elapsed() is 0 and the countdowns set below count from the current
  // frame.
  p.OldSleepCounter = g.SleepCounter = 0;
  for (u8 k = L1S_SLOT_CBCH; k < L1S_NB_SLEEP; ++k) {
    p.Sleep[k] = OFF;
    p.Periode[k] = static_cast<s16>(L1S_NO_PERIOD);
  }
  s_l1s_Neigh.CmiBuffId = 1;
  s_l1s_Neigh.CCH_compare = s_l1s_Neigh.Copy_CCH_CMI_BUFF = false;

  // Packet system information.
  s_l1s_Psi.psi_param = r.psi_param;
  if (!l1s12_SetPbcchBlocks(r.pccch_org.bs_pbcch_blks)) Defense(0x130C1600);
  l1s16_24InitPsiData(&r.psi_to_decode);

  // Paging.
  p.paging_action = r.paging_action;
  p.split_paging_param = r.split_paging_param;
  g.split_pg_cycle = r.split_paging_param.split_pg_cycle;
  p.bs_pag_blks_res = r.pccch_org.bs_pag_blks_res;
  p.bs_prach_blks = r.pccch_org.bs_prach_blks;
  // Has to be 0 before l1s12_23CheckNextSplitPaging, which adds 2 to it for a flagged block. The
  // split paging bitmap and the frame position must be in place by then as well.
  p.PagingAction = 0;
  if (r.paging_param.paging_mode == 0) p.PagingMode = 0;
  p.fn52_for_ext_split_pg = static_cast<u8>(FrameInMf());
  // A paging_action of 4 means that no paging is read. Otherwise the slot starts from 0, and the
  // search for the next block adds its distance from now.
  if (r.paging_action != 4) {
    p.Sleep[L1S_SLOT_PAGING] = 0;
    l1s12_23CheckNextSplitPaging();
    p.Periode[L1S_SLOT_PAGING] = static_cast<s16>(SplitPeriod(g.split_pg_cycle));
  } else {
    p.Sleep[L1S_SLOT_PAGING] = OFF;
    p.Periode[L1S_SLOT_PAGING] = MF;
  }
  g.paging_param = r.paging_param;
  if (r.paging_action == 0)
    g.dsc = g.dsc_act = g.split_pg_cycle >= 8 ? static_cast<u16>((90u * g.split_pg_cycle) >> 6) : u16{10};
  else if (r.paging_action == 2)
    g.dsc = g.dsc_act = 1080;
  g.global_power_control_param = r.global_power_control_param;
  // 255 marks a parameter that was not sent; the averaging then uses 2 and the power reduction 0.
  if (g.global_power_control_param.n_avg_i == 255) g.global_power_control_param.n_avg_i = 2;
  if (g.global_power_control_param.pb == 255) g.global_power_control_param.pb = 0;
}

s16 l1s12_PbcchCountdown() {
  t_seq_global& g = G();
  t_psi_to_decode& w = g.psi_to_decode;
  u32 v;
  // Orders 2 and 3 take their distance from the list of requested messages. Otherwise the
  // high-rate and low-rate schedule is followed, from this frame if bit 0 of period_start is set
  // and from L1S_PSI_LATER frames on if not.
  if (w.psi_to_decode == 2 || w.psi_to_decode == 3)
    v = l1s16_20IdleSetPbcch(&w);
  else
    v = l1s16_23SynchronizeHrLrPsi(w.period_start & 1 ? g.fn : g.fn + L1S_PSI_LATER);
  if (v >= L1S_NO_PBCCH) return OFF;
  // A PBCCH slot before the PCCCH slot belongs to the frame that began one earlier, so its
  // reception starts a frame sooner. The test for v > 0 keeps the countdown from becoming
  // negative.
  if (g.pbcch_ts < P().pccch_ts && v > 0) --v;
  return static_cast<s16>(v);
}

void l1s12_3IdleInit() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  const t_req* pl_Msg = s_l1s_Fifo[L1S_Q_MODE].buf;
  const t_pack_mode_idle_52_req& r = pl_Msg->pack_mode_idle_52_req;
  const u8 vl_Previous = g.mode;
  const bool vl_FromPacket = vl_Previous >= L1S_MODE_PACK_IDLE_51;
  const u16 vl_Arfcn = r.agc_arfcn.arfcn;

  // 1. Sleep clock, serving time, measurement hand-over, general part.
  if (vl_Previous != L1S_MODE_PACK_IDLE_52 && vl_Previous != L1S_MODE_IDLE_ALL_CCCH)
    v_dpw_SleepBitField |= DPW_CALIBRATION_MUST_BE_DONE;
  l1s6_16SetNewScellTime(pl_Msg);
  l1s18_4ContMeasure(vl_Previous, L1S_MODE_PACK_IDLE_52);
  // The report countdown handed over from a packet mode runs on (the
  // general part below stops every countdown).
  const s16 vl_Handed = p.Sleep[L1S_SLOT_REPORT];
  const bool vl_Kept = vl_FromPacket && vl_Handed > 0 && vl_Handed < OFF;
  l1s12_22GeneralIdleInit(&r);
  p.skip_first_frame = 0;
  p.TOI_count = 0;

  // 2. PBCCH and PCCCH.
  g.pbcch_tsc = r.pbcch_tsc;
  g.pbcch_ts = p.pbcch_ts = r.pbcch_ts & 7;
  p.pccch_tsc = r.pccch_tsc;
  // The PCCCH slot becomes the start of the frame, which is why the PCCCH order has Start 0 and
  // the PBCCH is placed relative to it.
  g.first_slot = p.pccch_ts = r.pccch_ts & 7;
  l1s16_18HoppingInit(L1S_MA_PBCCH, 0, &r.pbcch_freq_alloc);
  l1s16_18HoppingInit(L1S_MA_PCCCH, 1, &r.pccch_freq_alloc);
  g.pbcch_maio = r.pbcch_freq_alloc.maio;
  g.pbcch_hsn = r.pbcch_freq_alloc.hsn;
  g.pbcch_freq_band = r.pbcch_freq_alloc.freq_band;
  p.pccch_maio = r.pccch_freq_alloc.maio;
  p.pccch_hsn = r.pccch_freq_alloc.hsn;
  p.pccch_freq_band = r.pccch_freq_alloc.freq_band;
  g.FreqBand = p.pccch_freq_band;
  p.NbMeasuresLeft = 0;

  // 3. Receive orders.
  t_dsp_RxParam& o = s_l1s_Out;
  o.Start = 0;
  o.Tsc = p.pccch_tsc;
  o.CmiBuffId = 1;
  o.CCH_decoder = o.CCH_compare = o.Copy_CCH_CMI_BUFF = false;
  t_dsp_RxParam& b = s_l1s_Pbcch;
  // The mask turns a negative slot difference into the wait until the next frame's slot: PBCCH on
  // slot 1 and PCCCH on slot 4 give (1 - 4) & 7 = 5 slots.
  b.Start = static_cast<s16>(L1_QB_PER_SLOT * ((p.pbcch_ts - p.pccch_ts) & 7));
  b.Tsc = g.pbcch_tsc;
  b.CmiBuffId = 1;
  b.CCH_decoder = b.CCH_compare = b.Copy_CCH_CMI_BUFF = false;

  // 4. NC parameters, timing kept for the second step.
  t_l1s_PackIdle51& n = s_l1s_PackIdle51;
  g.nc_mode = r.nc_meas_param.nc_mode;
  n.nc_reporting_period_i = r.nc_meas_param.nc_reporting_period_i;
  g.nc_reporting_period_t = l1s8_NcPeriodT(r.nc_meas_param);
  if (r.exec_time.qb != 0) {
    // The offset is stored here and applied in the second step. The awake counter is raised to 2
    // so that sleep does not begin before that.
    v_l1s_QbOffset_52 = r.exec_time.qb;
    if (p.AwakeCounter < 2) p.AwakeCounter = 2;
  }

  // 5. Gains.
  if (r.agc_arfcn.agc != static_cast<s16>(AGC_UNKNOWN)) {
    g.c0_agc = r.agc_arfcn.agc;
  } else if (vl_Arfcn != g.c0_arfcn) {
    g.c0_agc = l1s6_11GetAgc(vl_Arfcn);
  }
  // Carriers other than the BCCH carrier are expected weaker by the broadcast power reduction pb,
  // 4 gain units per step, with a floor of -220. A gain of -200 and pb = 6 give -224, which
  // becomes -220.
  const s32 vl_Reduced = s32{g.c0_agc} - 4 * s32{g.global_power_control_param.pb};
  g.cn_agc = g.pbcch_agc = static_cast<s16>(vl_Reduced < AGC_FLOOR ? AGC_FLOOR : vl_Reduced);

  // 6. Sample windows and filters of a new carrier.
  if (!vl_FromPacket || vl_Arfcn != g.c0_arfcn) {
    v_l1s_FoiStabilized = 0;
    l1s16_33ResetBcchPower52();
    l1s16_32ResetExtPower51();
    g.ext_int_arfcn = NO_CARRIER;
    g.c_algo.iteration_index = 1;
    v_l1s__ncmeas_init = 1;
    // Neighbour levels do not depend on the serving carrier, so a change of carrier within the
    // packet modes keeps them. They are dropped when coming from a mode outside these.
    if (!vl_FromPacket) {
      l1s16_31ResetNcellPower51();
      if (g.ba_index >= L1_BA_MAX) g.ba_index = 0;
      g.time_reference = 0;
    }
  } else {
    v_l1s__ncmeas_init = 0;
  }
  v_l1s_last_mode = vl_Previous;
  g.ext_index = g.dsp_read_ext_index = 0;
  g.int_meas.idle_index = L1S_INTERF_PCCCH;
  l1s16_35Update_N_AVG_I(g.global_power_control_param.n_avg_i);

  // 7. Measurement reports.
  const bool vl_Long = g.split_pg_cycle < 16 && Split(r.paging_action);
  p.Periode[L1S_SLOT_REPORT] = vl_Long ? 416 : 208;
  if (vl_Kept)
    p.Sleep[L1S_SLOT_REPORT] = vl_Handed;
  else
    p.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(p.Periode[L1S_SLOT_REPORT] + 1 - static_cast<s32>(FrameInMf()));

  // 8. The serving carrier.
  const bool vl_KnownCarrier =
      vl_Previous >= L1S_MODE_PACK_IDLE_52 && vl_Previous != L1S_MODE_PACK_CCCH_REORG && vl_Previous != L1S_MODE_PACK_CCCH;
  // The filter setup below has to run before c0_arfcn takes the new carrier, so that it finds the
  // old carrier there, or NO_CARRIER when the old one does not count as known.
  if (!vl_KnownCarrier) g.c0_arfcn = NO_CARRIER;
  g.mode = L1S_MODE_PACK_IDLE_52;
  l1s16_4InitGammaFilter(vl_Arfcn);
  g.c0_arfcn = vl_Arfcn;
  s_l1s_Out.Freq = vl_Arfcn;

  // 9. PBCCH countdown.
  s16 vl_Pbcch = l1s12_PbcchCountdown();
  // A countdown of 0 would have run out already when the schedule is built, so the PBCCH is put
  // off by a whole repeat period: 52 * 16 = 832 frames for a period of 16.
  if (vl_Pbcch == 0) vl_Pbcch = static_cast<s16>(MF * Prp());
  p.Sleep[L1S_SLOT_BCCH] = vl_Pbcch;

  // 10. Packet idle, or every PCCCH block (packet access continues).
  if (r.paging_action != 2) {
    // The rebuild accepts no mode other than L1S_MODE_PACK_IDLE_52, which was set above for this
    // reason. The mode that waits for the second step is entered afterwards.
    Rebuild();
    g.mode = L1S_MODE_PACK_IDLE_52_REQ;
    l1s6_13FoiReset(0);
    return;
  }
  // No schedule is built for this case. The position within the current block is taken from the
  // frame number, so that reception can join in the middle of the 26 frames.
  p.Burst = a_l1s_InitBurstPccch[g.fn_mod42432 % HALF];
  g.mode = L1S_MODE_PACK_IDLE_52_REORG_REQ;
  p.burst0_seen = 0;
  g.c_algo.level_sum = g.c_algo.level_sumpb = 0;
}

void l1s12_29IdleInitPart2() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  t_dsp_CipherInit sl_Cipher{};
  dsp7_8CtrlCipherInit(&sl_Cipher);
  // With nc_mode 0 there are no NC reports, so both counters are switched off and the interference
  // measurement of the PCCCH is stopped. Otherwise the counters start afresh or go on, depending
  // on v_l1s__ncmeas_init.
  if (g.nc_mode == 0) {
    s_l1s_PackIdle51.nc_reporting_cnt = s_l1s_PackIdle51.nc_reporting_period_cnt = NC_OFF;
    g.int_meas.int_mode = g.int_meas.nr_int_meas = 0;
    l1s16_39CheckStopInterfIdle52(L1S_INTERF_PCCCH);
  } else {
    l1s12_24StartNc12Idle52Meas(v_l1s__ncmeas_init);
  }
  g.toi_count = 0;
  g.toi_sum = 0;
  if (v_l1s_QbOffset_52 != 0) {
    dsp7_3CtrlAdjustToi(static_cast<s16>(v_l1s_QbOffset_52));
    v_l1s_QbOffset_52 = 0;
  }
  if (p.paging_action != 2) l1s16_0InitCFilter(g.c0_arfcn);
  l1s9_2SendMpModeChgCnf(MP_pack_mode_idle_52_cnf);
}

void l1s12_ModeIdle52Req() {
  t_seq_global& g = G();
  if (g.FCH_search_active) l1s1_StopFchSearch();
  l1s8_2ModeIgnDspRead();
  // Comes before the initialisation because it may pop a nested mode, and l1s12_3IdleInit takes
  // g.mode as the mode that is being left.
  l1s12_21StopPlmnPowerReq();
  l1s12_3IdleInit();
}

void l1s12_PsiDecodeReq(const t_pack_psi_decode_req* pp_Req) {
  t_seq_global& g = G();
  t_psi_to_decode& w = g.psi_to_decode;
  const u8 vl_Order = pp_Req->psi_to_decode.psi_to_decode;
  w.psi_to_decode = vl_Order;
  if (g.mode == L1S_MODE_PACK_IDLE_52) {
    t_pack_idle_52_local& p = P();
    if (p.Action >= ST_PBCCH && p.Action <= ST_PBCCH_LAST) {
      // With a PBCCH block planned or under way, a report due is sent now.
      p.Burst = 0;
      if (Active(p.Sleep[L1S_SLOT_REPORT]) && Ahead(L1S_SLOT_REPORT) <= 0) {
        l1s9_25SendMpPackMeasInd();
        p.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(p.Sleep[L1S_SLOT_REPORT] + p.Periode[L1S_SLOT_REPORT]);
      }
      CheckQueues();
    }
    // Order 3 ends the PBCCH reading: the slot and its period are switched off. Other orders
    // compute a new countdown.
    if (vl_Order != 3) {
      l1s16_24InitPsiData(&pp_Req->psi_to_decode);
      u32 v;
      if (vl_Order == 2)
        v = l1s16_20IdleSetPbcch(&w);
      else
        v = l1s16_23SynchronizeHrLrPsi(w.period_start & 1 ? g.fn : g.fn + L1S_PSI_LATER);
      if (v < L1S_NO_PBCCH) {
        // The distance counts from now while Sleep counts from the last rebuild, so the frames
        // passed since then are added.
        s32 d = static_cast<s32>(v) + Elapsed();
        if (g.pbcch_ts < p.pccch_ts) --d;
        p.Sleep[L1S_SLOT_BCCH] = static_cast<s16>(d);
      }
    } else {
      p.Sleep[L1S_SLOT_BCCH] = OFF;
      p.Periode[L1S_SLOT_BCCH] = static_cast<s16>(L1S_NO_PERIOD);
    }
    // With the counter at 0 or below, an activity is due or under way, and its state rebuilds the
    // schedule when it ends. A rebuild here would replace that state.
    if (g.SleepCounter > 0) Rebuild();
  } else if (g.mode == L1S_MODE_TRANSFER) {
    t_scell_queue_var& q = s_l1s_Lo.tran.scell_queue_var;
    if (vl_Order != 3) {
      l1s16_24InitPsiData(&pp_Req->psi_to_decode);
      u32 v = vl_Order == 2 ? l1s16_20IdleSetPbcch(&w) : l1s16_23SynchronizeHrLrPsi(g.fn);
      if (v >= L1S_NO_PBCCH) {
        q.pbcch_action = 254;
      } else {
        // In transfer the planned value is one higher than the distance, except for a PBCCH slot
        // before the first slot, where the frame gained there cancels it.
        ++v;
        if (g.pbcch_ts < g.first_slot) --v;
        q.pbcch_action = 5;
      }
      q.pbcch_act_fn = v;
    } else if (q.pbcch_action != 254) {
      q.pbcch_action = 7;
    }
  }
  l1s9_1SendCnfMsg(MP_pack_psi_decode_cnf);
}

// ---- Paging -----------------------------------------------------------------------------------------

void l1s12_23CheckNextSplitPaging() {
  // Adds the distance to the next own block to Sleep[L1S_SLOT_PAGING]. That slot must therefore
  // hold the countdown of frame f, the position stored in fn52_for_ext_split_pg, and fn must still
  // be in the same multiframe. Callers that start from the present frame store that frame and set
  // the slot to 0 first.
  t_pack_idle_52_local& p = P();
  const u16* b = p.split_paging_param.b;
  const u8 f = p.fn52_for_ext_split_pg < MF ? p.fn52_for_ext_split_pg : 0;
  u32 m = (static_cast<u32>(G().fn) / MF) % SPLIT_MFRMS;
  const u8 vl_Shift = a_l1s_NextPccchShift[f];
  s32 vl_Entry = f, vl_Sum = 0;
  bool vl_Wrapped = false;
  // From frame 46 on, no further paging block starts in this multiframe. The search goes straight
  // to the next one, with the rest of this one, 52 - f frames, already counted.
  if (f >= EXT_SPLIT_SHIFT) {
    m = (m + 1) % SPLIT_MFRMS;
    vl_Sum = MF - f;
    vl_Wrapped = true;
    vl_Entry = 0;
  }
  // Bit k + 1 of a bitmap word stands for paging block k, and bit 15 flags the whole multiframe.
  // The shift drops the blocks up to the current position, and k is set to match.
  u32 vl_Bits = b[m] >> vl_Shift;
  u8 k = static_cast<u8>(vl_Shift - 1);
  // Takes off the flagged mark of the block just read, so that the mark added below describes the
  // next one. Marks of an extended block stay, for EndPagingBlock to remove.
  if (p.PagingAction == 2 || p.PagingAction == 3) p.PagingAction = static_cast<u8>(p.PagingAction - 2);
  for (u8 vl_Rounds = 0;; ++vl_Rounds) {
    for (; k < L1S_PCCCH_PAGING_BLOCKS; ++k, vl_Bits >>= 1) {
      if (!(vl_Bits & 1)) continue;
      const s32 d = s32{a_l1s_PccchIndex[k]} - vl_Entry;
      if (d < 1) Defense(0x130C1701);
      vl_Sum += d;
      if (b[m] & 0x8000) p.PagingAction = static_cast<u8>(p.PagingAction + 2);
      p.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(p.Sleep[L1S_SLOT_PAGING] + vl_Sum);
      return;
    }
    // The first pass covers the rest of the current multiframe, the next 63 the other ones, and
    // the last one the current multiframe again from its beginning. After that, no own block
    // exists.
    if (vl_Rounds == SPLIT_MFRMS) {
      // No own block in the whole cycle: paging is off.
      p.Sleep[L1S_SLOT_PAGING] = OFF;
      return;
    }
    m = (m + 1) % SPLIT_MFRMS;
    // The first step adds what is left of the current multiframe, later ones a full 52. From frame
    // 30 to a block at frame 20 of the next multiframe this makes 22 + 20 = 42.
    vl_Sum += vl_Wrapped ? MF : MF - f;
    vl_Wrapped = true;
    vl_Bits = b[m] >> 1;
    k = 0;
    vl_Entry = 0;
  }
}

void l1s12_25CalcExtSplitPaging() {
  t_pack_idle_52_local& p = P();
  const u8 f = p.fn52_for_ext_split_pg;
  u8 k = 0;
  while (k < L1S_PCCCH_BLOCKS && a_l1s_PccchBlockStart[k] != f) ++k;
  if (k == L1S_PCCCH_BLOCKS) return Defense(0x130C1900);
  const u32 n = u32{s_l1s_Psi.pccch_org.bs_pbcch_blks} + p.bs_pag_blks_res + 1;
  // The loop below ends only if some block stays allowed for paging, so the upper bound on n must
  // not be loosened.
  if (n < 1 || n > L1S_PCCCH_PAGING_BLOCKS) return Defense(0x130C1901);
  bool vl_Excluded[L1S_PCCCH_BLOCKS] = {};
  for (u32 i = 0; i < n; ++i) vl_Excluded[a_l1s_PccchAllocOrder[i]] = true;
  // The third block after the own one that may carry paging.
  u8 j = k, vl_Found = 0;
  s32 vl_Added = 0;
  while (vl_Found < 3) {
    j = static_cast<u8>(j + 1 < L1S_PCCCH_BLOCKS ? j + 1 : 0);
    // Coming past the own block means that another multiframe has gone by. This matters when fewer
    // than three other blocks are allowed and the search goes round more than once.
    if (j == k) vl_Added += MF;
    if (!vl_Excluded[j]) ++vl_Found;
  }
  s32 d = s32{a_l1s_PccchBlockStart[j]} - a_l1s_PccchBlockStart[k];
  if (d < 0) d += MF;
  // The message is evaluated some frames after its block began, so those frames are taken off,
  // with a correction if the multiframe has wrapped. For an own block at 13, a third block at 26
  // and the present frame 18, the distance is 13 - 5 = 8.
  s32 vl_Since = static_cast<s32>(FrameInMf()) - f;
  if (vl_Since <= 0) vl_Since += MF;
  d = d - vl_Since + vl_Added;
  if (d < 4) Defense(0x130C1902);
  // Replaces the countdown to the next own block. That one is computed again when the extended
  // block reaches its last burst.
  p.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(Elapsed() + d);
}

void l1s12_20SetNewPageMode() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  const u8* pl_Message = l1s16_25SkipMacHeader(l1s10_Result().rxnbdecode.Data);
  if (!pl_Message) return;
  // The two low bits are the page mode: 0 normal, 1 extended, 2 reorganisation and 3 no change.
  // The layer above is told when reorganisation begins or ends.
  switch (pl_Message[0] & 3) {
    case 0:
      if (p.PagingMode == 2) l1s9_13SendMpPagingModeInd(0);
      p.PagingMode = 0;
      break;
    case 1:
      if (p.PagingMode == 2) {
        p.PagingMode = 1;
        // An extended block is planned only with split paging and while none is pending. The
        // flagged mark is removed before 4 is added, so 0 and 2 both become 4.
        l1s9_13SendMpPagingModeInd(1);
      } else if (p.paging_action == 0 && p.PagingAction < 4) {
        l1s12_25CalcExtSplitPaging();
        if (p.PagingAction >= 2) p.PagingAction = static_cast<u8>(p.PagingAction - 2);
        p.PagingAction = static_cast<u8>(p.PagingAction + 4);
        if (g.SleepCounter > 0) Rebuild();
      }
      break;
    case 2:
      if (p.PagingMode != 2) {
        p.PagingMode = 2;
        l1s9_13SendMpPagingModeInd(2);
      }
      break;
    default:
      break;
  }
}

// ---- Schedule ---------------------------------------------------------------------------------------

void l1s12_0IdleBuildMinSleepTime() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  if (g.mode != L1S_MODE_PACK_IDLE_52) return Defense(0x130C0000);
  s16* S = p.Sleep;
  // Taken once before the loop and subtracted from the planned slots, so that they count from now.
  // Clearing both counters afterwards makes Elapsed() 0 for the rest of the function.
  const s16 E = Elapsed();
  for (u8 k = 0; k < L1S_NB_SLEEP; ++k)
    if (Active(S[k])) S[k] = static_cast<s16>(S[k] - E);
  g.SleepCounter = p.OldSleepCounter = 0;
  const u8 a = p.Action;

  // The high-priority request whose wait frames have passed.
  s16& S8 = S[L1S_SLOT52_HIGH_NEIGH];
  if (Active(S8) && S8 <= 0) {
    if (S8 >= -2) {
      if (p.HighNeighAction == ST_CAMPAIGN) {
        p.Action = ST_CAMPAIGN;
        p.NbMeasuresLeft = g.high_prio_ncell_msg ? g.high_prio_ncell_msg->pack_power_req.NbFreq : 0;
        if (S8 == -2)
          S8 = OFF;
        else
          p.AwakeCounter = AWAKE_AFTER_BLOCK;
        l1s16_26PushAndSetMode(L1S_MODE_PACK_IDLE_52_REORG);
        return;
      }
      // The value shows how many wait frames are already over: 0 leads to state 65, -1 to 66 and
      // -2 to 67, the first burst. The counter stays at 0, so this state runs at the next call and
      // no other activity is chosen.
      p.Action = static_cast<u8>(ST_HIGH + 1 - S8);
      return;
    }
    Defense(0x130C0001);
    S8 = OFF;
  }
  if (Active(S[L1S_SLOT52_GUARD]) && S[L1S_SLOT52_GUARD] < 0) Defense(0x130C0003);
  // Tasks that hold several frames: the high-priority BCCH read, the gain
  // acquisition and the FCCH search; what ran out meanwhile is taken up.
  const bool vl_Held = a == ST_HIGH_LAST || a == ST_AGC_END || a == ST_FCCH_STOP;
  if (Active(S[L1S_SLOT_BCCH]) && S[L1S_SLOT_BCCH] <= 0) {
    if (vl_Held) {
      const s16 d = l1s16_22IdlePbcchDist();
      S[L1S_SLOT_BCCH] = d;
      if (d != OFF && g.pbcch_ts < p.pccch_ts && d > 0) --S[L1S_SLOT_BCCH];
    } else {
      Defense(0x130C0004);
      S[L1S_SLOT_BCCH] = OFF;
    }
  }
  if (Active(S[L1S_SLOT_PAGING]) && S[L1S_SLOT_PAGING] <= 0) {
    if (vl_Held) {
      if (a != ST_HIGH_LAST) l1t_GeneralDefense(DIN_GD_NON_BLOCKING, 0x130C0009);  // a paging block missed
      // An own block that was passed over still counts for the reporting period, just as if it had
      // been received.
      if (p.PagingAction <= 1) l1s11_CountNcPaging();
      if (p.PagingAction >= 4) p.PagingAction = static_cast<u8>(p.PagingAction - 4);
      p.fn52_for_ext_split_pg = static_cast<u8>(FrameInMf());
      S[L1S_SLOT_PAGING] = 0;
      l1s12_23CheckNextSplitPaging();
    } else {
      Defense(0x130C0005);
      S[L1S_SLOT_PAGING] = OFF;
    }
  }
  // A neighbour request whose frame has gone by is refused, except while a campaign is planned and
  // the FCCH search is in its stop state.
  if (Active(S[L1S_SLOT_NEIGH]) && S[L1S_SLOT_NEIGH] <= 0 &&
      !(p.HighNeighAction == ST_CAMPAIGN && p.NeighAction == ST_FCCH_STOP))
    Refuse();
  if (Active(S[L1S_SLOT_REPORT]) && S[L1S_SLOT_REPORT] <= 0) {
    if (vl_Held || g.fn == 0) {
      l1s9_25SendMpPackMeasInd();
      S[L1S_SLOT_REPORT] = static_cast<s16>(S[L1S_SLOT_REPORT] + p.Periode[L1S_SLOT_REPORT]);
    } else {
      Defense(0x130C0006);
      S[L1S_SLOT_REPORT] = static_cast<s16>(S[L1S_SLOT_REPORT] + p.Periode[L1S_SLOT_REPORT]);
    }
  }
  s16& S7 = S[L1S_SLOT52_INTERF];
  if (Active(S7) && S7 <= 0) {
    const u8 t2 = static_cast<u8>(g.fn_mod42432 % HALF);
    // Restarts at the next frame 25 of 26: 15 frames on from position 10, a full 26 from position
    // 25. As a measurement was missed, the half-finished pair is given up as well.
    S7 = static_cast<s16>(t2 == 25 ? HALF : 25 - t2);
    const u8 vl_Index = g.int_meas.idle_index < L1S_NB_INTERF ? g.int_meas.idle_index : 0;
    g.int_meas.intf[vl_Index].first_meas_done = 0;
  }
  if (Active(S[L1S_SLOT52_EXT_MEAS]) && S[L1S_SLOT52_EXT_MEAS] <= 0) {
    if (g.nb_ext_meas == 0) Defense(0x130C0008);
    S[L1S_SLOT52_EXT_MEAS] = OFF;
  }

  // The nearest activity.
  s16 vl_Best = S8;
  u8 vl_State = p.HighNeighAction;
  if (S[L1S_SLOT_PAGING] < vl_Best) {
    u8 vl_Start, vl_Code;
    if (PagingStart(p.PagingAction, &vl_Start, &vl_Code)) {
      vl_Best = S[L1S_SLOT_PAGING];
      vl_State = vl_Start;
      p.PagingExpectCode = vl_Code;
    } else {
      Defense(0x130C000B);
    }
  }
  if (S[L1S_SLOT_REPORT] < vl_Best) vl_Best = S[L1S_SLOT_REPORT], vl_State = ST_REPORT;
  if (S[L1S_SLOT_BCCH] < vl_Best || (S[L1S_SLOT_BCCH] == vl_Best && vl_State == ST_REPORT && Active(vl_Best)))
    vl_Best = S[L1S_SLOT_BCCH], vl_State = ST_PBCCH;
  if (S[L1S_SLOT_NEIGH] < vl_Best) vl_Best = S[L1S_SLOT_NEIGH], vl_State = p.NeighAction;
  if (S7 < vl_Best) vl_Best = S7, vl_State = ST_INTERF;
  if (S[L1S_SLOT52_EXT_MEAS] < vl_Best) vl_Best = S[L1S_SLOT52_EXT_MEAS], vl_State = ST_EXT_MEAS;
  g.SleepCounter = p.OldSleepCounter = vl_Best;
  p.Action = vl_State;
}

void l1s12_7IdleSeq() {
  t_pack_idle_52_local& p = P();
  if (G().SleepCounter > 0) {
    // Both queues are checked before the results are combined, so that the second check is not
    // skipped when the first one finds something.
    const bool vl_Neigh = l1s8_6CheckNcellQueue();
    const bool vl_High = l1s58_14CheckHighPrioNcellQueue();
    if (vl_Neigh || vl_High) Rebuild();
    // Counted down in frames without an activity. A value of 3 therefore allows sleep in the third
    // such frame at the earliest.
    if (p.AwakeCounter > 0) --p.AwakeCounter;
    l1s12_8SeqSetSleepTime();
    return;
  }
  const u8 a = p.Action;
  // The bounds are tested in rising order, so the second one covers just the PBCCH states 27 to
  // 31.
  if (a <= ST_FLAG_END) return PagingState(a);
  if (a <= ST_PBCCH_END) return PbcchState(a);
  switch (a) {
    case 32: case 33: case 34: case 35: case 36: return Defense(0x130C0702);
    case ST_REPORT: return Report();
    case ST_AGC: case 46: case 47: case ST_AGC_END: case ST_FCCH: case ST_FCCH_STOP: case ST_SCH: case ST_CAMPAIGN:
    case ST_HIGH: case 65: case 66: case ST_HIGH_FIRST: case 68: case 69: case ST_HIGH_LAST:
      return NeighState(a);
    case ST_INTERF: return InterfState();
    case ST_EXT_MEAS: return ExtReport();
    case ST_AFTER_SEARCH: case ST_AFTER_SEARCH_2: return AfterSearch(false);
    case ST_AFTER_EXT_SEARCH: return AfterSearch(true);
    case L1S_ACT_INIT:  // nothing planned yet
      CheckQueues();
      return Rebuild();
    case 50: case 51: case 53: case 54: case 56: return Defense(0x130C0704);
    default: return Defense(0x130C0708);
  }
}

// ---- Sleep ---------------------------------------------------------------------------------------------

void l1s12_8SeqSetSleepTime() { SleepIfAllowed(); }

void l1s12_9DspReadSetSleepTime() {
  if (G().mode == L1S_MODE_PACK_IDLE_52) SleepIfAllowed();
}

// ---- Measurements -------------------------------------------------------------------------------------

void l1s12_17PowerMeasOnBaList(u32 vp_NbMeas) { MeasureFrame(vp_NbMeas, false); }
void l1s12_18LastPowerMeasOnBaList(u32 vp_NbMeas) { MeasureFrame(vp_NbMeas, true); }

void l1s12_StartAgcAcquisition(t_agc_arfcn& c) {
  t_seq_global& g = G();
  // The marker goes into the caller's request and neigh_power is set to "no power", so that the
  // end state has a defined value to send if no result has come.
  c.agc = AGC_MARKER;
  g.neigh_power = NO_POWER;
  g.dsp_read_synch_agc = AGC_FIRST;
  s_l1s_Neigh.Freq = c.arfcn;
  s_l1s_Neigh.FreqBand = l1s8_FreqBand(c.arfcn);
  s_l1s_Neigh.Agc = AGC_FIRST;
  s_l1s_Neigh.Start = 0;
  l1s12_14SynchMeasAgc();
}

// Orders five measurements of the same carrier in one frame at rising gain, from -200 in steps of
// 48 up to -8. Carrier, first gain and first position must have been set in s_l1s_Neigh, and gain
// and position are left one step beyond the last measurement.
void l1s12_14SynchMeasAgc() {
  for (u8 n = 0; n < SYNCH_AGC_MEASURES; ++n) {
    dsp1_0CtrlPowerMeasure(&s_l1s_Neigh);
    l1s56_17L1sExpect(CODE_AGC, &s_l1s_Neigh);
    s_l1s_Neigh.Agc = static_cast<s16>(s_l1s_Neigh.Agc + AGC_STEP);
    s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + MEAS_STEP);
  }
}

void l1s12_24StartNc12Idle52Meas(u8 vp_init) {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  t_l1s_PackIdle51& n = s_l1s_PackIdle51;
  if (n.nc_reporting_period_i > 7) return Defense(0x130C1800);
  if (vp_init) {
    for (s32& v : g.NcPower) v = 0;
    for (u16& v : g.NbNcPower) v = 0;
  }
  // The reporting period in frames: index 0 gives 104 and index 7 gives 13312. It is turned into a
  // number of paging blocks, since that is what the counters count.
  const u32 R = 104u << n.nc_reporting_period_i;
  u32 P52;
  switch (p.paging_action) {
    case 0: case 2:
      P52 = g.split_pg_cycle ? SPLIT_CYCLE_FRAMES / g.split_pg_cycle : SHORT_PERIOD;
      if (P52 == 0) P52 = 1;  // a cycle above 3328 blocks
      break;
    case 4: P52 = 0; break;
    default: return Defense(0x130C1801);
  }
  if (P52 == 0) {
    n.nc_reporting_cnt = n.nc_reporting_period_cnt = NC_OFF;
  } else {
    // A cycle of 64 pages every 52 frames, so a period of 832 frames makes 16 blocks. If the
    // blocks lie further apart than the period, each one counts as a full period.
    const u16 vl_Count = static_cast<u16>(R > P52 ? R / P52 : 1);
    if (vp_init) {
      n.nc_reporting_cnt = n.nc_reporting_period_cnt = vl_Count;
    } else if (v_l1s_last_mode < L1S_MODE_TRANSFER) {
      // Coming from a mode below L1S_MODE_TRANSFER, the running count goes on but is limited to
      // the new period length.
      if (n.nc_reporting_cnt >= vl_Count) n.nc_reporting_cnt = vl_Count;
      n.nc_reporting_period_cnt = vl_Count;
    } else if (u32{static_cast<u8>(g.nc_rep_cnt)} * 104 < R) {
      // The count from a transfer runs in steps of 104 frames and is converted to paging blocks: 2
      // steps with a block every 52 frames become 4. It is kept at 1 or more.
      const u32 c = u32{static_cast<u8>(g.nc_rep_cnt)} * 104 / P52;
      n.nc_reporting_cnt = static_cast<u16>(c < 1 ? 1 : c);
      n.nc_reporting_period_cnt = vl_Count;
    }
  }

  // The PCCCH carriers' interference, unless they are the BCCH carrier alone.
  const t_ma_list* l = g.ma_list[L1S_MA_PCCCH];
  if (l && l->nb_freq == 1 && l->arfcn[0] == g.c0_arfcn) return;
  t_interf_meas& m = g.int_meas;
  t_interf_info& e = m.intf[L1S_INTERF_PCCCH];
  s16& S7 = p.Sleep[L1S_SLOT52_INTERF];
  const s16 E = Elapsed();
  const u8 t2 = static_cast<u8>(g.fn_mod42432 % HALF);
  if (Active(S7)) {
    const bool vl_Settled = e.iteration_index >= m.n_avg_i && e.iteration_index != 1;
    // A measurement already planned is brought forward to the next frame 25 if its average is not
    // settled and it lies more than 25 frames away. Otherwise the existing plan stays.
    if (!vl_Settled && S7 - E > 25) S7 = static_cast<s16>(E + 25 - t2);
  } else {
    e.first_meas_done = 0;
    e.iteration_index = 1;
    e.nr_c0_measurement = 0;
    m.idle_index = L1S_INTERF_PCCCH;
    S7 = static_cast<s16>(E + 25 - t2);
  }
  m.int_mode = 1;
}

void l1s12_26StartIntMeas(u8 pbcch_after_idle_frame) {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  t_interf_meas& m = g.int_meas;
  const u8 x = m.idle_index;
  if (x == 0 || x >= L1S_NB_INTERF) return Defense(0x130C1A06);
  t_interf_info& e = m.intf[x];
  // A pair is one measurement in each kind of idle frame (12 and 25 of the 26).
  const u8 vl_Late = g.fn_mod42432 % HALF == 25 ? 1 : 0;
  // The first measurement records which idle frame it used. One in the other kind completes the
  // pair and clears the flag; one in the same kind counts as a new first. Frames 12 and 25 make a
  // pair, 12 and 38 do not.
  if (!e.first_meas_done) {
    e.first_meas_done = 1;
    e.first_meas_idle = vl_Late;
  } else if (e.first_meas_idle != vl_Late) {
    e.first_meas_done = 0;
  } else {
    e.first_meas_idle = vl_Late;
  }
  u16 vl_Arfcn;
  if (x == L1S_INTERF_PCCCH) {
    vl_Arfcn = ListArfcn(L1S_MA_PCCCH, p.pccch_maio, p.pccch_hsn, false);
  } else if (x == L1S_INTERF_EXT) {
    vl_Arfcn = g.ext_int_arfcn;
  } else {
    const t_ma_list* l = e.int_meas_idx < L1S_NB_MA_LISTS ? g.ma_list[e.int_meas_idx] : nullptr;
    if (!l) return;
    vl_Arfcn = l1s66_19CalcArfcn(l, e.maio, e.hsn);
  }
  // PCCCH slot 2 gives 4 and slot 5 gives 3. If the PBCCH follows on slot 0 of the next frame,
  // slot 5 gives 2, and slot 7 gives 0, in which case nothing is ordered.
  u8 vl_Ts = p.pccch_ts < 4 ? 4 : static_cast<u8>(8 - p.pccch_ts);
  if (p.pccch_ts >= 4 && p.pbcch_ts == 0 && pbcch_after_idle_frame) vl_Ts = static_cast<u8>(7 - p.pccch_ts);
  if (vl_Ts == 0) return;
  t_dsp_InterfParam& o = s_l1s_Int;
  o.Freq = vl_Arfcn;
  o.FreqBand = l1s8_FreqBand(vl_Arfcn);
  o.TS_Inter = vl_Ts;
  o.Start = static_cast<s16>(L1_QB_PER_SLOT * p.pccch_ts);
  if (vl_Arfcn == g.c0_arfcn) {
    o.Agc = g.c0_agc;
    ++e.nr_c0_measurement;
  } else {
    o.Agc = l1s6_11GetAgc(vl_Arfcn);
  }
  dsp1_4CtrlInterferenceMeasure(&o);
  // The expectation list takes a receive order, so an empty one carries the two fields that
  // identify the measurement. They are copied after the DSP order has been given.
  t_dsp_RxParam sl_Expect{};
  sl_Expect.ProcId = o.ProcId;
  sl_Expect.QueueType = o.QueueType;
  l1s56_17L1sExpect(CODE_INTERF, &sl_Expect);
}

// ---- Neighbour tasks in the idle frames --------------------------------------------------------------

void l1s12_27StartFchSearch() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  // The slot is cleared whatever the outcome, so a refused search is not tried again by the
  // schedule.
  p.Sleep[L1S_SLOT_NEIGH] = OFF;
  // The search takes this frame and the next, so PBCCH and paging must be more than one frame away
  // or not planned.
  const auto Far = [&](u8 k) { return !Active(p.Sleep[k]) || Ahead(k) > 1; };
  if (!Far(L1S_SLOT_BCCH) || !Far(L1S_SLOT_PAGING) || NeighOp() != MP_rx_FCH_req) {
    l1s9_15SendErrorInd(L1_ERR_NOT_EXECUTED);
    return;
  }
  // A waiting mode request would interrupt the search, so it is refused and the neighbour queue
  // index is reset.
  if (g.queue_idx[L1S_Q_MODE] != 0) {
    l1s9_15SendErrorInd(L1_ERR_NOT_EXECUTED);
    g.queue_idx[L1S_Q_NCELL] = 0;
    return;
  }
  const t_rx_FCH_req& r = g.ncell_msg->rx_FCH_req;
  NeighOrder(r.agc_arfcn, FCCH_START);
  s_l1s_Neigh.SchImmediate = false;
  // Each search counts its continuations from 0.
  g.NbContSearchFch = 0;
  dsp2_1CtrlStartSearchFch(&s_l1s_Neigh);
  l1s56_17L1sExpect(CODE_FCCH, &s_l1s_Neigh);
  g.neigh_fn = g.fn_mod42432;
  p.Burst = static_cast<u8>(r.repetitions & 0xF);
  g.FCH_search_active = 1;
  // The search is stopped at the next call of the sequencer unless the last paging burst, which
  // can also start a search, sets its own follow-up state.
  p.Action = ST_FCCH_STOP;
}

void l1s12_28StartSchSearch() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  if (NeighOp() != MP_rx_SCH_req) return Refuse();
  const t_rx_SCH_req& r = g.ncell_msg->rx_SCH_req;
  const s32 vl_Start = r.exec_time.qb;
  // The SCH window is taken as 1015 quarter bits long. A start of 2000 reaches 3015 and clashes if
  // the PBCCH order starts at 3015 or earlier.
  const bool vl_PbcchClash = DueNow(L1S_SLOT_BCCH) && vl_Start + SCH_WINDOW >= s_l1s_Pbcch.Start;
  if (vl_PbcchClash || DueNow(L1S_SLOT_PAGING)) return Refuse();
  // Returns with the slot still active, which StartSch reports as SCH_WAIT. The slot must not be
  // cleared before this point.
  if (Active(p.Sleep[L1S_SLOT_NEIGH]) && Ahead(L1S_SLOT_NEIGH) > 0) return;  // not its frame yet
  const u8 t = static_cast<u8>(g.fn_mod42432 % HALF);
  // The burst has to fall into an idle frame. Either it starts at 3750 or later in the frame
  // before (11 or 24) or before 3985 in the idle frame itself (12 or 25). Frame 24 with 3800 is
  // accepted, frame 25 with 4000 is refused.
  const bool vl_IntoIdle = (t == 24 || t == 11) && vl_Start >= SCH_LATE;
  const bool vl_InIdle = (t == 25 || t == 12) && vl_Start < SCH_EARLY;
  if (!vl_IntoIdle && !vl_InIdle) return Refuse();
  p.Sleep[L1S_SLOT_NEIGH] = OFF;
  if (r.repetitions != 1) Defense(0x130C1C00);
  g.neigh_qb = r.exec_time.qb;
  g.neigh_fn = g.fn_mod42432;
  g.ncell_SCH_active = 1;
  NeighOrder(r.agc_arfcn, static_cast<s16>(vl_Start));
  dsp2_6CtrlRxSch(&s_l1s_Neigh);
  l1s56_17L1sExpect(CODE_SCH, &s_l1s_Neigh);
}

void l1s12_21StopPlmnPowerReq() {
  t_seq_global& g = G();
  if (g.PowerCnfMsgUsed != 1) return;
  // The flag and the pointer are cleared together with the release, so a second call returns at
  // once and the memory is not released twice.
  g.PowerCnfMsgUsed = 0;
  if (g.PowerCnfMsg) RtkReleaseMemory(g.PowerCnfMsg);
  g.PowerCnfMsg = nullptr;
  const u8 m = g.mode;
  if (m == L1S_MODE_PACK_IDLE_52 || m == L1S_MODE_PACK_IDLE_52_REORG || m == L1S_MODE_PACK_PCCCH)
    P().Sleep[L1S_SLOT_NEIGH] = P().Sleep[L1S_SLOT52_HIGH_NEIGH] = OFF;
  // A power campaign runs in a nested mode; leaving it brings back the mode below.
  if (l1s16_37CheckModeNested()) {
    l1s16_27PopMode(1);
    l1s16_28UpdateMode();
  }
}

// ---- Hyperframe wrap and the end of a nested mode --------------------------------------------------

void l1s12_RebasePagingAtWrap(s16 X, bool) {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  if (p.paging_action == 4) return;
  // The frames passed since the last rebuild, given the counter value X. The distances found below
  // count from now, and this base turns them into values of the schedule.
  const s16 vl_Base = static_cast<s16>(p.OldSleepCounter - X);
  p.Sleep[L1S_SLOT_PAGING] = vl_Base;
  p.fn52_for_ext_split_pg = static_cast<u8>(FrameInMf());
  l1s12_23CheckNextSplitPaging();
  t_psi_to_decode& w = g.psi_to_decode;
  s16& S0 = p.Sleep[L1S_SLOT_BCCH];
  u32 v;
  if (w.psi_to_decode == 2 || w.psi_to_decode == 3)
    v = l1s16_20IdleSetPbcch(&w);
  else
    v = l1s16_23SynchronizeHrLrPsi(w.period_start & 1 ? g.fn : g.fn + L1S_PSI_LATER);
  if (v < L1S_NO_PBCCH) {
    S0 = static_cast<s16>(v + vl_Base);
    if (g.pbcch_ts < p.pccch_ts) --S0;
  }
  const u8 a = p.Action;
  // Rebuilds while waiting and when a block is just about to begin, since its start may have
  // moved. Other states go on and rebuild when they end.
  if (X > 0 || a == ST_OWN || a == ST_EXT || a == ST_FLAG || a == ST_PBCCH) Rebuild();
}

void l1s16_ResyncPbcchAtWrap() {
  t_seq_global& g = G();
  const u8 m = g.mode;
  if (m == L1S_MODE_TRANSFER) {
    u32 v = l1s16_23SynchronizeHrLrPsi(g.fn);
    if (g.pbcch_ts < g.first_slot && v > 0) --v;
    s_l1s_Lo.tran.scell_queue_var.pbcch_act_fn = v;
  } else if (m == L1S_MODE_PACK_IDLE_52 || m == L1S_MODE_PACK_IDLE_52_REORG || m == L1S_MODE_PACK_PCCCH) {
    t_pack_idle_52_local& p = P();
    s32 v = static_cast<s32>(l1s16_23SynchronizeHrLrPsi(g.fn)) + Elapsed();
    if (g.pbcch_ts < p.pccch_ts) --v;
    // The limit of OFF - 1 keeps a PBCCH that is very far away from looking like one that is not
    // planned.
    p.Sleep[L1S_SLOT_BCCH] = static_cast<s16>(v > OFF - 1 ? OFF - 1 : v);
  }
}

void l1s16_36UpdateOldSleepCounters() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  p.Sleep[L1S_SLOT_BCCH] = l1s12_PbcchCountdown();
  // A PBCCH in the next frame cannot be read while the FCCH search is running, so it is put off by
  // a whole repeat period.
  if (g.FCH_search_active && p.Sleep[L1S_SLOT_BCCH] == 1) p.Sleep[L1S_SLOT_BCCH] = static_cast<s16>(MF * Prp() + 1);
  if (p.paging_action != 4) {
    p.fn52_for_ext_split_pg = static_cast<u8>(FrameInMf());
    p.Sleep[L1S_SLOT_PAGING] = 0;
    l1s12_23CheckNextSplitPaging();
  }
  p.Sleep[L1S_SLOT52_HIGH_NEIGH] = OFF;
  s16& S4 = p.Sleep[L1S_SLOT_REPORT];
  if (Active(S4) && S4 <= 0) {
    l1s9_25SendMpPackMeasInd();
    // Puts the next report on frame 1 of a multiframe again. With S4 at 0, a period of 208 and
    // frame 10 the countdown is 251, which leads to frame 261 = 5 * 52 + 1.
    S4 = static_cast<s16>(S4 + p.Periode[L1S_SLOT_REPORT] + 53 - static_cast<s32>(FrameInMf()));
  }
  s16& S7 = p.Sleep[L1S_SLOT52_INTERF];
  if (Active(S7)) {
    S7 = static_cast<s16>(25 - g.t2);
    const u8 vl_Index = g.int_meas.idle_index < L1S_NB_INTERF ? g.int_meas.idle_index : 0;
    g.int_meas.intf[vl_Index].first_meas_done = 0;
    if (S7 - Elapsed() <= 1) S7 = static_cast<s16>(S7 + INTERF_STEP);
  }
  g.c_algo.level_sum = 0;
  g.c_algo.level_sumpb = 0;
  g.c_algo.cn_calculation_preempt = 0;
  const u8 vl_Mode = g.mode;
  // The rebuild refuses other modes, so packet idle is set just for the call and the caller's mode
  // is put back afterwards. The two counters are cleared first, so the countdowns computed above
  // are not shifted by frames already passed.
  g.mode = L1S_MODE_PACK_IDLE_52;
  g.SleepCounter = p.OldSleepCounter = 0;
  Rebuild();
  p.HighNeighAction = L1S_ACT_INIT;
  g.mode = vl_Mode;
  // The first range runs from CODE_PCCCH to CODE_EXT_LAST and the second begins at CODE_INTERF. A
  // change to the codes of these receptions has to be carried over to these limits.
  l1s8_13SelectIgnDspRead(127, 146);
  l1s8_13SelectIgnDspRead(178, 182);
}
