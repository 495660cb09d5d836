// Start-up sequence and boot handshake.
#include "din0start.h"

#include <clocale>

#include "din0crash.h"
#include "din2ctl.h"
#include "din3report.h"
#include "din5reg.h"
#include "din6cpu.h"
#include "din7idle.h"
#include "dpw.h"
#include "look.h"
#include "mateng.h"
#include "rrm.h"
#include "tatmain.h"
#include "trace.h"
#include "hi2c.h"
#include "hi2chw.h"
#include "kid.h"
#include "rtk10start.h"
#include "rtke.h"

namespace {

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

// The test and its check run in both cases; with vp_Checked false the result is discarded and the
// flag reads as passed.
void RunRamTest(bool vp_Checked) {
  tatd1_00RamTest();
  bool vl_Failed = tatd1_03RamTestChecking();
  v_din_RamTestFailed = vp_Checked ? vl_Failed : false;
}

bool WatchdogReset() { return (din5_Rd16(DIN_REG_RESET) & 0x40) != 0; }

// Power chip flags of register 0 read at the start.
enum : u8 { PMU_FLAG_ALARM = 0x08, PMU_FLAG_ONKEY_RELEASED = 0x10, PMU_FLAG_ONKEY_PRESSED = 0x20 };
enum : u8 { CAUSE_POWER_ON = 1, CAUSE_ALARM = 2 };

// The chip's alarm flag without an on-key press: the alarm switched the
// handset on (the environment then starts for the alarm); otherwise a
// power-on by the user.
void PowerOnCauseCheck() {
  // Zero to begin with: if a read leaves them untouched, the checks below end in a power-on by the
  // user.
  u8 vl_Reg0 = 0, vl_Reg4 = 0;
  hi2c2_12ReadByPolling(0x12, 0, &vl_Reg0);
  hi2c2_12ReadByPolling(0x12, 4, &vl_Reg4);
  // With register 4 at 0, a register 0 of 0x08 is an alarm start, while 0x28 is a user start,
  // because the key press outranks the alarm.
  if (!(vl_Reg4 & 0x01) && !(vl_Reg0 & PMU_FLAG_ONKEY_RELEASED)) {
    if ((vl_Reg0 & PMU_FLAG_ALARM) && !(vl_Reg0 & PMU_FLAG_ONKEY_PRESSED)) {
      v_din_PowerOnCause = CAUSE_ALARM;
      return;
    }
    v_din_PowerOnCause = CAUSE_POWER_ON;
    v_MMI_InitCause = 1;
    return;
  }
  // Reached when bit 0 of register 4 or the key-released flag is set: no cause is recorded and
  // switch-off is requested. If either on-key flag is set, two zero bytes go to register 2 first.
  if (vl_Reg0 & 0x30) {
    u8 al_Data[2] = {0, 0};
    hi2c2_11WriteByPolling(0x12, 2, al_Data);
  }
  din2_31SetPMUWithPollingI2C(3, 0x01);
}

}  // namespace

// ---- Start-up entry -------------------------------------------------------
void din0_00Startup(u32 vp_SystemSp, u32 vp_FiqSp) {
  v_din_KernelRunning = false;
  v_din_HandsetStarted = true;
  // Installed before the watchdog branch below, whose report is already passed to the treatment.
  p_din3_Treatment = din3_TreatReport;
  p_din0_Restart = din0_4RestartInit;
  din5_Wr16(0xFFFF8006, 0x0603);
  din5_Wr16(0xFFFF800A, 0x5613);
  din5_Wr16(0xFFFF800E, 0x1643);
  din5_Wr16(0xFFFF8012, 0x0624);
  v_master_BD = 0;
  bool vl_Watchdog = WatchdogReset();
  if (vl_Watchdog) {
    // The pointers and the report come before din0_SaveCrashRecord, and all of it before
    // din0_0Main, whose start routines initialise RAM. A nonzero ErrorbyMacro suppresses only the
    // watchdog report; the record is saved either way.
    s_din_ResetPointers.v_SystemSp = vp_SystemSp;
    s_din_ResetPointers.v_FiqSp = vp_FiqSp;
    s_din_ResetPointers.v_TaskSp = din6_ResetTaskSp();
    if (ErrorbyMacro == 0) din3_0GeneralDefense(DIN_GD_BLOCKING, DIN_GD_WATCHDOG_CODE);
    din0_SaveCrashRecord();
  } else {
    u16 vl_Reset = din5_Rd16(DIN_REG_RESET);
    // Bit 10 is held low for 300 turns, that is three polls, and then set whatever it was before.
    din5_Wr16(DIN_REG_RESET, static_cast<u16>(vl_Reset & ~0x400u));
    LoopTurns(300);
    din5_Wr16(DIN_REG_RESET, static_cast<u16>(vl_Reset | 0x400u));
  }
  std::setlocale(LC_ALL, "C");
  // The type decides in din0_1NormalInit whether protected RAM is kept: 2 keeps it, 1 clears it.
  v_din_InitType = vl_Watchdog ? 2 : 1;
  din0_9HardwareInit();
  din0_0Main();
}

