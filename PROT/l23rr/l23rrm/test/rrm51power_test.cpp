// The power-level list: entries of every band, campaign levels and delays,
// the next carrier to examine, the bands from the band capability, and
// output powers.
#include <cstring>

#include "hfda.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

class Power : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    rrm60_22Init();
    ClearCells();
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS | RRM_BAND_PCS | RRM_BAND_850;
  }
  static u8& Entry(T_radio_freq_no a) {
    T_radio_freq_no i = a;
    const u8 b = rrm51_38ValidateArfcn(&i);
    T_PowerLevelList& l = a_rrm_PowerLevelList;
    return b == 2 ? l.rxlev_GSM900[i] : b == 4 ? l.rxlev_GSM1800[i] : b == 8 ? l.rxlev_GSM1900[i] : l.rxlev_GSM850[i];
  }
  // One campaign: every (ARFCN, level) pair with source 3.
  static void Campaign(std::initializer_list<std::pair<T_radio_freq_no, u8>> levels) {
    for (auto [a, l] : levels) rrm51_34PutRxlevInLevelList(a, l, RRM_LEVEL_FROM_CAMPAIGN);
  }
};

TEST_F(Power, ArfcnsMapToTheirBandsEntries) {
  struct Row {
    T_radio_freq_no arfcn;
    u8 band;
    T_radio_freq_no index;
    u32 gd;  // 0: none
  };
  const Row rows[] = {
      {0, 2, 0, 0},          {124, 2, 124, 0},          {975, 2, 125, 0},        {1023, 2, 173, 0},
      {512, 4, 0, 0},        {885, 4, 373, 0},          {0x8200, 8, 0, 0},       {0x8000 | 810, 8, 298, 0},
      {128, 16, 0, 0},       {251, 16, 123, 0},         {125, 0, 125, 0x0C332602}, {974, 0, 974, 0x0C332602},
      {886, 0, 886, 0x0C332602}, {0x8000 | 811, 0, 0x8000 | 811, 0x0C332601}, {0x8000 | 100, 0, 0x8000 | 100, 0x0C332601},
      {0xFFFF, 0, 0xFFFF, 0x0C332603},
  };
  for (const Row& r : rows) {
    din3_GdClearReports();
    T_radio_freq_no a = r.arfcn;
    EXPECT_EQ(rrm51_38ValidateArfcn(&a), r.band) << r.arfcn;
    EXPECT_EQ(a, r.index) << r.arfcn;
    EXPECT_EQ(GdCount(), r.gd ? 1u : 0u) << r.arfcn;
    if (r.gd) {
      EXPECT_TRUE(HasGd(r.gd)) << r.arfcn;
    }
  }
  // A band that is not configured refuses silently; its entry is never written.
  v_rrm_ConfigFreqBand = RRM_BAND_EGSM;
  din3_GdClearReports();
  T_radio_freq_no a = 600;
  EXPECT_EQ(rrm51_38ValidateArfcn(&a), 0);
  EXPECT_EQ(GdCount(), 0u);
  rrm51_34PutRxlevInLevelList(600, 30, RRM_LEVEL_FROM_CAMPAIGN);
  EXPECT_EQ(a_rrm_PowerLevelList.rxlev_GSM1800[88], 0);
  EXPECT_TRUE(HasGd(0x0C332200));
}

TEST_F(Power, CampaignLevelsAndSearchStatuses) {
  AddCell(20);
  Entry(10) = RRM_PWR_KNOWN | 5;
  Entry(20) = RRM_PWR_EXAMINED | 5;
  Entry(30) = RRM_PWR_EXAMINED | 5;
  Campaign({{10, 40}, {20, 41}, {30, 42}, {40, 255}, {50, 1}, {0x8200, 33}});
  EXPECT_EQ(Entry(10), RRM_PWR_KNOWN | 40);     // known stays known
  EXPECT_EQ(Entry(20), RRM_PWR_EXAMINED | 41);  // a carrier of the cell list keeps its status
  EXPECT_EQ(Entry(30), RRM_PWR_NEW | 42);       // others are examined again
  EXPECT_EQ(Entry(40), RRM_PWR_EXAMINED | 63);  // 255: too weak, level 63
  EXPECT_EQ(Entry(50), RRM_PWR_EXAMINED | 1);
  EXPECT_EQ(rrm51_35GetRxLevFromLevelList(0x8200), 33);
  EXPECT_EQ(Entry(512), 0);  // the DCS carrier of the same number is another entry
  // An idle measurement does not reopen an examined carrier.
  rrm51_34PutRxlevInLevelList(20, 30, RRM_LEVEL_FROM_IDLE);
  EXPECT_EQ(Entry(20), RRM_PWR_EXAMINED | 30);

  EXPECT_FALSE(rrm51_37IsAlreadySearched(30));
  rrm51_36SetPowerLevListSearchStatus(30, RRM_SEARCH_EXAMINED);
  EXPECT_TRUE(rrm51_37IsAlreadySearched(30));
  rrm51_36SetPowerLevListSearchStatus(30, RRM_SEARCH_KNOWN);
  EXPECT_TRUE(rrm51_42IsKnownPlmnCell(30));
  EXPECT_EQ(rrm51_35GetRxLevFromLevelList(30), 42);
  v_rrm_searched_cells_900 = 1;
  rrm51_39ResetAlreadySearched(30);
  EXPECT_EQ(Entry(30), RRM_PWR_NEW | 42);
  EXPECT_EQ(v_rrm_searched_cells_900, 0);
  rrm51_39ResetAlreadySearched(30);
  EXPECT_EQ(v_rrm_searched_cells_900, 0);  // never below 0
  din3_GdClearReports();
  rrm51_36SetPowerLevListSearchStatus(30, 3);
  EXPECT_TRUE(HasGd(0x0C332404));
  EXPECT_EQ(Entry(30), RRM_PWR_NEW | 42);
}

