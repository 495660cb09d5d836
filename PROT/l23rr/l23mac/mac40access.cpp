// Packet access and uplink TBF establishment: the request in packet idle,
// RR's start response, PRACH with rejects and queuing, one- and two-phase
// access and layer 1's answers.
#include <cstring>

#include "l1s.h"
#include "mac0int.h"

namespace {

// Codes handed to din3_0GeneralDefense. GD_UNACK_ONE_PHASE is raised as non-blocking, the other
// three as blocking.
enum : u32 { GD_UNACK_ONE_PHASE = 0xD0280200, GD_START_ERR = 0xD0280300, GD_TRANSFER_REJ = 0xD02D0100,
             GD_BLOCK_CNF = 0xD02D0200 };
// The channel value tells mac40_02UpAssignForUpTbfEstab how the assignment arrived: CHANNEL_CCCH
// from RR's start response, CHANNEL_PCCCH from AfterDecode. It decides whether the filter is
// cleared and which access type goes into the resource request.
enum : u8 { CHANNEL_CCCH = 1, CHANNEL_PCCCH = 0, PAGING_NONE = 2 };

struct t_Aloha52Ind {
  t_MsgHeader s_Header;
  t_l1a_Macph_PackAloha52Ind s_Body;
};

// A timer counts as running while its remaining value is not 0. For T3186 this also serves as
// state: the PRACH handlers for reject, queuing and assignment drop the message while it is not
// running.
bool Running(t_OperationType vp_Op) { return RtkTimerExtractValue(mac_TimerId(vp_Op)) != 0; }

void FilterNone() { mac02_07SendRalRefToFilterInd(PAGING_NONE, MAC_FILTER_NONE, 0xFFFF, nullptr, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF); }

// The next state depends on v_mac_RrmAction at this moment, so a handler that wants
// s_mac_WaitingInfos must set it before it aborts. For example, MAC_DEC_FREQ sets it to 2 first.
const t_OperationDescriptor* NextAfterFailure() {
  return v_mac_RrmAction != 0 ? s_mac_WaitingInfos : s_mac_WaitingForReturnToIdle;
}

u8 UpTimeslots(const t_mac_PacketUplinkAssignment& rp_Pua) {
  // v_AllocType selects the valid union member, so it must be tested before any member is read. A
  // single block carries a timeslot number, which the table turns into an allocation; a number
  // above 7, such as the 0xFF prefill, gives 0.
  switch (rp_Pua.v_AllocType) {
    case MAC_ALLOC_FIXED: return rp_Pua.u_UpAlloc.s_FixedAlloc.v_TimeslotAllocation;
    case MAC_ALLOC_DYNAMIC:
    case MAC_ALLOC_EXT_DYNAMIC: return rp_Pua.u_UpAlloc.s_DynAlloc.v_TimeslotAllocation;
    case MAC_ALLOC_SINGLE:
      return rp_Pua.u_UpAlloc.s_SingleAlloc.v_Timeslot < 8 ? ar_mac_TimeslotAlloc[rp_Pua.u_UpAlloc.s_SingleAlloc.v_Timeslot]
                                                           : 0;
    default: return 0;
  }
}

// Frame number and polling time of the block that carried the message.
void StoreBlockTiming(const t_mac_RalPeerUpAssignReq& rp_Msg) {
  // Both values arrive big-endian and are kept in host order. Callers store them before decoding,
  // so they are updated even when the assignment is then refused.
  s_mac_UpAndDwTbf.v_ReceivedCtrlBlockFn = rtk_GetBe16(rp_Msg.v_FrameNumber);
  s_mac_UpAndDwTbf.v_PollingExecTime = rtk_GetBe32(rp_Msg.v_PollingExecTime);
}

u8 DecodeUpAssign(const t_mac_RalPeerUpAssignReq& rp_Msg, t_mac_PacketUplinkAssignment* pp_Pua) {
  // The received length is capped at MAC_PEER_LONG, so the decoder is not told of more content
  // than that. The 0xFF fill makes a field the decoder leaves untouched read as absent, which
  // AfterDecode relies on when it compares v_MaNumber with 0xFF.
  const u8 vl_Length = rp_Msg.v_CtrlContentsLength <= MAC_PEER_LONG ? rp_Msg.v_CtrlContentsLength : u8{MAC_PEER_LONG};
  std::memset(pp_Pua, 0xFF, sizeof *pp_Pua);
  return mac08_12DecodePacketUplinkAssignment(rp_Msg.a_CtrlContents, MAC_PEER_LONG, pp_Pua, vl_Length);
}

bool IsTbfAlloc(const t_mac_PacketUplinkAssignment& rp_Pua) {
  return rp_Pua.v_AllocType == MAC_ALLOC_FIXED || rp_Pua.v_AllocType == MAC_ALLOC_DYNAMIC ||
         rp_Pua.v_AllocType == MAC_ALLOC_EXT_DYNAMIC;
}

// Test 1 and the storing of a TBF allocation.
bool CompliantAndStored(const t_mac_PacketUplinkAssignment& rp_Pua) {
  // Only a fixed allocation has a downlink control timeslot here; 0xFF stands for none.
  const u8 vl_DwCtrl = rp_Pua.v_AllocType == MAC_ALLOC_FIXED ? rp_Pua.u_UpAlloc.s_FixedAlloc.v_DwCtrlTimeslot : 0xFF;
  // The two calls report success differently: the compliance test with 0, the saving with 1.
  // Testing first keeps an unusable allocation from being saved over the current TBF data.
  if (mac05_08TestIfAllocIsCompliant(MAC_TEST_UPLINK | MAC_TEST_UP_GAMMA, UpTimeslots(rp_Pua), 0xFF, nullptr, 0xFF,
                                     rp_Pua.v_AllocType, vl_DwCtrl, rp_Pua.a_Gamma) != 0) {
    return false;
  }
  return mac05_09SaveUplinkTbfInfo(&rp_Pua) == 1;
}

void ClearUpPdchAssign() { s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~MAC_UP_PDCH_ASSIGN); }

