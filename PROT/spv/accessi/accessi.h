// SIM start-up, process ACC (34, task 11): brings the SIM into service,
// runs every supervisor's SIM start-up steps in their fixed order, orders
// the registration, and stays the SIM's supervisor afterwards (card loss,
// SIM errors, restriction checks, PIN blocking, switch-off, refresh and
// reset). This header holds the SPV_ messages between ACC and the
// supervisors, ACC's APPI_ messages, and the library calls others make.
#pragma once

#include "rtkproc.h"
#include "upvi.h"

// ---------------------------------------------------------------- operation types

enum : t_OperationType {
  // From the environment (plain numbering).
  ACC_ENV_START_IND = 0x0A0D,
  ACC_ENV_START_AUTO_HANG_ON_IND = 0x0A14,
  ACC_ENV_START_AUTO_HANG_ON_RSP = 0x0A15,

  // ACC <-> applications, through the router.
  APPI_ACC_ERROR_IND = 0x2203,
  APPI_ACC_SIM_CARD_IN_IND = 0x220B,
  APPI_ACC_NEW_SIM_CARD_IN_IND = 0x2213,
  APPI_ACC_SIM_CARD_OUT_IND = 0x221B,
  APPI_ACC_PIN_STATUS_IND = 0x2223,
  APPI_ACC_SIM_CONFIG_IND = 0x222B,
  APPI_ACC_SERVICES_READY_IND = 0x2233,
  APPI_ACC_SWITCH_OFF_REQ = 0x2238,
  APPI_ACC_SWITCH_OFF_CNF = 0x2239,
  APPI_ACC_REFRESH_REQ = 0x2240,
  APPI_ACC_REFRESH_CNF = 0x2241,
  APPI_ACC_REFRESH_ERR = 0x2242,
  APPI_ACC_RESET_REQ = 0x2248,
  APPI_ACC_RESET_CNF = 0x2249,
  APPI_ACC_RESET_ERR = 0x224A,
  APPI_ACC_CTRL_BY_SIM_IND = 0x2253,
  APPI_ACC_CTRL_BY_SIM_RSP = 0x2254,
  APPI_ACC_CTRL_BY_SIM_RJT = 0x2255,
  APPI_ACC_DEACTIVATE_CARD_IND = 0x225B,
  APPI_ACC_DEACTIVATE_CARD_RSP = 0x225C,
  APPI_ACC_FINISH_INIT_IND = 0x2263,
  APPI_ACC_SPV_INIT_INFO_IND = 0x2283,

  // ACC <-> supervisors (several share a value with an APPI_ one: the
  // receiver tells them apart).
  SPV_SEC_PIN_BLOCKED_IND = 0x2203,
  SPV_SEC_PIN1_BLOCKED_IND = 0x220B,
  SPV_SEC_RECONFIGURATION_REQ = 0x2210,
  SPV_SEC_RECONFIGURATION_CNF = 0x2211,
  SPV_SEC_RECONFIGURATION_ERR = 0x2212,
  SPV_SEC_SIM_CONFIG_IND = 0x221B,
  SPV_SMS_STORED_IND = 0x2228,
  SPV_CB_LISTEN_FILTER_REQ = 0x2238,
  SPV_CB_SMSCB_DATA_IND = 0x2243,
  SPV_SIM_ERROR_IND = 0x2253,
  SPV_LIST_INFO_IND = 0x225B,
  SPV_NEW_STATUS_IND = 0x226B,
  SPV_CHECK_RESTRICTION_REQ = 0x2270,
  SPV_CHECK_RESTRICTION_CNF = 0x2271,
  SPV_CHECK_RESTRICTION_ERR = 0x2272,
  SPV_CALL_DISCONNECT_IND = 0x227B,
  SPV_CALL_DISCONNECT_RSP = 0x227C,
  SPV_NEW_SIM_CARD_IN_IND = 0x227B,
  SPV_GCALL_DISCONNECT_IND = 0x2283,
  SPV_GCALL_DISCONNECT_RSP = 0x2284,
  SPV_NET_REGISTRATION_REQ = 0x2288,
  SPV_NET_REGISTRATION_CNF = 0x2289,
  SPV_NET_DEREGISTRATION_REQ = 0x2290,
  SPV_NET_DEREGISTRATION_CNF = 0x2291,
  SPV_NET_REGISTRATION_START_IND = 0x229B,
  SPV_NET_ERROR_IND = 0x22A3,
  SPV_NET_LISTEN_FILTER_REQ = 0x22A8,
  SPV_NET_SMSCB_DATA_IND = 0x22B3,
  SPV_NET_LOCAL_INFO_IND = 0x2CBB,  // the network supervisor's location report
  SPV_DIR_RESTRICT_MODE_CHG_IND = 0x22CB,
  SPV_DIR_CHECK_PHONE_NUMBER_REQ = 0x22D0,
  SPV_DIR_CHECK_PHONE_NUMBER_CNF = 0x22D1,
  SPV_DIR_CHECK_PHONE_NUMBER_ERR = 0x22D2,
  SPV_SEC_PIN_STATUS_REQ = 0x22E0,
  SPV_SEC_PIN_STATUS_CNF = 0x22E1,
  SPV_SEC_SIM_PHASE_IND = 0x22EB,
  SPV_SEC_PIN_VERIFY_IND = 0x22F3,
  SPV_SEC_PIN1_VERIFY_IND = 0x22FB,

