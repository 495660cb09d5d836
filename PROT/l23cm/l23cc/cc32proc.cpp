// Call control procedures: the context of each handler, the supervision
// timers and their suspension, the check and dispatch of received CC
// messages with their handlers, clearing, STATUS, DTMF sending, and the
// reports of progress, user-user information and facilities.
#include <cstring>

#include "cc0int.h"
#include "din3gd.h"
#include "rtke.h"
#include "rtktimer.h"

T_cm_based_data v_cc_based_data[CC_NB_INSTANCES];
T_cm_based_data* p_cc_LocalDataAddress = &v_cc_based_data[0];
// State of the instance being handled, loaded by cc_Entry. Handlers compare against it through In
// and return their successor state; they don't write it themselves, so it keeps the old state
// until the handler has finished.
const t_OperationDescriptor* p_cmr_FsmState;
u8 act_state, v_cc_state_index;
// Call state underneath a running DTMF state. While a digit is being sent, the CALL PROCEEDING,
// ALERTING and CONNECT handlers record the call's progress here and stay in the DTMF state;
// cc_DtmfBack later returns to the recorded state.
const t_OperationDescriptor* p_cc_return_state;
// Remaining times of the timers stopped by cc32_08SuspendTimer, where 0 means nothing to resume.
// The slot order is shared with the ops list in cc32_09ResumeTimer, so both must change together.
u32 a_cc_SuspTimer[6];
u8 v_cc_tch_assign_flag;
u8 v_cc_call_state_call_state_value;
u8 v_cm_dtmf_digit;
u8 v_cm_dtmf_period_timer_flag[CC_NB_INSTANCES], v_cm_dtmf_pause_timer_flag[CC_NB_INSTANCES],
    v_cm_dtmf_action_timer_flag[CC_NB_INSTANCES];
// Start of the received layer 3 message, or null when the current primitive carries none. Code
// that reads through it has to check HasMessage first or depend on gv_cc_L3Len, which is 0 in that
// case.
u8* gp_cc_L3;
u8 a_cc_PendingOp[CC_NB_INSTANCES];
u8 gv_cc_L3Len;

namespace {

enum : u32 { GD_CREATE = 0x09180101 };
// Neither marker can collide with real data: a cause read from a message is masked to 7 bits, so
// it is at most 127, and the indexes in a_cc_States end at 14.
enum : u8 { NO_INDEX = 255, NO_CAUSE = 255 };

struct StateInfo {
  const t_OperationDescriptor* state;
  u8 call_state, index;
  t_OperationType timer;  // the state's supervision timer, 0 none
};
// The index column selects the row of a_cce_DataIndAction in cc26_01ExistingMsg, while call_state
// is the value sent in STATUS. The three DTMF states share index 11 and call state 10, so the
// message check treats them alike. A state with NO_INDEX leaves v_cc_state_index as it was.
const StateInfo a_cc_States[] = {
    {s_cc_Null, 0, 12, 0},
    {s_cc_CnxPend, 2, NO_INDEX, CC_T303},
    {s_cc_Initiated, 1, 7, CC_T303},
    {s_cc_CallProc, 3, 2, CC_T310},
    {s_cc_Deliver, 4, 4, 0},
    {s_cc_Present, 6, 8, 0},
    {s_cc_Received, 7, 9, 0},
    {s_cc_CnxReq, 8, 3, CC_T313},
    {s_cc_CallCnf, 9, 1, 0},
    {s_cc_Active, 10, 0, 0},
    {s_cc_ActiveDTMFCurrent, 10, 11, 0},
    {s_cc_ActiveDTMFCurrentEnd, 10, 11, 0},
    {s_cc_ActiveDTMFPreempted, 10, 11, 0},
    {s_cc_OpenData, 10, 13, 0},
    {s_cc_CloseData, 10, 14, 0},
    {s_cc_DiscReq, 11, 6, CC_T305},
    {s_cc_DiscInd, 12, 5, 0},
    {s_cc_RelReq, 19, 10, CC_T308},
    {s_cc_ReestCnf, 28, NO_INDEX, 0},
};
// Gives null for a state that isn't in the table, including a null state, so callers test the
// result before using it.
const StateInfo* Info(const t_OperationDescriptor* pp_State) {
  for (const StateInfo& s : a_cc_States)
    if (s.state == pp_State) return &s;
  return nullptr;
}

// One bit for each instance in the u8 activity masks, which limits the scheme to instance numbers
// 0 to 7. Instance 2 gives 0x04.
u8 Bit() { return static_cast<u8>(1u << act_instance); }
const t_OperationDescriptor* Stay() { return p_cmr_FsmState; }
bool In(const t_OperationDescriptor* s) { return p_cmr_FsmState == s; }
bool Establishing(const t_OperationDescriptor* s) {
  return s == s_cc_CallProc || s == s_cc_Initiated || s == s_cc_Deliver;
}

// Flag of a running T3xx timer; 0 for the others.
u16 TimerFlag(t_OperationType vp_Op) {
  // The 0 for other operations makes the callers' flag updates harmless: OR with 0 sets nothing,
  // and AND with the complement of 0 clears nothing. cc_Entry can therefore apply it to whatever
  // timer has expired.
  switch (vp_Op) {
    case CC_T303: return CM_T303_RUNNING;
    case CC_T305: return CM_T305_RUNNING;
    case CC_T308: return CM_T308_RUNNING;
    case CC_T310: return CM_T310_RUNNING;
    case CC_T313: return CM_T313_RUNNING;
    default: return 0;
  }
}
u8* DtmfFlag(t_OperationType vp_Op) {
  switch (vp_Op) {
    case CC_DTMF_PERIOD: return &v_cm_dtmf_period_timer_flag[act_instance];
    case CC_DTMF_PAUSE: return &v_cm_dtmf_pause_timer_flag[act_instance];
    case CC_DTMF_ACTION: return &v_cm_dtmf_action_timer_flag[act_instance];
    default: return nullptr;
  }
}
t_TimerID Id(t_OperationType vp_Op) { return rtk_TimerIdentity(act_instance, PROCESS_CC, vp_Op); }

// The value of the first Cause IE of the message, NO_CAUSE without one.
u8 MessageCause() {
  // The octet after the found position is the IE length and the contents follow. With length 2 and
  // contents E0 90, the top bit of E0 is set, so the next octet is the cause: 90 & 7F = 16. With
  // 60 80 90 the top bit of 60 is clear, so one more octet is skipped and the result is again 16.
  if (!guf2_6IEPosition(CC_SLOT_CAUSE)) return NO_CAUSE;
  const u8 at = sdl_base_offset;
  if (at + 1u >= gv_cc_L3Len) return NO_CAUSE;
  const u8 n = gp_cc_L3[at + 1];
  u16 p = static_cast<u16>(at + 2);
  // The end of the IE is cut to the end of the message, so a length octet that promises more than
  // was received can't lead the reads below past the last octet. An IE that ends before its cause
  // value counts as having no cause.
  const u16 end = static_cast<u16>(at + 2 + n) < gv_cc_L3Len ? static_cast<u16>(at + 2 + n) : gv_cc_L3Len;
  if (p >= end) return NO_CAUSE;
  if ((gp_cc_L3[p] & 0x80) == 0) ++p;  // octet 3a
  ++p;
  return p < end ? static_cast<u8>(gp_cc_L3[p] & 0x7F) : u8{NO_CAUSE};
}

bool HasMessage() { return v_cm_OpType == MMCM_DATA_IND || v_cm_OpType == MMCM_EST_IND; }

// The cause reported for the network's clearing: the stored DISCONNECT
// cause, else the message's, else none.
void ReportNetworkCause(t_OperationType vp_Op) {
  u8 c = p_cc_LocalDataAddress->cm_cause_stored;
  if (c == NO_CAUSE && HasMessage()) c = MessageCause();
  if (c == NO_CAUSE) {
    cc_CapiCause(vp_Op, 0, 0);
  } else {
    cc_CapiCause(vp_Op, CAPI_CAUSE_CC, c);
  }
}

// Progress indicator, user-user and facility reporting of a message.
void Reports(bool vp_Uu, bool vp_Fac, bool vp_Prog) {
  // Without a received message gp_cc_L3 is null, and the three report functions would have nothing
  // to search. This test lets the clearing procedures call Reports for timer and user primitives
  // too.
  if (!HasMessage()) return;
  if (vp_Uu) cc32_05LookForUu();
  if (vp_Fac) cc32_03LookForFac();
  if (vp_Prog) cc32_04LookForProg();
}

// Bearer list of the received message as CAPI list contents.
u16 BearerList(u8* pp_Out) {
  u16 n = 0;
  u8 at[2] = {GUF_NONE, GUF_NONE};
  // Each search leaves its result in the shared sdl_base_offset, so the first position has to be
  // saved before the second bearer is looked for.
  if (guf2_6IEPosition(CC_SLOT_BC)) at[0] = sdl_base_offset;
  if (guf2_9RepeatIEPosition(CC_SLOT_BC)) at[1] = sdl_base_offset;
  if (at[0] == GUF_NONE) return 0;
  const u8 count = at[1] != GUF_NONE ? 2 : 1;
  // The list is a count, then a repeat indicator if the count is 2, then length and contents of
  // each bearer. A single bearer with three content octets gives 1, 3 and the three octets, so n
  // is 5. A missing repeat indicator is written as 1.
  pp_Out[n++] = count;
  if (count == 2) pp_Out[n++] = guf2_8RepeatIndPosition(CC_SLOT_BC) ? gp_cc_L3[sdl_base_offset] & 0x0F : 1;
  for (u8 k = 0; k < count; ++k) {
    if (at[k] + 1u >= gv_cc_L3Len) break;
    const u8 l = gp_cc_L3[at[k] + 1];
    // The limit of 20 content octets is what the caller's buffer is sized for; a larger one must
    // be raised in cc32_21DataIndCallProceeding as well. The first part keeps the copy inside the
    // received message.
    if (at[k] + 2u + l > gv_cc_L3Len || l > 20) break;
    pp_Out[n++] = l;
    std::memcpy(pp_Out + n, gp_cc_L3 + at[k] + 2, l);
    n = static_cast<u16>(n + l);
  }
  return n;
}

}  // namespace

