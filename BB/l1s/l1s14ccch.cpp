// Packet access on CCCH (mode 32) and all CCCH blocks in packet idle
// (mode 28): every CCCH block and the BCCH block of each 51-multiframe,
// the access bursts on the RACH, the high-priority neighbour BCCH, BA
// and extended measurements and NC reporting.
#include "din3gd.h"
#include "l1s.h"
#include "l1s11idle.h"
#include "l1s13access.h"
#include "l1s1idle.h"
#include "l1t.h"

namespace {

enum : s16 { OFF = L1S_NOTHING_PLANNED, FCCH_STOP_SHIFT = 120, RACH_START = 1875, LATE_START = 3750, DUMMY_AFTER = 5000,
             DUMMY_START = 4039 };
enum : u16 { REPORT_PERIOD = 204, DSC_SPLIT = 360, NC_OFF = 0xFFFF };
enum : u8 { SLOT_UL_SINGLE = 10, CCCH_BLOCKS = 9, COMB_LAST_FRAME = 20, NEIGH_BURSTS = 4, EXT_SAMPLES = 5, BA_PER_FRAME = 4 };
enum : u8 { CAUSE_0X78 = 0x78, CAUSE_0X78_VALUES = 7 };
enum : t_expect_code { CODE_BURST = 92, CODE_BCCH_LAST = 100, CODE_OWN_LAST = 101, CODE_OTHER_LAST = 102,
                       CODE_OTHER = 103, CODE_NEIGH = 122, CODE_NEIGH_LAST = 124 };
enum : u32 { GD_NEIGH_BURST = 0x130E0601, GD_SINGLE_BURST = 0x130E0501, GD_NO_MA_SLOT = 0x13081003,
             GD_SINGLE_MODE = 0x13081004 };
enum : u16 { ERR_NOT_EXECUTED = 11 };

t_seq_global& G() { return s_l1s_Gl; }
t_IDLE_local& I() { return s_l1s_Lo.idle; }
bool Active(s16 v) { return v != OFF; }
bool Split(u8 vp_PagingAction) { return vp_PagingAction == 0 || vp_PagingAction == 2; }
bool Combined() { return s_l1s_Gl.paging_param.comb != 0; }
u8 Fn51() { return static_cast<u8>(static_cast<u32>(s_l1s_Gl.fn) % 51); }

// Uplink RACH frames of a combined CCCH.
bool CombinedRachFrame(u8 t) { return t == 4 || t == 5 || (t >= 14 && t <= 36) || t == 45 || t == 46; }

// DSC start value of the paging rule.
u16 DscStart() {
  const u8 f = s_l1s_Gl.paging_param.bs_pa_frms;
  if (Split(I().paging_action)) return DSC_SPLIT;
  return f ? static_cast<u16>((f / 2 + 90) / f) : u16{DSC_SPLIT};
}

void SetDsc() { G().dsc_act = G().dsc = s_l1s_Ftm.RLTC_DBG = DscStart(); }

void ClearCSums() {
  t_c_algo& c = G().c_algo;
  c.level_sum = c.level_sumpb = 0;
}

// The own paging block: the countdown to its next occurrence.
void NextPaging(u8 t) {
  t_IDLE_local& i = I();
  if (Split(i.paging_action)) {
    s_l1s_PackIdle51.fn51_for_ext_split_pg = t;
    i.Sleep[L1S_SLOT_PAGING] = 0;
    l1s11_23CheckNextSplitPaging();
  } else {
    i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(i.Sleep[L1S_SLOT_PAGING] + i.Periode[L1S_SLOT_PAGING]);
  }
}

// Paging countdown of the paging group (bs_pa_frms and the block checked:
// values no cell sends schedule nothing).
void PagingGroup() {
  t_IDLE_local& i = I();
  const t_paging_param& pp = G().paging_param;
  const u8 vl_Block = static_cast<u8>(pp.paging_index + pp.bs_ag_blk_res);
  if (pp.bs_pa_frms == 0 || vl_Block >= CCCH_BLOCKS) {
    i.Sleep[L1S_SLOT_PAGING] = OFF;
    return;
  }
  s32 s = 51 * (s32{pp.paging_mfrm_index} - static_cast<s32>((static_cast<u32>(G().fn) / 51) % pp.bs_pa_frms)) +
          a_l1s_CcchIndex[vl_Block] - Fn51();
  if (s <= 0) s += i.Periode[L1S_SLOT_PAGING];
  i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(s);
}

// GSM time taken over from the request (its frame counted from now).
void AlignTime(const t_pack_mode_CCCH_req& r) {
  t_seq_global& g = G();
  s32 f = s32{g.fn_mod42432} - r.exec_time.tdma_frame;
  if (f < 0) f += L1_FN_MOD;
  f += r.gsm_time.fn_mod42432 % L1_FN_MOD;
  if (f >= static_cast<s32>(L1_FN_MOD)) f -= L1_FN_MOD;
  s32 vl_Fn = static_cast<s32>(L1_FN_MOD) * (r.gsm_time.fn_div42432 % L1_FN_DIV) + f;
  if (vl_Fn >= static_cast<s32>(L1_FN_MOD) * L1_FN_DIV) vl_Fn -= static_cast<s32>(L1_FN_MOD) * L1_FN_DIV;
  g.fn_mod42432 = static_cast<u16>(f);
  g.fn = vl_Fn;
  l1s6_14SetT123();
}

void AccessBursts(const t_pack_mode_CCCH_req& r) {
  t_IDLE_local& i = I();
  if (r.access_bursts.type == 0) {
    i.Sleep[L1S_SLOT_RACH] = OFF;
    return;
  }
  const u8 vl_T = r.tx_integer & 15, vl_M = r.max_retrans & 3;
  i.tx_integer = tab_tx_integer_51[vl_T];
  i.s = static_cast<u8>(tab_s_51[vl_T % 5 + 5 * (Combined() ? 1 : 0)] + 1);
  // A running access keeps the attempts already made.
  const s32 vl_Left = s32{tab_max_retrans[vl_M]} - (s32{i.MAX_retrans} - i.max_retrans) + 1;
  i.max_retrans = static_cast<s16>(vl_Left < 0 ? 0 : vl_Left);
  i.ab_bsic = r.access_bursts.bsic;
  i.MAX_retrans = static_cast<u16>(tab_max_retrans[vl_M] + 1);
  i.estabcause = r.estabcause;
  i.rach_random_size = r.rach_random_size;
  i.Sleep[L1S_SLOT_RACH] = static_cast<s16>(1 + l1s2_8GenRandom(i.tx_integer > 8 ? i.tx_integer : 8));
  if (i.max_retrans == 0) i.Sleep[L1S_SLOT_RACH] = OFF;
}

void RxBurst(bool vp_Decode, t_expect_code vp_Code) {
  s_l1s_Out.BurstNumber = I().Burst;
  s_l1s_Out.Agc = G().c0_agc;
  s_l1s_Out.CCH_decoder = vp_Decode;
  dsp5_1CtrlRxNormalBurst(&s_l1s_Out);
  l1s56_17L1sExpect(vp_Code, &s_l1s_Out);
}

// The BCCH block of frames 2 to 5.
void Bcch(u8 t, bool vp_Skip) {
  t_IDLE_local& i = I();
  if (t == 2) {
    l1s6_23TempMeasOrder();
    i.TOI_count = static_cast<u16>(i.TOI_count + 51);
    if (i.TOI_count > 200) {
      l1s6_3ToiHandling();
      i.TOI_count = 0;
    }
    s16& r = i.Sleep[L1S_SLOT_REPORT];
    r = static_cast<s16>(r - 51);
    if (r < 1) {
      l1s9_25SendMpPackMeasInd();
      r = static_cast<s16>(r + i.Periode[L1S_SLOT_REPORT]);
    }
    i.burst0_seen = 1;
  }
  const bool vl_Last = t == 5;
  if (!vp_Skip) RxBurst(vl_Last, vl_Last ? CODE_BCCH_LAST : CODE_BURST);
  if (vl_Last) {
    i.burst0_seen = 0;
    i.Burst = 0;
  } else {
    i.Burst = static_cast<u8>(i.Burst + 1);
  }
}

bool LastCcchFrame(u8 t) { return t == 9 || t == 15 || t == 19 || (t >= 25 && t % 10 == 5) || (t >= 29 && t % 10 == 9); }

// The frame's reception by its place in the 51-multiframe; false in the
// frames that leave no room for BA measurements.
void Receive(u8 t, bool vp_Skip, bool& vp_BaAllowed) {
  if (t % 10 == 0 || t % 10 == 1 || t == 50) return;  // FCCH, SCH, idle
  if (t <= 5) return Bcch(t, vp_Skip);
  if (t >= 22 && Combined()) return;
  if ((t == 6 || t == 16) && !Active(I().Sleep[L1S_SLOT_HIGH_NEIGH])) vp_BaAllowed = true;
  if (t == 12) l1s6_4FoiHandling();
  if (LastCcchFrame(t))
    l1s14_3RxDecCcchInPackFullCcch(vp_Skip);
  else
    l1s14_2RxCcchInPackFullCcch(vp_Skip);
}

// At the end of a block read or sent in the serving reception's place,
// the paging countdown that ran out meanwhile moves on.
void AfterBlock(u8 t) {
  ClearCSums();
  if (I().Sleep[L1S_SLOT_PAGING] <= 0) NextPaging(t);
}

// The high-priority neighbour's bursts make the serving reception of the
// frame impossible.
bool NeighbourSkip(u8 t) {
  t_IDLE_local& i = I();
  if (i.Sleep[L1S_SLOT_HIGH_NEIGH] >= -1 || !Active(i.Sleep[L1S_SLOT_HIGH_NEIGH])) return false;
  const u8 b = s_l1s_Neigh.BurstNumber;
  if (b < NEIGH_BURSTS) return true;
  if (b != NEIGH_BURSTS || s_l1s_Neigh.Start <= LATE_START) return false;
  AfterBlock(t);
  i.burst0_seen = 0;
  return true;
}

// The single block's bursts late in the frame overlap the next frame's
// reception; before its first burst a late start needs a dummy pattern
// and makes pending reads ignored. vp_Dummy: the pattern is to be sent.
bool SingleSkip(u8 t, bool& vp_Dummy) {
  const s16 c = I().Sleep[SLOT_UL_SINGLE];
  if (!Active(c)) return false;
  const t_dsp_TxParam& o = s_l1s_SingleTx;
  const bool vl_Late = o.Start > LATE_START;
  if (o.BurstNumber == 0) {
    if (c <= 1) {
      vp_Dummy = o.Start > DUMMY_AFTER;
      if (vl_Late) l1s8_2ModeIgnDspRead();
    }
    return false;
  }
  if (!vl_Late) return false;
  if (o.BurstNumber == NEIGH_BURSTS) AfterBlock(t);
  return true;
}

void FreeSingleList() {
  t_IDLE_local& i = I();
  t_ma_list*& l = G().ma_list[i.single_idx_ma_list % L1S_NB_MA_LISTS];
  if (l) RtkReleaseMemory(l);
  l = nullptr;
}

// The uplink single block goes out unless the high-priority neighbour's
// block is due; a refused block frees its list.
void SingleBlock(bool vp_Dummy) {
  t_IDLE_local& i = I();
  s16& c = i.Sleep[SLOT_UL_SINGLE];
  if (!Active(c)) return;
  if (c > 0 && --c > 0) return;
  if (i.Sleep[L1S_SLOT_HIGH_NEIGH] > 0) {
    if (vp_Dummy) {
      t_dsp_DummyParam d{DUMMY_START};
      dsp1_6CtrlInsertDummyPattern(&d);
    }
    l1s14_5TxSingleUlBlock();
    return;
  }
  l1s9_15SendErrorInd(ERR_NOT_EXECUTED);
  c = OFF;
  s_l1s_SingleTx.BurstNumber = 0;
  FreeSingleList();
}

void ExtendedReport() {
  t_seq_global& g = G();
  s16& e = I().Sleep[L1S_SLOT_EXT_MEAS];
  if (!Active(e)) return;
  if (--e > 0) return;
  bool vl_Full = true;
  for (u8 k = 0; k < g.nb_ext_meas && k < L1_EXT_MAX; ++k) vl_Full = vl_Full && g.nr_ext_rxlev[k] >= EXT_SAMPLES;
  if (vl_Full) l1s9_24SendMpPackExtMeasInd();
  e = OFF;
}

// True when an access burst went out in this frame.
bool RandomAccess(u8 t) {
  t_IDLE_local& i = I();
  s16& r = i.Sleep[L1S_SLOT_RACH];
  if (!Active(r) || r <= 0) return false;
  if (!Combined() || CombinedRachFrame(t)) --r;
  if (r != 0) return false;
  l1s14_1PackFullCcchAccessBurst();
  if (i.max_retrans < 1) {
    i.MAX_retrans = 0;
    r = OFF;
  } else {
    r = static_cast<s16>(l1s2_8GenRandom(i.tx_integer) + i.s);
  }
  return true;
}

// True when a neighbour burst was ordered in this frame.
bool HighPriorityNeighbour() {
  t_IDLE_local& i = I();
  s16& n = i.Sleep[L1S_SLOT_HIGH_NEIGH];
  if (!Active(n)) return false;
  if (n < -2) {
    l1s14_6ReadNeighBCCH();
    return true;
  }
  --n;
  if (n < 1 && n >= -2 && G().high_prio_ncell_msg) {
    s_l1s_Neigh.Start = static_cast<s16>(G().high_prio_ncell_msg->def.exec_time.qb);
    s_l1s_Neigh.BurstNumber = 0;
  }
  return false;
}

// Mode 33: the block goes out as the uplink block of the PCCCH sequence,
// two frames on; a running FCCH search stops.
void PccchSingleBlock(const t_pack_mode_ul_single_block_req& r, u8 vp_Slot) {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = s_l1s_Lo.pack_idle_52;
  p.Single_UL_action = 0;
  p.single_idx_ma_list = vp_Slot;
  p.single_maio = r.freq_alloc.maio;
  p.single_hsn = r.freq_alloc.hsn;
  p.single_freq_band = r.freq_alloc.freq_band;
  p.single_add_one_frame = r.add_one_frame;
  if (g.FCH_search_active) {
    s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + FCCH_STOP_SHIFT);
    dsp2_0CtrlStopSearchFch(&s_l1s_Neigh);
    g.FCH_search_active = 0;
    p.Sleep[L1S_SLOT_NEIGH] = OFF;
  }
  p.Sleep[SLOT_UL_SINGLE] = 2;
}

}  // namespace

