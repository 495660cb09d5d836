// Layer-1 service primitives of the packet part that RR exchanges with the
// layer-1 task: operation types and bodies (native fields at natural
// alignment, records padded to 4 bytes). RR keeps them
// here until the layer-1 task's module publishes them; the circuit-switched
// ones are the layer-1 task's own (l1aprim.h).
#pragma once

#include "l1aprim.h"

// Gives RR and the layer-1 task one memory layout for the packet requests, confirmations and
// indications they exchange. Small parameter groups are embedded in the larger bodies, so the two
// idle requests share the same paging, power control and measurement groups. A receiver checks the
// message length against the size of the body and then reads the body through its struct, as
// rrm81_02StoreI51Measure does with the measurement indication. Padding is spelled out as fields,
// and the size assertions at the end stop the build when a changed field or array bound would
// shift the layout.
enum : t_OperationType {
  PH_PACK_ERROR_IND = 0x3C,
  PH_PACK_EXT_MEAS_REQ = 0x3D,
  PH_PACK_EXT_MEAS_CNF = 0x3E,
  PH_PACK_IDLE_51_REQ = 0x3F,
  PH_PACK_IDLE_52_REQ = 0x41,
  PH_PACK_INT_MEAS_REQ = 0x43,
  PH_PACK_MEAS_IND = 0x45,
  PH_PACK_NC12_MEAS_REQ = 0x46,
  PH_PACK_NC12_MEAS_IND = 0x48,
  PH_PACK_PAGE_MODE_IND = 0x49,
  PH_PACK_PBCCH_IND = 0x4A,
  PH_PACK_PSI_DECODE_REQ = 0x4B,
  PH_PACK_READ_NEAR_BCCH_REQ = 0x4D,
  PH_PACK_REESTAB_REQ = 0x4F,
  PH_PACK_REESTAB_CNF = 0x50,
  PH_PACK_SCH_REQ = 0x51,
  PH_PACK_SI_DECODE_REQ = 0x53,
};

typedef struct t_l1a_CcchDesc {
  u8 BsAgBlkRes, CchCnfGrp, BsPaMfrms;
  u8 v_Pad;
} t_l1a_CcchDesc;
typedef struct t_l1a_NormalPagingParam {
  u8 NoMulti51Pch, IdxBlocPch;
  u8 v_Pad[2];
} t_l1a_NormalPagingParam;
enum : u8 { L1_PAGING_WORDS = 64 };
typedef struct t_l1a_SplitPagingParam {
  u16 PagingBitMap[L1_PAGING_WORDS];
  u16 Split_PG_Cycle;
  u8 v_Pad[2];
} t_l1a_SplitPagingParam;
typedef struct t_l1a_GlobalPowerControlParam {
  u8 Alpha, T_AVG_W, T_AVG_T, Pb, PC_MeasChan, N_AVG_I;
  u8 v_Pad[2];
} t_l1a_GlobalPowerControlParam;
typedef struct t_l1a_SI_Decoding {
  u16 SI_ToDecode;
  u8 SI_DecodingMode;
  u8 v_Pad;
} t_l1a_SI_Decoding;
typedef struct t_l1a_NC_MeasParam {
  u8 NC_Mode, NC_ReportingPeriod_I, NC_ReportingPeriod_T;
  u8 v_Pad;
} t_l1a_NC_MeasParam;
typedef struct t_l1a_PCCCH_Org {
  u8 BS_PBCCH_BLKS, BS_PAG_BLKS_RES, BS_PRACH_BLKS;
  u8 v_Pad;
} t_l1a_PCCCH_Org;
typedef struct t_l1a_PSI_Param {
  u8 PSI1_RepeatPeriod, PSI_Count_HR, PSI_Count_LR;
  u8 v_Pad;
} t_l1a_PSI_Param;
typedef struct t_l1a_PSI_Decoding {
  u8 PSI_DecodingMode, PSI_ToDecode;
  u16 PSI_HR_BitMap;
  u16 PSI_LR_BitMap[4];
} t_l1a_PSI_Decoding;
// Four octets and the frequency array. The 140 octets asserted for t_l1a_Ph_PackIntMeasReq leave
// 140 - 4 - 4 = 132 for this record, so the layout holds only with PH_MA_MAX equal to 64.
typedef struct t_l1a_FreqAlloc {
  u8 Maio, Hsn, FreqBand, NbFreq;
  u16 MA[PH_MA_MAX];
} t_l1a_FreqAlloc;

