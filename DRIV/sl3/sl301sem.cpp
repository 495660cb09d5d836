// Serial link layer process: connections of the objects, their transmit
// queues with flow-control thresholds, received frames, frames sent, the
// link object's polling.
#include <cstring>

#include "din3gd.h"
#include "dpw.h"
#include "rtke.h"
#include "sl3int.h"

// Runs the connections and the transmit side of the serial link, and checks what is received. A
// data request goes straight to the UART when its available bit is set, otherwise into its
// object's queue; the event at the end of a frame makes FrameSent send the next waiting request or
// set the bit again. Received frames arrive as messages posted by the UART callbacks and, once
// checked, go to the medium interface switch. A queue has the same index here and in
// a_sl3_Sl3QueueParam, and a null entry means that the object is not connected.
t_Sl3QueueObj* a_sl3_pSl3QueueObjList[SL3_QUEUES];
u8 s_sl3_CtrlFlags = SL3_UART0_AVAILABLE;
// Speed to switch to once the frame in progress has ended; 0 when no change is pending.
u32 v_sl3_ChangeUartSpeedOnOpenRequired;
u8 v_sl3_DrvObjectType;
// Polls sent since the last link frame came in; at 2 the polling is given up.
u16 v_sl3_YBusPollingFrameCounter;
u16 v_sl3_YBusPollingPeriod;
// The sleep veto is shared by the two windows and is lifted only when both flags are false.
bool v_sl3_TimerPollStarted;
bool v_sl3_TimerAccMsgStarted;

