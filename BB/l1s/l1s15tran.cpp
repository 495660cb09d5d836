// Packet transfer set-up: the request at the head of the mode FIFO becomes
// the transfer state: timeslot layout, timing advance and PTCCH, hopping
// list, uplink allocation routine and its starting time, and the DSP's
// packet transfer start.
#include "din3gd.h"
#include "l1s.h"
#include "l1s16filter.h"
#include "l1s16psi.h"
#include "l1s11idle.h"
#include "l1t.h"
#include "rtkcore.h"

// Turns a transfer request into the state that the frame steps run on. l1s15_0TranInit does the
// full set-up, and l1s65_41TranInitFast changes a running transfer or carries out a PDCH release.
// Both first find the slots in use and first_slot, then shift positions relative to it, and
// finally fill the DSP start record; that order matters, as the later steps read first_slot.
// pf_transfer_ul is left null when no uplink routine applies. l1s_TransferCnf reports the result
// and clears the release flag.
void (*pf_transfer_ul)();

namespace {

enum : u32 {
  GD_RING_4 = 0x130F0000,
  GD_RING_3 = 0x130F0001,
  GD_NO_SINGLE_BLOCK = 0x130F0003,
  GD_NO_SINGLE_BLOCK_FAST = 0x13412903,
  GD_FREQ_LIST = 0x13101201,  // non-blocking: a frequency list of no or more than 64 carriers
  GD_FREQ_POOL = 0x13101202,  // non-blocking: no pool block for a frequency list
};
enum : u8 { SLOT_PDTCH = 33, NO_TS = 255, RX_NONE = 255, INDEX_SEQ_2_4 = 208, INDEX_SEQ_3_5_6 = 210,
            INDEX_SEQ_LONG = 202, LIST_KEEP_1 = 254, LIST_KEEP_2 = 255 };
enum : u16 { NONE_PLANNED = 32767, T3180_BLOCKS = 250, NO_STARTING_TIME = 0xFFFF, LATE = 510 };
enum : s16 { AGC_FLOOR = -220 };

t_tran_local& T() { return s_l1s_Lo.tran; }
// Reads the head of the FIFO without a test, so both set-up routines need a queued request.
const t_pack_mode_transfer_req& Req() { return s_l1s_Fifo[L1S_Q_MODE].buf->pack_mode_transfer_req; }

// A TBF exists in that direction (2 keeps the previous one, 4 a single block).
bool Tbf(u8 vp_Action) { return vp_Action == 0 || vp_Action == 2 || vp_Action == 4; }

// Expect rings of queues 4 and 3 realigned at entry from another mode.
void RealignRings() {
  t_seq_global& g = s_l1s_Gl;
  // Moving the read index up to the write index discards the entries still waiting in the ring,
  // and the event is reported without blocking.
  if (g.rret[4] != g.wret[4]) {
    g.rret[4] = g.wret[4];
    l1t_GeneralDefense(DIN_GD_NON_BLOCKING, GD_RING_4);
  }
  if (g.rret[3] != g.wret[3]) {
    g.rret[3] = g.wret[3];
    l1t_GeneralDefense(DIN_GD_NON_BLOCKING, GD_RING_3);
  }
}

// The request's parameters (steps 5 and 6 of the set-up).
void CopyParameters(const t_pack_mode_transfer_req& r, u8 vp_Master) {
  t_tran_local& t = T();
  t_seq_global& g = s_l1s_Gl;
  // vp_Master 2 forces a new carrier list, while 1 lets an identical list stay in place.
  l1s16_18HoppingInit(SLOT_PDTCH, vp_Master, &r.freq_alloc);
  t.pdtch_maio = r.freq_alloc.maio;
  t.pdtch_hsn = r.freq_alloc.hsn;
  t.pdtch_freq_band = r.freq_alloc.freq_band;
  g.FreqBand = r.freq_alloc.freq_band;
  t.bts_dn_pwr_ctrl = r.bts_down_pwr_control;
  t.gamma = r.gamma;
  // alpha_table has 11 entries, so 10 is the highest usable index.
  t.alpha = r.alpha > 10 ? u8{10} : r.alpha;
  t.pmax = r.pmax;
  // Needs g.FreqBand, which is why the band is copied before this call.
  l1s6_26CheckGmskTxPowerRange(&t.pmax, g.FreqBand);
  t.access_burst_type = r.access_burst_type;
  t.tsc = r.tsc;
  t.int_meas_index = r.int_meas_index;
  t.tbf_mode.uplink_action = r.tbf_mode.uplink_action;
  // Action 2 continues the existing uplink TBF: its mode, allocation and starting time must not be
  // overwritten by the request's fields.
  if (r.tbf_mode.uplink_action != 2) {
    t.tbf_mode.mac_mode = r.tbf_mode.mac_mode;
    t.ul_fixed_alloc = r.ul_fixed_alloc;
    t.starting_time = r.starting_time;
    t.ul_dynamic_alloc = r.ul_dynamic_alloc;
    t.ul_ts_alloc = r.ul_ts_alloc;
    t.packet_ta.ul_ta_ts = r.packet_ta.ul_ta_ts;
    t.packet_ta.ul_tai = r.packet_ta.ul_tai;
  }
  t.tbf_mode.downlink_action = r.tbf_mode.downlink_action;
  if (r.tbf_mode.downlink_action != 2) {
    t.dl_meas_param = r.dl_meas_param;
    t.dl_ts_alloc = r.dl_ts_alloc;
    t.packet_ta.dl_ta_ts = r.packet_ta.dl_ta_ts;
    t.packet_ta.dl_tai = r.packet_ta.dl_tai;
  }
}

// A single uplink block is a one-block fixed allocation on the first
// uplink timeslot.
void SingleBlock() {
  t_tran_local& t = T();
  if (t.tbf_mode.uplink_action != 4) return;
  t.tbf_mode.mac_mode = 1;
  // Finds the first allocated slot. An empty bitmap ends at 8, which l1s15_13ComputeMultislotRxTx
  // turns into NO_TS.
  u8 d = 0;
  while (d < 8 && !(t.ul_ts_alloc.ts & a_l1s_TsBitmap[d])) ++d;
  t.ul_fixed_alloc.dl_control_timeslot = d;
  t.ul_fixed_alloc.ul_blockperiod = 0;
  t.ul_fixed_alloc.ul_allocation_bitmap_length = 1;
  // One block, so only the first bit of the bitmap is set, in line with the length of 1 above.
  t.ul_fixed_alloc.a[0] = 0x80;
}

// Positions relative to first_slot (step 16).
void Positions() {
  t_ts_attribute& a = T().ts_attribute;
  const u8 f = s_l1s_Gl.first_slot;
  // Uplink slot numbers run three slots behind downlink ones, hence the 3. With first_slot 2,
  // uplink slot 3 becomes position 4. Both callers recompute the basis values first, since a
  // second shift would be wrong.
  if (a.basis_low_tx != NO_TS) a.basis_low_tx = static_cast<u8>(a.basis_low_tx - f + 3);
  if (a.basis_high_tx != NO_TS) a.basis_high_tx = static_cast<u8>(a.basis_high_tx - f + 3);
  a.low_tx = a.basis_low_tx;
  a.high_tx = a.basis_high_tx;
  // The shift in place works because it reads at or ahead of the entry being written. With
  // first_slot 2, entry 0 takes old entry 2 and the last two become free.
  for (u8 i = 0; i < 8; ++i) a.basis_rx[i] = f + i < 8 ? a.basis_rx[f + i] : u8{L1S_TS_FREE};
  a.basis_mand_meas_ts = 6;
}

// Elapsed radio blocks of E frames, without division.
u16 ElapsedBlocks(u16 E) {
  u16 B = 0;
  // 208 frames hold 48 blocks and 13 frames hold 3. For E = 230, 48 blocks leave 22 frames, 13 of
  // them add 3, and the last 9 add 2, giving 53.
  while (E >= 208) {
    E = static_cast<u16>(E - 208);
    B = static_cast<u16>(B + 48);
  }
  const u16 al_Frames[] = {104, 52, 26, 13};
  const u16 al_Blocks[] = {24, 12, 6, 3};
  for (u32 k = 0; k < 4; ++k)
    if (E >= al_Frames[k]) {
      E = static_cast<u16>(E - al_Frames[k]);
      B = static_cast<u16>(B + al_Blocks[k]);
    }
  return static_cast<u16>(B + E / 4);
}

// The uplink routine, and a fixed allocation positioned at its starting
// time (vp_Now: the frame the times count from).
void UplinkRoutine(u16 vp_Now, u16 vp_ExecFrame, u32 vp_NoBlockCode, u8 vp_NoBlockLevel) {
  t_tran_local& t = T();
  // Cleared first, so that a request without an uplink TBF does not keep the routine of the
  // previous one.
  pf_transfer_ul = nullptr;
  if (!Tbf(t.tbf_mode.uplink_action)) return;
  const u8 m = t.tbf_mode.mac_mode;
  if (m == 2 || m == 3) {
    // In test mode 2 the pointer stays null even though a dynamic uplink exists.
    if (s_l1s_Gl.TestMode != 2) pf_transfer_ul = l1s15_5DynamicSeq;
    t.exp_code_upd_alloc = 170;
    return;
  }
  if (m != 1) return;
  t_ul_fixed_alloc& u = t.ul_fixed_alloc;
  const bool vl_Periods = u.ul_blockperiod != 0;
  pf_transfer_ul = vl_Periods ? l1s15_2FixedBlockPeriodSeq : l1s15_1FixedBlockSeq;
  // A continued TBF gets its routine again but keeps its place in the bitmap.
  if (t.tbf_mode.uplink_action == 2) return;
  t_fixed_alloc_var& v = t.fixed_alloc_var;
  u8 L = u.ul_allocation_bitmap_length;
  // Limits the length to the bits that the bitmap array holds, so the index derived from it stays
  // inside.
  if (L > 8 * sizeof u.a) L = u.ul_allocation_bitmap_length = 8 * sizeof u.a;
  if (vl_Periods) {
    // With block periods the bitmap is walked from its last bit. L = 10 gives bit 9: mask 0x40 in
    // byte 1.
    v.mask = static_cast<u8>(0x80 >> ((L + 7) & 7));
    v.bitmap_index = static_cast<u8>(L ? (L - 1) >> 3 : 0);
  } else {
    v.mask = 0x80;
    v.bitmap_index = 0;
  }
  // F counts frames until the starting time and E frames since it, both modulo L1_FN_MOD. A start
  // 10 frames ago gives E = 10 and a very large F, so F above 510 is taken as already passed.
  const u16 F = static_cast<u16>((t.starting_time + L1_FN_MOD - vp_Now % L1_FN_MOD) % L1_FN_MOD);
  const u16 E = static_cast<u16>((vp_Now % L1_FN_MOD + L1_FN_MOD - t.starting_time % L1_FN_MOD) % L1_FN_MOD);
  if (t.tbf_mode.uplink_action == 4) {
    t_pack_tx_PDCH_req* pl_Msg = l1s69_1CheckRlcQueues(L1S_Q_CTRL_MSG);
    // A single block carries a queued control message. If there is none, the caller's own code and
    // level are reported.
    if (!pl_Msg) {
      l1t_GeneralDefense(vp_NoBlockLevel, vp_NoBlockCode);
    } else if (t.starting_time != NO_STARTING_TIME && F > LATE) {
      // The block's time has passed, so its message is rejected and removed, and the zero length
      // leaves nothing to send.
      l1s19_8SendMpPackTxPDCHRej(pl_Msg, L1S_REJ_MISSED);
      l1s19_2QueueHandled(L1S_Q_CTRL_MSG);
      u.ul_allocation_bitmap_length = L = 0;
    }
  }
  v.remaining_alloc = L;
  // Without a starting time the uplink is switched on at once, counted from the execution frame.
  if (t.starting_time == NO_STARTING_TIME) {
    v.ul_tbf_switch_on = 1;
    v.first_alloc_fn = vp_ExecFrame;
  } else {
    v.first_alloc_fn = t.starting_time;
    if (F > LATE) {
      v.ul_tbf_switch_on = 1;
      const u16 B = ElapsedBlocks(E);
      if (!vl_Periods) {
        // Each elapsed block has used one bit per uplink slot. With 2 slots, E = 10 and L = 12, 2
        // blocks make n = 4: 8 bits remain, starting at mask 0x08 in byte 0.
        const u32 n = u32{t.ts_attribute.nbr_tx_ts} * B;
        if (n > L) {
          v.remaining_alloc = 0;
        } else {
          v.remaining_alloc = static_cast<u8>(L - n);
          v.mask = static_cast<u8>(0x80 >> (n & 7));
          v.bitmap_index = static_cast<u8>(n >> 3);
        }
      } else if (B >= L) {
        v.remaining_alloc = 0;
        v.mask = 0x80;
        v.bitmap_index = 0;
      } else {
        // Here one bit stands for a block period, whatever the slot count. With L = 10 and B = 3,
        // 7 remain and the walk resumes at bit 6, mask 0x02 in byte 0.
        v.remaining_alloc = static_cast<u8>(L - B);
        v.mask = static_cast<u8>(0x80 >> ((v.remaining_alloc - 1) & 7));
        v.bitmap_index = static_cast<u8>((v.remaining_alloc - 1) >> 3);
      }
    }
  }
  v.alloc_length = u.ul_allocation_bitmap_length;
}

// The access-burst, power and interference records and the DSP's packet
// transfer start (steps 20 and 21).
void StartRecords(u8 vp_Bsic) {
  t_tran_local& t = T();
  t_seq_global& g = s_l1s_Gl;
  s_l1s_Ra.Bsic = vp_Bsic;
  s_l1s_Ra.BurstNumber = 0;
  s_l1s_Ra.RachData = t.access_burst_type ? 0x7FF : 0x7F;
  s_l1s_Ra.ChannelMode = 2;
  s_l1s_Ra.FreqBand = g.FreqBand;
  s_l1s_Ra.AccessType = t.access_burst_type;
  s_l1s_TxPower.FreqBand = g.FreqBand;
  s_l1s_Int.FreqBand = g.FreqBand;
  s_l1s_Int.Start = 0;
  s_l1s_Int.EndReportingPeriod = 0;
  // Four slots from first_slot, or fewer at the end of the frame: first_slot 6 leaves 2.
  s_l1s_Int.TS_Inter = g.first_slot + 4 <= 8 ? u8{4} : static_cast<u8>(8 - g.first_slot);
  t_dsp_StartPacketTransfer& o = s_l1s_StartPdtch;
  o = {};
  o.Ttb = 1;
  o.USF_granularity = t.ul_dynamic_alloc.uplink_granularity;
  const u8 m = t.tbf_mode.mac_mode;
  if (m >= 1 && m <= 3) {
    o.TransferMode = m;
  } else {
    // A mac_mode outside 1 to 3, as without an uplink, starts the DSP in mode 1 without USF
    // granularity.
    o.TransferMode = 1;
    o.USF_granularity = 0;
  }
  const u8 u = t.tbf_mode.uplink_action;
  if ((u == 0 || u == 2) && (m == 2 || m == 3))
    for (u8 ts = 0; ts < 8 && o.TS_USFNb < 4; ++ts) {
      if (!(t.ul_ts_alloc.ts & a_l1s_TsBitmap[ts])) continue;
      // Entries are pairs of USF and slot relative to first_slot. With first_slot 2 and slots 2
      // and 3 allocated, the slots stored are 0 and 1. The loop stops after four pairs.
      o.USF[2 * o.TS_USFNb] = t.ul_dynamic_alloc.usf_ts[ts];
      o.USF[2 * o.TS_USFNb + 1] = static_cast<u8>(ts - g.first_slot);
      ++o.TS_USFNb;
    }
  dsp6_6CtrlStartPDTCH(&o);
}

void TimelineReset() {
  t_tran_local& t = T();
  t_ts_attribute& a = t.ts_attribute;
  t_seq_global& g = s_l1s_Gl;
  // 8 means that no slot has been found yet.
  g.first_slot = 8;
  g.ts_first_usf_match = NO_TS;
  g.tx_dma_proc_id = 0;
  a.nbr_tx_ts = 0;
  a.widx = 0;
  t.ridx = 0;
  t.rx_ts_granted[0] = t.rx_ts_granted[1] = RX_NONE;
  // For ts_available the value 255 is a bitmap with all eight slots allowed, not a missing slot.
  a.basis_low_tx = a.basis_high_tx = a.ts_available = NO_TS;
  a.RetRxBitFieldIndex[0] = a.RetRxBitFieldIndex[1] = 0;
  // Nothing is ordered until the first block start.
  t.dyn_alloc_var = {};
  a.nbr_rx_ts = 0;
  a.low_rx = NO_TS;
  for (void (*&e)() : a.activity) e = l1s65_15PowerMeasOnBaList;
  for (u8 i = 0; i < 8; ++i) {
    a.ts_usage[i] = a.basis_rx[i] = L1S_TS_FREE;
    s_l1s_Update.BitField_Rx[i] = 0;
    s_l1s_Update.BitField_Tx[i] = 0;
    t.PwrInd_old[i] = 0;
  }
  t.TS_nb_old = 0;
}

void ResetAllocationProgress() {
  t_tran_local& t = T();
  // The starting frame survives the reset; UplinkRoutine sets it again only for a new fixed
  // allocation.
  const u16 vl_First = t.fixed_alloc_var.first_alloc_fn;
  t.fixed_alloc_var = {};
  t.fixed_alloc_var.first_alloc_fn = vl_First;
  t.t3180 = T3180_BLOCKS;
}

}  // namespace

