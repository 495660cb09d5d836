// Operations of the layer-1 task that are not built yet: the packet-mode
// sequencer, check, dispatch, timers and requests. Each placeholder in l1a9pending.cpp only
// records that it ran; building one removes it there.
#pragma once

#include "l1aint.h"

// Packet-mode helpers of the circuit-switched handlers.
void l1a9_7NearToNear(u16 vp_Arfcn, u8 vp_Action);

// Control sequencers.
void l1a10_0GPRSCtrl(Msg_t* pp_Msg);
void l1a10_20InitGprsToGsmMode();
void l1a10_21InitGsmToGprsMode();
void l1a9_2DeleteAllCell();

#include "l1a8pack.h"

// What the placeholders recorded: the last L1A_PENDING_CALLS calls.
struct t_l1a_PendingCall {
  const char* p_Name;
  t_OperationType v_Op;  // operation type of the message passed, 0 when none
  u32 v_Arg;             // first plain argument
};
enum : u32 { L1A_PENDING_CALLS = 64 };
extern t_l1a_PendingCall a_l1a_PendingCalls[L1A_PENDING_CALLS];
extern u32 v_l1a_PendingCallCount;
