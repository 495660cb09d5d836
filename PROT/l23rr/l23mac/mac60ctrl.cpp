// RR's control blocks, in packet transfer on PACCH and in packet idle on a
// single uplink block, and the control acknowledgements of idle mode.
#include <cstring>

#include "l1s.h"
#include "mac0int.h"

namespace {

// Carries RR's control blocks to layer 1. In packet transfer a block is copied, given a new first
// octet and queued at once. In packet idle it waits in a_mac_RrmCtrlBlock while MAC gets RR's
// start response and then a single uplink block, either from that response or through PRACH.
// Failures mostly meet in mac60_10AbortCtrlBlockSending, where v_mac_RrmAction picks the next
// state, so handlers set that variable before calling it. Control acknowledgements in idle run a
// shorter procedure of their own, which needs no assignment.
enum : u32 { GD_LATE_ASSIGN = 0xD03D0200, GD_LATE_REJECT = 0xD03D0301, GD_LATE_QUEUING = 0xD03D0402 };
enum : u8 { CHANNEL_CCCH = 1, CHANNEL_PCCCH = 0, PAGING_NONE = 2 };

const t_MsgHeader* MsgOf(const t_RtkObject* pp_Object) {
  return pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
}

bool Running(t_OperationType vp_Op) { return RtkTimerExtractValue(mac_TimerId(vp_Op)) != 0; }

void FilterNone() { mac02_07SendRalRefToFilterInd(PAGING_NONE, MAC_FILTER_NONE, 0xFFFF, nullptr, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF); }

void StopPrach() { mac05_10SendEmptyMsg(MACPH_PACK_STOP_PRACH_REQ, PROCESS_L1A); }

// First octet of an uplink control block, worked out when the block is sent so that it holds the
// current retry bit: 0x40 with the bit clear, 0x41 with it set.
u8 Header() { return static_cast<u8>(0x40 | mac_Flag(macflag::RetryBit)); }

u8 DecodeUpAssign(const t_mac_RalPeerUpAssignReq& rp_Msg, t_mac_PacketUplinkAssignment* pp_Pua) {
  const u8 vl_Length = rp_Msg.v_CtrlContentsLength <= MAC_PEER_LONG ? rp_Msg.v_CtrlContentsLength : u8{MAC_PEER_LONG};
  // The frame number and polling time go into the shared TBF data before decoding, whatever the
  // decoder then returns.
  s_mac_UpAndDwTbf.v_ReceivedCtrlBlockFn = rtk_GetBe16(rp_Msg.v_FrameNumber);
  s_mac_UpAndDwTbf.v_PollingExecTime = rtk_GetBe32(rp_Msg.v_PollingExecTime);
  // Filling with 0xFF makes what the decoder leaves untouched read as absent. SingleBlockUsable
  // relies on this when it compares v_MaNumber with 0xFF.
  std::memset(pp_Pua, 0xFF, sizeof *pp_Pua);
  return mac08_12DecodePacketUplinkAssignment(rp_Msg.a_CtrlContents, MAC_PEER_LONG, pp_Pua, vl_Length);
}

bool SingleBlockUsable(const t_mac_PacketUplinkAssignment& rp_Pua) {
  // The allocation type is tested first, so s_SingleAlloc is read only when the assignment is a
  // single block. Timeslots run from 0 to 7.
  return rp_Pua.v_AllocType == MAC_ALLOC_SINGLE && rp_Pua.u_UpAlloc.s_SingleAlloc.v_Timeslot < 8 &&
         rp_Pua.s_MobileAllocationAT.v_MaNumber != 0xFF;
}

// Common end when RR aborts a block in idle: the block is rejected with 21 and the abort
// confirmed. Callers stop their own timer and PRACH first, because nothing here does.
const t_OperationDescriptor* RrmAbort() {
  mac05_00SendReject(RAM_SEND_CTRL_BLOCK_REJ, 21);
  FilterNone();
  mac05_25ResetTbfInfo(3);
  mac05_10SendEmptyMsg(RAM_ABORT_MAC_PROCEDURE_CNF, PROCESS_RR);
  return s_mac_WaitingInfos;
}

const t_OperationDescriptor* EndCtrlAck() {
  mac03_02SendRamStopMacProcedureInd();
  mac05_25ResetTbfInfo(3);
  return s_mac_WaitingForReturnToIdle;
}

}  // namespace

// ---------------------------------------------------------------- shared routines

