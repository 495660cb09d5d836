// Tables of packet idle on the 52-multiframe: radio block positions, burst
// numbers, the next-block shift, the PCCCH allocation order and the paging
// states.
#include "l1s12idle.h"

const u8 a_l1s_PccchIndex[L1S_PCCCH_PAGING_BLOCKS] = {4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47};
const u8 a_l1s_PccchBlockStart[L1S_PCCCH_BLOCKS] = {0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47};
const u8 a_l1s_InitBurstPccch[26] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0};
const u8 a_l1s_NextPccchShift[52] = {
    1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7,
    7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 1, 1, 1, 1, 1, 1,
};
// B0, B6, B3, B9, B1, B7, B4, B10, B2, B8, B5.
const u8 a_l1s_PccchAllocOrder[L1S_PCCCH_PAGING_BLOCKS] = {0, 6, 3, 9, 1, 7, 4, 10, 2, 8, 5};
// By PagingAction / 2: own block, block flagged by bit 15, extended block.
const t_l1s_PagingStart a_l1s_Paging52Start[3] = {{0, 129}, {18, 131}, {9, 133}};
