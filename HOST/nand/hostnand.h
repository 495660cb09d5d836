// NAND flash stand-in: a small-page NAND device on a 16-bit bus, with the
// controller in front of it that computes the page ECC, kept in an image
// file.
//
// Geometry: 2,048 blocks of 32 pages; a page is 512 data bytes (columns 0
// to 511) and 16 spare bytes (columns 512 to 527). A page address is
// block x 32 + page.
//
// Bus (16-bit registers): data port HOSTNAND_DATA, command register
// HOSTNAND_COMMAND, address register HOSTNAND_ADDRESS (the low byte of each
// write is one address cycle). Data moves two bytes a word, the byte at the
// lower column in the high half. The controller's ECC register
// HOSTNAND_ECC01 reads the first two ECC bytes (first in the high half),
// HOSTNAND_ECC2 the third in its high half. HOSTNAND_ECC_CONTROL (written,
// 1 at power on) switches the ECC of programs on (bit 0 set) or off.
//
// Commands:
//  - 0x00, 0x01, 0x50 select the area of the next access: columns 0..255,
//    256..511 (for the next access only), the spare area (until 0x00). The
//    first address cycle is the column within the area (in the spare area,
//    its low 4 bits), then page address bits 0..7 and 8..15. The third
//    cycle starts a read: the page is busy for v_ReadNs, then data reads
//    stream from that column to the end of the spare area (0xFFFF after
//    it). A pointer command after the address does not move the stream.
//  - 0x80, three address cycles, data words, 0x10: program. The page
//    register starts as 0xFF; the program clears the bits that are 0 in it
//    (a 0 never becomes 1). Busy for v_ProgramNs.
//  - 0x60, two cycles (page address bits 0..7, 8..15), 0xD0: erase the
//    block of that page to 0xFF; busy for v_EraseNs.
//  - 0x70: the next data read is the status: bit 7 not write-protected,
//    bit 6 ready, bit 0 the last program or erase failed. A status read
//    while busy is one busy poll of the processor (hostcpu_BusyPoll).
//  - 0x90, one address cycle: the identity bytes (maker, device, two more),
//    one per data read in the low half, repeating.
//  - 0x30 then 0x65: the unique-identity area replaces the array for the
//    following reads (0x00 and three address cycles, then 264 bytes: 8
//    copies of 16 bytes and their complement, then 8 bytes holding the
//    marker 0x55 0xAA) until the next 0xFF.
//  - 0xFF: reset; the pointer returns to area 0, busy for 5 us.
//  A data read while the device is busy, or a command it does not know,
//  is counted as a protocol fault (hostnand_ProtocolFaults) and the read
//  gives 0xFFFF.
//
// ECC (the controller's): while a read streams the 512 data bytes from
// column 0 in order, the controller computes their 3-byte ECC and shows it
// in its ECC register. With the ECC of programs on, while a program loads
// the page register from column 0 through spare byte 8 in one sequence, it
// writes the ECC of the 512 data
// bytes into spare bytes 6 to 8 in place of what the bus gave; a program of
// part of a page gets no ECC. The code is a Hamming code over the 512 bytes
// (18 bits of line parity, 6 of column parity), stored inverted: 512 bytes
// of 0xFF have the ECC 0xFF 0xFF 0xFF, so an erased page checks as sound.
// hostnand_Ecc gives the same code for tests.
//
// Image file: the array, then the 264-byte unique-identity area, every byte
// stored inverted, so a fresh (sparse, zero) file is an erased device.
//
// Faults: factory bad blocks (spare byte 5 of the block's first page not
// 0xFF), programs and erases that fail (armed by count or for a worn
// block: a failed program clears some of its bits, a failed erase leaves
// the block partly set), bit flips (stored, or shown on the next read of a
// page only), and a power cut during the Nth program or erase from now:
// the operation is left partly done and every later access is refused
// until hostnand_PowerOn again: writes are dropped and reads give 0x00C1,
// which a status read takes as ready and failed, so that firmware still
// running after the cut in a test ends its waits at once.
//
// Timing runs in the processor's virtual clock: the device is busy until
// the clock, moved by the firmware's busy polls, reaches the end of the
// operation (the ready line is not wired to an interrupt).
#pragma once

#include "rtkgener.h"

