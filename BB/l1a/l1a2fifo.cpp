// Orders to the synchronous part through its FIFOs, and primitives to RR
// and LAPDm.
#include <cstring>

#include "din3gd.h"
#include "dpw.h"
#include "l1aint.h"
#include "l1t.h"
#include "trace.h"
#include "upvi.h"

// Builds orders for the synchronous part and sends primitives to RR and layer 2. l1a2_17FifoAlloc
// writes an order's header straight into its queue's buffer, the caller fills in the rest, and
// l1a2_16FifoSend raises the queue's count, so each allocation needs one send before the next on
// that queue. Primitives are kernel messages: l1a_NewPrimitive makes one with a zeroed body, and
// the send routines address it and hand it over.
u8 vl_l1a_MsgId;
// Starts at l1a2_37NullInit, so a layer 2 message sent before another function is installed is
// reported and freed.
t_l1s_CalcInstance p_l1s_CalcInstance = l1a2_37NullInit;

namespace {
void SetHeader(Msg_t* pp_Msg, t_ProcessIdentity sp_Receiver, t_OperationType vp_Op) {
  pp_Msg->Header.s_Transmitter = rtk_MakeIdentity(0, PROCESS_L1A);
  pp_Msg->Header.s_Receiver = sp_Receiver;
  pp_Msg->Header.v_OperationType = vp_Op;
}
}  // namespace

t_req* l1a2_17FifoAlloc(t_OperationType vp_Op) {
  u8 vl_Queue = L1S_Q_MODE;
  u16 vl_Length = sizeof(t_req);
  if (l1s_IsMp(vp_Op) && a_l1s_MsgConvert[vp_Op & 0x7F].queue < L1S_NB_FIFO) {
    vl_Queue = static_cast<u8>(a_l1s_MsgConvert[vp_Op & 0x7F].queue);
    vl_Length = a_l1s_MsgConvert[vp_Op & 0x7F].length;
  } else {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x1B021100);  // not an order
  }
  t_msg_in_fifo& sl_Fifo = s_l1s_Fifo[vl_Queue];
  // An order not taken yet is overwritten: the sequencers never do this.
  if (sl_Fifo.count != 0) l1t_GeneralDefense(DIN_GD_NON_BLOCKING, 0x1B021101);
  t_req* pl_Order = sl_Fifo.buf;
  t_l1s_Header& sl_Header = pl_Order->s_Header;
  sl_Header.s_FsmHeader.v_Length = vl_Length;
  sl_Header.s_FsmHeader.s_Transmitter = rtk_MakeIdentity(0, PROCESS_L1A);
  sl_Header.s_FsmHeader.s_Receiver = rtk_MakeIdentity(0, PROCESS_L1S);
  sl_Header.s_FsmHeader.v_OperationType = vp_Op;
  sl_Header.v_queue_id = vl_Queue;
  if (vl_Queue == L1S_Q_MODE) {
    // The awaited answer is taken to be the operation numbered one above the order.
    v_l1a_WaitMsg = static_cast<t_OperationType>(vp_Op + 1);
    sl_Header.v_message_id = 255;
  } else {
    // Runs from 0 to 254 and wraps to 0, keeping 255 for mode orders.
    vl_l1a_MsgId = static_cast<u8>((vl_l1a_MsgId + 1) % 255);
    sl_Header.v_message_id = vl_l1a_MsgId;
  }
  return pl_Order;
}

t_req* l1a_NewOrder(t_OperationType vp_Op) {
  t_req* pl_Order = l1a2_17FifoAlloc(vp_Op);
  // The buffer may still hold the previous order's body; the header just written is spared.
  std::memset(reinterpret_cast<u8*>(pl_Order) + sizeof(t_l1s_Header), 0, sizeof(t_req) - sizeof(t_l1s_Header));
  return pl_Order;
}

void l1a2_16FifoSend(t_req* pp_Order) {
  const u8 vl_Queue = pp_Order->s_Header.v_queue_id;
  if (vl_Queue >= L1S_NB_FIFO) return;
  tra0_6TraceSysP2(&pp_Order->s_Header.s_FsmHeader);
  // With the frame interrupt masked, no frame interrupt can see the raised count before the sleep
  // time is dealt with. A sleep time of 0xFFFF is left alone; any other becomes 0.
  const u8 vl_Level = l1t_MaskFrameInt();
  ++s_l1s_Fifo[vl_Queue].count;
  if (v_dpw_AskedSleepTime != 0xFFFF) dpw0_1SetSleepTime(0);
  l1t_RestoreFrameInt(vl_Level);
  l1t_PlayBackMsg(L1T_BIT_FIFO, pp_Order);
}

void l1a2_19SendRRMsg(Msg_t* pp_Msg, t_OperationType vp_Op) {
  SetHeader(pp_Msg, rtk_MakeIdentity(0, PROCESS_RR), vp_Op);
  l1t_PlayBackMsg(L1T_BIT_SENT, pp_Msg);
  Rtk05_2SendMsgToProcess(pp_Msg->Header.s_Transmitter, pp_Msg->Header.s_Receiver, vp_Op, &pp_Msg->Header);
}

void l1a2_21SendL2Msg(Msg_t* pp_Msg, t_OperationType vp_Op) {
  const u8 vl_Instance = p_l1s_CalcInstance(&pp_Msg->Body.Ph_DataInd);
  // The routine owns the message from the call on: with no instance it is freed here, so the
  // caller must not use it again.
  if (vl_Instance == 255) {
    upv0_22FreeBuffer(reinterpret_cast<void**>(&pp_Msg));
    return;
  }
  SetHeader(pp_Msg, rtk_MakeIdentity(vl_Instance, PROCESS_L2M), vp_Op);
  l1t_PlayBackMsg(L1T_BIT_SENT, pp_Msg);
  Rtk05_2SendMsgToProcess(pp_Msg->Header.s_Transmitter, pp_Msg->Header.s_Receiver, vp_Op, &pp_Msg->Header);
}

u8 l1a2_37NullInit(Ph_DataInd_t*) {
  l1t_GeneralDefense(DIN_GD_BLOCKING, 0x1B022500);
  return 255;
}

Msg_t* l1a_NewPrimitive(u16 vp_Bytes) {
  const u16 vl_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Bytes);
  auto* pl_Msg = static_cast<Msg_t*>(RtkGetMemory(vl_Length));
  if (!pl_Msg) return nullptr;  // the kernel has reported it
  // Just vp_Bytes of the body are allocated, so the caller must not write to a larger member of
  // it.
  std::memset(&pl_Msg->Body, 0, vp_Bytes);
  pl_Msg->Header.v_Length = vl_Length;
  return pl_Msg;
}

Msg_t* l1a2_41BuildCnfMsg(u8 vp_Crt) {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_Cnf_t));
  if (pl_Msg) pl_Msg->Body.Ph_Cnf.Crt = vp_Crt;
  return pl_Msg;
}
