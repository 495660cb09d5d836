// Services of modules not built yet that the synchronous part uses, with
// placeholders in l1s9need.cpp.
#pragma once

#include "rtkgener.h"

// DSP result slots: one per result queue, read by the result handlers.
struct t_dsp_Rx_NB_Decode {
  s16 PowerMeasure;
  u16 Snr;
  s16 Toi;
  s16 Foi_Re;
  s16 Foi_Im;
  u16 RxQual;
  u8 CS_info;
  u8 Bfi;
  u8 Data[24];
  s16 Foi;
};
struct t_dsp_RxSch {
  u16 Snr;
  s16 Toi;  // burst offset in quarter bits
  s16 FoiRe;
  s16 FoiIm;
  u16 Bfi;
  u16 Data[2];
  u16 Metric;
  u8 Bsic;
  s16 Foi;
  u16 T1;
  u8 T2;
  u8 T3P;
};
struct t_dsp_RxSchImmediate {
  u16 Snr;
  s16 Toi;
  u16 Bfi;
  u16 Data[2];
  u8 Bsic;
  u16 T1;
  u8 T2;
  u8 T3P;
};
union t_DspResult {
  u16 words[44];
  t_dsp_Rx_NB_Decode rxnbdecode;
  t_dsp_RxSch sch;
  t_dsp_RxSchImmediate schImm;
};
enum : u8 { DSP_NB_QUEUES = 10 };
extern t_DspResult a_Dsp_JobResult[DSP_NB_QUEUES];

// Power saving.
void dpw0_1SetSleepTime(u16 vp_AskedSleepTime);
