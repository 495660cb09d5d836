// Engine files: the platform file calls by location and name, and the
// engine's whole-file buffers by file id.
#include <cstring>

#include "dalrun.h"
#include "gfl.h"
#include "mmsdal.h"
#include "rtkpool.h"
#include "tfsapp.h"
#include "trace.h"

// Raw result of the last call made through Helper. It keeps the detail that CnvErrStatus folds
// together, such as which of several limits was reached.
s32 gv_MmsFfsLastResult;

namespace {

enum : u16 { MMS_FILE_POOL = 27 | RTK_DYN_NO_TRAP };
enum : u32 { MMS_INDEX_FILE_ID = 1 };

const t_gfl_VolName ka_AppVolume[] = "app";
// The same text mmsdal2_0FileName builds for file id 1. FFS_ModifyFile compares against it to
// recognise the index.
constexpr UCS2 ka_IndexName[] = {'1', 0};
constexpr UCS2 ka_IndexBackup[] = {'1', '.', 'b', 'a', 'k', 0};
constexpr UCS2 ka_Untitled[] = {'U', 'n', 't', 'i', 't', 'l', 'e', 'd', 0};

// Head and tail of the doubly linked list of open files. A record is in the list from NewRecord
// until Release.
FS_INFO gs_FsInfo;
enum : u32 { MMS_BLOCK_ALIGN = 8 };

void KickWatchdog() { DeviceDontTimeOut(); }

// The helper call with the volume's write-behind on, its raw result kept.
template <typename F>
V3_ESTATUS Helper(bool vp_NoSync, F fp_Call) {
  // The two sync calls must stay paired around the helper. The result is held until sync is back
  // on, so a failed call restores it as well.
  if (vp_NoSync) gfl06_05DisSync(ka_AppVolume);
  const s32 vl_Result = fp_Call();
  if (vp_NoSync) gfl06_06EnSync(ka_AppVolume);
  gv_MmsFfsLastResult = vl_Result;
  return CnvErrStatus(vl_Result);
}

// Stops at the first difference or at a shared terminator, so a short constant such as
// ka_IndexName is not read past its own end.
bool SameName(const UCS2* a, const UCS2* b) {
  for (u8 i = 0; i < MMS_FILE_NAME_CHARS; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

// At most one record exists per id, because NFS_OpenFile searches here before it adds one.
FILE_INFO* Find(FS_FILE_ID vp_Id) {
  for (FILE_INFO* f = gs_FsInfo.pHead; f != nullptr; f = f->pNext)
    if (f->fileId == vp_Id) return f;
  return nullptr;
}

// For linked records only: a null pPrev is taken to mean the head and a null pNext the tail.
// Unsaved data is dropped, so writing back is up to Close.
void Release(FILE_INFO* pp_File) {
  if (pp_File->pPrev != nullptr) pp_File->pPrev->pNext = pp_File->pNext;
  else gs_FsInfo.pHead = pp_File->pNext;
  if (pp_File->pNext != nullptr) pp_File->pNext->pPrev = pp_File->pPrev;
  else gs_FsInfo.pTail = pp_File->pPrev;
  mmsdal2_3Release(pp_File->pData);
  mmsdal2_3Release(pp_File);
}

// A record of vp_Size bytes (buffer of the initial size when given) at
// the tail of the list; null without memory.
FILE_INFO* NewRecord(FS_FILE_ID vp_Id, u8 vp_Location, const UCS2* pp_Name, FS_MODE_FLAGS vp_Mode, MDword vp_Size,
                     MDword vp_Initial) {
  auto* f = static_cast<FILE_INFO*>(mmsdal2_2Take(sizeof(FILE_INFO)));
  if (f == nullptr) return nullptr;
  *f = FILE_INFO{};
  f->fileId = vp_Id;
  f->location = vp_Location;
  // Copies the full field whatever the length of the name, so pp_Name must point to a whole name
  // array, as in NFS_OpenFile, and not to a short literal.
  std::memcpy(f->filename, pp_Name, sizeof f->filename);
  f->mode = vp_Mode;
  f->size = vp_Size;
  f->allocatedSize = vp_Size;
  // The buffer is the larger of the two sizes: 500 bytes of data with 2000 expected gives 2000,
  // with 300 expected it gives 500. If both are zero there is no buffer until the first write.
  const MDword vl_Buffer = vp_Initial != 0 ? vp_Initial : vp_Size;
  if (vp_Initial != 0) f->allocatedSize = vp_Initial;
  // An initial size below the data would leave no room for the file itself.
  if (vl_Buffer < vp_Size) f->allocatedSize = vp_Size;
  const MDword vl_Bytes = vl_Buffer < vp_Size ? vp_Size : vl_Buffer;
  if (vl_Bytes != 0) {
    f->pData = static_cast<MByte*>(mmsdal2_2Take(vl_Bytes));
    if (f->pData == nullptr) {
      // The record isn't linked yet, so it is freed directly; Release would take its null links
      // for head and tail and empty the list.
      mmsdal2_3Release(f);
      return nullptr;
    }
  }
  // Append starts behind the existing data, the other modes at the first byte.
  f->pDataPtr = f->pData != nullptr && vp_Mode == Append ? f->pData + vp_Size : f->pData;
  f->pPrev = gs_FsInfo.pTail;
  if (gs_FsInfo.pTail != nullptr) gs_FsInfo.pTail->pNext = f;
  else gs_FsInfo.pHead = f;
  gs_FsInfo.pTail = f;
  return f;
}

// Offset of the next read or write, 0 without a buffer. Reads and writes keep it between 0 and the
// file's size.
MDword Position(const FILE_INFO* f) { return f->pData != nullptr ? static_cast<MDword>(f->pDataPtr - f->pData) : 0; }

V3_ESTATUS Close(FILE_INFO* f) {
  V3_ESTATUS vl_Result = V3_ENoError;
  // Data reaches the file system only here. An unmodified file costs no write, and the create flag
  // chooses between a new file and replacing an existing one.
  if (f->mode != ReadOnly && f->modified) {
    vl_Result = f->create ? FFS_CreateFile(f->location, f->filename, f->pData, f->size)
                          : FFS_ModifyFile(f->location, f->filename, f->pData, f->size);
  }
  // The helpers keep the old file until the new one is complete: a failed
  // write-back leaves it, and the engine gets the status.
  Release(f);
  return vl_Result;
}

V3_ESTATUS Read(FILE_INFO* f, MByte* pp_Data, MDword vp_Count, MDword* pp_Read) {
  if (f->mode == OverWrite || f->mode == Append) return V3_EFSOpenModeDiffer;
  const MDword vl_Position = Position(f);
  // With size 100, position 80 and 50 bytes asked, 20 are copied and V3_EFSEndOfFile is returned
  // with a count of 20. Asking for exactly 20 gives no error; the next read then reports the end
  // with 0 bytes.
  const MDword vl_Left = f->size > vl_Position ? f->size - vl_Position : 0;
  const MDword vl_Count = vp_Count < vl_Left ? vp_Count : vl_Left;
  if (vl_Count != 0) {
    std::memcpy(pp_Data, f->pDataPtr, vl_Count);
    f->pDataPtr += vl_Count;
  }
  *pp_Read = vl_Count;
  KickWatchdog();
  return vl_Count < vp_Count ? V3_EFSEndOfFile : V3_ENoError;
}

}  // namespace

// The pool's blocks are aligned for 32-bit words: a byte before the
// aligned start tells how far the block begins before it.
void* mmsdal2_2Take(u32 vp_Bytes) {
  // Adding the alignment bytes to a size this close to the 32-bit limit would wrap to a tiny
  // block.
  if (vp_Bytes > 0xFFFFFFFFu - MMS_BLOCK_ALIGN) return nullptr;
  auto* pl_Block = static_cast<u8*>(Rtk50_11GetDynMemory(MMS_FILE_POOL, vp_Bytes + MMS_BLOCK_ALIGN));
  if (pl_Block == nullptr) return nullptr;
  // The shift runs from 1 to 8, never 0, so there is room for the marker byte. A block at an
  // address ending in 4 modulo 8 is shifted by 4; one already aligned is shifted by 8.
  const u32 vl_Shift = MMS_BLOCK_ALIGN - static_cast<u32>(reinterpret_cast<uintptr_t>(pl_Block) % MMS_BLOCK_ALIGN);
  pl_Block[vl_Shift - 1] = static_cast<u8>(vl_Shift);
  return pl_Block + vl_Shift;
}

// Accepts null or a pointer from mmsdal2_2Take. Any other pointer has no marker byte in front, and
// a wrong start address would go to the pool.
void mmsdal2_3Release(void* pp_Block) {
  if (pp_Block == nullptr) return;
  u8* pl_Aligned = static_cast<u8*>(pp_Block);
  RtkReleaseMemory(pl_Aligned - pl_Aligned[-1]);
}

// ---- Locations ----------------------------------------------------------------------------

u8 GetTfsFileDirIndex(u8 vp_Location) {
  // The table ends at the first entry whose location is MMS_LOCATION_END or above; entries behind
  // it are not seen.
  for (const t_mms_DirIdMapping& m : gv_CnvDirIdMappingTable) {
    if (m.v_Location >= MMS_LOCATION_END) break;
    if (m.v_Location == vp_Location) return m.v_DirIndex;
  }
  return MMS_DIR_NONE;
}

// Reverse lookup in the same table, but the end is recognised by the directory column. If several
// locations share a directory, the first entry wins.
u8 GetMmsClientFileDirIndex(u8 vp_DirIndex) {
  for (const t_mms_DirIdMapping& m : gv_CnvDirIdMappingTable) {
    if (m.v_DirIndex >= MMS_DIR_NONE) break;
    if (m.v_DirIndex == vp_DirIndex) return m.v_Location;
  }
  return MMS_LOCATION_END;
}

V3_ESTATUS CnvErrStatus(s32 vp_Result) {
  // The three limits on open files, files and directories all become V3_EStorageFull, and a result
  // not listed becomes V3_EInvalidArgument.
  switch (vp_Result) {
    case TFS_SUCCESS:
    case 23:  // almost full
      return V3_ENoError;
    case TFS_MEMORY_FULL: return V3_EOutOfMemory;
    case TFS_MAX_OPEN:
    case TFS_MAX_FILE:
    case TFS_MAX_DIR: return V3_EStorageFull;
    case TFS_NOT_FOUND: return V3_EFileNotFound;
    case TFS_PANIC: return V3_EFSCorrupt;
    default: return V3_EInvalidArgument;
  }
}

// ---- Platform file calls ---------------------------------------------------------------------

V3_ESTATUS FFS_ReadFile(u8 vp_Location, const UCS2* pp_Name, MByte* pp_Buffer, MDword vp_Size) {
  const u8 vl_Dir = GetTfsFileDirIndex(vp_Location);
  return Helper(true, [&] {
    return mmscommon0_1TFSReadFile(vl_Dir, pp_Name, pp_Buffer, static_cast<s32>(vp_Size), static_cast<s32>(vp_Size) + 1);
  });
}

V3_ESTATUS FFS_CreateFile(u8 vp_Location, const UCS2* pp_Name, const MByte* pp_Data, MDword vp_Size) {
  const u8 vl_Dir = GetTfsFileDirIndex(vp_Location);
  return Helper(true, [&] { return mmscommon0_0TFSCreateFile(vl_Dir, pp_Name, pp_Data, static_cast<s32>(vp_Size)); });
}

V3_ESTATUS FFS_ModifyFile(u8 vp_Location, const UCS2* pp_Name, const MByte* pp_Data, MDword vp_Size) {
  const u8 vl_Dir = GetTfsFileDirIndex(vp_Location);
  const V3_ESTATUS vl_Status =
      Helper(true, [&] { return mmscommon0_2TFSModifyFile(vl_Dir, pp_Name, pp_Data, static_cast<s32>(vp_Size)); });
  // After each successful change of the inbox index, a copy is put in DIR_MMS under the backup
  // name. The old backup is deleted before the copy is made.
  if (vl_Status == V3_ENoError && vl_Dir == DIR_MMS_INBOX && SameName(pp_Name, ka_IndexName)) {
    gfl06_05DisSync(ka_AppVolume);
    mmscommon0_3TFSDeleteFile(DIR_MMS, ka_IndexBackup);
    // The copy's result is only traced. Since these calls bypass Helper, the returned status and
    // gv_MmsFfsLastResult still tell how the change of the index itself went.
    const TFS_ERROR vl_Copy = mmscommon0_80TFSCopyFile(DIR_MMS_INBOX, DIR_MMS, ka_IndexName, ka_IndexBackup);
    gfl06_06EnSync(ka_AppVolume);
    tra1_3trace(PROCESS_MMS, "index backup %d", static_cast<int>(vl_Copy));
  }
  return vl_Status;
}

V3_ESTATUS FFS_DeleteFile(u8 vp_Location, const UCS2* pp_Name) {
  const u8 vl_Dir = GetTfsFileDirIndex(vp_Location);
  const V3_ESTATUS vl_Status = Helper(true, [&] { return mmscommon0_3TFSDeleteFile(vl_Dir, pp_Name); });
  KickWatchdog();
  return vl_Status;
}

V3_ESTATUS FFS_GetFileSize(u8 vp_Location, const UCS2* pp_Name, MDword* pp_Size) {
  const u8 vl_Dir = GetTfsFileDirIndex(vp_Location);
  s32 vl_Size = 0;
  // The helper answers "any error" for a missing file: the file layer's own
  // number tells it apart.
  const V3_ESTATUS vl_Status = Helper(false, [&] {
    const s32 e = TFFS_07GetFileSizeUCS2(vl_Dir, pp_Name, &vl_Size);
    return e == GFL_ENOENT ? s32{TFS_NOT_FOUND} : TFFSErrorConvert2TFS(e);
  });
  *pp_Size = vl_Status == V3_ENoError && vl_Size > 0 ? static_cast<MDword>(vl_Size) : 0;
  return vl_Status;
}

V3_ESTATUS FFS_GetFreeFileSpace(MDword* pp_Size) {
  s32 vl_Size = 0;
  const V3_ESTATUS vl_Status = Helper(false, [&] { return mmscommon0_8TFSGetFreeSize(&vl_Size); });
  *pp_Size = vl_Size > 0 ? static_cast<MDword>(vl_Size) : 0;
  return vl_Status;
}

V3_ESTATUS FFS_MoveFile(u8 vp_From, u8 vp_To, const UCS2* pp_Old, const UCS2* pp_New) {
  const u8 vl_From = GetTfsFileDirIndex(vp_From);
  const u8 vl_To = GetTfsFileDirIndex(vp_To);
  return Helper(true, [&] { return mmscommon0_4TFSRenameFile(vl_From, vl_To, pp_Old, pp_New, 1); });
}

// ---- Engine file interface -----------------------------------------------------------------------

void mmsdal2_0FileName(FS_FILE_ID vp_Id, const UCS2* pp_Name, UCS2* pp_Out) {
  // Clearing the whole array supplies the terminator for both kinds of name, and lets NewRecord
  // copy the field in full.
  std::memset(pp_Out, 0, MMS_FILE_NAME_CHARS * sizeof(UCS2));
  if (vp_Id != 0) {
    const s32 vl_Signed = static_cast<s32>(vp_Id);
    // Ids are written as signed decimals: 0xFFFFFFFE becomes 2 here and "-2" in the name. Unsigned
    // subtraction also handles 0x80000000, whose positive value doesn't fit a signed 32-bit
    // number.
    u32 vl_Value = vl_Signed < 0 ? 0u - vp_Id : vp_Id;
    char al_Digits[12];
    u8 n = 0;
    do {
      // Digits come out lowest first, so 305 is stored as 5, 0, 3 and read backwards below. The do
      // loop gives at least one digit.
      al_Digits[n++] = static_cast<char>('0' + vl_Value % 10);
      vl_Value /= 10;
    } while (vl_Value != 0);
    u8 o = 0;
    if (vl_Signed < 0) pp_Out[o++] = '-';
    while (n != 0) pp_Out[o++] = static_cast<UCS2>(al_Digits[--n]);
    return;
  }
  // Id 0 means the file goes by its name. A null or empty name becomes "Untitled", and a long one
  // is cut to leave the last element zero.
  const UCS2* pl_Name = pp_Name != nullptr && pp_Name[0] != 0 ? pp_Name : ka_Untitled;
  for (u8 i = 0; i + 1 < MMS_FILE_NAME_CHARS && pl_Name[i] != 0; ++i) pp_Out[i] = pl_Name[i];
}

u32 mmsdal2_1OpenFiles() {
  u32 n = 0;
  for (const FILE_INFO* f = gs_FsInfo.pHead; f != nullptr; f = f->pNext) ++n;
  return n;
}

V3_ESTATUS NFS_OpenFile(FS_FILE_ID aId, u8 aLocation, const UCS2* apFilename, FS_MODE_FLAGS aFlag,
                        FS_FILE_ID* apFileHandle, MDword adwExpectedSizeToWrite) {
  if (aFlag > Append) return V3_EBadArgument;
  if (FILE_INFO* f = Find(aId)) {
    // An id already open keeps its record, with buffer, size and position unchanged; only the mode
    // is replaced.
    f->mode = aFlag;
    if (apFileHandle != nullptr) *apFileHandle = aId;
    return V3_ENoError;
  }
  UCS2 al_Name[MMS_FILE_NAME_CHARS];
  mmsdal2_0FileName(aId, apFilename, al_Name);
  MDword vl_Size = 0;
  const V3_ESTATUS vl_Exists = FFS_GetFileSize(aLocation, al_Name, &vl_Size);
  if (vl_Exists != V3_ENoError) {
    // Reading modes need an existing file and return the lookup's status, while OverWrite and
    // Append go on with an empty record.
    if (aFlag == ReadOnly || aFlag == ReadWrite) return vl_Exists;
    FILE_INFO* f = NewRecord(aId, aLocation, al_Name, aFlag, 0, adwExpectedSizeToWrite);
    if (f == nullptr) return V3_EOutOfMemory;
    f->create = true;
    // Marked as modified from the start, so closing creates the file even if nothing was written
    // to it.
    f->modified = true;
    if (apFileHandle != nullptr) *apFileHandle = aId;
    return V3_ENoError;
  }
  // The old content is not loaded, so the buffer depends on the expected size alone.
  if (aFlag == OverWrite) vl_Size = 0;
  // The expected size counts the whole file, not the bytes to be added: appending to a 500-byte
  // file with 800 expected leaves room for 300.
  FILE_INFO* f = NewRecord(aId, aLocation, al_Name, aFlag, vl_Size, adwExpectedSizeToWrite);
  if (f == nullptr) return V3_EOutOfMemory;
  if (vl_Size != 0) {
    const V3_ESTATUS vl_Read = FFS_ReadFile(aLocation, al_Name, f->pData, vl_Size);
    if (vl_Read != V3_ENoError) {
      // Without this a record with unread contents would stay in the list, and the next open of
      // the id would succeed on it.
      Release(f);
      return vl_Read;
    }
  }
  if (apFileHandle != nullptr) *apFileHandle = aId;
  return V3_ENoError;
}

V3_ESTATUS NFS_CloseFile(FS_FILE_ID aId) {
  FILE_INFO* f = Find(aId);
  return f != nullptr ? Close(f) : V3_EIdNotFound;
}

V3_ESTATUS NFS_CloseFileHandle(FS_FILE_ID vp_Handle) { return NFS_CloseFile(vp_Handle); }

// The file is closed before this returns. The status of the close travels in the
// V3_EBNX_FileOpDone event, and the return value is V3_ENoError even when the close failed.
V3_ESTATUS NFS_CloseFileAsync(EVT_HANDLE ahEvt, FS_FILE_ID aId) {
  const V3_ESTATUS vl_Result = NFS_CloseFile(aId);
  DVT_TracePostMessage(V3_EBNX_FileOpDone, 1, vl_Result, ahEvt, __LINE__, __FILE__);
  return V3_ENoError;
}

V3_ESTATUS NFS_ReadFile(FS_FILE_ID aId, MByte* apData, MDword bytesToRead, MDword* pBytesRead) {
  if (apData == nullptr || pBytesRead == nullptr) return V3_EBadArgument;
  FILE_INFO* f = Find(aId);
  return f != nullptr ? Read(f, apData, bytesToRead, pBytesRead) : V3_EIdNotFound;
}

V3_ESTATUS NFS_ReadFileByHandle(FS_FILE_ID vp_Handle, MByte* pp_Data, MDword vp_Count, MDword* pp_Read) {
  return NFS_ReadFile(vp_Handle, pp_Data, vp_Count, pp_Read);
}

V3_ESTATUS NFS_WriteFile(FS_FILE_ID aId, const MByte* apData, MDword bytesToWrite, MDword* pBytesWritten) {
  if (apData == nullptr || pBytesWritten == nullptr) return V3_EBadArgument;
  FILE_INFO* f = Find(aId);
  if (f == nullptr) return V3_EIdNotFound;
  if (f->mode == ReadOnly) return V3_EFSOpenModeDiffer;
  // A record opened with no data and no expected size gets its buffer here, exactly as large as
  // this first write.
  if (f->pData == nullptr && bytesToWrite != 0) {
    f->pData = static_cast<MByte*>(mmsdal2_2Take(bytesToWrite));
    if (f->pData == nullptr) return V3_EOutOfMemory;
    f->pDataPtr = f->pData;
    f->allocatedSize = bytesToWrite;
  }
  f->modified = true;
  // allocatedSize is at least size, so the subtraction can't wrap. As the position is never past
  // the size, a write that passes this test stays inside the buffer. There are no partial writes.
  if (f->allocatedSize - f->size < bytesToWrite) {
    *pBytesWritten = 0;
    return V3_EOutOfMemory;
  }
  const MDword vl_Position = Position(f);  // never past the size
  if (bytesToWrite != 0) std::memcpy(f->pDataPtr, apData, bytesToWrite);
  f->pDataPtr += bytesToWrite;
  // The size grows only when the write ends past it: 20 bytes at position 40 of a 100-byte file
  // leave 100, while at position 100 they make it 120.
  if (vl_Position + bytesToWrite > f->size) f->size = vl_Position + bytesToWrite;
  *pBytesWritten = bytesToWrite;
  return V3_ENoError;
}

V3_ESTATUS NFS_GetFileSize(FS_FILE_ID aId, u8 aLocation, const UCS2* apFilename, MDword* apSize) {
  if (apSize == nullptr) return V3_EBadArgument;
  // An open file is answered from its record, because bytes written since the open are not in the
  // file system until it is closed.
  if (const FILE_INFO* f = Find(aId)) {
    *apSize = f->size;
    return V3_ENoError;
  }
  UCS2 al_Name[MMS_FILE_NAME_CHARS];
  mmsdal2_0FileName(aId, apFilename, al_Name);
  return FFS_GetFileSize(aLocation, al_Name, apSize);
}

V3_ESTATUS NFS_DeleteFile(FS_FILE_ID aId, u8 aLocation, const UCS2* apFilename) {
  // An open file may be written back when it is closed, which would work against the deletion, so
  // it has to be closed first.
  if (Find(aId) != nullptr) return V3_EFSAlreadyOpen;
  UCS2 al_Name[MMS_FILE_NAME_CHARS];
  mmsdal2_0FileName(aId, apFilename, al_Name);
  return FFS_DeleteFile(aLocation, al_Name);
}

V3_ESTATUS NFS_MoveFile(FS_FILE_ID aId, u8 aeLocationOld, u8 aeLocationNew) {
  if (Find(aId) != nullptr) return V3_EFSAlreadyOpen;
  UCS2 al_Name[MMS_FILE_NAME_CHARS];
  // The name is built from the id alone and used on both sides, so the file changes its location
  // but not its name.
  mmsdal2_0FileName(aId, nullptr, al_Name);
  return FFS_MoveFile(aeLocationOld, aeLocationNew, al_Name, al_Name);
}

V3_ESTATUS NFS_GetFreeFileSpace(MDword* apAvailable) {
  if (apAvailable == nullptr) return V3_EBadArgument;
  return FFS_GetFreeFileSpace(apAvailable);
}

// No file is touched; the caller gets 1 for any id and location.
int NFS_InitialiseMMMasterFile(FS_FILE_ID, u8) { return 1; }
