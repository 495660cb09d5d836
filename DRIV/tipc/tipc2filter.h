// Forwarding filter's tables.
#pragma once

#include "rtkgener.h"

enum : u8 { TIPC_FORWARD_KEEP = 52, TIPC_FORWARD_SKIP = 74 };
extern const u16 a_tipc_ForwardKeep[TIPC_FORWARD_KEEP];
extern const u16 a_tipc_ForwardSkip[TIPC_FORWARD_SKIP];
