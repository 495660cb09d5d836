// The SS entity's handlers: mobile-originated and network-initiated
// transactions, the supervisor's answers, MM's failures and the response
// timer.
#include "din3gd.h"
#include "rtke.h"
#include "ss0int.h"

namespace {

enum : u32 { GD_OTHERWISE = 0x0A030901 };

// s starts as the idle table, so a lookup that writes nothing still gives a state to compare with.
const t_OperationDescriptor* Current() {
  const t_OperationDescriptor* s = s_ss_Idle;
  Rtk05_13GetCurrentInstanceState(PROCESS_SS, act_instance, &s);
  return s;
}

// Ends the transaction: RELEASE COMPLETE of the code (none for 0), the
// confirmation of an originated one (selector 0: none), MM's release.
const t_OperationDescriptor* End(u8 vp_Code, u8 vp_Local) {
  // The message and the confirmation go out before ss01_04DeallocEntity releases the MM connection
  // and the transaction identifier.
  if (vp_Code != 0) ss03_02BldMmssMsg(MMCM_DATA_REQ, vp_Code);
  // Instance 0 holds the handset's own transaction and instance 1 the network's, so callers may
  // pass a local cause for either: it is dropped for instance 1.
  if (act_instance == 0 && vp_Local != 0) ss_CnfCause(CAPI_CAUSE_LOCAL, vp_Local);
  ss01_04DeallocEntity();
  return s_ss_Idle;
}

// Turns a facility result that ends the transaction into the local cause for the supervisor. The
// four listed results become 0x01; everything else, GUF_FAC_MALFORMED included, becomes 0x14.
u8 LocalOf(u8 vp_Result) {
  switch (vp_Result) {
    case GUF_FAC_RESULT_UNLISTED: case GUF_FAC_ERROR_UNLISTED: case CM_FAC_REJECT_COMPONENT:
    case GUF_FAC_INVOKE_UNLISTED: return SS_LOCAL_REJECTED;
    default: return SS_LOCAL_MALFORMED;
  }
}

// The supervisor's request or response, decoded for the facility builders.
bool DecodeCapi() {
  s_cm_capi_dcd_table = {};
  if (!guf3_1CapiDecodeMsg(v_cm_OpType, act_msg_addr, &s_cm_capi_dcd_table)) return false;
  const u8* p = guf3_3CapiGetParameter(1, &s_cm_capi_dcd_table);
  if (p == nullptr) return false;
  // Parameter 1 is the operation code in a request (59 in {0xA1, 59, ...}), but the error code in
  // a return error (36 in {0xA3, 36, ...}).
  v_uaf_ss_operation_id = p[0];
  return true;
}

// Parameter 0 is the component tag. An absent one gives 0, which can't equal the 0xA2 that ss06_02
// looks for.
u8 ComponentType() {
  const u8* p = guf3_3CapiGetParameter(0, &s_cm_capi_dcd_table);
  return p != nullptr ? p[0] : u8{0};
}

}  // namespace

// ---------------------------------------------------------------- idle

SS_HANDLER(ss04_01IdleCapiSsFacilityReq) {
  ss_Take(pp_Object);
  if (!DecodeCapi() || !ss03_04FormatMmssData()) {
    // A request that cannot be coded: refused, nothing sent to MM.
    ss_CnfCause(CAPI_CAUSE_LOCAL, SS_LOCAL_MALFORMED);
    // No connection has been asked of MM yet, so ss03_06 is enough; ss01_04 would also send
    // MMCM_REL_REQ.
    ss03_06DeallocSSEntity();
    return s_ss_Idle;
  }
  // Only the connection is requested here. The REGISTER, whose data ss03_04 has just formatted,
  // waits for MMCM_EST_CNF in ss05_02.
  ss03_02BldMmssMsg(MMCM_EST_REQ, 0);
  ss_StartResponseTimer();
  return s_ss_Conn;
}

