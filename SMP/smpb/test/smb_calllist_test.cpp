// The phonebook store's call lists: the order table loaded from the
// parameter store, saves with their duplicates and links to the cards,
// reads by rank, deletes and the list statuses.
#include "smbrig.h"

using namespace smbrig;
using smbtest::Card;
using smbtest::TextOf;

namespace {

// One bit stands for one sub-list, so values can be joined: kMissed | kReceived is 0x0300 and
// reads both at once. Saves and deletes take a single bit and refuse a joined value.
constexpr u16 kMissed = 0x0100, kReceived = 0x0200, kDialled = 0x0400;

// ReadCall fills this by position, so the order of the fields must match its return statements. A
// rank_in_list of 0 marks a failed read, as ranks start at 1.
struct Call {
  std::string number;
  u16 rank_in_list;
  u16 list;
  std::u16string name;
  u8 alphabet;
  u8 date0;
};

// The helpers that talk to the store send one request with Ask and turn the recorded answers into
// a plain value to compare. They look for exactly one confirmation or error, so they count on the
// record holding the answers to that request alone; a test that sends its messages by hand has to
// clear g_Got first.
class CallList : public StoreTest {
 protected:
  // Gives 0 for a confirmed save, the cause for a refused one and 0xEE when neither answer came
  // exactly once, so that silence cannot pass for success. The confirmation must also name the
  // sub-list that was asked for.
  static u8 SaveCall(u16 vp_List, const char* pp_Number, u8 vp_Date = 1, u16 vp_Physical = 0) {
    t_smb_MapiSaveClReq r{};
    r.v_ListTypeOnAppi = vp_List;
    r.v_RecordIdPhysical = vp_Physical;
    r.s_Record.a_Datation[0] = vp_Date;
    r.s_Record.s_PhoneNum.v_TonNpi = UPV_TONNPI_UNKNOWN;
    std::strncpy(r.s_Record.s_PhoneNum.a_PhoneNumber, pp_Number, 41);
    r.s_Record.s_Bearer.v_Length = 1;
    r.s_Record.s_Bearer.a_Contents[0] = 0xA0;
    Ask(MAPI_SMPB_SAVE_CL_REQ, r);
    if (Of(MAPI_SMPB_SAVE_CL_CNF).size() == 1) {
      const auto c = Of(MAPI_SMPB_SAVE_CL_CNF)[0].As<t_smb_MapiClCnf>();
      EXPECT_EQ(c.v_ListTypeNotCombined, vp_List);
      EXPECT_EQ(c.v_RecordIdAlpha, 0xFFFF);
      return 0;
    }
    if (Of(MAPI_SMPB_SAVE_CL_ERR).size() != 1) return 0xEE;
    return Of(MAPI_SMPB_SAVE_CL_ERR)[0].As<t_smb_MapiClErr>().v_Cause;
  }
  // The call of a rank in the given lists, or its error cause in alphabet.
  static Call ReadCall(u16 vp_Lists, u16 vp_Rank, u8 vp_Type = 8) {
    // Type 8 reads by rank, 1 being the newest call. With several lists joined the rank counts
    // through all of them, while the answer holds the call's own sub-list and its rank there.
    t_smb_MapiReadClReq r{};
    r.v_ListTypeOnAppi = vp_Lists;
    r.v_RecordId = vp_Rank;
    r.v_ResearchType = vp_Type;
    Ask(MAPI_SMPB_READ_CL_REQ, r);
    if (Of(MAPI_SMPB_READ_CL_CNF).size() == 1) {
      const auto c = Of(MAPI_SMPB_READ_CL_CNF)[0].As<t_smb_MapiReadClCnf>();
      return {c.s_Record.s_PhoneNum.a_PhoneNumber, c.v_RecordIdPhysical, c.v_ListTypeNotCombined,
              TextOf(c.s_Record.a_Name), c.s_Record.v_Alphabet, c.s_Record.a_Datation[0]};
    }
    const auto e = Of(MAPI_SMPB_READ_CL_ERR);
    return {"", 0, 0, u"", static_cast<u8>(e.size() == 1 ? e[0].As<t_smb_MapiClErr>().v_Cause : 0xEE), 0};
  }
  // Reads rank 1, 2, 3 and so on until a read fails: two missed calls take three reads, the third
  // being refused. An empty sub-list gives an empty vector. The cause of the last error is
  // dropped, so a read that fails for another reason just looks like a shorter list.
  static std::vector<std::string> Numbers(u16 vp_Lists) {
    std::vector<std::string> v;
    for (u16 r = 1;; ++r) {
      const Call c = ReadCall(vp_Lists, r);
      if (c.rank_in_list == 0) return v;
      v.push_back(c.number);
    }
  }
  // Records of a sub-list by its status (0xEE: no answer, else 0x80 | cause).
  static u16 Status(u16 vp_List) {
    t_smb_MapiListStatusClReq r{};
    r.v_ListTypeOnAppi = vp_List;
    Ask(MAPI_SMPB_LIST_STATUS_CL_REQ, r);
    if (Of(MAPI_SMPB_LIST_STATUS_CL_CNF).size() == 1)
      return Of(MAPI_SMPB_LIST_STATUS_CL_CNF)[0].As<t_smb_MapiListStatusClInd>().v_NbFullRecordInList;
    // The top bit keeps a cause apart from a count: the tests expect no count above 30, well below
    // 0x80.
    if (Of(MAPI_SMPB_LIST_STATUS_CL_ERR).size() == 1)
      return 0x80 | Of(MAPI_SMPB_LIST_STATUS_CL_ERR)[0].As<t_smb_MapiClErr>().v_Cause;
    return 0xEE;
  }
  // Rank 0 stands for the whole sub-list, and the confirmation then carries 0xFF instead of a
  // rank.
  static u8 Delete(u16 vp_List, u16 vp_Rank) {
    t_smb_MapiDeleteClReq r{};
    r.v_ListTypeOnAppi = vp_List;
    r.v_RecordIdPhysical = vp_Rank;
    Ask(MAPI_SMPB_DELETE_CL_REQ, r);
    if (Of(MAPI_SMPB_DELETE_CL_CNF).size() == 1) {
      EXPECT_EQ(Of(MAPI_SMPB_DELETE_CL_CNF)[0].As<t_smb_MapiClCnf>().v_RecordIdPhysical, vp_Rank == 0 ? 0xFF : vp_Rank);
      return 0;
    }
    return Of(MAPI_SMPB_DELETE_CL_ERR).size() == 1 ? Of(MAPI_SMPB_DELETE_CL_ERR)[0].As<t_smb_MapiClErr>().v_Cause
                                                   : 0xEE;
  }
  // The order table re-read from the parameter store.
  static void Reload() {
    // Activation makes the store build its lists again from the parameter store, so a check made
    // after it proves that earlier calls were written there and not just held in memory.
    Ask(MAPI_SMPB_ACTIVATION_REQ, t_upv_AppiMsgHeader{});
    EXPECT_EQ(Of(MAPI_SMPB_ACTIVATION_CNF).size(), 1u);
    EXPECT_EQ(Of(MAPI_SMPB_LIST_STATUS_CL_IND).size(), 6u);
  }
};

TEST_F(CallList, LoadPublishesTheSixSubLists) {
  // Bytes of 0xFF make an empty order table, as an entry whose position byte is 0xFF ends it.
  g_Blocks[SMPB_CL_ORDER_BLOCK].fill(0xFF);
  Load();
  EXPECT_EQ(State(PROCESS_SMPB), a_smb_Ready);
  const auto inds = Of(MAPI_SMPB_LIST_STATUS_CL_IND);
  ASSERT_EQ(inds.size(), 6u);
  for (u8 i = 0; i < 6; ++i) {
    const auto s = inds[i].As<t_smb_MapiListStatusClInd>();
    // The sub-lists come in bit order: i = 0 gives 0x0100, the missed calls, and i = 5 gives
    // 0x2000.
    EXPECT_EQ(s.v_ListTypeOnAppi, 0x0100 << i);
    EXPECT_EQ(s.v_NbFullRecordInList, 0);
    EXPECT_EQ(s.v_PhoneNumberLengthAllowed, 41);
  }
  ASSERT_EQ(Of(MAPI_SMPB_SERVICES_IND).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMPB_SERVICES_IND)[0].As<t_smb_MapiServicesCnf>().a_AccConditions[4], 2) << "call lists loaded";
}

