// The whole handset: the phone-memory phonebook is loaded at start, fills
// the card table's 302 lines (302 cards, or the own card and 301 cards)
// from the MMI's place and refuses the next card, and after a start of the
// runner program on the flash image gives them all back in the same name
// order; the messaging engine is started once per start by the store. A
// SIM phonebook of 40 entries is copied into the phone, and calls of the
// call lists take the copied cards' names and stay in the parameter store
// across a power cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "harness.h"
#include "hostsim.h"
#include "mmsdal.h"
#include "smbtest.h"
#include "smpb.h"

extern const t_OperationDescriptor a_smb_Ready[];

namespace {

struct Seen {
  t_OperationType op;
  u8 from, to;
  std::vector<u8> bytes;
};
std::vector<Seen> g_Seen;
size_t g_EngineStarts;  // since the last power-on

void Watch(t_MsgHeader* m) {
  const u8 from = rtk_IdentityProcess(m->s_Transmitter);
  if (from != PROCESS_SMPB) return;
  const u8 to = rtk_IdentityProcess(m->s_Receiver);
  g_EngineStarts += m->v_OperationType == MAPI_MMSCTR_DAL_INIT_REQ && to == PROCESS_MMS;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Seen.push_back({m->v_OperationType, from, to, std::vector<u8>(b, b + m->v_Length)});
}

const Seen* Last(t_OperationType op) {
  for (auto it = g_Seen.rbegin(); it != g_Seen.rend(); ++it)
    if (it->op == op) return &*it;
  return nullptr;
}
size_t Count(t_OperationType op, u8 to) {
  size_t n = 0;
  for (const Seen& s : g_Seen) n += s.op == op && s.to == to;
  return n;
}

class PhonebookHandset : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::ProfileError err;
    ASSERT_TRUE(hostsim::DefaultProfileWith({}, profile_, err)) << err.text;
    card_ = std::make_unique<hostsim::SimCard>(profile_);
  }
  void TearDown() override {
    handset_.reset();
    hostsim_InsertCard(nullptr);
  }
  // Powers on and waits until the store has loaded.
  bool Boot() {
    handset_.reset();
    harness::Options o;
    o.image_path = image_.path();
    o.sim_card = card_.get();
    handset_ = std::make_unique<harness::Handset>(o);
    g_Seen.clear();
    g_EngineStarts = 0;
    // The store loads once the SIM card is reported, after the start.
    if (!handset_->PowerOn()) return false;
    handset_->Inject([] { p_RtkProcessTracePoint2 = Watch; });
    return handset_->RunUntil(
        [] {
          const t_OperationDescriptor* s = nullptr;
          Rtk05_13GetCurrentInstanceState(PROCESS_SMPB, 0, &s);
          return s == a_smb_Ready && Last(MAPI_MMSCTR_DAL_INIT_REQ) != nullptr;
        },
        60'000'000'000ull);
  }
  // One request; the store's answer. The bulk comes from the place of the
  // synchronisation process, which is not built (its default row drops
  // the answers): the running MMI keeps unsolicited answers queued.
  template <typename T>
  const Seen* Ask(t_OperationType op, const T& body, u8 vp_From = PROCESS_IRMC) {
    g_Seen.clear();
    handset_->Inject([op, body, vp_From] {
      rtk_SendMsg(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_SMPB), op, body);
    });
    const t_OperationType cnf = static_cast<t_OperationType>(op + 1), err = static_cast<t_OperationType>(op + 2);
    handset_->RunUntil([&] { return Last(cnf) != nullptr || Last(err) != nullptr; }, 120'000'000'000ull);
    return Last(cnf) != nullptr ? Last(cnf) : Last(err);
  }
  std::vector<std::u16string> ReadAll(u16 n) {
    std::vector<std::u16string> v;
    for (u16 i = 1; i <= n; ++i) {
      t_smb_MapiReadReq r{};
      r.v_ListType = SMPB_LT_PHONEBOOK;
      r.v_RecordId = i;
      r.v_ResearchType = 2;
      const Seen* a = Ask(MAPI_SMPB_READ_REQ, r);
      if (a == nullptr || a->op != MAPI_SMPB_READ_CNF) {
        ADD_FAILURE() << "position " << i;
        break;
      }
      t_smb_MapiReadCnf c;
      std::memcpy(&c, a->bytes.data(), sizeof c);
      v.push_back(smbtest::TextOf(c.s_Record.a_Name));
    }
    return v;
  }
  harness::ScratchImage image_{"smpb_handset"};
  hostsim::SimProfile profile_;
  std::unique_ptr<hostsim::SimCard> card_;
  std::unique_ptr<harness::Handset> handset_;
};

