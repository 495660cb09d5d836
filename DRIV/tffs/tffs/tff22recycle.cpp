// Room, erase-set choice, recycling passes and the bookkeeping of moved and
// released sectors.
#include <cstring>

#include "tff0glob.h"

// Reclaims released flash sectors. A pass copies the used sectors of the erase-set blocks to the
// head of the free list, writes the control data if needed, erases the blocks, appends them to the
// free list and picks the next set. A sector's prev entry doubles as its state: a released sector
// is SECT_DIRTY and counts in free_sects again once its block is erased. The code works on the
// volume in Flash, which must be set first. The erase set, free list, free_sects and per-block
// used counts have to change together, because the room checks combine them.
u8 v_ffs_RecycleWroteCtrl;

static u32 ffs_D() { return Flash->block_sects - Flash->hdr_sects; }
static u32 ceilDiv(u32 a, u32 b) { return (a + b - 1) / b; }

// Sectors still open to new data after bad-block allowance, block headers, control data and the
// erase set are taken off. Returns 0 with FFS_ENOSPC when nothing is left, and exact equality
// counts as nothing.
u32 FlashRoom(u32 vp_Extra) {
  FlashGlob* v = Flash;
  u32 d = ffs_D();
  s64 vl_Usable = s64{v->num_sects} - s64{v->block_sects} * v->max_bad_blocks;
  s64 vl_Hdrs = s64{v->hdr_sects} * v->num_blocks;
  // Signed 64-bit, because on a nearly full volume the subtractions go below zero; t is then 0.
  s64 vl_T = vl_Usable - v->used_sects - s64{d} * v->set_blocks - vl_Hdrs;
  u32 t = vl_T > 0 ? ceilDiv(static_cast<u32>(vl_T), d) : 0;
  u32 c = ceilDiv(v->ctrl_size + vp_Extra + 2 * (t + v->used_sects), v->sect_sz);
  // The set's data sectors plus a tenth of a block: with d = 32 and 2 set blocks, 32 * 21 / 10 =
  // 67.
  u32 vl_Reserve = d * (10 * v->set_blocks + 1) / 10;
  // Control data is charged in whole blocks, at least two: c = 3 and d = 32 give 68 / 32 = 2
  // blocks, or 64 sectors.
  s64 vl_Need = s64{d} * ((2 * (c + d) - 2) / d) + vl_Reserve + v->used_sects + vl_Hdrs;
  if (vl_Need < vl_Usable) return static_cast<u32>(vl_Usable - vl_Need);
  ffs_Fail(FFS_ENOSPC);
  return 0;
}

// Yields the parts of the recycling threshold a * c + b: a is the blocks still needed for control
// data, b the sectors a pass must move plus 2, c the data sectors in a block.
void FlashRecycleValues(u32* a, u32* b, u32* c) {
  FlashGlob* v = Flash;
  *c = ffs_D();
  // Sectors left in the current control block. With 32-sector blocks and free_ctrl_sect 70, 70 %
  // 32 = 6 leaves 26; ALL_ONES means there is no current block.
  u32 r = v->free_ctrl_sect != ALL_ONES ? v->block_sects - v->free_ctrl_sect % v->block_sects : 0;
  u32 x = v->ctrl_sects;
  // Control data of 30 sectors with 26 left is 4 short, so a becomes 1. If it does fit, one block
  // is still asked for unless the rest could take ctrl_sects for each block outside the set.
  u32 y = r < x ? x - r : (v->ctrl_sects * (v->num_blocks - v->set_blocks) > r ? 1 : 0);
  *a = ceilDiv(y, *c);
  u32 vl_Used = 0;
  for (u32 i = 0; i < v->set_blocks; ++i) {
    if (v->erase_set[i] >= 0) vl_Used += v->blocks[v->erase_set[i]].used_sects;
  }
  *b = vl_Used + 2;
}

int FlashRecNeeded() {
  u32 a, b, c;
  FlashRecycleValues(&a, &b, &c);
  // The bound is inclusive here but strict in recycle_not_possible, so recycling starts while it
  // can still finish. With a * c + b = 43, 43 free sectors mean needed and still possible; 42 mean
  // too late.
  return Flash->free_sects <= a * c + b || Flash->free_sects < Flash->block_sects;
}

