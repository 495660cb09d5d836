// The link process PROCESS_TIPC and its core: framed messages on the two
// passes over the dual-port RAM, acknowledgements, liveness check and the
// start-up handshake with the master.
#pragma once

#include "rtke.h"
#include "upvi.h"

// ---- Link messages -----------------------------------------------------------
// In memory: the header in native form, the body as bytes. On the wire Len
// is big-endian.
typedef u8 TipcMainCmdType;
enum : u8 { _eTipcTest = 1, _eTipcMMI = 2 };
typedef u8 TipcTestSubCmdType;
enum : u8 {
  _eTipcTestTxSingleEmergencyMsg = 1,
  _eTipcTestTxSingleNormalMsg = 2,
  _eTipcTestRxSingleEmergencyMsg = 3,
  _eTipcTestRxSingleNormalMsg = 4,
};
typedef struct st_TipcMsgHeader {
  u16 Len;  // whole message, header included
  u8 MainCmd;
  u8 SubCmd;
} TipcMsgHeader;
enum : u16 { TIPC_HEADER_SIZE = 4, TIPC_TEST_MSG_SIZE = 250, TIPC_TEST_DATA = 246 };
typedef struct st_TipcMsg {
  TipcMsgHeader s_Header;
  u8 a_Body[TIPC_TEST_DATA];
} TipcMsg;
static_assert(sizeof(TipcMsg) == TIPC_TEST_MSG_SIZE);

// A link message of vp_Len bytes (header included) from the pools, zeroed,
// Len set; none when no block is free.
TipcMsg* TipcNewMsg(u16 vp_Len);

typedef u8 TipcStatusType;
enum : u8 {
  _eTipcStatusOK = 0, _eDpramFull = 1, _eDpramEmpty = 2, _eDpramDataRemained = 3, _eQDataRemained = 4,
  _eDpramFail = 5,
};

enum : u8 { TIPC_EMERGENCY_PASS = 1, TIPC_NORMAL_PASS = 2 };
enum : u16 {
  TIPC_EMERG_RCV_BUF = 507, TIPC_EMERG_ENC_BUF = 1014, TIPC_NORMAL_RCV_BUF = 3063, TIPC_NORMAL_ENC_BUF = 6126,
  TIPC_EMERG_POOL = 1015, TIPC_NORMAL_POOL = 6127, TIPC_QUEUE_LIMIT = 20,
};

// Event bits of MOBI_TIPC_EVENT_IND.
enum : u16 {
  TIPC_EV_TIMER = 0x0002, TIPC_EV_COMMAND = 0x0004,
  TIPC_EV_EMERG_REQ_ACK = 0x0008, TIPC_EV_EMERG_DATA = 0x0010, TIPC_EV_EMERG_ACK = 0x0040,
  TIPC_EV_EMERG_QUEUED = 0x0080,
  TIPC_EV_NORMAL_REQ_ACK = 0x0100, TIPC_EV_NORMAL_DATA = 0x0200, TIPC_EV_NORMAL_ACK = 0x0800,
  TIPC_EV_NORMAL_QUEUED = 0x1000,
};
// Pending received commands (IntCmd).
enum : u16 {
  TIPC_CMD_INIT_REQ = 0x0002, TIPC_CMD_INIT_DONE = 0x0004, TIPC_CMD_ALIVE_REQ = 0x0008,
  TIPC_CMD_ALIVE_RES = 0x0010, TIPC_CMD_SIM_NO = 0x0020, TIPC_CMD_BD_CAUSE = 0x0200,
};
// Pending timer expiries (CbTimer).
enum : u16 { TIPC_CB_ALIVE = 0x02, TIPC_CB_EMERG_ACK = 0x04, TIPC_CB_NORMAL_ACK = 0x10 };

