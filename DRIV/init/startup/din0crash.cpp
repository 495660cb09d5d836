// Start-up state, crash records and message history in data flash, the
// polled UART0 of the start and of the dumps, the polled power-chip write.
#include "din0crash.h"

#include "din2ctl.h"
#include "din3gd.h"
#include "din5reg.h"
#include "look.h"
#include "dfd.h"
#include "hi2c.h"
#include "kid.h"
#include "rtke.h"

// Keeps the evidence of an abnormal run across a reset, and drives UART0 and the power chip by
// polling. A blocking report leaves its code in the scratch record; a later din0_SaveCrashRecord
// adds the time and the stacks named by s_din_ResetPointers, then appends the record to the flash
// block. ErrorbyMacro and IsSaveHistory tell that save what the report has already done. The flash
// driver counts in 16-bit units, so byte and word lengths are converted before each call.
DIN_NOINIT_RAM u8 v_din_InitStatus;
DIN_NOINIT_RAM u8 v_din_InitMode;
DIN_NOINIT_RAM u8 v_din_InitType;
DIN_NOINIT_RAM u16 v_din_EnvTypeMsg;
DIN_NOINIT_RAM bool v_din_TatStatus;
DIN_NOINIT_RAM u8 v_din_TraceOnUart0;
// Set to 1 by a blocking report along with its code in word 2. din0_SaveCrashRecord reads 0 as a
// run that ended without such a report, and clears the flag after use.
u8 ErrorbyMacro;
u8 IsSaveHistory;
DIN_NOINIT_RAM bool v_din_HandsetStarted;

u32 v_HistoryFintTaskIndex;
FintDebugInfo v_HistoryFintTask[DIN_FINT_HISTORY];

// Scratch area at the top of external RAM: never cleared by a start.
DIN_NOINIT_RAM u32 a_din_CrashScratch[DIN_CRASH_RECORD_WORDS];
DIN_NOINIT_RAM t_din_ResetPointers s_din_ResetPointers;

u32* din0_CrashRecordUnderConstruction() { return a_din_CrashScratch; }

namespace {

// Copies stack words of the previous run; the stacks are static arrays of
// this program, so the addresses stay readable.
__attribute__((no_sanitize("address"))) void CopyStackWords(u32* pp_To, u32 vp_From, u32 vp_Words) {
  // A zero or unaligned stack pointer cannot be followed; zeros keep the record at its full
  // length.
  if (vp_From == 0 || (vp_From & 3u)) {
    for (u32 i = 0; i < vp_Words; ++i) pp_To[i] = 0;
    return;
  }
  const volatile u32* p = rtk_U32ToPtr<const volatile u32>(vp_From);
  for (u32 i = 0; i < vp_Words; ++i) pp_To[i] = p[i];
}

void WriteWords(u32 vp_Address, const u32* pp_Words, u32 vp_Count) {
  u8 al_Chunk[256];
  for (u32 vl_Done = 0; vl_Done < vp_Count;) {
    // At most 64 words fit the chunk. A crash record of 162 words goes out as 64, 64 and 34, and
    // each count is doubled for the driver's 16-bit units.
    u32 vl_Now = vp_Count - vl_Done < 64 ? vp_Count - vl_Done : 64;
    for (u32 i = 0; i < vl_Now; ++i) rtk_PutBe32(al_Chunk + 4 * i, pp_Words[vl_Done + i]);
    dfd0_1WriteDataFlash(vp_Address + 4 * vl_Done, al_Chunk, 2 * vl_Now);
    vl_Done += vl_Now;
  }
}

// The flash driver copies words as big-endian byte pairs.
u32 ReadWord(u32 vp_Address) {
  u8 al_Bytes[4];
  dfs0_4CopyBlockFlashToRAM(vp_Address, al_Bytes, 2);
  return rtk_GetBe32(al_Bytes);
}

// vp_Bytes must be even, since a last odd byte is lost in the halving.
void CopyFlash(u32 vp_To, u32 vp_From, u32 vp_Bytes) {
  u8 al_Chunk[512];
  for (u32 vl_Off = 0; vl_Off < vp_Bytes; vl_Off += sizeof al_Chunk) {
    u32 vl_Now = vp_Bytes - vl_Off < sizeof al_Chunk ? vp_Bytes - vl_Off : sizeof al_Chunk;
    dfs0_4CopyBlockFlashToRAM(vp_From + vl_Off, al_Chunk, vl_Now / 2);
    dfd0_1WriteDataFlash(vp_To + vl_Off, al_Chunk, vl_Now / 2);
  }
}

constexpr u32 kBlockBytes = 32 * 1024;

// Indexes start at 1 and the first four bytes hold the count, so record 3 begins at 4 + 2 * 648 =
// 1300. Record 49 ends at byte 31756, still inside the 32 KB block.
u32 RecordAddress(u32 vp_Base, u32 vp_Index) { return vp_Base + 4 + DIN_CRASH_RECORD_BYTES * (vp_Index - 1); }

void PutUart0(u8 vp_Byte) { UART0_putc(vp_Byte); }

}  // namespace

