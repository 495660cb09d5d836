// Volume records, entries, sector table and the operations shared by the
// files of the flash file system.
#pragma once

#include <cstdarg>

#include "tffs.h"

enum : u16 {
  SECT_FREE = 0xFFFF,
  SECT_DIRTY = 0xFFFE,
  SECT_UNUSABLE = 0xFFFD,
  SECT_FIRST = 0xFFFC,
  SECT_END = 0xFFFC,
  POS_END = 0xFFFF,
  POS_BEYOND = 0xFFFE,
};
enum : u32 { ALL_ONES = 0xFFFFFFFF, FFS_ENTS_PER_TBL = 20, FFS_CACHE_ENTRIES = 20 };
enum : u32 { FFS_NB_SLOTS = 8, FFS_MAX_ADDED = 16 };
enum : u8 { FT_FREE = 0, FT_DIR = 1, FT_COMM = 2, FT_FILE = 3 };
enum : u16 { FFS_MODE_PREALLOC = 0x2000 };
enum : u8 { OM_WRITE = 0x01, OM_READ = 0x02, OM_APPEND = 0x08 };
// FL_UNVERIFIED: the mount took the free sectors on the exact marker's word,
// without reading them; each is checked for erasure before it is written.
// FL_RESCAN: one of them held data; the next mount must read them all.
enum : u32 { FL_DRIVER_FAILED = 1, FL_RDONLY = 2, FL_EXACT = 4, FL_UNVERIFIED = 8, FL_RESCAN = 16 };
extern const char kFfsVersion[4];  // "TA12"

struct FFSEnt;

struct FDIR_T {
  char* name;
  FFSEnt* next;
  FFSEnt* prev;
  FFSEnt* comm;
  FFSEnt* parent_dir;
  void* dir;
  FFSEnt* first;
  u32 cwds;
  u32 max_q, min_q, used, free, free_below, res_below;
};
struct OffLoc {
  u16 sector;
  u16 offset;
};
struct FCOM_T {
  FFSEnt* addr;
  u32 mod_time, ac_time, size, filenoFFS, attrib;
  u16 user_id, group_id;
  u8 dummy1, dummy2;
  u16 mode;
  u8 links, open_links, open_mode, dummy3;
  OffLoc one_past_last;
  u16 frst_sect, last_sect;
};
struct FFIL_T {
  char* name;
  FFSEnt* next;
  FFSEnt* prev;
  FFSEnt* comm;
  FFSEnt* parent_dir;
  FILE_FFS* file;
};
struct FFSEnt {
  union {
    FDIR_T dir;
    FCOM_T comm;
    FFIL_T file;
  } entry;
  u8 type;
  u8 pad[3];
};
struct FFSEnts {
  FFSEnt tbl[FFS_ENTS_PER_TBL];
  FFSEnts* next_tbl;
  FFSEnts* prev_tbl;
  s32 free;
};
// The all-ones pointer of a name removed while open.
extern FFSEnt g_ffs_Removed;
#define FFS_REMOVED (&g_ffs_Removed)

struct Sectors {
  u16 next;
  u16 prev;
};
struct FFSBlock {
  u32 wear_count;
  u16 used_sects;
  u8 ctrl_block;
  u8 bad_block;
};

// ---- Sector cache -----------------------------------------------------------------

struct cache_entry {
  cache_entry* next_lru;
  cache_entry* prev_lru;
  cache_entry* next_hash;
  cache_entry* prev_hash;
  cache_entry** hash_loc;
  u8* sector;
  FCOM_T* file_ptr;
  s32 sect_num;
  u16 pin_cnt;
  u16 dirty;  // 0 clean, 1 new (in place), 2 changed (relocate)
};
typedef cache_entry CacheEntry;
typedef s32 (*MedWFunc)(CacheEntry* entry, int renumber);
typedef s32 (*MedRFunc)(void* buffer, u32 sector);
struct Cache {
  CacheEntry* pool;
  CacheEntry** hash_tbl;
  CacheEntry* lru_head;
  CacheEntry* lru_tail;
  s32 pool_size;
  s32 sector_number;
  MedWFunc writeFFS;
  MedRFunc readFFS;
  u8 dirty_old;
  u8 dirty_new;
  u8 unused[2];
  u8* buffers;
};

