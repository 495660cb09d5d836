// Downlink TBFs: establishment on PACCH, CCCH or DCCH, reassignment,
// partial and full release, and an uplink request during the downlink TBF.
#include <cstring>

#include "l1s.h"
#include "mac0int.h"

namespace {

// Codes handed to din3_0GeneralDefense to mark where an unexpected event was met.
// GD_IA1_WAITING_RR and GD_IA1_WAITING_L1 are shared by several handlers, so they point to a phase
// of the establishment rather than to one function.
enum : u32 {
  GD_DW_ASSIGN_STATE = 0xD0071E02, GD_DW_ASSIGN_AFTER_SYNCHRO = 0xD0071F03, GD_REASSIGN_STATE = 0xD0072100,
  GD_IA1_IDLE = 0xD00A0200, GD_IA1_WAITING_RR = 0xD01F0200, GD_IA1_WAITING_L1 = 0xD0200400,
  GD_TBF_RELEASE_UP_REQ = 0xD0230700,
};
enum : u8 { SIZE_IA = MAC_IA_SIZE };

// Assignments are filled with 0xFF before decoding, so a v_DwTfi still at 0xFF means the decoder
// stored none.
bool HasTfi(const t_mac_PacketDownlinkAssignment& rp_Pda) { return rp_Pda.v_DwTfi != 0xFF; }

// Test 2 on an assignment's downlink timeslots.
bool DwTimeslotsCompliant(const t_mac_PacketDownlinkAssignment& rp_Pda) {
  // The 0xFF and null arguments belong to tests not requested here. The return value is a mask of
  // failed tests, so 0 means the timeslots pass.
  return mac05_08TestIfAllocIsCompliant(MAC_TEST_DOWNLINK, 0xFF, rp_Pda.v_TimeslotAllocation, nullptr, 0xFF, 0xFF, 0xFF,
                                        rp_Pda.a_Gamma) == 0;
}

// The argument of mac05_25ResetTbfInfo selects what is cleared: callers here use 1 when an uplink
// request is dropped, 2 after a downlink save fails and 3 when the whole procedure ends.
const t_OperationDescriptor* EndProcedure(const t_OperationDescriptor* pp_Next) {
  mac03_02SendRamStopMacProcedureInd();
  mac05_25ResetTbfInfo(3);
  return pp_Next;
}

// A single downlink block ends a procedure: layer 1 is asked once RR has
// been told.
const t_OperationDescriptor* EndWithSingleBlock() {
  mac03_02SendRamStopMacProcedureInd();
  mac04_02SendMacphPackDlSingleBlockReq();
  mac05_25ResetTbfInfo(3);
  return s_mac_WaitingForReturnToIdle;
}

// The CCCH assignment of RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ into pp_Pda: true
// for a downlink one whose frequency parameters decode. Both blocks are
// released.
bool DecodeCcchDw(const t_RtkObject* pp_Object, u32 vp_GdMissing, t_mac_PacketDownlinkAssignment* pp_Pda) {
  // pp_Pda is written on success alone. Callers pass an uninitialised structure, so they must test
  // the result before reading it.
  const auto* b = mac_BodyOf<t_mac_RamImmediateAssignForDwReqMsg>(pp_Object);
  if (b == nullptr) return false;
  const u8* pl_Ia1 = mac06_BlockOf(b->p_ImmediateAssignment1);
  const u8* pl_Ia2 = mac06_BlockOf(b->p_ImmediateAssignment2);
  // Without the first block the second is not decoded, but it still has to be released here
  // because the normal release below is skipped.
  if (pl_Ia1 == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_GdMissing);
    mac06_ReleaseBlock(b->p_ImmediateAssignment2);
    return false;
  }
  t_mac_ImmediateAssignment sl_Ia;
  // Fields the decoder does not fill keep 0xFF, which later tests such as HasTfi read as absent. A
  // v_UpOrDw left at 0xFF also fails the downlink test below.
  std::memset(&sl_Ia, 0xFF, sizeof sl_Ia);
  u8 vl_Result = MAC_DEC_OK;
  // Both messages are decoded into the same structure, the second one first. Where both write a
  // field, the value from the first message therefore stands. A failure on the second skips the
  // first.
  if (pl_Ia2 != nullptr) vl_Result = mac08_14DecodeCcchImmediateAssignment(pl_Ia2, SIZE_IA, &sl_Ia);
  if (vl_Result == MAC_DEC_OK) vl_Result = mac08_14DecodeCcchImmediateAssignment(pl_Ia1, SIZE_IA, &sl_Ia);
  // The blocks are released before the result is examined, so the failure returns below have
  // nothing left to free.
  mac06_ReleaseBlock(b->p_ImmediateAssignment1);
  mac06_ReleaseBlock(b->p_ImmediateAssignment2);
  if (vl_Result != MAC_DEC_OK || sl_Ia.v_UpOrDw != 1) return false;
  // The downlink member of the union is meaningful only because v_UpOrDw was just found to be 1.
  t_mac_PacketDownlinkAssignment& a = sl_Ia.u_IA.s_DwIA;
  if (a.v_FIType == 1 && mac08_30DecodeCcchFreqParamsForDw(a.a_FrequencyInfoAT, &a.s_MobileAllocationAT) != MAC_DEC_OK) {
    return false;
  }
  // A CCCH assignment has no PACCH control block frame number, so a value left by
  // mac_StoreBlockTiming must not be taken as the time reference for this one.
  s_mac_UpAndDwTbf.v_ReceivedCtrlBlockFn = MAC_NO_TIME;
  *pp_Pda = a;
  return true;
}

// The PDCH ASSIGNMENT COMMAND of RAM_PDCH_ASSIGN_FOR_DW_REQ: true for a
// downlink one. The block is released.
bool DecodePdchDw(const t_RtkObject* pp_Object, t_mac_PacketDownlinkAssignment* pp_Pda) {
  const auto* b = mac_BodyOf<t_mac_RamPdchAssignForDwReqMsg>(pp_Object);
  if (b == nullptr) return false;
  const u8* pl_Block = mac06_BlockOf(b->p_PdchAssignment);
  if (pl_Block == nullptr) return false;
  t_mac_PdchAssignment sl_Pa;
  // As for the CCCH assignment, 0xFF marks what the decoder leaves unset.
  std::memset(&sl_Pa, 0xFF, sizeof sl_Pa);
  const u8 vl_Result = mac08_15DecodeCcchPdchAssignment(pl_Block, MAC_PDCH_ASSIGN_SIZE, &sl_Pa);
  mac06_ReleaseBlock(b->p_PdchAssignment);
  if (vl_Result != MAC_DEC_OK || sl_Pa.v_UpOrDw != 1) return false;
  s_mac_UpAndDwTbf.v_ReceivedCtrlBlockFn = MAC_NO_TIME;
  // This flag outlives the decoding: mac32_00 turns it into status 1 for the RLC downlink, and
  // mac32_01 into RRM action 4 if layer 1 refuses.
  s_mac_DownlinkTbf.v_Flags |= MAC_DW_PDCH_ASSIGN;
  *pp_Pda = sl_Pa.u_PA.s_DwIA;
  return true;
}

// The stored assignment's frequency parameters against the cell's lists.
u8 DecodeStoredFreq() {
  // Works in place on s_mac_DownAssignment, so it has to run before mac05_19SaveDownTbfInfo takes
  // the assignment over, as mac31_00 does.
  t_mac_PacketDownlinkAssignment& a = s_mac_DownAssignment;
  u8 vl_Result = MAC_DEC_OK;
  // v_FIType chooses the source. Types 1 and 2 decode part A directly; types 3, 4 and 5 need the
  // cell allocation and are handled after the switch. Any other value, including 0xFF, decodes
  // nothing and counts as success.
  switch (a.v_FIType) {
    case 1: vl_Result = mac08_30DecodeCcchFreqParamsForDw(a.a_FrequencyInfoAT, &a.s_MobileAllocationAT); break;
    case 2: {
      u32 vl_Index = 0;
      vl_Result = mac08_27DecodeFrequencyParametersIe(a.a_FrequencyInfoAT, MAC_RAW_FREQ_SIZE, &a.s_MobileAllocationAT,
                                                      &vl_Index);
      break;
    }
    default: break;
  }
  // Type 5 passes through both this test and the next: part A gives the assignment's own
  // allocation, then part B gives the one kept in s_MaBeforeTime. Type 3 uses part A alone and
  // type 4 part B alone.
  if (vl_Result == MAC_DEC_OK && (a.v_FIType == 3 || a.v_FIType == 5)) {
    vl_Result = mac08_32DecodeMaFromMaBitmapAndCellAlloc(a.a_FrequencyInfoAT, MAC_RAW_FREQ_SIZE,
                                                         s_mac_CellInfo.a_CellAllocation, &a.s_MobileAllocationAT);
  }
  if (vl_Result == MAC_DEC_OK && (a.v_FIType == 4 || a.v_FIType == 5)) {
    vl_Result = mac08_32DecodeMaFromMaBitmapAndCellAlloc(a.a_FrequencyInfoBT, MAC_RAW_FREQ_SIZE,
                                                         s_mac_CellInfo.a_CellAllocation,
                                                         &s_mac_UpAndDwTbf.s_MaBeforeTime);
  }
  return vl_Result;
}

