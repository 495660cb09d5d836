// System information of the reselection target read while camped in the
// GPRS states (I51, I52, Ptr, Gap): its messages are kept until the set is
// complete, a PBCCH it announces leads to the PSI acquisition, and an
// acceptable target becomes the camped cell. In I52 every CCCH block is a
// neighbour's.
#include <cstring>

#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"

namespace {

// v_rrm_TargetSysinfoFlags: what the target sent, and the parts it needs not.
enum : u16 {
  TGT_SI1 = 0x01, TGT_SI2 = 0x02, TGT_SI3 = 0x04, TGT_SI4 = 0x08, TGT_SI2BIS = 0x10, TGT_NO_SI2BIS = 0x20,
  TGT_SI2TER = 0x40, TGT_NO_SI2TER = 0x80, TGT_SI13 = 0x100,
};
enum : u8 { FROM_I51 = 1, FROM_I52 = 2, FROM_PTR = 3, FROM_GAP = 4, MS_GSM_ONLY = 1, NOT_KEPT = 0xFF };
constexpr u32 GD_TARGET_ORIGIN = 0x0C285100;

const Ph_CcchInd_t* Ccch() { return rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr); }

// The buffer of a target's SI message, and its flag.
u8 SlotOf(u8 vp_Type, u16* pp_Bit) {
  switch (vp_Type) {
    case RRM_MT_SI1: *pp_Bit = TGT_SI1; return RRM_SLOT_SI1;
    case RRM_MT_SI2: *pp_Bit = TGT_SI2; return RRM_SLOT_SI2;
    case RRM_MT_SI3: *pp_Bit = TGT_SI3; return RRM_SLOT_SI3;
    case RRM_MT_SI4: *pp_Bit = TGT_SI4; return RRM_SLOT_SI4;
    case RRM_MT_SI2BIS: *pp_Bit = TGT_SI2BIS; return RRM_SLOT_SI2BIS;
    case RRM_MT_SI2TER: *pp_Bit = TGT_SI2TER; return RRM_SLOT_SI2TER;
    case RRM_MT_SI13: *pp_Bit = TGT_SI13; return RRM_SI_SLOTS;
    default: *pp_Bit = 0; return NOT_KEPT;
  }
}

bool TargetComplete() {
  const u16 f = v_rrm_TargetSysinfoFlags;
  const u16 vl_Basic = TGT_SI1 | TGT_SI2 | TGT_SI3 | TGT_SI4;
  return (f & vl_Basic) == vl_Basic && (f & (TGT_SI2BIS | TGT_NO_SI2BIS)) && (f & (TGT_SI2TER | TGT_NO_SI2TER));
}

// The target's SI13 announces a PBCCH RR goes to: not in GSM-only mode, and
// one on a MAIO only once SI1 (the cell allocation) is in.
bool TargetPbcch() {
  const u16 f = v_rrm_TargetSysinfoFlags;
  if (!(f & TGT_SI13) || v_rrm_MsMode == MS_GSM_ONLY) return false;
  if (rrm85_01Csn1InitMsgDecode(RRM_CSN_SI13, a_rrm_TargetSI13InCchInd.Data + 3, RRM_SI_SIZE - 3) != 0) return false;
  const t_Psi13MsgType& m = s_rrm_PakDLinkMsg.s_Psi13Msg;
  if (!m.PageMode || !m.PbcchPresentFlag) return false;
  const bool vl_Maio = m.u_PbcchPresence.s_PbcchPresent.s_PbcchDescription.ArfcnFlag == RRM_MAIO_GIVEN;
  return !(vl_Maio && !(f & TGT_SI1));
}

// The target becomes the camped cell of the measurement context.
void CampOnTarget() {
  rrm51_10StopTimer(T_RRM_EXIT_CAMPED_CELL);
  if (p_rrm_CampedCellPtr != nullptr) rrm_SetCtxStatus(p_rrm_CampedCellPtr, RRM_CTX_NEAR);
  rrm_SetCtxStatus(p_rrm_TargetCellPtr, RRM_CTX_SERVING);
  p_rrm_CampedCellPtr = p_rrm_TargetCellPtr;
}

bool Acceptable(const T_cell_info* c) {
  if ((c->flags & (RRM_CELL_C1_NOT_OK | RRM_CELL_BAR_ACCESS)) || c->exc_acc || !rrm60_31SelectedPlmn(c->lai)) return false;
  return v_rrm_CellReselectReason != RRM_CR_NETWORK_ORDER || rrm_PccoTargetAllowed(c);
}

// Not complete yet: RR stays where it read the block.
const t_OperationDescriptor* Stay(u8 vp_Origin) {
  if (vp_Origin >= FROM_I51 && vp_Origin <= FROM_GAP) return nullptr;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TARGET_ORIGIN);
  return s_rrm_I51;
}

}  // namespace

