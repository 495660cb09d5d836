// Idle activities beside paging: system information, CBCH, neighbour tasks
// and power campaigns.
#include <gtest/gtest.h>

#include "l1s1idle.h"
#include "l1sidle.h"

namespace {

using l1test::CampParams;
using l1test::g_Orders;
using l1test::Named;
using l1test::Order;
using Codes = std::vector<t_expect_code>;

// Fixture for the idle tests: a test camps or enters null mode, posts a request, runs a number of
// frames, then checks the orders recorded for the radio, the messages collected in got and the
// Sleep entries. An entry of 0x7FFF in Sleep stands for an activity with nothing scheduled.
class Bcch : public l1test::IdleTest {
 protected:
  void SetUp() override {
    IdleTest::SetUp();
    Record({PROCESS_L1A});
  }
  // First frames of the serving BCCH blocks read (their last burst expects 9).
  static std::vector<s32> BcchBlocks(const std::vector<Order>& v) {
    std::vector<s32> r;
    for (const Order& o : Named(v, "rx"))
      if (o.codes == Codes{9}) r.push_back(o.fn - 3);
    return r;
  }
  // Flattens the codes in order, so burst boundaries are lost; callers check the number of orders
  // separately where it matters.
  static Codes AllCodes(const std::vector<Order>& v) {
    Codes r;
    for (const Order& o : v) r.insert(r.end(), o.codes.begin(), o.codes.end());
    return r;
  }
  // Counts since got was last cleared, so tests clear it after camping when they expect an exact
  // number.
  u32 Sent(t_OperationType op) const {
    u32 n = 0;
    for (const auto& m : got) n += m.op == op;
    return n;
  }
  static void CbchRead(u16 vp_Slots0, u8 vp_Index, u8 vp_ChannelType = 0) {
    t_CBCH_read_req r{};
    // The 3 comes back as the training sequence of the CBCH bursts; the last field is the index of
    // the first slot to read.
    r.CBCH_params = {vp_Slots0, 0, 0, 0, vp_ChannelType, 0, 0, 3, vp_Index};
    r.ma.length = 1;
    r.ma.ma[0] = 871;
    l1s1_5IdleCbchRead(&r);
  }
  // First frames of the CBCH messages read: their first block's first
  // burst (code 13), in the first multiframe of eight.
  static std::vector<s32> CbchMessages(const std::vector<Order>& v) {
    std::vector<s32> r;
    for (const Order& o : Named(v, "rx"))
      if (o.codes == Codes{13} && o.fn / 51 % 8 == 0) r.push_back(o.fn);
    return r;
  }
};

TEST_F(Bcch, SystemInformationPassReadsEachPairOnceAndRefreshesAtTheSameTc) {
  Camp({.bs_pa_frms = 2, .sysinfo_to_decode = 0});
  // TC is the multiframe number modulo 8, and 6120 frames are 120 multiframes, so a refresh keeps
  // its TC: 155 + 6120 = 6275 is multiframe 123, TC 3. Then 6428 is TC 6 and 6581 is TC 1.
  Run(6600);
  // TC 1, 2 and 3; 6120 frames later TC 3 again, then TC 6 for the pair
  // 2/6 and TC 1.
  EXPECT_EQ(BcchBlocks(Take()), (std::vector<s32>{53, 104, 155, 6275, 6428, 6581}));
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Bcch, FirstReadingWaits6120FramesUnlessImmediate) {
  Camp({.bs_pa_frms = 2, .decode_immediately = 0});
  // The delayed block occupies frames 6173 to 6176, so this length includes its last burst,
  // without which BcchBlocks would not see it.
  Run(6180);
  const std::vector<s32> b = BcchBlocks(Take());
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b[0], 53 + 6120);
}

