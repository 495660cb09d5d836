// DSP stand-in, radio side: the receive jobs of each handed-over list are
// turned into the results a DSP would report for what the Air carries.
//
// Timing: the list handed over during frame N (the frame interrupt's
// transfer) runs in frame N + 1. At the start of frame N + 1
// (hostdsp_FrameStart, called by the chip's frame timer before the frame
// interrupt) each job is placed on the air at frame N + 1, its Start (qb in
// the frame) and the DSP's time base, which the TOI message {6, 0x3105,
// job word, 0x800C, 1, delta} moves by delta qb; its results reach the port
// before the frame interrupt of N + 2 (hostdsp_FrameEnd, on the virtual
// clock 20 us before it), in job order: the GPRS receive positions'
// results where their first job stands in the list (layer 1 takes a
// queue's results in the order of its orders). A result message is
// {0x81 << 8 | n, job word, ProcId, n - 3 data words}.
//
// Results by ProcId (word 2 of the job):
//   0x402C power: the carrier's level, 8 x dBm (or the slot's programmed power).
//   0x4034 interference: k levels, k = the job word's high byte.
//   0x4028 DC offset: the four words of hostdsp_SetDcOffset (zeros at start).
//   0x4024 frequency: FbQual (1 when the window holds an FCCH burst), Foi.
//   0x4044 / 0x4048 / 0x404C FCCH search start / continue / stop: the
//     search runs from the start's window; one result {0x80 | found << 8,
//     toi} in the frame where an FCCH burst starts, with 4 x toi + 1875 in
//     the burst's first 4 qb, counted from the start of the search's first
//     frame (the burst starts at least 1875 qb into the search), or not
//     found at the stop; with SCH_Immediate (control word bit 13) the next
//     frame adds {Snr, Toi + 46, Bfi, SCH data 2 words}.
//   0x4040 SCH: {Snr, Toi + 46, FoiRe, FoiIm, Bfi, data 2 words}, data as
//     the SCH reader takes it (BSIC, T1, T2, T3').
//   0x4038 / 0x403C / 0x40CC (packet idle's PCCCH, laid out as 0x403C)
//     normal burst: the info layout {Power, Snr, Toi + 12,
//     FoiRe, FoiIm}; with CCH_decoder or CCH_compare in the control word the
//     decode layout adds {RxQual, CS_info | Bfi << 8, 12 data words}: the
//     block decodes at its last burst (or from its second with the cell's
//     early decoding); a block the cell does not send, noise or an error
//     gives Bfi 1. Data word i holds octets 2i (bits 8-15) and 2i + 1, the
//     order the reader's per-word swap turns into the block on this host.
//     After an early decode while the DRX job {0x0104, job word, 0x20 |
//     STC, 1} is in force the block's later bursts give nothing.
// Snr is 8 on a cell, 0 on noise; Toi is the burst's start less the
// window's, FoiIm the frequency error x FoiRe / 869 (FoiRe 1000), and the
// frequency job's Foi the error in Hz. The error is the cell's offset less
// the crystal's pull: the AFC value of the job's R22 word, less the
// centre, times 65,536 / the DAC step of the carrier's band (no pull while
// the step is 0; see hostdsp_SetAfc).
//
// The GPRS receive positions (0x5050) and their RF job: hostdsppdch.h.
//
// Packet starts, stops and allocations (the 0x31 family, the stop {0x4104,
// ., 0xB444, 2}) go to the packet side, hostdspptx.h, which answers the
// allocations at the frame's start on queue 5.
//
// Transmit jobs (procedures 0x6000 to 0x7FFF but the GPRS normal burst
// 0x6078, hostdspptx.h) are recorded with their carrier, frame, transmit
// start word and data: the access burst's data word (2 octets; 11 bits of
// access data, bits 10-8 in the first octet, with the procedures 0x6068
// and 0x6074, each also with 0x1000), or for a normal burst the 23 octets
// of the last CCH encoder job {0x010F, job word, 0x005C, 11 byte pairs (first byte in bits
// 0-7), the 23rd byte}. Each also goes to the air (Air::Transmit) in the
// frame it runs, starting at the frame's time plus the transmit start
// word: an access burst with its data word; a normal burst with the block
// its burst 0 took, the block encoded since the last burst 0. While a
// traffic channel runs (the start job {0x410B, job word, 0xB440 or 0xB441,
// ...} until the stop {0x4106, ., 0xB440, 2, ...} or {0x4104, ., 0xB441, 2
// or 128}) the bursts of frames without a control-buffer receive (0x403C)
// are traffic bursts: their block is the FACCH encoder's {0x0113, job
// word, 0x00BC, 0xB0CF, 5, 13, 1, 12 byte pairs}, or else on a full-rate
// speech channel the speech frame (hostdsp.h), which goes to the air with
// the block's burst 0 (Air::Transmit, v_Speech); the first burst of each
// traffic block is answered with {Txen}, 0 when the control word's DTX bit
// kept an empty block off the air (no FACCH block, no speech frame: DTX
// keeps a silent microphone's frames off). Its last burst takes the speech
// frames the air holds for the timeslot (Air::TakeSpeech) and plays one. The last burst
// of a traffic block on 0x4038 (burst 3; on a TCH/H, whose start job's
// control word names codec 4 or 5, burst 1: every second burst of the
// sub-channel) brings the indication {0xC000 | n, start job word, 0x1003,
// FacchFlag, Bfi, RxQual, data}: a FACCH block the air ends there (GSMTAP
// sub-type 9 at its burst 3, 10 at its burst 5) with 12 data words as the
// decoder gives them, else Bfi 1 and the short layout's eight words, 0. RxQual
// carries TAF (bit 15) and the end of the reporting period (bit 14) of the
// receive job's control word.
//
// A converter read piggy-backed on a radio job (the serial words ADR or
// ADE, then ADZ 0x06A00009, among its RF words) is answered behind the
// job's results by the read-back {0x8204, 0, a, b} of hostdsp.h: ADR
// (0x04A00009 | field << 12) reads channel field - 6, ADE (field 5) the
// battery in the burst, channel 4.
#pragma once

