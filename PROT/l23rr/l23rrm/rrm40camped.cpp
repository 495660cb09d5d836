// PSIs while camped on a PBCCH cell (I52), during a PLMN search from it
// (Gap) and in packet transfer (Ptr): PSI1's change marks and the PBCCH's
// release, the partial acquisition block by block and its end, the PSIs RLC
// forwards, and what MAC is given of them during transfer.
#include <cstring>

#include "mac.h"
#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"

namespace {

// rrm40_26CellSuitable returns RRM_SUITABLE or a value that is passed on as the reselection
// reason. The DONE bits tell which PSI the block just handled has completed.
enum : u8 { RRM_SUITABLE = 43, DONE_PSI2 = 0x02, DONE_PSI3 = 0x04 };
constexpr u32 GD_PTR_TARGET_NOT_SYNCHRONISED = 0x0C280601;

bool InGap() { return rrm_ActiveState() == s_rrm_Gap; }
bool InPtr() { return rrm_ActiveState() == s_rrm_Ptr; }
bool PbcchCell() { return p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr->PbcchPresentFlag; }

// A text padded to a raw slot's 23 octets.
void Raw(u8* pp_Slot, const u8* pp_Text, u8 vp_Size) {
  // The slot is filled before the text is copied, and the copy is cut at the slot's size. A text
  // of 22 octets thus leaves 0x2B in the last one, and no octets of an older message remain.
  std::memset(pp_Slot, 0x2B, RRM_PSI_SIZE);
  std::memcpy(pp_Slot, pp_Text, vp_Size < RRM_PSI_SIZE ? vp_Size : u8{RRM_PSI_SIZE});
}
// The text is padded just as it was when stored, so a short text compares equal to its own stored
// copy.
bool SameAsStored(const u8* pp_Stored, const u8* pp_Text, u8 vp_Size) {
  u8 vl_Raw[RRM_PSI_SIZE];
  Raw(vl_Raw, pp_Text, vp_Size);
  return std::memcmp(vl_Raw, pp_Stored, RRM_PSI_SIZE) == 0;
}
void CopyPsi1(const u8* pp_Text, u8 vp_Size) { Raw(s_rrm_SysInfoBit.a_Psi1, pp_Text, vp_Size); }

// MAC takes the stored PSI1 with the persistence levels it had before.
void Psi1ToMac(const u8* pp_OldLevels) { mac06_03RamUpdatePsi1Req(pp_OldLevels, s_rrm_SysInfoBit.a_Psi1); }

// Stores the decoded PSI1, with RR_ACT_IND first when its NMO changes.
void StorePsi1TellingMm() {
  // The comparison needs the old parameters, so it must come before rrm40_30StorePsi1.
  if (rrm40_92MmParametersChanged(RRM_PMT_PSI1)) rrm_SendActInd();
  rrm40_30StorePsi1();
}

const t_OperationDescriptor* Reselect16() { return rr02_03InitCellRes(RRM_CR_PLMN_LIST); }

// What follows a block of a partial acquisition.
const t_OperationDescriptor* AfterPartialBlock(u8 vp_Done) {
  const T_rrm_PsiRcvFlags& f = s_rrm_PsiRcvFlags;
  // Suitability is judged when both PSI2 and PSI3 are in and this block completed one of them.
  // Blocks of other PSIs do not repeat the judgement.
  if (f.Psi2 && f.Psi3 && (vp_Done & (DONE_PSI2 | DONE_PSI3))) {
    const u8 vl_Result = rrm40_26CellSuitable(p_rrm_CampedCellPtr->bcch_arfcn);
    if (vl_Result != RRM_SUITABLE) {
      // The partial acquisition is closed before the reselection starts, so later blocks are not
      // taken as part of it.
      rrm40_25SetAcqFlag(RRM_ACQ_NONE);
      rrm40_62InitPartialAck();
      return rr02_03InitCellRes(vl_Result);
    }
    if (vp_Done & DONE_PSI3) {
      // PSI3 may change the neighbour list, so the target is kept by its ARFCN and found again
      // after the update.
      const T_radio_freq_no vl_Target = rrm40_TargetArfcn();
      rrm40_53UpdateBalist();
      rrm40_FindTargetAgain(vl_Target);
    }
    // In I52, idle reading resumes as soon as PSI2 and PSI3 are in, without waiting for PSI4 and
    // PSI5, and MAC gets its pending permission once PSI2 is complete. In transfer the Psi2 and
    // Psi3 marks must stay set, as rrm40_66SendChangedPsisToMac reads them at the end.
    if (!InGap() && !InPtr()) {
      rrm40_Idle52ForMissingPsi45();
      v_rrm_PartialAcq.Psi2 = v_rrm_PartialAcq.Psi3 = 0;
      if (v_rrm_ExitCampedCellTimerRunning) rrm81_26SendReadNearBcchReq();
      if (v_rrm_SendMacProcedureAllowed && (vp_Done & DONE_PSI2)) {
        rrm70_01CreMacProcedureAllowedReq(0);
        v_rrm_SendMacProcedureAllowed = 0;
      }
    }
  }
  if (!rrm40_17PsiCompleteAcqFinished()) return nullptr;
  const bool vl_Psi45 = v_rrm_PartialAcq.Psi4 || v_rrm_PartialAcq.Psi5;
  if (v_rrm_PartialAcq.Psi4) rr44_01ProcessPSI4();
  if (v_rrm_PartialAcq.Psi5) rr44_02ProcessPSI5();
  if (InPtr()) {
    // The value goes with the request below: 4 if PSI1 or PSI13 has been received, 3 if it is
    // still to be found.
    v_rrm_PsiOnPbcch = v_rrm_PSI_1_13_RECEIPT ? 4 : 3;
    rrm71_06CrePackPsiDecodeReq(v_rrm_PSI_1_13_RECEIPT ? 0 : 1, v_rrm_PSI_1_13_RECEIPT ? 3 : 2);
    rrm40_25SetAcqFlag(RRM_ACQ_NONE);
    // The changed PSIs must go to MAC before rrm40_62InitPartialAck resets the marks that name
    // them.
    rrm40_66SendChangedPsisToMac();
    rrm40_62InitPartialAck();
    return nullptr;
  }
  if (vl_Psi45) rrm71_06CrePackPsiDecodeReq(v_rrm_PSI_1_13_RECEIPT ? 0 : 1, 2);
  rrm40_25SetAcqFlag(RRM_ACQ_NONE);
  rrm40_62InitPartialAck();
  // This serves a permission not already given when PSI2 was completed. The argument tells MAC
  // whether T3174 is running, that is, whether a cell change order is in progress.
  if (v_rrm_SendMacProcedureAllowed) {
    rrm70_01CreMacProcedureAllowedReq(v_rrm_T3174Running ? 1 : 0);
    v_rrm_SendMacProcedureAllowed = 0;
  }
  if (InGap()) rrm71_03CrePackIdle52Req(2, 1);
  return nullptr;
}

// A PSI1 of the camped PBCCH cell, decoded.
const t_OperationDescriptor* CampedPsi1(const u8* pp_Text, u8 vp_Size) {
  // The decoded message is copied because the shared buffer is reused by later decodes.
  const t_Psi1MsgType m = s_rrm_PakDLinkMsg.s_Psi1Msg;
  if (rrm40_21BsPccRel() == 1) {
    rrm40_30StorePsi1();
    CopyPsi1(pp_Text, vp_Size);
    rrm51_10StopTimer(T_PSI_1_13);
    rrm51_10StopTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
    rrm40_25SetAcqFlag(RRM_ACQ_NONE);
    rrm40_62InitPartialAck();
    // Without this, rrm40_09GprsSupported would still report GPRS from an SI13 received earlier.
    v_rrm_ReceivedSysinfoFlags = static_cast<u16>(v_rrm_ReceivedSysinfoFlags & ~RRM_SI_FLAG_SI13);
    if (InGap()) rrm40_18ResetPsiRcvFlags();
    return Reselect16();
  }
  if (rrm40_57PbcchChMkIncMoreOne(m.PbcchChangeMark)) {
    rrm40_30StorePsi1();
    CopyPsi1(pp_Text, vp_Size);
    // The received flags are reset before rrm40_82UpdatePsiRcvFlags brings them up to date from
    // the new PSI1; the other order would lose that.
    rrm40_18ResetPsiRcvFlags();
    rrm40_25SetAcqFlag(RRM_ACQ_PSI_COMPLETE);
    rrm40_62InitPartialAck();
    rrm40_82UpdatePsiRcvFlags();
    return Reselect16();
  }
  // The supervision is restarted only now, as the release and the larger mark change above leave
  // through a reselection.
  rrm40_StartPsiTimers();
  if (rrm40_58PbcchChMkIncOne(m.PbcchChangeMark)) {
    StorePsi1TellingMm();
    rrm80_20NMOChangeIndNeeded(1);
    CopyPsi1(pp_Text, vp_Size);
    rrm40_59PrepareforPartialAcq();
    return nullptr;
  }
  rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
  // An identical PSI1 has done its work by restarting the timers. Past this line the content
  // differs although the change mark has not moved.
  if (SameAsStored(s_rrm_SysInfoBit.a_Psi1, pp_Text, vp_Size)) return nullptr;
  CopyPsi1(pp_Text, vp_Size);
  rrm40_82UpdatePsiRcvFlags();
  if (InGap()) {
    rrm40_30StorePsi1();
    rrm71_03CrePackIdle52Req(2, 1);
    return nullptr;
  }
  // The new values are compared with the stored flags before PSI1 is stored. If neither has
  // changed, the idle request is enough; otherwise PSI4 or PSI5 may now be needed, and
  // rrm40_Idle52ForMissingPsi45 sees to that.
  const bool vl_Same = m.s_GlobalPowerControlParams.IntMeasChanListAvail == v_rrm_GprsI52Flags.v_IntMeasChListAvail &&
                       m.MeasurementOrder == v_rrm_GprsI52Flags.v_MeasOrder;
  if (vl_Same) {
    rrm40_30StorePsi1();
    rrm80_20NMOChangeIndNeeded(1);
    rrm71_03CrePackIdle52Req(2, 1);
    return nullptr;
  }
  StorePsi1TellingMm();
  rrm40_Idle52ForMissingPsi45();
  return nullptr;
}

// A PSI1 of the camped PBCCH cell during transfer, decoded: MAC is given
// every PSI1 that changes what it holds.
const t_OperationDescriptor* PtrPsi1(const u8* pp_Text, u8 vp_Size) {
  const t_Psi1MsgType m = s_rrm_PakDLinkMsg.s_Psi1Msg;
  // In transfer a release only aborts MAC's procedure. The timers, the flags and the reselection
  // are left to rrm40_63AbortMacduringPtr.
  if (rrm40_21BsPccRel() == 1) {
    CopyPsi1(pp_Text, vp_Size);
    rrm70_05CreAbortMacProcedureReq(RRM_ABORT_PBCCH_RELEASED);
    Psi1ToMac(v_rrm_PrachPersistenceLevel);
    return nullptr;
  }
  u8 vl_Old[4];
  // The levels are saved because storing the new PSI1 may overwrite them, and Psi1ToMac has to
  // pass the earlier ones.
  std::memcpy(vl_Old, v_rrm_PrachPersistenceLevel, sizeof vl_Old);
  rrm40_StartPsiTimers();
  if (rrm40_57PbcchChMkIncMoreOne(m.PbcchChangeMark)) {
    rrm40_77PrepareforCompleteAcq();
    StorePsi1TellingMm();
    // The raw copy must be made before Psi1ToMac, which hands MAC the stored slot and not pp_Text.
    CopyPsi1(pp_Text, vp_Size);
    Psi1ToMac(vl_Old);
    return nullptr;
  }
  if (rrm40_58PbcchChMkIncOne(m.PbcchChangeMark)) {
    StorePsi1TellingMm();
    CopyPsi1(pp_Text, vp_Size);
    Psi1ToMac(vl_Old);
    rrm40_59PrepareforPartialAcq();
    return nullptr;
  }
  rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
  if (!SameAsStored(s_rrm_SysInfoBit.a_Psi1, pp_Text, vp_Size)) {
    CopyPsi1(pp_Text, vp_Size);
    rrm40_30StorePsi1();
    Psi1ToMac(vl_Old);
  }
  // Layer 1 is asked once, when no acquisition runs and it has entered transfer. Further PSI1s
  // find 4 here and do not repeat the request.
  if (v_rrm_AcqInProgress == RRM_ACQ_NONE && v_rrm_L1aNotYetInPtr == 0 && v_rrm_PsiOnPbcch != 4) {
    v_rrm_PsiOnPbcch = 4;
    rrm71_06CrePackPsiDecodeReq(1, 3);
  }
  return nullptr;
}

// A forwarded PSI1: an identical copy only restarts the supervision.
const t_OperationDescriptor* ForwardedPsi1(const u8* pp_Text, bool vp_Ptr) {
  const u8 vl_Size = sizeof(t_rld_ForwardPsiInd);
  if (!PbcchCell()) return nullptr;
  // The raw comparison comes before the decode, so a repeated PSI1 costs no decoding and leaves
  // the shared message untouched.
  if (SameAsStored(s_rrm_SysInfoBit.a_Psi1, pp_Text, vl_Size)) {
    rrm40_StartPsiTimers();
    rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
    return nullptr;
  }
  if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI1, pp_Text, vl_Size) != 0) return nullptr;
  return vp_Ptr ? PtrPsi1(pp_Text, vl_Size) : CampedPsi1(pp_Text, vl_Size);
}

