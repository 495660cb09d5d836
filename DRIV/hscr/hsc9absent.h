// State of modules that are not built yet, as the display driver reads it.
// Each has a weak placeholder in hsc9absent.cpp; the owning module's own
// definition replaces it when that module is linked.
#pragma once

#include "rtkgener.h"

// Environment: handset state; bit 7 of the first byte is v_env_MobileOnOff.
struct t_env_MobileState {
  u8 v_Bits;
  u8 v_dummy1;
  u8 v_dummy2;
  u8 v_Spare;
};
extern t_env_MobileState s_env_MobileState;
enum : u8 { HSC_ENV_MOBILE_ON = 0x80 };

// MMI: start cause (7 factory test, 4 and 2 other start kinds).
extern u8 v_MMI_InitCause;
