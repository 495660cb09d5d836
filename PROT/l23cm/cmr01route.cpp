// The CM router's handlers: routing of MM, GMM, LLC and CAPI primitives to
// the CC, SS and SMS instances, entity allocation, and the refusals.
#include <cstring>

#include "cmr01route.h"
#include "cmr06inst.h"
#include "din3gd.h"
#include "dmm.h"
#include "rtke.h"
#include "smse.h"

namespace {

// Decides which CC, SS or SMS instance gets each message that reaches the router, and answers or
// releases what no instance can take. Each handler first calls Take, which fills the shared
// message context that the rest of the code reads, and then forwards, refuses or drops the
// message. The TI variables and the CC table record who is busy, with 255 for free, and a new TI
// is stored before the message is forwarded. Handlers return nullptr whatever the outcome.
enum : u32 { GD_INTERFACE = 0x08010601 };
enum : u8 { SS_USSD_REQUEST = 60, SS_USSD_NOTIFY = 61, IEI_FACILITY = 0x1C };

// Must come first in a handler: act_msg_param_len, v_cm_OpType and v_cm_Pd describe the previous
// message until it has run.
void Take(t_RtkObject* pp_Object) { cmr07_08UpdateProcessInfo(pp_Object, PROCESS_CMR); }

// A CAPI answer to a supervisor: the body's octets.
void SendCapi(u8 vp_Process, t_OperationType vp_Op, const u8* pp_Body, u16 vp_Length) {
  t_MsgHeader* m = cmr07_01AllocMsgBuffer(vp_Length);
  // The body goes directly behind the header; the buffer was allocated for exactly vp_Length body
  // octets.
  std::memcpy(m + 1, pp_Body, vp_Length);
  m->s_Receiver = rtk_MakeIdentity(0, vp_Process);
  m->v_OperationType = vp_Op;
  // Overwrites the instance that Take left in the context, so a caller cannot rely on act_instance
  // afterwards.
  act_instance = 0;
  cmr07_04PutMsgBuf(m);
}

// ITC of a bearer capability element (length byte, contents).
u8 Itc(const u8* pp_Element) { return pp_Element[0] >= 1 ? pp_Element[1] & 0x07 : 0; }
// ITC 0 and 6 count as not data; the other six values of the three-bit field do.
bool DataItc(u8 vp_Itc) { return vp_Itc != 0 && vp_Itc != 6; }

// The bearer capability list of CAPI_CALL_SETUP_REQ asks for data.
bool DataBearer() {
  T_capi_decode_table t{};
  if (!guf3_1CapiDecodeMsg(CAPI_CALL_SETUP_REQ, act_msg_addr, &t)) return false;
  const u8* p = guf3_3CapiGetParameter(0, &t);
  // p[0] counts the octets after it and p[1] the elements. A missing, too short or long-form
  // parameter is treated as not data.
  if (p == nullptr || p[0] < 2 || p[0] == CAPI_VAR_LONG) return false;
  const u8 vl_Len = p[0], vl_Count = p[1];
  // With two elements an extra octet stands before the first. For {8, 2, x, 2, a, b, 2, c, d} the
  // first element is at 3 and the second at 3 + 1 + 2 = 6.
  u16 at = vl_Count == 2 ? 3 : 2;
  if (at > vl_Len) return false;
  const u8* e1 = p + at;
  if (vl_Count != 2) return DataItc(Itc(e1));
  at = static_cast<u16>(at + 1 + e1[0]);
  if (at > vl_Len) return DataItc(Itc(e1));
  // Both elements must ask for data, so a call that can be either speech or data is treated as
  // speech.
  return DataItc(Itc(e1)) && DataItc(Itc(p + at));
}

bool UssdInRegister(const u8* pp_L3, u8 vp_Length) {
  // REGISTER: PD/TI, type, Facility TLV.
  if (vp_Length < 5 || pp_L3[2] != IEI_FACILITY) return false;
  u8 n = pp_L3[3];
  // The Facility contents start at octet 4 and must lie inside the message: n = 10 needs at least
  // 14 octets.
  if (n < 2 || 4u + n > vp_Length) return false;
  // A short-form component is its tag, its length octet and its contents, so a length of 10 gives
  // 12. With 0x81 the whole Facility length is passed instead.
  u8 vl_CompLen = static_cast<u8>(pp_L3[5] == 0x81 ? n : pp_L3[5] + 2);
  if (vl_CompLen > n) return false;
  // Set before the scan so that the result of an earlier message does not remain.
  v_uaf_ss_result = GUF_FAC_ACCEPTED;
  u8 r = guf1_6Asn1ScanFacilityComponent(pp_L3 + 4, &vl_CompLen, GUF_FAC_MODE_SS_REGISTER);
  // Only an invoke component (tag 0xA1) with one of the two USSD operations qualifies.
  return r == GUF_FAC_INVOKE_LISTED && v_uaf_component_type == 0xA1 &&
         (v_uaf_ss_operation_id == SS_USSD_REQUEST || v_uaf_ss_operation_id == SS_USSD_NOTIFY);
}

void MmssEstInd(const u8* pp_L3) {
  const u8 vl_Ti = cmr_TiValue(pp_L3[0]);
  // TI value 7 is reserved, so the message is dropped without an answer.
  if ((vl_Ti & 7) == 7) return;
  // The length test comes first, so the type octet is read only when it is there.
  if (act_msg_param_len < 2 || pp_L3[1] == CM_SS_RELEASE_COMPLETE) {
    cmr_RelReq(vl_Ti, CM_PD_SS);
    return;
  }
  // The mask removes the two upper bits, so 0x7B is still seen as REGISTER, 0x3B.
  switch (pp_L3[1] & 0x3F) {
    case CM_SS_REGISTER: {
      const bool vl_NetworkTi = (pp_L3[0] & 0x80) == 0;
      if (vl_NetworkTi && UssdInRegister(pp_L3, act_msg_param_len)) {
        // USSD from the network needs both SS transactions free, whereas other REGISTERs only need
        // the receiving one.
        if (v_cm_ss_send_ti == CM_TI_NONE && v_cm_ss_rec_ti == CM_TI_NONE) break;
        cmr_RelComplete(vl_Ti, CM_PD_SS, 0);
        cmr_RelReq(vl_Ti, CM_PD_SS);
        return;
      }
      if (v_cm_ss_rec_ti == CM_TI_NONE) break;
      cmr_RelReq(vl_Ti, CM_PD_SS);
      return;
    }
    case CM_SS_FACILITY:
      // FACILITY belongs to an existing transaction and cannot open one, hence cause 81, invalid
      // transaction identifier.
      cmr_RelComplete(vl_Ti, CM_PD_SS, 81);
      cmr_RelReq(vl_Ti, CM_PD_SS);
      return;
    default:
      cmr_RelComplete(vl_Ti, CM_PD_SS, 97);
      cmr_RelReq(vl_Ti, CM_PD_SS);
      return;
  }
  // Reached only through the breaks of the REGISTER case; instance 1 serves transactions opened by
  // the network.
  v_cm_ss_rec_ti = vl_Ti;
  cmr_Forward(PROCESS_SS, 1);
}

void MmsmsEstInd(const u8* pp_L3) {
  const u8 vl_Ti = cmr_TiValue(pp_L3[0]);
  if ((vl_Ti & 7) == 7) return;
  const u8 vl_Type = cmr_SmsType();
  if (vl_Type == 16 || vl_Type >= 254) {
    cmr_RelReq(vl_Ti, CM_PD_SMS);
    return;
  }
  // Here the message goes to the SMS instance already active, and v_cm_sms_rec_ti stays as it is.
  if (vl_Type == 1 && (sm03_04DataCheck(2) || sm03_04DataCheck(5))) {
    const u8 i = cmr06_17SMSInstActive();
    if (i != CM_NONE) {
      cmr_Forward(PROCESS_SMS, i);
      return;
    }
  }
  const bool vl_NetworkTi = (pp_L3[0] & 0x80) == 0;
  if (v_cm_sms_rec_ti != CM_TI_NONE) {
    // While a receive transaction exists, only a CP-DATA (type 1) with a network TI may replace
    // it, and only if sm03_14Test(26) agrees.
    if (vl_Type != 1 || !vl_NetworkTi || !sm03_14Test(26)) {
      cmr_RelReq(vl_Ti, CM_PD_SMS);
      return;
    }
    // Releases the old transaction first, because its TI is overwritten below.
    cmr_RelReq(v_cm_sms_rec_ti, CM_PD_SMS);
  } else if (vl_Type == 1 && !vl_NetworkTi) {
    cmr_RelReq(vl_Ti, CM_PD_SMS);
    return;
  }
  v_cm_sms_rec_ti = vl_Ti;
  cmr_Forward(PROCESS_SMS, 1);
}

}  // namespace

