// Packet idle on the 52-multiframe (mode 25; start-up modes 26 and 27): the
// own paging blocks on the PCCCH, the packet system information on the
// PBCCH, interference measurements and neighbour requests in the idle
// frames, measurement reports and sleep, on s_l1s_Lo.pack_idle_52. Run in
// the frame and DSP-result interrupts.
#pragma once

#include "l1s.h"
#include "l1s1idle.h"

// Activity slots of mode 25 beside L1S_SLOT_BCCH (here the PBCCH),
// L1S_SLOT_PAGING, L1S_SLOT_NEIGH and L1S_SLOT_REPORT; slot 10 must never
// go negative.
enum : u8 { L1S_SLOT52_EXT_MEAS = 6, L1S_SLOT52_INTERF = 7, L1S_SLOT52_HIGH_NEIGH = 8, L1S_SLOT52_GUARD = 10 };
enum : u8 { L1S_PCCCH_PAGING_BLOCKS = 11, L1S_PCCCH_BLOCKS = 12 };
// Hopping list slots of the PBCCH and the PCCCH.
enum : u8 { L1S_MA_PBCCH = 32, L1S_MA_PCCCH = 34 };

// First frame (FN mod 52) of B1 .. B11, of B0 .. B11; burst number by
// FN mod 26; 1 + the index into a_l1s_PccchIndex of the first block that
// starts two frames or more after a frame (FN mod 52); the PCCCH block
// allocation order (block numbers); the paging table by PagingAction / 2.
extern const u8 a_l1s_PccchIndex[L1S_PCCCH_PAGING_BLOCKS];
extern const u8 a_l1s_PccchBlockStart[L1S_PCCCH_BLOCKS];
extern const u8 a_l1s_InitBurstPccch[26];
extern const u8 a_l1s_NextPccchShift[52];
extern const u8 a_l1s_PccchAllocOrder[L1S_PCCCH_PAGING_BLOCKS];
extern const t_l1s_PagingStart a_l1s_Paging52Start[3];

// A quarter-bit offset of the request kept for the second init step, the
// mode left when packet idle started, NC reporting to restart from zero.
extern u16 v_l1s_QbOffset_52;
extern u8 v_l1s_last_mode;
extern u8 v_l1s__ncmeas_init;

// The carrier of a hopping list (slot vp_Slot) for this frame or the next;
// the BCCH carrier without a list.
u16 l1s12_ListArfcn(u8 vp_Slot, u8 vp_Maio, u8 vp_Hsn, bool vp_NextFrame);
// One PBCCH burst read one frame ahead (the fourth decodes).
void l1s12_PbcchBurst(u8 vp_Burst);

// Mode queue: starts mode 26 (or prepares mode 29 when every PCCCH block
// is read) from the request at the head of the mode FIFO.
void l1s12_3IdleInit();
// Control loop, modes 27 and 30: the second init step, which confirms.
void l1s12_29IdleInitPart2();
// Control loop, mode 25: one frame of the sequencer.
void l1s12_7IdleSeq();
// The schedule: countdowns reduced by the frames elapsed, those run out
// while another activity held the frames handled, the nearest chosen.
void l1s12_0IdleBuildMinSleepTime();
// Copies the request's paging rule, PSI parameters and power control
// parameters and sets the countdowns off.
void l1s12_22GeneralIdleInit(const t_pack_mode_idle_52_req* pp_Req);
// PBCCH block positions of a 52-multiframe and the sizes of the high- and
// low-rate parts of a PSI period; false (and one block) for a count no
// cell sends.
bool l1s12_SetPbcchBlocks(u8 vp_BsPbcchBlks);
// Adds the distance to the next own split-paging block to Sleep[1].
void l1s12_23CheckNextSplitPaging();
// Distance to the extended block of the own block into Sleep[1].
void l1s12_25CalcExtSplitPaging();
// Reacts to the page mode of the PCCCH paging block just decoded.
void l1s12_20SetNewPageMode();
// Sleep requests from the result handling and from the sequencer.
void l1s12_9DspReadSetSleepTime();
void l1s12_8SeqSetSleepTime();
// (Re)starts NC measurement reporting and the PCCCH interference measurement.
void l1s12_24StartNc12Idle52Meas(u8 vp_init);
// An interference measurement in this idle frame.
void l1s12_26StartIntMeas(u8 pbcch_after_idle_frame);
// Neighbour FCCH search and SCH reception in an idle frame.
void l1s12_27StartFchSearch();
void l1s12_28StartSchSearch();
// Five gain-acquisition measurements from -200 half dB.
void l1s12_14SynchMeasAgc();
// The gain acquisition of a neighbour request on its carrier: its answer
// marked as owed (agc -240), the power unknown, the five measurements.
void l1s12_StartAgcAcquisition(t_agc_arfcn& c);
// BA-list measurements of one frame; the last variant ends the frame's
// measurements with the codes that let the handset sleep.
void l1s12_17PowerMeasOnBaList(u32 vp_NbMeas);
void l1s12_18LastPowerMeasOnBaList(u32 vp_NbMeas);
// Ends a power campaign: its answer released, a nested mode left.
void l1s12_21StopPlmnPowerReq();
// The PBCCH countdown from the PSI order for the frame now (0x7FFF: none).
s16 l1s12_PbcchCountdown();
// The paging and PBCCH countdowns at the hyperframe wrap (X = SleepCounter).
void l1s12_RebasePagingAtWrap(s16 X, bool vp_Slept);
// Mode queue: MP_pack_mode_idle_52_req (a running FCCH search stopped at
// once), and a new PSI order (MP_pack_psi_decode_req, confirmed).
void l1s12_ModeIdle52Req();
void l1s12_PsiDecodeReq(const t_pack_psi_decode_req* pp_Req);
