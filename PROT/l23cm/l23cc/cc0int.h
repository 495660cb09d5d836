// Call control's own functions and data between its files: the context of
// the message being handled, the shared call functions of the CM router
// (conditions, DTMF ring, bearer checks), the CAPI translation, the message
// builder and the procedures.
#pragma once

#include "cc.h"
#include "cmr08fac.h"

#define CC_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* pp_Object)

// 04.08 CC message types.
enum : u8 {
  CC_ALERTING = 0x01, CC_CALL_PROCEEDING = 0x02, CC_PROGRESS = 0x03, CC_SETUP = 0x05, CC_CONNECT = 0x07,
  CC_CALL_CONFIRMED = 0x08, CC_EMERGENCY_SETUP = 0x0E, CC_CONNECT_ACK = 0x0F, CC_MODIFY_REJECT = 0x13,
  CC_MODIFY = 0x17, CC_HOLD = 0x18, CC_HOLD_ACK = 0x19, CC_HOLD_REJECT = 0x1A, CC_RETRIEVE = 0x1C,
  CC_RETRIEVE_ACK = 0x1D, CC_RETRIEVE_REJECT = 0x1E, CC_MODIFY_COMPLETE = 0x1F, CC_DISCONNECT = 0x25,
  CC_RELEASE_COMPLETE = 0x2A, CC_RELEASE_COMPLETE_ROUTER = 0x2B, CC_RELEASE = 0x2D, CC_STOP_DTMF = 0x31,
  CC_STOP_DTMF_ACK = 0x32, CC_STATUS_ENQUIRY = 0x34, CC_START_DTMF = 0x35, CC_START_DTMF_ACK = 0x36,
  CC_START_DTMF_REJECT = 0x37, CC_FACILITY = 0x3A, CC_STATUS = 0x3D, CC_NOTIFY = 0x3E,
};
// IE slots of the layer-3 decoder for CC messages.
enum : u8 {
  CC_SLOT_BC = 0, CC_SLOT_CALL_STATE = 1, CC_SLOT_FACILITY = 2, CC_SLOT_CALLING_SUB = 3, CC_SLOT_CALLED = 4,
  CC_SLOT_CALLED_SUB = 5, CC_SLOT_LLC = 6, CC_SLOT_HLC = 7, CC_SLOT_UU = 8, CC_SLOT_PROGRESS = 9,
  CC_SLOT_SIGNAL = 10, CC_SLOT_CALLING = 11, CC_SLOT_CAUSE = 12, CC_SLOT_NOTIF = 13, CC_SLOT_KEYPAD = 14,
  CC_SLOT_CONNECTED = 15, CC_SLOT_CONNECTED_SUB = 16, CC_SLOT_REDIRECTING = 19, CC_SLOT_REDIRECTING_SUB = 20,
};
// DTMF states of a call.
enum : u8 {
  CC_DTMF_IDLE = 0, CC_DTMF_START_SENT = 1, CC_DTMF_TONE_ON = 2, CC_DTMF_STOP_SENT = 3, CC_DTMF_STOP_ACKED = 4,
  CC_DTMF_PAUSING = 5,
};
// DTMF ring states.
enum : u8 { CC_RING_EMPTY = 104, CC_RING_WAITING = 105, CC_RING_FULL = 106 };
// Conditions of the call (flag word) and the cause store.
enum : u8 { CC_COND_DISCONNECT = 0, CC_COND_CLEAR_TERM = 1, CC_COND_UAF_CLEAR = 2, CC_COND_STATUS97 = 3,
            CC_COND_CAUSE = 4 };
// Causes the entity sets itself.
enum : u8 {
  CC_CAUSE_NORMAL_CLEARING = 16, CC_CAUSE_USER_BUSY = 17, CC_CAUSE_STATUS_ENQUIRY = 30,
  CC_CAUSE_INCOMPATIBLE_DESTINATION = 88, CC_CAUSE_INVALID_MANDATORY = 96, CC_CAUSE_TYPE_NON_EXISTENT = 97,
  CC_CAUSE_TYPE_NOT_COMPATIBLE = 98, CC_CAUSE_MSG_NOT_COMPATIBLE = 101,
};
// Local causes towards the call supervisor.
enum : u8 { CC_LOCAL_CLEARING = 0x07, CC_LOCAL_NO_ANSWER = 0x26, CC_LOCAL_NO_DATA = 0x28 };
// Return codes of the message being handled.
enum : u8 { CC_RC_NONE = 0, CC_RC_HEADER = 1, CC_RC_CORRECT = 2 };

// ---------------------------------------------------------------- context

extern const t_OperationDescriptor* p_cmr_FsmState;  // the instance's state
extern u8 act_state;                                   // its call state
extern u8 v_cc_state_index;                            // its row of the data-indication masks
extern const t_OperationDescriptor* p_cc_return_state;
extern u32 a_cc_SuspTimer[6];
extern u8 v_cc_tch_assign_flag;
extern u8 v_cc_call_state_call_state_value;
extern u8 v_cm_dtmf_digit;
extern u8 v_cm_dtmf_period_timer_flag[CC_NB_INSTANCES], v_cm_dtmf_pause_timer_flag[CC_NB_INSTANCES],
    v_cm_dtmf_action_timer_flag[CC_NB_INSTANCES];
extern u8 v_cm_return_code, v_cm_msg_header_msg_type;
extern u8* gp_cc_L3;    // the received CC message (PD/TI octet first)
extern u8 gv_cc_L3Len;  // its length after the decoder
extern u8 v_cc_facility_refused;
// Operation of the call-related SS invoke awaiting its answer, 0 none.
extern u8 a_cc_PendingOp[CC_NB_INSTANCES];  // a component did not fit the facility area

