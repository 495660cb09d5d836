// The flash file system's command table: argument and record conversions
// between the generic layer's encodings and the file system's.
#include <cstring>

#include "din3gd.h"
#include "gfl.h"
#include "rtkpool.h"

namespace {
// Generic permission bit -> the file system's, in pairs.
constexpr u32 kModeMap[][2] = {{0x002, 0x800}, {0x004, 0x400}, {0x008, 0x100}, {0x010, 0x080},
                               {0x020, 0x040}, {0x040, 0x020}, {0x080, 0x010}, {0x100, 0x008},
                               {0x200, 0x004}, {0x400, 0x002}, {0x800, 0x001}};
// Directory bit in the file system's st_mode. It has no pair in kModeMap, so only
// gfl20_101TffsGetGFLMode looks at it, and a mode going the other way carries permissions alone.
constexpr u32 kTffsDir = 0x4000;
// A generic descriptor holds the file system's identity in its top byte and that system's own
// descriptor in these low 24 bits. Open and Creat put the two together and low() takes them apart.
constexpr u32 kLow24 = 0x00FFFFFF;

int low(t_gfl_filedes_t vp_Fd) { return static_cast<int>(static_cast<u32>(vp_Fd) & kLow24); }

// Resolves a generic stream through p_FileStruct, which is used as a descriptor (Ffileno returns
// the same field). A null stream gives null, and callers must also expect null from fdopenFFS.
FILE_FFS* fileOf(const t_gfl_FILE* pp_Stream) {
  return pp_Stream ? tffs::fdopenFFS(pp_Stream->p_FileStruct, "r") : nullptr;
}

// Reports at blocking level and then yields -1, so that a table entry can report and fail in one
// return expression. The -1 reaches the caller only if the report returns.
s32 blockingFail(u32 vp_Code) {
  din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code);
  return -1;
}

// Shared by Stat and Fstat. The mode is left out on purpose of the split: it needs bit conversion,
// so each caller must set s_gfl_st_mode itself after this.
void copyStat(const struct tffs::stat& s, t_gfl_Stat* pp_Out) {
  pp_Out->v_gfl_st_ino = s.st_ino;
  pp_Out->v_gfl_st_dev = s.st_dev;
  pp_Out->v_gfl_st_rdev = s.st_rdev;
  pp_Out->v_gfl_st_nlink = s.st_nlink;
  pp_Out->v_gfl_st_uid = s.st_uid;
  pp_Out->v_gfl_st_gid = s.st_gid;
  pp_Out->v_gfl_st_size = s.st_size;
  pp_Out->s_gfl_st_atime = s.st_atime;
  pp_Out->s_gfl_st_mtime = s.st_mtime;
  pp_Out->s_gfl_st_ctime = s.st_ctime;
}
}  // namespace

// Collects the second value of each pair whose first value is set. 0xFF8 has the nine bits 0x008
// to 0x800 and becomes 0x1FF; a bit without a pair, such as 0x001, is dropped.
u32 gfl20_100TffsGetTffsMode(t_gfl_mode_t vp_Mode) {
  u32 r = 0;
  for (const auto& m : kModeMap) {
    if (vp_Mode & m[0]) r |= m[1];
  }
  return r;
}

// Walks the same pairs backwards and adds the directory flag: 0x41FF becomes GFL_S_IFDIR | 0xFF8.
// Other bits without a pair vanish, so a file type other than directory leaves no trace in the
// result.
t_gfl_mode_t gfl20_101TffsGetGFLMode(u32 vp_Mode) {
  t_gfl_mode_t r = (vp_Mode & kTffsDir) ? t_gfl_mode_t{GFL_S_IFDIR} : 0u;
  for (const auto& m : kModeMap) {
    if (vp_Mode & m[1]) r |= m[0];
  }
  return r;
}

