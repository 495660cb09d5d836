// One 20 ms radio frame's fax coding at 9.6 kbit/s: the uplink coding a
// PC's HDLC frame (octets 0xFF, a stuffed zero in each) into pairs, and
// the downlink decoding the network's HDLC stream (flags and frames) back
// into T.30 frames. The fax adaptor runs in task 3 and takes what the
// frames report between timed runs. Host ns per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "fax0int.h"
#include "fixture.h"
#include "hostcellfax.h"
#include "rtkmsgtest.h"

namespace {

const t_OperationDescriptor* Nobody(t_RtkObject*) { return nullptr; }

bool Start() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  t_dsm_Service s{};
  s.v_UserRate = DSM_UR_9600_BPS;
  s.v_ITC = DSM_ITC_FAX;
  s.v_Origination = DSM_MOC;
  if (dsm1_14Allocate(s) == nullptr) return false;
  v_dsm_Initialised = true;
  rtktest_HostFunction(PROCESS_DSM, Nobody);
  rtktest_HostProcess(PROCESS_FAX, s_fax_Close);
  fax0_01Init();
  rtktest_SpawnTask(3, 120, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(3)); });
  rtktest_SpawnTask(11, 121, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(11)); });
  auto* m = rtk_NewMsg<t_MsgHeader>(sizeof(t_MsgHeader) + sizeof s);
  std::memcpy(m + 1, &s, sizeof s);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_DSM), rtk_MakeIdentity(0, PROCESS_FAX), FAX_OPEN_REQ, m);
  rtktest_RunUntilIdle();
  return p_fax != nullptr;
}

// Between timed runs: the PC's side reads, the process takes its messages.
void Settle() {
  u8 a[600];
  while (dsm3_01ReadData(a, sizeof a, DSM_BUFFER_TYPE_DN) > 0) {
  }
  rtktest_RunUntilIdle();
}

void BM_FaxUplinkHdlcFrame(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no fax adaptor");
    return;
  }
  u32 n = 0;
  for (auto _ : state) {
    if (p_fax->p_UpMsgRd == nullptr) {
      state.PauseTiming();
      t_fax_UpMsg* m = fax2_01NewMsg(FAX_UP_STATUS, FAX_UP_FINAL, 62);
      m->p_Data = m->p_DataPtr = static_cast<u8*>(RtkGetMemory(62));
      std::memset(m->p_Data, 0xFF, 62);
      fax2_05LinkUpList(m);
      Settle();
      state.ResumeTiming();
    }
    fax9_01Up();
    benchmark::DoNotOptimize(DSM_DATA_TX_BUFFER[3]);
    ++n;
  }
  state.counters["frames"] = n;
}
BENCHMARK(BM_FaxUplinkHdlcFrame);

void BM_FaxDownlinkHdlcFrame(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no fax adaptor");
    return;
  }
  // The network's CSI and DIS burst as the DSP delivers it.
  hostair_FaxReset({});
  std::vector<std::array<u8, 50>> frames;
  u8 up[50] = {1, 0};
  for (int i = 0; i < 200; ++i) {
    std::array<u8, 50> f{};
    hostair_FaxFrame(up, f.data());
    if ((f[1] & 7) == FAX_DN_STATUS) frames.push_back(f);
  }
  if (frames.empty()) {
    state.SkipWithError("no frames");
    return;
  }
  size_t k = 0;
  for (auto _ : state) {
    std::memcpy(DSM_DATA_RX_BUFFER, frames[k].data(), DSM_DATA_BUFFER_BYTES);
    fax10_01Dn();
    if (++k == frames.size()) {
      k = 0;
      state.PauseTiming();
      Settle();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FaxDownlinkHdlcFrame);

}  // namespace

BENCHMARK_MAIN();
