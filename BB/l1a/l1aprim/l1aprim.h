// Layer 1 as the stack sees it: its mode, and the service primitives of the
// circuit-switched part, the PH_ family between RR (3), LAPDm (1) and the
// layer-1 task (0), and the two L1C_INIT_TAT_ messages with the
// environment (10). A primitive is a
// kernel message: the header and the body of that one primitive, which
// its sender allocates (sizeof(t_MsgHeader) + sizeof(body)).
//
// Bodies are records in memory: native fields at their natural alignment,
// each record padded (v_Pad) to a multiple of 4 bytes, the documented size.
#pragma once

#include <cstddef>

#include "rtkproc.h"

// Layer-1 mode: 0 W null, 1 S synchronising, 2 I idle, 3 F full CCCH,
// 4 D dedicated, 5 PI packet idle, 6 PF packet access, 7 PT packet transfer.
// Set by the layer-1 task; the audio interface and power saving read it.
enum : u8 { L1A_W = 0, L1A_S = 1, L1A_I = 2, L1A_F = 3, L1A_D = 4, L1A_PI = 5, L1A_PF = 6, L1A_PT = 7 };
inline u8 v_l1a_Mode;
// 1 once the frequency correction has settled; power saving calibrates
// the 32 kHz clock only then.
inline u8 v_l1s_FoiStabilized;

// Operation types: plain primitive numbers.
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
};
// 60 to 113: the packet primitives; 114 and above: no primitive.
enum : t_OperationType { PH_FIRST_PACKET = 60, PH_END = 114 };

// ---- Bodies -------------------------------------------------------------------

struct Ph_Cnf_t {
  u8 Crt;  // 0 = done
  u8 v_Pad[3];
};

struct t_L1cInitTatReq {
  u16 v_CellArfcn;
  s8 v_CellPower;  // dBm, -1 = unknown
};
struct t_L1cInitTatCnf {
  u8 v_Cnf;  // always 0
  u8 v_Pad[3];
};
union t_L1cEnv_Body {
  t_L1cInitTatReq s_Req;
  t_L1cInitTatCnf s_Cnf;
};
struct t_L1cEnv_Msg {
  t_MsgHeader Header;
  t_L1cEnv_Body Body;
};

enum : u16 { PH_BA_MAX = 33, PH_MA_MAX = 64, PH_POWER_ENTRIES = 548 };
// PH_ARFCN_PCS marks a PCS 1900 carrier in a power-campaign list.
enum : u16 { PH_ARFCN_NONE = 0xFFFF, PH_ARFCN_PCS = 0x8000 };

// Band bits of FreqBand.
enum : u8 { PH_BAND_P900 = 1, PH_BAND_E900 = 2, PH_BAND_DCS = 4, PH_BAND_PCS = 8, PH_BAND_850 = 16 };

struct Ph_PowerReq_t {
  u8 KeepSynchro;  // 0 full campaign from null mode; 2 short campaign
  u8 FreqBand;
  u16 NbPwrMeas;  // 0 = whole bands
  u16 BaArfcn[PH_BA_MAX];
  u8 v_Pad[2];
};

struct Measure_t {
  u16 Arfcn;
  u8 RxLev;  // 0..63, 255 = no valid measurement
  u8 v_Pad;
};
struct Ph_PowerInd_t {
  Measure_t Meas[PH_POWER_ENTRIES];  // Arfcn 0xFFFF ends a shorter list
};

struct Ph_IsBcchReq_t {
  u16 Arfcn;
  u8 v_Pad[2];
};

struct Ph_IdleReq_t {
  u16 Arfcn;
  u8 NoMulti51Pch;     // 255 = no paging
  u8 IdxBlocPch;       // 254 = not given
  u8 BsAgBlkRes;       // 254 = not given
  u8 CchCnfGrp;        // bits 0-1 CCCH group; bits 5-7 = 1: combined
  u8 BsPaMfrms;        // BS_PA_MFRMS - 2
  u8 SysReq;
  u8 SysinfoToDecode;
  u8 v_Pad[3];
};

