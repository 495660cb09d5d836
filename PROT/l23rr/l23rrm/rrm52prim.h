// Layer-1 service primitives of the circuit-switched part: operation types
// (plain numbers) and bodies of the PH_ messages between the layer-1 task
// (process 0) and RR (3) or LAPDm (1).
//
// Bodies are byte records laid out as the layer-1 interface lays them out:
// each field at its natural alignment, every record (nested ones too) a
// multiple of 4 bytes. A 16- or 32-bit field is an octet array, high octet
// first (rtk_GetBe16 / rtk_PutBe16); the sender allocates the header and
// the body of the one primitive it sends. RR keeps them here until the
// layer-1 task's module publishes them.
#pragma once

#include "rtkproc.h"

// Fixes the contract with layer 1 as numbers that tag a message and byte records laid over its
// body; nothing here runs. A request goes down under its _REQ number, and answers and reports come
// back under _CNF and _IND numbers. The records are built from single octets, so the compiler adds
// no padding: gaps are spelled out as fields, and the checks at the end stop the build when an
// asserted size or offset moves. The numbers have holes, for example at 34 and 54, so they are not
// a dense table index.
enum : t_OperationType {
  L1C_INIT_TAT_REQ = 1,
  L1C_INIT_TAT_CNF = 2,
  PH_POWER_IND = 3,
  PH_IDLE_MEASURE_IND = 4,
  PH_DEDI_MEASURE_IND = 5,
  PH_DATA_IND = 6,
  PH_CCCH_IND = 7,
  PH_BSIC_IND = 8,
  PH_ALOHA_IND = 9,
  PH_ERROR_IND = 10,
  PH_SYNC_ERROR_IND = 11,
  PH_SMSCB_DATA_IND = 12,
  PH_PAGING_IND = 13,
  PH_INIT_CNF = 14,
  PH_POWER_CNF = 15,
  PH_IDLE_CNF = 16,
  PH_FULL_CCCH_CNF = 17,
  PH_DEDICATED_CNF = 18,
  PH_HO_END_CNF = 19,
  PH_REESTAB_CNF = 20,
  PH_MOD_SYSINFO_CNF = 21,
  PH_MOD_CHANNEL_CNF = 22,
  PH_MOD_ALLOC_CNF = 23,
  PH_MULTI_CTX_CNF = 24,
  PH_STOP_RACH_CNF = 25,
  PH_IS_BCCH_CNF = 26,
  PH_CIPHERING_CNF = 27,
  PH_TEST_MODE_CNF = 28,
  PH_SYS_DECODE_CNF = 29,
  PH_SYS_DECODE_REQ = 30,
  PH_POWER_REQ = 31,
  PH_INIT_REQ = 32,
  PH_IS_BCCH_REQ = 33,
  PH_IDLE_REQ = 35,
  PH_FULL_CCCH_REQ = 36,
  PH_DEDICATED_REQ = 37,
  PH_HO_END_REQ = 38,
  PH_REESTAB_REQ = 39,
  PH_MOD_SYSINFO_REQ = 40,
  PH_MOD_CHANNEL_REQ = 41,
  PH_MOD_ALLOC_REQ = 42,
  PH_MULTI_CTX_REQ = 43,
  PH_DATA_REQ = 44,
  PH_CIPHERING_REQ = 45,
  PH_SMSCB_READ_REQ = 46,
  PH_SMSCB_READ_CNF = 47,
  PH_SMSCB_STOP_REQ = 48,
  PH_SMSCB_STOP_CNF = 49,
  PH_SMSCB_SKIP_REQ = 50,
  PH_SMSCB_SKIP_CNF = 51,
  PH_TEST_MODE_REQ = 52,
  PH_STOP_RACH_REQ = 53,
  PH_PAGE_MODE_IND = 55,
  // Packet primitives RR's common rows take.
  PH_PACK_ERROR_IND = 60,
  PH_PACK_PAGE_MODE_IND = 73,
  PH_PACK_PBCCH_IND = 74,
};

// 0xFFFF contains the 0x8000 bit as well, so a test for no carrier has to come before a test of
// that bit.
enum : u16 { L1_ARFCN_NONE = 0xFFFF, L1_ARFCN_PCS = 0x8000 };
// These bound arrays inside messages, so a change alters body sizes for both sides. For example,
// 548 measurements of 4 octets make the 2192 octets of Ph_PowerInd_t.
enum : u16 { L1_MA_SIZE = 64, L1_BA_SIZE = 33, L1_POWER_IND_SIZE = 548, L1_CTX_SIZE = 65 };

typedef struct Measure_t {
  u8 Arfcn[2];
  u8 RxLev;  // 0..63, 255 = no valid measurement
  u8 v_Pad;
} Measure_t;

