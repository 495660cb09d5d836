// Call logs, speed dial and the service items as the scripts write them:
// the stored blocks read back after each action.
#include <gtest/gtest.h>

#include <cstddef>

#include "dirtest.h"
#include "hfda.h"
#include "lk8edit.h"
#include "lk8nav.h"
#include "settings.h"
#include "sms.h"
#include "aocint.h"
#include "lk4idle.h"
#include "upvi.h"

// Task 3 leaves the number to look up here; the bound has to agree with the array's definition.
extern char gv_PhoneNumber[42];
// Filled by the code under test: the first by condition 100, the second by task 155.
extern t_LookList gs_dir_CalllogListMenu, gs_dir_SelectItemMenu;

namespace dirtest {
namespace {

// Calls the phonebook's tasks and conditions one at a time by their codes, in place of a running
// script, and then reads the stored blocks. Call() logs a call; Combined(), Number() and Name()
// read it back, index 0 being the newest.
class DirLog : public DirTest {
 protected:
  void SetUp() override {
    DirTest::SetUp();
    // The helpers read through the pointers this lookup returns, so a missing block ends the test
    // here.
    ASSERT_NE(hfd2_30ReadBlockNameInRamImage(0x0915), nullptr);
    // The tests count entries from zero, so the lists are emptied first.
    dir_CallLogDelete();
    gv_ClType = gv_ClViewId = 0;
    // A known serving country, since the naming of emergency numbers depends on it.
    spvtest::g_CurrentMcc = 0x262;
  }
  void TearDown() override {
    Task(130);  // leaving the phonebook lets the menus' item arrays go
    Task(105, 10);
    DirTest::TearDown();
  }
  static void Task(u16 vp_Code, u16 vp_A3 = 0, u16 vp_A4 = 0) {
    const t_mcc m = {MCC_TASK, 5, vp_Code, vp_A3, vp_A4, nullptr, 0};
    dir0_5task(&m);
  }
  // Conditions go through dir0_4if and have a result; tasks go through dir0_5task and show their
  // effect only in globals and blocks.
  static bool If(u16 vp_Code, u16 vp_A3 = 0) {
    const t_mcc m = {MCC_IF, 5, vp_Code, vp_A3, 0, nullptr, 0};
    return dir0_4if(0, &m);
  }
  // A call that ended: combined list and typed list, as the call flows do.
  static void Call(u8 vp_List, const char* pp_Number, const char* pp_Name) {
    std::strcpy(ga_DirCallPhoneNb, pp_Number);
    std::strcpy(gv_CallByName, pp_Name);
    // The first two date bytes, year and month: 0x7D and 0x73 hold 0x7D7 = 2007 and month 3. A
    // typed record with a date counts as used even without a number, as the garbage test shows.
    ga_Datation[0] = 0x7D;
    ga_Datation[1] = 0x73;
    Task(175, vp_List);
    // Set again so that the second task starts with the caller's name, whatever the first one left
    // there.
    std::strcpy(gv_CallByName, pp_Name);
    Task(114, vp_List);
  }
  static t_hee_CallLog_t Combined(u8 i) {
    t_hee_CallLog_t e;
    // Copied out of the block, so the entry can be read as a struct without regard to alignment
    // and keeps its values when a later action changes the block.
    std::memcpy(&e, hfd2_30ReadBlockNameInRamImage(dir7_CombinedBlock(i)), sizeof e);
    return e;
  }
  static std::string Number(u8 vp_List, u8 i) {
    const u8* p = hfd2_30ReadBlockNameInRamImage(dir7_RecordBlock(vp_List, i));
    // Bounded by the 42-byte field, because a stored number need not end in a zero byte.
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 42));
  }
  static std::string Name(u8 vp_List, u8 i) {
    const u8* p = hfd2_30ReadBlockNameInRamImage(dir7_NameBlock(vp_List, i));
    // The name field is 51 bytes long and is read with the same kind of bound.
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 51));
  }
};

TEST_F(DirLog, RepeatedCallsFromOneCallerMakeOneCountedEntry) {
  for (int i = 0; i < 10; ++i) Call(DIR_CL_MISSED, "1002", "Anna");
  EXPECT_EQ(dir7_CountCombined(0), 1);
  EXPECT_EQ(Combined(0).s_hee_CallLog_type, DIR_CL_MISSED);
  // The stored count holds the repeats after the first call, so ten calls give 9, and the list
  // text adds one back: "Anna(10)". The typed list does not merge and holds all ten.
  EXPECT_EQ(Combined(0).s_hee_CallLog_count, 9);
  EXPECT_EQ(dir7_CountTyped(DIR_CL_MISSED), 10);
  Task(107, 1);
  EXPECT_STREQ(ga_CallList[0].a_Name_count, "Anna(10)");
  // Another caller name on the same number is an entry of its own.
  Call(DIR_CL_MISSED, "1002", "Ann");
  EXPECT_EQ(dir7_CountCombined(0), 2);
  // The new entry stands at index 0 and starts with no repeats.
  EXPECT_EQ(Combined(0).s_hee_CallLog_count, 0);
}

