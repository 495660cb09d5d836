// Placeholders of the services listed in l1aneed.h.
#include <algorithm>
#include <cstring>

#include "l1aneed.h"
#include "rtke.h"

t_l1a_NeedLog s_l1a_NeedLog;

void dpw0_1SetSleepTime(u16 vp_AskedSleepTime) {
  ++s_l1a_NeedLog.v_SleepCalls;
  s_l1a_NeedLog.v_LastSleep = vp_AskedSleepTime;
  // A request for zero sleep is answered at once by setting the asked time to 0xFFFF.
  if (vp_AskedSleepTime == 0) v_dpw_AskedSleepTime = 0xFFFF;
}

void tra1_2TraceApplOutput(u8, u8, u8 vp_Code, u8*, s16 vp_Size, void* pp_Data) {
  ++s_l1a_NeedLog.v_TraceCalls;
  s_l1a_NeedLog.v_LastTraceCode = vp_Code;
  s_l1a_NeedLog.v_LastTraceSize = vp_Size;
  // At most the size of the log buffer is kept, though the logged size stays the full one.
  if (pp_Data && vp_Size > 0)
    std::memcpy(s_l1a_NeedLog.a_LastTrace, pp_Data, std::min<size_t>(sizeof s_l1a_NeedLog.a_LastTrace, vp_Size));
}

void upv0_22FreeBuffer(void** pp_Pointer) {
  // The caller's pointer is cleared after release, so a repeated call returns here.
  if (!pp_Pointer || !*pp_Pointer) return;
  RtkReleaseMemory(*pp_Pointer);
  *pp_Pointer = nullptr;
}
