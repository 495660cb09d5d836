// Concurrent uplink and downlink TBFs, layer 1's answers to their changes,
// and the GPRS test mode.
#include <cstring>

#include "mac0int.h"

namespace {

// The names are the distinguishing part, not the numbers: GD_UP_TYPE_4 and GD_DW_TYPE share
// 0xD0340000. Both are raised in mac52_00, the first as non-blocking for the uplink signal, the
// second as blocking for the downlink one, so the severity tells them apart.
enum : u32 {
  GD_NO_RELEASE = 0xD0321A00, GD_REPEAT_REJ = 0xD0321F01, GD_UP_TYPE_4 = 0xD0340000, GD_UP_TYPE = 0xD0340001,
  GD_TEST_TYPE = 0xD0340002, GD_DW_TYPE = 0xD0340000, GD_REJ_DW_TYPE = 0xD0340100, GD_DW_TYPE_4 = 0xD0350000,
  GD_DW_TYPE_OTHER = 0xD0350001, GD_TEST_PDCH = 0xD0380301,
};

u8 SigUp() { return static_cast<u8>(mac_Flag(macflag::SignalTypeForRlcUp)); }
u8 SigDw() { return static_cast<u8>(mac_Flag(macflag::SignalTypeForRlcDw)); }

// A move that waits for the missing abort responses.
const t_OperationDescriptor* ThroughAbortRendezvous(const t_OperationDescriptor* pp_Next) {
  // While either abort flag is set, the target state is parked in p_mac_AbortTbfNextState and the
  // null return leaves the current state in place.
  if (mac_Flag(macflag::AbortUpTbf) != 0 || mac_Flag(macflag::AbortDwTbf) != 0) {
    p_mac_AbortTbfNextState = pp_Next;
    return nullptr;
  }
  return pp_Next;
}

void ModifyRej(u8 vp_Cause) { mac05_00SendReject(RAL_UP_TBF_MODIFY_REJ, vp_Cause); }

// These are the changes that make the TFI filter stale. MAC_DW_INFO_CHANGE and MAC_DW_RELEASING
// are left out because they have their own handling in the handlers.
bool UpOrDwChanged() {
  return (s_mac_UplinkTbf.v_Flags & (MAC_UP_TFI_CHANGE | MAC_UP_TIMESLOT_ALLOC_CHANGE)) != 0 ||
         (s_mac_DownlinkTbf.v_Flags & (MAC_DW_TFI_CHANGE | MAC_DW_TIMESLOT_ALLOC_CHANGE | MAC_DW_NEW_ESTAB)) != 0;
}
void FilterBothIfChanged() {
  if (!UpOrDwChanged()) return;
  mac_FilterInd(MAC_FILTER_UP_AND_DW_TFI);
  // Clearing exactly the bits tested above makes the filter update happen once per change, while
  // the other flag bits survive. The cast is needed because ~ promotes its operand to int.
  s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~(MAC_UP_TFI_CHANGE | MAC_UP_TIMESLOT_ALLOC_CHANGE));
  s_mac_DownlinkTbf.v_Flags &= static_cast<u8>(~(MAC_DW_TFI_CHANGE | MAC_DW_TIMESLOT_ALLOC_CHANGE | MAC_DW_NEW_ESTAB));
}

void CountTransfer() {
  // Must run before the handler returns its next state, since it reads the state still active. For
  // example, an assignment taken in the established state sets 1, a reconfigure handled by
  // mac52_03 before the answer makes it 2, the first confirmation lowers it to 1 and is swallowed,
  // and the second reaches 0 and is acted on.
  if (mac_ActiveState() == s_mac_TransferRequestedForUpModifDuringDw) {
    ++v_mac_NbNewTransferRequested;
  } else {
    v_mac_NbNewTransferRequested = 1;
  }
}

// The uplink dropped while the downlink goes on.
const t_OperationDescriptor* DropUp(bool vp_Shift) {
  // The reset argument 1 goes with the uplink, as 2 does with the downlink and 3 with both
  // elsewhere. The signal pair set here sends the later confirmation through the MAC_SIG_REMOVED
  // branch of mac52_00, which waits for outstanding abort responses before going to the
  // downlink-only state.
  mac_FilterInd(MAC_FILTER_DW_TFI);
  mac_AbortUp(0);
  mac05_25ResetTbfInfo(1);
  mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_REMOVED);
  if (vp_Shift) mac_RepeatFlagShift();
  // The first argument concerns the downlink and the second the uplink, an order that holds for
  // the other transfer requests too.
  mac04_06SendMacphPackTransferReq(MAC_TBF_KEEP, MAC_TBF_RELEASE);
  return s_mac_TransferRequestedForUpModifDuringDw;
}