TEST_F(DirLog, AFullListIsAMenuOfTwentyAndAnEmptyOneNone) {
  Call(DIR_CL_MISSED, "", "");  // no number, no name
  Call(DIR_CL_MISSED, "1003", "");
  for (int i = 0; i < 18; ++i) Call(DIR_CL_MISSED, "1002", "Anna");
  // Cleared first, so the twenty items found afterwards were put there by the condition.
  gs_dir_CalllogListMenu = {};
  // False means the list has entries; the same condition builds the menu on the way.
  EXPECT_FALSE(If(100));
  ASSERT_EQ(gs_dir_CalllogListMenu.v_NumberOfItems, 20);
  const t_LookListItem* it = gs_dir_CalllogListMenu.v_ListItems;
  ASSERT_NE(it, nullptr);
  EXPECT_STREQ(it[0].v_ItemName, "Anna");
  // Newest first: eighteen calls by Anna take 0 to 17, 1003 is 18 and the nameless, numberless
  // call is 19. The text falls back from name to number to "Unknown".
  EXPECT_STREQ(it[18].v_ItemName, "1003");
  EXPECT_STREQ(it[19].v_ItemName, "Unknown");
  EXPECT_EQ(it[19].v_Marked, 111) << "the missed-call icon";
  // Empties the one list named by the argument.
  Task(105, DIR_CL_MISSED);
  gs_dir_CalllogListMenu = {};
  EXPECT_TRUE(If(100));
  EXPECT_EQ(gs_dir_CalllogListMenu.v_NumberOfItems, 0) << "no menu for an empty list";
  // A new SIM card: every list and the combined list are empty.
  Call(DIR_CL_DIALLED, "1002", "");
  Call(DIR_CL_RECEIVED, "1002", "");
  dir_CallLogDelete();
  EXPECT_EQ(dir7_CountTyped(DIR_CL_DIALLED) + dir7_CountTyped(DIR_CL_RECEIVED), 0);
  EXPECT_EQ(dir7_CountCombined(0), 0);
}

TEST_F(DirLog, TheCallIsDatedByTheClock) {
  gv_DatationField = 2007u << 20 | 3u << 16 | 3u << 11 | 9u << 6 | 5u;  // 3 March 2007, 9:05
  // Has to run before the call is logged, since the log entry takes its date from what this task
  // prepares.
  Task(15);
  std::strcpy(ga_DirCallPhoneNb, "1002");
  Task(175, DIR_CL_MISSED);
  Task(101, DIR_CL_MISSED);
  const u8* d = reinterpret_cast<const u8*>(ga_MclRecordList[0].a_Datation);
  // Year, month, day, hour and minute are packed without regard to byte borders: 2007 is 0x7D7,
  // with 0x7D in the first byte and 7 in the upper half of the second.
  EXPECT_EQ(d[0] << 4 | d[1] >> 4, 2007);
  EXPECT_EQ(d[1] & 0x0F, 3);
  EXPECT_EQ(d[2] >> 3, 3);
  // The hour lies across two bytes: 9 is 2 in the low three bits of d[2] and 1 in the top two bits
  // of d[3], and 2 << 2 | 1 = 9.
  EXPECT_EQ((d[2] & 7) << 2 | d[3] >> 6, 9);
  EXPECT_EQ(d[3] & 0x3F, 5);
}

TEST_F(DirLog, TheTwentyFirstCallDropsTheOldest) {
  // The numbers run from 1000 to 1020, all different, so no two calls merge in the combined list.
  // It holds twenty as well, and 1000 is the one that drops out of both.
  for (int i = 0; i < 21; ++i) Call(DIR_CL_DIALLED, std::to_string(1000 + i).c_str(), "");
  EXPECT_EQ(dir7_CountTyped(DIR_CL_DIALLED), 20);
  EXPECT_EQ(dir7_CountCombined(0), 20);
  EXPECT_EQ(Number(DIR_CL_DIALLED, 0), "1020");
  EXPECT_EQ(Number(DIR_CL_DIALLED, 19), "1001");
  EXPECT_EQ(std::string(Combined(19).a_hee_CallLog_Number), "1001");
  // Fetches the latest dialled number for redialling.
  Task(151, 1);
  EXPECT_STREQ(ga_DirReadLndNb, "1020");
}

