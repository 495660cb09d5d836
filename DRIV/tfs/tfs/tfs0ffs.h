// Inside the FAT-style file system: its volume records, RAM state, caches
// and the routines its files share (tests read them too).
#pragma once

#include "tfs.h"

constexpr u32 FFS_SECTOR = 512;
// What fits in a sector after the two 16-bit header fields: (512 - 4) / 2 = 254.
constexpr u32 FFS_FAT_PER_SECTOR = 254;
constexpr u32 FFS_FAT_CACHE = 6;
// As many slots as a 16,384-byte cluster has sectors.
constexpr u32 FFS_DCACHE_SLOTS = 32;
constexpr u32 FFS_BCACHE = 4;
constexpr u32 FFS_OFILES = 32;
constexpr u32 FFS_DELAYED = 34;
constexpr u32 FFS_CHECK_BITMAP = 247;
constexpr u32 FFS_ENTRY = 64;
// A free entry reads like erased flash. The end mark is 0, so cluster 0 can't be the successor of
// another cluster; it holds the boot record's place.
constexpr u16 FAT_FREE = 0xFFFF;
constexpr u16 FAT_END = 0;

struct ECC_T {
  u8 ecc_byte[4];
};

// Positions come in two units: FAT_start_sector is a sector number, while root_start and
// fat_disk_cache_start are cluster numbers. cluster_size and sectors_in_cluster have to agree, as
// in 32 * 512 = 16,384. Cluster 2 then starts at sector 64, and a cluster covers exactly one block
// of the translation layer.
struct BOOTRECORD_T {
  u32 signature;
  u32 cluster_size;
  u32 num_clusters;
  u32 sectors_in_cluster;
  u32 dir_entry_size;
  u32 FAT_start_sector;
  u32 num_FAT_sectors;
  u32 num_ECC_sectors;
  u32 fat_disk_cache_start;
  u32 num_fat_disk_cache_sectors;
  u32 num_fat_disk_cache_clusters;
  u32 root_start;
  ECC_T ecc;
};

// One sector of the FAT; fat_offset is its index within the FAT. The entry of cluster c is data[c
// % 254] in sector c / 254: cluster 300 is data[46] of sector 1.
struct FAT_SECTOR_T {
  u16 fat_offset;
  u16 dummy;
  u16 data[FFS_FAT_PER_SECTOR];
};

// The list head is an element of this type too, so the list routines need no special case for the
// ends.
struct FAT_CACHE_T {
  FAT_CACHE_T* next;
  FAT_CACHE_T* prev;
  s32 dirty;
  s32 sector_off;  // -1: empty
  u16 cluster_off;
  FAT_SECTOR_T fat_sector;
};

// State that belongs to the file rather than to one opening of it. The read and write position and
// the mode are in OFILE_T, which points here; opencnt counts the openings.
struct FILE_HDR {
  u8 used;
  s32 drv;
  u32 attr;
  u32 dir;
  u32 entry_off;
  u32 first_cluster;
  u32 size;
  s32 modified;
  s32 deleted;
  s32 opencnt;
  u16 copy_from_clu;
  u16 copy_to_clu;
  u16 prev_chain;
  s16 copy_start_sector;
  s16 copy_end_sector;
  u32 overwrite_offset;
  s32 hint_last_off;
  u16 hint_last_clu;
  u16 hint_prev_clu;
};

struct OFILE_T {
  u8 used;
  u8 status;
  u32 rwoffset;
  u32 mode;
  FILE_HDR* fh;
};

struct FS_STRUCT_T {
  BOOTRECORD_T bootrecord;
  s32 FAT_dirty;
  FAT_CACHE_T fat_cache[FFS_FAT_CACHE];
  FAT_CACHE_T fat_cache_lru_list;
  // The FAT sector index held by each slot, FAT_FREE for an empty slot. Zero can't mark an empty
  // slot, because 0 is the index of the first FAT sector.
  u16 FAT_dcache_tbl[FFS_DCACHE_SLOTS];
  u32 FAT_dcache_wptr;
  u32 FAT_dcache_bitmap;
  s32 FAT_dcache_dirty;
  s32 cur_dir;
  // A cluster number; a new volume starts it at 3, just after the root.
  s32 clu_srch_ptr;
  s32 free_clusters;
  u16 delayed_cluster_free[FFS_DELAYED];
  s32 num_delayed_free;
};

struct ffs_vol_init_data_T {
  s32 mounted;
  s32 cluster_size;
  s32 sectors_in_cluster;
  s32 fs_check_bitmapsize;
  u8* fs_check_bitmap;
};

// Separate bits, so one cache entry can carry several of them in flag.
constexpr u32 BC_LOCKED = 1;
constexpr u32 BC_DIRTY = 2;
constexpr u32 BC_OVERWRITE = 4;

struct BCACHE {
  BCACHE* next;
  BCACHE* prev;
  s32 drvno;  // -1: empty
  s32 blkno;
  u8* buf;
  u32 flag;
};

