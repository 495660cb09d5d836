// Kernel start: dimensions, pools, stacks, the 34 tasks, mailboxes, process
// table, the instances the kernel creates, semaphores, trace hooks, then
// task 0. Also the task table and the bodies of tasks 2 to 33.
#include "rtk10start.h"

#include "din1int.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "din4sys.h"
#include "din7idle.h"
#include "dkbd.h"
#include "hau.h"
#include "hi2c.h"
#include "hkbd.h"
#include "hostcpu.h"
#include "hsmc.h"
#include "rtk06tasktab.h"
#include "rtk10pending.h"
#include "rtke.h"
#include "gc.h"
#include "tatmain.h"
#include "trace.h"
#include "upvi.h"

// Rtk00Go fills these before it calls RtkInitKernel. v_Rtk_DebugLevel also acts as a gate there:
// with a value other than 2 the initialisation stops with 161.
u8 v_Rtk_DebugLevel;
u8 v_RtkNbTask;
u8 v_RtkNbSem;
u8 v_RtkNbTimer;
u16 v_RtkNbEnv;
u16 v_RtkNbPool;
u16 v_RtkNbDynPool;

// The number is pasted into the array's name: RTK10_STACK(3, 3000) names stack_task3, which
// RTK10_ROW(3, ...) finds by the same pasting. The byte count is repeated in that row as the
// target stack size, so change both together.
#define RTK10_STACK(n, bytes) HOSTCPU_STACK(stack_task##n, bytes);
RTK10_STACK(0, 500)
RTK10_STACK(1, 1000)
RTK10_STACK(2, 548)
RTK10_STACK(3, 3000)
RTK10_STACK(4, 3000)
RTK10_STACK(5, 2000)
RTK10_STACK(6, 3000)
RTK10_STACK(7, 1024)
RTK10_STACK(8, 752)
RTK10_STACK(9, 1024)
RTK10_STACK(10, 580)
RTK10_STACK(11, 2000)
RTK10_STACK(12, 4096)
RTK10_STACK(13, 2048)
RTK10_STACK(14, 4800)
RTK10_STACK(15, 36000)
RTK10_STACK(16, 512)
RTK10_STACK(17, 2048)
RTK10_STACK(18, 512)
RTK10_STACK(19, 1024)
RTK10_STACK(20, 9216)
RTK10_STACK(21, 1000)
RTK10_STACK(22, 1000)
RTK10_STACK(23, 4096)
RTK10_STACK(24, 2048)
RTK10_STACK(25, 512)
RTK10_STACK(26, 512)
RTK10_STACK(27, 10240)
RTK10_STACK(28, 1024)
RTK10_STACK(29, 4096)
RTK10_STACK(30, 512)
RTK10_STACK(31, 12000)
RTK10_STACK(32, 10336)
RTK10_STACK(33, 40960)
#undef RTK10_STACK

namespace {

// Reached when Rtk05_1RunProcess returns to a task body; the task number in the report tells which
// one.
void Fail(u8 vp_Task) {
  rtk_Error(1, vp_Task, 6);
}

// Builds a task entry. The init calls run in the task's own context and before the process loop,
// so the instances they create exist when the loop takes its first message. The loop is not
// expected to return; if it does, the task reports itself and then waits again and again on event
// bit 31, because a task entry must not run off its end.
#define RTK10_BODY(n, ...)                                   \
  void RtkTask##n() {                                        \
    rtk10_NoteStart(n);                                      \
    __VA_ARGS__;                                             \
    Rtk05_1RunProcess(&TaskDesc##n);                         \
    Fail(n);                                                 \
    for (;;) Rtk90_WaitEvents(1u << 31);                     \
  }

}  // namespace

// Init calls are separated by semicolons and run left to right; (void)0 fills the place for a task
// with none. Tasks 0, 1, 13 and 24 have no body here because their table rows name other entry
// functions.
RTK10_BODY(2, l2m11_05InitTask())
RTK10_BODY(3, mac00_00Init(); rlp0_01Init(); fax0_01Init())
RTK10_BODY(4, rlu00_00Init(); rld1_24InitRLCDown(); ha2d1_0Init())
RTK10_BODY(5, hacd1_00Init(); hmel1_22InstanceMelody(); hau0_0InitProcess())
RTK10_BODY(6, ll00_01InitProcess(); llm00_01InitProcess())
RTK10_BODY(7, gmm44_08InitGmmBirth())
RTK10_BODY(8, hsmc0_00Init(); mis6_0MisModuleInit(); sap0_0Initialisation())
RTK10_BODY(9, cmr_InitTask(); cc_InitTask(); ss03_1InitTask(); sms_InitTask(); gsms0_00Init();
           smr0_01InitProcess(); sm0_01InitProcess())
