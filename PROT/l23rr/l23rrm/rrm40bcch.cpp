// GSM system information on BCCH while camped in packet idle on CCCH (I51)
// and in packet transfer (Ptr): SI13's change marks decide between nothing,
// a partial or complete re-read, a reselection or the PSI acquisition of a
// new PBCCH; the SI messages of a re-read tick off what is awaited; a cell
// that stops offering GPRS sends RR back to GSM idle; in transfer MAC hears
// of a new PBCCH, power or cell allocation.
#include <cstring>

#include "mac.h"
#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"

namespace {

enum : u8 { MS_GSM_ONLY = 1, SI13_REST_OCTETS = 20 };

const Ph_CcchInd_t* Ccch() { return rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr); }
// v_rrm_AcqInProgress holds one acquisition kind at a time, so this is a comparison and not a bit
// test.
bool Flag(u8 vp_Acq) { return v_rrm_AcqInProgress == vp_Acq; }
// v_rrm_sysinfo_Flags holds the messages still awaited. With SI1 and SI3 awaited, ticking SI1
// leaves SI3's bit and ticking SI3 leaves 0, which is what ends a re-read.
void Tick(u16 vp_Bit) { v_rrm_sysinfo_Flags = static_cast<u16>(v_rrm_sysinfo_Flags & ~vp_Bit); }

// The pending permission is used up even in GSM only mode, where no request is sent to MAC.
void MacAllowedIfPending() {
  if (!v_rrm_SendMacProcedureAllowed) return;
  if (v_rrm_MsMode != MS_GSM_ONLY) rrm70_01CreMacProcedureAllowedReq(0);
  v_rrm_SendMacProcedureAllowed = 0;
}

// SI13 of the camped cell (step 1).
const t_OperationDescriptor* Si13(const u8* pp_Block) {
  // Three octets precede the rest octets, the third being the message type, so 3 + 20 covers the
  // whole 23-octet block.
  if (rrm85_01Csn1InitMsgDecode(RRM_CSN_SI13, pp_Block + 3, SI13_REST_OCTETS) != 0) return nullptr;
  // A copy is kept because rrm40_89CheckSiPsi13HasChanged decodes the stored SI13 into the same
  // shared message.
  const t_Psi13MsgType m = s_rrm_PakDLinkMsg.s_Psi13Msg;
  // A PBCCH takes precedence over the change marks: RR leaves for Psa with a complete PSI
  // acquisition. In GSM only mode the PBCCH is passed over and the BCCH marks decide.
  if (m.PbcchPresentFlag && v_rrm_MsMode != MS_GSM_ONLY) {
    rrm57_40UpdateSysinfo13(pp_Block);
    rrm80_20NMOChangeIndNeeded(2);
    rrm40_18ResetPsiRcvFlags();
    rrm40_25SetAcqFlag(RRM_ACQ_PSI_COMPLETE);
    rrm71_03CrePackIdle52Req(3, 1);
    return s_rrm_Psa;
  }
  if (rrm40_11BcchChMkIncMoreOne(m.BcchChangeMark, m.SiChangeField)) {
    rrm57_40UpdateSysinfo13(pp_Block);
    rrm80_20NMOChangeIndNeeded(1);
    rrm40_25SetAcqFlag(RRM_ACQ_SI_COMPLETE);
    return rr02_03InitCellRes(RRM_CR_PLMN_LIST);
  }
  // This serves a permission that AfterSi left pending because SI13 had not yet been received when
  // the re-read ended.
  if (Flag(RRM_ACQ_NONE)) MacAllowedIfPending();
  if (rrm40_12BcchChMkIncOne(m.BcchChangeMark)) {
    // The MM parameters are compared with the stored SI13, so this must come before
    // rrm57_40UpdateSysinfo13 overwrites it. The two tests further down depend on the same order.
    if (rrm40_92MmParametersChanged(0)) rrm_SendActInd();
    rrm57_40UpdateSysinfo13(pp_Block);
    // After a single step, change fields 1 to 4 name something a partial re-read can fetch: 2
    // leads to rrm40_14PartialSiAcq, while 0 or 5 leads to a reselection.
    if (m.SiChangeField < 1 || m.SiChangeField > 4) return rr02_03InitCellRes(RRM_CR_PLMN_LIST);
    rrm40_14PartialSiAcq();
    return nullptr;
  }
  rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
  const bool vl_Mm = rrm40_92MmParametersChanged(0);
  // The comparison is skipped during an acquisition, so the idle request below does not cut into a
  // re-read.
  const bool vl_Gprs = Flag(RRM_ACQ_NONE) && rrm40_89CheckSiPsi13HasChanged(0);
  rrm57_40UpdateSysinfo13(pp_Block);
  if (vl_Mm) rrm_SendActInd();
  if (vl_Gprs) {
    rrm71_02CrePackIdle51Req(1);
    rr02_10SmscbToListen();
  }
  rrm80_20NMOChangeIndNeeded(1);
  return nullptr;
}

