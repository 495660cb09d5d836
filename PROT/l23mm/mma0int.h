// MM's working context: the globals that every MM file shares, the
// message traffic of a handler, timers, the state tables, and the
// functions of the MM files. The procedures' handlers are declared in
// mma12locupd.h.
#pragma once

#include "din3gd.h"
#include "guf.h"
#include "mm.h"
#include "rrm.h"
#include "rtke.h"

// ---------------------------------------------------------------- messages

typedef t_MsgHeader T_FsmMsg;
inline u8* mma_Body(T_FsmMsg* pp_Msg) { return reinterpret_cast<u8*>(pp_Msg) + sizeof(t_MsgHeader); }
template <typename T>
inline T* mma_BodyAs(T_FsmMsg* pp_Msg) {
  return reinterpret_cast<T*>(mma_Body(pp_Msg));
}
// Body octets of a message (0 for a bare header).
inline u16 mma_BodyLength(const T_FsmMsg* pp_Msg) {
  return pp_Msg->v_Length > sizeof(t_MsgHeader) ? static_cast<u16>(pp_Msg->v_Length - sizeof(t_MsgHeader)) : 0;
}

// SIM access (process 20): its MOBI_SAP_ messages.
#include "sapi.h"

extern T_FsmMsg* p_mma_InFsmMsgPtr;
extern T_FsmMsg* p_mma_OutFsmMsgPtr;

// Allocates the message to build with a zeroed body of n octets.
u8* mma_NewMsg(u16 vp_BodyLength);
void mma7_04PutMsgBuffer(u8 vp_Process, t_OperationType vp_Op);
void mma7_02PmbP1(u8 vp_Process, t_OperationType vp_Op);
void mma7_03PrmP0(u8 vp_Process, t_OperationType vp_Op);

// Every handler.
#define MMA_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* pp_Object)
// Stores the received message (or null for a timer) as MM's input.
void mma_Take(t_RtkObject* pp_Object);
// True with an emergency cell; else the request is refused (MMCM_REL cause 10).
bool mma_EmergencyCellOrRefuse();

// ---------------------------------------------------------------- data

// PLMN-list entry: flags from the top bit: pref, poss, forb (2), isPresent.
typedef struct st_plmn_list {
  u8 mcc[2];
  u8 mnc;
  u8 flags;
} T_plmn_list;
enum : u8 { MMA_PREF = 0x80, MMA_POSS = 0x40, MMA_FORB_MASK = 0x30, MMA_FORB_SHIFT = 4, MMA_PRESENT = 0x08 };
enum : u8 { MMA_NOT_FORB = 0, MMA_FORB = 1, MMA_TMP_FORB = 2 };
enum : u8 { MMA_PLMN_LIST_MAX = 104, MMA_PREFERRED_MAX = 85, MMA_FORB_PLMN_MAX = 8, MMA_FORB_PLMN_ON_SIM = 4,
            MMA_TMP_FORB_MAX = 5, MMA_FORB_LAI_MAX = 15, MMA_LAI = 5, MMA_BA = 16 };
static_assert(sizeof a_mma_LaiNotAllowed == MMA_FORB_LAI_MAX * MMA_LAI);


// Stored limited-service cell: an RR_ACT_REJ body and whether it changed.
typedef struct st_InfoCell {
  T_rr_act_rej s_Rej;
  u8 info_changed;
} t_InfoCell;

// Update status.
enum : u8 { MMA_UPDATED = 0, MMA_NOT_UPDATED = 1, MMA_PLMN_NOT_ALLOWED = 2, MMA_LA_NOT_ALLOWED = 3,
            MMA_IMSI_UNUSABLE = 4, MMA_NO_REGISTRATION = 5 };
// Current service.
enum : u8 { MMA_SRV_NONE = 0, MMA_SRV_GPRS = 1, MMA_SRV_GSM = 2, MMA_SRV_GSM_GPRS_REFUSED = 3, MMA_SRV_BOTH = 4,
            MMA_SRV_BOTH_GPRS_PREF = 5, MMA_SRV_NOT_YET = 6 };

extern u8 a_mma_Lai[MMA_LAI], a_mma_OldLai[MMA_LAI], a_mma_LaiLastLuAccepted[MMA_LAI], a_mma_LaiForLu[MMA_LAI],
    a_mma_LaiForSim[MMA_LAI], a_mma_LaiOnSim[MMA_LAI], a_mma_LaiOfRegStateInd[MMA_LAI];