t_dsp_StartPacketTransfer s_l1s_StartPdtch;
t_dsp_UpdateAllocation s_l1s_Update;
t_dsp_CtrlSetPower s_l1s_TxPower;
t_dsp_InterfParam s_l1s_Int;
t_dsp_RxGPRSParam s_l1s_RxGprs;

// Finds the slot that contains the quarter bit: 1000 gives 1. Values from 4375 upwards give 7, so
// the result can index an eight-slot table.
u8 l1s15_11CalcTs(u16 qb) {
  u8 t = 0;
  while (t < 7 && qb >= a_l1s_TStoQB[t + 1]) ++t;
  return t;
}

void l1s15_14CalcReducedAgc() {
  t_seq_global& g = s_l1s_Gl;
  // The mask rounds the Pb offset down to a multiple of 8: Pb 3 gives 12, which becomes 8. The
  // result is not allowed below -220.
  const s32 v = g.c0_agc - (a_l1s_PbMap[g.global_power_control_param.pb & 15] & ~7);
  g.cr_agc = static_cast<s16>(v < AGC_FLOOR ? AGC_FLOOR : v);
}

// Marks the receive slots and finds the transmit range. nbr_tx_ts is counted up and basis_low_tx
// only set when empty, so callers reset both beforehand.
void l1s15_13ComputeMultislotRxTx(u8 vp_UpdateFirstSlot) {
  t_tran_local& t = T();
  t_ts_attribute& a = t.ts_attribute;
  t_seq_global& g = s_l1s_Gl;
  for (u8& d : g.dl_ts_alloc) d = 0;
  u8 vl_UlFirst = 8, vl_DlFirst = 8;
  if (Tbf(t.tbf_mode.uplink_action)) {
    u8& D = t.ul_fixed_alloc.dl_control_timeslot;
    bool vl_CtrlRx = false;
    // The control slot counts only for a fixed allocation and if it is available. D is a
    // reference, so NO_TS is written back into the allocation.
    if (t.tbf_mode.mac_mode != 1 || D > 7 || !(a.ts_available & a_l1s_TsBitmap[D])) {
      D = NO_TS;
    } else {
      a.basis_rx[D] = L1S_TS_CTRL_RX;
      g.dl_ts_alloc[D] = 1;
      // Once a continued fixed allocation is used up, the control slot alone does not suffice, and
      // the allocated uplink slots are listened to as well.
      vl_CtrlRx = t.tbf_mode.uplink_action != 2 || t.fixed_alloc_var.remaining_alloc != 0;
    }
    for (u8 ts = 0; ts < 8; ++ts) {
      if (!(t.ul_ts_alloc.ts & a_l1s_TsBitmap[ts])) continue;
      if (t.tbf_mode.mac_mode != 1) {
        a.basis_rx[ts] = L1S_TS_USF_RX;
        g.dl_ts_alloc[ts] = 1;
      } else if (!vl_CtrlRx) {
        a.basis_rx[ts] = L1S_TS_CTRL_RX;
        g.dl_ts_alloc[ts] = 1;
      }
      ++a.nbr_tx_ts;
      if (a.basis_low_tx == NO_TS) a.basis_low_tx = ts;
      a.basis_high_tx = ts;
    }
    vl_UlFirst = a.basis_low_tx == NO_TS ? u8{8} : a.basis_low_tx;
    if (D < vl_UlFirst) vl_UlFirst = D;
  }
  if (Tbf(t.tbf_mode.downlink_action)) {
    // Going downwards, the first hit is the highest slot and the last one the lowest. Downlink TBF
    // marks replace control or USF marks in the same slot.
    for (s8 ts = 7; ts >= 0; --ts) {
      if (!(t.dl_ts_alloc.ts & a_l1s_TsBitmap[ts])) continue;
      g.dl_ts_alloc[ts] = 1;
      a.basis_rx[ts] = L1S_TS_TBF_RX;
      if (vl_DlFirst == 8) a.high_rx = static_cast<u8>(ts);
      vl_DlFirst = static_cast<u8>(ts);
    }
  }
  // A release passes 0, so positions stay relative to the same first slot even if the lowest slot
  // has gone.
  if (vp_UpdateFirstSlot) g.first_slot = vl_UlFirst < vl_DlFirst ? vl_UlFirst : vl_DlFirst;
}

