// Mailboxes: one FIFO of pool blocks and expired timer elements per task,
// the per-task queue of deferred objects, and the operations on them.
#pragma once

#include "rtkpool.h"
#include "rtkproc.h"
#include "rtktimer.h"

enum : u8 { RTK_SAVE_MESSAGE = 0, RTK_SAVE_TIMER = 1 };
enum : u8 { RTK_COUNT_NORMAL = 1, RTK_COUNT_SAVED = 2 };

// Turns on the high-water count of the mailboxes (kernel initialisation).
extern u8 v_MbxMsgCountingEnabled;

u8 RtkSend(u8 vp_TaskId, void* E_pp_Msg);
u8 RtkSendWithPrio(u8 vp_TaskId, void* E_pp_Msg);
u8 RtkTimerSend(u8 vp_TaskId, t_RtkTimer* pp_Timer);

void* RtkWaitEvSysMsg(u8 vp_TaskId, st_RtkObject* pp_Object);
u8 RtkReceive(u8 vp_TaskId, st_RtkObject* pp_Object);

void RtkSaveMsgQueue(void* pp_Msg, u8 vp_Type);
void RtkRestoreMsgQueue();

u8 RtkInitMailBox(u8 vp_TaskId);
u16 RtkNumberMsgInMailBox(u8 vp_TaskId, u8 vp_Filter);
u16 Rtk70_11MaxMsgInMailbox(u8 vp_TaskId);

// Takes an expired timer element out of a task's normal or saved queue.
u8 Rtk8_TimerExtract(u8 vp_TaskId, t_TimerID vp_TimerID);