// Layer-1 answers a released TBF still owed are not this establishment's.
const t_OperationDescriptor* mac10_08StartRrmSynchroForDwEstabWithPDA() {
  // The counter and the queue are cleared together: once queued layer-1 answers are dropped, none
  // may still be counted as expected. The caller must already have stored the assignment in
  // s_mac_DownAssignment, which mac31_00 reads when RR answers.
  v_mac_NbNewTransferRequested = 0;
  l1s19_12ClearCtrlMsgQueue();
  mac03_00SendRamStartMacProcedureInd(MAC_PROC_DW, 0, 0, 0, 0, 0);
  v_mac_RrmAction = 0;
  return s_mac_WaitingForRrmSynchroForDwEstab;
}

// A TBF or single-block assignment from CCCH or DCCH in packet idle.
const t_OperationDescriptor* IdleCcchAssignment(bool vp_Decoded, const t_mac_PacketDownlinkAssignment& rp_Pda) {
  if (!vp_Decoded) return nullptr;
  l1s19_12ClearCtrlMsgQueue();
  s_mac_DownAssignment = rp_Pda;
  // A single block needs neither a TBF nor an RR procedure, so layer 1 is asked directly and no
  // next state is named.
  if (rp_Pda.v_ImmDwSingleBlockAssign == 1) {
    mac04_02SendMacphPackDlSingleBlockReq();
    return nullptr;
  }
  return mac10_08StartRrmSynchroForDwEstabWithPDA();
}

// A new CCCH or DCCH assignment while RR's answer is awaited.
const t_OperationDescriptor* WaitingCcchAssignment(bool vp_Decoded, const t_mac_PacketDownlinkAssignment& rp_Pda) {
  // An undecodable assignment ends the procedure here, whereas in packet idle it is ignored,
  // because RR has already been told that a procedure started.
  if (!vp_Decoded) return EndProcedure(s_mac_WaitingForReturnToIdle);
  // Replacing the stored assignment is enough: RR's start indication is already out, and mac31_00
  // will use whatever is stored when the answer comes.
  s_mac_DownAssignment = rp_Pda;
  if (rp_Pda.v_ImmDwSingleBlockAssign == 1) return EndWithSingleBlock();
  return nullptr;
}

// Causes used by the handlers below: 18 the downlink is ending, 19 access rejected, 20 a downlink
// assignment takes over, 21 RR aborts, 23 no downlink timeslot left, 24 T3172 running, 34
// assignment decoded but unusable, 36 T3168 expired, 48 downlink reassignment, 67 undecodable
// uplink assignment.
void UpEstabReject(u8 vp_Cause) { mac05_00SendReject(RAL_UP_TBF_ESTABLISH_REJ, vp_Cause); }

// The RLC downlink's view of a reassignment once layer 1 has it.
void DwChangesToRld() {
  t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  if ((d.v_Flags & (MAC_DW_NEW_ESTAB | MAC_DW_INFO_CHANGE)) != 0) {
    mac02_03SendRalDwTbfModifyInd(d.v_DwTfi, d.v_RlcMode);
    // MAC_DW_NEW_ESTAB is left set on purpose of order: mac34_00 still tests it after this call to
    // decide on a new filter, and clears it itself.
    d.v_Flags &= static_cast<u8>(~MAC_DW_INFO_CHANGE);
  }
}

