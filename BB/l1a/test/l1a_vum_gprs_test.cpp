// Layer 1 in the whole handset on the test network's GPRS cell over
// virtual Um, in real time, with a test process in RR's place: packet
// idle on the 51-multiframe with SI13 and the cell's empty paging; packet
// access on CCCH with cause 0x78 from there, whose IMMEDIATE ASSIGNMENT
// from the packet control unit carries a Request Reference 256 frames
// early while the network's frame number is below 42432; tshark reads the
// runs' captures.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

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
constexpr u32 kRfnPeriod = 42432;
constexpr u64 kFrameNs = 60'000'000ull / 13;

// The blocks of timeslot 0 decoded for layer 1: first frame, GSMTAP
// sub-type, octets.
struct Tapped {
  u32 fn;
  u8 sub;
  std::vector<u8> block;
};
std::vector<Tapped> g_Tapped;
void Tap(u16, u8 vp_Tn, u32 vp_Fn, u8 vp_Sub, const u8* pp_Block) {
  if (vp_Tn == 0) g_Tapped.push_back({vp_Fn, vp_Sub, std::vector<u8>(pp_Block, pp_Block + PH_L2_FRAME)});
}

// A Paging Request type 1 whose first identity is "no identity" (length
// 1, type 0), as the cell sends when it pages nobody.
bool EmptyPaging(const std::vector<u8>& b) { return b[1] == 0x06 && b[2] == 0x21 && b[4] == 1 && (b[5] & 7) == 0; }

class L1VumGprs : public l1avum::PacketCell<> {
 protected:
  void TearDown() override {
    hostdsp_SetTap(nullptr);
    PacketCell::TearDown();
  }
  void OnIdleRequest() override {
    g_Tapped.clear();
    hostdsp_SetTap(Tap);
  }
  // Packet idle 51 as PacketCell orders it, then the radio jobs from the
  // mode's second frame on (a list runs in the frame after the one that
  // built it).
  void TappedIdle(const netlab::Network& net, const std::string& pcap) {
    PacketIdle(net, pcap);
    if (HasFatalFailure()) return;
    handset->RunUntil([] { return s_l1s_Gl.mode == L1S_MODE_PACK_IDLE_51; }, kSecond);
    ASSERT_EQ(s_l1s_Gl.mode, L1S_MODE_PACK_IDLE_51);
    handset->RunFor(2 * kFrameNs);
    hostdsp_ClearRadioJobs();
  }
};

