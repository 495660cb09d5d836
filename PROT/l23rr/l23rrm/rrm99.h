// RR's current values by number, read by the supervisors in their own task.
// Its own header, since supervisor libraries below RR read it.
#pragma once

#include "rtkgener.h"

// 0xFFFF for a number not served. So far: 52, the camped cell's MCC as
// three hexadecimal digits (0x454 for 454), 0 while RR is not camped.
enum : u8 { RRM_VALUE_CAMPED_MCC = 52 };
u32 rrm99_00ReturnUnsignedValue(u8 vp_Index, u8 vp_Unused);