// A forwarded PSI13, by its PBCCH and its BCCH change mark. In transfer
// MAC is given every PSI13 stored, and a changed PBCCH aborts it first.
const t_OperationDescriptor* ForwardedPsi13(const u8* pp_Text, bool vp_Ptr) {
  const u8 vl_Size = sizeof(t_rld_ForwardPsiInd);
  if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI13, pp_Text, vl_Size) != 0) return nullptr;
  rrm51_10StopTimer(T_RRM_WAITING_FOR_SI13);
  u8* pl_Stored = s_rrm_SysInfoBit.a_SiPsi13;
  // Both facts are taken before the slot is overwritten. SI13 and PSI13 share it, and the upper
  // six bits of its first octet tell whether it holds a PSI13.
  const bool vl_CopyChanged = !SameAsStored(pl_Stored, pp_Text, vl_Size);
  const bool vl_WasPsi13 = (pl_Stored[0] >> 2) == RRM_PMT_PSI13;
  if (rrm40_64PbcchChgOrActivated()) {
    Raw(pl_Stored, pp_Text, vl_Size);
    rrm40_65SavePsi13();
    // In transfer MAC must be stopped first, and rrm40_63AbortMacduringPtr does the steps below
    // later. When camped they are done at once.
    if (vp_Ptr) {
      rrm70_05CreAbortMacProcedureReq(RRM_ABORT_PBCCH_CHANGED);
      return nullptr;
    }
    rrm40_18ResetPsiRcvFlags();
    rrm40_25SetAcqFlag(RRM_ACQ_PSI_COMPLETE);
    return Reselect16();
  }
  rrm40_StartPsiTimers();
  const t_Psi13MsgType m = s_rrm_PakDLinkMsg.s_Psi13Msg;
  const bool vl_Pbcch = m.PbcchPresentFlag != 0;
  // The MM comparison needs the old copy and MAC takes the slot's content, so the store has to
  // stand between the two.
  auto store = [&] {
    if (rrm40_92MmParametersChanged(RRM_PMT_PSI13)) rrm_SendActInd();
    Raw(pl_Stored, pp_Text, vl_Size);
    rrm40_65SavePsi13();
    if (vp_Ptr) mac06_02RamUpdatePsi13Req(pl_Stored);
  };
  if (rrm40_11BcchChMkIncMoreOne(m.BcchChangeMark, m.SiChangeField)) {
    store();
    // The SI messages are read again only on a cell without PBCCH; with one, storing the PSI13 is
    // enough.
    if (!vl_Pbcch) rrm40_69PrepareSiAcquisition();
    return nullptr;
  }
  if (rrm40_12BcchChMkIncOne(m.BcchChangeMark)) {
    store();
    if (vl_Pbcch) return nullptr;
    // The same rule as for SI13: after a single step, a change field of 3 gives a partial re-read,
    // while 0 or 7 gives a reselection.
    if (m.SiChangeField >= 1 && m.SiChangeField <= 4) {
      rrm40_14PartialSiAcq();
      return nullptr;
    }
    return Reselect16();
  }
  rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
  // A differing copy counts as a change only if the slot held a PSI13; one that differs from a
  // stored SI13 proves nothing, and the second test decides.
  if ((vl_CopyChanged && vl_WasPsi13) || rrm40_89CheckSiPsi13HasChanged(RRM_PMT_PSI13)) {
    // The test decodes the stored copy: the new one is decoded again.
    rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI13, pp_Text, vl_Size);
    store();
  } else if (vp_Ptr && !vl_Pbcch && v_rrm_PsiOnPbcch != 4) {
    v_rrm_PsiOnPbcch = 4;
    rrm71_09CrePackSiDecodeReq(0, 0);
  }
  if (vl_Pbcch && !vp_Ptr) rrm71_03CrePackIdle52Req(2, 1);
  return nullptr;
}

}  // namespace

