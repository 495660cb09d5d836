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