MMA_HANDLER_CM(cmr01_01CapiCallListenReq) {
  Take(pp_Object);
  const u8* b = cmr_Body();
  // A shorter body leaves all three masks as they were.
  if (act_msg_param_len >= 3) {
    v_cm_info_mask_1_clr = b[0];
    v_cm_info_mask_2_clr = b[1];
    v_cm_cip_mask_1_clr = b[2];
  }
  return nullptr;
}

MMA_HANDLER_CM(cmr01_02CapiCallSetupReq) {
  Take(pp_Object);
  // Other operations routed here are not decoded and count as speech.
  const bool vl_Data = v_cm_OpType == CAPI_CALL_SETUP_REQ && DataBearer();
  bool vl_Refuse = s_cm_inst_list.act >= CM_NB_CC;
  // With this bit set, a data call cannot exist beside another call: a new data call is refused if
  // any call exists, and any new call if a data call exists.
  if ((v_cm_cip_mask_1_clr & 0x80) != 0) {
    for (u8 i = 0; i < CM_NB_CC; ++i) {
      if (a_cm_process_trans_id[i] == CM_TI_NONE) continue;
      if (vl_Data || s_cm_inst_list.bearer_type[i] == 1) vl_Refuse = true;
    }
  }
  // Searching for the free mark finds a free slot.
  u8 vl_Slot = cmr06_FindCcEntity(CM_TI_NONE);
  if (vl_Refuse || vl_Slot == CM_NONE) {
    // No TI has been assigned yet, so 0xFF stands in its place.
    const u8 cnf[] = {0xFF, CAPI_CAUSE_LOCAL, CM_LOCAL_NO_ENTITY};
    SendCapi(PROCESS_SPC, CAPI_CALL_SETUP_CNF, cnf, sizeof cnf);
    return nullptr;
  }
  // Takes the lowest TI not in use: with 0 and 1 taken it is 2. One of the seven slots is free, so
  // at most six values are held and the search ends at 6 or below, short of the reserved 7.
  u8 vl_Ti = 0;
  while (cmr06_FindCcEntity(vl_Ti) != CM_NONE) ++vl_Ti;
  a_cm_process_trans_id[vl_Slot] = vl_Ti;
  s_cm_inst_list.bearer_type[vl_Slot] = vl_Data ? 1 : 0;
  ++s_cm_inst_list.act;
  cmr_Forward(PROCESS_CC, vl_Slot);
  return nullptr;
}