#include <vector>

#include "hostair.h"
#include "rtkgener.h"

struct t_hostdsp_RadioJob {
  u64 v_Frame;      // handset frame in which it ran
  u16 v_ProcId;
  u16 v_JobWord;
  u16 v_Carrier;    // channel number, | AIR_PCS
  s16 v_Start;      // qb in the frame (transmit: the transmit start word)
  u8 v_Burst;       // burst number of the control word
  u16 v_Cell;       // cell hit (0xFFFF: none)
  u32 v_CellFn;     // the cell's frame and timeslot at the window
  u8 v_CellTn;
  t_air_Kind v_Kind;  // what the window held
  bool v_Tx;        // a transmit job (recorded only)
  u8 v_DataLength;  // transmit data: 2 (access burst) or 23 octets
  u8 a_Data[AIR_BLOCK];
};

// The crystal's pull: the AFC value at which it is on frequency and the
// DAC step per band (GSM, DCS, PCS, GSM 850) as the calibration gives it;
// kept over resets. At start: centre 0x0A3C, steps 0 (no pull).
enum : u16 { HOSTDSP_AFC_CENTRE = 0x0A3C };
void hostdsp_SetAfc(u16 vp_Centre, const u16 (&rp_Steps)[4]);

// The air the DSP receives; null: every carrier reads as noise.
void hostdsp_SetAir(Air* pp_Air);
// The receiver's DC offsets the DC-offset job reports: the first and the
// second I/Q pair (kept across hostdsp_RadioReset, like the AFC).
void hostdsp_SetDcOffset(s16 vp_I1, s16 vp_Q1, s16 vp_I2, s16 vp_Q2);
// The power job of a timeslot (by its start, slot x 625 qb) reports
// vp_Level8 (8 x dBm) instead of the air's level, until cleared (kept
// across hostdsp_RadioReset, like the DC offsets); slots above 7 are ignored.
void hostdsp_SetSlotPower(u8 vp_Tn, s16 vp_Level8);
void hostdsp_ClearSlotPower();
// The same for the interference job: the level of each timeslot it covers
// (the job's first slot from its start, then the k - 1 following ones).
void hostdsp_SetSlotInterference(u8 vp_Tn, s16 vp_Level8);
void hostdsp_ClearSlotInterference();
void hostdsp_FrameStart(u64 vp_Frame);
void hostdsp_FrameEnd();
// Receive and transmit jobs as they ran, oldest first (a long run keeps the newest).
const std::vector<t_hostdsp_RadioJob>& hostdsp_RadioJobs();
void hostdsp_ClearRadioJobs();
s32 hostdsp_TimeShift();  // qb the TOI messages have moved the time base
// Every block decoded for layer 1: carrier, timeslot, the block's first
// frame (the cell's), its GSMTAP sub-type and 23 octets. Each also goes to
// the GSMTAP copy when one is open (hostair_OpenPcap).
typedef void (*t_hostdsp_Tap)(u16 vp_Carrier, u8 vp_Tn, u32 vp_Fn, u8 vp_Sub, const u8* pp_Block);
void hostdsp_SetTap(t_hostdsp_Tap pp_Tap);

// The far end of a data traffic channel: each 20 ms traffic block (40 ms on
// TCH/H) takes the frame the firmware left in its uplink buffer and gives the
// frame of the downlink buffer. A data channel's feature word: 1 the radio
// link protocol (27 octets each way, the DSP adding and checking the frame
// check sequence: *pp_Valid false gives a frame that failed it), 2 fax and
// 3 transparent data (the 50 octets as they are). Null: the downlink carries
// an empty frame. A full-rate data channel starts with the feature's
// download, whose data name the buffers and the feature; a half-rate one
// with its start job.
typedef void (*t_hostdsp_DataPeer)(u8 vp_Feature, const u8* pp_Up, u8* pp_Down, bool* pp_Valid);
void hostdsp_SetDataPeer(t_hostdsp_DataPeer pp_Peer);

// Called by the port side for each job it takes (list or immediate job).
void hostdsp_RadioJob(const u16* pp_Job, u32 vp_Words);
void hostdsp_RadioReset();
