// The access and dedicated states: random access (Wae), layer-2
// establishment (Wl0, Wl3), the established connection (Es0, Es3),
// assignment and handover (Ass, Asf, Asy, Aht, Hof) and the release states
// (Nro, Nrt, Lro, Lrt). Their handlers, in the files rrm22wae, rrm23wl0,
// rrm11es0, rrm05ass and rrm16rel, and what those files share.
#pragma once

#include "rrm02camp.h"
#include "rrm40gprs.h"

// ---------------------------------------------------------------- shared

// Destination words of LAPDm's instances.
enum : u8 { RRM_SAPI_0 = 0, RRM_SAPI_3 = 3, RRM_RELEASE_NORMAL = 0, RRM_RELEASE_LOCAL = 1 };
// Release reasons to MM.
enum : u8 {
  RRM_REL_NORMAL = 0, RRM_REL_BARRED = 2, RRM_REL_NEW_PLMN = 3, RRM_REL_LINK_LOST = 4, RRM_REL_REJECTED = 5,
  RRM_REL_NO_ANSWER = 6, RRM_REL_NOT_ALLOWED = 10, RRM_REL_PDCH = 11,
};
// RR STATUS causes.
enum : u8 { RRM_STATUS_NOT_IMPLEMENTED = 97, RRM_STATUS_WRONG_STATE = 98, RRM_CAUSE_PROTOCOL_ERROR = 111 };

// Stops T3146 and T3126.
void rrm22_22StopAccess();
// RR_RELEASE_IND on SAPI 0 with the reason and the kept MM message
// released, unless a paging is answered.
void rrm22_ReleaseAccess(u8 vp_Reason);
// The serving cell's SI1 to SI4 read during an access or layer-2
// establishment (a TBF access too in Wae); the next state, or null to stay.
const t_OperationDescriptor* rrm22_ServingSysinfo(const u8* pp_Block);
// RR_ACT_REQ in Wae and, with a pending SAPI 0 link, in Wl0.
const t_OperationDescriptor* rrm22_ActReq(bool vp_Wl0);

// SAPI 0 establishment with MM's kept message, reshaped in place (or the
// kept reshaped message again after a contention failure).
void rrm53_01CreDlEstablishReq(u8 vp_Sapi);
// The stored SAPI 3 request to LAPDm SAPI 3.
void rrm53_07CreStoredDlDataReq();
bool rrm53_11EstIndForSapi3();
bool rrm53_13RelIndForSapi0();
bool rrm53_14RelIndForSapi3();
bool rrm53_17ContentionError();
bool rrm53_08DataLinkRelNecessary();

// The received DL_DATA_IND to MM as RR_DATA_IND, with priority.
void rrm54_ForwardToMm();
// A measurement period on a dedicated channel (Es0, Es3, Wl3).
void rrm11_DediMeasure();
// The handover's new cell becomes the camped cell.
void rrm59_09SetCellChanged();
// The band of the channel in use.
void rrm05_BandInUse();
// The dedicated BA list becomes the idle one.
void rrm18_03CopyDedicatedBaListInIdleBaList();
// The RE bit and, for check type 1, C1 and the LAI of the cell of the
// SI1 to SI4 in hand; a possible cell becomes the camped cell.
bool rrm57_07ReestPossible(u8 vp_CheckType);

extern u8 v_rrm_StopMacReceivedInEs0;
// Engineering values of the last measurement period.
extern u8 v_rrm_ftm_RXQUAL, v_rrm_ftm_DEDI_RXLEV;
extern u16 v_rrm_ftm_OldBcchArfcn;
// The GPRS resumption of the CHANNEL RELEASE in hand.
void rrm80_21GetGprsResumptionStatus();

// ---------------------------------------------------------------- handlers

