// Serial link layer (SL3, process 67, task 20): framed messages between the
// handset and a PC on UART0 and UART1 for the objects the medium interface
// switch connects to it. What other modules may call and the messages it
// receives.
//
// Frame on the wire: 0xAA, type, length L (big-endian), L data bytes, the
// checksum (two's complement of the byte sum from the type to the data).
#pragma once

#include "rtkcore.h"
#include "rtkproc.h"

enum : t_OperationType {
  MOBI_DRV_CONNECT_REQ = 0x6400,
  MOBI_DRV_CONNECT_CNF = 0x6401,
  MOBI_DRV_DISCONNECT_REQ = 0x6408,
  MOBI_DRV_DATA_REQ = 0x6410,
  MOBI_DRV_DATA_IND = 0x6413,
  MOBI_DRV_STATUS_IND = 0x641B,
  MOBI_DRV_CONFIG_IND = 0x6423,
  SL3_DATA_IND = 0x4303,
};
enum : u16 { SL3_TIMER_POLL = 0x430E, SL3_TIMER_POLL_WINDOW = 0x4316, SL3_TIMER_ACCESS = 0x431E };
enum : u8 {
  SL3_FRAME_START = 0xAA,
  SL3_TYPE_TRACE = 2,
  SL3_TYPE_TAT = 3,
  SL3_TYPE_LINK = 4,
  SL3_POLLING = 0x80,
  SL3_QUEUES = 5,
  SL3_QUEUE_UNKNOWN = 5,
  SL3_QUEUE_POLL = 0,
  SL3_QUEUE_LINK = 1,
  SL3_STATUS_OVERFLOW_START = 20,
  SL3_STATUS_OVERFLOW_END = 21,
};
enum : u16 { SL3_RX_BUFFER = 1024, SL3_MAX_DATA = SL3_RX_BUFFER - 5 };
enum : u32 { SL3_SPEED = 115200, SL3_LINK_SPEED = 38400 };

// Control flags.
enum : u8 { SL3_UART0_AVAILABLE = 0x80, SL3_UART1_AVAILABLE = 0x40, SL3_UART1_CLOSED_BUT_USED = 0x20 };
// User events of task 20.
enum : u16 { SL3_EVT_UART0_SENT = 1u << 5, SL3_EVT_UART1_SENT = 1u << 6, SL3_EVT_TRACE_DUMP = 1u << 7 };

// Reports (module 0x46).
enum : u32 {
  SL3_ERR_DEFAULT = 0x46010000,
  SL3_ERR_OPEN_UNKNOWN = 0x46010100,
  SL3_ERR_OPEN_TWICE = 0x46010101,
  SL3_ERR_OPEN_UART = 0x46010102,
  SL3_ERR_CLOSE_UNKNOWN = 0x46010200,
  SL3_ERR_CLOSE_NOT_OPEN = 0x46010201,
  SL3_ERR_CLOSE_UART = 0x46010202,
  SL3_ERR_DATA_UNKNOWN = 0x46010300,
  SL3_ERR_DATA_NOT_OPEN = 0x46010301,
  SL3_ERR_DATA_OVERFLOW_SENT = 0x46010302,
  SL3_ERR_DATA_OVERFLOW_QUEUED = 0x46010303,
  SL3_ERR_RX_NOT_OPEN = 0x46010401,
  SL3_ERR_RX_CHECKSUM = 0x46010402,
  SL3_ERR_RX_TYPE = 0x46010403,
  SL3_ERR_RX_TOO_LONG = 0x46010404,
  SL3_ERR_POLL_QUEUED = 0x46010600,
};

