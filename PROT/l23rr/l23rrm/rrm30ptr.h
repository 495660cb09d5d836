// Packet access and paging on the CCCH, packet transfer, NC and extended
// measurements and the packet cell change order: what these files offer
// the rest of RR.
#pragma once

#include "rrm40gprs.h"

// ---------------------------------------------------------------- packet access on CCCH (rrm42tbf)

// Channel-request causes of a packet access, and the wait for a second
// assignment part.
enum : u8 { RRM_EST_SINGLE_BLOCK = 0x70, RRM_EST_ONE_PHASE = 0x78, RRM_EST_WAIT_2ND_DL_PART = 0x7F };

// What an IMMEDIATE ASSIGNMENT says about a TBF.
typedef struct st_tbf_data_from_ia {
  u8 messageIsForDlAndNot2ndPart, messageIsForUlAndNot2ndPart, messageIsFirstPart, messageIsSecondPart;
  u8 requestReference[3];
  u8 tlli[4];
} t_tbf_data_from_ia;

// An IMMEDIATE ASSIGNMENT (57, 58, 63) and a paging request in I51: the
// next state, or null to stay.
const t_OperationDescriptor* rrm42_01HandleIaInI51(u8 vp_Type);
const t_OperationDescriptor* rrm42_02HandlePagingInI51(u8 vp_Type);
// The access on CCCH for a TBF (0x70 single block, else 0x78): Wae.
const t_OperationDescriptor* rrm42_04AccessCcchForTbf(u8 vp_Cause);
// After MAC's abort in transfer: the circuit access resumed (Wae), or
// packet idle again.
const t_OperationDescriptor* rrm42_07AccessNetworkAfterMacAbort();
// The TBF fields of a 23-octet IMMEDIATE ASSIGNMENT block (L2 pseudo
// length first).
void rrm42_08DecodeTbfRelatedDataFromIa(const u8* pp_Msg, t_tbf_data_from_ia* pp_Data);
bool rrm42_09ComparePtmsi(const u8* pp_Identity);
void rrm42_14InitTbfRelatedDataToDefault(t_tbf_data_from_ia* pp_Data);
bool rrm42_16CompareTlli(const u8* pp_Tlli);
// The IMMEDIATE ASSIGNMENT in hand answers one of our channel requests
// (kept as the assignment then).
bool rrm42_17IAForUlTbfIsForUs();
// The paging in hand is for a circuit connection; it matched our P-TMSI.
bool rrm42_05OurPagingIsForCircuit();
bool rrm42_06OurPagingContainsPtmsi();
// The access is for an uplink TBF (0x70, 0x78); it waits for the second
// part of a downlink assignment (0x7F).
bool rrm42_12AccessIsForUlTbf();
bool rrm42_15WaitingFor2ndIaPartForDlTbf();
// A TBF assignment in hand during the access (Wae): the next state, or
// null to stay.
const t_OperationDescriptor* rrm42_WaeTbfAssignment();

// ---------------------------------------------------------------- packet transfer (rrm30ptr)

// A chosen reselection target (reasons 1, 11) is read as a near cell when
// synchronised; otherwise vp_Gd is reported.
void rrm30_ReadTargetCell(u32 vp_Gd);

// ---------------------------------------------------------------- NC and extended measurements (rrm83meas)

enum : u8 { RRM_NC_LIST = 32, RRM_MEAS_BA = 64, RRM_PMO_INST = 8, RRM_PMO_OCTETS = 44 };
// NC orders; extended modes.
enum : u8 { RRM_NC0 = 0, RRM_NC1 = 1, RRM_NC2 = 2, RRM_NC_RESET = 3, RRM_EM0 = 0, RRM_EM1 = 1, RRM_EM_RESET = 3 };

