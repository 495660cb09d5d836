// Uplink transfer: reassignments, resource requests, Ack/Nack allocation
// information, repeat allocations, releases, power control and timing
// advance; the releases shared with the concurrent states.
#include <cstring>

#include "l1s.h"
#include "mac0int.h"

namespace {

// The GD codes are passed to din3_0GeneralDefense when a message or value does not fit the current
// state. UPDATE_POWER and UPDATE_TA are bits, so one layer 1 update can carry both: 1 | 2 = 3.
enum : u32 { GD_REESTAB = 0xD02F0901, GD_ACKNACK_INFO = 0xD02F0500, GD_REPEAT_REJ = 0xD02F1602 };
enum : u8 { UPDATE_POWER = 1, UPDATE_TA = 2 };

// A single-block allocation is refused here because it opens no TBF; mac47_01 answers such an
// assignment with an abnormal release.
bool IsTbfAlloc(u8 vp_AllocType) {
  return vp_AllocType == MAC_ALLOC_FIXED || vp_AllocType == MAC_ALLOC_DYNAMIC || vp_AllocType == MAC_ALLOC_EXT_DYNAMIC;
}

// In these two states a downlink TBF runs beside the uplink, so a failure must release both
// directions and a transfer request must keep the downlink.
bool Concurrent(const t_OperationDescriptor* pp_State) {
  return pp_State == s_mac_UpAndDwTbfEstablished || pp_State == s_mac_WaitingForPacchAssignForUpModifDuringDw;
}

// Called once the filter indication has gone out, so that the next confirmation does not announce
// the same change again.
void ClearUpChanges() {
  s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~(MAC_UP_TFI_CHANGE | MAC_UP_TIMESLOT_ALLOC_CHANGE));
}
bool UpChanged() { return (s_mac_UplinkTbf.v_Flags & (MAC_UP_TFI_CHANGE | MAC_UP_TIMESLOT_ALLOC_CHANGE)) != 0; }

// Tests 16 and 1 on a decoded uplink TBF allocation, then its storing.
bool UpAllocCompliantAndStored(const t_mac_PacketUplinkAssignment& rp_Pua) {
  // The downlink control timeslot exists in the fixed form of u_UpAlloc alone; the dynamic forms
  // pass 0xFF, the value for "absent".
  const u8 vl_DwCtrl = rp_Pua.v_AllocType == MAC_ALLOC_FIXED ? rp_Pua.u_UpAlloc.s_FixedAlloc.v_DwCtrlTimeslot : 0xFF;
  // The test runs before anything is stored, so a refused allocation leaves the current TBF record
  // as it was. A non-zero result holds the bits of the failed tests.
  if (mac05_08TestIfAllocIsCompliant(MAC_TEST_MAC_MODE | MAC_TEST_UPLINK | MAC_TEST_UP_GAMMA, mac_UpTimeslotsOf(rp_Pua),
                                     0xFF, nullptr, 0xFF, rp_Pua.v_AllocType, vl_DwCtrl, rp_Pua.a_Gamma) != 0) {
    return false;
  }
  return mac05_09SaveUplinkTbfInfo(&rp_Pua) == 1;
}

// Alpha, gammas and timing advance of an Ack/Nack; the update flags.
u8 StoreAckNackPower(const t_mac_RalUpUplinkAckNackReq& rp_Msg, u8 vp_TaCompared) {
  t_mac_UpAndDwTbf& r = s_mac_UpAndDwTbf;
  u8 vl_Update = 0;
  // 0xFF marks a value the message did not carry, and the stored one then stays. The comparison
  // has to come before the copy, or no change would ever be seen.
  if (rp_Msg.v_Alpha != 0xFF) {
    if (rp_Msg.v_Alpha != r.s_GlobalPowCtrlParam.v_Alpha) vl_Update |= UPDATE_POWER;
    r.s_GlobalPowCtrlParam.v_Alpha = rp_Msg.v_Alpha;
  }
  // Timeslots of both directions count: a new gamma on a slot in use asks for a layer 1 update,
  // while one on an unused slot is just stored for later.
  const u8 vl_Slots = static_cast<u8>(s_mac_UplinkTbf.v_TimeslotAllocUp | s_mac_DownlinkTbf.v_TimeslotAllocDw);
  for (u8 i = 0; i < 8; ++i) {
    if (rp_Msg.a_Gamma[i] == 0xFF) continue;
    if (rp_Msg.a_Gamma[i] != r.a_Gamma[i] && (vl_Slots & ar_mac_TimeslotAlloc[i]) != 0) vl_Update |= UPDATE_POWER;
    r.a_Gamma[i] = rp_Msg.a_Gamma[i];
  }
  const t_mac_TA& ta = rp_Msg.s_TA;
  if (ta.v_TimingAdvValue != 0xFF || ta.v_UplinkTAIndex != 0xFF) {
    // vp_TaCompared is the number of leading octets of the timing advance to compare. With 0 a
    // timing advance that is present always counts as an update; with 5 it counts when those
    // octets differ from the stored ones.
    if (vp_TaCompared == 0 || std::memcmp(&ta, &r.s_TimingAdvance, vp_TaCompared) != 0) vl_Update |= UPDATE_TA;
    // The uplink fields are copied one by one, so a stored downlink timing advance index survives
    // an Ack/Nack.
    r.s_TimingAdvance.v_TimingAdvValue = ta.v_TimingAdvValue;
    r.s_TimingAdvance.v_UplinkTAIndex = ta.v_UplinkTAIndex;
    r.s_TimingAdvance.v_UplinkTATimeslotNumber = ta.v_UplinkTATimeslotNumber;
  }
  return vl_Update;
}

// The chosen release does its work at once, sending its messages and clearing the records; the
// return value is just the next state, so call this once and return its result.
const t_OperationDescriptor* ReleaseOf(bool vp_Concurrent) {
  return vp_Concurrent ? mac50_20AbnormalUpAndDwRel() : mac47_02AbnormalUpRel();
}