// Tests 16 and 1 and the storing of an uplink TBF allocation.
bool UpAllocStored(const t_mac_PacketUplinkAssignment& rp_Pua) {
  // The type selects the member of the u_UpAlloc union, so an unknown one is refused before
  // anything in the union is read.
  if (rp_Pua.v_AllocType != MAC_ALLOC_FIXED && rp_Pua.v_AllocType != MAC_ALLOC_DYNAMIC &&
      rp_Pua.v_AllocType != MAC_ALLOC_EXT_DYNAMIC) {
    return false;
  }
  // A downlink control timeslot is read for fixed allocation alone; 0xFF stands for none in the
  // other modes.
  const u8 vl_DwCtrl = rp_Pua.v_AllocType == MAC_ALLOC_FIXED ? rp_Pua.u_UpAlloc.s_FixedAlloc.v_DwCtrlTimeslot : 0xFF;
  // The compliance test answers 0 for success while the save answers 1. The short circuit matters:
  // an allocation that fails the test is not stored over the current one.
  return mac05_08TestIfAllocIsCompliant(MAC_TEST_MAC_MODE | MAC_TEST_UPLINK | MAC_TEST_UP_GAMMA,
                                        mac_UpTimeslotsOf(rp_Pua), 0xFF, nullptr, 0xFF, rp_Pua.v_AllocType, vl_DwCtrl,
                                        rp_Pua.a_Gamma) == 0 &&
         mac05_09SaveUplinkTbfInfo(&rp_Pua) == 1;
}

// Tests 1, 2, 8 and 16 on a fixed or dynamic Packet Timeslot Reconfigure,
// then its storing.
bool TimeslotReconfStored(const t_mac_PacketTimeslotReconfigure& rp_Ptr) {
  const bool vl_Fixed = rp_Ptr.v_AllocType == MAC_ALLOC_FIXED;
  // Extended dynamic allocation is refused here, although UpAllocStored accepts it.
  if (!vl_Fixed && rp_Ptr.v_AllocType != MAC_ALLOC_DYNAMIC) return false;
  const u8 vl_UpSlots =
      vl_Fixed ? rp_Ptr.u_UpAlloc.s_FixedAlloc.v_TimeslotAllocation : rp_Ptr.u_UpAlloc.s_DynAlloc.v_TimeslotAllocation;
  const u8 vl_DwCtrl = vl_Fixed ? rp_Ptr.u_UpAlloc.s_FixedAlloc.v_DwCtrlTimeslot : u8{0xFF};
  // An uplink allocation of 0xFF means the message brings none, so the slots already in use are
  // tested together with the new downlink ones. As in UpAllocStored, nothing is saved unless the
  // test returns 0.
  return mac05_08TestIfAllocIsCompliant(MAC_TEST_UPLINK | MAC_TEST_DOWNLINK | MAC_TEST_RLC_MODE | MAC_TEST_MAC_MODE,
                                        vl_UpSlots == 0xFF ? s_mac_UplinkTbf.v_TimeslotAllocUp : vl_UpSlots,
                                        rp_Ptr.v_TimeslotAllocDw, nullptr, rp_Ptr.v_RlcModeDw, rp_Ptr.v_AllocType,
                                        vl_DwCtrl, rp_Ptr.a_Gamma) == 0 &&
         mac05_24SaveTimeslotReconfInfo(&rp_Ptr) == 1;
}

// A decoded Packet Uplink Assignment while both TBFs run.
const t_OperationDescriptor* mac50_21UpAssignmentDuringUpAndDw(const t_mac_PacketUplinkAssignment& rp_Pua) {
  // An assignment that cannot be stored costs both TBFs, not just the uplink.
  if (!UpAllocStored(rp_Pua)) return mac50_20AbnormalUpAndDwRel();
  mac_RepeatFlagShift();
  CountTransfer();
  mac04_06SendMacphPackTransferReq(MAC_TBF_KEEP, MAC_TBF_SET);
  return s_mac_TransferRequestedForUpModifDuringDw;
}

const t_OperationDescriptor* mac50_23NormalDwRelDuringUp(u8 vp_RelCause) {
  t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  // The release comes in two steps: cause 3 marks the downlink as ending and changes nothing else,
  // then cause 0 completes it. A cause 0 without the mark is ignored. Other causes skip the
  // handshake and drop the downlink at once, without a confirmation to RLD.
  if (vp_RelCause == 3) {
    d.v_Flags |= MAC_DW_RELEASING;
    return nullptr;
  }
  if (vp_RelCause == 0) {
    if ((d.v_Flags & MAC_DW_RELEASING) == 0) return nullptr;
    mac05_10SendEmptyMsg(RAL_DW_TBF_RELEASE_CNF, PROCESS_RLD);
  }
  mac_FilterInd(MAC_FILTER_UP_TFI);
  mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_REMOVED);
  // Remembers whether the uplink was itself being released, so that mac53_00 returns to
  // s_mac_NormalReleasingUpTbf instead of the established uplink state.
  mac_SetFlag(macflag::UpReleasing, mac_ActiveState() == s_mac_NormalReleasingUpTbf ? 1 : 0);
  mac05_25ResetTbfInfo(2);
  mac04_06SendMacphPackTransferReq(MAC_TBF_RELEASE, MAC_TBF_KEEP);
  return s_mac_TransferRequestedForDwModifDuringUp;
}