// Packet PDCH Release of a downlink TBF alone; vp_BeforeNone runs when no
// downlink timeslot is left.
const t_OperationDescriptor* DwPdchRelease(const t_RtkObject* pp_Object, void (*vp_BeforeNone)()) {
  u8 vl_Available = 0;
  if (!mac_DecodePeerPdchRelease(pp_Object, &vl_Available)) return nullptr;
  t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  // Only a release that removes a timeslot in use matters. With 0x30 allocated and 0x10 available,
  // 0x30 & ~0x10 is 0x20, so the allocation shrinks to 0x10; with 0xF0 available the result is 0
  // and the message is ignored.
  if ((d.v_TimeslotAllocDw & ~vl_Available) == 0) return nullptr;
  d.v_TimeslotAllocDw &= vl_Available;
  if (d.v_TimeslotAllocDw == 0) {
    // The callback must come before the abnormal release, which resets the TBF information of both
    // directions and may leave this state.
    if (vp_BeforeNone != nullptr) vp_BeforeNone();
    return mac33_20AbnormalDwRelease();
  }
  // The reduced mask is already stored at this point, which mac_FilterInd relies on: it reads the
  // timeslots from s_mac_DownlinkTbf rather than taking them as an argument.
  mac04_10SendMacphPackPdchReleaseReq(d.v_TimeslotAllocDw);
  mac_FilterInd(MAC_FILTER_DW_TFI);
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- shared

void mac_SetSignalTypes(u8 vp_Up, u8 vp_Dw) {
  mac_SetFlag(macflag::SignalTypeForRlcUp, vp_Up);
  mac_SetFlag(macflag::SignalTypeForRlcDw, vp_Dw);
}

// The copy has to precede the clearing. In the opposite order RepeatAllocRejExpected would always
// become 0 and the fact that a repeated request was sent would be lost.
void mac_RepeatFlagShift() {
  mac_SetFlag(macflag::RepeatAllocRejExpected, mac_Flag(macflag::RepeatAllocReqSent));
  mac_SetFlag(macflag::RepeatAllocReqSent, 0);
}

// A non-zero v_mac_RrmAction leads to waiting for new information from RR instead of a plain
// return to idle. Callers that want this, such as those meeting a frequency error, set the action
// before they release.
const t_OperationDescriptor* mac_NextAfterFailure() {
  return v_mac_RrmAction != 0 ? s_mac_WaitingInfos : s_mac_WaitingForReturnToIdle;
}

void mac_FilterInd(u8 vp_FilterType) {
  const t_mac_UplinkTbf& u = s_mac_UplinkTbf;
  const t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  // In fixed mode the blocks to listen to come on one downlink control timeslot, so its single bit
  // replaces the uplink allocation. The test against 8 keeps an unset 0xFF from indexing the
  // eight-entry range of the table.
  const u8 vl_UpSlots = s_mac_UpAndDwTbf.v_MacMode == MAC_MODE_FIXED && u.v_DwCtrlTimeslot < 8
                            ? ar_mac_TimeslotAlloc[u.v_DwCtrlTimeslot]
                            : u.v_TimeslotAllocUp;
  const bool vl_Dw = vp_FilterType == MAC_FILTER_DW_TFI || vp_FilterType == MAC_FILTER_UP_AND_DW_TFI;
  const bool vl_Up = vp_FilterType == MAC_FILTER_UP_TFI || vp_FilterType == MAC_FILTER_UP_AND_DW_TFI;
  // The direction not covered by the filter type is passed as 0xFF. MAC_FILTER_NONE blanks both,
  // so it can be sent whatever the stored TBF information holds; the other types need the new TFI
  // and timeslots saved first.
  mac02_07SendRalRefToFilterInd(2, vp_FilterType, 0xFFFF, nullptr, vl_Dw ? d.v_DwTfi : u8{0xFF},
                                vl_Dw ? d.v_TimeslotAllocDw : u8{0xFF}, vl_Up ? u.v_UpTfi : u8{0xFF},
                                vl_Up ? vl_UpSlots : u8{0xFF}, 0xFF);
}

// Marks the abort and tells the RLC downlink, but clears no TBF information; mac33_20 and mac33_22
// do that themselves afterwards.
void mac_AbortDw() {
  mac_SetFlag(macflag::AbortDwTbf, 1);
  mac05_10SendEmptyMsg(RAL_DW_TBF_ABORT_IND, PROCESS_RLD);
}

void mac_AbortUp(u8 vp_Cause) {
  mac_SetFlag(macflag::AbortUpTbf, 1);
  mac01_06SendRalUpTbfAbortInd(vp_Cause);
}

void mac_StopT3168() { mac05_StopTimer(MAC_T3168); }

// Both values arrive as big-endian byte arrays, so bytes 0x12 0x34 give frame number 0x1234. They
// are stored before the block is decoded and so change even if the decoding then fails.
void mac_StoreBlockTiming(const u8* pp_FrameNumber, const u8* pp_PollingExecTime) {
  s_mac_UpAndDwTbf.v_ReceivedCtrlBlockFn = rtk_GetBe16(pp_FrameNumber);
  s_mac_UpAndDwTbf.v_PollingExecTime = rtk_GetBe32(pp_PollingExecTime);
}

// MAC_DEC_FREQ is kept apart from other failures so that callers can set RRM action 2 for it. With
// a null body pp_Pda is not touched, so the result must be tested first.
u8 mac_DecodePeerDwAssign(const t_RtkObject* pp_Object, t_mac_PacketDownlinkAssignment* pp_Pda) {
  const auto* b = mac_BodyOf<t_mac_RalPeerDwAssignReq>(pp_Object);
  if (b == nullptr) return MAC_DEC_INVALID;
  mac_StoreBlockTiming(b->v_FrameNumber, b->v_PollingExecTime);
  std::memset(pp_Pda, 0xFF, sizeof *pp_Pda);
  u8 vl_Result = mac08_01DecodePacketDownlinkAssignment(b->a_CtrlContents, MAC_PEER_LONG, pp_Pda);
  // Type 2 is the only frequency format decoded at this stage; the other types leave the raw
  // frequency bytes in the assignment.
  if (vl_Result == MAC_DEC_OK && pp_Pda->v_FIType == 2) {
    u32 vl_Index = 0;
    vl_Result = mac08_27DecodeFrequencyParametersIe(pp_Pda->a_FrequencyInfoAT, MAC_RAW_FREQ_SIZE,
                                                    &pp_Pda->s_MobileAllocationAT, &vl_Index);
    // The frequency decoder's own error code is replaced by one value that callers can recognise.
    if (vl_Result != MAC_DEC_OK) vl_Result = MAC_DEC_FREQ;
  }
  return vl_Result;
}

bool mac_DecodePeerPdchRelease(const t_RtkObject* pp_Object, u8* pp_Available) {
  const auto* b = mac_BodyOf<t_mac_RalPeerPdchReleaseReq>(pp_Object);
  if (b == nullptr) return false;
  // The timeslot the block came on is recorded before decoding, so it is updated even when false
  // is returned. pp_Available is written only on success.
  s_mac_UpAndDwTbf.v_ReceivedCtrlBlockTn = b->v_TimeslotNumber;
  t_mac_PacketPdchRelease sl_Rel{0xFF};
  if (mac08_02DecodePacketPdchRelease(b->a_CtrlContents, MAC_PEER_SHORT, &sl_Rel) != MAC_DEC_OK) return false;
  *pp_Available = sl_Rel.v_TimeslotAvailable;
  return true;
}

u8 mac_DecodePeerTbfRelease(const t_RtkObject* pp_Object, t_mac_PacketTbfRelease* pp_Ptr) {
  const auto* b = mac_BodyOf<t_mac_RalPeerTbfReleaseReq>(pp_Object);
  // Clearing comes before the null test, so a failed decode still leaves v_DownlinkRelease at 0,
  // meaning no release of the downlink.
  std::memset(pp_Ptr, 0, sizeof *pp_Ptr);
  if (b == nullptr) return MAC_DEC_INVALID;
  return mac08_10DecodePacketTbfRelease(b->a_CtrlContents, MAC_PEER_SHORT, pp_Ptr);
}

u8 mac_NextDwTimeslot(u8 vp_Offset, u8 vp_Dw) {
  // The search starts at the offset itself and wraps. With offset 6 and only timeslot 1 in the
  // mask it tries 6, 7, 0 and 1, and returns 1. An empty mask gives the offset back unchanged.
  for (u8 i = 0; i < 8; ++i) {
    const u8 vl_Ts = static_cast<u8>((vp_Offset + i) % 8);
    if ((vp_Dw & ar_mac_TimeslotAlloc[vl_Ts]) != 0) return vl_Ts;
  }
  return vp_Offset;
}

// Reads the stored allocations of both directions, so it must follow the call that saves the new
// assignment, as it does in mac35_03 and mac35_04.
void mac56_09ConfigureRld() {
  t_mac_TestModeParameters& t = s_mac_TestModeParameters;
  const u8 vl_Up = s_mac_UplinkTbf.v_TimeslotAllocUp;
  t.v_TimeslotAllocDw = s_mac_DownlinkTbf.v_TimeslotAllocDw;
  t.v_FirstUplinkTimeslot = mac05_30TimeslotBitmapToTimeslotNumber(vl_Up);
  t.v_NbUplinkTimeslot = mac05_27ComputeNbOfTimeslot(vl_Up);
  // The previous offset is the starting point and the result is stored back: it stays where it is
  // if its timeslot is still allocated, and otherwise moves to the next allocated one. The mask
  // with 7 keeps it within the eight timeslots.
  t.v_DwTimeslotOffset = mac_NextDwTimeslot(t.v_DwTimeslotOffset & 7u, t.v_TimeslotAllocDw);
  mac02_08SendRalDwTestModeInd(t.v_NbUplinkTimeslot, t.v_TimeslotAllocDw, t.v_DwTimeslotOffset,
                               t.v_FirstUplinkTimeslot);
}

// Common ending when the downlink is lost without an orderly release. The next state depends on
// v_mac_RrmAction, read last, so a caller reporting a frequency error must set it before calling.
const t_OperationDescriptor* mac33_20AbnormalDwRelease() {
  mac_FilterInd(MAC_FILTER_NONE);
  mac03_02SendRamStopMacProcedureInd();
  mac_AbortDw();
  mac05_25ResetTbfInfo(3);
  return mac_NextAfterFailure();
}

const t_OperationDescriptor* mac33_21NormalDwRelease(u8 vp_RelCause) {
  switch (vp_RelCause) {
    // Cause 3 only announces the release; the TBF stays in place. While the flag is set, mac33_04
    // refuses uplink requests and mac07_33 ignores assignments without v_ControlAck.
    case 3:
      s_mac_DownlinkTbf.v_Flags |= MAC_DW_RELEASING;
      return nullptr;
    case 0:
      // Cause 0 completes a release announced by cause 3. If the flag is gone, for instance
      // because mac07_33 turned the release into a new establishment, the completion is stale and
      // must not end the new TBF.
      if ((s_mac_DownlinkTbf.v_Flags & MAC_DW_RELEASING) == 0) return nullptr;
      mac05_10SendEmptyMsg(RAL_DW_TBF_RELEASE_CNF, PROCESS_RLD);
      mac_FilterInd(MAC_FILTER_NONE);
      return EndProcedure(s_mac_WaitingForReturnToIdle);
    // Causes 1 and 2 end the TBF at once, with no earlier announcement needed and no confirmation
    // to the RLC downlink.
    case 1:
    case 2:
      mac_FilterInd(MAC_FILTER_NONE);
      mac03_02SendRamStopMacProcedureInd();
      mac05_25ResetTbfInfo(3);
      return mac_NextAfterFailure();
    default: return nullptr;
  }
}

// Differs from mac33_20 in that RR asked for the end: it gets a confirmation instead of a stop
// indication, and the next state is s_mac_WaitingInfos whatever the RRM action.
const t_OperationDescriptor* mac33_22AbortDwTbf() {
  mac_FilterInd(MAC_FILTER_NONE);
  mac_AbortDw();
  mac05_10SendEmptyMsg(RAM_ABORT_MAC_PROCEDURE_CNF, PROCESS_RR);
  mac05_25ResetTbfInfo(3);
  return s_mac_WaitingInfos;
}

// ---------------------------------------------------------------- establishment

MAC_HANDLER(mac07_30RalPeerDwAssignReqBeforeSynchro) {
  // One handler serves four states. They differ in whose request must be refused and in whether
  // RR's start indication is already out for a downlink.
  const t_OperationDescriptor* pl_State = mac_ActiveState();
  const bool vl_Idle = pl_State == s_mac_PacketIdle;
  const bool vl_CtrlBlock = pl_State == s_mac_WaitingForRrmSynchroForCtrlBlockSending;
  const bool vl_UpEstab = pl_State == s_mac_WaitingForRrmSynchroForUpEstab;
  const bool vl_DwEstab = pl_State == s_mac_WaitingForRrmSynchroForDwEstab;
  if (!vl_Idle && !vl_CtrlBlock && !vl_UpEstab && !vl_DwEstab) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_DW_ASSIGN_STATE);
    return nullptr;
  }
  t_mac_PacketDownlinkAssignment sl_Pda;
  // A v_Tsc still at its 0xFF prefill makes the assignment unusable for a first establishment.
  // mac07_33, which changes an existing TBF, makes no such test.
  if (mac_DecodePeerDwAssign(pp_Object, &sl_Pda) != MAC_DEC_OK || sl_Pda.v_Tsc == 0xFF) return nullptr;
  const bool vl_Compliant = DwTimeslotsCompliant(sl_Pda);
  sl_Pda.v_PDAInIdle52 = 1;
  // RR is already being asked about a downlink, so a good assignment just replaces the stored one,
  // and a bad one ends the procedure.
  if (vl_DwEstab) {
    if (!vl_Compliant) return EndProcedure(s_mac_WaitingForReturnToIdle);
    s_mac_DownAssignment = sl_Pda;
    return nullptr;
  }
  // All checks come before the refusals below, so an unusable assignment leaves a waiting control
  // block or uplink request undisturbed.
  if (!vl_Compliant || !HasTfi(sl_Pda)) return nullptr;
  if (vl_CtrlBlock) mac05_00SendReject(RAM_SEND_CTRL_BLOCK_REJ, 20);
  if (vl_UpEstab) UpEstabReject(20);
  s_mac_DownAssignment = sl_Pda;
  return mac10_08StartRrmSynchroForDwEstabWithPDA();
}