t_dsp_CtrlSetPower s_l1s_RachPower;
t_dsp_TxParam s_l1s_SingleTx;
t_dsp_CtrlSetPower s_l1s_SinglePower;

void l1s13_37SetRachPower(u8 vp_Power, u8 vp_FreqBand) {
  t_dsp_CtrlSetPower& o = s_l1s_RachPower;
  o.PwrInd[0] = vp_Power;
  o.TS_nb = 8;
  o.FreqBand = vp_FreqBand;
  l1s6_26CheckGmskTxPowerRange(&o.PwrInd[0], vp_FreqBand);
  dsp7_2CtrlSetTxPower(&o);
}

void l1s14_0PackFullCcchInit() {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  t_l1s_PackIdle51& p = s_l1s_PackIdle51;
  const t_pack_mode_CCCH_req& r = s_l1s_Fifo[L1S_Q_MODE].buf->pack_mode_CCCH_req;
  const u8 vl_From = g.mode;
  u8 vl_NcInit = 0;
  // 1., 2. Timing: the request's time.
  g.neigh_fn = g.fn_mod42432;
  if (r.exec_time.qb) dsp7_3CtrlAdjustToi(static_cast<s16>(r.exec_time.qb));
  AlignTime(r);
  l1s18_4ContMeasure(vl_From, L1S_MODE_PACK_IDLE_51);
  // 3., 4. Report period, burst counter, the serving order and RACH power.
  i.Periode[L1S_SLOT_REPORT] = REPORT_PERIOD;
  i.TOI_count = 0;
  const u8 t = Fn51();
  i.Burst = Combined() && t >= COMB_LAST_FRAME ? u8{0} : a_l1s_InitBurst[t % 10];
  t_dsp_RxParam& o = s_l1s_Out;
  o.Start = 0;
  o.Freq = g.c0_arfcn;
  o.FreqBand = g.FreqBand;
  o.Tsc = r.access_bursts.bsic & 7;
  o.CCH_decoder = o.CCH_compare = o.Copy_CCH_CMI_BUFF = false;
  o.CmiBuffId = 1;
  l1s13_37SetRachPower(r.ta_power.power, g.FreqBand);
  s_l1s_Neigh.BurstNumber = 0;
  i.Sleep[SLOT_UL_SINGLE] = OFF;
  i.Sleep[L1S_SLOT_HIGH_NEIGH] = OFF;
  i.OldSleepCounter = g.SleepCounter = 0;
  // 5., 6. The paging countdown; packet idle 52 hands over its paging group.
  if (vl_From == L1S_MODE_PACK_IDLE_52) {
    i.paging_action = 1;
    i.Periode[L1S_SLOT_PAGING] = static_cast<s16>(51 * g.paging_param.bs_pa_frms);
  }
  if (Split(i.paging_action)) {
    p.fn51_for_ext_split_pg = t;
    i.PagingAction = 0;
    i.Sleep[L1S_SLOT_PAGING] = 0;
    l1s11_23CheckNextSplitPaging();
  } else {
    PagingGroup();
    i.PagingAction = i.PagingMode = 0;
  }
  // 7., 8. Measurement state by where the mode comes from.
  if (vl_From == L1S_MODE_PACK_IDLE_52 || vl_From == L1S_MODE_PACK_IDLE_52_REQ ||
      vl_From == L1S_MODE_PACK_IDLE_52_INIT || vl_From == L1S_MODE_PACK_IDLE_52_REORG) {
    vl_NcInit = 1;
    if (g.nb_ext_meas) i.Sleep[L1S_SLOT_EXT_MEAS] = OFF;
  }
  g.ext_index = g.dsp_read_ext_index = 0;
  if (vl_From < L1S_MODE_PACK_IDLE_51) {
    i.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(REPORT_PERIOD - t + 2);
    SetDsc();
    if (g.ba_index >= L1_BA_MAX) g.ba_index = 0;
    l1s16_30ResetBcchPower51();
    l1s16_31ResetNcellPower51();
    l1s16_32ResetExtPower51();
    i.Sleep[L1S_SLOT_EXT_MEAS] = OFF;
    g.time_reference = 0;
    vl_NcInit = 1;
  } else if (vl_From != L1S_MODE_PACK_CCCH) {
    i.Sleep[L1S_SLOT_EXT_MEAS] = OFF;
  }
  if (vl_From == L1S_MODE_TRANSFER_STOPPED) {
    vl_NcInit = 1;
    SetDsc();
  }
  // 9. NC reporting.
  if (g.nc_mode != 0)
    l1s11_24StartNc12Idle51Meas(vl_NcInit);
  else
    p.nc_reporting_cnt = p.nc_reporting_period_cnt = NC_OFF;
  // 10., 11. The mode and the access.
  if (vl_From != L1S_MODE_PACK_CCCH) i.max_retrans = i.MAX_retrans = 0;
  if (vl_From >= L1S_MODE_PACK_IDLE_51 && vl_From <= L1S_MODE_PACK_IDLE_52_REORG) dsp5_9CtrlResetCchBuff();
  g.mode = L1S_MODE_PACK_CCCH;
  AccessBursts(r);
  // 12. Every CCCH block is read for the paging reorganisation.
  const u8 m = g.paging_param.paging_mode;
  if ((i.paging_action == 2 || i.paging_action == 3) && (m == 4 || m == 2)) {
    i.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(i.Sleep[L1S_SLOT_REPORT] + t);
    g.mode = L1S_MODE_PACK_CCCH_REORG;
    return;
  }
  // 13. Extended paging: the extended block comes first.
  s16& vl_Paging = i.Sleep[L1S_SLOT_PAGING];
  if (i.PagingMode == 1 && vl_Paging > i.dist_ext_to_normpag) vl_Paging = static_cast<s16>(vl_Paging - i.dist_ext_to_normpag);
  ClearCSums();
  i.burst0_seen = 0;
  l1s6_13FoiReset(0);
}