// SI2, SI2bis and SI2ter (step 2); a re-read ticks them off.
void Si2Family(u8 vp_Type, const u8* pp_Block, bool vp_Reread) {
  // The ARFCN is taken before the BA list may be rebuilt, so the target can be found again in the
  // new list.
  const T_radio_freq_no vl_Target = rrm40_TargetArfcn();
  if (rrm57_12Sysinfo2Changed(pp_Block)) {
    rrm83_29UpdateBaListPmoPcco();
    rrm63_02CreMultiCtxReq(5);
    rrm40_FindTargetAgain(vl_Target);
  }
  if (!vp_Reread) return;
  if (vp_Type == RRM_MT_SI2BIS) {
    if (rrm60_53IsSysInfoBisSupported()) Tick(RRM_SIF_SI2BIS);
  } else if (vp_Type == RRM_MT_SI2TER) {
    if (rrm60_54IsSysInfoTerSupported()) Tick(RRM_SIF_SI2TER);
  } else {
    Tick(RRM_SIF_SI2);
    // With this bit clear in SI2, no SI2bis is waited for; otherwise the re-read could not end.
    if ((pp_Block[3] & 0x20) == 0) Tick(RRM_SIF_SI2BIS);
    const T_cell_info* c = p_rrm_CampedCellPtr;
    if (!(v_rrm_sysinfo_Flags & RRM_SIF_SI3) && c != nullptr && !c->si2terind) Tick(RRM_SIF_SI2TER);
  }
}

// SI3 of a re-read: its rest octets may drop SI2ter, whose indication the
// cell keeps.
void Si3OfReread(const u8* pp_Block) {
  T_cell_info* c = p_rrm_CampedCellPtr;
  if (c == nullptr) return;
  Tick(RRM_SIF_SI3);
  // The rest octets are decoded straight into the camped cell, so its si2terind is saved first,
  // the new value is used only to decide about SI2ter, and the old one is put back. The four
  // octets from 19 on end the 23-octet block.
  const u8 vl_Ter = c->si2terind;
  rrm57_32DecodeSiRestOctets(pp_Block + 19, 4, c, RRM_MT_SI3);
  if (!c->si2terind) Tick(RRM_SIF_SI2TER);
  c->si2terind = vl_Ter & 1;
}