MAC_HANDLER(mac10_02RamImmediateAssignForDwReq) {
  v_mac_NbNewTransferRequested = 0;
  // A polling time stored from an earlier PACCH block must not be applied to an assignment
  // received on CCCH.
  s_mac_UpAndDwTbf.v_PollingExecTime = MAC_NOT_POLLED;
  t_mac_PacketDownlinkAssignment sl_Pda;
  const bool vl_Decoded = DecodeCcchDw(pp_Object, GD_IA1_IDLE, &sl_Pda);
  return IdleCcchAssignment(vl_Decoded, sl_Pda);
}

MAC_HANDLER(mac10_03RamPdchAssignForDwReq) {
  v_mac_NbNewTransferRequested = 0;
  t_mac_PacketDownlinkAssignment sl_Pda;
  const bool vl_Decoded = DecodePdchDw(pp_Object, &sl_Pda);
  return IdleCcchAssignment(vl_Decoded, sl_Pda);
}

// A CCCH or DCCH assignment while RR's answer to a control block or an
// uplink establishment is awaited: that request is refused with 20.
static const t_OperationDescriptor* DwBeforeOtherSynchro(bool vp_Decoded, const t_mac_PacketDownlinkAssignment& rp_Pda) {
  if (!vp_Decoded) return nullptr;
  // The active state tells who is waiting: RR for its control block, or the RLC uplink for its
  // establishment.
  const t_OperationType vl_Rej = mac_ActiveState() == s_mac_WaitingForRrmSynchroForCtrlBlockSending
                                     ? t_OperationType{RAM_SEND_CTRL_BLOCK_REJ}
                                     : t_OperationType{RAL_UP_TBF_ESTABLISH_REJ};
  // For a single block layer 1 is not asked here; the request is recorded in
  // RequestDwSingleBlockToL1s while the procedure is closed. The TFI and timeslot tests below
  // apply to TBF assignments only.
  if (rp_Pda.v_ImmDwSingleBlockAssign == 1) {
    s_mac_DownAssignment = rp_Pda;
    mac_SetFlag(macflag::RequestDwSingleBlockToL1s, 1);
    mac03_02SendRamStopMacProcedureInd();
    mac05_00SendReject(vl_Rej, 20);
    mac05_25ResetTbfInfo(3);
    return s_mac_WaitingForReturnToIdle;
  }
  // Tested before the refusal, so that a pending request is not sacrificed for a downlink that
  // cannot be set up.
  if (!HasTfi(rp_Pda) || !DwTimeslotsCompliant(rp_Pda)) return nullptr;
  mac05_00SendReject(vl_Rej, 20);
  s_mac_DownAssignment = rp_Pda;
  return mac10_08StartRrmSynchroForDwEstabWithPDA();
}

MAC_HANDLER(mac60_04RamImmediateAssignForDwReq) {
  t_mac_PacketDownlinkAssignment sl_Pda;
  const bool vl_Decoded = DecodeCcchDw(pp_Object, GD_IA1_WAITING_RR, &sl_Pda);
  return DwBeforeOtherSynchro(vl_Decoded, sl_Pda);
}

MAC_HANDLER(mac60_05RamPdchAssignForDwReq) {
  t_mac_PacketDownlinkAssignment sl_Pda;
  const bool vl_Decoded = DecodePdchDw(pp_Object, &sl_Pda);
  return DwBeforeOtherSynchro(vl_Decoded, sl_Pda);
}

MAC_HANDLER(mac40_09RamImmediateAssignForDwReq) {
  t_mac_PacketDownlinkAssignment sl_Pda;
  const bool vl_Decoded = DecodeCcchDw(pp_Object, GD_IA1_WAITING_RR, &sl_Pda);
  return DwBeforeOtherSynchro(vl_Decoded, sl_Pda);
}

MAC_HANDLER(mac40_10RamPdchAssignForDwReq) {
  t_mac_PacketDownlinkAssignment sl_Pda;
  const bool vl_Decoded = DecodePdchDw(pp_Object, &sl_Pda);
  return DwBeforeOtherSynchro(vl_Decoded, sl_Pda);
}

MAC_HANDLER(mac31_00RaaStartMacProcedureRsp) {
  const auto* b = mac_BodyOf<t_mac_RaaStartMacProcedureRsp>(pp_Object);
  if (b == nullptr) return nullptr;
  // Set before the procedure type is looked at, so an answer for another procedure updates it too.
  mac_SetFlag(macflag::L1State, 1);
  if (b->v_MacProcedureType != MAC_PROC_DW) return nullptr;
  t_mac_IA sl_Ia;
  if (mac05_20SaveRaaStartMacProcedureRspInfos(b, &sl_Ia) == MAC_RSP_FAILED) {
    return EndProcedure(s_mac_WaitingForReturnToIdle);
  }
  // The decoding comes first and its failure skips the save, so a TBF is not stored with an
  // undecoded mobile allocation. Either failure asks for RRM action 2 and waits for new
  // information.
  if (DecodeStoredFreq() != MAC_DEC_OK || mac05_19SaveDownTbfInfo(&s_mac_DownAssignment) != 1) {
    v_mac_RrmAction = 2;
    return EndProcedure(s_mac_WaitingInfos);
  }
  // The acknowledgement uses the timeslots and starting time of the TBF, so it can be sent only
  // after the save above.
  if (mac_Flag(macflag::PollingCcch) != 0) {
    mac05_22SendCtrlAck(s_mac_DownlinkTbf.v_TimeslotAllocDw, s_mac_UpAndDwTbf.v_StartingTime);
  }
  // The first argument concerns the downlink and the second the uplink: here the downlink is set
  // up and there is no uplink.
  mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_ABSENT);
  return s_mac_TransferRequestedForDwEstab;
}

MAC_HANDLER(mac31_01RamStartMacProcedureErr) {
  const auto* b = mac_BodyOf<t_mac_RamStartMacProcedureErrMsg>(pp_Object);
  if (b == nullptr || b->v_MacProcedureType != MAC_PROC_DW) return nullptr;
  return s_mac_WaitingInfos;
}

MAC_HANDLER(mac31_02RamImmediateAssignForDwReq) {
  t_mac_PacketDownlinkAssignment sl_Pda;
  const bool vl_Decoded = DecodeCcchDw(pp_Object, GD_IA1_WAITING_RR, &sl_Pda);
  return WaitingCcchAssignment(vl_Decoded, sl_Pda);
}

