// Packet measurement filters: the C value, the interference level per
// timeslot and carrier set, the signal variance, the channel quality report
// written into uplink control blocks, and the multislot timing offset.
// Levels are half dB clamped to -220..100, kept as 10000 x (level + 220).
#include "din3gd.h"
#include "l1s16filter.h"
#include "l1s11idle.h"
#include "l1t.h"
#include "trace.h"

// Turns received power samples into running averages and packs them into a report. Samples are
// clamped, scaled and gathered per block in s_l1s_Gl.c_algo or per carrier set and timeslot in
// s_l1s_Gl.int_meas, then Towards moves the averages. The init functions pick the divisors and
// decide whether an old average survives; they compare the new carrier with c0_arfcn, which must
// still hold the old one. l1s16_12FormatQualityReport reads both averages and needs the bit layout
// from l1s16_11InitQualityReport. The timing offset part keeps its own sums and counts.
u8 v_l1s_tmp_cval_cnt;
t_l1s_TranInterf s_l1s_TranInterf;

namespace {

enum : u32 { GD_SLOT_OCCUPIED = 0x13100300, GD_SLOT_INDEX = 0x13100301, GD_TOI_MODE = 0x13100F00,
             GD_NO_ROOM = 0x13100C01, GD_SETS = 0x13100302 };
enum : u32 { SCALE = 10000, OFFSET = 2200000 };
enum : s16 { LEVEL_MIN = -220, LEVEL_MAX = 100 };
enum : u8 { TRACE_PROCESS = 89, TRACE_CN = 0x2A, TRACE_TOI = 0x2B, MIN_FORGET = 5, SET_FOR_254 = 16,
            SET_LAST_FOR_254 = 31, NO_INDEX = 255, INDEX_ANY = 254, PDTCH_LIST = 33, BITS_I_NONE = 8 };

s16 Clamp(s16 v) { return v < LEVEL_MIN ? LEVEL_MIN : v > LEVEL_MAX ? LEVEL_MAX : v; }
u32 Scaled(s16 v) { return SCALE * static_cast<u32>(Clamp(v) - LEVEL_MIN); }

// c moved towards x by (k x |x - c| + d / 2) / d (without the rounding
// term when vp_Round is false), never below 0.
u32 Towards(u32 c, u32 x, u32 k, u32 d, bool vp_Round = true) {
  // A divisor of 0 is taken as 1. With c = 1000000, x = 1200000, k = 4 and d = 20 the step is
  // (800000 + 10) / 20 = 40000, giving 1040000.
  if (d == 0) d = 1;
  const u64 vl_Step = (static_cast<u64>(k) * (x > c ? x - c : c - x) + (vp_Round ? d / 2 : 0)) / d;
  if (x >= c) return static_cast<u32>(c + vl_Step);
  return vl_Step > c ? 0 : static_cast<u32>(c - vl_Step);
}

u32 Twos(u32 n) { return a_l1s_two_power_n_div_2[n < L1S_TWO_POWER_N ? n : L1S_TWO_POWER_N - 1]; }
u32 Tagv(u32 n) { return a_l1s_t_agv_t[n < L1S_T_AGV_T ? n : L1S_T_AGV_T - 1]; }

bool Idle52Side(u8 m) { return (m >= 25 && m <= 27) || m == 31 || m == 33; }

// Iteration 1 makes the next l1s16_6ComputeGammaFilter step overwrite g_CH with the sample, so the
// old averages need no clearing here.
void ResetSet(t_interf_info& s) {
  s.iteration_index = 1;
  s.nr_c0_measurement = 0;
  s.first_meas_done = 0;
  s.first_meas_idle = 0;
}

// Timeslot t is received (bit 7 of the bitmap is timeslot 0).
bool Received(u8 t) { return (s_l1s_Lo.tran.dl_ts_alloc.ts >> (7 - t)) & 1; }

// The last timeslot of an interference measurement.
bool LastSlot(u8 ts) {
  const u8 n = s_l1s_Gl.int_meas.ts_inter ? s_l1s_Gl.int_meas.ts_inter : 1;
  return ts == static_cast<u8>(s_l1s_Gl.first_slot + n - 1);
}

void Trace(u8 vp_Code, const void* pp_Data, s16 vp_Size) {
  tra1_2TraceApplOutput(TRACE_PROCESS, 0, vp_Code, nullptr, vp_Size, const_cast<void*>(pp_Data));
}

// Writes the q top bits of w into the block from bit b (0 = most
// significant) of byte B on, keeping the bits around them.
void PutBits(u8* pp_Data, u32 B, u32 b, u64 w, u32 q) {
  // B = 2, b = 3 is bit 19 of the block, mask 0x10 in byte 2. q may be at most 64, or the shift 63
  // - i goes negative.
  u32 vl_Bit = 8 * B + b;
  for (u32 i = 0; i < q; ++i, ++vl_Bit) {
    const u8 vl_Mask = static_cast<u8>(0x80 >> (vl_Bit & 7));
    if ((w >> (63 - i)) & 1)
      pp_Data[vl_Bit >> 3] |= vl_Mask;
    else
      pp_Data[vl_Bit >> 3] &= static_cast<u8>(~vl_Mask);
  }
}

}  // namespace

