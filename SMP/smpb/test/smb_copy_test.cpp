// Copies between the SIM phonebook and the phone's cards, with a
// phonebook supervisor stand-in holding the SIM's entries and own numbers.
#include <algorithm>
#include <set>

#include "charset.h"
#include "hostnor.h"
#include "smbint.h"
#include "smbrig.h"
#include "spvdiri.h"

using namespace smbrig;
using smbtest::Card;
using smbtest::Text;
using smbtest::TextOf;

namespace {

std::vector<t_spd_RecordAppi> g_Adn, g_OwnNumbers, g_SimSaved;
std::set<u16> g_Unreadable;
u16 g_AbortAtRead;  // the MMI asks for an abort when this entry is read

// The name is cut to the field and copied without an end mark. strlen stops at the first zero
// byte, so a UCS-2 name holding one cannot be passed in here and has to be copied in afterwards,
// as EveryAlphabetForm does.
t_spd_RecordAppi Entry(const char* number, const char* name, u8 alphabet = UPV_ALPHABET_NONE, u8 bearer = 2) {
  t_spd_RecordAppi r;
  std::memset(&r, 0, sizeof r);
  r.s_PhoneNum.v_TonNpi = UPV_TONNPI_UNKNOWN;
  std::strncpy(r.s_PhoneNum.a_PhoneNumber, number, 41);
  upv3_61SetBearerCapability(bearer, &r.s_Bearer);
  r.v_Alphabet = alphabet;
  std::memcpy(r.a_Name, name, std::min<size_t>(std::strlen(name), sizeof r.a_Name));
  return r;
}

// Plays the phonebook supervisor: it records what it gets and answers list status, read and save
// requests back to their sender, ignoring other messages. List type 4 is the own numbers, any
// other type g_Adn. Saves go to g_SimSaved and do not change what later reads return.
const t_OperationDescriptor* Spd(t_RtkObject* o) {
  meatest::Record(o);
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  const t_ProcessIdentity me = m->s_Receiver, to = m->s_Transmitter;
  if (m->v_OperationType == APPI_DIR_LIST_STATUS_REQ) {
    const auto* q = reinterpret_cast<const t_spd_AppiListStatusReq*>(m);
    t_spd_AppiListStatusCnf c{};
    c.v_ListTypeOnAppi = q->v_ListTypeOnAppi;
    const auto& l = q->v_ListTypeOnAppi == 4 ? g_OwnNumbers : g_Adn;
    c.v_NbFullRecordInList = c.v_NbTotalRecordInListVisible = static_cast<u8>(l.size());
    rtk_SendMsg(me, to, APPI_DIR_LIST_STATUS_CNF, c);
  } else if (m->v_OperationType == APPI_DIR_READ_REQ) {
    const auto* q = reinterpret_cast<const t_spd_AppiReadReq*>(m);
    const auto& l = q->v_ListTypeOnAppi == 4 ? g_OwnNumbers : g_Adn;
    // The abort names the MMI as its sender and goes out before the answer to the read, so the
    // copy gets it while this entry is still outstanding. With g_AbortAtRead at 5, four cards have
    // been made.
    if (q->v_RecordId == g_AbortAtRead)
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), to, MAPI_SMPB_ABORT_COMPLETE_COPY_REQ);
    // The tests for 0 and for ids past the end must come before the access below, where the id
    // minus 1 is the index. An id in g_Unreadable gives the same error, with cause 7.
    if (q->v_RecordId == 0 || q->v_RecordId > l.size() || g_Unreadable.count(q->v_RecordId)) {
      t_spd_AppiReadErr e{};
      e.v_CauseSelect = 0x10;
      e.v_Cause = 7;
      rtk_SendMsg(me, to, APPI_DIR_READ_ERR, e);
    } else {
      t_spd_AppiReadCnf c{};
      c.v_ListTypeOnAppi = q->v_ListTypeOnAppi;
      c.v_RecordId = q->v_RecordId;
      c.s_Record = l[q->v_RecordId - 1];
      rtk_SendMsg(me, to, APPI_DIR_READ_CNF, c);
    }
  } else if (m->v_OperationType == APPI_DIR_SAVE_REQ) {
    g_SimSaved.push_back(reinterpret_cast<const t_spd_AppiSaveReq*>(m)->s_Record);
    rtk_SendMsg(me, to, APPI_DIR_SAVE_CNF, t_spd_AppiSaveCnf{});
  }
  return nullptr;
}

