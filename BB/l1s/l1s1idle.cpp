// GSM idle and null modes: the schedule of activity countdowns, the
// sequencer with its paging states, idle entry, DRX and sleep requests,
// BA-list measurements in the paging block, page mode and the hyperframe
// wrap.
#include "din3gd.h"
#include "dpw.h"
#include "l1s1idle.h"
#include "l1s11idle.h"
#include "l1t.h"

// Plans the idle mode as a set of countdowns in frames, one per activity: paging, CBCH, BCCH,
// report and neighbour request. l1s1_0IdleBuildMinSleepTime takes off the frames gone by, picks
// the nearest activity and leaves its distance in SleepCounter and its first state in Action.
// l1s1_7IdleSeq waits while SleepCounter is positive, then runs the state in Action. The last
// state of a paging block moves its own countdown on before the schedule is rebuilt, because a
// countdown that has run out is reported as an error. Sleep is requested only between activities.
t_dsp_AllowDRX s_l1s_AllowDRX;
u8 v_l1s_Nb_MonitoringB0;
u8 v_l1s_Nb_MonitoringB1;

namespace {

// The schedule compares countdowns directly, so this mark has to be larger than any real
// countdown.
enum : s16 { OFF = L1S_NOTHING_PLANNED };
enum : u16 { STC_STOP = 8192, AGC_UNKNOWN = 4095 };
// Reports fall on t3 = 2: 1071 is 21 multiframes of 51 frames, and 1073 and 53 are each a whole
// number of multiframes plus 2.
enum : s16 { REPORT_PERIOD = 1071, REPORT_FIRST = 1073, REPORT_REALIGN = 53 };
// Successive measurements in one frame start at 1350, 2260 and 3170.
enum : u16 { BA_FIRST_START = 1350, BA_START_STEP = 910, NO_FREQ = 0xFFFF };
enum : t_expect_code { CODE_BA = 19, CODE_BA_LAST = 21 };
enum : u8 { AWAKE_AFTER_BLOCK = 2, AWAKE_AFTER_EARLY_END = 1 };

bool Active(s16 vp_Sleep) { return vp_Sleep != OFF; }

void RxBurst(u8 vp_Burst, t_expect_code vp_Code) {
  // Frequency, training sequence and decoding flags are not set here; they keep what
  // l1s1_3IdleInit and the state table last put in the order.
  s_l1s_Out.BurstNumber = vp_Burst;
  s_l1s_Out.Agc = s_l1s_Gl.c0_agc;
  dsp5_1CtrlRxNormalBurst(&s_l1s_Out);
  l1s56_17L1sExpect(vp_Code, &s_l1s_Out);
}

void SetFlag(bool& pp_Flag, s8 vp_Value) {
  if (vp_Value >= 0) pp_Flag = vp_Value != 0;
}

// Frame interrupt side of a block's first burst.
void BlockStart(bool vp_Temperature) {
  l1s6_19ToiHandlingSleepMode();
  if (vp_Temperature) l1s6_23TempMeasOrder();
  l1s6_4FoiHandling();
  // Mode 1 lasts for the block; EndPagingBlock sends mode 0 at its end.
  l1s1_15DspAllowDrx(1);
}

void BlockEnd() {
  l1s8_6CheckNcellQueue();
  l1s1_0IdleBuildMinSleepTime();
}

// End of a paging block: its countdown moves on by vp_Advance.
void EndPagingBlock(bool vp_Early, s16 vp_Advance) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  l1s1_15DspAllowDrx(0);
  i.Burst = 0;
  i.AwakeCounter = vp_Early ? AWAKE_AFTER_EARLY_END : AWAKE_AFTER_BLOCK;
  // This must come before the rebuild in BlockEnd. With 40 planned, a period of 102 and
  // SleepCounter at -3, 43 frames have elapsed and 40 + 102 - 43 leaves 99; without the advance
  // the result would be -3 and raise a defense.
  i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(i.Sleep[L1S_SLOT_PAGING] + vp_Advance);
  BlockEnd();
}

void EndOwnBlock(bool vp_Early) { EndPagingBlock(vp_Early, s_l1s_Lo.idle.Periode[L1S_SLOT_PAGING]); }

// After the extended block the own block comes next.
void EndExtendedBlock(bool vp_Early) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  // Takes back the 4 added by ToExtendedBlock, so 4 and 5 become the own-block actions 0 and 1
  // again.
  i.PagingAction = static_cast<u8>(i.PagingAction - 4);
  EndPagingBlock(vp_Early, i.dist_ext_to_normpag);
}

