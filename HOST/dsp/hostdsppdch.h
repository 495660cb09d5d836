// DSP stand-in, packet receive side: the GPRS receive positions of a
// packet transfer.
//
// A block period's reception is the RF job {0x1112 | U, job word, 0x8054
// | U << 12, [U: USF map << 8], 0x8000, RF words} (the carrier from its
// R21) followed by one job per receive position {0x010B, job word, 0x5050,
// (1 << position) << 8, TSC, reference, DC I, DC Q, 0x9E94, 298, burst}
// (burst 3: 0x010E and three more words, BLK_adr high (bits 10-0) and
// low, 1 << position). Like the radio jobs they run in the frame after
// their hand-over: position p reads the air on the carrier p x 625 qb into
// the frame. Each job is answered on queue 0 with the burst result
// {0x810A, job word, 0x5050, Power (8 x dBm), Snr, Toi + 12, FoiRe, FoiIm,
// USF, 0}: USF is the USF of the PDCH block the burst belongs to (0 when
// none or in error). At burst 3 a block decodes when the air ended a PDCH
// block there without error; for each position its {cs, 54 octets} go to
// BLK_adr (cs: the coding scheme - 1; the octets behind the block's length
// 0; a block that did not decode: cs 0 and 54 zero octets), each such
// transfer answered by the event {0xA002, 0x0124} (queue 4); then one
// block result on queue 3 {0x810B, job word of the first position | 3,
// 0x5050, 4 x {RxQual 0, Bfi << 8}} (a fourth block beyond the positions
// 0). A BLK_adr outside the program's static storage, or a block longer
// than 54 octets from the air, is refused with the fatal message (code 9)
// and nothing is written. A position the block period's allocation gave up
// for a transmission (hostdspptx.h) is not read: its jobs get no burst
// result, no block transfer and no place in the block result. Every
// decoded block goes to the tap: GSMTAP sub-type 13 (PDTCH) for a data
// block (payload type 00), 11 (PACCH) otherwise, with its length. The jobs
// are kept in place (no heap in the frame's work); one longer than 32
// words is refused with the fatal message (code 9).
#pragma once

#include <vector>

#include "hostair.h"
#include "rtkgener.h"

enum : u16 { HOSTDSP_PDCH_RX = 0x5050, HOSTDSP_PDCH_RF = 0x8054, HOSTDSP_FATAL_BLOCK = 9 };

// One received position as answered: frame, position, the cell's frame
// and timeslot, whether its block decoded (burst 3), the address written.
struct t_hostdsp_PdchRx {
  u64 v_Frame;
  u8 v_Position;
  u8 v_Burst;
  u32 v_CellFn;
  u8 v_CellTn;
  bool v_Decoded;
  u32 v_BlkAdr;
};
const std::vector<t_hostdsp_PdchRx>& hostdsp_PdchReceptions();

// For the radio side (hostdspair.cpp): a job of the receive positions or
// their RF job, true when taken; the jobs handed over in the frame before
// run at its start (rp_Results takes their result messages).
bool hostdsp_PdchJob(const u16* pp_Job, u32 vp_Words);
void hostdsp_PdchRun(u64 vp_Frame, s64 vp_FrameQb, Air* pp_Air, std::vector<u16>& rp_Results);
// The USF map of the RF job about to run (positions read for their USF
// besides the blocks; 0 when it has none), for the allocation of the same
// frame (hostdspptx.h).
u8 hostdsp_PdchUsfMap();
void hostdsp_PdchReset();