const t_OperationDescriptor* mac60_10AbortCtrlBlockSending(u8 vp_RejCause, u8 vp_SendFilterInd) {
  // Callers pass 0 after a failed start response or a refused single block, and the filter is then
  // left as it is.
  if (vp_SendFilterInd != 0) FilterNone();
  mac03_02SendRamStopMacProcedureInd();
  mac05_00SendReject(RAM_SEND_CTRL_BLOCK_REJ, vp_RejCause);
  mac05_25ResetTbfInfo(3);
  // Example: a frequency error sets the action to 2 and leads to s_mac_WaitingInfos; with action 0
  // MAC waits for the return to idle.
  return v_mac_RrmAction != 0 ? s_mac_WaitingInfos : s_mac_WaitingForReturnToIdle;
}

const t_OperationDescriptor* mac60_11UpAssignmentForCtrlBlockSending(const t_mac_PacketUplinkAssignment* pp_PUA,
                                                                     u8 vp_ChannelType) {
  if (!SingleBlockUsable(*pp_PUA)) return mac60_10AbortCtrlBlockSending(34, 1);
  if (vp_ChannelType == CHANNEL_PCCCH) FilterNone();
  if (mac05_09SaveUplinkTbfInfo(pp_PUA) != 1) return mac60_10AbortCtrlBlockSending(35, 1);
  // The header replaces RR's first octet in the stored block and has to be in place before the
  // request to layer 1 goes out.
  a_mac_RrmCtrlBlock[0] = Header();
  mac04_07SendMacphPackUlSingleBlockReq();
  return s_mac_UpSingleBlockRequestedForCtrlBlockSending;
}

void mac05_22SendCtrlAck(u8 vp_Timeslot, u16 vp_FrameNumber) {
  // Start of the timeslot in quarter bits. The bitmap 0x20 has timeslot 2 first, so with 625 per
  // slot the result is 1250.
  const u16 vl_Qb = static_cast<u16>(L1_QB_PER_SLOT * mac05_FirstTimeslot(vp_Timeslot));
  u8 al_Block[MAC_CTRL_BLOCK_SIZE];
  mac09_01EncodePacketControlAck(al_Block);
  if (s_mac_CellInfo.v_CtrlAckType != 1) {
    mac04_01SendAccessBurstCtrlBlock(L1S_Q_DL_CTRL_ACK, vl_Qb, vp_FrameNumber, al_Block);
  } else {
    mac04_00SendNormalBurstCtrlBlock(0, 0, 0, 0, 0, L1S_Q_DL_CTRL_ACK, vl_Qb, vp_FrameNumber, MAC_BLOCK_CTRL_ACK,
                                     al_Block);
  }
}

// ---------------------------------------------------------------- in packet transfer

MAC_HANDLER(mac07_06SendCtrlBlockInTransfer) {
  const auto* b = mac_BodyOf<t_mac_RamSendCtrlBlockReqMsg>(pp_Object);
  if (b == nullptr) return nullptr;
  u8 al_Block[MAC_CTRL_BLOCK_SIZE];
  // Works on a copy, since the message body is read-only here and the first octet must change.
  std::memcpy(al_Block, b->a_CtrlBlock, sizeof al_Block);
  al_Block[0] = Header();
  // The identifier MAC_BLOCK_RRM comes back in layer 1's answer; mac07_22 and mac07_23 use it to
  // tell RR's block from MAC's own.
  mac04_00SendNormalBurstCtrlBlock(0, 0, 0, 0, 0, L1S_Q_CTRL_MSG, L1S_NOT_TIMED, L1S_NOT_TIMED, MAC_BLOCK_RRM, al_Block);
  return nullptr;
}

MAC_HANDLER(mac07_10RamSendCtrlBlockRejNotReady) {
  (void)pp_Object;
  mac05_00SendReject(RAM_SEND_CTRL_BLOCK_REJ, 18);
  return nullptr;
}

// Sorts layer 1's confirmations by block identifier. RR hears only of its own block, and a sent
// MAC_BLOCK_PRR starts T3168 in the three states that wait for an assignment on PACCH; other
// identifiers have no effect.
MAC_HANDLER(mac07_22MpPackTxPdchCnf) {
  const u16 vl_Id = mac05_TxBlockId(pp_Object, true);
  if (vl_Id == MAC_BLOCK_RRM) {
    mac05_10SendEmptyMsg(RAM_SEND_CTRL_BLOCK_CNF, PROCESS_RR);
  } else if (vl_Id == MAC_BLOCK_PRR) {
    const t_OperationDescriptor* s = mac_ActiveState();
    if (s == s_mac_WaitingForPacchAssignForUpModif || s == s_mac_WaitingForPacchAssignForUpEstabDuringDw ||
        s == s_mac_WaitingForPacchAssignForUpModifDuringDw) {
      mac05_StartT3168();
    }
  }
  return nullptr;
}

