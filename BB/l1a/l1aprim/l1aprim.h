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
// 60 to 113: the packet primitives of RR (PH_PACK_) and MAC (MACPH_PACK_);
// 114 and above: no primitive. Those marked "not sent" are reserved: no
// process emits them, so none waits for them.
enum : t_OperationType { PH_FIRST_PACKET = 60, PH_END = 114 };
enum : t_OperationType {
  PH_PACK_ERROR_IND = 60,                  // L1A -> RR
  PH_PACK_EXT_MEAS_REQ = 61,               // RR -> L1A
  PH_PACK_EXT_MEAS_CNF = 62,               // L1A -> RR, with the results
  PH_PACK_IDLE_51_REQ = 63,                // RR -> L1A
  PH_PACK_IDLE_51_CNF = 64,                // not sent
  PH_PACK_IDLE_52_REQ = 65,                // RR -> L1A
  PH_PACK_IDLE_52_CNF = 66,                // not sent
  PH_PACK_INT_MEAS_REQ = 67,               // RR -> L1A
  PH_PACK_INT_MEAS_CNF = 68,               // not sent
  PH_PACK_MEAS_IND = 69,                   // L1A -> RR
  PH_PACK_NC12_MEAS_REQ = 70,              // RR -> L1A
  PH_PACK_NC12_MEAS_CNF = 71,              // not sent
  PH_PACK_NC12_MEAS_IND = 72,              // L1A -> RR
  PH_PACK_PAGE_MODE_IND = 73,              // L1A -> RR
  PH_PACK_PBCCH_IND = 74,                  // L1A -> RR
  PH_PACK_PSI_DECODE_REQ = 75,             // RR -> L1A
  PH_PACK_PSI_DECODE_CNF = 76,             // not sent
  PH_PACK_READ_NEAR_BCCH_REQ = 77,         // RR -> L1A
  PH_PACK_READ_NEAR_BCCH_CNF = 78,         // not sent
  PH_PACK_REESTAB_REQ = 79,                // RR -> L1A, no body
  PH_PACK_REESTAB_CNF = 80,                // L1A -> RR
  PH_PACK_SCH_REQ = 81,                    // RR -> L1A
  PH_PACK_SCH_CNF = 82,                    // not sent
  PH_PACK_SI_DECODE_REQ = 83,              // RR -> L1A
  PH_PACK_SI_DECODE_CNF = 84,              // not sent
  PH_PACK_UPDATE_TRANSFER_REQ = 85,        // -> L1A (handled; no sender in this system)
  PH_PACK_UPDATE_TRANSFER_CNF = 86,        // not sent
  MACPH_PACK_ALOHA_52_IND = 87,            // L1A -> MAC
  MACPH_PACK_CTRL_ACK_REQ = 88,            // MAC -> L1A
  MACPH_PACK_CTRL_ACK_CNF = 89,            // not sent
  MACPH_PACK_DL_SINGLE_BLOCK_REQ = 90,     // MAC -> L1A
  MACPH_PACK_DL_SINGLE_BLOCK_CNF = 91,     // not sent
  PH_PACK_EXHAUST_ALLOC_IND = 92,          // not sent
  MACPH_PACK_FULL_PCCCH_REQ = 93,          // MAC -> L1A
  MACPH_PACK_FULL_PCCCH_CNF = 94,          // not sent
  MACPH_PACK_PDCH_RELEASE_REQ = 95,        // MAC -> L1A
  MACPH_PACK_PDCH_RELEASE_CNF = 96,        // not sent
  MACPH_PACK_REPEAT_ALLOC_REQ = 97,        // MAC -> L1A
  MACPH_PACK_REPEAT_ALLOC_CNF = 98,        // L1A -> MAC
  MACPH_PACK_REPEAT_ALLOC_REJ = 99,        // L1A -> MAC
  MACPH_PACK_STOP_PRACH_REQ = 100,         // -> L1A (handled; no sender in this system), no body
  MACPH_PACK_STOP_PRACH_CNF = 101,         // not sent
  MACPH_PACK_TRANSFER_REQ = 102,           // MAC -> L1A
  MACPH_PACK_TRANSFER_CNF = 103,           // L1A -> MAC
  MACPH_PACK_TRANSFER_REJ = 104,           // L1A -> MAC
  MACPH_PACK_UL_SINGLE_BLOCK_REQ = 105,    // MAC -> L1A
  MACPH_PACK_UL_SINGLE_BLOCK_CNF = 106,    // L1A -> MAC
  MACPH_PACK_UL_SINGLE_BLOCK_REJ = 107,    // L1A -> MAC
  MACPH_PACK_UPDATE_FULL_PCCCH_REQ = 108,  // MAC -> L1A
  MACPH_PACK_UPDATE_FULL_PCCCH_CNF = 109,  // not sent
  MACPH_PACK_UPDATE_TA_TX_REQ = 110,       // MAC -> L1A
  MACPH_PACK_UPDATE_TA_TX_CNF = 111,       // not sent
  MACPH_PACK_TEST_MODE_REQ = 112,          // MAC -> L1A
  MACPH_PACK_TEST_MODE_CNF = 113,          // L1A -> MAC
};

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