namespace {

// With ticks of 9231 us, 3 ticks are about 28 ms and 44 ticks about 406 ms.
enum : u32 { VETO_LINK = 0x20000, POLL_WINDOW_TICKS = 3, ACCESS_WINDOW_TICKS = 44 };
enum : u8 { CONFIG_POLLING_ABANDONED = 6 };
constexpr u32 kTickUs = 9231;  // two frames

const t_ProcessIdentity kSelf = rtk_MakeIdentity(0, PROCESS_SL3);
const t_ProcessIdentity kMis = rtk_MakeIdentity(0, PROCESS_MIS);

u8 Task() { return Rtk06_3DetermineTaskNumber(PROCESS_SL3); }
t_TimerID Timer(u16 vp_Op) { return rtk_TimerIdentity(0, PROCESS_SL3, vp_Op); }

u8 AvailableBit(u8 n) { return n == 0 ? SL3_UART0_AVAILABLE : SL3_UART1_AVAILABLE; }
bool Available(u8 n) { return (s_sl3_CtrlFlags & AvailableBit(n)) != 0; }
void SetAvailable(u8 n) { s_sl3_CtrlFlags |= AvailableBit(n); }

// The UART callbacks change other bits of the same word, so the read-modify-write runs with
// interrupts off.
void LinkVeto(bool vp_On) {
  const u32 s = mc_rtk_save_disable_int();
  v_dpw_SleepBitField = vp_On ? v_dpw_SleepBitField | VETO_LINK : v_dpw_SleepBitField & ~VETO_LINK;
  mc_rtk_restore_int(s);
}

bool UartInUse(u8 n) {
  for (const t_Sl3QueueObj* q : a_sl3_pSl3QueueObjList)
    if (q && q->v_UartId == n) return true;
  return false;
}

t_Sl3QueueObj* NewQueue(u8 n) {
  t_Sl3QueueObj* q = static_cast<t_Sl3QueueObj*>(RtkGetMemory(sizeof(t_Sl3QueueObj)));
  if (!q) return nullptr;
  RtkInitQueueEnv(&q->p_RtkQueue);
  q->v_UartId = n;
  q->v_Count = 0;
  q->v_Overflow = false;
  return q;
}

// Requests still waiting are released unsent, before the queue object that holds them. A queue
// that is not open is left alone.
void FreeQueue(u8 vp_Queue) {
  t_Sl3QueueObj* q = a_sl3_pSl3QueueObjList[vp_Queue];
  if (!q) return;
  while (void* m = RtkDeQueueEnv(&q->p_RtkQueue)) RtkReleaseMemory(m);
  RtkReleaseMemory(q);
  a_sl3_pSl3QueueObjList[vp_Queue] = nullptr;
}

void SendConnectCnf(u8 vp_ObjectType) {
  t_drv_ConnectCnf sl_Cnf{};
  sl_Cnf.v_ObjectType = vp_ObjectType;
  sl_Cnf.v_ChannelNb = 0xFF;
  rtk_SendMsg(kSelf, kMis, MOBI_DRV_CONNECT_CNF, sl_Cnf);
}

void SendStatus(u8 vp_Queue, u8 vp_Value) {
  t_drv_StatusInd sl_Ind{};
  sl_Ind.v_ObjectType = a_sl3_Sl3QueueParam[vp_Queue].v_ObjectType;
  sl_Ind.v_ChannelNb = 0xFF;
  sl_Ind.v_StatusValue = vp_Value;
  rtk_SendMsg(kSelf, kMis, MOBI_DRV_STATUS_IND, sl_Ind);
}

// Data bytes of a request: its length, bounded by the message.
u16 DataLength(const t_drv_DataReq* pp_Req) {
  // A message no longer than the record has room 0 instead of a wrapped difference. With 20 bytes
  // in all, 16 are the record, so a request claiming 10 data bytes sends 4.
  const u16 vl_Room = pp_Req->s_Header.v_Length > sizeof(t_drv_DataReq)
                          ? static_cast<u16>(pp_Req->s_Header.v_Length - sizeof(t_drv_DataReq))
                          : 0;
  return pp_Req->v_Length < vl_Room ? pp_Req->v_Length : vl_Room;
}
const u8* Data(const t_drv_DataReq* pp_Req) { return reinterpret_cast<const u8*>(pp_Req) + sizeof(t_drv_DataReq); }

// Closing discards a frame still being sent, so this is called only when the UART is idle.
void Reopen(u8 n, u32 vp_Speed) {
  sl304_CloseUart(n);
  sl304_OpenUart(n, vp_Speed);
}

// Keeps the handset awake for a while after a transmission; sl301_07SemEnableSleepAfterTim clears
// the flag when the timer expires.
void StartWindow(u16 vp_Timer, u32 vp_Ticks, bool* pp_Flag) {
  LinkVeto(true);
  *pp_Flag = true;
  RtkStartTimer(Timer(vp_Timer), Task(), vp_Ticks, RTK_TIMER_ONE_SHOT, 0);
}

// Frame sent on UART n: the next waiting request, or the UART is free.
void FrameSent(u8 n) {
  // The finished frame goes first, since the next send stores its own frame in the same slot.
  sl305_ReleaseSent(n);
  const t_Sl3QueueObj* pl_Link = a_sl3_pSl3QueueObjList[SL3_QUEUE_LINK];
  // The speed change that the open request had to postpone is made here, between two frames, and
  // the confirmation held back with it is sent now.
  if (v_sl3_ChangeUartSpeedOnOpenRequired && v_sl3_DrvObjectType == 0 && pl_Link && pl_Link->v_UartId == n) {
    Reopen(n, v_sl3_ChangeUartSpeedOnOpenRequired);
    v_sl3_ChangeUartSpeedOnOpenRequired = 0;
    SendConnectCnf(0);
  }
  // The lowest queue index goes first, so a waiting poll precedes the link's data. One request is
  // sent per call, and the return leaves the UART marked busy.
  for (u8 vl_Queue = 0; vl_Queue < SL3_QUEUES; ++vl_Queue) {
    t_Sl3QueueObj* q = a_sl3_pSl3QueueObjList[vl_Queue];
    if (!q || q->v_UartId != n) continue;
    t_drv_DataReq* pl_Req = static_cast<t_drv_DataReq*>(RtkDeQueueEnv(&q->p_RtkQueue));
    if (!pl_Req) continue;
    sl305_00SendMessageOnUart(vl_Queue, Data(pl_Req), DataLength(pl_Req), vl_Queue == SL3_QUEUE_POLL);
    // The count stops at 255 on the way in, so it can reach 0 before a longer queue is empty; the
    // test keeps it from wrapping.
    if (q->v_Count) --q->v_Count;
    // The end is reported at its own threshold, so the status does not flip with each request
    // around the start threshold.
    if (q->v_Overflow && q->v_Count <= a_sl3_Sl3QueueParam[vl_Queue].v_OverflowEnd) {
      q->v_Overflow = false;
      SendStatus(vl_Queue, SL3_STATUS_OVERFLOW_END);
    }
    // The send has copied the data into its own frame, so the request can go.
    RtkReleaseMemory(pl_Req);
    return;
  }
  // Reached only when no queue on this UART has a request waiting.
  SetAvailable(n);
  // The last object left UART1 while a frame was going out; the close left over from then is done
  // now.
  if (n == 1 && (s_sl3_CtrlFlags & SL3_UART1_CLOSED_BUT_USED)) {
    sl304_CloseUart(1);
    s_sl3_CtrlFlags = static_cast<u8>(s_sl3_CtrlFlags & ~SL3_UART1_CLOSED_BUT_USED);
  }
}

}  // namespace

