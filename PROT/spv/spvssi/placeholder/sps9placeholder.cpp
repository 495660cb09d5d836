// The supplementary-services supervisor until it is built: no string is a
// command.
#include "spvssi.h"

u8 sps3_1CheckGsmString(const char*, t_upv_AppiSsRestriction*) { return 0; }