// Circular doubly linked lists with a head (FAT cache, sector cache): the
// most recently used entry follows the head.
template <typename T>
void listout(T* e) {
  // The entry keeps its old next and prev. Push it back onto a list before using them, and don't
  // take it out twice, or its former neighbours would be linked wrongly.
  e->prev->next = e->next;
  e->next->prev = e->prev;
}
template <typename T>
void push_to_mru(T* e, T* head) {
  // The old first entry is reached through head->next, so that pointer must change last. An empty
  // list is a head pointing to itself; then the third assignment sets head->prev, and the new
  // entry is both first and last.
  e->next = head->next;
  e->prev = head;
  head->next->prev = e;
  head->next = e;
}
template <typename T>
void push_to_lru(T* e, T* head) {
  // The mirror case: the entry lands just before the head, where a walk along prev meets it first.
  // Here head->prev must change last.
  e->prev = head->prev;
  e->next = head;
  head->prev->next = e;
  head->prev = e;
}

extern ffs_vol_init_data_T ffs_vol_init_data[1];
extern s32 fs_curdrv;
extern FS_STRUCT_T fs_struct[1];
extern FS_STRUCT_T* p_fs;
extern BOOTRECORD_T* br;
extern FAT_CACHE_T* fat_cache;
extern FAT_CACHE_T* fat_cache_lru_list;
extern BCACHE bcache[FFS_BCACHE];
extern BCACHE cachelru;
extern s32 bcache_initialize;
extern s32 bcache_dirty_blk;
extern OFILE_T ofile[FFS_OFILES];
extern FILE_HDR filehdr[FFS_OFILES];
extern u32 not_used_clu_srch_ptr;

// Has to come before any use of p_fs; nandrig_Volume selects drive 0 first, then fills in the
// volume state. The arrays have one element, so 0 is the only valid index.
void fs_set_drv(s32 vp_NewDrv);

// Sector access over the translation layer.
s32 Sector_Read(s32 vp_Drive, u32 vp_Sector, u8* pp_Buffer);
s32 Sector_ECC_Read(s32 vp_Drive, u32 vp_Sector, u8* pp_Buffer);
s32 Sector_SelfECC_Read(s32 vp_Drive, u32 vp_Sector, u8* pp_Buffer);
s32 Sector_ECC_Write(s32 vp_Drive, u32 vp_Sector, const u8* pp_Buffer);
s32 Sector_SelfECC_Write(s32 vp_Drive, u32 vp_Sector, const u8* pp_Buffer);
s32 Sector_SelfECC_Write_Ftl_Bypass(s32 vp_Drive, u32 vp_Sector, const u8* pp_Buffer);
s32 Sector_Write_Commit(s32 vp_Drive, u32 vp_Sector, const u8* pp_Buffer);
s32 Sector_ECC_Write_Commit(s32 vp_Drive, u32 vp_Sector, const u8* pp_Buffer);

// FAT and its caches.
u16 FAT_read(u32 vp_Loc);
void FAT_write(u32 vp_Loc, u16 vp_Content);
FAT_CACHE_T* fat_cache_get(s32 vp_SecOff);
FAT_CACHE_T* fat_cache_find(s32 vp_SecOff);
s32 fat_dcache_find(u16 vp_FatOff);
void write_to_fat_dcache(const FAT_SECTOR_T* pp_Fat);
void remove_at_fat_dcache(u16 vp_Offset);
void fat_disk_cache_flush();
void FAT_sync();
s32 get_number_of_dirty_FAT();
void fat_cache_init();
// FAT sectors on flash, big-endian.
void ffs_EncodeFat(const FAT_SECTOR_T& rp_Fat, u8* pp_Sector);
void ffs_DecodeFat(const u8* pp_Sector, FAT_SECTOR_T* pp_Fat);

// Clusters.
s32 alloc_cluster(s32 vp_AllocLevel);
void add_new_cluster(u32 vp_Chain, u32 vp_NewClu);
void free_chain(u32 vp_Chain);
void free_chain_no_log(u32 vp_Chain);
void free_last_cluster(u32 vp_Chain);
void free_delayed_cluster();
s32 count_used_clusters();
bool is_FAT_range_OK(u32 vp_Clu);

// Sector cache.
void init_bcache();
u8* getblk(s32 vp_Blkno, s32 vp_Read);
void buf_modified(s32 vp_Blkno);
void buflock(s32 vp_Blkno);
void bufunlock(s32 vp_Blkno);
void buf_overwrite(s32 vp_Blkno);
void bcache_delete(s32 vp_Blkno, s32 vp_Write);
void bcache_delete_all(s32 vp_Drvno);
void change_sectorno(s32 vp_OldBlkno, s32 vp_NewBlkno);
void getblk_bypass_cache(s32 vp_Blkno, u8* pp_Buf);
void buf_sync();

// Synchronisation and transactions.
void flush_overwrite_cache(OFILE_T* pp_Of);
void sync_vol_internal();
void ffs_begin_tr(s32 vp_TrType, s32 vp_MaxWrite);
void ffs_end_tr();
void ffs_setlog(u32 vp_LogNo, u32 vp_LogData);
u32 ffs_getlog(u32 vp_LogNo);
void ffs_clearlog(u32 vp_LogNo);