// Messages from and to the medium interface switch.
typedef struct st_drv_ConnectReq {
  t_MsgHeader s_Header;
  u32 v_DeviceAddr;
  u8 v_ObjectType;
  u8 v_UartId;
  u8 v_ServiceType;
  u8 a_ExtDeviceAddress[6];
} t_drv_ConnectReq;
typedef struct st_drv_DisconnectReq {
  t_MsgHeader s_Header;
  u8 v_ObjectType;
} t_drv_DisconnectReq;
// Data request and indication: the data follow the 16-byte record.
typedef struct st_drv_DataReq {
  t_MsgHeader s_Header;
  u8 v_ObjectType;
  u8 v_ControlByte;
  u16 v_Length;
  u8 v_ChannelNb;
  u8 a_Unused[3];
} t_drv_DataReq, t_drv_DataInd;
static_assert(sizeof(t_drv_DataReq) == 16);
typedef struct st_drv_ConnectCnf {
  t_MsgHeader s_Header;
  u8 v_ObjectType;
  u8 v_ConnectStatus;
  u16 v_LapPacketSize;
  u8 v_ChannelNb;
  u8 a_DeviceInfo[63];
} t_drv_ConnectCnf;
static_assert(sizeof(t_drv_ConnectCnf) == 76);
typedef struct st_drv_StatusInd {
  t_MsgHeader s_Header;
  u8 v_ObjectType;
  u8 v_StatusSelect;
  u8 v_ChannelNb;
  u8 v_StatusValue;
} t_drv_StatusInd;
typedef struct st_drv_ConfigInd {
  t_MsgHeader s_Header;
  u8 v_StatusSelect;
  u8 v_StatusValue;
} t_drv_ConfigInd;
// A received frame (L + 5 bytes after the record).
typedef struct st_sl3_DataInd {
  t_MsgHeader s_Header;
  u8 v_UartId;
  u8 a_Spare[3];
} t_sl3_DataInd;

typedef struct st_Sl3QueueParam {
  u8 v_ApType;
  u8 v_ObjectType;
  u8 v_OverflowStart;
  u8 v_OverflowEnd;
  u8 v_QueueID;
} t_Sl3QueueParam;
extern const t_Sl3QueueParam a_sl3_Sl3QueueParam[SL3_QUEUES];

typedef struct st_Sl3QueueObj {
  t_RtkQueueEnv p_RtkQueue;
  u8 v_UartId;
  u8 v_Count;
  bool v_Overflow;
} t_Sl3QueueObj;
extern t_Sl3QueueObj* a_sl3_pSl3QueueObjList[SL3_QUEUES];
extern u8 s_sl3_CtrlFlags;

// UART1 loop test of the factory-test process. Open: when no object uses
// UART1 the link opens it for the test (a frame that comes back is received
// as any other); false when UART1 is owned elsewhere or the driver refuses.
// Write: sends a whole frame (it must live until sent) when UART1 is free;
// false otherwise. Close: closes what Open opened.
bool sl3_Uart1TestOpen();
bool sl3_Uart1TestWrite(const u8* pp_Frame, u16 vp_Length);
void sl3_Uart1TestClose();
extern u32 v_sl3_ChangeUartSpeedOnOpenRequired;
extern u8 v_sl3_DrvObjectType;
extern u16 v_sl3_YBusPollingFrameCounter;
extern u16 v_sl3_YBusPollingPeriod;
extern bool v_sl3_TimerPollStarted;
extern bool v_sl3_TimerAccMsgStarted;

// Queue of an object type or a frame type; SL3_QUEUE_UNKNOWN for none.
u8 sl3_QueueOfObject(u8 vp_ObjectType);
u8 sl3_QueueOfType(u8 vp_ApType);
u8 sl305_02ComputeChecksum(const u8* pp_Frame, u16 vp_Length);
// Builds the frame of vp_Length data bytes into pp_Out (vp_Length + 5).
void sl305_03BuildFrame(u8 vp_ApType, const u8* pp_Data, u16 vp_Length, u8* pp_Out);

void sl300_00InitSl3Process();

// UART0 hooks of the factory test's flow control (none: nothing called):
// each frame received, before each frame sent, at the end of each frame.
extern void (*p_sl3_RxUart0FlowControl)();
extern void (*p_sl3_TxUart0FlowControlInitialState)();
extern void (*p_sl3_TxUart0FlowControl)();
// UART0 with the PC's DTR on (set by the AT link's driver; none: never):
// the hunt keeps what it reads for the AT link, which takes it when it gets
// the UART (bytes that came between DTR and the hand-over).
extern bool (*p_sl3_Uart0PcActive)();
enum : u8 { SL3_PC_BYTES = 64 };
u8 sl304_TakePcBytes(u8* pp_Out, u8 vp_Max);
// The layer's own trace buffer is empty: nothing is pending to drain.
void sl303_03SetEndBufferFlag();
u16 sl303_04GetContiguousBlock(u8** pp_Block);

extern const t_OperationDescriptor s_sl3_IDLE[];