// After an SI message (step 7).
const t_OperationDescriptor* AfterSi() {
  // The loss of GPRS is tested before the end of a re-read, so a cell that drops it goes to Idl
  // even with messages still awaited. The acquisition is cancelled and the PSI1/PSI13 supervision
  // stopped, as neither applies there.
  if (!rrm40_09GprsSupported()) {
    rrm_SendActInd();
    rrm40_25SetAcqFlag(RRM_ACQ_NONE);
    rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
    rrm80_20NMOChangeIndNeeded(3);
    rrm51_10StopTimer(T_PSI_1_13);
    rrm51_10StopTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
    rr02_10SmscbToListen();
    return s_rrm_Idl;
  }
  if ((Flag(RRM_ACQ_SI_PARTIAL) || Flag(RRM_ACQ_SI2)) && v_rrm_sysinfo_Flags == 0) {
    // Without a received SI13 the permission stays pending, and Si13 gives it when the message
    // comes.
    if (v_rrm_PSI_1_13_RECEIPT) MacAllowedIfPending();
    if (Flag(RRM_ACQ_SI2)) {
      rrm71_09CrePackSiDecodeReq(v_rrm_PSI_1_13_RECEIPT ? 0 : 1, rrm40_Si13PositionBits());
    } else {
      rrm71_02CrePackIdle51Req(1);
      if (v_rrm_ExitCampedCellTimerRunning) rrm81_26SendReadNearBcchReq();
      rr02_10SmscbToListen();
    }
    // This comes last because the branch above still tests the acquisition kind.
    rrm40_25SetAcqFlag(RRM_ACQ_NONE);
  }
  return nullptr;
}

// ---------------------------------------------------------------- Ptr

bool Reread34() { return Flag(RRM_ACQ_SI_COMPLETE) || Flag(RRM_ACQ_SI_PARTIAL); }
// Power is compared before and after a message to see whether it changed. The mask keeps the low
// five bits, 0 to 31; without a camped cell the result is 0.
u8 CampedPmax() { return p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->ms_txpwr_max_cch & 0x1F : 0; }

// SI13 of the camped cell in transfer.
void PtrSi13(const u8* pp_Block) {
  if (rrm85_01Csn1InitMsgDecode(RRM_CSN_SI13, pp_Block + 3, SI13_REST_OCTETS) != 0) return;
  const t_Psi13MsgType m = s_rrm_PakDLinkMsg.s_Psi13Msg;
  if (m.PbcchPresentFlag) {
    // Only the abort is asked for here. The reselection and the PSI acquisition follow in
    // rrm40_63AbortMacduringPtr, once it is called with this cause.
    rrm70_05CreAbortMacProcedureReq(RRM_ABORT_PBCCH_CHANGED);
    rrm57_40UpdateSysinfo13(pp_Block);
    rrm80_20NMOChangeIndNeeded(2);
    return;
  }
  // The comparison with the stored SI13 has to precede the store.
  auto store = [&] {
    if (rrm40_92MmParametersChanged(0)) rrm_SendActInd();
    rrm57_40UpdateSysinfo13(pp_Block);
  };
  const bool vl_More = rrm40_11BcchChMkIncMoreOne(m.BcchChangeMark, m.SiChangeField);
  if (vl_More || rrm40_12BcchChMkIncOne(m.BcchChangeMark)) {
    store();
    rrm40_StartPsiTimers();
    if (vl_More) {
      rrm40_69PrepareSiAcquisition();
    } else {
      rrm40_14PartialSiAcq();
    }
  } else {
    rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
    const u8* pl_Stored = s_rrm_SysInfoBit.a_SiPsi13;
    // If the slot does not hold an SI13, its octets cannot be compared with this one, so they
    // count as the same and rrm40_89CheckSiPsi13HasChanged alone decides.
    const bool vl_Same = std::memcmp(pp_Block + 3, pl_Stored + 3, SI13_REST_OCTETS) == 0 || pl_Stored[2] != RRM_MT_SI13;
    if (vl_Same && !rrm40_89CheckSiPsi13HasChanged(0)) {
      rrm57_40UpdateSysinfo13(pp_Block);
      // v_rrm_PsiOnPbcch records the last decode request. The test against 4 keeps each periodic
      // SI13 from repeating a request already made.
      if (Flag(RRM_ACQ_NONE) && v_rrm_PsiOnPbcch != 4) {
        v_rrm_PsiOnPbcch = 4;
        rrm71_09CrePackSiDecodeReq(0, 0);
      }
    } else {
      // The test above decoded the stored copy: the new one is decoded again.
      rrm85_01Csn1InitMsgDecode(RRM_CSN_SI13, pp_Block + 3, SI13_REST_OCTETS);
      store();
    }
  }
  rrm80_20NMOChangeIndNeeded(1);
}

