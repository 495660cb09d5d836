// Kernel core: results and error numbers, the error entry, the
// interrupt-mask primitives, task control blocks and the scheduler,
// semaphores, events, block queues and envelope queues.
#pragma once

#include "hostcpu.h"
#include "rtkgener.h"

// ---- Results, error numbers, kernel file numbers --------------------------

enum : u8 { RTK_OK = 10 };

enum : u8 {
  RTK_ERR_PROCESS = 1,           // process not hosted / wrong descriptor type
  RTK_ERR_INSTANCE = 2,          // instance unknown
  RTK_ERR_ALL_INSTANCES = 3,     // all eight instances exist
  RTK_ERR_OBJECT_TYPE = 4,       // received object of unknown type
  RTK_ERR_ENGINE_ENDED = 6,      // the engine loop of a task ended
  RTK_ERR_STACK = 21,            // stack guard byte destroyed
  RTK_ERR_EVENT_BIT = 34,        // event bit number above 31
  RTK_ERR_NEST_OVERFLOW = 49,    // region / interrupt counter overflow
  RTK_ERR_NEST_UNDERFLOW = 50,   // region / interrupt counter underflow
  RTK_ERR_SEM_ID = 66,           // semaphore number 106 or above
  RTK_ERR_SEM_MAX = 67,          // semaphore produced at its maximum
  RTK_ERR_SEM_WAITERS = 68,      // more than 256 tasks waiting
  RTK_ERR_SEM_BUSY = 69,         // initialised while tasks wait
  RTK_ERR_SEM_INIT = 70,         // initial value above the maximum
  RTK_ERR_SEM_ENVELOPE = 71,     // no free envelope for a waiting task
  RTK_ERR_POOL_ID = 81,
  RTK_ERR_NO_MEMORY = 82,
  RTK_ERR_NOT_BLOCK = 83,
  RTK_ERR_NULL = 84,
  RTK_ERR_LENGTH = 85,
  RTK_ERR_RELEASE_QUEUED = 86,
  RTK_ERR_DYN_CORRUPT = 87,
  RTK_ERR_QUEUE_ENVELOPE = 97,   // no free envelope for an envelope queue
  RTK_ERR_QUEUED = 115,          // block is already in a queue
  RTK_ERR_NO_TIMER = 133,
  RTK_ERR_TIMER_TASK = 134,
  RTK_ERR_TIMER_CLEAR = 135,
  RTK_ERR_TIMER_NOT_FOUND = 136,
  RTK_ERR_TIMER_PRECISION = 137,
  RTK_ERR_TASK = 145,            // task 0 where not allowed, or 34 or above
  RTK_ERR_PRIORITY = 146,        // two tasks with the same priority
  RTK_ERR_INIT = 161,
  RTK_ERR_CONTEXT = 241,         // blocking call outside task context
  RTK_ERR_MAILBOX = 242,         // task or mailbox number 34 or above
};

// Kernel file numbers (the number in the name of the source that raises).
enum : u8 {
  RTK_FILE_TASK_BODY = 1,
  RTK_FILE_ENGINE = 5,
  RTK_FILE_PROCESS_TABLE = 6,
  RTK_FILE_SWITCH = 7,
  RTK_FILE_INIT = 10,
  RTK_FILE_EVENT = 20,
  RTK_FILE_REGION = 30,
  RTK_FILE_SEMAPHORE = 40,
  RTK_FILE_POOL = 50,
  RTK_FILE_QUEUE = 60,
  RTK_FILE_QUEUE_ENV = 61,
  RTK_FILE_SAVED_QUEUE = 62,
  RTK_FILE_MAILBOX = 70,
  RTK_FILE_TIMER = 80,
  RTK_FILE_TASK = 90,
};

// Kernel dimensions.
enum : u8 { RTK_NB_TASK = 34, RTK_NB_SEM = 106 };
enum : u16 { RTK_NB_ENV = 125 };

// ---- Error entry ----------------------------------------------------------

