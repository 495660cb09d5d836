// Entry points of the generic file layer: route, make the path absolute,
// call the file system's slot, store the error of a failure.
#include <cstring>

#include "din3gd.h"
#include "gfl.h"
#include "rtkpool.h"

namespace {
// Carries out the layer's public calls through a few templates that share one pattern: find the
// file system, run one entry of its command table and, when the result equals the failure value,
// store the translated error in the caller's slot. Paths and volume names are routed through the
// process slots, while streams, directory handles and descriptors carry their file system with
// them. Where a file system lacks the stdio interface, opening, closing, reading, writing and
// positioning a stream run over its descriptor calls, with a small allocated record holding the
// descriptor.
const t_gfl_FSCommands* fsOf(u8 vp_FS) { return a_gfl_FSCommands[vp_FS]; }

bool hasStdio(u8 vp_FS) { return a_gfl_FSSpecificities[vp_FS].v_FopenInterface != 0; }

// Path call: vp_Fail is both what a failure returns and how it is seen.
template <class R, class F>
R pathCall(const t_gfl_Path* pp_Path, R vp_Fail, F fn) {
  // Routing has to come first: it makes sure of the process slot that gfl15_01ChdirIfNecessary and
  // gfl10_01ErrnoStorage look up afterwards.
  u8 vl_FS = gfl07_01RoutingWithPath(pp_Path);
  if (vl_FS == GFL_NO_FS) return vp_Fail;
  // Lives on this call's stack, so the path handed to fn is valid only until pathCall returns.
  char a_Abs[GFL_PATH_MAX];
  const char* pl_Abs = gfl15_01ChdirIfNecessary(pp_Path, vl_FS, a_Abs);
  // The file system has not been asked to do the operation yet, so its error is not fetched; a
  // path that is too long has already been stored as GFL_ENAMETOOLONG.
  if (pl_Abs == nullptr) return vp_Fail;
  R r = fn(fsOf(vl_FS), pl_Abs);
  // Only a failure writes the slot. After a success the error of an earlier call is still there,
  // so callers must look at the result first.
  if (r == vp_Fail) gfl10_01ErrnoStorage(vl_FS);
  return r;
}

template <class R, class F>
R volCall(const t_gfl_VolName* pp_VolName, R vp_Fail, F fn) {
  // The whole name is matched, so "app" is accepted and "/app" is not. This routing also takes a
  // slot, which the error storage below needs.
  u8 vl_FS = gfl07_03RoutingWithVolName(pp_VolName);
  if (vl_FS == GFL_NO_FS) return vp_Fail;
  R r = fn(fsOf(vl_FS));
  if (r == vp_Fail) gfl10_01ErrnoStorage(vl_FS);
  return r;
}

template <class R, class F>
R streamCall(u8 vp_FS, R vp_Fail, F fn) {
  // A null stream arrives here as GFL_NO_FS, so that value must stay at or above GFL_NB_FS. No
  // slot is claimed on this way: for a process that has none, gfl10_01ErrnoStorage raises a
  // blocking report and stores nothing.
  if (vp_FS >= GFL_NB_FS) return vp_Fail;
  R r = fn(fsOf(vp_FS));
  if (r == vp_Fail) gfl10_01ErrnoStorage(vp_FS);
  return r;
}

// The top byte of a descriptor is its file system index: 0x00000005 gives 0, while -1 gives 255,
// which the range test in fdCall is there to stop.
u8 fdFS(t_gfl_filedes_t vp_Fd) { return static_cast<u8>(static_cast<u32>(vp_Fd) >> 24); }

// Descriptor calls; a file system without descriptors answers 14.
template <class R, class F>
R fdCall(t_gfl_filedes_t vp_Fd, F fn) {
  u8 vl_FS = fdFS(vp_Fd);
  if (vl_FS >= GFL_NB_FS) return -1;
  if (a_gfl_FSSpecificities[vl_FS].v_OpenInterface == 0) return 14;
  R r = fn(fsOf(vl_FS));
  // Only -1 counts as a failure; 0 is an ordinary result, for instance a position at the start of
  // a file.
  if (r == -1) gfl10_01ErrnoStorage(vl_FS);
  return r;
}

// Routing of the calls that follow the caller's current file system.
constexpr const char* kRelative = "relative path";

// ---- stdio emulation over descriptors ----
s32 gfl08_02ModeFlags(const char* pp_Mode) {
  if (pp_Mode == nullptr) return -1;
  // The first character is tested before the second is read, so an empty mode is not read past its
  // end. The plus counts only directly after the letter.
  bool vl_Plus = pp_Mode[0] != '\0' && pp_Mode[1] == '+';
  switch (pp_Mode[0]) {
    case 'r': return vl_Plus ? GFL_O_RDWR : GFL_O_RDONLY;
    case 'w': return vl_Plus ? 0x68 : 0x2A;
    case 'a': return vl_Plus ? 0x4C : 0x0E;
    default: return -1;
  }
}

t_gfl_FILE* gfl08_02FopenToOpen(u8 vp_FS, const char* pp_Abs, const char* pp_Mode) {
  s32 vl_Flags = gfl08_02ModeFlags(pp_Mode);
  // A null mode or an unknown first letter ends here, before the file system is touched, so a bad
  // mode cannot create or empty a file.
  if (vl_Flags < 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GFL_GD_FOPEN_MODE);
    return nullptr;
  }
  // p_Open takes the mode by pointer, so the zero needs a variable of its own.
  t_gfl_mode_t vl_Mode = 0;
  t_gfl_filedes_t fd = fsOf(vp_FS)->p_Open(pp_Abs, vl_Flags, &vl_Mode);
  if (fd < 0) {
    gfl10_01ErrnoStorage(vp_FS);
    return nullptr;
  }
  t_gfl_FILE* f = static_cast<t_gfl_FILE*>(RtkGetMemory(sizeof(t_gfl_FILE)));
  if (f == nullptr) {
    // Without a record nobody would hold the descriptor, so it is closed again before giving up.
    fsOf(vp_FS)->p_Close(fd);
    return nullptr;
  }
  *f = {};
  // gfl07_02RoutingWithStream reads this mark on later calls. It comes from the descriptor's own
  // top byte, so stream and descriptor name the same file system.
  f->v_UsedFS = fdFS(fd);
  f->p_FileStruct = fd;
  return f;
}
}  // namespace

