// Reports of the synchronous part as the task receives them.
#include <gtest/gtest.h>

#include "dsp.h"
#include "l1s.h"
#include "l1s11idle.h"
#include "l1stest.h"

namespace {

// Each test fills the layer's globals by hand, calls one send function and reads back the message
// recorded in got. The order is a fixture member, so the pointers the globals hold to it stay
// valid for the whole test.
class Send : public l1test::L1Test {
 protected:
  // The values come after l1s7_0InitGlobal so that the initialisation cannot overwrite them. Later
  // expectations rest on them: frame 1000 as the current time, 9 as the order number to be echoed,
  // and 62 as the carrier looked up in BaFreq.
  void SetUp() override {
    L1Test::SetUp();
    l1s7_0InitGlobal();
    s_l1s_Gl.fn = 1000;
    s_l1s_Gl.fn_mod42432 = 1000;
    Record({PROCESS_L1A});
    order = {};
    order.s_Header.v_message_id = 9;
    order.rx_SCH_req.agc_arfcn.arfcn = 62;
    s_l1s_Gl.ncell_msg = &order;
  }
  // ASSERT macros need a void function, so an empty record fails through EXPECT and gives a zeroed
  // message instead of calling back() on an empty vector.
  t_l1s_Msg Last() {
    EXPECT_FALSE(got.empty());
    return got.empty() ? t_l1s_Msg{} : got.back().As<t_l1s_Msg>();
  }
  t_req order;
};

// Levels are in half dB, and the result is the dBm value plus 110, rounded up and held within 0 to
// 63. So -130 is -65 dBm and gives 45, while -219 is -109.5 dBm and gives 1. The input 510 lies
// outside the scale and comes back as 255.
TEST(RxLev, HalfDbLevelsMapToRxlev) {
  struct Case {
    s16 half_db;
    u8 rxlev;
  };
  for (Case c : {Case{510, 255}, Case{-220, 0}, Case{-300, 0}, Case{-219, 1}, Case{-218, 1}, Case{-96, 62},
                 Case{-94, 63}, Case{0, 63}, Case{-130, 45}})
    EXPECT_EQ(l1s9_RxLev(c.half_db), c.rxlev) << c.half_db;
}

TEST_F(Send, SynchronisationBurstTimeCarriesAcrossFrames) {
  struct Case {
    u16 fn, qb;
    s16 offset;
    u16 frame, pos;
  };
  // A frame has 5000 quarter-bit positions and the frame number wraps at 42432. Position 100 with
  // offset -200 gives -100, which becomes 4900 in the frame before, and frame 0 steps back to
  // 42431. The last case lands exactly on 5000, which already counts as position 0 of the next
  // frame.
  const Case cases[] = {{0, 100, -200, 42431, 4900}, {500, 100, -200, 499, 4900}, {42431, 4900, 200, 0, 100},
                        {10, 100, 50, 10, 150}, {10, 4999, 1, 11, 0}};
  for (const Case& c : cases) {
    got.clear();
    s_l1s_Gl.neigh_fn = c.fn;
    s_l1s_Gl.neigh_qb = c.qb;
    a_Dsp_JobResult[0].sch = {};
    a_Dsp_JobResult[0].sch.Toi = c.offset;
    a_Dsp_JobResult[0].sch.T1 = 1234;
    a_Dsp_JobResult[0].sch.T2 = 25;
    a_Dsp_JobResult[0].sch.T3P = 4;
    a_Dsp_JobResult[0].sch.Bsic = 0x3F;
    l1s9_3SendMpRxSchCnf();
    const t_l1s_Msg m = Last();
    EXPECT_EQ(got.back().op, MP_rx_SCH_cnf);
    EXPECT_EQ(m.SCH_cnf.exec_time.tdma_frame, c.frame) << c.fn << " " << c.offset;
    EXPECT_EQ(m.SCH_cnf.exec_time.qb, c.pos);
    EXPECT_EQ(m.s_Header.v_message_id, 9);
    EXPECT_EQ(m.SCH_cnf.data.t1, 1234);
    EXPECT_EQ(m.SCH_cnf.data.t2, 25);
    EXPECT_EQ(m.SCH_cnf.data.t3p, 4);
    EXPECT_EQ(m.SCH_cnf.data.bsic, 0x3F);
    EXPECT_EQ(m.SCH_cnf.power, 4095);
  }
}

TEST_F(Send, BurstConfirmationsCarryTheGainAndStoreIt) {
  s_l1s_Gl.neigh_fn = 42500;
  s_l1s_Gl.neigh_qb = 0x1234;
  // The field is unsigned, so -150 is stored as 65386; the confirmation must read it as signed
  // again.
  s_l1s_Gl.neigh_power = static_cast<u16>(-150);
  v_l1s_FirstSynchro = 1;
  s_l1s_Gl.BaFreq[0] = 61;
  // Carrier 62 is the one in the order, so the gain belongs at index 1.
  s_l1s_Gl.BaFreq[1] = 62;
  s_l1s_Gl.ba_indexMax = 2;
  l1s9_4SendMpRxFchCnf();
  t_l1s_Msg m = Last();
  EXPECT_EQ(m.FCH_cnf.exec_time.tdma_frame, 42500 % 42432);
  EXPECT_EQ(m.FCH_cnf.exec_time.qb, 0x1234);
  EXPECT_EQ(m.FCH_cnf.power, -150);
  EXPECT_EQ(m.s_Header.v_message_id, 9);
  EXPECT_EQ(v_l1s_FirstSynchro, 0);
  // The first synchronisation takes the low byte of the quarter-bit position 0x1234.
  EXPECT_EQ(v_l1s_RandInit, 0x34);
  EXPECT_EQ(s_l1s_Gl.BaAgc[1], -150);  // the gain is kept for its carrier
  EXPECT_EQ(s_l1s_Gl.neigh_power, 4095);

  // A new position shows that the seed is left alone once v_l1s_FirstSynchro is cleared. The power
  // is now 4095, which must not overwrite the stored -150.
  s_l1s_Gl.neigh_qb = 0x55;
  l1s9_4SendMpRxFchCnf();  // not the first any more; no gain to store
  EXPECT_EQ(v_l1s_RandInit, 0x34);
  EXPECT_EQ(Last().FCH_cnf.power, 4095);
  EXPECT_EQ(s_l1s_Gl.BaAgc[1], -150);
}

// The frame has three sources: neigh_fn for idle, the buffered mode order for SDCCH, and the
// current frame for null. While iteration_index is 0, the level, quality and variance are sent as
// 255.
TEST_F(Send, ModeConfirmationsGiveTheirFrameAndFirstValues) {
  s_l1s_Gl.neigh_fn = 777;
  l1s9_2SendMpModeChgCnf(MP_mode_idle_cnf);
  EXPECT_EQ(Last().def.exec_time.tdma_frame, 777);

  a_l1s_BufMode.def.exec_time.tdma_frame = 4321;
  l1s9_2SendMpModeChgCnf(MP_mode_SDCCH_cnf);  // nothing measured yet
  t_l1s_Msg m = Last();
  EXPECT_EQ(m.mode_SDCCH_cnf.exec_time.tdma_frame, 4321);
  EXPECT_EQ(m.mode_SDCCH_cnf.c_value, 255);
  EXPECT_EQ(m.mode_SDCCH_cnf.rxqual, 255);
  EXPECT_EQ(m.mode_SDCCH_cnf.sign_var, 255);

  s_l1s_Gl.c_algo.iteration_index = 3;
  // The level is kept in half dB above -110 dBm, so 90 stands for -130 half dB, which the RXLEV
  // conversion turns into 45.
  s_l1s_Gl.c_algo.cn = 220 - 130;  // -65 dBm
  s_l1s_Gl.sv.sign_var = 12;
  l1s9_2SendMpModeChgCnf(MP_mode_TCH_cnf);
  m = Last();
  EXPECT_EQ(got.back().op, MP_mode_TCH_cnf);
  EXPECT_EQ(m.mode_TCH_cnf.c_value, 45);
  EXPECT_EQ(m.mode_TCH_cnf.sign_var, 12);

  l1s9_2SendMpModeChgCnf(MP_mode_null_cnf);
  EXPECT_EQ(Last().def.exec_time.tdma_frame, 1000);
}

TEST_F(Send, TheSacchReportTakesThePeriodAndReportsQualitiesOutOfRange) {
  t_ded_local& d = s_l1s_Lo.ded;
  s_l1s_Gl.ba_length = 3;
  d.SACCH_received = 1;
  // The 23 bytes are packed high byte first into eleven words, and the odd last byte travels alone
  // in data23.
  for (u8 i = 0; i < 23; ++i) d.in_SACCH[i] = static_cast<u8>(i + 1);
  d.bfi_SACCH = 0;
  d.report_period_over_2 = 2;
  d.rxlev_full_average = -150;
  // Only the full quality is out of range, so just the report ending in 00 may appear; the value
  // itself is still sent as 255.
  d.rxqual_full_average = 255;
  d.rxqual_sub_average = 3;
  d.rxlev_n_average[0] = -180;
  d.freq_neighb[0] = 20;
  d.dtx_used = 1;
  l1s9_6SendMpRxSacchInd();
  t_l1s_Msg m = Last();
  EXPECT_EQ(m.SACCH_ind.data[0], 0x0102);
  EXPECT_EQ(m.SACCH_ind.data[10], 0x1516);
  EXPECT_EQ(m.SACCH_ind.data23, 23);
  EXPECT_EQ(m.SACCH_ind.bfi, 0);
  // The length is 5 plus 2 for each neighbour: 11 for three, and 5 for none in the next period.
  EXPECT_EQ(m.SACCH_ind.meas.length, 11);
  EXPECT_EQ(m.SACCH_ind.meas.meas_valid, 1);
  EXPECT_EQ(m.SACCH_ind.meas.rxlev_full, -150);
  EXPECT_EQ(m.SACCH_ind.meas.rxqual_full, 255);
  EXPECT_EQ(m.SACCH_ind.meas.dtx, 1);
  EXPECT_EQ(m.SACCH_ind.meas.rxlev_neighb[0], -180);
  EXPECT_EQ(m.SACCH_ind.meas.freq_neighb[0], 20);
  EXPECT_TRUE(HasGd(2, 0x13090600));
  EXPECT_FALSE(HasGd(2, 0x13090601));
  EXPECT_EQ(d.report_period_over_1, 1);
  EXPECT_EQ(d.rxqual_full_average, 0);
  EXPECT_EQ(d.dtx_used, 0);
  EXPECT_EQ(d.pwr_meas_end_rep_period, 0);

  // Next period: no block came, no neighbours.
  s_l1s_Gl.ba_length = 0;
  // Neither SACCH_received nor bfi_SACCH is set again here, so bfi 1 below shows that the first
  // call used up the block.
  d.report_period_over_1 = 0;
  d.report_period_over_2 = 1;
  l1s9_6SendMpRxSacchInd();
  m = Last();
  EXPECT_EQ(m.SACCH_ind.bfi, 1);
  EXPECT_EQ(m.SACCH_ind.meas.meas_valid, 0);
  EXPECT_EQ(m.SACCH_ind.meas.length, 5);
  EXPECT_EQ(d.pwr_meas_end_rep_period, 1);
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(Send, IdleMeasurementsAreReportedOnlyInTheIdleModes) {
  s_l1s_Gl.ba_length = 2;
  for (u8 mode : {u8{1}, u8{5}}) {
    s_l1s_Gl.mode = mode;
    l1s9_11SendMpMeasInd();
  }
  EXPECT_TRUE(got.empty());
  // Each refused mode leaves one report and no message.
  EXPECT_EQ(GdCount(), 2u);
  EXPECT_TRUE(HasGd(1, 0x13090B00));
  s_l1s_Gl.mode = 3;
  l1s9_11SendMpMeasInd();
  EXPECT_EQ(Last().meas_ind.meas.length, 9);
  EXPECT_EQ(Last().meas_ind.exec_time.tdma_frame, 1000);
}

TEST_F(Send, BlocksComeFromTheCurrentResult) {
  // QueueType picks the entry of a_Dsp_JobResult, so the data is written to entry 3 to match.
  s_l1s_Gl.QueueType = 3;
  t_dsp_Rx_NB_Decode& r = a_Dsp_JobResult[3].rxnbdecode;
  for (u8 i = 0; i < 24; ++i) r.Data[i] = static_cast<u8>(0xA0 + i);
  r.Bfi = 1;
  s_l1s_Lo.idle.cbch_last_slot = 17;
  l1s9_7SendMpRxBcchInd();
  l1s9_8SendMpRxBcchCnf();
  l1s9_14SendMpRxCbchInd();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].op, MP_rx_BCCH_ind);
  EXPECT_EQ(got[0].As<t_l1s_Msg>().rx_BCCH_ind.data[0], 0xA0A1);
  EXPECT_EQ(got[0].As<t_l1s_Msg>().rx_BCCH_ind.data[11], 0xB6B7);
  EXPECT_EQ(got[1].As<t_l1s_Msg>().s_Header.v_message_id, 9);
  EXPECT_EQ(got[2].As<t_l1s_Msg>().CBCH_ind.bfi, 1);
  EXPECT_EQ(got[2].As<t_l1s_Msg>().CBCH_ind.slot, 17);
}