// ---- Packet bodies ----------------------------------------------------------------
// A timeslot map has bit 7 = timeslot 0. A start time or frame number is
// modulo 42432, 65535 = none (at once). RxLev 255 = not measured.

enum : u8 { PH_PACK_NB_FREQ_NONE = 255, PH_PACK_NB_FREQ_CTRL_ACK = 254, PH_PACK_EM_MAX = 32, PH_PACK_SCH_MAX = 6,
            PH_PACK_NEAR_MAX = 6, PH_PACK_BLOCK = 23 };
enum : u16 { PH_PACK_NO_TIME = 0xFFFF };

struct t_l1a_FreqAlloc {
  u8 Maio;
  u8 Hsn;
  u8 FreqBand;
  u8 NbFreq;  // valid MA entries; 254 and 255 are markers where a Part says so
  u16 MA[PH_MA_MAX];
};
struct t_l1a_Packet_TA {
  u8 TA;
  u8 UL_TA_Index;
  u8 UL_TA_TN;
  u8 DL_TA_Index;
  u8 DL_TA_TN;
  u8 v_Pad[3];
};
struct t_l1a_GlobalPowerControlParam {
  u8 Alpha, T_AVG_W, T_AVG_T, Pb, PC_MeasChan, N_AVG_I;
  u8 v_Pad[2];
};
struct t_l1a_CCCH_Desc {
  u8 BsAgBlkRes;
  u8 CchCnfGrp;  // bits 0-1: CCCH group (timeslot 2 x group); bit 5: combined with SDCCH/4
  u8 BsPaMfrms;  // as coded; the task adds 2
  u8 v_Pad;
};
struct t_l1a_NormalPagingParam {
  u8 NoMulti51Pch;
  u8 IdxBlocPch;
  u8 v_Pad[2];
};
struct t_l1a_SplitPagingParam {
  u16 PagingBitMap[64];  // one word per 51-multiframe of the cycle
  u16 Split_PG_Cycle;
  u8 v_Pad[2];
};
struct t_l1a_SI_Decoding {
  u16 SI_ToDecode;
  u8 SI_DecodingMode;
  u8 v_Pad;
};
struct t_l1a_PSI_Decoding {
  u8 PSI_DecodingMode;
  u8 PSI_ToDecode;
  u16 PSI_HR_BitMap;
  u16 PSI_LR_BitMap[4];
};
struct t_l1a_PSI_Param {
  u8 PSI1_RepeatPeriod;  // period in 52-multiframes - 1
  u8 PSI_Count_HR;
  u8 PSI_Count_LR;
  u8 v_Pad;
};
struct t_l1a_PCCCH_Org {
  u8 BS_PBCCH_BLKS, BS_PAG_BLKS_RES, BS_PRACH_BLKS;
  u8 v_Pad;
};
struct t_l1a_NC_MeasParam {
  u8 NC_Mode, NC_ReportingPeriod_I, NC_ReportingPeriod_T;
  u8 v_Pad;
};
struct t_l1a_PRACH_ControlParam {
  u8 MaxRetrans, S, TxInteger, PersistenceLevel;
};
enum : u8 { PH_TBF_FROM_MSG = 0, PH_TBF_NONE_1 = 1, PH_TBF_KEEP = 2, PH_TBF_NONE_3 = 3, PH_TBF_SPECIAL = 4 };
enum : u8 { PH_MAC_FIXED = 1, PH_MAC_DYNAMIC = 2, PH_MAC_EXT_DYNAMIC = 3 };
struct t_l1a_TBF_Mode {
  u8 DL_Action;
  u8 UL_Action;
  u8 MAC_Mode;
  u8 v_Pad;
};
struct t_l1a_DL_MeasMapping {
  u16 DL_MeasStartTime;
  u8 DL_MeasInterval;
  u8 DL_MeasBitmap;
};
struct t_l1a_DL_Allocation {
  t_l1a_DL_MeasMapping DL_MeasMapping;
  u8 DL_TFI;
  u8 DL_TimeslotAllocation;
  u8 v_Pad[2];
};
struct t_l1a_UL_FixedAllocation {
  u8 UL_DownlinkControlTimeslot;
  u8 UL_BlocksOrBlockPeriods;  // 1 = one bit per block period, 0 = one bit per block
  u8 UL_AllocationBitmapLength;
  u8 UL_AllocationBitmap[16];
  u8 v_Pad;
};
struct t_l1a_UL_DynamicAllocation {
  u8 UL_USF[8];
  u8 UL_USF_Granularity;
  u8 v_Pad[3];
};
struct t_l1a_UL_Allocation {
  t_l1a_UL_FixedAllocation UL_FixedAllocation;
  t_l1a_UL_DynamicAllocation UL_DynamicAllocation;
  u32 TLLI;
  u8 UL_TFI;
  u8 UL_TimeslotAllocation;
  u8 v_Pad[2];
};
struct t_l1a_BTS_DownPwrControl {
  u8 P0, PR_Mode, BTS_PWR_CTRL_Mode;
  u8 v_Pad;
};
struct t_l1a_IntChan {
  u8 IntChanId;
  u8 TimeslotAllocation;
  u8 v_Pad[2];
  t_l1a_FreqAlloc FreqAlloc;
};
struct t_l1a_IntMeasParam {
  u8 IntMode;
  u8 N_AVG_I;
  u8 v_Pad[2];
  t_l1a_IntChan IntChan;
};
struct t_l1a_ExtMeasParam {
  u16 IntArfcn_EM;
  u8 NbMeas_EM;  // at most 32
  u8 v_Pad;
  u16 ArfcnList_EM[PH_PACK_EM_MAX];
};

