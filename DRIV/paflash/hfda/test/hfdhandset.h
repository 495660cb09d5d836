// The parameter store's process on a running handset, as tests and
// benchmarks drive it: its idle state and the end of the start that
// loads it.
#pragma once

#include "hen.h"
#include "hfd0int.h"
#include "rtkmsg.h"

// Idle with nothing left in its mailbox.
inline bool hfdtest_FmmIdle() {
  const st_OperationDescriptor* state = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_FMM, 0, &state);
  return state == s_FMM_Idle && RtkNumberMsgInMailBox(FMM_TASK, RTK_COUNT_NORMAL) == 0;
}

// The environment's start has had every section loaded, once, and gone on;
// FMM is idle.
inline bool hfdtest_StoreStarted() {
  const st_OperationDescriptor* state = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ENV, 0, &state);
  return state != s_env_Init && hfdtest_FmmIdle();
}