// A new call pushes the older ones down, so the selected index must grow to stay on its entry.
// Starting from 1, a missed call gives 3 and a received one 2; a call for a list that is not shown
// leaves it at 1.
TEST_F(DirLog, SelectionFollowsACallAddedToTheListOnScreen) {
  const struct {
    u8 list, shown, want;
  } cases[] = {
      {DIR_CL_MISSED, DIR_CL_MISSED, 3},
      {DIR_CL_RECEIVED, DIR_CL_RECEIVED, 2},
      {DIR_CL_RECEIVED, DIR_CL_MISSED, 1},
  };
  for (const auto& c : cases) {
    gv_ClType = c.shown;
    gv_ClViewId = 1;
    std::strcpy(ga_DirCallPhoneNb, "1002");
    Task(175, c.list);
    EXPECT_EQ(gv_ClViewId, c.want) << int(c.list) << " on " << int(c.shown);
  }
}

// The same number can be an emergency number in one country and an ordinary one in another: 999 is
// named under two of the country codes and not under 0x262.
TEST_F(DirLog, EmergencyNumbersAreNamedByTheServingCountry) {
  const struct {
    const char* number;
    u32 mcc;
    bool emergency;
  } cases[] = {{"112", 0x262, true}, {"999", 0x234, true}, {"999", 0x454, true}, {"999", 0x262, false}};
  for (const auto& c : cases) {
    // Emptied for each case, so record 0 is this case's call.
    dir_CallLogDelete();
    spvtest::g_CurrentMcc = c.mcc;
    Call(DIR_CL_DIALLED, c.number, "");
    // Loads the typed list from the blocks into the record array checked next.
    Task(101, DIR_CL_DIALLED);
    EXPECT_EQ(std::string(ga_LndRecordList[0].a_Name), c.emergency ? "Emergency call" : "") << c.number;
  }
}

TEST_F(DirLog, RenamedEntryRenamesMatchingLogEntries) {
  Call(DIR_CL_RECEIVED, "+491711234567", "Anna");  // 10 trailing digits agree
  Call(DIR_CL_RECEIVED, "01711234567", "Anna");
  Call(DIR_CL_RECEIVED, "4567", "");                // too few digits agree
  DIR_NUMBER_CMP_LENGTH = 7;                        // not recomputed by dir9_5Task
  // The number and the new name of the phonebook entry. The newest call is index 0, so the two
  // numbers that match are 1 and 2.
  std::strcpy(ga_PBNumber, "01711234567");
  std::strcpy(gv_CallRecordName, "Ann");
  const t_mcc m = {MCC_TASK, 5, 102, 0, 0, nullptr, 0};
  // Called directly, because this task code belongs to another dispatcher than the one Task()
  // uses.
  dir9_5Task(&m);
  EXPECT_EQ(Name(DIR_CL_RECEIVED, 2), "Ann");
  EXPECT_EQ(Name(DIR_CL_RECEIVED, 1), "Ann");
  EXPECT_EQ(Name(DIR_CL_RECEIVED, 0), "");
  // The combined list keeps its own copy of the name, so it is checked apart from the typed list.
  EXPECT_STREQ(Combined(2).a_hee_CallLog_Name, "Ann");
  EXPECT_STREQ(Combined(0).a_hee_CallLog_Name, "");
}

TEST_F(DirLog, DeletedEntryMarksItsLogEntriesForALookupAgain) {
  Call(DIR_CL_RECEIVED, "1003", "Bob");
  Call(DIR_CL_DIALLED, "1002", "Anna");
  // Name and number of the entry being deleted; a log entry must match it to lose its name.
  std::strcpy(ga_DirSMPBName, "Bob");
  std::strcpy(ga_DirSMPBRecordPhoneNb[0], "1003");
  Task(2, 2);
  EXPECT_STREQ(Combined(1).a_hee_CallLog_Name, "");
  EXPECT_STREQ(Combined(0).a_hee_CallLog_Name, "Anna");
  // True while a log entry waits for a lookup. Task 3 hands out its number, the search result goes
  // into gv_CallByName, and task 4 writes it to the typed and the combined list, after which
  // nothing is waiting.
  EXPECT_TRUE(If(33));
  Task(3);
  EXPECT_STREQ(gv_PhoneNumber, "1003");
  std::strcpy(gv_CallByName, "Robert");  // found elsewhere
  Task(4);
  EXPECT_EQ(Name(DIR_CL_RECEIVED, 0), "Robert");
  EXPECT_STREQ(Combined(1).a_hee_CallLog_Name, "Robert");
  EXPECT_FALSE(If(33));
}

