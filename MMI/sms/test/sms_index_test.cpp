// Message index: chains, deletions, sorting, status changes, saving,
// reports, reading for display, numbers, texts and the header writer.
#include <cstring>

#include "look.h"
#include "sms7scr.h"
#include "smstest.h"

using namespace smstest;

// Checks how stored messages become the inbox and outbox lists, and how those lists follow every
// later change. Most tests put messages into SIM record images or the phone memory file, have the
// index built from them, call one operation, and then compare the list entries, the record images
// and the file bytes. The stores and lists are globals shared by the production code and the
// tests, so the order of set-up calls matters. The tests at the end of the chain that need no
// index check number matching, time texts and the user data header alone.
class SmsIndex : public SmsTest {
 protected:
  void SetUp() override {
    SmsTest::SetUp();
    sms1_3MeInit();
  }
  // SIM positions count from 1 while the image array counts from 0, so pos must be at least 1. The
  // record has to be filled before the insert, which takes its data from that image.
  static void Sim(u8 pos, u8 status, const char* number, Part p = {0, 0, 0}, u8 second = 0) {
    SimRecord(pos, status, number, p, second);
    sms3_01SmsInsertMsgIntoMenuTable(&a_spm_RecordImage[pos - 1], pos, 0);
  }
  // Gives the store position held in each slot of a chain, in sequence order. A single message has
  // no chain block and gives an empty vector.
  static std::vector<u16> Slots(u16 index) {
    std::vector<u16> v;
    const T_sms_ConcMsgInfo* c = ga_sms_InboxMenuTable[index].p_ConcMsgInfo;
    for (u8 k = 0; c && k < c->v_ConcMsgMax; ++k) v.push_back(c->p_SmsIndexList[k].v_AbsPos);
    return v;
  }
};

TEST_F(SmsIndex, ChainsCollectTheirParts) {
  // 0xFFFF is the position of a slot whose part has not arrived.
  constexpr u16 N = 0xFFFF;
  // Part 2 twice: the copy starts a second chain (inserted on top).
  Sim(1, 1, "1002", {7, 3, 1});
  Sim(2, 1, "1002", {7, 3, 2});
  Sim(3, 1, "1002", {7, 3, 2});
  ASSERT_EQ(gv_NbInboxList, 2);
  // The first chain has sunk to index 1 because a new inbox entry goes in at index 0. A part sits
  // at its sequence less one, so parts 1 and 2 fill the first two slots and the third stays empty.
  EXPECT_EQ(Slots(1), (std::vector<u16>{1, 2, N}));
  EXPECT_EQ(Slots(0), (std::vector<u16>{N, 3, N}));
  // A sequence above the total: last slot of a new chain.
  Sim(4, 1, "1003", {8, 2, 5});
  EXPECT_EQ(Slots(0), (std::vector<u16>{N, 4}));
  // Another reference or number is another message; a sequence of 0 is a single.
  Sim(5, 1, "1002", {9, 3, 3});
  Sim(6, 1, "1004", {7, 3, 3});
  Sim(7, 1, "1005", {1, 3, 0});
  EXPECT_EQ(gv_NbInboxList, 6);
  EXPECT_EQ(ga_sms_InboxMenuTable[0].p_ConcMsgInfo, nullptr);
  EXPECT_EQ(ga_sms_InboxMenuTable[0].v_AbsPos, 7);
  u8 total, present;
  // Six entries exist and the oldest is at index 5: the chain of positions 1 and 2, with two of
  // its three parts present.
  EXPECT_EQ(sms3_58GetNbConcatMsg(SMS_LIST_INBOX, 5, &total, &present), 1);
  EXPECT_EQ(total, 3);
  EXPECT_EQ(present, 2);
  EXPECT_EQ(sms3_87GetListIndex(SMS_LIST_INBOX, 5), 108);
}

// A chain holds at most 12 parts. With a total of 13 the chain already counts as complete at part
// 12, and part 13 opens a second chain, where it takes the last slot because its sequence lies
// above the 12 available.
TEST_F(SmsIndex, ThirteenPartsFillOneChainAndStartAnother) {
  bool complete = false;
  for (u8 s = 1; s <= 13; ++s) {
    t_spm_AppiReceiveMsgInd m{};
    m.v_MessageStatus = 3;
    m.v_PosInSim = s;
    // The indication carries only a status and a position, so the number and the chain data must
    // be in the record image before the call.
    SimRecord(s, 3, "1002", {42, 13, s});
    complete = sms3_50ReceiveNewMsg(&m);
    if (s == 12) {
      EXPECT_TRUE(complete);
    }
  }
  EXPECT_FALSE(complete);
  ASSERT_EQ(gv_NbInboxList, 2);
  EXPECT_EQ(ga_sms_InboxMenuTable[1].p_ConcMsgInfo->v_NbToReceive, 0);
  EXPECT_EQ(ga_sms_InboxMenuTable[1].p_ConcMsgInfo->v_ConcMsgMax, 12);
  EXPECT_EQ(Slots(0).back(), 13);
}

