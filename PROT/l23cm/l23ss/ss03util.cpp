// The SS entity's data and services: its context, the messages to MM,
// the REGISTER it keeps, the received message's recognition, the response
// timer and the CAPI messages to the SS supervisor.
#include <cstring>

#include "din3gd.h"
#include "rtke.h"
#include "ss0int.h"

T_sse_ld v_ss_based_data[SS_NB_INSTANCES];
// ss_Take moves this to the context of the instance being served; until then it is instance 0.
T_sse_ld* p_ss_local_data_address = &v_ss_based_data[0];

namespace {

enum : u32 { GD_CREATE = 0x0A030101, GD_MM_CODE = 0x0A030201 };
enum : u8 {
  PD_SS = 11, IEI_CAUSE = 0x08, IEI_FACILITY = 0x1C, IEI_VERSION = 0x7F, SLOT_CAUSE = 0, SLOT_FACILITY = 1,
  CAUSE_NORMAL = 16, CAUSE_FACILITY_REJECTED = 29, CAUSE_INVALID_TI = 81, CAUSE_TYPE_UNKNOWN = 97,
  CAUSE_INTERWORKING = 127, EST_NORMAL = 0, REL_NORMAL = 5, CAPI_SS_ABSENT = 13,
};
// The longest message built is a RELEASE COMPLETE with cause and facility: 2 + 4 + 2 + 255 = 263
// octets, which fits the 266 here.
constexpr u16 MSG_MAX = 3 + 255 + 8;

// This flag and the cause below describe the last message read by ss03_05GetSsMsg and hold until
// its next call.
bool gv_ss_HasFacility;
u8 gv_ss_Cause = 255;

const u8* Body() { return reinterpret_cast<const u8*>(act_msg_addr + 1); }

// A null body is allowed with length 0, as ss_CompleteInd uses it. For MM, out_msg_ptr only notes
// the message; nothing here releases it through that pointer.
void SendTo(u8 vp_Process, t_OperationType vp_Op, const u8* pp_Body, u16 vp_Length) {
  t_MsgHeader* m = cmr07_01AllocMsgBuffer(vp_Length);
  if (vp_Length > 0) std::memcpy(m + 1, pp_Body, vp_Length);
  m->s_Receiver = rtk_MakeIdentity(0, vp_Process);
  m->v_OperationType = vp_Op;
  if (vp_Process == PROCESS_MM) SSE.out_msg_ptr = m;
  cmr07_04PutMsgBuf(m);
}

// The Cause IE 08 02 E0 cause|0x80.
u16 PutCause(u8* pp_Out, u8 vp_Cause) {
  pp_Out[0] = IEI_CAUSE;
  pp_Out[1] = 2;
  pp_Out[2] = 0xE0;
  // The top bit marks the last octet of the value: cause 16 goes out as 0x90, cause 81 as 0xD1.
  pp_Out[3] = static_cast<u8>(0x80 | vp_Cause);
  return 4;
}

// The component built, as facility IE (with IEI) or as LV.
u16 PutFacility(u8* pp_Out, bool vp_WithIei) {
  u16 n = 0;
  if (vp_WithIei) pp_Out[n++] = IEI_FACILITY;
  pp_Out[n++] = v_cm_facility_length;
  std::memcpy(pp_Out + n, cmr08_FacilityComponent(), v_cm_facility_length);
  return static_cast<u16>(n + v_cm_facility_length);
}

// The Cause value of the decoded message's Cause IE, 255 without one.
u8 CauseOf(const u8* pp_Msg, u8 vp_Length) {
  if (!guf2_6IEPosition(SLOT_CAUSE)) return 255;
  // guf2_6IEPosition leaves the position of the IE it found here, so this must follow that call.
  const u16 at = sdl_base_offset;
  if (at + 3u >= vp_Length) return 255;
  const u8 vl_Len = pp_Msg[at + 1];
  // A clear top bit in the first value octet means one more octet precedes the cause. In 08 02 E0
  // 90 the bit is set, so 0x90 is read and gives 16. The check below keeps the index inside both
  // the IE and the message.
  const u16 vl_Value = (pp_Msg[at + 2] & 0x80) != 0 ? at + 3 : at + 4;
  if (vl_Value >= at + 2u + vl_Len || vl_Value >= vp_Length) return 255;
  return pp_Msg[vl_Value] & 0x7F;
}

}  // namespace

