// Radio resource management: RR's debug state and its random generator.
#pragma once

#include "rtkgener.h"

u8 rrm51_26GetDebugCurrentState();  // 1..n
// seed x 1255 + 6173 modulo 29282; result (max + 1) x seed / 29282.
u16 rrm54_30GenerateRandomNumber(u16 vp_Max);
