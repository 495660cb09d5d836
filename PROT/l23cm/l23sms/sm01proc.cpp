// The SMS entity's CP and RP procedures, the same over both bearers.
#include "din3gd.h"
#include "sms0int.h"

namespace {

// Runs the CP and RP exchange of a short message transaction, the same for MM and GPRS. Each
// procedure works on the record behind SMSE and the received message, which the handlers must have
// set up, and returns the next state, or null for no change. A mobile-originated transfer runs
// from the request through the connection and the saved CP-DATA to a result for the supervisor; a
// network-initiated one is acknowledged, handed up and answered.
const t_OperationDescriptor* Stay() { return nullptr; }

// The result of the instance's mobile-originated transaction.
void Result(u8 vp_Kind) {
  smsr09_07SendMessageToAppli(sm03_14Test(SMS_T_SMMA) ? CAPI_SMS_MEMORY_AVAIL_CNF : CAPI_SMS_TRANSMIT_CNF, vp_Kind);
}

// The release is asked for before the record is given up. End, below, omits it for a connection
// that is gone, was never asked for or was released by the caller.
const t_OperationDescriptor* ReleaseAndEnd() {
  smsr09_02ReleaseReq();
  sm03_08DeallocSMSEntity();
  return s_sms_idle;
}

const t_OperationDescriptor* End() {
  sm03_08DeallocSMSEntity();
  return s_sms_idle;
}

void ClearFlags() {
  SMSE.smse_smma_retrans_flag = 0;
  SMSE.smse_smma_req_rec_flag = 0;
  SMSE.smse_flag_repeat = 0;
  sm03_10ReleaseSaved();
}

}  // namespace

// 1. A transaction of the supervisor, or the RP-SMMA's retransmission.
const t_OperationDescriptor* sm01_01Sms_Transmit_Req() {
  // While TRAM runs, an RP-SMMA still has to be repeated, so a new message is refused and its TI
  // given back. A memory-available request passes and stops TRAM further down.
  if (v_cm_OpType == CAPI_SMS_TRANSMIT_REQ && a_sms_TramRunning[act_instance]) {
    // Refused as the router refuses a second transaction.
    const u8 cnf[4] = {sms_Octet(0), CAPI_CAUSE_LOCAL, CM_LOCAL_SMS_BUSY, 0};
    t_MsgHeader* m = cmr07_01AllocMsgBuffer(sizeof cnf);
    for (u8 i = 0; i < sizeof cnf; ++i) reinterpret_cast<u8*>(m + 1)[i] = cnf[i];
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_SPM);
    m->v_OperationType = CAPI_SMS_TRANSMIT_CNF;
    cmr07_04PutMsgBuf(m);
    v_cm_sms_send_ti = CM_TI_NONE;
    return s_sms_idle;
  }
  ClearFlags();
  if (act_instance == 1) v_sms_mtwtack_flag = 0;
  ++SMSE.smse_msg_reference;
  if (v_cm_OpType == SMS_TRAM) {
    // With no TI set, the repetition takes the other one of 0 and 1: after 0 it uses 1, after 1 it
    // uses 0, and 0 if there was none before.
    if (v_cm_sms_send_ti == CM_TI_NONE)
      v_cm_sms_send_ti = v_cm_sms_send_old_ti == CM_TI_NONE ? 0 : static_cast<u8>(v_cm_sms_send_old_ti ^ 1);
    v_cm_act_ti = v_cm_sms_send_ti;
    // Set after ClearFlags, which zeroes both. The retransmission flag makes another failure go to
    // the supervisor instead of starting TRAM again.
    SMSE.smse_smma_req_rec_flag = 1;
    SMSE.smse_smma_retrans_flag = 1;
  } else {
    sms_SetBearer(sms_Octet(0));
    if (v_cm_OpType == CAPI_SMS_MEMORY_AVAIL_REQ) {
      sms_StopTimer(SMS_TRAM);
      SMSE.smse_smma_req_rec_flag = 1;
    }
  }
  if (SMSE.smse_bearer_type == SMSE_NO_BEARER || !sm03_06DcdCapiMsg()) {
    Result(SMS_R_REFUSED);
    return End();
  }
  sms_StartTimer(SMS_TR1M);
  smsr09_01EstablishReq();
  return s_sms_conpend;
}

// 2. The connection is there: the saved CP-DATA goes out.
const t_OperationDescriptor* sm06_01MmsmsEstCnf() {
  // Own and network transactions may run together: if both references are 7, the own one becomes
  // 8, so that an answer fits only one of them.
  if (act_instance == 0 && v_cm_sms_rec_ti != CM_TI_NONE && SMSE.smse_msg_reference == v_cm_sms_rec_ref_id)
    ++SMSE.smse_msg_reference;
  if (SMSE.saved_msg_ptr != nullptr && SMSE.saved_msg_ptr->v_Length > 4)
    reinterpret_cast<u8*>(SMSE.saved_msg_ptr + 1)[4] = SMSE.smse_msg_reference;
  smsr09_03DataReq(SMS_K_SAVED);
  sms_StartTimer(SMS_TC1M);
  return s_sms_conest;
}