MAC_HANDLER(mac07_23MpPackTxPdchRej) {
  const u16 vl_Id = mac05_TxBlockId(pp_Object, false);
  const t_OperationDescriptor* s = mac_ActiveState();
  if (vl_Id == MAC_BLOCK_PRR) {
    mac05_00SendReject(RAL_UP_TBF_MODIFY_REJ, 1);
    if (s == s_mac_WaitingForPacchAssignForUpModif) return s_mac_UpTbfEstablished;
    if (s == s_mac_WaitingForPacchAssignForUpModifDuringDw) return s_mac_UpAndDwTbfEstablished;
  } else if (vl_Id == MAC_BLOCK_RRM && s != s_mac_WaitingForPacchAssignForUpEstabDuringDw) {
    mac05_00SendReject(RAM_SEND_CTRL_BLOCK_REJ, 1);
  }
  return nullptr;
}

// ---------------------------------------------------------------- in packet idle

MAC_HANDLER(mac10_01RamSendCtrlBlockReq) {
  const auto* b = mac_BodyOf<t_mac_RamSendCtrlBlockReqMsg>(pp_Object);
  if (b == nullptr) return nullptr;
  v_mac_NbNewTransferRequested = 0;
  // While T3172 runs, requests are refused with 24 and the state is kept.
  if (mac05_T3172Running()) {
    mac05_00SendReject(RAM_SEND_CTRL_BLOCK_REJ, 24);
    return nullptr;
  }
  // The block is sent only after RR's response and an assignment, so it is stored beyond the life
  // of this message.
  std::memcpy(a_mac_RrmCtrlBlock, b->a_CtrlBlock, sizeof a_mac_RrmCtrlBlock);
  s_mac_UplinkTbf.s_ChannelReqDesc.v_RadioPrio = 0;
  l1s19_12ClearCtrlMsgQueue();
  mac03_00SendRamStartMacProcedureInd(MAC_PROC_TWO_PHASE, 0, 0, 0, MAC_CTRL_BLOCK_SIZE, 0);
  // Clears the action of an earlier procedure, which would otherwise steer the next state in
  // mac60_10AbortCtrlBlockSending.
  v_mac_RrmAction = 0;
  return s_mac_WaitingForRrmSynchroForCtrlBlockSending;
}

MAC_HANDLER(mac60_01RaaStartMacProcedureRsp) {
  const auto* b = mac_BodyOf<t_mac_RaaStartMacProcedureRsp>(pp_Object);
  if (b == nullptr) return nullptr;
  mac_SetFlag(macflag::L1State, 1);
  t_mac_IA sl_Ia;
  u8 vl_UpOrDw = 0;
  const u8 vl_Result = mac05_20SaveRaaStartMacProcedureRspInfos(b, &sl_Ia, &vl_UpOrDw);
  // Three cases end here: a failed response, an assignment that is not for the uplink, and no
  // assignment with v_MaxRetrans 0xFF, which leaves no PRACH parameters to ask with.
  if (vl_Result == MAC_RSP_FAILED || (vl_Result != MAC_RSP_NO_ASSIGN && vl_UpOrDw != 0) ||
      (vl_Result == MAC_RSP_NO_ASSIGN && b->s_PrachCtrlParam.v_MaxRetrans == 0xFF)) {
    v_mac_RrmAction = 0;
    return mac60_10AbortCtrlBlockSending(67, 0);
  }
  if (vl_Result == MAC_RSP_NO_ASSIGN) {
    mac04_03SendMacphPackFullPccchReq(&b->s_PrachCtrlParam, s_mac_CellInfo.v_AccessBurstType == 1
                                                                ? MAC_PRACH_SINGLE_BLOCK_11
                                                                : MAC_PRACH_SINGLE_BLOCK_8);
    return s_mac_PrachForCtrlBlockSending;
  }
  // Action 4 matters if the assignment is then refused: the abort leads to s_mac_WaitingInfos. A
  // confirmed block sets it back to 0.
  if (vl_Result == MAC_RSP_PDCH) v_mac_RrmAction = 4;
  return mac60_11UpAssignmentForCtrlBlockSending(&sl_Ia.s_UpIA, CHANNEL_CCCH);
}

MAC_HANDLER(mac60_03RrmAbortCtrlBlockSending) {
  (void)pp_Object;
  return RrmAbort();
}

MAC_HANDLER(mac60_07RalUpTbfEstablishReq) {
  (void)pp_Object;
  mac05_00SendReject(RAL_UP_TBF_ESTABLISH_REJ, 18);
  return nullptr;
}