TEST_F(Send, PbcchBlocksNameTheirRateGroup) {
  struct Case {
    u8 group, hr, lr;
    u8 rate_group, index;
    u32 gd;
  };
  // The index is the search count less one: hr 3 gives 2, lr 5 gives 4. Group 2 has no index and
  // sends 255. Groups 0 and 1 with their own count at zero are reported instead, even when the
  // other count is set.
  const Case cases[] = {{0, 3, 0, 0, 2, 0}, {2, 0, 0, 2, 255, 0}, {1, 0, 5, 1, 4, 0},
                        {0, 0, 5, 0, 0, 0x13091E00}, {1, 4, 0, 0, 0, 0x13091E01}};
  for (const Case& c : cases) {
    got.clear();
    din3_GdClearReports();
    // Taken before the call, so a buffer kept after a refused message would show as a difference.
    const u32 held = Held();
    s_l1s_Gl.dsp_rate_group = c.group;
    s_l1s_Gl.search_hr_cnt = c.hr;
    s_l1s_Gl.search_lr_cnt = c.lr;
    l1s9_30SendMpPackRxPbcchInd();
    if (c.gd) {
      EXPECT_TRUE(got.empty());
      EXPECT_TRUE(HasGd(1, c.gd));
      EXPECT_EQ(Held(), held);  // the report made is released
      continue;
    }
    const t_l1s_Msg m = Last();
    EXPECT_EQ(m.pack_rx_PBCCH_ind.rate_group_par.rate_group, c.rate_group);
    EXPECT_EQ(m.pack_rx_PBCCH_ind.rate_group_par.rate_group_index, c.index);
  }
}

