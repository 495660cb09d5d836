// FAT-style file system: the sector cache, the completion of a pending
// cluster copy, synchronisation and transactions.
#include <cstring>

#include "tfs0ffs.h"
#include "tfs0dir.h"

// Keeps sectors in RAM buffers on an LRU list and groups their writes into transactions. getblk
// supplies a buffer, the caller changes it and reports that with buf_modified, and the data
// reaches flash on eviction or in buf_sync. buf_sync first completes pending cluster copies, which
// also change the FAT, so sync_vol_internal runs FAT_sync after it. ffs_begin_tr and ffs_end_tr
// put these steps around a group of changes and store the FAT slot bitmap with each commit.
BCACHE bcache[FFS_BCACHE];
// List head only: next is the most recently used buffer, prev the least recently used.
BCACHE cachelru;
s32 bcache_initialize;
s32 bcache_dirty_blk;
OFILE_T ofile[FFS_OFILES];
FILE_HDR filehdr[FFS_OFILES];

namespace {

u8 cacheblk[FFS_BCACHE][FFS_SECTOR];
u8 s_Copy[FFS_SECTOR];

void move_to_mru(BCACHE* b) {
  listout(b);
  push_to_mru(b, &cachelru);
}
void move_to_lru(BCACHE* b) {
  listout(b);
  push_to_lru(b, &cachelru);
}

// Matches the selected drive too, so the buffer calls depend on fs_curdrv.
BCACHE* find(s32 vp_Blkno) {
  for (BCACHE* b = cachelru.next; b != &cachelru; b = b->next) {
    if (b->drvno == fs_curdrv && b->blkno == vp_Blkno) return b;
  }
  return nullptr;
}

// Only for a dirty buffer, as it lowers the dirty count unconditionally.
void writeBack(BCACHE* b) {
  Sector_ECC_Write(b->drvno, static_cast<u32>(b->blkno), b->buf);
  b->flag &= ~(BC_DIRTY | BC_OVERWRITE);
  --bcache_dirty_blk;
}

}  // namespace

void init_bcache() {
  if (bcache_initialize != 0) return;
  cachelru.next = cachelru.prev = &cachelru;
  for (u32 i = 0; i < FFS_BCACHE; ++i) {
    bcache[i] = {nullptr, nullptr, -1, -1, cacheblk[i], 0};
    push_to_mru(&bcache[i], &cachelru);
  }
  bcache_initialize = 1;
  bcache_dirty_blk = 0;
}

// The returned buffer may be recycled by a later getblk unless buflock holds it. With vp_Read 0 a
// miss leaves old contents in the buffer, so the caller must fill it.
u8* getblk(s32 vp_Blkno, s32 vp_Read) {
  if (BCACHE* b = find(vp_Blkno)) {
    if (cachelru.next != b) move_to_mru(b);
    return b->buf;
  }
  BCACHE* v = cachelru.prev;
  while (v != &cachelru && (v->flag & BC_LOCKED) != 0) v = v->prev;
  if (v == &cachelru) v = cachelru.prev;  // every block locked: never with one lock at a time
  if ((v->flag & BC_DIRTY) != 0) writeBack(v);
  if (vp_Read != 0) Sector_ECC_Read(fs_curdrv, static_cast<u32>(vp_Blkno), v->buf);
  v->drvno = fs_curdrv;
  v->blkno = vp_Blkno;
  v->flag = 0;
  move_to_mru(v);
  return v->buf;
}

// Has to be called while the block is still cached; otherwise nothing is marked.
void buf_modified(s32 vp_Blkno) {
  BCACHE* b = find(vp_Blkno);
  if (b == nullptr || (b->flag & BC_DIRTY) != 0) return;
  b->flag |= BC_DIRTY;
  ++bcache_dirty_blk;
}

void buflock(s32 vp_Blkno) {
  if (BCACHE* b = find(vp_Blkno)) b->flag |= BC_LOCKED;
}
void bufunlock(s32 vp_Blkno) {
  if (BCACHE* b = find(vp_Blkno)) b->flag &= ~BC_LOCKED;
}
void buf_overwrite(s32 vp_Blkno) {
  if (BCACHE* b = find(vp_Blkno)) b->flag |= BC_OVERWRITE;
}

// With vp_Write 0 unsaved changes are thrown away. The emptied buffer goes to the old end, to be
// reused first.
void bcache_delete(s32 vp_Blkno, s32 vp_Write) {
  BCACHE* b = find(vp_Blkno);
  if (b == nullptr) return;
  if (vp_Write != 0 && (b->flag & BC_DIRTY) != 0) writeBack(b);
  b->drvno = -1;
  b->blkno = -1;
  b->flag = 0;
  move_to_lru(b);
}

void bcache_delete_all(s32 vp_Drvno) {
  for (BCACHE& b : bcache) {
    if (b.drvno != vp_Drvno) continue;
    b.drvno = -1;
    b.blkno = -1;
    b.flag = 0;
  }
  // Makes the next init_bcache rebuild the list.
  bcache_initialize = 0;
  bcache_dirty_blk = 0;
}

void change_sectorno(s32 vp_OldBlkno, s32 vp_NewBlkno) {
  if (BCACHE* b = find(vp_OldBlkno)) b->blkno = vp_NewBlkno;
}

void getblk_bypass_cache(s32 vp_Blkno, u8* pp_Buf) {
  if (BCACHE* b = find(vp_Blkno)) {
    std::memcpy(pp_Buf, b->buf, FFS_SECTOR);
  } else {
    Sector_ECC_Read(fs_curdrv, static_cast<u32>(vp_Blkno), pp_Buf);
  }
}

