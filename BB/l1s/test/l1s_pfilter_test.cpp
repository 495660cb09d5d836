// Packet measurement filters: the C value and its parameters, the
// interference filter, the signal variance, the channel quality report's
// bits in the control block, and the multislot timing model.
#include <gtest/gtest.h>

#include <cstring>

#include "l1s.h"
#include "l1s16filter.h"
#include "l1stest.h"
#include "l1t.h"

namespace {

// Calls the filter functions directly on values set in the global and local structures, without
// running frames. Levels are in half-dB steps. The filter's scale adds 220 and keeps the result
// within 0 to 320, so -100 becomes 120, and c_value holds that number times 10000.
class PackFilter : public l1test::L1Test {
 protected:
  void SetUp() override {
    L1Test::SetUp();
    l1s7_0InitGlobal();
    s_l1s_Lo = {};
    // Drops the calls made by the set-up, so that later checks for an empty list hold.
    l1test::Calls();
  }
  // Bit i (0 = most significant of byte 0) of a block.
  static u32 Bits(const u8* d, u32 vp_From, u32 n) {
    // Shifts bits in from the most significant end and crosses octets: six bits from bit 8 are the
    // upper six of octet 1. n must not exceed 32, the width of v.
    u32 v = 0;
    for (u32 i = vp_From; i < vp_From + n; ++i) v = v << 1 | ((d[i / 8] >> (7 - i % 8)) & 1);
    return v;
  }
  // A block step of four bursts at one level.
  static void Block(s16 vp_Level, u16 vp_Arfcn = 0) {
    for (u8 k = 0; k < 4; ++k) l1s16_1AddPowerLevelForCFilter(vp_Level, vp_Arfcn);
    l1s16_2ComputeCFilter();
  }
};

TEST_F(PackFilter, ForgettingFactorByModeAndParameters) {
  // Inputs first, then the expected divisor and settling count. The two are equal except in mode
  // 34, where the settling count is 0. In mode 24 with t_avg_w 14, bs_pa_frms 4 gives 5 while 0
  // gives 21.
  struct Case {
    u8 mode, t_avg_w, t_avg_t, pc_meas_chan, action, bs_pa;
    u16 cycle;
    u32 inv;
    u16 settling;
  };
  const Case cases[] = {
      {24, 255, 0, 0, 0, 2, 64, 5, 5},   {24, 10, 0, 0, 0, 2, 64, 5, 5},   {24, 10, 0, 0, 2, 2, 256, 20, 20},
      {28, 10, 0, 0, 0, 2, 64, 20, 20},  {33, 10, 0, 0, 1, 2, 64, 60, 60}, {25, 14, 0, 0, 1, 2, 64, 21, 21},
      {24, 14, 0, 0, 1, 4, 64, 5, 5},    {24, 20, 0, 0, 4, 2, 64, 85, 85}, {34, 0, 5, 0, 0, 2, 64, 22, 0},
      {34, 0, 5, 1, 0, 2, 64, 45, 0},    {24, 14, 0, 0, 1, 0, 64, 21, 21},
  };
  for (const Case& c : cases) {
    t_seq_global& g = s_l1s_Gl;
    g.mode = c.mode;
    g.global_power_control_param = {0, c.t_avg_w, c.t_avg_t, 3, c.pc_meas_chan, 0};
    s_l1s_Lo.idle.paging_action = c.action;
    g.paging_param.bs_pa_frms = c.bs_pa;
    g.split_pg_cycle = c.cycle;
    l1s16_0InitCFilter(g.c0_arfcn);
    EXPECT_EQ(g.c_algo.inv_forget_factor, c.inv) << int(c.mode) << " " << int(c.t_avg_w) << " " << int(c.action);
    EXPECT_EQ(g.c_algo.settling_iterations, c.settling) << int(c.mode);
    // Code 3 for pb becomes 12 half-dB steps; code 2 gives 8 in a later test.
    EXPECT_EQ(g.c_algo.pb_value, 12);
  }
}

// The filter's history belongs to one serving carrier. The same ARFCN keeps index 7; another one
// sets it back to 1, so that the next block counts as a first estimate.
TEST_F(PackFilter, ANewServingCarrierRestartsTheFilter) {
  t_seq_global& g = s_l1s_Gl;
  g.mode = L1S_MODE_PACK_IDLE_51;
  g.c0_arfcn = 600;
  g.c_algo.iteration_index = 7;
  l1s16_0InitCFilter(600);
  EXPECT_EQ(g.c_algo.iteration_index, 7);
  l1s16_0InitCFilter(601);
  EXPECT_EQ(g.c_algo.iteration_index, 1);
}

TEST_F(PackFilter, LevelsAreClampedAndASteadyLevelStays) {
  struct Case {
    s16 level;
    u32 cn;
  };
  for (Case c : {Case{-250, 0}, Case{-220, 0}, Case{-100, 120}, Case{100, 320}, Case{150, 320}}) {
    // Each case needs an empty filter, or the level of the case before would be averaged in.
    SetUp();
    t_seq_global& g = s_l1s_Gl;
    g.mode = L1S_MODE_PACK_IDLE_51;
    g.global_power_control_param.t_avg_w = 255;
    l1s16_0InitCFilter(1);
    // Twelve blocks pass through the first estimate, the five settling iterations and the
    // forgetting phase, and rounding must not move the value in any of them.
    for (u8 k = 0; k < 12; ++k) {
      Block(c.level);
      EXPECT_EQ(g.c_algo.cn, c.cn) << c.level << " block " << int(k);
    }
    EXPECT_EQ(g.c_algo.level_sum, 0u);
  }
}

// The iteration index picks the divisor. Index 1 takes the block's level as it is; after that the
// index itself divides until the settling count is reached. A step is four times the difference,
// plus half the divisor for rounding, divided by the divisor.
TEST_F(PackFilter, FirstEstimateThenSettlingThenForgetting) {
  t_seq_global& g = s_l1s_Gl;
  g.mode = L1S_MODE_PACK_IDLE_52;
  g.global_power_control_param.t_avg_w = 255;  // n = 5
  l1s16_0InitCFilter(1);
  Block(-100);  // first estimate
  EXPECT_EQ(g.c_algo.cn, 120u);
  EXPECT_EQ(g.c_algo.iteration_index, 2);
  Block(-90);  // divisor 2: (4 x 100000 + 1) / 2
  EXPECT_EQ(g.c_algo.c_value, 1200000u + 200000u);
  EXPECT_EQ(g.c_algo.iteration_index, 3);
  g.c_algo.iteration_index = 5;  // settled: divisor 5
  Block(-100);
  // From 1400000 towards 1200000: 800002 / 5 = 160000, which leaves 1240000.
  EXPECT_EQ(g.c_algo.c_value, 1400000u - (4 * 200000u + 2) / 5);
  // A step far down stops at the bottom of the scale.
  g.c_algo.iteration_index = 2;
  g.c_algo.c_value = 3000000;
  Block(-220);
  // The step, 12000001 / 2 = 6000000, is larger than the value itself, so the result has to be
  // held at 0 instead of wrapping around.
  EXPECT_EQ(g.c_algo.c_value, 0u);
}

TEST_F(PackFilter, PbCorrectionOutsideTheBcchCarrierAndThreeBurstBlocks) {
  t_seq_global& g = s_l1s_Gl;
  g.mode = L1S_MODE_PACK_IDLE_52;
  g.c0_arfcn = 600;
  g.global_power_control_param.pb = 2;  // pb_value 8
  g.global_power_control_param.t_avg_w = 255;
  l1s16_0InitCFilter(600);
  // Carrier 610 is not c0_arfcn, so pb_value is added for each burst: 4 * 8 = 32, which raises the
  // average from 120 to 128.
  for (u8 k = 0; k < 4; ++k) l1s16_1AddPowerLevelForCFilter(-100, 610);
  EXPECT_EQ(g.c_algo.level_sumpb, 32);
  l1s16_2ComputeCFilter();
  EXPECT_EQ(g.c_algo.cn, 120u + 8);
  g.c_algo.iteration_index = 1;
  for (u8 k = 0; k < 3; ++k) l1s16_1AddPowerLevelForCFilter(-100, 600);
  // The flag makes the step divide by three bursts: 360 / 3 = 120, where a division by four would
  // give 90. It holds for one block and is then cleared.
  g.c_algo.cn_calculation_preempt = 1;
  l1s16_2ComputeCFilter();
  EXPECT_EQ(g.c_algo.cn, 120u);
  EXPECT_EQ(g.c_algo.cn_calculation_preempt, 0u);
  // Early decision on the 51-multiframe: by the bursts counted.
  g.mode = L1S_MODE_PACK_IDLE_51;
  g.c_algo.iteration_index = 1;
  for (u8 k = 0; k < 2; ++k) l1s16_1AddPowerLevelForCFilter(-80, 600);
  // The number of bursts to divide by: two bursts of 140 average 140. It is cleared after use.
  v_l1s_tmp_cval_cnt = 2;
  l1s16_46ComputeCFilterEarDec();
  EXPECT_EQ(g.c_algo.cn, 140u);
  EXPECT_EQ(v_l1s_tmp_cval_cnt, 0);
}

// With pc_meas_chan 0 a new level replaces the one before, so -80 alone counts. There is no first
// estimate in this mode, and the value climbs from 0 by 5600011 / 22 = 254545.
TEST_F(PackFilter, TransferFollowsTheLatestBcchSampleOrThePdchSumWithP0) {
  t_seq_global& g = s_l1s_Gl;
  g.mode = L1S_MODE_TRANSFER;
  g.global_power_control_param.t_avg_t = 5;
  l1s16_0InitCFilter(1);  // n = 22
  l1s16_1AddPowerLevelForCFilter(-100, 1);
  l1s16_1AddPowerLevelForCFilter(-80, 1);  // replaces
  l1s16_38ComputeCFilterTrans();
  EXPECT_EQ(g.c_algo.c_value, (4 * 1400000u + 11) / 22);
  g.global_power_control_param.pc_meas_chan = 1;
  // 3 dB are six half-dB steps, added for each of four bursts: 24. The level 140 becomes 146,
  // which is 60000 above the preset value. The divisor stays 22, because the init is not run again
  // after pc_meas_chan changes.
  g.p0_dB = 3;
  g.c_algo.c_value = 1400000;
  for (u8 k = 0; k < 4; ++k) l1s16_1AddPowerLevelForCFilter(-80, 1);
  EXPECT_EQ(g.c_algo.level_sump0, 24);
  l1s16_38ComputeCFilterTrans();
  EXPECT_EQ(g.c_algo.c_value, 1400000u + (4 * 60000u + 11) / 22);
  EXPECT_EQ(g.c_algo.level_sum, 0u);
}

// Two samples make one filter input, the lower one: -180 and -190 give -190 + 220 = 30 in either
// order. If both samples were on the BCCH carrier the pair is dropped, and gamma and
// iteration_index stay as they were.
TEST_F(PackFilter, InterferenceKeepsTheLowerOfTwoSamples) {
  struct Case {
    s16 first, second;
    u8 c0;  // samples on the BCCH carrier
    u32 gamma;
  };
  for (Case c : {Case{-180, -190, 0, 30}, Case{-190, -180, 0, 30}, Case{-250, -100, 0, 0}, Case{-180, -190, 2, 0}}) {
    SetUp();
    t_interf_info& s = s_l1s_Gl.int_meas.intf[1];
    s_l1s_Gl.int_meas.n_avg_i = 4;
    s_l1s_Gl.int_meas.ts_inter = 1;
    s_l1s_Gl.first_slot = 3;
    s.iteration_index = 1;
    // Set by hand for each sample: with 1 the sample is kept for comparison, with 0 the pair is
    // evaluated.
    s.first_meas_done = 1;
    l1s16_5AddPowerLevelForGammaFilter(c.first, 3, 1);
    s.first_meas_done = 0;
    s.nr_c0_measurement = c.c0;
    l1s16_5AddPowerLevelForGammaFilter(c.second, 3, 1);
    EXPECT_EQ(s.gamma[3], c.gamma) << c.first << " " << c.second;
    EXPECT_EQ(s.iteration_index, c.c0 == 2 ? 1 : 2);
    EXPECT_EQ(s.nr_c0_measurement, 0);
  }
}

TEST_F(PackFilter, InterferenceSettlesThenForgets) {
  t_interf_meas& m = s_l1s_Gl.int_meas;
  l1s16_35Update_N_AVG_I(4);  // 4 samples, forgetting 8
  EXPECT_EQ(m.n_avg_i, 4u);
  EXPECT_EQ(m.inv_forgetting_factor, 8u);
  m.ts_inter = 1;
  t_interf_info& s = m.intf[2];
  s.iteration_index = 1;
  s_l1s_Gl.fn = 777;
  // The first sample is taken as it is, 1200000. The next four give 1400000, 1466666, 1499999 and
  // 1524999, so gamma ends at 152.
  for (s16 v : {-100, -60, -60, -60, -60}) {
    s.meas_scaled[0] = 10000u * static_cast<u32>(v + 220);
    l1s16_6ComputeGammaFilter(0, 2);
  }
  // 1200000, then towards 1600000 by 400000 / 2, 200000 / 3, 133334 / 4, then / 8.
  u32 g = 1200000;
  g += 400000 * 2 / 4;
  g += (1600000 - g) * 2 / 6;
  g += (1600000 - g) * 2 / 8;
  g += (1600000 - g) * 2 / 8;
  EXPECT_EQ(s.g_CH[0], g);
  EXPECT_EQ(s.gamma[0], g / 10000);
  EXPECT_EQ(s.suspend_fn, 777u);
}

// Mode 0 sets just the averaging: code 6 gives 8 samples and a divisor of 16. Modes 1 and 2 also
// store a carrier set under int_meas_index and take an entry of intf, starting at 3.
TEST_F(PackFilter, InterferenceRequestsFillTheCarrierSets) {
  t_seq_global& g = s_l1s_Gl;
  t_pack_int_meas_req r{};
  r.int_meas_param = {0, 6};
  l1s16_3HandleIntMeasReq(&r);
  EXPECT_EQ(g.int_meas.n_avg_i, 8u);
  EXPECT_EQ(g.int_meas.inv_forgetting_factor, 16u);
  EXPECT_TRUE(l1test::Calls().empty());
  r.int_meas_param = {2, 6};
  r.int_meas_index = 5;
  r.freq_alloc.maio = 3;
  r.freq_alloc.hsn = 9;
  r.freq_alloc.nb_freq = 2;
  r.freq_alloc.arfcn[1] = 77;
  l1s16_3HandleIntMeasReq(&r);
  ASSERT_NE(g.ma_list[5], nullptr);  // the set's carriers
  EXPECT_EQ(g.ma_list[5]->nb_freq, 2);
  EXPECT_EQ(g.ma_list[5]->arfcn[1], 77);
  // The request handling allocated this set, so the test has to release it. Entry 5 gets a new
  // pointer below before the next request looks at it.
  RtkReleaseMemory(g.ma_list[5]);
  EXPECT_EQ(g.int_meas.nr_of_ncell_int, 1);
  EXPECT_EQ(g.int_meas.intf[3].int_meas_idx, 5);
  EXPECT_EQ(g.int_meas.intf[3].maio, 3);
  EXPECT_EQ(g.int_meas.intf[3].hsn, 9);
  // 254: the first free slot from 16 on; an occupied slot and an index
  // beyond the sets are refused.
  static t_ma_list sl_List{};
  // Makes entries 16 and 5 count as occupied: 254 must then pass over 16 and take 17, and a
  // request for 5 is refused.
  g.ma_list[16] = &sl_List;
  g.ma_list[5] = &sl_List;
  r.int_meas_param.mode = 1;
  r.int_meas_index = 254;
  l1s16_3HandleIntMeasReq(&r);
  EXPECT_EQ(g.int_meas.intf[4].int_meas_idx, 17);
  r.int_meas_index = 5;
  l1s16_3HandleIntMeasReq(&r);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13100300));
  r.int_meas_index = 35;
  l1s16_3HandleIntMeasReq(&r);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13100301));
  EXPECT_EQ(g.int_meas.nr_of_ncell_int, 2);
  // sl_List did not come from the allocator, so the pointers to it must not be left behind for a
  // release.
  g.ma_list[16] = g.ma_list[5] = nullptr;
}