TEST_F(Bcch, BurstsOfTheBlockDecodeFromBurstOneAndTheReportRidesAlong) {
  // Camped so that the report falls on the block's first frame.
  Camp({.bs_pa_frms = 9, .paging_mfrm_index = 1, .sysinfo_to_decode = 0}, 1060);
  // Equal entries make both activities fall due in the same frame. The minimum is derived from the
  // entries, so it must be rebuilt after one is written by hand.
  s_l1s_Lo.idle.Sleep[4] = s_l1s_Lo.idle.Sleep[0];
  l1s1_0IdleBuildMinSleepTime();
  got.clear();
  const Order* o = RunUntil("rx", 100);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->fn % 51, 2);
  EXPECT_EQ(Sent(MP_meas_ind), 1u);
  Run(3);
  const std::vector<Order> rx = Named(g_Orders, "rx");
  ASSERT_GE(rx.size(), 4u);
  // Orders from before the block may still be in g_Orders, so only the last four bursts are
  // examined.
  const Order* b = &rx[rx.size() - 4];
  EXPECT_FALSE(b[0].rx.CCH_decoder);
  EXPECT_TRUE(b[1].rx.CCH_decoder);
  EXPECT_EQ(AllCodes({b[0], b[1], b[2], b[3]}), (Codes{1, 8, 8, 9}));
  EXPECT_EQ(b[3].rx.BurstNumber, 3);
}

TEST_F(Bcch, Si2terMissingOnTc4IsReadAgainAtTheNextTc4) {
  // TC 4 and TC 5 wanted besides the usual ones.
  Camp({.bs_pa_frms = 2, .sysinfo_to_decode = 0x06});
  // Frame 206 is 4 * 51 + 2, the start of the TC 4 block. The mark below must be set after that
  // reading has begun and before the next TC 4, 408 frames later at 614.
  Run(206 - 0);
  EXPECT_EQ(s_l1s_Lo.idle.check_for_si2ter_tc4, 1);
  s_l1s_Lo.idle.si2ter_tc4_not_found = 1;  // as the result side finds it
  Run(700 - 206);
  EXPECT_EQ(BcchBlocks(Take()), (std::vector<s32>{53, 104, 155, 206, 257, 206 + 408}));
}

TEST_F(Bcch, CbchReadsItsSlotsThenEverySlotAfterTheLast) {
  Camp({.bs_pa_frms = 9});
  // Bits 1 and 2 ask for slots 1 and 2, so the end slot is 2. A slot lasts 408 frames and its
  // message starts at frame 32 of it: 440, 848, and then 1256 for slot 3, which was not asked for.
  CbchRead(0x0006, 1);
  EXPECT_EQ(s_l1s_Lo.idle.cbch_end_slot, 2);
  Run(1300);
  const std::vector<Order> v = Take();
  EXPECT_EQ(CbchMessages(v), (std::vector<s32>{440, 848, 1256}));
  EXPECT_EQ(s_l1s_Lo.idle.cbch_end_slot, 255);
  std::vector<Order> first;
  // Four multiframes of four bursts at positions 32 to 35; the position test keeps paging and BCCH
  // bursts out.
  for (const Order& o : Named(v, "rx"))
    if (o.fn >= 440 && o.fn < 440 + 4 * 51 && o.fn % 51 >= 32 && o.fn % 51 < 36) first.push_back(o);
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(AllCodes({first[0], first[1], first[2], first[3]}), (Codes{13, 15, 15, 17}));
  EXPECT_EQ(first[4].fn, 491);
  EXPECT_EQ(first[0].rx.Tsc, 3);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Bcch, SkipInTheMiddleOfAMessageCountsFromItsFirstBlock) {
  Camp({.bs_pa_frms = 9});
  CbchRead(0x0006, 1);
  Run(520);  // blocks 0 and 1 read; block 2 due at 542
  EXPECT_EQ(s_l1s_Lo.idle.cbch_block, 2);
  // The second field selects the action: 0 skips, 1 stops.
  const t_CBCH_skip_stop_req skip{0, 0};
  l1s1_6IdleCbchSkipStop(&skip);
  l1s1_0IdleBuildMinSleepTime();
  Run(900 - 520);
  // The next message is still due at 440 + 408 = 848, although the skip arrived two blocks into
  // the current one.
  EXPECT_EQ(CbchMessages(Take()), (std::vector<s32>{440, 848}));
  const t_CBCH_skip_stop_req stop{0, 1};
  l1s1_6IdleCbchSkipStop(&stop);
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[2], 0x7FFF);
}

