// The data manager's, RLP's and L2R's own records and functions, shared by
// their files only.
#pragma once

#include "dsm.h"
#include "rtke.h"

// ---------------------------------------------------------------- data manager

enum : u16 { DSM_CLUSTER_BYTES = 512 };
enum : u8 { DSM_MAX_CLUSTERS = 25, DSM_MAX_BREAKS = 5 };
// Both marks are whole clusters, ten and five, and they are signed so that they compare directly
// with v_ByteCount.
enum : s16 { DSM_FLOW_HIGH = 5120, DSM_FLOW_LOW = 2560 };
// A new context starts at DSM_NO_CARRIER and a positive open answer moves it to DSM_CARRIER. The
// pause and resume calls act at DSM_CONNECT and return at once in the other two.
enum : u8 { DSM_NO_CARRIER = 0, DSM_CARRIER = 1, DSM_CONNECT = 2 };

typedef struct st_dsm_Break {
  u8* v_BreakPos;  // where the break falls in the buffer
  u8 v_BreakLen;
} t_dsm_Break;

// A ring of clusters; one writer and one reader, each moving only its own
// position. The break markers sit in a fixed ring of five, oldest first.
typedef struct st_dsm_Buffer {
  // The largest ring is 25 clusters of 512 octets, 12800 in all, which still fits the signed
  // 16-bit v_ByteCount.
  u8* p_Cluster[DSM_MAX_CLUSTERS];
  u8* p_WR;
  u8* p_RD;
  u8* p_WREnd;
  u8* p_RDEnd;
  t_dsm_Break a_Break[DSM_MAX_BREAKS];
  u8 v_BreakFirst;
  // The volatile makes each access go to memory, but it does not make a read-modify-write
  // indivisible.
  volatile s16 v_ByteCount;
  u8 v_WRCluster, v_RDCluster;
  u16 v_WRCount, v_RDCount;
  u8 v_ClusterCount;
  bool v_Overflow;
  bool v_BreakPending;
  u8 v_NumOfBreaks;
  bool v_DataClear;
} t_dsm_Buffer;

typedef struct st_dsm_Ra0 {
  u8 v_NumBitsPerCharacter;
  u8 v_RefBytes, v_RefBits;
  u8 v_Remainder;
  u8 v_BreakBytes;
  u8 v_BreakControl;
  bool v_Pause;
} t_dsm_Ra0;

typedef struct st_dsm_Timer {
  t_OperationType v_TimerId;
  bool v_Pending;
  u8 v_N2;
} t_dsm_Timer;

typedef struct st_dsm_Filter {
  u16 v_OneToZeroThreshold, v_ZeroToOneThreshold, v_Counter;
  u8 v_Output;
} t_dsm_Filter;

typedef struct st_dsm_Register {
  void (*p_Function)();
  u16 v_TimeOut;
  u8 v_RegisterType, v_TaskId, v_EventNumber;
} t_dsm_Register;

typedef struct st_dsm {
  // Held in a block of its own, unlike the records below, so dsm1_15Release frees it separately.
  // It is null until the rate adaption has been allocated.
  t_dsm_Ra0* p_RA0;
  // The pointers from here to p_XFilter lead into the same kernel block as the context, so none of
  // them may be released singly.
  t_dsm_Service* p_Service;
  t_dsm_XidParameters* p_Xid;
  t_dsm_Buffer* p_BufferUp;
  t_dsm_Buffer* p_BufferDn;
  t_dsm_Timer* p_XidTimer;
  t_dsm_Timer* p_ConnectTimer;
  t_dsm_StatusParam* p_DnStatusIn;
  t_dsm_StatusParam* p_UpStatusIn;
  t_dsm_StatusParam* p_DnStatusOut;
  t_dsm_StatusParam* p_UpStatusOut;
  t_dsm_Filter* p_SBFilter;
  t_dsm_Filter* p_XFilter;
  // Null until the serial side registers, then a pointer into the context's own block.
  t_dsm_Register* p_Register;
  u16 v_TickPeriod;
  u16 v_RegisterTick;
  u16 v_EventTick;
  u16 v_EventPeriod;
  u16 v_TransparentSyncCount;
  bool v_PendingDnStatusOut;
  bool v_XidPending;
  bool v_TransparentSyncFound;
  bool v_TransparentSyncFlag;
  u8 v_StatusInactif;
  u8 v_Connect;
  // Decides whether a request goes to the fax adaptor, to RLP or to the rate adaption.
  u8 v_ServiceType;
  // dsm1_12Closed reads this when the close is answered, to choose between freeing the context and
  // keeping it.
  u8 v_CloseReq;
} t_dsm;

