// Battery manager: what others read of the battery's state.
#pragma once

#include "rtkgener.h"

extern bool v_hbat_LowBatIndication;  // the battery is low
extern u8 v_hbat_StateOfChargeLevel;  // 0, 5, 10, 15, 20 or 255 (unknown)
