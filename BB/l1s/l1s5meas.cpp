// Idle averaging: the serving BCCH carrier and the BA-list neighbours, from
// their five-sample windows, for the idle measurement indication. A window
// slot without a sample holds 2048.
#include "l1s.h"
#include "l1s11idle.h"

namespace {

// Turns windows of power samples into the levels of the idle measurement indication. The serving
// carrier comes first, then the neighbours in BA-list order. Since an empty slot holds 2048, far
// above any sample, the size of a window's sum tells how many slots are empty. Reading a window
// also clears its sample count in s_l1s_Lo.idle.
enum : s16 { NO_LEVEL = 510 };
enum : s32 { EMPTY = L1S_EMPTY_SAMPLE };

s32 WindowSum(const s16* pp_Samples) {
  s32 S = 0;
  for (u32 k = 0; k < L1S_NEIGH_POWERS; ++k) S += pp_Samples[k];
  return S;
}

void Fill(s16* pp_Samples, s16 v) {
  for (u32 k = 0; k < L1S_NEIGH_POWERS; ++k) pp_Samples[k] = v;
}

s16 Serving() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  s32 S = WindowSum(i.BcchPower);
  s32 c = i.NbBcchPower;
  i.NbBcchPower = 0;
  if (c < L1S_BCCH_POWERS) {
    // Each empty slot adds 2048 to the sum.
    for (s32 vl_Empty = 0; vl_Empty < L1S_BCCH_POWERS; ++vl_Empty) {
      // Three samples of -60 and two empty slots sum to 3916, which first falls below the limit at
      // two empties (5120); that leaves -180 over 3 samples.
      if (S < EMPTY * vl_Empty + EMPTY / 2) {
        c = L1S_BCCH_POWERS - vl_Empty;
        S -= EMPTY * vl_Empty;
        break;
      }
    }
  }
  if (c == 0) return NO_LEVEL;
  const s16 vl_Level = l1s5_CorrectedAverage(S, c);
  if (c > L1S_BCCH_POWERS) Fill(i.BcchPower, vl_Level);
  return vl_Level;
}

s16 Neighbour(u8 b) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  s16* pl_Samples = i.NeighPower[b];
  const s32 S = WindowSum(pl_Samples);
  const s32 c = i.NbNeighPower[b];
  i.NbNeighPower[b] = 0;
  if (c > L1S_NEIGH_POWERS) {
    const s16 v = static_cast<s16>(S / c);
    Fill(pl_Samples, v);
    return v;
  }
  // Each limit lies 1024 above a multiple of 2048, so the branches stand for zero to four empty
  // slots. Four samples of -60 sum to 1808 and give -238 >> 2 = -60.
  if (S < 1024) return static_cast<s16>((S - 2) / 5);
  if (S < 3072) return static_cast<s16>((S - 2048 + 2) >> 2);
  if (S < 5120) return static_cast<s16>((S - 4096 - 1) / 3);
  if (S < 7168) return static_cast<s16>((S - 6144 + 1) >> 1);
  if (S < 9216) return static_cast<s16>(S - 8192);
  return NO_LEVEL;
}

}  // namespace

s32 l1s5_CorrectSum(s32 S, s32 n) {
  // The remainder takes the sign of S, so only negative sums are adjusted. For n = 3, -184 leaves
  // -4 and becomes -186, average -62.
  const s32 r = S % (2 * n);
  return r < 1 - n ? S - 2 * n - r : S;
}
s16 l1s5_CorrectedAverage(s32 S, s32 n) { return static_cast<s16>(l1s5_CorrectSum(S, n) / n); }

void l1s5_1TreatIdleMeasures(t_meas_ind* message) {
  const t_seq_global& g = s_l1s_Gl;
  t_meas& m = message->meas;
  m.rxlev_full = Serving();
  u8 j = 0;
  for (u8 b = 0; b < L1_BA_MAX && j < g.ba_length; ++b) {
    // Unused slots are skipped without advancing j, so the reported levels and frequencies stay
    // packed and paired.
    if (g.BaFreq[b] == 0xFFFF) continue;
    m.rxlev_neighb[j] = Neighbour(b);
    m.freq_neighb[j] = g.BaFreq[b];
    ++j;
  }
}