TEST_F(CallList, SavesKeepOneRecordANumberAndReadNewestFirst) {
  Load();
  ASSERT_EQ(SaveCall(kMissed, "0611111111", 1), 0);
  ASSERT_EQ(SaveCall(kReceived, "0622222222", 2), 0);
  ASSERT_EQ(SaveCall(kMissed, "0633333333", 3), 0);
  ASSERT_EQ(SaveCall(kMissed, "0611111111", 4), 0);  // again: moves to the front
  ASSERT_EQ(Of(MAPI_SMPB_LIST_STATUS_CL_IND).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMPB_LIST_STATUS_CL_IND)[0].As<t_smb_MapiListStatusClInd>().v_NbFullRecordInList, 2);
  EXPECT_EQ(Status(kMissed), 2);
  EXPECT_EQ(Status(kReceived), 1);
  EXPECT_EQ(Numbers(kMissed), (std::vector<std::string>{"0611111111", "0633333333"}));
  EXPECT_EQ(ReadCall(kMissed, 1).date0, 4) << "the later call's record";
  // Two sub-lists together, newest first, with the rank in each one's own list.
  EXPECT_EQ(Numbers(kMissed | kReceived), (std::vector<std::string>{"0611111111", "0633333333", "0622222222"}));
  // Rank 3 of the joined lists is the oldest call, 0622222222, yet it is the sole one in
  // kReceived, hence rank 1 there.
  const Call c = ReadCall(kMissed | kReceived, 3);
  EXPECT_EQ(c.list, kReceived);
  EXPECT_EQ(c.rank_in_list, 1);
  // The same number in another sub-list is another record.
  ASSERT_EQ(SaveCall(kDialled, "0611111111"), 0);
  EXPECT_EQ(Status(kMissed), 2);
  EXPECT_EQ(Status(kDialled), 1);
  // All of it again from the parameter store.
  Reload();
  EXPECT_EQ(Numbers(kMissed | kReceived | kDialled),
            (std::vector<std::string>{"0611111111", "0611111111", "0633333333", "0622222222"}));
  const Call d = ReadCall(kDialled, 1);
  EXPECT_EQ(d.date0, 1);
  EXPECT_EQ(d.alphabet, 4);
}

