// Message families: field maps between IPC records (big-endian, offsets
// from the start of the IPC message) and local application messages.
#pragma once

#include "tipclink.h"

enum : u8 {
  TIPC_F_BYTES = 0,  // copied, cut to the smaller size, the rest zero
  TIPC_F_STR = 1,    // as bytes, and terminated within the receiver's size
  TIPC_F_U16 = 2,
  TIPC_F_U32 = 3,
  TIPC_F_LEN = 4,    // a length byte: on receipt at most v_LocSize
};
typedef struct st_tipc_Field {
  u16 v_Ipc;
  u16 v_Loc;
  u16 v_IpcSize;
  u16 v_LocSize;
  u8 v_Kind;
} t_tipc_Field;

// Where a decoded message goes.
enum : u8 {
  TIPC_TO_NONE = 0,    // this side never receives the code
  TIPC_TO_SPC = 1,     // call supervisor, as from the MMI
  TIPC_TO_MMI = 2,     // the MMI, from the link
  TIPC_TO_ROUTER = 3,  // the application-interface router, from the link
  TIPC_TO_SPD = 4,     // phonebook supervisor, from the link
  TIPC_TO_SELF = 5,    // handled by the link process
  TIPC_TO_SPN = 6,     // network supervisor, from the link
  TIPC_TO_SPE = 7,     // security supervisor, from the link
  TIPC_TO_SPS = 8,     // supplementary-services supervisor, from the link
  TIPC_TO_SPP = 9,     // parameter supervisor, from the link
  TIPC_TO_SPM = 10,    // SMS supervisor, as from the MMI
  TIPC_TO_REQUESTER = 11,  // the sender of the last SMS request sent to the master
  TIPC_TO_ATPCTM = 12,     // AT customisation process, from the link
};
// Call identity adjustment on receipt.
enum : u8 { TIPC_ID_NONE = 0, TIPC_ID_ADD = 1, TIPC_ID_ADD_NONZERO = 2, TIPC_ID_SUB = 3 };
enum : u8 { TIPC_CALL_ID_SHIFT = 7 };

typedef struct st_tipc_FamilyRow {
  u16 v_IpcCode;
  u16 v_LocalOp;
  u16 v_LinkLength;  // what this side sends, 0: never sent
  u16 v_LocalSize;   // the local message's size
  u8 v_To;
  u8 v_IdAdjust;
  u16 v_IdOffset;    // IPC offset of the call identity
  const t_tipc_Field* p_Fields;
  u8 v_NbFields;
} t_tipc_FamilyRow;

enum : u16 { TIPC_IPC_HEADER = 12 };

constexpr u16 tipc_RunSize(size_t vp_Local, size_t vp_Ipc) {
  return static_cast<u16>((vp_Local < vp_Ipc ? vp_Local : vp_Ipc) - TIPC_IPC_HEADER);
}
// One byte run over the body, to the smaller of the local record and the
// IPC record (link length less the link header).
#define TIPC_BODY_RUN(LOCAL, IPC_RECORD) \
  {TIPC_IPC_HEADER, TIPC_IPC_HEADER, tipc_RunSize(LOCAL, IPC_RECORD), tipc_RunSize(LOCAL, IPC_RECORD), TIPC_F_BYTES}

// Rows by IPC code and by local operation; nullptr when none.
const t_tipc_FamilyRow* tipc_RowByCode(const t_tipc_FamilyRow* pp_Rows, u16 vp_Count, u16 vp_Code);
const t_tipc_FamilyRow* tipc_RowByOp(const t_tipc_FamilyRow* pp_Rows, u16 vp_Count, u16 vp_Op);
// Bytes of the IPC record the fields read (the shortest message accepted).
u16 tipc_IpcNeeded(const t_tipc_FamilyRow& rp_Row);
// Local fields from an IPC message / IPC fields from a local message of
// vp_LocLen bytes (fields beyond it stay zero).
void tipc_FieldsToLocal(const t_tipc_FamilyRow& rp_Row, const u8* pp_Ipc, u8* pp_Loc);
void tipc_FieldsToIpc(const t_tipc_FamilyRow& rp_Row, const u8* pp_Loc, u16 vp_LocLen, u8* pp_Ipc);
// The local offset that carries IPC offset vp_IpcOffset, 0xFFFF if none.
u16 tipc_LocalOffsetOf(const t_tipc_FamilyRow& rp_Row, u16 vp_IpcOffset);
// A link message for a row: Len = link length, the IPC code written; none
// when no block is free.
TipcMsg* tipc_NewIpcMsg(const t_tipc_FamilyRow& rp_Row);
inline u8* tipc_IpcBody(TipcMsg* pp_Msg) { return reinterpret_cast<u8*>(pp_Msg) + TIPC_HEADER_SIZE; }
// Allocates the local message of a row, copies the fields, sends it to the
// row's destination; false when refused (short message, no block).
bool tipc_DeliverLocal(const t_tipc_FamilyRow& rp_Row, const u8* pp_Ipc, u16 vp_Len);
// The two halves: the local message built (none when refused) and sent to
// the row's destination (released when it cannot be).
u8* tipc_BuildLocal(const t_tipc_FamilyRow& rp_Row, const u8* pp_Ipc, u16 vp_Len);
bool tipc_SendLocal(const t_tipc_FamilyRow& rp_Row, u8* pp_Msg);
// Encodes a local message by a family's rows: 1 with the link message in
// *pp_Out, 0 when no row carries its operation or no block is free.
u8 tipc_EncodeByRows(const t_tipc_FamilyRow* pp_Rows, u16 vp_Count, t_RtkObject* pp_Object, TipcMsg** pp_Out);
// Decodes a code of [vp_First, vp_Last] by a family's rows: 1 when a row
// takes it (its body may still be refused), 0 otherwise.
u8 tipc_DecodeByRows(const t_tipc_FamilyRow* pp_Rows, u16 vp_Count, u16 vp_First, u16 vp_Last, const u8* pp_Ipc,
                     u16 vp_Len);
