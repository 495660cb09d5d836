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
}  // namespace

namespace {
void RecordCell(const char* pp_Name, t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  Record(pp_Name, pp_Report ? pp_Report->s_Header.s_FsmHeader.v_OperationType : 0, pp_Cell ? pp_Cell->BcchFreq : 0);
}
}  // namespace

void l1a11_0NCellSeq(t_l1s_Msg* r, t_l1a_CtxCell* c) { RecordCell("l1a11_0NCellSeq", r, c); }
void l1a11_1EMSeq(t_l1s_Msg* r, t_l1a_CtxCell* c) { RecordCell("l1a11_1EMSeq", r, c); }
void l1a11_2HighBCCHSeq(t_l1s_Msg* r, t_l1a_CtxCell* c) { RecordCell("l1a11_2HighBCCHSeq", r, c); }
void l1a11_3ServSeq(t_l1s_Msg* r, t_l1a_CtxCell* c) { RecordCell("l1a11_3ServSeq", r, c); }
void l1a12_0PwrCampSeq(t_l1s_Msg* r, t_l1a_CtxCell* c) { RecordCell("l1a12_0PwrCampSeq", r, c); }