namespace {
// True while the loop test, not an object, is the one that opened UART1.
bool v_sl3_Uart1ForTest;
}

bool sl3_Uart1TestOpen() {
  if (v_sl3_Uart1ForTest || UartInUse(1)) return v_sl3_Uart1ForTest || sl304_IsOpen(1);
  // Open without an object or the test using it: owned elsewhere, so the test is refused.
  if (sl304_IsOpen(1) || !sl304_OpenUart(1, SL3_SPEED)) return false;
  v_sl3_Uart1ForTest = true;
  SetAvailable(1);
  return true;
}

// The frame stays the caller's: it is not recorded as a message to send, so sl305_ReleaseSent
// frees nothing when it ends.
bool sl3_Uart1TestWrite(const u8* pp_Frame, u16 vp_Length) {
  t_duart_services* s = sl304_Connexion(1);
  if (!s || !Available(1)) return false;
  // Busy until sent: the end of the frame makes UART1 available again.
  s_sl3_CtrlFlags = static_cast<u8>(s_sl3_CtrlFlags & ~SL3_UART1_AVAILABLE);
  s->p_Write(vp_Length, pp_Frame);
  return true;
}

void sl3_Uart1TestClose() {
  if (!v_sl3_Uart1ForTest) return;
  v_sl3_Uart1ForTest = false;
  if (UartInUse(1)) return;  // an object opened it meanwhile: it stays
  sl304_CloseUart(1);
  // Back to the state after start-up, where only UART0 is marked available.
  s_sl3_CtrlFlags = static_cast<u8>(s_sl3_CtrlFlags & ~SL3_UART1_AVAILABLE);
}

u8 sl3_QueueOfObject(u8 vp_ObjectType) {
  for (u8 i = 0; i < SL3_QUEUES; ++i)
    if (a_sl3_Sl3QueueParam[i].v_ObjectType == vp_ObjectType) return i;
  return SL3_QUEUE_UNKNOWN;
}

u8 sl3_QueueOfType(u8 vp_ApType) {
  for (u8 i = 0; i < SL3_QUEUES; ++i)
    if (a_sl3_Sl3QueueParam[i].v_ApType == vp_ApType) return i;
  return SL3_QUEUE_UNKNOWN;
}

// Sums the type, both length bytes and the data, without the start byte. For type 2 and the one
// data byte 0x10: 0x02 + 0x00 + 0x01 + 0x10 = 0x13, so the checksum is 0xED and the whole adds up
// to 0.
u8 sl305_02ComputeChecksum(const u8* pp_Frame, u16 vp_Length) {
  u8 vl_Sum = 0;
  for (u32 i = 1; i < 4u + vp_Length; ++i) vl_Sum = static_cast<u8>(vl_Sum + pp_Frame[i]);
  return static_cast<u8>(-vl_Sum);
}

// The checksum comes last because it is computed from the bytes already placed in pp_Out. pp_Data
// may be null when the length is 0, as for a poll.
void sl305_03BuildFrame(u8 vp_ApType, const u8* pp_Data, u16 vp_Length, u8* pp_Out) {
  pp_Out[0] = SL3_FRAME_START;
  pp_Out[1] = vp_ApType;
  rtk_PutBe16(pp_Out + 2, vp_Length);
  if (vp_Length) std::memcpy(pp_Out + 4, pp_Data, vp_Length);
  pp_Out[4 + vp_Length] = sl305_02ComputeChecksum(pp_Out, vp_Length);
}

void sl300_00InitSl3Process() {
  v_sl3_Uart1ForTest = false;
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_SL3, &vl_Instance);
  s_sl3_CtrlFlags = SL3_UART0_AVAILABLE;
}

