// Plain wrappers (0 or 21) and traced operations (the file layer's error
// number) over the generic file layer.
#include <cstring>

#include "tfsapp.h"

namespace {
constexpr s32 kFail = TFS_ERROR_ANY;

s32 ok(bool vp_Ok) { return vp_Ok ? 0 : kFail; }

// The caller's last error, or -1 when the failure stored none.
s32 lastError() {
  // A failure must not look like success: 0 here would be passed on as the result, so it becomes
  // -1.
  s16 e = gfl11_01Errno();
  return e == 0 ? -1 : e;
}

// Traces a failure and returns its number, which lastError keeps from being 0. That is why the
// functions below can return it directly as their failure result.
s32 traced(const char* pp_Op, const char* pp_Name) {
  s32 e = lastError();
  TFS_trace("%s(%s): %s\n", pp_Op, pp_Name ? pp_Name : "", TFFSErrorString(e));
  return e;
}

// The next entry whose name fits a directory-entry record; null at the end.
t_gfl_dirent* nextFitting(t_gfl_DIR* pp_Dir) {
  for (;;) {
    t_gfl_dirent* e = gfl04_03Readdir(pp_Dir);
    // Longer names are passed over silently. This length check is what the unchecked strcpy calls
    // in TFFS_Readdir and TFFSReadDir rely on.
    if (e == nullptr || std::strlen(e->v_gfl_d_name) < TFS_ENTRY_NAME) return e;
  }
}
}  // namespace

// ---- Layer 1 ----

s32 TFFS_Opendir(t_gfl_DIR** pp_Dir, const char* pp_Path) {
  *pp_Dir = gfl04_02Opendir(pp_Path);
  return ok(*pp_Dir != nullptr);
}
s32 TFFS_Closedir(t_gfl_DIR** pp_Dir) {
  // A null handle fails without reaching the file layer. The handle is cleared even when the close
  // fails, so a second close gives 21 and does not touch the old object.
  s32 r = ok(*pp_Dir != nullptr && gfl04_01Closedir(*pp_Dir) == 0);
  *pp_Dir = nullptr;
  return r;
}
s32 TFFS_Readdir(t_gfl_DIR** pp_Dir, DIR_ENTRY* pp_Entry) {
  t_gfl_dirent* e = nextFitting(*pp_Dir);
  // The end of the directory and a read error look the same to the caller: an empty name and 21.
  if (e == nullptr) {
    pp_Entry->name[0] = '\0';
    return kFail;
  }
  std::strcpy(pp_Entry->name, e->v_gfl_d_name);
  return 0;
}
s32 TFFS_RewindDir(t_gfl_DIR** pp_Dir) { return ok(gfl02_51RewindDir(*pp_Dir) == 0); }
s32 TFFS_Mkdir(const char* pp_Path, u32 vp_Mode) { return ok(gfl05_03Mkdir(pp_Path, vp_Mode) == 0); }
s32 TFFS_Rmdir(const char* pp_Path) { return ok(gfl05_055Rmdir(pp_Path) == 0); }
s32 TFFS_Chdir(const char* pp_Path) { return ok(gfl05_01Chdir(pp_Path) == 0); }
s32 TFFS_Fopen(t_gfl_FILE** pp_File, const char* pp_Name, const char* pp_Mode) {
  *pp_File = gfl02_02Fopen(pp_Name, pp_Mode);
  return ok(*pp_File != nullptr);
}
s32 TFFS_Fclose(t_gfl_FILE** pp_File) {
  // Same rule as TFFS_Closedir: null is refused and the handle is gone afterwards, whatever the
  // result.
  s32 r = ok(*pp_File != nullptr && gfl02_01Fclose(*pp_File) == 0);
  *pp_File = nullptr;
  return r;
}
s32 TFFS_Fread(t_gfl_FILE** pp_File, void* pp_Buffer, s32 vp_Count, s32* pp_Read) {
  // With an element size of 1 the result counts bytes. Fewer bytes than asked, even 0, is still a
  // success, so callers must look at *pp_Read.
  s32 n = gfl02_03Fread(pp_Buffer, 1, vp_Count, *pp_File);
  *pp_Read = n < 0 ? 0 : n;
  return ok(n >= 0);
}
s32 TFFS_Fwrite(t_gfl_FILE** pp_File, const void* pp_Buffer, s32 vp_Count, s32* pp_Written) {
  // A short write is a success too; compare *pp_Written with the count.
  s32 n = gfl02_04Fwrite(pp_Buffer, 1, vp_Count, *pp_File);
  *pp_Written = n < 0 ? 0 : n;
  return ok(n >= 0);
}
s32 TFFS_FRemove(const char* pp_Name) { return ok(gfl05_04Remove(pp_Name) == 0); }
s32 TFFS_FRename(const char* pp_Old, const char* pp_New) { return ok(gfl05_05Rename(pp_Old, pp_New) == 0); }
// Whence comes before the offset here, the reverse of TFFSFileSeek and of the file layer. If the
// seek fails, *pp_Pos is left as it was.
s32 TFFS_Fseek(t_gfl_FILE** pp_File, s32 vp_Whence, s32 vp_Offset, s32* pp_Pos) {
  if (gfl02_035Fseek(*pp_File, vp_Offset, vp_Whence) != 0) return kFail;
  return TFFS_Ftell(pp_File, pp_Pos);
}
s32 TFFS_Ftell(t_gfl_FILE** pp_File, s32* pp_Pos) {
  *pp_Pos = gfl02_038Ftell(*pp_File);
  // On failure *pp_Pos holds the negative answer, not a position.
  return ok(*pp_Pos >= 0);
}
s32 TFFS_FTruncate(const char* pp_Name, s32 vp_Length) { return ok(gfl05_07Truncate(pp_Name, vp_Length) == 0); }
s32 TFFS_FStat(const char* pp_Name, t_gfl_Stat* pp_Stat) { return ok(gfl05_06Stat(pp_Name, pp_Stat) == 0); }
s32 TFFS_FGetSize(const char* pp_Name, s32* pp_Size) {
  *pp_Size = 0;
  t_gfl_FILE* f = gfl02_02Fopen(pp_Name, "rb");
  if (f == nullptr) return kFail;
  t_gfl_filedes_t fd = gfl02_05Fileno(f);
  t_gfl_Stat s{};
  bool vl_Ok = gfl03_06Fstat(fd, &s) == 0;
  if (vl_Ok) *pp_Size = s.v_gfl_st_size;
  // The close stands first in the condition so that it also runs when the status call failed; the
  // other way round the file would stay open.
  return ok(gfl02_01Fclose(f) == 0 && vl_Ok);
}

