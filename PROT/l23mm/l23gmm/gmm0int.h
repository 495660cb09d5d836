// GMM's working context: the globals every GMM file shares, the message
// traffic of a handler, the state tables, and the functions of the GMM
// files. Handlers of the procedures still to come are in gmm99pending.h.
#pragma once

#include "din3gd.h"
#include "gmm.h"
#include "guf.h"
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

// RLC downlink's packet paging received on PCCCH.
enum : t_OperationType { RR_PCCCH_PACKET_PAGING_IND = 0x075B };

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
// Decodes a received message of vp_Length octets (Part's argument list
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