struct Ph_FullCcchReq_t {
  u8 CchCnfGrp;
  u8 RachPw;
  u8 RachParam;  // bits 6-7 max retransmissions, bits 2-5 tx-integer code
  u8 EstabCause;
  u8 RandSize;
  u8 SendRach;
  u8 v_Pad[2];
};

// MapConf: bit 0 traffic channel; bit 1 half rate / SDCCH/4; bits 2-6 mode.
struct Ph_DedicatedReq_t {
  u16 Ma[PH_MA_MAX];
  u16 MaBefore[PH_MA_MAX];
  u16 Arfcn;
  u16 StartTime;  // 0xFFFF = none
  u8 CiphKey[8];
  u8 TimeSlot;
  u8 MapConf;
  u8 Scn;
  u8 ActMode;  // bits 0-2 access type, 3 refuse TA > 63, 5 access bursts, 6 PWRC, 7 DTX
  u8 TimAdv;   // 255 = not given
  u8 TxPower;
  u8 HandoRef;
  u8 Rlt;
  u8 Tsc;
  s8 RealTimeDiff;
  u8 CiphMode;  // 0 none, 1 start, 2 keep
  u8 CiphAlgo;  // 0 A5/1, 1 A5/2
  u8 Maio;
  u8 Hsn;
  u8 FreqBand;
  u8 NbFreq;
  u8 MaioBefore;  // 255 = no allocation before the starting time
  u8 HsnBefore;
  u8 FreqBandBefore;
  u8 NbFreqBefore;
  u8 GPRS_Access;
  u8 v_Pad1;
  u16 AMRConf[3];  // {0, 0xFFFF, 0xFFFF} when absent
  u8 v_Pad2[4];
};

struct Ph_HoEndReq_t {
  u8 TimAdv;
  u8 v_Pad[3];
};

struct Ph_ModSysinfoReq_t {
  u8 ActMode;  // bit 7 DTX, bit 6 PWRC
  u8 Rlt;      // 255 = unchanged
  u8 v_Pad[2];
};

struct Ph_ModChannelReq_t {
  u8 Tsc;
  u8 Maio;
  u8 Hsn;
  u8 MapConf;
  u16 AMRConf[3];
  u8 v_Pad[2];
};

struct Ph_ModAllocReq_t {
  u16 StartTime;
  u16 Ma[PH_MA_MAX];
  u8 Tsc;
  u8 Maio;  // 255 = only check the starting time
  u8 Hsn;
  u8 FreqBand;
  u8 NbFreq;
  u8 v_Pad;
};

enum : u8 { PH_CTX_MAX = 65 };
struct CtxInfo_t {
  u16 Arfcn;
  u8 CtxParam;  // 1..10
  u8 v_Pad;
};
// The message length covers only the NbOfCtx entries sent.
struct Ph_MultiCtxReq_t {
  u8 NbOfCtx;
  u8 NewCtx;
  CtxInfo_t CtxInfo[PH_CTX_MAX];
  u8 v_Pad[2];
};

struct Ph_IdleMeasInd_t {
  Measure_t Serving;
  u8 NbMeas;
  Measure_t Meas[PH_BA_MAX];
  u8 v_Pad[2];
};

enum : u8 { PH_NEAR_MAX = 6 };
struct Ph_DediMeasInd_t {
  u16 Arfcn;
  u8 RxLevFull;
  u8 RxLevSub;
  u8 RxQualFull;
  u8 RxQualSub;
  u8 DtxUsed;
  u8 NbMeasNear;
  u8 NbMeasFar;
  Measure_t MeasNear[PH_NEAR_MAX];
  Measure_t MeasFar[PH_BA_MAX];
  u8 v_Pad[2];
};

