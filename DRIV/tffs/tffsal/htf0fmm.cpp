// The file-system requests as FMM's messages: the requester's side that
// sends them, and the state-table handlers that FMM runs for them.
#include "rtke.h"
#include "rtkmsg.h"
#include "rtkpool.h"
#include "rtkproc.h"
#include "rtktimer.h"
#include "tffsal.h"

namespace {
constexpr t_ProcessIdentity k_Fmm = rtk_MakeIdentity(0, TFFSAL_FMM_PROCESS);
constexpr u8 k_FmmTask = 12;

// The cast from header to whole message holds only while the header is the first member of
// t_tffsal_FmmReq. The pointer returned lies inside the message and lives no longer than it.
const t_TFFSData* Body(const t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  return &static_cast<const t_tffsal_FmmReq*>(static_cast<const void*>(pl_Msg))->s_Data;
}

// FMM's state when the erase was asked for, to return to.
const st_OperationDescriptor* p_htf_Resume;
}  // namespace

// The request is copied into the message, but its buffer and result pointers still lead to the
// requester's memory, which must stay valid until the answer.
void tffsal_SendToFmm(u16 vp_Operation, t_TFFSData* pp_Request) {
  t_tffsal_FmmReq sl_Msg{};
  sl_Msg.s_Data = *pp_Request;
  rtk_SendMsg(k_Fmm, k_Fmm, vp_Operation, sl_Msg);
}

// Returning null leaves FMM in its current state; the requester is already answered by then.
const st_OperationDescriptor* htf0_1ReadPageReqFsm(t_RtkObject* pp_Object) {
  htf0_1ReadPageReq(Body(pp_Object));
  return nullptr;
}
const st_OperationDescriptor* htf0_2WriteByteReqFsm(t_RtkObject* pp_Object) {
  htf0_2WriteByteReq(Body(pp_Object));
  return nullptr;
}
const st_OperationDescriptor* htf0_3WritePageReqFsm(t_RtkObject* pp_Object) {
  htf0_3WritePageReq(Body(pp_Object));
  return nullptr;
}
const st_OperationDescriptor* htf0_5EraseCheckReqFsm(t_RtkObject* pp_Object) {
  htf0_5EraseCheckReq(Body(pp_Object));
  return nullptr;
}

// Moves FMM into the erase state without answering. The current state is saved first, because the
// timer handler has to return to it.
const st_OperationDescriptor* htf0_4EraseBlockReqFsm(t_RtkObject* pp_Object) {
  p_htf_Resume = nullptr;
  Rtk05_9GetActiveProcessState(TFFSAL_FMM_PROCESS, &p_htf_Resume);
  htf0_4EraseBlockReq(Body(pp_Object));
  // The timer is one-shot, so each further poll has to start it again.
  RtkStartTimer(rtk_TimerIdentity(0, TFFSAL_FMM_PROCESS, MOBI_TFFS_ERASE_TIMER), k_FmmTask,
                DTF_ERASE_FIRST_TICKS, RTK_TIMER_ONE_SHOT, 0);
  return s_EraseTimer;
}

// A non-zero tick count means the erase still runs: rearm and stay. Zero means the answer is given
// and FMM goes back to the saved state.
const st_OperationDescriptor* htf0_6EraseTimerHandlerFsm(t_RtkObject*) {
  u32 vl_Ticks = htf0_6EraseTimerHandler();
  if (vl_Ticks != 0) {
    RtkStartTimer(rtk_TimerIdentity(0, TFFSAL_FMM_PROCESS, MOBI_TFFS_ERASE_TIMER), k_FmmTask,
                  vl_Ticks, RTK_TIMER_ONE_SHOT, 0);
    return s_EraseTimer;
  }
  return p_htf_Resume;
}

// Messages that arrive during an erase are saved, not handled, so a second erase request cannot
// overwrite the record of the running one.
const t_OperationDescriptor s_EraseTimer[] = {
    {{htf0_6EraseTimerHandlerFsm}, RTK_STATE_FROM_HANDLER, MOBI_TFFS_ERASE_TIMER},
    {{nullptr}, nullptr, RTK_OP_SAVE},
    {{nullptr}, nullptr, RTK_OP_DEFAULT},
};