  // Start-up steps: 0x6200 + (InitId & 0x1F) x 8, answered by these.
  SPV_START_INIT_REQ = 0x6200,
  SPV_START_INIT_CNF = 0x6201,
  SPV_START_INIT_ERR = 0x6202,
};
constexpr t_OperationType acc_StepOp(u8 vp_InitId) {
  return static_cast<t_OperationType>(SPV_START_INIT_REQ + (vp_InitId & 0x1F) * 8);
}
// A start-up step request (of any supervisor).
constexpr bool acc_IsStepOp(t_OperationType vp_Op) { return (vp_Op & 0xFF07) == SPV_START_INIT_REQ; }

// ---------------------------------------------------------------- values

// SIM card types (v_acc_SimCardType).
enum : u8 {
  ACC_SIM_NORMAL = 0, ACC_SIM_CELL_TEST = 4, ACC_SIM_TYPE_APPROVAL = 128, ACC_SIM_FT_249 = 249,
  ACC_SIM_FT_251 = 251, ACC_SIM_NO_CARD = 252, ACC_SIM_FT_253 = 253, ACC_SIM_STARTING = 255,
};
// Registration states.
enum : u8 { ACC_REG_OFF = 0, ACC_REG_LIMITED = 1, ACC_REG_NORMAL = 2, ACC_REG_GPRS = 4 };
// Start-up causes: bit 7 a restart with the SIM kept, bit 6 no network.
enum : u8 { ACC_CAUSE_RESTART = 0x80, ACC_CAUSE_NO_NETWORK = 0x40, ACC_CAUSE_FACTORY_TEST = 3,
            ACC_CAUSE_CARD_OUT_IND = 0x41, ACC_CAUSE_CARD_OUT = 0x42 };
// Step confirmation asked (v_Confirmation) or not; no next step.
enum : u8 { ACC_NO_CONFIRMATION = 0, ACC_CONFIRMATION = 255, ACC_NO_NEXT_INIT = 255 };
// Code identifiers.
enum : u8 { ACC_CHV1 = 1, ACC_CHV2 = 2, ACC_UNBLOCK_CHV1 = 0x11, ACC_UNBLOCK_CHV2 = 0x12 };
// Code status values.
enum : u8 { ACC_PIN_UNKNOWN = 0, ACC_PIN_NOT_SUPPORTED = 1, ACC_PIN_ENABLED = 2, ACC_PIN_DISABLED = 3,
            ACC_PIN_NOT_INITIALISED = 4, ACC_PIN_BLOCKED = 5 };