TEST_F(Power, DelayedCarrierReturnsAfterItsCount) {
  // Camped without a requested PLMN: count 4.
  v_rrm_CampedStatus = RRM_CAMPED_ANY;
  v_rrm_LastIdleCampedArfcn = 60;
  Entry(60) = RRM_PWR_EXAMINED | 30;
  rrm51_36SetPowerLevListSearchStatus(60, RRM_SEARCH_DELAYED);
  EXPECT_EQ(Entry(60), RRM_PWR_DELAYED | 4);
  EXPECT_TRUE(rrm51_44IsNonGsmCell(60));
  EXPECT_EQ(v_rrm_LastIdleCampedArfcn, RRM_ARFCN_NONE);
  // Not camped, four campaigns run the count down; the fifth reopens it.
  v_rrm_CampedStatus = RRM_NOT_CAMPED;
  for (u8 i = 0; i < 3; ++i) {
    Campaign({{60, 30}});
    EXPECT_EQ(Entry(60), RRM_PWR_DELAYED | (3 - i));
  }
  Campaign({{60, 30}});
  EXPECT_EQ(Entry(60), RRM_PWR_EXAMINED | 0);
  Campaign({{60, 30}});
  EXPECT_EQ(Entry(60), RRM_PWR_NEW | 30);
  u8 l = 0;
  EXPECT_EQ(rrm51_32GetNextHighestCell(0, 2, &l, false), 60);

  // The count follows the level while camped with a requested PLMN.
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  s_rrm_SelectedPlmn = {{0x00, 0xF1}, 0x10};
  const std::pair<u8, u8> counts[] = {{16, 4}, {15, 3}, {13, 3}, {12, 2}, {9, 2}, {8, 1}};
  for (auto [level, count] : counts) {
    Entry(70) = RRM_PWR_EXAMINED | level;
    rrm51_36SetPowerLevListSearchStatus(70, RRM_SEARCH_DELAYED);
    EXPECT_EQ(Entry(70), RRM_PWR_DELAYED | count) << int(level);
  }
  // A key press clears all delays (mask 4); mask 2 the known marks.
  Entry(80) = RRM_PWR_KNOWN | 20;
  rrm51_41ResetAllPowerLevListSearchStatus(6);
  EXPECT_EQ(Entry(70), RRM_PWR_EXAMINED | 0);
  EXPECT_EQ(Entry(80), RRM_PWR_EXAMINED | 20);
  // The 13th-report run-down.
  Entry(90) = RRM_PWR_DELAYED | 2;
  rrm51_43UpdateNonGsmCellReattemptDelay();
  EXPECT_EQ(Entry(90), RRM_PWR_DELAYED | 1);
  rrm51_43UpdateNonGsmCellReattemptDelay();
  EXPECT_EQ(Entry(90), RRM_PWR_EXAMINED | 0);
}

