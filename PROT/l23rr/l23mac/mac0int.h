// MAC's own declarations: the primitives of RR, GMM and layer 1 that MAC
// takes, its records, flags, timers and the functions its files share.
#pragma once

#include "din3gd.h"
#include "guf.h"
#include "l1aprim.h"
#include "l1smsg.h"
#include "mac.h"
#include "rtke.h"

// Inputs from RR (RAM_), from MAC's own update functions (RAA_) and GMM.
enum : t_OperationType {
  RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ = 0x0217, RAM_MAC_PROCEDURE_ALLOWED_REQ = 0x0268,
  RAM_ABORT_MAC_PROCEDURE_REQ = 0x0270, RAM_SEND_CTRL_BLOCK_REQ = 0x0278, RAM_UPDATE_SI_REQ = 0x0280,
  RAM_START_MAC_PROCEDURE_ERR = 0x0292, RAM_STOP_MAC_PROCEDURE_RSP = 0x029C, RAM_PDCH_ASSIGN_FOR_DW_REQ = 0x02C0,
  RAM_SEND_CTRL_BLOCK_REJ = 0x027D,
  RAA_UPDATE_PSI1_REQ = 0x0250, RAA_UPDATE_PSI2_REQ = 0x0258, RAA_UPDATE_PSI3_REQ = 0x0260,
  RAA_UPDATE_PSI13_REQ = 0x0288, RAA_START_MAC_PROCEDURE_RSP = 0x0294, RAG_TEST_MODE_REQ = 0x02C8,
};
// MAC's primitives to RR.
enum : t_OperationType {
  RAM_ABORT_MAC_PROCEDURE_CNF = 0x0271, RAM_SEND_CTRL_BLOCK_CNF = 0x0279, RAM_START_MAC_PROCEDURE_IND = 0x0293,
  RAM_STOP_MAC_PROCEDURE_IND = 0x029B, RAM_L1_CHANGE_STATE_IND = 0x02A3, RAM_TBF_ESTABLISHED_IND = 0x02AB,
  RAM_MAC_IS_READY_IND = 0x02B3,
};

// ---------------------------------------------------------------- timers

// Operation types delivered at expiry; identity = 2 << 16 | type.
enum : t_OperationType { MAC_T3168 = 0x0206, MAC_T3186 = 0x020E, MAC_T3170 = 0x0216, MAC_T3162 = 0x024E };
enum : u8 { MAC_NB_T3172 = 10 };
extern const t_OperationType ka_mac_T3172Op[MAC_NB_T3172];
enum : u32 { MAC_TIMER_NONE = 0xFFFFFFFF, MAC_TIMER_INITIAL = 0x0000FFFF };
enum : u16 { MAC_ARFCN_NONE = 0xFFFF };
enum : u32 { MAC_T3186_TICKS = 542, MAC_T3162_TICKS = 542 };

constexpr t_TimerID mac_TimerId(t_OperationType vp_Op) { return rtk_TimerIdentity(0, PROCESS_MAC, vp_Op); }
// Milliseconds to kernel ticks, as the timer start counts them.
constexpr u32 mac05_MsToTicks(u32 vp_Ms) { return (vp_Ms * 1000u / 4615u) / 2u + 1u; }

void mac05_StartT3168();
void mac05_StartT3186();
void mac05_StartT3170();
void mac05_StartT3162();
void mac05_StopTimer(t_OperationType vp_Op);
void mac05_14StartT3172(u32 vp_Ms);
void mac05_11StopT3172();

// ---------------------------------------------------------------- records

typedef struct st_mac_RefFreqList {
  u8 v_RflNumber;
  u16 a_Freq[64];  // ascending, 0xFFFF-terminated
} t_mac_RefFreqList;
typedef struct st_mac_MobileAllocation {
  u8 v_Maio, v_Hsn, v_FreqBand;
  u8 v_NbFreq;    // 1 no hopping, 0xFF invalid
  u16 a_Freq[64];  // 0xFFFF-terminated
  u8 v_MaNumber;  // 0..13 PSI2, 14 SI13/PSI13, 15 direct, 0xFF none
} t_mac_MobileAllocation;
typedef struct st_mac_MaStruct {
  u8 v_MaNumber;
  u8 a_GprsMobileAllocation[20];
} t_mac_MaStruct;
typedef struct st_mac_CellInfo {
  t_mac_RefFreqList a_RefFreqLists[4];
  t_mac_MobileAllocation a_MobileAllocations[8];
  t_mac_RlcUpParam s_RlcUpParam;
  t_mac_MaStruct s_GprsMaSi13Psi13;
  u16 a_CellAllocation[64];
  u16 v_T3170Value;  // TDMA frames
  u8 v_MaxRetrans, v_AccessBurstType, v_PMax, v_ChangeMark, v_T3168Value, v_T3192Value, v_CtrlAckType;
} t_mac_CellInfo;

