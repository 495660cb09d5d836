// SIM access, process SAP (20): the MOBI_SAP_ messages that its clients
// send it and the records of its answers. The process itself is sap/.
//
// A request is answered to its sender (process and instance of the
// request's header) with the request's operation type + 1 (CNF) or + 2
// (ERR, body t_sap_MobiErr). Requests that arrive while SAP is busy wait in
// its own queue.
#pragma once

#include "rtkproc.h"

enum : t_OperationType {
  MOBI_SAP_FREEZE_REQ = 0x1400,
  MOBI_SAP_SIM_CARD_IN_IND = 0x1403,
  MOBI_SAP_UNFREEZE_REQ = 0x1408,
  MOBI_SAP_SIM_CARD_OUT_IND = 0x140B,
  MOBI_SAP_ERROR_IND = 0x1413,
  MOBI_SAP_ACTIVATE_CARD_REQ = 0x1418,
  MOBI_SAP_ACTIVATE_CARD_CNF = 0x1419,
  MOBI_SAP_ACTIVATE_CARD_ERR = 0x141A,
  MOBI_SAP_DEACTIVATE_CARD_REQ = 0x1420,
  MOBI_SAP_DEACTIVATE_CARD_CNF = 0x1421,
  MOBI_SAP_PIN_VERIFY_REQ = 0x1428,
  MOBI_SAP_PIN_UNBLOCK_REQ = 0x1430,
  MOBI_SAP_PIN_CHANGE_REQ = 0x1438,
  MOBI_SAP_PIN_ENABLE_REQ = 0x1440,
  MOBI_SAP_PIN_DISABLE_REQ = 0x1448,
  MOBI_SAP_FILE_INVALIDATE_REQ = 0x1450,
  MOBI_SAP_FILE_REHABILITATE_REQ = 0x1458,
  MOBI_SAP_SIM_SESSION_REQ = 0x1468,
  MOBI_SAP_SIM_SESSION_CNF = 0x1469,
  MOBI_SAP_SIM_PRESENCE_DETECTION_REQ = 0x1470,
  MOBI_SAP_ENVELOPE_REQ = 0x1478,
  MOBI_SAP_ENVELOPE_CNF = 0x1479,
  MOBI_SAP_TERMINAL_PROFILE_REQ = 0x1480,
  MOBI_SAP_TERMINAL_PROFILE_CNF = 0x1481,
  MOBI_SAP_TERMINAL_PROFILE_ERR = 0x1482,
  MOBI_SAP_TERMINAL_RESPONSE_REQ = 0x1488,
  MOBI_SAP_TERMINAL_RESPONSE_CNF = 0x1489,
  MOBI_SAP_SIM_TOOLKIT_IND = 0x1493,
  MOBI_SAP_PROACTIVE_POLLING_REQ = 0x1498,
  MOBI_SAP_FILE_ENQUIRE_REQ = 0x14A0,
  MOBI_SAP_FILE_ENQUIRE_CNF = 0x14A1,
  MOBI_SAP_RECORD_INCREASE_REQ = 0x14A8,
  MOBI_SAP_RECORD_INCREASE_CNF = 0x14A9,
  MOBI_SAP_RECORD_READ_REQ = 0x14B0,
  MOBI_SAP_RECORD_READ_CNF = 0x14B1,
  MOBI_SAP_RECORD_UPDATE_REQ = 0x14B8,
  MOBI_SAP_RECORD_UPDATE_CNF = 0x14B9,
  MOBI_SAP_RUN_GSM_ALGO_REQ = 0x14C0,
  MOBI_SAP_RUN_GSM_ALGO_CNF = 0x14C1,
  MOBI_SAP_RUN_GSM_ALGO_ERR = 0x14C2,
  MOBI_SAP_BINARY_READ_REQ = 0x14C8,
  MOBI_SAP_BINARY_READ_CNF = 0x14C9,
  MOBI_SAP_BINARY_READ_ERR = 0x14CA,
  MOBI_SAP_BINARY_UPDATE_REQ = 0x14D0,
  MOBI_SAP_BINARY_UPDATE_CNF = 0x14D1,
  MOBI_SAP_BINARY_UPDATE_ERR = 0x14D2,
  MOBI_SAP_SIM_CARD_UNPLUG_IND = 0x14DB,
  MOBI_SAP_SMART_CARD_AVAILABLE_INFO_REQ = 0x14E0,
  MOBI_SAP_SMART_CARD_AVAILABLE_INFO_CNF = 0x14E1,
  MOBI_SAP_SMART_CARD_AVAILABLE_INFO_IND = 0x14E3,
};
// A request's confirmation and error.
constexpr t_OperationType sap_Cnf(t_OperationType vp_Req) { return static_cast<t_OperationType>(vp_Req + 1); }
constexpr t_OperationType sap_Err(t_OperationType vp_Req) { return static_cast<t_OperationType>(vp_Req + 2); }