// Runs the store against Spd. The helpers ask the store through its own requests, so they see the
// cards as a client would. A test has to look at the answers and indications of a copy before it
// calls Cards, CardAt or CardWith, whose requests bring new ones.
class Copy : public StoreTest {
 protected:
  // The constructor runs before SetUp, so the supervisor is on the list by then. The globals
  // outlive a test and would otherwise carry its entries into the next.
  Copy() {
    recorded_.push_back(PROCESS_SPD);
    g_Adn.clear();
    g_OwnNumbers.clear();
    g_SimSaved.clear();
    g_Unreadable.clear();
    g_AbortAtRead = 0;
  }
  void HostReal() override {
    StoreTest::HostReal();
    rtktest_HostFunction(PROCESS_SPD, Spd);
  }
  static u16 Cards() {
    t_smb_MapiListStatusReq q{};
    q.v_ListType = SMPB_LT_PHONEBOOK;
    Ask(MAPI_SMPB_LIST_STATUS_REQ, q);
    return Of(MAPI_SMPB_LIST_STATUS_CNF).at(0).As<t_smb_MapiListStatusCnf>().v_NbRecord;
  }
  // The card at a position in name order.
  static t_smb_RecordSmartMapi CardAt(u16 vp_Position) {
    t_smb_MapiReadReq r{};
    r.v_ListType = SMPB_LT_PHONEBOOK;
    r.v_RecordId = vp_Position;
    r.v_ResearchType = 2;
    Ask(MAPI_SMPB_READ_REQ, r);
    t_smb_RecordSmartMapi c{};
    if (Of(MAPI_SMPB_READ_CNF).size() == 1) c = Of(MAPI_SMPB_READ_CNF)[0].As<t_smb_MapiReadCnf>().s_Record;
    return c;
  }
  // Reads the cards one by one and compares the first number slot only; no match gives an all-zero
  // card.
  static t_smb_RecordSmartMapi CardWith(const char* number) {
    for (u16 p = 1; p <= Cards(); ++p) {
      const t_smb_RecordSmartMapi c = CardAt(p);
      if (std::strcmp(c.a_Number[0].s_PhoneNum.a_PhoneNumber, number) == 0) return c;
    }
    return t_smb_RecordSmartMapi{};
  }
  static u8 CauseOf(t_OperationType op) {
    const auto v = Of(op);
    return v.size() == 1 ? v[0].As<t_smb_MapiCauseErr>().v_Cause : 0xEE;
  }
  // The LUIDs of the change lists to IRMC, in order; their sizes in pp_Sizes.
  static std::vector<u16> ListedLuids(std::vector<u16>* pp_Sizes = nullptr) {
    // Frees the two arrays of each indication after reading them, so this may run just once over
    // the same messages. A second run, also through ListedChanges, would read freed memory.
    std::vector<u16> luids;
    for (const auto& m : Of(MAPI_SMPB_SYNCHRO_CHANGE_RECORD_LIST_IND)) {
      const auto i = m.As<t_smb_MapiSynchroChangeRecordListInd>();
      for (u16 k = 0; k < i.v_NumberOfRecords; ++k) {
        luids.push_back(i.p_RecordLUID[k]);
        EXPECT_EQ(i.p_Change[k], SMPB_CHANGE_CREATED);
      }
      if (pp_Sizes != nullptr) pp_Sizes->push_back(i.v_NumberOfRecords);
      RtkReleaseMemory(i.p_RecordLUID);
      RtkReleaseMemory(i.p_Change);
    }
    return luids;
  }
  static u16 ListedChanges() { return static_cast<u16>(ListedLuids().size()); }
};

