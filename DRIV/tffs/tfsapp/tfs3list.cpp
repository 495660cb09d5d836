// Sorted file lists of the picture, sound and general browsers; copies
// between application directories; read-only and DRM attributes.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "din3gd.h"
#include "dfdbus.h"
#include "rtkpool.h"
#include "mms.h"
#include "tfsapp.h"

// Keeps sorted directory lists in three records, one for image ids, one for sound ids and one
// shared by the rest. mmscommon0_40TFSSetFileList counts the entries, allocates a buffer for them
// and inserts each file in order; the index and name lookups then work on that buffer. A lookup
// needs the list of its own id to be loaded, because reading another directory of the same kind
// replaces it. The copy, delete and attribute calls work on the files themselves and do not update
// a loaded list.
st_MmsDirInfo gv_MmsImageDirInfo, gv_MmsSoundDirInfo, gv_MmsDirInfo;

namespace {
constexpr u16 kListPool = 27;

bool isImage(u8 vp_Id) {
  return vp_Id == DIR_MMS_CAMERA_IMAGE || vp_Id == DIR_MMS_CAMERA_MYALBUM1_IMAGE ||
         vp_Id == DIR_MMS_CAMERA_MYALBUM2_IMAGE;
}
bool isSound(u8 vp_Id) { return vp_Id == DIR_MMS_VOICE || vp_Id == DIR_MMS_MMSSOUND; }

st_MmsDirInfo& recordOf(u8 vp_Id) {
  return isImage(vp_Id) ? gv_MmsImageDirInfo : isSound(vp_Id) ? gv_MmsSoundDirInfo : gv_MmsDirInfo;
}

// Stores the most significant byte first: 0x1234 in two bytes becomes 0x12, 0x34. getBe reverses
// this.
void putBe(u8* pp_At, u32 vp_Value, u32 vp_Bytes) {
  for (u32 i = 0; i < vp_Bytes; ++i) pp_At[i] = static_cast<u8>(vp_Value >> (8 * (vp_Bytes - 1 - i)));
}
u32 getBe(const u8* pp_At, u32 vp_Bytes) {
  u32 v = 0;
  for (u32 i = 0; i < vp_Bytes; ++i) v = v << 8 | pp_At[i];
  return v;
}
// Does not check the index. An index equal to the file count gives the slot just behind the last
// entry, which the insertion relies on.
u8* entryAt(const st_MmsDirInfo& r, u32 i) { return r.p_DataBuffer + MMS_LIST_HEADER + MMS_LIST_ENTRY * i; }
const char* nameAt(const st_MmsDirInfo& r, u32 i) { return reinterpret_cast<const char*>(entryAt(r, i)); }

// Resetting the record also clears the pointer, so a second call does not release the buffer
// twice. The id is taken by value because callers pass r.v_CurAppId, which the reset wipes.
void empty(st_MmsDirInfo& r, u16 vp_Id) {
  if (r.p_DataBuffer != nullptr) RtkReleaseMemory(r.p_DataBuffer);
  r = {};
  r.v_CurAppId = vp_Id;
}

// The list of vp_Id, or null when its record holds none.
const st_MmsDirInfo* listOf(u8 vp_Id) {
  const st_MmsDirInfo& r = recordOf(vp_Id);
  return (r.p_DataBuffer != nullptr && r.v_CurAppId == vp_Id) ? &r : nullptr;
}

// Position of pp_Name: found (exact) or where it would go.
u32 searchPosition(const st_MmsDirInfo& r, const char* pp_Name, bool* pp_Found) {
  // The candidates lie in lo up to but not including hi. Searching "d" in a, c, e first tries c
  // and sets lo to 2, then tries e and sets hi to 2, and returns 2, the place between c and e.
  u32 lo = 0, hi = r.v_NumOfFiles;
  while (lo < hi) {
    u32 mid = (lo + hi) / 2;
    int c = mmscommon0_47ReadDirStrCmp(nameAt(r, mid), pp_Name);
    if (c == 0) {
      *pp_Found = true;
      return mid;
    }
    if (c > 0) hi = mid;
    else lo = mid + 1;
  }
  *pp_Found = false;
  return lo;
}

}  // namespace