int recycle_not_possible() {
  u32 a, b, c;
  FlashRecycleValues(&a, &b, &c);
  return Flash->free_sects < a * c + b;
}

// ---- Erase-set choice ------------------------------------------------------------

static bool ffs_Eligible(u32 b) {
  FlashGlob* v = Flash;
  const FFSBlock& k = v->blocks[b];
  // Free sectors are used up in ascending order, so a last sector that is still free means the
  // block is on the free list and must not be erased as a set block.
  return !k.bad_block && !k.ctrl_block && v->sect_tbl[ffs_LastOf(b)].prev != SECT_FREE;
}
static u32 ffs_Dirtiness(u32 b) {
  FlashGlob* v = Flash;
  // One sector not in use weighs as much as 16 erases of wear lag: 12 such sectors and a lag of 5
  // give 12 * 16 + 5 = 197.
  return (v->block_sects - v->blocks[b].used_sects) * 16 + (v->high_wear - v->blocks[b].wear_count);
}
static bool ffs_Lags(u32 b) { return Flash->blocks[b].wear_count + 15 <= Flash->high_wear; }

enum { SCORE_DIRT, SCORE_DIRT_WEAR, SCORE_WEAR };
static u32 ffs_Score(u32 b, int vp_Kind) {
  if (vp_Kind == SCORE_WEAR) return Flash->high_wear - Flash->blocks[b].wear_count;
  u32 s = ffs_Dirtiness(b);
  // The bonus lifts a block lagging by 15 or more erases above those that don't lag, as long as
  // plain dirtiness stays below 0x10000.
  if (vp_Kind == SCORE_DIRT_WEAR && ffs_Lags(b)) s += 0x10000;
  return s;
}

static bool ffs_InSet(u32 b) {
  // Scans the full array, not just set_blocks entries, so slots beyond the set must hold -1 or
  // their blocks would never be chosen.
  for (u32 i = 0; i < Flash->max_set_blocks; ++i) {
    if (Flash->erase_set[i] == static_cast<s32>(b)) return true;
  }
  return false;
}

// Best eligible block not in the set, or -1.
static s32 ffs_Best(int vp_Kind) {
  FlashGlob* v = Flash;
  s32 vl_Best = -1;
  u32 vl_Score = 0;
  for (u32 b = 0; b < v->num_blocks; ++b) {
    if (!ffs_Eligible(b) || ffs_InSet(b)) continue;
    u32 s = ffs_Score(b, vp_Kind);
    // The vl_Best test lets a block with score 0 win. On a tie the lowest block number stays.
    if (vl_Best < 0 || s > vl_Score) {
      vl_Best = static_cast<s32>(b);
      vl_Score = s;
    }
  }
  return vl_Best;
}

// The head block of the free list becomes a set block: its free sectors
// are given up. -1 when the list has no further block.
static s32 ffs_TakeHeadBlock() {
  FlashGlob* v = Flash;
  if (v->free_sect == ALL_ONES) return -1;
  u32 b = ffs_BlockOf(v->free_sect);
  u32 n = v->sect_tbl[ffs_LastOf(b)].next;
  // Refusing the last block keeps the free list from running empty, so last_free_sect stays valid.
  if (n >= v->num_sects) return -1;
  for (u32 s = v->free_sect; s <= ffs_LastOf(b); ++s) {
    if (v->sect_tbl[s].prev == SECT_FREE) {
      // Marked dirty rather than used, so that recycle_finish counts these sectors as free again
      // after the erase.
      v->sect_tbl[s].prev = SECT_DIRTY;
      --v->free_sects;
    }
  }
  v->free_sect = n;
  return static_cast<s32>(b);
}

void FlashChooseEraseSet(int vp_Wear) {
  FlashGlob* v = Flash;
  // With vp_Wear about three quarters of the slots, rounded up, go by dirtiness and the rest by
  // wear alone: 4 slots split 3 and 1, while 1 or 2 slots all go by dirtiness.
  u32 m = vp_Wear ? (3 * v->set_blocks + 3) / 4 : v->set_blocks;
  // Cleared first because ffs_Best skips blocks that are still listed in the set.
  for (u32 i = 0; i < v->max_set_blocks; ++i) v->erase_set[i] = -1;
  for (u32 i = 0; i < v->set_blocks; ++i) {
    s32 b = ffs_Best(i < m ? (vp_Wear ? SCORE_DIRT_WEAR : SCORE_DIRT) : SCORE_WEAR);
    if (b < 0) break;
    v->erase_set[i] = b;
  }
  for (u32 i = 0; i < v->set_blocks; ++i) {
    if (v->erase_set[i] < 0) v->erase_set[i] = ffs_TakeHeadBlock();
  }
  v->enforce_wear = vp_Wear ? 1 : 0;
}