void StopPrach() { mac05_10SendEmptyMsg(MACPH_PACK_STOP_PRACH_REQ, PROCESS_L1A); }

// The packet channel request for the establishment cause, RLC mode and size.
u8 PrachType() {
  const t_mac_ChannelReqDesc& d = s_mac_UplinkTbf.s_ChannelReqDesc;
  // Burst type 1 uses the _11 value itself, any other type the value one higher. Each _11 constant
  // must therefore be directly followed by its counterpart for the other burst type.
  const u8 vl_Eight = s_mac_CellInfo.v_AccessBurstType == 1 ? 0 : 1;
  u8 vl_Type;
  switch (d.v_EstabCause) {
    case 0: vl_Type = MAC_PRACH_CELL_UPDATE_11; break;
    case 1: vl_Type = MAC_PRACH_PAGE_11; break;
    case 2: vl_Type = MAC_PRACH_MM_11; break;
    default:
      // RLC mode 1 asks for two phases whatever the size. Otherwise the size decides: 129 octets
      // ask for one phase, 128 for the short access.
      if (d.v_RlcMode == 1) {
        vl_Type = MAC_PRACH_TWO_PHASE_11;
      } else if (d.v_NbOctetCount > 128) {
        vl_Type = MAC_PRACH_ONE_PHASE_11;
      } else {
        vl_Type = MAC_PRACH_SHORT_11;
      }
      break;
  }
  return static_cast<u8>(vl_Type + vl_Eight);
}

const t_OperationDescriptor* ReestabOrAbort(u8 vp_AbortCause, bool vp_TbfAbort);

// A decoded assignment in the PRACH and waiting states; 0 when handled.
const t_OperationDescriptor* AfterDecode(u8 vp_Result, const t_mac_PacketUplinkAssignment& rp_Pua, u8 vp_Other) {
  // vp_Other is the reject cause for every result other than MAC_DEC_OK and MAC_DEC_FREQ. The
  // T3186 state passes the decoder's own result here, the later states pass MAC_DEC_INVALID.
  if (vp_Result == MAC_DEC_OK) {
    if (rp_Pua.s_MobileAllocationAT.v_MaNumber == 0xFF) return mac40_01AbortUpTbfEstab(34);
    ClearUpPdchAssign();
    return mac40_02UpAssignForUpTbfEstab(&rp_Pua, CHANNEL_PCCCH);
  }
  if (vp_Result == MAC_DEC_FREQ) {
    v_mac_RrmAction = 2;
    return mac40_01AbortUpTbfEstab(MAC_DEC_FREQ);
  }
  return mac40_01AbortUpTbfEstab(vp_Other);
}

void ToQueued(const t_MsgHeader* pp_Msg) {
  // The TQI starts as 0xFFFF, so an absent notification still leads to the queued state, only
  // without a usable TQI. The decoder's result is ignored for the same reason.
  t_mac_PacketQueuingNotification sl_Pqn{0xFFFF};
  if (const auto* b = mac_Body<t_mac_RalPeerQueuingNotificationReq>(pp_Msg)) {
    (void)mac08_04DecodePacketQueuingNotification(b->a_CtrlContents, MAC_PEER_SHORT, &sl_Pqn);
  }
  StopPrach();
  // The value 1 marks the access as queued. mac43_00RalPeerUpAssignReq reads it to know that
  // T3162, not T3170, is the timer to stop. Callers stop their own timer before coming here.
  mac_SetFlag(macflag::AccessQueuedOrRejected, 1);
  mac05_StartT3162();
  mac02_07SendRalRefToFilterInd(PAGING_NONE, MAC_FILTER_TQI, sl_Pqn.v_Tqi, nullptr, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF);
}

const t_MsgHeader* MsgOf(const t_RtkObject* pp_Object) {
  // p_MessageAddress is a union member and is valid only when the object is a message, so other
  // objects yield null.
  return pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
}

// Layer 1's first transfer confirmation of a TBF: its new state to RR.
void L1TransferState() {
  // mac40_00RaaStartMacProcedureRsp puts the state back to 1, so the first confirmation afterwards
  // moves it to 2 and informs RR, while later ones return here. In test mode the new state is 3.
  if (mac_Flag(macflag::L1State) == 2) return;
  const u8 vl_State = mac_Flag(macflag::TestMode) != 0 ? 3 : 2;
  mac_SetFlag(macflag::L1State, vl_State);
  mac03_03SendRamL1ChangeStateInd(vl_State);
}

const t_OperationDescriptor* ReestabOrAbort(u8 vp_AbortCause, bool vp_TbfAbort) {
  // With action 4 RR is asked to re-establish and no reject or abort goes to RAL. Otherwise
  // vp_TbfAbort chooses the message: false while RAL still waits for its establishment answer,
  // true once mac01_00SendRalUpTbfEstablishCnf has been sent and the TBF has to be aborted
  // instead.
  if (v_mac_RrmAction == 4) {
    mac03_00SendRamStartMacProcedureInd(MAC_PROC_REESTAB, 0xFF, 0xFF, 0xFF, 0xFFFF, 0xFF);
    return s_mac_WaitingForRrmSynchroForUpEstab;
  }
  if (!vp_TbfAbort) return mac40_01AbortUpTbfEstab(vp_AbortCause);
  mac_SetFlag(macflag::AbortUpTbf, 1);
  FilterNone();
  mac01_06SendRalUpTbfAbortInd(vp_AbortCause);
  mac03_02SendRamStopMacProcedureInd();
  mac05_25ResetTbfInfo(3);
  return NextAfterFailure();
}

}  // namespace