extern t_Rai s_mma_Rai;
extern u8 a_mma_NeighbourCell[MMA_BA], a_mma_LastNeighbourCell[MMA_BA], a_mma_BaListForSim[MMA_BA],
    a_mma_BaListOnSim[MMA_BA];
extern u8 a_mma_AccessCtrl[2];
extern T_plmn_selected s_mma_Plmn, s_mma_HomePlmn, s_mma_ManualPlmn, s_mma_LastPlmnNotAll, s_mma_VPlmnInitial,
    s_mma_FirstPlmn_4LAURej;
extern u8 a_mma_FirstLai_4LAURej[MMA_LAI];
extern t_Rai s_mma_FirstRai_4LAURej;
extern u16 v_mma_FirstCellIdentity_4LAURej;
extern u8 a_mma_PlmnForReconf[3];
extern u8 a_mma_CiphKey[8], v_mma_CiphKeySeq, a_mma_CiphKeyOnSim[8], v_mma_CiphKeySeqOnSim;
extern u8 a_mma_TmsiOnSim[4], v_mma_TmsiLenOnSim, v_mma_UpdateStatusOnSim, v_mma_LocupdTime_on_sim;
extern u8 a_mma_Sres[4];
extern u8 s_mma_tat_mm_Rand[16];

extern u8 v_mma_UpdateStatus, v_mma_LocupdTime, v_mma_AttemptCounter, v_mma_T3213Counter, v_mma_LocUpdType,
    v_mma_LuRejCause, v_mma_GprsRejCause, v_mma_RegMode, v_mma_LastRegMode, v_mma_RegistrationType,
    v_mma_ManualRegistration, v_mma_ChkReturnLast, v_mma_RegAllowedState, v_mma_CurrentService, v_mma_Nmo,
    v_mma_OldNmo, v_mma_ServType, v_mma_RelReason, v_mma_MmStatus, v_mma_StatusToBeSent, v_mma_FlagNewCell,
    v_mma_RrClass, v_mma_SimPhase, v_mma_SimConfig, v_mma_Reconf, v_mma_TimerHplmn, v_mma_PdTi,
    v_mma_LastRegReason, v_mma_GprsAttCounter, v_mma_SplitPgCycle, v_mma_GprsResumption;

extern u8 v_mma_ChkAtt, v_mma_ChkAuthFailure, v_mma_ChkAttOrPeriodicLocUpdDone, v_mma_ChkCmPend,
    v_mma_ChkEcCellPresent, v_mma_ChkEstInWork, v_mma_ChkImsidet, v_mma_ChkPdnOrReset, v_mma_ChkReestInWork,
    v_mma_ChkSimPresent, v_mma_ChkSpecProc, v_mma_ChkVlrError, v_mma_ChkIncomingCall, v_mma_ChkRegSent,
    v_mma_ChkRegReqPend, v_mma_RegSetPlmnModeReqPend, v_mma_ChkNoCell, v_mma_ChkForbPlmnExtract,
    v_mma_WaitAbortCnf, v_mma_RrAbortIndReceived, v_mma_RrEstabCnfReceived, v_mma_SendMmCmCsConnectionRelInd,
    v_mma_GmmActivated, v_mma_ChkGmmSuspended, v_mma_ChkGprsDedicatedMode, v_mma_ChkRefreshPending,
    v_mma_RefreshInProgress, v_mma_SwitchOnPending, v_mma_EnterInNmo3Cell, v_mma_ClassBReqDuringCall,
    v_mma_CombinedUpdateWithImsiAttach, v_mma_SuspendForManualSearching, v_mma_ChkNMO1LUfirst,
    v_mma_WaitActInd, v_mma_UserPlmnSearchOnGoing, v_mma_HPLMNOrHigherPriorityPLMN_OnGoing,
    v_mma_PlmnSelection_CauseTmpForbidden_OnGoing;

extern T_plmn_selected a_mma_ForbPlmn[MMA_FORB_PLMN_MAX];
extern u8 v_mma_ForbPlmnNb;
extern T_plmn_selected a_mma_TmpForbPlmn[MMA_TMP_FORB_MAX];
extern u8 v_mma_TmpForbPlmnNb;
extern T_plmn_list a_mma_PlmnList[MMA_PLMN_LIST_MAX];
extern u8 v_mma_NbOfElementsInPlmnList, v_mma_NbOfPreferedPlmn;
extern u8 a_mma_LacList[MMA_PLMN_LIST_MAX][2];
// The supervisor's preferred list (CAPI_REG_UPD_SEL_PLMN_REQ), copied.
extern u8 a_mma_UpdSelPlmn[MMA_PREFERRED_MAX * 3];
extern u8 v_mma_UpdSelPlmnNb;
extern t_InfoCell t_CurrentCampedCell;
// A partial-refresh request kept until the connection ends.
extern T_FsmMsg* p_mma_KeptPartialRefresh;
extern u8 v_mma_PartialRefreshBits, v_mma_PartialRefreshOwn;
extern u8 v_mma_ReadIndexId;  // the file of the last read request
extern const t_OperationDescriptor* p_mma_StateBeforePartialRead;

