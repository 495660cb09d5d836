// Placeholders of the operations listed in l1a9pending.h: each records its
// call and does nothing more, except where a caller needs a result.
#include "l1a9pending.h"

t_l1a_PendingCall a_l1a_PendingCalls[L1A_PENDING_CALLS];
u32 v_l1a_PendingCallCount;
