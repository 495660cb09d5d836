// DSP stand-in, packet transmit side: the packet mode the DSP is in, the
// timeslot allocation of each block period and its grants.
//
// Packet mode: the PDTCH start {0x31xx, job word, 0x8018, mode, Ttb, 3 x
// granularity + 1, n, n pairs (USF, 1 << position)} (the pairs only when
// bit 1 of the mode, USF monitoring, is set) and the full-PCCCH start
// {0x3109, ., 0x0018, mode, Ttb, 3 x granularity + 1, 1, 7, 1} set the
// USF each position listens for; the stop {0x4104, ., 0xB444, 2} ends the
// mode. A position is a timeslot of the frame's time base: position p
// starts p x 625 qb into the frame (receive) and transmits 3 slots later.
//
// Allocation {0x31xx, job word, 0x8010, n | receive map << 8, n entries
// {word, address high, address low}}, the word (kind bits 8-11) | 1 <<
// position: it runs in the frame after its hand-over, the first frame of
// a block period, and is answered in that frame's results on queue 5 by
// {0x8104, job word, 0x8010, transmit map | receive map << 8}. An entry
// with bit 0x0200 (dynamic allocation) transmits only when the position's
// listed USF is in the downlink block that ended there before the period
// (the block on the position's timeslot whose last burst was in the frame
// before, or the one before across a PTCCH or idle frame; a block in
// error carries none); with granularity 4 a match grants that period and
// the next three. An entry with bit 0x0400 (fixed allocation, polls,
// access bursts) transmits as asked; one with neither (0x0800: USF only)
// transmits nothing. In full-PCCCH mode the check only answers: nothing
// goes on the air. The receive map answered is what the DSP reads in the
// period: the allocation's block positions and the USF map of the
// receive RF job of the same list (hostdsppdch.h), less the positions it
// gives up for a granted transmission: the one where the burst goes out
// (3 after the granted position) and the one before it (no time to switch
// from receiving, and the timing advance moves the burst into it). The
// receive jobs of those positions get no answers in the period.
//
// Transmit: the GPRS normal-burst job {0x1119 | U, job word, 0x6078 | U
// << 12, [U: transmit map], Tsc, 0x2000, burst, timing word (timing
// advance in bits 0-5), RF words}, one a frame of the period, runs like the
// allocation in the frame after its hand-over and sends on each granted
// position of the period (at most four) one burst, 3 slots after the
// position's receive slot and 4 x timing advance qb earlier. What the
// entry's address holds decides the burst: the access-burst descriptor
// {0xFFFF, kind (bit 14: 11 bits), BSIC, data} an access burst; else the
// block {BSN word, coding scheme 0..3, octets (23, 34, 40 or 54)}, of which
// the job's burst is sent. Burst 0 is answered when anything is granted
// (else not at all) with {0x8107, job word, ProcId, 4 words}: the BSN words
// of the positions sent, in order (access bursts 0; 0 behind). An address
// outside the program's static storage or a coding scheme above 3 is
// refused with the fatal message (code 10) and nothing is sent from it.
// The period's carrier is that of the GPRS receive or transmit jobs in its
// list when the frame's radio jobs name none. The allocation and transmit
// jobs are kept in place (no heap in the frame's work); one longer than 32
// words is refused with the fatal message (code 10).
#pragma once

#include <vector>

#include "hostair.h"
#include "rtkgener.h"

enum : u16 { HOSTDSP_PTX_ALLOC = 0x8010, HOSTDSP_PTX_START = 0x8018, HOSTDSP_PTX_PCCCH = 0x0018,
             HOSTDSP_PTX_TX = 0x6078, HOSTDSP_FATAL_TX_BLOCK = 10 };

// The packet mode as the starts set it: 0 none, else the start's mode
// word (16: full PCCCH).
u16 hostdsp_PtxMode();
// USF listened for on position vp_Position (0xFF: none).
u8 hostdsp_PtxUsf(u8 vp_Position);
// One allocation as answered: the frame it ran in, the block's transmit
// and receive maps as asked, and the transmit map granted.
struct t_hostdsp_Alloc {
  u64 v_Frame;
  u8 v_Asked;
  u8 v_Receive;
  u8 v_Granted;
  u8 v_Received;  // the receive map answered
};
const std::vector<t_hostdsp_Alloc>& hostdsp_PtxAllocations();
// A block as sent: coding scheme 1..4 (0: an access burst), length, octets.
struct t_hostdsp_PtxBlock {
  u8 v_Cs;
  u8 v_Length;
  u8 a_Data[AIR_PDCH_BLOCK];
};
// One burst sent: its frame, position, index in the block, carrier,
// whether an access burst, the BSN word reported, the block and the
// timing advance of the transmit job.
struct t_hostdsp_PtxBurst {
  u64 v_Frame;
  u8 v_Position;
  u8 v_Burst;
  u16 v_Carrier;
  bool v_Access;
  u16 v_Word;
  t_hostdsp_PtxBlock s_Block;
  u8 v_Ta = 0;
};
const std::vector<t_hostdsp_PtxBurst>& hostdsp_PtxBursts();

// For the radio side (hostdspair.cpp).
// A packet start, stop, allocation or GPRS transmit job: true when taken
// here.
bool hostdsp_PtxJob(const u16* pp_Job, u32 vp_Words);
// The frame's context: its number, where it starts, the carrier of its
// radio jobs (0xFFFF: none) and the air. The allocations handed over in
// the frame before run; their results go to rp_Results.
struct t_hostdsp_PtxFrame {
  u64 v_Frame;
  s64 v_FrameQb;
  u16 v_Carrier;
  Air* p_Air;
};
void hostdsp_PtxRun(const t_hostdsp_PtxFrame& rp_Frame, std::vector<u16>& rp_Results);
// Receive positions the running block period gave up for its
// transmissions (bit p: position p).
u8 hostdsp_PtxNotReceived();
void hostdsp_PtxReset();
