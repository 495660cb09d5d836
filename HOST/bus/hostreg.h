// The firmware's register access: 8- and 16-bit reads and writes of chip
// addresses on the register bus (hostbus.h says what answers), and a turn
// of a busy-wait loop.
#pragma once

#include "rtkgener.h"

u8 hostbus_Read8(u32 vp_Address);
void hostbus_Write8(u32 vp_Address, u8 vp_Value);
// vp_Address even; the byte at it is the high byte.
u16 hostbus_Read16(u32 vp_Address);
void hostbus_Write16(u32 vp_Address, u16 vp_Value);
// vp_Count words of pp_Values written in turn to the one address vp_Address
// (a device's data port): the same as as many hostbus_Write16 calls, the
// device looked up once.
void hostbus_Write16Block(u32 vp_Address, const u16* pp_Values, u32 vp_Count);

// True when every byte of [vp_Low, vp_High] belongs to a device: a range
// an outside party names may be accessed (no fault, no host memory).
bool hostbus_Mapped(u32 vp_Low, u32 vp_High);

// One turn of a loop that waits on a device: the processor's clock moves by
// one poll, and what became due meanwhile (device events, interrupts) runs.
void hostbus_BusyPoll();
// Up to vp_Most turns of a loop whose condition only an event or an
// interrupt can change: the turns stop after the one in which an event ran,
// an interrupt was taken or outside input came. Returns the turns made (at
// least one when vp_Most > 0); the clock and what ran are those of as many
// hostbus_BusyPoll calls.
u32 hostbus_BusyPolls(u32 vp_Most);
