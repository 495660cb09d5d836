// The SMS entity's handlers: each adapts its input to the bearer (an LLC
// frame becomes a message of its own, GMM's states decide the transfer)
// and runs the procedure.
#include <cstring>

#include "din3gd.h"
#include "dmm.h"
#include "rtke.h"
#include "sms0int.h"

namespace {

// Takes each input of the SMS entity from the state tables, checks it against the bearer in use
// and runs the matching procedure. Every handler calls sms_Take first, since the operation type,
// the instance and the record behind SMSE come from it. Over MM the received message is read as it
// is; over GPRS the LLC frame is copied into a message that stands in for the received one while
// the procedure runs. GMM's registration state and the radio priority flag decide whether a GPRS
// transfer may start or go on.
enum : u32 {
  GD_OTHERWISE = 0x0B010301, GD_IDLE_STATE_ATTACHED = 0x0B080501, GD_IDLE_NO_PRIORITY = 0x0B080202,
  GD_EST_STATE = 0x0B080F01, GD_EST_CS = 0x0B080F02, GD_EST_FLAG = 0x0B080F04, GD_CONEST_MM_ON_GPRS = 0x0B081501,
  GD_CONEST_LLC_ON_CS = 0x0B081502, GD_CON_STATE_ATTACHED = 0x0B081B01, GD_MTEND_MM_ON_GPRS = 0x0B082901,
  GD_MTEND_LLC_ON_CS = 0x0B082902, GD_MTEND_NO_PRIORITY = 0x0B082904, GD_MTEND_STATE_ATTACHED = 0x0B082D01,
  GD_STATE_FLAG = 0x0B080502,
};
enum : u8 { NOT_ATTACHED = 0, ATTACHED = 1, ATTACHED_NO_SERVICE = 2 };
enum : u8 { REG_NORMAL = 0, REG_LOST_PRIORITY = 1, REG_NO_TRANSFER = 2 };

// The current state of the instance, for handlers that stay.
const t_OperationDescriptor* Current() {
  const t_OperationDescriptor* s = s_sms_idle;
  Rtk05_13GetCurrentInstanceState(PROCESS_SMS, act_instance, &s);
  return s;
}
// Rows marked RET need a state, so a procedure's null becomes the current one.
const t_OperationDescriptor* Or(const t_OperationDescriptor* pp_Next) {
  return pp_Next != nullptr ? pp_Next : Current();
}

// An LLC frame as the procedures read a message: header, then the PDU;
// the frame goes back to its pool. Null when the frame holds no PDU.
t_MsgHeader* smsr10_09GetObjMemory() {
  t_llm_UnitDataInd d{};
  // A descriptor one byte short is accepted; the zeroed d supplies the last byte.
  if (act_msg_param_len < sizeof d - 1) return nullptr;
  std::memcpy(&d, act_msg_addr + 1, sizeof d - 1);
  if (d.p_FramePtr == nullptr) return nullptr;
  t_MsgHeader* c = nullptr;
  // 255 is the most OnFrame can pass on, as it casts the length to u8: 256 would become 0.
  if (d.v_L3PDULgth >= 1 && d.v_L3PDULgth <= 255) {
    c = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + d.v_L3PDULgth)));
    if (c != nullptr) {
      *c = *act_msg_addr;
      c->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + d.v_L3PDULgth);
      std::memcpy(c + 1, d.p_FramePtr + d.v_PDUOffset, d.v_L3PDULgth);
    }
  }
  // Released whether or not the copy was made, so a caller must not use DropFrame as well.
  dmm0_5ReleaseMemory(d.p_FramePtr);
  return c;
}

// Runs a procedure on the copy of the frame; the copy is freed after.
template <typename F>
const t_OperationDescriptor* OnFrame(F vp_Procedure) {
  t_MsgHeader* const pl_Received = act_msg_addr;
  t_MsgHeader* c = smsr10_09GetObjMemory();
  if (c == nullptr) return Current();
  act_msg_addr = c;
  act_msg_param_len = static_cast<u8>(c->v_Length - sizeof(t_MsgHeader));
  v_cm_Pd = reinterpret_cast<u8*>(c + 1)[0] & 0x0F;
  const t_OperationDescriptor* n = vp_Procedure();
  // The received message is put back before the copy is freed, so act_msg_addr is not left
  // pointing to freed memory.
  act_msg_addr = pl_Received;  // smsr10_10FreeObjMemory
  act_msg_param_len = 0;
  RtkReleaseMemory(c);
  return n;
}

// Releases the LLC frame of an input that is not handled.
void DropFrame() {
  // The message only carries a pointer to the frame, so an input turned away without this call
  // would leave the frame allocated.
  t_llm_UnitDataInd d{};
  if (act_msg_param_len < sizeof d - 1) return;
  std::memcpy(&d, act_msg_addr + 1, sizeof d - 1);
  if (d.p_FramePtr != nullptr) dmm0_5ReleaseMemory(d.p_FramePtr);
}