// Called when a block has lost used sectors. It replaces the first weaker dirtiness slot, which
// spares a full new choice; the slots picked for wear alone are left as they are.
void FlashAdjustEraseSet(u32 b) {
  FlashGlob* v = Flash;
  if (!ffs_Eligible(b) || ffs_InSet(b)) return;
  u32 m = (3 * v->set_blocks + 3) / 4;
  for (u32 i = 0; i < m && i < v->set_blocks; ++i) {
    s32 k = v->erase_set[i];
    if (k < 0) continue;
    u32 vl_Slot = ffs_Dirtiness(static_cast<u32>(k));
    u32 s = ffs_Dirtiness(b);
    // While wear is enforced, a lagging block in the set gives way only to another lagging block.
    if (v->enforce_wear && ffs_Lags(static_cast<u32>(k))) {
      vl_Slot += 0x10000;
      if (ffs_Lags(b)) s += 0x10000;
    }
    if (vl_Slot < s) {
      v->erase_set[i] = static_cast<s32>(b);
      return;
    }
  }
}

// Recomputes how many blocks the erase set should have. vp_Fill permits growth, and vp_OnlyEmpty
// keeps the blocks already chosen and fills just the empty slots.
void adjust_set_size(int vp_Fill, int vp_OnlyEmpty) {
  FlashGlob* v = Flash;
  u32 vl_Old = v->set_blocks;
  u32 vl_Limit = v->max_set_blocks > 1 ? v->max_set_blocks - 1 : 1;
  s64 vl_T = s64{v->num_sects} - v->used_sects - s64{v->block_sects} * vl_Old -
             s64{v->hdr_sects} * v->num_blocks;
  u32 t = vl_T > 0 ? ceilDiv(static_cast<u32>(vl_T), v->block_sects) : 0;
  u32 c = ceilDiv(v->ctrl_size + 2 * (t + v->used_sects), v->sect_sz);
  v->free_sects_used = 0;
  u32 n = 1;
  // Grows until a quarter of the set holds the control data. With 32-sector blocks and c = 20, 8
  // and 16 are too few and 24 suffices, so n = 3, provided the volume has at least 24 blocks and
  // vl_Limit allows it.
  while (n < vl_Limit && ((n * v->block_sects / 4 < c && n < v->num_blocks / 8) ||
                          n < v->max_set_blocks / 40)) {
    ++n;
    if (n - 1 >= vl_Old) v->erase_set[n - 1] = -1;
  }
  if (n > vl_Old) {
    if (ffs_RootComm()->one_past_last.offset == 0 && vp_Fill) {
      // Must be set before filling, since recycle_not_possible sums the used sectors over
      // set_blocks slots.
      v->set_blocks = n;
      u32 m = (3 * n + 3) / 4;
      for (u32 i = 0; i < n; ++i) {
        if (vp_OnlyEmpty && v->erase_set[i] >= 0) continue;
        s32 b = ffs_Best(i < m ? SCORE_DIRT : SCORE_WEAR);
        if (b < 0) break;
        v->erase_set[i] = b;
        // Each added block brings used sectors that need a destination; the one that pushes the
        // demand past free_sects is taken out again.
        if (vp_OnlyEmpty && recycle_not_possible()) {
          v->erase_set[i] = -1;
          break;
        }
      }
      while (v->set_blocks > 1 && v->erase_set[v->set_blocks - 1] < 0) --v->set_blocks;
    } else {
      v->set_blocks = vl_Old;
    }
  } else {
    // Dropped slots are cleared because ffs_InSet also looks beyond set_blocks.
    for (u32 i = n; i < vl_Old; ++i) v->erase_set[i] = -1;
    v->set_blocks = n;
  }
}

