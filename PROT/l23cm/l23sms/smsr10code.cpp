// The SMS entity's data, its view of the received CP message, the CP and
// RP messages it builds, and the bearer: MM, GMM and LLC, the supervisor.
#include <cstddef>
#include <cstring>

#include "din3gd.h"
#include "rtke.h"
#include "sms0int.h"

// Builds the CP and RP messages of the short message entity, reads the received ones, and passes
// primitives to MM, GMM, LLC and the supervisor. sms_Take comes first for a received object: it
// selects the instance, its context and its TI, which the other functions then use through
// globals. A supervisor's request goes through sm03_06DcdCapiMsg into the saved message, and
// smsr09_03DataReq sends that copy over the bearer set earlier, again if a retransmission needs
// it. Results and received texts go back through smsr10_02SendCapiMsg. sm03_08DeallocSMSEntity
// ends a transaction and gives up its TI, three timers and saved message.
u8 v_sms_mtwtack_flag;
// Index 0 serves the mobile-originated transaction and index 1 the mobile-terminated one; sms_Take
// and the TI handling rely on this order.
T_smse_ld v_sms_based_data[SMS_NB_INSTANCES];
T_smse_ld* p_sms_local_data_address = &v_sms_based_data[0];
// Set and cleared with SMS_TRAM in sms_StartTimer and sms_StopTimer; while set, the end of a
// transaction keeps the bearer and the retransmission flag.
u8 a_sms_TramRunning[SMS_NB_INSTANCES];

namespace {

enum : u32 {
  // Each code is raised from one place, so a reported value leads straight to the check that
  // failed.
  GD_CREATE = 0x0B030101, GD_DATA_CHECK = 0x0B030401, GD_CAPI_OP = 0x0B030601, GD_RSP_TOO_LONG = 0x0B030602,
  GD_TIMER = 0x0B030C01, GD_TEST = 0x0B030E01, GD_EST_NO_BEARER = 0x0B090101, GD_REL_NO_BEARER = 0x0B090201,
  GD_DATA_NO_BEARER = 0x0B090301, GD_MM_OP = 0x0B0A0102, GD_APPLI_OP = 0x0B0A0201, GD_BEARER = 0x0B0A0301,
  GD_LENGTH_KIND = 0x0B0A0701, GD_FILL_KIND = 0x0B0A0801,
};
enum : u8 { PD_SMS = 9, CP_DATA = 0x01, CP_ACK = 0x04, CP_ERROR = 0x10 };
// The mobile's message types are even and the network's odd, so the type also tells the direction.
enum : u8 { RP_DATA_MS = 0, RP_ACK_MS = 2, RP_ERROR_MS = 4, RP_SMMA = 6 };
enum : u8 { RP_DATA_NET = 1, RP_ACK_NET = 3, RP_ERROR_NET = 5, IEI_RP_USER_DATA = 0x41 };
enum : u8 { EST_TYPE_NORMAL = 0, REL_CAUSE = 5 };
// The LLC frame: octet 8 holds the offset of the PDU, which starts at 15.
enum : u8 { FRAME_OFFSET = 8, FRAME_PDU = 15, FRAME_TAIL = 3 };
// Three octets of CP header (TI and PD, type, length) and the most a one-octet length can
// announce: 258.
constexpr u16 CP_MAX = 3 + 255;

// The TI fills the high four bits: TI 1 gives 0x19, and 0x0B, a TI with its flag bit set, gives
// 0xB9.
u8 TiPd() { return static_cast<u8>(v_cm_act_ti << 4 | PD_SMS); }

const u8* Body() { return reinterpret_cast<const u8*>(act_msg_addr + 1); }

// The RP-DATA from the network: originator address (length at a, contents
// after it) and RP user data (length at u); false when a length passes the
// CP length or the CP length passes the message.
bool RpDataFields(u8* pp_A, u8* pp_U) {
  // One past the last octet that the CP length covers; octets of the message behind it do not
  // count as RP data.
  const u16 vl_End = static_cast<u16>(3 + sms_Octet(2));
  if (sms_Length() < 6 || vl_End > sms_Length()) return false;
  u16 p = 5;
  *pp_A = static_cast<u8>(p);
  // With 39 01 0A 01 05 03 91 21 43 00 02 AB CD the end is 13: the originator length at 5 is 3, so
  // p becomes 9; the empty destination moves it to 10, and 10 + 1 + 2 = 13 just fits. The sum is
  // kept in 16 bits, so a length of 255 cannot wrap past the check.
  p = static_cast<u16>(p + 1 + sms_Octet(static_cast<u8>(p)));  // originator
  if (p >= vl_End) return false;
  p = static_cast<u16>(p + 1 + sms_Octet(static_cast<u8>(p)));  // destination
  // A length octet must itself lie before the end; without this test a neighbouring octet would be
  // taken for the user data length.
  if (p >= vl_End) return false;
  *pp_U = static_cast<u8>(p);
  return p + 1u + sms_Octet(static_cast<u8>(p)) <= vl_End;
}

bool IsSmsPd() { return sms_Length() >= 2 && (sms_Octet(0) & 0x0F) == PD_SMS; }
bool IsCpData() { return IsSmsPd() && sms_Octet(1) == CP_DATA; }
// 0xFF stands for no RP message; it cannot equal a type, since the mask leaves at most 7.
u8 RpMti() { return IsCpData() && sms_Length() >= 4 ? sms_Octet(3) & 0x07 : 0xFF; }

// cmr08_30: the mobile-originated reference never equals the last one
// received; a received reference is remembered.
void UpdateSmsReference() {
  if (act_instance == 0) {
    // The step is needed only while a mobile-terminated transaction is open, because only then can
    // the two references meet.
    if (v_cm_sms_rec_ti != CM_TI_NONE && SMSE.smse_msg_reference == v_cm_sms_rec_ref_id) ++SMSE.smse_msg_reference;
  } else {
    v_cm_sms_rec_ref_id = SMSE.smse_msg_reference;
  }
}

// The message towards MM: the octets of the kind as its body.
void SendToMm(t_OperationType vp_Op, const u8* pp_Octets, u16 vp_Length) {
  // Anything but these three primitives is reported and dropped before a buffer is allocated.
  if (vp_Op != MMCM_DATA_REQ && vp_Op != MMCM_EST_REQ && vp_Op != MMCM_REL_REQ) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_MM_OP);
    return;
  }
  t_MsgHeader* m = cmr07_01AllocMsgBuffer(vp_Length);
  std::memcpy(m + 1, pp_Octets, vp_Length);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MM);
  m->v_OperationType = vp_Op;
  SMSE.out_msg_ptr = m;
  cmr07_04PutMsgBuf(m);
}

