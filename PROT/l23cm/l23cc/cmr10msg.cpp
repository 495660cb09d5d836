// CC messages that the mobile sends, with their Cause, call state and
// auxiliary states IEs, handed to MM as MMCM_DATA_REQ; the MM-CM requests;
// the return code and cause of the message being handled; the internal
// DTMF events between CC instances.
#include <cstring>

#include "cc0int.h"
#include "din3gd.h"
#include "dsm.h"
#include "rtke.h"

// Assembles an outgoing message in a bounded local buffer, then copies it into a kernel buffer of
// the exact size for MM. SETUP takes another path: it was built earlier, and the kept message is
// readdressed and forwarded. Callers must first point act_instance and p_cc_LocalDataAddress at
// the call. They must also store the cause and its diagnostics before asking for a message that
// carries them, because the cause writer reads shared variables and empties the diagnostic
// counter.
u8 v_cm_return_code, v_cm_msg_header_msg_type;

namespace {

enum : u8 { CM_MAX_MSG = 251 };
enum : u32 { GD_TOO_LONG = 0x090A1401 };

u8 Ti() { return a_cm_process_trans_id[act_instance]; }

// Bounded writer: an octet beyond the 251st is dropped and clears ok for good, so builders need no
// length checks and ToMm alone decides whether the message goes out.
struct Msg {
  u8 b[CM_MAX_MSG];
  u16 n = 0;
  bool ok = true;
  void Put(u8 v) {
    if (n < CM_MAX_MSG) {
      b[n++] = v;
    } else {
      ok = false;
    }
  }
  void Octets(const u8* d, u16 k) {
    for (u16 i = 0; i < k; ++i) Put(d[i]);
  }
};

// The length covers the two fixed octets plus the diagnostics. Cause 16 without diagnostics gives
// 02 E0 90, preceded by 08 where the IE is optional in the message.
void CreateIeCause(Msg& m, bool vp_WithIei) {
  if (vp_WithIei) m.Put(0x08);
  m.Put(static_cast<u8>(2 + v_cm_act_diag_counter));
  m.Put(0xE0);
  m.Put(static_cast<u8>(0x80 | v_cm_cause_oct4_cause_value));
  m.Octets(a_cm_cause_oct5_diag, v_cm_act_diag_counter);
  // Diagnostics belong to one cause; left counted, they would be appended to the next Cause IE.
  v_cm_act_diag_counter = 0;
}

// Octet 0 holds the length, so at most CC_SAVED_BEARER_SIZE - 1 octets can follow; the clamp keeps
// the copy inside the array. The identifier is left to the caller.
void SavedBearer(Msg& m) {
  const u8* s = p_cc_LocalDataAddress->cm_saved_bearer_capab_ie;
  const u8 n = s[0] < CC_SAVED_BEARER_SIZE ? s[0] : u8{CC_SAVED_BEARER_SIZE - 1};
  m.Put(n);
  m.Octets(s + 1, n);
}

void Facility(Msg& m, bool vp_WithIei, bool vp_Version) {
  if (vp_WithIei) m.Put(0x1C);
  m.Put(v_cm_facility_length);
  m.Octets(cmr08_FacilityComponent(), v_cm_facility_length);
  if (vp_Version) {
    m.Put(0x7F);
    m.Put(0x01);
    m.Put(0x00);
  }
}

// The bearer list of CAPI_CALL_SETUP_RSP as IEs; the last one is saved.
bool RspBearers(Msg& m) {
  const u8* p = guf3_3CapiGetParameter(3, &s_cm_capi_dcd_table);
  // The shortest usable list is a count, a length and one bearer octet. Returning false lets CALL
  // CONFIRMED fall back to the saved bearer.
  if (p == nullptr || p[0] == CAPI_VAR_ABSENT || p[0] == CAPI_VAR_LONG || p[0] < 3) return false;
  const u8 vl_Len = p[0];
  const u8* l = p + 1;
  const u8 vl_Count = l[0] == 2 ? 2 : 1;
  u16 at = 1;
  if (vl_Count == 2) {
    m.Put(static_cast<u8>(0xD0 | (l[1] & 0x0F)));
    at = 2;
  }
  // Stops before a bearer that would run past the parameter. For {2, 1, 1, A0, 1, A2} the length
  // is 6: the bearers at 2 and 4 end at 4 and 6, so both pass.
  for (u8 k = 0; k < vl_Count && at < vl_Len && at + 1u + l[at] <= vl_Len; ++k) {
    m.Put(0x04);
    m.Octets(l + at, static_cast<u16>(l[at] + 1));
    if (l[at] + 1u <= CC_SAVED_BEARER_SIZE)
      std::memcpy(p_cc_LocalDataAddress->cm_saved_bearer_capab_ie, l + at, l[at] + 1u);
    at = static_cast<u16>(at + 1 + l[at]);
  }
  return true;
}

// A message that would not fit is not sent: General Defense level 2.
void ToMm(const Msg& rp_Msg) {
  if (!rp_Msg.ok) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TOO_LONG);
    return;
  }
  const u8* pp_Body = rp_Msg.b;
  const u16 vp_N = rp_Msg.n;
  t_MsgHeader* m = cmr07_01AllocMsgBuffer(vp_N);
  std::memcpy(m + 1, pp_Body, vp_N);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MM);
  m->v_OperationType = MMCM_DATA_REQ;
  cmr07_04PutMsgBuf(m);
}

}  // namespace

