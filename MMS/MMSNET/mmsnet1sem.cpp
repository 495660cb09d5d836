// The MMS network process: the GPRS context for MMS through the data
// connection manager, its retries, linger and loss, and the engine's
// activation answers.
#include <cstring>

#include "dalrun.h"
#include "dcmi.h"
#include "din3gd.h"
#include "hfda.h"
#include "mmscommon.h"
#include "mmsdal.h"
#include "mmsnet0int.h"
#include "spn.h"

namespace {
// Instance 0 of this process: the sender of its messages, and the receiver when it sends one to
// itself.
constexpr t_ProcessIdentity ks_Self = rtk_MakeIdentity(0, PROCESS_MMSNET);

// Gives null for an object that is not a message, for a null address and for a message shorter
// than T. The operation code is not compared, so the caller must ask for the type that fits its
// operation.
template <typename T>
const T* Body(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(T)) return nullptr;
  return reinterpret_cast<const T*>(pl_Msg);
}

t_TimerID Timer(t_OperationType vp_Op) { return rtk_TimerIdentity(0, PROCESS_MMSNET, vp_Op); }
void Start(t_OperationType vp_Op, u32 vp_Ticks) {
  RtkStartTimer(Timer(vp_Op), Rtk06_3DetermineTaskNumber(PROCESS_MMSNET), vp_Ticks, RTK_TIMER_ONE_SHOT, 0);
}
void Stop(t_OperationType vp_Op) { RtkStopTimer(Timer(vp_Op)); }

// Goes to the manager instance kept in vDcmInstance: 0 from the start request on, then the
// instance that sent the confirmation.
void SendToDcm(t_OperationType vp_Op) {
  t_dcm_MapiTransactionInfo sl_Req{};
  sl_Req.v_ApplicationId = MMSNET_APPLICATION_ID;
  rtk_SendMsg(ks_Self, rtk_MakeIdentity(gv_MmsnetObject.vDcmInstance, PROCESS_DCM), vp_Op, sl_Req);
}

// Copies a NUL-terminated profile text of at most vp_Size bytes.
void CopyText(char* pp_To, const u8* pp_From, u8 vp_Size) {
  // The last byte is kept for the terminator, so a text filling all of vp_Size loses its last
  // character.
  u8 n = 0;
  while (n + 1 < vp_Size && pp_From[n] != 0) ++n;
  std::memcpy(pp_To, pp_From, n);
  pp_To[n] = 0;
}

u8 ByteOf(u16 vp_Block) {
  const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return pl_Block != nullptr ? pl_Block[0] : 0;
}

// One QoS of the user features word from bit vp_From, with its mean.
t_spg_Qos QosOf(u32 vp_Word, u8 vp_From, u8 vp_Mean) {
  // Cuts vp_Bits bits out of the word, counted from vp_From + vp_At: with vp_From 0, F(3, 3) on
  // 0x28 gives 5.
  const auto F = [vp_Word, vp_From](u8 vp_At, u8 vp_Bits) {
    return static_cast<u8>(vp_Word >> (vp_From + vp_At) & ((1u << vp_Bits) - 1));
  };
  return {F(WAP_QOS_DELAY, 3), F(WAP_QOS_RELIABILITY, 3), F(WAP_QOS_PEAK, 4), F(WAP_QOS_PRECEDENCE, 3), vp_Mean};
}

// The QoS asked and the least accepted, from the WAP data's user features.
void ReadQos(t_dcm_GprsBearerProfile* pp_Gprs) {
  const u8* b = hfd2_30ReadBlockNameInRamImage(WAP_BLOCK_USER_FEATURES);
  // The four bytes are read high byte first. Without the block the word is 0, and so are the
  // fields cut from it.
  const u32 vl_Word = b != nullptr ? static_cast<u32>(b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]) : 0;
  pp_Gprs->s_QoS = QosOf(vl_Word, 0, ByteOf(WAP_BLOCK_QOS_MEAN));
  pp_Gprs->s_QoSMin = QosOf(vl_Word, WAP_QOS_MIN, ByteOf(WAP_BLOCK_QOS_MIN_MEAN));
}