// ---- Buffers and service record ----------------------------------------------
typedef struct st_TipcBufferType {
  u8* Buf;
  u16 Size;
  u16 Len;
} TipcBufferType;
typedef struct st_TipcTransType {
  TipcBufferType sTxRcvBuf, sTxEncBuf, sRxRcvBuf, sRxDecBuf;
} TipcTransType;
typedef struct st_TipcQueueType {
  u8* Buf;
  u16 Size;
  u16 In;
  u16 Out;
} TipcQueueType;
typedef struct st_TipcPoolType {
  TipcQueueType sTxQueue, sRxQueue;
} TipcPoolType;

typedef struct st_TipcSrvcType {
  u8 DpramInitialized;
  u8 IsMaster;
  u8 AliveChecking;
  u8 PeerAlive;
  u8 OwnReqAck[3];
  u8 PeerReqAck[3];
  u8 SendData[3];
  u8 RecvData[3];
  u8 SendId[3];
  u8 RecvId[3];
  u8 TipcTaskNumber;
  u16 IntCmd;
  u16 CbTimer;
  u16 NormalPassQCount, EmergencyPassQCount;
  u32 NoResponseCnt;
  u32 LostCnt[3];
} TipcSrvcType;

extern TipcSrvcType sTipc;
extern TipcTransType sTipcTrans[3];
extern TipcPoolType sTipcPool[3];
extern t_RtkQueue sTipcEmergencyPassQ, sTipcNormalPassQ;
extern u8 readBuf[TIPC_TEST_MSG_SIZE];

// Timers of process 87 (operation types) and their lengths in ticks.
enum : t_OperationType {
  TIPC_TIMER_ALIVE = 0x5706, TIPC_TIMER_EMERG_ACK = 0x570E, TIPC_TIMER_NORMAL_ACK = 0x5716,
  TIPC_TIMER_ACTIVITY = 0x571E,
};
enum : u32 { TIPC_ACK_WAIT_TICKS = 11, TIPC_ACTIVITY_TICKS = 217, TIPC_ALIVE_MISS_LIMIT = 120 };

// ---- Core ------------------------------------------------------------------------
void TipcInit();
void TipcNormalCmd(TipcMsg* pp_Msg);
void TipcEmergencyCmd(TipcMsg* pp_Msg);
bool TipcTxForward(u8 vp_Pass);
bool TipcTxBackward(u8 vp_Pass);
void TipcRxForward(u8 vp_Pass);
void TipcCbTimerHandler();
void TipcIntCmdHandler();
void TipcEmergencyHandler(u16 vp_Bits);
void TipcNormalHandler(u16 vp_Bits);
void TipcAliveCheckStart();
void TipcAliveCheckStop();
void TipcAckWaitStart(u8 vp_Pass);
void TipcAckWaitStop(u8 vp_Pass);
// Framing codec: escapes src and appends the escaped checksum / unescapes a
// frame, checks and drops its checksum. 0 when the result does not fit or
// the frame is damaged (reported).
u16 TipcByteStuffing(const u8* pp_Src, u16 vp_Len, u8* pp_Dst, u16 vp_DstSize);
u16 TipcReverseByteStuffing(const u8* pp_Src, u16 vp_Len, u8* pp_Dst, u16 vp_DstSize);
u16 TipcQEmptySize(const TipcQueueType* pp_Q);
u16 TipcQDataSize(const TipcQueueType* pp_Q);
bool TipcPassNormalMsg(const u8* pp_Msg, u16 vp_Len);
bool TipcPassEmergencyMsg(const u8* pp_Msg, u16 vp_Len);
void TipcTestSendSingleEmergencyMsg();
void TipcTestSendSingleNormalMsg();
void TipcTestMsgRx(const u8* pp_Msg, u16 vp_Len);

// Driver transfers between a caller's byte ring and the DPRAM rings.
TipcStatusType TipcDpramWrite(const u8* pp_Buf, u16 vp_Out, u16 vp_Size, u16 vp_Count, u16* pp_Written,
                              u8 vp_Pass);
