// RR's permission to start procedures, the end of a procedure, RLC's
// readiness and the handlers of new packet system information.
#include <cstring>

#include "mac0int.h"

namespace {

// The move, or the abort rendezvous while an abort response is missing.
const t_OperationDescriptor* MoveOrRendezvous(const t_OperationDescriptor* pp_Next) {
  if (mac_Flag(macflag::AbortUpTbf) == 0 && mac_Flag(macflag::AbortDwTbf) == 0) return pp_Next;
  // With an abort response still due, the target state is parked here, and nullptr makes the
  // handler name no new state for now.
  p_mac_AbortTbfNextState = pp_Next;
  return nullptr;
}

bool InState(std::initializer_list<const t_OperationDescriptor*> vp_States) {
  const t_OperationDescriptor* pl_State = mac_ActiveState();
  for (const t_OperationDescriptor* s : vp_States) {
    if (s == pl_State) return true;
  }
  return false;
}

bool UplinkTbfState() {
  return InState({s_mac_UpTbfEstablished, s_mac_WaitingForPacchAssignForUpModif, s_mac_TransferRequestedForUpModif,
                  s_mac_UpAndDwTbfEstablished, s_mac_WaitingForPacchAssignForUpModifDuringDw,
                  s_mac_TransferRequestedForUpModifDuringDw, s_mac_TransferRequestedForDwModifDuringUp,
                  s_mac_NormalReleasingUpTbf});
}

bool DownlinkTbfState() {
  // This state can hold with or without a downlink TBF, so the flag decides.
  if (InState({s_mac_NormalReleasingUpTbf})) return mac_Flag(macflag::DwOngoing) != 0;
  return InState({s_mac_DwTbfEstablished, s_mac_TransferRequestedForDwModif,
                  s_mac_WaitingForPacchAssignForUpEstabDuringDw, s_mac_UpAndDwTbfEstablished,
                  s_mac_WaitingForPacchAssignForUpModifDuringDw, s_mac_TransferRequestedForUpModifDuringDw,
                  s_mac_TransferRequestedForDwModifDuringUp});
}

// The power, RLC-parameter and T3192 steps of PSI1 and PSI13.
void ApplyCommon(const t_mac_GlobalPowCtrlParam8& rp_Gpc, const t_mac_RlcUpParam& rp_Rlc, u8 vp_T3192) {
  t_mac_GlobalPowCtrlParam& g = s_mac_UpAndDwTbf.s_GlobalPowCtrlParam;
  // Compared member by member because the message uses another type than the record. Layer 1 is
  // written to just when a value differs, so a repeated PSI causes no message.
  if (g.v_Alpha != rp_Gpc.v_Alpha || g.v_TAvgW != rp_Gpc.v_TAvgW || g.v_TAvgT != rp_Gpc.v_TAvgT ||
      g.v_Pb != rp_Gpc.v_Pb || g.v_PcMeas != rp_Gpc.v_PcMeas || g.v_NAvgI != rp_Gpc.v_NAvgI) {
    g = {rp_Gpc.v_Alpha, rp_Gpc.v_TAvgW, rp_Gpc.v_TAvgT, rp_Gpc.v_Pb, rp_Gpc.v_PcMeas, rp_Gpc.v_NAvgI};
    mac04_09SendMacphPackUpdateTaTxReq(1);
  }
  t_mac_RlcUpParam& r = s_mac_CellInfo.s_RlcUpParam;
  if (std::memcmp(&r, &rp_Rlc, sizeof r) != 0) {
    r = rp_Rlc;
    // The record is updated first, as the sender takes no values. Outside an uplink TBF nothing is
    // sent and the new parameters wait in s_mac_CellInfo.
    if (UplinkTbfState()) mac01_04SendRalUpUpdateConfigInd();
  }
  if (s_mac_CellInfo.v_T3192Value != vp_T3192) {
    s_mac_CellInfo.v_T3192Value = vp_T3192;
    if (DownlinkTbfState()) mac02_06SendRalDwUpdateConfigInd();
  }
}

}  // namespace

bool mac05_T3172Running() {
  const u32 vl_Id = s_mac_CurrentCell.v_T3172Id;
  return vl_Id != MAC_TIMER_NONE && vl_Id != MAC_TIMER_INITIAL;
}

// The highest bit is timeslot 0, so 0x30 gives 2. An empty bitmap gives 0, the same as 0x80, so a
// caller that can have one must test for it first.
u8 mac05_FirstTimeslot(u8 vp_Bitmap) {
  for (u8 i = 0; i < 8; ++i) {
    if ((vp_Bitmap & 0x80u >> i) != 0) return i;
  }
  return 0;
}

