// Layer 1 in the whole handset on the test network's GPRS cell over
// virtual Um, in real time, with a test process in RR's place: packet
// access on CCCH with cause 0x78 from packet idle on the 51-multiframe,
// whose IMMEDIATE ASSIGNMENT from the packet control unit carries a
// Request Reference 256 frames early; tshark reads the run's capture.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "hostdspair.h"
#include "l1ahandset.h"
#include "l1avum.h"
#include "l1s.h"
#include "l3dissect.h"
#include "netlab.h"

namespace {

using l1ahandset::Seen;

constexpr u64 kSecond = 1'000'000'000ull;
constexpr u32 kHyperframe = 2715648;
constexpr u8 kImmediateAssignment = 0x3F;

class L1VumGprs : public l1ahandset::RrStandIn {
 protected:
  // Synchronised on the cell, then packet idle 51 as RR orders it there:
  // combined CCCH, one reserved block, BS_PA_MFRMS 5, paging group of
  // block 2 (FN mod 51 = 16) in multiframes 2 mod 5, SI13 on TC 4.
  void PacketIdle(const netlab::Network& net, const std::string& pcap) {
    Start(l1avum::Options(net, pcap));
    ASSERT_TRUE(l1avum::WaitLocked(*handset)) << "no downlink block";
    Send(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{net.arfcn, {}});
    ASSERT_NE(WaitFor(PH_BSIC_IND, 10 * kSecond), nullptr);
    t_l1a_Ph_PackIdle51Req r{};
    r.Arfcn = net.arfcn;
    r.PagingAction = 1;
    r.CCCH_Desc = {1, 1 << 5, 5 - 2, 0};
    r.NormalPagingParam = {2, 1, {}};
    r.GlobalPowerControlParam.Pb = 0xFF;
    r.SI_Decoding = {0x0200, 1, 0};
    idle_from = l1ahandset::g_ToRr.size();
    Send(PH_PACK_IDLE_51_REQ, r);
  }
  size_t idle_from = 0;
};

TEST_F(L1VumGprs, PacketAccessOnCcchIsAnsweredWithAReferenceOf256FramesEarly) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  const std::string pcap = "l1a_vum_gprs_access.pcap";
  PacketIdle(net, pcap);
  if (HasFatalFailure()) return;
  handset->RunFor(2 * kSecond);

  // One-phase access: cause 0x78, three random bits asked for (seven
  // values taken), max_retrans code 1, tx_integer code 4.
  const size_t from = l1ahandset::g_ToRr.size();
  Send(PH_FULL_CCCH_REQ, Ph_FullCcchReq_t{1 << 5, 0, (1 << 6) | (4 << 2), 0x78, 3, 1, {}});
  ASSERT_NE(WaitFor(PH_ALOHA_IND, 5 * kSecond, from), nullptr) << "no access burst";
  // The assignment naming an access burst's RA, as it comes on CCCH.
  struct Access {
    u32 fn;
    u8 ra;
  };
  std::vector<Access> bursts;
  std::vector<u8> ia;
  handset->RunUntil(
      [&] {
        bursts.clear();
        for (const Seen& a : Of(PH_ALOHA_IND, from)) bursts.push_back({a.As<Ph_AlohaInd_t>().FrameNumber, a.As<Ph_AlohaInd_t>().AlohaRef});
        for (const Seen& s : Of(PH_CCCH_IND, from)) {
          const auto c = s.As<Ph_CcchInd_t>();
          if (c.Bfi || c.Data[1] != 0x06 || c.Data[2] != kImmediateAssignment) continue;
          for (const Access& a : bursts)
            if (c.Data[7] == a.ra) {
              ia.assign(c.Data, c.Data + PH_L2_FRAME);
              return true;
            }
        }
        return false;
      },
      5 * kSecond);
  ASSERT_FALSE(bursts.empty());
  for (const Access& a : bursts) {
    EXPECT_GE(a.ra, 0x78) << a.fn;
    EXPECT_LE(a.ra, 0x7E) << a.fn;
    EXPECT_TRUE(a.fn % 51 == 4 || a.fn % 51 == 5 || (a.fn % 51 >= 14 && a.fn % 51 <= 36) || a.fn % 51 == 45 ||
                a.fn % 51 == 46)
        << "not a RACH frame of the combined CCCH: " << a.fn;
  }
  ASSERT_FALSE(ia.empty()) << "no IMMEDIATE ASSIGNMENT for the access";
  EXPECT_EQ(ia[3] & 0x10, 0x10) << "not a TBF";
  EXPECT_EQ(ia[4] & 7, 7) << "the PDCH is on TS 7";

  // RR's strict match (RA and the burst's frame) finds none of the bursts;
  // the reference is the frame 256 before one of them.
  const u32 t1 = ia[8] >> 3, t3 = (ia[8] & 7) << 3 | ia[9] >> 5, t2 = ia[9] & 0x1F;
  auto names = [&](u32 fn) { return t1 == fn / 1326 % 32 && t3 == fn % 51 && t2 == fn % 26; };
  bool vl_Early = false;
  for (const Access& a : bursts) {
    if (a.ra != ia[7]) continue;
    EXPECT_FALSE(names(a.fn)) << "the PCU's reference is right now: NOTES section 4 is out of date";
    const u32 vl_Early256 = (a.fn + kHyperframe - 256) % kHyperframe;
    if (names(vl_Early256)) {
      vl_Early = true;
      std::printf("access burst RA 0x%02X at FN %u answered for FN %u\n", a.ra, a.fn, vl_Early256);
    }
  }
  EXPECT_TRUE(vl_Early) << "T1' " << t1 << " T3 " << t3 << " T2 " << t2;
  EXPECT_EQ(handset->Vum()->SendFailures(), 0u);
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});

  // On the air: each burst a GSMTAP RACH at its frame; tshark decodes the
  // assignment with its packet uplink assignment, nothing malformed.
  handset.reset();
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = net.dir + "/" + pcap;
  const std::vector<std::string> on_air = fixture_Tshark(
      file, "-n -Y 'gsmtap.chan_type == 3 && gsmtap.uplink == 1' -T fields -e gsmtap.frame_nr -e data.data");
  std::vector<std::string> sent;
  for (const Access& a : bursts) {
    char b[32];
    std::snprintf(b, sizeof b, "%u\t%02x", a.fn, a.ra);
    sent.push_back(b);
  }
  EXPECT_EQ(on_air, sent);
  char ra[8];
  std::snprintf(ra, sizeof ra, "%u", ia[7]);
  std::string decoded;
  for (const std::string& l : fixture_Tshark(file, "-n -Y 'gsm_a.dtap.msg_rr_type == 0x3f' -T fields -e gsm_a.rr.ra "
                                                   "-e gsm_a.rr.rfn -e gsm_a.rr.tfi_assignment"))
    decoded += l + "\n";
  EXPECT_NE(decoded.find(std::string(ra) + "\t"), std::string::npos) << decoded;
  EXPECT_EQ(fixture_Tshark(file, "-n -Y _ws.malformed -T fields -e frame.number -e frame.protocols"),
            std::vector<std::string>{});
}

}  // namespace
