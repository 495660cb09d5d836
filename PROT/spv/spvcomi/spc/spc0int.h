// Call supervisor: the process's own data and the functions its files
// share.
#pragma once

#include "guf.h"
#include "spc.h"

// Declares what the call supervisor's files share: the constants, the process data g_spc, the
// charging record kept per call, the builder for CAPI parameter lists and the functions that one
// file offers to the others. Handlers take a received message, find the call through
// spc3_44TiCheck and spc_Call, and keep whatever must outlast the message in g_spc. Answers go
// back through the router or straight to a process. The timers are told apart by operation number
// alone, so these numbers must not overlap.
enum : u8 { SPC_MODULE = 101 };
// They serve as index for the access checks and SIM requests, and in v_SimElement they tell the
// read error handler which read has failed.
enum : u8 { SPC_EF_ACMMAX = 37, SPC_EF_ACM = 38, SPC_EF_ECC = 39 };
enum : u8 { SPC_STEP_ECC = 16, SPC_STEP_AOC = 17 };
enum : u8 { SPC_CALL_TYPE_VOICE = 1 };
// A meter on the SIM has three bytes, so no value read from it can equal SPC_UNKNOWN. Values to be
// written are cut to SPC_METER_MAX.
enum : u32 { SPC_UNKNOWN = 0xFFFFFFFF, SPC_METER_MAX = 0xFFFFFF };

// Speech path: actions, and what happens to the codec bit first.
enum : u8 { SPC_AUDIO_OPEN = 16, SPC_AUDIO_CLOSE = 17, SPC_AUDIO_TONES = 18, SPC_AUDIO_MUTE = 19 };
enum : u8 { SPC_CODEC_SET = 0, SPC_CODEC_CLEAR = 1, SPC_CODEC_KEEP = 2 };

// Timers (operation types delivered to the process): the ACM increase
// guard, the delayed speech path, and one call-duration timer per instance.
enum : t_OperationType { SPC_TIMER_GUARD = 0x2D06, SPC_TIMER_AUDIO = 0x2D46, SPC_TIMER_CDUR = 0x2D0E };
// In the units of spc_Ticks these are 50 and 17 tenths of a second: 5000000 / 4615 = 1083, halved
// 541, plus 1 gives 542.
enum : u32 { SPC_GUARD_TICKS = 542, SPC_AUDIO_DELAY_TICKS = 185 };
constexpr t_TimerID spc_Timer(t_OperationType vp_Op) { return rtk_TimerIdentity(0, PROCESS_SPC, vp_Op); }
// Operations lie 8 apart: instance 2 has 0x2D0E + 16 = 0x2D1E. spc1_56CdurTimerExpiry reverses
// this to find the call, so both must change together.
constexpr t_OperationType spc_CdurOp(u8 vp_Instance) {
  return static_cast<t_OperationType>(SPC_TIMER_CDUR + 8 * vp_Instance);
}

// Release reasons of spc3_35DisconnectCalls (they become the call state).
enum : u8 { SPC_RELEASE_NO_CHARGING = 16, SPC_RELEASE_AOC = 17, SPC_RELEASE_ALL = 18, SPC_RELEASE_NOT_EMERGENCY = 19 };

// Advice of charge on a call (v_AocState).
enum : u8 { SPC_AOC_NONE = 0, SPC_AOC_UNUSABLE = 1, SPC_AOC_INFO = 2, SPC_AOC_CHARGING = 3 };
// ONCE means that the next expiry has to start the following interval; a PERIODIC timer repeats by
// itself. The values must fit the two bits of v_CdurTimerState, and SUSPENDED must stay the
// highest because the suspend handler compares with it.
enum : u8 { SPC_CDUR_STOPPED = 0, SPC_CDUR_ONCE = 1, SPC_CDUR_PERIODIC = 2, SPC_CDUR_SUSPENDED = 3 };