// ---------------------------------------------------------------- shared routines

const t_OperationDescriptor* mac40_01AbortUpTbfEstab(u8 vp_RejCause) {
  // Common failure exit: the filter is cleared, RAL gets the reject, RR is told that the procedure
  // stopped, and the TBF data is reset. No timer is stopped in this body, so a handler with one
  // still running, such as mac41_01RalPeerAccessRejectReq with T3186, stops it first.
  FilterNone();
  mac05_00SendReject(RAL_UP_TBF_ESTABLISH_REJ, vp_RejCause);
  mac03_02SendRamStopMacProcedureInd();
  mac05_25ResetTbfInfo(3);
  return NextAfterFailure();
}

const t_OperationDescriptor* mac40_02UpAssignForUpTbfEstab(const t_mac_PacketUplinkAssignment* pp_PUA,
                                                           u8 vp_ChannelType) {
  const t_mac_PacketUplinkAssignment& a = *pp_PUA;
  // The allocation type decides the path. A TBF allocation completes access in one phase; a single
  // block only carries a resource request, whose answer brings the real allocation; any other type
  // is refused with cause 34.
  if (IsTbfAlloc(a)) {
    // PrachType asks for two phases in RLC mode 1, so a direct TBF allocation does not fit the
    // request and is refused.
    if (s_mac_UplinkTbf.s_ChannelReqDesc.v_RlcMode == 1) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_UNACK_ONE_PHASE);
      return mac40_01AbortUpTbfEstab(34);
    }
    if (!CompliantAndStored(a)) return mac40_01AbortUpTbfEstab(34);
    mac04_06SendMacphPackTransferReq(MAC_TBF_ABSENT, MAC_TBF_SET);
    // The flag tells RAL whether contention is already resolved. RR's start response sets it to 1
    // for a PDCH assignment and to 0 for an immediate assignment.
    mac01_00SendRalUpTbfEstablishCnf(static_cast<u8>(mac_Flag(macflag::TlliContentionResolved)));
    return s_mac_TransferRequestedForUpEstabInOnePhase;
  }
  if (a.v_AllocType != MAC_ALLOC_SINGLE) return mac40_01AbortUpTbfEstab(34);
  // The answers to the block and to the transfer request can come in either order, and the mac45
  // handlers combine them through these four flags. They must be cleared before either request
  // goes out, or an answer from an earlier attempt would count for this one.
  mac_SetFlag(macflag::MpPackTxPdchCnfReceived, 0);
  mac_SetFlag(macflag::MpPackTxPdchRejReceived, 0);
  mac_SetFlag(macflag::MacphPackTransferCnfReceived, 0);
  mac_SetFlag(macflag::MacphPackTransferRejReceived, 0);
  if (mac05_09SaveUplinkTbfInfo(pp_PUA) != 1) return mac40_01AbortUpTbfEstab(67);
  if (vp_ChannelType == CHANNEL_PCCCH) FilterNone();
  // Indexed by establishment cause and used only for CCCH: cause 0 gives access type 2, 1 gives 1,
  // 2 gives 3 and 3 gives 0. The check below 4 protects the index; on PCCCH, or with a larger
  // cause, the type is 0.
  static constexpr u8 ka_AccessType[4] = {2, 1, 3, 0};
  const u8 vl_Cause = s_mac_UplinkTbf.s_ChannelReqDesc.v_EstabCause;
  const t_mac_PacketResourceRequest sl_Prr{vp_ChannelType == CHANNEL_CCCH && vl_Cause < 4 ? ka_AccessType[vl_Cause]
                                                                                         : u8{0}};
  u8 al_Block[MAC_CTRL_BLOCK_SIZE];
  std::memset(al_Block, 0xFF, sizeof al_Block);
  const s32 vl_Pos = mac09_00EncodePacketResourceRequest(&sl_Prr, al_Block, 1);
  // The encoder's end position is in bits and is split into byte and bit. Position 77, for
  // example, gives byte 9 and bit 5. A zero or negative position gives 0 and 0.
  const u8 vl_Byte = vl_Pos > 0 ? static_cast<u8>(vl_Pos / 8) : 0;
  const u8 vl_Bit = vl_Pos > 0 ? static_cast<u8>(vl_Pos % 8) : 0;
  // MAC_BLOCK_PRR identifies this block. Layer 1's confirmation or rejection returns an
  // identifier, and mac45_02 and mac45_03 use it to tell this block from one sent for RR.
  mac04_00SendNormalBurstCtrlBlock(0, vl_Byte, vl_Bit, 0, 0, L1S_Q_CTRL_MSG, L1S_NOT_TIMED, L1S_NOT_TIMED,
                                   MAC_BLOCK_PRR, al_Block);
  mac04_06SendMacphPackTransferReq(MAC_TBF_ABSENT, MAC_TBF_SINGLE_BLOCK);
  return s_mac_WaitingForPacchAssignForUpEstabInTwoPhases;
}

