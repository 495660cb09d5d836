// The merged list's step down over 250 SIM entries and 300 cards: the
// step's decision, the candidate reads it asks for (a name copied into the
// line, as the read replies do; counted, at most 2 a step) and the choice.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dirint.h"
#include "fixture.h"
#include "hfda.h"

extern char gv_PhoneNumber[42];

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


// ---------------------------------------------------------------- call logs

// The save writes the RAM image only (no flash process takes the write
// request here): the figures are the module's own work. The bytes given
// to the parameter store are counted.
u64 g_SavedBytes;
u8* hfd2_31SaveBlockNameInRamImage(u16 vp_Block, const u8* pp_Data) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return nullptr;
  const u16 n = vp_Block >= 0x1C01 ? 54 : vp_Block >= 0x1B01 ? 52 : 100;
  std::memmove(p, pp_Data, n);
  g_SavedBytes += n;
  return p;
}

namespace {

bool LogReady() {
  fixture_PowerOn();
  return hfd2_30ReadBlockNameInRamImage(0x0915) != nullptr;
}

void Run(u16 vp_Code, u16 vp_A3) {
  const t_mcc m = {MCC_TASK, 5, vp_Code, vp_A3, 0, nullptr, 0};
  dir9_5Task(&m);
}

// A call ends with every list full: the typed list and the combined list
// move down one place and take the call.
void BM_CallEndLogUpdate(benchmark::State& state) {
  if (!LogReady()) return state.SkipWithError("no parameter store image");
  char n[16];
  for (int i = 0; i < 20; ++i) {
    std::snprintf(n, sizeof n, "0301%07d", i);
    std::strcpy(ga_DirCallPhoneNb, n);
    ga_Datation[0] = 0x7D;
    Run(175, DIR_CL_RECEIVED);
    Run(114, DIR_CL_RECEIVED);
  }
  int k = 0;
  g_SavedBytes = 0;
  u64 calls = 0;
  for (auto _ : state) {
    std::snprintf(n, sizeof n, "0302%07d", k++ % 1000);
    std::strcpy(ga_DirCallPhoneNb, n);
    std::strcpy(gv_CallByName, "Anna");
    Run(175, DIR_CL_RECEIVED);
    Run(114, DIR_CL_RECEIVED);
    ++calls;
  }
  state.counters["store_bytes_per_call"] = static_cast<double>(g_SavedBytes) / static_cast<double>(calls);
}
BENCHMARK(BM_CallEndLogUpdate);

// A phonebook entry renamed over 60 log entries and 20 combined entries.
void BM_RenameOverLogs(benchmark::State& state) {
  if (!LogReady()) return state.SkipWithError("no parameter store image");
  DIR_NUMBER_CMP_LENGTH = 9;
  char n[16];
  for (u8 l : {DIR_CL_MISSED, DIR_CL_RECEIVED, DIR_CL_DIALLED})
    for (int i = 0; i < 20; ++i) {
      std::snprintf(n, sizeof n, "0301%07d", i % 4);
      std::strcpy(ga_DirCallPhoneNb, n);
      ga_Datation[0] = 0x7D;
      Run(175, l);
      Run(114, l);
    }
  std::strcpy(ga_PBNumber, "03010000001");
  int k = 0;
  for (auto _ : state) {
    std::strcpy(gv_CallRecordName, (k++ & 1) != 0 ? "Ann" : "Anna");
    Run(102, 0);
  }
}
BENCHMARK(BM_RenameOverLogs);

// The caller named from the SIM entry the number search found (the
// supervisor's search itself is its own figure).
void BM_CallerName(benchmark::State& state) {
  gv_CallRecoardType = 2;
  std::strcpy(ga_IncallDirName, "Anna");
  std::strcpy(ga_IncallDirPhoneNb, "+4930123456789");
  std::strcpy(gv_PhoneNumber, "030123456789");
  for (auto _ : state) {
    CaseTASK_DIR_SELECT_PUT_NAME();
    benchmark::DoNotOptimize(gv_CallByName);
  }
  if (std::strcmp(gv_CallByName, "Anna") != 0) state.SkipWithError("not named");
}
BENCHMARK(BM_CallerName);

}  // namespace

BENCHMARK_MAIN();