// A saved CP-DATA of n octets, replacing the one kept.
u8* NewSaved(u16 vp_Length) {
  // The old message goes first, so the octets for the new one must not be read out of it.
  sm03_10ReleaseSaved();
  SMSE.saved_msg_ptr = cmr07_01AllocMsgBuffer(vp_Length);
  return reinterpret_cast<u8*>(SMSE.saved_msg_ptr + 1);
}

}  // namespace

// ---------------------------------------------------------------- context

void sms_Take(t_RtkObject* pp_Object) {
  // This call must stay first: the lines below depend on the act_instance it leaves.
  cmr07_08UpdateProcessInfo(pp_Object, PROCESS_SMS);
  // An instance out of range falls back to 0, which keeps the context pointer inside the array.
  if (act_instance >= SMS_NB_INSTANCES) act_instance = 0;
  p_sms_local_data_address = &v_sms_based_data[act_instance];
  v_cm_act_ti = act_instance == 0 ? v_cm_sms_send_ti : v_cm_sms_rec_ti;
}

u8 sms_Length() { return act_msg_param_len; }
// Reading past the end gives 0 instead of foreign memory. As 0 can also be a real value, callers
// that must tell the two apart check the length as well.
u8 sms_Octet(u8 vp_Index) { return vp_Index < act_msg_param_len ? Body()[vp_Index] : u8{0}; }

bool sms_RpAnswerWellFormed() {
  const u16 vl_End = static_cast<u16>(3 + sms_Octet(2));
  // An RP answer needs at least its type and reference, both inside the CP length and the message.
  if (vl_End > sms_Length() || sms_Octet(2) < 2) return false;
  if (RpMti() != RP_ERROR_NET) return true;
  // An RP-ERROR also needs a cause length and one cause octet. With CP length 4 the end is 7; a
  // cause length of 5 would reach 11, so the answer is refused.
  return sms_Octet(2) >= 4 && sms_Octet(5) >= 1 && 6u + sms_Octet(5) <= vl_End;
}

