// Files by directory id and name, the base directory tree, and the
// application layer's TFS_ERROR results.
#include <cstdio>
#include <cstring>

#include "phonebook.h"
#include "unicode.h"
#include "tfsapp.h"

// Turns a directory id and a plain file name into a path and runs one file operation on it.
// withPath builds the path for the narrow-name calls, the UCS-2 twins convert the name and hand
// over to those, and the mmscommon0 calls turn the resulting status into a TFS_ERROR.
// Directory-wide counts, sizes, listings and deletions walk the entries through forEachEntry.
// Status queries leave their answer in the shared globals declared here, so a caller has to use it
// before the next query overwrites it.
t_gfl_Stat gs_TFFSFileStat;
t_gfl_Vstat gs_TFFSVolInfo;
t_mms_FileInfo gs_MmsFileInfo;
TFS_ERROR gv_MmsLastStatus;

namespace {
constexpr const char* kVolume = "app";
// Temporary name of a file being rewritten, in the file's own directory.
constexpr const char* kModifyTemp = ".tfsmod";

// A name has to be a single path component: a slash, "." or ".." could make the joined path lead
// out of the directory that the id selects.
bool plainName(const char* pp_Name) {
  return pp_Name != nullptr && pp_Name[0] != '\0' && std::strchr(pp_Name, '/') == nullptr &&
         std::strcmp(pp_Name, ".") != 0 && std::strcmp(pp_Name, "..") != 0;
}

// Writes the whole of pp_Data into a file opened with pp_Mode.
s32 writeWhole(const char* pp_Path, const char* pp_Mode, const void* pp_Data, s32 vp_Size) {
  t_gfl_FILE* f = TFFSFileOpen(pp_Path, pp_Mode);
  // Causes other than GFL_EINVAL collapse to -1, so a caller cannot tell from a failed open that
  // the volume is full.
  if (f == nullptr) return gfl11_01Errno() == GFL_EINVAL ? GFL_EINVAL : -1;
  s32 e = TFFSFileWrite(f, pp_Data, vp_Size);
  s32 c = TFFSFileClose(f);
  // The file is closed even after a failed write, and the write error wins because it came first.
  return e != 0 ? e : c;
}

// Directory entries (at most 1,024) with their full paths; false when the
// directory cannot be opened.
template <class F>
bool forEachEntry(const char* pp_Dir, F fn) {
  t_gfl_DIR* d = TFFSOpenDir(pp_Dir);
  if (d == nullptr) return false;
  char a_Name[GFL_PATH_MAX];
  char a_Path[GFL_PATH_MAX];
  for (u32 n = 0; n < TFFS_MAX_DIR_ENTRIES && TFFSReadDir(d, a_Name) == 0; ++n) {
    // snprintf returns the length it needed, so a result of the buffer size or more means the path
    // was cut. Such an entry is skipped but still counts towards the limit.
    if (std::snprintf(a_Path, sizeof a_Path, "%s/%s", pp_Dir, a_Name) >= static_cast<int>(sizeof a_Path)) {
      continue;
    }
    // A callback ends the walk by returning false; the directory is still closed and the result is
    // still true.
    if (!fn(a_Name, a_Path)) break;
  }
  TFFSCloseDir(d);
  return true;
}

// Runs fn on the full path and returns its result, or GFL_EINVAL when the id, the name or the path
// length is unacceptable. The path lives on this stack frame, so fn must not keep the pointer.
template <class F>
s32 withPath(u8 vp_Id, const char* pp_Name, F fn) {
  char a_Path[GFL_PATH_MAX];
  if (TFFSFullFilePath(vp_Id, pp_Name, a_Path) == nullptr) return GFL_EINVAL;
  return fn(a_Path);
}

template <class F>
s32 withUcs2(const u16* pp_Name, F fn) {
  // Zeroed, and passed on with one byte less than its size, to leave room for the terminator.
  char a_Name[GFL_PATH_MAX] = {};
  ConvUcs2AscT9(pp_Name, a_Name, GFL_PATH_MAX - 1);
  return fn(a_Name);
}
}  // namespace

