// Packet access and paging on the CCCH: the handset's identities in
// pagings and TBF assignments, the packet access started on the CCCH, the
// TBF fields of an IMMEDIATE ASSIGNMENT, and the access resumed after
// MAC's abort.
#include <cstring>

#include "lint.h"
#include "rrm02camp.h"
#include "rrm30ptr.h"

namespace {

// Decides from CCCH messages whether a page or a TBF assignment is meant for this handset, and
// moves RR between idle and the access state s_rrm_Wae. IMMEDIATE ASSIGNMENT octets are decoded
// into a t_tbf_data_from_ia, compared with the stored TLLI or request reference, and handed to MAC
// once complete. An assignment in two parts is bridged by a kept copy of the first part, whose
// valid mark and waiting timer go with it. Handlers return the next state, or nullptr to stay in
// the present one.
enum : u8 {
  BLOCK = 23, IMM_ASS = 0x3F, IEI_STARTING_TIME = 0x7C, MS_GSM_ONLY = 1, MS_GPRS_ONLY = 2, EST_EMERGENCY = 0xA0,
  IA_TBF = 0x10, IA_FIRST_PART = 0x40, PAGING_PTMSI = 4, PAGING_IMSI = 1, REL_NOT_ALLOWED = 10,
};

const Ph_CcchInd_t* Ccch() { return rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr); }

// Having no camped cell counts as a cell without PBCCH, so the callers then take the BCCH variant.
bool PbcchCell() { return p_rrm_CampedCellPtr != nullptr && rrm80_02PbcchPresentInCell(p_rrm_CampedCellPtr); }

// Layer 1 back in packet idle, then the kept access once more.
const t_OperationDescriptor* ResumeAccess() {
  if (PbcchCell()) {
    rrm71_03CrePackIdle52Req(2, 0);
  } else {
    rrm71_02CrePackIdle51Req(1);
  }
  rrm52_09CreFullCcchReq();
  return s_rrm_Wae;
}

// These reasons get a branch of their own after a MAC abort: v_rrm_Abort is not consulted for
// them, and a refused access ends without a release indication.
bool IsPagingAnswer(u8 r) { return r == 0x11 || r == 0x20 || r == 0x30 || r == 0x80; }

}  // namespace

// ---------------------------------------------------------------- identities

bool rrm42_16CompareTlli(const u8* pp_Tlli) {
  T_ms_identity& m = v_rrm_MsIdentity;
  // A hit on the current TLLI retires the old TLLI and the old P-TMSI together, so later messages
  // with the old values no longer match. A hit on the old TLLI is accepted but changes nothing.
  if (m.tlli_flag == 1 && std::memcmp(m.tlli, pp_Tlli, 4) == 0) {
    m.old_tlli_flag = 0;
    m.old_ptmsi_flag = 0;
    return true;
  }
  return m.old_tlli_flag == 1 && std::memcmp(m.old_tlli, pp_Tlli, 4) == 0;
}

bool rrm42_09ComparePtmsi(const u8* pp_Identity) {
  T_ms_identity& m = v_rrm_MsIdentity;
  if (m.ptmsi_flag == 1) {
    rrm_SetFlag(RRM_TMSI_USED);
    if (std::memcmp(m.ptmsi, pp_Identity, 4) == 0) {
      m.old_tlli_flag = 0;
      m.old_ptmsi_flag = 0;
      return true;
    }
  }
  return m.old_ptmsi_flag == 1 && std::memcmp(m.old_ptmsi, pp_Identity, 4) == 0;
}

bool rrm42_05OurPagingIsForCircuit() { return v_rrm_PagingForPacket == 0; }
// Reads the mark set by rrm42_09ComparePtmsi, so it has a meaning only after the identities of the
// page have been compared.
bool rrm42_06OurPagingContainsPtmsi() { return rrm_Flag(RRM_TMSI_USED); }

// ---------------------------------------------------------------- the access

bool rrm42_12AccessIsForUlTbf() {
  const u8 r = s_rrm_Access.establish_reason;
  return r == RRM_EST_ONE_PHASE || r == RRM_EST_SINGLE_BLOCK;
}

bool rrm42_15WaitingFor2ndIaPartForDlTbf() { return s_rrm_Access.establish_reason == RRM_EST_WAIT_2ND_DL_PART; }

