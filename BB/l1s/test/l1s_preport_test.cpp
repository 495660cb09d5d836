// Packet measurement reports: levels from the sample windows, what each
// report lists, I_LEVEL, the time reference and the countdown carried
// across packet modes.
#include <gtest/gtest.h>

#include "l1s.h"
#include "l1stest.h"

namespace {

// Building a report also consumes the samples it used, so two calls of Packet or Nc in a row can
// give different results. Tests rely on this, and a window must be filled again before each report
// that needs it.
class PackReport : public l1test::L1Test {
 protected:
  void SetUp() override {
    L1Test::SetUp();
    l1s7_0InitGlobal();
    s_l1s_Lo = {};
    s_l1s_Gl.mode = L1S_MODE_PACK_IDLE_52;
    // 208 is the short report period, the one with which the time reference alternates; tests that
    // need the long one overwrite it.
    s_l1s_Lo.pack_idle_52.Periode[L1S_SLOT_REPORT] = 208;
    Serving({});
    for (s32& v : s_l1s_Gl.GprsNeighPower) v = L1S_EMPTY_SAMPLE;
  }
  // Serving window: the samples, the other slots unmeasured.
  static void Serving(std::initializer_list<s16> pp_Samples) {
    t_seq_global& g = s_l1s_Gl;
    // Places beyond the given samples must hold the empty marker, not values left from an earlier
    // window.
    for (s16& v : g.BcchPower) v = L1S_EMPTY_SAMPLE;
    u8 i = 0;
    for (s16 v : pp_Samples) g.BcchPower[i++] = v;
    g.NbBcchPower = i;
  }
  // Fills the five places that belong to index i, so at most five samples fit. It leaves ba_length
  // alone; the test has to set that to the number of used entries.
  static void Neighbour(u8 i, u16 vp_Arfcn, std::initializer_list<s32> pp_Samples) {
    t_seq_global& g = s_l1s_Gl;
    g.BaFreq[i] = vp_Arfcn;
    u8 k = 0;
    for (s32 v : pp_Samples) g.GprsNeighPower[5 * i + k++] = v;
    g.GprsNbNeighPower[i] = k;
  }
  static t_pack_meas_ind Packet() {
    t_pack_meas_ind m{};
    l1s18_2TreatPackMeasures(&m);
    return m;
  }
  static t_pack_nc12_meas_ind Nc() {
    t_pack_nc12_meas_ind m{};
    l1s18_0TreatPackNc12Measures(&m);
    return m;
  }
};

TEST_F(PackReport, ServingLevelFromTheWindow) {
  struct Case {
    std::vector<s16> samples;
    s16 level;
  };
  // An empty window gives 510, the value for no level. The fourth case averages to -150.25 and is
  // reported as -150.
  const Case cases[] = {{{}, 510}, {{-200, -204}, -202}, {{-100}, -100}, {{-150, -150, -150, -151}, -150},
                        {{-90, -91, -92, -93, -94}, -92}, {{-250, -250}, -250}};
  for (const Case& c : cases) {
    t_seq_global& g = s_l1s_Gl;
    for (s16& v : g.BcchPower) v = L1S_EMPTY_SAMPLE;
    for (u8 i = 0; i < c.samples.size(); ++i) g.BcchPower[i] = c.samples[i];
    g.NbBcchPower = static_cast<u8>(c.samples.size());
    EXPECT_EQ(Packet().packet_meas.rxlev_serving_cell, c.level) << c.samples.size();
    EXPECT_EQ(g.NbBcchPower, 0);
  }
}

TEST_F(PackReport, MoreThanFiveSamplesAverageAndRestartAsOne) {
  t_seq_global& g = s_l1s_Gl;
  // Past five samples the places hold sums: the sixth and seventh went onto places 0 and 1, so
  // these hold -400. Each place has to be divided by its own number of samples, 2, 2, 1, 1, 1,
  // before the average is taken.
  const s16 al_Sums[5] = {-400, -400, -200, -200, -200};  // seven samples of -200
  for (u8 i = 0; i < 5; ++i) g.BcchPower[i] = al_Sums[i];
  g.NbBcchPower = 7;
  EXPECT_EQ(Packet().packet_meas.rxlev_serving_cell, -200);
  // The places are left holding their averages, so that later samples build on one value per place
  // and not on the old sums.
  for (s16 v : g.BcchPower) EXPECT_EQ(v, -200);
  Neighbour(0, 600, {-300, -300, -300, -300, -300});
  // Ten samples are two for each place, so -300 becomes -150, both in the report and in the place
  // itself.
  g.GprsNbNeighPower[0] = 10;
  g.ba_length = 1;
  EXPECT_EQ(Packet().packet_meas.rxlev[0], -150);
  EXPECT_EQ(g.GprsNeighPower[4], -150);
}

TEST_F(PackReport, NeighbourLevelsRoundNegativeAveragesToNearest) {
  struct Case {
    std::vector<s32> samples;
    s16 level;
  };
  // A half goes up, towards zero: -100.5 gives -100 and -101.5 gives -101. Otherwise the nearest
  // value is taken: -100.67 gives -101, -100.25 gives -100, and -503 / 5 = -100.6 gives -101.
  const Case cases[] = {{{}, 510},
                        {{-101}, -101},
                        {{-101, -100}, -100},
                        {{-101, -102}, -101},
                        {{-100, -100, -101}, -100},
                        {{-100, -101, -101}, -101},
                        {{-100, -100, -100, -101}, -100},
                        {{-100, -100, -101, -101, -101}, -101}};
  for (const Case& c : cases) {
    for (s32& v : s_l1s_Gl.GprsNeighPower) v = L1S_EMPTY_SAMPLE;
    s_l1s_Gl.ba_length = 1;
    for (u16& f : s_l1s_Gl.BaFreq) f = 0xFFFF;
    s_l1s_Gl.BaFreq[0] = 600;
    u8 k = 0;
    for (s32 v : c.samples) s_l1s_Gl.GprsNeighPower[k++] = v;
    s_l1s_Gl.GprsNbNeighPower[0] = k;
    EXPECT_EQ(Packet().packet_meas.rxlev[0], c.level) << c.samples.size();
    EXPECT_EQ(s_l1s_Gl.GprsNbNeighPower[0], 0);
  }
}

TEST_F(PackReport, PacketReportPacksTheBaSlotsTheNcReportKeepsThemInPlace) {
  t_seq_global& g = s_l1s_Gl;
  // Two entries are in use, but at indexes 1 and 4, so ba_length is no bound for the index; a loop
  // that stopped at 2 would miss carrier 610.
  g.ba_length = 2;
  Neighbour(1, 600, {-150});
  Neighbour(4, 610, {-160, -160});
  const t_pack_meas_ind p = Packet();
  EXPECT_EQ(p.packet_meas.nr_of_neighbour_cell, 2);
  EXPECT_EQ(p.packet_meas.arfcn[0], 600);
  EXPECT_EQ(p.packet_meas.rxlev[0], -150);
  EXPECT_EQ(p.packet_meas.arfcn[1], 610);
  EXPECT_EQ(p.packet_meas.rxlev[1], -160);
  // The NC report has its own sums and counts, which the packet report before it did not use up:
  // -300 over 2 samples is -150.
  g.NcPower[1] = -300;
  g.NbNcPower[1] = 2;
  g.NcPower[4] = -161;
  g.NbNcPower[4] = 1;
  const t_pack_nc12_meas_ind n = Nc();
  EXPECT_EQ(n.nc_meas.nr_of_neighbour_cell_rxlev, 2);
  // Unused index 0 keeps its place in the NC report, with 0xFFFF as both level and carrier.
  EXPECT_EQ(n.nc_meas.rxlev[0], static_cast<s16>(0xFFFF));
  EXPECT_EQ(n.nc_meas.arfcn[0], 0xFFFF);
  EXPECT_EQ(n.nc_meas.rxlev[1], -150);
  EXPECT_EQ(n.nc_meas.arfcn[1], 600);
  EXPECT_EQ(n.nc_meas.rxlev[4], -161);
  EXPECT_EQ(n.nc_meas.arfcn[4], 610);
  // Sum and count are cleared once reported, so the next NC report covers only new samples.
  EXPECT_EQ(g.NbNcPower[1], 0);
  EXPECT_EQ(g.NcPower[4], 0);
}

TEST_F(PackReport, InTransferWithoutServingSampleTheServingCarrierSlotStandsIn) {
  t_seq_global& g = s_l1s_Gl;
  g.mode = L1S_MODE_TRANSFER;
  // The serving carrier is also entry 1 of the BA list, which is what lets that entry's level and
  // gain replace the missing serving ones.
  g.c0_arfcn = 610;
  g.ba_length = 2;
  Neighbour(0, 600, {-150});
  Neighbour(1, 610, {-170});
  g.BaAgc[1] = -88;
  EXPECT_EQ(Packet().packet_meas.rxlev_serving_cell, -170);
  // The gain goes over together with the level: c0_agc takes the value of BaAgc[1].
  EXPECT_EQ(g.c0_agc, -88);
  // The NC report: the slot's quotient, or 255 without samples.
  g.NcPower[1] = -342;
  g.NbNcPower[1] = 2;
  EXPECT_EQ(Nc().nc_meas.rxlev_serving_cell, -171);
  // The call before used up the two samples, -342 / 2 = -171, so this one finds the entry on the
  // serving carrier but no count, and gives 255.
  EXPECT_EQ(Nc().nc_meas.rxlev_serving_cell, 255);
  // No slot on the serving carrier: no level.
  g.c0_arfcn = 700;
  EXPECT_EQ(Packet().packet_meas.rxlev_serving_cell, 510);
  EXPECT_EQ(Nc().nc_meas.rxlev_serving_cell, 510);
}

TEST_F(PackReport, ILevel) {
  struct Case {
    s16 a, b, level;
  };
  // The level is (b - a) / 4, cut to a whole number and held within 0 to 15: 7 gives 1, 63 gives
  // 15, 64 would give 16 and is held at 15. A negative difference gives 0.
  for (Case c : {Case{0, -1, 0}, Case{0, -4, 0}, Case{0, 0, 0}, Case{0, 7, 1}, Case{0, 63, 15}, Case{0, 64, 15},
                 Case{-40, 0, 10}, Case{-220, 100, 15}, Case{100, -220, 0}})
    EXPECT_EQ(l1s18_3CalcILevel(c.a, c.b), c.level) << c.a << " " << c.b;
}

TEST_F(PackReport, NcInterferenceOnlyOnTheFiftyTwoMultiframeOnceSettled) {
  t_seq_global& g = s_l1s_Gl;
  g.first_slot = 2;
  g.int_meas.n_avg_i = 4;
  g.int_meas.intf[1].iteration_index = 4;
  // gamma is indexed by timeslot, here first_slot. The level is (-120 + 160) / 4 = 10.
  g.int_meas.intf[1].gamma[2] = 60;  // -160
  g.c_algo.cn = 100;                 // -120
  EXPECT_EQ(Nc().nc_meas.int_level_serving_cell, 10);
  // Three iterations are fewer than n_avg_i = 4, so the value is not settled and 0x7FFF is
  // reported in its place.
  g.int_meas.intf[1].iteration_index = 3;
  EXPECT_EQ(Nc().nc_meas.int_level_serving_cell, 0x7FFF);
  g.int_meas.intf[1].iteration_index = 4;
  // The set is settled again here, so only the mode can be the reason for 0x7FFF.
  for (u8 m : {24, 34}) {
    g.mode = m;
    EXPECT_EQ(Nc().nc_meas.int_level_serving_cell, 0x7FFF) << int(m);
  }
}

TEST_F(PackReport, ExtendedReportUsesTheListOnce) {
  t_seq_global& g = s_l1s_Gl;
  g.nb_ext_meas = 3;
  g.ext_rxlev[0] = -300;
  g.nr_ext_rxlev[0] = 3;
  g.ext_rxlev[2] = -77;
  g.nr_ext_rxlev[2] = 0;  // a sum without a count gives no level
  g.int_meas.intf[2].gamma[5] = 60;
  g.c_algo.cn = 100;
  g.ext_int_arfcn = 800;
  // The order matters: mode 24 runs first and uses up the levels but leaves the interference
  // carrier, which mode 25 then reports and clears.
  for (u8 m : {24, 25}) {
    g.mode = m;
    // The report sets the length to 0, so it is restored for the second pass; the levels are not,
    // which is why entry 0 is used up by then.
    g.nb_ext_meas = 3;
    t_pack_ext_meas_ind e{};
    l1s18_1TreatPackExtMeasures(&e);
    // The count is the length of the list, including entries without a level.
    EXPECT_EQ(e.ext_meas.nr_neighbour_cells_rxlev, 3);
    EXPECT_EQ(g.nb_ext_meas, 0);
    if (m == 24) {
      EXPECT_EQ(e.ext_meas.rxlev[0], -100);
      EXPECT_EQ(g.ext_rxlev[0], 0);
      for (u16 v : e.ext_meas.int_meas) EXPECT_EQ(v, 0x7FFF);
      EXPECT_EQ(g.ext_int_arfcn, 800);
    } else {
      EXPECT_EQ(e.ext_meas.rxlev[0], static_cast<s16>(0xFFFF));  // used up
      // Timeslot 5 has gamma 60 against cn 100, again (-120 + 160) / 4 = 10; timeslot 4 was given
      // no gamma and reads 0x7FFF.
      EXPECT_EQ(e.ext_meas.int_meas[5], 10);
      EXPECT_EQ(e.ext_meas.int_meas[4], 0x7FFF);
      EXPECT_EQ(g.ext_int_arfcn, 0xFFFF);
    }
    EXPECT_EQ(e.ext_meas.rxlev[2], static_cast<s16>(0xFFFF));
  }
}

TEST_F(PackReport, TimeReferenceAlternatesOnlyWithTheShortPeriod) {
  t_seq_global& g = s_l1s_Gl;
  g.time_reference = 0;
  EXPECT_EQ(Packet().time_reference, 1);
  EXPECT_EQ(Packet().time_reference, 0);
  // With the long period the report carries 1 both times and the stored reference stays 0, so it
  // is not toggled.
  s_l1s_Lo.pack_idle_52.Periode[L1S_SLOT_REPORT] = 416;
  EXPECT_EQ(Packet().time_reference, 1);
  EXPECT_EQ(Packet().time_reference, 1);
  EXPECT_EQ(g.time_reference, 0);
  g.mode = L1S_MODE_PACK_IDLE_51;
  s_l1s_Lo.idle.Periode[L1S_SLOT_REPORT] = 204;
  EXPECT_EQ(Packet().time_reference, 1);
  g.mode = L1S_MODE_TRANSFER;
  EXPECT_EQ(Packet().time_reference, 0);
}

TEST_F(PackReport, CountdownAcrossPacketModes) {
  t_seq_global& g = s_l1s_Gl;
  g.fn = 100000;
  g.SleepCounter = 10;
  s_l1s_Lo.pack_idle_52.Sleep[L1S_SLOT_REPORT] = 250;
  // 20 - 10 = 10 frames have gone since the countdown was set, so 250 leaves 240.
  s_l1s_Lo.pack_idle_52.OldSleepCounter = 20;  // 240 to go
  l1s18_4ContMeasure(25, 24);
  // The remaining time is stretched to the third frame of a 51 multiframe: 100240 % 51 = 25, so
  // the countdown is 53 - 25 + 240 = 268, and 100268 % 51 = 2.
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[L1S_SLOT_REPORT], 53 - (100240 % 51) + 240);