TEST_F(Copy, CompleteCopyOfFortyEntries) {
  for (int i = 0; i < 40; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "N%02d", i);
    g_Adn.push_back(Entry(std::to_string(600000 + i).c_str(), name));
  }
  g_Adn[0] = Entry("0611111111", "Caf\xF0");  // GSM extension: euro sign
  // 0x80 is followed by the count 3 and three characters of two bytes, U+0410 to U+0412. Bearer 3
  // shows up in the card as type 0x20, fax.
  g_Adn[1] = Entry("0622222222", "\x80\x03\x04\x10\x04\x11\x04\x12", UPV_ALPHABET_UCS2, 3);
  g_Adn[2] = Entry("0633333333", "A\xE5\xBC\x80");  // the supervisor's euro, "[" and "@"
  // Record 40 is the last of the forty. The copy must still end with a confirmation, having made
  // 39 cards, listed as 30 and 9.
  g_Unreadable = {40};
  Load();
  Ask(MAPI_SMPB_COMPLETE_COPY_REQ, t_upv_AppiMsgHeader{});
  ASSERT_EQ(Of(MAPI_SMPB_COMPLETE_COPY_CNF).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMPB_COMPLETE_COPY_CNF)[0].to, PROCESS_MMI);
  // Every created card is listed, 30 LUIDs to a list.
  std::vector<u16> sizes;
  std::vector<u16> listed = ListedLuids(&sizes);
  EXPECT_EQ(sizes, (std::vector<u16>{30, 9}));
  EXPECT_EQ(Cards(), 39) << "the unreadable entry is skipped";
  std::vector<u16> made;
  for (u16 p = 1; p <= Cards(); ++p) made.push_back(CardAt(p).v_LUID);
  std::sort(listed.begin(), listed.end());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(listed, made);
  const t_smb_RecordSmartMapi cafe = CardWith("0611111111");
  EXPECT_EQ(TextOf(cafe.a_Name), u"Caf\u20AC");
  EXPECT_STREQ(cafe.a_Number[0].s_PhoneNum.a_PhoneNumber, "0611111111");
  EXPECT_EQ(cafe.a_Number[0].v_Type, 0x30) << "speech";
  EXPECT_EQ(cafe.v_CallerGroupSetting, 0);
  EXPECT_EQ(TextOf(CardWith("0633333333").a_Name), u"A\u20AC[@");
  const t_smb_RecordSmartMapi cyr = CardWith("0622222222");
  EXPECT_EQ(TextOf(cyr.a_Name), u"\u0410\u0411\u0412");
  EXPECT_EQ(cyr.a_Number[0].v_Type, 0x20) << "fax";
}

TEST_F(Copy, AbortedCompleteCopyKeepsTheCardsMade) {
  for (int i = 0; i < 10; ++i) g_Adn.push_back(Entry(std::to_string(700000 + i).c_str(), "Name"));
  g_AbortAtRead = 5;
  Load();
  Ask(MAPI_SMPB_COMPLETE_COPY_REQ, t_upv_AppiMsgHeader{});
  EXPECT_EQ(Of(MAPI_SMPB_ABORT_COMPLETE_COPY_CNF).size(), 1u);
  EXPECT_TRUE(Of(MAPI_SMPB_COMPLETE_COPY_CNF).empty());
  // The four cards made before the abort are still reported, since they stay in the phone although
  // the copy is never confirmed.
  EXPECT_EQ(ListedChanges(), 4u);
  EXPECT_EQ(Cards(), 4);
  EXPECT_EQ(State(PROCESS_SMPB), a_smb_Ready);
  // An empty SIM phonebook: nothing to copy.
  g_Adn.clear();
  Ask(MAPI_SMPB_COMPLETE_COPY_REQ, t_upv_AppiMsgHeader{});
  EXPECT_EQ(CauseOf(MAPI_SMPB_COMPLETE_COPY_ERR), SMPB_CAUSE_NOT_FOUND);
}

