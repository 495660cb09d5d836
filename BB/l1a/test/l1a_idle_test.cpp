// Layer 1 camped on virtual cells in the whole handset, with a test process
// in RR's place: the own paging block, paging, page mode, downlink
// signalling failure and the idle measurement reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstdlib>
#include <cstdio>
#include <cmath>
#include <memory>
#include <string>

#include "hostair.h"
#include "hostdspair.h"
#include "hostsim.h"
#include "l1ahandset.h"
#include "l3dissect.h"
#include "l1s.h"
#include "rtkpool.h"

namespace {

using l1ahandset::CellFn;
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
  void Camp(const Paging& p, t_air_Cell cell = hostair_DefaultCell(), const std::vector<t_air_Cell>& others = {}) {
    paging = p;
    harness::Options o;
    cell.v_Combined = p.combined;
    cell.v_BsAgBlksRes = p.ag_blks_res;
    o.cells = {cell};
    o.cells.insert(o.cells.end(), others.begin(), others.end());
    o.sim_card = sim_card;
    o.gsmtap_pcap = pcap;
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
  // The first primitive of type op from index `from` on that passes `match`,
  // waiting for it up to max_ns.
  template <typename T, typename F>
  const Seen* WaitWhere(t_OperationType op, F match, u64 max_ns, size_t from) {
    auto find = [&]() -> const Seen* {
      for (size_t i = from; i < l1ahandset::g_ToRr.size(); ++i)
        if (l1ahandset::g_ToRr[i].op == op && match(l1ahandset::g_ToRr[i].As<T>())) return &l1ahandset::g_ToRr[i];
      return nullptr;
    };
    handset->RunUntil([&] { return find() != nullptr; }, max_ns);
    return find();
  }
  static size_t IndexOf(const Seen* s) { return static_cast<size_t>(s - l1ahandset::g_ToRr.data()); }
  static std::vector<Seen> CcchOf(u8 chan, size_t from) {
    std::vector<Seen> v;
    for (const Seen& s : Of(PH_CCCH_IND, from))
      if (s.As<Ph_CcchInd_t>().ChanType == chan) v.push_back(s);
    return v;
  }
  Paging paging{};
  size_t idle_from = 0;
  std::string pcap;  // the GSMTAP capture, when set
  // The card in the slot, if any; it outlives the handset (TearDown).
  std::unique_ptr<hostsim::SimCard> card;
  hostsim::SimCard* sim_card = nullptr;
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

// A neighbour cell on a GSM 900 carrier, level -70 dBm, BSIC 12, with its
// own frame and timing and a cell identity of its own.
t_air_Cell Neighbour() {
  t_air_Cell n = hostair_DefaultCell();
  n.v_Carrier = 20;
  n.v_LevelDbm = -70;
  n.v_Bsic = 12;
  n.v_FnOffset = 4000;
  n.v_QbOffset = 1900;
  for (u8 tc : {2, 6}) n.a_Bcch[tc][4] = 0x2A;  // SI3: cell 6954
  return n;
}

// A neighbour from the measurement context is synchronised (PH_BSIC_IND),
// its system information read and its level reported; a new BSIC found at
// re-confirmation is told and the BCCH read again.
TEST_F(L1Idle, NeighbourIsSynchronisedReadAndReconfirmed) {
  Camp({5, 0, 1, 1, true}, hostair_DefaultCell(), {Neighbour()});
  handset->RunFor(2 * kSecond);
  Ph_MultiCtxReq_t m{};
  m.NbOfCtx = 1;
  m.NewCtx = 1;
  m.CtxInfo[0] = {20, 1, 0};
  const size_t from = l1ahandset::g_ToRr.size();
  Send(PH_MULTI_CTX_REQ, m);
  const Seen* b = WaitWhere<Ph_BsicInd_t>(PH_BSIC_IND, [](const Ph_BsicInd_t& x) { return x.Arfcn == 20; },
                                          20 * kSecond, from);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->As<Ph_BsicInd_t>().Bsic, 12);
  EXPECT_EQ(b->As<Ph_BsicInd_t>().Bfi, 0);
  const t_air_Cell& n = *hostair_Cell(1);
  auto from_neighbour = [](const Ph_CcchInd_t& x) { return x.Arfcn == 20; };
  auto IsNeighboursBlock = [&](const Seen* x) {
    ASSERT_NE(x, nullptr);
    const auto c = x->As<Ph_CcchInd_t>();
    EXPECT_EQ(c.ChanType, PH_CHAN_BCCH);
    EXPECT_EQ(c.Bfi, 0);
    ASSERT_LT(c.Scn, 8);
    std::vector<u8> want = n.a_Bcch[c.Scn];
    want.resize(PH_L2_FRAME, 0x2B);
    EXPECT_EQ(std::vector<u8>(c.Data, c.Data + PH_L2_FRAME), want) << int{c.Scn};
  };
  IsNeighboursBlock(WaitWhere<Ph_CcchInd_t>(PH_CCCH_IND, from_neighbour, 10 * kSecond, IndexOf(b)));
  // Its level in the idle reports.
  const Seen* r = WaitFor(PH_IDLE_MEASURE_IND, 6 * kSecond, IndexOf(b));
  ASSERT_NE(r, nullptr);
  const auto meas = r->As<Ph_IdleMeasInd_t>();
  ASSERT_EQ(meas.NbMeas, 1);
  EXPECT_EQ(meas.Meas[0].Arfcn, 20);
  EXPECT_EQ(meas.Meas[0].RxLev, 40);

  // Another BSIC on the carrier: the next re-confirmation tells it.
  hostair_Cell(1)->v_Bsic = 13;
  const size_t changed = l1ahandset::g_ToRr.size();
  const Seen* nb = WaitWhere<Ph_BsicInd_t>(
      PH_BSIC_IND, [](const Ph_BsicInd_t& x) { return x.Arfcn == 20 && x.Bsic != 12; }, 60 * kSecond, changed);
  ASSERT_NE(nb, nullptr);
  EXPECT_EQ(nb->As<Ph_BsicInd_t>().Bsic, 13);
  EXPECT_EQ(nb->As<Ph_BsicInd_t>().Bfi, 0);
  IsNeighboursBlock(WaitWhere<Ph_CcchInd_t>(PH_CCCH_IND, from_neighbour, 10 * kSecond, IndexOf(nb)));
  EXPECT_EQ(NewGds(), std::vector<u32>{});
}

// Cell broadcast: every CBCH block read is delivered.
TEST_F(L1Idle, CellBroadcastBlocksAreDelivered) {
  t_air_Cell c = hostair_DefaultCell();
  c.v_Cbch = true;
  std::vector<u8> msg(88);
  for (u32 i = 0; i < msg.size(); ++i) msg[i] = static_cast<u8>(i + 1);
  c.a_CbchMessages = {msg};
  Camp({5, 0, 1, 1, true}, c);
  handset->RunFor(2 * kSecond);
  Ph_SmscbReadReq_t r{};
  r.MapConf = 2;
  r.TimeSlot = 0;
  r.Tsc = 7;
  r.Scn = 2;
  r.FreqBand = PH_BAND_DCS;
  r.NbFreq = 1;
  r.Ma[0] = 871;
  r.NbSmscbSlot = 255;
  const size_t from = l1ahandset::g_ToRr.size();
  Send(PH_SMSCB_READ_REQ, r);
  handset->RunFor(10 * kSecond);
  // The message's four blocks in TC 0 to 3 of each 8-multiframe cycle,
  // one slot a cycle.
  const std::vector<Seen> cb = Of(PH_SMSCB_DATA_IND, from);
  ASSERT_GE(cb.size(), 16u);
  const u8 first = cb[0].As<Ph_SmscbDataInd_t>().SmscbSlotNumber;
  for (size_t k = 0; k < cb.size(); ++k) {
    SCOPED_TRACE(k);
    const auto d = cb[k].As<Ph_SmscbDataInd_t>();
    const u8 tc = static_cast<u8>(k % 4);
    EXPECT_EQ(d.Bfi, 0);
    EXPECT_EQ(d.Arfcn, 871);
    EXPECT_EQ(d.Scn, tc);
    EXPECT_EQ(d.SmscbSlotNumber, first + k / 4);
    std::vector<u8> want = {static_cast<u8>(0x20 | tc | (tc == 3 ? 0x10 : 0))};
    want.insert(want.end(), msg.begin() + 22 * tc, msg.begin() + 22 * tc + 22);
    EXPECT_EQ(std::vector<u8>(d.Data, d.Data + PH_L2_FRAME), want);
    if (k > 0) {
      EXPECT_EQ(std::lround((cb[k].at - cb[k - 1].at) / kFrameNs), tc == 0 ? 51 * 5 : 51);
    }
  }
  EXPECT_EQ(NewGds(), std::vector<u32>{});
}

// The capture of a camped handset's blocks (BCCH, CCCH, CBCH) reads in
// tshark without a malformed frame; SI3 shows the cell's LAI and identity,
// and the CBCH blocks its message.
TEST_F(L1Idle, TheCaptureOfTheCellsBlocksDissectsCleanly) {
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
  pcap = testing::TempDir() + "l1a_idle_capture.pcap";
  std::remove(pcap.c_str());
  t_air_Cell c = hostair_DefaultCell();
  c.v_Cbch = true;
  std::vector<u8> msg(88, 0x2A);
  const u8 head[6] = {0x40, 0x10, 0x00, 0x32, 0x0F, 0x11};  // serial, identity 50, GSM 7 bit, page 1 of 1
  std::copy(head, head + 6, msg.begin());
  c.a_CbchMessages = {msg};
  Camp({5, 0, 1, 1, true}, c);
  hostair_Page(0, NextOwnBlock(51), kPageImsi);
  Ph_SmscbReadReq_t r{};
  r.MapConf = 2;
  r.Tsc = 7;
  r.Scn = 2;
  r.FreqBand = PH_BAND_DCS;
  r.NbFreq = 1;
  r.Ma[0] = 871;
  r.NbSmscbSlot = 255;
  Send(PH_SMSCB_READ_REQ, r);
  handset->RunFor(10 * kSecond);
  handset.reset();  // closes the capture

  EXPECT_EQ(fixture_Tshark(pcap, "-Y _ws.malformed"), std::vector<std::string>{});
  const std::vector<std::string> all = fixture_Tshark(pcap, "-T fields -e gsmtap.chan_type");
  std::map<std::string, u32> kinds;
  for (const std::string& k : all) ++kinds[k];
  EXPECT_GT(kinds["1"], 0u) << "BCCH";
  EXPECT_GT(kinds["5"], 0u) << "PCH";
  EXPECT_GE(kinds["15"], 4u) << "CBCH of a combined CCCH";
  const std::vector<std::string> si3 =
      fixture_Tshark(pcap, "-Y 'gsm_a.dtap.msg_rr_type == 0x1b' -T fields -e e212.lai.mcc -e e212.lai.mnc -e gsm_a.lac -e gsm_a.bssmap.cell_ci");
  ASSERT_FALSE(si3.empty());
  EXPECT_EQ(si3[0], "1\t1\t0x0001\t0x1b39");
  const std::vector<std::string> page = fixture_Tshark(pcap, "-Y 'gsm_a.dtap.msg_rr_type == 0x21' -T fields -e e212.imsi");
  EXPECT_NE(std::find(page.begin(), page.end(), "001010000000001"), page.end());
  const std::vector<std::string> cb = fixture_Tshark(pcap, "-Y gsm_cbs -T fields -e gsm_cbs.message-identifier");
  EXPECT_NE(std::find(cb.begin(), cb.end(), "50"), cb.end());
}

// Camped, the handset sleeps deeply between its reads, also after the SIM
// driver's timer has served its card (or found none), with a card in the
// slot and without. (RR's stand-in hands the idle reports to the PC link,
// which keeps the clock running some 88 frames of every 1071.)
class L1IdleSleep : public L1Idle, public testing::WithParamInterface<bool> {};
TEST_P(L1IdleSleep, SleepsDeeplyBetweenItsReads) {
  if (GetParam()) {
    card = std::make_unique<hostsim::SimCard>(hostsim::DefaultProfile());
    sim_card = card.get();
  }
  Camp({9, 0, 1, 1, true});
  handset->RunFor(90 * kSecond);
  const t_hostchip_Sleep before = hostchip_SleepFigures();
  const u64 from = hostchip_FrameCount();
  handset->RunFor(30 * kSecond);
  const t_hostchip_Sleep after = hostchip_SleepFigures();
  const u64 slept = after.v_FramesSlept - before.v_FramesSlept, frames = hostchip_FrameCount() - from;
  EXPECT_GT(slept * 100, frames * 85) << slept << " of " << frames << " frames slept";
  // About one sleep a paging period (459 frames), none cut short.
  EXPECT_GE(after.v_DeepSleeps - before.v_DeepSleeps, frames / 459);
  // (Without a card, SIM access reports its detection timer, 0x05005B02.)
  if (GetParam()) {
    EXPECT_EQ(NewGds(), std::vector<u32>{});
  }
}
INSTANTIATE_TEST_SUITE_P(Slot, L1IdleSleep, testing::Bool(), [](const testing::TestParamInfo<bool>& i) {
  return i.param ? std::string("WithCard") : std::string("Empty");
});

// Pool usage: clusters held in each static pool, free bytes of each
// dynamic one.
std::vector<u32> PoolUsage() {
  std::vector<u32> v;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) v.push_back(d.v_NeededClusters);
  for (const t_RtkDynPoolDesc& d : a_DynPoolDescTable) v.push_back(d.v_CurrentSize);
  return v;
}