// pp_Path must hold GFL_PATH_MAX bytes. A bad id or name leaves it untouched, while a path that is
// too long leaves a cut one behind, so use the buffer only when the result is not null.
char* TFFSFullFilePath(u8 vp_Id, const char* pp_Name, char* pp_Path) {
  if (vp_Id >= MAX_NUM_DIRS || !plainName(pp_Name)) return nullptr;
  int n = std::snprintf(pp_Path, GFL_PATH_MAX, "%s/%s", TFS3FsDirs[vp_Id], pp_Name);
  return (n < 0 || n >= static_cast<int>(GFL_PATH_MAX)) ? nullptr : pp_Path;
}

char* TFFSFullFilePathUCS2(u8 vp_Id, const u16* pp_Name, char* pp_Path) {
  char a_Name[GFL_PATH_MAX] = {};
  ConvUcs2AscT9(pp_Name, a_Name, GFL_PATH_MAX - 1);
  return TFFSFullFilePath(vp_Id, a_Name, pp_Path);
}

char* mmscommon0_23TFSCreateFilePath(u8 vp_Id, const u16* pp_Name, char* pp_Path) {
  // This buffer has the size of the name field in the directory lists, shorter names than
  // TFFSFullFilePathUCS2 provides for.
  char a_Name[MMS_LIST_NAME] = {};
  ConvUcs2AscT9(pp_Name, a_Name, MMS_LIST_NAME - 1);
  return TFFSFullFilePath(vp_Id, a_Name, pp_Path);
}

s32 TFFS_01CreateFile(u8 vp_Id, const char* pp_Name, const void* pp_Data, s32 vp_Size) {
  return withPath(vp_Id, pp_Name, [&](const char* p) {
    // Mode "w+b" would truncate an existing file, so that case is refused before the open.
    if (TFFSFileExistCheck(p) == GFL_EEXIST) return s32{GFL_EEXIST};
    return writeWhole(p, "w+b", pp_Data, vp_Size);
  });
}

s32 TFFS_02ReadFile(u8 vp_Id, const char* pp_Name, void* pp_Buffer, s32 vp_Size) {
  return withPath(vp_Id, pp_Name, [&](const char* p) {
    t_gfl_FILE* f = TFFSFileOpen(p, "r+b");
    if (f == nullptr) return s32{-1};
    s32 e = TFFSFileRead(f, pp_Buffer, vp_Size);
    s32 c = TFFSFileClose(f);
    // A read error takes precedence over a close error, as in writeWhole.
    return e != 0 ? e : c;
  });
}

s32 TFFS_03RemoveFile(u8 vp_Id, const char* pp_Name) {
  return withPath(vp_Id, pp_Name, [](const char* p) { return TFFSFileRemove(p); });
}

// The old contents stay until the new ones are complete: they are written
// beside the file first, then take its place. Without room for both, the
// file is removed first and rewritten.
s32 TFFS_04ModifyFile(u8 vp_Id, const char* pp_Name, const void* pp_Data, s32 vp_Size) {
  return withPath(vp_Id, pp_Name, [&](const char* p) {
    s32 e = TFFSFileExistCheck(p);
    // Anything but GFL_EEXIST from the check goes straight back to the caller and nothing is
    // written.
    if (e != GFL_EEXIST) return e;
    char a_Temp[GFL_PATH_MAX];
    // A target that itself bears the temporary name must skip this branch, or clearing the
    // leftover below would delete it.
    if (TFFSFullFilePath(vp_Id, kModifyTemp, a_Temp) != nullptr && std::strcmp(pp_Name, kModifyTemp) != 0) {
      // The temporary file is opened for appending, so bytes left by an interrupted rewrite would
      // end up in front of the new contents.
      gfl05_04Remove(a_Temp);
      e = writeWhole(a_Temp, "a+b", pp_Data, vp_Size);
      if (e == 0) {
        e = TFFSFileRemove(p);
        // Between the removal and this rename the new contents exist only under the temporary
        // name. If the rename fails they stay there and its status is returned.
        if (e == 0) return TFFSFileRename(a_Temp, p);
        // The old file could not be removed, so it stays in force and the new copy is dropped.
        gfl05_04Remove(a_Temp);
        return e;
      }
      gfl05_04Remove(a_Temp);
      // Only a lack of space justifies giving up the old contents first; other errors leave the
      // file as it was.
      if (e != GFL_ENOSPC) return e;
    }
    // Also reached when the temporary path does not fit or the target has the temporary name. From
    // here on a failed write costs the old contents.
    e = TFFSFileRemove(p);
    if (e != 0) return e;
    return writeWhole(p, "a+b", pp_Data, vp_Size);
  });
}

