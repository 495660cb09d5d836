// The handlers of call control's state tables: what each row does in its
// state, on the procedures of cc32proc.
#include "cc10act.h"

#include "din3gd.h"

namespace {

enum : u32 { GD_DTMF_OP = 0x090A1301, GD_OTHERWISE = 0x09000000 };

// Handlers return the table of the next state, so returning the current one means no state change.
// Many use this as their exit when a message does not decode.
const t_OperationDescriptor* Stay() { return p_cmr_FsmState; }
bool In(const t_OperationDescriptor* s) { return p_cmr_FsmState == s; }
bool Data() { return s_cm_inst_list.bearer_type[act_instance] == 1; }

// The supplementary-service failure block of CAPI_CALL_INFO_IND.
void InfoFailure(u8 vp_Cause) {
  const u8 b[8] = {CAPI_CAUSE_LOCAL, vp_Cause, 0, 0, 0, 0, 0, 0};
  cc_CapiInfo(0x20, 0, b, sizeof b);
}

// Shared by the normal and the emergency setup, which differ in the primitive sent down. CC_T303
// already runs while the lower connection is being set up, before any SETUP message exists. Its
// expiry is therefore handled twice: by cc13_03T303Expired in s_cc_CnxPend and by
// cc18_03T303Expired once SETUP has gone out.
const t_OperationDescriptor* SetupReq(t_OperationType vp_Est) {
  cc24_26InitStaticData();
  if (!cmr09_02DcdCapiMsg(v_cm_OpType)) {
    // A SETUP that would not fit the message is refused.
    cc_CapiCause(CAPI_CALL_SETUP_CNF, CAPI_CAUSE_LOCAL, CM_LOCAL_NO_ENTITY);
    cc_ReleaseEntity();
    return s_cc_Null;
  }
  cc_CapiCause(CAPI_CALL_SETUP_CNF, 0, 0);
  cc24_28TimerStart(CC_T303, T303_DURATION);
  cc_SendPrim(vp_Est);
  return s_cc_CnxPend;
}

// Clearing by the user from an establishment state.
const t_OperationDescriptor* UserClearing() {
  if (!cmr09_02DcdCapiMsg(v_cm_OpType)) return Stay();
  cc_StopStateTimer();
  cc32_17UafCallClearingInit();
  return s_cc_DiscReq;
}

// Timer expiry during establishment: any tone is stopped and the DTMF work aborted before clearing
// starts. T303 and T310 pass cause 18, T313 passes 102.
const t_OperationDescriptor* NoAnswer(u8 vp_Cause) {
  cc_StopDtmfIfSounding();
  cc32_06AbortDtmf(CC_LOCAL_CLEARING);
  // T303 and T310 can also expire in s_cc_ActiveDTMFCurrent, entered from an establishment state.
  // A saved state left behind here could later be picked up by cc10_15DtmfActionTimeout and lead a
  // clearing call back into establishment.
  p_cc_return_state = nullptr;
  cmr10_07SetCause(vp_Cause);
  cc32_10CallClearingInit();
  return s_cc_DiscReq;
}

// Each call starts CC_T308 afresh, so cc22_02T308Expired can use it for the repeat as well.
const t_OperationDescriptor* SendRelease(u8 vp_Cause) {
  cmr10_07SetCause(vp_Cause);
  cmr10_10CreateEntireMsg(CC_RELEASE);
  cc24_28TimerStart(CC_T308, T308_DURATION);
  return s_cc_RelReq;
}

const t_OperationDescriptor* DtmfReq() {
  if (!cmr09_02DcdCapiMsg(v_cm_OpType)) return Stay();
  // A digit is tried at once when the hold state is 0 and no other instance has preempted this
  // one. Otherwise the request goes no further than decoding, and cc10_43DtmfPreemptedOff looks at
  // the buffer again when the preemption ends.
  if (s_cm_inst_list.hold_aux_state[act_instance] == 0 && !In(s_cc_ActiveDTMFPreempted)) return cc32_18TryPlayDTMF();
  return Stay();
}

}  // namespace

CC_HANDLER(cc19_01CapiCallSetupReq) {
  cc_Entry(pp_Object);
  return SetupReq(MMCM_EST_REQ);
}

CC_HANDLER(cc19_02CapiCallSetupEmergencyReq) {
  cc_Entry(pp_Object);
  return SetupReq(MMCM_EST_EM_REQ);
}

