// SNDCP's own records and functions.
#pragma once

#include "llc.h"
#include "rtke.h"
#include "sm.h"
#include "sndcp.h"

// General Defense codes of SNDCP.
constexpr u32 SN_GD(u32 vp_File, u32 vp_Function, u32 vp_Error) {
  return 0xD8000000u | vp_File << 16 | vp_Function << 8 | vp_Error;
}

enum : u8 { SN_FIRST_NSAPI = 5, SN_NB_NSAPI = 11, SN_NB_SAPI = 4, SN_NO_NSAPI = 255, SN_NO_SAPI = 255 };
inline bool sn_ValidNsapi(u8 vp_Nsapi) { return vp_Nsapi >= SN_FIRST_NSAPI && vp_Nsapi < SN_FIRST_NSAPI + SN_NB_NSAPI; }
extern const u8 a_sn_SapiValue[SN_NB_SAPI];
// Index of a SAPI (3, 5, 9, 11), or SN_NO_SAPI.
u8 sn_SapiIndex(u8 vp_Sapi);

enum : u8 { DEACTIVATED = 0, DEACTIVATING = 1, ACTIVATED = 2, ACTIVATING = 3, MODIFY = 4, RESET = 5 };
enum : u8 { NO_RECOVERY = 0, RECOVERY = 1 };
enum : u8 { SN_RECEIVE_FIRST_SEGMENT = 0, SN_RECEIVE_SUBSEQUENT_SEGMENT = 1, SN_DISCARD = 2 };
enum : u8 { SN_NOT_YET_TRANSMITTED = 0, SN_ALREADY_TRANSMITTED = 1 };
enum : u8 { ADM = 0, ABM = 1, SN_PENDING = 2 };
enum : u8 { SM_ACT = 0, SM_DEACT = 1, SN_RE_ESTABLISH = 2, SN_MODIFY_WAITING_ESTABLISH = 4, SN_MODIFY_WAITING_RELEASE = 8 };
enum : u8 { SN_LL_XID_REQ = 0, SN_LL_ESTABLISH_REQ = 1 };
// SNSM_STATUS_REQ causes and selectors.
enum : u8 {
  SN_CAUSE_SEQ_FAILED = 251, SN_CAUSE_INVALID_XID = 252, SN_CAUSE_DM_RCV = 253, SN_CAUSE_NORMAL_RELEASE = 254,
  SN_CAUSE_NO_PEER = 255, SN_SELECT_SNDCP = 254, SN_SELECT_LLC = 255,
};
enum : u16 { SN_N201U_DEFAULT = 500, SN_N201I_RESET = 1503 };
// Frame buffers: the SN-PDU's offset, and room for LLC's FCS behind it.
enum : u8 { SN_POOL_FRAME = 24, SN_POOL_REASSEMBLY = 25, SN_ACK_OFFSET = 18, SN_UNACK_OFFSET = 15, SN_FCS_ROOM = 3 };
enum : u8 { SN_DATA_HEADER_FIRST = 3, SN_DATA_HEADER_LATER = 1, SN_UNITDATA_HEADER_FIRST = 4, SN_UNITDATA_HEADER_LATER = 3 };

// An N-PDU of a transmit queue (a kernel block).
typedef struct st_sn_Npdu {
  st_sn_Npdu* p_Next;
  u8* p_NpduData;
  u16 v_LastSnPduRef;
  u16 v_NpduLgth;
  u16 v_NpduOffset;
  u8 v_SegmentNumberToReceive;
  u8 v_NpduTransmitState;
  u8 v_HeaderCompType;
  u8 v_DataCompType;
} t_sn_Npdu;

// A received segment kept for reassembly (a kernel block); the buffer is
// the frame LLC passed up.
typedef struct st_sn_Segment {
  st_sn_Segment* p_Next;
  u8* p_Buffer;
  u16 v_Offset;
  u16 v_Lgth;
  u8 v_SegmentNumber;
} t_sn_Segment;

typedef struct st_sn_RcvNpdu {
  t_sn_Segment* p_SnPduQueue;
  u32 v_NpduLgth;
  u16 v_NpduOffset;
  u16 v_NpduNumber;
  u16 v_ApplicableNsapi;
  u8 v_ReassemblyReceivedSegmentNumber;
  u8 v_ReassemblyLastReceiveSegment;  // 0xFF: not known yet
  u8 v_Dcomp_Pcomp;
} t_sn_RcvNpdu;

typedef struct st_sn_Nsapi {
  bool v_Exists;
  t_sn_RcvNpdu s_RcvNpdu;
  t_sn_Npdu* p_TransmitQueue;
  t_sn_Npdu* p_TransmitQueueTail;
  t_sn_Npdu* p_WaitingNpdu;
  t_Qos s_Qos;
  u32 v_RxNbBytes;
  u32 v_TxNbBytes;
  u16 v_SendNpduNumber;
  u16 v_ReceivedNpduNumber;
  u8 v_Sapi;
  u8 v_Status;
  u8 v_Recovery;
  u8 v_ReassemblyState;
  u8 v_ProcessUserEntity;
  u8 v_InstanceUserEntity;
  u8 v_Rp;
} t_sn_Nsapi;

typedef struct st_sn_Sapi {
  u8 a_EntityState[2][8];  // data, protocol: 2 bits per entity number
  u16 v_N201U;
  u16 v_N201I;
  u8 v_State;
  u8 v_XidReqFrom;
  u8 v_XidReqType;
  u8 v_LastReqNsapi;
  u8 v_LastSapiState;
  u8 VjPcomp;
  u8 V42BisDcomp;
  u8 v_NsapiNumberInAckMode;
} t_sn_Sapi;

