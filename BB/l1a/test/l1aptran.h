// Packet transfer in the whole handset with test processes in the places
// of MAC, RLC uplink (RLU) and RLC downlink (RLD), beside RR's
// (l1ahandset.h): the TBF of a Packet Uplink Assignment read from its
// IMMEDIATE ASSIGNMENT, MAC's transfer request for it (dynamic
// allocation), RLU's data blocks into layer 1's FIFO, and what layer 1
// sends the three, the blocks RLD gets copied (RLD's placeholder gives
// their records back to the pools).
//
//   class MyTest : public l1aptran::TransferStandIn {};
//   TEST_F(MyTest, X) {
//     Start(options);                       // RR's, MAC's and RLU's places taken, MAC, RLU, RLD recorded
//     ... packet idle, packet access ...
//     l1aptran::Tbf tbf;
//     ASSERT_TRUE(l1aptran::ParseUplinkAssignment(ia, &tbf));
//     tbf.v_Band = 4;                       // DCS
//     StartTransfer(tbf);                   // MACPH_PACK_TRANSFER_REQ, awaits the CNF
//     QueueData(l1aptran::UplinkData(tbf, bsn, payload));
//     handset->RunFor(...);
//     for (const l1aptran::Got& g : GotOf(MP_pack_rx_PDCH_ind)) ...
//   }
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "l1ahandset.h"
#include "l1s.h"
#include "l1smsg.h"
#include "rtkpool.h"
#include "rtkproc.h"

