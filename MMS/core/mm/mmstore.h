// Message store: a header per message in memory (message nodes) and in one
// index file, the encoded body in one body file per message, message ids,
// queries, listings and asynchronous changes, and the portable header
// record exchanged with the master processor.
#pragma once

#include "mmsglobals.h"

typedef u32 MM_MESSAGE_ID;
enum : MM_MESSAGE_ID { MM_FIRST_MESSAGE_ID = 2, MM_EMPTY_RECORD_ID = 0xFFFFFFFF, MM_ID_NOT_FOUND = 0xFFFFFFFF };
enum : FS_FILE_ID { MM_INDEX_FILE_ID = 1 };

enum MESSAGE_TYPE : u8 {
  EMtSms = 0,
  EMtSmscb = 1,
  EMtWemt = 2,
  EMtMms = 3,
  EMtMmsSmil = 4,
  EMtMmsXhtml = 5,
  EMtMmsMixed = 6,
  EMtMmsNotSet = 7,
  EMtMmsNotMarkUp = 8,
  MT_NUM_MESSAGE_TYPES = 9
};
inline bool IsSMS(u8 t) { return t <= EMtWemt; }
inline bool IsMMS(u8 t) { return t >= EMtMms && t < MT_NUM_MESSAGE_TYPES; }

enum MM_E_MESSAGE_LOCATION : u8 {
  EMlInbox = 1,
  EMlOutbox = 2,
  EMlDraft = 3,
  EMlMyFolder1 = 4,
  EMlMyFolder2 = 5,
  EMlTemplate = 6,
  EMlSentBox = 7,
  MT_NUM_LOCATIONS = 8
};

typedef u8 MM_E_MMS_MESSAGE_CLASS;
typedef u8 MM_E_PRIORITY;
typedef u8 MM_E_READ_STATUS;
typedef u8 MM_E_REPLY_CHARGING_FIELD;
typedef u8 MM_E_STATUS;
typedef u8 Q7_E_MMS_RETRIEVAL_CONDITION;
enum MM_E_UPDATETYPE : u8 { EUTNone = 0, EUTCreated = 1, EUTBodySet = 2, EUTHeaderUpdate = 3, EUTDeleted = 4 };
enum MM_E_SENT_STATUS : u8 {
  ESsNotSent = 0,
  ESsBeingSent = 1,
  ESsSentOk = 2,
  ESsSendFailed = 3,
  ESsSendCancelled = 4
};
enum MM_E_SMS_ENCODING : u8 {
  EEncodingGSM7Bit = 0,
  EEncoding8BitASCII = 1,
  EEncodingUCS2 = 2,
  EEncoding7BitASCII = 3,
  EEncodingGSM8Bit = 4,
  EEncodingIS91 = 5,
  EEncodingUNICODE = 6,
  EEncodingIA5 = 7,
  EEncodingHebrew = 8,
  EEncodingLatin = 9
};

// Message flag bits (MM_LIST_PARAM is a mask of them).
typedef u32 MM_LIST_PARAM;
enum : u32 {
  MM_FLAG_INBOX = 0x00000001,
  MM_FLAG_OUTBOX = 0x00000002,
  MM_FLAG_DRAFT = 0x00000004,
  MM_FLAG_MYFOLDER1 = 0x00000008,
  MM_FLAG_MYFOLDER2 = 0x00000010,
  MM_FLAG_TEMPLATE = 0x00000020,
  MM_FLAG_READ = 0x00000100,
  MM_FLAG_UNREAD = 0x00000200,
  MM_FLAG_INCOMPLETE = 0x00000400,
  MM_FLAG_DRM = 0x00000800,
  MM_FLAG_NO_DRM = 0x00001000,
  MM_FLAG_DELIVERED = 0x00002000,
  MM_FLAG_NOT_DELIVERED = 0x00004000,
  MM_FLAG_COMPLETE = 0x00020000,
  MM_FLAG_NOT_SENT = 0x00040000,
  MM_FLAG_BEING_SENT = 0x00080000,
  MM_FLAG_SENT_OK = 0x00100000,
  MM_FLAG_SEND_FAILED = 0x00200000,
  MM_FLAG_SEND_CANCELLED = 0x00400000,
  MM_FLAG_NO_PENDING_ACK = 0x00800000,
  MM_FLAG_PENDING_ACK = 0x01000000,
  MM_FLAG_RETRIEVED = 0x02000000,
  MM_FLAG_NOT_RETRIEVED = 0x04000000,
  MM_FLAG_SENTBOX = 0x08000000,
  MM_FLAGS_KEPT = 0x00000040 | 0x00000080 | 0x00008000 | 0x00010000
};

