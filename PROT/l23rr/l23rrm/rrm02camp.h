// Camping: cell selection, the reselection decision, the idle states and
// reselection, the PLMN list search, the supervisor indications and the
// common handlers of layer-1 results, deactivation and MM's requests.
#pragma once

#include "rrm0int.h"
#include "rrm99pending.h"

// ---------------------------------------------------------------- data

extern u8 v_rrm_BaList;  // carriers of the idle BA list are tried first
extern u8 v_rrm_C1BelowThresholdCounter;
extern u8 v_rrm_PageMode;     // 0, 1 normal or extended paging, 2 reorganisation
extern u8 v_rrm_NonDrxFlags;  // bit 0 attach, bit 1 NC2 non-DRX period
extern u8 v_rrm_ModeChangeInActReq;
extern u8 v_rrm_ReselectionType;  // 2 GSM, 3 GPRS
extern u16 v_rrm_OldCellArfcn;
extern u16 v_rrm_NbNetworkLossNew;
extern u8 v_rrm_SendMacProcedureAllowed, v_rrm_CellChAfterMacAbort, v_rrm_L1OnNewChannel, v_rrm_ReestabOngoing;
extern u8 v_rrm_MacIsReady, v_rrm_CellChangeFailureReportPending;
// MAC has been given the PDCH assignment; the action of MAC's last stop.
extern u8 v_rrm_NotifiedMacPdchAssign, v_rrm_Action;
extern u8 v_rrm_PrachPersistenceLevel[4];
extern u8 a_LastStoredLaiFromPsParamReq[5];
extern u8 v_rrm_LastStoredRacFromPsParamReq;
extern u8 v_rrm_TResel;
extern const u16 a_rrm_TResel[8];
enum : u8 { RRM_NMR_SIZE = 17 };
extern u8 s_rrm_NMR[RRM_NMR_SIZE];

// Reselection causes (v_rrm_CellReselectReason).
enum : u8 {
  RRM_CR_PATH_LOSS = 0, RRM_CR_BETTER_CELL = 1, RRM_CR_RADIO_FAILURE = 2, RRM_CR_RACH_FAILURE = 3,
  RRM_CR_BACK_TO_IDLE = 4, RRM_CR_BARRED = 5, RRM_CR_BCCH_FAILURE = 6, RRM_CR_NEW_PLMN_SEARCH = 7,
  RRM_CR_NEW_PLMN = 8, RRM_CR_PLMN_AVAILABLE = 9, RRM_CR_ABNORMAL_GPRS = 10, RRM_CR_BETTER_C32 = 11,
  RRM_CR_PSI_TIMEOUT = 12, RRM_CR_NETWORK_ORDER = 13, RRM_CR_OLD_CELL = 14, RRM_CR_AFTER_OLD_CELL = 15,
  RRM_CR_PLMN_LIST = 16, RRM_CR_GPRS_CONTINUE = 17, RRM_CR_GPRS_EXCLUDE = 18, RRM_CR_NONE = 19,
};

// Idle-entry modes of selection.
enum : u8 { RRM_MODE_LIMITED = 0, RRM_MODE_GSM = 1, RRM_MODE_SI13 = 5, RRM_MODE_CCCH = 6, RRM_MODE_PBCCH = 7 };

// ---------------------------------------------------------------- selection

const t_OperationDescriptor* rr02_01StartCellSelection();
void rr02_15DelDataAndSendPowerReq();
void rr02_16StartMeasCampaign();
void rr02_04SearchCell();
void rr02_13SearchNextCell();
void rr02_12SearchEmCell();
bool rr02_14SelectedPlmnCellFound();
void rr02_19Sel_CheckBaAndSearchCell();
const t_OperationDescriptor* rr02_05SearchNextPlmnCell();
void rr02_06SearchNextPlmnCellInReselection();
// Blocks of a cell of another PLMN during a PLMN search in a reselection
// (true: the home PLMN was found there), and that cell done with.
bool rrm09_FalseNearBlockInReselection(u8 vp_Type);
void rrm09_FalseNearDone(T_radio_freq_no vp_Arfcn);
void rr02_11RejectPlmnSearch(u8 vp_Kind);
const t_OperationDescriptor* rr02_18Sel_IdleMode(u8 vp_Mode);
const t_OperationDescriptor* rr02_17Gap_IdleMode();
void rr02_20ProcessIdleMode(u8 vp_Mode);
const t_OperationDescriptor* rrm04_20EnterNextState();

u8 rrm58_1130Searched();
bool rrm58_12AcceptableCellFound(bool vp_PlmnOnly);
bool rrm58_15BaCellLeft();
bool rrm58_19CellLeft(u8 vp_Mode);
bool rrm51_46GetBaOrMaxRxLvlCell();
bool rrm58_16CellAccepted();
u8 rrm58_32ThisIsBestEmCell();
bool rrm58_27OneCellNewPlmnFound();
bool rrm58_28PlmnSearchCellLeft();
bool rrm58_40PlmnSearchCellInProgress();
// Whether the new SI2 added an unexamined BA carrier (strict with kind 1).
bool rrm57_05NewBaListEntry(u8 vp_Kind);