u32 din0_InterruptStackTop() { return rtk_PtrToU32(Rtk07_InterruptStackLow()) + Rtk07_InterruptStackBytes(); }

// ---- Crash record ---------------------------------------------------------
void din0_SaveMessageHistory(bool vp_Erase) {
  // The mask gives the start of the 64 KB sector holding the history. A caller passing false must
  // have erased the area itself.
  if (vp_Erase) dfd0_4StartAndCheckEraseBlock(DIN_FLASH_HISTORY & ~0xFFFFu);
  u32 vl_Idx = v_HistoryMsgIdx;
  WriteWords(DIN_FLASH_HISTORY, &vl_Idx, 1);
  // The four arrays start 0x100 bytes apart, so DIN_HISTORY must not exceed 64 words or one would
  // run into the next.
  WriteWords(DIN_FLASH_HISTORY + 0x004, v_HistoryFrame, DIN_HISTORY);
  WriteWords(DIN_FLASH_HISTORY + 0x104, v_HistoryTxRx, DIN_HISTORY);
  WriteWords(DIN_FLASH_HISTORY + 0x204, v_HistoryTypeLen, DIN_HISTORY);
  WriteWords(DIN_FLASH_HISTORY + 0x304, v_HistoryMsgPtr, DIN_HISTORY);
  u32 vl_Fint = v_HistoryFintTaskIndex;
  WriteWords(DIN_FLASH_FINT_HISTORY, &vl_Fint, 1);
  u8 al_Chunk[8 * 64];
  for (u32 vl_Done = 0; vl_Done < DIN_FINT_HISTORY;) {
    u32 vl_Now = DIN_FINT_HISTORY - vl_Done < 64 ? DIN_FINT_HISTORY - vl_Done : 64;
    for (u32 i = 0; i < vl_Now; ++i) {
      u8* p = al_Chunk + 8 * i;
      // Each entry takes 8 bytes whatever the struct's padding: task, three zeros, big-endian
      // p_LR. With the 8 bytes in front, 2047 entries fill exactly 16 KB.
      p[0] = v_HistoryFintTask[vl_Done + i].v_TaskId;
      p[1] = p[2] = p[3] = 0;
      rtk_PutBe32(p + 4, v_HistoryFintTask[vl_Done + i].p_LR);
    }
    dfd0_1WriteDataFlash(DIN_FLASH_FINT_HISTORY + 8 + 8 * vl_Done, al_Chunk, 4 * vl_Now);
    vl_Done += vl_Now;
  }
}

void din0_SaveCrashRecord() {
  u32* pl_Rec = a_din_CrashScratch;
  u32 vl_SystemSp = s_din_ResetPointers.v_SystemSp;
  u32 vl_TaskSp = s_din_ResetPointers.v_TaskSp;
  // Backup copy of the block.
  dfd0_4StartAndCheckEraseBlock(DIN_FLASH_CRASH_BACKUP);
  // The old records must be in the backup before their block is erased below, because they are
  // copied back from there.
  CopyFlash(DIN_FLASH_CRASH_BACKUP, DIN_FLASH_CRASH_RECORDS, kBlockBytes);
  u32 vl_Count = ReadWord(DIN_FLASH_CRASH_BACKUP);
  // An erased block reads as 0xFFFFFFFF and counts as empty, as does an impossible count. Once 49
  // records are stored the count stays at 49, so records 1 to 48 are kept and the new one replaces
  // the last.
  if (vl_Count == 0xFFFFFFFFu || vl_Count > DIN_CRASH_MAX_RECORDS) vl_Count = 0;
  vl_Count = vl_Count + 1 > DIN_CRASH_MAX_RECORDS ? DIN_CRASH_MAX_RECORDS : vl_Count + 1;

  u32 vl_Top = din0_InterruptStackTop();
  u32 vl_Low = rtk_PtrToU32(Rtk07_InterruptStackLow());
  bool vl_InInterrupt = vl_SystemSp >= vl_Low && vl_SystemSp < vl_Top;
  u32 vl_Source;
  if (vl_InInterrupt) {
    // Words 75 to 146 are filled only in this case; bit 0 of word 0 tells a reader whether they
    // belong to this crash.
    CopyStackWords(pl_Rec + 75, vl_SystemSp, DIN_CRASH_STACK_WORDS);
    vl_Source = vl_TaskSp;
  } else {
    vl_Source = vl_TaskSp && vl_TaskSp < vl_SystemSp ? vl_TaskSp : vl_SystemSp;
  }
  // No blocking report ran, so word 2 gets the watchdog code, and outside an interrupt the system
  // stack is taken even if the task pointer is lower.
  if (ErrorbyMacro == 0) {
    vl_Source = vl_InInterrupt ? vl_TaskSp : vl_SystemSp;
    pl_Rec[2] = DIN_GD_WATCHDOG_CODE;
  }
  ErrorbyMacro = 0;
  CopyStackWords(pl_Rec + 3, vl_Source, DIN_CRASH_STACK_WORDS);
  CopyStackWords(pl_Rec + 147, s_din_ResetPointers.v_FiqSp, DIN_CRASH_FIQ_WORDS);
  pl_Rec[0] = static_cast<u32>(dbgMin) << 24 | (vl_InInterrupt ? 1u : 0u);
  pl_Rec[1] = static_cast<u32>(dbgYear) << 24 | static_cast<u32>(dbgMonth) << 16 |
              static_cast<u32>(dbgDay) << 8 | dbgHour;

  dfd0_4StartAndCheckEraseBlock(DIN_FLASH_CRASH_RECORDS);
  WriteWords(DIN_FLASH_CRASH_RECORDS, &vl_Count, 1);
  if (vl_Count > 1)
    CopyFlash(RecordAddress(DIN_FLASH_CRASH_RECORDS, 1), RecordAddress(DIN_FLASH_CRASH_BACKUP, 1),
              DIN_CRASH_RECORD_BYTES * (vl_Count - 1));
  // With three records stored, 1944 bytes are copied back and the new record goes to offset 1948.
  WriteWords(RecordAddress(DIN_FLASH_CRASH_RECORDS, vl_Count), pl_Rec, DIN_CRASH_RECORD_WORDS);
  if (IsSaveHistory == 0) din0_SaveMessageHistory(true);
}