// Restriction types and commands.
enum : u8 { ACC_RESTRICT_CALL = 0, ACC_RESTRICT_SS = 1, ACC_RESTRICT_USSD = 2, ACC_RESTRICT_SMS = 3 };
enum : u8 { ACC_CMD_CTRL_BY_SIM = 0x01, ACC_CMD_FDN = 0x02, ACC_CMD_CALL_TO_STK = 0x08 };
// Cause selects.
enum : u8 { ACC_CAUSE_SELECT_SPV = 16, ACC_CAUSE_SELECT_STARTUP = 24, ACC_CAUSE_SELECT_SIM = 0x47 };
// The report flag of SPV_SIM_ERROR_IND that asks for a report to the MMI.
enum : u8 { ACC_REPORT_MMI = 255 };

// ---------------------------------------------------------------- message bodies

typedef struct st_acc_EnvStartInd {
  t_MsgHeader s_Header;
  u8 v_StartInfo;
} t_acc_EnvStartInd;

typedef struct st_acc_CauseRsp {  // MOBI_ENV_START_AUTO_HANG_ON_RSP
  t_MsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_acc_CauseRsp;

typedef struct st_acc_SpvStartInitReq {
  t_upv_SpvMsgHeader s_Header;
  u8 v_InitId;
  u8 v_Confirmation;
} t_acc_SpvStartInitReq;

typedef struct st_acc_SpvStartInitCnf {
  t_upv_SpvMsgHeader s_Header;
  u8 v_InitId;
  u8 v_NextInitId;
} t_acc_SpvStartInitCnf;

typedef struct st_acc_SpvStartInitErr {
  t_upv_SpvMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_InitId;
  u8 v_NextInitId;
} t_acc_SpvStartInitErr;

typedef struct st_acc_OneByte {  // SIM configuration, SIM phase, call status, PIN id
  t_upv_SpvMsgHeader s_Header;
  u8 v_Value;
} t_acc_OneByte;

// IMEI state of the card in and out indications: the supervisors keep no
// IMEI check, so it is always valid.
enum : u8 { ACC_IMEI_VALID = 1 };
typedef struct st_acc_AppiSimCardInd {  // card in and out
  t_upv_AppiMsgHeader s_Header;
  u8 v_StartupCause;
  u8 v_Info;  // the IMEI state the MMI reads: 0 corrupted
  u8 v_Zero;
} t_acc_AppiSimCardInd;

typedef struct st_acc_AppiOneByte {  // SIM configuration, service block
  t_upv_AppiMsgHeader s_Header;
  u8 v_Value;
} t_acc_AppiOneByte;

typedef struct st_acc_AppiErrorInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_Sw1;
  u8 v_Sw2;
} t_acc_AppiErrorInd;

typedef struct st_acc_CauseMsg {  // refresh and reset ERR, registration CNF
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_State;
} t_acc_CauseMsg;

typedef struct st_acc_SpvNetRegistrationReq {
  t_upv_SpvMsgHeader s_Header;
  u8 v_State;
  u8 v_SimCardConfig;
  u8 v_SimPhase;
  u8 v_StartInfo;
  u8 v_FileRefreshed;
} t_acc_SpvNetRegistrationReq;

enum : u8 { ACC_NB_PINS = 6 };
typedef struct st_spe_PinStatus {
  u8 v_PinId;
  u8 v_PinStatus;
  u8 v_PinTries;
  u8 v_MinLength;
  u8 v_MaxLength;
  u8 v_UnbckSimAttempt;
} t_spe_PinStatus;

typedef struct st_acc_PinStatusReq {  // SPV_ and APPI_SEC_PIN_STATUS_REQ
  t_upv_AppiMsgHeader s_Header;
  u8 v_NbPin;
  u8 a_PinIdList[ACC_NB_PINS];
} t_acc_PinStatusReq;

typedef struct st_acc_PinStatusCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_NbPin;
  u8 v_gap;
  t_spe_PinStatus a_PinList[ACC_NB_PINS];
} t_acc_PinStatusCnf;