// ---- C value ---------------------------------------------------------------------------

void l1s16_0InitCFilter(u16 vp_new_c0arfcn) {
  t_seq_global& g = s_l1s_Gl;
  t_c_algo& c = g.c_algo;
  const t_global_power_control_param& p = g.global_power_control_param;
  const u8 m = g.mode;
  if (m == L1S_MODE_TRANSFER) {
    // Two entries further on the table value doubles, so t_avg_t = 4 gives 16 with the offset 4
    // and 32 with the offset 6.
    c.inv_forget_factor = Tagv(p.t_avg_t + (p.pc_meas_chan == 0 ? 4u : 6u));
    c.settling_iterations = 0;
  } else {
    s32 L = g.split_pg_cycle;
    if (m == 28 || m == 32) L = 256;
    if (m == 31 || m == 33) L = 768;
    const u8 vl_Action = Idle52Side(m) ? 0 : s_l1s_Lo.idle.paging_action;
    // Division by 6 with rounding: t_avg_w = 10 gives (32 + 3) / 6 = 5. With L = 256 and paging
    // action 0, n becomes 256 x 5 / 64 = 20.
    const s32 N = p.t_avg_w == 255 ? 2 : static_cast<s32>((Twos(p.t_avg_w) + 3) / 6);
    const u8 vl_Frames = g.paging_param.bs_pa_frms ? g.paging_param.bs_pa_frms : 1;
    const s32 n = vl_Action == 0 || vl_Action == 2 ? L * N / 64 : N / vl_Frames;
    // The lower bound of 5 also keeps settling_iterations above 2, which the last test in IdleStep
    // relies on.
    c.inv_forget_factor = static_cast<u32>(n < MIN_FORGET ? MIN_FORGET : n);
    c.settling_iterations = static_cast<u16>(c.inv_forget_factor);
    // Only a new BCCH carrier restarts the estimate; in the same cell c_value carries on.
    if (g.c0_arfcn != vp_new_c0arfcn) c.iteration_index = 1;
  }
  c.pb_value = static_cast<u16>(4 * p.pb);
  c.level_sum = 0;
  c.level_sumpb = 0;
  c.cn_calculation_preempt = 0;
}

void l1s16_1AddPowerLevelForCFilter(s16 vp_level, u16 vp_arfcn) {
  t_seq_global& g = s_l1s_Gl;
  t_c_algo& c = g.c_algo;
  const u32 v = Scaled(vp_level);
  switch (g.mode) {
    case 24: case 25: case 28: case 31: case 32: case 33:
      c.level_sum += v;
      // A burst off the BCCH carrier is corrected by pb_value. The correction is summed unscaled
      // in 16 bits; BlockSum scales it.
      if (vp_arfcn != g.c0_arfcn) c.level_sumpb = static_cast<u16>(c.level_sumpb + c.pb_value);
      break;
    case L1S_MODE_TRANSFER:
      // Only this setting sums several bursts; otherwise the latest level replaces the one before.
      // Doubling p0_dB turns dB into half dB steps.
      if (g.global_power_control_param.pc_meas_chan == 1) {
        c.level_sum += v;
        c.level_sump0 = static_cast<u16>(c.level_sump0 + 2 * g.p0_dB);
      } else {
        c.level_sum = v;
      }
      break;
    default: break;
  }
}