void cmr10_10CreateEntireMsg(u8 vp_Type) {
  T_cm_based_data* d = p_cc_LocalDataAddress;
  const u8 i = act_instance;
  if (vp_Type == CC_SETUP) {
    t_MsgHeader* k = d->kept_setup_ptr;
    if (k == nullptr) return;
    // Cleared before the hand-over, so a second request for SETUP finds null and sends nothing.
    d->kept_setup_ptr = nullptr;
    k->s_Receiver = rtk_MakeIdentity(0, PROCESS_MM);
    k->v_OperationType = MMCM_DATA_REQ;
    cmr07_04PutMsgBuf(k);
    return;
  }
  Msg m;
  m.Put(static_cast<u8>(Ti() << 4 | CM_PD_CC));
  // CC_RELEASE_COMPLETE_ROUTER is an internal value: the same type octet goes on air, but its case
  // leaves cm_clearing_msg_nr alone.
  m.Put(vp_Type == CC_RELEASE_COMPLETE_ROUTER ? u8{CC_RELEASE_COMPLETE} : vp_Type);
  switch (vp_Type) {
    case CC_CONNECT: {
      const u8* p = guf3_3CapiGetParameter(1, &s_cm_capi_dcd_table);
      if (v_cm_OpType == CAPI_CALL_CONNECT_RSP && p != nullptr && p[0] != 0 && p[0] != CAPI_VAR_LONG) {
        m.Put(0x4D);
        m.Octets(p, static_cast<u16>(p[0] + 1));
      }
      break;
    }
    case CC_CALL_CONFIRMED:
      // RspBearers both writes the bearers and saves the last one, so the DSP configuration below
      // must come after it to see the bearer just chosen.
      if (!(v_cm_OpType == CAPI_CALL_SETUP_RSP && RspBearers(m)) && (d->v_Flags & CM_SAVED_BEARER) &&
          d->cm_saved_bearer_capab_ie[0] > 0) {
        m.Put(0x04);
        SavedBearer(m);
      }
      if (s_cm_inst_list.bearer_type[i] == 1) dsm1_21ConfigureDsp(d->cm_saved_bearer_capab_ie);
      if (s_cm_inst_list.act > 1) {
        cmr10_07SetCause(CC_CAUSE_USER_BUSY);
        CreateIeCause(m, true);
      }
      break;
    case CC_MODIFY_REJECT:
      SavedBearer(m);
      CreateIeCause(m, false);
      break;
    case CC_HOLD:
      cmr10_13SetHoldAuxState(1);
      cc24_28TimerStart(CC_HOLD_TIMER, CCE_HOLD_ACTION);
      break;
    case CC_RETRIEVE:
      cmr10_13SetHoldAuxState(3);
      cc24_28TimerStart(CC_RETRIEVE_TIMER, CCE_RETRIEVE_ACTION);
      break;
    case CC_MODIFY_COMPLETE: SavedBearer(m); break;
    case CC_DISCONNECT:
      CreateIeCause(m, false);
      ++d->cm_clearing_msg_nr;
      // The deflection component goes along only when it fits the message.
      if (v_cm_OpType == CAPI_CALL_DISCONNECT_REQ && v_cm_facility_length > 0 &&
          m.n + 2u + v_cm_facility_length + 3u <= CM_MAX_MSG)
        Facility(m, true, true);
      break;
    case CC_RELEASE_COMPLETE:
    case CC_RELEASE:
      CreateIeCause(m, true);
      ++d->cm_clearing_msg_nr;
      break;
    case CC_RELEASE_COMPLETE_ROUTER: CreateIeCause(m, true); break;
    case CC_START_DTMF:
      m.Put(0x2C);
      m.Put(v_cm_dtmf_digit);
      break;
    case CC_FACILITY: {
      bool ok;
      if (v_cm_OpType == CAPI_CALL_INFO_REQ) {
        ok = v_cm_facility_length > 0;
        if (ok) cmr08_MptyRequest(v_uaf_ss_operation_id);
      } else if (v_uaf_ss_result == GUF_FAC_INVOKE_LISTED) {
        ok = cmr08_18FillFacRsp();
      } else {
        ok = cmr08_19FillFacEnd(v_uaf_ss_result);
      }
      // Without a component there is nothing to carry, so the half-built message is dropped.
      if (!ok) return;
      Facility(m, false, v_cm_OpType == CAPI_CALL_INFO_REQ);
      break;
    }
    case CC_STATUS: {
      CreateIeCause(m, false);
      // The call state fills the low bits: state 10 gives 0xCA.
      m.Put(static_cast<u8>(0xC0 | act_state));
      const u8 h = s_cm_inst_list.hold_aux_state[i], mp = s_cm_inst_list.mpty_aux_state[i];
      if (h != 0 || mp != 0) {
        m.Put(0x24);
        m.Put(0x01);
        // Hold state in bits 3-4, multiparty state in bits 1-2: 2 and 2 give 0x80 | 8 | 2 = 0x8A.
        m.Put(static_cast<u8>(0x80 | h << 2 | mp));
      }
      break;
    }
    default: break;  // ALERTING, CONNECT ACKNOWLEDGE, STOP DTMF
  }
  ToMm(m);
}

