// GPRS MAC (process 2, in RR's task): the primitives MAC and the two RLC
// processes exchange, and the update functions RR calls in its own context.
// Bodies are byte records: every multi-byte field is big-endian
// (rtk_GetBe16 / rtk_PutBe16), 0xFF means absent.
#pragma once

#include <cstring>

#include "rtkgener.h"
#include "rtkproc.h"

// ---------------------------------------------------------------- operation types

enum : t_OperationType {
  RAL_UP_UPDATE_CONFIG_IND = 0x755B,
  RAL_UP_TBF_ABORT_IND = 0x7563,
  RAL_UP_TBF_ABORT_RSP = 0x7564,
  RAL_UP_TBF_ESTABLISH_REQ = 0x7568,
  RAL_UP_TBF_ESTABLISH_CNF = 0x7569,
  RAL_UP_TBF_ESTABLISH_REJ = 0x756D,
  RAL_UP_TBF_RELEASE_REQ = 0x7570,
  RAL_UP_TBF_RELEASE_IND = 0x7573,
  RAL_UP_TBF_RELEASE_RSP = 0x7574,
  RAL_UP_TBF_MODIFY_REQ = 0x7578,
  RAL_UP_TBF_MODIFY_CNF = 0x7579,
  RAL_UP_TBF_MODIFY_IND = 0x757B,
  RAL_UP_TBF_MODIFY_REJ = 0x757D,
  RAL_UP_UPLINK_ACKNACK_REQ = 0x7580,
  RAL_UP_MAC_IS_READY_IND = 0x758B,
  RAL_UP_MAC_IS_READY_RSP = 0x758C,
  RAL_UP_PACKET_ACCESS_FAILURE_REQ = 0x7590,
  RAL_UP_PDCH_RELEASE_IND = 0x759B,
  RAL_UP_ALLOC_EXHAUSTED_REQ = 0x75A0,
  RAL_UP_TEST_MODE_IND = 0x75CB,
  RAL_DW_UPDATE_CONFIG_IND = 0x7503,
  RAL_DW_TBF_ABORT_IND = 0x750B,
  RAL_DW_TBF_ABORT_RSP = 0x750C,
  RAL_DW_TBF_ESTABLISH_IND = 0x7513,
  RAL_DW_TBF_ESTABLISH_RSP = 0x7514,
  RAL_DW_TBF_RELEASE_REQ = 0x7518,
  RAL_DW_TBF_RELEASE_CNF = 0x7519,
  RAL_DW_TBF_MODIFY_IND = 0x7523,
  RAL_DW_TBF_CHANNEL_REQUEST_IND = 0x752B,
  RAL_DW_TBF_CHANNEL_REQUEST_RSP = 0x752C,
  RAL_DW_TEST_MODE_IND = 0x7543,
  RAL_DW_START_CTRL_ACK_REQ = 0x7548,
  RAL_DW_END_CTRL_ACK_REQ = 0x7550,
  RAL_REF_TO_FILTER_IND = 0x0203,
  RAL_PEER_DW_ASSIGN_REQ = 0x0208,
  RAL_PEER_UP_ASSIGN_REQ = 0x0210,
  RAL_PEER_TIMESLOT_RECONF_REQ = 0x0218,
  RAL_PEER_ACCESS_REJECT_REQ = 0x0220,
  RAL_PEER_TBF_RELEASE_REQ = 0x0228,
  RAL_PEER_PDCH_RELEASE_REQ = 0x0230,
  RAL_PEER_POLLING_REQUEST_REQ = 0x0238,
  RAL_PEER_PWRCTRL_TIMINGADV_REQ = 0x0240,
  RAL_PEER_QUEUING_NOTIFICATION_REQ = 0x0248,
};

// ---------------------------------------------------------------- shared sub-records

