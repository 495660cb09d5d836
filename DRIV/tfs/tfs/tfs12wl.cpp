// Translation layer: erase counting and the block swaps of wear levelling.
#include "fdm.h"
#include "tfs0ftl.h"

// Spreads erases over the flash blocks. _ftl_erase_ecount erases a block and passes counted erases
// to wl_erase_block, which keeps a bucket per recently erased block, found through hash rings and
// aged on an LRU ring. Once a count passes the current trigger, wl_do_swap moves another block's
// data into the block just erased and returns the block freed that way, so callers must go on with
// the returned number. The swap pairs live in the map page, which is stored before the copied
// block is erased.
const u16 glob_wl_trigger_table[6] = {5, 10, 30, 70, 100, 250};

namespace {

constexpr u32 kInsertDepth = 8;
constexpr u32 kLastTrigger = 5;

FTL_T& F() { return *p_cur_ftl; }
EC_BUCKET_T& B(u8 i) { return F().wl_ec_bucket[i]; }

// Walks the circular collision ring and gives up on coming back to its entry point.
u8 find_bucket(u16 vp_Block) {
  const u8 h = F().wc_ec_hash[vp_Block % FTL_EC_BUCKETS];
  if (h == FTL_NONE) return FTL_NONE;
  u8 i = h;
  do {
    if (B(i).blkno == vp_Block) return i;
    i = B(i).hashnext;
  } while (i != h);
  return FTL_NONE;
}

// blkno must be set first, since it selects the ring; the new bucket becomes the entry point.
void hash_in(u8 i) {
  u8& h = F().wc_ec_hash[B(i).blkno % FTL_EC_BUCKETS];
  if (h == FTL_NONE) {
    B(i).hashnext = B(i).hashprev = i;
  } else {
    B(i).hashnext = h;
    B(i).hashprev = B(h).hashprev;
    B(B(h).hashprev).hashnext = i;
    B(h).hashprev = i;
  }
  h = i;
}

// Needs the old blkno still in place, so a reused bucket is renamed only after it has left its
// ring.
void hash_out(u8 i) {
  u8& h = F().wc_ec_hash[B(i).blkno % FTL_EC_BUCKETS];
  if (B(i).hashnext == i) {
    h = FTL_NONE;
    return;
  }
  B(B(i).hashprev).hashnext = B(i).hashnext;
  B(B(i).hashnext).hashprev = B(i).hashprev;
  if (h == i) h = B(i).hashnext;
}

void lru_out(u8 i) {
  u8& head = F().wl_lru_list;
  if (B(i).lrunext == i) {
    head = FTL_NONE;
    return;
  }
  B(B(i).lruprev).lrunext = B(i).lrunext;
  B(B(i).lrunext).lruprev = B(i).lruprev;
  if (head == i) head = B(i).lrunext;
}

// Inserts i just before (newer than) j.
void lru_before(u8 i, u8 j) {
  B(i).lrunext = j;
  B(i).lruprev = B(j).lruprev;
  B(B(j).lruprev).lrunext = i;
  B(j).lruprev = i;
}

void lru_to_head(u8 i) {
  u8& head = F().wl_lru_list;
  if (head == i) return;
  lru_out(i);
  if (head == FTL_NONE) {
    B(i).lrunext = B(i).lruprev = i;
  } else {
    lru_before(i, head);
  }
  head = i;
}

// A newly counted block enters just newer than the bucket eight steps from
// the head towards the old end (the old end itself in a shorter ring).
void lru_insert_new(u8 i) {
  const u8 head = F().wl_lru_list;
  if (head == FTL_NONE) {
    B(i).lrunext = B(i).lruprev = i;
    F().wl_lru_list = i;
    return;
  }
  u8 j = head;
  // With ten buckets j ends on the ninth and eight stay newer than the newcomer; with three the
  // walk stops after two steps, on the oldest.
  for (u32 k = 0; k < kInsertDepth && B(j).lrunext != head; ++k) j = B(j).lrunext;
  lru_before(i, j);
  if (j == head) F().wl_lru_list = i;
}

// The bucket at the old end leaves both rings for reuse.
u8 wl_replace_blk() {
  const u8 head = F().wl_lru_list;
  if (head == FTL_NONE) {
    ftl_Trace("wl_replace_blk assert fail\n");
    return FTL_NONE;
  }
  // lrunext leads from newer to older, so in the closed ring the head's lruprev is the oldest.
  const u8 i = B(head).lruprev;
  lru_out(i);
  hash_out(i);
  return i;
}

bool in_pair(u16 vp_Block) {
  for (const SWAP_PAIR_T& s : F().map_page.swap_table) {
    if (s.blkno1 == vp_Block || s.blkno2 == vp_Block) return true;
  }
  return false;
}

// A partner for a busy block: the block of a free cluster that was never
// counted (nothing to copy), else the next data block in turn.
u16 wl_find_lessused_blk(bool* pp_Copy) {
  u32 vl_Sector = 0, vl_FatCache = 0;
  ffsNotUsedArea(&vl_Sector, &vl_FatCache);
  const FTL_CONFIG_T& c = F().config_tbl;
  if (vl_Sector != 0) {
    const u32 vl_Block = vl_Sector / FTL_PAGES;
    if (vl_Block < c.DataSize) {
      const u16 p = DATA_AREA_L2P(vl_Block);
      if (find_bucket(p) == FTL_NONE) {
        *pp_Copy = false;
        return p;
      }
    }
  }
  // Cycles through 1 to DataSize - 1; this turn never offers logical block 0.
  if (++F().wl_next_candidate >= c.DataSize) F().wl_next_candidate = 1;
  *pp_Copy = true;
  return DATA_AREA_L2P(F().wl_next_candidate);
}

// Three-way change of the transaction entries: a to block, b to a, block to b.
void rotate_commit_table(u16 vp_Block, u16 a, u16 b) {
  for (u32 i = 0; i < F().blocks_in_tr; ++i) {
    for (u16* p : {&commit_tbl[i].phy_old, &commit_tbl[i].phy_new}) {
      // The else-if chain changes an entry once; an a turned into vp_Block must not go on to
      // become b.
      if (*p == a) {
        *p = vp_Block;
      } else if (*p == b) {
        *p = a;
      } else if (*p == vp_Block) {
        *p = b;
      }
    }
  }
}

}  // namespace