MAC_HANDLER(mac31_03RamPdchAssignForDwReq) {
  t_mac_PacketDownlinkAssignment sl_Pda;
  const bool vl_Decoded = DecodePdchDw(pp_Object, &sl_Pda);
  return WaitingCcchAssignment(vl_Decoded, sl_Pda);
}

MAC_HANDLER(mac31_04MacphPackTransferCnfRej) {
  (void)pp_Object;
  // An answer arriving in this state belongs to an earlier request, so confirmation and refusal
  // are treated alike. The test stops the count from going below zero.
  if (v_mac_NbNewTransferRequested > 0) --v_mac_NbNewTransferRequested;
  return nullptr;
}

MAC_HANDLER(mac32_00MacphPackTransferCnf) {
  (void)pp_Object;
  // RR is told of the change once; a later confirmation finds the flag already at 2. This comes
  // before the counter test, so even an answer to a superseded request reports it.
  if (mac_Flag(macflag::L1State) != 2) {
    mac_SetFlag(macflag::L1State, 2);
    mac03_03SendRamL1ChangeStateInd(2);
  }
  // The counter holds the answers still owed for superseded requests. If mac31_00 sends one
  // request and mac07_31 two more, the count is 2: the first two answers lower it to 0 and the
  // third, for the newest assignment, establishes the TBF.
  if (v_mac_NbNewTransferRequested > 0) {
    --v_mac_NbNewTransferRequested;
    return nullptr;
  }
  t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  mac05_10SendEmptyMsg(RAM_MAC_IS_READY_IND, PROCESS_RR);
  // The flag is read before it is cleared, so the status reports a PDCH assignment for this
  // establishment and not for a later one.
  const u8 vl_Status = (d.v_Flags & MAC_DW_PDCH_ASSIGN) != 0 ? 1 : 0;
  d.v_Flags &= static_cast<u8>(~MAC_DW_PDCH_ASSIGN);
  mac02_02SendRalDwTbfEstablishInd(s_mac_CellInfo.v_T3192Value, d.v_DwTfi, d.v_RlcMode, vl_Status, v_mac_Tlli);
  v_mac_RrmAction = 0;
  mac_FilterInd(MAC_FILTER_DW_TFI);
  mac01_01SendRalUpMacIsReadyInd(0, 0);
  // The filter just sent carries the current TFI, so the change is done with. Left set, the flag
  // would make mac34_00 send another filter after an unrelated reassignment.
  d.v_Flags &= static_cast<u8>(~MAC_DW_TFI_CHANGE);
  return s_mac_DwTbfEstablished;
}

MAC_HANDLER(mac32_01MacphPackTransferRej) {
  (void)pp_Object;
  // A refusal of a superseded request says nothing about the newest one, so it is counted off like
  // a confirmation.
  if (v_mac_NbNewTransferRequested > 0) {
    --v_mac_NbNewTransferRequested;
    return nullptr;
  }
  // The flag has to be read before EndProcedure resets the TBF information.
  v_mac_RrmAction = (s_mac_DownlinkTbf.v_Flags & MAC_DW_PDCH_ASSIGN) != 0 ? 4 : 0;
  return EndProcedure(s_mac_WaitingForReturnToIdle);
}

MAC_HANDLER(mac07_31RalPeerDwAssignReqAfterRrmSynchro) {
  if (mac_ActiveState() != s_mac_TransferRequestedForDwEstab) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_DW_ASSIGN_AFTER_SYNCHRO);
    return nullptr;
  }
  t_mac_PacketDownlinkAssignment sl_Pda;
  const u8 vl_Result = mac_DecodePeerDwAssign(pp_Object, &sl_Pda);
  // A frequency error ends the establishment with a request for RRM action 2; any other
  // undecodable block is ignored and the transfer already requested goes on.
  if (vl_Result == MAC_DEC_FREQ) {
    v_mac_RrmAction = 2;
    return EndProcedure(s_mac_WaitingInfos);
  }
  if (vl_Result != MAC_DEC_OK) return nullptr;
  // 0xFF is the absent value of v_MaNumber, so the allocation of the superseded assignment no
  // longer counts as current when the new one is saved.
  s_mac_UpAndDwTbf.s_CurrentMa.v_MaNumber = 0xFF;
  if (!DwTimeslotsCompliant(sl_Pda) || mac05_19SaveDownTbfInfo(&sl_Pda) != 1) {
    return EndProcedure(s_mac_WaitingForReturnToIdle);
  }
  s_mac_DownAssignment = sl_Pda;
  // Layer 1 still owes an answer to the previous request. Without this count, mac32_00 would take
  // that answer for the new assignment's.
  ++v_mac_NbNewTransferRequested;
  mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_ABSENT);
  return nullptr;
}

// A PACCH assignment while a control block or an uplink waits for its
// access, RR's procedure already running: that request is refused with 20
// and layer 1 takes the downlink at once.
MAC_HANDLER(mac07_32PeerDwAssDuringCtrlBckSendOrUpEstAfterRrmSynch) {
  t_mac_PacketDownlinkAssignment sl_Pda;
  if (mac_DecodePeerDwAssign(pp_Object, &sl_Pda) != MAC_DEC_OK || sl_Pda.v_Tsc == 0xFF || !HasTfi(sl_Pda) ||
      !DwTimeslotsCompliant(sl_Pda)) {
    return nullptr;
  }
  const t_OperationDescriptor* pl_State = mac_ActiveState();
  const bool vl_CtrlBlock = pl_State == s_mac_PrachForCtrlBlockSending ||
                            pl_State == s_mac_WaitingForPccchAssignForCtrlBlockSending ||
                            pl_State == s_mac_AccessRejectedForCtrlBlockSending;
  // Layer 1 is told to stop only in the two states where random access is in progress.
  if (pl_State == s_mac_PrachForCtrlBlockSending || pl_State == s_mac_PrachForUpEstab) {
    mac05_10SendEmptyMsg(MACPH_PACK_STOP_PRACH_REQ, PROCESS_L1A);
  }
  // The three access timers are stopped whatever the state, so none can expire once the downlink
  // has taken over.
  for (t_OperationType op : {MAC_T3186, MAC_T3170, MAC_T3162}) mac05_StopTimer(op);
  mac05_00SendReject(vl_CtrlBlock ? t_OperationType{RAM_SEND_CTRL_BLOCK_REJ} : t_OperationType{RAL_UP_TBF_ESTABLISH_REJ},
                     20);
  // Clears the uplink side alone, before the downlink is saved; a full reset after the save would
  // wipe what was just stored.
  mac05_25ResetTbfInfo(1);
  mac_SetFlag(macflag::AccessQueuedOrRejected, 0);
  sl_Pda.v_PDAInIdle52 = 1;
  s_mac_DownAssignment = sl_Pda;
  if (mac05_19SaveDownTbfInfo(&sl_Pda) != 1) return EndProcedure(s_mac_WaitingForReturnToIdle);
  // In these states layer 1 has no transfer request outstanding, so its next answer is for this
  // downlink. mac07_34 starts from 1 for the opposite reason.
  v_mac_NbNewTransferRequested = 0;
  mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_ABSENT);
  return s_mac_TransferRequestedForDwEstab;
}

// A CCCH downlink assignment while layer 1 is being given the uplink: the
// uplink request is refused with 20; the uplink's outstanding layer-1
// answer is counted.
MAC_HANDLER(mac07_34RamImmediateAssignForDwReq) {
  t_mac_PacketDownlinkAssignment sl_Pda;
  if (!DecodeCcchDw(pp_Object, GD_IA1_WAITING_L1, &sl_Pda)) return nullptr;
  const bool vl_Single = sl_Pda.v_ImmDwSingleBlockAssign == 1;
  // A single-block assignment sets up no TBF, so the TFI and timeslot tests are skipped for it.
  // Nothing has been changed yet, so returning here leaves the uplink establishment running.
  if (!vl_Single && (!HasTfi(sl_Pda) || !DwTimeslotsCompliant(sl_Pda))) return nullptr;
  mac_StopT3168();
  UpEstabReject(20);
  s_mac_DownAssignment = sl_Pda;
  // Only the wish for a single block is recorded here. The filter is withdrawn as well, since the
  // uplink it may have covered is being given up.
  if (vl_Single) {
    mac_SetFlag(macflag::RequestDwSingleBlockToL1s, 1);
    mac_FilterInd(MAC_FILTER_NONE);
    return EndProcedure(s_mac_WaitingForReturnToIdle);
  }
  mac05_25ResetTbfInfo(1);
  if (mac05_19SaveDownTbfInfo(&sl_Pda) != 1) {
    mac_FilterInd(MAC_FILTER_NONE);
    return EndProcedure(s_mac_WaitingForReturnToIdle);
  }
  // The first answer will be for the uplink transfer already requested. mac32_00 or mac32_01
  // counts it off, and the second answer decides the downlink.
  v_mac_NbNewTransferRequested = 1;
  mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_ABSENT);
  return s_mac_TransferRequestedForDwEstab;
}