CC_HANDLER(cc19_03MmccEstInd) {
  cc_Entry(pp_Object);
  cc24_26InitStaticData();
  return cc26_01ExistingMsg();
}

CC_HANDLER(cc19_20CapiCallReq) {
  cc_Entry(pp_Object);
  return Stay();
}
CC_HANDLER(cc22_05DoNothing) {
  cc_Entry(pp_Object);
  return Stay();
}
CC_HANDLER(cc22_07CapiCallDtmfReq) {
  cc_Entry(pp_Object);
  return Stay();
}

// The lower connection now exists, so SETUP can be sent. CC_T303 is not started here because
// SetupReq did so earlier.
CC_HANDLER(cc13_01MmccEstCnf) {
  cc_Entry(pp_Object);
  cmr10_10CreateEntireMsg(CC_SETUP);
  return s_cc_Initiated;
}

CC_HANDLER(cc13_02MmccRelInd) {
  cc_Entry(pp_Object);
  cc24_29TimerStop(CC_T303);
  cc32_02DiscInd();
  cc_ReleaseEntity();
  return s_cc_Null;
}

// No CC message has gone out at this point, so there is no clearing dialogue: the user gets a
// disconnect indication with the two cause bytes filled in below, and the connection and the
// entity are released directly.
CC_HANDLER(cc13_03T303Expired) {
  cc_Entry(pp_Object);
  u8 c[2];
  cmr09_10FillWithLocalCause(false, 0, c);
  cc_CapiCause(CAPI_CALL_DISCONNECT_IND, c[0], c[1]);
  cc32_06AbortDtmf(CC_LOCAL_CLEARING);
  cc_SendPrim(MMCM_REL_REQ);
  cc_ReleaseEntity();
  return s_cc_Null;
}

CC_HANDLER(cc13_04CapiCallDisconnectReq) {
  cc_Entry(pp_Object);
  cc24_29TimerStop(CC_T303);
  cc32_01DiscCnf();
  cc_SendPrim(MMCM_REL_REQ);
  cc_ReleaseEntity();
  return s_cc_Null;
}

CC_HANDLER(cc18_03T303Expired) {
  cc_Entry(pp_Object);
  return NoAnswer(18);
}
CC_HANDLER(cc12_03T310Expired) {
  cc_Entry(pp_Object);
  return NoAnswer(18);
}
CC_HANDLER(cc14_02T313Expired) {
  cc_Entry(pp_Object);
  return NoAnswer(102);
}

CC_HANDLER(cc18_06CapiCallDisconnectReq) {
  cc_Entry(pp_Object);
  return UserClearing();
}
CC_HANDLER(cc12_04CapiCallDisconnectReq) {
  cc_Entry(pp_Object);
  return UserClearing();
}
CC_HANDLER(cc14_03CapiCallDisconnectReq) {
  cc_Entry(pp_Object);
  return UserClearing();
}
CC_HANDLER(cc11_05CapiCallDisconnectReq) {
  cc_Entry(pp_Object);
  return UserClearing();
}
CC_HANDLER(cc15_04CapiCallDisconnectReq) {
  cc_Entry(pp_Object);
  return UserClearing();
}
CC_HANDLER(cc21_03CapiCallDisconnectReq) {
  cc_Entry(pp_Object);
  return UserClearing();
}

// Flag 127 decides the answer to an incoming call. When set, CALL CONFIRMED goes out and the call
// proceeds; when clear, RELEASE COMPLETE is sent and the entity is freed. A response that does not
// decode leaves the call waiting in its state.
CC_HANDLER(cc20_01CapiCallSetupRsp) {
  cc_Entry(pp_Object);
  if (!cmr09_02DcdCapiMsg(CAPI_CALL_SETUP_RSP)) return Stay();
  if (cmr08_10Test(127)) {
    cmr10_10CreateEntireMsg(CC_CALL_CONFIRMED);
    cc24_25InitLocalData();
    // With early assignment the user is told at once, using the same three-byte block that
    // cc10_07MmccSyncInd sends when a sync indication arrives. The flags are read after
    // cc24_25InitLocalData has run.
    if ((p_cc_LocalDataAddress->v_Flags & CM_EARLY_ASSIGNMENT) && cmr08_10Test(141) && cmr08_10Test(177))
      cc_CapiInfo(0, 0x80, s_cmr_Sync_Ind_Param, 3);
    return s_cc_CallCnf;
  }
  cmr10_10CreateEntireMsg(CC_RELEASE_COMPLETE);
  cc_SendPrim(MMCM_REL_REQ);
  cc_ReleaseEntity();
  return s_cc_Null;
}