TEST_F(Copy, OneEntryIntoThePhone) {
  g_Adn = {Entry("0611111111", "Ann"), Entry("0622222222", "Bob", 7)};
  Load();
  struct Row {
    u16 index;
    t_OperationType answer;
    u8 select, cause;
    u16 cards;
  } rows[] = {
      {2, MAPI_SMPB_COPY_TO_PHONE_ERR, SMPB_CAUSE_SELECT, SMPB_CAUSE_EMPTY, 0},  // unknown alphabet
      {3, MAPI_SMPB_COPY_TO_PHONE_ERR, SMPB_CAUSE_SELECT, 7, 0},                 // the supervisor's cause
      {1, MAPI_SMPB_COPY_TO_PHONE_CNF, 0, 0xFF, 1},
  };
  // The refused rows come first, so the card count shows that they stored nothing. Record 3 lies
  // past the two entries, and its cause 7 is the one Spd set.
  for (const Row& r : rows) {
    t_smb_MapiCopyToPhoneReq q{};
    q.v_SIMListType = 1;
    q.v_SIMIndex = r.index;
    Ask(MAPI_SMPB_COPY_TO_PHONE_REQ, q);
    ASSERT_EQ(Of(r.answer).size(), 1u) << r.index;
    const auto a = Of(r.answer)[0].As<t_smb_MapiCopyToPhoneErr>();
    EXPECT_EQ(a.v_SIMIndex, r.index);
    if (r.answer == MAPI_SMPB_COPY_TO_PHONE_ERR) {
      EXPECT_EQ(a.v_CauseSelect, r.select);
      EXPECT_EQ(a.v_Cause, r.cause);
    } else {
      EXPECT_EQ(Changes().size(), 1u);
      EXPECT_EQ(Changes()[0].second, SMPB_CHANGE_CREATED);
    }
    EXPECT_EQ(Cards(), r.cards);
  }
  EXPECT_EQ(TextOf(CardAt(1).a_Name), u"Ann");
}

TEST_F(Copy, CardOntoTheSim) {
  Load();
  // The number sits in the second slot and the first stays empty, so that a copy from the wrong
  // slot shows.
  t_smb_RecordSmartMapi c = Card(u"Eve", "");
  Text(c.a_FirstName, u"Lyn");
  std::strcpy(c.a_Number[1].s_PhoneNum.a_PhoneNumber, "0633333333");
  c.a_Number[1].v_Type = 0x20;
  ASSERT_EQ(Save(c).cause, 0);
  auto Copy = [](u16 record, u8 list, u8 slot) {
    t_smb_MapiCopyToSimReq q{};
    q.v_RecordId = record;
    q.v_SmartListType = list;
    q.v_PhoneNumberId = slot;
    Ask(MAPI_SMPB_COPY_TO_SIM_REQ, q);
    // u8{0} gives both return statements the same type; a plain 0 would be an int and the lambda
    // would not compile.
    if (Of(MAPI_SMPB_COPY_TO_SIM_CNF).size() == 1) return u8{0};
    return Of(MAPI_SMPB_COPY_TO_SIM_ERR).size() == 1
               ? Of(MAPI_SMPB_COPY_TO_SIM_ERR)[0].As<t_smb_MapiCopyToSimErr>().v_Cause
               : u8{0xEE};
  };
  // One card is stored and a card has three slots, so record 2 and slot 4 are refused before
  // anything is saved to the supervisor.
  EXPECT_EQ(Copy(2, 1, 1), SMPB_CAUSE_INCORRECT);
  EXPECT_EQ(Copy(1, 1, 4), SMPB_CAUSE_INCORRECT);
  EXPECT_TRUE(g_SimSaved.empty());
  ASSERT_EQ(Copy(1, 1, 1), 0);
  ASSERT_EQ(Copy(1, 1, 2), 0);
  ASSERT_EQ(g_SimSaved.size(), 2u);
  EXPECT_STREQ(g_SimSaved[0].s_PhoneNum.a_PhoneNumber, "") << "the first slot is empty";
  EXPECT_STREQ(g_SimSaved[1].s_PhoneNum.a_PhoneNumber, "0633333333");
  EXPECT_EQ(upv3_60GetTransInfoElement(&g_SimSaved[1].s_Bearer), 3) << "fax";
  const t_spd_RecordAppi& r = g_SimSaved[1];
  EXPECT_EQ(r.v_Alphabet, UPV_ALPHABET_UCS2);
  EXPECT_EQ(static_cast<u8>(r.a_Name[0]), 0x80);
  u8 name[51];
  std::memcpy(name, r.a_Name, sizeof name);
  // Behind the 0x80 the name has the card's own layout, a count and two-byte characters, so
  // clearing that byte lets TextOf read it.
  name[0] = 0;
  EXPECT_EQ(TextOf(name), u"Eve Lyn");
}

