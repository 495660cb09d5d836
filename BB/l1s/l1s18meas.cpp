// Packet measurement reports: the packet, network-controlled and extended
// reports filled from the sample windows (which they consume), the
// interference level I_LEVEL, and the report countdown across packet modes.
#include "l1s.h"

namespace {

// These are the values a report carries when there is nothing to average. NO_SAMPLE_RXLEV goes
// through a cast to s16, so it is stored as -1 in the signed level fields.
enum : s16 { NO_LEVEL = 510, NC_NO_SERVING = 255, NO_INTERF = 0x7FFF };
enum : u16 { NO_CARRIER = 0xFFFF, NO_SAMPLE_RXLEV = 0xFFFF };
enum : s32 { EMPTY = L1S_EMPTY_SAMPLE };

bool Idle51Group(u8 m) { return m == 24 || m == 28 || m == 32; }
bool Idle52Group(u8 m) { return m == 25 || m == 31 || m == 33; }

// Transfer without a serving BCCH sample since the last report.
bool NoServingSample() { return s_l1s_Gl.mode == L1S_MODE_TRANSFER && s_l1s_Gl.NbBcchPower == 0; }

// The serving level of the five-slot window: unmeasured slots hold 2048,
// so a sum of fewer than five samples tells how many there were.
s16 ServingLevel() {
  // The slots keep their samples after the count is cleared, so a later call with a low count can
  // still find five real levels. The thresholds lie halfway between multiples of 2048: three
  // samples of -140, -142 and -144 with two empty slots sum to 3670, which is below 5120, so c
  // becomes 3, S becomes -426 and the level is -142.
  t_seq_global& g = s_l1s_Gl;
  s32 S = 0;
  for (s16 v : g.BcchPower) S += v;
  s32 c = g.NbBcchPower;
  g.NbBcchPower = 0;
  if (c < L1S_BCCH_POWERS) {
    if (S < 1024) {
      c = 5;
    } else if (S < 3072) {
      c = 4, S -= 2048;
    } else if (S < 5120) {
      c = 3, S -= 4096;
    } else if (S < 7168) {
      c = 2, S -= 6144;
    } else if (S < 9216) {
      c = 1, S -= 8192;
    }
  }
  if (c == 0) return NO_LEVEL;
  const s16 vl_Level = static_cast<s16>(S / c);
  // With more than five samples the slots hold accumulated sums. Each is set to the average, so
  // the window again looks like five single samples to the next call, whose count starts from 0.
  if (c > L1S_BCCH_POWERS)
    for (s16& v : g.BcchPower) v = vl_Level;
  return vl_Level;
}

// A neighbour window's level, the same rule with offsets that round the
// negative averages to nearest.
s16 NeighbourLevel(u8 i) {
  // The count matters only above L1S_NEIGH_POWERS, when the slots hold sums; otherwise the number
  // of samples is read from the total. For five samples summing to -703, (-703 - 2) / 5 gives
  // -141, while plain division would cut -140.6 to -140.
  t_seq_global& g = s_l1s_Gl;
  s32* w = g.GprsNeighPower + L1S_NEIGH_POWERS * i;
  const s32 c = g.GprsNbNeighPower[i];
  g.GprsNbNeighPower[i] = 0;
  s32 S = 0;
  for (u8 k = 0; k < L1S_NEIGH_POWERS; ++k) S += w[k];
  if (c > L1S_NEIGH_POWERS) {
    const s32 vl_Level = S / c;
    for (u8 k = 0; k < L1S_NEIGH_POWERS; ++k) w[k] = vl_Level;
    return static_cast<s16>(vl_Level);
  }
  if (S < 1024) return static_cast<s16>((S - 2) / 5);
  if (S < 3072) return static_cast<s16>((S - 2048 + 2) >> 2);
  if (S < 5120) return static_cast<s16>((S - 4096 - 1) / 3);
  if (S < 7168) return static_cast<s16>((S - 6144 + 1) >> 1);
  if (S < 9216) return static_cast<s16>(S - 8192);
  return NO_LEVEL;
}

}  // namespace

s16 l1s18_3CalcILevel(s16 a, s16 b) {
  // One step of the result stands for four units of difference, limited to 0 to 15. With a = 30
  // and b = 70 it is 40 >> 2 = 10; b below a gives 0.
  const s32 r = (static_cast<s32>(b) - a) >> 2;
  return static_cast<s16>(r > 15 ? 15 : r < 0 ? 0 : r);
}

