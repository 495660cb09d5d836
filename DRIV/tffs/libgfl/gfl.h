// Generic file layer: the file interface of the applications. stdio-style
// streams, descriptors, directory streams, path and volume commands, routed
// to the file system that owns the path or volume (here the flash file
// system, index 0, volume "app"). Relative paths are made absolute with a
// current directory kept per process; the error code of the last failed call
// is kept per process in the layer's own numbering.
#pragma once

#include "rtkgener.h"
#include "rtkproc.h"
#include "tffs.h"

typedef char t_gfl_Path;
typedef char t_gfl_VolName;
typedef s32 t_gfl_filedes_t;  // file-system index << 24 | the file system's descriptor
typedef s32 t_gfl_size_t;
typedef s32 t_gfl_off_t;
typedef u32 t_gfl_mode_t;
typedef u32 t_gfl_ino_t;
typedef u32 t_gfl_dev_t;
typedef u32 t_gfl_nlink_t;
typedef u32 t_gfl_time_t;
typedef u32 t_gfl_fid_t;
typedef u16 t_gfl_uid_t;
typedef u16 t_gfl_gid_t;

struct t_gfl_FILE {
  u8 v_UsedFS;
  u8 a_Spare[3];
  s32 p_FileStruct;  // the flash file system's stream: its descriptor
};
struct t_gfl_dirent {
  char v_gfl_d_name[256];
};
struct t_gfl_DIR {
  u8 v_UsedFS;
  FILE_FFS* p_DirStruct;
  t_gfl_dirent v_Dirent;
};
struct t_gfl_Stat {
  t_gfl_mode_t s_gfl_st_mode;
  t_gfl_ino_t v_gfl_st_ino;
  t_gfl_dev_t v_gfl_st_dev;
  t_gfl_dev_t v_gfl_st_rdev;
  t_gfl_nlink_t v_gfl_st_nlink;
  t_gfl_uid_t v_gfl_st_uid;
  t_gfl_gid_t v_gfl_st_gid;
  t_gfl_size_t v_gfl_st_size;
  t_gfl_time_t s_gfl_st_atime;
  t_gfl_time_t s_gfl_st_mtime;
  t_gfl_time_t s_gfl_st_ctime;
};
struct t_gfl_Vstat {
  s32 v_TotalSize;
  s32 v_FreeSize;
  s32 v_MaxFileSize;
  u8 s_Info;  // bit 0: the figures are valid
};
struct t_gfl_VstatX {
  u32 v_SectSize, v_NumSects, v_UsedSects, v_AvailSects, v_Sects2Recycle, v_WearCount;
  u32 v_ClustSize, v_NumClusts, v_UsedClusts, v_FreeClusts;
};
struct t_gfl_QuotaInfo {
  u32 v_quota, v_reserved, v_reserved_below, v_free_below, v_used;
};

// Generic mode bits.
enum : t_gfl_mode_t {
  GFL_S_IFDIR = 0x001,
  GFL_S_ISUID = 0x002,
  GFL_S_ISGID = 0x004,
  GFL_S_IRUSR = 0x008,
  GFL_S_IWUSR = 0x010,
  GFL_S_IXUSR = 0x020,
  GFL_S_IRGRP = 0x040,
  GFL_S_IWGRP = 0x080,
  GFL_S_IXGRP = 0x100,
  GFL_S_IROTH = 0x200,
  GFL_S_IWOTH = 0x400,
  GFL_S_IXOTH = 0x800,
};
// Generic open flags and access bits.
enum : s32 {
  GFL_O_RDONLY = 0x01,
  GFL_O_WRONLY = 0x02,
  GFL_O_APPEND = 0x04,
  GFL_O_CREAT = 0x08,
  GFL_O_EXCL = 0x10,
  GFL_O_TRUNC = 0x20,
  GFL_O_RDWR = 0x40,
};
enum : s32 { GFL_R_OK = 1, GFL_W_OK = 2, GFL_X_OK = 4 };

