// GMM's working context: the globals every GMM file shares, the message
// traffic of a handler, the state tables, and the functions of the GMM
// files. The state tables' handlers are listed in gmm1rows.h.
#pragma once

#include "din3gd.h"
#include "gmm.h"
#include "guf.h"
#include "lint.h"
#include "llc.h"
#include "rrm.h"
#include "rtke.h"
#include "sapi.h"
#include "smmi.h"

// ---------------------------------------------------------------- messages

typedef t_MsgHeader T_FsmMsg;
inline u8* gmm_Body(T_FsmMsg* pp_Msg) { return reinterpret_cast<u8*>(pp_Msg) + sizeof(t_MsgHeader); }
template <typename T>
inline T* gmm_BodyAs(T_FsmMsg* pp_Msg) {
  return reinterpret_cast<T*>(gmm_Body(pp_Msg));
}
inline u16 gmm_BodyLength(const T_FsmMsg* pp_Msg) {
  return pp_Msg->v_Length > sizeof(t_MsgHeader) ? static_cast<u16>(pp_Msg->v_Length - sizeof(t_MsgHeader)) : 0;
}

// RLC downlink's packet paging received on PCCCH (body: identity type),
// and MAC's test mode request.
enum : t_OperationType { RR_PCCCH_PACKET_PAGING_IND = 0x075B, RAG_TEST_MODE_REQ = 0x02C8 };
typedef struct st_rag_TestModeReq {
  u16 v_NbPdu;
  u8 v_DwTimeslotOffset;
  u8 v_TestModeType;
} t_rag_TestModeReq;

extern T_FsmMsg* p_gmm_InFsmMsgPtr;

#define GMM_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* pp_Object)
// Stores the received message (null for a timer) as GMM's input.
void gmm_Take(t_RtkObject* pp_Object);
// A message whose body is a T, zeroed, from the pools; none when no block.
template <typename T>
T* gmm_NewBody(u16 vp_BodyLength = sizeof(T)) {
  auto* pl_Msg = static_cast<T_FsmMsg*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + vp_BodyLength)));
  if (pl_Msg == nullptr) return nullptr;
  std::memset(pl_Msg, 0, sizeof(t_MsgHeader) + vp_BodyLength);
  pl_Msg->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_BodyLength);
  return gmm_BodyAs<T>(pl_Msg);
}
inline T_FsmMsg* gmm_MsgOf(void* pp_Body) {
  return reinterpret_cast<T_FsmMsg*>(static_cast<u8*>(pp_Body) - sizeof(t_MsgHeader));
}
// Sends from (0, GMM) to (0, process): normal, with priority, and the
// received message forwarded with a reference taken.
void gmm43_01PmbP0(void* pp_Body, u8 vp_Process, t_OperationType vp_Op);
void gmm43_02PmbP1(void* pp_Body, u8 vp_Process, t_OperationType vp_Op);
void gmm43_03PrmP0(u8 vp_Process, t_OperationType vp_Op);
void gmm_SendEmpty(u8 vp_Process, t_OperationType vp_Op);

// ---------------------------------------------------------------- data

typedef struct st_Ptmsi {
  u8 a_Ptmsi[5];  // 0xF4, then the P-TMSI
} t_Ptmsi;
typedef struct st_PtmsiSignature {
  u8 a_Sig[3];
} t_PtmsiSignature;
typedef struct st_LociGprs {
  u8 a_Ptmsi[4];
  u8 a_PtmsiSignature[3];
  u8 a_Rai[6];
  u8 v_RaUpdateStatus;
} t_LociGprs;
typedef struct st_KcGprs {
  u8 a_CiphKeyGprs[8];
  u8 v_CiphKeySeqGprs;
} t_KcGprs;
typedef struct st_PlmnElmt {
  u8 v_Present;
  u8 a_Plmn[3];
} t_PlmnElmt;
static_assert(sizeof(t_LociGprs) == 14 && sizeof(t_KcGprs) == 9);