// Bit 8 is stripped here because the IE writer sets it itself.
void cmr10_07SetCause(u8 vp_Cause) { v_cm_cause_oct4_cause_value = static_cast<u8>(vp_Cause & 0x7F); }

void cmr10_01CreDiagnosticField(u8 vp_Octet) {
  if (v_cm_act_diag_counter < CM_DIAG_MAX) a_cm_cause_oct5_diag[v_cm_act_diag_counter++] = vp_Octet;
}

void cmr10_05ResetReturnCode() { v_cm_return_code = CC_RC_NONE; }

void cmr10_06SetReturnCode(u8 vp_Code) {
  v_cm_return_code = vp_Code;
  if (vp_Code == CC_RC_CORRECT) v_cm_act_diag_counter = 0;
}

u8 cmr10_02MsgType() {
  if (act_msg_param_len < 2) {
    v_cm_msg_header_msg_type = 255;
  } else {
    const u8* b = reinterpret_cast<const u8*>(act_msg_addr + 1);
    // The mask drops the two top bits, so 0x45 reads as type 0x05. Real types therefore stay below
    // 64 and cannot collide with the markers 254 and 255.
    v_cm_msg_header_msg_type = (b[0] & 0x0F) == CM_PD_SMS && b[1] == 1 && act_msg_param_len < 5 ? u8{254}
                                                                                                  : static_cast<u8>(b[1] & 0x3F);
  }
  return v_cm_msg_header_msg_type;
}

void cmr10_13SetHoldAuxState(u8 vp_State) { s_cm_inst_list.hold_aux_state[act_instance] = vp_State; }

void cmr10_14SendMsgToInstanceCCE(u8 vp_Instance, t_OperationType vp_Op) {
  t_MsgHeader* m = cmr07_01AllocMsgBuffer(0);
  m->s_Receiver = rtk_MakeIdentity(vp_Instance, PROCESS_CC);
  m->v_OperationType = vp_Op;
  const u8 vl_Self = act_instance;
  // act_instance names the target only while the message is put; without the restore the caller
  // would carry on with the wrong call.
  act_instance = vp_Instance;
  cmr07_04PutMsgBuf(m);
  act_instance = vl_Self;
}

void cmr10_15SendMsgToAllActiveInstanceCCE(t_OperationType vp_Op) {
  for (u8 k = 0; k < CC_NB_INSTANCES; ++k) {
    if (k == act_instance || a_cm_process_trans_id[k] == CM_TI_NONE) continue;
    // Selects the other allocated calls that are held, in a multiparty call or changing either
    // state; a plain call gets nothing.
    if (s_cm_inst_list.hold_aux_state[k] != 0 || s_cm_inst_list.mpty_aux_state[k] != 0)
      cmr10_14SendMsgToInstanceCCE(k, vp_Op);
  }
}

bool cmr10_20IsDTMFRunning() { return v_cmr_dtmf_state != 0; }

void cc_SendPrim(t_OperationType vp_Op) {
  const T_cm_based_data* d = p_cc_LocalDataAddress;
  u8 b1 = 0;
  if (vp_Op == MMCM_EST_REQ) {
    const u8 o3 = d->cm_saved_bearer_capab_ie[0] >= 1 ? d->cm_saved_bearer_capab_ie[1] : u8{0};
    const u8 vl_Itc = o3 & 7;
    // Capabilities 0 and 6 keep 0. Otherwise the radio channel bits decide: 0xA2 has 1 there and
    // gives 1, 0xC2 has 2 and gives 3.
    if (vl_Itc != 0 && vl_Itc != 6) b1 = ((o3 >> 5) & 3) == 2 ? 3 : 1;
  }
  t_MsgHeader* m = cmr07_01AllocMsgBuffer(2);
  u8* b = reinterpret_cast<u8*>(m + 1);
  b[0] = static_cast<u8>(Ti() << 4 | CM_PD_CC);
  b[1] = b1;
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MM);
  m->v_OperationType = vp_Op;
  cmr07_04PutMsgBuf(m);
}
