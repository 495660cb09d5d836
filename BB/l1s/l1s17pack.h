// Packet idle and access result handling: the paging filter, the marking
// of a decoded PBCCH block, the extended-list sample window, the
// neighbour gain acquisition and the position of a found frequency burst.
// Run in the DSP-result interrupt.
#pragma once

#include "l1s.h"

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