const t_OperationDescriptor* mac50_26UpOrDwNetworkTbfRelease(const t_mac_PacketTbfRelease& rp_Rel) {
  const bool vl_Up = rp_Rel.v_UplinkRelease != 0, vl_Dw = rp_Rel.v_DownlinkRelease != 0;
  // A nonzero cause on the uplink part ends both TBFs, whatever the downlink part says.
  if (vl_Up && rp_Rel.v_RelCause != 0) return mac50_20AbnormalUpAndDwRel();
  // The downlink goes at once, but the uplink may still finish its normal release, hence
  // MAC_TBF_KEEP for it. UpReleasing together with the removed uplink signal is what makes
  // mac53_00 resume that release after the confirmation.
  if (vl_Up && vl_Dw) {
    mac_RepeatFlagShift();
    mac05_10SendEmptyMsg(RAL_UP_TBF_RELEASE_IND, PROCESS_RLU);
    mac_FilterInd(MAC_FILTER_UP_TFI);
    mac_AbortDw();
    mac05_25ResetTbfInfo(2);
    mac04_06SendMacphPackTransferReq(MAC_TBF_RELEASE, MAC_TBF_KEEP);
    mac_SetFlag(macflag::DwOngoing, 0);
    mac_SetFlag(macflag::UpReleasing, 1);
    mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_REMOVED);
    return s_mac_TransferRequestedForDwModifDuringUp;
  }
  if (vl_Up) {
    mac_RepeatFlagShift();
    mac05_10SendEmptyMsg(RAL_UP_TBF_RELEASE_IND, PROCESS_RLU);
    // Layer 1 is not asked for anything yet, as the uplink still has to finish. DwOngoing records
    // that the downlink continues beside it.
    mac_SetFlag(macflag::DwOngoing, 1);
    mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_REMOVED);
    return s_mac_NormalReleasingUpTbf;
  }
  if (vl_Dw) {
    mac_FilterInd(MAC_FILTER_UP_TFI);
    mac_AbortDw();
    mac05_25ResetTbfInfo(2);
    mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_REMOVED);
    // Cleared so that a value left from an earlier release does not make mac53_00 treat this
    // uplink as ending.
    mac_SetFlag(macflag::UpReleasing, 0);
    mac04_06SendMacphPackTransferReq(MAC_TBF_RELEASE, MAC_TBF_KEEP);
    return s_mac_TransferRequestedForDwModifDuringUp;
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NO_RELEASE);
  return nullptr;
}

const t_OperationDescriptor* mac50_27UpOrDwNetworkPdchRelease(u8 vp_Available) {
  t_mac_UplinkTbf& u = s_mac_UplinkTbf;
  t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  // A bit set in the allocation but not in vp_Available is a lost timeslot. With an uplink of 0x0C
  // and 0x08 available, 0x0C & ~0x08 gives 0x04, so one slot is lost and 0x08 remains. Both losses
  // are worked out before the masks are narrowed, because afterwards they could no longer be seen.
  const bool vl_UpLost = (u.v_TimeslotAllocUp & ~vp_Available) != 0;
  const bool vl_DwLost = (d.v_TimeslotAllocDw & ~vp_Available) != 0;
  if (!vl_UpLost && !vl_DwLost) return nullptr;
  u.v_TimeslotAllocUp &= vp_Available;
  d.v_TimeslotAllocDw &= vp_Available;
  if (u.v_TimeslotAllocUp == 0) {
    mac_RepeatFlagShift();
    mac_StopT3168();
    // With both allocations empty there is nothing to keep; with the uplink alone empty, the
    // downlink goes on below.
    if (d.v_TimeslotAllocDw == 0) return mac50_20AbnormalUpAndDwRel();
    mac_SetFlag(macflag::SignalTypeForRlcUp, MAC_SIG_REMOVED);
    mac_AbortUp(0);
    mac05_25ResetTbfInfo(1);
    mac_FilterInd(MAC_FILTER_DW_TFI);
    // The surviving downlink is set again if it lost slots too, and is otherwise kept as it is.
    mac04_06SendMacphPackTransferReq(vl_DwLost ? MAC_TBF_SET : MAC_TBF_KEEP, MAC_TBF_RELEASE);
    return s_mac_TransferRequestedForUpModifDuringDw;
  }
  if (d.v_TimeslotAllocDw == 0) {
    // A running T3168 means that an uplink modification is still awaiting an answer, so it is
    // refused with cause 48 before the downlink goes. Callers must leave the timer running for
    // this test to work.
    if (RtkTimerExtractValue(mac_TimerId(MAC_T3168)) != 0) {
      mac_StopT3168();
      ModifyRej(48);
    }
    mac_SetFlag(macflag::SignalTypeForRlcDw, MAC_SIG_REMOVED);
    mac_AbortDw();
    mac05_25ResetTbfInfo(2);
    mac_FilterInd(MAC_FILTER_UP_TFI);
    mac04_06SendMacphPackTransferReq(MAC_TBF_RELEASE, vl_UpLost ? MAC_TBF_SET : MAC_TBF_KEEP);
    if (vl_UpLost) mac01_05SendRalUpPdchReleaseInd();
    return s_mac_TransferRequestedForDwModifDuringUp;
  }
  // Both TBFs keep at least one slot, so layer 1 just gets the union of what remains, for example
  // 0x08 | 0x0C = 0x0C, and the state does not change.
  mac04_10SendMacphPackPdchReleaseReq(static_cast<u8>(u.v_TimeslotAllocUp | d.v_TimeslotAllocDw));
  if (vl_UpLost) mac01_05SendRalUpPdchReleaseInd();
  mac_FilterInd(MAC_FILTER_UP_AND_DW_TFI);
  return nullptr;
}

const t_OperationDescriptor* mac50_29NormalUpReleaseDuringDw(u8 vp_RelCause) {
  // Causes 4 and 5 are failures that take the downlink down as well; 4 also selects RRM action 3.
  // The remaining causes, including the 0xFF of RelCause, count as a normal end of the uplink.
  if (vp_RelCause == 4) v_mac_RrmAction = 3;
  if (vp_RelCause == 4 || vp_RelCause == 5) return mac33_20AbnormalDwRelease();
  mac_FilterInd(MAC_FILTER_DW_TFI);
  mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_REMOVED);
  mac_RepeatFlagShift();
  mac05_25ResetTbfInfo(1);
  // Adds to the count instead of restarting it, so transfers still unanswered are waited for
  // before mac52_00 acts.
  ++v_mac_NbNewTransferRequested;
  mac04_06SendMacphPackTransferReq(MAC_TBF_KEEP, MAC_TBF_RELEASE);
  return s_mac_TransferRequestedForUpModifDuringDw;
}