// The cause follows its length at octet 5. The mask drops the extension bit, so 0x95 gives 21; it
// is meaningful for an RP-ERROR that sms_RpAnswerWellFormed has accepted.
u8 sms_RpCause() { return sms_Octet(6) & 0x7F; }

void sms_StartTimer(t_OperationType vp_Timer) {
  u8 s;
  switch (vp_Timer) {
    case SMS_TR1M: s = SMS_TR1M_S; break;
    case SMS_TR2M: s = SMS_TR2M_S; break;
    case SMS_TC1M: s = SMS_TC1M_S; break;
    case SMS_TRAM: s = SMS_TRAM_S; a_sms_TramRunning[act_instance] = 1; break;
    // Leaving here keeps a timer from being started with no duration set.
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_TIMER); return;
  }
  cmr07_06StartTimer(CM_SEC, s, vp_Timer);
}

void sms_StopTimer(t_OperationType vp_Timer) {
  if (vp_Timer == SMS_TRAM) a_sms_TramRunning[act_instance] = 0;
  cmr07_07StopTimer(vp_Timer);
}

// ---------------------------------------------------------------- tests

u8 sm03_04DataCheck(u8 vp_Kind) {
  switch (vp_Kind) {
    case SMS_DC_RP_ACK: return RpMti() == RP_ACK_NET;
    case SMS_DC_CP_ACK: return IsSmsPd() && sms_Octet(1) == CP_ACK;
    case SMS_DC_CP_DATA: return IsCpData();
    case SMS_DC_RP_ERROR: return RpMti() == RP_ERROR_NET;
    case SMS_DC_RP_DATA:
      if (RpMti() != RP_DATA_NET) return 0;
      // The check has a side effect for the entity: it stores the received reference. Asked by the
      // router, it just classifies the message and leaves the context alone.
      if (act_pcode != PROCESS_CMR) {
        SMSE.smse_msg_reference = sms_Octet(4);
        // This must follow the store above, since the receiving instance remembers the reference
        // from the context.
        UpdateSmsReference();
      }
      return 1;
    case SMS_DC_CP_ERROR: return IsSmsPd() && sms_Octet(1) == CP_ERROR;
    // A CP length of 0 means CP-DATA without RP data; a message too short to have the octet reads
    // the same.
    case SMS_DC_RP_PRESENT: return sms_Octet(2) != 0;
    case SMS_DC_OUR_REF: return sms_Octet(4) == SMSE.smse_msg_reference;
    case SMS_DC_RP_DATA_FULL: {
      u8 a = 0, u = 0;
      // The fields are located before a and u are used, and an empty originator or empty user data
      // also fails.
      return RpMti() == RP_DATA_NET && RpDataFields(&a, &u) && sms_Octet(a) != 0 && sms_Octet(u) != 0;
    }
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_DATA_CHECK); return 0;
  }
}

u8 sm03_14Test(u8 vp_Kind) {
  switch (vp_Kind) {
    case SMS_T_REPEAT: return SMSE.smse_flag_repeat;
    case SMS_T_SMMA: return SMSE.smse_smma_req_rec_flag;
    case SMS_T_SMMA_RETRANS: return SMSE.smse_smma_retrans_flag;
    case SMS_T_SMMA_CAUSE:
      // These RP-ERROR causes answer 1. In the tests cause 42 makes the entity send RP-SMMA a
      // second time after TRAM instead of reporting at once.
      switch (sms_RpCause()) {
        case 1: case 8: case 10: case 21: case 27: case 28: case 29: case 38: case 41: case 42: case 47: case 50:
        case 81: return 1;
        default: return 0;
      }
    case SMS_T_MTWTACK: return v_sms_mtwtack_flag;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_TEST); return 0;
  }
}

// ---------------------------------------------------------------- start and end

