// Battery manager until it is built: the battery is never low.
#include "hbat.h"

bool v_hbat_LowBatIndication;
