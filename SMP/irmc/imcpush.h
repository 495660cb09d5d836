// IRMC's push side: what the MMI asks to send to a peer, and the answers.
#pragma once

#include "rtkproc.h"

enum : t_OperationType {
  MAPI_IRMC_SIM_PHONEBOOK_PUSH_OBJECT_REQ = 0x5218,
  MAPI_IRMC_PUSH_OBJECT_REQ = 0x5220,
  MAPI_IRMC_PUSH_OBJECT_CNF = 0x5221,
  MAPI_IRMC_PUSH_OBJECT_ERR = 0x5222,
  MAPI_IRMC_PUSH_ALL_OBJECT_REQ = 0x5228,
  MAPI_IRMC_PUSH_ALL_OBJECT_CNF = 0x5229,
  MAPI_IRMC_PUSH_ALL_OBJECT_ERR = 0x522A,
  MAPI_IRMC_DISCOVERY_FAIL_IND = 0x5253,
  MAPI_IRMC_PHONEBOOK_SEND_ALL_START_REQ = 0x5258,
  MAPI_IRMC_PHONEBOOK_SEND_ALL_START_CNF = 0x5259,
  MAPI_IRMC_ME_PHONEBOOK_SEND_REQ = 0x5260,
  MAPI_IRMC_SIM_PHONEBOOK_SEND_REQ = 0x5268,
  // The medium switch's discovery (its MOBI_MIS_DISCOVER_REQ and
  // MOBI_MIS_SET_PUSH_PROFILE_REQ and their answers).
  IMC_MIS_DISCOVER_REQ = 0x1370,
  IMC_MIS_DISCOVER_CNF = 0x1371,
  IMC_MIS_SET_PUSH_PROFILE_REQ = 0x1390,
  IMC_MIS_SET_PUSH_PROFILE_CNF = 0x1391,
};
// Object types of a push: phonebook card, calendar card, file, command,
// the own card.
enum : u8 { IMC_PUSH_VCARD = 0, IMC_PUSH_VCAL = 1, IMC_PUSH_FILE = 2, IMC_PUSH_COMMAND = 3, IMC_PUSH_OWN = 16 };
enum : u8 { IMC_PUSH_MAX_RECORDS = 20 };
// Push error causes (select IMC_CAUSE_SELECT).
enum : u8 { IMC_PUSH_UNREADABLE = 2, IMC_PUSH_PEER = 4, IMC_PUSH_NO_COUNT = 6, IMC_PUSH_TOO_MANY = 8 };
// Commands of a phonebook send-all, carried as command objects.
enum : u8 {
  IMC_CMD_SEND_ALL_START_REQ = 0, IMC_CMD_SEND_ALL_END_REQ = 1, IMC_CMD_SEND_ALL_START_CNF = 2,
  IMC_CMD_SEND_ALL_END_CNF = 3, IMC_CMD_SEND_ALL_FDN_MODE = 4, IMC_NB_COMMANDS = 5,
};

typedef union un_imc_ObjectToSend {
  struct {
    u16 a_RecordId[IMC_PUSH_MAX_RECORDS];
    u8 v_NbObject;
  } s_ObjectList;
  struct {
    u16 v_ApplicationId;
    u16 v_IndexOfFile;
  } s_FileToSend;
  struct {
    u8 v_CommandId;
  } s_CommandToSend;
} t_imc_ObjectToSend;
static_assert(sizeof(t_imc_ObjectToSend) == 42);

// One phone-memory card, a send-all command (start request) or any push.
typedef struct st_imc_PushObjectReq {
  t_MsgHeader s_Header;
  t_imc_ObjectToSend s_ObjectToSend;
  u8 v_ObjectType;
  u8 v_SelectedMedium;
  u8 a_RemoteDeviceAddress[6];
} t_imc_PushObjectReq, t_imc_MePhonebookSendReq, t_imc_PhonebookSendAllReq, t_imc_PushObjectCnf;