void sms_InitTask() {
  // Saved message pointers are cleared without releasing the memory, so this must run before any
  // message is kept.
  std::memset(v_sms_based_data, 0, sizeof v_sms_based_data);
  std::memset(a_sms_TramRunning, 0, sizeof a_sms_TramRunning);
  v_sms_mtwtack_flag = 0;
  for (u8 i = 0; i < SMS_NB_INSTANCES; ++i) {
    // Zero is the CS bearer, so a cleared context must be marked as having no bearer.
    v_sms_based_data[i].smse_bearer_type = SMSE_NO_BEARER;
    u8 vl_Instance = 0;
    if (Rtk05_3CreateProcessInstance(PROCESS_SMS, &vl_Instance) != RTK_OK) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_CREATE);
      return;
    }
  }
}

void sm03_10ReleaseSaved() {
  if (SMSE.saved_msg_ptr != nullptr) RtkReleaseMemory(SMSE.saved_msg_ptr);
  // Clearing the pointer makes a second call do nothing instead of releasing the memory twice.
  SMSE.saved_msg_ptr = nullptr;
}

void sm03_08DeallocSMSEntity() {
  if (act_instance == 1) {
    v_cm_sms_rec_ti = CM_TI_NONE;
    v_sms_mtwtack_flag = 0;
  } else if (v_cm_sms_send_ti != CM_TI_NONE) {
    // The ended TI is kept so that the next transaction can take another one. The test for
    // CM_TI_NONE above stops a repeated call from overwriting it.
    v_cm_sms_send_old_ti = v_cm_sms_send_ti;
    v_cm_sms_send_ti = CM_TI_NONE;
  }
  // A timer of the ended transaction must not reach the next one.
  cmr07_07StopTimer(SMS_TR1M);
  cmr07_07StopTimer(SMS_TR2M);
  cmr07_07StopTimer(SMS_TC1M);
  sm03_10ReleaseSaved();
  // With TRAM running, an RP-SMMA is still to be sent again: it needs the same bearer and the flag
  // that marks it as the repetition.
  if (!a_sms_TramRunning[act_instance]) {
    SMSE.smse_bearer_type = SMSE_NO_BEARER;
    SMSE.smse_smma_retrans_flag = 0;
  }
}

void sms_SetBearer(u8 vp_Bearer) {
  if (vp_Bearer > SMSE_NO_BEARER) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_BEARER);
    return;
  }
  SMSE.smse_bearer_type = vp_Bearer;
}

// ---------------------------------------------------------------- coding

