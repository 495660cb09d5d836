// Baseband chip registers used by start-up, interrupts and General Defense.
#pragma once

#include "hostreg.h"
#include "rtkgener.h"

enum : u32 {
  DIN_REG_MEMCTRL = 0xFFFF8002u,
  DIN_REG_ICU_ENABLE = 0xFFFF8102u,
  DIN_REG_ICU_PRIORITY = 0xFFFF8106u,
  DIN_REG_ICU_LEVEL = 0xFFFF8117u,
  DIN_REG_ICU_FIQ_SOURCE = 0xFFFF811Fu,
  DIN_REG_ICU_IRQ_SOURCE = 0xFFFF8123u,
  DIN_REG_ICU_PENDING_CLEAR = 0xFFFF8126u,
  DIN_REG_ICU_TYPE = 0xFFFF812Au,
  DIN_REG_GPIO = 0xFFFF840Au,
  DIN_REG_EXT_LINES = 0xFFFF8402u,
  DIN_REG_RESET = 0xFFFF9402u,
  DIN_REG_WATCHDOG = 0xFFFF940Au,
  DIN_REG_FRAME_TIMER = 0xFFFF9602u,
  DIN_REG_CGU = 0xFFFF9512u,
  DIN_REG_KEY_EVENT = 0xFFFF860Bu,  // keypad: action of the pending report
  DIN_REG_KEY_CODE = 0xFFFF8607u,
  // Timer units 0 and 1: control (channel n's compare interrupt enabled at
  // bit 2n + 1) and flags (channel n's compare reached at bit n).
  DIN_REG_TIMER0_CONTROL = 0xFFFF8902u,
  DIN_REG_TIMER0_FLAGS = 0xFFFF891Fu,
  DIN_REG_TIMER1_CONTROL = 0xFFFF9702u,
  DIN_REG_TIMER1_FLAGS = 0xFFFF971Fu,
};
enum : u16 { DIN_TIMER_CHANNEL_ENABLES = 0x02A8 };
enum : u8 { DIN_KEY_RELEASED = 2 };

// Data-flash areas.
enum : u32 {
  DIN_FLASH_DSP_AREA = 0x780000u,
  DIN_FLASH_HW_AREA = 0x78B000u,
  DIN_FLASH_L1_AREA = 0x790000u,
  DIN_FLASH_HISTORY = 0x798000u,
  DIN_FLASH_FINT_HISTORY = 0x79C000u,
  DIN_FLASH_CRASH_BACKUP = 0x7F0000u,
  DIN_FLASH_CRASH_RECORDS = 0x7F8000u,
};

inline u16 din5_Rd16(u32 a) { return hostbus_Read16(a); }
inline void din5_Wr16(u32 a, u16 v) { hostbus_Write16(a, v); }
inline u8 din5_Rd8(u32 a) { return hostbus_Read8(a); }
inline void din5_Wr8(u32 a, u8 v) { hostbus_Write8(a, v); }
