// Forwarding filter's tables.
#pragma once

#include "rtkgener.h"

enum : u8 { TIPC_FORWARD_KEEP = 52, TIPC_FORWARD_SKIP = 74 };
extern const u16 a_tipc_ForwardKeep[TIPC_FORWARD_KEEP];
extern const u16 a_tipc_ForwardSkip[TIPC_FORWARD_SKIP];

// The link handed the supervisor a request of the master (an SMS request,
// sent as from the MMI): its answer is the master's. Answers to the MMI's
// own SMS requests stay with the MMI.
void Tipc2_04MasterSmsRequestSent(u16 vp_Op);
