// The server's framing runs (plain octets stored in one run, the downlink
// escaped without branches, the check sequence 4 octets a step) against
// the octet by octet steps they replaced: the server's fuzz corpus inside
// frames of each escape map, as raw octets, cut at several chunk sizes,
// and as downlink packets, gives the same N-PDUs, octets to the PC and
// messages.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ppptest.h"

namespace ppptest {
namespace {

std::vector<Bytes> Corpus() {
  std::vector<Bytes> out;
  for (const auto& f : std::filesystem::directory_iterator(PPPS_FUZZ_CORPUS)) {
    std::ifstream in(f.path(), std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!b.empty()) out.push_back(b);
  }
  return out;
}

class PppFast : public PppTest {
 protected:
  struct Seen {
    std::vector<Bytes> v_Npdus;
    Bytes v_PcRx;
    std::vector<t_OperationType> v_Ops;
    u32 v_FcsErrors, v_ShortFrames;
    bool operator==(const Seen&) const = default;
  };

  Seen Session(bool vp_OctetByOctet, const Bytes& b, size_t vp_Chunk) {
    g_ppp_OctetByOctet = vp_OctetByOctet;
    UpToNetwork();
    got.clear();
    npdus.clear();
    pcRx.clear();
    const u32 fcs = v_ppp_FcsErrors, shorts = v_ppp_ShortFrames;
    Bytes big;
    for (int k = 0; k < 12; ++k) big.insert(big.end(), b.begin(), b.end());
    if (big.size() > PPP_MAX_INFO) big.resize(PPP_MAX_INFO);
    Bytes line = b;
    for (u32 accm : {0xFFFFFFFFu, 0u, 0x000A0000u}) {
      Bytes ip = {0x45};
      ip.insert(ip.end(), b.begin(), b.end());
      const Bytes f = Encode(PPP_IP, ip, accm), g = Encode(PPP_IP, big, accm);
      line.insert(line.end(), f.begin(), f.end());
      line.insert(line.end(), g.begin(), g.end());
    }
    line.insert(line.end(), {0x7E, 0xFF, 0x7D, 0x7E, 0x03, 0x11, 0x7D});
    // Raw XON and XOFF on the line are dropped.
    v_Gppp.v_Raccm = 0x000A0000u;
    for (size_t i = 0; i < line.size(); i += vp_Chunk) {
      Pc(Bytes(line.begin() + static_cast<long>(i),
               line.begin() + static_cast<long>(std::min(line.size(), i + vp_Chunk))));
    }
    // Downlink: the packet and the long one, through the escapes of each
    // map the PC may have asked for.
    for (u32 accm : {0u, 0x000A0000u, 0xFFFFFFFFu}) {
      v_Gppp.v_Saccm = accm;
      NpduInd(b.empty() ? Bytes{0x45} : b);
      NpduInd(big.empty() ? Bytes{0x45} : big);
    }
    Seen s{npdus, pcRx, {}, v_ppp_FcsErrors - fcs, v_ppp_ShortFrames - shorts};
    for (const Sent& m : got) s.v_Ops.push_back(m.op);
    g_ppp_OctetByOctet = false;
    return s;
  }
};

TEST(PppFastFcs, CheckSequenceOfEveryCutIsTheOctetSteps) {
  for (const Bytes& b : Corpus()) {
    for (size_t from = 0; from < 8 && from <= b.size(); ++from) {
      for (size_t n = 0; from + n <= b.size(); ++n) {
        ASSERT_EQ(ppp14_04MacroComputeFCS16(PPP_INITFCS, b.data() + from, static_cast<u32>(n)),
                  ppp14_05ComputeFCS16Bytewise(PPP_INITFCS, b.data() + from, static_cast<u32>(n)));
      }
    }
  }
}

TEST_F(PppFast, CorpusFramesAsOctetByOctet) {
  const std::vector<Bytes> corpus = Corpus();
  ASSERT_GE(corpus.size(), 6u);
  for (const Bytes& b : corpus) {
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{300}, size_t{4000}}) {
      const Seen fast = Session(false, b, chunk);
      TearDown();
      SetUp();
      const Seen slow = Session(true, b, chunk);
      TearDown();
      SetUp();
      ASSERT_FALSE(fast.v_Npdus.empty());
      ASSERT_EQ(fast.v_Npdus, slow.v_Npdus) << "chunk " << chunk;
      ASSERT_EQ(fast.v_PcRx, slow.v_PcRx) << "chunk " << chunk;
      ASSERT_EQ(fast.v_Ops, slow.v_Ops) << "chunk " << chunk;
      ASSERT_EQ(fast.v_FcsErrors, slow.v_FcsErrors);
      ASSERT_EQ(fast.v_ShortFrames, slow.v_ShortFrames);
    }
  }
}

}  // namespace
}  // namespace ppptest