// Whether T3172 runs in the new serving cell vp_Arfcn; the serving cell
// becomes it.
bool mac20_01IsT3172RunningInTheNewCell(u16 vp_Arfcn) {
  for (const t_mac_Cell& c : a_mac_CellWithT3172) {
    if (c.v_Arfcn != vp_Arfcn || c.v_T3172Id == MAC_TIMER_NONE || c.v_T3172Id == MAC_TIMER_INITIAL) continue;
    // The entry is copied with its timer identity, which mac05_T3172Running looks at afterwards.
    s_mac_CurrentCell = c;
    mac02_07SendRalRefToFilterInd(1, MAC_FILTER_T3172, 0xFFFF, nullptr, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF);
    return true;
  }
  s_mac_CurrentCell = {MAC_TIMER_NONE, vp_Arfcn};
  // In these two states the indication is left out; mac07_21, which calls this before it leaves
  // the state, rejects the pending request instead.
  if (!InState({s_mac_WaitingForRrmSynchroForUpEstab, s_mac_WaitingForRrmSynchroForCtrlBlockSending})) {
    mac02_07SendRalRefToFilterInd(0, MAC_FILTER_T3172, 0xFFFF, nullptr, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF);
  }
  return false;
}

// Takes RR's permission. In an unchanged cell RLC and RR are told at once and MAC goes idle. In a
// new cell RLC must answer first, and RR gets RAM_MAC_IS_READY_IND from mac11_00 or mac11_01 when
// it does.
MAC_HANDLER(mac20_00RamMacProcedureAllowedReq) {
  const auto* b = mac_BodyOf<t_mac_RamMacProcedureAllowedReqMsg>(pp_Object);
  if (b == nullptr) return nullptr;
  mac_SetFlag(macflag::L1State, 0);
  mac_SetFlag(macflag::NextMacProcResult, b->v_NextMacProcResult == 1 ? 1 : 0);
  const u16 vl_Arfcn = rtk_GetBe16(b->v_BcchArfcn);
  if (vl_Arfcn == s_mac_CurrentCell.v_Arfcn) {
    mac01_01SendRalUpMacIsReadyInd(0, 0);
    mac05_10SendEmptyMsg(RAM_MAC_IS_READY_IND, PROCESS_RR);
    return MoveOrRendezvous(s_mac_PacketIdle);
  }
  (void)mac20_01IsT3172RunningInTheNewCell(vl_Arfcn);
  mac01_01SendRalUpMacIsReadyInd(1, 1);
  // Makes mac11_01 refuse an establishment with cause 0 if RLC sends one as its answer after the
  // cell change.
  mac_SetFlag(macflag::CheckCtrlBlock, 1);
  return MoveOrRendezvous(s_mac_WaitingForRlcUpReadyRsp);
}

// Takes the same permission in the idle and waiting states tested below. An unchanged cell updates
// just the result flag; a new cell is recorded first, and then what the current state was waiting
// for is ended or started again.
MAC_HANDLER(mac07_21RamMacProcedureAllowedReq) {
  const auto* b = mac_BodyOf<t_mac_RamMacProcedureAllowedReqMsg>(pp_Object);
  if (b == nullptr) return nullptr;
  mac_SetFlag(macflag::NextMacProcResult, b->v_NextMacProcResult == 1 ? 1 : 0);
  const u16 vl_Arfcn = rtk_GetBe16(b->v_BcchArfcn);
  if (vl_Arfcn == s_mac_CurrentCell.v_Arfcn) return nullptr;
  // mac21_00 reads this to tell RLC of the change in its ready indication, then clears it.
  mac_SetFlag(macflag::CellAsChanged, 1);
  const bool vl_Running = mac20_01IsT3172RunningInTheNewCell(vl_Arfcn);
  if (InState({s_mac_PacketIdle, s_mac_WaitingForRlcUpReadyRsp})) {
    // While T3172 runs in the new cell, RLC is not told that MAC is ready and the state stays.
    if (vl_Running) return nullptr;
    mac01_01SendRalUpMacIsReadyInd(1, 1);
    mac_SetFlag(macflag::CheckCtrlBlock, 1);
    return s_mac_WaitingForRlcUpReadyRsp;
  }
  // A request is pending in this state and the next one, so it is rejected before the TBF data are
  // cleared. The three states after them stop without a rejection.
  if (InState({s_mac_WaitingForRrmSynchroForUpEstab})) {
    mac05_00SendReject(RAL_UP_TBF_ESTABLISH_REJ, 18);
  } else if (InState({s_mac_WaitingForRrmSynchroForCtrlBlockSending})) {
    mac05_00SendReject(RAM_SEND_CTRL_BLOCK_REJ, 1);
  } else if (!InState({s_mac_WaitingForRrmSynchroForDwEstab, s_mac_WaitingForRrmSynchroForControlAckSending,
                       s_mac_PacketControlAckSending})) {
    return nullptr;
  }
  mac03_02SendRamStopMacProcedureInd();
  mac05_25ResetTbfInfo(3);
  return s_mac_WaitingForReturnToIdle;
}

