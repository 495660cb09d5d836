// Packet access on PCCCH (mode 33) and every PCCCH block in packet idle
// (mode 31): the two starts, the frame sequencer on FN mod 52 with the
// PCCCH and PBCCH blocks, the allocation check of each block for the
// PRACH, the uplink block from queue 9, the neighbour actions of the idle
// frames, the high-priority neighbour block and campaign, the page mode.
#include "din3gd.h"
#include "l1s11idle.h"
#include "l1s12idle.h"
#include "l1s13access.h"
#include "l1s16psi.h"
#include "l1s60int.h"
#include "l1t.h"

// Drives the radio one TDMA frame at a time while packet access or packet idle paging runs on the
// PCCCH. The two starts fill the shared receive, PRACH and uplink orders and then set g.mode; from
// then on the sequencer has to run in each frame, since its countdowns are counted in frames. It
// ages the occupation mask, steps the Sleep countdowns, and goes on to either the downlink blocks
// or one burst of an uplink block. Blocks, neighbour work and measurements share a frame through
// res_busy, which is marked as orders are issued and tested before measurements are added.
t_pack_tx_PDCH_req s_l1s_PccchUlBlock;
// Kept apart from s_l1s_PrachRa, so that an uplink block sent as access bursts can carry its own
// data without overwriting the order of the PRACH procedure.
t_dsp_TxRachParam s_l1s_SingleRa;