// Shared by the reject handlers: it evaluates the message but leaves access timers, PRACH and the
// next state to the caller. A message that is missing or cannot be decoded gives MAC_DEC_INVALID
// and changes neither T3172 nor v_mac_RrmAction.
u8 mac41_02ProcessAccessReject(const t_MsgHeader* pp_RalPeerAccessRejectReq) {
  const auto* b = mac_Body<t_mac_RalPeerAccessRejectReq>(pp_RalPeerAccessRejectReq);
  t_mac_PacketAccessReject sl_Par{0};
  if (b == nullptr || mac08_00DecodePacketAccessReject(b->a_CtrlContents, MAC_PEER_LONG, &sl_Par) != MAC_DEC_OK) {
    return MAC_DEC_INVALID;
  }
  // A nonzero value starts T3172, during which mac10_00RalUpTbfEstablishReq turns down new
  // requests. With 0 there is no waiting time and the action becomes 1.
  if (sl_Par.v_T3172Value != 0) {
    mac05_14StartT3172(sl_Par.v_T3172Value);
    mac02_07SendRalRefToFilterInd(1, MAC_FILTER_T3172, 0xFFFF, nullptr, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF);
  } else {
    v_mac_RrmAction = 1;
  }
  // Must come after the T3172 branch, because action 8 replaces the 1 that may have been set
  // there.
  if (mac_Flag(macflag::NextMacProcResult) != 0) v_mac_RrmAction = 8;
  return MAC_DEC_OK;
}

const t_OperationDescriptor* mac44_01EndUpEstabOk() {
  const t_mac_UplinkTbf& u = s_mac_UplinkTbf;
  // In fixed mode the filter listens on the downlink control timeslot, turned from a number into
  // an allocation. If that number is not below 8, or in another mode, the uplink timeslots are
  // used.
  const u8 vl_Slots = s_mac_UpAndDwTbf.v_MacMode == MAC_MODE_FIXED && u.v_DwCtrlTimeslot < 8
                          ? ar_mac_TimeslotAlloc[u.v_DwCtrlTimeslot]
                          : u.v_TimeslotAllocUp;
  mac02_07SendRalRefToFilterInd(PAGING_NONE, MAC_FILTER_UP_TFI, 0xFFFF, nullptr, 0xFF, 0xFF, u.v_UpTfi, vl_Slots, 0xFF);
  mac05_10SendEmptyMsg(RAM_MAC_IS_READY_IND, PROCESS_RR);
  s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~(MAC_UP_TFI_CHANGE | MAC_UP_TIMESLOT_ALLOC_CHANGE));
  return s_mac_UpTbfEstablished;
}

// ---------------------------------------------------------------- packet idle

MAC_HANDLER(mac10_00RalUpTbfEstablishReq) {
  const auto* b = mac_BodyOf<t_mac_RalUpTbfEstablishReq>(pp_Object);
  if (b == nullptr) return nullptr;
  // The counter holds transfer requests still to be answered after reassignments. A leftover count
  // would make mac44_02 and mac44_03 swallow the answers for the new TBF.
  v_mac_NbNewTransferRequested = 0;
  // While T3172 runs the request is refused with cause 24 before any stored request data is
  // touched, and the state stays as it is.
  if (mac05_T3172Running()) {
    mac05_00SendReject(RAL_UP_TBF_ESTABLISH_REJ, 24);
    return nullptr;
  }
  t_mac_ChannelReqDesc& d = s_mac_UplinkTbf.s_ChannelReqDesc;
  d.v_PeakThroughput = b->v_PeakThroughput;
  d.v_RadioPrio = b->v_RadioPrio;
  d.v_RlcMode = b->v_RlcMode;
  d.v_LlPduType = b->v_LlPduType;
  d.v_NbOctetCount = rtk_GetBe16(b->v_NbOctetCount);
  d.v_EstabCause = b->v_EstabCause;
  v_mac_Tlli = rtk_GetBe32(b->v_Tlli);
  // Causes other than 3 use one phase. Cause 3 does so only in RLC mode 0 with at most 128 octets:
  // 128 gives one phase, 129 gives two, and mode 1 gives two at any size.
  const u8 vl_Type = d.v_EstabCause != 3 || (d.v_RlcMode == 0 && d.v_NbOctetCount <= 128) ? MAC_PROC_ONE_PHASE
                                                                                          : MAC_PROC_TWO_PHASE;
  l1s19_12ClearCtrlMsgQueue();
  mac03_00SendRamStartMacProcedureInd(vl_Type, d.v_RadioPrio, d.v_RlcMode, d.v_LlPduType, d.v_NbOctetCount,
                                      d.v_PeakThroughput);
  // Cleared so that an action left by an earlier procedure does not steer the next state if this
  // one fails.
  v_mac_RrmAction = 0;
  return s_mac_WaitingForRrmSynchroForUpEstab;
}

MAC_HANDLER(mac07_11RalUpTbfEstablishRejNotReady) {
  (void)pp_Object;
  mac05_00SendReject(RAL_UP_TBF_ESTABLISH_REJ, 18);
  return nullptr;
}

// ---------------------------------------------------------------- RR's answer

