// What layer 1 sends, in the whole handset on the default virtual cell
// with a test process in RR's place: the access bursts of a random access
// fall in RACH frames of the cell, at the frame PH_ALOHA_IND names, and
// the SDCCH/4 it is then put on sends LAPDm's fill frames and SACCH blocks
// headed by power and timing advance; tshark reads the capture of both
// directions as GSMTAP without a malformed frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "hostair.h"
#include "hostdspair.h"
#include "l1ahandset.h"
#include "l3dissect.h"
#include "l1s.h"

namespace {

using l1ahandset::Seen;

constexpr u64 kSecond = 1'000'000'000ull;

class L1Uplink : public l1ahandset::RrStandIn {
 protected:
  // On the default cell, synchronised and camped (combined CCCH, one
  // reserved block, BS_PA_MFRMS 5), every block copied to a capture.
  void Camp() {
    StartCaptured({});
    Send(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{871, {}});
    ASSERT_NE(WaitFor(PH_BSIC_IND, 10 * kSecond), nullptr);
    Ph_IdleReq_t r{};
    r.Arfcn = 871;
    r.NoMulti51Pch = 0;
    r.IdxBlocPch = 1;
    r.BsAgBlkRes = 1;
    r.CchCnfGrp = 1 << 5;
    r.BsPaMfrms = 5 - 2;
    r.SysinfoToDecode = 1;
    Send(PH_IDLE_REQ, r);
    handset->RunFor(kSecond);
  }
};

TEST_F(L1Uplink, AccessBurstsGoOutInTheRachFramesThatPhAlohaIndNames) {
  Camp();
  hostdsp_ClearRadioJobs();
  // RA 0x0A (cause 0x0A, 8 random bits: the cause alone), max_retrans
  // code 1, tx_integer code 4: three bursts.
  Send(PH_FULL_CCCH_REQ, Ph_FullCcchReq_t{1 << 5, 0, (1 << 6) | (4 << 2), 0x0A, 8, 1, {}});
  handset->RunFor(3 * kSecond);
  const std::vector<Seen> alohas = Of(PH_ALOHA_IND);
  ASSERT_EQ(alohas.size(), 3u);
  const std::vector<u32> sent = l1ahandset::AccessBurstFrames();
  ASSERT_EQ(sent.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const auto a = alohas[i].As<Ph_AlohaInd_t>();
    EXPECT_EQ(a.AlohaRef, 0x0A);
    EXPECT_EQ(a.FrameNumber, sent[i]) << i;
    const u32 t3 = sent[i] % 51;
    EXPECT_TRUE(t3 == 4 || t3 == 5 || (t3 >= 14 && t3 <= 36) || t3 == 45 || t3 == 46) << sent[i];
  }
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
  handset.reset();

  // tshark: the three bursts as GSMTAP RACH with the uplink flag, at the
  // frames of PH_ALOHA_IND.
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
  const std::vector<std::string> rach =
      fixture_Tshark(capture, "-Y 'gsmtap.chan_type == 3' -T fields -e gsmtap.frame_nr -e gsmtap.uplink -e data.data");
  ASSERT_EQ(rach.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(rach[i], std::to_string(alohas[i].As<Ph_AlohaInd_t>().FrameNumber) + "\t1\t0a") << rach[i];
}

TEST_F(L1Uplink, AnSdcch4SendsFillFramesAndSacchBlocksWithPowerAndTimingAdvance) {
  Camp();
  Send(PH_FULL_CCCH_REQ, Ph_FullCcchReq_t{1 << 5, 0, (1 << 6) | (4 << 2), 0x0A, 8, 1, {}});
  ASSERT_NE(WaitFor(PH_ALOHA_IND, kSecond), nullptr);
  Ph_DedicatedReq_t d{};
  d.Arfcn = 871;
  d.StartTime = 0xFFFF;
  d.TimeSlot = 0;
  d.MapConf = 0x02;  // SDCCH/4, signalling
  d.Scn = 1;
  d.ActMode = 4;     // assignment
  d.TimAdv = 3;
  d.TxPower = 7;
  d.Rlt = 15;
  d.Tsc = 7;
  d.FreqBand = PH_BAND_DCS;
  d.NbFreq = 1;
  d.Ma[0] = 871;
  d.MaioBefore = 255;
  d.AMRConf[1] = d.AMRConf[2] = 0xFFFF;
  Send(PH_DEDICATED_REQ, d);
  ASSERT_NE(WaitFor(PH_DEDICATED_CNF, 2 * kSecond), nullptr);
  handset->RunFor(3 * kSecond);
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
  handset.reset();

  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
  EXPECT_EQ(fixture_Tshark(capture, "-Y _ws.malformed").size(), 0u);
  EXPECT_EQ(fixture_Tshark(capture, "-Y '!gsmtap'").size(), 0u);
  // Up: SDCCH/4 sub-channel 1 from FN mod 51 = 41, its fill frame; SACCH/4
  // sub-channel 1 from 10 of odd multiframes, ordered power 7 and TA 3.
  std::map<std::string, u32> up;
  for (const std::string& l :
       fixture_Tshark(capture, "-Y 'gsmtap.uplink == 1 && gsmtap.chan_type != 3' -T fields -e gsmtap.chan_type "
                     "-e gsmtap.sub_slot -e gsmtap.frame_nr -e gsmtap.sacch_l1.power_lev -e gsmtap.sacch_l1.ta")) {
    ++up[l.substr(0, l.find('\t', l.find('\t') + 1))];
    const size_t a = l.find('\t'), b = l.find('\t', a + 1), c = l.find('\t', b + 1);
    const u32 fn = static_cast<u32>(std::strtoul(l.c_str() + b + 1, nullptr, 10));
    if (l.compare(0, a, "7") == 0) {
      EXPECT_EQ(fn % 51, 41u) << l;
    }
    if (l.compare(0, a, "135") == 0) {
      EXPECT_EQ(fn % 51, 10u) << l;
      EXPECT_EQ(fn / 51 % 2, 1u) << l;
      EXPECT_EQ(l.substr(c + 1), "7\t3") << l;
    }
  }
  EXPECT_GE(up["7\t1"], 10u);    // every 51 frames: 13 in 3 s
  EXPECT_GE(up["135\t1"], 4u);   // every 102 frames: 6 in 3 s
  EXPECT_EQ(up.size(), 2u);
}

}  // namespace
