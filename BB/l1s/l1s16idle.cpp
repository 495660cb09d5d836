// Packet-idle measurement auxiliaries: neighbour power measurements per
// paging block (BA and extended list), the interference carrier rotation of
// the 52-multiframe, the sample windows' resets, the overlap check of the
// next frame's first reception and the next frame's packet carrier.
#include "din3gd.h"
#include "l1s.h"
#include "l1t.h"
#include "trace.h"

// Plans the additional measurements of packet idle mode. Up to five carriers per frame come from
// the BA and extended lists; the Left counters hold what remains, and ba_index and ext_index carry
// the position from frame to frame. The measurements of a frame share s_l1s_Neigh, whose Start the
// two entry functions set and the loops advance. The other functions rotate the interference set
// in idle_index, empty sample windows, flag a clash with the next frame's first reception and work
// out that frame's carrier.
u8 v_l1s_Nb_MonitoringTotal;
u8 v_l1s_Nb_MonitoringLeft;
u8 v_l1s_Nb_Ext_MonitoringLeft;

namespace {

enum : u32 { GD_OVERLAP_MODE = 0x13102200 };
enum : u8 { TRACE_PROCESS = 89, TRACE_MONITORING = 0x29, MAX_MONITORING = 16, PER_FRAME = 5 };
enum : u8 { CODE_BA_51 = 107, CODE_BA_51_LAST = 108, CODE_EXT = 111, CODE_BA_52 = 141, CODE_BA_52_LAST = 142,
            CODE_INTERF = 178 };
// Five measurements in a frame start at 1144, 1852, 2560, 3268 and 3976.
enum : s16 { FIRST_START = 1144, MEAS_STEP = 708, OVERLAP_QB = 3751 };
enum : u16 { NO_CARRIER = 0xFFFF };

void Trace(u8 vp_Byte) { tra1_2TraceApplOutput(TRACE_PROCESS, 0, TRACE_MONITORING, nullptr, 1, &vp_Byte); }

// The serving PCCCH carriers are measured for interference: network
// control and a hopping list other than the BCCH carrier alone.
bool PccchCounts() {
  const t_seq_global& g = s_l1s_Gl;
  const t_ma_list* l = g.ma_list[34];
  return g.nc_mode != 0 && l && (l->nb_freq > 1 || (l->nb_freq == 1 && l->arfcn[0] != g.c0_arfcn));
}

// An activity of the current mode's schedule falls in the next frame.
bool Due(const s16* pp_Sleep, s16 vp_Old, u8 k) {
  // With vp_Old = 100 and the counter at 97, e is 3, so an entry of 4 is due. The casts keep the
  // differences right when 16-bit counters wrap.
  const s16 e = static_cast<s16>(vp_Old - s_l1s_Gl.SleepCounter);
  return static_cast<s16>(pp_Sleep[k] - e) == 1;
}

// A reception starting at S in the next frame begins too soon after q.
bool TooSoon(s32 S, u16 q) { return S < q && q - S >= OVERLAP_QB; }

// Start must be set beforehand, as it goes to the DSP with the rest of the shared structure.
void Measure(u16 vp_Freq, s16 vp_Agc) {
  s_l1s_Neigh.Freq = vp_Freq;
  s_l1s_Neigh.FreqBand = l1s8_FreqBand(vp_Freq);
  s_l1s_Neigh.Agc = vp_Agc;
  dsp1_0CtrlPowerMeasure(&s_l1s_Neigh);
}

}  // namespace