SS_HANDLER(ss04_02IdleMmssEstInd) {
  ss_Take(pp_Object);
  // ss03_05GetSsMsg has to run first: it decodes the component that ss_HasFacility and
  // v_uaf_ss_result then describe.
  if (ss03_05GetSsMsg() != SS_MSG_REGISTER || !ss_HasFacility()) {
    // Nothing to answer: the instance and its TI are not kept.
    ss01_04DeallocEntity();
    return s_ss_Idle;
  }
  u8 vl_Code = v_uaf_ss_result;
  // A malformed component is not analysed; its result goes straight to End as the code of the
  // RELEASE COMPLETE.
  if (vl_Code != GUF_FAC_MALFORMED) {
    vl_Code = cmr08_03AnalyseFacility(CM_SS_REGISTER, v_cm_act_ti);
    if (vl_Code == CM_FAC_USSD_INVOKE) {
      ss_FacilityInd();
      ss_StartResponseTimer();
      return s_ss_Data;
    }
    // A forward check is only reported: it needs no answer, so it falls through to End instead of
    // waiting in s_ss_Data.
    if (vl_Code == CM_FAC_FORWARD_CHECK) ss_FacilityInd();
  }
  return End(vl_Code, 0);
}

SS_HANDLER(ss04_03Otherwise_Event) {
  ss_Take(pp_Object);
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_OTHERWISE);
  return nullptr;
}

// ---------------------------------------------------------------- connection

SS_HANDLER(ss05_01ConnCapiSsClearReq) {
  // No REGISTER has been sent in this state, so there is no RELEASE COMPLETE, and the supervisor
  // gets no confirmation of its own clearing.
  ss_Take(pp_Object);
  ss_StopResponseTimer();
  ss01_04DeallocEntity();
  return s_ss_Idle;
}

// The response timer is left running, so its time counts from the supervisor's request and
// includes the setting up of the connection.
SS_HANDLER(ss05_02ConnMmssEstCnf) {
  ss_Take(pp_Object);
  ss03_02BldMmssMsg(MMCM_DATA_REQ, SS_CODE_REGISTER);
  return s_ss_Data;
}

// Serves both s_ss_Conn and s_ss_Data. MM has already dropped the connection, hence ss03_06, which
// sends no MMCM_REL_REQ.
SS_HANDLER(ss05_03MmssRelInd) {
  ss_Take(pp_Object);
  ss_StopResponseTimer();
  if (act_instance == 0) ss_CnfCause(CAPI_CAUSE_LOCAL, ss_MmLocalCause());
  ss03_06DeallocSSEntity();
  return s_ss_Idle;
}

// Unlike ss05_03, an MM error leaves the connection to be released, so this ends through ss01_04.
SS_HANDLER(ss05_04MmssErrInd) {
  ss_Take(pp_Object);
  ss_StopResponseTimer();
  if (act_instance == 0) ss_CnfCause(CAPI_CAUSE_LOCAL, ss_MmLocalCause());
  ss01_04DeallocEntity();
  return s_ss_Idle;
}

SS_HANDLER(ss05_05SseResponseTimeout) {
  ss_Take(pp_Object);
  SSE.sse_response_timer_flag = 0;
  // Both states share this handler. Only in s_ss_Data is there a connection to carry a RELEASE
  // COMPLETE; in s_ss_Conn the release alone goes to MM.
  if (Current() == s_ss_Data) ss03_02BldMmssMsg(MMCM_DATA_REQ, SS_CODE_NO_RESPONSE);
  ss01_04DeallocEntity();
  if (act_instance == 0) ss_CnfCause(CAPI_CAUSE_LOCAL, SS_LOCAL_NO_RESPONSE);
  return s_ss_Idle;
}

// ---------------------------------------------------------------- data

SS_HANDLER(ss06_01DataCapiSsClearReq) {
  ss_Take(pp_Object);
  ss_StopResponseTimer();
  return End(SS_CODE_CLEAR, 0);
}