const t_OperationDescriptor* rrm40_03I52HandlePSI(const u8* pp_Block, u8 vp_Group, u8 vp_RateIndex) {
  // The header's length varies from block to block and the text fills the rest: a header of 1
  // octet leaves 22 of the 23.
  const u8 vl_Header = rrm40_HeaderLength(pp_Block);
  const u8* pl_Text = pp_Block + vl_Header;
  const u8 vl_Size = static_cast<u8>(RRM_PSI_SIZE - vl_Header);
  // PSI1 is handled at any time, since its change mark is what starts an acquisition. Other PSIs
  // matter only while a partial acquisition runs.
  if (rrm40_20Psi1Rcv(pl_Text[0] >> 2)) {
    if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI1, pl_Text, vl_Size) != 0) return nullptr;
    return InPtr() ? PtrPsi1(pl_Text, vl_Size) : CampedPsi1(pl_Text, vl_Size);
  }
  if (v_rrm_AcqInProgress != RRM_ACQ_PSI) return nullptr;
  return AfterPartialBlock(rrm40_60ProcessPartialAcq(pl_Text, vl_Size, vp_Group, vp_RateIndex));
}

const t_OperationDescriptor* rrm40_07PtrHandlePSI(const u8* pp_Block, u8 vp_Group, u8 vp_RateIndex) {
  // The shared handler looks at the active state itself, so transfer needs no separate path.
  return rrm40_03I52HandlePSI(pp_Block, vp_Group, vp_RateIndex);
}

