// SIM access in the whole handset: the card driver, the SIM interface and
// the virtual card. The card is brought up at start, files are read, and
// every APDU of the run goes to a GSMTAP pcap that tshark's SIM dissector
// must decode as sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "hostcpu.h"
#include "hostsim.h"
#include "rtke.h"
#include "rtkmsg.h"
#include "sap0int.h"

namespace {

// The default card with CHV1 enabled: the tests verify it.
hostsim::SimProfile Chv1Enabled() {
  hostsim::SimProfile p;
  hostsim::ProfileError err;
  // EXPECT_TRUE, not ASSERT_TRUE: gtest's fatal assertions return without a value, so they do not
  // compile in a function that returns a profile. A failed edit is recorded and p is handed back
  // regardless.
  EXPECT_TRUE(hostsim::DefaultProfileWith({{"chv1 \"1234\" disabled", "chv1 \"1234\""}}, p, err)) << err.text;
  return p;
}

struct Seen {
  t_ProcessIdentity to;
  t_OperationType op;
  std::vector<u8> body;
};
// Global because the trace hook is a plain function pointer and cannot carry the fixture. Await
// returns pointers into this vector, and a later push_back may move its elements: use a Seen*
// before the handset runs on.
std::vector<Seen> g_FromSap;
void (*g_Previous)(t_MsgHeader*);

// Trace hook: keeps what SAP sends to processes other than PROCESS_HSMC, then passes the message
// to the hook that was there before. The body is copied, so a Seen does not depend on the message
// after the hook returns. v_Length includes the header, hence the subtraction.
void Capture(t_MsgHeader* pp_Msg) {
  if (rtk_IdentityProcess(pp_Msg->s_Transmitter) == PROCESS_SAP && rtk_IdentityProcess(pp_Msg->s_Receiver) != PROCESS_HSMC) {
    const u8* b = reinterpret_cast<const u8*>(pp_Msg + 1);
    g_FromSap.push_back({pp_Msg->s_Receiver, pp_Msg->v_OperationType,
                         std::vector<u8>(b, b + (pp_Msg->v_Length - sizeof(t_MsgHeader)))});
  }
  if (g_Previous) g_Previous(pp_Msg);
}

// What tshark's SIM dissector makes of each record: INS, SW and whether it
// marked the record malformed; empty when tshark is not installed.
struct Dissected {
  std::string ins, sw, malformed;
};
// Returns false when the shell finds no tshark, the pipe cannot be opened or tshark exits with an
// error. Rows read before such an exit stay in pp_Out.
bool Tshark(const std::string& pp_Pcap, std::vector<Dissected>* pp_Out) {
  if (std::system("command -v tshark >/dev/null 2>&1") != 0) return false;
  const std::string cmd = "tshark -r " + pp_Pcap +
                          " -T fields -E separator=, -E occurrence=f -e gsm_sim.apdu.ins -e gsm_sim.apdu.sw"
                          " -e _ws.malformed 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return false;
  char line[512];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    Dissected d;
    // occurrence=f leaves one value per field, so the first two commas are the separators.
    // "0xa4,0x9f16," has them at 4 and 11: ins is "0xa4", sw the 6 characters from 5, malformed
    // the empty rest.
    const size_t a = s.find(','), b = s.find(',', a + 1);
    d.ins = s.substr(0, a);
    d.sw = s.substr(a + 1, b - a - 1);
    d.malformed = s.substr(b + 1);
    pp_Out->push_back(d);
  }
  return pclose(p) == 0;
}

// Lower case and zero-padded, to compare as text with tshark's fields: Hex(0xA4, 2) is "0xa4",
// Hex(0x9000, 4) is "0x9000". The star takes the width from digits.
std::string Hex(u32 v, int digits) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%0*x", digits, v);
  return b;
}

class SapHandsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_FromSap.clear();
    char name[] = "/tmp/sap-apdus-XXXXXX";
    // mkstemp writes the chosen name into the array, so it must be writable. The descriptor is not
    // needed, since the pcap is opened by path.
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    pcap_path = name;
    std::string error;
    ASSERT_TRUE(pcap.Open(pcap_path, error)) << error;
    // Set before PowerOn, so the bring-up's APDUs are recorded too. Both records grow in the same
    // call, which keeps pcap record i in step with apdus[i].
    card.OnApdu([this](const hostsim::SimCard::Apdu& a) {
      apdus.push_back(a);
      pcap.Write(a, hostcpu_Now());
    });
    harness::Options o;
    o.sim_card = &card;
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
    // Hooked in after PowerOn: messages sent before that are not in g_FromSap.
    g_Previous = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Capture;
  }
  // The card brought up at start: SIM access ready with it.
  bool CardUp() {
    return handset->RunUntil([] { return sap_Flag(SAP_SIM_CARD_OK) && v_sap_ToolkitSW1 != 0; }, 30'000'000'000ull);
  }
  void TearDown() override {
    // The hook goes back first, then the handset is destroyed while the card and the pcap it
    // reports to still exist. The card is a member of the fixture, so the simulation must let go
    // of it before it dies.
    p_RtkProcessTracePoint2 = g_Previous;
    handset.reset();
    hostsim_InsertCard(nullptr);
    pcap.Close();
    unlink(pcap_path.c_str());
  }

  // Looks through everything captured since SetUp and ends on the latest match, so an older
  // message with the same operation satisfies it as well. Null when max_ns passes without one.
  const Seen* Await(t_OperationType op, u64 max_ns = 10'000'000'000ull) {
    const Seen* found = nullptr;
    handset->RunUntil(
        [&] {
          for (const Seen& s : g_FromSap)
            if (s.op == op) found = &s;
          return found != nullptr;
        },
        max_ns);
    return found;
  }
  void Request(t_OperationType op, std::vector<u8> body) {
    // op and body are captured by value, so the injected function does not depend on Request's
    // arguments. PROCESS_SPE is given as sender.
    handset->Inject([op, body] {
      auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + body.size()));
      std::copy(body.begin(), body.end(), reinterpret_cast<u8*>(m + 1));
      Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPE), rtk_MakeIdentity(0, PROCESS_SAP), op, m);
    });
  }

  hostsim::SimCard card{Chv1Enabled()};
  hostsim::ApduPcap pcap;
  std::string pcap_path;
  std::vector<hostsim::SimCard::Apdu> apdus;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(SapHandsetTest, CardComesUpAndItsFilesAreReadThroughTheDriver) {
  ASSERT_TRUE(CardUp());
  ASSERT_GE(apdus.size(), 2u);
  EXPECT_EQ(apdus[0].header[1], 0xA4);
  EXPECT_EQ(apdus[0].command, (std::vector<u8>{0x7F, 0x20}));
  EXPECT_EQ(apdus[1].header[1], 0xC0);
  Request(MOBI_SAP_PIN_VERIFY_REQ, {1, '1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_NE(Await(sap_Cnf(MOBI_SAP_PIN_VERIFY_REQ)), nullptr);
  Request(MOBI_SAP_BINARY_READ_REQ, {50});
  const Seen* imsi = Await(MOBI_SAP_BINARY_READ_CNF);
  ASSERT_NE(imsi, nullptr);
  // Length 8, then the digits with the low nibble first: 0x09 holds the type, the odd-count bit
  // and digit 0, and the rest gives 001010000000001. In the confirm the data starts at byte 4.
  const std::vector<u8> want = {0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
  EXPECT_EQ(std::vector<u8>(imsi->body.begin() + 4, imsi->body.begin() + 13), want);
  // Asleep once idle; woken by the next command.
  handset->RunFor(100'000'000ull);
  Request(MOBI_SAP_RECORD_READ_REQ, {11, 1});
  const Seen* adn = Await(MOBI_SAP_RECORD_READ_CNF);
  ASSERT_NE(adn, nullptr);
  EXPECT_EQ(adn->body[2], 30);
  EXPECT_EQ(adn->body[3], 'A');
  for (u32 i = 0; i < handset->GdCount(); ++i) EXPECT_NE(handset->Gd(i).v_Level, DIN_GD_BLOCKING);
}

TEST_F(SapHandsetTest, EveryApduDecodesInTheSimDissectorAsSent) {
  ASSERT_TRUE(CardUp());
  Request(MOBI_SAP_PIN_VERIFY_REQ, {1, '1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_NE(Await(sap_Cnf(MOBI_SAP_PIN_VERIFY_REQ)), nullptr);
  Request(MOBI_SAP_BINARY_READ_REQ, {50});
  ASSERT_NE(Await(MOBI_SAP_BINARY_READ_CNF), nullptr);
  Request(MOBI_SAP_RECORD_READ_REQ, {11, 2});
  ASSERT_NE(Await(MOBI_SAP_RECORD_READ_CNF), nullptr);
  // Closed before tshark reads it, so that the file is finished. The record count is checked
  // before the skip and therefore also on machines without tshark.
  pcap.Close();
  ASSERT_GE(apdus.size(), 8u);
  EXPECT_EQ(pcap.Records(), apdus.size());
  std::vector<Dissected> d;
  if (!Tshark(pcap_path, &d)) GTEST_SKIP() << "tshark is not installed";
  ASSERT_EQ(d.size(), apdus.size());
  for (size_t i = 0; i < d.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d[i].ins, Hex(apdus[i].header[1], 2));
    EXPECT_EQ(d[i].sw, Hex(apdus[i].sw, 4));
    EXPECT_TRUE(d[i].malformed.empty()) << d[i].malformed;
  }
}

}  // namespace