void* InitCache(Cache* c, s32 pool_size, MedWFunc w, MedRFunc r, u32 sect_sz, u32 extra, u32 unit);
void ReinitCache(Cache* c, u32 sect_sz);
void DestroyCache(Cache* c);
s32 GetSector(Cache* c, s32 sector, int no_read, FCOM_T* file, CacheEntry** entry);
void FreeSector(CacheEntry** entry, Cache* c);
s32 FlushSectors(Cache* c);
s32 FlushFileSectors(Cache* c, FCOM_T* file);
void UpdateCache(CacheEntry* e, s32 new_sector, Cache* c);
s32 UpdateCacheSectNum(Cache* c, s32 old_sect, s32 new_sect);
void RemoveFromCache(Cache* c, s32 sector, s32 replacement);

// ---- Small-memory manager ------------------------------------------------------

// Head of a name block: neighbours as 32-bit addresses, free bytes at the end.
struct SMMBlock {
  u32 next_addr;
  u32 prev_addr;
  u32 avail;
};
static_assert(sizeof(SMMBlock) == 12);
struct SMM {
  SMMBlock* head;
  SMMBlock* tail;
  u32 num_blocks, block_size, total_avail, total_used, max_size, block_avail;
};
SMM* smmCreate(u32 block_size);
void* smmAlloc(SMM* m, void* owner, u32 size);
void smmDealloc(SMM* m, void* owner);
void smmCompress(SMM* m);
void smmDelete(SMM** m);

// ---- Volume record --------------------------------------------------------------

struct FileSys {
  FileSys* next;
  FileSys* prev;
  t_ffs_Ioctl ioctl;
  FlashGlob* volume;
  char name[256];
};

struct FlashGlob {
  FileSys sys;
  s32 (*write_ctrl)(const void* bytes, u32 count);
  s32 (*write_sector)(void* buffer, u32 sector, s32 kind);
  s32 (*read_sector)(void* buffer, u32 sector);
  s32 (*unformat_to_format)();
  s32 (*find_last_ctrl)(u32* sector);
  s32 (*empty_sect)(u32 sector, int* flag);
  s32 (*erase_block_wrapper)(u32 addr);
  FlashDriver driver;
  u32 sect_sz, pages_per_sect, num_sects, num_blocks, max_set_blocks, block_size, page_size,
      block_sects, max_bad_blocks, hdr_sects, mem_base;
  void* vol;
  Cache cache;
  SMM* smm;
  SEM sem;
  u32 free_sect;
  u32 free_ctrl_sect;
  u32 last_free_sect;
  Sectors* sect_tbl;
  FFSEnts* files_tbl;
  FFSBlock* blocks;
  s32* erase_set;
  u32 set_blocks;
  u32 free_ent, total_ent, free_sects, used_sects, seq_num, high_wear, fileno_gen;
  u32 tbls_size, ctrl_size, ctrl_sects, ctrl_sect, frst_ctrl_sect, last_ctrl_sect;
  u32 crc, tot_sects;
  u32 offset;
  u8* tmp_sect;
  u32 opendirs;
  u32 bad_blocks;
  u32 free_sects_used;
  u32 vid;
  FCOM_T* comm_ptr;
  u8 enforce_wear;
  u8 type;
  u8 do_sync;
  u8 sync_deferred;
  u8 wr_ctrl;
  u8 unmount_on;
  u8 dummy1;
  u8 quota_enabled;
  u8 quota_stale;  // a use changed: free figures are recomputed before they are read
  u32 flags;
  // Changes of sector states that the newest control information on flash
  // does not know yet (changed on every such change, saved at every write).
  u32 v_Changes;
  u32 v_ChangesAtCtrl;
  u8 v_Mounted;
};

extern FlashGlob FlashGlobals[FFS_NB_SLOTS];
extern FlashGlob* Flash;
extern SEM FlashSem;
extern SEM FileSysSemFFS;
extern u32 CurrFixedVolsFFS;

// ---- Shared helpers --------------------------------------------------------------

