// File system entry points: fixed answers in this system, and the two that
// go to the generic file layer.
#include <cstdio>

#include "tfs.h"

t_tfs_Generic tfs_Generic;

s32 ffsFormatVol(s32) { return FFS_MEDIAERR; }
s32 ffsMountVol(s32) { return FFS_MEDIAERR; }
s32 ffsSetDrv(s32) { return FFS_MEDIAERR; }
s32 ffsCheck(s32) { return FFS_MEDIAERR; }
s32 ffsUmountVol(s32) { return FFS_SUCCESS; }
s32 ffsSyncVol() { return FFS_SUCCESS; }
s32 ffsGetDrv(s32*) { return FFS_ERROR; }
s32 ffsGetVolInfo(s32, VOL_INFO*) { return FFS_MEDIAERR; }
s32 ffsGetFileSize(const char*, u32*) { return FFS_MEDIAERR; }
s32 ffsCreateDir(const char*, u32) { return FFS_MEDIAERR; }
s32 ffsOpenDir(u32*, const char*) { return FFS_MEDIAERR; }
s32 ffsReadDir(u32, DIR_ENTRY*) { return FFS_MEDIAERR; }
s32 ffsRewindDir(u32) { return FFS_MEDIAERR; }
s32 ffsCloseDir(u32) { return FFS_MEDIAERR; }
s32 ffsRemoveDir(const char*) { return FFS_MEDIAERR; }
s32 ffsChangeDir(const char*) { return FFS_MEDIAERR; }
s32 ffsPwd(char*) { return FFS_MEDIAERR; }
s32 ffsSeekFile(s32 fid, s32, s32, u32*) { return fid; }

namespace {
s32 generic_failure() {
  const s32 e = tfs_Generic.p_Errno != nullptr ? tfs_Generic.p_Errno() : 0;
  return e == 22 ? FFS_INVALIDPATH : FFS_ERROR;
}
}  // namespace

s32 ffsChangeFileAttr(const char* name, u32 flag) {
  u32 vl_Mode;
  switch (flag) {
    case FM_NORMAL:
      vl_Mode = 0x006;
      break;
    case FM_READONLY:
      vl_Mode = 0x004;
      break;
    case FM_HIDDEN:
      vl_Mode = 0x107;
      break;
    case FM_SYSTEM:
      vl_Mode = 0x407;
      break;
    case FM_ARCHIVE:
      vl_Mode = 0x207;
      break;
    case FM_DRM:
      vl_Mode = 0x010;
      break;
    default:
      vl_Mode = 0x707;
  }
  if (tfs_Generic.p_Chmod == nullptr) return FFS_ERROR;
  return tfs_Generic.p_Chmod(name, vl_Mode) == 0 ? FFS_SUCCESS : generic_failure();
}

s32 ffsGetNumOfFiles(void* pp_DirPtr, u16* fileCount, u8 v_ApplicationId) {
  if (tfs_Generic.p_Readdir == nullptr || tfs_Generic.p_Stat == nullptr || tfs_Generic.p_AppDir == nullptr) {
    return FFS_ERROR;
  }
  const char* vl_Dir = tfs_Generic.p_AppDir(v_ApplicationId);
  if (vl_Dir == nullptr) return FFS_INVALIDPATH;
  char vl_Name[256];
  char vl_Path[256];
  while (tfs_Generic.p_Readdir(pp_DirPtr, vl_Name, sizeof vl_Name)) {
    const int n = std::snprintf(vl_Path, sizeof vl_Path, "%s/%s", vl_Dir, vl_Name);
    if (n < 0 || n >= static_cast<int>(sizeof vl_Path)) return FFS_INVALIDPATH;  // never a cut path
    if (tfs_Generic.p_Stat(vl_Path) != 0) return generic_failure();
    ++*fileCount;
  }
  return FFS_SUCCESS;
}
