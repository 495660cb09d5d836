// Services of modules not built yet that the layer-1 task calls, with
// placeholders in l1a9need.cpp that record their calls for tests.
#pragma once

#include "rtkgener.h"

struct st_MsgHeader;

// Power saving.
void dpw0_1SetSleepTime(u16 vp_AskedSleepTime);
extern u16 v_dpw_AskedSleepTime;
extern u32 v_dpw_FrameInterruptInSleep;

// Trace.
void tra1_2TraceApplOutput(u8 vp_Process, u8 vp_Instance, u8 vp_Code, u8* pp_String, s16 vp_Size, void* pp_Data);
void tra0_6TraceSysP2(st_MsgHeader* pp_Message);

// Supervisor utilities.
void upv0_22FreeBuffer(void** pp_Pointer);

// Baseband audio interface.
void BAI3_2ResetAFC();

// What the placeholders recorded.
struct t_l1a_NeedLog {
  u32 v_SleepCalls;
  u16 v_LastSleep;
  u32 v_TraceCalls;
  u8 v_LastTraceCode;
  s16 v_LastTraceSize;
  u8 a_LastTrace[32];
};
extern t_l1a_NeedLog s_l1a_NeedLog;
