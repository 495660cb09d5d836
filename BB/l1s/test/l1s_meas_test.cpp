// Dedicated measurements: serving samples, TCH blocks by codec and frame
// type, neighbour samples, the period's averages and the one report per
// period.
#include <gtest/gtest.h>

#include "l1sded.h"

namespace {

using l1test::g_PowerResult;
using l1test::g_TchResult;

// The DSP's results are faked in g_TchResult and g_PowerResult, which the l1s4 functions then
// read. Samples build up in s_l1s_Lo.ded until the l1s10 functions turn them into averages.
class Meas : public l1test::DedTest {
 protected:
  void SetUp() override {
    DedTest::SetUp();
    s_l1s_Gl.mode = L1S_MODE_TCH_F;
    s_l1s_Gl.chan_desc = {1, 0, 1, 0, 0, 0};
    // An unusual level, so that an average which fell back to the BCCH gain can be recognised.
    s_l1s_Gl.c0_agc = -77;
    s_l1s_Lo.ded = {};
    s_l1s_Lo.ded.DecodeTchId = 0x5800;
    g_TchResult = {};
    // Must equal the identifier in ded, or the block is dropped as belonging to another channel.
    g_TchResult.DecodeTchId = 0x5800;
    g_PowerResult = {};
  }
  // Sets only these four fields. Bfi, RX_Flag, FrameType and the FACCH data keep whatever the test
  // last put there.
  static void Tch(u16 vp_RxQual, u16 vp_Facch = 0, u8 vp_Taf = 0, u8 vp_End = 0) {
    g_TchResult.FacchFlag = vp_Facch;
    g_TchResult.RxQual = vp_RxQual;
    g_TchResult.Taf = vp_Taf;
    g_TchResult.EndReportingPeriod = vp_End;
    l1s4_TchResult();
  }
  static void Neigh(u8 i, s16 vp_HalfDb, u8 vp_End = 0) {
    // The DSP's level is four times finer than the half dB used by the tests, hence the factor.
    g_PowerResult = {static_cast<s16>(vp_HalfDb * 4), vp_End};
    l1s4_NeighSample(i);
  }
};

TEST_F(Meas, NegativeAveragesRoundToNearest) {
  struct Case {
    s32 sum, n;
    s16 average;
  };
  // Negative results come out even, that is whole dB on a half-dB scale: -13 over 4 is -3.25 and
  // becomes -4, -10 over 4 is -2.5 and becomes -2, and an exact -61 becomes -62. The positive 13
  // over 4 is simply cut to 3.
  for (const Case& c : {Case{-13, 4, -4}, Case{-10, 4, -2}, Case{-14, 4, -4}, Case{-9, 4, -2}, Case{13, 4, 3},
                        Case{-200, 3, -66}, Case{-122, 2, -62}}) {
    SCOPED_TRACE(c.sum);
    EXPECT_EQ(l1s5_CorrectedAverage(c.sum, c.n), c.average);
  }
}

TEST_F(Meas, NeighbourAveragesAreCompactedOverTheHoles) {
  t_seq_global& g = s_l1s_Gl;
  // 0xFFFF marks a hole. Carriers 100, 200 and 300 sit in slots 0, 2 and 4 but are reported in
  // places 0, 1 and 2, so sums are indexed by slot and averages by place.
  const u16 freqs[6] = {100, 0xFFFF, 200, 0xFFFF, 300, 400};
  for (u8 i = 0; i < 6; ++i) g.BaFreq[i] = freqs[i];
  g.ba_length = 3;  // the walk ends after three carriers; 400 is not reported
  g.ba_indexMax = 6;
  t_ded_local& d = s_l1s_Lo.ded;
  d.rxlev_n[0] = -13;
  d.nr_meas[0] = 4;
  d.rxlev_n[2] = -10;
  d.nr_meas[2] = 4;
  d.rxlev_n[5] = -50;
  d.nr_meas[5] = 1;
  l1s10_11NeighCellMeas();
  EXPECT_EQ(d.rxlev_n_average[0], -4);
  EXPECT_EQ(d.rxlev_n_average[1], -2);
  EXPECT_EQ(d.rxlev_n_average[2], 510);  // no sample in the period
  EXPECT_EQ(d.freq_neighb[0], 100);
  EXPECT_EQ(d.freq_neighb[1], 200);
  EXPECT_EQ(d.freq_neighb[2], 300);
  // Slots that were walked are cleared for the next period. Slot 5 lies after the third carrier,
  // so its count of 1 survives.
  EXPECT_EQ(d.rxlev_n[0], 0);
  EXPECT_EQ(d.nr_meas[2], 0);
  EXPECT_EQ(d.nr_meas[5], 1);
}

TEST_F(Meas, RxqualIsGivenOnlyForCountsAPeriodCanProduce) {
  struct Case {
    u8 type, mode, count;
    bool valid;
  };
  // For type 1 in mode 1, 25 blocks are valid but 24 are not, while type 3 accepts 24. A count of
  // 0 gives 255 like the other impossible ones.
  const Case cases[] = {
      {1, 1, 25, true},  {1, 1, 13, false}, {1, 1, 24, false}, {1, 1, 3, true},  {1, 1, 1, true},
      {1, 1, 4, false},  {1, 1, 12, false}, {1, 1, 26, false}, {1, 1, 0, false}, {2, 1, 13, true},
      {3, 1, 24, true},  {1, 3, 13, true},  {1, 3, 25, true},  {1, 3, 7, true},  {1, 3, 26, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.type} << "/" << int{c.mode} << "/" << int{c.count});
    s_l1s_Gl.chan_desc.channel_type = c.type;
    s_l1s_Gl.chan_desc.mode = c.mode;
    // The error sum is twice the count, so the mean is 2 in each case with samples and only the
    // count decides the validity.
    const u8 q = l1s5_2BerToRxQual(static_cast<u16>(c.count * 2), c.count);
    if (c.valid)
      EXPECT_LE(q, 7);
    else
      EXPECT_EQ(q, 255);
  }
}

