// The machine that runs the firmware: who has the processor (the
// controller, that is the harness or the runner, or the firmware), the
// processor's idle and halted states, the stack pointers found at a reset,
// and the firmware's RAM image (dinhost.h).
//
// The controller runs on the thread's own context. The firmware's reset
// entry makes its start-up context and enters it (hostmachine_EnterFirmware);
// the firmware gives the processor back with hostmachine_Yield (idle with
// nothing for the controller, a reset, a switch-off), and the controller
// continues it where it yielded with hostmachine_Resume.
#pragma once

#include "dinhost.h"
#include "hostcpu.h"

// Makes the thread's own context the controller's (once).
void hostmachine_Init();
// Switches to the firmware's start-up context.
void hostmachine_EnterFirmware(t_hostcpu_Context* pp_Boot);
// The firmware gives the processor to the controller.
void hostmachine_Yield();
// The controller continues the firmware where it yielded (nothing when it
// never entered).
void hostmachine_Resume();
bool hostmachine_InFirmware();

// Asked by the idle processor before it waits: true gives the processor to
// the controller.
typedef bool (*t_hostmachine_IdleHook)();
void hostmachine_SetIdleHook(t_hostmachine_IdleHook pp_Hook);
// The idle loop's turn: the hook's choice, else waiting for the next
// interrupt (and the controller when nothing can happen any more).
void hostmachine_Idle();
// The processor stops with both interrupt kinds masked: time passes until an
// event (a watchdog reset) takes the processor away; never returns.
[[noreturn]] void hostmachine_Halt();

// Stack pointers at the last reset, for the crash record.
void hostmachine_SetResetPointers(u32 vp_SystemSp, u32 vp_FiqSp, u32 vp_TaskSp);
u32 hostmachine_ResetSystemSp();
u32 hostmachine_ResetFiqSp();
u32 hostmachine_ResetTaskSp();