enum : u8 { GMM_GU1 = 0, GMM_GU2 = 1, GMM_GU3 = 2 };
enum : u8 { GMM_NMO_I = 0, GMM_NMO_II = 1, GMM_NMO_III = 2 };
enum : u8 { GMM_NO_KEY = 7, GMM_FORB_PLMN_MAX = 8, GMM_READY_44S = 22, GMM_T3312_54MIN = 0x49 };
enum : u8 { GMM_IDLE = 1, GMM_STANDBY = 2, GMM_FORCED_STANDBY = 3, GMM_READY = 4 };
enum : u8 { GMM_OPE_NONE = 255, GMM_OPE_ATTACH = 1, GMM_OPE_DETACH = 5, GMM_OPE_UPDATE = 8 };
enum : u8 { GMM_PD_GMM = 8, GMM_PD_SM = 10, GMM_PD_TEST = 15 };
enum : u8 { GMM_SIM_KC = 35, GMM_SIM_LOCI = 36 };
enum : u8 { GMM_SAP_LOCI = 0x01, GMM_SAP_KC = 0x02 };
enum : u8 { GMM_DETACH_POWER_OFF = 4 };

extern t_Ptmsi s_gmm_Ptmsi;
extern t_PtmsiSignature s_gmm_PtmsiSignature;
extern u8 s_gmm_Tmsi[5], v_gmm_TmsiLen;
extern const t_Ptmsi s_gmm_PtmsiUnsignificant;
extern const t_PtmsiSignature s_gmm_PtmsiSignatureUnsignificant;
extern const u8 s_gmm_TmsiUnsignificant[5];
extern const u8 a_gmm_CiphKeyGprsUnsignificant[8];
extern u32 v_gmm_Tlli;
extern t_Rai s_gmm_Rai;
extern u16 v_gmm_CellIdentity;
extern u8 v_gmm_Nmo, v_gmm_NewCampedCell;
extern u32 v_gmm_StoredFsmState;
extern t_Rai s_gmm_StoredRai;
extern u16 v_gmm_StoredCellIdentity;
extern u8 v_gmm_StoredNmo;
extern t_LociGprs s_gmm_SapGloci;
extern t_KcGprs s_gmm_SapGkc;
extern u8 v_gmm_GprsUpdateStatus;
extern t_PlmnElmt a_gmm_ForbiddenPlmnList[GMM_FORB_PLMN_MAX];

extern u8 a_gmm_CiphKeyGprs[8], v_gmm_CiphKeySeqGprs, v_gmm_CipherAlgo;
extern u8 a_gmm_SresGprs[4], s_gmm_Rand[16];
extern u8 v_gmm_AcNumber, v_gmm_ImeisvReq, v_gmm_IdentityType;

extern u8 a_gmm_MSNeCapability[64], v_gmm_lengthMSNeCapability;
extern u8 a_gmm_MSRaCapability[15], v_gmm_lengthMSRaCapability;
extern u8 a_gmm_MSDRXparameter[64], v_gmm_lengthMSDRXparameter, v_gmm_MSDRXparameterChange;

extern u8 v_gmm_ReqService, v_gmm_AttachType, v_gmm_ATChange;
extern u8 v_gmm_GprsAttachAttemptCounter, v_gmm_GprsRAUpdateAttemptCounter, v_gmm_GprsDetachAttemptCounter,
    v_gmm_T3310ExpiredCounter, v_gmm_T3330ExpiredCounter;
extern u8 v_gmm_DetachType, v_gmm_CauseSelect, v_gmm_Cause, v_gmm_Initiator;
extern u8 v_gmm_DelayedGmmOpe, v_gmm_DelayedDetachType, v_gmm_DelayedCauseSelect, v_gmm_DelayedCause,
    v_gmm_DelayedInitiator;
