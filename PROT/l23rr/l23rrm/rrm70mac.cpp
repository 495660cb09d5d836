// RR's requests to the GPRS MAC (process 2) and to the RLC uplink (6) and
// downlink (7), and its direct calls of MAC's update functions.
#include <cstring>

#include "mac.h"
#include "rrm40gprs.h"

// Builds RR's requests to MAC and the two RLC tasks from the camped cell, the stored system
// information and the mobile's identities. Most functions build a message, fill it and hand it
// over with rrm51_04PutMessageBuffer; assignment messages travel as addresses of kernel blocks
// carried in the request. The start response and the persistence update use no message and call
// MAC directly. The procedure type and radio priority are shared state, so they must be set before
// the start response or the start error is made.
u8 v_rrm_MacProcedure_Type;
u8 v_rrm_MacProcedure_RadioPrio;
// Nonzero while an abort is outstanding; rrm70_05 sends no further request until this is 0 again.
u8 v_rrm_MacProcedure_AbortCause;
// Collects the RRM_PMAX_CHANGED and RRM_CELL_DESC_CHANGED bits until rrm70_11 reports them and
// clears it.
u8 v_rrm_PmaxOrCellDesc;
// First halves of assignments split over two CCCH blocks. The second half comes from the message
// in hand, so these must be filled before the two-block forms of rrm70_07 and rrm70_09 are used.
Ph_CcchInd_t v_rrm_FirstPartDlTbfIa, v_rrm_FirstPartUlTbfIa;

namespace {

constexpr u32 GD_NO_PDCH_ASSIGNMENT = 0x0C460200, GD_RETRY_BIT = 0x0C480300, GD_RADIO_PRIORITY = 0x0C460903;
enum : u8 { RRM_RADIO_PRIOS = 4 };

template <typename T>
T* Build(t_OperationType vp_Op, u16 vp_Dest) {
  return rrm_Build<T>(vp_Op, vp_Dest);
}

T_radio_freq_no CampedArfcn() { return p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->bcch_arfcn : RRM_ARFCN_NONE; }

// The cell channel description of the stored SI1.
const u8* CellChannelDesc() { return &a_rrm_CampedSysinfo[RRM_SLOT_SI1][3]; }

// A 23-octet copy of a CCCH block in a kernel block, for MAC to release.
u8* CopyBlock(const u8* pp_Block) {
  auto* p = static_cast<u8*>(RtkGetMemory(RRM_SI_SIZE));
  std::memcpy(p, pp_Block, RRM_SI_SIZE);
  return p;
}

// Takes the message RR is handling for a CCCH indication, so callers must run while such a message
// is being processed. The pointer leads into that message and is not a copy.
const u8* CurrentCcchBlock() {
  return p_rrm_InFsmMsgPtr != nullptr ? rrm_BodyAs<Ph_CcchInd_t>(p_rrm_InFsmMsgPtr)->Data : nullptr;
}

// The held PDCH ASSIGNMENT COMMAND's layer-3 message.
const u8* HeldPdchAssignment() { return p_rrm_PdchAssignMsgPtr != nullptr ? rrm_Body(p_rrm_PdchAssignMsgPtr) + 2 : nullptr; }

}  // namespace

void rrm70_01CreMacProcedureAllowedReq(u8 vp_NextMacProcResult) {
  auto* b = Build<t_mac_RamMacProcedureAllowedReq>(RAM_MAC_PROCEDURE_ALLOWED_REQ, RRM_DEST_MAC);
  rtk_PutBe16(b->v_BcchArfcn, CampedArfcn());
  b->v_NextMacProcResult = vp_NextMacProcResult;
  rrm51_04PutMessageBuffer();
}