TEST_F(Copy, OwnNumbersReplaceTheOwnCard) {
  g_OwnNumbers = {Entry("0611111111", "Me"), Entry("0622222222", "")};
  Load();
  Ask(MAPI_SMPB_COPY_OWN_REQ, t_upv_AppiMsgHeader{});
  ASSERT_EQ(Of(MAPI_SMPB_COPY_OWN_CNF).size(), 1u);
  EXPECT_EQ(Changes(), (std::vector<std::pair<u16, u8>>{{0, SMPB_CHANGE_CREATED}}));
  t_smb_MapiReadReq r{};
  r.v_ListType = SMPB_LT_OWN;
  r.v_RecordId = 1;
  r.v_ResearchType = 2;
  Ask(MAPI_SMPB_READ_REQ, r);
  ASSERT_EQ(Of(MAPI_SMPB_READ_CNF).size(), 1u);
  const t_smb_RecordSmartMapi own = Of(MAPI_SMPB_READ_CNF)[0].As<t_smb_MapiReadCnf>().s_Record;
  EXPECT_EQ(own.v_LUID, 0);
  EXPECT_EQ(TextOf(own.a_Name), u"Me");
  EXPECT_STREQ(own.a_Number[0].s_PhoneNum.a_PhoneNumber, "0611111111");
  EXPECT_STREQ(own.a_Number[1].s_PhoneNum.a_PhoneNumber, "0622222222");
  EXPECT_EQ(Cards(), 0) << "the own card is not a phonebook card";
  // Four own numbers: the fourth fits no slot.
  g_OwnNumbers.push_back(Entry("03", ""));
  g_OwnNumbers.push_back(Entry("04", ""));
  Ask(MAPI_SMPB_COPY_OWN_ERR - 2, t_upv_AppiMsgHeader{});
  // The whole copy is refused, not cut to three numbers, and the old own card must survive, as the
  // read below checks.
  EXPECT_EQ(CauseOf(MAPI_SMPB_COPY_OWN_ERR), SMPB_CAUSE_EMPTY);
  Ask(MAPI_SMPB_READ_REQ, r);
  ASSERT_EQ(Of(MAPI_SMPB_READ_CNF).size(), 1u) << "the refused copy keeps the old own card";
  EXPECT_STREQ(Of(MAPI_SMPB_READ_CNF)[0].As<t_smb_MapiReadCnf>().s_Record.a_Number[0].s_PhoneNum.a_PhoneNumber,
               "0611111111");
  g_OwnNumbers.clear();
  Ask(MAPI_SMPB_COPY_OWN_REQ, t_upv_AppiMsgHeader{});
  EXPECT_EQ(CauseOf(MAPI_SMPB_COPY_OWN_ERR), SMPB_CAUSE_NOT_FOUND);
  // An own number without a name still makes the own card.
  g_OwnNumbers = {Entry("0644444444", "")};
  Ask(MAPI_SMPB_COPY_OWN_REQ, t_upv_AppiMsgHeader{});
  ASSERT_EQ(Of(MAPI_SMPB_COPY_OWN_CNF).size(), 1u);
  Ask(MAPI_SMPB_READ_REQ, r);
  ASSERT_EQ(Of(MAPI_SMPB_READ_CNF).size(), 1u);
  EXPECT_STREQ(Of(MAPI_SMPB_READ_CNF)[0].As<t_smb_MapiReadCnf>().s_Record.a_Number[0].s_PhoneNum.a_PhoneNumber,
               "0644444444");
}

}  // namespace