namespace {

// NO_TA is also stored in s_l1s_SingleTx.Start. A start computed from a timing advance below 255
// is at least 1875 - 4 * 254 = 859, so it cannot be mistaken for -1.
enum : s16 { OFF = L1S_NOTHING_PLANNED, NO_TA = -1, RACH_START = 1875, LATE_START = 3750, DUMMY_AFTER = 5000,
             DUMMY_START = 4039 };
enum : s16 { CAMPAIGN_START = 1350, CAMPAIGN_STEP = 708 };
enum : u16 { NC_OFF = 0xFFFF, TX_ACCESS_CHECK = 0x0B00 };
enum : u8 { MF = 52, HALF = 26, SPLIT_MFRMS = 64, CHANNEL_PACKET = 4, AB_11BIT = 1, ALL_SLOTS = 8, ONE_SLOT = 1 };
enum : u8 { UL_MODE_QUEUE = 0, UL_ACCESS = 1, UL_NORMAL = 2, CAMPAIGN_BATCH = 4, BA_PER_FRAME = 5 };
enum : u8 { REJ_NO_TA = 3 };
// Neighbour actions of these modes and the high-priority campaign.
enum : u8 { ACT_AGC = 45, ACT_FCCH = 49, ACT_FCCH_STOP = 52, ACT_SCH = 55, ACT_CAMPAIGN = 57, ACT_DONE = 254 };
enum : t_expect_code { CODE_PCCCH = 127, CODE_PBCCH = 135, CODE_PBCCH_LAST = 137, CODE_OWN_LAST = 139,
                       CODE_OTHER_LAST = 140, CODE_OWN_LAST_C0 = 181, CODE_OTHER_LAST_C0 = 182, CODE_CAMPAIGN = 148,
                       CODE_CAMPAIGN_LAST = 149, CODE_ALLOC = 179, CODE_HIGH_BCCH = 122, CODE_HIGH_BCCH_LAST = 124,
                       CODE_AGC = 113 };
enum : u32 { GD_INIT = 0x130D0000, GD_SEQ = 0x130D0100, GD_SEQ_FULL = 0x130D1400, GD_SEQ_REORG = 0x130D1500,
             GD_NEIGH_ACTION = 0x130D1D00, GD_UL_BURST = 0x130D1E03 };

t_seq_global& G() { return s_l1s_Gl; }
t_pack_idle_52_local& P() { return s_l1s_Lo.pack_idle_52; }
t_l1s_Prach& Pr() { return s_l1s_Prach; }
void Defense(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }
bool Active(s16 v) { return v != OFF; }
// An active countdown goes on falling below zero until it is set anew or switched OFF. A missed
// action therefore stays due, and the high-priority neighbour uses the values from -3 down as its
// burst steps.
void CountDown(s16& v) {
  if (Active(v)) --v;
}
bool Due(s16 v) { return Active(v) && v <= 0; }
u8 T26() { return static_cast<u8>(G().fn_mod42432 % HALF); }
bool IdleFrame() { return T26() == 12 || T26() == 25; }
bool BeforeIdleFrame() { return T26() == 11 || T26() == 24; }
void ClearCSums() { G().c_algo.level_sum = G().c_algo.level_sumpb = 0; }
// One bit per slot, counted from the PCCCH slot: bits 0 to 7 are the current frame, bits 8 to 15
// the next one, which the sequencer shifts down when that frame begins.
void Busy(u16 vp_Bits) { Pr().res_busy = static_cast<u16>(Pr().res_busy | vp_Bits); }

// Position of frame f in its radio block (0..3), 255 for the idle frames.
u8 BlockBurst(u8 f) {
  // Frames 12, 25, 38 and 51 leave remainder 12 and belong to no block. Frame 17 leaves 4, so it
  // is burst 0 of its block.
  const u8 q = static_cast<u8>(f % 13);
  return q == 12 ? u8{255} : static_cast<u8>(q % 4);
}

u16 PccchArfcn() { return l1s12_ListArfcn(L1S_MA_PCCCH, P().pccch_maio, P().pccch_hsn, false); }

// The serving order on this frame's PCCCH carrier (the PRACH reads it too).
void PccchCarrier() {
  t_dsp_RxParam& o = s_l1s_Out;
  o.Freq = PccchArfcn();
  o.FreqBand = P().pccch_freq_band;
  // The gain is chosen after the frequency because hopping can move the channel onto or off the C0
  // carrier from one frame to the next.
  o.Agc = o.Freq == G().c0_arfcn ? G().c0_agc : G().cn_agc;
}

// One burst of a PCCCH block; the fourth decodes, through the idle-52
// order with the own paging block's codes.
void PccchBurst(u8 vp_Burst, u8 f) {
  t_seq_global& g = G();
  t_dsp_RxParam& o = s_l1s_Out;
  const bool vl_OnC0 = o.Freq == g.c0_arfcn;
  o.BurstNumber = vp_Burst;
  o.CCH_decoder = vp_Burst == 3;
  t_expect_code vl_Code = vl_OnC0 ? CODE_PCCCH + 1 : CODE_PCCCH;
  if (vp_Burst == 3) {
    // The number of the 52-multiframe in a cycle of 64, used as index of the paging word: FN 5300
    // gives 5300 / 52 = 101 and 101 % 64 = 37.
    const u8 m = static_cast<u8>((static_cast<u32>(g.fn) / MF) % SPLIT_MFRMS);
    if (l1s13_28IsOwnPaging(m, f)) {
      dsp5_10CtrlRxNormalBurstIdle52(&o);
      vl_Code = vl_OnC0 ? CODE_OWN_LAST_C0 : CODE_OWN_LAST;
    } else {
      dsp5_1CtrlRxNormalBurst(&o);
      vl_Code = vl_OnC0 ? CODE_OTHER_LAST_C0 : CODE_OTHER_LAST;
    }
  } else {
    dsp5_1CtrlRxNormalBurst(&o);
  }
  l1s56_17L1sExpect(vl_Code, &o);
  Busy(1);
}

// The PCCCH block of frame f: the allocation check at its first frame
// (vp_Access: with the USF awaited by a running PRACH), then its bursts.
void PccchBlock(u8 f, bool vp_Access) {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  const u8 b = BlockBurst(f);
  switch (b) {
    case 0: {
      // When the serving slot is already taken, burst0_seen is not set here, and the next three
      // frames receive only if it is. The block is dropped whole instead of being decoded with a
      // burst missing.
      if (Pr().res_busy & 1) return;
      if (vp_Access) {
        dsp13_1CtrlUpdateTSAllocation(&s_l1s_PccchAlloc);
        t_dsp_RxParam sl_Expect{};
        sl_Expect.ProcId = s_l1s_PccchAlloc.ProcId;
        sl_Expect.QueueType = s_l1s_PccchAlloc.QueueType;
        l1s56_17L1sExpect(CODE_ALLOC, &sl_Expect);
        // l1s13_2OnReadUpdateAllocation later turns this state into matched or not matched. Until
        // a block sets it, the PRACH countdown stands still.
        if (Pr().PRACH_state != L1S_PRACH_IDLE) Pr().USF_state = L1S_USF_AWAITED;
      }
      p.burst0_seen = 1;
      p.fn52_for_ext_split_pg = static_cast<u8>(g.fn_mod42432 % MF);
      s_l1s_Out.CCH_compare = s_l1s_Out.Copy_CCH_CMI_BUFF = false;
      PccchBurst(0, f);
      return;
    }
    case 1: case 2:
      if (p.burst0_seen) PccchBurst(b, f);
      return;
    case 3:
      if (p.burst0_seen) PccchBurst(3, f);
      p.burst0_seen = 0;
      return;
    default:
      return;
  }
}

void RefuseNeighbour() {
  l1s9_15SendErrorInd(L1_ERR_NOT_EXECUTED);
  P().Sleep[L1S_SLOT_NEIGH] = OFF;
}

const t_req* NeighMsg() { return G().ncell_msg; }
t_OperationType NeighOp() { return NeighMsg() ? NeighMsg()->s_Header.s_FsmHeader.v_OperationType : t_OperationType{0}; }

// The neighbour action of an idle frame or the frame before one, when due.
void NeighbourIfDue() {
  if (Due(P().Sleep[L1S_SLOT_NEIGH])) l1s13_29NeighbourCellAction();
}

void AgcAcquisition() {
  t_seq_global& g = G();
  if (NeighOp() != MP_pack_rx_AGC_req) return Defense(GD_NEIGH_ACTION);
  l1s12_StartAgcAcquisition(g.ncell_msg->pack_rx_AGC_req.agc_arfcn);
  // With 625 quarter bits to a slot, the three marks are 0x03, 0x1E and 0xF0, together 0xFF. The
  // whole frame is taken, so PowerMeasurementsIfFree adds nothing to it.
  l1s13_40MarkBusyQb(0);
  l1s13_40MarkBusyQb(1250);
  l1s13_40MarkBusyQb(3125);
}

void StopFchSearch() {
  if (G().FCH_search_active) l1s1_StopFchSearch();
}

bool PbcchDue() { return Due(P().Sleep[L1S_SLOT_BCCH]); }

// The PBCCH block of PBCCH frame position q (0..3 in the block).
void PbcchFrame(u8 q) {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  Busy(l1s13_PbcchBusy(g.pbcch_ts, p.pccch_ts));
  switch (q) {
    case 0: {
      const bool vl_Read = p.PagingMode == 2 || PbcchDue();
      // A neighbour action may have the frame if the block is not wanted. If it is, the AGC
      // acquisition, which fills the frame, is refused, while the SCH search starts beside the
      // burst. Other actions stay due for a later opportunity.
      if (Due(p.Sleep[L1S_SLOT_NEIGH])) {
        if (!vl_Read) {
          l1s13_29NeighbourCellAction();
        } else if (p.NeighAction == ACT_AGC) {
          RefuseNeighbour();
        } else if (p.NeighAction == ACT_SCH) {
          l1s12_28StartSchSearch();
          if (g.ncell_SCH_active) {
            l1s13_40MarkBusyQb(g.neigh_qb);
            p.NeighAction = ACT_DONE;
          }
        }
      }
      if (!vl_Read) return;
      p.burst0_seen = 1;
      if (p.PagingMode == 2) l1s13_27CalcPsiRateGroup(g.fn, g.pbcch_ts, p.pccch_ts);
      return l1s12_PbcchBurst(0);
    }
    case 1: case 2:
      if (p.burst0_seen) l1s12_PbcchBurst(q);
      return;
    case 3:
      if (p.burst0_seen) l1s12_PbcchBurst(3);
      p.burst0_seen = 0;
      return;
    default:
      return Defense(GD_SEQ_REORG);
  }
}

// Position of PBCCH frame p in its block, 255 when p holds no PBCCH.
u8 PbcchPosition(u8 vp_Frame) {
  const u8 b = s_l1s_Psi.pccch_org.bs_pbcch_blks;
  if (b > 3 || !tab_PBCCH_map[b][vp_Frame]) return 255;
  return BlockBurst(vp_Frame);
}

void PowerMeasurementsIfFree(u8 f) {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  // Bit 0, the serving slot, is masked out: receiving a PCCCH burst does not prevent measurements,
  // but an occupied slot beyond it does. Frames 4 and 5 belong to the BA list even when that is
  // empty, so the campaign pauses there.
  if (Pr().res_busy & 0xFE) return;
  if (f == 4 || f == 5) {
    if (g.ba_length != 0) l1s12_17PowerMeasOnBaList(BA_PER_FRAME);
  } else if (!IdleFrame() && p.NbMeasuresLeft > 0) {
    l1s13_31PowerMeasurements();
  }
}

// The high-priority neighbour's BCCH burst vp_Burst.
void HighBcchBurst(u8 vp_Burst) {
  t_dsp_RxParam& n = s_l1s_Neigh;
  n.BurstNumber = vp_Burst;
  n.CCH_decoder = vp_Burst == 3;
  dsp5_1CtrlRxNormalBurst(&n);
  l1s56_17L1sExpect(vp_Burst == 3 ? CODE_HIGH_BCCH_LAST : CODE_HIGH_BCCH, &n);
  l1s13_40MarkBusyQb(static_cast<u16>(n.Start < 0 ? 0 : n.Start));
}

void UlBlockEnd() {
  P().Sleep[L1S_SLOT52_GUARD] = OFF;
  if (BeforeIdleFrame()) NeighbourIfDue();
}

// The countdowns left by packet idle, counted from this frame on.
void Rebase() {
  t_pack_idle_52_local& p = P();
  // SleepCounter runs downwards, so the difference is the number of frames gone by. With an old
  // value of 10 and a current one of 7, a countdown of 20 becomes 17.
  const s16 e = static_cast<s16>(p.OldSleepCounter - G().SleepCounter);
  for (s16& v : p.Sleep)
    if (Active(v)) v = static_cast<s16>(v - e);
  p.OldSleepCounter = G().SleepCounter;
}

void FreeSingleList() {
  // Taken by reference so that the null goes back into the table. The list is released once and a
  // later call finds nothing to free.
  t_ma_list*& l = G().ma_list[P().single_idx_ma_list % L1S_NB_MA_LISTS];
  if (l) RtkReleaseMemory(l);
  l = nullptr;
}

}  // namespace