TEST_F(DirLog, DeletingAListEmptiesItsRecordsAndItsCombinedEntries) {
  Call(DIR_CL_MISSED, "1", "");
  Call(DIR_CL_DIALLED, "2", "");
  Call(DIR_CL_MISSED, "3", "");
  // One bit per list, shifted by the list type: bit 1 for missed and bit 3 for dialled calls.
  gv_DirFlagDelAll = 1 << 1 | 1 << 3;
  // True only once the selected lists are empty; here both still hold calls.
  EXPECT_FALSE(If(87));
  Task(105, DIR_CL_MISSED);
  EXPECT_EQ(dir7_CountTyped(DIR_CL_MISSED), 0);
  EXPECT_EQ(dir7_CountCombined(0), 1);
  // The remaining entry moves up to index 0 when the newer missed call above it goes.
  EXPECT_EQ(std::string(Combined(0).a_hee_CallLog_Number), "2");
  Call(DIR_CL_RECEIVED, "4", "");
  Task(105, DIR_CL_DIALLED);
  // Missed and dialled selected: both empty though received calls remain.
  EXPECT_TRUE(If(87));
  EXPECT_TRUE(If(100));
  EXPECT_FALSE(If(99));
  // After the two conditions the type stands at received, the one list that still has a call.
  EXPECT_EQ(gv_ClType, DIR_CL_RECEIVED);
}

TEST_F(DirLog, GarbageInTheCombinedBlocksReadsAsEmptyOrBounded) {
  u8 junk[100];
  // The fill byte is no list type, so block 0 counts as empty, yet the valid entry after it is
  // still found.
  std::memset(junk, 0xA5, sizeof junk);
  hfd2_31SaveBlockNameInRamImage(dir7_CombinedBlock(0), junk);
  junk[97] = DIR_CL_MISSED;  // type
  // Far above any count the list would show.
  junk[98] = 200;            // count
  hfd2_31SaveBlockNameInRamImage(dir7_CombinedBlock(1), junk);
  EXPECT_EQ(dir7_CountCombined(0), 1);
  Task(107, 1);
  // The number has no zero byte in its field, so it is cut at 41 characters to leave room for the
  // terminator.
  EXPECT_EQ(std::strlen(ga_CallList[0].a_PhoneNumber), 41u);
  // The count is held at 99 repeats, and with the first call the text reads 100.
  EXPECT_NE(std::string(ga_CallList[0].a_Name_count).find("(100)"), std::string::npos);
  // Typed records: erased (all 0xFF) or with a number filling its field
  // count as empty; a number or name of 0xFF bytes on a dated record is none.
  std::memset(junk, 0xFF, sizeof junk);
  hfd2_31SaveBlockNameInRamImage(dir7_RecordBlock(DIR_CL_MISSED, 0), junk);
  hfd2_31SaveBlockNameInRamImage(dir7_NameBlock(DIR_CL_MISSED, 0), junk);
  // A number without a terminator in its field makes the record count as empty.
  std::memset(junk, '7', sizeof junk);
  hfd2_31SaveBlockNameInRamImage(dir7_RecordBlock(DIR_CL_MISSED, 1), junk);
  std::memset(junk, 0xFF, sizeof junk);
  // Only the date differs from an erased record, and that is enough for it to count as used.
  junk[offsetof(t_hee_call_record_t, a_hee_Call_record_Datation)] = 0x7D;  // a date
  hfd2_31SaveBlockNameInRamImage(dir7_RecordBlock(DIR_CL_MISSED, 2), junk);
  EXPECT_EQ(dir7_CountTyped(DIR_CL_MISSED), 1);
  Task(101, DIR_CL_MISSED);
  EXPECT_STREQ(ga_MclRecordList[0].a_PhoneNumber, "");
  EXPECT_STREQ(ga_MclRecordList[1].a_PhoneNumber, "");
  EXPECT_STREQ(ga_MclRecordList[2].a_PhoneNumber, "");
  EXPECT_STREQ(ga_MclRecordList[2].a_Name, "");
  // The date survives although number and name are dropped.
  EXPECT_EQ(static_cast<u8>(ga_MclRecordList[2].a_Datation[0]), 0x7D);
}