// A call's charging record; e1..e7 as the network gives them.
typedef struct st_spc_AocParameter {
  // Ticks, not tenths. Zero means there is nothing to resume.
  u32 v_CdurRemainTime;
  // As used here, e1 units are charged per e2 tenths of a second at e3 thousandths each; e4 units
  // are charged on receipt, and e7 is a first interval before e2 applies. e5 and e6 are not
  // stored.
  u16 v_e1, v_e2, v_e3, v_e4, v_e5, v_e6, v_e7;
  // This and the next two fields hold the tariff of the running interval. Newly received values
  // move in only when that interval has been charged.
  u16 v_UnitsPerInterval;
  u16 v_TimeInterval;
  u16 v_ScalingFactor : 14;
  u16 v_CdurTimerState : 2;
  // v_e7 is zeroed as soon as its timer starts; this copy stays for the cost alert.
  u16 v_memorized_e7;
} t_spc_AocParameter;

typedef struct st_spc_CallDiscDesc {
  u8 v_Instance;  // 255: free
  u8 v_CauseSelect;
  u8 v_Cause;
} t_spc_CallDiscDesc;

// The process's variables.
typedef struct st_spc_Data {
  u8 v_CallInstance;  // the mobile-originated set-up in progress
  bool v_MoSetupKept;
  t_spc_AppiMoSetupReq s_MoCallSetupParamSave;
  t_upv_BcList s_BcListSetupInd, s_BcListSetupRsp;
  u8 v_BCResponseExpected, v_BcAck, v_BcRjtCauseSelect, v_BcRjtCause;
  u8 v_CallOperationInstance, v_CallHoldReqInstance;
  t_spc_CallDiscDesc a_DiscCause[2];
  u8 v_DisconnectReqFromMmi;
  u8 v_CallDeflectionCauseSelect, v_CallDeflectionCause;
  u8 v_CurrentCallAttempt, v_MaxRepeatAttempts;
  u8 v_AccDisconnectCause;  // 0: no switch-off waiting
  // s_SaveProcessInfo serves both a start-up step and a meter save. They cannot overwrite each
  // other, because the waiting tables defer the second request until the first is done.
  t_upv_RcvObject s_TransmitProcessInfo, s_SaveProcessInfo;
  bool v_AudioOpen;
  u8 v_Instance2;
  bool v_DelayOnOpenAudio2;
  // Charging.
  u32 v_SimAcm, v_SimAcmMax, v_CurrentAcmIncrement, v_CCM, v_PrevRoundCCM, v_NewAocValue;
  // v_CdurTimers counts charging records, whether or not their timers run. v_EndOfInitAck must be
  // 255 for a start-up step to be answered.
  u8 v_CdurTimers, v_SimElement, v_EndOfInitAck, v_SimErrorCause, v_SaveElementId;
} t_spc_Data;
extern t_spc_Data g_spc;
// The process's data as at its start.
void spc0_1InitData();

// Received messages.
const t_MsgHeader* spc_Msg(const t_RtkObject* pp_Object);
template <typename T>
T spc_Body(const t_RtkObject* pp_Object) {
  return upv_Body<T>(spc_Msg(pp_Object));
}
// The instance of a transaction identifier (255: none).
u8 spc3_44TiCheck(u8 vp_Ti);
// The range check turns SPC_NO_INSTANCE into nullptr, so callers may pass an instance field
// without testing it first.
inline t_spc_Call* spc_Call(u8 vp_Instance) {
  return vp_Instance < SPC_NB_CALLS ? p_spc_Call[vp_Instance] : nullptr;
}
u8 spc_NbInstances();

// Sending: through the router to a kept requester or to a process, and
// straight to a process.
template <typename T>
T* spc_New() {
  return rtk_NewMsg<T>();
}
u8 spc_Send(const t_upv_RcvObject& rp_To, t_OperationType vp_Op, void* pp_Msg);
u8 spc_SendTo(u8 vp_Process, t_OperationType vp_Op, void* pp_Msg);
void spc_SendDirect(u8 vp_Process, u8 vp_Instance, t_OperationType vp_Op, void* pp_Msg);
// A per-call indication to the MMI, copied to DCM when DCM owns the call.
void spc3_01SendMsgAppiInd(u8 vp_Instance, t_OperationType vp_Op, void* pp_Msg, u16 vp_Length);

