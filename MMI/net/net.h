// Network-selection application: the flags the network supervisor reads
// and writes.
#pragma once

#include "rtkgener.h"

// While non-zero, a failed registration gives only the no-registration
// indication.
extern u8 gv_AutomaticSelectStatus;
// EF SPN byte 0 (display condition), written by the network supervisor.
extern u8 gv_DispCondition;