// Refusing a call not yet confirmed takes a single RELEASE COMPLETE. No answer is awaited, so no
// timer starts and the state goes straight to s_cc_Null.
CC_HANDLER(cc20_02CapiCallDisconnectReq) {
  cc_Entry(pp_Object);
  if (!cmr09_02DcdCapiMsg(v_cm_OpType)) return Stay();
  cc_CapiCause(CAPI_CALL_DISCONNECT_CNF, 0, 0);
  cmr10_10CreateEntireMsg(CC_RELEASE_COMPLETE);
  cc_SendPrim(MMCM_REL_REQ);
  cc_ReleaseEntity();
  return s_cc_Null;
}

CC_HANDLER(cc11_01CapiCallAlertReq) {
  cc_Entry(pp_Object);
  cmr09_02DcdCapiMsg(v_cm_OpType);
  cmr10_10CreateEntireMsg(CC_ALERTING);
  return s_cc_Received;
}

// CC_T313 supervises the wait after CONNECT; if it expires in s_cc_CnxReq, cc14_02T313Expired
// begins clearing with cause 102.
static const t_OperationDescriptor* ConnectRsp() {
  cmr09_02DcdCapiMsg(CAPI_CALL_CONNECT_RSP);
  cmr10_10CreateEntireMsg(CC_CONNECT);
  cc24_28TimerStart(CC_T313, T313_DURATION);
  return s_cc_CnxReq;
}
CC_HANDLER(cc11_03CapiCallConnectRsp) {
  cc_Entry(pp_Object);
  return ConnectRsp();
}
CC_HANDLER(cc21_01CapiCallConnectRsp) {
  cc_Entry(pp_Object);
  return ConnectRsp();
}

// Lower-layer failure outside the active states, which use cc10_09MmccErrInd to re-establish
// instead.
CC_HANDLER(cc11_06MmccErrInd) {
  cc_Entry(pp_Object);
  cc_StopStateTimer();
  if (In(s_cc_DiscReq)) cc24_29TimerStop(CC_T303);
  if (In(s_cc_CloseData)) {
    // The data close is still outstanding, so the state is kept until its confirmation. With this
    // condition reset, cc10_31DsmCloseCnf no longer starts a user clearing over the failed
    // connection.
    cc24_47ResetCondition(CC_COND_UAF_CLEAR);
    return Stay();
  }
  if (In(s_cc_OpenData)) cmr09_20BldDsmMsg(MOBI_DSM_CLOSE_REQ, 1);
  cc32_16RelaseMmConnection();
  return s_cc_Null;
}

CC_HANDLER(cc16_02CapiCallDisconnectReq) {
  cc_Entry(pp_Object);
  cmr09_02DcdCapiMsg(v_cm_OpType);
  // Records that the user asked for the clearing, so that a final T308 expiry ends with a
  // disconnect confirmation and not an indication.
  cc24_30SetCondition(CC_COND_UAF_CLEAR);
  cmr10_10CreateEntireMsg(CC_RELEASE);
  cc24_28TimerStart(CC_T308, T308_DURATION);
  return s_cc_RelReq;
}

CC_HANDLER(cc17_02T305Expired) {
  cc_Entry(pp_Object);
  return SendRelease(16);
}
CC_HANDLER(cc17_03T303Expired) {
  cc_Entry(pp_Object);
  return SendRelease(102);
}
CC_HANDLER(cc17_07CapiCallDisconnectReq) {
  cc_Entry(pp_Object);
  return Stay();
}

CC_HANDLER(cc22_02T308Expired) {
  cc_Entry(pp_Object);
  T_cm_based_data* d = p_cc_LocalDataAddress;
  // RELEASE is repeated once. The first expiry finds the counter at 0, raises it to 1 and sends
  // RELEASE again with a new CC_T308. The second finds 1 and gives up: the user gets a
  // confirmation if CC_COND_UAF_CLEAR is set, otherwise an indication, and the entity is freed.
  if (d->cm_t308_loop_counter == 0) {
    ++d->cm_t308_loop_counter;
    return SendRelease(102);
  }
  if (cc24_20ConditionIsSet(CC_COND_UAF_CLEAR)) {
    cc32_01DiscCnf();
  } else {
    cc32_02DiscInd();
  }
  cc_SendPrim(MMCM_REL_REQ);
  cc_ReleaseEntity();
  return s_cc_Null;
}

