// Battery manager until it is built: the battery is never low and its
// level unknown.
#include "hbat.h"

bool v_hbat_LowBatIndication;
u8 v_hbat_StateOfChargeLevel = 255;