// ---- Starts -----------------------------------------------------------------------------------

void l1s13_25HwlFullPccch() {
  t_dsp_StartPacketTransfer s{};
  s.Ttb = 1;
  s.TransferMode = 2;
  dsp6_8CtrlStartFullPCCCH(&s);
}

// The mode and the PRACH parameters are checked before anything changes, so a refused request
// leaves the old mode in place and is not confirmed. The evaluation must also come before
// l1s13_6InitPrachTxStateMachine, which picks its first state from the persistence level stored
// there.
void l1s13_0PackFullPccchInit() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  const t_pack_mode_PCCCH_req& r = s_l1s_Fifo[L1S_Q_MODE].buf->pack_mode_PCCCH_req;
  if (g.mode != L1S_MODE_PACK_IDLE_52 && g.mode != L1S_MODE_PACK_IDLE_52_REORG) return Defense(GD_INIT);
  if (!l1s13_35EvalPrachParam(r.prach_param)) return;
  Rebase();
  l1s13_37SetRachPower(r.prach_param.pmax, p.pccch_freq_band);
  l1s13_25HwlFullPccch();
  l1s9_28SendMpPackModePccchCnf();
  s_l1s_Out.FreqBand = p.pccch_freq_band;
  s_l1s_Pbcch.FreqBand = g.pbcch_freq_band;
  for (t_dsp_RxParam* o : {&s_l1s_Out, &s_l1s_Pbcch}) o->CCH_decoder = o->CCH_compare = o->Copy_CCH_CMI_BUFF = false;
  t_dsp_UpdateAllocation& a = s_l1s_PccchAlloc;
  a = {};
  a.BitField_Tx[0] = TX_ACCESS_CHECK;
  a.Tsc = p.pccch_tsc;
  a.Bsic = r.bsic;
  t_dsp_TxRachParam& ra = s_l1s_PrachRa;
  ra.ChannelMode = CHANNEL_PACKET;
  ra.Bsic = r.bsic;
  // prach_data keeps the requested value, because l1s13_33ReqCondPrach rebuilds RachData from it
  // with new random bits for each burst it sends.
  ra.RachData = Pr().prach_data = r.prach_param.prach_data;
  ra.AccessType = r.prach_param.access_burst_type;
  ra.Start = RACH_START;
  ra.FreqBand = p.pccch_freq_band;
  l1s13_6InitPrachTxStateMachine();
  p.Sleep[L1S_SLOT_NEIGH] = p.Sleep[L1S_SLOT52_HIGH_NEIGH] = p.Sleep[L1S_SLOT52_GUARD] = OFF;
  g.mode = L1S_MODE_PACK_PCCCH;
  p.burst0_seen = 0;
  p.TOI_count = 0;
  // This start brings no timing advance. Until one is set, the sequencer rejects normal-burst
  // blocks from queue 9, while access-burst blocks still go out.
  s_l1s_SingleTx.Start = NO_TA;
  p.NbMeasuresLeft = 0;
  g.ext_index = g.dsp_read_ext_index = 0;
  Pr().res_busy = 0;
  ClearCSums();
  l1s6_13FoiReset(0);
}