// Parameter: bit 0 blocking, bits 1-8 error, bits 9-16 function, bits 17-24
// kernel file number. Calls the hook with (blocking flag, code), code =
// task << 24 | file << 16 | function << 8 | error, task 0xFF in interrupt
// context.
void Rtk91_1IndirectExcptHandler(u32 vp_Parameters);

constexpr u32 rtk_ErrParam(u32 vp_File, u32 vp_Function, u32 vp_Error, bool vp_Blocking = true) {
  return vp_File << 17 | vp_Function << 9 | vp_Error << 1 | (vp_Blocking ? 1u : 0u);
}

// Reports a kernel error through the entry.
inline void rtk_Error(u32 vp_File, u32 vp_Function, u32 vp_Error, bool vp_Blocking = true) {
  Rtk91_1IndirectExcptHandler(rtk_ErrParam(vp_File, vp_Function, vp_Error, vp_Blocking));
}

typedef void (*t_RtkExcptHandler)(u32 vp_Blocking, u32 vp_Code);
// The installed hook (none until the kernel start installs one).
extern t_RtkExcptHandler ExcptHandler;
// Installs a hook and returns the previous one.
t_RtkExcptHandler Rtk91_SetExcptHandler(t_RtkExcptHandler pp_Handler);

// ---- Interrupt-mask primitives --------------------------------------------

// Processor-status bits that a critical section sets: IRQ only.
constexpr u8 v_RtkSrIntDisableMask = 0x80;
extern u32 Rtk_ImageInt;

// Sets mask bits and returns the status before. Every kernel call is a
// point where a due interrupt is taken: before bits that were clear are set.
inline u32 rtk07_SaveAndSet(u32 vp_Bits) {
  u32 vl_Old = hostcpu_GetStatus();
  if (vp_Bits & ~vl_Old) {
    hostcpu_DeliveryPoint();
    vl_Old = hostcpu_GetStatus();
  }
  hostcpu_LoadStatus(vl_Old | vp_Bits);
  return vl_Old;
}
// Gives mask bits back their saved state (clearing one is a delivery point).
inline void rtk07_RestoreBits(u32 vp_Saved, u32 vp_Bits) {
  hostcpu_SetStatus((hostcpu_GetStatus() & ~vp_Bits) | (vp_Saved & vp_Bits));
}
inline void rtk07_ClearBits(u32 vp_Bits) { hostcpu_SetStatus(hostcpu_GetStatus() & ~vp_Bits); }

constexpr u32 RTK_MASK_ALL = HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK;

inline u32 mc_rtk_save_disable_int() { return rtk07_SaveAndSet(v_RtkSrIntDisableMask); }
inline void mc_rtk_restore_int(u32 vp_Status) { rtk07_RestoreBits(vp_Status, v_RtkSrIntDisableMask); }
inline void mc_rtk_enable_int() { rtk07_ClearBits(v_RtkSrIntDisableMask); }
inline u32 mc_rtk_save_disable_all_int() { return rtk07_SaveAndSet(RTK_MASK_ALL); }
inline void mc_rtk_restore_all_int(u32 vp_Status) { rtk07_RestoreBits(vp_Status, RTK_MASK_ALL); }
inline u32 mc_rtk_save_disable_fiq() { return rtk07_SaveAndSet(HOSTCPU_FIQ_MASK); }
inline void mc_rtk_restore_fiq(u32 vp_Status) { rtk07_RestoreBits(vp_Status, HOSTCPU_FIQ_MASK); }
inline void mc_rtk_enable_fiq() { rtk07_ClearBits(HOSTCPU_FIQ_MASK); }
inline u32 mc_rtk_save_disable_irq() { return rtk07_SaveAndSet(HOSTCPU_IRQ_MASK); }
inline void mc_rtk_restore_irq(u32 vp_Status) { rtk07_RestoreBits(vp_Status, HOSTCPU_IRQ_MASK); }
inline void mc_rtk_enable_irq() { rtk07_ClearBits(HOSTCPU_IRQ_MASK); }
inline void mc_rtk_init_image_int() { Rtk_ImageInt = hostcpu_GetStatus() & ~RTK_MASK_ALL; }

