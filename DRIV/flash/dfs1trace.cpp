/*
 * Rewrites a whole dump block found through the index table, erasing only when needed.
 */
#include "dfdbus.h"

u8 dfs1_0trace(u8 vp_Index, u16* pp_Count, const u16* pp_Data, void* pp_RamBuffer) {
  for (const t_dfs_DumpBlock& s : ar_dfs_DumpBlocks) {
    if (s.v_Index != vp_Index) continue;
    if (pp_Count != nullptr) *pp_Count = s.v_Count;
    // The erase takes the whole sector: rewriting 255 also clears block 253, which lies in the
    // same one.
    if (!dfs0_5VirginFlashBlock(s.v_Address, s.v_Count) &&
        dfs0_0EraseBlockInRam(s.v_Address, pp_RamBuffer) != DFD_DONE) {
      return DFD_FAILED;
    }
    if (dfs0_2WriteBlockFlashInRam(s.v_Address, pp_Data, s.v_Count, pp_RamBuffer) != DFD_DONE) {
      return DFD_FAILED;
    }
    return DFD_DONE;
  }
  return DFD_FAILED;
}
