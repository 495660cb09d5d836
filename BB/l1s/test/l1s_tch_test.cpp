// Traffic-channel modes: codecs, the shifted multiframe of every timeslot
// and sub-channel, FACCH from LAPDm, handover access and the neighbour
// reads around the idle frame.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "l1sded.h"

namespace {

using l1test::Channel;
using l1test::Named;
using l1test::Order;

class Tch : public l1test::DedTest {
 protected:
  // Frames (mod 26) of the SACCH bursts and of the idle frame (no burst).
  static std::pair<std::set<int>, std::set<int>> SacchAndIdle(const std::vector<Order>& v) {
    std::set<int> vl_Sacch, vl_Busy;
    for (const Order& o : v) {
      if (o.name != "rx") continue;
      vl_Busy.insert(o.fn % 26);
      if (o.rx.CmiBuffId == 1) vl_Sacch.insert(o.fn % 26);
    }
    std::set<int> vl_Idle;
    for (int k = 0; k < 26; ++k)
      if (!vl_Busy.count(k)) vl_Idle.insert(k);
    return {vl_Sacch, vl_Idle};
  }
  static int Pos(s32 fn, int shift) { return static_cast<int>((fn - shift) % 26); }
};

TEST_F(Tch, TheCodecFollowsChannelTypeAndMode) {
  struct Case {
    u8 type, mode;
    int codec;  // -1: reported
  };
  const Case cases[] = {{1, 0, 0}, {1, 1, 0}, {1, 2, 2}, {1, 3, 3}, {1, 4, 3}, {1, 5, 2}, {1, 6, 1}, {1, 7, -1},
                        {2, 0, 4}, {2, 3, 4}, {3, 4, 5}, {2, 5, 4}, {2, 1, -1}, {3, 6, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.type} << "/" << int{c.mode});
    din3_GdClearReports();
    s_l1s_Gl.chan_desc.channel_type = c.type;
    s_l1s_Gl.chan_desc.mode = c.mode;
    s_l1s_InitTch.Speech_codec = 99;
    l1s4_23SetDspSpeechCodec();
    if (c.codec < 0) {
      EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, c.type == 1 ? 0x13041701 : 0x13041700));
    } else {
      EXPECT_EQ(s_l1s_InitTch.Speech_codec, c.codec);
      EXPECT_EQ(GdCount(), 0u);
    }
  }
  // Half-rate signalling loads its own multi-rate set.
  v_l1s_load_amr_config = 1;
  s_l1s_Gl.chan_desc = {2, 0, 0, 0, 0, 0};
  l1s4_23SetDspSpeechCodec();
  EXPECT_EQ(s_l1s_InitTch.AMRConfigParams[0], 0x2801);
  EXPECT_EQ(s_l1s_InitTch.ConfigType, 1);
}

TEST_F(Tch, TheShiftPutsEverySacchAtTwelveAndTheIdleFrameAtTwentyFive) {
  struct Case {
    u8 type, ts;
    int shift;
  };
  const Case cases[] = {{1, 0, 0},  {1, 1, 13}, {1, 2, 26}, {1, 5, 65}, {1, 7, 91},
                        {2, 0, 0},  {3, 0, 13}, {2, 3, 26}, {3, 5, 65}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.type} << " ts " << int{c.ts});
    Fresh();
    Start(MP_mode_TCH_req, {.channel_type = c.type, .timeslot = c.ts, .mode = 1}, 104 * 50 + 3);
    Run(1);  // the entry frame
    EXPECT_EQ(s_l1s_Gl.mode, c.type == 1 ? L1S_MODE_TCH_F : L1S_MODE_TCH_H);
    Take();
    Run(104);
    const std::vector<Order> v = Take();
    const auto [vl_Sacch, vl_Idle] = SacchAndIdle(v);
    EXPECT_EQ(vl_Sacch, std::set<int>{(12 + c.shift) % 26});
    // Frames without a burst: the idle frame, and on a half-rate channel the other sub-channel's.
    std::set<int> vl_Free = {(25 + c.shift) % 26};
    const std::vector<int> vl_Sub0 = {0, 2, 4, 6, 8, 10, 13, 15, 17, 19, 21, 23};
    const std::vector<int> vl_Sub1 = {1, 3, 5, 7, 9, 11, 14, 16, 18, 20, 22, 24};
    if (c.type != 1)
      for (int t : c.type == 2 ? vl_Sub1 : vl_Sub0) vl_Free.insert((t + c.shift) % 26);
    EXPECT_EQ(vl_Idle, vl_Free);
    // The SACCH block decodes in its fourth frame; a half-rate channel reads every other frame.
    int vl_Decodes = 0;
    for (const Order& o : Named(v, "rx")) vl_Decodes += !o.codes.empty() && (o.codes[0] == 33 || o.codes[0] == 34);
    EXPECT_EQ(vl_Decodes, 1);
    const size_t vl_Rx = Named(v, "rx").size();
    EXPECT_EQ(vl_Rx, c.type == 1 ? 100u : 52u);
  }
}