inline u32 ffs_BlockOf(u32 s) { return s / Flash->block_sects; }
inline u32 ffs_FirstData(u32 b) { return b * Flash->block_sects + Flash->hdr_sects; }
inline u32 ffs_LastOf(u32 b) { return (b + 1) * Flash->block_sects - 1; }
inline FFSEnt* ffs_Root() { return &Flash->files_tbl->tbl[0]; }
inline FCOM_T* ffs_RootComm() { return &Flash->files_tbl->tbl[1].entry.comm; }
void ffs_Fail(s32 error);                 // sets the task's error number
void ffs_DriverFailed(s32 driver_result);  // error 5, flags bit 0 unless -1
void ffs_Changed();                        // a sector state changed in RAM
void ffs_Watchdog();

// Driver calls with FlashSem released.
int ffs_DrvWriteByte(u32 addr, u8 data);
int ffs_DrvWritePage(void* buf, u32 addr);
int ffs_DrvReadPage(void* buf, u32 addr);
int ffs_DrvPageErased(u32 addr);
int ffs_DrvEraseBlock(u32 addr);

// On-flash format.
s32 FsNorSbcSibWriteCtrl(const void* bytes, u32 count);
// Writes the control stream over sectors that may already hold it; fails
// where a bit would have to return to 1. Reads into p_ffs_CheckSect.
s32 FsNorSbcCheckCtrl(const void* bytes, u32 count);
extern u8* p_ffs_CheckSect;
s32 FsNorSbcWriteSect(void* buffer, u32 sector, s32 kind);
s32 FsNorReadSect(void* buffer, u32 sector);
s32 FsNorSbcSibFindLastCtrl(u32* sector);
s32 FsNorEmptySect(u32 sector, int* flag);
s32 FsNorSbcEraseBlockWrapper(u32 addr);
s32 FsNorUnformatToFormat();
s32 FsNorSbcWriteSig(u32 addr, int valid);
s32 mark_ctrl_info(u32 sector);
s32 FlashWrCtrl(int adjust);
s32 FlashRdCtrl(int quiet);
u32 count_ctrl_size(int a, int b);
u32 to_offst(const FFSEnt* e);
FFSEnt* FlashConvertToPtr(u32 ref);

// Mount.
s32 init_volume();
s32 assign_volume_mem();
void free_vol();
s32 check_flash(int* erased, int exact_capable);
// Completes a recycle cut off after it copied sectors from vp_First on.
s32 resume(u32 first);
extern u32 v_ffs_ResumeKept;  // copies the last resume kept in place
s32 free_block(u32 block, u32* prev_tail, int* set_changed, int* erased);
s32 FlashInvalidSignature();
void FlashCheckDelLinks();
void FlashTruncateNames();
s32 FlashClean();
s32 set_first_free();
s32 FlashSync(int now);
s32 ffs_MountChecks(int quiet, int exact_capable);

// Recycling.
u32 FlashRoom(u32 extra);
int FlashRecNeeded();
int recycle_not_possible();
void FlashRecycleValues(u32* a, u32* b, u32* c);
s32 FlashRecChck(int check_room);
s32 FlashRecycle(int check_room);
s32 recycle_finish(int check_room, int write_control);
s32 FlashRelocSect(u32 source, u32 dest, const u8* buffer);
s32 erase_set(u32 count);
s32 FlashEraseBlock(u32 block);
void FlashChooseEraseSet(int wear);
void FlashAdjustEraseSet(u32 block);
void adjust_set_size(int fill, int only_empty);
void readjust_set();
void validate_erase_set();
void FlashCountAndChoose(int only_empty);
u32 choose_free_block();
s32 FlashFrSect(FCOM_T* file);
// Recycles ahead of a change that will take vp_Sects sectors, so that the
// change itself runs without a recycle (and its control information) in
// the middle: a power loss then leaves the file as before or after it.
void ffs_MakeRoomFor(u32 vp_Sects);
void FlashTruncZero(FFSEnt* link, int reset_positions);
s32 FlashWrprWr(CacheEntry* entry, int renumber);

