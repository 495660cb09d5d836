// IrMC process (82): the object being sent or received (name, type, length
// and the body buffer), the search of a received OBEX header sequence, and
// the storing of body chunks behind a response.
#pragma once

#include "obx.h"
#include "rtke.h"
#include "smo.h"
#include "smpb.h"

enum : u8 {
  IMC_NAME_BYTES = 66,
  IMC_TYPE_BYTES = 22,
};
constexpr u32 IMC_BODY_SIZE = 50000;
// Pool 25 holds 30,000 bytes in all: the buffer comes from the next
// dynamic pool up.
constexpr u8 IMC_BODY_POOL = 26;

// Object type codes.
enum : u8 { IMC_TYPE_VCARD = 0, IMC_TYPE_VCALENDAR = 1, IMC_TYPE_FILE = 2, IMC_TYPE_COMMAND = 3, IMC_TYPE_UNKNOWN = 20 };

typedef struct st_imc_ObjectName {
  u16 v_Length;  // bytes
  u8 a_Buffer[IMC_NAME_BYTES];  // UCS-2, big-endian
} t_imc_ObjectName;

typedef struct st_imc_ObjectTypeValue {
  u16 v_Length;
  u8 v_Value;
  u8 a_Buffer[IMC_TYPE_BYTES];  // ASCII MIME type
} t_imc_ObjectTypeValue;

typedef struct st_imc_ObjectLength {
  u32 v_Value;
  u16 v_Length;
  u8 a_Buffer[4];
} t_imc_ObjectLength;

typedef struct st_imc_BufferManagementInfo {
  u8* p_Buffer;
  u8* p_VFPResult;  // parser's read position, or end of the written part
  u32 v_Size;
  u32 v_DataLength;
  u8 v_Status;  // 1: the consumed part is to be compacted
  u8 v_MemAllocated;
} t_imc_BufferManagementInfo;

typedef struct st_imc_ObjectFields {
  t_imc_ObjectName s_Name;
  t_imc_ObjectTypeValue s_Type;
  t_imc_ObjectLength s_Length;
  t_imc_BufferManagementInfo s_Body;
} t_imc_ObjectFields;

extern t_imc_ObjectFields s_imc_ObjectFields;
// The header last taken from a received operation (a body chunk).
extern t_obx_Header s_imc_HeaderSearched;

// General Defense codes (non-blocking fault traces).
enum : u32 {
  IMC_GD_SECOND_ALLOCATION = 0x52021000u,
  IMC_GD_NO_MEMORY = 0x52021001u,
  IMC_GD_CHUNK_TOO_LARGE = 0x52021100u,
  IMC_GD_NUMBER_DROPPED = 0x52038200u,  // a vCard number beyond the record's three
};

// ---- Body buffer -----------------------------------------------------------
// One 50,000-byte block of IMC_BODY_POOL at a time; 1 when it is there.
u8 imc2_10AllocateObjectMem();
void imc2_11DesallocateObjectMem();
// Appends a chunk; 0 (and a fault trace) when it does not fit.
u8 imc2_12StoreChunk(const u8* pp_Data, u32 vp_Length);
// Moves the unread rest (from p_VFPResult) to the start, zero-fills the
// freed tail and clears v_Status.
void imc2_13CompactBuffer();
// Clears name, type (code 20) and length and rewinds the data.
void imc2_14ResetObjectFields();

// ---- Received headers --------------------------------------------------------
// Reads a received header sequence: Name, Type and Length into the object
// fields while these are empty; a Body or End of Body into
// s_imc_HeaderSearched. OBX_RSP_CONTINUE when it read cleanly, else
// OBX_RSP_BAD_REQUEST (a header past the sequence, a Name longer than
// 66 bytes, a Type longer than 22 or a Length not of 4 bytes) with nothing
// of the faulty header kept.
u8 imc1_83SearchHeaders(const u8* pp_HeadersSeq, u16 vp_Length);

// Response handling for a received PUT: with the buffer marked for
// compaction, compact it first; then append the searched body chunk.
// Returns vp_Response, or OBX_RSP_TOO_LARGE when the chunk does not fit.
u8 imc1_44StoreBodyForResponse(u8 vp_Response, u8 vp_LastOperation);

// ---- Process (82, two instances) ---------------------------------------------