namespace {
// One idle step towards the block's average x.
void IdleStep(u32 x) {
  t_c_algo& c = s_l1s_Gl.c_algo;
  if (c.iteration_index == 0) c.iteration_index = 1;  // no estimate yet: this is the first
  u32 d;
  // While settling, the divisor is the running count. With a factor of 5 the first block is taken
  // as it is, the next three use 2, 3 and 4, and later ones 5.
  if (c.iteration_index < c.settling_iterations) {
    if (c.iteration_index == 1) c.c_value = x;
    d = c.iteration_index;
    ++c.iteration_index;
  } else {
    d = c.inv_forget_factor;
  }
  // The index is 2 only just after the first block was copied into c_value, when there is nothing
  // left to move.
  if (c.iteration_index != 2) c.c_value = Towards(c.c_value, x, 4, d);
  c.cn = c.c_value / SCALE;
  c.level_sum = 0;
  c.level_sumpb = 0;
}
u32 BlockSum() {
  const t_c_algo& c = s_l1s_Gl.c_algo;
  return c.level_sum + SCALE * c.level_sumpb;
}
}  // namespace

void l1s16_2ComputeCFilter() {
  t_c_algo& c = s_l1s_Gl.c_algo;
  const u32 S = BlockSum();
  // A preempted block has one burst less. Four uncorrected bursts at level -100 sum to 4800000, so
  // x is 1200000, which is 120 in cn units.
  const u32 x = c.cn_calculation_preempt ? S / 3 : S / 4;
  c.cn_calculation_preempt = 0;
  IdleStep(x);
}

void l1s16_46ComputeCFilterEarDec() {
  t_c_algo& c = s_l1s_Gl.c_algo;
  const u32 S = BlockSum();
  u32 x;
  if (s_l1s_Gl.mode == L1S_MODE_PACK_IDLE_51) {
    // The bursts accumulated; a step without any is taken as four.
    x = S / (v_l1s_tmp_cval_cnt ? v_l1s_tmp_cval_cnt : 4u);
    v_l1s_tmp_cval_cnt = 0;
  } else {
    x = c.cn_calculation_preempt ? S / 3 : S / 4;
  }
  c.cn_calculation_preempt = 0;
  IdleStep(x);
}

void l1s16_38ComputeCFilterTrans() {
  t_seq_global& g = s_l1s_Gl;
  t_c_algo& c = g.c_algo;
  // There is no settling here. The sums are cleared after the step, so a level must be added
  // before the next one: an empty sum reads as level -220 and would pull the value down.
  const u32 x = g.global_power_control_param.pc_meas_chan == 1 ? (c.level_sum + SCALE * c.level_sump0) / 4
                                                                : c.level_sum;
  c.c_value = Towards(c.c_value, x, 4, c.inv_forget_factor);
  c.cn = c.c_value / SCALE;
  c.level_sum = 0;
  c.level_sump0 = 0;
}

// ---- Interference ------------------------------------------------------------------------

void l1s16_35Update_N_AVG_I(u8 n) {
  s_l1s_Gl.int_meas.n_avg_i = Twos(n);
  // n = 4 gives a length of 4 and a divisor of 8. The filter doubles the difference, so a settled
  // step moves by 2 / 8, one part in n_avg_i.
  s_l1s_Gl.int_meas.inv_forgetting_factor = Twos(n + 2u);
}

