// Battery manager: what others read of the battery's state.
#pragma once

#include "rtkgener.h"

extern bool v_hbat_LowBatIndication;  // the battery is low