RTK10_BODY(10, sn0_01Init())
RTK10_BODY(11, dsm0_01Init(); dkb0_1InitKBD(); hkbd0_1Initialization(); acc1_100InitInstance())
RTK10_BODY(12, (void)0)
RTK10_BODY(14, spe1_100InitInstance(); spm0_0InitProcess(); spb0_0InitProcess(); spp0_0InitProcess();
           spd0_0InitInstance(); sps1_0InitProcess(); spn0_0Init(); spc0_0Init(); smm1_0InitProcess();
           spg0_01InitInstance(); dcm0_0InitProcess(); dnr0_0Init(); upv5_11InitUCSHashTable();
           upv2_5InitUpvTrace())
RTK10_BODY(15, lk0_0InitLook(); atp1_100InitInstance(); atpctm1_0InitInstance(); stk0_0InitProcess();
           edp0_0Init())
RTK10_BODY(16, (void)0)
RTK10_BODY(17, tra12_0InitTraceModule(); tat0_00InitInstance())
RTK10_BODY(18, (void)0)
RTK10_BODY(19, ppp0_0PppInit())
RTK10_BODY(20, dsl1_0Init(); sl300_00InitSl3Process())
RTK10_BODY(21, hi2c0_0InitProcess())
RTK10_BODY(22, (void)0)
RTK10_BODY(23, spa0_0InitInstance(); mea0_0InitInstance())
RTK10_BODY(25, (void)0)
RTK10_BODY(26, (void)0)
RTK10_BODY(27, mmsctr0_0Init(); mmspci0_0Init())
RTK10_BODY(28, mmsmedia0_0Init())
RTK10_BODY(29, mmssm_0InitInstance())
RTK10_BODY(30, (void)0)
RTK10_BODY(31, imc1_10CreateInstance(); smo2_00InitInstance(); smb0_0InitInstance(); gc0_01InitInstance())
RTK10_BODY(32, mmsnet0_0Init())
RTK10_BODY(33, Tipc0_01Init())
#undef RTK10_BODY

