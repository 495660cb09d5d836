// Packet transfer in the whole handset on a virtual cell with PDCHs, test
// processes in the places of RR, MAC, RLC uplink and RLC downlink: from
// packet idle on the 51-multiframe a packet access on CCCH gets a Packet
// Uplink Assignment; MAC starts its TBF (dynamic allocation); the cell's
// PDTCH blocks reach RLD, RLU's data blocks go up in the blocks the USF
// grants, the PTCCH/D timing advance reaches layer 1; with several
// downlink timeslots the DSP gives up a reception for a granted burst;
// without a grant T3180 expires; RR's BCCH reads while TBFs start and
// stop keep layer 1's results in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "hostair.h"
#include "hostcellnet.h"
#include "hostdsp.h"
#include "hostdspair.h"
#include "hostdspptx.h"
#include "l1aptran.h"
#include "l3dissect.h"

namespace {

using l1ahandset::Seen;
using l1aptran::Got;

constexpr u64 kSecond = 1'000'000'000ull;

class L1PacketTransfer : public l1aptran::TransferStandIn {
 protected:
  // The GPRS cell with its PDCH on timeslot 7; packet idle 51 on it, then
  // a packet access whose Packet Uplink Assignment is returned.
  std::vector<u8> Access(const t_air_Cell& c, const t_air_PacketAssign& a) {
    harness::Options o;
    o.cells = {c};
    StartCaptured(o);
    hostair_Net(0)->s_Packet = a;
    Send(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{c.v_Carrier, {}});
    if (!WaitFor(PH_BSIC_IND, 10 * kSecond)) return {};
    t_l1a_Ph_PackIdle51Req r{};
    r.Arfcn = c.v_Carrier;
    r.PagingAction = 1;
    r.CCCH_Desc = {1, 0x20, 3, 0};
    r.NormalPagingParam = {0, 1, {}};
    Send(PH_PACK_IDLE_51_REQ, r);
    handset->RunFor(kSecond);
    const size_t from = l1ahandset::g_ToRr.size();
    Send(PH_FULL_CCCH_REQ, Ph_FullCcchReq_t{0x20, 0, 4 << 2, 0x78, 3, 1, {}});
    const Seen* s = WaitFor(PH_ALOHA_IND, 3 * kSecond, from);
    if (!s) return {};
    const auto aloha = s->As<Ph_AlohaInd_t>();
    const std::vector<u8> ia = hostair_PacketUplinkAssignment(a, c.v_Carrier, aloha.AlohaRef, aloha.FrameNumber);
    handset->RunUntil([&] {
      for (size_t i = from; i < l1ahandset::g_ToRr.size(); ++i)
        if (l1ahandset::g_ToRr[i].op == PH_CCCH_IND) {
          const auto ind = l1ahandset::g_ToRr[i].As<Ph_CcchInd_t>();
          if (std::equal(ia.begin(), ia.end(), ind.Data)) return true;
        }
      return false;
    }, 3 * kSecond);
    for (size_t i = from; i < l1ahandset::g_ToRr.size(); ++i)
      if (l1ahandset::g_ToRr[i].op == PH_CCCH_IND) {
        const auto ind = l1ahandset::g_ToRr[i].As<Ph_CcchInd_t>();
        if (std::equal(ia.begin(), ia.end(), ind.Data)) return ia;
      }
    return {};
  }
  // Access with the assignment; MAC starts its TBF with a downlink TBF of
  // TFI kDlTfi on the timeslots of vp_DlMap beside it, and the
  // continuous timing advance of TAI vp_Tai.
  l1aptran::Tbf Started(const t_air_Cell& c, const t_air_PacketAssign& a, u8 vp_DlMap, u8 vp_Tai);
  static u32 CellFn() {
    const s64 qb = static_cast<s64>(hostchip_FrameCount()) * AIR_QB_FRAME + hostdsp_TimeShift();
    return hostair_CellFn(*hostair_Cell(0), qb);
  }
};

t_air_Cell PdchCell() {
  t_air_Cell c = hostair_GprsCell();
  c.v_PdchTs = 1u << 7;
  return c;
}

constexpr u8 kDlTfi = 4;
constexpr u8 kRxBlockPool = 20;  // layer 1's receive buffers

l1aptran::Tbf L1PacketTransfer::Started(const t_air_Cell& c, const t_air_PacketAssign& a, u8 vp_DlMap, u8 vp_Tai) {
  const std::vector<u8> ia = Access(c, a);
  l1aptran::Tbf tbf;
  EXPECT_FALSE(ia.empty());
  EXPECT_TRUE(l1aptran::ParseUplinkAssignment(ia, &tbf));
  EXPECT_EQ(tbf.v_Tn, a.v_Tn);
  EXPECT_EQ(tbf.v_Tfi, a.v_Tfi);
  EXPECT_EQ(tbf.v_Usf, a.v_Usf);
  EXPECT_EQ(tbf.v_Cs, a.v_Ccc + 1);
  EXPECT_EQ(tbf.v_Ta, a.v_Ta);
  tbf.v_Tai = vp_Tai;
  tbf.v_DlTfi = kDlTfi;
  tbf.v_DlMap = vp_DlMap;
  EXPECT_EQ(StartTransfer(tbf), MACPH_PACK_TRANSFER_CNF);
  return tbf;
}

// Whether the period at cell frame fn on timeslot tn is granted: the block
// before it carries the USF.
bool Granted(const t_air_Cell& c, u8 tn, u32 fn, u8 usf) {
  const t_air_Slot sl = hostair_Pdch(c, tn, fn - 1 - (fn % 13 == 0 ? 1 : 0));
  return hostair_PdchUsf(c, sl.v_BlockFn) == usf;
}
// The resets layer 1 ordered because a result on queue 0 was not the one
// its expect ring held next (the ProcId check): the data write 0x00CD to
// 0x059B.
u32 DspResets() {
  u32 n = 0;
  for (const t_hostdsp_DataWrite& w : hostdsp_DataWrites()) n += w.v_Address == 0x059B && w.v_Value == 0x00CD;
  return n;
}
bool BlockStart(const t_air_Cell& c, u32 fn) {
  const t_air_Slot sl = hostair_Pdch(c, 7, fn);
  return sl.v_Sub == AIR_SUB_PDCH && sl.v_Burst == 0;
}

// The USF of the cell's blocks on timeslot 7, B0..B11 of each
// multiframe: the TBF's USF 2 on B0, B3, B4 and B9 grants B1, B4, B5, B10.
const std::vector<u8> kUsfCycle = {2, 7, 7, 2, 2, 5, 7, 7, 7, 2, 7, 7};
constexpr u8 kUsf = 2, kTfi = 3, kTai = 5, kTa = 9;

// The uplink TBF of the assignment (TFI 3, USF 2, CS-2) with a downlink
// TBF (TFI 4) beside it on timeslot 7; the cell's blocks carry the USFs of
// kUsfCycle, its PTCCH/D a timing advance of 9 for TAI 5. Downlink data
// blocks for both TFIs and one that is not received reach RLD with their
// filter results; RLU's six data blocks go up in BSN order, one in each
// granted block period, dummy control blocks after them, nothing in the
// other periods; the timing advance reaches layer 1 and the bursts after
// the PTCCH/D block; layer 1 meets every DSP result in the order it
// expects (it orders no DSP reset); tshark reads the capture.
TEST_F(L1PacketTransfer, UplinkTbfOnTimeslot7) {
  t_air_Cell c = PdchCell();
  c.a_UsfCycle = kUsfCycle;
  std::fill(std::begin(c.a_PtcchTa), std::end(c.a_PtcchTa), 127);
  c.a_PtcchTa[kTai] = kTa;
  const l1aptran::Tbf tbf = Started(c, {7, kTfi, kUsf, 1, 0, 7, false}, 0, kTai);
  if (HasFailure()) return;
  const u32 vl_Start = CellFn();
  for (u8 i = 0; i < 6; ++i) QueueData(l1aptran::UplinkData(tbf, i, {0x11, i}));
  // Downlink data two multiframes on: ours at B1 and B6, another TBF's at
  // B2, a block the cell does not send at B7.
  t_air_Cell& cell = *hostair_Cell(0);
  const u32 m = (vl_Start / 52 + 2) * 52;
  struct Dl {
    u32 fn;
    u8 cs, tfi, bsn, tfi_bfi;
  };
  const Dl kDl[] = {{m + 4, 2, kDlTfi, 0, 0}, {m + 8, 1, 9, 0, 2}, {m + 26, 4, kDlTfi, 1, 0}, {m + 30, 0, kDlTfi, 2, 1}};
  for (const Dl& d : kDl) hostair_AddPdch(0, hostair_DownlinkData(cell, 7, d.fn, d.cs ? d.cs : 5, d.tfi, d.bsn, {0xD0, d.bsn}));
  handset->RunFor(5 * kSecond);
  const u32 vl_End = CellFn();
  // The burst results come in their list's order among the frame's other
  // results (the serving cell's power after the reception), as layer 1
  // expects them.
  EXPECT_EQ(DspResets(), 0u);
  // RLD, told of no downlink TBF by MAC's stand-in, reports each data block
  // it gets (0xD2060100) and gives it back.
  std::vector<u32> gds = NewGdsButDuplicateReads();
  std::erase(gds, 0xD2060100u);
  EXPECT_EQ(gds, std::vector<u32>{});

  // Every block period of timeslot 7 reached RLD once, as the cell sent it.
  std::set<u32> rx;
  for (const Got& g : GotOf(MP_pack_rx_PDCH_ind)) {
    const t_pack_rx_PDCH_ind& i = g.msg.pack_rx_PDCH_ind;
    ASSERT_EQ(i.pdu_received.length, 1);
    const u32 fn = i.exec_time.tdma_frame;
    EXPECT_TRUE(rx.insert(fn).second) << fn;
    EXPECT_EQ(i.pdu_received.pdu_down_array[0].exec_time.qb, 7 * AIR_QB_SLOT);
    const Dl* d = std::find_if(std::begin(kDl), std::end(kDl), [&](const Dl& x) { return x.fn % 42432 == fn; });
    const u8 vl_Bfi = i.pdu_received.pdu_down_array[0].pdu_down.tfi_bfi;
    if (d != std::end(kDl)) {
      EXPECT_EQ(vl_Bfi, d->tfi_bfi) << fn;
      if (d->tfi_bfi == 1) continue;
    } else {
      EXPECT_EQ(vl_Bfi, 0) << fn;  // the dummy control blocks
    }
    const t_air_Slot sl = hostair_Pdch(cell, 7, fn);
    u8 al_Block[AIR_PDCH_BLOCK], vl_Cs, vl_Length;
    ASSERT_TRUE(hostair_PdchBlock(cell, 7, sl, al_Block, &vl_Cs, &vl_Length));
    EXPECT_EQ(g.blocks[0].cs, vl_Cs - 1) << fn;
    EXPECT_EQ(std::vector<u8>(g.blocks[0].data, g.blocks[0].data + vl_Length), std::vector<u8>(al_Block, al_Block + vl_Length))
        << fn;
  }
  for (const Dl& d : kDl) EXPECT_TRUE(rx.count(d.fn % 42432)) << d.fn;
  u32 vl_Periods = 0;
  for (u32 fn = vl_Start + 8; fn + 8 < vl_End; ++fn)
    if (BlockStart(cell, fn)) {
      ++vl_Periods;
      EXPECT_TRUE(rx.count(fn % 42432)) << fn;
    }
  EXPECT_GT(vl_Periods, 200u);

  // Uplink: a block in each granted period and only there, RLU's in order.
  std::vector<u8> bsns;
  std::set<u32> up;
  for (const t_air_Heard& h : hostair_NetUplink()) {
    if (h.v_Sub != AIR_SUB_PDCH && h.v_Sub != AIR_SUB_PACCH) continue;
    EXPECT_EQ(h.v_Tn, 7);
    EXPECT_TRUE(Granted(cell, 7, h.v_Fn, kUsf)) << h.v_Fn;
    up.insert(h.v_Fn);
    if (h.v_Sub == AIR_SUB_PACCH) {
      EXPECT_EQ(h.a_Block[0], 0x40) << "a Packet Uplink Dummy Control Block";
      EXPECT_EQ(h.a_Block[1] >> 2, 3) << "a Packet Uplink Dummy Control Block";
      continue;
    }
    const l1aptran::RluBlock b = l1aptran::UplinkData(tbf, static_cast<u8>(h.a_Block[2] >> 1), {0x11, static_cast<u8>(h.a_Block[2] >> 1)});
    EXPECT_EQ(h.v_Length, 34);
    EXPECT_EQ(std::vector<u8>(h.a_Block, h.a_Block + 34), std::vector<u8>(b.a_Data, b.a_Data + 34));
    bsns.push_back(static_cast<u8>(h.a_Block[2] >> 1));
  }
  EXPECT_EQ(bsns, (std::vector<u8>{0, 1, 2, 3, 4, 5}));
  ASSERT_FALSE(up.empty());
  for (u32 fn = *up.begin(); fn + 8 < vl_End; ++fn) {
    if (BlockStart(cell, fn) && Granted(cell, 7, fn, kUsf)) {
      EXPECT_TRUE(up.count(fn)) << fn;
    }
  }
  // RLU has them confirmed, in order.
  std::vector<u16> cnf;
  for (const Got& g : GotOf(MP_pack_tx_PDCH_cnf)) {
    EXPECT_EQ(g.to, PROCESS_RLU);
    const t_pdu_transmitted& t = g.msg.pack_tx_PDCH_cnf.pdu_transmitted;
    cnf.insert(cnf.end(), t.bsn, t.bsn + std::min<u16>(t.length, L1_TX_BSN_MAX));
  }
  EXPECT_EQ(cnf, (std::vector<u16>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(GotOf(MP_pack_T3180_expiry_ind).empty());

  // PTCCH/U in the PTCCH frame of TAI 5, PTCCH/D read four frames on from
  // the block after it: the timing advance in layer 1 and the bursts after it.
  std::vector<u32> ptcch_u;
  for (const t_air_Heard& h : hostair_NetUplink())
    if (h.v_Sub == AIR_SUB_RACH && h.v_Tn == 7) ptcch_u.push_back(h.v_Fn);
  ASSERT_FALSE(ptcch_u.empty());
  for (u32 fn : ptcch_u) EXPECT_EQ(fn % 416, 26u * kTai + 12) << fn;
  EXPECT_EQ(s_l1s_Lo.tran.current_ta, kTa);
  const s32 shift = hostdsp_TimeShift();
  u32 vl_Decoded = 0;  // the last burst of the first PTCCH/D block after the access burst
  for (u32 fn = ptcch_u[0]; !vl_Decoded; ++fn)
    if (fn % 416 == 8 * 26 + 12 + 78) vl_Decoded = fn;
  u32 vl_Before = 0, vl_After = 0;
  for (const t_hostdsp_PtxBurst& b : hostdsp_PtxBursts()) {
    const u32 fn = hostair_CellFn(cell, static_cast<s64>(b.v_Frame) * AIR_QB_FRAME + shift);
    if (fn < vl_Decoded) {
      EXPECT_EQ(b.v_Ta, 0) << fn;
      ++vl_Before;
    } else if (fn > vl_Decoded + 13) {
      EXPECT_EQ(b.v_Ta, kTa) << fn;
      ++vl_After;
    }
  }
  EXPECT_GT(vl_Before, 0u);
  EXPECT_GT(vl_After, 0u);
  handset.reset();

  // The capture as tshark reads it.
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
  EXPECT_EQ(fixture_Tshark(capture, "-Y _ws.malformed"), std::vector<std::string>{});
  auto Count = [&](const std::string& filter) { return fixture_Tshark(capture, "-Y '" + filter + "'").size(); };
  EXPECT_EQ(Count("gsmtap.ts == 7 && gsmtap.uplink == 1 && gsmtap.chan_type == 13 && gsm_rlcmac.ul.tfi == 3"), 6u);
  EXPECT_GT(Count("gsmtap.ts == 7 && gsmtap.uplink == 1 && gsmtap.chan_type == 11 && gsm_rlcmac.ul.message_type == 3"), 0u);
  EXPECT_EQ(Count("gsmtap.ts == 7 && gsmtap.uplink == 0 && gsmtap.chan_type == 13 && gsm_rlcmac.dl.tfi"), 3u);
  EXPECT_GT(Count("gsmtap.ts == 7 && gsmtap.uplink == 0 && gsmtap.chan_type == 11 && gsm_rlcmac.dl.message_type == 37"), 200u);
  EXPECT_EQ(Count("gsmtap.ts == 7 && gsmtap.uplink == 1 && gsmtap.chan_type == 14"), ptcch_u.size());
  EXPECT_GT(Count("gsmtap.ts == 7 && gsmtap.uplink == 0 && gsmtap.chan_type == 14"), 0u);
}

// Three downlink timeslots (5 to 7) and the uplink on 5 with USF 2: a
// granted burst goes out 3 slots after timeslot 5's reception, where
// timeslot 8 would be, so the DSP cannot read timeslot 7 before it; layer 1
// plans all three receptions, the DSP answers without timeslot 7 in
// granted periods, and RLD gets two blocks there and three elsewhere; the
// buffers of the dropped receptions go back to their pool.
TEST_F(L1PacketTransfer, TheDspTransmittingInsteadOfReceivingCostsThatBlockOnly) {
  t_air_Cell c = PdchCell();
  c.v_PdchTs = 1u << 5 | 1u << 6 | 1u << 7;
  c.a_UsfCycle = kUsfCycle;
  Started(c, {5, kTfi, kUsf, 0, 0, 7, false}, 0x07, 255);
  if (HasFailure()) return;
  handset->RunFor(kSecond);
  const s16 vl_Free = Rtk50_7UnusedCluster(kRxBlockPool);
  const size_t from = l1aptran::g_Got.size();
  handset->RunFor(4 * kSecond);
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
  const t_air_Cell& cell = *hostair_Cell(0);
  u32 vl_Two = 0, vl_Three = 0;
  for (const Got& g : GotOf(MP_pack_rx_PDCH_ind, from)) {
    const t_pack_rx_PDCH_ind& i = g.msg.pack_rx_PDCH_ind;
    const u32 fn = i.exec_time.tdma_frame;
    const bool vl_Granted = Granted(cell, 5, fn, kUsf);
    ASSERT_EQ(i.pdu_received.length, vl_Granted ? 2 : 3) << fn;
    (vl_Granted ? vl_Two : vl_Three)++;
    for (u16 k = 0; k < i.pdu_received.length; ++k) {
      EXPECT_EQ(i.pdu_received.pdu_down_array[k].exec_time.qb, (5 + k) * AIR_QB_SLOT) << fn;
      EXPECT_EQ(i.pdu_received.pdu_down_array[k].pdu_down.tfi_bfi, 0) << fn;
      EXPECT_EQ(g.blocks[k].data[0], 0x40 | hostair_PdchUsf(cell, fn)) << fn;
    }
  }
  EXPECT_GT(vl_Two, 20u);
  EXPECT_GT(vl_Three, 100u);
  // Uplink blocks only in the granted periods of timeslot 5.
  u32 vl_Up = 0;
  for (const t_air_Heard& h : hostair_NetUplink()) {
    if (h.v_Sub != AIR_SUB_PDCH && h.v_Sub != AIR_SUB_PACCH) continue;
    EXPECT_EQ(h.v_Tn, 5);
    EXPECT_TRUE(Granted(cell, 5, h.v_Fn, kUsf)) << h.v_Fn;
    ++vl_Up;
  }
  EXPECT_GT(vl_Up, 20u);
  // At most the two buffers in use more than before.
  EXPECT_GE(Rtk50_7UnusedCluster(kRxBlockPool) + 8, vl_Free);
}

// Four downlink timeslots (4 to 7) and the uplink on 7, the benchmark's
// layout: each block period brings RLD four blocks, timeslots 4 to 7 in
// order as the cell sent them; the uplink goes out on 7 in the granted
// periods only, its data blocks in BSN order.
TEST_F(L1PacketTransfer, FourDownlinkTimeslotsAndTheUplinkOnTheLast) {
  t_air_Cell c = PdchCell();
  c.v_PdchTs = 0xF0;
  c.a_UsfCycle = kUsfCycle;
  const l1aptran::Tbf tbf = Started(c, {7, kTfi, kUsf, 1, 0, 7, false}, 0x0F, 255);
  if (HasFailure()) return;
  for (u8 i = 0; i < 8; ++i) QueueData(l1aptran::UplinkData(tbf, i, {0x22, i}));
  const size_t from = l1aptran::g_Got.size();
  handset->RunFor(3 * kSecond);
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
  const t_air_Cell& cell = *hostair_Cell(0);
  const std::vector<Got> rx = GotOf(MP_pack_rx_PDCH_ind, from);
  EXPECT_GT(rx.size(), 140u);
  for (const Got& g : rx) {
    const t_pack_rx_PDCH_ind& i = g.msg.pack_rx_PDCH_ind;
    const u32 fn = i.exec_time.tdma_frame;
    ASSERT_EQ(i.pdu_received.length, 4) << fn;
    for (u8 k = 0; k < 4; ++k) {
      EXPECT_EQ(i.pdu_received.pdu_down_array[k].exec_time.qb, (4 + k) * AIR_QB_SLOT) << fn;
      EXPECT_EQ(i.pdu_received.pdu_down_array[k].pdu_down.tfi_bfi, 0) << fn;
      EXPECT_EQ(g.blocks[k].data[0], 0x40 | hostair_PdchUsf(cell, fn)) << fn;
    }
  }
  std::vector<u8> bsns;
  for (const t_air_Heard& h : hostair_NetUplink()) {
    if (h.v_Sub != AIR_SUB_PDCH && h.v_Sub != AIR_SUB_PACCH) continue;
    EXPECT_EQ(h.v_Tn, 7);
    EXPECT_TRUE(Granted(cell, 7, h.v_Fn, kUsf)) << h.v_Fn;
    if (h.v_Sub == AIR_SUB_PDCH) bsns.push_back(static_cast<u8>(h.a_Block[2] >> 1));
  }
  EXPECT_EQ(bsns, (std::vector<u8>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// MAC's timing-advance and power update during the uplink TBF (as a Packet
// Uplink Ack/Nack brings it), then a downlink TBF added beside the uplink
// one: both orders are taken and the transfer request is confirmed.
TEST_F(L1PacketTransfer, AnUpdateOfTimingAdvanceAndPowerHoldsNoLaterOrder) {
  l1aptran::Tbf tbf = Started(PdchCell(), {7, kTfi, kUsf, 1, 0, 7, false}, 0, 255);
  if (HasFailure()) return;
  tbf.v_DlTfi = kDlTfi;
  t_l1a_Macph_PackUpdateTaTxReq u{};
  u.Packet_TA = {12, 255, 255, 255, 255, {}};
  u.GlobalPowerControlParam.Alpha = 5;
  u.PMAX = 15;
  u.TA_TX_Update = 3;
  SendMac(MACPH_PACK_UPDATE_TA_TX_REQ, u);
  handset->RunFor(kSecond / 10);
  EXPECT_EQ(s_l1s_Lo.tran.current_ta, 12);
  EXPECT_EQ(s_l1s_Lo.tran.alpha, 5);
  t_l1a_Macph_PackTransferReq r = l1aptran::TransferReq(tbf);
  r.TBF_Mode.UL_Action = PH_TBF_KEEP;
  const size_t from = l1aptran::g_Got.size();
  SendMac(MACPH_PACK_TRANSFER_REQ, r);
  handset->RunUntil([from] { return !GotOf(MACPH_PACK_TRANSFER_CNF, from).empty(); }, kSecond);
  EXPECT_EQ(GotOf(MACPH_PACK_TRANSFER_CNF, from).size(), 1u);
  EXPECT_EQ(s_l1s_Lo.tran.dl_ts_alloc.tfi, kDlTfi);
}

// A cell that never gives the TBF's USF: nothing goes up, and RLU gets
// one T3180 expiry, 251 block periods (about 5.02 s) after the start.
TEST_F(L1PacketTransfer, WithoutAGrantT3180ExpiresOnceAfter250Blocks) {
  t_air_Cell c = PdchCell();
  c.v_Usf = 7;
  Started(c, {7, kTfi, kUsf, 1, 0, 7, false}, 0, 255);
  if (HasFailure()) return;
  const u64 vl_Start = hostcpu_Now();
  QueueData(l1aptran::UplinkData(l1aptran::Tbf{}, 0, {}));
  handset->RunFor(7 * kSecond);
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
  const std::vector<Got> t3180 = GotOf(MP_pack_T3180_expiry_ind);
  ASSERT_EQ(t3180.size(), 1u);
  EXPECT_EQ(t3180[0].to, PROCESS_RLU);
  const double vl_After = static_cast<double>(t3180[0].at - vl_Start) / kSecond;
  EXPECT_NEAR(vl_After, 251.0 / 12 * 52 * 60 / 13 / 1000, 0.05);
  for (const t_air_Heard& h : hostair_NetUplink()) EXPECT_FALSE(h.v_Sub == AIR_SUB_PDCH || h.v_Sub == AIR_SUB_PACCH) << h.v_Fn;
}

// RR's BCCH reads in transfer (SI13 alone or the whole set, every 50 steps)
// while MAC's TBFs come and go at pseudo-random times beside the downlink
// or uplink TBF (each request after the last one's confirmation, as MAC
// sends them): 1,200 transfer requests confirmed, the SI blocks reach RR,
// and layer 1 meets every DSP result where it expects one. A block where
// the BCCH read leaves no reception carries the dummy mark in its allocation,
// which was counted as a reception the DSP dropped; the skip stayed for
// the next blocks and, once the uplink TBF ended, took the downlink's
// expectations until the queue ran empty (0x133C0101, the handset off).
TEST_F(L1PacketTransfer, BcchReadsWhileTbfsStartAndStopKeepTheResultsInStep) {
  t_air_Cell c = PdchCell();
  c.a_UsfCycle = kUsfCycle;
  l1aptran::Tbf tbf = Started(c, {7, kTfi, kUsf, 1, 0, 7, false}, 0, 255);
  if (HasFailure()) return;
  tbf.v_DlTfi = kDlTfi;
  const size_t ccch_from = l1ahandset::g_ToRr.size(), cnf_from = l1aptran::g_Got.size();
  constexpr int kSteps = 1200;
  u32 x = 7;
  for (int i = 0; i < kSteps; ++i) {
    x = x * 1103515245u + 12345u;
    const u32 r = x >> 16;
    if (i % 50 == 0) {
      const u16 si = r % 2 ? 0x023F : 0x0200;  // SI 1-4 and SI13, or SI13
      Send(PH_PACK_SI_DECODE_REQ, t_l1a_Ph_PackSiDecodeReq{{si, 1, 0}});
    }
    handset->RunFor((r % 40 + 1) * 1'000'000ull);
    t_l1a_Macph_PackTransferReq q = l1aptran::TransferReq(tbf);
    const u8 kActions[4][2] = {{PH_TBF_NONE_1, PH_TBF_KEEP},
                               {PH_TBF_FROM_MSG, PH_TBF_KEEP},
                               {PH_TBF_KEEP, PH_TBF_NONE_1},
                               {PH_TBF_KEEP, PH_TBF_FROM_MSG}};  // uplink, downlink
    q.TBF_Mode.UL_Action = kActions[r / 7 % 4][0];
    q.TBF_Mode.DL_Action = kActions[r / 7 % 4][1];
    const size_t from = l1aptran::g_Got.size();
    SendMac(MACPH_PACK_TRANSFER_REQ, q);  // as MAC, the next only after the confirmation
    handset->RunUntil([&] {
      for (size_t k = from; k < l1aptran::g_Got.size(); ++k)
        if (l1aptran::g_Got[k].op == MACPH_PACK_TRANSFER_CNF) return true;
      return false;
    }, kSecond);
    handset->RunFor((r % 23 + 1) * 1'000'000ull);
    if (r % 5 == 0) QueueData(l1aptran::UplinkData(tbf, static_cast<u8>(i & 127), {0x11}));
    std::vector<u32> gds = NewGdsButDuplicateReads();
    std::erase(gds, 0xD2060100u);  // RLD's blocks outside a TBF it knows
    std::erase(gds, 0x05005B02u);  // SIM access without a card
    ASSERT_EQ(gds, std::vector<u32>{}) << "step " << i;
  }
  EXPECT_EQ(DspResets(), 0u);
  EXPECT_EQ(GotOf(MACPH_PACK_TRANSFER_CNF, cnf_from).size(), static_cast<size_t>(kSteps));
  size_t si = 0;
  for (size_t k = ccch_from; k < l1ahandset::g_ToRr.size(); ++k) si += l1ahandset::g_ToRr[k].op == PH_CCCH_IND;
  EXPECT_GT(si, 20u);
}

}  // namespace