// The ids may differ, which moves the file between directories. Both paths are validated before
// anything is renamed.
s32 TFFS_05RenameFile(u8 vp_OldId, u8 vp_NewId, const char* pp_Old, const char* pp_New) {
  char a_New[GFL_PATH_MAX];
  if (TFFSFullFilePath(vp_NewId, pp_New, a_New) == nullptr) return GFL_EINVAL;
  return withPath(vp_OldId, pp_Old, [&](const char* p) { return TFFSFileRename(p, a_New); });
}

s32 TFFS_06GetFileStatus(u8 vp_Id, const char* pp_Name) {
  return withPath(vp_Id, pp_Name, [](const char* p) { return TFFSFileStatus(p, &gs_TFFSFileStat); });
}

s32 TFFS_07GetFileSize(u8 vp_Id, const char* pp_Name, s32* pp_Size) {
  // Goes through the shared gs_TFFSFileStat, so asking for a size also replaces the last status.
  // On failure the size is set to 0.
  s32 e = TFFS_06GetFileStatus(vp_Id, pp_Name);
  *pp_Size = e == 0 ? gs_TFFSFileStat.v_gfl_st_size : 0;
  return e;
}

s32 TFFS_12ChangeFileMode(u8 vp_Id, const char* pp_Name, u32 vp_Mode) {
  return withPath(vp_Id, pp_Name, [&](const char* p) {
    s32 e = TFFSFileChangeMode(p, vp_Mode);
    if (e != 0) return e;
    // Reads the status back so that gs_TFFSFileStat shows the new mode. An error here is returned
    // although the mode has already been changed.
    return TFFSFileStatus(p, &gs_TFFSFileStat);
  });
}

s32 TFFS_08GetVolumeStatus() {
  // Cleared first so that figures of an earlier query do not survive a failed one.
  gs_TFFSVolInfo = {};
  return TFFSGetVolInfo(kVolume, &gs_TFFSVolInfo);
}

s32 TFFS_09GetVolumeFreeSize(s32* pp_Free) {
  s32 e = TFFS_08GetVolumeStatus();
  *pp_Free = e == 0 ? gs_TFFSVolInfo.v_FreeSize : 0;
  return e;
}

s32 TFFS_10GetNumberOfFileInDir(u8 vp_Id, s32* pp_Count) {
  *pp_Count = 0;
  if (vp_Id >= MAX_NUM_DIRS) return -1;
  bool vl_Open = forEachEntry(TFS3FsDirs[vp_Id], [&](const char*, const char*) {
    // Subdirectories count as well; entries whose full path does not fit do not reach this
    // callback.
    ++*pp_Count;
    return true;
  });
  return vl_Open ? 0 : -1;
}

s32 TFFS_11GetSizeOfFileInDir(u8 vp_Id, s32* pp_Total) {
  *pp_Total = 0;
  if (vp_Id >= MAX_NUM_DIRS) return -1;
  bool vl_Open = forEachEntry(TFS3FsDirs[vp_Id], [&](const char* n, const char* p) {
    // These two inbox entries are left out of the total, though TFFS_10GetNumberOfFileInDir does
    // count them.
    if (vp_Id == DIR_MMS_INBOX && (std::strcmp(n, "1") == 0 || std::strcmp(n, "1.bak") == 0)) return true;
    t_gfl_Stat s;
    if (gfl05_06Stat(p, &s) == 0) *pp_Total += s.v_gfl_st_size;
    return true;
  });
  return vl_Open ? 0 : -1;
}

