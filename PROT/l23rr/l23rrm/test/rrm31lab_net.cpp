// RR in packet idle on CCCH on the test network's GPRS cell, in the whole
// handset over virtual Um (real time), the test in MM's, GMM's and MAC's
// places: MAC's one-phase access goes out as an access burst of cause 0x78
// (GSMTAP RACH in the run's capture), and the packet control unit's
// IMMEDIATE ASSIGNMENT, whose Request Reference names the frame 256 before
// the burst while the network's frame number is below 42432, is not taken
// as RR's own (on an older network the test skips).
#include <cstring>
#include <sstream>
#include <string>

#include "rrm40gprs.h"
#include "rrmlab.h"

namespace {

constexpr u32 kHyperframe = 2715648;

class RrLabGprs : public rrmlab::LabHandset {
 protected:
  // RR_ACT_REQ as Activate() gives it, GSM and GPRS.
  void ActivateGprs() {
    hs().Inject([] { rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14); });
    T_rr_act_req r{};
    r.imsi.length = 8;
    const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
    std::memcpy(r.imsi.imsi_con, imsi, 8);
    r.sel_plmn = {{0x00, 0xF1}, 0x10};
    r.ms_mode = 3;
    r.ms_access_control_class[1] = 0x02;
    const u8* p = reinterpret_cast<const u8*>(&r);
    FromMm(RR_ACT_REQ, Bytes(p, p + sizeof r));
  }
  // A message from MAC or GMM to RR, sent on the firmware's processor.
  void From(u8 process, t_OperationType op, const Bytes& body) {
    hs().Inject([process, op, body] {
      const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
      auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
      m->v_Length = len;
      m->v_OperationType = op;
      m->s_Transmitter = rtk_MakeIdentity(0, process);
      m->s_Receiver = rtk_MakeIdentity(0, PROCESS_RR);
      std::memcpy(m + 1, body.data(), body.size());
      Rtk05_10SendFilledMsgToProcess(m);
    });
  }
  // The three octets T1', T3, T2 of a Request Reference for frame fn.
  static Bytes Reference(u32 fn) {
    const u32 t1 = fn / 1326 % 32, t3 = fn % 51, t2 = fn % 26;
    return {static_cast<u8>(t1 << 3 | t3 >> 3), static_cast<u8>((t3 & 7) << 5 | t2)};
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

TEST_F(RrLabGprs, OnePhaseAccessIsNotAnsweredByTheEarlyReference) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  const std::string pcap = "rrm31_gprs_access.pcap";
  StartOn(net, pcap);
  ActivateGprs();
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
  Bytes ref;
  u8 vl_Ra = 0;
  auto answer = [&] {
    for (const Seen& c : Of(PH_CCCH_IND)) {
      const Bytes& b = c.body;
      if (b.size() < 2 + 10 || b[2 + 2] != 0x3F) continue;
      for (const Aloha& a : Alohas())
        if (b[2 + 7] == a.ra) {
          ref = {b[2 + 8], b[2 + 9]};
          vl_Ra = a.ra;
          return true;
        }
    }
    return false;
  };
  ASSERT_TRUE(hs().RunUntil(answer, 5 * kSecond)) << "no IMMEDIATE ASSIGNMENT for the access" << Trail();
  // From frame 42432 on the PCU's reference is right and RR takes it.
  for (const Aloha& a : Alohas())
    if (a.ra == vl_Ra && a.fn >= 42432 + 256)
      GTEST_SKIP() << "the network is past frame 42432 (FN " << a.fn << "): the PCU's reference is no longer early";
  bool vl_Early = false;
  for (const Aloha& a : Alohas()) {
    if (a.ra != vl_Ra) continue;
    EXPECT_NE(ref, Reference(a.fn)) << "the PCU's reference is right now: NOTES section 4 is out of date";
    vl_Early = vl_Early || ref == Reference((a.fn + kHyperframe - 256) % kHyperframe);
  }
  EXPECT_TRUE(vl_Early) << "not the PCU's reference of FN - 256 (NOTES section 4)";
  // Not RR's own: no transfer follows while RR keeps trying.
  hs().RunFor(3 * kSecond);
  EXPECT_NE(State(), s_rrm_Ptr) << Trail();
  EXPECT_TRUE(NoBlockingGd());

  // On the air: every burst a GSMTAP RACH of the uplink at its frame.
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = rrmlab::Capture(net, pcap);
  std::istringstream out(rrmlab::Run("tshark -n -r " + file +
                                     " -Y 'gsmtap.chan_type == 3 && gsmtap.uplink == 1' -T fields"
                                     " -e gsmtap.frame_nr -e data.data 2>/dev/null"));
  std::vector<std::string> on_air;
  for (std::string line; std::getline(out, line);) on_air.push_back(line);
  std::vector<std::string> sent;
  for (const Aloha& a : Alohas()) {
    char b[32];
    std::snprintf(b, sizeof b, "%u\t%02x", a.fn, a.ra);
    sent.push_back(b);
  }
  EXPECT_EQ(on_air, sent);
  EXPECT_EQ(rrmlab::Malformed(file), "");
}

}  // namespace
