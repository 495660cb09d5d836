// Operations of the layer-1 task that are not built yet: the circuit-switched
// request and indication handlers, the control sequencers and the packet
// check, dispatch and timers. Each placeholder in l1a9pending.cpp only
// records that it ran; building one removes it there.
#pragma once

#include "l1aint.h"

// Circuit-switched requests and indications.
void l1a1_0InitReq();
void l1a1_1IdleReq(Msg_t* pp_Msg);
void l1a1_2MultiCtxReq(Msg_t* pp_Msg);
void l1a1_3SmscbReadReq(Msg_t* pp_Msg);
void l1a1_4SmscbSkipReq();
void l1a1_5SmscbStopReq();
void l1a1_6FullCcchReq(Msg_t* pp_Msg);
void l1a1_7StopRachReq();
void l1a1_8DedicatedReq(Msg_t* pp_Msg);
void l1a1_9ReestabReq();
void l1a1_10HoEndReq(Msg_t* pp_Msg);
void l1a1_11ModChannelReq(Msg_t* pp_Msg);
void l1a1_12ModAllocReq(Msg_t* pp_Msg);
void l1a1_13CipheringReq(Msg_t* pp_Msg);
void l1a1_14ModSysinfoReq(Msg_t* pp_Msg);
void l1a1_15TestModeReq(Msg_t* pp_Msg);
void l1a1_16SysDecodeReq(Msg_t* pp_Msg);
void l1a1_28ProdFastPowerReq();
void l1a1_46Ha2dReadReq();
void l1a1_47Ha2dReadCnf(Msg_t* pp_Msg);
void l1a1_18Aloha51Ind(t_l1s_Msg* pp_Msg);
void l1a1_19ModeTchCnf(t_l1s_Msg* pp_Msg);
void l1a1_20IdleMeasInd(t_l1s_Msg* pp_Msg);
void l1a1_21CcchInd(t_l1s_Msg* pp_Msg);
void l1a1_22RxSacchInd(t_l1s_Msg* pp_Msg);
void l1a1_23RxCbchInd(t_l1s_Msg* pp_Msg);
void l1a1_27PagingModeInd();
void l1a1_24CreateModeIdleReq(t_exec_time* pp_ExecTime, t_gsm_time* pp_GsmTime, s16 vp_Agc, bool vp_DecodeImmediately);

// Control sequencers.
void l1a3_1GSMCtrl(Msg_t* pp_Msg);
void l1a10_0GPRSCtrl(Msg_t* pp_Msg);
void l1a10_20InitGprsToGsmMode();
void l1a10_21InitGsmToGprsMode();
void l1a9_2DeleteAllCell();

// Packet check, dispatch, timers and requests.
void l1a7_0CheckGPRSMsg(Msg_t* pp_Msg);
void l1a7_1Protocol(Msg_t* pp_Msg);
void l1a7_2StopPackIdle52Timer();
void l1a7_3StopPackTransferTimer();
void l1a7_4StopPackDlSingleBlockTimer();
void l1a7_5StopPackUlSingleBlockTimer();
void l1a8_34DeleteRepeatAllocCnf();
void l1a8_29FullCcchReq(Msg_t* pp_Msg);
void l1a8_18PackStopRachReq(u8 vp_Cause);
void l1a8_28PagingModeInd(Msg_t* pp_Msg);

// What the placeholders recorded: the last L1A_PENDING_CALLS calls.
struct t_l1a_PendingCall {
  const char* p_Name;
  t_OperationType v_Op;  // operation type of the message passed, 0 when none
  u32 v_Arg;             // first plain argument
};
enum : u32 { L1A_PENDING_CALLS = 64 };
extern t_l1a_PendingCall a_l1a_PendingCalls[L1A_PENDING_CALLS];
extern u32 v_l1a_PendingCallCount;