TEST_F(Bcch, CbchBlockBehindABcchBlockIsReportedBad) {
  // CBCH on frames 8 to 11; extended BCCH of TC 3 on frames 6 to 9.
  Camp({.bs_pa_frms = 2, .paging_index = 5, .paging_mfrm_index = 1, .sysinfo_to_decode = 0x10}, 204);
  // Channel type 8 puts the blocks at 416, 467, 518 and 569. The BCCH block at 567 to 570 covers
  // the start of the fourth, which is therefore lost.
  CbchRead(0xFFFF, 1, 8);
  got.clear();
  Run(600 - 204);
  EXPECT_EQ(BcchBlocks(g_Orders).back(), 567);
  ASSERT_EQ(Sent(MP_rx_CBCH_ind), 1u);
  const t_l1s_Msg m = Last(MP_rx_CBCH_ind);
  EXPECT_EQ(m.CBCH_ind.bfi, 1);
  EXPECT_EQ(s_l1s_Lo.idle.cbch_block, 0);
  // Sleep counts from the last rebuild; taking off the elapsed frames and adding the current one
  // gives an absolute frame. 824 is 16 * 51 + 8, the first block of the next message.
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[2] - l1s1_Elapsed() + s_l1s_Gl.fn, 824);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Bcch, CbchRequestOutOfRangeIsRefused) {
  Camp({.bs_pa_frms = 9});
  for (u8 index : {49, 200}) CbchRead(0x0006, index);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13010500));
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[2], 0x7FFF);
  // A last wanted slot before the next one: refused too.
  CbchRead(0x0002, 3);
  // Mask 0x0002 ends at slot 1, before the requested index 3.
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[2], 0x7FFF);
}

TEST_F(Bcch, NeighbourBcchJustBeforeThePagingBlockDependsOnItsPosition) {
  // Bursts at 206 to 209 run up against the paging block at 210. A start of 3749 is the latest
  // accepted; one quarter bit more gives error 11 and no reception.
  for (u16 qb : {3750, 3749}) {
    Fresh();
    Camp({.bs_pa_frms = 2});
    Run(160);
    t_req r{};
    r.BCCH_req.agc_arfcn = {62, -110};
    r.BCCH_req.exec_time.qb = qb;
    // Only the low byte, 7, shows up as the training sequence.
    r.BCCH_req.tsc = 0x0107;
    Neighbour(MP_rx_BCCH_req, 206, r);
    Take();
    got.clear();
    Run(210 - 160);
    const std::vector<Order> v = Take();
    std::vector<Order> n;
    for (const Order& o : Named(v, "rx"))
      if (o.rx.Freq == 62) n.push_back(o);
    if (qb == 3750) {
      EXPECT_TRUE(n.empty());
      ASSERT_EQ(Sent(MP_error_ind), 1u);
      EXPECT_EQ(Last(MP_error_ind).error_ind.error, 11);
    } else {
      ASSERT_EQ(n.size(), 4u);
      EXPECT_EQ(n[0].fn, 206);
      EXPECT_EQ(n[0].rx.Start, 3749);
      EXPECT_EQ(n[0].rx.Tsc, 7);
      EXPECT_EQ(n[3].rx.BurstNumber, 3);
      EXPECT_TRUE(n[3].rx.CCH_decoder);
      EXPECT_EQ(AllCodes(n), (Codes{84, 84, 84, 85}));
      EXPECT_EQ(Sent(MP_error_ind), 0u);
    }
    EXPECT_EQ(Named(v, "rx").back().fn, 210);  // the paging block's first burst
  }
}

