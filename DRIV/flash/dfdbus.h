// Inside the flash driver: bus cycles, status bits, poll bounds.
#pragma once

#include "dfd.h"
#include "hostreg.h"

inline u16 dfd_Read(u32 vp_Address) { return hostbus_Read16(vp_Address); }
inline void dfd_Write(u32 vp_Address, u16 vp_Value) { hostbus_Write16(vp_Address, vp_Value); }

enum : u16 { DFD_DQ7 = 0x80, DFD_DQ6 = 0x40, DFD_DQ5 = 0x20 };
enum : u32 {
  DFD_UNLOCK1 = 0xAAA,
  DFD_UNLOCK2 = 0x554,
  DFD_LOCK_OFFSET = 0x84,  // sector-unlock word in a 256-byte page
};

// Bounds of the polling loops, in read pairs: far beyond the chip's own
// limits (a word program takes microseconds, a block erase seconds).
enum : u32 {
  DFD_PROGRAM_POLLS = 1u << 20,
  DFD_ERASE_POLLS = 1u << 23,
  DFD_ERASE_TRIES = 3,  // erase commands before a waiting erase gives up
};

void dfd_ReloadWatchdog();
void dfd_IdleLoop(u32 vp_Turns);
// The embedded erase command of one block (six cycles).
void dfd_EraseCommand(u32 vp_Address);
// Sector unlock, then erase and wait (the body of the waiting erases).
bool dfd_EraseAndWait(u32 vp_Address);
void dfd0_6GetFlashType(u16* pp_Manufacturer, u16* pp_Device);
void dfs0_1EraseBlock(u32 vp_Address, u8* pp_Result);
void dfs0_3WriteBlockFlash(u32 vp_Address, const u16* pp_Source, u32 vp_Count, u8* pp_Result);

extern u32 v_dpw_SleepBitField;

struct t_dfs_DumpBlock {
  u8 v_Index;
  u32 v_Address;
  u16 v_Count;  // words
};
enum { DFS_NB_DUMP_BLOCKS = 3 };
extern const t_dfs_DumpBlock ar_dfs_DumpBlocks[DFS_NB_DUMP_BLOCKS];