RRM_HANDLER(rr22_01Wae_MPH_ALOHA_IND);
RRM_HANDLER(rr22_02Wae_T3126_EXPIRED);
RRM_HANDLER(rr22_03Wae_MPH_CCCH_IND);
RRM_HANDLER(rr22_04Wae_MPH_IDLE_MEASURE_IND);
RRM_HANDLER(rr22_05Wae_RR_ABORT_REQ);
RRM_HANDLER(rr22_06Wae_RR_ACT_REQ);
RRM_HANDLER(rr22_08Wae_RR_GET_PLMN_REQ);
RRM_HANDLER(rr22_11Wae_RR_DATA_REQ);
RRM_HANDLER(rr22_12Wae_PH_PACK_MEAS_IND);
RRM_HANDLER(rr22_13Wae_T3146_EXPIRED);
RRM_HANDLER(rr22_14Wae_T_WAIT_2ND_DL_TBF_IA_EXPIRED);
RRM_HANDLER(rr22_15Wae_PH_PACK_PBCCH_IND);
RRM_HANDLER(rr22_16Wae_RLM_DW_FORWARD_PSI_IND);
RRM_HANDLER(rr22_17Wae_RAM_STOP_MAC_PROCEDURE_IND);
RRM_HANDLER(rr22_18Wae_T3174_EXPIRED);
RRM_HANDLER(rr22_19Wae_T3176_EXPIRED);
RRM_HANDLER(rr22_20Wae_T_WAIT_2ND_UL_TBF_IA_EXPIRED);
RRM_HANDLER(rr22_21Wae_RAM_START_MAC_PROCEDURE_IND);

RRM_HANDLER(rr23_01Wl0_MPH_DEDICATED_CNF);
RRM_HANDLER(rr23_04Wl0_MPH_DEDI_MEASURE_IND);
RRM_HANDLER(rr23_02Wl0_DL_ESTABLISH_CNF);
RRM_HANDLER(rr23_03Wl0_MPH_CCCH_IND);
RRM_HANDLER(rr23_05Wl0_MDL_ERROR_IND);
RRM_HANDLER(rr23_06Wl0_DL_RELEASE_IND);
RRM_HANDLER(rr23_07Wl0_RR_ACT_REQ);
RRM_HANDLER(rr24_01Wl3_DL_ESTABLISH_CNF);
RRM_HANDLER(rr24_02Wl3_DL_ESTABLISH_IND);
RRM_HANDLER(rr24_03Wl3_RR_DATA_REQ);
RRM_HANDLER(rr24_05Wl3_DL_RELEASE_IND);
RRM_HANDLER(rr24_06Wl3_MDL_ERROR_IND);
RRM_HANDLER(rr24_07Wl3_MPH_MOD_ALLOC_CNF);

RRM_HANDLER(rr11_01Es0_MPH_DEDI_MEASURE_IND);
RRM_HANDLER(rr11_02Es0_RR_DATA_REQ);
RRM_HANDLER(rr11_03Es0_DL_DATA_IND);
RRM_HANDLER(rr11_04Es0_MDL_ERROR_IND);
RRM_HANDLER(rr11_05Es0_DL_RELEASE_IND);
RRM_HANDLER(rr11_06Es0_RR_ABORT_REQ);
RRM_HANDLER(rr11_07Es0_RR_ESTABLISH_REQ);
RRM_HANDLER(rr11_08Es0_DL_ESTABLISH_IND);
RRM_HANDLER(rr11_09Es0_MPH_TEST_MODE_CNF);
RRM_HANDLER(rr11_10Es0_MPH_MOD_ALLOC_CNF);
RRM_HANDLER(rr11_11Es0_CAPI_RMI_NET_MEASURE_INF_REQ);
RRM_HANDLER(rr11_12Es0_RAM_STOP_MAC_PROCEDURE_IND);
RRM_HANDLER(rr12_01Es3_RR_DATA_REQ);
RRM_HANDLER(rr12_02Es3_DL_DATA_IND);
RRM_HANDLER(rr12_03Es3_MDL_ERROR_IND);
RRM_HANDLER(rr12_04Es3_DL_RELEASE_IND);
RRM_HANDLER(rr12_06Es3_MPH_MOD_ALLOC_CNF);

