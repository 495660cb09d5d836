// Start-up: crash record of an abnormal previous run, power chip set-up,
// UART0 boot handshake, start routines, RAM initialisation, kernel start.
#pragma once

#include "rtkgener.h"

// Operation types of the start requests to the environment process.
enum : u16 {
  HARI_ENV_INIT_ON_REQ = 0x0A02,
  HARI_ENV_INIT_ERROR_REQ = 0x0A03,
  HARI_ENV_INIT_RESTART_REQ = 0x0A04,
  HARI_ENV_INIT_TAT_REQ = 0x0A05,
  HARI_ENV_INIT_SSITT_REQ = 0x0A06,
};

// Boot handshake: prompt and answers (the PC tools use the same values).
enum : u8 {
  DIN_BOOT_PROMPT = 0x49,
  DIN_ANSWER_TAT = 0xA0,
  DIN_ANSWER_SSITT = 0xA1,
  DIN_ANSWER_CCENTER = 0xA2,
  DIN_ANSWER_MTX = 0xA3,
  DIN_ANSWER_CUSTOMER = 0xB0,
  DIN_ANSWER_TAT_FLOW = 0xA4,
};
enum : u32 { DIN_HANDSHAKE_PROMPTS = 4, DIN_HANDSHAKE_WAIT = 50000 };

extern u8 v_din_InitStatus;
extern u8 v_din_InitMode;
extern u8 v_din_InitType;
extern u16 v_din_EnvTypeMsg;
extern u8 v_din_PowerOnCause;
extern bool v_din_RamTestFailed;
extern bool v_din_TatStatus;
extern u8 v_din_TraceOnUart0;
extern u8 ErrorbyMacro;
extern u8 IsSaveHistory;
extern u8 Flip_On_Off_Flag;
extern u8 v_din_BacklightOn;
extern u8 v_din_LcdlightOn;

// Protected start-mode flags: byte 0 from the most significant bit: 2
// unused, TatFlowControlActivated, CCENTER, MTX, TATCom, TAT, SSITT.
extern u8 s_din_InitStatus[4];
enum : u8 {
  DIN_FLAG_TAT_FLOW = 0x20,
  DIN_FLAG_CCENTER = 0x10,
  DIN_FLAG_MTX = 0x08,
  DIN_FLAG_TATCOM = 0x04,
  DIN_FLAG_TAT = 0x02,
  DIN_FLAG_SSITT = 0x01,
};
inline bool v_din_TATInProgress() { return (s_din_InitStatus[0] & DIN_FLAG_TAT) != 0; }
inline bool v_din_SSITTInProgress() { return (s_din_InitStatus[0] & DIN_FLAG_SSITT) != 0; }

// Message history of the previous run.
enum { DIN_HISTORY = 64, DIN_FINT_HISTORY = 2047 };
typedef struct st_FintDebugInfo {
  u8 v_TaskId;
  u32 p_LR;
} FintDebugInfo;
extern u8 v_HistoryMsgIdx;
extern u32 v_HistoryFrame[DIN_HISTORY];
extern u32 v_HistoryTxRx[DIN_HISTORY];
extern u32 v_HistoryTypeLen[DIN_HISTORY];
extern u32 v_HistoryMsgPtr[DIN_HISTORY];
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

// Entries.
void din0_00Startup(u32 vp_SystemSp, u32 vp_FiqSp);
void din0_0Main();
void din0_1NormalInit();
void din0_2TATInit();
void din0_3ErrorInit();
void din0_4RestartInit();
void din0_6SSITTInit();
void din0_7CCENTERInit();
void din0_8MTXInit();
void din0_9HardwareInit();
bool din0_10BacklightState();
u8 din0_11LcdlightState();
void din2_0InitRam(u8 vp_Mode);
void din2_1InitRtk(u8 vp_Mode);
bool din2_31SetPMUWithPollingI2C(u8 vp_Register, u8 vp_Value);
bool din2_35InitStatusReceivedByte();
void din2_32SwitchOff();
void din2_80BusyWait(u32 vp_N);
void din2_79CheckRamFlash();
void din2_81CallSavedOOLCCallback();
void din2_12SendRamErrorToPc(u8 vp_A, u8 vp_B);
void din2_14SendByteToPC_ChecksumManagement(u8 vp_Byte);
extern u8 v_din_FrameChecksum;
void din4_2InitSem();
u32 din4_PoolErrorMask();

// Pieces shared with General Defense.
void din0_SaveCrashRecord();
void din0_SaveMessageHistory(bool vp_Erase);
void din0_InitUart0Polled();
u8 din0_Uart0ReadPolling();
// Reads record i (1-based) of the crash-record block from flash; false when
// there is no such record. *pp_Count gets the stored count.
bool din0_ReadCrashRecord(u32 vp_Index, u32* pp_Words, u32* pp_Count);
void din3_RamDumpSession(u32 vp_Code);

// Semaphore table of the kernel start.
enum { DIN_NB_SEMAPHORES = 106 };
extern const u8 a_din_SemInitialValue[DIN_NB_SEMAPHORES];  // 0xFF: not created
