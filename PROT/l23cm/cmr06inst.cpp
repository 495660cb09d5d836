// The CM router's entity bookkeeping: CC entities by TI, the SS and SMS
// instance of a message, the CC header check, and the answers to messages
// that no entity takes.
#include "cmr06inst.h"

#include "din3gd.h"
#include "rtke.h"
#include "smse.h"

namespace {
// Matches received messages to transactions by TI value and answers towards MM those that no
// entity takes. The lookups search the CC table or the send and receive TIs of SS and SMS, and
// return an instance or CM_NONE. cmr_Forward leaves an instance in v_cm_entity_counter, from which
// cmr10_04PrmP0 sends the copies. The SS and SMS lookups read act_msg_addr and v_cm_OpType, so
// cmr07_08UpdateProcessInfo has to run first.
enum : u32 { GD_SS_CHOICE = 0x08061001, GD_SMS_CHOICE = 0x08061101 };
}  // namespace

u8 cmr06_FindCcEntity(u8 vp_TiValue) {
  for (u8 i = 0; i < CM_NB_CC; ++i)
    if (a_cm_process_trans_id[i] == vp_TiValue) return i;
  return CM_NONE;
}

const u8* cmr_Body() { return reinterpret_cast<const u8*>(act_msg_addr + 1); }

// Octet 0x13 from the network gives 9 and 0x93 gives 1, so values from 8 up are transactions that
// the network opened.
u8 cmr_TiValue(u8 vp_Octet) { return static_cast<u8>(((vp_Octet >> 4) ^ 8) & 0x0F); }

void cmr_SendToMm(t_OperationType vp_Op, u8 vp_TiPd, u8 vp_Byte1) {
  t_MsgHeader* m = cmr07_01AllocMsgBuffer(2);
  u8* b = reinterpret_cast<u8*>(m + 1);
  b[0] = vp_TiPd;
  b[1] = vp_Byte1;
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MM);
  m->v_OperationType = vp_Op;
  cmr07_04PutMsgBuf(m);
}

void cmr_RelReq(u8 vp_TiValue, u8 vp_Pd) {
  cmr_SendToMm(MMCM_REL_REQ, static_cast<u8>(vp_TiValue << 4 | vp_Pd), vp_Pd == CM_PD_CC ? 0 : 5);
}

void cmr_RelComplete(u8 vp_TiValue, u8 vp_Pd, u8 vp_Cause) {
  const bool vl_Cause = vp_Cause != 0;
  const u16 n = vl_Cause ? (vp_Pd == CM_PD_CC ? 6 : 6) : 2;
  t_MsgHeader* m = cmr07_01AllocMsgBuffer(n);
  u8* b = reinterpret_cast<u8*>(m + 1);
  b[0] = static_cast<u8>(vp_TiValue << 4 | vp_Pd);
  b[1] = CM_CC_RELEASE_COMPLETE;
  if (vl_Cause) {
    // Cause IE: GSM coding, location user, the cause value.
    b[2] = 0x08;
    b[3] = 0x02;
    b[4] = 0xE0;
    b[5] = static_cast<u8>(0x80 | vp_Cause);
  }
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MM);
  m->v_OperationType = MMCM_DATA_REQ;
  cmr07_04PutMsgBuf(m);
}

// Returns 1 when the message may go on to CC, 0 when it is dropped or already answered here; pp_L3
// must hold two octets.
u8 cmr06_22MsgHeaderCheck(const u8* pp_L3) {
  const u8 vl_Ti = cmr_TiValue(pp_L3[0]);
  // Strips the sequence bits above the type, so 0x45 still counts as SETUP, 0x05.
  const u8 vl_Type = pp_L3[1] & 0x3F;
  if (cmr06_FindCcEntity(vl_Ti) != CM_NONE) return vl_Type == CM_CC_SETUP ? 0 : 1;
  // TI 7 is reserved with either flag, so 7 and 15 are both refused.
  if ((vl_Ti & 7) == 7) {
    cmr_RelReq(vl_Ti, CM_PD_CC);
    return 0;
  }
  if (vl_Type == CM_CC_SETUP) {
    // Values below 8 are the mobile's own to allocate, so the network cannot open a call on one.
    if (vl_Ti < 8) {
      cmr_RelReq(vl_Ti, CM_PD_CC);
      return 0;
    }
    return 1;
  }
  // A RELEASE COMPLETE gets no RELEASE COMPLETE back, or the two sides could answer each other
  // endlessly.
  if (vl_Type != CM_CC_RELEASE_COMPLETE) cmr_RelComplete(vl_Ti, CM_PD_CC, 81);
  cmr_RelReq(vl_Ti, CM_PD_CC);
  return 0;
}