// SI13 comes from TC 4 as PH_CCCH_IND with Scn 4; the radio jobs read
// only the own paging block (block 2, FN mod 51 = 16, of multiframes 2 mod
// 5) and TC 4's BCCH block; the cell's empty paging is decoded but not
// forwarded; tshark reads the capture, nothing malformed.
TEST_F(L1VumGprs, PacketIdleReadsSi13FromTc4AndOnlyItsOwnPagingBlocks) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  const std::string pcap = "l1a_vum_gprs_idle.pcap";
  TappedIdle(net, pcap);
  if (HasFatalFailure()) return;
  auto si13 = [&]() -> const Seen* {
    for (size_t i = idle_from; i < l1ahandset::g_ToRr.size(); ++i) {
      const Seen& s = l1ahandset::g_ToRr[i];
      if (s.op != PH_CCCH_IND) continue;
      // A block lost on a loaded machine comes as Bfi 1 with zero data.
      const Ph_CcchInd_t& c = s.As<Ph_CcchInd_t>();
      if (c.ChanType == PH_CHAN_BCCH && c.Bfi == 0 && c.Data[1] == 0x06 && c.Data[2] == 0x00) return &s;
    }
    return nullptr;
  };
  handset->RunUntil([&] { return si13() != nullptr; }, 10 * kSecond);
  ASSERT_NE(si13(), nullptr) << "no SI13 within 10 s";
  const Ph_CcchInd_t c = si13()->As<Ph_CcchInd_t>();
  EXPECT_EQ(c.Scn, 4);
  EXPECT_EQ(c.Arfcn, net.arfcn);
  handset->RunFor(8 * kSecond);
  hostdsp_SetTap(nullptr);

  // Every receive job a burst of an own paging block or of TC 4's BCCH
  // block; the paging blocks one every 255 frames, none left out.
  std::vector<u32> paging;
  std::set<u32> bcch;
  for (const t_hostdsp_RadioJob& j : hostdsp_RadioJobs()) {
    if (j.v_Tx) continue;
    const u32 first = (j.v_CellFn + kHyperframe - j.v_Burst) % kHyperframe;
    EXPECT_EQ(j.v_Carrier, net.arfcn);
    EXPECT_EQ(j.v_CellTn, 0);
    if (first % 51 == 16 && first / 51 % 5 == 2) {
      if (paging.empty() || paging.back() != first) paging.push_back(first);
    } else if (first % 51 == 2 && first / 51 % 8 == 4) {
      bcch.insert(first);
    } else {
      ADD_FAILURE() << "a burst at FN " << j.v_CellFn << " (burst " << int{j.v_Burst} << ", procedure " << std::hex
                    << j.v_ProcId << std::dec << ")";
    }
  }
  EXPECT_FALSE(bcch.empty());
  ASSERT_GE(paging.size(), 6u) << "one own block every 1.18 s";
  for (size_t i = 1; i < paging.size(); ++i) EXPECT_EQ((paging[i] + kHyperframe - paging[i - 1]) % kHyperframe, 255u);

  // The cell's paging as decoded: the empty blocks reach RR not at all,
  // any other one does.
  u32 vl_Empty = 0, vl_Paged = 0;
  std::set<u32> decoded;
  for (const Tapped& t : g_Tapped) {
    if (t.sub == AIR_SUB_BCCH) continue;
    EXPECT_EQ(t.fn % 51, 16u) << t.fn;
    decoded.insert(t.fn);
    if (EmptyPaging(t.block))
      ++vl_Empty;
    else
      ++vl_Paged;
  }
  EXPECT_GE(vl_Empty, 6u);
  u32 vl_Forwarded = 0;
  for (const Seen& s : Of(PH_CCCH_IND, idle_from)) {
    const Ph_CcchInd_t i = s.As<Ph_CcchInd_t>();
    if (i.ChanType == PH_CHAN_BCCH) continue;
    EXPECT_FALSE(EmptyPaging(std::vector<u8>(i.Data, i.Data + PH_L2_FRAME))) << "empty paging forwarded";
    ++vl_Forwarded;
  }
  EXPECT_EQ(vl_Forwarded, vl_Paged);
  EXPECT_EQ(handset->Vum()->SendFailures(), 0u);
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});

  // tshark: SI13 on BCCH in TC 4, the decoded paging blocks at their frames.
  handset.reset();
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = net.dir + "/" + pcap;
  const std::vector<std::string> si = fixture_Tshark(
      file, "-n -Y 'gsmtap.chan_type == 1 && gsm_a.dtap.msg_rr_type == 0x00' -T fields -e gsmtap.frame_nr");
  ASSERT_FALSE(si.empty()) << "tshark reads no SI13";
  for (const std::string& f : si) EXPECT_EQ(std::strtoul(f.c_str(), nullptr, 10) / 51 % 8, 4u) << f;
  std::set<u32> vl_Captured;
  for (const std::string& f : fixture_Tshark(file, "-n -Y 'gsmtap.chan_type == 5' -T fields -e gsmtap.frame_nr"))
    vl_Captured.insert(static_cast<u32>(std::strtoul(f.c_str(), nullptr, 10)));
  for (u32 fn : decoded) EXPECT_TRUE(vl_Captured.count(fn)) << "FN " << fn << " not in the capture";
  EXPECT_EQ(fixture_Tshark(file, "-n -Y _ws.malformed -T fields -e frame.number -e frame.protocols"),
            std::vector<std::string>{});
}