TipcStatusType TipcDpramRead(u8* pp_Buf, u16 vp_In, u16 vp_Size, u16 vp_Room, u16* pp_Got, u8 vp_Pass);
void TipcDpramSendInt();
void TipcDpramSendReqActiveCmd();
void TipcDpramSendResActiveCmd();
void TipcDpramInit();

// ---- Interrupt routine -------------------------------------------------------
void dpram_isr();
void dpram_int_init();
void dpram_set_isr();
void dpram_clear_isr();
void dpram_send_event_to_driver(u32 vp_Event);
// What the routine posts (dpram_send_event_to_driver): the command codes
// 1 to 9, and these pass events.
enum : u32 {
  DPRAM_EV_NORMAL_DATA = 0x100, DPRAM_EV_EMERG_DATA, DPRAM_EV_NORMAL_ACK, DPRAM_EV_EMERG_ACK,
  DPRAM_EV_NORMAL_REQ_ACK, DPRAM_EV_EMERG_REQ_ACK,
};

// ---- Process ---------------------------------------------------------------------
enum : t_OperationType { MOBI_TIPC_INIT_REQ = 0x5700, MOBI_TIPC_EVENT_IND = 0x574B };
typedef struct st_Tipc_InitReq {
  t_MsgHeader s_Header;
} t_Tipc_InitReq;
typedef struct st_Tipc_Event {
  t_MsgHeader s_Header;
  u16 v_UserEvent;
} t_Tipc_Event;
static_assert(sizeof(t_Tipc_Event) == 10);

typedef struct st_StoredMsg {
  u16 v_OperationType;
  u16 v_Count;
} t_StoredMsg;
enum : u8 { TIPC_STORED_MSG = 100 };
extern t_StoredMsg a_StoredTxMsg[TIPC_STORED_MSG], a_StoredRxMsg[TIPC_STORED_MSG];
extern u8 gv_TxMsgCount, gv_RxMsgCount;

extern const t_OperationDescriptor s_tipc_init[], s_tipc_idle[], s_tipc_sleep[];
extern const t_upv_FsmTable ar_Tipc_FsmTable[];

void Tipc0_01Init();
void Tipc1_01Initialisation();
void Tipc1_05SetEventOverMsg(u8 vp_Task, u16 vp_Bits);
void Tipc1_09MmiTxMsgSender(TipcMsg* pp_Msg);
void Tipc1_07MmiRxMsgHandler(const u8* pp_Msg, u16 vp_Len);
const t_OperationDescriptor* Tipc1_00DefaultCase(t_RtkObject* pp_Object);
const t_OperationDescriptor* Tipc1_02InitReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* Tipc1_03InitEvent(t_RtkObject* pp_Object);
const t_OperationDescriptor* Tipc1_04EventHandler(t_RtkObject* pp_Object);
const t_OperationDescriptor* Tipc1_06MmiTxMsgHandler(t_RtkObject* pp_Object);
const t_OperationDescriptor* TipcAliveCheckCbTimeSrv(t_RtkObject* pp_Object);
const t_OperationDescriptor* TipcEmergencyAckWaitCbTimeSrv(t_RtkObject* pp_Object);
const t_OperationDescriptor* TipcNormalAckWaitCbTimeSrv(t_RtkObject* pp_Object);
const t_OperationDescriptor* Tipc_Message_Receive_Tim(t_RtkObject* pp_Object);

// Message families: a local message to a link message (1 with *pp_Out set,
// else 0) and an IPC message from the master to a local one (1 when a
// family took it). No family is built yet.
u8 Tipc2_01MakeMmiTxMsg(t_RtkObject* pp_Object, TipcMsg** pp_Out);
u8 Tipc2_02MakeMmiRxMsg(const u8* pp_IpcMsg, u16 vp_Len);

// Sleep-veto bit of the link in v_dpw_SleepBitField.
enum : u32 { TIPC_SLEEP_VETO = 1u << 31 };
