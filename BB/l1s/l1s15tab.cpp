// Packet transfer tables: timeslot bitmap bits, timeslot offsets, Pb offsets.
#include "l1s.h"

const u8 a_l1s_TsBitmap[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
const u16 a_l1s_TStoQB[8] = {0, 625, 1250, 1875, 2500, 3125, 3750, 4375};
// Pb is coded in 2 dB steps below the BCCH level.
const s16 a_l1s_PbMap[16] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60};
// ALPHA 0..10 as 16.16 fixed point.
const u32 alpha_table[11] = {0, 0x199A, 0x3333, 0x4CCD, 0x6666, 0x8000, 0x999A, 0xB333, 0xCCCD, 0xE666, 0x10000};
