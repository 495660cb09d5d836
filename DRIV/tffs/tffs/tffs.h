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

struct FlashGlob;
// kInitMod: (); kFormat, kUnformat, kVolName: (name);
// kMount: (name or null, where to store the name's address, quiet, lock).
// A mounted volume's record comes back through pp_Mounted.
s32 FfsModule(s32 vp_Req, const char* pp_Name = nullptr, const char** pp_NameOut = nullptr,
              s32 vp_Quiet = 0, s32 vp_Lock = 1, FlashGlob** pp_Mounted = nullptr);

// ---- Records handed to callers --------------------------------------------------

// The POSIX-style interface keeps the C library's names; it lives in this
// namespace so that it never meets the host's own.
// The host's <sys/stat.h> makes the time fields macros; here they are plain
// members (code that also includes that header reads them through the
// generic file layer).
#pragma push_macro("st_atime")
#pragma push_macro("st_mtime")
#pragma push_macro("st_ctime")
#undef st_atime
#undef st_mtime
#undef st_ctime
namespace tffs {
struct dirent {
  s32 d_ino;  // not filled
  char d_name[256];
};
struct stat {
  u32 st_dev;
  u32 st_ino;
  u32 st_nlink;
  u32 st_rdev;  // not filled
  s32 st_size;
  u32 st_atime;
  u32 st_mtime;
  u32 st_ctime;  // not filled
  u16 st_mode;   // permission bits, 0x4000 for a directory
  u16 st_uid;
  u16 st_gid;
  u8 filler[2];
};
// One entry handed to a sortdir compare operation.
struct DirEntry {
  const char* st_name;
  u32 st_ino;
  u32 st_nlink;
  u32 st_size;
  u32 st_atime;
  u32 st_mtime;
  u32 st_ctime;
  u16 st_mode;
  u16 st_uid;
  u16 st_gid;
  u8 filler[2];
};
typedef int (*t_SortCmp)(const DirEntry* pp_A, const DirEntry* pp_B);
struct vstat_ffs {
  u32 vol_type;  // 1: flash volume
  u32 sect_size;
  u32 num_sects;
  u32 used_sects;
  u32 avail_sects;
  u32 sects_2recycle;
  u32 flash_type;
  u32 wear_count;
  u32 bad_blocks;
  u32 max_bad_blocks;
  u32 smm_block_size;
  u32 smm_total_mem;
  u32 smm_used_mem;
};
union vstat {
  vstat_ffs ffs;
};
struct utimbuf {
  u32 actime;
  u32 modtime;
};
struct FS_QUOTA_INFO {
  u32 quota;
  u32 used;
  u32 free;
  u32 reserved;
  u32 reserved_below;
  u32 free_below;
};
}  // namespace tffs
#pragma pop_macro("st_atime")
#pragma pop_macro("st_mtime")
#pragma pop_macro("st_ctime")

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

// A record is free while its ioctl is null.
struct FILE_FFS {
  void (*acquire)(FILE_FFS* stream, int code);  // locks the record's volume
  void (*release)(FILE_FFS* stream, int code);
  FFSEnt* handle;  // the file's name entry, or the directory
  t_ffs_Ioctl ioctl;
  FlashGlob* volume;
  void* pos;  // directory streams: the entry last returned, null before the first
  s32 (*read)(FILE_FFS* stream, u8* buf, u32 len);
  s32 (*write)(FILE_FFS* stream, const u8* buf, u32 len);
  fpos_tFFS curr_ptr;
  fpos_tFFS old_ptr;
  cache_entry* cached;
  u32 flags;
  s32 errcode;
  s32 hold_char;
  tffs::dirent dent;
};
typedef FILE_FFS ffs_DIR;
namespace tffs {
typedef FILE_FFS DIR;
}

enum : u32 {
  FFS_FCB_DIR = 0x40,  // path or directory record
  FFS_FCB_FILE = 0x80,
  FFS_FCB_ONLY_FLAGS = 0x100,
  FFS_FCB_WROTE = 0x200,
  FFS_FCB_KEEP_OLD = 0x400,
};
// Records 0..19 hold open files and directory streams; record 20 is the
// root record ("/", whose entries are the mounted volumes).
enum : u32 { FFS_MAX_FILES = 20, FFS_ROOT_RECORD = 20 };
extern FILE_FFS FilesFFS[FFS_MAX_FILES + 1];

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

// Request codes of FlashIoctl. Requests with a pointer result hand it back
// through a last extra argument (FSEARCH FFSEnt**, READDIR tffs::dirent**,
// GETCWD and GET_NAME char**); OPENDIR and FOPEN bind the record given.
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
  FFS_GET_FSUID = 29,
  FFS_GET_NAME = 30,
  FFS_GET_QUOTA = 31,
  FFS_GET_QUOTAM = 32,
  FFS_LINK = 33,
  FFS_MKDIR = 34,
  FFS_OPEN = 35,
  FFS_OPENDIR = 36,
  FFS_READDIR = 37,
  FFS_REMOVE = 38,
  FFS_RENAME = 39,
  FFS_RMDIR = 40,
  FFS_SETVBUF = 41,
  FFS_SET_FL = 42,
  FFS_SORTDIR = 43,
  FFS_STAT = 44,
  FFS_TMPFILE = 45,
  FFS_TMPNAM = 46,
  FFS_TRUNCATE = 47,
  FFS_UNMOUNT = 48,
  FFS_UTIME = 49,
  FFS_VCLEAN = 50,
  FFS_VMEMGB = 51,
  FFS_VSTAT = 52,
  FFS_NEEDRECYCLE = 53,
};

