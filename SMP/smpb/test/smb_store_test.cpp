// The phonebook store in its task with the file service and the area
// manager on the flash file system: loading, saves, reads and searches,
// deletes, the change indications and the shut-down.
#include "smbrig.h"

using namespace smbrig;
using smbtest::Card;
using smbtest::Text;

namespace {

// Drives the phonebook store by messages and checks the answers, the change indications and the
// files it leaves on flash. A test first plants card files if it needs them, then calls Load,
// since requests sent earlier wait for the load to end. Save, Read and Ask each drop the messages
// recorded so far, so a check covers only the latest request. Tests that need two messages waiting
// together send them inside an RtkEnterRegion and RtkLeaveRegion pair and then call Run. Some
// checks also read the store's own tables, such as a_smb_ListConfig and a_smb_Assoc.
class Store : public StoreTest {};

TEST_F(Store, LoadCreatesTheOwnCardAndStartsTheEngineOnce) {
  Load();
  EXPECT_EQ(State(PROCESS_SMPB), a_smb_Ready);
  EXPECT_EQ(Of(MAPI_MMSCTR_DAL_INIT_REQ).size(), 1u);
  // LUID 0 is the own card. No card file was planted, so the load creates 0.vcf and reports that
  // one change.
  EXPECT_EQ(Changes(), (std::vector<std::pair<u16, u8>>{{0, SMPB_CHANGE_CREATED}}));
  EXPECT_EQ(GetFile(0x0901, "0.vcf").substr(0, 4), "SMPB");
  ASSERT_EQ(Of(MAPI_SMPB_SERVICES_IND).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMPB_SERVICES_IND)[0].As<t_smb_MapiServicesCnf>().a_AccConditions[0], 2);
  EXPECT_EQ(Of(MAPI_SMPB_LIST_STATUS_IND).size(), 2u);
  // A later card-in starts the engine again; a card-out does not.
  Ask(APPI_ACC_SIM_CARD_OUT_IND, t_MsgHeader{}, PROCESS_ACC);
  // Ask cleared the record, so this sees only what the card-out caused and not the request from
  // the first load.
  EXPECT_TRUE(Of(MAPI_MMSCTR_DAL_INIT_REQ).empty());
  Ask(APPI_ACC_SIM_CARD_IN_IND, t_MsgHeader{}, PROCESS_ACC);
  EXPECT_EQ(Of(MAPI_MMSCTR_DAL_INIT_REQ).size(), 1u);
}

// Messages as sent: operation, sender and receiver (process, instance).
struct Sent {
  t_OperationType op;
  u8 from, from_instance, to, to_instance;
};
// At namespace scope because the trace hook is a plain function pointer: its lambda can't capture
// a local vector.
std::vector<Sent> g_Sent;

// The trace shows which instance does what: instance 0 sends the start to instance 1, instance 1
// asks for the directory paths, then hands over to instance 0 with the confirmation. The final
// Read proves that the card loaded by instance 1 is served afterwards.
TEST_F(Store, InstanceOneLoadsAndReportsToInstanceZero) {
  g_Sent.clear();
  p_RtkProcessTracePoint2 = [](t_MsgHeader* m) {
    g_Sent.push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Transmitter), rtk_IdentityInstance(m->s_Transmitter),
                      rtk_IdentityProcess(m->s_Receiver), rtk_IdentityInstance(m->s_Receiver)});
  };
  PutCard(Card(u"Bob", "1"), 4);
  Load();
  // The hook is a global. Left set, it would go on adding to g_Sent in the tests that follow.
  p_RtkProcessTracePoint2 = nullptr;
  int paths = 0, hand_over = 0, start = 0;
  for (const Sent& m : g_Sent) {
    // The hook sees the messages of all processes, so traffic that neither comes from nor goes to
    // the store is passed over.
    if (m.from != PROCESS_SMPB && m.to != PROCESS_SMPB) continue;
    if (m.op == MAPI_MEA_GET_APPLICATION_PATH_REQ && m.from == PROCESS_SMPB) {
      ++paths;
      EXPECT_EQ(m.from_instance, 1);
    }
    if (m.op == MOBI_FMM_MGF_INIT_REQ && m.from == PROCESS_SMPB) {
      ++start;
      EXPECT_EQ(m.from_instance, 0);
      EXPECT_EQ(m.to_instance, 1);
    }
    if (m.op == MOBI_FMM_MGF_INIT_CNF && m.from == PROCESS_SMPB) {
      ++hand_over;
      EXPECT_EQ(m.from_instance, 1);
      EXPECT_EQ(m.to_instance, 0);
    }
  }
  // One path request for each card directory, and one start and one hand-over for the whole load.
  EXPECT_EQ(paths, SMPB_NB_DIRS);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(hand_over, 1);
  EXPECT_EQ(Read(2, 1).name, u"Bob");
}