MAC_HANDLER(mac40_00RaaStartMacProcedureRsp) {
  const auto* b = mac_BodyOf<t_mac_RaaStartMacProcedureRsp>(pp_Object);
  if (b == nullptr) return nullptr;
  mac_SetFlag(macflag::L1State, 1);
  mac_SetFlag(macflag::PollingCcch, 0);
  v_mac_RrmAction = 0;
  t_mac_IA sl_Ia;
  u8 vl_UpOrDw = 0;
  const u8 vl_Result = mac05_20SaveRaaStartMacProcedureRspInfos(b, &sl_Ia, &vl_UpOrDw);
  // The code below reads the uplink part of the immediate assignment, so an assignment with a
  // nonzero vl_UpOrDw is refused along with a failed response.
  if (vl_Result == MAC_RSP_FAILED || ((vl_Result == MAC_RSP_IA || vl_Result == MAC_RSP_PDCH) && vl_UpOrDw != 0)) {
    return mac40_01AbortUpTbfEstab(67);
  }
  // Without an assignment MAC has to request one itself on PRACH. That needs the control
  // parameters, and a v_MaxRetrans of 0xFF marks them as absent.
  if (vl_Result == MAC_RSP_NO_ASSIGN) {
    if (b->s_PrachCtrlParam.v_MaxRetrans == 0xFF) return mac40_01AbortUpTbfEstab(67);
    mac04_03SendMacphPackFullPccchReq(&b->s_PrachCtrlParam, PrachType());
    return s_mac_PrachForUpEstab;
  }
  ClearUpPdchAssign();
  if (vl_Result == MAC_RSP_PDCH) {
    mac_SetFlag(macflag::TlliContentionResolved, 1);
    s_mac_UplinkTbf.v_Flags |= MAC_UP_PDCH_ASSIGN;
  } else {
    mac_SetFlag(macflag::TlliContentionResolved, 0);
  }
  // This assignment came from RR and not in a control block received here, so the frame number of
  // an earlier block must not remain in place.
  s_mac_UpAndDwTbf.v_ReceivedCtrlBlockFn = MAC_NO_TIME;
  const t_mac_PacketUplinkAssignment& a = sl_Ia.s_UpIA;
  // The flag was cleared on entry, so it is nonzero here only if it was set since, while the
  // response was being saved.
  if (mac_Flag(macflag::PollingCcch) != 0) mac05_22SendCtrlAck(UpTimeslots(a), a.v_StartingTime);
  return mac40_02UpAssignForUpTbfEstab(&a, CHANNEL_CCCH);
}

MAC_HANDLER(mac40_03RamStartMacProcedureErr) {
  const auto* b = mac_BodyOf<t_mac_RamStartMacProcedureErrMsg>(pp_Object);
  if (b == nullptr) return nullptr;
  u8 vl_Cause = b->v_ErrCause;
  const t_OperationDescriptor* pl_Next;
  // The cause selects both the next state and what is reported: 5 is passed on as 48, the others
  // unchanged. Causes 16, 17 and 21 wait for new information instead of returning to packet idle.
  // An unlisted cause goes to general defense, with no reject and no state change.
  switch (vl_Cause) {
    case 0: pl_Next = s_mac_PacketIdle; break;
    case 5: vl_Cause = 48; pl_Next = s_mac_PacketIdle; break;
    case 16:
    case 17:
    case 21: pl_Next = s_mac_WaitingInfos; break;
    case 32:
    case 33: pl_Next = s_mac_PacketIdle; break;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_START_ERR);
      return nullptr;
  }
  // The same error can answer a control block request or a TBF establishment. The state still
  // active tells which, and so which reject to send.
  const t_OperationType vl_To = mac_ActiveState() == s_mac_WaitingForRrmSynchroForCtrlBlockSending
                                    ? t_OperationType{RAM_SEND_CTRL_BLOCK_REJ}
                                    : t_OperationType{RAL_UP_TBF_ESTABLISH_REJ};
  mac05_00SendReject(vl_To, vl_Cause);
  return pl_Next;
}

MAC_HANDLER(mac40_04RamAbortMacProcedureReq) {
  (void)pp_Object;
  // PRACH is stopped only in the state where bursts may still be going out. The four timers are
  // all stopped, because the abort does not depend on which step of the access was reached.
  if (mac_ActiveState() == s_mac_PrachForUpEstab) StopPrach();
  for (t_OperationType op : {MAC_T3186, MAC_T3170, MAC_T3162, MAC_T3168}) mac05_StopTimer(op);
  FilterNone();
  mac05_00SendReject(RAL_UP_TBF_ESTABLISH_REJ, 21);
  mac05_25ResetTbfInfo(3);
  mac05_10SendEmptyMsg(RAM_ABORT_MAC_PROCEDURE_CNF, PROCESS_RR);
  return s_mac_WaitingInfos;
}

// ---------------------------------------------------------------- PRACH

MAC_HANDLER(mac41_00MacphPackAloha52Ind) {
  const auto* b = mac_BodyOf<t_Aloha52Ind>(pp_Object);
  if (b == nullptr) return nullptr;
  const bool vl_Valid = b->s_Body.PRACH_RandomReference != 0xFFFF;
  const t_OperationDescriptor* pl_Next = nullptr;
  // v_MaxRetrans counts the retransmissions left. Starting at 2, the first indication lowers it to
  // 1 and starts T3186, the second lowers it to 0, and the third takes the else branch, where
  // T3170 starts and the state changes. 0xFF also takes that branch.
  if (s_mac_CellInfo.v_MaxRetrans > 0 && s_mac_CellInfo.v_MaxRetrans != 0xFF) {
    --s_mac_CellInfo.v_MaxRetrans;
    if (!Running(MAC_T3186)) {
      mac05_StartT3186();
      // The value 2 means neither queued nor rejected so far; mac42_01T3170Expired tests for it.
      mac_SetFlag(macflag::AccessQueuedOrRejected, 2);
      mac_SetFlag(macflag::RetryBit, 0);
    } else if (vl_Valid) {
      mac_SetFlag(macflag::RetryBit, 1);
    }
  } else {
    // T3186 not running here means that the first indication is also the last, so the flag has not
    // yet been set for this access.
    if (!Running(MAC_T3186)) mac_SetFlag(macflag::AccessQueuedOrRejected, 2);
    mac05_StopTimer(MAC_T3186);
    mac05_StartT3170();
    if (vl_Valid) mac_SetFlag(macflag::RetryBit, 1);
    pl_Next = mac_ActiveState() == s_mac_PrachForCtrlBlockSending ? s_mac_WaitingForPccchAssignForCtrlBlockSending
                                                               : s_mac_WaitingForPccchAssignForUpEstab;
  }
  // The filter needs the frame number and random reference of each burst to recognise an answer to
  // it. A reference of 0xFFFF is not passed on, though the indication has already been counted
  // above.
  if (vl_Valid) {
    t_mac_PacketReqRef sl_Ref;
    rtk_PutBe16(sl_Ref.v_FrameNumber, b->s_Body.FN_Modulo42432);
    rtk_PutBe16(sl_Ref.v_RandomAccessInfo, b->s_Body.PRACH_RandomReference);
    mac02_07SendRalRefToFilterInd(PAGING_NONE, MAC_FILTER_REQ_REF, 0xFFFF, &sl_Ref, 0xFF, 0xFF, 0xFF, 0xFF,
                                  static_cast<u8>(mac_Flag(macflag::RetryBit)));
  }
  return pl_Next;
}

