#include "dfdbus.h"
#include "rtkcore.h"

namespace {

enum : u8 { DFS_SR_READY = 0x80, DFS_SR_ERRORS = 0x3A };  // erase, program, voltage, locked

// Read status until the chip is ready; the status, or 0 when it never is.
u8 dfs_Wait(u32 vp_Address) {
  dfd_Write(vp_Address, 0x70);
  for (u32 n = 0; n < DFD_ERASE_POLLS; ++n) {
    u8 vl_Status = static_cast<u8>(dfd_Read(vp_Address));
    if ((vl_Status & DFS_SR_READY) != 0) return vl_Status;
  }
  return 0;
}

bool dfs_Ok(u8 vp_Status) { return (vp_Status & DFS_SR_READY) != 0 && (vp_Status & DFS_SR_ERRORS) == 0; }

// Ends a command: clears the error bits of a failure, back to reading.
u8 dfs_End(u32 vp_Address, u8 vp_Status) {
  if (!dfs_Ok(vp_Status)) dfd_Write(vp_Address, 0x50);
  dfd_Write(vp_Address, 0xFF);
  return dfs_Ok(vp_Status) ? DFD_DONE : DFD_FAILED;
}

u8 dfs_Unlock(u32 vp_Address) {
  dfs_Wait(vp_Address);
  dfd_Write(vp_Address, 0x60);
  dfd_Write(vp_Address, 0xD0);
  return dfs_End(vp_Address, dfs_Wait(vp_Address));
}

}  // namespace

void dfs0_1EraseBlock(u32 vp_Address, u8* pp_Result) {
  if (dfs_Unlock(vp_Address) != DFD_DONE) {
    *pp_Result = DFD_FAILED;
    return;
  }
  dfd_Write(vp_Address, 0x20);
  dfd_Write(vp_Address, 0xD0);
  *pp_Result = dfs_End(vp_Address, dfs_Wait(vp_Address));
}

void dfs0_3WriteBlockFlash(u32 vp_Address, const u16* pp_Source, u32 vp_Count, u8* pp_Result) {
  for (u32 i = 0; i < vp_Count; ++i) {
    u32 vl_Address = vp_Address + 2 * i;
    if ((vl_Address & 1) != 0 || (pp_Source[i] & ~dfd_Read(vl_Address)) != 0) {
      *pp_Result = DFS_REFUSED;
      return;
    }
    if (dfs_Unlock(vl_Address) != DFD_DONE) {
      *pp_Result = DFD_FAILED;
      return;
    }
    dfd_Write(vl_Address, 0x40);
    dfd_Write(vl_Address, pp_Source[i]);
    if (dfs_End(vl_Address, dfs_Wait(vl_Address)) != DFD_DONE) {
      *pp_Result = DFD_FAILED;
      return;
    }
  }
  *pp_Result = DFD_DONE;
}

// The target copies the command code into RAM (the flash bank cannot be
// read while busy); the host has no code in the flash and runs it in place.
u8 dfs0_0EraseBlockInRam(u32 vp_Address, void* pp_RamBuffer) {
  (void)pp_RamBuffer;
  u8 vl_Result = DFD_FAILED;
  dfd_ReloadWatchdog();
  u32 vl_Irq = mc_rtk_save_disable_irq();
  mc_rtk_save_disable_fiq();
  dfs0_1EraseBlock(vp_Address, &vl_Result);
  mc_rtk_restore_irq(vl_Irq);
  mc_rtk_enable_fiq();
  return vl_Result;
}

u8 dfs0_2WriteBlockFlashInRam(u32 vp_Address, const u16* pp_Source, u32 vp_Count,
                              void* pp_RamBuffer) {
  (void)pp_RamBuffer;
  u8 vl_Result = DFD_FAILED;
  dfd_ReloadWatchdog();
  u32 vl_Irq = mc_rtk_save_disable_irq();
  mc_rtk_save_disable_fiq();
  dfs0_3WriteBlockFlash(vp_Address, pp_Source, vp_Count, &vl_Result);
  mc_rtk_restore_irq(vl_Irq);
  mc_rtk_enable_fiq();
  return vl_Result;
}

void dfs0_4CopyBlockFlashToRAM(u32 vp_Address, void* pp_Dest, u32 vp_Count) {
  dfd0_0Read(vp_Address, pp_Dest, vp_Count);
}

bool dfs0_5VirginFlashBlock(u32 vp_Address, u32 vp_Count) {
  for (u32 i = 0; i < vp_Count; ++i) {
    if (dfd_Read(vp_Address + 2 * i) != 0xFFFF) return false;
  }
  return true;
}