// Read together with timer_typ_table at the same index: the 90 and 2500 at indexes 7 and 8 are
// milliseconds, the other entries seconds. A changed or inserted entry needs its partner in the
// other table.
const u16 timer_dur_table[CC_NB_TIMERS] = {30, 30, 30, 30, 30, 30, 30, 90, 2500, 6, 15, 15, 15};
const u8 timer_typ_table[CC_NB_TIMERS] = {CM_SEC, CM_SEC, CM_SEC, CM_SEC, CM_SEC, CM_SEC, CM_SEC,
                                          CM_MILLISEC, CM_MILLISEC, CM_SEC, CM_SEC, CM_SEC, CM_SEC};

u8 cc_CallStateOf(const t_OperationDescriptor* pp_State) {
  const StateInfo* s = Info(pp_State);
  return s != nullptr ? s->call_state : u8{255};
}

bool cc_IsDtmfState(const t_OperationDescriptor* s) {
  return s == s_cc_ActiveDTMFCurrent || s == s_cc_ActiveDTMFCurrentEnd || s == s_cc_ActiveDTMFPreempted;
}
// These are exactly the states with call state 10 in a_cc_States. A DTMF state counts as active
// here even when p_cc_return_state says the call underneath is still being set up.
bool cc_IsActiveState(const t_OperationDescriptor* s) {
  return s == s_cc_Active || cc_IsDtmfState(s) || s == s_cc_OpenData || s == s_cc_CloseData;
}

void cc_InitTask() {
  std::memset(v_cc_based_data, 0, sizeof v_cc_based_data);
  // After the memset the stored cause would be 0, which reads as a real cause, so it has to be set
  // to NO_CAUSE separately. The memset also drops any kept_setup_ptr without freeing it, so this
  // belongs to start-up, before an instance holds a message.
  for (T_cm_based_data& d : v_cc_based_data) d.cm_cause_stored = NO_CAUSE;
  p_cc_return_state = nullptr;
  std::memset(a_cc_SuspTimer, 0, sizeof a_cc_SuspTimer);
  std::memset(v_cm_dtmf_period_timer_flag, 0, sizeof v_cm_dtmf_period_timer_flag);
  std::memset(v_cm_dtmf_pause_timer_flag, 0, sizeof v_cm_dtmf_pause_timer_flag);
  std::memset(v_cm_dtmf_action_timer_flag, 0, sizeof v_cm_dtmf_action_timer_flag);
  v_cc_tch_assign_flag = 0;
  for (u8 i = 0; i < CC_NB_INSTANCES; ++i) {
    u8 vl_Instance = 0;
    if (Rtk05_3CreateProcessInstance(PROCESS_CC, &vl_Instance) != RTK_OK) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_CREATE);
      return;
    }
    // The instance number is stored as its own user data. If creating an instance fails, the loop
    // ends after the blocking defence report and the remaining instances aren't created.
    Rtk05_6SetProcessInstanceUserData(PROCESS_CC, vl_Instance, vl_Instance);
  }
}

// Builds the context the other procedures rely on: instance, local data, state, call state and
// message pointer. It has to run before any handler, because they read these globals without
// checking that they belong to the current object.
void cc_Entry(t_RtkObject* pp_Object) {
  cmr07_08UpdateProcessInfo(pp_Object, PROCESS_CC);
  if (act_instance >= CC_NB_INSTANCES) act_instance = 0;
  p_cc_LocalDataAddress = &v_cc_based_data[act_instance];
  // Cleared before the query so that no state of the previously handled instance can linger. If no
  // state is delivered, Info finds nothing and act_state becomes 0.
  p_cmr_FsmState = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_CC, act_instance, &p_cmr_FsmState);
  const StateInfo* s = Info(p_cmr_FsmState);
  act_state = s != nullptr ? s->call_state : 0;
  if (s != nullptr && s->index != NO_INDEX) v_cc_state_index = s->index;
  if (pp_Object != nullptr && pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) {
    // The timer has expired, so its running flag must go before the handler starts. Otherwise
    // cc24_29TimerStop would later try to stop a timer that is no longer running.
    p_cc_LocalDataAddress->v_Flags &= static_cast<u16>(~TimerFlag(v_cm_OpType));
    if (u8* f = DtmfFlag(v_cm_OpType)) *f = 0;
  }
  // The addition skips one whole message header, since the pointer steps by the size of its type;
  // the layer 3 octets follow directly behind it.
  gp_cc_L3 = HasMessage() ? reinterpret_cast<u8*>(act_msg_addr + 1) : nullptr;
  gv_cc_L3Len = gp_cc_L3 != nullptr ? act_msg_param_len : 0;
  // The upper two bits of the type octet aren't part of the type and are masked off: 0x65 becomes
  // 0x25. A message shorter than two octets gets 255, which no masked type can equal.
  v_cm_msg_header_msg_type = gv_cc_L3Len >= 2 ? static_cast<u8>(gp_cc_L3[1] & 0x3F) : u8{255};
  // The activity bit is derived afresh from the state at every entry instead of being maintained
  // at each transition. Outside the active states the DTMF sending state is also forced back to
  // idle.
  if (cc_IsActiveState(p_cmr_FsmState) || In(s_cc_ReestCnf)) {
    v_cmr_cce_active_state |= Bit();
  } else {
    v_cmr_cce_active_state &= static_cast<u8>(~Bit());
    cc_SetDtmfState(CC_DTMF_IDLE);
  }
}