TEST_F(CallList, DeletesOneCallOrOneSubList) {
  Load();
  for (const char* n : {"01", "02", "03"}) ASSERT_EQ(SaveCall(kMissed, n), 0);
  for (const char* n : {"11", "12"}) ASSERT_EQ(SaveCall(kReceived, n), 0);
  EXPECT_EQ(Delete(kMissed, 4), SMPB_CAUSE_INCORRECT);
  EXPECT_EQ(Delete(kMissed | kReceived, 1), SMPB_CAUSE_INCORRECT);
  // The calls are listed as 03, 02, 01, so rank 2 is 02.
  ASSERT_EQ(Delete(kMissed, 2), 0);
  EXPECT_EQ(Numbers(kMissed), (std::vector<std::string>{"03", "01"}));
  ASSERT_EQ(Delete(kMissed, 0), 0);
  ASSERT_EQ(Of(MAPI_SMPB_LIST_STATUS_CL_IND).size(), 1u);
  EXPECT_EQ(Status(kMissed), 0);
  EXPECT_EQ(Numbers(kReceived), (std::vector<std::string>{"12", "11"}));
  // Freed positions are reused and the table survives a reload.
  ASSERT_EQ(SaveCall(kMissed, "04"), 0);
  Reload();
  EXPECT_EQ(Numbers(kMissed | kReceived), (std::vector<std::string>{"04", "12", "11"}));
}

TEST_F(CallList, ThirtyRecordPositionsThenTheOldestCallGoes) {
  Load();
  // Numbers 1000 to 1019 become missed calls and 1020 to 1029 dialled ones, which takes up all 30
  // positions.
  for (int i = 0; i < 30; ++i) ASSERT_EQ(SaveCall(i < 20 ? kMissed : kDialled, std::to_string(1000 + i).c_str()), 0);
  ASSERT_EQ(SaveCall(kReceived, "2000"), 0);
  // Room is made by age over all sub-lists: call 1000 goes although the new call is a received
  // one, so the missed list now ends with 1001.
  EXPECT_EQ(Status(kMissed), 19) << "the oldest missed call made room";
  EXPECT_EQ(Status(kReceived), 1);
  const std::vector<std::string> missed = Numbers(kMissed);
  ASSERT_EQ(missed.size(), 19u);
  EXPECT_EQ(missed.back(), "1001");
  Reload();
  EXPECT_EQ(Numbers(kMissed | kReceived | kDialled).size(), 30u);
  EXPECT_EQ(ReadCall(kReceived, 1).number, "2000");
}