TEST_F(SmsIndex, DeletingSimPartsEmptiesTheChainLast) {
  Sim(1, 1, "1002", {7, 3, 1});
  Sim(2, 1, "1002", {7, 3, 2});
  Sim(3, 1, "1002", {7, 3, 3});
  // Removes the part at SIM position 2 only. The entry stays in the list as long as one part is
  // left, here positions 1 and 3.
  sms3_73DeleteIndexListbyAbsPos(0, false, 2, 0);
  EXPECT_EQ(sms3_71GetNumMsgOfMenuIndex(0, SMS_LIST_INBOX), 2);
  EXPECT_FALSE(sms3_69CheckAllConcMsgDeleted(0, false));
  EXPECT_EQ(sms3_43GetSimAbsPos(0, false), 1);
  // Each call takes one remaining part. The second one empties the chain, which must remove the
  // list entry and release the chain block as well.
  sms3_44DeleteSimIndexList(0, SMS_LIST_INBOX);
  sms3_44DeleteSimIndexList(0, SMS_LIST_INBOX);
  EXPECT_EQ(gv_NbInboxList, 0);
  EXPECT_EQ(gv_SmsFirstConcMsgInfo, nullptr);
}

TEST_F(SmsIndex, DeleteAllOfPhoneMemoryKeepsLockedUnlessAsked) {
  auto f = std::vector<u8>(SMS_FILE_SIZE, 0xFF);
  // A phone record is 198 bytes long, so slot n starts at n * 198, with its status in byte 1. A
  // file filled with 0xFF has no used records.
  auto put = [&](u16 slot, const std::vector<u8>& r) { std::memcpy(&f[slot * 198], r.data(), 198); };
  put(0, MeRecord(1, "1002"));
  // 0x81 is a read message, status 1, with the lock bit 0x80 set.
  put(1, MeRecord(0x81, "1003"));
  put(2, MeRecord(5, "1004"));
  put(3, MeRecord(1, "1005", {3, 2, 1}));
  PutFile(f);
  // Rewriting the file does not change the index. It is cleared first, then the SIM part goes in,
  // and sms1_3MeInit adds the phone records, so that part 1 from the phone joins part 2 from the
  // SIM in one entry.
  sms3_67InitMenuTable(false);
  Sim(1, 1, "1005", {3, 2, 2});
  sms1_3MeInit();
  ASSERT_EQ(gv_NbInboxList, 3);
  sms3_63DeleteAllMeInboxAndOutbox(SMS_LIST_INBOX);
  // 1002 is gone and 1003 is kept by its lock. 1005 loses its phone part, record 3, but stays
  // listed through its SIM part. The outbox entry 1004 is not touched.
  EXPECT_THAT(Numbers(SMS_LIST_INBOX), ::testing::UnorderedElementsAre("1003", "1005"));
  EXPECT_EQ(gv_NbOutboxList, 1);
  const auto g = File();
  EXPECT_EQ(g[0], 0xFF);
  EXPECT_EQ(g[198 + 1], 0x81);
  EXPECT_EQ(g[3 * 198], 0xFF);
  gv_NotKeepLock = 1;
  sms3_63DeleteAllMeInboxAndOutbox(SMS_LIST_INBOX);
  EXPECT_THAT(Numbers(SMS_LIST_INBOX), ::testing::ElementsAre("1005"));  // its SIM part stays
  EXPECT_EQ(File()[198], 0xFF);
}

TEST_F(SmsIndex, InboxSortsUnreadFirstNewestFirstAndOutboxUnsentFirst) {
  // SIM stamps differ by the second; equal stamps keep their order.
  Sim(1, 1, "r1", {}, 10);
  Sim(2, 3, "u1", {}, 5);
  Sim(3, 1, "r2", {}, 30);
  Sim(4, 3, "u2", {}, 50);
  Sim(5, 1, "r3", {}, 30);
  // Before sorting the list reads r3, u2, r2, u1, r1, the last inserted on top. Unread outranks
  // time, so u1 with second 5 still comes before r2 with second 30.
  sms3_04SmsSortMenuTable(3, SMS_LIST_INBOX);
  // r2 and r3 tie: they keep the order the unread pass left them in.
  EXPECT_THAT(Numbers(SMS_LIST_INBOX), ::testing::ElementsAre("u2", "u1", "r2", "r3", "r1"));
  Sim(10, 5, "s1");
  Sim(11, 7, "t1");
  Sim(12, 5, "s2");
  Sim(13, 7, "t2");
  sms3_04SmsSortMenuTable(5, SMS_LIST_OUTBOX);
  // All four stamps are equal, so only the grouping is checked: both entries of status 7 come
  // before those of status 5.
  const auto o = Numbers(SMS_LIST_OUTBOX);
  ASSERT_EQ(o.size(), 4u);
  EXPECT_EQ(o[0][0], 't');
  EXPECT_EQ(o[1][0], 't');
}

