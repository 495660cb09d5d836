// A Packet Measurement Order of two instances, each adding seventeen
// carriers and removing four, collected, decoded and applied to the
// measurement BA list of a 32-carrier idle BA list.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "rrm30ptr.h"

namespace {

// Bits written from the most significant end, padded with 0x2B.
struct Bits {
  std::vector<u8> b;
  u32 n = 0;
  // Takes the low w bits of v, highest first, and opens a new octet whenever n is a multiple of 8.
  // Put(0x05, 6).Put(0, 2) gives 000101 then 00, one octet of 0x14.
  Bits& Put(u32 v, u32 w) {
    for (u32 i = w; i-- > 0; ++n) {
      if (n % 8 == 0) b.push_back(0);
      if ((v >> i) & 1u) b.back() = static_cast<u8>(b.back() | 0x80u >> (n % 8));
    }
    return *this;
  }
  std::vector<u8> Block() const {
    std::vector<u8> out = b;
    // The mask keeps the filler aligned to the octet: with three bits used it is 0x1F, and 0x2B
    // leaves 0x0B in the five free bits.
    if (n % 8) out.back() = static_cast<u8>(out.back() | (0x2Bu & (0xFFu >> (n % 8))));
    out.resize(RRM_PMO_OCTETS, 0x2B);
    return out;
  }
};

std::vector<u8> Instance(u8 vp_Index, u16 vp_First) {
  Bits b;
  b.Put(0x05, 6).Put(0, 2).Put(2, 2).Put(0xC0001234, 32).Put(vp_Index, 3).Put(1, 3);
  b.Put(1, 1).Put(2, 2).Put(1, 1).Put(4, 3).Put(5, 3).Put(2, 3).Put(1, 1);
  b.Put(1, 1).Put(3, 5);
  // Index 0 yields 0, 2, 4, 6 and index 1 yields 1, 3, 5, 7, so the two instances never repeat a
  // removal.
  for (u8 r = 0; r < 4; ++r) b.Put(static_cast<u8>(2 * r + vp_Index), 6);
  b.Put(1, 1).Put(vp_First, 10).Put(7, 6).Put(0, 1).Put(16, 5).Put(1, 3);
  for (u8 k = 0; k < 16; ++k) b.Put(2, 2).Put(7, 6).Put(0, 1);
  b.Put(0, 1).Put(0, 1);
  return b.Block();
}

void PmoIntoBaList(benchmark::State& state) {
  const std::vector<u8> i0 = Instance(0, 560), i1 = Instance(1, 600);
  T_cell_info c{};
  c.bcch_arfcn = 512;
  p_rrm_CampedCellPtr = &c;
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  u32 orders = 0;
  for (auto _ : state) {
    // Both lists go back to carriers 1, 4 up to 94 on each pass, so every order meets the same
    // start; this reset is part of the measured time.
    for (u8 i = 0; i < RRM_BA_SIZE; ++i) {
      const T_radio_freq_no a = i < 32 ? static_cast<T_radio_freq_no>(1 + 3 * i) : RRM_ARFCN_NONE;
      s_rrm_IdleBaCells.rf_nei_cell_channels[i] = s_rrm_UnfilteredIdleBaCells.rf_nei_cell_channels[i] = a;
    }
    rrm83_06DecodeStorePackMeasOrder(i1.data(), RRM_PMO_OCTETS);
    // Instance 1 went in first with its result dropped; only the result of this second call counts
    // an order.
    if (rrm83_06DecodeStorePackMeasOrder(i0.data(), RRM_PMO_OCTETS)) ++orders;
    rrm83_07SetBaList(3);
    rrm83_07SetBaList(1);
    benchmark::ClobberMemory();
  }
  // c lives on this stack frame, so the global pointer must not outlast it.
  p_rrm_CampedCellPtr = nullptr;
  state.SetLabel(std::to_string(s_rrm_PmoNc.s_rrm_NcFreqList.NoOfFreq) + " carriers, " + std::to_string(orders) + " orders");
}
BENCHMARK(PmoIntoBaList);

}  // namespace
BENCHMARK_MAIN();
