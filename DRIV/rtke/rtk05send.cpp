// Sending messages to processes: the header is completed and the message
// queued in the mailbox of the task that hosts the receiver.
#include "rtk70mbxint.h"

// Completes the header of a message, looks up the mailbox of the receiver's task in the process
// table and queues the message there, normally or with priority. The first two entry points fill
// the header through Send and then share Route with the two that take a message already filled.
// The hook declared here, if set, sees the message just before it is queued.
void (*p_RtkProcessTracePoint2)(t_MsgHeader* pp_Message);

namespace {

enum : u8 { FILE_SEND = 5, ERR_NOT_HOSTED = 1 };

u16 Route(t_MsgHeader* pp_Message, u8 vp_Function, bool vp_Prio) {
  u8 vl_Process = rtk_IdentityProcess(pp_Message->s_Receiver);
  // The number indexes the process table below, so it is checked first; a refused message is
  // reported and not queued.
  if (vl_Process >= RTK_NB_PROCESS_IN_SYS) {
    Rtk91_1IndirectExcptHandler(rtk_ErrParam(FILE_SEND, vp_Function, ERR_NOT_HOSTED));
    return 1;
  }
  if (p_RtkProcessTracePoint2 != nullptr) p_RtkProcessTracePoint2(pp_Message);
  u8 vl_Mbx = s_ProcessImplementationTable[vl_Process].p_TaskDescriptors->s_TaskMbx_id;
  if (vp_Prio) {
    RtkSendWithPrio(vl_Mbx, pp_Message);
  } else {
    RtkSend(vl_Mbx, pp_Message);
  }
  return RTK_OK;
}

u16 Send(t_ProcessIdentity sp_Transmitter, t_ProcessIdentity sp_Receiver,
         t_OperationType sp_OperationType, t_MsgHeader* pp_Message, u8 vp_Function, bool vp_Prio) {
  // Written before the receiver is checked, so a refused call has already changed this field, but
  // not the receiver or the operation type.
  pp_Message->s_Transmitter = sp_Transmitter;
  if (rtk_IdentityProcess(sp_Receiver) >= RTK_NB_PROCESS_IN_SYS) {
    Rtk91_1IndirectExcptHandler(rtk_ErrParam(FILE_SEND, vp_Function, ERR_NOT_HOSTED));
    return 1;
  }
  pp_Message->s_Receiver = sp_Receiver;
  pp_Message->v_OperationType = sp_OperationType;
  return Route(pp_Message, vp_Function, vp_Prio);
}

}  // namespace

u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity sp_Transmitter, t_ProcessIdentity sp_Receiver,
                            t_OperationType sp_OperationType, t_MsgHeader* pp_Message) {
  return Send(sp_Transmitter, sp_Receiver, sp_OperationType, pp_Message, 2, false);
}

u16 Rtk05_5SendMsgPrioToProcess(t_ProcessIdentity sp_Transmitter, t_ProcessIdentity sp_Receiver,
                                t_OperationType sp_OperationType, t_MsgHeader* pp_Message) {
  return Send(sp_Transmitter, sp_Receiver, sp_OperationType, pp_Message, 5, true);
}

// The caller must have filled the receiver and the operation type, as nothing in the header is set
// here.
u16 Rtk05_10SendFilledMsgToProcess(t_MsgHeader* pp_Message) { return Route(pp_Message, 10, false); }

u16 Rtk05_11SendFilledMsgPrioToProcess(t_MsgHeader* pp_Message) {
  return Route(pp_Message, 11, true);
}
