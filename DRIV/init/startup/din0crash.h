// Start-up state, crash records of abnormal runs and the message history
// in data flash, the polled UART0 and the polled power-chip write.
#pragma once

#include "din0state.h"
#include "din3gd.h"

extern u8 v_din_InitStatus;
extern u8 v_din_InitMode;
extern u8 v_din_InitType;
extern u16 v_din_EnvTypeMsg;
extern bool v_din_TatStatus;
extern u8 v_din_TraceOnUart0;
extern u8 ErrorbyMacro;
extern u8 IsSaveHistory;

// Message history of the previous run.
enum { DIN_FINT_HISTORY = 2047 };
typedef struct st_FintDebugInfo {
  u8 v_TaskId;
  u32 p_LR;
} FintDebugInfo;
extern u32 v_HistoryFintTaskIndex;
extern FintDebugInfo v_HistoryFintTask[DIN_FINT_HISTORY];

// Crash record (648 bytes, big-endian words).
enum : u32 {
  DIN_CRASH_RECORD_BYTES = 648,
  DIN_CRASH_RECORD_WORDS = 162,
  DIN_CRASH_MAX_RECORDS = 49,
  DIN_CRASH_STACK_WORDS = 72,
  DIN_CRASH_FIQ_WORDS = 15,
};
// The record under construction in the scratch area (word 2: the code).
u32* din0_CrashRecordUnderConstruction();
// Stack pointers as found at reset (the scratch area's last three words).
struct t_din_ResetPointers {
  u32 v_TaskSp;    // current task's saved stack pointer
  u32 v_FiqSp;     // FIQ-mode stack pointer
  u32 v_SystemSp;  // system-mode stack pointer
};
extern t_din_ResetPointers s_din_ResetPointers;
// Stack top of interrupt processing: a system SP below it means the reset
// struck while an interrupt was served.
u32 din0_InterruptStackTop();

bool din2_31SetPMUWithPollingI2C(u8 vp_Register, u8 vp_Value);
void din2_12SendRamErrorToPc(u8 vp_A, u8 vp_B);
void din2_14SendByteToPC_ChecksumManagement(u8 vp_Byte);

// Pieces shared with General Defense.
void din0_SaveCrashRecord();
void din0_SaveMessageHistory(bool vp_Erase);
void din0_InitUart0Polled();
u8 din0_Uart0ReadPolling();
// Reads record i (1-based) of the crash-record block from flash; false when
// there is no such record. *pp_Count gets the stored count.
bool din0_ReadCrashRecord(u32 vp_Index, u32* pp_Words, u32* pp_Count);