TEST_F(Store, RequestsBeforeTheLoadWaitForIt) {
  t_smb_MapiListStatusReq q{};
  q.v_ListType = SMPB_LT_PHONEBOOK;
  // Sent directly and not with Ask. Load doesn't clear the record either, so the count of one
  // after it covers the time before and after the load: the request was answered once, and only
  // when the cards were in.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_SMPB), MAPI_SMPB_LIST_STATUS_REQ, q);
  Run();
  EXPECT_TRUE(Of(MAPI_SMPB_LIST_STATUS_CNF).empty());
  Load();
  ASSERT_EQ(Of(MAPI_SMPB_LIST_STATUS_CNF).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMPB_LIST_STATUS_CNF)[0].to, PROCESS_IRMC);
}

TEST_F(Store, SavesReadsAndChangeIndications) {
  Load();
  // Positions follow name order, not the order of saving. Zoe is first alone, Adam then takes
  // position 1 and moves her to 2, and Mia goes in at 2 and moves her to 3.
  const Saved z = Save(Card(u"Zoe", "0611111111"));
  ASSERT_EQ(z.cause, 0);
  EXPECT_EQ(z.alpha, 1);
  EXPECT_EQ(z.luid % 2, 0);
  EXPECT_EQ(Changes(), (std::vector<std::pair<u16, u8>>{{z.luid, SMPB_CHANGE_CREATED}}));
  const Saved a = Save(Card(u"Adam", "0622222222"), PROCESS_IRMC);
  EXPECT_EQ(a.alpha, 1);
  EXPECT_TRUE(Changes().empty()) << "the synchronisation's own change";
  const Saved m = Save(Card(u"Mia", "0633333333"), PROCESS_ATPCTM);
  EXPECT_EQ(m.alpha, 2);
  // A card saved by the AT interpreter is not announced, just like one from the synchronisation.
  // Only the MMI's save above gave an indication.
  EXPECT_TRUE(Changes().empty());
  // The LUID picks the directory and also names the file. The sum is 33 bytes, so any change to
  // the card's encoding shows up here.
  EXPECT_EQ(GetFile(a_smb_ApplicationId[smb2_41DirectoryIndex(z.luid)], std::to_string(z.luid) + ".vcf").size(),
            7u + 7u + 1u + 8u + 2u + 3u + 5u);

  struct Row {
    u8 type;
    u16 record;
    const char* s;
    std::u16string name;
    u16 alpha;
    u8 cause;
  } rows[] = {
      {2, 1, "", u"Adam", 1, 0},       {2, 3, "", u"Zoe", 3, 0},         {2, 4, "", u"", 0, SMPB_CAUSE_INCORRECT},
      {10, z.luid, "", u"Zoe", 3, 0},  {10, 999, "", u"", 0, SMPB_CAUSE_NOT_FOUND},
      {3, 0, "mi", u"Mia", 2, 0},      {4, 0, "B", u"Mia", 2, 0},        {1, 0, "0633333333", u"Mia", 2, 0},
      {9, 1, "64", u"Mia", 2, 0},      {0, 1, "", u"", 0, SMPB_CAUSE_INCORRECT},
      {11, 1, "", u"", 0, SMPB_CAUSE_INCORRECT},
  };
  for (const Row& r : rows) {
    const Found f = Read(r.type, r.record, r.s);
    EXPECT_EQ(f.cause, r.cause) << int(r.type) << " " << r.record << " " << r.s;
    EXPECT_EQ(f.name, r.name) << int(r.type) << " " << r.record;
    EXPECT_EQ(f.alpha, r.alpha) << int(r.type) << " " << r.record;
  }
  // Modify by position: the card keeps its LUID and moves in name order.
  const Saved mod = Save(Card(u"Aaron", "0633333333"), PROCESS_MMI, 2);
  EXPECT_EQ(mod.cause, 0);
  EXPECT_EQ(mod.luid, m.luid);
  EXPECT_EQ(mod.alpha, 1);
  EXPECT_EQ(Changes(), (std::vector<std::pair<u16, u8>>{{m.luid, SMPB_CHANGE_MODIFIED}}));
  EXPECT_EQ(Read(2, 1).name, u"Aaron");
  // Empty cards are refused and written nowhere.
  EXPECT_EQ(Save(Card(u"Nobody")).cause, SMPB_CAUSE_EMPTY);
  EXPECT_EQ(Save(Card(u"", "123")).cause, SMPB_CAUSE_EMPTY);
  t_smb_MapiListStatusReq q{};
  q.v_ListType = SMPB_LT_PHONEBOOK;
  Ask(MAPI_SMPB_LIST_STATUS_REQ, q);
  // Still Aaron, Adam and Zoe: neither refused save left a record behind.
  EXPECT_EQ(Of(MAPI_SMPB_LIST_STATUS_CNF)[0].As<t_smb_MapiListStatusCnf>().v_NbRecord, 3);
}