// Inserts one entry; the buffer holds v_FieldSize entries.
void mmscommon0_38TFSAddFileName(u8 vp_Id, const char* pp_Name, u32 vp_Size) {
  st_MmsDirInfo& r = recordOf(vp_Id);
  // A file that turned up after the directory was counted has no slot, so it is dropped here
  // without an error.
  if (r.v_CurAppId != vp_Id || r.p_DataBuffer == nullptr || r.v_NumOfFiles >= r.v_FieldSize) return;
  bool vl_Found = false;
  u32 vl_Pos = searchPosition(r, pp_Name, &vl_Found);
  if (vl_Found) return;
  // Opens a gap by moving the tail up one entry. The ranges overlap, which memcpy does not allow.
  std::memmove(entryAt(r, vl_Pos + 1), entryAt(r, vl_Pos), MMS_LIST_ENTRY * (r.v_NumOfFiles - vl_Pos));
  u8* e = entryAt(r, vl_Pos);
  // The slot still holds bytes of the moved entry. Clearing it also supplies the terminator when
  // strncpy cuts a long name.
  std::memset(e, 0, MMS_LIST_ENTRY);
  std::strncpy(reinterpret_cast<char*>(e), pp_Name, MMS_LIST_NAME - 1);
  putBe(e + MMS_LIST_NAME, vp_Size, 4);
  ++r.v_NumOfFiles;
  r.v_DirectorySize += vp_Size;
  // The buffer header mirrors the record, with the count in two bytes at offset 4 and the total
  // size in four bytes at offset 6, and must change together with it.
  putBe(r.p_DataBuffer + 4, r.v_NumOfFiles, 2);
  putBe(r.p_DataBuffer + 6, r.v_DirectorySize, 4);
}

namespace {

}  // namespace

// Compares without regard to case first and lets strcmp decide when the common length matches. The
// result is 0 only for identical names, so "A.jpg" and "a.jpg" are separate entries, in that
// order.
int mmscommon0_47ReadDirStrCmp(const char* pp_A, const char* pp_B) {
  size_t n = std::min(std::strlen(pp_A), std::strlen(pp_B));
  for (size_t i = 0; i < n; ++i) {
    int a = std::tolower(static_cast<unsigned char>(pp_A[i]));
    int b = std::tolower(static_cast<unsigned char>(pp_B[i]));
    if (a != b) return a > b ? 1 : -1;
  }
  return std::strcmp(pp_A, pp_B);
}

TFS_ERROR mmscommon0_40TFSSetFileList(u8 vp_Id) {
  if (vp_Id >= MAX_NUM_DIRS) return TFS_NOT_FOUND;
  st_MmsDirInfo& r = recordOf(vp_Id);
  dfd_ReloadWatchdog();
  s32 vl_Count = 0;
  s32 e = TFFS_10GetNumberOfFileInDir(vp_Id, &vl_Count);
  if (e != 0) return TFFSErrorConvert2TFS(e);
  // An empty directory allocates nothing and leaves the record alone. A caller that wants an old
  // list gone must empty the record beforehand, as the reload paths do.
  if (vl_Count == 0) {
    if (vp_Id == DIR_MMS_VOICE) gv_NbMMSVoice = 0;
    if (vp_Id == DIR_MMS_MMSIMAGE) gv_NbMMSImage = 0;
    if (vp_Id == DIR_MMS_MMSSOUND) gv_NbMelody = 0;
    return TFS_SUCCESS;
  }
  t_gfl_DIR* d = TFFSOpenDir(TFS3FsDirs[vp_Id]);
  if (d == nullptr) return TFFSErrorConvert2TFS(gfl11_01Errno());
  // The old list is released only after the directory has opened, so a failed open keeps it.
  empty(r, vp_Id);
  u32 vl_Bytes = static_cast<u32>(vl_Count) * MMS_LIST_ENTRY + MMS_LIST_SPARE;
  r.p_DataBuffer = static_cast<u8*>(Rtk50_11GetDynMemory(kListPool, vl_Bytes));
  if (r.p_DataBuffer == nullptr) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, MMS_GD_LIST_NO_MEMORY);
    TFFSCloseDir(d);
    return TFS_MEMORY_ERROR;
  }
  std::memset(r.p_DataBuffer, 0, vl_Bytes);
  // Limits the insertions to the number of entries the buffer was sized for.
  r.v_FieldSize = static_cast<u32>(vl_Count);
  // The list is filled even if the rewind fails; its status is kept and returned at the end.
  e = TFFSRewindDir(d);
  char a_Name[GFL_PATH_MAX];
  char a_Path[GFL_PATH_MAX];
  for (u32 n = 0; n < TFFS_MAX_DIR_ENTRIES && TFFSReadDir(d, a_Name) == 0; ++n) {
    // An entry whose path cannot be built is listed with size 0.
    t_gfl_Stat s{};
    if (TFFSFullFilePath(vp_Id, a_Name, a_Path) != nullptr) gfl05_06Stat(a_Path, &s);
    mmscommon0_38TFSAddFileName(vp_Id, a_Name, static_cast<u32>(s.v_gfl_st_size));
    // Each entry costs a status call and an insertion, so the watchdog is served per entry.
    dfd_ReloadWatchdog();
  }
  s32 c = TFFSCloseDir(d);
  return TFFSErrorConvert2TFS(e != 0 ? e : c);
}

