// NOR flash stand-in: the handset's 8 MiB, 16-bit NOR flash, mapped from
// address 0, kept in an image file.
//
// Bus: the firmware reaches the chip only through hostnor_Read16 and
// hostnor_Write16 with byte addresses (A0 is not wired). Words are
// big-endian in the image: the byte at an even address is the high byte.
//
// Sector map: 64 KiB sectors from 0x000000 to 0x7EFFFF, then two 32 KiB
// sectors at 0x7F0000 and 0x7F8000. Banks: 0x000000..0x5FFFFF and
// 0x600000..0x7FFFFF; while a program or erase runs, reads in its bank
// return status, reads in the other bank return data.
//
// The chip answers two command sets:
//  - embedded algorithm (AMD style): unlock cycles 0xAA to word 0x555 and
//    0x55 to word 0x2AA (only address bits A1..A11 are decoded), then 0xA0
//    (program: next cycle is address and value), 0x80 + unlock + 0x30 to a
//    sector (sector erase), 0x90 (autoselect); 0xF0 resets. Status during an
//    operation: DQ7 = complement of bit 7 of the value (0 when erasing), DQ6
//    toggles on every read, DQ5 set on failure, DQ3 set when erasing, DQ2
//    toggles on reads inside the erasing sector. A failed operation keeps
//    showing status (DQ6 toggling, DQ5 set) until 0xF0.
//    Sector lock: 0x60, 0x60, then 0x60 to a word address with A1 = 1 and
//    A0 = 0: A6 = 1 unlocks the sector, A6 = 0 locks it.
//  - status register (Intel style), every cycle to the target address: 0x70
//    read status, 0x50 clear status, 0xFF read array, 0x60 0xD0 unlock a
//    block, 0x60 0x01 lock it, 0x20 0xD0 erase a block, 0x40 (or 0x10) then
//    the value to program a word. Status bit 7 = ready, 5 = erase error,
//    4 = program error (both = bad command sequence), 1 = block locked.
//
// Every sector of the data window (0x6A0000..0x7FFFFF) is locked at power
// on; the sectors below the window are permanently protected, so programs
// and erases there are refused. A program that would turn a 0 bit into a 1
// is refused (status shows failure; nothing changes). A fresh image is all
// 0xFF. Only accepted programs and erases count as operations.
//
// Timing runs in the processor's virtual clock (hostcpu): an operation ends
// a fixed time after its last command cycle, and its end is a clock event;
// every status read of a busy bank is one busy poll (hostcpu_BusyPoll).
//
// Power cut: armed for the next operation after N more, or done at once.
// The interrupted operation is left partly done (a program leaves some of
// its bits programmed; an erase leaves the sector neither erased nor
// intact), the image keeps that state, and every later access is refused
// (reads give 0x0000, writes are dropped) until hostnor_PowerOn again.
#pragma once

#include <string>

#include "rtkgener.h"

enum : u32 {
  HOSTNOR_SIZE = 0x800000,
  HOSTNOR_WINDOW_START = 0x6A0000,
  HOSTNOR_WINDOW_END = 0x7FFFFF,  // last byte of the data window
  HOSTNOR_BANK1_START = 0x600000,
};

struct t_hostnor_Config {
  bool v_ReadOnly = false;  // the file is never written (changes stay in memory)
  u64 v_WordProgramNs = 10'000;
  u64 v_SectorEraseNs = 700'000'000;
  u64 v_ProtectedProgramNs = 1'000;   // busy time of a refused program (embedded)
  u64 v_ProtectedEraseNs = 100'000;   // busy time of a refused erase (embedded)
  u16 v_ManufacturerId = 0x0001;
  u16 v_DeviceId = 0x227E;
};

// Opens the image file (created all 0xFF when missing or empty) and powers
// the chip on: read-array mode, data sectors locked, nothing running. A null
// path gives a fresh image in an unnamed file. False (and the chip stays
// off) when the file cannot be opened or has a size other than HOSTNOR_SIZE.
bool hostnor_PowerOn(const char* pp_ImagePath, const t_hostnor_Config& rp_Config = {});

// Checks an image file before the first power-on and claims it for this
// process: a regular file of HOSTNOR_SIZE bytes, or a missing (created) or
// empty one unless vp_ReadOnly; readable, and writable by its mode (also
// for root) unless vp_ReadOnly. The claim is an exclusive lock (flock) held
// until the process ends: a second claim of the file, from any process,
// is refused. False with the reason in *pp_Why ("... is a directory").
bool hostnor_ClaimImage(const char* pp_Path, bool vp_ReadOnly, std::string* pp_Why);
// Orderly power off: an operation still running is interrupted like a cut.
void hostnor_PowerOff();
bool hostnor_IsPowered();

// The bus.
u16 hostnor_Read16(u32 vp_Address);
void hostnor_Write16(u32 vp_Address, u16 vp_Value);
// The chip at 0..HOSTNOR_SIZE - 1 on the register bus. Its power follows
// the image (hostnor_PowerOn, hostnor_PowerOff), not the bus's hooks.
bool hostnor_AttachBus();

// Sector of a byte address (start, size); size 0 outside the chip.
u32 hostnor_SectorStart(u32 vp_Address);
u32 hostnor_SectorSize(u32 vp_Address);
bool hostnor_IsSectorLocked(u32 vp_Address);

// Power cut during the operation that follows vp_OpsBefore more accepted
// operations (0: the next one). The seed picks where in the operation the
// cut falls and which bits are hit.
void hostnor_ArmPowerCut(u32 vp_OpsBefore, u64 vp_Seed = 1);
// Cut now; an operation running now is left as far as it got.
void hostnor_CutPower();
// Called once when the power is cut (armed or at once).
void hostnor_SetPowerCutHook(void (*pp_Hook)());

// Fault injection: the vp_Failures operations that follow vp_OpsBefore more
// accepted operations fail (left partly done, status shows failure).
void hostnor_ArmFailure(u32 vp_OpsBefore, u32 vp_Failures = 1, u64 vp_Seed = 1);

// Counters since power on.
u32 hostnor_OperationCount();      // accepted programs and erases
u32 hostnor_RefusedAccessCount();  // accesses while the power is off

// Direct image access for tests, tools and factory loading: no commands,
// no timing, any bit value. False when the range leaves the chip or the
// power is off.
bool hostnor_Peek(u32 vp_Address, u8* pp_Dest, u32 vp_Length);
bool hostnor_Poke(u32 vp_Address, const u8* pp_Source, u32 vp_Length);