MAC_HANDLER(mac64_00MacphPackUlSingleBlockCnf) {
  (void)pp_Object;
  // Cleared before the stop indication, which reports the action to RR.
  v_mac_RrmAction = 0;
  mac03_02SendRamStopMacProcedureInd();
  mac05_10SendEmptyMsg(RAM_SEND_CTRL_BLOCK_CNF, PROCESS_RR);
  mac05_25ResetTbfInfo(3);
  return s_mac_WaitingForReturnToIdle;
}

MAC_HANDLER(mac64_01MacphPackUlSingleBlockRej) {
  (void)pp_Object;
  return mac60_10AbortCtrlBlockSending(1, 0);
}

// ---------------------------------------------------------------- PRACH for a control block

MAC_HANDLER(mac61_00MacphPackAloha52Ind) { return mac41_00MacphPackAloha52Ind(pp_Object); }

MAC_HANDLER(mac61_01T3186Expiry) {
  (void)pp_Object;
  StopPrach();
  return mac60_10AbortCtrlBlockSending(66, 1);
}

MAC_HANDLER(mac61_02RalPeerUpAssignReq) {
  const auto* b = mac_BodyOf<t_mac_RalPeerUpAssignReq>(pp_Object);
  if (b == nullptr) return nullptr;
  t_mac_PacketUplinkAssignment sl_Pua;
  const u8 vl_Result = DecodeUpAssign(*b, &sl_Pua);
  // T3186 not running means the answer is late: it is reported as non-blocking and the state is
  // kept.
  if (!Running(MAC_T3186)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_LATE_ASSIGN);
    return nullptr;
  }
  mac05_StopTimer(MAC_T3186);
  if (vl_Result != MAC_DEC_OK) {
    if (vl_Result == MAC_DEC_FREQ) v_mac_RrmAction = 2;
    StopPrach();
    return mac60_10AbortCtrlBlockSending(vl_Result == MAC_DEC_FREQ ? MAC_DEC_FREQ : MAC_DEC_INVALID, 1);
  }
  // mac60_11 will refuse this assignment with 34, and its abort path does not stop PRACH, so that
  // is done here.
  if (!SingleBlockUsable(sl_Pua)) StopPrach();
  s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~MAC_UP_PDCH_ASSIGN);
  return mac60_11UpAssignmentForCtrlBlockSending(&sl_Pua, CHANNEL_PCCCH);
}

MAC_HANDLER(mac61_03RalPeerAccessRejReq) {
  if (!Running(MAC_T3186)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_LATE_REJECT);
    return nullptr;
  }
  mac05_StopTimer(MAC_T3186);
  StopPrach();
  if (mac41_02ProcessAccessReject(MsgOf(pp_Object)) != MAC_DEC_OK) return mac60_10AbortCtrlBlockSending(67, 1);
  // With the flag at 0, the expiry of T3170 no longer turns action 0 into 6 (see mac62_04).
  mac_SetFlag(macflag::AccessQueuedOrRejected, 0);
  // An assignment may still follow the reject; T3170 limits the wait and mac62_00 takes the
  // assignment.
  mac05_StartT3170();
  return s_mac_AccessRejectedForCtrlBlockSending;
}

MAC_HANDLER(mac61_04RalPeerQueuingOrPollingReq) {
  (void)pp_Object;
  if (!Running(MAC_T3186)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_LATE_QUEUING);
    return nullptr;
  }
  mac05_StopTimer(MAC_T3186);
  StopPrach();
  return mac60_10AbortCtrlBlockSending(22, 1);
}

MAC_HANDLER(mac61_06RamAbortMacProcedureReq) {
  (void)pp_Object;
  mac05_StopTimer(MAC_T3186);
  StopPrach();
  return RrmAbort();
}

// ---------------------------------------------------------------- after the bursts or a reject

MAC_HANDLER(mac62_00RalPeerUpAssignReq) {
  const auto* b = mac_BodyOf<t_mac_RalPeerUpAssignReq>(pp_Object);
  if (b == nullptr) return nullptr;
  mac05_StopTimer(MAC_T3170);
  v_mac_RrmAction = 0;
  // An assignment after a reject with wait indication ends the wait: T3172 stops and the filter is
  // told before the assignment is used.
  if (mac_ActiveState() == s_mac_AccessRejectedForCtrlBlockSending && mac05_T3172Running()) {
    mac05_11StopT3172();
    mac02_07SendRalRefToFilterInd(0, MAC_FILTER_T3172, 0xFFFF, nullptr, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF);
  }
  t_mac_PacketUplinkAssignment sl_Pua;
  const u8 vl_Result = DecodeUpAssign(*b, &sl_Pua);
  if (vl_Result == MAC_DEC_FREQ) {
    v_mac_RrmAction = 2;
    return mac60_10AbortCtrlBlockSending(MAC_DEC_FREQ, 1);
  }
  if (vl_Result != MAC_DEC_OK) return mac60_10AbortCtrlBlockSending(MAC_DEC_INVALID, 1);
  s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~MAC_UP_PDCH_ASSIGN);
  return mac60_11UpAssignmentForCtrlBlockSending(&sl_Pua, CHANNEL_PCCCH);
}

