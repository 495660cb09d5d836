// Flash file system on NOR volumes: adding and mounting volumes, and the
// request dispatcher of mounted volumes and their open files.
#pragma once

#include "rtkgener.h"
#include "tffsal.h"

// ---- Volume description ---------------------------------------------------------

struct FsNorDriver {
  int (*read_byte)(u32 addr, void* vol);
  int (*write_byte)(u32 addr, u8 data, void* vol);
  int (*write_page)(void* buffer, u32 addr, void* vol);
  int (*page_erased)(u32 addr, void* vol);
  int (*read_page)(void* buffer, u32 addr, void* vol);
  int (*erase_block)(u32 addr, void* vol);
};
union FlashDriver {
  FsNorDriver nor;
};

struct FfsVol {
  const char* name;
  u32 type;
  u32 block_size;
  u32 page_size;
  u32 num_blocks;
  u32 mem_base;
  void* vol;
  u32 flags;  // bit 0 quotas, bit 1 read-only, bit 2 mount when added
  FlashDriver driver;
};

enum : u32 { FFS_VOL_QUOTA = 1, FFS_VOL_RDONLY = 2, FFS_VOL_MOUNT = 4 };

// 0 or -1 with the task's error number set.
int FfsAddVol(const FfsVol* pp_Vol);

// Module requests.
enum : s32 { kInitMod = 0, kFormat = 12, kUnformat = 13, kMount = 14, kVolName = 15 };

// The NOR driver modules: at kInitMod they add volume "app"
// (dtf0_5mountVolume1) on the adaptation layer's NOR callbacks; other
// requests are not theirs (0).
s32 NorDriverModule(s32 vp_Req);
s32 NorMbcDriverModule(s32 vp_Req);
void dtf0_5mountVolume1();

// Initialises the file system at the kernel start (pending: does nothing yet).
void InitFFS();
struct FlashGlob;
// kInitMod: (); kFormat, kUnformat, kVolName: (name);
// kMount: (name or null, where to store the name's address, quiet, lock).
// A mounted volume's record comes back through pp_Mounted.
s32 FfsModule(s32 vp_Req, const char* pp_Name = nullptr, const char** pp_NameOut = nullptr,
              s32 vp_Quiet = 0, s32 vp_Lock = 1, FlashGlob** pp_Mounted = nullptr);

// ---- Open-file records ----------------------------------------------------------

struct fpos_tFFS {
  u32 sect_off;  // sector ordinal in the file
  u16 sector;    // 0xFFFF at the end, 0xFFFE beyond it
  u16 offset;
};

struct FFSEnt;
struct cache_entry;
struct FILE_FFS;
typedef s32 (*t_ffs_Ioctl)(FILE_FFS* stream, s32 code, ...);

struct FILE_FFS {
  FFSEnt* handle;  // the file's name entry, or the directory
  t_ffs_Ioctl ioctl;
  FlashGlob* volume;
  s32 (*read)(FILE_FFS* stream, u8* buf, u32 len);
  s32 (*write)(FILE_FFS* stream, const u8* buf, u32 len);
  fpos_tFFS curr_ptr;
  fpos_tFFS old_ptr;
  cache_entry* cached;
  u32 flags;
  s32 errcode;
  s32 hold_char;
};

enum : u32 {
  FFS_FCB_FILE = 0x80,
  FFS_FCB_DIR = 0x100,
  FFS_FCB_WROTE = 0x200,
  FFS_FCB_KEEP_OLD = 0x400,
};
enum : u32 { FFS_MAX_FILES = 20 };
extern FILE_FFS FilesFFS[FFS_MAX_FILES];

// Open flags.
enum : u32 {
  O_RDONLY_FFS = 0,
  O_WRONLY_FFS = 1,
  O_RDWR_FFS = 2,
  O_APPEND_FFS = 0x04,
  O_CREAT_FFS = 0x08,
  O_EXCL_FFS = 0x10,
  O_TRUNC_FFS = 0x20,
};

// Request codes of FlashIoctl.
enum : s32 {
  FFS_ACCESS = 4,
  FFS_ATTRIB = 5,
  FFS_CHDIR = 6,
  FFS_CHDIR_DEC = 7,
  FFS_CHMOD = 8,
  FFS_CHOWN = 9,
  FFS_CLOSE = 10,
  FFS_CLOSEDIR = 11,
  FFS_CREATN = 12,
  FFS_DISABLE_SYNC = 13,
  FFS_DUP = 14,
  FFS_ENABLE_SYNC = 15,
  FFS_FCLOSE = 16,
  FFS_FEOF = 17,
  FFS_FFLUSH = 18,
  FFS_FOPEN = 19,
  FFS_FREOPEN = 20,
  FFS_FSEARCH = 21,
  FFS_FSEEK = 22,
  FFS_FSETPOS = 23,
  FFS_FSTAT = 24,
  FFS_FTELL = 25,
  FFS_FTRUNCATE = 26,
  FFS_GETCWD = 27,
  FFS_GET_FL = 28,
  FFS_OPEN = 35,
  FFS_REMOVE = 38,
  FFS_RENAME = 39,
  FFS_SET_FL = 42,
  FFS_TMPFILE = 45,
  FFS_TRUNCATE = 47,
  FFS_UNMOUNT = 48,
};

// The dispatcher. Entered with the volume current (Flash) and locked.
// Results are integers; FOPEN opens the record it is given (0 or -1).
s32 FlashIoctl(FILE_FFS* stream, s32 code, ...);

// Volume lock of the dispatcher's callers: the slot semaphore, then
// FlashSem; Flash names the volume.
void FfsLockVolume(FlashGlob* pp_Vol);
void FfsUnlockVolume(FlashGlob* pp_Vol);
// The root directory of a mounted volume.
FFSEnt* FfsRootDir(FlashGlob* pp_Vol);
// A mounted volume by name, or null.
FlashGlob* FfsFindMounted(const char* pp_Name);

// Stat of an entry (the fields this file system fills).
struct FfsStat {
  u32 size;
  u32 mode;
  u32 ino;
  u32 nlink;
  u32 mtime;
  u32 atime;
};
