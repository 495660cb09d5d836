// LAPDm's uplink frames of every kind carrying RR's own messages, as layer 1
// takes them, read by tshark from GSMTAP: no malformed frame, and the
// sequence numbers, M bits, lengths and message fields as built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "l1s.h"
#include "l2mtest.h"
#include "l3dissect.h"
#include "l2m_air_rr.h"

namespace {

using namespace l2mtest;

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Frame {
  u8 chan;
  Bytes data;  // the 23 octets layer 1 sends (SACCH: its header first)
};

class Air : public L2mTest {
 protected:
  void SetUp() override {
    if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark or text2pcap not installed";
    L2mTest::SetUp();
    airrr::Start();
  }

  // The next frame layer 1 takes, SAPI 0 first, then SAPI 3, then the
  // SACCH; T200 starts as it goes.
  bool Take() {
    auto* r = static_cast<t_l1_DataReqRecord*>(RtkDeQueueEnv(l1_MainSapi0Queue));
    if (r == nullptr) r = static_cast<t_l1_DataReqRecord*>(RtkDeQueueEnv(l1_Sapi3Queue));
    if (r == nullptr) {
      r = l1_AssocSapi0Buffer;
      l1_AssocSapi0Buffer = nullptr;
    }
    if (r == nullptr) return false;
    p_l1s_StartTimer(&r->Body);
    Frame f{r->Body.DataChanType, Bytes(r->Body.Data, r->Body.Data + sizeof r->Body.Data)};
    if (f.chan == L2M_SACCH) {
      f.data[0] = 5;  // power level 5
      f.data[1] = 3;  // timing advance 3
    }
    frames.push_back(f);
    RtkReleaseMemory(r);
    return true;
  }
  // The network acknowledges the I frames sent so far.
  void Acknowledge() { Downlink({0x01, static_cast<u8>(Inst().l2m_vs << 5 | 0x01), 0x01}); }
  void TearDown() override {
    airrr::Stop();
    L2mTest::TearDown();
  }

  // Every field tshark shows of each frame, in order.
  std::vector<Fields> Dissect() const {
    std::ostringstream text;
    for (const Frame& f : frames) {
      const u8 sub = f.chan == L2M_SACCH ? 0x87 : 0x07;  // SDCCH/4, its SACCH
      const u8 h[16] = {2, 4, 1, 0, 0x40, 10, 0, 0, 0, 0, 0, 0, sub, 0, 0, 0};
      text << "000000";
      for (u8 o : h) text << ' ' << Hex(o);
      for (u8 o : f.data) text << ' ' << Hex(o);
      text << "\n";
    }
    const std::string base = testing::TempDir() + "l2m_air_" + std::to_string(::getpid());
    std::ofstream(base + ".txt") << text.str();
    const std::string cmd = "text2pcap -q -u 1000,4729 " + base + ".txt " + base + ".pcap >/dev/null 2>&1 && tshark -r " +
                            base + ".pcap -T pdml 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      size_t n = 0;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    std::remove((base + ".txt").c_str());
    std::remove((base + ".pcap").c_str());
    std::vector<Fields> packets;
    std::istringstream pdml(out);
    for (std::string line; std::getline(pdml, line);) {
      if (line.find("<packet>") != std::string::npos) packets.emplace_back();
      const size_t n = line.find("name=\"");
      if (n == std::string::npos || packets.empty()) continue;
      const std::string name = line.substr(n + 6, line.find('"', n + 6) - n - 6);
      const size_t s = line.find(" show=\"");
      packets.back().emplace_back(name, s == std::string::npos ? "" : line.substr(s + 7, line.find('"', s + 7) - s - 7));
    }
    return packets;
  }
  static std::string Hex(u8 o) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", o);
    return b;
  }

  std::vector<Frame> frames;
};

// The wanted fields appear in this order with these values (numbers
// compared as numbers), and nothing is malformed.
void Expect(const Fields& got, const Fields& want, size_t index) {
  size_t at = 0;
  for (const auto& [name, value] : want) {
    while (at < got.size() && got[at].first != name) ++at;
    ASSERT_LT(at, got.size()) << "frame " << index << ": no " << name;
    char* end = nullptr;
    const unsigned long n = std::strtoul(value.c_str(), &end, 0);
    if (*end == '\0' && !value.empty()) {
      EXPECT_EQ(std::strtoul(got[at].second.c_str(), nullptr, 0), n) << "frame " << index << " " << name;
    } else {
      EXPECT_EQ(got[at].second, value) << "frame " << index << " " << name;
    }
    ++at;
  }
  for (const auto& f : got) EXPECT_EQ(f.first.find("_ws.malformed"), std::string::npos) << "frame " << index;
}

