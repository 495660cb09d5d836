// What the instruction families share: the message being handled, its
// kind, the script step and keeping a message for later.
#pragma once

#include "lk9int.h"

namespace lkinstr {

inline const t_mes& M() { return s_mes; }
inline bool IsOp(u16 vp_Op) { return !M().v_IsTimer && M().v_OperationType == vp_Op; }
inline bool IsTimer(u8 vp_Timer) { return M().v_IsTimer && M().v_TimerID == lk_TimerId(vp_Timer); }
inline bool IsKey() { return IsOp(APPI_EDP_KEY_INFO_IND); }
inline bool IsInd() { return !M().v_IsTimer && lk2_34GetMsgType(&M()) == LK_MSG_IND; }
inline bool InCall() { return (gs_look.v_flag & FL_INCALL) != 0; }
inline bool InStk() { return (gs_look.v_flag & LK_FLAG_STK_SESSION) != 0; }
inline void Stop(u8 vp_Timer) { RtkStopTimer(lk_TimerId(vp_Timer)); }
// The next instruction; 0: the script goes on.
inline u16 Next(t_me* pp_Me) {
  ++pp_Me->p_mcc;
  return 0;
}
// Keeps the message for the next script; 1: handled.
inline u16 Keep() {
  lk5_0StoreMsg(&s_mes);
  return 1;
}

}  // namespace lkinstr