namespace {
// The arguments are not in field order. RTK10_ROW(13, 120, 2048, RtkTaskIPStack, 0, 37) becomes
// entry RtkTaskIPStack, stack_task13 and its real size, identity {0, 37}, target size 2048, task
// 13, priority 120.
#define RTK10_ROW(n, prio, bytes, entry, inst, proc) \
  {entry, stack_task##n, sizeof stack_task##n, {inst, proc}, bytes, n, prio}
}  // namespace

// Row n must describe task n, since Rtk00Go and the stack helpers index the table by task number.
// No two rows share a priority; keep it so when adding or moving a task.
const t_rtk10_TaskRow a_rtk10_TaskTable[RTK_NB_TASK] = {
    RTK10_ROW(0, 0, 500, Task0, 0xFD, 0xFF),
    RTK10_ROW(1, 240, 1000, RtkTask1, 0, 0),
    RTK10_ROW(2, 230, 548, RtkTask2, 0xFF, 0xFF),
    RTK10_ROW(3, 220, 3000, RtkTask3, 0xFF, 0xFF),
    RTK10_ROW(4, 210, 3000, RtkTask4, 0xFF, 0xFF),
    RTK10_ROW(5, 200, 2000, RtkTask5, 0xFF, 0xFF),
    RTK10_ROW(6, 190, 3000, RtkTask6, 0xFF, 0xFF),
    RTK10_ROW(7, 180, 1024, RtkTask7, 0xFF, 0xFF),
    RTK10_ROW(8, 170, 752, RtkTask8, 0xFF, 0xFF),
    RTK10_ROW(9, 160, 1024, RtkTask9, 0xFF, 0xFF),
    RTK10_ROW(10, 150, 580, RtkTask10, 0xFF, 0xFF),
    RTK10_ROW(11, 140, 2000, RtkTask11, 0xFF, 0xFF),
    RTK10_ROW(12, 130, 4096, RtkTask12, 0xFF, 0xFF),
    RTK10_ROW(13, 120, 2048, RtkTaskIPStack, 0, 37),
    RTK10_ROW(14, 110, 4800, RtkTask14, 0xFF, 0xFF),
    RTK10_ROW(15, 100, 36000, RtkTask15, 0xFF, 0xFF),
    RTK10_ROW(16, 90, 512, RtkTask16, 0xFF, 0xFF),
    RTK10_ROW(17, 80, 2048, RtkTask17, 0xFF, 0xFF),
    RTK10_ROW(18, 135, 512, RtkTask18, 0xFF, 0xFF),
    RTK10_ROW(19, 139, 1024, RtkTask19, 0xFF, 0xFF),
    RTK10_ROW(20, 175, 9216, RtkTask20, 0xFF, 0xFF),
    RTK10_ROW(21, 228, 1000, RtkTask21, 0xFF, 0xFF),
    RTK10_ROW(22, 225, 1000, RtkTask22, 0xFF, 0xFF),
    RTK10_ROW(23, 115, 4096, RtkTask23, 0xFF, 0xFF),
    RTK10_ROW(24, 117, 2048, Fs10_00FileServer, 0, 72),
    RTK10_ROW(25, 60, 512, RtkTask25, 0xFF, 0xFF),
    RTK10_ROW(26, 55, 512, RtkTask26, 0xFF, 0xFF),
    RTK10_ROW(27, 105, 10240, RtkTask27, 0xFF, 0xFF),
    RTK10_ROW(28, 107, 1024, RtkTask28, 0xFF, 0xFF),
    RTK10_ROW(29, 85, 4096, RtkTask29, 0xFF, 0xFF),
    RTK10_ROW(30, 129, 512, RtkTask30, 0xFF, 0xFF),
    RTK10_ROW(31, 95, 12000, RtkTask31, 0xFF, 0xFF),
    RTK10_ROW(32, 108, 10336, RtkTask32, 0xFF, 0xFF),
    RTK10_ROW(33, 141, 40960, RtkTask33, 0xFF, 0xFF),
};
#undef RTK10_ROW

// The list must hold exactly RTK10_NB_KERNEL_INSTANCES entries: with fewer, the rest would be zero
// and Rtk00Go would create instances of process 0; with more, it does not compile.
const u8 a_rtk10_KernelInstances[RTK10_NB_KERNEL_INSTANCES] = {3,  9,  10, 16, 32, 33, 35, 46, 56, 57, 58,
                                                               60, 61, 62, 64, 69, 73, 74, 75, 76, 81};


// Skips the guard page at the bottom of the array, so the result is the first usable byte.
u8* rtk10_StackLow(u8 vp_Task) { return a_rtk10_TaskTable[vp_Task].p_Array + HOSTCPU_PAGE; }
// The array less its guard page; adding this to rtk10_StackLow gives the end of the array, which
// is the initial stack top.
u32 rtk10_StackBytes(u8 vp_Task) {
  return static_cast<u32>(a_rtk10_TaskTable[vp_Task].v_ArrayBytes - HOSTCPU_PAGE);
}

// Brings up the kernel's parts in a fixed order and returns RTK_OK or the first error it checks
// for. The exception handler goes in ahead of the level check, the first step here that reports
// through rtk_Error.
u8 RtkInitKernel(t_rtk_KernelInit* pp_PtrInitTable) {
  Rtk91_SetExcptHandler(pp_PtrInitTable->rtkExceptionHandlerAdress);
  mc_rtk_init_image_int();
  if (v_Rtk_DebugLevel != 2) {
    rtk_Error(10, 1, 161);
    return 161;
  }
  Rtk07_InitInterruptEntry();
  Rtk07_SetIrqDispatcher(InterruptHandler_IRQ);
  Rtk07_SetFiqDispatcher(InterruptHandler_FIQ);
  Rtk90_InitTasks();
  v_MbxMsgCountingEnabled = 1;
  Rtk40_InitSemaphores();
  Rtk61_InitEnvelopes();
  Rtk8_InitTimers(a_TimDescTable);
  u8 vl_Result = Rtk50_0InitPools(pp_PtrInitTable->PtrMemoryPoolDescriptor,
                                  pp_PtrInitTable->PtrDynMemoryPoolDescriptor);
  // A pool failure goes back to the caller as it is, before the region count and reschedule flag
  // are reset.
  if (vl_Result != RTK_OK) return vl_Result;
  v_Rtk_RegionCount = 0;
  v_Rtk_Reschedule = 0;
  return RTK_OK;
}

namespace {
// The guard byte is written after the clearing, which would otherwise wipe it. For the same reason
// this must run before a context is built on the stack.
void PrepareStack(u8* pp_Low, u32 vp_Bytes) {
  Rtk_ClearArea(pp_Low, vp_Bytes);
  pp_Low[0] = 0x55;
}

// Adapts the kernel's handler signature to the din4 one; only the low byte of vp_Blocking is
// passed on.
void HookException(u32 vp_Blocking, u32 vp_Code) {
  din4_1RtkException(static_cast<u8>(vp_Blocking), vp_Code);
}

t_RtkInitPool ga_rtk10_Pools[RTK_NB_POOL];
t_RtkInitDynPool ga_rtk10_DynPools[RTK_NB_DYN_POOL];
}  // namespace

// The init flag stays 1 from here until the tasks have been started. The dimensions and pool
// declarations must be in place before RtkInitKernel, which checks the level and reads the
// declarations.
void Rtk00Go() {
  v_RtkInitFlag = 1;
  v_Rtk_DebugLevel = 2;
  v_RtkNbTask = RTK_NB_TASK;
  v_RtkNbSem = RTK_NB_SEM;
  v_RtkNbTimer = RTK_NB_TIMER;
  v_RtkNbEnv = RTK_NB_ENV;
  v_RtkNbPool = RTK_NB_POOL;
  v_RtkNbDynPool = RTK_NB_DYN_POOL;
  // Both trace hooks stay null until the instances and semaphores exist, so they are not called
  // during the setup in between.
  p_RtkProcessTracePoint1 = nullptr;
  p_RtkProcessTracePoint2 = nullptr;
  v_NbProcessInSys = RTK_NB_PROCESS_IN_SYS;

  Rtk50_0BuildPoolDeclarations(ga_rtk10_Pools, ga_rtk10_DynPools);
  t_rtk_KernelInit sl_Init = {ga_rtk10_Pools, ga_rtk10_DynPools, HookException, nullptr,
                              RTK_NB_ENV,     RTK_NB_POOL,       RTK_NB_DYN_POOL, RTK_NB_TASK,
                              RTK_NB_SEM,     RTK_NB_TIMER};
  // The interrupt stack is prepared first: here its context is built on it.
  PrepareStack(Rtk07_InterruptStackLow(), Rtk07_InterruptStackBytes());
  RtkInitKernel(&sl_Init);

  for (u8 t = 0; t < RTK_NB_TASK; ++t) {
    const t_rtk10_TaskRow& r = a_rtk10_TaskTable[t];
    PrepareStack(rtk10_StackLow(t), rtk10_StackBytes(t));
    // The stack pointer handed over is the top, low address plus size, because the stack grows
    // down towards the guard byte.
    t_rtk_TaskInit sl_Task = {r.p_Entry, rtk_PtrToU32(rtk10_StackLow(t)) + rtk10_StackBytes(t), r.s_Identity,
                              rtk10_StackBytes(t), t, r.v_Priority};
    RtkInitTask(&sl_Task);
  }
  v_Rtk_PoolDroit = 0xFF83FFFFu;
  v_DefaultDynPool = 23;
  // Starts at 1: task 0 gets no mailbox, and it is not started with the others but activated by
  // the last call.
  for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
  Rtk06_1CreateRamProcessTable();
  // Runs after the process table is built and before a task is started, so these instances are
  // there when the tasks first run.
  for (u8 vl_Process : a_rtk10_KernelInstances) {
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(vl_Process, &vl_Instance);
  }
  din4_2InitSem();
  p_RtkProcessTracePoint1 = tra0_7TraceSysP1;
  p_RtkProcessTracePoint2 = tra0_6TraceSysP2;
  // Holding the region keeps a started task from taking over before the loop has started the rest
  // and the init flag is cleared.
  RtkEnterRegion();
  for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkStartTask(t);
  v_RtkInitFlag = 0;
  Rtk07_ActivateTask0(rtk_PtrToU32(rtk10_StackLow(0)) + rtk10_StackBytes(0), Task0);
}
