// RR's CSN.1 packet messages: the decoded record of the last decode, the
// decoders' context, and the sources and state of the three uplink control
// messages RR encodes.
#pragma once

#include "rrm0int.h"

// ---------------------------------------------------------------- decoded records

typedef struct st_GprsCellOptionsType {
  // PanDec, PanInc and PanMax are read only when PanTimerFlag is 1; otherwise they keep the 0 of
  // the cleared record. The members hold the field codes as received, so T3168 and T3192 are 3-bit
  // codes and not times.
  u8 NMO, T3168, T3192, DrxTimerMax, AccessBurstType, ControlAckType, BsCvMax, PanTimerFlag, PanDec, PanInc,
      PanMax;
} t_GprsCellOptionsType;

// Filled from PSI1 and from a PRACH text on its own, in both cases inside the PSI1 record. Check
// PersistenceLevelFlag before using PersistenceLevel, since four zeros can also be received
// values.
typedef struct st_PrachControlParamsType {
  u16 AccControlClass;
  u8 S, TxInt;
  u8 MaxRetrans[4];
  u8 PersistenceLevel[4];
  u8 PersistenceLevelFlag;
} t_PrachControlParamsType;

typedef struct st_PccchOrgParamsType {
  u8 BsPccRel, BsPbCchBlks, BsPagBlksRes, BsPrachBlks;
} t_PccchOrgParamsType;

typedef struct st_GlobalPowerControlParamsType {
  u8 Alpha, TAvgW, TAvgT, Pb, PcMeasChan, IntMeasChanListAvail, NAvgI;
} t_GlobalPowerControlParamsType;

// Starts with the same three averaging fields as the global struct, but has no Pb and no
// IntMeasChanListAvail, so the two are not interchangeable.
typedef struct st_GprsPowerControlParamsType {
  u8 Alpha, TAvgW, TAvgT, PcMeasChan, NAvgI;
} t_GprsPowerControlParamsType;

// The 6-bit bitmap length reaches 63, which means 64 bits, so 8 octets hold the longest bitmap.
// The other two are storage limits: further list elements are read and dropped.
enum : u8 { RRM_MA_BITMAP = 8, RRM_ARFCN_INDEXES = 22, RRM_MA_RFLS = 4 };
typedef struct st_MaDescriptionType {
  // One less than the number of bitmap bits: 9 means 10 bits, stored as one full octet and then 2
  // bits in the next.
  u8 MaLength;
  u8 MaBitmap[RRM_MA_BITMAP];  // whole octets first; a last 1..7 bits right-aligned
} t_MaDescriptionType;
typedef struct st_ArfcnIndexListType {
  u8 ArfcnIndexLen;
  u8 ArfcnIndex[RRM_ARFCN_INDEXES];
} t_ArfcnIndexListType;
// ArfcnIndexPresentFlag tells which union member was filled: 1 the index list, 0 the bitmap. Test
// it first, because both share the same storage.
typedef struct st_GprsMobileAllocationType {
  u8 Hsn;
  u8 RflNumberLen;
  u8 RflNumber[RRM_MA_RFLS];
  u8 ArfcnIndexPresentFlag;
  union {
    t_MaDescriptionType s_MaDescription;
    t_ArfcnIndexListType s_ArfcnIndexListType;
  } u_ArfcnIndex;
} t_GprsMobileAllocationType;

// Si13LocPresence selects the valid members: with 1 only Si13Location was read, with 0 only
// PbcchLocation and Psi1RepeatPeriod. The others stay 0.
typedef struct st_Si13PbcchLocStructType {
  u8 Si13LocPresence;  // 1: SI13 location given, 0: PBCCH location given
  u8 Si13Location;
  u8 PbcchLocation;
  u8 Psi1RepeatPeriod;
} t_Si13PbcchLocStructType;