void l1s14_4PackFullCcchSeq() {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  i.OldSleepCounter = g.SleepCounter;
  const u8 t = g.t3;
  // 1. Another burst of this frame may leave no room for the serving one.
  bool vl_Dummy = false;
  const bool vl_NeighSkip = NeighbourSkip(t);
  const bool vl_Skip = SingleSkip(t, vl_Dummy) || vl_NeighSkip;
  // 2. By the frame's place.
  if (t % 10 == 0) l1s58_14CheckHighPrioNcellQueue();
  bool vl_Ba = false;
  Receive(t, vl_Skip, vl_Ba);
  // 3. Extended measurement report.
  ExtendedReport();
  // 4., 5. Access burst, high-priority neighbour.
  if (RandomAccess(t)) vl_Ba = false;
  if (HighPriorityNeighbour()) vl_Ba = false;
  // 6. Uplink single block.
  SingleBlock(vl_Dummy);
  // 7. BA measurements.
  if (vl_Ba && g.ba_length != 0) l1s11_17PowerMeasOnBaList(BA_PER_FRAME);
  // 8. Paging countdown.
  i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(i.Sleep[L1S_SLOT_PAGING] - 1);
}

void l1s14_1PackFullCcchAccessBurst() {
  t_IDLE_local& i = I();
  t_dsp_TxRachParam& a = s_l1s_Ra;
  a.Freq = s_l1s_Out.Freq;
  a.FreqBand = s_l1s_Out.FreqBand;
  a.BurstNumber = s_l1s_Out.BurstNumber;
  a.Start = RACH_START;
  a.Bsic = i.ab_bsic;
  a.ChannelMode = 0;
  a.AccessType = 0;
  // Cause 0x78 takes seven values (0x78 to 0x7E); otherwise 2^size
  // random values below 256.
  const u8 vl_Range = i.estabcause == CAUSE_0X78       ? u8{CAUSE_0X78_VALUES}
                      : i.rach_random_size >= 8 ? u8{0}
                                                : static_cast<u8>(1u << i.rach_random_size);
  a.RachData = static_cast<u16>(i.estabcause + l1s2_8GenRandom(vl_Range));
  dsp3_0CtrlTxRach(&a);
  l1s9_34SendMpPackAloha51Ind(static_cast<u8>(a.RachData));
  i.max_retrans = static_cast<s16>(i.max_retrans - 1);
  s_l1s_Dbg.Rach = static_cast<u16>(s_l1s_Dbg.Rach + 1);
}