TEST_F(Power, NextHighestCellByBandPreferenceAndCounters) {
  Campaign({{600, 30}, {30, 30}, {0x8000 | 700, 30}, {200, 30}, {40, 20}});
  u8 l = 0;
  // Equal levels: GSM 900, then DCS, PCS, GSM 850; a peek changes nothing.
  EXPECT_EQ(rrm51_32GetNextHighestCell(0, 2, &l, true), 30);
  EXPECT_EQ(rrm51_32GetNextHighestCell(0, 2, &l, false), 30);
  EXPECT_EQ(l, 30);
  EXPECT_EQ(Entry(30), RRM_PWR_EXAMINED | 30);
  EXPECT_EQ(v_rrm_searched_cells_900, 1);
  EXPECT_EQ(rrm51_32GetNextHighestCell(0, 2, &l, false), 600);
  EXPECT_EQ(rrm51_32GetNextHighestCell(0, 2, &l, false), 0x8000 | 700);
  EXPECT_EQ(rrm51_32GetNextHighestCell(0, 2, &l, false), 200);
  EXPECT_EQ(rrm51_32GetNextHighestCell(0, 21, &l, false), RRM_ARFCN_NONE);
  EXPECT_EQ(l, 255);
  // The PLMN search raises the minimum to 4.
  Campaign({{50, 3}});
  rrm_SetFlag(RRM_ALL_PLMNS_SEARCH);
  EXPECT_EQ(rrm51_32GetNextHighestCell(0, 2, &l, true), 40);
  Campaign({{40, 3}});
  EXPECT_EQ(rrm51_32GetNextHighestCell(0, 2, &l, true), RRM_ARFCN_NONE);
  rrm_ClearFlag(RRM_ALL_PLMNS_SEARCH);

  // With 40 DCS carriers examined mode 0 scans only the other bands.
  Campaign({{610, 50}, {50, 10}});
  v_rrm_searched_cells_1800 = 40;
  EXPECT_EQ(rrm51_32GetNextHighestCell(0, 2, &l, true), 50);
  EXPECT_EQ(rrm51_32GetNextHighestCell(1, 2, &l, true), 610);
  v_rrm_searched_cells_900 = 41;  // 81 in all: mode 1 ends
  EXPECT_EQ(rrm51_32GetNextHighestCell(1, 2, &l, true), RRM_ARFCN_NONE);
}

TEST_F(Power, BandsFromTheBandCapability) {
  struct Row {
    u8 cap, bands;
    u16 carriers;
  };
  const Row rows[] = {
      {0x04, RRM_BAND_EGSM, 174},
      {0x02, RRM_BAND_PGSM, 124},
      {0x06, RRM_BAND_EGSM, 174},
      {0x01, RRM_BAND_DCS, 374},
      {0x05, RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS, 548},
      {0x1D, RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS | RRM_BAND_PCS | RRM_BAND_850, 971},
  };
  for (const Row& r : rows) {
    // The feature word of the set-up parameters: DCS bit 15, E-GSM 14,
    // P-GSM 13, GSM 850 12, PCS 11.
    u32 f = 0;
    if (r.cap & GUF_CAP_DCS) f |= 1u << 15;
    if (r.cap & GUF_CAP_EGSM) f |= 1u << 14;
    if (r.cap & GUF_CAP_PGSM) f |= 1u << 13;
    if (r.cap & GUF_CAP_850) f |= 1u << 12;
    if (r.cap & GUF_CAP_PCS) f |= 1u << 11;
    rtk_PutBe32(s_hee_SetupParam + 12, f);
    ASSERT_EQ(guf5_7ReadBandCapability(), r.cap);
    rrm60_52InitSupportedFreqBand();
    EXPECT_EQ(v_rrm_ConfigFreqBand, r.bands) << int(r.cap);
    EXPECT_EQ(v_rrm_MaxNumberOfBaRfCh, r.carriers) << int(r.cap);
    EXPECT_EQ(rrm60_54IsSysInfoTerSupported(), (r.bands & RRM_BAND_MULTI) != 0);
    EXPECT_EQ(rrm60_53IsSysInfoBisSupported(), r.bands != RRM_BAND_PGSM);
  }
}