typedef struct st_mac_BtsDownPowerControl {
  u8 v_P0, v_PrMode, v_BtsPwrCtrlMode;
} t_mac_BtsDownPowerControl;
typedef struct st_mac_GlobalPowCtrlParam {
  u8 v_Alpha, v_TAvgW, v_TAvgT, v_Pb, v_PcMeas, v_NAvgI;
} t_mac_GlobalPowCtrlParam;
typedef struct st_mac_UpAndDwTbf {
  t_mac_BtsDownPowerControl s_BtsDownPowerControl;
  u8 a_Gamma[8];
  t_mac_GlobalPowCtrlParam s_GlobalPowCtrlParam;
  t_mac_TA s_TimingAdvance;
  t_mac_MobileAllocation s_CurrentMa, s_MaBeforeTime;
  u16 v_ReceivedCtrlBlockFn;  // 0xFFFF for CCCH
  u16 v_StartingTime;         // 0xFFFF none
  u32 v_PollingExecTime;      // 0xFFFFFFFF none
  u8 v_MacMode;               // 1 fixed, 2 dynamic, 3 extended dynamic, 0xFF none
  u8 v_Tsc, v_ReceivedCtrlBlockTn;
} t_mac_UpAndDwTbf;
enum : u8 { MAC_MODE_FIXED = 1, MAC_MODE_DYNAMIC = 2, MAC_MODE_EXT_DYNAMIC = 3 };

typedef struct st_mac_ChannelReqDesc {
  u8 v_PeakThroughput, v_RadioPrio, v_RlcMode, v_LlPduType;
  u16 v_NbOctetCount;
  u8 v_EstabCause;
} t_mac_ChannelReqDesc;
typedef struct st_mac_UplinkTbf {
  t_mac_ChannelReqDesc s_ChannelReqDesc;
  t_mac_UplinkFixedAllocForRlc s_UplinkFixedAllocForRlc;
  u8 a_Usf[8];
  u8 v_UsfGranularity, v_UpTfi, v_TimeslotAllocUp, v_DwCtrlTimeslot, v_DataCs, v_TlliCs, v_TbfType;
  u8 v_Flags;  // MAC_UP_...
  u16 v_NbBlocksGranted;
} t_mac_UplinkTbf;
enum : u8 { MAC_UP_TFI_CHANGE = 0x80, MAC_UP_TIMESLOT_ALLOC_CHANGE = 0x40, MAC_UP_PDCH_ASSIGN = 0x20 };

typedef struct st_mac_MeasMapping {
  u16 v_MeasStartingTime;
  u8 v_MeasInterval, v_MeasBitmap;
} t_mac_MeasMapping;
typedef struct st_mac_DownlinkTbf {
  t_mac_MeasMapping s_MeasMapping;
  u32 v_Tlli;
  u8 v_DwTfi, v_TimeslotAllocDw, v_RlcMode;
  u8 v_Flags;  // MAC_DW_...
} t_mac_DownlinkTbf;
enum : u8 {
  MAC_DW_TFI_CHANGE = 0x80, MAC_DW_RELEASING = 0x40, MAC_DW_NEW_ESTAB = 0x20, MAC_DW_TIMESLOT_ALLOC_CHANGE = 0x10,
  MAC_DW_PDCH_ASSIGN = 0x08, MAC_DW_INFO_CHANGE = 0x04,
};

typedef struct st_mac_TestModeParameters {
  u16 v_NbPdu;
  u8 v_DwTimeslotOffset, v_TestModeType, v_TimeslotAllocDw, v_NbUplinkTimeslot, v_FirstUplinkTimeslot;
} t_mac_TestModeParameters;