// PLMN and LAI helpers.
inline T_plmn_selected mma_PlmnOf(const u8* pp_Lai) { return {{pp_Lai[0], pp_Lai[1]}, pp_Lai[2]}; }
bool mma_SamePlmn(const T_plmn_selected& rp_A, const T_plmn_selected& rp_B);
bool mma_PlmnSet(const T_plmn_selected& rp_P);  // any byte not zero
// An LAI read from the SIM: no octet 0xFF and LAC not 0.
bool mma_LaiValid(const u8* pp_Lai);
void mma_HomeLai(u8* pp_Lai);  // the home PLMN with LAC 0xFFFE
bool mma_TmsiHeld();

bool mma0_05LaiDiffLastAccepted();
bool mma0_06NewLai();
void mma0_09SetAttCountT3211(u8 vp_V);
void mma0_10StLuRejCause();
void mma0_13SetUpdStat(u8 vp_V);
void mma0_14SetRegType(u8 vp_V);
void mma0_25SetMode(u8 vp_V);
void mma6_17SetRegMode(u8 vp_V);
void mma0_15ResetT3213Counter();
bool mma0_28LastT3213();
bool mma0_22HomePlmn();
bool mma0_23Eol();
void mma0_31SetLastPlmnNotAll();
bool mma0_32NewPlmnAllowed();
void mma0_24UpdateForbPlmn(u8 vp_V);
void mma0_33UpdateAutoPlmnListWithForb();
void mma3_23AddForbLaiList();
bool mma3_29ForbLaiList();
void mma3_45RemoveLaiFromForbLaiList(const u8* pp_Lai);
bool mma3_44CheckForbPlmnList();
void mma3_24CheckRrRelInd();
u8 mma3_26StatusToSent();
void mma2_03ResetAllCond();
void mma2_04DelInformation(u8 vp_Kind);
void mma10_10DelSimData();
void mma3_04InternalInit();
void mma3_28EraseForbLaiList();

// ---------------------------------------------------------------- timers

enum : t_OperationType {
  T3210 = 0x10B6, T3211 = 0x10BE, T3212 = 0x10C6, T3220 = 0x10CE, T3230 = 0x10D6, T3240 = 0x10DE,
  T3213 = 0x10E6, TMMA_FORB_LAI = 0x10EE, TMMA_HPLMN = 0x10F6,
};
enum : u32 { MMA_TICKS_PER_DECIHOUR = 38880, MMA_LONG_PRECISION = 759 };
extern u8 v_mma_ChkT3210Running, v_mma_ChkT3211_running, v_mma_ChkT3212Running, v_mma_ChkT3220Running,
    v_mma_ChkT3230Running, v_mma_ChkT3240Running, v_mma_ChkT3213Running, v_mma_ChkTmmaForbLaiRunning,
    v_mma_ChkTmmaHplmnRunning;

void mma2_05StartTimer(t_OperationType vp_Op);
void mma2_06StopTimer(t_OperationType vp_Op);
// Kernel ticks left of a timer of MM (0 when not running).
u32 mma_TimerLeft(t_OperationType vp_Op);
// Starts a timer with a count of its own, precision 0.
void mma_StartTimerTicks(t_OperationType vp_Op, u32 vp_Ticks);
// A new T3212 value announced by the serving cell while updated.
void mma_NewT3212Value(u8 vp_Value);
// The T3212 remainder byte of EF LOCI.
u8 mma_T3212RemainderByte();
// Clears the running flag of the timer that expired.
void mma_TimerExpired(t_RtkObject* pp_Object);
void mma_RejectedHplmnSearch();

// ---------------------------------------------------------------- states

