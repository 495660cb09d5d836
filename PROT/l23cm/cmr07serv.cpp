// The CM router's data and the services that CMR, CC, SS and SMS share:
// the per-message context, message allocation and sending, and timers.
#include <cstring>

#include "cmr.h"
#include "din3gd.h"
#include "rtke.h"

// Keeps the data shared by the CM processes and the services that work on it.
// cmr07_08UpdateProcessInfo loads the context of one received object; sending and timers then take
// their identity from act_instance and act_pcode, so it has to run before them. A new message goes
// from cmr07_01AllocMsgBuffer through the caller, who fills body, receiver and operation, to
// cmr07_04PutMsgBuf.
u8 a_cm_process_trans_id[CM_NB_CC];
T_inst_list s_cm_inst_list;
u8 v_cm_ss_send_ti, v_cm_ss_rec_ti, v_cm_sms_send_ti, v_cm_sms_send_old_ti, v_cm_sms_rec_ti, v_cm_act_ti,
    v_cm_sms_rec_ref_id;
u8 v_cm_info_mask_1_clr, v_cm_info_mask_2_clr, v_cm_cip_mask_1_clr;
u8 s_cmr_Sync_Ind_Param[3];
u32 v_cmr_dtmf_state;
u8 v_cmr_cce_active_state, v_cmr_cce_dtmf_preempted_state;

t_MsgHeader* act_msg_addr;
u8 act_msg_param_len;
t_OperationType v_cm_OpType, act_event;
u8 v_cm_Pd, act_pcode, v_cmr_TransInstance, act_instance;
u8 v_cm_entity_counter;

namespace {
// The message a timer expiry is handled as.
t_MsgHeader r_DummyMessage = {sizeof(t_MsgHeader), 0, 0, 0};
enum : u32 { GD_CREATE = 0x08060001, GD_TIMER_UNIT = 0x08070601, GD_EXCEPTION = 0x080A0C00 };
}  // namespace

void cmr_init_local_data() {
  // Zero is a valid TI, so free entries need CM_TI_NONE rather than cleared memory.
  std::memset(a_cm_process_trans_id, CM_TI_NONE, sizeof a_cm_process_trans_id);
  s_cm_inst_list = {};
  v_cm_ss_send_ti = v_cm_ss_rec_ti = CM_TI_NONE;
  v_cm_sms_send_ti = v_cm_sms_send_old_ti = v_cm_sms_rec_ti = CM_TI_NONE;
  v_cm_act_ti = v_cm_sms_rec_ref_id = CM_TI_NONE;
  v_cm_info_mask_1_clr = 0x38;
  v_cm_info_mask_2_clr = 0xE1;
  v_cm_cip_mask_1_clr = 0;
  std::memset(s_cmr_Sync_Ind_Param, 255, sizeof s_cmr_Sync_Ind_Param);
  v_cmr_dtmf_state = 0;
  v_cmr_cce_active_state = v_cmr_cce_dtmf_preempted_state = 0;
  v_cm_entity_counter = 0;
}

void cmr_InitTask() {
  cmr_init_local_data();
  u8 vl_Instance = 0;
  if (Rtk05_3CreateProcessInstance(PROCESS_CMR, &vl_Instance) != RTK_OK)
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_CREATE);
}

void cmr07_08UpdateProcessInfo(t_RtkObject* pp_Object, u8 vp_Process) {
  act_pcode = vp_Process;
  // Timers and null objects bring no message; the dummy header keeps act_msg_addr from still
  // pointing at the previous one.
  act_msg_addr = &r_DummyMessage;
  v_cm_Pd = 255;
  act_msg_param_len = 0;
  v_cm_OpType = act_event = 0;
  v_cmr_TransInstance = 0;
  if (pp_Object != nullptr && pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
    act_msg_addr = m;
    act_msg_param_len = static_cast<u8>(m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0);
    v_cm_OpType = act_event = m->v_OperationType;
    v_cmr_TransInstance = rtk_IdentityInstance(m->s_Transmitter);
    act_instance = rtk_IdentityInstance(m->s_Receiver);
    if (act_msg_param_len > 0) v_cm_Pd = reinterpret_cast<u8*>(m + 1)[0] & 0x0F;
  } else if (pp_Object != nullptr && pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) {
    // The timer identity carries the operation in its low 16 bits and the instance in its top 8,
    // so an expiry brings back the instance that started it.
    v_cm_OpType = act_event = static_cast<t_OperationType>(pp_Object->u_ReceivedObj.v_TimerID & 0xFFFF);
    act_instance = static_cast<u8>(pp_Object->u_ReceivedObj.v_TimerID >> 24);
  }
  guf2_15ResetTheIETable();
}

