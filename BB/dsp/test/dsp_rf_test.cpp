// Amplifier ramps, receive gain and transceiver jobs from a calibration the
// test writes field by field.
#include "dsprf.h"
#include "dsptest.h"
#include "hbatdata.h"
#include "hen0data.h"

namespace {

using dsptest::Cal;
using dsptest::CalImage;

// Fixture that lays down known ramp shapes and leaves each test to add the gains, deltas or bounds
// it checks. Because the shapes are straight lines on a scale where 1024 is full, the expected
// samples can be worked out by hand.
class DspRf : public dsptest::DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    // Shapes: up i * 64, down (16 - i) * 64 (scale 1024); middle up and down apart.
    for (u8 b = 0; b < HEE_NB_BANDS; ++b)
      for (u32 i = 0; i < 16; ++i) {
        // Entry 14 is 896, or 14/16 of full scale, and entry 1 is 64, or 1/16.
        for (u32 s : {0u, 1u}) Cal().Put16(CalImage::Shape(b, s, i), static_cast<u16>(i * 64));
        for (u32 s : {2u, 3u}) Cal().Put16(CalImage::Shape(b, s, i), static_cast<u16>((16 - i) * 64));
        Cal().Put16(CalImage::Shape(b, 4, i), 1024);
        Cal().Put16(CalImage::Shape(b, 5, i), 0);
      }
    PA0_2InitHammingValue();
  }
  // Only level, band and burst type are given; the rest is zero, so a non-zero v_CurrentVpeak
  // after a build was put there by the build.
  static t_pa_RampParam Param(u8 pcl, u8 band) { return {0, pcl, band, 0, PA_BURST_NB, 0, 0}; }
};

TEST_F(DspRf, ARampHasItsThirtyFourEntriesInTheDspFormat) {
  const u8 b = HEE_BAND_DCS;
  Cal().Put16(CalImage::Gain(b, 3, 0), 800);  // peak
  Cal().Put16(CalImage::Gain(b, 3, 1), 100);  // hamming 0
  Cal().Put16(CalImage::Gain(b, 3, 2), 60);   // hamming 30
  Cal().Put16(CalImage::Gain(b, 3, 3), 40);   // min power
  // The deltas lie in rows of 16 bytes indexed by level: level 3 of row 8 is byte 131, level 3 of
  // row 9 is byte 147.
  Cal().Put8(CalImage::Tx(b) + 8 * 16 + 3, 5);        // TRU delta of level 3
  Cal().Put8(CalImage::Tx(b) + 9 * 16 + 3, 0xFE);     // TRD delta -2
  Cal().Put16(HEE_GENERIC + HEE_G_TRU, 300);
  Cal().Put16(HEE_GENERIC + HEE_G_TRD_NB, 700);
  s16 r[PA_RAMP] = {};
  t_pa_RampParam p = Param(3, PA_BAND_DCS);
  PA0_0BuildRampUpAndDown(&p, r);
  EXPECT_EQ(p.v_CurrentVpeak, 800);
  EXPECT_EQ(r[0], 305);
  EXPECT_EQ(r[1], 70);
  EXPECT_EQ(r[16], 800);
  // The delta byte 0xFE counts as signed, so 700 becomes 698, and less 624 the entry is 74.
  EXPECT_EQ(r[17], 700 - 2 - 624);
  EXPECT_EQ(r[32], 60);
  EXPECT_EQ(r[33], 40);
  // Shape entry 1 alone would give 800 * 64 / 1024 = 50, which is below the hamming 0 value, so
  // 100 is stored instead.
  EXPECT_EQ(r[2], 100);              // the floor holds the first up samples
  EXPECT_EQ(r[15], 800 * 14 / 16);  // up sample of shape entry 14 (entry 0 skipped)
  // The down half runs from shape entry 14 back to entry 1, so it rises with the index. Only the
  // span 800 - 60 = 740 is scaled: 92 + 60 = 152 here and 693 + 60 = 753 at index 31, the shift
  // dropping the fractions.
  EXPECT_EQ(r[18], 60 + (740 * 2 * 64 >> 10));   // down sample of shape entry 14
  EXPECT_EQ(r[31], 60 + (740 * 15 * 64 >> 10));  // of shape entry 1
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DspRf, TheLowBatteryCutAppliesAtEachBandsHighestLevelOnly) {
  Cal().Put16(HEE_GENERIC + HEE_G_LOWBAT + 2 * HEE_BAND_GSM, 30);
  Cal().Put16(HEE_GENERIC + HEE_G_LOWBAT + 2 * HEE_BAND_DCS, 20);
  // Equal peaks in both entries mean that a difference between the cases comes from the battery
  // cut and not from the table.
  for (u8 b : {HEE_BAND_GSM, HEE_BAND_DCS})
    for (u32 k = 0; k < 2; ++k) Cal().Put16(CalImage::Gain(b, k, 0), 500);
  struct Case {
    u8 pcl, band;
    bool low;
    u16 vpeak;
  };
  // Level 5 is the highest of GSM and level 0 that of DCS: 500 - 30 = 470 and 500 - 20 = 480. One
  // level lower, or with the indication off, the full 500 stays.
  const Case cases[] = {{5, PA_BAND_GSM, true, 470}, {6, PA_BAND_GSM, true, 500}, {5, PA_BAND_GSM, false, 500},
                        {0, PA_BAND_DCS, true, 480}, {1, PA_BAND_DCS, true, 500}};
  for (const Case& c : cases) {
    v_hbat_LowBatIndication = c.low;
    s16 r[PA_RAMP];
    t_pa_RampParam p = Param(c.pcl, c.band);
    PA0_0BuildRampUpAndDown(&p, r);
    EXPECT_EQ(p.v_CurrentVpeak, c.vpeak) << int{c.pcl} << " " << int{c.band};
  }
}

