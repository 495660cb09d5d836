// The phonebook in the booted handset: the real supervisor over a card of
// 250 ADN records (200 used, names in the GSM, 0x80 and 0x81 forms) and the
// real phone store holding 300 cards. The merged list is scrolled end to
// end both ways by keys and compared with dir_merge_ref.py, which merges
// the same names by the byte-key rule; names saved to the SIM through the
// module are read back, and their UPDATE RECORD commands decode in tshark.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dir9flow.h"
#include "lkflow.h"
#include "dirint.h"
#include "dscr.h"
#include "handsetboot.h"
#include "harness.h"
#include "hfda.h"
#include "hostlcd.h"
#include "hostsim.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "settings.h"
#include "ht9int.h"
#include "shell.h"
#include "smbtest.h"
#include "smpb.h"
#include "spc.h"


extern const t_mcc mcc_mms_menu_write[];

namespace {

using handsetboot::kSecond;
using harness::Key;
using namespace dirflow;

// ---------------------------------------------------------------- names

std::string Utf8(const std::u16string& s) {
  std::string o;
  for (char16_t c : s) {
    if (c < 0x80) {
      o += static_cast<char>(c);
    } else if (c < 0x800) {
      o += static_cast<char>(0xC0 | c >> 6);
      o += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      o += static_cast<char>(0xE0 | c >> 12);
      o += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      o += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return o;
}

// Capitalised Latin names with a digit now and then, and ideographs: the
// scripts whose order the supervisor and the name key agree on.
std::u16string LatinName(std::mt19937& rng, size_t vp_Max) {
  std::u16string n(1, static_cast<char16_t>('A' + rng() % 26));
  const size_t len = 2 + rng() % (vp_Max - 2);
  while (n.size() < len) n += static_cast<char16_t>(rng() % 8 == 0 ? '0' + rng() % 10 : 'a' + rng() % 26);
  return n;
}
// Ideographs without a pinyin spelling in the text-entry kit: the
// supervisor sorts the others by their spelling among the Latin names,
// which the list's name key does not do.
std::u16string CjkName(std::mt19937& rng) {
  std::u16string n;
  while (n.size() < 2 + rng() % 3) {
    const u16 c = static_cast<u16>(0x4E00 + rng() % 0x200);
    u8 spelling[16];
    if (hostt9::ChineseSpelling(c, false, 1, spelling, sizeof spelling) == 0 &&
        hostt9::ChineseSpelling(c, false, 2, spelling, sizeof spelling) == 0)
      n += static_cast<char16_t>(c);
  }
  return n;
}

enum Form { GSM, UCS2_80, UCS2_81 };
struct SimName {
  std::u16string name;
  Form form;
  int record;
};

std::string Hex(const std::vector<u8>& b) {
  std::string s;
  char h[3];
  for (u8 x : b) {
    std::snprintf(h, sizeof h, "%02X", x);
    s += h;
  }
  return s;
}

// The 16-byte alpha field of an ADN record in its form.
std::vector<u8> Alpha(const SimName& e) {
  std::vector<u8> a;
  switch (e.form) {
    case GSM:
      for (char16_t c : e.name) a.push_back(static_cast<u8>(c));
      break;
    case UCS2_80:
      a.push_back(0x80);
      for (char16_t c : e.name) {
        a.push_back(static_cast<u8>(c >> 8));
        a.push_back(static_cast<u8>(c));
      }
      break;
    case UCS2_81:
      a = {0x81, static_cast<u8>(e.name.size()), 0x08};
      for (char16_t c : e.name) a.push_back(static_cast<u8>(c));
      break;
  }
  a.resize(16, 0xFF);
  return a;
}

// The default card with a 250-record ADN file holding the entries.
hostsim::SimProfile Profile(const std::vector<SimName>& rp_Sim) {
  std::string text(hostsim::DefaultProfileText());
  const size_t a = text.find("ef 7F10/6F3A");
  const size_t b = text.find("ef 7F10/6F3B");
  std::string adn = "ef 7F10/6F3A linear 250x30 read=CHV1 update=CHV1\n";
  for (const SimName& e : rp_Sim) {
    char digits[16], bcd[16], line[200];
    std::snprintf(digits, sizeof digits, "0650000%03d", e.record);
    for (int i = 0; i < 5; ++i) std::snprintf(bcd + 2 * i, 3, "%c%c", digits[2 * i + 1], digits[2 * i]);
    std::snprintf(line, sizeof line, "record %d %s 06 81 %s FF FF\n", e.record, Hex(Alpha(e)).c_str(), bcd);
    adn += line;
  }
  text.replace(a, b - a, adn);
  hostsim::SimProfile p;
  hostsim::ProfileError err;
  EXPECT_TRUE(hostsim::ParseProfile(text, p, err)) << err.line << ": " << err.text;
  return p;
}

// ---------------------------------------------------------------- the handset

// The store's answer to a request sent from the synchronisation process's
// place (whose own answers nobody reads).
std::vector<t_OperationType> g_SmpbAnswers;
void Watch(t_MsgHeader* m) {
  if (rtk_IdentityProcess(m->s_Transmitter) == PROCESS_SMPB) g_SmpbAnswers.push_back(m->v_OperationType);
}

// A save to the SIM through the module, then a read of its record.
DIR_SCRIPT(dirtest_save_done) = {Report(TX_NO_ENTRY, REPORT_INFO), Transf(mcc_dir_exit)};
DIR_SCRIPT(dirtest_save_failed) = {Report(TX_NO_ENTRY, REPORT_ERROR), Transf(mcc_dir_exit)};
DIR_SCRIPT(dirtest_save_and_read) = {
    Bsrp(RQ_SIM_SAVE, 0, dirtest_save_failed),
    Bsrp(RQ_SIM_READ, 4, dirtest_save_failed),
    Transf(dirtest_save_done),
};

class DirHandset : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 rng(11);
    std::vector<std::u16string> seen;
    auto Fresh = [&](std::u16string n) {
      for (const auto& s : seen)
        if (s == n) return false;
      seen.push_back(n);
      return true;
    };
    // 200 of the 250 records, every fifth left empty.
    for (int r = 1; sim.size() < 200; ++r) {
      if (r % 5 == 0) continue;
      const Form f = static_cast<Form>(sim.size() % 3);
      std::u16string n = f == UCS2_80 && rng() % 2 == 0 ? CjkName(rng) : LatinName(rng, f == UCS2_80 ? 7 : 12);
      if (!Fresh(n)) continue;
      sim.push_back({n, f, r});
    }
    // 300 cards; ten share a SIM entry's name.
    for (size_t i = 0; cards.size() < 300; ++i) {
      std::u16string n = i < 10 ? sim[i * 17].name : rng() % 4 == 0 ? CjkName(rng) : LatinName(rng, 16);
      if (i >= 10 && !Fresh(n)) continue;
      cards.push_back(n);
    }
    card = std::make_unique<hostsim::SimCard>(Profile(sim));
    char name[] = "/tmp/dir-apdus-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    apdus = name;
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
    handset->Inject([] {
      p_RtkProcessTracePoint2 = Watch;
    });
    ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Status == SEC_DISABLED; }, 60 * kSecond));
    handset->Inject([] {
      GreetingStartId = 1;
      lk2_12start_menu_edit_fsm(mcc_acc_pin_status_check, nullptr);
    });
    ASSERT_TRUE(handset->RunUntil([] { return gs_look.v_State == MMI_STATE_OPERATIONAL; }, 60 * kSecond));
    handset->RunFor(3 * kSecond);
    for (const std::u16string& n : cards) SaveCard(n);
  }
  void TearDown() override {
    handset.reset();  // the firmware stopped: the hook is cleared here
    p_RtkProcessTracePoint2 = nullptr;
    hostsim_InsertCard(nullptr);
    std::remove(apdus.c_str());
    if (std::getenv("DIR_KEEP_WALKS") == nullptr) std::remove(walks.c_str());
  }
  void SaveCard(const std::u16string& n) {
    static t_smb_MapiSaveReq s_Req;
    s_Req = t_smb_MapiSaveReq{};
    s_Req.v_ListType = SMPB_LT_PHONEBOOK;
    s_Req.v_ResearchType = 2;
    s_Req.s_Record = smbtest::Card(n, "0612345678");
    g_SmpbAnswers.clear();
    handset->Inject([] {
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_SMPB), MAPI_SMPB_SAVE_REQ, s_Req);
    });
    auto Answer = [] {
      for (t_OperationType op : g_SmpbAnswers)
        if (op == MAPI_SMPB_SAVE_CNF || op == MAPI_SMPB_SAVE_ERR) return op;
      return t_OperationType{0};
    };
    ASSERT_TRUE(handset->RunUntil([&] { return Answer() != 0; }, 60 * kSecond)) << Utf8(n);
    ASSERT_EQ(Answer(), MAPI_SMPB_SAVE_CNF) << Utf8(n);
  }
  void Start(const t_mcc* pp_Script) {
    static const t_mcc* s_Script;
    s_Script = pp_Script;
    handset->Inject([] { lk2_12start_menu_edit_fsm(s_Script, nullptr); });
  }
  bool AwaitWait(u16 vp_State, u64 vp_Max = 30 * kSecond) {
    return handset->RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, vp_Max);
  }
  // The current row of the list: its store and its name.
  static std::string Shown() {
    const u8 L = gv_NbTotalDspIndex < 4 ? gv_NbTotalDspIndex : 0;
    const bool s = (ga_SimPhoneId[L] & 0x0F) == 0;
    return (s ? "S:" : "P:") + std::string(s ? ga_DirSIMName[L] : ga_DirFLASHName[L]);
  }
  // Opens the list from the phonebook's menu (the supervisor may still be
  // reading the card: "Phonebook initializing" is tried again).
  void OpenList() {

    for (int i = 0; i < 30; ++i) {
      ASSERT_TRUE(handset->PressAsPerson(Key::kLsk));
      ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "the main grid";
      ASSERT_TRUE(handset->PressKey(Key::kUp));  // from the middle to the phonebook
      ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
      ASSERT_TRUE(handset->PressKey(Key::kLsk));
      ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "the phonebook's menu";
      ASSERT_TRUE(handset->PressKey(Key::kLsk));
      ASSERT_TRUE(handset->RunUntil(
          [] { return gs_look.s_me.v_State == MCC_EDIT_S || gs_look.s_me.v_State == MCC_REPORT_S; },
          60 * kSecond));
      if (gs_look.s_me.v_State == MCC_EDIT_S) return;
      handset->RunFor(5 * kSecond);
      ASSERT_TRUE(handset->PressKey(Key::kEnd));
      handset->RunFor(2 * kSecond);
    }
    FAIL() << "the list never opened";
  }
  std::vector<std::string> Walk(Key k, size_t n) {
    std::vector<std::string> v;
    for (size_t i = 0; i < n; ++i) {
      EXPECT_TRUE(handset->PressAsPerson(k));
      if (!AwaitWait(MCC_EDIT_S)) {
        ADD_FAILURE() << "step " << i << " state " << gs_look.s_me.v_State;
        break;
      }
      v.push_back(Shown());
    }
    return v;
  }
  // The reference's verdict on the walks (empty when they agree).
  std::string Reference(const std::vector<std::string>& down, const std::vector<std::string>& up,
                        const std::vector<std::u16string>& extra_sim) {
    char name[] = "/tmp/dir-walks-XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    walks = name;
    std::ofstream f(walks);
    auto List = [&f](const char* key, const std::vector<std::string>& v) {
      f << "\"" << key << "\": [";
      for (size_t i = 0; i < v.size(); ++i) f << (i ? ", " : "") << "\"" << v[i] << "\"";
      f << "]";
    };
    std::vector<std::string> s, c;
    for (const SimName& e : sim) s.push_back(Utf8(e.name));
    for (const auto& n : extra_sim) s.push_back(Utf8(n));
    for (const auto& n : cards) c.push_back(Utf8(n));
    f << "{";
    List("sim", s);
    f << ", ";
    List("cards", c);
    f << ", ";
    List("down", down);
    f << ", ";
    List("up", up);
    f << "}\n";
    f.close();
    int status = -1;
    const std::string out = fixture::Shell("python3 " DIR_MERGE_REF " " + walks + " 2>&1", &status);
    return status == 0 ? "" : out;
  }

  std::vector<SimName> sim;
  std::vector<std::u16string> cards;
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
  hostsim::ApduPcap capture;
  std::string apdus, walks;
};