TEST_F(SmsIndex, PhoneTimeStampsCompareInReadingOrder) {
  // 2026-12-15 09:59:59 against 2026-12-15 10:00:00, swapped nibbles.
  auto f = std::vector<u8>(SMS_FILE_SIZE, 0xFF);
  // Compared as raw bytes, hour 09 stored as 0x90 would be later than hour 10 stored as 0x01. The
  // nibbles have to be swapped before comparing, which makes 111 the newer one.
  const auto a = MeRecord(1, "222", {}, {0x62, 0x21, 0x51, 0x90, 0x95, 0x95, 0});
  const auto b = MeRecord(1, "111", {}, {0x62, 0x21, 0x51, 0x01, 0x00, 0x00, 0});
  std::memcpy(&f[0], b.data(), 198);
  std::memcpy(&f[198], a.data(), 198);
  PutFile(f);
  sms3_67InitMenuTable(false);
  sms1_3MeInit();
  EXPECT_THAT(Numbers(SMS_LIST_INBOX), ::testing::ElementsAre("111", "222"));
}

TEST_F(SmsIndex, StatusChangesReachFileImagesAndEntry) {
  auto f = std::vector<u8>(SMS_FILE_SIZE, 0xFF);
  auto put = [&](u16 slot, const std::vector<u8>& r) { std::memcpy(&f[slot * 198], r.data(), 198); };
  put(0, MeRecord(3, "1002"));
  put(1, MeRecord(27, "1003"));
  put(2, MeRecord(7, "1004"));
  PutFile(f);
  sms3_67InitMenuTable(false);
  sms1_3MeInit();
  // The change clears bit 1 of the status: 3 becomes 1, and the report's 27 becomes 25. In the
  // outbox 7 becomes 5 in the same way.
  for (u16 i = 0; i < gv_NbInboxList; ++i) EXPECT_TRUE(sms3_32ChangeStatusMe(i, SMS_LIST_INBOX, 3));
  gs_MultiDest.TotalNumber = 1;
  // Destinations are numbered from 1. The first one replaces the number 1004 in both the record
  // image and the list entry.
  std::strcpy(gs_MultiDest.User[1], "+4912345");
  EXPECT_TRUE(sms3_32ChangeStatusMe(0, SMS_LIST_OUTBOX, 7));
  const auto g = File();
  EXPECT_EQ(g[1], 1);
  EXPECT_EQ(g[198 + 1], 25);
  EXPECT_EQ(g[2 * 198 + 1], 5);
  EXPECT_EQ(ga_sms_PhoneRecordImage[2].v_Status, 5);
  EXPECT_STREQ(ga_sms_PhoneRecordImage[2].a_OaDa, "+4912345");
  EXPECT_STREQ(ga_sms_OutboxMenuTable[0].a_OaDa, "+4912345");
  // SIM images: the supervisor writes the card.
  Sim(1, 3, "1009");
  Sim(2, 7, "1010");
  EXPECT_TRUE(sms3_55ChangeStatusSimRecordImage(SMS_LIST_INBOX, 0, nullptr));
  // The SIM message is at outbox index 1, behind the phone message already there, and not on top
  // as in the inbox.
  EXPECT_TRUE(sms3_55ChangeStatusSimRecordImage(SMS_LIST_OUTBOX, 1, "777"));
  EXPECT_EQ(a_spm_RecordImage[0].v_Status, 1);
  EXPECT_EQ(a_spm_RecordImage[1].v_Status, 5);
  EXPECT_STREQ(ga_sms_OutboxMenuTable[1].a_OaDa, "777");
}

