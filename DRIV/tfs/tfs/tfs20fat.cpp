// FAT-style file system: drive selection, sector access, the FAT with its
// RAM cache and its disk cache area, clusters, and the free-area query.
#include <cstring>

#include "fdm.h"
#include "tfs0ffs.h"

namespace {
u8 fs_check_bitmap_vol_0[FFS_CHECK_BITMAP];
// Shared scratch for encoding and decoding FAT sectors; its contents do not survive a call that
// loads or writes one.
u8 s_Sector[FFS_SECTOR];
}  // namespace

ffs_vol_init_data_T ffs_vol_init_data[1] = {{0, 16384, 32, FFS_CHECK_BITMAP, fs_check_bitmap_vol_0}};
s32 fs_curdrv = -1;
FS_STRUCT_T fs_struct[1];
FS_STRUCT_T* p_fs;
BOOTRECORD_T* br;
FAT_CACHE_T* fat_cache;
FAT_CACHE_T* fat_cache_lru_list;
u32 not_used_clu_srch_ptr;

// Sets the globals the rest of the file system works through. Only drive 0 exists; another number
// deselects the drive, leaving the pointers as they were.
void fs_set_drv(s32 vp_NewDrv) {
  if (vp_NewDrv == fs_curdrv) return;
  if (vp_NewDrv != 0) {
    fs_curdrv = -1;
    return;
  }
  p_fs = &fs_struct[vp_NewDrv];
  br = &p_fs->bootrecord;
  fat_cache = p_fs->fat_cache;
  fat_cache_lru_list = &p_fs->fat_cache_lru_list;
  fs_curdrv = vp_NewDrv;
}

// ---- Sector access ----

s32 Sector_Read(s32 d, u32 s, u8* b) { return ftl_read(d, s, b); }
s32 Sector_ECC_Read(s32 d, u32 s, u8* b) { return ftl_read(d, s, b); }
s32 Sector_SelfECC_Read(s32 d, u32 s, u8* b) { return ftl_read(d, s, b); }
s32 Sector_ECC_Write(s32 d, u32 s, const u8* b) { return ftl_write(d, s, b); }
s32 Sector_SelfECC_Write(s32 d, u32 s, const u8* b) { return ftl_write(d, s, b); }
s32 Sector_SelfECC_Write_Ftl_Bypass(s32 d, u32 s, const u8* b) { return ftl_write_bypass(d, s, b); }
// Wraps a single write in a transaction of its own and returns the result of that write.
s32 Sector_Write_Commit(s32 d, u32 s, const u8* b) {
  ftl_begin_tr(d, 1);
  const s32 r = ftl_write(d, s, b);
  ftl_commit_tr(d);
  return r;
}
s32 Sector_ECC_Write_Commit(s32 d, u32 s, const u8* b) { return Sector_Write_Commit(d, s, b); }

// ---- FAT sectors ----

void ffs_EncodeFat(const FAT_SECTOR_T& f, u8* p) {
  p[0] = static_cast<u8>(f.fat_offset >> 8);
  p[1] = static_cast<u8>(f.fat_offset);
  p[2] = static_cast<u8>(f.dummy >> 8);
  p[3] = static_cast<u8>(f.dummy);
  for (u32 i = 0; i < FFS_FAT_PER_SECTOR; ++i) {
    p[4 + 2 * i] = static_cast<u8>(f.data[i] >> 8);
    p[5 + 2 * i] = static_cast<u8>(f.data[i]);
  }
}

void ffs_DecodeFat(const u8* p, FAT_SECTOR_T* f) {
  f->fat_offset = static_cast<u16>(p[0] << 8 | p[1]);
  f->dummy = static_cast<u16>(p[2] << 8 | p[3]);
  for (u32 i = 0; i < FFS_FAT_PER_SECTOR; ++i) f->data[i] = static_cast<u16>(p[4 + 2 * i] << 8 | p[5 + 2 * i]);
}