TEST_F(DirHandset, MergedListScrollsEndToEndAndSavedNamesComeBack) {
  ASSERT_NO_FATAL_FAILURE(OpenList());
  const size_t T = sim.size() + cards.size();
  EXPECT_EQ(gv_NbFullRecords, 200);
  EXPECT_EQ(SMPBTotalRecord, 300);
  // Down from the first entry through every entry back to it, then up
  // from it through every entry in reverse.
  std::vector<std::string> down{Shown()};
  for (const std::string& s : Walk(Key::kDown, T)) down.push_back(s);
  const std::vector<std::string> up = Walk(Key::kUp, T);
  EXPECT_EQ(Reference(down, up, {}), "");
  ASSERT_TRUE(handset->PressKey(Key::kEnd));
  handset->RunFor(2 * kSecond);

  // Saved through the module in each form the module writes, read back.
  std::string err;
  ASSERT_TRUE(capture.Open(apdus, err)) << err;
  card->OnApdu([this](const hostsim::SimCard::Apdu& a) { capture.Write(a, handset->Now()); });
  struct Save {
    std::u16string name;
    const char* number;
    std::vector<u8> alpha;  // as the record holds it
  };
  const std::vector<Save> saves = {
      {u"Bob", "1002", {'B', 'o', 'b'}},
      {u"\u4E30\u4E32", "+861085551234", {0x80, 0x4E, 0x30, 0x4E, 0x32}},
      {u"Zed@home", "0301", {'Z', 'e', 'd', 0x00, 'h', 'o', 'm', 'e'}},
  };
  for (const Save& s : saves) {
    static std::string s_Name, s_Number;
    s_Name = Utf8(s.name);
    s_Number = s.number;
    handset->Inject([] {
      gv_ListType = DIR_LIST_ADN;
      gv_AddNew = 1;
      gv_SimFirstNew = 0;
      dir_Copy(ga_DirName, sizeof ga_DirName, s_Name.c_str());
      dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, s_Number.c_str());
      ga_MsgDirName[0] = 0;
      lk2_12start_menu_edit_fsm(dirtest_save_and_read, nullptr);
    });
    ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << s_Name;
    EXPECT_EQ(std::string(ga_MsgDirName), s_Name);
    EXPECT_EQ(std::string(ga_MsgDirPhoneNb), s_Number);
    handset->RunFor(5 * kSecond);
  }
  capture.Close();
  // tshark: every APDU decodes, one UPDATE RECORD of ADN per save, each
  // with the alpha identifier the record should hold.
  if (fixture::Have("tshark")) {
    int status = -1;
    const std::string bad = fixture::Shell("tshark -r " + apdus + " -Y _ws.malformed -T fields -e frame.number", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bad, "") << "malformed frames";
    const std::string upd = fixture::Shell(
        "tshark -r " + apdus + " -Y 'gsm_sim.apdu.ins == 0xdc' -T fields -e gsm_sim.apdu.data",
        &status);
    std::vector<std::string> rows;
    for (size_t p = 0, q; p < upd.size(); p = q + 1) {
      q = upd.find('\n', p);
      if (q == std::string::npos) q = upd.size();
      if (q > p) rows.push_back(upd.substr(p, q - p));
    }
    ASSERT_EQ(rows.size(), saves.size()) << upd;
    for (size_t i = 0; i < saves.size(); ++i) {
      std::string want = Hex(saves[i].alpha);
      for (char& ch : want) ch = static_cast<char>(std::tolower(ch));
      std::string row = rows[i];
      row.erase(std::remove(row.begin(), row.end(), ':'), row.end());
      EXPECT_EQ(row.rfind(want, 0), 0u) << row << " / " << want;
    }
  } else {
    std::printf("tshark not installed: the capture is not decoded\n");
  }
  // The saved names in the list: the reference merges them in.
  ASSERT_NO_FATAL_FAILURE(OpenList());
  std::vector<std::string> down2{Shown()};
  for (const std::string& s : Walk(Key::kDown, T + saves.size())) down2.push_back(s);
  EXPECT_EQ(Reference(down2, {}, {saves[0].name, saves[1].name, saves[2].name}), "");
}