TEST_F(SmsIndex, SavingTakesItsPartsFromTheHeaderAndNeedsRoomForAll) {
  std::memset(ga_SmsWriteBuf, 0, sizeof ga_SmsWriteBuf);
  for (u8 k = 0; k < 3; ++k) {
    // A SUBMIT to 1002 with a header. The length 8 covers six header octets and two letters; the
    // header gives reference 9, total 3 and sequence k + 1. The save call receives only a status,
    // so the count of three comes from here.
    const u8 t[] = {0x41, 0x00, 0x04, 0x81, 0x01, 0x20, 0x00, 0x04, 0x08, 5, 0, 3, 9, 3, static_cast<u8>(k + 1), 'a', 'b'};
    std::memcpy(ga_SmsWriteBuf[k].a_Tpdu, t, sizeof t);
  }
  // Room for two only: nothing is written.
  for (u16 n = 0; n < 198; ++n) ga_sms_PhoneRecordImage[n].v_Status = 1;
  const auto before = File();
  EXPECT_FALSE(sms3_40SaveMeMsg(7));
  EXPECT_EQ(File(), before);
  EXPECT_EQ(gv_NbOutboxList, 0);
  for (u16 n = 0; n < 198; ++n) ga_sms_PhoneRecordImage[n].v_Status = 0;
  ASSERT_TRUE(sms3_40SaveMeMsg(7));
  ASSERT_EQ(gv_NbOutboxList, 1);
  EXPECT_EQ(ga_sms_OutboxMenuTable[0].p_ConcMsgInfo->v_NbToReceive, 0);
  // Record 2 holds the third part, which shows that the parts went into records 0 to 2.
  EXPECT_EQ(File()[2 * 198 + 1], 7);
}

TEST_F(SmsIndex, ReportWithoutSimPositionGoesToTheFirstFreePhoneRecord) {
  // Marks record 0 as used in the image alone, so the report must go to record 1, whose bytes
  // start at 198.
  ga_sms_PhoneRecordImage[0].v_Status = 1;
  // The zeroed structure leaves the SIM position at 0, which sends the report to phone memory.
  t_spm_AppiReceiveMsgInd m{};
  m.v_MessageStatus = 27;
  t_spm_StatusReportTPDU& r = m.u_MsgTPDU.s_StatusReport;
  r.v_BitFieldByte1 = 0xFE;
  r.v_MsgRef = 0x33;
  r.s_RecipAdd.v_TonNpi = 0x81;
  std::strcpy(r.s_RecipAdd.a_PhoneNumber, "1002");
  r.v_PreviousMsgStatus = 0x41;
  EXPECT_TRUE(sms3_50ReceiveNewMsg(&m));
  const auto g = File();
  EXPECT_EQ(g[198 + 1], 27);
  // The message itself starts at byte 14 of a record. Of the 0xFE given in the first octet only
  // bits 2 and 5 remain, giving 0x24; the reference follows, and the delivery status is at byte
  // 185.
  EXPECT_EQ(g[198 + 14], 0x24);
  EXPECT_EQ(g[198 + 15], 0x33);
  EXPECT_EQ(g[198 + 185], 0x41);
  ASSERT_EQ(gv_NbInboxList, 1);
  EXPECT_STREQ(sms3_86GetListName(ga_sms_InboxMenuTable, 0), "Delivery report");
  EXPECT_TRUE(sms3_163CheckNotNormalMsg(SMS_LIST_INBOX, 0));
  EXPECT_EQ(sms3_16PlayMessage(SMS_LIST_INBOX, 0, 0), SMS_READ_REPORT);
  EXPECT_EQ(std::string(ga_StatusReport).substr(0, 12), "1002\nFailed\n");
  // Unknown status: nothing indexed.
  m.v_MessageStatus = 1;
  EXPECT_FALSE(sms3_50ReceiveNewMsg(&m));
  EXPECT_EQ(gv_NbInboxList, 1);
}