TEST_F(DspRf, TwoPacketSlotsOfEqualLevelTakeTheDownMiddleShape) {
  // A different peak for each level makes the level readable from a sample: 4 gives 340, 5 gives
  // 350 and 2 gives 320.
  for (u32 k = 0; k < 16; ++k) Cal().Put16(CalImage::Gain(HEE_BAND_DCS, k, 0), static_cast<u16>(300 + 10 * k));
  // The list holds pairs of level and slot, here level 4 in slot 2 and level 4 in slot 3.
  // a_pa_Ramp repeats the levels by slot and has to agree with it.
  const u8 al_Ind[4] = {4, 2, 4, 3};
  a_pa_Ramp[2] = a_pa_Ramp[3] = 4;
  s_pa_CtrlRampParam = {{PA_BAND_DCS, 0}, {PA_BAND_GSM, 0}, al_Ind, 2, 0};
  PA0_3CtrlPowerLevelGPRS(&s_pa_CtrlRampParam);
  EXPECT_EQ(v_dsp_Power1, 1);  // built into the first table
  EXPECT_EQ(a_pa_PowerRamp_Control[16], 340);
  EXPECT_EQ(a_pa_PowerRamp_Control[67], 340);
  for (u32 j = 35; j <= 50; ++j) EXPECT_EQ(a_pa_PowerRamp_Control[j], 340) << j;  // down shape: all 0
  // Unequal: the stronger second slot rises on the up shape (1024).
  const u8 al_Up[4] = {5, 2, 2, 3};
  a_pa_Ramp[2] = 5;
  a_pa_Ramp[3] = 2;
  s_pa_CtrlRampParam.p_PwrInd = al_Up;
  PA0_3CtrlPowerLevelGPRS(&s_pa_CtrlRampParam);
  // The second build goes to the other table, so the ramp built first is not overwritten.
  EXPECT_EQ(a_pa_PowerRamp_Control2[16], 350);
  EXPECT_EQ(a_pa_PowerRamp_Control2[67], 320);
  EXPECT_EQ(a_pa_PowerRamp_Control2[35], 320);
  EXPECT_EQ(s_pa_CtrlRampParam.v_SlotMin, 2);
}

TEST_F(DspRf, TheFrequencyCorrectionFindsTheSubBandOfEGsmChannels) {
  // Bounds 20, 30, 60, 100 of the GSM transmit section; high-PCL corrections 1..5.
  const u16 al_Bounds[4] = {20, 30, 60, 100};
  for (u32 i = 0; i < 4; ++i) Cal().Put16(CalImage::TxByte(HEE_BAND_GSM, 24 + 2 * i), al_Bounds[i]);
  for (u32 i = 0; i < 5; ++i) Cal().Put8(CalImage::TxByte(HEE_BAND_GSM, 32 + i), static_cast<u8>(i + 1));
  v_pa_CurrPkPwrBeforeFreqCorrGSM_NB = 400;
  v_pa_TxPower = 5;  // >= PCL1 threshold 0: the high class
  struct Case {
    u16 freq;
    s16 vpeak;
  };
  // Counted from 975 up, with 0 following 1023, the channels lie at 25, 49, 173 and 0, which puts
  // them in sub-bands 2, 3, 5 and 1. Each correction starts again from 400; if they added up, the
  // second case would give 405.
  for (const Case c : {Case{1000, 402}, Case{0, 403}, Case{124, 405}, Case{975, 401}}) {
    PA0_4CtrlFreqTuneVpeak(2, c.freq, PA_BAND_GSM);
    EXPECT_EQ(a_pa_PowerRamp_Control[16], c.vpeak) << c.freq;
  }
  EXPECT_EQ(v_pa_FreqCompDone, 3);
  PA0_4CtrlFreqTuneVpeak(4, 0, PA_BAND_GSM);
  PA0_4CtrlFreqTuneVpeak(1, 0, 3);
  EXPECT_EQ(Reports(), (std::vector<u32>{0x37000402, 0x37000401}));
}

