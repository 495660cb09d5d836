// Accessory and charger detection.
#pragma once

#include "rtkgener.h"

u8 hacd0_20HeadSetState();  // 1: a headset is plugged
u8 hacd0_13ChargerState();  // 1: a charger is plugged
extern u8 v_hacd_BackchargingState;
