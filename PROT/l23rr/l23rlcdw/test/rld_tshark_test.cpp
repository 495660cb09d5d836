// The uplink blocks RLD writes against tshark, where it is installed: the
// Packet Downlink Ack/Nack (with and without a channel request) and the
// Packet Control Acknowledgement read back with the fields as written and
// without a malformed mark.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>

#include "rldtest.h"

using namespace rldtest;

namespace {

using Packet = std::vector<std::pair<std::string, std::string>>;

std::vector<Packet> Dissect(const std::vector<Bytes>& frames) {
  const auto dir = std::filesystem::temp_directory_path() / ("rld_tshark_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string txt = (dir / "f.txt").string(), pcap = (dir / "f.pcap").string();
  {
    std::ofstream f(txt);
    for (const Bytes& b : frames) {
      f << "0000";
      char hex[4];
      for (u8 o : b) {
        std::snprintf(hex, sizeof hex, " %02x", o);
        f << hex;
      }
      f << "\n\n";
    }
  }
  std::string out;
  const std::string cmd = "text2pcap -q -l 148 " + txt + " " + pcap + " >/dev/null 2>&1 && tshark -r " + pcap +
                          " -o 'uat:user_dlts:\"User 1 (DLT=148)\",\"gsm_rlcmac_ul\",\"0\",\"\",\"0\",\"\"'"
                          " -T pdml 2>/dev/null";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[1024];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  std::filesystem::remove_all(dir);
  std::vector<Packet> packets;
  size_t at = 0;
  for (size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string line = out.substr(at, nl - at);
    if (line.find("<packet>") != std::string::npos) packets.emplace_back();
    const size_t n = line.find("name=\"");
    if (n == std::string::npos || packets.empty()) continue;
    const std::string name = line.substr(n + 6, line.find('"', n + 6) - n - 6);
    const size_t s = line.find(" show=\"");
    packets.back().emplace_back(name, s == std::string::npos ? "" : line.substr(s + 7, line.find('"', s + 7) - s - 7));
  }
  return packets;
}

void Expect(const Packet& got, const std::vector<std::pair<std::string, u64>>& want, const std::string& what) {
  size_t at = 0;
  for (const auto& [name, value] : want) {
    while (at < got.size() && got[at].first != name) ++at;
    ASSERT_LT(at, got.size()) << what << ": tshark shows no " << name;
    EXPECT_EQ(std::strtoull(got[at].second.c_str(), nullptr, 0), value) << what << ": " << name;
    ++at;
  }
  for (const auto& f : got) EXPECT_EQ(f.first.find("malformed"), std::string::npos) << what << ": " << f.first;
}

class RldTshark : public RldTest {
 protected:
  void SetUp() override {
    if (std::system("command -v tshark >/dev/null 2>&1 && command -v text2pcap >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "tshark or text2pcap not installed";
    RldTest::SetUp();
    Config(kTlli);
    Filter(MAC_FILTER_DW_TFI);
    Inject(RLL_UPDATE_TX_TLLI_REQ, {0x67, 0x45, 0x23, 0xC1}, PROCESS_RLU);
  }
  static Blk Whole(u8 bsn, bool fbi, bool sp) {
    Bytes body = {static_cast<u8>(19 << 2 | 1)};
    body.resize(20, 0x11);
    return Data(bsn, body, 0, false, fbi, sp);
  }
};

TEST_F(RldTshark, UplinkBlocksReadBack) {
  Establish();
  Pdch({Whole(0, false, false), Whole(2, false, true)});
  Inject(RAL_DW_TBF_CHANNEL_REQUEST_IND, {1, 2, 9, 0, 0x12, 0x34, 0, 0}, PROCESS_MAC);
  Pdch({Whole(1, true, true)});
  Inject(RAL_DW_TBF_RELEASE_CNF, {}, PROCESS_MAC);
  Establish(kTlli, RLD_MODE_UNACK);
  Pdch({Whole(0, true, true)});
  ASSERT_EQ(g_Tx.size(), 3u);
  const std::vector<Packet> p = Dissect({TxData(g_Tx[0]), TxData(g_Tx[1]), TxData(g_Tx[2])});
  ASSERT_EQ(p.size(), 3u);
  Expect(p[0],
         {{"gsm_rlcmac.ul.message_type", 2},
          {"gsm_rlcmac.dl.tfi", kDwTfi},
          {"gsm_rlcmac.dl.final_ack_indication", 0},
          {"gsm_rlcmac.dl.starting_sequence_number", 3},
          {"gsm_rlcmac.received_block_bitmap", 5},
          {"gsm_rlcmac.packet_downlink_ack_nack.channel_request_description_exist", 0}},
         "acknowledgement");
  Expect(p[1],
         {{"gsm_rlcmac.ul.message_type", 2},
          {"gsm_rlcmac.dl.final_ack_indication", 1},
          {"gsm_rlcmac.dl.starting_sequence_number", 3},
          {"gsm_rlcmac.received_block_bitmap", 7},
          {"gsm_rlcmac.packet_downlink_ack_nack.channel_request_description_exist", 1},
          {"gsm_rlcmac.ul.channel_request_description_peak_throughput_class", 9},
          {"gsm_rlcmac.ul.channel_request_description_radio_priority", 2},
          {"gsm_rlcmac.dl.rlc_mode", 1},
          {"gsm_rlcmac.ul.channel_request_description_llc_pdu_type", 0},
          {"gsm_rlcmac.ul.channel_request_description_rlc_octet_count", 0x1234}},
         "final acknowledgement with a channel request");
  Expect(p[2],
         {{"gsm_rlcmac.ul.message_type", 1}, {"gsm_rlcmac.tlli", kTlli}, {"gsm_rlcmac.ul.packet_control_ack_ctrl_ack", 3}},
         "control acknowledgement");
}

}  // namespace