typedef struct st_mac_Cell {
  u32 v_T3172Id;  // kernel timer identity
  u16 v_Arfcn;    // BCCH ARFCN, MAC_ARFCN_NONE: free entry
} t_mac_Cell;

// ---------------------------------------------------------------- flags

// Two 32-bit words; each field by word, lowest bit and width.
typedef struct st_mac_Flags {
  u32 a_Word[2];
} t_mac_Flags;
typedef struct st_mac_FlagField {
  u8 v_Word, v_Shift, v_Width;
} t_mac_FlagField;
namespace macflag {
inline constexpr t_mac_FlagField AccessQueuedOrRejected{0, 30, 2};  // 2 bursts unanswered, 1 queued, 0 idle
inline constexpr t_mac_FlagField MpPackTxPdchCnfReceived{0, 29, 1};
inline constexpr t_mac_FlagField MpPackTxPdchRejReceived{0, 28, 1};
inline constexpr t_mac_FlagField MacphPackTransferCnfReceived{0, 27, 1};
inline constexpr t_mac_FlagField MacphPackTransferRejReceived{0, 26, 1};
inline constexpr t_mac_FlagField SignalTypeForRlcUp{0, 22, 4};
inline constexpr t_mac_FlagField SignalTypeForRlcDw{0, 18, 4};
inline constexpr t_mac_FlagField UpReleasing{0, 17, 1};
inline constexpr t_mac_FlagField DwOngoing{0, 16, 1};
inline constexpr t_mac_FlagField NextMacProcResult{0, 15, 1};
inline constexpr t_mac_FlagField PollingCcch{0, 14, 1};
inline constexpr t_mac_FlagField RetryBit{0, 13, 1};
inline constexpr t_mac_FlagField CellAsChanged{0, 12, 1};
inline constexpr t_mac_FlagField TlliContentionResolved{0, 11, 1};
inline constexpr t_mac_FlagField L1State{0, 9, 2};  // 0 none, 1 access, 2 transfer, 3 test mode
inline constexpr t_mac_FlagField AbortUpTbf{0, 8, 1};
inline constexpr t_mac_FlagField AbortDwTbf{0, 7, 1};
inline constexpr t_mac_FlagField TestMode{0, 6, 1};
inline constexpr t_mac_FlagField RepeatAllocReqSent{0, 5, 1};
inline constexpr t_mac_FlagField RepeatAllocRejExpected{0, 4, 1};
inline constexpr t_mac_FlagField MSRequestedModification{0, 3, 1};
inline constexpr t_mac_FlagField RequestDwSingleBlockToL1s{0, 2, 1};
inline constexpr t_mac_FlagField CheckCtrlBlock{1, 31, 1};
}  // namespace macflag

// ---------------------------------------------------------------- process-wide state

extern t_mac_CellInfo s_mac_CellInfo;
extern t_mac_UpAndDwTbf s_mac_UpAndDwTbf;
extern t_mac_UplinkTbf s_mac_UplinkTbf;
extern t_mac_DownlinkTbf s_mac_DownlinkTbf;
extern t_mac_TestModeParameters s_mac_TestModeParameters;
extern u32 v_mac_Tlli;
extern u8 v_mac_RrmAction;
extern u8 v_mac_NbNewTransferRequested;
extern u8 a_mac_RrmCtrlBlock[23];
extern const t_OperationDescriptor* p_mac_AbortTbfNextState;
extern t_mac_Flags s_mac_Flags;
extern t_mac_Cell a_mac_CellWithT3172[MAC_NB_T3172];
extern t_mac_Cell s_mac_CurrentCell;

inline u32 mac_Flag(t_mac_FlagField sp_F) {
  return s_mac_Flags.a_Word[sp_F.v_Word] >> sp_F.v_Shift & ((1u << sp_F.v_Width) - 1u);
}
inline void mac_SetFlag(t_mac_FlagField sp_F, u32 vp_Value) {
  const u32 vl_Mask = ((1u << sp_F.v_Width) - 1u) << sp_F.v_Shift;
  u32& rl_Word = s_mac_Flags.a_Word[sp_F.v_Word];
  rl_Word = (rl_Word & ~vl_Mask) | (vp_Value << sp_F.v_Shift & vl_Mask);
}

// ---------------------------------------------------------------- functions