void sl303_03SetEndBufferFlag() {}
// Reports an empty block: length 0 and, if the caller gave a place for it, a null pointer.
u16 sl303_04GetContiguousBlock(u8** pp_Block) {
  if (pp_Block) *pp_Block = nullptr;
  return 0;
}

const t_OperationDescriptor* sl301_00SemAll_Default(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SL3_ERR_DEFAULT);
  return nullptr;
}

// Several objects may share a UART, but each object has one queue and a second open is refused.
const t_OperationDescriptor* sl301_01SemAll_OpenReq(t_RtkObject* pp_Object) {
  const t_drv_ConnectReq* pl_Req = reinterpret_cast<const t_drv_ConnectReq*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  const u8 vl_Queue = sl3_QueueOfObject(pl_Req->v_ObjectType);
  if (vl_Queue == SL3_QUEUE_UNKNOWN) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SL3_ERR_OPEN_UNKNOWN);
    return nullptr;
  }
  if (a_sl3_pSl3QueueObjList[vl_Queue]) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SL3_ERR_OPEN_TWICE);
    return nullptr;
  }
  const u8 n = pl_Req->v_UartId;
  // The UART number indexes arrays of two, so anything above 1 must stop here.
  if (n > 1) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, SL3_ERR_OPEN_UART);
    return nullptr;
  }
  // Only the first object opens the UART; opening it again would disturb the others on it.
  if (!UartInUse(n)) {
    sl304_OpenUart(n, SL3_SPEED);
    SetAvailable(n);
  }
  a_sl3_pSl3QueueObjList[vl_Queue] = NewQueue(n);
  if (pl_Req->v_ObjectType == 0) {
    v_sl3_YBusPollingFrameCounter = 0;
    if (!a_sl3_pSl3QueueObjList[SL3_QUEUE_POLL]) a_sl3_pSl3QueueObjList[SL3_QUEUE_POLL] = NewQueue(n);
    // Object type 0 runs at the link speed. Reopening would cut a frame in progress, so on a busy
    // UART the change is left to FrameSent.
    if (Available(n)) {
      Reopen(n, SL3_LINK_SPEED);
    } else {
      v_sl3_ChangeUartSpeedOnOpenRequired = SL3_LINK_SPEED;
      v_sl3_DrvObjectType = 0;
    }
  }
  if (!v_sl3_ChangeUartSpeedOnOpenRequired) SendConnectCnf(pl_Req->v_ObjectType);
  return nullptr;
}

const t_OperationDescriptor* sl301_02SemAll_CloseReq(t_RtkObject* pp_Object) {
  const t_drv_DisconnectReq* pl_Req =
      reinterpret_cast<const t_drv_DisconnectReq*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  const u8 vl_Queue = sl3_QueueOfObject(pl_Req->v_ObjectType);
  if (vl_Queue == SL3_QUEUE_UNKNOWN) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SL3_ERR_CLOSE_UNKNOWN);
    return nullptr;
  }
  if (!a_sl3_pSl3QueueObjList[vl_Queue]) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SL3_ERR_CLOSE_NOT_OPEN);
    return nullptr;
  }
  // Read before FreeQueue, which releases the object that holds it.
  const u8 n = a_sl3_pSl3QueueObjList[vl_Queue]->v_UartId;
  FreeQueue(vl_Queue);
  const t_Sl3QueueObj* pl_Link = a_sl3_pSl3QueueObjList[SL3_QUEUE_LINK];
  // The poll queue lives only while the link is on UART1. The access timer is stopped too, so its
  // flag and the veto have to be cleared here rather than on expiry.
  if (a_sl3_pSl3QueueObjList[SL3_QUEUE_POLL] && !(pl_Link && pl_Link->v_UartId == 1)) {
    RtkStopTimer(Timer(SL3_TIMER_POLL));
    RtkStopTimer(Timer(SL3_TIMER_ACCESS));
    v_sl3_TimerPollStarted = false;
    v_sl3_TimerAccMsgStarted = false;
    LinkVeto(false);
    v_sl3_YBusPollingPeriod = 0;
    FreeQueue(SL3_QUEUE_POLL);
  }
  // The queue is already gone, so this asks about the other objects. A busy UART1 stays open until
  // its frame ends; UART0 is closed at once and marked available by hand, because a cut frame
  // reports no end.
  if (!UartInUse(n)) {
    if (n == 0 || Available(n)) {
      sl304_CloseUart(n);
      SetAvailable(n);
    } else {
      s_sl3_CtrlFlags |= SL3_UART1_CLOSED_BUT_USED;
    }
  }
  return nullptr;
}

