// Serial data link process: connection, data requests and their queue, the
// control byte's DCD and RTS, the end of a transmission, disconnection and
// the DCD emulation on UART1.
#include <cstring>

#include "din2ctl.h"
#include "din3gd.h"
#include "dpw.h"
#include "dsl9int.h"
#include "hfda.h"
#include "kid.h"
#include "rtke.h"

// Handles connection, data requests and disconnection for UART0. Connecting opens the UART,
// creates the queue and arms the receive poll; pDslQueueObj being non-null is the mark of a
// connection. A data request goes straight out through Transmit or waits in the queue through
// Keep. The end of a transmission arrives as a user event, and dsl1_7FrameSentInd then sends the
// next request or marks the UART free. The control byte of a request also sets DCD and, through
// RTS, starts or stops the receive poll.
t_dsl_QueueObj* pDslQueueObj;
// Mirrors a v_Count of zero in the queue object and is true while not connected.
bool v_DslEmptyQueue = true;
u8 v_dsl_ObjType;
// False from the start of a transmission until dsl1_7FrameSentInd finds nothing more to send.
bool v_dsl_Uart0Available = true;
// The block being transmitted. The interrupt side takes it too, so it is taken over only with
// interrupts off.
u8* p_dsl_Data;
u32 v_dsl_RxTimerPeriod = DSL_RX_PERIOD;
u8 v_dsl_DtrState = DSL_DTR_OFF;
u8 v_dsl_RTS_status = 1;
u8 v_dsl_DCD_status = DSL_DCD_OFF;
bool v_dsl_DcdOnTxUart1;
u8 v_DslTaskNumber;
u8 v_dsl_DTRState = 1;