// Generic error codes (v_Errno); -1 "An error occured".
enum : s16 {
  GFL_NO_ERROR = 0,
  GFL_EACCES = 2,
  GFL_EBADF = 4,
  GFL_EBUSY = 6,
  GFL_EEXIST = 11,
  GFL_EFAULT = 12,
  GFL_EINVAL = 16,
  GFL_EIO = 17,
  GFL_EISDIR = 18,
  GFL_EMFILE = 19,
  GFL_ENAMETOOLONG = 22,
  GFL_ENOENT = 25,
  GFL_ENOMEM = 28,
  GFL_ENOSPC = 29,
  GFL_ENOTDIR = 31,
  GFL_ENOTEMPTY = 32,
  GFL_ENXIO = 35,
  GFL_EPERM = 36,
  GFL_ERANGE = 38,
  GFL_EXDEV = 43,
  GFL_ERROR = -1,
};
enum : u32 { GFL_NB_TFFS_ERRORS = 44 };
extern const s16 a_gfl_TffsErrorsTranslation[GFL_NB_TFFS_ERRORS];

// ---- Command table of a file system -------------------------------------------

typedef tffs::t_SortCmp t_gfl_SortCmp;
struct t_gfl_FSCommands {
  s32 (*p_Chdir)(const t_gfl_Path*);
  s32 (*p_Close)(t_gfl_filedes_t);
  s32 (*p_Closedir)(t_gfl_DIR*);
  s32 (*p_Fclose)(t_gfl_FILE*);
  t_gfl_FILE* (*p_Fopen)(const t_gfl_Path*, const char*);
  s32 (*p_Formatvol)(const t_gfl_VolName*);
  t_gfl_size_t (*p_Fread)(void*, t_gfl_size_t, t_gfl_size_t, t_gfl_FILE*);
  s32 (*p_Fseek)(t_gfl_FILE*, t_gfl_off_t, s32);
  t_gfl_off_t (*p_Ftell)(t_gfl_FILE*);
  s32 (*p_Feof)(t_gfl_FILE*);
  s32 (*p_Fflush)(t_gfl_FILE*);
  s32 (*p_Ferror)(t_gfl_FILE*);
  t_gfl_size_t (*p_Fwrite)(const void*, t_gfl_size_t, t_gfl_size_t, t_gfl_FILE*);
  char* (*p_Getcwd)(char*, t_gfl_size_t);
  t_gfl_off_t (*p_Lseek)(t_gfl_filedes_t, t_gfl_off_t, s32);
  s32 (*p_Mkdir)(const t_gfl_Path*, t_gfl_mode_t);
  s32 (*p_Mountflash)(const t_gfl_VolName*);
  t_gfl_filedes_t (*p_Open)(const t_gfl_Path*, s32, t_gfl_mode_t*);
  t_gfl_DIR* (*p_Opendir)(const t_gfl_Path*);
  t_gfl_size_t (*p_Read)(t_gfl_filedes_t, void*, t_gfl_size_t);
  t_gfl_dirent* (*p_Readdir)(t_gfl_DIR*);
  s32 (*p_Remove)(const t_gfl_Path*);
  s32 (*p_Rename)(const t_gfl_Path*, const t_gfl_Path*);
  s32 (*p_Rmdir)(const t_gfl_Path*);
  void (*p_Rewind)(t_gfl_FILE*);
  s32 (*p_RewindDir)(t_gfl_DIR*);
  s32 (*p_Stat)(const t_gfl_Path*, t_gfl_Stat*);
  s32 (*p_Truncate)(const t_gfl_Path*, t_gfl_off_t);
  s32 (*p_Unmountflash)(const t_gfl_VolName*);
  s32 (*p_Vstat)(const t_gfl_VolName*, t_gfl_Vstat*);
  t_gfl_size_t (*p_Write)(t_gfl_filedes_t, const void*, t_gfl_size_t);
  s32 (*p_Sync)(t_gfl_filedes_t);
  s32 (*p_Ffileno)(t_gfl_FILE*);
  s32 (*p_Fsetbuf)(t_gfl_FILE*, char*);
  s32 (*p_Ftruncate)(t_gfl_filedes_t, t_gfl_off_t);
  s32 (*p_Fstat)(t_gfl_filedes_t, t_gfl_Stat*);
  s32 (*p_Chmod)(const t_gfl_Path*, t_gfl_mode_t);
  s32 (*p_Link)(const t_gfl_Path*, const t_gfl_Path*);
  s32 (*p_Access)(const t_gfl_Path*, s32);
  s32 (*p_Attribute)(const t_gfl_Path*, u32, u32*);
  t_gfl_fid_t (*p_GetFileNo)(const t_gfl_Path*);
  char* (*p_GetFileName)(t_gfl_fid_t, char*, t_gfl_size_t);
  char* (*p_GetPathName)(t_gfl_fid_t, char*, t_gfl_size_t);
  s32 (*p_SortDir)(const t_gfl_Path*, t_gfl_SortCmp);
  s32 (*p_GetQuota)(const t_gfl_Path*, u32*, u32*);
  s32 (*p_GetQuotaMinMax)(const t_gfl_Path*, t_gfl_QuotaInfo*);
  s32 (*p_MkdirMinMax)(const t_gfl_Path*, t_gfl_mode_t, u32, u32);
  s32 (*p_Vclean)(const t_gfl_VolName*);
  s32 (*p_VstatX)(const t_gfl_VolName*, t_gfl_VstatX*);
  t_gfl_filedes_t (*p_Creat)(const t_gfl_Path*, t_gfl_mode_t);
  s32 (*p_UnLink)(const t_gfl_Path*);
  s32 (*p_DisSync)(const t_gfl_VolName*);
  s32 (*p_EnSync)(const t_gfl_VolName*);
  s32 (*p_NeedRecycle)(const t_gfl_VolName*);
  s32 (*p_Errno)();
  s16 (*p_ErrnoTranslation)(s32);
};
enum : u8 { GFL_NB_FS = 1, GFL_FS_TFFS = 0, GFL_NO_FS = 0xFF };
extern t_gfl_FSCommands s_gfl_TffsCommands;
extern t_gfl_FSCommands* const a_gfl_FSCommands[GFL_NB_FS];