// The uplink after a Packet Timeslot Reconfigure in an uplink TBF alone.
const t_OperationDescriptor* mac47_20TimeslotReconfDuringUp(const t_RtkObject* pp_Object) {
  t_mac_PacketTimeslotReconfigure sl_Ptr;
  const u8 vl_Result = mac_DecodePeerTimeslotReconf(pp_Object, &sl_Ptr);
  // The action is set before the release below runs, so that it is already in place when the next
  // state is chosen.
  if (vl_Result == MAC_DEC_FREQ) v_mac_RrmAction = 2;
  if (vl_Result != MAC_DEC_OK) return mac47_02AbnormalUpRel();
  const bool vl_Fixed = sl_Ptr.v_AllocType == MAC_ALLOC_FIXED;
  // The allocation type decides which form of u_UpAlloc holds the timeslots. An absent bitmap
  // stays 0xFF, and the test below then takes the uplink's current timeslots instead.
  const u8 vl_UpSlots =
      vl_Fixed ? sl_Ptr.u_UpAlloc.s_FixedAlloc.v_TimeslotAllocation : sl_Ptr.u_UpAlloc.s_DynAlloc.v_TimeslotAllocation;
  const u8 vl_DwCtrl = vl_Fixed ? sl_Ptr.u_UpAlloc.s_FixedAlloc.v_DwCtrlTimeslot : u8{0xFF};
  // The conditions run in order: the compliance test, then the presence of a downlink TFI, then
  // the storing. The records are therefore written only for a reconfiguration that passed the
  // first two.
  if (mac05_08TestIfAllocIsCompliant(MAC_TEST_UPLINK | MAC_TEST_DOWNLINK | MAC_TEST_MAC_MODE,
                                     vl_UpSlots == 0xFF ? s_mac_UplinkTbf.v_TimeslotAllocUp : vl_UpSlots,
                                     sl_Ptr.v_TimeslotAllocDw, nullptr, 0xFF, sl_Ptr.v_AllocType, vl_DwCtrl,
                                     sl_Ptr.a_Gamma) != 0 ||
      sl_Ptr.v_DwTfi == 0xFF || mac05_24SaveTimeslotReconfInfo(&sl_Ptr) != 1) {
    return mac47_02AbnormalUpRel();
  }
  // The reconfiguration adds a downlink TBF, hence the "created" type. The uplink's signalling
  // type was set by the caller, since it depends on whether RLC had asked for the change.
  mac_SetFlag(macflag::SignalTypeForRlcDw, MAC_SIG_DW_CREATED);
  mac_RepeatFlagShift();
  // Both directions go to layer 1 in one request, and the outcome is awaited in the state for a
  // downlink change during an uplink TBF.
  mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_SET);
  return s_mac_TransferRequestedForDwModifDuringUp;
}

}  // namespace

// ---------------------------------------------------------------- shared

u8 mac_UpTimeslotsOf(const t_mac_PacketUplinkAssignment& rp_Pua) {
  switch (rp_Pua.v_AllocType) {
    case MAC_ALLOC_FIXED: return rp_Pua.u_UpAlloc.s_FixedAlloc.v_TimeslotAllocation;
    case MAC_ALLOC_DYNAMIC:
    case MAC_ALLOC_EXT_DYNAMIC: return rp_Pua.u_UpAlloc.s_DynAlloc.v_TimeslotAllocation;
    case MAC_ALLOC_SINGLE: {
      const u8 vl_Ts = rp_Pua.u_UpAlloc.s_SingleAlloc.v_Timeslot;
      // A single-block allocation names a timeslot by number, which is turned into its bitmap. The
      // bound keeps an unfilled 0xFF from indexing past the eight entries and gives an empty
      // bitmap.
      return vl_Ts < 8 ? ar_mac_TimeslotAlloc[vl_Ts] : u8{0};
    }
    default: return 0;
  }
}

u8 mac_DecodePeerUpAssign(const t_RtkObject* pp_Object, t_mac_PacketUplinkAssignment* pp_Pua) {
  // Filling with 0xFF first makes each field that the decoder leaves alone read as absent, which
  // the 0xFF tests of the callers rely on.
  std::memset(pp_Pua, 0xFF, sizeof *pp_Pua);
  const auto* b = mac_BodyOf<t_mac_RalPeerUpAssignReq>(pp_Object);
  if (b == nullptr) return MAC_DEC_INVALID;
  // The block's timing is stored before decoding, so it is kept even when the contents turn out to
  // be undecodable.
  mac_StoreBlockTiming(b->v_FrameNumber, b->v_PollingExecTime);
  // The length comes from the message, so it is cut to MAC_PEER_LONG, the size given to the
  // decoder for the contents.
  const u8 vl_Length = b->v_CtrlContentsLength <= MAC_PEER_LONG ? b->v_CtrlContentsLength : u8{MAC_PEER_LONG};
  return mac08_12DecodePacketUplinkAssignment(b->a_CtrlContents, MAC_PEER_LONG, pp_Pua, vl_Length);
}

// Works as mac_DecodePeerUpAssign does: fields preset to absent, timing stored before decoding,
// length limited to the contents.
u8 mac_DecodePeerTimeslotReconf(const t_RtkObject* pp_Object, t_mac_PacketTimeslotReconfigure* pp_Ptr) {
  std::memset(pp_Ptr, 0xFF, sizeof *pp_Ptr);
  const auto* b = mac_BodyOf<t_mac_RalPeerTimeslotReconfReq>(pp_Object);
  if (b == nullptr) return MAC_DEC_INVALID;
  mac_StoreBlockTiming(b->v_FrameNumber, b->v_PollingExecTime);
  const u8 vl_Length = b->v_CtrlContentsLength <= MAC_PEER_LONG ? b->v_CtrlContentsLength : u8{MAC_PEER_LONG};
  return mac08_11DecodePacketTimeslotReconfigure(b->a_CtrlContents, MAC_PEER_LONG, pp_Ptr, vl_Length);
}

// Drops the uplink on MAC's own initiative, so RLC is told through mac_AbortUp and RR through the
// stop indication. The records are cleared last, since the filter indication is built from them; 3
// covers both directions.
const t_OperationDescriptor* mac47_02AbnormalUpRel() {
  mac_FilterInd(MAC_FILTER_NONE);
  mac_AbortUp(0);
  mac03_02SendRamStopMacProcedureInd();
  mac05_25ResetTbfInfo(3);
  return mac_NextAfterFailure();
}

// Ends an uplink that RLC itself has given up, which is why no abort goes to RLC. Release cause 4
// also sets the RRM action to 3 before the next state is chosen.
const t_OperationDescriptor* mac47_04NormalUpRel(u8 vp_RelCause) {
  mac_FilterInd(MAC_FILTER_NONE);
  if (vp_RelCause == 4) v_mac_RrmAction = 3;
  mac03_02SendRamStopMacProcedureInd();
  mac05_25ResetTbfInfo(3);
  return mac_NextAfterFailure();
}