// ---------------------------------------------------------------- reselection decision

// Sets the cause (0 or 1) when a change is needed.
bool rrm58_18CellChangeNeeded(u8* pp_Cause);
void rrm58_25InitCellRes(u8 vp_Reason);
u8 rrm58_29ReselectCellLeft();
bool rrm58_23CellSynchronised(u8 vp_Mode);
bool rrm58_17CellChangeAccepted();
bool rrm58_09CrAcceptableCell(T_cell_info* pp_Cell);
bool rrm58_31SixStrongestSearched();
void rrm58_14AllowCampedCell();
void rrm58_44UpdateLaChangeCounter();

// ---------------------------------------------------------------- idle and reselection

const t_OperationDescriptor* rr02_03InitCellRes(u8 vp_Reason);
const t_OperationDescriptor* rr02_02ContinueCellRes();
void rr09_06StartReSelection();
const t_OperationDescriptor* rrm09_07EnterNextState();
const t_OperationDescriptor* rr02_08ExitEmergencyPacketOrGsmIdle();
const t_OperationDescriptor* rr02_09ContinueReestablishment();
void rr02_10SmscbToListen();
const t_OperationDescriptor* rrm51_27SysInfo3InMphCcchInd();
void rrm15_20SendIdl51Req();
const t_OperationDescriptor* rrm15_21EnterNextState();
const t_OperationDescriptor* rrm81_24SelectCellAndStartSiOrPsiAcq();
const t_OperationDescriptor* rrm41_06StartSelection();
void rrm81_19StopCellReselection();
bool rrm80_05GprsSupportedIncell(const T_cell_info* pp_Cell);

// ---------------------------------------------------------------- PLMN lists

u8 rrm57_06PlmnFound(u8 vp_PlmnType);
u8 rrm64_02SearchPlmnInPlmnList(u8 vp_Index, const u8* pp_Plmn);
u8 rrm64_02SearchPlmnInVisiblePlmnList(u8 vp_Index, const u8* pp_Plmn);
s16 rrm64_05GetIntroducedHysteresis();
void rrm64_07AccessNetworkForPaging();
// Ends a list search with its answer (0 CNF, 1 REJ), or a home search.
void rrm13_EndPlmnSearch(bool vp_Reject);

// ---------------------------------------------------------------- supervisor indications

void rrm55_01CreFieldStrengthInd(u8 vp_Kind);
void rrm55_03sendFieldBarInfoToMMI(u8 vp_Kind);
void rrm55_06SendNMOChangeIndToMMI();
void rrm55_02HandleBatteryInfoInd();
void rrm65_01StoreNetMeasureInfReq();
u8 rrm65_04CreBcchChannelListPar(const T_radio_freq_no* pp_Ba, u8* pp_Out);
void rrm65_05CreNetMeasureInfCnf(u8 vp_Kind, const T_neighbor_cell_data* pp_Ba);
void rrm65_06CreMeasReport(const T_neighbor_cell_data* pp_Ba, u8 vp_RxLevSub, u8 vp_RxLevFull, u8 vp_RxQualSub,
                           u8 vp_RxQualFull);
void rrm65_07CreTimingAdvanceCnf();
// Field strength when the bars changed.
void rrm55_FieldStrengthIfChanged();

// ---------------------------------------------------------------- handlers

// RR_ACT_CNF and RR_ACT_IND, built and sent.
void rrm_SendActCnf();
void rrm_SendActInd();

// The received message of a handler (null for a timer).
T_FsmMsg* rrm_Take(t_RtkObject* pp_Object);
bool rrm_CampedInStatus145();
const t_OperationDescriptor* rrm_CampedState();

RRM_HANDLER(rr20_01Null_RR_ACT_REQ);
RRM_HANDLER(rr04_03Sel_MPH_CCCH_IND);
RRM_HANDLER(rr04_04Sel_RR_ACT_REQ);
RRM_HANDLER(rr04_05Sel_RR_GET_PLMN_REQ);
RRM_HANDLER(rr04_06Sel_RR_GET_HPLMN_REQ);
RRM_HANDLER(rr04_07Sel_RR_ESTABLISH_REQ);
RRM_HANDLER(rr04_08Sel_T_RRM_POWER_REQ);
RRM_HANDLER(rr04_10Sel_T3122_EXPIRED);
RRM_HANDLER(rr04_11Sel_T_RRM_TIME_TO_READ_BCCH);

RRM_HANDLER(rr15_01Idl_MPH_CCCH_IND);
RRM_HANDLER(rr15_02Idl_MPH_IDLE_MEASURE_IND);
RRM_HANDLER(rr15_03Idl_RR_ESTABLISH_REQ);
RRM_HANDLER(rr15_04Idl_RR_GET_PLMN_REQ);
RRM_HANDLER(rr15_05Idl_RR_GET_HPLMN_REQ);
RRM_HANDLER(rr15_06Idl_RR_ACT_REQ);
RRM_HANDLER(rr15_10Idl_CAPI_RMI_NET_MEASURE_INF_REQ);
RRM_HANDLER(rr15_23Idl_T3178_EXPIRED);

