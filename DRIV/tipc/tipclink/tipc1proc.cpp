// The link process: start-up handshake with the master, event dispatch,
// local messages for the master, and the keep-awake while the link is busy.
#include <cstring>

#include "din3gd.h"
#include "dpwdata.h"
#include "tipc1dpram.h"
#include "tipclink.h"

// Runs the link task from start-up to normal traffic. After the init request has set up the
// dual-port RAM, the process waits for the master's init-done command and then goes idle. In idle
// it serves event bits posted by the interrupt routine and the timers, and encodes local messages
// onto the normal pass. IntCmd is shared with the interrupt routine, so the task changes it with
// interrupts masked. The two stored-message rings are a trace of the latest operation codes in
// each direction.
t_StoredMsg a_StoredTxMsg[TIPC_STORED_MSG], a_StoredRxMsg[TIPC_STORED_MSG];
u8 gv_TxMsgCount, gv_RxMsgCount;

namespace {

constexpr t_ProcessIdentity k_Tipc = rtk_MakeIdentity(0, PROCESS_TIPC);
constexpr t_TimerID k_ActivityTimer = rtk_TimerIdentity(0, PROCESS_TIPC, TIPC_TIMER_ACTIVITY);
// Offset of the IPC operation code in a link message (header, then the
// IPC message's kernel header).
constexpr u16 IPC_OP_OFFSET = TIPC_HEADER_SIZE + 6;

// The index is the next slot to write and wraps at TIPC_STORED_MSG; v_Count tells how often that
// slot was used.
void Store(t_StoredMsg* pp_Ring, u8* pp_Idx, u16 vp_Op) {
  t_StoredMsg& e = pp_Ring[*pp_Idx];
  e.v_OperationType = vp_Op;
  ++e.v_Count;
  *pp_Idx = static_cast<u8>((*pp_Idx + 1) % TIPC_STORED_MSG);
}

// Needs 4 + 6 + 2 = 12 bytes; a shorter message is traced as 0.
u16 IpcOp(const u8* pp_Msg, u16 vp_Len) {
  return vp_Len >= IPC_OP_OFFSET + 2 ? static_cast<u16>(pp_Msg[IPC_OP_OFFSET] << 8 | pp_Msg[IPC_OP_OFFSET + 1]) : 0;
}

// Each call restarts the one-shot timer, so Tipc_Message_Receive_Tim lifts the veto only after
// TIPC_ACTIVITY_TICKS without traffic. The sleep word is changed with all interrupts off because
// the update is a read and a write.
void KeepAwake() {
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  v_dpw_SleepBitField |= TIPC_SLEEP_VETO;
  mc_rtk_restore_all_int(vl_Status);
  RtkStopTimer(k_ActivityTimer);
  RtkStartTimer(k_ActivityTimer, Rtk06_3DetermineTaskNumber(PROCESS_TIPC), TIPC_ACTIVITY_TICKS, RTK_TIMER_ONE_SHOT,
                2);
}

// Gives 0 for anything that is not a full event message, so callers need no check of their own.
u16 EventBits(const t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return 0;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m == nullptr || m->v_Length < sizeof(t_Tipc_Event)) return 0;
  return reinterpret_cast<const t_Tipc_Event*>(m)->v_UserEvent;
}

// Queues a link message on the normal pass and moves it on; false when the
// queue is full (the message is released).
void SendNormal(TipcMsg* pp_Msg, bool vp_Limit) {
  // Traced before the limit is tested, so dropped messages show up too.
  Store(a_StoredTxMsg, &gv_TxMsgCount, IpcOp(reinterpret_cast<const u8*>(pp_Msg), pp_Msg->s_Header.Len));
  pp_Msg->s_Header.MainCmd = _eTipcMMI;
  pp_Msg->s_Header.SubCmd = 0;
  // Cleared first so that the test after TipcTxForward sees the outcome of this call and not of an
  // earlier one.
  sTipc.SendData[TIPC_NORMAL_PASS] = 0;
  if (vp_Limit && sTipc.NormalPassQCount >= TIPC_QUEUE_LIMIT) {
    RtkReleaseMemory(pp_Msg);
    return;
  }
  RtkQueue(&sTipcNormalPassQ, pp_Msg);
  ++sTipc.NormalPassQCount;
  TipcTxForward(TIPC_NORMAL_PASS);
  if (sTipc.SendData[TIPC_NORMAL_PASS])
    dpram_set_intr(DATA_INT, sTipc.OwnReqAck[TIPC_NORMAL_PASS] ? DPRAM_NORMAL_DATA | DPRAM_NORMAL_REQ_ACK
                                                             : DPRAM_NORMAL_DATA);
}

}  // namespace

void Tipc0_01Init() {
  upv0_4CreateInstance(PROCESS_TIPC);
  Tipc1_01Initialisation();
}

void Tipc1_01Initialisation() {
  std::memset(a_StoredTxMsg, 0, sizeof a_StoredTxMsg);
  std::memset(a_StoredRxMsg, 0, sizeof a_StoredRxMsg);
  gv_TxMsgCount = gv_RxMsgCount = 0;
  TipcInit();
}

// The task number is ignored; the event goes to instance 0 of the link process.
void Tipc1_05SetEventOverMsg(u8, u16 vp_Bits) {
  t_Tipc_Event sl_Event{};
  sl_Event.v_UserEvent = vp_Bits;
  rtk_SendMsg(k_Tipc, k_Tipc, MOBI_TIPC_EVENT_IND, sl_Event);
}

