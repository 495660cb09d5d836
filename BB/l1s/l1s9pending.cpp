// Placeholders of the operations listed in l1s9pending.h: each records its
// call (l1t_RecordPending) and does nothing more.
#include "l1s9pending.h"

#include "l1t.h"

namespace {
void Record(const char* pp_Name, s32 vp_Arg1 = 0, s32 vp_Arg2 = 0) { l1t_RecordPending(pp_Name, vp_Arg1, vp_Arg2); }
}  // namespace

void l1s11_7IdleSeq() { Record("l1s11_7IdleSeq"); }
void l1s14_4PackFullCcchSeq() { Record("l1s14_4PackFullCcchSeq"); }
void l1s13_1PackFullPccchSeq() { Record("l1s13_1PackFullPccchSeq"); }
void l1s65_10TranSeq() { Record("l1s65_10TranSeq"); }
void l1s8_15GprsUpdBaGprs() { Record("l1s8_15GprsUpdBaGprs"); }
void l1s11_RebasePagingAtWrap(s16 X, bool vp_Slept) { Record("l1s11_RebasePagingAtWrap", X, vp_Slept); }
void l1s11_5IdleCbchRead(t_CBCH_read_req*) { Record("l1s11_5IdleCbchRead"); }
void l1s11_6IdleCbchSkipStop(t_CBCH_skip_stop_req*) { Record("l1s11_6IdleCbchSkipStop"); }
void l1s8_16GprsRowPending(t_req* msg) {
  Record("l1s8_16GprsModeQueueMessage", msg->s_Header.s_FsmHeader.v_OperationType);
}
// No high-priority neighbour request is taken until the packet modes run.
bool l1s58_14CheckHighPrioNcellQueue() {
  Record("l1s58_14CheckHighPrioNcellQueue");
  return false;
}
void l1s17_0HandleResults(u16 vp_Code) { Record("l1s17_0HandleResults", vp_Code); }
void l1s67_1HandleResults(u16 vp_Code) { Record("l1s67_1HandleResults", vp_Code); }
void l1s17_3HandleResults(u16 vp_Code) { Record("l1s17_3HandleResults", vp_Code); }