TEST_F(DirLog, SpeedDialRowIsStoredAndDeleted) {
  gv_speed_index = 0;  // key 2
  SetEntry1("5551234");
  // The argument picks the part: 0 stores the number, 1 the name, and 2 deletes the row.
  Task(65, 0);
  EXPECT_EQ(gv_Saved_SD, 1);
  SetEntry1("Anna");
  Task(65, 1);
  const u8* b = hfd2_30ReadBlockNameInRamImage(0x0904);
  EXPECT_STREQ(reinterpret_cast<const char*>(b), "Anna");
  // One block holds the whole row: the name from byte 0, the number from byte 51.
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 51), "5551234");
  Digit_Value = 2;
  // Puts the number of the key in Digit_Value into the entry field; a deleted row gives an empty
  // field.
  Task(67);
  EXPECT_EQ(Entry1(), "5551234");
  Task(65, 2);
  // The pointer was taken before the deletion, so this checks that the row was cleared where it is
  // stored.
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[51], 0);
  Task(67);
  EXPECT_EQ(Entry1(), "");
}

TEST_F(DirLog, ServiceItemsAreStoredAndLoadedBack) {
  const u8 zero[68] = {};
  // The three blocks are emptied first, so that what is loaded later was stored by this test.
  for (u16 blk : {0x0F6B, 0x0F6D, 0x0F6E}) hfd2_31SaveBlockNameInRamImage(blk, zero);
  // The mailbox number and name.
  Task(270, 0);
  gs_DirVmsData.v_VmsCurIndex = 0;
  SetEntry1("+4917012345");
  Task(158);
  std::strcpy(gs_dir_VmsTempBuffer.a_Name, "Box");
  Task(162);
  Task(161);
  // Cleared between storing and loading, so the values checked next can only come from task 154.
  gs_dir_VmsListBuffer[0] = {};
  Task(154);
  EXPECT_STREQ(gs_dir_VmsListBuffer[0].a_Number, "+4917012345");
  EXPECT_STREQ(gs_dir_VmsListBuffer[0].a_Name, "Box");
  // Item 2 with its name; an over-long number is refused.
  Task(270, 2);
  // 41 digits are too many: the task raises gv_LongNumber, and the shorter number is then entered
  // in its place.
  SetEntry1(std::string(41, '1').c_str());
  Task(158);
  EXPECT_EQ(gv_LongNumber, 1);
  SetEntry1("800");
  Task(158);
  SetEntry1("Care");
  Task(165);
  Task(161);
  // The number of item 2 is kept at index 1, while its name has a single buffer. Both are cleared
  // so the load has to fill them.
  gs_CM_ListPhoneNb[1][0] = gs_CM_ListName[0] = 0;
  Task(154);
  EXPECT_STREQ(gs_CM_ListPhoneNb[1], "800");
  EXPECT_STREQ(gs_CM_ListName, "Care");
  // Deletes the item; the reload then finds no number, and condition 63 reports index 1 as empty.
  Task(163);
  Task(154);
  EXPECT_STREQ(gs_CM_ListPhoneNb[1], "");
  EXPECT_TRUE(If(63, 1));
}

TEST_F(DirLog, MailboxChoiceAndTheEntryOfTheLine) {
  gs_DirVmsData = {};
  gs_DirVmsData.v_VmsAvailInSim = 2;
  gs_DirVmsData.v_VmsNbTotalRecords = 3;
  for (t_dirListBuffer& b : gs_dir_VmsListBuffer) b = {};
  std::memset(gs_dir_VmsListBuffer[1].a_Name, 0xFF, sizeof gs_dir_VmsListBuffer[1].a_Name);
  std::strcpy(gs_dir_VmsListBuffer[2].a_Name, "Box");
  Task(155);
  ASSERT_EQ(gs_dir_SelectItemMenu.v_NumberOfItems, 3);
  EXPECT_STREQ(gs_dir_SelectItemMenu.v_ListItems[0].v_ItemName, "Voice Server 1");
  EXPECT_STREQ(gs_dir_SelectItemMenu.v_ListItems[1].v_ItemName, "Voice Server 2");
  EXPECT_STREQ(gs_dir_SelectItemMenu.v_ListItems[2].v_ItemName, "Box");
  // Not on the SIM: the one number kept, or the operator's.
  gs_DirVmsData.v_VmsAvailInSim = 1;
  std::strcpy(gs_dir_VmsListBuffer[0].a_Number, "123");
  // Chooses the source of the single line: with 0 the number kept, which has no name here, and
  // with 2 the operator's item and its name.
  sel_voice = 0;
  Task(155);
  ASSERT_EQ(gs_dir_SelectItemMenu.v_NumberOfItems, 1);
  EXPECT_STREQ(gs_dir_SelectItemMenu.v_ListItems[0].v_ItemName, "No name");
  sel_voice = 2;
  std::strcpy(gs_CM_ListName, "Care");
  Task(155);
  EXPECT_STREQ(gs_dir_SelectItemMenu.v_ListItems[0].v_ItemName, "Care");
  // The entry of the active line, or of the last voice-mail notice's line.
  gs_DirVmsData.v_VmsAvailInSim = 2;
  // The test changes the line bits of this settings word, so the whole word is kept and written
  // back at the end.
  const u32 settings = upv0_BlockWord(0x0F05, 0);
  const struct {
    u16 a3;
    u32 line;
    u8 notice, index, connect;
  } cases[] = {{0, 2, 0, 1, 0}, {1, 1, 0, 0, 0}, {2, 1, 2, 1, 1}, {2, 0, 1, 0, 0}, {4, 2, 2, 0, 0}};
  for (const auto& c : cases) {
    // The line is a three-bit field from bit 10; the mask leaves the other settings alone.
    upv0_SaveBlockBits(0x0F05, 0, 7u << 10, c.line << 10);
    gv_SmsVmWaitingIndLineInfo = c.notice;
    Task(156, c.a3);
    EXPECT_EQ(gs_DirVmsData.v_VmsCurIndex, c.index) << c.a3 << " line " << c.line;
    EXPECT_EQ(gv_VmsConnectWithLineInfo, c.connect) << c.a3 << " line " << c.line;
  }
  upv0_SaveBlockBits(0x0F05, 0, 0xFFFFFFFFu, settings);
  // These globals outlive the test, so they are put back for the ones that follow.
  gv_SmsVmWaitingIndLineInfo = 0;
  sel_voice = 0;
  gs_CM_ListName[0] = 0;
}