extern u8 v_gmm_SentGmmOpe, v_gmm_LastDetachRequest, v_gmm_Periodic, v_gmm_RAUWithIMSIAttach;
extern u8 v_gmm_RAChange, v_gmm_CellChange, v_gmm_Resumption, v_gmm_LaiForbidden, v_gmm_LowerLayerFailure;
extern u8 v_gmm_LlcSuspended;
extern u32 v_gmm_SuspendReference;
extern u8 v_gmm_RrAttachBeginSent, v_gmm_ForceToStandby, v_gmm_CellNotification, v_gmm_T3312WhileNoCellInd,
    v_gmm_LauRepost;
extern u8 v_gmm_MmLauPendingReq, v_gmm_SmEstPendingReq, v_gmm_SimAlreadyRead, v_gmm_SapReq;
// MM's answer to a GPRS-only accept, sent once LLC has sent or dropped the
// ATTACH COMPLETE (MM's own update would suspend it).
extern u8 v_gmm_LauRejOwed;
extern u8 v_gmm_GmmState, v_gmm_RegState;
extern u8 a_gmm_NpduNumberList[GMM_NPDU_LIST];
extern u8 v_gmm_PDPActReqStoredTi, v_gmm_SmSeqProcessing;
extern u32 v_gmm_LastRandom;

// Timers: running flags and values.
extern u8 v_gmm_T3302Running, v_gmm_T3310Running, v_gmm_T3311Running, v_gmm_T3312Running, v_gmm_T3314Running,
    v_gmm_T3321Running, v_gmm_T3330Running, v_gmm_TExtinctionRunning;
extern u8 v_gmm_T3302Timeout, v_gmm_T3312Timeout, v_gmm_T3314Timeout, v_gmm_T3314Change;
extern u32 v_gmm_TExtinctionTimeout, v_gmm_T3302RemainingTime, v_gmm_StoredT3302Timeout, v_gmm_StoredT3312Timeout;

// ---------------------------------------------------------------- process

extern const t_OperationDescriptor s_gmm_DeregSimReading[], s_gmm_DeregLimitedService[],
    s_gmm_DeregNoCellAvailable[], s_gmm_DeregNoImsi[], s_gmm_DeregAttemptingToAttach[], s_gmm_DeregAttachNeeded[],
    s_gmm_DeregSuspended[], s_gmm_DeregInitiated[], s_gmm_RegAttachInitiated[], s_gmm_RegNormalService[],
    s_gmm_RegImsiDetachInitiated[], s_gmm_RegAttemptingToUpdateMm[], s_gmm_RegNoCellAvailable[],
    s_gmm_RegLimitedService[], s_gmm_RegAttemptingToUpdate[], s_gmm_RegUpdateNeeded[], s_gmm_RegSuspended[],
    s_gmm_RoutingAreaUpdatingInitiated[];

typedef struct st_gmm_StateInfo {
  const t_OperationDescriptor* p_State;
  u8 v_Index;    // engineering index
  u8 v_Defence;  // number in unexpected-event codes
} t_gmm_StateInfo;
enum : u8 { GMM_NB_STATES = 19 };
extern const t_gmm_StateInfo a_gmm_StateInfo[GMM_NB_STATES];
extern const char a_Gmm_Ftm_StateString[GMM_NB_STATES + 1][5];
extern const char a_Gmm_Ftm_FunctionalStateString[5][4];

// GMM's context as one trace record (process 17, class 129).
enum : u8 { GMM_APPLI_RECORD = 125 };
typedef struct st_T_TRA_GMM_APPLI {
  u8 a_Octets[GMM_APPLI_RECORD];
} _T_TRA_GMM_APPLI;
extern _T_TRA_GMM_APPLI v_mma_t_tra_gmm_appli;
u8 gmm03_18GetGMMCurrentStateByInt();
void gmm03_17Get_GMM_APPLI_DATA();
void gmm03_19SendGmmAppliModeMsg();
// A GMM or SM message sent, or a GMM message received, into GMM's ring.
void gmm03_16MmMessageDump(u16 vp_Length, const u8* pp_Msg);
void gmm03_DumpReceived(u16 vp_Length, const u8* pp_Msg);