MAC_HANDLER(mac07_26MacphPackAloha52Ind) {
  const auto* b = mac_BodyOf<t_Aloha52Ind>(pp_Object);
  // Only the request reference is handed to the filter, always with the retry bit set. Unlike
  // mac41_00MacphPackAloha52Ind, the retransmission count, the timers and the state stay as they
  // are.
  if (b == nullptr || b->s_Body.PRACH_RandomReference == 0xFFFF) return nullptr;
  mac_SetFlag(macflag::RetryBit, 1);
  t_mac_PacketReqRef sl_Ref;
  rtk_PutBe16(sl_Ref.v_FrameNumber, b->s_Body.FN_Modulo42432);
  rtk_PutBe16(sl_Ref.v_RandomAccessInfo, b->s_Body.PRACH_RandomReference);
  mac02_07SendRalRefToFilterInd(PAGING_NONE, MAC_FILTER_REQ_REF, 0xFFFF, &sl_Ref, 0xFF, 0xFF, 0xFF, 0xFF, 1);
  return nullptr;
}

MAC_HANDLER(mac41_01RalPeerAccessRejectReq) {
  // T3186 starts with the first burst indication, so without it there is no access that this
  // reject could answer.
  if (!Running(MAC_T3186)) return nullptr;
  if (mac41_02ProcessAccessReject(MsgOf(pp_Object)) != MAC_DEC_OK) {
    StopPrach();
    mac05_StopTimer(MAC_T3186);
    return mac40_01AbortUpTbfEstab(MAC_DEC_INVALID);
  }
  // The value 0 marks the access as rejected, so a later T3170 expiry does not set action 6. T3170
  // now limits the wait for an assignment that may still follow.
  mac_SetFlag(macflag::AccessQueuedOrRejected, 0);
  StopPrach();
  mac05_StopTimer(MAC_T3186);
  mac05_StartT3170();
  return s_mac_AccessRejectedOrQueuedForUpEstab;
}

MAC_HANDLER(mac41_05RalPeerQueuingNofificationReq) {
  if (!Running(MAC_T3186)) return nullptr;
  mac05_StopTimer(MAC_T3186);
  ToQueued(MsgOf(pp_Object));
  return s_mac_AccessRejectedOrQueuedForUpEstab;
}

MAC_HANDLER(mac41_04RalPeerUpAssignReq) {
  const auto* b = mac_BodyOf<t_mac_RalPeerUpAssignReq>(pp_Object);
  if (b == nullptr) return nullptr;
  StoreBlockTiming(*b);
  if (!Running(MAC_T3186)) return nullptr;
  mac05_StopTimer(MAC_T3186);
  t_mac_PacketUplinkAssignment sl_Pua;
  const u8 vl_Result = DecodeUpAssign(*b, &sl_Pua);
  return AfterDecode(vl_Result, sl_Pua, vl_Result);
}

MAC_HANDLER(mac41_03T3186Expired) {
  (void)pp_Object;
  StopPrach();
  return mac40_01AbortUpTbfEstab(66);
}

// ---------------------------------------------------------------- after the bursts, rejected or queued

MAC_HANDLER(mac42_00RalPeerUpAssignReq) {
  const auto* b = mac_BodyOf<t_mac_RalPeerUpAssignReq>(pp_Object);
  if (b == nullptr) return nullptr;
  mac05_StopTimer(MAC_T3170);
  StoreBlockTiming(*b);
  t_mac_PacketUplinkAssignment sl_Pua;
  return AfterDecode(DecodeUpAssign(*b, &sl_Pua), sl_Pua, MAC_DEC_INVALID);
}

MAC_HANDLER(mac42_02RalPeerAccessRejectReq) {
  // After a valid reject T3170 keeps running from its earlier start and is not restarted; it is
  // stopped only when the access is aborted.
  if (mac41_02ProcessAccessReject(MsgOf(pp_Object)) != MAC_DEC_OK) {
    mac05_StopTimer(MAC_T3170);
    return mac40_01AbortUpTbfEstab(MAC_DEC_INVALID);
  }
  mac_SetFlag(macflag::AccessQueuedOrRejected, 0);
  return s_mac_AccessRejectedOrQueuedForUpEstab;
}

MAC_HANDLER(mac42_03RalPeerQueuingNofificationReq) {
  mac05_StopTimer(MAC_T3170);
  ToQueued(MsgOf(pp_Object));
  return s_mac_AccessRejectedOrQueuedForUpEstab;
}

MAC_HANDLER(mac42_01T3170Expired) {
  (void)pp_Object;
  // Action 6 applies only when the network neither queued nor rejected the access and no other
  // action is pending. It makes the abort lead to s_mac_WaitingInfos instead of the return to
  // idle.
  if (v_mac_RrmAction == 0 && mac_Flag(macflag::AccessQueuedOrRejected) == 2) v_mac_RrmAction = 6;
  return mac40_01AbortUpTbfEstab(65);
}