// ---------------------------------------------------------------- PC-suite commands

// A PC's command as the framework keeps it (the fields after the message
// header's own 4 bytes), run by its action; the one answer to ATPCTM.
class DirLox : public DirLog {
 protected:
  // Returns a pointer into got, which the next call clears, so an answer must be checked before
  // the next command is run. It is null when no answer came.
  const spvtest::Received* Lox(u16 vp_Code, const Bytes& rp_Fields) {
    // Zeroed so that a request shorter than the last one does not carry over old fields.
    std::memset(ga_dir_LinkReq, 0, sizeof ga_dir_LinkReq);
    if (!rp_Fields.empty()) std::memcpy(ga_dir_LinkReq + 4, rp_Fields.data(), rp_Fields.size());
    // The length counts the first 4 bytes too; a missing field can be told from a zero one only by
    // this.
    gv_dir_LinkReqLength = static_cast<u16>(4 + rp_Fields.size());
    got.clear();
    Task(vp_Code);
    const spvtest::Received* a = nullptr;
    size_t n = 0;
    for (const spvtest::Received& m : got)
      if (m.process() == PROCESS_ATPCTM) a = &m, ++n;
    // A command must be answered once: neither silence nor a second message is accepted.
    EXPECT_EQ(n, 1u) << "code " << vp_Code;
    return a;
  }
};

TEST_F(DirLox, CountsAndOneCallOfAList) {
  for (int i = 0; i < 3; ++i) Call(DIR_CL_MISSED, "1002", "");
  for (int i = 0; i < 20; ++i) Call(DIR_CL_DIALLED, std::to_string(2000 + i).c_str(), "");
  const spvtest::Received* r = Lox(187, {});
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->op, APPI_PB_READ_LOXR_CNF);
  EXPECT_EQ(rtk_IdentityProcess(r->from), PROCESS_MMI);
  EXPECT_EQ(r->process(), PROCESS_ATPCTM);
  EXPECT_EQ(r->bytes.size(), 22u);
  // The calls held are missed 3, dialled 20 and received 0; then comes 20 for each list, the most
  // it can hold.
  EXPECT_EQ(r->appi(0, 6), (Bytes{3, 20, 0, 20, 20, 20}));
  // 9:05 on 3 March 2007, read back as the PC's date and time.
  gv_DatationField = 2007u << 20 | 3u << 16 | 3u << 11 | 9u << 6 | 5u;
  Task(15);
  std::strcpy(ga_DirCallPhoneNb, "0301234");
  Task(175, DIR_CL_MISSED);
  // The notice and the counter are set beforehand, so the checks show that the read cleared them.
  gs_look.v_flag |= LK_FL_MISSED_CALL;
  gv_MclCount = 4;
  // The fields are list type and position, counted from 1 with the newest call first.
  r = Lox(188, {1, 1});
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->op, APPI_PB_EXEC_LOXR_CNF);
  EXPECT_EQ(r->bytes.size(), 74u);
  EXPECT_EQ(r->appi(0, 7), (Bytes{1, 3, 3, 7, 0, 5, 9}));  // type, day, month, year, second, minute, hour
  EXPECT_STREQ(reinterpret_cast<const char*>(r->bytes.data() + 19), "0301234");
  EXPECT_STREQ(ga_clDatation, "03/03/07 09:05");
  EXPECT_EQ(gs_look.v_flag & LK_FL_MISSED_CALL, 0u) << "reading the missed calls takes the notice away";
  EXPECT_EQ(gv_MclCount, 0);
  // The last position is the oldest call: 2000 was dialled first of the twenty.
  r = Lox(188, {3, 20});
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(r->bytes.data() + 19), "2000");
}