// The cell selection struct (12 octets).
typedef struct st_CellSelMeasOrdType {
  // Flags guard the optional groups: GprsRxFlag the access level and transmit power,
  // GprsPenaltyFlag the temporary offset and penalty time, GprsOffsetFlag the reselect offset,
  // HcsFlag the priority class and threshold. A group whose flag is 0 was not received.
  u8 CellBarAccess_2 : 1, ExcAcc : 1, SameRaAsServingCell : 1, GprsRxFlag : 1;
  u8 GprsRxLevAccMin : 6;
  u8 GprsMsTxPwrMaxCch : 5, GprsOffsetFlag : 1;
  u8 GprsReselOffset : 5, GprsPenaltyFlag : 1;
  u8 GprsTempOffset : 3, GprsPenaltyTime : 5;
  u8 HcsFlag : 1, GprsPrioClass : 3;
  u8 GprsHcsThr : 5, Si13PbcchLocFlag : 1;
  u8 v_Spare7;
  t_Si13PbcchLocStructType s_Si13PbcchLoc;
} t_CellSelMeasOrdType;
// Seven octets of bit-fields, one spare and the four of the location struct make 12. A bit-field
// that would cross an octet starts the next one, so widening or reordering members can change the
// size.
static_assert(sizeof(t_CellSelMeasOrdType) == 12);

typedef struct st_NeiCellParamStructType {
  u16 Frequency;  // ARFCN with the PCS 1900 mark
  u8 Bsic;
  t_CellSelMeasOrdType s_CellSelectParams;
} t_NeiCellParamStructType;

typedef struct st_GlobalTfiType {
  u8 UpLinkFlag;  // 1 uplink TFI, 0 downlink TFI
  u8 UpLinkTfi, DownLinkTfi;
} t_GlobalTfiType;

typedef struct st_NcParamsStructType {
  u8 NcNonDrxPeriod, NcRepPerI, NcRepPerT;
} t_NcParamsStructType;

// The count of removed frequencies is a 5-bit field plus one, so 32 entries take its largest
// value. Added frequencies have no such natural limit and are cut at 17.
enum : u8 { RRM_REM_FREQ = 32, RRM_ADD_FREQ = 17 };
typedef struct st_AddFreqListType {
  u16 Freq;
  u8 Bsic;
  u8 CellSelFlag;
  t_CellSelMeasOrdType s_CellSelMeasOrd;
} t_AddFreqListType;
// Both lengths count valid entries from index 0. An added entry's s_CellSelMeasOrd is filled only
// when its CellSelFlag is 1.
typedef struct st_NcFreqListType {
  u8 NrOfRemFreq;
  u8 RemFreqIndex[RRM_REM_FREQ];
  u8 AddFreqListLen;
  t_AddFreqListType s_AddFreqList[RRM_ADD_FREQ];
} t_NcFreqListType;
typedef struct st_NcMeasParamsStructType {
  u8 NetworkCtlOrd, DrxFlag, NcFreqListFlag;
  t_NcParamsStructType s_NcParamsStruct;
  t_NcFreqListType s_NcFreqList;
} t_NcMeasParamsStructType;

enum : u8 { RRM_EXT_GROUPS = 8, RRM_FREQ_DIFFS = 32 };
typedef struct st_ExtFreqListType {
  // StartFreq is a frequency of the group itself and is not counted in NrOfFreq. The differences
  // are kept as received; the decoder computes no frequencies from them.
  u16 StartFreq;
  u8 NrOfFreq;
  // One less than the width of each difference: 0 means 1 bit, 7 means 8 bits.
  u8 FreqDiffLen;
  u8 FreqDiff[RRM_FREQ_DIFFS];
} t_ExtFreqListType;
typedef struct st_Em1StructType {
  u8 ExtRepTypeFlag, ExtRepType, ExtRepPeriodFlag, ExtRepPeriod;
  // ExtRepType selects the member: 1 NccPermitted, 2 s_IntFreqStruct. For other types neither is
  // read.
  union {
    u8 NccPermitted;
    struct {
      u8 IntFreqFlag, IntFreq;
    } s_IntFreqStruct;
  } u_NccIntFreq;
  t_ExtFreqListType s_ExtFreqList[RRM_EXT_GROUPS];
  u8 ExtFreqListLen;
} t_Em1StructType;
typedef struct st_ExtMeasParamsStructType {
  // s_Em1Info is read only when this is 1; with other values it stays zero.
  u8 ExtMeasOrder;
  t_Em1StructType s_Em1Info;
} t_ExtMeasParamsStructType;

