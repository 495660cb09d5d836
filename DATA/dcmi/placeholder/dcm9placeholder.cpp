// The data connection manager until it is built: GPRS never carries SMS.
#include "dcmi.h"

u8 dcm2_5GetGprsNetworkAvailability() { return 0; }