// The counterpart of mac47_02 for concurrent TBFs: RLC gets an abort for each direction, RR one
// stop indication.
const t_OperationDescriptor* mac50_20AbnormalUpAndDwRel() {
  mac_FilterInd(MAC_FILTER_NONE);
  mac_AbortUp(0);
  mac_AbortDw();
  mac03_02SendRamStopMacProcedureInd();
  mac05_25ResetTbfInfo(3);
  return mac_NextAfterFailure();
}

// Serves an abort ordered by RR, so RR gets a confirmation in place of the stop indication and MAC
// returns to s_mac_WaitingInfos. T3168 is stopped without looking at the state.
const t_OperationDescriptor* mac50_24AbortUpAndDwTbf() {
  mac_StopT3168();
  mac_FilterInd(MAC_FILTER_NONE);
  mac_AbortUp(0);
  mac_AbortDw();
  mac05_10SendEmptyMsg(RAM_ABORT_MAC_PROCEDURE_CNF, PROCESS_RR);
  mac05_25ResetTbfInfo(3);
  return s_mac_WaitingInfos;
}

// Drops the uplink and keeps the downlink. The filter moves to the downlink TFI, reset 1 clears
// the uplink record alone, and the new state waits for layer 1 to carry out the release.
const t_OperationDescriptor* mac50_25AbnormalUpRelDuringDw() {
  mac_FilterInd(MAC_FILTER_DW_TFI);
  mac_AbortUp(0);
  mac05_25ResetTbfInfo(1);
  mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_REMOVED);
  mac_RepeatFlagShift();
  mac04_06SendMacphPackTransferReq(MAC_TBF_KEEP, MAC_TBF_RELEASE);
  return s_mac_TransferRequestedForUpModifDuringDw;
}

// The mirror of mac50_25: reset 2 clears the downlink record and the uplink goes on. UpReleasing
// is 0 because the uplink is still in normal transfer; the handlers of the releasing state set it
// to 1 instead.
const t_OperationDescriptor* mac50_28AbnormalDwRelDuringUp() {
  mac_FilterInd(MAC_FILTER_UP_TFI);
  mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_REMOVED);
  mac_SetFlag(macflag::UpReleasing, 0);
  mac_AbortDw();
  mac05_25ResetTbfInfo(2);
  mac04_06SendMacphPackTransferReq(MAC_TBF_RELEASE, MAC_TBF_KEEP);
  return s_mac_TransferRequestedForDwModifDuringUp;
}

// ---------------------------------------------------------------- power control, any transfer state

MAC_HANDLER(mac07_20RalPeerPwrctrlTimingAdv) {
  // A short or undecodable message changes nothing and leaves the state as it is. Otherwise the
  // values are stored first and reported to layer 1 in one request at the end.
  const auto* b = mac_BodyOf<t_mac_RalPeerPwrCtrlTimingAdvReq>(pp_Object);
  if (b == nullptr) return nullptr;
  t_mac_PacketPwrCtrlTimingAdv sl_P;
  std::memset(&sl_P, 0xFF, sizeof sl_P);
  if (mac08_03DecodePacketPowerControlTimingAdvance(b->a_CtrlContents, MAC_PEER_SHORT, &sl_P) != MAC_DEC_OK) {
    return nullptr;
  }
  t_mac_UpAndDwTbf& r = s_mac_UpAndDwTbf;
  u8 vl_Update = 0;
  // The global parameters are replaced as a whole when either of these two is present. The
  // separate alpha below is applied afterwards and so wins if the message has both.
  if (sl_P.s_GlobalPowCtrlParam.v_Alpha != 0xFF || sl_P.s_GlobalPowCtrlParam.v_TAvgW != 0xFF) {
    r.s_GlobalPowCtrlParam = sl_P.s_GlobalPowCtrlParam;
    vl_Update |= UPDATE_POWER;
  }
  // Gammas are taken over only together with this alpha; a gamma of 0xFF keeps the stored value of
  // its timeslot.
  if (sl_P.v_Alpha != 0xFF) {
    r.s_GlobalPowCtrlParam.v_Alpha = sl_P.v_Alpha;
    for (u8 i = 0; i < 8; ++i) {
      if (sl_P.a_Gamma[i] != 0xFF) r.a_Gamma[i] = sl_P.a_Gamma[i];
    }
    vl_Update |= UPDATE_POWER;
  }
  const t_mac_TA& ta = sl_P.s_GlobalPacketTimingAdv;
  // Unlike an Ack/Nack, this message may carry a downlink index too, so the whole timing advance
  // is replaced, absent fields included.
  if (ta.v_TimingAdvValue != 0xFF || ta.v_UplinkTAIndex != 0xFF || ta.v_DownlinkTAIndex != 0xFF) {
    r.s_TimingAdvance = ta;
    vl_Update |= UPDATE_TA;
  }
  // The value names what changed: a new alpha with a new timing advance gives 1 | 2 = 3, a timing
  // advance alone gives 2.
  if (vl_Update != 0) mac04_09SendMacphPackUpdateTaTxReq(vl_Update);
  return nullptr;
}

// ---------------------------------------------------------------- uplink TBF established

// A decoded Packet Uplink Assignment during an uplink TBF alone.
static const t_OperationDescriptor* mac47_01UpAssignmentDuringUp(const t_mac_PacketUplinkAssignment& rp_Pua) {
  // The type is tested first, so a single-block allocation is never stored. Either failure ends
  // the uplink, as the old allocation is not resumed.
  if (!IsTbfAlloc(rp_Pua.v_AllocType) || !UpAllocCompliantAndStored(rp_Pua)) return mac47_02AbnormalUpRel();
  mac_RepeatFlagShift();
  mac04_06SendMacphPackTransferReq(MAC_TBF_ABSENT, MAC_TBF_SET);
  // An assignment can arrive while layer 1 still works on an earlier one. The count then grows
  // from 1 to 2, and mac49_00 and mac49_01 ignore the first answer and act on the second.
  if (mac_ActiveState() == s_mac_TransferRequestedForUpModif) {
    ++v_mac_NbNewTransferRequested;
  } else {
    v_mac_NbNewTransferRequested = 1;
  }
  return s_mac_TransferRequestedForUpModif;
}