TEST_F(SmsIndex, ReadingForDisplay) {
  EXPECT_EQ(sms3_16PlayMessage(2, 0, 0), SMS_READ_BAD_LIST);
  Sim(1, 1, "1002");
  ASSERT_EQ(sms3_16PlayMessage(SMS_LIST_INBOX, 0, 0), SMS_READ_OK);
  EXPECT_FALSE(sms3_163CheckNotNormalMsg(SMS_LIST_INBOX, 0));
  EXPECT_EQ(g_Played.event, 20);
  EXPECT_EQ(g_Played.count, 1);
  EXPECT_EQ(gv_SmsMsgType, 0);
  // The low two bits of the first octet are 0 for a DELIVER.
  EXPECT_EQ(ga_SmsReadBuf[0].a_Tpdu[0] & 3, 0);
  EXPECT_STREQ(gp_SmsSender, "1002");
  g_Played.refuse = true;
  EXPECT_EQ(sms3_16PlayMessage(SMS_LIST_INBOX, 0, 0), SMS_READ_INCOMPATIBLE);
  g_Played.refuse = false;
  // Part 1 missing, then parts 1, 2, 4 of 4: two shown.
  Sim(2, 1, "1003", {5, 3, 2});
  // Without part 1 there is nothing to begin with, so the message is refused as incomplete and not
  // shown from part 2.
  EXPECT_EQ(sms3_16PlayMessage(SMS_LIST_INBOX, 0, 0), SMS_READ_INCOMPLETE);
  Sim(3, 1, "1004", {6, 4, 1});
  Sim(4, 1, "1004", {6, 4, 2});
  Sim(5, 1, "1004", {6, 4, 4});
  g_Played = {};
  // Display runs up to the first gap: parts 1 and 2 are handed over, and part 4 is left out
  // because 3 is missing.
  EXPECT_EQ(sms3_16PlayMessage(SMS_LIST_INBOX, 0, 0), SMS_READ_OK);
  EXPECT_EQ(g_Played.count, 2);
  // A phone record of a type that is neither DELIVER nor SUBMIT.
  auto f = File();
  auto r = MeRecord(1, "1005");
  // Byte 14 is the first octet of the message, and its low two bits give the type.
  r[14] = 0x02;
  std::memcpy(&f[0], r.data(), 198);
  PutFile(f);
  sms3_67InitMenuTable(false);
  sms1_3MeInit();
  // Clearing the index also dropped the SIM entries made above, so index 0 is now the phone
  // record.
  ASSERT_EQ(gv_NbInboxList, 1);
  EXPECT_EQ(sms3_16PlayMessage(SMS_LIST_INBOX, 0, 0), SMS_READ_INVALID);
  EXPECT_TRUE(sms3_163CheckNotNormalMsg(SMS_LIST_INBOX, 0));
}

// The read path keeps the message read in the read confirmation's form;
// code 3 puts its text into the edit buffer's second entry.
TEST_F(SmsIndex, TheMessageReadIsKeptAsTheReadConfirmation) {
  auto f = std::vector<u8>(SMS_FILE_SIZE, 0xFF);
  const auto a = MeRecord(1, "1002", {}, {0x62, 0x21, 0x51, 0x01, 0x20, 0x30, 0x00}, "Hello there");
  const auto b = MeRecord(5, "1003", {}, {}, "Sent text");
  std::memcpy(&f[0], a.data(), 198);
  std::memcpy(&f[198], b.data(), 198);
  PutFile(f);
  sms3_67InitMenuTable(false);
  sms1_3MeInit();
  Sim(4, 1, "1004");
  ASSERT_EQ(gv_NbInboxList, 2);
  // Prepares the edit buffer with a known first entry, runs the store task, and returns the second
  // entry. A null pointer becomes an empty string, since std::string cannot be built from null.
  auto Second = [] {
    t_mcc m{};
    m.v_attrib2 = TASK_SMS_STORE_MSG;
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer("first");
    sms0_5task(&m);
    const char* first = lk3_3ReadEditBuffer();
    EXPECT_STREQ(first != nullptr ? first : "", "first") << "the first entry stays, the position back on it";
    lk3_1SetEditBufferPosition(2);
    const char* t = lk3_3ReadEditBuffer();
    return std::string(t == nullptr ? "" : t);
  };
  // Must run before the first message is read, as it checks the empty state.
  EXPECT_EQ(Second(), "") << "nothing read yet";
  for (u16 i = 0; i < gv_NbInboxList; ++i) {
    ASSERT_EQ(sms3_16PlayMessage(SMS_LIST_INBOX, i, 0), SMS_READ_OK);
    // The order of the phone and SIM messages is not assumed; the location of each entry decides
    // which values to expect. A phone message reports SIM position 0.
    const bool sim = ga_sms_InboxMenuTable[i].v_Location != SMS_LOC_ME;
    EXPECT_EQ(gs_ReadMsgCnf.v_MessageStatus, 1);
    EXPECT_EQ(gs_ReadMsgCnf.v_ListId, SMS_LIST_INBOX);
    EXPECT_EQ(gs_ReadMsgCnf.v_PosInSim, sim ? 4 : 0);
    EXPECT_STREQ(gs_ReadMsgCnf.u_MsgTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, sim ? "1004" : "1002");
    if (!sim) {
      EXPECT_EQ(Second(), "Hello there");
    }
  }
  ASSERT_EQ(gv_NbOutboxList, 1);
  ASSERT_EQ(sms3_16PlayMessage(SMS_LIST_OUTBOX, 0, 0), SMS_READ_OK);
  EXPECT_EQ(gs_ReadMsgCnf.v_MessageStatus, 5);
  // An outbox message fills the SUBMIT member of the union, where the inbox ones above fill the
  // DELIVER member.
  EXPECT_STREQ(gs_ReadMsgCnf.u_MsgTPDU.s_Submit.s_DestAdd.a_PhoneNumber, "1003");
  EXPECT_EQ(Second(), "Sent text");
}

