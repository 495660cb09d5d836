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
  // NC measurement reporting: periods as asked, counters in own paging
  // blocks (65535: reporting off).
  u8 nc_reporting_period_i, nc_reporting_period_t;
  u16 nc_reporting_period_cnt, nc_reporting_cnt;
};
extern t_l1s_PackIdle51 s_l1s_PackIdle51;

// Activity slots of mode 24 beside L1S_SLOT_BCCH .. L1S_SLOT_REPORT.
enum : u8 { L1S_SLOT_EXT_MEAS = 6, L1S_SLOT_HIGH_NEIGH = 8, L1S_SLOT_SINGLE = 9 };
// First frame (FN mod 51) of each CCCH block, and the shift to the first
// block starting two frames or more after a frame.
extern const u8 a_l1s_NextBlockShift[51];
// The paging table of mode 24: first state and expected code by PagingAction.
extern const u8 a_l1s_PackPagingState[6][2];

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