// Ends the use of the instance: memory, DTMF data, timers and flags go first, and the entity
// number is given back last because the steps before it still index with act_instance. Callers
// send their reports and MMCM_REL_REQ beforehand, as the flags and the DTMF buffer they depend on
// are gone afterwards.
void cc_ReleaseEntity() {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  if (d->kept_setup_ptr != nullptr) {
    RtkReleaseMemory(d->kept_setup_ptr);
    d->kept_setup_ptr = nullptr;
  }
  cmr08_24EmptyDtmfBuf();
  d->p_dtmf_buffer = nullptr;
  cc_SetDtmfState(CC_DTMF_IDLE);
  v_cmr_cce_active_state &= static_cast<u8>(~Bit());
  v_cmr_cce_dtmf_preempted_state &= static_cast<u8>(~Bit());
  // The timers are stopped directly by identity and not through cc24_29TimerStop, whose flag and
  // operation checks could leave one running. An expiry after this point would reach an instance
  // that has been given back.
  for (t_OperationType t : {CC_T303, CC_T305, CC_T308, CC_T310, CC_T313, CC_DTMF_PERIOD, CC_DTMF_PAUSE,
                            CC_DTMF_ACTION, CC_CALL_RELATED_SS, CC_HOLD_TIMER, CC_RETRIEVE_TIMER})
    RtkStopTimer(Id(t));
  d->v_Flags = 0;
  v_cm_dtmf_period_timer_flag[act_instance] = v_cm_dtmf_pause_timer_flag[act_instance] =
      v_cm_dtmf_action_timer_flag[act_instance] = 0;
  cmr06_04DeallocEntityNr(act_instance);
  if (s_cm_inst_list.act == 0) v_cc_tch_assign_flag = 0;
}

// ---------------------------------------------------------------- timers and conditions

void cc24_28TimerStart(t_OperationType vp_Op, u8 vp_Index) {
  // vp_Op names the timer and vp_Index its row in the duration tables; nothing here checks that
  // they match, so callers have to pass a proper pair. The running flag set afterwards is what
  // cc24_29TimerStop looks at.
  cmr07_06StartTimer(timer_typ_table[vp_Index], timer_dur_table[vp_Index], vp_Op);
  p_cc_LocalDataAddress->v_Flags |= TimerFlag(vp_Op);
  if (u8* f = DtmfFlag(vp_Op)) *f = 1;
}

void cc24_29TimerStop(t_OperationType vp_Op) {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  // A T3xx or DTMF timer is stopped only if its flag says it is running, so handlers may call this
  // for timers that were never started. Starting such a timer without cc24_28TimerStart would
  // leave the flag clear and make the stop ineffective.
  if (const u16 f = TimerFlag(vp_Op)) {
    if (d->v_Flags & f) {
      cmr07_07StopTimer(vp_Op);
      d->v_Flags &= static_cast<u16>(~f);
    }
    return;
  }
  if (u8* f = DtmfFlag(vp_Op)) {
    if (*f) {
      cmr07_07StopTimer(vp_Op);
      *f = 0;
    }
    return;
  }
  // This timer stops only while v_uaf_ss_operation_id holds one of the five call related
  // operations. cc32_03LookForFac therefore restores the pending operation into that variable
  // before it calls here.
  if (vp_Op == CC_CALL_RELATED_SS) {
    const u8 o = v_uaf_ss_operation_id;
    if (o == CM_OP_SPLIT_MPTY || o == CM_OP_RETRIEVE_MPTY || o == CM_OP_HOLD_MPTY || o == CM_OP_BUILD_MPTY ||
        o == CM_OP_EXPLICIT_CT)
      cmr07_07StopTimer(vp_Op);
    return;
  }
  if (vp_Op == CC_HOLD_TIMER || vp_Op == CC_RETRIEVE_TIMER) cmr07_07StopTimer(vp_Op);
}

void cc_StopStateTimer() {
  // The DTMF states have no supervision timer of their own, so during a digit the timer of the
  // call state underneath is meant. In s_cc_ActiveDTMFCurrent with return state s_cc_CallProc this
  // stops CC_T310.
  const t_OperationDescriptor* s = cc_IsDtmfState(p_cmr_FsmState) && p_cc_return_state != nullptr
                                       ? p_cc_return_state
                                       : p_cmr_FsmState;
  const StateInfo* i = Info(s);
  if (i != nullptr && i->timer != 0) cc24_29TimerStop(i->timer);
}

bool cc24_20ConditionIsSet(u8 vp_Cond) {
  const u16 f = p_cc_LocalDataAddress->v_Flags;
  switch (vp_Cond) {
    case CC_COND_DISCONNECT: return (f & CM_DISCONNECT) != 0;
    case CC_COND_CLEAR_TERM: return (f & CM_CLEAR_TERM) != 0;
    case CC_COND_UAF_CLEAR: return (f & CM_UAF_CLEAR) != 0;
    case CC_COND_STATUS97: return (f & CM_STATUS_NR97) != 0;
    case CC_COND_CAUSE: return p_cc_LocalDataAddress->cm_cause_stored != NO_CAUSE;
    default: return false;
  }
}
void cc24_30SetCondition(u8 vp_Cond) {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  switch (vp_Cond) {
    case CC_COND_DISCONNECT: d->v_Flags |= CM_DISCONNECT; break;
    case CC_COND_CLEAR_TERM: d->v_Flags |= CM_CLEAR_TERM; break;
    case CC_COND_UAF_CLEAR: d->v_Flags |= CM_UAF_CLEAR; break;
    case CC_COND_STATUS97: d->v_Flags |= CM_STATUS_NR97; break;
    case CC_COND_CAUSE:
      // Only a DISCONNECT changes the stored cause. The RELEASE and RELEASE COMPLETE handlers also
      // set this condition, but then a cause kept from an earlier DISCONNECT survives and is the
      // one reported. A DISCONNECT without a cause stores NO_CAUSE.
      if (HasMessage() && v_cm_msg_header_msg_type == CC_DISCONNECT) d->cm_cause_stored = MessageCause();
      break;
    default: break;
  }
}
void cc24_47ResetCondition(u8 vp_Cond) {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  switch (vp_Cond) {
    case CC_COND_DISCONNECT: d->v_Flags &= static_cast<u16>(~CM_DISCONNECT); break;
    case CC_COND_CLEAR_TERM: d->v_Flags &= static_cast<u16>(~CM_CLEAR_TERM); break;
    case CC_COND_UAF_CLEAR: d->v_Flags &= static_cast<u16>(~CM_UAF_CLEAR); break;
    case CC_COND_STATUS97: d->v_Flags &= static_cast<u16>(~CM_STATUS_NR97); break;
    case CC_COND_CAUSE: d->cm_cause_stored = NO_CAUSE; break;
    default: break;
  }
}

// Prepares the instance data for a new call and frees a SETUP still kept from before. The flags
// are cleared without stopping any timer, so it must be called with no T3xx timer running;
// cc24_29TimerStop would ignore one from here on.
void cc24_26InitStaticData() {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  d->v_Flags = 0;
  d->cm_t308_loop_counter = 0;
  d->cm_clearing_msg_nr = 0;
  d->cm_cause_stored = NO_CAUSE;
  if (d->kept_setup_ptr != nullptr) RtkReleaseMemory(d->kept_setup_ptr);
  d->kept_setup_ptr = nullptr;
  cmr08_24EmptyDtmfBuf();
  d->p_dtmf_buffer = nullptr;
  cc24_18InitProgIndData();
  p_cc_return_state = nullptr;
}

bool cc24_23InbandInfoAvail() {
  return v_cc_progr_indicat_IE_received && v_cc_progr_indicat_oct4_progr_descr == 8 && cmr08_10Test(141);
}

// ---------------------------------------------------------------- message check and dispatch

