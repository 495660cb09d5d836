// The processor and the machine around it: the start on the mode stacks,
// idle and halt, RAM, register getters and the floating-point raise hook.
#include "din6cpu.h"

#include "din2ctl.h"
#include "din3gd.h"
#include "hostcpu.h"
#include "hostmachine.h"
#if FW_ASAN
#include <sanitizer/asan_interface.h>
#endif

// The mode stack area; its system-mode part carries the start-up.
HOSTCPU_STACK(stack87, STACK_AREA_SIZE) DIN_NOINIT_RAM;
DIN_NOINIT_RAM t_hostcpu_Context gs_din_BootContext;
DIN_NOINIT_RAM u8 bottom_of_heap[16];

namespace {
t_din6_Start gp_Start;

void BootEntry(void*) {
  gp_Start(hostmachine_ResetSystemSp(), hostmachine_ResetFiqSp());
  // The start never returns; should it, the machine gets the processor.
  for (;;) hostmachine_Yield();
}
}  // namespace

void din6_StartOnModeStack(t_din6_Start pp_Start) {
  gp_Start = pp_Start;
  hostcpu_LoadStatus(HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);
#if FW_ASAN
  ASAN_UNPOISON_MEMORY_REGION(stack87 + HOSTCPU_PAGE, sizeof stack87 - HOSTCPU_PAGE);
#endif
  hostcpu_MakeContext(&gs_din_BootContext, stack87 + HOSTCPU_PAGE, sizeof stack87 - HOSTCPU_PAGE,
                      BootEntry, nullptr);
  hostmachine_EnterFirmware(&gs_din_BootContext);
}

void* __user_initial_stackheap() { return bottom_of_heap; }

void din6_Idle() { hostmachine_Idle(); }
void din6_IdleFor(u64 vp_Ns) { hostcpu_IdleUntil(hostcpu_Now() + vp_Ns); }
bool din6_InterruptRequested() { return gs_hostcpu_Fast.v_Armed != 0; }
void din6_Halt() { hostmachine_Halt(); }
u32 din6_ResetTaskSp() { return hostmachine_ResetTaskSp(); }
void din6_InitRam() { dinhost_InitRam(); }
u32 din6_RamWindowSize() { return dinhost_RamWindowSize(); }
void din6_RamWindowRead(u32 vp_Offset, u8* pp_Out, u32 vp_Length, bool (*pp_IsSecret)(const void*), u8 vp_Fill) {
  dinhost_RamWindowRead(vp_Offset, pp_Out, vp_Length, pp_IsSecret, vp_Fill);
}

u32 din6_0GetCPSR() {
  u32 vl_Status = hostcpu_GetStatus() & (HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);
  u32 vl_Mode = hostcpu_InInterrupt() ? DIN_MODE_IRQ : DIN_MODE_SYSTEM;
  return vl_Status | vl_Mode;
}
u32 din6_1GetSPSR() { return DIN_MODE_SYSTEM; }
u32 din6_3GetSP() {
  volatile u8 vl_Here = 0;
  return rtk_PtrToU32(const_cast<u8*>(&vl_Here));
}
u32 din6_4GetSSP(u32 /*vp_Psr*/) { return din6_3GetSP(); }
u32 din6_2GetSLR(u32 /*vp_Psr*/) { return 0; }
void din6_2GetLRFromPreviousMode(u32* pp_Dest) { *pp_Dest = 0; }
void din6_5StoreRegisters() {
  s_din1_Exception.r0 = s_din1_Exception.r1 = s_din1_Exception.r2 = s_din1_Exception.r3 = 0;
  s_din1_Exception.r4 = s_din1_Exception.r5 = s_din1_Exception.r6 = s_din1_Exception.r7 = 0;
}

u32 __rt_raise(const u32* pp_Frame) {
  if (pp_Frame[12] == DIN_FP_RECOVERABLE) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3D060000);
    return DIN_FP_QUIET_NAN;
  }
  din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D060000);
  return DIN_FP_QUIET_NAN;
}
