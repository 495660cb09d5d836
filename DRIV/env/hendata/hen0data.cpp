/*
 * Holds the power, accessory and melody-volume state shared with other drivers, and returns the
 * radio temperature, leaving *pp_Degrees untouched when none has been measured.
 */
#include "hen0data.h"

#include "din3gd.h"

// Kept across a software restart (protected RAM).
DIN_PROTECTED_RAM t_env_MobileState s_env_MobileState;
DIN_PROTECTED_RAM t_env_DeviceStatus s_env_DeviceStatus;
u8 v_hen_HW_ModuleTest;
u8 MelodyLevel[6];
u8 PowerMelodyLevel[6];
u8 EarMelodyVol[6];
u8 v_hen_PA_TypeSource2;
u8 v_env_PhaseSwitchoff;
s32 v_hen_RadioTempDegree;
bool v_hen_RadioTempMeasured;

bool hen7_71ReturnRadioTemperatureInDegree(s32* pp_Degrees) {
  if (!v_hen_RadioTempMeasured) return true;
  *pp_Degrees = v_hen_RadioTempDegree;
  return false;
}