bool cc24_52CheckMsg(u8 vp_Type) {
  // Common first step of the message handlers: decodes the message, picks the reaction to a
  // mandatory IE error and tells the handler whether to go on. On false the error answer, where
  // there is one, has already been built here, so the handler mustn't send it again.
  cmr10_05ResetReturnCode();
  cc24_25InitLocalData();
  const bool vl_Establishing =
      Establishing(p_cmr_FsmState) || (p_cc_return_state != nullptr && Establishing(p_cc_return_state));
  // Progress information gathered during call establishment is kept across messages. A DISCONNECT
  // starts afresh in every state, so that cc24_23InbandInfoAvail judges the clearing by what the
  // DISCONNECT itself says.
  if (!vl_Establishing || vp_Type == CC_DISCONNECT) cc24_18InitProgIndData();
  u8 n = gv_cc_L3Len;
  v_cm_act_diag_counter = 0;
  guf2_30DecodeL3Msg(gp_cc_L3, &n);
  // The decoder receives the length by address and may change it, so it is written back; the
  // bounds checks in the report functions depend on this value.
  gv_cc_L3Len = n;
  if (v_guf_CheckMsgResult <= GUF_MSG_OPTIONAL_REMOVED) {
    cmr10_06SetReturnCode(CC_RC_CORRECT);
  } else {
    // Clearing must go on despite a bad message. RELEASE COMPLETE and the two rejects are accepted
    // as they are, and DISCONNECT and RELEASE only get an error cause, since their handlers
    // continue clearing. SETUP is refused with RELEASE COMPLETE, and the other types are answered
    // with STATUS.
    switch (vp_Type) {  // cc24_56HandleMandError
      case CC_SETUP:
        cmr10_07SetCause(CC_CAUSE_INVALID_MANDATORY);
        cmr10_10CreateEntireMsg(CC_RELEASE_COMPLETE);
        break;
      case CC_HOLD_REJECT:
      case CC_RETRIEVE_REJECT:
      case CC_RELEASE_COMPLETE: cmr10_06SetReturnCode(CC_RC_CORRECT); break;
      case CC_DISCONNECT:
      case CC_RELEASE: cmr10_07SetCause(CC_CAUSE_INVALID_MANDATORY); break;
      default:
        cmr10_07SetCause(CC_CAUSE_INVALID_MANDATORY);
        cmr10_10CreateEntireMsg(CC_STATUS);
        break;
    }
  }
  cmr09_03DcdCcMsg();
  return v_cm_return_code == CC_RC_CORRECT;
}