void l1s14_2RxCcchInPackFullCcch(u32 vp_SkipReception) {
  t_IDLE_local& i = I();
  if (i.Burst == 0) i.burst0_seen = 1;
  t_expect_code vl_Code = CODE_OTHER;
  if (i.Sleep[L1S_SLOT_PAGING] <= 0) {
    if (i.Burst == 0) {
      s_l1s_PackIdle51.fn51_for_ext_split_pg = G().t3;
      l1s11_CountNcPaging();
    }
    vl_Code = CODE_BURST;
  }
  if (!vp_SkipReception && i.burst0_seen) RxBurst(false, vl_Code);
  i.Burst = static_cast<u8>(i.Burst + 1);
}

void l1s14_3RxDecCcchInPackFullCcch(u32 vp_SkipReception) {
  t_IDLE_local& i = I();
  t_expect_code vl_Code = CODE_OTHER_LAST;
  if (i.Sleep[L1S_SLOT_PAGING] <= 0) {
    if (Split(i.paging_action))
      l1s11_23CheckNextSplitPaging();
    else
      i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(i.Periode[L1S_SLOT_PAGING] - 3);
    vl_Code = CODE_OWN_LAST;
  }
  if (!vp_SkipReception && i.burst0_seen) RxBurst(true, vl_Code);
  i.burst0_seen = 0;
  i.Burst = 0;
}

