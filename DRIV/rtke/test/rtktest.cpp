#include "rtktest.h"

#include <cstring>

#if defined(FW_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr u32 kStackBytes = 128 * 1024;

alignas(HOSTCPU_PAGE) u8 ga_Stacks[RTK_NB_TASK][HOSTCPU_PAGE + kStackBytes];
std::function<void()> ga_Bodies[RTK_NB_TASK];
std::vector<t_rtktest_Report> gs_Reports;
std::function<void()> ga_Handlers[HOSTCPU_NB_LINES];

// A stack left by an earlier test's task still carries the sanitizer's marks
// of the frames it held; a new task starts on clean memory.
void clearStack(u8* pp_Low, u32 vp_Bytes) {
#if defined(FW_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(pp_Low, vp_Bytes);
#endif
  std::memset(pp_Low, 0, vp_Bytes);
  pp_Low[0] = 0x55;
}

void lineHandler(u8 vp_Line) {
  if (ga_Handlers[vp_Line]) ga_Handlers[vp_Line]();
}

void recordError(u32 vp_Blocking, u32 vp_Code) { gs_Reports.push_back({vp_Blocking, vp_Code}); }

void taskBody() {
  u8 vl_Id = RtkCurrentTask();
  if (ga_Bodies[vl_Id]) ga_Bodies[vl_Id]();
  // Parked: waits for nothing, so it is never woken.
  for (;;) Rtk90_WaitEvents(0);
}

}  // namespace

void rtktest_Setup() {
  hostcpu_Reset();
  gs_Reports.clear();
  for (auto& f : ga_Bodies) f = nullptr;
  for (auto& f : ga_Handlers) f = nullptr;
  Rtk91_SetExcptHandler(recordError);
  v_RtkInitFlag = 0;
  Rtk90_InitTasks();
  Rtk40_InitSemaphores();
  Rtk61_InitEnvelopes();
  Rtk07_HostThreadIsTask0();
  t_rtk_TaskInit s_Task0{};
  s_Task0.rtkTaskProcess = {0xFD, 0xFF};
  RtkInitTask(&s_Task0);
  u8* pl_Irq = Rtk07_InterruptStackLow();
  clearStack(pl_Irq, Rtk07_InterruptStackBytes());
  Rtk07_InitInterruptEntry();
  hostcpu_SetStatus(0);
}

u8* rtktest_StackLow(u8 vp_Id) { return ga_Stacks[vp_Id] + HOSTCPU_PAGE; }
u32 rtktest_StackBytes() { return kStackBytes; }

u8 rtktest_CreateTask(u8 vp_Id, u8 vp_Prio, std::function<void()> vp_Body) {
  if (vp_Id == 0 || vp_Id >= RTK_NB_TASK) return 0;
  u8* pl_Low = rtktest_StackLow(vp_Id);
  clearStack(pl_Low, kStackBytes);
  ga_Bodies[vp_Id] = std::move(vp_Body);
  t_rtk_TaskInit s_Init{};
  s_Init.rtkStartAdress = taskBody;
  s_Init.rtkTaskStack = rtk_PtrToU32(pl_Low + kStackBytes);
  s_Init.rtkTaskProcess = {0xFF, 0xFF};
  s_Init.rtkTaskStackSize = kStackBytes;
  s_Init.rtkTaskNumber = vp_Id;
  s_Init.rtkTaskPriority = vp_Prio;
  return RtkInitTask(&s_Init);
}

u8 rtktest_SpawnTask(u8 vp_Id, u8 vp_Prio, std::function<void()> vp_Body) {
  u8 vl_Result = rtktest_CreateTask(vp_Id, vp_Prio, std::move(vp_Body));
  if (vl_Result == RTK_OK) RtkStartTask(vp_Id);
  return vl_Result;
}

void rtktest_RunFor(u64 vp_Ns) {
  u64 vl_End = hostcpu_Now() + vp_Ns;
  u32 vl_Stop = hostcpu_ScheduleAt(vl_End, [](void*) {}, nullptr);
  while (hostcpu_Now() < vl_End && hostcpu_WaitForInterrupt()) {
  }
  hostcpu_Cancel(vl_Stop);
}

void rtktest_RunUntilIdle() {
  while (hostcpu_WaitForInterrupt()) {
  }
}

void rtktest_SetInterrupt(u8 vp_Line, u8 vp_Level, std::function<void()> vp_Handler, bool vp_Fiq) {
  if (vp_Line >= HOSTCPU_NB_LINES) return;
  ga_Handlers[vp_Line] = std::move(vp_Handler);
  hostcpu_ConfigureLine(vp_Line, vp_Level, vp_Fiq, lineHandler);
}

void rtktest_Interrupt(u8 vp_Line) {
  hostcpu_RaiseLine(vp_Line);
  hostcpu_DeliveryPoint();
}

const std::vector<t_rtktest_Report>& rtktest_Reports() { return gs_Reports; }

bool rtktest_Reported(u32 vp_Blocking, u32 vp_Code) {
  for (const auto& r : gs_Reports) {
    if (r.v_Blocking == vp_Blocking && r.v_Code == vp_Code) return true;
  }
  return false;
}

void rtktest_ClearReports() { gs_Reports.clear(); }
