// Operations of the synchronous part that are not built yet: the modes'
// sequences and inits, the idle schedulers' hooks, the packet rows of the
// mode queue, the dedicated measurements, the packet results and the RLC/MAC
// queues. Each placeholder in l1s9pending.cpp records that it ran
// (l1t_RecordPending); building one removes it there.
#pragma once

#include "l1s.h"
#include "l1s11idle.h"

// The packet rows of the mode queue not built yet (l1s8_16GprsModeQueueMessage
// hands them here).
void l1s8_16GprsRowPending(t_req* msg);
