// Packet idle on the 51-multiframe (mode 24): the paging rules (split
// paging bitmap, paging group, extended paging), the system-information
// slots with SI13, NC measurement reporting and the schedule of activity
// countdowns. Run in the frame and DSP-result interrupts.
#pragma once

#include "l1s.h"

// What packet idle on the 51-multiframe keeps beside s_l1s_Lo.idle.
struct t_l1s_PackIdle51 {
  t_split_paging_param split_paging_param;  // the request's bitmap and cycle
  u8 fn51_for_ext_split_pg;  // FN mod 51 at which the last paging computation started
  u8 pagblock_already_calc;
  u8 si2ter_tc4_is_requested, si2ter_tc4_decoded;
  u8 si13_is_requested, si13_decoded, si13_not_found, check_for_si13;
  // NC measurement reporting: the period as asked (the transfer's period
  // is s_l1s_Gl's), counters in own paging blocks (65535: reporting off).
  u8 nc_reporting_period_i;
  u16 nc_reporting_period_cnt, nc_reporting_cnt;
  // Downlink single block: its hopping list (slot of ma_list) and timing.
  u8 single_add_one_frame, single_maio, single_hsn, single_freq_band, single_idx_ma_list;
  // High-priority neighbour BCCH: the extended block is read after the
  // normal one.
  u8 ext_bcch;
};
extern t_l1s_PackIdle51 s_l1s_PackIdle51;

// The early decoding of a paging block: the first burst was not
// programmed (1), the block was freed but monitoring goes on (1).
extern u8 v_l1s_redpag_skip_first_frame;
extern u8 v_l1s_pagdec_monitleft;
// Order of the downlink single block.
extern t_dsp_RxParam s_l1s_Single;

// Activity slots of mode 24 beside L1S_SLOT_BCCH .. L1S_SLOT_REPORT.
enum : u8 { L1S_SLOT_EXT_MEAS = 6, L1S_SLOT_HIGH_NEIGH = 8, L1S_SLOT_SINGLE = 9 };
// First frame (FN mod 51) of each CCCH block, and the shift to the first
// block starting two frames or more after a frame.
extern const u8 a_l1s_NextBlockShift[51];
// The paging table of mode 24: first state and expected code by PagingAction.
extern const u8 a_l1s_PackPagingState[6][2];

// Reacts to the page mode of the paging block just decoded.
void l1s11_20SetNewPageMode();
// Starts mode 24 from the request at the head of the mode FIFO, or
// prepares mode 28 when every CCCH block is to be read.
void l1s11_3IdleInit();
// The schedule: countdowns reduced by the frames elapsed, those run out
// while another activity held the frames handled, the nearest activity
// chosen.
void l1s11_0IdleBuildMinSleepTime();
// Copies the request's paging rule, DSC start value and power control
// parameters, and sets the countdowns off.
void l1s11_22GeneralIdleInit(const t_pack_mode_idle_51_req* pp_Req);
// DSC start value of a paging rule (paging_action 0 to 4).
u16 l1s11_DscStart(u8 vp_PagingAction, u16 vp_SplitPgCycle, u8 vp_BsPaFrms);
// Measurement report period: 408 frames under a long paging period, else 204.
s16 l1s11_ReportPeriod(u8 vp_PagingAction, u16 vp_SplitPgCycle, u8 vp_BsPaFrms);
// Adds the distance to the next own split-paging block to Sleep[1].
void l1s11_23CheckNextSplitPaging();
// Distance to the extended block of a split-paging block into Sleep[1].
void l1s11_25CalcExtSplitPaging();
// (Re)starts the system-information schedule; null keeps the maps.
void l1s11_2IdleSetBcch(const t_si_to_decode* pp_SiToDecode);
// Frames from the slot in SysInfo to the next wanted slot (SysInfo moved there).
s16 l1s11_1IdleBcchDist();
// (Re)starts NC measurement reporting.
void l1s11_24StartNc12Idle51Meas(u8 vp_Init);
// An own paging block read (or missed): the NC reporting counter.
void l1s11_CountNcPaging();
// Sleeps when nothing is expected, all FIFOs are empty and a countdown runs.
void l1s11_9DspReadSetSleepTime();
// Entering mode 24 from another mode asks for a sleep-clock calibration.
void l1s11_EnterFrom(u8 vp_PreviousMode);
// The sequencer of mode 24, once per frame.
void l1s11_7IdleSeq();
// CBCH reading in mode 24: its schedule from MP_CBCH_read_req, and a skip
// or stop of it.
void l1s11_5IdleCbchRead(const t_CBCH_read_req* pp_Req);
void l1s11_6IdleCbchSkipStop(const t_CBCH_skip_stop_req* pp_Req);
// The split-paging schedule after the hyperframe wrap (X: SleepCounter,
// vp_Slept: reached by a multi-frame advance).
void l1s11_RebasePagingAtWrap(s16 X, bool vp_Slept);
// Neighbour power measurements of one frame on the BA list.
void l1s11_17PowerMeasOnBaList(u32 vp_NbMeas);
// Power campaign: six measurements of a frame, or the last ones.
void l1s11_12MeasPowerCampaign(u32 vp_NbMeas);
void l1s11_13LastMeasPowerCampaign(u32 vp_NbMeas);
// The six gain-acquisition measurements of a neighbour.
void l1s11_14SynchMeasAgc();
