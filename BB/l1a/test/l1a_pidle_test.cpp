// Packet idle on virtual cells in the whole handset, with test processes in
// the places of RR, MAC and RLD: the 51-multiframe with SI13 and split
// paging, the 52-multiframe with the PBCCH's PSI schedule and PCCCH.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "hostair.h"
#include "hostdspair.h"
#include "l1a8pack.h"
#include "l1ahandset.h"
#include "l1s.h"
#include "l1smsg.h"
#include "rtkpool.h"

namespace {

using l1ahandset::CellFn;
using l1ahandset::Seen;

constexpr u64 kSecond = 1'000'000'000ull;

// What layer 1 sent RLD and MAC, with a copy of each block record (RLD's
// place gives the records back).
struct ToRlc {
  u16 op;
  u64 at;
  t_exec_time exec_time;
  u8 tfi_bfi;
  u8 block[55];
};
std::vector<ToRlc> g_ToRlc;
void (*g_Chained)(t_MsgHeader*);
void CaptureRlc(t_MsgHeader* m) {
  const u8 to = rtk_IdentityProcess(m->s_Receiver);
  if (to == PROCESS_RLD || to == PROCESS_MAC) {
    const t_l1s_Msg* l = reinterpret_cast<const t_l1s_Msg*>(m);
    ToRlc r{m->v_OperationType, hostcpu_Now(), {}, 0, {}};
    u32 vl_Block = 0;
    if (m->v_OperationType == MP_pack_rx_PCCCH_ind) {
      r.exec_time = l->pack_rx_PCCCH_ind.exec_time;
      r.tfi_bfi = l->pack_rx_PCCCH_ind.pdu_down.tfi_bfi;
      vl_Block = l->pack_rx_PCCCH_ind.pdu_down.pdu_block;
    } else if (m->v_OperationType == MP_pack_rx_PDCH_ind) {
      r.exec_time = l->pack_rx_PDCH_ind.exec_time;
      r.tfi_bfi = l->pack_rx_PDCH_ind.pdu_received.pdu_down_array[0].pdu_down.tfi_bfi;
      vl_Block = l->pack_rx_PDCH_ind.pdu_received.pdu_down_array[0].pdu_down.pdu_block;
    }
    if (vl_Block) std::memcpy(r.block, rtk_U32ToPtr<u8>(vl_Block), sizeof r.block);
    g_ToRlc.push_back(r);
  }
  if (g_Chained) g_Chained(m);
}

class L1PackIdle : public l1ahandset::RrStandIn {
 protected:
  void TearDown() override {
    if (p_RtkProcessTracePoint2 == CaptureRlc) p_RtkProcessTracePoint2 = g_Chained;
    RrStandIn::TearDown();
  }
  // Boots on the cells and synchronises on the first.
  void Boot(const std::vector<t_air_Cell>& cells) {
    harness::Options o;
    o.cells = cells;
    o.gsmtap_pcap = pcap;
    Start(o);
    g_ToRlc.clear();
    g_Chained = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = CaptureRlc;
    Send(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{cells[0].v_Carrier, {}});
    ASSERT_NE(WaitFor(PH_BSIC_IND, 10 * kSecond), nullptr);
    handset->RunFor(kSecond);
  }
  // The serving cell's blocks of the sub-type whose bursts were read: first frames.
  static std::vector<u32> BlocksRead(u8 sub, u8 tn = 0) {
    std::vector<u32> v;
    const t_air_Cell& c = *hostair_Cell(0);
    for (const t_hostdsp_RadioJob& j : hostdsp_RadioJobs()) {
      const bool vl_Block = j.v_ProcId == 0x4038 || j.v_ProcId == 0x403C || j.v_ProcId == 0x40CC;
      if (!vl_Block || j.v_Tx || j.v_Cell != 0 || j.v_CellTn != tn || j.v_Kind != AIR_NORMAL) continue;
      const t_air_Slot s = tn == 0 && sub != AIR_SUB_PDCH ? hostair_Ts0(c, j.v_CellFn) : hostair_Pdch(c, tn, j.v_CellFn);
      if (s.v_Sub == sub && (v.empty() || v.back() != s.v_BlockFn)) v.push_back(s.v_BlockFn);
    }
    return v;
  }
  // Frames between successive PH_PACK_MEAS_IND, the first two left out.
  static std::set<u32> ReportPeriods(size_t from) {
    std::set<u32> v;
    const std::vector<Seen> m = Of(PH_PACK_MEAS_IND, from);
    for (size_t i = 3; i < m.size(); ++i)
      v.insert(static_cast<u32>((m[i].at - m[i - 1].at + kFrameNs / 2) / kFrameNs));
    return v;
  }
  static constexpr u64 kFrameNs = 60'000'000ull / 13;
  std::string pcap;
};

// Split paging with cycle 64, SI13 asked for: only the own paging blocks
// (and the dummy ones layer 1 adds to long gaps) are read, empty paging is
// not forwarded, a paging request is; SI13 arrives from TC 4.
TEST_F(L1PackIdle, Idle51ReadsSi13AndOnlyItsOwnSplitPagingBlocks) {
  t_air_Cell c = hostair_GprsCell();
  c.v_FnOffset = 51 * 64 * 3;
  Boot({c});
  t_l1a_Ph_PackIdle51Req r{};
  r.Arfcn = c.v_Carrier;
  r.PagingAction = 0;
  r.CCCH_Desc = {1, 1 << 5, 3, 0};  // one block for grants, combined, BS_PA_MFRMS 5
  r.SplitPagingParam.Split_PG_Cycle = 64;
  r.SplitPagingParam.PagingBitMap[5] = 1u << 2;   // block 1 of multiframe 5
  r.SplitPagingParam.PagingBitMap[37] = 1u << 3;  // block 2 of multiframe 37
  r.SI_Decoding = {0x200, 1, 0};                  // SI13, now
  r.NC_MeasParam = {0, 0, 0, 0};
  const size_t from = l1ahandset::g_ToRr.size();
  Send(PH_PACK_IDLE_51_REQ, r);
  handset->RunFor(2 * kSecond);
  // A paging request for the subscriber in its next own block.
  u32 fn = CellFn() + 51;
  while (fn / 51 % 64 != 37) fn += 51;
  const u32 vl_Page = fn - fn % 51 + 16;
  const std::vector<u8> kPage = {0x31, 0x06, 0x21, 0x00, 0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
  hostair_Page(0, vl_Page, kPage);
  hostdsp_ClearRadioJobs();
  const u32 vl_From = CellFn();
  handset->RunFor(40 * kSecond);  // about 2.3 split cycles
  const u32 vl_To = CellFn();

  // SI13 from TC 4.
  bool vl_Si13 = false;
  for (const Seen& s : Of(PH_CCCH_IND, from)) {
    const Ph_CcchInd_t i = s.As<Ph_CcchInd_t>();
    if (i.ChanType == PH_CHAN_BCCH && i.Data[2] == 0x00) {
      EXPECT_EQ(i.Scn, 4);
      vl_Si13 = true;
    }
  }
  EXPECT_TRUE(vl_Si13);
  // The CCCH blocks read: own ones, and dummy paging where the bitmap has long gaps.
  u16 al_Map[64];
  std::copy(std::begin(r.SplitPagingParam.PagingBitMap), std::end(r.SplitPagingParam.PagingBitMap), al_Map);
  l1a9_11InsertDummyPaging(al_Map);
  const u8 kFirst[3] = {6, 12, 16};
  std::set<u32> own;
  for (const u32 b : BlocksRead(AIR_SUB_CCCH)) {
    if (b < vl_From + 4 || b + 8 > vl_To) continue;
    const u16 w = al_Map[b / 51 % 64];
    u8 k = 0;
    while (k < 3 && kFirst[k] != b % 51) ++k;
    ASSERT_LT(k, 3) << b;
    EXPECT_TRUE(w & (1u << (k + 1))) << "block " << int{k} << " of multiframe " << b / 51 % 64;
    if (w & (1u << (k + 1))) own.insert(b / 51 % 64);
  }
  std::set<u32> want;
  for (u32 m = 0; m < 64; ++m)
    if (al_Map[m]) want.insert(m);
  EXPECT_EQ(want.size(), 8u) << "5, 37 and six dummy multiframes";
  EXPECT_EQ(own, want);
  // Only the paging request was forwarded, in its block.
  std::vector<Seen> pages;
  for (const Seen& s : Of(PH_CCCH_IND, from))
    if (s.As<Ph_CcchInd_t>().ChanType != PH_CHAN_BCCH) pages.push_back(s);
  ASSERT_EQ(pages.size(), 1u);
  const Ph_CcchInd_t p = pages[0].As<Ph_CcchInd_t>();
  EXPECT_EQ(std::vector<u8>(p.Data, p.Data + kPage.size()), kPage);
  // Measurement reports every 204 frames (split paging, cycle 64).
  EXPECT_EQ(ReportPeriods(from), std::set<u32>{204});
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
}


// A PBCCH cell: PBCCH on timeslot 3, PCCCH on 5 of the BCCH carrier, one
// PBCCH block a multiframe, PRP 4, two high-rate and three low-rate PSI.
t_air_Cell PbcchCell() {
  t_air_Cell c = hostair_GprsCell();
  c.v_PdchTs = 1u << 3 | 1u << 5;
  c.v_PbcchTs = 3;
  c.v_PbcchBlks = 1;
  c.v_Prp = 4;
  c.a_Psi1 = {0x40, 0xC4, 0x50};
  for (u8 i = 0; i < 2; ++i) c.a_PsiHr.push_back({0x40, 0xC8, 0x48, i});
  for (u8 i = 0; i < 3; ++i) c.a_PsiLr.push_back({0x40, 0xCC, 0x4C, i});
  c.v_Usf = 7;
  return c;
}

t_l1a_Ph_PackIdle52Req Idle52(const t_air_Cell& c) {
  t_l1a_Ph_PackIdle52Req r{};
  r.Arfcn = c.v_Carrier;
  r.PagingAction = 0;
  r.CCCH_Desc = {1, 1 << 5, 3, 0};
  r.PCCCH_Org = {0, 0, 0, 0};
  r.SplitPagingParam.Split_PG_Cycle = 64;
  r.SplitPagingParam.PagingBitMap[5] = 1u << 4;   // B4 of multiframe 5
  r.SplitPagingParam.PagingBitMap[37] = 1u << 4;
  r.PSI_Param = {3, 2, 3, 0};                     // PRP 4
  r.PSI_Decoding = {1, 0, 0, {}};                 // everything, from now
  r.TimeSlot_PBCCH = 3;
  r.Tsc_PBCCH = 7;
  r.TimeSlot_PCCCH = 5;
  r.Tsc_PCCCH = 7;
  r.FreqAlloc_PBCCH.NbFreq = r.FreqAlloc_PCCCH.NbFreq = 1;
  r.FreqAlloc_PBCCH.FreqBand = r.FreqAlloc_PCCCH.FreqBand = 4;  // DCS
  r.FreqAlloc_PBCCH.MA[0] = r.FreqAlloc_PCCCH.MA[0] = c.v_Carrier;
  r.GlobalPowerControlParam.N_AVG_I = 4;
  return r;
}

// The PSI schedule as the cell keeps it, read in order: PSI1, the two
// high-rate instances, then the three low-rate ones over the next periods;
// after a complete pass the next reading is more than 6240 frames away.
TEST_F(L1PackIdle, Idle52ReadsEachPsiOnceInTheOrderOfTheSchedule) {
  t_air_Cell c = PbcchCell();
  c.v_FnOffset = 52 * 64 * 5;
  Boot({c});
  const size_t from = l1ahandset::g_ToRr.size();
  hostdsp_ClearRadioJobs();
  Send(PH_PACK_IDLE_52_REQ, Idle52(c));
  handset->RunFor(12 * kSecond);  // more than three PSI periods (3 x 208 frames)
  // Each block read is reported with what the cell sent there and its rate
  // group (PSI1 2, high 0, low 1); each PSI once.
  const std::vector<u32> read = BlocksRead(AIR_SUB_PDCH, 3);
  const std::vector<Seen> ind = Of(PH_PACK_PBCCH_IND, from);
  ASSERT_EQ(read.size(), 6u);
  ASSERT_EQ(ind.size(), 6u);
  std::multiset<std::string> got;
  for (size_t n = 0; n < ind.size(); ++n) {
    const t_l1a_Ph_PackPbcchInd i = ind[n].As<t_l1a_Ph_PackPbcchInd>();
    const t_air_Psi p = hostair_PsiAt(c, read[n]);
    EXPECT_EQ(i.Bfi, 0);
    EXPECT_EQ(i.Arfcn, c.v_Carrier);
    const std::string k = p.v_Kind == 'P' ? "P" : std::string(1, p.v_Kind) + std::to_string(p.v_Instance);
    EXPECT_EQ(i.RateGroup, p.v_Kind == 'P' ? 2 : p.v_Kind == 'H' ? 0 : 1) << k;
    const std::vector<u8>& sent = p.v_Kind == 'P' ? c.a_Psi1 : p.v_Kind == 'H' ? c.a_PsiHr[p.v_Instance] : c.a_PsiLr[p.v_Instance];
    EXPECT_EQ(std::vector<u8>(i.Data, i.Data + sent.size()), sent) << k;
    got.insert(k);
  }
  EXPECT_EQ(got, (std::multiset<std::string>{"P", "H0", "H1", "L0", "L1", "L2"}));
  // The next pass starts more than 6240 frames after the last block, with PSI1.
  handset->RunFor(30 * kSecond);
  const std::vector<u32> all = BlocksRead(AIR_SUB_PDCH, 3);
  ASSERT_GT(all.size(), 6u);
  EXPECT_GT(all[6] - all[5], 6240u);
  EXPECT_EQ(hostair_PsiAt(c, all[6]).v_Kind, 'P');
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
}

// Paging on the PCCCH: only the own blocks of the split-paging bitmap (and
// the dummy ones) are read on the PCCCH timeslot, each goes to RLD, a
// Packet Paging Request with its contents.
TEST_F(L1PackIdle, Idle52ReadsItsOwnPccchBlocksAndHandsThemToRld) {
  t_air_Cell c = PbcchCell();
  c.v_FnOffset = 52 * 64 * 7;
  Boot({c});
  Send(PH_PACK_IDLE_52_REQ, Idle52(c));
  handset->RunFor(2 * kSecond);
  u32 fn = CellFn() + 52;
  while (fn / 52 % 64 != 37) fn += 52;
  const u32 vl_Page = fn - fn % 52 + 17;  // B4
  const std::vector<u8> kPaging = {0x47, 0x88, 0x12, 0x34, 0x56};
  hostair_AddPdch(0, {5, vl_Page, 1, kPaging});
  hostdsp_ClearRadioJobs();
  g_ToRlc.clear();
  const u32 vl_From = CellFn();
  handset->RunFor(40 * kSecond);
  const u32 vl_To = CellFn();
  u16 al_Map[64];
  const t_l1a_Ph_PackIdle52Req r = Idle52(c);
  std::copy(std::begin(r.SplitPagingParam.PagingBitMap), std::end(r.SplitPagingParam.PagingBitMap), al_Map);
  l1a9_11InsertDummyPaging(al_Map);
  const u8 kFirst[12] = {0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47};
  std::vector<u32> own;
  for (u32 b : BlocksRead(AIR_SUB_PDCH, 5)) {
    if (b < vl_From + 4 || b + 8 > vl_To) continue;
    u8 k = 0;
    while (k < 12 && kFirst[k] != b % 52) ++k;
    EXPECT_TRUE(al_Map[b / 52 % 64] & (1u << k)) << "B" << int{k} << " of multiframe " << b / 52 % 64;
    own.push_back(b);
  }
  EXPECT_GE(own.size(), 8u);
  // The blocks of the subscriber's own multiframes go to RLD as read,
  // the Packet Paging Request with its contents.
  std::vector<ToRlc> pccch;
  for (const ToRlc& t : g_ToRlc)
    if (t.op == MP_pack_rx_PCCCH_ind) pccch.push_back(t);
  size_t vl_Real = 0;
  for (u32 b : own) {
    if (r.SplitPagingParam.PagingBitMap[b / 52 % 64] == 0) continue;
    ++vl_Real;
    EXPECT_TRUE(std::any_of(pccch.begin(), pccch.end(), [&](const ToRlc& t) { return t.exec_time.tdma_frame == b % 42432; }))
        << b;
  }
  EXPECT_GE(vl_Real, 4u);
  size_t pages = 0;
  for (const ToRlc& t : pccch) {
    EXPECT_EQ(t.tfi_bfi, 0);
    if (t.block[2] != 0x88) continue;
    ++pages;
    EXPECT_EQ(std::vector<u8>(t.block + 1, t.block + 1 + kPaging.size()), kPaging);
    EXPECT_EQ(t.exec_time.tdma_frame, vl_Page % 42432);
  }
  EXPECT_EQ(pages, 1u);
  // Measurement reports every 208 frames.
  EXPECT_EQ(ReportPeriods(0), std::set<u32>{208});
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
}

// A long run with an own PCCCH block in every multiframe: each block's
// record goes to RLD's place and back to the pools, which stay level.
TEST_F(L1PackIdle, Idle52BlockRecordsGoBackToThePoolsInALongRun) {
  t_air_Cell c = PbcchCell();
  Boot({c});
  t_l1a_Ph_PackIdle52Req r = Idle52(c);
  for (u16& m : r.SplitPagingParam.PagingBitMap) m = 1u << 4;
  Send(PH_PACK_IDLE_52_REQ, r);
  handset->RunFor(10 * kSecond);
  auto held = [] {
    u32 n = 0;
    for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
    return n;
  };
  const u32 vl_Held = held();
  g_ToRlc.clear();
  handset->RunFor(120 * kSecond);
  size_t vl_Blocks = 0;
  for (const ToRlc& t : g_ToRlc) vl_Blocks += t.op == MP_pack_rx_PCCCH_ind;
  EXPECT_GE(vl_Blocks, 400u);  // one a multiframe: about 500
  EXPECT_LE(held(), vl_Held + 4);
  std::vector<u32> gds = NewGdsButDuplicateReads();
  std::erase(gds, 0x05005B02u);  // SIM access without a card: its detection timer
  EXPECT_EQ(gds, std::vector<u32>{});
}

}  // namespace
