// Trace: the transport of trace frames to the UART, the kernel's trace
// hooks, the application record and the trace flags.
#pragma once

#include "rtkgener.h"

struct st_RtkObject;
struct st_MsgHeader;

// Transport.
void kidTra00_Init();
u16 kidTra01_GetMsgSeq();
void* kidTra01_AllocateBuffer(u16 vp_Length);
bool kidTra01_FillBuffer(void* pp_Element, const u8* pp_Data, s32 vp_Length);
void kidTra01_ExecuteBuffer(void* pp_Element);
void kidTra07_EmergencyFlush();
u32 kidTra07_GetTime();  // frame number of layer 1's time record
extern u8 kidTraceEnable;     // trace output enabled, from the parameter store
extern u8 v_E2pInitialised;   // the parameters have been loaded

// Trace process: the kernel's dispatch hooks and the application record.
void tra0_7TraceSysP1(st_RtkObject* pp_Object);
void tra0_6TraceSysP2(st_MsgHeader* pp_Message);
// An application trace record of a process: a code and vp_Size bytes; code
// 255 with a text traces the text up to its first 0x04 or zero byte.
void tra1_2TraceApplOutput(u8 vp_Process, u8 vp_Instance, u8 vp_Code, u8* pp_String, s16 vp_Size, void* pp_Data);
void tra1_3trace(u8 vp_Process, const char* pp_Format, ...) __attribute__((format(printf, 2, 3)));
