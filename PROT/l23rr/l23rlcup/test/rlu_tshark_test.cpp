// The uplink data blocks RLU builds against tshark, where it is installed:
// countdown values, length indicators, TLLI and data read back as built,
// in CS-1 and CS-4, without a malformed mark.
#include <cstdlib>
#include <string>
#include <utility>

#include "l3dissect.h"
#include "pdmlexpect.h"
#include "rlutest.h"

namespace rlutest {
namespace {

using Packet = std::vector<std::pair<std::string, std::string>>;

// Uplink PDTCH blocks in GSMTAP (ARFCN 871, uplink), dissected: the
// coding scheme follows from the block's length.
std::vector<Packet> Dissect(const std::vector<Bytes>& blocks) {
  std::vector<Bytes> packets;
  for (const Bytes& b : blocks) {
    Bytes g = {2, 4, 1, 0, 0x43, 0x67, 63, 63, 0, 0, 0x2F, 0xDC, 13, 0, 0, 0};
    g.insert(g.end(), b.begin(), b.end());
    packets.push_back(std::move(g));
  }
  return fixture_PdmlFields(fixture_DissectGsmtap(packets, "", "-T pdml"));
}

void Expect(const Packet& got, const std::vector<std::pair<std::string, u64>>& want, const std::string& what) {
  fixture_ExpectFields(got, want, what);
}

class RluTshark : public RluTest {
 protected:
  void SetUp() override {
    if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark not installed";
    RluTest::SetUp();
    Inject(RLM_UP_UPDATE_CONFIG_REQ, {0xC1, 0x23, 0x45, 0x67}, PROCESS_RR);
  }
};

TEST_F(RluTshark, TlliBlockAndCountdownReadBack) {
  Data(10);
  Data(3);
  EstablishCnf({});
  ASSERT_GE(g_Sent.size(), 1u);
  const std::vector<Packet> p = Dissect({g_Sent[0].data});
  ASSERT_EQ(p.size(), 1u);
  Expect(p[0],
         {{"gsm_rlcmac.ul.cv", 0}, {"gsm_rlcmac.ul.tfi", kTfi}, {"gsm_rlcmac.ti", 1}, {"gsm_rlcmac.bsn", 0},
          {"gsm_rlcmac.li", 10}, {"gsm_rlcmac.li", 3}, {"gsm_rlcmac.tlli", kTlli}},
         "TLLI block");
}

TEST_F(RluTshark, CodingSchemesAndLengthIndicatorsReadBack) {
  struct {
    u8 cs;
    std::vector<u16> frames;
    std::vector<std::vector<std::pair<std::string, u64>>> blocks;
  } cases[] = {
      // 20 and 30 octets on CS-1: LI 0 in the first block, the split frame's last octet next.
      {0, {20, 30}, {{{"gsm_rlcmac.ul.cv", 2}, {"gsm_rlcmac.bsn", 0}, {"gsm_rlcmac.li", 0}},
                     {{"gsm_rlcmac.ul.cv", 1}, {"gsm_rlcmac.bsn", 1}, {"gsm_rlcmac.li", 1}},
                     {{"gsm_rlcmac.ul.cv", 0}, {"gsm_rlcmac.bsn", 2}, {"gsm_rlcmac.li", 12}}}},
      // 120 octets on CS-4: two full blocks, then LI 20 and spare octets.
      {3, {120}, {{{"gsm_rlcmac.ul.cv", 2}, {"gsm_rlcmac.bsn", 0}},
                  {{"gsm_rlcmac.ul.cv", 1}, {"gsm_rlcmac.bsn", 1}},
                  {{"gsm_rlcmac.ul.cv", 0}, {"gsm_rlcmac.bsn", 2}, {"gsm_rlcmac.li", 20}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.cs));
    rlu00_00Init();
    l3proctest::SetState(PROCESS_RLU, s_rlu_UplinkIdle);
    g_Sent.clear();
    g_L1Queue.clear();
    for (u16 n : c.frames) Data(n);
    EstablishCnf({.cs = c.cs, .contention = 1});
    ASSERT_GE(g_Sent.size(), c.blocks.size());
    std::vector<Bytes> frames;
    for (size_t i = 0; i < c.blocks.size(); ++i) frames.push_back(g_Sent[i].data);
    const std::vector<Packet> p = Dissect(frames);
    ASSERT_EQ(p.size(), c.blocks.size());
    for (size_t i = 0; i < p.size(); ++i) {
      Expect(p[i], c.blocks[i], "block " + std::to_string(i));
      Expect(p[i], {{"gsm_rlcmac.ti", 0}}, "no TLLI");
    }
  }
}

}  // namespace
}  // namespace rlutest
