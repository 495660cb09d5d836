// The RLC uplink in the whole stack on a virtual cell: layer 1, RR, MAC,
// RLU, RLD and LLC management real, a test process in GMM's place. GMM's
// frame makes RLU ask MAC for a TBF; MAC's packet access goes through RR
// (a RACH burst of RA 0x7x), the cell answers with an IMMEDIATE ASSIGNMENT
// carrying a Packet Uplink Assignment (dynamic allocation), grants USFs,
// and its Packet Uplink Ack/Nack resolves contention and ends the TBF.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "llc.h"
#include "mac.h"
#include "mac1rows.h"
#include "rlccells.h"
#include "rlu.h"
#include "rluair.h"
#include "rrmhandset.h"

namespace {

using namespace rluair;
using rlccells::kSecond;
using rlccells::kTlli;

constexpr u8 kTfi = 9, kUsf = 2, kTn = 7;
// USF 2 on B0, B3, B4 and B9 of each multiframe grants B1, B4, B5 and B10.
const std::vector<u8> kUsfCycle = {2, 7, 7, 2, 2, 5, 7, 7, 7, 2, 7, 7};

// What MAC, RLU, RLD and LLM sent each other and the other processes.
struct Msg {
  u8 from, to;
  t_OperationType op;
};
std::vector<Msg> g_Msgs;
void (*g_Next)(t_MsgHeader*);
void CaptureGprs(t_MsgHeader* m) {
  const u8 f = rtk_IdentityProcess(m->s_Transmitter), t = rtk_IdentityProcess(m->s_Receiver);
  for (u8 p : {PROCESS_MAC, PROCESS_RLU, PROCESS_RLD, PROCESS_LLM})
    if (f == p || t == p) {
      g_Msgs.push_back({f, t, m->v_OperationType});
      break;
    }
  if (g_Next) g_Next(m);
}

class RluStack : public rrmhandset::RrHandset {
 protected:
  void TearDown() override {
    if (handset && p_RtkProcessTracePoint2 == CaptureGprs) p_RtkProcessTracePoint2 = g_Next;
    RrHandset::TearDown();
    if (!capture.empty()) unlink(capture.c_str());
  }
  static size_t Count(u8 from, u8 to, t_OperationType op) {
    return static_cast<size_t>(std::count_if(g_Msgs.begin(), g_Msgs.end(), [=](const Msg& m) {
      return m.from == from && m.to == to && m.op == op;
    }));
  }
  void Post(u8 from, u8 to, t_OperationType op, const Bytes& body) {
    hs().Inject([from, to, op, body] {
      const u16 n = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
      auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(n));
      m->v_Length = n;
      std::memcpy(m + 1, body.data(), body.size());
      Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, from), rtk_MakeIdentity(0, to), op, m);
    });
  }
  // GMM's answer to each cell indication of RR.
  void AnswerRrAsGmm() {
    std::vector<rrmhandset::Seen> cells;
    for (const rrmhandset::Seen& s : seen)
      if ((s.op == RR_ACT_IND || s.op == RR_ACT_CNF) && s.body.size() >= sizeof(T_rr_act_rsp)) cells.push_back(s);
    if (cells.size() <= answered) return;
    answered = cells.size();
    From(PROCESS_GMM, RR_ACT_RSP, Bytes(cells.back().body.begin(), cells.back().body.begin() + sizeof(T_rr_act_rsp)));
  }
  // A GPRS cell (SI3's GPRS indicator, SI13 on the normal BCCH) with a
  // PDCH on timeslot 7 and the USF cycle; the packet access assigned
  // there: TFI 9, USF 2, CS-2. Powered on, GSM and GPRS, camped in packet
  // idle; GMM gives RR (which gives RLU and RLD) and LLM the TLLI.
  void Camp() {
    t_air_Cell c = rlccells::PdchCell();
    c.v_PdchTs = 1u << kTn;
    c.a_UsfCycle = kUsfCycle;
    char name[] = "/tmp/rlu_stack_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    capture = name;
    Start({c}, capture);
    *hostair_Net(0) = t_air_Net{};
    hostair_Net(0)->s_Packet = {kTn, kTfi, kUsf, 1, 0, 7, false};
    g_Msgs.clear();
    g_Next = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = CaptureGprs;
    hs().Inject([] { Rtk06_2ReplaceProcess(PROCESS_GMM, PROCESS_MIS); });
    Activate(3);
    ASSERT_TRUE(hs().RunUntil([this] {
      AnswerRrAsGmm();
      return State() == s_rrm_I51;
    }, 30 * kSecond));
    hs().RunUntil([this] {
      AnswerRrAsGmm();
      return false;
    }, kSecond);
    T_rr_new_gprs_param_req g{};
    std::memcpy(g.stored_rai.lai, "\x00\xF1\x10\x00\x01", 5);
    g.tlli_flag = 1;
    for (int i = 0; i < 4; ++i) g.tlli[i] = static_cast<u8>(kTlli >> (24 - 8 * i));
    const u8* p = reinterpret_cast<const u8*>(&g);
    From(PROCESS_GMM, RR_NEW_GPRS_PARAM_REQ, Bytes(p, p + sizeof g));
    t_llm_AssignReq a{};
    a.v_TLLI = kTlli;
    a.v_CipheringAlgo = LL_NO_ALGO;
    const u8* q = reinterpret_cast<const u8*>(&a);
    Post(PROCESS_GMM, PROCESS_LLM, LLM_ASSIGN_REQ, Bytes(q, q + sizeof a));
    hs().RunFor(kSecond / 2);
  }
  const t_OperationDescriptor* MacState() const {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_MAC, 0, &s);
    return s;
  }
  size_t answered = 0;
  std::string capture;  // the air's blocks, GSMTAP
};