void l1s16_3HandleIntMeasReq(t_pack_int_meas_req* r) {
  t_seq_global& g = s_l1s_Gl;
  t_interf_meas& m = g.int_meas;
  // Mode 1 adds to the present sets; other modes drop the neighbour sets first, and these stay
  // dropped if a check below refuses the request.
  if (r->int_meas_param.mode != 1) {
    m.nr_of_ncell_int = 0;
    for (u8 s = L1S_INTERF_FIRST_NCELL; s < L1S_NB_INTERF; ++s) ResetSet(m.intf[s]);
    // Only lists 0 to 31 are released; the PDTCH list 33 and list 34, which PccchCounts reads,
    // stay. A null entry marks the slot as free and prevents a second release.
    for (s32 k = SET_LAST_FOR_254; k >= 0; --k) {
      if (g.ma_list[k]) RtkReleaseMemory(g.ma_list[k]);
      g.ma_list[k] = nullptr;
    }
    if (g.mode == L1S_MODE_PACK_IDLE_52) {
      t_pack_idle_52_local& l = s_l1s_Lo.pack_idle_52;
      const s16 e = static_cast<s16>(l.OldSleepCounter - g.SleepCounter);
      if (l.Sleep[0] == e || l.Sleep[1] == e) l.skip_first_frame = 1;
    }
  }
  l1s16_35Update_N_AVG_I(r->int_meas_param.n_avg_i);
  if (r->int_meas_param.mode == 0) return;
  u8 vl_Slot = r->int_meas_index;
  if (vl_Slot == INDEX_ANY) {
    vl_Slot = SET_LAST_FOR_254 + 1;
    for (u8 k = SET_FOR_254; k <= SET_LAST_FOR_254; ++k)
      if (!g.ma_list[k]) {
        vl_Slot = k;
        break;
      }
  } else if (vl_Slot >= L1S_NB_INTERF) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_SLOT_INDEX);
    return;
  }
  if (g.ma_list[vl_Slot]) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_SLOT_OCCUPIED);
    return;
  }
  // Sets 3 to 34 are all RLC/MAC can have.
  if (m.nr_of_ncell_int + L1S_INTERF_FIRST_NCELL >= L1S_NB_INTERF) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_SETS);
    return;
  }
  l1s16_18HoppingInit(vl_Slot, 0, &r->freq_alloc);
  ++m.nr_of_ncell_int;
  // The count has just been raised, so the first neighbour set lands in intf[3] and the second in
  // intf[4].
  t_interf_info& s = m.intf[m.nr_of_ncell_int + 2];
  s.int_meas_idx = vl_Slot;
  s.maio = r->freq_alloc.maio;
  s.hsn = r->freq_alloc.hsn;
}

void l1s16_4InitGammaFilter(u16 vp_new_c0arfcn) {
  t_seq_global& g = s_l1s_Gl;
  t_interf_meas& m = g.int_meas;
  const u32 K = m.n_avg_i * m.nr_of_ncell_int;
  const u8 md = g.mode;
  // The age in frames beyond which an average is dropped. With n_avg_i = 4 and two neighbour sets
  // K is 8, and bs_pa_frms = 2 gives 51 x 2 x 4 = 408.
  u32 A = 0;
  if (md == 24 || md == 28 || md == 32) {
    A = 51u * g.paging_param.bs_pa_frms * (K / 2);
  } else if (md == 25 || md == 31 || md == 33) {
    // With K = 8, a cycle of 16 gives q = 208 and A = 832; a cycle of 32 gives q = 104, not above
    // the limit, and A = 52 x 2 = 104.
    const u32 q = g.split_pg_cycle ? 3328u / g.split_pg_cycle : 0;
    A = q > 104 ? q * (K / 2) : 52 * (K / 4);
  }
  A &= 0xFFFF;
  if (md == L1S_MODE_TRANSFER) {
    const t_l1s_TranInterf& t = s_l1s_TranInterf;
    u8 vl_Set = t.int_meas_index;
    if (vl_Set == NO_INDEX || vl_Set == INDEX_ANY) {
      vl_Set = L1S_INTERF_PDTCH;
      m.intf[0].int_meas_idx = PDTCH_LIST;
      m.intf[0].maio = t.pdtch_maio;
      m.intf[0].hsn = t.pdtch_hsn;
    } else if (vl_Set >= L1S_NB_INTERF) {
      vl_Set = L1S_INTERF_PDTCH;
    }
    m.transfer_index = vl_Set;
    t_interf_info& s = m.intf[vl_Set];
    // With n_avg_i = 4 a set older than 104 frames restarts. The difference is unsigned, so a
    // frame number that has wrapped below suspend_fn looks very old and restarts the set too.
    if (static_cast<u32>(g.fn) - s.suspend_fn > 26u * m.n_avg_i) {
      ResetSet(s);
      m.last_timeslot = 0;
    }
    return;
  }
  if (md < 24 || md > 34) return;
  m.last_timeslot = 0;
  if (g.c0_arfcn == vp_new_c0arfcn) {
    const u32 vl_Last = m.nr_of_ncell_int + 1u < L1S_NB_INTERF ? m.nr_of_ncell_int + 1u : L1S_NB_INTERF - 1u;
    for (u32 k = 1; k <= vl_Last; ++k)
      if (static_cast<u32>(g.fn) - m.intf[k].suspend_fn > A) ResetSet(m.intf[k]);
  } else {
    for (t_interf_info& s : m.intf) ResetSet(s);
  }
}

