// Start-up sequence and boot handshake.
#include "din0start.h"

#include <clocale>

#include "din1int.h"
#include "din3gd.h"
#include "din5reg.h"
#include "din6cpu.h"
#include "din8absent.h"
#include "dfd.h"
#include "kid.h"
#include "rtk10start.h"
#include "rtke.h"

// Takes the handset from reset to the running kernel. din0_00Startup looks at the reset register
// first: after a watchdog reset it stores the stacks and message history of the previous run in
// flash, and only then do hardware set-up and din0_0Main follow. din0_0Main asks the PC over UART0
// for a start mode, and the answer byte selects a start routine that tests and initialises RAM,
// sets the request for the environment process and enables interrupts. The error and restart
// routines skip the handshake and start the kernel themselves. Crash data has to be saved before
// din2_0InitRam runs.
DIN_NOINIT_RAM u8 v_din_InitStatus;
DIN_NOINIT_RAM u8 v_din_InitMode;
DIN_NOINIT_RAM u8 v_din_InitType;
DIN_NOINIT_RAM u16 v_din_EnvTypeMsg;
DIN_NOINIT_RAM u8 v_din_PowerOnCause;
DIN_NOINIT_RAM bool v_din_RamTestFailed;
DIN_NOINIT_RAM bool v_din_TatStatus;
DIN_NOINIT_RAM u8 v_din_TraceOnUart0;
u8 ErrorbyMacro;
u8 IsSaveHistory;
DIN_NOINIT_RAM u8 Flip_On_Off_Flag;
DIN_NOINIT_RAM bool v_din_HandsetStarted;
u8 v_din_BacklightOn;
u8 v_din_LcdlightOn;
u8 v_din_FrameChecksum;
DIN_PROTECTED_RAM u8 s_din_InitStatus[4];

u8 v_HistoryMsgIdx;
u32 v_HistoryFrame[DIN_HISTORY];
u32 v_HistoryTxRx[DIN_HISTORY];
u32 v_HistoryTypeLen[DIN_HISTORY];
u32 v_HistoryMsgPtr[DIN_HISTORY];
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
  // A zero or unaligned stack pointer gives zero words instead of a read at a bad address, so the
  // record keeps its fixed layout.
  if (vp_From == 0 || (vp_From & 3u)) {
    for (u32 i = 0; i < vp_Words; ++i) pp_To[i] = 0;
    return;
  }
  const volatile u32* p = rtk_U32ToPtr<const volatile u32>(vp_From);
  for (u32 i = 0; i < vp_Words; ++i) pp_To[i] = p[i];
}

