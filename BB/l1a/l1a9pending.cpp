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

void l1a9_44ProduceLLCSem() { Record("l1a9_44ProduceLLCSem", 0); }
// The least the measurement context needs: the near cell's new action.
void l1a9_7NearToNear(u16 vp_Arfcn, u8 vp_Action) {
  Record("l1a9_7NearToNear", 0, vp_Arfcn);
  t_l1a_CtxCell* pl_Cell = l1a2_42FindCellNear(&s_l1a_SyncCellList, vp_Arfcn);
  if (!pl_Cell) pl_Cell = l1a2_42FindCellNear(&s_l1a_WaitSyncCellList, vp_Arfcn);
  if (pl_Cell) pl_Cell->CellAction = vp_Action;
}
void l1a10_20InitGprsToGsmMode() { Record("l1a10_20InitGprsToGsmMode", 0); }
void l1a10_21InitGsmToGprsMode() { Record("l1a10_21InitGsmToGprsMode", 0); }
void l1a7_2StopPackIdle52Timer() { Record("l1a7_2StopPackIdle52Timer", 0); }
void l1a7_3StopPackTransferTimer() { Record("l1a7_3StopPackTransferTimer", 0); }
void l1a7_4StopPackDlSingleBlockTimer() { Record("l1a7_4StopPackDlSingleBlockTimer", 0); }
void l1a7_5StopPackUlSingleBlockTimer() { Record("l1a7_5StopPackUlSingleBlockTimer", 0); }
void l1a8_34DeleteRepeatAllocCnf() { Record("l1a8_34DeleteRepeatAllocCnf", 0); }
void l1a10_0GPRSCtrl(Msg_t* pp_Msg) { Record("l1a10_0GPRSCtrl", Op(pp_Msg)); }
void l1a8_29FullCcchReq(Msg_t* pp_Msg) { Record("l1a8_29FullCcchReq", Op(pp_Msg)); }
void l1a8_28PagingModeInd(Msg_t* pp_Msg) { Record("l1a8_28PagingModeInd", Op(pp_Msg)); }
void l1a8_18PackStopRachReq(u8 vp_Cause) { Record("l1a8_18PackStopRachReq", 0, vp_Cause); }
// Forgetting every cell ends in forgetting the neighbours.
void l1a9_2DeleteAllCell() {
  Record("l1a9_2DeleteAllCell", 0);
  l1a2_4DeleteNeighb();
}
// Run for every message: they record nothing.
void l1a7_0CheckGPRSMsg(Msg_t*) {}
void l1a7_1Protocol(Msg_t*) {}