// The network changed the uplink unasked, so the type is MAC_SIG_CHANGE and RLC later gets an
// indication. With T3168 awaited, mac48_03 sets MAC_SIG_MS_CHANGE and RLC gets a confirmation.
MAC_HANDLER(mac47_00RalPeerUpAssignReq) {
  t_mac_PacketUplinkAssignment sl_Pua;
  const u8 vl_Result = mac_DecodePeerUpAssign(pp_Object, &sl_Pua);
  if (vl_Result == MAC_DEC_FREQ) v_mac_RrmAction = 2;
  if (vl_Result != MAC_DEC_OK) return mac47_02AbnormalUpRel();
  s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~MAC_UP_PDCH_ASSIGN);
  mac_SetFlag(macflag::SignalTypeForRlcUp, MAC_SIG_CHANGE);
  return mac47_01UpAssignmentDuringUp(sl_Pua);
}

// The signalling type must be set before the shared routine runs, as that routine sends the
// transfer request without setting the uplink's type.
MAC_HANDLER(mac47_13RalPeerTimeslotReconfReq) {
  mac_SetFlag(macflag::SignalTypeForRlcUp, MAC_SIG_CHANGE);
  return mac47_20TimeslotReconfDuringUp(pp_Object);
}

MAC_HANDLER(mac47_12RalPeerDwAssignmentReq) {
  t_mac_PacketDownlinkAssignment sl_Pda;
  // Without a downlink TFI no block could reach the new TBF.
  if (mac_DecodePeerDwAssign(pp_Object, &sl_Pda) != MAC_DEC_OK || sl_Pda.v_DwTfi == 0xFF) return nullptr;
  // The new downlink slots are tested against the uplink slots in use. A failure just drops the
  // assignment, and the uplink carries on undisturbed.
  if (mac05_08TestIfAllocIsCompliant(MAC_TEST_DOWNLINK | MAC_TEST_MAC_MODE, s_mac_UplinkTbf.v_TimeslotAllocUp,
                                     sl_Pda.v_TimeslotAllocation, nullptr, 0xFF, sl_Pda.v_MacMode, 0xFF,
                                     sl_Pda.a_Gamma) != 0 ||
      mac05_19SaveDownTbfInfo(&sl_Pda) != 1) {
    return nullptr;
  }
  mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_KEEP);
  mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_DW_CREATED);
  mac_SetFlag(macflag::UpReleasing, 0);
  return s_mac_TransferRequestedForDwModifDuringUp;
}

// The information value selects the work: 0 brings power and timing only, 1 a new fixed allocation
// on the same timeslots, 2 one with new timeslots, 3 a repeat of the allocation. Values from 1 up
// are accepted in fixed mode alone.
MAC_HANDLER(mac47_05RalUpUplinkAckNackReq) {
  const auto* b = mac_BodyOf<t_mac_RalUpUplinkAckNackReq>(pp_Object);
  if (b == nullptr) return nullptr;
  const t_OperationDescriptor* pl_State = mac_ActiveState();
  const bool vl_Concurrent = Concurrent(pl_State);
  const u8 vl_Info = b->v_UplinkAckNackInfo;
  t_mac_UpAndDwTbf& r = s_mac_UpAndDwTbf;
  const bool vl_Fixed = r.v_MacMode == MAC_MODE_FIXED;
  // Allocation information makes no sense for a TBF that is not in fixed mode, so the transfer is
  // released before anything from the message is stored.
  if (vl_Info != 0 && !vl_Fixed) {
    mac_StopT3168();
    return ReleaseOf(vl_Concurrent);
  }
  const u8 vl_Update = StoreAckNackPower(*b, 0);
  // With other information values the new power and timing are stored but not reported by a
  // separate update.
  if (vl_Info == 0 && vl_Update != 0) mac04_09SendMacphPackUpdateTaTxReq(vl_Update);
  // RR learns of the establishment from the first Ack/Nack that meets these conditions. Clearing
  // NextMacProcResult keeps later ones from reporting it again.
  if (!vl_Concurrent && mac_Flag(macflag::NextMacProcResult) != 0 && b->v_UpAckNackPurpose == 0 &&
      mac_Flag(macflag::TlliContentionResolved) == 0) {
    mac05_10SendEmptyMsg(RAM_TBF_ESTABLISHED_IND, PROCESS_RR);
    mac_SetFlag(macflag::NextMacProcResult, 0);
    v_mac_RrmAction = 0;
  }
  switch (vl_Info) {
    case 0:
      if (!vl_Fixed) mac_SetFlag(macflag::RepeatAllocReqSent, 0);
      // A repeat request is still open with layer 1. It is sent anew from a copy whose frame
      // number is 0xFFFF, because the received message is const, and one rejection is then
      // accepted silently by mac47_22.
      if (mac_Flag(macflag::RepeatAllocReqSent) != 0) {
        t_mac_RalUpUplinkAckNackReq sl_Copy = *b;
        sl_Copy.v_FrameNumber[0] = 0xFF;
        sl_Copy.v_FrameNumber[1] = 0xFF;
        mac04_04SendMacphPackRepeatAllocReq(&sl_Copy);
        mac_SetFlag(macflag::RepeatAllocReqSent, 0);
        mac_SetFlag(macflag::RepeatAllocRejExpected, 1);
      }
      return nullptr;
    case 3:
      mac_StopT3168();
      r.v_StartingTime = rtk_GetBe16(b->v_StartingTime);
      mac04_04SendMacphPackRepeatAllocReq(b);
      // The old "sent" flag is read before it is set again: if a repeat was already open, one
      // rejection is to be expected; if not, a rejection is a real failure.
      mac_SetFlag(macflag::RepeatAllocRejExpected, mac_Flag(macflag::RepeatAllocReqSent));
      mac_SetFlag(macflag::RepeatAllocReqSent, 1);
      // The repeat answers RLC's pending resource request, so the waiting state is left for the
      // matching established one.
      if (pl_State == s_mac_WaitingForPacchAssignForUpModif) return s_mac_UpTbfEstablished;
      if (pl_State == s_mac_WaitingForPacchAssignForUpModifDuringDw) return s_mac_UpAndDwTbfEstablished;
      return nullptr;
    case 2: {
      t_mac_UplinkTbf& u = s_mac_UplinkTbf;
      const u8 vl_DwCtrl = u.v_DwCtrlTimeslot;
      mac_StopT3168();
      // The new timeslots are tested with the stored downlink control timeslot before the record
      // changes, so a refused set never reaches the TBF record.
      if (mac05_08TestIfAllocIsCompliant(MAC_TEST_UPLINK | MAC_TEST_UP_GAMMA, b->v_TimeslotAllocUp, 0xFF, nullptr, 0xFF,
                                         MAC_MODE_FIXED, vl_DwCtrl, b->a_Gamma) != 0) {
        return ReleaseOf(vl_Concurrent);
      }
      // The comparison must precede the copy. The flag makes the later confirmation send a new
      // filter indication. The case then goes on to take the bitmap, which both values share.
      if (b->v_TimeslotAllocUp != u.v_TimeslotAllocUp) u.v_Flags |= MAC_UP_TIMESLOT_ALLOC_CHANGE;
      u.v_TimeslotAllocUp = b->v_TimeslotAllocUp;
      [[fallthrough]];
    }
    case 1: {
      t_mac_UplinkFixedAllocForRlc& f = s_mac_UplinkTbf.s_UplinkFixedAllocForRlc;
      const t_mac_UplinkFixedAllocForL1& n = b->s_UplinkFixedAllocForL1;
      f.v_BBP = n.v_BBP;
      f.v_BitmapLength = n.v_BitmapLength;
      std::memcpy(f.a_AllocBitmap, n.a_AllocBitmap, sizeof f.a_AllocBitmap);
      r.v_ReceivedCtrlBlockFn = rtk_GetBe16(b->v_FrameNumber);
      r.v_StartingTime = rtk_GetBe16(b->v_StartingTime);
      // MAC_SIG_MS_CHANGE is left alone, as it records that RLC asked for this change and makes
      // mac49_00 answer with a confirmation.
      if (mac_Flag(macflag::SignalTypeForRlcUp) != MAC_SIG_MS_CHANGE) {
        mac_SetFlag(macflag::SignalTypeForRlcUp, MAC_SIG_CHANGE);
      }
      mac_RepeatFlagShift();
      // A running downlink is kept; without one its action is "absent". The next state follows the
      // same distinction.
      mac04_06SendMacphPackTransferReq(vl_Concurrent ? MAC_TBF_KEEP : MAC_TBF_ABSENT, MAC_TBF_SET);
      return vl_Concurrent ? s_mac_TransferRequestedForUpModifDuringDw : s_mac_TransferRequestedForUpModif;
    }
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_ACKNACK_INFO);
      return nullptr;
  }
}

