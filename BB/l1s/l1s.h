// Layer 1's synchronous part: the frame and DSP-result routines that the
// environment installs in the interrupt slots, and the frame number.
#pragma once

#include "rtkgener.h"

void l1s58_9TdmaInterrupt();
void l1s60_0HandleResults();
u32 l1s7_1GetFramenum();
