// Battery section (3, t_hee_CharBatParam): calibration of the converter and
// the charge limits, big-endian s32 fields after the 8-byte header. Units:
// microvolts, millionths of a degree Celsius, minutes.
#pragma once

#include "hfda.h"

enum : u16 {
  HEE_BAT_VOLTAGE_COEF = 8,
  HEE_BAT_VOLTAGE_OFFSET = 12,
  HEE_BAT_AUDIO_COEF = 16,
  HEE_BAT_AUDIO_OFFSET = 20,
  HEE_BAT_CURRENT_COEF = 24,
  HEE_BAT_CURRENT_OFFSET = 28,
  HEE_BAT_VOLTAGE_MAX_TO_CHARGE = 32,
  HEE_BAT_SECURITY_TIMER = 36,  // minutes
  HEE_BAT_TEMP_MIN_TO_CHARGE = 40,
  HEE_BAT_TEMP_MAX_TO_CHARGE = 44,
  HEE_BAT_TEMP_MIN_TO_RESTART = 48,
  HEE_BAT_TEMP_MAX_TO_RESTART = 52,
  HEE_BAT_CHARGE_LEVELS = 56,  // a_hee_LiIonChargeLevel[4]: four thresholds each
  HEE_BAT_PA_COMPENSATION = 120,
  HEE_BAT_DROP_VOLT = 124,
  HEE_BAT_END = 128,
};

// Field at a byte offset of the RAM image.
inline s32 hee_BatParam(u16 vp_Offset) {
  const u8* p = s_hee_BatParam + vp_Offset;
  return static_cast<s32>(static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 |
                          static_cast<u32>(p[2]) << 8 | p[3]);
}
inline void hee_SetBatParam(u8* pp_Image, u16 vp_Offset, s32 vp_Value) {
  const u32 v = static_cast<u32>(vp_Value);
  pp_Image[vp_Offset] = static_cast<u8>(v >> 24);
  pp_Image[vp_Offset + 1] = static_cast<u8>(v >> 16);
  pp_Image[vp_Offset + 2] = static_cast<u8>(v >> 8);
  pp_Image[vp_Offset + 3] = static_cast<u8>(v);
}
// Threshold n (0..3: ChargeLevel1..4) of charge-level set r (0..3).
inline s32 hee_ChargeLevel(u8 vp_Set, u8 vp_Level) {
  return hee_BatParam(static_cast<u16>(HEE_BAT_CHARGE_LEVELS + 16 * vp_Set + 4 * vp_Level));
}