// ---- Process identity (the byte view of a 16-bit identity) ----------------

typedef u8 t_ProcessName;
typedef u8 t_ProcessInstance;
typedef u16 t_ProcessIdentity;  // instance << 8 | process name

typedef struct st_ProcessIdentityFields {
  t_ProcessInstance v_FsmInstance;
  t_ProcessName v_ProcessName;
} t_ProcessIdentityFields;

// ---- Task control block ---------------------------------------------------

// A mailbox queue: plain addresses of the first and last element.
typedef struct st_rtk_CounterQueue {
  void* p_First;
  void* p_Last;
  u16 v_NumberMsgInQueue;
} t_rtk_CounterQueue;

typedef struct st_RtkMsgQueue {
  t_rtk_CounterQueue s_NormalQueue;     // the mailbox proper
  t_rtk_CounterQueue s_MemorisedQueue;  // deferred objects, in deferral order
} t_RtkMsgQueue;

typedef struct st_RtkQueueTask {
  t_RtkMsgQueue s_MsgQueue;
  u16 v_MaxNumberMsgMailbox;  // high-water of both queues together
} t_RtkQueueTask;

typedef struct st_RtkReg {
  u32 p_SP;          // saved stack pointer of a switched-out task
  u32 p_TopOfStack;  // lowest stack byte: the guard byte
} t_RtkReg;

// Task state bits; a task is ready exactly when its state is 3.
enum : u8 {
  RTK_TASK_CREATED = 0x01,
  RTK_TASK_STARTED = 0x02,
  RTK_TASK_SUSPENDED = 0x08,
  RTK_TASK_WAITING = 0x10,
  RTK_TASK_READY = RTK_TASK_CREATED | RTK_TASK_STARTED,
};

// Event bits of v_Set_Event besides the user events 0-15.
enum : u32 {
  RTK_EVENT_USER_MASK = 0x0000FFFF,
  RTK_EVENT_KERNEL_MASK = 0xFFFF0000,
  RTK_EVENT_SEMAPHORE = 1u << 25,
  RTK_EVENT_MAILBOX = 1u << 29,
};

typedef struct st_Rtktaskdesc {
  st_Rtktaskdesc* p_PtrNext;  // next task in descending priority order
  t_RtkReg s_Reg;
  t_RtkQueueTask s_MbxQueue;
  u32 v_Waited_Event;  // events waited for; 0 when not waiting
  u32 v_Set_Event;
  t_ProcessIdentityFields s_CurrentProcess;
  u8 v_Prio;
  u8 v_Id;
  u8 v_Task_State;
  // Host side of the switch: machine context, saved status, entry.
  u32 v_SavedStatus;
  u32 v_StackBytes;
  void (*p_Entry)();
  t_hostcpu_Context s_Context;
} t_RtkTaskDesc;

// Task start record. rtkTaskStack is the address just above the stack;
// rtkTaskStackSize counts host bytes (host stacks exceed 16 bits). For the
// idle task a stack of 0 means the thread that creates it.
typedef struct st_rtk_TaskInit {
  void (*rtkStartAdress)();
  u32 rtkTaskStack;
  t_ProcessIdentityFields rtkTaskProcess;
  u32 rtkTaskStackSize;
  u8 rtkTaskNumber;
  u8 rtkTaskPriority;
} t_rtk_TaskInit;

// ---- Kernel variables -----------------------------------------------------

extern t_RtkTaskDesc a_TaskDescTable[RTK_NB_TASK];
extern t_RtkTaskDesc* p_Rtk_Ptr1stTask;
extern t_RtkTaskDesc* p_Rtk_PtrCurrentTask;
extern t_RtkTaskDesc* p_Rtk_PtrHighPrio;
extern t_RtkTaskDesc* p_Rtk_PtrNextTask;
extern u8 v_Rtk_RegionCount;  // regions plus nested interrupts
extern u8 v_Rtk_Reschedule;   // a switch became due while the count was above 0
extern u8 v_RtkInitFlag;      // 1 while the kernel start runs

