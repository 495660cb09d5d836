// The MMS module of the MMI: the wait rule with the engine free, and with
// the network task holding it until the MMI task waits (one hold, wait and
// release per iteration); the box view of a 30-message inbox beside
// std::stable_sort of the same records in the same order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "fixture.h"
#include "hostcpu.h"
#include "mmsbox.h"
#include "rtkmsgtest.h"

namespace {

HOSTCPU_STACK(ga_StackNet, 64 * 1024);
HOSTCPU_STACK(ga_StackMmi, 64 * 1024);
// Each semaphore starts one step: k_Hold makes the network task the holder, k_Req makes the MMI
// task ask for the engine, k_Gate makes the holder leave.
constexpr u8 k_Hold = 70, k_Gate = 71, k_Req = 72;
u32 gv_Done;

// The network task as the engine's holder: the device layer's enter and
// leave reduced to what the wait rule sees (holder, one release per leave).
void NetBody() {
  for (;;) {
    RtkSemConsume(k_Hold);
    // 32 is the number this task is created with in BM_WaitRuleHeldAndReleased, so the wait rule
    // sees another task as the holder.
    v_TaskGetSem = 32;
    RtkSemConsume(k_Gate);
    // Dropping the holder and taking a pending request happen with interrupts disabled. Otherwise
    // a request could be registered between the two steps and be missed by this leave.
    const u32 vl_Saved = mc_rtk_save_disable_int();
    v_TaskGetSem = 0;
    if (gv_MmsMmiSendPending != 0) {
      --gv_MmsMmiSendPending;
      gv_MmsMmiSendPendingWapGetSem = 0;
      // The interrupt state is restored before the semaphore is produced, so the produce runs
      // outside the locked stretch. The continue then skips the second restore below.
      mc_rtk_restore_int(vl_Saved);
      RtkSemProduce(MMS_SEM_MMI);
      continue;
    }
    mc_rtk_restore_int(vl_Saved);
  }
}
// Counts a request only once the wait has returned, so a wake-up that never arrives leaves gv_Done
// short.
void MmiBody() {
  for (;;) {
    RtkSemConsume(k_Req);
    mms2_72WaitForMmsTaskPending();
    ++gv_Done;
  }
}

bool Start() {
  if (!rtkmsgtest::StartKernel()) return false;
  // Starts at 0, so a waiting MMI task is held until NetBody produces it. The three step
  // semaphores also start at 0, which parks both tasks at their first consume.
  RtkInitSem(MMS_SEM_MMI, 0, 1);
  for (u8 s : {k_Hold, k_Gate, k_Req}) RtkInitSem(s, 0, 1);
  return true;
}

void BM_WaitRuleEngineFree(benchmark::State& state) {
  if (!Start()) return state.SkipWithError("kernel");
  mmsnet3_7UtilSetTransportProtocol(1);
  for (auto _ : state) mms2_72WaitForMmsTaskPending();
  if (gv_MmsMmiSendPending != 0) state.SkipWithError("a request waited");
}
BENCHMARK(BM_WaitRuleEngineFree);

void BM_WaitRuleHeldAndReleased(benchmark::State& state) {
  if (!Start()) return state.SkipWithError("kernel");
  mmsnet3_7UtilSetTransportProtocol(1);
  rtktest_InitTask(32, 152, ga_StackNet + HOSTCPU_PAGE, hostcpu_HostStackBytes(64 * 1024), NetBody);
  rtktest_InitTask(15, 115, ga_StackMmi + HOSTCPU_PAGE, hostcpu_HostStackBytes(64 * 1024), MmiBody);
  RtkStartTask(32);
  RtkStartTask(15);
  // The library may call this function several times with different iteration counts, so the count
  // has to restart for the comparison below.
  gv_Done = 0;
  for (auto _ : state) {
    // The order matters: the engine must be held before the request is made, and the gate opened
    // last. With the gate ahead of the request, the engine could already be free and nothing would
    // wait.
    RtkSemProduce(k_Hold);
    RtkSemProduce(k_Req);
    RtkSemProduce(k_Gate);
  }
  if (gv_Done != state.iterations() || gv_MmsMmiSendPending != 0) state.SkipWithError("a request was lost");
}
BENCHMARK(BM_WaitRuleHeldAndReleased);

// The list points into ptrs and ptrs into headers, so the vectors must not grow after
// construction, and a copied Inbox would still point into its source.
struct Inbox {
  std::vector<MM_S_MESSAGE_HEADER> headers = std::vector<MM_S_MESSAGE_HEADER>(30);
  std::vector<MM_S_MESSAGE_HEADER*> ptrs;
  MM_S_MESSAGE_HEADER_LIST list{};
  Inbox() {
    for (u32 i = 0; i < headers.size(); ++i) {
      MM_S_MESSAGE_HEADER& h = headers[i];
      h.id = i;
      // The multipliers scatter the dates so that the input is not already sorted. For i = 3 the
      // record is 2021-04-06, hour 15, and unread; every third record is unread.
      h.timestamp.year = static_cast<u16>(2020 + i * 7 % 5);
      h.timestamp.month = static_cast<u8>(1 + i * 5 % 12);
      h.timestamp.day = static_cast<u8>(1 + i * 11 % 28);
      h.timestamp.hour = static_cast<u8>(i * 13 % 24);
      h.read = i % 3 != 0;
      ptrs.push_back(&h);
    }
    list.size = static_cast<MDword>(ptrs.size());
    list.ppList = ptrs.data();
  }
};

void BM_InboxView30(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) return state.SkipWithError("kernel");
  Inbox in;
  // The global context borrows a list on this function's stack, so it is cleared at the end, after
  // the sorted view has been freed.
  gs_MmsContext.p_GeneralMessageHeaderList = &in.list;
  for (auto _ : state) {
    mms3_15SortingMessageHeaderList(MMS_MSGBOX_INBOX);
    benchmark::DoNotOptimize(gp_SortingMessageHeaderList);
  }
  mms3_16FreeSortingMessageHeaderList();
  gs_MmsContext = {};
}
BENCHMARK(BM_InboxView30)->Unit(benchmark::kMicrosecond);

void BM_StableSort30(benchmark::State& state) {
  Inbox in;
  // Packs the date into the high 32 bits and the time into the low 32, so a larger key is a later
  // message. 2021-04-06 15:00:00 gives 0x07E50406 and 0x000F0000.
  auto key = [](const MM_S_MESSAGE_HEADER* p) {
    const MM_S_TIME_STAMP& t = p->timestamp;
    return static_cast<u64>(static_cast<u32>(t.year) << 16 | t.month << 8 | t.day) << 32 |
           static_cast<u32>(t.hour << 16 | t.min << 8 | t.sec);
  };
  std::vector<MM_S_MESSAGE_HEADER*> view;
  for (auto _ : state) {
    // The sort works in place, so the view is refilled each time; otherwise later iterations would
    // sort sorted input.
    view = in.ptrs;
    // Unread messages come first, then newest first; equal records keep their list order.
    std::stable_sort(view.begin(), view.end(), [&](const MM_S_MESSAGE_HEADER* a, const MM_S_MESSAGE_HEADER* b) {
      if ((a->read == 0) != (b->read == 0)) return a->read == 0;
      return key(a) > key(b);
    });
    benchmark::DoNotOptimize(view.data());
  }
}
BENCHMARK(BM_StableSort30)->Unit(benchmark::kMicrosecond);

}  // namespace

// Written out instead of BENCHMARK_MAIN so that fixture_PowerOn runs once before any benchmark.
int main(int argc, char** argv) {
  fixture_PowerOn();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