const t_OperationDescriptor* rrm40_73HandleForwardedPsi(const u8* pp_Text) {
  switch (rrm40_86GetMessageTypeForwardedPsi(pp_Text)) {
    case RRM_PMT_PSI1: return ForwardedPsi1(pp_Text, false);
    case RRM_PMT_PSI13: return ForwardedPsi13(pp_Text, false);
    default: return nullptr;
  }
}

const t_OperationDescriptor* rrm40_87PtrHandleForwardedPsi(const u8* pp_Text) {
  switch (rrm40_86GetMessageTypeForwardedPsi(pp_Text)) {
    case RRM_PMT_PSI1: return ForwardedPsi1(pp_Text, true);
    case RRM_PMT_PSI13: return ForwardedPsi13(pp_Text, true);
    default: return nullptr;
  }
}

void rrm40_66SendChangedPsisToMac() {
  t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  if (v_rrm_PartialAcq.Psi2) {
    const u8* p[RRM_PSI2_INST] = {};
    // Psi2Count is the index of the last instance, not their number: with 2, p[0] to p[2] are set
    // and the others stay null. The second condition keeps the index inside the array.
    for (u8 i = 0; i <= s.Psi2Count && i < RRM_PSI2_INST; ++i) p[i] = s.a_Psi2[i];
    mac06_04RamUpdatePsi2Req(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
  }
  if (v_rrm_PartialAcq.Psi3) mac06_05RamUpdatePsi3Req(s.a_Psi3);
}

// The second half of an abort that PtrPsi1, PtrSi13 or ForwardedPsi13 asked for. A released PBCCH
// ends the supervision and leaves no acquisition; a changed one sets up a complete PSI
// acquisition. Both then reselect, and other causes have no effect here.
const t_OperationDescriptor* rrm40_63AbortMacduringPtr(u8 vp_Cause) {
  switch (vp_Cause) {
    case RRM_ABORT_PBCCH_RELEASED:
      rrm51_10StopTimer(T_PSI_1_13);
      rrm51_10StopTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
      rrm40_18ResetPsiRcvFlags();
      rrm40_25SetAcqFlag(RRM_ACQ_NONE);
      return Reselect16();
    case RRM_ABORT_PBCCH_CHANGED:
      rrm40_18ResetPsiRcvFlags();
      rrm40_25SetAcqFlag(RRM_ACQ_PSI_COMPLETE);
      return Reselect16();
    default: return nullptr;
  }
}

const t_OperationDescriptor* rrm40_06PtrArelReadSysInfo(u8 vp_Action) {
  const bool vl_Pbcch = PbcchCell();
  if (vp_Action == RRM_STOP_READ_ALL_SI) {
    rrm40_25SetAcqFlag(vl_Pbcch ? RRM_ACQ_PSI_COMPLETE : RRM_ACQ_SI_COMPLETE);
    return Reselect16();
  }
  // MAC's permission is left pending while idle reading resumes; the code that takes in the system
  // information gives it and clears the flag.
  v_rrm_SendMacProcedureAllowed = 1;
  if (vl_Pbcch) {
    rrm40_94UpdateIndexGroup(2);
    rrm40_25SetAcqFlag(RRM_ACQ_PSI);
    rrm71_03CrePackIdle52Req(4, 1);
  } else {
    rrm71_02CrePackIdle51Req(1);
    // The receipt is cleared so that an SI13 must be received again in I51 before it counts.
    v_rrm_PSI_1_13_RECEIPT = 0;
  }
  // The target of a running reselection has its BCCH read.
  if (v_rrm_ExitCampedCellTimerRunning) {
    // A reselection that was running goes on from its target, whose BCCH can be read only if it is
    // synchronised. Otherwise a non-blocking defence is raised and the return to idle goes on.
    p_rrm_SearchedCellPtr = p_rrm_TargetCellPtr;
    if (p_rrm_SearchedCellPtr != nullptr && rrm_SyncStatus(p_rrm_SearchedCellPtr) == RRM_SYNC_OK) {
      rrm81_26SendReadNearBcchReq();
    } else {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_PTR_TARGET_NOT_SYNCHRONISED);
    }
  }
  if (vl_Pbcch) return s_rrm_I52;
  rr02_10SmscbToListen();
  return s_rrm_I51;
}