// Interrupt stack: declared for 1100 target bytes, host size behind a
// guard page; its lowest byte is the guard byte.
// Zeroes vp_Bytes from pp_Low and makes them addressable. Words already
// zero are not written, so a fresh RAM's pages stay untouched.
void Rtk_ClearArea(u8* pp_Low, u32 vp_Bytes);

constexpr u32 v_InterruptStackSize = 1100;
extern u8* p_Rtk_InterruptStackTop;
u8* Rtk07_InterruptStackLow();
u32 Rtk07_InterruptStackBytes();

// ---- Scheduler, switch, interrupt entry (files 3, 7, 30, 90) --------------

// Clears the task table, the priority list and the counters (kernel
// initialisation).
void Rtk90_InitTasks();
// Sets up the interrupt stack and installs the kernel's IRQ entry and exit
// and the FIQ entry on the processor (kernel initialisation). Interrupt
// work runs on the interrupt stack.
void Rtk07_InitInterruptEntry();
// The IRQ and FIQ dispatchers that the entries call on the interrupt
// stack; by default the processor's plain line dispatch (none restores it).
void Rtk07_SetIrqDispatcher(void (*pp_Dispatcher)());
void Rtk07_SetFiqDispatcher(void (*pp_Dispatcher)());
// The calling thread becomes the running context of the idle task (test
// set-ups, where the test's thread is task 0).
void Rtk07_HostThreadIsTask0();

// Prepares the first context of a task on its stack (guard byte up to
// vp_StackTop): the first switch enters its entry with IRQ and FIQ enabled.
void Rtk07_PrepareTaskContext(t_RtkTaskDesc* pp_Task, u32 vp_StackTop);

void Rtk3_Schedule(t_RtkTaskDesc* pp_PtrTaskForStartSearch);
void Rtk07_ActivateTask();
// Enters task 0 for the first time on its stack; does not return.
void Rtk07_ActivateTask0(u32 vp_TopOfStack, void (*pp_Entry)());
u32 Rtk30_PreemptionAsked();
u8 RtkCurrentTask();
u8 Rtk07_Determine_Source();

u8 RtkInitTask(t_rtk_TaskInit* pp_PtrTaskInfo);
u8 RtkStartTask(u8 vp_TaskID);
u8 RtkSuspendTask(u8 vp_TaskID);
u8 RtkResumeTask(u8 vp_TaskID);
u8 RtkEnterRegion();
u8 RtkLeaveRegion();

// Waking: call under the critical section after setting bits in the task's
// v_Set_Event. When they meet its wait mask the task stops waiting; if it is
// then ready and more urgent than the running task it runs at once, or at
// the end of the region or interrupt.
void Rtk90_WakeUpTask(t_RtkTaskDesc* pp_Task);
// The running task waits, under the critical section, until one of
// vp_Events is set in its v_Set_Event (returns at once when one already is).
// Only task code outside regions, other than the idle task, may wait
// (Rtk90_MayWait): elsewhere nothing waits and the result is false; the
// caller reports its own error.
bool Rtk90_WaitEvents(u32 vp_Events);
// True when the running context may block: a task other than the idle
// task, after the kernel start, outside regions and interrupts.
bool Rtk90_MayWait();

// Bytes of a stack never written (task 255: the interrupt stack).
u32 Rtk50_10UnusedStack(u8 vp_TaskID);

// ---- Events (file 20) -----------------------------------------------------

void RtkSetEvent(u8 vp_TaskID, u8 bit_Number);
void RtkClearEvents(u16 vp_EventList);

// ---- Envelopes, envelope queues (file 61) ---------------------------------

typedef struct st_RtkEnvelop {
  union {
    st_Rtktaskdesc* p_PtrTask;
    u32 v_TimerId;
    void* p_PtrObj;
  } u_obj;
  st_RtkEnvelop* p_PtrNext;
} t_RtkEnvelop;