namespace {

enum : u16 { SPEED_1200 = 11, SPEED_115200 = 3 };
enum : u8 { IORB_MODE = 4, IORB_DIRECTION = 2, ZEROS = 8 };

const t_ProcessIdentity kSelf = rtk_MakeIdentity(0, PROCESS_DSL);
const t_ProcessIdentity kMis = rtk_MakeIdentity(0, PROCESS_MIS);

// Static like the request block below, because the write ends only later, with WhenDone.
u8 a_dsl_Zeros[ZEROS];
t_IORB s_dsl_Uart1Iorb;
bool v_dsl_Uart1Busy;

void Report(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// Only this module's bit changes; interrupts are off so that the read and the write back stay
// together.
void Veto(bool vp_On) {
  const u32 s = mc_rtk_save_disable_int();
  v_dpw_SleepBitField = vp_On ? v_dpw_SleepBitField | DSL_VETO : v_dpw_SleepBitField & ~DSL_VETO;
  mc_rtk_restore_int(s);
}

t_kidError WhenDone(t_IORB*) {
  v_dsl_Uart1Busy = false;
  Report(DSL_ERR_TX1_DONE);
  return KIDERR_OK;
}

// Eight zero bytes on UART1's transmit line; one sequence at a time.
void SendZerosOnUart1() {
  if (v_dsl_Uart1Busy) return;
  s_dsl_Uart1Iorb = t_IORB{};
  s_dsl_Uart1Iorb.pucDataStart = a_dsl_Zeros;
  s_dsl_Uart1Iorb.ssLen = ZEROS;
  s_dsl_Uart1Iorb.ucMode = IORB_MODE;
  s_dsl_Uart1Iorb.ucDirection = IORB_DIRECTION;
  s_dsl_Uart1Iorb.pfnWhenDone = WhenDone;
  // Busy only if the write was accepted; after a refusal it stays false, so a later call can try
  // again.
  v_dsl_Uart1Busy = UART2_03Write(UART, 1, &s_dsl_Uart1Iorb) == KIDERR_OK;
}

// Needs UART0 open, since the output goes through its services.
void SetDcd(bool vp_On) {
  v_dsl_DCD_status = vp_On ? DSL_DCD_ON : DSL_DCD_OFF;
  dua4Misc_4OutputSet(p_dsl_duart_services, DCD, vp_On ? 1 : 0);
}

void SendStatus(u8 vp_Value) {
  t_drv_StatusInd sl_Ind{};
  sl_Ind.v_ObjectType = v_dsl_ObjType;
  sl_Ind.v_ChannelNb = 0xFF;
  sl_Ind.v_StatusValue = vp_Value;
  rtk_SendMsg(kSelf, kMis, MOBI_DRV_STATUS_IND, sl_Ind);
}

// Data bytes of a request: its length, bounded by the message.
u16 DataLength(const t_drv_DataReq* pp_Req) {
  // A request that claims 50 bytes in a message with room for 10 after the structure counts as 10;
  // a message no longer than the structure counts as 0.
  const u16 vl_Room = pp_Req->s_Header.v_Length > sizeof(t_drv_DataReq)
                          ? static_cast<u16>(pp_Req->s_Header.v_Length - sizeof(t_drv_DataReq))
                          : 0;
  return pp_Req->v_Length < vl_Room ? pp_Req->v_Length : vl_Room;
}

// The UART takes a copy of the request's data.
void Transmit(const t_drv_DataReq* pp_Req) {
  const u16 n = DataLength(pp_Req);
  u8* pl_Data = n ? static_cast<u8*>(RtkGetMemory(n)) : nullptr;
  if (!pl_Data) {
    // With no data or no block nothing is started and the UART stays free. dsl1_7FrameSentInd
    // relies on this flag to go on with the next request, since no end of transmission will come.
    v_dsl_Uart0Available = true;
    return;
  }
  std::memcpy(pl_Data, reinterpret_cast<const u8*>(pp_Req) + sizeof(t_drv_DataReq), n);
  // Flag and pointer are set before the write, because the end interrupt may come before p_Write
  // returns and must find the block.
  v_dsl_Uart0Available = false;
  p_dsl_Data = pl_Data;
  p_dsl_duart_services->p_Write(n, pl_Data);
}

void Keep(t_drv_DataReq* pp_Req, bool vp_First) {
  // The extra link keeps the message alive after its handler returns; it is released when the
  // request leaves the queue.
  RtkLinkMemory(pp_Req);
  if (vp_First)
    RtkQueueEnvFirst(&pDslQueueObj->s_Queue, pp_Req);
  else
    RtkQueueEnv(&pDslQueueObj->s_Queue, pp_Req);
  ++pDslQueueObj->v_Count;
  v_DslEmptyQueue = false;
  // Overflow starts at 5 waiting requests and ends at 2, so a count moving between 3 and 4 sends
  // no indications. The flag keeps the start from being repeated.
  if (pDslQueueObj->v_Count >= DSL_OVERFLOW_START_COUNT && !pDslQueueObj->v_Overflow) {
    pDslQueueObj->v_Overflow = 1;
    SendStatus(SL3_STATUS_OVERFLOW_START);
  }
}

// The finished transmission: the next waiting request, or the UART is free.
void dsl1_7FrameSentInd() {
  // The event may still arrive after a disconnection has released the queue.
  if (!pDslQueueObj) {
    v_dsl_Uart0Available = true;
    return;
  }
  t_drv_DataReq* pl_Req = static_cast<t_drv_DataReq*>(RtkDeQueueEnv(&pDslQueueObj->s_Queue));
  if (!pl_Req) {
    v_dsl_Uart0Available = true;
    pDslQueueObj->v_Count = 0;
    v_DslEmptyQueue = true;
    return;
  }
  Transmit(pl_Req);
  if (pDslQueueObj->v_Count) --pDslQueueObj->v_Count;
  v_DslEmptyQueue = pDslQueueObj->v_Count == 0;
  // Checked after the count went down: the end is reported when the third waiting request is taken
  // and 2 remain.
  if (pDslQueueObj->v_Overflow && pDslQueueObj->v_Count <= DSL_OVERFLOW_END_COUNT) {
    pDslQueueObj->v_Overflow = 0;
    SendStatus(SL3_STATUS_OVERFLOW_END);
  }
  // Transmit has made its own copy, so the link taken in Keep can go.
  RtkReleaseMemory(pl_Req);
  // A request with nothing to send frees the UART at once.
  if (v_dsl_Uart0Available) dsl1_7FrameSentInd();
}

}  // namespace

void dsl1_0Init() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_DSL, &vl_Instance);
  // The interrupt routines need the task number for their event and timer, so this must run before
  // they do.
  v_DslTaskNumber = Rtk06_3DetermineTaskNumber(PROCESS_DSL);
}