const t_OperationDescriptor* gmm_ActiveState();
bool gmm_InState(const t_OperationDescriptor* pp_State);
// Defence number of the active state (0 for none).
u8 gmm_DefenceNumber();

GMM_HANDLER(gmm42_01Unexpected);
GMM_HANDLER(gmm42_02Consume);  // the message is only consumed
void gmm45_01ContextInit();

// ---------------------------------------------------------------- timers (gmm41tim)

u32 gmm41_02CalcTimerInTick(u8 vp_TimerGprs);
void gmm41_01StartTimer(t_OperationType vp_Timer);
void gmm41_03StopTimer(t_OperationType vp_Timer);
void gmm41_04ReStartTimer(t_OperationType vp_Timer);
// The READY timer is not zero: value not 0, or unit 7.
bool gmm41_ReadyTimerNotZero();
// Standby or READY after an accept or the end of an IMSI detach.
void gmm41_07ReadyOrStandbyAfterAccept();
// A received message's force-to-standby value while registered.
void gmm41_08ForceToStandby(u8 vp_ForceToStandby);
// READY timer expiry; vp_UseT3312 false in RegAttemptingToUpdateMm.
void gmm41_09ReadyTimerExpired(bool vp_UseT3312);
// Kernel ticks left of a GMM timer (0 when it does not run).
u32 gmm41_Left(t_OperationType vp_Timer);
// Starts a timer for vp_Ticks directly (a remainder), flag set.
void gmm41_StartFor(t_OperationType vp_Timer, u32 vp_Ticks);
// A pause of vp_Ticks during which GMM defers every input: the state to
// return from the handler; at its end pp_Then runs and gives the next state
// (null: the state before the pause).
typedef const t_OperationDescriptor* (*t_gmm_AfterPause)();
extern const t_OperationDescriptor s_gmm_Pause[];
const t_OperationDescriptor* gmm41_10Pause(u32 vp_Ticks, t_gmm_AfterPause pp_Then);
GMM_HANDLER(gmm41_11PauseEnd);

// ---------------------------------------------------------------- messages (gmm34)

void gmm34_01SendLlmUnitDataAttachReq(u8 vp_AttachType);
void gmm34_02SendLlmUnitDataUpdateReq(u8 vp_UpdateType);
void gmm34_03SendLlmTriggerReq(u8 vp_TriggerCause);
void gmm34_04SendLlmAssignReq();
void gmm34_05SendLlmUnitDataDetachReq(u8 vp_DetachType);
void gmm34_06SendLlmSuspendReq();
void gmm34_07SendLlmResumeReq();
void gmm34_08SendLlmUnitDataAttachCmpl();
void gmm34_09SendLlmUnitDataUpdateCmpl(const u8* ap_NpduNumberList);
void gmm34_10SendLlmUnitDataStatusInd(u8 vp_StatusInd);
void gmm34_11SendLlmUnitDataDetachAccept();
void gmm34_12SendLlmUnitDataSM(u8* pp_SmPduPtr, u16 vp_SmPduLength);
void gmm34_13SendLlmUnitDataPtmsiReallocationCmpl();
void gmm34_14SendLlmUnitDataReq(u8 vp_PD, u8* pp_Pdu, u16 vp_Length, bool vp_PduCipherable);
void gmm34_15SendLlmUnitDataAuthCiphResp(u8 vp_AuthenticationRequested, u8 vp_AcNumber);
void gmm34_16SendLlmUnitDataIdentityResp();
void gmm34_17SendLlmFlushBufferReq();

