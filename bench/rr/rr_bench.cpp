// CAPI decoding of the message with the most parameters of each interface,
// the cell list of RR at its full 37 rows: search, insert, sorts; RR's
// frequency-list decoder per format (beside libosmocore's where it is
// built in), a full power indication into the power-level list with the
// ranking of the strongest carriers, the idle report with its context
// update, and the whole idle measurement cycle of a camped cell.
#include <benchmark/benchmark.h>
#ifdef RR_BENCH_OSMO
extern "C" {
#include <osmocom/gsm/gsm48_ie.h>
}
#endif

#include <cstring>
#include <vector>

#include "guf.h"
#include "rrm02camp.h"

namespace {

// ---------------------------------------------------------------- CAPI

struct t_Longest {
  t_OperationType op;
  std::vector<u8> body;
};

std::vector<u8> Var(u8 n, u8 fill) {
  std::vector<u8> v(1 + n, fill);
  v[0] = n;
  return v;
}

std::vector<u8> Cat(std::initializer_list<std::vector<u8>> parts) {
  std::vector<u8> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One per interface: call set-up indication, registration request, SMS
// transmit confirmation, SS facility confirmation, SMSCB listen request.
const t_Longest ka_Longest[] = {
    {CAPI_CALL_SETUP_IND, Cat({{3}, Var(4, 1), Var(1, 2), Var(8, 3), Var(0, 0), Var(8, 4), Var(0, 0), Var(8, 5),
                               Var(0, 0), Var(0, 0), Var(0, 0), Var(1, 1)})},
    {CAPI_REG_REGISTRATION_REQ, Cat({{1, 0, 2, 0, 0}, Var(8, 0x21), Var(3, 0x32)})},
    {CAPI_SMS_TRANSMIT_CNF, Cat({{1, 0, 0}, Var(0, 0)})},
    {CAPI_SS_FACILITY_CNF, Cat({{0xA2, 0x0A}, Var(1, 0x21), Var(2, 0x11), Var(9, 0x91), Var(0, 0), Var(1, 20),
                               Var(0, 0), Var(0, 0), Var(0, 0), Var(0, 0), Var(0, 0), Var(0, 0), Var(0, 0),
                               Var(20, 0x30)})},
    {CAPI_RMI_SMSCB_LISTEN_REQ, Cat({{0xFF}, Var(10, 0x10), Var(2, 0x01)})},
};

void CapiDecode(benchmark::State& state) {
  const t_Longest& m = ka_Longest[state.range(0)];
  std::vector<u8> raw(sizeof(t_MsgHeader) + m.body.size());
  const t_MsgHeader h{static_cast<u16>(raw.size()), 0x002C, 0x0015, m.op};
  std::memcpy(raw.data(), &h, sizeof h);
  std::memcpy(raw.data() + sizeof h, m.body.data(), m.body.size());
  T_capi_decode_table t;
  for (auto _ : state) {
    bool ok = guf3_1CapiDecodeMsg(m.op, reinterpret_cast<const t_MsgHeader*>(raw.data()), &t);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(t);
  }
  state.SetLabel(std::to_string(t.v_MsgDecodeLen) + " parameters");
}
BENCHMARK(CapiDecode)->DenseRange(0, 4)->ArgName("interface");

// ---------------------------------------------------------------- cell list

T_cell_info ga_Full[RRM_CELL_ROWS];

// 37 cells of mixed levels and C2 values, the end row after them.
void Fill() {
  for (u8 i = 0; i < RRM_CELL_ROWS; ++i) rrm60_23InitCell(&ga_Full[i]);
  for (u8 i = 0; i < RRM_MAX_NEIGHBORS; ++i) {
    ga_Full[i].bcch_arfcn = static_cast<u16>(1 + i * 3);
    ga_Full[i].rx_level = static_cast<u8>((i * 37) % 64);
    ga_Full[i].c1 = static_cast<s16>((i * 11) % 40 - 10);
    ga_Full[i].bsic = static_cast<u8>(i % 3 == 0 ? 0x05 : 0xC5);
  }
  std::memcpy(a_rrm_CellList, ga_Full, sizeof ga_Full);
  p_rrm_CampedCellPtr = &a_rrm_CellList[5];
  p_rrm_SearchedCellPtr = p_rrm_ActLevPtr = p_rrm_TargetCellPtr = nullptr;
}

void CellSearch(benchmark::State& state) {
  Fill();
  const T_radio_freq_no arfcn = state.range(0) ? 1 + 36 * 3 : 999;  // the last row, or none
  for (auto _ : state) benchmark::DoNotOptimize(rrm60_30SearchCellInList(arfcn));
  state.SetLabel(state.range(0) ? "last of 37" : "absent, 37 rows");
}
BENCHMARK(CellSearch)->Arg(1)->Arg(0);

// A BSIC indication of a new carrier takes the end row of 36 cells.
void CellInsert(benchmark::State& state) {
  Fill();
  a_rrm_CellList[36].bcch_arfcn = RRM_ARFCN_NONE;
  alignas(8) u8 al_Msg[sizeof(t_MsgHeader) + sizeof(Ph_BsicInd_t)] = {};
  auto* m = reinterpret_cast<T_FsmMsg*>(al_Msg);
  m->v_Length = sizeof al_Msg;
  m->v_OperationType = PH_BSIC_IND;
  auto* b = rrm_BodyAs<Ph_BsicInd_t>(m);
  b->Arfcn = 500;
  b->Bsic = 0x07;
  p_rrm_InFsmMsgPtr = m;
  for (auto _ : state) {
    rrm52_27StoreBsicData();
    a_rrm_CellList[36].bcch_arfcn = RRM_ARFCN_NONE;  // ready for the next one
  }
}
BENCHMARK(CellInsert);

// Each sort starts from the same unsorted rows; the copy alone is measured
// beside it.
void CellCopy(benchmark::State& state) {
  Fill();
  for (auto _ : state) {
    std::memcpy(a_rrm_CellList, ga_Full, sizeof ga_Full);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(CellCopy);

void CellSortByLevel(benchmark::State& state) {
  Fill();
  for (auto _ : state) {
    std::memcpy(a_rrm_CellList, ga_Full, sizeof ga_Full);
    rrm60_38SortCellListByLevel();
  }
}
BENCHMARK(CellSortByLevel);

void CellSortByC2(benchmark::State& state) {
  Fill();
  for (auto _ : state) {
    std::memcpy(a_rrm_CellList, ga_Full, sizeof ga_Full);
    p_rrm_CampedCellPtr = &a_rrm_CellList[5];
    rrm60_37SortCellListByC1();
  }
}
BENCHMARK(CellSortByC2);


// ---------------------------------------------------------------- frequency lists

struct t_Element {
  const char* name;
  std::vector<u8> ie;
};
// 16-octet elements as SI1 and SI2 carry them, each with as many
// frequencies as its format holds there.
const t_Element ka_Elements[] = {
    {"bit map 0", {0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"range 1024", {0x86, 0x67, 0x97, 0x62, 0xE5, 0x92, 0x5B, 0xBA, 0x74, 0x71, 0xB3, 0x55, 0xD3, 0x16, 0x99, 0x29}},
    {"range 512", {0x89, 0xF4, 0x3F, 0x9B, 0x4C, 0x8E, 0x2D, 0x5A, 0x37, 0x21, 0x66, 0x1C, 0x4B, 0x0F, 0x55, 0x33}},
    {"range 256", {0x8B, 0x10, 0x3F, 0x5E, 0x4C, 0x8E, 0x2D, 0x5A, 0x37, 0x21, 0x66, 0x1C, 0x4B, 0x0F, 0x55, 0x33}},
    {"range 128", {0x8D, 0x10, 0x3F, 0x5E, 0x4C, 0x8E, 0x2D, 0x5A, 0x37, 0x21, 0x66, 0x1C, 0x4B, 0x0F, 0x55, 0x33}},
    {"variable bit map", {0x8E, 0x20, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
};

u16 Decode(const t_Element& e, T_radio_freq_no* l) {
  std::fill(l, l + 256, RRM_ARFCN_NONE);
  rrm57_22DecodeFreqList(e.ie.data(), static_cast<u8>(e.ie.size()), l, 255, 0, 0, 0);
  u16 n = 0;
  while (n < 255 && l[n] != RRM_ARFCN_NONE) ++n;
  return n;
}

void FreqListDecode(benchmark::State& state) {
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  const t_Element& e = ka_Elements[state.range(0)];
  T_radio_freq_no l[256];
  const u16 n = Decode(e, l);
  for (auto _ : state) {
    rrm57_22DecodeFreqList(e.ie.data(), static_cast<u8>(e.ie.size()), l, 255, 0, 0, 0);
    benchmark::DoNotOptimize(l);
  }
  state.counters["per_element"] =
      benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(std::string(e.name) + ", " + std::to_string(n) + " ARFCNs");
}
BENCHMARK(FreqListDecode)->DenseRange(0, 5)->ArgName("format");

#ifdef RR_BENCH_OSMO
void FreqListDecodeOsmo(benchmark::State& state) {
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  const t_Element& e = ka_Elements[state.range(0)];
  T_radio_freq_no l[256];
  const u16 n = Decode(e, l);
  std::vector<u8> ie = e.ie;
  static gsm_sysinfo_freq f[1024];
  for (auto _ : state) {
    gsm48_decode_freq_list(f, ie.data(), static_cast<u8>(ie.size()), 0xCE, 1);
    benchmark::DoNotOptimize(f);
  }
  state.counters["per_element"] =
      benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(std::string(e.name) + " (libosmocore)");
}
BENCHMARK(FreqListDecodeOsmo)->DenseRange(0, 5)->ArgName("format");
#endif

// ---------------------------------------------------------------- power levels

// A full PH_POWER_IND (548 carriers of GSM 900 and DCS) into the table,
// then the ranking: the strongest carriers taken one after the other, as
// the selection examines them, until the band limits end it.
void PowerIndAndRanking(benchmark::State& state) {
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  v_rrm_CampedStatus = RRM_NOT_CAMPED;
  for (T_cell_info& c : a_rrm_CellList) rrm60_23InitCell(&c);
  T_radio_freq_no arfcn[548];
  u8 level[548];
  for (u16 i = 0; i < 548; ++i) {
    arfcn[i] = i < 174 ? static_cast<T_radio_freq_no>(i <= 124 ? i : i + 850) : static_cast<T_radio_freq_no>(512 + i - 174);
    level[i] = static_cast<u8>((i * 29) % 64);
  }
  u32 taken = 0;
  for (auto _ : state) {
    std::memset(&a_rrm_PowerLevelList, 0, sizeof a_rrm_PowerLevelList);
    v_rrm_searched_cells_900 = v_rrm_searched_cells_1800 = 0;
    for (u16 i = 0; i < 548; ++i) rrm51_34PutRxlevInLevelList(arfcn[i], level[i], RRM_LEVEL_FROM_CAMPAIGN);
    u8 l = 0;
    taken = 0;
    while (rrm51_32GetNextHighestCell(0, 2, &l, false) != RRM_ARFCN_NONE) ++taken;
  }
  state.SetLabel(std::to_string(taken) + " carriers ranked");
}
BENCHMARK(PowerIndAndRanking);

// An idle report of the levels of the first n rows of the cell list, row 0
// the serving cell.
struct t_IdleReport {
  explicit t_IdleReport(u8 vp_Rows) {
    T_FsmMsg* m = Msg();
    m->v_Length = sizeof raw;
    m->v_OperationType = PH_IDLE_MEASURE_IND;
    auto* b = rrm_BodyAs<Ph_IdleMeasInd_t>(m);
    b->Serving.Arfcn = a_rrm_CellList[0].bcch_arfcn;
    b->Serving.RxLev = a_rrm_CellList[0].rx_level;
    b->NbMeas = static_cast<u8>(vp_Rows - 1);
    for (u8 i = 1; i < vp_Rows; ++i) {
      b->Meas[i - 1].Arfcn = a_rrm_CellList[i].bcch_arfcn;
      b->Meas[i - 1].RxLev = a_rrm_CellList[i].rx_level;
    }
  }
  T_FsmMsg* Msg() { return reinterpret_cast<T_FsmMsg*>(raw); }
  alignas(8) u8 raw[sizeof(t_MsgHeader) + sizeof(Ph_IdleMeasInd_t)] = {};
};

// One idle report of the serving cell and 6 near and 10 far cells, and the
// context update that follows it; the levels keep the context as it is, as
// most reports do, so no request goes out.
void IdleReportAndContextUpdate(benchmark::State& state) {
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
  for (T_cell_info& c : a_rrm_CellList) rrm60_23InitCell(&c);
  for (u8 i = 0; i < 17; ++i) {
    T_cell_info& c = a_rrm_CellList[i];
    c.bcch_arfcn = static_cast<T_radio_freq_no>(10 + i);
    c.rx_level = static_cast<u8>(i == 0 ? 50 : i <= 6 ? 40 : 20);
    rrm_SetCtxStatus(&c, i == 0 ? RRM_CTX_SERVING : i <= 6 ? RRM_CTX_NEAR : RRM_CTX_FAR);
    rrm_SetSyncStatus(&c, RRM_SYNC_OK);
  }
  p_rrm_CampedCellPtr = &a_rrm_CellList[0];
  t_IdleReport r(17);
  p_rrm_InFsmMsgPtr = r.Msg();
  for (auto _ : state) {
    rrm52_28StoreIdleMeasure();
    rrm63_02CreMultiCtxReq(6);
  }
}
BENCHMARK(IdleReportAndContextUpdate);

// Idl's handling of one idle report: levels stored, C1 and C2 of the
// serving cell and 6 neighbours, the reselection decision (the serving
// cell stays best) and the context update. Nothing is sent: the level
// shown and the context stay as they are.
void IdleMeasurementCycle(benchmark::State& state) {
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  v_rrm_MaxNearCellsCurrentPlmn = RRM_CTX_NEAR_MAX;
  v_rrm_MaxRetransLevel = 255;
  s_rrm_SelectedPlmn = {{0x00, 0xF1}, 0x10};
  for (T_cell_info& c : a_rrm_CellList) rrm60_23InitCell(&c);
  const u8 lai[5] = {0x00, 0xF1, 0x10, 0x00, 0x01};
  for (u8 i = 0; i < 7; ++i) {
    T_cell_info& c = a_rrm_CellList[i];
    c.bcch_arfcn = static_cast<T_radio_freq_no>(512 + 10 * i);
    c.rx_level = static_cast<u8>(i == 0 ? 50 : 40 - i);
    std::memcpy(c.lai, lai, sizeof lai);
    c.flags = 0;
    rrm_SetCtxStatus(&c, i == 0 ? RRM_CTX_SERVING : RRM_CTX_NEAR);
    rrm_SetSyncStatus(&c, RRM_SYNC_OK);
  }
  p_rrm_CampedCellPtr = &a_rrm_CellList[0];
  t_IdleReport r(7);
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = r.Msg();
  rrm58_24FieldStrengthIndNeeded(0);  // the level already shown
  u32 changes = 0;
  for (auto _ : state) {
    if (rr15_02Idl_MPH_IDLE_MEASURE_IND(&o) != nullptr) ++changes;
  }
  state.SetLabel(std::to_string(changes) + " reselections");
}
BENCHMARK(IdleMeasurementCycle);

}  // namespace

BENCHMARK_MAIN();