s32 gfl01_01IsDirWithStat(const t_gfl_Path* pp_FileName) {
  t_gfl_Stat s;
  // Three answers are possible, so callers must compare with 1: the -1 of a failed stat would also
  // pass a plain non-zero test.
  if (gfl05_06Stat(pp_FileName, &s) != 0) return -1;
  return (s.s_gfl_st_mode & GFL_S_IFDIR) ? 1 : 0;
}

s32 gfl01_02IsRegWithStat(const t_gfl_Path* pp_FileName) {
  t_gfl_Stat s;
  if (gfl05_06Stat(pp_FileName, &s) != 0) return -1;
  // Whatever lacks the directory bit counts as a regular file.
  return (s.s_gfl_st_mode & GFL_S_IFDIR) ? 0 : 1;
}

// ---- streams ----

t_gfl_FILE* gfl02_02Fopen(const t_gfl_Path* pp_FileName, const char* pp_Mode) {
  u8 vl_FS = gfl07_01RoutingWithPath(pp_FileName);
  if (vl_FS == GFL_NO_FS) return nullptr;
  char a_Abs[GFL_PATH_MAX];
  const char* pl_Abs = gfl15_01ChdirIfNecessary(pp_FileName, vl_FS, a_Abs);
  if (pl_Abs == nullptr) return nullptr;
  // Written out instead of using pathCall, because the emulated open stores its own error. It also
  // returns null for a bad mode or a failed allocation, where there is no new file system error to
  // fetch.
  if (hasStdio(vl_FS)) {
    t_gfl_FILE* f = fsOf(vl_FS)->p_Fopen(pl_Abs, pp_Mode);
    if (f == nullptr) gfl10_01ErrnoStorage(vl_FS);
    return f;
  }
  return gfl08_02FopenToOpen(vl_FS, pl_Abs, pp_Mode);
}