struct t_gfl_FSSpecificities {
  u8 v_FopenInterface;  // the file system has a stdio interface of its own
  u8 v_OpenInterface;   // ... and a descriptor interface
};
extern const t_gfl_FSSpecificities a_gfl_FSSpecificities[GFL_NB_FS];
struct t_gfl_VolCharacteristics {
  char v_Name[256];
  u8 v_UsedFS;
};
enum : u32 { GFL_NB_VOLUMES = 1 };
extern const t_gfl_VolCharacteristics a_gfl_VolCharacteristics[GFL_NB_VOLUMES];

// ---- Per-process state ------------------------------------------------------------

struct t_gfl_ProcessStruct {
  t_ProcessIdentity v_ProcessIdentity;  // 0xFFFF: free slot
  char* p_CWD;                          // 256 bytes from the kernel pools, at the first Chdir
  u8 v_UsedFS;                          // file system of the current directory, 0xFF none
  s16 v_Errno;
};
enum : u32 { GFL_NB_PROCESS_SLOTS = 30, GFL_PATH_MAX = 256 };
enum : t_ProcessIdentity { GFL_FREE_SLOT = 0xFFFF };
extern t_gfl_ProcessStruct a_gfl_ProcessStruct[GFL_NB_PROCESS_SLOTS];
extern s16 gv_TffsErrorCode;
extern char a_gfl_Root[GFL_PATH_MAX];
extern const char* p_gfl_PathAsFarAsRelativeRoot;
extern u8 v_gfl_DebugFlag1;
extern t_ProcessIdentity v_gfl_SavedProcessIdentity;
extern t_ProcessIdentity a_gfl_SavedProcessStruct[GFL_NB_PROCESS_SLOTS];

// General Defense codes (module 0xFF).
enum : u32 {
  GFL_GD_NOT_AVAILABLE = 0xFF000200,
  GFL_GD_FOPEN_RETRIES = 0xFF020200,
  GFL_GD_CHDIR_NO_SLOT = 0xFF050100,
  GFL_GD_ROUTE_VOLUME = 0xFF070100,
  GFL_GD_ROUTE_NO_CWD = 0xFF070101,
  GFL_GD_ROUTE_NO_SLOT = 0xFF070102,
  GFL_GD_VOLNAME_UNKNOWN = 0xFF070300,
  GFL_GD_VOLNAME_NO_SLOT = 0xFF070301,
  GFL_GD_FOPEN_MODE = 0xFF080200,
  GFL_GD_ERRNO_NO_SLOT = 0xFF0A0100,
  GFL_GD_TFFS_FCLOSE = 0xFF140400,
  GFL_GD_TFFS_FOPEN = 0xFF140500,
  GFL_GD_TFFS_FREAD = 0xFF140700,
  GFL_GD_TFFS_FWRITE = 0xFF140800,
  GFL_GD_TFFS_FSEEK = 0xFF143D00,
  GFL_GD_TFFS_FTELL = 0xFF144E00,
  GFL_GD_TFFS_FEOF = 0xFF144F00,
  GFL_GD_TFFS_FFLUSH = 0xFF145000,
  GFL_GD_TFFS_FERROR = 0xFF145100,
  GFL_GD_TFFS_WHENCE = 0xFF145F00,
};

