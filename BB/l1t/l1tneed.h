// Services of modules not built yet that the journal uses.
#pragma once

#include "din8absent.h"  // v_dsp_PhysicalTrace

extern u32 v_dpw_FrameInterruptInSleep;