const t_OperationDescriptor* sl301_03SemAll_DataReq(t_RtkObject* pp_Object) {
  t_drv_DataReq* pl_Req = reinterpret_cast<t_drv_DataReq*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  const u8 vl_Queue = sl3_QueueOfObject(pl_Req->v_ObjectType);
  if (vl_Queue == SL3_QUEUE_UNKNOWN) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SL3_ERR_DATA_UNKNOWN);
    return nullptr;
  }
  t_Sl3QueueObj* q = a_sl3_pSl3QueueObjList[vl_Queue];
  if (!q) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, SL3_ERR_DATA_NOT_OPEN);
    return nullptr;
  }
  const u8 n = q->v_UartId;
  // FrameSent sets this bit only after finding the queues of the UART empty, so a direct send does
  // not overtake waiting requests.
  if (Available(n)) {
    if (q->v_Overflow) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SL3_ERR_DATA_OVERFLOW_SENT);
    StartWindow(SL3_TIMER_ACCESS, ACCESS_WINDOW_TICKS, &v_sl3_TimerAccMsgStarted);
    sl305_00SendMessageOnUart(vl_Queue, Data(pl_Req), DataLength(pl_Req), false);
    return nullptr;
  }
  // The request must outlive this handler, so a hold is taken on its memory; FrameSent or
  // FreeQueue releases it.
  RtkLinkMemory(pl_Req);
  RtkQueueEnv(&q->p_RtkQueue, pl_Req);
  if (q->v_Overflow) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SL3_ERR_DATA_OVERFLOW_QUEUED);
  if (q->v_Count < 0xFF) ++q->v_Count;
  // The flag lets the start status out once per overflow, until FrameSent clears it.
  if (!q->v_Overflow && q->v_Count >= a_sl3_Sl3QueueParam[vl_Queue].v_OverflowStart) {
    q->v_Overflow = true;
    SendStatus(vl_Queue, SL3_STATUS_OVERFLOW_START);
  }
  return nullptr;
}

// A received frame: checksum, type, queue open; data go to the switch.
const t_OperationDescriptor* sl301_04SemAll_DataInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The shortest frame, without data, has 5 bytes; this check must precede the reading of the
  // length field.
  if (pl_Msg->v_Length < sizeof(t_sl3_DataInd) + 5) return nullptr;
  const u8* f = reinterpret_cast<const u8*>(pl_Msg) + sizeof(t_sl3_DataInd);
  const u16 vl_Length = rtk_GetBe16(f + 2);
  // The frame's own length must match the message exactly: a frame with 10 data bytes comes in a
  // message of 12 + 10 + 5 = 27 bytes. This also keeps the checksum byte within it.
  if (sizeof(t_sl3_DataInd) + vl_Length + 5u != pl_Msg->v_Length) return nullptr;
  if (sl305_02ComputeChecksum(f, vl_Length) != f[4 + vl_Length]) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SL3_ERR_RX_CHECKSUM);
    return nullptr;
  }
  const u8 vl_Type = f[1];
  if (vl_Type != SL3_TYPE_TRACE && vl_Type != SL3_TYPE_TAT && vl_Type != SL3_TYPE_LINK) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SL3_ERR_RX_TYPE);
    return nullptr;
  }
  // The result is used as an index without a test, so each type accepted above needs an entry in
  // a_sl3_Sl3QueueParam.
  const u8 vl_Queue = sl3_QueueOfType(vl_Type);
  if (!a_sl3_pSl3QueueObjList[vl_Queue]) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SL3_ERR_RX_NOT_OPEN);
    return nullptr;
  }
  // Done before the empty-frame return, so a link frame without data also counts as an answer to
  // the polls.
  if (vl_Type == SL3_TYPE_LINK) v_sl3_YBusPollingFrameCounter = 0;
  if (vl_Length == 0) return nullptr;
  t_drv_DataInd* pl_Ind = rtk_NewMsg<t_drv_DataInd>(static_cast<u16>(sizeof(t_drv_DataInd) + vl_Length));
  if (!pl_Ind) return nullptr;
  pl_Ind->v_ObjectType = a_sl3_Sl3QueueParam[vl_Queue].v_ObjectType;
  pl_Ind->v_Length = vl_Length;
  pl_Ind->v_ChannelNb = 0xFF;
  std::memcpy(reinterpret_cast<u8*>(pl_Ind) + sizeof(t_drv_DataInd), f + 4, vl_Length);
  // A message that could not be sent still belongs to this function and is released.
  if (Rtk05_2SendMsgToProcess(kSelf, kMis, MOBI_DRV_DATA_IND, &pl_Ind->s_Header) != RTK_OK) RtkReleaseMemory(pl_Ind);
  return nullptr;
}

