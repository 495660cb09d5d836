// SMS supervisor: what its files share (states, the reception context,
// the actions, the replies).
#pragma once

#include "accessi.h"
#include "sapi.h"
#include "smmi.h"
#include "spvmsgi.h"

#define SPM_STATES(X)                                                                                             \
  X(InitWithoutSmsPpMt) X(InitWithSmsPpMtAndIdle) X(InitSmss) X(PreInitSmsSmsr) X(InitSms) X(InitSmsr)            \
  X(InitSmsp) X(InitSmsAborted) X(InitSmsrAborted) X(InitSmspAborted) X(InitVmwi) X(WaitUnusedSapCnfOnVmwi)      \
  X(WaitSapCnfForSms) X(WaitSapCnfForSmsp) X(WaitCmrCnfForInit) X(WaitCmrCnfForIdle) X(WaitRsp)                   \
  X(WaitUnusedSapCnfOnSmsr)
#define SPM_DECLARE(name) extern const t_OperationDescriptor a_spm_##name[];
SPM_STATES(SPM_DECLARE)
#undef SPM_DECLARE

typedef const t_OperationDescriptor* t_spm_Handler(t_RtkObject* pp_Object);


// ---------------------------------------------------------------- process data

enum : u8 {
  SPM_ACT_RECEIVE = 0, SPM_ACT_STATUS_REPORT = 1, SPM_ACT_INIT_SMSS = 2, SPM_ACT_INIT_SMS = 3,
  SPM_ACT_INIT_SMSR = 4, SPM_ACT_INIT_SMSP = 5, SPM_ACT_INIT_VMWI = 6, SPM_ACT_READ = 7, SPM_ACT_READ_PDU = 8,
  SPM_ACT_DELETE = 9, SPM_ACT_SAVE = 10, SPM_ACT_SAVE_PDU = 11, SPM_ACT_READ_PARAM = 12,
  SPM_ACT_DELETE_PARAM = 13, SPM_ACT_SAVE_PARAM = 14, SPM_ACT_SEND = 15, SPM_ACT_SEND_PDU = 16,
  SPM_ACT_SET_READ = 18, SPM_ACT_SEARCH_PARAM = 19, SPM_ACT_NONE = 255,
};
// Step status (s_spm_InitStatus).
enum : u8 { SPM_STEP_NOT_STARTED = 0, SPM_STEP_RUNNING = 1, SPM_STEP_DONE = 2, SPM_STEP_FAILED = 3 };
// v_StatusReport of s_spm_Where.
enum : u8 { SPM_SMSR_USABLE = 1, SPM_SMSR_ABSENT = 2 };
// Own causes (cause select 16).
enum : u8 {
  SPM_CAUSE_SELECT = 16, SPM_CAUSE_NOT_USABLE = 1, SPM_CAUSE_INVALID = 6, SPM_CAUSE_ABORTED = 7,
  SPM_CAUSE_IN_PROGRESS = 33, SPM_CAUSE_NOT_FOUND = 77, SPM_CAUSE_NO_MESSAGE = 90, SPM_CAUSE_NO_FREE = 91,
  SPM_CAUSE_NO_SCA = 93, SPM_CAUSE_BAD_SCA = 94,
};
// RP acknowledgements.
enum : u8 { SPM_RP_ACK = 0, SPM_RP_ERROR = 69, SPM_RP_MEMORY_FULL = 22, SPM_RP_PROTOCOL_ERROR = 111 };
enum : u16 { SPM_RETRY_TICKS = 434, SPM_WAP_PORT = 2948 };
enum : u8 { SPM_MODULE = 99, SPM_MAX_PART = 12, SPM_MAX_RETRIES = 2 };

typedef struct st_spm_InitStatus {
  u8 v_InitSmss, v_InitSms, v_InitSmsr, v_InitSmsp, v_InitVmwi;
} t_spm_InitStatus;