void wl_init() {
  FTL_T& f = F();
  for (u32 i = 0; i < FTL_EC_BUCKETS; ++i) {
    // Unused buckets form a list through lrunext, from which wl_erase_block takes them.
    f.wl_ec_bucket[i] = {FTL_FREE, 0, static_cast<u8>(i + 1 < FTL_EC_BUCKETS ? i + 1 : FTL_NONE), FTL_NONE, FTL_NONE,
                         FTL_NONE};
    f.wc_ec_hash[i] = FTL_NONE;
  }
  f.wl_freebucket = 0;
  f.wl_lru_list = FTL_NONE;
  f.wl_trigger_ptr = 0;
  f.wl_total_ecount = 0;
}

u16 _ftl_erase_ecount(u16 vp_Block, bool vp_Count) {
  ++F().shift_erase_count;
  const u32 vl_Device = vp_Block + FM_DEFINE[0].BASE_BLOCK;
  if (FDM_Erase(0, vl_Device) != FDM_OK) FDM_Erase(0, vl_Device);
  // wl_do_swap passes false for its own erases, which keeps a swap from being counted and starting
  // another swap.
  return vp_Count ? wl_erase_block(vp_Block) : vp_Block;
}

u16 wl_erase_block(u16 vp_Block) {
  FTL_T& f = F();
  ++f.wl_total_ecount;
  u8 i = find_bucket(vp_Block);
  if (i != FTL_NONE) {
    ++B(i).ecount;
    lru_to_head(i);
    if (f.wl_trigger_ptr > kLastTrigger) f.wl_trigger_ptr = kLastTrigger;
    // The first counted erase only creates a bucket with count 0, so with trigger 5 the seventh
    // one reaches 6 and tries a swap. The trigger moves on even when the swap is refused.
    if (B(i).ecount > glob_wl_trigger_table[f.wl_trigger_ptr]) {
      if (f.wl_trigger_ptr < kLastTrigger) ++f.wl_trigger_ptr;
      const u16 r = wl_do_swap(vp_Block);
      if (r != vp_Block) {
        const u8 k = find_bucket(vp_Block);
        if (k != FTL_NONE) B(k).ecount = 0;
        return r;
      }
    }
    return vp_Block;
  }
  if (f.wl_freebucket != FTL_NONE) {
    i = f.wl_freebucket;
    f.wl_freebucket = B(i).lrunext;
  } else {
    i = wl_replace_blk();
    if (i == FTL_NONE) return vp_Block;
  }
  B(i).blkno = vp_Block;
  B(i).ecount = 0;
  hash_in(i);
  lru_insert_new(i);
  return vp_Block;
}