TEST_F(DspRf, TheGainWordIsClampedToTheBandsTable) {
  Cal().Put8(HEE_RX + hee_RxBand(HEE_BAND_GSM) + 19, static_cast<u8>(-100));  // Pant1
  Cal().Put8(HEE_RX_GENERIC + 2 * HEE_RX_AGC_WORDS + 1, 60);                  // 60 steps: Pant2 -40
  Cal().Put8(HEE_RX_GENERIC + 2 * HEE_RX_AGC_WORDS, 4);                       // margin
  for (u32 i = 0; i < HEE_RX_AGC_WORDS; ++i) Cal().Put16(HEE_RX_GENERIC + 2 * i, static_cast<u16>(0x100 + i));
  st_rf_RxParam r;
  // 80 steps below Pant2 is more than the table's 60, so the last step is taken. At -10 the level
  // is above Pant2 and step 0 is taken, while -50 lies inside the range at step 10.
  RF1_0CtrlRxGain(-120, 10, &r);
  EXPECT_EQ(r.Agc, 0x100 + 60);
  EXPECT_EQ(r.Pref, ((4 + 12) / 2 - 100) * 8);
  RF1_0CtrlRxGain(-10, 10, &r);
  EXPECT_EQ(r.Agc, 0x100);
  EXPECT_EQ(v_rf_Pant2_GSM, -40);
  RF1_0CtrlRxGain(-50, 10, &r);
  EXPECT_EQ(r.Agc, 0x100 + 10);
  // DCS words without bit 9 lose the high-band offset.
  Cal().Put8(HEE_RX_GENERIC + 2 * HEE_RX_AGC_WORDS + 2, 0x20);
  // Step 60 holds 0x13C, whose bit 9 is clear, so 0x20 comes off and 0x11C is left.
  RF1_0CtrlRxGain(0, 600, &r);  // DCS: Pant1 0, Pant2 60
  EXPECT_EQ(r.Agc, 0x100 + 60 - 0x20);
}

TEST_F(DspRf, TheSignalStateJobAndTheDefaultCalibrationSets) {
  v_dsp_JobId = 0x77A7;
  RF1_1CtrlRfsigState(1, PA_BAND_PCS);
  RF1_1CtrlRfsigState(2, PA_BAND_GSM850);
  RF1_1CtrlRfsigState(2, 3);
  const u16* w = a_dsp_TxBuffer + 10;
  EXPECT_EQ((std::vector<u16>(w, w + 16)), (std::vector<u16>{0x0108, 0x77A7, 0x00BC, 0xB542, 0, 2, 0x0C82, 0x0C82,
                                                             0x0108, 0x77A7, 0x00BC, 0xB542, 0, 2, 0x1480, 0x1480}));
  // A third job would have its first data word here, so the zero shows that the refused band left
  // nothing in the list.
  EXPECT_EQ(w[22], 0);
  EXPECT_EQ(Reports(), std::vector<u32>{0x35010101});

  // Static storage keeps the pointer given to s_dsp_Store valid after the test returns, and it
  // starts the bytes not set below at zero.
  static u8 s_Default[HEE_RADIO_DEFAULT_BYTES];
  s_Default[HEE_DEF_PA1_TX] = 0x11;
  s_Default[HEE_DEF_PA2_TX] = 0x22;
  s_Default[HEE_DEF_PA2_TX + HEE_TX_SIZE] = 0x23;
  s_Default[HEE_DEF_GENERIC] = 0x33;
  s_Default[7] = 0x44;
  s_dsp_Store.p_RadioDefault = s_Default;
  v_hen_PA_TypeSource2 = 1;
  RF0_1InitRAMRadioParameter();
  EXPECT_EQ(Cal().p[HEE_TX], 0x22);
  EXPECT_EQ(Cal().p[HEE_HAMMING], 0x23);
  EXPECT_EQ(Cal().p[HEE_GENERIC], 0x33);
  EXPECT_EQ(Cal().p[7], 0x44);
  v_hen_PA_TypeSource2 = 0;
  RF0_1InitRAMRadioParameter();
  EXPECT_EQ(Cal().p[HEE_TX], 0x11);
  // The PA1 set has zero here, so the second run replaces the 0x23 that the first one copied.
  EXPECT_EQ(Cal().p[HEE_HAMMING], 0);
}

}  // namespace