typedef struct st_sn_UserDesc {
  bool v_Registered;
  t_sn_NsapiCompDesc s_Desc;
} t_sn_UserDesc;

extern t_sn_UserDesc a_sn_NsapiCompboxUserDesc[SN_NB_NSAPI];
extern t_sn_Nsapi a_sn_Nsapi[SN_NB_NSAPI];
extern t_sn_Sapi a_sn_Sapi[SN_NB_SAPI];
extern u8 v_sn_LatestNsapiIndex;

inline t_sn_Nsapi& sn_Nsapi(u8 vp_Nsapi) { return a_sn_Nsapi[vp_Nsapi - SN_FIRST_NSAPI]; }
inline bool sn_Exists(u8 vp_Nsapi) { return sn_ValidNsapi(vp_Nsapi) && sn_Nsapi(vp_Nsapi).v_Exists; }
inline bool sn_AckMode(const t_Qos& q) { return q.v_ReliabilityClass == 1 || q.v_ReliabilityClass == 2; }
inline bool sn_IsAck(const t_sn_Nsapi& n) { return sn_AckMode(n.s_Qos); }
inline t_sn_Sapi& sn_SapiOf(const t_sn_Nsapi& n) { return a_sn_Sapi[sn_SapiIndex(n.v_Sapi)]; }

// sn0: start, sending, records.
void sn0_02Report(bool vp_Blocking, u32 vp_Code);
void sn0_03SendToSm(t_OperationType vp_Op, u8 vp_Nsapi);
void sn0_04StatusReq(u16 vp_NsapiMask, u8 vp_CauseSelect, u8 vp_Cause);
// LL-SAP request with a layer-3 block (LL_NO_L3XID: none) to a SAPI's entity.
void sn0_05XidTypeReq(u8 vp_Sapi, t_OperationType vp_Op, const u8* pp_L3, u8 vp_L3Lgth);
void sn0_06ReleaseReq(u8 vp_Sapi);
// Sends a message of a body to a process; false (block back) when not sent.
bool sn0_07Send(t_ProcessIdentity vp_To, t_OperationType vp_Op, const void* pp_Body, u16 vp_Lgth);
void sn0_08CreateNsapi(u8 vp_Nsapi, u8 vp_Sapi, const t_Qos& rp_Qos, u8 vp_Rp);
// Deletes the record: queued N-PDUs, held segments released.
void sn0_09DeleteNsapi(u8 vp_Nsapi);
void sn0_10ReleaseQueue(t_sn_Nsapi& n);
void sn0_11ResetReassembly(t_sn_Nsapi& n);
// Bit n for each existing NSAPI n on a SAPI (acknowledged ones only, or all).
u16 sn0_12NsapisOf(u8 vp_Sapi, bool vp_AckOnly);
// First existing acknowledged NSAPI of a SAPI, or SN_NO_NSAPI.
u8 sn0_13FirstAckNsapi(u8 vp_Sapi);
// The LLE's QoS from the SAPI's first NSAPI.
void sn0_14RefreshQos(u8 vp_Sapi);
void sn0_15InitSapi(t_sn_Sapi& s);

// sn1: SNSM and LLC primitives.
const t_OperationDescriptor* sn1_01RegisterReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn1_02ActInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn1_03DeactInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn1_04ModInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn1_05SeqInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn1_06RelInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn1_07EstablishCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn1_08EstablishInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn1_09ReleaseInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn1_10StatusInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn1_11XidCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn1_12XidInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn1_13ResetInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn1_14Unexpected(t_RtkObject* pp_Object);

// sn5: layer-3 XID blocks.
enum : u8 { SN_XID_VERSION = 0, SN_XID_DATA = 1, SN_XID_PROTOCOL = 2 };
// The answer to the network's block: its length, or LL_NO_L3XID when the
// whole block is refused (the status request is then sent here).
u8 sn5_14ProcessXidInd(u8 vp_Sapi, const u8* pp_In, u8 vp_InLgth, u8* pp_Out);
// True when the network's answer to an own proposal is acceptable.
bool sn5_37CheckXidCnf(const u8* pp_L3, u8 vp_L3Lgth, u8 vp_Activated, u8 vp_Deactivated);
void sn5_60SetNewNsapiIndex(u8 vp_NsapiIndex);

// sn3, sn4: N-PDUs.
const t_OperationDescriptor* sn3_01NpduReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn3_02DataCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn3_04DataInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* sn3_05UnitDataInd(t_RtkObject* pp_Object);
// Sends the NSAPI's N-PDUs from the waiting one; when frame buffers run
// out, the rest waits and the retry timer is started.
void sn4_01DataTx(u8 vp_Nsapi);
// Retry timer: frame buffers come back without a message to SNDCP, so the
// waiting N-PDUs of every NSAPI that may send are tried again.
enum : t_OperationType { SN_TIMER_RETRY = 0x1CF0 };
enum : u32 { SN_RETRY_TICKS = 5 };
const t_OperationDescriptor* sn3_06RetryTx(t_RtkObject* pp_Object);
// Restarts transmission of every acknowledged, activated NSAPI of a SAPI in ABM.
void sn4_02RestartSapi(u8 vp_Sapi);
// An acknowledged NSAPI enters recovery: its queue is sent again from the head.
void sn4_03Recovery(t_sn_Nsapi& n);

// The header compressor's start (no compressor in this system).
void InitCompression();