struct t_l1a_Ph_PackErrorInd {
  u8 PacketError;  // always 2
  u8 v_Pad[3];
};
struct t_l1a_Ph_PackExtMeasReq {
  t_l1a_ExtMeasParam ExtMeasParam;
};
struct t_l1a_Ph_PackExtMeasCnf {
  u8 NbMeas_EM;
  u8 RxLev_EM[PH_PACK_EM_MAX];
  u8 IntMeas_EM[8];
  u8 v_Pad[3];
};
struct t_l1a_Ph_PackIdle51Req {
  u16 Arfcn;
  u8 PagingAction;  // 0..4
  u8 v_Pad;
  t_l1a_CCCH_Desc CCCH_Desc;
  t_l1a_NormalPagingParam NormalPagingParam;
  t_l1a_SplitPagingParam SplitPagingParam;
  t_l1a_GlobalPowerControlParam GlobalPowerControlParam;
  t_l1a_SI_Decoding SI_Decoding;
  t_l1a_NC_MeasParam NC_MeasParam;
};
struct t_l1a_Ph_PackIdle52Req {
  u16 Arfcn;
  u8 PagingAction;  // 0, 2 or 4
  u8 Start_PSI1;    // 1 = start at the next PSI1 of a new cell
  t_l1a_CCCH_Desc CCCH_Desc;
  t_l1a_NormalPagingParam NormalPagingParam;
  t_l1a_PCCCH_Org PCCCH_Org;
  t_l1a_SplitPagingParam SplitPagingParam;
  t_l1a_PSI_Param PSI_Param;
  t_l1a_PSI_Decoding PSI_Decoding;
  u8 TimeSlot_PBCCH;
  u8 Tsc_PBCCH;
  u8 TimeSlot_PCCCH;
  u8 Tsc_PCCCH;
  t_l1a_FreqAlloc FreqAlloc_PBCCH;
  t_l1a_FreqAlloc FreqAlloc_PCCCH;
  t_l1a_GlobalPowerControlParam GlobalPowerControlParam;
  t_l1a_NC_MeasParam NC_MeasParam;
};
struct t_l1a_Ph_PackIntMeasReq {
  t_l1a_IntMeasParam IntMeasParam;
};
struct t_l1a_Ph_PackMeasInd {
  Measure_t Serving;
  Measure_t Meas[PH_BA_MAX];
  u8 NbMeas;
  u8 TimeReference;
  u8 v_Pad[2];
};
struct t_l1a_Ph_PackNc12MeasReq {
  t_l1a_NC_MeasParam NC_MeasParam;
};
struct t_l1a_Ph_PackNc12MeasInd {
  Measure_t Serving;
  Measure_t MeasNear[PH_PACK_NEAR_MAX];  // synchronised neighbours only
  u8 NbMeasNear;
  u8 IntMeas_NC;
  u8 v_Pad[2];
};
struct t_l1a_Ph_PackPageModeInd {
  u8 PageMode;  // 2 = paging reorganisation
  u8 v_Pad[3];
};
struct t_l1a_Ph_PackPbcchInd {
  u8 Data[PH_PACK_BLOCK];
  u8 Bfi;
  u8 RateGroup;
  u8 RateGroupIndex;
  u16 Arfcn;
};
struct t_l1a_Ph_PackPsiDecodeReq {
  t_l1a_PSI_Decoding PSI_Decoding;
};
struct t_l1a_Ph_PackReadNearBcchReq {
  u16 Arfcn;
  u16 SI_ToDecode;
};
struct t_l1a_Ph_PackSchReq {
  u16 ArfcnList_SCH[PH_PACK_SCH_MAX];
  u8 NbMeas_SCH;  // at most 6
  u8 v_Pad[3];
};
struct t_l1a_Ph_PackSiDecodeReq {
  t_l1a_SI_Decoding SI_Decoding;
};
struct t_l1a_Ph_PackUpdateTransferReq {
  t_l1a_PCCCH_Org PCCCH_Org;
  t_l1a_PSI_Param PSI_Param;
  u8 Config51Or52;  // 1 = PBCCH present
  u8 TimeSlot_PBCCH;
  u8 Tsc_PBCCH;
  u8 v_Pad;
  t_l1a_FreqAlloc FreqAlloc_PBCCH;
};
struct t_l1a_Macph_PackAloha52Ind {
  u16 FN_Modulo42432;
  u16 PRACH_RandomReference;
};
struct t_l1a_Macph_PackCtrlAckReq {
  u8 PMAX;
  u8 TimeSlot;
  u8 Tsc;
  u8 AccessBurstType;
  t_l1a_FreqAlloc FreqAlloc;  // NbFreq 255 with PBCCH, at most 254 without
};
struct t_l1a_Macph_PackDlSingleBlockReq {
  u16 StartTime;  // never 65535
  u8 TimeSlot;
  u8 Tsc;
  t_l1a_FreqAlloc FreqAlloc;
};
struct t_l1a_Macph_PackFullPccchReq {
  t_l1a_PRACH_ControlParam PRACH_ControlParam;
  u8 AccessBurstType;
  u8 PRACH_RandomSize;
  u8 PRACH_Data;
  u8 PMAX;
};
struct t_l1a_Macph_PackPdchReleaseReq {
  u8 TimeSlots_Available;
  u8 v_Pad[3];
};
struct t_l1a_Macph_PackRepeatAllocReq {
  t_l1a_Packet_TA Packet_TA;
  u8 Gamma[8];
  u8 Alpha;
  u8 TsOverride;
  u16 FN_Modulo42432;  // 65535 = stop repeating
};
struct t_l1a_Macph_PackTransferReq {
  t_l1a_TBF_Mode TBF_Mode;
  t_l1a_DL_Allocation DL_Allocation;
  t_l1a_UL_Allocation UL_Allocation;
  t_l1a_Packet_TA Packet_TA;
  t_l1a_BTS_DownPwrControl BTS_DownPwrControl;
  u8 Gamma[8];
  u8 Alpha;
  u8 PMAX;
  u8 AccessBurstType;
  u8 Tsc;
  u16 StartTime;
  u8 IntChanId;
  u8 IntChanIdBefore;
  t_l1a_FreqAlloc FreqAlloc;        // valid from the start time
  t_l1a_FreqAlloc FreqAllocBefore;  // NbFreq 255 none; 254 none, a control acknowledgement first
  u16 FN_Modulo42432;
  u8 v_Pad[2];
};
enum : u8 { PH_REJ_SYNC_1 = 1, PH_REJ_SYNC_2 = 2, PH_REJ_CANCELLED = 3, PH_REJ_ELAPSED = 4 };
struct t_l1a_Macph_PackTransferRej {
  u8 Cause;
  u8 v_Pad[3];
};
struct t_l1a_Macph_PackUlSingleBlockReq {
  u16 StartTime;  // never 65535
  u8 Gamma_TN;
  u8 Alpha;
  t_l1a_Packet_TA Packet_TA;
  u8 PMAX;
  u8 TimeSlot;
  u8 Tsc;
  u8 Data[PH_PACK_BLOCK];
  u8 v_Pad[2];
  t_l1a_FreqAlloc FreqAlloc;
};
struct t_l1a_Macph_PackUpdateFullPccchReq {
  u8 PersistenceLevel;
  u8 v_Pad[3];
};
struct t_l1a_Macph_PackUpdateTaTxReq {
  t_l1a_Packet_TA Packet_TA;
  t_l1a_GlobalPowerControlParam GlobalPowerControlParam;
  u8 Gamma[8];
  u8 PMAX;
  u8 TA_TX_Update;
  u8 v_Pad[2];
};
struct t_l1a_Macph_PackTestModeReq {
  u8 Mode;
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
  t_l1a_Ph_PackErrorInd Ph_PackErrorInd;
  t_l1a_Ph_PackExtMeasReq Ph_PackExtMeasReq;
  t_l1a_Ph_PackExtMeasCnf Ph_PackExtMeasCnf;
  t_l1a_Ph_PackIdle51Req Ph_PackIdle51Req;
  t_l1a_Ph_PackIdle52Req Ph_PackIdle52Req;
  t_l1a_Ph_PackIntMeasReq Ph_PackIntMeasReq;
  t_l1a_Ph_PackMeasInd Ph_PackMeasInd;
  t_l1a_Ph_PackNc12MeasReq Ph_PackNc12MeasReq;
  t_l1a_Ph_PackNc12MeasInd Ph_PackNc12MeasInd;
  t_l1a_Ph_PackPageModeInd Ph_PackPageModeInd;
  t_l1a_Ph_PackPbcchInd Ph_PackPbcchInd;
  t_l1a_Ph_PackPsiDecodeReq Ph_PackPsiDecodeReq;
  t_l1a_Ph_PackReadNearBcchReq Ph_PackReadNearBcchReq;
  t_l1a_Ph_PackSchReq Ph_PackSchReq;
  t_l1a_Ph_PackSiDecodeReq Ph_PackSiDecodeReq;
  t_l1a_Ph_PackUpdateTransferReq Ph_PackUpdateTransferReq;
  t_l1a_Macph_PackAloha52Ind Macph_PackAloha52Ind;
  t_l1a_Macph_PackCtrlAckReq Macph_PackCtrlAckReq;
  t_l1a_Macph_PackDlSingleBlockReq Macph_PackDlSingleBlockReq;
  t_l1a_Macph_PackFullPccchReq Macph_PackFullPccchReq;
  t_l1a_Macph_PackPdchReleaseReq Macph_PackPdchReleaseReq;
  t_l1a_Macph_PackRepeatAllocReq Macph_PackRepeatAllocReq;
  t_l1a_Macph_PackTransferReq Macph_PackTransferReq;
  t_l1a_Macph_PackTransferRej Macph_PackTransferRej;
  t_l1a_Macph_PackUlSingleBlockReq Macph_PackUlSingleBlockReq;
  t_l1a_Macph_PackUpdateFullPccchReq Macph_PackUpdateFullPccchReq;
  t_l1a_Macph_PackUpdateTaTxReq Macph_PackUpdateTaTxReq;
  t_l1a_Macph_PackTestModeReq Macph_PackTestModeReq;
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

// The packet family's documented sizes and offsets.
static_assert(sizeof(t_l1a_FreqAlloc) == 132 && sizeof(t_l1a_Packet_TA) == 8);
static_assert(sizeof(t_l1a_GlobalPowerControlParam) == 8 && sizeof(t_l1a_SplitPagingParam) == 132);
static_assert(sizeof(t_l1a_PSI_Decoding) == 12 && sizeof(t_l1a_DL_Allocation) == 8);
static_assert(sizeof(t_l1a_UL_FixedAllocation) == 20 && sizeof(t_l1a_UL_DynamicAllocation) == 12);
static_assert(sizeof(t_l1a_UL_Allocation) == 40 && offsetof(t_l1a_UL_Allocation, TLLI) == 32);
static_assert(sizeof(t_l1a_IntChan) == 136 && sizeof(t_l1a_IntMeasParam) == 140);
static_assert(offsetof(t_l1a_IntMeasParam, IntChan) == 4 && offsetof(t_l1a_IntChan, FreqAlloc) == 4);
static_assert(sizeof(t_l1a_ExtMeasParam) == 68 && offsetof(t_l1a_ExtMeasParam, ArfcnList_EM) == 4);
static_assert(sizeof(t_l1a_Ph_PackErrorInd) == 4 && sizeof(t_l1a_Ph_PackExtMeasCnf) == 44);
static_assert(offsetof(t_l1a_Ph_PackExtMeasCnf, IntMeas_EM) == 33);
static_assert(sizeof(t_l1a_Ph_PackIdle51Req) == 160 && offsetof(t_l1a_Ph_PackIdle51Req, SplitPagingParam) == 12 &&
              offsetof(t_l1a_Ph_PackIdle51Req, GlobalPowerControlParam) == 144 &&
              offsetof(t_l1a_Ph_PackIdle51Req, SI_Decoding) == 152 && offsetof(t_l1a_Ph_PackIdle51Req, NC_MeasParam) == 156);
static_assert(sizeof(t_l1a_Ph_PackIdle52Req) == 444 && offsetof(t_l1a_Ph_PackIdle52Req, SplitPagingParam) == 16 &&
              offsetof(t_l1a_Ph_PackIdle52Req, PSI_Param) == 148 && offsetof(t_l1a_Ph_PackIdle52Req, PSI_Decoding) == 152 &&
              offsetof(t_l1a_Ph_PackIdle52Req, TimeSlot_PBCCH) == 164 &&
              offsetof(t_l1a_Ph_PackIdle52Req, FreqAlloc_PBCCH) == 168 &&
              offsetof(t_l1a_Ph_PackIdle52Req, FreqAlloc_PCCCH) == 300 &&
              offsetof(t_l1a_Ph_PackIdle52Req, GlobalPowerControlParam) == 432 &&
              offsetof(t_l1a_Ph_PackIdle52Req, NC_MeasParam) == 440);
static_assert(sizeof(t_l1a_Ph_PackIntMeasReq) == 140 && sizeof(t_l1a_Ph_PackMeasInd) == 140 &&
              offsetof(t_l1a_Ph_PackMeasInd, NbMeas) == 136 && ph_MsgSize<t_l1a_Ph_PackMeasInd>() == 148);
static_assert(sizeof(t_l1a_Ph_PackNc12MeasInd) == 32 && offsetof(t_l1a_Ph_PackNc12MeasInd, NbMeasNear) == 28);
static_assert(sizeof(t_l1a_Ph_PackPbcchInd) == 28 && offsetof(t_l1a_Ph_PackPbcchInd, Arfcn) == 26);
static_assert(sizeof(t_l1a_Ph_PackPsiDecodeReq) == 12 && sizeof(t_l1a_Ph_PackReadNearBcchReq) == 4);
static_assert(sizeof(t_l1a_Ph_PackSchReq) == 16 && offsetof(t_l1a_Ph_PackSchReq, NbMeas_SCH) == 12);
static_assert(sizeof(t_l1a_Ph_PackUpdateTransferReq) == 144 &&
              offsetof(t_l1a_Ph_PackUpdateTransferReq, FreqAlloc_PBCCH) == 12);
static_assert(sizeof(t_l1a_Macph_PackAloha52Ind) == 4 && sizeof(t_l1a_Macph_PackCtrlAckReq) == 136);
static_assert(sizeof(t_l1a_Macph_PackDlSingleBlockReq) == 136 && sizeof(t_l1a_Macph_PackFullPccchReq) == 8);
static_assert(sizeof(t_l1a_Macph_PackRepeatAllocReq) == 20 &&
              offsetof(t_l1a_Macph_PackRepeatAllocReq, FN_Modulo42432) == 18);
static_assert(sizeof(t_l1a_Macph_PackTransferReq) == 348 && offsetof(t_l1a_Macph_PackTransferReq, UL_Allocation) == 12 &&
              offsetof(t_l1a_Macph_PackTransferReq, Packet_TA) == 52 && offsetof(t_l1a_Macph_PackTransferReq, Gamma) == 64 &&
              offsetof(t_l1a_Macph_PackTransferReq, StartTime) == 76 &&
              offsetof(t_l1a_Macph_PackTransferReq, FreqAlloc) == 80 &&
              offsetof(t_l1a_Macph_PackTransferReq, FreqAllocBefore) == 212 &&
              offsetof(t_l1a_Macph_PackTransferReq, FN_Modulo42432) == 344);
static_assert(sizeof(t_l1a_Macph_PackUlSingleBlockReq) == 172 &&
              offsetof(t_l1a_Macph_PackUlSingleBlockReq, Data) == 15 &&
              offsetof(t_l1a_Macph_PackUlSingleBlockReq, FreqAlloc) == 40);
static_assert(sizeof(t_l1a_Macph_PackUpdateTaTxReq) == 28 && sizeof(t_l1a_Macph_PackTestModeReq) == 4);
static_assert(sizeof(Body_t) == 2192);