bool din2_35InitStatusReceivedByte() {
  if (!(din5_Rd8(0xFFFF9003) & 0x01)) return false;
  v_din_InitStatus = din5_Rd8(0xFFFF9013);
  // The flag is cleared after the byte is taken, so the next poll does not return the same byte.
  // Without a byte v_din_InitStatus stays unchanged.
  din5_Wr8(0xFFFF9003, static_cast<u8>(din5_Rd8(0xFFFF9003) & ~0x01u));
  return true;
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
  // Up to four prompts, each followed by 50000 turns, or 500 polls. The receiver is looked at once
  // per prompt, after the full wait, so even an early answer is picked up only then.
  for (u32 i = 0; i < DIN_HANDSHAKE_PROMPTS && !vl_Received; ++i) {
    UART0_putc(DIN_BOOT_PROMPT);
    LoopTurns(DIN_HANDSHAKE_WAIT);
    vl_Received = din2_35InitStatusReceivedByte();
  }
  // The answer is echoed to the PC before the start routine runs.
  if (vl_Received) UART0_putc(v_din_InitStatus);

  SetProtectedFlag(DIN_FLAG_CCENTER | DIN_FLAG_MTX | DIN_FLAG_TAT | DIN_FLAG_SSITT, false);
  // No answer counts as 0, which, like an unknown byte, leads to the normal start.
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
    // This start and the next two build on din0_2TATInit, so DIN_FLAG_TAT is set along with their
    // own flag.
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
      vl_Mode = 1;
      // A normal start with the customer background loop: DIN_FLAG_TAT is set, yet v_din_TatStatus
      // stays false from din0_1NormalInit.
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
  mat73_03InitLCD();
  din2_1InitRtk(vl_Mode);
}

// ---- Start routines -------------------------------------------------------
void din0_1NormalInit() {
  RunRamTest(true);
  // Only a watchdog start passes 2 and so keeps protected RAM. The values below are set after this
  // call because RAM is initialised in it.
  din2_0InitRam(v_din_InitType == 2 ? 2 : 1);
  v_din_InitMode = 1;
  Flip_On_Off_Flag = 1;
  v_din_EnvTypeMsg = HARI_ENV_INIT_ON_REQ;
  // Runs after RAM initialisation so that the cause it records is not overwritten.
  PowerOnCauseCheck();
  v_hee_end_ptr = 0x7BFF00;
  din2_2EnableInterrupt(0x1700);
  kidTra00_Init();
  din2_2EnableInterrupt(0x00E0);
  v_din_TatStatus = false;
}

void din0_2TATInit() {
  RunRamTest(false);
  // Mode 3 clears protected RAM, so DIN_FLAG_TAT can be set only after it.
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

// Unlike the normal and TAT starts, this one enables only the 0x1700 sources and leaves
// v_din_TatStatus as RAM initialisation left it.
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

// Takes the place of the whole start-up chain: no RAM test, handshake or power-on cause, protected
// RAM kept, and the kernel started from here instead of from din0_0Main.
void din0_3ErrorInit() {
  din2_0InitRam(2);
  v_din_InitMode = 1;
  Flip_On_Off_Flag = 1;
  v_din_EnvTypeMsg = HARI_ENV_INIT_ERROR_REQ;
  // Interrupts are held off while the hardware is set up again.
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

namespace {
// The restart once on the mode stack: what ran before is left behind.
void RestartOnModeStack(u32, u32) {
  // Mode 2 keeps protected RAM over the restart. The two parameters only fit the entry's signature
  // and are not used.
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
}  // namespace

// Restart of the running firmware (the environment's ordered restart): the
// mode stacks set again, RAM but the protected part initialised, the
// kernel started anew; no crash record, the start-up chain is skipped.
void din0_4RestartInit() {
  // No reset came: the sources the last run enabled are turned off, their
  // requests dropped and a transfer the I2C controller had in hand ended
  // before RAM is initialised.
  mc_rtk_save_disable_all_int();
  din2_11DisableInterrupt(0xFFFF);
  din5_Wr16(DIN_REG_ICU_PENDING_CLEAR, 0);
  hi2c_Wr16(HI2C_DMA_CONTROL, 0);
  hi2c_Wr8(HI2C_CONTROL, 0);
  SetStackPointers_AfterReconf();
  // RAM is initialised in RestartOnModeStack, after the change of stack, and not here, where the
  // caller's stack is still in use.
  din6_StartOnModeStack(RestartOnModeStack);
}

void din0_7CCENTERInit() {}
void din0_8MTXInit() {}

// Also runs on hardware already in use, from din0_3ErrorInit and the restart, so it cannot count
// on reset values. Registers that are read first keep the bits not named here.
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
  // Clears bits 0, 1, 6 and 7, then sets 0 and 3: 0xFF becomes 0x3C and then 0x3D.
  din5_Wr16(DIN_REG_MEMCTRL, static_cast<u16>((vl_Mem & ~0xC3u) | 0x09u));
  // Tests the status register, not v_din_InitType, so an error start or restart takes this branch
  // only if the register still shows a watchdog reset.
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
  din5_Wr16(DIN_REG_ICU_TYPE, 0x77FD);
  din5_Wr8(DIN_REG_ICU_LEVEL, 0);
  // Loads the watchdog as the last step; from here on it has to be reloaded in time.
  din5_Wr16(DIN_REG_WATCHDOG, 0x3FFF);
}

// ---- RAM ----------------------------------------------------------------
void din2_0InitRam(u8 vp_Mode) {
  din6_InitRam();
  // Modes 1 and 3 clear protected RAM; mode 2, used after a watchdog reset, an error or a restart,
  // keeps it.
  if (vp_Mode != 2) din3_ClearProtectedRam();
}

void din2_1InitRtk(u8 /*vp_Mode*/) { Rtk00Go(); }