// The store's reporter code in the parameter of V3_EBNX_OpError.
enum : u32 { MM_OP_ERROR_BASE = 0x8C00000 };
// Parts of a body stored by MM_StoreMessageBodyAsync.
enum : u32 { MM_BODY_PART_BYTES = 5000 };

struct MM_S_SMS_MSG_HDR {
  MBool blUDHPresent;
  MM_E_SMS_ENCODING encoding;
  UCS2* pszAddress;
  u8 pid;
  u8 numParts;
  u8 partNum;
};

struct MM_S_DELIVERY_REPORTS {
  MDword dwEntryCount;
  MM_E_STATUS* pEntries;  // one per recipient
};
struct MM_S_PREV_SENT_BY_ENTRY {
  MDword dwSequenceNumber;
  UCS2* pValue;
};
struct MM_S_PREV_SENT_BY {
  MDword dwEntryCount;
  MM_S_PREV_SENT_BY_ENTRY* pEntries;
};
struct MM_S_PREV_SENT_DATE_ENTRY {
  MDword dwSequenceNumber;
  MM_S_TIME_STAMP value;
};
struct MM_S_PREV_SENT_DATE {
  MDword dwEntryCount;
  MM_S_PREV_SENT_DATE_ENTRY* pEntries;
};

struct MM_S_MMS_MSG_HDR {
  UCS2* pMmsTransactionId;
  UCS2* pServerMessageId;
  MM_E_MMS_MESSAGE_CLASS mmsClass;
  u16 version;
  MBool deliveryReport;
  MBool readReport;
  u32 size;  // of the stored encoded message
  MM_S_TIME_STAMP expiryTime;
  MM_S_TIME_STAMP currentDate;
  MM_E_PRIORITY priority;
  UCS2* pContentType;
  UCS2* pFrom;
  UCS2* pToList;  // recipient lists: addresses separated by ","
  UCS2* pCcList;
  UCS2* pBccList;
  UCS2* pSubject;
  UCS2* pUrl;
  MBool setDeferred;
  MBool setRejected;
  MBool retrieved;
  MBool expired;
  MBool delivered;
  MBool readRemote;
  MM_E_UPDATETYPE updateType;
  MBool pendingAck;
  Q7_E_MMS_RETRIEVAL_CONDITION retrievalType;
  MM_E_SENT_STATUS sentStatus;
  MM_S_TIME_STAMP downloadDate;
  MM_S_TIME_STAMP wap209DownloadDate;
  MM_S_DELIVERY_REPORTS deliveryReports;
  MM_E_READ_STATUS eReadStatus;
  UCS2* pReplyChargingID;
  MM_E_REPLY_CHARGING_FIELD rplyCharValue;
  MM_S_TIME_STAMP rplyCharDeadline;
  u32 rplyCharSize;
  MM_S_PREV_SENT_BY previouslySentBy;
  MM_S_PREV_SENT_DATE previouslySentDate;
  MBool bProtected;
};

union MM_U_TYPE_HEADER {
  MM_S_SMS_MSG_HDR sms;
  MM_S_MMS_MSG_HDR mms;
};

// Strings are zero-terminated UCS-2 on the engine heap, or null.
struct MM_S_MESSAGE_HEADER {
  ORPHAN_MEM_HEADER memHdr;  // MM_FreeMessageHeader for a header of its own
  MM_MESSAGE_ID id;
  MESSAGE_TYPE type;
  MM_S_TIME_STAMP timestamp;
  MM_E_MESSAGE_LOCATION location;
  MM_U_TYPE_HEADER messageTypeHeader;  // by type
  u32 messageFlags;
  u16 reference;  // concatenation reference of a short message
  MBool read;
  MBool complete;  // the body is stored
  u8 drmSet;
  UCS2* pName;
  u32 userFlag;
};

struct MM_S_MESSAGE_PART_DATA {
  u32 size;
  u32 xData;  // an extra word kept with the part
  MByte* pData;
};

