// Placeholders of the operations listed in l1a9pending.h: each records its
// call and does nothing more, except where a caller needs a result.
#include "l1a9pending.h"

t_l1a_PendingCall a_l1a_PendingCalls[L1A_PENDING_CALLS];
u32 v_l1a_PendingCallCount;

namespace {
void Record(const char* pp_Name, t_OperationType vp_Op, u32 vp_Arg = 0) {
  a_l1a_PendingCalls[v_l1a_PendingCallCount % L1A_PENDING_CALLS] = {pp_Name, vp_Op, vp_Arg};
  ++v_l1a_PendingCallCount;
}
t_OperationType Op(const Msg_t* pp_Msg) { return pp_Msg ? pp_Msg->Header.v_OperationType : 0; }
}  // namespace

// The least the measurement context needs: the near cell's new action.
void l1a9_7NearToNear(u16 vp_Arfcn, u8 vp_Action) {
  Record("l1a9_7NearToNear", 0, vp_Arfcn);
  t_l1a_CtxCell* pl_Cell = l1a2_42FindCellNear(&s_l1a_SyncCellList, vp_Arfcn);
  if (!pl_Cell) pl_Cell = l1a2_42FindCellNear(&s_l1a_WaitSyncCellList, vp_Arfcn);
  if (pl_Cell) pl_Cell->CellAction = vp_Action;
}
void l1a10_20InitGprsToGsmMode() { Record("l1a10_20InitGprsToGsmMode", 0); }
void l1a10_21InitGsmToGprsMode() { Record("l1a10_21InitGsmToGprsMode", 0); }
void l1a10_0GPRSCtrl(Msg_t* pp_Msg) { Record("l1a10_0GPRSCtrl", Op(pp_Msg)); }
// Forgetting every cell ends in forgetting the neighbours.
void l1a9_2DeleteAllCell() {
  Record("l1a9_2DeleteAllCell", 0);
  l1a2_4DeleteNeighb();
}
