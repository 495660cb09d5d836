// Stand-in for the ZMT7702x power-management chip: an I2C device at
// address byte 0x12 (0x13 for reading) with a register pointer (the first
// byte written after the address) that advances with every byte.
//
// Registers modelled:
//   0, 1, 2    interrupt flags of sources 0-7, 8-15, 16-23; reading a flag
//              register over the bus clears it
//   3          on/off control: setting bit 0 switches the chip off (the
//              switch-off listener is told); other bits are kept
//   4          power-on and plug status (plain; bit 1 low while the test jig
//              is attached, high at power-on)
//   6-9        real-time clock: seconds counter, least significant first,
//              running with the processor's virtual clock
//   10-13      alarm counter; the counter reaching it raises source 3
//   15, 16, 17 interrupt masks (1 = masked), 0xFF at power-on
//   34         SIM interface control: bit 4 supply on, bit 0 3 V (else
//              1.8 V); the SIM supply listener is told of every change
//   35         SIM status: bit 0 interface active (read only), bit 1 card
//              present (read only), other bits kept
//   38         charger status: bits 4-3 not 0 while a charger is plugged
//   others     plain bytes
//
// Interrupt sources (flag bit n of register n / 8): 0 low battery, 2 clock
// minute, 3 clock alarm, 4 on-key released, 5 on-key pressed, 6 on-key
// held 1 s, 8/23 charger voltage rise (charger unplugged), 9/22 charger
// voltage fall (charger plugged), 14 charger event, 16-21 SIM interface
// events. A flag is set whether or not its source is masked; the chip's
// interrupt output is asserted while a flag of an unmasked source is set.
#pragma once

#include "rtkgener.h"

enum : u8 { HOSTPMIC_ADDRESS = 0x12, HOSTPMIC_NB_SOURCES = 24 };
enum : u8 {
  HOSTPMIC_SRC_LOW_BAT = 0, HOSTPMIC_SRC_RTC_MINUTE = 2, HOSTPMIC_SRC_RTC_ALARM = 3,
  HOSTPMIC_SRC_ONKEY_RELEASED = 4, HOSTPMIC_SRC_ONKEY_PRESSED = 5, HOSTPMIC_SRC_ONKEY_1S = 6,
  HOSTPMIC_SRC_VCHG_RISE = 8, HOSTPMIC_SRC_VCHG_FALL = 9, HOSTPMIC_SRC_CHARGER = 14,
  HOSTPMIC_SRC_SIM_VCCERR = 16, HOSTPMIC_SRC_SIM_INSERTED = 17, HOSTPMIC_SRC_SIM_EXTRACTED = 18,
  HOSTPMIC_SRC_SIM_MUTE = 19, HOSTPMIC_SRC_SIM_EARLY = 20, HOSTPMIC_SRC_SIM_READY = 21,
  HOSTPMIC_SRC_VCHG_FALL2 = 22, HOSTPMIC_SRC_VCHG_RISE2 = 23,
};
// Battery voltage under which the low-battery source is raised.
enum : s32 { HOSTPMIC_LOW_BAT_UV = 3300000 };
enum : u8 { HOSTPMIC_SIM_OFF = 0, HOSTPMIC_SIM_1V8 = 1, HOSTPMIC_SIM_3V = 2 };

// Power-on state; the chip is attached to the I2C stand-in at 0x12.
// Call after hosti2c_Reset and hostcpu_Reset.
void hostpmic_Reset();

// Joins the register bus for its power hooks (it has no registers there):
// power-on is hostpmic_Reset and hostpmic_ConnectSimSlot (after the I2C and
// SIM stand-ins' own, so join after them); a warm reset holds the clock
// before the processor's reset and resumes it after.
bool hostpmic_JoinBus();

// The chip runs on across a reset of the processor, whose clock restarts
// at 0: hold before hostcpu_Reset, resume after it.
void hostpmic_HoldClock();
void hostpmic_ResumeClock();

// Register contents without side effects (tests).
u8 hostpmic_Peek(u8 vp_Register);
void hostpmic_Poke(u8 vp_Register, u8 vp_Value);
// The chip refuses the next n transfers addressed to it (no acknowledge).
void hostpmic_RefuseNext(u32 vp_Count);

// Interrupt sources.
void hostpmic_Raise(u8 vp_Source);
u32 hostpmic_Flags();  // bit n = source n
u32 hostpmic_Masks();  // bit n = source n masked
bool hostpmic_IntAsserted();
// Told of every change of the interrupt output.
void hostpmic_SetIntListener(void (*pp_Listener)(bool vp_Asserted));

// On key: press raises 5 (and 6 when still held 1 s later), release 4.
void hostpmic_OnKey(bool vp_Pressed);

// Battery and charger.
void hostpmic_SetBatteryMicrovolts(s32 vp_Microvolts);
s32 hostpmic_BatteryMicrovolts();
void hostpmic_PlugCharger(bool vp_Plugged);
bool hostpmic_ChargerPlugged();
// The factory-test jig attached (register 4 bit 1 low) or not.
void hostpmic_SetJig(bool vp_Present);
// A charger event: register 38 takes the value, source 14 is raised.
void hostpmic_ChargerEvent(u8 vp_Register38);

// Real-time clock counter (seconds) as the chip holds it now.
u32 hostpmic_RtcCounter();
void hostpmic_SetRtcCounter(u32 vp_Seconds);

// SIM interface supply and card.
u8 hostpmic_SimSupply();
void hostpmic_SetSimSupplyListener(void (*pp_Listener)(u8 vp_Supply));
void hostpmic_SetSimCardPresent(bool vp_Present);
// The presence line as the slot is when the chip is wired to it, without a
// source raised.
void hostpmic_SetSimPresence(bool vp_Present);

// Wires the chip to the processor's SIM slot stand-in: the SIM supply
// activates and deactivates the card (3 V class B, 1.8 V class C) and
// raises source 21; an early or missing answer to reset raises source 20
// or 19; the chip's interrupt output, when asserted, sets the slot's
// card-event status bit and its status interrupt (the chip's interrupt
// reaches the processor through the SIM interface). Replaces the supply and
// interrupt listeners. The presence line then shows whether a card is in
// the slot.
void hostpmic_ConnectSimSlot();

// Switch-off: register 3 written with bit 0 set (the listener is told of
// every such write).
bool hostpmic_SwitchedOff();
void hostpmic_SetSwitchOffListener(void (*pp_Listener)());