// CAPI parameter lists.
typedef struct st_spc_Capi {
  u8 a_Bytes[240];
  u16 v_Length;
  void U8(u8 vp_Value) {
    if (v_Length < sizeof a_Bytes) a_Bytes[v_Length++] = vp_Value;
  }
  void Var(const u8* pp_Data, u8 vp_Length) {
    // The value needs room for its length byte too: at v_Length 230, ten bytes would end at 241,
    // so an empty value is written instead.
    if (v_Length + 1u + vp_Length > sizeof a_Bytes) vp_Length = 0;
    a_Bytes[v_Length++] = vp_Length;
    if (vp_Length > 0) std::memcpy(a_Bytes + v_Length, pp_Data, vp_Length);
    v_Length = static_cast<u16>(v_Length + vp_Length);
  }
  // One marker byte stands where the length byte would be, so the fields after it keep their
  // order.
  void Absent() { U8(CAPI_VAR_ABSENT); }
} t_spc_Capi;
void spc_SendCapi(t_OperationType vp_Op, const t_spc_Capi& rp_Params);
void spc_SendCapiTi(t_OperationType vp_Op, u8 vp_Ti);
void spc_DisconnectReq(u8 vp_Ti, u8 vp_Select, u8 vp_Cause, const u8* pp_Deflected = nullptr);
void spc_InfoFacilityReq(u8 vp_Ti, u8 vp_Operation);

// Lists and numbers of the CAPI messages.
u8 spc2_90GetListLen(u8 vp_Repeat, u8 vp_Len1, u8 vp_Len2);
void spc2_91SetBcList(t_spc_Capi& rp_Out, const t_upv_BcList* pp_List);
void spc2_95SetLlcList(t_spc_Capi& rp_Out, const t_spc_LlcList* pp_List);
void spc2_96SetHlcList(t_spc_Capi& rp_Out, const t_spc_HlcList* pp_List);
void spc1_92SetBcList(const u8* pp_Param, t_upv_BcList* pp_List);
void spc1_93SetLlcList(const u8* pp_Param, t_spc_LlcList* pp_List);
void spc1_94SetHlcList(const u8* pp_Param, t_spc_HlcList* pp_List);
void spc1_96SetPhoneNumber(const u8* pp_Param, t_spc_PresentationPhoneNumber* pp_Number);
bool spc3_05IsSameBcList(const t_upv_BcList* pp_A, const t_upv_BcList* pp_B);
u8 spc3_04GetLineAndBcListType(const t_upv_BcList* pp_List);

// The speech path and the communication start and end.
void spc3_02SwitchAudioReq(u8 vp_Instance, u8 vp_Action, u8 vp_Mode);
void spc1_101CommunicationStarted();
void spc1_102CommunicationEnded(u8 vp_CauseSelect, u8 vp_Cause);
void spc_Notification(u8 vp_Instance, u8 vp_Id);

// Answers with the status list.
void spc_CallCnf(const t_upv_RcvObject& rp_To, t_OperationType vp_Op, u8 vp_CallId);
void spc_CallErr(const t_upv_RcvObject& rp_To, t_OperationType vp_Op, u8 vp_Select, u8 vp_Cause, u8 vp_CallId);
void spc_MoSetupErr(const t_upv_RcvObject& rp_To, u8 vp_Select, u8 vp_Cause, u8 vp_CallId);
void spc_DisconnectCnf(const t_upv_RcvObject& rp_To, u8 vp_CallId);
void spc_ReleaseMoSetup();

// Stack side.
void spc1_01SendCallSetupReq(u8 vp_Instance);
void spc1_02BcAcknowledged(u8 vp_Instance, u8 vp_CallType);
void spc1_03BcRejected(u8 vp_Instance, u8 vp_CallType);
void spc1_95UserAlerting(u8 vp_Instance);
void spc1_91HoldRetrieveCall(u8 vp_Instance, bool vp_Hold);
void spc3_35DisconnectCalls(u8 vp_Reason);
void spc3_60SetFlagAccDisconnectCause();
void spc_CheckSwapEnd(u8 vp_Select, u8 vp_Cause);
u8 spc3_10GetMaxNumOfRepeatAttempts(u8 vp_Select, u8 vp_Cause);
u8 spc3_11GetRepeatAttemptWaitTime(u8 vp_Max);
u8 spc2_97GetCapiSimCause(u8 vp_Cause);
bool spc1_17DecodeFacility(u8 vp_Instance, const u8* pp_Param);