s32 gfl02_01Fclose(t_gfl_FILE* pp_Stream) {
  u8 vl_FS = gfl07_02RoutingWithStream(pp_Stream);
  if (vl_FS >= GFL_NB_FS) return -1;
  // A stream made by p_Fopen goes back to p_Fclose; only the record allocated by
  // gfl08_02FopenToOpen is released below.
  if (hasStdio(vl_FS)) return streamCall(vl_FS, -1, [&](auto c) { return c->p_Fclose(pp_Stream); });
  s32 r = fsOf(vl_FS)->p_Close(pp_Stream->p_FileStruct);
  if (r == -1) gfl10_01ErrnoStorage(vl_FS);
  // Released even when closing failed, and only after the descriptor was read from it. The stream
  // pointer must not be used again, whatever the result.
  RtkReleaseMemory(pp_Stream);
  return r == -1 ? -1 : 0;
}

t_gfl_size_t gfl02_03Fread(void* pp_Buffer, t_gfl_size_t vp_Size, t_gfl_size_t vp_Count,
                           t_gfl_FILE* pp_Stream) {
  u8 vl_FS = gfl07_02RoutingWithStream(pp_Stream);
  return streamCall(vl_FS, -1, [&](const t_gfl_FSCommands* c) {
    if (hasStdio(vl_FS)) return c->p_Fread(pp_Buffer, vp_Size, vp_Count, pp_Stream);
    // The descriptor call counts bytes, so 16 items of 4 bytes ask for 64 in a single read.
    return c->p_Read(pp_Stream->p_FileStruct, pp_Buffer, vp_Size * vp_Count);
  });
}

t_gfl_size_t gfl02_04Fwrite(const void* pp_Buffer, t_gfl_size_t vp_Size, t_gfl_size_t vp_Count,
                            t_gfl_FILE* pp_Stream) {
  u8 vl_FS = gfl07_02RoutingWithStream(pp_Stream);
  return streamCall(vl_FS, -1, [&](const t_gfl_FSCommands* c) {
    if (hasStdio(vl_FS)) return c->p_Fwrite(pp_Buffer, vp_Size, vp_Count, pp_Stream);
    return c->p_Write(pp_Stream->p_FileStruct, pp_Buffer, vp_Size * vp_Count);
  });
}

s32 gfl02_035Fseek(t_gfl_FILE* pp_Stream, t_gfl_off_t vp_Offset, s32 vp_Whence) {
  u8 vl_FS = gfl07_02RoutingWithStream(pp_Stream);
  return streamCall(vl_FS, -1, [&](const t_gfl_FSCommands* c) {
    if (hasStdio(vl_FS)) return c->p_Fseek(pp_Stream, vp_Offset, vp_Whence);
    // p_Lseek answers with a position and a stream seek with 0, so a successful move to 100 has to
    // be turned into 0.
    return c->p_Lseek(pp_Stream->p_FileStruct, vp_Offset, vp_Whence) == -1 ? -1 : 0;
  });
}

t_gfl_off_t gfl02_038Ftell(t_gfl_FILE* pp_Stream) {
  u8 vl_FS = gfl07_02RoutingWithStream(pp_Stream);
  return streamCall(vl_FS, -1, [&](const t_gfl_FSCommands* c) {
    if (hasStdio(vl_FS)) return c->p_Ftell(pp_Stream);
    // Moving by 0 from the current position, whence 1, yields the position without changing it.
    return c->p_Lseek(pp_Stream->p_FileStruct, 0, 1);
  });
}