// ---------------------------------------------------------------- by keys

// The editor process's starts and ends as the MMI sends and gets them.
std::vector<std::string> g_Editors;
// The numbers of the MMI's call set-up requests.
std::vector<std::string> g_Dialled;
void WatchEditors(t_MsgHeader* m) {
  if (m->v_OperationType == APPI_CALL_MO_SETUP_REQ && rtk_IdentityProcess(m->s_Receiver) == PROCESS_SPC) {
    t_spc_AppiMoSetupReq r{};
    std::memcpy(static_cast<void*>(&r), m, std::min<size_t>(m->v_Length, sizeof r));
    g_Dialled.emplace_back(r.s_CalledNumber.a_PhoneNumber,
                           strnlen(r.s_CalledNumber.a_PhoneNumber, sizeof r.s_CalledNumber.a_PhoneNumber));
  }
  enum : t_OperationType { END_REQ = 0x3710, INIT_REQ = 0x3718, INIT_CNF = 0x3719, INIT_ERR = 0x371A };
  const t_OperationType op = m->v_OperationType;
  if (op != INIT_REQ && op != INIT_CNF && op != INIT_ERR && op != END_REQ) return;
  char line[64];
  const u8* b = reinterpret_cast<const u8*>(m);
  std::snprintf(line, sizeof line, "%04X id %u", static_cast<unsigned>(op),
                op == END_REQ ? b[12] : op == INIT_CNF ? b[19] : 0u);
  g_Editors.push_back(line);
}