// Appends to the string already in pp_Text, which must therefore be terminated on entry. A
// directory "d" with a 12-byte file "a" and an empty file "b" adds "[d:a(12);b(0);]".
s32 TFFS_111GetFileListInDir(u8 vp_Id, char* pp_Text) {
  if (vp_Id >= MAX_NUM_DIRS) return -1;
  size_t vl_Len = strnlen(pp_Text, TFFS_LIST_TEXT - 1);
  // Room kept for the closing "]" and the terminator.
  auto append = [&](const char* pp_Piece) {
    size_t n = std::strlen(pp_Piece);
    if (vl_Len + n + 2 > TFFS_LIST_TEXT) return false;
    std::memcpy(pp_Text + vl_Len, pp_Piece, n + 1);
    vl_Len += n;
    return true;
  };
  // The extra 16 bytes cover the brackets, the semicolon and a size of up to 11 characters.
  char a_Piece[GFL_PATH_MAX + 16];
  std::snprintf(a_Piece, sizeof a_Piece, "[%s:", TFS3FsDirs[vp_Id]);
  bool vl_Room = append(a_Piece);
  bool vl_Open = forEachEntry(TFS3FsDirs[vp_Id], [&](const char* n, const char* p) {
    // Zeroed because the result of the status call is not checked.
    t_gfl_Stat s{};
    gfl05_06Stat(p, &s);
    std::snprintf(a_Piece, sizeof a_Piece, "%s(%d);", n, static_cast<int>(s.v_gfl_st_size));
    // The first piece that does not fit stops the walk, so the list ends on a whole entry.
    vl_Room = vl_Room && append(a_Piece);
    return vl_Room;
  });
  pp_Text[vl_Len] = ']';
  pp_Text[vl_Len + 1] = '\0';
  // A list cut short for lack of room still returns 0; -1 here means that the directory did not
  // open.
  return vl_Open ? 0 : -1;
}

// ---- UCS-2 twins ----

s32 TFFS_01CreateFileUCS2(u8 vp_Id, const u16* pp_Name, const void* pp_Data, s32 vp_Size) {
  return withUcs2(pp_Name, [&](const char* n) { return TFFS_01CreateFile(vp_Id, n, pp_Data, vp_Size); });
}
s32 TFFS_02ReadFileUCS2(u8 vp_Id, const u16* pp_Name, void* pp_Buffer, s32 vp_Size) {
  return withUcs2(pp_Name, [&](const char* n) { return TFFS_02ReadFile(vp_Id, n, pp_Buffer, vp_Size); });
}
s32 TFFS_03RemoveFileUCS2(u8 vp_Id, const u16* pp_Name) {
  return withUcs2(pp_Name, [&](const char* n) { return TFFS_03RemoveFile(vp_Id, n); });
}
s32 TFFS_04ModifyFileUCS2(u8 vp_Id, const u16* pp_Name, const void* pp_Data, s32 vp_Size) {
  return withUcs2(pp_Name, [&](const char* n) { return TFFS_04ModifyFile(vp_Id, n, pp_Data, vp_Size); });
}
s32 TFFS_05RenameFileUCS2(u8 vp_OldId, u8 vp_NewId, const u16* pp_Old, const u16* pp_New) {
  // The conversions are nested so that both narrow names are alive during the rename.
  return withUcs2(pp_Old, [&](const char* o) {
    return withUcs2(pp_New, [&](const char* n) { return TFFS_05RenameFile(vp_OldId, vp_NewId, o, n); });
  });
}
s32 TFFS_06GetFileStatusUCS2(u8 vp_Id, const u16* pp_Name) {
  return withUcs2(pp_Name, [&](const char* n) { return TFFS_06GetFileStatus(vp_Id, n); });
}
s32 TFFS_07GetFileSizeUCS2(u8 vp_Id, const u16* pp_Name, s32* pp_Size) {
  return withUcs2(pp_Name, [&](const char* n) { return TFFS_07GetFileSize(vp_Id, n, pp_Size); });
}
s32 TFFS_12ChangeFileModeUCS2(u8 vp_Id, const u16* pp_Name, u32 vp_Mode) {
  return withUcs2(pp_Name, [&](const char* n) { return TFFS_12ChangeFileMode(vp_Id, n, vp_Mode); });
}

// ---- Base tree ----

void TFFS_100TFFSInitBaseDir() {
  TFFS_08GetVolumeStatus();
  TFFS_101TFFSMakeBaseTFFSDir();
}