// Primitive bytes of the file requests; SMM serves the same ones in its own
// group (0x2FB0...).
enum : u8 { SAP_PRIM_RECORD_READ = 0xB0, SAP_PRIM_RECORD_UPDATE = 0xB8, SAP_PRIM_BINARY_READ = 0xC8,
            SAP_PRIM_BINARY_UPDATE = 0xD0 };

// Cause selects of t_sap_MobiErr.
enum : u8 { SAP_CAUSE_TERMINAL_PROFILE = 1, SAP_CAUSE_STATUS_WORDS = 0x47, SAP_CAUSE_DRIVER = 0x48,
            SAP_CAUSE_INVALID_REQUEST = 0x49 };
// v_IndexId of an error that names no file.
enum : u8 { SAP_INDEX_DRIVER = 0x46, SAP_INDEX_ACTIVATION = 0x51 };

typedef struct st_sap_MobiErr {
  t_MsgHeader s_Header;
  u8 v_IndexId;  // 0x51 card activation, 0x46 card driver
  u8 v_CauseSelect;
  u8 v_Sw1;
  u8 v_Sw2;
} t_sap_MobiErr;

// Requests and answers that carry only the IndexId: binary read,
// invalidate and rehabilitate (and their confirmations), binary update
// confirmation.
typedef struct st_sap_IndexIdMsg {
  t_MsgHeader s_Header;
  u8 v_IndexId;
} t_sap_IndexIdMsg;

typedef struct st_sap_ActivateCardReq {
  t_MsgHeader s_Header;
  u8 v_SimReset;  // 0 or 1
} t_sap_ActivateCardReq;

// PIN codes: 4 to 8 ASCII digits padded with 0xFF.
enum : u8 { SAP_PIN_LENGTH = 8 };
typedef struct st_sap_PinReq {  // verify, enable, disable
  t_MsgHeader s_Header;
  u8 v_PinId;
  u8 a_PinCode[SAP_PIN_LENGTH];
} t_sap_PinReq;
typedef struct st_sap_PinChangeReq {
  t_MsgHeader s_Header;
  u8 v_PinId;
  u8 a_PinCode[SAP_PIN_LENGTH];
  u8 a_NewPinCode[SAP_PIN_LENGTH];
} t_sap_PinChangeReq;
typedef struct st_sap_PinUnblockReq {
  t_MsgHeader s_Header;
  u8 v_PukId;
  u8 a_PukCode[SAP_PIN_LENGTH];
  u8 a_PinCode[SAP_PIN_LENGTH];
} t_sap_PinUnblockReq;

typedef struct st_sap_SimSessionCnf {
  t_MsgHeader s_Header;
  u8 v_SimSessionOK;
} t_sap_SimSessionCnf;

typedef struct st_sap_PresenceDetectionReq {
  t_MsgHeader s_Header;
  u8 v_BeginPresenceDetection;  // 1 start, anything else stop
} t_sap_PresenceDetectionReq;