typedef struct st_mac_RlcUpParam {
  u8 v_BsCvMax, v_PanDec, v_PanInc, v_PanMax;  // PAN fields 0xFF when the cell sends none
} t_mac_RlcUpParam;
typedef struct st_mac_UplinkFixedAllocForRlc {
  u8 v_BBP, v_FinalAlloc, v_BitmapLength;
  u8 a_AllocBitmap[16];  // bit 7 of byte 0 first
  u8 v_Pad;
} t_mac_UplinkFixedAllocForRlc;
typedef struct st_mac_UplinkFixedAllocForL1 {
  u8 v_DwCtrlTimeslot, v_BBP, v_BitmapLength;
  u8 a_AllocBitmap[16];
  u8 v_Pad;
} t_mac_UplinkFixedAllocForL1;
typedef struct st_mac_TA {
  u8 v_TimingAdvValue, v_UplinkTAIndex, v_UplinkTATimeslotNumber, v_DownlinkTAIndex, v_DownlinkTATimeslotNumber;
  u8 a_Fill[3];
} t_mac_TA;
typedef struct st_mac_PacketReqRef {
  u8 v_FrameNumber[2];       // frame number modulo 42432 of the access burst
  u8 v_RandomAccessInfo[2];  // the 8 or 11 bits sent in it
} t_mac_PacketReqRef;
static_assert(sizeof(t_mac_RlcUpParam) == 4 && sizeof(t_mac_UplinkFixedAllocForRlc) == 20);
static_assert(sizeof(t_mac_UplinkFixedAllocForL1) == 20 && sizeof(t_mac_TA) == 8 && sizeof(t_mac_PacketReqRef) == 4);

typedef struct st_mac_Reject {
  t_MsgHeader s_Header;
  u8 v_RejCause;
  u8 a_Fill[3];
} t_mac_Reject;
typedef struct st_mac_Release {
  t_MsgHeader s_Header;
  u8 v_RelCause;
  u8 a_Fill[3];
} t_mac_Release;

// ---------------------------------------------------------------- bodies MAC sends