const t_OperationDescriptor* sl301_06SemAll_PollYbusTim(t_RtkObject*) {
  // Each poll sent adds one and a link frame resets the count, so after two unanswered polls the
  // next expiry stops the polling and tells the switch.
  if (v_sl3_YBusPollingFrameCounter >= 2) {
    RtkStopTimer(Timer(SL3_TIMER_POLL));
    v_sl3_YBusPollingPeriod = 0;
    v_sl3_YBusPollingFrameCounter = 0;
    t_drv_ConfigInd sl_Ind{};
    sl_Ind.v_StatusSelect = CONFIG_POLLING_ABANDONED;
    rtk_SendMsg(kSelf, kMis, MOBI_DRV_CONFIG_IND, sl_Ind);
    return nullptr;
  }
  // The period is in milliseconds: 100 gives 100000 / 9231 = 10 ticks. Anything below 10 gives 0
  // and is raised to 1 tick.
  const u32 vl_Ticks = v_sl3_YBusPollingPeriod * 1000u / kTickUs;
  // Restarted before the checks below, so a poll that cannot be sent does not end the series.
  RtkStartTimer(Timer(SL3_TIMER_POLL), Task(), vl_Ticks ? vl_Ticks : 1, RTK_TIMER_ONE_SHOT, vl_Ticks / 10);
  t_Sl3QueueObj* pl_Poll = a_sl3_pSl3QueueObjList[SL3_QUEUE_POLL];
  if (!a_sl3_pSl3QueueObjList[SL3_QUEUE_LINK] || !pl_Poll) return nullptr;
  if (Available(1)) {
    StartWindow(SL3_TIMER_POLL_WINDOW, POLL_WINDOW_TICKS, &v_sl3_TimerPollStarted);
    sl305_00SendMessageOnUart(SL3_QUEUE_POLL, nullptr, 0, true);
    return nullptr;
  }
  // At most one poll waits for the UART; another is reported and dropped.
  if (pl_Poll->v_Count) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SL3_ERR_POLL_QUEUED);
    return nullptr;
  }
  // The request carries no data: its place in the poll queue is what makes FrameSent send a poll.
  // Without memory this poll is skipped.
  if (t_drv_DataReq* pl_Req = rtk_NewMsg<t_drv_DataReq>()) {
    RtkQueueEnv(&pl_Poll->p_RtkQueue, pl_Req);
    ++pl_Poll->v_Count;
  }
  return nullptr;
}

const t_OperationDescriptor* sl301_07SemEnableSleepAfterTim(t_RtkObject* pp_Object) {
  // The low 16 bits of the timer identity are the operation code it was built from.
  if (static_cast<u16>(pp_Object->u_ReceivedObj.v_TimerID) == SL3_TIMER_POLL_WINDOW) {
    v_sl3_TimerPollStarted = false;
  } else {
    v_sl3_TimerAccMsgStarted = false;
  }
  if (!v_sl3_TimerPollStarted && !v_sl3_TimerAccMsgStarted) LinkVeto(false);
  return nullptr;
}

// Both UARTs may have finished before the task runs, so each bit is tested on its own.
const t_OperationDescriptor* sl301_11SemAll_UserEvt(t_RtkObject* pp_Object) {
  const u16 vl_Events = pp_Object->u_ReceivedObj.v_UserEvent;
  if (vl_Events & SL3_EVT_UART0_SENT) FrameSent(0);
  if (vl_Events & SL3_EVT_UART1_SENT) FrameSent(1);
  return nullptr;
}