// The sum is averaged over the blocks: 40960 / 2 = 20480 gives 10. A count of 0 gives 0 without a
// division, and a large average is held at 63, the most that six bits can carry.
TEST_F(PackFilter, SignalVariance) {
  struct Case {
    u32 sum;
    u16 count;
    u8 sign_var;
  };
  for (Case c : {Case{0, 0, 0}, Case{2 * 20480, 2, 10}, Case{0, 3, 0}, Case{4000000, 1, 63}}) {
    s_l1s_Gl.sv.block_var_sum = c.sum;
    s_l1s_Gl.sv.block_count = c.count;
    l1s16_10CalculateSignVar();
    EXPECT_EQ(s_l1s_Gl.sv.sign_var, c.sign_var) << c.sum;
    EXPECT_EQ(s_l1s_Gl.sv.block_count, 0);
  }
}

TEST_F(PackFilter, QualityReportTypeTwoWithoutSettledInterference) {
  t_seq_global& g = s_l1s_Gl;
  s_l1s_Lo.tran.dl_ts_alloc.ts = 0x30;  // timeslots 2 and 3
  l1s16_11InitQualityReport();
  // One presence bit for each of eight timeslots and four bits for each received one: 8 + 2 * 4 =
  // 16.
  EXPECT_EQ(s_l1s_Lo.tran.quality_rep.i_word_length, 16);
  g.c_algo.cn = 110;  // -55 dBm
  g.sv.block_var_sum = 2 * 20480;
  g.sv.block_count = 2;  // SIGN_VAR 10
  g.int_meas.n_avg_i = 4;
  g.int_meas.transfer_index = 0;
  // An index of 1 is below n_avg_i, so the interference has not settled and the presence bits stay
  // 0.
  g.int_meas.intf[0].iteration_index = 1;
  g.nr_rxqual = 1;  // one block without errors: RXQUAL 0
  t_PACCH_NB b{};
  // Ones everywhere make the written zeros visible and show that the bits around the 24-bit report
  // are kept.
  std::memset(b.data, 0xFF, sizeof b.data);
  b.byte_offset = 2;
  b.bit_offset = 3;
  l1s16_12FormatQualityReport(2, &b);
  const u32 at = 2 * 8 + 3;
  EXPECT_EQ(Bits(b.data, at, 6), 55u);       // C_VALUE
  EXPECT_EQ(Bits(b.data, at + 6, 3), 0u);    // RXQUAL
  EXPECT_EQ(Bits(b.data, at + 9, 6), 10u);   // SIGN_VAR
  EXPECT_EQ(Bits(b.data, at + 15, 9), 0u);   // eight I-level bits and the last 0
  EXPECT_EQ(Bits(b.data, 0, at), (1u << at) - 1);  // kept before
  EXPECT_EQ(Bits(b.data, at + 24, 8), 0xFFu);      // and after
}