// Process data, reset to 0 at start.
typedef struct st_spm_Data {
  t_spm_InitStatus s_Init;
  u8 v_StatusReport;
  bool v_StartInitCnfAsked, v_MemCapaExceeded, v_ReplacedATypeReplace, v_SapDoNotManageNbMaxSms,
      v_SapDoNotManageNbMaxSmsr, v_SmsReadRequired, v_MsgRejectedBeforeInitDone, v_NoSaveInSimSlave;
  u8 v_NbSmsRecords, v_NbSmsrRecords, v_NbSmspRecords;
  u16 v_SmssFileLength, v_VmwiFileLength;
  u8 v_NbFreeSmsRecords, v_NbReadSmsRecords, v_NbToBeReadSmsRecords, v_NbSentSmsRecords, v_NbToBeSentSmsRecords,
      v_NbMsg, v_NbFreeSmspRecords;
  u8 v_NbReadTextRecords, v_NbReadVoiceSms, v_NbReadFaxSms, v_NbReadEmailSms;
  u8 v_NbToBeReadTextRecords, v_NbToBeReadVoiceSms, v_NbToBeReadFaxSms, v_NbToBeReadEmailSms;
  u8 v_MsgRef;
  u8 v_VoiceWaitingIndicator, v_DataFaxWaitingIndicator;
  u8 v_CurrentAction, v_AbortedAction;
  u8 v_PosInSim, v_CurrentRecordToInit, v_NbRecordToInit, v_NbFileEnquireCnfReceived;
  u8 v_BearerUsed, v_BearerReceived, v_SmsSendingAttempt;
  u8 v_MsgId, v_ListId, v_ListStatus;
  u8 v_ExtendedMsg;
  bool v_PortAddressPresent;
  u16 v_PortAddressSource, v_PortAddressDestination;
  u8 v_MmsNotiSegment;
  bool v_SendArrivedInInit;
  u8 v_StepRestartOp;  // a step asked again while reading: its InitId
  t_upv_RcvObject s_StepRestart;
  u8 v_StepRestartConfirmation;
  u16 a_SmsStatusPosList[12];
  bool v_DefaultWasFree;
  // A deletion that walks the parts of a concatenated message: the asked
  // position (0 before the first confirmation), the index entry and list.
  u8 v_DeleteAskedPos, v_DeleteEntry;
  bool v_DeleteOutbox;
  // The message being received is operator download A; B's state.
  bool v_OperatorDownloadA;
  u8 v_OperatorDownloadB;
} t_spm_Data;
enum : u8 { SPM_OPB_NONE = 0, SPM_OPB_STORED = 1, SPM_OPB_ERASING = 2 };
extern t_spm_Data g_spm;

// Kept copies (process RAM, one of each).
extern t_spm_AppiSendMsgReq s_spm_AppiSendMsgReq;
extern t_spm_AppiSendMsgPduReq s_spm_AppiSendMsgPduReq;
extern t_spm_Sms s_spm_SmsReceived;
extern u8 a_spm_ReceivedPdu[SPM_PDU_MAX];   // length-prefixed, as received
extern u8 a_spm_StoreSmsToRetry[SPM_PDU_MAX];
extern u8 a_spm_RecordToWrite[SPM_RECORD_LENGTH];
extern t_spm_Smsp s_spm_RecordSmsp;

extern t_upv_RcvObject s_spm_RecepContext, s_spm_OldRecepContext, s_spm_VeryOldRecepContext;

// ---------------------------------------------------------------- helpers (spm0fsm.cpp)

const t_MsgHeader* spm_Msg(const t_RtkObject* pp_Object);
// Body bytes after the 12-byte header (0 past the message).
u8 spm_Appi(const t_RtkObject* pp_Object, u16 vp_Index);

void spm2_51InitializeRecepContext(t_RtkObject* pp_Object);
const t_OperationDescriptor* spm2_52GetBackRecepContext();
void spm_StartAction(u8 vp_Action);
void spm2_54GetBackCurrentAction();
const t_OperationDescriptor* spm2_120GetBack();

// Answers to the current requester through the router.
void spm_Reply(t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length);
template <typename T>
void spm_ReplyBody(t_OperationType vp_Op, const T& rp_Body) {
  T* pl_Msg = rtk_NewMsg<T>();
  if (pl_Msg == nullptr) return;
  std::memcpy(static_cast<void*>(pl_Msg), &rp_Body, sizeof(T));
  spm_Reply(vp_Op, &pl_Msg->s_Header, sizeof(T));
}
// Indications to the MMI through the router, or straight to a process.
void spm_ToMmi(t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length);
template <typename T>
void spm_ToMmiBody(t_OperationType vp_Op, const T& rp_Body) {
  T* pl_Msg = rtk_NewMsg<T>();
  if (pl_Msg == nullptr) return;
  std::memcpy(static_cast<void*>(pl_Msg), &rp_Body, sizeof(T));
  spm_ToMmi(vp_Op, &pl_Msg->s_Header, sizeof(T));
}
template <typename T>
void spm_Straight(u8 vp_Process, t_OperationType vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPM), rtk_MakeIdentity(0, vp_Process), vp_Op, rp_Body);
}
// A CAPI message of the parameter bytes to the CM router.
void spm_SendCapi(t_OperationType vp_Op, const u8* pp_Params, u16 vp_Length);
// CAPI_SMS_RECEIVE_RSP with an optional RP user data.
void spm_ReceiveRsp(u8 vp_CauseSelect, u8 vp_Cause, const u8* pp_RpUserData = nullptr, u8 vp_Length = 0);
// The data of a record-read answer, cut to what the message holds; its length.
u16 spm_RecordData(const t_MsgHeader* pp_Msg, const u8** pp_Data);
// A SIM error: {cause select, cause}.
struct t_spm_SimCause {
  u8 v_CauseSelect, v_Cause;
};
t_spm_SimCause spm_SimCause(const t_MsgHeader* pp_Error);