bool din0_ReadCrashRecord(u32 vp_Index, u32* pp_Words, u32* pp_Count) {
  u32 vl_Count = ReadWord(DIN_FLASH_CRASH_RECORDS);
  if (vl_Count == 0xFFFFFFFFu) vl_Count = 0;
  *pp_Count = vl_Count;
  // The stored count has been handed out by now, so a caller can ask for index 0 just to learn it.
  if (vp_Index == 0 || vp_Index > vl_Count || vp_Index > DIN_CRASH_MAX_RECORDS) return false;
  u32 vl_Address = RecordAddress(DIN_FLASH_CRASH_RECORDS, vp_Index);
  for (u32 i = 0; i < DIN_CRASH_RECORD_WORDS; ++i) pp_Words[i] = ReadWord(vl_Address + 4 * i);
  return true;
}

void din0_InitUart0Polled() {
  // Divisor latch, divisor bytes 0xF9 0xFF, FIFO and line control.
  din5_Wr8(0xFFFF900B, 0x02);
  din5_Wr8(0xFFFF900E, 0xFF);
  din5_Wr8(0xFFFF900F, 0xF9);
  din5_Wr8(0xFFFF9003, 0x50);
}

// Waits without a time limit. The receive flag is cleared after the data register is read, which
// readies it for the next byte.
u8 din0_Uart0ReadPolling() {
  while (!(din5_Rd8(0xFFFF9003) & 0x01)) hostbus_BusyPoll();
  u8 vl_Byte = din5_Rd8(0xFFFF9013);
  din5_Wr8(0xFFFF9003, static_cast<u8>(din5_Rd8(0xFFFF9003) & ~0x01u));
  return vl_Byte;
}

// ---- Power chip by polling ---------------------------------------------------
bool din2_31SetPMUWithPollingI2C(u8 vp_Register, u8 vp_Value) {
  u8 al_Data[2] = {vp_Register, vp_Value};
  // Four tries come before the report. When the caller is itself a blocking report switching off,
  // the depth guard in din3_TreatReport keeps this one from starting a second stop.
  for (int vl_Try = 1; vl_Try <= 4; ++vl_Try)
    if (hi2c2_11WriteByPolling(0x12, 2, al_Data) == 1) return true;
  din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D021F01);
  hi2c2_11WriteByPolling(0x12, 2, al_Data);
  return true;
}

// ---- Frames on UART0 ------------------------------------------------------
void din2_14SendByteToPC_ChecksumManagement(u8 vp_Byte) {
  PutUart0(vp_Byte);
  // Subtracting each byte leaves the negated sum if the checksum began at 0, so frame and checksum
  // add up to 0 modulo 256.
  v_din_FrameChecksum = static_cast<u8>(v_din_FrameChecksum - vp_Byte);
}

void din2_12SendRamErrorToPc(u8 vp_A, u8 vp_B) {
  const u8 al_Head[] = {0xAA, 0x03, 0x00, 0x10, 0x00, 0x10, 0x00, 0x3B, 0x00, 0x3F,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x3D};
  for (u8 b : al_Head) PutUart0(b);
  PutUart0(vp_A);
  PutUart0(vp_B);
  PutUart0(0xFF);
  // 218 is the sum modulo 256 of the fixed bytes after 0xAA, including the 0xFF just sent. For
  // vp_A = 1 and vp_B = 2 the checksum is -(221), or 0x23. A change to the header needs a new
  // constant.
  PutUart0(static_cast<u8>(-(vp_A + vp_B + 218)));
}