// Completes a pending copy of a cluster. With 8 sectors per cluster, start 3 and end 20, the end
// is cut to 7: sectors 0 to 2 are written from the cache and 3 to 7 are copied from the old
// cluster.
void flush_overwrite_cache(OFILE_T* pp_Of) {
  FILE_HDR* fh = pp_Of->fh;
  if (fh == nullptr || fh->copy_to_clu == FAT_FREE) return;
  const s32 n = static_cast<s32>(br->sectors_in_cluster);
  const s32 vl_To = fh->copy_to_clu * n;
  if (fh->copy_from_clu == FAT_FREE) {
    for (s32 s = 0; s < n; ++s) bcache_delete(vl_To + s, 1);
  } else {
    const s32 vl_From = fh->copy_from_clu * n;
    const s32 vl_Start = fh->copy_start_sector < 0 ? 0 : fh->copy_start_sector;
    const s32 vl_End = fh->copy_end_sector >= n ? n - 1 : fh->copy_end_sector;
    for (s32 s = 0; s < vl_Start && s < n; ++s) bcache_delete(vl_To + s, 1);
    for (s32 s = vl_Start; s <= vl_End; ++s) {
      std::memcpy(s_Copy, getblk(vl_From + s, 1), FFS_SECTOR);
      // A cached copy of the target sector would be out of date after the direct write.
      bcache_delete(vl_To + s, 0);
      Sector_ECC_Write(fs_curdrv, static_cast<u32>(vl_To + s), s_Copy);
      bcache_delete(vl_From + s, 0);
    }
    if (fh->hint_last_clu == fh->copy_from_clu) fh->hint_last_clu = fh->copy_to_clu;
    if (fh->hint_prev_clu == fh->copy_from_clu) fh->hint_prev_clu = fh->copy_to_clu;
    // Puts the new cluster in the old one's place: P, A, N becomes P, B, N. Without a predecessor
    // the file's first cluster is changed instead.
    if (fh->prev_chain == FAT_FREE) {
      set_first_cluster(fh, fh->copy_to_clu);
    } else {
      FAT_write(fh->prev_chain, fh->copy_to_clu);
    }
    FAT_write(fh->copy_to_clu, FAT_read(fh->copy_from_clu));
    if (p_fs->num_delayed_free >= static_cast<s32>(FFS_DELAYED)) free_delayed_cluster();
    // The old cluster is only queued here and freed later; a full queue is emptied first to make
    // room.
    p_fs->delayed_cluster_free[p_fs->num_delayed_free++] = fh->copy_from_clu;
  }
  fh->copy_from_clu = FAT_FREE;
  fh->copy_to_clu = FAT_FREE;
}

void buf_sync() {
  for (OFILE_T& of : ofile) {
    if (of.used != 1 || of.fh == nullptr || of.fh->drv != fs_curdrv) continue;
    flush_overwrite_cache(&of);
    if (p_fs->num_delayed_free >= 32 || (p_fs->num_delayed_free >= 1 && p_fs->free_clusters < 2)) {
      free_delayed_cluster();
    }
  }
  for (BCACHE& b : bcache) {
    if (b.drvno == fs_curdrv && (b.flag & BC_DIRTY) != 0) {
      // Writes directly instead of through writeBack, since the dirty count is reset as a whole
      // below.
      Sector_ECC_Write(b.drvno, static_cast<u32>(b.blkno), b.buf);
      b.flag &= ~(BC_DIRTY | BC_OVERWRITE);
    }
  }
  bcache_dirty_blk = 0;
}

void sync_vol_internal() {
  buf_sync();
  FAT_sync();
}

void ffs_end_tr() {
  sync_vol_internal();
  // Taken after the sync, which may have filled or cleared slots.
  ffs_setlog(1, p_fs->FAT_dcache_bitmap);
  ftl_commit_tr(fs_curdrv);
}

namespace {
void commit_pending() {
  ftl_begin_tr(fs_curdrv, 0);
  sync_vol_internal();
  ffs_setlog(1, p_fs->FAT_dcache_bitmap);
  ftl_commit_tr(fs_curdrv);
  if (p_fs->FAT_dcache_wptr >= FFS_DCACHE_SLOTS) fat_disk_cache_flush();
}
}  // namespace

// Type 0 commits an open transaction and starts afresh. Other types carry on and commit first only
// when delayed clusters, slots or write room demand it.
void ffs_begin_tr(s32 vp_TrType, s32 vp_MaxWrite) {
  if (vp_TrType == 0) {
    if (ftl_q_in_tr(fs_curdrv) != 0) {
      sync_vol_internal();
      ffs_setlog(1, p_fs->FAT_dcache_bitmap);
      ftl_commit_tr(fs_curdrv);
    }
    if (p_fs->FAT_dcache_wptr >= FFS_DCACHE_SLOTS) fat_disk_cache_flush();
    ftl_begin_tr(fs_curdrv, 0);
    return;
  }
  const s32 d = p_fs->num_delayed_free;
  const bool vl_Due = d >= 32 || (d >= 1 && p_fs->free_clusters < 2) ||
                      ftl_q_max_write(fs_curdrv) < p_fs->FAT_dirty + vp_MaxWrite + bcache_dirty_blk;
  if (vl_Due || p_fs->FAT_dcache_wptr >= FFS_DCACHE_SLOTS) commit_pending();
  ftl_begin_tr(fs_curdrv, static_cast<u32>(vp_MaxWrite));
}