// The default card with 40 ADN entries "Sim01".. (numbers 0650000001..);
// entry 1 is "Caf" and the euro sign of the GSM alphabet's extension.
hostsim::SimProfile FortyEntries() {
  std::string text(hostsim::DefaultProfileText());
  const size_t a = text.find("ef 7F10/6F3A");
  const size_t b = text.find("ef 7F10/6F3B");
  std::string adn = "ef 7F10/6F3A linear 40x30 read=CHV1 update=CHV1\n";
  for (int k = 1; k <= 40; ++k) {
    char alpha[64], digits[16], bcd[16], line[160];
    if (k == 1)
      std::snprintf(alpha, sizeof alpha, "4361661B65FFFFFFFFFFFFFFFFFFFFFF");
    else
      std::snprintf(alpha, sizeof alpha, "\"Sim%02d\" FFFFFFFFFFFFFFFFFFFFFF", k);
    std::snprintf(digits, sizeof digits, "0650000%03d", k);
    for (int i = 0; i < 5; ++i) std::snprintf(bcd + 2 * i, 3, "%c%c", digits[2 * i + 1], digits[2 * i]);
    std::snprintf(line, sizeof line, "record %d %s 06 81 %s FF FF\n", k, alpha, bcd);
    adn += line;
  }
  text.replace(a, b - a, adn);
  hostsim::SimProfile p;
  hostsim::ProfileError e;
  EXPECT_TRUE(hostsim::ParseProfile(text, p, e)) << e.line << ": " << e.text;
  return p;
}

// Forty ADN entries in an ADN file of ninety records: GSM default names
// ("Caf" and the euro sign first), one name in each UCS-2 form (0x80,
// 0x81 Cyrillic, 0x82 Greek), numbers 0650000001...; record 41 a name in
// no known alphabet; records 42 to 90 free.
hostsim::SimProfile FortyEntriesWithRoom() {
  std::string text(hostsim::DefaultProfileText());
  const size_t a = text.find("ef 7F10/6F3A");
  const size_t b = text.find("ef 7F10/6F3B");
  std::string adn = "ef 7F10/6F3A linear 90x30 read=CHV1 update=CHV1\n";
  for (int k = 1; k <= 41; ++k) {
    char alpha[64], digits[16], bcd[16], line[160];
    if (k == 1)
      std::snprintf(alpha, sizeof alpha, "4361661B65FFFFFFFFFFFFFFFFFFFFFF");
    else if (k == 2)
      std::snprintf(alpha, sizeof alpha, "800053006900 6D00300032FFFFFFFFFF");
    else if (k == 3)
      std::snprintf(alpha, sizeof alpha, "810508A1B8BC3033FFFFFFFFFFFFFFFF");  // U+0421 U+0438 U+043C "03"
    else if (k == 4)
      std::snprintf(alpha, sizeof alpha, "820503A089696D3034FFFFFFFFFFFFFF");  // U+03A9 "im04"
    else if (k == 41)
      std::snprintf(alpha, sizeof alpha, "8353696D3431FFFFFFFFFFFFFFFFFFFF");  // no known alphabet
    else
      std::snprintf(alpha, sizeof alpha, "\"Sim%02d\" FFFFFFFFFFFFFFFFFFFFFF", k);
    std::snprintf(digits, sizeof digits, "0650000%03d", k);
    for (int i = 0; i < 5; ++i) std::snprintf(bcd + 2 * i, 3, "%c%c", digits[2 * i + 1], digits[2 * i]);
    std::snprintf(line, sizeof line, "record %d %s 06 81 %s FFFFFFFFFF FF FF\n", k, alpha, bcd);
    adn += line;
  }
  text.replace(a, b - a, adn);
  hostsim::SimProfile p;
  hostsim::ProfileError e;
  EXPECT_TRUE(hostsim::ParseProfile(text, p, e)) << e.line << ": " << e.text;
  return p;
}