void l1s16_21TaHandling() {
  t_tran_local& t = T();
  // 127 leaves the current timing advance alone, 255 is passed through, and other values are
  // limited to 63.
  if (t.packet_ta.ta == 127) return;
  t.current_ta = t.packet_ta.ta == 255 ? u8{255} : (t.packet_ta.ta > 63 ? u8{63} : t.packet_ta.ta);
}

void l1s16_8UpdateTaParameters() {
  t_tran_local& t = T();
  const u8 f = s_l1s_Gl.first_slot;
  const u8 d = t.tbf_mode.downlink_action;
  u8 vl_Tai, vl_Ts;
  // The uplink's values are used only if the downlink action is neither 0 nor 4 and the uplink is
  // not just continued.
  if (d != 0 && d != 4 && t.tbf_mode.uplink_action != 2) {
    vl_Tai = t.packet_ta.ul_tai;
    vl_Ts = t.packet_ta.ul_ta_ts;
  } else {
    vl_Tai = t.packet_ta.dl_tai;
    vl_Ts = t.packet_ta.dl_ta_ts;
  }
  t.tai = vl_Tai;
  // A slot below first_slot wraps to a large number, which fails the tests for ta_ts below 8.
  t.ta_ts = vl_Ts == NO_TS ? u8{NO_TS} : static_cast<u8>(vl_Ts - f);
  s_l1s_Ra.Start = t.ta_ts + 3u < 8 ? static_cast<s16>(a_l1s_TStoQB[t.ta_ts + 3]) : s16{0};
  // The downlink block starts at the next group of four: index 5 gives 8, and 13 gives 16, which
  // wraps to 0.
  t.dl_ptcch_blk = vl_Tai == NO_TS ? u8{NO_TS} : static_cast<u8>(((vl_Tai & ~3) + 4) & 15);
  t.ptcch_burst_number = NO_TS;
}

