// Random-access parameters of the CCCH modes.
#include "l1s.h"

const u8 tab_max_retrans[4] = {1, 2, 4, 7};
const u8 tab_tx_integer_51[16] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 20, 25, 32, 50};
// Non-combined CCCH, then combined.
const u8 tab_s_51[10] = {55, 76, 109, 163, 217, 41, 52, 58, 86, 115};
