/*
 * Runs FMM inside the test program on a simulated NOR, with virtual time that moves only when a
 * test asks for it. hfdtest_Boot comes first: it powers the flash, sets up the kernel and starts
 * FMM and the collector. hfdtest_Send then queues a message and lets the tasks run briefly, while
 * hfdtest_Tick also drives the kernel timers. Answers reach the collector task, which copies them
 * into gs_Received for the tests to read. That list and the kernel are global, so each boot starts
 * them afresh.
 */
#include "hfdtest.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "rtkmsg.h"
#include "rtkpool.h"
#include "rtktest.h"
#include "rtktestcore.h"

namespace {

std::vector<t_hfdtest_Msg> gs_Received;
constexpr u64 kTickNs = 9'230'000;
constexpr u8 kCollectorTask = 5;

void Collector() {
  for (;;) {
    t_RtkObject s_Obj{};
    RtkReceive(kCollectorTask, &s_Obj);
    if (s_Obj.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
    t_MsgHeader* pl_Msg = s_Obj.u_ReceivedObj.p_MessageAddress;
    const u8* pl_Bytes = reinterpret_cast<const u8*>(pl_Msg);
    gs_Received.push_back({pl_Msg->v_OperationType, std::vector<u8>(pl_Bytes, pl_Bytes + pl_Msg->v_Length)});
    RtkReleaseMemory(pl_Msg);
  }
}

}  // namespace

// The order matters: pools, mailboxes and the semaphore must exist before the tasks that use them
// are spawned, and the process is hosted before its instance is created. A failed ASSERT only
// leaves this function; the calling test goes on.
void hfdtest_Boot(const char* pp_Image) {
  t_hostnor_Config s_Config;
  // An erase of 20 ms takes a little over two kernel ticks.
  s_Config.v_SectorEraseNs = 20'000'000;
  ASSERT_TRUE(hostnor_PowerOn(pp_Image, s_Config));
  ASSERT_TRUE(hostnor_AttachBus());
  gs_Received.clear();
  din3_GdClearReports();
  rtktest_Setup();
  ASSERT_EQ(Rtk50_0StartPools(), RTK_OK);
  Rtk8_InitTimers(a_TimDescTable);
  for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
  rtktest_RouteProcesses();
  rtktest_HostProcess(PROCESS_FMM, s_FMM_Init);
  RtkInitSem(FMM_SEM_SYNCHRO_SAVE, 0, 1);
  u8 vl_Instance = 0xFF;
  ASSERT_EQ(Rtk05_3CreateProcessInstance(PROCESS_FMM, &vl_Instance), RTK_OK);
  ASSERT_EQ(rtktest_SpawnTask(FMM_TASK, 130, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(FMM_TASK)); }), RTK_OK);
  ASSERT_EQ(rtktest_SpawnTask(kCollectorTask, 200, Collector), RTK_OK);
}

void hfdtest_Send(t_OperationType vp_Op, const void* pp_Body, u16 vp_BodyLength) {
  u16 vl_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_BodyLength);
  // Short messages still get 16 bytes of memory, but v_Length keeps the true size, so a receiver
  // can tell that the body is short.
  auto* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Length < 16 ? 16 : vl_Length));
  pl_Msg->v_Length = vl_Length;
  // An empty body may come with a null pointer, which memcpy must not be given.
  if (vp_BodyLength != 0) std::memcpy(pl_Msg + 1, pp_Body, vp_BodyLength);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ENV), rtk_MakeIdentity(0, PROCESS_FMM), vp_Op, pl_Msg);
  rtktest_RunFor(1'000);
}

void hfdtest_Tick(u32 vp_Count) {
  for (u32 i = 0; i < vp_Count; ++i) {
    rtktest_RunFor(kTickNs);
    RtkEnterRegion();
    Rtk8_TimerHandler();
    RtkLeaveRegion();
  }
  // Gives the tasks woken by the last tick a moment to run before the test looks at the results.
  rtktest_RunFor(1'000);
}

void hfdtest_Start(u8 vp_StartMode) {
  hfdtest_Send(MOBI_FMM_INIT_START_MODE_IND, &vp_StartMode, 1);
  // One bit per section: 0x00008000 is bit 15 alone, and 0x1FFF7FFF below is bits 0 to 28 without
  // it, so the two requests together cover 0x1FFFFFFF.
  u32 vl_Table = vp_StartMode == 0 ? 0x00008000u : 0x1FFFFFFFu;
  hfdtest_Send(MOBI_FMM_INIT_PARAM_REQ, &vl_Table, 4);
  if (vp_StartMode == 0) {
    vl_Table = 0x1FFF7FFF;
    hfdtest_Send(MOBI_FMM_INIT_PARAM_REQ, &vl_Table, 4);
  }
}

std::vector<t_hfdtest_Msg>& hfdtest_Received() { return gs_Received; }

std::vector<t_hfdtest_Msg> hfdtest_ReceivedOf(t_OperationType vp_Op) {
  std::vector<t_hfdtest_Msg> vl_Out;
  for (const t_hfdtest_Msg& m : gs_Received) {
    if (m.v_Op == vp_Op) vl_Out.push_back(m);
  }
  return vl_Out;
}

bool hfdtest_Reported(u8 vp_Level, u32 vp_Code) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i) {
    t_din_GdReport r = din3_GdReport(i);
    if (r.v_Level == vp_Level && r.v_Code == vp_Code) return true;
  }
  return false;
}

std::vector<u32> hfdtest_Reports() {
  std::vector<u32> v;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) v.push_back(din3_GdReport(i).v_Code);
  return v;
}

std::vector<u8> hfdtest_Peek(u32 vp_Address, u32 vp_Length) {
  std::vector<u8> v(vp_Length);
  // EXPECT, because a fatal ASSERT can't be used in a function that returns a value.
  EXPECT_TRUE(hostnor_Peek(vp_Address, v.data(), vp_Length));
  return v;
}

void hfdtest_Poke(u32 vp_Address, const std::vector<u8>& rp_Bytes) {
  EXPECT_TRUE(hostnor_Poke(vp_Address, rp_Bytes.data(), static_cast<u32>(rp_Bytes.size())));
}

t_hfdtest_Image::t_hfdtest_Image() {
  char al_Path[] = "/tmp/hfdtestXXXXXX";
  int fd = mkstemp(al_Path);
  close(fd);
  unlink(al_Path);  // created all 0xFF by the first power-on
  v_Path = al_Path;
}

t_hfdtest_Image::~t_hfdtest_Image() { unlink(v_Path.c_str()); }

void t_hfdtest_Image::CopyTo(const t_hfdtest_Image& rp_Other) const {
  std::ifstream in(v_Path, std::ios::binary);
  std::ofstream out(rp_Other.v_Path, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
}

int hfdtest_InChild(const std::function<int()>& pp_Body) {
  // Output still buffered at the fork would otherwise be written by both processes.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int vl_Status = pp_Body();
    // Failures recorded in the child don't reach the parent's test result, so they become status
    // 99 unless the body already returned its own error.
    if (::testing::Test::HasFailure()) vl_Status = vl_Status == 0 ? 99 : vl_Status;
    _exit(vl_Status);
  }
  int vl_Status = 0;
  waitpid(pid, &vl_Status, 0);
  // A child killed by a signal gives 128 plus its number, such as 139 for signal 11. An exit
  // status keeps only its low 8 bits, so a body must not return 256, which would read as success.
  return WIFEXITED(vl_Status) ? WEXITSTATUS(vl_Status) : 128 + WTERMSIG(vl_Status);
}