TEST_F(SmsIndex, MelodyEndFollowedByAnEmptyOctetBecomesASpace) {
  const std::string body = "BEGIN:IMELODY\nEND:IMELODY\n";
  struct Case {
    // An empty octet is 0xFF, or 0x00 followed by 0xFF. A 0x00 followed by 0x41 is real data and
    // must stay, as must an ordinary letter.
    std::vector<u8> tail;
    u8 want;
  } cases[] = {{{0xFF}, ' '}, {{0x00, 0xFF}, ' '}, {{0x00, 0x41}, 0x00}, {{'x'}, 'x'}};
  for (const auto& c : cases) {
    // Built from iterators so that a 0x00 in the tail does not end the string. The 40 letters keep
    // text behind the octet being checked.
    std::string text = body + std::string(c.tail.begin(), c.tail.end()) + std::string(40, 'z');
    auto f = std::vector<u8>(SMS_FILE_SIZE, 0xFF);
    const auto r = MeRecord(1, "1002", {}, {0x62, 0x21, 0x51, 0x01, 0x20, 0x30, 0x00}, text);
    std::memcpy(&f[0], r.data(), 198);
    PutFile(f);
    sms3_67InitMenuTable(false);
    sms1_3MeInit();
    ASSERT_EQ(sms3_16PlayMessage(SMS_LIST_INBOX, 0, 0), SMS_READ_OK);
    t_sms_Tpdu t;
    ASSERT_TRUE(sms_ParseTpdu(ga_SmsReadBuf[0].a_Tpdu, SMS_PACKET_TPDU, &t));
    // The body is 26 characters long, so this is the octet right after the melody's closing line.
    EXPECT_EQ(t.p_Ud[body.size()], c.want) << int(c.tail[0]);
  }
}

// The digits are compared from the last one backwards, and a leading plus does not count.
// 5551234567 and 5559234567 agree in their last six digits but differ in the seventh, which is
// still a mismatch. Two empty numbers do not match either.
TEST(SmsText, PhoneNumbersMatchFromTheRight) {
  struct {
    const char *a, *b;
    bool match;
  } cases[] = {
      {"+491234567890", "91234567890", true},  // 10 equal digits reach max(10, 9, 6)
      {"12345", "012345", false},              // under 6 digits: equal lengths only
      {"12345", "12345", true},
      {"", "", false},
      {"1234567", "991234567", true},          // the shorter is used up
      {"123456789", "999123456789", false},    // lengths apart by 3
      {"5551234567", "5559234567", false},
      {"+12345678", "12345678", true},
  };
  for (const auto& c : cases) EXPECT_EQ(sms3_76CmpPhoneNumber(c.a, c.b), c.match) << c.a << " " << c.b;
}

TEST(SmsText, TwelveHourClockAndDateFormats) {
  // Midnight and noon both read 12, and only the flag tells them apart; 13 to 23 become 01 to 11.
  struct {
    u8 h;
    const char* text;
    bool pm;
  } cases[] = {{0, "12", false}, {1, "01", false}, {11, "11", false}, {12, "12", true}, {13, "01", true}, {23, "11", true}};
  for (const auto& c : cases) {
    char t[3];
    bool pm;
    sms3_68ConvTo12HourFormat(c.h, t, &pm);
    EXPECT_STREQ(t, c.text);
    EXPECT_EQ(pm, c.pm) << int(c.h);
  }
  // Swapped nibbles again: 26-12-15, 13:05:09. Format 1 puts the year first and uses the 12-hour
  // clock with a P for afternoon; format 0 puts the day first and uses 24 hours.
  const u8 stamp[7] = {0x62, 0x21, 0x51, 0x31, 0x50, 0x90, 0};
  gv_SmsDateFormat = 1, gv_SmsTimeFormat = 1;
  sms3_67ConvertTimeString(stamp);
  EXPECT_STREQ(ga_SmsDateString, "26/12/15");
  EXPECT_STREQ(ga_SmsTimeString, "01:05:09P");
  gv_SmsDateFormat = 0, gv_SmsTimeFormat = 0;
  sms3_67ConvertTimeString(stamp);
  EXPECT_STREQ(ga_SmsDateString, "15/12/26");
  EXPECT_STREQ(ga_SmsTimeString, "13:05:09");
}

