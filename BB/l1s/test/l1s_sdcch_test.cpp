// SDCCH mode: block positions of every sub-channel, the uplink frames from
// LAPDm with their SACCH header, power at block boundaries, access bursts
// after a handover, the neighbour FCCH search and the reporting period.
#include <gtest/gtest.h>

#include <algorithm>

#include "l1sded.h"

namespace {

using l1test::Channel;
using l1test::Mod102;
using l1test::Named;
using l1test::Order;
using l1test::T3;

class Sdcch : public l1test::DedTest {
 protected:
  // First frames of the sub-channel's downlink SDCCH (t3) and SACCH
  // (position in the 102-frame cycle) blocks, from the decoding bursts.
  static std::pair<int, int> Blocks(const std::vector<Order>& v) {
    int vl_Sdcch = -1, vl_Sacch = -1;
    for (const Order& o : v) {
      if (o.name != "rx" || o.codes.empty()) continue;
      if (o.codes[0] == 35 || o.codes[0] == 36) vl_Sdcch = (T3(o) + 51 - 3) % 51;
      if (o.codes[0] == 31 || o.codes[0] == 32) vl_Sacch = (Mod102(o) + 102 - 3) % 102;
    }
    return {vl_Sdcch, vl_Sacch};
  }
};

TEST_F(Sdcch, EverySubChannelIsReadAndSentWhereTheMultiframeHasIt) {
  struct Case {
    u8 type;
    int sdcch, sacch;  // downlink SDCCH t3, SACCH position in the 102 frames
  };
  const Case cases[] = {
      {0, 22, 42}, {1, 26, 46}, {2, 32, 93}, {3, 36, 97},                              // SDCCH/4
      {8, 0, 32},  {9, 4, 36},  {10, 8, 40}, {11, 12, 44}, {12, 16, 83}, {13, 20, 87},  // SDCCH/8
      {14, 24, 91}, {15, 28, 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.type});
    Fresh();
    Start(MP_mode_SDCCH_req, {.channel_type = c.type}, 102 * 20 + 7);
    Run(204);
    const std::vector<Order> v = Take();
    EXPECT_EQ(Blocks(v), std::make_pair(c.sdcch, c.sacch));
    // Uplink: 15 frames behind each downlink block.
    std::vector<int> vl_Up;
    for (const Order& o : Named(v, "tx")) vl_Up.push_back(o.fn % 102);
    std::vector<int> vl_Want;
    for (int k = 0; k < 4; ++k) {
      vl_Want.push_back((c.sdcch + 15 + k) % 102);
      vl_Want.push_back((c.sdcch + 51 + 15 + k) % 102);
      vl_Want.push_back((c.sacch + 15 + k) % 102);
    }
    std::sort(vl_Up.begin(), vl_Up.end());
    std::sort(vl_Want.begin(), vl_Want.end());
    vl_Up.erase(std::unique(vl_Up.begin(), vl_Up.end()), vl_Up.end());
    EXPECT_EQ(vl_Up, vl_Want);
  }
}

