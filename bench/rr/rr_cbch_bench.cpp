// RR's work for one PH_SMSCB_DATA_IND: the first block of a wanted page
// checked against a page store of 29 entries and kept, and the last block
// of a schedule message with its walk and the read request to layer 1.
// The kernel is prepared again outside the timing every few blocks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "l3proctest.h"
#include "rrm61cbch.h"
#include "rtktestcore.h"

namespace {

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

void Setup() {
  rtktest_StartCore(ReportError);
  rtktest_HostProcess(PROCESS_RR, s_rrm_Idl);
  Rtk50_0StartPools();
  Rtk8_InitTimers(a_TimDescTable);
  rtktest_RouteProcesses();
  s_rrm_CbchChDesc = {};
  s_rrm_CbchChDesc.arfcn = 20;
  s_rrm_CbchChDesc.channel_type = 3;
  s_rrm_CbchChDesc.subchannel = 2;
  v_rrm_RequestSmscb.type_number = 2;
  v_rrm_RequestSmscb.list_smscb[0].type_list = 0x0132;
  v_rrm_RequestSmscb.list_smscb[1].type_list = 0x1112;
}

Ph_SmscbDataInd_t Block(u8 vp_Head, u8 vp_Slot, const u8* pp_Info) {
  Ph_SmscbDataInd_t d{};
  d.Data[0] = vp_Head;
  std::memcpy(d.Data + 1, pp_Info, 22);
  d.Arfcn = 20;
  d.SmscbSlotNumber = vp_Slot;
  return d;
}

void Run(benchmark::State& state, const Ph_SmscbDataInd_t& rp_Ind, void (*pp_Before)()) {
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  const u8* b = reinterpret_cast<const u8*>(&rp_Ind);
  const l3proctest::Bytes body(b, b + sizeof rp_Ind);
  u32 vl_Count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (vl_Count++ % 16 == 0) Setup();
    pp_Before();
    t_MsgHeader* m = l3proctest::NewMessage(PH_SMSCB_DATA_IND, body, PROCESS_L1A, PROCESS_RR);
    o.u_ReceivedObj.p_MessageAddress = m;
    state.ResumeTiming();
    benchmark::DoNotOptimize(rr15_08Idl_MPH_SMSCB_DATA_IND(&o));
    state.PauseTiming();
    RtkReleaseMemory(m);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

// 29 pages of other messages stored, no page being assembled.
void StoreOf29() {
  rrm61_10ResetSmscbFlags(3);
  for (u8 i = 0; i < 29; ++i) {
    t_smscb_info& e = a_rrm_SmscbSent[i];
    const u8 h[6] = {0x40, 0x11, 0x02, i, 0x0F, 0x11};
    std::memcpy(e.a_Header, h, 6);
    e.v_Received = 1;
  }
  s_rrm_SmscbControl.nb_smscb_store = 29;
}

void FirstBlockOfWantedPage(benchmark::State& state) {
  const u8 info[22] = {0x40, 0x11, 0x01, 0x32, 0x0F, 0x12};  // page 1 of 2
  Run(state, Block(0x20, 5, info), StoreOf29);
}
BENCHMARK(FirstBlockOfWantedPage);

// Blocks 8, 1 and 2 of a schedule (slots 1-48, 24 new) stored.
u8 g_Schedule[88];
void ScheduleBut3() {
  rrm61_10ResetSmscbFlags(3);
  std::memcpy(a_rrm_ScheduleMsg, g_Schedule, 88);
  s_rrm_SmscbControl.smscb_flags = 0x07;
  s_rrm_SmscbControl.schedule_slot_number = 48;
}

void LastScheduleBlock(benchmark::State& state) {
  std::memset(g_Schedule, 0x41, sizeof g_Schedule);
  g_Schedule[0] = 1;
  g_Schedule[1] = 47;
  std::memset(g_Schedule + 2, 0xAA, 6);
  for (u8 i = 0; i < 24; ++i) {
    g_Schedule[8 + 2 * i] = static_cast<u8>(0x80 | (i % 2 ? 0x01 : 0x11));
    g_Schedule[9 + 2 * i] = static_cast<u8>(i % 2 ? 0x32 : 0x12);
  }
  Run(state, Block(0x33, 48, g_Schedule + 66), ScheduleBut3);
}
BENCHMARK(LastScheduleBlock);

}  // namespace

int main(int argc, char** argv) {
  Setup();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