// Converts to big-endian in chunks of 64 words. The flash driver counts 16-bit units, hence 2 *
// vl_Now: a record of 162 words goes out as 64, 64 and 34 words, the last as 68 units.
void WriteWords(u32 vp_Address, const u32* pp_Words, u32 vp_Count) {
  u8 al_Chunk[256];
  for (u32 vl_Done = 0; vl_Done < vp_Count;) {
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

// vp_Bytes must be even, because the driver counts 16-bit units and an odd last byte would be
// dropped by the division.
void CopyFlash(u32 vp_To, u32 vp_From, u32 vp_Bytes) {
  u8 al_Chunk[512];
  for (u32 vl_Off = 0; vl_Off < vp_Bytes; vl_Off += sizeof al_Chunk) {
    u32 vl_Now = vp_Bytes - vl_Off < sizeof al_Chunk ? vp_Bytes - vl_Off : sizeof al_Chunk;
    dfs0_4CopyBlockFlashToRAM(vp_From + vl_Off, al_Chunk, vl_Now / 2);
    dfd0_1WriteDataFlash(vp_To + vl_Off, al_Chunk, vl_Now / 2);
  }
}

constexpr u32 kBlockBytes = 32 * 1024;

// Indexes are 1-based and a 4-byte count precedes the records: record 1 lies at base + 4, record 2
// at base + 652. Record 49 ends at base + 31756, inside the 32 KB block.
u32 RecordAddress(u32 vp_Base, u32 vp_Index) { return vp_Base + 4 + DIN_CRASH_RECORD_BYTES * (vp_Index - 1); }

void PutUart0(u8 vp_Byte) { UART0_putc(vp_Byte); }

void LoopTurns(u32 vp_Turns) {
  // Turns of a start-up wait loop (a hundred cost one poll); time passes so
  // the PC can answer.
  for (u32 i = 0; i < vp_Turns; i += 100) hostbus_BusyPoll();
}

void SetProtectedFlag(u8 vp_Flag, bool vp_On) {
  if (vp_On)
    s_din_InitStatus[0] = static_cast<u8>(s_din_InitStatus[0] | vp_Flag);
  else
    s_din_InitStatus[0] = static_cast<u8>(s_din_InitStatus[0] & ~vp_Flag);
}

// The test runs in both cases; vp_Checked only decides whether its result is kept or
// v_din_RamTestFailed is forced to false.
void RunRamTest(bool vp_Checked) {
  tatd1_00RamTest();
  bool vl_Failed = tatd1_03RamTestChecking();
  v_din_RamTestFailed = vp_Checked ? vl_Failed : false;
}

bool WatchdogReset() { return (din5_Rd16(DIN_REG_RESET) & 0x40) != 0; }

// With bit 0 of register 4 and bit 4 of register 0 both clear, cause 1 is recorded and the chip is
// not written. Otherwise two zero bytes go out from register 2 if bit 4 or 5 of register 0 is set,
// and register 3 is set to 1.
void PowerOnCauseCheck() {
  u8 vl_Reg0 = 0, vl_Reg4 = 0;
  hi2c2_12ReadByPolling(0x12, 0, &vl_Reg0);
  hi2c2_12ReadByPolling(0x12, 4, &vl_Reg4);
  if (!(vl_Reg4 & 0x01) && !(vl_Reg0 & 0x10)) {
    v_din_PowerOnCause = 1;
    v_MMI_InitCause = 1;
    return;
  }
  if (vl_Reg0 & 0x30) {
    u8 al_Data[2] = {0, 0};
    hi2c2_11WriteByPolling(0x12, 2, al_Data);
  }
  din2_31SetPMUWithPollingI2C(3, 0x01);
}

}  // namespace

u32 din0_InterruptStackTop() { return rtk_PtrToU32(Rtk07_InterruptStackLow()) + Rtk07_InterruptStackBytes(); }

// ---- Crash record ---------------------------------------------------------
void din0_SaveMessageHistory(bool vp_Erase) {
  // The erase address is rounded down to a 64 KB boundary. With vp_Erase false the caller must
  // have erased the area already.
  if (vp_Erase) dfd0_4StartAndCheckEraseBlock(DIN_FLASH_HISTORY & ~0xFFFFu);
  u32 vl_Idx = v_HistoryMsgIdx;
  WriteWords(DIN_FLASH_HISTORY, &vl_Idx, 1);
  // Each array takes 64 words, 0x100 bytes, so the four follow the index word without gaps and end
  // at offset 0x404.
  WriteWords(DIN_FLASH_HISTORY + 0x004, v_HistoryFrame, DIN_HISTORY);
  WriteWords(DIN_FLASH_HISTORY + 0x104, v_HistoryTxRx, DIN_HISTORY);
  WriteWords(DIN_FLASH_HISTORY + 0x204, v_HistoryTypeLen, DIN_HISTORY);
  WriteWords(DIN_FLASH_HISTORY + 0x304, v_HistoryMsgPtr, DIN_HISTORY);
  u32 vl_Fint = v_HistoryFintTaskIndex;
  WriteWords(DIN_FLASH_FINT_HISTORY, &vl_Fint, 1);
  // Entries are packed by hand into 8 bytes (task id, three zeros, big-endian LR), so the flash
  // layout does not depend on struct padding. The 2047 entries plus the 8 bytes in front of them
  // fill exactly 16 KB.
  u8 al_Chunk[8 * 64];
  for (u32 vl_Done = 0; vl_Done < DIN_FINT_HISTORY;) {
    u32 vl_Now = DIN_FINT_HISTORY - vl_Done < 64 ? DIN_FINT_HISTORY - vl_Done : 64;
    for (u32 i = 0; i < vl_Now; ++i) {
      u8* p = al_Chunk + 8 * i;
      p[0] = v_HistoryFintTask[vl_Done + i].v_TaskId;
      p[1] = p[2] = p[3] = 0;
      rtk_PutBe32(p + 4, v_HistoryFintTask[vl_Done + i].p_LR);
    }
    dfd0_1WriteDataFlash(DIN_FLASH_FINT_HISTORY + 8 + 8 * vl_Done, al_Chunk, 4 * vl_Now);
    vl_Done += vl_Now;
  }
}

// Appends one record to the flash block. An erase wipes the older records too, so they go through
// the backup block and are copied back. Needs s_din_ResetPointers filled in beforehand.
void din0_SaveCrashRecord() {
  u32* pl_Rec = a_din_CrashScratch;
  u32 vl_SystemSp = s_din_ResetPointers.v_SystemSp;
  u32 vl_TaskSp = s_din_ResetPointers.v_TaskSp;
  // Backup copy of the block.
  dfd0_4StartAndCheckEraseBlock(DIN_FLASH_CRASH_BACKUP);
  CopyFlash(DIN_FLASH_CRASH_BACKUP, DIN_FLASH_CRASH_RECORDS, kBlockBytes);
  u32 vl_Count = ReadWord(DIN_FLASH_CRASH_BACKUP);
  // 0xFFFFFFFF is what erased flash reads as; that and an impossible count both mean an empty
  // block.
  if (vl_Count == 0xFFFFFFFFu || vl_Count > DIN_CRASH_MAX_RECORDS) vl_Count = 0;
  // The count stops at 49: 3 becomes 4, but 49 stays 49, so in a full block records 1 to 48 are
  // kept and slot 49 takes the newest.
  vl_Count = vl_Count + 1 > DIN_CRASH_MAX_RECORDS ? DIN_CRASH_MAX_RECORDS : vl_Count + 1;

  u32 vl_Top = din0_InterruptStackTop();
  u32 vl_Low = rtk_PtrToU32(Rtk07_InterruptStackLow());
  // A system SP inside the interrupt stack means an interrupt was being served. Two stacks are
  // then of interest: the interrupt stack goes to words 75 to 146 and the task's own stack to
  // words 3 to 74.
  bool vl_InInterrupt = vl_SystemSp >= vl_Low && vl_SystemSp < vl_Top;
  u32 vl_Source;
  if (vl_InInterrupt) {
    CopyStackWords(pl_Rec + 75, vl_SystemSp, DIN_CRASH_STACK_WORDS);
    vl_Source = vl_TaskSp;
  } else {
    // Outside an interrupt the lower pointer is taken, and a task pointer of 0 counts as absent:
    // task 0x1000 and system 0x1200 give 0x1000.
    vl_Source = vl_TaskSp && vl_TaskSp < vl_SystemSp ? vl_TaskSp : vl_SystemSp;
  }
  // With ErrorbyMacro at 0 the watchdog code is put in word 2 and the choice of stack above is
  // replaced by one that depends on vl_InInterrupt alone. Otherwise word 2 keeps the code already
  // in the scratch area.
  if (ErrorbyMacro == 0) {
    vl_Source = vl_InInterrupt ? vl_TaskSp : vl_SystemSp;
    pl_Rec[2] = DIN_GD_WATCHDOG_CODE;
  }
  ErrorbyMacro = 0;
  CopyStackWords(pl_Rec + 3, vl_Source, DIN_CRASH_STACK_WORDS);
  CopyStackWords(pl_Rec + 147, s_din_ResetPointers.v_FiqSp, DIN_CRASH_FIQ_WORDS);
  // Bit 0 tells a reader of the record whether words 75 to 146 were filled for this reset.
  pl_Rec[0] = static_cast<u32>(dbgMin) << 24 | (vl_InInterrupt ? 1u : 0u);
  // One byte per field: year 5, month 3, day 17, hour 14 gives 0x0503110E. The minute is in the
  // top byte of word 0.
  pl_Rec[1] = static_cast<u32>(dbgYear) << 24 | static_cast<u32>(dbgMonth) << 16 |
              static_cast<u32>(dbgDay) << 8 | dbgHour;

  dfd0_4StartAndCheckEraseBlock(DIN_FLASH_CRASH_RECORDS);
  WriteWords(DIN_FLASH_CRASH_RECORDS, &vl_Count, 1);
  // Only the first vl_Count - 1 records come back from the backup; the last slot is left erased
  // for the new one.
  if (vl_Count > 1)
    CopyFlash(RecordAddress(DIN_FLASH_CRASH_RECORDS, 1), RecordAddress(DIN_FLASH_CRASH_BACKUP, 1),
              DIN_CRASH_RECORD_BYTES * (vl_Count - 1));
  WriteWords(RecordAddress(DIN_FLASH_CRASH_RECORDS, vl_Count), pl_Rec, DIN_CRASH_RECORD_WORDS);
  if (IsSaveHistory == 0) din0_SaveMessageHistory(true);
}

bool din0_ReadCrashRecord(u32 vp_Index, u32* pp_Words, u32* pp_Count) {
  u32 vl_Count = ReadWord(DIN_FLASH_CRASH_RECORDS);
  if (vl_Count == 0xFFFFFFFFu) vl_Count = 0;
  *pp_Count = vl_Count;
  // The count is handed out before this check, so a call with index 0 returns false but still
  // tells how many records are stored. pp_Words is not touched on failure.
  if (vp_Index == 0 || vp_Index > vl_Count || vp_Index > DIN_CRASH_MAX_RECORDS) return false;
  u32 vl_Address = RecordAddress(DIN_FLASH_CRASH_RECORDS, vp_Index);
  for (u32 i = 0; i < DIN_CRASH_RECORD_WORDS; ++i) pp_Words[i] = ReadWord(vl_Address + 4 * i);
  return true;
}

// ---- Start-up entry -------------------------------------------------------
void din0_00Startup(u32 vp_SystemSp, u32 vp_FiqSp) {
  v_din_KernelRunning = false;
  v_din_HandsetStarted = true;
  din5_Wr16(0xFFFF8006, 0x0603);
  din5_Wr16(0xFFFF800A, 0x5613);
  din5_Wr16(0xFFFF800E, 0x1643);
  din5_Wr16(0xFFFF8012, 0x0624);
  v_master_BD = 0;
  bool vl_Watchdog = WatchdogReset();
  // The stack pointers of the previous run are captured before anything else uses them, since
  // din0_SaveCrashRecord takes its addresses from s_din_ResetPointers.
  if (vl_Watchdog) {
    s_din_ResetPointers.v_SystemSp = vp_SystemSp;
    s_din_ResetPointers.v_FiqSp = vp_FiqSp;
    s_din_ResetPointers.v_TaskSp = din6_ResetTaskSp();
    if (ErrorbyMacro == 0) din3_0GeneralDefense(DIN_GD_BLOCKING, DIN_GD_WATCHDOG_CODE);
    din0_SaveCrashRecord();
  } else {
    // On other resets bit 0x400 is pulsed: cleared, held for three polls, then set, with the other
    // bits written back as read.
    u16 vl_Reset = din5_Rd16(DIN_REG_RESET);
    din5_Wr16(DIN_REG_RESET, static_cast<u16>(vl_Reset & ~0x400u));
    LoopTurns(300);
    din5_Wr16(DIN_REG_RESET, static_cast<u16>(vl_Reset | 0x400u));
  }
  std::setlocale(LC_ALL, "C");
  // Type 2 makes din0_1NormalInit choose RAM mode 2, which leaves the protected RAM alone after a
  // watchdog reset.
  v_din_InitType = vl_Watchdog ? 2 : 1;
  din0_9HardwareInit();
  din0_0Main();
}

void din0_InitUart0Polled() {
  // Divisor latch, divisor bytes 0xF9 0xFF, FIFO and line control.
  din5_Wr8(0xFFFF900B, 0x02);
  din5_Wr8(0xFFFF900E, 0xFF);
  din5_Wr8(0xFFFF900F, 0xF9);
  din5_Wr8(0xFFFF9003, 0x50);
}

// Does not wait: without a received byte it returns false and leaves v_din_InitStatus as it was.
// The data register is read before the receive flag is cleared.
bool din2_35InitStatusReceivedByte() {
  if (!(din5_Rd8(0xFFFF9003) & 0x01)) return false;
  v_din_InitStatus = din5_Rd8(0xFFFF9013);
  din5_Wr8(0xFFFF9003, static_cast<u8>(din5_Rd8(0xFFFF9003) & ~0x01u));
  return true;
}

// Blocks until a byte arrives; there is no timeout.
u8 din0_Uart0ReadPolling() {
  while (!(din5_Rd8(0xFFFF9003) & 0x01)) hostbus_BusyPoll();
  u8 vl_Byte = din5_Rd8(0xFFFF9013);
  din5_Wr8(0xFFFF9003, static_cast<u8>(din5_Rd8(0xFFFF9003) & ~0x01u));
  return vl_Byte;
}

void din0_0Main() {
  din2_31SetPMUWithPollingI2C(0x12, 0xE9);
  din2_31SetPMUWithPollingI2C(0x13, 0xF4);
  din2_31SetPMUWithPollingI2C(0x14, 0xF1);
  u8 vl_Unused = 0;
  hi2c2_12ReadByPolling(0x12, 0x12, &vl_Unused);

  v_din_TraceOnUart0 = 1;
  din0_InitUart0Polled();
  v_din_InitStatus = 0;
  LoopTurns(2000);
  bool vl_Received = false;
  // Sends at most four prompts, each followed by 500 polls (50000 turns at 100 per poll) and one
  // look at the receiver. The first byte received ends the loop, whatever its value.
  for (u32 i = 0; i < DIN_HANDSHAKE_PROMPTS && !vl_Received; ++i) {
    PutUart0(DIN_BOOT_PROMPT);
    LoopTurns(DIN_HANDSHAKE_WAIT);
    vl_Received = din2_35InitStatusReceivedByte();
  }
  if (vl_Received) PutUart0(v_din_InitStatus);

  // Din2_0InitRam with mode 2 skips the clearing of protected RAM, so without this line these four
  // flags could carry over from the previous run.
  SetProtectedFlag(DIN_FLAG_CCENTER | DIN_FLAG_MTX | DIN_FLAG_TAT | DIN_FLAG_SSITT, false);
  // No answer counts as 0, which like an unknown byte reaches the default case and starts
  // normally.
  u8 vl_Answer = vl_Received ? v_din_InitStatus : 0;
  if (vl_Answer == DIN_ANSWER_TAT)
    din5_Wr16(DIN_REG_GPIO, static_cast<u16>(din5_Rd16(DIN_REG_GPIO) & ~0x08u));
  u8 vl_Mode = 2;
  // Each start routine initialises RAM first; the mode flags follow it.
  switch (vl_Answer) {
    case DIN_ANSWER_TAT:
      din0_2TATInit();
      break;
    case DIN_ANSWER_SSITT:
      din0_6SSITTInit();
      break;
    case DIN_ANSWER_CCENTER:
      din0_2TATInit();
      SetProtectedFlag(DIN_FLAG_CCENTER, true);
      break;
    case DIN_ANSWER_MTX:
      din0_2TATInit();
      SetProtectedFlag(DIN_FLAG_MTX, true);
      break;
    case DIN_ANSWER_TAT_FLOW:
      din0_2TATInit();
      SetProtectedFlag(DIN_FLAG_TAT_FLOW, true);
      break;
    case DIN_ANSWER_CUSTOMER:
      // Starts like a normal power-on, so v_din_TatStatus stays false, and then adds the TAT flag
      // and its own background loop.
      vl_Mode = 1;
      din0_1NormalInit();
      v_dpw_SleepBitField = 0xFFFFFFFFu;
      p_tatmain_BackgroundLoop = tat10_12BackGroundLoopInCustomerMode;
      SetProtectedFlag(DIN_FLAG_TAT, true);
      break;
    default:
      vl_Mode = 1;
      din0_1NormalInit();
      break;
  }
  // The display is set up before the last call, which hands control to the kernel.
  mat73_03InitLCD();
  din2_1InitRtk(vl_Mode);
}

// ---- Start routines -------------------------------------------------------
void din0_1NormalInit() {
  RunRamTest(true);
  // Only a start after a watchdog reset (type 2) keeps the protected RAM.
  din2_0InitRam(v_din_InitType == 2 ? 2 : 1);
  v_din_InitMode = 1;
  Flip_On_Off_Flag = 1;
  v_din_EnvTypeMsg = HARI_ENV_INIT_ON_REQ;
  PowerOnCauseCheck();
  v_hee_end_ptr = 0x7BFF00;
  // 0x1700 covers sources 8, 9, 10 and 12; sources 5 to 7 (0x00E0) are enabled only after
  // kidTra00_Init has run.
  din2_2EnableInterrupt(0x1700);
  kidTra00_Init();
  din2_2EnableInterrupt(0x00E0);
  v_din_TatStatus = false;
}

void din0_2TATInit() {
  RunRamTest(false);
  // Mode 3 clears the protected RAM, so the TAT flag, which lives there, can be set only after
  // this call.
  din2_0InitRam(3);
  v_din_InitMode = 1;
  Flip_On_Off_Flag = 1;
  v_din_EnvTypeMsg = HARI_ENV_INIT_TAT_REQ;
  din2_2EnableInterrupt(0x00E0);
  SetProtectedFlag(DIN_FLAG_TAT, true);
  v_hee_end_ptr = 0x7BFF00;
  din2_2EnableInterrupt(0x1700);
  v_din_TatStatus = true;
}

// Unlike the TAT start this keeps the RAM test result, and it enables only the 0x1700 sources.
void din0_6SSITTInit() {
  RunRamTest(true);
  din2_0InitRam(1);
  v_din_InitMode = 1;
  Flip_On_Off_Flag = 1;
  v_din_EnvTypeMsg = HARI_ENV_INIT_SSITT_REQ;
  SetProtectedFlag(DIN_FLAG_SSITT, true);
  v_hee_end_ptr = 0x7BFF00;
  din2_2EnableInterrupt(0x1700);
}

// Brings the firmware up again after an error without a RAM test or handshake. RAM mode 2 keeps
// the protected flags, so the start mode survives.
void din0_3ErrorInit() {
  din2_0InitRam(2);
  v_din_InitMode = 1;
  Flip_On_Off_Flag = 1;
  v_din_EnvTypeMsg = HARI_ENV_INIT_ERROR_REQ;
  // Interrupts stay masked through the rest of the routine, because din2_2EnableInterrupt restores
  // the state it found on entry.
  mc_rtk_save_disable_int();
  din5_Wr8(DIN_REG_ICU_LEVEL, 0);
  v_din_InitType = 2;
  din0_9HardwareInit();
  rrm51_26GetDebugCurrentState();
  din2_2EnableInterrupt(0x1700);
  kidTra00_Init();
  din2_2EnableInterrupt(0x00E0);
  v_din_TatStatus = false;
  din2_1InitRtk(1);
}

// Follows the same path as the error start but marks itself as type 4 and sends the restart
// request.
void din0_4RestartInit() {
  din2_0InitRam(2);
  v_din_InitMode = 1;
  v_din_EnvTypeMsg = HARI_ENV_INIT_RESTART_REQ;
  v_din_InitType = 4;
  din0_9HardwareInit();
  din2_2EnableInterrupt(0x1700);
  kidTra00_Init();
  din2_2EnableInterrupt(0x00E0);
  din2_1InitRtk(1);
}

void din0_7CCENTERInit() {}
void din0_8MTXInit() {}

// Loads fixed values into the peripheral registers. Both the cold start and the two warm starts
// use it, so it must not rely on reset values; where other bits matter, it reads the register and
// changes only some of them.
void din0_9HardwareInit() {
  din5_Wr16(0xFFFF8402, 0x1C03);
  din5_Wr16(0xFFFF8406, 0x204E);
  din5_Wr16(DIN_REG_GPIO, 0x0004);
  din5_Wr16(0xFFFF9502, 0x0033);
  din5_Wr8(0xFFFF9507, 1);
  din5_Wr8(0xFFFF950B, 0);
  din5_Wr8(0xFFFF950F, 0);
  din5_Wr16(0xFFFF8702, 0);
  din5_Wr8(0xFFFF870B, 0xFF);
  din5_Wr8(0xFFFF9007, static_cast<u8>(din5_Rd8(0xFFFF9007) & ~0x80u));
  din5_Wr8(0xFFFF9107, static_cast<u8>(din5_Rd8(0xFFFF9107) & ~0x80u));
  din5_Wr16(DIN_REG_CGU, 0x18D0);
  din5_Wr16(0xFFFF8906, 0);
  din5_Wr8(0xFFFF8923, 0);
  din5_Wr16(0xFFFF8902, 0x0155);
  din5_Wr16(0xFFFF9706, 0);
  din5_Wr8(0xFFFF9723, 0xCC);
  din5_Wr16(0xFFFF9702, 0x0155);
  u16 vl_Mem = din5_Rd16(DIN_REG_MEMCTRL);
  // Clears bits 0, 1, 6 and 7, then sets bits 0 and 3: 0x00C2 becomes 0x0009.
  din5_Wr16(DIN_REG_MEMCTRL, static_cast<u16>((vl_Mem & ~0xC3u) | 0x09u));
  if (WatchdogReset()) {
    din5_Wr16(0xFFFF8202, 0x0400);
    din5_Wr16(0xFFFF8212, 0);
    din5_Wr16(0xFFFF8222, 0x0400);
    din5_Wr16(0xFFFF8232, 0);
    din5_Wr16(0xFFFF8242, 0);
    din5_Wr16(0xFFFF8252, 0);
  }
  din5_Wr8(0xFFFF900B, static_cast<u8>(din5_Rd8(0xFFFF900B) | 0x09u));
  din5_Wr8(0xFFFF8303, static_cast<u8>(din5_Rd8(0xFFFF8303) | 0x18u));
  din5_Wr16(0xFFFF8106, 0x1111);
  din5_Wr16(0xFFFF810A, 0x4112);
  din5_Wr16(0xFFFF810E, 0x5411);
  din5_Wr16(0xFFFF8112, 0x0321);
  // Bits 1, 11 and 15 are 0 in 0x77FD, so those three sources are raised as FIQ and the rest as
  // standard interrupts.
  din5_Wr16(DIN_REG_ICU_TYPE, 0x77FD);
  din5_Wr8(DIN_REG_ICU_LEVEL, 0);
  din5_Wr16(DIN_REG_WATCHDOG, 0x3FFF);
}

// ---- RAM ----------------------------------------------------------------
void din2_0InitRam(u8 vp_Mode) {
  din6_InitRam();
  // Modes 1 and 3 also clear the protected RAM, which holds the start-mode flags; callers set
  // their flags afterwards.
  if (vp_Mode != 2) din3_ClearProtectedRam();
}

void din2_1InitRtk(u8 /*vp_Mode*/) { Rtk00Go(); }

bool din0_10BacklightState() { return v_din_BacklightOn != 0; }
u8 din0_11LcdlightState() { return v_din_LcdlightOn; }

// ---- Frames on UART0 ------------------------------------------------------
void din2_14SendByteToPC_ChecksumManagement(u8 vp_Byte) {
  PutUart0(vp_Byte);
  v_din_FrameChecksum = static_cast<u8>(v_din_FrameChecksum - vp_Byte);
}

void din2_12SendRamErrorToPc(u8 vp_A, u8 vp_B) {
  const u8 al_Head[] = {0xAA, 0x03, 0x00, 0x10, 0x00, 0x10, 0x00, 0x3B, 0x00, 0x3F,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x3D};
  for (u8 b : al_Head) PutUart0(b);
  PutUart0(vp_A);
  PutUart0(vp_B);
  PutUart0(0xFF);
  // 218 is the sum modulo 256 of the fixed bytes after the leading 0xAA, including the 0xFF. All
  // bytes after 0xAA thus add up to 0: vp_A 1 and vp_B 2 give 0x23.
  PutUart0(static_cast<u8>(-(vp_A + vp_B + 218)));
}
