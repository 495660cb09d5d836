// Packet idle and access result handling: the paging filter, the marking
// of a decoded PBCCH block, the extended-list sample window, the
// neighbour gain acquisition and the position of a found frequency burst.
// Run in the DSP-result interrupt.
#pragma once

#include "l1s.h"

// Results of the packet idle and access modes (codes 89 to 149, 178 to
// 182), and the ignored form of the packet codes (272 and above).
void l1s17_0HandleResults(u16 vp_Code);
void l1s17_3HandleResults(u16 vp_Code);
// A decoded serving block; vp_Gain: the gain updated (0 c0_agc, 1 cn_agc,
// 2 pbcch_agc).
void l1s17_2RxNbDecodeCcch(u8 vp_Gain);
// The paging filter: 1 for an empty block (not forwarded), else 0.
u8 l1s17_6FilterPaging();

// The decoded block of the slot being treated is an empty paging block.
bool l1s17_5DetectEmptyPaging();
// The same test on a block's octets (pseudo length first).
bool l1s17_EmptyPagingBlock(const u8* pp_Data);
// Serving-burst bookkeeping (FOI sums, TOI samples, debug copies) of the
// slot being treated, read as a burst result / as a decoded block.
void l1s17_13FoiToiHandling();
void l1s17_14DecodeFoiToiHandling();
// Clears the mark of the PBCCH block just decoded.
void l1s17_12MarkDecodedPsi();
// An extended-list level (half dB, restricted) for the entry under
// dsp_read_ext_index; the cursor moves on.
void l1s17_ExtMeasSample(s16 vp_Level);
// A gain-acquisition measurement of the neighbour request in progress.
void l1s17_AgcAcquisition(s16 vp_Level);
// Position of a frequency burst found by a search of result code 114,
// 115 or 117 at burst offset vp_Toi (quarter bits): neigh_fn, neigh_qb.
void l1s17_FchPosition(u16 vp_Code, s16 vp_Toi);

// A GPRS neighbour sample (half dB, restricted) for the entry being read
// (s_l1s_Gl.dsp_read_ba_index), with the NC sums when vp_NcSums; the
// cursor then moves to the next entry, or to the list's first entry and
// the next sample field when vp_Wrap closes a pass.
void l1s17_NeighSample(s16 vp_Level, bool vp_Wrap, bool vp_ServingStep, bool vp_NcSums = true);
// The cursor moves on without a sample.
void l1s17_BaCursorMove(bool vp_Wrap);
// After a new BA list: both cursors on the next valid entry.
void l1s17_BaCursorAfterUpdate();
// The packet serving BCCH window takes a level (no gain step).
void l1s17_PackBcchWindow(s16 vp_Power);