MAC_HANDLER(mac21_00RamStopMacProcedureRsp) {
  (void)pp_Object;
  mac_SetFlag(macflag::L1State, 0);
  if (mac_Flag(macflag::RequestDwSingleBlockToL1s) != 0) {
    mac04_02SendMacphPackDlSingleBlockReq();
    mac_SetFlag(macflag::RequestDwSingleBlockToL1s, 0);
  }
  // While T3172 runs RLC gets no ready indication. CellAsChanged is not cleared on this path, so a
  // later pass can still report the change.
  if (mac05_T3172Running()) return MoveOrRendezvous(s_mac_PacketIdle);
  const u8 vl_NewCell = static_cast<u8>(mac_Flag(macflag::CellAsChanged));
  mac_SetFlag(macflag::CellAsChanged, 0);
  mac01_01SendRalUpMacIsReadyInd(vl_NewCell, 1);
  return MoveOrRendezvous(s_mac_WaitingForRlcUpReadyRsp);
}

MAC_HANDLER(mac21_01RamAbortMacProcedureReq) {
  (void)pp_Object;
  mac_SetFlag(macflag::L1State, 0);
  mac05_10SendEmptyMsg(RAM_ABORT_MAC_PROCEDURE_CNF, PROCESS_RR);
  return s_mac_WaitingInfos;
}

MAC_HANDLER(mac11_00RalUpMacIsReadyRsp) {
  (void)pp_Object;
  mac05_10SendEmptyMsg(RAM_MAC_IS_READY_IND, PROCESS_RR);
  mac_SetFlag(macflag::CheckCtrlBlock, 0);
  return s_mac_PacketIdle;
}

// RLC may answer the ready indication with an establishment request in place of the plain response
// that mac11_00 takes. This handler therefore does both jobs: it reports to RR, then starts the
// establishment.
MAC_HANDLER(mac11_01RalUpTbfEstablishReq) {
  const auto* b = mac_BodyOf<t_mac_RalUpTbfEstablishReq>(pp_Object);
  mac05_10SendEmptyMsg(RAM_MAC_IS_READY_IND, PROCESS_RR);
  const bool vl_Check = mac_Flag(macflag::CheckCtrlBlock) != 0;
  mac_SetFlag(macflag::CheckCtrlBlock, 0);
  if (vl_Check && b != nullptr && b->v_EstabCause == 0) {
    mac05_00SendReject(RAL_UP_TBF_ESTABLISH_REJ, 48);
    return s_mac_PacketIdle;
  }
  const t_OperationDescriptor* pl_Next = mac10_00RalUpTbfEstablishReq(pp_Object);
  // Staying put on nullptr would leave MAC waiting for an answer it already has, so nullptr
  // becomes PacketIdle.
  return pl_Next != nullptr ? pl_Next : s_mac_PacketIdle;
}

// ---------------------------------------------------------------- packet system information

MAC_HANDLER(mac07_02RaaUpdatePsi1Req) {
  const auto* b = mac_BodyOf<t_mac_RaaUpdatePsi1Req>(pp_Object);
  if (b == nullptr) return nullptr;
  s_mac_CellInfo.v_T3168Value = b->v_T3168Value;
  s_mac_CellInfo.v_AccessBurstType = b->v_AccBurstType;
  s_mac_CellInfo.v_CtrlAckType = b->v_CtrlAckType;
  ApplyCommon(b->s_GlobalPowCtrlParam, b->s_RlcUpParam, b->v_T3192Value);
  return nullptr;
}