namespace {
s32 gfl20_01TffsChdir(const t_gfl_Path* p) { return tffs::chdir(p); }
s32 gfl20_02TffsClose(t_gfl_filedes_t fd) { return tffs::closeFFS(low(fd)); }
// Ends what Opendir began. The t_gfl_DIR is released even when closing fails, so the caller must
// not use or close it again whatever the result; d must not be null.
s32 gfl20_03TffsClosedir(t_gfl_DIR* d) {
  s32 r = tffs::closedir(d->p_DirStruct);
  RtkReleaseMemory(d);
  return r;
}
// Opening, closing, reading, writing and positioning by stream are not served through this table.
// These entries raise a blocking report and return failure, while Feof, Fflush and Ferror do reach
// the file system.
s32 gfl20_04TffsFclose(t_gfl_FILE*) { return blockingFail(GFL_GD_TFFS_FCLOSE); }
t_gfl_FILE* gfl20_05TffsFopen(const t_gfl_Path*, const char*) {
  blockingFail(GFL_GD_TFFS_FOPEN);
  return nullptr;
}
s32 gfl20_06TffsFormatvol(const t_gfl_VolName* v) { return tffs::format(v); }
t_gfl_size_t gfl20_07TffsFread(void*, t_gfl_size_t, t_gfl_size_t, t_gfl_FILE*) {
  return blockingFail(GFL_GD_TFFS_FREAD);
}
s32 gfl20_075TffsFseek(t_gfl_FILE*, t_gfl_off_t, s32) { return blockingFail(GFL_GD_TFFS_FSEEK); }
t_gfl_off_t gfl20_078TffsFtell(t_gfl_FILE*) { return blockingFail(GFL_GD_TFFS_FTELL); }
// A null stream, or one whose descriptor does not resolve, counts as a system fault and is
// reported as blocking. It does not come back as an ordinary "not at end".
s32 gfl20_079TffsFeof(t_gfl_FILE* s) {
  FILE_FFS* f = fileOf(s);
  return f ? tffs::feofFFS(f) : blockingFail(GFL_GD_TFFS_FEOF);
}
s32 gfl20_080TffsFflush(t_gfl_FILE* s) {
  FILE_FFS* f = fileOf(s);
  return f ? tffs::fflushFFS(f) : blockingFail(GFL_GD_TFFS_FFLUSH);
}
s32 gfl20_081TffsFerror(t_gfl_FILE* s) {
  FILE_FFS* f = fileOf(s);
  return f ? tffs::ferrorFFS(f) : blockingFail(GFL_GD_TFFS_FERROR);
}
t_gfl_size_t gfl20_08TffsFwrite(const void*, t_gfl_size_t, t_gfl_size_t, t_gfl_FILE*) {
  return blockingFail(GFL_GD_TFFS_FWRITE);
}
char* gfl20_09TffsGetcwd(char* b, t_gfl_size_t n) { return tffs::getcwd(b, static_cast<u32>(n)); }
t_gfl_off_t gfl20_095TffsLseek(t_gfl_filedes_t fd, t_gfl_off_t o, s32 w) {
  // Only 0, 1 and 2 pass. Another value is reported as a blocking fault and never reaches
  // lseekFFS, so the file system's own error code says nothing about it.
  if (w < 0 || w > 2) return blockingFail(GFL_GD_TFFS_WHENCE);
  return tffs::lseekFFS(low(fd), o, w);
}
s32 gfl20_10TffsMkdir(const t_gfl_Path* p, t_gfl_mode_t m) {
  // The mask keeps the nine permission bits and removes 0x002 and 0x004, which would map to 0x800
  // and 0x400. Chmod, by contrast, lets those two through.
  return tffs::mkdir(p, gfl20_100TffsGetTffsMode(m & 0xFF8));
}
s32 gfl20_11TffsMountflash(const t_gfl_VolName* v) { return tffs::mount(v); }
t_gfl_filedes_t gfl20_12TffsOpen(const t_gfl_Path* p, s32 f, t_gfl_mode_t*) {
  // Generic flags are tested one by one and replaced, since the two encodings are separate; a flag
  // not tested below is silently dropped.
  u32 o = O_RDONLY_FFS;
  if (f & GFL_O_WRONLY) o |= O_WRONLY_FFS;
  if (f & GFL_O_RDWR) o |= O_RDWR_FFS;
  if (f & GFL_O_APPEND) o |= O_APPEND_FFS;
  if (f & GFL_O_CREAT) o |= O_CREAT_FFS;
  if (f & GFL_O_EXCL) o |= O_EXCL_FFS;
  if (f & GFL_O_TRUNC) o |= O_TRUNC_FFS;
  // The caller's mode plays no part: a file being created gets 0x1FF, which Stat later shows as
  // 0xFF8. Without GFL_O_CREAT the mode is 0.
  int fd = tffs::openFFS(p, o, (f & GFL_O_CREAT) ? 0x1FF : 0);
  // The shift binds tighter than the OR, so the identity lands in the top byte and fd below it.
  // This relies on fd fitting in 24 bits; a failure must stay a plain -1 and is therefore never
  // tagged.
  return fd < 0 ? -1 : (GFL_FS_TFFS << 24 | fd);
}
t_gfl_DIR* gfl20_13TffsOpendir(const t_gfl_Path* p) {
  FILE_FFS* d = tffs::opendir(p);
  if (d == nullptr) return nullptr;
  t_gfl_DIR* g = static_cast<t_gfl_DIR*>(RtkGetMemory(sizeof(t_gfl_DIR)));
  if (g == nullptr) {
    // Nobody else holds d yet, so it has to be closed here or the directory stream would stay open
    // with no owner.
    tffs::closedir(d);
    return nullptr;
  }
  g->v_UsedFS = GFL_FS_TFFS;
  g->p_DirStruct = d;
  // The name is empty until the first Readdir fills it.
  g->v_Dirent.v_gfl_d_name[0] = '\0';
  return g;
}
t_gfl_size_t gfl20_14TffsRead(t_gfl_filedes_t fd, void* b, t_gfl_size_t n) {
  return tffs::readFFS(low(fd), b, static_cast<u32>(n));
}
// The result points into the caller's t_gfl_DIR: the next Readdir overwrites it and Closedir frees
// it, so a name that is to be kept must be copied. At the end of the directory the old entry stays
// in place and null is returned.
t_gfl_dirent* gfl20_15TffsReaddir(t_gfl_DIR* d) {
  tffs::dirent* e = tffs::readdir(d->p_DirStruct);
  if (e == nullptr) return nullptr;
  // Copies the full width of the destination rather than up to the terminator, so d_name must be
  // at least that wide.
  std::memcpy(d->v_Dirent.v_gfl_d_name, e->d_name, sizeof d->v_Dirent.v_gfl_d_name);
  // A name that fills the whole field would arrive without its terminator; the last byte is given
  // up for it.
  d->v_Dirent.v_gfl_d_name[sizeof d->v_Dirent.v_gfl_d_name - 1] = '\0';
  return &d->v_Dirent;
}
s32 gfl20_16TffsRemove(const t_gfl_Path* p) { return tffs::removeFFS(p); }
s32 gfl20_17TffsRename(const t_gfl_Path* a, const t_gfl_Path* b) { return tffs::renameFFS(a, b); }
s32 gfl20_175TffsRmdir(const t_gfl_Path* p) { return tffs::rmdir(p); }
void gfl20_176TffsRewind(t_gfl_FILE*) {}
s32 gfl20_177TffsRewindDir(t_gfl_DIR* d) { return tffs::rewinddir(d->p_DirStruct) == 0 ? 0 : -1; }
s32 gfl20_18TffsStat(const t_gfl_Path* p, t_gfl_Stat* o) {
  struct tffs::stat s;
  if (tffs::stat(p, &s) != 0) return -1;
  copyStat(s, o);
  o->s_gfl_st_mode = gfl20_101TffsGetGFLMode(s.st_mode);
  return 0;
}
s32 gfl20_19TffsTruncate(const t_gfl_Path* p, t_gfl_off_t n) { return tffs::truncate(p, n); }
s32 gfl20_20TffsUnmountflash(const t_gfl_VolName* v) { return tffs::unmount(v); }
s32 gfl20_21TffsVstat(const t_gfl_VolName* v, t_gfl_Vstat* o) {
  union tffs::vstat s;
  if (tffs::vstat(v, &s) != 0) return -1;
  // The ffs member of the union is read for type 1 only. Any other type fails, and the output is
  // left untouched.
  if (s.ffs.vol_type != 1) return -1;
  // Sizes go out in bytes, as sector size times sector count, and the product has to fit in an
  // s32. VstatX gives the raw counts instead.
  o->v_TotalSize = static_cast<s32>(s.ffs.sect_size * s.ffs.num_sects);
  o->v_FreeSize = static_cast<s32>(s.ffs.sect_size * s.ffs.avail_sects);
  o->v_MaxFileSize = o->v_FreeSize;
  // The bit is ORed in, so the rest of s_Info keeps what the caller had there; the caller must
  // have initialised it.
  o->s_Info |= 1;
  return 0;
}
t_gfl_size_t gfl20_22TffsWrite(t_gfl_filedes_t fd, const void* b, t_gfl_size_t n) {
  return tffs::writeFFS(low(fd), b, static_cast<u32>(n));
}
s32 gfl20_23TffsChmod(const t_gfl_Path* p, t_gfl_mode_t m) {
  return tffs::chmod(p, gfl20_100TffsGetTffsMode(m));
}
// -1 is passed on unchanged, because low() would turn it into 0x00FFFFFF and its special meaning
// would be lost.
s32 gfl20_24TffsSync(t_gfl_filedes_t fd) { return tffs::sync(fd == -1 ? -1 : low(fd)); }
s32 gfl20_25TffsFtruncate(t_gfl_filedes_t fd, t_gfl_off_t n) { return tffs::ftruncate(low(fd), n); }
s32 gfl20_26TffsLink(const t_gfl_Path* a, const t_gfl_Path* b) { return tffs::link(a, b); }
s32 gfl20_27TffsAccess(const t_gfl_Path* p, s32 a) {
  int m = ((a & GFL_R_OK) ? FFS_PERM_READ : 0) | ((a & GFL_W_OK) ? FFS_PERM_WRITE : 0) |
          ((a & GFL_X_OK) ? FFS_PERM_SEARCH : 0);
  return tffs::access(p, m);
}
// Permission bits converted as by Stat.
s32 gfl20_28TffsFstat(t_gfl_filedes_t fd, t_gfl_Stat* o) {
  struct tffs::stat s;
  if (tffs::fstat(low(fd), &s) != 0) return -1;
  copyStat(s, o);
  o->s_gfl_st_mode = gfl20_101TffsGetGFLMode(s.st_mode);
  return 0;
}
s32 gfl20_29TffsFfileno(t_gfl_FILE* s) { return s ? s->p_FileStruct : -1; }
// Always returns 0, even when the stream does not resolve and no buffer was set.
s32 gfl20_30TffsFsetbuf(t_gfl_FILE* s, char* b) {
  FILE_FFS* f = fileOf(s);
  if (f) tffs::setbufFFS(f, b);
  return 0;
}
// Fails without a General Defense report, unlike the unserved stream calls above, so a caller may
// try it and carry on.
s32 gfl20_31TffsAttribute(const t_gfl_Path*, u32, u32*) { return -1; }
t_gfl_fid_t gfl20_32TffsGetFileNo(const t_gfl_Path*) { return 0xFFFFFFFFu; }
char* gfl20_33TffsGetFileName(t_gfl_fid_t, char*, t_gfl_size_t) { return nullptr; }
char* gfl20_34TffsGetPathName(t_gfl_fid_t, char*, t_gfl_size_t) { return nullptr; }
s32 gfl20_35TffsSortDir(const t_gfl_Path* p, t_gfl_SortCmp c) { return tffs::sortdir(p, c); }
s32 gfl20_36TffsGetQuota(const t_gfl_Path*, u32*, u32*) { return -1; }
s32 gfl20_37TffsGetQuotaMinMax(const t_gfl_Path*, t_gfl_QuotaInfo*) { return -1; }
s32 gfl20_38TffsMkdirMinMax(const t_gfl_Path* p, t_gfl_mode_t m, u32 r, u32 q) {
  return tffs::mkdir_min_max(p, m & 0xFFFF, r, q);
}
s32 gfl20_39TffsVclean(const t_gfl_VolName* v) { return tffs::vclean(v); }
s32 gfl20_40TffsVstatX(const t_gfl_VolName* v, t_gfl_VstatX* o) {
  union tffs::vstat s;
  if (tffs::vstat(v, &s) != 0) return -1;
  if (s.ffs.vol_type != 1) return -1;
  o->v_SectSize = s.ffs.sect_size;
  o->v_NumSects = s.ffs.num_sects;
  o->v_UsedSects = s.ffs.used_sects;
  o->v_AvailSects = s.ffs.avail_sects;
  o->v_Sects2Recycle = s.ffs.sects_2recycle;
  o->v_WearCount = s.ffs.wear_count;
  return 0;
}
t_gfl_filedes_t gfl20_41TffsCreat(const t_gfl_Path* p, t_gfl_mode_t m) {
  int fd = tffs::creatFFS(p, m & 0xFFFF);
  return fd < 0 ? -1 : (GFL_FS_TFFS << 24 | fd);
}
s32 gfl20_42TffsUnLink(const t_gfl_Path* p) { return tffs::unlink(p); }
s32 gfl20_24TffsDisSync(const t_gfl_VolName* v) { return tffs::disable_sync(v); }
s32 gfl20_25TffsEnSync(const t_gfl_VolName* v) { return tffs::enable_sync(v); }
s32 gfl20_43TffsNeedRecycle(const t_gfl_VolName* v) { return tffs::need_recycle(v); }
s32 gfl20_98TffsErrno() { return tffs::errnoFFS(); }
s16 gfl20_99TffsErrnoTranslation(s32 e) {
  // The range test guards the table read on both sides: -2 or a code past the end gives GFL_ERROR,
  // while an inside code is looked up, as 2 giving 25.
  return (e < 0 || e >= static_cast<s32>(GFL_NB_TFFS_ERRORS)) ? s16{GFL_ERROR} : a_gfl_TffsErrorsTranslation[e];
}
}  // namespace

