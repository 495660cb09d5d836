// Forwarding filter's tables and the master's requests it follows.
#pragma once

#include "rtkgener.h"

enum : u8 { TIPC_FORWARD_KEEP = 52, TIPC_FORWARD_SKIP = 74 };
extern const u16 a_tipc_ForwardKeep[TIPC_FORWARD_KEEP];
extern const u16 a_tipc_ForwardSkip[TIPC_FORWARD_SKIP];

// The link handed the supervisor a request of the master (an SMS request,
// sent as from the MMI): its answer is the master's. Answers to the MMI's
// own SMS requests stay with the MMI. The same for price-per-unit requests.
void Tipc2_04MasterSmsRequestSent(u16 vp_Op);

// The link handed the call supervisor a request of the master (as from the
// MMI); vp_CallId is the call it names (0: none). Its answer is the
// master's; an incoming call the master accepts, answers or rejects becomes
// the master's unless the MMI holds it; from then on the master takes
// incoming calls while the MMI has none.
void Tipc2_05MasterCallRequestSent(u16 vp_Op, u8 vp_CallId);

// Who holds a call identity (1..7) for the filter.
enum : u8 { TIPC_CALL_NOBODY = 0, TIPC_CALL_MASTER = 1, TIPC_CALL_MMI = 2 };
u8 Tipc2_06CallOwner(u8 vp_CallId);
// Forgets the calls, the master's waiting requests and whether it takes calls.
void Tipc2_07ResetFilter();