s32 gfl02_040Feof(t_gfl_FILE* pp_Stream) {
  // From here to gfl02_06Setbuf there is no hasStdio test: the call goes straight to the command
  // table. A file system without stdio therefore still needs callable entries in these places.
  return streamCall(gfl07_02RoutingWithStream(pp_Stream), -1,
                    [&](const t_gfl_FSCommands* c) { return c->p_Feof(pp_Stream); });
}
s32 gfl02_041Fflush(t_gfl_FILE* pp_Stream) {
  return streamCall(gfl07_02RoutingWithStream(pp_Stream), -1,
                    [&](const t_gfl_FSCommands* c) { return c->p_Fflush(pp_Stream); });
}
s32 gfl02_042Fferror(t_gfl_FILE* pp_Stream) {
  return streamCall(gfl07_02RoutingWithStream(pp_Stream), -1,
                    [&](const t_gfl_FSCommands* c) { return c->p_Ferror(pp_Stream); });
}
s32 gfl02_05Fileno(t_gfl_FILE* pp_Stream) {
  return streamCall(gfl07_02RoutingWithStream(pp_Stream), -1,
                    [&](const t_gfl_FSCommands* c) { return c->p_Ffileno(pp_Stream); });
}
s32 gfl02_06Setbuf(t_gfl_FILE* pp_Stream, char* pp_Buffer) {
  return streamCall(gfl07_02RoutingWithStream(pp_Stream), -1,
                    [&](const t_gfl_FSCommands* c) { return c->p_Fsetbuf(pp_Stream, pp_Buffer); });
}
void gfl02_50Rewind(t_gfl_FILE* pp_Stream) {
  u8 vl_FS = gfl07_02RoutingWithStream(pp_Stream);
  if (vl_FS < GFL_NB_FS && hasStdio(vl_FS)) fsOf(vl_FS)->p_Rewind(pp_Stream);
}
s32 gfl02_51RewindDir(t_gfl_DIR* pp_DirPtr) {
  // The file system index is read from the handle before streamCall can test anything, so null has
  // to stop here.
  if (pp_DirPtr == nullptr) return -1;
  return streamCall(pp_DirPtr->v_UsedFS, -1,
                    [&](const t_gfl_FSCommands* c) { return c->p_RewindDir(pp_DirPtr); });
}

// ---- descriptors ----

t_gfl_filedes_t gfl03_02Open(const t_gfl_Path* pp_FileName, s32 vp_Oflag, t_gfl_mode_t* pp_Mode) {
  // The failure value also fixes the template's result type, and any descriptor other than -1 is
  // handed back unchanged.
  return pathCall(pp_FileName, -1, [&](const t_gfl_FSCommands* c, const char* p) {
    return c->p_Open(p, vp_Oflag, pp_Mode);
  });
}
s32 gfl03_01Close(t_gfl_filedes_t vp_Fd) {
  // The result type is named because no argument of fdCall carries it, unlike in pathCall, where
  // the failure value does.
  return fdCall<s32>(vp_Fd, [&](const t_gfl_FSCommands* c) { return c->p_Close(vp_Fd); });
}
t_gfl_size_t gfl03_03Read(t_gfl_filedes_t vp_Fd, void* pp_Buffer, t_gfl_size_t vp_Count) {
  return fdCall<t_gfl_size_t>(vp_Fd,
                              [&](const t_gfl_FSCommands* c) { return c->p_Read(vp_Fd, pp_Buffer, vp_Count); });
}
t_gfl_off_t gfl03_035Lseek(t_gfl_filedes_t vp_Fd, t_gfl_off_t vp_Offset, s32 vp_Whence) {
  return fdCall<t_gfl_off_t>(
      vp_Fd, [&](const t_gfl_FSCommands* c) { return c->p_Lseek(vp_Fd, vp_Offset, vp_Whence); });
}
t_gfl_size_t gfl03_04Write(t_gfl_filedes_t vp_Fd, const void* pp_Buffer, t_gfl_size_t vp_Count) {
  return fdCall<t_gfl_size_t>(
      vp_Fd, [&](const t_gfl_FSCommands* c) { return c->p_Write(vp_Fd, pp_Buffer, vp_Count); });
}
s32 gfl03_041Sync(t_gfl_filedes_t vp_Fd) {
  return fdCall<s32>(vp_Fd, [&](const t_gfl_FSCommands* c) { return c->p_Sync(vp_Fd); });
}
s32 gfl03_05Ftruncate(t_gfl_filedes_t vp_Fd, t_gfl_off_t vp_Length) {
  return fdCall<s32>(vp_Fd, [&](const t_gfl_FSCommands* c) { return c->p_Ftruncate(vp_Fd, vp_Length); });
}
s32 gfl03_06Fstat(t_gfl_filedes_t vp_Fd, t_gfl_Stat* pp_Stat) {
  return fdCall<s32>(vp_Fd, [&](const t_gfl_FSCommands* c) { return c->p_Fstat(vp_Fd, pp_Stat); });
}

// ---- directory streams ----