t_mmcm_RegStateCnf RegState() {
  t_mmcm_RegStateCnf r{0, 0, 0xFF};
  if (act_msg_param_len >= sizeof r) std::memcpy(&r, act_msg_addr + 1, sizeof r);
  return r;
}

bool Gprs() { return SMSE.smse_bearer_type == SMSE_GPRS_BEARER; }

// The router gave a frame in idle the receiving TI; a frame that opens
// nothing must not keep it, or no network transaction could start again.
void FreeRouterTi() {
  // With the flag set, an answer still waits for its CP-ACK and needs the TI for a repetition.
  if (act_instance == 1 && !v_sms_mtwtack_flag) v_cm_sms_rec_ti = CM_TI_NONE;
}

}  // namespace

// ---------------------------------------------------------------- idle

SMS_HANDLER(smsr08_01TransmitReq) {
  sms_Take(pp_Object);
  // The timer has expired; left set, the flag would make the procedure refuse the next transmit
  // request.
  if (v_cm_OpType == SMS_TRAM) a_sms_TramRunning[act_instance] = 0;
  return sm01_01Sms_Transmit_Req();
}

SMS_HANDLER(smsr08_02EstablishInd) {
  sms_Take(pp_Object);
  if (v_cm_OpType == MMCM_EST_IND) {
    sms_SetBearer(SMSE_CS_BEARER);
    return Or(sm01_02Mmsms_Est_Ind());
  }
  if (!SMSE.smse_rad_prio_rec_flag) {
    DropFrame();
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_IDLE_NO_PRIORITY);
    FreeRouterTi();
    return Current();
  }
  // Set before the procedure runs, because its answers go out on the record's bearer.
  sms_SetBearer(SMSE_GPRS_BEARER);
  const t_OperationDescriptor* n = OnFrame([] { return Or(sm01_02Mmsms_Est_Ind()); });
  if (n == s_sms_idle) FreeRouterTi();
  return n;
}

SMS_HANDLER(smsr08_03RadioPriorityInd) {
  sms_Take(pp_Object);
  if (act_msg_param_len >= sizeof(t_mmcm_RadioPriorityInd)) {
    t_mmcm_RadioPriorityInd r;
    std::memcpy(&r, act_msg_addr + 1, sizeof r);
    SMSE.smse_radio_priority = r.v_RadioPriority;
    SMSE.smse_rad_prio_rec_flag = 1;
  }
  return nullptr;
}

SMS_HANDLER(smsr08_04ResponseTimeout) {
  sms_Take(pp_Object);
  return sm07_04SmseResponseTimeout(s_sms_idle);
}

namespace {
// GMM's registration state: 0 not attached, 1 attached (reported with
// the state's code), any other value impossible.
bool DetachedInd(u32 vp_AttachedCode) {
  // Value 2 is accepted in the confirmation only; in an indication it counts as impossible and is
  // reported as blocking.
  const t_mmcm_RegStateCnf r = RegState();
  if (r.v_AttachedFlag == NOT_ATTACHED) return true;
  din3_0GeneralDefense(r.v_AttachedFlag == ATTACHED ? DIN_GD_NON_BLOCKING : DIN_GD_BLOCKING,
                       r.v_AttachedFlag == ATTACHED ? vp_AttachedCode : GD_STATE_FLAG);
  return false;
}
}  // namespace

SMS_HANDLER(smsr08_05RegStateInd) {
  sms_Take(pp_Object);
  if (!DetachedInd(GD_IDLE_STATE_ATTACHED)) return nullptr;
  SMSE.smse_rad_prio_rec_flag = 0;
  // An answer sent over GPRS may still wait for its CP-ACK in idle; it cannot be repeated after
  // the detach, so timer, flag and record are cleared.
  if (Gprs()) {
    sms_StopTimer(SMS_TC1M);
    SMSE.smse_flag_repeat = 0;
    sm03_08DeallocSMSEntity();
  }
  return nullptr;
}

// ---------------------------------------------------------------- conpend

SMS_HANDLER(smsr08_11EstablishCnf) {
  sms_Take(pp_Object);
  return sm06_01MmsmsEstCnf();
}

SMS_HANDLER(smsr08_12ReleaseInd) {
  sms_Take(pp_Object);
  return sm06_02MmsmsRelInd();
}

SMS_HANDLER(smsr08_13ErrorInd) {
  sms_Take(pp_Object);
  return sm05_04MmsmsErrInd(false);
}

SMS_HANDLER(smsr08_14ReportTimeout) {
  sms_Take(pp_Object);
  return sm05_05SmseReportTimeout();
}