TEST_F(Meas, AFullRatePeriodOfTwentyFourBlocksAndOneSacchIsValid) {
  t_ded_local& d = s_l1s_Lo.ded;
  for (int k = 0; k < 24; ++k) Tch(0);
  d.rxqual_sub = 0;
  // The SACCH block is counted under SUB, and FULL takes it in as well: 24 plus 1 makes the 25
  // that is valid here.
  d.nr_rxqual_sub = 1;  // the SACCH block
  l1s10_10ServCellMeas();
  EXPECT_EQ(d.rxqual_full_average, 0);
  EXPECT_EQ(s_l1s_Dbg.Tch_OK, 24u);
  // Thirteen blocks are no full-rate period.
  for (int k = 0; k < 13; ++k) Tch(0);
  l1s10_10ServCellMeas();
  EXPECT_EQ(d.rxqual_full_average, 255);
  // Without samples the levels fall back to the BCCH gain.
  EXPECT_EQ(d.rxlev_full_average, -77);
  EXPECT_EQ(d.rxlev_sub_average, -77);
}

TEST_F(Meas, ServingLevelsGoToFullOrSubByResultCode) {
  t_ded_local& d = s_l1s_Lo.ded;
  // Codes 24 and 26 feed FULL alone, 25 and 33 feed SUB. The full average still covers all four
  // samples: -324 over 4 is -81, which becomes -82.
  l1s4_ServSample(24, -100);
  l1s4_ServSample(26, -102);
  l1s4_ServSample(25, -60);
  l1s4_ServSample(33, -62);
  l1s10_10ServCellMeas();
  EXPECT_EQ(d.rxlev_sub_average, -62);   // -122 over 2, corrected
  EXPECT_EQ(d.rxlev_full_average, -82);  // -324 over 4
  // SDCCH mode: one level for both, from every sample.
  s_l1s_Gl.mode = L1S_MODE_SDCCH;
  // The same code 24 that was FULL on a traffic channel counts for both averages in this mode.
  l1s4_ServSample(31, -90);
  l1s4_ServSample(35, -91);
  l1s4_ServSample(24, -92);
  l1s10_10ServCellMeas();
  EXPECT_EQ(d.rxlev_full_average, -92);  // -273 over 3, corrected
  EXPECT_EQ(d.rxlev_sub_average, -92);
}