// Charging.
void spc1_09SendCallListenReq();
void spc2_94SetCallServices(t_spc_AppiServicesCnf* pp_Body);
void spc3_30DeleteCdurTimer(u8 vp_Instance);
void spc1_14DecodeChargingInfo(u8 vp_Instance, const u8* pp_Args, u8 vp_Length, u8 vp_ServiceCode);
bool spc3_22UpdateAcmInSim(u8 vp_Instance, u16 vp_Units);
void spc3_25DisconnectCallWithAoc(u8 vp_Instance);
bool spc1_08SendSimAcmIncreaseReq(bool vp_Priority, u32 vp_Units);
void spc_SendCostInd(u8 vp_Instance);
u32 spc_Ticks(u32 vp_Tenths);

// Handlers.
#define SPC_HANDLER(name) const t_OperationDescriptor* name([[maybe_unused]] t_RtkObject* pp_Object)
// Each handler returns the next state table, or nullptr to stay in the present one.
SPC_HANDLER(spc2_20AppiCallMoSetupReq);
SPC_HANDLER(spc2_25AppiCallCheckEmergencyReq);
SPC_HANDLER(spc2_26AppiCallEmergencyNumbersReq);
SPC_HANDLER(spc2_30AppiCallSetupRsp);
SPC_HANDLER(spc2_31AppiCallSetupReject);
SPC_HANDLER(spc2_32AppiCallAnswerReq);
SPC_HANDLER(spc2_40AppiCallHoldReq);
SPC_HANDLER(spc2_41AppiCallRetrieveReq);
SPC_HANDLER(spc2_42AppiCallSwapReq);
SPC_HANDLER(spc2_43AppiCallMptyReq);
SPC_HANDLER(spc2_44AppiCallEctReq);
SPC_HANDLER(spc2_50AppiCallDtmfReq);
SPC_HANDLER(spc2_51AppiCallDtmfSendReq);
SPC_HANDLER(spc2_55AppiCallStatusReq);
SPC_HANDLER(spc2_60AppiCallDisconnectReq);
SPC_HANDLER(spc2_70AppiCallServicesReq);
SPC_HANDLER(spc2_80AppiCallReadReq);
SPC_HANDLER(spc2_81AppiCallSaveReq);
SPC_HANDLER(spc1_20CheckRestrictionCnf);
SPC_HANDLER(spc1_21CheckRestrictionErr);
SPC_HANDLER(spc1_10CallInfoInd);
SPC_HANDLER(spc1_25CallSetupCnf);
SPC_HANDLER(spc1_30CallSetupInd);
SPC_HANDLER(spc1_35CallConnectActiveInd);
SPC_HANDLER(spc1_40CallHoldCnf);
SPC_HANDLER(spc1_41CallRetrieveCnf);
SPC_HANDLER(spc1_60CallDisconnect);
SPC_HANDLER(spc1_103DtmfSendFinishInd);
SPC_HANDLER(spc1_50CallSwitchOffInd);
SPC_HANDLER(spc1_55SimIncreaseTimerExpiry);
SPC_HANDLER(spc1_57AudioDelayExpiry);
SPC_HANDLER(spc1_56CdurTimerExpiry);
SPC_HANDLER(spc1_58CdurSuspendInd);
SPC_HANDLER(spc1_59CdurResumeInd);
SPC_HANDLER(spc1_70StartInitEccReq);
SPC_HANDLER(spc1_71StartInitAocReq);
SPC_HANDLER(spc1_75NewStatusInd);
SPC_HANDLER(spc1_81SimReadCnfForAcm);
SPC_HANDLER(spc1_82SimReadCnfForAcmMax);
SPC_HANDLER(spc1_83SimUpdateCnfForAcm);
SPC_HANDLER(spc1_84SimUpdateCnfForAcmMax);
SPC_HANDLER(spc1_85SimIncreaseCnfForAcm);
SPC_HANDLER(spc1_86SimReadCnfForEcc);
SPC_HANDLER(spc1_87SimReadError);
SPC_HANDLER(spc1_88SimUpdateError);
SPC_HANDLER(spc1_89SimIncreaseError);

// Handlers in other files return these tables. The extern is also what gives the const arrays
// external linkage, so spc0fsm.cpp must see this line before it defines them.
extern const t_OperationDescriptor a_spc_WaitEndOfAocInit[], a_spc_WaitEndOfEccInit[], a_spc_WaitEndOfSimUpdate[],
    a_spc_Idle[], a_spc_Common[];