CC_HANDLER(cc22_03CapiCallHoldReq) {
  cc_Entry(pp_Object);
  cc_CapiCause(CAPI_CALL_HOLD_CNF, CAPI_CAUSE_LOCAL, CC_LOCAL_CLEARING);
  return Stay();
}
CC_HANDLER(cc22_04CapiCallRetrieveReq) {
  cc_Entry(pp_Object);
  cc_CapiCause(CAPI_CALL_RETRIEVE_CNF, CAPI_CAUSE_LOCAL, CC_LOCAL_CLEARING);
  return Stay();
}
CC_HANDLER(cc22_06CapiCallInfoReq) {
  cc_Entry(pp_Object);
  InfoFailure(CC_LOCAL_CLEARING);
  return Stay();
}

CC_HANDLER(cc10_01MmccDataInd) {
  cc_Entry(pp_Object);
  return cc26_01ExistingMsg();
}

CC_HANDLER(cc10_02CapiCallDtmfStartReq) {
  cc_Entry(pp_Object);
  return DtmfReq();
}
CC_HANDLER(cc10_18CapiCallDtmfSendReq) {
  cc_Entry(pp_Object);
  return DtmfReq();
}

// During establishment a tone is allowed once a progress indicator has been received and flags 141
// and 191 are both set; without these the request is dropped before decoding.
CC_HANDLER(cc10_19CapiCallDtmfStartInEstablishment) {
  cc_Entry(pp_Object);
  if (!(v_cc_progr_indicat_IE_received && cmr08_10Test(141) && cmr08_10Test(191))) return Stay();
  if (v_cm_OpType != CAPI_CALL_DTMF_START_REQ && v_cm_OpType != CAPI_CALL_DTMF_SEND_REQ) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_DTMF_OP);
    return Stay();
  }
  // Saved so that cc10_15DtmfActionTimeout can go back to the establishment state the tone started
  // from; with a null value it picks s_cc_Active.
  p_cc_return_state = p_cmr_FsmState;
  if (!cmr09_02DcdCapiMsg(v_cm_OpType)) return Stay();
  if (s_cm_inst_list.hold_aux_state[act_instance] == 0) return cc32_18TryPlayDTMF();
  return Stay();
}

CC_HANDLER(cc10_03CapiCallDtmfStopReq) {
  cc_Entry(pp_Object);
  cmr09_02DcdCapiMsg(CAPI_CALL_DTMF_STOP_REQ);
  if (In(s_cc_ActiveDTMFCurrent)) {
    const u8 s = cc_DtmfState();
    // STOP DTMF is sent when no digits are left in the buffer and a tone is starting or sounding.
    // With digits still queued, or a stop already sent, the request has no effect here.
    if (cmr08_20CheckDtmfBuf() == CC_RING_EMPTY && (s == CC_DTMF_START_SENT || s == CC_DTMF_TONE_ON)) {
      cc24_28TimerStart(CC_DTMF_ACTION, CCE_DTMF_ACTION);
      cmr10_10CreateEntireMsg(CC_STOP_DTMF);
      cc_SetDtmfState(CC_DTMF_STOP_SENT);
    }
  }
  return Stay();
}

CC_HANDLER(cc10_04CapiCallInfoReq) {
  cc_Entry(pp_Object);
  if (!cmr09_02DcdCapiMsg(CAPI_CALL_INFO_REQ)) {
    InfoFailure(CC_LOCAL_NO_ANSWER);
    return s_cc_Active;
  }
  // Kept per instance for cc10_14CallRelatedSSTimeout, which needs the operation to report its
  // failure when no answer comes in time.
  a_cc_PendingOp[act_instance] = v_uaf_ss_operation_id;
  cc24_28TimerStart(CC_CALL_RELATED_SS, CALL_RELATED_SS_DURATION);
  cmr10_10CreateEntireMsg(CC_FACILITY);
  return s_cc_Active;
}