void readjust_set() {
  FlashGlob* v = Flash;
  u32 k = 0;
  for (u32 i = 0; i < v->set_blocks; ++i) {
    if (v->erase_set[i] >= 0) v->erase_set[k++] = v->erase_set[i];
  }
  // The slots from k on may still hold their old values, but those blocks were already copied
  // further down, so ffs_InSet gives the right answer during the fill.
  for (u32 i = k; i < v->set_blocks; ++i) v->erase_set[i] = ffs_Best(SCORE_DIRT_WEAR);
  for (u32 i = 0; i < v->set_blocks; ++i) {
    if (v->erase_set[i] < 0) v->erase_set[i] = ffs_TakeHeadBlock();
  }
}

// Makes the set small enough for a pass to finish with the sectors now free: first by choosing for
// dirtiness alone, then by giving up the fullest blocks.
void validate_erase_set() {
  FlashGlob* v = Flash;
  if (!recycle_not_possible()) return;
  FlashChooseEraseSet(0);
  if (!recycle_not_possible()) return;
  // An empty slot counts as fuller than a real block, so the insertion sort puts it last and it is
  // dropped first.
  auto used = [&](s32 b) { return b < 0 ? 0x10000u : v->blocks[b].used_sects; };
  for (u32 i = 1; i < v->set_blocks; ++i) {
    for (u32 j = i; j > 0 && used(v->erase_set[j]) < used(v->erase_set[j - 1]); --j) {
      s32 t = v->erase_set[j];
      v->erase_set[j] = v->erase_set[j - 1];
      v->erase_set[j - 1] = t;
    }
  }
  while (recycle_not_possible() && v->set_blocks > 1) {
    s32 b = v->erase_set[v->set_blocks - 1];
    // In ascending order a last block with nothing used means that no block has sectors to move,
    // so shrinking would not lower the demand.
    if (b >= 0 && v->blocks[b].used_sects == 0) break;
    v->erase_set[--v->set_blocks] = -1;
  }
}

void FlashCountAndChoose(int vp_OnlyEmpty) {
  count_ctrl_size(1, vp_OnlyEmpty);
  FlashChooseEraseSet(1);
  // Blocks picked for wear may be full of used sectors. If moving them needs too much room, the
  // choice is repeated for dirtiness only.
  if (recycle_not_possible()) FlashChooseEraseSet(0);
}

// Takes a wholly free block out of the free list and returns its first data sector, or ALL_ONES
// when the list has no second block to go on with.
u32 choose_free_block() {
  FlashGlob* v = Flash;
  if (v->free_sect == ALL_ONES) return ALL_ONES;
  u32 vl_Head = ffs_BlockOf(v->free_sect);
  u32 vl_Cand;
  u32 vl_After = v->sect_tbl[ffs_LastOf(vl_Head)].next;
  if (vl_After >= v->num_sects) return ALL_ONES;
  // A partly consumed head block can't be handed out whole, so the block after it is unlinked
  // instead and the head stays in place.
  if (v->free_sect != ffs_FirstData(vl_Head)) {
    vl_Cand = ffs_BlockOf(vl_After);
    v->sect_tbl[ffs_LastOf(vl_Head)].next = v->sect_tbl[ffs_LastOf(vl_Cand)].next;
    if (v->last_free_sect == ffs_LastOf(vl_Cand)) v->last_free_sect = ffs_LastOf(vl_Head);
  } else {
    vl_Cand = vl_Head;
    v->free_sect = vl_After;
  }
  for (u32 s = ffs_FirstData(vl_Cand); s <= ffs_LastOf(vl_Cand); ++s) {
    v->sect_tbl[s] = {SECT_END, SECT_DIRTY};
    --v->free_sects;
  }
  return ffs_FirstData(vl_Cand);
}

// ---- Moving and releasing sectors ----------------------------------------------------