// ---- Layer 2 ----

s32 TFFSGetVolInfo(const char* pp_Volume, t_gfl_Vstat* pp_Vstat) {
  return gfl06_04Vstat(pp_Volume, pp_Vstat) == 0 ? 0 : traced("vstat", pp_Volume);
}
s32 TFFSChangeDir(const char* pp_Path) { return gfl05_01Chdir(pp_Path) == 0 ? 0 : traced("chdir", pp_Path); }
s32 TFFSMakeDir(const char* pp_Path, u32 vp_Mode) {
  return gfl05_03Mkdir(pp_Path, vp_Mode) == 0 ? 0 : traced("mkdir", pp_Path);
}
s32 TFFSRemoveDir(const char* pp_Path) { return gfl05_055Rmdir(pp_Path) == 0 ? 0 : traced("rmdir", pp_Path); }
t_gfl_DIR* TFFSOpenDir(const char* pp_Path) {
  t_gfl_DIR* d = gfl04_02Opendir(pp_Path);
  // The caller sees just null; the error number goes to the trace.
  if (d == nullptr) traced("opendir", pp_Path);
  return d;
}
s32 TFFSReadDir(t_gfl_DIR* pp_Dir, char* pp_Name) {
  t_gfl_dirent* e = nextFitting(pp_Dir);
  // No trace here, because running out of entries is how a listing loop normally ends.
  if (e == nullptr) {
    pp_Name[0] = '\0';
    return GFL_ENOENT;
  }
  std::strcpy(pp_Name, e->v_gfl_d_name);
  return 0;
}
s32 TFFSRewindDir(t_gfl_DIR* pp_Dir) {
  if (gfl02_51RewindDir(pp_Dir) == 0) return 0;
  traced("rewinddir", nullptr);
  // Whatever number was traced, the caller gets GFL_EBADF.
  return GFL_EBADF;
}
s32 TFFSCloseDir(t_gfl_DIR* pp_Dir) { return gfl04_01Closedir(pp_Dir) == 0 ? 0 : traced("closedir", nullptr); }
t_gfl_FILE* TFFSFileOpen(const char* pp_Name, const char* pp_Mode) {
  t_gfl_FILE* f = gfl02_02Fopen(pp_Name, pp_Mode);
  if (f == nullptr) traced("fopen", pp_Name);
  return f;
}
s32 TFFSFileRead(t_gfl_FILE* pp_File, void* pp_Buffer, s32 vp_Count) {
  // Just -1 is a failure. A short read returns 0 like a full one, and the number of bytes is not
  // passed on; TFFS_Fread delivers it.
  return gfl02_03Fread(pp_Buffer, 1, vp_Count, pp_File) == -1 ? traced("fread", nullptr) : 0;
}
s32 TFFSFileWrite(t_gfl_FILE* pp_File, const void* pp_Buffer, s32 vp_Count) {
  return gfl02_04Fwrite(pp_Buffer, 1, vp_Count, pp_File) == -1 ? traced("fwrite", nullptr) : 0;
}
s32 TFFSFileClose(t_gfl_FILE* pp_File) { return gfl02_01Fclose(pp_File) == 0 ? 0 : traced("fclose", nullptr); }
s32 TFFSFileSeek(t_gfl_FILE* pp_File, s32 vp_Offset, s32 vp_Whence) {
  return gfl02_035Fseek(pp_File, vp_Offset, vp_Whence) == 0 ? 0 : traced("fseek", nullptr);
}
s32 TFFSFileTruncate(const char* pp_Name, s32 vp_Length) {
  return gfl05_07Truncate(pp_Name, vp_Length) == 0 ? 0 : traced("truncate", pp_Name);
}
s32 TFFSFileChangeMode(const char* pp_Name, u32 vp_Mode) {
  return gfl05_08Chmod(pp_Name, vp_Mode) == 0 ? 0 : traced("chmod", pp_Name);
}
s32 TFFSFileStatus(const char* pp_Name, t_gfl_Stat* pp_Stat) {
  return gfl05_06Stat(pp_Name, pp_Stat) == 0 ? 0 : traced("stat", pp_Name);
}
s32 TFFSFileRemove(const char* pp_Name) { return gfl05_04Remove(pp_Name) == 0 ? 0 : traced("remove", pp_Name); }
s32 TFFSFileRename(const char* pp_Old, const char* pp_New) {
  // The trace names the old path alone, even if the new one caused the failure.
  return gfl05_05Rename(pp_Old, pp_New) == 0 ? 0 : traced("rename", pp_Old);
}
s32 TFFSFileExistCheck(const char* pp_Name) {
  t_gfl_Stat s;
  // Neither outcome is 0: an existing file gives GFL_EEXIST, anything else the error of the status
  // call. Callers must compare with GFL_EEXIST.
  return gfl05_06Stat(pp_Name, &s) == 0 ? GFL_EEXIST : lastError();
}

