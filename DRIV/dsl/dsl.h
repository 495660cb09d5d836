// Serial data link (DSL, process 66, task 20): the AT and data byte stream
// on UART0 for the medium interface switch. Received bytes go up in chunks
// read by a periodic timer; data requests wait in a queue while the UART
// sends; the DTR input is watched for on, off and short drops. What other
// modules may call and the messages it sends and receives (the driver
// family's records are the serial link layer's, sl3.h).
#pragma once

#include "rtkcore.h"
#include "rtkproc.h"
#include "sl3.h"

enum : t_OperationType {
  MOBI_DRV_DTR_ACTIVE_IND = 0x642B,
  MOBI_DRV_DTR_DESACTIVE_IND = 0x6433,
  MOBI_DRV_DTR_ESC_IND = 0x643B,
};
enum : u16 { DSL_TIMER_DTR = 0x4266 };
enum : u32 { DSL_DTR_WINDOW_TICKS = 217, DSL_RX_PERIOD = 5577 };
enum : u8 { DSL_OBJECT = 1, DSL_MAX_WAITING = 10, DSL_OVERFLOW_START_COUNT = 5, DSL_OVERFLOW_END_COUNT = 2 };
enum : u16 { DSL_RING_BYTES = 1024, DSL_MAX_CHUNK = 492 };
// Control byte of a data request.
enum : u8 { DSL_CTRL_DCD = 0x01, DSL_CTRL_RTS = 0x02, DSL_CTRL_URGENT = 0x04 };
// v_dsl_DtrState.
enum : u8 { DSL_DTR_ON = 0, DSL_DTR_OFF = 1, DSL_DTR_DROPPED = 2 };
// v_dsl_DCD_status.
enum : u8 { DSL_DCD_ON = 1, DSL_DCD_OFF = 2 };
// Sleep veto while connected, user event of the finished transmission.
enum : u32 { DSL_VETO = 0x80 };
enum : u8 { DSL_EVT_SENT = 0 };
// Parameter block whose first byte asks for DCD on UART1's transmit line.
enum : u16 { DSL_BLOCK_DCD_ON_TX1 = 0x0F79 };

// Reports (module 0x75).
enum : u32 {
  DSL_ERR_LINE = 0x75000200,
  DSL_ERR_CONNECT_OBJECT = 0x75010101,
  DSL_ERR_CONNECT_TWICE = 0x75010102,
  DSL_ERR_CONNECT_DCD = 0x75010110,
  DSL_ERR_DISCONNECT_OBJECT = 0x75010303,
  DSL_ERR_DISCONNECT_NOT_CONNECTED = 0x75010304,
  DSL_ERR_DISCONNECT_DCD = 0x75010320,
  DSL_ERR_DATA_NO_DCD = 0x75010400,  // OR the DCD status
  DSL_ERR_DATA_OBJECT = 0x75010405,
  DSL_ERR_DATA_QUEUE_FULL = 0x75010406,
  DSL_ERR_DCD_OFF = 0x750104D0,
  DSL_ERR_DCD_ON = 0x750104D1,
  DSL_ERR_TX1_DONE = 0x750108BB,
  DSL_ERR_TX1_AGAIN = 0x750109AA,
  DSL_ERR_TX1_ENABLED = 0x750110E0,
  DSL_ERR_TX1_DISABLED = 0x750111E0,
  DSL_ERR_EVENT = 0x75030000,  // OR the operation; then 0x75030000 (message) or 0x75030001 (timer)
};

// DTR indications to the switch.
typedef struct st_drv_DtrInd {
  t_MsgHeader s_Header;
  u8 v_ObjectType;
  u8 v_ChannelNb;
} t_drv_DtrInd;

// The queue of waiting requests while connected (a pool block).
typedef struct st_dsl_QueueObj {
  t_RtkQueueEnv s_Queue;
  u8 v_Count;
  u8 v_Overflow;
} t_dsl_QueueObj;

extern t_dsl_QueueObj* pDslQueueObj;
extern bool v_DslEmptyQueue;
extern u8 v_dsl_ObjType;
extern bool v_dsl_Uart0Available;
extern u8* p_dsl_Data;
extern u32 v_dsl_RxTimerPeriod;
extern u8 v_dsl_DtrState;
extern u8 v_dsl_RTS_status;
extern u8 v_dsl_DCD_status;
extern bool v_dsl_DcdOnTxUart1;
extern u8 v_DslTaskNumber;
// Read by the medium interface switch; nothing changes it.
extern u8 v_dsl_DTRState;
// The receive ring.
extern u8 DSL_BUFFER_Base[DSL_RING_BYTES];
// What the PC sent after raising DTR while the serial link layer still had
// UART0, taken at the connection; the first receive poll sends it up.
extern u8 a_dsl_HandOver[SL3_PC_BYTES];
extern u8 v_dsl_HandOverLength;

// Process creation.
void dsl1_0Init();
// Start and stop the DTR supervision (the environment, the switch).
void dsl0_9ActivatedDriver();
void dsl0_8DeactivatedDriver();
// DCD emulation on UART1's transmit line (factory test).
void dsl1_10EnableDcdOnTx1();
void dsl1_11DisableDcdOnTx1();

// Interrupt routines: the receive poll (timer 1 channel 2), the DTR edge
// (external interrupt 1), the end of a transmission, UART line errors.
void dsl0_0RxTimerExpired();
void dsl0_6DtrInterruptTreatment();
void dsl0_4TxUart0DmaInterrupt();
void dsl0_2ErrorTreatment();

extern const t_OperationDescriptor s_dsl_Idle[];