TEST_F(PackFilter, QualityReportCarriesILevelsOfTheReceivedTimeslots) {
  t_seq_global& g = s_l1s_Gl;
  s_l1s_Lo.tran.dl_ts_alloc.ts = 0x30;
  l1s16_11InitQualityReport();
  g.c_algo.cn = 100;  // c = -120
  g.int_meas.n_avg_i = 4;
  g.int_meas.transfer_index = 0;
  t_interf_info& s = g.int_meas.intf[0];
  s.iteration_index = 4;
  // C is 100 on this scale, so 60 lies 40 half-dB steps below it, which gives 10. The 200 of
  // timeslot 3 lies above C and gives 0, but its presence bit is still 1.
  s.gamma[2] = 60;   // -160: I_LEVEL 10
  s.gamma[3] = 200;  // -20: 0
  g.rxqual = 0;
  g.nr_rxqual = 0;
  t_PACCH_NB b{};
  b.byte_offset = 1;
  l1s16_12FormatQualityReport(2, &b);
  const u32 at = 8;
  // 0, 0, 1 1010, 1 0000, 0, 0, 0, 0, then the closing 0.
  EXPECT_EQ(Bits(b.data, at + 15, 17), 0b00110101000000000u);
  EXPECT_EQ(Bits(b.data, at, 6), 50u);  // C_VALUE of -60 dBm
}