TEST_F(CallList, NamesComeFromTheMatchingCard) {
  Load();
  const Saved anna = Save(Card(u"Anna", "0611111111"));
  ASSERT_EQ(anna.cause, 0);
  ASSERT_EQ(SaveCall(kMissed, "0611111111"), 0);
  ASSERT_EQ(SaveCall(kMissed, "0699999999"), 0);
  // 0699999999 was saved later and holds rank 1, which puts the call from Anna's number at rank 2.
  Call c = ReadCall(kMissed, 2);
  EXPECT_EQ(c.name, u"Anna");
  EXPECT_EQ(c.alphabet, 2);
  c = ReadCall(kMissed, 1);
  EXPECT_EQ(c.name, u"");
  EXPECT_EQ(c.alphabet, 4) << "no card holds the number";
  // A modified card gives its new name; a deleted one none.
  t_smb_RecordSmartMapi renamed = Card(u"Anne", "0611111111");
  ASSERT_EQ(Save(renamed, PROCESS_MMI, anna.luid, 10).cause, 0);
  EXPECT_EQ(ReadCall(kMissed, 2).name, u"Anne");
  t_smb_MapiDeleteReq d{};
  d.v_ListType = SMPB_LT_PHONEBOOK;
  d.v_RecordId = anna.luid;
  d.v_ResearchType = 10;
  Ask(MAPI_SMPB_DELETE_REQ, d);
  ASSERT_EQ(Of(MAPI_SMPB_DELETE_CNF).size(), 1u);
  c = ReadCall(kMissed, 2);
  EXPECT_EQ(c.name, u"");
  EXPECT_EQ(c.alphabet, 4);
  // A number only partly equal to a card's is not that card's.
  ASSERT_EQ(Save(Card(u"Bob", "0622222222")).cause, 0);
  // The last eight digits agree with Bob's number, so a comparison of endings alone would link the
  // two. The full number, saved further down, is a different record and takes rank 1.
  ASSERT_EQ(SaveCall(kReceived, "22222222"), 0);
  Reload();
  EXPECT_EQ(ReadCall(kReceived, 1).name, u"");
  ASSERT_EQ(SaveCall(kReceived, "0622222222"), 0);
  Reload();
  EXPECT_EQ(ReadCall(kReceived, 1).name, u"Bob");
}

TEST_F(CallList, RefusedRequests) {
  Load();
  ASSERT_EQ(SaveCall(kMissed, "01"), 0);
  EXPECT_EQ(SaveCall(kMissed | kReceived, "02"), SMPB_CAUSE_INCORRECT);
  EXPECT_EQ(SaveCall(SMPB_LT_PHONEBOOK, "02"), SMPB_CAUSE_INCORRECT);
  EXPECT_EQ(SaveCall(kMissed, "02", 1, 2), SMPB_CAUSE_INCORRECT);
  struct Row {
    u16 lists, rank;
    u8 type, cause;
  } rows[] = {
      {kMissed, 2, 8, SMPB_CAUSE_INCORRECT},                       // beyond the listed calls
      {kMissed, 0, 8, SMPB_CAUSE_INCORRECT},
      {kMissed, 1, 2, SMPB_CAUSE_INCORRECT},                       // not a rank read
      {kMissed | SMPB_LT_PHONEBOOK, 1, 8, SMPB_CAUSE_INCORRECT},   // not only call lists
      {kReceived, 1, 8, SMPB_CAUSE_NOT_FOUND},                     // no call in that sub-list
  };
  // ReadCall hands back the cause in alphabet. A rank past the end is incorrect, whereas rank 1 of
  // a sub-list without calls is not found.
  for (const Row& r : rows) EXPECT_EQ(ReadCall(r.lists, r.rank, r.type).alphabet, r.cause) << r.lists << " " << r.rank;
  EXPECT_EQ(Status(kMissed | kReceived), 0x80 | SMPB_CAUSE_EMPTY);
  EXPECT_EQ(Status(SMPB_LT_OWN), 0x80 | SMPB_CAUSE_EMPTY);
}