SS_HANDLER(ss06_02DataCapiSsFacilityRsp) {
  ss_Take(pp_Object);
  const bool vl_Decoded = DecodeCapi();
  ss_StopResponseTimer();
  if (vl_Decoded && ComponentType() == 0xA2) {
    // The answer must carry the invoke id of the network's request, or the network can't match the
    // two.
    v_uaf_network_invoke_id = SSE.network_invoke_id;
    if (cmr08_18FillFacRsp()) {
      ss03_02BldMmssMsg(MMCM_DATA_REQ, SS_CODE_RESULT);
      // A result does not end the transaction: the network may send another request or RELEASE
      // COMPLETE, and the timer limits the wait.
      ss_StartResponseTimer();
      return s_ss_Data;
    }
    // A result that does not fit a message: the transaction ends.
    return End(SS_CODE_CLEAR, SS_LOCAL_MALFORMED);
  }
  v_uaf_network_invoke_id = SSE.network_invoke_id;
  // A decoded answer other than 0xA2 goes out as a return error with the code from parameter 1; an
  // undecodable one just clears.
  return End(vl_Decoded ? u8{CM_FAC_RETURN_ERROR} : u8{SS_CODE_CLEAR}, SS_LOCAL_NOT_RESULT);
}

SS_HANDLER(ss06_03DataMmssDataInd) {
  ss_Take(pp_Object);
  const u8 vl_Kind = ss03_05GetSsMsg();
  if (vl_Kind == SS_MSG_FACILITY) {
    ss_StopResponseTimer();
    if (!ss_HasFacility()) return s_ss_Data;
    if (v_uaf_ss_result == GUF_FAC_MALFORMED) return End(GUF_FAC_MALFORMED, SS_LOCAL_MALFORMED);
    const u8 r = cmr08_03AnalyseFacility(CM_SS_FACILITY, v_cm_act_ti);
    if (r == CM_FAC_USSD_INVOKE || r == CM_FAC_GET_PASSWORD) {
      ss_FacilityInd();
      ss_StartResponseTimer();
      return s_ss_Data;
    }
    // The answer is confirmed but the transaction stays open, so a later timeout gives the
    // supervisor a second confirmation.
    if (r == GUF_FAC_ACCEPTED || r == GUF_FAC_ERROR_LISTED) {
      ss_CnfComponent();
      ss_StartResponseTimer();
      return s_ss_Data;
    }
    // Any other result closes the transaction: r selects the RELEASE COMPLETE, LocalOf(r) the
    // cause for the supervisor.
    return End(r, LocalOf(r));
  }
  if (vl_Kind != SS_MSG_RELEASE_COMPLETE) return s_ss_Data;
  ss_StopResponseTimer();
  if (act_instance == 1) {
    ss_CompleteInd();
  } else if (!ss_HasFacility()) {
    const u8 c = ss_CauseValue();
    // 255 means no Cause was received and gives the pair 0, 0; a Cause of 29 gives
    // CAPI_CAUSE_NETWORK, 29.
    ss_CnfCause(c == 255 ? u8{0} : u8{CAPI_CAUSE_NETWORK}, c == 255 ? u8{0} : c);
  } else if (v_uaf_ss_result == GUF_FAC_MALFORMED) {
    ss_CnfCause(CAPI_CAUSE_LOCAL, SS_LOCAL_MALFORMED);
  } else {
    const u8 r = cmr08_03AnalyseFacility(CM_SS_RELEASE_COMPLETE, v_cm_act_ti);
    // The network has already ended the transaction, so a bad component is only reported to the
    // supervisor, with no reject sent back.
    if (r == GUF_FAC_INVOKE_UNLISTED) {
      ss_CnfCause(CAPI_CAUSE_LOCAL, SS_LOCAL_REJECTED);
    } else if (r == CM_FAC_FOREIGN_RESULT || r == CM_FAC_FOREIGN_ERROR || r == GUF_FAC_MALFORMED) {
      ss_CnfCause(CAPI_CAUSE_LOCAL, SS_LOCAL_MALFORMED);
    } else {
      ss_CnfComponent();
    }
  }
  ss01_04DeallocEntity();
  return s_ss_Idle;
}