MAC_HANDLER(mac43_00RalPeerUpAssignReq) {
  const auto* b = mac_BodyOf<t_mac_RalPeerUpAssignReq>(pp_Object);
  if (b == nullptr) return nullptr;
  StoreBlockTiming(*b);
  t_mac_PacketUplinkAssignment sl_Pua;
  const u8 vl_Result = DecodeUpAssign(*b, &sl_Pua);
  // This state is reached after either a reject or a queuing notification, each with its own
  // timer, and the flag tells which one to stop.
  const bool vl_Queued = mac_Flag(macflag::AccessQueuedOrRejected) == 1;
  mac05_StopTimer(vl_Queued ? MAC_T3162 : MAC_T3170);
  // A valid assignment after a reject ends the waiting time, so T3172 is stopped and the filter
  // told. If decoding failed, T3172 goes on running.
  if (vl_Result == MAC_DEC_OK && !vl_Queued && mac05_T3172Running()) {
    mac05_11StopT3172();
    mac02_07SendRalRefToFilterInd(0, MAC_FILTER_T3172, 0xFFFF, nullptr, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF);
  }
  return AfterDecode(vl_Result, sl_Pua, MAC_DEC_INVALID);
}

MAC_HANDLER(mac43_01T3162Expired) {
  (void)pp_Object;
  return mac40_01AbortUpTbfEstab(64);
}

// ---------------------------------------------------------------- one-phase transfer requested

MAC_HANDLER(mac44_02MacphPackTransferCnf) {
  (void)pp_Object;
  L1TransferState();
  // Each reassignment in mac44_04RalPeerUpAssignReq adds one more transfer request. With one
  // reassignment the count is 1: the first confirmation belongs to the replaced request and only
  // lowers it to 0, the second one completes the establishment.
  if (v_mac_NbNewTransferRequested > 0) {
    --v_mac_NbNewTransferRequested;
    return nullptr;
  }
  // RR hears that the TBF is established only if contention is already resolved, and only if
  // NextMacProcResult is set. The flag is then cleared so that the indication is not repeated.
  if (mac_Flag(macflag::TlliContentionResolved) != 0) {
    v_mac_RrmAction = 0;
    if (mac_Flag(macflag::NextMacProcResult) != 0) {
      mac05_10SendEmptyMsg(RAM_TBF_ESTABLISHED_IND, PROCESS_RR);
      mac_SetFlag(macflag::NextMacProcResult, 0);
    }
  }
  return mac44_01EndUpEstabOk();
}

MAC_HANDLER(mac44_03MacphPackTransferRej) {
  (void)pp_Object;
  // A rejection of a replaced request is only counted off, since the answer to the newer one is
  // still to come.
  if (v_mac_NbNewTransferRequested > 0) {
    --v_mac_NbNewTransferRequested;
    return nullptr;
  }
  return ReestabOrAbort(1, true);
}

MAC_HANDLER(mac44_04RalPeerUpAssignReq) {
  const auto* b = mac_BodyOf<t_mac_RalPeerUpAssignReq>(pp_Object);
  if (b == nullptr) return nullptr;
  StoreBlockTiming(*b);
  t_mac_PacketUplinkAssignment sl_Pua;
  const u8 vl_Result = DecodeUpAssign(*b, &sl_Pua);
  if (vl_Result == MAC_DEC_FREQ) {
    v_mac_RrmAction = 2;
    return mac40_01AbortUpTbfEstab(MAC_DEC_FREQ);
  }
  if (vl_Result != MAC_DEC_OK) return mac40_01AbortUpTbfEstab(MAC_DEC_INVALID);
  if (!IsTbfAlloc(sl_Pua) || !CompliantAndStored(sl_Pua)) return mac40_01AbortUpTbfEstab(34);
  // Raised before the new request, so that the answer to the previous one is recognised as
  // outdated. RAL already has its establishment confirmation and therefore gets a modification
  // indication.
  ++v_mac_NbNewTransferRequested;
  mac04_06SendMacphPackTransferReq(MAC_TBF_ABSENT, MAC_TBF_SET);
  mac01_02SendRalUpTbfModifyCnfInd(RAL_UP_TBF_MODIFY_IND);
  return nullptr;
}

// ---------------------------------------------------------------- two-phase access

MAC_HANDLER(mac45_00MacphPackTransferCnf) {
  (void)pp_Object;
  // If the resource request block was already rejected, this was the last answer awaited and the
  // access fails now. Otherwise T3168 starts once both the transfer and the block are confirmed,
  // whichever comes second.
  if (mac_Flag(macflag::MpPackTxPdchRejReceived) != 0) return ReestabOrAbort(34, false);
  L1TransferState();
  mac_SetFlag(macflag::MacphPackTransferCnfReceived, 1);
  if (mac_Flag(macflag::MpPackTxPdchCnfReceived) != 0) mac05_StartT3168();
  return nullptr;
}

MAC_HANDLER(mac45_01MacphPackTransferRej) {
  (void)pp_Object;
  if (mac_Flag(macflag::MpPackTxPdchRejReceived) != 0) return ReestabOrAbort(34, false);
  // A confirmed block contradicts a rejected transfer, so this goes to general defense. Without
  // the block's answer the rejection is only remembered, and a later block rejection in mac45_03
  // ends the attempt.
  if (mac_Flag(macflag::MpPackTxPdchCnfReceived) != 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_TRANSFER_REJ);
    return nullptr;
  }
  mac_SetFlag(macflag::MacphPackTransferRejReceived, 1);
  return nullptr;
}