void TFFS_101TFFSMakeBaseTFFSDir() {
  // Id 0 is skipped. Results are ignored, so a directory that cannot be made does not stop the
  // others.
  for (u8 i = 1; i < MAX_NUM_DIRS; ++i) TFFSMakeDir(TFS3FsDirs[i], TFFS_BASE_MODE);
}

void TFFS_102TFFSReadBaseTFFSDir() {
  for (u8 i = 1; i < MAX_NUM_DIRS; ++i) TFFS_104TFFSPrintAllFileInDir(TFS3FsDirs[i]);
}

void TFFS_103TFFSRemoveBaseTFFSDir() {
  // Runs against the creation order, so a directory nested in one with a lower id goes first. The
  // index is unsigned, so the loop has to stop at 1; a test for >= 0 would hold forever.
  for (u8 i = MAX_NUM_DIRS - 1; i >= 1; --i) {
    // GFL_EEXIST is taken to mean that the directory still has entries, so it is emptied and
    // removed in a second attempt.
    if (TFFSRemoveDir(TFS3FsDirs[i]) == GFL_EEXIST) {
      TFFS_105TFFSDeleteAllFileInFullDirPathWithSub(TFS3FsDirs[i], 1);
      TFFSRemoveDir(TFS3FsDirs[i]);
    }
  }
}

void TFFS_104TFFSPrintAllFileInDir(const char* pp_Path) {
  constexpr size_t kPiece = 768;
  // Text is flushed at 768 characters, so at most 767 are present when a name is added; the rest
  // holds one full name, the separator and the terminator.
  char a_Text[kPiece + GFL_PATH_MAX + 4];
  size_t vl_Len = 0;
  a_Text[0] = '\0';
  forEachEntry(pp_Path, [&](const char* n, const char*) {
    vl_Len += static_cast<size_t>(
        std::snprintf(a_Text + vl_Len, sizeof a_Text - vl_Len, "%s%s", vl_Len ? ", " : "", n));
    if (vl_Len >= kPiece) {
      TFS_trace("%s: %s\n", pp_Path, a_Text);
      vl_Len = 0;
      a_Text[0] = '\0';
    }
    return true;
  });
  // Hands over the remainder below 768 characters; an empty directory traces nothing.
  if (vl_Len) TFS_trace("%s: %s\n", pp_Path, a_Text);
}

// Entries that cannot be removed are passed over, so 0 only says that pp_Path could be opened. One
// call handles at most 1,024 entries.
s32 TFFS_105TFFSDeleteAllFileInFullDirPathWithSub(const char* pp_Path, u8 vp_WithSub) {
  bool vl_Open = forEachEntry(pp_Path, [&](const char*, const char* p) {
    if (gfl05_04Remove(p) == 0 || !vp_WithSub) return true;
    // Fetched at once, before another file call can replace the code of the failed removal.
    s16 e = gfl11_01Errno();
    if (e == GFL_EISDIR) {
      // An empty subdirectory goes at the first attempt; one with contents is emptied by recursion
      // and then removed.
      if (gfl05_055Rmdir(p) != 0 && gfl11_01Errno() == GFL_EEXIST) {
        TFFS_105TFFSDeleteAllFileInFullDirPathWithSub(p, 1);
        gfl05_055Rmdir(p);
      }
    }
    return true;
  });
  return vl_Open ? 0 : -1;
}

// ---- Application layer ----

namespace {
TFS_ERROR tfs(s32 e) { return TFFSErrorConvert2TFS(e); }
}  // namespace