namespace {

typedef const t_OperationDescriptor* (*t_DataInd)();

// Handles messages that are unknown or not allowed in the present state. Without a call the entity
// is released again; otherwise STATUS is sent and the state kept. The type 253 is the mark
// cc26_01ExistingMsg sets for a type it couldn't find, and it selects the cause.
const t_OperationDescriptor* cc32_45DataIndDefault() {
  if (In(s_cc_Null)) {
    cc_ReleaseEntity();
    return s_cc_Null;
  }
  cmr10_07SetCause(v_cm_msg_header_msg_type == 253 ? CC_CAUSE_TYPE_NON_EXISTENT : CC_CAUSE_TYPE_NOT_COMPATIBLE);
  cmr10_10CreateEntireMsg(CC_STATUS);
  return Stay();
}

const t_OperationDescriptor* cc32_23DataIndSetup() {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  const bool vl_Correct = cc24_52CheckMsg(CC_SETUP);
  if (vl_Correct) {
    if (cmr08_02CheckComp()) {
      if (!guf2_6IEPosition(CC_SLOT_SIGNAL)) d->v_Flags |= CM_EARLY_ASSIGNMENT;
      cc_CapiSetupInd();
      Reports(true, true, true);
      return s_cc_Present;
    }
    // Built only for a well-formed SETUP that fails the compatibility check. For a malformed one
    // cc24_52CheckMsg has already created the RELEASE COMPLETE, and both cases then release the
    // connection and the entity.
    cmr10_10CreateEntireMsg(CC_RELEASE_COMPLETE);
  }
  cc_SendPrim(MMCM_REL_REQ);
  cc_ReleaseEntity();
  return s_cc_Null;
}

const t_OperationDescriptor* cc32_21DataIndCallProceeding() {
  if (!cc24_52CheckMsg(CC_CALL_PROCEEDING)) return Stay();
  Reports(false, true, true);
  if (cmr08_10Test(179)) {
    // Room for the longest result of BearerList: count and repeat indicator, then twice a length
    // octet with 20 content octets, 44 in all.
    u8 l[2 + 2 * 21];
    cc_CapiInfo(0, 0x40, l, BearerList(l));
  }
  cc24_29TimerStop(CC_T303);
  cc24_28TimerStart(CC_T310, T310_DURATION);
  if (cc_IsDtmfState(p_cmr_FsmState)) {
    // A digit is in progress, so the DTMF state must stay current. The new call state is only
    // noted, and cc_DtmfBack enters it when the digit is done.
    p_cc_return_state = s_cc_CallProc;
    return Stay();
  }
  return s_cc_CallProc;
}

const t_OperationDescriptor* cc32_20DataIndAlerting() {
  if (!cc24_52CheckMsg(CC_ALERTING)) return Stay();
  Reports(true, true, true);
  const bool vl_InCallProc = In(s_cc_CallProc) || (cc_IsDtmfState(p_cmr_FsmState) && p_cc_return_state == s_cc_CallProc);
  // Coming from another state than call proceeding, the alerting is reported unconditionally; from
  // call proceeding, also when that state lies under a DTMF state, it depends on feature 176.
  if (!vl_InCallProc || cmr08_10Test(176)) cc_CapiInfo(0, 0x20, nullptr, 0);
  cc_StopStateTimer();
  if (cc_IsDtmfState(p_cmr_FsmState)) {
    p_cc_return_state = s_cc_Deliver;
    return Stay();
  }
  return s_cc_Deliver;
}

const t_OperationDescriptor* cc32_22DataIndProgress() {
  if (!cc24_52CheckMsg(CC_PROGRESS)) return Stay();
  Reports(true, false, true);
  // PROGRESS ends the supervision by T310 but doesn't move the call on, so the state stays and no
  // other timer is started.
  if (In(s_cc_CallProc) || p_cc_return_state == s_cc_CallProc) cc24_29TimerStop(CC_T310);
  return Stay();
}

const t_OperationDescriptor* cc32_24DataIndConnect() {
  if (!cc24_52CheckMsg(CC_CONNECT)) return Stay();
  cc_StopStateTimer();
  cmr10_10CreateEntireMsg(CC_CONNECT_ACK);
  Reports(true, true, true);
  // Bearer type 0 needs no data connection and the call is active at once. For the others the DSM
  // is asked to open first, and the active indication isn't sent from here.
  if (s_cm_inst_list.bearer_type[act_instance] == 0) {
    cc_CapiConnectActiveInd();
    if (cc_IsDtmfState(p_cmr_FsmState)) {
      p_cc_return_state = s_cc_Active;
      return Stay();
    }
    return s_cc_Active;
  }
  cmr09_20BldDsmMsg(MOBI_DSM_OPEN_REQ, 0);
  return s_cc_OpenData;
}

const t_OperationDescriptor* cc32_25DataIndConnectAcknowledge() {
  if (!cc24_52CheckMsg(CC_CONNECT_ACK)) return Stay();
  cc24_29TimerStop(CC_T313);
  if (s_cm_inst_list.bearer_type[act_instance] == 0) {
    cc_CapiConnectActiveInd();
    return s_cc_Active;
  }
  cmr09_20BldDsmMsg(MOBI_DSM_OPEN_REQ, 0);
  return s_cc_OpenData;
}

const t_OperationDescriptor* cc32_34DataIndDisconnect() {
  // The timer is stopped before the message is checked, because a DISCONNECT clears the call even
  // when it is malformed.
  cc_StopStateTimer();
  if (cc_IsActiveState(p_cmr_FsmState)) {
    // This must precede cc32_06AbortDtmf, which sets the DTMF state to idle; after that no
    // sounding tone would be recognised and STOP DTMF wouldn't be sent.
    cc_StopDtmfIfSounding();
    cc24_29TimerStop(CC_HOLD_TIMER);
    cc24_29TimerStop(CC_RETRIEVE_TIMER);
    cc32_06AbortDtmf(CC_LOCAL_CLEARING);
  }
  if (cc24_52CheckMsg(CC_DISCONNECT)) cmr10_07SetCause(CC_CAUSE_NORMAL_CLEARING);
  const bool vl_Data = s_cm_inst_list.bearer_type[act_instance] == 1;
  // Both sides have sent DISCONNECT. The answer is RELEASE, and the user clearing condition is
  // dropped so that cc32_15ReleaseConnection later reports the end as a disconnect indication and
  // not as a confirmation.
  if (In(s_cc_DiscReq)) {
    cc32_12DiscInd();
    cmr10_10CreateEntireMsg(CC_RELEASE);
    cc24_28TimerStart(CC_T308, T308_DURATION);
    cc24_47ResetCondition(CC_COND_UAF_CLEAR);
    return s_cc_RelReq;
  }
  // An active data call closes its data connection before clearing goes on. The cause has to be
  // stored now, because the message is gone by the time s_cc_CloseData is left.
  if (In(s_cc_Active) && vl_Data) {
    cc24_30SetCondition(CC_COND_CLEAR_TERM);
    cc24_30SetCondition(CC_COND_CAUSE);
    cmr09_20BldDsmMsg(MOBI_DSM_CLOSE_REQ, 0);
    return s_cc_CloseData;
  }
  if (In(s_cc_OpenData)) {
    cc24_30SetCondition(CC_COND_CLEAR_TERM);
    cc24_30SetCondition(CC_COND_CAUSE);
    cmr09_20BldDsmMsg(MOBI_DSM_CLOSE_REQ, 1);
    return cc32_11CallClearingTerm();
  }
  if (In(s_cc_CloseData)) return Stay();
  return cc32_11CallClearingTerm();
}

const t_OperationDescriptor* cc32_36DataIndRelease() {
  if (In(s_cc_CallProc) || In(s_cc_CnxReq) || In(s_cc_Deliver) || In(s_cc_DiscReq) || In(s_cc_Initiated) ||
      In(s_cc_RelReq))
    cc_StopStateTimer();
  if (cc24_52CheckMsg(CC_RELEASE)) {
    // With cm_clearing_msg_nr at 1, a RELEASE lacking a cause is treated as missing a mandatory
    // IE, with 0x08 as the diagnostic; otherwise the cause is normal clearing. Clearing continues
    // in both cases.
    if (p_cc_LocalDataAddress->cm_clearing_msg_nr == 1 && !guf2_6IEPosition(CC_SLOT_CAUSE)) {
      cmr10_07SetCause(CC_CAUSE_INVALID_MANDATORY);
      cmr10_01CreDiagnosticField(0x08);
    } else {
      cmr10_07SetCause(CC_CAUSE_NORMAL_CLEARING);
    }
  }
  if (In(s_cc_DiscInd)) {
    cmr10_10CreateEntireMsg(CC_RELEASE_COMPLETE);
    cc32_02DiscInd();
    cc_SendPrim(MMCM_REL_REQ);
    cc_ReleaseEntity();
  } else if (In(s_cc_DiscReq)) {
    // The user's own DISCONNECT is outstanding here, so the release is reported to him as its
    // confirmation. In s_cc_RelReq no RELEASE COMPLETE is sent, since cc32_15ReleaseConnection
    // only reports and releases.
    cc32_14DisconnectCnf();
  } else if (In(s_cc_RelReq)) {
    cc32_15ReleaseConnection();
  } else if (In(s_cc_OpenData)) {
    cc24_30SetCondition(CC_COND_CLEAR_TERM);
    cc24_30SetCondition(CC_COND_CAUSE);
    cmr09_20BldDsmMsg(MOBI_DSM_CLOSE_REQ, 1);
    cc32_13ForcedRelease();
  } else if (In(s_cc_CloseData)) {
    cc24_30SetCondition(CC_COND_CLEAR_TERM);
    cc24_30SetCondition(CC_COND_CAUSE);
    return Stay();
  } else if (cc_IsActiveState(p_cmr_FsmState)) {
    cc24_29TimerStop(CC_HOLD_TIMER);
    cc24_29TimerStop(CC_RETRIEVE_TIMER);
    if (s_cm_inst_list.bearer_type[act_instance] == 1) {
      cc24_30SetCondition(CC_COND_CAUSE);
      cmr09_20BldDsmMsg(MOBI_DSM_CLOSE_REQ, 0);
      // The network gets its answer at once, but the entity is kept: it is still needed until the
      // data connection has closed.
      cmr10_10CreateEntireMsg(CC_RELEASE_COMPLETE);
      return s_cc_CloseData;
    }
    cc32_13ForcedRelease();
  } else {
    cc32_13ForcedRelease();
  }
  return s_cc_Null;
}

const t_OperationDescriptor* cc32_35DataIndReleaseComplete() {
  if (In(s_cc_CallProc) || In(s_cc_CnxReq) || In(s_cc_Deliver) || In(s_cc_DiscReq) || In(s_cc_RelReq))
    cc_StopStateTimer();
  // The result isn't needed, as cc24_52CheckMsg accepts a RELEASE COMPLETE even with a mandatory
  // IE error. The call ends in any case and nothing is sent back to the network.
  cc24_52CheckMsg(CC_RELEASE_COMPLETE);
  if (In(s_cc_Initiated)) {
    cc32_02DiscInd();
    cc24_29TimerStop(CC_T303);
    cc_SendPrim(MMCM_REL_REQ);
    cc_ReleaseEntity();
  } else if (In(s_cc_OpenData)) {
    cc24_30SetCondition(CC_COND_CLEAR_TERM);
    cc24_30SetCondition(CC_COND_CAUSE);
    cmr09_20BldDsmMsg(MOBI_DSM_CLOSE_REQ, 1);
    cc32_15ReleaseConnection();
  } else if (In(s_cc_CloseData)) {
    cc24_47ResetCondition(CC_COND_UAF_CLEAR);
    cc24_47ResetCondition(CC_COND_CLEAR_TERM);
    cc24_30SetCondition(CC_COND_CAUSE);
    return Stay();
  } else if (cc_IsActiveState(p_cmr_FsmState)) {
    cc24_29TimerStop(CC_HOLD_TIMER);
    cc24_29TimerStop(CC_RETRIEVE_TIMER);
    if (s_cm_inst_list.bearer_type[act_instance] == 1) {
      cc24_47ResetCondition(CC_COND_UAF_CLEAR);
      cc24_47ResetCondition(CC_COND_CLEAR_TERM);
      cc24_30SetCondition(CC_COND_CAUSE);
      cmr09_20BldDsmMsg(MOBI_DSM_CLOSE_REQ, 0);
      return s_cc_CloseData;
    }
    cc32_15ReleaseConnection();
  } else {
    cc32_15ReleaseConnection();
  }
  return s_cc_Null;
}

const t_OperationDescriptor* cc32_42DataIndFacility() {
  if (cc24_52CheckMsg(CC_FACILITY)) cc32_03LookForFac();
  if ((In(s_cc_Active) || cc_IsDtmfState(p_cmr_FsmState)) && !cmr10_20IsDTMFRunning() && !cmr08_10Test(209))
    return s_cc_Active;
  return Stay();
}

const t_OperationDescriptor* cc32_44DataIndNotify() {
  if (cc24_52CheckMsg(CC_NOTIFY) && cmr08_10Test(175) && guf2_6IEPosition(CC_SLOT_NOTIF) &&
      sdl_base_offset + 1u < gv_cc_L3Len) {
    // This IE has no length octet: the description follows the identifier directly, hence the
    // offset 1 where the cause and user-user IEs use 2.
    const u8 vl_Description = gp_cc_L3[sdl_base_offset + 1] & 0x7F;
    cc_CapiInfo(0, 0x01, &vl_Description, 1);
  }
  return Stay();
}

const t_OperationDescriptor* cc32_39DataIndStartDtmfAcknowledge() {
  cc24_52CheckMsg(CC_START_DTMF_ACK);
  // An acknowledgement that arrives when no START DTMF is outstanding is ignored; acting on it
  // would start the period timer for a digit already finished or aborted.
  if (cc_DtmfState() != CC_DTMF_START_SENT) return Stay();
  cc24_29TimerStop(CC_DTMF_ACTION);
  if (In(s_cc_ActiveDTMFCurrent)) {
    cc_SetDtmfState(CC_DTMF_TONE_ON);
    cc24_28TimerStart(CC_DTMF_PERIOD, CCE_DTMF_PERIOD);
  }
  return Stay();
}

const t_OperationDescriptor* cc32_40DataIndStartDtmfReject() {
  cc24_52CheckMsg(CC_START_DTMF_REJECT);
  if (cc_DtmfState() == CC_DTMF_IDLE) return Stay();
  cc24_29TimerStop(CC_DTMF_ACTION);
  // The refused digit is removed and the others go on. The remaining instances are told that the
  // preemption is over, and if digits are left, this instance sends itself a request for the next
  // one before the state falls back.
  cmr08_22DeleteFromDtmfBuf();
  cc_SetDtmfState(CC_DTMF_IDLE);
  cmr10_15SendMsgToAllActiveInstanceCCE(CC_DTMF_PREEMPTED_OFF_REQ);
  if (cmr08_20CheckDtmfBuf() != CC_RING_EMPTY) cmr10_14SendMsgToInstanceCCE(act_instance, CC_DTMF_ON_REQ);
  return cc_DtmfBack();
}

const t_OperationDescriptor* cc32_41DataIndStopDtmfAcknowledge() {
  cc24_52CheckMsg(CC_STOP_DTMF_ACK);
  if (cc_DtmfState() != CC_DTMF_STOP_SENT) return Stay();
  cc24_29TimerStop(CC_DTMF_ACTION);
  if (!In(s_cc_ActiveDTMFCurrent)) return Stay();
  cc_SetDtmfState(CC_DTMF_STOP_ACKED);
  // The period timer now runs a second time, after the tone, to keep a gap before the next digit;
  // s_cc_ActiveDTMFCurrentEnd marks this phase.
  cc24_28TimerStart(CC_DTMF_PERIOD, CCE_DTMF_PERIOD);
  return s_cc_ActiveDTMFCurrentEnd;
}

const t_OperationDescriptor* cc32_28DataIndModify() {
  if (!cc24_52CheckMsg(CC_MODIFY)) return Stay();
  if (cmr08_25CheckCompModify()) {
    cmr10_10CreateEntireMsg(CC_MODIFY_COMPLETE);
  } else {
    cmr10_10CreateEntireMsg(CC_MODIFY_REJECT);
  }
  return Stay();
}

const t_OperationDescriptor* HoldOrRetrieveAnswer(u8 vp_Type, t_OperationType vp_Cnf, bool vp_Ack) {
  if (!cc24_52CheckMsg(vp_Type)) return Stay();
  if (vp_Ack) {
    cc_CapiCause(vp_Cnf, 0, 0);
  } else {
    const u8 c = MessageCause();
    cc_CapiCause(vp_Cnf, CAPI_CAUSE_CC, c != NO_CAUSE ? c : u8{0});
  }
  return Stay();
}
const t_OperationDescriptor* cc32_29DataIndHoldAcknowledge() {
  return HoldOrRetrieveAnswer(CC_HOLD_ACK, CAPI_CALL_HOLD_CNF, true);
}
const t_OperationDescriptor* cc32_30DataIndHoldReject() {
  const t_OperationDescriptor* s = HoldOrRetrieveAnswer(CC_HOLD_REJECT, CAPI_CALL_HOLD_CNF, false);
  // The helper returns the same state for a good and a bad message, so the return code left by
  // cc24_52CheckMsg is consulted again. As the call wasn't held, queued digits can continue.
  if (v_cm_return_code == CC_RC_CORRECT && cmr08_20CheckDtmfBuf() != CC_RING_EMPTY)
    cmr10_14SendMsgToInstanceCCE(act_instance, CC_DTMF_ON_REQ);
  return s;
}
const t_OperationDescriptor* cc32_31DataIndRetrieveAcknowledge() {
  const t_OperationDescriptor* s = HoldOrRetrieveAnswer(CC_RETRIEVE_ACK, CAPI_CALL_RETRIEVE_CNF, true);
  if (v_cm_return_code == CC_RC_CORRECT && In(s_cc_Active)) return cc32_18TryPlayDTMF();
  return s;
}
const t_OperationDescriptor* cc32_32DataIndRetrieveReject() {
  return HoldOrRetrieveAnswer(CC_RETRIEVE_REJECT, CAPI_CALL_RETRIEVE_CNF, false);
}

const t_OperationDescriptor* cc32_38DataIndStatusEnquiry() {
  cmr10_07SetCause(cc24_52CheckMsg(CC_STATUS_ENQUIRY) ? CC_CAUSE_STATUS_ENQUIRY : CC_CAUSE_TYPE_NON_EXISTENT);
  v_cc_call_state_call_state_value = act_state;
  cmr10_10CreateEntireMsg(CC_STATUS);
  if (In(s_cc_Null)) cc_ReleaseEntity();
  return Stay();
}

const t_OperationDescriptor* cc32_43DataIndStatus() {
  if (In(s_cc_CnxReq)) cc24_29TimerStop(CC_T313);
  u8 vl_Action = 0;
  if (cc24_52CheckMsg(CC_STATUS)) {
    cc24_47ResetCondition(CC_COND_STATUS97);
    const u8 vl_Cause = MessageCause();
    if (vl_Cause == 30) {  // cc24_57TakeStatusActions, on the peer's call state
      const u8 vl_Peer = v_cc_received_call_state;
      if (act_state != 0) {
        if (vl_Peer == 0) {
          vl_Action = 4;
        } else if (act_state == 19 || (vl_Cause != 96 && vl_Cause != 97 && vl_Cause != 99 && vl_Cause != 100)) {
          vl_Action = 5;
        } else {
          vl_Action = 3;
        }
        if (vl_Action == 4) cmr10_07SetCause(CC_CAUSE_MSG_NOT_COMPATIBLE);
      } else if (vl_Peer != 0) {
        cmr10_07SetCause(CC_CAUSE_MSG_NOT_COMPATIBLE);
        vl_Action = 4;
      } else {
        vl_Action = 5;
      }
    }
    if (vl_Cause == 97) cc24_30SetCondition(CC_COND_STATUS97);
  }
  if (vl_Action == 3) {
    if (In(s_cc_DiscInd) || In(s_cc_DiscReq)) return Stay();
    if (In(s_cc_Null)) {
      cc_ReleaseEntity();
      return Stay();
    }
    cc32_10CallClearingInit();
    return s_cc_DiscReq;
  }
  if (vl_Action == 4) {
    if (In(s_cc_DiscReq)) {
      cc32_14DisconnectCnf();
    } else if (In(s_cc_RelReq)) {
      cc24_29TimerStop(CC_T308);
      cc32_15ReleaseConnection();
    } else if (In(s_cc_Null)) {
      cmr10_10CreateEntireMsg(CC_RELEASE_COMPLETE);
      cc_ReleaseEntity();
    } else {
      cc32_13ForcedRelease();
    }
    return s_cc_Null;
  }
  if (In(s_cc_Null)) cc_ReleaseEntity();
  return Stay();
}

// The position in this table is the row number delivered by guf2_04SearchMsgType and also the bit
// number in a_cce_DataIndAction. Handlers can't be reordered here without changing both of those.
const t_DataInd a_cce_DataIndFunc[25] = {
    cc32_23DataIndSetup,          cc32_24DataIndConnect,           cc32_25DataIndConnectAcknowledge,
    cc32_21DataIndCallProceeding, cc32_22DataIndProgress,          cc32_20DataIndAlerting,
    cc32_44DataIndNotify,         cc32_34DataIndDisconnect,        cc32_36DataIndRelease,
    cc32_35DataIndReleaseComplete, cc32_42DataIndFacility,         cc32_39DataIndStartDtmfAcknowledge,
    cc32_40DataIndStartDtmfReject, cc32_41DataIndStopDtmfAcknowledge, cc32_28DataIndModify,
    cc32_45DataIndDefault,        cc32_45DataIndDefault,           cc32_29DataIndHoldAcknowledge,
    cc32_30DataIndHoldReject,     cc32_31DataIndRetrieveAcknowledge, cc32_32DataIndRetrieveReject,
    cc32_43DataIndStatus,         cc32_38DataIndStatusEnquiry,     cc32_45DataIndDefault,
    cc32_45DataIndDefault,
};

}  // namespace