TEST_F(L1VumGprs, PacketAccessOnCcchIsAnsweredWithAReference256FramesEarlyOnlyInTheFirst42432Frames) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  const std::string pcap = "l1a_vum_gprs_access.pcap";
  PacketIdle(net, pcap);
  if (HasFatalFailure()) return;
  handset->RunFor(2 * kSecond);

  // One-phase access: cause 0x78, max_retrans code 1; the assignment
  // naming an access burst's RA, as it comes on CCCH.
  const l1avum::Assignment access = PacketAccess(0x78);
  const std::vector<l1avum::Burst>& bursts = access.bursts;
  const std::vector<u8>& ia = access.ia;
  ASSERT_FALSE(bursts.empty());
  for (const l1avum::Burst& a : bursts) {
    EXPECT_GE(a.ra, 0x78) << a.fn;
    EXPECT_LE(a.ra, 0x7E) << a.fn;
    EXPECT_TRUE(a.fn % 51 == 4 || a.fn % 51 == 5 || (a.fn % 51 >= 14 && a.fn % 51 <= 36) || a.fn % 51 == 45 ||
                a.fn % 51 == 46)
        << "not a RACH frame of the combined CCCH: " << a.fn;
  }
  ASSERT_FALSE(ia.empty()) << "no IMMEDIATE ASSIGNMENT for the access";
  EXPECT_EQ(ia[3] & 0x10, 0x10) << "not a TBF";
  EXPECT_EQ(ia[4] & 7, 7) << "the PDCH is on TS 7";

  // The reference names the frame 256 before one of the bursts while the
  // network's frame number is below 42432 (RR's strict match, RA and the
  // burst's frame, then finds none), the burst's own frame from 42688 on
  // (between the two, either).
  const u32 t1 = ia[8] >> 3, t3 = (ia[8] & 7) << 3 | ia[9] >> 5, t2 = ia[9] & 0x1F;
  auto names = [&](u32 fn) { return t1 == fn / 1326 % 32 && t3 == fn % 51 && t2 == fn % 26; };
  bool vl_Named = false;
  for (const l1avum::Burst& a : bursts) {
    if (a.ra != ia[7]) continue;
    const u32 vl_Early256 = (a.fn + kHyperframe - 256) % kHyperframe;
    const bool vl_Own = names(a.fn), vl_Early = names(vl_Early256);
    if (!vl_Own && !vl_Early) continue;
    vl_Named = true;
    std::printf("access burst RA 0x%02X at FN %u answered for FN %u\n", a.ra, a.fn, vl_Own ? a.fn : vl_Early256);
    if (a.fn < kRfnPeriod) {
      EXPECT_TRUE(vl_Early) << "the PCU's reference is right early on: NOTES section 4 is out of date";
    } else if (a.fn >= kRfnPeriod + 256) {
      EXPECT_TRUE(vl_Own) << "the PCU's reference is early at FN " << a.fn;
    }
  }
  EXPECT_TRUE(vl_Named) << "T1' " << t1 << " T3 " << t3 << " T2 " << t2;
  EXPECT_EQ(handset->Vum()->SendFailures(), 0u);
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});

  // On the air: each burst a GSMTAP RACH at its frame; tshark decodes the
  // assignment with its packet uplink assignment, nothing malformed.
  handset.reset();
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = net.dir + "/" + pcap;
  const std::vector<std::string> on_air =
      fixture_Tshark(file, "-n -Y 'gsmtap.chan_type == 3 && gsmtap.uplink == 1' -T fields -e gsmtap.frame_nr -e data.data");
  std::vector<std::string> sent;
  for (const l1avum::Burst& a : bursts) {
    char b[32];
    std::snprintf(b, sizeof b, "%u\t%02x", a.fn, a.ra);
    sent.push_back(b);
  }
  EXPECT_EQ(on_air, sent);
  char ra[8];
  std::snprintf(ra, sizeof ra, "%u", ia[7]);
  const std::vector<std::string> decoded = fixture_Tshark(
      file, "-n -Y 'gsm_a.dtap.msg_rr_type == 0x3f' -T fields -e gsm_a.rr.ra -e gsm_a.rr.rfn -e gsm_a.rr.tfi_assignment");
  bool vl_Decoded = false;
  for (const std::string& d : decoded) vl_Decoded = vl_Decoded || d.rfind(std::string(ra) + "\t", 0) == 0;
  EXPECT_TRUE(vl_Decoded) << ::testing::PrintToString(decoded);
  EXPECT_EQ(fixture_Tshark(file, "-n -Y _ws.malformed -T fields -e frame.number -e frame.protocols"),
            std::vector<std::string>{});
}

}  // namespace
