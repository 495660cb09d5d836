// Link supervision: timing advance, TX power steps and range, the
// radio-link and downlink-signalling counters, RXQUAL, the AGC memory and
// the signal variance of packet blocks.
#include <gtest/gtest.h>

#include "l1s.h"
#include "l1stest.h"
#include "l1t.h"

namespace {

using l1test::Calls;

// Messages sent to PROCESS_L1A are recorded in got, from which Errors reads the failures that the
// counters report.
class Link : public l1test::L1sTest {
 protected:
  void SetUp() override {
    L1sTest::SetUp();
    Record({PROCESS_L1A});
  }
  // Error causes of the MP_error_ind / MP_pack_error_ind received.
  std::vector<u16> Errors() {
    std::vector<u16> v;
    for (const l1test::Received& r : got) {
      if (r.op == MP_error_ind) v.push_back(r.As<t_l1s_Msg>().error_ind.error);
      // Adding 0x100 keeps the packet family apart: cause 2 reads as 2 from MP_error_ind and as
      // 0x102 from MP_pack_error_ind.
      if (r.op == MP_pack_error_ind) v.push_back(0x100 | r.As<t_l1s_Msg>().pack_error_ind.gprs_error_code);
    }
    // Clearing the record makes each call return only the errors raised since the one before.
    got.clear();
    return v;
  }
};

TEST_F(Link, TimingAdvanceIsLimitedTo63AndNothingOrderedChangesNothing) {
  t_ded_local& d = s_l1s_Lo.ded;
  d.ta_ordered = 70;
  l1s6_1TaHandling();
  EXPECT_EQ(d.ta_act, 63);
  // ta_qb is the advance in quarter bits, four per step: 63 gives 252, and the later 10 gives 40.
  EXPECT_EQ(d.ta_qb, 252);
  // 127 stands for no order, so the advance in use stays as it is.
  d.ta_ordered = 127;
  l1s6_1TaHandling();
  EXPECT_EQ(d.ta_act, 63);
  d.ta_ordered = 10;
  l1s6_1TaHandling();
  EXPECT_EQ(d.ta_qb, 40);
}

TEST_F(Link, TxPowerMovesOneLevelAndOneOrderPerCall) {
  t_ded_local& d = s_l1s_Lo.ded;
  d.txpwr_act = 10;
  d.txpwr_ordered = 5;
  s_l1s_Gl.FreqBand = 2;
  // From 10 to 5 takes five calls, each with a single order to the DSP. The call after that finds
  // the target reached and orders nothing.
  for (int level = 9; level >= 5; --level) {
    l1s6_2TxPwrHandling();
    EXPECT_EQ(d.txpwr_act, level);
    EXPECT_EQ(Calls(), std::vector<std::string>{"dsp7_2CtrlSetTxPower"});
    EXPECT_EQ(s_l1s_SetPwr.PwrInd[0], level);
    EXPECT_EQ(s_l1s_Ftm.TxPower_DBG, level);
  }
  l1s6_2TxPwrHandling();
  EXPECT_TRUE(Calls().empty());
  d.txpwr_ordered = 7;
  l1s6_2TxPwrHandling();
  // The same single step applies upwards: with 7 ordered, one call goes from 5 to 6 only.
  EXPECT_EQ(d.txpwr_act, 6);
}

TEST_F(Link, PowerLevelsAreKeptInTheirBandsRange) {
  struct Case {
    u8 band, level, result;
  };
  // Bands 1, 2 and 0x10 keep levels 5 to 19, bands 4 and 8 levels 0 to 15. Values somewhat above
  // the range go to its upper end, but the highest codes go to the lower end: in band 2, 25
  // becomes 19 and 40 becomes 5.
  const Case cases[] = {{2, 25, 19}, {2, 3, 5},  {2, 40, 5},  {2, 19, 19}, {1, 31, 19}, {0x10, 32, 5},
                        {4, 20, 15}, {4, 30, 0}, {4, 28, 15}, {4, 0, 0},   {8, 29, 15}, {8, 30, 0}, {8, 15, 15}};
  for (const Case& c : cases) {
    u8 level = c.level;
    l1s6_26CheckGmskTxPowerRange(&level, c.band);
    EXPECT_EQ(level, c.result) << int{c.band} << " " << int{c.level};
  }
  EXPECT_EQ(GdCount(), 0u);
  u8 level = 12;
  // A band outside the table is reported, and the level is left as it was.
  l1s6_26CheckGmskTxPowerRange(&level, 3);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13061A00));
  EXPECT_EQ(level, 12);
}

