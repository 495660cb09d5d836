// LAPDm: decoding of each downlink frame kind, building of the uplink
// frames (record taken from the pools and released), and I-frame throughput
// on an SDCCH against a loop-back peer that plays layer 1 and the network:
// RR's message in, every segment taken as layer 1 takes it (T200 started)
// and acknowledged by an RR frame, until LAPDm releases the message.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "l1a.h"
#include "l1s.h"
#include "l2m0int.h"
#include "rtkmsgtest.h"

namespace {

using Bytes = std::vector<u8>;

enum : u8 { RR_TASK = 30, RR_PRIO = 90, L2M_TASK = 2, L2M_PRIO = 230 };

u32 gv_Confirms;

// RR: counts what LAPDm tells it.
const t_OperationDescriptor* Rr(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj == RTK_OBJ_MESSAGE) ++gv_Confirms;
  return nullptr;
}
const t_ProcessDescriptor ka_Rr[] = {{{.p_CFunction = Rr}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_RR}};
const t_TaskDescriptor ks_RrTask = {ka_Rr, RR_TASK, RR_TASK, 1};

void Run() { rtktest_RunFor(1'000'000); }

void Request(t_OperationType vp_Op, const Bytes& vp_Body) {
  const u16 n = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(n));
  *m = {n, rtk_MakeIdentity(0, PROCESS_RR), rtk_MakeIdentity(0, PROCESS_L2M), vp_Op};
  if (!vp_Body.empty()) std::memcpy(m + 1, vp_Body.data(), vp_Body.size());
  Rtk05_10SendFilledMsgToProcess(m);
  Run();
}

void Downlink(const Bytes& vp_Frame) {
  auto* m = static_cast<Msg_t*>(RtkGetMemory(ph_MsgSize<Ph_DataInd_t>()));
  std::memset(m, 0, ph_MsgSize<Ph_DataInd_t>());
  m->Header = {ph_MsgSize<Ph_DataInd_t>(), rtk_MakeIdentity(0, PROCESS_L1A), rtk_MakeIdentity(0, PROCESS_L2M),
               PH_DATA_IND};
  Ph_DataInd_t& ind = m->Body.Ph_DataInd;
  ind.DataChanType = L2M_SDCCH;
  std::memset(ind.Data, 0x2B, sizeof ind.Data);
  std::memcpy(ind.Data, vp_Frame.data(), vp_Frame.size());
  Rtk05_10SendFilledMsgToProcess(&m->Header);
  Run();
}

// The next uplink frame as layer 1 takes it; its control octet, or -1.
int Transmit() {
  auto* r = static_cast<t_l1_DataReqRecord*>(RtkDeQueueEnv(l1_MainSapi0Queue));
  if (r == nullptr) return -1;
  p_l1s_StartTimer(&r->Body);
  const int c = r->Body.Data[1];
  RtkReleaseMemory(r);
  return c;
}

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

// LAPDm and RR in their tasks, SAPI 0 established on an SDCCH.
void Establish() {
  if (!rtkmsgtest::StartKernel()) std::abort();
  Rtk91_SetExcptHandler(ReportError);
  s_ProcessImplementationTable[PROCESS_RR] = {&ks_RrTask, 0};
  rtktest_HostProcess(PROCESS_L2M, s_l2m_NULL);
  l2m11_05InitTask();
  rtktest_SpawnTask(RR_TASK, RR_PRIO, [] { Rtk05_1RunProcess(&ks_RrTask); });
  rtktest_SpawnTask(L2M_TASK, L2M_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(L2M_TASK)); });
  Request(DL_CONNECT_REQ, {});
  Request(DL_ESTABLISH_REQ, {L2M_SDCCH << 4, 0});
  Transmit();
  Downlink({0x01, 0x73, 0x01});  // UA, F 1
}

// ---------------------------------------------------------------- frames

struct t_Frame {
  const char* name;
  u8 chan;
  Bytes frame;
};
const t_Frame ka_Frames[] = {
    {"I, M 1, 20 octets", L2M_SDCCH, Bytes{0x03, 0x00, 0x53}},
    {"RR", L2M_SDCCH, {0x01, 0x21, 0x01}},
    {"REJ", L2M_SDCCH, {0x01, 0x29, 0x01}},
    {"SABM", L2M_SDCCH, {0x03, 0x3F, 0x01}},
    {"UA with field", L2M_SDCCH, {0x01, 0x73, 0x0D, 0x05, 0x24, 0x01}},
    {"UI on SACCH", L2M_SACCH, {0x00, 0x00, 0x03, 0x03, 0x49, 0x06, 0x1D}},
};

void FrameDecode(benchmark::State& state) {
  const t_Frame& f = ka_Frames[state.range(0)];
  state.SetLabel(f.name);
  Ph_DataInd_t ind{};
  ind.DataChanType = f.chan;
  std::memset(ind.Data, 0x2B, sizeof ind.Data);
  std::memcpy(ind.Data, f.frame.data(), f.frame.size());
  for (auto _ : state) {
    t_l2_frame_type t = l2m09_DecodeFrame(&ind, f.chan);
    benchmark::DoNotOptimize(t);
    benchmark::DoNotOptimize(v_l2m_Rx);
  }
}
BENCHMARK(FrameDecode)->DenseRange(0, static_cast<int>(std::size(ka_Frames)) - 1);

void FrameBuild(benchmark::State& state) {
  static const char* const ka_Names[] = {"SABM with field", "I, 20 octets", "RR response", "UI on SACCH"};
  state.SetLabel(ka_Names[state.range(0)]);
  v_l2m_BasedInstDataPtr = &v_l2m_based_data[0];
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  const u8 info[20] = {0x05, 0x08};
  T_l3_message ui{};
  ui.length = 18;
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: l2m10_20CreateSabm(true); break;
      case 1: l2m10_BuildIframe(info, sizeof info); break;
      case 2: l2m10_26CreateRRResponse(); break;
      default: l2m10_23CreateUi(&ui); break;
    }
    benchmark::DoNotOptimize(p->LastAllocMsgPtr->Body.Data);
    RtkReleaseMemory(p->LastAllocMsgPtr);
    p->LastAllocMsgPtr = nullptr;
  }
}
BENCHMARK(FrameBuild)->DenseRange(0, 3);

// ---------------------------------------------------------------- throughput

// One RR message of 1 or 3 segments per iteration, each segment sent and
// acknowledged before the next.
void IFrameThroughput(benchmark::State& state) {
  const u8 vl_Length = static_cast<u8>(state.range(0) == 1 ? 20 : 60);
  Bytes req{0, vl_Length};
  for (u8 i = 0; i < vl_Length; ++i) req.push_back(i);
  req[2] = 0x05;
  u64 vl_Frames = 0;
  for (auto _ : state) {
    Request(DL_DATA_REQ, req);
    int c = 0;
    while ((c = Transmit()) >= 0) {
      ++vl_Frames;
      const u8 vl_Ns = static_cast<u8>(c >> 1 & 7);
      Downlink({0x01, static_cast<u8>(((vl_Ns + 1) & 7) << 5 | 0x01), 0x01});  // RR, N(R) = N(S) + 1
    }
  }
  if (vl_Frames != static_cast<u64>(state.iterations()) * state.range(0)) state.SkipWithError("segments lost");
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::to_string(state.range(0)) + " segment(s)");
}
BENCHMARK(IFrameThroughput)->Arg(1)->Arg(3);

}  // namespace

int main(int argc, char** argv) {
  Establish();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