const t_OperationDescriptor* cc26_01ExistingMsg() {
  if (gv_cc_L3Len < 2) return cc32_45DataIndDefault();
  const u8 vl_Type = static_cast<u8>(gp_cc_L3[1] & 0x3F);
  v_cm_msg_header_msg_type = vl_Type;
  const u8 vl_Row = guf2_04SearchMsgType(vl_Type, 0, 23);
  if (vl_Row == GUF_NONE || vl_Row > 23) {
    v_cm_msg_header_msg_type = 253;
    return cc32_45DataIndDefault();
  }
  // An index outside 0 to 14 is replaced by 12, the row of s_cc_Null, so the lookup stays inside
  // the 15 rows.
  const u8 vl_Index = v_cc_state_index < 15 ? v_cc_state_index : u8{12};
  // Each row is a bit map with the first message in the top bit. FACILITY is row 10: byte 10 / 8 =
  // 1, mask 0x80 >> 2 = 0x20. A clear bit sends the message to the default handler.
  const u8 vl_Mask = a_cce_DataIndAction[vl_Index][vl_Row / 8];
  if ((vl_Mask & (0x80 >> (vl_Row % 8))) == 0) return cc32_45DataIndDefault();
  return a_cce_DataIndFunc[vl_Row]();
}

// ---------------------------------------------------------------- clearing