// 3. No connection.
const t_OperationDescriptor* sm06_02MmsmsRelInd() {
  sms_StopTimer(SMS_TR1M);
  Result(SMS_R_LOST);
  return End();
}

// 4. A message of the mobile-originated transaction.
const t_OperationDescriptor* sm05_01Sms_Message_Ind() {
  sms_StopTimer(SMS_TC1M);
  if (sm03_04DataCheck(SMS_DC_CP_ACK)) return Stay();
  // Each path below that stays in the state starts TR1M again; without that the wait would have no
  // limit.
  sms_StopTimer(SMS_TR1M);
  if (!sm03_04DataCheck(SMS_DC_CP_DATA)) {
    if (sm03_04DataCheck(SMS_DC_CP_ERROR)) {
      Result(SMS_R_CP);
      return ReleaseAndEnd();
    }
    smsr09_03DataReq(SMS_K_CP_TYPE_NON_EXISTENT);
    sms_StartTimer(SMS_TC1M);
    sms_StartTimer(SMS_TR1M);
    return Stay();
  }
  if (!sm03_04DataCheck(SMS_DC_RP_PRESENT)) {
    smsr09_03DataReq(SMS_K_CP_INVALID_MANDATORY);
    Result(SMS_R_CP);
    return ReleaseAndEnd();
  }
  smsr09_03DataReq(SMS_K_CP_ACK);
  const bool vl_Ack = sm03_04DataCheck(SMS_DC_RP_ACK), vl_Error = sm03_04DataCheck(SMS_DC_RP_ERROR);
  if ((vl_Ack || vl_Error) && !sms_RpAnswerWellFormed()) {
    smsr09_03DataReq(SMS_K_RP_ERROR_96);
    sms_StartTimer(SMS_TR1M);
    return Stay();
  }
  if (vl_Ack) {
    if (sm03_04DataCheck(SMS_DC_OUR_REF)) {
      Result(SMS_R_ACK);
      return ReleaseAndEnd();
    }
    smsr09_03DataReq(SMS_K_RP_ERROR_81);
    sms_StartTimer(SMS_TR1M);
    return Stay();
  }
  if (vl_Error) {
    if (!sm03_04DataCheck(SMS_DC_OUR_REF)) {
      sms_StartTimer(SMS_TR1M);
      return Stay();
    }
    // First refusal of an RP-SMMA with a cause that allows another try: no result yet, as the
    // transaction started by TRAM will report it.
    if (sm03_14Test(SMS_T_SMMA) && sm03_14Test(SMS_T_SMMA_CAUSE) && !sm03_14Test(SMS_T_SMMA_RETRANS)) {
      SMSE.smse_smma_retrans_flag = 1;
      sms_StartTimer(SMS_TRAM);
      return ReleaseAndEnd();
    }
    Result(SMS_R_ERROR);
    return ReleaseAndEnd();
  }
  smsr09_03DataReq(SMS_K_RP_ERROR_97);
  sms_StartTimer(SMS_TR1M);
  return Stay();
}

// 5. The supervisor's answer to a received RP-DATA.
const t_OperationDescriptor* sm05_02CapiSmsReceiveRsp() {
  if (sm03_06DcdCapiMsg()) smsr09_03DataReq(SMS_K_SAVED);
  sms_StopTimer(SMS_TR2M);
  sms_StartTimer(SMS_TC1M);
  v_sms_mtwtack_flag = 1;
  return s_sms_mtend;
}

// 6. No CP-ACK for the CP-DATA.
const t_OperationDescriptor* sm05_06SmseResponseTimeout() {
  // One repetition only. With the durations in smse.h, two TC1M waits take 40, but TR1M (42) has
  // run since the request and expires first if the connection took more than 2.
  if (!SMSE.smse_flag_repeat) {
    SMSE.smse_flag_repeat = 1;
    smsr09_03DataReq(SMS_K_SAVED);
    sms_StartTimer(SMS_TC1M);
    return Stay();
  }
  sms_StopTimer(SMS_TR1M);
  Result(SMS_R_TIMER);
  return ReleaseAndEnd();
}

// 7. The connection is gone.
const t_OperationDescriptor* sm05_03MmsmsRelInd() {
  if (act_instance == 0) {
    sms_StopTimer(SMS_TC1M);
    sms_StopTimer(SMS_TR1M);
    Result(SMS_R_LOST);
  } else {
    sms_StopTimer(SMS_TR2M);
    smsr09_04TransmitCnf(SMS_R_LOST);
  }
  return End();
}