// Numbers are compared from their last digit backwards and the longest match wins. The number
// asked for shares nine digits with Beta (612345678) but only the final 78 with Alpha and Star, so
// the national and the international form of a number meet. A number ending in 55 shares no final
// digit with any card and is not found.
TEST_F(Store, NumberSearchTakesTheBestMatch) {
  Load();
  EXPECT_EQ(Read(1, 0xFFFF, "0612345678").cause, SMPB_CAUSE_NOT_FOUND) << "empty book";
  Save(Card(u"Alpha", "0999999978"));
  Save(Card(u"Beta", "0612345678"));
  Save(Card(u"Star", "12*78"));
  const Found f = Read(1, 0, "+33612345678");
  EXPECT_EQ(f.cause, 0);
  EXPECT_EQ(f.name, u"Beta");
  EXPECT_EQ(f.alpha, 2);
  EXPECT_EQ(Read(1, 0, "0000000055").cause, SMPB_CAUSE_NOT_FOUND);
}

// Covers both ways to delete and the melody table that goes with the cards. Names N00 to N34 sort
// in the order they are saved, so position 1 is luids[0] and position 2 is luids[1].
TEST_F(Store, DeletesOneCardAndAllCards) {
  Load();
  std::vector<u16> luids;
  for (int i = 0; i < 35; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "N%02d", i);
    std::u16string name(n, n + std::strlen(n));
    t_smb_RecordSmartMapi c = Card(name, "0600000000");
    // Odd cards use a.mid and even ones b.mid: 35 cards share two melodies, and the table holds
    // two entries, not 35.
    std::strcpy(c.a_MelodySetting, i % 2 ? "a.mid" : "b.mid");
    c.v_MelodyApplicationId = 0x0C12;
    const Saved s = Save(c);
    ASSERT_EQ(s.cause, 0) << i;
    luids.push_back(s.luid);
  }
  EXPECT_NE(GetFile(0x0901, "SMPBMT"), "<none>");
  EXPECT_EQ(a_smb_Assoc[SMPB_MELODY].v_Max, 2);
  // One card by position, from the AT interpreter: no change reported.
  t_smb_MapiDeleteReq d{};
  d.v_ListType = SMPB_LT_PHONEBOOK;
  // With type 2, a record above 0 names one position. Record 0, used further down, means every
  // card.
  d.v_RecordId = 1;
  d.v_ResearchType = 2;
  Ask(MAPI_SMPB_DELETE_REQ, d, PROCESS_ATPCTM);
  ASSERT_EQ(Of(MAPI_SMPB_DELETE_CNF).size(), 1u);
  EXPECT_TRUE(Changes().empty());
  EXPECT_EQ(GetFile(0x0901, std::to_string(luids[0]) + ".vcf"), "<none>");
  EXPECT_EQ(Read(2, 1).name, u"N01");
  // Every card, by the MMI: one answer, at most 30 LUIDs reported.
  d.v_RecordId = 0;
  Ask(MAPI_SMPB_DELETE_REQ, d);
  EXPECT_EQ(Of(MAPI_SMPB_DELETE_CNF).size(), 1u);
  ASSERT_EQ(Of(MAPI_SMPB_SYNCHRO_CHANGE_RECORD_LIST_IND).size(), 1u);
  const auto l = Of(MAPI_SMPB_SYNCHRO_CHANGE_RECORD_LIST_IND)[0].As<t_smb_MapiSynchroChangeRecordListInd>();
  // 34 cards were left after the single delete, so four deletions are missing from the list. It
  // starts with N01, the first card still there.
  EXPECT_EQ(l.v_NumberOfRecords, 30);
  EXPECT_EQ(l.p_RecordLUID[0], luids[1]);
  EXPECT_EQ(l.p_Change[0], SMPB_CHANGE_DELETED);
  // The indication carries pointers to two allocated arrays, and whoever receives it has to
  // release both.
  RtkReleaseMemory(l.p_RecordLUID);
  RtkReleaseMemory(l.p_Change);
  EXPECT_EQ(a_smb_ListConfig[SMPB_LIST_PB].v_NbFull, 0);
  EXPECT_EQ(a_smb_Assoc[SMPB_MELODY].v_Max, 0);
  EXPECT_EQ(GetFile(0x0901, "SMPBMT"), "SMPBMT") << "table file rewritten empty";
  // On an empty book a read by position is refused as incorrect, whereas the number search answers
  // not found.
  EXPECT_EQ(Read(2, 1).cause, SMPB_CAUSE_INCORRECT);
}