void BaMeasurements(u8 vp_Which) {
  if (s_l1s_Gl.ba_length == 0) return;
  if (vp_Which == L1S_BA_B0) {
    // With nothing left for the second burst, the measurements of the first are already the last
    // ones and must carry the closing code.
    if (v_l1s_Nb_MonitoringB1 == 0)
      l1s1_18LastPowerMeasOnBaList(v_l1s_Nb_MonitoringB0);
    else
      l1s1_17PowerMeasOnBaList(v_l1s_Nb_MonitoringB0);
  } else if (v_l1s_Nb_MonitoringB1 != 0) {
    l1s1_18LastPowerMeasOnBaList(v_l1s_Nb_MonitoringB1);
  }
}

// States 0 to 26: the own, supervision and extended paging blocks.
void PagingState(u8 vp_Action) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  // The caller has checked that the state is below L1S_PAGING_STATES.
  const t_l1s_PagingStep& s = ar_l1s_PagingStep[vp_Action];
  if (s.Start) BlockStart(s.Start == L1S_START_TEMP);
  if (s.Burst != L1S_NO_BURST) {
    SetFlag(s_l1s_Out.CCH_compare, s.Compare);
    SetFlag(s_l1s_Out.CCH_decoder, s.Decoder);
    SetFlag(s_l1s_Out.Copy_CCH_CMI_BUFF, s.Copy);
    const u8 P = i.PagingExpectCode;
    // For PagingAction 0 the start table gives P = 2, so the four bursts are expected with codes
    // 1, 2, 2 and 3.
    const t_expect_code vl_Code = s.Expect == L1S_EXP_1 ? 1 : s.Expect == L1S_EXP_P ? P : P + 1;
    RxBurst(s.Burst == 3 ? 3 : i.Burst, vl_Code);
    BaMeasurements(s.Ba);
  }
  switch (s.Then) {
    case L1S_NEXT:
      // The rows of a block lie next to each other in the table, so adding one reaches its next
      // burst.
      ++i.Action;
      ++i.Burst;
      break;
    case L1S_END_OWN: case L1S_END_OWN_EARLY:
      EndOwnBlock(s.Then == L1S_END_OWN_EARLY);
      break;
    default:
      EndExtendedBlock(s.Then == L1S_END_EXT_EARLY);
      break;
  }
}

void Report() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  l1s9_11SendMpMeasInd();
  // The period is added before the rebuild, which would otherwise find a countdown that is used
  // up.
  i.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(i.Sleep[L1S_SLOT_REPORT] + i.Periode[L1S_SLOT_REPORT]);
  l1s8_6CheckNcellQueue();
  l1s1_0IdleBuildMinSleepTime();
  l1s1_8SeqSetSleepTime();
}

// One BA-list measurement per entry; the last of the burst with vp_Last.
void MeasureBaList(u32 vp_NbMeas, bool vp_Last) {
  t_seq_global& g = s_l1s_Gl;
  const u8 vl_Max = g.ba_indexMax > L1_BA_MAX ? u8{L1_BA_MAX} : g.ba_indexMax;
  if (vl_Max == 0) return;
  // A stored index beyond the present list restarts at entry 0, since the list may have become
  // shorter.
  u8 vl_Index = g.ba_index < vl_Max ? g.ba_index : 0;
  s_l1s_Neigh.Start = BA_FIRST_START;
  for (u32 n = 0; n < vp_NbMeas; ++n) {
    l1s1_SetFreq(s_l1s_Neigh, g.BaFreq[vl_Index]);
    s_l1s_Neigh.Agc = g.BaAgc[vl_Index];
    dsp1_0CtrlPowerMeasure(&s_l1s_Neigh);
    // The next valid entry, at most once round the list.
    bool vl_Wrapped = false;
    // With a single valid entry the search comes back to that entry and counts as wrapped; the
    // bound also ends it when no entry is valid.
    for (u8 k = 0; k < vl_Max; ++k) {
      if (++vl_Index >= vl_Max) {
        vl_Index = 0;
        vl_Wrapped = true;
      }
      if (g.BaFreq[vl_Index] != NO_FREQ) break;
    }
    // This gives 19 for an ordinary measurement, 20 if the list wrapped after it, 21 for the last
    // one and 22 for a last one that wrapped.
    const t_expect_code vl_Code = (vp_Last && n + 1 == vp_NbMeas ? CODE_BA_LAST : CODE_BA) + (vl_Wrapped ? 1 : 0);
    l1s56_17L1sExpect(vl_Code, &s_l1s_Neigh);
    s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + BA_START_STEP);
  }
  g.ba_index = vl_Index;
}

