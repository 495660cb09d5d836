// The kernel of the message benchmarks: two tasks whose processes play
// ping-pong. A pong sets A's process off; while gv_bk_Remaining is not 0 it
// counts one down and pings B, whose process answers each ping with a
// pong. A pong sent from task 0 therefore runs gv_bk_Remaining round trips
// before both tasks wait on their mailboxes again:
//
//   benchkernel_Start();
//   gv_bk_Remaining = 1000;
//   benchkernel_SetOff();  // returns after the 1000 round trips
#pragma once

#include "rtke.h"

enum : u8 { BK_TASK_A = 10, BK_PRIO_A = 150, BK_TASK_B = 11, BK_PRIO_B = 160 };
enum : u8 { BK_PROC_A = PROCESS_SN, BK_PROC_B = PROCESS_DSM };

// Round trips left in the current run.
inline u32 gv_bk_Remaining;

// The kernel as the kernel start leaves it, the calling thread as task 0,
// and the two ping-pong tasks waiting on their mailboxes.
void benchkernel_Start();
// A pong from task 0 to A's process: runs gv_bk_Remaining round trips.
void benchkernel_SetOff();
