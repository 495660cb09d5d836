// What RR's files still to come provide, in one list: the state tables of
// the idle, access, dedicated and GPRS states (for now their deferral row
// and the fallback), the handlers of fallback rows, and the functions the
// built files call. A file that builds one of these removes it here.
// Handlers do nothing and keep the state; functions do the least their
// callers need, as said at each.
#include <cstring>
#include <utility>

#include "rrm0int.h"
#include "rrm99pending.h"

#define SAVE(list) {{.p_OpTypeToMemorize = list}, nullptr, RTK_OP_SAVE}
#define COMMON {{nullptr}, s_rrm_Common, RTK_OP_CONTINUE}
#define RRM_STATE(name) const t_OperationDescriptor name[] = {COMMON}
#define RRM_STATE_SAVE(name, list) const t_OperationDescriptor name[] = {SAVE(list), COMMON}

// ---------------------------------------------------------------- states

RRM_STATE(s_rrm_Null);
RRM_STATE(s_rrm_Sel);
RRM_STATE_SAVE(s_rrm_Syn, s_rrm_SaveInputTable2);
RRM_STATE(s_rrm_Idl);
RRM_STATE(s_rrm_Emi);
RRM_STATE_SAVE(s_rrm_Cch, s_rrm_SaveInputTable5);
RRM_STATE(s_rrm_Gap);
RRM_STATE_SAVE(s_rrm_Wae, s_rrm_SaveInputTable6b);
RRM_STATE_SAVE(s_rrm_Wl0, s_rrm_SaveInputTable4);
RRM_STATE(s_rrm_Wl3);
RRM_STATE(s_rrm_Es0);
RRM_STATE(s_rrm_Es3);
RRM_STATE_SAVE(s_rrm_Ass, s_rrm_SaveInputTable1a);
RRM_STATE_SAVE(s_rrm_Asf, s_rrm_SaveInputTable1a);
RRM_STATE_SAVE(s_rrm_Asy, s_rrm_SaveInputTable1b);
RRM_STATE_SAVE(s_rrm_Aht, s_rrm_SaveInputTable2);
RRM_STATE_SAVE(s_rrm_Hof, s_rrm_SaveInputTable1b);
RRM_STATE_SAVE(s_rrm_Lro, s_rrm_SaveInputTable3);
RRM_STATE_SAVE(s_rrm_Lrt, s_rrm_SaveInputTable3);
RRM_STATE_SAVE(s_rrm_Nro, s_rrm_SaveInputTable3);
RRM_STATE_SAVE(s_rrm_Nrt, s_rrm_SaveInputTable3);
RRM_STATE(s_rrm_I51);
RRM_STATE(s_rrm_I52);
RRM_STATE_SAVE(s_rrm_Psa, s_rrm_SaveInputTable7);
RRM_STATE(s_rrm_Ptr);
RRM_STATE(s_rrm_PtrTestMode);

// ---------------------------------------------------------------- fallback handlers

#define RRM_PENDING(name) \
  RRM_HANDLER(name) {     \
    (void)pp_Object;      \
    return nullptr;       \
  }

RRM_PENDING(rr01_02All_RR_TDA_KBD_IND)
RRM_PENDING(rr01_03All_RR_NEW_LA_PARAM_REQ)
RRM_PENDING(rr01_04All_RR_DEACT_REQ)
RRM_PENDING(rr01_06All_CAPI_BAT_INFO_IND)
RRM_PENDING(rr01_07All_CAPI_RMI_SMSCB_LISTEN_REQ)
RRM_PENDING(rr01_08All_MPH_SYNC_ERROR_IND)
RRM_PENDING(rr01_09All_MPH_ERROR_IND)
RRM_PENDING(rr01_10All_MPH_BSIC_IND)
RRM_PENDING(rr01_11All_T_RRM_DECODE_FULL_BCCH)
RRM_PENDING(rr01_13All_MPH_POWER_IND)
RRM_PENDING(rr01_15All_T3122_EXPIRED)
RRM_PENDING(rr01_16All_T3142_EXPIRED)
RRM_PENDING(rr01_17All_RR_GPRS_STATE_REQ)
RRM_PENDING(rr01_18All_RR_NEW_GPRS_PARAM_REQ)
RRM_PENDING(rr01_19All_PH_PACK_ERROR_IND)
RRM_PENDING(rr01_20All_RAM_MAC_IS_READY_IND)
RRM_PENDING(rr01_21All_T_NON_DRX_EXPIRED)
RRM_PENDING(rr01_22All_RR_ATTACH_BEGIN_REQ)
RRM_PENDING(rr01_23All_RR_ATTACH_END_REQ)
RRM_PENDING(rr01_24All_RR_ACT_RSP)
RRM_PENDING(rr01_25All_T3134_EXPIRED)
RRM_PENDING(rr01_26All_RAM_SEND_CTRL_BLOCK_REJ)
RRM_PENDING(rr01_28All_T_PSI_1_13_EXPIRED)
RRM_PENDING(rr01_29All_PH_PACK_PAGE_MODE_IND)
RRM_PENDING(rr01_30All_RLM_DW_FORWARD_PRACH_IND)
RRM_PENDING(rr01_31All_RLM_DW_UPDATE_PERSISTENCE_LEVEL_IND)
RRM_PENDING(rr01_32All_T_RRM_EXIT_CAMPED_CELL)
RRM_PENDING(rr01_33All_T_RRM_PSI_1_13_TO_BE_DECODED)
RRM_PENDING(rr01_34All_T_RRM_WAITING_FOR_SI13)
RRM_PENDING(rr01_35All_PH_PAGE_MODE_IND)
RRM_PENDING(rr01_50All_CAPI_RMI_SMSCB_RESEND_PAGES_REQ)
RRM_PENDING(rr01_51All_CAPI_RMI_TIMING_ADVANCE_REQ)
RRM_PENDING(rr31_11I51_T3176_EXPIRED)

