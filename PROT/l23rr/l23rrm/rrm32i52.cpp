// GPRS idle on PCCCH (I52): PBCCH and CCCH blocks, MM's requests and what
// RLC passes up from the PCCCH.
#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"

namespace {

enum : u8 { MS_GSM_ONLY = 1, NEAR_BAD_BLOCKS = 8, CELL_LIST_DL_FAILURE = 4 };
constexpr u32 GD_I52_GPRS_ONLY = 0x0C200800;

}  // namespace

RRM_HANDLER(rr32_11I52_MPH_CCCH_IND) {
  rrm_Take(pp_Object);
  if (!rrm52_03BadFrameCcchInd()) return rrm40_02I52HandleNearSI();
  const bool vl_Target = rrm40_TargetBlock();
  if (!vl_Target && !rrm52_24IndMessageValid(2, PH_CCCH_IND)) return nullptr;
  if (!rrm60_27MaxValueReached(NEAR_BAD_BLOCKS)) return nullptr;
  rrm60_40UpdateCellList(2);
  return vl_Target ? rr02_02ContinueCellRes() : nullptr;
}

RRM_HANDLER(rr32_01I52_PH_PACK_MEAS_IND) {
  rrm_Take(pp_Object);
  return rrm31_PacketIdleMeasures(true);
}

RRM_HANDLER(rr32_08I52_RR_ESTABLISH_REQ) {
  rrm_Take(pp_Object);
  return rrm29_EstablishInPacketIdle(GD_I52_GPRS_ONLY);
}

// MM's mode or PLMN: a change to GSM only leaves the PBCCH cell.
RRM_HANDLER(rr32_09I52_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  v_rrm_ModeChangeInActReq = 0;
  const u8 vl_Mode = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr)->ms_mode;
  if (rrm54_18NewPlmn()) return rr02_03InitCellRes(RRM_CR_NEW_PLMN);
  if (p_rrm_CampedCellPtr != nullptr && rr62_01LaiInForbidenList(p_rrm_CampedCellPtr->lai)) {
    return rr02_03InitCellRes(RRM_CR_PATH_LOSS);
  }
  if (vl_Mode == v_rrm_MsMode) {
    v_rrm_ModeChangeInActReq = 1;
    rrm_SendActCnf();
    return nullptr;
  }
  if (v_rrm_T3134Running) {
    if (vl_Mode != MS_GSM_ONLY) return nullptr;
    v_rrm_MsMode = vl_Mode;
    rrm51_10StopTimer(T3134);
    v_rrm_T3134Running = 0;
    return rr02_03InitCellRes(RRM_CR_OLD_CELL);
  }
  v_rrm_MsMode = vl_Mode;
  if (vl_Mode == MS_GSM_ONLY) return rr02_03InitCellRes(RRM_CR_GPRS_EXCLUDE);
  rrm_SendActCnf();
  return nullptr;
}

RRM_HANDLER(rr32_06I52_RLM_DW_MAX_BAD_FRAME_IND) {
  rrm_Take(pp_Object);
  rrm60_40UpdateCellList(CELL_LIST_DL_FAILURE);
  return rr02_03InitCellRes(RRM_CR_BCCH_FAILURE);
}

RRM_HANDLER(rr32_12I52_RLM_DW_OLD_TLLI_INVALID_IND) {
  rrm_Take(pp_Object);
  v_rrm_MsIdentity.old_ptmsi_flag = 0;
  v_rrm_MsIdentity.old_tlli_flag = 0;
  return nullptr;
}