// Enters the mode with the PRACH idle, so no access is attempted. What it prepares is
// s_l1s_SingleTx: training sequence, band and timing for a normal-burst block that may follow from
// queue 9.
void l1s13_41PackCtrlAckInit() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  const t_req* pl_Msg = s_l1s_Fifo[L1S_Q_MODE].buf;
  const t_pack_mode_ctrl_ack_req& r = pl_Msg->pack_mode_ctrl_ack_req;
  Rebase();
  l1s6_16SetNewScellTime(pl_Msg);
  l1s18_4ContMeasure(g.mode, L1S_MODE_PACK_IDLE_52);
  s16& S4 = p.Sleep[L1S_SLOT_REPORT];
  // Gives the next report some room. The sequencer decrements first and reports below zero, so a
  // value of 2 leads to the report in the third frame.
  if (S4 < 2) S4 = 2;
  p.Sleep[L1S_SLOT_BCCH] = p.Sleep[L1S_SLOT52_GUARD] = OFF;
  l1s13_25HwlFullPccch();
  // A timeslot of 255 keeps the current channels. Otherwise PBCCH and PCCCH both move to the
  // assigned slot and frequencies, and the paging words are cleared, so l1s13_28IsOwnPaging finds
  // no own block until they are filled again.
  if (r.timeslot < 255) {
    const t_freq_alloc& fa = r.freq_alloc;
    g.pbcch_tsc = p.pccch_tsc = r.tsc;
    g.pbcch_ts = p.pbcch_ts = p.pccch_ts = g.first_slot = r.timeslot & 7;
    l1s16_18HoppingInit(L1S_MA_PBCCH, 0, &fa);
    l1s16_18HoppingInit(L1S_MA_PCCCH, 1, &fa);
    g.pbcch_maio = p.pccch_maio = fa.maio;
    g.pbcch_hsn = p.pccch_hsn = fa.hsn;
    g.pbcch_freq_band = p.pccch_freq_band = g.FreqBand = fa.freq_band;
    for (u16& b : p.split_paging_param.b) b = 0;
    g.cn_agc = g.c0_agc;
    p.Sleep[L1S_SLOT52_INTERF] = p.Sleep[L1S_SLOT52_EXT_MEAS] = OFF;
  }
  l1s13_37SetRachPower(r.pmax, p.pccch_freq_band);
  t_dsp_TxRachParam& ra = s_l1s_PrachRa;
  ra.AccessType = r.access_burst_type;
  ra.Bsic = r.bsic;
  ra.Start = RACH_START;
  ra.ChannelMode = CHANNEL_PACKET;
  ra.FreqBand = p.pccch_freq_band;
  p.skip_first_frame = 0;
  p.ext_bcch = 0;
  p.Sleep[L1S_SLOT_NEIGH] = p.Sleep[L1S_SLOT52_HIGH_NEIGH] = OFF;
  t_dsp_RxParam& o = s_l1s_Out;
  o.Start = 0;
  o.Tsc = p.pccch_tsc;
  o.CmiBuffId = 1;
  o.CCH_decoder = o.CCH_compare = o.Copy_CCH_CMI_BUFF = false;
  o.FreqBand = p.pccch_freq_band;
  t_dsp_RxParam& b = s_l1s_Pbcch;
  // The distance from the PCCCH slot forward to the PBCCH slot, wrapping into the next frame:
  // PBCCH slot 1 and PCCCH slot 6 give (1 - 6) & 7 = 3 slots. l1s13_PbcchFrame makes up for the
  // frame crossed.
  b.Start = static_cast<s16>(L1_QB_PER_SLOT * ((p.pbcch_ts - p.pccch_ts) & 7));
  b.Tsc = g.pbcch_tsc;
  b.CCH_decoder = b.CCH_compare = b.Copy_CCH_CMI_BUFF = false;
  b.FreqBand = g.pbcch_freq_band;
  Pr().persistence_level = L1S_NO_PERSISTENCE;
  Pr().PRACH_state = L1S_PRACH_IDLE;
  t_dsp_TxParam& s = s_l1s_SingleTx;
  s.BurstNumber = 0;
  s.InfoBuffId = true;
  s.Tsc = r.tsc;
  // A timing advance of 10 gives 1875 - 40 = 1835. The value 255 stands for none and bars
  // normal-burst blocks from queue 9.
  s.Start = r.ta < 255 ? static_cast<s16>(RACH_START - 4 * r.ta) : s16{NO_TA};
  p.single_freq_band = p.pccch_freq_band;
  g.mode = L1S_MODE_PACK_PCCCH;
  if (r.exec_time.qb) dsp7_3CtrlAdjustToi(static_cast<s16>(r.exec_time.qb));
  p.burst0_seen = 0;
  p.TOI_count = 0;
  p.NbMeasuresLeft = 0;
  Pr().res_busy = 0;
  ClearCSums();
  l1s9_36SendMpPackModeCtrlAckCnf();
}