// The sender of the last SMS request forwarded to the master (none at start:
// the master's answers then reach nobody).
enum : t_ProcessIdentity { TIPC_NO_REQUESTER = 0xFFFF };
extern t_ProcessIdentity s_StoredTransmitter;
// IPC code of an IPC message (0 when too short).
u16 tipc_IpcCode(const u8* pp_Ipc, u16 vp_Len);
// Hardware watchdog restart of the decoders.
void tipc_KickWatchdog();
// Audio control (1086) and tones (1088) played for the master.
void Tipc3_03CallControl(const u8* pp_Ipc, u16 vp_Len);
// Report of a message shorter than its record (non-blocking).
enum : u32 { TIPC_GD_SHORT_IPC = 0xF40D0401 };

// Families.
u8 Tipc3_01MakeCallMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out);
u8 Tipc3_02CallSendToModule(const u8* pp_Ipc, u16 vp_Len);
u8 Tipc4_01MakeDirMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out);
u8 Tipc4_02DirSendToModule(const u8* pp_Ipc, u16 vp_Len);
void Tipc4_07DirDataTransferFrame();
extern const t_tipc_FamilyRow a_tipc_CallRows[];
extern const u16 v_tipc_NbCallRows;
extern const t_tipc_FamilyRow a_tipc_DirRows[];
extern const u16 v_tipc_NbDirRows;

u8 Tipc5_01MakeSmsMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out);
u8 Tipc5_02SmsSendToModule(const u8* pp_Ipc, u16 vp_Len);
// The next record of the replay that a status list indication started
// (the expiry of its one-tick timer).
const t_OperationDescriptor* Tipc5_04SmsReplayTim(t_RtkObject* pp_Object);
// The SMS filter's entries to the master (3081), one message each to the
// link process: the first call only entries with a number, later calls
// all ten (v_tipc_BlocklistSent set after the first).
void Tipc5_05SendSmsBlocklist();
extern bool v_tipc_BlocklistSent;
extern const t_tipc_FamilyRow a_tipc_SmsRows[];
extern const u16 v_tipc_NbSmsRows;
enum : t_OperationType { TIPC_SMS_BLOCKLIST_UPDATE_IND = 0x5773 };
enum : u16 {
  TIPC_SMS_BLOCKLIST_LOCAL = 80, TIPC_SMS_FLAGS = 12, TIPC_SMS_RECORD_UPDATE = 3080, TIPC_SMS_RECORD_LINK = 324,
  TIPC_SMS_RECORD_IMAGE = 16, TIPC_SMS_RECORD_FLAGS = 308, TIPC_SMS_RECORD_TPDU = 60,
};
enum : u32 { TIPC_GD_BLOCKLIST_INDEX = 0xF40D0403 };
// How a record's message kind is told: the flag block positions of a
// received message, a message to send, or any other kind.
enum : u8 { TIPC_SMS_RECEIVED = 0, TIPC_SMS_TO_SEND = 1, TIPC_SMS_OTHER = 2, TIPC_SMS_BY_STATUS = 3 };
typedef struct st_tipc_SmsFlags {
  u16 v_IpcCode;
  u16 v_Octet;  // the first octet, local and IPC offset alike
  u16 v_Block;  // the flag block's IPC offset: the local body's end
  u8 v_Kind;
  u16 v_Status;  // TIPC_SMS_BY_STATUS: the record status's offset
} t_tipc_SmsFlags;
extern const t_tipc_SmsFlags a_tipc_SmsFlags[];
extern const u8 v_tipc_NbSmsFlags;
u8 tipc_SmsKindOfStatus(u8 vp_Status);
void tipc_SmsOctetToFlags(u8 vp_Octet, u8 vp_Kind, u8* pp_Flags);
u8 tipc_SmsFlagsToOctet(const u8* pp_Flags, u8 vp_Kind);
// Replay of the SIM's records to the master: the next index, the count,
// and the indication sent after them.
typedef struct st_tipc_SmsReplay {
  bool v_Active;
  u8 v_Next, v_Count;
  u8 a_Indication[20];
} t_tipc_SmsReplay;
extern t_tipc_SmsReplay s_tipc_SmsReplay;
enum : u16 { TIPC_TIMER_SMS_REPLAY = 0x5726 };
enum : u8 { TIPC_SMS_MAX_RECORDS = 100 };

