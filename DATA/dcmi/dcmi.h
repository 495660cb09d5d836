// Data connection manager, process DCM (49): what the supervisors read of it.
#pragma once

#include "rtkgener.h"

// 2 when GPRS can carry a short message now.
enum : u8 { DCM_GPRS_AVAILABLE = 2 };
u8 dcm2_5GetGprsNetworkAvailability();
