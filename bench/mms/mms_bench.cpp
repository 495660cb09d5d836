// The MMS task: one controller round trip (a request from the MMI to its
// confirmation, the engine call under the lock), and a 100 KB message
// written and read back through the engine's file services beside the
// same bytes through the file system's own calls, on the NOR stand-in.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ffsrig.h"
#include "gfl.h"
#include "hostcpu.h"
#include "mmsctr.h"
#include "mmsdal.h"
#include "rtkmsg.h"
#include "rtktestcore.h"
#include "rtktimer.h"
#include "tfsapp.h"

namespace {

// Times a request's trip through the MMS controller, then the same 100 KB written and read back
// through two layers of file calls. For the trip, StartController sets up the kernel objects,
// starts the controller and MMI tasks on these two stacks and sends the start request; the MMI's
// handler does nothing but count what it receives in gv_Answers. The file benchmarks need only
// Boot, and each successful run ends with ffsr_Shutdown.
HOSTCPU_STACK(ga_StackMms, 64 * 1024);
HOSTCPU_STACK(ga_StackMmi, 64 * 1024);
u32 gv_Answers;

// Counts every object without looking at its type, so a stray one would upset the exact
// comparisons made on gv_Answers.
const t_OperationDescriptor* Mmi(t_RtkObject*) {
  ++gv_Answers;
  return nullptr;
}
void MmsBody() {
  mmsctr0_0Init();
  Rtk05_1RunProcess(rtktest_TaskDescriptor(27));
}
void MmiBody() { Rtk05_1RunProcess(rtktest_TaskDescriptor(15)); }

bool Boot() {
  if (!ffsr_Boot()) return false;
  RtkInitSem(22, 1, 1);
  gfl00_01Initialisations();
  p_Rtk_PtrCurrentTask->s_CurrentProcess = {0, PROCESS_MMS};
  TFFS_100TFFSInitBaseDir();
  return true;
}

// The controller in task 27 with the engine started, an MMI in task 15.
bool StartController() {
  if (!Boot()) return false;
  Rtk8_InitTimers(a_TimDescTable);
  for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
  rtktest_RouteProcesses();
  RtkInitSem(MMS_SEM_DEVICE, 1, 1);
  RtkInitSem(MMS_SEM_WAP, 0, 1);
  RtkInitSem(MMS_SEM_MMI, 0, 1);
  rtktest_HostProcess(PROCESS_MMS, a_mmsctr_Init);
  rtktest_HostFunction(PROCESS_MMI, Mmi);
  // The size given here must match the one the stack was declared with; the usable area starts one
  // page in.
  rtktest_InitTask(27, 105, ga_StackMms + HOSTCPU_PAGE, hostcpu_HostStackBytes(64 * 1024), MmsBody);
  rtktest_InitTask(15, 115, ga_StackMmi + HOSTCPU_PAGE, hostcpu_HostStackBytes(64 * 1024), MmiBody);
  RtkStartTask(27);
  RtkStartTask(15);
  // Cleared after both tasks have started, so neither their start nor an earlier run of the
  // benchmark adds to the count.
  gv_Answers = 0;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SMPB), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_DAL_INIT_REQ,
              t_mmsctr_DummyReq{});
  // Read straight after the send with no wait between, so the answer must have arrived by the time
  // rtk_SendMsg returns. The benchmark loop relies on the same.
  return gv_Answers == 1;  // the start request reached the MMI
}

void BM_ControllerRoundTrip(benchmark::State& state) {
  if (!StartController()) return state.SkipWithError("controller did not start");
  const t_mmsctr_MessageIdReq sl_Req{{}, 0x1234};
  for (auto _ : state) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS),
                MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ, sl_Req);
  }
  // The extra one is the answer to the start request: 1000 iterations must leave 1001.
  if (gv_Answers != state.iterations() + 1) state.SkipWithError("a request went unanswered");
  ffsr_Shutdown();
}
BENCHMARK(BM_ControllerRoundTrip);

constexpr u32 k_Message = 100 * 1024;

void BM_MessageThroughFileServices(benchmark::State& state) {
  if (!Boot()) return state.SkipWithError("boot");
  std::vector<u8> data(k_Message), back(k_Message);
  for (u32 i = 0; i < k_Message; ++i) data[i] = static_cast<u8>(i * 131);
  for (auto _ : state) {
    MDword n = 0;
    NFS_OpenFile(9, 3, nullptr, OverWrite, nullptr, k_Message);
    NFS_WriteFile(9, data.data(), k_Message, &n);
    NFS_CloseFile(9);
    NFS_OpenFile(9, 3, nullptr, ReadOnly, nullptr, 0);
    NFS_ReadFile(9, back.data(), k_Message, &n);
    NFS_CloseFile(9);
    if (n != k_Message) return state.SkipWithError("short read");
  }
  if (back != data) state.SkipWithError("bytes differ");
  // Each pass moves the message twice, written and read, so it counts 204800 bytes. The file
  // system benchmark uses the same factor, which keeps the two rates comparable.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * k_Message);
  ffsr_Shutdown();
}
BENCHMARK(BM_MessageThroughFileServices)->Unit(benchmark::kMillisecond);

void BM_MessageThroughFileSystem(benchmark::State& state) {
  if (!Boot()) return state.SkipWithError("boot");
  std::vector<u8> data(k_Message), back(k_Message);
  for (u32 i = 0; i < k_Message; ++i) data[i] = static_cast<u8>(i * 131);
  for (auto _ : state) {
    int fd = ffsr_Open("message", O_CREAT_FFS | O_TRUNC_FFS | O_WRONLY_FFS);
    ffsr_Write(fd, data.data(), k_Message);
    ffsr_Close(fd);
    fd = ffsr_Open("message", O_RDONLY_FFS);
    const s32 n = ffsr_Read(fd, back.data(), k_Message);
    ffsr_Close(fd);
    // The comparison is signed, so a negative result from the read can't pass for a full length.
    if (n != static_cast<s32>(k_Message)) return state.SkipWithError("short read");
  }
  if (back != data) state.SkipWithError("bytes differ");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * k_Message);
  ffsr_Shutdown();
}
BENCHMARK(BM_MessageThroughFileSystem)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