u8 l1s16_41ComputeNbMonitoring() {
  const t_seq_global& g = s_l1s_Gl;
  const u32 B = g.ba_length;
  // The 51-multiframe's modes (idle and the CCCH modes) take the codes
  // registered for them; the 52-multiframe's theirs.
  const bool vl_51 = g.mode == L1S_MODE_PACK_IDLE_51 || g.mode == L1S_MODE_PACK_CCCH_REORG ||
                     g.mode == L1S_MODE_PACK_CCCH;
  const u8 vl_Action = vl_51 ? s_l1s_Lo.idle.paging_action : s_l1s_Lo.pack_idle_52.paging_action;
  const u16 vl_Cycle = g.split_pg_cycle;
  // Short cycles are tested first, which keeps a cycle of 0 out of the division. With B = 15 they
  // give (144 >> 4) + 1 = 10, and a cycle of 16 gives 64 / 16 + 1 = 5.
  u32 n;
  if (vl_Action == 0)
    n = vl_Cycle < 8 ? ((9 * B + 9) >> 4) + 1 : static_cast<u8>((4 * B + 4) / vl_Cycle + 1);
  else if (vl_51 && (vl_Action == 1 || vl_Action == 4))
    n = static_cast<u8>((((B + 1) * g.paging_param.bs_pa_frms) >> 4) + 1);
  else
    n = B;  // no rule for these paging modes: the whole list
  if (n > MAX_MONITORING) n = MAX_MONITORING;
  // A single neighbour is measured once, whatever the rules above gave.
  if (B == 1) n = 1;
  return static_cast<u8>(n);
}

void l1s16_43ProgramMonitoring(u8 vp_Nb_Monit) {
  t_seq_global& g = s_l1s_Gl;
  const u8 vl_Max = g.ba_indexMax > L1_BA_MAX ? L1_BA_MAX : g.ba_indexMax;
  // A list of empty entries only has nothing to measure.
  bool vl_Any = false;
  // The skipping loop below ends only on a filled entry, so without this test a list of empty ones
  // would hang it.
  for (u8 k = 0; k < vl_Max && !vl_Any; ++k) vl_Any = g.BaFreq[k] != NO_CARRIER;
  if (!vl_Any) return;
  u8 i = g.ba_index < vl_Max ? g.ba_index : 0;
  // The 51-multiframe's modes (idle and the CCCH modes) take the codes
  // registered for them; the 52-multiframe's theirs.
  const bool vl_51 = g.mode == L1S_MODE_PACK_IDLE_51 || g.mode == L1S_MODE_PACK_CCCH_REORG ||
                     g.mode == L1S_MODE_PACK_CCCH;
  for (u8 m = 0; m < vp_Nb_Monit; ++m) {
    Measure(g.BaFreq[i], g.BaAgc[i]);
    // A wrap gives the list's last carrier its own code. With six filled entries and i = 4, three
    // measurements take entry 4, entry 5 with the last code, then entry 0.
    bool vl_Wrapped = false;
    do {
      if (++i >= vl_Max) {
        i = 0;
        vl_Wrapped = true;
      }
    } while (g.BaFreq[i] == NO_CARRIER);
    const u8 vl_Code = vl_51 ? (vl_Wrapped ? CODE_BA_51_LAST : CODE_BA_51) : (vl_Wrapped ? CODE_BA_52_LAST : CODE_BA_52);
    l1s56_17L1sExpect(vl_Code, &s_l1s_Neigh);
    s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + MEAS_STEP);
  }
  g.ba_index = i;
}

void l1s16_44ProgramExtendedMonitoring() {
  t_seq_global& g = s_l1s_Gl;
  const u8 n = g.nb_ext_meas > L1_EXT_MAX ? L1_EXT_MAX : g.nb_ext_meas;
  if (n == 0) return;
  // Covers an index left over from a longer list. Start is not advanced here; a caller that
  // programs several carriers must do it.
  if (g.ext_index >= n) g.ext_index = 0;
  Measure(g.ext_meas_list[g.ext_index], g.ext_agc[g.ext_index]);
  l1s56_17L1sExpect(CODE_EXT, &s_l1s_Neigh);
  if (++g.ext_index >= n) g.ext_index = 0;
}

void l1s16_42PowerMeasOnBaListOptimized(u8 vp_meas) {
  const bool vl_Ext = s_l1s_Gl.nb_ext_meas != 0;
  s_l1s_Neigh.Start = FIRST_START;
  // An extended list keeps one of the five places: vp_meas = 7 then programs four BA carriers and
  // one extended, and the count left falls by 4. The BA carriers go first, so the extended one
  // uses the Start they leave.
  const u8 vl_Limit = vl_Ext ? PER_FRAME - 1 : PER_FRAME;
  const u8 n = vp_meas < vl_Limit ? vp_meas : vl_Limit;
  Trace(n);
  Trace(s_l1s_Gl.nb_ext_meas);
  if (n > 0) l1s16_43ProgramMonitoring(n);
  if (vl_Ext) l1s16_44ProgramExtendedMonitoring();
  v_l1s_Nb_MonitoringLeft = static_cast<u8>(v_l1s_Nb_MonitoringLeft - n);
}