namespace {
// Confirmation and rejection have different layouts, so vp_Cnf must match the message received.
// The identifier is the first bsn entry of a confirmation or pdu_rejected of a rejection; 0xFFFF
// is returned when there is no body to read.
u16 BlockIdOf(const t_RtkObject* pp_Object, bool vp_Cnf) {
  const t_MsgHeader* m = MsgOf(pp_Object);
  if (m == nullptr) return 0xFFFF;
  if (vp_Cnf) {
    struct t_Cnf {
      t_l1s_Header s_Header;
      t_pack_tx_PDCH_cnf s_Body;
    };
    const auto* c = mac_Body<t_Cnf>(m);
    return c == nullptr ? u16{0xFFFF} : c->s_Body.pdu_transmitted.bsn[0];
  }
  struct t_Rej {
    t_l1s_Header s_Header;
    t_pack_tx_PDCH_rej s_Body;
  };
  const auto* r = mac_Body<t_Rej>(m);
  return r == nullptr ? u16{0xFFFF} : r->s_Body.pdu_rejected;
}
}  // namespace

u16 mac05_TxBlockId(const t_RtkObject* pp_Object, bool vp_Cnf) { return BlockIdOf(pp_Object, vp_Cnf); }

MAC_HANDLER(mac45_02MpPackTxPdchCnf) {
  const u16 vl_Id = BlockIdOf(pp_Object, true);
  // A block sent on behalf of RR is only reported back to RR; it takes no part in the two-phase
  // access and sets none of its flags.
  if (vl_Id == MAC_BLOCK_RRM) {
    mac05_10SendEmptyMsg(RAM_SEND_CTRL_BLOCK_CNF, PROCESS_RR);
    return nullptr;
  }
  if (vl_Id != MAC_BLOCK_PRR) return nullptr;
  mac_SetFlag(macflag::MpPackTxPdchCnfReceived, 1);
  if (mac_Flag(macflag::MacphPackTransferRejReceived) != 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_BLOCK_CNF);
  } else if (mac_Flag(macflag::MacphPackTransferCnfReceived) != 0) {
    mac05_StartT3168();
  }
  return nullptr;
}

MAC_HANDLER(mac45_03MpPackTxPdchRej) {
  const u16 vl_Id = BlockIdOf(pp_Object, false);
  if (vl_Id == MAC_BLOCK_RRM) {
    mac05_00SendReject(RAM_SEND_CTRL_BLOCK_REJ, 1);
    return nullptr;
  }
  if (vl_Id != MAC_BLOCK_PRR) return nullptr;
  mac_SetFlag(macflag::MpPackTxPdchRejReceived, 1);
  // The attempt fails only when the transfer request has been answered too. Until then the flag is
  // kept, and mac45_00 or mac45_01 finishes the failure when that answer arrives.
  if (mac_Flag(macflag::MacphPackTransferCnfReceived) != 0 || mac_Flag(macflag::MacphPackTransferRejReceived) != 0) {
    return ReestabOrAbort(34, false);
  }
  return nullptr;
}

MAC_HANDLER(mac45_04RalPeerUpAssignReq) {
  const auto* b = mac_BodyOf<t_mac_RalPeerUpAssignReq>(pp_Object);
  if (b == nullptr) return nullptr;
  // An assignment counts only after both the transfer and the block are confirmed, which is also
  // when T3168 starts. An earlier one cannot answer this resource request and is ignored.
  if (mac_Flag(macflag::MacphPackTransferCnfReceived) == 0 || mac_Flag(macflag::MpPackTxPdchCnfReceived) == 0) {
    return nullptr;
  }
  mac05_StopTimer(MAC_T3168);
  StoreBlockTiming(*b);
  t_mac_PacketUplinkAssignment sl_Pua;
  const u8 vl_Result = DecodeUpAssign(*b, &sl_Pua);
  // The action has to be set before the shared abort, which reads it to choose the next state.
  if (vl_Result == MAC_DEC_FREQ) v_mac_RrmAction = 2;
  if (vl_Result != MAC_DEC_OK) return mac40_01AbortUpTbfEstab(vl_Result);
  ClearUpPdchAssign();
  if (!IsTbfAlloc(sl_Pua) || !CompliantAndStored(sl_Pua)) return mac40_01AbortUpTbfEstab(34);
  if (mac_Flag(macflag::NextMacProcResult) != 0) {
    mac05_10SendEmptyMsg(RAM_TBF_ESTABLISHED_IND, PROCESS_RR);
    v_mac_RrmAction = 0;
    mac_SetFlag(macflag::NextMacProcResult, 0);
  }
  mac04_06SendMacphPackTransferReq(MAC_TBF_ABSENT, MAC_TBF_SET);
  // Always 1 here, while the one-phase path passes the contention flag.
  mac01_00SendRalUpTbfEstablishCnf(1);
  return s_mac_TransferRequestedForUpEstabInTwoPhases;
}

MAC_HANDLER(mac45_05T3168Expired) {
  (void)pp_Object;
  return mac40_01AbortUpTbfEstab(36);
}

MAC_HANDLER(mac45_06RalPeerAccessRejectReq) {
  mac05_StopTimer(MAC_T3168);
  (void)mac41_02ProcessAccessReject(MsgOf(pp_Object));
  return mac40_01AbortUpTbfEstab(19);
}

MAC_HANDLER(mac46_00MacphPackTransferCnf) {
  (void)pp_Object;
  // RR was already told of the established TBF in mac45_04RalPeerUpAssignReq if it needed to be,
  // so only the common ending remains.
  return mac44_01EndUpEstabOk();
}

MAC_HANDLER(mac46_01MacphPackTransferRej) {
  (void)pp_Object;
  // RAL received its confirmation together with the second transfer request, so without
  // re-establishment the TBF is aborted rather than the establishment rejected.
  return ReestabOrAbort(1, true);
}