bool sm03_06DcdCapiMsg() {
  // Codes a request as a complete CP-DATA in the saved message, ready for SMS_K_SAVED. On false
  // nothing new was saved and the earlier message is still there, because the checks come before
  // NewSaved.
  T_capi_decode_table t{};
  switch (v_cm_OpType) {
    case CAPI_SMS_TRANSMIT_REQ: {
      if (!guf3_1CapiDecodeMsg(CAPI_SMS_TRANSMIT_REQ, act_msg_addr, &t)) return false;
      const u8* p = guf3_3CapiGetParameter(1, &t);
      // L, then the service-centre address (a and a octets), then the TPDU.
      if (p == nullptr || p[0] == 0 || p[0] == CAPI_VAR_LONG || p[1] >= p[0] || p[0] + 4u > 255) return false;
      // For 6, 3, 91 21 43, AB CD: L = 6, a = 3, n = 2. The RP part adds type, reference, empty
      // originator and user data length, so the CP length is 10 and the message 13 octets. L may
      // be 251 at most, giving 255; a below L keeps n from going negative.
      const u8 L = p[0], a = p[1], n = static_cast<u8>(L - a - 1);
      u8* o = NewSaved(static_cast<u16>(3 + L + 4));
      o[0] = TiPd();
      o[1] = CP_DATA;
      o[2] = static_cast<u8>(L + 4);
      o[3] = RP_DATA_MS;
      o[4] = SMSE.smse_msg_reference;
      o[5] = 0;  // no originator address
      std::memcpy(o + 6, p + 1, 1u + a);
      o[7 + a] = n;
      std::memcpy(o + 8 + a, p + 2 + a, n);
      return true;
    }
    case CAPI_SMS_MEMORY_AVAIL_REQ:
    // The expiry of TRAM codes the same RP-SMMA as the request, but with the reference and TI of
    // the new transaction.
    case SMS_TRAM: {
      u8* o = NewSaved(5);
      o[0] = TiPd();
      o[1] = CP_DATA;
      o[2] = 2;
      o[3] = RP_SMMA;
      o[4] = SMSE.smse_msg_reference;
      return true;
    }
    case CAPI_SMS_RECEIVE_RSP: {
      if (!guf3_1CapiDecodeMsg(CAPI_SMS_RECEIVE_RSP, act_msg_addr, &t)) return false;
      const u8* sel = guf3_3CapiGetParameter(0, &t);
      const u8* val = guf3_3CapiGetParameter(1, &t);
      const u8* ud = guf3_3CapiGetParameter(2, &t);
      // A missing selector counts as acceptance, as does 0; any other value makes an RP-ERROR.
      const bool vl_Ack = sel == nullptr || sel[0] == 0;
      // The CP length so far: type and reference, and for an error also the cause length and
      // cause.
      u16 n = vl_Ack ? 2 : 4;
      if (ud != nullptr && ud[0] != CAPI_VAR_LONG) {
        // User data costs two octets more, its identifier and length: an error with 2 octets gives
        // 4 + 2 + 2 = 8. If the total passes 255, the answer still goes out without the user data.
        if (n + 2u + ud[0] > 255) {
          din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_RSP_TOO_LONG);
          ud = nullptr;
        } else {
          n = static_cast<u16>(n + 2 + ud[0]);
        }
      } else {
        ud = nullptr;
      }
      u8* o = NewSaved(static_cast<u16>(3 + n));
      o[0] = TiPd();
      o[1] = CP_DATA;
      o[2] = static_cast<u8>(n);
      o[3] = vl_Ack ? RP_ACK_MS : RP_ERROR_MS;
      o[4] = SMSE.smse_msg_reference;
      u16 at = 5;
      if (!vl_Ack) {
        o[at++] = 1;
        o[at++] = val != nullptr ? val[0] : u8{0};
      }
      if (ud != nullptr) {
        o[at++] = IEI_RP_USER_DATA;
        // The length octet is copied together with the data it counts.
        std::memcpy(o + at, ud, 1u + ud[0]);
      }
      return true;
    }
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_CAPI_OP);
      return false;
  }
}

// These lengths must agree with what smsr10_08FillDataFrame writes; 0 for the saved kind means
// nothing is kept.
u16 smsr10_07GetDataLength(u8 vp_Kind) {
  switch (vp_Kind) {
    case SMS_K_CP_ACK: return 2;
    case SMS_K_SAVED:
      return SMSE.saved_msg_ptr == nullptr ? 0 : SMSE.saved_msg_ptr->v_Length;
    case SMS_K_CP_ERROR_98: case SMS_K_CP_INVALID_TI: case SMS_K_CP_INVALID_MANDATORY:
    case SMS_K_CP_TYPE_NON_EXISTENT: case SMS_K_CP_NOT_COMPATIBLE: return 3;
    case SMS_K_RP_ERROR_81: case SMS_K_RP_ERROR_97: case SMS_K_RP_ERROR_98: case SMS_K_RP_ERROR_96: return 7;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_LENGTH_KIND); return 0;
  }
}