void rrm70_02CrePdchAssignForDwReq() {
  if (p_rrm_PdchAssignMsgPtr == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NO_PDCH_ASSIGNMENT);
    return;
  }
  // Octet 1 of the held body is the layer-3 length and the message starts at octet 2, the same
  // layout HeldPdchAssignment relies on.
  const u8* vl_Body = rrm_Body(p_rrm_PdchAssignMsgPtr);
  const u8 vl_Length = vl_Body[1];
  // MAC reads a whole block: the message, then zeros.
  auto* p = static_cast<u8*>(RtkGetMemory(MAC_PDCH_ASSIGN_BLOCK));
  // Leaving here keeps the held message, since it is released only after its content has been
  // copied.
  if (p == nullptr) return;
  std::memset(p, 0, MAC_PDCH_ASSIGN_BLOCK);
  std::memcpy(p, vl_Body + 2, vl_Length);
  RtkReleaseMemory(p_rrm_PdchAssignMsgPtr);
  // Clearing the pointer with the release prevents a second use of the freed message; a repeated
  // call ends in the defense above.
  p_rrm_PdchAssignMsgPtr = nullptr;
  auto* b = Build<t_mac_RamPdchAssignReq>(RAM_PDCH_ASSIGN_FOR_DW_REQ, RRM_DEST_MAC);
  rtk_PutBe32(b->p_PdchAssignment, rtk_PtrToU32(p));
  rrm51_04PutMessageBuffer();
}

void rrm70_03CreSendCtrlBlockReq() {
  v_rrm_MacIsReady = 2;
  auto* b = Build<t_mac_RamSendCtrlBlockReq>(RAM_SEND_CTRL_BLOCK_REQ, RRM_DEST_MAC);
  // The control block is copied into the request, so a_rrm_CtrlBlockArray may be refilled once the
  // message is sent.
  std::memcpy(b->a_CtrlBlock, a_rrm_CtrlBlockArray, RRM_CTRL_BLOCK);
  rrm51_04PutMessageBuffer();
}

void rrm70_04CreStartMacProcedureErr(u8 vp_ErrCause) {
  auto* b = Build<t_mac_RamStartMacProcedureErr>(RAM_START_MAC_PROCEDURE_ERR, RRM_DEST_MAC);
  b->v_MacProcedureType = v_rrm_MacProcedure_Type;
  b->v_ErrCause = vp_ErrCause;
  rrm51_04PutMessageBuffer();
}

// Latches the cause so that one abort is in progress at a time. Returns false, with nothing sent
// and the first cause kept, when a nonzero cause is already stored.
bool rrm70_05CreAbortMacProcedureReq(u8 vp_AbortCause) {
  if (v_rrm_MacProcedure_AbortCause != 0) return false;
  v_rrm_MacProcedure_AbortCause = vp_AbortCause;
  rrm_SendEmpty(RAM_ABORT_MAC_PROCEDURE_REQ, RRM_DEST_MAC);
  return true;
}

void rrm70_06CreStopMacProcedureRsp() { rrm_SendEmpty(RAM_STOP_MAC_PROCEDURE_RSP, RRM_DEST_MAC); }

void rrm70_07CreImmediateAssignForDwReq(u8 vp_ReceivedInTwoMessages) {
  const u8* vl_Current = CurrentCcchBlock();
  // Tested before any block is allocated, so leaving here strands no memory.
  if (vl_Current == nullptr) return;
  u8* p1;
  u8* p2 = nullptr;
  if (vp_ReceivedInTwoMessages != 0) {
    p1 = CopyBlock(v_rrm_FirstPartDlTbfIa.Data);
    p2 = CopyBlock(vl_Current);
  } else {
    p1 = CopyBlock(vl_Current);
  }
  auto* b = Build<t_mac_RamImmediateAssignForDwReq>(RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ, RRM_DEST_MAC);
  rtk_PutBe32(b->p_ImmediateAssignment1, rtk_PtrToU32(p1));
  rtk_PutBe32(b->p_ImmediateAssignment2, rtk_PtrToU32(p2));
  rrm51_04PutMessageBuffer();
}

// Requests the end of extended measurements before MAC is told to start, then answers as rrm70_09
// does.
void rrm70_10StartMacProcRspAndStopExtMeas(u8 vp_ResponseType) {
  rr44_06StopExtMeas(1);
  rrm70_09CreStartMacProcedureRsp(vp_ResponseType);
}