u8 Tipc7_01MakeL1MsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out);
u8 Tipc7_02L1MsgSendToModule(const u8* pp_Ipc, u16 vp_Len);
extern const t_tipc_FamilyRow a_tipc_SysRows[];
extern const u16 v_tipc_NbSysRows;
enum : t_OperationType {
  MOBI_TIPC_FUNCTIONAL_CNF = 0x5711, MOBI_TIPC_DBGSCREEN_CNF = 0x5719, MOBI_TIPC_SLAVE_AUDIO_E2P_READ_REQ = 0x5730,
  MOBI_TIPC_SLAVE_EQ_TUNNING_REQ = 0x5740,
};
// The answer to a functional request: function, type, value.
typedef struct st_Tipc_Functional_Cnf {
  t_MsgHeader s_Header;
  u8 v_Function, v_Type, v_Param;
} t_Tipc_Functional_Cnf;
// The part-test step to the environment, the organ to the audio driver.
typedef struct st_tipc_PartTestInd {
  t_MsgHeader s_Header;
  u8 v_Step;
  u8 a_Pad[3];
} t_tipc_PartTestInd;
static_assert(sizeof(t_tipc_PartTestInd) == 12);
typedef struct st_tipc_OrganReq {
  t_MsgHeader s_Header;
  u8 v_Organ;
  u8 a_Pad[3];
} t_tipc_OrganReq;
static_assert(sizeof(t_tipc_OrganReq) == 12);
enum : u16 { TIPC_FUNCTIONAL_IPC = 16, TIPC_DBG_SCREEN_BYTES = 136, TIPC_AUDIO_PARAMS_BYTES = 610 };
// A functional request of no known function (its number in the low byte).
enum : u32 { TIPC_GD_FUNCTION = 0xF4070200 };

// MMS family and the Bluetooth audio path.
u8 Tipc12_01MakeMmsMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out);
u8 Tipc12_02MmsSendToModule(const u8* pp_Ipc, u16 vp_Len);
u8 Tipc12_03MmsProfileSendToModule(const u8* pp_Ipc, u16 vp_Len);
u8 Tipc12_04MmsSendingOptionToModule(const u8* pp_Ipc, u16 vp_Len);
u8 Tipc12_05MmsRetrievingOptionToModule(const u8* pp_Ipc, u16 vp_Len);
u8 Tipc11_02BtSendToModule(const u8* pp_Ipc, u16 vp_Len);
// Key test 60002: the key and digit (IPC bytes 12, 13) to the MMI as a key
// press. Not in the decoder chain.
u8 Tipc9_02KeyTestSendToModule(const u8* pp_Ipc, u16 vp_Len);
// 1: the master's audio path is on the headset organ (the MMI framework's
// flag, which its default-organ confirmation reads).
extern u8 gv_audiopath;
// The MMS controller's message to the master: process code, status, frame
// numbers, sizes and the data (a kernel address).
enum : t_OperationType { MAPI_MMSCTR_MM_IPC_MSG_IND = 0x7F0B };
typedef struct st_tipc_MmIpcMsgInd {
  t_MsgHeader s_Header;
  u16 v_MsgProcess, v_EStatus, v_CurrentFrame, v_TotalFrame;
  u32 v_TotalDataSize, v_DataSize, p_DataBuffer;
} t_tipc_MmIpcMsgInd;
static_assert(sizeof(t_tipc_MmIpcMsgInd) == 28);
enum : u16 { TIPC_MMS_FRAME = 2048 };
enum : u32 { TIPC_GD_MMS_DATA = 0xF40D0404, TIPC_GD_BULK_BUSY = 0xF40D0405 };