TEST_F(Tch, FacchGoesUpFromLapdmOrAsFillOnSignallingOnly) {
  struct Case {
    u8 mode;
    size_t fills;
  };
  for (const Case& c : {Case{0, 24}, Case{1, 0}, Case{5, 0}}) {
    SCOPED_TRACE(int{c.mode});
    Fresh();
    Start(MP_mode_TCH_req, {.channel_type = 1, .mode = c.mode}, 104 * 7);
    Run(104);
    const std::vector<Order> f = Named(Take(), "facch");
    EXPECT_EQ(f.size(), c.fills);
    for (const Order& o : f) EXPECT_EQ(o.data, std::vector<u8>(a_l1s_FillFrame, a_l1s_FillFrame + PH_L2_FRAME));
  }
  // A LAPDm frame goes in the next FACCH position, T200 from then.
  QueueMain({0x01, 0x3F, 0x01});
  Run(5);
  const std::vector<Order> f = Named(Take(), "facch");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].data[1], 0x3F);
  EXPECT_EQ(s_T200Starts, 1u);
}

// A new traffic channel's SACCH carries the fill frame behind its header
// until LAPDm gives a frame, whatever the mode before left there.
TEST_F(Tch, BeforeLapdmsFirstFrameTheSacchCarriesTheFillFrame) {
  std::memset(s_l1s_Lo.ded.out_SACCH, 0, sizeof s_l1s_Lo.ded.out_SACCH);
  Start(MP_mode_TCH_req, {.channel_type = 1, .mode = 1, .ta = 3, .power = 7}, 104 * 7);
  s_l1s_Lo.ded.txpwr_previous = 7;
  Run(104);
  const std::vector<Order> e = Named(Take(), "encode");
  ASSERT_EQ(e.size(), 1u);
  std::vector<u8> vl_Sacch = {7, 3};
  vl_Sacch.insert(vl_Sacch.end(), a_l1s_FillFrame, a_l1s_FillFrame + PH_L2_FRAME - 2);
  EXPECT_EQ(e[0].data, vl_Sacch);
}

TEST_F(Tch, ASynchronisedHandoverSendsFourAccessBurstsThenTheOrderedPower) {
  Start(MP_mode_TCH_req, {.channel_type = 1, .mode = 1, .access = {0x77, 0x12, 1}, .power = 9}, 104 * 9);
  Run(1);
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TCH_F_HO);
  Run(9);
  const std::vector<Order> v = Take();
  const std::vector<Order> r = Named(v, "rach");
  ASSERT_EQ(r.size(), 4u);
  for (const Order& o : r) EXPECT_EQ(o.ra.RachData, 0x77);
  EXPECT_EQ(s_l1s_Gl.mode, L1S_MODE_TCH_F);
  // The fifth frame switches to the normal sequence with the ordered power.
  const std::vector<Order> p = Named(v, "txpwr");
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.back().fn, r.back().fn + 1);
  EXPECT_EQ(p.back().rx.Agc, s_l1s_Lo.ded.txpwr_ordered);
  EXPECT_EQ(p.back().rx.BurstNumber, 1);
  EXPECT_EQ(Named(v, "tx").front().fn, r.back().fn + 1);
}