// The MMS bearer profile from the current profile's GPRS fields.
void mmsnet3_0UtilFillProfileArray(t_dcm_Profile* pp_Profile) {
  *pp_Profile = t_dcm_Profile{};
  pp_Profile->v_BearerType = DCM_BEARER_GPRS;
  pp_Profile->v_StackMode = DCM_STACK_OWN;
  pp_Profile->v_NetworkType = 2;
  t_dcm_GprsBearerProfile& g = pp_Profile->u_BearerProfile.s_Gprs;
  g.v_IdOrPcoType = 0;
  ReadQos(&g);
  g.v_GprsBearerProfileMask = 0x63;
  const u8* pl_Wap = hfd2_30ReadBlockNameInRamImage(WAP_BLOCK_PROFILE0 + gv_MmsnetObject.vCurrentProxy);
  // Without the profile block the request keeps its QoS but has no login, password or APN, and the
  // mask stays 0x63.
  if (pl_Wap == nullptr) return;
  CopyText(g.u_IdOrPco.s_LoginPassword.a_UserName, pl_Wap + WAP_GPRS_LOGIN, WAP_GPRS_LOGIN_SIZE);
  CopyText(g.u_IdOrPco.s_LoginPassword.a_Password, pl_Wap + WAP_GPRS_PASSWORD, WAP_GPRS_PASSWORD_SIZE);
  // The APN is sent with a length instead of a terminator, so n is bounded by the target array as
  // well as by the field. Only a non-empty APN adds bit 0x10 to the mask, making it 0x73.
  u8 n = 0;
  while (n < sizeof g.s_Apn.a_ApnValue && n + 1 < WAP_GPRS_APN_SIZE && pl_Wap[WAP_GPRS_APN + n] != 0) ++n;
  if (n > 0) {
    g.s_Apn.v_Length = n;
    std::memcpy(g.s_Apn.a_ApnValue, pl_Wap + WAP_GPRS_APN, n);
    g.v_GprsBearerProfileMask = 0x73;
  }
}

// The GPRS use time from the use timer, which stops.
void TakeElapsedTime() {
  // The remaining ticks must be read before the timer is stopped. Zero left keeps the stored time,
  // so a second call after a stop does not overwrite it.
  const u32 vl_Left = RtkTimerExtractValue(Timer(MMSNET_TOTAL_GPRS_USED_TIMER));
  if (vl_Left == 0) return;
  gv_MmsnetObject.vTotalElapsedTime = mmsnet3_21UtilElapsedSeconds(vl_Left);
  Stop(MMSNET_TOTAL_GPRS_USED_TIMER);
}

void SocketTimeout() { mmsnet2_39SocketTimeout(); }

// Lets a handler that serves several states tell which one it was called in.
const t_OperationDescriptor* State() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_9GetActiveProcessState(PROCESS_MMSNET, &pl_State);
  return pl_State;
}

// An activation came while the context was stopping.
bool sv_ActivationWhileStopping;

// vState turns to deactivated at once, while the callers move to the deactivating table to wait
// for the manager. During the stop the two therefore differ.
void StopAndDeactivate() {
  SendToDcm(MAPI_DCM_STOP_TRANSACTION_REQ);
  gv_MmsnetObject.vState = MMSNET_DEACTIVATED;
}
}  // namespace

// Answers one entry per call; other waiting entries stay in the table. The entry is emptied after
// the post because the post still needs its handle.
void mmsnet3_22UtilCompleteOldest(V3_ESTATUS vp_Status) {
  t_MmsDeativateData* pl_Oldest = nullptr;
  mmsnet3_2UtilSelectDeactivateDataByAge(&pl_Oldest);
  if (pl_Oldest == nullptr) return;
  DVT_TracePostMessage(V3_EBNX_NetworkOpDone, 0, vp_Status, pl_Oldest->v_CancelHandle, __LINE__, __FILE__);
  *pl_Oldest = t_MmsDeativateData{};
}

void mmsnet3_11UtilInitPrivateTimer() {
  gs_MmsnetPrivateTimer = t_MmsPrivateTimer{};
  gs_MmsnetPrivateTimer.v_TimerID = MMSNET_PRIVATE_TIMER;
}

// There is one slot, so a new call replaces the timer that was running. The kernel timer is
// one-shot even for a periodic request; mmsnet1_42SemPrivateTimer starts it again. A period of
// 1000 ms becomes 109 ticks.
MDword DeviceCreateMMSNET_Timer(MDword aPeriod, MBool aPeriodic, EVT_HANDLE aEvtHandle) {
  t_MmsPrivateTimer& t = gs_MmsnetPrivateTimer;
  t.v_TimerID = MMSNET_PRIVATE_TIMER;
  t.v_Period = aPeriod;
  t.v_Periodic = aPeriodic != 0;
  t.v_EventHandle = aEvtHandle;
  t.v_IsRunning = true;
  Stop(MMSNET_PRIVATE_TIMER);
  Start(MMSNET_PRIVATE_TIMER, mmsnet_MsToTicks(aPeriod));
  return MMSNET_PRIVATE_TIMER;
}