// The reason stored here later decides whether an uplink assignment is accepted and how a MAC
// abort is treated, so it is set before s_rrm_Wae is entered.
const t_OperationDescriptor* rrm42_04AccessCcchForTbf(u8 vp_Cause) {
  v_rrm_CmServiceType = 255;
  s_rrm_Access.establish_reason = vp_Cause;
  s_rrm_Access.random_size = vp_Cause == RRM_EST_ONE_PHASE ? 2 : 3;
  rrm52_09CreFullCcchReq();
  return s_rrm_Wae;
}

// Resumes the access under the stored establish reason if that is still permitted, otherwise falls
// back to packet idle. An emergency call is judged by the camped cell's emergency permission,
// other reasons by the general access check.
const t_OperationDescriptor* rrm42_07AccessNetworkAfterMacAbort() {
  const u8 r = s_rrm_Access.establish_reason;
  if (IsPagingAnswer(r)) {
    if (rrm58_01AccessAllowed()) return ResumeAccess();
  } else if (v_rrm_Abort == 0) {
    const bool vl_Allowed = r == EST_EMERGENCY
                                ? p_rrm_CampedCellPtr != nullptr && rrm58_10EmergencyCallAllowed(p_rrm_CampedCellPtr)
                                : rrm58_01AccessAllowed() != 0;
    if (vl_Allowed) return ResumeAccess();
    // The kept messages have no access left to carry them, so they are freed before the release is
    // indicated with cause 10.
    rrm51_02DeallocStoredMessage();
    rrm54_10CreRrRelInd(0, REL_NOT_ALLOWED);
  }
  // Reached whenever the access is not resumed. The abort mark is consumed here, and the next
  // state depends on whether the cell has a PBCCH.
  v_rrm_Abort = 0;
  if (v_rrm_MsMode != MS_GSM_ONLY) rrm70_01CreMacProcedureAllowedReq(0);
  if (PbcchCell()) {
    rrm71_03CrePackIdle52Req(2, 0);
    return s_rrm_I52;
  }
  rrm71_02CrePackIdle51Req(1);
  rr02_10SmscbToListen();
  return s_rrm_I51;
}

// ---------------------------------------------------------------- immediate assignment

void rrm42_14InitTbfRelatedDataToDefault(t_tbf_data_from_ia* pp_Data) {
  pp_Data->messageIsForDlAndNot2ndPart = 0;
  pp_Data->messageIsForUlAndNot2ndPart = 0;
  pp_Data->messageIsFirstPart = 0;
  pp_Data->messageIsSecondPart = 0;
  std::memset(pp_Data->requestReference, 0xFF, sizeof pp_Data->requestReference);
}

void rrm42_08DecodeTbfRelatedDataFromIa(const u8* pp_Msg, t_tbf_data_from_ia* pp_Data) {
  rrm42_14InitTbfRelatedDataToDefault(pp_Data);
  std::memcpy(pp_Data->requestReference, pp_Msg + 7, 3);
  // The request reference is already copied at this point, so it is valid even for a message
  // without a TBF.
  if ((pp_Msg[3] & IA_TBF) == 0) return;
  pp_Data->messageIsFirstPart = (pp_Msg[3] & IA_FIRST_PART) != 0;
  // The rest octets follow the mobile allocation and a starting time.
  u32 vl_At = 12u + pp_Msg[11];
  // The starting time element takes three octets. With an empty mobile allocation, octet 12 is
  // tested: 0x7C puts the rest octets at octet 15, bit 120; otherwise they start at octet 12, bit
  // 96.
  if (vl_At < BLOCK && pp_Msg[vl_At] == IEI_STARTING_TIME) vl_At += 3;
  if (vl_At >= BLOCK) return;
  u32 vl_Bit = vl_At * 8;
  constexpr u32 END = BLOCK * 8;
  // Both readers advance vl_Bit through the lint functions and yield L or 0 at bit 184 instead of
  // reading past the block.
  auto LH = [&]() -> bool { return vl_Bit < END && lint03_02InterperateLHvalue(pp_Msg, BLOCK, &vl_Bit); };
  auto Bit = [&]() -> u32 { return vl_Bit < END ? lint03_01Get1to32Bits(pp_Msg, BLOCK, &vl_Bit, 1) : 0; };
  // Only H followed by H leads to the fields read below; any other start leaves the direction and
  // second part marks at 0.
  if (!LH() || !LH()) return;
  if (vl_Bit >= END) return;
  pp_Data->messageIsSecondPart = static_cast<u8>(Bit());
  // The end is tested here because Bit() would return 0 there, which would pass for an uplink
  // assignment.
  if (pp_Data->messageIsSecondPart == 0 && vl_Bit < END) {
    if (Bit() == 1) {
      // A downlink assignment names its TLLI.
      if (vl_Bit + 32 > END) return;
      pp_Data->messageIsForDlAndNot2ndPart = 1;
      // Reading eight bits at a time keeps the TLLI in message order for the later memcmp, even
      // when the field does not start on an octet boundary.
      for (u8& o : pp_Data->tlli) o = static_cast<u8>(lint03_01Get1to32Bits(pp_Msg, BLOCK, &vl_Bit, 8));
    } else {
      pp_Data->messageIsForUlAndNot2ndPart = 1;
    }
  }
  // A second part that calls itself a first part is neither.
  if (pp_Data->messageIsSecondPart && pp_Data->messageIsFirstPart) {
    pp_Data->messageIsSecondPart = 0;
    pp_Data->messageIsFirstPart = 0;
  }
}

