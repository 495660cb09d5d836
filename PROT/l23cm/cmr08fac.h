// Supplementary-service components of the CM processes: what the mobile
// sends (invokes, return results, return errors, rejects) and the analysis
// of a received facility IE. CC and SS share them; they run in task 9.
#pragma once

#include "guf.h"

// The CAPI request being handled, decoded by the CM process that took it.
extern T_capi_decode_table s_cm_capi_dcd_table;

// Analysis results beyond the scanner's (guf.h).
enum : u8 {
  CM_FAC_USSD_INVOKE = 16, CM_FAC_SECOND_USSD = 153, CM_FAC_REJECT_COMPONENT = 156,
  CM_FAC_FORWARD_CHECK = 162, CM_FAC_GET_PASSWORD = 165, CM_FAC_RETURN_ERROR = 172,
  CM_FAC_FOREIGN_RESULT = 183, CM_FAC_FOREIGN_ERROR = 184,
};
// Operation codes the CM processes treat by name.
enum : u8 {
  CM_OP_GET_PASSWORD = 18, CM_OP_USSD_DATA = 19, CM_OP_REGISTER_PASSWORD = 17, CM_OP_REGISTER_SS = 10,
  CM_OP_USSD_REQUEST = 59, CM_OP_CALL_DEFLECTION = 117, CM_OP_FORWARD_CUG_INFO = 120, CM_OP_SPLIT_MPTY = 121,
  CM_OP_RETRIEVE_MPTY = 122, CM_OP_HOLD_MPTY = 123, CM_OP_BUILD_MPTY = 124, CM_OP_CHARGE_ADVICE = 125,
  CM_OP_EXPLICIT_CT = 126,
};

// Each builder writes one component backwards so that it ends at the last
// octet of a_cm_formatbuf, sets v_cm_facility_length to its length and
// returns true; a component that would not fit the area (or a code without
// a component) leaves v_cm_facility_length 0 and returns false.
//
// Invoke (identifier 1) of v_uaf_ss_operation_id, with the argument taken
// from the request v_cm_OpType decoded in s_cm_capi_dcd_table.
bool cmr08_17FillFacGsm();
// Return result to the network's invoke v_uaf_network_invoke_id, for its
// operation v_uaf_ss_operation_id, from a decoded CAPI_SS_FACILITY_RSP.
bool cmr08_18FillFacRsp();
// Return error or reject of the code (153, 154 ... 184, 172 from a decoded
// CAPI_SS_FACILITY_RSP); another code: General Defense level 1 0x08081301.
bool cmr08_19FillFacEnd(u8 vp_Code);
// First octet of the component built.
const u8* cmr08_FacilityComponent();

// Facility analysis of the received CC or SS message pp_Msg (PD/TI first,
// already through the layer-3 decoder) of vp_Length octets: each call takes
// the next component of the facility IE of slot vp_Slot, decodes it and
// stores v_uaf_ss_result (vp_MsgKind: GUF_FAC_MODE_*); false when no component is left. The cursor is
// kept between calls; cmr08_FacRestart() starts the IE again.
void cmr08_FacRestart();
bool cmr08_05CheckFac(const u8* pp_Msg, u8 vp_Length, u8 vp_Slot, u8 vp_MsgKind);
// One component at pp_Comp of *pp_Length octets (its total length).
void cmr08_04DcdFacilityFromSdl(const u8* pp_Comp, u8* pp_Length, u8 vp_MsgKind);
// The SS entity's result for the component analysed (message type = the
// received message's octet 1, vp_Ti the transaction's TI value).
u8 cmr08_03AnalyseFacility(u8 vp_MsgType, u8 vp_Ti);
