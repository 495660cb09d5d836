// GMM's process frame: the input of a handler, the senders, the active
// state, the unexpected-event report, the birth and the context reset.
#include <cstring>

#include "gmm0int.h"

namespace {
// Base of the report word that gmm42_01Unexpected completes: the state's defence number is ORed in
// from bit 16 up and the operation or timer number fills the low 16 bits.
enum : u32 { GD_UNEXPECTED = 0xD3800000 };
}  // namespace

// Every handler goes through here first, because the later steps read the input from
// p_gmm_InFsmMsgPtr and not from the object. A null object or one that is no message, such as a
// timer, sets the pointer to null, so that a stale message from an earlier event is not read
// again.
void gmm_Take(t_RtkObject* pp_Object) {
  gmm03_19SendGmmAppliModeMsg();
  p_gmm_InFsmMsgPtr = pp_Object != nullptr && pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE
                          ? pp_Object->u_ReceivedObj.p_MessageAddress
                          : nullptr;
}

namespace {
void Address(T_FsmMsg* pp_Msg, u8 vp_Process, t_OperationType vp_Op) {
  pp_Msg->s_Transmitter = rtk_MakeIdentity(0, PROCESS_GMM);
  pp_Msg->s_Receiver = rtk_MakeIdentity(0, vp_Process);
  pp_Msg->v_OperationType = vp_Op;
}
}  // namespace

// The caller hands over the body; the header in front of it is found with gmm_MsgOf and addressed
// here. A null body is dropped without a report.
void gmm43_01PmbP0(void* pp_Body, u8 vp_Process, t_OperationType vp_Op) {
  if (pp_Body == nullptr) return;
  T_FsmMsg* pl_Msg = gmm_MsgOf(pp_Body);
  Address(pl_Msg, vp_Process, vp_Op);
  Rtk05_10SendFilledMsgToProcess(pl_Msg);
}

void gmm43_02PmbP1(void* pp_Body, u8 vp_Process, t_OperationType vp_Op) {
  if (pp_Body == nullptr) return;
  T_FsmMsg* pl_Msg = gmm_MsgOf(pp_Body);
  Address(pl_Msg, vp_Process, vp_Op);
  Rtk05_11SendFilledMsgPrioToProcess(pl_Msg);
}

// Passes on the message being handled itself, not a copy. Address therefore overwrites the header
// of the input: code that still needs its original operation type or sender must read them before
// this call.
void gmm43_03PrmP0(u8 vp_Process, t_OperationType vp_Op) {
  T_FsmMsg* pl_Msg = p_gmm_InFsmMsgPtr;
  if (pl_Msg == nullptr) return;
  RtkLinkMemory(pl_Msg);
  Address(pl_Msg, vp_Process, vp_Op);
  Rtk05_10SendFilledMsgToProcess(pl_Msg);
}

// The message is a bare header, so its length is exactly the header size. When no memory is
// obtained nothing is sent, and the caller is not told.
void gmm_SendEmpty(u8 vp_Process, t_OperationType vp_Op) {
  auto* pl_Msg = static_cast<T_FsmMsg*>(RtkGetMemory(sizeof(t_MsgHeader)));
  if (pl_Msg == nullptr) return;
  pl_Msg->v_Length = sizeof(t_MsgHeader);
  Address(pl_Msg, vp_Process, vp_Op);
  Rtk05_10SendFilledMsgToProcess(pl_Msg);
}

const t_OperationDescriptor* gmm_ActiveState() {
  // Preset to null, so the result is defined even if the call below leaves it untouched.
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_9GetActiveProcessState(PROCESS_GMM, &pl_State);
  return pl_State;
}

bool gmm_InState(const t_OperationDescriptor* pp_State) { return gmm_ActiveState() == pp_State; }

// Looks the active state up in a_gmm_StateInfo by descriptor address. A state without a row gives
// 0.
u8 gmm_DefenceNumber() {
  const t_OperationDescriptor* pl_State = gmm_ActiveState();
  for (const t_gmm_StateInfo& rl_I : a_gmm_StateInfo) {
    if (rl_I.p_State == pl_State) return rl_I.v_Defence;
  }
  return 0;
}

GMM_HANDLER(gmm42_01Unexpected) {
  gmm_Take(pp_Object);
  u16 vl_Op = 0;
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE && p_gmm_InFsmMsgPtr != nullptr) {
    vl_Op = p_gmm_InFsmMsgPtr->v_OperationType;
  } else if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) {
    vl_Op = static_cast<u16>(pp_Object->u_ReceivedObj.v_TimerID);
  }
  // Example: defence number 5 and operation 0x1234 give 0xD3851234. A timer contributes its
  // identifier cut to 16 bits, any other object 0.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_UNEXPECTED | u32{gmm_DefenceNumber()} << 16 | vl_Op);
  return nullptr;
}