// Null while no data call has a context. Users must test it, since requests and direct calls can
// arrive without one.
extern t_dsm* p_dsm;
extern u8* p_dsm_Xid;  // +CRLP values: version, IWF-to-MS, MS-to-IWF, N2, T1 (255 = not set)
enum : u8 { DSM_XID_NOT_SET = 255, DSM_XID_BYTES = 8 };
// N2 comes before T1 here, while t_dsm_XidParameters has T1 before N2, so values must be moved one
// by one and not as a block.
enum : u8 { DSM_XID_VERSION = 0, DSM_XID_IWS = 1, DSM_XID_MWS = 2, DSM_XID_N2 = 3, DSM_XID_T1 = 4 };

// Timers (operation types; identity 0x1D << 16 | type).
enum : t_OperationType {
  DSM_XID_TIMER = 0x1D56, DSM_CONNECT_TIMER = 0x1D5E, DSM_CLOSE_TIMER = 0x1D66, DSM_START_TIMER = 0x1D6E,
};
// A bit number, not a mask: the handler tests 1 << 0.
enum : u8 { DSM_TASK_EVENT_PROCESS = 0 };
enum : u32 {
  DSM_GD_ALREADY_OPEN = 0x77010E01u, DSM_GD_BAD_MODE = 0x7701FFFFu, DSM_GD_UNEXPECTED = 0x77011202u,
  DSM_GD_ERROR_CLOSE = 0x77011602u, DSM_GD_LONG_FRAME = 0x77011A02u,
};
// Downlink frames with a length above what the 50-octet buffer holds.
extern u32 v_dsm_LongFrames;

// Manager (process side).
t_dsm* dsm1_14Allocate(const t_dsm_Service& rp_Service);
// pp_Bc points at the length octet, and the caller must have checked that this many octets follow.
// On false *pp_Service is left as it was.
bool dsm1_20SetService(const u8* pp_Bc, u8 vp_Ti, t_dsm_Service* pp_Service);
u16 dsm1_19SetDspConfig(const t_dsm_Service& rp_Service);
void dsm1_23XidDefaults(t_dsm_XidParameters* pp_Xid, u8 vp_Rcr);
void dsm1_08ServiceOpen(u8 vp_Result);
void dsm1_09ServiceClose(u8 vp_Result);
// May be called without a context; it then just clears the two radio flags.
void dsm1_15Release();
bool dsm2_15RlpSetTimer(t_dsm_Timer* pp_Timer);
void dsm2_16StopTimer(t_dsm_Timer* pp_Timer);
void dsm2_35StopAll();
void dsm_SendRlp(t_OperationType vp_Op);
void dsm_SendRlpXid(const t_dsm_XidParameters& rp_Xid);
void dsm_SendRlpResult(t_OperationType vp_Op, u8 vp_Result);
// The body is copied, so the caller's buffer may be local. Without memory the message is dropped
// and the caller is not told.
void dsm_Send(u8 vp_Process, t_OperationType vp_Op, const u8* pp_Body = nullptr, u16 vp_Len = 0);
void dsm_SendAppi(t_OperationType vp_Op, const u8* pp_Body, u16 vp_Len);
void dsm_Report(u32 vp_Code);