TEST_F(Bcch, GainAcquisitionThenAThirteenFrameFcchSearch) {
  Null(500);
  t_req r{};
  // A gain of 4095 asks for the gain to be found first: five measurements in one frame, at -200,
  // -152, -104, -56 and -8. The search follows three frames later.
  r.rx_FCH_req.agc_arfcn = {20, 4095};
  r.rx_FCH_req.repetitions = 12;
  Neighbour(MP_rx_FCH_req, 505, r);
  Run(30);
  const std::vector<Order> v = Take();
  const std::vector<Order> p = Named(v, "power");
  ASSERT_EQ(p.size(), 5u);
  for (u8 k = 0; k < 5; ++k) {
    EXPECT_EQ(p[k].fn, 505);
    EXPECT_EQ(p[k].rx.Agc, -200 + 48 * k);
    EXPECT_EQ(p[k].rx.Start, 910 * k);
    EXPECT_EQ(p[k].rx.Freq, 20);
  }
  EXPECT_EQ(AllCodes(p), Codes(5, 75));
  EXPECT_EQ(a_l1s_BufNcell.rx_FCH_req.agc_arfcn.agc, -180);
  const std::vector<Order> start = Named(v, "fch_start"), cont = Named(v, "fch_cont"), stop = Named(v, "fch_stop");
  ASSERT_EQ(start.size(), 1u);
  ASSERT_EQ(cont.size(), 11u);
  ASSERT_EQ(stop.size(), 1u);
  EXPECT_EQ(start[0].fn, 508);
  EXPECT_EQ(start[0].rx.Start, 1875);
  EXPECT_EQ(start[0].codes, Codes{76});
  EXPECT_EQ(cont[10].rx.Start, 1875 + 11 * 120);
  EXPECT_EQ(stop[0].fn - start[0].fn, 12);
  // Each continuation adds a frame of 5000 quarter bits plus the 120 by which its start moves: 11
  // * 5120 + 4 = 56324.
  EXPECT_EQ(s_l1s_Gl.FcbToiMax, 56324);
  EXPECT_EQ(s_l1s_Gl.FCH_search_active, 0);
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[3], 0x7FFF);
}

TEST_F(Bcch, EverySearchCountsItsContinuationsFromZero) {
  struct Case {
    u16 repetitions;
    u32 stop_after;  // frames before the result side stops it, 0: never
    u16 toi_max;
    Codes codes;
  };
  // Bit 0x8000 changes the start codes but not the length, which stays 12. Stopping after 3 frames
  // leaves two continuations, 2 * 5120 + 4 = 10244; after 2 frames one, 5124.
  for (Case c : {Case{12, 0, 56324, {76}}, Case{12, 3, 10244, {76}}, Case{0x800C, 0, 56324, {77, 79}},
                 Case{0x800C, 2, 5124, {77, 79}}}) {
    Fresh();
    Null(100);
    s_l1s_Gl.NbContSearchFch = 200;  // left by an earlier search
    t_req r{};
    r.rx_FCH_req.agc_arfcn = {20, -90};
    r.rx_FCH_req.repetitions = c.repetitions;
    Neighbour(MP_rx_FCH_req, 102, r);
    const Order* s = RunUntil("fch_start", 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->codes, c.codes);
    if (c.stop_after) {
      // One frame short, because the changed Action takes effect in the next frame, which then
      // carries the stop instead of a continuation.
      Run(c.stop_after - 1);
      s_l1s_Lo.idle.Action = 52;  // FCCH found
    }
    Run(14);
    EXPECT_EQ(s_l1s_Gl.FcbToiMax, c.toi_max) << c.repetitions << " " << c.stop_after;
    EXPECT_EQ(Named(Take(), "fch_stop").size(), 1u);
  }
}

