// Factory-test RF family: bands of ARFCNs and the transmit levels each
// band accepts. What the RF and DSP frame commands call.
#pragma once

#include "rtkgener.h"

// Band codes.
enum : u8 {
  TATRF_BAND_GSM900 = 1,
  TATRF_BAND_EGSM900 = 2,
  TATRF_BAND_DCS1800 = 4,
  TATRF_BAND_PCS1900 = 8,
  TATRF_BAND_GSM850 = 16,
  TATRF_NO_BAND = 255,
};
enum : u16 { TATRF_PCS_MARKER = 0x8000 };
enum : u8 { TATRF_ERR_LEVEL = 11 };

// The band of an ARFCN (the PCS marker in bits 12-15).
u8 tat55_01FillFreqBand(u16 vp_Arfcn);
// 0 when the power-level code is allowed in the band, else 11.
u8 tat55_03CheckTxLevelWithFreqBand(u8 vp_Level, u8 vp_Band);
