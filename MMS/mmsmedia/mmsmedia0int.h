// The MMS media process's own calls.
#pragma once

#include "mmsmedia.h"

bool mmsmedia3_StartsWith(const u8* pp_Data, u32 vp_Length, const char* pp_Text);
// Starts a MIDI or SMAF sound; false when nothing was started.
bool mmsmedia3_StartSmaf(u8 vp_Sender, const u8* pp_Data, u32 vp_Size, u8 vp_Midi);
