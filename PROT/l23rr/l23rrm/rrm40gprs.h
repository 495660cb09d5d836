// RR's GPRS data: the raw packet system information and its acquisition
// state, the working variables stored from it, the MAC and RLC primitives
// RR sends, the packet layer-1 requests and the GPRS idle helpers.
#pragma once

#include "rrm0int.h"
#include "l1aprim.h"
#include "rrm85csn1.h"

// ---------------------------------------------------------------- raw store and acquisition

enum : u8 { RRM_PSI_SIZE = 23, RRM_PSI2_INST = 8, RRM_PSI3BIS_INST = 16, RRM_PSI45_INST = 8 };
typedef struct st_GprsSysInfoBit {
  u8 a_Psi1[RRM_PSI_SIZE];
  u8 a_Psi2[RRM_PSI2_INST][RRM_PSI_SIZE];
  u8 a_Psi3[RRM_PSI_SIZE];
  u8 a_Psi3bis[RRM_PSI3BIS_INST][RRM_PSI_SIZE];
  u8 a_Psi4[RRM_PSI45_INST][RRM_PSI_SIZE];
  u8 a_Psi5[RRM_PSI45_INST][RRM_PSI_SIZE];
  u8 a_SiPsi13[RRM_PSI_SIZE];  // PSI13, or SI13 with its rest octets from octet 3
  u8 Psi2BitMap, Psi2ChangeMark, Psi2Count, Psi3Rcv;
  u16 Psi3bisBitMap;
  u8 Psi2NumRcv, Psi3ChangeMark, Psi3bisCount, Psi3bisNumRcv;
  u8 Psi4BitMap, Psi4ChangeMark, Psi4Count, Psi4NumRcv;
  u8 Psi5BitMap, Psi5ChangeMark, Psi5Count, Psi5NumRcv;
  u8 PSI2_RateGroup[RRM_PSI2_INST], PSI2_RateIndex[RRM_PSI2_INST];
  u8 PSI3_RateGroup, PSI3_RateIndex;
  u8 PSI3bis_RateGroup[RRM_PSI3BIS_INST], PSI3bis_RateIndex[RRM_PSI3BIS_INST];
  u8 PSI4_RateGroup[RRM_PSI45_INST], PSI4_RateIndex[RRM_PSI45_INST];
  u8 PSI5_RateGroup[RRM_PSI45_INST], PSI5_RateIndex[RRM_PSI45_INST];
} t_GprsSysInfoBit;
extern t_GprsSysInfoBit s_rrm_SysInfoBit, s_rrm_SysInfoBit_old;

// s_rrm_PsiRcvFlags (rrm0int.h) and the partial-acquisition marks.
extern T_rrm_PsiRcvFlags v_rrm_PartialAcq, v_rrm_PsiRcvFlags_old;

// v_rrm_AcqInProgress.
enum : u8 {
  RRM_ACQ_NONE = 0, RRM_ACQ_PSI = 1, RRM_ACQ_PSI_COMPLETE = 2, RRM_ACQ_SI_COMPLETE = 3, RRM_ACQ_SI_PARTIAL = 4,
  RRM_ACQ_SI2 = 5,
};
extern u8 v_rrm_AcqInProgress;
extern u8 a_rrm_LrBitMap[8], a_rrm_HrBitMap[2];
extern u8 v_rrm_PsiOnPbcch;  // 2 SI on BCCH, 3 PSIs of an acquisition, 4 the periodic PSI1/PSI13
extern u8 v_rrm_PbcchChangeMark, v_rrm_SiChangeField, v_rrm_SendMacProcedureAllowed;

// Message types of PSIs (six bits).
enum : u8 {
  RRM_PMT_PSI1 = 0x31, RRM_PMT_PSI2 = 0x32, RRM_PMT_PSI3 = 0x33, RRM_PMT_PSI3BIS = 0x34, RRM_PMT_PSI4 = 0x35,
  RRM_PMT_PSI5 = 0x36, RRM_PMT_PSI13 = 0x37,
};

