/*
 * Storage for two battery values that other code shares through hbatdata.h.
 */
#include "hbatdata.h"

#include "din3gd.h"

bool v_hbat_LowBatIndication;
DIN_PROTECTED_RAM u8 v_hbat_StateOfChargeLevel = 255;