MAC_HANDLER(mac32_04RamImmediateAssignForDwReq) {
  t_mac_PacketDownlinkAssignment sl_Pda;
  // mac07_34 ignores an undecodable assignment because an uplink is at stake; here the downlink
  // establishment itself ends.
  if (!DecodeCcchDw(pp_Object, GD_IA1_WAITING_L1, &sl_Pda)) return EndProcedure(s_mac_WaitingForReturnToIdle);
  if (sl_Pda.v_ImmDwSingleBlockAssign == 1) {
    s_mac_DownAssignment = sl_Pda;
    return EndWithSingleBlock();
  }
  if (!DwTimeslotsCompliant(sl_Pda)) return EndProcedure(s_mac_WaitingForReturnToIdle);
  s_mac_DownAssignment = sl_Pda;
  if (mac05_19SaveDownTbfInfo(&sl_Pda) != 1) {
    mac05_25ResetTbfInfo(2);
    return nullptr;
  }
  // The request being replaced is still unanswered, so its answer must be skipped.
  ++v_mac_NbNewTransferRequested;
  mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_ABSENT);
  return nullptr;
}

MAC_HANDLER(mac32_03RamAbortMacProcedureReq) {
  (void)pp_Object;
  // The RLC downlink gets no abort indication, since it hears of the TBF only from mac32_00 once
  // layer 1 has confirmed.
  mac05_10SendEmptyMsg(RAM_ABORT_MAC_PROCEDURE_CNF, PROCESS_RR);
  mac05_25ResetTbfInfo(3);
  return s_mac_WaitingInfos;
}

// ---------------------------------------------------------------- downlink TBF established

MAC_HANDLER(mac07_33ResourceReassignmentForDownlink) {
  // The outcome depends on what else is running: the downlink alone, an uplink being requested, an
  // established uplink, an uplink being modified, or test mode. A failure must end the downlink
  // and also settle any pending uplink request and its timer.
  const t_OperationDescriptor* pl_State = mac_ActiveState();
  const bool vl_Dw = pl_State == s_mac_DwTbfEstablished;
  const bool vl_UpEstab = pl_State == s_mac_WaitingForPacchAssignForUpEstabDuringDw;
  const bool vl_Both = pl_State == s_mac_UpAndDwTbfEstablished;
  const bool vl_UpModif = pl_State == s_mac_WaitingForPacchAssignForUpModifDuringDw;
  const bool vl_TestMode = pl_State == s_mac_TestMode;
  if (!vl_Dw && !vl_UpEstab && !vl_Both && !vl_UpModif && !vl_TestMode) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_REASSIGN_STATE);
    return s_mac_PacketIdle;
  }
  t_mac_PacketDownlinkAssignment sl_Pda;
  const u8 vl_Result = mac_DecodePeerDwAssign(pp_Object, &sl_Pda);
  if (vl_Result != MAC_DEC_OK) {
    if (vl_Result == MAC_DEC_FREQ) v_mac_RrmAction = 2;
    if (vl_Dw) return mac33_20AbnormalDwRelease();
    if (vl_UpEstab) {
      mac_StopT3168();
      UpEstabReject(48);
      return mac33_20AbnormalDwRelease();
    }
    // With both TBFs up, a frequency error ends both, because RRM action 2 follows; any other
    // decoding failure costs the downlink only.
    if (vl_Both) return vl_Result == MAC_DEC_FREQ ? mac50_20AbnormalUpAndDwRel() : mac50_28AbnormalDwRelDuringUp();
    mac_StopT3168();
    return mac50_20AbnormalUpAndDwRel();
  }
  const bool vl_Concurrent = vl_Both || vl_UpModif || vl_TestMode;
  u16 vl_Tests = MAC_TEST_DOWNLINK | MAC_TEST_RLC_MODE | MAC_TEST_MAC_MODE;
  // The three extra tests compare the new downlink timeslots with the uplink's, so they are
  // requested only when an uplink is in place. Otherwise the uplink mask passed below is 0xFF and
  // their bits cannot be set.
  if (vl_Concurrent) vl_Tests |= MAC_TEST_TTB | MAC_TEST_TRA | MAC_TEST_INCLUSION;
  const u16 vl_Failed = mac05_08TestIfAllocIsCompliant(
      vl_Tests, vl_Concurrent ? s_mac_UplinkTbf.v_TimeslotAllocUp : u8{0xFF}, sl_Pda.v_TimeslotAllocation, nullptr,
      sl_Pda.v_RlcMode, sl_Pda.v_MacMode, 0xFF, sl_Pda.a_Gamma);
  const bool vl_ModeChange = (vl_Failed & (MAC_TEST_RLC_MODE | MAC_TEST_MAC_MODE)) != 0;
  // A change of RLC or MAC mode is accepted only if v_ControlAck is set; without it the assignment
  // is refused like one with bad timeslots. Failures of the multislot tests are left for later.
  if ((vl_Failed & MAC_TEST_DOWNLINK) != 0 || (vl_ModeChange && sl_Pda.v_ControlAck == 0)) {
    if (vl_Dw) return mac33_20AbnormalDwRelease();
    if (vl_UpEstab) {
      UpEstabReject(48);
      mac_StopT3168();
      return mac33_20AbnormalDwRelease();
    }
    if (vl_UpModif) {
      mac_StopT3168();
      mac05_00SendReject(RAL_UP_TBF_MODIFY_REJ, 48);
    }
    return mac50_28AbnormalDwRelDuringUp();
  }
  t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  if ((d.v_Flags & MAC_DW_RELEASING) != 0) {
    // During a release an assignment without v_ControlAck concerns the TBF that is ending and is
    // ignored. With it, the old release flag is dropped and the TBF counts as newly established,
    // so mac34_00 informs the RLC downlink and renews the filter.
    if (sl_Pda.v_ControlAck == 0) return nullptr;
    d.v_Flags = static_cast<u8>((d.v_Flags & ~MAC_DW_RELEASING) | MAC_DW_NEW_ESTAB);
  }
  const bool vl_Multislot = (vl_Failed & (MAC_TEST_TTB | MAC_TEST_TRA | MAC_TEST_INCLUSION)) != 0;
  // With no uplink established the downlink is simply handed to layer 1 again. A pending uplink
  // request is refused first, and its information cleared before the new downlink is saved.
  if (vl_Dw || vl_UpEstab) {
    if (vl_UpEstab) {
      mac_StopT3168();
      UpEstabReject(48);
      mac05_25ResetTbfInfo(1);
    }
    (void)mac05_19SaveDownTbfInfo(&sl_Pda);
    mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_ABSENT);
    return s_mac_TransferRequestedForDwModif;
  }
  if (vl_UpModif) mac_StopT3168();
  // Timeslots that do not fit beside the uplink end the downlink only, except in test mode, where
  // both directions go.
  if (vl_Multislot) return vl_TestMode ? mac50_20AbnormalUpAndDwRel() : mac50_28AbnormalDwRelDuringUp();
  (void)mac05_19SaveDownTbfInfo(&sl_Pda);
  if (vl_TestMode) {
    // MAC_TBF_KEEP leaves the uplink as it is in layer 1 while the downlink is replaced. Test mode
    // names no next state, so the answer owed is tracked by the counter.
    mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_KEEP);
    ++v_mac_NbNewTransferRequested;
    return nullptr;
  }
  if (vl_UpModif) mac05_00SendReject(RAL_UP_TBF_MODIFY_REJ, 48);
  mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_KEEP);
  mac_SetSignalTypes(MAC_SIG_REMOVED, MAC_SIG_CHANGE);
  return s_mac_TransferRequestedForDwModifDuringUp;
}

MAC_HANDLER(mac33_01RalPeerTbfReleaseReq) {
  t_mac_PacketTbfRelease sl_Rel;
  // A release that does not name the downlink is of no concern when the downlink is the only TBF.
  if (mac_DecodePeerTbfRelease(pp_Object, &sl_Rel) != MAC_DEC_OK || sl_Rel.v_DownlinkRelease == 0) return nullptr;
  return mac33_20AbnormalDwRelease();
}

