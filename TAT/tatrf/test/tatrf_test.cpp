// Bands of ARFCNs at their edges and the levels each band accepts.
#include <gtest/gtest.h>

#include "tatrf.h"

namespace {

// The table expects the 0x8000 marker to matter only where DCS1800 and PCS1900 share numbers:
// 0x8000 + 600 is PCS1900, while 811 and 50 keep the band they have without it. Bit 0x1000 changes
// nothing, so 0x1000 + 600 stays DCS1800.
TEST(TatRfBand, ArfcnEdgesAndThePcsMarker) {
  struct Case {
    u16 arfcn;
    u8 band;
  };
  const Case k_Cases[] = {
      {0x8000 + 600, TATRF_BAND_PCS1900}, {0x8000 + 512, TATRF_BAND_PCS1900}, {0x8000 + 811, TATRF_BAND_DCS1800},
      {0x8000 + 886, TATRF_NO_BAND},      {600, TATRF_BAND_DCS1800},           {885, TATRF_BAND_DCS1800},
      {0, TATRF_BAND_GSM900},             {124, TATRF_BAND_GSM900},            {125, TATRF_NO_BAND},
      {126, TATRF_NO_BAND},               {128, TATRF_BAND_GSM850},            {251, TATRF_BAND_GSM850},
      {252, TATRF_NO_BAND},               {511, TATRF_NO_BAND},                {886, TATRF_NO_BAND},
      {975, TATRF_BAND_EGSM900},          {1023, TATRF_BAND_EGSM900},          {0x1000 + 600, TATRF_BAND_DCS1800},
      {0x8000 + 50, TATRF_BAND_GSM900},
  };
  for (const Case& c : k_Cases) EXPECT_EQ(tat55_01FillFreqBand(c.arfcn), c.band) << c.arfcn;
}

// Result 0 accepts a level and 11 refuses it. Level 10 suits both ranges tested here, so its two
// rows show that the band alone can cause the refusal.
TEST(TatRfBand, LevelsAllowedPerBand) {
  struct Case {
    u8 level, band, result;
  };
  const Case k_Cases[] = {
      {4, TATRF_BAND_GSM900, 11},   {5, TATRF_BAND_GSM900, 0},     {19, TATRF_BAND_EGSM900, 0},
      {20, TATRF_BAND_GSM850, 11},  {0, TATRF_BAND_DCS1800, 0},    {15, TATRF_BAND_PCS1900, 0},
      {16, TATRF_BAND_DCS1800, 11}, {10, TATRF_NO_BAND, 11},       {10, 3, 11},
  };
  // The casts make a failure print numbers, since a u8 would be streamed as a character.
  for (const Case& c : k_Cases)
    EXPECT_EQ(tat55_03CheckTxLevelWithFreqBand(c.level, c.band), c.result) << int(c.level) << " " << int(c.band);
}

}  // namespace
