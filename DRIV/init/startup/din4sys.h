// System semaphores of the kernel start and the pool check of a blocking
// report.
#pragma once

#include "rtkgener.h"

void din4_2InitSem();
u32 din4_PoolErrorMask();

// Semaphore table of the kernel start.
enum { DIN_NB_SEMAPHORES = 106 };
extern const u8 a_din_SemInitialValue[DIN_NB_SEMAPHORES];  // 0xFF: not created
