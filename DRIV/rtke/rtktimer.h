// Kernel timers: 100 elements, ticks of two TDMA frames, expiries delivered
// to the mailbox of the task hosting the process named in the identity.
#pragma once

#include "rtkgener.h"

// instance << 24 | process << 16 | operation type
typedef u32 t_TimerID;

constexpr t_TimerID rtk_TimerIdentity(u8 vp_Instance, u8 vp_Process, u16 vp_Operation) {
  return static_cast<t_TimerID>(vp_Instance) << 24 | static_cast<t_TimerID>(vp_Process) << 16 |
         vp_Operation;
}

enum : u8 { RTK_NB_TIMER = 100 };
enum : u8 { RTK_TIMER_ONE_SHOT = 0, RTK_TIMER_PERIODIC = 1 };
enum : u8 { RTK_TIMER_NOT_FOUND = 129 };
enum : u16 { RTK_TIMER_LINK_NONE = 0xFFFF };

typedef struct st_RtkTimer {
  t_TimerID v_TimerID;
  u32 p_PtrNext;  // mailbox link (bit 0 set: a timer element), as in the block header
  u32 v_Counter;
  u32 v_CounterInitial;
  u32 v_Precision;
  u16 v_NextPtrTimer;  // byte offset of the next element in the table; 0xFFFF = none
  u8 v_TaskId;
  u8 v_TypeOfTimer;  // 0 one-shot, else periodic
} t_RtkTimer;

extern t_RtkTimer a_TimDescTable[RTK_NB_TIMER];
extern t_RtkTimer* p_Rtk_PtrFirstTimer;
extern t_RtkTimer* p_Rtk_PtrFirstFreeTimer;
extern t_RtkTimer* p_Rtk_PtrFirstUsedTimer;
extern t_RtkTimer* p_Rtk_PtrLastUsedTimer;
extern t_RtkTimer* p_Rtk_PtrFirstExpiredTimer;
extern t_RtkTimer* p_Rtk_PtrLastExpiredTimer;
extern u32 v_Rtk_TailTimerCount;
extern u32 v_Rtk_TickCounter;

// Kernel initialisation: every element free, in table order; counts 0.
void Rtk8_InitTimers(t_RtkTimer* pp_TimDescTable);

u8 RtkStartTimer(t_TimerID vp_TimerID, u8 vp_Task, u32 vp_Count, u8 vp_TypeOfTimer,
                 u32 vp_Precision);
u8 RtkStopTimer(t_TimerID vp_TimerID);
u32 RtkTimerExtractValue(t_TimerID vp_TimerID);
void Rtk8_TimerHandler();
u8 Rtk8_ClearTimer(t_TimerID vp_TimerID);
u32 RtkDetermineSleep();
u8 RtkUpdateTimerAfterSleep(u32 vp_SleepDuration);
u32 Rtk80_14GetTickCounterValue();
void Rtk80_13SetTickCounterValue(u32 vp_TickCounterValue);

// Number of free timer elements.
u8 Rtk8_FreeTimerCount();