void l1s16_6ComputeGammaFilter(u8 ts, u8 idx) {
  t_interf_meas& m = s_l1s_Gl.int_meas;
  t_interf_info& s = m.intf[idx < L1S_NB_INTERF ? idx : 0];
  ts &= 7;
  s.suspend_fn = static_cast<u32>(s_l1s_Gl.fn);
  const u32 i = s.iteration_index;
  // The first measurements form a plain mean: step i moves by 2 / 2i, half the difference at i =
  // 2, a third at i = 3. The test for 1 lets a first sample through when n_avg_i is 1.
  if (i < m.n_avg_i || i == 1) {
    if (i <= 1)
      s.g_CH[ts] = s.meas_scaled[ts];
    else
      s.g_CH[ts] = Towards(s.g_CH[ts], s.meas_scaled[ts], 2, 2 * i, false);
    // Counted after the last timeslot only, so that the timeslots of one measurement get the same
    // weight.
    if (LastSlot(ts)) ++s.iteration_index;
  } else {
    s.g_CH[ts] = Towards(s.g_CH[ts], s.meas_scaled[ts], 2, m.inv_forgetting_factor, false);
  }
  s.gamma[ts] = s.g_CH[ts] / SCALE;
}

void l1s16_5AddPowerLevelForGammaFilter(s16 vp_level, u8 vp_ts, u8 vp_idx) {
  t_interf_info& s = s_l1s_Gl.int_meas.intf[vp_idx < L1S_NB_INTERF ? vp_idx : 0];
  const u8 ts = vp_ts & 7;
  const s16 l = Clamp(vp_level);
  // While first_meas_done is set the sample is only stored; otherwise the lower of it and the
  // stored one is kept and the filter runs. A stored 120 followed by 110 enters the average as
  // 110.
  if (s.first_meas_done) {
    s.measurement[ts] = static_cast<u16>(l + 220);
    s.meas_scaled[ts] = Scaled(l);
    return;
  }
  if (s.nr_c0_measurement == 2) {
    // Both samples on the BCCH carrier, which is always sent: no interference.
    if (LastSlot(ts)) s.nr_c0_measurement = 0;
    return;
  }
  if (static_cast<u16>(l + 220) < s.measurement[ts]) {
    s.measurement[ts] = static_cast<u16>(l + 220);
    s.meas_scaled[ts] = Scaled(l);
  }
  l1s16_6ComputeGammaFilter(ts, vp_idx);
}

// ---- Signal variance and the quality report --------------------------------------------

void l1s16_7InitSignVar() { s_l1s_Gl.sv = {}; }