// The booted handset on the default card, the phonebook used by keys
// alone (English multi-tap).
class DirHandsetKeys : public ::testing::Test {
 protected:
  virtual std::string ProfileText() { return std::string(hostsim::DefaultProfileText()); }
  void SetUp() override {
    hostsim::SimProfile p;
    hostsim::ProfileError err;
    ASSERT_TRUE(hostsim::ParseProfile(ProfileText(), p, err)) << err.line << ": " << err.text;
    card = std::make_unique<hostsim::SimCard>(p);
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
    g_Editors.clear();
    g_Dialled.clear();
    handset->Inject([] {
      p_RtkProcessTracePoint2 = WatchEditors;
    });
    ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Status == SEC_DISABLED; }, 60 * kSecond));
    handset->Inject([] {
      GreetingStartId = 1;
      lk2_12start_menu_edit_fsm(mcc_acc_pin_status_check, nullptr);
    });
    ASSERT_TRUE(handset->RunUntil([] { return gs_look.v_State == MMI_STATE_OPERATIONAL; }, 60 * kSecond));
    ASSERT_TRUE(AtIdle());
    handset->Inject([] {
      const u8 multitap = 3;
      set1_1write_eeprom(18, &multitap);
    });
  }
  void TearDown() override {
    handset.reset();  // the firmware stopped: the hook is cleared here
    p_RtkProcessTracePoint2 = nullptr;
    hostsim_InsertCard(nullptr);
  }
  // Keys by name; "-" waits 2 s (the multi-tap letter is taken).
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      if (std::string(k) == "-") {
        handset->RunFor(2 * kSecond);
        continue;
      }
      Key key;
      ASSERT_TRUE(harness::KeyByName(k, &key)) << k;
      ASSERT_TRUE(handset->PressAsPerson(key));
    }
  }
  bool AwaitWait(u16 vp_State, u64 vp_Max = 30 * kSecond) {
    return handset->RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, vp_Max);
  }
  bool AtIdle(u64 vp_Max = 30 * kSecond) {
    return handset->RunUntil(
        [] {
          return AnimationTimerId == IDLE_ANIMATION && (gs_look.s_me.p_mcc == nullptr || gs_look.s_me.v_State == 0);
        },
        vp_Max);
  }
  static std::string Trail() {
    std::string s;
    for (const std::string& e : g_Editors) s += e + "; ";
    return "editors: " + s;
  }
  // A main grid item from the idle screen by its digit: the item's menu
  // open on level 1 (a digit taken by an editor left open keeps the grid).
  void GridItem(const char* vp_Digit) {
    Keys({"LSK"});
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "the main grid";
    ASSERT_EQ(CurrentMenu, 0);
    Keys({vp_Digit});
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    ASSERT_EQ(CurrentMenu, 1) << "item " << vp_Digit << " not opened " << Trail();
    ASSERT_EQ(MenuId[0][0] + 1, vp_Digit[0] - '0');
  }
  // The phonebook's menu: the grid's item 2.
  void PhonebookMenu() { GridItem("2"); }
  // "Add entry", "Save to" SIM or Phone (a card of type Mobile), the
  // number and the name typed, the location the one proposed.
  void AddByKeys(bool vp_Sim, const char* vp_Number, std::initializer_list<const char*> vp_Name) {
    ASSERT_NO_FATAL_FAILURE(PhonebookMenu());
    Keys({"DOWN", "DOWN", "LSK"});
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "Save to";
    if (vp_Sim) Keys({"DOWN"});
    Keys({"LSK"});
    if (!vp_Sim) {
      ASSERT_TRUE(AwaitWait(MCC_GETKEY_S)) << "the number's type";
      Keys({"LSK"});
    }
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the number " << Trail();
    for (const char* d = vp_Number; *d != 0; ++d) {
      const char k[2] = {*d, 0};
      Keys({k});
    }
    Keys({"LSK"});
    handset->RunFor(kSecond);
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the name " << Trail();
    Keys(vp_Name);
    handset->RunFor(2 * kSecond);
    Keys({"LSK"});
    if (vp_Sim) {
      handset->RunFor(kSecond);
      ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the location " << Trail();
      Keys({"LSK"});
    }
    ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << "Saved " << Trail();
    ASSERT_TRUE(AwaitWait(MCC_GETKEY_S)) << "the new entry's view " << Trail();
    Keys({"END"});
    ASSERT_TRUE(AtIdle()) << Trail();
  }

  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

