// NOR flash driver: word programming, block erases (started and checked, or
// waited for), the chip identifiers, the status-register block commands that
// run with all interrupts masked, and the General Defense dump blocks.
//
// Addresses are NOR byte addresses (the flash is mapped from 0). Programming
// and erasing are limited to the data window 0x6A0000..0x7FFFFF:
//   0x6A0000..0x77FFFF  file-system volume "app"
//   0x780000..0x79FFFF  General Defense dump areas and message history
//   0x7A0000..0x7EFFFF  parameter store
//   0x7F0000..0x7FFFFF  start-up crash records
// Words are big-endian: the byte at an even address is the high byte.
// No routine serialises callers.
#pragma once

#include "rtkgener.h"

enum : u32 {
  DFD_WINDOW_START = 0x6A0000,
  DFD_WINDOW_END = 0x7FFFFF,  // last byte
};

// Results of the programming and erase routines.
enum : u8 {
  DFD_DONE = 1,
  DFD_FAILED = 2,
  // dfd0_3CheckEraseSector
  DFD_ERASED = 1,
  DFD_ERASING = 2,
  DFD_ERASE_FAILED = 3,
  // dfs0_2WriteBlockFlashInRam
  DFS_REFUSED = 3,
};

// Sleep-veto bit of a running erase in v_dpw_SleepBitField.
enum : u32 { DFD_SLEEP_FLASH = 1u << 24 };

// General Defense codes (blocking): erase outside the window.
enum : u32 {
  DFD_GD_START_ERASE_RANGE = 0x41000201,
  DFD_GD_ERASE_BLOCK_RANGE = 0x41000401,
};

// Watchdog reload: 0x3FFF written to the 16-bit register at 0xFFFF940A.
enum : u32 { DFD_WATCHDOG_REGISTER = 0xFFFF940A };
enum : u16 { DFD_WATCHDOG_RELOAD = 0x3FFF };

// Programs one word. 1 done (0xFFFF: at once, nothing changes); 2 failed,
// or refused (outside the window, odd address, or a bit that would go from
// 0 to 1).
u8 dfd0_0WriteWordFlash(u32 vp_Address, u16 vp_Value);
// Reloads the watchdog and programs vp_Count words, each from two source
// bytes, high byte first (any alignment). 1 when all are done; 2 at the
// first failure.
u8 dfd0_1WriteDataFlash(u32 vp_Address, const u8* pp_Source, u32 vp_Count);
// Sets the sleep veto and starts erasing the block; returns at once.
// Outside the window: blocking report DFD_GD_START_ERASE_RANGE, no erase.
void dfd0_2StartEraseSector(u32 vp_Address);
// Status of a started erase, clearing the sleep veto: 1 erased, 2 still
// erasing, 3 failed (the chip is reset).
u8 dfd0_3CheckEraseSector(u32 vp_Address);
// Reloads the watchdog, erases the block and waits for the end. 1 done;
// 2 after a blocking report DFD_GD_ERASE_BLOCK_RANGE (outside the window,
// nothing erased) or when the block does not erase after repeated tries.
u8 dfd0_4StartAndCheckEraseBlock(u32 vp_Address);
// The same without the window check; true when erased.
bool dfd0_Mbox_StartAndCheckEraseBlock(u32 vp_Address);
// Copies vp_Count words from flash into RAM, in flash byte order.
void dfd0_0Read(u32 vp_Source, void* pp_Dest, u32 vp_Count);
// The chip's manufacturer and device identifiers, read with all interrupts
// masked.
void dfd0_5GetFlashInfo(u16* pp_Manufacturer, u16* pp_Device);
// Waits until DQ6 stops toggling at the address.
void dfd0_7VerifyFlashState(u32 vp_Address);
// Two reads r1, r2: (r1 ^ r2) | (r2 & 0x22).
u16 toggle_read(u32 vp_Address);
// 1 when the address, or (length not 0) the last byte of the range, lies
// outside the window; else 0.
u8 dfd0_30invalidRange(u32 vp_Address, u32 vp_Length);
// Byte copy (overlap allowed).
void MemoryMove(void* pp_Dest, const void* pp_Source, u16 vp_Count);
// Buffered programming is not used.
void dfd0_0WriteBufferFlash();

// Status-register block commands, run with IRQ and FIQ masked. The RAM
// buffer (or null) is where the target runs the command code from; the host
// runs it in place and leaves the buffer alone.
// Erase one block: 1 done, 2 failed.
u8 dfs0_0EraseBlockInRam(u32 vp_Address, void* pp_RamBuffer);
// Program vp_Count words: 1 done, 2 failed, 3 refused (odd address, or a
// bit from 0 to 1; the words before it are written).
u8 dfs0_2WriteBlockFlashInRam(u32 vp_Address, const u16* pp_Source, u32 vp_Count,
                              void* pp_RamBuffer);
// Copies vp_Count words from flash into RAM, in flash byte order.
void dfs0_4CopyBlockFlashToRAM(u32 vp_Address, void* pp_Dest, u32 vp_Count);
// True when vp_Count words from the address all read 0xFFFF.
bool dfs0_5VirginFlashBlock(u32 vp_Address, u32 vp_Count);

// Writes a General Defense dump block: index 251 (0x790000, 16384 words),
// 253 (0x78B000, 8192 words) or 255 (0x780000, 18432 words). Erases the
// block first unless its first count words are erased, then programs count
// words of pp_Data. *pp_Count (when given) receives the count. 1 done,
// 2 failed or unknown index.
u8 dfs1_0trace(u8 vp_Index, u16* pp_Count, const u16* pp_Data, void* pp_RamBuffer);