// PSI1.
typedef struct st_Psi1MsgType {
  u8 PageMode, PbcchChangeMark, PsiChangeField, Psi1RepeatPeriod, PsiCountLr, PsiCountHrFlag, PsiCountHr,
      MeasurementOrder;
  t_GprsCellOptionsType s_GprsCellOptions;
  t_PrachControlParamsType s_PrachControlParams;
  t_PccchOrgParamsType s_PccchOrgParams;
  t_GlobalPowerControlParamsType s_GlobalPowerControlParams;
  u8 PsiStatusInd;
} t_Psi1MsgType;

// PSI2.
enum : u8 { RRM_RFL_LISTS = 5, RRM_RFL_CONTENTS = 18, RRM_CA_RFLS = 5, RRM_PSI2_MAS = 7, RRM_PCCCH_DESCS = 6 };
// Capacities of the two carrier lists in the union of t_PccchDescriptionListType, first for
// carriers given by ARFCN, then for those given by MAIO.
enum : u8 { RRM_PCCCH_FIXED = 8, RRM_PCCCH_HOPPING = 10 };
typedef struct st_CellIdentityType {
  u8 LocAreaIdentity[5];
  u8 Rac;
  u16 CellIdentity;
} t_CellIdentityType;
typedef struct st_NonGprsCellOptionsType {
  u8 Att, T3212Flag, T3212, Neci, Pwrc, Dtx, RadioLinkTimeout, BsAgBlksRes, CcchConf, BsPaMfrms, MaxRetrans,
      TxInteger, Ec, MsTxPwrMaxCcch;
} t_NonGprsCellOptionsType;
typedef struct st_ReferenceFrequencyListType {
  // RflContLen is the true octet count, the 4-bit field plus 3. It runs from 3 to 18, which is why
  // RRM_RFL_CONTENTS is 18.
  u8 RflNumber, RflContLen;
  u8 RflContents[RRM_RFL_CONTENTS];
} t_ReferenceFrequencyListType;
typedef struct st_GprsMobileAllocationListType {
  // The number sent in the message, which need not equal the array index. Find an allocation by
  // comparing this member.
  u8 MaNumber;
  t_GprsMobileAllocationType s_GprsMobileAllocation;
} t_GprsMobileAllocationListType;
typedef struct st_PccchDescriptionListType {
  // NonHoppingCarriersFlag selects the union member, and HCarrierLen counts the entries of
  // whichever list that is.
  u8 Tsc, NonHoppingCarriersFlag, HCarrierLen;
  union {
    struct {
      u16 Arfcn;
      u8 TimeSlotAllocation;
    } s_NonHoppingCarriersStruct[RRM_PCCCH_FIXED];
    struct {
      u8 MA_Number;
      u8 s_HoppingCarrierList[RRM_PCCCH_HOPPING][2];  // MAIO, timeslot allocation
    } s_HoppingCarriersStruct;
  } u_PccchCarrierList;
} t_PccchDescriptionListType;
typedef struct st_Psi2MsgType {
  // The Len members count stored entries, not received ones, so they never pass the array sizes
  // even when the message carries more.
  u8 PageMode, Psi2ChangeMark, Psi2Index, Psi2Count, CellIdentificationFlag, NonGprsCellOptionsFlag, RefFreqLen,
      CellAllocLen, GprsMALen, PccchDescLen;
  u8 CellAllocListRflNumber[RRM_CA_RFLS];
  t_CellIdentityType s_CellIdentity;
  t_NonGprsCellOptionsType s_NonGprsCellOptions;
  t_ReferenceFrequencyListType s_ReferenceFrequencyList[RRM_RFL_LISTS];
  t_GprsMobileAllocationListType s_GprsMobileAllocationList[RRM_PSI2_MAS];
  t_PccchDescriptionListType s_PccchDescriptionList[RRM_PCCCH_DESCS];
} t_Psi2MsgType;