// Selects context and TI for the received object. The builders, the timer functions and the
// deallocation below work on what is set here, so it has to run before them. An instance out of
// range is served as instance 0.
void ss_Take(t_RtkObject* pp_Object) {
  cmr07_08UpdateProcessInfo(pp_Object, PROCESS_SS);
  if (act_instance >= SS_NB_INSTANCES) act_instance = 0;
  p_ss_local_data_address = &v_ss_based_data[act_instance];
  v_cm_act_ti = act_instance == 0 ? v_cm_ss_send_ti : v_cm_ss_rec_ti;
}

void ss03_1InitTask() {
  std::memset(v_ss_based_data, 0, sizeof v_ss_based_data);
  // 0 can be a real invoke id, so the cleared memory does not yet say "none".
  for (T_sse_ld& d : v_ss_based_data) d.network_invoke_id = 255;
  for (u8 i = 0; i < SS_NB_INSTANCES; ++i) {
    u8 vl_Instance = 0;
    if (Rtk05_3CreateProcessInstance(PROCESS_SS, &vl_Instance) != RTK_OK) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_CREATE);
      return;
    }
  }
}

// Sends one message to MM. EST and REL requests carry just two octets, TI with protocol
// discriminator and a reason: TI 1 gives 0x1B. For MMCM_DATA_REQ the code picks the kept REGISTER,
// a RELEASE COMPLETE with its cause or component, or a FACILITY with the result.
void ss03_02BldMmssMsg(t_OperationType vp_Op, u8 vp_Code) {
  u8 b[MSG_MAX];
  u16 n = 0;
  if (vp_Op == MMCM_EST_REQ || vp_Op == MMCM_REL_REQ) {
    b[0] = static_cast<u8>(v_cm_act_ti << 4 | PD_SS);
    b[1] = vp_Op == MMCM_EST_REQ ? EST_NORMAL : REL_NORMAL;
    SendTo(PROCESS_MM, vp_Op, b, 2);
    return;
  }
  if (vp_Op != MMCM_DATA_REQ) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_MM_CODE);
    return;
  }
  if (vp_Code == SS_CODE_REGISTER) {
    if (SSE.saved_msg_ptr == nullptr) return;
    SSE.saved_msg_ptr->s_Receiver = rtk_MakeIdentity(0, PROCESS_MM);
    SSE.saved_msg_ptr->v_OperationType = MMCM_DATA_REQ;
    SSE.out_msg_ptr = SSE.saved_msg_ptr;
    // The message now belongs to the send path; left set, the pointer would make
    // ss03_06DeallocSSEntity release it a second time.
    SSE.saved_msg_ptr = nullptr;
    cmr07_04PutMsgBuf(SSE.out_msg_ptr);
    return;
  }
  const bool vl_Received = vp_Code == SS_CODE_TI_UNKNOWN || vp_Code == SS_CODE_TYPE_UNKNOWN ||
                           vp_Code == CM_FAC_SECOND_USSD;
  // These answers go to the transaction the message named, which need not be the current one.
  // Flipping the TI flag turns the sender's view into ours: a received 0x9B is answered with 0x1B.
  // An empty message falls back to the current TI.
  const u8 vl_Ti = vl_Received && act_msg_param_len > 0 ? static_cast<u8>(((Body()[0] >> 4) ^ 8) & 0x0F) : v_cm_act_ti;
  b[n++] = static_cast<u8>(vl_Ti << 4 | PD_SS);
  b[n++] = CM_SS_RELEASE_COMPLETE;
  switch (vp_Code) {
    case SS_CODE_TI_UNKNOWN: n = static_cast<u16>(n + PutCause(b + n, CAUSE_INVALID_TI)); break;
    case SS_CODE_TYPE_UNKNOWN: n = static_cast<u16>(n + PutCause(b + n, CAUSE_TYPE_UNKNOWN)); break;
    case SS_CODE_CLEAR: case GUF_FAC_ACCEPTED: case GUF_FAC_ERROR_LISTED: case CM_FAC_FORWARD_CHECK:
      n = static_cast<u16>(n + PutCause(b + n, CAUSE_NORMAL));
      break;
    case SS_CODE_NO_RESPONSE: n = static_cast<u16>(n + PutCause(b + n, CAUSE_INTERWORKING)); break;
    case CM_FAC_SECOND_USSD:
      if (!cmr08_19FillFacEnd(vp_Code)) return;
      n = static_cast<u16>(n + PutFacility(b + n, true));
      break;
    case GUF_FAC_RESULT_UNLISTED: case GUF_FAC_ERROR_UNLISTED: case CM_FAC_REJECT_COMPONENT:
    case GUF_FAC_INVOKE_UNLISTED: case GUF_FAC_MALFORMED: case CM_FAC_RETURN_ERROR: case CM_FAC_FOREIGN_RESULT:
    case CM_FAC_FOREIGN_ERROR:
      n = static_cast<u16>(n + PutCause(b + n, CAUSE_FACILITY_REJECTED));
      // The component is optional here: if it cannot be built, the RELEASE COMPLETE still goes out
      // with the cause alone.
      if (cmr08_19FillFacEnd(vp_Code)) n = static_cast<u16>(n + PutFacility(b + n, true));
      break;
    case SS_CODE_RESULT:
      if (!cmr08_18FillFacRsp()) return;
      // Replaces the RELEASE COMPLETE type written above; in a FACILITY message the component
      // follows as length and value, without IEI.
      b[1] = CM_SS_FACILITY;
      n = static_cast<u16>(n + PutFacility(b + n, false));
      break;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_MM_CODE);
      return;
  }
  SendTo(PROCESS_MM, MMCM_DATA_REQ, b, n);
}

