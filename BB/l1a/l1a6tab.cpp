// Frames (multiples of 26) that move a neighbour position of the
// 51-multiframe onto its next synchronisation frame 1, 11, 21, 31 or 41.
#include "l1aint.h"

const u16 va_l1a_NcOffsetTable[51] = {
    52,  0,   182, 130, 78,  26, 260, 208, 156, 104, 52,  0,   182, 130, 78,  26,  260,
    208, 156, 104, 52,  0,   234, 182, 130, 78, 26,  208, 156, 104, 52,  0,   234, 182,
    130, 78,  26,  208, 156, 104, 52,  0,   234, 182, 130, 78, 26,  260, 208, 156, 104,
};
