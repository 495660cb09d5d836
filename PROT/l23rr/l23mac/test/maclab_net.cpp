// MAC's packet access on the test network's GPRS cell, in the whole handset
// over virtual Um (real time): RR, MAC and layer 1 are the firmware's, the
// test stands in the RLC uplink's and downlink's places. The RLC uplink asks
// for a TBF (cause 3, acknowledged, 20 octets: one-phase access on CCCH).
// While the network's frame number is below 42432 the packet control unit's
// Request Reference names the frame 256 before the burst: RR lets the access
// run out and MAC refuses the request with RR's cause. From 42688 on the
// uplink TBF is confirmed on the assigned timeslot with the assignment's TFI
// and USF, and layer 1 is configured for it.
#include <algorithm>
#include <cstring>
#include <string>

#include "din3gd.h"
#include "l3dissect.h"
#include "mac.h"
#include "mac1rows.h"
#include "rrm40gprs.h"
#include "rrmlab.h"

extern u32 v_mac_Tlli;

namespace {

constexpr u32 kRightFrom = 42432;
constexpr u32 kTlli = 0xC0001234;

struct MacSeen {
  u8 from, to;
  t_OperationType op;
  rrmhandset::Bytes body;
  u32 fn;
};
std::vector<MacSeen>* g_Mac = nullptr;
void (*g_Next)(t_MsgHeader*) = nullptr;

void CaptureMac(t_MsgHeader* m) {
  const u8 f = rtk_IdentityProcess(m->s_Transmitter), t = rtk_IdentityProcess(m->s_Receiver);
  if (g_Mac != nullptr && (f == PROCESS_MAC || t == PROCESS_MAC)) {
    const u8* b = reinterpret_cast<const u8*>(m + 1);
    const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
    g_Mac->push_back({f, t, m->v_OperationType, rrmhandset::Bytes(b, b + n), 0});
  }
  if (g_Next) g_Next(m);
}

class MacLabAccess : public rrmlab::LabHandset {
 protected:
  void TearDown() override {
    if (handset) p_RtkProcessTracePoint2 = g_Next;
    g_Mac = nullptr;
    LabHandset::TearDown();
  }
  void Hook() {
    g_Mac = &mac;
    g_Next = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = CaptureMac;
    // The RLC uplink's messages go to a process that drops them: the test
    // answers MAC in its place.
    hs().Inject([] { Rtk06_2ReplaceProcess(PROCESS_RLU, PROCESS_MIS); });
  }
  // A message to MAC from the RLC uplink's place.
  void ToMac(t_OperationType op, const Bytes& body) {
    hs().Inject([op, body] {
      const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
      auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
      m->v_Length = len;
      m->v_OperationType = op;
      m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_RLU);
      m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MAC);
      if (!body.empty()) std::memcpy(m + 1, body.data(), body.size());
      Rtk05_10SendFilledMsgToProcess(m);
    });
  }
  std::vector<MacSeen> MacOf(t_OperationType op) const {
    std::vector<MacSeen> v;
    for (const MacSeen& s : mac)
      if (s.op == op) v.push_back(s);
    return v;
  }
  bool RunUntilMac(t_OperationType op, u64 max_ns) {
    return hs().RunUntil([this, op] { return !MacOf(op).empty(); }, max_ns);
  }
  const t_OperationDescriptor* MacState() const {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_MAC, 0, &s);
    return s;
  }
  ::testing::AssertionResult NoMacBlockingGd() const {
    for (u32 i = 0; i < hs().GdCount(); ++i) {
      const t_din_GdReport r = hs().Gd(i);
      if (r.v_Level == DIN_GD_BLOCKING && (r.v_Code >> 24) == 0xD0) {
        return ::testing::AssertionFailure() << std::hex << r.v_Code;
      }
    }
    return ::testing::AssertionSuccess();
  }
  // TFI and USF of an IMMEDIATE ASSIGNMENT's dynamic uplink allocation (23
  // octets from the pseudo length), or -1 each.
  static std::pair<int, int> TfiUsf(const Bytes& ia) {
    if (ia.size() < 23) return {-1, -1};
    size_t at = 12 + ia[11];
    if (at < 23 && ia[at] == 0x7C) at += 3;
    size_t bit = at * 8;
    auto next = [&](int n) {
      int v = 0;
      for (; n > 0; --n, ++bit) v = v << 1 | (bit < 23 * 8 ? ia[bit / 8] >> (7 - bit % 8) & 1 : 0);
      return v;
    };
    auto high = [&] {
      const int spare = 0x2B >> (7 - bit % 8) & 1;
      return next(1) != spare;
    };
    if (!high() || !high() || next(1) != 0 || next(1) != 0 || next(1) != 1) return {-1, -1};
    const int tfi = next(5);
    next(1);
    if (next(1) != 0) return {-1, -1};
    return {tfi, next(3)};
  }
  // GMM's answer to each cell indication of RR: RR then allows MAC's
  // procedures again.
  void AnswerRrAsGmm() {
    std::vector<Seen> cells;
    for (const Seen& s : seen)
      if ((s.op == RR_ACT_IND || s.op == RR_ACT_CNF) && s.body.size() >= sizeof(T_rr_act_rsp)) cells.push_back(s);
    if (cells.size() <= cells_answered) return;
    cells_answered = cells.size();
    From(PROCESS_GMM, RR_ACT_RSP, Bytes(cells.back().body.begin(), cells.back().body.begin() + sizeof(T_rr_act_rsp)));
  }
  static std::string ToHex(u32 v) {
    char b[12];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
  }
  void AccessUntilConfirmed(const std::string& pcap, bool two_phase);
  std::vector<MacSeen> mac;
  std::string capture;  // the handset's
  int up_tfi = -1, up_usf = -1;
  size_t pcu_from = 0;  // the packet control unit's log before the test
  size_t cells_answered = 0;
  size_t answered = 0;
  int last_cause = -1;
};