// Has side effects on a match: the message is saved and v_rrm_MaxRetransLevel is set to 255. Call
// it only when an uplink assignment is really expected.
bool rrm42_17IAForUlTbfIsForUs() {
  const u8* d = Ccch()->Data;
  if (!rrm59_02CompareReqReference(d + 7)) return false;
  rrm56_55SaveImmAssCmdMessage(d, 4, 10);
  v_rrm_MaxRetransLevel = 255;
  return true;
}

const t_OperationDescriptor* rrm42_01HandleIaInI51(u8 vp_Type) {
  if (vp_Type != IMM_ASS || !rrm52_05CcchMsgCorrect()) return nullptr;
  const Ph_CcchInd_t* c = Ccch();
  t_tbf_data_from_ia vl_Tbf;
  rrm42_08DecodeTbfRelatedDataFromIa(c->Data, &vl_Tbf);
  // In idle only a downlink assignment with our TLLI matters; uplink assignments and second parts
  // have no access or first part to belong to.
  if (!vl_Tbf.messageIsForDlAndNot2ndPart || !rrm42_16CompareTlli(vl_Tbf.tlli)) return nullptr;
  if (!vl_Tbf.messageIsFirstPart) {
    rrm70_07CreImmediateAssignForDwReq(0);
    return nullptr;
  }
  // Copied by value, since its reference is compared later, when another message is in
  // p_rrm_InFsmMsgPtr.
  v_rrm_FirstPartDlTbfIa = *c;
  v_rrm_FirstPartDlTbfIaIsValid = 1;
  // rrm42_WaeTbfAssignment tries the uplink first part first, so a stale one could claim the
  // second part awaited here.
  v_rrm_FirstPartUlTbfIaIsValid = 0;
  v_rrm_CmServiceType = 255;
  s_rrm_Access.establish_reason = RRM_EST_WAIT_2ND_DL_PART;
  rrm51_09StartTimer(T_WAIT_2ND_DL_TBF_IA);
  rrm52_09CreFullCcchReq();
  return s_rrm_Wae;
}

// ---------------------------------------------------------------- paging

const t_OperationDescriptor* rrm42_02HandlePagingInI51(u8 vp_Type) {
  (void)vp_Type;
  // The page must be accepted as ours before the circuit or packet question is asked below.
  if (!rrm52_05CcchMsgCorrect() || !rrm52_24IndMessageValid(1, PH_CCCH_IND) || !rrm56_30OurPaging()) return nullptr;
  if (rrm42_05OurPagingIsForCircuit()) {
    if (v_rrm_MsMode == MS_GPRS_ONLY || !rrm58_01AccessAllowed()) return nullptr;
    if (v_rrm_TimerCellReselectRunning && v_rrm_CellReselectReason != RRM_CR_NONE) rrm81_19StopCellReselection();
    rrm64_07AccessNetworkForPaging();
    return s_rrm_Wae;
  }
  // A packet page is only reported upwards with the identity type it used; RR stays in idle.
  if (v_rrm_MsMode != MS_GSM_ONLY) rrm54_31CrePacketPagingInd(rrm42_06OurPagingContainsPtmsi() ? PAGING_PTMSI : PAGING_IMSI);
  return nullptr;
}