// What the decoder found in a received GMM message.
typedef struct st_gmm_Decoded {
  u8 v_MsgTyp;
  u8 v_AttachResult;
  u8 v_ForceToStandby;
  u8 v_T3312Value;
  u8 v_RpSms;
  t_Rai s_Rai;
  u8 v_Flag_PtmsiSignature;
  u8 a_PtmsiSignature[3];
  u8 v_Flag_T3314Value;
  u8 v_T3314Value;
  u8 v_Flag_Ptmsi;
  u8 a_Ptmsi[5];
  u8 v_Flag_Tmsi;
  u8 v_TmsiLen;
  u8 a_Tmsi[5];
  u8 v_Flag_Cause;
  u8 v_Cause;
  u8 v_DetachType;
  u8 v_CipherAlgo;
  u8 v_ImeisvReq;
  u8 v_AcNumber;
  u8 v_Flag_Rand;
  u8 a_Rand[16];
  u8 v_Flag_Cksn;
  u8 v_Cksn;
  u8 v_IdentityType;
  u8 v_UpdateResult;
  u8 v_Flag_NpduNumberList;
  u8 a_NpduNumberList[GMM_NPDU_LIST];
} t_gmm_Decoded;
enum : u8 { GMM_DEC_OK = 0, GMM_DEC_SM = 1, GMM_DEC_SHORT = 2, GMM_DEC_PD = 3, GMM_DEC_TYPE = 4, GMM_DEC_IE = 5,
            GMM_DEC_TEST = 6 };
// Decodes a received message of vp_Length octets (the described argument list
// gathered in one record).
u8 gmm34_99DecodeLlmUnitDataInd(const u8* pp_Pdu, u16 vp_Length, t_gmm_Decoded* pp_Out);
// The handling every processing state gives a received frame: the frame
// checked and decoded, SM frames passed on where vp_SmToSmr, errors
// answered with GMM status, the buffer released. True with pp_Out filled
// when a GMM message remains for the state to act on.
bool gmm34_98ReceiveFrame(u32 vp_GdCode, bool vp_SmToSmr, t_gmm_Decoded* pp_Out, u8* pp_Result);
// A received frame in a state that reads none: released unread, or, with
// vp_SmToSmr, an SM frame passed to SMR and any other released.
void gmm34_97ReleaseFrame(bool vp_SmToSmr);
// 1 when the received frame came ciphered.
u8 gmm34_94ReceivedCiphered();
// The received frame's message when it is of the test protocol (PD 15).
bool gmm34_95TestFrame(const u8** pp_L3, u16* pp_Length);
// A decoded message the state does not handle: GMM status 97.
void gmm34_96NotHandled();
// TLLI kinds.
bool gmm_LocalTlli(u32 vp_Tlli);
bool gmm_ForeignTlli(u32 vp_Tlli);
u32 gmm_TlliOf(const t_Ptmsi& rp_Ptmsi, bool vp_Local);
u32 gmm44_11Random();
bool gmm_PtmsiValid();
bool gmm_SignatureValid();

// ---------------------------------------------------------------- primitives (gmm3prim)

void gmm32_01AnswerMmGmDetachCnf(u8 vp_MsDetachType);
void gmm32_02SendMmGmLauRej(u8 vp_CauseSelect, u8 vp_Cause);
void gmm32_03SendMmGmLauInd(const u8* pp_Lai, const u8* pp_Tmsi, u8 vp_TmsiLen);
void gmm32_04SendMmGmDetachInd(u8 vp_NetDetachType, u8 vp_CauseSelect, u8 vp_Cause);
void gmm32_05SendMmGmLauCnf(const u8* pp_Lai, const u8* pp_Tmsi, u8 vp_TmsiLen);
void gmm32_06SendMmGmT3312WhileNoCellInd();
void gmm32_07SendMmGmCombinedProcInd(u8 vp_AttemptCounter);
void gmm33_01AnswerMmCmRegStateCnf(const t_mmcm_RegStateReq* pp_RegStateReq, u8 vp_AttachedFlag);
void gmm33_02SendMmCmRadioPriorityInd(u8 vp_RpSms);
void gmm33_03SendMmCmRegStateInd(u8 vp_AttachedFlag);
void gmm37_01SendMmSmRelInd(u8 vp_SmCause);
void gmm37_02AnswerMmSmEstRej(u8 vp_SmCause);
void gmm37_03SendMmSmUnitDataInd(u8* pp_PDUPtr, u16 vp_PDULength, u16 vp_PDUOffset);
void gmm37_04AnswerMmSmEstCnf();
void gmm37_05SendMmSmSeqInd(const u8* ap_NpduNumberList);
void gmm38_01GmGmMmLauPendingReq(t_RtkObject* pp_Object);
void gmm38_02GmGmSmEstPendingReq(t_RtkObject* pp_Object);
void gmm38_03GmGmMmRePostLauPendingReq();