SMS_HANDLER(smsr08_15RegStateCnf) {
  sms_Take(pp_Object);
  if (!Gprs()) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_EST_CS);
    return Current();
  }
  // Turns GMM's reply into the outcome MM would give: flag 1 with a radio priority and state 0
  // goes on as after MMCM_EST_CNF, and the other valid replies fail the transfer. Flag 0, or state
  // 1, also clears the priority; state 2 or flag 2 keeps it for a later transfer. An impossible
  // value is reported and the state kept, with TR1M left to end the wait.
  const t_mmcm_RegStateCnf r = RegState();
  switch (r.v_AttachedFlag) {
    case NOT_ATTACHED: return sm05_04MmsmsErrInd(true);
    case ATTACHED:
      if (!SMSE.smse_rad_prio_rec_flag) return sm05_04MmsmsErrInd(false);
      switch (r.v_RegistrationState) {
        case REG_NORMAL: return sm06_01MmsmsEstCnf();
        case REG_LOST_PRIORITY: return sm05_04MmsmsErrInd(true);
        case REG_NO_TRANSFER: return sm05_04MmsmsErrInd(false);
        default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_EST_STATE); return Current();
      }
    case ATTACHED_NO_SERVICE: return sm05_04MmsmsErrInd(false);
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_EST_FLAG); return Current();
  }
}

SMS_HANDLER(smsr08_27RegStateInd) {
  sms_Take(pp_Object);
  if (!DetachedInd(GD_CON_STATE_ATTACHED)) return Current();
  // A detach ends a GPRS transaction only; one over MM goes on and just loses the radio priority.
  if (Gprs()) return sm05_04MmsmsErrInd(true);
  SMSE.smse_rad_prio_rec_flag = 0;
  return Current();
}

// ---------------------------------------------------------------- conest

SMS_HANDLER(smsr08_21DataInd) {
  sms_Take(pp_Object);
  if (v_cm_OpType == MMCM_DATA_IND) {
    if (Gprs()) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_CONEST_MM_ON_GPRS);
      return Current();
    }
    return Or(sm05_01Sms_Message_Ind());
  }
  if (!Gprs()) {
    // The frame is released here because OnFrame, which otherwise does it, is not reached.
    DropFrame();
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_CONEST_LLC_ON_CS);
    return Current();
  }
  return OnFrame([] { return Or(sm05_01Sms_Message_Ind()); });
}

SMS_HANDLER(smsr08_22ReceiveRsp) {
  sms_Take(pp_Object);
  return sm05_02CapiSmsReceiveRsp();
}

SMS_HANDLER(smsr08_23ReleaseInd) {
  sms_Take(pp_Object);
  return sm05_03MmsmsRelInd();
}

SMS_HANDLER(smsr08_24ErrorInd) {
  sms_Take(pp_Object);
  return sm05_04MmsmsErrInd(false);
}

SMS_HANDLER(smsr08_25ReportTimeout) {
  sms_Take(pp_Object);
  return sm05_05SmseReportTimeout();
}

SMS_HANDLER(smsr08_26ResponseTimeout) {
  sms_Take(pp_Object);
  return Or(sm05_06SmseResponseTimeout());
}

// ---------------------------------------------------------------- mtend

SMS_HANDLER(smsr08_41DataInd) {
  sms_Take(pp_Object);
  if (v_cm_OpType == MMCM_DATA_IND) {
    if (Gprs()) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_MTEND_MM_ON_GPRS);
      return Current();
    }
    return Or(sm07_01MmsmsDataInd());
  }
  if (!Gprs()) {
    DropFrame();
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_MTEND_LLC_ON_CS);
    return Current();
  }
  if (!SMSE.smse_rad_prio_rec_flag) {
    DropFrame();
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_MTEND_NO_PRIORITY);
    return Current();
  }
  // A CP-DATA starts a new network-initiated transaction.
  return OnFrame([] {
    // No MMCM_EST_IND precedes an LLC frame, so the message type alone tells a new transaction
    // from a reply to the old one.
    return Or(sm03_04DataCheck(SMS_DC_CP_DATA) ? sm01_02Mmsms_Est_Ind() : sm07_01MmsmsDataInd());
  });
}

SMS_HANDLER(smsr08_42ReleaseInd) {
  sms_Take(pp_Object);
  return sm07_02MmsmsRelInd(false, false);
}

SMS_HANDLER(smsr08_43ErrorInd) {
  sms_Take(pp_Object);
  // An error, unlike a release indication, still leaves a connection to release.
  return sm07_02MmsmsRelInd(true, false);
}

SMS_HANDLER(smsr08_44ResponseTimeout) {
  sms_Take(pp_Object);
  return sm07_04SmseResponseTimeout(s_sms_mtend);
}

SMS_HANDLER(smsr08_45RegStateInd) {
  sms_Take(pp_Object);
  if (!DetachedInd(GD_MTEND_STATE_ATTACHED)) return Current();
  if (Gprs()) return sm07_02MmsmsRelInd(false, true);
  SMSE.smse_rad_prio_rec_flag = 0;
  return Current();
}

SMS_HANDLER(sm01_03Otherwise_Event) {
  sms_Take(pp_Object);
  // A frame arriving in a state without a row for it, such as s_sms_conpend, would otherwise stay
  // allocated. The object type is checked because only a message carries the frame's descriptor.
  if (v_cm_OpType == LLM_UNITDATA_IND && pp_Object != nullptr && pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE)
    DropFrame();
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_OTHERWISE);
  return nullptr;
}
