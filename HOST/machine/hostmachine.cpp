// The machine that runs the firmware; see hostmachine.h.
#include "hostmachine.h"

namespace {
t_hostcpu_Context gs_Controller;
t_hostcpu_Context* gp_Resume;
bool gv_InFirmware;
t_hostmachine_IdleHook gp_IdleHook;
u32 gv_ResetSystemSp, gv_ResetFiqSp, gv_ResetTaskSp;
}  // namespace

void hostmachine_Init() {
  if (!hostcpu_CurrentContext()) hostcpu_InitThreadContext(&gs_Controller);
}

void hostmachine_EnterFirmware(t_hostcpu_Context* pp_Boot) {
  gp_Resume = pp_Boot;
  hostmachine_Resume();
}

void hostmachine_Resume() {
  if (!gp_Resume) return;
  gv_InFirmware = true;
  hostcpu_Switch(gp_Resume);
}

void hostmachine_Yield() {
  // The context is recorded before the switch, because the call comes back here only once
  // hostmachine_Resume switches to it, and that has already set gv_InFirmware again.
  gp_Resume = hostcpu_CurrentContext();
  gv_InFirmware = false;
  hostcpu_Switch(&gs_Controller);
}

bool hostmachine_InFirmware() { return gv_InFirmware; }

void hostmachine_SetIdleHook(t_hostmachine_IdleHook pp_Hook) { gp_IdleHook = pp_Hook; }

void hostmachine_Idle() {
  // After a resume the function returns instead of waiting, so a caller that loops asks the hook
  // afresh before the processor sleeps.
  if (gp_IdleHook && gp_IdleHook()) {
    hostmachine_Yield();
    return;
  }
  if (!hostcpu_WaitForInterrupt()) hostmachine_Yield();
}

void hostmachine_Halt() {
  for (;;) {
    // Both masks are set on every turn, so the halt holds even if the status bits changed while
    // the controller had the processor.
    hostcpu_SetStatus(hostcpu_GetStatus() | HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);
    if (!hostcpu_WaitForInterrupt()) hostmachine_Yield();
  }
}

void hostmachine_SetResetPointers(u32 vp_SystemSp, u32 vp_FiqSp, u32 vp_TaskSp) {
  gv_ResetSystemSp = vp_SystemSp;
  gv_ResetFiqSp = vp_FiqSp;
  gv_ResetTaskSp = vp_TaskSp;
}
u32 hostmachine_ResetSystemSp() { return gv_ResetSystemSp; }
u32 hostmachine_ResetFiqSp() { return gv_ResetFiqSp; }
u32 hostmachine_ResetTaskSp() { return gv_ResetTaskSp; }
