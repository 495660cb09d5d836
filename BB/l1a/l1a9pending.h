// Operations of the layer-1 task that are not built yet: the cell
// sequencers of the packet modes. Each placeholder in l1a9pending.cpp only
// records that it ran; building one removes it there.
#pragma once

#include "l1aint.h"

// Cell sequencers of the packet modes: the neighbour, extended-measurement,
// high-priority BCCH and serving-cell sequencers and the packet power
// campaign. Each records the cell's carrier.
void l1a11_0NCellSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
void l1a11_1EMSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
void l1a11_2HighBCCHSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
void l1a11_3ServSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
void l1a12_0PwrCampSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);

#include "l1a10gprs.h"

// What the placeholders recorded: the last L1A_PENDING_CALLS calls.
struct t_l1a_PendingCall {
  const char* p_Name;
  t_OperationType v_Op;  // operation type of the message passed, 0 when none
  u32 v_Arg;             // first plain argument
};
enum : u32 { L1A_PENDING_CALLS = 64 };
extern t_l1a_PendingCall a_l1a_PendingCalls[L1A_PENDING_CALLS];
extern u32 v_l1a_PendingCallCount;
