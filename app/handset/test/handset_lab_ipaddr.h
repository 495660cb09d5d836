// The address of an IP stack instance's interface, in a file of its own: the
// IP stack's header and the PPP server's internal one name the same
// protocol constants.
#pragma once

#include "rtke.h"

u32 LabIpStackAddress(u16 instance);
