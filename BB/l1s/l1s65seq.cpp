// Packet transfer frame sequence: the 52-multiframe seen as two halves of
// six four-frame blocks, a PTCCH frame (12) and an idle frame (25). A
// block's first frame lays out its timeline, asks the uplink routine and
// the polls what to send and updates the DSP's allocation; every block
// frame orders its bursts in time order; the last one prepares the
// receive buffers the DSP writes the blocks into.
#include "din3gd.h"
#include "l1s.h"
#include "l1s16filter.h"
#include "l1s16psi.h"
#include "l1s11idle.h"
#include "l1t.h"
#include "rtkcore.h"

// Runs the work of one frame, chosen by t2, after stepping the neighbour BCCH and serving PBCCH
// counters. A block start fills ts_usage and then a table of function pointers indexed by slot
// position; the later frames of the block walk the same table and change just its BCCH and PBCCH
// entries. Orders to the DSP are followed by an expectation, by which the result handling
// recognises the answer. Positions, counters and buffers are shared through s_l1s_Lo.tran, while
// the global parameter records keep their content from one burst to the next.
t_dsp_TxGPRSParam s_l1s_TxGprs;
t_dsp_RxParam s_l1s_RxPower;
void (*pf_transfer_slot_act)();

namespace {

enum : u32 {
  GD_BCCH_STATE = 0x13410A00,
  GD_PBCCH_ACTION = 0x13410A01,
  GD_NO_BLOCK = 0x13410A02,  // non-blocking: no pool block for a received block
};
enum : u8 { NO_TS = 255, POOL_RX_BLOCK = 20, SLOTS = 8, MA_PDTCH = 33, BLOCKS = 4, MEAS_REPORT = 8,
            ACT_COUNT = 5, ACT_READ = 6, ACT_LAST = 7, ACT_NONE = 254, ARMED = 128, BURSTS_LEFT = 4 };
enum : u16 { NONE_PLANNED = 32767, FN_LAST = L1_FN_MOD - 1, MEAS_OFFSET = 375, NEIGH_GAP = 1250,
             BLK_NORMAL = 0x0400, BLK_DYN = 0x0B00, BLK_DYN_TEST = 0x0A00, BLK_AB8 = 0x8400,
             BLK_AB11 = 0xC400, BLK_USF_ONLY = 0x0800, BA_EMPTY = 0xFFFF };
enum : u8 { CODE_BA = 157, CODE_BA_LAST = 160, CODE_SERVING = 159, CODE_RX_FIRST = 162, CODE_RX_NEXT = 151,
            CODE_RX_FIRST_C0 = 163, CODE_RX_NEXT_C0 = 152, CODE_DMA = 153, CODE_BLOCK = 161, CODE_TX = 154 };

t_tran_local& T() { return s_l1s_Lo.tran; }
t_ts_attribute& A() { return s_l1s_Lo.tran.ts_attribute; }

// The expectation of a DSP order whose record starts with ProcId and
// QueueType.
template <typename R>
void Expect(u8 vp_Code, const R& r, int vp_Nibble = 0) {
  // Called after the order has been given, so that ProcId is the one of that order.
  t_dsp_RxParam p{};
  p.ProcId = r.ProcId;
  p.QueueType = r.QueueType;
  l1s66_14L1sExpect_N(vp_Code, &p, vp_Nibble);
}

void Defense(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

bool Even(u8 v) { return (v & 1) == 0; }
bool Transmitting() { return A().nbr_tx_ts != 0; }

// Step 1 of every frame: the neighbour BCCH's counter.
void NeighbourBcchState() {
  t_ncell_queue_var& n = T().ncell_queue_var;
  const u16 fn = s_l1s_Gl.fn_mod42432;
  switch (n.bcch_state) {
    case L1S_BCCH_DUE:
      // Arms one frame ahead of the action; frame 0 is preceded by FN_LAST, hence the second test.
      if (s32{n.bcch_act_fn} - fn == 1 || (n.bcch_act_fn == 0 && fn == FN_LAST)) {
        n.bcch_frame_cntr = ARMED;
        n.bcch_state = L1S_BCCH_ACT;
      }
      break;
    case L1S_BCCH_ACT:
      // For an action at frame 100 the counter is 128 at 99, 6 at 100, then 5, 4, 3. Values below
      // BURSTS_LEFT select the reception, so counted by this routine alone the four bursts fall in
      // frames 103 to 106. The step after 0 wraps to 255 and ends them.
      n.bcch_frame_cntr = fn == n.bcch_act_fn ? u8{6} : static_cast<u8>(n.bcch_frame_cntr - 1);
      break;
    case L1S_BCCH_DELAY:
      n.bcch_frame_cntr = NO_TS;
      n.bcch_state = L1S_NO_BCCH;
      break;
    case L1S_NO_BCCH:
      A().bcch_low_ts = A().bcch_high_ts = NO_TS;
      break;
    default:
      Defense(GD_BCCH_STATE);
  }
}

// Step 2 of every frame: the serving PBCCH's countdown.
void ServingPbcchAction() {
  t_scell_queue_var& s = T().scell_queue_var;
  const u8 f = s_l1s_Gl.first_slot, P = s_l1s_Gl.pbcch_ts;
  switch (s.pbcch_action) {
    case ACT_COUNT:
      // The slot is published near the end of the count, as a position relative to first_slot:
      // PBCCH slot 1 with first slot 3 is position 6.
      if (s.pbcch_act_fn > 3)
        s.pbcch_act_ts = NO_TS;
      else
        s.pbcch_act_ts = static_cast<u16>(P >= f ? P - f : P - f + SLOTS);
      // A count already at 0 reads now rather than wrapping.
      if (s.pbcch_act_fn) --s.pbcch_act_fn;
      if (s.pbcch_act_fn == 0) s.pbcch_action = ACT_READ;
      break;
    case ACT_READ:
      break;
    case ACT_LAST:
      s.pbcch_action = ACT_NONE;
      s.pbcch_act_fn = NONE_PLANNED;
      break;
    case ACT_NONE:
      A().pbcch_ts = NO_TS;
      s.pbcch_act_ts = NO_TS;
      if (s.pbcch_supressed) {
        s.pbcch_supressed = 0;
        s.pbcch_action = ACT_COUNT;
        // A negative distance becomes 0; converted directly it would turn into a huge unsigned
        // count.
        const s16 d = l1s16_22IdlePbcchDist();
        s.pbcch_act_fn = d > 0 ? static_cast<u32>(d) : 0u;
        // A slot number below first_slot lies in the window that opened one frame earlier, so the
        // count is one shorter.
        if (P < f && s.pbcch_act_fn) --s.pbcch_act_fn;
      }
      break;
    default:
      Defense(GD_PBCCH_ACTION);
  }
}

// The PDTCH carrier of this frame, for the receive and transmit orders.
void UpdateArfcn() {
  const t_ts_attribute& a = A();
  // Without slots or a hopping list, the carrier set last stays in both orders.
  if ((!a.nbr_rx_ts && !a.nbr_tx_ts) || !s_l1s_Gl.ma_list[MA_PDTCH]) return;
  const t_tran_local& t = T();
  const u16 f = l1s66_19CalcArfcn(s_l1s_Gl.ma_list[MA_PDTCH], t.pdtch_maio, t.pdtch_hsn);
  s_l1s_RxGprs.Freq = f;
  s_l1s_TxGprs.Freq = f;
}

// Step 3 of a block start: receptions that would clash with a
// transmission, a BCCH or PBCCH burst are dropped.
void CheckReceptions() {
  t_ts_attribute& a = A();
  a.low_rx = NO_TS;
  for (u8 p = 0; p < 4; ++p) {
    u8& c = a.ts_usage[p];
    if (!l1s_ReceiveUse(c)) continue;
    // The tests compare usage codes by size, so they depend on the numeric order of the L1S_TS_
    // values. Position 7 of the previous frame touches position 0, which is why a BCCH or PBCCH
    // there drops the reception.
    const bool vl_Drop = a.ts_usage[p + 1] <= L1S_TS_POLL || (p > 0 && a.ts_usage[p - 1] <= L1S_TS_PBCCH) ||
                         (p == 1 && a.bcch_high_ts == 0) ||
                         (p == 0 && (a.bcch_low_ts == 7 || a.bcch_high_ts == 7 || a.pbcch_ts == 7));
    if (vl_Drop) {
      c = L1S_TS_FREE;
      continue;
    }
    ++a.nbr_rx_ts;
    // Stays NO_TS when no reception is kept; otherwise it is where the receive entry goes in the
    // activity table.
    if (a.low_rx == NO_TS) a.low_rx = p;
  }
}

// A scratch area for the DSP's block transfer when the pools have no
// block: the block goes up as bad.
t_pdu_block s_Scratch;

// The last frame of a block: the buffers the DSP writes this block into.
void PrepareReceiveBuffers() {
  t_tran_local& t = T();
  t_ts_attribute& a = t.ts_attribute;
  if (!a.nbr_rx_ts) return;
  // This is the record whose frame number and first slot BlockStart stored under the same widx.
  // The flip at the end must therefore stay in the last frame of the block.
  t_pdu_received& b = t.rx_ptr[a.widx & 1];
  b.length = a.nbr_rx_ts;
  for (u8 k = 0; k < BLOCKS; ++k) {
    u32 vl_Addr = 0, vl_Dsp = 0;
    if (k < a.nbr_rx_ts) {
      vl_Addr = rtk_PtrToU32(RtkGetPoolMemory(POOL_RX_BLOCK));
      vl_Dsp = vl_Addr;
      // The DSP needs somewhere to write, so it gets the scratch area, while the record keeps
      // address 0.
      if (!vl_Addr) {
        l1t_GeneralDefense(DIN_GD_NON_BLOCKING, GD_NO_BLOCK);
        vl_Dsp = rtk_PtrToU32(&s_Scratch);
      }
    }
    b.pdu_down_array[k].pdu_down.pdu_block = vl_Addr;
    // Entries beyond the received slots get 0 on both sides, so no address of an earlier block is
    // left behind.
    s_l1s_RxGprs.BLK_adr[k] = vl_Dsp;
  }
  a.widx ^= 1;
}

void ConfirmPolls() {
  for (const t_tx_pdch_cnf& c : T().tx_pdch_cnf)
    if (c.sending == 1) l1s19_15PollingMpPackTxPDCHCnf(&c);
}

// The last frame of a block (3, 7, 11, 16, 20, 24).
void LastFrame(bool vp_PreIdle) {
  UpdateArfcn();
  ++T().burst_number;
  // Must come before the burst orders below: burst_number is 3 by now, and the receive order given
  // there carries the addresses stored here.
  PrepareReceiveBuffers();
  l1s65_21CalcMandMeasTs();
  l1s65_30ChronologicalHWLCalls();
  if (vp_PreIdle) l1s15_31NcellQueuePreIdleHWLCalls();
  ConfirmPolls();
}

void MiddleFrame() {
  UpdateArfcn();
  ++T().burst_number;
  l1s65_21CalcMandMeasTs();
  l1s65_30ChronologicalHWLCalls();
}

void BlockStart() {
  t_tran_local& t = T();
  t_ts_attribute& a = t.ts_attribute;
  t_seq_global& g = s_l1s_Gl;
  if (g.t2 == 4) l1s65_56TempMeas();
  a.nbr_tx_ts = a.nbr_rx_ts = 0;
  for (t_tx_pdch_cnf& c : t.tx_pdch_cnf) c.sending = 0;
  // The first eight positions start from the standing receive plan and the other eight start free.
  // BCCH, polls and uplink then claim theirs.
  for (u8 p = 0; p < SLOTS; ++p) {
    a.ts_usage[p] = a.basis_rx[p];
    a.ts_usage[p + SLOTS] = L1S_TS_FREE;
  }
  a.low_tx = a.basis_low_tx;
  a.high_tx = a.basis_high_tx;
  l1s15_26SetPbcchBcchAttributes();
  l1s19_9PurgeTBFDataQueue();
  l1s65_9PollingSeq();
  // Tests against BCCH, PBCCH and poll positions, so it has to follow the calls that set them.
  CheckReceptions();
  const u8 u = t.tbf_mode.uplink_action;
  if ((u == 0 || u == 2 || u == 4) && pf_transfer_ul) pf_transfer_ul();
  l1s15_16PurgeTxTimeslots();
  if (a.polling_cntr) l1s65_18TxPowerCoefficients();
  l1s65_6UpdateDspAllocation();
  g.tx_dma_proc_id = 0;
  const u8 w = a.widx & 1;
  a.RetRxBitFieldIndex[w] = 0;
  t.rx_fn[w] = g.fn_mod42432;
  t.rx_first_slot[w] = g.first_slot;
  // The new allocation goes out before the orders of burst 0, whose slots it describes.
  dsp13_1CtrlUpdateTSAllocation(&s_l1s_Update);
  Expect(t.exp_code_upd_alloc, s_l1s_Update);
  t.burst_number = 0;
  UpdateArfcn();
  l1s65_21CalcMandMeasTs();
  l1s65_29ChronologicalHWLCallsBurst0();
}

// Data blocks sent since the last confirmation (PTCCH and idle frames).
void ConfirmData() {
  t_pdu_transmitted& d = T().pdu_transmitted;
  if (!d.length) return;
  l1s19_5SendMpPackTxPDCHCnf(L1S_Q_TBF_DATA, L1S_Q_TBF_DATA, 0);
  // Zeroed so that the same blocks are not confirmed again in the next PTCCH or idle frame.
  d.length = 0;
}

void PtcchFrame() {
  t_tran_local& t = T();
  t_seq_global& g = s_l1s_Gl;
  l1s15_PtcchFrame();
  ConfirmData();
  l1s15_InterferenceStep(false);
  l1s65_55FoiHandling();
  --t.SleepMeas;
  const u8 m = t.fn_mod416_div26;
  // fn_mod416_div26 numbers the 26-frame halves 0 to 15, so this happens on one PTCCH frame in
  // eight.
  if (m == 0 || m == 8) l1s16_16ToiHandling();
  if ((m & 3) == 0 && g.nc_mode == 1) {
    --g.nc_rep_cnt;
    if (g.nc_rep_cnt <= 0) {
      g.nc_rep_cnt = g.nc_reporting_period_t;
      l1s9_23SendMpPackNC12MeasInd();
      // Keeps the two reports out of the same frame: SleepMeas goes from 0 back to 1, and the next
      // PTCCH frame brings it to 0 and sends the other one.
      if (t.SleepMeas <= 0) ++t.SleepMeas;
    }
  }
  if (t.SleepMeas <= 0) {
    l1s9_25SendMpPackMeasInd();
    t.SleepMeas = MEAS_REPORT;
  }
}

void IdleFrame() {
  t_tran_local& t = T();
  ConfirmData();
  l1s15_23NcellQueueIdleFrame();
  l1s15_InterferenceStep(true);
  s_l1s_Gl.FCH_search_active = 0;
  // Stepped in the last frame of the half, so frames 0 to 25 see the same number; 15 is followed
  // by 0.
  t.fn_mod416_div26 = static_cast<u8>((t.fn_mod416_div26 + 1) & 15);
}

// Calls the entries of the activity table in time order.
template <typename F>
void RunActivities(F vp_After) {
  for (void (*&e)() : A().activity) {
    // The measurement routine is a filler for free slots here. The callers order it themselves
    // after the walk.
    if (e == l1s65_15PowerMeasOnBaList || !e) continue;
    pf_transfer_slot_act = e;
    // True means the entry is to be dropped, or that vp_After has already run it.
    if (vp_After(e)) continue;
    e();
  }
}

// The BCCH and PBCCH entries follow their counters in the later frames.
void SetSideEntries() {
  t_ts_attribute& a = A();
  const t_tran_local& t = T();
  // Outside its four bursts the slot goes back to the filler, which RunActivities passes over.
  if (a.bcch_low_ts < SLOTS)
    a.activity[a.bcch_low_ts] =
        t.ncell_queue_var.bcch_frame_cntr < BURSTS_LEFT ? l1s15_20RxBcch : l1s65_15PowerMeasOnBaList;
  if (a.pbcch_ts < SLOTS)
    a.activity[a.pbcch_ts] =
        t.scell_queue_var.pbcch_action == ACT_READ ? l1s15_27RxPbcch : l1s65_15PowerMeasOnBaList;
}

bool NeighbourActive() { return s_l1s_Gl.FCH_search_active || s_l1s_Gl.ncell_SCH_active; }

// Frame 24: a transmission the neighbour search's start would overlap.
bool SkipTxForNeighbour() {
  const t_ts_attribute& a = A();
  // A high_tx of 8 or more, such as NO_TS, must stop here because it indexes the slot table below.
  if (s_l1s_Gl.t2 != 24 || !NeighbourActive() || a.high_tx >= SLOTS) return false;
  const s32 d = s32{s_l1s_Gl.neigh_qb} - a_l1s_TStoQB[a.high_tx];
  auto Tx = [](u8 c) { return c >= L1S_TS_POLL && c <= L1S_TS_DYN_TX; };
  // Both must hold: the search starts less than NEIGH_GAP after the last transmit slot begins, and
  // position 5 or 6 transmits.
  return d < NEIGH_GAP && (Tx(a.ts_usage[5]) || Tx(a.ts_usage[6]));
}

}  // namespace

void l1s65_55FoiHandling() {
  if (Even(T().fn_mod416_div26)) l1s6_4FoiHandling();
}

void l1s65_56TempMeas() {
  if (Even(T().fn_mod416_div26)) l1s6_23TempMeasOrder();
}

void l1s65_6UpdateDspAllocation() {
  t_tran_local& t = T();
  t_ts_attribute& a = t.ts_attribute;
  t_dsp_UpdateAllocation& u = s_l1s_Update;
  for (u8 p = 0; p <= 4; ++p) {
    const u8 c = a.ts_usage[p];
    // 1 asks for a block, 2 for the USF alone, 0 for nothing.
    u.BitField_Rx[p] = c == L1S_TS_CTRL_RX || c == L1S_TS_TBF_RX ? 1 : c == L1S_TS_USF_RX ? 2 : 0;
  }
  // BitField_Tx is indexed from position 3, so a smaller low_tx would run below the array. NO_TS
  // fails the upper bounds.
  const bool vl_Tx = a.low_tx >= 3 && a.low_tx < SLOTS && a.high_tx < SLOTS;
  if (vl_Tx)
    for (u8 p = a.low_tx; p <= a.high_tx; ++p) {
      // This word decides what BlkAdr holds: a block's address for the normal-burst forms, or the
      // access burst's own bits for the AB8 and AB11 forms.
      const u16 w = u.BitField_Tx[p - 3];
      t_pdu_up& b = a.tx_ptr[p];
      if (w == BLK_NORMAL || w == BLK_DYN || w == BLK_DYN_TEST) {
        const u8 c = a.ts_usage[p];
        u.BlkAdr[p - 3] =
            c == L1S_TS_FIXED_TX || c == L1S_TS_DYN_TX ? b.pdtch.p_data : rtk_PtrToU32(&b.pacch_nb.bsn);
      } else if (w == BLK_AB8) {
        u.BlkAdr[p - 3] = b.pacch_ab.data[0];
      } else if (w == BLK_AB11) {
        // Eleven bits, low byte first: data bytes 0x5A and 0xE0 give 0x75A.
        u.BlkAdr[p - 3] = b.pacch_ab.data[0] | u32{static_cast<u8>(b.pacch_ab.data[1] >> 5)} << 8;
      }
    }
  const u8 m = t.tbf_mode.mac_mode;
  if (vl_Tx && (m == 2 || m == 3)) {
    for (u8 k = static_cast<u8>(a.low_tx - 3); k <= a.high_tx - 3; ++k) {
      u16& w = u.BitField_Tx[k];
      // Bit 0x0800 goes with a reception on the same index. Without one 0x0B00 becomes 0x0300;
      // with one 0x0400 becomes 0x0C00.
      if (!u.BitField_Rx[k]) {
        if (w == BLK_DYN) w = 0x0300;
        else if (w == BLK_DYN_TEST) w = 0x0200;
      } else {
        if (w == BLK_NORMAL) w = 0x0C00;
        else if (w == BLK_AB8) w = 0x8C00;
        else if (w == BLK_AB11) w = 0xCC00;
      }
    }
  }
  // A slot that listens for the USF but has nothing to send still needs the USF bit in its
  // transmit word.
  if (m == 2 || m == 3)
    for (u8 k = 0; k < 4; ++k)
      if (u.BitField_Rx[k] == 2 && u.BitField_Tx[k] == 0) u.BitField_Tx[k] = BLK_USF_ONLY;
  if (!a.nbr_rx_ts && a.nbr_tx_ts) {
    const bool vl_Bcch = t.ncell_queue_var.bcch_frame_cntr < BURSTS_LEFT && a.bcch_low_ts <= a.low_tx;
    const bool vl_Pbcch = t.scell_queue_var.pbcch_action == ACT_READ && a.pbcch_ts <= a.low_tx;
    // Applies to a block that transmits without receiving, unless a BCCH or PBCCH burst is being
    // read at or before the first transmit position.
    if (!vl_Bcch && !vl_Pbcch) u.BitField_Rx[1] = 3;
  }
}

void l1s65_21CalcMandMeasTs() {
  t_tran_local& t = T();
  t_ts_attribute& a = t.ts_attribute;
  // Cleared first, so the early returns below leave the frame without a measurement.
  t.meas_possible_in_frame = 0;
  const u8 M = a.basis_mand_meas_ts;
  if (M >= SLOTS) return;
  if (a.pbcch_ts != NO_TS && a.pbcch_ts >= M) return;
  // A neighbour BCCH is no obstacle when none is planned, when its counter is outside the four
  // bursts, or when it ends before M. A high slot of 0 is not taken as ending before M.
  if (a.bcch_low_ts == NO_TS || t.ncell_queue_var.bcch_frame_cntr >= BURSTS_LEFT ||
      (a.bcch_high_ts < M && a.bcch_high_ts != 0)) {
    a.ts_usage[M] = L1S_TS_MEAS;
    t.meas_start = static_cast<s16>(a_l1s_TStoQB[M] + MEAS_OFFSET);
    t.meas_possible_in_frame = 1;
  }
}

void l1s65_15PowerMeasOnBaList() {
  t_tran_local& t = T();
  t_seq_global& g = s_l1s_Gl;
  if (!t.meas_possible_in_frame) return;
  t_dsp_RxParam& r = s_l1s_RxPower;
  r.EndReportingPeriod = 0;
  r.Start = t.meas_start;
  auto Serving = [&] {
    r.Freq = g.c0_arfcn;
    r.Agc = g.c0_agc;
    r.FreqBand = l1s8_FreqBand(r.Freq);
    dsp1_0CtrlPowerMeasure(&r);
    Expect(CODE_SERVING, r);
    --t.nbr_scell_meas;
  };
  const u8 N = g.ba_indexMax > L1_BA_MAX ? u8{L1_BA_MAX} : g.ba_indexMax;
  // The serving carrier goes first while samples are owed and pc_meas_chan is 0. Otherwise it gets
  // its turn when the BA list is empty.
  if (g.global_power_control_param.pc_meas_chan == 0 && t.nbr_scell_meas) return Serving();
  if (N) {
    // Guards against an index beyond the present length of the list.
    if (g.ba_index >= N) g.ba_index = 0;
    const u8 i = g.ba_index;
    r.Freq = g.BaFreq[i];
    r.Agc = g.BaAgc[i];
    r.FreqBand = l1s8_FreqBand(r.Freq);
    dsp1_0CtrlPowerMeasure(&r);
    bool vl_Wrapped = false;
    u8 j = i;
    // Takes at most N steps, so a list of empty entries still ends the loop. With N = 3 and index
    // 2 the step goes to 0, and the result is expected as CODE_BA_LAST.
    for (u8 n = 0; n < N; ++n) {
      if (++j >= N) j = 0, vl_Wrapped = true;
      if (g.BaFreq[j] != BA_EMPTY) break;
    }
    g.ba_index = j;
    Expect(vl_Wrapped ? CODE_BA_LAST : CODE_BA, r);
    return;
  }
  if (t.nbr_scell_meas) Serving();
}

void l1s65_17RxNormalBursts() {
  t_tran_local& t = T();
  t_seq_global& g = s_l1s_Gl;
  t_dsp_RxGPRSParam& r = s_l1s_RxGprs;
  const u8 n = t.ts_attribute.nbr_rx_ts;
  r.EndReportingPeriod = 0;
  r.BurstNumber = t.burst_number;
  r.FreqBand = t.pdtch_freq_band;
  const bool vl_C0 = r.Freq == g.c0_arfcn;
  if (vl_C0) {
    r.Agc = g.c0_agc;
  } else {
    s32 S = 0;
    const u8 m = n > SLOTS ? SLOTS : n;
    for (u8 k = 0; k < m; ++k) S += g.cn_multi_agc[k];
    // One order covers the receive slots and carries one gain, so the slots' gains are averaged:
    // -60 and -70 give -65.
    g.cn_agc = static_cast<s16>(m ? S / m : S);
    r.Agc = g.cn_agc;
  }
  dsp13_3CtrlRxGPRSNormalBurst(&r);
  Expect(vl_C0 ? CODE_RX_FIRST_C0 : CODE_RX_FIRST, r);
  // The single order is answered once per receive slot, so n expectations are queued in total.
  for (u8 k = 1; k < n; ++k) Expect(vl_C0 ? CODE_RX_NEXT_C0 : CODE_RX_NEXT, r);
}

void l1s65_28TxNormalBursts() {
  t_tran_local& t = T();
  t_dsp_TxGPRSParam& o = s_l1s_TxGprs;
  o.BurstNumber = t.burst_number;
  o.FreqBand = t.pdtch_freq_band;
  // Set at the first burst and kept in the record for the other three. NO_TS stands for no known
  // advance and is sent as 0.
  if (t.burst_number == 0) o.TimingAdvance = t.current_ta == NO_TS ? u8{0} : t.current_ta;
  dsp13_7CtrlTxGPRSNormalBurst(&o);
  // One expectation covers the block's four transmit orders; its ProcId is kept until the next
  // block start clears it.
  if (t.burst_number == 0) {
    Expect(CODE_TX, o);
    s_l1s_Gl.tx_dma_proc_id = o.ProcId;
  }
}

void l1s65_29ChronologicalHWLCallsBurst0() {
  t_tran_local& t = T();
  t_ts_attribute& a = t.ts_attribute;
  // The assignments below override one another where slots coincide: PBCCH wins over BCCH, and
  // BCCH over transmission and reception.
  for (void (*&e)() : a.activity) e = l1s65_15PowerMeasOnBaList;
  if (a.nbr_rx_ts && a.low_rx < SLOTS) a.activity[a.low_rx] = l1s65_17RxNormalBursts;
  if (a.nbr_tx_ts && a.low_tx < SLOTS) a.activity[a.low_tx] = l1s65_28TxNormalBursts;
  if (t.ncell_queue_var.bcch_frame_cntr < BURSTS_LEFT && a.bcch_low_ts < SLOTS)
    a.activity[a.bcch_low_ts] = l1s15_20RxBcch;
  if (t.scell_queue_var.pbcch_action == ACT_READ && a.pbcch_ts < SLOTS) a.activity[a.pbcch_ts] = l1s15_27RxPbcch;
  RunActivities([](void (*)()) { return false; });
  l1s65_15PowerMeasOnBaList();
}

void l1s65_30ChronologicalHWLCalls() {
  t_tran_local& t = T();
  SetSideEntries();
  const bool vl_Skip = SkipTxForNeighbour();
  RunActivities([&](void (*e)()) {
    if (e == l1s65_28TxNormalBursts) return vl_Skip;
    // At the last burst the results are expected in this order: a DMA code per receive slot, then
    // one block code. They follow the order itself, and returning true stops RunActivities from
    // giving it twice.
    if (e != l1s65_17RxNormalBursts || t.burst_number != 3) return false;
    e();
    for (u8 k = 0; k < t.ts_attribute.nbr_rx_ts; ++k) Expect(CODE_DMA, s_l1s_RxGprs, 2);
    Expect(CODE_BLOCK, s_l1s_RxGprs, 1);
    return true;
  });
  // Frame 24 gives up its measurement when a neighbour search or SCH read is active.
  if (!(s_l1s_Gl.t2 == 24 && NeighbourActive())) l1s65_15PowerMeasOnBaList();
}

void l1s65_10TranSeq() {
  t_tran_local& t = T();
  t_seq_global& g = s_l1s_Gl;
  // Both counters must step before the frame's own work, which reads them to place the BCCH and
  // PBCCH bursts.
  NeighbourBcchState();
  ServingPbcchAction();
  const u8 t2 = g.t2;
  // These two frames do not pass through BlockStart, which makes this call for the blocks.
  if (t2 == 12 || t2 == 25) l1s15_26SetPbcchBcchAttributes();
  switch (t2) {
    case 0: case 4: case 8: case 13: case 17: case 21:
      BlockStart();
      break;
    case 2: case 19:
      // With frame 11 this makes three serving-cell samples owed per 26 frames.
      ++t.nbr_scell_meas;
      [[fallthrough]];
    case 6: case 15:
      if (Transmitting()) l1s65_18TxPowerCoefficients();
      MiddleFrame();
      break;
    case 1: case 5: case 9: case 10: case 14: case 18: case 22: case 23:
      MiddleFrame();
      break;
    case 11:
      ++t.nbr_scell_meas;
      if (Transmitting()) l1s65_18TxPowerCoefficients();
      // In the half numbered tai, the first pair is set to pmax on slot ta_ts. This follows the
      // block's own coefficients, which would otherwise overwrite the pair in the shared record.
      if (t.fn_mod416_div26 == t.tai && t.ta_ts != NO_TS) {
        s_l1s_TxPower.PwrInd[0] = t.pmax;
        s_l1s_TxPower.PwrInd[1] = t.ta_ts;
        s_l1s_TxPower.TS_nb = 8;
        dsp7_2CtrlSetTxPower(&s_l1s_TxPower);
      }
      LastFrame(false);
      break;
    case 3: case 7: case 16: case 20:
      LastFrame(false);
      break;
    case 12:
      PtcchFrame();
      break;
    case 24:
      // The neighbour queue steps of this frame come before LastFrame, whose burst walk tests the
      // neighbour flags and neigh_qb to decide whether to skip the transmission.
      l1s58_14CheckHighPrioNcellQueue();
      if (Transmitting()) l1s65_18TxPowerCoefficients();
      UpdateArfcn();
      l1s15_22NcellQueuePreIdleFrame();
      LastFrame(true);
      break;
    case 25:
      IdleFrame();
      break;
    default:
      break;
  }
}