void l1s14_6ReadNeighBCCH() {
  t_seq_global& g = G();
  t_dsp_RxParam& n = s_l1s_Neigh;
  t_req* r = g.high_prio_ncell_msg;
  if (!r) {
    I().Sleep[L1S_SLOT_HIGH_NEIGH] = OFF;
    return;
  }
  t_pack_rx_BCCH_req& b = r->pack_rx_BCCH_req;
  switch (n.BurstNumber) {
    case 0: case 1: case 2:
      n.Tsc = b.tsc;
      n.Freq = b.agc_arfcn.arfcn;
      n.FreqBand = l1s8_FreqBand(b.agc_arfcn.arfcn);
      n.Start = static_cast<s16>(b.exec_time.qb);
      n.Agc = l1s1_GainOf(b.agc_arfcn);
      n.CCH_decoder = false;
      dsp5_1CtrlRxNormalBurst(&n);
      l1s56_17L1sExpect(CODE_NEIGH, &n);
      g.ncell_BCCH_active = 1;
      ++n.BurstNumber;
      return;
    case 3:
      n.CCH_decoder = true;
      dsp5_1CtrlRxNormalBurst(&n);
      l1s56_17L1sExpect(CODE_NEIGH_LAST, &n);
      // The extended block follows the normal one.
      if (b.ext_bcch) {
        b.ext_bcch = 0;
        n.BurstNumber = 0;
      } else {
        ++n.BurstNumber;
      }
      return;
    case 4:
      n.BurstNumber = 0;
      I().Sleep[L1S_SLOT_HIGH_NEIGH] = OFF;
      return;
    default:
      l1t_GeneralDefense(DIN_GD_BLOCKING, GD_NEIGH_BURST);
      return;
  }
}

