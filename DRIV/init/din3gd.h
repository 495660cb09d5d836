// General Defense: the one error report of the system.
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

// Factory-test read-out of a diagnostic area (5, 6, 7 or 10).
void din3_3SendBlockingBufferToPc(u8 vp_Index);
void din3_2StopActivity();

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

// Clears protected RAM (both the plain and the secret fields).
void din3_ClearProtectedRam();
// Secret ranges in RAM; a dump replaces their bytes by DIN_SECRET_FILL.
enum : u8 { DIN_SECRET_FILL = 0xFF };
bool din3_IsSecret(const void* pp_Address);

// ---- Dump frames ---------------------------------------------------------
enum : u16 {
  TRA_START_ERROR_FRAME = 0x3B70,
  TRA_APPL_SEND_TO_PC = 0x3B58,
  TRA_PROG_CNT_SEND_TO_PC = 0x3BF0,
  TRA_LNK_CNT_SEND_TO_PC = 0x3BF8,
  TRA_ERR_SEND_TO_PC = 0x3B60,
  TRA_START_BLOCKING_BUFFER_FRAME = 0x3B83,
  DIN_SEPARATOR_END = 0x0077,
  DIN_SEPARATOR_LAST = 0x0075,
};

typedef struct st_tra_TraceError {
  u32 v_FrameNumber;
  u8 v_Flag;
  u8 v_FillByte;
  u8 v_Type;
  u8 v_Reserved;
  u32 v_ErrorCode;
} t_tra_TraceError;

// Encodes one serial-link frame (0xAA, type, length, message, checksum)
// around a trace message {length, 0x003B, sequence, operation, body}.
// Returns the frame's size, 0 when pp_Out (vp_OutSize bytes) is too small.
u32 din3_BuildFrame(u8 vp_Type, u16 vp_Receiver, u16 vp_Operation, const u8* pp_Body,
                    u16 vp_BodyLength, u8* pp_Out, u32 vp_OutSize);
// The 12-byte big-endian body of an error record.
void din3_EncodeTraceError(const t_tra_TraceError* pp_Error, u8* pp_Out);

void sendSeperator(u16 vp_Operation);
void sendError(const t_CodeAll* pp_Record);
void sendProgCounter(u32 vp_Value, u16 vp_Operation);
void sendIllegalException();
void trcNonBlckErr(u32 vp_Code);
void TATNonBlckErr(u32 vp_Code);
void TATSndBlckErr(const t_CodeAll* pp_Record);

// Compressed RAM-dump block: words least significant byte first; a word of
// 0x00000000 or 0xFFFFFFFF is followed by a count byte n - 1 for a run of n
// (1..255) equal words. Returns the bytes written to pp_Out (at most
// 5 x vp_Words).
u32 din3_CompressBlock(const u32* pp_Words, u32 vp_Words, u8* pp_Out);

// RAM-dump screen: the code in 8 hexadecimal digits of the built-in font.
extern const u8 dinFont[16][16];
enum : u16 { DIN_DUMP_WHITE = 0xFFFF, DIN_DUMP_YELLOW = 0xFFE0, DIN_DUMP_GREEN = 0x07E0, DIN_DUMP_RED = 0xF800 };
enum : u8 { DIN_DUMP_KEY = 7, DIN_DUMP_X = 32, DIN_DUMP_Y = 56 };
void din3_DrawCode(u32 vp_Code, u16 vp_Colour);
void din3_FillScreen(u16 vp_Colour);

// ---- Reports seen since the process started (tests, harness) ------------
enum { DIN_GD_LOG_SIZE = 64 };
struct t_din_GdReport {
  u8 v_Level;
  u32 v_Code;
};
u32 din3_GdReportCount();
t_din_GdReport din3_GdReport(u32 vp_Index);  // 0 = oldest kept
void din3_GdClearReports();
// Set by the start-up entry (a handset runs, not a module on its own).
extern bool v_din_HandsetStarted;
// Set by the idle task once the kernel runs.
extern bool v_din_KernelRunning;
// True while a blocking report is in progress (a nested one is only logged).
bool din3_BlockingInProgress();