// Answers MAC by a direct call. Types 0 to 4 supply SI13 or PSI13, the cell channel description
// and any assignment; higher types supply the PRACH parameters and PSI1 to PSI3. Whatever a branch
// does not set stays null or 0xFF. The pointers lead into RR's own stores, not into blocks for MAC
// to release.
void rrm70_09CreStartMacProcedureRsp(u8 vp_ResponseType) {
  t_mac_PrachCtrlParam vl_Prach = {0xFF, 0xFF, 0xFF, 0xFF};
  const u8* psi1 = nullptr;
  const u8* psi2[RRM_PSI2_INST] = {};
  const u8 *psi3 = nullptr, *psi13 = nullptr, *si13 = nullptr, *ca = nullptr;
  const u8 *ia1 = nullptr, *ia2 = nullptr, *pdch = nullptr;
  u8 vl_Pmax = 0xFF;
  u8 vl_Retry = 0;
  u8 vl_Next = v_rrm_CauseOfPccoFailure == 10 ? 1 : 0;
  t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  if (vp_ResponseType <= 4) {
    // One buffer holds either SI13 or PSI13 and its first octet tells them apart: 3 goes out as
    // si13, 4 as psi13, and the other pointer stays null.
    if (s.a_SiPsi13[0] > 3) {
      psi13 = s.a_SiPsi13;
    } else {
      si13 = s.a_SiPsi13;
    }
    ca = CellChannelDesc();
    vl_Pmax = p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->ms_txpwr_max_cch & 31 : 0xFF;
    // Type 0 has a one-block assignment, type 1 the stored half plus the current block, type 3 the
    // held PDCH assignment. Type 2 takes the default: no assignment and retry bit 0.
    switch (vp_ResponseType) {
      case 0:
        ia1 = CurrentCcchBlock();
        vl_Retry = v_rrm_RetryBit;
        break;
      case 1:
        ia1 = v_rrm_FirstPartUlTbfIa.Data;
        ia2 = CurrentCcchBlock();
        vl_Retry = v_rrm_RetryBit;
        break;
      case 3:
        pdch = HeldPdchAssignment();
        vl_Retry = v_rrm_RetryBit;
        vl_Next = 1;
        break;
      case 4: vl_Next = 1; break;
      default: break;
    }
  } else {
    u8 r = v_rrm_MacProcedure_RadioPrio;
    // The priority indexes the PRACH arrays, so a value such as 5 is reported and then lowered to
    // 3.
    if (r >= RRM_RADIO_PRIOS) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_RADIO_PRIORITY);
      r = RRM_RADIO_PRIOS - 1;
    }
    vl_Prach = {v_rrm_PrachMaxRetrans[r], v_rrm_PrachS, v_rrm_PrachTxInt, v_rrm_PrachPersistenceLevel[r]};
    psi1 = s.a_Psi1;
    // Psi2Count is the index of the last instance, hence the <=: a value of 2 passes instances 0,
    // 1 and 2 and leaves the others null.
    for (u8 i = 0; i <= s.Psi2Count && i < RRM_PSI2_INST; ++i) psi2[i] = s.a_Psi2[i];
    psi3 = s.a_Psi3;
    vl_Pmax = p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->gprs_ms_txpwr_max_cch & 31 : 0xFF;
  }
  const T_ms_identity& m = v_rrm_MsIdentity;
  // Procedure type 3 uses the old TLLI as long as one is flagged; other types use the current one.
  const u8* vl_Tlli = v_rrm_MacProcedure_Type == 3 && m.old_tlli_flag == 1 ? m.old_tlli : m.tlli;
  mac06_00RamStartMacProcedureRsp(vl_Prach, psi1, psi2[0], psi2[1], psi2[2], psi2[3], psi2[4], psi2[5], psi2[6],
                                  psi2[7], psi3, psi13, si13, ca, vl_Pmax, ia1, ia2, pdch, v_rrm_MacProcedure_Type,
                                  vl_Retry, vl_Next, vl_Tlli);
}

