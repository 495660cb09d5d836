// The dummy control block with its TLLI and a Packet Downlink Ack/Nack with
// a channel quality report written by the filters, as a packet dissector
// reads them from GSMTAP records (skipped where tshark is not installed).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "l1s.h"
#include "l1s16filter.h"
#include "l1stest.h"

namespace {

using Bytes = std::vector<u8>;

bool Installed() { return std::system("command -v tshark >/dev/null && command -v text2pcap >/dev/null") == 0; }

// Uplink blocks on a PDCH as GSMTAP (version 2, Um, uplink flag, channel
// PACCH), read back by tshark -V.
std::string Dissect(const std::vector<Bytes>& pp_Blocks) {
  const auto dir = std::filesystem::temp_directory_path() / ("rlcmac_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string txt = (dir / "air.txt").string(), pcap = (dir / "air.pcap").string();
  {
    std::ofstream f(txt);
    for (const Bytes& b : pp_Blocks) {
      const u8 h[16] = {2, 4, 1, 7, 0x40 | 0x03, 0x67, 0, 0, 0, 0, 0x10, 0x00, 0x0B, 0, 0, 0};
      f << "000000";
      char hex[4];
      for (u8 v : h) std::snprintf(hex, sizeof hex, " %02x", v), f << hex;
      for (u8 v : b) std::snprintf(hex, sizeof hex, " %02x", v), f << hex;
      f << "\n";
    }
  }
  const std::string cmd = "(text2pcap -q -u 1000,4729 " + txt + " " + pcap + " && tshark -r " + pcap + " -V) 2>&1";
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  std::filesystem::remove_all(dir);
  return out;
}

bool Has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

class RlcMacDissector : public l1test::L1Test {
 protected:
  void SetUp() override {
    L1Test::SetUp();
    l1s7_0InitGlobal();
    s_l1s_Lo = {};
    Record({PROCESS_RLU});
  }
};

// Writes v in n bits from bit position *at (MSB first).
void Put(u8* d, u32* at, u32 v, u32 n) {
  for (u32 i = 0; i < n; ++i, ++*at) {
    const u8 m = static_cast<u8>(0x80 >> (*at & 7));
    if ((v >> (n - 1 - i)) & 1)
      d[*at / 8] |= m;
    else
      d[*at / 8] &= static_cast<u8>(~m);
  }
}

TEST_F(RlcMacDissector, DummyBlockAndAckNackReport) {
  if (!Installed()) GTEST_SKIP() << "tshark or text2pcap is not installed";
  t_req r{};
  r.s_Header.s_FsmHeader = {20, rtk_MakeIdentity(0, PROCESS_RLU), rtk_MakeIdentity(0, PROCESS_L1S),
                            MP_pack_update_TLLI_req};
  r.s_Header.v_queue_id = L1S_Q_TLLI;
  r.pack_update_TLLI.TLLI = 0xC2345678;
  l1s19_0FifoSend(&r);
  const Bytes al_Dummy(a_l1s_DummyControlBlock + 3, a_l1s_DummyControlBlock + 26);

  // Packet Downlink Ack/Nack: MAC header, message type 2, TFI 5, final
  // ack 0, SSN 17, bitmap all ones, no channel request, then the report.
  t_PACCH_NB b{};
  std::memset(b.data, 0x2B, sizeof b.data);
  u32 at = 0;
  Put(b.data, &at, 0x40, 8);
  Put(b.data, &at, 2, 6);
  Put(b.data, &at, 5, 5);
  Put(b.data, &at, 0, 1);
  Put(b.data, &at, 17, 7);
  Put(b.data, &at, 0xFFFFFFFF, 32);
  Put(b.data, &at, 0xFFFFFFFF, 32);
  Put(b.data, &at, 0, 1);
  b.byte_offset = static_cast<u8>(at / 8);
  b.bit_offset = static_cast<u8>(at % 8);
  t_seq_global& g = s_l1s_Gl;
  s_l1s_Lo.tran.dl_ts_alloc.ts = 0x30;  // timeslots 2 and 3
  l1s16_11InitQualityReport();
  g.c_algo.cn = 110;  // C_VALUE 55
  g.rxqual = 0;
  g.nr_rxqual = 1;  // RXQUAL 0
  g.sv.block_var_sum = 2 * 20480;
  g.sv.block_count = 2;  // SIGN_VAR 10
  g.int_meas.n_avg_i = 4;
  g.int_meas.transfer_index = 0;
  g.int_meas.intf[0].iteration_index = 4;
  g.int_meas.intf[0].gamma[2] = 10;  // -210 against -110: I_LEVEL 15
  g.int_meas.intf[0].gamma[3] = 90;  // -130: I_LEVEL 5
  l1s16_12FormatQualityReport(2, &b);

  const std::string out = Dissect({al_Dummy, Bytes(b.data, b.data + 23)});
  ASSERT_TRUE(Has(out, "GSM RLC/MAC")) << out;
  EXPECT_TRUE(Has(out, "PACKET_UPLINK_DUMMY_CONTROL_BLOCK (3)")) << out;
  EXPECT_TRUE(Has(out, "TLLI: 0xc2345678")) << out;
  EXPECT_TRUE(Has(out, "PACKET_DOWNLINK_ACK_NACK (2)")) << out;
  EXPECT_TRUE(Has(out, "C_VALUE: 55")) << out;
  EXPECT_TRUE(Has(out, "RXQUAL: 0")) << out;
  EXPECT_TRUE(Has(out, "SIGN_VAR: 10")) << out;
  EXPECT_TRUE(Has(out, "Slot[2].I_LEVEL_TN: 15")) << out;
  EXPECT_TRUE(Has(out, "Slot[3].I_LEVEL_TN: 5")) << out;
  EXPECT_FALSE(Has(out, "Malformed")) << out;
  EXPECT_FALSE(Has(out, "Expert Info")) << out;
}

}  // namespace