void rrm40_83PtrTPsiToBeDecodedExpiry() {
  if (!PbcchCell()) {
    u16 vl_Bits = rrm40_Si13PositionBits();
    if (v_rrm_AcqInProgress == RRM_ACQ_NONE) vl_Bits |= v_rrm_sysinfo_Flags;
    v_rrm_PsiOnPbcch = 2;
    rrm71_09CrePackSiDecodeReq(1, vl_Bits);
    return;
  }
  // Leaving the value 4 also lets PtrPsi1 make its request to layer 1 again when the next PSI1
  // arrives.
  v_rrm_PsiOnPbcch = 3;
  if (v_rrm_AcqInProgress == RRM_ACQ_PSI) {
    rrm71_06CrePackPsiDecodeReq(3, 1);
  } else {
    rrm71_06CrePackPsiDecodeReq(1, 2);
  }
}

// The decode request is made anew to suit the acquisition in progress. With none running, a
// request is needed only if PSI1 or PSI13 has not been received.
void rrm40_90ActOnL1StateChange() {
  switch (v_rrm_AcqInProgress) {
    case RRM_ACQ_NONE:
      if (!v_rrm_PSI_1_13_RECEIPT) rrm40_83PtrTPsiToBeDecodedExpiry();
      break;
    case RRM_ACQ_PSI:
      v_rrm_PsiOnPbcch = 3;
      rrm71_06CrePackPsiDecodeReq(3, 1);
      break;
    case RRM_ACQ_SI_COMPLETE: case RRM_ACQ_SI_PARTIAL: case RRM_ACQ_SI2: {
      // Layer 1 is asked for the messages still awaited, with SI13's positions added if that is
      // missing too.
      u16 vl_Bits = v_rrm_sysinfo_Flags;
      if (!v_rrm_PSI_1_13_RECEIPT) vl_Bits |= rrm40_Si13PositionBits();
      v_rrm_PsiOnPbcch = 2;
      rrm71_09CrePackSiDecodeReq(1, vl_Bits);
      break;
    }
    default: break;
  }
}