// A SIM entry then a phone card added by keys: both saved (the SIM road's
// three editors leave no editor taken for the card's two).
TEST_F(DirHandsetKeys, SimEntryThenPhoneCardAddedByKeysAreBothSaved) {
  // ADN records holding "Bob" with 1002 (length 3, type 0x81, BCD).
  auto BobOn1002 = [this] {
    int n = 0;
    for (const hostsim::SimFile& f : card->Profile().files) {
      if (f.id != 0x6F3A || f.recordLength < 18) continue;
      for (size_t at = 0; at + f.recordLength <= f.data.size(); at += f.recordLength) {
        const u8* r = f.data.data() + at;
        const size_t alpha = f.recordLength - 14u;
        const u8 want[] = {0x03, 0x81, 0x01, 0x20};
        if (std::memcmp(r, "Bob", 3) == 0 && (alpha == 3 || r[3] == 0xFF) &&
            std::memcmp(r + alpha, want, sizeof want) == 0)
          ++n;
      }
    }
    return n;
  };
  ASSERT_EQ(BobOn1002(), 0);
  const u16 cards_before = SMPBTotalRecord;
  ASSERT_NO_FATAL_FAILURE(AddByKeys(true, "1002", {"2", "2", "-", "6", "6", "6", "-", "2", "2"}));
  EXPECT_STREQ(ga_MsgDirName, "Bob");
  EXPECT_EQ(BobOn1002(), 1);
  ASSERT_NO_FATAL_FAILURE(AddByKeys(false, "1003", {"2", "2", "2", "-", "2", "-", "7", "7", "7", "-", "5", "5", "5"}));
  EXPECT_EQ(SMPBTotalRecord, cards_before + 1);
  EXPECT_EQ(BobOn1002(), 1);
  // The editors the adds' keys left open take no later key: the grid's
  // digits open their items, the idle screen's digits start the dial.
  ASSERT_NO_FATAL_FAILURE(GridItem("5"));
  EXPECT_EQ(MaxItemMenu, 9) << "Messages";
  for (int i = 0; i < 4 && !AtIdle(2 * kSecond); ++i) Keys({"END"});
  ASSERT_TRUE(AtIdle());
  Keys({"1", "0", "0", "2"});
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_EDIT_S);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "1002");
}