enum : u32 {
  HOSTNAND_BLOCKS = 2048,
  HOSTNAND_PAGES_PER_BLOCK = 32,
  HOSTNAND_PAGES = HOSTNAND_BLOCKS * HOSTNAND_PAGES_PER_BLOCK,
  HOSTNAND_DATA_BYTES = 512,
  HOSTNAND_PAGE_BYTES = 528,
  HOSTNAND_UID_BYTES = 264,
  HOSTNAND_DATA = 0x04000000,
  HOSTNAND_COMMAND = 0x04000004,
  HOSTNAND_ADDRESS = 0x04000008,
  HOSTNAND_ECC01 = 0x0400000C,
  HOSTNAND_ECC2 = 0x0400000E,
  HOSTNAND_ECC_CONTROL = 0x04000010,
};

struct t_hostnand_Config {
  u64 v_ReadNs = 12'000;
  u64 v_ProgramNs = 200'000;
  u64 v_EraseNs = 2'000'000;
  u8 a_Id[4] = {0xEC, 0x55, 0x00, 0x15};  // maker, device, two more
};

// Opens the image file (created erased when missing or empty) and powers
// the device on. A null path gives a fresh device in an unnamed file. False
// when the file cannot be opened or has another size.
bool hostnand_PowerOn(const char* pp_ImagePath, const t_hostnand_Config& rp_Config = {});
// Orderly power off: an operation still running is left partly done.
void hostnand_PowerOff();
bool hostnand_IsPowered();
// The registers on the register bus (HOSTNAND_DATA .. HOSTNAND_ECC_CONTROL + 1).
bool hostnand_AttachBus();

u16 hostnand_Read16(u32 vp_Address);
void hostnand_Write16(u32 vp_Address, u16 vp_Value);

// Raw access for tests and tools: no commands, no timing, any bit value.
// Columns 0..527 of a page; false outside the device or with the power off.
bool hostnand_Peek(u32 vp_Page, u32 vp_Column, u8* pp_Dest, u32 vp_Length);
bool hostnand_Poke(u32 vp_Page, u32 vp_Column, const u8* pp_Source, u32 vp_Length);
// A factory bad block: spare byte 5 of its first page becomes 0x00.
void hostnand_MarkBad(u32 vp_Block);
// The unique-identity area as a device leaves the factory: 8 copies of the
// 16 bytes with their complement, the marker 0x55 0xAA at vp_MarkerAt
// (an even offset in the last 8 bytes; another value leaves no marker).
void hostnand_SetUid(const u8 (&ra_Uid)[16], u32 vp_MarkerAt = 0);
bool hostnand_PokeUid(u32 vp_Offset, const u8* pp_Source, u32 vp_Length);
// The device's preparation at the factory: the first page of the bad-block
// map journal (marker 0xFEFE, age 1, no entries) in page 0 of the first
// good block from 2,008, with the controller's ECC. Big-endian: marker,
// age, then 127 entries of logical and replacement block, 0xFFFF = free;
// spare byte 3 = 0xFE.
void hostnand_Prepare();
// The controller's ECC of 512 data bytes.
void hostnand_Ecc(const u8* pp_Data, u8 (&ra_Ecc)[3]);

// Power cut during the program or erase that follows vp_OpsBefore more
// accepted ones (0: the next one). The seed picks which bits are hit.
void hostnand_ArmPowerCut(u32 vp_OpsBefore, u64 vp_Seed = 1);
void hostnand_DisarmPowerCut();
// Called once when the power is cut.
void hostnand_SetPowerCutHook(void (*pp_Hook)());
// The vp_Failures programs or erases that follow vp_OpsBefore more
// accepted ones fail.
void hostnand_ArmFailure(u32 vp_OpsBefore, u32 vp_Failures = 1);
// Every program and erase of a worn block fails (until set false).
void hostnand_SetBlockWorn(u32 vp_Block, bool vp_Worn);
// A bit of a page flipped in storage, or only on its next read.
void hostnand_FlipBit(u32 vp_Page, u32 vp_Column, u8 vp_Bit);
void hostnand_FlipOnNextRead(u32 vp_Page, u32 vp_Column, u8 vp_Bit);

// Counters since power on.
u32 hostnand_ProgramCount();   // accepted programs
u32 hostnand_EraseCount();     // accepted erases
u32 hostnand_BlockEraseCount(u32 vp_Block);
u32 hostnand_ProtocolFaults();
u32 hostnand_RefusedAccessCount();  // accesses while the power is off