// An order's NC frequency list (PMO or PCCO).
typedef struct st_rrm_NcFreqList {
  u8 NoOfRemovedFreq, NoOfFreq;
  u8 RemovedFreqIndex[RRM_NC_LIST];
  u16 Freq[RRM_NC_LIST];
  u8 Bsic[RRM_NC_LIST];
  u8 CellSelectionParamFlag[RRM_NC_LIST];
  t_CellSelMeasOrdType s_rrm_CellSelectionParam[RRM_NC_LIST];
} t_rrm_NcFreqList;
// The NC part of the stored measurement order (its extended part is
// s_rrm_PackMeasOrder).
typedef struct st_rrm_PmoNc {
  u8 PageMode, PmoIndex, PmoCount, NcMeasFlag, NcFreqListFlag, ExtMeasFlag;
  t_rrm_NcParamStruct s_rrm_NcParamStruct;
  t_rrm_NcFreqList s_rrm_NcFreqList;
} t_rrm_PmoNc;
typedef struct st_GprsPmoBits {
  u8 PmoInst[RRM_PMO_INST][RRM_PMO_OCTETS];
  u8 PmoCount, PmoNumRcv, PmoBitMap;
} t_GprsPmoBits;
typedef struct st_rrm_BaListForMeas {
  u16 Arfcn[RRM_MEAS_BA];
  u8 ValidFreq[RRM_MEAS_BA];
} t_rrm_BaListForMeas;

extern t_rrm_PmoNc s_rrm_PmoNc;
extern t_GprsPmoBits s_rrm_PmoInstanceBits;
extern t_rrm_BaListForMeas s_rrm_BaListForMeas;
extern T_radio_freq_no a_rrm_UnfilteredExtFreqList[RRM_EXT_FREQS];
extern u8 v_rrm_UnfilteredBaLength, v_rrm_ExtMode, v_rrm_FirstInsForNc, v_rrm_FirstInsForExt;
extern u16 v_rrm_NextCellArfcnForPmo;
extern const u8 a_rrm_NcNonDrxTimer[8];

void rrm83_12InitNcParamStructToDefault(t_rrm_NcParamStruct* pp_Nc);
void rrm83_21InitNcParamStructToInvalid(t_rrm_NcParamStruct* pp_Nc);
// The NC parameters in force from a source (PSI5, PMO, PCCO).
void rrm83_01UpdateNcParamStruct(t_rrm_NcParamStruct* pp_Source);
void rrm83_10StartNcMeas();
void rr44_03StartNcMeas();
void rr44_04StopNcMeas();
void rrm83_03SetExtParamFromPsi5();
// A PMO block (from its message-type octet, vp_Size octets): true when
// the order is complete and stored.
bool rrm83_06DecodeStorePackMeasOrder(const u8* pp_Block, u16 vp_Size);
void rrm83_07SetBaList(u8 vp_Kind);
bool rrm83_25CellInNcFreqList(T_radio_freq_no vp_Arfcn);
u8 rrm83_18SetIndexOfListToInvalid(const T_radio_freq_no* pp_List, u8 vp_Max);
u8 rrm83_31ReturnUnfilteredListIndex(T_radio_freq_no vp_Arfcn, u8 vp_List);
bool rrm83_17NCCPermitted(u8 vp_Index);
u8 rrm83_27GetNcNonDrxValue();
// The extended cycle: the confirmation in hand kept and its six strongest
// chosen; a BSIC result (kind 0 BSIC, 2 failure) stored.
void rrm83_16FindSixStrongestCells();
bool rrm83_28BsicIndForExtMeas(u8 vp_Kind);
void rrm83_13FormulateExtReport();
void rrm83_14InitIntfField();
void rrm83_02SendExtMeas();
// The NC report from the PH_PACK_NC12_MEAS_IND in hand; false, with the
// report untouched, for an indication shorter than its record (level 2
// 0x0C530501) or without an NC order in force.
bool rrm83_05CrePackNCMeasReport();
// T3178 started for the extended period in force, remembering when it ends.
void rrm83_StartT3178();
// What rrm80 offers these files.
bool rrm80_04MacStatus();
void rrm80_16ChangeParamsToGprs();
void rrm83_11InitExtStruct(const t_Em1StructType& rp_Em1);
// Camping on a new cell: the sources of NC and extended measurements there.
void rrm83_04SetMeasModeForNewCell();
void rrm83_15StoreSyncResults(u8 vp_Kind);
// T3178 ran out outside packet idle.
void rrm83_StopExtMeasMode1();
// Extended measurements at the start of a transfer (0 with T3178 stopped),
// and back in idle.
void rr44_06StopExtMeas(u8 vp_Kind);
void rr44_05StartExtMeas();

// ---------------------------------------------------------------- cell change order (rrm84pcco)

typedef struct st_rrm_PackCellChOrder {
  u8 PageMode, ImmRel;
  u16 ArfcnTargetCell;
  u8 BsicTargetCell, NcParamStFlag, NcFreqFlag;
  t_rrm_NcParamStruct s_rrm_NcParamStruct;
  t_rrm_NcFreqList s_rrm_NcFreqList;
} t_rrm_PackCellChOrder;
extern t_rrm_PackCellChOrder s_rrm_PackCellChOrder;
extern u8 v_rrm_OldCellPsiStored;