// ---------------------------------------------------------------- outputs (gmm35out)

void gmm35_01SendRrGprsStateReq(u8 vp_GmmState);
void gmm35_02SendRrActRsp(u16 vp_CellIdentity, const t_Rai* pp_Rai);
void gmm35_03SendRrNewGprsParamReq(u8 vp_TlliFlag, u32 vp_Tlli, u8 vp_PtmsiFlag, const t_Ptmsi* pp_Ptmsi);
void gmm35_04SendAttachBeginReq();
void gmm35_05SendAttachEndReq();
void gmm31_01SendCapiRegSimErrorInd();
void gmm31_02SendCapiRegStateInd(u8 vp_State, u8 vp_CapiCauseSelect, u8 vp_CapiCause);

// ---------------------------------------------------------------- SIM and location (gmm36sim)

u8 gmm36_01SendMobiSapBinaryReadReq(u8 vp_SimIndex);
void gmm36_02DealMobiSapBinaryUpdateCnf(const t_sap_IndexIdMsg* pp_BinaryUpdCnf);
void gmm36_03DealMobiSapBinaryUpdateErr(const t_sap_MobiErr* pp_BinaryUpdErr);
void gmm36_04SendMobiSapBinaryUpdateReq(u8 vp_SimIndex);
// The write answers as every state handles them.
void gmm36_UpdateCnf();
void gmm36_UpdateErr();
void gmm44_02SetDefaultLociGprs();
void gmm44_03SetDefaultKcGprs();
void gmm45_02ResetLocData(u8 vp_GprsUpdateStatus, u8 vp_SimUpdate, u8 vp_AllUpdate);
void gmm45_03ResetLocDataWithoutRai();
u8 gmm44_09LaiEquality(const u8* pp_Lai1, const u8* pp_Lai2);
u8 gmm44_10RaiEquality(const t_Rai* pp_Rai1, const t_Rai* pp_Rai2);
void gmm44_14ResetRai(t_Rai* pp_Rai);
bool gmm44_15TestValidPLMN(const u8* pp_Plmn);
bool gmm44_16TestLacRacUnsignificant(const u8* pp_Rai);
void gmm44_17StorePlmnForbidden(const u8* pp_Plmn);
bool gmm44_18TestPlmnForbidden(const u8* pp_Plmn);
bool gmm44_01ForbiddenLaiList(const u8* pp_Lai);
const t_OperationDescriptor* gmm44_06RetrieveStoredCellIdentity();
// The LOCIGPRS RAI as a t_Rai.
t_Rai gmm_LociRai();

// ---------------------------------------------------------------- procedures

// Message types of the network's GMM messages.
enum : u8 { GMM_MT_ATTACH_ACC = 0x02, GMM_MT_ATTACH_REJ = 0x04, GMM_MT_DETACH_REQ = 0x05, GMM_MT_DETACH_ACC = 0x06,
            GMM_MT_UPDATE_ACC = 0x09, GMM_MT_UPDATE_REJ = 0x0B, GMM_MT_PTMSI_CMD = 0x10, GMM_MT_AUTH_REQ = 0x12,
            GMM_MT_AUTH_REJ = 0x14, GMM_MT_IDENTITY_REQ = 0x15 };