TEST(SmsText, HeaderWriterPortsAndConcatenation) {
  // The second port field is written before the first. One port above 0xFF, such as 0x100, makes
  // both take two bytes. The chain element is added only for a total above 1, raising the length
  // octet from 4 to 9.
  struct {
    t_sms_Udh h;
    u8 room;
    std::vector<u8> want;
  } cases[] = {
      {{0x10, 0x20, 0, 1, 1}, 20, {4, 4, 2, 0x20, 0x10}},
      {{0x100, 0x20, 0, 1, 1}, 20, {6, 5, 4, 0, 0x20, 1, 0}},
      {{1, 2, 7, 3, 2}, 20, {9, 4, 2, 2, 1, 0, 3, 7, 3, 2}},
      {{1, 2, 7, 3, 2}, 9, {}},
      {{1, 2, 0, 1, 1}, 4, {}},
      {{1, 2, 0, 1, 1}, 1, {}},
  };
  for (const auto& c : cases) {
    u8 b[32] = {};
    // Either the whole header fits or nothing is written and 0 is returned: the header with both
    // elements takes ten bytes, so a room of 9 gives none.
    const u8 n = sms3_100WriteDataHeader(b, c.room, &c.h, 0);
    EXPECT_EQ(std::vector<u8>(b, b + n), c.want) << int(c.room);
  }
}

TEST_F(SmsIndex, PhonebookNamesFollowTheNumbers) {
  Sim(1, 1, "+491701234567");
  Sim(2, 1, "01701234567");
  Sim(3, 1, "555");
  // The search call below has no list parameter, so the current list has to be set first.
  gv_SmsListType = SMS_LIST_INBOX;
  char n[23];
  ASSERT_TRUE(sms3_85GetMenuIndexToSearch(0, 2, n));
  EXPECT_STREQ(n, "555");
  // An empty name records that the search found nothing. The entry is not offered again, and its
  // number is shown as the name.
  sms3_84SearchSameNumAndPutName(SMS_LIST_INBOX, 0, "");
  ASSERT_TRUE(sms3_85GetMenuIndexToSearch(0, 2, n));
  // The name goes to index 2 as well, because +491701234567 and 01701234567 share their last ten
  // digits. That leaves nothing to search.
  sms3_84SearchSameNumAndPutName(SMS_LIST_INBOX, 1, "Anna");
  EXPECT_FALSE(sms3_85GetMenuIndexToSearch(0, 2, n));
  EXPECT_STREQ(sms3_86GetListName(ga_sms_InboxMenuTable, 1), "Anna");
  EXPECT_STREQ(sms3_86GetListName(ga_sms_InboxMenuTable, 2), "Anna");
  EXPECT_STREQ(sms3_86GetListName(ga_sms_InboxMenuTable, 0), "555");
  sms3_75ProcessPhonebookChangeEvent("555", "Bo", 1);
  EXPECT_STREQ(sms3_86GetListName(ga_sms_InboxMenuTable, 0), "Bo");
  // Taking the name away clears the searched mark, so 555 is looked up again; the last check of
  // this test relies on it.
  sms3_75ProcessPhonebookChangeEvent("555", nullptr, 2);
  EXPECT_FALSE(ga_sms_InboxMenuTable[0].v_PhonebookSearched);
  // A new message from a named number takes that name without a search.
  Sim(4, 3, "+491701234567");
  EXPECT_FALSE(sms3_68PutNumForSearch(SMS_LIST_INBOX, true, 0, 3));
  EXPECT_STREQ(ga_sms_InboxMenuTable[0].v_Name, "Anna");
  EXPECT_TRUE(sms3_68PutNumForSearch(SMS_LIST_INBOX, false, 0, 3));
  EXPECT_STREQ(gv_SmsPhoneNumber, "555");
}

TEST_F(SmsIndex, TransferCopiesTheMessageIntoPhoneMemory) {
  Sim(1, 3, "1002");
  gv_SmsListType = SMS_LIST_INBOX;
  // Fills the buffer that the transfer writes from. The buffer keeps its contents, so the second
  // transfer below fails for lack of room and not for lack of data.
  sms3_51CopyMsgToSaveBuffer(SMS_LIST_INBOX, 0);
  ASSERT_TRUE(sms3_52TransferMsgToMe());
  const auto g = File();
  // The source was unread, status 3, yet the copy is stored as read.
  EXPECT_EQ(g[1], 1);  // read, in the inbox
  EXPECT_EQ(g[2], 0);  // no service centre
  EXPECT_EQ(std::string(g.begin() + 190, g.begin() + 198), "DEADBEEF");
  EXPECT_EQ(g[198 + 1], 0xFF);  // one packet, one record
  EXPECT_STREQ(ga_sms_PhoneRecordImage[0].a_OaDa, "1002");
  // The SIM original stays listed beside the copy, which is on top.
  ASSERT_EQ(gv_NbInboxList, 2);
  EXPECT_EQ(ga_sms_InboxMenuTable[0].v_Location, SMS_LOC_ME);
  // No free record: nothing more is written.
  for (auto& i : ga_sms_PhoneRecordImage) i.v_Status = 1;
  EXPECT_FALSE(sms3_52TransferMsgToMe());
  EXPECT_EQ(gv_NbInboxList, 2);
}

