// CAPI decoding of the message with the most parameters of each interface,
// and the cell list of RR at its full 37 rows: search, insert, sorts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "guf.h"
#include "rrm0int.h"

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
  rtk_PutBe16(b->Arfcn, 500);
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

}  // namespace

BENCHMARK_MAIN();