typedef struct Ph_Cnf_t {
  u8 Crt;
  u8 v_Pad[3];
} Ph_Cnf_t;

typedef struct Ph_PowerReq_t {
  u8 KeepSynchro;
  u8 FreqBand;
  u8 NbPwrMeas[2];
  u8 BaArfcn[L1_BA_SIZE][2];
  // The list starts at offset 4 and its 33 carriers of 2 octets end at 70; these two octets reach
  // the next multiple of four, 72.
  u8 v_Pad[2];
} Ph_PowerReq_t;

typedef struct Ph_PowerInd_t {
  Measure_t Meas[L1_POWER_IND_SIZE];
} Ph_PowerInd_t;

typedef struct Ph_IsBcchReq_t {
  u8 Arfcn[2];
  u8 v_Pad[2];
} Ph_IsBcchReq_t;

typedef struct Ph_SysDecodeReq_t {
  u8 SysinfoToDecode;
  u8 v_Pad[3];
} Ph_SysDecodeReq_t;

typedef struct Ph_IdleReq_t {
  u8 Arfcn[2];
  u8 NoMulti51Pch;
  u8 IdxBlocPch;
  u8 BsAgBlkRes;
  u8 CchCnfGrp;
  u8 BsPaMfrms;
  u8 SysReq;
  u8 SysinfoToDecode;
  u8 v_Pad[3];
} Ph_IdleReq_t;

typedef struct Ph_FullCcchReq_t {
  u8 CchCnfGrp;
  u8 RachPw;
  u8 RachParam;
  u8 EstabCause;
  u8 RandSize;
  u8 SendRach;
  u8 v_Pad[2];
} Ph_FullCcchReq_t;

typedef struct Ph_DedicatedReq_t {
  u8 Ma[L1_MA_SIZE][2];
  u8 MaBefore[L1_MA_SIZE][2];
  u8 Arfcn[2];
  u8 StartTime[2];
  u8 CiphKey[8];
  u8 TimeSlot;
  u8 MapConf;
  u8 Scn;
  u8 ActMode;
  u8 TimAdv;
  u8 TxPower;
  u8 HandoRef;
  u8 Rlt;
  u8 Tsc;
  // The one signed octet among these records: read as u8, -1 would become 255.
  s8 RealTimeDiff;
  u8 CiphMode;
  u8 CiphAlgo;
  u8 Maio;
  u8 Hsn;
  u8 FreqBand;
  u8 NbFreq;
  u8 MaioBefore;
  u8 HsnBefore;
  u8 FreqBandBefore;
  u8 NbFreqBefore;
  u8 GPRS_Access;
  // The 21 single octets from TimeSlot on end at 289; this one puts AMRConf on the even offset 290
  // that its 16-bit values need.
  u8 v_Pad1;
  u8 AMRConf[3][2];
  u8 v_Pad2[4];  // the documented 300 bytes
} Ph_DedicatedReq_t;

typedef struct Ph_HoEndReq_t {
  u8 TimAdv;
  u8 v_Pad[3];
} Ph_HoEndReq_t;

typedef struct Ph_ModSysinfoReq_t {
  u8 ActMode;
  u8 Rlt;
  u8 v_Pad[2];
} Ph_ModSysinfoReq_t;

typedef struct Ph_ModChannelReq_t {
  u8 Tsc;
  u8 Maio;
  u8 Hsn;
  u8 MapConf;
  u8 AMRConf[3][2];
  u8 v_Pad[2];
} Ph_ModChannelReq_t;

typedef struct Ph_ModAllocReq_t {
  u8 StartTime[2];
  u8 Ma[L1_MA_SIZE][2];
  u8 Tsc;
  u8 Maio;
  u8 Hsn;
  u8 FreqBand;
  u8 NbFreq;
  u8 v_Pad;
} Ph_ModAllocReq_t;

typedef struct CtxInfo_t {
  u8 Arfcn[2];
  u8 CtxParam;
  u8 v_Pad;
} CtxInfo_t;

// A head of 4 octets and 65 entries of 4 octets give 264. The array has its full size whatever
// NbOfCtx holds.
typedef struct Ph_MultiCtxReq_t {
  u8 NbOfCtx;
  u8 NewCtx;
  u8 v_Pad[2];
  CtxInfo_t CtxInfo[L1_CTX_SIZE];
} Ph_MultiCtxReq_t;

typedef struct Ph_CipheringReq_t {
  u8 CiphMode;
  u8 CiphAlgo;
  // The key starts at offset 2 here but at 260 in Ph_DedicatedReq_t, so code that handles both
  // cannot share one offset.
  u8 CiphKey[8];
  u8 v_Pad[2];
} Ph_CipheringReq_t;

typedef struct Ph_TestModeReq_t {
  u8 Mode;
  u8 v_Pad[3];
} Ph_TestModeReq_t;