// A card added by keys, then from its view "Send message", "Multimedia
// messages": the MMS editor opens with the card's number as its recipient.
TEST_F(DirHandsetKeys, SendMessageMmsFromACardOpensTheMmsEditorWithItsNumber) {
  ASSERT_NO_FATAL_FAILURE(PhonebookMenu());
  Keys({"DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "Save to";
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S)) << "the number's type";
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the number " << Trail();
  Keys({"1", "0", "0", "3", "LSK"});
  handset->RunFor(kSecond);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the name " << Trail();
  Keys({"2", "2", "-", "6", "6", "6", "-", "2", "2"});
  handset->RunFor(2 * kSecond);
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << "Saved " << Trail();
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S)) << "the new card's view " << Trail();
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "the card's options";
  Keys({"DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "Send message";
  EXPECT_EQ(MaxItemMenu, 2);
  Keys({"DOWN", "LSK"});
  handset->RunFor(3 * kSecond);
  hostlcd_WritePng((std::string(DIR_HANDSET_OUT) + "/dir-card-mms.png").c_str());
  lk3_1SetEditBufferPosition(1);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "1003") << "the number handed over";
  EXPECT_TRUE(lkflow::WaitsIn(mcc_mms_menu_write)) << "the MMS editor " << int(gs_look.s_me.v_State);
}

// Letters typed by multi-tap into the name list's search field move the
// list to the first name from them, a letter still being tapped included
// ("B" is 2 pressed twice), all in the one editor the list opened.
TEST_F(DirHandsetKeys, TypedLettersMoveTheNameList) {
  auto Row = [] { return std::string(ga_DirSIMName[gv_NbTotalDspIndex < 4 ? gv_NbTotalDspIndex : 0]); };
  auto Starts = [] { return std::count(g_Editors.begin(), g_Editors.end(), "3718 id 0"); };
  ASSERT_NO_FATAL_FAILURE(PhonebookMenu());
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the name list";
  ASSERT_EQ(Row(), "Alice");
  const auto vl_Starts = Starts();
  struct Step {
    std::initializer_list<const char*> keys;
    const char* typed;
    const char* row;
  };
  // An emptied field leaves the list where it is.
  for (const Step& s : {Step{{"8", "8", "8"}, "v", "Voicemail"}, Step{{"-", "CLEAR"}, "", "Voicemail"},
                        Step{{"2"}, "a", "Alice"}, Step{{"2"}, "b", "Bob"}, Step{{"2"}, "c", "Voicemail"},
                        Step{{"-", "CLEAR", "2", "2"}, "b", "Bob"}, Step{{"-", "6", "6", "6"}, "bo", "Bob"}}) {
    Keys(s.keys);
    handset->RunFor(kSecond / 2);
    EXPECT_EQ(gs_look.s_me.v_State, MCC_EDIT_S) << s.typed << " " << Trail();
    EXPECT_STREQ(lk3_3ReadEditBuffer(), s.typed);
    EXPECT_EQ(Row(), s.row) << s.typed;
  }
  EXPECT_EQ(Starts(), vl_Starts) << "a new editor for a typed letter: " << Trail();
  // The list's keys still work: down to the next name, select views it.
  Keys({"DOWN"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  EXPECT_EQ(Row(), "Voicemail");
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S)) << Trail();
  EXPECT_STREQ(ga_DirName, "Voicemail") << gv_DirScreenText;
}

