// State Syn: a dedicated channel taken again, that of a synchronised
// handover or of an RR cell change order, or the old channel after a cell
// change order failed. Layer 2 is suspended, layer 1 moves, then layer 2
// resumes on the new channel (Es0) or reconnects on the old (Hof).
#include "dsm.h"
#include "rrm02camp.h"
#include "rrm05ded.h"
#include "rrm99pending.h"

namespace {

enum : u8 {
  SAPI_0 = 0, RELEASE_LOCAL = 1, REL_CELL_CHANGE = 2, DEDI_HANDOVER = 2, HANDOVER_FAILURE = 0x28,
  HANDOVER_COMPLETE = 0x2C, CONTEXT_HANDOVER = 9, CRT_TIMING_ADVANCE = 2, STATUS_CAUSE = 97, SYNC_CIPHER = 0,
  SYNC_CHANNEL = 2,
};
enum : u32 { GD_NO_HANDOVER_ROW = 0x0C150200, GD_RESUME_NOT_SAPI_0 = 0x0C150300, GD_ERROR_NOT_SAPI_0 = 0x0C150400 };

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// The band of the channel now in use: the mobile allocation's when hopping.
void BandInUse() {
  const T_assign_data& a = s_rrm_Assign;
  v_rrm_FreqBandInUse = a.channel_description.hopping_chan == 1 && a.ma.rf_chan_cnt > 0
                            ? rrm64_06ArfcnInWhichBand(a.ma.rf_chan_no[0])
                            : rrm64_06ArfcnInWhichBand(a.channel_description.arfcn);
}

}  // namespace

RRM_HANDLER(rr21_01Syn_DL_SUSPEND_CNF) {
  rrm_Take(pp_Object);
  if (!v_rrm_T3134Running) {
    rrm52_08CreDedicatedReq(DEDI_HANDOVER);
    return nullptr;
  }
  rrm54_10CreRrRelInd(SAPI_0, REL_CELL_CHANGE);
  if (!rrm59_13IsRrCcoTargetCellSynchronised()) return nullptr;
  p_rrm_TargetCellPtr = rrm_FindCell(s_rrm_RrCellChangeOrder.arfcn);
  return rr02_03InitCellRes(RRM_CR_NETWORK_ORDER);
}

RRM_HANDLER(rr21_02Syn_MPH_DEDICATED_CNF) {
  rrm_Take(pp_Object);
  const bool vl_OldCell = rrm59_16IsRrCcoReturnToOldCell();
  if (rrm52_22DedicatedOk()) {
    if (vl_OldCell) {
      rrm53_02CreDlReconnectReq(HANDOVER_FAILURE, 0);
      return s_rrm_Hof;
    }
    rrm59_03CheckHandoverCellExists();
    const u8 vl_Ciph = s_rrm_Assign.ciph_mode;
    if (vl_Ciph != RRM_CIPH_KEEP) rrm55_04SendCiphIndToMMI(vl_Ciph != RRM_CIPH_NONE ? 1 : 2);
    rrm63_02CreMultiCtxReq(CONTEXT_HANDOVER);
    rrm53_04CreDlResumeReq(HANDOVER_COMPLETE);
    dsm1_04ResumeReq();
    v_rrm_L1OnNewChannel = 1;
    return nullptr;
  }
  if (vl_OldCell) {
    rrm53_03CreDlReleaseReq(RELEASE_LOCAL, SAPI_0);
    rrm59_15ResetRrCcoData();
    v_rrm_ReestabOngoing = 0;
    return s_rrm_Lro;
  }
  if (rrm_BodyAs<const Ph_DedicatedCnf_t>(p_rrm_InFsmMsgPtr)->Crt != CRT_TIMING_ADVANCE) {
    T_cell_info* c = rrm59_HandoverCell(GD_NO_HANDOVER_ROW);
    if (!rrm_IsNear(c)) rrm_SetCtxStatus(c, RRM_CTX_NEAR);
  }
  rrm53_02CreDlReconnectReq(HANDOVER_FAILURE, v_rrm_RrCause);
  return s_rrm_Hof;
}

RRM_HANDLER(rr21_03Syn_DL_RESUME_CNF) {
  rrm_Take(pp_Object);
  if (!rrm53_10EstCnfForSapi0()) {
    Gd(GD_RESUME_NOT_SAPI_0);
    return nullptr;
  }
  rrm59_09SetCellChanged();
  BandInUse();
  if (v_rrm_StatusToBeSend) rrm56_25CreRrStatus(STATUS_CAUSE);
  for (u8 k : {SYNC_CIPHER, SYNC_CHANNEL})
    if (rrm54_23SyncIndNeeded(k)) rrm54_11CreRrSyncInd(k);
  return s_rrm_Es0;
}

RRM_HANDLER(rr21_04Syn_MDL_ERROR_IND) {
  rrm_Take(pp_Object);
  if (!rrm53_09ErrorForSapi0()) {
    Gd(GD_ERROR_NOT_SAPI_0);
    return nullptr;
  }
  rrm52_19CreReestabReq();
  rrm60_16CampedCellL1StatusChgd();
  return s_rrm_Hof;
}