void l1s16_45PwrMeasOnBaandExtListOptim(u8 vp_meas, u8 vp_meas_ext) {
  s_l1s_Neigh.Start = FIRST_START;
  const u8 X = v_l1s_Nb_Ext_MonitoringLeft;
  const u8 vl_Limit = X ? PER_FRAME - 1 : PER_FRAME;
  u8 n, e;
  if (vp_meas < vl_Limit) {
    n = vp_meas;
    // The extended list fills the places the BA list leaves: vp_meas = 2 and vp_meas_ext = 5 give
    // n = 2 and e = 3.
    const u8 vl_Room = static_cast<u8>(PER_FRAME - vp_meas);
    e = X ? (vl_Room < vp_meas_ext ? vl_Room : vp_meas_ext) : 0;
  } else {
    n = vl_Limit;
    e = X ? 1 : 0;
  }
  if (n > 0) l1s16_43ProgramMonitoring(n);
  for (u8 k = 0; k < e; ++k) {
    l1s16_44ProgramExtendedMonitoring();
    s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + MEAS_STEP);
  }
  v_l1s_Nb_MonitoringLeft = static_cast<u8>(v_l1s_Nb_MonitoringLeft - n);
  v_l1s_Nb_Ext_MonitoringLeft = static_cast<u8>(v_l1s_Nb_Ext_MonitoringLeft - e);
}

void l1s16_40SelectNextInterfCarrier() {
  t_interf_meas& m = s_l1s_Gl.int_meas;
  const bool A = PccchCounts();
  const u8 x = m.idle_index, N = m.nr_of_ncell_int;
  const bool E = s_l1s_Gl.ext_int_arfcn < NO_CARRIER;
  // A non-zero int_mode counts as having no neighbour sets when leaving the PCCCH or extended set.
  // With both of these present, two neighbour sets and int_mode 0, the order is PCCCH, extended,
  // 3, 4, PCCCH.
  const bool vl_NoNcell = N == 0 || m.int_mode != 0;
  u8 r;
  if (x == L1S_INTERF_PCCCH)
    r = E ? L1S_INTERF_EXT : vl_NoNcell ? L1S_INTERF_PCCCH : L1S_INTERF_FIRST_NCELL;
  else if (x == L1S_INTERF_EXT)
    r = vl_NoNcell ? (A ? L1S_INTERF_PCCCH : L1S_INTERF_EXT) : L1S_INTERF_FIRST_NCELL;
  else if (x + 1 <= N + 2 && m.int_mode != 1)
    r = static_cast<u8>(x + 1);
  else
    r = A ? L1S_INTERF_PCCCH : E ? L1S_INTERF_EXT : L1S_INTERF_FIRST_NCELL;
  m.idle_index = r < L1S_NB_INTERF ? r : L1S_INTERF_PCCCH;
}

void l1s16_39CheckStopInterfIdle52(u8 vp_idle_index_to_stop) {
  t_interf_meas& m = s_l1s_Gl.int_meas;
  const u8 s = vp_idle_index_to_stop;
  // The first neighbour index stands for all neighbour sets. This must be worked out before
  // idle_index moves on, as the pending result belongs to the old set.
  const bool vl_Measured = s == L1S_INTERF_FIRST_NCELL ? m.idle_index >= L1S_INTERF_FIRST_NCELL : m.idle_index == s;
  if (vl_Measured) l1s8_13SelectIgnDspRead(CODE_INTERF, CODE_INTERF);
  // With nothing left to measure, the interference entry is taken off the schedule and the
  // rotation parked on the PCCCH set.
  if (!PccchCounts() && m.nr_of_ncell_int == 0 && s_l1s_Gl.ext_int_arfcn == NO_CARRIER) {
    s_l1s_Lo.pack_idle_52.Sleep[7] = L1S_NOTHING_PLANNED;
    m.idle_index = L1S_INTERF_PCCCH;
    m.intf[L1S_INTERF_PCCCH].first_meas_done = 0;
    return;
  }
  l1s16_40SelectNextInterfCarrier();
  m.intf[m.idle_index].first_meas_done = 0;
}