  s_l1s_Lo.idle.Sleep[L1S_SLOT_REPORT] = 250;
  s_l1s_Lo.idle.OldSleepCounter = 20;
  l1s18_4ContMeasure(24, 25);
  // Towards mode 25 the target is frame 1 of a 52 multiframe: 100240 % 52 = 36, so 53 - 36 = 17 is
  // added to 240.
  EXPECT_EQ(s_l1s_Lo.pack_idle_52.Sleep[L1S_SLOT_REPORT], 257);

  s_l1s_Lo.tran.SleepMeas = 3;
  l1s18_4ContMeasure(34, 24);
  // From transfer the report again lands on frame 2 of the 51 multiframe: 100115 % 51 = 2.
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[L1S_SLOT_REPORT], 115);

  l1s18_4ContMeasure(2, 34);
  EXPECT_EQ(s_l1s_Lo.tran.SleepMeas, 8);
  // A value other than the 8 set just before shows that going from 36 to 34 keeps the running
  // countdown.
  s_l1s_Lo.tran.SleepMeas = 5;
  l1s18_4ContMeasure(36, 34);
  EXPECT_EQ(s_l1s_Lo.tran.SleepMeas, 5);

  s_l1s_Lo.idle.Sleep[L1S_SLOT_REPORT] = 77;
  l1s18_4ContMeasure(30, 24);
  EXPECT_EQ(s_l1s_Lo.idle.Sleep[L1S_SLOT_REPORT], 77);

  // From an access mode the schedule's counters restart.
  s_l1s_Lo.pack_idle_52.Sleep[L1S_SLOT_REPORT] = 52;
  s_l1s_Lo.pack_idle_52.Periode[L1S_SLOT_REPORT] = 416;
  // Set to 1, with SleepCounter still at 10 from above, so that both resets can be seen.
  g.time_reference = 1;
  l1s18_4ContMeasure(33, 34);
  EXPECT_EQ(s_l1s_Lo.tran.SleepMeas, 3);
  EXPECT_EQ(g.SleepCounter, 0);
  EXPECT_EQ(g.time_reference, 0);
}

}  // namespace