enum : u8 { GMM_CLASS_INTERNAL = 1, GMM_CLASS_NETWORK = 2 };
enum : u8 { GMM_REG_ATTACHED = 4, GMM_REG_RETRYING = 5, GMM_REG_DETACHED = 6, GMM_REG_NO_SERVICE = 7 };
enum : u8 { GMM_CAPI_GMM = 65, GMM_CAPI_NETWORK = 66 };
enum : u8 { GMM_RETRY_LIMIT = 5, GMM_PAUSE_REJECT = 13, GMM_PAUSE_UPDATE = 33 };

// Common procedures (gmm49com). vp_GdCode: the received-frame code of the
// handler (0xD3 file function 00).
void gmm36_05SendMobiSapRunGsmAlgoReq(u8 vp_AcNumber);
void gmm39_01SendMacRagTestModeReq(const u8* pp_Pdu, u16 vp_Length);
// The force-to-standby value of a received request: applied by the rule of
// the state in RegNormalService and RegAttemptingToUpdateMm, else stored.
void gmm49_01ForceToStandby(u8 vp_ForceToStandby);
void gmm49_02IdentityReq(const t_gmm_Decoded& rp_Msg);
void gmm49_03AuthCiphReq(const t_gmm_Decoded& rp_Msg);
const t_OperationDescriptor* gmm49_04AuthCiphRej(u32 vp_GdCode);
void gmm49_05PtmsiReallocation(const t_gmm_Decoded& rp_Msg);
void gmm49_06RepeatedAttachAccept(const t_gmm_Decoded& rp_Msg);
void gmm49_07RepeatedUpdateAccept(const t_gmm_Decoded& rp_Msg);
// Packet paging in the states that read it: the next state (null: stay).
const t_OperationDescriptor* gmm49_08Paging(u32 vp_GdCode);
// A frame of the test protocol in RegNormalService: true when it was one
// (then handled and released).
bool gmm49_09TestMode(u32 vp_GdCode);
void gmm49_10AlgoCnf();
void gmm49_11AlgoErr();
// The messages every reading state answers alike (identity, A&C request and
// reject): true when rp_Msg was one; *pp_Next then holds the next state.
bool gmm49_12Common(const t_gmm_Decoded& rp_Msg, u32 vp_GdCode, const t_OperationDescriptor** pp_Next);
// A received frame in a reading state: taken, checked and decoded, SM's
// passed on where vp_SmToSmr, the common messages answered. True when a
// GMM message remains for the state; else *pp_Next is the next state.
bool gmm49_13Receive(t_RtkObject* pp_Object, u32 vp_GdCode, bool vp_SmToSmr, t_gmm_Decoded* pp_Msg,
                     const t_OperationDescriptor** pp_Next);

// TLLI and counters (gmm46att).
void gmm46_UnassignTlli();
void gmm46_ResetCounters();
// The local TLLI of the P-TMSI announced to LLC and RR.
void gmm46_AnnounceLocalTlli();
// Takes a received P-TMSI and signature (accepts): true when a P-TMSI came.
bool gmm46_TakePtmsi(const t_gmm_Decoded& rp_Msg);
// Cell, RAI and new-camped-cell value lost.
void gmm46_CellLost();
// No cell: cell, RAI and new-camped-cell value lost, then the steps asked:
// a LAU answer re-posted, flags cleared, CAPI_REG_STATE_IND (7, 65, 51).
enum : u8 { GMM_NOCELL_REPOST = 1, GMM_NOCELL_CLEAR_LLF = 2, GMM_NOCELL_CLEAR_FORBIDDEN = 4, GMM_NOCELL_REPORT = 8 };
void gmm46_NoCell(u8 vp_Steps);
#define GMM_NO_CELL(name, steps) \
  GMM_HANDLER(name) {            \
    gmm_Take(pp_Object);         \
    gmm46_NoCell(steps);         \
    return nullptr;              \
  }