void ClearServingWindow() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  for (s16& p : i.BcchPower) p = L1S_EMPTY_SAMPLE;
  i.NbBcchPower = i.IndexBcchPower = 0;
}

// A sleep ends at the hyperframe's end at the latest: the own paging block
// moves there (l1s1_19UpdPagingAtWrapAround), possibly to before the end
// of the sleep that was planned.
void SleepIfAllowed() {
  const t_IDLE_local& i = s_l1s_Lo.idle;
  const s16 X = s_l1s_Gl.SleepCounter;
  // All three must hold: the waking frames are used up, the check of expected codes allows it, and
  // the next activity is still ahead.
  if (i.AwakeCounter < 1 && l1s6_18CheckExpectedCodeArray() && X > 0) {
    const s32 vl_ToWrap = L1_HYPERFRAME - static_cast<s32>(s_l1s_Gl.fn);
    // With the next activity 100 frames away and the hyperframe ending in 48, the sleep lasts 48.
    dpw0_1SetSleepTime(static_cast<u16>(X < vl_ToWrap ? X : vl_ToWrap));
  }
}

bool FifosEmpty() {
  for (u8 q = 0; q < L1S_NB_FIFO; ++q)
    if (s_l1s_Fifo[q].count != 0 || s_l1s_Gl.queue_idx[q] != 0) return false;
  return true;
}

// Moves the paging countdown to the extended block after the block just read.
void ToExtendedBlock() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  // Start table entries 4 and 5 lead to the extended-block states 9 and 13.
  i.PagingAction = static_cast<u8>(i.PagingAction + 4);
  i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(i.Sleep[L1S_SLOT_PAGING] - i.dist_ext_to_normpag);
  // If the counter has run out, a block is still under way; its last state rebuilds the schedule,
  // and doing it here would overwrite Action.
  if (s_l1s_Gl.SleepCounter >= 1) l1s1_0IdleBuildMinSleepTime();
}

}  // namespace