enum : u8 { PH_L2_FRAME = 23 };
struct Ph_DataReq_t {
  u8 DataChanType;
  u16 T200Ref;
  u16 T200Val;
  u8 Data[PH_L2_FRAME];
  u8 v_Pad[3];
};
// An uplink record of LAPDm's queues: a message header, then the body.
struct t_l1_DataReqRecord {
  t_MsgHeader Header;
  Ph_DataReq_t Body;
};

// DataChanType of PH_DATA_IND.
enum : u8 { PH_CHAN_SACCH = 1, PH_CHAN_SDCCH = 2, PH_CHAN_FACCH_F = 3, PH_CHAN_FACCH_H = 4 };
struct Ph_DataInd_t {
  u8 DataChanType;
  u8 Data[PH_L2_FRAME];
  u8 Bfi;
  u8 v_Pad[3];
};

enum : u8 { PH_CHAN_CCCH = 1, PH_CHAN_BCCH = 2 };
struct Ph_CcchInd_t {
  u8 ChanType;
  u8 Scn;
  u8 Data[PH_L2_FRAME];
  u8 Bfi;
  u16 Arfcn;
};

struct Ph_BsicInd_t {
  u16 Arfcn;
  u8 Bsic;
  u8 Bfi;
};

struct Ph_AlohaInd_t {
  u32 FrameNumber;
  u8 AlohaRef;
  u8 v_Pad[3];
};

struct Ph_CipheringReq_t {
  u8 CiphMode;
  u8 CiphAlgo;
  u8 CiphKey[8];
  u8 v_Pad[2];
};

enum : u8 { PH_ERR_RADIO_LINK = 16, PH_ERR_DOWNLINK_SIGNALLING = 17 };
struct Ph_ErrorInd_t {
  u8 ErrorType;
  u8 v_Pad[3];
};

struct Ph_SyncErrorInd_t {
  u16 Arfcn;
  u8 v_Pad[2];
};

struct Ph_TestModeReq_t {
  u8 Mode;
  u8 v_Pad[3];
};

enum : u8 { PH_SMSCB_SLOTS = 49 };
struct Ph_SmscbReadReq_t {
  u8 MapConf;
  u8 TimeSlot;
  u8 Tsc;
  u8 Scn;
  u8 Maio;
  u8 Hsn;
  u8 FreqBand;
  u8 NbFreq;
  u16 Ma[PH_MA_MAX];
  u8 SmscbNextSlotIndex;
  u8 NbSmscbSlot;  // 255 = every slot
  u8 SmscbSlotTable[PH_SMSCB_SLOTS];
  u8 v_Pad;
};

struct Ph_SmscbDataInd_t {
  u8 Data[PH_L2_FRAME];
  u8 Bfi;
  u16 Arfcn;
  u8 SmscbSlotNumber;
  u8 Scn;
};

struct Ph_SysDecodeReq_t {
  u8 SysinfoToDecode;
  u8 v_Pad[3];
};

struct Ph_DedicatedCnf_t {
  u8 Crt;  // 0 done, 2 target not synchronised, 3 TA out of range
  u8 C_Value;
  u8 RxQual;
  u8 SignVar;
  s32 MobTimeDiff;
};

struct Ph_PagingInd_t {
  u8 TypId;
  u8 ChanNeeded;
  u8 v_Pad[2];
};

struct Ph_PageModeInd_t {
  u8 PageMode;
  u8 v_Pad[3];
};