MMA_HANDLER_CM(cmr01_03CapiCallReq) {
  Take(pp_Object);
  const u8 vl_Id = act_msg_param_len > 0 ? cmr_Body()[0] : CM_TI_NONE;
  const u8 e = cmr06_FindCcEntity(vl_Id);
  // The second test is needed because 255 marks free slots: without it an empty request would be
  // forwarded to a free entity.
  if (e != CM_NONE && vl_Id != CM_TI_NONE) {
    cmr_Forward(PROCESS_CC, e);
    return nullptr;
  }
  const u8 cnf[] = {vl_Id, CAPI_CAUSE_LOCAL, CM_LOCAL_NO_CALL};
  switch (v_cm_OpType) {
    case CAPI_CALL_DISCONNECT_REQ: SendCapi(PROCESS_SPC, CAPI_CALL_DISCONNECT_CNF, cnf, sizeof cnf); break;
    case CAPI_CALL_HOLD_REQ: SendCapi(PROCESS_SPC, CAPI_CALL_HOLD_CNF, cnf, sizeof cnf); break;
    case CAPI_CALL_RETRIEVE_REQ: SendCapi(PROCESS_SPC, CAPI_CALL_RETRIEVE_CNF, cnf, sizeof cnf); break;
    case CAPI_CALL_INFO_REQ: {
      // Supplementary-service failure: the 8-octet cause block.
      const u8 ind[] = {vl_Id, 0x20, 0, 8, CAPI_CAUSE_LOCAL, CM_LOCAL_NO_CALL, 0, 0, 0, 0, 0, 0};
      SendCapi(PROCESS_SPC, CAPI_CALL_INFO_IND, ind, sizeof ind);
      break;
    }
    default:
      break;  // DTMF requests for no call are dropped
  }
  return nullptr;
}