typedef struct st_imc_PushObjectErr {
  t_imc_PushObjectReq s_Req;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_imc_PushObjectErr;

// A SIM entry: its number (digits) and its name (0, character count, up
// to 20 big-endian characters).
typedef struct st_imc_SimPhonebookSendReq {
  t_MsgHeader s_Header;
  char a_PhoneNumber[42];
  u8 a_Name[42];
} t_imc_SimPhonebookSendReq;
static_assert(sizeof(t_imc_SimPhonebookSendReq) == 92);

// A whole database (0 phonebook, 1 calendar) to the peer.
typedef struct st_imc_PushAllObjectReq {
  t_MsgHeader s_Header;
  u8 v_ObjectType;
  u8 v_SelectedMedium;
  u8 a_RemoteDeviceAddress[6];
} t_imc_PushAllObjectReq, t_imc_PushAllObjectCnf;

typedef struct st_imc_PushAllObjectErr {
  t_MsgHeader s_Header;
  u8 v_ObjectType;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_imc_PushAllObjectErr;

// ---- The MMI's infrared exchange state -------------------------------------------
// The exchange module hands IRMC its screen state (a one-entry state has
// bits 8 to 11 set, an all-entries state bits 12 to 15), its discovery
// retry counter and its flag of a receive-all in progress (set when a
// vCard arrives in an all-entries state). Without them a send request
// waits for nothing.
enum : u16 { IMC_IRDA_ONE_MASK = 0x0F00, IMC_IRDA_ALL_MASK = 0xF000 };
enum : u8 { IMC_DISCOVER_RETRIES = 37 };
typedef struct st_imc_MmiState {
  const u16* p_IrdaState;
  u8* p_NumOfDiscover;
  u8* p_FlagProcessingAllSend;
} t_imc_MmiState;
void imc6_SetMmiState(const t_imc_MmiState* pp_State);

// The client abort timer: the peer's answer awaited after an abort.
constexpr u32 IMC_CLIENT_ABORT_TICKS = 1100;  // about 10 s

// ---- The OBEX client beneath the push -------------------------------------------
// The peer's side of a push: opens the transport (false: no peer), hands
// over one operation (its header values valid during the call), closes.
// The peer's answers come back to IRMC as OBX_SEND_RESPONSE_IND (code
// without the final bit, the raw header sequence).
#include "obx.h"
typedef struct st_imc_PushPeer {
  bool (*p_Connect)();
  void (*p_Operation)(const t_obx_SendOperationReq& rp_Operation);
  void (*p_Disconnect)();
} t_imc_PushPeer;
void imc6_SetPushPeer(const t_imc_PushPeer* pp_Peer);

// What the ready state hands to the push (rows of a_imc_Ready).
const t_OperationDescriptor* imc6_10PushReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* imc6_11SendReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* imc6_12PushAllReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* imc6_13DiscoverCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* imc6_14PushProfileCnf(t_RtkObject* pp_Object);
// The MMI's abort while a discovery runs: true when taken by the push.
bool imc6_20ClientAbort();
// A vCard taken into the inbox: in an all-entries state the MMI's flag set.
void imc6_21VcardReceived();
#define IMC_PUSH_ROWS                                                          \
  ROW_TO(MAPI_IRMC_ME_PHONEBOOK_SEND_REQ, imc6_11SendReq),                     \
      ROW_TO(MAPI_IRMC_SIM_PHONEBOOK_SEND_REQ, imc6_11SendReq),                \
      ROW_TO(MAPI_IRMC_PHONEBOOK_SEND_ALL_START_REQ, imc6_11SendReq),          \
      ROW_TO(MAPI_IRMC_SIM_PHONEBOOK_PUSH_OBJECT_REQ, imc6_10PushReq),         \
      ROW_TO(MAPI_IRMC_PUSH_OBJECT_REQ, imc6_10PushReq),                       \
      ROW_TO(MAPI_IRMC_PUSH_ALL_OBJECT_REQ, imc6_12PushAllReq),                \
      ROW_TO(IMC_MIS_DISCOVER_CNF, imc6_13DiscoverCnf),                         \
      ROW_TO(IMC_MIS_SET_PUSH_PROFILE_CNF, imc6_14PushProfileCnf)