TFS_ERROR mmscommon0_33TFSReadImageDir(u8 vp_Id, u8 vp_Reload) {
  if (!isImage(vp_Id)) return TFS_NOT_FOUND;
  // Releasing first means that a reload which fails or finds the directory empty leaves no old
  // names behind.
  if (vp_Reload == 1) mmscommon0_31TFSInitDir(vp_Id);
  if (vp_Reload == 1 || listOf(vp_Id) == nullptr) return mmscommon0_40TFSSetFileList(vp_Id);
  return TFS_SUCCESS;
}

TFS_ERROR mmscommon0_48TFSReadSoundDir(u8 vp_Id, u8 vp_Reload) {
  if (!isSound(vp_Id)) return TFS_NOT_FOUND;
  if (vp_Reload == 1) mmscommon0_31TFSInitDir(vp_Id);
  if (vp_Reload == 1 || listOf(vp_Id) == nullptr) return mmscommon0_40TFSSetFileList(vp_Id);
  return TFS_SUCCESS;
}

TFS_ERROR mmscommon0_32TFSReadDir(u8 vp_Id, u8 vp_Reload) {
  if (isImage(vp_Id)) return mmscommon0_33TFSReadImageDir(vp_Id, vp_Reload);
  if (isSound(vp_Id)) return mmscommon0_48TFSReadSoundDir(vp_Id, vp_Reload);
  if (vp_Reload == 1) {
    empty(gv_MmsDirInfo, vp_Id);
    return mmscommon0_40TFSSetFileList(vp_Id);
  }
  if (gv_MmsDirInfo.v_CurAppId != vp_Id || gv_MmsDirInfo.p_DataBuffer == nullptr) {
    // The id is recorded before reading, so an empty directory still leaves the record assigned to
    // vp_Id instead of to the directory read earlier.
    empty(gv_MmsDirInfo, vp_Id);
    return mmscommon0_40TFSSetFileList(vp_Id);
  }
  return TFS_SUCCESS;
}

void mmscommon0_31TFSInitDir(u8 vp_Id) {
  st_MmsDirInfo& r = recordOf(vp_Id);
  // The general record keeps the id it has; the image and sound records take over vp_Id.
  empty(r, (&r == &gv_MmsDirInfo) ? r.v_CurAppId : vp_Id);
}

// Frees the image and general lists in memory and removes nothing from the file system. The sound
// list stays.
void mmscommon0_41TFSDeleteDir(u8 vp_Id) {
  empty(gv_MmsImageDirInfo, vp_Id);
  empty(gv_MmsDirInfo, 0);
}

void mmscommon0_63TFSFreeSetFileList() {
  empty(gv_MmsImageDirInfo, gv_MmsImageDirInfo.v_CurAppId);
  empty(gv_MmsSoundDirInfo, gv_MmsSoundDirInfo.v_CurAppId);
  empty(gv_MmsDirInfo, gv_MmsDirInfo.v_CurAppId);
}

u32 mmscommon0_42TFSGetNumOfFiles(u8 vp_Id) {
  const st_MmsDirInfo* r = listOf(vp_Id);
  // 0 can mean an empty directory or a list that is not loaded.
  return r ? r->v_NumOfFiles : 0;
}

TFS_ERROR mmscommon0_34TFSGetFileSize(u8 vp_Id, u32 vp_Index, u32* pp_Size) {
  *pp_Size = 0;
  const st_MmsDirInfo* r = listOf(vp_Id);
  if (r == nullptr || vp_Index >= r->v_NumOfFiles) return TFS_NOT_FOUND;
  *pp_Size = getBe(entryAt(*r, vp_Index) + MMS_LIST_NAME, 4);
  return TFS_SUCCESS;
}