RRM_HANDLER(rr10_01Emi_MPH_IDLE_MEASURE_IND);
RRM_HANDLER(rr10_02Emi_MPH_CCCH_IND);
RRM_HANDLER(rr10_03Emi_RR_ACT_REQ);
RRM_HANDLER(rr10_04Emi_RR_ESTABLISH_REQ);
RRM_HANDLER(rr10_05Emi_RR_GET_PLMN_REQ);
RRM_HANDLER(rr10_06Emi_T_RRM_PLMN_REQ);
RRM_HANDLER(rr10_09Emi_T_RRM_POWER_REQ);

RRM_HANDLER(rr09_01Cch_MPH_CCCH_IND);
RRM_HANDLER(rr09_03Cch_T_RRM_CELL_RES);
RRM_HANDLER(rr09_04Cch_T_RRM_CR_CAMP_ALLOW);
RRM_HANDLER(rr09_05Cch_RR_ACT_REQ);
RRM_HANDLER(rr09_08Cch_RR_ABORT_REQ);

RRM_HANDLER(rr13_01Gap_MPH_CCCH_IND);
RRM_HANDLER(rr13_03Gap_MPH_IDLE_MEASURE_IND);
RRM_HANDLER(rr13_05Gap_RR_GET_PLMN_REQ);
RRM_HANDLER(rr13_06Gap_RR_GET_HPLMN_REQ);
RRM_HANDLER(rr13_07Gap_RR_ACT_REQ);
RRM_HANDLER(rr13_08Gap_RR_GET_PLMN_ABORT_REQ);
RRM_HANDLER(rr13_10Gap_T_RRM_PLMN_REQ);
RRM_HANDLER(rr13_16Gap_RR_ESTABLISH_REQ);
RRM_HANDLER(rr13_14Gap_RAM_START_MAC_PROCEDURE_IND);
RRM_HANDLER(rr13_15Gap_RLM_DW_CELL_CHANGE_IND);
RRM_HANDLER(rr13_17Gap_RLM_DW_CIRCUIT_PAGING_IND);
RRM_HANDLER(rr13_17Gap_RAM_STOP_MAC_PROCEDURE_IND);

// Syn.
RRM_HANDLER(rr21_01Syn_DL_SUSPEND_CNF);
RRM_HANDLER(rr21_02Syn_MPH_DEDICATED_CNF);
RRM_HANDLER(rr21_03Syn_DL_RESUME_CNF);
RRM_HANDLER(rr21_04Syn_MDL_ERROR_IND);

// Common rows.
RRM_HANDLER(rr01_02All_RR_TDA_KBD_IND);
RRM_HANDLER(rr01_03All_RR_NEW_LA_PARAM_REQ);
RRM_HANDLER(rr01_04All_RR_DEACT_REQ);
RRM_HANDLER(rr01_06All_CAPI_BAT_INFO_IND);
RRM_HANDLER(rr01_08All_MPH_SYNC_ERROR_IND);
RRM_HANDLER(rr01_09All_MPH_ERROR_IND);
RRM_HANDLER(rr01_10All_MPH_BSIC_IND);
RRM_HANDLER(rr01_11All_T_RRM_DECODE_FULL_BCCH);
RRM_HANDLER(rr01_13All_MPH_POWER_IND);
RRM_HANDLER(rr01_15All_T3122_EXPIRED);
RRM_HANDLER(rr01_16All_T3142_EXPIRED);
RRM_HANDLER(rr01_19All_PH_PACK_ERROR_IND);
RRM_HANDLER(rr01_20All_RAM_MAC_IS_READY_IND);
RRM_HANDLER(rr01_21All_T_NON_DRX_EXPIRED);
RRM_HANDLER(rr01_18All_RR_NEW_GPRS_PARAM_REQ);
RRM_HANDLER(rr01_22All_RR_ATTACH_BEGIN_REQ);
RRM_HANDLER(rr01_23All_RR_ATTACH_END_REQ);
RRM_HANDLER(rr01_24All_RR_ACT_RSP);
RRM_HANDLER(rr01_25All_T3134_EXPIRED);
RRM_HANDLER(rr01_26All_RAM_SEND_CTRL_BLOCK_REJ);
RRM_HANDLER(rr01_28All_T_PSI_1_13_EXPIRED);
RRM_HANDLER(rr01_29All_PH_PACK_PAGE_MODE_IND);
RRM_HANDLER(rr01_31All_RLM_DW_UPDATE_PERSISTENCE_LEVEL_IND);
RRM_HANDLER(rr01_34All_T_RRM_WAITING_FOR_SI13);
RRM_HANDLER(rr01_35All_PH_PAGE_MODE_IND);
RRM_HANDLER(rr01_51All_CAPI_RMI_TIMING_ADVANCE_REQ);
