// Text entry and character conversion.
#pragma once

#include "rtkgener.h"

// UCS-2 to 8 bits (the low byte of each character), stopping at 0, 0xFFFF
// or vp_Max characters; adds no terminator.
void ConvUcs2AscT9(const u16* pp_Ucs2, char* pp_Out, u32 vp_Max);