// ---- Calls ---------------------------------------------------------------------------

// Every call returns what its POSIX or stdio namesake returns; a failure
// stores the translated error code in the caller's slot (gfl11_01Errno).
void gfl00_01Initialisations();
s32 gfl00_02NotAvailable(t_gfl_FILE* pp_Stream);

s32 gfl01_01IsDirWithStat(const t_gfl_Path* pp_FileName);
s32 gfl01_02IsRegWithStat(const t_gfl_Path* pp_FileName);

t_gfl_FILE* gfl02_02Fopen(const t_gfl_Path* pp_FileName, const char* pp_Mode);
s32 gfl02_01Fclose(t_gfl_FILE* pp_Stream);
t_gfl_size_t gfl02_03Fread(void* pp_Buffer, t_gfl_size_t vp_Size, t_gfl_size_t vp_Count,
                           t_gfl_FILE* pp_Stream);
t_gfl_size_t gfl02_04Fwrite(const void* pp_Buffer, t_gfl_size_t vp_Size, t_gfl_size_t vp_Count,
                            t_gfl_FILE* pp_Stream);
s32 gfl02_035Fseek(t_gfl_FILE* pp_Stream, t_gfl_off_t vp_Offset, s32 vp_Whence);
t_gfl_off_t gfl02_038Ftell(t_gfl_FILE* pp_Stream);
s32 gfl02_040Feof(t_gfl_FILE* pp_Stream);
s32 gfl02_041Fflush(t_gfl_FILE* pp_Stream);
s32 gfl02_042Fferror(t_gfl_FILE* pp_Stream);
s32 gfl02_05Fileno(t_gfl_FILE* pp_Stream);
s32 gfl02_06Setbuf(t_gfl_FILE* pp_Stream, char* pp_Buffer);
void gfl02_50Rewind(t_gfl_FILE* pp_Stream);
s32 gfl02_51RewindDir(t_gfl_DIR* pp_DirPtr);

t_gfl_filedes_t gfl03_02Open(const t_gfl_Path* pp_FileName, s32 vp_Oflag, t_gfl_mode_t* pp_Mode);
s32 gfl03_01Close(t_gfl_filedes_t vp_Fd);
t_gfl_size_t gfl03_03Read(t_gfl_filedes_t vp_Fd, void* pp_Buffer, t_gfl_size_t vp_Count);
t_gfl_off_t gfl03_035Lseek(t_gfl_filedes_t vp_Fd, t_gfl_off_t vp_Offset, s32 vp_Whence);
t_gfl_size_t gfl03_04Write(t_gfl_filedes_t vp_Fd, const void* pp_Buffer, t_gfl_size_t vp_Count);
s32 gfl03_041Sync(t_gfl_filedes_t vp_Fd);
s32 gfl03_05Ftruncate(t_gfl_filedes_t vp_Fd, t_gfl_off_t vp_Length);
s32 gfl03_06Fstat(t_gfl_filedes_t vp_Fd, t_gfl_Stat* pp_Stat);

t_gfl_DIR* gfl04_02Opendir(const t_gfl_Path* pp_DirName);
s32 gfl04_01Closedir(t_gfl_DIR* pp_DirPtr);
t_gfl_dirent* gfl04_03Readdir(t_gfl_DIR* pp_DirPtr);