void rrm40_25SetAcqFlag(u8 vp_Flag);
void rrm40_18ResetPsiRcvFlags();
void rrm40_88ResetLrHrBitMap();
void rrm40_62InitPartialAck();
bool rrm40_17PsiCompleteAcqFinished();
// Records one PSI (its text from the message-type octet) with the rate
// group and position it came with; false when it is not recorded.
bool rrm40_15SavePsi(const u8* pp_Text, u8 vp_Size, u8 vp_Group, u8 vp_RateIndex);
// The message type of a PBCCH block behind its MAC header, the header's
// length, and the type of a forwarded PSI.
u8 rrm40_56GetMessageType(const u8* pp_Block);
u8 rrm40_HeaderLength(const u8* pp_Block);
u8 rrm40_86GetMessageTypeForwardedPsi(const u8* pp_Text);
bool rrm40_20Psi1Rcv(u8 vp_Type);
u8 rrm40_21BsPccRel();
void rrm40_82UpdatePsiRcvFlags();
bool rrm40_57PbcchChMkIncMoreOne(u8 vp_New);
bool rrm40_58PbcchChMkIncOne(u8 vp_New);
void rrm40_94UpdateIndexGroup(u8 vp_Kind);
void rrm40_59PrepareforPartialAcq();
void rrm40_77PrepareforCompleteAcq();
// A block of a type being re-acquired: recorded, and the sets it completes
// stored again (bits 0x02 PSI2, 0x04 PSI3, 0x08 PSI4, 0x10 PSI5).
u8 rrm40_60ProcessPartialAcq(const u8* pp_Text, u8 vp_Size, u8 vp_Group, u8 vp_RateIndex);
void rrm40_67CpyOldPsiInfo();
// The old cell's PSIs back after a failed cell change order, stored and
// MM told.
void rrm40_68RestoreOldPsi();
extern u8 v_rrm_ReturnToOldCell;
// The old cell's PBCCH description kept by a cell change order.
extern u8 v_rrm_TscOld, v_rrm_ArfcnFlagOld, v_rrm_MAOI_Old;
extern u16 v_rrm_ARFCN_Old;
void rrm40_93UpdateLrHrBitmapWithPartialAcqInfo();
// PSI1 or PSI13 received: its supervision timers restart.
void rrm40_StartPsiTimers();
// PSI1 announced a PSI4 or PSI5 set not yet complete.
bool rrm40_Psi45Pending();
// Layer 1 reads the PSI4/PSI5 sets still missing (marked for a partial
// acquisition), or only the periodic PSIs.
void rrm40_Idle52ForMissingPsi45();
// Layer 1 can take a decoding order: not in transfer before it entered it.
bool rrm40_91CanL1HandleDecodeReq();
extern u8 v_rrm_L1aNotYetInPtr;
// The stored SI4 announces SI7 and SI8.
bool rrm40_27Si7And8Present();

