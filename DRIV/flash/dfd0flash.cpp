/*
 * Programs and erases the NOR chip by writing unlock and command cycles to the bus, then reading a
 * location until its status bits show the end. While an operation runs, successive reads toggle
 * DQ6; steady reads return data, which is compared with the wanted value. A word program and a
 * waiting erase poll to the end within one call, whereas a started erase needs later calls of
 * dfd0_3CheckEraseSector. A chip left showing a failure is reset with 0xF0 so that reads return
 * data again.
 */
#include <cstring>

#include "din3gd.h"
#include "dfdbus.h"
#include "dpw.h"
#include "rtkcore.h"

namespace {

void dfd_SetSleepVeto(bool vp_On) {
  // The word holds other bits too, so the read-modify-write runs with interrupts masked; a change
  // made to another bit in between would be lost.
  u32 vl_Status = mc_rtk_save_disable_int();
  if (vp_On) {
    v_dpw_SleepBitField |= DFD_SLEEP_FLASH;
  } else {
    v_dpw_SleepBitField &= ~DFD_SLEEP_FLASH;
  }
  mc_rtk_restore_int(vl_Status);
}

void dfd_SectorUnlock(u32 vp_Address, u32 vp_Second) {
  dfd_Write(DFD_UNLOCK1, 0x60);
  dfd_Write(vp_Second, 0x60);
  dfd_Write(vp_Address, 0x60);
}

bool dfd_Toggles(u16 vp_First, u16 vp_Second) { return ((vp_First ^ vp_Second) & DFD_DQ6) != 0; }

// Polls a word program until it ends: 1 when the word holds the value.
u8 dfd_PollProgram(u32 vp_Address, u16 vp_Value) {
  for (u32 n = 0; n < DFD_PROGRAM_POLLS; ++n) {
    dfd_IdleLoop(20);
    u16 r1 = dfd_Read(vp_Address);
    u16 r2 = dfd_Read(vp_Address);
    if (!dfd_Toggles(r1, r2)) return r2 == vp_Value ? DFD_DONE : DFD_FAILED;
    if ((r2 & DFD_DQ5) == 0) continue;
    // DQ5 can rise just as the program ends, so one more pair decides: steady reads holding the
    // value still count as success.
    r1 = dfd_Read(vp_Address);
    r2 = dfd_Read(vp_Address);
    if (!dfd_Toggles(r1, r2) && r2 == vp_Value) return DFD_DONE;
    break;
  }
  // A failed chip shows status until it is reset.
  dfd_Write(vp_Address, 0xF0);
  return DFD_FAILED;
}

}  // namespace

void dfd_ReloadWatchdog() { dfd_Write(DFD_WATCHDOG_REGISTER, DFD_WATCHDOG_RELOAD); }

void dfd_IdleLoop(u32 vp_Turns) {
  // The empty volatile asm keeps the compiler from removing the loop.
  for (u32 i = 0; i < vp_Turns; ++i) asm volatile("");
}

void dfd_EraseCommand(u32 vp_Address) {
  dfd_Write(DFD_UNLOCK1, 0xAA);
  dfd_Write(DFD_UNLOCK2, 0x55);
  dfd_Write(DFD_UNLOCK1, 0x80);
  dfd_Write(DFD_UNLOCK1, 0xAA);
  dfd_Write(DFD_UNLOCK2, 0x55);
  dfd_Write(vp_Address, 0x30);
}

bool dfd_EraseAndWait(u32 vp_Address) {
  dfd_SectorUnlock(vp_Address | DFD_LOCK_OFFSET, DFD_UNLOCK1);
  dfd_EraseCommand(vp_Address);
  u32 vl_Tries = 1;
  // The poll bound covers all tries together; a new erase command does not restart it.
  for (u32 n = 0; n < DFD_ERASE_POLLS; ++n) {
    u16 r1 = dfd_Read(vp_Address);
    u16 r2 = dfd_Read(vp_Address);
    bool vl_Toggling = dfd_Toggles(r1, r2);
    if (!vl_Toggling && r2 == 0xFFFF) return true;
    if (vl_Toggling && (r2 & DFD_DQ5) == 0) continue;
    if (vl_Toggling) {
      // Time limit exceeded: toggling stopped just now, or the erase failed.
      r1 = dfd_Read(vp_Address);
      r2 = dfd_Read(vp_Address);
      if (!dfd_Toggles(r1, r2) && r2 == 0xFFFF) return true;
    }
    // Ended without erasing the block: reset and erase again.
    if (vl_Tries == DFD_ERASE_TRIES) break;
    ++vl_Tries;
    dfd_Write(vp_Address, 0xF0);
    dfd_EraseCommand(vp_Address);
  }
  dfd_Write(vp_Address, 0xF0);
  return false;
}

u8 dfd0_0WriteWordFlash(u32 vp_Address, u16 vp_Value) {
  if (dfd0_30invalidRange(vp_Address, 0) != 0 || (vp_Address & 1) != 0) return DFD_FAILED;
  // All ones programs nothing.
  if (vp_Value == 0xFFFF) return DFD_DONE;
  // Programming can only clear bits: 0x00FF over 0x0F0F would have to raise 0x00F0 and is refused
  // before any command is sent.
  if ((vp_Value & ~dfd_Read(vp_Address)) != 0) return DFD_FAILED;
  dfd_SectorUnlock((vp_Address & ~0xFFu) | DFD_LOCK_OFFSET, DFD_UNLOCK1);
  // Only the four command cycles are masked, so that no interrupt code can put a bus cycle between
  // them; the polling afterwards runs with the caller's masks.
  u32 vl_Status = mc_rtk_save_disable_all_int();
  dfd_Write(DFD_UNLOCK1, 0xAA);
  dfd_Write(DFD_UNLOCK2, 0x55);
  dfd_Write(DFD_UNLOCK1, 0xA0);
  dfd_Write(vp_Address, vp_Value);
  mc_rtk_restore_all_int(vl_Status);
  return dfd_PollProgram(vp_Address, vp_Value);
}