void cc32_10CallClearingInit() {
  cmr10_10CreateEntireMsg(CC_DISCONNECT);
  cc24_28TimerStart(CC_T305, T305_DURATION);
}

void cc32_17UafCallClearingInit() {
  // Remembers that the user asked for the clearing, so that cc32_15ReleaseConnection answers with
  // a confirmation. Like cc32_10CallClearingInit, this returns no state; the caller has to enter
  // s_cc_DiscReq itself.
  cc24_30SetCondition(CC_COND_UAF_CLEAR);
  cc32_10CallClearingInit();
}

void cc32_12DiscInd() {
  cc24_30SetCondition(CC_COND_CAUSE);
  Reports(true, true, true);
}

const t_OperationDescriptor* cc32_11CallClearingTerm() {
  cc24_30SetCondition(CC_COND_CLEAR_TERM);
  cc32_12DiscInd();
  // If the network offers tones or announcements and the call isn't held, no RELEASE is sent and
  // no timer is started, so the user can listen until clearing continues. Otherwise the RELEASE
  // goes out at once under T308.
  if (cc24_23InbandInfoAvail() && s_cm_inst_list.hold_aux_state[act_instance] == 0) return s_cc_DiscInd;
  cmr10_10CreateEntireMsg(CC_RELEASE);
  cc24_28TimerStart(CC_T308, T308_DURATION);
  return s_cc_RelReq;
}

void cc32_01DiscCnf() {
  const t_OperationType op = v_cm_OpType;
  const bool vl_Mm = op == MMCM_REL_IND || op == MMCM_ERR_IND;
  if (!vl_Mm && op != CAPI_CALL_DISCONNECT_REQ && (op >> 8) != 0x1D) Reports(true, true, false);
  const u8 vl_Stored = p_cc_LocalDataAddress->cm_cause_stored;
  const u8 vl_Msg = HasMessage() ? MessageCause() : u8{NO_CAUSE};
  // The first available source wins: stored DISCONNECT cause, then 41 for a failure of the MM
  // connection, then the cause of the current message, then none. With 16 stored and 31 in a
  // RELEASE, 16 is reported.
  if (vl_Stored != NO_CAUSE) {
    cc_CapiCause(CAPI_CALL_DISCONNECT_CNF, CAPI_CAUSE_CC, vl_Stored);
  } else if (vl_Mm) {
    cc_CapiCause(CAPI_CALL_DISCONNECT_CNF, CAPI_CAUSE_CC, 41);
  } else if (vl_Msg != NO_CAUSE) {
    cc_CapiCause(CAPI_CALL_DISCONNECT_CNF, CAPI_CAUSE_CC, vl_Msg);
  } else {
    cc_CapiCause(CAPI_CALL_DISCONNECT_CNF, 0, 0);
  }
  cc32_06AbortDtmf(CC_LOCAL_CLEARING);
}

void cc32_02DiscInd() {
  const t_OperationType op = v_cm_OpType;
  if (op == MMCM_REL_IND || op == MMCM_ERR_IND) {
    u8 c[2];
    cmr09_10FillWithLocalCause(false, cc_MmCause(), c);
    cc_CapiCause(CAPI_CALL_DISCONNECT_IND, c[0], c[1]);
  } else if ((op >> 8) == 0x1D) {
    ReportNetworkCause(CAPI_CALL_DISCONNECT_IND);
  } else {
    Reports(true, true, false);
    ReportNetworkCause(CAPI_CALL_DISCONNECT_IND);
  }
  cc32_06AbortDtmf(CC_LOCAL_CLEARING);
}

void cc32_15ReleaseConnection() {
  // The condition lives in v_Flags, which cc_ReleaseEntity clears, so the choice between
  // confirmation and indication has to be made before the release.
  if (cc24_20ConditionIsSet(CC_COND_UAF_CLEAR)) {
    cc32_01DiscCnf();
  } else {
    cc32_02DiscInd();
  }
  cc_SendPrim(MMCM_REL_REQ);
  cc_ReleaseEntity();
}

void cc32_13ForcedRelease() {
  cc32_02DiscInd();
  // The message must be handed over before MMCM_REL_REQ, because that primitive gives up the
  // connection it travels on.
  cmr10_10CreateEntireMsg(CC_RELEASE_COMPLETE);
  cc_SendPrim(MMCM_REL_REQ);
  cc_ReleaseEntity();
}

void cc32_14DisconnectCnf() {
  cc32_01DiscCnf();
  cmr10_10CreateEntireMsg(CC_RELEASE_COMPLETE);
  cc_SendPrim(MMCM_REL_REQ);
  cc_ReleaseEntity();
}

void cc32_16RelaseMmConnection() {
  cc32_02DiscInd();
  cc_SendPrim(MMCM_REL_REQ);
  cc_ReleaseEntity();
}

// ---------------------------------------------------------------- DTMF

const t_OperationDescriptor* cc_DtmfBack() {
  const t_OperationDescriptor* s = p_cc_return_state != nullptr ? p_cc_return_state : s_cc_Active;
  // The return state is kept while digits are queued, so that the next digit also ends in the
  // right call state, and is forgotten with the last one. Without a recorded state the call
  // returns to s_cc_Active.
  if (cmr08_20CheckDtmfBuf() == CC_RING_EMPTY) p_cc_return_state = nullptr;
  return s;
}

void cc32_06AbortDtmf(u8 vp_Reason) {
  cc24_29TimerStop(CC_DTMF_PERIOD);
  cc24_29TimerStop(CC_DTMF_PAUSE);
  cc24_29TimerStop(CC_DTMF_ACTION);
  cc_SetDtmfState(CC_DTMF_IDLE);
  // The finish indication goes out only if digits were still waiting, so the buffer has to be
  // tested before it is emptied below. An idle instance can call this without producing a report.
  if (p_cc_LocalDataAddress->p_dtmf_buffer != nullptr && cmr08_20CheckDtmfBuf() != CC_RING_EMPTY)
    cc32_sendDtmfFinishInd(CAPI_CAUSE_LOCAL, vp_Reason);
  cmr08_24EmptyDtmfBuf();
}

