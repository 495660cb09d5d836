// Constant tables of the GSM idle modes.
#include "l1s1idle.h"

// Holds the fixed frame positions and state rows that drive the idle and CCCH reception. These
// nine values are the t3 of the first burst of each CCCH block in a non-combined multiframe. The
// paging tables work as a pair: the start table names the row where a block begins, for example
// row 18 for action 2, and the sequencer then walks row by row, so the rows of a block must stay
// together and in order.
const u8 a_l1s_CcchIndex[9] = {6, 12, 16, 22, 26, 32, 36, 42, 46};
// Burst number within a block by t3 modulo 10, for joining in mid-block: t3 = 14 gives 2, the
// third burst of the block in frames 12 to 15.
const u8 a_l1s_InitBurst[10] = {0, 0, 0, 1, 2, 3, 0, 1, 2, 3};
// Entry n is 4 + 5120 n, where 5120 is a frame of 5000 quarter bits plus the 120 by which each
// continued search starts later. The index is the number of continuations, so 11 of them give
// 56324.
const u16 a_l1s_TabQbFcbToiMax[L1S_FCB_TOI_ENTRIES] = {4,     5124,  10244, 15364, 20484, 25604,
                                                       30724, 35844, 40964, 46084, 51204, 56324};

// First state and expected code of the own paging block, by PagingAction.
const t_l1s_PagingStart ar_l1s_PagingStart[L1S_PAGING_ACTIONS] = {{0, 2}, {4, 2}, {18, 4}, {22, 4}, {9, 6}, {13, 6}};

// States 0 to 26 of the idle sequencer (-1: the flag is kept).
const t_l1s_PagingStep ar_l1s_PagingStep[L1S_PAGING_STATES] = {
    {0, L1S_START_TEMP, 0, 0, 0, L1S_EXP_1, L1S_BA_B0, L1S_NEXT},  // 0
    {1, 0, -1, 1, 1, L1S_EXP_P, L1S_BA_B1, L1S_NEXT},              // 1
    {2, 0, 0, -1, -1, L1S_EXP_P, 0, L1S_NEXT},                     // 2
    {3, 0, -1, -1, -1, L1S_EXP_P1, 0, L1S_END_OWN},                // 3
    {0, L1S_START_TEMP, 1, 0, 0, L1S_EXP_P, L1S_BA_B0, L1S_NEXT},  // 4
    {1, 0, -1, 1, -1, L1S_EXP_P, L1S_BA_B1, L1S_NEXT},             // 5
    {2, 0, 0, -1, -1, L1S_EXP_P, 0, L1S_NEXT},                     // 6
    {3, 0, -1, -1, -1, L1S_EXP_P1, 0, L1S_END_OWN},                // 7
    {L1S_NO_BURST, 0, -1, -1, -1, 0, 0, L1S_END_OWN_EARLY},        // 8
    {0, L1S_START, 0, 0, 0, L1S_EXP_1, 0, L1S_NEXT},               // 9
    {1, 0, -1, 1, -1, L1S_EXP_P, 0, L1S_NEXT},                     // 10
    {2, 0, -1, -1, -1, L1S_EXP_P, 0, L1S_NEXT},                    // 11
    {3, 0, -1, -1, -1, L1S_EXP_P1, 0, L1S_END_EXT},                // 12
    {0, L1S_START, 1, 0, 0, L1S_EXP_P, 0, L1S_NEXT},               // 13
    {1, 0, -1, 1, -1, L1S_EXP_P, 0, L1S_NEXT},                     // 14
    {2, 0, 0, -1, -1, L1S_EXP_P, 0, L1S_NEXT},                     // 15
    {3, 0, -1, -1, -1, L1S_EXP_P1, 0, L1S_END_EXT},                // 16
    {L1S_NO_BURST, 0, -1, -1, -1, 0, 0, L1S_END_EXT_EARLY},        // 17
    {0, L1S_START_TEMP, 0, 0, 0, L1S_EXP_1, L1S_BA_B0, L1S_NEXT},  // 18
    {1, 0, -1, 1, 1, L1S_EXP_P, L1S_BA_B1, L1S_NEXT},              // 19
    {2, 0, 0, -1, -1, L1S_EXP_P, 0, L1S_NEXT},                     // 20
    {3, 0, -1, -1, -1, L1S_EXP_P1, 0, L1S_END_OWN},                // 21
    {0, L1S_START_TEMP, 1, 0, 0, L1S_EXP_P, L1S_BA_B0, L1S_NEXT},  // 22
    {1, 0, -1, 1, -1, L1S_EXP_P, L1S_BA_B1, L1S_NEXT},             // 23
    {2, 0, 0, -1, -1, L1S_EXP_P, 0, L1S_NEXT},                     // 24
    {3, 0, -1, -1, -1, L1S_EXP_P1, 0, L1S_END_OWN},                // 25
    {L1S_NO_BURST, 0, -1, -1, -1, 0, 0, L1S_END_OWN_EARLY},        // 26
};
