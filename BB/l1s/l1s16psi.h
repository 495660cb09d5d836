// PBCCH reading: which PBCCH block carries a wanted packet system
// information instance next and how many frames away it starts, for
// packet idle on the 52-multiframe, packet access on PCCCH and transfer;
// and the skip over the MAC header of a downlink control block. Run in the
// frame and DSP-result interrupts.
#pragma once

#include "l1s.h"

enum : u16 { L1S_NO_PBCCH = 0x7FFF, L1S_PSI_LATER = 6240 };

// The reading state beside s_l1s_Gl's dsp_rate_group, search_hr_cnt,
// search_lr_cnt and psi_to_decode (the order from the stack).
struct t_l1s_PsiRead {
  t_pccch_org pccch_org;  // bs_pbcch_blks: PBCCH blocks per 52-multiframe - 1
  t_psi_param psi_param;  // psi1_repeat_period 0 stands for 256
  u16 decod_hr_lr[5];     // instances still to read: high rate, low rate 0-15 .. 48-63
  u8 decoded_hr_pbcch_idx, decoded_lr_pbcch_idx;
  u8 cnt_hr_pbcch_in_per, cnt_lr_pbcch_in_per;
  u8 avail_hr_pbcch_in_per, avail_lr_pbcch_in_per;
  u8 cur_pbcch_idx;
  u8 a_avail_pbcch_blks[4];  // first frames of the PBCCH blocks in the 52-multiframe
  u8 psi1_decoded;
  u8 psi_30_sec_mfrm_cnt, psi_30_sec_mfrm;
};
extern t_l1s_PsiRead s_l1s_Psi;

// Starts a reading pass: a new order, or (null) the same wish again.
void l1s16_24InitPsiData(const t_psi_to_decode* pp_PsiToDecode);
// PSI1 only (order 2): frames to the next PSI1; nothing (3): L1S_NO_PBCCH.
u32 l1s16_20IdleSetPbcch(t_psi_to_decode* pp_PsiToDecode);
// Rebuilds the reading state for the frame now; frames to the first block
// to read from vp_StartFn (fn, or fn + L1S_PSI_LATER).
u32 l1s16_23SynchronizeHrLrPsi(s32 vp_StartFn);
// After a block was read and handled: frames to the next block worth
// reading, with dsp_rate_group and cur_pbcch_idx set for it.
s16 l1s16_22IdlePbcchDist();
// First octet of the control message of a downlink RLC/MAC control block
// (its MAC header first), null for a data block or a reserved type.
u8* l1s16_25SkipMacHeader(u8* pp_MacHeader);
// Packet idle on the 52-multiframe again after a nested mode: its
// countdowns re-based to the frame now (the pop of the mode stack).
void l1s16_36UpdateOldSleepCounters();
// The PBCCH countdown of the mode after a multi-frame advance across the
// hyperframe wrap.
void l1s16_ResyncPbcchAtWrap();
