// RR in packet idle on CCCH on the test network's GPRS cell, in the whole
// handset over virtual Um (real time), the test in MM's, GMM's and MAC's
// places: MAC's one-phase access goes out as an access burst of cause 0x78
// (GSMTAP RACH in the run's capture), and the packet control unit answers
// with an IMMEDIATE ASSIGNMENT. While the network's frame number is below
// 42432 its Request Reference names the frame 256 before the burst and RR
// does not take it; from 42688 on it names the burst's frame, and RR takes
// it: packet transfer, MAC given the assignment (TS7, its TFI and USF).
#include <cstring>
#include <string>

#include "l3dissect.h"
#include "mac.h"
#include "rrm40gprs.h"
#include "rrmlab.h"

namespace {

constexpr u32 kHyperframe = 2715648;
// The PCU's references are right from this frame on.
constexpr u32 kRightFrom = 42432;

// What RR handed MAC when it took an assignment.
struct MacStart {
  int calls = 0;
  u8 type = 0;
  std::vector<u8> ia1;
  bool ia2_null = true;
} g_MacStart;

}  // namespace

// MAC's start response, recorded in MAC's place (the test's definition is
// the one linked).
void mac06_00RamStartMacProcedureRsp(t_mac_PrachCtrlParam, const u8*, const u8*, const u8*, const u8*, const u8*,
                                     const u8*, const u8*, const u8*, const u8*, const u8*, const u8*, const u8*,
                                     const u8*, u8, const u8* pp_Ia1, const u8* pp_Ia2, const u8*, u8 vp_Type, u8, u8,
                                     const u8*) {
  ++g_MacStart.calls;
  g_MacStart.type = vp_Type;
  g_MacStart.ia1 = pp_Ia1 != nullptr ? std::vector<u8>(pp_Ia1, pp_Ia1 + 23) : std::vector<u8>();
  g_MacStart.ia2_null = pp_Ia2 == nullptr;
}

namespace {

class RrLabGprs : public rrmlab::LabHandset {
 protected:
  // The three octets T1', T3, T2 of a Request Reference for frame fn.
  static Bytes Reference(u32 fn) {
    const u32 t1 = fn / 1326 % 32, t3 = fn % 51, t2 = fn % 26;
    return {static_cast<u8>(t1 << 3 | t3 >> 3), static_cast<u8>((t3 & 7) << 5 | t2)};
  }
  // TFI and USF of an IMMEDIATE ASSIGNMENT's packet uplink assignment with
  // dynamic allocation (23 octets from the pseudo length), or -1 each.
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
    // L/H against the spare pattern 0x2B.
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
  struct Aloha {
    u32 fn;
    u8 ra;
  };
  std::vector<Aloha> Alohas() const {
    std::vector<Aloha> v;
    for (const Seen& s : Of(PH_ALOHA_IND)) {
      if (s.body.size() < sizeof(Ph_AlohaInd_t)) continue;
      Ph_AlohaInd_t a;
      std::memcpy(&a, s.body.data(), sizeof a);
      v.push_back({a.FrameNumber, a.AlohaRef});
    }
    return v;
  }
};

TEST_F(RrLabGprs, OnePhaseAccessTakesTheRightReferenceButNotTheEarlyOne) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  const std::string pcap = "rrm31_gprs_access.pcap";
  StartOn(net, pcap);
  Activate(3);  // GSM and GPRS
  ASSERT_TRUE(hs().RunUntil([this] { return State() == s_rrm_I51; }, 60 * kSecond)) << Trail();

  // GMM answers the last cell indication with its routing area and cell.
  const auto cnf = Of(RR_ACT_CNF), ind = Of(RR_ACT_IND);
  ASSERT_FALSE(cnf.empty() && ind.empty()) << Trail();
  const Seen& cell = !ind.empty() ? ind.back() : cnf.back();
  ASSERT_GE(cell.body.size(), sizeof(T_rr_act_rsp));
  From(PROCESS_GMM, RR_ACT_RSP, Bytes(cell.body.begin(), cell.body.begin() + sizeof(T_rr_act_rsp)));
  ASSERT_TRUE(hs().RunUntil([this] { return !Of(RAM_MAC_PROCEDURE_ALLOWED_REQ).empty(); }, 2 * kSecond)) << Trail();

  // A one-phase uplink TBF: type 1, radio priority 0, 20 octets.
  From(PROCESS_MAC, RAM_START_MAC_PROCEDURE_IND, {1, 0, 0, 0, 0, 20, 0});
  ASSERT_TRUE(RunUntilSeen(PH_FULL_CCCH_REQ, 2 * kSecond)) << Trail();
  Ph_FullCcchReq_t req;
  ASSERT_EQ(Of(PH_FULL_CCCH_REQ)[0].body.size(), sizeof req);
  std::memcpy(&req, Of(PH_FULL_CCCH_REQ)[0].body.data(), sizeof req);
  EXPECT_EQ(req.EstabCause, 0x78);
  EXPECT_EQ(req.RandSize, 2);
  EXPECT_EQ(req.SendRach, 1);
  ASSERT_TRUE(RunUntilSeen(PH_ALOHA_IND, 5 * kSecond)) << "no access burst" << Trail();
  for (const Aloha& a : Alohas()) {
    EXPECT_GE(a.ra, 0x78) << a.fn;
    EXPECT_LE(a.ra, 0x7E) << a.fn;
  }

