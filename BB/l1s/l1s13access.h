// Packet access: on the CCCH (modes 28 and 32: every CCCH block and the
// BCCH block read, access bursts on the RACH) and the RACH power shared
// with the access on the PCCCH. Run in the frame interrupt.
#pragma once

#include "l1s.h"

// The access bursts' power order: level vp_Power in band vp_FreqBand for
// every timeslot, clamped to the band's GMSK range and ordered.
extern t_dsp_CtrlSetPower s_l1s_RachPower;
void l1s13_37SetRachPower(u8 vp_Power, u8 vp_FreqBand);

// The uplink single block: its normal-burst order and power; the mode
// queue's MP_pack_mode_ul_single_block_req (in modes 28 and 32) plans it.
extern t_dsp_TxParam s_l1s_SingleTx;
extern t_dsp_CtrlSetPower s_l1s_SinglePower;
void l1s14_UlSingleBlockReq(const t_pack_mode_ul_single_block_req& r);

// Mode queue, on MP_pack_mode_CCCH_req at the head of the mode FIFO:
// packet access on CCCH (mode 32), or all CCCH blocks (mode 28) when the
// paging rule asks for it.
void l1s14_0PackFullCcchInit();
// Once per frame in modes 28 and 32.
void l1s14_4PackFullCcchSeq();
// Steps of the sequence: an access burst; a CCCH burst and the last one of
// a block (vp_SkipReception: another burst of the frame overlaps); the
// high-priority neighbour BCCH block.
void l1s14_1PackFullCcchAccessBurst();
void l1s14_2RxCcchInPackFullCcch(u32 vp_SkipReception);
void l1s14_3RxDecCcchInPackFullCcch(u32 vp_SkipReception);
void l1s14_6ReadNeighBCCH();
void l1s14_5TxSingleUlBlock();

// ---- Packet access on PCCCH: the PRACH ---------------------------------------------

// GSM 04.60 PRACH tables: S and T by code, persistence level by code (15
// stands for 16: never send), the radio block of each FN mod 52 (255 for
// the idle frames), the PBCCH frames of each bs_pbcch_blks.
extern const u8 tab_s_52[10];
extern const u8 tab_tx_integer_52[16];
extern const u8 tab_persistence_level[16];
extern const u8 tab_block_no_52[52];
extern const u8 tab_PBCCH_map[4][52];

enum : u8 { L1S_PRACH_IDLE = 0, L1S_PRACH_ALIGN = 1, L1S_PRACH_LATE = 2, L1S_PRACH_SOON = 3, L1S_PRACH_NOW = 4 };
enum : u8 { L1S_USF_NOT_AWAITED = 0, L1S_USF_AWAITED = 1, L1S_USF_NOT_MATCHED = 2, L1S_USF_MATCHED = 3 };
enum : u8 { L1S_NO_PERSISTENCE = 255, L1S_NO_RESULT = 255 };

// The PRACH procedure: its parameters taken from the request, the
// states of the attempt and of the USF seen, the occupation of this and
// the next frame (bit 0 the PCCCH timeslot; high byte the next frame).
struct t_l1s_Prach {
  u8 max_retrans, s, tx_integer, persistence_level, prach_random_size;
  u8 n_attempts;
  u8 PRACH_state, USF_state;
  u8 USF_result_delay;  // frames since the burst awaiting its USF; 255 none
  bool pers_lvl_criteria;  // the last persistence draw allowed sending
  u16 prach_data;
  s16 retry_distance, remaining_distance;
  u16 res_busy;
};
extern t_l1s_Prach s_l1s_Prach;
extern t_dsp_TxRachParam s_l1s_PrachRa;
extern t_dsp_UpdateAllocation s_l1s_PccchAlloc;

// Takes the request's PRACH parameters through the tables; false (and
// blocking report 0x130D2300) when one is out of range.
bool l1s13_35EvalPrachParam(const t_prach_param& pp_Param);
void l1s13_6InitPrachTxStateMachine();
// One non-idle frame of the procedure.
void l1s13_5PrachTxStateMachine();
// The persistence draw (true: send), the access burst on the frame's
// carrier vp_Freq, the distance to the next attempt.
bool l1s13_23TryPrach();
void l1s13_33ReqCondPrach(u16 vp_Freq);
s16 l1s13_34NextPrachAttempt();
// Result 179 (the block's allocation check): the USF matched or not.
void l1s13_2OnReadUpdateAllocation();
// MP_pack_stop_prach_req; a new persistence level.
void l1s13_8OnStopPrachReq();
void l1s13_38SetPersistenceLevel(u8 vp_persistence_level);
// Marks the slots of an occupation vp_Qb quarter bits after the PCCCH slot.
void l1s13_40MarkBusyQb(u16 vp_Qb);
// The PBCCH frame of FN mod 52 frame f (one later when the PBCCH timeslot
// precedes the PCCCH one) and its busy bits.
u8 l1s13_PbcchFrame(u8 f, u8 vp_PbcchTs, u8 vp_PccchTs);
u16 l1s13_PbcchBusy(u8 vp_PbcchTs, u8 vp_PccchTs);
// Kind of PSI in the PBCCH block of frame vp_Fn: dsp_rate_group 2 PSI1, 0
// high rate (search_hr_cnt), 1 low rate (search_lr_cnt).
void l1s13_27CalcPsiRateGroup(s32 vp_Fn, u8 vp_PbcchTs, u8 vp_PccchTs);

// ---- Packet access on PCCCH: the modes 31 and 33 ----------------------------------------

// Mode queue: MP_pack_mode_PCCCH_req (from modes 25 and 31) and
// MP_pack_mode_ctrl_ack_req at the head of the mode FIFO; both confirm.
void l1s13_0PackFullPccchInit();
void l1s13_41PackCtrlAckInit();
// The DSP in full-PCCCH reception.
void l1s13_25HwlFullPccch();
// Once per frame in modes 31 and 33.
void l1s13_1PackFullPccchSeq();
// Steps of the sequence, f = FN mod 52: the blocks read in mode 33 (with
// the PRACH) and in mode 31 (with the PBCCH), the NC report countdown,
// the neighbour action of an idle frame, the high-priority neighbour
// block or campaign, the campaign's measurements of a frame, burst b of
// the uplink block.
void l1s13_20SeqFull(u8 f);
void l1s13_21SeqPagingReorg(u8 f);
void l1s13_26SendNcMeasurementReport(u8 f);
void l1s13_29NeighbourCellAction();
void l1s13_3HighPrioNcellHandling();
void l1s13_31PowerMeasurements();
void l1s13_30SendSingleUplinkBlock(u8 b);
// 1 when block f of multiframe m (FN div 52 mod 64) is an own paging block.
u8 l1s13_28IsOwnPaging(u8 m, u8 f);
// Result handling of an own paging block in mode 31: its page mode.
void l1s13_7SetNewPageMode();
// The uplink block taken from queue 9 and its access-burst order.
extern t_pack_tx_PDCH_req s_l1s_PccchUlBlock;
extern t_dsp_TxRachParam s_l1s_SingleRa;