// ---------------------------------------------------------------- PLMN lists

namespace {
void AddPlmn(T_rrm_PlmnList& rp_List, const T_cell_info* pp_Cell) {
  for (u8 i = 0; i < rp_List.Number; ++i) {
    if (std::memcmp(&rp_List.Plmn[i], pp_Cell->lai, 3) == 0) return;
  }
  if (rp_List.Number >= RR_PLMN_LIST_MAX) return;
  const u8 n = rp_List.Number++;
  std::memcpy(&rp_List.Plmn[n], pp_Cell->lai, 3);
  rp_List.Plmn[n].CellInfo = 0;
  rp_List.Rxlevel[n] = pp_Cell->rx_level;
  rp_List.arfcn[n] = pp_Cell->bcch_arfcn;
  rp_List.info[n] = pp_Cell->cell_bar_qualify;
  rp_List.lac[n] = rtk_GetBe16(pp_Cell->lai + 3);
}
}  // namespace

// The cell's PLMN with its level, carrier and LAC, when not listed yet.
void rrm64_03AddPlmnInPlmnList(const T_cell_info* pp_Cell) { AddPlmn(s_rrm_PlmnList, pp_Cell); }
void rrm64_12AddVisiblePlmnInPlmnList(const T_cell_info* pp_Cell) { AddPlmn(s_rrm_VisiblePlmnList, pp_Cell); }
// Normal priority: CELL_BAR_QUALIFY clear.
bool rrm64_04CrNormalPriorityCell(const T_cell_info* pp_Cell) { return pp_Cell->cell_bar_qualify == 0; }

// ---------------------------------------------------------------- GPRS, measurements, messages

bool rrm40_09GprsSupported() { return false; }
void rrm72_02CreDwUpdateConfigReq() {}
void rrm72_03CreDwUpdateRetryBit() {}
void rrm70_01CreMacProcedureAllowedReq() {}
void rrm71_02CrePackIdle51Req(u8) {}
void rrm71_03CrePackIdle52Req(u8, u8) {}
bool rrm80_11IsNetworkCtrlOrder(u8) { return false; }
void rrm80_23ConvertReselParamfromI52toI51() {}
void rrm80_ResetGprsReselParams() { rrm60_57ResetGprsReselParamUpdatedI51Flags(); }
void rrm59_15ResetRrCcoData() {}
bool rrm59_16IsRrCcoReturnToOldCell() { return false; }
bool rrm42_18AccessIsForRrConnection() { return false; }
bool rrm42_12AccessIsForUlTbf() { return false; }
void rrm56_18ConvStartingTime(const u8*) {}
void rrm55_04SendCiphIndToMMI(u8) {}
bool rrm61_01SmscbReqToListen() { return false; }
void rrm40_85GetSI2ter2bisIfPresent(u8) {}
void rrm80_20NMOChangeIndNeeded(u8) {}
bool rrm40_91CanL1HandleDecodeReq() { return false; }
bool rrm71_09CrePackSiDecodeReq(u16, u8) { return false; }
void rrm40_74ProcessSi4RestOctets(const u8*) {}
// No CSN.1 decoder yet: every decoding fails.
bool rrm85_01Csn1InitMsgDecode(u8, const u8*, u8) { return false; }
// No GPRS reselection offsets yet.
s16 rrm81_17GetGprsReselectOffset(u8) { return 0; }

// No multirate configuration: the default words.
void rrm56_67ConvMultiRateConfiguration(u16* pp_AmrConf, const u8*) {
  pp_AmrConf[0] = 0;
  pp_AmrConf[1] = 0xFFFF;
  pp_AmrConf[2] = 0xFFFF;
}

// Extended reporting period: 60 x 2^code seconds, 0 for 8 and above.
u16 rrm83_20InitExtReportTimer(u8 vp_Code) { return vp_Code < 8 ? static_cast<u16>(60u << vp_Code) : 0; }
// Without a measurement order or PSI5 the default period code.
u8 rrm83_ExtReportPeriodCode() { return 5; }
