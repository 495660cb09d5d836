/*
 * Maps each dump index to its flash address and word count.
 */
#include "dfdbus.h"

const t_dfs_DumpBlock ar_dfs_DumpBlocks[DFS_NB_DUMP_BLOCKS] = {
    {251, 0x790000, 16384},
    {253, 0x78B000, 8192},
    {255, 0x780000, 18432},
};