void l1s18_2TreatPackMeasures(t_pack_meas_ind* m) {
  t_seq_global& g = s_l1s_Gl;
  t_packet_meas& p = m->packet_meas;
  // This must be read before ServingLevel, which clears NbBcchPower. For the same reason, a second
  // report in transfer mode with no new serving sample in between takes the fallback path.
  const bool X = NoServingSample();
  // Without any serving level the report says so.
  p.rxlev_serving_cell = X ? NO_LEVEL : ServingLevel();
  p.nr_of_neighbour_cell = g.ba_length;
  u8 j = 0;
  // i walks the BA list, which may have holes, and j fills the report without gaps. The loop ends
  // once ba_length entries are written.
  for (u8 i = 0; i < L1_BA_MAX && j < g.ba_length && j < L1_BA_MAX; ++i) {
    if (g.BaFreq[i] == NO_CARRIER) continue;
    const s16 vl_Level = NeighbourLevel(i);
    p.rxlev[j] = vl_Level;
    p.arfcn[j] = g.BaFreq[i];
    // When the serving carrier is also in the BA list, its neighbour window supplies the missing
    // serving level, and the gain of that entry becomes the serving gain.
    if (X && g.BaFreq[i] == g.c0_arfcn) {
      p.rxlev_serving_cell = vl_Level;
      g.c0_agc = g.BaAgc[i];
    }
    ++j;
  }
  if (g.mode < L1S_MODE_TRANSFER) {
    const s16 vl_Period = Idle52Group(g.mode) ? s_l1s_Lo.pack_idle_52.Periode[L1S_SLOT_REPORT]
                                              : s_l1s_Lo.idle.Periode[L1S_SLOT_REPORT];
    // Below transfer mode only periods of 204 and 208 alternate the reference. Any other period
    // reports 1 and leaves the shared flag as it was.
    if (vl_Period != 204 && vl_Period != 208) {
      m->time_reference = 1;
      return;
    }
  }
  g.time_reference = g.time_reference == 0 ? 1 : 0;
  m->time_reference = g.time_reference;
}

void l1s18_0TreatPackNc12Measures(t_pack_nc12_meas_ind* m) {
  t_seq_global& g = s_l1s_Gl;
  t_nc_meas& n = m->nc_meas;
  n.nr_of_neighbour_cell_rxlev = g.ba_length;
  const bool X = NoServingSample();
  n.rxlev_serving_cell = X ? NO_LEVEL : ServingLevel();
  // Unlike the packet report, entries keep their BA list position, and one without samples is
  // marked in both its level and its ARFCN. Sum and count are cleared together so that the next
  // report starts afresh.
  for (u8 k = 0; k < L1_BA_MAX; ++k) {
    const bool vl_Sampled = g.NbNcPower[k] != 0;
    const s16 vl_Level = vl_Sampled ? static_cast<s16>(g.NcPower[k] / g.NbNcPower[k]) : s16{-1};
    n.rxlev[k] = vl_Sampled ? vl_Level : static_cast<s16>(NO_SAMPLE_RXLEV);
    n.arfcn[k] = vl_Sampled ? g.BaFreq[k] : NO_CARRIER;
    // A serving carrier found in the list without samples gives 255; one that is not in the list
    // leaves 510.
    if (X && g.BaFreq[k] == g.c0_arfcn) n.rxlev_serving_cell = vl_Sampled ? vl_Level : NC_NO_SERVING;
    g.NcPower[k] = 0;
    g.NbNcPower[k] = 0;
  }
  n.int_level_serving_cell = NO_INTERF;
  if (Idle52Group(g.mode)) {
    const t_interf_info& s = g.int_meas.intf[L1S_INTERF_PCCCH];
    const u32 G = s.gamma[g.first_slot & 7];
    // The interference value is used only after n_avg_i iterations and when it is nonzero. The 220
    // taken from both arguments cancels in the difference.
    if (s.iteration_index >= g.int_meas.n_avg_i && G != 0)
      n.int_level_serving_cell =
          l1s18_3CalcILevel(static_cast<s16>(G - 220), static_cast<s16>(g.c_algo.cn - 220));
  }
}