// The text of a SIM alpha field (GSM default letters and digits, the euro
// sign, the three UCS-2 forms).
std::u16string AlphaText(const u8* a, size_t n) {
  std::u16string t;
  auto Gsm = [](u8 c) { return static_cast<char16_t>(c); };
  if (a[0] == 0x80) {
    for (size_t i = 1; i + 1 < n && !(a[i] == 0xFF && a[i + 1] == 0xFF); i += 2)
      t += static_cast<char16_t>(a[i] << 8 | a[i + 1]);
  } else if (a[0] == 0x81 || a[0] == 0x82) {
    const bool two = a[0] == 0x82;
    const u16 base = two ? static_cast<u16>(a[2] << 8 | a[3]) : static_cast<u16>(a[2] << 7);
    for (size_t i = 0, at = two ? 4 : 3; i < a[1] && at + i < n; ++i) {
      const u8 c = a[at + i];
      t += c < 0x80 ? Gsm(c) : static_cast<char16_t>(base + (c & 0x7F));
    }
  } else {
    for (size_t i = 0; i < n && a[i] != 0xFF; ++i) {
      if (a[i] == 0x1B && i + 1 < n && a[i + 1] == 0x65) {
        t += u'\u20AC';
        ++i;
      } else {
        t += Gsm(a[i]);
      }
    }
  }
  return t;
}

// Runs the runner program on the image until a virtual time; its exit status.
int RunRunner(const std::string& image, const char* seconds) {
  const std::string cmd = std::string(FW_HANDSET_BIN) + " --image " + image + " --fast --seconds " + seconds +
                          " --screen none --uart0 none > /dev/null 2>&1";
  return std::system(cmd.c_str());
}