static void ffs_Renumber(u32 vp_Old, u32 vp_New) {
  FlashGlob* v = Flash;
  Sectors& n = v->sect_tbl[vp_New];
  n = v->sect_tbl[vp_Old];
  // prev holds either a sector number or a marker; following a marker would write outside the real
  // chain.
  if (n.prev < SECT_UNUSABLE && n.prev != SECT_FIRST) v->sect_tbl[n.prev].next = static_cast<u16>(vp_New);
  if (n.next != SECT_END) v->sect_tbl[n.next].prev = static_cast<u16>(vp_New);
  --v->blocks[ffs_BlockOf(vp_Old)].used_sects;
  ++v->blocks[ffs_BlockOf(vp_New)].used_sects;
  if (n.prev == SECT_FIRST || n.next == SECT_END) {
    for (FFSEnts* t = v->files_tbl; t; t = t->next_tbl) {
      for (FFSEnt& e : t->tbl) {
        if (e.type != FT_COMM) continue;
        FCOM_T& c = e.entry.comm;
        if (c.frst_sect != vp_Old && c.last_sect != vp_Old) continue;
        if (c.frst_sect == vp_Old) c.frst_sect = static_cast<u16>(vp_New);
        if (c.last_sect == vp_Old) {
          c.last_sect = static_cast<u16>(vp_New);
          if (c.one_past_last.sector != 0xFFFF) c.one_past_last.sector = static_cast<u16>(vp_New);
        }
        // A sector belongs to one file, so the search ends with the first match.
        goto files;
      }
    }
  }
files:
  for (FILE_FFS& f : FilesFFS) {
    if (f.ioctl != FlashIoctl || f.volume != v) continue;
    if (f.curr_ptr.sector == vp_Old) f.curr_ptr.sector = static_cast<u16>(vp_New);
    if (f.old_ptr.sector == vp_Old) f.old_ptr.sector = static_cast<u16>(vp_New);
  }
  v->sect_tbl[vp_Old].prev = SECT_DIRTY;
  ffs_Changed();
}

// Moves a used sector to vp_Dst, taking the contents from pp_Buf or, if that is null, from the
// medium. The read comes before any table change, so a failed read leaves the tables as they were.
s32 FlashRelocSect(u32 vp_Src, u32 vp_Dst, const u8* pp_Buf) {
  FlashGlob* v = Flash;
  if (pp_Buf == nullptr) {
    if (v->read_sector(v->tmp_sect, vp_Src) != 0) {
      ffs_Fail(FFS_EIO);
      return -1;
    }
  } else if (pp_Buf != v->tmp_sect) {
    std::memcpy(v->tmp_sect, pp_Buf, v->sect_sz);
  }
  if (vp_Dst == v->free_sect) {
    // The last free sector is never handed out, because the list needs an element to which
    // recycle_finish can append.
    if (vp_Dst == v->last_free_sect) {
      ffs_Fail(FFS_ENOSPC);
      return -1;
    }
    v->free_sect = v->sect_tbl[vp_Dst].next;
    --v->free_sects;
  }
  for (FILE_FFS& f : FilesFFS) {
    // Open files give up their pin on the moved sector; FreeSector also clears their pointer.
    if (f.ioctl == FlashIoctl && f.volume == v && f.cached && f.curr_ptr.sector == vp_Src) {
      FreeSector(&f.cached, &v->cache);
    }
  }
  ffs_Renumber(vp_Src, vp_Dst);
  if (UpdateCacheSectNum(&v->cache, static_cast<s32>(vp_Src), static_cast<s32>(vp_Dst))) {
    // The cached entry was to be written in place. The new sector is programmed with the old
    // contents below, so the later write needs one more sector, which is reserved here.
    --v->free_sects;
  }
  return v->write_sector(v->tmp_sect, vp_Dst, -1);
}

s32 FlashWrprWr(CacheEntry* e, int vp_Renumber) {
  FlashGlob* v = Flash;
  v->wr_ctrl = 0;
  // Dirty 1 is written to its own sector. Another dirty value needs a fresh sector, as the present
  // one is already programmed.
  if (e->dirty == 1) return v->write_sector(e->sector, static_cast<u32>(e->sect_num), -1);
  if (v->free_sect == v->last_free_sect || v->free_sect == ALL_ONES) {
    ffs_Fail(FFS_ENOSPC);
    return -1;
  }
  u32 vl_Old = static_cast<u32>(e->sect_num);
  u32 n = v->free_sect;
  // free_sects stays unchanged: on the relocation path the sector was already taken off when the
  // entry turned from dirty 1 to 2.
  v->free_sect = v->sect_tbl[n].next;
  ffs_Renumber(vl_Old, n);
  if (vp_Renumber) UpdateCache(e, static_cast<s32>(n), &v->cache);
  return v->write_sector(e->sector, n, -1);
}

s32 FlashEraseBlock(u32 b) {
  FlashGlob* v = Flash;
  if (v->erase_block_wrapper(v->mem_base + b * v->block_size) != 0) return -1;
  // Counted only after a successful erase. Keeping high_wear at the maximum stops the unsigned
  // wear differences from wrapping.
  if (++v->blocks[b].wear_count > v->high_wear) v->high_wear = v->blocks[b].wear_count;
  return 0;
}