void mmsnet0_0Init() {
  gv_MmsnetObject = t_MMSNET_OBJECT{};
  gv_wntDcmError = 0;
  mmsnet3_30UtilAllCancelClear();
  mmsnet3_7UtilSetTransportProtocol(1);
  mmsnet2_0DnsReset();
  mmsnet2_1SocketReset();
  mmsnet3_11UtilInitPrivateTimer();
  u8 vl_Instance = 0;
  // The instance is created last, after the object, the tables and the timer slot have been reset.
  Rtk05_3CreateProcessInstance(PROCESS_MMSNET, &vl_Instance);
}

MMSNET_HANDLER(mmsnet1_0SemStoreRegistration) {
  const auto* m = Body<t_spn_AppiRegistrationInd>(pp_Object);
  // A state above 3 is dropped and the former value stays.
  if (m != nullptr && m->v_RegState <= 3) gv_MmsnetObject.vCSDAvailability = m->v_RegState;
  return s_mmsnet_DEACTIVATED;
}

MMSNET_HANDLER(mmsnet1_1SemStoreGprsAvailability) {
  const auto* m = Body<t_upv_AppiMsgHeader>(pp_Object);
  // The availability is the byte right after the header, so the message must be longer than the
  // header alone.
  if (m != nullptr && m->s_FsmHeader.v_Length > sizeof(t_upv_AppiMsgHeader)) {
    const u8 v = reinterpret_cast<const u8*>(m)[sizeof(t_upv_AppiMsgHeader)];
    if (v <= 2)
      gv_MmsnetObject.vGprsAvailability = v;
    else
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSNET_GD_AVAILABILITY);
  }
  return s_mmsnet_DEACTIVATED;
}

// No start request is sent from here: the oldest waiting entry is told at once that the network
// failed.
MMSNET_HANDLER(mmsnet1_2SemActivationInitial) {
  mmsnet3_9UtilSetNetFailCode(0);
  mmsnet3_22UtilCompleteOldest(V3_EWAPNetFail);
  return nullptr;
}

// The retry count is not reset here, since a repeated start must still count towards the limit.
MMSNET_HANDLER(mmsnet1_10SemStartTxnReq) {
  sv_ActivationWhileStopping = false;
  Stop(MMSNET_GPRS_PDP_ACT_RETRY_TIMER);
  gv_MmsnetObject.vDcmInstance = 0;
  t_dcm_MapiStartTransactionReq sl_Req{};
  sl_Req.v_ApplicationId = MMSNET_APPLICATION_ID;
  sl_Req.v_TransactionProfileNb = 1;
  // Must come before the profile is filled, which reads the block chosen by vCurrentProxy.
  mmsnet3_10UtilUpdateNetInfo();
  mmsnet3_0UtilFillProfileArray(&sl_Req.a_ProfileList[0]);
  rtk_SendMsg(ks_Self, rtk_MakeIdentity(0, PROCESS_DCM), MAPI_DCM_START_TRANSACTION_REQ, sl_Req);
  // 16252 ticks is what mmsnet_MsToTicks gives for 150 seconds.
  Start(MMSNET_GPRS_PDP_ACT_REQ_TIMER, MMSNET_PDP_REQ_TICKS);
  gv_MmsnetObject.vTotalElapsedTime = 0;
  return s_mmsnet_ACTIVATING;
}

MMSNET_HANDLER(mmsnet1_11SemStartTxnCnf) {
  Stop(MMSNET_GPRS_PDP_ACT_RETRY_TIMER);
  Stop(MMSNET_GPRS_PDP_ACT_REQ_TIMER);
  Start(MMSNET_TOTAL_GPRS_USED_TIMER, MMSNET_GPRS_USED_TICKS);
  gv_MmsnetObject.vState = MMSNET_ACTIVATED;
  // The next activation gets its full number of retries again.
  gv_MmsnetObject.vGPRSPdpActCnt = 0;
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  // Later stop requests and responses go to the instance that confirmed, not to instance 0.
  gv_MmsnetObject.vDcmInstance = rtk_IdentityInstance(pl_Msg->s_Transmitter);
  if (const auto* m = Body<t_dcm_MapiStartTransactionCnf>(pp_Object);
      m != nullptr && m->v_StackMode == 0 && m->v_ProfileIndex == 0)
    gv_MmsnetObject.vPppInstance = static_cast<u16>(m->u_TransactionInfo.v_PPPInstance);
  mms18_67S2MGPRSInd(1);
  // Remembers that GPRS use was reported, so that the end of the connection reports it ended
  // exactly once.
  gv_MmsnetObject.vGprsIconSwitch = true;
  ++v_NumWapActivate;
  mmsnet3_22UtilCompleteOldest(V3_ENoError);
  gv_AllWapSessionReleased = 0;
  return s_mmsnet_ACTIVATED;
}