u16 smsr10_08FillDataFrame(u8 vp_Kind, u8* pp_Out) {
  pp_Out[0] = TiPd();
  switch (vp_Kind) {
    case SMS_K_CP_ACK:
      pp_Out[1] = CP_ACK;
      return 2;
    case SMS_K_SAVED: {
      const u16 n = smsr10_07GetDataLength(SMS_K_SAVED);
      // The copy also replaces octet 0, so a saved message goes out with the TI it was coded with.
      if (n != 0) std::memcpy(pp_Out, SMSE.saved_msg_ptr + 1, n);
      return n;
    }
    case SMS_K_CP_ERROR_98: case SMS_K_CP_INVALID_TI: case SMS_K_CP_INVALID_MANDATORY:
    case SMS_K_CP_TYPE_NON_EXISTENT: case SMS_K_CP_NOT_COMPATIBLE:
      pp_Out[1] = CP_ERROR;
      // The other kinds in this group have the value of their CP cause, so the kind itself is the
      // octet sent.
      pp_Out[2] = vp_Kind == SMS_K_CP_ERROR_98 ? u8{SMS_K_CP_NOT_COMPATIBLE} : vp_Kind;
      return 3;
    case SMS_K_RP_ERROR_81: case SMS_K_RP_ERROR_97: case SMS_K_RP_ERROR_98: case SMS_K_RP_ERROR_96: {
      static constexpr u8 ka_Cause[] = {81, 97, 98, 96};
      // Cause 81 answers a foreign reference and must return the one received; the others use the
      // reference of the context.
      const u8 vl_Ref = vp_Kind == SMS_K_RP_ERROR_81 ? sms_Octet(4) : SMSE.smse_msg_reference;
      // The table is indexed by distance from SMS_K_RP_ERROR_81, so the four kinds must stay
      // consecutive and in this order.
      const u8 al_Msg[7] = {TiPd(), CP_DATA, 4, RP_ERROR_MS, vl_Ref, 1, ka_Cause[vp_Kind - SMS_K_RP_ERROR_81]};
      // It replaces the saved message, so that a retransmission repeats it.
      std::memcpy(NewSaved(7), al_Msg, 7);
      std::memcpy(pp_Out, al_Msg, 7);
      return 7;
    }
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FILL_KIND);
      return 0;
  }
}

// ---------------------------------------------------------------- bearer

void smsr09_01EstablishReq() {
  switch (SMSE.smse_bearer_type) {
    case SMSE_CS_BEARER: {
      const u8 b[2] = {TiPd(), EST_TYPE_NORMAL};
      SendToMm(MMCM_EST_REQ, b, 2);
      return;
    }
    case SMSE_GPRS_BEARER: {
      // GPRS has no connection to set up; GMM is asked for its registration state instead, for
      // this TI.
      t_MsgHeader* m = cmr07_01AllocMsgBuffer(sizeof(t_mmcm_RegStateReq));
      reinterpret_cast<t_mmcm_RegStateReq*>(m + 1)->v_TiPd = TiPd();
      m->s_Receiver = rtk_MakeIdentity(0, PROCESS_GMM);
      m->v_OperationType = MMCM_REG_STATE_REQ;
      SMSE.out_msg_ptr = m;
      cmr07_04PutMsgBuf(m);
      return;
    }
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_EST_NO_BEARER); return;
  }
}

void smsr09_02ReleaseReq() {
  switch (SMSE.smse_bearer_type) {
    case SMSE_CS_BEARER: {
      const u8 b[2] = {TiPd(), REL_CAUSE};
      SendToMm(MMCM_REL_REQ, b, 2);
      return;
    }
    // Nothing was established on GPRS, so there is nothing to release.
    case SMSE_GPRS_BEARER: return;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_REL_NO_BEARER); return;
  }
}

void smsr09_03DataReq(u8 vp_Kind) {
  u8 al_Msg[CP_MAX];
  const u8 vl_Bearer = SMSE.smse_bearer_type;
  // The bearer is checked before the message is filled, because filling an RP-ERROR replaces the
  // saved message.
  if (vl_Bearer > SMSE_GPRS_BEARER) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_DATA_NO_BEARER);
    return;
  }
  const u16 n = smsr10_08FillDataFrame(vp_Kind, al_Msg);
  if (n == 0) return;
  if (vl_Bearer == SMSE_CS_BEARER) {
    SendToMm(MMCM_DATA_REQ, al_Msg, n);
  } else if (SMSE.smse_rad_prio_rec_flag) {
    // Without a radio priority from GMM the message is dropped here, although an RP-ERROR has by
    // then been saved.
    smsr10_06SendLlcMsg(al_Msg, n);
  }
}