// An hour camped with a neighbour, cell broadcast, a page a minute and a
// block in a hundred received in error: no error report, no lost block of
// memory, the reports on time.
class L1IdleHour : public L1Idle {};
TEST_F(L1IdleHour, AnHourCampedLeavesThePoolsAsTheyWere) {
  card = std::make_unique<hostsim::SimCard>(hostsim::DefaultProfile());
  sim_card = card.get();
  t_air_Cell c = hostair_DefaultCell();
  c.v_Cbch = true;
  c.a_CbchMessages = {std::vector<u8>(88, 0x11), std::vector<u8>(88, 0x22)};
  c.v_ErrorsPer1000 = 10;
  c.v_ErrorSeed = 7;
  const Paging p{5, 0, 1, 1, true};
  Camp(p, c, {Neighbour()});
  handset->RunFor(2 * kSecond);
  Ph_MultiCtxReq_t m{};
  m.NbOfCtx = 1;
  m.NewCtx = 1;
  m.CtxInfo[0] = {20, 1, 0};
  Send(PH_MULTI_CTX_REQ, m);
  Ph_SmscbReadReq_t r{};
  r.MapConf = 2;
  r.Tsc = 7;
  r.Scn = 2;
  r.FreqBand = PH_BAND_DCS;
  r.NbFreq = 1;
  r.Ma[0] = 871;
  r.NbSmscbSlot = 255;
  Send(PH_SMSCB_READ_REQ, r);
  handset->RunFor(30 * kSecond);
  const size_t from = l1ahandset::g_ToRr.size();
  ASSERT_TRUE(handset->RunUntil([] { return hostchip_InDeepSleep(); }, 3 * kSecond));
  const std::vector<u32> before = PoolUsage();
  const u64 t0 = handset->Now();
  u32 pages = 0;
  for (u32 minute = 0; minute < 60; ++minute) {
    hostair_Page(0, NextOwnBlock(51), kPageImsi);
    ++pages;
    handset->RunFor(60 * kSecond);
    // Compared in a deep sleep, with nothing in flight.
    ASSERT_TRUE(handset->RunUntil([] { return hostchip_InDeepSleep(); }, 3 * kSecond));
    EXPECT_EQ(PoolUsage(), before) << "minute " << minute;
  }
  EXPECT_EQ(NewGds(), std::vector<u32>{});
  EXPECT_TRUE(Of(PH_ERROR_IND, from).empty());
  // Pages lost only to bad blocks.
  const size_t got = CcchOf(PH_CHAN_CCCH, from).size();
  EXPECT_LE(got, pages);
  EXPECT_GE(got, pages - 3);
  const double elapsed = static_cast<double>(handset->Now() - t0);
  EXPECT_NEAR(static_cast<double>(Of(PH_IDLE_MEASURE_IND, from).size()), elapsed / (1071 * kFrameNs), 1.0);
  // Cell broadcast: four blocks an 8-multiframe cycle.
  EXPECT_NEAR(static_cast<double>(Of(PH_SMSCB_DATA_IND, from).size()), 4 * elapsed / (408 * kFrameNs), 8.0);
}

}  // namespace
