// GPRS idle on CCCH (I51) and what it shares with GPRS idle on PCCCH (I52):
// packet measurements and the cell change they may call for.
#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"

namespace {

enum : u8 { GMM_READY = 4, NC2 = 2, CTX_MEASUREMENTS = 6 };

// MM/GMM hear of a level well above the one of the last failed access.
void ActIndIfBetterLevel() {
  if (!rrm54_28MaxRetransAndBetterLevel()) return;
  // The body of a confirmation goes as an indication.
  rrm54_03CreRrActCnf();
  v_rrm_OpType = RR_ACT_IND;
  rrm51_04PutMessageBuffer();
}

}  // namespace

const t_OperationDescriptor* rrm31_PacketIdleMeasures(bool vp_Pccch) {
  rrm81_02StoreI51Measure();
  rrm55_FieldStrengthIfChanged();
  const bool vl_Change = vp_Pccch ? rrm81_01CellChangeNeededGprsPbcch() : rrm81_07CellChangeNeededGprs() == 1;
  if (vl_Change) {
    if (v_rrm_CellReselectReason == RRM_CR_PATH_LOSS) return rr02_03InitCellRes(RRM_CR_PATH_LOSS);
    // Under NC2 in READY the network orders the change.
    if (rrm80_01IsGmmState(GMM_READY) && rrm80_11IsNetworkCtrlOrder(NC2)) {
      v_rrm_CellReselectReason = RRM_CR_NONE;
      rrm63_02CreMultiCtxReq(CTX_MEASUREMENTS);
      ActIndIfBetterLevel();
      return nullptr;
    }
    return rr02_03InitCellRes(vp_Pccch ? u8{RRM_CR_BETTER_C32} : v_rrm_CellReselectReason);
  }
  if (v_rrm_CellReselectReason == RRM_CR_NONE) rrm63_02CreMultiCtxReq(CTX_MEASUREMENTS);
  if (!vp_Pccch || v_rrm_CellReselectReason != RRM_CR_NONE) ActIndIfBetterLevel();
  const u8 vl_Level = p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->rx_level : 255;
  rrm65_06CreMeasReport(&s_rrm_IdleBaCells, 255, vl_Level, 255, 255);
  return nullptr;
}

RRM_HANDLER(rr31_03I51_PH_PACK_MEAS_IND) {
  rrm_Take(pp_Object);
  return rrm31_PacketIdleMeasures(false);
}