namespace {

// The name forms the supervisor gives, into a card's name.
TEST(SimEntryName, EveryAlphabetForm) {
  // In the 0x81 row the base 0x08 stands for 0x08 << 7 = 0x0400; 0xA1 adds 0x21 for U+0421 and
  // 0xB8 adds 0x38 for U+0438. The 0x82 row gives its base in full: 0x03A0 plus 0x09 from 0x89 is
  // U+03A9. Bytes below 0x80, such as '3' and 'i', are plain GSM characters.
  struct Row {
    const char* what;
    u8 alphabet;
    std::vector<u8> name;
    u8 result;
    std::u16string text;
  } rows[] = {
      {"GSM with the card's euro", UPV_ALPHABET_NONE, {'C', 'a', 'f', 0xF0}, 0xFF, u"Caf\u20AC"},
      {"GSM with the supervisor's euro", UPV_ALPHABET_NONE, {'C', 'a', 'f', 0xE5}, 0xFF, u"Caf\u20AC"},
      {"0x80: count and characters", UPV_ALPHABET_UCS2, {0x80, 2, 0x04, 0x21, 0x00, 'x'}, 0xFF, u"\u0421x"},
      {"0x81: count, base, characters", UPV_ALPHABET_UCS2, {0x81, 3, 0x08, 0xA1, 0xB8, '3'}, 0xFF, u"\u0421\u04383"},
      {"0x82: count, base, characters", UPV_ALPHABET_UCS2, {0x82, 2, 0x03, 0xA0, 0x89, 'i'}, 0xFF, u"\u03A9i"},
      {"0x81 count past the field", UPV_ALPHABET_UCS2, std::vector<u8>{0x81, 0xFF, 0x08}, 0xFF, u""},
      {"unknown alphabet", 7, {'A'}, SMPB_CAUSE_EMPTY, u""},
  };
  for (Row& r : rows) {
    t_spd_RecordAppi e = Entry("0611111111", "");
    e.v_Alphabet = r.alphabet;
    std::memcpy(e.a_Name, r.name.data(), r.name.size());
    t_smb_RecordSmartMapi c;
    ASSERT_EQ(smb6_20SimEntryToCard(&e, 1, &c), r.result) << r.what;
    if (r.result == 0xFF) {
      // Only the beginning of the text is compared, so the row whose count runs past the field
      // checks no text, just that the name stays within SMPB_NAME_CHARS.
      EXPECT_EQ(TextOf(c.a_Name).substr(0, r.text.size()), r.text) << r.what;
      EXPECT_LE(c.a_Name[1], SMPB_NAME_CHARS) << r.what;
    }
  }
}

}  // namespace