u8 Tipc8_01MakeEtcMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out);
u8 Tipc8_02EtcSendToModule(const u8* pp_Ipc, u16 vp_Len);
// Sends a block to the master (its identity in the shared record); the
// block stays the caller's and must live until the transfer ends. False
// while another transfer is under way.
bool Tipc8_03EtcDataTransferReq(const u8* pp_Data, u32 vp_Size, u32 vp_MsgId);
// As above; an owned block is released when the transfer ends.
bool tipc_BulkSend(u8* pp_Data, u32 vp_Size, u32 vp_MsgId, bool vp_Owned);
extern const t_tipc_FamilyRow a_tipc_BulkRows[];
extern const u16 v_tipc_NbBulkRows;
enum : t_OperationType {
  APPI_ACC_SLAVE_MMI_REPORT_IND = 0x2273, MOBI_TIPC_TRANSF_REQ = 0x5750, MOBI_TIPC_TRANSF_CNF = 0x5751,
  MOBI_TIPC_TRANSF_START_REQ = 0x5758, MOBI_TIPC_TRANSF_START_CNF = 0x5759, MOBI_TIPC_TRANSF_START_ERR = 0x575A,
  MOBI_TIPC_TRANSF_SEND_CNF = 0x5761, MOBI_TIPC_TRANSF_SEND_ERR = 0x5762,
};
// The transfer messages the link posts itself: the block's identity.
typedef struct st_tipc_BulkMsg {
  t_MsgHeader s_Header;
  u32 v_MsgId;
} t_tipc_BulkMsg;
enum : u16 {
  TIPC_BULK_FRAME = 2048, TIPC_BULK_FRAME_LINK = 2068, TIPC_BULK_FRAME_ID = 12, TIPC_BULK_FRAME_DATA = 14,
  TIPC_BULK_FRAME_SIZE = 2062,
};
enum : u32 { TIPC_BULK_TEST_BYTES = 122880, TIPC_BULK_TEST_ID = 1 };
enum : u8 { TIPC_BULK_IDLE = 0, TIPC_BULK_SENDING = 1, TIPC_BULK_RECEIVING = 2 };
// The one transfer under way: the block, its size, the next byte to send
// or fill, the next frame number sent, the identity, the last frame number
// received.
typedef struct st_tipc_Bulk {
  u8 v_State;
  bool v_Owned;
  u8* p_Data;
  u32 v_Size, v_Current;
  u16 v_MsgIndex;
  u32 v_MsgId;
  u8 v_PrevFrameId;
} t_tipc_Bulk;
extern t_tipc_Bulk s_tipc_Bulk;

u8 Tipc6_01MakeNetMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out);
u8 Tipc6_02NetSendToModule(const u8* pp_Ipc, u16 vp_Len);
extern const t_tipc_FamilyRow a_tipc_NetRows[];
extern const u16 v_tipc_NbNetRows;
u8 Tipc10_01MakeSettingMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out);
u8 Tipc10_02SettingMsgSendToModule(const u8* pp_Ipc, u16 vp_Len);
extern const t_tipc_FamilyRow a_tipc_SsRows[];
extern const u16 v_tipc_NbSsRows;
// The master's GPRS settings request (function, value after the kernel
// header) and the report of a multislot class out of range.
enum : t_OperationType { TIPC_FUNCTIONAL_GPRS_REQ = 0x5780 };
enum : u32 { TIPC_GD_MULTISLOT_CLASS = 0xF40D0402 };
enum : u8 { TIPC_MULTISLOT_MIN = 1, TIPC_MULTISLOT_MAX = 29 };

// Phonebook operations the supervisor's header leaves out.
enum : t_OperationType {
  TIPC_DIR_SLAVE_FDN_SDN_INFO_CNF = 0x2A99, TIPC_DIR_SLAVE_FDN_SDN_INFO_IND = 0x2A9B,
  TIPC_DIR_LIST_DATA_READ_ERR = 0x2AA2,
};
enum : u8 { TIPC_DIR_SHARED_SETTINGS = 3 };

// List transfer state.
typedef struct st_tipc_DirTransfer {
  bool v_Held;  // a list is held in a_tipc_DirList
  u16 v_FrameId;
  u16 v_Start, v_Current, v_End;
} t_tipc_DirTransfer;
extern t_tipc_DirTransfer s_tipc_DirTransfer;
enum : u16 {
  TIPC_DIR_LIST_BYTES = 16320, TIPC_DIR_FRAME = 2048, TIPC_DIR_FRAME_LINK = 2068, TIPC_DIR_FRAME_ID = 12,
  TIPC_DIR_FRAME_DATA = 14, TIPC_DIR_FRAME_SIZE = 2062,
};
extern u8 a_tipc_DirList[TIPC_DIR_LIST_BYTES];
