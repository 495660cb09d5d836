// Inside the GSM result handling: the result slot of the queue being
// treated and the serving-cell bookkeeping its readers share.
#pragma once

#include "l1s.h"

t_DspResult& l1s10_Result();
t_dsp_Rx_NB_Info& l1s10_Info();
// FOI sums (Foi_Re at least 130), TOI samples (Snr above 2) and the debug
// copies (vp_Serving: into the serving-cell fields).
void l1s10_Bookkeeping(s16 vp_FoiRe, s16 vp_FoiIm, u16 vp_Snr, s16 vp_Toi, s16 vp_Foi, bool vp_Serving);
// The serving BCCH window and its gain.
void l1s10_BcchPowerWindow(s16 vp_Power);
// The first three FOI samples after a wake-up.
void l1s10_WakeUpFoi(s16 vp_Foi);
