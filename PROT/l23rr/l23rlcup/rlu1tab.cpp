// RLC uplink: constant tables.
#include "rlu0int.h"

// Index i yields 4 * (i + 1).
const u8 a_rlu_PanMaxConversion[8] = {4, 8, 12, 16, 20, 24, 28, 32};
// Index 0 yields the same as index 1.
const u8 a_rlu_RadioPriorityConversion[5] = {0, 0, 1, 2, 3};
const u8 a_rlu_CodingSchemeBytes[4] = {22, 32, 38, 52};