typedef struct Ph_SmscbReadReq_t {
  u8 MapConf;
  u8 TimeSlot;
  u8 Tsc;
  u8 Scn;
  u8 Maio;
  u8 Hsn;
  u8 FreqBand;
  u8 NbFreq;
  u8 Ma[L1_MA_SIZE][2];
  u8 SmscbNextSlotIndex;
  u8 NbSmscbSlot;
  u8 SmscbSlotTable[49];
  u8 v_Pad;
} Ph_SmscbReadReq_t;

typedef struct Ph_IdleMeasInd_t {
  Measure_t Serving;
  u8 NbMeas;
  u8 v_Pad[3];
  Measure_t Meas[L1_BA_SIZE];
} Ph_IdleMeasInd_t;

// Nine octets and three of padding place MeasNear at 12; its six entries of 4 octets place MeasFar
// at 36, and 33 more entries end the record at 168.
typedef struct Ph_DediMeasInd_t {
  u8 Arfcn[2];
  u8 RxLevFull;
  u8 RxLevSub;
  u8 RxQualFull;
  u8 RxQualSub;
  u8 DtxUsed;
  u8 NbMeasNear;
  u8 NbMeasFar;
  u8 v_Pad[3];
  Measure_t MeasNear[6];
  Measure_t MeasFar[L1_BA_SIZE];
} Ph_DediMeasInd_t;

typedef struct Ph_DataInd_t {
  u8 DataChanType;
  u8 Data[23];
  u8 Bfi;
  u8 v_Pad[3];
} Ph_DataInd_t;

typedef struct Ph_CcchInd_t {
  u8 ChanType;  // 1 CCCH, 2 BCCH
  u8 Scn;
  u8 Data[23];
  u8 Bfi;
  u8 Arfcn[2];
} Ph_CcchInd_t;

typedef struct Ph_BsicInd_t {
  u8 Arfcn[2];
  u8 Bsic;
  u8 Bfi;
} Ph_BsicInd_t;

typedef struct Ph_AlohaInd_t {
  u8 FrameNumber[4];
  u8 AlohaRef;
  u8 v_Pad[3];
} Ph_AlohaInd_t;

typedef struct Ph_ErrorInd_t {
  u8 ErrorType;  // 16 radio link failure, 17 downlink signalling failure
  u8 v_Pad[3];
} Ph_ErrorInd_t;

typedef struct Ph_SyncErrorInd_t {
  u8 Arfcn[2];
  u8 v_Pad[2];
} Ph_SyncErrorInd_t;

// Data comes first here, while it sits at offset 1 in Ph_DataInd_t and at 2 in Ph_CcchInd_t, so
// where a frame starts depends on the operation type.
typedef struct Ph_SmscbDataInd_t {
  u8 Data[23];
  u8 Bfi;
  u8 Arfcn[2];
  u8 SmscbSlotNumber;
  u8 Scn;
} Ph_SmscbDataInd_t;

typedef struct Ph_DedicatedCnf_t {
  u8 Crt;
  u8 C_Value;
  u8 RxQual;
  u8 SignVar;
  // The octets are joined high octet first as 32 bits before the sign is taken: FF FF FF FE is -2.
  u8 MobTimeDiff[4];  // signed
} Ph_DedicatedCnf_t;

typedef struct Ph_PageModeInd_t {
  u8 PageMode;
  u8 v_Pad[3];
} Ph_PageModeInd_t;

static_assert(sizeof(Measure_t) == 4 && sizeof(Ph_PowerInd_t) == 2192);
static_assert(sizeof(Ph_PowerReq_t) == 72 && sizeof(Ph_IdleReq_t) == 12 && sizeof(Ph_FullCcchReq_t) == 8);
static_assert(sizeof(Ph_DedicatedReq_t) == 300 && offsetof(Ph_DedicatedReq_t, AMRConf) == 290);
static_assert(sizeof(Ph_ModChannelReq_t) == 12 && sizeof(Ph_ModAllocReq_t) == 136);
static_assert(sizeof(Ph_MultiCtxReq_t) == 264 && sizeof(Ph_CipheringReq_t) == 12);
static_assert(sizeof(Ph_SmscbReadReq_t) == 188 && sizeof(Ph_IdleMeasInd_t) == 140);
static_assert(sizeof(Ph_DediMeasInd_t) == 168 && offsetof(Ph_DediMeasInd_t, MeasNear) == 12 &&
              offsetof(Ph_DediMeasInd_t, MeasFar) == 36);
static_assert(sizeof(Ph_CcchInd_t) == 28 && offsetof(Ph_CcchInd_t, Arfcn) == 26);
static_assert(sizeof(Ph_BsicInd_t) == 4 && sizeof(Ph_AlohaInd_t) == 8 && sizeof(Ph_DedicatedCnf_t) == 8);