MMSNET_HANDLER(mmsnet1_12SemStartTxnErr) {
  const auto* m = Body<t_dcm_MapiTransactionErr>(pp_Object);
  // A missing or short message counts as select 0 and cause 0, which is not retried.
  const u8 vl_Select = m != nullptr ? m->v_CauseSelect : 0;
  const u8 vl_Cause = m != nullptr ? m->v_Cause : 0;
  mmsnet3_9UtilSetNetFailCode(vl_Cause);
  gv_wntDcmError = 1;
  const bool vl_Retry = (vl_Select == 65 && vl_Cause == 32) ||
                        (vl_Select == 73 && (vl_Cause == 26 || vl_Cause == 39 || vl_Cause == 41));
  // The first three refusals with a retry cause raise the count to 1, 2 and 3 and start the retry
  // timer; the fourth falls through and fails the request. During retries the waiting entry gets
  // no answer.
  if (vl_Retry && gv_MmsnetObject.vGPRSPdpActCnt < MMSNET_MAX_PDP_RETRIES) {
    ++gv_MmsnetObject.vGPRSPdpActCnt;
    // The error flag set above is taken back, because the activation has not finally failed yet.
    gv_wntDcmError = 0;
    Stop(MMSNET_GPRS_PDP_ACT_REQ_TIMER);
    Start(MMSNET_GPRS_PDP_ACT_RETRY_TIMER, MMSNET_PDP_RETRY_TICKS);
    return s_mmsnet_DEACTIVATED;
  }
  // The cause is added to the base code, so cause 2 reports 0xEE010C03.
  if (vl_Select == DCM_SELECT && vl_Cause <= 2)
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSNET_GD_DCM_CAUSE + vl_Cause);
  mmsnet3_22UtilCompleteOldest(V3_EWAPNetFail);
  gv_MmsnetObject.vGPRSPdpActCnt = 0;
  Stop(MMSNET_GPRS_PDP_ACT_RETRY_TIMER);
  Stop(MMSNET_GPRS_PDP_ACT_REQ_TIMER);
  return s_mmsnet_DEACTIVATED;
}

MMSNET_HANDLER(mmsnet1_13SemStopTxnReq) {
  StopAndDeactivate();
  return s_mmsnet_DEACTIVATING;
}

MMSNET_HANDLER(mmsnet1_14SemStopTxnCnf) {
  TakeElapsedTime();
  // After a lost connection mmsnet1_15SemAsyncStopInd has already cleared the flag, so the end is
  // not reported twice.
  if (gv_MmsnetObject.vGprsIconSwitch) {
    mms18_67S2MGPRSInd(2);
    gv_MmsnetObject.vGprsIconSwitch = false;
  }
  // An activation asked while the context was stopping starts once it is
  // stopped (dropped, its transaction never ended).
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The operation is checked so that only a stop confirmation starts the remembered activation.
  if (pl_Msg->v_OperationType == MAPI_DCM_STOP_TRANSACTION_CNF_OP && sv_ActivationWhileStopping) {
    sv_ActivationWhileStopping = false;
    // The request may have been cancelled meanwhile; the process sends itself an activation only
    // if an entry is still waiting.
    if (mmsnet3_2UtilSelectDeactivateDataByAge(nullptr) > 0) rtk_SendMsg(ks_Self, ks_Self, MMSNET_ACTIVATION_ASER_IND);
  }
  return nullptr;
}

// Only remembers the request; mmsnet1_14SemStopTxnCnf acts on it and the next start request clears
// it.
MMSNET_HANDLER(mmsnet1_24SemActivationWhileStopping) {
  sv_ActivationWhileStopping = true;
  return nullptr;
}