  // The PCU's IMMEDIATE ASSIGNMENT for one of the bursts' RA arrives on
  // CCCH (the indication's block: pseudo length, 0x06, 0x3F, page mode,
  // packet channel description, RA, T1' T3 T2).
  Bytes ref, assignment;
  u8 vl_Ra = 0;
  size_t vl_At = 0;  // the assignment's place among RR's messages
  auto answer = [&] {
    for (size_t i = 0; i < seen.size(); ++i) {
      const Bytes& b = seen[i].body;
      if (seen[i].op != PH_CCCH_IND || b.size() < 2 + 23 || b[2 + 2] != 0x3F) continue;
      for (const Aloha& a : Alohas())
        if (b[2 + 7] == a.ra) {
          ref = {b[2 + 8], b[2 + 9]};
          vl_Ra = a.ra;
          assignment = Bytes(b.begin() + 2, b.begin() + 2 + 23);
          vl_At = i;
          return true;
        }
    }
    return false;
  };
  ASSERT_TRUE(hs().RunUntil(answer, 5 * kSecond)) << "no IMMEDIATE ASSIGNMENT for the access" << Trail();
  // Below frame 42432 the PCU names the frame 256 before the burst; from
  // 42688 on the burst's own; in between either.
  bool vl_Early = false, vl_Right = false;
  u32 vl_Fn = 0;
  for (const Aloha& a : Alohas()) {
    if (a.ra != vl_Ra) continue;
    vl_Fn = a.fn;
    vl_Right = vl_Right || ref == Reference(a.fn);
    vl_Early = vl_Early || ref == Reference((a.fn + kHyperframe - 256) % kHyperframe);
  }
  if (vl_Fn < kRightFrom) {
    EXPECT_TRUE(vl_Early) << "FN " << vl_Fn << ": NOTES section 4 is out of date";
  }
  if (vl_Fn >= kRightFrom + 256) {
    EXPECT_TRUE(vl_Right) << "FN " << vl_Fn << ": the PCU's reference is not the burst's";
  }
  ASSERT_TRUE(vl_Early != vl_Right) << "FN " << vl_Fn << ": the reference names neither the burst nor FN - 256";
  hs().RunFor(3 * kSecond);
  EXPECT_TRUE(NoBlockingGd());
  if (vl_Early) {
    // Not RR's own: no transfer follows while RR keeps trying.
    EXPECT_NE(State(), s_rrm_Ptr) << Trail();
    EXPECT_EQ(g_MacStart.calls, 0);
  } else {
    // RR's own: packet transfer, MAC given the assignment as received.
    EXPECT_EQ(State(), s_rrm_Ptr) << Trail();
    ASSERT_EQ(g_MacStart.calls, 1) << Trail();
    EXPECT_EQ(g_MacStart.type, 1);
    EXPECT_EQ(g_MacStart.ia2_null, true);
    EXPECT_EQ(g_MacStart.ia1, assignment);
    EXPECT_EQ(g_MacStart.ia1[4] & 7, 7) << "timeslot";
    // Layer 1 is put into transfer by MAC: RR orders it nothing more.
    for (size_t i = vl_At; i < seen.size(); ++i) {
      EXPECT_FALSE(seen[i].from == PROCESS_RR && seen[i].to == PROCESS_L1A) << std::hex << seen[i].op;
    }
  }

  // On the air: every burst a GSMTAP RACH of the uplink at its frame.
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = rrmlab::Capture(net, pcap);
  const std::vector<std::string> on_air =
      fixture_Tshark(file, "-n -Y 'gsmtap.chan_type == 3 && gsmtap.uplink == 1' -T fields -e gsmtap.frame_nr -e data.data");
  std::vector<std::string> sent;
  for (const Aloha& a : Alohas()) {
    char b[32];
    std::snprintf(b, sizeof b, "%u\t%02x", a.fn, a.ra);
    sent.push_back(b);
  }
  EXPECT_EQ(on_air, sent);
  EXPECT_EQ(fixture_Tshark(file, rrmlab::kMalformed), std::vector<std::string>{});
  if (vl_Early) return;
  // The TBF MAC was given is the one the network assigned: TFI and USF as
  // tshark reads them from the assignment of that RA and reference.
  char want[48];
  std::snprintf(want, sizeof want, "%u\t%u\t%u\t%u\t", vl_Ra, ref[0] >> 3, (ref[0] & 7) << 3 | ref[1] >> 5,
                ref[1] & 31);
  std::string read;
  for (const std::string& line :
       fixture_Tshark(file, "-n -Y 'gsm_a.dtap.msg_rr_type == 0x3f' -T fields -e gsm_a.rr.ra -e gsm_a.rr.T1prim"
                            " -e gsm_a.rr.T3 -e gsm_a.rr.T2 -e gsm_a.rr.tfi_assignment -e gsm_a.rr.usf"
                            " -e gsm_a.rr.timeslot"))
    if (line.rfind(want, 0) == 0) read = line.substr(std::strlen(want));
  const auto [tfi, usf] = TfiUsf(g_MacStart.ia1);
  EXPECT_EQ(read, std::to_string(tfi) + "\t" + std::to_string(usf) + "\t7");
}

}  // namespace