namespace {

// The cache area starts at a cluster number, which is turned into a sector before the slot is
// added.
u32 dcacheSector(u32 vp_Slot) { return br->fat_disk_cache_start * br->sectors_in_cluster + vp_Slot; }

}  // namespace

void fat_cache_init() {
  fat_cache_lru_list->next = fat_cache_lru_list->prev = fat_cache_lru_list;
  for (u32 i = 0; i < FFS_FAT_CACHE; ++i) {
    fat_cache[i].dirty = 0;
    // An offset of -1 marks an entry that holds no sector, so it is neither found nor written
    // back.
    fat_cache[i].sector_off = -1;
    push_to_mru(&fat_cache[i], fat_cache_lru_list);
  }
  p_fs->FAT_dirty = 0;
}

// Leaves the LRU order alone and loads nothing, unlike fat_cache_get.
FAT_CACHE_T* fat_cache_find(s32 vp_SecOff) {
  for (FAT_CACHE_T* e = fat_cache_lru_list->next; e != fat_cache_lru_list; e = e->next) {
    if (e->sector_off == vp_SecOff) return e;
  }
  return nullptr;
}

s32 fat_dcache_find(u16 vp_FatOff) {
  // Searches from the newest slot down; cleared slots hold FAT_FREE.
  for (s32 s = static_cast<s32>(p_fs->FAT_dcache_wptr) - 1; s >= 0; --s) {
    if (p_fs->FAT_dcache_tbl[s] == vp_FatOff) return s;
  }
  return -1;
}

// Returns the entry for a FAT sector, recycling the least recently used one on a miss. The pointer
// holds only until a later miss recycles that entry.
FAT_CACHE_T* fat_cache_get(s32 vp_SecOff) {
  FAT_CACHE_T* e = fat_cache_find(vp_SecOff);
  if (e != nullptr) {
    if (fat_cache_lru_list->next != e) {
      listout(e);
      push_to_mru(e, fat_cache_lru_list);
    }
    return e;
  }
  e = fat_cache_lru_list->prev;
  // A dirty victim goes to the disk cache area before its contents are replaced, or its changes
  // would be lost.
  if (e->dirty != 0 && e->sector_off >= 0) {
    write_to_fat_dcache(&e->fat_sector);
    --p_fs->FAT_dirty;
  }
  e->dirty = 0;
  e->sector_off = vp_SecOff;
  e->cluster_off = static_cast<u16>(vp_SecOff / static_cast<s32>(br->sectors_in_cluster));
  const s32 vl_Slot = fat_dcache_find(static_cast<u16>(vp_SecOff));
  // A slot in the disk cache area is newer than the sector in the FAT proper, so it wins.
  const u32 vl_Sector = vl_Slot >= 0 ? dcacheSector(static_cast<u32>(vl_Slot)) : br->FAT_start_sector + static_cast<u32>(vp_SecOff);
  Sector_ECC_Read(fs_curdrv, vl_Sector, s_Sector);
  ffs_DecodeFat(s_Sector, &e->fat_sector);
  e->fat_sector.fat_offset = static_cast<u16>(vp_SecOff);  // the sector it was read for
  listout(e);
  push_to_mru(e, fat_cache_lru_list);
  return e;
}

u16 FAT_read(u32 vp_Loc) {
  // Past the volume the answer is FAT_END, which ends a chain walk.
  if (vp_Loc >= br->num_clusters) return FAT_END;
  return fat_cache_get(static_cast<s32>(vp_Loc / FFS_FAT_PER_SECTOR))->fat_sector.data[vp_Loc % FFS_FAT_PER_SECTOR];
}

void FAT_write(u32 vp_Loc, u16 vp_Content) {
  if (vp_Loc >= br->num_clusters) return;
  FAT_CACHE_T* e = fat_cache_get(static_cast<s32>(vp_Loc / FFS_FAT_PER_SECTOR));
  e->fat_sector.data[vp_Loc % FFS_FAT_PER_SECTOR] = vp_Content;
  // FAT_dirty counts sectors, not changes, so only the step from clean to dirty adds one.
  if (e->dirty == 0) {
    e->dirty = 1;
    ++p_fs->FAT_dirty;
  }
}

