// Operations of the synchronous part that are not built yet: the modes'
// sequences and inits, the idle schedulers' hooks, the packet rows of the
// mode queue, the dedicated measurements, the packet results and the RLC/MAC
// queues. Each placeholder in l1s9pending.cpp records that it ran
// (l1t_RecordPending); building one removes it there.
#pragma once

#include "l1s.h"
#include "l1s11idle.h"

// Uplink allocation routines of the transfer.
void l1s15_1FixedBlockSeq();
void l1s15_2FixedBlockPeriodSeq();
void l1s15_5DynamicSeq();
// Polling and the transmit limits of a block start.
void l1s65_9PollingSeq();
void l1s15_16PurgeTxTimeslots();

// The packet result handlers.
void l1s17_0HandleResults(u16 vp_Code);
void l1s17_3HandleResults(u16 vp_Code);

// Per-frame sequences of the modes (control loop, step 9).
void l1s11_7IdleSeq();
void l1s12_7IdleSeq();
void l1s12_29IdleInitPart2();
void l1s14_4PackFullCcchSeq();
void l1s13_1PackFullPccchSeq();

// Paging schedules at the hyperframe wrap: the packet idle
// schedules of the 51- and 52-multiframes (X = SleepCounter; vp_Slept
// after a multi-frame advance); the PBCCH schedule after such an advance.
void l1s11_RebasePagingAtWrap(s16 X, bool vp_Slept);
void l1s12_RebasePagingAtWrap(s16 X, bool vp_Slept);
void l1s16_ResyncPbcchAtWrap();

// Mode inits and idle hooks of the mode queue.
void l1s12_0IdleBuildMinSleepTime();
void l1s11_5IdleCbchRead(t_CBCH_read_req* pp_Req);
void l1s11_6IdleCbchSkipStop(t_CBCH_skip_stop_req* pp_Req);
void l1s16_36UpdateOldSleepCounters();
// The packet rows of the mode queue (its execution step and the packet
// requests), the packet BA update and the high-priority neighbour queue.
void l1s8_16GprsModeQueueMessage(t_req* msg);
void l1s8_15GprsUpdBaGprs();