s32 gfl05_01Chdir(const t_gfl_Path* pp_Path);
char* gfl05_02Getcwd(char* pp_Buff, t_gfl_size_t vp_Size);
s32 gfl05_03Mkdir(const t_gfl_Path* pp_Path, t_gfl_mode_t vp_Mode);
s32 gfl05_04Remove(const t_gfl_Path* pp_Path);
s32 gfl05_05Rename(const t_gfl_Path* pp_OldName, const t_gfl_Path* pp_NewName);
s32 gfl05_055Rmdir(const t_gfl_Path* pp_Path);
s32 gfl05_06Stat(const t_gfl_Path* pp_Path, t_gfl_Stat* pp_Stat);
s32 gfl05_07Truncate(const t_gfl_Path* pp_Path, t_gfl_off_t vp_Length);
s32 gfl05_08Chmod(const t_gfl_Path* pp_Path, t_gfl_mode_t vp_Mode);
s32 gfl05_09Link(const t_gfl_Path* pp_ExistingFile, const t_gfl_Path* pp_NewLink);
s32 gfl05_10Access(const t_gfl_Path* pp_Path, s32 vp_Amode);
s32 gfl05_11Attribute(const t_gfl_Path* pp_Path, u32 vp_Mask, u32* pp_Value);
t_gfl_fid_t gfl05_12GetFileNo(const t_gfl_Path* pp_Path);
char* gfl05_13GetFileName(t_gfl_fid_t vp_FileID, char* pp_Buff, t_gfl_size_t vp_Size);
char* gfl05_14GetPathName(t_gfl_fid_t vp_FileID, char* pp_Buff, t_gfl_size_t vp_Size);
s32 gfl05_15SortDir(const t_gfl_Path* pp_Path, t_gfl_SortCmp pp_Cmp);
s32 gfl05_16GetQuota(const t_gfl_Path* pp_Path, u32* pp_Quota, u32* pp_Free);
s32 gfl05_17GetQuotaMinMax(const t_gfl_Path* pp_Path, t_gfl_QuotaInfo* pp_Info);
s32 gfl05_18MkdirMinMax(const t_gfl_Path* pp_Path, t_gfl_mode_t vp_Mode, u32 vp_Reserved,
                        u32 vp_Quota);
t_gfl_filedes_t gfl05_19Creat(const t_gfl_Path* pp_Path, t_gfl_mode_t vp_Mode);
s32 gfl05_20UnLink(const t_gfl_Path* pp_Path);

s32 gfl06_01Formatvol(const t_gfl_VolName* pp_VolName);
s32 gfl06_02Mountflash(const t_gfl_VolName* pp_VolName);
s32 gfl06_03Unmountflash(const t_gfl_VolName* pp_VolName);
s32 gfl06_04Vstat(const t_gfl_VolName* pp_VolName, t_gfl_Vstat* pp_Vstat);
s32 gfl06_05Vclean(const t_gfl_VolName* pp_VolName);
s32 gfl06_05VstatX(const t_gfl_VolName* pp_VolName, t_gfl_VstatX* pp_VstatX);
s32 gfl06_05DisSync(const t_gfl_VolName* pp_VolName);
s32 gfl06_06EnSync(const t_gfl_VolName* pp_VolName);
s32 gfl06_09NeedRecycle(const t_gfl_VolName* pp_VolName);

// Descriptor calls over a stdio-only file system: not provided, 14.
s32 gfl09_01CloseToFclose(t_gfl_filedes_t vp_Fd);
s32 gfl09_02OpenToFopen(const t_gfl_Path* pp_FileName, s32 vp_Oflag, t_gfl_mode_t* pp_Mode);
s32 gfl09_03ReadToFread(t_gfl_filedes_t vp_Fd, void* pp_Buffer, t_gfl_size_t vp_Count);
s32 gfl09_035LseekToFseek(t_gfl_filedes_t vp_Fd, t_gfl_off_t vp_Offset, s32 vp_Whence);
s32 gfl09_04WriteToFwrite(t_gfl_filedes_t vp_Fd, const void* pp_Buffer, t_gfl_size_t vp_Count);

// Routing: the file system of a path, a volume name or a stream; 0xFF
// after a blocking report.
u8 gfl07_01RoutingWithPath(const t_gfl_Path* pp_Path);
u8 gfl07_02RoutingWithStream(const t_gfl_FILE* pp_Stream);
u8 gfl07_03RoutingWithVolName(const t_gfl_VolName* pp_VolName);

// Stores the file system's error, translated, in the caller's slot.
void gfl10_01ErrnoStorage(u8 vp_UsedFS);
s16 gfl11_01Errno();

// An absolute path for pp_Path into pp_Out (GFL_PATH_MAX bytes): relative
// paths follow the caller's current directory. Null when the caller has no
// slot; null with ENAMETOOLONG stored when the result would not fit.
const char* gfl15_01ChdirIfNecessary(const t_gfl_Path* pp_Path, u8 vp_UsedFS, char* pp_Out);
// Records the caller's current directory after a successful change to pp_Path.
void gfl15_02RecordCwd(const t_gfl_Path* pp_Path, u8 vp_UsedFS);

// Mode conversions between the generic and the flash file system's bits.
u32 gfl20_100TffsGetTffsMode(t_gfl_mode_t vp_Mode);
t_gfl_mode_t gfl20_101TffsGetGFLMode(u32 vp_Mode);