TEST_F(Tch, NeighbourSchReadsFitTheFramesAroundTheIdleFrame) {
  // TCH/F timeslot 0: position = FN mod 26.
  const s32 vl_Fn = 26 * 400;
  struct Case {
    int pos;  // frame of the request, relative to the start's multiframe
    u16 qb;
    int read_at;  // relative frame of the SCH order, -1 none
    int error;    // MP_error_ind cause, 0 none
  };
  const Case cases[] = {
      {24 + 26, 3500, 24 + 26, 0},   // frame 24 with q >= 3437
      {24 + 26, 3000, -1, 10},       // frame 24 too early in the frame; too late for the idle frame
      {25 + 26, 3000, 25 + 26, 0},   // idle frame with q < 3985
      {25 + 26, 4000, -1, 10},       // idle frame too late in the frame
      {3, 3000, -1, 10},             // passed: dropped in the next idle frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pos << " qb " << c.qb);
    Fresh();
    Start(MP_mode_TCH_req, {.channel_type = 1, .mode = 1}, vl_Fn);
    Run(10);
    t_req q{};
    q.rx_SCH_req.agc_arfcn = {520, -80};
    q.rx_SCH_req.exec_time = {static_cast<u16>(vl_Fn + c.pos), c.qb};
    Neighbour(MP_rx_SCH_req, static_cast<u16>(vl_Fn + c.pos), q);
    q.rx_SCH_req.exec_time.qb = c.qb;
    a_l1s_BufNcell.rx_SCH_req.exec_time.qb = c.qb;
    Run(80);
    const std::vector<Order> s = Named(Take(), "sch");
    if (c.read_at < 0) {
      EXPECT_TRUE(s.empty());
    } else {
      ASSERT_EQ(s.size(), 1u);
      EXPECT_EQ(s[0].fn - vl_Fn, c.read_at);
      EXPECT_EQ(s[0].rx.Start, c.qb);
      EXPECT_EQ(s[0].codes, std::vector<t_expect_code>{81});
    }
    const std::vector<t_l1s_Msg> e = Reports(MP_error_ind);
    ASSERT_EQ(e.size(), c.error ? 1u : 0u);
    if (c.error) {
      EXPECT_EQ(e[0].error_ind.error, c.error);
    }
  }
}

TEST_F(Tch, OtherNeighbourRequestsAreRefusedWithTheirCause) {
  Start(MP_mode_TCH_req, {.channel_type = 1, .mode = 1}, 26 * 500);
  t_req q{};
  q.rx_FCH_req.agc_arfcn = {520, -80};
  Neighbour(MP_rx_FCH_req, static_cast<u16>(26 * 500 + 10), q);
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;  // a traffic order, due later
  s_l1s_Fifo[L1S_Q_MODE].buf->def.exec_time.tdma_frame = static_cast<u16>(26 * 500 + 400);
  Run(30);
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 0;
  std::vector<t_l1s_Msg> e = Reports(MP_error_ind);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].error_ind.error, 11);
  EXPECT_TRUE(Named(Take(), "fch_start").empty());

  // Without a mode order the search runs from frame 24 to the idle frame.
  Neighbour(MP_rx_FCH_req, static_cast<u16>(s_l1s_Gl.fn_mod42432 + 1), q);
  Run(26);
  const std::vector<Order> v = Take();
  ASSERT_EQ(Named(v, "fch_start").size(), 1u);
  ASSERT_EQ(Named(v, "fch_stop").size(), 1u);
  EXPECT_EQ(Named(v, "fch_start")[0].fn % 26, 24);
  EXPECT_EQ(Named(v, "fch_stop")[0].fn % 26, 25);
  EXPECT_EQ(Named(v, "fch_start")[0].codes, std::vector<t_expect_code>{78});

  got.clear();
  Neighbour(MP_rx_BCCH_req, static_cast<u16>(s_l1s_Gl.fn_mod42432 + 1), q);
  Run(26);
  e = Reports(MP_error_ind);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].error_ind.error, 1);
}

}  // namespace
