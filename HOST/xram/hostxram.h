// External RAM stand-in: the low 128 KiB of the external RAM as the bus
// sees it at HOSTXRAM_BASE, 16-bit wide (big-endian like the bus), with
// address-line faults. The firmware's own RAM is host memory; this window
// is what the start-up RAM test writes and reads through the bus.
//
// Faults act on the address lines A1..A16 before the cells are reached: a
// line stuck at 0 or at 1, or two lines shorted (each takes the AND of
// both, as wired-AND outputs do). Contents are zero at power-on; faults
// stay until cleared.
#pragma once

#include "rtkgener.h"

enum : u32 { HOSTXRAM_BASE = 0x01000000, HOSTXRAM_SIZE = 0x20000 };
enum : u8 { HOSTXRAM_LINES = 17 };  // A0..A16

// Claims [HOSTXRAM_BASE, HOSTXRAM_BASE + HOSTXRAM_SIZE) on the register bus;
// power-on clears the contents.
bool hostxram_AttachBus();
// Fault injection; false for a line outside A1..A16 (or a line shorted to
// itself).
bool hostxram_StuckLine(u8 vp_Line, bool vp_High);
bool hostxram_ShortLines(u8 vp_LineA, u8 vp_LineB);
void hostxram_ClearFaults();
// Contents and faults as at power-on.
void hostxram_Reset();
// The word the cells hold at an offset (no address fault applied).
u16 hostxram_Peek(u32 vp_Offset);