void cc_StopDtmfIfSounding() {
  const u8 s = cc_DtmfState();
  if ((s == CC_DTMF_START_SENT || s == CC_DTMF_TONE_ON) && !cmr08_10Test(203)) {
    cmr10_10CreateEntireMsg(CC_STOP_DTMF);
    p_cc_return_state = nullptr;
    cmr10_15SendMsgToAllActiveInstanceCCE(CC_DTMF_PREEMPTED_OFF_REQ);
  }
}

const t_OperationDescriptor* cc32_18TryPlayDTMF() {
  // Starts a digit only if none is in progress, so repeated requests do no harm: the digit stays
  // queued until a later call finds the DTMF state idle.
  if (cmr08_20CheckDtmfBuf() == CC_RING_EMPTY || cc_DtmfState() != CC_DTMF_IDLE) return Stay();
  cmr08_23CopyFromDtmfBuf();
  cmr10_15SendMsgToAllActiveInstanceCCE(CC_DTMF_PREEMPTED_REQ);
  // The letter p stands for a pause: no message is sent, only the pause timer runs, and the state
  // is the same as for the gap after a tone.
  if (v_cm_dtmf_digit == 'p' || v_cm_dtmf_digit == 'P') {
    cc_SetDtmfState(CC_DTMF_PAUSING);
    cc24_28TimerStart(CC_DTMF_PAUSE, CCE_DTMF_PAUSE);
    return s_cc_ActiveDTMFCurrentEnd;
  }
  cc_SetDtmfState(CC_DTMF_START_SENT);
  cc24_28TimerStart(CC_DTMF_ACTION, CCE_DTMF_ACTION);
  cmr10_10CreateEntireMsg(CC_START_DTMF);
  return s_cc_ActiveDTMFCurrent;
}

void cc32_08SuspendTimer() {
  std::memset(a_cc_SuspTimer, 0, sizeof a_cc_SuspTimer);
  const u8 s = cc_DtmfState();
  const u8 i = act_instance;
  auto Save = [&](u8 slot, t_OperationType op, bool run) {
    if (!run) return;
    a_cc_SuspTimer[slot] = RtkTimerExtractValue(Id(op));
    RtkStopTimer(Id(op));
  };
  Save(0, CC_DTMF_PERIOD, (s == CC_DTMF_TONE_ON || s == CC_DTMF_STOP_ACKED) && v_cm_dtmf_period_timer_flag[i]);
  Save(1, CC_DTMF_PAUSE, v_cm_dtmf_pause_timer_flag[i] != 0);
  Save(2, CC_DTMF_ACTION, (s == CC_DTMF_START_SENT || s == CC_DTMF_STOP_SENT) && v_cm_dtmf_action_timer_flag[i]);
  // These three timers have no running flag, so their remaining time is always asked for. Slots
  // left at 0 aren't restarted. There is one set of slots for all instances, and a second
  // suspension overwrites it, so cc32_09ResumeTimer has to come in between.
  Save(3, CC_HOLD_TIMER, true);
  Save(4, CC_RETRIEVE_TIMER, true);
  Save(5, CC_CALL_RELATED_SS, true);
}

void cc32_09ResumeTimer() {
  const t_OperationType ops[6] = {CC_DTMF_PERIOD, CC_DTMF_PAUSE, CC_DTMF_ACTION, CC_HOLD_TIMER, CC_RETRIEVE_TIMER,
                                  CC_CALL_RELATED_SS};
  for (u8 k = 0; k < 6; ++k) {
    if (a_cc_SuspTimer[k] == 0) continue;
    // The saved values are remaining clock ticks, so the unit is passed explicitly and the
    // duration tables aren't used. Clearing the slot makes a second resume do nothing.
    cmr07_06StartTimer(CM_CLOCK_TICKS, a_cc_SuspTimer[k], ops[k]);
    if (u8* f = DtmfFlag(ops[k])) *f = 1;
    a_cc_SuspTimer[k] = 0;
  }
}

// ---------------------------------------------------------------- reports

void cc32_04LookForProg() {
  if (!guf2_6IEPosition(CC_SLOT_PROGRESS) || !v_cc_progr_indicat_IE_received || !cmr08_10Test(178)) return;
  u8 d = v_cc_progr_indicat_oct4_progr_descr;
  // The top bit tells the application that the indicator came with a DISCONNECT: description 8 is
  // reported as 0x88.
  if (v_cm_msg_header_msg_type == CC_DISCONNECT) d = static_cast<u8>(d + 0x80);
  cc_CapiInfo(0x10, 0, &d, 1);
}

void cc32_05LookForUu() {
  if (!guf2_6IEPosition(CC_SLOT_UU) || !cmr08_10Test(181)) return;
  const u8 at = sdl_base_offset;
  if (at + 1u >= gv_cc_L3Len) return;
  const u8 n = gp_cc_L3[at + 1];
  // A user-user IE that claims more octets than the message holds is dropped whole, not reported
  // in part.
  if (at + 2u + n > gv_cc_L3Len) return;
  cc_CapiInfo(0x08, 0, gp_cc_L3 + at + 2, n);
}

void cc32_03LookForFac() {
  if (!cmr08_10Test(171)) return;
  cmr08_FacRestart();
  while (cmr08_05CheckFac(gp_cc_L3, gv_cc_L3Len, CC_SLOT_FACILITY, GUF_FAC_MODE_CC)) {
    if (cmr08_10Test(159)) {
      if (!cmr08_10Test(180)) continue;
      if (!cmr08_10Test(132)) {
        const bool vl_Answer = v_uaf_component_type != 0xA1;
        const u8 vl_Op = a_cc_PendingOp[act_instance];
        if (vl_Answer) {
          // The order matters: the pending operation has to be in v_uaf_ss_operation_id before the
          // timer is stopped below, since cc24_29TimerStop decides by that variable. An invoke
          // from the network leaves the pending operation untouched.
          v_uaf_ss_operation_id = vl_Op;
          a_cc_PendingOp[act_instance] = 0;
        }
        cc24_29TimerStop(CC_CALL_RELATED_SS);
        cc_CapiInfo(0x20, 0, a_cm_formatbuf, v_cm_facility_length);
        // Component type 0xA2 counts as success; any other answer ends the pending operation as
        // failed.
        if (vl_Answer) cmr08_MptyResult(vl_Op, v_uaf_component_type == 0xA2);
      } else if (cmr08_10Test(182)) {
        cc_CapiInfo(0x20, 0, a_cm_formatbuf, v_cm_facility_length);
        cmr10_10CreateEntireMsg(CC_FACILITY);
      }
      continue;
    }
    // The first unacceptable component is answered and reported; the rest
    // of the IE is left.
    const bool vl_Invoke = v_uaf_component_type == 0xA1;
    cmr10_10CreateEntireMsg(CC_FACILITY);
    if (!vl_Invoke) {
      // An unacceptable answer also ends the pending operation, as a failure. Its id is loaded
      // first for the timer stop, and the application receives an eight octet block with a local
      // cause in place of the component.
      v_uaf_ss_operation_id = a_cc_PendingOp[act_instance];
      cmr08_MptyResult(a_cc_PendingOp[act_instance], false);
      a_cc_PendingOp[act_instance] = 0;
      cc24_29TimerStop(CC_CALL_RELATED_SS);
      const u8 b[8] = {CAPI_CAUSE_LOCAL, CC_LOCAL_NO_ANSWER, 0, 0, 0, 0, 0, 0};
      cc_CapiInfo(0x20, 0, b, sizeof b);
    }
    break;
  }
}