enum : t_OperationType {
  MAPI_IRMC_ABORT_OPERATION_REQ = 0x5238,
  MAPI_IRMC_ABORT_OPERATION_CNF = 0x5239,
  MAPI_IRMC_ABORT_OPERATION_ERR = 0x523A,
  MAPI_IRMC_ABORT_OPERATION_IND = 0x523B,
  MAPI_IRMC_START_SYNCHRO_IND = 0x5273,
  MAPI_IRMC_START_SYNCHRO_RSP = 0x5274,
  MAPI_IRMC_START_SYNCHRO_RJT = 0x5275,
  MAPI_IRMC_STOP_SYNCHRO_IND = 0x527B,
  MAPI_IRMC_RESET_SYNCHRO_REQ = 0x5280,
  MAPI_IMC_SHUT_DOWN_IND = 0x5293,
  IMC_STANDBY_ABORT_TIMER = 0x1306,
  IMC_CLIENT_ABORT_TIMER = 0x130E,
  IMC_SERVER_ABORT_TIMER = 0x1316,
};
enum : u8 { IMC_CAUSE_SELECT = 0xB1, IMC_CAUSE_NO_EXCHANGE = 3 };
enum : u16 { IMC_APPLICATION_ID = 0x0B01 };
enum : u8 { IMC_MODE_IDLE = 0, IMC_MODE_CLIENT = 1, IMC_MODE_SERVER = 2 };
// The mode byte: idle, client or server.
u8 imc0_IrmcMode();