u16 wl_do_swap(u16 vp_Block) {
  FTL_T& f = F();
  MAP_PAGE_T& m = f.map_page;
  u32 vl_Sector = 0, vl_FatCache = 0;
  ffsNotUsedArea(&vl_Sector, &vl_FatCache);
  // The block under the on-flash FAT cache is never swapped away.
  if (vl_FatCache < f.config_tbl.DataSize && DATA_AREA_L2P(vl_FatCache) == vp_Block) return vp_Block;

  u16 vl_Result = vp_Block;
  SWAP_PAIR_T* vl_Free = nullptr;
  for (SWAP_PAIR_T& s : m.swap_table) {
    if (s.blkno1 == vp_Block || s.blkno2 == vp_Block) {
      // Already swapped: the partner's data moves into vp_Block, which dissolves the pair and
      // frees the partner.
      const u16 p = s.blkno1 == vp_Block ? s.blkno2 : s.blkno1;
      if (in_commit_tbl(p)) return vp_Block;
      copy_block(p, vp_Block);
      s = {FTL_FREE, FTL_FREE};
      change_commit_table(vp_Block, p);
      vl_Result = p;
      break;
    }
    if (vl_Free == nullptr && s.blkno1 == FTL_FREE) vl_Free = &s;
  }
  if (vl_Result == vp_Block && vl_Free != nullptr) {
    bool vl_Copy = true;
    const u16 c = wl_find_lessused_blk(&vl_Copy);
    if (c == vp_Block || in_pair(c) || in_commit_tbl(c)) return vp_Block;
    if (vl_Copy) copy_block(c, vp_Block);
    *vl_Free = {vp_Block, c};
    change_commit_table(vp_Block, c);
    vl_Result = c;
  } else if (vl_Result == vp_Block) {
    // No free pair left. The data in a goes to vp_Block and the data in b to a, so the pair (a, b)
    // becomes (vp_Block, b) and b is freed.
    SWAP_PAIR_T& s = m.swap_table[vp_Block % FTL_SWAP_PAIRS];
    const u16 a = s.blkno1, b = s.blkno2;
    if (in_commit_tbl(a) || in_commit_tbl(b)) return vp_Block;
    copy_block(a, vp_Block);
    rotate_commit_table(vp_Block, a, b);
    m.swap_log1 = vp_Block;
    m.swap_log2 = a;
    // The log words are stored before a is erased, so the map page tells of the half-done rotation
    // while b still waits to be copied.
    write_L2_map_page();
    _ftl_erase_ecount(a, false);
    copy_block(b, a);
    s = {vp_Block, b};
    m.swap_log1 = m.swap_log2 = FTL_FREE;
    vl_Result = b;
  }
  // The map has to name the new place before the old copy disappears.
  write_L2_map_page();
  _ftl_erase_ecount(vl_Result, false);
  return vl_Result;
}