MMA_HANDLER_CM(cmr01_04MmCmEstInd) {
  Take(pp_Object);
  const u8* l3 = cmr_Body();
  if (act_msg_param_len < 1) return nullptr;
  switch (v_cm_Pd) {
    case CM_PD_CC: {
      if (act_msg_param_len < 2) {
        cmr_RelReq(cmr_TiValue(l3[0]), CM_PD_CC);
        return nullptr;
      }
      const u8 vl_Ti = cmr_TiValue(l3[0]);
      const u8 vl_Type = l3[1] & 0x3F;
      // Only a header that passes with 1 goes on; otherwise nothing is forwarded or released here.
      if (cmr06_22MsgHeaderCheck(l3) != 1) return nullptr;
      // SETUP with an unknown TI takes a new entity. With a known TI, only SETUP and STATUS are
      // forwarded. Anything else releases the connection.
      u8 e = cmr06_FindCcEntity(vl_Ti);
      if (e == CM_NONE && vl_Type == CM_CC_SETUP) {
        e = s_cm_inst_list.act < CM_NB_CC ? cmr06_FindCcEntity(CM_TI_NONE) : CM_NONE;
        if (e == CM_NONE) {
          // Cause 44 is also kept in the shared cause variable, besides being sent to the network.
          v_cm_cause_oct4_cause_value = 44;
          cmr_RelComplete(vl_Ti, CM_PD_CC, 44);
          cmr_RelReq(vl_Ti, CM_PD_CC);
          return nullptr;
        }
        a_cm_process_trans_id[e] = vl_Ti;
        ++s_cm_inst_list.act;
      } else if (e == CM_NONE || (vl_Type != CM_CC_SETUP && vl_Type != CM_CC_STATUS)) {
        cmr_RelReq(vl_Ti, CM_PD_CC);
        return nullptr;
      }
      cmr_Forward(PROCESS_CC, e);
      return nullptr;
    }
    case CM_PD_SS: MmssEstInd(l3); return nullptr;
    case CM_PD_SMS: MmsmsEstInd(l3); return nullptr;
    default: return nullptr;
  }
}