RRM_HANDLER(rr01_33All_T_RRM_PSI_1_13_TO_BE_DECODED) {
  rrm_Take(pp_Object);
  v_rrm_PSI_1_13_RECEIPT = 0;
  // The timer restarts itself, so the search is repeated until a receipt, except when RR is camped
  // in RRM_CAMPED_ANY.
  if (v_rrm_CampedStatus != RRM_CAMPED_ANY) rrm51_09StartTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
  // If layer 1 cannot take a request now, none is made; the cleared receipt lets
  // rrm40_90ActOnL1StateChange make it later.
  if (InPtr() && rrm40_91CanL1HandleDecodeReq()) rrm40_83PtrTPsiToBeDecodedExpiry();
  return nullptr;
}

// ---------------------------------------------------------------- Gap

RRM_HANDLER(rr13_12Gap_PH_PACK_PBCCH_IND) {
  rrm_Take(pp_Object);
  // Bad frames are dropped before the validity test, so no damaged block reaches the decoder.
  if (rrm52_39BadFramePbcchInd() || !rrm52_24IndMessageValid(1, PH_PACK_PBCCH_IND)) return nullptr;
  const auto* b = rrm_BodyAs<const t_l1a_Ph_PackPbcchInd>(p_rrm_InFsmMsgPtr);
  // The I52 handler is shared; it finds Gap through the active state and there returns to idle
  // reading without the I52-only steps.
  return rrm40_03I52HandlePSI(b->Data, b->RateGroup, b->RateGroupIndex);
}

RRM_HANDLER(rr13_13Gap_RLM_DW_FORWARD_PSI_IND) {
  rrm_Take(pp_Object);
  return rrm40_73HandleForwardedPsi(rrm_BodyAs<const t_rld_ForwardPsiInd>(p_rrm_InFsmMsgPtr)->a_PacketSystemInformation);
}
