// Packet-idle measurement auxiliaries: how many neighbour measurements a
// paging block gets, where they are programmed and with which codes, the
// interference carrier rotation, the overlap check and the next frame's
// carrier.
#include <gtest/gtest.h>

#include "l1s.h"
#include "l1sidle.h"

namespace {

using l1test::Order;
using Codes = std::vector<t_expect_code>;

// The tests read and write the global s_l1s_Gl and s_l1s_Lo directly, so a helper or loop must set
// each field its case depends on. Orders are collected with Take, and the codes expected for them
// are picked up from the result queue in s_l1s_Gl.
class PackIdle : public l1test::IdleTest {
 protected:
  // Take discards the orders given during the base set-up, so that a test counts only those it
  // causes itself.
  void SetUp() override {
    IdleTest::SetUp();
    Take();
  }
  // BA entries at the given indexes (the others empty), one past the last
  // in use.
  static void Ba(std::initializer_list<u8> pp_Used, u8 vp_Max) {
    t_seq_global& g = s_l1s_Gl;
    // Tests call Ba more than once, so entries of an earlier list are wiped first; 0xFFFF marks an
    // empty entry.
    for (u16& f : g.BaFreq) f = 0xFFFF;
    u8 n = 0;
    for (u8 i : pp_Used) {
      // Carrier and gain both follow from the index, so an order shows which entry it came from:
      // entry 3 is carrier 515 with gain -63.
      g.BaFreq[i] = static_cast<u16>(512 + i);
      g.BaAgc[i] = static_cast<s16>(-60 - i);
      ++n;
    }
    // The length counts used entries while the maximum bounds the index, and the two differ when
    // there are gaps: Ba({0, 1, 2}, 6) gives length 3 and maximum 6.
    g.ba_length = n;
    g.ba_indexMax = vp_Max;
    g.ba_index = 0;
  }
  // The orders given since the last look, the codes registered after the
  // last of them included.
  std::vector<Order> Given() {
    std::vector<Order> v = Take();
    t_seq_global& g = s_l1s_Gl;
    // The codes written after the last order are still in the queue between g.ret and the write
    // pointer, so they are appended to that order. If there was no order they are dropped by the
    // rewind below.
    if (!v.empty()) v.back().codes.insert(v.back().codes.end(), g.ret, g.wret[0]);
    // Write and read pointers go back to the start of the queue together, which leaves it empty;
    // otherwise the next call would count the same codes again.
    g.wret[0] = g.rret[0] = g.ret;
    g.wdebug[0] = g.rdebug[0] = g.debug;
    return v;
  }
  static std::vector<s16> Starts(const std::vector<Order>& v) {
    std::vector<s16> s;
    for (const Order& o : v) s.push_back(o.rx.Start);
    return s;
  }
  // Joins the codes in the order they were registered; which order carried which code is lost, so
  // a test that needs that must look at the single orders.
  static Codes AllCodes(const std::vector<Order>& v) {
    Codes c;
    for (const Order& o : v) c.insert(c.end(), o.codes.begin(), o.codes.end());
    return c;
  }
};

TEST_F(PackIdle, MeasurementsPerPagingBlock) {
  struct Case {
    u8 mode, action;
    u16 cycle;
    u8 entries, bs_pa_frms, n;
  };
  // The expected counts stay within 1 and 16: an empty list still gives 1, and 32 entries give 16
  // in both modes.
  const Case cases[] = {
      {24, 0, 64, 1, 2, 1},   {24, 0, 4, 20, 2, 12}, {25, 0, 8, 32, 2, 16}, {25, 0, 16, 20, 2, 6},
      {24, 1, 0, 10, 4, 3},   {24, 4, 0, 32, 9, 16}, {24, 2, 0, 7, 2, 7},   {25, 1, 0, 20, 2, 16},
      {24, 0, 4, 0, 2, 1},    {25, 3, 0, 1, 2, 1},
  };
  for (const Case& c : cases) {
    s_l1s_Gl.mode = c.mode;
    // Each mode reads the paging action from its own structure, so the value has to go where the
    // mode under test looks for it.
    if (c.mode == 24)
      s_l1s_Lo.idle.paging_action = c.action;
    else
      s_l1s_Lo.pack_idle_52.paging_action = c.action;
    s_l1s_Gl.split_pg_cycle = c.cycle;
    s_l1s_Gl.ba_length = c.entries;
    s_l1s_Gl.paging_param.bs_pa_frms = c.bs_pa_frms;
    EXPECT_EQ(l1s16_41ComputeNbMonitoring(), c.n) << int(c.mode) << " " << int(c.action) << " " << c.cycle << " "
                                                  << int(c.entries);
  }
}

TEST_F(PackIdle, SevenAskedWithAnExtendedListGiveFourOnTheBaListAndOneExtended) {
  s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_51;
  Ba({0, 1, 2, 3, 4, 5, 6, 7}, 8);
  s_l1s_Gl.nb_ext_meas = 2;
  s_l1s_Gl.ext_meas_list[0] = 100;
  s_l1s_Gl.ext_agc[0] = -70;
  v_l1s_Nb_MonitoringLeft = 7;
  l1s16_42PowerMeasOnBaListOptimized(7);
  const std::vector<Order> o = Given();
  ASSERT_EQ(o.size(), 5u);
  // Windows lie 708 apart from 1144 on: 1144 + 4 * 708 = 3976 is the fifth and last.
  EXPECT_EQ(Starts(o), (std::vector<s16>{1144, 1852, 2560, 3268, 3976}));
  // Code 107 belongs to a BA list measurement and 111 to one on the extended list, which comes
  // last.
  EXPECT_EQ(AllCodes(o), (Codes{107, 107, 107, 107, 111}));
  EXPECT_EQ(o[3].rx.Freq, 515);
  EXPECT_EQ(o[3].rx.Agc, -63);
  EXPECT_EQ(o[3].rx.FreqBand, 4);
  EXPECT_EQ(o[4].rx.Freq, 100);
  EXPECT_EQ(o[4].rx.FreqBand, 2);
  // Only the four BA measurements count against the seven asked: 7 - 4 = 3. The extended one
  // advances ext_index instead.
  EXPECT_EQ(v_l1s_Nb_MonitoringLeft, 3);
  EXPECT_EQ(s_l1s_Gl.ba_index, 4);
  EXPECT_EQ(s_l1s_Gl.ext_index, 1);
  // Without the extended list five fit in the frame.
  s_l1s_Gl.nb_ext_meas = 0;
  l1s16_42PowerMeasOnBaListOptimized(7);
  EXPECT_EQ(Given().size(), 5u);
}

TEST_F(PackIdle, TheLastMeasurementOfAPassCarriesTheWrapCode) {
  for (u8 vl_Mode : {L1S_MODE_PACK_IDLE_51, L1S_MODE_PACK_IDLE_52}) {
    s_l1s_Gl.mode = vl_Mode;
    // Four measurements on three used entries must step over the empty ones and start again:
    // carriers 512, 513, 514, 512. The third carries the wrap code, 108 or 142 by mode, because no
    // used entry follows it, and ba_index ends at 1.
    Ba({0, 1, 2}, 6);  // entries 3 to 5 empty
    l1s16_43ProgramMonitoring(4);
    const std::vector<Order> o = Given();
    ASSERT_EQ(o.size(), 4u);
    const bool vl_51 = vl_Mode == L1S_MODE_PACK_IDLE_51;
    EXPECT_EQ(AllCodes(o), vl_51 ? (Codes{107, 107, 108, 107}) : (Codes{141, 141, 142, 141}));
    EXPECT_EQ(o[3].rx.Freq, 512);
    EXPECT_EQ(s_l1s_Gl.ba_index, 1);
  }
}

TEST_F(PackIdle, AListOfEmptyEntriesOnlyProgramsNothing) {
  s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_51;
  // With no used entry below the maximum, the search for the next one has to end by itself. The
  // second list, with maximum 0, covers the case where there is no index to search at all.
  Ba({}, 8);
  l1s16_43ProgramMonitoring(3);
  Ba({}, 0);
  l1s16_43ProgramMonitoring(3);
  EXPECT_TRUE(Given().empty());
}

TEST_F(PackIdle, BaAndExtendedBatchKeepsToFiveMeasurements) {
  struct Case {
    u8 m, e_req, ext_left;
    u8 n, e;
  };
  // BA and extended requests share five places. Asking 6 and 3 gives 4 and 1, as one place is kept
  // for the extended list; with none left there, ext_left 0, the BA list gets all 5. Requests that
  // fit, such as 2 and 3, are met in full.
  for (Case c : {Case{2, 3, 4, 2, 3}, Case{2, 1, 4, 2, 1}, Case{6, 3, 4, 4, 1}, Case{6, 3, 0, 5, 0},
                 Case{3, 3, 0, 3, 0}}) {
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
    Ba({0, 1, 2, 3, 4, 5, 6}, 7);
    s_l1s_Gl.nb_ext_meas = 4;
    s_l1s_Gl.ext_index = 0;
    v_l1s_Nb_MonitoringLeft = 10;
    v_l1s_Nb_Ext_MonitoringLeft = c.ext_left;
    l1s16_45PwrMeasOnBaandExtListOptim(c.m, c.e_req);
    const std::vector<Order> o = Given();
    ASSERT_EQ(o.size(), u32{c.n} + c.e) << int(c.m);
    for (u32 k = 0; k < o.size(); ++k) EXPECT_EQ(o[k].rx.Start, 1144 + 708 * k);
    // Each list has its own countdown, reduced only by what was programmed for it: 4 BA and 1
    // extended leave 6 and 3.
    EXPECT_EQ(v_l1s_Nb_MonitoringLeft, 10 - c.n);
    EXPECT_EQ(v_l1s_Nb_Ext_MonitoringLeft, c.ext_left - c.e);
  }
}

TEST_F(PackIdle, InterferenceCarrierRotation) {
  // The list is static because ma_list keeps only its address.
  static t_ma_list sl_Pccch{2, 1, {600, 610}};
  struct Case {
    u8 x, N, int_mode;
    bool ext, A;
    u8 next;
  };
  // Index 1 comes up only with nc_mode set, index 2 only with an extended carrier, and N
  // neighbours take the indexes from 3 on. With N = 2, index 4 is the last: the next is 1 if A
  // holds, else 2 with an extended carrier, else 3. With int_mode 1 the neighbours are left out,
  // so 3 goes to 1.
  const Case cases[] = {{1, 0, 0, true, false, 2}, {1, 0, 0, false, true, 1}, {1, 2, 0, false, true, 3},
                        {1, 2, 1, false, true, 1}, {2, 0, 0, true, true, 1},  {2, 0, 0, true, false, 2},
                        {2, 3, 0, true, true, 3},  {3, 2, 0, false, false, 4}, {4, 2, 0, false, true, 1},
                        {4, 2, 0, true, false, 2}, {4, 2, 0, false, false, 3}, {3, 2, 1, true, true, 1}};
  for (const Case& c : cases) {
    t_seq_global& g = s_l1s_Gl;
    g.int_meas.idle_index = c.x;
    g.int_meas.nr_of_ncell_int = c.N;
    g.int_meas.int_mode = c.int_mode;
    g.ext_int_arfcn = c.ext ? 700 : 0xFFFF;
    g.nc_mode = c.A ? 1 : 0;
    g.ma_list[34] = &sl_Pccch;
    l1s16_40SelectNextInterfCarrier();
    EXPECT_EQ(g.int_meas.idle_index, c.next) << int(c.x) << " N " << int(c.N) << " ext " << c.ext << " A " << c.A;
  }
  s_l1s_Gl.ma_list[34] = nullptr;
}

TEST_F(PackIdle, StoppingTheLastInterferenceSetTurnsTheCountdownOff) {
  t_seq_global& g = s_l1s_Gl;
  g.mode = L1S_MODE_PACK_IDLE_52;
  // Index 2 is current, and there is no neighbour, no extended carrier and nc_mode 0, so no set
  // remains to move on to.
  g.int_meas.idle_index = 2;
  g.int_meas.nr_of_ncell_int = 0;
  g.ext_int_arfcn = 0xFFFF;
  g.nc_mode = 0;
  s_l1s_Lo.pack_idle_52.Sleep[7] = 30;
  t_dsp_RxParam p{};
  // Registers one expected result, so that there is something pending when the measurement stops.
  l1s56_17L1sExpect(178, &p);
  l1s16_39CheckStopInterfIdle52(2);
  // 0x7FFF is the value of a countdown that is switched off.
  EXPECT_EQ(s_l1s_Lo.pack_idle_52.Sleep[7], 0x7FFF);
  EXPECT_EQ(g.int_meas.idle_index, 1);
  EXPECT_EQ(*g.rret[0], 178 + 183);  // the pending result is ignored
  // With neighbour sets left the rotation goes on.
  g.int_meas.idle_index = 2;
  g.int_meas.nr_of_ncell_int = 2;
  // Set beforehand so that the check below shows the flag being cleared when the rotation reaches
  // set 3.
  g.int_meas.intf[3].first_meas_done = 1;
  l1s16_39CheckStopInterfIdle52(2);
  EXPECT_EQ(g.int_meas.idle_index, 3);
  EXPECT_EQ(g.int_meas.intf[3].first_meas_done, 0);
}

TEST_F(PackIdle, ResetsMarkTheWindowsUnmeasured) {
  t_seq_global& g = s_l1s_Gl;
  g.ba_indexMax = 3;
  for (s32& v : g.GprsNeighPower) v = -100;
  for (u8& v : g.GprsNbNeighPower) v = 4;
  l1s16_31ResetNcellPower51();
  // Each index owns five places, so indexes 0 to 2 cover 0 to 14, and 15 is the first place of
  // index 3. The marker for an unmeasured place is 2048.
  EXPECT_EQ(g.GprsNeighPower[14], 2048);
  EXPECT_EQ(g.GprsNeighPower[15], -100);  // index 3 is not in use
  EXPECT_EQ(g.GprsNbNeighPower[2], 0);
  EXPECT_EQ(g.GprsNbNeighPower[3], 4);
  g.NbBcchPower = 3;
  l1s16_33ResetBcchPower52();
  EXPECT_EQ(g.BcchPower[4], 2048);
  EXPECT_EQ(g.NbBcchPower, 0);
  g.nb_ext_meas = 5;
  // Entry 31 lies far beyond the five in use; it must be cleared as well, so the reset does not
  // stop at nb_ext_meas.
  g.ext_rxlev[31] = -7;
  l1s16_32ResetExtPower51();
  EXPECT_EQ(g.nb_ext_meas, 0);
  EXPECT_EQ(g.ext_rxlev[31], 0);
}

TEST_F(PackIdle, AReceptionTooEarlyInTheNextFrameSkipsItsFirstFrame) {
  struct Case {
    u8 mode;
    u8 due;  // slot due in the next frame, 255 none
    s16 start;
    u16 q;
    bool skip;
  };
  // A frame is 5000 quarter bits, and the first frame is skipped when fewer than 1250 remain
  // between q and the reception. Start 100 with q 3851 leaves 5100 - 3851 = 1249 and skips; q 3850
  // leaves 1250 and does not. In mode 25, slot 0 starts 1250 later, which moves the limit to q
  // 5000.
  const Case cases[] = {{24, 1, 0, 100, true},     {24, 0, 0, 100, true},      {24, 2, 100, 3851, true},
                        {24, 2, 100, 3850, false}, {24, 2, 4000, 3851, false}, {24, 255, 0, 4000, false},
                        {25, 1, 0, 100, true},     {25, 7, 0, 100, true},      {25, 0, 0, 3751 + 1250, true},
                        {25, 0, 0, 3750 + 1250, false}};
  for (const Case& c : cases) {
    s_l1s_Gl.mode = c.mode;
    s_l1s_Gl.SleepCounter = 40;
    s16* pl_Sleep = c.mode == 24 ? s_l1s_Lo.idle.Sleep : s_l1s_Lo.pack_idle_52.Sleep;
    for (u8 k = 0; k < L1S_NB_SLEEP; ++k) pl_Sleep[k] = 0x7FFF;
    if (c.mode == 24) {
      s_l1s_Lo.idle.OldSleepCounter = 50;  // 10 frames gone
      s_l1s_Lo.idle.skip_first_frame = 0;
    } else {
      s_l1s_Lo.pack_idle_52.OldSleepCounter = 50;
      s_l1s_Lo.pack_idle_52.skip_first_frame = 0;
      s_l1s_Lo.pack_idle_52.pbcch_ts = 3;
      s_l1s_Lo.pack_idle_52.pccch_ts = 1;  // the PBCCH 1250 quarter bits in
    }
    // The countdown is relative to OldSleepCounter: 50 - 40 = 10 frames have gone, so 11 leaves 1,
    // the next frame.
    if (c.due != 255) pl_Sleep[c.due] = 11;
    s_l1s_Cbch.Start = c.start;
    l1s16_34CheckRxOverlap(c.q);
    const u8 vl_Skip = c.mode == 24 ? s_l1s_Lo.idle.skip_first_frame : s_l1s_Lo.pack_idle_52.skip_first_frame;
    EXPECT_EQ(vl_Skip, c.skip ? 1 : 0) << int(c.mode) << " slot " << int(c.due) << " q " << c.q;
  }
  // L1S_MODE_IDLE is neither of the two modes above and must leave a blocking report.
  s_l1s_Gl.mode = L1S_MODE_IDLE;
  l1s16_34CheckRxOverlap(0);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x13102200));
}

TEST_F(PackIdle, TheNextFramesCarrierLeavesTheFrameCounters) {
  static t_ma_list sl_List{5, 7, {512, 520, 530, 540, 550}};
  // The step after 42431 = 32 * 1326 - 1 changes t1, and the last frame of the hyperframe is
  // followed by frame 0. A calculation for the next frame has to carry in both cases, then put the
  // counters back.
  for (s32 vl_Fn : {1000, 42431, L1_HYPERFRAME - 1}) {
    At(vl_Fn);
    const u16 t1 = s_l1s_Gl.t1;
    const u16 vl_Next = l1s16_29CalcArfcnNextFrame(&sl_List, 0x102, 0x305);
    EXPECT_EQ(s_l1s_Gl.fn, vl_Fn);
    EXPECT_EQ(s_l1s_Gl.t1, t1);
    At(vl_Fn + 1 == L1_HYPERFRAME ? 0 : vl_Fn + 1);
    // The reference is the ordinary calculation made in the next frame itself. It gets 2 and 5
    // where the call above got 0x102 and 0x305, so only the low byte of each argument may count.
    EXPECT_EQ(vl_Next, l1s66_19CalcArfcn(&sl_List, 2, 5)) << vl_Fn;
  }
}

}  // namespace