// In-TBF Packet Resource Request for RLC's new needs.
static void SendInTbfResourceRequest(const t_mac_RalUpTbfModifyReq& rp_Req) {
  // Both marks make the answer to RLC a confirmation: mac47_21 looks at MSRequestedModification,
  // mac49_00 at either of them.
  mac_SetFlag(macflag::SignalTypeForRlcUp, MAC_SIG_MS_CHANGE);
  mac_SetFlag(macflag::MSRequestedModification, 1);
  // RLC's needs are kept in the uplink record, from which mac47_09 takes them again for a
  // re-establishment.
  t_mac_ChannelReqDesc& c = s_mac_UplinkTbf.s_ChannelReqDesc;
  v_mac_Tlli = rtk_GetBe32(rp_Req.v_Tlli);
  c.v_PeakThroughput = rp_Req.v_PeakThroughput;
  c.v_RadioPrio = rp_Req.v_RadioPrio;
  c.v_LlPduType = rp_Req.v_LlPduType;
  c.v_NbOctetCount = rtk_GetBe16(rp_Req.v_NbOctetCount);
  u8 al_Block[MAC_CTRL_BLOCK_SIZE];
  // The block is filled before encoding, so octets that the encoder does not write go out as 0x2B.
  std::memset(al_Block, 0x2B, sizeof al_Block);
  const t_mac_PacketResourceRequest sl_Prr{MAC_PRR_IN_TBF};
  const s32 vl_Pos = mac09_00EncodePacketResourceRequest(&sl_Prr, al_Block, 0);
  // The encoder's bit position is split into octet and bit: position 29 gives octet 3, bit 5. A
  // position of 0 or below gives 0 for both.
  const u8 vl_Byte = vl_Pos > 0 ? static_cast<u8>(vl_Pos / 8) : 0;
  const u8 vl_Bit = vl_Pos > 0 ? static_cast<u8>(vl_Pos % 8) : 0;
  mac04_00SendNormalBurstCtrlBlock(rp_Req.v_RepeatIndicator, vl_Byte, vl_Bit, 1, 1, L1S_Q_CTRL_MSG, L1S_NOT_TIMED,
                                   L1S_NOT_TIMED, MAC_BLOCK_PRR, al_Block);
}

MAC_HANDLER(mac47_07RalUpTbfModifyReq) {
  const auto* b = mac_BodyOf<t_mac_RalUpTbfModifyReq>(pp_Object);
  if (b == nullptr) return nullptr;
  SendInTbfResourceRequest(*b);
  // In the concurrent waiting state a repeated request leaves the state as it is; otherwise the
  // uplink-only waiting state is entered.
  return mac_ActiveState() == s_mac_WaitingForPacchAssignForUpModifDuringDw ? nullptr
                                                                          : s_mac_WaitingForPacchAssignForUpModif;
}

// The concurrent form of mac47_07. It sends the same request but waits in the state that keeps the
// downlink in view.
MAC_HANDLER(mac50_07RalUpTbfModifyReq) {
  const auto* b = mac_BodyOf<t_mac_RalUpTbfModifyReq>(pp_Object);
  if (b == nullptr) return nullptr;
  SendInTbfResourceRequest(*b);
  mac_SetFlag(macflag::SignalTypeForRlcDw, MAC_SIG_REMOVED);
  return s_mac_WaitingForPacchAssignForUpModifDuringDw;
}

// RLC reports the failure itself, so it gets no abort; RR gets the stop indication and both
// records are cleared.
MAC_HANDLER(mac47_08RalUpPacketAccessFailureReq) {
  (void)pp_Object;
  mac_FilterInd(MAC_FILTER_NONE);
  mac03_02SendRamStopMacProcedureInd();
  mac05_25ResetTbfInfo(3);
  return mac_NextAfterFailure();
}