// PSI3 and PSI3bis.
enum : u8 { RRM_PSI3_CELLS = 5, RRM_PSI3BIS_CELLS = 6, RRM_NEI2_ENTRIES = 5, RRM_NEI2_CELLS = 5, RRM_NEI2_SETS = 4 };
typedef struct st_ServingCellParamsType {
  u8 CellBarAccess_2, ExcAcc, GprsRxlevAccMin, GprsMsTxpwrMaxCch, HcsStructFlag, MultiBand, GprsPrioClass,
      GprsHcsThr;
} t_ServingCellParamsType;
typedef struct st_GenCellSelStructType {
  u8 GprsCellReselHyst, C31Hyst, C32Qual, RandomAccRetry, TReselFlag, TResel, RaReselHystFlag, RaReselHyst;
} t_GenCellSelStructType;
typedef struct st_Psi3MsgType {
  u8 PageMode, Psi3ChangeMark, Psi3bisCount, NeiCellParamsLen;
  t_ServingCellParamsType s_ServingCellParams;
  t_GenCellSelStructType s_GenCellSel;
  t_NeiCellParamStructType s_NeiCellParams[RRM_PSI3_CELLS];
} t_Psi3MsgType;
typedef struct st_MandatoryCellParams {
  u16 Arfcn;
  // CellParamPointer, 0 to 3, is the index in s_NeiParamSet of the entry that holds this cell's
  // other parameters. Several cells can share one set.
  u8 SameRaAsServingCell, CellBarAccess_2, Bcc, CellParamPointer;
} t_MandatoryCellParams;
typedef struct st_NeiParamSetType {
  u8 NccFlag, Ncc, ExcAcc, GprsRxFlag, GprsRxLevAccMin, GprsTxFlag, GprsMsTxPwrMaxCch, PriorityFlag,
      PriorityClass, HcsFlag, HcsThr, Si13PbcchLocFlag;
  t_Si13PbcchLocStructType s_Si13PbcchLoc;
  u8 GprsTempOffset, GprsPenaltyTime, GprsReselOffset;
} t_NeiParamSetType;
typedef struct st_NeiCellParams2Type {
  // When GenerationBit is not 0 the rest of the entry is left unread, so NumFreq is 0 although the
  // entry itself is counted in NeiCell2Len.
  u8 GenerationBit, NumFreq;
  t_MandatoryCellParams s_params[RRM_NEI2_CELLS];
  t_NeiParamSetType s_NeiParamSet[RRM_NEI2_SETS];
} t_NeiCellParams2Type;
typedef struct st_Psi3BisMsgType {
  u8 PageMode, Psi3ChangeMark, Psi3BisIndex, Psi3BisCount, NeiCellLen, NeiCell2Len;
  t_NeiCellParamStructType s_NeiCellParams[RRM_PSI3BIS_CELLS];
  t_NeiCellParams2Type s_NeiCellParams2[RRM_NEI2_ENTRIES];
} t_Psi3BisMsgType;