// The card table's 302 lines: 302 cards once the own card is deleted, 301
// beside it; the next card is refused. Every card comes from the MMI's
// place and is reported to the synchronisation process. After a start of
// the runner program on the image and another power-on, the same cards
// come back in the same name order, the own card as it was, and the
// messaging engine is started once.
TEST_F(PhonebookHandset, FillsTheCardTableAndFindsTheCardsAfterTheRunnerStarted) {
  const struct {
    bool own;
    u16 cards;
  } k_Cases[] = {{false, SMC_TABLE_ROWS}, {true, SMC_TABLE_ROWS - 1}};
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.own ? "own card kept" : "own card deleted");
    std::remove(image_.path().c_str());
    ASSERT_TRUE(Boot());
    EXPECT_EQ(Count(MAPI_MMSCTR_DAL_INIT_REQ, PROCESS_MMS), 1u);
    if (!c.own) {
      t_smb_MapiDeleteReq d{};
      d.v_ListType = SMPB_LT_OWN;
      d.v_RecordId = 1;
      d.v_ResearchType = 2;
      const Seen* a = Ask(MAPI_SMPB_DELETE_REQ, d, PROCESS_MMI);
      ASSERT_NE(a, nullptr);
      ASSERT_EQ(a->op, MAPI_SMPB_DELETE_CNF);
    }
    for (u16 i = 0; i < c.cards; ++i) {
      char n[12];
      std::snprintf(n, sizeof n, "Name%03u", static_cast<unsigned>((i * 7919u) % 1000u));
      t_smb_MapiSaveReq r{};
      r.v_ListType = SMPB_LT_PHONEBOOK;
      r.v_ResearchType = 2;
      r.s_Record = smbtest::Card(std::u16string(n, n + std::strlen(n)), "0612345678");
      const Seen* a = Ask(MAPI_SMPB_SAVE_REQ, r, PROCESS_MMI);
      ASSERT_NE(a, nullptr) << i;
      ASSERT_EQ(a->op, MAPI_SMPB_SAVE_CNF) << i;
      ASSERT_EQ(Count(MAPI_SMPB_SYNCHRO_CHANGE_RECORD_IND, PROCESS_IRMC), 1u) << i;
    }
    t_smb_MapiSaveReq r{};
    r.v_ListType = SMPB_LT_PHONEBOOK;
    r.v_ResearchType = 2;
    r.s_Record = smbtest::Card(u"Extra", "1");
    const Seen* a = Ask(MAPI_SMPB_SAVE_REQ, r, PROCESS_MMI);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->op, MAPI_SMPB_SAVE_ERR);
    t_smb_MapiRecordErr e;
    std::memcpy(&e, a->bytes.data(), sizeof e);
    EXPECT_EQ(e.v_Cause, SMPB_CAUSE_NO_ROOM);

    const std::vector<std::u16string> before = ReadAll(c.cards);
    ASSERT_EQ(before.size(), c.cards);
    t_smb_MapiReadReq past{};
    past.v_ListType = SMPB_LT_PHONEBOOK;
    past.v_RecordId = static_cast<u16>(c.cards + 1);
    past.v_ResearchType = 2;
    a = Ask(MAPI_SMPB_READ_REQ, past);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->op, MAPI_SMPB_READ_ERR);
    for (size_t i = 1; i < before.size(); ++i) EXPECT_LE(before[i - 1], before[i]) << i;
    EXPECT_EQ(g_EngineStarts, 1u);
    for (u32 i = 0; i < handset_->GdCount(); ++i)
      EXPECT_NE(handset_->Gd(i).v_Level, DIN_GD_BLOCKING) << std::hex << handset_->Gd(i).v_Code;

    // Power off; the runner program starts on the image and stops; then
    // power on again on it.
    handset_->RunFor(5'000'000'000ull);
    handset_.reset();
    ASSERT_EQ(RunRunner(image_.path(), "60"), 0);
    ASSERT_TRUE(Boot());
    EXPECT_EQ(Count(MAPI_MMSCTR_DAL_INIT_REQ, PROCESS_MMS), 1u);
    EXPECT_EQ(ReadAll(c.cards), before);
    t_smb_MapiListStatusReq ls{};
    ls.v_ListType = SMPB_LT_OWN;
    a = Ask(MAPI_SMPB_LIST_STATUS_REQ, ls);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->op, MAPI_SMPB_LIST_STATUS_CNF);
    t_smb_MapiListStatusCnf lc;
    std::memcpy(&lc, a->bytes.data(), sizeof lc);
    EXPECT_EQ(lc.v_NbRecord, c.own ? 1 : 0);
    EXPECT_EQ(g_EngineStarts, 1u);
    for (u32 i = 0; i < handset_->GdCount(); ++i)
      EXPECT_NE(handset_->Gd(i).v_Level, DIN_GD_BLOCKING) << std::hex << handset_->Gd(i).v_Code;
    handset_.reset();
  }
}