u8 RelCause(const t_RtkObject* pp_Object) {
  const auto* b = mac_BodyOf<t_mac_Release>(pp_Object);
  // 0xFF for a missing body matches none of the causes tested by the callers. It therefore ends an
  // uplink normally and drops a downlink without the two-step handshake.
  return b != nullptr ? b->v_RelCause : u8{0xFF};
}

// RR's abort of whatever still runs.
const t_OperationDescriptor* AbortFor(bool vp_Up, bool vp_Dw) {
  if (vp_Up && vp_Dw) return mac50_24AbortUpAndDwTbf();
  if (vp_Dw) return mac33_22AbortDwTbf();
  // Reached when the uplink alone is left: the callers here pass true for at least one direction.
  // In this branch the confirmation to RR is sent directly.
  mac_FilterInd(MAC_FILTER_NONE);
  mac_AbortUp(0);
  mac05_10SendEmptyMsg(RAM_ABORT_MAC_PROCEDURE_CNF, PROCESS_RR);
  mac05_25ResetTbfInfo(3);
  return s_mac_WaitingInfos;
}

}  // namespace

// ---------------------------------------------------------------- both TBFs established

MAC_HANDLER(mac50_00RalPeerUpAssignReq) {
  // MAC_SIG_CHANGE makes mac52_00 report the new uplink as an indication, since the network
  // started the change. MAC_SIG_REMOVED for the downlink means here that it has nothing to report,
  // not that it has gone.
  mac_SetSignalTypes(MAC_SIG_CHANGE, MAC_SIG_REMOVED);
  t_mac_PacketUplinkAssignment sl_Pua;
  const u8 vl_Result = mac_DecodePeerUpAssign(pp_Object, &sl_Pua);
  if (vl_Result == MAC_DEC_OK) {
    s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~MAC_UP_PDCH_ASSIGN);
    return mac50_21UpAssignmentDuringUpAndDw(sl_Pua);
  }
  // An assignment rejected for its frequency ends both TBFs with RRM action 2, whereas other
  // decoding failures cost the uplink alone.
  if (vl_Result == MAC_DEC_FREQ) {
    v_mac_RrmAction = 2;
    return mac50_20AbnormalUpAndDwRel();
  }
  // DropUp sends a single transfer request and does not touch the count, so it is restarted here
  // to match.
  v_mac_NbNewTransferRequested = 1;
  return DropUp(true);
}

MAC_HANDLER(mac50_02RalPeerTimeslotReconfReq) {
  t_mac_PacketTimeslotReconfigure sl_Ptr;
  const u8 vl_Result = mac_DecodePeerTimeslotReconf(pp_Object, &sl_Ptr);
  if (vl_Result == MAC_DEC_FREQ) v_mac_RrmAction = 2;
  if (vl_Result != MAC_DEC_OK || !TimeslotReconfStored(sl_Ptr)) return mac50_20AbnormalUpAndDwRel();
  // Set after the allocation is stored, so the failure path leaves the previous signal types
  // alone. Both directions change, and mac53_00 is the confirmation handler that reports on both.
  mac_SetSignalTypes(MAC_SIG_CHANGE, MAC_SIG_CHANGE);
  mac_RepeatFlagShift();
  mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_SET);
  return s_mac_TransferRequestedForDwModifDuringUp;
}

MAC_HANDLER(mac50_03RalPeerAccessRejectReq) {
  (void)pp_Object;
  // Outside fixed mode the reject is ignored and both TBFs go on.
  if (s_mac_UpAndDwTbf.v_MacMode != MAC_MODE_FIXED) return nullptr;
  mac05_10SendEmptyMsg(RAL_UP_TBF_RELEASE_IND, PROCESS_RLU);
  mac_SetFlag(macflag::DwOngoing, 1);
  return s_mac_NormalReleasingUpTbf;
}

MAC_HANDLER(mac50_04RalPeerTbfReleaseReq) {
  t_mac_PacketTbfRelease sl_Rel;
  if (mac_DecodePeerTbfRelease(pp_Object, &sl_Rel) != MAC_DEC_OK) return nullptr;
  return mac50_26UpOrDwNetworkTbfRelease(sl_Rel);
}

MAC_HANDLER(mac50_05RalPeerPdchReleaseReq) {
  u8 vl_Available = 0;
  if (!mac_DecodePeerPdchRelease(pp_Object, &vl_Available)) return nullptr;
  return mac50_27UpOrDwNetworkPdchRelease(vl_Available);
}

MAC_HANDLER(mac50_08RalUpTbfReleaseReq) { return mac50_29NormalUpReleaseDuringDw(RelCause(pp_Object)); }

MAC_HANDLER(mac50_09RalDwTbfReleaseReq) { return mac50_23NormalDwRelDuringUp(RelCause(pp_Object)); }

MAC_HANDLER(mac50_10RamAbortMacProcedureReq) {
  (void)pp_Object;
  return mac50_24AbortUpAndDwTbf();
}

