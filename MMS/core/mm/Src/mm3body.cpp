// Body files: a head (parts, message id, total) and the parts, big-endian.
#include <cstring>

#include "mm0int.h"

namespace {

// Stores a message body in one file and rebuilds it from there. WriteMessageBody checks the list,
// writes a ten-byte head and then a ten-byte head plus data for each part. ReadMessageBody walks
// the same layout and hands the caller a newly allocated list. PutBE and GetBE fix the byte order,
// while Write and Read skip empty transfers and pass on the file status. Deleting and moving work
// on the whole file by its id and location.
void PutBE(MByte* p, u32 v, int n) {
  for (int i = n - 1; i >= 0; --i) *p++ = static_cast<MByte>(v >> (8 * i));
}
u32 GetBE(const MByte* p, int n) {
  u32 v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

V3_ESTATUS Write(FS_FILE_ID id, const MByte* p, MDword n) {
  if (n == 0) return V3_ENoError;
  MDword w = 0;
  return NFS_WriteFile(id, p, n, &w);
}

V3_ESTATUS Read(FS_FILE_ID id, MByte* p, MDword n) {
  if (n == 0) return V3_ENoError;
  MDword got = 0;
  const V3_ESTATUS r = NFS_ReadFile(id, p, n, &got);
  // A short read comes back without an error status, so the byte count is compared to turn a
  // truncated file into a failure.
  if (r == V3_ENoError && got != n) return V3_EFSEndOfFile;
  return r;
}

}  // namespace

V3_ESTATUS WriteMessageBody(const MM_S_MESSAGE_BODY_PART_LIST* apList, u8 aLocation, FS_FILE_ID aFileId) {
  // The part count is stored in two bytes, so more than 65535 parts cannot be represented.
  if (aFileId == 0 || apList == nullptr || apList->pHead == nullptr || apList->numMessageParts > 0xFFFF)
    return V3_EBadArgument;
  // Summed in 64 bits so that large part sizes cannot wrap before the range check. Parts of 100
  // and 0 bytes give 110 + 10 = 120; the file head adds another 10, for 130 in the file.
  u64 vl_Total = 0;
  for (const MM_S_MESSAGE_BODY_PART_NODE* n = apList->pHead; n != nullptr; n = n->pNext)
    vl_Total += static_cast<u64>(n->pMsgPart->size) + 10;
  if (vl_Total + 10 > 0xFFFFFFFFu) return V3_EBadArgument;
  FS_FILE_ID vl_Handle = 0;
  V3_ESTATUS r = NFS_OpenFile(aFileId, aLocation, nullptr, OverWrite, &vl_Handle, static_cast<MDword>(vl_Total + 10));
  if (r != V3_ENoError) return r;
  MByte head[10];
  PutBE(head, apList->numMessageParts, 2);
  PutBE(head + 2, apList->messageID, 4);
  PutBE(head + 6, static_cast<u32>(vl_Total), 4);
  r = Write(aFileId, head, 10);
  for (const MM_S_MESSAGE_BODY_PART_NODE* n = apList->pHead; r == V3_ENoError && n != nullptr; n = n->pNext) {
    PutBE(head, n->partNo, 2);
    PutBE(head + 2, n->pMsgPart->xData, 4);
    PutBE(head + 6, n->pMsgPart->size, 4);
    r = Write(aFileId, head, 10);
    if (r == V3_ENoError) r = Write(aFileId, n->pMsgPart->pData, n->pMsgPart->size);
  }
  // A failed write removes the file, so no half-written body stays behind under this id.
  if (r != V3_ENoError) {
    NFS_CloseFile(aFileId);
    NFS_DeleteFile(aFileId, aLocation, nullptr);
    return r;
  }
  return NFS_CloseFile(aFileId);
}

V3_ESTATUS ReadMessageBody(FS_FILE_ID aFileId, u8 aLocation, MM_S_MESSAGE_BODY_PART_LIST** appList) {
  *appList = nullptr;
  FS_FILE_ID vl_Handle = 0;
  V3_ESTATUS r = NFS_OpenFile(aFileId, aLocation, nullptr, ReadOnly, &vl_Handle, 0);
  if (r != V3_ENoError) return r;
  MDword vl_Left = 0;
  r = NFS_GetFileSize(aFileId, aLocation, nullptr, &vl_Left);
  auto* list = static_cast<MM_S_MESSAGE_BODY_PART_LIST*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_BODY_PART_LIST)));
  if (r == V3_ENoError && list == nullptr) r = V3_EOutOfMemory;
  MByte head[10];
  MDword vl_Parts = 0;
  if (r == V3_ENoError) r = Read(aFileId, head, 2);
  if (r == V3_ENoError) {
    vl_Parts = GetBE(head, 2);
    // vl_Left tracks the bytes still unread and stops at zero instead of wrapping. In a 130-byte
    // file it is 128 after the count and 120 after the rest of the head.
    vl_Left = vl_Left >= 2 ? vl_Left - 2 : 0;
    if (vl_Parts != 0) {
      r = Read(aFileId, head, 8);
      if (r == V3_ENoError) {
        list->messageID = GetBE(head, 4);
        vl_Left = vl_Left >= 8 ? vl_Left - 8 : 0;
      }
    }
  }
  MM_S_MESSAGE_BODY_PART_NODE** at = list != nullptr ? &list->pHead : nullptr;
  for (MDword i = 0; r == V3_ENoError && i < vl_Parts; ++i) {
    r = Read(aFileId, head, 10);
    if (r != V3_ENoError) break;
    vl_Left = vl_Left >= 10 ? vl_Left - 10 : 0;
    const u32 vl_Size = GetBE(head + 6, 4);
    // The stored size is checked against what the file still holds before it is used for an
    // allocation.
    if (vl_Size > vl_Left) {
      r = V3_EFSEndOfFile;
      break;
    }
    auto* node = static_cast<MM_S_MESSAGE_BODY_PART_NODE*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_BODY_PART_NODE)));
    auto* data = static_cast<MM_S_MESSAGE_PART_DATA*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_PART_DATA)));
    MByte* bytes = vl_Size != 0 ? static_cast<MByte*>(MMS_MemMgr_Allocate(vl_Size)) : nullptr;
    if (node == nullptr || data == nullptr || (vl_Size != 0 && bytes == nullptr)) {
      MMS_MemMgr_Deallocate(node);
      MMS_MemMgr_Deallocate(data);
      MMS_MemMgr_Deallocate(bytes);
      r = V3_EOutOfMemory;
      break;
    }
    node->partNo = static_cast<u16>(GetBE(head, 2));
    data->xData = GetBE(head + 2, 4);
    data->size = vl_Size;
    data->pData = bytes;
    // The node is linked before its bytes are read, so a failing read leaves it to mm_FreePartList
    // with the rest of the list.
    node->pMsgPart = data;
    *at = node;
    at = &node->pNext;
    ++list->numMessageParts;
    r = Read(aFileId, bytes, vl_Size);
    vl_Left -= vl_Size;
  }
  NFS_CloseFile(aFileId);
  if (r != V3_ENoError) {
    mm_FreePartList(list);
    return r;
  }
  *appList = list;
  return V3_ENoError;
}

V3_ESTATUS DeleteMessageBody(FS_FILE_ID aFileId, u8 aLocation) { return NFS_DeleteFile(aFileId, aLocation, nullptr); }

V3_ESTATUS RenameMoveMessage(FS_FILE_ID aFileId, u8 aNewLocation, u8 aOldLocation) {
  // An unchanged location needs no file operation and counts as success.
  if (aNewLocation == aOldLocation) return V3_ENoError;
  return NFS_MoveFile(aFileId, aOldLocation, aNewLocation);
}