TEST_F(Sdcch, UplinkFramesComeFromLapdmAndTheSacchCarriesPowerAndTa) {
  Start(MP_mode_SDCCH_req, {.channel_type = 0, .ta = 3, .power = 7}, 1020);
  s_l1s_Lo.ded.txpwr_previous = 7;
  Run(102);
  std::vector<Order> e = Named(Take(), "encode");
  ASSERT_EQ(e.size(), 3u);  // two SDCCH blocks and one SACCH block
  // Nothing from LAPDm: the fill frame, also on the SACCH behind its header.
  const std::vector<u8> fill(a_l1s_FillFrame, a_l1s_FillFrame + PH_L2_FRAME);
  std::vector<u8> vl_Sacch = {7, 3};
  vl_Sacch.insert(vl_Sacch.end(), fill.begin(), fill.end() - 2);
  int vl_Fill = 0, vl_SacchSeen = 0;
  for (const Order& o : e) {
    vl_Fill += o.data == fill;
    vl_SacchSeen += o.data == vl_Sacch;
  }
  EXPECT_EQ(vl_Fill, 2);
  EXPECT_EQ(vl_SacchSeen, 1);
  EXPECT_EQ(s_T200Starts, 0u);

  QueueMain({0x01, 0x3F, 0x01});  // SABM
  QueueSacch({0, 0, 0x03, 0x03, 0x49});
  Run(102);
  e = Named(Take(), "encode");
  ASSERT_EQ(e.size(), 3u);
  int vl_Sabm = 0;
  for (const Order& o : e) {
    vl_Sabm += o.data[1] == 0x3F;
    if (o.data[2] == 0x03) {
      EXPECT_EQ((std::vector<u8>{o.data[0], o.data[1], o.data[4]}), (std::vector<u8>{7, 3, 0x49}));
    }
  }
  EXPECT_EQ(vl_Sabm, 1);
  EXPECT_EQ(s_T200Starts, 2u);  // T200 runs from transmission

  // An empty SACCH queue repeats the last frame with a fresh header.
  s_l1s_Lo.ded.txpwr_ordered = s_l1s_Lo.ded.txpwr_act = 9;
  s_l1s_Lo.ded.ta_ordered = 4;
  Run(204);
  std::vector<u8> vl_Last;
  for (const Order& o : Named(Take(), "encode"))
    if (o.data[2] == 0x03) vl_Last = {o.data[0], o.data[1], o.data[4]};
  EXPECT_EQ(vl_Last, (std::vector<u8>{9, 4, 0x49}));
}

TEST_F(Sdcch, APowerChangeDuringAnUplinkBlockWaitsForItsEnd) {
  // SDCCH/8 sub-channel 2: uplink SDCCH at t3 23..26.
  Start(MP_mode_SDCCH_req, {.channel_type = 10, .power = 5}, 51 * 26);
  Run(20);
  s_l1s_Lo.ded.txpwr_ordered = 8;
  Take();
  // Run to the first t2 0 or 13 inside an uplink burst of the own channel.
  bool vl_Suspended = false;
  for (int n = 0; n < 400 && !vl_Suspended; ++n) {
    Run(1);
    vl_Suspended = s_l1s_Lo.ded.sd_tx_pwr_suspended != 0;
  }
  ASSERT_TRUE(vl_Suspended);
  const u8 vl_Act = s_l1s_Lo.ded.txpwr_act;
  const std::vector<Order> b = Take();
  ASSERT_FALSE(b.empty());
  EXPECT_TRUE(Named(b, "txpwr").empty());
  const s32 vl_At = b.back().fn;
  // Applied at position 19 of the block.
  for (int n = 0; n < 4 && s_l1s_Lo.ded.sd_tx_pwr_suspended; ++n) Run(1);
  EXPECT_EQ(s_l1s_Lo.ded.sd_tx_pwr_suspended, 0);
  EXPECT_EQ(s_l1s_Lo.ded.txpwr_act, vl_Act + 1);
  const std::vector<Order> p = Named(Take(), "txpwr");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_LE(p[0].fn - vl_At, 3);
}

TEST_F(Sdcch, AfterAHandoverFourAccessBurstsGoFirst) {
  Start(MP_mode_SDCCH_req, {.channel_type = 0, .access = {0x5A, 0x21, 1}, .power = 6}, 51 * 40);
  Run(204);
  const std::vector<Order> v = Take();
  const std::vector<Order> r = Named(v, "rach");
  ASSERT_EQ(r.size(), 4u);
  for (const Order& o : r) {
    EXPECT_EQ(o.ra.RachData, 0x5A);
    EXPECT_EQ(o.ra.Bsic, 0x21);
  }
  // No block is encoded while they are due; then normal bursts and the
  // ordered power.
  for (const Order& o : Named(v, "encode")) EXPECT_GT(o.fn, r.back().fn);
  const std::vector<Order> p = Named(v, "txpwr");
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.back().rx.BurstNumber, 1);  // one slot
  EXPECT_EQ(p.back().fn, r.back().fn);
  EXPECT_FALSE(Named(v, "tx").empty());
  EXPECT_EQ(s_l1s_Lo.ded.access_bursts.type, 0);
}