MAC_HANDLER(mac62_01RalPeerAccessRejectReq) {
  if (mac41_02ProcessAccessReject(MsgOf(pp_Object)) != MAC_DEC_OK) {
    mac05_StopTimer(MAC_T3170);
    return mac60_10AbortCtrlBlockSending(67, 1);
  }
  // T3170 is neither stopped nor restarted, so a further reject does not lengthen the wait.
  mac_SetFlag(macflag::AccessQueuedOrRejected, 0);
  return s_mac_AccessRejectedForCtrlBlockSending;
}

MAC_HANDLER(mac62_02RalPeerQueuingOrPollingReq) {
  (void)pp_Object;
  mac05_StopTimer(MAC_T3170);
  return mac60_10AbortCtrlBlockSending(22, 1);
}

MAC_HANDLER(mac62_04T3170Expired) {
  (void)pp_Object;
  // Flag 2 means bursts went out and no answer was processed. Action 0 then becomes 6 and leads to
  // s_mac_WaitingInfos; an action already set, such as 1, is kept.
  if (v_mac_RrmAction == 0 && mac_Flag(macflag::AccessQueuedOrRejected) == 2) v_mac_RrmAction = 6;
  return mac60_10AbortCtrlBlockSending(65, 1);
}

MAC_HANDLER(mac62_05RamAbortMacProcedureReq) {
  (void)pp_Object;
  mac05_StopTimer(MAC_T3170);
  return RrmAbort();
}

// ---------------------------------------------------------------- control acknowledgement in idle mode

MAC_HANDLER(mac10_09RalDwStartCtrlAckReq) {
  const auto* b = mac_BodyOf<t_mac_RalDwStartCtrlAckReq>(pp_Object);
  if (b == nullptr) return nullptr;
  // Kept until RR's start response, when the request to layer 1 is built. The upper 16 bits are
  // the frame and the lower 16 the quarter bit: 0x006404E2 is frame 100, quarter bit 1250.
  s_mac_UpAndDwTbf.v_PollingExecTime = rtk_GetBe32(b->v_PollingExecTime);
  l1s19_12ClearCtrlMsgQueue();
  mac03_00SendRamStartMacProcedureInd(MAC_PROC_CTRL_ACK, 0, 0, 0, 0, 0);
  v_mac_RrmAction = 0;
  return s_mac_WaitingForRrmSynchroForControlAckSending;
}

MAC_HANDLER(mac12_00RaaStartMacProcedureRsp) {
  const auto* b = mac_BodyOf<t_mac_RaaStartMacProcedureRsp>(pp_Object);
  if (b == nullptr) return nullptr;
  t_mac_IA sl_Ia;
  // Only a failed response ends the procedure; a response without assignment is enough for an
  // acknowledgement.
  if (mac05_20SaveRaaStartMacProcedureRspInfos(b, &sl_Ia) == MAC_RSP_FAILED) return EndCtrlAck();
  mac04_13SendMacphPackCtrlAckReq(b->s_PrachCtrlParam.v_MaxRetrans);
  mac_SetFlag(macflag::L1State, 1);
  mac03_03SendRamL1ChangeStateInd(1);
  return s_mac_PacketControlAckSending;
}

MAC_HANDLER(mac12_01RamStartMacProcedureErr) {
  (void)pp_Object;
  v_mac_RrmAction = 0;
  mac03_02SendRamStopMacProcedureInd();
  return s_mac_WaitingForReturnToIdle;
}

// Confirms the abort without a reject, as no block of RR's is pending here.
MAC_HANDLER(mac12_02RamAbortMacProcedureReq) {
  (void)pp_Object;
  mac05_25ResetTbfInfo(3);
  mac05_10SendEmptyMsg(RAM_ABORT_MAC_PROCEDURE_CNF, PROCESS_RR);
  return s_mac_WaitingInfos;
}

MAC_HANDLER(mac14_00RalDwEndCtrlAckReq) {
  (void)pp_Object;
  v_mac_RrmAction = 0;
  return EndCtrlAck();
}