MMA_HANDLER_CM(cmr01_06RouteCmMsg) {
  Take(pp_Object);
  const u8* b = cmr_Body();
  // The high octet of the operation names the interface, which decides how the target is found.
  const u8 vl_If = static_cast<u8>(v_cm_OpType >> 8);
  // Stored before routing, so the parameters are kept even when no instance takes the message.
  if (v_cm_OpType == MMCM_SYNC_IND && act_msg_param_len >= 4) std::memcpy(s_cmr_Sync_Ind_Param, b + 1, 3);
  if (vl_If == 0x10 || vl_If == 0x11) {
    if (act_msg_param_len < 1) return nullptr;
    switch (b[0] & 0x0F) {
      case CM_PD_CC: {
        if (v_cm_OpType == MMCM_DATA_IND) {
          if (act_msg_param_len < 2 || cmr06_22MsgHeaderCheck(b) != 1) return nullptr;
          cmr_Forward(PROCESS_CC, cmr06_FindCcEntity(cmr_TiValue(b[0])));
          return nullptr;
        }
        // These primitives pack PD and TI into one octet: 0x23 is PD 3, CC, with TI 2.
        const bool vl_Nibble = v_cm_OpType == MMCM_REL_IND || v_cm_OpType == MMCM_ERR_IND ||
                               v_cm_OpType == MMCM_SYNC_IND || v_cm_OpType == MMCM_EST_CNF ||
                               v_cm_OpType == MMCM_REEST_CNF;
        const u8 vl_Ti = vl_Nibble ? b[0] >> 4 : b[0];
        const u8 e = cmr06_FindCcEntity(vl_Ti);
        if (e != CM_NONE) {
          cmr_Forward(PROCESS_CC, e);
        } else if (v_cm_OpType == MMCM_EST_CNF) {
          cmr_RelReq(vl_Ti, CM_PD_CC);
        }
        return nullptr;
      }
      case CM_PD_SMS: {
        const u8 i = cmr06_17SMSInstActive();
        if (i != CM_NONE) cmr_Forward(PROCESS_SMS, i);
        return nullptr;
      }
      case CM_PD_SS: {
        const u8 i = cmr06_16SSInstActive();
        if (i != CM_NONE) cmr_Forward(PROCESS_SS, i);
        return nullptr;
      }
      default:
        return nullptr;
    }
  }
  if (vl_If == 0x16 || vl_If == 0x1D) {
    // 255 is excluded because it would match a free slot.
    const u8 e = act_msg_param_len > 0 && b[0] != CM_TI_NONE ? cmr06_FindCcEntity(b[0]) : CM_NONE;
    if (e != CM_NONE) cmr_Forward(PROCESS_CC, e);
    return nullptr;
  }
  if (vl_If == 0x17) {
    const u8 i = cmr06_16SSInstActive();
    if (i != CM_NONE) cmr_Forward(PROCESS_SS, i);
    return nullptr;
  }
  if (vl_If == 0x18) {
    const u8 i = cmr06_17SMSInstActive();
    if (i != CM_NONE) cmr_Forward(PROCESS_SMS, i);
    return nullptr;
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_INTERFACE);
  return nullptr;
}

MMA_HANDLER_CM(cmr01_12CapiSsFacilityReq) {
  Take(pp_Object);
  if (v_cm_ss_send_ti == CM_TI_NONE) {
    // Any value but 255 marks the sending side busy, so a second request is refused until it is
    // freed.
    v_cm_ss_send_ti = 1;
    cmr_Forward(PROCESS_SS, 0);
    return nullptr;
  }
  // The 13 octets after the cause are sent as zeros.
  u8 cnf[2 + 13] = {CAPI_CAUSE_LOCAL, CM_LOCAL_SS_BUSY};
  SendCapi(PROCESS_SPS, CAPI_SS_FACILITY_CNF, cnf, sizeof cnf);
  return nullptr;
}

