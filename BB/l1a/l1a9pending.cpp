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
t_OperationType Op(const t_l1s_Msg* pp_Msg) { return pp_Msg ? pp_Msg->s_Header.s_FsmHeader.v_OperationType : 0; }
}  // namespace

void l1a1_0InitReq() { Record("l1a1_0InitReq", 0); }
void l1a1_4SmscbSkipReq() { Record("l1a1_4SmscbSkipReq", 0); }
void l1a1_5SmscbStopReq() { Record("l1a1_5SmscbStopReq", 0); }
void l1a1_7StopRachReq() { Record("l1a1_7StopRachReq", 0); }
void l1a1_9ReestabReq() { Record("l1a1_9ReestabReq", 0); }
void l1a1_28ProdFastPowerReq() { Record("l1a1_28ProdFastPowerReq", 0); }
void l1a1_46Ha2dReadReq() { Record("l1a1_46Ha2dReadReq", 0); }
void l1a1_27PagingModeInd() { Record("l1a1_27PagingModeInd", 0); }
void l1a10_20InitGprsToGsmMode() { Record("l1a10_20InitGprsToGsmMode", 0); }
void l1a10_21InitGsmToGprsMode() { Record("l1a10_21InitGsmToGprsMode", 0); }
void l1a7_2StopPackIdle52Timer() { Record("l1a7_2StopPackIdle52Timer", 0); }
void l1a7_3StopPackTransferTimer() { Record("l1a7_3StopPackTransferTimer", 0); }
void l1a7_4StopPackDlSingleBlockTimer() { Record("l1a7_4StopPackDlSingleBlockTimer", 0); }
void l1a7_5StopPackUlSingleBlockTimer() { Record("l1a7_5StopPackUlSingleBlockTimer", 0); }
void l1a8_34DeleteRepeatAllocCnf() { Record("l1a8_34DeleteRepeatAllocCnf", 0); }
void l1a1_1IdleReq(Msg_t* pp_Msg) { Record("l1a1_1IdleReq", Op(pp_Msg)); }
void l1a1_2MultiCtxReq(Msg_t* pp_Msg) { Record("l1a1_2MultiCtxReq", Op(pp_Msg)); }
void l1a1_3SmscbReadReq(Msg_t* pp_Msg) { Record("l1a1_3SmscbReadReq", Op(pp_Msg)); }
void l1a1_6FullCcchReq(Msg_t* pp_Msg) { Record("l1a1_6FullCcchReq", Op(pp_Msg)); }
void l1a1_8DedicatedReq(Msg_t* pp_Msg) { Record("l1a1_8DedicatedReq", Op(pp_Msg)); }
void l1a1_10HoEndReq(Msg_t* pp_Msg) { Record("l1a1_10HoEndReq", Op(pp_Msg)); }
void l1a1_11ModChannelReq(Msg_t* pp_Msg) { Record("l1a1_11ModChannelReq", Op(pp_Msg)); }
void l1a1_12ModAllocReq(Msg_t* pp_Msg) { Record("l1a1_12ModAllocReq", Op(pp_Msg)); }
void l1a1_13CipheringReq(Msg_t* pp_Msg) { Record("l1a1_13CipheringReq", Op(pp_Msg)); }
void l1a1_14ModSysinfoReq(Msg_t* pp_Msg) { Record("l1a1_14ModSysinfoReq", Op(pp_Msg)); }
void l1a1_15TestModeReq(Msg_t* pp_Msg) { Record("l1a1_15TestModeReq", Op(pp_Msg)); }
void l1a1_16SysDecodeReq(Msg_t* pp_Msg) { Record("l1a1_16SysDecodeReq", Op(pp_Msg)); }
void l1a1_47Ha2dReadCnf(Msg_t* pp_Msg) { Record("l1a1_47Ha2dReadCnf", Op(pp_Msg)); }
void l1a3_1GSMCtrl(Msg_t* pp_Msg) { Record("l1a3_1GSMCtrl", Op(pp_Msg)); }
void l1a10_0GPRSCtrl(Msg_t* pp_Msg) { Record("l1a10_0GPRSCtrl", Op(pp_Msg)); }
void l1a8_29FullCcchReq(Msg_t* pp_Msg) { Record("l1a8_29FullCcchReq", Op(pp_Msg)); }
void l1a8_28PagingModeInd(Msg_t* pp_Msg) { Record("l1a8_28PagingModeInd", Op(pp_Msg)); }
void l1a1_18Aloha51Ind(t_l1s_Msg* pp_Msg) { Record("l1a1_18Aloha51Ind", Op(pp_Msg)); }
void l1a1_19ModeTchCnf(t_l1s_Msg* pp_Msg) { Record("l1a1_19ModeTchCnf", Op(pp_Msg)); }
void l1a1_20IdleMeasInd(t_l1s_Msg* pp_Msg) { Record("l1a1_20IdleMeasInd", Op(pp_Msg)); }
void l1a1_21CcchInd(t_l1s_Msg* pp_Msg) { Record("l1a1_21CcchInd", Op(pp_Msg)); }
void l1a1_22RxSacchInd(t_l1s_Msg* pp_Msg) { Record("l1a1_22RxSacchInd", Op(pp_Msg)); }
void l1a1_23RxCbchInd(t_l1s_Msg* pp_Msg) { Record("l1a1_23RxCbchInd", Op(pp_Msg)); }
void l1a8_18PackStopRachReq(u8 vp_Cause) { Record("l1a8_18PackStopRachReq", 0, vp_Cause); }
void l1a1_24CreateModeIdleReq(t_exec_time* pp_ExecTime, t_gsm_time*, s16, bool) {
  Record("l1a1_24CreateModeIdleReq", 0, pp_ExecTime ? pp_ExecTime->tdma_frame : 0);
}
// Forgetting every cell ends in forgetting the neighbours.
void l1a9_2DeleteAllCell() {
  Record("l1a9_2DeleteAllCell", 0);
  l1a2_4DeleteNeighb();
}
// Run for every message: they record nothing.
void l1a7_0CheckGPRSMsg(Msg_t*) {}
void l1a7_1Protocol(Msg_t*) {}