void l1s14_5TxSingleUlBlock() {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  t_dsp_TxParam& o = s_l1s_SingleTx;
  t_ma_list* l = g.ma_list[i.single_idx_ma_list % L1S_NB_MA_LISTS];
  if (o.BurstNumber < NEIGH_BURSTS && l) {
    o.Freq = i.single_add_one_frame ? l1s16_29CalcArfcnNextFrame(l, i.single_maio, i.single_hsn)
                                    : l1s66_19CalcArfcn(l, i.single_maio, i.single_hsn);
    o.FreqBand = i.single_freq_band;
  }
  switch (o.BurstNumber) {
    case 0:
      s_l1s_SinglePower.TS_nb = 1;
      s_l1s_SinglePower.FreqBand = i.single_freq_band;
      dsp7_2CtrlSetTxPower(&s_l1s_SinglePower);
      [[fallthrough]];
    case 1: case 2: case 3:
      dsp5_2CtrlTxNormalBurst(&o);
      ++o.BurstNumber;
      return;
    case 4:
      o.BurstNumber = 0;
      i.Sleep[SLOT_UL_SINGLE] = OFF;
      l1s9_1SendCnfMsg(MP_pack_mode_ul_single_block_cnf);
      FreeSingleList();
      return;
    default:
      l1t_GeneralDefense(DIN_GD_BLOCKING, GD_SINGLE_BURST);
      return;
  }
}