// The abort arrives while the delete runs. The delete gets no confirmation of its own; the abort's
// confirmation is the only answer.
TEST_F(Store, AbortedDeleteAllKeepsWhatRemains) {
  Load();
  for (const char16_t* n : {u"A", u"B", u"C", u"D", u"E"}) Save(Card(n, "1"));
  t_smb_MapiDeleteReq d{};
  d.v_ListType = SMPB_LT_PHONEBOOK;
  d.v_ResearchType = 2;
  // Neither request goes through Ask, so the messages of the five saves are dropped by hand.
  g_Got.clear();
  // Both queued before the store runs.
  RtkEnterRegion();
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SMPB), MAPI_SMPB_DELETE_REQ, d);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SMPB), MAPI_SMPB_ABORT_DELETE_ALL_REQ,
              t_upv_AppiMsgHeader{});
  RtkLeaveRegion();
  Run();
  EXPECT_TRUE(Of(MAPI_SMPB_DELETE_CNF).empty());
  ASSERT_EQ(Of(MAPI_SMPB_ABORT_DELETE_ALL_CNF).size(), 1u);
  const u16 left = a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
  EXPECT_LT(left, 5);
  EXPECT_GT(left, 0);
  // Cards go in name order from the front, so the first survivor follows from the number left.
  // With 3 left, A and B are gone and 'A' + 5 - 3 gives C.
  EXPECT_EQ(Read(2, 1).name, std::u16string(1, static_cast<char16_t>(u'A' + 5 - left)));
}