typedef struct st_sap_EnvelopeReq {
  t_MsgHeader s_Header;
  u8 v_Length;
  u8 a_EnvParam[255];
} t_sap_EnvelopeReq;
typedef struct st_sap_EnvelopeCnf {
  t_MsgHeader s_Header;
  u8 v_MoreInfo;  // 0x9E: the card had more to say
  u8 v_ProactiveSession;  // SW1: 0x91 a proactive command is pending
  u16 v_LengthData;
  u8 a_AckData[256];
} t_sap_EnvelopeCnf;

typedef struct st_sap_TerminalProfileReq {
  t_MsgHeader s_Header;
  u8 v_Length;
  u8 a_TerminalProfile[16];
} t_sap_TerminalProfileReq;

typedef struct st_sap_TerminalResponseReq {
  t_MsgHeader s_Header;
  u8 v_Length;
  u8 a_TerminalResponse[255];
} t_sap_TerminalResponseReq;
typedef struct st_sap_TerminalResponseCnf {
  t_MsgHeader s_Header;
  u8 v_ProactiveSession;
  u8 a_Gap[3];
} t_sap_TerminalResponseCnf;

typedef struct st_sap_SimToolkitInd {
  t_MsgHeader s_Header;
  u16 v_LengthData;
  u8 a_ToolkitCmd[256];
  u8 a_Gap[2];
} t_sap_SimToolkitInd;

typedef struct st_sap_ProactivePollingReq {
  t_MsgHeader s_Header;
  u32 v_TimeInTicks;  // 0: polling off
} t_sap_ProactivePollingReq;

typedef struct st_sap_FileEnquireReq {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_LengthPattern;
  u8 a_SeekPattern[16];
} t_sap_FileEnquireReq;
typedef struct st_sap_FileEnquireCnf {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_LengthInfo;
  u8 a_FileInfo[34];  // the SELECT's response data
  u8 v_SeekNumber;    // records matching the pattern
} t_sap_FileEnquireCnf;

typedef struct st_sap_RecordIncreaseReq {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_Length;
  u8 a_ValueAdd[3];
} t_sap_RecordIncreaseReq;
typedef struct st_sap_RecordIncreaseCnf {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_Length;
  u8 a_ValueAdd[3];
  u8 v_LengthOfRecord;
  u8 a_RecordIncreased[3];
} t_sap_RecordIncreaseCnf;

typedef struct st_sap_RecordReadReq {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_RecordNumber;
} t_sap_RecordReadReq;
typedef struct st_sap_RecordReadCnf {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_RecordNumber;
  u8 v_LengthOfRecord;
  u8 a_RecordData[255];
} t_sap_RecordReadCnf;

typedef struct st_sap_RecordUpdReq {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_RecordNumber;
  u8 v_LengthOfRecord;
  u8 a_RecordData[255];
} t_sap_RecordUpdReq;
typedef struct st_sap_RecordUpdCnf {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_RecordNumber;
} t_sap_RecordUpdCnf;

typedef struct st_sap_RunGsmAlgoReq {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 a_SimRand[16];
  u8 v_ACRefNumber;
  u8 v_GprsCKSN;
} t_sap_RunGsmAlgoReq;
typedef struct st_sap_RunGsmAlgoCnf {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 a_SimSres[4];
  u8 a_SimKc[8];
  u8 v_ACRefNumber;
  u8 v_GprsCKSN;
} t_sap_RunGsmAlgoCnf;

typedef struct st_sap_BinaryReadCnf {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_NotUsed;
  u16 v_LengthData;
  u8 a_BinaryData[256];
} t_sap_BinaryReadCnf;
static_assert(sizeof(t_sap_BinaryReadCnf) == 268);

typedef struct st_sap_BinaryUpdReq {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_NotUsed;
  u16 v_LengthData;
  u8 a_BinaryData[255];
} t_sap_BinaryUpdReq;

typedef struct st_sap_SmartCardAvailableReq {
  t_MsgHeader s_Header;
  u8 v_SmartCardAvailable;  // 1: report the next successful command
} t_sap_SmartCardAvailableReq;
