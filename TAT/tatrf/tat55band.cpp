// Bands of ARFCNs and the power-level codes allowed in each.
#include "tatrf.h"

u8 tat55_01FillFreqBand(u16 vp_Arfcn) {
  const u16 n = vp_Arfcn & 0x0FFF;
  // The marker test comes first because PCS 512-810 lies inside the DCS range: 0x8000 + 600 gives
  // PCS 1900, plain 600 gives DCS 1800. A marked number outside 512-810 falls through to the plain
  // ranges below.
  if ((vp_Arfcn >> 12) == (TATRF_PCS_MARKER >> 12) && n >= 512 && n <= 810) return TATRF_BAND_PCS1900;
  if (n <= 124) return TATRF_BAND_GSM900;
  if (n >= 512 && n <= 885) return TATRF_BAND_DCS1800;
  if (n >= 975 && n <= 1023) return TATRF_BAND_EGSM900;
  if (n >= 128 && n <= 251) return TATRF_BAND_GSM850;
  return TATRF_NO_BAND;
}

u8 tat55_03CheckTxLevelWithFreqBand(u8 vp_Level, u8 vp_Band) {
  switch (vp_Band) {
    case TATRF_BAND_GSM900:
    case TATRF_BAND_EGSM900:
    case TATRF_BAND_GSM850:
      return vp_Level >= 5 && vp_Level <= 19 ? 0 : TATRF_ERR_LEVEL;
    case TATRF_BAND_DCS1800:
    case TATRF_BAND_PCS1900:
      return vp_Level <= 15 ? 0 : TATRF_ERR_LEVEL;
    // TATRF_NO_BAND lands here, so a channel without a band is refused at every level.
    default:
      return TATRF_ERR_LEVEL;
  }
}
