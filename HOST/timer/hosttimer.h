// Stand-in for the general-purpose timer unit 0 of the baseband chip, as
// far as its compare channel 1 is used: a free-running 16-bit counter of
// 20 us steps on the processor's virtual clock and one compare register.
//
// Registers (chip addresses):
//   0xFFFF8902 control (16 bits): bit 3 = compare-1 interrupt enabled; the
//     other bits are kept as written.
//   0xFFFF890A counter (16 bits, read only): virtual time / 20 us.
//   0xFFFF890E compare 1 (16 bits).
//   0xFFFF891F flags (8 bits): bit 1 = compare 1 reached; written bits
//     are kept (writing bit 1 as 0 clears it).
//
// The unit's other registers (0xFFFF8900..0xFFFF893F) are plain storage.
//
// When the counter reaches compare 1, flag bit 1 is set; while it and
// control bit 3 are both set the timers' interrupt line 4 is requested.
#pragma once

#include "rtkgener.h"

enum : u32 {
  HOSTTIMER_BASE = 0xFFFF8900, HOSTTIMER_LAST = 0xFFFF893F,
  HOSTTIMER_CONTROL = 0xFFFF8902, HOSTTIMER_COUNTER = 0xFFFF890A,
  HOSTTIMER_COMPARE1 = 0xFFFF890E, HOSTTIMER_FLAGS = 0xFFFF891F,
};
enum : u8 { HOSTTIMER_LINE = 4 };
enum : u16 { HOSTTIMER_CTL_COMPARE1 = 0x0008 };
enum : u8 { HOSTTIMER_FLAG_COMPARE1 = 0x02 };
constexpr u64 HOSTTIMER_STEP_NS = 20000;

// Reset state on the processor stand-in's clock (call after hostcpu_Reset).
void hosttimer_Reset();
// The unit's block on the register bus; power-on and warm reset are
// hosttimer_Reset.
bool hosttimer_AttachBus();

// The modelled registers (the others are plain).

u8 hosttimer_Read8(u32 vp_Address);
void hosttimer_Write8(u32 vp_Address, u8 vp_Value);
u16 hosttimer_Read16(u32 vp_Address);
void hosttimer_Write16(u32 vp_Address, u16 vp_Value);