extern const t_OperationDescriptor s_mm_CommonTable[], s_mm_UpdinfReading[], s_mm_WaitSimPartialRead[],
    s_mm_WaitRrActiveReg[], s_mm_WaitRrActiv[], s_mm_RegOrEmCall[], s_mm_IdleUpdated[], s_mm_IdleNotUpdated[],
    s_mm_IdleLaNotAllow[], s_mm_IdlePlmnNotAllow[], s_mm_IdleNoImsi[], s_mm_IdleNoService[],
    s_mm_RandAccFailled[], s_mm_WaitRrConLocUpd[], s_mm_WaitNetCmd[], s_mm_LocUpdRejected[],
    s_mm_WaitRrConImsiDet[], s_mm_WaitNetRelease[], s_mm_WaitRrConMmCon[], s_mm_MmConActive[],
    s_mm_WaitForReest[], s_mm_LocUpdPending[], s_mm_ImsiDetachPending[];

typedef struct st_mma_StateInfo {
  const t_OperationDescriptor* p_State;
  u8 v_EngIndex;
  u8 v_DefenceIndex;
} t_mma_StateInfo;
enum : u8 { MMA_NB_STATES = 23 };
extern const t_mma_StateInfo a_mma_StateInfo[MMA_NB_STATES];
extern const char a_Mm_Ftm_StateString[23][5];
extern const char a_Mm_Ftm_DisplayString[4][15];

// ---------------------------------------------------------------- engineering traces

// MM's context as one trace record, fields at fixed offsets (u16 big-endian).
enum : u16 { MMA_APPLI_RECORD = 718 };
typedef struct st_tra_cmm_appli {
  u8 a_Octets[MMA_APPLI_RECORD];
} t_tra_cmm_appli;
extern t_tra_cmm_appli v_mma_t_tra_cmm_appli;
// An MM message received or built, into MM's ring.
void mma3_48MmMessageDump(u16 vp_Length, const u8* pp_Octets);
void mma3_49Get_CMM_APPLI_DATA();
// The record filled and written to the trace output (process 16, class 128).
void mma3_51SendCmmAppliModeMsg();

const t_OperationDescriptor* mma_ActiveState();
bool mma_InState(const t_OperationDescriptor* pp_State);
u8 mma_DefenceIndex();

MMA_HANDLER(mma10_21DoNothing);
MMA_HANDLER(mma11_11OtherwiseEvent);

// ---------------------------------------------------------------- messages (layer 3 and RR)

enum : u8 { MMA_PD_CC = 3, MMA_PD_MM = 5, MMA_PD_SMS = 9, MMA_PD_SS = 11 };
// MM message types.
enum : u8 {
  MM_IMSI_DETACH_INDICATION = 0x01, MM_LU_ACCEPT = 0x02, MM_LU_REJECT = 0x04, MM_LU_REQUEST = 0x08,
  MM_AUTH_REJECT = 0x11, MM_AUTH_REQUEST = 0x12, MM_AUTH_RESPONSE = 0x14, MM_IDENTITY_REQUEST = 0x18,
  MM_IDENTITY_RESPONSE = 0x19, MM_TMSI_REALLOC_COMMAND = 0x1A, MM_TMSI_REALLOC_COMPLETE = 0x1B,
  MM_CM_SERVICE_ACCEPT = 0x21, MM_CM_SERVICE_REJECT = 0x22, MM_CM_SERVICE_ABORT = 0x23,
  MM_CM_SERVICE_REQUEST = 0x24, MM_CM_REEST_REQUEST = 0x28, MM_ABORT = 0x29, MM_STATUS = 0x31,
  MM_INFORMATION = 0x32,
};
enum : u8 { MMA_CHECK_ACCEPT = 0, MMA_CHECK_IGNORE = 1, MMA_CHECK_STATUS = 2 };
// MM reject causes kept as received (others are mapped); 1 has no name.
enum : u8 {
  MM_CAUSE_IMSI_UNKNOWN_IN_HLR = 2, MM_CAUSE_ILLEGAL_MS = 3, MM_CAUSE_IMSI_UNKNOWN_IN_VLR = 4,
  MM_CAUSE_IMEI_NOT_ACCEPTED = 5, MM_CAUSE_ILLEGAL_ME = 6, MM_CAUSE_PLMN_NOT_ALLOWED = 11,
  MM_CAUSE_LA_NOT_ALLOWED = 12, MM_CAUSE_ROAMING_NOT_ALLOWED = 13, MM_CAUSE_NETWORK_FAILURE = 17,
  MM_CAUSE_CONGESTION = 22, MM_CAUSE_SERVICE_NOT_SUPPORTED = 32, MM_CAUSE_SERVICE_NOT_SUBSCRIBED = 33,
  MM_CAUSE_SERVICE_OUT_OF_ORDER = 34, MM_CAUSE_CALL_NOT_IDENTIFIED = 38, MM_CAUSE_RETRY_FIRST = 48,
  MM_CAUSE_RETRY_IN_NEW_CELL = 63, MM_CAUSE_SEMANTICALLY_INCORRECT = 95, MM_CAUSE_INVALID_MANDATORY = 96,
  MM_CAUSE_TYPE_NON_EXISTENT = 97, MM_CAUSE_TYPE_NOT_COMPATIBLE = 98, MM_CAUSE_IE_NON_EXISTENT = 99,
  MM_CAUSE_CONDITIONAL_IE = 100, MM_CAUSE_MSG_NOT_COMPATIBLE = 101, MM_CAUSE_PROTOCOL_ERROR = 111,
};