// Powered on, camped in packet idle with RR's permission, the RLC uplink's
// request (cause 3, 20 octets) asked again after each refusal until the
// uplink TBF is confirmed: one-phase, or two-phase where the network
// assigns a single block for the request. Checks the early reference's
// refusal, the confirmation and layer 1's configuration.
void MacLabAccess::AccessUntilConfirmed(const std::string& pcap, bool two_phase) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  if (two_phase) {
    // The packet control unit logs its TBFs' states.
    rrmlab::Vty(net, "pcu", std::vector<std::string>{"configure terminal", "log stderr", "logging level tbf debug",
                                                      "end"});
    pcu_from = rrmlab::Log(net, "pcu").size();
  }
  StartOn(net, pcap);
  Hook();
  Activate(3);
  ASSERT_TRUE(hs().RunUntil([this] { return State() == s_rrm_I51; }, 60 * kSecond)) << Trail();
  AnswerRrAsGmm();
  // RR may report its cell again before GMM's answer reaches it; each
  // report is answered.
  ASSERT_GE(cells_answered, 1u) << Trail();

  // RR's permission; MAC asks the RLC uplink whether it is ready.
  ASSERT_TRUE(RunUntilMac(RAL_UP_MAC_IS_READY_IND, 5 * kSecond)) << Trail();

  // The RLC uplink's request, again after each refusal (as its retries
  // do) until the network's references name the bursts' frames.
  bool vl_Early = false, vl_Confirmed = false;
  u32 vl_Fn = 0;
  const u64 vl_End = hs().Now() + 250 * kSecond;
  while (!vl_Confirmed && hs().Now() < vl_End) {
    ASSERT_TRUE(hs().RunUntil(
        [this] {
          AnswerRrAsGmm();
          if (MacState() == s_mac_WaitingForRlcUpReadyRsp && !MacOf(RAL_UP_MAC_IS_READY_IND).empty() &&
              answered < MacOf(RAL_UP_MAC_IS_READY_IND).size()) {
            answered = MacOf(RAL_UP_MAC_IS_READY_IND).size();
            ToMac(RAL_UP_MAC_IS_READY_RSP, {});
          }
          return MacState() == s_mac_PacketIdle;
        },
        30 * kSecond))
        << "MAC state " << +mac00_01GetMacStateNumber() << ", RR's last cause " << last_cause << Trail();
    mac.clear();
    answered = 0;
    const size_t vl_Bursts = Of(PH_ALOHA_IND).size();
    const u64 vl_Asked = hs().Now();
    ToMac(RAL_UP_TBF_ESTABLISH_REQ, {3, 0, 0, 3, kTlli >> 24, kTlli >> 16 & 0xFF, kTlli >> 8 & 0xFF, kTlli & 0xFF, 0,
                                     20, 0, 0});
    ASSERT_TRUE(hs().RunUntil(
        [this] { return !MacOf(RAL_UP_TBF_ESTABLISH_CNF).empty() || !MacOf(RAL_UP_TBF_ESTABLISH_REJ).empty(); },
        30 * kSecond))
        << Trail();
    const double vl_Ms = (hs().Now() - vl_Asked) / 1e6;
    const auto start = MacOf(RAM_START_MAC_PROCEDURE_IND);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].body[0], 1);  // one-phase asked; the network may make it two
    // The bursts of this attempt.
    std::vector<Ph_AlohaInd_t> bursts;
    const auto alohas = Of(PH_ALOHA_IND);
    for (size_t i = vl_Bursts; i < alohas.size(); ++i) {
      if (alohas[i].body.size() < sizeof(Ph_AlohaInd_t)) continue;
      Ph_AlohaInd_t a;
      std::memcpy(&a, alohas[i].body.data(), sizeof a);
      bursts.push_back(a);
      vl_Fn = a.FrameNumber;
    }
    if (!MacOf(RAL_UP_TBF_ESTABLISH_REJ).empty()) {
      // The early reference: another mobile's, never taken; RR's cause.
      EXPECT_LT(vl_Fn, kRightFrom + 256) << "FN " << vl_Fn << Trail();
      ASSERT_EQ(MacOf(RAM_START_MAC_PROCEDURE_ERR).size(), 1u) << Trail();
      EXPECT_EQ(MacOf(RAL_UP_TBF_ESTABLISH_REJ)[0].body[0], MacOf(RAM_START_MAC_PROCEDURE_ERR)[0].body[1]);
      EXPECT_TRUE(MacOf(MACPH_PACK_TRANSFER_REQ).empty());
      last_cause = MacOf(RAM_START_MAC_PROCEDURE_ERR)[0].body[1];
      if (!vl_Early) std::printf("[ figures ] early reference at FN %u: refused after %.0f ms\n", vl_Fn, vl_Ms);
      vl_Early = true;
      continue;
    }
    vl_Confirmed = true;
    EXPECT_GE(vl_Fn + 256, kRightFrom) << "FN " << vl_Fn;
    ASSERT_TRUE(RunUntilMac(MACPH_PACK_TRANSFER_REQ, kSecond)) << Trail();
    const auto transfers = MacOf(MACPH_PACK_TRANSFER_REQ);
    // Two-phase: the single block for the request first, the TBF last.
    ASSERT_EQ(transfers.size(), two_phase ? 2u : 1u) << Trail();
    t_l1a_Macph_PackTransferReq t;
    const Bytes tb = transfers.back().body;
    ASSERT_EQ(tb.size(), sizeof t);
    std::memcpy(&t, tb.data(), sizeof t);
    const Bytes cb = MacOf(RAL_UP_TBF_ESTABLISH_CNF)[0].body;
    ASSERT_GE(cb.size(), sizeof(t_mac_RalUpTbfEstablishCnf) - sizeof(t_MsgHeader));
    EXPECT_EQ(cb[offsetof(t_mac_RalUpTbfEstablishCnf, v_TimeslotAllocUp) - sizeof(t_MsgHeader)], 0x01) << "TS 7";
    EXPECT_EQ(cb[offsetof(t_mac_RalUpTbfEstablishCnf, v_ContentionStatus) - sizeof(t_MsgHeader)], two_phase ? 1 : 0);
    EXPECT_EQ(t.UL_Allocation.TLLI, v_mac_Tlli);  // RR's, from the start response
    EXPECT_EQ(t.UL_Allocation.UL_TimeslotAllocation, 0x01);
    EXPECT_EQ(cb[offsetof(t_mac_RalUpTbfEstablishCnf, v_UpTfi) - sizeof(t_MsgHeader)], t.UL_Allocation.UL_TFI);
    if (two_phase) {
      // The network's Packet Uplink Assignment on PACCH, relayed by the
      // RLC downlink.
      EXPECT_FALSE(MacOf(RAL_PEER_UP_ASSIGN_REQ).empty()) << Trail();
      up_tfi = t.UL_Allocation.UL_TFI;
      up_usf = t.UL_Allocation.UL_DynamicAllocation.UL_USF[7];
    } else {
      // The assignment RR took from CCCH (the RA and frame of one of the
      // bursts): TFI and USF as MAC configured them.
      Bytes ia;
      for (const Seen& s : Of(PH_CCCH_IND)) {
        if (s.body.size() < 2 + 23 || s.body[2 + 2] != 0x3F) continue;
        for (const Ph_AlohaInd_t& a : bursts) {
          const u32 t1 = a.FrameNumber / 1326 % 32, t3 = a.FrameNumber % 51, t2 = a.FrameNumber % 26;
          if (s.body[2 + 7] == a.AlohaRef && s.body[2 + 8] == (t1 << 3 | t3 >> 3) &&
              s.body[2 + 9] == ((t3 & 7) << 5 | t2)) {
            ia = Bytes(s.body.begin() + 2, s.body.begin() + 2 + 23);
          }
        }
      }
      ASSERT_FALSE(ia.empty()) << "no IMMEDIATE ASSIGNMENT naming a burst of the access";
      const auto [tfi, usf] = TfiUsf(ia);
      EXPECT_EQ(t.UL_Allocation.UL_TFI, tfi);
      EXPECT_EQ(t.UL_Allocation.UL_DynamicAllocation.UL_USF[7], usf);
    }
    ASSERT_TRUE(hs().RunUntil([this] { return MacState() == s_mac_UpTbfEstablished; }, 2 * kSecond)) << Trail();
    std::printf("[ figures ] %s at FN %u: RAL_UP_TBF_ESTABLISH_REQ to _CNF %.0f ms (%.0f frames)\n",
                two_phase ? "two-phase" : "one-phase", vl_Fn, vl_Ms, vl_Ms / 4.615);
  }
  if (two_phase && vl_Confirmed) {
    // The network's uplink TBF reaches its FLOW state (its log is read
    // every half second; it reaches the file late).
    std::string log;
    u64 next = 0;
    bool flow = false;
    hs().RunUntil(
        [&] {
          if (flow || hs().Now() < next) return flow;
          next = hs().Now() + kSecond / 2;
          log = rrmlab::Log(net, "pcu");
          log = log.size() > pcu_from ? log.substr(pcu_from) : "";
          flow = log.find("TBF(UL") != std::string::npos && log.find("FLOW") != std::string::npos;
          return flow;
        },
        10 * kSecond);
    EXPECT_TRUE(flow) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  }
  EXPECT_TRUE(vl_Early) << "the network started above frame 42432";
  EXPECT_TRUE(vl_Confirmed) << Trail();
  EXPECT_TRUE(NoMacBlockingGd()) << Trail();
  EXPECT_TRUE(NoBlockingGd()) << Trail();
  capture = rrmlab::Capture(net, pcap);
}

