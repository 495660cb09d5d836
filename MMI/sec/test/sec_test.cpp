// The PIN security module against the security supervisor's messages:
// what it sends, what it keeps of the replies, the phone password and lock
// in their blocks, the code buffers and privacy.
#include <cstring>

#include "lk5menu.h"
#include "look.h"
#include "sec.h"
#include "sectest.h"
#include "tipc.h"
#include "upvi.h"

using namespace sectest;

namespace {

// One record shape serves the requests, replies, conditions and tasks below, because the tests
// call the module's entries directly: the code picks the row and the value is its argument. The
// kind therefore stays MCC_TASK even when a condition is asked.
t_mcc Op(u16 vp_Code, u16 vp_Value = 0) { return {MCC_TASK, SG_SEC, vp_Code, vp_Value, 0, nullptr, 0}; }
// Conditions get message address 0, so a condition tested through this helper must work from
// module state alone.
bool If(u16 vp_Code, u16 vp_Value = 0) {
  const t_mcc m = Op(vp_Code, vp_Value);
  return sec0_4if(0, &m);
}
void Task(u16 vp_Code, u16 vp_Value = 0) {
  const t_mcc m = Op(vp_Code, vp_Value);
  sec0_5task(&m);
}
void Request(u16 vp_Code, u16 vp_Value = 0) {
  const t_mcc m = Op(vp_Code, vp_Value);
  sec0_1bs(&m);
}
// The message lives in the rig's single static buffer, so the module has to take what it needs
// before the next Reply overwrites it. The value stays 0, as replies are told apart here by code
// and operation.
void Reply(u16 vp_Code, u16 vp_Op, const Bytes& vp_Body) {
  const t_mcc m = Op(vp_Code);
  sec0_2rp(Msg(vp_Op, vp_Body), 0, &m);
}
// Fills the typed-code buffer directly and leaves the edit buffer alone, which SetEntry1 fills
// instead. The longest code passed here has eight digits, nine bytes with the terminator.
void Type(const char* pp_Code) { std::strcpy(input_pwd, pp_Code); }

class SecModuleTest : public SecTest {};

// Request 4 is sent without 0x4000 only while PIN1 is 2, and with 0x4000 only while it is 3 or 0,
// so each half of the table holds both sent and refused rows. Requests 7 and 8 ask for a status
// and carry no code; 5 and 0 must send nothing.
TEST_F(SecModuleTest, RequestsGoToTheSupervisorOnlyWhenThePinAllowsThem) {
  struct Case {
    u16 code, value;
    u8 pin1;
    u16 op;   // 0: nothing sent
    u8 first;  // PIN identity, or the status request's first entry
  };
  const Case cases[] = {
      {4, 0, 2, 0x2610, 1},      {4, 0, 3, 0, 0},          {4, 0, 5, 0, 0},
      {4, 0x4000, 2, 0, 0},      {4, 0x4000, 5, 0, 0},     {4, 0x4000, 3, 0x2610, 3},
      {4, 0x4000, 0, 0x2610, 3}, {9, 0, 2, 0x2610, 3},     {7, 0, 2, 0x2608, 2},
      {8, 0, 2, 0x2608, 18},     {5, 0, 2, 0, 0},          {0, 0, 2, 0, 0},
  };
  for (const Case& c : cases) {
    // Records are dropped per row, otherwise the size check would count messages of earlier rows.
    g_Sent.clear();
    gv_Pin1Status = c.pin1;
    SetEntry1("12345678");
    Request(c.code, c.value);
    SCOPED_TRACE(testing::Message() << "request " << c.code << " value " << c.value << " PIN1 " << int(c.pin1));
    if (c.op == 0) {
      EXPECT_TRUE(g_Sent.empty());
      continue;
    }
    // This has to be an ASSERT: the lines after it index the first record and must not run on an
    // empty list.
    ASSERT_EQ(g_Sent.size(), 1u);
    EXPECT_EQ(g_Sent[0].v_To, PROCESS_SPE);
    EXPECT_EQ(g_Sent[0].v_Op, c.op);
    if (c.op == 0x2610) {
      // 24 is the 12 bytes before the body plus 12 of body: one identity byte, eight digits and
      // three zeros. A status request is 12 plus 8, hence 20.
      EXPECT_EQ(g_Sent[0].v_Length, 24);
      EXPECT_EQ(g_Sent[0].v_Body, (Bytes{c.first, '1', '2', '3', '4', '5', '6', '7', '8', 0, 0, 0}));
    } else {
      EXPECT_EQ(g_Sent[0].v_Length, 20);
      EXPECT_EQ(g_Sent[0].v_Body, (Bytes{1, c.first, 0, 0, 0, 0, 0, 0}));
    }
  }
}

// PIN1 is 2, which lets request 4 through in the table above, so only the ninth digit can be what
// stops it. The refusal must leave exactly one report and no message with the first eight digits.
TEST_F(SecModuleTest, ACodeLongerThanAFieldIsNotSentCut) {
  gv_Pin1Status = 2;
  SetEntry1("123456789");
  Request(4);
  EXPECT_TRUE(g_Sent.empty());
  EXPECT_EQ(g_Reports.size(), 1u);
}

// Statuses and attempts as the supervisor reports them, attempts capped,
// statuses it never gives taken as blocked; each into the shared record.
TEST_F(SecModuleTest, ConfirmationsAndErrorsSetStatusesAttemptsAndTheSharedRecord) {
  struct Case {
    u16 code, op;
    Bytes body;
    u8 pin1, puk1, pin2, puk2, tries1, tries2;
  };
  // confirmation {id, status, tries}; error {select, cause, id, status, tries, unblock}
  const Case cases[] = {
      {4, 0x2611, {1, 2, 3}, 2, 0, 0, 0, 3, 0},
      {4, 0x2612, {16, 7, 1, 2, 2, 10}, 2, 0, 0, 0, 2, 0},
      {4, 0x2612, {16, 7, 1, 2, 9, 10}, 2, 0, 0, 0, 3, 0},   // 9 attempts shown as 3
      {4, 0x2612, {16, 7, 1, 0x47, 1, 10}, 5, 0, 0, 0, 1, 0},  // unknown status: blocked
      {0, 0x2622, {16, 7, 17, 5, 0, 0}, 0, 5, 0, 0, 0, 0},
      {1, 0x2621, {2, 3, 2}, 0, 0, 3, 0, 0, 2},
      {2, 0x2619, {1, 3, 3}, 2, 0, 0, 0, 3, 0},  // unblocked: enabled again
      {3, 0x2619, {2, 3, 3}, 0, 0, 2, 0, 0, 3},
      {3, 0x261A, {16, 7, 18, 5, 0, 0}, 0, 0, 0, 5, 0, 0},
      {5, 0x2629, {1, 2, 3}, 2, 0, 0, 0, 3, 0},
      {6, 0x2631, {1, 3, 3}, 3, 0, 0, 0, 3, 0},
      {9, 0x2612, {16, 7, 3, 2, 0, 0}, 0, 0, 0, 0, 0, 0},  // the phone password: no code status
      {7, 0x2609, {2, 0, 2, 5, 1, 4, 8, 0, 18, 4, 10, 8, 8, 0}, 0, 0, 5, 0, 0, 1},  // first entry only
  };
  for (const Case& c : cases) {
    // Everything starts from 0, so a 0 in a row's expectation also proves that the reply left the
    // other codes alone. Row {16, 7, 1, 0x47, 1, 10}, for example, names identity 1: PIN1 becomes
    // 5 with 1 attempt, while PUK1, PIN2 and PUK2 stay 0.
    gv_Pin1Status = gv_Puk1Status = gv_Pin2Status = gv_Puk2Status = gv_Pin1Tries = gv_Pin2Tries = 0;
    std::memset(p_TipcSecInitSharedMemory, 0, sizeof *p_TipcSecInitSharedMemory);
    SCOPED_TRACE(testing::Message() << "code " << c.code << " op " << std::hex << c.op);
    Reply(c.code, c.op, c.body);
    EXPECT_EQ(gv_Pin1Status, c.pin1);
    EXPECT_EQ(gv_Puk1Status, c.puk1);
    EXPECT_EQ(gv_Pin2Status, c.pin2);
    EXPECT_EQ(gv_Puk2Status, c.puk2);
    EXPECT_EQ(gv_Pin1Tries, c.tries1);
    EXPECT_EQ(gv_Pin2Tries, c.tries2);
    const tipc_SecInitSharedMemory_t& s = *p_TipcSecInitSharedMemory;
    // The four bytes are compared as one list, so a status written into a neighbour's field shows
    // up with its position.
    EXPECT_EQ((Bytes{s.gv_Pin1Status_Slave, s.gv_Puk1Status_Slave, s.gv_Pin2Status_Slave, s.gv_Puk2Status_Slave}),
              (Bytes{c.pin1, c.puk1, c.pin2, c.puk2}));
    // Even an error from the supervisor, or a status it never gives, is a normal reply here and
    // must not raise a report.
    EXPECT_TRUE(g_Reports.empty());
  }
}

TEST_F(SecModuleTest, AnErrorKeepsItsCauseAndPutsItsTextInTheEditBuffer) {
  // The entry holds other text beforehand, so the later comparison proves that the error text
  // replaced it.
  SetEntry1("1111");
  Reply(4, 0x2612, {16, 7, 1, 2, 2, 10});
  EXPECT_EQ(gv_Cause, 7);
  EXPECT_TRUE(If(6, 7));
  EXPECT_EQ(Entry(1), "Unknown Error");
}

// Each body carries status 5 while PIN1 holds 2, so a reply wrongly accepted would show as 5. The
// replies are refused for their length, for an operation that does not belong to the code, or for
// a code without a row, and each leaves one report.
TEST_F(SecModuleTest, RepliesTooShortOrNotAwaitedChangeNothing) {
  gv_Pin1Status = 2;
  gv_Pin1Tries = 3;
  Reply(4, 0x2612, {16, 7, 1, 5});          // ends before the attempts
  Reply(4, 0x2611, {1, 5});                 // ends before the attempts
  Reply(7, 0x2609, {1, 0, 1, 5});           // ends inside the first entry
  Reply(4, 0x2629, {1, 5, 0});              // the enable confirmation
  Reply(9, 0x2609, {1, 0, 0, 0, 1, 5, 0});  // not the verify reply
  Reply(12, 0x2611, {1, 5, 0});             // no such row
  EXPECT_EQ(gv_Pin1Status, 2);
  EXPECT_EQ(gv_Pin1Tries, 3);
  EXPECT_EQ(g_Reports.size(), 6u);
}

TEST_F(SecModuleTest, TheTypedCodesAreClearedOnceTheSupervisorAnswered) {
  Type("4321");
  // Tasks 9 to 16 copy the typed code into the eight saved buffers in turn, so each of them holds
  // digits before the reply comes.
  for (u16 t = 9; t <= 16; ++t) Task(t);
  EXPECT_STREQ(gv_PUK2, "4321");
  Reply(0, 0x2621, {1, 2, 3});
  for (const char* p : {input_pwd, gv_PIN1, gv_PIN2, gv_Passwd, gv_PUK1, gv_PUK2, gv_PIN1_new, gv_PIN2_new,
                        gv_Passwd_new})
    EXPECT_EQ(std::string(p, 9), std::string(9, '\0'));
  // A status answer carries no code: what is typed stays.
  Type("5678");
  Reply(8, 0x2609, {1, 0, 18, 4, 10, 8, 8, 0});
  EXPECT_STREQ(input_pwd, "5678");
  EXPECT_EQ(gv_Puk2Status, 4);
}

TEST_F(SecModuleTest, SavedCodesAreCopiedRestoredAndCleared) {
  const char* codes[] = {"1111", "2222", "3333", "4444", "5555", "6666", "77777777", "88888888"};
  // The order is that of the task numbers: saved[i] is written by task 9 + i and read back by task
  // 18 + i. Index 6, for example, is gv_PUK1, with tasks 15 and 24.
  char* const saved[] = {gv_PIN1, gv_PIN2, gv_Passwd, gv_PIN1_new, gv_PIN2_new, gv_Passwd_new, gv_PUK1, gv_PUK2};
  for (u16 i = 0; i < 8; ++i) {
    Type(codes[i]);
    Task(static_cast<u16>(9 + i));
    EXPECT_STREQ(saved[i], codes[i]);
  }
  // Runs downwards and stops at 1 because task 18 also empties both new PINs; run first, it would
  // leave nothing for tasks 21 and 22 to restore.
  for (u16 i = 7; i >= 1; --i) {
    Task(static_cast<u16>(18 + i));
    EXPECT_STREQ(input_pwd, codes[i]);
    // Restoring has two targets, the typed buffer and the first edit-buffer entry, and they must
    // agree.
    EXPECT_EQ(Entry(1), codes[i]);
  }
  Task(18);  // PIN1 back; both new PINs forgotten
  EXPECT_STREQ(input_pwd, "1111");
  EXPECT_STREQ(gv_PIN1_new, "");
  EXPECT_STREQ(gv_PIN2_new, "");
  // Each clearing task is checked against a buffer it must spare: 27 leaves gv_PIN2, and 28 leaves
  // gv_Passwd for 29 to clear.
  Task(27);
  EXPECT_STREQ(gv_PIN1, "");
  EXPECT_STREQ(gv_PUK1, "");
  EXPECT_STREQ(input_pwd, "");
  EXPECT_STREQ(gv_PIN2, "2222");
  Task(28);
  EXPECT_STREQ(gv_PIN2, "");
  EXPECT_STREQ(gv_PUK2, "");
  EXPECT_STREQ(gv_Passwd, "3333");
  Task(29);
  EXPECT_STREQ(gv_Passwd, "");
  EXPECT_STREQ(gv_Passwd_new, "");
  Type("9999");
  Task(9);
  Task(31);
  EXPECT_STREQ(gv_PIN1, "");
  EXPECT_STREQ(input_pwd, "");
}

// Stored as a word of block 0x080B; the block's other bytes stay.
TEST_F(SecModuleTest, ThePhonePasswordIsComparedAsADigitString) {
  // The rig starts with the word 0x0FFFFFFF in the block, which condition 16 reads as no password.
  EXPECT_TRUE(If(16));  // none at first
  Type("0123");
  Task(8, 0x0100);  // only with 0x4000
  EXPECT_TRUE(If(16));
  Task(8, 0x4000);
  EXPECT_FALSE(If(16));
  // The password word takes bytes 0 to 3; bytes 4 to 11 must still hold the rig's 0xA5 fill.
  EXPECT_EQ(Bytes(g_Password + 4, g_Password + 12), Bytes(8, 0xA5));
  struct Case {
    const char* typed;
    bool same;
  };
  // Leading zeros and length count: "123" and "00123" have the same numeric value as the stored
  // "0123", yet neither may match.
  for (const Case& c : {Case{"0123", true}, Case{"123", false}, Case{"00123", false}, Case{"1230", false},
                        Case{"0124", false}, Case{"", false}}) {
    Type(c.typed);
    EXPECT_EQ(If(23, 1), c.same) << c.typed;
    EXPECT_EQ(If(23, 0), !c.same) << c.typed;
  }
  Type("87654321");
  Task(8, 0x4000);
  EXPECT_TRUE(If(23, 1));
  // Eight digits are the most that can be stored. A ninth makes the save fail as a whole instead
  // of keeping a cut code, so "87654321" still matches afterwards.
  EXPECT_FALSE(sec1_4SavePassword("876543210"));  // nine digits: the old one stays
  EXPECT_TRUE(If(23, 1));
  Task(34);
  EXPECT_TRUE(If(16));
  EXPECT_EQ(Word(g_Password, 0), 0x0FFFFFFFu);
}

TEST_F(SecModuleTest, AStoredWordNoDigitStringGivesIsNoPassword) {
  // Such a word must count as no password, and typing "0000" must not match it either, not even
  // for the word 0.
  for (u32 w : {0u, 0x0FFFFFFFu, 0x20002710u, 0x48000000u, 0x18000000u}) {
    PutWord(g_Password, 0, w);
    EXPECT_TRUE(If(16)) << std::hex << w;
    Type("0000");
    EXPECT_FALSE(If(23, 1)) << std::hex << w;
  }
  // With the block absent, reading finds no password and storing "1234" has no effect.
  g_NoSection = true;
  EXPECT_TRUE(If(16));
  Type("1234");
  Task(8, 0x4000);
  EXPECT_TRUE(If(16));
}

TEST_F(SecModuleTest, ThePhoneLockIsBit14OfTheSettingsWordAndOfTheRemainingLocks) {
  // A lock bit is already set beforehand, so the test shows that switching bit 14 goes from 0x1 to
  // 0x4001 and back without losing it.
  gv_RemainLockLevel = 0x1;
  EXPECT_TRUE(If(15, 0));
  Task(6, 1);
  EXPECT_EQ(Word(g_Settings, 1), 0x12344000u);
  EXPECT_EQ(gv_RemainLockLevel, 0x4001u);
  EXPECT_TRUE(If(15, 1));
  Task(6, 2);  // neither on nor off
  EXPECT_TRUE(If(15, 1));
  Task(6, 0);
  EXPECT_EQ(Word(g_Settings, 1), 0x12340000u);
  EXPECT_EQ(gv_RemainLockLevel, 0x1u);
  // Words 0 and 2 still hold the rig's 0x5A fill, so only the middle word was rewritten.
  EXPECT_EQ(Word(g_Settings, 0), 0x5A5A5A5Au);
  EXPECT_EQ(Word(g_Settings, 2), 0x5A5A5A5Au);
}

TEST_F(SecModuleTest, ConditionsOnStatusesLengthsAndFlags) {
  // The four statuses differ from each other, so a condition that reads the wrong code's status
  // fails.
  gv_Pin1Status = 2;
  gv_Puk1Status = 5;
  gv_Pin2Status = 3;
  gv_Puk2Status = 4;
  gv_Pin1Tries = 2;
  gv_Pin2Tries = 1;
  g_LockFlag = 0x101;
  EXPECT_TRUE(If(0, 5));
  EXPECT_TRUE(If(1, 2));
  EXPECT_TRUE(If(2, 3));
  EXPECT_TRUE(If(3, 4));
  EXPECT_TRUE(If(4, 2));
  EXPECT_TRUE(If(5, 1));
  EXPECT_TRUE(If(7, 2));
  EXPECT_FALSE(If(7, 3));
  EXPECT_TRUE(If(8, 1));
  EXPECT_FALSE(If(8, 2));
  EXPECT_TRUE(If(36, 0x100));
  EXPECT_FALSE(If(36, 0x200));
  SetEntry1("123");
  // Three digits and four lie on either side of the limit that condition 29 tests: "123" answers
  // to 1 and "1234" to 0.
  EXPECT_TRUE(If(29, 1));
  SetEntry1("1234");
  EXPECT_TRUE(If(29, 0));
  EXPECT_TRUE(If(30, 1));
  SetEntry1("12345678");
  EXPECT_TRUE(If(31, 0));
  Task(33, 2);
  // The value 2 set just before must survive, which the two checks of condition 33 confirm.
  Task(33, 3);  // ignored
  EXPECT_TRUE(If(33, 2));
  EXPECT_FALSE(If(33, 1));
  Task(32, 2);
  EXPECT_TRUE(If(32, 2));
  Task(39, 11);
  EXPECT_TRUE(If(17, 11));
  gv_GsmStringError = 3;
  EXPECT_TRUE(If(35, 3));
  Task(35);
  EXPECT_TRUE(If(35, 0));
  EXPECT_FALSE(If(41, 0));
  EXPECT_FALSE(If(9, 0));
}

TEST_F(SecModuleTest, FdnAndPinCheckAvailabilityFromTheFileStatuses) {
  a_upv_StatusOfFile[UPV_EF_FDN].v_Activation = 1;
  a_upv_StatusOfFile[UPV_SVC_CHV1_DISABLE].v_Activation = 2;
  EXPECT_FALSE(If(34));
  EXPECT_TRUE(If(40));
  EXPECT_FALSE(If(28));
  // Swapping the two activation values must turn all three answers round, so none of the
  // conditions can be constant or tied to the wrong value.
  a_upv_StatusOfFile[UPV_EF_FDN].v_Activation = 2;
  a_upv_StatusOfFile[UPV_SVC_CHV1_DISABLE].v_Activation = 1;
  EXPECT_TRUE(If(34));
  EXPECT_FALSE(If(40));
  EXPECT_TRUE(If(28));
}

// The origin set during an active call is forgotten once no call is active.
TEST_F(SecModuleTest, ThePrivacyOriginSurvivesOnlyOutsideAnActiveCall) {
  // Set while no call is active, 20 is the origin that must be found again after the call; 37 is
  // set during the call and must not outlast it.
  Task(36, 20);
  g_CallActive = true;
  Task(36, 37);
  EXPECT_TRUE(If(37, 37));
  g_CallActive = false;
  EXPECT_TRUE(If(37, 20));
  EXPECT_EQ(gv_PrivacyFrom, 20);
}

TEST_F(SecModuleTest, PrivacyBitsFromTheMarkedItems) {
  List_data_t items[7] = {};
  DspList.NumberOfList = 7;
  DspList.pList = items;
  items[1].state = 1;  // phonebook
  items[4].state = 1;  // multimedia messages
  items[6].state = 1;  // downloaded sounds
  Task(37);
  // The three marked items add up to 0x32, one bit each.
  EXPECT_EQ(gv_PrivacyAll, 0x20 | 0x02 | 0x10);
  EXPECT_TRUE(If(39));
  // 0x22 lacks the bit 0x10 of 0x32, so the stored set does not cover the marked one and condition
  // 38 is false. 0xFF covers it.
  g_Items[17] = 0x20 | 0x02;
  EXPECT_FALSE(If(38));  // a bit not in force: the password is asked
  g_Items[17] = 0xFF;
  EXPECT_TRUE(If(38));
  // The count stays 7 while the list is gone, so the task must look at the pointer before it walks
  // the items. An empty result is covered by whatever is stored, which makes condition 38 true.
  DspList.pList = nullptr;
  Task(37);
  EXPECT_EQ(gv_PrivacyAll, 0);
  EXPECT_TRUE(If(38));
  EXPECT_FALSE(If(39));
}

}  // namespace