TEST_F(Sdcch, ThePeriodClosesOnceEvery102FramesWithTheServingMeasurement) {
  for (u8 vl_Type : {u8{1}, u8{9}}) {
    SCOPED_TRACE(int{vl_Type});
    Fresh();
    s_l1s_Gl.BaFreq[0] = 512;
    s_l1s_Gl.BaFreq[1] = 0xFFFF;
    s_l1s_Gl.BaFreq[2] = 700;
    s_l1s_Gl.ba_length = 2;
    s_l1s_Gl.ba_indexMax = 3;
    Start(MP_mode_SDCCH_req, {.channel_type = vl_Type}, 102 * 30 + 50);
    Run(306);
    std::vector<int> vl_Ends, vl_Neigh;
    for (const Order& o : Named(Take(), "power")) {
      ASSERT_EQ(o.codes.size(), 1u);
      if (o.codes[0] == 74) {
        vl_Ends.push_back(Mod102(o));
        EXPECT_EQ(o.rx.Freq, 871);
      } else {
        vl_Neigh.push_back(o.codes[0]);
      }
    }
    const int vl_End = vl_Type & 8 ? 11 : 36;
    EXPECT_EQ(vl_Ends, std::vector<int>(3, vl_End));
    ASSERT_GT(vl_Neigh.size(), 100u);
    for (size_t k = 0; k < vl_Neigh.size(); ++k) EXPECT_TRUE(vl_Neigh[k] == 41 || vl_Neigh[k] == 43);
  }
}

TEST_F(Sdcch, TheNeighbourFcchSearchRunsInFreeFramesOrGivesWay) {
  // SDCCH/4 sub 0: frames 46..50 and 0..20 of the 51 are free of both channels in an odd multiframe.
  const s32 vl_Fn = 51 * 41 + 30;
  Start(MP_mode_SDCCH_req, {.channel_type = 0}, vl_Fn);
  t_req f{};
  const u16 vl_Exec = static_cast<u16>((51 * 43 + 46) % L1_FN_MOD);
  f.rx_FCH_req.agc_arfcn = {780, -80};
  Neighbour(MP_rx_FCH_req, vl_Exec, f);
  Run(51 * 3);
  const std::vector<Order> v = Take();
  const std::vector<Order> s = Named(v, "fch_start"), c = Named(v, "fch_cont"), e = Named(v, "fch_stop");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].fn % L1_FN_MOD, vl_Exec + 8);
  EXPECT_EQ(s[0].rx.Freq, 780);
  EXPECT_TRUE(s[0].rx.SchImmediate);
  EXPECT_EQ(s[0].codes, (std::vector<t_expect_code>{77, 79}));
  EXPECT_EQ(c.size(), 11u);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].fn - s[0].fn, 12);
  EXPECT_EQ(e[0].rx.Start, 1875 + 12 * 120);
  EXPECT_EQ(s_l1s_Gl.FcbToiMax, a_l1s_TabQbFcbToiMax[11]);
  EXPECT_EQ(GdCount(), 0u);

  // A mode order waiting: the search is given up with cause 11.
  Neighbour(MP_rx_FCH_req, static_cast<u16>((51 * 45 + 46) % L1_FN_MOD), f);
  Run(51);
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;  // a traffic order, due later
  s_l1s_Fifo[L1S_Q_MODE].buf->s_Header.s_FsmHeader.v_OperationType = MP_mode_TCH_req;
  s_l1s_Fifo[L1S_Q_MODE].buf->def.exec_time.tdma_frame = static_cast<u16>((s_l1s_Gl.fn_mod42432 + 300) % L1_FN_MOD);
  got.clear();
  Run(51);
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_SDCCH);
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 0;
  EXPECT_TRUE(Named(Take(), "fch_start").empty());
  const std::vector<t_l1s_Msg> err = Reports(MP_error_ind);
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0].error_ind.error, 11);
}

}  // namespace
