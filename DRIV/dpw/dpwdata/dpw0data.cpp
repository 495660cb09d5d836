/*
 * Storage only, with no logic; the veto field sits in protected RAM.
 */
#include "dpwdata.h"

#include "din3gd.h"

DIN_PROTECTED_RAM u32 v_dpw_SleepBitField;
u8 v_dpw_StopSleepExit;
s16 v_dpw_SumDeltaFoi;