MAC_HANDLER(mac50_30MacphPackRepeatAllocCnf) {
  (void)pp_Object;
  mac_SetFlag(macflag::RepeatAllocReqSent, 0);
  // The flag tells whose change was repeated: the mobile's own request gets a confirmation, a
  // network change an indication. It is cleared on use so that the next answer is judged afresh.
  if (mac_Flag(macflag::MSRequestedModification) != 0) {
    mac_SetFlag(macflag::MSRequestedModification, 0);
    mac01_02SendRalUpTbfModifyCnfInd(RAL_UP_TBF_MODIFY_CNF);
  } else {
    mac01_02SendRalUpTbfModifyCnfInd(RAL_UP_TBF_MODIFY_IND);
  }
  FilterBothIfChanged();
  return nullptr;
}

MAC_HANDLER(mac50_31MacphPackRepeatAllocRej) {
  (void)pp_Object;
  // An expected refusal is swallowed once and the TBFs continue; a refusal without the flag ends
  // both.
  if (mac_Flag(macflag::RepeatAllocRejExpected) != 0) {
    mac_SetFlag(macflag::RepeatAllocRejExpected, 0);
    return nullptr;
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_REPEAT_REJ);
  mac_SetFlag(macflag::RepeatAllocReqSent, 0);
  mac_SetFlag(macflag::RepeatAllocRejExpected, 0);
  return mac50_20AbnormalUpAndDwRel();
}

MAC_HANDLER(mac51_09RalUpAllocExhaustedReq) {
  (void)pp_Object;
  mac_StopT3168();
  mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_REMOVED);
  return mac50_20AbnormalUpAndDwRel();
}

// ---------------------------------------------------------------- modification requested during the downlink

MAC_HANDLER(mac51_01T3168Expired) {
  (void)pp_Object;
  // The timeout refuses just the modification, with cause 36. Both TBFs carry on unchanged.
  ModifyRej(36);
  return s_mac_UpAndDwTbfEstablished;
}

MAC_HANDLER(mac51_02RalPeerUpAssignReq) {
  t_mac_PacketUplinkAssignment sl_Pua;
  const u8 vl_Result = mac_DecodePeerUpAssign(pp_Object, &sl_Pua);
  // The timer is stopped before the result is examined, because even a faulty assignment answers
  // the request.
  mac_StopT3168();
  if (vl_Result == MAC_DEC_OK) {
    // MAC_SIG_MS_CHANGE, unlike the MAC_SIG_CHANGE of mac50_00, turns the later report into a
    // confirmation of the mobile's request.
    mac_SetSignalTypes(MAC_SIG_MS_CHANGE, MAC_SIG_REMOVED);
    s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~MAC_UP_PDCH_ASSIGN);
    return mac50_21UpAssignmentDuringUpAndDw(sl_Pua);
  }
  if (vl_Result == MAC_DEC_FREQ) {
    v_mac_RrmAction = 2;
    return mac50_20AbnormalUpAndDwRel();
  }
  return DropUp(false);
}

MAC_HANDLER(mac51_03RalPeerTimeslotReconfReq) {
  mac_StopT3168();
  t_mac_PacketTimeslotReconfigure sl_Ptr;
  const u8 vl_Result = mac_DecodePeerTimeslotReconf(pp_Object, &sl_Ptr);
  if (vl_Result == MAC_DEC_FREQ) v_mac_RrmAction = 2;
  if (vl_Result != MAC_DEC_OK || !TimeslotReconfStored(sl_Ptr)) return mac50_20AbnormalUpAndDwRel();
  mac_SetSignalTypes(MAC_SIG_MS_CHANGE, MAC_SIG_CHANGE);
  mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_SET);
  return s_mac_TransferRequestedForDwModifDuringUp;
}

MAC_HANDLER(mac51_04RalPeerAccessRejectReq) {
  mac_StopT3168();
  // The address in the union is read for message objects alone. The result of processing the
  // reject is dropped because the uplink is released abnormally in either case.
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    (void)mac41_02ProcessAccessReject(pp_Object->u_ReceivedObj.p_MessageAddress);
  }
  return mac50_25AbnormalUpRelDuringDw();
}

MAC_HANDLER(mac51_05RalPeerTbfReleaseReq) {
  t_mac_PacketTbfRelease sl_Rel;
  // An undecodable release leaves T3168 running, so the pending request can still be answered or
  // time out.
  if (mac_DecodePeerTbfRelease(pp_Object, &sl_Rel) != MAC_DEC_OK) return nullptr;
  mac_StopT3168();
  if (sl_Rel.v_DownlinkRelease != 0) ModifyRej(48);
  return mac50_26UpOrDwNetworkTbfRelease(sl_Rel);
}

MAC_HANDLER(mac51_06RalPeerPdchReleaseReq) {
  u8 vl_Available = 0;
  if (!mac_DecodePeerPdchRelease(pp_Object, &vl_Available)) return nullptr;
  // T3168 is deliberately still running at this point: mac50_27 checks it to decide whether a
  // pending modification must be rejected.
  return mac50_27UpOrDwNetworkPdchRelease(vl_Available);
}

MAC_HANDLER(mac51_10RalDwTbfReleaseReq) {
  const u8 vl_Cause = RelCause(pp_Object);
  // Cause 3 merely announces the end of the downlink, so the pending modification stays alive.
  // With other causes it is refused with 48.
  if (vl_Cause != 3) {
    mac_StopT3168();
    ModifyRej(48);
  }
  return mac50_23NormalDwRelDuringUp(vl_Cause);
}