// PSI4 and PSI5.
enum : u8 { RRM_PSI4_CHANNELS = 8, RRM_ARFCN_GIVEN = 2, RRM_MAIO_GIVEN = 3 };
typedef struct st_ChannelListType {
  u8 ArfcnMaioFlag;  // 2 ARFCN, 3 MA number and MAIO
  u8 TimeSlotAllocation;
  union {
    u16 Arfcn;
    struct {
      u8 Maio, MaNumber;
    } u_MaioDesc;
  } u_ArfcnMaioDesc;
} t_ChannelListType;
typedef struct st_Psi4MsgType {
  // ChannelListLen is at least 1 after a PSI4 decode, because the first channel has no presence
  // bit in front of it.
  u8 PageMode, Psi4ChangeMark, Psi4Index, Psi4Count, ChannelListLen;
  t_ChannelListType s_Psi4ChannelList[RRM_PSI4_CHANNELS];
} t_Psi4MsgType;
typedef struct st_NcMeasParamsPsi5Type {
  u8 NetworkCtlOrder, DrxFlag;
  t_NcParamsStructType s_NcParamsStruct;
} t_NcMeasParamsPsi5Type;
typedef struct st_Psi5MsgType {
  u8 PageMode, Psi5ChangeMark, Psi5Index, Psi5Count, NcMeasFlag, ExtMeasFlag;
  t_NcMeasParamsPsi5Type s_NcMeasParams;
  t_ExtMeasParamsStructType s_ExtMeasParams;
} t_Psi5MsgType;

// PSI13 and the SI13 rest octets (one layout).
typedef struct st_PbcchDescriptionType {
  u8 Pb, Tsc, Tn;
  u8 ArfcnFlag;  // 0 BCCH carrier, 2 ARFCN, 3 MAIO
  union {
    u16 Arfcn;
    u8 Maio;
  } u_ArfcnVal;
} t_PbcchDescriptionType;
// One layout under two names. SI13 is decoded through the PSI13 member of the message union, so
// the two typedefs must stay the same type.
typedef struct st_Psi13MsgType {
  u8 PageMode;  // Si13RestOctetsFlag in the SI13 record
  u8 BcchChangeMark, SiChangeField, Si13ChangeFlag, PbcchPresentFlag;
  struct {
    u8 Si13ChangeMark;
    t_GprsMobileAllocationType s_GprsMobileAllocation;
  } s_ChgMarkGprsMAStructType;
  // PbcchPresentFlag selects the member: 0 s_PbcchNotPresent, 1 s_PbcchPresent.
  union {
    struct {
      u8 Rac, SpgcCcchSup, PriorityAccessThr, NetworkControlOrder;
      t_GprsCellOptionsType s_GprsCellOptions;
      t_GprsPowerControlParamsType s_GprsPowerControlParams;
    } s_PbcchNotPresent;
    struct {
      u8 PsiRepeatPeriod;
      t_PbcchDescriptionType s_PbcchDescription;
    } s_PbcchPresent;
  } u_PbcchPresence;
} t_Psi13MsgType, t_SI13RestOctetMsgType;

// Packet cell change order and Packet Measurement Order.
enum : u8 { RRM_ADDR_GLOBAL_TFI = 0, RRM_ADDR_TLLI = 2, RRM_ADDR_OTHER = 3 };
typedef struct st_CellChgParams {
  u16 Arfcn;
  u8 ImmediateRel, Bsic;
} t_CellChgParams;
typedef struct st_PakCellChgOrdType {
  // CellChgParamsPresence is 1 only when the cell parameters and the measurement parameters after
  // them were read. With 0 both structs are still zero.
  u8 PageMode, TfiFlag, CellChgParamsPresence;
  // TfiFlag selects the member: RRM_ADDR_GLOBAL_TFI or RRM_ADDR_TLLI. With RRM_ADDR_OTHER neither
  // is set.
  union {
    t_GlobalTfiType s_GlobalTfi;
    u32 Tlli;
  } u_TfiTlli;
  t_CellChgParams s_CellChgParams;
  t_NcMeasParamsStructType s_NcMeasParamsStruct;
} t_PakCellChgOrdType;
typedef struct st_PakMeasOrdType {
  u8 PageMode, TfiFlag, CellChgParamsPresence;
  // Unlike the cell change order, the TLLI and the global TFI have separate storage here; TfiFlag
  // still tells which one was received.
  u32 Tlli;
  t_GlobalTfiType s_GlobalTfi;
  u8 PmoIndex, PmoCount, NcMeasFlag, ExtMeasFlag;
  t_NcMeasParamsStructType s_NcMeasParams;
  t_ExtMeasParamsStructType s_ExtMeasParamsStruct;
} t_PakMeasOrdType;