typedef struct st_mac_RalUpTbfEstablishCnf {
  t_MsgHeader s_Header;
  t_mac_RlcUpParam s_RlcUpParam;
  u8 v_DataCs, v_TlliCs, v_UpTfi, v_TbfType, v_ContentionStatus, v_RetryBit, v_MacMode, v_UpEstabType;
  u8 v_StartingTime[2];    // 0xFFFF none
  u8 v_NbBlockGranted[2];  // 0 open-ended
  u8 v_TimeslotAllocUp;    // bit 7 = timeslot 0
  u8 a_Fill[3];
} t_mac_RalUpTbfEstablishCnf;
// RAL_UP_TBF_MODIFY_CNF (asked by RLC) and RAL_UP_TBF_MODIFY_IND (by the network).
typedef struct st_mac_RalUpTbfModifyCnfInd {
  t_MsgHeader s_Header;
  u8 v_DataCs, v_UpTfi, v_TbfType, v_TimeslotAllocUp;
  u8 v_StartingTime[2];
  u8 v_NbBlockGranted[2];
} t_mac_RalUpTbfModifyCnfInd;
typedef struct st_mac_RalUpMacIsReadyInd {
  t_MsgHeader s_Header;
  u8 v_RespStatus;  // 1: answer with RAL_UP_MAC_IS_READY_RSP
  u8 v_CellChange;  // 1: another serving cell than at the last packet procedure
  u8 a_Fill[2];
} t_mac_RalUpMacIsReadyInd;
typedef struct st_mac_RalUpUpdateConfigInd {
  t_MsgHeader s_Header;
  t_mac_RlcUpParam s_RlcUpParam;
} t_mac_RalUpUpdateConfigInd;
typedef struct st_mac_RalUpPdchReleaseInd {
  t_MsgHeader s_Header;
  u8 v_TimeslotAllocUp;
  u8 a_Fill[3];
} t_mac_RalUpPdchReleaseInd;
typedef struct st_mac_RalUpTbfAbortInd {
  t_MsgHeader s_Header;
  u8 v_AbortCause;  // 0 abnormal, 1 given up, 2 replaced by a downlink TBF
  u8 a_Fill[3];
} t_mac_RalUpTbfAbortInd;
typedef struct st_mac_RalUpTestModeInd {
  t_MsgHeader s_Header;
  u8 v_NbPdu[2];
  u8 a_Fill[2];
} t_mac_RalUpTestModeInd;
typedef struct st_mac_RalDwTbfChannelRequestInd {
  t_MsgHeader s_Header;
  u8 v_RlcMode, v_RadioPrio, v_PeakThroughput, v_LlPduType;
  u8 v_NbOctetCount[2];
  u8 a_Fill[2];
} t_mac_RalDwTbfChannelRequestInd;
typedef struct st_mac_RalDwTbfEstablishInd {
  t_MsgHeader s_Header;
  u8 v_T3192Value, v_DwTfi, v_RlcMode, v_RespStatus;
  u8 v_Tlli[4];
} t_mac_RalDwTbfEstablishInd;
typedef struct st_mac_RalDwTbfModifyInd {
  t_MsgHeader s_Header;
  u8 v_DwTfi, v_RlcMode;
  u8 a_Fill[2];
} t_mac_RalDwTbfModifyInd;
typedef struct st_mac_RalDwUpdateConfigInd {
  t_MsgHeader s_Header;
  u8 v_T3192Value;
  u8 a_Fill[3];
} t_mac_RalDwUpdateConfigInd;
typedef struct st_mac_RalDwTestModeInd {
  t_MsgHeader s_Header;
  u8 v_NbUplinkTimeslot, v_TimeslotAllocDw, v_DwTimeslotOffset, v_FirstUplinkTimeslot;
} t_mac_RalDwTestModeInd;
typedef struct st_mac_RalRefToFilterInd {
  t_MsgHeader s_Header;
  u8 v_Paging;  // types 0 to 5: 2; type 6: 1 T3172 runs in the serving cell, 0 not
  u8 v_FilterType;
  u8 v_Tqi[2];
  t_mac_PacketReqRef s_PacketReqRef;
  u8 v_DwTfi, v_TimeslotAllocDw, v_UpTfi, v_TimeslotAllocUp, v_RetryBit;
  u8 a_Fill[3];
} t_mac_RalRefToFilterInd;
static_assert(sizeof(t_mac_RalUpTbfEstablishCnf) == 28 && sizeof(t_mac_RalUpTbfModifyCnfInd) == 16);
static_assert(sizeof(t_mac_RalUpMacIsReadyInd) == 12 && sizeof(t_mac_RalUpUpdateConfigInd) == 12);
static_assert(sizeof(t_mac_RalUpPdchReleaseInd) == 12 && sizeof(t_mac_RalUpTbfAbortInd) == 12);
static_assert(sizeof(t_mac_RalUpTestModeInd) == 12 && sizeof(t_mac_RalDwTbfChannelRequestInd) == 16);
static_assert(sizeof(t_mac_RalDwTbfEstablishInd) == 16 && sizeof(t_mac_RalDwTbfModifyInd) == 12);
static_assert(sizeof(t_mac_RalDwUpdateConfigInd) == 12 && sizeof(t_mac_RalDwTestModeInd) == 12);
static_assert(sizeof(t_mac_RalRefToFilterInd) == 24 && sizeof(t_mac_Reject) == 12 && sizeof(t_mac_Release) == 12);

// Filter types of RAL_REF_TO_FILTER_IND.
enum : u8 {
  MAC_FILTER_NONE = 0, MAC_FILTER_REQ_REF = 1, MAC_FILTER_TQI = 2, MAC_FILTER_DW_TFI = 3, MAC_FILTER_UP_TFI = 4,
  MAC_FILTER_UP_AND_DW_TFI = 5, MAC_FILTER_T3172 = 6,
};

// ---------------------------------------------------------------- bodies MAC receives

