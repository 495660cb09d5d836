// PBCCH and PSI scheduling against the broadcast structure of a PSI
// period: a reader follows the distances layer 1 gives, and what layer 1
// expects each block to carry is checked against what the cell sends
// there.
#include <gtest/gtest.h>

#include <vector>

#include "l1s16psi.h"
#include "l1stest.h"

namespace {

struct Cell {
  u8 nb, prp, hr, lr;
  u32 P() const { return 52u * prp; }
  u8 AvailHr() const { return static_cast<u8>(hr + (nb >= 2 ? 2 : 1)); }
  u8 AvailLr() const { return static_cast<u8>(nb * prp - AvailHr()); }
};
constexpr u8 kBlocks[4][4] = {{0}, {0, 26}, {0, 13, 26}, {0, 13, 26, 39}};

struct Read {
  u32 frame;
  u8 rg;    // 0 high rate, 1 low rate, 2 PSI1
  u8 inst;  // instance of a high- or low-rate block
  bool operator==(const Read& o) const { return frame == o.frame && rg == o.rg && (rg == 2 || inst == o.inst); }
};
std::ostream& operator<<(std::ostream& os, const Read& r) {
  return os << "{" << r.frame << " rg " << int(r.rg) << " #" << int(r.inst) << "}";
}

class Psi : public l1test::L1Test {
 protected:
  void SetUp() override {
    L1Test::SetUp();
    l1s7_0InitGlobal();
    s_l1s_Psi = {};
  }
  void Configure(const Cell& c) {
    cell = c;
    t_l1s_PsiRead& s = s_l1s_Psi;
    s.pccch_org.bs_pbcch_blks = static_cast<u8>(c.nb - 1);
    s.psi_param = {c.prp, c.hr, c.lr};
    s.avail_hr_pbcch_in_per = c.AvailHr();
    s.avail_lr_pbcch_in_per = c.AvailLr();
    for (u8 i = 0; i < 4; ++i) s.a_avail_pbcch_blks[i] = kBlocks[c.nb - 1][i];
  }
  static void At(u32 fn) {
    s_l1s_Gl.fn = static_cast<s32>(fn);
    s_l1s_Gl.fn_mod42432 = static_cast<u16>(fn % L1_FN_MOD);
  }
  // What the cell sends in the PBCCH block starting at frame F.
  Read Truth(u32 F) const {
    const u32 off = F % cell.P(), mf = off / 52, fr = off % 52;
    u32 j = 0;
    while (j < cell.nb && kBlocks[cell.nb - 1][j] != fr) ++j;
    EXPECT_LT(j, cell.nb) << "frame " << F << " is no PBCCH block";
    const u32 pos = mf * cell.nb + j;
    if (pos == 0 || (cell.nb >= 2 && mf == 0 && fr == 26)) return {F, 2, 0};
    const bool frame13 = cell.hr == 0 && cell.nb >= 3 && mf == 0 && fr == 13;
    if (!frame13 && pos < cell.AvailHr()) return {F, 0, static_cast<u8>(pos - 1 - (cell.nb >= 2 && pos > (cell.nb == 2 ? 1u : 2u)))};
    const u32 lr_idx = frame13 ? 0 : pos - cell.AvailHr();
    const u32 L = cell.P() * cell.lr * cell.AvailLr();
    const u32 q = (F % L) / cell.P();
    return {F, 1, static_cast<u8>((q * cell.AvailLr() + lr_idx) % cell.lr)};
  }
  // What layer 1 reads at frame F.
  static Read Claimed(u32 F) {
    const u8 rg = s_l1s_Gl.dsp_rate_group;
    const u8 n = rg == 0 ? s_l1s_Gl.search_hr_cnt : s_l1s_Gl.search_lr_cnt;
    return {F, rg, static_cast<u8>(n - 1)};
  }
  // Clears what the block at F carried, as the result handling does.
  void Decoded(u32 F) {
    const Read t = Truth(F);
    if (t.rg == 2)
      s_l1s_Psi.psi1_decoded = 1;
    else if (t.rg == 0)
      s_l1s_Psi.decod_hr_lr[0] &= static_cast<u16>(~(1u << t.inst));
    else
      s_l1s_Psi.decod_hr_lr[1 + t.inst / 16] &= static_cast<u16>(~(1u << (t.inst % 16)));
  }
  // Starts a pass at fn and follows the distances for n blocks; a block
  // is decoded when good(read) says so.
  template <typename Good>
  std::vector<Read> Follow(u32 fn, t_psi_to_decode order, u32 n, Good good) {
    At(fn);
    l1s16_24InitPsiData(&order);
    u32 F = fn + (order.psi_to_decode >= 2 ? l1s16_20IdleSetPbcch(&order)
                                            : l1s16_23SynchronizeHrLrPsi(static_cast<s32>(order.period_start & 1 ? fn : fn + 6240)));
    std::vector<Read> v;
    for (u32 k = 0; k < n; ++k) {
      const Read r = Claimed(F);
      v.push_back(r);
      if (good(r)) Decoded(F);
      At(F + 4);
      const s16 d = l1s16_22IdlePbcchDist();
      if (d == static_cast<s16>(L1S_NO_PBCCH)) break;
      F = F + 4 + static_cast<u32>(d);
    }
    return v;
  }
  static t_psi_to_decode All(u8 period_start) { return {period_start, 0, {}}; }
  Cell cell{};
};

TEST_F(Psi, OnePbcchBlockPerMultiframeCyclesTheLowRateInstancesAcrossPeriods) {
  Configure({1, 4, 2, 3});
  const std::vector<Read> v = Follow(0, All(1), 8, [](const Read&) { return true; });
  const std::vector<Read> want = {{52, 0, 0}, {104, 0, 1}, {156, 1, 0}, {208, 2, 0}, {364, 1, 1}, {572, 1, 2}};
  ASSERT_GE(v.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(v[i], want[i]) << i;
    EXPECT_EQ(v[i], Truth(v[i].frame)) << i;
  }
  // Everything read: the next pass starts more than 6240 frames later.
  EXPECT_GT(v[want.size()].frame, 572u + 6240);
  // The network's low-rate cycle: instances 0, 1, 2, 0 over periods 0 to 3.
  for (u32 q = 0; q < 4; ++q) EXPECT_EQ(Truth(q * 208 + 156).inst, q % 3);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Psi, ACompletePassRestartsAtOnceWithBit1OfPeriodStart) {
  for (u8 period_start : {u8{1}, u8{3}}) {
    Configure({2, 2, 1, 2});
    const std::vector<Read> v = Follow(0, All(period_start), 12, [](const Read&) { return true; });
    u32 gap = 0;
    for (size_t i = 1; i < v.size(); ++i) gap = std::max(gap, v[i].frame - v[i - 1].frame);
    if (period_start & 2)
      EXPECT_LE(gap, 2 * cell.P());
    else
      EXPECT_GT(gap, 6240u);
  }
}

TEST_F(Psi, EveryBlockReadIsWhatTheCellSendsThere) {
  const Cell cells[] = {{1, 4, 2, 3}, {2, 3, 1, 4}, {3, 2, 0, 3}, {3, 4, 2, 5}, {4, 2, 3, 2}, {4, 1, 0, 1},
                        {2, 1, 0, 0}, {1, 8, 5, 17}, {3, 8, 0, 20}, {1, 6, 5, 4}};  // the last without low-rate positions
  for (const Cell& c : cells) {
    Configure(c);
    for (u32 start : {0u, 30u, 52u * 5 + 14, 12345u}) {
      // Nothing decodes but PSI1: every wanted block comes round again.
      const std::vector<Read> v = Follow(start, All(1), 60, [](const Read& r) { return r.rg == 2; });
      u32 last = start;
      for (const Read& r : v) {
        EXPECT_GT(r.frame, last) << int(c.nb) << "/" << int(c.prp) << "/" << int(c.hr) << "/" << int(c.lr);
        last = r.frame;
        EXPECT_EQ(r, Truth(r.frame)) << int(c.nb) << "/" << int(c.prp) << "/" << int(c.hr) << "/" << int(c.lr)
                                     << " from " << start;
      }
      // Everything decodes: each instance is read once, then the pass ends.
      std::vector<Read> seen;
      const std::vector<Read> w = Follow(start, All(1), 200, [&](const Read& r) {
        seen.push_back(r);
        return true;
      });
      u32 hr = 0, lr = 0;
      for (const Read& r : seen) {
        if (r.frame > w.front().frame + 6240) break;
        EXPECT_EQ(r, Truth(r.frame));
        (r.rg == 0 ? hr : r.rg == 1 ? lr : hr) += r.rg != 2;
      }
      EXPECT_EQ(hr, c.hr) << int(c.nb) << "/" << int(c.prp) << "/" << int(c.hr) << "/" << int(c.lr);
      EXPECT_EQ(lr, c.AvailLr() ? c.lr : 0) << int(c.nb) << "/" << int(c.prp) << "/" << int(c.hr) << "/" << int(c.lr);
    }
  }
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Psi, WithoutHighRateInstancesTheFrame13BlockIsLowRate) {
  Configure({3, 1, 0, 2});
  const std::vector<Read> v = Follow(0, All(1), 3, [](const Read&) { return false; });
  ASSERT_GE(v.size(), 2u);
  EXPECT_EQ(v[0], (Read{13, 1, 0}));
  EXPECT_EQ(v[1], (Read{26, 2, 0}));  // then the PSI1 copy
}

TEST_F(Psi, Psi1Only) {
  Configure({2, 2, 0, 0});
  t_psi_to_decode order = {1, 2, {}};
  At(100);
  l1s16_24InitPsiData(&order);
  EXPECT_EQ(l1s16_20IdleSetPbcch(&order), 4u);  // the next period starts at 104
  // A bad PSI1 at frame 0 of the period: the copy at frame 26 is next.
  At(108);
  EXPECT_EQ(l1s16_22IdlePbcchDist(), 22);
  // Decoded: the next one 30 seconds on, at a period start.
  s_l1s_Psi.psi1_decoded = 1;
  At(134);
  const s16 d = l1s16_22IdlePbcchDist();
  EXPECT_GT(d, 6240);
  EXPECT_EQ((134u + d) % 104, 0u);
  // Starting 6240 frames later without bit 0; nothing at all for order 3.
  t_psi_to_decode later = {0, 2, {}};
  At(100);
  EXPECT_EQ(l1s16_20IdleSetPbcch(&later), 6240u + 4);
  t_psi_to_decode none = {1, 3, {}};
  EXPECT_EQ(l1s16_20IdleSetPbcch(&none), 0x7FFFu);
  t_psi_to_decode bad = {1, 1, {}};
  l1s16_20IdleSetPbcch(&bad);
  EXPECT_TRUE(HasGd(1, 0x13101400));
}

TEST_F(Psi, Psi1IsReadAgainAfter120DivPrpPeriods) {
  Configure({1, 4, 1, 3});
  // High rate decoded; only low-rate instance 2 is wanted and never decodes.
  t_psi_to_decode order = {1, 1, {0x0001, 0x0004, 0, 0, 0}};
  const std::vector<Read> v = Follow(207, order, 40, [](const Read& r) { return r.rg != 1; });
  std::vector<u32> psi1;
  for (const Read& r : v)
    if (r.rg == 2) psi1.push_back(r.frame / cell.P());
  ASSERT_GE(psi1.size(), 2u);
  EXPECT_EQ(psi1[0], 1u);
  EXPECT_GE(psi1[1] - psi1[0], 120u / 4);
  EXPECT_LE(psi1[1] - psi1[0], 120u / 4 + 2);
}

TEST_F(Psi, OrdersFromTheNetworkThatCannotBeReadEndTheSearch) {
  // Low-rate instances but no low-rate position: no division by zero.
  Configure({1, 1, 0, 3});
  s_l1s_Psi.avail_lr_pbcch_in_per = 0;
  std::vector<Read> v = Follow(0, All(1), 5, [](const Read&) { return true; });
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v[0].rg, 2);
  // Wanted instances beyond the counts are never waited for.
  Configure({2, 2, 1, 2});
  const t_psi_to_decode order = {1, 1, {0x8001, 0x8001, 0xFFFF, 0, 0}};
  v = Follow(0, order, 6, [](const Read&) { return true; });
  ASSERT_GE(v.size(), 4u);
  EXPECT_GT(v[3].frame - v[2].frame, 6240u);  // PSI1, high rate 0, low rate 0: done
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Psi, TheMacHeaderIsSkippedByPayloadType) {
  struct Case {
    u8 b0, b1;
    int offset;  // -1: none
  };
  for (Case k : {Case{0x00, 0x00, -1}, Case{0x3F, 0xFF, -1}, Case{0x40, 0x00, 1}, Case{0x80, 0x00, 2},
                 Case{0x80, 0x01, 3}, Case{0xBF, 0xFE, 2}, Case{0xC0, 0x01, -1}}) {
    u8 block[23] = {k.b0, k.b1};
    u8* p = l1s16_25SkipMacHeader(block);
    EXPECT_EQ(p ? static_cast<int>(p - block) : -1, k.offset) << std::hex << int(k.b0) << " " << int(k.b1);
  }
}

}  // namespace
