// Between the DSP stand-in's port and its tone generator.
#pragma once

#include "rtkgener.h"

// A tone start or stop job: true when it was one and was taken.
bool hostdsp9_ToneJob(const u16* pp_Job, u32 vp_Words);
void hostdsp9_ToneReset();
// An LLC parameter-area or start job: true when it was one and was taken.
bool hostdsp9_LlcJob(const u16* pp_Job, u32 vp_Words);
void hostdsp9_LlcReset();