typedef struct st_mac_RalUpTbfEstablishReq {
  t_MsgHeader s_Header;
  u8 v_EstabCause;  // 0 cell update, 1 page response, 2 mobility management, 3 user data
  u8 v_RlcMode;     // 0 acknowledged, 1 unacknowledged
  u8 v_RadioPrio, v_PeakThroughput;
  u8 v_Tlli[4];
  u8 v_NbOctetCount[2];
  u8 v_LlPduType;
  u8 v_ReestabReq;  // 1: re-establishment while an uplink TBF exists
} t_mac_RalUpTbfEstablishReq;
typedef struct st_mac_RalUpTbfModifyReq {
  t_MsgHeader s_Header;
  u8 v_Tlli[4];
  u8 v_RadioPrio, v_PeakThroughput;
  u8 v_NbOctetCount[2];
  u8 v_LlPduType, v_RepeatIndicator;
  u8 a_Fill[2];
} t_mac_RalUpTbfModifyReq;
typedef struct st_mac_RalUpUplinkAckNackReq {
  t_MsgHeader s_Header;
  u8 v_FrameNumber[2];
  u8 v_UplinkAckNackInfo;  // 0 none, 1 fixed same timeslots, 2 fixed new timeslots, 3 repeat
  u8 v_TsOverride;
  t_mac_UplinkFixedAllocForL1 s_UplinkFixedAllocForL1;
  u8 v_TimeslotAllocUp, v_Alpha;
  u8 v_StartingTime[2];
  t_mac_TA s_TA;
  u8 a_Gamma[8];  // per timeslot, 0xFF absent
  u8 v_UpAckNackPurpose;  // 0: the acknowledgement that resolves contention
  u8 a_Fill[3];
} t_mac_RalUpUplinkAckNackReq;
typedef struct st_mac_RalDwStartCtrlAckReq {
  t_MsgHeader s_Header;
  u8 v_PollingExecTime[4];  // frame number in the high half, quarter-bit offset in the low
} t_mac_RalDwStartCtrlAckReq;
typedef struct st_mac_RalDwEndCtrlAckReq {
  t_MsgHeader s_Header;
  u8 v_CtrlAckStatus;
  u8 a_Fill[3];
} t_mac_RalDwEndCtrlAckReq;
static_assert(sizeof(t_mac_RalUpTbfEstablishReq) == 20 && sizeof(t_mac_RalUpTbfModifyReq) == 20);
static_assert(sizeof(t_mac_RalUpUplinkAckNackReq) == 56 && sizeof(t_mac_RalDwStartCtrlAckReq) == 12);
static_assert(sizeof(t_mac_RalDwEndCtrlAckReq) == 12);

// Peer group: the received control message (message type and page mode
// first, RLC/MAC header removed), copied from the block and followed by
// zero bytes.
enum : u8 { MAC_PEER_LONG = 42, MAC_PEER_SHORT = 22 };
enum : u32 { MAC_NOT_POLLED = 0xFFFFFFFF };
typedef struct st_mac_RalPeerUpAssignReq {
  t_MsgHeader s_Header;
  u8 v_FrameNumber[2];  // of the block that carried it: the reference of relative starting times
  u8 a_CtrlContents[MAC_PEER_LONG];
  u8 v_PollingExecTime[4];  // MAC_NOT_POLLED when not polled
  u8 v_CtrlContentsLength;
  u8 a_Fill[3];
} t_mac_RalPeerUpAssignReq;
typedef t_mac_RalPeerUpAssignReq t_mac_RalPeerTimeslotReconfReq;
typedef struct st_mac_RalPeerDwAssignReq {
  t_MsgHeader s_Header;
  u8 v_FrameNumber[2];
  u8 a_CtrlContents[MAC_PEER_LONG];
  u8 v_PollingExecTime[4];
} t_mac_RalPeerDwAssignReq;
typedef struct st_mac_RalPeerAccessRejectReq {
  t_MsgHeader s_Header;
  u8 a_CtrlContents[MAC_PEER_LONG];
  u8 a_Fill[2];
} t_mac_RalPeerAccessRejectReq;
typedef struct st_mac_RalPeerPdchReleaseReq {
  t_MsgHeader s_Header;
  u8 v_TimeslotNumber;
  u8 a_CtrlContents[MAC_PEER_SHORT];
  u8 a_Fill;
} t_mac_RalPeerPdchReleaseReq;
// Also the layout of RAL_PEER_POLLING_REQUEST_REQ.
typedef struct st_mac_RalPeerShortReq {
  t_MsgHeader s_Header;
  u8 a_CtrlContents[MAC_PEER_SHORT];
  u8 a_Fill[2];
} t_mac_RalPeerShortReq;
typedef t_mac_RalPeerShortReq t_mac_RalPeerTbfReleaseReq;
typedef t_mac_RalPeerShortReq t_mac_RalPeerPwrCtrlTimingAdvReq;
typedef t_mac_RalPeerShortReq t_mac_RalPeerQueuingNotificationReq;
static_assert(sizeof(t_mac_RalPeerUpAssignReq) == 60 && sizeof(t_mac_RalPeerDwAssignReq) == 56);
static_assert(sizeof(t_mac_RalPeerAccessRejectReq) == 52 && sizeof(t_mac_RalPeerPdchReleaseReq) == 32);
static_assert(sizeof(t_mac_RalPeerShortReq) == 32);

