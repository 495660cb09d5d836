// What a module's screen-flow test does to the framework's interpreter: a
// key from the editor process, the report's timer, the report shown, where
// the running script waits. The fixture dispatches what KeyInfo builds:
//
//   Dispatch(lkflow::KeyInfo(LK_K_LSOFT));
//   lkflow::ReportTimesOut();
//   EXPECT_EQ(lkflow::Shown(), "Saved");
//   EXPECT_TRUE(lkflow::WaitsIn(mcc_sms_main_menu));
#pragma once

#include <cstring>
#include <string>

#include "look.h"
#include "lk8report.h"
#include "rtke.h"

namespace lkflow {

// APPI_EDP_KEY_INFO_IND from the editor process, in a pool block.
inline t_MsgHeader* KeyInfo(u8 vp_Key, u8 vp_Digit = 0) {
  auto* m = static_cast<t_EdpKeyInfoInd*>(RtkGetMemory(sizeof(t_EdpKeyInfoInd)));
  std::memset(m, 0, sizeof *m);
  m->s_Header.v_Length = LK_KEY_INFO_LENGTH;
  m->s_Header.v_OperationType = APPI_EDP_KEY_INFO_IND;
  m->s_Header.s_Transmitter = rtk_MakeIdentity(0, PROCESS_EDP);
  m->s_Header.s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
  m->v_KeyInfo = vp_Key;
  m->v_DigitValue = vp_Digit;
  return &m->s_Header;
}

// The report on screen ends with its timer.
inline void ReportTimesOut() {
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  o.u_ReceivedObj.v_TimerID = lk_TimerId(TIMER_DISPLAY);
  lk1_0dispatch(&o);
}

inline std::string Shown() { return ReportStr == nullptr ? "" : ReportStr; }

// The running script waits inside pp_Script (before its end).
inline bool WaitsIn(const t_mcc* pp_Script) {
  if (gs_look.s_me.v_State == MCC_ZERO_S) return false;
  for (int i = 0; i < 64; ++i) {
    if (gs_look.s_me.p_mcc == pp_Script + i) return true;
    const u8 op = pp_Script[i].v_ctrl_code;
    if (op == MCC_TRANSF || op == MCC_EXIT || op == MCC_RETURN) return false;
  }
  return false;
}

}  // namespace lkflow