MAC_HANDLER(mac51_11RalUpTbfReleaseReq) {
  mac_StopT3168();
  return mac50_29NormalUpReleaseDuringDw(RelCause(pp_Object));
}

MAC_HANDLER(mac51_12RalUpPacketAccessFailureReq) {
  (void)pp_Object;
  mac_StopT3168();
  mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_REMOVED);
  return mac50_20AbnormalUpAndDwRel();
}

// ---------------------------------------------------------------- layer 1: uplink changes during the downlink

MAC_HANDLER(mac52_00MacphPackTransferCnf) {
  (void)pp_Object;
  // The answer to a superseded request is swallowed, and the one that brings the count to 0 is
  // acted on. A count already at 0 passes straight through, which serves requests sent without
  // counting.
  if (v_mac_NbNewTransferRequested > 0) --v_mac_NbNewTransferRequested;
  if (v_mac_NbNewTransferRequested > 0) return nullptr;
  switch (SigUp()) {
    case MAC_SIG_CHANGE:
    case MAC_SIG_MS_CHANGE:
      mac01_02SendRalUpTbfModifyCnfInd(SigUp() == MAC_SIG_CHANGE ? RAL_UP_TBF_MODIFY_IND : RAL_UP_TBF_MODIFY_CNF);
      FilterBothIfChanged();
      return s_mac_UpAndDwTbfEstablished;
    case MAC_SIG_REMOVED:
      mac01_01SendRalUpMacIsReadyInd(0, 0);
      return ThroughAbortRendezvous(s_mac_DwTbfEstablished);
    case MAC_SIG_NONE:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_UP_TYPE_4);
      return nullptr;
    // A newly created uplink leaves the switch, because the downlink signal still decides what
    // follows.
    case MAC_SIG_UP_CREATED:
      break;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UP_TYPE);
      return nullptr;
  }
  // A new uplink needs the two-TFI filter in any case, so it is set without testing the flags. Its
  // change bits are then cleared, or the next FilterBothIfChanged would set the filter again.
  mac_FilterInd(MAC_FILTER_UP_AND_DW_TFI);
  s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~(MAC_UP_TFI_CHANGE | MAC_UP_TIMESLOT_ALLOC_CHANGE));
  switch (SigDw()) {
    case MAC_SIG_REMOVED: break;
    case MAC_SIG_CHANGE:
      if ((s_mac_DownlinkTbf.v_Flags & MAC_DW_INFO_CHANGE) != 0) {
        mac02_03SendRalDwTbfModifyInd(s_mac_DownlinkTbf.v_DwTfi, s_mac_DownlinkTbf.v_RlcMode);
        s_mac_DownlinkTbf.v_Flags &= static_cast<u8>(~MAC_DW_INFO_CHANGE);
      }
      break;
    case MAC_SIG_TEST_MODE: {
      u8 vl_Mode = 0;
      // Type 1 gives mode 2 and type 0 keeps mode 0. Another type is reported, and the test still
      // starts with mode 0.
      if (s_mac_TestModeParameters.v_TestModeType == 1) {
        vl_Mode = 2;
      } else if (s_mac_TestModeParameters.v_TestModeType != 0) {
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TEST_TYPE);
      }
      mac04_11SendMacphPackTestModeReq(vl_Mode);
      mac_SetFlag(macflag::L1State, 3);
      mac03_03SendRamL1ChangeStateInd(3);
      return s_mac_TestMode;
    }
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_DW_TYPE); break;
  }
  return s_mac_UpAndDwTbfEstablished;
}

MAC_HANDLER(mac52_01MacphPackTransferRej) {
  (void)pp_Object;
  if (v_mac_NbNewTransferRequested > 0) --v_mac_NbNewTransferRequested;
  if (v_mac_NbNewTransferRequested > 0) return nullptr;
  // If an existing uplink was being modified, the refusal ends both TBFs. If it was being created,
  // just that uplink is aborted and the downlink signal decides the rest.
  if (SigUp() != MAC_SIG_UP_CREATED) return mac50_20AbnormalUpAndDwRel();
  mac_AbortUp(1);
  switch (SigDw()) {
    // The refused request also carried a downlink change, so the downlink cannot simply go on as
    // before. With MAC_SIG_REMOVED it was untouched and continues alone.
    case MAC_SIG_CHANGE: return mac33_20AbnormalDwRelease();
    case MAC_SIG_REMOVED: return s_mac_DwTbfEstablished;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_REJ_DW_TYPE);
      return nullptr;
  }
}

MAC_HANDLER(mac52_02RamAbortMacProcedureReq) {
  (void)pp_Object;
  // A count left over would make a later transfer's first confirmation look superseded and be
  // swallowed.
  v_mac_NbNewTransferRequested = 0;
  return AbortFor(SigUp() != MAC_SIG_REMOVED, true);
}

MAC_HANDLER(mac52_03RalPeerTimeslotReconfReq) {
  t_mac_PacketTimeslotReconfigure sl_Ptr;
  const u8 vl_Result = mac_DecodePeerTimeslotReconf(pp_Object, &sl_Ptr);
  if (vl_Result != MAC_DEC_OK) {
    v_mac_NbNewTransferRequested = 0;
    if (vl_Result == MAC_DEC_FREQ) v_mac_RrmAction = 2;
    return mac50_20AbnormalUpAndDwRel();
  }
  if (!TimeslotReconfStored(sl_Ptr)) return mac50_20AbnormalUpAndDwRel();
  mac_RepeatFlagShift();
  mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_SET);
  // The state stays the same, so this request must be counted for its confirmation to be paired
  // with it.
  ++v_mac_NbNewTransferRequested;
  return nullptr;
}