u8 cmr_SmsType() {
  if (act_msg_param_len < 2) return 255;
  const u8* l3 = cmr_Body();
  if ((l3[0] & 0x0F) == CM_PD_SMS && l3[1] == 1 && act_msg_param_len < 5) return 254;
  return l3[1];
}

u8 cmr06_16SSInstActive() {
  const u8* b = cmr_Body();
  switch (v_cm_OpType) {
    case MMCM_DATA_IND: {
      const u8 t = cmr_TiValue(b[0]);
      return t == v_cm_ss_send_ti ? 0 : t == v_cm_ss_rec_ti ? 1 : CM_NONE;
    }
    case MMCM_EST_CNF:
      return (b[0] >> 4) == v_cm_ss_send_ti ? 0 : CM_NONE;
    case MMCM_REL_IND:
    case MMCM_ERR_IND: {
      // MM's own indications carry the stored TI value as it is, without the flag inversion that a
      // network octet needs.
      const u8 t = b[0] >> 4;
      return t == v_cm_ss_send_ti ? 0 : t == v_cm_ss_rec_ti ? 1 : CM_NONE;
    }
    case CAPI_SS_FACILITY_RSP:
    case CAPI_SS_CLEAR_REQ:
      return v_cm_ss_rec_ti != CM_TI_NONE ? 1 : v_cm_ss_send_ti != CM_TI_NONE ? 0 : CM_NONE;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_SS_CHOICE);
      return CM_NONE;
  }
}

u8 cmr06_17SMSInstActive() {
  const u8* b = cmr_Body();
  switch (v_cm_OpType) {
    case MMCM_RADIO_PRIORITY_IND:
      if (b[0] != 249) return CM_NONE;
      // Bit 7 asks cmr10_04PrmP0 for a broadcast, here to instances 0 and 1.
      return 0x81;
    case MMCM_REG_STATE_IND:
      return 0x81;
    case MMCM_REG_STATE_CNF:
    case MMCM_EST_CNF:
      return (b[0] >> 4) == v_cm_sms_send_ti ? 0 : CM_NONE;
    case CAPI_SMS_RECEIVE_RSP:
      return v_cm_sms_rec_ti != CM_TI_NONE ? 1 : CM_NONE;
    case MMCM_EST_IND:
      if (v_cm_sms_send_ti == CM_TI_NONE) return CM_NONE;
      v_cm_sms_send_ti = cmr_TiValue(b[0]);
      return 0;
    case MMCM_DATA_IND: {
      if (cmr_SmsType() >= 254) return CM_NONE;
      const u8 t = cmr_TiValue(b[0]);
      return t == v_cm_sms_send_ti ? 0 : t == v_cm_sms_rec_ti ? 1 : CM_NONE;
    }
    case MMCM_REL_IND:
    case MMCM_ERR_IND: {
      const u8 t = b[0] >> 4;
      return t == v_cm_sms_send_ti ? 0 : t == v_cm_sms_rec_ti ? 1 : CM_NONE;
    }
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_SMS_CHOICE);
      return CM_NONE;
  }
}

void cmr06_04DeallocEntityNr(u8 vp_Instance) {
  // A second release of the same entry stops here, so act stays equal to the number of occupied
  // entries.
  if (vp_Instance >= CM_NB_CC || a_cm_process_trans_id[vp_Instance] == CM_TI_NONE) return;
  a_cm_process_trans_id[vp_Instance] = CM_TI_NONE;
  s_cm_inst_list.bearer_type[vp_Instance] = 0;
  s_cm_inst_list.hold_aux_state[vp_Instance] = 0;
  s_cm_inst_list.mpty_aux_state[vp_Instance] = 0;
  if (s_cm_inst_list.act > 0) --s_cm_inst_list.act;
}

// CM_NONE must be filtered out before the call: 255 has bit 7 set and would mean a broadcast to
// instances 0 to 127.
void cmr_Forward(u8 vp_Process, u8 vp_Instance) {
  v_cm_entity_counter = vp_Instance;
  cmr10_04PrmP0(vp_Process);
}