TEST_F(PhonebookHandset, CopiesTheSimPhonebookAndNamesTheCalls) {
  profile_ = FortyEntries();
  card_ = std::make_unique<hostsim::SimCard>(profile_);
  ASSERT_TRUE(Boot());
  // The supervisor answers 'S' until it has read the SIM phonebook.
  const Seen* a = nullptr;
  for (int i = 0; i < 20; ++i) {
    a = Ask(MAPI_SMPB_COMPLETE_COPY_REQ, t_upv_AppiMsgHeader{}, PROCESS_MMI);
    ASSERT_NE(a, nullptr);
    if (a->op != MAPI_SMPB_COMPLETE_COPY_ERR || a->bytes[13] != 'S') break;
    handset_->RunFor(2'000'000'000ull);
  }
  ASSERT_EQ(a->op, MAPI_SMPB_COMPLETE_COPY_CNF) << int(a->bytes[12]) << " " << int(a->bytes[13]);
  const std::vector<std::u16string> names = ReadAll(40);
  ASSERT_EQ(names.size(), 40u);
  EXPECT_EQ(names[0], u"Caf\u20AC");
  EXPECT_EQ(names[39], u"Sim40");

  t_smb_MapiSaveClReq call{};
  call.v_ListTypeOnAppi = 0x0200;
  call.s_Record.s_PhoneNum.v_TonNpi = UPV_TONNPI_UNKNOWN;
  std::strcpy(call.s_Record.s_PhoneNum.a_PhoneNumber, "0650000007");
  a = Ask(MAPI_SMPB_SAVE_CL_REQ, call);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->op, MAPI_SMPB_SAVE_CL_CNF);
  auto ReadCall = [&] {
    t_smb_MapiReadClReq r{};
    r.v_ListTypeOnAppi = 0x0200;
    r.v_RecordId = 1;
    r.v_ResearchType = 8;
    const Seen* c = Ask(MAPI_SMPB_READ_CL_REQ, r);
    t_smb_MapiReadClCnf cnf{};
    if (c != nullptr && c->op == MAPI_SMPB_READ_CL_CNF) std::memcpy(&cnf, c->bytes.data(), sizeof cnf);
    return cnf;
  };
  t_smb_MapiReadClCnf c = ReadCall();
  EXPECT_STREQ(c.s_Record.s_PhoneNum.a_PhoneNumber, "0650000007");
  EXPECT_EQ(smbtest::TextOf(c.s_Record.a_Name), u"Sim07");
  // Power off and on: the call is read back from the parameter store.
  handset_->RunFor(5'000'000'000ull);
  ASSERT_TRUE(Boot());
  c = ReadCall();
  EXPECT_STREQ(c.s_Record.s_PhoneNum.a_PhoneNumber, "0650000007");
  EXPECT_EQ(smbtest::TextOf(c.s_Record.a_Name), u"Sim07");
}

TEST_F(PhonebookHandset, SimPhonebookCopiedToThePhoneAndBackGivesTheSameEntries) {
  profile_ = FortyEntriesWithRoom();
  card_ = std::make_unique<hostsim::SimCard>(profile_);
  // Every APDU into a capture file, as the runner's --sim-pcap writes it.
  char path[] = "/tmp/smpb-apdus-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  hostsim::ApduPcap pcap;
  std::string error;
  ASSERT_TRUE(pcap.Open(path, error)) << error;
  pcap.Attach(*card_, nullptr);
  ASSERT_TRUE(Boot());
  const Seen* a = nullptr;
  for (int i = 0; i < 20; ++i) {
    a = Ask(MAPI_SMPB_COMPLETE_COPY_REQ, t_upv_AppiMsgHeader{}, PROCESS_MMI);
    ASSERT_NE(a, nullptr);
    if (a->op != MAPI_SMPB_COMPLETE_COPY_ERR || a->bytes[13] != 'S') break;
    handset_->RunFor(2'000'000'000ull);
  }
  // Forty cards; the entry in no known alphabet ends the copy with cause 1
  // and gives no card, the cards made are kept.
  ASSERT_EQ(a->op, MAPI_SMPB_COMPLETE_COPY_ERR);
  EXPECT_EQ(a->bytes[13], SMPB_CAUSE_EMPTY);
  t_smb_MapiCopyToPhoneReq one{};
  one.v_SIMListType = 1;
  one.v_SIMIndex = 41;
  a = Ask(MAPI_SMPB_COPY_TO_PHONE_REQ, one, PROCESS_MMI);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->op, MAPI_SMPB_COPY_TO_PHONE_ERR);
  t_smb_MapiCopyToPhoneErr oe;
  std::memcpy(&oe, a->bytes.data(), sizeof oe);
  EXPECT_EQ(oe.v_Cause, SMPB_CAUSE_EMPTY);
  t_smb_MapiListStatusReq ls{};
  ls.v_ListType = SMPB_LT_PHONEBOOK;
  a = Ask(MAPI_SMPB_LIST_STATUS_REQ, ls);
  ASSERT_NE(a, nullptr);
  t_smb_MapiListStatusCnf lc;
  std::memcpy(&lc, a->bytes.data(), sizeof lc);
  EXPECT_EQ(lc.v_NbRecord, 40);
  const std::vector<std::u16string> names = ReadAll(40);
  ASSERT_EQ(names.size(), 40u);
  EXPECT_NE(std::find(names.begin(), names.end(), u"\u0421\u0438\u043C03"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), u"\u03A9im04"), names.end());

  for (u16 pos = 1; pos <= 40; ++pos) {
    t_smb_MapiCopyToSimReq q{};
    q.v_RecordId = pos;
    q.v_SmartListType = SMPB_LT_PHONEBOOK;
    q.v_PhoneNumberId = 1;
    a = Ask(MAPI_SMPB_COPY_TO_SIM_REQ, q, PROCESS_MMI);
    ASSERT_NE(a, nullptr) << pos;
    ASSERT_EQ(a->op, MAPI_SMPB_COPY_TO_SIM_CNF) << pos;
  }
  // The UPDATE RECORD commands of the ADN file in the capture: Ethernet,
  // IPv4, UDP and GSMTAP headers (58 bytes), then header, data, SW.
  pcap.Close();
  std::FILE* in = std::fopen(path, "rb");
  ASSERT_NE(in, nullptr);
  std::vector<u8> file;
  for (int c; (c = std::fgetc(in)) != EOF;) file.push_back(static_cast<u8>(c));
  std::fclose(in);
  unlink(path);
  struct Update {
    u8 record;
    std::vector<u8> data;
  };
  std::vector<Update> updates;
  u16 selected = 0;
  for (size_t at = 24; at + 16 <= file.size();) {
    const u32 n = file[at + 8] | file[at + 9] << 8 | file[at + 10] << 16 | static_cast<u32>(file[at + 11]) << 24;
    ASSERT_LE(at + 16 + n, file.size());
    ASSERT_GE(n, 58u + 7u);
    const u8* x = file.data() + at + 16 + 58;
    const size_t len = n - 58;
    at += 16 + n;
    if (x[1] == 0xA4 && len >= 7 + 2) selected = static_cast<u16>(x[5] << 8 | x[6]);
    if (x[1] == 0xDC && selected == 0x6F3A && len == 5u + x[4] + 2 && x[len - 2] == 0x90)
      updates.push_back({x[2], std::vector<u8>(x + 5, x + 5 + x[4])});
  }
  ASSERT_EQ(updates.size(), 40u);
  const hostsim::SimProfile original = FortyEntriesWithRoom();
  std::vector<std::vector<u8>> records;
  for (const hostsim::SimFile& f : original.files)
    if (f.id == 0x6F3A)
      for (size_t at = 0; at + 30 <= f.data.size(); at += 30)
        records.emplace_back(f.data.begin() + at, f.data.begin() + at + 30);
  ASSERT_EQ(records.size(), 90u);
  const std::vector<std::vector<u8>>* before = &records;
  std::vector<bool> matched(40, false);
  for (const Update& u : updates) {
    ASSERT_EQ(u.data.size(), 30u);
    EXPECT_GT(u.record, 41) << "a free record";
    // The entry with the same number field.
    int k = -1;
    for (int i = 0; i < 40; ++i)
      if (std::equal(u.data.begin() + 16, u.data.end(), (*before)[i].begin() + 16)) k = i;
    ASSERT_GE(k, 0) << int(u.record);
    EXPECT_FALSE(matched[k]) << k;
    matched[k] = true;
    EXPECT_EQ(AlphaText(u.data.data(), 16), AlphaText((*before)[k].data(), 16)) << k;
    // Names go back in the 0x80 form: the entry stored in it comes back whole.
    EXPECT_EQ(u.data[0], 0x80) << k;
    if (k == 1) {
      EXPECT_EQ(u.data, (*before)[k]);
    }
  }
}

}  // namespace