// The dispatcher. Entered with the volume current (Flash) and locked, except
// FSEARCH (file-system semaphore only) and the volume requests made with a
// null stream, which name their volume first and lock it themselves.
s32 FlashIoctl(FILE_FFS* stream, s32 code, ...);

// Volume lock of the dispatcher's callers: the slot semaphore, then
// FlashSem; Flash names the volume.
void FfsLockVolume(FlashGlob* pp_Vol);
void FfsUnlockVolume(FlashGlob* pp_Vol);
// The root directory of a mounted volume.
FFSEnt* FfsRootDir(FlashGlob* pp_Vol);
// A mounted volume by name, or null.
FlashGlob* FfsFindMounted(const char* pp_Name);

// Permission bits (tffs::stat st_mode): owner 0x100 read, 0x80 write, 0x40
// search; group 0x20, 0x10, 0x08; others 0x04, 0x02, 0x01. Requested
// permissions: FFS_PERM_ bits; 0 granted, -1 with error 13.
enum : int { FFS_PERM_SEARCH = 1, FFS_PERM_WRITE = 2, FFS_PERM_READ = 4 };
struct FCOM_T;
int CheckPermFFS(const FCOM_T* pp_Comm, int vp_Permissions);
void SetPermFFS(FCOM_T* pp_Comm, u16 vp_Mode);
// Initialises a record: 0x40 path or directory record, 0x80 free open-file
// record, 0x100 only the flags.
void FsInitFCBFFS(FILE_FFS* pp_File, u32 vp_Type);

// ---- Start ----------------------------------------------------------------------

// Creates the file-system semaphore, prepares the root record and adds the
// start-up modules (the volume "app" among them). 0, or -1.
int InitFFS();

// Driver modules: each answers the module requests (kInitMod, kFormat,
// kMount) with the arguments of t_ffs_ModArgs.
struct FileSys;
struct t_ffs_ModArgs {
  const char* v_Name;
  FileSys* p_Mounted;  // kMount: the volume mounted
};
typedef s32 (*t_ffs_Module)(s32 vp_Req, t_ffs_ModArgs* pp_Args);
enum : u32 { FFS_MAX_MODULES = 15 };
extern t_ffs_Module ModuleListFFS[FFS_MAX_MODULES + 1];
extern const t_ffs_Module ModuleList_Stage1[];
// Adds each module of a null-ended list and asks it vp_Req; -1 at the first
// that fails, else 0.
int sw_mod_loop(const t_ffs_Module* pp_ModuleList, s32 vp_Req);

// ---- POSIX-style calls ----------------------------------------------------------

// Each returns 0 (or its documented value) on success, -1 or null on
// failure with the calling task's error number set (tffs::errnoFFS).
namespace tffs {
s32 errnoFFS();

int openFFS(const char* path, u32 oflag, u32 mode = 0);
int creatFFS(const char* path, u32 mode);
int closeFFS(int fid);
s32 readFFS(int fid, void* buf, u32 nbytes);
s32 writeFFS(int fid, const void* buf, u32 nbytes);
s32 lseekFFS(int fid, s32 offset, int whence);
int fstat(int fid, struct stat* buf);
int ftruncate(int fid, s32 length);
int sync(int fid);  // -1: every record in use
int access(const char* path, int amode);
int chmod(const char* path, u32 mode);
int stat(const char* path, struct stat* buf);
int truncate(const char* path, s32 length);
int unlink(const char* path);
int removeFFS(const char* path);
int renameFFS(const char* old_loc, const char* new_loc);
int link(const char* existing, const char* new_link);
int mkdir(const char* path, u32 mode);
int mkdir_min_max(const char* path, u32 mode, u32 reserved, u32 quota);
int rmdir(const char* path);
int chdir(const char* path);
// With a null buf the path is returned in a block of mallocAL.
char* getcwd(char* buf, u32 size);
DIR* opendir(const char* dirname);
dirent* readdir(DIR* dir);
int rewinddir(DIR* dir);
int closedir(DIR* dir);
int sortdir(const char* path, t_SortCmp cmp);
int mount(const char* path);
int unmount(const char* path);
int format(const char* name);
int vstat(const char* path, union vstat* buf);
int vclean(const char* path);
int need_recycle(const char* path);
int disable_sync(const char* path);
int enable_sync(const char* path);
FILE_FFS* fdopenFFS(int fid, const char* type);
int filenoFFS(FILE_FFS* file);
int feofFFS(FILE_FFS* file);
int ferrorFFS(FILE_FFS* file);
int fflushFFS(FILE_FFS* file);  // null: every record in use
int setvbufFFS(FILE_FFS* file, char* buf, int mode, u32 size);
void setbufFFS(FILE_FFS* file, char* buf);
}  // namespace tffs