MMA_HANDLER_CM(cmr01_13CapiSmsTransmitReq) {
  Take(pp_Object);
  if (v_cm_sms_send_ti == CM_TI_NONE) {
    // Consecutive transfers alternate between TI 0 and 1, and the first one, with no old TI, uses
    // 0.
    v_cm_sms_send_ti = v_cm_sms_send_old_ti == CM_TI_NONE ? 0 : static_cast<u8>(v_cm_sms_send_old_ti ^ 1);
    cmr_Forward(PROCESS_SMS, 0);
    return nullptr;
  }
  // Returns the first octet of the request, or 0 when it has no body.
  const u8 cnf[] = {act_msg_param_len > 0 ? cmr_Body()[0] : u8{0}, CAPI_CAUSE_LOCAL, CM_LOCAL_SMS_BUSY, 0};
  SendCapi(PROCESS_SPM, CAPI_SMS_TRANSMIT_CNF, cnf, sizeof cnf);
  return nullptr;
}

MMA_HANDLER_CM(cmr01_14CapiSmsMemAvailReq) {
  Take(pp_Object);
  // Shares the busy mark with cmr01_13CapiSmsTransmitReq, so either request blocks the other; the
  // TI here is always 0.
  if (v_cm_sms_send_ti == CM_TI_NONE) {
    v_cm_sms_send_ti = 0;
    cmr_Forward(PROCESS_SMS, 0);
    return nullptr;
  }
  const u8 cnf[] = {act_msg_param_len > 0 ? cmr_Body()[0] : u8{0}, CAPI_CAUSE_LOCAL, CM_LOCAL_SMS_BUSY};
  SendCapi(PROCESS_SPM, CAPI_SMS_MEMORY_AVAIL_CNF, cnf, sizeof cnf);
  return nullptr;
}

MMA_HANDLER_CM(cmr01_16MmCmCsConnectionRelInd) {
  Take(pp_Object);
  s_cmr_Sync_Ind_Param[1] = 255;
  return nullptr;
}

MMA_HANDLER_CM(cmr01_17LlmDataInd) {
  Take(pp_Object);
  if (act_msg_param_len < sizeof(t_llm_UnitDataInd) - 1) return nullptr;
  t_llm_UnitDataInd d;
  std::memcpy(&d, cmr_Body(), sizeof d - 1);
  if (d.p_FramePtr == nullptr) return nullptr;
  const u8* l3 = d.p_FramePtr + d.v_PDUOffset;
  // Tracks who owns the frame: once forwarded it belongs to the SMS side, otherwise it must be
  // released at the end.
  bool vl_Keep = false;
  if (d.v_L3PDULgth >= 1 && ((l3[0] >> 4) & 7) != 7) {
    const u8 vl_Ti = cmr_TiValue(l3[0]);
    // 255 marks a frame without a type and 254 a CP-DATA shorter than 5 octets; the tests for less
    // than 254 drop both.
    const u8 vl_Type = d.v_L3PDULgth < 2 ? 255 : (l3[1] == 1 && d.v_L3PDULgth < 5) ? 254 : l3[1];
    if ((l3[0] & 0x80) == 0) {
      if (vl_Type < 254) {
        // A different TI can take over the receive transaction only when sm03_14Test(26) allows
        // it.
        if (vl_Ti == v_cm_sms_rec_ti || v_cm_sms_rec_ti == CM_TI_NONE || sm03_14Test(26)) {
          v_cm_sms_rec_ti = vl_Ti;
          vl_Keep = true;
          cmr_Forward(PROCESS_SMS, 1);
        }
      }
    } else if (vl_Type < 254 && (vl_Ti == v_cm_sms_send_ti || vl_Ti == v_cm_sms_rec_ti)) {
      vl_Keep = true;
      // The send transaction is instance 0 and the receive transaction instance 1.
      cmr_Forward(PROCESS_SMS, vl_Ti == v_cm_sms_send_ti ? 0 : 1);
    }
  }
  if (!vl_Keep) dmm0_5ReleaseMemory(d.p_FramePtr);
  return nullptr;
}

MMA_HANDLER_CM(cmr01_20OtherwiseEvent) {
  Take(pp_Object);
  // Operations without a handler of their own end here and are passed to the common exception
  // service.
  cmr10_12Exception(v_cm_OpType);
  return nullptr;
}
