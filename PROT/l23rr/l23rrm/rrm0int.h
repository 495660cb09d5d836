// RR's working context: the records and globals that every RR file
// shares, the frame's services (message output, timers, kept messages),
// the cell database, the layer-1 builders and readers, the SAP builders,
// and the functions of RR files still to come (rrm99pending.cpp).
#pragma once

#include "din3gd.h"
#include "guf.h"
#include "l1aprim.h"
#include "rrm.h"
#include "rtke.h"

// ---------------------------------------------------------------- messages

typedef t_MsgHeader T_FsmMsg;  // a header followed by the body bytes

inline u8* rrm_Body(T_FsmMsg* pp_Msg) { return reinterpret_cast<u8*>(pp_Msg) + sizeof(t_MsgHeader); }
template <typename T>
inline T* rrm_BodyAs(T_FsmMsg* pp_Msg) {
  return reinterpret_cast<T*>(rrm_Body(pp_Msg));
}

// Inputs of the fallback rows from other families.
enum : t_OperationType {
  MOBI_ENV_PLUG_IN_IND = 0x0A0E,
  MOBI_ENV_PLUG_OUT_IND = 0x0A0F,
  MOBI_HKBD_FOLDER_OPEN_DETECTION_IND = 0x1F06,
  RAM_SEND_CTRL_BLOCK_REJ = 0x027D,
  RAM_STOP_MAC_PROCEDURE_IND = 0x029B,
  RAM_MAC_IS_READY_IND = 0x02B3,
  RLM_DW_FORWARD_PRACH_IND = 0x072B,
  RLM_DW_UPDATE_PERSISTENCE_LEVEL_IND = 0x074B,
};

constexpr u16 RRM_DEST_PRIORITY = 0x8000;
constexpr u16 RRM_DEST_L1 = PROCESS_L1A, RRM_DEST_MM = PROCESS_MM, RRM_DEST_GMM = PROCESS_GMM;

extern T_FsmMsg* p_rrm_InFsmMsgPtr;
extern T_FsmMsg* p_rrm_OutFsmMsgPtr;
extern u16 v_rrm_DestProcess;  // bits 0-7 process, 8-14 instance, 15 priority
extern u16 v_rrm_OpType;

// N(SD) of the next MM or CM message sent on SAPI 0.
extern u8 v_rrm_SendStateVariable;
// The initial message goes with N(SD) 0 (cleared in its message-type octet,
// pp_L3 the layer-3 message of vp_Length octets); the next one with 1.
void rrm53_ClearSendState(u8* pp_L3, u8 vp_Length);
// Prepares MM's RR_DATA_REQ (the received message) for DL_DATA_REQ: on
// SAPI 0 writes N(SD) into bit 0x40 of the message-type octet and toggles
// it, result 0; on SAPI 3 result 256 (the destination word less one).
u16 rrm53_12PreDlDataReq();
// Sends MM's RR_DATA_REQ (the received message) to LAPDm as DL_DATA_REQ
// on its SAPI, prepared as above.
void rrm53_SendDlDataReq();
// DL_RELEASE_REQ on SAPI 0 or 3: mode 1 local end release, 0 normal.
void rrm53_03CreDlReleaseReq(u8 vp_Mode, u8 vp_Sapi);
// DL_SUSPEND_REQ on SAPI 0.
void rrm53_05CreDlSuspendReq();
// MDL_RELEASE_REQ on SAPI 3 when the argument is not 0, else on SAPI 0.
void rrm53_06CreMdlReleaseReq(u8 vp_Sapi3);
// LAPDm's channel type for an assigned channel type.
u8 rrm53_ChannelNibble(u8 vp_ChannelType);
// DL_RECONNECT_REQ: ASSIGNMENT FAILURE (0x2F) or HANDOVER FAILURE (0x28)
// with the cause, on the channel last established; the assignment's
// channel type and mode back to the last connected; T3124 stopped.
void rrm53_02CreDlReconnectReq(u8 vp_Type, u8 vp_Cause);
// DL_RESUME_REQ: ASSIGNMENT COMPLETE (0x29) or HANDOVER COMPLETE (0x2C)
// with v_rrm_RrCause, the latter with the observed time difference when
// the assignment asks for it (rot).
void rrm53_04CreDlResumeReq(u8 vp_Type);
// LAPDm's indication in hand is for SAPI 0.
bool rrm53_09ErrorForSapi0();
// As above for a confirmation, which also records the channel type and
// mode now connected.
bool rrm53_10EstCnfForSapi0();

extern T_FsmMsg* p_rrm_KeptPagMessagePtr;
extern T_FsmMsg* p_rrm_KeptEstabMessagePtr;
extern T_FsmMsg* p_rrm_Layer3MessagePtr;
extern T_FsmMsg* p_rrm_RrDataPtr;
extern T_FsmMsg* p_rrm_PdchAssignMsgPtr;

void rrm50_01AllocMsgBuffer(u16 vp_Length);
void rrm50_02AllocMsgBufferNoExtraHeader(u16 vp_Length);
void rrm51_04PutMessageBuffer();
void rrm51_05PutReceivedMessage(u16 vp_Dest, t_OperationType vp_Op);
void rrm51_29PutReceivedEstablishReqToL2();
void rrm51_13SendKeptMessage(t_OperationType vp_Op);
void rrm51_02DeallocStoredMessage();
// A message of body T to build for a destination word, 0xFF-filled.
template <typename T>
T* rrm_Build(t_OperationType vp_Op, u16 vp_Dest) {
  rrm50_01AllocMsgBuffer(sizeof(T));
  v_rrm_DestProcess = vp_Dest;
  v_rrm_OpType = vp_Op;
  return reinterpret_cast<T*>(reinterpret_cast<u8*>(p_rrm_OutFsmMsgPtr) + sizeof(t_MsgHeader));
}
// Sends a message without body.
void rrm_SendEmpty(t_OperationType vp_Op, u16 vp_Dest);

// ---------------------------------------------------------------- flags

// s_rrm_Flags: byte << 8 | mask.
enum : u16 {
  RRM_LOW_PRIORITY_SUITABLE = 0x0080, RRM_CIPH_CMD_RECEIVED = 0x0040, RRM_ASSIGN_REJ_RECEIVED = 0x0020,
  RRM_EMERGENCY_CALL_ALLOWED = 0x0010, RRM_ALL_PLMNS_SEARCH = 0x0008, RRM_HPLMN_SEARCH = 0x0004,
  RRM_IMM_ASS_REPEATED = 0x0002, RRM_DECODE_FULL_BCCH = 0x0001,
  RRM_TMSI_USED = 0x0180, RRM_FIRST_CAMPED_C1_BELOW_TOLERANCE = 0x0140, RRM_FIRST_CAMPED_C1_BELOW_0 = 0x0120,
  RRM_T3122_HAS_EXPIRED = 0x0110, RRM_MS_CLASS_NOT_ALLOWED = 0x0108, RRM_RECONF = 0x0104,
  RRM_PLMN_FOUND = 0x0102, RRM_DTX_ON_TCH_F = 0x0101,
  RRM_DTX_ON_TCH_H = 0x0280, RRM_POWER_IND_RECEIVED = 0x0240, RRM_HANDOVER_OCCURED = 0x0220,
  RRM_RR_ACT_RSP_AWAITED = 0x0210, RRM_TCH_HR = 0x0208, RRM_TCH_FR = 0x0204,
  RRM_MODE_FIRST_CHAN_PRESENT = 0x0202, RRM_MODE_FIRST_CHAN_INDICATES_AMR = 0x0201,
  RRM_VALID_AMR_CONFIG = 0x0380, RRM_EMI_GUARD_TIMER_RUNNING = 0x0308,
};
typedef struct st_rrm_flags {
  u8 a_Byte[4];
} T_rrm_flags;
extern T_rrm_flags s_rrm_Flags;
inline bool rrm_Flag(u16 vp_Flag) { return (s_rrm_Flags.a_Byte[vp_Flag >> 8] & vp_Flag) != 0; }
inline void rrm_SetFlag(u16 vp_Flag) {
  s_rrm_Flags.a_Byte[vp_Flag >> 8] = static_cast<u8>(s_rrm_Flags.a_Byte[vp_Flag >> 8] | (vp_Flag & 0xFF));
}
inline void rrm_ClearFlag(u16 vp_Flag) {
  s_rrm_Flags.a_Byte[vp_Flag >> 8] = static_cast<u8>(s_rrm_Flags.a_Byte[vp_Flag >> 8] & ~vp_Flag);
}