TEST_F(Bcch, PowerCampaignOfTwelveCarriersTakesThreeFrames) {
  Null(100);
  const u32 held = Held();
  t_req r{};
  r.power_req.NbFreq = 12;
  for (u16 k = 0; k < 12; ++k) r.power_req.agc_arfcn[k] = {static_cast<u16>(1 + k), static_cast<s16>(-150 + k)};
  Neighbour(MP_power_req, 103, r);
  Run(10);
  const std::vector<Order> p = Named(Take(), "power");
  ASSERT_EQ(p.size(), 12u);
  for (u8 k = 0; k < 12; ++k) {
    EXPECT_EQ(p[k].rx.Freq, 1 + k);
    EXPECT_EQ(p[k].rx.Agc, -150 + k);
    // Five measurements fit in a frame: carrier index 7 falls in frame 104 at start 2 * 910 =
    // 1820, and the last two go in frame 105.
    EXPECT_EQ(p[k].fn, 103 + k / 5);
    EXPECT_EQ(p[k].rx.Start, 910 * (k % 5));
  }
  Codes want(11, 86);
  want.push_back(87);
  EXPECT_EQ(AllCodes(p), want);
  // The pointer rests on the last carrier, the one ordered with the closing code 87.
  EXPECT_EQ(s_l1s_Lo.idle.PtrMeasuresLeft, &a_l1s_BufNcell.power_req.agc_arfcn[11]);
  // Abandoned before its answer: the prepared answer goes back.
  EXPECT_EQ(Held(), held + 1);
  l1s1_21StopPlmnPowerReq();
  EXPECT_EQ(Held(), held);
  EXPECT_EQ(s_l1s_Gl.PowerCnfMsgUsed, 0);
}

TEST_F(Bcch, FrequencyEstimationAndSchReadingInNullMode) {
  Null(100);
  t_req r{};
  r.freq_req.agc_arfcn = {20, -90};
  r.freq_req.exec_time.qb = 321;
  Neighbour(MP_freq_est_req, 102, r);
  Run(5);
  const std::vector<Order> f = Named(Take(), "freq");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].rx.Start, 321);
  EXPECT_EQ(AllCodes(f), (Codes{82, 83}));
  t_req s{};
  s.rx_SCH_req.agc_arfcn = {20, -90};
  s.rx_SCH_req.repetitions = 1;
  Neighbour(MP_rx_SCH_req, 110, s);
  Run(10);
  EXPECT_EQ(AllCodes(Named(Take(), "sch")), Codes{81});
  // Outside null mode the estimation is refused.
  Camp({.bs_pa_frms = 2});
  // The request is put in place by hand and the sequencer called directly, with the counter at 0
  // so that the action is due at once.
  s_l1s_Gl.ncell_msg = &a_l1s_BufNcell;
  a_l1s_BufNcell.s_Header.s_FsmHeader.v_OperationType = MP_freq_est_req;
  s_l1s_Gl.SleepCounter = 0;
  s_l1s_Lo.idle.Action = 53;
  l1s1_7IdleSeq();
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13010704));
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[3], 0x7FFF);
}

TEST_F(Bcch, CbchRequestStopsARunningFcchSearch) {
  Camp({.bs_pa_frms = 9});
  t_req r{};
  r.rx_FCH_req.agc_arfcn = {20, -90};
  r.rx_FCH_req.repetitions = 12;
  // Camping has moved the frame number, so the start is given relative to the current one, in the
  // modulo 42432 count.
  Neighbour(MP_rx_FCH_req, s_l1s_Gl.fn_mod42432 + 20, r);
  ASSERT_NE(RunUntil("fch_start", 40), nullptr);
  Run(2);
  CbchRead(0x0006, 1);
  // One frame is enough for the stop order, well before the twelve repetitions are used up, and
  // the CBCH reading stays scheduled.
  Run(1);
  EXPECT_EQ(Named(Take(), "fch_stop").size(), 1u);
  EXPECT_EQ(s_l1s_Gl.FCH_search_active, 0);
  EXPECT_NE(s_l1s_Lo.idle.Sleep[2], 0x7FFF);
}

}  // namespace