TEST_F(DirLox, DeleteTakesEveryCallOfTheNumberAndEmptyKeepsTheOthersPlaces) {
  for (const char* n : {"1", "7", "2", "7", "3", "7"}) Call(DIR_CL_DIALLED, n, "");
  Call(DIR_CL_MISSED, "7", "");
  Call(DIR_CL_RECEIVED, "8", "");
  // Dialled list, newest first: 7 3 7 2 7 1; index 2 is "3", index 1 is "7".
  const spvtest::Received* r = Lox(189, {3, 1});
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->op, APPI_PB_EXEC_LOXD_CNF);
  // All three calls of 7 go, not only the one at the position given, and the rest close up in
  // their old order.
  EXPECT_EQ(dir7_CountTyped(DIR_CL_DIALLED), 3);
  EXPECT_EQ(Number(DIR_CL_DIALLED, 0), "3");
  EXPECT_EQ(Number(DIR_CL_DIALLED, 1), "2");
  EXPECT_EQ(Number(DIR_CL_DIALLED, 2), "1");
  // The missed call of 7 stays, in the combined list too.
  EXPECT_EQ(dir7_CountTyped(DIR_CL_MISSED), 1);
  // With a type the count covers only the combined entries of that type; 0 counts the whole list.
  EXPECT_EQ(dir7_CountCombined(DIR_CL_MISSED), 1);
  EXPECT_EQ(dir7_CountCombined(DIR_CL_DIALLED), 3);
  // Combined list now: 8 (received), 7 (missed), 3, 2, 1 (dialled).
  r = Lox(190, {2});
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->op, APPI_PB_EXEC_LOXE_CNF);
  EXPECT_EQ(dir7_CountTyped(DIR_CL_RECEIVED), 0);
  EXPECT_EQ(Combined(0).s_hee_CallLog_type, 0) << "emptied where it stood";
  // The others keep their index here, unlike after task 105, where the remaining entries move up.
  EXPECT_STREQ(Combined(1).a_hee_CallLog_Number, "7");
  EXPECT_STREQ(Combined(2).a_hee_CallLog_Number, "3");
  EXPECT_EQ(dir7_CountTyped(DIR_CL_DIALLED), 3);
}

TEST_F(DirLox, RequestsOutsideTheListsAreRefusedAndChangeNothing) {
  Call(DIR_CL_DIALLED, "1002", "");
  const struct {
    u16 code;
    Bytes fields;
    // A refusal is the answer code plus one. The cases cover types outside 1 to 3, positions
    // outside 1 to 20, and requests that end before a field they need.
    u16 err;
  } cases[] = {
      {188, {0, 1}, APPI_PB_EXEC_LOXR_CNF + 1}, {188, {4, 1}, APPI_PB_EXEC_LOXR_CNF + 1},
      {188, {3, 0}, APPI_PB_EXEC_LOXR_CNF + 1}, {188, {3, 21}, APPI_PB_EXEC_LOXR_CNF + 1},
      {188, {3}, APPI_PB_EXEC_LOXR_CNF + 1},    {189, {3, 21}, APPI_PB_EXEC_LOXD_CNF + 1},
      {189, {9, 1}, APPI_PB_EXEC_LOXD_CNF + 1}, {189, {}, APPI_PB_EXEC_LOXD_CNF + 1},
      {190, {0}, APPI_PB_EXEC_LOXE_CNF + 1},    {190, {4}, APPI_PB_EXEC_LOXE_CNF + 1},
      {190, {}, APPI_PB_EXEC_LOXE_CNF + 1},
  };
  for (const auto& c : cases) {
    const spvtest::Received* r = Lox(c.code, c.fields);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->op, c.err) << c.code << " " << c.fields.size();
    // The length of a refusal is the same for the three commands.
    EXPECT_EQ(r->bytes.size(), 12u);
  }
  EXPECT_EQ(dir7_CountTyped(DIR_CL_DIALLED), 1);
  EXPECT_EQ(dir7_CountCombined(0), 1);
}

