// MAT's part of the test-SIM check: the access state and the manual
// autotest run.
#include <cstring>

#include "rtke.h"
#include "tatman.h"
#include "tattop.h"

// Tells whether MAT is in mode 1, and starts the manual autotest with two messages to TAT.
u8 v_tatman_MATMode;

namespace {
constexpr t_ProcessIdentity kMat = rtk_MakeIdentity(0, PROCESS_MAT);
constexpr t_ProcessIdentity kTat = rtk_MakeIdentity(0, PROCESS_TAT);

void Send(t_MsgHeader* pp_Msg, t_OperationType vp_Op, t_ProcessIdentity vp_From) {
  if (pp_Msg == nullptr) return;
  if (Rtk05_2SendMsgToProcess(vp_From, kTat, vp_Op, pp_Msg) != RTK_OK) RtkReleaseMemory(pp_Msg);
}
}  // namespace

bool userMATeep_01ReadAccessState() { return v_tatman_MATMode == 1; }

void tat70_22StartManuelAutotest() {
  t_MsgHeader* m = tattop_NewMsg(12);
  if (m != nullptr) {
    tattop_Put16(m, 8, 0x3C11);
    tattop_Bytes(m)[10] = 1;
  }
  // TAT is given as its own sender here, unlike the second message, which comes from MAT.
  Send(m, TAT_INIT_REQ, kTat);
  t_MsgHeader* w = tattop_NewMsg(16);
  if (w != nullptr) {
    tattop_Put16(w, 8, 0x0101);
    std::memcpy(tattop_Bytes(w) + 12, "Wexa", 4);
  }
  Send(w, 0x3C1C, kMat);
  // Runs after both sends, even if a message could not be allocated.
  tat70_21InitManualTATMode();
}

