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
// Debug copies of a burst that is not the serving cell's own.
template <typename R>
void l1s10_DebugCopy(const R& r) {
  t_l1s_Dbg& d = s_l1s_Dbg;
  d.Toi = r.Toi;
  d.Foi = r.Foi;
  d.Foi_Im = r.Foi_Im;
  d.Foi_Re = r.Foi_Re;
  d.Snr = static_cast<s16>(r.Snr);
}
// The neighbour SCH of the slot being treated, read (ncell_SCH_active
// cleared): a decoded burst (Bfi 0, Snr above 2) is confirmed, counted and
// copied for debug; the result says whether it was. vp_AfterFch: the read
// right after its FCCH, whose confirmation also moves neigh_fn on a frame.
bool l1s10_NeighSch(bool vp_AfterFch);
// An SCH not decoded: MP_error_ind 8, Sch_KO.
void l1s10_SchFailed();
// A neighbour BCCH block of the slot being treated, read and answered
// (MP_rx_BCCH_cnf, or MP_error_ind 13 when bad; vp_High: the packet forms
// of the high-priority request) and counted.
const t_dsp_Rx_NB_Decode& l1s10_NeighBcch(bool vp_High);
