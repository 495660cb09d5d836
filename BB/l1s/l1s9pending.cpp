// Placeholders of the operations listed in l1s9pending.h: each records its
// call (l1t_RecordPending) and does nothing more.
#include "l1s9pending.h"

#include "l1t.h"

namespace {
void Record(const char* pp_Name, s32 vp_Arg1 = 0, s32 vp_Arg2 = 0) { l1t_RecordPending(pp_Name, vp_Arg1, vp_Arg2); }
}  // namespace

void l1s8_16GprsRowPending(t_req* msg) {
  Record("l1s8_16GprsModeQueueMessage", msg->s_Header.s_FsmHeader.v_OperationType);
}
