/*
 * Runs test tasks and interrupt handlers given as std::function objects on the kernel under test.
 * The kernel and the simulated processor take plain functions, so taskBody and lineHandler look up
 * the real body or handler by task or line number. Set-up empties these tables and the report list
 * before it restarts the core, so nothing carries over from an earlier test.
 */
#include "rtktest.h"

#include "rtktestcore.h"

namespace {

constexpr u32 kStackBytes = 128 * 1024;

// Each task's usable stack starts one page into its row and so on a page boundary; the leading
// page is not handed to the task.
alignas(HOSTCPU_PAGE) u8 ga_Stacks[RTK_NB_TASK][HOSTCPU_PAGE + kStackBytes];
std::function<void()> ga_Bodies[RTK_NB_TASK];
std::vector<t_rtktest_Report> gs_Reports;
std::function<void()> ga_Handlers[HOSTCPU_NB_LINES];

void lineHandler(u8 vp_Line) {
  // Calling an empty std::function throws, so a line without a handler is passed over.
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
  gs_Reports.clear();
  for (auto& f : ga_Bodies) f = nullptr;
  for (auto& f : ga_Handlers) f = nullptr;
  rtktest_StartCore(recordError);
  hostcpu_SetStatus(0);
}

u8* rtktest_StackLow(u8 vp_Id) { return ga_Stacks[vp_Id] + HOSTCPU_PAGE; }
u32 rtktest_StackBytes() { return kStackBytes; }

u8 rtktest_CreateTask(u8 vp_Id, u8 vp_Prio, std::function<void()> vp_Body) {
  if (vp_Id == 0 || vp_Id >= RTK_NB_TASK) return 0;
  // The body must be stored before the task can start, because taskBody fetches it by task number.
  ga_Bodies[vp_Id] = std::move(vp_Body);
  return rtktest_InitTask(vp_Id, vp_Prio, rtktest_StackLow(vp_Id), kStackBytes, taskBody);
}

u8 rtktest_SpawnTask(u8 vp_Id, u8 vp_Prio, std::function<void()> vp_Body) {
  u8 vl_Result = rtktest_CreateTask(vp_Id, vp_Prio, std::move(vp_Body));
  if (vl_Result == RTK_OK) RtkStartTask(vp_Id);
  return vl_Result;
}

void rtktest_RunFor(u64 vp_Ns) {
  u64 vl_End = hostcpu_Now() + vp_Ns;
  // The empty event marks the end time, so the idle wait has something due at vl_End.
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