// 8. The connection failed, or GPRS no longer carries the transfer.
const t_OperationDescriptor* sm05_04MmsmsErrInd(bool vp_ClearPriority) {
  if (act_instance == 0) {
    sms_StopTimer(SMS_TC1M);
    sms_StopTimer(SMS_TR1M);
  }
  sms_StopTimer(SMS_TR2M);
  Result(SMS_R_LOST);
  smsr09_02ReleaseReq();
  if (vp_ClearPriority) SMSE.smse_rad_prio_rec_flag = 0;
  return End();
}

// 9. TR1M or TR2M expired.
const t_OperationDescriptor* sm05_05SmseReportTimeout() {
  sms_StopTimer(SMS_TC1M);
  if (sm03_14Test(SMS_T_SMMA) && !sm03_14Test(SMS_T_SMMA_RETRANS)) {
    SMSE.smse_smma_retrans_flag = 1;
    sms_StartTimer(SMS_TRAM);
  } else {
    Result(SMS_R_TIMER);
  }
  return ReleaseAndEnd();
}

// 10. The first message of a network-initiated transaction.
const t_OperationDescriptor* sm01_02Mmsms_Est_Ind() {
  // A new transaction may arrive while the previous answer waits for its CP-ACK. The old message,
  // flags and TC1M go first, or that answer could be repeated into the new exchange.
  ClearFlags();
  v_sms_mtwtack_flag = 0;
  sms_StopTimer(SMS_TC1M);
  if (sm03_04DataCheck(SMS_DC_CP_DATA)) {
    if (!sm03_04DataCheck(SMS_DC_RP_PRESENT)) {
      smsr09_03DataReq(SMS_K_CP_INVALID_MANDATORY);
      return ReleaseAndEnd();
    }
    smsr09_03DataReq(SMS_K_CP_ACK);
    u8 vl_Answer;
    if (sm03_04DataCheck(SMS_DC_RP_DATA)) {
      if (sm03_04DataCheck(SMS_DC_RP_DATA_FULL)) {
        smsr09_06ReceiveInd(0);
        sms_StartTimer(SMS_TR2M);
        return s_sms_conest;
      }
      vl_Answer = SMS_K_RP_ERROR_96;
    } else if (sm03_04DataCheck(SMS_DC_RP_ERROR)) {
      return ReleaseAndEnd();
    } else {
      SMSE.smse_msg_reference = sms_Octet(4);
      vl_Answer = SMS_K_RP_ERROR_98;
    }
    smsr09_03DataReq(vl_Answer);
    sms_StartTimer(SMS_TC1M);
    // Idle does not mean ended here: TC1M runs, its row in s_sms_idle repeats the answer, and the
    // flag keeps the receiving TI from being freed meanwhile.
    v_sms_mtwtack_flag = 1;
    return s_sms_idle;
  }
  if (sm03_04DataCheck(SMS_DC_CP_ACK)) {
    smsr09_03DataReq(SMS_K_CP_INVALID_TI);
  } else if (!sm03_04DataCheck(SMS_DC_CP_ERROR)) {
    smsr09_03DataReq(SMS_K_CP_TYPE_NON_EXISTENT);
  }
  return ReleaseAndEnd();
}

// 11. A message while the answer waits for its CP-ACK.
const t_OperationDescriptor* sm07_01MmsmsDataInd() {
  sms_StopTimer(SMS_TC1M);
  if (sm03_04DataCheck(SMS_DC_CP_ACK) || sm03_04DataCheck(SMS_DC_CP_ERROR)) {
    SMSE.smse_flag_repeat = 0;
    return ReleaseAndEnd();
  }
  // The cause is passed as the kind itself. 98 arises over MM only, since smsr08_41DataInd treats
  // a CP-DATA in an LLC frame as a new transaction.
  smsr09_03DataReq(sm03_04DataCheck(SMS_DC_CP_DATA) ? 98 : 97);
  sms_StartTimer(SMS_TC1M);
  return Stay();
}

// 12. No CP-ACK for the answer.
const t_OperationDescriptor* sm07_04SmseResponseTimeout(const t_OperationDescriptor* pp_Stay) {
  // The first expiry repeats the answer and keeps the caller's state, idle or mtend; the second
  // ends the transaction without a result.
  if (!SMSE.smse_flag_repeat) {
    SMSE.smse_flag_repeat = 1;
    smsr09_03DataReq(SMS_K_SAVED);
    sms_StartTimer(SMS_TC1M);
    return pp_Stay;
  }
  return ReleaseAndEnd();
}

// 13. The connection is gone while the answer waits.
const t_OperationDescriptor* sm07_02MmsmsRelInd(bool vp_Release, bool vp_ClearPriority) {
  sms_StopTimer(SMS_TC1M);
  SMSE.smse_flag_repeat = 0;
  if (vp_Release) smsr09_02ReleaseReq();
  if (vp_ClearPriority) SMSE.smse_rad_prio_rec_flag = 0;
  return End();
}