// Type 5 carries no RXQUAL: six bits of C_VALUE, one bit saying that SIGN_VAR follows, and six
// bits of SIGN_VAR make 13. Eight presence bits and the closing 0 bring it to 22.
TEST_F(PackFilter, TypeFiveReportsAndTheirRepetition) {
  t_seq_global& g = s_l1s_Gl;
  s_l1s_Lo.tran.dl_ts_alloc.ts = 0x80;
  l1s16_11InitQualityReport();
  g.c_algo.cn = 110;
  g.sv.block_var_sum = 2 * 20480;
  g.sv.block_count = 2;
  t_PACCH_NB b{};
  b.byte_offset = 0;
  b.bit_offset = 1;
  b.sign_var_insert = 1;
  l1s16_12FormatQualityReport(5, &b);
  EXPECT_EQ(Bits(b.data, 1, 13), 55u << 7 | 1u << 6 | 10u);
  EXPECT_EQ(s_l1s_Lo.tran.quality_rep.q_bits, 13 + 8 + 1);
  // A repetition takes the stored report whatever the filters say now.
  g.c_algo.cn = 0;
  t_PACCH_NB r{};
  // Type 2 in the block asks for the repetition. The offsets match the first block, so the two can
  // be compared octet by octet.
  r.type = 2;
  r.bit_offset = 1;
  l1s16_12FormatQualityReport(5, &r);
  EXPECT_EQ(std::memcmp(r.data, b.data, sizeof r.data), 0);
  // Without the signal variance: C_VALUE and a 0.
  t_PACCH_NB n{};
  n.byte_offset = 3;
  std::memset(n.data, 0xFF, sizeof n.data);
  l1s16_12FormatQualityReport(5, &n);
  EXPECT_EQ(Bits(n.data, 24, 7 + 8 + 1), 0u);
}