// v_rrm_CampedStatus.
enum : u8 {
  RRM_NOT_CAMPED = 0, RRM_CAMPED_NORMAL = 1, RRM_CAMPED_ANY = 2, RRM_DEDICATED = 3, RRM_PACKET_IDLE_CCCH = 4,
  RRM_PACKET_IDLE_PCCCH = 5, RRM_DEDICATED_MODE = 6,
};
extern u8 v_rrm_CampedStatus;
extern u8 v_rrm_MsMode;
extern u8 v_rrm_SimAdOpMode;

// ---------------------------------------------------------------- states

extern const t_OperationDescriptor s_rrm_Sel[], s_rrm_Syn[], s_rrm_Idl[], s_rrm_Emi[], s_rrm_Cch[],
    s_rrm_Gap[], s_rrm_Wae[], s_rrm_Wl0[], s_rrm_Wl3[], s_rrm_Es0[], s_rrm_Es3[], s_rrm_Ass[], s_rrm_Asf[],
    s_rrm_Asy[], s_rrm_Aht[], s_rrm_Hof[], s_rrm_Lro[], s_rrm_Lrt[], s_rrm_Nro[], s_rrm_Nrt[], s_rrm_I51[],
    s_rrm_I52[], s_rrm_Psa[], s_rrm_Ptr[], s_rrm_PtrTestMode[], s_rrm_Common[];
extern const t_OperationType s_rrm_SaveInputTable1a[], s_rrm_SaveInputTable1b[], s_rrm_SaveInputTable2[],
    s_rrm_SaveInputTable3[], s_rrm_SaveInputTable4[], s_rrm_SaveInputTable5[], s_rrm_SaveInputTable6b[],
    s_rrm_SaveInputTable7[];

// One state: its table, debug number and mnemonic index (0 = none).
typedef struct st_rrm_StateInfo {
  const t_OperationDescriptor* p_State;
  u8 v_DebugNumber;
  u8 v_Mnemonic;
} t_rrm_StateInfo;
enum : u8 { RRM_NB_STATES = 26, RRM_NB_MNEMONICS = 26, RRM_NO_DEBUG_STATE = 255 };
extern const t_rrm_StateInfo a_rrm_StateInfo[RRM_NB_STATES];
extern const char a_rrm_ftm_StateString[RRM_NB_MNEMONICS][5];