// PSIs in the packet states: a PBCCH block (MAC header first) in Psa and
// while camped (I52, Gap), a PSI RLC forwarded (message octet first), and
// a BCCH block of the camped cell in I51 (RR's received PH_CCCH_IND). Each
// gives the next state, or null to stay.
const t_OperationDescriptor* rrm40_04PsaHandlePSI(const u8* pp_Block, u8 vp_Group, u8 vp_RateIndex);
const t_OperationDescriptor* rrm40_80PsaHandleForwardedPsi(const u8* pp_Text);
const t_OperationDescriptor* rrm40_03I52HandlePSI(const u8* pp_Block, u8 vp_Group, u8 vp_RateIndex);
const t_OperationDescriptor* rrm40_73HandleForwardedPsi(const u8* pp_Text);
const t_OperationDescriptor* rrm40_01I51HandleSI();
// The same in packet transfer, and the BCCH blocks there (the received
// PH_CCCH_IND).
const t_OperationDescriptor* rrm40_07PtrHandlePSI(const u8* pp_Block, u8 vp_Group, u8 vp_RateIndex);
const t_OperationDescriptor* rrm40_87PtrHandleForwardedPsi(const u8* pp_Text);
const t_OperationDescriptor* rrm40_08PtrHandleSI();
// System information of the reselection target (origin 1 I51, 2 I52,
// 3 Ptr, 4 Gap): the next state, or null to stay. A CCCH block is the
// target's while a reselection runs; in I52 every block is a neighbour's.
bool rrm40_TargetBlock();
const t_OperationDescriptor* rrm40_81ProcessNearCellInformation(u8 vp_Origin);
const t_OperationDescriptor* rrm40_02I52HandleNearSI();
// The reselection target's carrier (none without a reselection), and the
// target found again after the BA list changed: a target no longer in it
// stops the reselection.
T_radio_freq_no rrm40_TargetArfcn();
void rrm40_FindTargetAgain(T_radio_freq_no vp_Arfcn);
// MAC's abort confirmed in transfer: a released or changed PBCCH ends in a
// reselection; other causes keep the state (null).
const t_OperationDescriptor* rrm40_63AbortMacduringPtr(u8 vp_Cause);
// MAC stopped its procedure asking for system information to be read
// (action 1: all of it, through a reselection; 2: PSI2 or SI13 again while
// back in packet idle): the next state.
enum : u8 { RRM_STOP_READ_ALL_SI = 1, RRM_STOP_READ_SI = 2 };
const t_OperationDescriptor* rrm40_06PtrArelReadSysInfo(u8 vp_Action);
// Layer 1 asked again for PSI1 or SI13 (the supervision timer ran out),
// and for what is still read after its state changed in transfer.
void rrm40_83PtrTPsiToBeDecodedExpiry();
void rrm40_90ActOnL1StateChange();
// MAC is given the PSI2 and PSI3 sets re-acquired in transfer.
void rrm40_66SendChangedPsisToMac();
// SI3 changed the idle parameters during a re-read in transfer.
extern u8 v_rrm_SysInfo_3_ChangedDuringPtr;
// Bits of v_rrm_PmaxOrCellDesc, and the cell channel description's length.
enum : u8 { RRM_PMAX_CHANGED = 0x01, RRM_CELL_DESC_CHANGED = 0x02, RRM_CELL_DESC_OCTETS = 16 };
// MAC abort causes of the broadcast.
enum : u8 {
  RRM_ABORT_PBCCH_RELEASED = 9, RRM_ABORT_PBCCH_CHANGED = 11, RRM_ABORT_TARGET_PBCCH = 12, RRM_ABORT_TARGET_CELL = 13,
  RRM_ABORT_SI3_CHANGED = 18,
};
// Packet PRACH parameters RLC forwards (the text from its message octet).
void rrm40_75RLM_DW_FORWARD_PRACH_IND(const u8* pp_Text);
// Rows of Psa and Gap, and of every state.
const t_OperationDescriptor* rr29_01Psa_MPH_CCCH_IND(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr29_08Psa_RAM_START_MAC_PROCEDURE_IND(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr29_10Psa_PH_PACK_REESTAB_CNF(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr01_30All_RLM_DW_FORWARD_PRACH_IND(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr01_33All_T_RRM_PSI_1_13_TO_BE_DECODED(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr29_02Psa_PH_PACK_PBCCH_IND(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr29_05Psa_RR_ACT_REQ(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr29_06Psa_RR_ESTABLISH_REQ(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr29_07Psa_RLM_DW_FORWARD_PSI_IND(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr29_09Psa_T3178_EXPIRED(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr13_12Gap_PH_PACK_PBCCH_IND(t_RtkObject* pp_Object);
// An establishment in packet idle (Psa, I51, I52): the access on CCCH, or
// a refusal; MS mode 2 reports vp_GprsOnlyGd.
const t_OperationDescriptor* rrm29_EstablishInPacketIdle(u32 vp_GprsOnlyGd);
// Rows of I52.
const t_OperationDescriptor* rr32_11I52_MPH_CCCH_IND(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr32_01I52_PH_PACK_MEAS_IND(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr32_03I52_RAM_START_MAC_PROCEDURE_IND(t_RtkObject* pp_Object);
// Rows of I51.
const t_OperationDescriptor* rr31_03I51_PH_PACK_MEAS_IND(t_RtkObject* pp_Object);
// PH_PACK_MEAS_IND in GPRS idle on CCCH or PCCCH: the reselection it may
// start (its next state), or null to stay.
const t_OperationDescriptor* rrm31_PacketIdleMeasures(bool vp_Pccch);
const t_OperationDescriptor* rr32_08I52_RR_ESTABLISH_REQ(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr32_09I52_RR_ACT_REQ(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr32_06I52_RLM_DW_MAX_BAD_FRAME_IND(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr32_12I52_RLM_DW_OLD_TLLI_INVALID_IND(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr13_13Gap_RLM_DW_FORWARD_PSI_IND(t_RtkObject* pp_Object);

// SI13 and PSI13 in GPRS states. The SI messages awaited in
// v_rrm_sysinfo_Flags, and the SI13 position bits of a decode request.
enum : u16 {
  RRM_SIF_SI1 = 0x01, RRM_SIF_SI2 = 0x02, RRM_SIF_SI2BIS = 0x04, RRM_SIF_SI2TER = 0x08, RRM_SIF_SI3 = 0x10,
  RRM_SIF_SI4 = 0x20, RRM_SIF_SI7 = 0x40, RRM_SIF_SI8 = 0x80, RRM_SI13_NORM_POS = 0x200, RRM_SI13_EXT_POS = 0x400,
  RRM_SI13_UNKNOWN_POS = 0x600,
};
// Where the camped cell sends SI13, as position bits.
u16 rrm40_Si13PositionBits();
bool rrm40_12BcchChMkIncOne(u8 vp_Received);
bool rrm40_11BcchChMkIncMoreOne(u8 vp_Received, u8 vp_SiChangeField);
bool rrm40_89CheckSiPsi13HasChanged(u8 vp_Kind);
bool rrm40_92MmParametersChanged(u8 vp_Kind);
bool rrm40_64PbcchChgOrActivated();
void rrm40_14PartialSiAcq();
void rrm40_69PrepareSiAcquisition();

// ---------------------------------------------------------------- stored working variables

typedef struct st_rrm_GprsI52Flags {
  u8 v_MeasOrder, v_PsiStatusInd, v_IntMeasChListAvail;
} t_rrm_GprsI52Flags;
extern u8 v_rrm_PartialChangeField, v_rrm_Psi1RepeatPeriod, v_rrm_PsiCountLr, v_rrm_PsiCountHr;
extern t_rrm_GprsI52Flags v_rrm_GprsI52Flags;
extern u8 v_rrm_PrachS, v_rrm_PrachTxInt, v_rrm_PrachMaxRetrans[4], v_rrm_PrachPersistenceLevel[4];
extern u8 v_rrm_BsPbcchBlks, v_rrm_BsPagBlksRes, v_rrm_BsPrachBlks;
extern u8 v_rrm_Alpha, v_rrm_TavgW, v_rrm_TavgT, v_rrm_Pb, v_rrm_PcMeasChan, v_rrm_NavgI;
extern u8 v_rrm_Si13ChangeMark, v_rrm_NetworkContolOrder, v_rrm_Tsc, v_rrm_ArfcnFlag, v_rrm_MAOI;
extern u16 v_rrm_ARFCN;
extern u8 v_rrm_OldNMO, v_rrm_T3168, v_rrm_T3192, v_rrm_DrxTimerMax, v_rrm_AccessBurstType, v_rrm_ControlAckType,
    v_rrm_BsCvMax, v_rrm_PanValsFlag, v_rrm_PanDec, v_rrm_PanInc, v_rrm_PanMax;
extern u8 v_rrm_GprsCellReselectHysteresis, v_rrm_C31Hyst, v_rrm_C32Qual, v_rrm_TResel, v_rrm_RaReselHysteresis;

enum : u8 { RRM_RFL_MAX = 4, RRM_CA_RFL_MAX = 4, RRM_MA_MAX = 7, RRM_MA_TABLE = 8, RRM_MA_FREQS = 64 };
typedef struct st_rrm_Rfl {
  u8 NumEntries;
  struct {
    u8 RflNumber, RflContLen;
    u8 RflContents[RRM_RFL_CONTENTS];
  } S_Rfl[RRM_RFL_MAX];
} t_rrm_Rfl;
typedef struct st_rrm_Cellallocation {
  u8 NumEntries;
  u8 Rfl_Number[RRM_CA_RFL_MAX];
} t_rrm_Cellallocation;
typedef struct st_rrm_Ma {
  u8 NumEntries;
  struct {
    u8 MaNumber;
    t_GprsMobileAllocationType S_GprsIe;
  } S_Ma[RRM_MA_MAX];
} t_rrm_Ma;
typedef struct st_GprsMATable {
  u8 NumEntries;
  struct {
    u8 MaNumber, HSN, NbFreq;
    u16 FreqList[RRM_MA_FREQS];
  } s_Ma[RRM_MA_MAX];
} t_GprsMATable;
enum : u8 { RRM_MA_SI13 = 14, RRM_PCCCH_MAX = 16 };
typedef struct st_PccchDescList {
  u8 NumEntries;
  struct {
    u8 Type;  // 0 fixed, 1 hopping
    union {
      struct {
        u8 Tsc, TimeSlot;
        u16 Arfcn;
      } s_Fixed;
      struct {
        u8 Tsc, MaNumber, Maio, TimeSlot;
      } s_Hop;
    } s_PccchElem;
  } s_PccchList[RRM_PCCCH_MAX];
} t_PccchDescList;
enum : u8 { RRM_PSI4_LIST = 32, RRM_EXT_FREQS = 32 };
typedef struct st_rrm_Psi4Msg {
  u8 ChannelListLength;
  struct {
    u8 ArfcnFlag, TimeslotAlloc;
    union {
      u16 Arfcn;
      struct {
        u8 MaNumber, Maio;
      } s_Ma;
    } u;
  } s_rrm_ChannelListStruct[RRM_PSI4_LIST];
} t_rrm_Psi4Msg;
typedef struct st_rrm_NcParamStruct {
  u8 NcRepPerValid, NcRepPeriodT, NcRepPeriodI, NcOrder, NcNonDrxPeriod;
} t_rrm_NcParamStruct;
typedef struct st_rrm_ExtParamStruct {
  u8 ExtMeasOrder, ExtRepTypeFlag, ExtRepType, ExtRepPeriodFlag, ExtRepPeriod, NumExtFreq;
  union {
    u8 NccPermitted;
    struct {
      u8 IntFreqFlag, IntFreq;
    } s_Int;
  } u;
  u16 ExtFreqList[RRM_EXT_FREQS];
} t_rrm_ExtParamStruct;
typedef struct st_rrm_Psi5Msg {
  u8 Psi5ChangeMark, NcMeasFlag, ExtMeasFlag;
  t_rrm_NcParamStruct s_rrm_NcParamStruct;
  t_rrm_ExtParamStruct s_rrm_ExtParamStruct;
} t_rrm_Psi5Msg;

extern t_rrm_Rfl v_rrm_Rfl;
extern t_rrm_Cellallocation v_rrm_Cellallocation;
extern t_rrm_Ma v_rrm_Ma;
extern t_GprsMATable s_rrm_GprsMATable;
extern t_PccchDescList s_rrm_PccchDesc;
extern t_rrm_Psi4Msg s_rrm_Psi4Msg;
extern t_rrm_Psi5Msg s_rrm_Psi5Msg;
// NC parameters in force, and the extended parameters of a measurement order.
extern t_rrm_NcParamStruct s_rrm_NcParamStruct;
extern t_rrm_ExtParamStruct s_rrm_PackMeasOrder;
extern T_cell_info* p_rrm_PrevFreqPtr;

void rrm40_30StorePsi1();
void rrm40_31StorePsi2();
void rrm40_32StorePsi3();
void rrm40_33StorePsi3bis();
void rrm40_34StorePsi4();
void rrm40_35StorePsi5();
void rrm40_65SavePsi13();
void rrm40_37StorePrachControlParams();
void rrm40_28UpdateMa();
void rrm40_76StoreGprsMobileAllocation(const t_GprsMobileAllocationType* pp_Ma, u8 vp_Si13ChangeMark);
void rrm40_19UpdateGlobalData();
void rrm40_53UpdateBalist();
void rrm40_54UpdateCellInfo();
u8 rrm40_26CellSuitable(T_radio_freq_no vp_Arfcn);
void rrm57_43StoreGrpsCellOptions(const t_GprsCellOptionsType* pp_Opt);
void rrm57_44StoreGprsPwrCtrlParameters(const t_GprsPowerControlParamsType* pp_Pc);
void rrm57_45StorePbcchDescription(const t_PbcchDescriptionType* pp_Desc);
void rrm57_46StoreGprsMobileAllocation(const t_GprsMobileAllocationType* pp_Ma, u8 vp_Si13ChangeMark);
// Emptying the tables the PSI2 instances fill.
void rrm40_ClearPsi2Tables();

// Of the RR parts still to come (rrm99pending.cpp): measurement orders,
// GPRS reselection, the cell change order.
void rrm83_26CheckMeasurementOrder();
void rrm83_29UpdateBaListPmoPcco();
void rrm83_30UpdateCellListPmoPcco();
// During a reselection for a cell change order: the RR order is active, or
// the cell's BSIC is the PCCO target's.
bool rrm_PccoTargetAllowed(const T_cell_info* pp_Cell);
// The cell change order in force asks for an immediate release.
bool rrm_PccoImmediateRelease();
// PSI4's interference channels and PSI5's measurement order applied.
void rr44_01ProcessPSI4();
void rr44_02ProcessPSI5();

// ---------------------------------------------------------------- GPRS cell reselection

// PH_PACK_MEAS_IND being handled: levels smoothed into the cell list, the
// rows' countdowns (at time reference 1), C1 and, on PCCCH, C31 and C32.
void rrm81_02StoreI51Measure();
extern u8 v_rrm_PackMeasTimeReference;  // of the last PH_PACK_MEAS_IND
// C1 with the GPRS power (PBCCH cell), with the GSM power only, and in
// packet idle on CCCH (confirmed low over three periods, then C2).
void rrm81_04CalculateC1Only(T_cell_info* pp_Cell);
void rrm81_25C1Calculation(T_cell_info* pp_Cell);
void rrm81_06CalculateC1InI51(T_cell_info* pp_Cell);
void rrm81_05CalculateC31AndC32(T_cell_info* pp_Cell);
bool rrm81_10IsCellSuitable(const T_cell_info* pp_Cell);
// C32_QUAL's reference: the strongest suitable row before the camped one.
T_cell_info* rrm81_11FindSuitablecellWithHighestLevel();
bool rrm80_22IsC31Greaterthan0(s8 vp_C31);
bool rrm81_08CampedRai(u8 vp_A, u8 vp_B);
// A better cell than the camped one: on PCCCH by C31/C32 (true), on CCCH by
// C2 (1); the cause goes to v_rrm_CellReselectReason.
bool rrm81_01CellChangeNeededGprsPbcch();
u8 rrm81_07CellChangeNeededGprs();
void rrm81_09SortCellListByPriorityClassC32andC31BetterThan0();
void rrm81_12SortByC32(u8 vp_First, u8 vp_Last);
// The next candidate of a GPRS reselection into p_rrm_SearchedCellPtr: 1,
// or 0 when none is left.
u8 rrm81_15ReselectCellLeftGprs();
void rrm81_21DisplayIdleCells();
// RR moves to the reselection target (the exit-camped-cell timer ran out,
// or MAC's abort for it was confirmed): the next state.
const t_OperationDescriptor* rr81_18HandleEXIT_CAMPED_CELL_TIMER_EXPIRY();
const t_OperationDescriptor* rr01_32All_T_RRM_EXIT_CAMPED_CELL(t_RtkObject* pp_Object);
// Layer 1 reads the BCCH of the searched cell as a near cell.
void rrm81_26SendReadNearBcchReq();
extern s8 v_rrm_CampedCellC31;
extern s16 v_rrm_CampedCellC32;
// C31 and C32 of the serving and the traced near cells (-128 and -32768
// not available), and their trace records as traced (8 and 16 octets).
typedef struct st_rrm_C31Trace {
  s8 serv_c31;
  s8 nei_c31[RRM_TRACE_NEAR];
} T_rrm_C31Trace;
typedef struct st_rrm_C32Trace {
  s16 serv_c32;
  s16 nei_c32[RRM_TRACE_NEAR];
} T_rrm_C32Trace;
enum : u8 { RRM_C31_TRACE = 8, RRM_C32_TRACE = 16 };
extern T_rrm_C31Trace v_rrm_C31Trace;
extern T_rrm_C32Trace v_rrm_C32Trace;
void rrm81_20BuildC1C31C32Trace(u8 vp_Valid);
void rrm81_22BuildC31Trace(u8 vp_Valid);
void rrm81_23BuildC32Trace(u8 vp_Valid);
void rrm81_EncodeC31Trace(u8* pp_Out);
void rrm81_EncodeC32Trace(u8* pp_Out);
// The abnormal reselection's supervision started.
void rr81_16StartAbnormalReselection();
bool rrm80_02PbcchPresentInCell(const T_cell_info* pp_Cell);
bool rrm80_03Psi13LocationKnown(const T_cell_info* pp_Cell);
bool rrm80_12IsNormalNonBarredCellGprsPbcch(const T_cell_info* pp_Cell);
bool rrm80_14BsicAllowed(const T_cell_info* pp_Cell);
// A packet access by radio priority (on CCCH also PRIORITY_ACCESS_THR and
// T3142) and access classes: true, or false with the refusal's cause.
bool rrm42_03AccessForTbfAllowed(u8 vp_OnCcch, u8 vp_RadioPrio, u8* pp_Cause);

// ---------------------------------------------------------------- MAC and RLC

enum : t_OperationType {
  RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ = 0x0217, RAM_MAC_PROCEDURE_ALLOWED_REQ = 0x0268,
  RAM_ABORT_MAC_PROCEDURE_REQ = 0x0270, RAM_SEND_CTRL_BLOCK_REQ = 0x0278, RAM_UPDATE_SI_REQ = 0x0280,
  RAM_START_MAC_PROCEDURE_ERR = 0x0292, RAM_START_MAC_PROCEDURE_IND = 0x0293, RAM_STOP_MAC_PROCEDURE_RSP = 0x029C,
  RAM_PDCH_ASSIGN_FOR_DW_REQ = 0x02C0, RLM_UP_UPDATE_CONFIG_REQ = 0x0630, RLM_UPDATE_RETRY_BIT_REQ = 0x0700,
  RLM_DW_UPDATE_CONFIG_REQ = 0x0710, RLM_DW_FORWARD_PSI_IND = 0x0733,
};
// Receivers' destination words.
constexpr u16 RRM_DEST_MAC = PROCESS_MAC, RRM_DEST_RLU = PROCESS_RLU, RRM_DEST_RLD = PROCESS_RLD;

// Bodies (byte records; 16-bit fields high octet first).
typedef struct st_mac_RamMacProcedureAllowedReq {
  u8 v_BcchArfcn[2];
  u8 v_NextMacProcResult;
  u8 v_Pad;
} t_mac_RamMacProcedureAllowedReq;
typedef struct st_mac_RamSendCtrlBlockReq {
  u8 a_CtrlBlock[RRM_CTRL_BLOCK];
  u8 v_Pad;
} t_mac_RamSendCtrlBlockReq;
typedef struct st_mac_RamUpdateSiReq {
  u8 a_CellChannelDesc[16];
  u8 v_Pmax;
  u8 v_PmaxOrCellDesc;
  u8 v_Pad[2];
} t_mac_RamUpdateSiReq;
typedef struct st_mac_RamStartMacProcedureErr {
  u8 v_MacProcedureType, v_ErrCause;
  u8 v_Pad[2];
} t_mac_RamStartMacProcedureErr;
// Pointers travel as 32-bit addresses (rtk_PtrToU32), high octet first.
typedef struct st_mac_RamImmediateAssignForDwReq {
  u8 p_ImmediateAssignment1[4];
  u8 p_ImmediateAssignment2[4];
} t_mac_RamImmediateAssignForDwReq;
typedef struct st_mac_RamPdchAssignReq {
  u8 p_PdchAssignment[4];
} t_mac_RamPdchAssignReq;
typedef struct st_rlu_RlmUpUpdateConfigReq {
  u8 a_Tlli[4];
} t_rlu_RlmUpUpdateConfigReq;
typedef struct st_rld_RlmDwUpdateConfigReq {
  u8 a_Tlli[4], a_Ptmsi[4], a_Tmsi[4], a_Imsi[9];
  u8 v_BsCvMax, v_CtrlAck, v_DrxMode;
  u8 v_DrxPeriod[2];
  u8 v_Pad[2];
} t_rld_RlmDwUpdateConfigReq;
typedef struct st_rld_RlmUpdateRetryBit {
  u8 v_RetryBit;
  u8 v_Pad[3];
} t_rld_RlmUpdateRetryBit;
static_assert(sizeof(t_mac_RamSendCtrlBlockReq) == 24 && sizeof(t_mac_RamUpdateSiReq) == 20);
static_assert(sizeof(t_mac_RamImmediateAssignForDwReq) == 8 && sizeof(t_rld_RlmDwUpdateConfigReq) == 28);
typedef struct st_rld_ForwardPsiInd {
  u8 a_PacketSystemInformation[22];
} t_rld_ForwardPsiInd;
typedef struct st_rld_ForwardPrachInd {
  u8 a_PacketPrachParametersInformation[22];
} t_rld_ForwardPrachInd;
// The PERSISTENCE_LEVEL field as read: radio priority 1 in bits 15-12.
typedef struct st_rld_UpdatePersistenceLevelInd {
  u16 v_PersistenceLevel;
} t_rld_UpdatePersistenceLevelInd;

extern u8 v_rrm_MacProcedure_Type, v_rrm_MacProcedure_RadioPrio, v_rrm_MacProcedure_AbortCause, v_rrm_MacIsReady,
    v_rrm_PmaxOrCellDesc, v_rrm_NonDrxFlags;
extern Ph_CcchInd_t v_rrm_FirstPartDlTbfIa, v_rrm_FirstPartUlTbfIa;

void rrm70_01CreMacProcedureAllowedReq(u8 vp_NextMacProcResult);
void rrm70_02CrePdchAssignForDwReq();
void rrm70_03CreSendCtrlBlockReq();
void rrm70_04CreStartMacProcedureErr(u8 vp_ErrCause);
bool rrm70_05CreAbortMacProcedureReq(u8 vp_AbortCause);
void rrm70_06CreStopMacProcedureRsp();
void rrm70_07CreImmediateAssignForDwReq(u8 vp_ReceivedInTwoMessages);
void rrm70_09CreStartMacProcedureRsp(u8 vp_ResponseType);
void rrm70_11CreUpdateSiReq();
void rrm70_10StartMacProcRspAndStopExtMeas(u8 vp_ResponseType);
void rrm70_12CreUpdatePersistenceLevelReq(u8* pp_OldPersistenceLevel, u8* pp_PersistenceLevel);
void rrm72_01CreUpUpdateConfigReq();
void rrm72_02CreDwUpdateConfigReq();
void rrm72_03CreDwUpdateRetryBit();

// ---------------------------------------------------------------- packet layer 1 and GPRS idle helpers

extern u16 v_rrm_sysinfo_Flags;
extern u8 v_rrm_SendNcReport, v_rrm_ExtMeasFreqRequested, v_rrm_BsicForExtMeasRecd;
extern u16 v_rrm_OldCellArfcn;
typedef struct st_rrm_SyncResult {
  u8 FreqIndex;
} t_rrm_SyncResult;
extern t_rrm_SyncResult s_rrm_SyncResult[6];
extern const u16 v_rrm_BlkPagePccch[11][11];
extern const u16 a_rrm_SplitPgCycle[34];

void rrm71_01CrePackExtMeasReq();
void rrm71_02CrePackIdle51Req(u8 vp_I51Mode);
void rrm71_03CrePackIdle52Req(u8 vp_I52Mode, u8 vp_StartPsi1);
void rrm71_04CrePackIntMeasReq();
void rrm71_05CrePackNc12MeasReq();
void rrm71_06CrePackPsiDecodeReq(u8 vp_PsiDecodingMode, u8 vp_PsiToDecode);
void rrm71_07CrePackReadNearBcchReq(u16 vp_SiToDecode);
void rrm71_08CrePackSchReq();
bool rrm71_09CrePackSiDecodeReq(u8 vp_SiDecodingMode, u16 vp_SiToDecode);
void rrm71_10CrePackReestablishReq();

bool rrm80_01IsGmmState(u8 vp_State);
// MAC's RAM_START_MAC_PROCEDURE_IND being handled, kept.
void rrm80_06StoreMacProcedureMsg();
extern u8 v_rrm_MacProcedure_RlcMode, v_rrm_MacProcedure_LlPduType, v_rrm_MacProcedure_PeakThroughput;
extern u16 v_rrm_MacProcedure_NbOctetCount;
u16 rrm80_08CalculateM(u8 vp_Channel);
u8 rrm80_09CalulateKC(u8 vp_Channel);
u16 rrm80_10CalculateImsiMod1000();
bool rrm80_11IsNetworkCtrlOrder(u8 vp_Order);
u16 rrm80_15SplitPgCycle(u8 vp_Code);
// The PCCCH block table's row for the stored PCCCH organisation.
u8 rrm80_PccchRow();