t_MsgHeader* cmr07_01AllocMsgBuffer(u16 vp_BodyLength) {
  const u16 n = static_cast<u16>(sizeof(t_MsgHeader) + vp_BodyLength);
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(n));
  std::memset(m, 0, n);
  // Holds the body length only until cmr07_04PutMsgBuf adds the header, so a message must pass
  // through that function exactly once.
  m->v_Length = vp_BodyLength;
  return m;
}

void cmr07_04PutMsgBuf(t_MsgHeader* pp_Msg) {
  pp_Msg->v_Length = static_cast<u16>(pp_Msg->v_Length + sizeof(t_MsgHeader));
  pp_Msg->s_Transmitter = rtk_MakeIdentity(act_instance, act_pcode);
  Rtk05_10SendFilledMsgToProcess(pp_Msg);
}

// Sends a copy and leaves the received message as it is; its v_Length already counts the header,
// so cmr07_04PutMsgBuf is bypassed.
void cmr07_05PutReceivedMsg(u8 vp_Process, u8 vp_Instance) {
  const t_MsgHeader* src = act_msg_addr;
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(src->v_Length));
  std::memcpy(m, src, src->v_Length);
  m->s_Transmitter = rtk_MakeIdentity(act_instance, act_pcode);
  m->s_Receiver = rtk_MakeIdentity(vp_Instance, vp_Process);
  Rtk05_10SendFilledMsgToProcess(m);
}

void cmr10_04PrmP0(u8 vp_Process) {
  if (v_cm_entity_counter & 0x80) {
    // The low bits name the last instance, not a count, hence the inclusive bound: 0x81 makes two
    // copies.
    for (u8 i = 0; i <= (v_cm_entity_counter & 0x7F); ++i) cmr07_05PutReceivedMsg(vp_Process, i);
  } else {
    cmr07_05PutReceivedMsg(vp_Process, v_cm_entity_counter);
  }
}

void cmr07_06StartTimer(u8 vp_Unit, u32 vp_Value, t_OperationType vp_Op) {
  u32 vl_Ticks;
  switch (vp_Unit) {
    case CM_CLOCK_TICKS: vl_Ticks = vp_Value; break;
    // Microseconds divided by the 4615 of a GSM frame, halved, plus one: 1000 ms gives 216 frames,
    // then 109 ticks. The product is 32 bits wide, so vp_Value may be at most 4294967.
    case CM_MILLISEC: vl_Ticks = (vp_Value * 1000 / 4615) / 2 + 1; break;
    // Widened to 64 bits because the product would overflow 32 bits from 4295 s on; 10 s gives
    // 1084 ticks.
    case CM_SEC: vl_Ticks = static_cast<u32>((static_cast<u64>(vp_Value) * 1000000 / 4615) / 2 + 1); break;
    case CM_MIN: vl_Ticks = (vp_Value * 12960) / 2 + 1; break;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_TIMER_UNIT); return;
  }
  RtkStartTimer(rtk_TimerIdentity(act_instance, act_pcode, vp_Op), Rtk06_3DetermineTaskNumber(act_pcode), vl_Ticks,
                RTK_TIMER_ONE_SHOT, 0);
}

// Stops only a timer started under the same act_instance, act_pcode and operation, which together
// form its identity.
void cmr07_07StopTimer(t_OperationType vp_Op) { RtkStopTimer(rtk_TimerIdentity(act_instance, act_pcode, vp_Op)); }

void cmr10_12Exception(t_OperationType vp_Op) {
  // Only the low byte of the operation enters the report: 0x169E gives 0x080A0C9E.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_EXCEPTION + (vp_Op & 0xFF));
}