typedef struct st_acc_ListInfo {
  u8 v_IndexId;
  u8 v_NbRecords;
  u8 v_RecordLength;
} t_acc_ListInfo;
enum : u8 { ACC_LIST_INFO_MAX = 18 };
typedef struct st_acc_SpvListInfoInd {
  t_upv_SpvMsgHeader s_Header;
  u8 v_NbOfFileId;
  t_acc_ListInfo a_ListInfo[ACC_LIST_INFO_MAX];
  u8 v_Gap;
} t_acc_SpvListInfoInd;
static_assert(sizeof(t_acc_SpvListInfoInd) == 68);

typedef struct st_acc_SpvSimErrorInd {
  t_upv_SpvMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_Report;
  u8 v_Sw1;
  u8 v_Sw2;
} t_acc_SpvSimErrorInd;

enum : u8 { ACC_REFRESH_FILES = 61, ACC_SMS_STORED_FILES = 70, ACC_ADDED_BY_ACC = 0x80 };
typedef struct st_acc_AppiRefreshReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_InitType;
  u8 v_NumFiles;
  u8 a_IndexId[ACC_REFRESH_FILES];
} t_acc_AppiRefreshReq;

typedef struct st_acc_SpvSmsStoredInd {
  t_upv_SpvMsgHeader s_Header;
  u8 v_Gap;
  u8 v_NumFiles;
  u8 a_IndexId[ACC_SMS_STORED_FILES];
} t_acc_SpvSmsStoredInd;

// ---------------------------------------------------------------- library calls

// Passes a SIM access error to ACC as SPV_SIM_ERROR_IND; returns the
// cause for the caller's own answer. vp_Report 255: report to the MMI.
u8 acc2_101ForwSimError(u8 vp_Process, t_MsgHeader* pp_SimError, u8 vp_Report);
// With flag 255, APPI_ACC_ERROR_IND to the MMI (from ACC's own task only).
void acc2_102SendErrorToMmi(u8 vp_Flag, u8 vp_CauseSelect, u8 vp_Cause, u8 vp_Sw1, u8 vp_Sw2);
// The owner of the first file list that names the file (255: none).
u8 acc3_100GetProcessName(u8 vp_IndexId);
// A supervisor's step is done: SPV_START_INIT_CNF {InitId, 255} to the
// requester when a confirmation was asked.
void acc3_130EndOfSpvInit(u8 vp_Process, const t_MsgHeader* pp_Request, u8 vp_Confirmation, u8 vp_InitId);
// A step failed on a SIM error: the error goes to ACC and, when asked,
// SPV_START_INIT_ERR {cause select, cause, InitId, 255} to the requester.
void acc3_131IncorrectInitPhase(u8 vp_Process, const t_MsgHeader* pp_Request, u8 vp_Confirmation, u8 vp_InitId,
                                t_MsgHeader* pp_SimError);
u8 acc3_20GetSimConfig();
bool acc3_5ExistingSimFile(u8 vp_IndexId);
// Against the home network of the stored IMSI (block 0x0F4B).
bool acc3_102CheckOperatorSimCard(u16 vp_Mcc, u16 vp_Mnc);
bool acc3_103CheckMccSimCard(u16 vp_Mcc);
bool acc3_104CheckMncSimCard(u16 vp_Mnc);
// Every IndexId of the file lists once, ended by 255; returns the count.
u8 acc3_140GetAllSimFilesUsed(u8* pp_Out, u8 vp_Size);
// The file needs a full start-up when refreshed (59, 58, 50, 57, 36).
bool acc3_141GetFilesWithMinimumInit(u8 vp_IndexId);
// The start-up cause of the last MOBI_ENV_START_IND (bit 5 cleared).
u8 acc3_21GetStartupCause();

// Sends SPV_NEW_STATUS_IND once to every supervisor (but ACC) that owns a
// file whose step is done and whose read or write condition is one of the
// given ones.
void acc4_120SvcSendingReq(int vp_Count, ...);

// ---------------------------------------------------------------- the process

extern const t_OperationDescriptor ar_acc_FirstState[];
void acc1_100InitInstance();