// Three confirmations go to a set process whoever asked: the last LUID to PROCESS_IRMC, both
// searches to PROCESS_MMI. The requests come from PROCESS_ATPCTM so that the difference shows.
TEST_F(Store, AnswersThatGoToFixedProcesses) {
  Load();
  t_smb_RecordSmartMapi c = Card(u"Grp", "1", "grp@x.org");
  c.v_CallerGroupSetting = 4;
  const Saved s = Save(c);
  Ask(MAPI_SMPB_LAST_LUID_USED_REQ, t_upv_AppiMsgHeader{}, PROCESS_ATPCTM);
  ASSERT_EQ(Of(MAPI_SMPB_LAST_LUID_USED_CNF).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMPB_LAST_LUID_USED_CNF)[0].to, PROCESS_IRMC);
  EXPECT_EQ(Of(MAPI_SMPB_LAST_LUID_USED_CNF)[0].As<t_smb_MapiLastLuidUsedCnf>().v_LastLuidUsed, s.luid);

  t_smb_MapiSearchBySettingValueReq g{};
  g.v_TypeOfSearch = 12;
  g.v_Setting = 4;
  g.v_RecordId = 1;
  Ask(MAPI_SMPB_SEARCH_BY_SETTING_VALUE_REQ, g, PROCESS_ATPCTM);
  ASSERT_EQ(Of(MAPI_SMPB_SEARCH_BY_SETTING_VALUE_CNF).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMPB_SEARCH_BY_SETTING_VALUE_CNF)[0].to, PROCESS_MMI);
  const auto gc = Of(MAPI_SMPB_SEARCH_BY_SETTING_VALUE_CNF)[0].As<t_smb_MapiSearchBySettingValueCnf>();
  EXPECT_EQ(gc.v_NumberOfRecord, 1);
  EXPECT_EQ(smbtest::TextOf(gc.s_Record.a_Name), u"Grp");
  g.v_Setting = 5;
  Ask(MAPI_SMPB_SEARCH_BY_SETTING_VALUE_REQ, g, PROCESS_ATPCTM);
  ASSERT_EQ(Of(MAPI_SMPB_SEARCH_BY_SETTING_VALUE_ERR).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMPB_SEARCH_BY_SETTING_VALUE_ERR)[0].to, PROCESS_ATPCTM) << "errors to the requester";

  t_smb_MapiSearchByEmailReq e{};
  e.v_CurrentRecordIndex = 1;
  e.v_SearchEmailId = 1;
  std::memcpy(e.a_SearchedEmailAddress, "\x09grp@x.org", 10);
  Ask(MAPI_SMPB_SEARCH_BY_EMAIL_REQ, e, PROCESS_ATPCTM);
  ASSERT_EQ(Of(MAPI_SMPB_SEARCH_BY_EMAIL_CNF).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMPB_SEARCH_BY_EMAIL_CNF)[0].to, PROCESS_MMI);
  e.a_SearchedEmailAddress[0] = 74;  // longer than the address field holds
  Ask(MAPI_SMPB_SEARCH_BY_EMAIL_REQ, e, PROCESS_ATPCTM);
  EXPECT_EQ(Of(MAPI_SMPB_SEARCH_BY_EMAIL_ERR).size(), 1u);
}