struct MM_S_MESSAGE_BODY_PART_NODE {
  MM_S_MESSAGE_PART_DATA* pMsgPart;
  u16 partNo;
  MM_S_MESSAGE_BODY_PART_NODE* pNext;
};
struct MM_S_MESSAGE_BODY_PART_LIST {
  MM_MESSAGE_ID messageID;
  MDword numMessageParts;
  MM_S_MESSAGE_BODY_PART_NODE* pHead;
};

struct MM_S_MESSAGE_NODE {
  MM_S_MESSAGE_NODE* pNext;
  MM_S_MESSAGE_NODE* pPrev;
  MM_S_MESSAGE_HEADER header;
  FS_FILE_ID fileHandle;  // body file, 0 = none
  MM_S_MESSAGE_BODY_PART_LIST* pbodyList;
  u32 pos;
};

struct MM_S_MESSAGE_LIST {
  u32 numMessages;
  MM_S_MESSAGE_NODE* pHead;
  MM_S_MESSAGE_NODE* pTail;
};

// A part handed to the store (the store takes it; MM_FreeMessagePart).
struct MM_S_MESSAGE_PART {
  ORPHAN_MEM_HEADER memHdr;
  MM_MESSAGE_ID id;    // multimedia message
  u16 reference;       // short message
  MESSAGE_TYPE type;
  MM_U_TYPE_HEADER* pHeader;  // type header to apply, or null; short messages need one
  MM_S_MESSAGE_PART_DATA* pData;  // null or size 0 with no data: end of a multimedia body
};

struct MM_S_MESSAGE_BODY {
  MDword numMessageParts;
  MM_S_MESSAGE_PART_DATA** ppMessageParts;
};
struct MM_S_MESSAGE {
  ORPHAN_MEM_HEADER memHdr;  // FreeMessage
  MM_S_MESSAGE_HEADER* pHeader;
  MM_S_MESSAGE_BODY pBody;
};
struct MM_S_MESSAGE_HEADER_LIST {
  ORPHAN_MEM_HEADER memHdr;  // FreeMessageHdrList
  MDword size;
  MM_S_MESSAGE_HEADER** ppList;
};

// The index in memory and the header under update.
extern MM_S_MESSAGE_LIST mm_message_list;
extern MM_S_MESSAGE_NODE* pUpdateMsgNode;

// ---- Records of the store's callers ----------------------------------------

// A deep copy on the engine heap (memHdr MM_FreeMessageHeader); null without
// memory.
MM_S_MESSAGE_HEADER* MM_DuplicateMessageHeader(const MM_S_MESSAGE_HEADER* apSrc);
// Deep copy into apDst (whose own fields are overwritten, not released).
V3_ESTATUS CopyMessageHeader(MM_S_MESSAGE_HEADER* apDst, const MM_S_MESSAGE_HEADER* apSrc);
// Releases the strings and arrays of a header, not the record.
void MM_ReleaseHeaderFields(MM_S_MESSAGE_HEADER* apHdr);
// Releases the fields and the record.
void MM_FreeMessageHeader(void* apHdr);
// A part of `size` bytes copied from apData (none for size 0).
MM_S_MESSAGE_PART* MM_CreateMessagePart(MESSAGE_TYPE aType, MM_MESSAGE_ID aId, const MByte* apData, u32 aSize);
void MM_FreeMessagePart(void* apPart);
void FreeMessage(void* apMsg);
void FreeMessageHdrList(void* apList);
// Recomputes the flag bits (MM_FLAGS_KEPT keep their values).
void ConstructMessageFlag(MM_S_MESSAGE_HEADER* apHdr);

// ---- Store API ----------------------------------------------------------------
// Asynchronous operations answer V3_ENoError when queued; the requester's
// handle then gets exactly one V3_EBNX_FileOpDone or V3_EBNX_OpError
// (MM_OP_ERROR_BASE + (status & 0x7FF)).

