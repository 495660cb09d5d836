// Mobility management: the cell identity that the revert-mode stub reads.
#pragma once

#include "rtkgener.h"

// The current cell identity followed by the old one, read together as one
// 32-bit word.
extern u16 v_mma_cell_identity[2];