TEST_F(MacLabAccess, OnePhaseAccessOnCcch) {
  AccessUntilConfirmed("mac_lab_access.pcap", false);
  if (HasFatalFailure()) return;
  // What the handset's capture holds so far reads without a malformed block
  // (its last blocks reach the file only when the handset stops).
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(fixture_Tshark(capture, rrmlab::kMalformed), std::vector<std::string>{});
}

// The network's packet control unit set to two-phase access: it answers the
// one-phase request with a single block; MAC sends the Packet Resource
// Request on it and the Packet Uplink Assignment on PACCH establishes the
// TBF with the contention resolved.
TEST_F(MacLabAccess, TwoPhaseAccessWhenTheNetworkAsksForIt) {
  AccessUntilConfirmed("mac_lab_access_2phase.pcap", true);
  if (HasFatalFailure()) return;
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(fixture_Tshark(capture, rrmlab::kMalformed), std::vector<std::string>{});
  // In the handset's capture: its request (message type 5) and the
  // network's assignment (10), both naming the handset's TLLI.
  const std::string tlli = "0x" + ToHex(v_mac_Tlli);
  const std::vector<std::string> prr =
      fixture_Tshark(capture, "-Y 'gsm_rlcmac.ul.message_type == 5' -T fields -e gsm_rlcmac.tlli");
  EXPECT_NE(std::find(prr.begin(), prr.end(), tlli), prr.end()) << ::testing::PrintToString(prr);
  // The assignment's uplink TFI is the one layer 1 was given.
  const std::vector<std::string> pua = fixture_Tshark(
      capture, "-Y 'gsm_rlcmac.dl.message_type == 10' -T fields -E separator=/s -e gsm_rlcmac.tlli -e gsm_rlcmac.ul.tfi");
  ASSERT_FALSE(pua.empty());
  EXPECT_NE(std::find(pua.begin(), pua.end(), tlli + " " + std::to_string(up_tfi)), pua.end())
      << ::testing::PrintToString(pua) << " TFI " << up_tfi << " USF " << up_usf;
}

}  // namespace