void smsr10_06SendLlcMsg(const u8* pp_Pdu, u16 vp_Length) {
  // The frame leaves room before and after the PDU: 13 octets need 15 + 13 + 3 = 31. When no
  // memory is left nothing is sent.
  auto* f = static_cast<u8*>(RtkGetMemory(static_cast<u16>(vp_Length + FRAME_PDU + FRAME_TAIL)));
  if (f == nullptr) return;
  std::memset(f, 0, FRAME_PDU);
  f[FRAME_OFFSET] = FRAME_PDU;
  std::memcpy(f + FRAME_PDU, pp_Pdu, vp_Length);
  // The message ends with a second copy of the PDU from v_FrameTrace on, so its size is the fixed
  // part and the PDU, not the size of the structure.
  constexpr u16 kFixed = offsetof(t_llm_UnitDataReq, v_FrameTrace);
  t_MsgHeader* m = cmr07_01AllocMsgBuffer(static_cast<u16>(kFixed + vp_Length));
  auto* r = reinterpret_cast<t_llm_UnitDataReq*>(m + 1);
  r->p_FramePtr = f;
  r->v_L3PDULgth = vp_Length;
  r->v_RadioPriority = SMSE.smse_radio_priority;
  r->v_PeakThPut = 0;
  std::memcpy(reinterpret_cast<u8*>(r) + kFixed, pp_Pdu, vp_Length);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_LLM);
  m->v_OperationType = LLM_UNITDATA_REQ;
  SMSE.out_msg_ptr = m;
  cmr07_04PutMsgBuf(m);
}

void smsr10_02SendCapiMsg(t_OperationType vp_Op, u8 vp_Kind) {
  u8 b[3 + 255];
  u16 n = 0;
  b[n++] = SMSE.smse_bearer_type;
  if (vp_Op == CAPI_SMS_RECEIVE_IND) {
    u8 a = 0, u = 0;
    // An RP-DATA whose fields do not fit produces no indication.
    if (!RpDataFields(&a, &u)) return;
    const u8 vl_A = sms_Octet(a), vl_U = sms_Octet(u);
    // The length counts the address length octet, the address and the TPDU: 1 + 3 + 2 = 6.
    b[n++] = static_cast<u8>(1 + vl_A + vl_U);
    // The address is copied from index 0, with its length; the user data below starts at 1,
    // without it.
    for (u16 i = 0; i <= vl_A; ++i) b[n++] = sms_Octet(static_cast<u8>(a + i));
    for (u16 i = 1; i <= vl_U; ++i) b[n++] = sms_Octet(static_cast<u8>(u + i));
  } else if (vp_Op == CAPI_SMS_TRANSMIT_CNF || vp_Op == CAPI_SMS_MEMORY_AVAIL_CNF) {
    u8 sel = 0, val = 0;
    switch (vp_Kind) {
      case SMS_R_ACK: break;
      case SMS_R_ERROR: sel = CAPI_CAUSE_RP; val = sms_RpCause(); break;
      case SMS_R_TIMER: sel = CAPI_CAUSE_LOCAL; val = 0x26; break;
      case SMS_R_CP:
        // A CP-ERROR passes on its own cause; any other message reported under this kind becomes a
        // local cause.
        if (sm03_04DataCheck(SMS_DC_CP_ERROR)) {
          sel = CAPI_CAUSE_CP;
          val = sms_Octet(2);
        } else {
          sel = CAPI_CAUSE_LOCAL;
          val = 0x20;
        }
        break;
      default: sel = CAPI_CAUSE_LOCAL; val = 0x20; break;  // connection lost, refused
    }
    b[n++] = sel;
    b[n++] = val;
    // The transmit confirmation has four octets and the memory one three.
    if (vp_Op == CAPI_SMS_TRANSMIT_CNF) b[n++] = 0;
  } else {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_APPLI_OP);
    return;
  }
  t_MsgHeader* m = cmr07_01AllocMsgBuffer(n);
  std::memcpy(m + 1, b, n);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_SPM);
  m->v_OperationType = vp_Op;
  SMSE.out_msg_ptr = m;
  cmr07_04PutMsgBuf(m);
}

void smsr09_04TransmitCnf(u8 vp_Kind) { smsr10_02SendCapiMsg(CAPI_SMS_TRANSMIT_CNF, vp_Kind); }
void smsr09_05MemoryAvailCnf(u8 vp_Kind) { smsr10_02SendCapiMsg(CAPI_SMS_MEMORY_AVAIL_CNF, vp_Kind); }
// The kind has no influence on an indication, which is built from the received message alone.
void smsr09_06ReceiveInd(u8 vp_Kind) { smsr10_02SendCapiMsg(CAPI_SMS_RECEIVE_IND, vp_Kind); }
void smsr09_07SendMessageToAppli(t_OperationType vp_Op, u8 vp_Kind) { smsr10_02SendCapiMsg(vp_Op, vp_Kind); }