TEST_F(SmsIndex, PartQueriesAcrossBothStores) {
  auto f = std::vector<u8>(SMS_FILE_SIZE, 0xFF);
  // 0x83 is an unread message with the lock bit. Its part 3 completes the chain whose parts 1 and
  // 2 are at SIM positions 4 and 9.
  const auto r = MeRecord(0x83, "1002", {5, 3, 3});
  std::memcpy(&f[7 * 198], r.data(), 198);
  PutFile(f);
  sms3_67InitMenuTable(false);
  Sim(4, 1, "1002", {5, 3, 1});
  Sim(9, 3, "1002", {5, 3, 2});
  Sim(12, 7, "1003");
  sms1_3MeInit();
  ASSERT_EQ(gv_NbInboxList, 1);
  EXPECT_EQ(sms3_90GetNumOfSimOrMeInMenuTable(0, SMS_LIST_INBOX, SMS_LOC_SIM), 2);
  EXPECT_EQ(sms3_90GetNumOfSimOrMeInMenuTable(0, SMS_LIST_INBOX, SMS_LOC_ME), 1);
  EXPECT_EQ(sms3_31GetAbsPosByStatus(0, SMS_LIST_INBOX, SMS_LOC_SIM, 3), 9);
  // The lock bit is ignored in the comparison, so 0x83 is found as status 3. Phone positions count
  // from 0, which makes this record 7.
  EXPECT_EQ(sms3_31GetAbsPosByStatus(0, SMS_LIST_INBOX, SMS_LOC_ME, 3), 7);
  EXPECT_EQ(sms3_31GetAbsPosByStatus(0, SMS_LIST_INBOX, SMS_LOC_ME, 1), 0xFFFF);
  u16 pos[12];
  // Collects the SIM positions whose status is 1 and ends the list with 0xFFFF; position 9 is left
  // out because its status is 3.
  EXPECT_TRUE(sms3_56SetTobeReadSentListSim(SMS_LIST_INBOX, 0, pos, 1));
  EXPECT_EQ(pos[0], 4);
  EXPECT_EQ(pos[1], 0xFFFF);
  // Counts parts and not messages: the inbox has one entry but two SIM records.
  EXPECT_EQ(sms3_88GetNumSimMsgByList(SMS_LIST_INBOX), 2);
  EXPECT_EQ(sms3_48GetFirstUsedSimAbsPos(), 4);
  u16 index, at;
  EXPECT_TRUE(sms3_61GetSimFirstMenuIndexAndAbsPosByMenuId(SMS_LIST_OUTBOX, &index, &at));
  EXPECT_EQ(at, 12);
  EXPECT_FALSE(sms3_47MsgExistByMenuAndLocation(SMS_LIST_OUTBOX, SMS_LOC_ME));
  gv_SmsListType = SMS_LIST_INBOX;
  EXPECT_EQ(sms3_102GetMeMsgStatus(0), 128);
  u8 s, loc, inc;
  u16 p;
  sms3_18GetRepresentativeMsgInfo(SMS_LIST_INBOX, 0, &s, &p, &loc, &inc);
  // The locked, unread phone part speaks for the whole message, though it is the last of the
  // chain. The location still says that both stores are used.
  EXPECT_EQ(s, 0x83);
  EXPECT_EQ(loc, SMS_LOC_BOTH);
  EXPECT_EQ(p, 7);
  EXPECT_EQ(inc, 0);
  EXPECT_EQ(sms3_87GetListIndex(SMS_LIST_INBOX, 0), 129);
}

// A full list takes nothing more; list icons of read and unread messages.
TEST_F(SmsIndex, FullListAndReadIcons) {
  Sim(1, 3, "1002");
  Sim(2, 1, "1003");
  EXPECT_EQ(sms3_87GetListIndex(SMS_LIST_INBOX, 0), 107);  // read
  EXPECT_EQ(sms3_87GetListIndex(SMS_LIST_INBOX, 1), 106);  // unread
  const t_sms_MenuTable first = ga_sms_InboxMenuTable[0];
  // Only the count is raised; two entries are really filled. An insert would shift the entry at
  // index 0, which the byte comparison would notice.
  gv_NbInboxList = SMS_LIST_MAX;
  Sim(3, 1, "1004");
  EXPECT_EQ(gv_NbInboxList, SMS_LIST_MAX);
  EXPECT_EQ(std::memcmp(&ga_sms_InboxMenuTable[0], &first, sizeof first), 0);
  // Puts the true count back, so that nothing running afterwards takes unfilled entries for
  // messages.
  gv_NbInboxList = 2;
}