namespace {

// The cards on the volume as the next load reads them: name and number of
// every file that decodes, named by the LUID it holds, else "corrupt NAME".
std::multiset<std::string> CardsOnFlash() {
  // A multiset, so two files with the same card count twice and cannot hide each other.
  std::multiset<std::string> out;
  for (u8 d = 0; d < SMPB_NB_DIRS; ++d) {
    const std::string dir = d == 0 ? "/app/phonebookRecords/sb" : "/app/phonebookRecords/sb" + std::to_string(d);
    t_gfl_DIR* dp = gfl04_02Opendir(dir.c_str());
    if (dp == nullptr) continue;
    for (t_gfl_dirent* e; (e = gfl04_03Readdir(dp)) != nullptr;) {
      const std::string stored = e->v_gfl_d_name;
      if (stored == "." || stored == "..") continue;
      // The stored name is the card's name in UCS-2, written for POSIX.
      std::string name;
      u16* u = nullptr;
      if (strD0_CnvPosixToUcs2(reinterpret_cast<const u8*>(stored.c_str()), &u) == 1 && u != nullptr) {
        for (u16 i = 0; i < u[0]; ++i) name += static_cast<char>(u[1 + i]);
        RtkReleaseMemory(u);
      }
      const std::string path = dir + "/" + stored;
      u8 b[SMPB_FILE_SIZE];
      // Stays -1 when the file cannot be opened, which then lists it as corrupt instead of passing
      // over it.
      s32 got = -1;
      if (t_gfl_FILE* f = gfl02_02Fopen(path.c_str(), "r")) {
        got = gfl02_03Fread(b, 1, sizeof b, f);
        gfl02_01Fclose(f);
      }
      if (got == 0) continue;  // an empty file: the next load reports and skips it
      t_smb_RecordSmartMapi c{};
      char expected[12] = {};
      if (got > 0 && smb2_13EncodingFmmToMapi(b, static_cast<u16>(got), &c) == SMPB_DONE) {
        // The name that belongs to the card's LUID is compared with the one found. A difference
        // adds " as " and the found name, so the text matches no expected set.
        smb2_40FileName(c.v_LUID, expected);
        std::string n;
        for (char16_t ch : TextOf(c.a_Name)) n += static_cast<char>(ch);
        if (n.empty() && c.a_Number[0].s_PhoneNum.a_PhoneNumber[0] == 0) continue;  // the empty own card
        out.insert(n + " " + c.a_Number[0].s_PhoneNum.a_PhoneNumber + (name == expected ? "" : " as " + name));
      } else {
        out.insert("corrupt " + path + " (" + std::to_string(got) + " bytes)");
      }
    }
    gfl04_01Closedir(dp);
  }
  return out;
}

// Power cuts at the flash programs and erases of a copy of Bob into the
// phone, with Alice copied before and an earlier card of Alice's data
// deleted, whose LUID Bob's card takes: the volume holds Alice alone, or
// Alice and Bob, never another card's data in Bob's place. Every 64th operation,
// and every one around the first with another outcome than the one before.
TEST_F(Copy, PowerCutInACopyLeavesTheOldOrTheNewCards) {
  auto Copy = [](u16 vp_Index) {
    t_smb_MapiCopyToPhoneReq q{};
    q.v_SIMListType = 1;
    q.v_SIMIndex = vp_Index;
    Ask(MAPI_SMPB_COPY_TO_PHONE_REQ, q);
    Tick(60);
  };
  // A card file of LUID vp_Luid with a SIM entry's data, made and deleted
  // again: an earlier card whose LUID the store's next new card takes.
  auto StaleCard = [](u16 vp_Luid, const t_spd_RecordAppi& rp_Entry) {
    t_smb_RecordSmartMapi c{};
    smb6_20SimEntryToCard(&rp_Entry, 1, &c);
    c.v_LUID = vp_Luid;
    // The request holds a pointer to the data, so the buffer is static and stays valid after the
    // lambda returns.
    static u8 s_Data[SMPB_FILE_SIZE];
    u16 n = 0;
    smb2_14EncodingMapiToFmm(&c, &n, s_Data, 0);
    char name[12];
    const u8 k = smb2_40FileName(vp_Luid, name);
    t_spa_MapiSaveReq r{};
    r.a_Filename[0] = k;
    for (u8 i = 0; i < k; ++i) r.a_Filename[1 + i] = static_cast<u8>(name[i]);
    r.v_ApplicationID = a_smb_ApplicationId[smb2_41DirectoryIndex(vp_Luid)];
    r.a_DataBlock[0] = {s_Data, n};
    r.v_NumberOfDataBlock = 1;
    Send(PROCESS_IRMC, PROCESS_SPA, MAPI_SPA_CREATE_REQ, r);
    t_spa_MapiFileReq d{};
    std::memcpy(d.a_Filename, r.a_Filename, sizeof d.a_Filename);
    d.v_ApplicationID = r.v_ApplicationID;
    Send(PROCESS_IRMC, PROCESS_SPA, MAPI_SPA_DELETE_REQ, d);
  };
  auto Fresh = [&] {
    din3_GdClearReports();
    // Tears the rig down and sets it up again inside the test, so that each cut starts from the
    // same state, with Alice as the one stored card.
    TearDown();
    // The rig's list as before its first set-up.
    recorded_.erase(std::find(recorded_.begin(), recorded_.end(), PROCESS_FMM));
    recorded_.push_back(PROCESS_SMPB);
    SetUp();
    g_Adn = {Entry("0611111111", "Alice"), Entry("0622222222", "Bob")};
    // The deleted card has Alice's data and LUID 4. If Bob's file came to show that old data, it
    // would decode well and bear the right name, and only the second Alice in the multiset would
    // give it away.
    StaleCard(4, g_Adn[0]);
    Load();
    Copy(1);
  };
  const std::multiset<std::string> before = {"Alice 0611111111"}, after = {"Alice 0611111111", "Bob 0622222222"};
  Fresh();
  ASSERT_EQ(CardsOnFlash(), before);
  // A copy without a cut counts the flash operations, which gives the range of cuts to try.
  const u32 vl_Start = hostnor_OperationCount();
  Copy(2);
  const u32 vl_Ops = hostnor_OperationCount() - vl_Start;
  ASSERT_EQ(CardsOnFlash(), after);
  ASSERT_EQ(CardWith("0622222222").v_LUID, 4u) << "Bob takes the deleted card's LUID";
  ASSERT_GT(vl_Ops, 0u);
  // 0 old, 1 new, 2 neither.
  auto CutAt = [&](u32 k) {
    Fresh();
    // Armed after Fresh, so that the operations of the set-up and of Alice's copy are not the ones
    // cut.
    hostnor_ArmPowerCut(k, k + 1);
    Copy(2);
    // If the power were still on, the copy would have ended before operation k and the cut would
    // have tested nothing.
    EXPECT_FALSE(hostnor_IsPowered()) << k;
    EXPECT_EQ(ffsr_Remount(true), 1) << k;
    const std::multiset<std::string> got = CardsOnFlash();
    std::string text;
    for (const std::string& c : got) text += "[" + c + "] ";
    EXPECT_TRUE(got == before || got == after) << "cut at operation " << k << " of " << vl_Ops << ": " << text;
    return got == before ? 0 : got == after ? 1 : 2;
  };
  constexpr u32 kStride = 64, kAround = 16;
  int vl_Last = CutAt(0);
  for (u32 k = kStride; k < vl_Ops && !HasFailure(); k += kStride) {
    const int o = CutAt(k);
    if (o != vl_Last) {
      // The first operation with the new outcome, then every one around it.
      u32 lo = k - kStride, hi = k;
      // Halves the step, keeping lo at the outcome before and hi at a different one, until they
      // are neighbours; 64 operations take six more cuts, which CutAt checks like the others.
      while (hi - lo > 1) {
        const u32 mid = lo + (hi - lo) / 2;
        (CutAt(mid) == vl_Last ? lo : hi) = mid;
      }
      // hi is unsigned, so taking 16 from a smaller value would wrap; the range then starts at 0.
      // It ends at vl_Ops, past which the copy has no operation to cut.
      for (u32 j = hi > kAround ? hi - kAround : 0; j < hi + kAround && j < vl_Ops; ++j) CutAt(j);
    }
    vl_Last = o;
  }
  din3_GdClearReports();  // the cuts' own reports
}

}  // namespace
