// Treatment of General Defense reports after their record: non-blocking
// trace and factory-test copy; blocking stop with crash dump, diagnostic
// areas in data flash, fatal cause to the master, switch-off.
#pragma once

#include "din3gd.h"

// The treatment the start-up installs in p_din3_Treatment.
void din3_TreatReport(u8 vp_Level, u32 vp_Code);

// Interactive RAM dump to a PC after a blocking report.
void din3_RamDumpSession(u32 vp_Code);

// Factory-test read-out of a diagnostic area (5, 6, 7 or 10).
void din3_3SendBlockingBufferToPc(u8 vp_Index);
void din3_2StopActivity();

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

// Set by the start-up entry (a handset runs, not a module on its own).
extern bool v_din_HandsetStarted;
// Set by the idle task once the kernel runs.
extern bool v_din_KernelRunning;
// True while a blocking report is in progress (a nested one is only logged).
bool din3_BlockingInProgress();