TFS_ERROR mmscommon0_35TFSGetAsciiFileName(u8 vp_Id, u32 vp_Index, char* pp_Name) {
  const st_MmsDirInfo* r = listOf(vp_Id);
  if (r == nullptr || vp_Index >= r->v_NumOfFiles) return TFS_NOT_FOUND;
  // pp_Name needs room for MMS_LIST_NAME bytes, since the whole field is copied whatever the
  // name's length.
  std::memcpy(pp_Name, nameAt(*r, vp_Index), MMS_LIST_NAME - 1);
  pp_Name[MMS_LIST_NAME - 1] = '\0';
  return TFS_SUCCESS;
}

TFS_ERROR mmscommon0_36TFSGetUCS2FileName(u8 vp_Id, u32 vp_Index, u16* pp_Name) {
  char a_Name[MMS_LIST_NAME];
  TFS_ERROR e = mmscommon0_35TFSGetAsciiFileName(vp_Id, vp_Index, a_Name);
  if (e != TFS_SUCCESS) return e;
  size_t i = 0;
  // The cast to u8 prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (; a_Name[i] != '\0'; ++i) pp_Name[i] = static_cast<u8>(a_Name[i]);
  pp_Name[i] = 0;
  return TFS_SUCCESS;
}

bool mmscommon0_45TFSSearchIndex(u8 vp_Id, const char* pp_Name, u32* pp_Index) {
  const st_MmsDirInfo* r = listOf(vp_Id);
  if (r == nullptr) return false;
  bool vl_Found = false;
  u32 i = searchPosition(*r, pp_Name, &vl_Found);
  // When the name is not found, the caller's index stays untouched.
  if (vl_Found) *pp_Index = i;
  return vl_Found;
}

TFS_ERROR mmscommon0_44TFSGetFileIndexByAsciiName(u8 vp_Id, const char* pp_Name, u32* pp_Index) {
  return mmscommon0_45TFSSearchIndex(vp_Id, pp_Name, pp_Index) ? TFS_SUCCESS : TFS_NOT_FOUND;
}

TFS_ERROR mmscommon0_46TFSDeleteAllFilesInDirectory(u8 vp_Id) {
  TFS_ERROR e = mmscommon0_32TFSReadDir(vp_Id, 1);
  if (e != TFS_SUCCESS) return e;
  u32 n = mmscommon0_42TFSGetNumOfFiles(vp_Id);
  u16 a_Name[MMS_LIST_NAME];
  // The names come from the list in memory, which deletions do not change, so the indexes stay
  // valid throughout. The first failed deletion ends the loop.
  for (u32 i = 0; i < n; ++i) {
    dfd_ReloadWatchdog();
    mmscommon0_36TFSGetUCS2FileName(vp_Id, i, a_Name);
    e = mmscommon0_3TFSDeleteFile(vp_Id, a_Name);
    if (e != TFS_SUCCESS) return e;
  }
  return TFS_SUCCESS;
}

TFS_ERROR mmscommon0_80TFSCopyFile(u8 vp_SrcId, u8 vp_DstId, const u16* pp_Src, const u16* pp_Dst) {
  s32 vl_Size = 0;
  TFS_ERROR e = mmscommon0_7TFSGetFileSize(vp_SrcId, pp_Src, &vl_Size);
  if (e != TFS_SUCCESS) return e;
  // An empty source is not copied and is reported as not found.
  if (vl_Size <= 0) return TFS_NOT_FOUND;
  void* pl_Buf = Rtk50_11GetDynMemory(kListPool, static_cast<u32>(vl_Size));
  if (pl_Buf == nullptr) return TFS_MEMORY_ERROR;
  std::memset(pl_Buf, 0, static_cast<size_t>(vl_Size));
  e = mmscommon0_1TFSReadFile(vp_SrcId, pp_Src, pl_Buf, vl_Size, vl_Size);
  // Creation refuses an existing file, so this copy does not replace a destination.
  if (e == TFS_SUCCESS) e = mmscommon0_0TFSCreateFile(vp_DstId, pp_Dst, pl_Buf, vl_Size);
  RtkReleaseMemory(pl_Buf);
  return e;
}