V3_ESTATUS MM_Initialise();
V3_ESTATUS MM_Close();
V3_ESTATUS MM_GetNumberOfMessages(MDword* apNumMsgs);
V3_ESTATUS MM_CreateMessageEntryAsync(EVT_HANDLE evtHandle, MM_S_MESSAGE_HEADER* apMessageHeader);
// apMessagePart is a MM_S_MESSAGE_PART (the run time routes it as a pointer).
V3_ESTATUS MM_StoreMessagePartAsync(EVT_HANDLE evtHandle, void* apMessagePart);
V3_ESTATUS MM_StoreMessageBodyAsync(MM_MESSAGE_ID aMessageId, MSafeData* apData, EVT_HANDLE aevtHandle);
V3_ESTATUS MM_DeleteMessageAsync(EVT_HANDLE evtHandle, MM_MESSAGE_ID aMessageId);
V3_ESTATUS MM_DeleteMessageBodyAsync(EVT_HANDLE evtHandle, MM_MESSAGE_ID aMessageId);
V3_ESTATUS MM_ModifyMessageParamsAsync(EVT_HANDLE evtHandle, MM_MESSAGE_ID aMessageId,
                                       MM_S_MESSAGE_HEADER* apMessageHeader);
V3_ESTATUS MM_BeginUpdateHeader(MM_MESSAGE_ID aId);
V3_ESTATUS MM_CommitUpdateHeaderAsync(EVT_HANDLE evtHandle, MM_MESSAGE_ID aId);
V3_ESTATUS MM_CancelUpdateHeader(MM_MESSAGE_ID aId);
V3_ESTATUS MM_RetrieveMessageHeader(MM_MESSAGE_ID aMesssageId, MM_S_MESSAGE_HEADER** appMessageHeader);
V3_ESTATUS MM_RetrieveMessageBody(MM_MESSAGE_ID aMessageId, MByte* apData, MDword* apSize);
V3_ESTATUS MM_RetrieveMessageComplete(MM_S_MESSAGE** appMsg, MM_MESSAGE_ID aMessageId);
V3_ESTATUS MM_ListMessagesByParam(MM_S_MESSAGE_HEADER_LIST** appMessages, MM_LIST_PARAM aParams);
V3_ESTATUS MM_ExportMessageHeader(MM_MESSAGE_ID aMessageId, MByte* apData, MDword* apSize);
V3_ESTATUS MM_ImportMessageHeaderAsync(MSafeData* apData, EVT_HANDLE aevtHandle);
MM_MESSAGE_ID MM_UtilMmsFindIdByServerId(const UCS2* apServerMessageId);
V3_ESTATUS MM_UtilSetDeliveryReport(MM_MESSAGE_ID aId, const UCS2* apAddress, MM_E_STATUS aDeliveryStatus);
V3_ESTATUS MM_UtilClearDeliveryReports(MM_MESSAGE_ID aId);
V3_ESTATUS MM_UtilGetEncodedMmsMessageSize(MM_MESSAGE_ID aId, MDword* apSize);
V3_ESTATUS MM_UtilGetExportedMmsHeaderSize(MM_MESSAGE_ID aMessageId, MDword* apSize);

// ---- Field getters and setters -------------------------------------------------
// Getters: V3_EHeaderNotFound for an unknown id (and for MMS fields of a
// short message). A string comes back in apArg as a new buffer the caller
// releases (StaticSafeStringDestructor), size 0 and null when absent.
// Setters act on the header under update only; a string setter takes over
// the argument's buffer.

#define MM_GET(name, T, field, mms) V3_ESTATUS name(MM_MESSAGE_ID aId, T* apArg);
#define MM_GETS(name, field, mms) V3_ESTATUS name(MM_MESSAGE_ID aId, MSafeString* apArg);
#define MM_SET(name, T, field, mms) V3_ESTATUS name(MM_MESSAGE_ID aId, T aArg);
#define MM_SETS(name, field, mms) V3_ESTATUS name(MM_MESSAGE_ID aId, MSafeString aArg);
#include "mmstoreacc.h"
#undef MM_GET
#undef MM_GETS
#undef MM_SET
#undef MM_SETS
V3_ESTATUS MM_UtilSetFolder(MM_MESSAGE_ID aId, MM_E_MESSAGE_LOCATION aArg);
V3_ESTATUS MM_UtilSetReplyChargingID(MM_MESSAGE_ID aId, const UCS2* apArg);
V3_ESTATUS MM_UtilSetName(MM_MESSAGE_ID aId, const UCS2* apArg);

// ---- Files of the store -----------------------------------------------------------

// The whole-index writer and reader (with repair) and the repair of the
// list; exposed for the fuzz target and the tools.
V3_ESTATUS WriteHeaderList();
V3_ESTATUS ReadMessageHeaderList();
MBool MM_Recover();
// Releases every node (nothing written).
void MM_EmptyList();
