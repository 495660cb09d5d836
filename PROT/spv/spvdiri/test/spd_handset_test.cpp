// The phonebook supervisor in the whole handset with the default card (its
// EXT1 service switched on): the lists read at start-up through SIM access,
// then a save of a 22-digit number written as an extension record and the
// main record, every APDU read back by tshark's SIM dissector, and a save
// whose extension write fails leaving the main record as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acc0int.h"
#include "accpin.h"
#include "harness.h"
#include "hostcpu.h"
#include "hostsim.h"
#include "spd0int.h"
#include "spvseci.h"

namespace {

// One message caught on its way from the phonebook supervisor to the MMI. The body is a copy of
// the bytes after the message header, so it stays valid once the message itself is gone.
struct Seen {
  t_OperationType op;
  std::vector<u8> body;
};
std::vector<Seen> g_ToMmi;
// The trace hook that was installed before Capture. Capture passes messages on to it when it is
// set, and TearDown puts it back.
void (*g_Previous)(t_MsgHeader*);

void Capture(t_MsgHeader* pp_Msg) {
  if (rtk_IdentityProcess(pp_Msg->s_Transmitter) == PROCESS_SPD &&
      rtk_IdentityProcess(pp_Msg->s_Receiver) == PROCESS_MMI) {
    const u8* b = reinterpret_cast<const u8*>(pp_Msg + 1);
    // v_Length counts the header as well, so the header's size is taken off to get the length of
    // the body.
    g_ToMmi.push_back({pp_Msg->v_OperationType, std::vector<u8>(b, b + (pp_Msg->v_Length - sizeof(t_MsgHeader)))});
  }
  if (g_Previous) g_Previous(pp_Msg);
}

// tshark's INS and malformed mark of each record; false without tshark.
bool Tshark(const std::string& pp_Pcap, std::vector<std::pair<std::string, std::string>>* pp_Out) {
  if (std::system("command -v tshark >/dev/null 2>&1") != 0) return false;
  // occurrence=f keeps the first value of a field that occurs several times, so a packet gives one
  // line of two columns.
  const std::string cmd = "tshark -r " + pp_Pcap +
                          " -T fields -E separator=, -E occurrence=f -e gsm_sim.apdu.ins -e _ws.malformed 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return false;
  char line[256];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const size_t a = s.find(',');
    // Without a comma the whole line is taken as the INS and the malformed mark is left empty.
    pp_Out->push_back({s.substr(0, a), a == std::string::npos ? "" : s.substr(a + 1)});
  }
  return pclose(p) == 0;
}

class SpdHandsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ToMmi.clear();
    // SST byte 3: EXT1 (service 10) allocated and activated.
    card = std::make_unique<hostsim::SimCard>(acctest_Chv1Profile({{"data CF 30 C3 03 03", "data CF 30 CF 03 03"}}));
    char name[] = "/tmp/spd-apdus-XXXXXX";
    // mkstemp creates the file and fills in the X's. Its descriptor is closed at once because the
    // pcap writer opens the file by path.
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    pcap_path = name;
    std::string error;
    ASSERT_TRUE(pcap.Open(pcap_path, error)) << error;
    // Each APDU goes to the vector and to the pcap in the same order, so an index into apdus also
    // finds the matching tshark line.
    card->OnApdu([this](const hostsim::SimCard::Apdu& a) {
      apdus.push_back(a);
      pcap.Write(a, hostcpu_Now());
    });
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
    // The hook goes in after power-on and before CHV1 is entered, so g_ToMmi holds nothing from
    // the power-on itself.
    g_Previous = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Capture;
    // The first test expects ADN and EXT1 in SPD_STATE_P without running the handset further, so
    // the start-up reads must be over when this returns.
    ASSERT_TRUE(acctest_EnterChv1(*handset));
  }
  void TearDown() override {
    // The handset was given a raw pointer to the card, so it is destroyed before the card is
    // withdrawn. The pcap is closed before its file is removed.
    p_RtkProcessTracePoint2 = g_Previous;
    handset.reset();
    hostsim_InsertCard(nullptr);
    pcap.Close();
    unlink(pcap_path.c_str());
  }
  // Runs the handset until Capture has stored a message of this type, and returns null if the time
  // limit passes first. With several matches the last one wins. The pointer leads into g_ToMmi, so
  // use it before the handset runs again and the vector can grow.
  const Seen* Await(t_OperationType op) {
    const Seen* found = nullptr;
    handset->RunUntil(
        [&] {
          for (const Seen& s : g_ToMmi)
            if (s.op == op) found = &s;
          return found != nullptr;
        },
        10'000'000'000ull);
    return found;
  }
  void Save(u8 vp_Record, const char* pp_Name, const char* pp_Number) {
    t_spd_AppiSaveReq q{};
    q.v_ListTypeOnAppi = SPD_CODE_ADN;
    q.v_RecordIdPhysical = vp_Record;
    q.s_Record.s_PhoneNum.v_TonNpi = UPV_TONNPI_NONE;
    std::strcpy(q.s_Record.s_PhoneNum.a_PhoneNumber, pp_Number);
    q.s_Record.v_Alphabet = UPV_ALPHABET_NONE;
    std::strcpy(q.s_Record.a_Name, pp_Name);
    // The request is captured by value, so the injected function does not depend on this stack
    // frame.
    handset->Inject([q] {
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPD), APPI_DIR_SAVE_REQ, q);
    });
  }
  // The UPDATE RECORD commands since apdus[vp_From]: {file of the last
  // select, data}.
  std::vector<std::vector<u8>> Updates(size_t vp_From) const {
    std::vector<std::vector<u8>> v;
    // 0xDC is the INS of UPDATE RECORD. The result holds the command data alone, so the tests tell
    // the files apart by length: 13 bytes for an extension record, 30 for a main record.
    for (size_t i = vp_From; i < apdus.size(); ++i)
      if (apdus[i].header[1] == 0xDC) v.push_back(apdus[i].command);
    return v;
  }

  std::unique_ptr<hostsim::SimCard> card;
  hostsim::ApduPcap pcap;
  std::string pcap_path;
  std::vector<hostsim::SimCard::Apdu> apdus;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(SpdHandsetTest, LongNumberIsWrittenAsExtensionThenMainRecord) {
  EXPECT_EQ(a_spd_ListConfig[SPD_ADN].v_InitFlag, SPD_STATE_P);
  EXPECT_EQ(a_spd_ListConfig[SPD_ADN].v_NbFull, 3);
  EXPECT_EQ(a_spd_ListConfig[SPD_EXT1].v_InitFlag, SPD_STATE_P);
  // Marks the end of the start-up traffic, so that the checks below see just the commands of the
  // save.
  const size_t vl_From = apdus.size();
  Save(4, "Long", "0123456789012345678901");
  const Seen* c = Await(APPI_DIR_SAVE_CNF);
  ASSERT_NE(c, nullptr);
  const std::vector<std::vector<u8>> u = Updates(vl_From);
  ASSERT_EQ(u.size(), 2u);
  // The first 20 digits go into the main record and the last two, "01", into the extension: type
  // 2, one byte of digits, and 0x10 with the nibbles swapped.
  ASSERT_EQ(u[0].size(), 13u);
  EXPECT_EQ(std::vector<u8>(u[0].begin(), u[0].begin() + 3), (std::vector<u8>{2, 1, 0x10}));
  ASSERT_EQ(u[1].size(), 30u);
  EXPECT_EQ(u[1][0], 'L');
  // A 30-byte record leaves 16 bytes for the name, so the length byte is at 16. It counts TON/NPI
  // and ten bytes of digits, which makes 11.
  EXPECT_EQ(u[1][16], 11);
  EXPECT_EQ(u[1][29], 1);  // the extension record's number
  for (u32 i = 0; i < handset->GdCount(); ++i) EXPECT_NE(handset->Gd(i).v_Level, DIN_GD_BLOCKING);
  // The file must be complete on disk before tshark reads it.
  pcap.Close();
  std::vector<std::pair<std::string, std::string>> d;
  if (!Tshark(pcap_path, &d)) GTEST_SKIP() << "tshark is not installed";
  ASSERT_EQ(d.size(), apdus.size());
  std::vector<std::string> updates;
  for (size_t i = vl_From; i < d.size(); ++i) {
    EXPECT_TRUE(d[i].second.empty()) << i << " " << d[i].second;
    if (d[i].first == "0xdc") updates.push_back(d[i].first);
  }
  EXPECT_EQ(updates.size(), 2u);
}

TEST_F(SpdHandsetTest, FailedExtensionWriteLeavesTheMainRecord) {
  const size_t vl_From = apdus.size();
  // The next single card command ends with status 0x9240. It falls on the extension's part of the
  // save, before the main record's turn.
  card->FailNextCommands(1, 0x9240);
  Save(1, "Alice", "0123456789012345678901");
  const Seen* e = Await(APPI_DIR_SAVE_ERR);
  ASSERT_NE(e, nullptr);
  // The body starts right after t_MsgHeader, and the cause follows four further bytes.
  EXPECT_EQ(e->body[4], SPD_CAUSE_SELECT_SIM);
  for (const std::vector<u8>& u : Updates(vl_From)) EXPECT_NE(u.size(), 30u);
  EXPECT_EQ(spd_Ram(SPD_ADN, 0)->a_Name[0], 'A');
  // Index 0 is record 1. The stored number has length 6, while a 22-digit number would have put 11
  // here.
  EXPECT_EQ(spd_Ram(SPD_ADN, 0)->a_PhoneNum[0], 6);
}

}  // namespace
