// Layer 1 camped on virtual cells in the whole handset, with a test process
// in RR's place: the own paging block, paging, page mode, downlink
// signalling failure and the idle measurement reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "hostair.h"
#include "hostdspair.h"
#include "l1ahandset.h"
#include "l1s.h"

namespace {

using l1ahandset::Seen;

constexpr u64 kSecond = 1'000'000'000ull;
constexpr double kFrameNs = 60e6 / 13;
const u8 kCcch[9] = {6, 12, 16, 22, 26, 32, 36, 42, 46};

// Where the test subscriber is paged: BS_PA_MFRMS, its multiframe and
// paging block, the cell's CCCH layout.
struct Paging {
  u8 bs_pa_mfrms;
  u8 multiframe;
  u8 block;
  u8 ag_blks_res;
  bool combined;
  s32 fn_offset = 0;  // the cell's frame less the handset's
  // FN mod 51 of the block's first burst.
  u8 First() const { return kCcch[block + ag_blks_res]; }
  bool Own(u32 fn) const { return fn % 51 == First() && fn / 51 % bs_pa_mfrms == multiframe; }
};

// A paging request type 1 for IMSI 001010000000001, page mode 0.
const std::vector<u8> kPageImsi = {0x31, 0x06, 0x21, 0x00, 0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};

class L1Idle : public l1ahandset::RrStandIn {
 protected:
  // Boots on one cell laid out as p says, synchronises on it and camps.
  void Camp(const Paging& p, t_air_Cell cell = hostair_DefaultCell()) {
    paging = p;
    harness::Options o;
    cell.v_Combined = p.combined;
    cell.v_BsAgBlksRes = p.ag_blks_res;
    o.cells = {cell};
    Start(o);
    Send(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{cell.v_Carrier, {}});
    ASSERT_NE(WaitFor(PH_BSIC_IND, 10 * kSecond), nullptr);
    handset->RunFor(kSecond);
    Ph_IdleReq_t r{};
    r.Arfcn = cell.v_Carrier;
    r.NoMulti51Pch = p.multiframe;
    r.IdxBlocPch = p.block;
    r.BsAgBlkRes = p.ag_blks_res;
    r.CchCnfGrp = p.combined ? 1 << 5 : 0;
    r.BsPaMfrms = static_cast<u8>(p.bs_pa_mfrms - 2);
    r.SysReq = 0;
    r.SysinfoToDecode = 0;
    idle_from = l1ahandset::g_ToRr.size();
    Send(PH_IDLE_REQ, r);
  }
  // The cell's frame now.
  static u32 CellFn() {
    const s64 qb = static_cast<s64>(hostchip_FrameCount()) * AIR_QB_FRAME + hostdsp_TimeShift();
    return hostair_CellFn(*hostair_Cell(0), qb);
  }
  // The first own paging block at least `ahead` frames from now.
  u32 NextOwnBlock(u32 ahead) const {
    u32 fn = CellFn() + ahead;
    while (!paging.Own(fn)) ++fn;
    return fn;
  }
  // First frames of the serving cell's CCCH blocks whose bursts were read.
  static std::vector<u32> CcchBlocksRead() {
    std::vector<u32> v;
    const t_air_Cell& c = *hostair_Cell(0);
    for (const t_hostdsp_RadioJob& j : hostdsp_RadioJobs()) {
      if (j.v_Tx || j.v_Carrier != c.v_Carrier || (j.v_ProcId != 0x4038 && j.v_ProcId != 0x403C)) continue;
      const t_air_Slot s = hostair_Ts0(c, j.v_CellFn);
      if (s.v_Kind == AIR_NORMAL && s.v_Sub == AIR_SUB_CCCH && (v.empty() || v.back() != s.v_BlockFn))
        v.push_back(s.v_BlockFn);
    }
    return v;
  }
  static std::vector<Seen> CcchOf(u8 chan, size_t from) {
    std::vector<Seen> v;
    for (const Seen& s : Of(PH_CCCH_IND, from))
      if (s.As<Ph_CcchInd_t>().ChanType == chan) v.push_back(s);
    return v;
  }
  Paging paging{};
  size_t idle_from = 0;
};

// Only the own block of the paging group is read, on each cell layout;
// its empty paging is not forwarded.
class L1IdleGroups : public L1Idle, public testing::WithParamInterface<Paging> {};
TEST_P(L1IdleGroups, ReadsOnlyTheOwnPagingBlockAndForwardsNoEmptyPaging) {
  const Paging& p = GetParam();
  t_air_Cell c = hostair_DefaultCell();
  c.v_FnOffset = p.fn_offset;
  Camp(p, c);
  handset->RunFor(3 * kSecond);
  hostdsp_ClearRadioJobs();
  const u32 from = CellFn();
  handset->RunFor(30 * kSecond);
  const u32 n = (CellFn() + AIR_HYPERFRAME - from) % AIR_HYPERFRAME;
  // Blocks cut by the window's ends are left out.
  auto inside = [&](u32 fn) {
    const u32 k = (fn + AIR_HYPERFRAME - from) % AIR_HYPERFRAME;
    return k >= 4 && k + 8 < n;
  };
  std::vector<u32> want, read;
  for (u32 k = 0; k < n; ++k) {
    const u32 fn = (from + k) % AIR_HYPERFRAME;
    if (inside(fn) && p.Own(fn)) want.push_back(fn);
  }
  for (u32 fn : CcchBlocksRead())
    if (inside(fn)) read.push_back(fn);
  EXPECT_EQ(read, want);
  EXPECT_GE(want.size(), 12u);
  EXPECT_TRUE(CcchOf(PH_CHAN_CCCH, idle_from).empty());
  EXPECT_EQ(NewGds(), std::vector<u32>{});
}
INSTANTIATE_TEST_SUITE_P(Layouts, L1IdleGroups,
                         testing::Values(Paging{5, 0, 1, 1, true},    // FN mod 51 = 16 of multiframes 0 mod 5
                                         Paging{2, 1, 0, 1, true},    // 12 of odd multiframes
                                         Paging{9, 7, 5, 2, false},   // 42 of multiframes 7 mod 9
                                         Paging{4, 3, 0, 0, false},   // 6 of multiframes 3 mod 4
                                         // Across the hyperframe's end, where 7 and 9 do not divide it.
                                         Paging{7, 6, 1, 1, true, AIR_HYPERFRAME - 4000},
                                         Paging{9, 0, 2, 1, false, AIR_HYPERFRAME - 4000}),
                         [](const testing::TestParamInfo<Paging>& i) {
                           return "P" + std::to_string(i.param.bs_pa_mfrms) + "Fn" + std::to_string(i.param.First()) +
                                  (i.param.fn_offset ? "Wrap" : "");
                         });

// A page for the subscriber in its own block is forwarded as it came; one
// in another block is not read at all.
TEST_F(L1Idle, ForwardsAPageInTheOwnBlock) {
  const Paging p{5, 2, 1, 1, true};
  Camp(p);
  handset->RunFor(3 * kSecond);
  const u32 own = NextOwnBlock(51);
  const u64 t0 = handset->Now();
  const u32 fn0 = CellFn();
  hostair_Page(0, own, kPageImsi);
  hostair_Page(0, own + 51, kPageImsi);  // a multiframe of another group
  handset->RunFor(10 * kSecond);
  const std::vector<Seen> pages = CcchOf(PH_CHAN_CCCH, idle_from);
  ASSERT_EQ(pages.size(), 1u);
  const auto ind = pages[0].As<Ph_CcchInd_t>();
  EXPECT_EQ(ind.Bfi, 0);
  EXPECT_EQ(ind.Arfcn, 871);
  std::vector<u8> want = kPageImsi;
  want.resize(PH_L2_FRAME, 0x2B);
  EXPECT_EQ(std::vector<u8>(ind.Data, ind.Data + PH_L2_FRAME), want);
  // Delivered after the block's last burst, within a few frames.
  EXPECT_NEAR((pages[0].at - t0) / kFrameNs, own + 3.0 - fn0, 6.0);
  EXPECT_EQ(NewGds(), std::vector<u32>{});
}

// Page mode 2 (paging reorganisation) on the empty paging blocks is told
// to RR once.
TEST_F(L1Idle, PageModeReorganisationIsIndicated) {
  Camp({5, 0, 1, 1, true});
  handset->RunFor(3 * kSecond);
  EXPECT_TRUE(Of(PH_PAGE_MODE_IND, idle_from).empty());
  hostair_Cell(0)->v_PageMode = 2;
  const Seen* s = WaitFor(PH_PAGE_MODE_IND, 5 * kSecond, idle_from);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->As<Ph_PageModeInd_t>().PageMode, 2);
  handset->RunFor(5 * kSecond);
  EXPECT_EQ(Of(PH_PAGE_MODE_IND, idle_from).size(), 1u);
  EXPECT_EQ(NewGds(), std::vector<u32>{});
}

