// Processor modes, mode stack sizes, the start on the mode stacks, idle,
// halt and RAM, register getters and the raise hook.
#pragma once

#include "rtkgener.h"

enum : u32 {
  STACK_AREA_SIZE = 0x700,
  STACK_SVC_SIZE = 16,
  STACK_IRQ_SIZE = 512,
  STACK_ABORT_SIZE = 16,
  STACK_UNDEF_SIZE = 16,
  STACK_FIQ_SIZE = 512,
};
enum : u8 {
  DIN_MODE_USER = 0x10, DIN_MODE_FIQ = 0x11, DIN_MODE_IRQ = 0x12, DIN_MODE_SVC = 0x13,
  DIN_MODE_ABORT = 0x17, DIN_MODE_UNDEF = 0x1B, DIN_MODE_SYSTEM = 0x1F,
};

// Starts pp_Start on the system-mode part of the mode stack area with
// interrupts masked and the stack pointers found at reset. Here it returns
// when the firmware gives the processor back to the machine (the harness or
// the runner).
typedef void (*t_din6_Start)(u32 vp_SystemSp, u32 vp_FiqSp);
void din6_StartOnModeStack(t_din6_Start pp_Start);
void* __user_initial_stackheap();

// The processor's idle state: returns after an interrupt (or when the
// machine took the processor meanwhile).
void din6_Idle();
// The processor runs on for vp_Ns at most (an idle loop that polls): the
// clock moves that far, or to the next event when that comes first; no
// interrupt is taken here.
void din6_IdleFor(u64 vp_Ns);
// True while an interrupt request of an enabled line waits, whatever the
// level and masks hold off (what ends a stopped clock).
bool din6_InterruptRequested();
// The processor stops with interrupts masked until a reset takes it away.
[[noreturn]] void din6_Halt();
// Task stack pointer at the last reset.
u32 din6_ResetTaskSp();
// RAM: the power-on contents of the data back in place; the window a RAM
// dump sends (offset 0 is the first firmware byte), secret bytes as vp_Fill.
void din6_InitRam();
u32 din6_RamWindowSize();
void din6_RamWindowRead(u32 vp_Offset, u8* pp_Out, u32 vp_Length, bool (*pp_IsSecret)(const void*), u8 vp_Fill);

u32 din6_0GetCPSR();
u32 din6_1GetSPSR();
u32 din6_3GetSP();
u32 din6_4GetSSP(u32 vp_Psr);
u32 din6_2GetSLR(u32 vp_Psr);
void din6_2GetLRFromPreviousMode(u32* pp_Dest);
void din6_5StoreRegisters();

// Floating-point run-time exception hook: pp_Frame is the 64-byte exception
// frame; its exception word sits 48 bytes in. Returns the value that
// replaces the result (a quiet NaN for the recoverable kind).
u32 __rt_raise(const u32* pp_Frame);
enum : u32 { DIN_FP_RECOVERABLE = 0x04000000u, DIN_FP_QUIET_NAN = 0x7FC00000u };
