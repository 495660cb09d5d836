// The RLC downlink on virtual cells: layer 1 real in the whole handset
// (the DSP stand-in reading the cells' PDCH and PCCCH blocks), RLD and LLC
// management real, test processes in the places of MAC, RR and GMM
// (l1aptran.h; RLU's place too). The cells' scripted blocks of CS-1 to
// CS-4 become LLC frames that LLM hands to GMM's place; polled data blocks
// are answered on the air by Packet Downlink Ack/Nack in the RRBP's frame;
// control blocks on PACCH and PCCCH reach MAC's and GMM's places and their
// polls get a Packet Control Acknowledgement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "hostair.h"
#include "hostcellnet.h"
#include "hostdsp.h"
#include "l1aptran.h"
#include "l3dissect.h"
#include "llc.h"
#include "llcframe.h"
#include "mac.h"
#include "rld0int.h"
#include "rrm40gprs.h"

namespace {

using Bytes = std::vector<u8>;
constexpr u64 kSecond = 1'000'000'000ull;
constexpr u32 kTlli = 0xC2345678, kPtmsi = 0xE0001111;
constexpr u8 kTfi = 5;
const u8 kBlockStart[12] = {0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47};

// What RLD and LLM sent MAC, RR and GMM; for LLM_UNITDATA_IND the frame's
// layer-3 octets.
struct ToStack {
  t_OperationType op;
  u8 to;
  Bytes body;
  Bytes l3;
};
std::vector<ToStack> g_Stack;
void (*g_Next)(t_MsgHeader*);
void CaptureStack(t_MsgHeader* m) {
  const u8 to = rtk_IdentityProcess(m->s_Receiver), from = rtk_IdentityProcess(m->s_Transmitter);
  if ((to == PROCESS_MAC || to == PROCESS_RR || to == PROCESS_GMM) && (from == PROCESS_RLD || from == PROCESS_LLM)) {
    const u8* b = reinterpret_cast<const u8*>(m + 1);
    ToStack t{m->v_OperationType, to, Bytes(b, b + (m->v_Length - sizeof(t_MsgHeader))), {}};
    if (m->v_OperationType == LLM_UNITDATA_IND) {
      const auto* u = reinterpret_cast<const t_llm_UnitDataInd*>(b);
      t.l3.assign(u->p_FramePtr + u->v_PDUOffset, u->p_FramePtr + u->v_PDUOffset + u->v_L3PDULgth);
    }
    g_Stack.push_back(t);
  }
  if (g_Next) g_Next(m);
}

// Bits of an uplink block from bit *at, high bit first.
u32 Bits(const u8* b, u32* at, u32 w) {
  bool ok = true;
  return l1aptran::Bits(b, AIR_PDCH_BLOCK, at, w, &ok);
}

// A UI frame of the network on SAPI 1 (GMM), unciphered, protected, with its FCS.
Bytes UiFrame(u16 nu, const Bytes& l3) {
  Bytes f = {llc01_Address(1, 1), 0, 0};
  llc01_WriteUIControl(&f[1], nu, 0, 1);
  f.insert(f.end(), l3.begin(), l3.end());
  const u32 c = hostdsp_Fcs(f.data(), static_cast<u32>(f.size()));
  for (int i = 0; i < 3; ++i) f.push_back(static_cast<u8>(c >> (8 * i)));
  return f;
}
Bytes Seq(u8 first, size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(first + i);
  return b;
}
u8 DataOctets(u8 cs) { return static_cast<u8>(hostair_CsLength(cs) == 23 ? 20 : hostair_CsLength(cs) - 4); }

// A downlink control message in CSN.1 bits, high bit first.
struct Csn {
  Bytes b;
  u32 n = 0;
  Csn& Put(u64 v, u32 bits) {
    for (u32 i = bits; i-- > 0; ++n) {
      if (n % 8 == 0) b.push_back(0);
      if (v >> i & 1) b.back() |= static_cast<u8>(0x80 >> (n % 8));
    }
    return *this;
  }
};
// Packet Downlink Assignment addressed by the downlink TFI or a TLLI (the
// part RLD's filter reads; the rest is MAC's).
Bytes DownlinkAssignment(bool vp_ByTfi, u32 vp_Id) {
  Csn c;
  c.Put(2, 6).Put(0, 2).Put(0, 1);  // type, page mode, no persistence levels
  if (vp_ByTfi) c.Put(0, 1).Put(1, 1).Put(vp_Id, 5);
  else c.Put(2, 2).Put(vp_Id, 32);
  return c.b;
}
// Packet Polling Request by TLLI, acknowledgement by normal burst.
Bytes PollingRequest(u32 vp_Tlli) {
  Csn c;
  c.Put(4, 6).Put(0, 2).Put(2, 2).Put(vp_Tlli, 32).Put(1, 1);
  return c.b;
}
// Packet Paging Request for one packet page by P-TMSI.
Bytes PagingRequest(u32 vp_Ptmsi) {
  Csn c;
  c.Put(34, 6).Put(0, 2).Put(0, 1).Put(0, 1).Put(1, 1).Put(0, 2).Put(vp_Ptmsi, 32).Put(0, 1);
  return c.b;
}
// A control block (payload type 1): the MAC header with the cell's USF,
// S/P and RRBP, then the message with the spare padding.
t_air_PdchBlock ControlBlock(const t_air_Cell& c, u8 tn, u32 fn, const Bytes& message, s8 rrbp) {
  t_air_PdchBlock b{tn, fn, 1, Bytes(AIR_BLOCK, 0x2B)};
  b.a_Octets[0] = static_cast<u8>(0x40 | hostair_PdchUsf(c, fn) | (rrbp >= 0 ? rrbp << 4 | 8 : 0));
  std::copy(message.begin(), message.end(), b.a_Octets.begin() + 1);
  return b;
}

// The first frame of block period k (B0..B11 of each multiframe) counted from frame m (a multiframe's first).
u32 Period(u32 m, u32 k) { return m + k / 12 * 52 + kBlockStart[k % 12]; }
// The uplink block that answers a poll at block frame fn with RRBP rrbp:
// fn + 13, 17, 21 or 26, the next block's first frame for 1 and 2.
u32 Answer(u32 fn, u8 rrbp) {
  static const u8 kOffset[4] = {13, 17, 21, 26};
  u32 f = fn + kOffset[rrbp & 3];
  if (rrbp == 1 || rrbp == 2) {
    while (std::find(kBlockStart, kBlockStart + 12, f % 52) == kBlockStart + 12) ++f;
  }
  return f;
}

t_air_Cell PdchCell() {
  t_air_Cell c = hostair_GprsCell();
  c.v_PdchTs = 1u << 6 | 1u << 7;
  return c;
}

class RldCells : public l1aptran::TransferStandIn {
 protected:
  void TearDown() override {
    if (p_RtkProcessTracePoint2 == CaptureStack) p_RtkProcessTracePoint2 = g_Next;
    TransferStandIn::TearDown();
  }
  // Boots on the cell with a copy of the blocks, takes GMM's place too,
  // synchronises and enters packet idle on CCCH; RR gives RLD the
  // identities, RLU the TLLI it sends, GMM assigns LLM the TLLI.
  void Boot(const t_air_Cell& c) {
    harness::Options o;
    o.cells = {c};
    StartCaptured(o);
    g_Stack.clear();
    g_Next = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = CaptureStack;
    Inject([] { Rtk06_2ReplaceProcess(PROCESS_GMM, PROCESS_MIS); });
    Send(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{c.v_Carrier, {}});
    ASSERT_NE(WaitFor(PH_BSIC_IND, 10 * kSecond), nullptr);
    t_l1a_Ph_PackIdle51Req p{};
    p.Arfcn = c.v_Carrier;
    p.PagingAction = 1;
    p.CCCH_Desc = {1, 0x20, 3, 0};
    p.NormalPagingParam = {0, 1, {}};
    Send(PH_PACK_IDLE_51_REQ, p);
    handset->RunFor(kSecond / 2);
    t_rld_RlmDwUpdateConfigReq r{};
    for (int i = 0; i < 4; ++i) {
      r.a_Tlli[i] = static_cast<u8>(kTlli >> (24 - 8 * i));
      r.a_Ptmsi[i] = static_cast<u8>(kPtmsi >> (24 - 8 * i));
      r.a_Tmsi[i] = 0xFF;
    }
    r.a_Imsi[0] = 0xFF;
    r.v_BsCvMax = 10;
    Post(PROCESS_RR, PROCESS_RLD, RLM_DW_UPDATE_CONFIG_REQ, r);
    Post(PROCESS_RLU, PROCESS_RLD, RLL_UPDATE_TX_TLLI_REQ, kTlli);  // the uplink's TLLI, native order
    t_llm_AssignReq a{};
    a.v_TLLI = kTlli;
    a.v_CipheringAlgo = LL_NO_ALGO;
    Post(PROCESS_GMM, PROCESS_LLM, LLM_ASSIGN_REQ, a);
  }
  void Post(u8 from, u8 to, t_OperationType op, const Bytes& body) {
    Inject([from, to, op, body] {
      const u16 n = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
      auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(n));
      m->v_Length = n;
      std::memcpy(m + 1, body.data(), body.size());
      Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, from), rtk_MakeIdentity(0, to), op, m);
    });
  }
  template <typename T>
  void Post(u8 from, u8 to, t_OperationType op, const T& body, size_t skip = 0) {
    const u8* p = reinterpret_cast<const u8*>(&body);
    Post(from, to, op, Bytes(p + skip, p + sizeof body));
  }
  // MAC's filter of type vp_Type (paging as MAC sets it).
  void Filter(u8 vp_Type, u8 vp_Paging) {
    t_mac_RalRefToFilterInd f{};
    f.v_Paging = vp_Paging;
    f.v_FilterType = vp_Type;
    f.v_DwTfi = kTfi;
    f.v_TimeslotAllocDw = 0x03;
    f.v_UpTfi = 31;
    f.v_RetryBit = 255;
    Post(PROCESS_MAC, PROCESS_RLD, RAL_REF_TO_FILTER_IND, f, sizeof(t_MsgHeader));
  }
  // MAC's downlink TBF (TFI 5, acknowledged mode) on timeslots 6 and 7:
  // RLD's filter and establishment, then layer 1's transfer request.
  void StartDownlink() {
    Filter(MAC_FILTER_DW_TFI, 2);
    Post(PROCESS_MAC, PROCESS_RLD, RAL_DW_TBF_ESTABLISH_IND,
         Bytes{0, kTfi, RLD_MODE_ACK, 0, kTlli >> 24, kTlli >> 16 & 0xFF, kTlli >> 8 & 0xFF, kTlli & 0xFF});
    l1aptran::Tbf t;
    t.v_Tn = 6;
    t.v_DlTfi = kTfi;
    t.v_DlMap = 0x03;
    t_l1a_Macph_PackTransferReq r = l1aptran::TransferReq(t);
    r.TBF_Mode.UL_Action = PH_TBF_NONE_1;
    r.UL_Allocation = {};
    const size_t from = l1aptran::g_Got.size();
    SendMac(MACPH_PACK_TRANSFER_REQ, r);
    handset->RunUntil([from] { return !GotOf(MACPH_PACK_TRANSFER_CNF, from).empty(); }, kSecond);
    ASSERT_EQ(GotOf(MACPH_PACK_TRANSFER_CNF, from).size(), 1u);
  }
  // The first frame of the multiframe two on from now.
  static u32 Later() { return (l1ahandset::CellFn() / 52 + 2) * 52; }
  // Uplink PACCH blocks heard on timeslot tn at block frame fn.
  static std::vector<t_air_Heard> HeardAt(u8 tn, u32 fn) {
    std::vector<t_air_Heard> v;
    for (const t_air_Heard& h : hostair_NetUplink())
      if (h.v_Sub == AIR_SUB_PACCH && h.v_Tn == tn && h.v_Fn == fn) v.push_back(h);
    return v;
  }
  static std::vector<ToStack> StackOf(t_OperationType op) {
    std::vector<ToStack> v;
    for (const ToStack& t : g_Stack)
      if (t.op == op) v.push_back(t);
    return v;
  }
  // tshark reads the copy of the blocks without a malformed one.
  void NothingMalformed() {
    handset.reset();
    if (!fixture_TsharkInstalled()) return;
    EXPECT_EQ(fixture_Tshark(capture, "-Y _ws.malformed"), std::vector<std::string>{});
  }
};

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
// timeslots 6 and 7, two a block period; BSN 2 held back and sent last. Polls with RRBP 0 to 3 are answered on the polled block's
// timeslot in the RRBP's frame by a Packet Downlink Ack/Nack: SSN V(R),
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
