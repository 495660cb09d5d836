// Layer 1 in the whole handset on the test network's cell over virtual Um,
// in real time, with a test process in RR's place: the DCS campaign, BCCH
// synchronisation and SI3, idle mode on the paging group of the test
// subscriber; tshark reads the same paging blocks from the run's capture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

struct Tapped {
  u32 fn;
  u8 sub;
  u8 first;
};
std::vector<Tapped> g_Tapped;
void Tap(u16, u8, u32 vp_Fn, u8 vp_Sub, const u8* pp_Block) { g_Tapped.push_back({vp_Fn, vp_Sub, pp_Block[0]}); }

class L1Vum : public l1ahandset::RrStandIn {};

TEST_F(L1Vum, CampsOnTheNetworksCellAndReadsThePagingBlockOfItsGroup) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  harness::Options o = l1avum::Options(net, "l1a_vum_test.pcap");
  const std::string pcap = o.gsmtap_pcap;
  Start(o);
  ASSERT_TRUE(l1avum::WaitLocked(*handset)) << "no downlink block";

  // DCS campaign: the network's carrier strong, the others noise.
  Ph_PowerReq_t p{};
  p.FreqBand = PH_BAND_DCS;
  Send(PH_POWER_REQ, p);
  const Seen* s = WaitFor(PH_POWER_IND, 20 * kSecond);
  ASSERT_NE(s, nullptr);
  const auto ind = s->As<Ph_PowerInd_t>();
  u32 strong = 0;
  for (const Measure_t& m : ind.Meas) {
    if (m.Arfcn == PH_ARFCN_NONE) break;
    if (m.RxLev > 0) {
      EXPECT_EQ(m.Arfcn, net.arfcn);
      EXPECT_EQ(m.RxLev, 50);
      ++strong;
    }
  }
  EXPECT_EQ(strong, 1u);

  // Synchronisation and SI3: LAI 001-01, LAC 1, cell 6969.
  Send(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{net.arfcn});
  const Seen* bsic = WaitFor(PH_BSIC_IND, 10 * kSecond);
  ASSERT_NE(bsic, nullptr);
  EXPECT_EQ(bsic->As<Ph_BsicInd_t>().Bsic, 63);
  const Seen* si3 = nullptr;
  handset->RunUntil(
      [&] {
        for (const Seen& x : l1ahandset::g_ToRr)
          if (x.op == PH_CCCH_IND && x.As<Ph_CcchInd_t>().Data[2] == 0x1B) si3 = &x;
        return si3 != nullptr;
      },
      10 * kSecond);
  ASSERT_NE(si3, nullptr);
  const auto b = si3->As<Ph_CcchInd_t>();
  EXPECT_EQ(b.Bfi, 0);
  EXPECT_EQ(b.Data[3] << 8 | b.Data[4], 6969);
  EXPECT_EQ(std::vector<u8>(b.Data + 5, b.Data + 10), (std::vector<u8>{0x00, 0xF1, 0x10, 0x00, 0x01}));

  // Idle mode: BS_PA_MFRMS 5, one block reserved, combined CCCH; IMSI
  // 001010000000001 is paging group 1 of 10: the second paging block
  // (FN mod 51 = 16) of multiframes 0 mod 5.
  g_Tapped.clear();
  hostdsp_SetTap(Tap);
  Ph_IdleReq_t r{};
  r.Arfcn = net.arfcn;
  r.NoMulti51Pch = 0;
  r.IdxBlocPch = 1;
  r.BsAgBlkRes = 1;
  r.CchCnfGrp = 1 << 5;
  r.BsPaMfrms = 5 - 2;
  r.SysReq = 0;
  r.SysinfoToDecode = 1;
  Send(PH_IDLE_REQ, r);
  handset->RunFor(2 * kSecond);
  g_Tapped.clear();
  handset->Vum()->Lock().ClearStats();
  handset->RunFor(8 * kSecond);
  hostdsp_SetTap(nullptr);
  std::set<u32> ccch;
  for (const Tapped& t : g_Tapped) {
    if (t.sub == AIR_SUB_BCCH) continue;
    EXPECT_EQ(t.sub, AIR_SUB_CCCH);
    EXPECT_EQ(t.fn % 51, 16u) << t.fn;
    EXPECT_EQ(t.fn / 51 % 5, 0u) << t.fn;
    ccch.insert(t.fn);
  }
  EXPECT_GE(ccch.size(), 6u);  // one every 255 frames, 1.18 s
  EXPECT_EQ(s_l1s_Gl.dsc_act, 18);
  const t_air_LockStats& st = handset->Vum()->Lock().Stats();
  ASSERT_GT(st.v_Samples, 0u);
  std::printf("frame lock: %u errors, mean |error| %.3f ms, largest %.3f ms, %u beyond a frame; period %.1f ns\n",
              st.v_Samples, st.v_SumAbsNs / 1e6 / st.v_Samples, st.v_MaxAbsNs / 1e6, st.v_Outliers,
              handset->Vum()->Lock().PeriodNs());
  EXPECT_LT(st.v_MaxAbsNs, 5'000'000);
  EXPECT_EQ(NewGds(), std::vector<u32>{});

  // tshark reads the same paging blocks from the capture of this run.
  handset.reset();
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  std::set<u32> seen;
  for (const std::string& f : fixture_Tshark(pcap, "-Y 'gsmtap.chan_type == 5' -T fields -e gsmtap.frame_nr"))
    seen.insert(static_cast<u32>(std::strtoul(f.c_str(), nullptr, 10)));
  for (u32 fn : ccch) EXPECT_TRUE(seen.count(fn)) << "FN " << fn << " not in the capture";
}

}  // namespace