GMM_HANDLER(gmm42_02Consume) {
  gmm_Take(pp_Object);
  return nullptr;
}

void gmm44_08InitGmmBirth() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_GMM, &vl_Instance);
  v_gmm_T3314Timeout = GMM_READY_44S;
  v_gmm_GmmState = 255;
  v_gmm_LastRandom = 0xBABEB1B0;
  for (t_PlmnElmt& rl_E : a_gmm_ForbiddenPlmnList) rl_E = {0, {0xFF, 0xFF, 0xFF}};
  v_gmm_GprsUpdateStatus = GMM_GU2;
  // Zero here makes the first attach request in gmm01_01MmGmAttachReq run the full context reset
  // and read the SIM.
  v_gmm_SimAlreadyRead = 0;
  v_gmm_Resumption = 1;
}

// Clears the running flags without stopping any timer, so a caller with timers active must stop
// them first. The update status, the forbidden PLMN list and the SIM flag set at birth are left as
// they are.
void gmm45_01ContextInit() {
  v_gmm_T3302Running = v_gmm_T3310Running = v_gmm_T3311Running = v_gmm_T3312Running = v_gmm_T3314Running =
      v_gmm_T3321Running = v_gmm_T3330Running = v_gmm_TExtinctionRunning = 0;
  v_gmm_LlcSuspended = v_gmm_RrAttachBeginSent = v_gmm_ForceToStandby = v_gmm_LauRepost = 0;
  v_gmm_ATChange = v_gmm_T3312WhileNoCellInd = v_gmm_Periodic = v_gmm_RAUWithIMSIAttach = v_gmm_T3314Change = 0;
  v_gmm_NewCampedCell = v_gmm_RAChange = v_gmm_CellChange = 0;
  v_gmm_Tlli = 0;
  v_gmm_GprsAttachAttemptCounter = v_gmm_GprsRAUpdateAttemptCounter = v_gmm_GprsDetachAttemptCounter =
      v_gmm_T3310ExpiredCounter = v_gmm_T3330ExpiredCounter = 0;
  v_gmm_MmLauPendingReq = v_gmm_SmEstPendingReq = v_gmm_LauRejOwed = 0;
  v_gmm_SuspendReference = 0;
  v_gmm_DetachType = v_gmm_CauseSelect = v_gmm_Cause = v_gmm_Initiator = 0;
  v_gmm_SapReq = v_gmm_CipherAlgo = 0;
  v_gmm_lengthMSNeCapability = v_gmm_lengthMSRaCapability = v_gmm_lengthMSDRXparameter = 0;
  std::memset(a_gmm_NpduNumberList, 0, sizeof a_gmm_NpduNumberList);
  v_gmm_T3312Timeout = GMM_T3312_54MIN;
  v_gmm_CellNotification = 1;
  // State indices are octets, so this value can match none of them.
  v_gmm_StoredFsmState = 0xFFFFFFFF;
  // Stands for "no cell"; gmm08_03MmGmResumeReq tests for it.
  v_gmm_CellIdentity = 0xFFFF;
  gmm44_14ResetRai(&s_gmm_Rai);
  s_gmm_Ptmsi = s_gmm_PtmsiUnsignificant;
  s_gmm_PtmsiSignature = s_gmm_PtmsiSignatureUnsignificant;
  std::memcpy(s_gmm_Tmsi, s_gmm_TmsiUnsignificant, sizeof s_gmm_Tmsi);
  v_gmm_TmsiLen = 0;
  std::memset(a_gmm_MSNeCapability, 0xFF, sizeof a_gmm_MSNeCapability);
  std::memset(a_gmm_MSRaCapability, 0xFF, sizeof a_gmm_MSRaCapability);
  // Together with the zero length above, this makes gmm46_01UpdateLocalisationData see the first
  // non-empty DRX parameter as a change.
  std::memset(a_gmm_MSDRXparameter, 0xFF, sizeof a_gmm_MSDRXparameter);
  std::memcpy(a_gmm_CiphKeyGprs, a_gmm_CiphKeyGprsUnsignificant, sizeof a_gmm_CiphKeyGprs);
  v_gmm_CiphKeySeqGprs = GMM_NO_KEY;
  v_gmm_DelayedGmmOpe = v_gmm_SentGmmOpe = GMM_OPE_NONE;
  v_gmm_RegState = 7;
}