// A message of T from the pools, every byte after the header 0xFF; none
// when the pools have none (they report it).
template <typename T>
T* mac_NewFilled() {
  T* pl_Msg = static_cast<T*>(RtkGetMemory(sizeof(T)));
  if (pl_Msg == nullptr) return nullptr;
  std::memset(static_cast<void*>(pl_Msg), 0xFF, sizeof(T));
  pl_Msg->s_Header.v_Length = sizeof(T);
  return pl_Msg;
}
// Sends it from MAC to instance 0 of vp_Process.
template <typename T>
void mac_Send(T* pp_Msg, t_OperationType vp_Op, u8 vp_Process) {
  if (pp_Msg == nullptr) return;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MAC), rtk_MakeIdentity(0, vp_Process), vp_Op,
                          &pp_Msg->s_Header);
}

void mac00_00Init();

// Senders to the RLC uplink (6) and downlink (7).
void mac01_00SendRalUpTbfEstablishCnf(u8 vp_ContentionStatus);
void mac01_01SendRalUpMacIsReadyInd(u8 vp_CellChange, u8 vp_RespStatus);
void mac01_02SendRalUpTbfModifyCnfInd(t_OperationType vp_MsgType);
void mac01_04SendRalUpUpdateConfigInd();
void mac01_05SendRalUpPdchReleaseInd();
void mac01_06SendRalUpTbfAbortInd(u8 vp_AbortCause);
void mac01_09SendRalUpTestModeInd(u16 vp_NbPdu);
void mac02_01SendRalDwTbfChannelRequestInd(u8 vp_RlcMode, u8 vp_RadioPrio, u8 vp_PeakThroughput, u8 vp_LlPduType,
                                           u16 vp_NbOctetCount);
void mac02_02SendRalDwTbfEstablishInd(u8 vp_T3192Value, u8 vp_DwTfi, u8 vp_RlcMode, u8 vp_RespStatus, u32 vp_Tlli);
void mac02_03SendRalDwTbfModifyInd(u8 vp_DwTfi, u8 vp_RlcMode);
void mac02_06SendRalDwUpdateConfigInd();
void mac02_07SendRalRefToFilterInd(u8 vp_Paging, u8 vp_FilterType, u16 vp_Tqi, const t_mac_PacketReqRef* pp_PacketReqRef,
                                   u8 vp_DwTfi, u8 vp_TimeslotAllocDw, u8 vp_UpTfi, u8 vp_TimeslotAllocUp,
                                   u8 vp_RetryBit);
void mac02_08SendRalDwTestModeInd(u8 vp_NbUplinkTimeslot, u8 vp_TimeslotAllocDw, u8 vp_DwTimeslotOffset,
                                  u8 vp_FirstUplinkTimeslot);

// Library.
void mac05_00SendReject(t_OperationType vp_OpType, u8 vp_RejCause);
void mac05_10SendEmptyMsg(t_OperationType vp_OpType, u8 vp_ProcessDest);
u8 mac05_18ArfcnInWhichBand(u16 vp_Arfcn);
// An ARFCN read from an assignment as MAC stores it: 512 to 810 with bit
// 15 set when RR's band indicator (v_rrm_BandIndicator) is not 0 or the
// serving cell is a PCS 1900 cell.
u16 mac05_StoredArfcn(u16 vp_Arfcn);
void mac05_25ResetTbfInfo(u8 vp_Which);  // bit 0 uplink, bit 1 downlink
enum : u8 { MAC_BAND_GSM900 = 2, MAC_BAND_DCS1800 = 4, MAC_BAND_PCS1900 = 8, MAC_BAND_GSM850 = 16 };
enum : u16 { MAC_ARFCN_PCS = 0x8000 };

// General Defense codes.
enum : u32 {
  MAC_GD_UNEXPECTED = 0xD0800000, MAC_GD_BAND = 0xD0051200, MAC_GD_REJECT = 0xD0050000,
  MAC_GD_T3172_ID = 0xD0070700,
};

// A message object's body as T (null for timers and short messages).
template <typename T>
inline const T* mac_BodyOf(const t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  return mac_Body<T>(pp_Object->u_ReceivedObj.p_MessageAddress);
}
// MAC's state (its instance's current operation table).
inline const t_OperationDescriptor* mac_ActiveState() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_MAC, 0, &pl_State);
  return pl_State;
}

#include "mac08csn1.h"
#include "mac1rows.h"
#include "mac4int.h"