// ---- Frame sequencer --------------------------------------------------------------------------

u8 l1s13_28IsOwnPaging(u8 m, u8 f) {
  // Bit 15 rules out the whole multiframe; the bits below it stand for blocks, so 0x0005 marks
  // blocks 0 and 2 as own. Frames outside the blocks read 255 from the table and never match.
  const u16 b = P().split_paging_param.b[m % SPLIT_MFRMS];
  if (b & 0x8000) return 0;
  const u8 k = tab_block_no_52[f % MF];
  return k == 255 ? 0 : static_cast<u8>((b >> k) & 1);
}

void l1s13_26SendNcMeasurementReport(u8 f) {
  // Only the first frame of a block counts, otherwise one paging block would be counted four
  // times.
  if (BlockBurst(f) != 0) return;
  const u8 m = static_cast<u8>((static_cast<u32>(G().fn) / MF) % SPLIT_MFRMS);
  if (l1s13_28IsOwnPaging(m, f)) l1s11_CountNcPaging();
}

void l1s13_20SeqFull(u8 f) {
  const u8 b = BlockBurst(f);
  if (f >= MF) return Defense(GD_SEQ_FULL);
  if (b == 255) {
    NeighbourIfDue();
    return;
  }
  PccchCarrier();
  PccchBlock(f, true);
  // Set even if PccchBlock ordered no burst, because the PRACH step recognises the end of a block
  // by position 3. That step also reads the carrier and the USF state, so it has to follow both
  // calls above.
  s_l1s_Out.BurstNumber = b;
  l1s13_5PrachTxStateMachine();
  // Frames 11 and 24 of 26 carry the last burst of a block. The neighbour action clears
  // burst0_seen, so running it any earlier would lose that burst and the decoding of the block.
  if (BeforeIdleFrame()) NeighbourIfDue();
}

void l1s13_21SeqPagingReorg(u8 f) {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  if (f >= MF) return Defense(GD_SEQ_REORG);
  // With the PBCCH on a lower slot than the PCCCH, its next burst belongs to the following frame
  // number, so frame 51 looks up PBCCH frame 0. The PCCCH is received only if neither this shifted
  // frame nor f itself is a PBCCH frame.
  const u8 vl_Pbcch = PbcchPosition(l1s13_PbcchFrame(f, g.pbcch_ts, p.pccch_ts));
  if (vl_Pbcch != 255) {
    PbcchFrame(vl_Pbcch);
  } else if (PbcchPosition(f) == 255) {
    if (BlockBurst(f) == 255) {
      NeighbourIfDue();
    } else {
      PccchCarrier();
      PccchBlock(f, false);
    }
  }
  if (BeforeIdleFrame()) NeighbourIfDue();
}