const t_OperationDescriptor* dsl1_1ConnectReq(t_RtkObject* pp_Object) {
  const t_drv_ConnectReq* pl_Req =
      reinterpret_cast<const t_drv_ConnectReq*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  // A wrong object type or a second connection is only reported; no confirmation is sent.
  if (pl_Req->v_ObjectType != DSL_OBJECT) {
    Report(DSL_ERR_CONNECT_OBJECT);
    return nullptr;
  }
  if (pDslQueueObj) {
    Report(DSL_ERR_CONNECT_TWICE);
    return nullptr;
  }
  t_drv_ConnectCnf sl_Cnf{};
  sl_Cnf.v_ObjectType = pl_Req->v_ObjectType;
  sl_Cnf.v_ChannelNb = 0xFF;
  t_dsl_QueueObj* q = static_cast<t_dsl_QueueObj*>(RtkGetMemory(sizeof(t_dsl_QueueObj)));
  dsl0_5SetDuartParameters();
  // Without a queue block the UART is not opened at all, so the refusal below has only the queue
  // block to give back.
  t_duart_services* s = q ? dua1Init_1Open(&s_dsl_DuartConfiguration) : nullptr;
  if (!s) {  // UART0 held by another user: refused
    if (q) RtkReleaseMemory(q);
    sl_Cnf.v_ConnectStatus = 1;
    rtk_SendMsg(kSelf, kMis, MOBI_DRV_CONNECT_CNF, sl_Cnf);
    return nullptr;
  }
  RtkInitQueueEnv(&q->s_Queue);
  q->v_Count = 0;
  q->v_Overflow = 0;
  pDslQueueObj = q;
  v_DslEmptyQueue = true;
  v_dsl_ObjType = pl_Req->v_ObjectType;
  din2_58SetTimer_1Channel_2Interrupt(dsl0_0RxTimerExpired);
  // Set before the timer is armed, because the poll returns without arming itself again when this
  // is null.
  p_dsl_duart_services = s;
  Veto(true);
  v_dsl_Uart0Available = true;
  const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(DSL_BLOCK_DCD_ON_TX1);
  // A block that is not found counts as switched off.
  v_dsl_DcdOnTxUart1 = pl_Block && pl_Block[0] != 0;
  if (v_dsl_DcdOnTxUart1) {
    UART2_04Ioctl(UART, 1, KID_UART_SET_SPEED, SPEED_1200);
    if (v_dsl_DCD_status != DSL_DCD_ON) Report(DSL_ERR_CONNECT_DCD);
    SetDcd(true);
    SendZerosOnUart1();
  }
  v_dsl_RxTimerPeriod = DSL_RX_PERIOD;
  // Taken before the poll is armed, so that these bytes go up ahead of the ring's.
  v_dsl_HandOverLength = sl304_TakePcBytes(a_dsl_HandOver, sizeof a_dsl_HandOver);
  // The confirmation is sent before the poll starts, so it precedes the first data indication.
  rtk_SendMsg(kSelf, kMis, MOBI_DRV_CONNECT_CNF, sl_Cnf);
  // Matches the poll that is armed next; a first request with RTS set then changes nothing.
  v_dsl_RTS_status = 1;
  dsl0_10ArmRxTimer();
  return nullptr;
}

const t_OperationDescriptor* dsl1_3DisconnectReq(t_RtkObject* pp_Object) {
  const t_drv_DisconnectReq* pl_Req =
      reinterpret_cast<const t_drv_DisconnectReq*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  if (pl_Req->v_ObjectType != DSL_OBJECT) {
    Report(DSL_ERR_DISCONNECT_OBJECT);
    return nullptr;
  }
  if (!pDslQueueObj) {
    Report(DSL_ERR_DISCONNECT_NOT_CONNECTED);
    return nullptr;
  }
  while (void* m = RtkDeQueueEnv(&pDslQueueObj->s_Queue)) RtkReleaseMemory(m);
  // The queue must be emptied first, as its head lies in this block.
  RtkReleaseMemory(pDslQueueObj);
  pDslQueueObj = nullptr;
  v_DslEmptyQueue = true;
  // The timer is stopped before its routine is removed and the services are cleared.
  dsl0_11StopRxTimer();
  din2_59RestoreTimer_1Channel_2Interrupt();
  v_dsl_HandOverLength = 0;
  // The outputs are dropped while UART0 is still open.
  if (v_dsl_DCD_status == DSL_DCD_ON) {
    Report(DSL_ERR_DISCONNECT_DCD);
    SetDcd(false);
    dua4Misc_4OutputSet(p_dsl_duart_services, RTS, 0);
  }
  t_duart_services* s = p_dsl_duart_services;
  // Cleared before the close, so that nothing reaches a closed UART through it.
  p_dsl_duart_services = nullptr;
  dua1Init_2Close(s);
  // A transmission cut by the close never reports its end.
  const u32 vl_Status = mc_rtk_save_disable_int();
  u8* pl_Data = p_dsl_Data;
  p_dsl_Data = nullptr;
  mc_rtk_restore_int(vl_Status);
  if (pl_Data) RtkReleaseMemory(pl_Data);
  v_dsl_Uart0Available = true;
  Veto(false);
  return nullptr;
}

