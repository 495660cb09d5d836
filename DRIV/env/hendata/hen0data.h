// The environment's power-state records and flags that other drivers read.
#pragma once

#include "rtkgener.h"

// Power state (protected RAM). Byte 0 holds the flags, most significant bit
// first; two spare bytes follow.
struct t_env_MobileState {
  u8 v_Bits;
  u8 v_dummy1;
  u8 v_dummy2;
  u8 v_Spare;
};
enum : u8 {
  ENV_MOBILE_ON = 0x80,        // v_env_MobileOnOff
  ENV_MOBILE_PLUGGED = 0x40,   // v_env_MobilePluggedUnplugged
  ENV_MOBILE_ALARM = 0x20,     // v_env_AlarmWakeUp
};

// Accessories present (protected RAM), byte 0 most significant bit first.
typedef struct st_env_DeviceStatus {
  u8 v_Flags;
  u8 v_dummy1;
  u8 v_dummy2;
  u8 v_Spare;
} t_env_DeviceStatus;
enum : u8 {
  ENV_DEVICE_CHARGER = 0x80,    // v_env_ChargerPlugged
  ENV_DEVICE_EARJACK = 0x40,    // v_env_EarjackPlugged
  ENV_DEVICE_JIG = 0x20,        // v_env_JigPlugged
  ENV_DEVICE_DATA = 0x10,       // v_env_DataPlugged
  ENV_DEVICE_CARKIT = 0x08,     // v_env_CarkitPlugged
  ENV_DEVICE_HANDSTRAP = 0x04,  // v_env_HandstrapPlugged
  ENV_DEVICE_CRADLE = 0x02,     // v_env_CradlePlugged
};

extern t_env_MobileState s_env_MobileState;
extern u8 v_env_PhaseSwitchoff;  // 1 while switching off

// Radio temperature in degrees, kept by the cyclic process's measurements.
extern s32 v_hen_RadioTempDegree;
extern bool v_hen_RadioTempMeasured;
// False and the last radio temperature once one was measured, else true.
bool hen7_71ReturnRadioTemperatureInDegree(s32* pp_Degrees);
extern t_env_DeviceStatus s_env_DeviceStatus;

inline bool env_MobileFlag(u8 vp_Mask) { return (s_env_MobileState.v_Bits & vp_Mask) != 0; }
inline void env_SetMobileFlag(u8 vp_Mask, bool vp_On) {
  s_env_MobileState.v_Bits = static_cast<u8>(vp_On ? s_env_MobileState.v_Bits | vp_Mask
                                                     : s_env_MobileState.v_Bits & ~vp_Mask);
}
inline bool env_DeviceFlag(u8 vp_Mask) { return (s_env_DeviceStatus.v_Flags & vp_Mask) != 0; }
inline void env_SetDeviceFlag(u8 vp_Mask, bool vp_On) {
  s_env_DeviceStatus.v_Flags = static_cast<u8>(vp_On ? s_env_DeviceStatus.v_Flags | vp_Mask
                                                      : s_env_DeviceStatus.v_Flags & ~vp_Mask);
}

// Production-line module test running (keys go to the part test).
extern u8 v_hen_HW_ModuleTest;
// Power amplifier of the second source fitted (bit 0 of setup block 0x0701).
extern u8 v_hen_PA_TypeSource2;

// Power-chip interrupt callbacks (on-key held 1 s, on-key pressed while
// charging switched off, low battery, on-key edge).
void hen0_5Onkey_1s_Interrupt();
void hen0_3IndicateOnkeyPressed();
void hen0_8LowBat_Interrupt();
void hen0_4Onkey_HL_Interrupt();
extern u8 v_hen_lowbat_interrupt;

// The synthesiser's volume tables, filled from the settings at the start
// and read by the melody functions.
extern u8 MelodyLevel[6];
extern u8 PowerMelodyLevel[6];
extern u8 EarMelodyVol[6];
