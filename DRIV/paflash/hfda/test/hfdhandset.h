// The parameter store's process on a running handset, as tests and
// benchmarks drive it: requests sent as the environment, and its idle state.
#pragma once

#include <cstring>

#include "hfd0int.h"
#include "rtkmsg.h"

inline void hfdtest_SendToFmm(t_OperationType op, const void* body, u16 length) {
  auto* msg = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + length + 4)));
  msg->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + length);
  std::memcpy(msg + 1, body, length);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ENV), rtk_MakeIdentity(0, PROCESS_FMM), op, msg);
}

// Idle with nothing left in its mailbox.
inline bool hfdtest_FmmIdle() {
  const st_OperationDescriptor* state = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_FMM, 0, &state);
  return state == s_FMM_Idle && RtkNumberMsgInMailBox(FMM_TASK, RTK_COUNT_NORMAL) == 0;
}