TEST_F(Meas, FacchBlocksAreDeliveredAndCountedByTaf) {
  t_ded_local& d = s_l1s_Lo.ded;
  g_TchResult.FacchData[0] = 0x01;
  g_TchResult.FacchData[1] = 0x73;
  Tch(10, 1, 1);  // TCH/F speech, FACCH with Taf: SUB
  ASSERT_EQ(Reports(MP_rx_DCCH_ind).size(), 1u);
  EXPECT_EQ(d.nr_rxqual_sub, 1);
  EXPECT_EQ(d.rxqual_sub, 10);
  // Stays set for the calls below, as Tch does not touch it.
  g_TchResult.Bfi = 1;
  Tch(10, 1, 0);  // a bad FACCH block: error 12, FULL
  const std::vector<t_l1s_Msg> e = Reports(MP_error_ind);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].error_ind.error, 12);
  EXPECT_EQ(d.nr_rxqual, 1);
  EXPECT_EQ(s_l1s_Dbg.Facch_KO, 1u);
  // A block of a channel already stopped is dropped.
  g_TchResult.DecodeTchId = 0x6000;
  Tch(10, 1, 0);
  // Reports does not empty the record, so the one error seen is the earlier one. The dropped block
  // added neither an error nor a quality sample.
  EXPECT_EQ(Reports(MP_error_ind).size(), 1u);
  EXPECT_EQ(d.nr_rxqual, 1);
}

TEST_F(Meas, AmrFrameTypesCountWhereTheyBelong) {
  s_l1s_Gl.chan_desc.mode = 3;
  t_ded_local& d = s_l1s_Lo.ded;
  struct Case {
    u16 type;
    u8 full, sub, nodtx;  // counts of RXQUAL samples afterwards
  };
  // Types 0 and 7 count as FULL, 5 and 6 as SUB, 2 and 4 not at all. Type 7 is the one counted
  // type that stays out of the no-DTX count.
  const Case cases[] = {{0, 1, 0, 1}, {2, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 1, 1}, {6, 0, 1, 1}, {7, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    d.nr_rxqual = d.nr_rxqual_sub = d.nr_rxqual_sub_no_dtx_dl = 0;
    d.nr_rxlev = d.nr_rxlev_sub = 0;
    // The two levels follow the block: to FULL, to SUB or discarded. In each case no pending
    // sample may be left over for the next block.
    l1s4_ServSample(24, -80);  // a burst of the block: pending until its type is known
    l1s4_ServSample(24, -82);
    g_TchResult.RX_Flag = 1;
    g_TchResult.FrameType = c.type;
    Tch(4);
    EXPECT_EQ(d.nr_rxqual, c.full);
    EXPECT_EQ(d.nr_rxqual_sub, c.sub);
    EXPECT_EQ(d.nr_rxqual_sub_no_dtx_dl, c.nodtx);
    EXPECT_EQ(d.nr_rxlev, c.full ? 2 : 0);
    EXPECT_EQ(d.nr_rxlev_sub, c.sub ? 2 : 0);
    EXPECT_EQ(v_l1s_tmp_nb_rxlev_undefined, 0);
  }
  g_TchResult.RX_Flag = 2;
  Tch(4);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x133C0025));
}

TEST_F(Meas, OneReportPerPeriodWhicheverResultComesLast) {
  s_l1s_Gl.BaFreq[0] = 100;
  s_l1s_Gl.ba_length = 1;
  s_l1s_Gl.ba_indexMax = 1;
  // A period closes only when both the TCH result and the neighbour result have carried the end
  // mark. Each order is tried, and the first result alone must produce no report.
  for (bool vl_NeighLast : {false, true}) {
    SCOPED_TRACE(vl_NeighLast);
    got.clear();
    Neigh(0, -70);
    if (vl_NeighLast) {
      Tch(0, 0, 0, 1);
      EXPECT_TRUE(Reports(MP_rx_SACCH_ind).empty());
      Neigh(0, -72, 1);
    } else {
      Neigh(0, -72, 1);
      EXPECT_TRUE(Reports(MP_rx_SACCH_ind).empty());
      Tch(0, 0, 0, 1);
    }
    const std::vector<t_l1s_Msg> r = Reports(MP_rx_SACCH_ind);
    ASSERT_EQ(r.size(), 1u);
    // The samples -70 and -72 average to -71, which is rounded to -72.
    EXPECT_EQ(r[0].SACCH_ind.meas.rxlev_neighb[0], -72);
    EXPECT_EQ(r[0].SACCH_ind.meas.freq_neighb[0], 100);
    // The second pass continues from the state the first one left, which is why its period is
    // valid. Swapping the two orders would swap the expected values.
    EXPECT_EQ(r[0].SACCH_ind.meas.meas_valid, vl_NeighLast ? 1 : 0);  // the first period after start is not valid
  }
}

}  // namespace