// Plants good and corrupt files before the load. Bob, Al and Mt must be taken and the own card
// counted in its own list, while 202.vcf and 6.vcf must not become records.
TEST_F(Store, LoadsCardsTablesAndTellsCorruptFiles) {
  t_smb_RecordSmartMapi own = Card(u"Me", "0600000001");
  PutCard(own, 0);
  PutCard(Card(u"Bob", "1"), 4);
  PutCard(Card(u"Al", "2"), 200);  // second directory
  PutCard(Card(u"Wrong", "3"), 202);
  // A card file in the wrong directory, one that says another LUID, and
  // one with a name too long for its field: corrupt files.
  PutFile(0x0901, "202.vcf", GetFile(0x1101, "202.vcf"));
  gfl05_04Remove((DirOf(0x1101) + "/" + Stored("202.vcf")).c_str());
  std::string bad = GetFile(0x0901, "4.vcf");
  // Byte 7 of a card file holds the length of the name, and 60 is more than the field takes. The
  // copy also still carries Bob's LUID 4 under the name 6.vcf.
  bad[7] = 60;
  PutFile(0x0901, "6.vcf", bad);
  // A card whose LUID bytes read "MT" (0x4D54 = 19796): still a card.
  PutCard(Card(u"Mt", "5"), 19796);
  Load();
  EXPECT_EQ(a_smb_ListConfig[SMPB_LIST_PB].v_NbFull, 3);
  EXPECT_EQ(a_smb_ListConfig[SMPB_LIST_OWN].v_NbFull, 1);
  EXPECT_TRUE(Changes().empty()) << "the own card was there";
  EXPECT_EQ(Read(2, 1).name, u"Al");
  EXPECT_EQ(Read(2, 3).name, u"Mt");
  EXPECT_EQ(Read(2, 1, "", SMPB_LT_OWN).name, u"Me");
  // The next new card first deletes one unknown file and reports its LUID.
  const Saved s = Save(Card(u"New", "9"));
  ASSERT_EQ(s.cause, 0);
  const auto ch = Changes();
  ASSERT_EQ(ch.size(), 2u);
  EXPECT_EQ(ch[0].second, SMPB_CHANGE_DELETED);
  // Either corrupt file may go first, so the test accepts both LUIDs.
  EXPECT_TRUE(ch[0].first == 202 || ch[0].first == 6);
  EXPECT_EQ(ch[1], (std::pair<u16, u8>{s.luid, SMPB_CHANGE_CREATED}));
  EXPECT_GT(s.luid, 19796) << "after the highest LUID loaded";
}

// An empty file yields no record but isn't queued for deletion as a corrupt one is. The next save
// therefore reports only its own card, and 8.vcf is still there with no content.
TEST_F(Store, EmptyFilesAreReportedAndSkipped) {
  PutCard(Card(u"Bob", "1"), 4);
  PutFile(0x0901, "8.vcf", "");
  PutFile(0x1101, "200.vcf", "");
  Load();
  EXPECT_TRUE(meatest::HasGd(0xC5016E2Eu));
  EXPECT_EQ(a_smb_ListConfig[SMPB_LIST_PB].v_NbFull, 1);
  // Not taken for corrupt files: the next card deletes nothing.
  const Saved s = Save(Card(u"New", "9"));
  ASSERT_EQ(s.cause, 0);
  EXPECT_EQ(Changes(), (std::vector<std::pair<u16, u8>>{{s.luid, SMPB_CHANGE_CREATED}}));
  EXPECT_EQ(GetFile(0x0901, "8.vcf"), "");
}

// Fills every row from files, with even LUIDs from 2 upwards. Zero-padded names keep name order
// equal to number order, so position 302 is C302. One more card is refused for lack of room.
TEST_F(Store, FullBookRefusesThe303rdCard) {
  for (u16 i = 1; i <= SMPB_TABLE_ROWS; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "C%03u", static_cast<unsigned>(i));
    PutCard(Card(std::u16string(n, n + 4), "1"), static_cast<u16>(2 * i));
  }
  Load();
  EXPECT_EQ(a_smb_ListConfig[SMPB_LIST_PB].v_NbFull, SMPB_TABLE_ROWS);
  EXPECT_EQ(Read(2, 302).name, u"C302");
  EXPECT_EQ(Save(Card(u"More", "1")).cause, SMPB_CAUSE_NO_ROOM);
}