s32 erase_set(u32 vp_Count) {
  for (u32 i = 0; i < vp_Count; ++i) {
    if (Flash->erase_set[i] >= 0 && FlashEraseBlock(static_cast<u32>(Flash->erase_set[i])) != 0) {
      return -1;
    }
  }
  return 0;
}

// ---- Recycling ---------------------------------------------------------------------------

static u32 ffs_NextUsed(u32 vp_Slot, u32 vp_From) {
  FlashGlob* v = Flash;
  s32 b = v->erase_set[vp_Slot];
  if (b < 0) return ALL_ONES;
  for (u32 s = vp_From; s <= ffs_LastOf(static_cast<u32>(b)); ++s) {
    u16 p = v->sect_tbl[s].prev;
    // Values below SECT_UNUSABLE mean the sector is in use; free and dirty sectors need no move.
    if (p < SECT_UNUSABLE) return s;
  }
  return ALL_ONES;
}

s32 recycle_finish(int vp_CheckRoom, int vp_Write) {
  FlashGlob* v = Flash;
  u32 n = v->set_blocks;
  bool vl_Write = vp_Write || v->unmount_on || v->v_Changes != v->v_ChangesAtCtrl;
  if (vl_Write) {
    // Must precede the erase: until the control data is written, the medium still describes the
    // old places of the moved sectors.
    if (FlashWrCtrl(0) != 0) return -1;
    v_ffs_RecycleWroteCtrl = 1;
  }
  if (erase_set(n) != 0) return -1;
  for (u32 i = 0; i < n; ++i) {
    s32 b = v->erase_set[i];
    if (b < 0) continue;
    u32 f = ffs_FirstData(static_cast<u32>(b));
    u32 l = ffs_LastOf(static_cast<u32>(b));
    for (u32 s = f; s <= l; ++s) {
      // Only dirty sectors are added, which balances the decrement made when each was taken from
      // the free list.
      if (v->sect_tbl[s].prev == SECT_DIRTY) ++v->free_sects;
      v->sect_tbl[s] = {static_cast<u16>(s == l ? u32{SECT_END} : s + 1), SECT_FREE};
    }
    if (v->free_sect == ALL_ONES) {
      v->free_sect = f;
    } else {
      v->sect_tbl[v->last_free_sect].next = static_cast<u16>(f);
    }
    v->last_free_sect = l;
  }
  if (vp_CheckRoom && FlashRoom(0) == 0) return -1;
  FlashChooseEraseSet(1);
  validate_erase_set();
  v->wr_ctrl = vl_Write ? 1 : 0;
  return 0;
}

static s32 recycle_set(int vp_CheckRoom) {
  FlashGlob* v = Flash;
  bool vl_Moved = false;
  for (u32 i = 0; i < v->set_blocks; ++i) {
    s32 b = v->erase_set[i];
    if (b < 0) continue;
    for (u32 s = ffs_NextUsed(i, ffs_FirstData(static_cast<u32>(b))); s != ALL_ONES;
         s = ffs_NextUsed(i, s + 1)) {
      // free_sect is read anew each time, since every move advances it.
      if (FlashRelocSect(s, v->free_sect, nullptr) != 0) return -1;
      vl_Moved = true;
    }
  }
  return recycle_finish(vp_CheckRoom, vl_Moved);
}

s32 FlashRecycle(int vp_CheckRoom) {
  FlashGlob* v = Flash;
  // Bounds the loop to about two rounds of the volume: 1024 blocks with a set of 4 allow 514
  // passes.
  u32 vl_Passes = 2 * (v->num_blocks / v->set_blocks) + 2;
  for (u32 i = 0; i < vl_Passes; ++i) {
    if (recycle_set(vp_CheckRoom) != 0) goto failed;
    if (!FlashRecNeeded()) return 0;
    if (!v->do_sync) adjust_set_size(1, 1);
  }
  ffs_Fail(FFS_ENOSPC);
failed:
  // A failed pass may leave a set that was partly moved or already erased, so a new one is chosen
  // before returning.
  FlashChooseEraseSet(1);
  if (FlashRecNeeded()) FlashChooseEraseSet(0);
  return -1;
}

