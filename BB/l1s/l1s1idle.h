// Inside the GSM idle sequencer: the states of its system-information, CBCH
// and neighbour activities, and the helpers both halves use.
#pragma once

#include "l1s.h"

enum : u8 {
  L1S_ACT_BCCH_FIRST = 27,
  L1S_ACT_BCCH_LAST = 31,
  L1S_ACT_CBCH_FIRST = 32,
  L1S_ACT_CBCH_LAST = 36,
  L1S_ACT_NOTHING = 37,
  L1S_ACT_REPORT = 40,
  L1S_ACT_NEIGH_FIRST = 41,
  L1S_ACT_FCCH_STOP = 52,
  L1S_ACT_CAMPAIGN = 57,
  L1S_ACT_INIT = 254,
};

// Frames since the schedule was last built.
inline s16 l1s1_Elapsed() {
  return static_cast<s16>(s_l1s_Lo.idle.OldSleepCounter - s_l1s_Gl.SleepCounter);
}
// Blocking report of the synchronous part.
void l1s1_Defense(u32 vp_Code);
// The band of vp_Freq into the order.
void l1s1_SetFreq(t_dsp_RxParam& pp_Order, u16 vp_Freq);
// The carrier and gain of the neighbour request being served, a gain of
// AGC_UNKNOWN replaced by the carrier's last, and the neighbour order on
// that carrier from vp_Start.
t_agc_arfcn& l1s1_NeighCarrier();
s16 l1s1_GainOf(const t_agc_arfcn& a);
void l1s1_NeighOrder(s16 vp_Start);
// Stops a running neighbour FCCH search: the stop order 120 quarter bits
// on, the window bound by the searches made so far.
void l1s1_StopFchSearch();

// CBCH: whether slot vp_Slot (0 to 48) is wanted; the countdown of the
// next block (the message's next one, or the first of the next wanted
// slot); one burst on the CBCH's carrier of this frame, expected with
// vp_OnC0 on the BCCH carrier, vp_Other elsewhere.
bool l1s1_CbchSlotSet(u8 vp_Slot);
void l1s1_CbchNextBlock();
void l1s1_CbchBurst(t_expect_code vp_OnC0, t_expect_code vp_Other);

// States 27 to 36 and 41 to 57.
void l1s1_BcchState();
void l1s1_CbchState();
void l1s1_NeighState();
// A CBCH block that passed inside a BCCH block: reported lost, its
// countdown moved on.
void l1s1_CbchLost();

// The paging table: first state and expected code by PagingAction.
enum : u8 { L1S_PAGING_ACTIONS = 6, L1S_PAGING_STATES = 27 };
struct t_l1s_PagingStart {
  u8 Action;
  u8 ExpectCode;
};
extern const t_l1s_PagingStart ar_l1s_PagingStart[L1S_PAGING_ACTIONS];

// One row per paging state: the burst ordered, the block start, the order's
// flags (-1 unchanged), the expected code, the BA measurements and what
// follows.
enum : u8 { L1S_NO_BURST = 4 };
enum : u8 { L1S_START = 1, L1S_START_TEMP = 2 };
enum : u8 { L1S_EXP_1 = 1, L1S_EXP_P = 2, L1S_EXP_P1 = 3 };
enum : u8 { L1S_BA_B0 = 1, L1S_BA_B1 = 2 };
enum : u8 { L1S_NEXT, L1S_END_OWN, L1S_END_OWN_EARLY, L1S_END_EXT, L1S_END_EXT_EARLY };
struct t_l1s_PagingStep {
  u8 Burst;
  u8 Start;
  s8 Compare, Decoder, Copy;
  u8 Expect;
  u8 Ba;
  u8 Then;
};
extern const t_l1s_PagingStep ar_l1s_PagingStep[L1S_PAGING_STATES];