void l1s1_Defense(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

void l1s1_SetFreq(t_dsp_RxParam& pp_Order, u16 vp_Freq) {
  pp_Order.Freq = vp_Freq;
  pp_Order.FreqBand = l1s8_FreqBand(vp_Freq);
}

void l1s1_0IdleBuildMinSleepTime() {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  // Other modes use these countdowns differently, so the schedule must not be built for them.
  if (g.mode != L1S_MODE_NULL && g.mode != L1S_MODE_IDLE) return l1s1_Defense(0x13010000);
  s16* S = i.Sleep;
  bool vl_AnyActive = false;
  for (u8 k = 0; k <= L1S_SLOT_REPORT; ++k) vl_AnyActive |= Active(S[k]);
  if (!vl_AnyActive) {
    g.SleepCounter = i.OldSleepCounter = OFF;
    i.Action = L1S_ACT_NOTHING;
    return;
  }
  // Old 25 and SleepCounter now 5 mean 20 frames gone, so countdowns of 60 and 25 become 40 and 5.
  // The end of the function makes both counters equal, so a second call in the same frame takes
  // off nothing.
  const s16 E = l1s1_Elapsed();
  for (u8 k = 0; k <= L1S_SLOT_REPORT; ++k)
    if (Active(S[k])) S[k] = static_cast<s16>(S[k] - E);
  if (S[L1S_SLOT_BCCH] < 0) l1s1_Defense(0x13010001);
  if (S[L1S_SLOT_REPORT] < 0) l1s1_Defense(0x13010004);
  if (S[L1S_SLOT_PAGING] < 1 && g.mode == L1S_MODE_IDLE) l1s1_Defense(0x13010002);
  if (S[L1S_SLOT_CBCH] < 1) {
    // States 30 and 31 close the BCCH block, which may overlap a CBCH block; only then is a missed
    // CBCH block an accepted loss.
    if (i.Action == 30 || i.Action == 31)
      l1s1_CbchLost();
    else
      l1s1_Defense(0x13010003);
  }
  // A neighbour request that missed its frame is answered with an error and dropped, and the
  // schedule carries on.
  if (S[L1S_SLOT_NEIGH] < 1) {
    l1s9_15SendErrorInd(L1_ERR_NOT_EXECUTED);
    S[L1S_SLOT_NEIGH] = OFF;
  }
  // On a tie the CBCH goes before paging.
  if (S[L1S_SLOT_PAGING] < S[L1S_SLOT_CBCH]) {
    if (i.PagingAction >= L1S_PAGING_ACTIONS) {
      l1t_GeneralDefense(DIN_GD_NON_BLOCKING, 0x13010000 | i.PagingAction);
      return l1s1_Defense(0x13010005);
    }
    g.SleepCounter = S[L1S_SLOT_PAGING];
    i.Action = ar_l1s_PagingStart[i.PagingAction].Action;
    i.PagingExpectCode = ar_l1s_PagingStart[i.PagingAction].ExpectCode;
  } else {
    g.SleepCounter = S[L1S_SLOT_CBCH];
    i.Action = L1S_ACT_CBCH_FIRST;
  }
  if (S[L1S_SLOT_REPORT] < g.SleepCounter) {
    g.SleepCounter = S[L1S_SLOT_REPORT];
    i.Action = L1S_ACT_REPORT;
  }
  // The equality lets the BCCH win a tie: with paging, CBCH, report and BCCH all at 12, the BCCH
  // block is read.
  if (S[L1S_SLOT_BCCH] <= g.SleepCounter) {
    g.SleepCounter = S[L1S_SLOT_BCCH];
    i.Action = L1S_ACT_BCCH_FIRST;
  }
  // While the next paging block is the extended one, a neighbour request is not chosen, though its
  // countdown goes on.
  if (S[L1S_SLOT_NEIGH] < g.SleepCounter && i.PagingAction != 4 && i.PagingAction != 5) {
    g.SleepCounter = S[L1S_SLOT_NEIGH];
    i.Action = i.NeighAction;
  }
  i.OldSleepCounter = g.SleepCounter;
}

void l1s1_7IdleSeq() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  if (s_l1s_Gl.SleepCounter > 0) {
    if (l1s8_6CheckNcellQueue()) l1s1_0IdleBuildMinSleepTime();
    // Counting down before asking for sleep means that a value of 2 blocks sleep in the first
    // waiting call and permits it in the second.
    if (i.AwakeCounter >= 1) --i.AwakeCounter;
    l1s1_8SeqSetSleepTime();
    return;
  }
  const u8 a = i.Action;
  if (a < L1S_PAGING_STATES) {
    PagingState(a);
  } else if (a <= L1S_ACT_BCCH_LAST) {
    l1s1_BcchState();
  } else if (a <= L1S_ACT_CBCH_LAST) {
    l1s1_CbchState();
  } else if (a == L1S_ACT_NOTHING) {
    l1s8_6CheckNcellQueue();
    l1s1_0IdleBuildMinSleepTime();
  } else if (a == L1S_ACT_REPORT) {
    Report();
  } else if (a >= L1S_ACT_NEIGH_FIRST && a <= L1S_ACT_CAMPAIGN) {
    l1s1_NeighState();
  } else {
    l1s1_Defense(0x13010708);
  }
}

void l1s1_8SeqSetSleepTime() { SleepIfAllowed(); }

void l1s1_9DspReadSetSleepTime() {
  const u8 m = s_l1s_Gl.mode;
  // Requests still queued or in hand keep the phone awake, as they may change the plan.
  if ((m == L1S_MODE_NULL || m == L1S_MODE_IDLE) && FifosEmpty()) SleepIfAllowed();
}

void l1s1_15DspAllowDrx(u8 vp_DrxMode) {
  s_l1s_AllowDRX.STC = vp_DrxMode == 1 ? 0 : STC_STOP;
  s_l1s_AllowDRX.DRX_Mode = vp_DrxMode;
  dsp5_3CtrlAllowDRX(&s_l1s_AllowDRX);
}

void l1s1_16AbortDspDrxMode() {
  // The order is left at mode 2 below, so a second abort does nothing until the next block start
  // sends mode 1.
  if (s_l1s_AllowDRX.DRX_Mode != 1) return;
  s_l1s_AllowDRX = {STC_STOP, 0};
  dsp5_3CtrlAllowDRX(&s_l1s_AllowDRX);
  s_l1s_AllowDRX = {0, 2};
  dsp5_3CtrlAllowDRX(&s_l1s_AllowDRX);
  s_l1s_Lo.idle.AwakeCounter = AWAKE_AFTER_BLOCK;
}

