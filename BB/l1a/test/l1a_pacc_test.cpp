// Packet access in the whole handset on the default virtual cell, with
// test processes in the places of RR and MAC: in packet idle on the
// 51-multiframe, a packet access on CCCH with cause 0x78 sends access
// bursts of RA 0x78..0x7E at the frames PH_ALOHA_IND names; the cell
// answers the first with an IMMEDIATE ASSIGNMENT carrying a Packet Uplink
// Assignment, which reaches RR as PH_CCCH_IND once its block is in; the
// capture holds both, and tshark decodes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "hostair.h"
#include "hostcellnet.h"
#include "hostdspair.h"
#include "l1ahandset.h"
#include "l3dissect.h"
#include "l1s.h"
#include "rtkproc.h"

namespace {

using l1ahandset::Seen;

constexpr u64 kSecond = 1'000'000'000ull;

class L1PacketAccess : public l1ahandset::RrStandIn {
 protected:
  // Synchronised to the default cell (combined CCCH, one reserved block,
  // BS_PA_MFRMS 5), in packet idle on the 51-multiframe, MAC's place
  // taken too; every block copied to a capture.
  void PacketIdle() {
    StartCaptured({});
    Inject([] { Rtk06_2ReplaceProcess(PROCESS_MAC, PROCESS_MIS); });
    Send(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{871, {}});
    ASSERT_NE(WaitFor(PH_BSIC_IND, 10 * kSecond), nullptr);
    t_l1a_Ph_PackIdle51Req r{};
    r.Arfcn = 871;
    r.PagingAction = 1;
    r.CCCH_Desc = {1, 0x20, 3, 0};
    r.NormalPagingParam = {0, 1, {}};
    Send(PH_PACK_IDLE_51_REQ, r);
    handset->RunFor(kSecond);
  }
};

TEST_F(L1PacketAccess, CauseX78IsAnsweredWithAPacketUplinkAssignmentThatReachesRr) {
  PacketIdle();
  hostdsp_ClearRadioJobs();
  const size_t from = l1ahandset::g_ToRr.size();
  // Cause 0x78, three random bits, max_retrans code 0 (two bursts), tx_integer code 4.
  Send(PH_FULL_CCCH_REQ, Ph_FullCcchReq_t{0x20, 0, 4 << 2, 0x78, 3, 1, {}});
  handset->RunFor(3 * kSecond);

  const std::vector<Seen> alohas = Of(PH_ALOHA_IND, from);
  const std::vector<u32> sent = l1ahandset::AccessBurstFrames();
  ASSERT_EQ(alohas.size(), 2u);
  ASSERT_EQ(sent.size(), 2u);
  for (size_t i = 0; i < alohas.size(); ++i) {
    const auto a = alohas[i].As<Ph_AlohaInd_t>();
    EXPECT_GE(a.AlohaRef, 0x78);
    EXPECT_LE(a.AlohaRef, 0x7E);
    EXPECT_EQ(a.FrameNumber, sent[i]) << i;
    const u32 t3 = sent[i] % 51;
    EXPECT_TRUE(t3 == 4 || t3 == 5 || (t3 >= 14 && t3 <= 36) || t3 == 45 || t3 == 46) << sent[i];
  }

  // The cell's answer to the first burst: its RA and frame in the request
  // reference, TS 7, TFI 0, USF 0, CS-2.
  const auto first = alohas[0].As<Ph_AlohaInd_t>();
  const std::vector<u8> ia = hostair_PacketUplinkAssignment(hostair_Net(0)->s_Packet, 871, first.AlohaRef, first.FrameNumber);
  u32 ia_fn = 0;
  for (const auto& [fn, block] : hostair_Cell(0)->a_Ccch)
    if (block == ia) ia_fn = fn;
  ASSERT_NE(ia_fn, 0u);
  u64 got_at = 0;
  for (const Seen& s : Of(PH_CCCH_IND, from)) {
    const auto c = s.As<Ph_CcchInd_t>();
    if (got_at == 0 && std::equal(ia.begin(), ia.end(), c.Data)) got_at = s.at;
  }
  ASSERT_NE(got_at, 0u);
  // Indicated once its last burst (frame ia_fn + 3) is in, within the next frame.
  const s64 at_qb = static_cast<s64>(got_at * 13 / 12000);
  const u32 at_fn = hostair_CellFn(*hostair_Cell(0), at_qb);
  EXPECT_GE(at_fn, ia_fn + 3);
  EXPECT_LE(at_fn, ia_fn + 5);
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
  handset.reset();

  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
  const std::vector<std::string> rach =
      fixture_Tshark(capture, "-Y 'gsmtap.chan_type == 3 && gsmtap.uplink == 1' -T fields -e gsmtap.frame_nr -e data.data");
  ASSERT_EQ(rach.size(), 2u);
  char want[32];
  std::snprintf(want, sizeof want, "%u\t%02x", first.FrameNumber, first.AlohaRef);
  EXPECT_EQ(rach[0], want);
  const std::vector<std::string> assign =
      fixture_Tshark(capture, "-Y 'gsm_a.dtap.msg_rr_type == 0x3f && gsmtap.frame_nr == " + std::to_string(ia_fn) +
                        "' -T fields -e gsm_a.rr.timeslot -e gsm_a.rr.ra -e _ws.malformed");
  ASSERT_EQ(assign.size(), 1u);
  EXPECT_EQ(assign[0].substr(0, 1), "7") << assign[0];
  EXPECT_EQ(fixture_Tshark(capture, "-Y _ws.malformed"), std::vector<std::string>{});
  const std::vector<std::string> rest = fixture_Tshark(capture, "-Y 'gsmtap.frame_nr == " + std::to_string(ia_fn) + "' -V");
  std::string all;
  for (const std::string& l : rest) all += l + "\n";
  EXPECT_NE(all.find("Packet Uplink Assignment"), std::string::npos) << all;
  EXPECT_NE(all.find("CS-2"), std::string::npos) << all;
}

}  // namespace