TEST_F(Power, NominalAndMaximumPower) {
  struct Row {
    u8 band, level, dbm;
  };
  const Row rows[] = {
      {GUF_BAND_EGSM, 0, 39}, {GUF_BAND_EGSM, 2, 39}, {GUF_BAND_EGSM, 3, 37}, {GUF_BAND_850, 18, 7},
      {GUF_BAND_PGSM, 19, 5}, {GUF_BAND_EGSM, 31, 5}, {GUF_BAND_DCS, 0, 30}, {GUF_BAND_DCS, 14, 2},
      {GUF_BAND_DCS, 15, 0},  {GUF_BAND_DCS, 28, 0},  {GUF_BAND_DCS, 29, 36}, {GUF_BAND_DCS, 30, 34},
      {GUF_BAND_DCS, 31, 32}, {GUF_BAND_PCS, 15, 0},  {GUF_BAND_PCS, 30, 33}, {GUF_BAND_PCS, 31, 32},
  };
  for (const Row& r : rows) {
    v_rrm_FreqBandInCell = r.band;
    EXPECT_EQ(rrm51_24PowerLevelToNominalPower(r.level), r.dbm) << int(r.band) << " " << int(r.level);
  }
  v_rrm_FreqBandInCell = GUF_BAND_PCS;
  EXPECT_EQ(rrm51_24PowerLevelToNominalPower(20), 0);
  EXPECT_TRUE(HasGd(0x0C331800));
  for (auto [band, dbm] : {std::pair<u8, u8>{GUF_BAND_EGSM, 33}, {GUF_BAND_850, 33}, {GUF_BAND_DCS, 30}, {GUF_BAND_PCS, 30}}) {
    v_rrm_FreqBandInCell = band;
    EXPECT_EQ(rrm51_25MaxOutputRFPower(), dbm);
  }
  v_rrm_ConfigFreqBand = RRM_BAND_DCS;
  EXPECT_EQ(rrm51_25MaxOutputRFPower(), 30);
  v_rrm_ConfigFreqBand = 0;
  EXPECT_EQ(rrm51_25MaxOutputRFPower(), 33);
  EXPECT_TRUE(HasGd(0x0C331901));
}

TEST_F(Power, PcsMarkByBandInUseAndIndicator) {
  struct Row {
    u8 in_use, indicator;
    T_radio_freq_no in, out;
  };
  const Row rows[] = {
      {GUF_BAND_PCS, 0, 600, 0x8000 | 600}, {GUF_BAND_EGSM, 1, 600, 0x8000 | 600}, {GUF_BAND_DCS, 1, 600, 600},
      {GUF_BAND_EGSM, 0, 600, 600},         {GUF_BAND_PCS, 0, 811, 811},
  };
  for (const Row& r : rows) {
    v_rrm_FreqBandInUse = r.in_use;
    v_rrm_BandIndicator = r.indicator;
    T_radio_freq_no a = r.in;
    rrm51_33SetPCS1900Bit(&a);
    EXPECT_EQ(a, r.out);
  }
  // 313 and 316 are one country; 317 is not.
  p_rrm_CampedCellPtr = AddCell(20);
  for (auto [mcc, usa] : {std::pair<u16, bool>{310, true}, {316, true}, {317, false}, {262, false}}) {
    p_rrm_CampedCellPtr->lai[0] = static_cast<u8>((mcc / 10 % 10) << 4 | mcc / 100);
    p_rrm_CampedCellPtr->lai[1] = static_cast<u8>(0xF0 | mcc % 10);
    EXPECT_EQ(rrm51_40IsMobileInUSA(), usa) << mcc;
  }
}

// The neighbours of a kept SI2 of another PLMN's cell are marked examined;
// the kept copy goes either way, a barred cell's marking nothing.
TEST_F(Power, NeighboursOfAKeptSi2AreMarkedAndTheCopyReleased) {
  for (const bool barred : {false, true}) {
    SCOPED_TRACE(barred);
    ClearCells();
    T_cell_info* c = AddCell(30, 40);
    c->flags = barred ? RRM_CELL_BAR_ACCESS : 0;
    for (T_radio_freq_no a : {1, 2, 3}) rrm51_39ResetAlreadySearched(a);
    Ph_CcchInd_t ind{};
    ind.ChanType = 2;
    ind.Arfcn = 30;
    ind.Data[0] = 0x59;
    ind.Data[1] = 0x06;
    ind.Data[2] = RRM_MT_SI2;
    ind.Data[18] = 0x03;  // bit map 0: ARFCNs 1 and 2
    const u16 n = sizeof(t_MsgHeader) + sizeof ind;
    auto* m = static_cast<T_FsmMsg*>(RtkGetMemory(n));
    ASSERT_NE(m, nullptr);
    std::memset(m, 0, n);
    m->v_Length = n;
    std::memcpy(rrm_BodyAs<Ph_CcchInd_t>(m), &ind, sizeof ind);
    a_rrm_FalseNearInfo[1] = {30, 0x0E, m};
    rrm64_11ProcessNearCellBaList(m);
    EXPECT_EQ(a_rrm_FalseNearInfo[1].msgPtr, nullptr);
    EXPECT_EQ(rrm51_37IsAlreadySearched(1), !barred);
    EXPECT_EQ(rrm51_37IsAlreadySearched(2), !barred);
    EXPECT_FALSE(rrm51_37IsAlreadySearched(3));
    a_rrm_FalseNearInfo[1] = {RRM_ARFCN_NONE, 0, nullptr};
  }
}

}  // namespace
