// Tables of the packet access on PCCCH (GSM 04.60 PRACH values and the
// 52-multiframe's blocks).
#include "l1s13access.h"

// Supplies constant lookup tables for packet access, indexed by a broadcast parameter or by the
// frame's place in the 52-multiframe; nothing here computes or changes state.
const u8 tab_s_52[10] = {12, 15, 20, 30, 41, 55, 76, 109, 163, 217};
const u8 tab_tx_integer_52[16] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 20, 25, 32, 50};
const u8 tab_persistence_level[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16};

#define B4(b) b, b, b, b
// Frames 12, 25, 38 and 51 belong to no block and give 255; frame 13 gives 3.
const u8 tab_block_no_52[52] = {B4(0), B4(1), B4(2), 255, B4(3), B4(4),  B4(5),  255,
                                B4(6), B4(7), B4(8), 255, B4(9), B4(10), B4(11), 255};
#undef B4

// Row n marks n + 1 blocks: B0, then B6, B3 and B9 join in turn.
#define ON 1, 1, 1, 1
#define OFF4 0, 0, 0, 0
// Frames 0-11 (B0-B2), 12, 13-24 (B3-B5), 25, 26-37 (B6-B8), 38, 39-50 (B9-B11), 51.
const u8 tab_PBCCH_map[4][52] = {
    {ON, OFF4, OFF4, 0, OFF4, OFF4, OFF4, 0, OFF4, OFF4, OFF4, 0, OFF4, OFF4, OFF4, 0},
    {ON, OFF4, OFF4, 0, OFF4, OFF4, OFF4, 0, ON, OFF4, OFF4, 0, OFF4, OFF4, OFF4, 0},
    {ON, OFF4, OFF4, 0, ON, OFF4, OFF4, 0, ON, OFF4, OFF4, 0, OFF4, OFF4, OFF4, 0},
    {ON, OFF4, OFF4, 0, ON, OFF4, OFF4, 0, ON, OFF4, OFF4, 0, ON, OFF4, OFF4, 0},
};
#undef ON
#undef OFF4
