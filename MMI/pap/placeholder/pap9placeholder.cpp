// The power and parameters module until it is built: no low battery.
#include "pap.h"

u8 gv_LowBattery;
u8 gv_BatLevel;