void ffs_MakeRoomFor(u32 vp_Sects) {
  FlashGlob* v = Flash;
  auto short_ = [&] {
    u32 a, b, c;
    FlashRecycleValues(&a, &b, &c);
    // The test of FlashRecNeeded with vp_Sects added on both sides.
    return v->free_sects <= vp_Sects + a * c + b || v->free_sects < vp_Sects + v->block_sects;
  };
  if (!short_()) return;
  if (FlushSectors(&v->cache) < 0) return;
  u32 vl_Passes = 2 * (v->num_blocks / v->set_blocks) + 2;
  for (u32 i = 0; i < vl_Passes && short_(); ++i) {
    u32 vl_Free = v->free_sects;
    if (recycle_set(0) != 0) {
      FlashChooseEraseSet(1);
      if (FlashRecNeeded()) FlashChooseEraseSet(0);
      return;
    }
    if (v->free_sects <= vl_Free) return;  // nothing more to gain
  }
}

// Returns 1 if no recycling was needed, 0 if it succeeded and -1 on failure. Dirty cache entries
// are flushed first because recycling copies sectors from the medium.
s32 FlashRecChck(int vp_CheckRoom) {
  if (!FlashRecNeeded()) return 1;
  if (FlushSectors(&Flash->cache) < 0) return -1;
  return FlashRecycle(vp_CheckRoom);
}

s32 FlashFrSect(FCOM_T* pp_File) {
  FlashGlob* v = Flash;
  if (v->bad_blocks > v->max_bad_blocks) {
    ffs_Fail(FFS_EIO);
    return -1;
  }
  if (v->free_sect == ALL_ONES || v->sect_tbl[v->free_sect].next != (v->free_sect + 1) ||
      v->comm_ptr != pp_File) {
    ++v->free_sects_used;
    // Each break in a run of sectors is estimated at 3 bytes of control data. With ctrl_size 1300
    // and 512-byte sectors the remainder is 276, so the 79th break (276 + 237 = 513) triggers a
    // recount.
    if (v->ctrl_size % v->sect_sz + 3 * v->free_sects_used >= v->sect_sz) count_ctrl_size(1, 1);
  }
  v->comm_ptr = pp_File;
  if (FlashRoom(0) == 0) return -1;
  return FlashRecChck(1) == -1 ? -1 : 0;
}

void FlashTruncZero(FFSEnt* pp_Link, int vp_Reset) {
  FlashGlob* v = Flash;
  FCOM_T& c = pp_Link->entry.file.comm->entry.comm;
  if (c.size == 0 && c.frst_sect == 0xFFFF) return;
  u32 s = c.frst_sect;
  // The guard ends the walk even if the chain loops back on itself.
  for (u32 vl_Guard = 0; s < v->num_sects && vl_Guard <= v->num_sects; ++vl_Guard) {
    u32 n = v->sect_tbl[s].next;
    RemoveFromCache(&v->cache, static_cast<s32>(s), -1);
    --v->used_sects;
    --v->blocks[ffs_BlockOf(s)].used_sects;
    // free_sects is not raised here; the sector becomes usable only after its block is erased.
    v->sect_tbl[s].prev = SECT_DIRTY;
    // Offered to the erase set once per run of sectors within a block, when the chain leaves it,
    // so that the score includes the whole run.
    if (n >= v->num_sects || ffs_BlockOf(n) != ffs_BlockOf(s)) FlashAdjustEraseSet(ffs_BlockOf(s));
    ffs_Charge(pp_Link->entry.file.parent_dir, -s64{v->sect_sz});
    s = n;
  }
  c.frst_sect = c.last_sect = 0xFFFF;
  for (FILE_FFS& f : FilesFFS) {
    if (f.ioctl != FlashIoctl || f.volume != v || f.handle == nullptr ||
        f.handle->type != FT_FILE || f.handle->entry.file.comm != c.addr) {
      continue;
    }
    if (!vp_Reset) {
      f.curr_ptr.sector = f.old_ptr.sector = POS_BEYOND;
      // Cleared without FreeSector, because RemoveFromCache has already dropped the pins.
      f.cached = nullptr;
    } else {
      f.curr_ptr = f.old_ptr = {0, POS_END, 0};
      f.cached = nullptr;
    }
  }
  c.one_past_last = {0xFFFF, 0};
  c.size = 0;
  ffs_Changed();
}