u8 dfd0_1WriteDataFlash(u32 vp_Address, const u8* pp_Source, u32 vp_Count) {
  dfd_ReloadWatchdog();
  for (u32 i = 0; i < vp_Count; ++i) {
    u16 vl_Word = static_cast<u16>(pp_Source[2 * i] << 8 | pp_Source[2 * i + 1]);
    if (dfd0_0WriteWordFlash(vp_Address + 2 * i, vl_Word) != DFD_DONE) return DFD_FAILED;
  }
  return DFD_DONE;
}

void dfd0_2StartEraseSector(u32 vp_Address) {
  dfd_SetSleepVeto(true);
  if (dfd0_30invalidRange(vp_Address, 0) != 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, DFD_GD_START_ERASE_RANGE);
    return;
  }
  dfd_SectorUnlock(vp_Address | DFD_LOCK_OFFSET, DFD_UNLOCK2);
  dfd_EraseCommand(vp_Address);
}

u8 dfd0_3CheckEraseSector(u32 vp_Address) {
  dfd_SetSleepVeto(false);
  u16 vl_Word = dfd_Read(vp_Address);
  if ((vl_Word & DFD_DQ7) != 0) {
    // Reading data again: the erase has ended.
    if (vl_Word == 0xFFFF) return DFD_ERASED;
  } else {
    if ((vl_Word & DFD_DQ5) == 0) return DFD_ERASING;
    // DQ7 was 0 and DQ5 set, which can also be seen just as the erase ends, so a second read
    // decides.
    vl_Word = dfd_Read(vp_Address);
    if ((vl_Word & DFD_DQ7) != 0 && vl_Word == 0xFFFF) return DFD_ERASED;
  }
  dfd_Write(vp_Address, 0xF0);
  return DFD_ERASE_FAILED;
}

u8 dfd0_4StartAndCheckEraseBlock(u32 vp_Address) {
  dfd_ReloadWatchdog();
  if (dfd0_30invalidRange(vp_Address, 0) != 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, DFD_GD_ERASE_BLOCK_RANGE);
    return DFD_FAILED;
  }
  return dfd_EraseAndWait(vp_Address) ? DFD_DONE : DFD_FAILED;
}

bool dfd0_Mbox_StartAndCheckEraseBlock(u32 vp_Address) {
  dfd_ReloadWatchdog();
  return dfd_EraseAndWait(vp_Address);
}

void dfd0_0Read(u32 vp_Source, void* pp_Dest, u32 vp_Count) {
  u8* pl_Dest = static_cast<u8*>(pp_Dest);
  for (u32 i = 0; i < vp_Count; ++i) {
    u16 vl_Word = dfd_Read(vp_Source + 2 * i);
    pl_Dest[2 * i] = static_cast<u8>(vl_Word >> 8);
    pl_Dest[2 * i + 1] = static_cast<u8>(vl_Word);
  }
}

// Between the 0x90 and 0xF0 cycles the chip returns identifiers instead of data, so nothing else
// may read flash; dfd0_5GetFlashInfo masks interrupts for this.
void dfd0_6GetFlashType(u16* pp_Manufacturer, u16* pp_Device) {
  dfd_Write(DFD_UNLOCK1, 0xAA);
  dfd_Write(DFD_UNLOCK2, 0x55);
  dfd_Write(DFD_UNLOCK1, 0x90);
  *pp_Manufacturer = dfd_Read(0);
  *pp_Device = dfd_Read(2);
  dfd_Write(0, 0xF0);
  dfd_Write(DFD_WINDOW_START, 0xFF);
}

void dfd0_5GetFlashInfo(u16* pp_Manufacturer, u16* pp_Device) {
  u32 vl_Status = mc_rtk_save_disable_all_int();
  dfd0_6GetFlashType(pp_Manufacturer, pp_Device);
  mc_rtk_restore_all_int(vl_Status);
}

void dfd0_7VerifyFlashState(u32 vp_Address) {
  // Only DQ6 is tested, since toggle_read also passes on steady DQ5 and DQ1 bits; the bound ends
  // the wait even if the toggling goes on.
  for (u32 n = 0; n < DFD_ERASE_POLLS && (toggle_read(vp_Address) & DFD_DQ6) != 0; ++n) {
  }
}

u16 toggle_read(u32 vp_Address) {
  u16 r1 = dfd_Read(vp_Address);
  u16 r2 = dfd_Read(vp_Address);
  return static_cast<u16>((r1 ^ r2) | (r2 & 0x22));
}

u8 dfd0_30invalidRange(u32 vp_Address, u32 vp_Length) {
  if (vp_Address < DFD_WINDOW_START || vp_Address > DFD_WINDOW_END) return 1;
  // The sum needs 64 bits: 0x7FFFF0 with length 0xFFFFFFFF would wrap to 0x7FFFEE in 32 bits and
  // pass as inside the window.
  if (vp_Length != 0 && static_cast<u64>(vp_Address) + vp_Length - 1 > DFD_WINDOW_END) return 1;
  return 0;
}

void MemoryMove(void* pp_Dest, const void* pp_Source, u16 vp_Count) {
  std::memmove(pp_Dest, pp_Source, vp_Count);
}

void dfd0_0WriteBufferFlash() {}
