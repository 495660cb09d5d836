// The processor and the machine around it: the start on the mode stacks,
// idle and halt, RAM, register getters and the floating-point raise hook.
#include "din6cpu.h"

#include "din2ctl.h"
#include "din3gd.h"
#include "hostcpu.h"
#include "hostcpubank.h"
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

namespace {
u32 ModeOf(u8 vp_Interrupted) {
  return vp_Interrupted == 2 ? DIN_MODE_FIQ : vp_Interrupted == 1 ? DIN_MODE_IRQ : DIN_MODE_SYSTEM;
}
u32 CurrentMode() { return hostcpu_InInterrupt() ? (hostcpu_InFiq() ? DIN_MODE_FIQ : DIN_MODE_IRQ) : DIN_MODE_SYSTEM; }
}  // namespace

u32 din6_0GetCPSR() {
  u32 vl_Status = hostcpu_GetStatus() & (HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);
  return vl_Status | CurrentMode();
}
// The saved status of the interrupt mode running: the interrupted context's
// masks and mode. System mode has none: its own status.
u32 din6_1GetSPSR() {
  const u32 vl_Mode = CurrentMode();
  if (vl_Mode == DIN_MODE_SYSTEM) return din6_0GetCPSR();
  const t_hostcpu_Banked b = hostcpu_Banked(vl_Mode == DIN_MODE_FIQ);
  return (b.v_Status & (HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK)) | ModeOf(b.v_Interrupted);
}
u32 din6_3GetSP() {
  volatile u8 vl_Here = 0;
  return rtk_PtrToU32(const_cast<u8*>(&vl_Here));
}
u32 din6_4GetSSP(u32 /*vp_Psr*/) { return din6_3GetSP(); }
// The link register of the mode in vp_Psr: for an interrupt mode, where the
// context it interrupted resumes; system mode's, the caller's address.
u32 din6_2GetSLR(u32 vp_Psr) {
  const u32 vl_Mode = vp_Psr & 0x1F;
  if (vl_Mode == DIN_MODE_IRQ || vl_Mode == DIN_MODE_FIQ) {
    return static_cast<u32>(hostcpu_Banked(vl_Mode == DIN_MODE_FIQ).v_Resume);
  }
  return static_cast<u32>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
}
void din6_2GetLRFromPreviousMode(u32* pp_Dest) { *pp_Dest = din6_2GetSLR(din6_1GetSPSR()); }
// r0..r7: the host processor's first eight general registers at the call.
__attribute__((noinline)) void din6_5StoreRegisters() {
  u64 r[8] = {};
#if defined(__x86_64__)
  asm volatile("mov %%rdi, 0(%0)\n\tmov %%rsi, 8(%0)\n\tmov %%rdx, 16(%0)\n\tmov %%rcx, 24(%0)\n\t"
               "mov %%r8, 32(%0)\n\tmov %%r9, 40(%0)\n\tmov %%rax, 48(%0)\n\tmov %%rbx, 56(%0)"
               :
               : "r"(r)
               : "memory");
#elif defined(__aarch64__)
  asm volatile("stp x0, x1, [%0]\n\tstp x2, x3, [%0, #16]\n\tstp x4, x5, [%0, #32]\n\tstp x6, x7, [%0, #48]"
               :
               : "r"(r)
               : "memory");
#endif
  t_din1_Exception& e = s_din1_Exception;
  e.r0 = static_cast<u32>(r[0]);
  e.r1 = static_cast<u32>(r[1]);
  e.r2 = static_cast<u32>(r[2]);
  e.r3 = static_cast<u32>(r[3]);
  e.r4 = static_cast<u32>(r[4]);
  e.r5 = static_cast<u32>(r[5]);
  e.r6 = static_cast<u32>(r[6]);
  e.r7 = static_cast<u32>(r[7]);
}

u32 __rt_raise(const u32* pp_Frame) {
  if (pp_Frame[12] == DIN_FP_RECOVERABLE) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3D060000);
    return DIN_FP_QUIET_NAN;
  }
  din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D060000);
  return DIN_FP_QUIET_NAN;
}