// Entries and names.
FFSEnt* find_entry();
void FlashRetEntry(FFSEnt* e);
FFSEnt* find_file(FFSEnt* dir, const char* name);
void FlashGarbageCollect();
void ffs_FreeName(FFSEnt* e);
void ffs_UnlinkChild(FFSEnt* e);
void ffs_LinkChild(FFSEnt* dir, FFSEnt* e);
// Quota use of a directory and its ancestors changes by vp_Bytes.
void ffs_Charge(FFSEnt* dir, s64 vp_Bytes);
// A reserve joins (or leaves) the reserves below of the ancestors up to the
// nearest reserving one.
void ffs_ChargeReserve(FFSEnt* dir, s64 vp_Bytes);
// What the directory's subtree may still use (state recomputed if stale).
u32 ffs_DirFree(FFSEnt* dir);
void ffs_QuotaRecompute();
// The quota of the nearest directory upwards that has one, 0 when none.
u32 ffs_QuotaOf(FFSEnt* dir);

// File operations.
s32 FlashRead(FILE_FFS* stream, u8* buf, u32 len);
s32 FlashWrite(FILE_FFS* stream, const u8* buf, u32 len);
s32 FlashSeekPastEnd(u32 offset, FILE_FFS* stream, int adjust);
void FlashPoint2End(fpos_tFFS* pos, FCOM_T* comm);
s32 truncatef(FFSEnt* entry, u32 length);
s32 ffs_Seek(FILE_FFS* stream, s32 offset, s32 whence);
s32 ffs_Flush(FILE_FFS* stream);
s32 ffs_Unpin(FILE_FFS* stream);
s32 ffs_Remove(const char* name, FFSEnt* dir);
s32 ffs_Rename(const char* old_name, const char* new_name, FFSEnt* old_dir, FFSEnt* new_dir);

// Mounted volumes in mount order.
struct HeadEntry {
  FileSys* head;
  FileSys* tail;
};
extern HeadEntry MountedListFFS;

// Paths and directories.
extern const char* FSPathFFS;  // parse position of the path being resolved
// Length of the first component: 0 when it is the last (then *pp_Incr is its
// length with trailing '/'), else its length (*pp_Incr with the '/' after it).
u32 IsLastFFS(const char* pp_Name, u32* pp_Incr);
void ffs_BindPath(FILE_FFS* f);
// Directory records refuse transfers with error 21.
void ffs_DirTransfers(FILE_FFS* f);
FFSEnt* ffs_ParentOf(FFSEnt* e);
// A child by name with vp_Perms on d: 0, or -1 (22 name ending in '/', 2 missing).
s32 ffs_FindName(FFSEnt* d, const char* pp_Name, int vp_Perms, FFSEnt** pp_Entry);
void statistics(struct tffs::stat* pp_Buf, FFSEnt* e);
s32 ffs_Search(FILE_FFS* f, int vp_Lookup, int vp_AtCwd, FFSEnt** pp_Out);
s32 ffs_OpenDir(FFSEnt* d, FILE_FFS* f);
s32 close_dir(FILE_FFS* f);
// Streams positioned on an entry about to leave its list step back.
void ffs_MoveStreams(FFSEnt* e);
void ffs_CwdDec(FFSEnt* d);
void ffs_LeaveCwd();
s32 get_path(char* pp_Buf, u32 vp_Max, FFSEnt* d, int vp_Trailing, char** pp_Out);
u32 unique_fileno();
FFSEnt* scan_for_fid(FlashGlob* v, u32 vp_Fid);

// Request groups of the dispatcher.
s32 ffs_Fsearch(FILE_FFS* f, va_list ap);
bool ffs_DirIoctl(FILE_FFS* f, s32 vp_Code, va_list ap, s32* pp_Result);
bool ffs_UnlockedIoctl(s32 vp_Code, va_list ap, s32* pp_Result);
s32 ffs_GetcwdRequest(FlashGlob* v, va_list ap);
s32 ffs_GetNameRequest(FlashGlob* v, va_list ap);
// Volume requests made with a null stream (volume first); false when the
// code is none of them.
bool ffs_VolumeIoctl(s32 vp_Code, va_list ap, s32* pp_Result);
s32 close_file(FILE_FFS* f);
bool ffs_Owns(FFSEnt* e);  // the caller owns the entry