void l1s16_18HoppingInit(u8 vp_ma_idx, u8 vp_is_master, const t_freq_alloc* pp_freq_alloc) {
  t_seq_global& g = s_l1s_Gl;
  const u8 N = pp_freq_alloc->nb_freq;
  // 254 and 255 mean that the stored list stays in use, so they are caught before the size check
  // would report them.
  if (vp_ma_idx >= L1S_NB_MA_LISTS || N == LIST_KEEP_1 || N == LIST_KEEP_2) return;
  if (N > 1 && N <= L1_MA_MAX) l1s6_RequestHsn(pp_freq_alloc->hsn);  // the frame calculation takes its six bits
  // A list the 64-entry record cannot hold is refused; the old one stays.
  if (N == 0 || N > L1_MA_MAX) {
    l1t_GeneralDefense(DIN_GD_NON_BLOCKING, GD_FREQ_LIST);
    return;
  }
  t_ma_list*& l = g.ma_list[vp_ma_idx];
  bool vl_Same = l && vp_is_master != 2 && l->nb_freq == N;
  for (u8 i = 0; vl_Same && i < N; ++i) vl_Same = l->arfcn[i] == pp_freq_alloc->arfcn[i];
  if (!vl_Same) {
    if (l) RtkReleaseMemory(l);
    // The old list is already released here. If no block is free, the entry stays null, which the
    // PTCCH and interference steps test before using it.
    l = static_cast<t_ma_list*>(RtkGetMemory(sizeof(t_ma_list)));
    if (!l) {
      l1t_GeneralDefense(DIN_GD_NON_BLOCKING, GD_FREQ_POOL);
      return;
    }
    l->nb_freq = N;
    l->twoNbinLessOne = l1s6_TwoNbinLessOne(N);
    for (u8 i = 0; i < L1_MA_MAX; ++i) l->arfcn[i] = i < N ? pp_freq_alloc->arfcn[i] : u16{0};
  }
  if (vp_is_master == 0 || N == 1) return;
  // The index table: entry i is i mod N wherever the permutation can reach
  // (k < 2^NBIN + 64), so the table and the plain formula agree.
  const u32 vl_Entries = N <= 6 ? ((N == 2 || N == 4) ? u32{INDEX_SEQ_2_4} : u32{INDEX_SEQ_3_5_6})
                                : u32{INDEX_SEQ_LONG} + N;
  // With 10 carriers, 212 entries are filled and entry 23 holds 3. The second bound keeps the loop
  // inside the table.
  for (u32 i = 0; i < vl_Entries && i < L1S_MA_TABLE; ++i) g.ma[i] = static_cast<u16>(i % N);
  g.ma_length = N;
  g.ma_is_index = 1;
}