t_gfl_DIR* gfl04_02Opendir(const t_gfl_Path* pp_DirName) {
  // The cast is needed: a bare nullptr would make the result type nullptr_t instead of a directory
  // pointer.
  return pathCall(pp_DirName, static_cast<t_gfl_DIR*>(nullptr),
                  [&](const t_gfl_FSCommands* c, const char* p) { return c->p_Opendir(p); });
}
s32 gfl04_01Closedir(t_gfl_DIR* pp_DirPtr) {
  if (pp_DirPtr == nullptr) return -1;
  return streamCall(pp_DirPtr->v_UsedFS, -1,
                    [&](const t_gfl_FSCommands* c) { return c->p_Closedir(pp_DirPtr); });
}
t_gfl_dirent* gfl04_03Readdir(t_gfl_DIR* pp_DirPtr) {
  if (pp_DirPtr == nullptr || pp_DirPtr->v_UsedFS >= GFL_NB_FS) return nullptr;
  // Goes round streamCall, so a null result stores no error and the slot keeps the one it had.
  return fsOf(pp_DirPtr->v_UsedFS)->p_Readdir(pp_DirPtr);
}

// ---- paths ----

s32 gfl05_01Chdir(const t_gfl_Path* pp_Path) {
  u8 vl_FS = gfl07_01RoutingWithPath(pp_Path);
  if (vl_FS == GFL_NO_FS) return -1;
  char a_Abs[GFL_PATH_MAX];
  const char* pl_Abs = gfl15_01ChdirIfNecessary(pp_Path, vl_FS, a_Abs);
  if (pl_Abs == nullptr) return -1;
  // Any non-zero result counts as a refusal here, where pathCall would react to the one failure
  // value only.
  if (fsOf(vl_FS)->p_Chdir(pl_Abs) != 0) {
    gfl10_01ErrnoStorage(vl_FS);
    return -1;
  }
  // Comes after the file system has accepted the directory, or later relative paths would start
  // from a refused one. It gets the text as given because it does the joining itself: from "/app",
  // "dir" is recorded as "/app/dir".
  gfl15_02RecordCwd(pp_Path, vl_FS);
  return 0;
}

char* gfl05_02Getcwd(char* pp_Buff, t_gfl_size_t vp_Size) {
  // Any text without a leading slash would do. It sends routing to the caller's slot, so the
  // result is null until a directory change has been recorded.
  u8 vl_FS = gfl07_01RoutingWithPath(kRelative);
  if (vl_FS == GFL_NO_FS) return nullptr;
  char* r = fsOf(vl_FS)->p_Getcwd(pp_Buff, vp_Size);
  if (r == nullptr) gfl10_01ErrnoStorage(vl_FS);
  return r;
}