// The action takes the receiver from any block under way, so burst0_seen is cleared and the
// remaining bursts are skipped. It is meant to be called when the neighbour countdown is due;
// NeighAction selects the step.
void l1s13_29NeighbourCellAction() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  if (p.PagingMode == 2) p.Sleep[L1S_SLOT_BCCH] = OFF;
  p.Sleep[L1S_SLOT_PAGING] = OFF;
  p.burst0_seen = 0;
  switch (p.NeighAction) {
    case ACT_AGC:
      AgcAcquisition();
      p.Sleep[L1S_SLOT_NEIGH] = OFF;
      return;
    case ACT_FCCH: {
      const bool vl_OtherTs = g.pbcch_ts != p.pccch_ts;
      // The page mode is tested as well because the PBCCH countdown has just been switched off in
      // mode 2, although each PBCCH block is wanted there.
      if (vl_OtherTs && (p.PagingMode == 2 || PbcchDue())) return RefuseNeighbour();
      l1s12_27StartFchSearch();
      if (g.FCH_search_active) {
        // The value -1 keeps the countdown due, so the next neighbour opportunity arrives at
        // ACT_FCCH_STOP. The mask 0xFFF0 takes slots 4 to 7 of this frame and all eight of the
        // next.
        p.Sleep[L1S_SLOT_NEIGH] = -1;
        Busy(0xFFF0);
        p.NeighAction = ACT_FCCH_STOP;
      }
      return;
    }
    case ACT_FCCH_STOP:
      StopFchSearch();
      p.Sleep[L1S_SLOT_NEIGH] = OFF;
      return;
    case ACT_SCH:
      l1s12_28StartSchSearch();
      if (g.ncell_SCH_active) {
        l1s13_40MarkBusyQb(g.neigh_qb);
        p.NeighAction = ACT_DONE;
      }
      return;
    default:
      p.Sleep[L1S_SLOT_NEIGH] = OFF;
      return Defense(GD_NEIGH_ACTION);
  }
}

// The sequencer calls this instead of the block handling once the countdown is no longer positive.
// For a BCCH, steps 0 to -2 only wait, -3 to -6 receive the four bursts, and -7 closes the read
// and plans the serving PBCCH again if it fell due meanwhile.
void l1s13_3HighPrioNcellHandling() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  s16& S8 = p.Sleep[L1S_SLOT52_HIGH_NEIGH];
  const t_req* r = g.high_prio_ncell_msg;
  if (p.HighNeighAction == ACT_CAMPAIGN) {
    if (r && r->s_Header.s_FsmHeader.v_OperationType == MP_pack_power_req) {
      p.NbMeasuresLeft = r->pack_power_req.NbFreq;
      // Only the pointer is kept, so the list must stay valid until NbMeasuresLeft has come down
      // to zero over the following frames.
      p.PtrMeasuresLeft = g.high_prio_ncell_msg->pack_power_req.agc_arfcn;
    } else {
      p.NbMeasuresLeft = 0;
    }
    S8 = OFF;
    return;
  }
  if (!r || r->s_Header.s_FsmHeader.v_OperationType != MP_pack_rx_BCCH_req) {
    S8 = OFF;
    return;
  }
  const t_pack_rx_BCCH_req& q = r->pack_rx_BCCH_req;
  t_dsp_RxParam& n = s_l1s_Neigh;
  switch (S8) {
    case 0: case -1: case -2:
      return;
    case -3: {
      n.Tsc = q.tsc;
      n.Freq = q.agc_arfcn.arfcn;
      n.FreqBand = l1s8_FreqBand(q.agc_arfcn.arfcn);
      n.Start = static_cast<s16>(q.exec_time.qb);
      n.Agc = l1s1_GainOf(q.agc_arfcn);
      n.CmiBuffId = 1;
      n.CCH_compare = n.Copy_CCH_CMI_BUFF = false;
      g.ncell_BCCH_active = 1;
      return HighBcchBurst(0);
    }
    case -4: case -5:
      return HighBcchBurst(static_cast<u8>(-3 - S8));
    case -6:
      HighBcchBurst(3);
      if (p.ext_bcch) {
        p.ext_bcch = 0;
        // The countdown of the next frame makes this -3, so a second block of four bursts follows
        // without a gap.
        S8 = -2;
        return;
      }
      p.Burst = 0;
      p.burst0_seen = 0;
      ClearCSums();
      return;
    default: {
      S8 = OFF;
      g.ncell_BCCH_active = 0;
      if (Due(p.Sleep[L1S_SLOT_BCCH])) {
        s16 d = l1s16_22IdlePbcchDist();
        // A PBCCH on a lower slot is read during the PCCCH frame before its own, so the countdown
        // must end one frame sooner.
        if (Active(d) && g.pbcch_ts < p.pccch_ts && d > 0) --d;
        p.Sleep[L1S_SLOT_BCCH] = d;
      }
      return;
    }
  }
}

void l1s13_31PowerMeasurements() {
  t_pack_idle_52_local& p = P();
  t_agc_arfcn* a = p.PtrMeasuresLeft;
  if (!a || p.NbMeasuresLeft == 0) {
    p.NbMeasuresLeft = 0;
    return;
  }
  // A campaign of 10 carriers runs as 4, 4 and 2, starting at 1350, 2058, 2766 and 3474 within a
  // frame. Only the very last measurement carries the code that marks the end.
  const bool vl_All = p.NbMeasuresLeft <= CAMPAIGN_BATCH;
  const u8 n = vl_All ? p.NbMeasuresLeft : u8{CAMPAIGN_BATCH};
  t_dsp_RxParam& o = s_l1s_Neigh;
  o.Start = CAMPAIGN_START;
  for (u8 k = 0; k < n; ++k, ++a) {
    o.Freq = a->arfcn;
    o.FreqBand = l1s8_FreqBand(a->arfcn);
    o.Agc = a->agc;
    dsp1_0CtrlPowerMeasure(&o);
    l1s56_17L1sExpect(vl_All && k + 1 == n ? CODE_CAMPAIGN_LAST : CODE_CAMPAIGN, &o);
    o.Start = static_cast<s16>(o.Start + CAMPAIGN_STEP);
  }
  p.PtrMeasuresLeft = a;
  p.NbMeasuresLeft = static_cast<u8>(p.NbMeasuresLeft - n);
}

