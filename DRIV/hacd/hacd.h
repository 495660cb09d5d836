// Accessory and charger detection: the process HACD (process 11, task 5)
// debounces the power chip's charger-voltage edges, reads the plug state
// (port 0xFFFF840A bit 4, chip register 4 bit 1, the charger) and tells ENV
// which accessories came and went; the processor link reports the headset
// through hacd1_37/38. It keeps the accessory bits of s_env_DeviceStatus.
#pragma once

#include "henmsg.h"
#include "rtke.h"

// Accessory bits (ENV's accessory word).
enum : u32 { HACD_CHARGER = 0x01, HACD_HEADSET = 0x02, HACD_JIG = 0x20 };

enum : t_OperationType {
  HARI_HACD_CHARGER_PLUG_IND = 0x0B4B,
  HARI_HACD_CHARGER_UNPLUG_IND = 0x0B53,
  HARI_HACD_ACC_DETECT_IND = 0x0B9B,
  HACD_TIMER_DEBOUNCE = 0x0B6E,
};
enum : u8 { HACD_SEMAPHORE = 40 };
enum : u32 { HACD_VCHG_FALL = 0x400000, HACD_VCHG_RISE = 0x800000, HACD_VCHG_RISE2 = 0x000100,
             HACD_VCHG_FALL2 = 0x000200 };
enum : u32 { HACD_ERR_BOUNCE = 0x4B000705, HACD_ERR_UNEXPECTED = 0x4BFF0000 };

u8 hacd0_20HeadSetState();  // 1: a headset is plugged (bit 6 of s_env_DeviceStatus)
u8 hacd0_13ChargerState();  // 1: a charger is plugged (chip register 38 bits 4-3)
extern u8 v_hacd_BackchargingState;

extern u8 v_hacd_AccState;      // the accessory bits last reported
extern u8 v_hacd_AccessoryState;  // the plug reading at the start
extern u8 v_hacd_StateVChg;     // 1 after a fall edge, 0 after a rise edge
extern u8 v_hacd_FirstStateCh;  // first edge of the debounce window: 5 fall, 6 rise, 0 none

// Creates the process (task 5's start).
void hacd1_00Init();
// Sent to ENV with HACD as transmitter (the processor link's headset).
void hacd1_37SentPlugInToENV(u32 vp_Bits);
void hacd1_38SentPlugOutToENV(u32 vp_Bits);
// Plug reading: bit 0 port bit 4, bit 2 chip register 4 bit 1, bit 3 charger.
u8 hacd1_42ReadJigRec();
u8 hacd1_45GetAccState(u8 vp_Reading);
// Chip interrupt treatments of the charger voltage.
void hacd0_03VChgFallInterrupt();
void hacd0_04VChgRiseInterrupt();

extern const t_OperationDescriptor s_hacd_NotInitialised[], s_hacd_Idle[];