// The end of a re-read in transfer: layer 1 back to the periodic SI13, MAC
// told of a new power or cell allocation, or aborted for a changed SI3.
void PtrEndOfReread() {
  // Each SI handler may call this after its tick; it acts only when a re-read was running and its
  // last awaited message is in.
  if (!(Reread34() || Flag(RRM_ACQ_SI2)) || v_rrm_sysinfo_Flags != 0) return;
  rrm40_25SetAcqFlag(RRM_ACQ_NONE);
  if (v_rrm_PSI_1_13_RECEIPT) {
    // The flag is used up by one abort. The early return skips the layer 1 request and the MAC
    // update, which would serve a transfer that is being ended.
    if (v_rrm_SysInfo_3_ChangedDuringPtr) {
      v_rrm_SysInfo_3_ChangedDuringPtr = 0;
      rrm70_05CreAbortMacProcedureReq(RRM_ABORT_SI3_CHANGED);
      return;
    }
    v_rrm_PsiOnPbcch = 4;
    rrm71_09CrePackSiDecodeReq(0, 0);
  } else {
    // SI13 is still missing, so layer 1 goes on reading at its positions instead of returning to
    // the periodic reading.
    v_rrm_PsiOnPbcch = 2;
    rrm71_09CrePackSiDecodeReq(1, rrm40_Si13PositionBits());
  }
  if (v_rrm_PmaxOrCellDesc != 0) rrm70_11CreUpdateSiReq();
}

// An SI message of the camped cell in transfer; the next state or null.
const t_OperationDescriptor* PtrSi(u8 t, const u8* d) {
  switch (t) {
    case RRM_MT_SI13: PtrSi13(d); return nullptr;
    case RRM_MT_SI2: case RRM_MT_SI2BIS: case RRM_MT_SI2TER:
      Si2Family(t, d, Flag(RRM_ACQ_SI_COMPLETE) || Flag(RRM_ACQ_SI2));
      break;
    case RRM_MT_SI8:
      if (Reread34()) Tick(RRM_SIF_SI8);
      rrm57_31UpdateSysinfo7_8(d);
      break;
    case RRM_MT_SI7:
      if (Reread34()) Tick(RRM_SIF_SI7);
      break;
    case RRM_MT_SI1:
      // The cell description is compared before rrm57_18UpdateSysinfo1 replaces the stored SI1.
      // The change is only noted here; MAC hears of it when the re-read ends.
      if (std::memcmp(d + 3, &a_rrm_CampedSysinfo[RRM_SLOT_SI1][3], RRM_CELL_DESC_OCTETS) != 0) {
        v_rrm_PmaxOrCellDesc |= RRM_CELL_DESC_CHANGED;
      }
      rrm57_18UpdateSysinfo1(d);
      if (Reread34()) Tick(RRM_SIF_SI1);
      break;
    case RRM_MT_SI3: {
      // The power is read first because both the rest octets and rrm51_27SysInfo3InMphCcchInd may
      // alter the camped cell.
      const u8 vl_Pmax = CampedPmax();
      if (Reread34()) Si3OfReread(d);
      const t_OperationDescriptor* pl_Next = rrm51_27SysInfo3InMphCcchInd();
      if (CampedPmax() != vl_Pmax) v_rrm_PmaxOrCellDesc |= RRM_PMAX_CHANGED;
      // A change of state leaves at once, without the end-of-re-read step.
      if (pl_Next != nullptr) return pl_Next;
      break;
    }
    case RRM_MT_SI4: {
      if (Reread34()) Tick(RRM_SIF_SI4);
      const u8 vl_Pmax = CampedPmax();
      rrm57_14Sysinfo4Changed(d);
      if (CampedPmax() != vl_Pmax) v_rrm_PmaxOrCellDesc |= RRM_PMAX_CHANGED;
      rrm40_74ProcessSi4RestOctets(d);
      break;
    }
    default: return nullptr;
  }
  PtrEndOfReread();
  return nullptr;
}

}  // namespace