MAC_HANDLER(mac47_09RalUpTbfEstablishReq) {
  const auto* b = mac_BodyOf<t_mac_RalUpTbfEstablishReq>(pp_Object);
  if (b == nullptr) return nullptr;
  // Just a re-establishment is valid while an uplink exists; another request is reported and
  // dropped.
  if (b->v_ReestabReq != 1) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_REESTAB);
    return nullptr;
  }
  t_mac_ChannelReqDesc& c = s_mac_UplinkTbf.s_ChannelReqDesc;
  // The new procedure is announced to RR with the needs of the old TBF. The state does not change,
  // and the records stay in place.
  mac03_00SendRamStartMacProcedureInd(MAC_PROC_REESTAB, c.v_RadioPrio, c.v_RlcMode, c.v_LlPduType, c.v_NbOctetCount,
                                      c.v_PeakThroughput);
  mac_FilterInd(MAC_FILTER_NONE);
  return nullptr;
}

MAC_HANDLER(mac47_10RalPeerTbfReleaseReq) {
  t_mac_PacketTbfRelease sl_Rel;
  if (mac_DecodePeerTbfRelease(pp_Object, &sl_Rel) != MAC_DEC_OK || sl_Rel.v_UplinkRelease == 0) return nullptr;
  // A cause other than 0 ends the uplink at once. With cause 0 RLC is asked to finish, and
  // mac22_00 completes the release when RLC responds.
  if (sl_Rel.v_RelCause != 0) return mac47_02AbnormalUpRel();
  // mac22_00 reads DwOngoing to choose between a full stop and going on with the downlink; without
  // a downlink TBF it has to be 0.
  mac_SetFlag(macflag::DwOngoing, 0);
  mac05_10SendEmptyMsg(RAL_UP_TBF_RELEASE_IND, PROCESS_RLU);
  return s_mac_NormalReleasingUpTbf;
}

MAC_HANDLER(mac47_03RalPeerAccessRejectReq) {
  (void)pp_Object;
  // An access reject ends the uplink in fixed mode alone, by the same orderly path as a release
  // with cause 0; in other modes it is ignored.
  if (s_mac_UpAndDwTbf.v_MacMode != MAC_MODE_FIXED) return nullptr;
  mac05_10SendEmptyMsg(RAL_UP_TBF_RELEASE_IND, PROCESS_RLU);
  mac_SetFlag(macflag::DwOngoing, 0);
  return s_mac_NormalReleasingUpTbf;
}

MAC_HANDLER(mac47_14RalPeerPdchReleaseReq) {
  u8 vl_Available = 0;
  if (!mac_DecodePeerPdchRelease(pp_Object, &vl_Available)) return nullptr;
  t_mac_UplinkTbf& u = s_mac_UplinkTbf;
  // Only lost timeslots matter. With 0x18 allocated and 0x10 available, 0x18 & ~0x10 = 0x08, so
  // one slot is lost and 0x10 remains; with 0x3C available the result is 0 and nothing happens.
  if ((u.v_TimeslotAllocUp & ~vl_Available) == 0) return nullptr;
  u.v_TimeslotAllocUp &= vl_Available;
  // While a timeslot remains, the TBF goes on with the smaller set, and layer 1, the filter and
  // RLC are each told.
  if (u.v_TimeslotAllocUp != 0) {
    mac04_10SendMacphPackPdchReleaseReq(u.v_TimeslotAllocUp);
    mac_FilterInd(MAC_FILTER_UP_TFI);
    mac01_05SendRalUpPdchReleaseInd();
    return nullptr;
  }
  const t_OperationDescriptor* pl_State = mac_ActiveState();
  // With no timeslot left, the message to RLC depends on the state: during two-phase establishment
  // it gets a rejection with cause 23, in the other states an abort. T3168 is stopped where it
  // guards a wait.
  if (pl_State == s_mac_WaitingForPacchAssignForUpEstabInTwoPhases) {
    mac_StopT3168();
    mac05_00SendReject(RAL_UP_TBF_ESTABLISH_REJ, 23);
  } else if (pl_State == s_mac_TransferRequestedForUpEstabInTwoPhases) {
    mac05_00SendReject(RAL_UP_TBF_ESTABLISH_REJ, 23);
  } else {
    if (pl_State == s_mac_WaitingForPacchAssignForUpModif) mac_StopT3168();
    mac_AbortUp(0);
  }
  mac_FilterInd(MAC_FILTER_NONE);
  mac03_02SendRamStopMacProcedureInd();
  mac05_25ResetTbfInfo(3);
  return mac_NextAfterFailure();
}

MAC_HANDLER(mac48_07RalUpAllocExhaustedReq) {
  (void)pp_Object;
  mac_StopT3168();
  return mac47_02AbnormalUpRel();
}

MAC_HANDLER(mac47_11RamAbortMacProcedureReq) {
  (void)pp_Object;
  const t_OperationDescriptor* pl_State = mac_ActiveState();
  // These two states wait for an answer under T3168, so the timer is stopped before the procedure
  // ends and cannot expire into the next state.
  if (pl_State == s_mac_WaitingForPacchAssignForUpModif || pl_State == s_mac_WaitingForPacchAssignForUpModifDuringDw) {
    mac_StopT3168();
  }
  mac_FilterInd(MAC_FILTER_NONE);
  mac_AbortUp(0);
  mac05_10SendEmptyMsg(RAM_ABORT_MAC_PROCEDURE_CNF, PROCESS_RR);
  mac05_25ResetTbfInfo(3);
  return s_mac_WaitingInfos;
}

static void UpModifyAnswer(t_OperationType vp_Op) { mac01_02SendRalUpTbfModifyCnfInd(vp_Op); }

MAC_HANDLER(mac47_21MacphPackRepeatAllocCnf) {
  (void)pp_Object;
  mac_SetFlag(macflag::RepeatAllocReqSent, 0);
  // The same answer serves two cases: a confirmation if RLC had asked for the change, an
  // indication if the network began it. The mark is cleared so that it counts for one answer.
  if (mac_Flag(macflag::MSRequestedModification) != 0) {
    mac_SetFlag(macflag::MSRequestedModification, 0);
    UpModifyAnswer(RAL_UP_TBF_MODIFY_CNF);
  } else {
    UpModifyAnswer(RAL_UP_TBF_MODIFY_IND);
  }
  // The filter is renewed only when the TFI or the timeslots changed; a new bitmap alone needs
  // none.
  if (UpChanged()) {
    mac_FilterInd(MAC_FILTER_UP_TFI);
    ClearUpChanges();
  }
  return nullptr;
}

