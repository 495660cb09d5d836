// GPRS cell reselection per packet measurement indication with 33
// neighbours: smoothing and countdowns, C1, C31 and C32 of every row, the
// decision on PCCCH and the ranking of the list; and the CCCH decision with
// its three-period confirmation.
#include <benchmark/benchmark.h>

#include <cstring>

#include "rrm40gprs.h"

namespace {

// Row 0 is the camped cell, so Fill writes kNeighbours + 1 = 34 rows and a_rrm_CellList needs room
// for them.
constexpr u8 kNeighbours = 33;

// The camped DCS cell and 33 neighbours of mixed levels, classes and HCS.
void Fill() {
  const u8 lai[5] = {0x00, 0xF1, 0x10, 0x00, 0x01};
  for (T_cell_info& c : a_rrm_CellList) rrm60_23InitCell(&c);
  for (u8 i = 0; i <= kNeighbours; ++i) {
    T_cell_info& c = a_rrm_CellList[i];
    c.bcch_arfcn = static_cast<T_radio_freq_no>(512 + 5 * i);
    c.rx_level = static_cast<u8>(i == 0 ? 40 : (i * 17) % 60);
    std::memcpy(c.lai, lai, sizeof lai);
    c.flags = 0;
    c.rxlev_access_min = 6;
    c.ms_txpwr_max_cch = c.gprs_ms_txpwr_max_cch = 15;
    c.bsic = 0x3F;
    c.bsic_recieved_from_nw = 255;
    // Every fourth row gets 255, the others 5 to 11: row 3 has 255 and row 4 has 9.
    c.hcs_thr = static_cast<u8>(i % 4 == 3 ? 255 : 5 + i % 7);
    c.priority_class = static_cast<u8>(i % 3);
    c.cell_reselect_offset = static_cast<u8>(10 + i % 16);
    c.penalty_time = 2;
    c.temporary_offset = static_cast<u8>(i % 8);
    c.GprsReselParamRecvFlag = 1;
    // Row 0 is serving, rows 1 to 6 are near and rows 7 to 33 are far.
    rrm_SetCtxStatus(&c, i == 0 ? RRM_CTX_SERVING : i <= 6 ? RRM_CTX_NEAR_PCCCH : RRM_CTX_FAR);
  }
  p_rrm_CampedCellPtr = &a_rrm_CellList[0];
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  v_rrm_PlmnsPermitted = 0xFF;
  v_rrm_C32Qual = 1;
}

// Header and body share one aligned buffer, because the body is read directly behind the header.
struct Indication {
  alignas(8) u8 raw[sizeof(t_MsgHeader) + sizeof(t_l1a_Ph_PackMeasInd)] = {};
  T_FsmMsg* Msg() { return reinterpret_cast<T_FsmMsg*>(raw); }
};

void Prepare(Indication* pp_Ind, u8 vp_TimeReference) {
  T_FsmMsg* m = pp_Ind->Msg();
  m->v_Length = sizeof pp_Ind->raw;
  m->v_OperationType = PH_PACK_MEAS_IND;
  auto* b = rrm_BodyAs<t_l1a_Ph_PackMeasInd>(m);
  b->Serving.Arfcn = 512;
  b->Serving.RxLev = 40;
  b->NbMeas = kNeighbours;
  b->TimeReference = vp_TimeReference;
  for (u8 i = 0; i < kNeighbours; ++i) {
    // Entry i reports the cell Fill put in row i + 1: entry 0 is 517 and entry 32 is 677. Both
    // formulas must change together.
    b->Meas[i].Arfcn = static_cast<u16>(517 + 5 * i);
    b->Meas[i].RxLev = static_cast<u8>((i * 23) % 62);
  }
  // RR keeps a pointer into the caller's Indication, which must therefore stay in scope while the
  // measured calls run.
  p_rrm_InFsmMsgPtr = m;
}

void PccchCycle(benchmark::State& state) {
  Fill();
  v_rrm_CampedStatus = RRM_PACKET_IDLE_PCCCH;
  Indication ind;
  Prepare(&ind, 1);
  u32 changes = 0;
  // The same indication is fed in each time and the table is not refilled, so smoothed levels and
  // countdowns carry over between iterations. The measurement is stored first because the decision
  // and the ranking work on the updated rows.
  for (auto _ : state) {
    rrm81_02StoreI51Measure();
    if (rrm81_01CellChangeNeededGprsPbcch()) ++changes;
    rrm81_09SortCellListByPriorityClassC32andC31BetterThan0();
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(changes) + " changes");
}
BENCHMARK(PccchCycle);

void CcchCycle(benchmark::State& state) {
  Fill();
  v_rrm_CampedStatus = RRM_PACKET_IDLE_CCCH;
  Indication ind;
  Prepare(&ind, 1);
  // Fill stays outside the loop because the confirmation spans several periods. The total grows
  // with the iteration count and is not a rate.
  u32 changes = 0;
  for (auto _ : state) {
    rrm81_02StoreI51Measure();
    changes += rrm81_07CellChangeNeededGprs();
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(changes) + " changes");
}
BENCHMARK(CcchCycle);

}  // namespace

BENCHMARK_MAIN();