RRM_HANDLER(rr05_01Ass_DL_SUSPEND_CNF);
RRM_HANDLER(rr05_02Ass_MPH_DEDICATED_CNF);
RRM_HANDLER(rr05_03Ass_DL_RESUME_CNF);
RRM_HANDLER(rr05_04Ass_DL_DATA_IND);
RRM_HANDLER(rr05_05Ass_MDL_ERROR_IND);
RRM_HANDLER(rr05_06Ass_DL_UNIT_DATA_IND);
RRM_HANDLER(rr05_07Ass_RAM_TBF_ESTABLISHED_IND);
RRM_HANDLER(rr05_08Ass_RAM_START_MAC_PROCEDURE_IND);
RRM_HANDLER(rr05_09Ass_DL_RELEASE_CNF);
RRM_HANDLER(rr05_10Ass_RAM_STOP_MAC_PROCEDURE_IND);
RRM_HANDLER(rr05_11Ass_RAM_ABORT_MAC_PROCEDURE_CNF);
RRM_HANDLER(rr06_01Asf_DL_RECONNECT_CNF);
RRM_HANDLER(rr06_02Asf_DL_DATA_IND);
RRM_HANDLER(rr06_03Asf_MDL_ERROR_IND);
RRM_HANDLER(rr06_04Asf_DL_SUSPEND_CNF);
RRM_HANDLER(rr06_05Asf_MPH_REESTAB_CNF);
RRM_HANDLER(rr06_06Asf_RAM_ABORT_MAC_PROCEDURE_CNF);
RRM_HANDLER(rr07_01Asy_DL_SUSPEND_CNF);
RRM_HANDLER(rr07_02Asy_MPH_DEDICATED_CNF);
RRM_HANDLER(rr07_03Asy_T3124_EXPIRED);
RRM_HANDLER(rr07_04Asy_DL_DATA_IND);
RRM_HANDLER(rr07_05Asy_MDL_ERROR_IND);
RRM_HANDLER(rr07_06Asy_DL_UNIT_DATA_IND);
RRM_HANDLER(rr08_01Aht_DL_RESUME_CNF);
RRM_HANDLER(rr08_02Aht_MDL_ERROR_IND);
RRM_HANDLER(rr08_03Aht_MPH_DEDI_MEASURE_IND);
RRM_HANDLER(rr14_01Hof_DL_RECONNECT_CNF);
RRM_HANDLER(rr14_02Hof_DL_SUSPEND_CNF);
RRM_HANDLER(rr14_03Hof_MDL_ERROR_IND);
RRM_HANDLER(rr14_04Hof_MPH_REESTAB_CNF);

RRM_HANDLER(rr16_01Lro_DL_RELEASE_IND);
RRM_HANDLER(rr16_02Lro_T_RRM_EXIT_REEST);
RRM_HANDLER(rr16_03Lro_RR_ESTABLISH_REQ);
RRM_HANDLER(rr16_04Lro_MPH_CCCH_IND);
RRM_HANDLER(rr16_05Lro_T_RRM_CELL_REEST);
RRM_HANDLER(rr16_06Lro_RR_DATA_REQ);
RRM_HANDLER(rr16_07Lro_RR_ACT_REQ);
RRM_HANDLER(rr16_08Lro_DL_UNIT_DATA_IND);
RRM_HANDLER(rr16_09Lro_RR_ABORT_REQ);
RRM_HANDLER(rr17_01Lrt_DL_RELEASE_IND);
RRM_HANDLER(rr18_01Nro_DL_RELEASE_IND);
RRM_HANDLER(rr18_02Nro_T3110_EXPIRED);
RRM_HANDLER(rrm18_04Nro_DL_ESTABLISH_IND);
RRM_HANDLER(rr19_01Nrt_DL_RELEASE_IND);