// The second argument is how many frames back the burst lies: 1000 - 1003 is -3, which wraps to
// 42429. With 1 as last argument the 11-bit reference turns left by three bits: 0xA5 shifted up by
// 3, plus the top bits 5, gives 0x52D.
TEST_F(Send, PacketAccessBurstsAreDatedBackAndTheirReferenceRotated) {
  l1s9_29SendMpPackAloha52Ind(0x5A5, 1003, 1);
  l1s9_29SendMpPackAloha52Ind(0x5A5, 3, 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].bytes.size(), 20u);
  EXPECT_EQ(got[0].As<t_l1s_Msg>().pack_aloha_52_ind.exec_time.tdma_frame, 42429);
  EXPECT_EQ(got[0].As<t_l1s_Msg>().pack_aloha_52_ind.prach_random_reference, 0x52D);
  EXPECT_EQ(got[1].As<t_l1s_Msg>().pack_aloha_52_ind.exec_time.tdma_frame, 997);
  EXPECT_EQ(got[1].As<t_l1s_Msg>().pack_aloha_52_ind.prach_random_reference, 0x5A5);
}

TEST_F(Send, ErrorsCarryTheOrderNumberExceptPacketCode32) {
  s_l1s_Gl.high_prio_ncell_msg = &order;
  // The number changes after the pointer is set, so 77 proves that it is read from the order when
  // the error is sent.
  order.s_Header.v_message_id = 77;
  l1s9_15SendErrorInd(L1_ERR_SCH);
  l1s9_26SendMpPackErrorInd(10);
  l1s9_26SendMpPackErrorInd(32);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].As<t_l1s_Msg>().s_Header.v_message_id, 77);
  EXPECT_EQ(got[0].As<t_l1s_Msg>().error_ind.error, L1_ERR_SCH);
  EXPECT_EQ(got[1].As<t_l1s_Msg>().s_Header.v_message_id, 77);
  EXPECT_EQ(got[2].As<t_l1s_Msg>().s_Header.v_message_id, 0);
  EXPECT_EQ(got[2].As<t_l1s_Msg>().pack_error_ind.gprs_error_code, 32);
}

}  // namespace
