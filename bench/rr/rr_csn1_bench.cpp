// RR's CSN.1 work per message: decoding a PSI3bis with neighbour cell
// parameters 2, both instances of a two-instance PMO, a PCCO and the live
// cell's SI13; encoding an NC report of seven entries split over two blocks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "rrm85csn1.h"

namespace {

// Builds a message text field by field, most significant bit first. n_ counts the bits written,
// and b_ holds just the octets those bits have reached.
class Bits {
 public:
  Bits& Put(u32 value, u32 width) {
    for (u32 i = width; i-- > 0; ++n_) {
      // A zero octet is appended at every eighth bit, so only the 1 bits need setting. Put(0x34,
      // 6).Put(0, 2) writes 110100 and then 00, giving the single octet 0xD0. Bits of value above
      // width are dropped.
      if (n_ % 8 == 0) b_.push_back(0);
      if ((value >> i) & 1u) b_.back() = static_cast<u8>(b_.back() | 0x80u >> (n_ % 8));
    }
    return *this;
  }
  std::vector<u8> Block(size_t vp_Octets) const {
    std::vector<u8> out = b_;
    // The unused end of a partly filled octet takes the low bits of 0x2B, which keeps the fill
    // pattern aligned to octets. After 173 bits the last octet has five in use, so 0x2B & 0x07
    // adds 011.
    if (n_ % 8 != 0) out.back() = static_cast<u8>(out.back() | (0x2Bu & (0xFFu >> (n_ % 8))));
    // resize would also cut a text longer than vp_Octets, so the fields have to fit.
    out.resize(vp_Octets, 0x2B);
    return out;
  }

 private:
  std::vector<u8> b_;
  u32 n_ = 0;
};

// The fields add up to 173 bits and end in octet 22 of 23. CSN.1 fields have no alignment, so
// changing one width shifts all that follows.
std::vector<u8> Psi3bis() {
  Bits b;
  b.Put(0x34, 6).Put(0, 2).Put(0, 2).Put(1, 4).Put(1, 4);
  b.Put(1, 1).Put(600, 10).Put(8, 6).Put(0, 8).Put(2, 4).Put(0, 3);
  for (int i = 0; i < 2; ++i) b.Put(1, 1).Put(9, 6).Put(0, 8);
  b.Put(0, 1).Put(1, 1).Put(0, 2);
  b.Put(1, 1).Put(1, 1).Put(100, 10).Put(1, 1).Put(0, 1).Put(5, 3).Put(2, 4).Put(1, 3);
  for (int i = 0; i < 2; ++i) b.Put(3, 2).Put(0, 1).Put(1, 1).Put(6, 3);
  b.Put(0, 1).Put(1, 2).Put(0, 1);
  for (int s = 0; s < 2; ++s) b.Put(1, 1).Put(s + 2, 3).Put(0, 1).Put(0, 5).Put(3, 3).Put(10, 5).Put(4, 5);
  b.Put(0, 1);
  return b.Block(23);
}

// The two instances differ only in the 3-bit index. The fields take 227 bits, or 29 octets, and
// the other 15 are fill.
std::vector<u8> Pmo(u32 index) {
  Bits b;
  b.Put(0x03, 6).Put(0, 2).Put(2, 2).Put(0xC0000001, 32).Put(index, 3).Put(1, 3).Put(1, 1).Put(2, 2).Put(1, 1);
  b.Put(3, 3).Put(4, 3).Put(5, 3).Put(1, 1).Put(1, 1).Put(1, 5).Put(4, 6).Put(9, 6);
  b.Put(1, 1).Put(500, 10).Put(12, 6).Put(0, 1).Put(8, 5).Put(2, 3);
  for (int i = 0; i < 8; ++i) b.Put(3, 3).Put(13, 6).Put(0, 1);
  b.Put(0, 1).Put(1, 1).Put(1, 2).Put(1, 1).Put(2, 2).Put(1, 1).Put(7, 5).Put(0, 1).Put(0, 10).Put(4, 5).Put(1, 3);
  b.Put(1, 2).Put(2, 2).Put(3, 2).Put(0, 2).Put(0, 1);
  return b.Block(44);
}

std::vector<u8> Pcco() {
  Bits b;
  b.Put(0x01, 6).Put(0, 2).Put(2, 2).Put(0xC0001234, 32).Put(0, 1).Put(1, 1).Put(871, 10).Put(63, 6);
  b.Put(1, 2).Put(1, 1).Put(1, 3).Put(2, 3).Put(3, 3).Put(1, 1).Put(0, 1).Put(1, 1).Put(20, 10).Put(5, 6).Put(0, 1).Put(0, 5).Put(0, 3);
  b.Put(0, 1);
  return b.Block(44);
}

// The caller builds the texts before the timed loop starts. One iteration decodes the whole list
// in order, so the PMO figure covers two messages.
void Decode(benchmark::State& st, u16 code, const std::vector<std::vector<u8>>& texts) {
  for (auto _ : st) {
    for (const auto& t : texts) {
      benchmark::DoNotOptimize(rrm85_01Csn1InitMsgDecode(code, t.data(), static_cast<u16>(t.size())));
    }
    benchmark::ClobberMemory();
  }
}

void BM_DecodePsi3bis(benchmark::State& st) { Decode(st, RRM_CSN_PSI3BIS, {Psi3bis()}); }
void BM_DecodePmoTwoInstances(benchmark::State& st) { Decode(st, RRM_CSN_PMO, {Pmo(0), Pmo(1)}); }
void BM_DecodePcco(benchmark::State& st) { Decode(st, RRM_CSN_PCCO, {Pcco()}); }
void BM_DecodeLiveSi13(benchmark::State& st) {
  Decode(st, RRM_CSN_SI13,
         {{0x90, 0x00, 0x18, 0x5a, 0x6f, 0xc9, 0xf1, 0x40, 0x08, 0x41, 0x1b, 0x2b, 0x2b, 0x2b, 0x2b, 0x2b, 0x2b, 0x2b, 0x2b, 0x2b}});
}

void BM_EncodeNcReportSplit(benchmark::State& st) {
  s_rrm_PackNcMeasReport = {};
  s_rrm_PackNcMeasReport.InterferenceFlag = 1;
  s_rrm_PackNcMeasReport.NoOfNcMeas = 7;
  for (u8 i = 0; i < 7; ++i) s_rrm_PackNcMeasReport.s_NcMeasList[i] = {i, 1, 5, 40};
  for (auto _ : st) {
    // Setting 1 starts the report afresh in each iteration, and 0 lets the second call continue
    // it, so the order of the two calls matters.
    v_rrm_Csn1EncodInitFlag = 1;
    benchmark::DoNotOptimize(rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_NC));
    v_rrm_Csn1EncodInitFlag = 0;
    benchmark::DoNotOptimize(rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_NC));
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_DecodePsi3bis);
BENCHMARK(BM_DecodePmoTwoInstances);
BENCHMARK(BM_DecodePcco);
BENCHMARK(BM_DecodeLiveSi13);
BENCHMARK(BM_EncodeNcReportSplit);

}  // namespace

BENCHMARK_MAIN();
