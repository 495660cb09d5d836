// What the message store's files share.
#pragma once

#include "dalrun.h"
#include "mmsdevice.h"
#include "mmstore.h"

class mm_EngineLock {
 public:
  mm_EngineLock(int vp_Line, const char* pp_File) : line_(vp_Line), file_(pp_File) {
    TraceDeviceEnterCriticalSection(evtQueueSync, line_, file_);
  }
  ~mm_EngineLock() { TraceDeviceLeaveCriticalSection(evtQueueSync, line_, file_); }
  mm_EngineLock(const mm_EngineLock&) = delete;
  mm_EngineLock& operator=(const mm_EngineLock&) = delete;

 private:
  int line_;
  const char* file_;
};
#define MM_LOCK mm_EngineLock vl_Lock(__LINE__, __FILE__)

// Modes of ModifyMessageHeader.
enum : int { MM_MODE_ADDED = 65, MM_MODE_UPDATED = 85, MM_MODE_DELETING = 68 };

// Is the transaction manager transferring this message?
MBool TM_IsProcessingMessage(MM_MESSAGE_ID aId);

// Flag bit of each folder (index = location).
extern const u32 kMmFolderFlag[MT_NUM_LOCATIONS];
// Flag bit of each sent status.
extern const u32 kMmSentStatusFlag[5];
extern const UCS2 pMMMasterFilename[];

// Contexts and completions.
EVT_HANDLE mm_NewContext(EVT_HANDLER handler, EVT_HANDLE parent, void* pData);
void mm_FreeContext(EVT_HANDLE ctx);
V3_ESTATUS mm_Post(V3_EVENT_ID id, MESSAGE_PARAM param, EVT_HANDLE h);
void mm_ReportError(EVT_HANDLE requester, V3_ESTATUS status);
void mm_ReportDone(EVT_HANDLE requester, MESSAGE_PARAM param);
// A context that turns an index close status into the requester's
// completion (param on success).
EVT_HANDLE mm_CompletionContext(EVT_HANDLE requester, MESSAGE_PARAM param);
V3_ESTATUS MM_EventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);

// Nodes.
MM_S_MESSAGE_NODE* mm_FindNode(MM_MESSAGE_ID aId);
MM_S_MESSAGE_NODE* mm_NewNode();
void mm_Append(MM_S_MESSAGE_NODE* apNode);
void mm_Unlink(MM_S_MESSAGE_NODE* apNode);
void mm_ReleaseNode(MM_S_MESSAGE_NODE* apNode);
void mm_ReleaseBodyList(MM_S_MESSAGE_NODE* apNode);
MM_MESSAGE_ID GenerateMessageID();
void SetMessageUpdateType(MM_S_MESSAGE_HEADER* apHdr, MM_E_UPDATETYPE aType);
void mm_ReleaseTypeHeader(MESSAGE_TYPE aType, MM_U_TYPE_HEADER* apHdr);
V3_ESTATUS mm_CopyTypeHeader(MESSAGE_TYPE aType, MM_U_TYPE_HEADER* apDst, const MM_U_TYPE_HEADER* apSrc);
UCS2* mm_CopyString(const UCS2* apSrc);

// Index file.
V3_ESTATUS ModifyMessageHeader(MM_S_MESSAGE_NODE* apNode, int aMode, EVT_HANDLE aHandle);
MDword CalculateNodeSize(const MM_S_MESSAGE_NODE* apNode);
// Writes one record (L and the record) into apBuf of aCapacity bytes;
// answers the bytes written, 0 when it does not fit.
MDword mm_WriteRecord(const MM_S_MESSAGE_NODE* apNode, MByte* apBuf, MDword aCapacity);
// Parses one record of aLen bytes into apNode (strings allocated).
V3_ESTATUS ReadHeader(MM_S_MESSAGE_NODE* apNode, const MByte* apRec, MDword aLen);

// Body files.
V3_ESTATUS WriteMessageBody(const MM_S_MESSAGE_BODY_PART_LIST* apList, u8 aLocation, FS_FILE_ID aFileId);
V3_ESTATUS ReadMessageBody(FS_FILE_ID aFileId, u8 aLocation, MM_S_MESSAGE_BODY_PART_LIST** appList);
V3_ESTATUS DeleteMessageBody(FS_FILE_ID aFileId, u8 aLocation);
V3_ESTATUS RenameMoveMessage(FS_FILE_ID aFileId, u8 aNewLocation, u8 aOldLocation);
void mm_FreePartList(MM_S_MESSAGE_BODY_PART_LIST* apList);

// Portable record.
MDword _MM_GetExportHeaderSize(const MM_S_MESSAGE_HEADER* apHdr);
// Parses a record into a new header (memHdr set); V3_EHeaderIncomplete when
// it runs past the bytes.
V3_ESTATUS mm_ParseExportRecord(const MByte* apData, MDword aSize, MM_S_MESSAGE_HEADER** appHdr);