void l1s16_10CalculateSignVar() {
  t_sign_var& v = s_l1s_Gl.sv;
  u32 s = 0;
  // A sum of 40960 over 4 blocks gives (10240 + 256) >> 11 = 5; no blocks give 0. The sums then
  // restart, so blocks are not counted twice.
  if (v.block_count) s = static_cast<u32>((u64{v.block_var_sum} + 256u * v.block_count) / v.block_count) >> 11;
  v.sign_var = static_cast<u8>(s > 63 ? 63 : s);
  v.block_var_sum = 0;
  v.block_count = 0;
}

void l1s16_11InitQualityReport() {
  t_quality_rep& q = s_l1s_Lo.tran.quality_rep;
  q.i_word_def = 0;
  // A received timeslot takes five bits, a 1 and four level bits at bit_shift; another takes a
  // single 0. With only timeslot 2 received, the 1 is bit 29, the level goes to bits 25 to 28 and
  // the length is 7 + 5 = 12.
  s32 b = 27;
  for (u8 t = 0; t < 8; ++t) {
    if (Received(t)) {
      // The 32-bit word has room for five received timeslots.
      q.bit_shift[t] = b >= 0 ? static_cast<u8>(b) : u8{255};
      if (b >= 0) q.i_word_def |= 16u << b;
      b -= 5;
    } else {
      q.bit_shift[t] = 255;
      b -= 1;
    }
  }
  q.i_word_length = static_cast<u8>(27 - b > 32 ? 32 : 27 - b);
}

u8 l1s16_13Ber2RxQual() { return l1s6_22CalcBer2Rxqual(s_l1s_Gl.rxqual, static_cast<u8>(s_l1s_Gl.nr_rxqual & 0xFF)); }

void l1s16_12FormatQualityReport(u8 vp_pdu_type, t_PACCH_NB* pp_pacch) {
  t_seq_global& g = s_l1s_Gl;
  t_quality_rep& qr = s_l1s_Lo.tran.quality_rep;
  l1s16_10CalculateSignVar();
  Trace(TRACE_CN, &g.c_algo.cn, 4);
  // cn = 120 is level -100 in half dB, so h is -50 and the reported value 60.
  const s16 c = static_cast<s16>(g.c_algo.cn - 220);
  const s16 h = static_cast<s16>(c / 2);
  const u32 vl_CValue = h <= -110 ? 0 : h >= -47 ? 63 : static_cast<u32>(h + 110);
  const u32 vl_RxQual = l1s16_13Ber2RxQual() & 7u;
  // Cleared even if this report has no quality field or is not written, so the next one starts
  // from new counts.
  g.rxqual = 0;
  g.nr_rxqual = 0;
  // The I-level part, left-aligned in a 32-bit word.
  u32 vl_I = 0, vl_ILength = BITS_I_NONE;
  const t_interf_meas& m = g.int_meas;
  if (m.intf[m.transfer_index % L1S_NB_INTERF].iteration_index >= m.n_avg_i) {
    vl_I = qr.i_word_def;
    const t_interf_info& s = m.intf[m.transfer_index % L1S_NB_INTERF];
    for (u8 t = 0; t < 8; ++t)
      if (qr.bit_shift[t] != 255)
        vl_I |= static_cast<u32>(l1s18_3CalcILevel(static_cast<s16>(s.gamma[t] - 220), c) & 0xF) << qr.bit_shift[t];
    vl_ILength = qr.i_word_length;
  }
  u64 w = 0;  // the report, left-aligned
  u32 n = 0;
  const u32 vl_SignVar = g.sv.sign_var & 63u;
  // This case reuses the words saved by the last type 5 report built below, so one must have been
  // built before.
  if (vp_pdu_type == 5 && pp_pacch->type == 2) {
    w = static_cast<u64>(qr.word_1) << 32 | qr.word_2;
    n = qr.q_bits;
  } else {
    u64 vl_Head;
    u32 vl_HeadBits;
    if (vp_pdu_type == 5) {
      if (pp_pacch->sign_var_insert) {
        vl_Head = vl_CValue << 7 | 1u << 6 | vl_SignVar;
        vl_HeadBits = 13;
      } else {
        vl_Head = vl_CValue << 1;
        vl_HeadBits = 7;
      }
      if (!pp_pacch->i_level_insert) {
        vl_I = 0;
        vl_ILength = BITS_I_NONE;
      }
    } else {
      vl_Head = vl_CValue << 9 | vl_RxQual << 6 | vl_SignVar;
      vl_HeadBits = 15;
    }
    w = vl_Head << (64 - vl_HeadBits) | static_cast<u64>(vl_I) << (32 - vl_HeadBits);
    n = vl_HeadBits + vl_ILength + 1;  // the last bit 0
    if (vp_pdu_type == 5) {
      qr.word_1 = static_cast<u32>(w >> 32);
      qr.word_2 = static_cast<u32>(w);
      qr.q_bits = static_cast<u8>(n);
    }
  }
  // Offsets of 0 mean that nothing is inserted, though the words are saved and the counters
  // cleared by then.
  const u32 B = pp_pacch->byte_offset, b = pp_pacch->bit_offset & 7;
  if (B == 0 && b == 0) return;
  // The report must lie inside the block.
  if (8 * B + b + n > 8 * sizeof pp_pacch->data) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NO_ROOM);
    return;
  }
  PutBits(pp_pacch->data, B, b, w, n);
}