u8 v_rrm_SysInfo_3_ChangedDuringPtr;

// An SI13 received counts even if the cell entry does not show GPRS. CampedPsi1 clears that flag
// when the PBCCH is released, so support must then be shown afresh.
bool rrm40_09GprsSupported() {
  const T_cell_info* c = p_rrm_CampedCellPtr;
  return (c != nullptr && rrm80_05GprsSupportedIncell(c)) || (v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI13) != 0;
}

const t_OperationDescriptor* rrm40_01I51HandleSI() {
  const Ph_CcchInd_t* b = Ccch();
  const u8* d = b->Data;
  const u8 t = d[2];
  // Blocks that fail the first test do not reach the switch: they are stored if they pass the
  // second, and only those of the reselection target are processed further.
  if (!rrm52_24IndMessageValid(1, PH_CCCH_IND)) {
    if (rrm52_24IndMessageValid(2, PH_CCCH_IND)) rrm57_09StoreSysinfo(RRM_STORE_EVALUATED, 2);
    return rrm40_TargetBlock() ? rrm40_81ProcessNearCellInformation(1) : nullptr;
  }
  switch (t) {
    case RRM_MT_SI13: return Si13(d);
    case RRM_MT_SI2: case RRM_MT_SI2BIS: case RRM_MT_SI2TER: Si2Family(t, d, Flag(RRM_ACQ_SI2)); break;
    case RRM_MT_SI7: case RRM_MT_SI8:
      rrm57_31UpdateSysinfo7_8(d);
      // In I51 the ticks are for a partial re-read, since Si13 sends a complete one through a
      // reselection.
      if (Flag(RRM_ACQ_SI_PARTIAL)) Tick(t == RRM_MT_SI7 ? RRM_SIF_SI7 : RRM_SIF_SI8);
      break;
    case RRM_MT_SI1:
      rrm57_18UpdateSysinfo1(d);
      if (Flag(RRM_ACQ_SI_PARTIAL)) Tick(RRM_SIF_SI1);
      break;
    case RRM_MT_SI3: {
      // The tick comes before the general SI3 handling, which may return a new state and skip the
      // rest.
      if (Flag(RRM_ACQ_SI_PARTIAL)) Si3OfReread(d);
      const t_OperationDescriptor* pl_Next = rrm51_27SysInfo3InMphCcchInd();
      if (pl_Next != nullptr) return pl_Next;
      break;
    }
    case RRM_MT_SI4:
      if (Flag(RRM_ACQ_SI_PARTIAL)) Tick(RRM_SIF_SI4);
      rrm57_14Sysinfo4Changed(d);
      rrm40_74ProcessSi4RestOctets(d);
      break;
    default: return nullptr;
  }
  return AfterSi();
}

// Blocks of the camped cell go to PtrSi. Here the target is tested before the general validity
// test, so its blocks are stored and processed even if that test would fail; other valid blocks
// are just stored.
const t_OperationDescriptor* rrm40_08PtrHandleSI() {
  const u8* d = Ccch()->Data;
  if (rrm52_24IndMessageValid(1, PH_CCCH_IND)) return PtrSi(d[2], d);
  if (rrm40_TargetBlock()) {
    rrm57_09StoreSysinfo(2, 2);
    return rrm40_81ProcessNearCellInformation(3);
  }
  if (rrm52_24IndMessageValid(2, PH_CCCH_IND)) rrm57_09StoreSysinfo(RRM_STORE_EVALUATED, 2);
  return nullptr;
}