// Clears the slots holding an older copy of this FAT sector, so that a flush skips them.
void remove_at_fat_dcache(u16 vp_Offset) {
  for (u32 s = 0; s < p_fs->FAT_dcache_wptr; ++s) {
    if (p_fs->FAT_dcache_tbl[s] != vp_Offset) continue;
    p_fs->FAT_dcache_tbl[s] = FAT_FREE;
    p_fs->FAT_dcache_bitmap &= ~(1u << s);
    --p_fs->FAT_dcache_dirty;
  }
}

// Appends the sector to the disk cache area, or writes it to its place in the FAT when the slots
// are used up. Either way older slots for the same sector are dropped after the write.
void write_to_fat_dcache(const FAT_SECTOR_T* pp_Fat) {
  ffs_EncodeFat(*pp_Fat, s_Sector);
  if (p_fs->FAT_dcache_wptr >= FFS_DCACHE_SLOTS) {
    Sector_ECC_Write(fs_curdrv, br->FAT_start_sector + pp_Fat->fat_offset, s_Sector);
    remove_at_fat_dcache(pp_Fat->fat_offset);
    return;
  }
  const u32 w = p_fs->FAT_dcache_wptr;
  // Slots are filled in order and not rewritten, so the area is erased when slot 0 comes round
  // again.
  if (w == 0) ftl_erase(fs_curdrv, dcacheSector(0));
  Sector_SelfECC_Write_Ftl_Bypass(fs_curdrv, dcacheSector(w), s_Sector);
  remove_at_fat_dcache(pp_Fat->fat_offset);
  p_fs->FAT_dcache_tbl[w] = pp_Fat->fat_offset;
  // One bit per live slot, so slot numbers must stay below 32, the width of the mask.
  p_fs->FAT_dcache_bitmap |= 1u << w;
  ++p_fs->FAT_dcache_dirty;
  ++p_fs->FAT_dcache_wptr;
}

// Moves the live slots back into the FAT and empties the area. The buffer borrowed as block 0 is
// dropped at the end without being written. The slots themselves stay on flash until the next
// write to slot 0 erases them.
void fat_disk_cache_flush() {
  u8* vl_Scratch = getblk(0, 0);
  ftl_begin_tr(fs_curdrv, 0);
  for (s32 s = static_cast<s32>(p_fs->FAT_dcache_wptr) - 1; s >= 0; --s) {
    // When the transaction has hardly any room left, it is committed with the slot bitmap and a
    // new one is opened.
    if (ftl_q_max_write(fs_curdrv) <= 1) {
      ffs_setlog(1, p_fs->FAT_dcache_bitmap);
      ftl_commit_tr(fs_curdrv);
      ftl_begin_tr(fs_curdrv, 0);
    }
    const u16 vl_Off = p_fs->FAT_dcache_tbl[s];
    if (vl_Off == FAT_FREE) continue;
    // A copy in RAM is at least as new as the slot, so it is the one written.
    if (FAT_CACHE_T* e = fat_cache_find(vl_Off)) {
      ffs_EncodeFat(e->fat_sector, s_Sector);
      Sector_ECC_Write(fs_curdrv, br->FAT_start_sector + vl_Off, s_Sector);
    } else {
      Sector_ECC_Read(fs_curdrv, dcacheSector(static_cast<u32>(s)), vl_Scratch);
      vl_Scratch[0] = static_cast<u8>(vl_Off >> 8);  // the sector the slot stands for
      vl_Scratch[1] = static_cast<u8>(vl_Off);
      Sector_ECC_Write(fs_curdrv, br->FAT_start_sector + vl_Off, vl_Scratch);
    }
    p_fs->FAT_dcache_tbl[s] = FAT_FREE;
  }
  p_fs->FAT_dcache_wptr = 0;
  p_fs->FAT_dcache_bitmap = 0;
  p_fs->FAT_dcache_dirty = 0;
  ffs_setlog(1, 0);
  ftl_commit_tr(fs_curdrv);
  bcache_delete(0, 0);
}