// Builds the REGISTER and keeps it for ss03_02BldMmssMsg to send later. On false nothing has
// changed and an earlier kept message stays; on success that one is released first.
bool ss03_04FormatMmssData() {
  if (!cmr08_17FillFacGsm()) return false;
  u8 b[MSG_MAX];
  u16 n = 0;
  b[n++] = static_cast<u8>(v_cm_act_ti << 4 | PD_SS);
  b[n++] = CM_SS_REGISTER;
  n = static_cast<u16>(n + PutFacility(b + n, true));
  if (v_uaf_ss_operation_id != CM_OP_USSD_DATA) {
    b[n++] = IEI_VERSION;
    b[n++] = 1;
    b[n++] = 0;
  }
  if (SSE.saved_msg_ptr != nullptr) RtkReleaseMemory(SSE.saved_msg_ptr);
  SSE.saved_msg_ptr = cmr07_01AllocMsgBuffer(n);
  std::memcpy(SSE.saved_msg_ptr + 1, b, n);
  return true;
}

// Decodes the received message and returns its kind. The results are reset first, so a message too
// short to hold a type octet leaves no facility and no cause behind.
u8 ss03_05GetSsMsg() {
  gv_ss_HasFacility = false;
  gv_ss_Cause = 255;
  if (act_msg_param_len < 2) return SS_MSG_SHORT;
  u8* m = reinterpret_cast<u8*>(act_msg_addr + 1);
  // The two top bits are not part of the type: 0x7B and 0x3B count as the same message.
  const u8 vl_Type = m[1] & 0x3F;
  u8 n = act_msg_param_len;
  guf2_30DecodeL3Msg(m, &n);
  cmr08_FacRestart();
  gv_ss_HasFacility =
      cmr08_05CheckFac(m, n, SLOT_FACILITY, vl_Type == CM_SS_REGISTER ? GUF_FAC_MODE_SS_REGISTER : GUF_FAC_MODE_SS);
  // Needs the IE positions found by the decoding above, and the length it may have adjusted.
  gv_ss_Cause = CauseOf(m, n);
  switch (vl_Type) {
    case CM_SS_RELEASE_COMPLETE: return SS_MSG_RELEASE_COMPLETE;
    case CM_SS_FACILITY: return SS_MSG_FACILITY;
    case CM_SS_REGISTER: return SS_MSG_REGISTER;
    default: return SS_MSG_OTHER;
  }
}