TFS_ERROR mmscommon0_49TFSOffsetCopyFile(u8 vp_SrcId, const u16* pp_Src, u8 vp_DstId, const u16* pp_Dst,
                                         s32 vp_Offset, s32 vp_Size) {
  s32 vl_SrcSize = 0;
  TFS_ERROR e = mmscommon0_7TFSGetFileSize(vp_SrcId, pp_Src, &vl_SrcSize);
  if (e != TFS_SUCCESS) return e;
  // Written as a subtraction so that the test itself cannot overflow. Offset 0x7FFFFFFF with size
  // 1 is rejected because the sum would not fit an s32.
  if (vp_Offset < 0 || vp_Size < 0 || vp_Offset > 0x7FFFFFFF - vp_Size) return TFS_POSITION_ERROR;
  u32 vl_Bytes = static_cast<u32>(vp_Offset + vp_Size);
  u8* pl_Buf = static_cast<u8*>(Rtk50_11GetDynMemory(kListPool, vl_Bytes ? vl_Bytes : 1));
  if (pl_Buf == nullptr) return TFS_MEMORY_ERROR;
  std::memset(pl_Buf, 0, vl_Bytes);
  // Reads start at the beginning of the file, so the bytes before the offset are loaded as well.
  // Offset 100 and size 50 read 150 bytes and write the last 50.
  e = mmscommon0_1TFSReadFile(vp_SrcId, pp_Src, pl_Buf, static_cast<s32>(vl_Bytes), static_cast<s32>(vl_Bytes));
  if (e == TFS_SUCCESS) {
    s32 vl_DstSize = 0;
    bool vl_Exists = mmscommon0_7TFSGetFileSize(vp_DstId, pp_Dst, &vl_DstSize) == TFS_SUCCESS && vl_DstSize != 0;
    e = vl_Exists ? mmscommon0_2TFSModifyFile(vp_DstId, pp_Dst, pl_Buf + vp_Offset, vp_Size)
                  : mmscommon0_0TFSCreateFile(vp_DstId, pp_Dst, pl_Buf + vp_Offset, vp_Size);
  }
  RtkReleaseMemory(pl_Buf);
  return e;
}

TFS_ERROR mmscommon0_50TFSSetFileAttr(u8 vp_Id, const u16* pp_Name, u32 vp_Flags) {
  return TFFSErrorConvert2TFS(TFFS_12ChangeFileModeUCS2(vp_Id, pp_Name, TFFSAttributeConvertTFS2TFFSMode(vp_Flags)));
}

TFS_ERROR mmscommon0_51TFSGetFileAttr(u8 vp_Id, const u16* pp_Name, u32* pp_Flags) {
  *pp_Flags = 0;
  s32 e = TFFS_06GetFileStatusUCS2(vp_Id, pp_Name);
  // Uses the status that the call just above left in gs_TFFSFileStat, so no other status query may
  // come between them.
  if (e == 0) *pp_Flags = TFFSModeConvertTFFS2TFSAttribute(gs_TFFSFileStat.s_gfl_st_mode);
  return TFFSErrorConvert2TFS(e);
}

bool mmscommon0_52TFSReadOnlyCheck(u8 vp_Id, const u16* pp_Name) {
  u32 a = 0;
  // A file whose status cannot be read counts as not read-only.
  return mmscommon0_51TFSGetFileAttr(vp_Id, pp_Name, &a) == TFS_SUCCESS && (a & TFS_ATTR_READONLY);
}

bool mmscommon0_53TFSDRMCheck(u8 vp_Id, const u16* pp_Name) {
  u32 a = 0;
  return mmscommon0_51TFSGetFileAttr(vp_Id, pp_Name, &a) == TFS_SUCCESS && (a & FM_DRM);
}

TFS_ERROR mmscommon0_60TFSDeleteFileWithAttrib(u8 vp_Id, const u16* pp_Name, u32 vp_Allowed) {
  u32 a = 0;
  // One shared bit is enough: attributes 0x3 pass with 0x1 allowed, and a file without attributes
  // passes too. If the attributes cannot be read, the deletion runs and reports its own error.
  if (mmscommon0_51TFSGetFileAttr(vp_Id, pp_Name, &a) == TFS_SUCCESS && a != 0 && (a & vp_Allowed) == 0) {
    return TFS_PERMISSION_ERROR;
  }
  return mmscommon0_3TFSDeleteFile(vp_Id, pp_Name);
}

TFS_ERROR mmscommon0_61TFSRenameFileWithAttrib(u8 vp_OldId, u8 vp_NewId, const u16* pp_Old, const u16* pp_New,
                                               u8 vp_Overwrite, u32) {
  auto locked = [](u8 id, const u16* n) {
    u32 a = 0;
    return mmscommon0_51TFSGetFileAttr(id, n, &a) == TFS_SUCCESS && a != 0 && (a & TFS_ATTR_READONLY) == 0;
  };
  if (locked(vp_OldId, pp_Old) || locked(vp_NewId, pp_New)) return TFS_PERMISSION_ERROR;
  return mmscommon0_4TFSRenameFile(vp_OldId, vp_NewId, pp_Old, pp_New, vp_Overwrite);
}
