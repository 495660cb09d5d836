// Fixed-file helpers: whole fixed files in one call, deletion of the MMS
// folders' files and of the SMS store, and the helpers' trace.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dfdbus.h"
#include "rtkpool.h"
#include "trace.h"
#include "tfsapp.h"

// Reads, writes or removes a whole fixed file selected by an id that indexes TFS3FsFiles, and
// clears the files of the MMS folders through delall. The read and write helpers return nothing,
// so their failures show up only in the trace. TFS_trace formats into the one buffer declared
// here, and each call overwrites the text of the previous one.
char traceBuf[TFS_TRACE_BUF];

void TFS_trace(const char* pp_Format, ...) {
  // The full buffer is sent whatever the text length, so remains of a longer earlier message would
  // follow a shorter one.
  std::memset(traceBuf, 0, sizeof traceBuf);
  va_list a;
  va_start(a, pp_Format);
  std::vsnprintf(traceBuf, sizeof traceBuf, pp_Format, a);  // at most 399 characters
  va_end(a);
  tra1_2TraceApplOutput(PROCESS_MMI, 0, 0xFF, reinterpret_cast<u8*>(traceBuf), TFS_TRACE_BUF, nullptr);
}

void tfsReadOneFile(u8 vp_FileId, void* pp_Buffer, s32 vp_Count) {
  if (vp_FileId >= MAX_NUM_FILES) return;
  dfd_ReloadWatchdog();
  const char* pl_Path = TFS3FsFiles[vp_FileId];
  t_gfl_FILE* f = nullptr;
  s32 e = TFFS_Fopen(&f, pl_Path, "rb");
  if (e == 0) {
    s32 n = 0;
    e = TFFS_Fread(&f, pp_Buffer, vp_Count, &n);
    // A short read counts as an error, but the bytes that did arrive stay in pp_Buffer.
    if (e == 0 && n != vp_Count) e = TFS_ERROR_ANY;
    TFFS_Fclose(&f);
  }
  if (e != 0) TFS_trace("Open File(%s) error code = %d\n", pl_Path, static_cast<int>(e));
}

// Writes nothing when the file cannot be created: another file (the SMS
// store) is never written in its place.
void tfsWriteOneFile(u8 vp_FileId, const void* pp_Buffer, s32 vp_Count) {
  if (vp_FileId >= MAX_NUM_FILES) return;
  dfd_ReloadWatchdog();
  const char* pl_Path = TFS3FsFiles[vp_FileId];
  t_gfl_FILE* f = nullptr;
  s32 e = TFFS_Fopen(&f, pl_Path, "wb");
  if (e != 0) {
    TFS_trace("Create File(%0xX) error code = %d\n",
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(&TFS3FsFiles[vp_FileId])),
              static_cast<int>(e));
    return;
  }
  s32 n = 0;
  e = TFFS_Fwrite(&f, pp_Buffer, vp_Count, &n);
  if (e == 0 && n != vp_Count) e = TFS_ERROR_ANY;
  // The close must run in any case; its failure is reported only if nothing failed before it.
  if (TFFS_Fclose(&f) != 0 && e == 0) e = TFS_ERROR_ANY;
  if (e != 0) TFS_trace("Write File(%s) error code = %d\n", pl_Path, static_cast<int>(e));
}

// Success is 1 here, not 0; a failed open or removal returns its error code.
s32 tfsDeleteOneFile(u8 vp_FileId) {
  if (vp_FileId >= MAX_NUM_FILES) return TFS_ERROR_ANY;
  dfd_ReloadWatchdog();
  const char* pl_Path = TFS3FsFiles[vp_FileId];
  t_gfl_FILE* f = nullptr;
  s32 e = TFFS_Fopen(&f, pl_Path, "rb");
  if (e == 0) {
    // The open only proves that the file is there, and it must be closed again before the removal.
    TFFS_Fclose(&f);
    e = TFFS_FRemove(pl_Path);
    if (e == 0) return 1;
  }
  TFS_trace("Remove File(%s) error code = %d\n", pl_Path, static_cast<int>(e));
  return e;
}

// Entries whose status cannot be read are left alone, like directories.
s32 delall(const char* pp_DirName) {
  t_gfl_DIR* d = nullptr;
  s32 e = TFFS_Opendir(&d, pp_DirName);
  if (e != 0) return e;
  enum : u16 { kPathBuf = 510 };
  char* pl_Path = static_cast<char*>(RtkGetMemory(kPathBuf));
  s32 r = 0;
  DIR_ENTRY s_Entry;
  // An empty name ends the walk just as a failed read does.
  while (pl_Path != nullptr && TFFS_Readdir(&d, &s_Entry) == 0 && s_Entry.name[0] != '\0') {
    if (std::snprintf(pl_Path, GFL_PATH_MAX, "%s/%s", pp_DirName, s_Entry.name) >= static_cast<int>(GFL_PATH_MAX)) {
      continue;
    }
    t_gfl_Stat s;
    if (gfl05_06Stat(pl_Path, &s) != 0) continue;
    s_Entry.status = (s.s_gfl_st_mode & GFL_S_IFDIR) ? 2 : 1;
    if (s_Entry.status == 2) continue;
    dfd_ReloadWatchdog();
    r = TFFS_FRemove(pl_Path);
    // The first failed removal stops the walk and becomes the result; the directory and the path
    // buffer are still released.
    if (r != 0) break;
  }
  TFFS_Closedir(&d);
  if (pl_Path != nullptr) RtkReleaseMemory(pl_Path);
  return r;
}

void tfs_DeleteMmsFiles() {
  // Relies on the folder ids being consecutive. A folder that fails ends the loop, so those after
  // it keep their files.
  for (u8 id = DIR_MMS_INBOX; id <= DIR_MMS_MYFOLDER2; ++id) {
    if (delall(TFS3FsDirs[id]) != 0) return;
  }
}

s32 tfs_DeleteSMSFile() {
  // The result is ignored, so a store that is already gone also gives 0.
  TFFS_FRemove(TFS3FsFiles[SMS_DATA]);
  return 0;
}