// The messages overlay each other, so only the member that belongs to the last decoding code may
// be read.
typedef union un_PakDLinkMessageType {
  t_Psi1MsgType s_Psi1Msg;
  t_Psi2MsgType s_Psi2Msg;
  t_Psi3MsgType s_Psi3Msg;
  t_Psi3BisMsgType s_Psi3bisMsg;
  t_Psi4MsgType s_Psi4Msg;
  t_Psi5MsgType s_Psi5Msg;
  t_Psi13MsgType s_Psi13Msg;
  t_SI13RestOctetMsgType s_SI13RestOctetMsg;
  t_PakCellChgOrdType s_PakCellChgOrd;
  t_PakMeasOrdType s_PakMeasOrd;
} t_PakDLinkMessageType;

// The next decode clears and overwrites this record. Copy what must outlive it.
extern t_PakDLinkMessageType s_rrm_PakDLinkMsg;

// Decoding codes of rrm85_01Csn1InitMsgDecode.
enum : u16 {
  // The decoding codes leave out 10 and 11, which the encoder uses for its two message kinds.
  RRM_CSN_PSI1 = 1, RRM_CSN_PSI2 = 2, RRM_CSN_PSI3 = 3, RRM_CSN_PSI4 = 4, RRM_CSN_PSI5 = 5, RRM_CSN_PSI3BIS = 6,
  RRM_CSN_PMO = 7, RRM_CSN_PCCO = 8, RRM_CSN_SI13 = 9, RRM_CSN_PRACH = 13, RRM_CSN_PSI13 = 19,
};
// Bit bounds: one 23-octet block, or the 44 octets of a PMO or PCCO.
enum : u16 { RRM_CSN_BLOCK_BITS = 184, RRM_CSN_LONG_BITS = 352 };

// Decoder context.
extern const u8* v_rrm_RefId;
// Position of the next bit to read, counted from the first bit of v_rrm_RefId.
extern u32 v_rrm_Offset;
extern u32 v_rrm_MaxBits;  // bound of the decode under way
// Index of the neighbour cell stored last; PSI3 and PSI3bis decoding set it to -1 first, so -1
// means none yet.
extern s8 v_rrm_Csn1NeiCellIndex;
extern u8 v_rrm_FirstStartFreqFlag;
// Works as the count of mobile allocations while PSI2 is decoded, and is then copied to GprsMALen.
extern u8 v_rrm_MAIndex;
// Index of the added frequency stored last. It is reset to 0, so 0 alone does not show that an
// entry exists; AddFreqListLen does.
extern u8 v_rrm_Csn1AddFreqIndex;

// Decodes vp_Size octets from pp_Data (a PSI, PMO, PCCO or PRACH text from
// its message-type octet; SI13 from its first rest octet) into
// s_rrm_PakDLinkMsg, which is cleared first; reads stop at the code's bit
// bound and at the end of the data. 0, or -1 for an unknown code.
s16 rrm85_01Csn1InitMsgDecode(u16 vp_InfoType, const u8* pp_Data, u16 vp_Size);
// The next bits, or all ones without moving when they pass vp_MaxNbOfBits.
u32 rrm87_51GetBitsAndCheckOverflow(const u8* pp_Data, u32* pp_OffsetInData, u32 vp_NbOfBits, u32 vp_MaxNbOfBits);