MMSNET_HANDLER(mmsnet1_15SemAsyncStopInd) {
  // The state decides who is told: while activating, the oldest waiting entry fails; otherwise the
  // owner of the last written socket hears a timeout.
  const bool vl_Activating = State() == s_mmsnet_ACTIVATING;
  TakeElapsedTime();
  Stop(MMSNET_LINGER_TIMER);
  SendToDcm(MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP);
  if (vl_Activating) {
    Stop(MMSNET_GPRS_PDP_ACT_REQ_TIMER);
    mmsnet3_22UtilCompleteOldest(V3_EWAPNetFail);
  } else {
    SocketTimeout();
  }
  // A lost connection ends the GPRS use as a stop does.
  if (gv_MmsnetObject.vGprsIconSwitch) mms18_67S2MGPRSInd(2);
  gv_MmsnetObject.vGprsIconSwitch = false;
  gv_MmsnetObject.vState = MMSNET_DEACTIVATED;
  // A loss during activation leads straight to deactivated, one in any other state to
  // deactivating.
  return vl_Activating ? s_mmsnet_DEACTIVATED : s_mmsnet_DEACTIVATING;
}

MMSNET_HANDLER(mmsnet1_19SemAbortConnection) {
  // An active context is kept and only the socket's owner is told. In any other state the
  // transaction is stopped and the oldest waiting entry fails.
  if (State() == s_mmsnet_ACTIVATED) {
    SocketTimeout();
    return s_mmsnet_ACTIVATED;
  }
  StopAndDeactivate();
  mmsnet3_22UtilCompleteOldest(V3_EWAPNetFail);
  return s_mmsnet_DEACTIVATING;
}

MMSNET_HANDLER(mmsnet1_16SemDeactivateCancel) {
  // The activation goes on as long as another entry still waits for it; the context is stopped
  // only when none is left.
  if (mmsnet3_2UtilSelectDeactivateDataByAge(nullptr) > 0) return s_mmsnet_ACTIVATING;
  StopAndDeactivate();
  return s_mmsnet_DEACTIVATING;
}

MMSNET_HANDLER(mmsnet1_17SemDirListStatus) {
  mmsnet3_30UtilAllCancelClear();
  return nullptr;
}

MMSNET_HANDLER(mmsnet1_20SemNothing) { return nullptr; }

MMSNET_HANDLER(mmsnet1_43SemPostMessage) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The length is checked before the cast, so a short message is dropped without reading past its
  // end.
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(t_mmsnet_post_msg_ind)) return nullptr;
  const auto* pl_Ind = reinterpret_cast<const t_mmsnet_post_msg_ind*>(pl_Msg);
  if (pl_Ind->s_aevtHandle == nullptr) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, MMSNET_GD_NULL_HANDLE);
    return nullptr;
  }
  DVT_TracePostMessage(pl_Ind->v_aeId, pl_Ind->v_aeType, pl_Ind->v_ampParam, pl_Ind->s_aevtHandle, __LINE__,
                       __FILE__);
  return nullptr;
}

MMSNET_HANDLER(mmsnet1_42SemPrivateTimer) {
  t_MmsPrivateTimer& t = gs_MmsnetPrivateTimer;
  // An expiry that arrives after the slot was marked as not running is ignored.
  if (!t.v_IsRunning) return nullptr;
  // Copied first, because a one-time timer clears the slot before the event is posted.
  EVT_HANDLE pl_Handle = t.v_EventHandle;
  if (t.v_Periodic) {
    Start(MMSNET_PRIVATE_TIMER, mmsnet_MsToTicks(t.v_Period));
  } else {
    t.v_IsRunning = false;
    t.v_EventHandle = nullptr;
  }
  DVT_TracePostMessage(V3_EBNX_MMSNET_Timer, 0, t.v_TimerID, pl_Handle, __LINE__, __FILE__);
  return nullptr;
}

MMSNET_HANDLER(mmsnet1_21SemStoreRegistrationStay) {
  // Stores the value in the same way but drops the returned table, so the process is not sent to
  // deactivated.
  mmsnet1_0SemStoreRegistration(pp_Object);
  return nullptr;
}

MMSNET_HANDLER(mmsnet1_22SemStoreGprsAvailabilityStay) {
  // Same split as for the registration: the value is stored and the returned table is dropped.
  mmsnet1_1SemStoreGprsAvailability(pp_Object);
  return nullptr;
}

// The number is a copy, so a profile switched in the settings is not seen until the next call,
// which each start request makes.
void mmsnet3_10UtilUpdateNetInfo() { gv_MmsnetObject.vCurrentProxy = mms4_3GetCurrentProxy(); }