CC_HANDLER(cc10_05CapiCallHoldReq) {
  cc_Entry(pp_Object);
  cmr09_02DcdCapiMsg(CAPI_CALL_HOLD_REQ);
  // Digits still queued are thrown away before HOLD is sent, so they do not start to play in a
  // held call.
  cmr08_24EmptyDtmfBuf();
  cmr10_10CreateEntireMsg(CC_HOLD);
  return s_cc_Active;
}

CC_HANDLER(cc10_06CapiCallRetrieveReq) {
  cc_Entry(pp_Object);
  cmr09_02DcdCapiMsg(CAPI_CALL_RETRIEVE_REQ);
  cmr10_10CreateEntireMsg(CC_RETRIEVE);
  return s_cc_Active;
}

CC_HANDLER(cc10_07MmccSyncInd) {
  cc_Entry(pp_Object);
  if (cmr08_10Test(177)) cc_CapiInfo(0, 0x80, s_cmr_Sync_Ind_Param, 3);
  return Stay();
}

CC_HANDLER(cc10_08CapiCallDisconnectReq) {
  cc_Entry(pp_Object);
  if (!cmr09_02DcdCapiMsg(CAPI_CALL_DISCONNECT_REQ)) return Stay();
  cmr10_15SendMsgToAllActiveInstanceCCE(CC_DTMF_PREEMPTED_OFF_REQ);
  // A data call must close its data path first. The condition set here survives into
  // s_cc_CloseData, where cc10_31DsmCloseCnf reads it and then starts the clearing. A speech call
  // skips that step and clears at once.
  if (Data()) {
    cc24_30SetCondition(CC_COND_UAF_CLEAR);
    cmr09_20BldDsmMsg(MOBI_DSM_CLOSE_REQ, 0);
    return s_cc_CloseData;
  }
  cc_StopDtmfIfSounding();
  cc32_06AbortDtmf(CC_LOCAL_CLEARING);
  p_cc_return_state = nullptr;
  cc24_29TimerStop(CC_HOLD_TIMER);
  cc24_29TimerStop(CC_RETRIEVE_TIMER);
  cc32_17UafCallClearingInit();
  return s_cc_DiscReq;
}

// Suspends the call: the duration timer stops, the user is told, a data path is paused, and
// re-establishment is requested. cc10_25MmccReestCnf undoes these steps in the same order.
CC_HANDLER(cc10_09MmccErrInd) {
  cc_Entry(pp_Object);
  cc32_08SuspendTimer();
  cc_CapiEmpty(CAPI_CALL_CDUR_SUSPEND_IND);
  if (Data()) cmr09_20BldDsmMsg(MOBI_DSM_PAUSE_REQ, 0);
  cc_SendPrim(MMCM_REEST_REQ);
  return s_cc_ReestCnf;
}

CC_HANDLER(cc10_25MmccReestCnf) {
  cc_Entry(pp_Object);
  cc32_09ResumeTimer();
  cc_CapiEmpty(CAPI_CALL_CDUR_RESUME_IND);
  if (Data()) cmr09_20BldDsmMsg(MOBI_DSM_RESUME_REQ, 0);
  // The DTMF state outlives the interruption and selects the table to resume in. For example,
  // CC_DTMF_TONE_ON leads back to s_cc_ActiveDTMFCurrent. With no DTMF step pending, flag 204, set
  // by cc10_42DtmfPreempted, tells a preempted call from a plain active one.
  switch (cc_DtmfState()) {
    case CC_DTMF_START_SENT:
    case CC_DTMF_TONE_ON:
    case CC_DTMF_STOP_SENT: return s_cc_ActiveDTMFCurrent;
    case CC_DTMF_STOP_ACKED:
    case CC_DTMF_PAUSING: return s_cc_ActiveDTMFCurrentEnd;
    default: break;
  }
  return cmr08_10Test(204) ? s_cc_ActiveDTMFPreempted : s_cc_Active;
}

