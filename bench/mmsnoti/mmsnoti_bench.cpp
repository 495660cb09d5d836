// Pushed notifications: a two-segment notification enqueued, joined and
// taken over from the head of the queue, and the engine's retrieval
// decision for one notified message (manual reception, a sender checked
// against the blocked numbers).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "hfda.h"
#include "mms.h"
#include "mmscommon.h"
#include "mmsdal.h"
#include "rtkmsgtest.h"

namespace {

void Kernel() {
  if (!rtkmsgtest::StartKernel()) std::abort();
  RtkInitSem(MMS_SEM_LIST, 1, 1);
}

void BM_TwoSegmentNotification(benchmark::State& state) {
  Kernel();
  mmsctr2_8InitMNotiQueue();
  std::vector<u8> first(140, 0x41), second(100, 0x42);
  first[0] = 0x8C, first[1] = 0x82;
  for (auto _ : state) {
    mmsctr2_10EnQueueMNoti(first.data(), 140, 5, 2, 1);
    const t_MNotiResult r = mmsctr2_10EnQueueMNoti(second.data(), 100, 5, 2, 2);
    benchmark::DoNotOptimize(r);
    mmsctr2_23SetClearQueueMNotiInd();
  }
}
BENCHMARK(BM_TwoSegmentNotification);

void BM_RetrievalDecision(benchmark::State& state) {
  Kernel();
  hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_RECEIVE)[MMS_RECV_RECEPTION] = 0;
  static const UCS2 ka_From[] = {'+', '4', '9', '1', '7', '1', '2', '3', '4', '5', '6', '7', '/', 'T',
                                 'Y', 'P', 'E', '=', 'P', 'L', 'M', 'N', 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(DeviceCheckMmsRetrievalCondition(42, 20000, 128, ka_From));
    mms3_98SetReceivingMmsStatus(42, MMS_IDLE);
  }
}
BENCHMARK(BM_RetrievalDecision);

}  // namespace

BENCHMARK_MAIN();
