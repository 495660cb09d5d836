// Power campaigns: band tables, gain search, measuring passes and the
// averaged levels reported to RR.
#include <gtest/gtest.h>

#include "l1ascript.h"

namespace {

using l1atest::ScriptTest;

// Level of a carrier in half dB as the scripted radio measures it.
s16 LevelOf(u16 arfcn) { return static_cast<s16>(-230 + (arfcn & 0x7FF) % 150); }

// Runs power campaigns against the scripted radio. Start puts the request and takes the campaign
// through the null mode, Measure answers its chunks and gathers the indication, and Expected
// recomputes the level that RR should see.
class Power : public ScriptTest {
 protected:
  struct Run {
    u32 chunks = 0;
    u32 frames = 0;  // from the first chunk to the last
    std::vector<u16> sizes;
    std::vector<Measure_t> meas;  // of the indication, up to its end marker
    bool indicated = false;
  };
  // Answers the campaign's chunks until the indication (or vp_Max chunks).
  Run Measure(u32 vp_Max = 400, u16 vp_Error = 0) {
    Run r;
    u16 first = 0, last = 0;
    // The limit on chunks keeps a campaign that never ends from hanging the test.
    while (r.chunks < vp_Max && Waiting(L1S_Q_NCELL)) {
      const t_req o = Take(L1S_Q_NCELL);
      EXPECT_EQ(o.s_Header.s_FsmHeader.v_OperationType, MP_power_req);
      const u16 at = o.power_req.exec_time.tdma_frame;
      if (r.chunks == 0) first = at;
      last = at;
      At(at);
      ++r.chunks;
      r.sizes.push_back(o.power_req.NbFreq);
      // The chunk is already counted and its size stored, so the error answers the second chunk
      // and sizes[2] is the size of what follows it.
      if (vp_Error && r.chunks == 2) {
        t_l1s_Msg* e = Report(MP_error_ind, o);
        e->error_ind.error = vp_Error;
        Send(e);
        continue;
      }
      t_l1s_Msg* m = Report(MP_power_cnf, o);
      // Levels go back in the order of the request's carriers and do not depend on the gain asked
      // for.
      for (u8 i = 0; i < o.power_req.NbFreq; ++i) m->power_cnf.rxlev[i] = LevelOf(o.power_req.agc_arfcn[i].arfcn);
      Send(m);
    }
    // Adding L1_FN_MOD first keeps the difference positive when the frame number wraps: from
    // L1_FN_MOD - 20 to 10 gives 30.
    r.frames = (last + L1_FN_MOD - first) % L1_FN_MOD;
    for (const auto& s : Sent()) {
      if (s.op != PH_POWER_IND) continue;
      r.indicated = true;
      const Msg_t* m = reinterpret_cast<const Msg_t*>(s.bytes.data());
      // A full list may have no end marker, so the array size bounds the loop as well.
      for (u16 i = 0; i < PH_POWER_ENTRIES && m->Body.Ph_PowerInd.Meas[i].Arfcn != 0xFFFF; ++i)
        r.meas.push_back(m->Body.Ph_PowerInd.Meas[i]);
    }
    return r;
  }
  // A full campaign from the null mode.
  void Start(const Ph_PowerReq_t& req) {
    // Needs a request that makes layer 1 order a mode change. A short campaign while camped orders
    // none and is sent without Start.
    SendReq(PH_POWER_REQ, req);
    Confirm(Take(L1S_Q_MODE));
  }
  // A sum of half dB levels becomes dBm, so d is twice the number of samples and o, half of d,
  // rounds to the nearest. The gain search's own level is one sample: five passes give 6, one pass
  // gives 2. Carrier 885 has level -95: (6 * -95 - 6) / 12 = -48 dBm, reported as 62.
  static u8 Expected(u16 arfcn, s32 d, s32 o, s32 samples) {
    const s32 dbm = (samples * LevelOf(arfcn) - o) / d;
    return static_cast<u8>(dbm <= -110 ? 0 : dbm >= -47 ? 63 : dbm + 110);
  }
};

TEST_F(Power, BandTables) {
  struct Case {
    u8 bands;
    u16 carriers;
    u8 schedule, attempts, freq_band;
    std::vector<std::pair<u16, u16>> entries;  // index, carrier
  };
  const Case cases[] = {
      {6, 548, 11, 15, 6, {{0, 0}, {124, 124}, {125, 975}, {173, 1023}, {174, 512}, {547, 885}}},
      {1, 124, 13, 5, 1, {{0, 1}, {123, 124}}},
      {4, 374, 12, 10, 4, {{0, 512}}},
      {8, 299, 12, 10, 8, {{0, 0x8200}, {298, 0x832A}}},
      {24, 423, 11, 15, 24, {{0, 128}, {123, 251}, {124, 0x8200}}},
      {16 | 4, 124, 13, 5, 16, {{0, 128}}},  // the 850/1900 group first
  };
  for (const Case& c : cases) {
    // l1a5_1InitSeqPow takes no argument and finds the request through p_l1a_PhPowerReq, so it
    // must be kept there before the call.
    Msg_t* m = NewReq(PH_POWER_REQ, Ph_PowerReq_t{0, c.bands, 0, {}});
    l1a_Keep(&p_l1a_PhPowerReq, m);
    RtkReleaseMemory(m);
    // s_band_feature is global and outlives a case, so each one is set back to the first band
    // group.
    s_band_feature.NrPwrLastBand = 0;
    ASSERT_TRUE(l1a5_1InitSeqPow()) << int(c.bands);
    EXPECT_EQ(s_band_feature.NbFreqAllBand, c.carriers) << int(c.bands);
    // A chunk holds at most 185 carriers; longer tables are measured in several.
    EXPECT_EQ(s_band_feature.NbFreq, std::min<u16>(c.carriers, 185));
    EXPECT_EQ(s_band_feature.Schedule, c.schedule) << int(c.bands);
    EXPECT_EQ(s_band_feature.MaxAgcAttempts, c.attempts) << int(c.bands);
    EXPECT_EQ(s_band_feature.FreqBand, c.freq_band);
    for (auto [i, arfcn] : c.entries) EXPECT_EQ(s_l1a_TabAgcArfcn[i].arfcn, arfcn) << int(c.bands) << " " << i;
    EXPECT_EQ(s_l1a_TabAgcArfcn[0].agc, -192);
    EXPECT_EQ(a_l1a_TabPower[0], 0);
  }
  // More than 548 carriers, or a list longer than the request holds: refused.
  for (auto [req, code] : {std::pair{Ph_PowerReq_t{0, 16 | 2 | 4, 0, {}}, 0x1B050100u},
                           std::pair{Ph_PowerReq_t{0, 0, 34, {}}, 0x1B050101u}}) {
    // Without this, a report from the previous request could satisfy the check below.
    din3_GdClearReports();
    Msg_t* m = NewReq(PH_POWER_REQ, req);
    l1a_Keep(&p_l1a_PhPowerReq, m);
    RtkReleaseMemory(m);
    EXPECT_FALSE(l1a5_1InitSeqPow());
    EXPECT_TRUE(HasGd(1, code));
  }
  l1a_Forget(&p_l1a_PhPowerReq);
}

TEST_F(Power, TheGainFitsWithin28DbBelowIt) {
  Msg_t* m = NewReq(PH_POWER_REQ, Ph_PowerReq_t{0, 0, 4, {1, 2, 3, 4}});
  l1a_Keep(&p_l1a_PhPowerReq, m);
  RtkReleaseMemory(m);
  s_band_feature.NrPwrLastBand = 0;
  ASSERT_TRUE(l1a5_1InitSeqPow());
  // Gain -192: fits for -247 to -193.
  const s16 levels[] = {-247, -248, -192, -193};
  // False means that some carriers must be measured again, true that each has a gain that fits.
  EXPECT_FALSE(l1a5_9AgcSearchCnf(levels));
  EXPECT_EQ(a_l1a_TabPower[0], -220);  // stored within -220..100
  EXPECT_EQ(a_l1a_TabPower[1], 0);
  EXPECT_EQ(a_l1a_TabPower[2], 0);
  EXPECT_EQ(a_l1a_TabPower[3], -193);
  // The next gain is the measurement plus 28 half dB: -248 gives -220, -192 gives -164.
  EXPECT_EQ(s_l1a_TabAgcArfcn[1].agc, -220);
  EXPECT_EQ(s_l1a_TabAgcArfcn[2].agc, -164);  // 14 dB above the measurement
  EXPECT_EQ(s_band_feature.NbFreq, 2);
  // Only the two that did not fit are measured again; at the lowest gain
  // nothing fits.
  const s16 again[] = {-240, -170};
  // The answer holds the remaining carriers in table order, so -240 belongs to index 1 and -170 to
  // index 2. At gain -164 the window is -219 to -193 + 28, that is -165, and -170 fits.
  EXPECT_FALSE(l1a5_9AgcSearchCnf(again));
  EXPECT_EQ(a_l1a_TabPower[1], 0);
  EXPECT_EQ(a_l1a_TabPower[2], -170);
  EXPECT_EQ(s_l1a_TabAgcArfcn[1].agc, -212);
  const s16 last[] = {-215};
  EXPECT_TRUE(l1a5_9AgcSearchCnf(last));
  EXPECT_EQ(a_l1a_TabPower[1], -215);
  // The end of the search restores the whole list from its start for the measuring passes.
  EXPECT_EQ(s_band_feature.NbFreq, 4);
  EXPECT_EQ(s_band_feature.TabOffset, 0);
  l1a_Forget(&p_l1a_PhPowerReq);
}

TEST_F(Power, AFullCampaignOverTwoBandsMeasures548Carriers) {
  Start(Ph_PowerReq_t{0, PH_BAND_E900 | PH_BAND_DCS, 0, {}});
  const Run r = Measure();
  ASSERT_TRUE(r.indicated);
  ASSERT_EQ(r.meas.size(), 548u);
  for (u16 s : r.sizes) EXPECT_LE(s, 185);
  // The gain search, then five passes of three chunks.
  ASSERT_GT(r.sizes.size(), 15u);
  // The number of search chunks depends on the levels, so the passes are counted from the end.
  const std::vector<u16> passes(r.sizes.end() - 15, r.sizes.end());
  for (u32 p = 0; p < 5; ++p)
    EXPECT_EQ(std::vector<u16>(passes.begin() + 3 * p, passes.begin() + 3 * p + 3), (std::vector<u16>{185, 185, 178}));
  for (u16 i : {0, 100, 200, 547}) {
    EXPECT_EQ(r.meas[i].Arfcn, s_l1a_TabAgcArfcn[i].arfcn);
    EXPECT_EQ(r.meas[i].RxLev, Expected(r.meas[i].Arfcn, 12, 6, 6)) << i;
  }
  // Once RR has the indication, the campaign, its request and its entry in the cell list must all
  // be gone.
  EXPECT_EQ(p_l1a_PowCamp, nullptr);
  EXPECT_EQ(p_l1a_PhPowerReq, nullptr);
  EXPECT_EQ(l1a2_42FindCellNear(&s_l1a_SyncCellList, L1A_CAMPAIGN_CELL), nullptr);
  EXPECT_EQ(GdCount(), 0u);
  // The duration is recorded for information; no limit is checked.
  RecordProperty("frames", static_cast<int>(r.frames));
}

TEST_F(Power, AShortCampaignWhileCampedAndAnExplicitList) {
  Camp(62, 0x2D, 500, 1200);
  SendReq(PH_POWER_REQ, Ph_PowerReq_t{2, PH_BAND_P900, 0, {}});
  EXPECT_FALSE(Waiting(L1S_Q_MODE));  // no null mode
  Run r = Measure();
  ASSERT_TRUE(r.indicated);
  ASSERT_EQ(r.meas.size(), 124u);
  EXPECT_EQ(r.sizes.back(), 124);  // one pass after the gain search
  for (u16 i : {0, 50, 123}) EXPECT_EQ(r.meas[i].RxLev, Expected(r.meas[i].Arfcn, 4, 2, 2)) << i;
  EXPECT_EQ(v_l1a_Mode, L1A_I);

  Ph_PowerReq_t req{0, 0, 33, {}};
  // 33 carriers fill BaArfcn completely; BandTables shows 34 refused.
  for (u16 i = 0; i < 33; ++i) req.BaArfcn[i] = static_cast<u16>(512 + 3 * i);
  Start(req);
  r = Measure();
  ASSERT_TRUE(r.indicated);
  ASSERT_EQ(r.meas.size(), 33u);  // then the end marker
  for (u16 i = 0; i < 33; ++i) {
    EXPECT_EQ(r.meas[i].Arfcn, req.BaArfcn[i]);
    EXPECT_EQ(r.meas[i].RxLev, Expected(req.BaArfcn[i], 12, 6, 6)) << i;
  }
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Power, LateChunksArePlannedAgainAndModeChangesDropTheCampaign) {
  Start(Ph_PowerReq_t{0, PH_BAND_P900, 0, {}});
  const Run late = Measure(3, L1_ERR_LATE);
  ASSERT_EQ(late.sizes.size(), 3u);
  // At the first gain of -192 carriers 1 to 37 (levels -229 to -193) fit, which leaves 87. The
  // late chunk and its repeat therefore both have 87 carriers, against 124 in the first.
  EXPECT_EQ(late.sizes[1], late.sizes[2]);  // the same chunk again
  EXPECT_FALSE(late.indicated);
  // Camping drops it without a word to RR.
  PostModeOrder(MP_mode_idle_req);
  l1s9_1SendCnfMsg(MP_mode_idle_cnf);
  EXPECT_EQ(p_l1a_PowCamp, nullptr);
  EXPECT_EQ(p_l1a_PhPowerReq, nullptr);
  EXPECT_EQ(l1a2_42FindCellNear(&s_l1a_SyncCellList, L1A_CAMPAIGN_CELL), nullptr);
  for (const auto& s : Sent()) EXPECT_NE(s.op, PH_POWER_IND);
}

TEST_F(Power, TheSecondBandGroupHasTablesOfItsOwn) {
  Start(Ph_PowerReq_t{0, PH_BAND_850 | PH_BAND_DCS, 0, {}});
  const Run r = Measure();
  ASSERT_TRUE(r.indicated);
  // The indication reports the last group: DCS 1800.
  ASSERT_EQ(r.meas.size(), 374u);
  EXPECT_EQ(r.meas[0].Arfcn, 512);
  EXPECT_EQ(r.meas[373].Arfcn, 885);
  EXPECT_EQ(r.meas[373].RxLev, Expected(885, 12, 6, 6));
  // The first group's table is left as measured.
  EXPECT_EQ(s_l1a_TabAgcArfcn[0].arfcn, 128);
  // The second group's table starts at index 548, behind the room for the largest first group, so
  // neither overwrites the other.
  EXPECT_EQ(s_l1a_TabAgcArfcn[548].arfcn, 512);
  EXPECT_EQ(s_l1a_TabAgcArfcn[548 + 373].arfcn, 885);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Power, ALockedCellIsTheOnlyOneHeard) {
  v_l1a_LockedCell = 5;
  Start(Ph_PowerReq_t{0, PH_BAND_P900, 0, {}});
  const Run r = Measure();
  // Cleared before the first ASSERT, which would leave the test and let the lock leak into later
  // ones.
  v_l1a_LockedCell = 0;
  ASSERT_EQ(r.meas.size(), 124u);
  EXPECT_EQ(r.meas[0].Arfcn, 5);
  // Not a measured value: carrier 5 has level -225, which would be reported as 0.
  EXPECT_EQ(r.meas[0].RxLev, 60);
  // The locked carrier moves to the front and carrier 4 shifts from index 3 to 4, the place
  // carrier 5 had.
  EXPECT_EQ(r.meas[4].Arfcn, 4);
  EXPECT_EQ(r.meas[5].Arfcn, 0);
  EXPECT_EQ(r.meas[5].RxLev, 0);
}

TEST_F(Power, ALockOnNoCarrierOfABandIsNoLock) {
  v_l1a_LockedCell = 2000;
  Start(Ph_PowerReq_t{0, PH_BAND_P900, 0, {}});
  const Run r = Measure();
  v_l1a_LockedCell = 0;
  ASSERT_EQ(r.meas.size(), 124u);
  for (const Measure_t& m : r.meas) EXPECT_NE(m.Arfcn, 2000);
  // With a lock in force this entry would be carrier 0, as in the test above.
  EXPECT_EQ(r.meas[5].Arfcn, 6);  // the band's carriers as measured
}

}  // namespace
