// Constant tables of the packet layer-1 requests and GPRS idle: PCCCH
// paging blocks by PCCCH organisation, SPLIT_PG_CYCLE values of codes 65
// to 98.
#include "rrm40gprs.h"

// Row BS_PBCCH_BLKS + BS_PAG_BLKS_RES - 1: radio blocks of the paging
// blocks in the 52-multiframe, 0 after the last.
const u16 v_rrm_BlkPagePccch[11][11] = {
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 0}, {1, 2, 4, 5, 7, 8, 9, 10, 11, 0, 0},
    {1, 2, 4, 5, 7, 8, 10, 11, 0, 0, 0}, {2, 4, 5, 7, 8, 10, 11, 0, 0, 0, 0},  {2, 4, 5, 8, 10, 11, 0, 0, 0, 0, 0},
    {2, 5, 8, 10, 11, 0, 0, 0, 0, 0, 0},  {2, 5, 8, 11, 0, 0, 0, 0, 0, 0, 0},   {5, 8, 11, 0, 0, 0, 0, 0, 0, 0, 0},
    {5, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0},   {11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

const u16 a_rrm_SplitPgCycle[34] = {71,  72,  74,  75,  77,  79,  80,  83,  86,  88,  90,  92,  96,  101, 103, 107, 112,
                                    116, 118, 128, 141, 144, 150, 160, 171, 176, 192, 214, 224, 235, 256, 288, 320, 352};