// A DOWN or UP key in the name list sends the panel once: the list's draw
// sends it whole and the search field under it its own rows (it sent the
// whole panel again), and so does the field's blinking cursor. The panel
// then shows every pixel drawn, after a typed letter too.
TEST_F(DirHandsetKeys, AListStepSendsThePanelOnceAndShowsAllDrawn) {
  auto Row = [] { return std::string(ga_DirSIMName[gv_NbTotalDspIndex < 4 ? gv_NbTotalDspIndex : 0]); };
  auto Sent = [](u32 vp_From) { return hostlcd_GetState().v_PixelWrites - vp_From; };
  auto Drawn = [] {
    const u16* f = dsc0_ScreenBuffer(CurWorkingScreen);
    return f != nullptr ? std::vector<u16>(f, f + DSC0_SCREEN_PIXELS) : std::vector<u16>{};
  };
  constexpr u32 kPanel = DSC0_SCREEN_PIXELS;
  ASSERT_NO_FATAL_FAILURE(PhonebookMenu());
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the name list";
  handset->RunFor(kSecond);
  const u32 vl_Idle = hostlcd_GetState().v_PixelWrites;
  handset->RunFor(2 * kSecond);
  EXPECT_LT(Sent(vl_Idle), kPanel / 2) << "the cursor's blinks";
  struct Step {
    const char* key;
    const char* row;
    bool once;  // a typed letter also redraws the field resumed after it
  };
  for (const Step& s : {Step{"DOWN", "Bob", true}, Step{"DOWN", "Voicemail", true}, Step{"UP", "Bob", true},
                        Step{"8", "Voicemail", false}}) {
    const u32 w0 = hostlcd_GetState().v_PixelWrites;
    Keys({s.key});
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << s.key;
    EXPECT_EQ(Row(), s.row);
    EXPECT_GE(Sent(w0), kPanel) << s.key << " " << s.row;
    if (s.once) {
      EXPECT_LT(Sent(w0), kPanel + kPanel / 4) << s.key << " " << s.row;
    }
    EXPECT_EQ(handset->Screen(), Drawn()) << s.key << " " << s.row;
  }
}

// Speed dial 2 assigned from Bob's entry (key 2 empty: "Save?"), then
// dialled from the idle screen by "2" and SEND, and by 2 held (the dial
// editor's quick dial).
TEST_F(DirHandsetKeys, SpeedDialTwoIsAssignedFromAnEntryAndDialled) {
  ASSERT_NO_FATAL_FAILURE(PhonebookMenu());
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the name list";
  Keys({"2", "2", "-", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S)) << "Bob's view " << Trail();
  ASSERT_STREQ(ga_DirName, "Bob");
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "the options";
  Keys({"DOWN", "DOWN", "DOWN", "LSK"});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "the keys";
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S)) << "Save?";
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << "Saved";
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "the keys again";
  const auto* sd = reinterpret_cast<const char*>(hfd2_30ReadBlockNameInRamImage(0x0904));
  ASSERT_NE(sd, nullptr);
  EXPECT_STREQ(sd, "Bob");
  EXPECT_STREQ(sd + 51, "+447900112233");
  for (int i = 0; i < 4 && !AtIdle(2 * kSecond); ++i) Keys({"END"});
  ASSERT_TRUE(AtIdle());

  // Key 3 has no entry: "Empty", nothing dialled.
  struct Dial {
    const char* how;
    Key key;
    u64 hold;
    bool send;
    std::vector<std::string> dialled;
  };
  const std::vector<std::string> bob{"+447900112233"};
  for (const Dial& d : {Dial{"2 and SEND", Key::k2, harness::kKeyPressNs, true, bob},
                        Dial{"2 held", Key::k2, harness::kKeyLongNs, false, bob},
                        Dial{"3 held", Key::k3, harness::kKeyLongNs, false, {}}}) {
    g_Dialled.clear();
    ASSERT_TRUE(handset->PressAsPerson(d.key, d.hold));
    if (d.send) Keys({"SEND"});
    if (d.dialled.empty())
      EXPECT_TRUE(AwaitWait(MCC_REPORT_S, 5 * kSecond)) << d.how;
    else
      EXPECT_TRUE(handset->RunUntil([] { return !g_Dialled.empty(); }, 5 * kSecond)) << d.how;
    EXPECT_EQ(g_Dialled, d.dialled) << d.how;
    for (int i = 0; i < 4 && !AtIdle(5 * kSecond); ++i) Keys({"END"});
    ASSERT_TRUE(AtIdle()) << d.how;
  }
}