MAC_HANDLER(mac07_04RaaUpdatePsi13Req) {
  const auto* b = mac_BodyOf<t_mac_RaaUpdatePsi13Req>(pp_Object);
  if (b == nullptr) return nullptr;
  t_mac_CellInfo& c = s_mac_CellInfo;
  // The raw form is kept beside the decoded one so that mac07_08 can decode it again when the cell
  // allocation changes.
  c.s_GprsMaSi13Psi13.v_MaNumber = b->s_MaStruct.v_MaNumber;
  std::memcpy(c.s_GprsMaSi13Psi13.a_GprsMobileAllocation, b->s_MaStruct.a_GprsMobileAllocation,
              sizeof c.s_GprsMaSi13Psi13.a_GprsMobileAllocation);
  c.v_T3168Value = b->v_T3168Value;
  c.v_AccessBurstType = b->v_AccBurstType;
  c.v_CtrlAckType = b->v_CtrlAckType;
  c.v_ChangeMark = b->v_ChangeMark;
  // A v_NbFreq of 0xFF marks an allocation without valid frequencies, which must not enter the
  // array.
  if (b->s_GprsMobileAllocation.v_MaNumber == MAC_MA_SI13 && b->s_GprsMobileAllocation.v_NbFreq != 0xFF) {
    mac05_13AddNewMaInMaArray(&b->s_GprsMobileAllocation);
  }
  ApplyCommon(b->s_GlobalPowCtrlParam, b->s_RlcUpParam, b->v_T3192Value);
  return nullptr;
}

MAC_HANDLER(mac07_05RaaUpdatePsi2Req) {
  const auto* b = mac_BodyOf<t_mac_RaaUpdatePsi2Req>(pp_Object);
  if (b == nullptr) return nullptr;
  s_mac_CellInfo.v_ChangeMark = b->v_ChangeMark;
  // The reset comes before the save so that lists from the former PSI2 do not mix with the new
  // ones.
  mac05_15ResetFreqParam();
  t_mac_MaStruct al_Ma[MAC_NB_PSI2_MA];
  for (u8 i = 0; i < MAC_NB_PSI2_MA; ++i) {
    al_Ma[i].v_MaNumber = b->a_MaList[i].v_MaNumber;
    std::memcpy(al_Ma[i].a_GprsMobileAllocation, b->a_MaList[i].a_GprsMobileAllocation,
                sizeof al_Ma[i].a_GprsMobileAllocation);
  }
  mac05_16SaveFreqParam(b->a_RefFreqList, b->a_CellAllocation, al_Ma);
  return nullptr;
}

MAC_HANDLER(mac07_03RaaUpdatePsi3Req) {
  const auto* b = mac_BodyOf<t_mac_RaaUpdatePsi3Req>(pp_Object);
  if (b == nullptr) return nullptr;
  s_mac_CellInfo.v_PMax = b->v_Value;
  // Sent for each PSI3, without the test for a changed value that ApplyCommon makes.
  mac04_09SendMacphPackUpdateTaTxReq(1);
  return nullptr;
}

MAC_HANDLER(mac07_08RamUpdateSiReq) {
  const auto* b = mac_BodyOf<t_mac_RamUpdateSiReqMsg>(pp_Object);
  if (b == nullptr) return nullptr;
  // Bit 1 announces a cell channel description and bit 0 a maximum power, each tested on its own.
  if ((b->v_PmaxOrCellDesc & 2u) != 0) {
    mac05_15ResetFreqParam();
    mac05_DecodeFreqList(b->a_CellChannelDesc, sizeof b->a_CellChannelDesc, s_mac_CellInfo.a_CellAllocation);
    if (s_mac_CellInfo.s_GprsMaSi13Psi13.v_MaNumber == 0xFF) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_UPD_SI);
      return nullptr;
    }
    t_mac_MobileAllocation sl_Ma;
    std::memset(&sl_Ma, 0xFF, sizeof sl_Ma);
    u32 vl_Index = 0;
    // The stored allocation can refer to the cell allocation, so once that is replaced the
    // frequencies must be worked out anew from the raw copy. The copy begins at bit 0, hence the
    // zero index.
    if (mac08_25DecodeGprsMAIe(s_mac_CellInfo.s_GprsMaSi13Psi13.a_GprsMobileAllocation, MAC_RAW_MA_SIZE, &sl_Ma,
                               &vl_Index) == MAC_DEC_OK &&
        sl_Ma.v_NbFreq != 0xFF) {
      sl_Ma.v_MaNumber = MAC_MA_SI13;
      mac05_13AddNewMaInMaArray(&sl_Ma);
    }
  }
  if ((b->v_PmaxOrCellDesc & 1u) != 0) {
    s_mac_CellInfo.v_PMax = b->v_Pmax;
    mac04_09SendMacphPackUpdateTaTxReq(1);
  }
  return nullptr;
}
