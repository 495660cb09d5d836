// Between the DSP stand-in's port and its tone generator.
#pragma once

#include "rtkgener.h"

// A tone start or stop job: true when it was one and was taken.
bool hostdsp9_ToneJob(const u16* pp_Job, u32 vp_Words);
void hostdsp9_ToneReset();
// An LLC parameter-area or start job: true when it was one and was taken.
bool hostdsp9_LlcJob(const u16* pp_Job, u32 vp_Words);
void hostdsp9_LlcReset();
// The carrier of a job's RF words (R21), and the Hz its R22 pulls the
// crystal by on it: false without RF words.
bool hostdsp9_Carrier(const u16* pp_Job, u32 vp_Words, u16* pp_Carrier, s32* pp_PulledHz);
// A block decoded for layer 1 to the GSMTAP copy and the tap.
void hostdsp9_Tap(u16 vp_Carrier, u8 vp_Tn, u32 vp_Fn, u8 vp_Sub, const u8* pp_Block, u8 vp_Length, s16 vp_Dbm);
// [vp_Address, vp_Address + vp_Bytes) lies in the program's static storage.
bool hostdsp9_InRam(u32 vp_Address, u32 vp_Bytes);
