// The RLC downlink on virtual cells: layer 1 real in the whole handset
// (the DSP stand-in reading the cells' PDCH and PCCCH blocks), RLD and LLC
// management real, test processes in the places of MAC, RR and GMM
// (l1aptran.h; RLU's place too). The cells' scripted blocks of CS-1 to
// CS-4 become LLC frames that LLM hands to GMM's place; polled data blocks
// are answered on the air by Packet Downlink Ack/Nack in the RRBP's frame;
// control blocks on PACCH and PCCCH reach MAC's and GMM's places and their
// polls get a Packet Control Acknowledgement.
#include <gtest/gtest.h>

#include "rlccells.h"

namespace {

using namespace rlccells;
using RldCells = RlcCells;

// A downlink RLC data block: the cell's header (USF, TFI 5, BSN) with S/P,
// RRBP and FBI set as asked, E 0 when length indicators lead the octets.
t_air_PdchBlock DataBlock(const t_air_Cell& c, u8 tn, u32 fn, u8 cs, u8 bsn, const Bytes& octets, bool li, s8 rrbp,
                          bool fbi) {
  t_air_PdchBlock b = hostair_DownlinkData(c, tn, fn, cs, kTfi, bsn, octets);
  if (rrbp >= 0) b.a_Octets[0] |= static_cast<u8>(rrbp << 4 | 8);
  if (fbi) b.a_Octets[1] |= 1;
  if (li) b.a_Octets[2] &= 0xFE;
  return b;
}

// Four LLC frames, each in blocks of one coding scheme (CS-1 to CS-4), on
// timeslots 6 and 7, two a block period; BSN 2 held back and sent last.
// Polls with RRBP 0 to 3 are answered on the polled block's timeslot in
// the RRBP's frame by a Packet Downlink Ack/Nack: SSN V(R),
// BSN 2 missing from the bitmap until it came, the final acknowledgement
// only then. LLM hands GMM the four frames in order (the second, third and
// fourth wait for BSN 2); after the final acknowledgement RLD releases the
// TBF to MAC.
TEST_F(RldCells, BlocksOfEachCodingSchemeBecomeFramesAndPollsAreAnsweredInTheirFrames) {
  const t_air_Cell c0 = PdchCell();
  Boot(c0);
  if (HasFailure()) return;
  StartDownlink();
  if (HasFailure()) return;
  const t_air_Cell& c = *hostair_Cell(0);
  // Frames A to D: 30, 45, 50 and 120 octets with header and FCS.
  struct Frame {
    u8 cs;
    Bytes l3;
  };
  const Frame kFrames[4] = {{1, Seq(0x10, 24)}, {2, Seq(0x40, 39)}, {3, Seq(0x70, 44)}, {4, Seq(0xA0, 114)}};
  // Blocks in BSN order: each frame cut into its scheme's data octets, the
  // last piece behind a length indicator (M 0, E 1).
  struct Piece {
    u8 cs;
    Bytes octets;
    bool li;
  };
  std::vector<Piece> pieces;
  for (u16 k = 0; k < 4; ++k) {
    const Bytes f = UiFrame(k, kFrames[k].l3);
    const u8 d = DataOctets(kFrames[k].cs);
    for (size_t at = 0; at < f.size(); at += d) {
      const size_t r = f.size() - at;
      ASSERT_NE(r, d) << "a frame ends where a block does";
      if (r > d) {
        pieces.push_back({kFrames[k].cs, Bytes(f.begin() + at, f.begin() + at + d), false});
      } else {
        Bytes o = {static_cast<u8>(r << 2 | 1)};
        o.insert(o.end(), f.begin() + at, f.end());
        pieces.push_back({kFrames[k].cs, o, true});
      }
    }
  }
  ASSERT_EQ(pieces.size(), 9u);
  // The order sent: block period, timeslot, BSN, RRBP (-1: no poll), and
  // the answer's SSN, BSN 2 missing, final acknowledgement. No two answers
  // fall in one uplink period.
  struct Sent {
    u8 period, tn, bsn;
    s8 rrbp;
    u8 ssn = 0;
    bool missing2 = false, fai = false;
  };
  const Sent kSent[] = {{0, 6, 0, -1},           {0, 7, 1, 0, 2},        {1, 6, 3, 1, 4, true},
                        {1, 7, 4, -1},           {2, 6, 5, 2, 6, true},  {2, 7, 6, -1},
                        {3, 6, 7, -1},           {3, 7, 8, 3, 9, true},  {5, 6, 2, 0, 9, false, true}};
  const u32 m = Later();
  for (const Sent& s : kSent) {
    const Piece& p = pieces[s.bsn];
    hostair_AddPdch(0, DataBlock(c, s.tn, Period(m, s.period), p.cs, s.bsn, p.octets, p.li, s.rrbp, s.bsn == 8));
  }
  handset->RunFor(3 * kSecond);

  // Each block reached RLD with its scheme, two to an indication.
  std::vector<u8> cs_seen;
  for (const l1aptran::Got& g : GotOf(MP_pack_rx_PDCH_ind)) {
    const t_pdu_received& r = g.msg.pack_rx_PDCH_ind.pdu_received;
    for (u16 k = 0; k < r.length && k < 4; ++k)
      if (r.pdu_down_array[k].pdu_down.tfi_bfi == 0 && (g.blocks[k].data[0] & 0xC0) == 0)
        cs_seen.push_back(static_cast<u8>(g.blocks[k].cs + 1));
  }
  EXPECT_EQ(cs_seen, (std::vector<u8>{1, 1, 2, 3, 3, 4, 4, 4, 2}));

  // The answers: a Packet Downlink Ack/Nack for each poll in its frame on the polled timeslot, nothing else on PACCH.
  size_t vl_Answers = 0;
  for (const Sent& s : kSent) {
    if (s.rrbp < 0) continue;
    const u8 tn = s.tn;
    const u32 fn = Answer(Period(m, s.period), static_cast<u8>(s.rrbp));
    const std::vector<t_air_Heard> h = HeardAt(tn, fn);
    ASSERT_EQ(h.size(), 1u) << "BSN " << int{s.bsn} << ": no answer on TS " << int{tn} << " at " << fn;
    ++vl_Answers;
    u32 at = 8;
    EXPECT_EQ(Bits(h[0].a_Block, &at, 6), 2u) << "Packet Downlink Ack/Nack";
    EXPECT_EQ(Bits(h[0].a_Block, &at, 5), kTfi);
    EXPECT_EQ(Bits(h[0].a_Block, &at, 1), s.fai ? 1u : 0u) << "BSN " << int{s.bsn};
    const u32 ssn = Bits(h[0].a_Block, &at, 7);
    EXPECT_EQ(ssn, s.ssn) << "BSN " << int{s.bsn};
    // The bitmap's last bits, SSN - 1 back to BSN 0.
    const u32 vl_Rbb = at;
    for (u32 b = 0; b < ssn; ++b) {
      u32 o = vl_Rbb + 64 - (ssn - b);
      EXPECT_EQ(Bits(h[0].a_Block, &o, 1), s.missing2 && b == 2 ? 0u : 1u) << "BSN " << int{s.bsn} << ", bit of " << b;
    }
  }
  EXPECT_EQ(vl_Answers, 5u);
  size_t vl_Pacch = 0;
  for (const t_air_Heard& h : hostair_NetUplink()) vl_Pacch += h.v_Sub == AIR_SUB_PACCH || h.v_Sub == AIR_SUB_PDCH;
  EXPECT_EQ(vl_Pacch, vl_Answers) << "nothing but the answers goes up";

  // GMM has the four frames, in order.
  const std::vector<ToStack> ui = StackOf(LLM_UNITDATA_IND);
  ASSERT_EQ(ui.size(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(ui[k].l3, kFrames[k].l3) << "frame " << k;
  // After the final acknowledgement the TBF goes: RLD's release to MAC.
  std::vector<u8> causes;
  for (const ToStack& t : StackOf(RAL_DW_TBF_RELEASE_REQ)) causes.push_back(t.body[0]);
  EXPECT_EQ(causes, (std::vector<u8>{3, 0})) << "3 at the final acknowledgement, 0 when T3192 expires";
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
  NothingMalformed();
}

// Control blocks on PACCH during the downlink TBF, on timeslot 7 four
// block periods apart: those addressed to this mobile (downlink TFI,
// TLLI) reach MAC's place with the message, a Packet Downlink Assignment
// with the polled frame; their polls are answered in the RRBP's frame by
// a Packet Control Acknowledgement (normal burst, TLLI, CTRL_ACK 3).
// Those of another TFI or TLLI reach nobody and are not answered.
TEST_F(RldCells, ControlBlocksOnPacchReachMacAndOnlyOursAreAcknowledged) {
  Boot(PdchCell());
  if (HasFailure()) return;
  StartDownlink();
  if (HasFailure()) return;
  struct Case {
    const char* name;
    Bytes message;
    s8 rrbp;
    t_OperationType to_mac;  // 0: none
  };
  const Case kCases[] = {
      {"downlink assignment by TFI, polled", DownlinkAssignment(true, kTfi), 1, RAL_PEER_DW_ASSIGN_REQ},
      {"downlink assignment by TLLI", DownlinkAssignment(false, kTlli), -1, RAL_PEER_DW_ASSIGN_REQ},
      {"polling request by TLLI", PollingRequest(kTlli), 0, RAL_PEER_POLLING_REQUEST_REQ},
      {"downlink assignment of another TFI", DownlinkAssignment(true, kTfi + 1), 2, 0},
      {"polling request for another TLLI", PollingRequest(0xC0000001), 3, 0},
  };
  const t_air_Cell& c = *hostair_Cell(0);
  const u32 m = Later();
  for (size_t i = 0; i < std::size(kCases); ++i)
    hostair_AddPdch(0, ControlBlock(c, 7, Period(m, static_cast<u32>(4 * i)), kCases[i].message, kCases[i].rrbp));
  handset->RunFor(2 * kSecond);
  std::vector<ToStack> mac;
  for (const ToStack& t : g_Stack)
    if (t.to == PROCESS_MAC && (t.op == RAL_PEER_DW_ASSIGN_REQ || t.op == RAL_PEER_POLLING_REQUEST_REQ)) mac.push_back(t);
  size_t k = 0;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& e = kCases[i];
    SCOPED_TRACE(e.name);
    const u32 fn = Period(m, static_cast<u32>(4 * i));
    if (e.to_mac) {
      ASSERT_LT(k, mac.size());
      const ToStack& t = mac[k++];
      EXPECT_EQ(t.op, e.to_mac);
      if (t.op == RAL_PEER_DW_ASSIGN_REQ) {
        ASSERT_GE(t.body.size(), 2u + MAC_PEER_LONG + 4);
        EXPECT_EQ(t.body[0] << 8 | t.body[1], fn % 42432) << "the block's frame";
        EXPECT_TRUE(std::equal(e.message.begin(), e.message.end(), t.body.begin() + 2));
        const u8* p = t.body.data() + 2 + MAC_PEER_LONG;
        const u32 poll = u32{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
        const u32 want = e.rrbp < 0 ? 0xFFFFFFFFu : (Answer(fn, static_cast<u8>(e.rrbp)) % 42432) << 16 | 7 * AIR_QB_SLOT;
        EXPECT_EQ(poll, want) << "the polled frame and quarter bit";
      }
    }
    if (e.rrbp < 0) continue;
    const std::vector<t_air_Heard> h = HeardAt(7, Answer(fn, static_cast<u8>(e.rrbp)));
    if (!e.to_mac) {
      EXPECT_TRUE(h.empty()) << "answered";
      continue;
    }
    ASSERT_EQ(h.size(), 1u) << "not answered";
    u32 at = 8;
    EXPECT_EQ(Bits(h[0].a_Block, &at, 6), 1u) << "Packet Control Acknowledgement";
    EXPECT_EQ(Bits(h[0].a_Block, &at, 32), kTlli);
    EXPECT_EQ(Bits(h[0].a_Block, &at, 2), 3u);
  }
  EXPECT_EQ(k, mac.size()) << "more for MAC than addressed to us";
  size_t vl_Up = 0;
  for (const t_air_Heard& h : hostair_NetUplink()) vl_Up += h.v_Sub == AIR_SUB_PACCH || h.v_Sub == AIR_SUB_PDCH;
  EXPECT_EQ(vl_Up, 2u);
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
  NothingMalformed();
}

// A PBCCH cell (hostair: PBCCH on timeslot 3, PCCCH on 5) in packet idle
// on the 52-multiframe, paging block B4 in every multiframe: a Packet
// Paging Request by this mobile's P-TMSI on the PCCCH reaches GMM's place
// (packet page, identity type 4); one for another P-TMSI reaches nobody;
// a Packet Downlink Assignment by TLLI reaches MAC's place.
TEST_F(RldCells, PccchBlocksReachGmmAndMac) {
  t_air_Cell c0 = hostair_GprsCell();
  c0.v_PdchTs = 1u << 3 | 1u << 5;
  c0.v_PbcchTs = 3;
  c0.a_Psi1 = {0x40, 0xC4, 0x50};
  Boot(c0);
  if (HasFailure()) return;
  t_l1a_Ph_PackIdle52Req r{};
  r.Arfcn = c0.v_Carrier;
  r.CCCH_Desc = {1, 1 << 5, 3, 0};
  r.SplitPagingParam.Split_PG_Cycle = 64;
  for (u16& b : r.SplitPagingParam.PagingBitMap) b = 1u << 4;  // B4
  r.PSI_Param = {0, 0, 0, 0};
  r.PSI_Decoding = {1, 0, 0, {}};
  r.TimeSlot_PBCCH = 3;
  r.Tsc_PBCCH = 7;
  r.TimeSlot_PCCCH = 5;
  r.Tsc_PCCCH = 7;
  r.FreqAlloc_PBCCH.NbFreq = r.FreqAlloc_PCCCH.NbFreq = 1;
  r.FreqAlloc_PBCCH.FreqBand = r.FreqAlloc_PCCCH.FreqBand = 4;  // DCS
  r.FreqAlloc_PBCCH.MA[0] = r.FreqAlloc_PCCCH.MA[0] = c0.v_Carrier;
  r.GlobalPowerControlParam.N_AVG_I = 4;
  Send(PH_PACK_IDLE_52_REQ, r);
  Filter(MAC_FILTER_T3172, 0);  // MAC in packet idle, T3172 not running
  handset->RunFor(kSecond);
  const t_air_Cell& c = *hostair_Cell(0);
  const u32 m = Later();
  const Bytes kOwnPage = PagingRequest(kPtmsi), kOtherPage = PagingRequest(0xE0009999);
  const Bytes kAssign = DownlinkAssignment(false, kTlli);
  hostair_AddPdch(0, ControlBlock(c, 5, m + 17, kOtherPage, -1));
  hostair_AddPdch(0, ControlBlock(c, 5, m + 52 + 17, kOwnPage, -1));
  hostair_AddPdch(0, ControlBlock(c, 5, m + 104 + 17, kAssign, -1));
  handset->RunFor(2 * kSecond);
  // Layer 1 handed RLD the three blocks as PCCCH blocks.
  size_t vl_Pccch = 0;
  for (const l1aptran::Got& g : GotOf(MP_pack_rx_PCCCH_ind))
    vl_Pccch += g.msg.pack_rx_PCCCH_ind.exec_time.tdma_frame % 52 == 17;
  EXPECT_GE(vl_Pccch, 3u);
  const std::vector<ToStack> pages = StackOf(RR_PCCCH_PACKET_PAGING_IND);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].to, PROCESS_GMM);
  EXPECT_EQ(pages[0].body[0], 4) << "paged by P-TMSI";
  const std::vector<ToStack> assign = StackOf(RAL_PEER_DW_ASSIGN_REQ);
  ASSERT_EQ(assign.size(), 1u);
  EXPECT_EQ(assign[0].body[0] << 8 | assign[0].body[1], (m + 104 + 17) % 42432);
  EXPECT_TRUE(std::equal(kAssign.begin(), kAssign.end(), assign[0].body.begin() + 2));
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
}

}  // namespace