// The shut-down is already queued when the load begins. The store must end in its shut-down state
// and must not start the engine.
TEST_F(Store, ShutDownDuringLoadIsConfirmedAtTheHandOver) {
  RtkEnterRegion();
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_SMPB), APPI_ACC_SIM_CARD_IN_IND);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MEA), rtk_MakeIdentity(0, PROCESS_SMPB), MAPI_MEA_SHUT_DOWN_APPLI_REQ);
  RtkLeaveRegion();
  Run();
  EXPECT_EQ(State(PROCESS_SMPB), a_smb_ShutDown);
  EXPECT_TRUE(Of(MAPI_MMSCTR_DAL_INIT_REQ).empty());
}

// Fixture for tests that begin with the store loaded. The messages of the load stay in the record
// until a test clears it or calls Ask.
class StoreReady : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Load();
  }
};

// A rewrite of an existing card, chosen by LUID with type 10, is under way when the shut-down
// comes. The requester must still get one answer, an error with the shut-down cause, before the
// store stops.
TEST_F(StoreReady, ShutDownDuringARewriteAnswersTheSaveFirst) {
  const Saved a = Save(Card(u"A", "1"));
  t_smb_MapiSaveReq r{};
  r.v_ListType = SMPB_LT_PHONEBOOK;
  r.v_RecordId = a.luid;
  r.v_ResearchType = 10;
  r.s_Record = Card(u"B", "2");
  g_Got.clear();
  RtkEnterRegion();
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SMPB), MAPI_SMPB_SAVE_REQ, r);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MEA), rtk_MakeIdentity(0, PROCESS_SMPB), MAPI_MEA_SHUT_DOWN_APPLI_REQ);
  RtkLeaveRegion();
  Run();
  ASSERT_EQ(Of(MAPI_SMPB_SAVE_ERR).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMPB_SAVE_ERR)[0].As<t_smb_MapiRecordErr>().v_Cause, SMPB_CAUSE_SHUT_DOWN);
  EXPECT_EQ(State(PROCESS_SMPB), a_smb_ShutDown);
}

// The record is the position to step from, so next from 0 gives the first card and next from 1 the
// second. Steps past either end are refused, as are 0xFFFF, which plus one would wrap to 0 in 16
// bits, and a request that carries a search string.
TEST_F(StoreReady, ReadNextAndPreviousStepThePosition) {
  for (const char16_t* n : {u"Zoe", u"Adam", u"Mia"}) ASSERT_EQ(Save(Card(n, "1")).cause, 0);
  constexpr t_OperationType kNext = MAPI_SMPB_READ_NEXT_REQ, kPrev = MAPI_SMPB_READ_PREV_REQ;
  struct Row {
    t_OperationType op;
    u16 record;
    const char* s;
    std::u16string name;
    u8 cause;
  } rows[] = {
      {kNext, 0, "", u"Adam", 0},  {kNext, 1, "", u"Mia", 0},
      {kNext, 2, "", u"Zoe", 0},   {kNext, 3, "", u"", SMPB_CAUSE_INCORRECT},
      {kPrev, 3, "", u"Mia", 0},   {kPrev, 2, "", u"Adam", 0},
      {kPrev, 0, "", u"", SMPB_CAUSE_INCORRECT},     {kNext, 0xFFFF, "", u"", SMPB_CAUSE_INCORRECT},
      {kNext, 1, "M", u"", SMPB_CAUSE_INCORRECT},
  };
  for (const Row& r : rows) {
    const Found f = Read(2, r.record, r.s, SMPB_LT_PHONEBOOK, 0, r.op);
    EXPECT_EQ(f.cause, r.cause) << std::hex << r.op << " " << r.record;
    EXPECT_EQ(f.name, r.name) << std::hex << r.op << " " << r.record;
  }
  // The services, to whoever asks.
  Ask(MAPI_SMPB_SERVICES_REQ, t_upv_AppiMsgHeader{}, PROCESS_ATPCTM);
  ASSERT_EQ(Of(MAPI_SMPB_SERVICES_CNF).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMPB_SERVICES_CNF)[0].to, PROCESS_ATPCTM);
}

}  // namespace