union Body_t {
  Ph_PowerReq_t Ph_PowerReq;
  Ph_PowerInd_t Ph_PowerInd;
  Ph_IsBcchReq_t Ph_IsBcchReq;
  Ph_IdleReq_t Ph_IdleReq;
  Ph_FullCcchReq_t Ph_FullCcchReq;
  Ph_DedicatedReq_t Ph_DedicatedReq;
  Ph_HoEndReq_t Ph_HoEndReq;
  Ph_ModSysinfoReq_t Ph_ModSysinfoReq;
  Ph_ModChannelReq_t Ph_ModChannelReq;
  Ph_ModAllocReq_t Ph_ModAllocReq;
  Ph_MultiCtxReq_t Ph_MultiCtxReq;
  Ph_IdleMeasInd_t Ph_IdleMeasInd;
  Ph_DediMeasInd_t Ph_DediMeasInd;
  Ph_DataReq_t Ph_DataReq;
  Ph_DataInd_t Ph_DataInd;
  Ph_CcchInd_t Ph_CcchInd;
  Ph_BsicInd_t Ph_BsicInd;
  Ph_AlohaInd_t Ph_AlohaInd;
  Ph_CipheringReq_t Ph_CipheringReq;
  Ph_ErrorInd_t Ph_ErrorInd;
  Ph_SyncErrorInd_t Ph_SyncErrorInd;
  Ph_TestModeReq_t Ph_TestModeReq;
  Ph_SmscbReadReq_t Ph_SmscbReadReq;
  Ph_SmscbDataInd_t Ph_SmscbDataInd;
  Ph_SysDecodeReq_t Ph_SysDecodeReq;
  Ph_DedicatedCnf_t Ph_DedicatedCnf;
  Ph_PagingInd_t Ph_PagingInd;
  Ph_PageModeInd_t Ph_PageModeInd;
  Ph_Cnf_t Ph_IdentityCnf;
  Ph_Cnf_t Ph_Cnf;
};

struct Msg_t {
  t_MsgHeader Header;
  Body_t Body;
};

// Bytes a sender allocates for a primitive with body type T.
template <typename T>
constexpr u16 ph_MsgSize() {
  return static_cast<u16>(sizeof(t_MsgHeader) + sizeof(T));
}

// The documented sizes.
static_assert(sizeof(Ph_Cnf_t) == 4 && sizeof(t_L1cInitTatReq) == 4 && sizeof(t_L1cInitTatCnf) == 4);
static_assert(sizeof(Measure_t) == 4 && sizeof(CtxInfo_t) == 4 && sizeof(Ph_PowerInd_t) == 2192);
static_assert(sizeof(Ph_PowerReq_t) == 72 && sizeof(Ph_IsBcchReq_t) == 4 && sizeof(Ph_SysDecodeReq_t) == 4);
static_assert(sizeof(Ph_IdleReq_t) == 12 && sizeof(Ph_FullCcchReq_t) == 8);
static_assert(sizeof(Ph_DedicatedReq_t) == 300 && offsetof(Ph_DedicatedReq_t, AMRConf) == 290);
static_assert(sizeof(Ph_HoEndReq_t) == 4 && sizeof(Ph_ModSysinfoReq_t) == 4);
static_assert(sizeof(Ph_ModChannelReq_t) == 12 && sizeof(Ph_ModAllocReq_t) == 136);
static_assert(sizeof(Ph_MultiCtxReq_t) == 264 && offsetof(Ph_MultiCtxReq_t, CtxInfo) == 2);
static_assert(sizeof(Ph_CipheringReq_t) == 12 && sizeof(Ph_TestModeReq_t) == 4);
static_assert(sizeof(Ph_SmscbReadReq_t) == 188 && sizeof(Ph_SmscbDataInd_t) == 28);
static_assert(sizeof(Ph_IdleMeasInd_t) == 140 && sizeof(Ph_DediMeasInd_t) == 168);
static_assert(sizeof(t_MsgHeader) + sizeof(Ph_DataReq_t) == 40 && sizeof(Ph_DataInd_t) == 28);
static_assert(sizeof(Ph_CcchInd_t) == 28 && offsetof(Ph_CcchInd_t, Arfcn) == 26);
static_assert(sizeof(Ph_BsicInd_t) == 4 && sizeof(Ph_AlohaInd_t) == 8 && sizeof(Ph_DedicatedCnf_t) == 8);
static_assert(sizeof(Ph_ErrorInd_t) == 4 && sizeof(Ph_SyncErrorInd_t) == 4);
static_assert(sizeof(Ph_PagingInd_t) == 4 && sizeof(Ph_PageModeInd_t) == 4);