u8 mma3_05MessageType();
u8 mma3_06MessageCheck();
// The check run first by every RR_DATA_IND handler: MM STATUS with the
// cause found when the message is refused; the check's result.
u8 mma_CheckReceivedMessage();
u8 mma1_12CmMessageOrigin();
u8 mma0_07MobileIdent();
u8 mma3_01ExamineMmCause(u8 vp_Cause);
bool mma3_02ExamineMobId(u8 vp_Type);
// The L3 message of the received RR_DATA_IND and its length.
u8* mma_L3();
u8 mma_L3Length();

void mma4_04WriteIdentity(u8* pp_Out);
void mma4_05CreateRrDataMsg(u8 vp_Kind);
void mma4_09CreateRrEstMsg(u8 vp_Kind);
void mma4_07CreateRrParaMsg(u8 vp_Kind);
void mma4_08CreateRrAbortMsg(u8 vp_Kind);
void mma4_10CreateRrGetPlmnMsg();
// Sends an empty message (RR_DEACT_REQ, RR_GET_PLMN_ABORT_REQ, ...).
void mma_SendEmpty(u8 vp_Process, t_OperationType vp_Op);
// The CM service type of a saved establishment request (Part of MM
// connections); 255 when none is saved.
u8 mma1_14ReadOriginatCallType();
extern u8 v_mma_SavedCallType;

// ---------------------------------------------------------------- SIM

enum : u8 { MMA_EF_RAND = 3, MMA_EF_PLMNSEL = 27, MMA_EF_KC = 51, MMA_EF_HPLMN = 52, MMA_EF_BCCH = 54,
            MMA_EF_ACC = 55, MMA_EF_FPLMN = 56, MMA_EF_LOCI = 57, MMA_EF_ACTING_HPLMN = 69 };
// Sizes of the files as MM reads them.
enum : u8 { MMA_LOCI_SIZE = 11, MMA_KC_SIZE = 9, MMA_ACC_SIZE = 2, MMA_FPLMN_SIZE = 12 };

bool mma_Accessible(u16 vp_IndexId);
void mma6_08CreateBinaryReadReq(u8 vp_IndexId);
void mma6_19SendBinaryUpdateReq(u8 vp_IndexId);
void mma10_05UpdSimIfPresent();
bool mma6_14LociOnSim();
bool mma6_15BcchOnSim();
bool mma6_16KcOnSim();
void mma6_07CreateRunGsmAlgReq();
void mma3_12StCiphKeySeq();
const t_OperationDescriptor* mma6_18NextMobiSapBinaryReadReq(u8 vp_IndexId);
void mma_DefaultBcch();
void mma_DefaultLoci();
void mma_DefaultKc();
void mma_DefaultFplmn();
MMA_HANDLER(mma31_05MobiSapBinaryReadCnf);
MMA_HANDLER(mma10_13MobiSapBinaryReadErr);
MMA_HANDLER(mma10_22MobiSapBinaryUpdErr);
MMA_HANDLER(mma10_14MobiSapRunGsmAlgoCnf);
MMA_HANDLER(mma37_01MobiSapBinaryReadCnf);
MMA_HANDLER(mma37_02MobiSapBinaryReadErr);
MMA_HANDLER(mma10_32CapiRegSimRefreshPartialReq);
MMA_HANDLER(mma10_25CapiRejectRegistrationReq);
MMA_HANDLER(mma10_27CapiRejectSimRefreshReq);
MMA_HANDLER(mma18_11CapiRegSimRefreshReq);
MMA_HANDLER(mma19_11CapiRegSimRefreshReq);
MMA_HANDLER(mma20_09CapiRegSimRefreshReq);
MMA_HANDLER(mma21_13CapiRegSimRefreshReq);
MMA_HANDLER(mma30_13CapiRegSimRefreshReq);
MMA_HANDLER(mma27_12CapiRegSimRefreshReq);
MMA_HANDLER(mma12_16CapiRegSimRefreshReq);
MMA_HANDLER(mma33_01CapiRegSimRefreshReq);
MMA_HANDLER(mma34_01CapiRegSimRefreshReq);
MMA_HANDLER(mma35_01CapiRegSimRefreshReq);
// GMM confirmed the local detach of a full refresh: registration restarts
// with the SIM read; the next state.
const t_OperationDescriptor* mma11_13RefreshRegistration();
// Sends the refresh request kept during a connection back to MM.
void mma_ResendKeptRefresh();