// ---------------------------------------------------------------- layer 1: downlink changes during the uplink

MAC_HANDLER(mac53_00MacphPackTransferCnf) {
  (void)pp_Object;
  t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  // Both conditions are needed, since MAC_SIG_REMOVED on the uplink can also mean that a
  // continuing uplink has nothing to report.
  const bool vl_Releasing = SigUp() == MAC_SIG_REMOVED && mac_Flag(macflag::UpReleasing) != 0;
  switch (SigDw()) {
    case MAC_SIG_REMOVED:
      return ThroughAbortRendezvous(vl_Releasing ? s_mac_NormalReleasingUpTbf : s_mac_UpTbfEstablished);
    case MAC_SIG_DW_CREATED:
      mac02_02SendRalDwTbfEstablishInd(s_mac_CellInfo.v_T3192Value, d.v_DwTfi, d.v_RlcMode, 0, v_mac_Tlli);
      // Marks the new downlink as changed so that FilterBothIfChanged below installs the filter
      // for both TFIs.
      d.v_Flags |= MAC_DW_TFI_CHANGE;
      break;
    case MAC_SIG_CHANGE:
      if ((d.v_Flags & (MAC_DW_NEW_ESTAB | MAC_DW_INFO_CHANGE)) != 0) {
        mac02_03SendRalDwTbfModifyInd(d.v_DwTfi, d.v_RlcMode);
        d.v_Flags &= static_cast<u8>(~MAC_DW_INFO_CHANGE);
      }
      break;
    case MAC_SIG_NONE: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_DW_TYPE_4); break;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_DW_TYPE_OTHER); break;
  }
  switch (SigUp()) {
    case MAC_SIG_CHANGE: mac01_02SendRalUpTbfModifyCnfInd(RAL_UP_TBF_MODIFY_IND); break;
    case MAC_SIG_MS_CHANGE: mac01_02SendRalUpTbfModifyCnfInd(RAL_UP_TBF_MODIFY_CNF); break;
    case MAC_SIG_REMOVED: break;
    case MAC_SIG_NONE: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_DW_TYPE_4); break;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_DW_TYPE_OTHER); break;
  }
  // Has to come after the downlink switch, which reads MAC_DW_NEW_ESTAB; this call clears that
  // bit.
  FilterBothIfChanged();
  if (vl_Releasing) {
    mac_SetFlag(macflag::DwOngoing, 1);
    return s_mac_NormalReleasingUpTbf;
  }
  return s_mac_UpAndDwTbfEstablished;
}

MAC_HANDLER(mac53_01MacphPackTransferRej) {
  (void)pp_Object;
  // A refused new downlink lets an uplink with nothing to report continue. If the uplink was
  // changing in the same request, it is released abnormally.
  if (SigDw() == MAC_SIG_DW_CREATED) {
    if (SigUp() == MAC_SIG_REMOVED) return s_mac_UpTbfEstablished;
    return mac47_02AbnormalUpRel();
  }
  return mac50_20AbnormalUpAndDwRel();
}

MAC_HANDLER(mac53_02RamAbortMacProcedureReq) {
  (void)pp_Object;
  return AbortFor(true, SigDw() != MAC_SIG_REMOVED);
}

MAC_HANDLER(mac53_03RalUpPacketAccessFailureReq) {
  (void)pp_Object;
  if (SigDw() != MAC_SIG_DW_CREATED) return mac33_20AbnormalDwRelease();
  mac_FilterInd(MAC_FILTER_NONE);
  mac03_02SendRamStopMacProcedureInd();
  // With the abort flags cleared, ThroughAbortRendezvous does not hold back a later move for
  // responses to this ended procedure.
  mac_SetFlag(macflag::AbortUpTbf, 0);
  mac_SetFlag(macflag::AbortDwTbf, 0);
  mac05_25ResetTbfInfo(3);
  return mac_NextAfterFailure();
}

// ---------------------------------------------------------------- test mode

MAC_HANDLER(mac56_04MacphPackTransferCnf) {
  (void)pp_Object;
  if (s_mac_TestModeParameters.v_TestModeType == 1) mac56_09ConfigureRld();
  // The test mode stays in its state on each confirmation; the count just records how many
  // requests are unanswered, which mac56_08 consults.
  if (v_mac_NbNewTransferRequested > 0) --v_mac_NbNewTransferRequested;
  return nullptr;
}

MAC_HANDLER(mac56_06RalPeerTimeslotReconfReq) {
  t_mac_PacketTimeslotReconfigure sl_Ptr;
  const u8 vl_Result = mac_DecodePeerTimeslotReconf(pp_Object, &sl_Ptr);
  if (vl_Result != MAC_DEC_OK) {
    if (vl_Result == MAC_DEC_FREQ) v_mac_RrmAction = 2;
    return mac50_20AbnormalUpAndDwRel();
  }
  if (!TimeslotReconfStored(sl_Ptr)) {
    v_mac_RrmAction = 0;
    return mac50_20AbnormalUpAndDwRel();
  }
  mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_SET);
  ++v_mac_NbNewTransferRequested;
  return nullptr;
}