typedef struct st_imc_CauseErr {
  t_MsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_imc_CauseErr;

// The peer (synchronisation start and stop, abort indication).
typedef struct st_imc_PeerInd {
  t_MsgHeader s_Header;
  u8 a_RemoteDeviceAddress[6];
  u8 v_SelectedMedium;
} t_imc_PeerInd;

typedef struct st_imc_ResetSynchroReq {
  t_MsgHeader s_Header;
  u8 v_ObjectType;  // 0 phonebook, 1 calendar
} t_imc_ResetSynchroReq;

// The OBEX session below IRMC takes IRMC's responses here; the header
// values stay valid until IRMC's next operation is handled. The stand-in
// sets it; without one responses go nowhere.
using t_imc_ObexSink = void (*)(const t_obx_SendResponseReq& rp_Response);
void imc1_45SetObexSink(t_imc_ObexSink pp_Sink);

void imc1_10CreateInstance();
// Process data as at creation.
void imc1_11InitData();

// ---- Synchronisation state ---------------------------------------------------

enum : u8 { IMC_DB_PHONEBOOK = 0, IMC_DB_CALENDAR = 1, IMC_LOG_ENTRIES = 30 };
enum : u16 { IMC_SYNC_INFO_BYTES = 252, IMC_SYNC_FILE_BYTES = 4 + 2 * 252 };

typedef struct st_imc_DatabaseChanges {
  u32 v_ChangeCounter;
  u16 v_LUID;
  u8 v_Change;  // 'M' or 'D'
} t_imc_DatabaseChanges;

typedef struct st_imc_SyncInfo {
  t_imc_DatabaseChanges a_DatabaseChanges[IMC_LOG_ENTRIES];  // oldest first
  u32 v_ChangeCounter;
  u16 v_LastLUIDUsed;
  u16 v_DatabaseId;
  u8 v_DatabaseChangesNb;
} t_imc_SyncInfo;
extern t_imc_SyncInfo a_imc_SyncInfo[2];

// Counter 0, log empty, next database id, last LUID 0 (phonebook) or
// 0xFFFF (calendar).
void imc5_00ResetSyncInfo(u8 vp_Database);
// Logs a change ('D' or 'M'; a card already logged moves to the end):
// the new change counter.
u32 imc5_03UpdateSyncInfo(u8 vp_Database, u16 vp_LUID, u8 vp_Kind);
// The next LUID of a database (phonebook even 2..65532, calendar odd
// 1..65533 for card types 0x01, 0x04, 0x08, 0x10, 0x20), or 0xFFFF.
u16 imc5_91GetDatabaseLuid(u8 vp_Database, u8 vp_CardType);
// The sync-info file: "IRMC" and both states, big-endian.
void imc5_10EncodeSyncFile(u8* pp_Out);
// False (nothing changed) unless the data is a whole file with its label.
bool imc5_11DecodeSyncFile(const u8* pp_Data, u32 vp_Length);

// ---- Synchronisation objects -------------------------------------------------

enum : u8 {
  IMC_OBJ_DEVINFO = 21,
  IMC_OBJ_PB_CC = 22,
  IMC_OBJ_PB_INFO = 23,
  IMC_OBJ_PB_LOG = 24,
  IMC_OBJ_PB_CARD = 25,
  IMC_OBJ_PB_ALL = 26,
  IMC_OBJ_CAL_CC = 27,
  IMC_OBJ_CAL_INFO = 28,
  IMC_OBJ_CAL_LOG = 29,
  IMC_OBJ_CAL_CARD = 30,
  IMC_OBJ_CAL_ALL = 31,
};
constexpr u32 IMC_NO_NUMBER = 0xFFFFFFFFu;
// The code of an object name (ASCII), and the number inside a card or
// change-log name: the LUID or the counter, IMC_NO_NUMBER for "luid/.vcf"
// (a new card) or a number that does not fit.
u8 imc5_20ObjectCode(const char* pp_Name, u32* pp_Number);
// The UCS-2 object name of the object fields as ASCII; false when it holds
// another character or no name.
bool imc5_21NameAscii(char* pp_Out, u16 vp_Size);

// Texts built into pp_Out (at most vp_Size bytes, zero-terminated): their
// length, 0 when they do not fit.
u16 imc5_95BuildDeviceInfo(char* pp_Out, u16 vp_Size);
u16 imc5_97BuildInformationLog(u8 vp_Database, u16 vp_Total, u32 vp_FreeBytes, u16 vp_FreeRows, char* pp_Out,
                               u16 vp_Size);
u16 imc5_98BuildChangeLog(u8 vp_Database, u32 vp_Since, u16 vp_Total, char* pp_Out, u16 vp_Size);
// Application Parameters of a saved card: LUID (tag 1) and change counter
// (tag 2) as decimal texts. Bytes written.
u8 imc5_99BuildAppParams(u16 vp_LUID, u32 vp_Counter, u8* pp_Out);

// ---- Record conversion --------------------------------------------------------
struct st_PhoneBookExchange;
void imc3_80SMPBToVFPRecord(const t_smb_RecordSmartMapi& rp_Card, st_PhoneBookExchange* pp_Out);
void imc3_82VFPToSMPBRecord(const st_PhoneBookExchange& rp_Record, t_smb_RecordSmartMapi* pp_Out);

// ---- Inbox (service 0: objects a peer pushes) ----------------------------------

enum : t_OperationType {
  MAPI_IRMC_INBOX_DELETE_REQ = 0x5200,
  MAPI_IRMC_INBOX_DELETE_CNF = 0x5201,
  MAPI_IRMC_INBOX_DELETE_ERR = 0x5202,
  MAPI_IRMC_INBOX_READ_REQ = 0x5208,
  MAPI_IRMC_INBOX_READ_CNF = 0x5209,
  MAPI_IRMC_INBOX_READ_ERR = 0x520A,
  MAPI_IRMC_INBOX_OBJECT_IND = 0x5213,
  MAPI_IRMC_PUSH_OBJECT_STATUS_IND = 0x5233,
  MAPI_IRMC_INBOX_CONNECT_IND = 0x5243,
  MAPI_IRMC_INBOX_CONNECT_RSP = 0x5244,
  MAPI_IRMC_INBOX_CONNECT_RJT = 0x5245,
  MAPI_IRMC_INBOX_DISCONNECT_IND = 0x524B,
};
enum : u8 { IMC_INBOX_OBJECTS = 20, IMC_INBOX_FILES = 2, IMC_INBOX_NAME_CHARS = 16 };
constexpr u32 IMC_INBOX_FILE_MAX = 7168;

typedef struct st_imc_FileObject {
  const u8* p_Data;  // the inbox's copy, valid until the object is deleted
  u32 v_Length;
  u16 v_ApplicationId;
} t_imc_FileObject;

typedef union un_imc_ObjectBody {
  t_smb_RecordSmartMapi s_PhoneBookRecord;
  t_smo_CardRecord s_OrganiserCard;  // dates fitted, no LUID
  t_imc_FileObject s_File;
} t_imc_ObjectBody;

// The object indication and the read confirmation.
typedef struct st_imc_InboxObjectInd {
  t_MsgHeader s_Header;
  t_imc_ObjectBody s_ObjectBody;
  u8 a_ObjectName[IMC_NAME_BYTES];  // UCS-2, big-endian, zero-ended
  u8 v_ObjectId;
  u8 v_ObjectType;
} t_imc_InboxObjectInd, t_imc_InboxReadCnf;

typedef struct st_imc_InboxReq {
  t_MsgHeader s_Header;
  u8 v_ObjectId;
} t_imc_InboxReq;  // read and delete requests, delete confirmation

typedef struct st_imc_InboxErr {
  t_MsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_ObjectId;
} t_imc_InboxErr;

typedef struct st_imc_PushObjectStatusInd {
  t_MsgHeader s_Header;
  u8 v_Status;
} t_imc_PushObjectStatusInd;

// Objects in the inbox.
u8 imc4_10InboxCount();
// A received name (UCS-2, big-endian, zero-ended) kept at 16 characters,
// the extension moved to their end: the bytes of the result with its zero.
u16 imc4_20ShortenName(const u8* pp_Name, u16 vp_Length, u8* pp_Out);