// Sends one burst per call, b being the negated guard countdown. The first call sets power and
// data, and the static orders carry them on to the other three. Only the frequency is worked out
// for each burst, because of hopping.
void l1s13_30SendSingleUplinkBlock(u8 b) {
  t_pack_idle_52_local& p = P();
  t_dsp_TxParam& o = s_l1s_SingleTx;
  t_dsp_TxRachParam& ra = s_l1s_SingleRa;
  const u8 vl_Action = p.Single_UL_action;
  const t_pdu_up& d = s_l1s_PccchUlBlock.pdu_up;
  if (b <= 3) {
    if (vl_Action == UL_MODE_QUEUE) {
      t_ma_list* l = G().ma_list[p.single_idx_ma_list % L1S_NB_MA_LISTS];
      if (l)
        o.Freq = p.single_add_one_frame ? l1s16_29CalcArfcnNextFrame(l, p.single_maio, p.single_hsn)
                                        : l1s66_19CalcArfcn(l, p.single_maio, p.single_hsn);
      o.FreqBand = p.single_freq_band;
    } else {
      ra.Freq = o.Freq = PccchArfcn();
      ra.FreqBand = p.pccch_freq_band;
      o.FreqBand = p.single_freq_band;
    }
  }
  if (b == 0) {
    t_dsp_CtrlSetPower w = s_l1s_RachPower;
    switch (vl_Action) {
      case UL_ACCESS: {
        const t_dsp_TxRachParam& pr = s_l1s_PrachRa;
        w.TS_nb = ALL_SLOTS;
        w.FreqBand = p.pccch_freq_band;
        // The 11-bit form takes its upper three bits from the top of the second byte: bytes 0xA7
        // and 0x60 give 0x60 >> 5 = 3 and so 0x3A7.
        ra.RachData = pr.AccessType == AB_11BIT ? static_cast<u16>(d.pacch_ab.data[0] | (d.pacch_ab.data[1] >> 5) << 8)
                                               : u16{d.pacch_ab.data[0]};
        ra.AccessType = pr.AccessType;
        ra.Bsic = pr.Bsic;
        ra.Start = pr.Start;
        ra.ChannelMode = pr.ChannelMode;
        ra.BurstNumber = 0;
        break;
      }
      case UL_NORMAL: {
        w.TS_nb = ONE_SLOT;
        w.FreqBand = p.single_freq_band;
        u8 vl_Data[PH_L2_FRAME];
        for (u8 k = 0; k < PH_L2_FRAME; ++k) vl_Data[k] = d.pacch_nb.data[k];
        dsp5_0CtrlEncodeCch(vl_Data);
        break;
      }
      default:
        l1s8_2ModeIgnDspRead();
        if (o.Start > DUMMY_AFTER) {
          s_l1s_Dummy.Start = DUMMY_START;
          dsp1_6CtrlInsertDummyPattern(&s_l1s_Dummy);
        }
        w = s_l1s_SinglePower;
        w.TS_nb = ONE_SLOT;
        w.FreqBand = p.single_freq_band;
        p.Sleep[L1S_SLOT_NEIGH] = p.Sleep[L1S_SLOT52_HIGH_NEIGH] = OFF;
        break;
    }
    dsp7_2CtrlSetTxPower(&w);
  }
  switch (b) {
    case 0: case 1: case 2: case 3:
      if (vl_Action == UL_ACCESS) {
        ra.BurstNumber = b;
        dsp3_0CtrlTxRach(&ra);
        Busy(1u << 3);
      } else {
        o.BurstNumber = b;
        dsp5_2CtrlTxNormalBurst(&o);
        l1s13_40MarkBusyQb(static_cast<u16>(o.Start < 0 ? 0 : o.Start));
      }
      if (b < 3) return;
      p.burst0_seen = 0;
      ClearCSums();
      if (vl_Action != UL_MODE_QUEUE) {
        const t_pack_tx_PDCH_req& m = s_l1s_PccchUlBlock;
        t_tx_pdch_cnf c{};
        c.exec_time = m.exec_time;
        c.queue_id = L1S_Q_DL_CTRL_ACK;
        c.receiver = m.s_Header.s_FsmHeader.s_Transmitter;
        c.message_id = m.s_Header.v_message_id;
        c.bsn = 0;
        l1s19_15PollingMpPackTxPDCHCnf(&c);
        l1s19_2QueueHandled(L1S_Q_DL_CTRL_ACK);
        return UlBlockEnd();
      }
      l1s9_1SendCnfMsg(MP_pack_mode_ul_single_block_cnf);
      FreeSingleList();
      // A block starting at 3750 or later leaves the countdown active for one more frame. Call b =
      // 4 then restarts the PCCCH reception and ends it.
      if (o.Start < LATE_START) UlBlockEnd();
      return;
    case 4:
      l1s13_25HwlFullPccch();
      p.Sleep[L1S_SLOT52_GUARD] = OFF;
      return;
    default:
      p.Sleep[L1S_SLOT52_GUARD] = OFF;
      return Defense(GD_UL_BURST);
  }
}