void FAT_sync() {
  // Must come first: freeing the delayed clusters dirties FAT sectors that the loop then has to
  // write.
  free_delayed_cluster();
  for (u32 i = 0; i < FFS_FAT_CACHE; ++i) {
    if (fat_cache[i].dirty == 0 || fat_cache[i].sector_off < 0) continue;
    write_to_fat_dcache(&fat_cache[i].fat_sector);
    fat_cache[i].dirty = 0;
  }
  p_fs->FAT_dirty = 0;
}

s32 get_number_of_dirty_FAT() { return p_fs->FAT_dirty; }

// ---- Clusters ----

bool is_FAT_range_OK(u32 vp_Clu) { return vp_Clu >= br->root_start && vp_Clu < br->num_clusters; }

// Finds a free cluster without marking it in the FAT. The next search starts at the same cluster,
// so the caller must link it with add_new_cluster before allocating again. A nonzero level refuses
// to hand out the last free cluster.
s32 alloc_cluster(s32 vp_AllocLevel) {
  if (p_fs->free_clusters == 0 || (vp_AllocLevel != 0 && p_fs->free_clusters <= 1)) return -1;
  u32 c = static_cast<u32>(p_fs->clu_srch_ptr);
  for (u32 i = 0; i < br->num_clusters; ++i, ++c) {
    if (c >= br->num_clusters) c = 0;
    if (is_FAT_range_OK(c) && FAT_read(c) == FAT_FREE) {
      --p_fs->free_clusters;
      p_fs->clu_srch_ptr = static_cast<s32>(c);
      return static_cast<s32>(c);
    }
  }
  return -1;
}

namespace {
// The last cluster of a chain (and the one before it, 0 when none); false
// for a chain that leaves the volume or does not end.
bool chain_end(u32 vp_Chain, u32* pp_Last, u32* pp_Prev) {
  u32 c = vp_Chain, vl_Prev = 0;
  // The cluster count bounds the walk, so a chain that loops ends in false.
  for (u32 n = 0; n < br->num_clusters; ++n) {
    if (!is_FAT_range_OK(c)) return false;
    const u16 vl_Next = FAT_read(c);
    if (vl_Next == FAT_END || vl_Next == FAT_FREE) {
      *pp_Last = c;
      *pp_Prev = vl_Prev;
      return true;
    }
    vl_Prev = c;
    c = vl_Next;
  }
  return false;
}

template <typename Each>
void walk_chain(u32 vp_Chain, Each each) {
  u32 c = vp_Chain;
  for (u32 n = 0; n < br->num_clusters && is_FAT_range_OK(c); ++n) {
    // The next link is read before the callback runs, because the callback may free c.
    const u16 vl_Next = FAT_read(c);
    if (vl_Next == FAT_FREE) break;  // freed already
    each(c, vl_Next);
    if (vl_Next == FAT_END) break;
    c = vl_Next;
  }
}
}  // namespace

void add_new_cluster(u32 vp_Chain, u32 vp_NewClu) {
  u32 vl_Last = 0, vl_Prev = 0;
  if (vp_Chain != 0 && !chain_end(vp_Chain, &vl_Last, &vl_Prev)) return;
  // The new cluster becomes an end before the chain points to it. A vp_Chain of 0 starts a new
  // chain.
  FAT_write(vp_NewClu, FAT_END);
  if (vp_Chain != 0) FAT_write(vl_Last, static_cast<u16>(vp_NewClu));
}

void free_chain(u32 vp_Chain) {
  if (vp_Chain == 0 || vp_Chain == 0xFFFFFFFF || !is_FAT_range_OK(vp_Chain)) return;
  s32 vl_Sector = -1;
  walk_chain(vp_Chain, [&](u32 c, u16 vl_Next) {
    // A transaction step is opened for each change of FAT sector rather than for each cluster,
    // which lets pending work be committed on the way.
    if (static_cast<s32>(c / FFS_FAT_PER_SECTOR) != vl_Sector) {
      ffs_begin_tr(1, 3);
      vl_Sector = static_cast<s32>(c / FFS_FAT_PER_SECTOR);
    }
    FAT_write(c, FAT_FREE);
    ++p_fs->free_clusters;
    // Log word 0 keeps the next cluster still to be freed and is cleared once the chain is done.
    ffs_setlog(0, vl_Next);
  });
  ffs_clearlog(0);
  ffs_end_tr();
}