CC_HANDLER(cc10_10DtmfPeriodTimeout) {
  cc_Entry(pp_Object);
  cc_SetDtmfFinish();
  cc24_29TimerStop(CC_DTMF_PERIOD);
  // While the tone is current, the end of its period sends STOP DTMF and removes the digit;
  // CC_DTMF_ACTION then guards the wait for the answer. In other states the DTMF turn is over: the
  // other instances are released, and this one posts itself CC_DTMF_ON_REQ if digits remain.
  if (In(s_cc_ActiveDTMFCurrent)) {
    cc24_28TimerStart(CC_DTMF_ACTION, CCE_DTMF_ACTION);
    cmr10_10CreateEntireMsg(CC_STOP_DTMF);
    cc_SetDtmfState(CC_DTMF_STOP_SENT);
    cmr08_22DeleteFromDtmfBuf();
    return Stay();
  }
  cc_SetDtmfState(CC_DTMF_IDLE);
  cmr10_15SendMsgToAllActiveInstanceCCE(CC_DTMF_PREEMPTED_OFF_REQ);
  if (cmr08_20CheckDtmfBuf() != CC_RING_EMPTY) cmr10_14SendMsgToInstanceCCE(act_instance, CC_DTMF_ON_REQ);
  return cc_DtmfBack();
}

CC_HANDLER(cc10_11DtmfPauseTimeout) {
  cc_Entry(pp_Object);
  cmr08_23CopyFromDtmfBuf();
  // Acts when the digit copied from the buffer is a pause and cmr08_27TestStopInDtmfBuf agrees.
  // With 'p' followed by '5', the 'p' is removed and cc32_18TryPlayDTMF goes on with the rest. If
  // nothing remains, the other instances are released instead.
  if (!((v_cm_dtmf_digit == 'p' || v_cm_dtmf_digit == 'P') && cmr08_27TestStopInDtmfBuf())) return Stay();
  cmr08_22DeleteFromDtmfBuf();
  cc_SetDtmfState(CC_DTMF_IDLE);
  if (cmr08_20CheckDtmfBuf() == CC_RING_EMPTY) {
    cmr10_15SendMsgToAllActiveInstanceCCE(CC_DTMF_PREEMPTED_OFF_REQ);
    return cc_DtmfBack();
  }
  return cc32_18TryPlayDTMF();
}

CC_HANDLER(cc10_15DtmfActionTimeout) {
  cc_Entry(pp_Object);
  cc24_29TimerStop(CC_DTMF_ACTION);
  cc32_06AbortDtmf(CC_LOCAL_NO_ANSWER);
  cmr10_15SendMsgToAllActiveInstanceCCE(CC_DTMF_PREEMPTED_OFF_REQ);
  const t_OperationDescriptor* s = p_cc_return_state != nullptr ? p_cc_return_state : s_cc_Active;
  p_cc_return_state = nullptr;
  return s;
}

CC_HANDLER(cc10_12MmccRelInd) {
  cc_Entry(pp_Object);
  cc_StopStateTimer();
  // The release is not completed until the data close is confirmed. With both conditions reset,
  // cc10_31DsmCloseCnf then takes its plain exit to s_cc_Null.
  if (In(s_cc_CloseData)) {
    cc24_47ResetCondition(CC_COND_UAF_CLEAR);
    cc24_47ResetCondition(CC_COND_CLEAR_TERM);
    return Stay();
  }
  if (Data() && (cc_IsActiveState(p_cmr_FsmState) || In(s_cc_ReestCnf)))
    cmr09_20BldDsmMsg(MOBI_DSM_CLOSE_REQ, 1);
  cc24_29TimerStop(CC_HOLD_TIMER);
  cc24_29TimerStop(CC_RETRIEVE_TIMER);
  cc32_02DiscInd();
  cc_ReleaseEntity();
  return s_cc_Null;
}

CC_HANDLER(cc10_13Otherwise_Event) {
  cc_Entry(pp_Object);
  // The report packs the state and the operation into one word. State 4 gives 0x84 shifted left by
  // 16, so the word is 0x09840000 with the operation in its low bits.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING,
                       GD_OTHERWISE | static_cast<u32>(0x80 | act_state) << 16 | v_cm_OpType);
  return Stay();
}

CC_HANDLER(cc10_14CallRelatedSSTimeout) {
  cc_Entry(pp_Object);
  cmr08_MptyResult(a_cc_PendingOp[act_instance], false);
  a_cc_PendingOp[act_instance] = 0;
  InfoFailure(CC_LOCAL_NO_ANSWER);
  return Stay();
}