// Dan 1002 on the SIM and the card Carl with the same number: a call from
// Dan's row is logged as Dan (the call module searched again, cards first,
// while the opener's flags were cleared after the call's origin).
TEST_F(DirHandsetKeys, ACallFromAnEntryIsLoggedWithItsNameBesideACardOfTheSameNumber) {
  ASSERT_NO_FATAL_FAILURE(AddByKeys(true, "1002", {"3", "-", "2", "-", "6", "6"}));
  ASSERT_NO_FATAL_FAILURE(AddByKeys(false, "1002", {"2", "2", "2", "-", "2", "-", "7", "7", "7", "-", "5", "5", "5"}));
  ASSERT_NO_FATAL_FAILURE(PhonebookMenu());
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the name list";
  Keys({"3", "-", "SEND"});
  ASSERT_TRUE(handset->RunUntil([] { return !g_Dialled.empty() && dir7_CountTyped(DIR_CL_DIALLED) == 1; },
                                10 * kSecond));
  EXPECT_EQ(g_Dialled, std::vector<std::string>{"1002"});
  const auto* name = reinterpret_cast<const char*>(hfd2_30ReadBlockNameInRamImage(dir7_NameBlock(DIR_CL_DIALLED, 0)));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "Dan");
  for (int i = 0; i < 4 && !AtIdle(5 * kSecond); ++i) Keys({"END"});
  ASSERT_TRUE(AtIdle());
  // The next call, dialled on the idle screen, is named again.
  Keys({"1", "0", "0", "2", "SEND"});
  ASSERT_TRUE(handset->RunUntil([] { return dir7_CountTyped(DIR_CL_DIALLED) == 2; }, 10 * kSecond));
  name = reinterpret_cast<const char*>(hfd2_30ReadBlockNameInRamImage(dir7_NameBlock(DIR_CL_DIALLED, 0)));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "Carl") << "named by the search, cards first";
  for (int i = 0; i < 4 && !AtIdle(5 * kSecond); ++i) Keys({"END"});
}

// Alice's SIM entry holds "P1": only DTMF digits, no number.
class DirHandsetPauseEntry : public DirHandsetKeys {
 protected:
  std::string ProfileText() override {
    std::string text(hostsim::DefaultProfileText());
    const size_t at = text.find("record 1 \"Alice\"");
    text.replace(at, text.find('\n', at) - at, "record 1 \"Alice\" FFFFFFFFFFFFFFFFFFFFFF 02 81 1CFFFFFFFFFFFFFFFFFF FF FF");
    return text;
  }
};

// A call from an entry that the call module refuses before it starts it
// ("Check number") leaves no origin behind: the next call, typed on the
// idle screen, is searched and logged without the entry's name.
TEST_F(DirHandsetPauseEntry, ACallRefusedBeforeItStartsLeavesNoOriginForTheNext) {
  ASSERT_NO_FATAL_FAILURE(PhonebookMenu());
  Keys({"LSK"});
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the name list";
  Keys({"2", "-", "SEND"});
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S, 10 * kSecond)) << "Check number " << Trail();
  EXPECT_TRUE(g_Dialled.empty());
  for (int i = 0; i < 4 && !AtIdle(5 * kSecond); ++i) Keys({"END"});
  ASSERT_TRUE(AtIdle());
  EXPECT_EQ(gv_PBCallSIM, 0) << "the refused call's origin";
  Keys({"1", "0", "0", "2", "SEND"});
  ASSERT_TRUE(handset->RunUntil([] { return dir7_CountTyped(DIR_CL_DIALLED) == 1; }, 10 * kSecond));
  EXPECT_EQ(g_Dialled, std::vector<std::string>{"1002"});
  const auto* name = reinterpret_cast<const char*>(hfd2_30ReadBlockNameInRamImage(dir7_NameBlock(DIR_CL_DIALLED, 0)));
  ASSERT_NE(name, nullptr);
  EXPECT_STRNE(name, "Alice");
  for (int i = 0; i < 4 && !AtIdle(5 * kSecond); ++i) Keys({"END"});
}

}  // namespace