// Changes only the FAT entries; free_clusters and the log words stay as they are.
void free_chain_no_log(u32 vp_Chain) {
  if (vp_Chain == 0 || vp_Chain == 0xFFFFFFFF) return;
  walk_chain(vp_Chain, [](u32 c, u16) { FAT_write(c, FAT_FREE); });
}

void free_last_cluster(u32 vp_Chain) {
  u32 vl_Last = 0, vl_Prev = 0;
  // A chain of a single cluster is left alone, since there is no predecessor to become the new
  // end.
  if (!chain_end(vp_Chain, &vl_Last, &vl_Prev) || vl_Prev == 0) return;
  FAT_write(vl_Prev, FAT_END);
  FAT_write(vl_Last, FAT_FREE);
  ftl_mapdestroy(fs_curdrv, vl_Last * br->sectors_in_cluster);
  ++p_fs->free_clusters;
}

// Releases the clusters that flush_overwrite_cache replaced; their old links had to stay readable
// until then.
void free_delayed_cluster() {
  for (s32 i = 0; i < p_fs->num_delayed_free; ++i) {
    const u16 c = p_fs->delayed_cluster_free[i];
    if (!is_FAT_range_OK(c)) continue;
    FAT_write(c, FAT_FREE);
    ++p_fs->free_clusters;
  }
  p_fs->num_delayed_free = 0;
}

// Reads the whole FAT through the RAM cache, so dirty sectors may be pushed out to the disk cache
// area.
s32 count_used_clusters() {
  s32 n = 0;
  for (u32 c = 0; c < br->num_clusters; ++c) {
    if (FAT_read(c) < FAT_FREE) ++n;
  }
  return n;
}

// ---- Log words ----

void ffs_setlog(u32 vp_LogNo, u32 vp_LogData) { ftl_setlog(fs_curdrv, vp_LogNo, vp_LogData); }
u32 ffs_getlog(u32 vp_LogNo) { return ftl_getlog(fs_curdrv, vp_LogNo); }
void ffs_clearlog(u32 vp_LogNo) { ftl_clearlog(fs_curdrv, vp_LogNo); }

// ---- Free area for wear levelling ----

s32 ffsNotUsedArea(u32* pp_Sectorno, u32* pp_OnFlashFatCache) {
  *pp_OnFlashFatCache = fs_struct[0].bootrecord.fat_disk_cache_start;
  *pp_Sectorno = 0;
  // Without a mounted drive the sector stays 0, which wl_find_lessused_blk takes as no free
  // cluster.
  if (fs_curdrv < 0 || ffs_vol_init_data[fs_curdrv].mounted == 0) return 0;
  // Searches only FAT sectors already in RAM: the question comes from within an erase, and this
  // way it starts no flash access.
  for (u32 i = 0; i < FFS_FAT_CACHE; ++i) {
    const FAT_CACHE_T& e = fat_cache[i];
    if (e.sector_off < 0 || static_cast<u32>(e.sector_off) >= br->num_FAT_sectors) continue;
    for (u32 k = 0; k < FFS_FAT_PER_SECTOR; ++k) {
      // The position carries over between calls, so successive calls tend to offer different
      // clusters. One pass still tests each entry of the sector once.
      not_used_clu_srch_ptr = (not_used_clu_srch_ptr + 1) % FFS_FAT_PER_SECTOR;
      if (e.fat_sector.data[not_used_clu_srch_ptr] == FAT_FREE) {
        *pp_Sectorno = (static_cast<u32>(e.sector_off) * FFS_FAT_PER_SECTOR + not_used_clu_srch_ptr) *
                       br->sectors_in_cluster;
        return 0;
      }
    }
  }
  return 0;
}