const t_OperationDescriptor* dsl1_4DataReq(t_RtkObject* pp_Object) {
  t_drv_DataReq* pl_Req = reinterpret_cast<t_drv_DataReq*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  // The fields below are readable only if the message holds the whole structure.
  if (pl_Req->s_Header.v_Length < sizeof(t_drv_DataReq)) return dsl3_0errorEvent(pp_Object);
  const u8 c = pl_Req->v_ControlByte;
  if (!(c & DSL_CTRL_DCD)) Report(DSL_ERR_DATA_NO_DCD | v_dsl_DCD_status);
  // Returns before the control byte is applied, because setting DCD needs an open UART.
  if (pl_Req->v_ObjectType != DSL_OBJECT || !pDslQueueObj) {
    Report(DSL_ERR_DATA_OBJECT);
    return nullptr;
  }
  // An empty request sends nothing, but its control byte still takes effect.
  if (DataLength(pl_Req) != 0) {
    const bool vl_Urgent = (c & DSL_CTRL_URGENT) != 0;
    // Normal requests line up behind those already waiting, and one that finds 10 waiting is
    // reported and dropped. An urgent one skips this limit and goes to the front of the queue if
    // the UART is busy.
    if (!vl_Urgent && pDslQueueObj->v_Count > 0) {
      if (pDslQueueObj->v_Count >= DSL_MAX_WAITING)
        Report(DSL_ERR_DATA_QUEUE_FULL);
      else
        Keep(pl_Req, false);
    } else if (!v_dsl_Uart0Available) {
      Keep(pl_Req, vl_Urgent);
    } else {
      Transmit(pl_Req);
    }
  }
  // DCD is switched only on a change of the bit, and after the data has been started or queued.
  if ((c & DSL_CTRL_DCD) && v_dsl_DCD_status == DSL_DCD_OFF) {
    SetDcd(true);
    Report(DSL_ERR_DCD_ON);
  } else if (!(c & DSL_CTRL_DCD) && v_dsl_DCD_status == DSL_DCD_ON) {
    SetDcd(false);
    Report(DSL_ERR_DCD_OFF);
    if (v_dsl_DcdOnTxUart1) {
      Report(DSL_ERR_TX1_AGAIN);
      SendZerosOnUart1();
    }
  }
  // RTS gates only the poll: while it is off, received bytes are not sent up, and setting it again
  // restarts the timer.
  if ((c & DSL_CTRL_RTS) && v_dsl_RTS_status != 1) {
    v_dsl_RTS_status = 1;
    dsl0_10ArmRxTimer();
  } else if (!(c & DSL_CTRL_RTS) && v_dsl_RTS_status == 1) {
    v_dsl_RTS_status = 0;
    dsl0_11StopRxTimer();
  }
  return nullptr;
}

// The event arrives as a bit mask, hence the shift of the event number.
const t_OperationDescriptor* dsl1_6UserEventTreatment(t_RtkObject* pp_Object) {
  if (pp_Object->u_ReceivedObj.v_UserEvent & (1u << DSL_EVT_SENT)) dsl1_7FrameSentInd();
  return nullptr;
}

// Sends two reports, first the detail and then the kind. Message operation 0x642B gives
// 0x7503642B, then 0x75030000; a timer ends with 0x75030001.
const t_OperationDescriptor* dsl3_0errorEvent(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) {
    Report(DSL_ERR_EVENT | static_cast<u16>(pp_Object->u_ReceivedObj.v_TimerID));
    Report(DSL_ERR_EVENT | 1);
  } else if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    Report(DSL_ERR_EVENT | pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType);
    Report(DSL_ERR_EVENT);
  }
  return nullptr;
}

// Sets only the flag and UART1's speed; the zeros go out when DCD next falls. A new connection
// sets the flag again from the parameter block.
void dsl1_10EnableDcdOnTx1() {
  v_dsl_DcdOnTxUart1 = true;
  Report(DSL_ERR_TX1_ENABLED);
  UART2_04Ioctl(UART, 1, KID_UART_SET_SPEED, SPEED_1200);
}

// Puts UART1 back to 115200; a DCD that is on stays on.
void dsl1_11DisableDcdOnTx1() {
  v_dsl_DcdOnTxUart1 = false;
  Report(DSL_ERR_TX1_DISABLED);
  UART2_04Ioctl(UART, 1, KID_UART_SET_SPEED, SPEED_115200);
}
