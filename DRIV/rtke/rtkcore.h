// Kernel core: results, error entry, interrupt-mask primitives, tasks.
// (Skeleton laid down with the project frame; the scheduler fills it in.)
#pragma once

#include "rtkgener.h"

enum : u8 { RTK_OK = 10 };

// Error entry. Parameter: bit 0 blocking, bits 1-8 error, bits 9-16
// function, bits 17-24 kernel file number.
void Rtk91_1IndirectExcptHandler(u32 vp_Parameters);

constexpr u32 rtk_ErrParam(u32 vp_File, u32 vp_Function, u32 vp_Error, bool vp_Blocking = true) {
  return vp_File << 17 | vp_Function << 9 | vp_Error << 1 | (vp_Blocking ? 1u : 0u);
}

// Interrupt-mask primitives: the critical section of the whole system.
u32 mc_rtk_save_disable_int();
void mc_rtk_restore_int(u32 vp_Status);
void mc_rtk_enable_int();
u32 mc_rtk_save_disable_all_int();
void mc_rtk_restore_all_int(u32 vp_Status);
u32 mc_rtk_save_disable_fiq();
void mc_rtk_restore_fiq(u32 vp_Status);
void mc_rtk_enable_fiq();
u32 mc_rtk_save_disable_irq();
void mc_rtk_restore_irq(u32 vp_Status);
void mc_rtk_enable_irq();

u8 RtkCurrentTask();