// Returns 0 for a block to keep and 2 for a missing one or one with another TFI.
u8 l1s15_12TfiFilter(u8 vp_Block) {
  const t_tran_local& t = T();
  const u32 vl_Addr = t.rx_ptr[t.ridx & 1].pdu_down_array[vp_Block & 3].pdu_down.pdu_block;
  if (!vl_Addr) return 2;
  const t_pdu_block* b = rtk_U32ToPtr<const t_pdu_block>(vl_Addr);
  const u8 vl_Type = b->data[0] >> 6;
  // Types 1 and 2 are control blocks and pass without a TFI check. Otherwise bits 1 to 5 of the
  // second byte are compared: 0x0A holds TFI 5.
  if (vl_Type == 1 || vl_Type == 2) return 0;
  return ((b->data[1] >> 1) & 0x1F) == t.tfi ? 0 : 2;
}

void l1s15_0TranInit() {
  t_tran_local& t = T();
  t_seq_global& g = s_l1s_Gl;
  const t_pack_mode_transfer_req& r = Req();
  const u8 vl_Last = t.last_mode;  // set by the mode queue
  const bool vl_Again = vl_Last == L1S_MODE_TRANSFER;
  g.rxqual = g.nr_rxqual = 0;
  if (!vl_Again) RealignRings();
  g.fn_mod42432 = r.gsm_time.fn_mod42432;
  g.fn = static_cast<s32>(L1_FN_MOD) * r.gsm_time.fn_div42432 + r.gsm_time.fn_mod42432;
  l1s6_14SetT123();
  l1s18_4ContMeasure(vl_Last, L1S_MODE_TRANSFER);
  t.tlli = r.tlli;
  // The TLLI does not start on a byte boundary: its upper 26 bits go into this word and its lower
  // 6 into the top of byte 8, whose last two bits are set.
  rtk_PutBe32(a_l1s_DummyControlBlock + 4, (r.tlli >> 6) | 0x0C000000u);
  a_l1s_DummyControlBlock[8] = static_cast<u8>(((r.tlli << 2) | 3) & 0xFF);
  if (!vl_Again || r.packet_ta.ta != 255) {
    t.packet_ta.ta = r.packet_ta.ta;
    l1s16_21TaHandling();
  }
  CopyParameters(r, vl_Again ? 1 : 2);
  // Confirmations for the previous transfer's blocks must go out before the records are cleared
  // below.
  if (vl_Again) {
    for (u8 k = 0; k < 2; ++k)
      if (t.tx_pdch_cnf[k].sending == 1) l1s19_15PollingMpPackTxPDCHCnf(&t.tx_pdch_cnf[k]);
    if (t.pdu_transmitted.length) l1s19_5SendMpPackTxPDCHCnf(L1S_Q_TBF_DATA, L1S_Q_TBF_DATA, 0);
  }
  for (t_tx_pdch_cnf& c : t.tx_pdch_cnf) c.sending = 0;
  t.pdu_transmitted.length = 0;
  TimelineReset();
  SingleBlock();
  l1s15_13ComputeMultislotRxTx(1);
  t.msclass_result = 0;
  t.fn_mod416_div26 = static_cast<u8>((g.fn / 26) & 15);
  // In the last frame of a 26-frame group the index is moved on, as the transfer begins in the
  // next frame. Frame 51 gives 1, corrected to 2.
  if (g.t2 == 25) t.fn_mod416_div26 = static_cast<u8>((t.fn_mod416_div26 + 1) & 15);
  g.nc_rep_cnt = g.nc_reporting_period_t;
  if (vl_Last < L1S_MODE_PACK_IDLE_51) {
    if (g.ba_index >= L1_BA_MAX) g.ba_index = 0;
    g.dsp_read_ba_index = g.ba_index;
    g.GprsNeighPowerFieldIndex = 0;
    l1s16_31ResetNcellPower51();
    for (s16& p : g.BcchPower) p = static_cast<s16>(L1S_EMPTY_SAMPLE);
    g.NbBcchPower = g.IndexBcchPower = 0;
    if (g.nc_mode != 0)
      for (u8 i = 0; i < L1_BA_MAX; ++i) g.NbNcPower[i] = 0, g.NcPower[i] = 0;
  }
  if (!vl_Again) {
    l1s19_10InitAckNackQueues();
    l1s6_13FoiReset(1);
    v_l1s_FoiStabilized = 0;
    g.TestMode = 0;
  }
  g.mode = L1S_MODE_TRANSFER;
  l1s15_14CalcReducedAgc();
  // 255 means no P0 and gives no reduction. P0 = 5 gives 10 here and lowers the gains below by 20.
  g.p0_dB = t.bts_dn_pwr_ctrl.p0 == 255 ? u16{0} : static_cast<u16>(2 * t.bts_dn_pwr_ctrl.p0);
  for (s16& a : g.cn_multi_agc) a = static_cast<s16>(g.c0_agc - 2 * g.p0_dB);
  if (t.tbf_mode.uplink_action != 2) ResetAllocationProgress();
  g.neigh_power = 4095;
  t.ncell_queue_var = {L1S_NO_BCCH, 0, 4095, 0, 0, 0, 255, 0};
  t.scell_queue_var = {NONE_PLANNED, 0, 254, 0};
  t.last_dl_TBF_queue = L1S_Q_DL_ACK_NACK;
  t.dl_ack_nack_cntr = 2;
  t.scell_meas_cntr = 0;
  t_ts_attribute& a = t.ts_attribute;
  a.poll_att[0].polling_ts = a.poll_att[1].polling_ts = NO_TS;
  a.pbcch_ts = a.bcch_low_ts = a.bcch_high_ts = NO_TS;
  a.release_flag = 0;
  t.nbr_scell_meas = 0;
  l1s16_8UpdateTaParameters();
  t.tfi = Tbf(t.tbf_mode.downlink_action) ? t.dl_ts_alloc.tfi : u8{255};
  Positions();
  t.exp_code_upd_alloc = 150;
  // The full set-up counts from the next frame, whereas l1s65_41TranInitFast counts from the
  // current one.
  UplinkRoutine(static_cast<u16>((g.fn_mod42432 + 1) % L1_FN_MOD), r.exec_time.tdma_frame, GD_NO_SINGLE_BLOCK,
                DIN_GD_NON_BLOCKING);
  l1s16_0InitCFilter(g.c0_arfcn);
  l1s16_4InitGammaFilter(g.c0_arfcn);
  l1s16_7InitSignVar();
  l1s16_11InitQualityReport();
  l1s16_15InitToi(g.c0_arfcn);
  t_scell_queue_var& p = t.scell_queue_var;
  if (vl_Again) {
    const u8 d = g.psi_to_decode.psi_to_decode;
    if (d == 2 || d == 3)
      p.pbcch_act_fn = l1s16_20IdleSetPbcch(&g.psi_to_decode);
    else
      p.pbcch_act_fn = l1s16_23SynchronizeHrLrPsi(g.psi_to_decode.period_start & 1 ? g.fn : g.fn + 6240);
  } else {
    g.psi_to_decode.psi_to_decode = 3;
  }
  if (p.pbcch_act_fn != NONE_PLANNED) {
    p.pbcch_action = 5;
    // A PBCCH slot below first_slot is read from the previous frame on, so the distance shrinks by
    // 2, but stops at 0: 5 becomes 3, and 1 becomes 0.
    if (g.pbcch_ts < g.first_slot && --p.pbcch_act_fn != 0) --p.pbcch_act_fn;
  } else {
    p.pbcch_action = 254;
  }
  StartRecords(r.bsic);
  s_l1s_Update.Bsic = r.bsic;
  s_l1s_Update.Tsc = t.tsc;
  if (a.nbr_tx_ts) l1s65_18TxPowerCoefficients();
  t.qb = r.exec_time.qb;
}