// The first frame of the multiframe two on from now.
u32 Later() { return (l1ahandset::CellFn() / 52 + 2) * 52; }

// A 400-octet frame of GMM's (N201-U of SAPI 1) through LLM to RLU: RLU
// asks MAC for a TBF, MAC's packet access goes through RR as a RACH burst
// of RA 0x7x, and the cell's Packet Uplink Assignment gives the TBF
// (timeslot 7, TFI 9, USF 2, CS-2, dynamic). The blocks go up on timeslot
// 7 only, in the periods the cell grants, with the TLLI while contention
// is open. Once four are up, the cell's Packet Uplink Ack/Nack with the
// handset's TLLI resolves contention: the blocks built after it carry no
// TLLI. The last copy of each BSN makes up LLM's frame, whole with its
// FCS; the final Ack/Nack (RRBP 0) is answered by a Packet Control
// Acknowledgement at its frame, RLU releases the TBF and MAC returns to
// packet idle. No process reports a fault from the request to the end, and
// tshark reads the air's blocks without a malformed one.
TEST_F(RluStack, AFrameGoesUpOnTheTbfMacsPacketAccessGetsAndTheAckNackEndsIt) {
  Camp();
  if (HasFailure()) return;
  ASSERT_EQ(Count(PROCESS_RR, PROCESS_RLU, RLM_UP_UPDATE_CONFIG_REQ), 1u) << "the TLLI to RLU";
  ASSERT_EQ(MacState(), s_mac_PacketIdle);
  const u32 vl_Gds = hs().GdCount();
  const Bytes l3 = rlccells::Seq(0x20, 394);
  hs().Inject([l3] { GmmUnitData(l3); });
  ASSERT_TRUE(hs().RunUntil([] { return DataBlocks().size() >= 4; }, 5 * kSecond)) << "no TBF";
  EXPECT_EQ(Count(PROCESS_RLU, PROCESS_MAC, RAL_UP_TBF_ESTABLISH_REQ), 1u);
  EXPECT_EQ(Count(PROCESS_MAC, PROCESS_RLU, RAL_UP_TBF_ESTABLISH_CNF), 1u);
  std::vector<u8> ras;
  for (const t_air_Heard& h : hostair_NetUplink())
    if (h.v_Sub == AIR_SUB_RACH) ras.push_back(h.v_Ra);
  ASSERT_EQ(ras.size(), 1u) << "one access burst";
  EXPECT_EQ(ras[0] & 0xF0, 0x70) << "one-phase packet access";

  const std::map<u8, Up> before = ByBsn(DataBlocks());
  const u8 ssn = static_cast<u8>(before.rbegin()->first + 1);
  u64 bitmap = 0;
  for (const auto& [bsn, u] : before) bitmap |= u64{1} << (ssn - 1 - bsn);
  const u32 fn = Later();
  hostair_AddPdch(0, rlccells::ControlBlock(*hostair_Cell(0), kTn, fn, AckNack(2, false, ssn, bitmap, kTlli, kTfi), -1));
  ASSERT_TRUE(hs().RunUntil([] {
    const std::vector<Up> v = DataBlocks();
    return std::any_of(v.begin(), v.end(), [](const Up& u) { return u.cv == 0; });
  }, 5 * kSecond)) << "no countdown to 0";
  hs().RunFor(kSecond / 2);
  EXPECT_GE(Count(PROCESS_RLU, PROCESS_MAC, RAL_UP_UPLINK_ACKNACK_REQ), 1u) << "the Ack/Nack's MAC part";

  const t_air_Cell& c = *hostair_Cell(0);
  const std::vector<Up> up = DataBlocks();
  std::map<u8, Up> last;
  std::set<u8> seen_bsn;
  u32 vl_Fresh = 0;
  for (const t_air_Heard& h : hostair_NetUplink()) {
    if (h.v_Sub != AIR_SUB_PDCH && h.v_Sub != AIR_SUB_PACCH) continue;
    EXPECT_EQ(h.v_Tn, kTn);
    EXPECT_TRUE(Granted(c, h.v_Tn, h.v_Fn, kUsf)) << "period " << h.v_Fn << " not granted";
    if (h.v_Sub == AIR_SUB_PDCH) {
      EXPECT_EQ(h.a_Block[1] >> 1 & 31, kTfi);
    }
  }
  for (const Up& u : up) {
    EXPECT_EQ(u.length, 34) << "CS-2";
    if (u.fn < fn) {
      EXPECT_TRUE(u.tlli) << "BSN " << int{u.bsn} << " without the TLLI in contention";
    }
    // Blocks first sent a block period after the Ack/Nack were built after it.
    if (u.fn > fn + 8 && !seen_bsn.count(u.bsn)) {
      ++vl_Fresh;
      EXPECT_FALSE(u.tlli) << "BSN " << int{u.bsn} << " with the TLLI after contention";
    }
    seen_bsn.insert(u.bsn);
    last[u.bsn] = u;
  }
  EXPECT_GT(vl_Fresh, 0u) << "no block built after contention was resolved";
  Bytes frame;
  u8 vl_Next = 0;
  for (const auto& [bsn, u] : last) {
    EXPECT_EQ(bsn, vl_Next++) << "a BSN missing";
    frame.insert(frame.end(), u.payload.begin(), u.payload.end());
  }
  ExpectFrame(frame, l3);

  const u32 vl_Final = Later();
  hostair_AddPdch(0, rlccells::ControlBlock(c, kTn, vl_Final, AckNack(2, true, vl_Next, ~0ull, kTlli, kTfi), 0));
  hs().RunUntil([this] { return MacState() == s_mac_PacketIdle && Count(PROCESS_RLU, PROCESS_MAC, RAL_UP_TBF_RELEASE_REQ); },
                2 * kSecond);
  hs().RunFor(kSecond / 2);
  EXPECT_EQ(Count(PROCESS_RLU, PROCESS_MAC, RAL_UP_TBF_RELEASE_REQ), 1u);
  EXPECT_EQ(MacState(), s_mac_PacketIdle);
  std::vector<u32> gds;
  for (u32 i = vl_Gds; i < hs().GdCount(); ++i) gds.push_back(hs().Gd(i).v_Code);
  EXPECT_EQ(gds, std::vector<u32>{}) << "fault reports";
  std::vector<t_air_Heard> ack;
  for (const t_air_Heard& h : hostair_NetUplink())
    if (h.v_Sub == AIR_SUB_PACCH && h.v_Tn == kTn && h.v_Fn == rlccells::Answer(vl_Final, 0))
      ack.push_back(h);
  ASSERT_EQ(ack.size(), 1u) << "no Packet Control Acknowledgement";
  u32 at = 8;
  EXPECT_EQ(rlccells::Bits(ack[0].a_Block, &at, 6), 1u);
  EXPECT_EQ(rlccells::Bits(ack[0].a_Block, &at, 32), kTlli);
  // tshark reads every block of both directions without a malformed one.
  handset.reset();
  if (fixture_TsharkInstalled()) {
    EXPECT_EQ(fixture_Tshark(capture, "-Y _ws.malformed"), std::vector<std::string>{});
  }
}

}  // namespace