// Downlink signalling failure: DSC starts at 91 / BS_PA_MFRMS = 10 and
// loses 4 a bad paging block, so the third bad block in a row ends it.
TEST_F(L1Idle, ThreeBadPagingBlocksAtBsPaMfrms9AreADownlinkSignallingFailure) {
  Camp({9, 4, 0, 1, true});
  handset->RunFor(3 * kSecond);
  EXPECT_EQ(s_l1s_Gl.dsc_act, 10);
  const u32 first = NextOwnBlock(8);
  // Every block from the next own block's first burst on is bad.
  const u64 bad_from = handset->Now() + static_cast<u64>((first - CellFn() - 1) * kFrameNs);
  handset->RunFor(bad_from - handset->Now());
  hostair_Cell(0)->v_ErrorsPer1000 = 1000;
  const Seen* e = WaitFor(PH_ERROR_IND, 30 * kSecond, idle_from);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->As<Ph_ErrorInd_t>().ErrorType, PH_ERR_DOWNLINK_SIGNALLING);
  // At the third bad block: 2 x 459 frames after the first one's end.
  const double frames = (e->at - bad_from) / kFrameNs;
  EXPECT_GT(frames, 2 * 459.0);
  EXPECT_LT(frames, 2 * 459.0 + 12);
  EXPECT_EQ(Of(PH_ERROR_IND, idle_from).size(), 1u);
  EXPECT_EQ(NewGds(), std::vector<u32>{});
}

// Idle measurements: one report every 1071 frames with the serving level.
TEST_F(L1Idle, ReportsIdleMeasurementsEvery1071Frames) {
  t_air_Cell c = hostair_DefaultCell();
  c.v_LevelDbm = -70;
  Camp({5, 0, 1, 1, true}, c);
  handset->RunFor(30 * kSecond);
  const std::vector<Seen> m = Of(PH_IDLE_MEASURE_IND, idle_from);
  ASSERT_GE(m.size(), 5u);
  for (size_t i = 1; i < m.size(); ++i) EXPECT_EQ(std::lround((m[i].at - m[i - 1].at) / kFrameNs), 1071) << i;
  for (const Seen& s : m) {
    const auto ind = s.As<Ph_IdleMeasInd_t>();
    EXPECT_EQ(ind.Serving.Arfcn, 871);
    EXPECT_EQ(ind.Serving.RxLev, 40);
    EXPECT_EQ(ind.NbMeas, 0);
  }
  EXPECT_EQ(NewGds(), std::vector<u32>{});
}

}  // namespace
