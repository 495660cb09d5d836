// PSIs while camped on a PBCCH cell (I52) and during a PLMN search from it
// (Gap): PSI1's change marks and the PBCCH's release, the partial
// acquisition block by block and its end, and the PSIs RLC forwards.
#include <cstring>

#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"

namespace {

enum : u8 { RRM_SUITABLE = 43, DONE_PSI2 = 0x02, DONE_PSI3 = 0x04 };

bool InGap() { return rrm_ActiveState() == s_rrm_Gap; }
bool PbcchCell() { return p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr->PbcchPresentFlag; }

void CopyPsi1(const u8* pp_Text, u8 vp_Size) {
  u8* d = s_rrm_SysInfoBit.a_Psi1;
  std::memset(d, 0x2B, RRM_PSI_SIZE);
  std::memcpy(d, pp_Text, vp_Size < RRM_PSI_SIZE ? vp_Size : u8{RRM_PSI_SIZE});
}

// Stores the decoded PSI1, with RR_ACT_IND first when its NMO changes.
void StorePsi1TellingMm() {
  if (rrm40_92MmParametersChanged(RRM_PMT_PSI1)) rrm_SendActInd();
  rrm40_30StorePsi1();
}

const t_OperationDescriptor* Reselect16() { return rr02_03InitCellRes(RRM_CR_PLMN_LIST); }

// What follows a block of a partial acquisition.
const t_OperationDescriptor* AfterPartialBlock(u8 vp_Done) {
  const T_rrm_PsiRcvFlags& f = s_rrm_PsiRcvFlags;
  if (f.Psi2 && f.Psi3 && (vp_Done & (DONE_PSI2 | DONE_PSI3))) {
    const u8 vl_Result = rrm40_26CellSuitable(p_rrm_CampedCellPtr->bcch_arfcn);
    if (vl_Result != RRM_SUITABLE) {
      rrm40_25SetAcqFlag(RRM_ACQ_NONE);
      rrm40_62InitPartialAck();
      return rr02_03InitCellRes(vl_Result);
    }
    if (vp_Done & DONE_PSI3) rrm40_53UpdateBalist();
    if (!InGap()) {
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
  if (vl_Psi45) rrm71_06CrePackPsiDecodeReq(v_rrm_PSI_1_13_RECEIPT ? 0 : 1, 2);
  rrm40_25SetAcqFlag(RRM_ACQ_NONE);
  rrm40_62InitPartialAck();
  if (v_rrm_SendMacProcedureAllowed) {
    rrm70_01CreMacProcedureAllowedReq(v_rrm_T3174Running ? 1 : 0);
    v_rrm_SendMacProcedureAllowed = 0;
  }
  if (InGap()) rrm71_03CrePackIdle52Req(2, 1);
  return nullptr;
}

// A PSI1 of the camped PBCCH cell, decoded.
const t_OperationDescriptor* CampedPsi1(const u8* pp_Text, u8 vp_Size) {
  const t_Psi1MsgType m = s_rrm_PakDLinkMsg.s_Psi1Msg;
  if (rrm40_21BsPccRel() == 1) {
    rrm40_30StorePsi1();
    CopyPsi1(pp_Text, vp_Size);
    rrm51_10StopTimer(T_PSI_1_13);
    rrm51_10StopTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
    rrm40_25SetAcqFlag(RRM_ACQ_NONE);
    rrm40_62InitPartialAck();
    v_rrm_ReceivedSysinfoFlags = static_cast<u16>(v_rrm_ReceivedSysinfoFlags & ~RRM_SI_FLAG_SI13);
    if (InGap()) rrm40_18ResetPsiRcvFlags();
    return Reselect16();
  }
  if (rrm40_57PbcchChMkIncMoreOne(m.PbcchChangeMark)) {
    rrm40_30StorePsi1();
    CopyPsi1(pp_Text, vp_Size);
    rrm40_18ResetPsiRcvFlags();
    rrm40_25SetAcqFlag(RRM_ACQ_PSI_COMPLETE);
    rrm40_62InitPartialAck();
    rrm40_82UpdatePsiRcvFlags();
    return Reselect16();
  }
  rrm40_StartPsiTimers();
  if (rrm40_58PbcchChMkIncOne(m.PbcchChangeMark)) {
    StorePsi1TellingMm();
    rrm80_20NMOChangeIndNeeded(1);
    CopyPsi1(pp_Text, vp_Size);
    rrm40_59PrepareforPartialAcq();
    return nullptr;
  }
  rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
  u8 vl_Raw[RRM_PSI_SIZE];
  std::memset(vl_Raw, 0x2B, RRM_PSI_SIZE);
  std::memcpy(vl_Raw, pp_Text, vp_Size < RRM_PSI_SIZE ? vp_Size : u8{RRM_PSI_SIZE});
  if (std::memcmp(vl_Raw, s_rrm_SysInfoBit.a_Psi1, RRM_PSI_SIZE) == 0) return nullptr;
  CopyPsi1(pp_Text, vp_Size);
  rrm40_82UpdatePsiRcvFlags();
  if (InGap()) {
    rrm40_30StorePsi1();
    rrm71_03CrePackIdle52Req(2, 1);
    return nullptr;
  }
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

}  // namespace

const t_OperationDescriptor* rrm40_03I52HandlePSI(const u8* pp_Block, u8 vp_Group, u8 vp_RateIndex) {
  const u8 vl_Header = rrm40_HeaderLength(pp_Block);
  const u8* pl_Text = pp_Block + vl_Header;
  const u8 vl_Size = static_cast<u8>(RRM_PSI_SIZE - vl_Header);
  if (rrm40_20Psi1Rcv(pl_Text[0] >> 2)) {
    if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI1, pl_Text, vl_Size) != 0) return nullptr;
    return CampedPsi1(pl_Text, vl_Size);
  }
  if (v_rrm_AcqInProgress != RRM_ACQ_PSI) return nullptr;
  return AfterPartialBlock(rrm40_60ProcessPartialAcq(pl_Text, vl_Size, vp_Group, vp_RateIndex));
}

const t_OperationDescriptor* rrm40_73HandleForwardedPsi(const u8* pp_Text) {
  const u8 vl_Size = sizeof(t_rld_ForwardPsiInd);
  const u8 vl_Type = rrm40_86GetMessageTypeForwardedPsi(pp_Text);
  if (vl_Type == RRM_PMT_PSI1) {
    if (!PbcchCell()) return nullptr;
    u8 vl_Raw[RRM_PSI_SIZE];
    std::memset(vl_Raw, 0x2B, RRM_PSI_SIZE);
    std::memcpy(vl_Raw, pp_Text, vl_Size);
    if (std::memcmp(vl_Raw, s_rrm_SysInfoBit.a_Psi1, RRM_PSI_SIZE) == 0) {
      rrm40_StartPsiTimers();
      rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
      return nullptr;
    }
    if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI1, pp_Text, vl_Size) != 0) return nullptr;
    return CampedPsi1(pp_Text, vl_Size);
  }
  if (vl_Type != RRM_PMT_PSI13) return nullptr;
  if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI13, pp_Text, vl_Size) != 0) return nullptr;
  rrm51_10StopTimer(T_RRM_WAITING_FOR_SI13);
  u8* pl_Stored = s_rrm_SysInfoBit.a_SiPsi13;
  u8 vl_Raw[RRM_PSI_SIZE];
  std::memset(vl_Raw, 0x2B, RRM_PSI_SIZE);
  std::memcpy(vl_Raw, pp_Text, vl_Size);
  const bool vl_CopyChanged = std::memcmp(vl_Raw, pl_Stored, RRM_PSI_SIZE) != 0;
  const bool vl_WasPsi13 = (pl_Stored[0] >> 2) == RRM_PMT_PSI13;
  if (rrm40_64PbcchChgOrActivated()) {
    std::memcpy(pl_Stored, vl_Raw, RRM_PSI_SIZE);
    rrm40_65SavePsi13();
    rrm40_18ResetPsiRcvFlags();
    rrm40_25SetAcqFlag(RRM_ACQ_PSI_COMPLETE);
    return Reselect16();
  }
  rrm40_StartPsiTimers();
  const t_Psi13MsgType m = s_rrm_PakDLinkMsg.s_Psi13Msg;
  const bool vl_Pbcch = m.PbcchPresentFlag != 0;
  auto store = [&](bool vp_TellMm) {
    if (vp_TellMm && rrm40_92MmParametersChanged(RRM_PMT_PSI13)) rrm_SendActInd();
    std::memcpy(pl_Stored, vl_Raw, RRM_PSI_SIZE);
    rrm40_65SavePsi13();
  };
  if (rrm40_11BcchChMkIncMoreOne(m.BcchChangeMark, m.SiChangeField)) {
    store(true);
    if (!vl_Pbcch) rrm40_69PrepareSiAcquisition();
    return nullptr;
  }
  if (rrm40_12BcchChMkIncOne(m.BcchChangeMark)) {
    store(true);
    if (vl_Pbcch) return nullptr;
    if (m.SiChangeField >= 1 && m.SiChangeField <= 4) {
      rrm40_14PartialSiAcq();
      return nullptr;
    }
    return Reselect16();
  }
  rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
  if ((vl_CopyChanged && vl_WasPsi13) || rrm40_89CheckSiPsi13HasChanged(RRM_PMT_PSI13)) {
    // The test decodes the stored copy: the new one is decoded again.
    rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI13, pp_Text, vl_Size);
    store(true);
  }
  if (vl_Pbcch) rrm71_03CrePackIdle52Req(2, 1);
  return nullptr;
}

// ---------------------------------------------------------------- Gap

RRM_HANDLER(rr13_12Gap_PH_PACK_PBCCH_IND) {
  rrm_Take(pp_Object);
  if (rrm52_39BadFramePbcchInd() || !rrm52_24IndMessageValid(1, PH_PACK_PBCCH_IND)) return nullptr;
  const auto* b = rrm_BodyAs<const t_l1a_Ph_PackPbcchInd>(p_rrm_InFsmMsgPtr);
  return rrm40_03I52HandlePSI(b->Data, b->RateGroup, b->RateGroupIndex);
}

RRM_HANDLER(rr13_13Gap_RLM_DW_FORWARD_PSI_IND) {
  rrm_Take(pp_Object);
  return rrm40_73HandleForwardedPsi(rrm_BodyAs<const t_rld_ForwardPsiInd>(p_rrm_InFsmMsgPtr)->a_PacketSystemInformation);
}