TEST_F(Link, TheRadioLinkCounterFallsByOneRisesByTwoAndFailsAtZero) {
  t_ded_local& d = s_l1s_Lo.ded;
  // rlc is the ceiling and rlc_act the running count. After 12 and 14, two more good blocks stop
  // at 16 instead of reaching 18.
  d.rlc = d.rlc_act = 16;
  d.SACCH_received = 1;
  auto Block = [](bool bad) {
    s_l1s_Gl.bfi = bad;
    l1s6_6RlcHandling();
  };
  for (int i = 0; i < 4; ++i) Block(true);
  EXPECT_EQ(d.rlc_act, 12);
  Block(false);
  EXPECT_EQ(d.rlc_act, 14);
  Block(false);
  Block(false);
  EXPECT_EQ(d.rlc_act, 16);
  EXPECT_EQ(s_l1s_Ftm.RLTC_DBG, 16);
  // Fifteen bad blocks bring 16 down to 1, which is not yet a failure. The next reaches 0 and
  // reports, and the one after reports again.
  for (int i = 0; i < 15; ++i) Block(true);
  EXPECT_TRUE(Errors().empty());
  Block(true);
  Block(true);
  EXPECT_EQ(d.rlc_act, 0);
  EXPECT_EQ(Errors(), (std::vector<u16>{3, 3}));  // repeated while at 0
  EXPECT_EQ(s_l1s_Dbg.NbRlt, 1);                  // one failure per run
  // A good block lifts the count to 2 and ends the run, so the following fall to 0 counts as a
  // second failure.
  Block(false);
  Block(true);
  Block(true);
  EXPECT_EQ(s_l1s_Dbg.NbRlt, 2);
  d.SACCH_received = 0;
  Block(true);
  // The single error is the one from the second fall to 0. The last block adds none, as no SACCH
  // was received.
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(Link, TheDownlinkSignallingCounterFailsInTheModesFamily) {
  for (u8 mode : {L1S_MODE_IDLE, L1S_MODE_PACK_IDLE_52}) {
    s_l1s_Gl.mode = mode;
    // A bad block costs 4 and a good one gives 1, up to dsc. The four bad blocks go 10, 6, 2, 0,
    // 0, held at 0 instead of going negative, and the last two each report.
    s_l1s_Gl.dsc = s_l1s_Gl.dsc_act = 10;
    const u16 before = s_l1s_Dbg.NbDsc;
    s_l1s_Gl.bfi = 0;
    l1s6_7DscHandling();
    EXPECT_EQ(s_l1s_Gl.dsc_act, 10);
    s_l1s_Gl.bfi = 1;
    l1s6_7DscHandling();
    EXPECT_EQ(s_l1s_Gl.dsc_act, 6);
    l1s6_7DscHandling();
    l1s6_7DscHandling();
    l1s6_7DscHandling();
    EXPECT_EQ(s_l1s_Gl.dsc_act, 0);
    const u16 code = mode == L1S_MODE_IDLE ? 2 : 0x102;
    EXPECT_EQ(Errors(), (std::vector<u16>{code, code}));
    EXPECT_EQ(s_l1s_Dbg.NbDsc, before + 1);
    s_l1s_Gl.bfi = 0;
    l1s6_7DscHandling();
    EXPECT_EQ(s_l1s_Gl.dsc_act, 1);
    EXPECT_EQ(s_l1s_Ftm.RLTC_DBG, 1);
  }
}

TEST_F(Link, BitErrorsGiveTheRxqualClass) {
  struct Case {
    u16 ber;
    u8 meas, rxqual;
  };
  // The count is divided by the number of measurements first: 1000 over 4 is 250, which falls in
  // class 5 like 200. The pairs 7 and 8, and 523 and 524, sit on either side of a class limit.
  const Case cases[] = {{0, 1, 0}, {7, 1, 0}, {8, 1, 1}, {200, 1, 5}, {600, 1, 7}, {523, 1, 6}, {524, 1, 7}, {1000, 4, 5}};
  for (const Case& c : cases) EXPECT_EQ(l1s6_22CalcBer2Rxqual(c.ber, c.meas), c.rxqual) << c.ber;
}

TEST_F(Link, TheAgcMemoryKeepsTheGainOfTheBaCarriers) {
  s_l1s_Gl.BaFreq[0] = 10;
  s_l1s_Gl.BaFreq[1] = 20;
  s_l1s_Gl.BaFreq[2] = 30;
  // Only the first two entries are searched. Carrier 30 is still in the array at index 2, but it
  // is neither written nor found, and a carrier not found reads as -180.
  s_l1s_Gl.ba_indexMax = 2;
  l1s6_12PutAgc(20, -90);
  l1s6_12PutAgc(30, -70);  // beyond the list's end
  l1s6_12PutAgc(99, -60);
  EXPECT_EQ(l1s6_11GetAgc(20), -90);
  EXPECT_EQ(l1s6_11GetAgc(30), -180);
  EXPECT_EQ(s_l1s_Gl.BaAgc[2], 0);
  EXPECT_EQ(l1s6_11GetAgc(99), -180);
}

TEST_F(Link, TheBlockVarianceNeedsThreeSamplesOnOneCarrier) {
  struct Case {
    std::vector<std::pair<s16, u8>> bursts;  // level, carrier flag (0 the BCCH carrier)
    u32 added;
    u16 counted;
  };
  // In the first row the squared deviations from the mean 11 add up to 4, and 680 is 170 times
  // that. For 9, 12 and 15 the squares sum to 450 and the square of the sum is 1296, leaving 18,
  // with a factor of 256. The lone 40 on the other carrier is ignored, and two samples on each
  // carrier give nothing.
  const Case cases[] = {
      {{{10, 1}, {12, 1}, {10, 1}, {12, 1}}, 680, 1},
      {{{10, 0}, {12, 0}, {10, 0}, {12, 0}}, 680, 1},
      {{{10, 0}, {12, 0}, {10, 1}, {12, 1}}, 0, 0},
      {{{9, 1}, {12, 1}, {15, 1}, {40, 0}}, 256 * (450 - 1296 / 3), 1},
      {{{9, 0}, {12, 0}, {15, 0}, {40, 1}}, 256 * (450 - 1296 / 3), 1},
  };
  for (const Case& c : cases) {
    t_sign_var& sv = s_l1s_Gl.sv;
    sv = {};
    for (auto [level, flag] : c.bursts) {
      l1s66_8AddPowerLevelForBlVar(level, flag, 2);
      // The caller keeps the count of BCCH-carrier bursts, and raises it after the level has been
      // added.
      if (flag == 0) ++sv.c0_count;
    }
    l1s66_9CalculateBlVar(2);
    EXPECT_EQ(sv.block_var_sum, c.added);
    EXPECT_EQ(sv.block_count, c.counted);
  }
}

}  // namespace
