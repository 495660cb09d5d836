// Conditions and entry actions driven as one-instruction scripts: the state
// and the edit buffer set per case, the answer or the fields read back.
#include <gtest/gtest.h>

#include <functional>

#include "callpick.h"
#include "dirtest.h"
#include "lk6ctx.h"
#include "hfda.h"
#include "mmspick.h"
#include "orgpick.h"
#include "smspick.h"
#include "smtppick.h"
#include "sspick.h"

// Each test sets the phonebook's global variables or edit buffer, runs one condition or action
// code through the dispatcher, and compares the answer or the globals afterwards. The codes read
// their input from those globals and leave their results there, so a test's assignments are its
// arguments and their order matters. Several codes also change what they read: a counter steps, a
// flag is used up, or a search moves on to the next store. Running the same code twice in a row is
// therefore often the point of the test. Flags raised by one case are lowered again by hand where
// a later step or case would see them.
extern char gv_PhoneNumber[42];
extern char gv_SmsPhoneNumber[52];

namespace dirtest {
namespace {

// Adds two helpers to the fixture, one for condition codes and one for action codes, so that a
// test line reads as code plus operands. Both build the instruction as a local, so its address is
// good only during the call.
class DirAction : public DirTest {
 protected:
  static bool If(u16 vp_Code, u16 vp_A3 = 0) {
    const t_mcc m = {MCC_IF, 5, vp_Code, vp_A3, 0, nullptr, 0};
    return dir0_4if(0, &m);
  }
  // Actions return nothing here, so a test has to read their effect from the globals. The second
  // operand, vp_A4, exists only on this helper; conditions get 0 in its place.
  static void Task(u16 vp_Code, u16 vp_A3 = 0, u16 vp_A4 = 0) {
    const t_mcc m = {MCC_TASK, 5, vp_Code, vp_A3, vp_A4, nullptr, 0};
    dir0_5task(&m);
  }
};

// ---------------------------------------------------------------- conditions

TEST_F(DirAction, ConditionsAnswerFromStateAndFirstLine) {
  // Each row holds one setup, the code, its a3 operand and the expected answer. The a3 operand can
  // change the meaning of a code: for "x@y", condition 25 is false with 1 and true with 0. Some
  // codes are true for bad input, such as 55, which with 100 records is true for "0" and "101" but
  // false for "100", so check the sense of a code before adding a row.
  const struct {
    const char* what;
    std::function<void()> set;
    u16 code, a3;
    bool want;
  } cases[] = {
      {"e-mail with a blank, a3 1", [] { SetEntry1("a b"); }, 25, 1, true},
      {"e-mail with a blank, a3 0", [] { SetEntry1("a b"); }, 25, 0, true},
      {"e-mail no dot after @, a3 1", [] { SetEntry1("x@y"); }, 25, 1, false},
      {"e-mail no dot after @, a3 0", [] { SetEntry1("x@y"); }, 25, 0, true},
      {"e-mail valid, a3 1", [] { SetEntry1("  x@y.z"); }, 25, 1, true},
      {"e-mail empty, a3 1", [] { SetEntry1(""); }, 25, 1, true},
      {"e-mail empty, a3 0", [] { SetEntry1(""); }, 25, 0, false},
      {"location 0", [] { gv_NbTotalRecordInSim = 100; SetEntry1("0"); }, 55, 0, true},
      {"location at the end", [] { gv_NbTotalRecordInSim = 100; SetEntry1("100"); }, 55, 0, false},
      {"location past the end", [] { gv_NbTotalRecordInSim = 100; SetEntry1("101"); }, 55, 0, true},
      {"21 characters with +", [] { SetEntry1(("+" + std::string(20, '1')).c_str()); }, 129, 20, false},
      {"21 characters without +", [] { SetEntry1(std::string(21, '1').c_str()); }, 129, 20, true},
      {"empty first line", [] { SetEntry1(""); }, 53, 0, true},
      {"SIM list full (ADN)", [] { gv_ListType = 1; gv_NbTotalRecordInSim = 5; gv_NbFullRecords = 5; }, 57, 0, true},
      {"SIM list full (FDN)", [] { gv_ListType = 2; gv_NbTotalRecordInSim = 5; gv_NbFdnRecords = 4; }, 57, 0, false},
      {"both stores empty", [] { gv_NbFullRecords = 0; SMPBTotalRecord = 0; }, 29, 0, true},
      {"phone memory full", [] { SMPBTotalRecord = 300; }, 54, 0, true},
      {"window has room", [] { SMPBTotalRecord = 2; gv_NbFullRecords = 1; gv_NbTotalDspIndex = 2; }, 36, 0, false},
      {"delete both flags", [] { gv_delsimflag = 1; gv_delphoneflag = 1; }, 146, 0, true},
      {"delete-all: only phone, empty", [] { gv_delphoneflag = 1; gv_delsimflag = 0; gv_delsimfdnflag = 0; SMPBTotalRecord = 0; }, 166, 0, true},
      {"delete-all: all three", [] { gv_delphoneflag = gv_delsimflag = gv_delsimfdnflag = 1; SMPBTotalRecord = 0; gv_NbFullRecords = 0; gv_NbFdnRecords = 0; }, 166, 0, false},
      {"SMS pick flag outside a call", [] { gv_SmsPb[0] = 1; }, 48, 0, true},
      {"DTMF pick needs a call", [] { gv_CallDtmfPb = 1; }, 50, 0, false},
      {"organiser pick", [] { gv_OrgPb = 1; }, 47, 0, true},
      {"forwarding pick", [] { gv_CfPb = 1; }, 56, 0, true},
      {"MMS pick", [] { gs_MmsPhonebook.v_MmsPhonebook = 1; }, 108, 0, true},
      {"number with *", [] { std::strcpy(ga_DirPhoneNb, "*21#"); }, 96, 0, true},
      {"delete-all log bit 2", [] { gv_DirFlagDelAll = 4; }, 118, 2, true},
      {"delete-all log none, a3 4", [] { gv_DirFlagDelAll = 0; }, 118, 4, true},
      {"always true 0", [] {}, 0, 0, true},
      {"always true 123", [] {}, 123, 0, true},
      {"always true 200", [] {}, 200, 0, true},
      {"no such row 170 below", [] {}, 84, 0, false},
      {"no such row 77", [] { gv_WaitingState = 1; }, 77, 0, false},
  };
  // The flags are lowered before the row's own setup runs, because a pick or delete flag left by
  // an earlier row would change a later answer. A row that depends on a flag not listed here has
  // to set it itself.
  for (const auto& c : cases) {
    dir0_0init();
    gv_SmsPb[0] = gv_SmsPb[1] = 0;
    gv_CallDtmfPb = gv_OrgPb = gv_CfPb = 0;
    gs_MmsPhonebook = {};
    gv_delphoneflag = gv_delsimflag = gv_delsimfdnflag = gv_delbothflag = 0;
    c.set();
    EXPECT_EQ(If(c.code, c.a3), c.want) << c.what;
  }
}

TEST_F(DirAction, CountingConditionsStepTheirCounters) {
  // Condition 33 counts down from this value: 2 gives true twice and false on the third
  // evaluation. Evaluating it an extra time, even just to look, would change the result.
  gv_namecount_calllog = 2;
  EXPECT_TRUE(If(33));
  EXPECT_TRUE(If(33));
  EXPECT_FALSE(If(33));
  gv_NoDisplay = 1;
  EXPECT_TRUE(If(8));
  EXPECT_FALSE(If(8));
  // Condition 34 has the opposite sense to 33 and 8: with a limit of 1 it is false the first time
  // and true the second.
  MaxListIndex = 1;
  EXPECT_FALSE(If(34));
  EXPECT_TRUE(If(34));
  // The screen-memory mark is taken once, outside a call only.
  gv_lkUseScrMem[1] = true;
  // The first evaluation, made with the in-call flag set, has to leave the mark raised, or the
  // evaluation after the call would find nothing to take.
  gs_look.v_flag |= FL_INCALL;
  EXPECT_FALSE(If(165));
  EXPECT_TRUE(gv_lkUseScrMem[1]);
  gs_look.v_flag &= ~static_cast<u32>(FL_INCALL);
  EXPECT_TRUE(If(165));
  EXPECT_FALSE(gv_lkUseScrMem[1]);
  EXPECT_FALSE(If(165));
}

// Condition 87: the call lists selected in the delete-all flags (bit 1
// missed, 2 received, 3 dialled) are all empty, whatever the others hold.
// The card's caller group shown: taken from the card, then stepped over
// "no group" and the five groups, round.
TEST_F(DirAction, TheCardsCallerGroupIsTakenAndStepped) {
  gv_SMPBRecordCgId = 4;
  Task(35);
  EXPECT_EQ(gv_SMPBCGId, 4);
  // Starting from 4, the steps give 5, the last group, then wrap to 0 for "no group", then 1.
  for (u8 want : {5, 0, 1}) {
    Task(34);
    EXPECT_EQ(gv_SMPBCGId, want);
  }
}

TEST_F(DirAction, SelectedCallListsEmptyIgnoresTheOthers) {
  // Writes a minimal call record: the number as text from byte 0 and one non-zero date byte at 46.
  // 0x7D fits the year 2007, whose value 0x7D7 shifted left by 20 has 0x7D as its top byte. An
  // empty number leaves the whole record zero, which counts as no entry.
  const auto Put = [](u16 vp_Block, const char* pp_Number) {
    u8 r[54] = {};
    std::strcpy(reinterpret_cast<char*>(r), pp_Number);
    r[46] = pp_Number[0] != 0 ? 0x7D : 0;  // a date: in use
    hfd2_31SaveBlockNameInRamImage(vp_Block, r);
  };
  // The three block numbers lie 20 apart, one record from each call list.
  const u16 missed = 0x1C01, received = 0x1C15, dialled = 0x1C29;
  Put(missed, "");
  Put(received, "1002");
  Put(dialled, "");
  // 0x0A is bits 1 and 3. The received list holds a call at this point, but its bit 2 is clear, so
  // the answer is still true.
  gv_DirFlagDelAll = 0x0A;  // missed and dialled
  EXPECT_TRUE(If(87));
  gv_DirFlagDelAll = 0x04;  // received
  EXPECT_FALSE(If(87));
  // The same flags 0x0A as in the first check now give false, since one selected list with an
  // entry is enough.
  Put(dialled, "1003");
  gv_DirFlagDelAll = 0x0A;
  EXPECT_FALSE(If(87));
  Put(received, "");
  Put(dialled, "");
  gv_DirFlagDelAll = 0;
}

// These conditions do more than answer: they also load the current-entry fields. Only index 1 is
// filled here, so 39 is false and 40 is true, and afterwards the record id is 7 with the name and
// number of that row.
TEST_F(DirAction, RowConditionsTakeTheEntryOfTheWindowRow) {
  gv_NbTotalDspIndex = 1;
  ga_SimPhoneId[1] = DIR_SRC_PHONE;
  ga_PhoneIndex[1].Index = 7;
  std::strcpy(ga_DirFLASHName[1], "Bob");
  std::strcpy(ga_DirPhoneNbTotal[1], "1003");
  EXPECT_FALSE(If(39));
  EXPECT_TRUE(If(40));
  EXPECT_EQ(gv_SMPBRecordId, 7);
  EXPECT_STREQ(ga_DirSMPBName, "Bob");
  EXPECT_STREQ(ga_DirPhoneNb, "1003");
  EXPECT_EQ(gv_Choice_Search_Result, 1);
}

// ---------------------------------------------------------------- entry actions

TEST_F(DirAction, LongIdleNumberIsKeptWholeAndShownOnce) {
  // The number is 45 characters long. Action 46 puts the first 41 into ga_PBNumber and the whole
  // text into the backup, and the flag records that the two differ.
  const std::string n = "+" + std::string(44, '9');
  SetEntry1(n.c_str());
  Task(46);
  EXPECT_EQ(std::string(ga_PBNumber), n.substr(0, 41));
  EXPECT_EQ(std::string(ga_PBNumber_backup), n);
  EXPECT_EQ(gv_LongNum40over, 1);
  // The first display takes the whole number from the backup; the second, with nothing set in
  // between, shows the 41-character form.
  Task(6, 0);
  EXPECT_EQ(Entry1(), n);
  Task(6, 0);
  EXPECT_EQ(Entry1(), n.substr(0, 41));
}

TEST_F(DirAction, TextsLongerThanTheirFieldLeaveItUnchanged) {
  std::strcpy(ga_DirPhoneNb, "123");
  // At 43 characters the text does not fit, so the old number stays and gv_LongNumber is the only
  // sign of the refusal. The next text that fits sets the flag back to 0, so it speaks for the
  // latest attempt only.
  SetEntry1(std::string(43, '5').c_str());
  Task(10);
  EXPECT_STREQ(ga_DirPhoneNb, "123");
  EXPECT_EQ(gv_LongNumber, 1);
  SetEntry1("5551234");
  Task(10);
  EXPECT_STREQ(ga_DirPhoneNb, "5551234");
  EXPECT_EQ(gv_LongNumber, 0);
  std::strcpy(ga_SMPBEmail, "a@b.c");
  SetEntry1(std::string(52, 'e').c_str());
  Task(44);
  EXPECT_STREQ(ga_SMPBEmail, "a@b.c");
  EXPECT_EQ(gv_LongNumber, 1);
}

TEST_F(DirAction, CallerDuringACallIsLookedUpWithoutItsDtmfPart) {
  // The P starts the tones sent after the number. Only "12345" is used for the lookup, while the
  // full string is kept separately.
  std::strcpy(gv_PhoneNumber, "12345P678");
  Task(14, 1);
  EXPECT_STREQ(ga_IncallDirPhoneNb, "12345");
  EXPECT_STREQ(ga_DirCallPhoneNb, "12345P678");
}

TEST_F(DirAction, MessageNumberTakesTheNameOnlyWhenTheNumbersMatch) {
  // The two numbers are compared from the right. In the first row the 11 digits of the message
  // number all agree with the tail of the SIM entry, more than the 9 required. In the second only
  // 4 agree and the lengths differ, so no name is taken and the search is told to go on.
  const struct {
    const char* sms;
    const char* sim;
    const char* want;
    u8 next;
  } cases[] = {
      {"01712345678", "+4401712345678", "Anna", 0},  // 11 common digits
      {"1234", "56781234", "", 1},                   // only 4 agree, lengths differ
      {"1234", "1234", "Anna", 0},                    // equal
  };
  for (const auto& c : cases) {
    CLI_CMP_PHONENUM_LEN = 9;
    gv_nextsearchCallName = 0;
    std::strcpy(gv_SmsPhoneNumber, c.sms);
    std::strcpy(ga_DirPhoneNb, c.sim);
    std::strcpy(ga_DirName, "Anna");
    // Cleared so that "Anna" from the previous row cannot remain. gv_SmsPbName is not cleared
    // here, so the second row also requires the action itself to empty it.
    gv_SmsName[0] = 0;
    const t_mcc m = {MCC_TASK, 5, 63, 0, 0, nullptr, 0};
    dir9_5Task(&m);  // the compare length of the serving cell is not recomputed
    EXPECT_STREQ(gv_SmsName, c.want) << c.sms;
    EXPECT_STREQ(gv_SmsPbName, c.want) << c.sms;
    EXPECT_EQ(gv_nextsearchCallName, c.next) << c.sms;
  }
}

TEST_F(DirAction, UnknownCallerNumberGivesAnEmptyEditBuffer) {
  // The log stores this word in place of a number when there is none, and it must not reach the
  // edit buffer as if it could be dialled.
  std::strcpy(ga_LnrRecordList[0].a_PhoneNumber, "Unknown");
  gv_ClViewId = 0;
  gv_calllog_flag = DIR_CL_RECEIVED;
  gv_PBCallSIM = 0;
  IsReturnPaste = 0;
  Task(52);
  EXPECT_EQ(Entry1(), "");
  std::strcpy(ga_LnrRecordList[0].a_PhoneNumber, "0123");
  Task(52);
  EXPECT_EQ(Entry1(), "0123");
}

TEST_F(DirAction, CardNameTooLongForTheSimIsFlagged) {
  gv_AdnNameLength = 14;
  const struct {
    const char* name;
    u8 want;
  } cases[] = {{"ABCDEFGHIJKLMNO", 1}, {"ABCDEFGHIJKLMN", 0}};
  for (const auto& c : cases) {
    // The first row leaves the flag at 1, so it is lowered by hand before each name. The limit is
    // inclusive: 15 letters are flagged, 14 are not, and the name is copied whole in both cases.
    gv_maxnamelong = 0;
    std::strcpy(ga_DirSMPBName, c.name);
    Task(55);
    EXPECT_EQ(gv_maxnamelong, c.want) << c.name;
    EXPECT_STREQ(ga_DirName, c.name);
  }
}

// ---------------------------------------------------------------- caller identification

TEST_F(DirAction, CallerIsNamedByTheTailOfTheNumber) {
  // In the first row the last nine digits of both numbers are 301234567, so the different prefixes
  // do not matter. Numbers shorter than nine digits must be equal, which is why "0112" does not
  // match "112".
  const struct {
    const char* call;
    const char* entry;
    bool named;
  } cases[] = {
      {"0301234567", "+49301234567", true},    // national and international form, last 9 agree
      {"0301234568", "+49301234567", false},   // one of the last 9 differs
      {"112", "112", true},                    // a short number: only the same digits
      {"0112", "112", false},
      {"#31#0301234567", "0301234567", true},  // caller identity withheld
      {"0301234567P12", "0301234567", true},   // a pause ends the number
  };
  for (const auto& c : cases) {
    gv_FdnEnable = 0;
    gv_CallRecoardType = 2;  // the SIM entry was read
    std::strcpy(gv_PhoneNumber, c.call);
    std::strcpy(ga_IncallDirName, "Bob");
    std::strcpy(ga_IncallDirPhoneNb, c.entry);
    Task(61);
    EXPECT_STREQ(gv_CallByName, c.named ? "Bob" : "") << c.call << " / " << c.entry;
    EXPECT_EQ(gv_nextsearchCallName, c.named ? 0 : 1) << c.call;
  }
  // The rows above depend on this length, which the test does not set. With 11, for instance, the
  // first pair would no longer match, since only nine digits agree.
  EXPECT_EQ(CLI_CMP_PHONENUM_LEN, 9);
  // Fixed dialling: no SIM match stops the search.
  gv_FdnEnable = 1;
  std::strcpy(ga_IncallDirName, "");
  Task(61);
  EXPECT_EQ(gv_nextsearchCallName, 0);
  gv_FdnEnable = 0;
}

TEST_F(DirAction, CallerCardGivesNameAlertAndPicture) {
  // Caller group 2 plays a melody file that no longer exists.
  u8 g[152] = {};
  g[0] = 255;
  // This byte is the group's picture; it comes back unchanged as gv_PBSetGraphic below.
  g[1] = 4;
  g[58] = 3;
  std::strcpy(reinterpret_cast<char*>(g + 105), "gone.mid");
  // Asserted before the write, so that a store without this block stops the test here instead of
  // failing later on the alert or picture.
  ASSERT_NE(hfd2_30ReadBlockNameInRamImage(0x0911), nullptr);
  hfd2_31SaveBlockNameInRamImage(0x0911, g);
  gs_IncallCard = {};
  std::strcpy(gs_IncallCard.a_Name, "Carl");
  // The match is with the second number of the card, so the comparison has to go beyond the first.
  std::strcpy(gs_IncallCard.a_Numbers[1], "0301234567");
  // 255 and 0xFFFF mean that the card has no melody or picture of its own, which sends the lookup
  // to caller group 2. As the group's melody file is gone, the alert stays at 255.
  gs_IncallCard.v_MelId = gs_IncallCard.v_GraphicId = 255;
  gs_IncallCard.v_MelodyApplicationId = 0xFFFF;
  gs_IncallCard.v_CgId = 2;
  gv_CallRecoardType = 3;  // a card was read
  std::strcpy(gv_PhoneNumber, "+49301234567");
  Task(61);
  EXPECT_STREQ(gv_CallByName, "Carl");
  EXPECT_EQ(gv_PBSetAlert, 255);
  EXPECT_EQ(gv_PBSetAlertDirId, 0xFFFF);
  EXPECT_EQ(gv_PBSetGraphic, 4) << "the group's picture";
  EXPECT_EQ(gv_nextsearchCallName, 0);
  // Values on the card now take precedence over the group. The melody 7 is passed on as it is, but
  // picture 3 comes out as 8, five higher, whereas the group's picture 4 was not shifted.
  gs_IncallCard.v_MelId = 7;
  gs_IncallCard.v_GraphicId = 3;
  Task(61);
  EXPECT_EQ(gv_PBSetAlert, 7);
  EXPECT_EQ(gv_PBSetGraphic, 8);
  // No card number matches: the SIM is searched next.
  std::strcpy(gv_PhoneNumber, "0309999999");
  Task(61);
  EXPECT_STREQ(gv_CallByName, "");
  EXPECT_EQ(gv_nextsearchCallName, 1);
  // Fixed dialling: a card never names the caller.
  gv_FdnEnable = 1;
  std::strcpy(gv_PhoneNumber, "0301234567");
  Task(61);
  EXPECT_STREQ(gv_CallByName, "");
  gv_FdnEnable = 0;
}

TEST_F(DirAction, NumberAboutToBeSavedIsFoundOnTheSimThenOnTheCard) {
  // Action 221 works in steps chosen by this variable: 0 compares with the SIM entry, 1 with the
  // card. A miss on the SIM sets it to 1 for the next run, and a match on the card sets it back to
  // 0, so it has to start at 0.
  gv_nextsearchCallName = 0;
  std::strcpy(ga_PBNumber, "0301234567");
  std::strcpy(ga_NumCheckDirPhoneNb, "+49301234567");
  Task(221);
  EXPECT_EQ(gv_alreadyExistNumber, 1);
  EXPECT_TRUE(If(121));
  std::strcpy(ga_NumCheckDirPhoneNb, "0307654321");
  Task(221);
  EXPECT_EQ(gv_alreadyExistNumber, 0);
  EXPECT_EQ(gv_nextsearchCallName, 1) << "the card next";
  gs_NumCheckCard = {};
  std::strcpy(gs_NumCheckCard.a_Numbers[2], "301234567");
  Task(221);
  EXPECT_EQ(gv_alreadyExistNumber, 1);
  EXPECT_EQ(gv_nextsearchCallName, 0);
}

// ---------------------------------------------------------------- card view

TEST_F(DirAction, PictureGridMovesByPagesOfNine) {
  // With 10 pictures the second page holds only number 9. Going down from 6 reaches it, but down
  // from 7 would need number 10, so the move wraps to 1, the top of the same column. With 18
  // pictures the last page is full, and up from 2 lands on 17, the bottom of column 2.
  const struct {
    u8 total, from;
    u16 dir;  // 0 up, 1 down, 2 left, 3 right
    u8 to;
  } cases[] = {
      {10, 6, 1, 9}, {10, 7, 1, 1}, {10, 1, 0, 7}, {10, 0, 0, 9}, {10, 9, 0, 6}, {10, 9, 1, 0},
      {10, 9, 3, 0}, {10, 0, 2, 9}, {10, 2, 3, 3}, {10, 3, 2, 2}, {18, 2, 0, 17}, {1, 0, 1, 0},
  };
  for (const auto& c : cases) {
    graphic_id_total_num = c.total;
    gv_graphic_id = c.from;
    Task(133, c.dir);
    EXPECT_EQ(gv_graphic_id, c.to) << int(c.total) << " pictures, " << int(c.from) << " dir " << c.dir;
    // The page and cell must always agree with the picture number: 17, for example, is page 1, row
    // 2, column 2, since 17 / 9 is 1 and 17 % 9 is 8.
    EXPECT_EQ(graphic_page_index, c.to / 9);
    EXPECT_EQ(graphic_id_y * 3 + graphic_id_x, c.to % 9);
  }
}

// ---------------------------------------------------------------- picks

TEST_F(DirAction, PickedSimEntryGoesToItsOpenerAndClearsTheFlag) {
  std::strcpy(ga_DirName, "Anna");
  std::strcpy(ga_DirPhoneNb, "1002");
  // Five pick flags are raised together, so it is the operand of action 144 that has to select the
  // destination: 0 forwarding, 3 organiser, 6 tones in a call, 7 number inserted in a message, 2
  // message recipient.
  gv_CfPb = gv_OrgPb = gv_CallDtmfPb = 1;
  gv_SmsPb[0] = gv_SmsPbInsert[0] = 1;
  Task(144, 0);
  EXPECT_STREQ(CfPbPhoneNum, "1002");
  EXPECT_EQ(gv_CfPb, 0);
  Task(144, 3);
  EXPECT_STREQ(OrgPbName, "Anna");
  EXPECT_STREQ(OrgPbPhoneNum, "1002");
  EXPECT_EQ(gv_OrgPb, 0);
  Task(144, 6);
  EXPECT_STREQ(CallDtmfPhoneNum, "1002");
  EXPECT_EQ(gv_CallDtmfPb, 0);
  Task(144, 7);
  EXPECT_STREQ(SmsPbInsertPhoneNum, "1002");
  EXPECT_EQ(gv_SmsPbInsert[0], 0);
  Task(144, 11);
  EXPECT_STREQ(ga_NewCall, "1002");
  // A recipient without a name is shown by its number.
  ga_DirName[0] = 0;
  Task(144, 2);
  EXPECT_STREQ(SmsPbPhoneNum, "1002");
  EXPECT_STREQ(gv_SmsPbName, "1002");
  EXPECT_EQ(gv_SmsPb[0], 0);
}

// The phonebook opened during a call has flags of its own: leaving it
// clears those and leaves the idle screen's opener waiting, and back.
TEST_F(DirAction, InCallAndIdleOpenersKeepTheirOwnFlags) {
  // In these arrays index 0 belongs to the idle screen and index 1 to a call; FL_INCALL decides
  // which one the cleanup touches.
  gv_SmsPb[0] = gv_SmsPb[1] = gv_IdlePBSaveMode[0] = gv_IdlePBSaveMode[1] = 1;
  gs_look.v_flag |= FL_INCALL;
  dir_FlipOffFlagInit(false);
  EXPECT_EQ(gv_SmsPb[1], 0);
  EXPECT_EQ(gv_IdlePBSaveMode[1], 0);
  EXPECT_EQ(gv_SmsPb[0], 1) << "the idle screen's pick is not the call's";
  EXPECT_EQ(gv_IdlePBSaveMode[0], 1);
  // The first cleanup lowered this flag, so it is raised again to show that the idle cleanup
  // leaves it alone.
  gv_SmsPb[1] = 1;
  gs_look.v_flag &= ~FL_INCALL;
  gv_SmsPbInsert[0] = gv_OrgPb = gv_CfPb = gv_CallDtmfPb = 1;
  gs_MmsPhonebook.v_MmsPhonebook = 1;
  dir_FlipOffFlagInit(false);
  EXPECT_EQ(gv_SmsPb[0], 0);
  EXPECT_EQ(gv_IdlePBSaveMode[0], 0);
  // Every opener's flag goes with the phonebook.
  EXPECT_EQ(gv_SmsPbInsert[0] | gv_OrgPb | gv_CfPb | gv_CallDtmfPb | gs_MmsPhonebook.v_MmsPhonebook, 0);
  EXPECT_EQ(gv_SmsPb[1], 1);
  gv_SmsPb[1] = 0;
}

// Too long for the forwarding record: flagged, and nothing handed over (a
// cut number would divert calls to a wrong one).
TEST_F(DirAction, PickIntoAShortFieldIsFlaggedAndForwardingRefusesIt) {
  // A leftover number makes the refusal visible: the 24-digit pick must empty the field, unlike
  // action 10, which keeps the old text when the new one is too long.
  std::strcpy(CfPbPhoneNum, "999");
  std::strcpy(ga_DirPhoneNb, "123456789012345678901234");
  Task(144, 0);
  EXPECT_STREQ(CfPbPhoneNum, "");
  EXPECT_EQ(gv_LongNumber, 1);
  // Twenty characters still fit.
  std::strcpy(ga_DirPhoneNb, "12345678901234567890");
  Task(144, 0);
  EXPECT_STREQ(CfPbPhoneNum, "12345678901234567890");
  EXPECT_EQ(gv_LongNumber, 0);
}

TEST_F(DirAction, PickedCardNumberOrEmailGoesToItsOpener) {
  std::strcpy(ga_DirSMPBName, "Bob");
  std::strcpy(ga_DirSMPBRecordPhoneNb[1], "1003");
  std::strcpy(ga_SMPBEmail, "bob@x.org");
  gs_MmsPhonebook.v_MmsPhonebook = 1;
  // Selects what is handed over: 1 is the card's number at index 1, and 3 is its e-mail address,
  // delivered in the same phone number field. The second run still delivers although the first has
  // already lowered the pick flag.
  gv_FlashPhoneNumId = 1;
  Task(205);
  EXPECT_STREQ(gs_MmsPhonebook.a_MmsPhonebookPhoneNum, "1003");
  EXPECT_EQ(gs_MmsPhonebook.v_MmsPhonebook, 0);
  gv_FlashPhoneNumId = 3;
  Task(205);
  EXPECT_STREQ(gs_MmsPhonebook.a_MmsPhonebookName, "Bob");
  EXPECT_STREQ(gs_MmsPhonebook.a_MmsPhonebookPhoneNum, "bob@x.org");
  // The card's number to an SMS recipient, with or without clearing the pick.
  gv_FlashPhoneNumId = 1;
  gv_SmsPb[0] = 1;
  // Operands 9 and 2 fill the same recipient field, but only 2 ends the pick.
  Task(145, 9);
  EXPECT_STREQ(SmsPbPhoneNum, "1003");
  EXPECT_EQ(gv_SmsPb[0], 1);
  Task(145, 2);
  EXPECT_EQ(gv_SmsPb[0], 0);
  EXPECT_STREQ(gv_SmsPbName, "Bob");
}

TEST_F(DirAction, ReceivedCardIsReadWithinItsFields) {
  // With no terminator in the source, the copy has to stop at the size of the arrays. The card
  // name is cut to its field less one byte, while the SIM name below takes exactly the length of
  // the source array.
  std::memset(ga_InboxObjectName, 'N', sizeof ga_InboxObjectName);  // no end
  std::memset(ga_InboxObjectNumber, 0, sizeof ga_InboxObjectNumber);
  std::strcpy(ga_InboxObjectNumber[1], "0301234");
  std::strcpy(ga_InboxObjectEmail, "n@x.org");
  ga_InboxObjectNote[0] = 0;
  // The first two bytes are the character count, high byte first, followed by two bytes per
  // character. The count says 200 but the loop fills just 50, and 50 is what must come out.
  ga_InboxObjectNote[1] = 200;  // more characters than the field holds
  for (int i = 2; i < 102; i += 2) ga_InboxObjectNote[i] = 0, ga_InboxObjectNote[i + 1] = 'a';
  // Operand 1 loads the card fields and 2 the SIM fields, and each run also sets which kind of new
  // entry is open. The number is only at index 1, so the single-number field has to skip the empty
  // first slot.
  Task(141, 1);
  EXPECT_STREQ(ga_DirSMPBRecordPhoneNb[1], "0301234");
  EXPECT_STREQ(ga_DirSMPBPhoneNb, "0301234");
  EXPECT_EQ(std::string(ga_DirSMPBName), std::string(sizeof ga_DirSMPBName - 1, 'N'));
  EXPECT_EQ(std::string(ga_SMPBNote), std::string(50, 'a'));
  EXPECT_EQ(gv_AddNew, 1);
  gv_IrdaState = 0;
  Task(141, 2);
  EXPECT_STREQ(ga_DirPhoneNb, "0301234");
  EXPECT_EQ(std::strlen(ga_DirName), sizeof ga_InboxObjectName);
  EXPECT_EQ(gv_SimFirstNew, 1);
  EXPECT_EQ(gv_AddNew, 0);
}

TEST_F(DirAction, ScrollingStopsTheListTimer) {
  // The timer must be running first; otherwise the 0 read after the action would not show that the
  // action stopped it.
  RtkStartTimer(lk_TimerId(0x22), LK_MMI_TASK, 100, RTK_TIMER_ONE_SHOT, 1);
  Task(201);
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(0x22)), 0u);
}

TEST_F(DirAction, CodesWithoutAnActionChangeNothing) {
  // The list mixes gaps between real codes with values past them, up to the largest a u16 can
  // hold. Non-zero operands are passed so that a code that wrongly reached a neighbouring action
  // would have something to act on.
  for (u16 k : {121, 123, 131, 196, 206, 230, 231, 250, 251, 255, 268, 272, 300, 0xFFFF}) {
    SetEntry1("keep");
    std::strcpy(ga_DirName, "Anna");
    gv_LongNumber = 0;
    Task(k, 1, 1);
    EXPECT_EQ(Entry1(), "keep") << k;
    EXPECT_STREQ(ga_DirName, "Anna") << k;
  }
}

}  // namespace
}  // namespace dirtest