void l1s14_UlSingleBlockReq(const t_pack_mode_ul_single_block_req& r) {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  u8 vl_Slot = 0;
  while (vl_Slot < L1S_NB_MA_LISTS && g.ma_list[vl_Slot]) ++vl_Slot;
  if (vl_Slot == L1S_NB_MA_LISTS) return l1t_GeneralDefense(DIN_GD_BLOCKING, GD_NO_MA_SLOT);
  // The union holds the CCCH modes' idle context only in modes 28 and 32,
  // packet idle 52's in mode 33.
  const bool vl_Pccch = g.mode == L1S_MODE_PACK_PCCCH;
  if (g.mode != L1S_MODE_PACK_CCCH && g.mode != L1S_MODE_PACK_CCCH_REORG && !vl_Pccch)
    return l1t_GeneralDefense(DIN_GD_BLOCKING, GD_SINGLE_MODE);
  l1s16_18HoppingInit(vl_Slot, 0, &r.freq_alloc);
  // A list refused (no or more than 64 carriers) plans no block and leaves
  // the orders as they were.
  if (!g.ma_list[vl_Slot]) return;
  t_dsp_TxParam& o = s_l1s_SingleTx;
  o.BurstNumber = 0;
  o.InfoBuffId = true;
  o.Tsc = r.bsic & 7;
  o.Start = static_cast<s16>(r.exec_time.qb - 4 * r.packet_ta.ta);
  s_l1s_SinglePower.PwrInd[0] = r.pmax;
  s_l1s_SinglePower.PwrInd[1] = static_cast<u8>((static_cast<s32>(r.exec_time.qb) - RACH_START) / L1_QB_PER_SLOT);
  l1s6_26CheckGmskTxPowerRange(&s_l1s_SinglePower.PwrInd[0], r.freq_alloc.freq_band);
  u8 d[PH_L2_FRAME];
  for (u8 k = 0; k < PH_L2_FRAME; ++k) d[k] = r.data[k];
  dsp5_0CtrlEncodeCch(d);
  if (vl_Pccch) return PccchSingleBlock(r, vl_Slot);
  i.single_add_one_frame = r.add_one_frame;
  i.single_idx_ma_list = vl_Slot;
  i.single_maio = r.freq_alloc.maio;
  i.single_hsn = r.freq_alloc.hsn;
  i.single_freq_band = r.freq_alloc.freq_band;
  i.Sleep[SLOT_UL_SINGLE] = 1;
  i.Sleep[L1S_SLOT_RACH] = OFF;
}