// ---------------------------------------------------------------- registration interface

// Decoded CAPI request of the message being handled.
extern T_capi_decode_table s_mm_capi_dcd_table;
bool mma3_34DecodeCapiMsg();
u8 mma_CapiU8(u16 vp_N);
// Variable parameter n: its octets and count (null, 0 when absent).
const u8* mma_CapiVar(u16 vp_N, u16* pp_Length);

void mma6_05CreateCapiStateIndReg(u8 vp_Arg);
void mma6_03CreateCapiStateIndNreg(u8 vp_Cause);
void mma6_31CreateCapiStateIndNoChange();
bool mma6_32CheckCellInfoChanged(const T_rr_act_rej* pp_Rej);
void mma6_33ResetCellInfo();
void mma10_07SendReg();
void mma10_03SendNreg(u8 vp_Cause);
void mma_SendStartInd(u8 vp_Select, u8 vp_Cause);
void mma_SendSetPlmnModeCnfRefused();
// Reads the registration (or refresh) request into MM's context.
void mma_DecodeRegistrationReq();
// Reads a deregistration request: power-down or reset, SIM present; the
// deregistration flag set, the HPLMN timer stopped.
void mma_DecodeDeregistrationReq();
// The start of registration; from WaitRrActiv a request without service
// keeps the state and every GPRS service is attached.
const t_OperationDescriptor* mma_StartRegistration(bool vp_FromWaitRrActiv);

MMA_HANDLER(mma22_01CapiRegRegistrationReq);
MMA_HANDLER(mma22_02CapiRegDeregistration);
MMA_HANDLER(mma25_01CapiRegRegistrationReq);
MMA_HANDLER(mma26_04CapiRegSimRefreshReq);
MMA_HANDLER(mma10_28CapiRejectRegistrationReq);
MMA_HANDLER(mma10_17RejCapiSetPlmnModeReq);
MMA_HANDLER(mma10_19RejCapiRegAvailPlmnReq);
MMA_HANDLER(mma10_16CapiRegUpdSelPlmnReq);
MMA_HANDLER(mma31_01CapiRegDeregistrationReq);

// ---------------------------------------------------------------- PLMN selection and service

u8 mma9_03StCapiServiceRequested(u8 vp_Requested);
u8 mma9_04MsModeRequested(u8 vp_Requested);
const t_OperationDescriptor* mma11_04RrActiv(u8 vp_Mode);
void mma3_36MakePlmnListByPrefered(const u8* pp_Sim, u16 vp_SimLength);
void mma3_35UpdatePlmnListByPossible(bool vp_GetPlmnCnf);
bool mma0_38FindHigherPriorityPlmn(const T_plmn_selected& rp_Ref, T_plmn_selected* pp_Out);
bool mma0_34PmnVisitorOfTheHomeCoutry();
u16 mma_Country(const T_plmn_selected& rp_Plmn);
void mma0_36SetCurrentPLMNasTemporaryForbidden();
void mma0_37SClearTemporaryForbiddenPLMN();
void mma_AutomaticChoice();
void mma6_02CreateCapiAvailPlmnCnf(u8 vp_Kind);

MMA_HANDLER(mma11_05TimerToReturnHplmnExpired);
MMA_HANDLER(mma11_06RrGetPlmnCnf);
MMA_HANDLER(mma11_07RrgetPlmnRej);
MMA_HANDLER(mma11_10RrgetHPlmnRej);
MMA_HANDLER(mma10_12RrGetPlmnAbortReq);
MMA_HANDLER(mma10_20AccCapiRegAvailPlmnReq);
MMA_HANDLER(mma10_18AccCapiSetPlmnModeReq);
MMA_HANDLER(mma10_31GoBackLastPlmn);
MMA_HANDLER(mma3_28EraseForbLaiListAndRestartTimer);