bool ss_HasFacility() { return gv_ss_HasFacility; }
u8 ss_CauseValue() { return gv_ss_Cause; }

// Returns the current instance to its unused state: timer stopped, TI given back, kept REGISTER
// released. It sends nothing to MM; ss01_04DeallocEntity does that as well.
void ss03_06DeallocSSEntity() {
  ss_StopResponseTimer();
  if (act_instance == 1) {
    v_cm_ss_rec_ti = CM_TI_NONE;
  } else {
    v_cm_ss_send_ti = CM_TI_NONE;
  }
  if (SSE.saved_msg_ptr != nullptr) RtkReleaseMemory(SSE.saved_msg_ptr);
  SSE.saved_msg_ptr = nullptr;
  SSE.network_invoke_id = 255;
}

void ss01_04DeallocEntity() {
  ss03_02BldMmssMsg(MMCM_REL_REQ, 0);
  ss03_06DeallocSSEntity();
}

void ss_StartResponseTimer() {
  const u8 op = v_uaf_ss_operation_id;
  // The three operations listed wait 60 s for the answer, all others 30 s.
  const bool vl_Ussd = op == CM_OP_USSD_REQUEST || op == 60 || op == 61;
  cmr07_06StartTimer(CM_SEC, vl_Ussd ? SS_USSD_RESPONSE_S : SS_RESPONSE_S, SS_RESPONSE_TIMER);
  SSE.sse_response_timer_flag = 1;
}

void ss_StopResponseTimer() {
  // The flag makes a stop without a running timer harmless, so deallocation can call this
  // unconditionally.
  if (!SSE.sse_response_timer_flag) return;
  cmr07_07StopTimer(SS_RESPONSE_TIMER);
  SSE.sse_response_timer_flag = 0;
}

void ss_CnfCause(u8 vp_Selector, u8 vp_Value) {
  // The octets after selector and value are zero; the body is 15 octets long.
  u8 b[2 + CAPI_SS_ABSENT] = {vp_Selector, vp_Value};
  SendTo(PROCESS_SPS, CAPI_SS_FACILITY_CNF, b, sizeof b);
}

// Confirms with the formatted component followed by the raw parameters.
void ss_CnfComponent() {
  u8 b[CM_FORMATBUF_SIZE + CM_FACILITYBUF_SIZE];
  u16 n = v_cm_facility_length;
  std::memcpy(b, a_cm_formatbuf, n);
  // The raw part has three octets in front of the parameters: 5 parameter octets mean 8 copied.
  // Without parameters, or if they exceed the buffer, two zero octets stand in their place.
  const u16 vl_Raw = v_cm_facility_params_length != 0 ? static_cast<u16>(3 + v_cm_facility_params_length) : 0;
  if (vl_Raw != 0 && vl_Raw <= CM_FACILITYBUF_SIZE) {
    std::memcpy(b + n, a_cm_facilitybuf, vl_Raw);
    n = static_cast<u16>(n + vl_Raw);
  } else {
    b[n++] = 0;
    b[n++] = 0;
  }
  SendTo(PROCESS_SPS, CAPI_SS_FACILITY_CNF, b, n);
}

void ss_FacilityInd() {
  // Kept so that the later answer can be matched to this invoke; deallocation sets it back to 255.
  SSE.network_invoke_id = v_uaf_network_invoke_id;
  SendTo(PROCESS_SPS, CAPI_SS_FACILITY_IND, a_cm_formatbuf, v_cm_facility_length);
}

void ss_CompleteInd() { SendTo(PROCESS_SPS, CAPI_SS_FACILITY_COMPLETE_IND, nullptr, 0); }

// Maps the third octet of MM's message to the cause reported locally: 4 gives 0x23, an unlisted
// value 0x20. A message without that octet counts as 0 and gives 0x2D.
u8 ss_MmLocalCause() {
  const u8 c = act_msg_param_len > 2 ? Body()[2] : 0;
  switch (c) {
    case 0: case 14: case 15: case 17: return 0x2D;
    case 1: return 0x21;
    case 3: return 0x22;
    case 4: return 0x23;
    case 6: return 0x24;
    case 13: return 0x25;
    case 16: return 0x27;
    default: return 0x20;
  }
}