// ---------------------------------------------------------------- TBF assignments during the access (Wae)

namespace {

bool SameReference(const Ph_CcchInd_t& rp_First, const u8* pp_Reference) {
  return std::memcmp(rp_First.Data + 7, pp_Reference, 3) == 0;
}

// MAC takes the uplink TBF (from one or two messages): transfer.
const t_OperationDescriptor* UplinkTaken(u8 vp_TwoParts) {
  if (v_rrm_T3174Running) {
    rrm51_10StopTimer(T3174);
    v_rrm_CauseOfPccoFailure = 10;
  }
  for (u8 t : {T_WAIT_2ND_UL_TBF_IA, T3146, T3142}) rrm51_10StopTimer(t);
  rrm70_10StartMacProcRspAndStopExtMeas(vp_TwoParts);
  v_rrm_FirstPartUlTbfIaIsValid = 0;
  v_rrm_PmaxOrCellDesc = 0;
  v_rrm_L1aNotYetInPtr = 1;
  return s_rrm_Ptr;
}

// MAC takes the downlink TBF; an access only waiting for it ends.
const t_OperationDescriptor* DownlinkTaken(u8 vp_TwoParts) {
  rrm70_07CreImmediateAssignForDwReq(vp_TwoParts);
  v_rrm_FirstPartDlTbfIaIsValid = 0;
  rrm51_10StopTimer(T_WAIT_2ND_DL_TBF_IA);
  // An access started for another purpose goes on after MAC has the downlink TBF, so the state is
  // kept.
  if (!rrm42_15WaitingFor2ndIaPartForDlTbf()) return nullptr;
  rrm71_02CrePackIdle51Req(1);
  rrm30_ReadTargetCell(0x0C160301);
  rr02_10SmscbToListen();
  return s_rrm_I51;
}

}  // namespace

// Second parts are matched by request reference alone, as they carry neither direction nor TLLI.
// First parts and complete messages are sorted by direction.
const t_OperationDescriptor* rrm42_WaeTbfAssignment() {
  if (v_rrm_MsMode == MS_GSM_ONLY) return nullptr;
  const Ph_CcchInd_t* c = Ccch();
  t_tbf_data_from_ia t;
  rrm42_08DecodeTbfRelatedDataFromIa(c->Data, &t);
  if (t.messageIsSecondPart) {
    if (v_rrm_FirstPartUlTbfIaIsValid && SameReference(v_rrm_FirstPartUlTbfIa, t.requestReference)) return UplinkTaken(1);
    if (v_rrm_FirstPartDlTbfIaIsValid && SameReference(v_rrm_FirstPartDlTbfIa, t.requestReference)) return DownlinkTaken(1);
    return nullptr;
  }
  if (t.messageIsForUlAndNot2ndPart) {
    // The reason is tested first because rrm42_17IAForUlTbfIsForUs saves the message when it
    // matches.
    if (!rrm42_12AccessIsForUlTbf() || !rrm42_17IAForUlTbfIsForUs()) return nullptr;
    if (!t.messageIsFirstPart) return UplinkTaken(0);
    v_rrm_FirstPartUlTbfIa = *c;
    v_rrm_FirstPartUlTbfIaIsValid = 1;
    rrm51_09StartTimer(T_WAIT_2ND_UL_TBF_IA);
    return nullptr;
  }
  // A downlink TBF must not disturb an access made for an RR connection, so it is ignored then
  // even if the TLLI is ours.
  if (!t.messageIsForDlAndNot2ndPart || rrm42_18AccessIsForRrConnection() || !rrm42_16CompareTlli(t.tlli)) return nullptr;
  if (!t.messageIsFirstPart) return DownlinkTaken(0);
  v_rrm_FirstPartDlTbfIa = *c;
  v_rrm_FirstPartDlTbfIaIsValid = 1;
  rrm51_09StartTimer(T_WAIT_2ND_DL_TBF_IA);
  return nullptr;
}
