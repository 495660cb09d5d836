// The phonebook cache at 250, 500 and 800 records (ADN, FDN, SDN and
// MSISDN of 250, 250, 250 and 50): a save and a delete with the sort
// tables rebuilt, name (type 4), number-contains (type 22) and pinyin
// (type 28) searches, and the pinyin key pass of one record.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "fixture.h"
#include "hostt9.h"
#include "spd0int.h"

namespace {

constexpr u8 ka_Lists[] = {SPD_ADN, SPD_FDN, SPD_SDN, SPD_MSISDN};
constexpr u8 ka_Sizes[] = {250, 250, 250, 50};

// A record of 14 name bytes; every fifth name Chinese.
void Fill(u8 vp_List, u8 vp_Index, u32 vp_Seed) {
  u8 r[28];
  std::memset(r, 0xFF, sizeof r);
  if (vp_Seed % 5 == 0) {
    static constexpr u16 k_Han[] = {0x5F20, 0x674E, 0x738B, 0x9648, 0x5218, 0x8D75};
    r[0] = 0x80;
    for (u8 i = 0; i < 3; ++i) {
      const u16 c = k_Han[(vp_Seed / 5 + i * 7) % 6];
      r[1 + 2 * i] = static_cast<u8>(c >> 8);
      r[2 + 2 * i] = static_cast<u8>(c);
    }
  } else {
    for (u8 i = 0; i < 8; ++i) r[i] = static_cast<u8>('a' + (vp_Seed * 7 + i * 13) % 26);
  }
  char d[16];
  std::snprintf(d, sizeof d, "0%09u", vp_Seed * 7919u % 1000000000u);
  r[14] = 6;
  r[15] = 0x81;
  for (u8 i = 0; i < 5; ++i) r[16 + i] = static_cast<u8>((d[2 * i] - '0') | (d[2 * i + 1] - '0') << 4);
  spd4_10CopySimRecordInRam(vp_List, vp_Index, r, sizeof r);
}

// A cache with vp_Records records over the four lists, keys and orders built.
void Build(int vp_Records) {
  fixture_PowerOn();
  hostt9::Install();
  hostt9::Reset();
  upv5_11InitUCSHashTable();
  spd0_0InitInstance();
  for (u8 k = 0; k < 4; ++k) {
    t_spd_ListConfig& c = a_spd_ListConfig[ka_Lists[k]];
    c.v_RealSize = ka_Sizes[k];
    c.v_SIMNameLength = 14;
    c.v_NameLength = 14;
  }
  spd4_01RamSplitAlgo();
  u32 n = 0;
  for (u8 k = 0; k < 4 && n < static_cast<u32>(vp_Records); ++k) {
    for (u8 i = 0; i < ka_Sizes[k] && n < static_cast<u32>(vp_Records); ++i) Fill(ka_Lists[k], i, n++);
    a_spd_ListConfig[ka_Lists[k]].v_InitFlag = SPD_STATE_P;
  }
  spd4_60Sorting();
  spd4_103PhoneNumSorting();
}

void BM_SaveAndDelete(benchmark::State& state) {
  Build(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    spd4_62RemoveSortRecord(SPD_ADN, 3);
    spd4_60Sorting();
    spd4_108PhoneNumAddSortRecord(SPD_ADN, 3);
    spd4_60Sorting();
  }
}

void Search(benchmark::State& state, u8 vp_Type, const char* pp_String) {
  Build(static_cast<int>(state.range(0)));
  char s[42] = {};
  std::strcpy(s, pp_String);
  u16 vl_Found = 0;
  for (auto _ : state) {
    t_spd_Found f{};
    v_spd_PhoneNumOpType = APPI_DIR_READ_REQ;
    v_spd_PhoneNumLevel = SPD_LEVEL_NONE;  // a fresh subset each time
    vl_Found = spd4_02ManageResearch(SPD_REQ_READ, 0x0017, 1, vp_Type, 4, s, &f);
    benchmark::DoNotOptimize(vl_Found);
  }
  state.counters["found"] = vl_Found;
}
void BM_SearchName(benchmark::State& state) { Search(state, 4, "m"); }
void BM_SearchNumber(benchmark::State& state) { Search(state, 22, "79"); }
void BM_SearchPinyin(benchmark::State& state) { Search(state, 28, "zh"); }

void BM_PinyinKeyPass(benchmark::State& state) {
  Build(250);
  t_spd_RecordRAM r = *spd_Ram(SPD_ADN, 0);
  for (auto _ : state) {
    spd_ComputeAllKeys(&r, 14);
    benchmark::DoNotOptimize(r.a_PinyinChecksum[0]);
  }
}

BENCHMARK(BM_SaveAndDelete)->Arg(250)->Arg(500)->Arg(800);
BENCHMARK(BM_SearchName)->Arg(250)->Arg(500)->Arg(800);
BENCHMARK(BM_SearchNumber)->Arg(250)->Arg(500)->Arg(800);
BENCHMARK(BM_SearchPinyin)->Arg(250)->Arg(500)->Arg(800);
BENCHMARK(BM_PinyinKeyPass);

}  // namespace

BENCHMARK_MAIN();
