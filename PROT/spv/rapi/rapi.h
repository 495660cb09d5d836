// Application-interface router: every supervisor (and the few drivers and
// the editor that answer applications) hands each application-interface
// message it sends to rap1_01SendAppiMessage, which delivers it to the
// requester, to every registered application, or to the first of them.
// A library in its caller's task; registration updates are serialised by
// kernel semaphore 25.
#pragma once

#include "rtke.h"

enum : u8 { RAP_SEMAPHORE = 25 };

// Sorts the indication table; task 0 calls it before the first message.
void rap1_7Init();

// Sends an APPI_ message (the router takes ownership of it). Returns the
// number of sends; 0 means nobody took it and it has been released.
u8 rap1_01SendAppiMessage(t_ProcessName vp_ProcessTx, t_ProcessInstance vp_InstanceTx, t_ProcessName vp_ProcessRx,
                          t_ProcessInstance vp_InstanceRx, t_OperationType vp_OpType, t_MsgHeader* pp_FsmMessage);

// A first-only indication received by vp_ProcessTx goes on to the next
// registered, active application; the caller keeps its reference.
// Returns the number of sends (0 or 1).
u8 rap1_2SendAppiMessageToNextProcess(t_ProcessName vp_ProcessTx, t_OperationType vp_OpType,
                                      t_MsgHeader* pp_FsmMessage);

// One element of a registration list.
typedef struct st_Reg_desc {
  t_OperationType v_OpType;
  u8 v_RegValue;  // 1 register, 0 unregister
} t_Reg_desc;

enum : u8 {
  RAP_UNREGISTER = 0,
  RAP_REGISTER = 1,
  RAP_APPLY_LIST = 2,
  RAP_SUSPEND = 3,
  RAP_RESUME = 4,
};
// Registration of vp_ProcessTx for indications (modes above). Elements
// applied before a failing one stay applied. Returns true when all were.
u8 rap1_3RegisterForMsg(t_ProcessName vp_ProcessTx, t_OperationType vp_OpType, const t_Reg_desc* pp_Reg_desc,
                        u8 vp_NbElem, u8 vp_Mode);