// Initialised by position, so the order is that of the fields in t_gfl_FSCommands and not that of
// the numbers in the names: Sync (24) directly follows Write (22). Swapping two entries with the
// same signature, such as Chdir and Remove, would still compile and route calls wrongly.
t_gfl_FSCommands s_gfl_TffsCommands = {
    gfl20_01TffsChdir, gfl20_02TffsClose, gfl20_03TffsClosedir, gfl20_04TffsFclose,
    gfl20_05TffsFopen, gfl20_06TffsFormatvol, gfl20_07TffsFread, gfl20_075TffsFseek,
    gfl20_078TffsFtell, gfl20_079TffsFeof, gfl20_080TffsFflush, gfl20_081TffsFerror,
    gfl20_08TffsFwrite, gfl20_09TffsGetcwd, gfl20_095TffsLseek, gfl20_10TffsMkdir,
    gfl20_11TffsMountflash, gfl20_12TffsOpen, gfl20_13TffsOpendir, gfl20_14TffsRead,
    gfl20_15TffsReaddir, gfl20_16TffsRemove, gfl20_17TffsRename, gfl20_175TffsRmdir,
    gfl20_176TffsRewind, gfl20_177TffsRewindDir, gfl20_18TffsStat, gfl20_19TffsTruncate,
    gfl20_20TffsUnmountflash, gfl20_21TffsVstat, gfl20_22TffsWrite, gfl20_24TffsSync,
    gfl20_29TffsFfileno, gfl20_30TffsFsetbuf, gfl20_25TffsFtruncate, gfl20_28TffsFstat,
    gfl20_23TffsChmod, gfl20_26TffsLink, gfl20_27TffsAccess, gfl20_31TffsAttribute,
    gfl20_32TffsGetFileNo, gfl20_33TffsGetFileName, gfl20_34TffsGetPathName, gfl20_35TffsSortDir,
    gfl20_36TffsGetQuota, gfl20_37TffsGetQuotaMinMax, gfl20_38TffsMkdirMinMax, gfl20_39TffsVclean,
    gfl20_40TffsVstatX, gfl20_41TffsCreat, gfl20_42TffsUnLink, gfl20_24TffsDisSync,
    gfl20_25TffsEnSync, gfl20_43TffsNeedRecycle, gfl20_98TffsErrno, gfl20_99TffsErrnoTranslation,
};