void l1s18_1TreatPackExtMeasures(t_pack_ext_meas_ind* m) {
  t_seq_global& g = s_l1s_Gl;
  t_ext_meas& e = m->ext_meas;
  // The number of entries has to be copied before it is cleared below. An entry needs both a
  // nonzero sum and a nonzero count to be averaged; otherwise it reports -1.
  e.nr_neighbour_cells_rxlev = g.nb_ext_meas;
  for (u8 k = 0; k < L1_EXT_MAX; ++k) {
    if (g.ext_rxlev[k] != 0 && g.nr_ext_rxlev[k] != 0) {
      e.rxlev[k] = static_cast<s16>(g.ext_rxlev[k] / g.nr_ext_rxlev[k]);
      g.ext_rxlev[k] = 0;
      g.nr_ext_rxlev[k] = 0;
    } else {
      e.rxlev[k] = static_cast<s16>(NO_SAMPLE_RXLEV);
    }
  }
  g.nb_ext_meas = 0;
  // In these modes the report ends here, with no interference levels, and neither ext_int_arfcn
  // nor the interference measurement is touched.
  if (Idle51Group(g.mode)) {
    for (u16& v : e.int_meas) v = NO_INTERF;
    return;
  }
  const t_interf_info& s = g.int_meas.intf[L1S_INTERF_EXT];
  for (u8 t = 0; t < 8; ++t) {
    const u32 G = s.gamma[t];
    e.int_meas[t] = G != 0 ? static_cast<u16>(l1s18_3CalcILevel(static_cast<s16>(G - 220),
                                                                 static_cast<s16>(g.c_algo.cn - 220)))
                           : u16{NO_INTERF};
  }
  g.ext_int_arfcn = NO_CARRIER;
  l1s16_39CheckStopInterfIdle52(L1S_INTERF_EXT);
}

void l1s18_4ContMeasure(u8 vp_Old, u8 vp_New) {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  t_pack_idle_52_local& p = s_l1s_Lo.pack_idle_52;
  bool vl_Value = true;
  enum { NONE, IDLE, IDLE52, TRAN } vl_From = NONE;
  // d is the number of frames left until the next report, worked out in the units of the mode
  // being left and then converted for the new one.
  s32 d = 0;
  switch (vp_Old) {
    // SleepCounter counts down, so its drop since OldSleepCounter is the time already spent and is
    // taken off the stored countdown.
    case 24: d = i.Sleep[L1S_SLOT_REPORT] - static_cast<s16>(i.OldSleepCounter - g.SleepCounter), vl_From = IDLE; break;
    case 25:
    case 26:
    case 27:
      d = p.Sleep[L1S_SLOT_REPORT] - static_cast<s16>(p.OldSleepCounter - g.SleepCounter), vl_From = IDLE52;
      break;
    case 28:
    case 32:
      g.SleepCounter = 0;
      i.OldSleepCounter = 0;
      d = i.Sleep[L1S_SLOT_REPORT], vl_From = IDLE;
      break;
    case 29:
    case 31:
    case 33:
      g.SleepCounter = 0;
      p.OldSleepCounter = 0;
      d = p.Sleep[L1S_SLOT_REPORT], vl_From = IDLE52;
      break;
    default:
      if (vp_Old >= L1S_MODE_TRANSFER && vp_Old <= L1S_MODE_TRANSFER_STOPPED)
        d = 26 * s_l1s_Lo.tran.SleepMeas, vl_From = TRAN;
      else
        vl_Value = false;
      break;
  }
  // The idle periods of the mode left decide the time reference (read
  // before the new mode's locals overwrite them).
  const bool vl_Long = (vl_From == IDLE && i.Periode[L1S_SLOT_REPORT] == 408) ||
                       (vl_From == IDLE52 && p.Periode[L1S_SLOT_REPORT] == 416);
  const u16 du = static_cast<u16>(d);
  switch (vp_New) {
    case 24:
      if (!vl_Value) return;
      // The countdown is stretched to end at position 2 of a 51-frame cycle. With fn = 100 and du
      // = 60, 160 % 51 is 7, so Sleep is 53 - 7 + 60 = 106 and ends at frame 206, which is 4 x 51
      // + 2.
      i.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(53 - static_cast<s32>((g.fn + du) % 51) + du);
      break;
    case 25:
      if (!vl_Value) return;
      // The same step for a cycle of 52 ends at position 1: fn = 100 and du = 60 give 53 - 4 + 60
      // = 109, hence frame 209 = 4 x 52 + 1.
      p.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(53 - static_cast<s32>((g.fn + du) % 52) + du);
      break;
    case 34:
      // Between transfer modes the running SleepMeas simply goes on. From an idle mode the frames
      // left become units of 26 plus one, so 100 frames give 3 + 1 = 4; an unknown old mode starts
      // at 8.
      if (vl_From == TRAN) return;
      s_l1s_Lo.tran.SleepMeas = vl_Value ? static_cast<s8>(d / 26 + 1) : s8{8};
      break;
    default: return;
  }
  // Starting from 0 makes the next alternating report carry 1.
  if (vl_Long) g.time_reference = 0;
}
