// Operations of the synchronous part that are not built yet: the modes'
// sequences and inits, the idle schedulers' hooks, the packet rows of the
// mode queue, the dedicated measurements, the packet results and the RLC/MAC
// queues. Each placeholder in l1s9pending.cpp records that it ran
// (l1t_RecordPending); building one removes it there.
#pragma once

#include "l1s.h"
#include "l1s11idle.h"

// The packet result handlers.
void l1s17_0HandleResults(u16 vp_Code);
void l1s67_1HandleResults(u16 vp_Code);
void l1s17_3HandleResults(u16 vp_Code);

// Per-frame sequences of the modes (control loop, step 9).
void l1s11_7IdleSeq();
void l1s14_4PackFullCcchSeq();
void l1s13_1PackFullPccchSeq();
void l1s65_10TranSeq();

// The paging schedule of packet idle on the 51-multiframe at the
// hyperframe wrap (X = SleepCounter; vp_Slept after a multi-frame advance).
void l1s11_RebasePagingAtWrap(s16 X, bool vp_Slept);

// Mode inits and idle hooks of the mode queue.
void l1s11_5IdleCbchRead(t_CBCH_read_req* pp_Req);
void l1s11_6IdleCbchSkipStop(t_CBCH_skip_stop_req* pp_Req);
// The packet rows of the mode queue not built yet (l1s8_16GprsModeQueueMessage
// hands them here), the packet BA update and the high-priority neighbour queue.
void l1s8_16GprsRowPending(t_req* msg);
void l1s8_15GprsUpdBaGprs();