typedef struct t_l1a_Ph_PackIdle51Req {
  u16 Arfcn;
  u8 PagingAction;
  t_l1a_CcchDesc CCCH_Desc;
  t_l1a_NormalPagingParam NormalPagingParam;
  // The fields before this one end at octet 10 (2 + 1 + 4 + 4 octets), and the paging bitmap of
  // u16 words must start on an even offset, here 12.
  u8 v_Pad11;
  t_l1a_SplitPagingParam SplitPagingParam;
  t_l1a_GlobalPowerControlParam GlobalPowerControlParam;
  t_l1a_SI_Decoding SI_Decoding;
  t_l1a_NC_MeasParam NC_MeasParam;
} t_l1a_Ph_PackIdle51Req;
typedef struct t_l1a_Ph_PackIdle52Req {
  u16 Arfcn;
  u8 PagingAction;
  // Takes the octet that would otherwise be padding: with it the groups that follow start at 4, 8
  // and 12, and the split paging group at 16.
  u8 Start_PSI1;
  t_l1a_CcchDesc CCCH_Desc;
  t_l1a_NormalPagingParam NormalPagingParam;
  t_l1a_PCCCH_Org PCCCH_Org;
  t_l1a_SplitPagingParam SplitPagingParam;
  t_l1a_PSI_Param PSI_Param;
  t_l1a_PSI_Decoding PSI_Decoding;
  u8 TimeSlot_PBCCH, Tsc_PBCCH, TimeSlot_PCCCH, Tsc_PCCCH;
  t_l1a_FreqAlloc FreqAlloc_PBCCH;
  t_l1a_FreqAlloc FreqAlloc_PCCCH;
  t_l1a_GlobalPowerControlParam GlobalPowerControlParam;
  t_l1a_NC_MeasParam NC_MeasParam;
} t_l1a_Ph_PackIdle52Req;
typedef struct t_l1a_Ph_PackPsiDecodeReq {
  t_l1a_PSI_Decoding PSI_Decoding;
} t_l1a_Ph_PackPsiDecodeReq;
typedef struct t_l1a_Ph_PackSiDecodeReq {
  t_l1a_SI_Decoding SI_Decoding;
} t_l1a_Ph_PackSiDecodeReq;
typedef struct t_l1a_Ph_PackReadNearBcchReq {
  u16 Arfcn;
  u16 SI_ToDecode;
} t_l1a_Ph_PackReadNearBcchReq;
typedef struct t_l1a_Ph_PackSchReq {
  u16 ArfcnList_SCH[6];
  u8 NbMeas_SCH;
  u8 v_Pad[3];
} t_l1a_Ph_PackSchReq;
typedef struct t_l1a_Ph_PackExtMeasReq {
  u16 IntArfcn_EM;
  u8 NbMeas_EM;
  u8 v_Pad;
  u16 ArfcnList_EM[32];
} t_l1a_Ph_PackExtMeasReq;
typedef struct t_l1a_Ph_PackIntMeasReq {
  u8 IntMode, N_AVG_I;
  u8 IntChanId, TimeslotAllocation;
  t_l1a_FreqAlloc FreqAlloc;
  u8 v_Pad[4];
} t_l1a_Ph_PackIntMeasReq;
typedef struct t_l1a_Ph_PackNc12MeasReq {
  t_l1a_NC_MeasParam NC_MeasParam;
} t_l1a_Ph_PackNc12MeasReq;
typedef struct t_l1a_Ph_PackPbcchInd {
  u8 Data[23];
  u8 Bfi, RateGroup, RateGroupIndex;
  // Lands on offset 26 (23 data octets and three single ones), already even, so no padding is
  // needed before it.
  u16 Arfcn;
} t_l1a_Ph_PackPbcchInd;

typedef struct t_l1a_Ph_PackMeasInd {
  Measure_t Serving;
  Measure_t Meas[PH_BA_MAX];
  // Number of entries of Meas that are filled. It lies behind the full array, so a shortened
  // message loses it.
  u8 NbMeas;
  u8 TimeReference;
  u8 v_Pad[2];
} t_l1a_Ph_PackMeasInd;
// Leaves 136 octets for the serving entry and the PH_BA_MAX neighbour entries together.
static_assert(sizeof(t_l1a_Ph_PackMeasInd) == 140);
static_assert(sizeof(t_l1a_Ph_PackIdle51Req) == 160 && sizeof(t_l1a_Ph_PackIdle52Req) == 444);
static_assert(sizeof(t_l1a_Ph_PackIntMeasReq) == 140 && sizeof(t_l1a_Ph_PackExtMeasReq) == 68);
static_assert(sizeof(t_l1a_Ph_PackSchReq) == 16 && sizeof(t_l1a_PSI_Decoding) == 12);
static_assert(sizeof(t_l1a_Ph_PackPbcchInd) == 28);