const t_OperationDescriptor* rr01_01SemDoNothing(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr01_12All_OTHERWISE_EVENT(t_RtkObject* pp_Object);
// The active state table of RR.
const t_OperationDescriptor* rrm_ActiveState();

// ---------------------------------------------------------------- timers

enum : u8 {
  T_RRM_POWER_REQ_EMI = 0, T3110 = 1, T3122 = 2, T3124 = 3, T3126 = 4, T_RRM_NOT_A_TIMER = 5,
  T_RRM_CELL_RES = 6, T_RRM_EXIT_REEST = 7, T_RRM_CELL_REEST = 8, T_RRM_POWER_REQ = 9,
  T_RRM_CR_CAMP_ALLOW = 10, T_RRM_FORB_LAI = 11, T_RRM_PLMN_REQ = 12, T_RRM_DECODE_FULL_BCCH = 13,
  T_RRM_TIME_TO_READ_BCCH = 14, T3134 = 15, T_NON_DRX = 16, T3142 = 17, T3146 = 18, T3174 = 19, T3176 = 20,
  T3178 = 21, T_PSI_1_13 = 22, T_WAIT_2ND_DL_TBF_IA = 23, T_WAIT_2ND_UL_TBF_IA = 24,
  T_RRM_ABNORMAL_RESEL = 25, T_RRM_EXIT_CAMPED_CELL = 26, T_RRM_PSI_1_13_TO_BE_DECODED = 27,
  T_RRM_WAITING_FOR_SI13 = 28, RRM_NB_TIMERS = 29,
};
typedef u8 t_rrm_timer_event;
// Bit of the keyboard driver's v_hdkb_u8Flags set while a power-request
// timer runs.
enum : u8 { RRM_HDKB_CAMPAIGN = 0x01 };
// Expiry operation type of timer id.
constexpr t_OperationType rrm_TimerOp(u8 vp_Id) { return static_cast<t_OperationType>(0x0306 + 8 * vp_Id); }

enum : u8 { RRM_UNIT_MS = 0, RRM_UNIT_S = 1, RRM_UNIT_LONG = 2, RRM_UNIT_TICKS = 3 };
typedef struct st_rrm_TimerDesc {
  u16 v_Duration;  // fixed duration (rows whose duration is computed ignore it)
  u8 v_Unit;
  u8 v_Precision;
} t_rrm_TimerDesc;
extern const t_rrm_TimerDesc a_rrm_TimerTable[RRM_NB_TIMERS];

void rrm51_09StartTimer(t_rrm_timer_event vp_TimerEvent);
void rrm51_10StopTimer(t_rrm_timer_event vp_TimerEvent);
bool rrm51_11TimerRunning(t_rrm_timer_event vp_TimerEvent);
u16 rrm51_22PowerReqAlgorythm(u16 vp_T0, u16 vp_T1, u16 vp_T2, u16 vp_D0, u16 vp_D1, u16 vp_D2, u16 vp_D3);
// Ticks of a duration in one of the units.
u32 rrm_ToTicks(u32 vp_Value, u8 vp_Unit);

extern u8 v_rrm_TimerPowerReqRunning, v_rrm_EmiGuardPowerReqRunning, v_rrm_T3110Running, v_rrm_T3122Running,
    v_rrm_T3124Running, v_rrm_T3126Running, v_rrm_TimerCellReselectRunning, v_rrm_TimmerReestabRunning,
    v_rrm_TimerCellResOnCampedAllowed, v_rrm_TimerTimeToReadBcch, v_rrm_T3134Running, v_rrm_T_NON_DRX_Running,
    v_rrm_T3142Running, v_rrm_T3146Running, v_rrm_T3174Running, v_rrm_T3176Running, v_rrm_T3178Running,
    v_rrm_TWait2ndDlTbfIaRunning, v_rrm_TWait2ndUlTbfIaRunning, v_rrm_TimerAbnormalReselRunning,
    v_rrm_ExitCampedCellTimerRunning, v_rrm_PSI_1_13_RECEIPT, v_rrm_TimeToWaitForSi13Expired;
extern u16 v_rrm_PowerReqIntervall;
extern u8 v_rrm_ExternalPowerAttached;
extern u8 v_rrm_WaitIndicationTime;
extern u8 v_rrm_NonDrxTimerValue;
extern u8 v_rrm_PmoValidForExtMeas;

// ---------------------------------------------------------------- cell database

typedef u16 T_radio_freq_no;
constexpr T_radio_freq_no RRM_ARFCN_NONE = 0xFFFF, RRM_ARFCN_PCS = 0x8000;
enum : u8 { RRM_CELL_ROWS = 38, RRM_MAX_NEIGHBORS = 37 };

// One cell (44 bytes). Bit fields are declared from the low bit up.
typedef struct st_cell_info {
  T_radio_freq_no bcch_arfcn;  // 65535: empty row, end of the list
  u8 rx_level;
  u8 v_Spare3 : 6, si2terind : 1, ecsc : 1;
  s16 c1;  // C1, then C2; -100 before it is computed
  u8 bsic;  // low 6 bits BSIC, top 2 bits synchronisation status
  u8 ms_txpwr_max_cch;  // low 5 bits; top 3 bits the cell-delay level
  u16 penalty_time_timer;
  u8 rxlev_access_min;  // low 6 bits; 0x40 PLMN-search cell; 0x80 BCCH requested
  u8 counters;          // bits 0-1 BSIC, 2-3 synchronisation, 4-7 BCCH failures
  u8 cell_reselect_offset : 6, acc15_barred : 1, cell_bar_qualify : 1;
  u8 penalty_time : 5, temporary_offset : 3;
  u8 lai[5];
  u8 sync_errs;  // low 6 bits level threshold, top 2 bits weak-level count
  u8 cell_bar_access_2 : 1, Si13PositionKnownFlag : 1, GprsReselParamRecvFlag : 1, PbcchPresentFlag : 1,
      Si8GprsIndicatorFlag : 1, Si7GprsIndicatorFlag : 1, Si4GprsIndicatorFlag : 1, Si3GprsIndicatorFlag : 1;
  u8 v_Spare21 : 4, GprsReselParamUpdatedI51Flag : 1, si13_location : 1, same_ra_as_serving_cell : 1, exc_acc : 1;
  u8 ra_colour;
  u8 priority_class;
  u16 flags;
  u16 timer_counters;  // cell delay in seconds, a multiple of 5
  u8 hcs_thr;
  u8 pbcch_location;
  u8 psi1_repeat_period;
  u8 better_c2_counter;
  u8 t_resel;
  u8 pcco_valid_timer;
  s8 c31;
  u8 bsic_recieved_from_nw;
  s16 c32;
  u8 gprs_ms_txpwr_max_cch;
  u8 v_Spare39;
  s16 FtmC1;
  s16 FtmC2;
} T_cell_info;
static_assert(sizeof(T_cell_info) == 44);

// flags.
enum : u16 {
  RRM_CELL_BAR_ACCESS = 0x0001, RRM_CELL_EC_NOT_ALLOWED = 0x0002, RRM_CELL_TRIED = 0x0004,
  RRM_CELL_C1_NOT_OK = 0x0008, RRM_CELL_FAR_STRONG = 0x0010, RRM_CELL_CTX_MASK = 0x00E0,
  RRM_CELL_BETTER = 0x0100,
};
// Measurement-context status (flags bits 7-5).
enum : u8 { RRM_CTX_NONE = 0, RRM_CTX_SERVING = 1, RRM_CTX_NEAR = 2, RRM_CTX_NEAR_PCCCH = 3, RRM_CTX_FAR = 4 };
// rxlev_access_min marks.
enum : u8 { RRM_RXLEV_PLMN_SEARCH = 0x40, RRM_RXLEV_BCCH_REQUESTED = 0x80 };
// Synchronisation status (bsic bits 7-6).
enum : u8 { RRM_SYNC_OK = 0, RRM_SYNC_FAILED = 1, RRM_SYNC_LOST = 2, RRM_SYNC_NEW = 3 };
constexpr s16 RRM_C1_NONE = -100;

inline u8 rrm_CtxStatus(const T_cell_info* pp_Cell) { return static_cast<u8>((pp_Cell->flags & RRM_CELL_CTX_MASK) >> 5); }
inline void rrm_SetCtxStatus(T_cell_info* pp_Cell, u8 vp_Status) {
  pp_Cell->flags = static_cast<u16>((pp_Cell->flags & ~RRM_CELL_CTX_MASK) | (vp_Status & 7) << 5);
}
inline u8 rrm_SyncStatus(const T_cell_info* pp_Cell) { return pp_Cell->bsic >> 6; }
inline void rrm_SetSyncStatus(T_cell_info* pp_Cell, u8 vp_Status) {
  pp_Cell->bsic = static_cast<u8>((pp_Cell->bsic & 0x3F) | (vp_Status & 3) << 6);
}
inline u8 rrm_DelayLevel(const T_cell_info* pp_Cell) { return pp_Cell->ms_txpwr_max_cch >> 5; }
inline void rrm_SetDelayLevel(T_cell_info* pp_Cell, u8 vp_Level) {
  pp_Cell->ms_txpwr_max_cch = static_cast<u8>((pp_Cell->ms_txpwr_max_cch & 0x1F) | (vp_Level & 7) << 5);
}
inline u8 rrm_Threshold(const T_cell_info* pp_Cell) { return pp_Cell->sync_errs & 0x3F; }
inline u8 rrm_WeakCount(const T_cell_info* pp_Cell) { return pp_Cell->sync_errs >> 6; }
inline void rrm_SetWeakCount(T_cell_info* pp_Cell, u8 vp_Count) {
  pp_Cell->sync_errs = static_cast<u8>((pp_Cell->sync_errs & 0x3F) | (vp_Count & 3) << 6);
}
inline bool rrm_DelayRunOut(const T_cell_info* pp_Cell) { return pp_Cell->timer_counters / 5 == 0; }
inline bool rrm_IsNear(const T_cell_info* pp_Cell) {
  return rrm_CtxStatus(pp_Cell) == RRM_CTX_NEAR || rrm_CtxStatus(pp_Cell) == RRM_CTX_NEAR_PCCCH;
}

extern T_cell_info a_rrm_CellList[RRM_CELL_ROWS];
extern T_cell_info* p_rrm_CampedCellPtr;
extern T_cell_info* p_rrm_SearchedCellPtr;
extern T_cell_info* p_rrm_TargetCellPtr;
extern T_cell_info* p_rrm_ActLevPtr;
extern u8 v_rrm_MaxNumberOfNeighbors;
extern u8 v_rrm_MaxNumberSearchedArfcn;
extern u8 v_rrm_MaxNeighCountExceeded;

typedef struct st_cell_trace {
  u16 arfcn;
  u8 level;
  s16 c1;
  s16 c32;
  s8 c31;
} T_cell_trace;
enum : u8 { RRM_NEAR_DISPLAY = 6 };
extern T_cell_trace a_rrm_NearCellList[RRM_NEAR_DISPLAY];
extern u16 v_rrm_CampedCellArfcn;
extern u8 v_rrm_CampedCellRx;
extern s16 v_rrm_CampedCellC1;

typedef struct st_rrm_FalseNearInfo {
  u16 arfcn;
  u8 RecvFalseNearSysinfoFlags;  // 0x02 SI2 kept, 0x04 SI3, 0x08 SI4
  T_FsmMsg* msgPtr;
} T_rrm_FalseNearInfo;
enum : u8 { RRM_FALSE_NEAR = 4 };
extern T_rrm_FalseNearInfo a_rrm_FalseNearInfo[RRM_FALSE_NEAR];

enum : u8 { RRM_FORB_LAI = 15 };
extern u8 a_rrm_ForbidenLaiList[RRM_FORB_LAI][5];

enum : u8 { RRM_PLMN_LIST = 11 };
typedef struct st_rrm_PlmnList {
  T_plmn_cellinfo_selected Plmn[RRM_PLMN_LIST];
  u8 Rxlevel[RRM_PLMN_LIST];
  u8 Number;
  T_radio_freq_no arfcn[RRM_PLMN_LIST];
  u8 info[RRM_PLMN_LIST];
  u16 lac[RRM_PLMN_LIST];
} T_rrm_PlmnList;
extern T_rrm_PlmnList s_rrm_PlmnList, s_rrm_VisiblePlmnList;

enum : u8 { RRM_BA_SIZE = 33, RRM_CA_SIZE = 65 };
// Header of a BA list.
enum : u8 {
  RRM_BA_VALIDITY = 0x80, RRM_BA_IND = 0x40, RRM_BA_STATE_SI = 0x20, RRM_BA_STATE_SIBIS = 0x18,
  RRM_BA_STATE_SITER = 0x06,
};
typedef struct st_neighbor_cell_data {
  u8 v_Header;
  T_radio_freq_no rf_nei_cell_channels[RRM_BA_SIZE];
} T_neighbor_cell_data;
typedef struct st_cell_channel_data {
  T_radio_freq_no rf_cell_channels[RRM_CA_SIZE];
} T_cell_channel_data;
extern T_neighbor_cell_data s_rrm_IdleBaCells, s_rrm_DedicatedBaCells, s_rrm_UnfilteredIdleBaCells,
    s_rrm_UnfilteredDedicatedBaCells;
extern T_cell_channel_data s_rrm_CellChannelDesc, s_rrm_CellChannelDescBackup;
extern T_radio_freq_no a_rrm_UnfilteredBaListForMeas[RRM_CA_SIZE - 32];

typedef struct st_ms_identity {
  u8 imsi_length;
  u8 imsi[8];
  u8 tmsi_valid;
  u8 tmsi[4];
  u8 ptmsi_flag;
  u8 ptmsi[4];
  u8 tlli_flag;
  u8 tlli[4];
  u8 old_ptmsi_flag;
  u8 old_ptmsi[4];
  u8 old_tlli_flag;
  u8 old_tlli[4];
} T_ms_identity;
extern T_ms_identity v_rrm_MsIdentity;

// Serving cell.
extern u8 v_rrm_CellIdentity[2];
extern u8 v_rrm_Attach, v_rrm_BsAgBlksRes, v_rrm_CcchConf, v_rrm_BaPaMfrms, v_rrm_T3212Value,
    v_rrm_RadioLinkTimeOut, v_rrm_Dtx, v_rrm_PowerControl, v_rrm_Neci, v_rrm_PlmnsPermitted;
extern s16 v_rrm_CellReselectHysteresis;
extern u8 v_rrm_MaxRetrans, v_rrm_TxInteger;
// The max retrans code layer 1 was given for the running access: its
// requests are counted against it, whatever the cell broadcasts meanwhile.
extern u8 v_rrm_AccessMaxRetrans;

// Stored system information of the camped cell: SI1, SI2/SI5, SI3, SI4,
// SI2bis/SI5bis, SI2ter/SI5ter.
enum : u8 { RRM_SI_SLOTS = 6, RRM_SI_SIZE = 23 };
enum : u8 { RRM_SLOT_SI1 = 0, RRM_SLOT_SI2 = 1, RRM_SLOT_SI3 = 2, RRM_SLOT_SI4 = 3, RRM_SLOT_SI2BIS = 4, RRM_SLOT_SI2TER = 5 };
extern u8 a_rrm_CampedSysinfo[RRM_SI_SLOTS][RRM_SI_SIZE];
extern u16 v_rrm_ReceivedSysinfoFlags;

// Selection, camping and GPRS cell data read here.
extern u16 v_rrm_LastReqArfcn, v_rrm_LastCampedArfcn, v_rrm_LastIdleCampedArfcn, v_rrm_CurrentCellArfcn,
    v_rrm_CellArfcnForPmo, v_rrm_HandoverArfcn;
extern u8 v_rrm_LastCampedLai[5];
extern s16 v_rrm_LastCampedC1;
extern u8 v_rrm_CellSelectBsicErrorCntr, v_rrm_CellSelectSyncErrorCntr;
extern u16 v_rrm_NbBadSynchNew;
extern u8 v_rrm_ReduceDelayCounter, v_rrm_LaChangeCounter, v_rrm_AccessAllowed;
extern u8 v_rrm_BaOrHighRxLvlCellCheck, v_rrm_CampedFieldStrength, v_rrm_MaxRetransLevel;
extern u8 v_rrm_NoSysInfoReqToL1, v_rrm_PccoRecd, v_rrm_PmoRecd, v_rrm_NearCellSI13e, v_rrm_Abort,
    v_rrm_SmscbListenAll, v_rrm_CellReselectReason, v_rrm_SpgcCcchSup,
    v_rrm_GprsResumptionStatus, v_rrm_GmmState, v_rrm_PriorityAccessThr, v_rrm_BcchChangeMark,
    v_rrm_StateIdlReqSi13, v_rrm_BaListNoService, v_rrm_FastPwr, v_rrm_RegistrationAccepted,
    v_rrm_PowerCampaignOccur, v_rrm_IsBcchSent, v_rrm_SysinfoL1IsDecoding, v_rrm_IdxBlocPch,
    v_rrm_ConfigFreqBand, v_rrm_ReattemptDelaySubTick, v_rrm_ActReqReceived, v_rrm_CmServiceType;
extern T_plmn_selected s_rrm_SelectedPlmn, s_rrm_HomePlmn;

typedef struct st_rrm_SaveBaList {
  u8 BaList[16];
  T_radio_freq_no LastCampedArfcn;
  T_radio_freq_no rf_ba_list_cell[16];
} T_rrm_SaveBaList;
extern T_rrm_SaveBaList s_rrm_SaveBaList;

// Engineering values of the last release or abort.
extern u8 v_rrm_ftm_LastReleaseOrAbortType, v_rrm_ftm_LastReleaseOrAbortCause;

// Power-level list: status in bits 7-6, level or delay count in bits 5-0.
typedef struct st_PowerLevelList {
  u8 rxlev_GSM850[124];
  u8 rxlev_GSM900[174];
  u8 rxlev_GSM1800[374];
  u8 rxlev_GSM1900[299];
  u8 v_Pad;
} T_PowerLevelList;
static_assert(sizeof(T_PowerLevelList) == 972);
extern T_PowerLevelList a_rrm_PowerLevelList;
extern u16 v_rrm_searched_cells_850, v_rrm_searched_cells_900, v_rrm_searched_cells_1800, v_rrm_searched_cells_1900;

// Power campaigns asked of layer 1: band sets, the one under way.
typedef struct st_FreqBandReq {
  u8 List[4];
  u8 index;
  u8 synchro_type;
} T_FreqBandReq;
extern T_FreqBandReq v_rrm_FreqBandReq;

// Cell-list operations.
T_cell_info* rrm60_30SearchCellInList(T_radio_freq_no vp_Arfcn);
void rrm60_04CopyCellInfo(T_cell_info* pp_Dst, const T_cell_info* pp_Src);
void rrm60_23InitCell(T_cell_info* pp_Cell);
void rrm60_10RemoveCell(T_cell_info* pp_Cell);
void rrm60_12AddACellInBlackList(T_cell_info* pp_Cell);
void rrm60_12AddCellInBlackList();
void rrm60_13AddCellInWhiteList();
void rrm60_35SetFlag(u8 vp_Kind);
u16 rrm51_16GiveArfcnInMessage(u16 vp_Kind);
bool rrm60_14C1Positive();
void rrm60_16CampedCellL1StatusChgd();
void rrm60_57ResetGprsReselParamUpdatedI51Flags();
u8 rrm60_27MaxValueReached(u8 vp_Kind);
void rrm60_40UpdateCellList(u8 vp_Kind);
void rrm60_33SetCellDelay(T_cell_info* pp_Cell);
void rrm58_33UpdateCellDelay();
void rrm60_43ResetEmIdleDelays();
void rrm60_41UpdateCellMeasures();
void rrm60_44SetDefaultNearCellInfo(T_cell_info* pp_Cell);
void rrm60_45SetDefaultFarCellInfo(T_cell_info* pp_Cell);
T_cell_info* rrm60_50FindLowestLevelNearCell(T_cell_info** pp_Out, u8 vp_Band);
T_cell_info* rrm60_09FindHighestLevelFarCell(T_cell_info** pp_Out, u8 vp_Band);
T_cell_info* rrm60_08FindHighestLevelEmCell(T_cell_info** pp_Out);
void rrm60_38SortCellListByLevel();
void rrm60_37SortCellListByC1();
void rrm60_49CrePlmnList();
void rrm60_29SaveCampedCellData();
void rrm60_07CreateServCellData();
u8 rrm60_06CreateRfList(const u8* pp_Ie, T_radio_freq_no* pp_Out, u8 vp_Max);
void rrm60_05CreateNeiCellData(const u8* pp_Si);
void rrm60_36SetupGlobalData();
bool rrm60_02CompareTmsi(const u8* pp_Tmsi);
bool rrm60_01CompareImsi(const u8* pp_Identity, u8* pp_PtmsiMatch);
bool rrm51_30IsArfcnInFalseNearInfo(T_radio_freq_no vp_Arfcn, u8* pp_Index);
bool rrm51_31AddArfcnInFalseNearInfo(T_radio_freq_no vp_Arfcn, u8* pp_Index);
void rrm51_17DisplayIdleCells();
void rrm51_18DisplayDedicatedInfo();
u8 rrm51_45NoOfNearCells();
void rrm51_21RestorePointer(T_radio_freq_no vp_Camped, T_radio_freq_no vp_Searched, T_radio_freq_no vp_ActLev,
                            T_radio_freq_no vp_Target);
bool rr62_04ValidLai(const u8* pp_Lai);
bool rr62_05NoPlmnDecoded(const u8* pp_Lai);
bool rr62_01LaiInForbidenList(const u8* pp_Lai);
void rr62_02AddForbLaiList(const u8* pp_Lai);
const t_OperationDescriptor* rr62_03ResetForbidenLaiListAndRestartTimer(t_RtkObject* pp_Object);
bool rrm60_31SelectedPlmn(const u8* pp_Lai);
void rrm60_42UpdateLaParam();
void rrm60_22Init();
void rrm60_19DeleteCellDataBases(u8 vp_Mode);
void rrm60_25InitReestablishment();
void rrm60_24InitRandomAccessData();
void rrm60_34SetEstPaging();
bool rrm51_15SimTestCard();

// The PLMN of a LAI (its first three octets).
inline const T_plmn_selected* rrm_LaiPlmn(const u8* pp_Lai) { return reinterpret_cast<const T_plmn_selected*>(pp_Lai); }

// ---------------------------------------------------------------- assignment and access

typedef struct st_channel_desc {
  u8 hopping_chan;  // 1 = hopping
  T_radio_freq_no arfcn;  // single carrier
  u8 maio, hsn;           // hopping
  u8 channel_type;  // 1 TCH/F, 2 TCH/H, 3 SDCCH/4, 4 SDCCH/8
  u8 subchannel;
  u8 timeslot_no;
  u8 tsc;
} T_channel_desc;
typedef struct st_starting_time {
  u8 start_time_present;
  u8 n32, n51, n26;  // T1', T3, T2
} T_starting_time;
typedef struct st_mobile_alloc {
  u8 rf_chan_cnt;
  T_radio_freq_no rf_chan_no[PH_MA_MAX];
  u8 frequency_band;
} T_mobile_alloc;
enum : u8 { RRM_CIPH_NONE = 0, RRM_CIPH_START = 1, RRM_CIPH_KEEP = 2 };
typedef struct st_assign_data {
  T_channel_desc channel_description;
  T_channel_desc before_channel_desc;
  u8 channel_mode;
  u8 txpwr;
  u8 timing_advance;  // 255 = not given
  u8 ho_access;
  u8 sync_ind;  // 4 = not applicable
  u8 ciph_algo;
  u8 rot : 1, atc : 1, nci : 1, before_channel_present : 1, v_Spare : 2, ciph_mode : 2;
  s8 time_difference;
  T_starting_time starting_time;
  T_mobile_alloc ma;
  T_mobile_alloc before_ma;
  u8 pdch_type;
  u16 amr_configuration[3];
} T_assign_data;
extern T_assign_data s_rrm_Assign, s_rrm_AssignBackup;
extern u8 v_rrm_LastChannelTypeConnected, v_rrm_LastChannelModeConnected;
extern u8 v_rrm_ftm_EventCounter, v_rrm_ftm_TypeOfAssignment;

typedef struct st_rr_cell_change_order {
  T_radio_freq_no arfcn;  // 0xFFFF: none
  u8 active;
  u8 returnToOldCell;
  u8 ncMode;  // 255: none
} T_rr_cell_change_order;
extern T_rr_cell_change_order s_rrm_RrCellChangeOrder;

typedef struct st_access_data {
  u8 establish_reason;
  u8 random_size;
  u8 ra_retrans_counter;
  u8 request_reference[3][3];
} T_access_data;
extern T_access_data s_rrm_Access;

extern u8 a_rrm_EncryptKeySimStored[8], a_rrm_EncryptKey[8], v_rrm_EncryptKeyLength, v_rrm_EncryptKeySeq;
extern s32 v_rrm_MobileTimeDiff;
extern u8 v_rrm_C_Value, v_rrm_RxQual, v_rrm_SignVar, v_rrm_RrCause, v_rrm_LastTestModeReq;
extern u8 v_rrm_RetryBit, v_rrm_FirstPartDlTbfIaIsValid, v_rrm_FirstPartUlTbfIaIsValid;
extern u8 v_rrm_SysInfo5RecCounter, v_rrm_DedicatedBaListChanged;

// ---------------------------------------------------------------- layer 1

// Arguments of the builders.
typedef u8 t_rrm_synchro_type;
typedef u8 t_rrm_cell_type;
typedef u8 t_rrm_idle_mode;
typedef u8 t_rrm_dedi_type;
typedef u8 t_rrm_check_starting_time;
enum : u8 { RRM_IDLE_ANY_CELL = 0, RRM_IDLE_NORMAL = 1, RRM_IDLE_PLMN_SEARCH = 4 };

void rrm52_12CreInitReq();
void rrm52_18CrePowerReq(t_rrm_synchro_type vp_KeepSynchro);
void rrm52_42CreNextPowerReq(t_rrm_synchro_type vp_KeepSynchro);
void rrm52_13CreIsBcchReq(t_rrm_cell_type vp_CellType);
void rrm52_31CreSysDecodeReq();
void rrm52_11CreIdleReq(t_rrm_idle_mode vp_IdleMode);
void rrm52_09CreFullCcchReq();
void rrm52_20CreStopRachReq();
void rrm52_08CreDedicatedReq(t_rrm_dedi_type vp_DediType);
void rrm52_10CreHandoverEndReq();
void rrm52_19CreReestabReq();
void rrm52_15CreModeSysinfoReq();
void rrm52_16CreModeChannelReq();
bool rrm52_14CreModeAllocReq(t_rrm_check_starting_time vp_Type);
void rrm52_06CreCipheringReq();
void rrm52_21CreTestModeReq();
void rrm52_07CreConnectReq(u16 vp_Process);
u8 rrm52_37GetNbOfPageBlocks();
u16 rrm52_38GetTmpValueW1(u16 vp_N);
u8 rrm52_35BuildMapConf();
void rrm52_36BuildMobileAllocation(u16* pp_Out, T_mobile_alloc sp_Ma);
u16 rrm52_StartTime(const T_starting_time& rp_Time);

bool rrm52_24IndMessageValid(t_rrm_cell_type vp_CellType, u16 vp_IndType);
bool rrm52_03BadFrameCcchInd();
bool rrm52_39BadFramePbcchInd();
bool rrm52_02BadFrameBsic();
bool rrm52_05CcchMsgCorrect();
void rrm52_27StoreBsicData();
bool rrm52_30BsicUnchanged();
void rrm52_28StoreIdleMeasure();
void rrm52_29StoreRandomAccessData();
bool rrm52_22DedicatedOk();
bool rrm52_34ModAllocOk();
u8 rrm52_23ErrorType();
void rrm52_26SortPowerCnf();

// ---------------------------------------------------------------- service access point

extern u16 v_rrm_RandomSeed;

void rrm54_29CreRrAbortCnf();
void rrm54_02CreRrAbortInd(u8 vp_Cause);
void rrm54_03CreRrActCnf();
void rrm54_04CreRrActInd();
void rrm54_05CreRrActRej(bool vp_WithList);
void rrm54_06CreRrEstCnf(u8 vp_Sapi);
void rrm54_07CreRrEstInd(u8 vp_Sapi, u8 vp_Cause);
void rrm54_25CreRrGetHplmnCnf();
void rrm54_26CreRrGetHplmnRej();
void rrm54_08CreRrGetPlmnCnf();
void rrm54_09CreRrGetPlmnRej();
void rrm54_10CreRrRelInd(u8 vp_Sapi, u8 vp_Reason);
void rrm54_11CreRrSyncInd(u8 vp_SyncId);
void rrm54_24CreRrCiphInd();
void rrm54_31CrePacketPagingInd(u8 vp_Type);
bool rrm54_13DataForSapi3();
bool rrm54_16EstReqForSapi3();
bool rrm54_15EmergencyCall();
void rrm54_20PreRrDataInd();
void rrm54_21PreRrEstInd();
void rrm54_22StoreRrData();
// MM's RR_ESTABLISH_REQ in hand kept for the access (p_rrm_Layer3MessagePtr)
// with the channel request contents it gives.
void rrm54_KeepEstablishReq();
void rrm54_14DallocEstMsg();
bool rrm54_19NoPlmnReq();
bool rrm54_23SyncIndNeeded(u8 vp_Type);
bool rrm54_01BaListFound();
bool rrm54_28MaxRetransAndBetterLevel();
void rrm54_27RandomPlmnList(T_rrm_PlmnList* pp_List, T_plmn_cellinfo_selected* pp_Out);
void rrm54_32RandomPlmnList(T_rrm_PlmnList* pp_List, T_plmn_selected* pp_Out);
u8 rrm54_18NewPlmn();

extern u8 v_rrm_SyncIndType, v_rrm_Before_Gap_State, v_rrm_ActOnlyMsModeChanged, v_rrm_CellChInProgress,
    v_rrm_CauseOfPccoFailure;
extern u8 a_rrm_MsAccessControlClass[2];
// Packet system information received on the camped cell.
typedef struct st_rrm_PsiRcvFlags {
  u8 Psi1, Psi2, Psi3, Psi4ToBeRcv, Psi4, Psi5ToBeRcv, Psi5;
} T_rrm_PsiRcvFlags;
extern T_rrm_PsiRcvFlags s_rrm_PsiRcvFlags;
// The free-running 16-bit counter of the hardware timer.
u16 rrm_FreeRunningCounter();

// ---------------------------------------------------------------- idle core

// The row of an ARFCN in the cell list, or null.
inline T_cell_info* rrm_FindCell(T_radio_freq_no vp_Arfcn) {
  if (vp_Arfcn == RRM_ARFCN_NONE) return nullptr;
  for (u8 i = 0; i < RRM_MAX_NEIGHBORS && a_rrm_CellList[i].bcch_arfcn != RRM_ARFCN_NONE; ++i)
    if (a_rrm_CellList[i].bcch_arfcn == vp_Arfcn) return &a_rrm_CellList[i];
  return nullptr;
}

// v_rrm_ConfigFreqBand.
enum : u8 {
  RRM_BAND_MULTI = 0x01, RRM_BAND_EGSM = 0x02, RRM_BAND_PGSM = 0x04, RRM_BAND_DCS = 0x08, RRM_BAND_PCS = 0x10,
  RRM_BAND_850 = 0x20,
};
extern u8 v_rrm_FreqBandInCell;  // band code of the cell being evaluated
extern u16 v_rrm_MaxNumberOfBaRfCh;
extern const u8 a_rrm_NomMaxOutputPower_900_850_400[5], a_rrm_NomMaxOutputPower_1800[3],
    a_rrm_NomMaxOutputPower_1900[3];

// Power-level list entries: status in bits 7-6.
enum : u8 {
  RRM_PWR_NEW = 0x00, RRM_PWR_DELAYED = 0x40, RRM_PWR_EXAMINED = 0x80, RRM_PWR_KNOWN = 0xC0,
  RRM_PWR_STATUS_MASK = 0xC0, RRM_PWR_LEVEL_MASK = 0x3F,
};
// Statuses of rrm51_36SetPowerLevListSearchStatus; sources of levels.
enum : u8 { RRM_SEARCH_EXAMINED = 1, RRM_SEARCH_KNOWN = 2, RRM_SEARCH_DELAYED = 4 };
enum : u8 { RRM_LEVEL_FROM_CAMPAIGN = 3, RRM_LEVEL_FROM_IDLE = 4 };

void rrm60_55UpdateSupportedBands();
void rrm60_52InitSupportedFreqBand();
void rrm60_56InitPlmnBandIndList();
// Band of the entry (2 GSM 900, 4 DCS, 8 PCS, 16 GSM 850; 0 refused); the
// ARFCN becomes the entry's index.
u8 rrm51_38ValidateArfcn(T_radio_freq_no* pp_Arfcn);
void rrm51_33SetPCS1900Bit(T_radio_freq_no* pp_Arfcn);
bool rrm51_40IsMobileInUSA();
void rrm51_34PutRxlevInLevelList(T_radio_freq_no vp_Arfcn, u8 vp_Level, u8 vp_Source);
u8 rrm51_35GetRxLevFromLevelList(T_radio_freq_no vp_Arfcn);
void rrm51_43UpdateNonGsmCellReattemptDelay();
// The strongest carrier not yet examined (65535 and level 255 for none);
// unless vp_Peek it becomes examined.
T_radio_freq_no rrm51_32GetNextHighestCell(u8 vp_Mode, u8 vp_MinLevel, u8* pp_Level, bool vp_Peek);
u8 rrm51_24PowerLevelToNominalPower(u8 vp_Level);
u8 rrm51_25MaxOutputRFPower();

// Frequency lists.
enum : u8 { RRM_W_MAX = 224 };  // W values of the 448-byte work area
// BA header states of the bis and ter parts.
enum : u8 { RRM_PART_ANNOUNCED = 0, RRM_PART_RECEIVED = 1, RRM_PART_ABSENT = 2 };
// Results of rrm57_33ProcessBaListInfo.
enum : u8 { RRM_BA_UNCHANGED = 0, RRM_BA_INCOMPLETE = 1, RRM_BA_NEW_LIST = 2 };
extern u8 v_rrm_BaLength;
enum : u8 { RRM_PLMN_BAND_IND = 20 };
typedef struct st_rrm_PlmnBandIndList {
  u8 plmn[RRM_PLMN_BAND_IND][4];  // three PLMN octets and a spare; 0 0 0: free
  u8 bandInd[RRM_PLMN_BAND_IND];
  u8 next;
} T_rrm_PlmnBandIndList;
extern T_rrm_PlmnBandIndList s_rrm_PlmnBandIndList;

// One frequency element (its format octet first) into a list of vp_Max
// entries; the end mark follows when the list is shorter.
void rrm57_22DecodeFreqList(const u8* pp_Source, u8 vp_SourceSize, T_radio_freq_no* pp_List, u8 vp_Max, u8 vp_IeType,
                            u8 vp_FreqBand, u8 vp_BandIndicator);
u8 rrm57_02CnvFreqBitPattToFreqList(const u8* pp_Source, T_radio_freq_no* pp_List, u8 vp_Max);
void rrm57_47DecodeFreqListOnly(const u8* pp_Source, u8 vp_SourceSize, T_radio_freq_no* pp_List, u8 vp_Max,
                                u8 vp_IeType, u8 vp_FreqBand);
void rrm57_51Handle1900Freqs(T_radio_freq_no* pp_List, u8 vp_Max, u8 vp_FreqBand, u8 vp_BandIndicator);
void rrm57_28DecodeAndAddFreqList(const u8* pp_Source, u8 vp_SourceSize, T_radio_freq_no* pp_List, u8 vp_Max,
                                  u8 vp_IeType);
void rrm57_39RemoveDuplicatesFromBaList(T_radio_freq_no* pp_BaList);
u8 rrm57_53RemoveUnsupportedARFCNs(T_radio_freq_no* pp_List, u8 vp_Max);
// pp_OldSysInfo: the slot from the message type on (byte 2 of the slot for
// the SI5 family), pp_NewSysInfo the message from the same octet.
u8 rrm57_33ProcessBaListInfo(u8* pp_OldSysInfo, const u8* pp_NewSysInfo, u8 vp_SysInfoLength,
                             T_neighbor_cell_data* sp_BaList, u8 vp_SysInfoType);
u8 rrm64_01SearchArfcnInBa(T_radio_freq_no vp_Arfcn, const T_radio_freq_no* pp_BaNeiCellsPtr);
void rrm64_09UpdatePlmnBandIndList(const T_plmn_selected* pp_Plmn, u8 vp_BandIndicator);

// System information: message types, received flags, store kinds.
enum : u8 {
  RRM_MT_SI13 = 0x00, RRM_MT_SI2BIS = 0x02, RRM_MT_SI2TER = 0x03, RRM_MT_SI5BIS = 0x05, RRM_MT_SI5TER = 0x06,
  RRM_MT_SI8 = 0x18, RRM_MT_SI1 = 0x19, RRM_MT_SI2 = 0x1A, RRM_MT_SI3 = 0x1B, RRM_MT_SI4 = 0x1C,
  RRM_MT_SI5 = 0x1D, RRM_MT_SI6 = 0x1E, RRM_MT_SI7 = 0x1F,
};
enum : u16 {
  RRM_SI_FLAG_SI1 = 0x0001, RRM_SI_FLAG_SI2 = 0x0002, RRM_SI_FLAG_SI3 = 0x0004, RRM_SI_FLAG_SI4 = 0x0008,
  RRM_SI_FLAG_SI2BIS = 0x0010, RRM_SI_FLAG_SI2BIS_ANNOUNCED = 0x0020, RRM_SI_FLAG_SI2TER = 0x0040,
  RRM_SI_FLAG_SI2TER_ANNOUNCED = 0x0080, RRM_SI_FLAG_SI13 = 0x0100,
};
enum : u8 { RRM_STORE_CAMPED = 1, RRM_STORE_EVALUATED = 0 };
extern u8 v_rrm_LaParamChanged, v_rrm_PagingParamChanged, v_rrm_CcchConfChanged;
extern u8 v_rrm_AccessControlClass[2];  // barred classes of the serving cell
extern Ph_CcchInd_t a_rrm_TargetSysinfoInCcchInd[RRM_SI_SLOTS];
extern Ph_CcchInd_t a_rrm_TargetSI13InCchInd;
extern u16 v_rrm_TargetSysinfoFlags;

// Rest octets (vp_Size octets; bits past them read as padding).
u8 rrm57_32DecodeSiRestOctets(const u8* pp_SiRestOctets, u8 vp_Size, T_cell_info* pp_Cell, u8 vp_SysInfoType);
void rrm57_09StoreSysinfo(u8 vp_StoreType, u8 vp_UpdType);
void rrm57_49StoreTargetSysinfo(const Ph_CcchInd_t* pp_Ind);
void rrm57_48UpdateCampedSysinfo();
// The 23-octet blocks of the BCCH.
bool rrm57_18UpdateSysinfo1(const u8* pp_Block);
bool rrm57_11Sysinfo1Changed(const u8* pp_Block);
void rrm57_52DecodeSi1CellChanDesc();
bool rrm57_13Sysinfo3Changed(const u8* pp_Block);
bool rrm57_14Sysinfo4Changed(const u8* pp_Block);
bool rrm57_12Sysinfo2Changed(const u8* pp_Block);
bool rrm57_19UpdateSysinfo2(const u8* pp_Block);
void rrm57_31UpdateSysinfo7_8(const u8* pp_Block);
void rrm57_40UpdateSysinfo13(const u8* pp_Block);
// The SACCH messages, as a DL_UNIT_DATA_IND body.
bool rrm57_15Sysinfo5Changed(const T_l3_message* pp_Msg);
u8 rrm57_16Sysinfo6Changed(const T_l3_message* pp_Msg);
bool rrm57_17SysinfoCompleted();
bool rrm57_01CheckBcchData();
bool rrm57_03IdleReqParamChanged(u8 vp_IdleMode);
bool rrm57_08SelectedPlmn();

// Idle criteria. Access-class bits of octet 0 (octet 1: classes 7..0).
enum : u8 {
  RRM_ACC_15 = 0x80, RRM_ACC_14 = 0x40, RRM_ACC_13 = 0x20, RRM_ACC_12 = 0x10, RRM_ACC_11 = 0x08, RRM_ACC_EC = 0x04,
  RRM_ACC_8_9 = 0x03,
};
extern u8 v_rrm_GprsParamRecdInPmo;
void rrm58_36OverwriteC1ByC2(T_cell_info* pp_Cell);
u8 rrm58_01AccessAllowed();
bool rrm58_10EmergencyCallAllowed(const T_cell_info* pp_Cell);
bool rrm58_26NormalOrECAllowed();
bool rrm58_42Acc11To15Allowed(u8 vp_Kind);
bool rrm58_46IsHPLMNCountry(const T_cell_info* pp_Cell);
u8 rrm58_20CellNotBarred();
bool rrm58_22CellSelecPlmnNotBarred();
bool rrm58_21CellSelecPlmnAvailable();
bool rrm58_34CellLowPriority();
bool rrm58_37CellTestMode();
bool rrm58_38HomePlmn();
bool rrm58_39Acc15Barred();
bool rrm58_08CampedLai(const u8* pp_A, const u8* pp_B);
bool rrm58_24FieldStrengthIndNeeded(u8 vp_Level);

// Measurement context: the change record of one update.
enum : u8 { RRM_CTX_NEAR_MAX = 6, RRM_CTX_FAR_MAX = 33, RRM_CTX_DELETE_MAX = 33 };
typedef struct st_rrm_Context {
  u8 NearCellCount, FarCellCount, DeleteCellCount;
  CtxInfo_t NearCells[RRM_CTX_NEAR_MAX];
  CtxInfo_t FarCells[RRM_CTX_FAR_MAX];
  CtxInfo_t DeleteCells[RRM_CTX_DELETE_MAX];
} t_rrm_Context;
enum : u8 { RRM_TRACE_NEAR = 6, RRM_TRACE_FAR = 26 };
typedef struct st_rrm_ArfcnTrace {
  u8 v_Ctx;  // event code of the last context update
  // The traced cells: serving, near and far ones in ascending order (65535
  // where none), and RR's debug state.
  u16 serv_arfcn;
  u8 serv_bsic, v_NbrOfNear;
  u16 nei_arfcn[RRM_TRACE_NEAR];
  u8 v_NbrOfFar;
  u16 far_arfcn[RRM_TRACE_FAR];
  u8 v_State;
} T_rrm_ArfcnTrace;
// C2 of the serving and the traced near cells (0x8000 not known), the IMSI
// and DTX; 24 octets as traced.
typedef struct st_rrm_C1Trace {
  s16 serv_c1;
  s16 nei_c1[RRM_TRACE_NEAR];
  u8 imsi_length;
  u8 imsi[8];
  u8 dtx;
} T_rrm_C1Trace;
enum : u8 { RRM_C1_TRACE = 24 };
extern T_rrm_C1Trace v_rrm_C1Trace;
void rrm58_04BuildArfcnTrace();
void rrm58_05BuildC1Trace(u8 vp_Valid);
// The C1 trace record as traced, high octet first.
void rrm58_EncodeC1Trace(u8* pp_Out);
enum : u16 { RRM_CELL_LIST_TRACE = 392 };
extern u8 v_rrm_MaxNearCellsCurrentPlmn;
extern u32 v_rrm_NbNearCellCreationNew;
extern T_rrm_ArfcnTrace v_rrm_ArfcnTrace;
extern u8 v_rrm_CellListTrace[RRM_CELL_LIST_TRACE];

// The update of an event (codes 0 to 19); 1 only for a PLMN search started.
u8 rrm63_02CreMultiCtxReq(u8 vp_CtxType);
void rrm63_30CreMultiCtxReq(t_rrm_Context* pp_Record);
void rrm63_33SetContextFlag(T_cell_info* pp_Cell, u8 vp_Flag);
u8 rrm63_38GetContextCellType(const T_cell_info* pp_Cell);
bool rrm63_39IsNearCell(const T_cell_info* pp_Cell);
bool rrm63_40IsFarCell(const T_cell_info* pp_Cell);
bool rrm63_41IsPlmnSearchCell(const T_cell_info* pp_Cell);
u8 rrm63_52GetContextSize();
u8 rrm63_70NoOfNearCells();
u8 rrm63_44GetCellListSize();
u8 rrm63_37GetSizeTrueNearContext();
T_cell_info* rrm63_63FindLowestLevelCellInList();
bool rrm63_71IsCellInContext(const t_rrm_Context* pp_Record, T_radio_freq_no vp_Arfcn);
bool rrm63_34CreateNearCell(u8 vp_Type, t_rrm_Context* pp_Record, T_cell_info* pp_Cell, u8 vp_Action);
bool rrm63_35CreateFarCell(t_rrm_Context* pp_Record, T_cell_info* pp_Cell, u8 vp_Action);
void rrm63_36RemoveFromContext(t_rrm_Context* pp_Record, T_cell_info* pp_Cell, u8 vp_Type);
T_cell_info* rrm63_67InitCellListPointer(T_radio_freq_no vp_Arfcn);
u8 rrm63_66GetNearCellFromPowerLevelList(t_rrm_Context* pp_Record, u8 vp_MinLevel, u8 vp_Type, T_cell_info* pp_Cell);
void rrm63_42SynchCellListWithPowerInd();
void rrm63_43StoreLevel(T_cell_info* pp_Cell, u8 vp_Level);
void rrm63_53RemoveExcessFarCells(t_rrm_Context* pp_Record, u8 vp_Size, u8 vp_PlmnCells);
void rrm63_50SynchCellListWithBA(t_rrm_Context* pp_Record, const T_radio_freq_no* pp_Ba, bool vp_PlmnSearch,
                                 bool vp_Add);
void rrm63_31CreateIdleContext(t_rrm_Context* pp_Record);
void rrm63_32CreateEmIdleContext(t_rrm_Context* pp_Record);
u8 rrm63_62EnsureMultibandReporting(t_rrm_Context* pp_Record);
u8 rrm63_59SynchNearCtxWithUpdCellList(t_rrm_Context* pp_Record, u8 vp_Kind);
void rrm63_61SwapCells(t_rrm_Context* pp_Record, u8 vp_Kind);
void rrm63_49MoveExcessNearCellsToFar(t_rrm_Context* pp_Record);
void rrm63_57UpdExistingCtxAfterReselect(t_rrm_Context* pp_Record);
// Has a cell change's target cell synchronised: 1 when it was near or far.
u8 rrm63_14UpdCtxSynchCellChangeTargetCell(T_cell_info* pp_Cell);
// The multiband-reporting value of the stored SI2ter/SI5ter when a valid BA
// list uses it, else 0.
u8 rrm63_MultibandReporting();

// Frequency lists, bands, power levels, system information, criteria.
u8 rrm64_06ArfcnInWhichBand(T_radio_freq_no vp_Arfcn);
void rrm57_34SortListByIncreasingArfcnOrder(T_radio_freq_no* pp_List, u8 vp_Max, u8 vp_Start);
void rrm57_10StoreSysinfo2();
bool rrm64_10SearchPlmnInPlmnBandIndList(const T_plmn_selected* pp_Plmn, u8* pp_BandIndicator);
// Marks the neighbours of a kept SI2 (a_rrm_FalseNearInfo) for the power
// search, then releases it and clears its entry's pointer.
void rrm64_11ProcessNearCellBaList(T_FsmMsg* pp_Si2);
bool rrm60_53IsSysInfoBisSupported();
bool rrm60_54IsSysInfoTerSupported();
void rrm59_11RachData(const u8* pp_Octets);
void rrm51_36SetPowerLevListSearchStatus(T_radio_freq_no vp_Arfcn, u8 vp_Status);
bool rrm51_37IsAlreadySearched(T_radio_freq_no vp_Arfcn);
void rrm51_39ResetAlreadySearched(T_radio_freq_no vp_Arfcn);
bool rrm51_44IsNonGsmCell(T_radio_freq_no vp_Arfcn);
bool rrm51_42IsKnownPlmnCell(T_radio_freq_no vp_Arfcn);
void rrm51_41ResetAllPowerLevListSearchStatus(u8 vp_Mask);
void rrm58_07CalculateC1(T_cell_info* pp_Cell);
void rrm63_71CellListTrace();

// ---------------------------------------------------------------- camping (rrm02camp.h)

void rrm64_03AddPlmnInPlmnList(const T_cell_info* pp_Cell);
void rrm64_12AddVisiblePlmnInPlmnList(const T_cell_info* pp_Cell);
bool rrm64_04CrNormalPriorityCell(const T_cell_info* pp_Cell);
void rrm55_04SendCiphIndToMMI(u8 vp_State);

// ---------------------------------------------------------------- GPRS (rrm40gprs.h)

void rrm70_01CreMacProcedureAllowedReq(u8 vp_NextMacProcResult);
void rrm71_02CrePackIdle51Req(u8 vp_I51Mode);
void rrm71_03CrePackIdle52Req(u8 vp_I52Mode, u8 vp_StartPsi1);
bool rrm71_09CrePackSiDecodeReq(u8 vp_SiDecodingMode, u16 vp_SiToDecode);
void rrm72_02CreDwUpdateConfigReq();
void rrm72_03CreDwUpdateRetryBit();
bool rrm80_11IsNetworkCtrlOrder(u8 vp_Order);
bool rrm40_91CanL1HandleDecodeReq();
void rrm40_85GetSI2ter2bisIfPresent(u8 vp_Kind);
// The camped cell offers GPRS: an SI3, SI4, SI7 or SI8 indicator, or SI13.
bool rrm40_09GprsSupported();

// ---------------------------------------------------------------- other RR files

// Functions of the RR parts still to come (rrm99pending.cpp).
// The current BSIC indication is for the cell change order's target.
bool rrm59_12IsBsicIndOnRrCcoTargetCell();
// The order's target has no pending count and a good BSIC (0x0C3B0D00 when
// it is not in the cell list).
bool rrm59_13IsRrCcoTargetCellSynchronised();
bool rrm59_14IsRrCcoActive();
// The handover target's row (v_rrm_HandoverArfcn), initialised with the
// report given when it is not in the cell list.
T_cell_info* rrm59_HandoverCell(u32 vp_GdWhenMissing);
// Makes sure the handover target is in the cell list (a far cell when it
// was not) with a good BSIC.
void rrm59_03CheckHandoverCellExists();
void rrm59_15ResetRrCcoData();
bool rrm59_16IsRrCcoReturnToOldCell();
void rrm80_23ConvertReselParamfromI52toI51();
// Resets the GPRS reselection parameters received in I51 and in a packet
// measurement order.
void rrm80_ResetGprsReselParams();
void rrm56_67ConvMultiRateConfiguration(u16* pp_AmrConf, const u8* pp_Ie);
void rrm56_18ConvStartingTime(const u8* pp_Ie);
bool rrm42_18AccessIsForRrConnection();
// A paging is being answered (establishment cause 0x80, 0x11, 0x20, 0x30).
bool rrm59_07PagingPerformed();
// Packet page indications (1 = for GPRS) of a paging request of type 1
// (identities 1 and 2) and type 2 (identity 3), from its 23 octets.
void rrm42_10Csn1DecodePagingReq1(const u8* pp_Msg, u8* pp_Ind1, u8* pp_Ind2);
void rrm42_11Csn1DecodePagingReq2(const u8* pp_Msg, u8* pp_Ind3);
bool rrm42_12AccessIsForUlTbf();
u16 rrm83_20InitExtReportTimer(u8 vp_Code);
u8 rrm83_ExtReportPeriodCode();
bool rrm61_01SmscbReqToListen();
void rrm80_20NMOChangeIndNeeded(u8 vp_Kind);
void rrm40_74ProcessSi4RestOctets(const u8* pp_Block);
s16 rrm81_17GetGprsReselectOffset(u8 vp_Code);

// ---------------------------------------------------------------- RR messages

extern u8 v_rrm_StatusToBeSend, v_rrm_PagingForPacket, v_rrm_LastEstabChannelType, v_rrm_Mm_Procedure;
// The layer-3 message of the DL_DATA_IND or DL_UNIT_DATA_IND in hand and
// its length L, bounded by the message block.
const u8* rrm56_DcchMessage(u8* pp_Length);
// Size of the element at vp_At of a dedicated message of vp_Length octets
// (TV elements by their fixed size); 0 when it runs past the end.
u8 rrm56_ElementSize(const u8* pp_Msg, u8 vp_At, u8 vp_Length);
// The network's dedicated message examined: 1 accepted, 0 rejected with
// v_rrm_RrCause (and v_rrm_StatusToBeSend when RR STATUS answers it).
u8 rrm56_27DcchMsgCorrect();
// An accepted assignment, handover or PDCH assignment brings the frequency
// information it needs: 1, else 0 with the cause.
u8 rrm56_12ChannelInfoComplete();
// Element checks: false with v_rrm_RrCause set.
bool rrm56_01ExamineCellChannelDesc(u8 vp_CChd);
bool rrm56_02ExamineCellDesc(const u8* pp_Ie);
bool rrm56_03ExamineChannelDesc(const u8* pp_Ie);
bool rrm56_04ExamineChannelMode(u8 vp_Mode);
bool rrm56_06ExamineMobileAllocation(const u8* pp_MobAllocIE, const u8* pp_CellChanDescIE);
bool rrm56_07ExamineRrCause(u8 vp_Cause);
bool rrm56_41ExamineFreqShortList(const u8* pp_Ie);
bool rrm56_42ExamineFreqList(const u8* pp_Ie);
bool rrm56_46ExamineFreqChannelSeq(const u8* pp_Ie);
bool rrm56_47ExamineChannelDescBefore(const u8* pp_Ie);
bool rrm56_48ExamineCiphering(u8 vp_Setting);
bool rrm56_49ExamineTimingAdvance(u8 vp_Ta);
bool rrm56_61ArfcnIsAllowed(T_radio_freq_no vp_Arfcn);
bool rrm56_66ExamineMultiRateConfiguration(const u8* pp_Ie);
bool rrm56_72CheckAllFreqInSameBand(const T_radio_freq_no* pp_List, u8 vp_Max);
// Conversions into s_rrm_Assign's records.
void rrm56_14ConvChannelDescription(const u8* pp_Ie, T_channel_desc* pp_Out);
void rrm56_17ConvMobileAllocation(u8 vp_Length, const u8* pp_Bits, T_mobile_alloc* pp_Out);
void rrm56_43ConvFreqListToMobileAllocation(const u8* pp_Value, u8 vp_Length, T_mobile_alloc* pp_Out);
void rrm56_16ConvFreqSequence(const u8* pp_Value, T_mobile_alloc* pp_Out);
// The before-time channel of a command with a starting time: the after-time
// description and allocation where the message gives none of its own.
void rrm56_54UpdateChannelBeforeTime(bool vp_FreqListBeforePresent, bool vp_ChannelBeforePresent);
// The cell allocation of a cell-channel description (16 octets) into
// pp_Out, which holds RRM_CA_SIZE entries set to the end mark; the count.
u8 rrm56_CellAllocation(const u8* pp_Value, T_radio_freq_no* pp_Out);
// Savers of accepted messages (the message in hand); s_rrm_Assign and the
// cell allocation are backed up first, except for frequency redefinition
// and channel mode modify.
void rrm56_32SaveAssCmdMessage();
void rrm56_35SaveHandoverCmdMessage();
void rrm56_34SaveFreqRedefMessage();
void rrm56_33SaveChnModeModifyMessage();
void rrm56_63SavePdchAssCmdMessage();
// False when the target cell cannot be used.
bool rrm56_64SaveRrCellChangeOrderCmdMessage();
// Keeps the message in hand in p_rrm_Layer3MessagePtr.
void rrm56_36SaveLayer3Message();
// The saved handover is synchronised (indications 1, 2, 3); empties the
// idle BA list.
bool rrm56_37SyncHandover();
// RR's messages to LAPDm SAPI 0.
void rrm56_19CreAssignFailure();
void rrm56_20CreChannelModeModifyAck(u8 vp_Type);
void rrm56_21CreCipherModeComplete();
void rrm56_22CreHandoverFailure();
void rrm56_23CreMeasReport(const Ph_DediMeasInd_t* pp_Meas);
void rrm56_24CrePagingResponseMsg();
void rrm56_25CreRrStatus(u8 vp_Cause);
void rrm56_26CreTestModeCnf();
void rrm56_52CreClassmarkChangeMessage();
// Channel request contents from MM's RR_ESTABLISH_REQ in hand.
void rrm56_56SaveEstablishReasonFromMM();
// The CCCH indication in hand: a paging for the handset (channel needed in
// s_rrm_Assign, v_rrm_PagingForPacket), an assignment or reject for one of
// its channel requests.
bool rrm56_30OurPaging();
bool rrm56_28ImmediateAssignForUs();
void rrm56_55SaveImmAssCmdMessage(const u8* pp_Msg, u8 vp_IndexChanDesc, u8 vp_IndexTimAdv);
bool rrm59_01CheckComplete();
bool rrm59_02CompareReqReference(const u8* pp_Reference);