void l1s65_41TranInitFast() {
  t_tran_local& t = T();
  t_seq_global& g = s_l1s_Gl;
  const t_pack_mode_transfer_req& r = Req();
  t_ts_attribute& a = t.ts_attribute;
  g.rxqual = g.nr_rxqual = 0;
  // A set release_flag means that slots are being taken away, so the request's allocation is not
  // copied.
  const bool vl_New = a.release_flag == 0;
  if (vl_New) {
    if (r.packet_ta.ta != 255) {
      t.packet_ta.ta = r.packet_ta.ta;
      l1s16_21TaHandling();
    }
    CopyParameters(r, 1);
    s_l1s_Update.Bsic = r.bsic;
    s_l1s_Update.Tsc = r.tsc;
    SingleBlock();
    if (t.tbf_mode.uplink_action != 2) ResetAllocationProgress();
    if (t.tbf_mode.downlink_action != 2) {
      t.last_dl_TBF_queue = L1S_Q_DL_ACK_NACK;
      t.dl_ack_nack_cntr = 2;
    }
    t.tfi = Tbf(t.tbf_mode.downlink_action) ? t.dl_ts_alloc.tfi : u8{255};
  }
  a.nbr_tx_ts = 0;
  a.basis_low_tx = a.basis_high_tx = NO_TS;
  for (u8 i = 0; i < 8; ++i) {
    a.basis_rx[i] = L1S_TS_FREE;
    t.PwrInd_old[i] = 0;
  }
  t.TS_nb_old = 0;
  if (vl_New) {
    g.first_slot = 8;
    a.ts_available = NO_TS;
    l1s15_13ComputeMultislotRxTx(1);
  } else {
    // Only slots still available remain. first_slot is kept, so the transfer's time base does not
    // move.
    t.ul_ts_alloc.ts &= a.ts_available;
    t.dl_ts_alloc.ts &= a.ts_available;
    l1s15_13ComputeMultislotRxTx(0);
  }
  t.msclass_result = 0;
  l1s16_8UpdateTaParameters();
  Positions();
  if (vl_New) {
    t.exp_code_upd_alloc = 150;
    UplinkRoutine(g.fn_mod42432, r.exec_time.tdma_frame, GD_NO_SINGLE_BLOCK_FAST, DIN_GD_BLOCKING);
  }
  // A PDCH release's order carries no BSIC: the transfer's stays.
  StartRecords(vl_New ? r.bsic : s_l1s_Update.Bsic);
  if (a.nbr_tx_ts) l1s65_18TxPowerCoefficients();
  // Zero after a release, so no quarter-bit offset remains for a later adjustment.
  t.qb = vl_New ? r.exec_time.qb : u16{0};
}

void l1s_TransferCnf() {
  t_tran_local& t = T();
  if (t.ts_attribute.release_flag == 0) {
    // An offset of zero needs no adjustment. When there is one, it is applied before the
    // confirmation is sent.
    if (t.qb) dsp7_3CtrlAdjustToi(static_cast<s16>(t.qb));
    l1s9_33SendModeTransferCnf(t.msclass_result);
  } else {
    // Clearing the flag makes the next fast set-up count as a new allocation again.
    t.ts_attribute.release_flag = 0;
    l1s9_1SendCnfMsg(MP_pack_PDCH_release_cnf);
  }
}

void l1s_TransferReleaseRxBlocks() {
  for (t_pdu_received& b : T().rx_ptr)
    for (t_pdu_down_array& e : b.pdu_down_array) {
      if (e.pdu_down.pdu_block) RtkReleaseMemory(rtk_U32ToPtr<void>(e.pdu_down.pdu_block));
      // The zero marks the entry as empty, so a second call does not release the block twice and
      // l1s15_12TfiFilter returns 2 for it.
      e.pdu_down.pdu_block = 0;
    }
}