// Services and their usability.
u8 spm2_4GetServiceStatus(u8 vp_Service);
bool spm_Usable(u8 vp_Service);
void spm_ServicesInd(const t_spm_Smsp* pp_Smsp = nullptr);
// EF SMSS {TP-MR, memory byte}.
void spm2_85UpdateSmssFileExt();
// The default parameter record (1-based).
u8 spm_DefaultSmsp();

// ---------------------------------------------------------------- start-up (spm1init.cpp)

t_spm_Handler spm1_01ListInfoInd, spm1_43StartInitSmss, spm1_44StartInitSms, spm1_45StartInitSmsr,
    spm1_46StartInitSmsp, spm1_02StartInitVmwi, spm1_07SimBinaryReadCnfInitSmss, spm1_32SimFileEnquireCnfInitSmsSmsr,
    spm1_09SimRecordReadCnfInitSms, spm1_10SimRecordReadCnfInitSmsr, spm1_12SimRecordReadCnfInitSmsp,
    spm1_38SimBinaryReadCnfInitVmwi, spm1_47KeepStepRequest, spm1_48RestartInitSmsSmsrSmsp, spm1_08SimError;
const t_OperationDescriptor* spm2_121EndInit(u8 vp_Result, u8 vp_IndexId);
void spm2_81FreeInfoOnSimFiles(u8 vp_IndexId);

// ---------------------------------------------------------------- image, storage (spm3store.cpp)

// The image of record n from a SIM record of vp_Length bytes.
void spm3_10ImageFromRecord(u8 vp_Record, const u8* pp_Data, u16 vp_Length);
void spm2_69UpdateSpecialInfo();
void spm3_11RecountStatus();
u8 spm2_27GetFirstFreeSmsRecord();
void spm3_12ResetImage(u8 vp_Record);
t_spm_Handler spm1_20CapiSmsReceiveInd, spm1_13SimRecordUpdateCnfSms, spm1_18SimRecordReadCnfSms,
    spm1_21PpDownloadRsp, spm1_22MemoryAvailCnf, spm1_23VmwiUpdateAnswer;
// Ends a reception: the waiting-indication road, then the pop.
const t_OperationDescriptor* spm3_20EndReception();

// ---------------------------------------------------------------- sending (spm1send.cpp)

t_spm_Handler spm1_60SendMsgReq, spm1_61SendMsgPduReq, spm1_11CapiSmsTransmitCnf, spm1_74WaitForSmsSendingTimerExpired,
    spm1_62CheckRestrictionCnf, spm1_63CheckRestrictionErr, spm1_64AbortReq;
// The default record's answer for a PDU send (action 16).
const t_OperationDescriptor* spm1_65DefaultRecordForPdu(const t_MsgHeader* pp_Msg, bool vp_Error);

// ---------------------------------------------------------------- requests (spm1req.cpp)

t_spm_Handler spm1_80ServicesReq, spm1_81NewStatusInd, spm1_82StatusMsgListReq, spm1_83StatusParamListReq,
    spm1_84ReadMsgReq, spm1_85DeleteMsgReq, spm1_86SaveMsgReq, spm1_87ReadParamReq, spm1_88ProfileInfoReq,
    spm1_89DeleteParamReq, spm1_90SaveParamReq, spm1_91SearchSmspReq, spm1_92SetToReadReq,
    spm1_27SimRecordReadCnfSmsp, spm1_28SimRecordUpdateCnfSmsp, spm1_42RecordUpdateCnfForDeleteSms;
// Request answers on a record update / read of EF SMS (actions 7 to 11, 18).
const t_OperationDescriptor* spm1_93SmsAnswerForRequest(const t_MsgHeader* pp_Msg, bool vp_Read);
// The SIM error of a request action (7 to 19): its ERR to the requester.
void spm1_94RequestSimError(const t_spm_SimCause& rp_Cause);
