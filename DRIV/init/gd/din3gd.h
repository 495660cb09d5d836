// General Defense: the one error report of the system. This core records
// each report; its treatment (trace, factory test, the stop after a blocking
// report) is installed by the start-up.
//   level 1 = blocking, any other level (2) = non-blocking.
//   code    = module << 24 | source file << 16 | function << 8 | serial.
#pragma once

#include "rtkgener.h"

enum : u8 { DIN_GD_BLOCKING = 1, DIN_GD_NON_BLOCKING = 2 };

void din3_0GeneralDefense(u8 vp_Level, u32 vp_Code);

// Kernel error hook: level 1 when vp_ErrorType is 1, else level 2; code
// 0x22 << 24 | status bits 8..15 << 16 | bits 24..31 << 8 | bits 0..7.
void din4_1RtkException(u8 vp_ErrorType, u32 vp_RtkErrorStatus);
constexpr u32 din4_RtkCode(u32 vp_Status) {
  return 0x22000000u | (vp_Status >> 8 & 0xFFu) << 16 | (vp_Status >> 24 & 0xFFu) << 8 |
         (vp_Status & 0xFFu);
}

// Fixed codes.
enum : u32 {
  DIN_GD_WATCHDOG_CODE = 0xFFFFFFFFu,
  DIN_GD_RACH_CODE = 0xDEADDEADu,
  DIN_GD_RAMDUMP_CODE = 0xF0CEDEADu,
};

// ---- Protected RAM ------------------------------------------------------
// RAM that a restart keeps; cleared only by a normal power-on or a
// factory-test start. Owners place their own fields in it with
// DIN_PROTECTED_RAM; fields that hold a secret (PIN, password, key) use
// DIN_PROTECTED_SECRET, so that no dump ever carries them.
#define DIN_PROTECTED_RAM __attribute__((section("fw_protected"), used))
#define DIN_PROTECTED_SECRET __attribute__((section("fw_secret"), used))
// RAM that no start clears (the scratch area at the top of external RAM).
#define DIN_NOINIT_RAM __attribute__((section("fw_noinit"), used))

typedef struct st_CodeAll {
  u8 v_Type;
  u8 v_Reserved;
  u32 u_ErrorCode;
} t_CodeAll;

typedef struct st_BufferAlreadySavedFlags {
  u8 a_Flags[4];  // first byte: bit 3 DSP, bit 6 layer-1 control, bit 7 hardware layer
} t_BufferAlreadySavedFlags;

enum { DIN_ERROR_RING = 10 };
extern u8 v_din_RamDumpOn;
extern u8 ErrorInfoBufIndex;
extern bool ErrorInfoBuffer_full;
extern u16 v_dbg_Regs_GPIO;
extern u16 v_din_Rtk_MemoryLengthRequired;
extern u16 usMsgSeq;
extern u32 v_master_BD;
extern u32 v_din_ErrorCode;
extern t_BufferAlreadySavedFlags v_din_BlockingTraceAlreadySaved;
extern u32 v_din_RtkPoolErrorInfo;
extern u32 v_din_FctProgCtrInfo;
extern u32 v_din_LnkProgCtrInfo;
extern u32 din3ErrorCode;
extern u32 ErrorInfoBuf[DIN_ERROR_RING];
extern u32 v_din_IllegalExceptionInfo;
extern u32 v_hee_end_ptr;
extern u8 v_din_NbGeneralDefense;

// Message history (written by the trace hooks, saved by a blocking report)
// and the running checksum of a crash-dump frame.
enum { DIN_HISTORY = 64 };
extern u8 v_HistoryMsgIdx;
extern u32 v_HistoryFrame[DIN_HISTORY];
extern u32 v_HistoryTxRx[DIN_HISTORY];
extern u32 v_HistoryTypeLen[DIN_HISTORY];
extern u32 v_HistoryMsgPtr[DIN_HISTORY];
extern u8 v_din_FrameChecksum;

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

// Clears protected RAM (both the plain and the secret fields).
void din3_ClearProtectedRam();
// Where the protected RAM starts in the link (null where it holds nothing).
const void* din3_ProtectedRamStart();
// Secret ranges in RAM; a dump replaces their bytes by DIN_SECRET_FILL.
enum : u8 { DIN_SECRET_FILL = 0xFF };
bool din3_IsSecret(const void* pp_Address);

// ---- Reports seen since the process started (tests, harness) ------------
enum { DIN_GD_LOG_SIZE = 64 };
struct t_din_GdReport {
  u8 v_Level;
  u32 v_Code;
};
u32 din3_GdReportCount();
t_din_GdReport din3_GdReport(u32 vp_Index);  // 0 = oldest kept
void din3_GdClearReports();

// ---- Treatment -----------------------------------------------------------
// What follows the record of a report: installed by the start-up, so a
// module run on its own (module tests) only records its reports.
typedef void (*t_din3_Treatment)(u8 vp_Level, u32 vp_Code);
extern t_din3_Treatment p_din3_Treatment;
