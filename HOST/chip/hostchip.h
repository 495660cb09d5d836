// The baseband chip's plain peripheral registers, its watchdog, its reset
// status and the TDMA frame timer, as the start-up, interrupt and error
// code meet them. (The interrupt controller, UARTs, DMA units, timer unit
// 0, SIM interface, I2C controller, keypad and DSP host port are stand-ins
// of their own.)
//
// Registers: plain storage, 16-bit words big-endian (the byte at the even
// address is the high byte), cleared at power-on and at a warm reset. The
// chip owns these blocks of the register bus:
//   0xFFFF8000..80FF  system and memory control (0xFFFF8002: memory control,
//                     also the I2C interrupt control and the DMA units'
//                     start step)
//   0xFFFF8260..82FF  DMA units 6 and up
//   0xFFFF8400..84FF  external lines and GPIO, but for 0xFFFF8402..8403
//                     (the keypad controller's control word)
//   0xFFFF8700..87FF  timer interrupt block
//   0xFFFF9400..94FF  reset and watchdog:
//     0xFFFF9402 reset status: bit 6 (of the low byte) = the last reset
//                came from the watchdog
//     0xFFFF940A watchdog: a 16-bit write of n reloads it; it expires
//                n x HOSTCHIP_WATCHDOG_NS_PER_UNIT later
//   0xFFFF9300..93FF  sleep counters: 0xFFFF9302 long, 0xFFFF9306 short
//                     (16 bits, frames; read back the frames left)
//   0xFFFF9500..95FF  clock generation, but for cguc 0xFFFF9512..9513 (the
//                     UART stand-in's); 0xFFFF9502 bit 10 stops the
//                     processor's clock (see below)
//   0xFFFF9600..96FF  frame timer block (0xFFFF9602 timebase, read-only:
//                     the position in the current frame on the virtual
//                     clock, 0 to 19,999 ticks, or the scripted values)
//
// GPIO inputs: a bit of the GPIO register 0xFFFF840A may be wired to an
// input pin of the board (hostchip_SetGpioInput); it then reads the pin's
// level, and writes leave it. The wiring and the levels outlast power-on
// and warm reset (they are the board's, not the chip's).
//
// External line 1: while 0xFFFF8406 has bits 11 and 12 set (the line taken
// from GPIO bit 9), every change of the level of GPIO input 9 requests
// interrupt source 1 (both edges; the edge flags and polarity bits of
// 0xFFFF8402 are plain bits of the keypad stand-in's control word).
//
// Frame timer: the TDMA frame interrupt (source 14) every 60/13 ms from
// power-on or warm reset, on the processor's virtual clock. A frame lock
// may set the length of the current frame (hostchip_SetFrameLength) to
// follow a network's frame clock; the next frame is nominal again.
//
// Sleep: setting bit 10 of 0xFFFF9502 with a sleep counter above 0 puts
// the chip in deep sleep: frames pass without their interrupt, each takes
// one from the counter in use (the long one when both are loaded), and at
// 0 the wake-up interrupt (FIQ source 15) ends the sleep. Clearing bit 10
// first (the processor woke for another request) ends it the same way,
// with the frames left in the counter. Bit 10 without a counter is a clock
// halt only: the bit is kept and nothing else changes.
// The watchdog counts on the main clock: deep sleep holds it, and it goes
// on with what it had left when the sleep ends.
//
// Power-on: registers cleared, reset status 0, watchdog stopped, frame
// timer started. Warm reset: the same, but the reset status tells a reset
// that followed the watchdog's expiry.
#pragma once

#include "rtkgener.h"

enum : u32 {
  HOSTCHIP_RESET_STATUS = 0xFFFF9402u,
  HOSTCHIP_WATCHDOG = 0xFFFF940Au,
  HOSTCHIP_WATCHDOG_NS_PER_UNIT = 250000,
};
enum : u32 { HOSTCHIP_TIMEBASE = 0xFFFF9602u, HOSTCHIP_TIMEBASE_TICKS = 20000 };
enum : u8 { HOSTCHIP_FRAME_SOURCE = 14, HOSTCHIP_RESET_BY_WATCHDOG = 0x40 };
enum : u32 {
  HOSTCHIP_SLEEP_LONG = 0xFFFF9302u,
  HOSTCHIP_SLEEP_SHORT = 0xFFFF9306u,
  HOSTCHIP_CLOCK_CONTROL = 0xFFFF9502u,
};
enum : u16 { HOSTCHIP_CLOCK_STOP = 0x0400 };
enum : u8 { HOSTCHIP_WAKEUP_SOURCE = 15 };
enum : u32 { HOSTCHIP_EXT_ROUTING = 0xFFFF8406u };
enum : u16 { HOSTCHIP_EXT1_FROM_GPIO9 = 0x1800 };
enum : u8 { HOSTCHIP_EXT1_SOURCE = 1, HOSTCHIP_EXT1_GPIO_BIT = 9 };

bool hostchip_AttachBus();
void hostchip_PowerOn();
void hostchip_WarmReset();
// Registers and reset status cleared, nothing started (for tests, after
// the processor's reset).
void hostchip_ClearRegisters();

u8 hostchip_Read8(u32 vp_Address);
void hostchip_Write8(u32 vp_Address, u8 vp_Value);
u16 hostchip_Read16(u32 vp_Address);
void hostchip_Write16(u32 vp_Address, u16 vp_Value);

// Called on the firmware thread when the watchdog expires; the machine
// (harness, runner) decides what follows.
void hostchip_OnWatchdog(void (*pp_Listener)());
// Called after every write of the GPIO register 0xFFFF840A (whose bit 11
// holds the DSP in reset while clear), with its value before and after.
enum : u32 { HOSTCHIP_GPIO = 0xFFFF840Au };
void hostchip_OnGpioWrite(void (*pp_Listener)(u16 vp_Old, u16 vp_New));
// Wires GPIO bit vp_Bit (0..15) to an input pin and sets the pin's level
// (true = high, the bit reads 1). A change of input 9's level may request
// external line 1 (see above).
void hostchip_SetGpioInput(u8 vp_Bit, bool vp_High);
// Called at every frame tick with the new frame count, before the frame
// interrupt is raised (the DSP's frame clock).
void hostchip_OnFrame(void (*pp_Listener)(u64 vp_Frame));
// Stops the watchdog and the frame timer (the supply is cut).
void hostchip_Stop();
// 16-bit writes to the watchdog since power-on.
u32 hostchip_WatchdogReloads();
u64 hostchip_FrameCount();
// The current frame ends vp_Ns after it started (0: 60/13 ms), at the
// earliest now.
void hostchip_SetFrameLength(u64 vp_Ns);
// Virtual time at which the current frame started.
u64 hostchip_FrameStartTime();
// Sleep figures since power-on: deep sleeps entered, frames passed in deep
// sleep, writes of bit 10 that only halted the clock.
struct t_hostchip_Sleep {
  u32 v_DeepSleeps;
  u64 v_FramesSlept;
  u32 v_Halts;
};
t_hostchip_Sleep hostchip_SleepFigures();
bool hostchip_InDeepSleep();
// A request from outside the frame timer (another interrupt source of the
// chip) ends a deep sleep: the wake-up interrupt, the frames left stay in
// the counter. Nothing when not in deep sleep.
void hostchip_WakeUp();
// The next reads of the timebase return these values, in order; then it
// follows the clock again. (Firmware code takes no virtual time.)
void hostchip_ScriptTimebase(const u16* pp_Values, u32 vp_Count);
