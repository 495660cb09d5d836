// The RLC processes in the whole handset on a virtual cell: layer 1 real
// (the DSP stand-in reading the cell's PDCH and PCCCH blocks), RLD, LLM and
// (with rlu_real) RLU real, test processes in the places of MAC, RR, GMM
// and (without rlu_real) RLU, built on l1aptran.h. What RLD, RLU and LLM
// send MAC, RR and GMM is recorded (g_Stack); the cell's uplink holds what
// went up on the air (hostair_NetUplink).
#pragma once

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

namespace rlccells {


using Bytes = std::vector<u8>;
constexpr u64 kSecond = 1'000'000'000ull;
constexpr u32 kTlli = 0xC2345678, kPtmsi = 0xE0001111;
constexpr u8 kTfi = 5;
inline constexpr u8 kBlockStart[12] = {0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47};

// What RLD and LLM sent MAC, RR and GMM; for LLM_UNITDATA_IND the frame's
// layer-3 octets.
struct ToStack {
  t_OperationType op;
  u8 to;
  Bytes body;
  Bytes l3;
};
inline std::vector<ToStack> g_Stack;
inline void (*g_Next)(t_MsgHeader*);
inline void CaptureStack(t_MsgHeader* m) {
  const u8 to = rtk_IdentityProcess(m->s_Receiver), from = rtk_IdentityProcess(m->s_Transmitter);
  if ((to == PROCESS_MAC || to == PROCESS_RR || to == PROCESS_GMM) &&
      (from == PROCESS_RLD || from == PROCESS_RLU || from == PROCESS_LLM)) {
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
inline u32 Bits(const u8* b, u32* at, u32 w) {
  bool ok = true;
  return l1aptran::Bits(b, AIR_PDCH_BLOCK, at, w, &ok);
}

// A UI frame of the network on SAPI 1 (GMM), unciphered, protected, with its FCS.
inline Bytes UiFrame(u16 nu, const Bytes& l3) {
  Bytes f = {llc01_Address(1, 1), 0, 0};
  llc01_WriteUIControl(&f[1], nu, 0, 1);
  f.insert(f.end(), l3.begin(), l3.end());
  const u32 c = hostdsp_Fcs(f.data(), static_cast<u32>(f.size()));
  for (int i = 0; i < 3; ++i) f.push_back(static_cast<u8>(c >> (8 * i)));
  return f;
}
inline Bytes Seq(u8 first, size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(first + i);
  return b;
}
inline u8 DataOctets(u8 cs) { return static_cast<u8>(hostair_CsLength(cs) == 23 ? 20 : hostair_CsLength(cs) - 4); }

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
inline Bytes DownlinkAssignment(bool vp_ByTfi, u32 vp_Id) {
  Csn c;
  c.Put(2, 6).Put(0, 2).Put(0, 1);  // type, page mode, no persistence levels
  if (vp_ByTfi) c.Put(0, 1).Put(1, 1).Put(vp_Id, 5);
  else c.Put(2, 2).Put(vp_Id, 32);
  return c.b;
}
// Packet Polling Request by TLLI, acknowledgement by normal burst.
inline Bytes PollingRequest(u32 vp_Tlli) {
  Csn c;
  c.Put(4, 6).Put(0, 2).Put(2, 2).Put(vp_Tlli, 32).Put(1, 1);
  return c.b;
}
// Packet Paging Request for one packet page by P-TMSI.
inline Bytes PagingRequest(u32 vp_Ptmsi) {
  Csn c;
  c.Put(34, 6).Put(0, 2).Put(0, 1).Put(0, 1).Put(1, 1).Put(0, 2).Put(vp_Ptmsi, 32).Put(0, 1);
  return c.b;
}
// A control block (payload type 1): the MAC header with the cell's USF,
// S/P and RRBP, then the message with the spare padding.
inline t_air_PdchBlock ControlBlock(const t_air_Cell& c, u8 tn, u32 fn, const Bytes& message, s8 rrbp) {
  t_air_PdchBlock b{tn, fn, 1, Bytes(AIR_BLOCK, 0x2B)};
  b.a_Octets[0] = static_cast<u8>(0x40 | hostair_PdchUsf(c, fn) | (rrbp >= 0 ? rrbp << 4 | 8 : 0));
  std::copy(message.begin(), message.end(), b.a_Octets.begin() + 1);
  return b;
}

// The first frame of block period k (B0..B11 of each multiframe) counted from frame m (a multiframe's first).
inline u32 Period(u32 m, u32 k) { return m + k / 12 * 52 + kBlockStart[k % 12]; }
// The uplink block that answers a poll at block frame fn with RRBP rrbp:
// fn + 13, 17, 21 or 26, the next block's first frame for 1 and 2.
inline u32 Answer(u32 fn, u8 rrbp) {
  static const u8 kOffset[4] = {13, 17, 21, 26};
  u32 f = fn + kOffset[rrbp & 3];
  if (rrbp == 1 || rrbp == 2) {
    while (std::find(kBlockStart, kBlockStart + 12, f % 52) == kBlockStart + 12) ++f;
  }
  return f;
}

inline t_air_Cell PdchCell() {
  t_air_Cell c = hostair_GprsCell();
  c.v_PdchTs = 1u << 6 | 1u << 7;
  return c;
}

class RlcCells : public l1aptran::TransferStandIn {
 protected:
  bool rlu_real = false;  // RLU runs its own code (else a test process takes its place)
  void Start(harness::Options vp_Options) override {
    if (!rlu_real) return TransferStandIn::Start(std::move(vp_Options));
    l1aptran::g_Got.clear();
    RrStandIn::Start(std::move(vp_Options));
    l1aptran::g_Chained = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = l1aptran::Capture;
    Inject([] { Rtk06_2ReplaceProcess(PROCESS_MAC, PROCESS_MIS); });
  }
  void TearDown() override {
    if (p_RtkProcessTracePoint2 == CaptureStack) p_RtkProcessTracePoint2 = g_Next;
    TransferStandIn::TearDown();
  }
  // Boots on the cell with a copy of the blocks, takes GMM's place too,
  // synchronises and enters packet idle on CCCH; RR gives RLD the
  // identities and RLU (or RLU's place RLD) the TLLI, GMM assigns LLM the TLLI.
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
    if (rlu_real)
      Post(PROCESS_RR, PROCESS_RLU, RLM_UP_UPDATE_CONFIG_REQ,
           Bytes{kTlli >> 24, kTlli >> 16 & 0xFF, kTlli >> 8 & 0xFF, kTlli & 0xFF});
    else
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
  // MAC's filter of type vp_Type (paging as MAC sets it), the downlink TFI 5
  // on timeslots 6 and 7, the uplink TFI on the timeslots of vp_UpMap (bit 7: timeslot 0).
  void Filter(u8 vp_Type, u8 vp_Paging, u8 vp_UpTfi = 31, u8 vp_UpMap = 0) {
    t_mac_RalRefToFilterInd f{};
    f.v_Paging = vp_Paging;
    f.v_FilterType = vp_Type;
    f.v_DwTfi = kTfi;
    f.v_TimeslotAllocDw = 0x03;
    f.v_UpTfi = vp_UpTfi;
    f.v_TimeslotAllocUp = vp_UpMap;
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

}  // namespace rlccells