const char* TFFSErrorString(s32 vp_Error) {
  // The table is shifted by one to make room for -1: -1 reads entry 0, 0 entry 1 and 50 entry 51.
  // Numbers outside that range share entry 0.
  if (vp_Error < -1 || vp_Error > 50) return ga_TFFSErrorCode[0];
  return ga_TFFSErrorCode[vp_Error + 1];
}

TFS_ERROR TFFSErrorConvert2TFS(s32 vp_Error) {
  switch (vp_Error) {
    case 0: return TFS_SUCCESS;
    case GFL_EEXIST: return TFS_FILE_EXIST;
    case GFL_EINVAL: return TFS_INVALID_PATH;
    case GFL_ENOSPC: return TFS_MEMORY_FULL;
    default: return (vp_Error >= -1 && vp_Error <= 50) ? TFS_ERROR_ANY : TFS_SUCCESS;
  }
}

u32 TFFSAttributeConvertTFS2TFFSMode(u32 vp_Attr) {
  // Read-only becomes mode bit 2 and FM_DRM mode bit 4; other attribute bits are dropped. With
  // both set the result is TFFS_BASE_MODE | 6.
  return TFFS_BASE_MODE | ((vp_Attr & TFS_ATTR_READONLY) ? 2u : 0u) | ((vp_Attr & FM_DRM) ? 4u : 0u);
}
u32 TFFSModeConvertTFFS2TFSAttribute(u32 vp_Mode) {
  // Inverse of the function above for these two bits. It depends on TFFS_BASE_MODE having neither
  // of them, or plain files would read back with attributes.
  return ((vp_Mode & 2) ? TFS_ATTR_READONLY : 0u) | ((vp_Mode & 4) ? u32{FM_DRM} : 0u);
}