TFS_ERROR mmscommon0_0TFSCreateFile(u8 vp_Id, const u16* pp_Name, const void* pp_Data, s32 vp_Size) {
  return tfs(TFFS_01CreateFileUCS2(vp_Id, pp_Name, pp_Data, vp_Size));
}
TFS_ERROR mmscommon0_1TFSReadFile(u8 vp_Id, const u16* pp_Name, void* pp_Buffer, s32 vp_Size, s32) {
  return tfs(TFFS_02ReadFileUCS2(vp_Id, pp_Name, pp_Buffer, vp_Size));
}
TFS_ERROR mmscommon0_2TFSModifyFile(u8 vp_Id, const u16* pp_Name, const void* pp_Data, s32 vp_Size) {
  return tfs(TFFS_04ModifyFileUCS2(vp_Id, pp_Name, pp_Data, vp_Size));
}
TFS_ERROR mmscommon0_3TFSDeleteFile(u8 vp_Id, const u16* pp_Name) {
  return tfs(TFFS_03RemoveFileUCS2(vp_Id, pp_Name));
}
TFS_ERROR mmscommon0_4TFSRenameFile(u8 vp_OldId, u8 vp_NewId, const u16* pp_Old, const u16* pp_New,
                                    u8 vp_Overwrite) {
  // The result is ignored because a missing target does not stand in the way of the rename.
  if (vp_Overwrite == 1) TFFS_03RemoveFileUCS2(vp_NewId, pp_New);
  return tfs(TFFS_05RenameFileUCS2(vp_OldId, vp_NewId, pp_Old, pp_New));
}
TFS_ERROR mmscommon0_5TFSGetFileStat(u8 vp_Id, const u16* pp_Name) {
  s32 e = TFFS_06GetFileStatusUCS2(vp_Id, pp_Name);
  // After a failed query gs_MmsFileInfo keeps the values of the last successful one.
  if (e == 0) {
    gs_MmsFileInfo.v_Mode = gs_TFFSFileStat.s_gfl_st_mode;
    gs_MmsFileInfo.v_Time = gs_TFFSFileStat.s_gfl_st_mtime;
    gs_MmsFileInfo.v_Size = gs_TFFSFileStat.v_gfl_st_size;
  }
  return tfs(e);
}
TFS_ERROR mmscommon0_6TFSGetVolStat() { return tfs(TFFS_08GetVolumeStatus()); }
TFS_ERROR mmscommon0_7TFSGetFileSize(u8 vp_Id, const u16* pp_Name, s32* pp_Size) {
  return tfs(TFFS_07GetFileSizeUCS2(vp_Id, pp_Name, pp_Size));
}
TFS_ERROR mmscommon0_22TFSGetTotalMemorySize(s32* pp_Total) {
  s32 e = TFFS_08GetVolumeStatus();
  *pp_Total = e == 0 ? gs_TFFSVolInfo.v_TotalSize : 0;
  return tfs(e);
}
s32 mmscommon0_81TFSAvailable(s32 vp_Free) {
  // Below 300 records the reserve grows by 256 per record: 256 with none, 76800 with 299. From 300
  // on it stays at 77056, which is 256 * 301.
  s32 vl_Reserve = SMPBTotalRecord < 300 ? 256 * (SMPBTotalRecord + 1) : 77056;
  // With no records, 200000 free bytes give 200000 + 256 - 142592 = 57664. With 300 records,
  // 100000 give 34464. Results that would be negative become 0.
  return vp_Free > 142592 - vl_Reserve ? vp_Free + vl_Reserve - 142592 : 0;
}

TFS_ERROR mmscommon0_8TFSGetFreeSize(s32* pp_Available) {
  s32 vl_Free = 0;
  s32 e = TFFS_09GetVolumeFreeSize(&vl_Free);
  s32 vl_Available = mmscommon0_81TFSAvailable(vl_Free);
  gs_MmsFileInfo.v_Available = vl_Available;
  *pp_Available = vl_Available;
  // Exactly 219136 still counts as full. A failed volume query leaves the free size at 0, so it is
  // reported as TFS_MEMORY_FULL too.
  return vl_Available <= 219136 ? TFS_MEMORY_FULL : tfs(e);
}
TFS_ERROR mmscommon0_37TFSGetDirSize(u8 vp_Id, s32* pp_DirSize, s32*) {
  return tfs(TFFS_11GetSizeOfFileInDir(vp_Id, pp_DirSize));
}
s32 mmscommon0_92TFSGetFileListInDir(u8 vp_Id, char* pp_Text) { return TFFS_111GetFileListInDir(vp_Id, pp_Text); }
void mmscommon0_20TFSErrManagement(TFS_ERROR vp_Status) { gv_MmsLastStatus = vp_Status; }