// LLC's lower-layer failure during a procedure (the input): false for a
// status other than 0 and 1; else LLC flushed, the procedure's timer stopped
// and its expiry counter cleared, cause class 1 cause 3, *pp_Status set.
bool gmm46_LowerLayerFailure(t_OperationType vp_Timer, u8* pp_ExpiryCounter, u8* pp_Status);
// MM's cell indication and attach request of the input (null when short).
const t_mmgm_CellInd* gmm46_CellIndOfInput();
const t_mmgm_AttachReq* gmm46_AttachReqOfInput();
u16 gmm46_CellId(const t_mmgm_CellInd& rp_Ind);
void gmm46_01UpdateLocalisationData(const t_mmgm_CellInd* pp_mmgm_CellInd);
void gmm46_02UpdateMmGmAttachReqAttCnt(const t_mmgm_AttachReq* pp_AttachReq);
void gmm46_07UpdateMmGmAttachReq(const t_mmgm_AttachReq* pp_AttachReq);
bool gmm44_12TestIgnoreCellInd(const t_mmgm_CellInd* pp_mmgm_CellInd);
bool gmm44_13TestFailedCellInd(const t_mmgm_CellInd* pp_mmgm_CellInd);
// The evaluation of a cell indication: forbidden (marked), ignored (value
// stored, RR answered), a failed reselection, or accepted (taken, the state
// stored). Without vp_IgnoreTest neither ignore nor failure is tested.
enum : u8 { GMM_CELL_FORBIDDEN, GMM_CELL_IGNORED, GMM_CELL_FAILED, GMM_CELL_ACCEPTED };
u8 gmm46_EvaluateCell(const t_mmgm_CellInd& rp_Ind, bool vp_IgnoreTest);
// Another cell than the one held before an accepted indication.
bool gmm46_AnotherCell(const t_mmgm_CellInd& rp_Ind);
// Cause class 2 with a GMM cause from 48 to 63.
bool gmm46_RetryCause();
// RR_ACT_RSP with the indication's cell and RAI, or the current ones.
void gmm46_ActRspIndication(const t_mmgm_CellInd& rp_Ind);
void gmm46_ActRspCurrent();
// Cell 0xFFFF and the RAI reset.
void gmm46_ForbiddenCellReset();
// The Attach request of the requested service: RegAttachInitiated.
const t_OperationDescriptor* gmm46_StartAttach();

// Routing-area update (gmm48rau).
void gmm46_03ReattemptRAU(u8 vp_UpdateType);
void gmm46_06ReattemptRAUReset(u8 vp_UpdateType);
void gmm46_10ReattemptRAUIncrement(u8 vp_UpdateType);
void gmm46_04UpdateMmGmCellInd(const t_mmgm_CellInd* pp_mmgm_CellInd, u8 vp_triggProc);
// The retry type rule, with the T3302 exception never, always, or under
// the rule's first condition.
enum : u8 { GMM_T3302_NONE, GMM_T3302_ALWAYS, GMM_T3302_STEP1 };
u8 gmm46_RetryType(u8 vp_Exception);

// Detach (gmm47det).
void gmm47_02ResetGU3IfNecessary();
const t_OperationDescriptor* gmm47_01DealMmGmDetachReq(const t_mmgm_DetachReq* pp_DetachReq);
const t_OperationDescriptor* gmm47_03AnalyseDereg();
const t_OperationDescriptor* gmm47_04AnalyseDeregBeforeFirstTx(u8 vp_ProcPending);
// Implicit detach on a paging with the IMSI, in the state that got it.
const t_OperationDescriptor* gmm47_05ImplicitDetach();
// The postponed detach's fields restored; a detach postponed; and an update
// ended by the postponed detach (its next state).
void gmm47_06RunPostponedDetach();
void gmm47_07PostponeDetach();
const t_OperationDescriptor* gmm47_08PostponedDetachEndsUpdate();
// A Detach request from the network in RegNormalService,
// RegAttemptingToUpdateMm, RegImsiDetachInitiated or the update.
const t_OperationDescriptor* gmm47_10NetworkDetach(const t_gmm_Decoded& rp_Msg);
// TExtinction's end in Null: the power-off detach finished.
void gmm47_09PowerOffCompleted();
// A LAU answer given during T3311 re-posted.
void gmm46_RePost();