// ---- Multislot timing offset -------------------------------------------------------------

void l1s16_15InitToi(u16 vp_new_c0arfcn) {
  t_seq_global& g = s_l1s_Gl;
  if (g.mode != L1S_MODE_TRANSFER) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_TOI_MODE);
    return;
  }
  if (g.c0_arfcn != vp_new_c0arfcn) g.toi_ms_mode = 0;
  for (s16& v : g.toi_ms_sum) v = 0;
  for (u16& v : g.toi_ms_count) v = 0;
}

void l1s16_16ToiHandling() {
  t_seq_global& g = s_l1s_Gl;
  s32 n = 0;
  for (u8 t = 0; t < 8; ++t)
    if (Received(t)) n += g.toi_ms_count[t];
  auto Offset = [&](const u8* E) {
    // Takes the expected offset of each received timeslot, relative to the first one's, out of the
    // measured sums, leaving the total error over n samples.
    s32 T = n * E[g.first_slot & 7];
    for (u8 t = 0; t < 8; ++t)
      if (Received(t)) T += g.toi_ms_sum[t] - static_cast<s32>(g.toi_ms_count[t]) * E[t];
    return T;
  };
  s32 T;
  // With no table chosen yet both are tried, and the one with the smaller total error is kept
  // until l1s16_15InitToi sees a new cell; a tie takes l1s_ts_offset_eq.
  if (g.toi_ms_mode == 0) {
    const s32 E = Offset(l1s_ts_offset_eq), D = Offset(l1s_ts_offset_dif);
    if ((E < 0 ? -E : E) > (D < 0 ? -D : D)) {
      g.toi_ms_mode = 2;
      T = D;
    } else {
      g.toi_ms_mode = 1;
      T = E;
    }
  } else {
    T = Offset(g.toi_ms_mode == 2 ? l1s_ts_offset_dif : l1s_ts_offset_eq);
  }
  // Guards the division by n below. A mean error of 2 or more moves the timing by one step: n = 10
  // and T = 25 give +1 and a gap of 2, while T = -19 gives no correction.
  if (n != 0) {
    s_l1s_ToiTrace.ToiCorrection = 0;
    if (T >= 2 * n) {
      dsp7_3CtrlAdjustToi(1);
      s_l1s_ToiTrace.ToiCorrection = 1;
      ++s_l1s_Dbg.NbToiP;
    } else if (T <= -2 * n) {
      dsp7_3CtrlAdjustToi(-1);
      s_l1s_ToiTrace.ToiCorrection = -1;
      ++s_l1s_Dbg.NbToiN;
    }
    s_l1s_ToiTrace.ToiGap = static_cast<s16>(T / n);
    Trace(TRACE_TOI, &s_l1s_ToiTrace, sizeof s_l1s_ToiTrace);
  }
  for (s16& v : g.toi_ms_sum) v = 0;
  for (u16& v : g.toi_ms_count) v = 0;
}