TEST_F(CallList, UcsTwoCountsFollowTheLinkedCards) {
  Load();
  const Saved c = Save(Card(u"\u4E2D\u6587", "0611111111"));  // a name that needs zoom
  ASSERT_EQ(c.cause, 0);
  ASSERT_EQ(SaveCall(kMissed, "0611111111"), 0);
  ASSERT_EQ(SaveCall(kMissed, "0622222222"), 0);
  // Status returns the full count, so the UCS-2 count needs a request of its own.
  auto Ucs2 = [] {
    t_smb_MapiListStatusClReq r{};
    r.v_ListTypeOnAppi = kMissed;
    Ask(MAPI_SMPB_LIST_STATUS_CL_REQ, r);
    return Of(MAPI_SMPB_LIST_STATUS_CL_CNF).at(0).As<t_smb_MapiListStatusClInd>().v_NbUCS2RecordInList;
  };
  EXPECT_EQ(Ucs2(), 1);
  // The old record's share in the count has to go when the new one replaces it; otherwise the
  // count would read 2.
  ASSERT_EQ(SaveCall(kMissed, "0611111111"), 0);  // the same call again, linked again
  EXPECT_EQ(Ucs2(), 1);
  t_smb_MapiDeleteReq d{};
  d.v_ListType = SMPB_LT_PHONEBOOK;
  d.v_RecordId = c.luid;
  d.v_ResearchType = 10;
  Ask(MAPI_SMPB_DELETE_REQ, d);
  EXPECT_EQ(Ucs2(), 0) << "the card is gone";
  EXPECT_EQ(Status(kMissed), 2);
}

TEST_F(CallList, ShutDownDuringASaveAnswersItFirst) {
  Load();
  ASSERT_EQ(SaveCall(kMissed, "01"), 0);
  t_smb_MapiSaveClReq r{};
  r.v_ListTypeOnAppi = kMissed;
  std::strcpy(r.s_Record.s_PhoneNum.a_PhoneNumber, "02");
  g_Got.clear();
  // Both messages are sent before Run, so the shut-down is already waiting while the save is
  // handled. Running in between would finish the save first and miss the case.
  RtkEnterRegion();
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SMPB), MAPI_SMPB_SAVE_CL_REQ, r);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MEA), rtk_MakeIdentity(0, PROCESS_SMPB), MAPI_MEA_SHUT_DOWN_APPLI_REQ);
  RtkLeaveRegion();
  Run();
  ASSERT_EQ(Of(MAPI_SMPB_SAVE_CL_CNF).size(), 1u);
  EXPECT_EQ(Of(MAPI_SMPB_LIST_STATUS_CL_IND).size(), 1u);
  EXPECT_EQ(State(PROCESS_SMPB), a_smb_ShutDown);
  // The call was stored.
  u16 n = 0;
  t_smb_RecordRAMEeprom l[SMPB_CL_ENTRIES];
  // Decodes the stored block itself, since the store has shut down by now and is no longer there
  // to ask.
  ASSERT_TRUE(smb5_10DecodeOrderTable(g_Blocks[SMPB_CL_ORDER_BLOCK].data(), FMM_BLOCK_DATA, l, &n));
  EXPECT_EQ(n, 2);
}

