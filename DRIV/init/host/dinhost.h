// The baseband chip's plain peripheral registers as the start-up, interrupt
// and error code see them: a register bank at 0xFFFF8000..0xFFFFFFFF, the
// watchdog, the reset-status register and a small power chip. The UART,
// DMA and clock registers go to the UART stand-in, the keypad controller
// to the keypad stand-in; other ranges can be
// mapped in with dinhost_MapIo. (The interrupt controller is reached
// through the kernel-interface drivers' register layer.)
#pragma once

#include "rtkgener.h"

enum : u32 {
  DINHOST_REG_BASE = 0xFFFF8000u,
  DINHOST_REG_SIZE = 0x8000u,
  DINHOST_WATCHDOG = 0xFFFF940Au,
  DINHOST_RESET_STATUS = 0xFFFF9402u,
};

// Register access (16-bit registers at even addresses, big-endian byte view).
u16 dinhost_Read16(u32 vp_Address);
void dinhost_Write16(u32 vp_Address, u16 vp_Value);
u8 dinhost_Read8(u32 vp_Address);
void dinhost_Write8(u32 vp_Address, u8 vp_Value);

// Another stand-in serves [vp_Low, vp_High] (8-bit accesses; 16-bit ones are
// split high byte first).
typedef u8 (*t_dinhost_Read)(u32 vp_Address);
typedef void (*t_dinhost_Write)(u32 vp_Address, u8 vp_Value);
void dinhost_MapIo(u32 vp_Low, u32 vp_High, t_dinhost_Read pp_Read, t_dinhost_Write pp_Write);

// Watchdog: a reload of 0x3FFF lasts DINHOST_WATCHDOG_NS_PER_UNIT x value.
enum : u32 { DINHOST_WATCHDOG_NS_PER_UNIT = 250000 };
// Called on the firmware thread when the watchdog expires or the power chip
// is switched off; the machine (harness, runner) decides what follows.
enum : u8 { DINHOST_EVENT_WATCHDOG = 1, DINHOST_EVENT_SWITCH_OFF = 2 };
typedef void (*t_dinhost_MachineEvent)(u8 vp_Event);
void dinhost_SetMachineEvent(t_dinhost_MachineEvent pp_Fn);
// Stops the watchdog (power off) or arms it from its last reload.
void dinhost_StopWatchdog();
u32 dinhost_WatchdogReloads();

// Power chip behind the polled I2C routines (slave 0x12). Register 3 = 1
// requests switch-off; whether it takes effect is the machine's choice.
u8 dinhost_PmuRead(u8 vp_Register);
void dinhost_PmuWrite(u8 vp_Register, u8 vp_Value);
void dinhost_SetPmuWriteFailures(u32 vp_Count);  // the next writes that fail
bool dinhost_PmuTakeFailure();                   // true: this write fails
u32 dinhost_PmuSwitchOffRequests();

// Power-on state of the registers; vp_Watchdog sets bit 6 of the reset
// status (the last reset came from the watchdog). Registers outside the
// bank keep their stand-ins.
void dinhost_ResetRegisters(bool vp_Watchdog);

// ---- Firmware RAM -------------------------------------------------------
// The firmware libraries' data and zero-initialised data, gathered by the
// link (fwram.ld). The first call of dinhost_SnapshotRam keeps their
// power-on contents (the "load region in flash"); dinhost_InitRam copies
// them back. Pages the processor model protects (stack guards) are skipped.
void dinhost_SnapshotRam();
void dinhost_InitRam();
bool dinhost_HasRam();
// The RAM window a RAM dump sends: offset 0 is the first firmware byte.
u32 dinhost_RamWindowSize();
void dinhost_RamWindowRead(u32 vp_Offset, u8* pp_Out, u32 vp_Length,
                           bool (*pp_IsSecret)(const void*), u8 vp_Fill);

// ---- The machine: who runs the firmware ---------------------------------
// The controller (harness, runner) runs on the thread's own context. The
// reset entry starts the firmware on its own context; the firmware gives
// the processor back with dinhost_Yield (idle with nothing to do for the
// controller, or a reset); dinhost_Resume continues it where it yielded.
void dinhost_MachineInit();
void dinhost_EnterFirmware(struct t_hostcpu_Context* pp_Boot);
void dinhost_Yield();
void dinhost_Resume();
bool dinhost_InFirmware();
// Idle processor, called by the idle loop: asks the controller's hook
// whether to give control back; otherwise waits for the next interrupt.
typedef bool (*t_dinhost_IdleHook)();
void dinhost_SetIdleHook(t_dinhost_IdleHook pp_Hook);
void dinhost_Idle();
// Loop turns of a start-up wait: 100 turns cost one busy poll.
void dinhost_Spend(u32 vp_Turns);
// Stack pointers at the last reset, for the crash record.
void dinhost_SetResetPointers(u32 vp_SystemSp, u32 vp_FiqSp, u32 vp_TaskSp);
u32 dinhost_ResetSystemSp();
u32 dinhost_ResetFiqSp();
u32 dinhost_ResetTaskSp();
// Clears RAM between the two addresses, skipping protected pages.
void dinhost_ClearRange(u8* pp_Low, u8* pp_High);
// The processor stops: time passes until an event (a watchdog reset)
// takes the processor away; never returns on its own.
[[noreturn]] void dinhost_Halt();
// The TDMA frame interrupt (source 14), every 60/13 ms.
enum : u8 { DINHOST_FRAME_SOURCE = 14 };
void dinhost_StartFrameTimer();
void dinhost_StopFrameTimer();
u64 dinhost_FrameCount();