void rrm70_11CreUpdateSiReq() {
  auto* b = Build<t_mac_RamUpdateSiReq>(RAM_UPDATE_SI_REQ, RRM_DEST_MAC);
  const u8 vl_What = v_rrm_PmaxOrCellDesc & (RRM_PMAX_CHANGED | RRM_CELL_DESC_CHANGED);
  if (vl_What & RRM_CELL_DESC_CHANGED) std::memcpy(b->a_CellChannelDesc, CellChannelDesc(), RRM_CELL_DESC_OCTETS);
  if ((vl_What & RRM_PMAX_CHANGED) && p_rrm_CampedCellPtr != nullptr) {
    b->v_Pmax = p_rrm_CampedCellPtr->ms_txpwr_max_cch & 31;
  }
  b->v_PmaxOrCellDesc = vl_What;
  // Cleared once copied into the request, so each change is reported to MAC once.
  v_rrm_PmaxOrCellDesc = 0;
  rrm51_04PutMessageBuffer();
}

void rrm70_12CreUpdatePersistenceLevelReq(u8* pp_OldPersistenceLevel, u8* pp_PersistenceLevel) {
  mac06_01RamUpdatePersistenceLevelReq(pp_OldPersistenceLevel, pp_PersistenceLevel);
}

void rrm72_01CreUpUpdateConfigReq() {
  auto* b = Build<t_rlu_RlmUpUpdateConfigReq>(RLM_UP_UPDATE_CONFIG_REQ, RRM_DEST_RLU);
  std::memcpy(b->a_Tlli, v_rrm_MsIdentity.tlli, 4);
  rrm51_04PutMessageBuffer();
}

void rrm72_02CreDwUpdateConfigReq() {
  const T_ms_identity& m = v_rrm_MsIdentity;
  auto* b = Build<t_rld_RlmDwUpdateConfigReq>(RLM_DW_UPDATE_CONFIG_REQ, RRM_DEST_RLD);
  std::memcpy(b->a_Tlli, m.tlli, 4);
  std::memcpy(b->a_Ptmsi, m.ptmsi, 4);
  if (m.tmsi_valid) std::memcpy(b->a_Tmsi, m.tmsi, 4);
  const u8 n = m.imsi_length < sizeof m.imsi ? m.imsi_length : sizeof m.imsi;
  b->a_Imsi[0] = m.imsi_length;
  std::memcpy(b->a_Imsi + 1, m.imsi, n);
  b->v_BsCvMax = v_rrm_BsCvMax;
  // Two independent flags share the octet: control acknowledge type 0 sets 0x10 and a nonzero
  // access burst type sets 0x01, so both together give 0x11.
  b->v_CtrlAck = static_cast<u8>((v_rrm_ControlAckType == 0 ? 0x10 : 0) | (v_rrm_AccessBurstType != 0 ? 0x01 : 0));
  b->v_DrxMode = v_rrm_NonDrxFlags != 0 ? 1 : 0;
  // The DRX period is counted in TDMA frames. Split paging spreads 64 multiframes over s blocks:
  // 64 * 52 = 3328 on PCCCH and 64 * 51 = 3264 on CCCH, so s = 32 gives 104 or 102. Without it the
  // period is BS_PA_MFRMS + 2 multiframes of 51 frames, so a stored 0 gives 102 and 7 gives 459.
  u16 s = rrm80_15SplitPgCycle(8);
  if (s > 32) s = 32;
  u16 vl_Period;
  if (v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH) {
    vl_Period = static_cast<u16>(3328 / s);
  } else if (v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH && v_rrm_SpgcCcchSup != 0) {
    vl_Period = static_cast<u16>(3264 / s);
  } else {
    vl_Period = static_cast<u16>(51 * v_rrm_BaPaMfrms + 102);
  }
  rtk_PutBe16(b->v_DrxPeriod, vl_Period);
  rrm51_04PutMessageBuffer();
}

void rrm72_03CreDwUpdateRetryBit() {
  auto* b = Build<t_rld_RlmUpdateRetryBit>(RLM_UPDATE_RETRY_BIT_REQ, RRM_DEST_RLD);
  if (v_rrm_RetryBit <= 1) {
    b->v_RetryBit = v_rrm_RetryBit;
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_RETRY_BIT);
  }
  rrm51_04PutMessageBuffer();
}