TEST_F(DirLox, TimersAndCostsFromTheStore) {
  auto SetWord = [](u16 vp_Block, u32 v) {
    // The store keeps words with the highest byte first, so 10 is written as 0, 0, 0, 10.
    u8 b[4] = {static_cast<u8>(v >> 24), static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v)};
    hfd2_31SaveBlockNameInRamImage(vp_Block, b);
  };
  SetWord(0x0F0C, 10);  // received, line 1
  SetWord(0x0F0D, 20);  // received, line 2
  SetWord(0x0F0E, 30);  // sent, line 1
  SetWord(0x0F0F, 40);  // sent, line 2
  SetWord(0x0F14, 77);
  const u32 settings = upv0_BlockWord(0x0F05, 0);
  for (u32 line : {0u, 1u}) {
    upv0_SaveBlockBits(0x0F05, 0, 7u << 10, line << 10);
    const spvtest::Received* r = Lox(191, {});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->op, APPI_PB_EXEC_LOXT_CNF);
    EXPECT_EQ(r->bytes.size(), 32u);
    EXPECT_EQ(r->appi32(4), line ? 70u : 30u) << "sent";
    EXPECT_EQ(r->appi32(8), line ? 30u : 10u) << "received";
    EXPECT_EQ(r->appi32(0), line ? 100u : 40u) << "total";
  }
  upv0_SaveBlockBits(0x0F05, 0, 0xFFFFFFFFu, settings);
  gv_AcmTotalCost = 5;
  gv_AcmMaxCost = 900;
  const spvtest::Received* r = Lox(192, {});
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->op, APPI_PB_EXEC_LOXC_CNF);
  EXPECT_EQ(r->bytes.size(), 52u);
  EXPECT_EQ(r->appi32(0), 5u);
  // The second cost comes from block 0x0F14, the other two from the globals set above.
  EXPECT_EQ(r->appi32(4), 77u);
  EXPECT_EQ(r->appi32(8), 900u);
  EXPECT_EQ(r->appi(12), 0xFF) << "unit price unfilled";
  gv_AcmTotalCost = gv_AcmMaxCost = 0;
}

}  // namespace
}  // namespace dirtest

namespace dirtest {
namespace {

// The call-log scripts as the call module runs them at the end of a call.
class DirLogScript : public DirLog {
 protected:
  void SetUp() override {
    DirLog::SetUp();
    // The script machine must be set up before Run() can start a script on it.
    lk2_11init_menu_edit_fsm();
    gs_look.v_State = MMI_STATE_OPERATIONAL;
  }
  // The messages and edit buffers of the script machine go first, before the base class runs its
  // own closing tasks.
  void TearDown() override {
    lk5_3DeleteAllStoredMsg();
    lk3_RestoreBackupEditBuffer();
    lk3_DestroyEditBuffer(&gs_look.s_me);
    DirLog::TearDown();
  }
  static void Run(const t_mcc* pp_Script) {
    // The script machine is started with a message at hand; a zeroed timer object stands in for
    // the event that would have started it.
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    lk2_30SaveMessage(p_mes, &o);
    lk2_12start_menu_edit_fsm(pp_Script, nullptr);
  }
};

// The clock's date is asked for only when the call is to be logged (the
// logging after the date is the actions' own tests).
TEST_F(DirLogScript, DialledCallsWithoutANumberOrNotSearchedAreNotLogged) {
  const struct {
    const char* number;
    u8 search_false;
  } cases[] = {{"", 0}, {"1002", 1}};
  for (const auto& c : cases) {
    std::strcpy(ga_DirCallPhoneNb, c.number);
    gv_SearchFalse = c.search_false;
    Run(mcc_dir_lnd_update);
    // The script must not stand waiting for the clock's answer, which would mean that it had gone
    // on to log the call.
    EXPECT_NE(gs_look.s_me.v_State, MCC_BSRP_S) << c.number;
    EXPECT_EQ(dir7_CountTyped(DIR_CL_DIALLED), 0) << c.number;
  }
}

TEST_F(DirLogScript, RedialTakesTheLastDialledNumber) {
  Call(DIR_CL_DIALLED, "1002", "");
  Call(DIR_CL_DIALLED, "1003", "");
  Run(mcc_dir_get_lnd_consult);
  EXPECT_STREQ(ga_DirReadLndNb, "1003");
  // The script loads the dialled list as well, so the older call is found behind the one chosen
  // for redial.
  EXPECT_STREQ(ga_LndRecordList[1].a_PhoneNumber, "1002");
}

}  // namespace
}  // namespace dirtest
