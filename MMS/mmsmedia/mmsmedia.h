// MMS media process (process 79): what the drivers call of it.
#pragma once

#include "rtkgener.h"

// Plays a MIDI or synthesiser-format melody held in pp_Data (which stays
// the caller's while it plays); vp_Sender 51 for the MMI, 79 for itself.
void mmsmedia3_PlaySmafMelody(u8 vp_Sender, const u8* pp_Data, u32 vp_Size, u8 vp_Midi);
