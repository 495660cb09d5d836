// Operations of the synchronous part that are not built yet: the modes'
// sequences and inits, the idle schedulers' hooks, the packet rows of the
// mode queue, the dedicated measurements, the packet results and the RLC/MAC
// queues. Each placeholder in l1s9pending.cpp records that it ran
// (l1t_RecordPending); building one removes it there.
#pragma once

#include "l1s.h"
#include "l1s11idle.h"

// The transfer's ignored codes (333 to 336, 344 to 346, 353) with their
// skip counters.
void l1s17_3TransferIgnored(u16 vp_Code);
// What the packet results call of the 52-multiframe and PCCCH access modes.
void l1s13_7SetNewPageMode();

// Per-frame sequences of the modes (control loop, step 9).
void l1s13_1PackFullPccchSeq();

// The packet rows of the mode queue not built yet (l1s8_16GprsModeQueueMessage
// hands them here).
void l1s8_16GprsRowPending(t_req* msg);