// Common entry of every CC handler.
void cc_Entry(t_RtkObject* pp_Object);
bool cc_IsActiveState(const t_OperationDescriptor* pp_State);
bool cc_IsDtmfState(const t_OperationDescriptor* pp_State);
// Release of the call's entity (router bookkeeping, ring, kept SETUP).
void cc_ReleaseEntity();

// ---------------------------------------------------------------- shared call functions

bool cmr08_02CheckComp();
bool cmr08_25CheckCompModify();
bool cmr08_28CheckDataITF();
bool cmr08_06CheckInfoElement(u8 vp_Slot);
u8 cmr08_10Test(u8 vp_Cond);
void cmr08_09Set(u8 vp_Cond);
void cmr08_08Reset(u8 vp_Cond);
u8 cc_DtmfState();
void cc_SetDtmfState(u8 vp_State);
void cmr08_26AddDtmfBuffer(const u8* pp_Digits, u16 vp_N, u8 vp_StopMark);
void cmr08_29StopReqForDtmf();
void cmr08_23CopyFromDtmfBuf();
void cmr08_22DeleteFromDtmfBuf();
bool cmr08_27TestStopInDtmfBuf();
void cmr08_24EmptyDtmfBuf();
u8 cmr08_20CheckDtmfBuf();
// Hold and multiparty states for a CAPI_CALL_INFO_REQ operation, and for
// its result (accepted or not).
void cmr08_MptyRequest(u8 vp_Op);
void cmr08_MptyResult(u8 vp_Op, bool vp_Accepted);

// ---------------------------------------------------------------- CAPI translation

// Decodes the CAPI request being handled and acts on it; false when it did
// not decode or a SETUP or component did not fit.
bool cmr09_02DcdCapiMsg(t_OperationType vp_Op);
void cmr09_FillBearerIE(u8* pp_Dest, u8 vp_Line2);
u8 cmr09_10FillWithLocalCause(bool vp_Ss, u8 vp_MmCause, u8* pp_Dest);
void cmr09_03DcdCcMsg();
void cmr09_20BldDsmMsg(t_OperationType vp_Op, u8 vp_Param);
// CAPI_CALL answers to the call supervisor.
void cc_CapiCause(t_OperationType vp_Op, u8 vp_Selector, u8 vp_Value);
void cc_CapiEmpty(t_OperationType vp_Op);
void cc_CapiInfo(u8 vp_Mask1, u8 vp_Mask2, const u8* pp_Info, u16 vp_N);
void cc_CapiSetupInd();
void cc_CapiConnectActiveInd();
// The MM cause of the MM indication being handled (0 for a timer).
u8 cc_MmCause();

// ---------------------------------------------------------------- messages

void cmr10_10CreateEntireMsg(u8 vp_Type);
void cmr10_07SetCause(u8 vp_Cause);
void cmr10_01CreDiagnosticField(u8 vp_Octet);
void cmr10_05ResetReturnCode();
void cmr10_06SetReturnCode(u8 vp_Code);
u8 cmr10_02MsgType();
void cmr10_13SetHoldAuxState(u8 vp_State);
void cmr10_14SendMsgToInstanceCCE(u8 vp_Instance, t_OperationType vp_Op);
void cmr10_15SendMsgToAllActiveInstanceCCE(t_OperationType vp_Op);
bool cmr10_20IsDTMFRunning();
void cc_SendPrim(t_OperationType vp_Op);

// ---------------------------------------------------------------- procedures

enum : u8 {
  T303_DURATION, T305_DURATION, T308_DURATION, T310_DURATION, T313_DURATION, T322_DURATION, T323_DURATION,
  CCE_DTMF_PERIOD, CCE_DTMF_PAUSE, CCE_DTMF_ACTION, CALL_RELATED_SS_DURATION, CCE_HOLD_ACTION,
  CCE_RETRIEVE_ACTION, CC_NB_TIMERS
};
extern const u16 timer_dur_table[CC_NB_TIMERS];
extern const u8 timer_typ_table[CC_NB_TIMERS];
extern const u8 a_cce_DataIndAction[15][3];

void cc24_28TimerStart(t_OperationType vp_Op, u8 vp_Index);
void cc24_29TimerStop(t_OperationType vp_Op);
void cc_StopStateTimer();
bool cc24_20ConditionIsSet(u8 vp_Cond);
void cc24_30SetCondition(u8 vp_Cond);
void cc24_47ResetCondition(u8 vp_Cond);
void cc24_26InitStaticData();
bool cc24_52CheckMsg(u8 vp_Type);
const t_OperationDescriptor* cc26_01ExistingMsg();
void cc32_01DiscCnf();
void cc32_02DiscInd();
void cc32_03LookForFac();
void cc32_04LookForProg();
void cc32_05LookForUu();
void cc32_06AbortDtmf(u8 vp_Reason);
void cc32_08SuspendTimer();
void cc32_09ResumeTimer();
void cc32_10CallClearingInit();
const t_OperationDescriptor* cc32_11CallClearingTerm();
void cc32_12DiscInd();
void cc32_13ForcedRelease();
void cc32_14DisconnectCnf();
void cc32_15ReleaseConnection();
void cc32_16RelaseMmConnection();
void cc32_17UafCallClearingInit();
const t_OperationDescriptor* cc32_18TryPlayDTMF();
void cc32_sendDtmfFinishInd(u8 vp_Selector, u8 vp_Value);
void cc_SetDtmfFinish();
// Back from DTMF sending: the return state (forgotten once the ring is
// empty) or s_cc_Active.
const t_OperationDescriptor* cc_DtmfBack();
void cc_StopDtmfIfSounding();
bool cc24_23InbandInfoAvail();