void l1s16_30ResetBcchPower51() {
  for (s16& p : s_l1s_Gl.BcchPower) p = L1S_EMPTY_SAMPLE;
  s_l1s_Gl.NbBcchPower = 0;
  s_l1s_Gl.IndexBcchPower = 0;
}

void l1s16_33ResetBcchPower52() { l1s16_30ResetBcchPower51(); }

void l1s16_31ResetNcellPower51() {
  t_seq_global& g = s_l1s_Gl;
  const u8 vl_Max = g.ba_indexMax > L1_BA_MAX ? L1_BA_MAX : g.ba_indexMax;
  for (u8 i = 0; i < vl_Max; ++i) {
    // Entry i owns L1S_NEIGH_POWERS consecutive samples, starting at L1S_NEIGH_POWERS x i.
    for (u8 k = 0; k < L1S_NEIGH_POWERS; ++k) g.GprsNeighPower[L1S_NEIGH_POWERS * i + k] = L1S_EMPTY_SAMPLE;
    g.GprsNbNeighPower[i] = 0;
  }
}

void l1s16_32ResetExtPower51() {
  t_seq_global& g = s_l1s_Gl;
  // With the count at 0, l1s16_42PowerMeasOnBaListOptimized gives all five places to the BA list.
  g.nb_ext_meas = g.ext_index = g.dsp_read_ext_index = 0;
  for (s32& v : g.ext_rxlev) v = 0;
  for (u16& v : g.nr_ext_rxlev) v = 0;
}

void l1s16_34CheckRxOverlap(u16 q) {
  switch (s_l1s_Gl.mode) {
    case L1S_MODE_PACK_IDLE_51: {
      t_IDLE_local& l = s_l1s_Lo.idle;
      const s16 o = l.OldSleepCounter;
      // Paging and BCCH count as a clash whenever due, the CBCH only if it starts too soon: for q
      // = 4500 a start of 700 is 3800 before it and clashes, one of 800 does not.
      if ((Due(l.Sleep, o, L1S_SLOT_CBCH) && TooSoon(s_l1s_Cbch.Start, q)) || Due(l.Sleep, o, L1S_SLOT_PAGING) ||
          Due(l.Sleep, o, L1S_SLOT_BCCH))
        l.skip_first_frame = 1;
      return;
    }
    case L1S_MODE_PACK_IDLE_52: {
      t_pack_idle_52_local& l = s_l1s_Lo.pack_idle_52;
      const s16 o = l.OldSleepCounter;
      // The mask wraps the distance around the frame: timeslots 1 and 6 give (1 - 6) & 7 = 3
      // slots.
      const u16 S = static_cast<u16>(L1_QB_PER_SLOT * ((l.pbcch_ts - l.pccch_ts) & 7));
      if (Due(l.Sleep, o, 1) || (Due(l.Sleep, o, 0) && TooSoon(S, q)) || Due(l.Sleep, o, 7)) l.skip_first_frame = 1;
      return;
    }
    default: l1t_GeneralDefense(DIN_GD_BLOCKING, GD_OVERLAP_MODE); return;
  }
}

u16 l1s16_29CalcArfcnNextFrame(t_ma_list* pp_ma_list, u32 vp_maio, u32 vp_hsn) {
  t_seq_global& g = s_l1s_Gl;
  const s32 vl_Fn = g.fn;
  const u16 vl_Mod = g.fn_mod42432;
  // The hopping calculation takes the frame number from the globals, so they are moved one frame
  // on, wrapping at the hyperframe, and put back afterwards. l1s6_14SetT123 must run after both
  // changes, or the derived counters would not match fn.
  g.fn = vl_Fn + 1 >= L1_HYPERFRAME ? 0 : vl_Fn + 1;
  g.fn_mod42432 = static_cast<u16>(g.fn % L1_FN_MOD);
  l1s6_14SetT123();
  const u16 vl_Arfcn = l1s66_19CalcArfcn(pp_ma_list, static_cast<u8>(vp_maio), static_cast<u8>(vp_hsn));
  g.fn = vl_Fn;
  g.fn_mod42432 = vl_Mod;
  l1s6_14SetT123();
  return vl_Arfcn;
}