// With eight timeslots a type 2 report can need 15 + 40 + 1 = 56 bits, more than remain after
// octet 20. The refusal must come before the first bit is written, so the block keeps its pattern.
TEST_F(PackFilter, AReportWithoutRoomInTheBlockIsRefused) {
  s_l1s_Lo.tran.dl_ts_alloc.ts = 0xFF;
  l1s16_11InitQualityReport();
  t_PACCH_NB b{};
  std::memset(b.data, 0xA5, sizeof b.data);
  b.byte_offset = 20;
  l1s16_12FormatQualityReport(2, &b);
  EXPECT_TRUE(HasGd(DIN_GD_NON_BLOCKING, 0x13100C01));
  for (u8 v : b.data) EXPECT_EQ(v, 0xA5);
  b.byte_offset = 0;
  b.bit_offset = 0;
  l1s16_12FormatQualityReport(2, &b);  // no place asked: nothing written
  for (u8 v : b.data) EXPECT_EQ(v, 0xA5);
}

// T is the count times the gap, plus the sum. The gaps 1 and 4 give -20 and 10 for the two models;
// the one nearer to zero is chosen and then kept for later rounds.
TEST_F(PackFilter, MultislotTimingModelIsChosenOnceAndCorrects) {
  t_seq_global& g = s_l1s_Gl;
  g.mode = L1S_MODE_TRANSFER;
  g.first_slot = 1;
  s_l1s_Lo.tran.dl_ts_alloc.ts = 0x80;  // timeslot 0
  l1s16_15InitToi(g.c0_arfcn + 1);
  EXPECT_EQ(g.toi_ms_mode, 0);
  g.toi_ms_count[0] = 10;
  g.toi_ms_sum[0] = -30;  // T_E = 10 - 30 = -20, T_D = 40 - 30 = 10
  l1s16_16ToiHandling();
  EXPECT_EQ(g.toi_ms_mode, 2);
  EXPECT_EQ(s_l1s_ToiTrace.ToiCorrection, 0);
  EXPECT_EQ(s_l1s_ToiTrace.ToiGap, 1);
  // The round that chooses the model makes no correction yet.
  EXPECT_TRUE(l1test::Calls().empty());
  g.toi_ms_count[0] = 10;
  g.toi_ms_sum[0] = 0;  // unequal model: T = 40
  l1s16_16ToiHandling();
  EXPECT_EQ(s_l1s_ToiTrace.ToiCorrection, 1);
  EXPECT_EQ(s_l1s_ToiTrace.ToiGap, 4);
  EXPECT_EQ(l1test::Calls(), std::vector<std::string>{"dsp7_3CtrlAdjustToi"});
  // The pending calls form a ring, so the newest entry is found with the count minus one, modulo
  // the ring's size.
  EXPECT_EQ(a_l1t_PendingCalls[(v_l1t_PendingCallCount - 1) % L1T_PENDING_CALLS].v_Arg1, 1);
  g.toi_ms_count[0] = 10;
  g.toi_ms_sum[0] = -70;  // T = -30
  l1s16_16ToiHandling();
  EXPECT_EQ(s_l1s_ToiTrace.ToiCorrection, -1);
  EXPECT_EQ(a_l1t_PendingCalls[(v_l1t_PendingCallCount - 1) % L1T_PENDING_CALLS].v_Arg1, -1);
  EXPECT_EQ(g.toi_ms_count[0], 0);
  g.mode = L1S_MODE_PACK_IDLE_52;
  l1s16_15InitToi(0);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13100F00));
}

}  // namespace