// Appends a decoded NC frequency list (of a PCCO or PMO instance).
void rrm84_12InitGprsParams(t_rrm_NcFreqList* pp_Dest, const t_NcFreqListType* pp_Src);
void rrm84_14ModifyBaListDueToPcco();
void rrm84_15InitGprsParamRecdinPcco();
void rrm83_24InitGprsParamRecdinPmo();
// The measurement list: an order's removals and frequencies applied after
// vp_After entries (earlier twins of an added carrier made invalid, the
// rest cleared); the idle BA list made of its valid entries.
void rrm83_AppendOrderList(const t_rrm_NcFreqList& rp_List, u8 vp_After);
void rrm83_IdleBaFromMeasList();

// ---------------------------------------------------------------- rows of Ptr and PtrTestMode

#define RRM_PTR_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* pp_Object)
RRM_PTR_HANDLER(rr30_01Ptr_RR_ESTABLISH_REQ);
RRM_PTR_HANDLER(rr30_02Ptr_RAM_STOP_MAC_PROCEDURE_IND);
RRM_PTR_HANDLER(rr30_03Ptr_PH_PACK_MEAS_IND);
RRM_PTR_HANDLER(rr30_04Ptr_PH_PACK_PBCCH_IND);
RRM_PTR_HANDLER(rr30_05Ptr_RAM_ABORT_MAC_PROCEDURE_CNF);
RRM_PTR_HANDLER(rr30_06Ptr_RAM_SEND_CTRL_BLOCK_CNF);
RRM_PTR_HANDLER(rr30_07Ptr_RAM_TBF_ESTABLISHED_IND);
RRM_PTR_HANDLER(rr30_08Ptr_RLM_DW_CELL_CHANGE_IND);
RRM_PTR_HANDLER(rr30_09Ptr_RLM_DW_CIRCUIT_PAGING_IND);
RRM_PTR_HANDLER(rr30_10Ptr_RR_ACT_REQ);
RRM_PTR_HANDLER(rr30_11Ptr_RLM_DW_MAX_BAD_FRAME_IND);
RRM_PTR_HANDLER(rr30_12Ptr_T3174_EXPIRED);
RRM_PTR_HANDLER(rr30_13Ptr_T3176_EXPIRED);
RRM_PTR_HANDLER(rr30_14Ptr_RLM_DW_FORWARD_PSI_IND);
RRM_PTR_HANDLER(rr30_15Ptr_MPH_CCCH_IND);
RRM_PTR_HANDLER(rr30_16Ptr_RR_DEACT_REQ);
RRM_PTR_HANDLER(rr30_17Ptr_RLM_DW_OLD_TLLI_INVALID_IND);
RRM_PTR_HANDLER(rr30_18Ptr_RAM_L1_CHANGE_STATE_IND);
RRM_PTR_HANDLER(rr30_19Ptr_RAM_START_MAC_PROCEDURE_IND);
RRM_PTR_HANDLER(rr30_21Ptr_T_WAIT_2ND_DL_TBF_IA_EXPIRED);
RRM_PTR_HANDLER(rr30_22Ptr_RR_ABORT_REQ);
RRM_PTR_HANDLER(rr30_35RestartTimer);

// ---------------------------------------------------------------- cell change order, the rest (rrm84pcco)

void rrm84_10DecodeStorePcco();
// 0 when the target can be used, 1 otherwise.
u8 rrm84_06FreqNotHandled(T_radio_freq_no vp_Freq);
void rrm84_07StoreOldCellInfo();
const t_OperationDescriptor* rrm84_01CampOnNewCell();
const t_OperationDescriptor* rrm84_04MacFailureDuringCellChange();
const t_OperationDescriptor* rrm84_11FindOldState();
void rrm84_08SetCause(u8 vp_Cause);
void rrm84_09SetParamForFailureReport();
void rrm84_05SendCellChangeFailureReport();
const t_OperationDescriptor* rr41_04ContinueCRAfterMacAbortCnf();
const t_OperationDescriptor* rr41_07InitAbnormalReselection();
RRM_PTR_HANDLER(rr41_03All_T_RRM_ABNORMAL_RESEL);