MAC_HANDLER(mac56_07RalPeerUpAssignReq) {
  t_mac_PacketUplinkAssignment sl_Pua;
  const u8 vl_Result = mac_DecodePeerUpAssign(pp_Object, &sl_Pua);
  // The decoded structure is read only after a good decoding, thanks to the short circuit. Either
  // failure ends the test, with RRM action 2 for a frequency problem and 0 otherwise.
  if (vl_Result != MAC_DEC_OK || !UpAllocStored(sl_Pua)) {
    v_mac_RrmAction = vl_Result == MAC_DEC_FREQ ? 2 : 0;
    return mac50_20AbnormalUpAndDwRel();
  }
  // A downlink TFI of 0xFF means that there is no downlink, so layer 1 is told it is absent
  // instead of being asked to keep it.
  mac04_06SendMacphPackTransferReq(s_mac_DownlinkTbf.v_DwTfi != 0xFF ? MAC_TBF_KEEP : MAC_TBF_ABSENT, MAC_TBF_SET);
  ++v_mac_NbNewTransferRequested;
  return nullptr;
}

MAC_HANDLER(mac56_02RalPeerTbfReleaseReq) {
  t_mac_PacketTbfRelease sl_Rel;
  if (mac_DecodePeerTbfRelease(pp_Object, &sl_Rel) != MAC_DEC_OK) return nullptr;
  v_mac_RrmAction = 0;
  // Only a type 0 test survives a release, and only when the downlink alone is released: the
  // uplink then runs on in the same state.
  if (s_mac_TestModeParameters.v_TestModeType == 0 && sl_Rel.v_DownlinkRelease != 0 && sl_Rel.v_UplinkRelease == 0) {
    mac_FilterInd(MAC_FILTER_UP_TFI);
    mac_AbortDw();
    mac05_25ResetTbfInfo(2);
    mac04_06SendMacphPackTransferReq(MAC_TBF_RELEASE, MAC_TBF_KEEP);
    ++v_mac_NbNewTransferRequested;
    return nullptr;
  }
  return mac50_20AbnormalUpAndDwRel();
}

MAC_HANDLER(mac56_03RalPeerPdchReleaseReq) {
  u8 vl_Available = 0;
  if (!mac_DecodePeerPdchRelease(pp_Object, &vl_Available)) return nullptr;
  t_mac_UplinkTbf& u = s_mac_UplinkTbf;
  t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  if ((u.v_TimeslotAllocUp & ~vl_Available) != 0 && (d.v_TimeslotAllocDw & ~vl_Available) != 0) {
    u.v_TimeslotAllocUp &= vl_Available;
    d.v_TimeslotAllocDw &= vl_Available;
    // Unlike mac50_27, the test does not go on with a single direction once either allocation is
    // empty.
    if (u.v_TimeslotAllocUp == 0 || d.v_TimeslotAllocDw == 0) {
      mac_StopT3168();
      return mac50_20AbnormalUpAndDwRel();
    }
    mac04_10SendMacphPackPdchReleaseReq(static_cast<u8>(u.v_TimeslotAllocUp | d.v_TimeslotAllocDw));
    return nullptr;
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TEST_PDCH);
  return mac50_20AbnormalUpAndDwRel();
}

MAC_HANDLER(mac56_01RalDwTbfReleaseReq) {
  const u8 vl_Cause = RelCause(pp_Object);
  t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  // 3 announces the end, as in the other transfer states.
  if (vl_Cause == 3) {
    d.v_Flags |= MAC_DW_RELEASING;
    return nullptr;
  }
  if (vl_Cause == 0) {
    if ((d.v_Flags & MAC_DW_RELEASING) == 0) return nullptr;
    mac05_10SendEmptyMsg(RAL_DW_TBF_RELEASE_CNF, PROCESS_RLD);
    // Clearing the mark makes a repeated cause 0 be ignored instead of confirmed twice.
    d.v_Flags &= static_cast<u8>(~MAC_DW_RELEASING);
  }
  // A type 1 test ends with its downlink and goes back towards idle. The other types keep the
  // uplink and just ask layer 1 to release the downlink.
  if (s_mac_TestModeParameters.v_TestModeType == 1) {
    mac_FilterInd(MAC_FILTER_NONE);
    mac03_02SendRamStopMacProcedureInd();
    mac05_25ResetTbfInfo(3);
    return s_mac_WaitingForReturnToIdle;
  }
  mac_FilterInd(MAC_FILTER_UP_TFI);
  mac05_25ResetTbfInfo(2);
  mac04_06SendMacphPackTransferReq(MAC_TBF_RELEASE, MAC_TBF_KEEP);
  ++v_mac_NbNewTransferRequested;
  return nullptr;
}

MAC_HANDLER(mac56_08MacphPackTransferRej) {
  (void)pp_Object;
  // A refusal is charged to an outstanding request and the test continues; with none outstanding
  // it ends both TBFs.
  if (v_mac_NbNewTransferRequested > 0) {
    --v_mac_NbNewTransferRequested;
    return nullptr;
  }
  return mac50_20AbnormalUpAndDwRel();
}

MAC_HANDLER(mac56_05RalUpTbfEstablishReq) {
  (void)pp_Object;
  // No further uplink can be established during the test, so the request is refused with cause 18
  // and the state is kept.
  mac05_00SendReject(RAL_UP_TBF_ESTABLISH_REJ, 18);
  return nullptr;
}
