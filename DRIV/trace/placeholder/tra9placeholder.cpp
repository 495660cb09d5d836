// Trace until it is built: nothing is traced and no buffer is given.
#include "trace.h"

#include "dsp.h"

// Provides the trace entry points with no ring behind them: recording, flushing and the hooks do
// nothing, while kidTra07_GetTime still works out the time from the dsp counters.
u8 kidTraceEnable;
u8 v_E2pInitialised;

void kidTra00_Init() {}
u16 kidTra01_GetMsgSeq() { return 0; }
// Null is also what the ring gives when it is full.
void* kidTra01_AllocateBuffer(u16) { return nullptr; }
bool kidTra01_FillBuffer(void*, const u8*, s32) { return false; }
void kidTra01_ExecuteBuffer(void*) {}
void kidTra07_EmergencyFlush() {}
u32 kidTra07_GetTime() {
  if (!p_dsp_CtxTimeTraceAppliPtr) return 0;
  return 51u * p_dsp_CtxTimeTraceAppliPtr->Div51 + static_cast<u32>(p_dsp_CtxTimeTraceAppliPtr->Mod51);
}

void tra0_7TraceSysP1(st_RtkObject*) {}
void tra0_6TraceSysP2(st_MsgHeader*) {}
void tra1_2TraceApplOutput(u8, u8, u8, u8*, s16, void*) {}
void tra1_3trace(u8, const char*, ...) {}