MAC_HANDLER(mac47_22MacphPackRepeatAllocRej) {
  (void)pp_Object;
  // The rejection belongs to a repeat that a newer one replaced, so it is consumed and the
  // transfer goes on. The flag covers one rejection; a further one is reported and ends the
  // uplink.
  if (mac_Flag(macflag::RepeatAllocRejExpected) != 0) {
    mac_SetFlag(macflag::RepeatAllocRejExpected, 0);
    return nullptr;
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_REPEAT_REJ);
  mac_SetFlag(macflag::RepeatAllocReqSent, 0);
  mac_SetFlag(macflag::RepeatAllocRejExpected, 0);
  return mac47_02AbnormalUpRel();
}

MAC_HANDLER(mac40_07RalUpTbfReleaseReq) {
  const auto* b = mac_BodyOf<t_mac_Release>(pp_Object);
  // In this state access attempts may still be under way in layer 1, so they are stopped before
  // the release.
  if (mac_ActiveState() == s_mac_PrachForUpEstab) mac05_10SendEmptyMsg(MACPH_PACK_STOP_PRACH_REQ, PROCESS_L1A);
  // The timers are stopped without checking which of them runs, since the release can be requested
  // in several states.
  for (t_OperationType op : {MAC_T3186, MAC_T3170, MAC_T3162, MAC_T3168}) mac05_StopTimer(op);
  // A message without a usable body still releases the uplink, with cause 0.
  return mac47_04NormalUpRel(b != nullptr ? b->v_RelCause : u8{0});
}

// ---------------------------------------------------------------- modification requested

MAC_HANDLER(mac48_03RalPeerUpAssignReq) {
  t_mac_PacketUplinkAssignment sl_Pua;
  const u8 vl_Result = mac_DecodePeerUpAssign(pp_Object, &sl_Pua);
  // The timer stops whether or not decoding succeeds, because both outcomes end the wait.
  mac_StopT3168();
  if (vl_Result == MAC_DEC_FREQ) v_mac_RrmAction = 2;
  if (vl_Result != MAC_DEC_OK) return mac47_02AbnormalUpRel();
  s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~MAC_UP_PDCH_ASSIGN);
  mac_SetFlag(macflag::SignalTypeForRlcUp, MAC_SIG_MS_CHANGE);
  return mac47_01UpAssignmentDuringUp(sl_Pua);
}

MAC_HANDLER(mac48_06RalPeerTimeslotReconfReq) {
  // The wait for an answer is over. MAC_SIG_MS_CHANGE marks the reconfiguration as the reply to
  // RLC's request, in contrast to mac47_13.
  mac_StopT3168();
  mac_SetFlag(macflag::SignalTypeForRlcUp, MAC_SIG_MS_CHANGE);
  return mac47_20TimeslotReconfDuringUp(pp_Object);
}

MAC_HANDLER(mac48_04RalPeerTbfReleaseReq) {
  t_mac_PacketTbfRelease sl_Rel;
  if (mac_DecodePeerTbfRelease(pp_Object, &sl_Rel) != MAC_DEC_OK || sl_Rel.v_UplinkRelease == 0) return nullptr;
  // T3168 is stopped only for a decodable release of the uplink; after other messages the wait for
  // the assignment continues.
  mac_StopT3168();
  if (sl_Rel.v_RelCause != 0) return mac47_02AbnormalUpRel();
  mac_SetFlag(macflag::DwOngoing, 0);
  mac05_10SendEmptyMsg(RAL_UP_TBF_RELEASE_IND, PROCESS_RLU);
  return s_mac_NormalReleasingUpTbf;
}

MAC_HANDLER(mac48_05RalPeerAccessRejectReq) {
  mac_StopT3168();
  // The object is checked to be a message before its address is used. The result is not needed, as
  // the uplink is released even if the reject cannot be decoded.
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    (void)mac41_02ProcessAccessReject(pp_Object->u_ReceivedObj.p_MessageAddress);
  }
  mac_AbortUp(0);
  mac_FilterInd(MAC_FILTER_NONE);
  mac03_02SendRamStopMacProcedureInd();
  mac05_25ResetTbfInfo(3);
  return mac_NextAfterFailure();
}

MAC_HANDLER(mac48_02T3168Expired) {
  (void)pp_Object;
  // RLC's request is rejected with cause 36, while the state and the TBF records stay as they are.
  mac05_00SendReject(RAL_UP_TBF_MODIFY_REJ, 36);
  return nullptr;
}

// ---------------------------------------------------------------- reconfiguration under way

MAC_HANDLER(mac49_00MacphPackTransferCnf) {
  (void)pp_Object;
  // Each confirmation settles one request. With two open, the first takes the count from 2 to 1
  // and is ignored; the second reaches 0 and completes the change. A count already at 0 also
  // completes.
  if (v_mac_NbNewTransferRequested > 0) --v_mac_NbNewTransferRequested;
  if (v_mac_NbNewTransferRequested > 0) return nullptr;
  mac_SetFlag(macflag::RepeatAllocReqSent, 0);
  if (mac_Flag(macflag::MSRequestedModification) != 0 ||
      mac_Flag(macflag::SignalTypeForRlcUp) == MAC_SIG_MS_CHANGE) {
    mac_SetFlag(macflag::MSRequestedModification, 0);
    UpModifyAnswer(RAL_UP_TBF_MODIFY_CNF);
  } else {
    UpModifyAnswer(RAL_UP_TBF_MODIFY_IND);
  }
  if (UpChanged()) {
    mac_FilterInd(MAC_FILTER_UP_TFI);
    ClearUpChanges();
  }
  return s_mac_UpTbfEstablished;
}

MAC_HANDLER(mac49_01MacphPackTransferRej) {
  (void)pp_Object;
  // A rejection of a replaced request is ignored in the same way, so the uplink is released only
  // when the last open request is rejected.
  if (v_mac_NbNewTransferRequested > 0) --v_mac_NbNewTransferRequested;
  if (v_mac_NbNewTransferRequested > 0) return nullptr;
  return mac47_02AbnormalUpRel();
}

// ---------------------------------------------------------------- normal uplink release under way

