// Operations of the layer-1 task that are not built yet. Each placeholder
// in l1a9pending.cpp only records that it ran; building one removes it
// there. None is left at present.
#pragma once

#include "l1aint.h"

#include "l1a11ncell.h"

// What the placeholders recorded: the last L1A_PENDING_CALLS calls.
struct t_l1a_PendingCall {
  const char* p_Name;
  t_OperationType v_Op;  // operation type of the message passed, 0 when none
  u32 v_Arg;             // first plain argument
};
enum : u32 { L1A_PENDING_CALLS = 64 };
extern t_l1a_PendingCall a_l1a_PendingCalls[L1A_PENDING_CALLS];
extern u32 v_l1a_PendingCallCount;
