// Stand-in for the baseband chip's two general-purpose timer units, as far
// as the firmware uses them: unit 0's compare channel 1 and unit 1's compare
// channel 2. Each unit is a free-running 16-bit counter on the processor's
// virtual clock and one compare register.
//
// Unit 0 registers (chip addresses):
//   0xFFFF8902 control (16 bits): bit 3 = compare-1 interrupt enabled; the
//     other bits are kept as written.
//   0xFFFF890A counter (16 bits, read only): virtual time / 20 us.
//   0xFFFF890E compare 1 (16 bits).
//   0xFFFF891F flags (8 bits): bit 1 = compare 1 reached; written bits
//     are kept (writing bit 1 as 0 clears it).
//
// Unit 1 registers:
//   0xFFFF9702 control (16 bits): bit 7 = compare-2 interrupt enabled; the
//     other bits are kept as written.
//   0xFFFF970A counter (16 bits, read only): virtual time in steps of
//     64/13 us (13 MHz / 64).
//   0xFFFF9716 compare 2 (16 bits).
//   0xFFFF971F flags (8 bits): bit 3 = compare 2 reached; written bits
//     are kept (writing bit 3 as 0 clears it).
//
// The units' other registers (0xFFFF8900..0xFFFF893F, 0xFFFF9700..0xFFFF97FF)
// are plain storage.
//
// When a counter reaches its compare value, the unit's flag is set; while
// the flag and the unit's enable bit are both set the timers' interrupt
// line 4 is requested (both units share it).
#pragma once

#include "rtkgener.h"

enum : u32 {
  HOSTTIMER_BASE = 0xFFFF8900, HOSTTIMER_LAST = 0xFFFF893F,
  HOSTTIMER_CONTROL = 0xFFFF8902, HOSTTIMER_COUNTER = 0xFFFF890A,
  HOSTTIMER_COMPARE1 = 0xFFFF890E, HOSTTIMER_FLAGS = 0xFFFF891F,
  HOSTTIMER1_BASE = 0xFFFF9700, HOSTTIMER1_LAST = 0xFFFF97FF,
  HOSTTIMER1_CONTROL = 0xFFFF9702, HOSTTIMER1_COUNTER = 0xFFFF970A,
  HOSTTIMER1_COMPARE2 = 0xFFFF9716, HOSTTIMER1_FLAGS = 0xFFFF971F,
};
enum : u8 { HOSTTIMER_LINE = 4 };
enum : u16 { HOSTTIMER_CTL_COMPARE1 = 0x0008, HOSTTIMER1_CTL_COMPARE2 = 0x0080 };
enum : u8 { HOSTTIMER_FLAG_COMPARE1 = 0x02, HOSTTIMER1_FLAG_COMPARE2 = 0x08 };
constexpr u64 HOSTTIMER_STEP_NS = 20000;
// Unit 1 counts 13 steps every 64 us.
constexpr u64 HOSTTIMER1_STEPS = 13, HOSTTIMER1_PER_NS = 64000;

// Reset state of both units on the processor stand-in's clock (call after
// hostcpu_Reset).
void hosttimer_Reset();
// Both units' blocks on the register bus; power-on and warm reset are
// hosttimer_Reset.
bool hosttimer_AttachBus();

// The modelled registers of either unit (the others are plain).

u8 hosttimer_Read8(u32 vp_Address);
void hosttimer_Write8(u32 vp_Address, u8 vp_Value);
u16 hosttimer_Read16(u32 vp_Address);
void hosttimer_Write16(u32 vp_Address, u16 vp_Value);