// Buffers and status.
bool dsm3_10Allocate(t_dsm_Buffer* pp_Buffer, u8 vp_Clusters);
// Must cope with a buffer that is still all zero: a failed dsm1_14Allocate releases both buffers
// even when the second was not tried.
void dsm3_11Release(t_dsm_Buffer* pp_Buffer);
void dsm3_12AddBreak(t_dsm_Buffer* pp_Buffer, u8 vp_Len);
u8 dsm5_05Filter(u8 vp_Bit, t_dsm_Filter* pp_Filter);
void dsm5_06InitFilters(t_dsm* pp_Dsm);
void dsm4_06DoTransparentSync();
void dsm_IdleFrame();

// Rate adaption.
bool dsm6_01RA0Open(const t_dsm_Service* pp_Service);
void dsm6_02RA0Close();
void dsm6_03RA0Pause();
void dsm6_04RA0Resume();
void dsm6_05RA0Modify();
void dsm6_06RA0UplinkData();
void dsm6_07RA0DownlinkData();
bool dsm6_09RA0Allocate(const t_dsm_Service* pp_Service, t_dsm_Ra0* pp_Ra0);

// States.
extern const t_OperationDescriptor s_dsm_Open[];
// Each table is a state. A row's function returns the table of the next state, or null to stay in
// the present one.
extern const t_OperationDescriptor s_dsm_Xid[];
extern const t_OperationDescriptor s_dsm_Conn[];
extern const t_OperationDescriptor s_dsm_Connect[];
extern const t_OperationDescriptor s_dsm_Error[];
extern const t_OperationDescriptor s_dsm_CloseProtocol[];
// The context still exists here, after a refused open or a close of the protocol alone, and waits
// for a later close to free it.
extern const t_OperationDescriptor s_dsm_ClosePending[];

// ---------------------------------------------------------------- radio link protocol

enum : u8 { RLP_MODULO = 62, RLP_NS_SUPERVISORY = 62, RLP_NS_UNNUMBERED = 63 };
enum : u8 { RLP_IDLE = 0, RLP_SEND = 1, RLP_RECEIVED = 2, RLP_WAIT = 4, RLP_RESEND = 5, RLP_RETRANS = 6 };
// From 8 on the types come in pairs, the supervisory frame and the same with information, one
// higher: REJ is 12, REJ_I is 13.
enum t_rlp_FrameType : u8 {
  SABM = 0, UA = 1, DISC = 2, DM = 3, UI = 4, NUL = 5, XID = 6, TEST = 7, Rr = 8, RR_I = 9, RNR = 10,
  RNR_I = 11, REJ = 12, REJ_I = 13, SREJ = 14, SREJ_I = 15, RLP_UNKNOWN = 0xFF,
};
enum : t_OperationType { RLP_TIMER_RCV = 0x45E, RLP_TIMER_T1 = 0x466, RLP_TIMER_XID = 0x47E };
enum : u32 { RLP_GD_BAD_M = 0x04010D02u, RLP_GD_BAD_F = 0x04010E02u, RLP_GD_XID_QUEUED = 0x04011002u,
             RLP_GD_TIMER = 0x04011402u, RLP_GD_UNEXPECTED = 0x04011202u };

