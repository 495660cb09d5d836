// The phone-memory phonebook at 302 cards: the sort key of a name, a card
// added to the index and sorted in, a name search (the first card at or
// after a string) against a linear scan with std::u16string compares over
// the same names, and the start-up load of 302 card files from the NOR
// stand-in (virtual ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "charset.h"
#include "ffsrig.h"
#include "fixture.h"
#include "gfl.h"
#include "hostcpu.h"
#include "smpb.h"

namespace {

constexpr u16 kCards = SMPB_TABLE_ROWS;

std::u16string NameOf(u32 i) {
  char n[24];
  std::snprintf(n, sizeof n, "%c%c%cname%05u", 'a' + i * 7 % 26, 'A' + i * 13 % 26, 'a' + i * 3 % 26,
                static_cast<unsigned>(i * 7919 % 100000));
  return std::u16string(n, n + std::strlen(n));
}

t_smb_RecordSmartMapi CardOf(u32 i) {
  t_smb_RecordSmartMapi c;
  std::memset(&c, 0, sizeof c);
  const std::u16string n = NameOf(i);
  c.a_Name[1] = static_cast<u8>(n.size());
  for (size_t k = 0; k < n.size(); ++k) {
    c.a_Name[2 + 2 * k] = static_cast<u8>(n[k] >> 8);
    c.a_Name[3 + 2 * k] = static_cast<u8>(n[k]);
  }
  std::snprintf(c.a_Number[0].s_PhoneNum.a_PhoneNumber, 42, "06%08u", static_cast<unsigned>(i * 104729 % 100000000));
  c.v_LUID = static_cast<u16>(2 * i + 2);
  c.v_Defaultnumber = 1;
  c.v_CallerGroupSetting = c.v_MelodySetting = c.v_GraphicSetting = 0xFF;
  return c;
}

// A book of vp_Cards cards in the card table and the index.
void Book(u16 vp_Cards) {
  static bool s_Once = [] {
    fixture_PowerOn();
    upv5_11InitUCSHashTable();
    return true;
  }();
  (void)s_Once;
  smb0_1InitData();
  a_smb_ListConfig[SMPB_LIST_PB].v_InitFlag = 'P';
  for (u16 i = 0; i < vp_Cards; ++i) {
    const t_smb_RecordSmartMapi c = CardOf(i);
    t_smc_TableLine l;
    smb2_21ComputeSPCTLine(&c, c.v_LUID, 60, &l);
    u16 n;
    smc0_1CreateSPCT(&l, &n);
    smb2_1AddSMPBITIndex(n);
    ++a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
  }
  smb2_0SortSMPBIT();
}

void BM_SortKey(benchmark::State& state) {
  const t_smb_RecordSmartMapi c = CardOf(5);
  u8 k[SMPB_KEY_SIZE];
  for (auto _ : state) {
    smb2_24ComputeChecksum(c.a_Name, k);
    benchmark::DoNotOptimize(k);
  }
}
BENCHMARK(BM_SortKey)->Unit(benchmark::kMicrosecond);

// The 302nd card added to 301 and sorted in, then taken out again.
void BM_IndexInsert(benchmark::State& state) {
  Book(kCards - 1);
  const t_smb_RecordSmartMapi c = CardOf(kCards - 1);
  t_smc_TableLine l;
  smb2_21ComputeSPCTLine(&c, c.v_LUID, 60, &l);
  u16 line;
  smc0_1CreateSPCT(&l, &line);
  for (auto _ : state) {
    smb2_1AddSMPBITIndex(line);
    ++a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
    smb2_0SortSMPBIT();
    state.PauseTiming();
    u16 p = 0;
    while (a_smb_SMPBIT[p] != line) ++p;
    smb2_2DelSMPBITIndex(p);
    --a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_IndexInsert)->Unit(benchmark::kMicrosecond);

// Searched strings spread over the book (GSM alphabet, as typed).
std::vector<std::string> Searches() {
  std::vector<std::string> v;
  for (u32 i = 0; i < 16; ++i) {
    const std::u16string n = NameOf(i * 19);
    v.emplace_back(n.begin(), n.begin() + 4);
  }
  return v;
}

void BM_NameSearch(benchmark::State& state) {
  Book(kCards);
  const std::vector<std::string> s = Searches();
  size_t i = 0;
  for (auto _ : state) {
    char q[42] = {};
    std::memcpy(q, s[i++ % s.size()].c_str(), 4);
    u16 p;
    benchmark::DoNotOptimize(smb4_200ManageAlphaResearch(4, q, 0, 0, kCards, a_smb_SMPBIT, &p));
  }
}
BENCHMARK(BM_NameSearch)->Unit(benchmark::kMicrosecond);

// The same search as a linear scan of the names in order, each compared
// case-folded as a std::u16string.
void BM_NameSearchLinearU16(benchmark::State& state) {
  std::vector<std::u16string> names;
  for (u32 i = 0; i < kCards; ++i) names.push_back(NameOf(i));
  auto Fold = [](std::u16string t) {
    for (char16_t& c : t)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return t;
  };
  std::sort(names.begin(), names.end(), [&](const auto& a, const auto& b) { return Fold(a) < Fold(b); });
  const std::vector<std::string> s = Searches();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& q = s[i++ % s.size()];
    const std::u16string key = Fold(std::u16string(q.begin(), q.end()));
    size_t p = 0;
    while (p < names.size() && Fold(names[p]) < key) ++p;
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_NameSearchLinearU16)->Unit(benchmark::kMicrosecond);

// 302 card files in their directories, read at start-up.
void BM_Load302Files(benchmark::State& state) {
  static const char* const kPaths[SMPB_NB_DIRS] = {
      "/app/phonebookRecords/sb",  "/app/phonebookRecords/sb1", "/app/phonebookRecords/sb2",
      "/app/phonebookRecords/sb3", "/app/phonebookRecords/sb4", "/app/phonebookRecords/sb5",
      "/app/phonebookRecords/sb6", "/app/phonebookRecords/sb7", "/app/phonebookRecords/sb8",
      "/app/phonebookRecords/sb9"};
  if (!ffsr_Boot()) {
    state.SkipWithError("no flash");
    return;
  }
  upv5_11InitUCSHashTable();
  RtkInitSem(22, 1, 1);
  gfl00_01Initialisations();
  p_Rtk_PtrCurrentTask->s_CurrentProcess = {0, PROCESS_SMPB};
  gfl05_18MkdirMinMax("/app/phonebookRecords", 0xFF8, 142592, 147592);
  for (const char* p : kPaths) gfl05_03Mkdir(p, 0xFF8);
  for (u32 i = 0; i < kCards; ++i) {
    t_smb_RecordSmartMapi c = CardOf(i);
    u8 b[SMPB_FILE_SIZE];
    u16 n = 0;
    smb2_14EncodingMapiToFmm(&c, &n, b, 0);
    char name[12];
    smb2_40FileName(c.v_LUID, name);
    u16 u[12] = {static_cast<u16>(std::strlen(name))};
    for (u16 k = 0; k < u[0]; ++k) u[1 + k] = static_cast<u8>(name[k]);
    u8* posix = nullptr;
    strCF_CnvUcs2ToPosix(u, &posix);
    char path[128];
    std::snprintf(path, sizeof path, "%s/%s", kPaths[smb2_41DirectoryIndex(c.v_LUID)], reinterpret_cast<char*>(posix));
    RtkReleaseMemory(posix);
    t_gfl_FILE* f = gfl02_02Fopen(path, "w");
    gfl02_04Fwrite(b, 1, n, f);
    gfl02_01Fclose(f);
  }
  u64 virt = 0;
  for (auto _ : state) {
    smb0_1InitData();
    const u64 t0 = hostcpu_Now();
    smb1_0LoadDirectories(kPaths);
    virt += hostcpu_Now() - t0;
  }
  state.counters["cards"] = a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
  state.counters["virtual_ms"] =
      benchmark::Counter(static_cast<double>(virt) / 1e6 / static_cast<double>(state.iterations()));
  ffsr_Shutdown();
}
BENCHMARK(BM_Load302Files)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