void l1s1_17PowerMeasOnBaList(u32 vp_NbMeas) { MeasureBaList(vp_NbMeas, false); }
void l1s1_18LastPowerMeasOnBaList(u32 vp_NbMeas) { MeasureBaList(vp_NbMeas, true); }

void l1s1_3IdleInit() {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  const t_req* r = s_l1s_Fifo[L1S_Q_MODE].buf;
  const t_mode_idle_req& m = r->mode_idle_req;
  // Kept because g.mode is overwritten below, while the choice between a fresh start and a
  // continuation depends on it.
  const u8 vl_Previous = g.mode;
  const bool vl_WasIdle = vl_Previous == L1S_MODE_IDLE || vl_Previous == L1S_MODE_IDLE_ALL_CCCH;
  const bool vl_WasCcch = vl_WasIdle || vl_Previous == L1S_MODE_FULL_CCCH;
  const u16 vl_Arfcn = m.agc_arfcn.arfcn;
  if (!vl_WasIdle) v_dpw_SleepBitField |= DPW_CALIBRATION_MUST_BE_DONE;
  l1s6_16SetNewScellTime(r);
  l1s0_0IdleInit(&m);
  i.TOI_count = 0;
  i.Tsc = static_cast<u8>(m.tsc);
  g.FreqBand = l1s8_FreqBand(vl_Arfcn);
  s_l1s_Out.Start = 0;
  s_l1s_Out.Freq = vl_Arfcn;
  s_l1s_Out.FreqBand = g.FreqBand;
  s_l1s_Out.Tsc = i.Tsc;
  s_l1s_Out.CmiBuffId = 1;
  // Table rows with -1 keep a flag as it is, so the flags need a known starting value.
  s_l1s_Out.CCH_decoder = s_l1s_Out.CCH_compare = s_l1s_Out.Copy_CCH_CMI_BUFF = false;
  if (m.exec_time.qb != 0) {
    dsp7_3CtrlAdjustToi(static_cast<s16>(m.exec_time.qb));
    if (i.AwakeCounter < AWAKE_AFTER_BLOCK) i.AwakeCounter = AWAKE_AFTER_BLOCK;
  }
  // An unknown gain is looked up only for a new carrier; on the same carrier the present gain
  // stays.
  if (m.agc_arfcn.agc != AGC_UNKNOWN)
    g.c0_agc = g.cn_agc = m.agc_arfcn.agc;
  else if (vl_Arfcn != g.c0_arfcn)
    g.c0_agc = g.cn_agc = l1s6_11GetAgc(vl_Arfcn);
  g.paging_param.comb = m.paging_param.comb;
  s16& vl_Report = i.Sleep[L1S_SLOT_REPORT];
  if (!vl_WasCcch) {
    v_l1s_FoiStabilized = 0;
    ClearServingWindow();
    // At t3 = 10 this gives 1063, and 10 + 1063 is 2 modulo 51.
    vl_Report = static_cast<s16>(REPORT_FIRST - g.t3);
    i.Periode[L1S_SLOT_REPORT] = REPORT_PERIOD;
    if (g.ba_index >= L1_BA_MAX) g.ba_index = 0;
    i.dsp_read_ba_index = g.ba_index;
    i.NeighPowerFieldIndex = 0;
    i.PtrNeighPower = i.NeighPower[g.ba_index];
    for (u8 k = 0; k < g.ba_indexMax && k < L1_BA_MAX; ++k) {
      i.NbNeighPower[k] = 0;
      for (s16& p : i.NeighPower[k]) p = L1S_EMPTY_SAMPLE;
    }
  } else {
    if (g.c0_arfcn != vl_Arfcn) {
      v_l1s_FoiStabilized = 0;
      ClearServingWindow();
    }
    // Keeps the whole multiframes left and realigns to the new t3: 700 left at t3 = 20 becomes 663
    // + 53 - 20 = 696, and 716 is again 2 modulo 51.
    vl_Report = static_cast<s16>(51 * (vl_Report / 51) + REPORT_REALIGN - g.t3);
    if (vl_Report < 1 || (g.t3 + vl_Report) % 51 != 2) l1s1_Defense(0x13010300);
  }
  g.c0_arfcn = vl_Arfcn;
  const u8 vl_PagingMode = m.paging_param.paging_mode;
  if (vl_PagingMode == 2 || vl_PagingMode == 4) {
    i.SysInfo = 0;
    i.SysInfoMap = 0x00F0;
    // In this mode MultiframeStart takes off 51 at a time, so the countdown is made relative to
    // the multiframe's start.
    vl_Report = static_cast<s16>(vl_Report + g.t3);
    i.Burst = m.paging_param.comb && g.t3 >= 20 ? 0 : a_l1s_InitBurst[g.t3 % 10];
    g.mode = L1S_MODE_IDLE_ALL_CCCH;
    return;
  }
  l1s1_2IdleSetBcch(&m.sys_data);
  if (m.paging_param.bs_pa_frms != 0) l1s6_15CalcExtPag(&m.paging_param);
  s16& vl_Paging = i.Sleep[L1S_SLOT_PAGING];
  if (i.PagingMode == 1) {
    // The extended block lies that distance before the own one. With 60 frames left and a distance
    // of 102 it has passed, so the own block is next.
    if (vl_Paging > i.dist_ext_to_normpag)
      vl_Paging = static_cast<s16>(vl_Paging - i.dist_ext_to_normpag);
    else
      i.PagingAction = 0;
  }
  // Must be set before the rebuild, which refuses any mode but null and idle.
  g.mode = L1S_MODE_IDLE;
  l1s6_13FoiReset(0);
  l1s1_0IdleBuildMinSleepTime();
  l1s6_27ComputeNbMonitoring();
}