typedef struct st_RlpContext {
  // One slot for each sequence number, 0 to 61; the flag arrays below have the same size and
  // indexing.
  u8* a_Snd[RLP_MODULO];
  u8* a_Rvd[RLP_MODULO];
  u8* a_XidCData;
  u8* a_TestRData;
  u16 v_TimerDuration;
  u8 v_UaState;
  bool v_UaFBit;
  volatile u8 a_SndFlag[RLP_MODULO];
  u8 a_RvdFlag[RLP_MODULO];
  u8 v_DmState;
  bool v_DmFBit;
  u8 v_XidCState, v_XidRState;
  bool v_XidCPBit, v_XidRFBit;
  u8 v_XidCount;
  u8 v_TestRState, v_TestCState;
  bool v_TestRFBit;
  u8 v_SabmState, v_SabmCount;
  u8 v_RejState;
  u8 v_DiscState, v_DiscCount;
  bool v_DiscPBit;
  bool v_CRBit, v_PFBit;
  u8 v_NS, v_NR;
  u8 v_SF;
  u8 v_VS, v_VR, v_VD, v_VA;
  u8 v_AcknState;
  bool v_AcknFBit;
  u8 v_Version, v_N2, v_RvdW, v_SndW, v_T2;
  u8 v_TXidFlag, v_T1Flag, v_TRcvrFlag;
  u8 v_PollXchg;
  u8 v_PollCount;
  u8 v_PollState;
  u8 v_SeqRetransCount;
  u8 v_RRPoll;
  u8 v_RRR;
  u8 v_LRR;
  u8 v_L2rPause;
} t_RlpContext;

extern t_RlpContext* vp_RlpVar;
extern const t_OperationDescriptor* v_ActiveState;
extern u16 v_rlp_LastHeader;

u8 rlp13_01DecodRlpHeader(t_RlpContext* pp_Link, u16 vp_Header);
void rlp_StartTimer(t_OperationType vp_Op);
void rlp_StopTimer(t_OperationType vp_Op);
bool rlp13_16WindowOpen(const t_RlpContext& l, u8 vp_Ns);
bool rlp13_17DataToTransmit(const t_RlpContext& l, u8* pp_Ns);
void rlp11_01ReadyInd();
void rlp13_20DownlinkData();
void rlp13_18XidParameters(const t_dsm_XidParameters* pp_Xid);
void rlp13_21PauseReq();
void rlp13_22ResumeReq();
void rlp13_23SetLrrReq(u8 vp_Ready);
void rlp13_24CodeXidParameters(const t_dsm_XidParameters* pp_Xid, u8* pp_Info);
void rlp13_25DecodeXidParameters(const u8* pp_Info, t_dsm_XidParameters* pp_Xid);
// The frame with the 27 octets of a received frame (header first), in the
// task; what the process does on RLP_DATA_IND.
void rlp_ReceiveFrame(const u8* pp_Frame);

extern const t_OperationDescriptor s_rlp_Admi[];
extern const t_OperationDescriptor s_rlp_Adma[];
extern const t_OperationDescriptor s_rlp_PenConReq[];
extern const t_OperationDescriptor s_rlp_PenConInd[];
extern const t_OperationDescriptor s_rlp_Abm[];
extern const t_OperationDescriptor s_rlp_PenResetReq[];
extern const t_OperationDescriptor s_rlp_PenResetInd[];
extern const t_OperationDescriptor s_rlp_Disconnect[];
extern const t_OperationDescriptor s_rlp_Error[];

// ---------------------------------------------------------------- L2R

enum : u8 { L2R_MAX_DATA = 24, L2R_ADDR_BREAK = 29, L2R_ADDR_FULL = 30, L2R_ADDR_END = 31 };
enum : u32 { L2R_GD_BAD_ADDRESS = 0x04021802u, L2R_GD_BAD_END = 0x04021900u };
extern t_dsm_StatusParam s_l2r_OldStatusParam;
// The manager's process event leads here for an RLP call, but not while v_dsm_RlpInReset is set.
void l2r0_01Up();
// At most 24 characters fit, because the 25-octet information field also has to carry a status
// octet.
void l2r0_02BuildPDU(u8 vp_Count, const u8* pp_Data, u8* pp_Slot, const t_dsm_StatusParam* pp_Status);
void l2r0_03PauseReq();
void l2r0_04ResumeReq();
void l2r1_01Dn(t_RlpContext* pp_Link);
void l2r1_02Extract(t_RlpContext* pp_Link);