// Order tables as stored: a valid one is taken up to its first entry
// without a position; any invalid entry voids the whole table.
TEST(CallListTable, DecodeTakesValidTablesOnly) {
  // An entry takes four bytes, the first being the list number, 15 to 20, and the second the
  // position, 1 to 30, in its low seven bits. 0x82 is therefore position 2, while 0x7F and 0xFF
  // hold no position and end the table.
  struct Row {
    std::vector<u8> bytes;
    bool ok;
    u16 entries;
  } rows[] = {
      {{}, true, 0},
      {{15, 1, 0xFF, 0xFF, 20, 0x82, 0xFF, 0xFF, 0xFF, 0xFF}, true, 2},
      {{15, 1, 0, 0, 16, 0x7F, 0, 0, 21, 3, 0, 0}, true, 1},  // ends before the bad entry
      {{15, 1, 0, 0, 16, 1}, false, 0},                       // position used twice
      {{21, 1}, false, 0},
      {{14, 1}, false, 0},
      {{15, 0}, false, 0},
      {{15, 31}, false, 0},
  };
  for (const Row& r : rows) {
    u8 b[FMM_BLOCK_DATA];
    std::memset(b, 0xFF, sizeof b);
    // data() of an empty vector may be null, which memcpy does not allow even for zero bytes.
    if (!r.bytes.empty()) std::memcpy(b, r.bytes.data(), r.bytes.size());
    t_smb_RecordRAMEeprom l[SMPB_CL_ENTRIES];
    u16 n = 0xEEEE;
    EXPECT_EQ(smb5_10DecodeOrderTable(b, sizeof b, l, &n), r.ok) << r.bytes.size();
    if (!r.ok) continue;
    EXPECT_EQ(n, r.entries);
    u8 again[FMM_BLOCK_DATA];
    smb5_11EncodeOrderTable(l, n, again);
    for (u16 i = 0; i < n; ++i) {
      EXPECT_EQ(again[4 * i], b[4 * i]);
      EXPECT_EQ(again[4 * i + 1] & 0x7F, b[4 * i + 1] & 0x7F);
    }
    // The array starts uninitialised, so this byte shows that the encoder itself writes the end
    // mark after the last entry: for two entries that is byte 9.
    EXPECT_EQ(again[4 * n + 1], 0xFF);
  }
  // A table of 30 entries then more: only 30 are read.
  u8 b[FMM_BLOCK_DATA];
  std::memset(b, 0xFF, sizeof b);
  // Entries 31 to 40 all name position 1, which is already used and would void the table if they
  // were read.
  for (u8 i = 0; i < 40; ++i) b[4 * i] = 15, b[4 * i + 1] = static_cast<u8>(i < 30 ? i + 1 : 1);
  t_smb_RecordRAMEeprom l[SMPB_CL_ENTRIES];
  u16 n = 0;
  ASSERT_TRUE(smb5_10DecodeOrderTable(b, sizeof b, l, &n));
  EXPECT_EQ(n, 30);
}

TEST_F(CallList, InvalidTableIsVoidedAndWrittenBackEmpty) {
  auto& t = g_Blocks[SMPB_CL_ORDER_BLOCK];
  t.fill(0xFF);
  t[0] = 16, t[1] = 1, t[4] = 16, t[5] = 1;  // one position twice
  Load();
  EXPECT_TRUE(meatest::HasGd(0xC5000501u));
  EXPECT_EQ(Status(kReceived), 0);
  EXPECT_EQ(g_Blocks[SMPB_CL_ORDER_BLOCK][0], 0xFF);
  EXPECT_EQ(g_Blocks[SMPB_CL_ORDER_BLOCK][1], 0xFF);
  // A valid table gives its calls.
  t_smb_RecordAppi r{};
  r.s_PhoneNum.v_TonNpi = UPV_TONNPI_UNKNOWN;
  std::strcpy(r.s_PhoneNum.a_PhoneNumber, "123");
  u8 rec[SMPB_CL_RECORD];
  std::memset(rec, 0xFF, sizeof rec);
  ASSERT_GT(upv3_21PhoneNumToBcd(&r.s_PhoneNum, rec + 4, 22), 0);
  // The record of position 2 lies two blocks after the order table. No record is written here for
  // position 1, yet kReceived counts one call, as the status goes by the order entries.
  std::memcpy(g_Blocks[SMPB_CL_ORDER_BLOCK + 2].data(), rec, sizeof rec);
  g_Blocks[SMPB_CL_ORDER_BLOCK][0] = 16;
  g_Blocks[SMPB_CL_ORDER_BLOCK][1] = 1;
  g_Blocks[SMPB_CL_ORDER_BLOCK][4] = 17;
  g_Blocks[SMPB_CL_ORDER_BLOCK][5] = 2;
  Reload();
  EXPECT_EQ(Status(kReceived), 1);
  EXPECT_EQ(ReadCall(kDialled, 1).number, "123");
}

}  // namespace