// Copies a received control message into a peer body's field: at most the
// field's size, the rest zero. Returns the octets copied.
template <size_t N>
inline u8 mac_CopyPeerMessage(u8 (&ap_Field)[N], const u8* pp_Message, size_t vp_Length) {
  static_assert(N <= 0xFF);
  const size_t vl_Copied = pp_Message == nullptr ? 0 : (vp_Length < N ? vp_Length : N);
  if (vl_Copied != 0) std::memcpy(ap_Field, pp_Message, vl_Copied);
  std::memset(ap_Field + vl_Copied, 0, N - vl_Copied);
  return static_cast<u8>(vl_Copied);
}

// The body of a received message as its record, or none when the message
// is shorter than the record.
template <typename T>
inline const T* mac_Body(const t_MsgHeader* pp_Msg) {
  if (pp_Msg == nullptr || pp_Msg->v_Length < sizeof(T)) return nullptr;
  return reinterpret_cast<const T*>(pp_Msg);
}

// The kernel block of a PDCH ASSIGNMENT COMMAND that RR hands to MAC:
// MAC's decoder reads this many octets, so the block has them (zero after
// the message).
enum : u16 { MAC_PDCH_ASSIGN_BLOCK = 335 };

// ---------------------------------------------------------------- RR's direct calls

typedef struct st_mac_PrachCtrlParam {
  u8 v_MaxRetrans, v_S, v_TxInteger, v_PersLevel;
} t_mac_PrachCtrlParam;

// MAC's acceptance of the procedure it asked RR to start: the PRACH
// parameters, the PSIs (cell with PBCCH) or PSI13/SI13 and cell allocation
// (cell without), the assignments; pointers are null when absent.
void mac06_00RamStartMacProcedureRsp(t_mac_PrachCtrlParam sp_PrachCtrlParam, const u8* pp_PacketSysInfo1,
                                     const u8* pp_PacketSysInfo2_1, const u8* pp_PacketSysInfo2_2,
                                     const u8* pp_PacketSysInfo2_3, const u8* pp_PacketSysInfo2_4,
                                     const u8* pp_PacketSysInfo2_5, const u8* pp_PacketSysInfo2_6,
                                     const u8* pp_PacketSysInfo2_7, const u8* pp_PacketSysInfo2_8,
                                     const u8* pp_PacketSysInfo3, const u8* pp_PacketSysInfo13, const u8* pp_SysInfo13,
                                     const u8* ap_CellChannelDesc, u8 vp_Pmax, const u8* pp_ImmediateAssignment1,
                                     const u8* pp_ImmediateAssignment2, const u8* pp_PdchAssignment,
                                     u8 vp_MacProcedureType, u8 vp_RetryBit, u8 vp_NextMacProcResult,
                                     const u8* ap_TlliArray);
// New persistence levels (four, one per radio priority).
void mac06_01RamUpdatePersistenceLevelReq(const u8* pp_OldPersistenceLevel, const u8* pp_PersistenceLevel);
void mac06_02RamUpdatePsi13Req(const u8* pp_PacketSysInfo13);
void mac06_03RamUpdatePsi1Req(const u8* pp_OldPersistenceLevel, const u8* pp_PacketSysInfo1);
void mac06_04RamUpdatePsi2Req(const u8* pp_PacketSysInfo2_1, const u8* pp_PacketSysInfo2_2,
                              const u8* pp_PacketSysInfo2_3, const u8* pp_PacketSysInfo2_4,
                              const u8* pp_PacketSysInfo2_5, const u8* pp_PacketSysInfo2_6,
                              const u8* pp_PacketSysInfo2_7, const u8* pp_PacketSysInfo2_8);
void mac06_05RamUpdatePsi3Req(const u8* pp_PacketSysInfo3);

// The number of MAC's active state (0 for a table that is no state).
u8 mac00_01GetMacStateNumber();
