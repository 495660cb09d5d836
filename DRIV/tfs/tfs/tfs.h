// NAND storage above the device manager: the translation layer (ftl_),
// which presents the device as 512-byte logical sectors with transactions
// and wear levelling, and the FAT-style file system on it (ffs).
#pragma once

#include "tfs0code.h"

// ---- Translation layer ----------------------------------------------------

enum : s32 {
  FTL_OK = 0,
  FTL_ALREADY_OPEN = 1,
  FTL_NO_MAP = 3,          // no configuration or map page found
  FTL_RANGE = 5,           // sector out of range, or an erase off a block boundary
  FTL_DEVICE = 6,          // device open failure, no master block, too many bad blocks
  FTL_GEOMETRY = 7,        // device under 128 blocks, or too many alternate blocks
  FTL_NO_ENTRY = 8,        // no transaction entry left
  FTL_NO_TRANSACTION = 9,
  FTL_TOO_MANY_BLOCKS = 10,
  FTL_READ_FAIL = 9,       // device results passed through
  FTL_WRITE_FAIL = 10,
};

constexpr u32 FTL_SECTOR_BYTES = 512;
constexpr u32 FTL_ALT_SIZE = 32;
constexpr u32 FTL_L1_MAP_AREA_SIZE = 3;
constexpr u32 FTL_L2_MAP_SIZE = 3;
constexpr u32 FTL_SWAP_PAIRS = 16;
constexpr u32 FTL_LOG_WORDS = 2;

struct FTL_STAT {
  u32 Blocksize;
  u32 Pagesize;
  u32 NumSector;
};

s32 ftl_format(s32 vp_Drive);
s32 ftl_format_manufacture(s32 vp_Drive);
s32 ftl_open(s32 vp_Drive);
s32 ftl_close(s32 vp_Drive);
s32 ftl_read(s32 vp_Drive, u32 vp_Sector, u8* pp_Buffer);
s32 ftl_write(s32 vp_Drive, u32 vp_Sector, const u8* pp_Buffer);
s32 ftl_write_bypass(s32 vp_Drive, u32 vp_Sector, const u8* pp_Buffer);
s32 ftl_write_inplace(s32 vp_Drive, u32 vp_Sector);
s32 ftl_erase(s32 vp_Drive, u32 vp_Sector);
s32 ftl_mapdestroy(s32 vp_Drive, u32 vp_Sector);
s32 ftl_begin_tr(s32 vp_Drive, u32 vp_Blocks);
s32 ftl_commit_tr(s32 vp_Drive);
s32 ftl_q_in_tr(s32 vp_Drive);
s32 ftl_q_max_write(s32 vp_Drive);
void ftl_setlog(s32 vp_Drive, u32 vp_Index, u32 vp_Value);
void ftl_clearlog(s32 vp_Drive, u32 vp_Index);
u32 ftl_getlog(s32 vp_Drive, u32 vp_Index);
s32 ftl_stat(s32 vp_Drive, FTL_STAT* pp_Stat);
s32 ftl_query_phyblockno(s32 vp_Drive, u32 vp_Block, u32* pp_Physical);

extern s32 ftl_cur_drv;  // -1: none

// The file system's unused area for wear levelling: the first sector of a
// free cluster (0: none) and the cluster of its FAT disk cache. Always 0.
s32 ffsNotUsedArea(u32* pp_Sectorno, u32* pp_OnFlashFatCache);

// ---- File system ----------------------------------------------------------


enum FS_Attb : u32 {
  FM_NORMAL = 0,
  FM_READONLY = 1,
  FM_HIDDEN = 3,
  FM_SYSTEM = 5,
  FM_ARCHIVE = 8,
  FM_DRM = 4096,
};

constexpr u8 TFS_FSS_SEM = 54;

struct DIR_ENTRY {
  u8 status;
  u8 name_summary;
  u32 first_cluster;
  u32 attr;
  u32 date;
  u32 size;
  char name[44];
};

struct TFS_FILE_INFO {
  u8 type;
  u8 name_sum;
  u32 first_cluster;
  u32 attr;
  u32 date;
  u32 size;
};

struct VOL_INFO {
  u32 NumClusters;
  u32 ClusterSize;
  u32 FreeClusters;
  u32 UsedClusters;
  u32 NumOpened;
};

// Public entry points: in this system the volume is never mounted, and
// they answer their fixed codes.
s32 ffsFormatVol(s32 drv);
s32 ffsMountVol(s32 drv);
s32 ffsSetDrv(s32 drv);
s32 ffsCheck(s32 drv);
s32 ffsUmountVol(s32 drv);
s32 ffsSyncVol();
s32 ffsGetDrv(s32* curdrv);
s32 ffsGetVolInfo(s32 drv, VOL_INFO* sp);
s32 ffsGetFileSize(const char* name, u32* file_size);
s32 ffsCreateDir(const char* name, u32 mode);
s32 ffsOpenDir(u32* did, const char* name);
s32 ffsReadDir(u32 did, DIR_ENTRY* dir_ent);
s32 ffsRewindDir(u32 did);
s32 ffsCloseDir(u32 did);
s32 ffsRemoveDir(const char* name);
s32 ffsChangeDir(const char* name);
s32 ffsPwd(char* pathbuf);
s32 ffsSeekFile(s32 fid, s32 position, s32 offset, u32* new_ptr);
// Through the generic file layer.
s32 ffsChangeFileAttr(const char* name, u32 flag);
// pp_DirPtr: an open stream of the generic layer (t_gfl_DIR).
s32 ffsGetNumOfFiles(void* pp_DirPtr, u16* fileCount, u8 v_ApplicationId);