namespace l1aptran {

// A TBF as an assignment gives it: PDCH timeslot, training sequence,
// carrier and its band code, timing advance, uplink TFI and USF, coding
// scheme 1..4, USF granularity (0: one block, 1: four); a downlink TFI
// for a downlink TBF (255: none) on the timeslots of v_DlMap (bit 7
// timeslot 0; 0: the uplink's); the timing-advance index of the
// continuous timing advance (255: none).
struct Tbf {
  u8 v_Tn = 7;
  u8 v_Tsc = 7;
  u16 v_Arfcn = 871;
  u8 v_Band = 4;
  u8 v_Ta = 0;
  u8 v_Tfi = 0;
  u8 v_Usf = 0;
  u8 v_Cs = 1;
  u8 v_Granularity = 0;
  u8 v_DlTfi = 255;
  u8 v_DlMap = 0;
  u8 v_Tai = 255;
};

// Bits of a block from bit *at (high bit first).
inline u32 Bits(const u8* b, size_t n, u32* at, u32 w, bool* ok) {
  u32 v = 0;
  for (u32 i = 0; i < w; ++i, ++*at) {
    if (*at / 8 >= n) {
      *ok = false;
      return 0;
    }
    v = v << 1 | ((b[*at / 8] >> (7 - *at % 8)) & 1);
  }
  return v;
}

// The TBF of an IMMEDIATE ASSIGNMENT (from its L2 pseudo length) whose
// rest octets carry a Packet Uplink Assignment with dynamic allocation;
// false for anything else or a block too short.
inline bool ParseUplinkAssignment(const std::vector<u8>& ia, Tbf* t) {
  if (ia.size() < 12 || ia[1] != 0x06 || ia[2] != 0x3F || (ia[4] >> 3) != 1) return false;
  t->v_Tn = ia[4] & 7;
  t->v_Tsc = ia[5] >> 5;
  if (ia[5] & 0x10) return false;  // a hopping PDCH
  t->v_Arfcn = static_cast<u16>((ia[5] & 3) << 8 | ia[6]);
  t->v_Ta = ia[10] & 0x3F;
  const size_t vl_Rest = 12u + ia[11];
  if (vl_Rest >= ia.size()) return false;
  const u8* r = ia.data() + vl_Rest;
  const size_t n = ia.size() - vl_Rest;
  bool ok = true;
  u32 at = 0;
  if (Bits(r, n, &at, 4, &ok) != 0b1100) return false;  // H H 0 0: Packet Uplink Assignment
  if (Bits(r, n, &at, 1, &ok) != 1) return false;       // not a single block
  t->v_Tfi = static_cast<u8>(Bits(r, n, &at, 5, &ok));
  (void)Bits(r, n, &at, 1, &ok);                        // polling
  if (Bits(r, n, &at, 1, &ok) != 0) return false;       // fixed allocation
  t->v_Usf = static_cast<u8>(Bits(r, n, &at, 3, &ok));
  t->v_Granularity = static_cast<u8>(Bits(r, n, &at, 1, &ok));
  if (Bits(r, n, &at, 1, &ok)) (void)Bits(r, n, &at, 5, &ok);  // P0, PR_MODE
  t->v_Cs = static_cast<u8>(Bits(r, n, &at, 2, &ok) + 1);
  (void)Bits(r, n, &at, 1, &ok);                                // TLLI block coding
  if (Bits(r, n, &at, 1, &ok)) (void)Bits(r, n, &at, 4, &ok);  // alpha
  (void)Bits(r, n, &at, 5, &ok);                                // gamma
  t->v_Tai = Bits(r, n, &at, 1, &ok) ? static_cast<u8>(Bits(r, n, &at, 4, &ok)) : u8{255};
  return ok;
}

// MAC's transfer request for the TBF: the uplink on its timeslot with
// dynamic allocation and its USF, a downlink TBF there when it has one, at
// once, on its carrier, the continuous timing advance on its timeslot.
inline t_l1a_Macph_PackTransferReq TransferReq(const Tbf& t) {
  t_l1a_Macph_PackTransferReq r{};
  const u8 vl_Map = static_cast<u8>(0x80 >> (t.v_Tn & 7));
  const bool vl_Dl = t.v_DlTfi != 255;
  r.TBF_Mode = {vl_Dl ? PH_TBF_FROM_MSG : PH_TBF_NONE_1, PH_TBF_FROM_MSG, PH_MAC_DYNAMIC, 0};
  if (vl_Dl) {
    r.DL_Allocation.DL_TFI = t.v_DlTfi;
    r.DL_Allocation.DL_TimeslotAllocation = t.v_DlMap ? t.v_DlMap : vl_Map;
  }
  r.UL_Allocation.UL_TFI = t.v_Tfi;
  r.UL_Allocation.UL_TimeslotAllocation = vl_Map;
  r.UL_Allocation.UL_DynamicAllocation.UL_USF[t.v_Tn & 7] = t.v_Usf;
  r.UL_Allocation.UL_DynamicAllocation.UL_USF_Granularity = t.v_Granularity;
  r.UL_Allocation.TLLI = 0xC2345678;
  r.Packet_TA = {t.v_Ta, t.v_Tai, t.v_Tn, t.v_Tai, t.v_Tn, {}};
  r.PMAX = 15;
  r.Tsc = t.v_Tsc;
  r.StartTime = 0xFFFF;
  r.IntChanId = r.IntChanIdBefore = 0;
  r.FreqAlloc.FreqBand = t.v_Band;
  r.FreqAlloc.NbFreq = 1;
  r.FreqAlloc.MA[0] = t.v_Arfcn;
  r.FreqAllocBefore.NbFreq = PH_PACK_NB_FREQ_NONE;
  r.FN_Modulo42432 = 0xFFFF;
  return r;
}

// An RLC data block as RLU hands it to layer 1 and the DSP reads it: the
// BSN word, the coding scheme 0..3, the block (CS-1..4: 23, 34, 40, 54
// octets, spare bits in the last).
struct RluBlock {
  u16 v_Bsn;
  u8 v_Cs;
  u8 a_Data[54];
};
static_assert(sizeof(RluBlock) == 58);
inline u8 CsLength(u8 vp_Cs) {
  static const u8 kLength[4] = {23, 34, 40, 54};
  return kLength[(vp_Cs - 1) & 3];
}
// An uplink RLC data block of the TBF (no countdown, no TLLI, no length
// indicator) with BSN bsn: payload, then 0x2B fill.
inline RluBlock UplinkData(const Tbf& t, u8 bsn, const std::vector<u8>& payload) {
  RluBlock b{};
  b.v_Bsn = bsn & 0x7F;
  b.v_Cs = static_cast<u8>((t.v_Cs - 1) & 3);
  const u8 n = CsLength(t.v_Cs);
  std::memset(b.a_Data, 0x2B, n);
  b.a_Data[0] = 15 << 2;  // payload type data, countdown value 15
  b.a_Data[1] = static_cast<u8>((t.v_Tfi & 31) << 1);
  b.a_Data[2] = static_cast<u8>((bsn & 0x7F) << 1 | 1);
  if (!payload.empty()) std::memcpy(b.a_Data + 3, payload.data(), std::min<size_t>(payload.size(), n - 4u));
  b.a_Data[n - 1] = 0;  // spare bits
  return b;
}

// What layer 1 sent MAC, RLU or RLD: operation type, receiver, virtual
// time, the report (header and body); for MP_pack_rx_PDCH_ind the blocks'
// records (cs and 54 octets).
struct Got {
  t_OperationType op;
  u8 to;
  u64 at;
  t_l1s_Msg msg;
  t_pdu_block blocks[4];
};
inline std::vector<Got> g_Got;
inline void (*g_Chained)(t_MsgHeader*);
inline void Capture(t_MsgHeader* m) {
  const u8 to = rtk_IdentityProcess(m->s_Receiver), from = rtk_IdentityProcess(m->s_Transmitter);
  if ((to == PROCESS_MAC || to == PROCESS_RLU || to == PROCESS_RLD) && (from == PROCESS_L1A || from == PROCESS_L1S)) {
    Got g{m->v_OperationType, to, hostcpu_Now(), {}, {}};
    std::memcpy(&g.msg, m, std::min<size_t>(m->v_Length, sizeof g.msg));
    if (m->v_OperationType == MP_pack_rx_PDCH_ind) {
      const t_pdu_received& r = g.msg.pack_rx_PDCH_ind.pdu_received;
      for (u16 k = 0; k < r.length && k < 4; ++k)
        if (const u32 a = r.pdu_down_array[k].pdu_down.pdu_block)
          std::memcpy(&g.blocks[k], rtk_U32ToPtr<t_pdu_block>(a), sizeof(t_pdu_block));
    }
    g_Got.push_back(g);
  }
  if (g_Chained) g_Chained(m);
}

// RLU's block records: static, so below 4 GiB where the DSP reads them;
// used in turn.
inline RluBlock g_Rlu[64];
inline u32 g_RluNext;

class TransferStandIn : public l1ahandset::RrStandIn {
 protected:
  void TearDown() override {
    if (p_RtkProcessTracePoint2 == Capture) p_RtkProcessTracePoint2 = g_Chained;
    RrStandIn::TearDown();
  }
  // Boots, takes RR's, MAC's and RLU's places and records what MAC, RLU and RLD get.
  void Start(harness::Options vp_Options) override {
    g_Got.clear();
    g_RluNext = 0;
    RrStandIn::Start(std::move(vp_Options));
    g_Chained = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Capture;
    // MAC's and RLU's messages go to a process that drops them: the test
    // plays both, and RLU out of a TBF would report what it is sent.
    Inject([] {
      Rtk06_2ReplaceProcess(PROCESS_MAC, PROCESS_MIS);
      Rtk06_2ReplaceProcess(PROCESS_RLU, PROCESS_MIS);
    });
  }
  // A primitive from MAC to layer 1.
  template <typename T>
  void SendMac(t_OperationType op, const T& body) {
    SendFrom(PROCESS_MAC, op, body);
  }
  // MAC starts the TBF; the first answer MAC gets, 0 when none came in a second.
  t_OperationType StartTransfer(const Tbf& t) {
    const size_t from = g_Got.size();
    SendMac(MACPH_PACK_TRANSFER_REQ, TransferReq(t));
    handset->RunUntil([from] {
      for (size_t i = from; i < g_Got.size(); ++i)
        if (g_Got[i].to == PROCESS_MAC) return true;
      return false;
    }, 1'000'000'000ull);
    for (size_t i = from; i < g_Got.size(); ++i)
      if (g_Got[i].to == PROCESS_MAC) return g_Got[i].op;
    return 0;
  }
  // RLU queues an RLC data block (its record kept until 64 more are queued).
  void QueueData(const RluBlock& b) {
    RluBlock* p = &g_Rlu[g_RluNext++ % 64];
    *p = b;
    const u32 a = rtk_PtrToU32(p);
    Inject([a] {
      t_req r{};
      r.s_Header.s_FsmHeader = {static_cast<u16>(sizeof(t_l1s_Header) + sizeof(t_pack_tx_PDCH)),
                                rtk_MakeIdentity(0, PROCESS_RLU), rtk_MakeIdentity(0, PROCESS_L1S),
                                MP_pack_tx_PDCH_req};
      r.s_Header.v_queue_id = L1S_Q_TBF_DATA;
      r.pack_tx_PDCH.exec_time = {L1S_NOT_TIMED, L1S_NOT_TIMED};
      r.pack_tx_PDCH.pdu_up.pdtch.p_data = a;
      l1s19_0FifoSend(&r);
    });
  }
  static std::vector<Got> GotOf(t_OperationType op, size_t from = 0) {
    std::vector<Got> v;
    for (size_t i = from; i < g_Got.size(); ++i)
      if (g_Got[i].op == op) v.push_back(g_Got[i]);
    return v;
  }
};

}  // namespace l1aptran