// An unanswered HOLD puts the hold state back to 0, which lets DTMF play again. An unanswered
// RETRIEVE below sets it to 2, so the call still counts as held and DTMF stays blocked.
CC_HANDLER(cc10_16HoldTimeout) {
  cc_Entry(pp_Object);
  cmr10_13SetHoldAuxState(0);
  cc_CapiCause(CAPI_CALL_HOLD_CNF, CAPI_CAUSE_LOCAL, CC_LOCAL_NO_ANSWER);
  return s_cc_Active;
}

CC_HANDLER(cc10_17RetrieveTimeout) {
  cc_Entry(pp_Object);
  cmr10_13SetHoldAuxState(2);
  cc_CapiCause(CAPI_CALL_RETRIEVE_CNF, CAPI_CAUSE_LOCAL, CC_LOCAL_NO_ANSWER);
  return s_cc_Active;
}

CC_HANDLER(cc10_30DsmOpenCnf) {
  cc_Entry(pp_Object);
  const u8* b = reinterpret_cast<const u8*>(act_msg_addr + 1);
  // The length is tested before the second parameter byte is read, so a shorter message counts as
  // a failed open. Failure tells the user, closes the path and starts clearing towards
  // s_cc_DiscInd.
  if (act_msg_param_len >= 2 && b[1] == 1) {
    cc_CapiConnectActiveInd();
    return s_cc_Active;
  }
  cmr10_07SetCause(CC_CAUSE_NORMAL_CLEARING);
  cc_CapiCause(CAPI_CALL_DISCONNECT_IND, CAPI_CAUSE_LOCAL, CC_LOCAL_NO_DATA);
  cmr09_20BldDsmMsg(MOBI_DSM_CLOSE_REQ, 1);
  cc32_10CallClearingInit();
  return s_cc_DiscInd;
}

CC_HANDLER(cc10_31DsmCloseCnf) {
  cc_Entry(pp_Object);
  cmr09_20BldDsmMsg(MOBI_DSM_CLOSE_REQ, 1);
  // Three ways on, tested in this order: a clearing asked for by the user continues with
  // cc32_17UafCallClearingInit, a call with neither condition set drops the connection, and
  // CC_COND_CLEAR_TERM alone lets cc32_11CallClearingTerm choose the state.
  if (cc24_20ConditionIsSet(CC_COND_UAF_CLEAR)) {
    cc32_17UafCallClearingInit();
    return s_cc_DiscReq;
  }
  if (!cc24_20ConditionIsSet(CC_COND_CLEAR_TERM)) {
    cc32_16RelaseMmConnection();
    return s_cc_Null;
  }
  return cc32_11CallClearingTerm();
}

CC_HANDLER(cc10_32CapiCallDisconnectReq) {
  cc_Entry(pp_Object);
  cmr09_02DcdCapiMsg(CAPI_CALL_DISCONNECT_REQ);
  cmr10_15SendMsgToAllActiveInstanceCCE(CC_DTMF_PREEMPTED_OFF_REQ);
  cc24_30SetCondition(CC_COND_UAF_CLEAR);
  // From s_cc_OpenData the close is requested here. In s_cc_CloseData one is already under way, so
  // setting the condition is enough to steer its confirmation to the user's clearing.
  if (In(s_cc_OpenData)) {
    cmr09_20BldDsmMsg(MOBI_DSM_CLOSE_REQ, 1);
    return s_cc_CloseData;
  }
  return Stay();
}

CC_HANDLER(cc10_41DtmfOn) {
  cc_Entry(pp_Object);
  // Asks whether DTMF is already running, because the instances take turns; a held call does not
  // take its turn either.
  if (s_cm_inst_list.hold_aux_state[act_instance] == 0 && !cmr10_20IsDTMFRunning()) return cc32_18TryPlayDTMF();
  return Stay();
}

CC_HANDLER(cc10_42DtmfPreempted) {
  cc_Entry(pp_Object);
  cmr08_09Set(204);
  return s_cc_ActiveDTMFPreempted;
}

CC_HANDLER(cc10_43DtmfPreemptedOff) {
  cc_Entry(pp_Object);
  cmr08_08Reset(204);
  // Digits that gathered during the preemption are restarted through a message to this instance,
  // which s_cc_Active then handles in cc10_41DtmfOn.
  if (cmr08_20CheckDtmfBuf() != CC_RING_EMPTY) cmr10_14SendMsgToInstanceCCE(act_instance, CC_DTMF_ON_REQ);
  return s_cc_Active;
}