MAC_HANDLER(mac22_00RalUpTbfReleaseRsp) {
  (void)pp_Object;
  // RLC has finished. With a downlink still running, only the uplink is taken out of layer 1 and
  // the filter moves to the downlink TFI; otherwise the whole procedure stops and MAC waits for
  // the return to idle.
  if (mac_Flag(macflag::DwOngoing) != 0) {
    mac_FilterInd(MAC_FILTER_DW_TFI);
    mac04_06SendMacphPackTransferReq(MAC_TBF_KEEP, MAC_TBF_RELEASE);
    return s_mac_TransferRequestedForUpModifDuringDw;
  }
  mac_FilterInd(MAC_FILTER_NONE);
  mac03_02SendRamStopMacProcedureInd();
  mac05_25ResetTbfInfo(3);
  return s_mac_WaitingForReturnToIdle;
}

MAC_HANDLER(mac22_01RalUpUplinkAckNackReq) {
  const auto* b = mac_BodyOf<t_mac_RalUpUplinkAckNackReq>(pp_Object);
  if (b == nullptr) return nullptr;
  // During the release just power and timing are used and the allocation information is not looked
  // at. Five octets are compared, so a repeated timing advance causes no new update.
  const u8 vl_Update = StoreAckNackPower(*b, 5);
  if (vl_Update != 0) mac04_09SendMacphPackUpdateTaTxReq(vl_Update);
  return nullptr;
}

MAC_HANDLER(mac22_02RalPeerTbfReleaseReq) {
  t_mac_PacketTbfRelease sl_Rel;
  if (mac_DecodePeerTbfRelease(pp_Object, &sl_Rel) != MAC_DEC_OK) return nullptr;
  const bool vl_Dw = mac_Flag(macflag::DwOngoing) != 0;
  // An abnormal uplink release has three outcomes: both TBFs end if the downlink is released too,
  // the whole procedure ends if no downlink runs, and otherwise the downlink alone goes on.
  if (sl_Rel.v_RelCause != 0 && sl_Rel.v_UplinkRelease != 0) {
    if (sl_Rel.v_DownlinkRelease != 0 && vl_Dw) return mac50_20AbnormalUpAndDwRel();
    if (!vl_Dw) return mac47_02AbnormalUpRel();
    mac_FilterInd(MAC_FILTER_DW_TFI);
    mac_AbortUp(0);
    mac05_25ResetTbfInfo(1);
    mac04_06SendMacphPackTransferReq(MAC_TBF_KEEP, MAC_TBF_RELEASE);
    mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_REMOVED);
    mac_SetFlag(macflag::UpReleasing, 1);
    return s_mac_TransferRequestedForUpModifDuringDw;
  }
  // The remaining case concerns the downlink: it is dropped if it runs, and UpReleasing records
  // that the uplink beside it is still being released.
  if (sl_Rel.v_DownlinkRelease == 0 || !vl_Dw) return nullptr;
  mac_FilterInd(MAC_FILTER_UP_TFI);
  mac_AbortDw();
  mac05_25ResetTbfInfo(2);
  mac04_06SendMacphPackTransferReq(MAC_TBF_RELEASE, MAC_TBF_KEEP);
  mac_SetFlag(macflag::UpReleasing, 1);
  mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_REMOVED);
  return s_mac_TransferRequestedForDwModifDuringUp;
}

MAC_HANDLER(mac22_03RalPeerDwAssignReq) {
  t_mac_PacketDownlinkAssignment sl_Pda;
  const u8 vl_Result = mac_DecodePeerDwAssign(pp_Object, &sl_Pda);
  const bool vl_Dw = mac_Flag(macflag::DwOngoing) != 0;
  // Undecodable contents are not tested and give 0, so vl_Failed means something only together
  // with vl_Result.
  const u16 vl_Failed =
      vl_Result == MAC_DEC_OK
          ? mac05_08TestIfAllocIsCompliant(MAC_TEST_DOWNLINK | MAC_TEST_RLC_MODE | MAC_TEST_MAC_MODE,
                                           s_mac_UplinkTbf.v_TimeslotAllocUp, sl_Pda.v_TimeslotAllocation, nullptr,
                                           sl_Pda.v_RlcMode, sl_Pda.v_MacMode, 0xFF, sl_Pda.a_Gamma)
          : u16{0};
  if (!vl_Dw) {
    // A new downlink TBF has no earlier RLC mode to agree with, so a failed RLC mode test is
    // passed over; failed timeslots or MAC mode, or a missing TFI, drop the assignment.
    if (vl_Result != MAC_DEC_OK || (vl_Failed & (MAC_TEST_DOWNLINK | MAC_TEST_MAC_MODE)) != 0 || sl_Pda.v_DwTfi == 0xFF) {
      return nullptr;
    }
    mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_DW_CREATED);
    mac_SetFlag(macflag::UpReleasing, 1);
    if (mac05_19SaveDownTbfInfo(&sl_Pda) != 1) return nullptr;
    mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_KEEP);
    return s_mac_TransferRequestedForDwModifDuringUp;
  }
  // With a downlink running, a frequency error ends both TBFs; other decoding errors and
  // unsuitable timeslots leave them unchanged.
  if (vl_Result == MAC_DEC_FREQ) {
    v_mac_RrmAction = 2;
    return mac50_20AbnormalUpAndDwRel();
  }
  if (vl_Result != MAC_DEC_OK || (vl_Failed & MAC_TEST_DOWNLINK) != 0) return nullptr;
  // A running TBF cannot change its RLC or MAC mode, so such an assignment makes MAC drop the
  // downlink and keep the uplink until its release is complete.
  if ((vl_Failed & (MAC_TEST_RLC_MODE | MAC_TEST_MAC_MODE)) != 0) {
    mac_FilterInd(MAC_FILTER_UP_TFI);
    mac_AbortDw();
    mac05_25ResetTbfInfo(2);
    mac04_06SendMacphPackTransferReq(MAC_TBF_RELEASE, MAC_TBF_KEEP);
    mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_REMOVED);
    return s_mac_TransferRequestedForDwModifDuringUp;
  }
  mac_SetFlag(macflag::UpReleasing, 1);
  mac_SetFlag(macflag::SignalTypeForRlcDw, MAC_SIG_CHANGE);
  if (mac05_19SaveDownTbfInfo(&sl_Pda) != 1) {
    mac05_25ResetTbfInfo(2);
    return nullptr;
  }
  mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_KEEP);
  return s_mac_TransferRequestedForDwModifDuringUp;
}