// ---------------------------------------------------------------- encoding

enum : u8 { RRM_CTRL_BLOCK = 23, RRM_NC_MEAS = 7, RRM_EXT_MEAS = 32 };
// Only the first RRM_CTRL_BLOCK octets carry the block. Each encoding clears the whole array, so
// the previous block must be taken before the next call.
extern u8 a_rrm_CtrlBlockArray[27];

// An entry takes 13 bits in the report, or 19 with BsicFlag 1: 6 for the frequency, 1 flag, 6 for
// the BSIC and 6 for the level.
typedef struct st_NcMeasListType {
  u8 Frequency_N, BsicFlag, Bsic_N, RxLev_N;
} t_NcMeasListType;
typedef struct st_NcMeasRepStructType {
  // The interference value goes out only while v_rrm_Csn1EncodInitFlag is 1, that is in the first
  // block of a split report. NoOfNcMeas above RRM_NC_MEAS is cut to it.
  u8 NcMode, RxLevServCell, InterferenceFlag, InterferenceServingCell, NoOfNcMeas;
  t_NcMeasListType s_NcMeasList[RRM_NC_MEAS];
} t_NcMeasRepStructType;
typedef struct st_ExtMeasRepStructType {
  u8 ExtRepType, TnFlag;
  u8 TnILevelArray[8];
  u8 TnFlagArray[8];
  u8 NoOfMeas;
  // A full list needs several blocks. Without Tn levels and PSI5 change mark the entries start at
  // bit 56, so 9 entries of 13 bits end at 173 and a tenth would pass 184.
  t_NcMeasListType s_NcMeasList[RRM_EXT_MEAS];
} t_ExtMeasRepStructType;
typedef struct st_PakCellChgFailType {
  u32 Tlli;
  u16 Arfcn;
  u8 Bsic, Cause;
} t_PakCellChgFailType;
// Progress of a split report: the total is fixed in the first block and the sent count grows with
// each. Twenty extended entries of 13 bits go out as 9, 9 and 2.
typedef struct st_NcExtMeasTrack {
  u8 TotNoOfNcExtMeas, NoOfNcExtMeasToBeSent, NoOfNcExtMeasSent;
} t_NcExtMeasTrack;

extern t_NcMeasRepStructType s_rrm_PackNcMeasReport;
extern t_ExtMeasRepStructType s_rrm_PackExtMeasReport;
extern t_PakCellChgFailType s_rrm_PackCellChFailureRep;
extern t_NcExtMeasTrack s_rrm_NcExtMeasTrack;
// The caller sets v_rrm_Csn1EncodInitFlag to 1 for the first block and must clear it for the
// following ones, since the encoder only reads it. The two Last members hold the index of the next
// entry to send. Completion has opposite senses: v_rrm_EntireNcReportSent becomes 1,
// v_rrm_ExtReportPending becomes 0.
extern u8 v_rrm_Csn1EncodInitFlag, v_rrm_LastNCMeas, v_rrm_LastExtMeas, v_rrm_EntireNcReportSent,
    v_rrm_ExtReportPending, v_rrm_PmoValidForNcMeas, v_rrm_Psi5ChangeMark;

// A change failure takes 46 bits of header, type and TLLI and 20 bits of its own fields, so its
// encoding returns 66.
enum : u16 { RRM_CSN_MEAS_REPORT = 10, RRM_CSN_CELL_CHG_FAIL = 11 };
enum : u8 { RRM_REPORT_NC = 0, RRM_REPORT_EXT = 1 };
// Encodes a Packet Measurement Report (10; vp_TypeOfRep 0 NC, 1 extended)
// or a Packet cell change failure (11) into a_rrm_CtrlBlockArray: the bits
// written before padding, -1 when a field does not fit, 0 for another kind.
s32 rrm86_10Csn1EncodMain(u16 vp_InfoType, u8 vp_TypeOfRep);