s32 gfl05_03Mkdir(const t_gfl_Path* pp_Path, t_gfl_mode_t vp_Mode) {
  return pathCall(pp_Path, -1, [&](const t_gfl_FSCommands* c, const char* p) { return c->p_Mkdir(p, vp_Mode); });
}
s32 gfl05_04Remove(const t_gfl_Path* pp_Path) {
  return pathCall(pp_Path, -1, [&](const t_gfl_FSCommands* c, const char* p) { return c->p_Remove(p); });
}
s32 gfl05_05Rename(const t_gfl_Path* pp_OldName, const t_gfl_Path* pp_NewName) {
  // A second buffer is needed because p already points into the one inside pathCall, and both
  // names must exist during the rename.
  char a_New[GFL_PATH_MAX];
  return pathCall(pp_OldName, -1, [&](const t_gfl_FSCommands* c, const char* p) {
    // The slot made sure of while routing the old name serves here too, so a relative new name
    // starts from the same current directory.
    const char* n = gfl15_01ChdirIfNecessary(pp_NewName, GFL_FS_TFFS, a_New);
    return n == nullptr ? -1 : c->p_Rename(p, n);
  });
}
s32 gfl05_055Rmdir(const t_gfl_Path* pp_Path) {
  return pathCall(pp_Path, -1, [&](const t_gfl_FSCommands* c, const char* p) { return c->p_Rmdir(p); });
}
s32 gfl05_06Stat(const t_gfl_Path* pp_Path, t_gfl_Stat* pp_Stat) {
  return pathCall(pp_Path, -1, [&](const t_gfl_FSCommands* c, const char* p) { return c->p_Stat(p, pp_Stat); });
}
s32 gfl05_07Truncate(const t_gfl_Path* pp_Path, t_gfl_off_t vp_Length) {
  return pathCall(pp_Path, -1,
                  [&](const t_gfl_FSCommands* c, const char* p) { return c->p_Truncate(p, vp_Length); });
}
s32 gfl05_08Chmod(const t_gfl_Path* pp_Path, t_gfl_mode_t vp_Mode) {
  return pathCall(pp_Path, -1, [&](const t_gfl_FSCommands* c, const char* p) { return c->p_Chmod(p, vp_Mode); });
}
s32 gfl05_09Link(const t_gfl_Path* pp_ExistingFile, const t_gfl_Path* pp_NewLink) {
  return pathCall(pp_ExistingFile, -1,
                  [&](const t_gfl_FSCommands* c, const char* p) { return c->p_Link(p, pp_NewLink); });
}
s32 gfl05_10Access(const t_gfl_Path* pp_Path, s32 vp_Amode) {
  return pathCall(pp_Path, -1, [&](const t_gfl_FSCommands* c, const char* p) { return c->p_Access(p, vp_Amode); });
}
s32 gfl05_11Attribute(const t_gfl_Path* pp_Path, u32 vp_Mask, u32* pp_Value) {
  return pathCall(pp_Path, -1, [&](const t_gfl_FSCommands* c, const char* p) {
    return c->p_Attribute(p, vp_Mask, pp_Value);
  });
}
t_gfl_fid_t gfl05_12GetFileNo(const t_gfl_Path* pp_Path) {
  // File numbers are unsigned, so failure is the value with all bits set. The u suffix keeps the
  // deduced type unsigned as well.
  return pathCall(pp_Path, 0xFFFFFFFFu, [&](const t_gfl_FSCommands* c, const char* p) { return c->p_GetFileNo(p); });
}
char* gfl05_13GetFileName(t_gfl_fid_t vp_FileID, char* pp_Buff, t_gfl_size_t vp_Size) {
  // A file number names no volume, so the caller's current file system is asked; without a
  // recorded directory the answer is null.
  u8 vl_FS = gfl07_01RoutingWithPath(kRelative);
  if (vl_FS == GFL_NO_FS) return nullptr;
  char* r = fsOf(vl_FS)->p_GetFileName(vp_FileID, pp_Buff, vp_Size);
  if (r == nullptr) gfl10_01ErrnoStorage(vl_FS);
  return r;
}
char* gfl05_14GetPathName(t_gfl_fid_t vp_FileID, char* pp_Buff, t_gfl_size_t vp_Size) {
  u8 vl_FS = gfl07_01RoutingWithPath(kRelative);
  if (vl_FS == GFL_NO_FS) return nullptr;
  char* r = fsOf(vl_FS)->p_GetPathName(vp_FileID, pp_Buff, vp_Size);
  if (r == nullptr) gfl10_01ErrnoStorage(vl_FS);
  return r;
}
s32 gfl05_15SortDir(const t_gfl_Path* pp_Path, t_gfl_SortCmp pp_Cmp) {
  return pathCall(pp_Path, -1, [&](const t_gfl_FSCommands* c, const char* p) { return c->p_SortDir(p, pp_Cmp); });
}
s32 gfl05_16GetQuota(const t_gfl_Path* pp_Path, u32* pp_Quota, u32* pp_Free) {
  // When routing or path building fails, the file system is not reached and both outputs keep
  // their old contents, so check the result before reading them.
  return pathCall(pp_Path, -1,
                  [&](const t_gfl_FSCommands* c, const char* p) { return c->p_GetQuota(p, pp_Quota, pp_Free); });
}
s32 gfl05_17GetQuotaMinMax(const t_gfl_Path* pp_Path, t_gfl_QuotaInfo* pp_Info) {
  return pathCall(pp_Path, -1,
                  [&](const t_gfl_FSCommands* c, const char* p) { return c->p_GetQuotaMinMax(p, pp_Info); });
}
s32 gfl05_18MkdirMinMax(const t_gfl_Path* pp_Path, t_gfl_mode_t vp_Mode, u32 vp_Reserved, u32 vp_Quota) {
  return pathCall(pp_Path, -1, [&](const t_gfl_FSCommands* c, const char* p) {
    // The reserved size goes before the quota. Both are u32, so swapped arguments would compile
    // without a warning.
    return c->p_MkdirMinMax(p, vp_Mode, vp_Reserved, vp_Quota);
  });
}
t_gfl_filedes_t gfl05_19Creat(const t_gfl_Path* pp_Path, t_gfl_mode_t vp_Mode) {
  return pathCall(pp_Path, -1, [&](const t_gfl_FSCommands* c, const char* p) { return c->p_Creat(p, vp_Mode); });
}
s32 gfl05_20UnLink(const t_gfl_Path* pp_Path) {
  return pathCall(pp_Path, -1, [&](const t_gfl_FSCommands* c, const char* p) { return c->p_UnLink(p); });
}