void l1s13_1PackFullPccchSeq() {
  t_seq_global& g = G();
  t_pack_idle_52_local& p = P();
  t_l1s_Prach& pr = Pr();
  const u8 f = static_cast<u8>(g.fn_mod42432 % MF);
  // 1., 2. The occupation moves on a frame; the report countdown.
  pr.res_busy = static_cast<u16>(pr.res_busy >> 8);
  // Kept level with the counter, so that the next start does not take off frames that CountDown
  // has already counted here.
  p.OldSleepCounter = g.SleepCounter;
  s16& S4 = p.Sleep[L1S_SLOT_REPORT];
  // The period is added to -1 rather than assigned: with a period of 100 the countdown goes on
  // from 99 and reaches -1 again exactly 100 frames later.
  if (Active(S4) && --S4 < 0) {
    l1s9_25SendMpPackMeasInd();
    S4 = static_cast<s16>(S4 + p.Periode[L1S_SLOT_REPORT]);
  }
  // 3., 4. NC reporting and the countdowns.
  l1s13_26SendNcMeasurementReport(f);
  CountDown(p.Sleep[L1S_SLOT52_EXT_MEAS]);
  if (g.mode == L1S_MODE_PACK_IDLE_52_REORG && p.PagingMode != 2) CountDown(p.Sleep[L1S_SLOT_BCCH]);
  CountDown(p.Sleep[L1S_SLOT_NEIGH]);
  CountDown(p.Sleep[L1S_SLOT52_HIGH_NEIGH]);
  // 5. The neighbour queue.
  if (T26() == 23 || T26() == 10) l1s8_6CheckNcellQueue();
  // 6. The uplink block from queue 9.
  s16& S10 = p.Sleep[L1S_SLOT52_GUARD];
  if (!Active(S10)) {
    t_pack_tx_PDCH_req* m = g.mode == L1S_MODE_PACK_PCCCH ? l1s69_1CheckRlcQueues(L1S_Q_DL_CTRL_ACK) : nullptr;
    if (m) {
      // Access bursts can go out without a timing advance, normal bursts cannot. The message is
      // copied because the data and the header are still needed up to the confirmation after the
      // fourth burst.
      if (m->pdu_up.pacch_ab.type != 0) {
        p.Single_UL_action = UL_ACCESS;
        s_l1s_PccchUlBlock = *m;
        S10 = 0;
      } else if (s_l1s_SingleTx.Start != NO_TA) {
        p.Single_UL_action = UL_NORMAL;
        s_l1s_PccchUlBlock = *m;
        S10 = 0;
      } else {
        l1s19_8SendMpPackTxPDCHRej(m, REJ_NO_TA);
        l1s19_2QueueHandled(L1S_Q_DL_CTRL_ACK);
      }
    }
  } else {
    --S10;
  }
  // 7. Tracking.
  if (f == 0) l1s6_19ToiHandlingSleepMode();
  if (f == 4) l1s6_23TempMeasOrder();
  if (f == 12) l1s6_4FoiHandling();
  // 8., 9. The blocks, or the uplink block.
  if (S10 > 0) {
    if (g.mode == L1S_MODE_PACK_IDLE_52_REORG) {
      if (T26() == 23) l1s58_14CheckHighPrioNcellQueue();
      if (p.Sleep[L1S_SLOT52_HIGH_NEIGH] > 0)
        l1s13_21SeqPagingReorg(f);
      else
        l1s13_3HighPrioNcellHandling();
    } else if (g.mode == L1S_MODE_PACK_PCCCH) {
      l1s13_20SeqFull(f);
    } else {
      return Defense(GD_SEQ);
    }
    // Tested after the blocks have marked their slots, since the interference measurement needs
    // the idle frame entirely free.
    if ((pr.res_busy & 0xFF) == 0 && IdleFrame() && Active(p.Sleep[L1S_SLOT52_INTERF])) l1s12_26StartIntMeas(1);
    PowerMeasurementsIfFree(f);
  } else {
    l1s13_30SendSingleUplinkBlock(static_cast<u8>(-S10));
  }
  // 10. An expired extended-measurement countdown.
  if (g.nb_ext_meas != 0 && Due(p.Sleep[L1S_SLOT52_EXT_MEAS])) p.Sleep[L1S_SLOT52_EXT_MEAS] = OFF;
}

// ---- Page mode ---------------------------------------------------------------------------------

void l1s13_7SetNewPageMode() {
  t_pack_idle_52_local& p = P();
  const u8* pl_Message = l1s16_25SkipMacHeader(l1s10_Result().rxnbdecode.Data);
  if (!pl_Message) return;
  // Only a change into or out of mode 2 is reported, the mode in which PbcchFrame reads each PBCCH
  // block. Going from 0 to 1 is silent, and the value 3 leaves the mode as it is.
  switch (pl_Message[0] & 3) {
    case 0:
      if (p.PagingMode == 2) l1s9_13SendMpPagingModeInd(0);
      p.PagingMode = 0;
      return;
    case 1:
      if (p.PagingMode == 2) l1s9_13SendMpPagingModeInd(1);
      p.PagingMode = 1;
      return;
    case 2:
      if (p.PagingMode != 2) l1s9_13SendMpPagingModeInd(2);
      p.PagingMode = 2;
      return;
    default:
      return;
  }
}
