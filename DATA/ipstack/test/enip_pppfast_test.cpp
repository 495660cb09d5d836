// The client's framing runs (plain octets taken in one run, escapes by the
// map read once, the check sequence 4 octets a step) against the octet by
// octet steps they replaced: the PPP fuzz corpus as raw line octets and
// inside frames of each escape map, whole and cut at every chunk size the
// stream meets, give the same octets written, statistics and phase.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "pppctest.h"

namespace {

using pppctest::Bytes;

std::vector<Bytes> Corpus() {
  std::vector<Bytes> out;
  for (const auto& f : std::filesystem::directory_iterator(PPP_FUZZ_CORPUS)) {
    std::ifstream in(f.path(), std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!b.empty()) out.emplace_back(b.begin() + 1, b.end());  // without the phase byte
  }
  return out;
}

struct Seen {
  Bytes v_Out;
  std::vector<u32> v_Stats;
  AutoState v_Phase;
  bool operator==(const Seen&) const = default;
};

// The line octets in chunks of vp_Chunk, the client pumped after each.
Seen Feed(bool vp_OctetByOctet, const Bytes& line, size_t vp_Chunk) {
  g_enip_PppOctetByOctet = vp_OctetByOctet;
  Seen s{};
  {
    pppctest::Client c;
    c.Start();
    // The peer's map as negotiated: controls 0x11 and 0x13 escaped.
    pppctest::g_PPP.itsRACCM = 0x000A0000u;
    for (size_t i = 0; i < line.size(); i += vp_Chunk) {
      const size_t n = std::min(vp_Chunk, line.size() - i);
      c.link.Send(Bytes(line.begin() + static_cast<long>(i), line.begin() + static_cast<long>(i + n)));
      c.Pump();
    }
    s.v_Out = c.link.out;
    const TPPPStat& st = pppctest::g_PPP.itsStats;
    s.v_Stats.assign(std::begin(st.itsStats32), std::end(st.itsStats32));
    s.v_Stats.insert(s.v_Stats.end(), std::begin(st.itsStats16), std::end(st.itsStats16));
    s.v_Phase = c.Phase();
  }
  g_enip_PppOctetByOctet = false;
  return s;
}

TEST(PppFast, CheckSequenceOfEveryCutIsTheOctetSteps) {
  for (const Bytes& b : Corpus()) {
    for (size_t from = 0; from < 8 && from <= b.size(); ++from) {
      for (size_t n = 0; from + n <= b.size(); ++n) {
        ASSERT_EQ(enip_compute_fcs16(0xFFFF, b.data() + from, static_cast<u32>(n)),
                  enip_compute_fcs16_bytewise(0xFFFF, b.data() + from, static_cast<u32>(n)));
      }
    }
  }
  // The whole table, and a long run.
  Bytes all(4096);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<u8>(i * 7 + i / 256);
  EXPECT_EQ(enip_compute_fcs16(0x1234, all.data(), 4096), enip_compute_fcs16_bytewise(0x1234, all.data(), 4096));
}

TEST(PppFast, LineOfTheCorpusReadsAsOctetByOctet) {
  const std::vector<Bytes> corpus = Corpus();
  ASSERT_GE(corpus.size(), 10u);
  for (const Bytes& b : corpus) {
    // Raw, then framed as LCP and IP under each map, a long IP frame too,
    // and a frame cut by a stray escape and flag.
    Bytes line = b;
    for (u32 accm : {0xFFFFFFFFu, 0u, 0x000A0000u}) {
      const Bytes lcp = pppctest::Encode(PPP_LCP, b, accm), ip = pppctest::Encode(0x0021, b, accm);
      line.insert(line.end(), lcp.begin(), lcp.end());
      line.insert(line.end(), ip.begin(), ip.end());
    }
    Bytes big;
    for (int k = 0; k < 20; ++k) big.insert(big.end(), b.begin(), b.end());
    const Bytes longer = pppctest::Encode(0x0021, big, 0x000A0000u);
    line.insert(line.end(), longer.begin(), longer.end());
    line.insert(line.end(), {0x7E, 0xFF, 0x7D, 0x7E, 0x03, 0x11, 0x7D});
    line.insert(line.end(), longer.begin(), longer.end());
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{64}, size_t{255}, size_t{256}, size_t{257}, line.size()}) {
      const Seen fast = Feed(false, line, chunk), slow = Feed(true, line, chunk);
      ASSERT_EQ(fast.v_Stats, slow.v_Stats) << "chunk " << chunk;
      ASSERT_EQ(fast.v_Out, slow.v_Out) << "chunk " << chunk;
      ASSERT_EQ(fast.v_Phase, slow.v_Phase) << "chunk " << chunk;
    }
  }
}

}  // namespace