TEST_F(Air, EveryFrameKindCarryingRrsMessages) {
  std::vector<Fields> want;
  // SABM with the paging response (TMSI), UA with the same field.
  Connect();
  airrr::PagingResponse(true);
  Run();
  ASSERT_TRUE(Take());
  want.push_back({{"lapdm.sapi", "0"}, {"lapdm.control.u_modifier_cmd", "0x0b"}, {"lapdm.length", "13"},
                  {"gsm_a.dtap.msg_rr_type", "0x27"}, {"gsm_a.rr.ciphering_key_seq_num", "2"},
                  {"3gpp.tmsi", "0x12345678"}});
  Bytes ua = frames.back().data;
  ua[1] = 0x73;
  Downlink(Bytes(ua.begin(), ua.begin() + 3 + (ua[2] >> 2)));
  ASSERT_EQ(State(), s_l2m_MFES);

  // I frames, each acknowledged: RR's messages to the network.
  struct Sent {
    airrr::Message message;
    Fields fields;
  };
  const Sent sent[] = {
      {airrr::ASSIGNMENT_FAILURE, {{"gsm_a.dtap.msg_rr_type", "0x2f"}, {"gsm_a.rr.RRcause", "9"}}},
      {airrr::HANDOVER_FAILURE, {{"gsm_a.dtap.msg_rr_type", "0x28"}, {"gsm_a.rr.RRcause", "9"}}},
      {airrr::RR_STATUS, {{"gsm_a.dtap.msg_rr_type", "0x12"}, {"gsm_a.rr.RRcause", "97"}}},
      {airrr::CIPHERING_COMPLETE, {{"gsm_a.dtap.msg_rr_type", "0x32"}, {"gsm_a.ie.mobileid.type", "3"}}},
      {airrr::CLASSMARK_CHANGE, {{"gsm_a.dtap.msg_rr_type", "0x16"}}},
      {airrr::CLOSE_TCH_LOOP_ACK, {{"gsm_a.dtap.protocol_discriminator", "15"}}},
      {airrr::MODE_MODIFY_ACK, {{"gsm_a.dtap.msg_rr_type", "0x17"}, {"gsm_a.rr.channel_mode", "0x01"}}},
  };
  for (const Sent& s : sent) {
    airrr::Send(s.message);
    Run();
    ASSERT_TRUE(Take());
    const u8 ns = static_cast<u8>(want.size() - 1);
    Fields f{{"lapdm.control.n_r", "0"}, {"lapdm.control.n_s", std::to_string(ns)}, {"lapdm.m", "0"}};
    f.insert(f.end(), s.fields.begin(), s.fields.end());
    want.push_back(f);
    Acknowledge();
  }

  // A message of 25 octets: I frames of 20 (M 1) and 5.
  Bytes setup{0x03, 0x05, 0x04, 0x03, 0x60, 0x04, 0x81};
  setup.resize(25, 0x00);
  setup[6] = 0x5E;
  setup[7] = 16;
  Request(DL_DATA_REQ, Cat({{0, 25}, setup}));
  ASSERT_TRUE(Take());
  want.push_back({{"lapdm.control.n_s", "7"}, {"lapdm.length", "20"}, {"lapdm.m", "1"}});
  Acknowledge();
  ASSERT_TRUE(Take());
  want.push_back({{"lapdm.control.n_s", "0"}, {"lapdm.length", "5"}, {"lapdm.m", "0"}, {"lapdm.reassembled.length", "25"}});
  Acknowledge();

  // UI on the SACCH with its layer-1 header: a valid report with a
  // neighbour, then one without valid measurements.
  airrr::MeasurementReport(true);
  Run();
  ASSERT_TRUE(Take());
  want.push_back({{"gsmtap.sacch_l1.power_lev", "5"}, {"gsmtap.sacch_l1.ta", "3"}, {"lapdm.control.u_modifier_cmd", "0x00"}, {"lapdm.length", "18"},
                  {"gsm_a.rr.rxlev_full_serv_cell", "40"}, {"gsm_a.rr.meas_valid", "0"},
                  {"gsm_a.rr.rxlev_sub_serv_cell", "38"}, {"gsm_a.rr.rxqual_full_serv_cell", "2"},
                  {"gsm_a.rr.rxqual_sub_serv_cell", "3"}, {"gsm_a.rr.no_ncell_m", "1"},
                  {"gsm_a.rr.rxlev_ncell", "33"}, {"gsm_a.rr.bcch_freq_ncell", "1"}, {"gsm_a.rr.bsic_ncell", "11"}});
  airrr::MeasurementReport(false);
  Run();
  ASSERT_TRUE(Take());
  want.push_back({{"gsm_a.rr.meas_valid", "1"}, {"gsm_a.rr.rxlev_sub_serv_cell", "0"}, {"gsm_a.rr.no_ncell_m", "0"}});

  // RR when a repeated I frame asks, REJ when one is missing.
  Downlink({0x03, 0x20, 0x09, 0x05, 0x24});  // N(S) 0, N(R) 1
  ASSERT_TRUE(Take());
  want.push_back({{"lapdm.control.n_r", "1"}, {"lapdm.control.s_ftype", "0"}});
  Downlink({0x03, 0x24, 0x09, 0x05, 0x24});  // N(S) 2: 1 is missing
  ASSERT_TRUE(Take());
  want.push_back({{"lapdm.control.n_r", "1"}, {"lapdm.control.s_ftype", "2"}});

  // DISC at release, DM to a DISC in idle, UA to the network's SABM.
  Request(DL_RELEASE_REQ, {0, 0});
  ASSERT_TRUE(Take());
  want.push_back({{"lapdm.control.u_modifier_cmd", "0x10"}});
  Downlink({0x01, 0x73, 0x01});
  Downlink({0x03, 0x53, 0x01});
  ASSERT_TRUE(Take());
  want.push_back({{"lapdm.control.u_modifier_resp", "0x03"}});
  Connect(1);
  Downlink({0x0F, 0x3F, 0x01});
  ASSERT_TRUE(Take());
  want.push_back({{"lapdm.sapi", "3"}, {"lapdm.control.u_modifier_resp", "0x18"}});

  // The paging response with the IMSI when the TMSI was not used.
  Connect();
  airrr::PagingResponse(false);
  Run();
  ASSERT_TRUE(Take());
  want.push_back({{"gsm_a.dtap.msg_rr_type", "0x27"}, {"e212.imsi", "001010123456789"}});

  const std::vector<Fields> got = Dissect();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) Expect(got[i], want[i], i);
}

}  // namespace