void l1s1_20SetNewPageMode() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  // The low two bits are the page mode: normal, extended, reorganization, or same as before.
  const u8 vl_PageMode = a_Dsp_JobResult[s_l1s_Gl.QueueType % DSP_NB_QUEUES].rxnbdecode.Data[3] & 3;
  switch (vl_PageMode) {
    case 0:
      if (i.PagingMode == 2) l1s9_13SendMpPagingModeInd(0);
      i.PagingMode = 0;
      break;
    case 1:
      if (i.PagingMode == 2) {
        i.PagingMode = 1;
        l1s9_13SendMpPagingModeInd(1);
      } else {
        i.PagingMode = 1;
        ToExtendedBlock();
      }
      break;
    case 2:
      if (i.PagingMode != 2) {
        i.PagingMode = 2;
        l1s9_13SendMpPagingModeInd(2);
      }
      break;
    default:
      // "Same as before" in extended mode asks for one more extended block.
      if (i.PagingMode == 1) ToExtendedBlock();
      break;
  }
}

void l1s1_19UpdPagingAtWrapAround() {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  const u8 m = g.mode;
  if (m != L1S_MODE_NULL && m != L1S_MODE_IDLE && m != L1S_MODE_PACK_IDLE_51) return;
  s16& vl_Paging = i.Sleep[L1S_SLOT_PAGING];
  if (Active(vl_Paging)) {
    // The multiframe count restarts although 53,248 is not a multiple of
    // every paging period.
    switch (g.paging_param.bs_pa_frms) {
      // 53,248 leaves 1, 3 and 4 when divided by 3, 5 and 6, in each case two short of a multiple,
      // so the block comes two multiframes earlier. For 7 the remainder is 6, one short, and for 9
      // it is 4, five short. The periods 2, 4 and 8 divide it evenly.
      case 3: case 5: case 6:
        vl_Paging = static_cast<s16>(vl_Paging - 102);
        break;
      case 7:
        vl_Paging = static_cast<s16>(vl_Paging - 51);
        break;
      case 9:
        vl_Paging = static_cast<s16>(vl_Paging - 255);
        break;
      default:
        break;
    }
    // If the earlier block is already past, the one after it is taken: with period 3 and nothing
    // elapsed, 60 - 102 = -42, plus 153 gives 111.
    if (vl_Paging - l1s1_Elapsed() < 1) vl_Paging = static_cast<s16>(vl_Paging + i.Periode[L1S_SLOT_PAGING]);
  }
  const u8 a = i.Action;
  // A block under way keeps its Action; the shifted countdown takes effect when its last state
  // rebuilds the schedule.
  const bool vl_InBlock = g.SleepCounter < 1 && a != 0 && a != 4 && a != 18 && a != 22;
  if (vl_InBlock) return;
  if (m == L1S_MODE_PACK_IDLE_51)
    l1s11_0IdleBuildMinSleepTime();
  else
    l1s1_0IdleBuildMinSleepTime();
}