// No uplink request can be pending in this state, so there is nothing to refuse if the last
// timeslot goes.
MAC_HANDLER(mac33_02RalPeerPdchReleaseReq) { return DwPdchRelease(pp_Object, nullptr); }

MAC_HANDLER(mac33_03RalDwTbfReleaseReq) {
  const auto* b = mac_BodyOf<t_mac_Release>(pp_Object);
  if (b == nullptr) return nullptr;
  return mac33_21NormalDwRelease(b->v_RelCause);
}

MAC_HANDLER(mac33_05RamAbortMacProcedureReq) {
  (void)pp_Object;
  return mac33_22AbortDwTbf();
}

MAC_HANDLER(mac33_06RalUpPacketAccessFailureReq) {
  (void)pp_Object;
  return mac33_20AbnormalDwRelease();
}

MAC_HANDLER(mac33_07RalDwTbfEstablishRsp) {
  (void)pp_Object;
  // The flag is cleared once RR has been told, so a further response does not repeat the
  // indication.
  if (mac_Flag(macflag::NextMacProcResult) != 0) {
    mac05_10SendEmptyMsg(RAM_TBF_ESTABLISHED_IND, PROCESS_RR);
    mac_SetFlag(macflag::NextMacProcResult, 0);
  }
  return nullptr;
}

MAC_HANDLER(mac33_04RalUpTbfEstablishReq) {
  const auto* b = mac_BodyOf<t_mac_RalUpTbfEstablishReq>(pp_Object);
  if (b == nullptr) return nullptr;
  // Both refusals come before anything is stored, so v_mac_Tlli and the previous request
  // description stay as they were.
  if (mac05_T3172Running()) {
    UpEstabReject(24);
    return nullptr;
  }
  if ((s_mac_DownlinkTbf.v_Flags & MAC_DW_RELEASING) != 0) {
    UpEstabReject(18);
    return nullptr;
  }
  t_mac_ChannelReqDesc& c = s_mac_UplinkTbf.s_ChannelReqDesc;
  v_mac_Tlli = rtk_GetBe32(b->v_Tlli);
  c.v_PeakThroughput = b->v_PeakThroughput;
  c.v_RadioPrio = b->v_RadioPrio;
  c.v_RlcMode = b->v_RlcMode;
  c.v_LlPduType = b->v_LlPduType;
  c.v_NbOctetCount = rtk_GetBe16(b->v_NbOctetCount);
  c.v_EstabCause = b->v_EstabCause;
  // The request travels through the RLC downlink. T3168 is not started here but in mac35_00, when
  // the RLC downlink reports back, so the wait for an assignment is timed from then.
  mac02_01SendRalDwTbfChannelRequestInd(c.v_RlcMode, c.v_RadioPrio, c.v_PeakThroughput, c.v_LlPduType,
                                        c.v_NbOctetCount);
  return s_mac_WaitingForPacchAssignForUpEstabDuringDw;
}

MAC_HANDLER(mac33_08RagTestModeReq) {
  const auto* b = mac_BodyOf<t_mac_RagTestModeReqMsg>(pp_Object);
  if (b == nullptr) return nullptr;
  t_mac_TestModeParameters& t = s_mac_TestModeParameters;
  t.v_TestModeType = b->v_TestModeType;
  t.v_DwTimeslotOffset = b->v_DwTimeslotOffset & 7u;
  t.v_NbPdu = b->v_NbPdu;
  t.v_TimeslotAllocDw = s_mac_DownlinkTbf.v_TimeslotAllocDw;
  mac_SetFlag(macflag::TestMode, 1);
  // Type 0 leaves the work to the uplink RLC, which receives the number of PDUs, and the state is
  // kept. Type 1 makes MAC request an uplink itself.
  if (t.v_TestModeType == 0) {
    mac01_09SendRalUpTestModeInd(t.v_NbPdu);
    return nullptr;
  }
  if (t.v_TestModeType != 1) return nullptr;
  t.v_DwTimeslotOffset = mac_NextDwTimeslot(t.v_DwTimeslotOffset, t.v_TimeslotAllocDw);
  t_mac_ChannelReqDesc& c = s_mac_UplinkTbf.s_ChannelReqDesc;
  // Same values as in the call below but in another order: throughput 9, priority 0, RLC mode 1,
  // PDU type 1, octet count 0 and cause 0xFF. The call takes RLC mode first and throughput third,
  // hence 1, 0, 9, 1, 0.
  c = {9, 0, 1, 1, 0, 0xFF};
  mac02_01SendRalDwTbfChannelRequestInd(1, 0, 9, 1, 0);
  return s_mac_WaitingForPacchAssignForUpEstabDuringDw;
}

MAC_HANDLER(mac34_00MacphPackTransferCnf) {
  (void)pp_Object;
  t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  mac01_01SendRalUpMacIsReadyInd(0, 0);
  // Must precede the clearing of the flags below, because it also reads MAC_DW_NEW_ESTAB.
  DwChangesToRld();
  // The filter depends on the TFI and timeslots alone, so a change of other parameters does not
  // cause a new one.
  if ((d.v_Flags & (MAC_DW_TFI_CHANGE | MAC_DW_TIMESLOT_ALLOC_CHANGE | MAC_DW_NEW_ESTAB)) != 0) {
    mac_FilterInd(MAC_FILTER_DW_TFI);
    d.v_Flags &= static_cast<u8>(~(MAC_DW_TFI_CHANGE | MAC_DW_TIMESLOT_ALLOC_CHANGE | MAC_DW_NEW_ESTAB));
  }
  return s_mac_DwTbfEstablished;
}

MAC_HANDLER(mac34_01MacphPackTransferRej) {
  (void)pp_Object;
  return mac33_20AbnormalDwRelease();
}

// ---------------------------------------------------------------- uplink request during the downlink TBF

MAC_HANDLER(mac35_00RalDwTbfChannelRequestRsp) {
  (void)pp_Object;
  mac05_StartT3168();
  return nullptr;
}

MAC_HANDLER(mac35_03RalPeerUpAssignmentReq) {
  t_mac_PacketUplinkAssignment sl_Pua;
  const u8 vl_Result = mac_DecodePeerUpAssign(pp_Object, &sl_Pua);
  // The timer is stopped even if the assignment turns out unusable, since the request ends here
  // either way.
  mac_StopT3168();
  t_mac_TestModeParameters& t = s_mac_TestModeParameters;
  const bool vl_TestMode = mac_Flag(macflag::TestMode) != 0;
  // In test mode type 1 the request came from mac33_08 and not from the RLC uplink, so there is no
  // requester to confirm to or refuse below.
  const bool vl_OwnRequest = vl_TestMode && t.v_TestModeType == 1;
  u8 vl_Cause = 67;
  if (vl_Result == MAC_DEC_OK) {
    vl_Cause = 34;
    const bool vl_Tbf = sl_Pua.v_AllocType == MAC_ALLOC_FIXED || sl_Pua.v_AllocType == MAC_ALLOC_DYNAMIC ||
                        sl_Pua.v_AllocType == MAC_ALLOC_EXT_DYNAMIC;
    u16 vl_Tests = MAC_TEST_MAC_MODE | MAC_TEST_UPLINK | MAC_TEST_UP_GAMMA;
    // The mobile allocation is tested only if the assignment brings one; 0xFF in v_MaNumber means
    // it does not.
    const bool vl_Freq = sl_Pua.s_MobileAllocationAT.v_MaNumber != 0xFF;
    if (vl_Freq) vl_Tests |= MAC_TEST_MA;
    const u8 vl_DwCtrl =
        sl_Pua.v_AllocType == MAC_ALLOC_FIXED ? sl_Pua.u_UpAlloc.s_FixedAlloc.v_DwCtrlTimeslot : u8{0xFF};
    // The order matters: the save comes last and is reached only when the allocation is for a TBF
    // and passes every test, so a refused assignment does not reach the stored uplink information.
    if (vl_Tbf &&
        mac05_08TestIfAllocIsCompliant(vl_Tests, mac_UpTimeslotsOf(sl_Pua), 0xFF, vl_Freq ? &sl_Pua.s_MobileAllocationAT
                                                                                          : nullptr,
                                       0xFF, sl_Pua.v_AllocType, vl_DwCtrl, sl_Pua.a_Gamma) == 0 &&
        mac05_09SaveUplinkTbfInfo(&sl_Pua) == 1) {
      s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~MAC_UP_PDCH_ASSIGN);
      if (vl_TestMode) {
        mac_SetFlag(macflag::SignalTypeForRlcDw, MAC_SIG_TEST_MODE);
        t.v_FirstUplinkTimeslot = mac05_30TimeslotBitmapToTimeslotNumber(s_mac_UplinkTbf.v_TimeslotAllocUp);
        if (vl_OwnRequest) mac56_09ConfigureRld();
      } else {
        mac_SetFlag(macflag::SignalTypeForRlcDw, MAC_SIG_REMOVED);
      }
      mac_SetFlag(macflag::SignalTypeForRlcUp, MAC_SIG_UP_CREATED);
      // The downlink is kept untouched and the uplink is added.
      mac04_06SendMacphPackTransferReq(MAC_TBF_KEEP, MAC_TBF_SET);
      v_mac_NbNewTransferRequested = 1;
      if (!vl_OwnRequest) mac01_00SendRalUpTbfEstablishCnf(1);
      mac_SetFlag(macflag::TestMode, 0);
      return s_mac_TransferRequestedForUpModifDuringDw;
    }
  }
  if (vl_OwnRequest) {
    mac_SetFlag(macflag::TestMode, 0);
  } else {
    UpEstabReject(vl_Cause);
  }
  // A failed uplink request does not harm the downlink, which carries on.
  return s_mac_DwTbfEstablished;
}

