// Interrupt-controller stand-in: the chip's interrupt controller registers
// as a view of the processor stand-in's interrupt lines (HOST/cpu). It holds
// no state of its own: a processor reset resets it.
//
// Registers (chip addresses 0xFFFF8100..0xFFFF812F):
//   0xFFFF8102 ier (16 bits): bit s = source s enabled.
//   0xFFFF8106, 810A, 810E, 8112 ipl0..ipl3 (16 bits): four 4-bit priority
//     fields each, sources 4n..4n+3 from the low nibble up; written levels
//     keep their low 3 bits.
//   0xFFFF8117 imr (8 bits): the current level; lines of a level not above
//     it are held off.
//   0xFFFF811F iidfiq, 0xFFFF8123 iidirq (8 bits, read only): the source
//     being served as FIQ / IRQ, 0xFF when none.
//   0xFFFF8126 ipir (16 bits): bit s = source s pending; writing a 0 bit
//     clears that request, a 1 leaves it.
//   0xFFFF812A icr (16 bits): a set bit makes the source a standard
//     interrupt (IRQ), a clear one a fast interrupt (FIQ).
// The byte registers sit at odd addresses; a byte write to an even address
// changes nothing. A byte read of a word register gives its half.
//
// Sources 0..15 each own the processor line of their number. The DMA lines
// 22, 23, 25..28 follow the enable bit, level and kind of the source whose
// priority field they share (6, 7, 9, 10, 11, 12).
#pragma once

#include "rtkgener.h"

enum : u32 {
  HOSTICU_BASE = 0xFFFF8100, HOSTICU_LAST = 0xFFFF812F,
  HOSTICU_IER = 0xFFFF8102, HOSTICU_IPL0 = 0xFFFF8106, HOSTICU_IPL3 = 0xFFFF8112,
  HOSTICU_LEVEL = 0xFFFF8117, HOSTICU_IID_FIQ = 0xFFFF811F, HOSTICU_IID_IRQ = 0xFFFF8123,
  HOSTICU_PENDING = 0xFFFF8126, HOSTICU_TYPE = 0xFFFF812A,
};

// The registers on the register bus (no power hooks: the processor's reset
// is the controller's).
bool hosticu_AttachBus();

u8 hosticu_Read8(u32 vp_Address);
void hosticu_Write8(u32 vp_Address, u8 vp_Value);
u16 hosticu_Read16(u32 vp_Address);
void hosticu_Write16(u32 vp_Address, u16 vp_Value);