void Tipc1_09MmiTxMsgSender(TipcMsg* pp_Msg) { SendNormal(pp_Msg, false); }

// vp_Len includes the link header and must not be smaller than it, because the difference is cut
// to an unsigned 16-bit length.
void Tipc1_07MmiRxMsgHandler(const u8* pp_Msg, u16 vp_Len) {
  KeepAwake();
  Store(a_StoredRxMsg, &gv_RxMsgCount, IpcOp(pp_Msg, vp_Len));
  Tipc2_02MakeMmiRxMsg(pp_Msg + TIPC_HEADER_SIZE, static_cast<u16>(vp_Len - TIPC_HEADER_SIZE));
}

// ---- Handlers ----------------------------------------------------------------
const t_OperationDescriptor* Tipc1_00DefaultCase(t_RtkObject* pp_Object) {
  upv0_70UnexpectedEvent(0xF4, PROCESS_TIPC, ar_Tipc_FsmTable, pp_Object);
  return nullptr;
}

const t_OperationDescriptor* Tipc1_02InitReq(t_RtkObject*) {
  sTipc.TipcTaskNumber = Rtk06_3DetermineTaskNumber(PROCESS_TIPC);
  dpram_initialize();
  return nullptr;
}

// The returned descriptor is the next state, as this table row is marked RTK_STATE_FROM_HANDLER;
// null stays in init.
const t_OperationDescriptor* Tipc1_03InitEvent(t_RtkObject* pp_Object) {
  if ((EventBits(pp_Object) & TIPC_EV_COMMAND) == 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0xF4010305);
    return nullptr;
  }
  const u32 vl_Status = mc_rtk_save_disable_int();
  const u16 vl_Pending = sTipc.IntCmd;
  // Takes only the two init flags and leaves other commands pending. Masking keeps a flag the
  // interrupt routine sets meanwhile from being lost.
  sTipc.IntCmd = static_cast<u16>(vl_Pending & ~(TIPC_CMD_INIT_REQ | TIPC_CMD_INIT_DONE));
  mc_rtk_restore_int(vl_Status);
  if (vl_Pending & TIPC_CMD_INIT_REQ) {
    // Only the master answers an init request; this side is the slave.
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0xF4010302);
    return nullptr;
  }
  if (vl_Pending & TIPC_CMD_INIT_DONE) {
    // The command alone is not enough: the area must also read as initialised before the link goes
    // idle.
    if (!dpram_is_init_completed()) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, 0xF4010304);
      return nullptr;
    }
    sTipc.DpramInitialized = 1;
    return s_tipc_idle;
  }
  return nullptr;
}

const t_OperationDescriptor* Tipc1_04EventHandler(t_RtkObject* pp_Object) {
  const u16 vl_Bits = EventBits(pp_Object);
  // Handlers mark here what they sent or received, and TipcDpramSendInt runs last so that it sees
  // the marks of both passes.
  for (u8 p = TIPC_EMERGENCY_PASS; p <= TIPC_NORMAL_PASS; ++p) sTipc.SendData[p] = sTipc.RecvData[p] = 0;
  if (vl_Bits & TIPC_EV_TIMER) TipcCbTimerHandler();
  if (vl_Bits & TIPC_EV_COMMAND) TipcIntCmdHandler();
  // Bits 3 to 7 belong to the emergency pass and 8 to 12 to the normal pass. One event may carry
  // both, and emergency is served first.
  if (vl_Bits & 0x00F8) TipcEmergencyHandler(vl_Bits);
  if (vl_Bits & 0x1F00) TipcNormalHandler(vl_Bits);
  TipcDpramSendInt();
  return nullptr;
}

const t_OperationDescriptor* Tipc1_06MmiTxMsgHandler(t_RtkObject* pp_Object) {
  KeepAwake();
  // Tested before encoding, so a full queue costs no message memory. The sleep veto has been
  // renewed by then all the same.
  if (sTipc.NormalPassQCount >= TIPC_QUEUE_LIMIT) return nullptr;
  TipcMsg* pl_Msg = nullptr;
  if (Tipc2_01MakeMmiTxMsg(pp_Object, &pl_Msg) == 0 || pl_Msg == nullptr) return nullptr;
  SendNormal(pl_Msg, true);
  return nullptr;
}

namespace {
// Records which timer ran out and posts an event, so the work itself is done in
// Tipc1_04EventHandler. The bit must be set before the event is sent.
const t_OperationDescriptor* SetCbTimer(u16 vp_Bit) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  sTipc.CbTimer |= vp_Bit;
  mc_rtk_restore_int(vl_Status);
  Tipc1_05SetEventOverMsg(sTipc.TipcTaskNumber, TIPC_EV_TIMER);
  return nullptr;
}
}  // namespace

const t_OperationDescriptor* TipcAliveCheckCbTimeSrv(t_RtkObject*) { return SetCbTimer(TIPC_CB_ALIVE); }
const t_OperationDescriptor* TipcEmergencyAckWaitCbTimeSrv(t_RtkObject*) { return SetCbTimer(TIPC_CB_EMERG_ACK); }
const t_OperationDescriptor* TipcNormalAckWaitCbTimeSrv(t_RtkObject*) { return SetCbTimer(TIPC_CB_NORMAL_ACK); }

const t_OperationDescriptor* Tipc_Message_Receive_Tim(t_RtkObject*) {
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  v_dpw_SleepBitField &= ~TIPC_SLEEP_VETO;
  mc_rtk_restore_all_int(vl_Status);
  return nullptr;
}