// ---- volumes ----

s32 gfl06_01Formatvol(const t_gfl_VolName* pp_VolName) {
  // The name is used twice: volCall matches it to choose the file system, which then receives it
  // unchanged.
  return volCall(pp_VolName, -1, [&](const t_gfl_FSCommands* c) { return c->p_Formatvol(pp_VolName); });
}
s32 gfl06_02Mountflash(const t_gfl_VolName* pp_VolName) {
  return volCall(pp_VolName, -1, [&](const t_gfl_FSCommands* c) { return c->p_Mountflash(pp_VolName); });
}
s32 gfl06_03Unmountflash(const t_gfl_VolName* pp_VolName) {
  return volCall(pp_VolName, -1, [&](const t_gfl_FSCommands* c) { return c->p_Unmountflash(pp_VolName); });
}
s32 gfl06_04Vstat(const t_gfl_VolName* pp_VolName, t_gfl_Vstat* pp_Vstat) {
  // For an unknown volume name the structure is not written, as the call ends in routing.
  return volCall(pp_VolName, -1, [&](const t_gfl_FSCommands* c) { return c->p_Vstat(pp_VolName, pp_Vstat); });
}
s32 gfl06_05Vclean(const t_gfl_VolName* pp_VolName) {
  return volCall(pp_VolName, -1, [&](const t_gfl_FSCommands* c) { return c->p_Vclean(pp_VolName); });
}
s32 gfl06_05VstatX(const t_gfl_VolName* pp_VolName, t_gfl_VstatX* pp_VstatX) {
  return volCall(pp_VolName, -1, [&](const t_gfl_FSCommands* c) { return c->p_VstatX(pp_VolName, pp_VstatX); });
}
s32 gfl06_05DisSync(const t_gfl_VolName* pp_VolName) {
  return volCall(pp_VolName, -1, [&](const t_gfl_FSCommands* c) { return c->p_DisSync(pp_VolName); });
}
s32 gfl06_06EnSync(const t_gfl_VolName* pp_VolName) {
  return volCall(pp_VolName, -1, [&](const t_gfl_FSCommands* c) { return c->p_EnSync(pp_VolName); });
}
s32 gfl06_09NeedRecycle(const t_gfl_VolName* pp_VolName) {
  // Any answer other than -1 is passed on as the file system gave it, without being reduced to 0
  // or 1.
  return volCall(pp_VolName, -1, [&](const t_gfl_FSCommands* c) { return c->p_NeedRecycle(pp_VolName); });
}

// The reverse emulation is not provided.
s32 gfl09_01CloseToFclose(t_gfl_filedes_t) { return 14; }
// The same 14 that fdCall answers for a file system without descriptors. The arguments are
// ignored, and no slot or stored error is touched.
s32 gfl09_02OpenToFopen(const t_gfl_Path*, s32, t_gfl_mode_t*) { return 14; }
s32 gfl09_03ReadToFread(t_gfl_filedes_t, void*, t_gfl_size_t) { return 14; }
s32 gfl09_035LseekToFseek(t_gfl_filedes_t, t_gfl_off_t, s32) { return 14; }
s32 gfl09_04WriteToFwrite(t_gfl_filedes_t, const void*, t_gfl_size_t) { return 14; }
