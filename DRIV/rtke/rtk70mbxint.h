// Mailbox internals shared by the mailbox, saved-queue and timer files.
#pragma once

#include <cstring>

#include "rtkcore.h"
#include "rtkmsg.h"

// A queue element is a block header or a timer element; both keep their
// 32-bit queue link at the same offset.
enum : u32 { RTK_QUEUE_LINK_OFFSET = 4 };

inline u32 rtk_GetLink(const void* pp_Elem) {
  u32 vl_Link;
  std::memcpy(&vl_Link, static_cast<const u8*>(pp_Elem) + RTK_QUEUE_LINK_OFFSET, sizeof vl_Link);
  return vl_Link;
}
inline void rtk_SetLink(void* pp_Elem, u32 vp_Link) {
  std::memcpy(static_cast<u8*>(pp_Elem) + RTK_QUEUE_LINK_OFFSET, &vp_Link, sizeof vp_Link);
}
inline void* rtk_LinkTarget(u32 vp_Link) { return rtk_U32ToPtr(vp_Link & ~RTK_LINK_TIMER); }

inline t_RtkTaskDesc* rtk_Task(u8 vp_TaskId) { return &a_TaskDescTable[vp_TaskId]; }

// Sets event bits of a task and wakes it when it waits for them; under the
// caller's critical section.
inline void rtk_SetTaskEvents(t_RtkTaskDesc* pp_Task, u32 vp_Events) {
  pp_Task->v_Set_Event |= vp_Events;
  Rtk90_WakeUpTask(pp_Task);
}

// Appends at the tail / puts at the head of a task's normal queue, with the
// event and wake-up; under the caller's critical section.
void rtk70_Append(t_RtkTaskDesc* pp_Task, void* pp_Elem, u32 vp_TimerBit);
void rtk70_PutFirst(t_RtkTaskDesc* pp_Task, void* pp_Elem, u32 vp_TimerBit);

// Unlinks pp_Elem (found after pp_Prev, or first when pp_Prev is none).
void rtk70_Unlink(t_rtk_CounterQueue* pp_Queue, void* pp_Prev, void* pp_Elem);

// Unlinks the expired timer element with that identity from one queue;
// 129 when the queue holds none.
u8 Rtk8_ExtractTimerOfQueue(t_rtk_CounterQueue* pp_Queue, t_TimerID vp_TimerID);

// Timer elements given back from a flushed mailbox.
void rtk80_FreeExpired(t_RtkTimer* pp_Timer);
