// The merged list's step down over 250 SIM entries and 300 cards: the
// step's decision, the candidate reads it asks for (a name copied into the
// line, as the read replies do; counted, at most 2 a step) and the choice.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dirint.h"

namespace {

std::vector<std::string> g_Sim, g_Phone;
u64 g_Reads;

void Lists() {
  g_Sim.clear();
  g_Phone.clear();
  char b[16];
  for (int i = 0; i < 250; ++i) {
    std::snprintf(b, sizeof b, "N%04d", 2 * i);
    g_Sim.push_back(b);
  }
  for (int i = 0; i < 300; ++i) {
    std::snprintf(b, sizeof b, "N%04d", 2 * i + 1);
    g_Phone.push_back(b);
  }
  gv_NbFullRecords = 250;
  SMPBTotalRecord = 300;
}

// Reads the candidates of the cursors the step moved, then chooses.
void Settle(u8 L) {
  gv_NbTotalDspIndex = L;
  if (ga_SimIndex[L].mode == DIR_MODE_PENDING) {
    dir_Copy(ga_DirSIMName[L], sizeof ga_DirSIMName[L], g_Sim[ga_SimIndex[L].Index - 1].c_str());
    ++g_Reads;
  }
  if (ga_PhoneIndex[L].mode == DIR_MODE_PENDING) {
    dir_Copy(ga_DirFLASHName[L], sizeof ga_DirFLASHName[L], g_Phone[ga_PhoneIndex[L].Index - 1].c_str());
    ++g_Reads;
  }
  CaseTASK_DIR_SIM_SMPB_SELECTION();
}

void BM_ScrollStep(benchmark::State& state) {
  Lists();
  ga_SimIndex[0] = {1, 0, 0};
  ga_PhoneIndex[0] = {1, 0, 0};
  CurrentDirection = 0;
  Settle(0);
  for (int i = 0; i < 2; ++i) {
    TotalNextDownScroll();
    Settle(gv_NbTotalDspIndex);
  }
  g_Reads = 0;
  u64 steps = 0;
  for (auto _ : state) {
    CaseTASK_DIR_SMPB_SCROLL_DOWN_NEW();
    Settle(gv_NbTotalDspIndex);
    ++steps;
  }
  state.counters["reads_per_step"] = static_cast<double>(g_Reads) / static_cast<double>(steps);
}
BENCHMARK(BM_ScrollStep);

void BM_MatchingStrlen(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MatchingStrlen("+491701234567", "01701234567"));
}
BENCHMARK(BM_MatchingStrlen);

void BM_NameKey(benchmark::State& state) {
  u8 k[SMPB_KEY_SIZE];
  for (auto _ : state) {
    GetPhbCheckSum("Maximilian Mustermann", k, 21);
    benchmark::DoNotOptimize(k);
  }
}
BENCHMARK(BM_NameKey);

}  // namespace

BENCHMARK_MAIN();