extern t_RtkEnvelop a_EnvDescTable[RTK_NB_ENV];
extern t_RtkEnvelop* p_Rtk_Ptr1stFreeEnv;

typedef struct st_RtkQueueEnv {
  t_RtkEnvelop* p_First;
  t_RtkEnvelop* p_Last;
} t_RtkQueueEnv;

// Chains all envelopes into the free list (kernel initialisation).
void Rtk61_InitEnvelopes();
// Takes a free envelope (none when all are in use) / gives one back; both
// under the caller's critical section.
t_RtkEnvelop* Rtk61_GetEnvelop();
void Rtk61_FreeEnvelop(t_RtkEnvelop* pp_Env);

u8 RtkInitQueueEnv(t_RtkQueueEnv* pp_Queue);
u8 RtkQueueEnv(t_RtkQueueEnv* pp_Queue, void* pp_Element);
u8 RtkQueueEnvFirst(t_RtkQueueEnv* pp_Queue, void* pp_Element);
u8 RtkInsertQueueEnv(t_RtkQueueEnv* pp_Queue, void* pp_EleRef, void* pp_Element);
void* RtkDeQueueEnv(t_RtkQueueEnv* pp_Queue);
u8 RtkDeleteQueueEnv(t_RtkQueueEnv* pp_Queue, void* pp_Element);
void* RtkTopQueueEnv(t_RtkQueueEnv* pp_Queue, void** pp_QueueEnv);
void* RtkNextQueueEnv(void** pp_QueueEnv);

// ---- Semaphores (file 40) -------------------------------------------------

typedef struct st_RtkSemaphore {
  t_RtkEnvelop* p_FirstEnv;  // first waiting task
  t_RtkEnvelop* p_LastEnv;
  s16 v_CurrentValue;  // units, or minus the number of waiting tasks
  s16 v_MaxValue;
} t_RtkSemaphore;

extern t_RtkSemaphore a_SemDescTable[RTK_NB_SEM];
extern t_RtkSemaphore* p_Rtk_Ptr1stSem;

enum : u8 { RTK_SEM_WAITERS = 65, RTK_SEM_NO_WAITER = 72 };

// Every semaphore to value and maximum 0, no waiters (kernel initialisation).
void Rtk40_InitSemaphores();
u8 RtkInitSem(u8 vp_semID, u8 vp_InitVal, u8 vp_MaxVal);
u8 RtkSemConsume(u8 vp_semID);
u8 RtkSemProduce(u8 vp_semID);
u8 RtkSemTest(u8 vp_semID);

// ---- Block queues (file 60) -----------------------------------------------

// Pool blocks chained through their block headers (t_RtkCluster, rtkpool.h).
// The operations take and return user areas; an iteration cursor holds the
// current header.
struct st_RtkCluster;
typedef struct st_RtkQueue {
  st_RtkCluster* p_First;
  st_RtkCluster* p_Last;
} t_RtkQueue;

u8 RtkInitQueue(t_RtkQueue* pp_Queue);
u8 RtkQueue(t_RtkQueue* pp_Queue, void* pp_Element);
u8 RtkQueueFirst(t_RtkQueue* pp_Queue, void* pp_Element);
u8 RtkInsertQueue(t_RtkQueue* pp_Queue, void* pp_EleRef, void* pp_Element);
void* RtkDeQueue(t_RtkQueue* pp_Queue);
u8 RtkDeleteQueue(t_RtkQueue* pp_Queue, void* pp_Element);
void* RtkTopQueue(t_RtkQueue* pp_Queue, void** pp_QueueEnv);
void* RtkNextQueue(void** pp_QueueEnv);

// ---- Start order (file 10) ------------------------------------------------

// Order in which the tasks first ran since the kernel start: each task body
// notes its task number when it starts.
extern u8 a_rtk10_StartOrder[RTK_NB_TASK];
extern u8 v_rtk10_NbStarted;
void rtk10_NoteStart(u8 vp_Task);