MAC_HANDLER(mac35_04RalPeerTimeslotReconfReq) {
  mac_StopT3168();
  t_mac_PacketTimeslotReconfigure sl_Ptr;
  const u8 vl_Result = mac_DecodePeerTimeslotReconf(pp_Object, &sl_Ptr);
  // Decoding results double as the refusal cause sent to the RLC uplink; 34 replaces them once the
  // message has decoded.
  u8 vl_Cause = vl_Result == MAC_DEC_FREQ ? u8{MAC_DEC_FREQ} : u8{MAC_DEC_INVALID};
  if (vl_Result == MAC_DEC_FREQ) v_mac_RrmAction = 2;
  if (vl_Result == MAC_DEC_OK) {
    vl_Cause = 34;
    const t_mac_UpAndDwTbf& r = s_mac_UpAndDwTbf;
    // A MAC mode already in use cannot be changed by this message. 0xFF means none has been set
    // yet, so any mode is accepted.
    if (r.v_MacMode != 0xFF && r.v_MacMode != sl_Ptr.v_AllocType) {
      UpEstabReject(34);
      return mac33_20AbnormalDwRelease();
    }
    const bool vl_Fixed = sl_Ptr.v_AllocType == MAC_ALLOC_FIXED;
    const u8 vl_UpTfi = vl_Fixed ? sl_Ptr.u_UpAlloc.s_FixedAlloc.v_Tfi : sl_Ptr.u_UpAlloc.s_DynAlloc.v_Tfi;
    const u8 vl_UpSlots =
        vl_Fixed ? sl_Ptr.u_UpAlloc.s_FixedAlloc.v_TimeslotAllocation : sl_Ptr.u_UpAlloc.s_DynAlloc.v_TimeslotAllocation;
    const u8 vl_DwCtrl = vl_Fixed ? sl_Ptr.u_UpAlloc.s_FixedAlloc.v_DwCtrlTimeslot : u8{0xFF};
    // The save is reached only after the TFI and the tests are accepted. Unlike in mac35_03, a
    // failure here ends the downlink too, because this message redefines both directions.
    if (vl_UpTfi != 0xFF &&
        mac05_08TestIfAllocIsCompliant(MAC_TEST_UPLINK | MAC_TEST_DOWNLINK | MAC_TEST_RLC_MODE, vl_UpSlots,
                                       sl_Ptr.v_TimeslotAllocDw, nullptr, sl_Ptr.v_RlcModeDw, sl_Ptr.v_AllocType,
                                       vl_DwCtrl, sl_Ptr.a_Gamma) == 0 &&
        mac05_24SaveTimeslotReconfInfo(&sl_Ptr) == 1) {
      if (mac_Flag(macflag::TestMode) != 0) {
        mac_SetFlag(macflag::SignalTypeForRlcDw, MAC_SIG_TEST_MODE);
        // Type 0 needs just the first uplink timeslot refreshed; other types have the RLC downlink
        // reconfigured for the new timeslots of both directions.
        if (s_mac_TestModeParameters.v_TestModeType != 0) {
          mac56_09ConfigureRld();
        } else {
          s_mac_TestModeParameters.v_FirstUplinkTimeslot =
              mac05_30TimeslotBitmapToTimeslotNumber(s_mac_UplinkTbf.v_TimeslotAllocUp);
        }
        mac_SetFlag(macflag::TestMode, 0);
      } else {
        mac_SetFlag(macflag::SignalTypeForRlcDw, MAC_SIG_CHANGE);
      }
      mac_SetFlag(macflag::SignalTypeForRlcUp, MAC_SIG_UP_CREATED);
      // Both directions are set, since the reconfiguration saved new timeslots for each.
      mac04_06SendMacphPackTransferReq(MAC_TBF_SET, MAC_TBF_SET);
      v_mac_NbNewTransferRequested = 1;
      s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~MAC_UP_PDCH_ASSIGN);
      mac01_00SendRalUpTbfEstablishCnf(1);
      return s_mac_TransferRequestedForUpModifDuringDw;
    }
  }
  UpEstabReject(vl_Cause);
  return mac33_20AbnormalDwRelease();
}

MAC_HANDLER(mac35_02TimerT3168Expired) {
  (void)pp_Object;
  UpEstabReject(36);
  return nullptr;
}

MAC_HANDLER(mac35_06RalPeerAccessRejectReq) {
  mac_StopT3168();
  // Only an object that is a message has an address to process. The refusal below is sent in
  // either case.
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    (void)mac41_02ProcessAccessReject(pp_Object->u_ReceivedObj.p_MessageAddress);
  }
  UpEstabReject(19);
  return nullptr;
}

MAC_HANDLER(mac35_10RalUpTbfReleaseReq) {
  (void)pp_Object;
  mac_StopT3168();
  // The RLC uplink gives up its own request, so no refusal is sent; the downlink information is
  // untouched.
  mac05_25ResetTbfInfo(1);
  return nullptr;
}

MAC_HANDLER(mac35_07RalPeerTbfReleaseReq) {
  t_mac_PacketTbfRelease sl_Rel;
  if (mac_DecodePeerTbfRelease(pp_Object, &sl_Rel) != MAC_DEC_OK) return nullptr;
  // No uplink TBF exists yet in this state, so a release that does not name the downlink is
  // unexpected. It is reported as non-blocking and the request goes on.
  if (sl_Rel.v_DownlinkRelease == 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TBF_RELEASE_UP_REQ);
    return nullptr;
  }
  // The refusal goes out before the abnormal release, which resets the uplink information as well.
  UpEstabReject(18);
  mac_StopT3168();
  return mac33_20AbnormalDwRelease();
}

MAC_HANDLER(mac35_08RalPeerPdchReleaseReq) {
  // Runs only when the last downlink timeslot is lost. After a partial release the uplink request
  // and T3168 carry on.
  return DwPdchRelease(pp_Object, [] {
    UpEstabReject(23);
    mac_StopT3168();
  });
}

MAC_HANDLER(mac35_01RalDwTbfReleaseReq) {
  const auto* b = mac_BodyOf<t_mac_Release>(pp_Object);
  if (b == nullptr) return nullptr;
  // The same test as in mac33_21, made early: a stale completion does nothing there, so it must
  // not cost the uplink its request here.
  if (b->v_RelCause == 0 && (s_mac_DownlinkTbf.v_Flags & MAC_DW_RELEASING) == 0) return nullptr;
  // Cause 3 only announces the release and the downlink is still up, so the pending uplink request
  // may still be answered.
  if (b->v_RelCause != 3) {
    UpEstabReject(18);
    mac_StopT3168();
  }
  return mac33_21NormalDwRelease(b->v_RelCause);
}

MAC_HANDLER(mac35_09RamAbortMacProcedureReq) {
  (void)pp_Object;
  // The request and its timer are settled before mac33_22 resets both directions, so T3168 cannot
  // expire after the abort.
  mac_StopT3168();
  UpEstabReject(21);
  return mac33_22AbortDwTbf();
}