bool rrm40_TargetBlock() {
  return v_rrm_CellReselectReason != RRM_CR_NONE && rrm52_24IndMessageValid(7, PH_CCCH_IND);
}

const t_OperationDescriptor* rrm40_81ProcessNearCellInformation(u8 vp_Origin) {
  const Ph_CcchInd_t* b = Ccch();
  const u8 t = b->Data[2];
  if (p_rrm_TargetCellPtr == nullptr) return Stay(vp_Origin);
  u16& f = v_rrm_TargetSysinfoFlags;
  // A cell that sends something else in SI1's place has no SI1.
  if (b->Scn == 0 && t != RRM_MT_SI1 && (t != RRM_MT_SI13 || v_rrm_NearCellSI13e != 1)) {
    if (!(f & TGT_SI1)) std::memset(&a_rrm_TargetSysinfoInCcchInd[RRM_SLOT_SI1], 0, sizeof(Ph_CcchInd_t));
    f |= TGT_SI1;
  }
  u16 vl_Bit = 0;
  const u8 vl_Slot = SlotOf(t, &vl_Bit);
  if (vl_Slot == NOT_KEPT) return Stay(vp_Origin);
  std::memcpy(vl_Slot < RRM_SI_SLOTS ? &a_rrm_TargetSysinfoInCcchInd[vl_Slot] : &a_rrm_TargetSI13InCchInd, b,
              sizeof(Ph_CcchInd_t));
  f |= vl_Bit;
  if (t == RRM_MT_SI2 && !(rrm60_53IsSysInfoBisSupported() && (b->Data[3] & 0x20))) f |= TGT_NO_SI2BIS;
  if (t == RRM_MT_SI3) {
    T_cell_info vl_Cell = *p_rrm_TargetCellPtr;
    vl_Cell.si2terind = 0;
    rrm57_32DecodeSiRestOctets(b->Data + 19, 4, &vl_Cell, RRM_MT_SI3);
    if (!(rrm60_54IsSysInfoTerSupported() && vl_Cell.si2terind)) f |= TGT_NO_SI2TER;
  }
  if ((t == RRM_MT_SI13 || t == RRM_MT_SI1) && TargetPbcch()) {
    rrm40_18ResetPsiRcvFlags();
    rrm40_25SetAcqFlag(RRM_ACQ_PSI_COMPLETE);
    if (vp_Origin == FROM_PTR) {
      rrm70_05CreAbortMacProcedureReq(RRM_ABORT_TARGET_PBCCH);
      rrm51_10StopTimer(T_RRM_EXIT_CAMPED_CELL);
      return nullptr;
    }
    CampOnTarget();
    rrm57_48UpdateCampedSysinfo();
    rrm80_20NMOChangeIndNeeded(1);
    rrm71_03CrePackIdle52Req(3, 1);
    return s_rrm_Psa;
  }
  if (!TargetComplete()) return Stay(vp_Origin);
  if (!Acceptable(p_rrm_TargetCellPtr)) return rr02_02ContinueCellRes();
  CampOnTarget();
  rrm40_25SetAcqFlag(RRM_ACQ_NONE);
  v_rrm_sysinfo_Flags = 0;
  if (vp_Origin == FROM_PTR) {
    rrm70_05CreAbortMacProcedureReq(RRM_ABORT_TARGET_CELL);
    return nullptr;
  }
  rrm81_19StopCellReselection();
  rrm57_48UpdateCampedSysinfo();
  rrm55_FieldStrengthIfChanged();
  return rrm09_07EnterNextState();
}

T_radio_freq_no rrm40_TargetArfcn() {
  if (v_rrm_CellReselectReason == RRM_CR_NONE || p_rrm_TargetCellPtr == nullptr) return RRM_ARFCN_NONE;
  return p_rrm_TargetCellPtr->bcch_arfcn;
}

void rrm40_FindTargetAgain(T_radio_freq_no vp_Arfcn) {
  if (vp_Arfcn == RRM_ARFCN_NONE || v_rrm_CellReselectReason == RRM_CR_NONE) return;
  T_cell_info* c = rrm_FindCell(vp_Arfcn);
  if (c == nullptr || rrm64_01SearchArfcnInBa(vp_Arfcn, s_rrm_IdleBaCells.rf_nei_cell_channels) == 255) {
    rrm81_19StopCellReselection();
    return;
  }
  p_rrm_TargetCellPtr = c;
}

const t_OperationDescriptor* rrm40_02I52HandleNearSI() {
  if (rrm40_TargetBlock()) {
    rrm57_09StoreSysinfo(2, 2);
    return rrm40_81ProcessNearCellInformation(FROM_I52);
  }
  if (rrm52_24IndMessageValid(2, PH_CCCH_IND)) rrm57_09StoreSysinfo(RRM_STORE_EVALUATED, 2);
  return nullptr;
}
