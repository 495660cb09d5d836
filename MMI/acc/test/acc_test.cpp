// The SIM access module against the SIM access supervisor's indications,
// the call supervisor's emergency answers and the other processor's fields
// of the shared security record.
#include <cstring>

#include "acc0app.h"
#include "look.h"
#include "sec.h"
#include "sectest.h"
#include "settings.h"
#include "spc.h"
#include "tipc.h"

using namespace sectest;

namespace {

// Each test drives the module's handlers directly with a hand-built operation and reads the
// outcome from globals, from the messages collected in g_Sent and from the errors collected in
// g_Reports. Requests, answers, indications, conditions and tasks have separate entry points, so
// the same operation code means something different in each of them. Conditions are not pure
// reads: some send a message, set a variable or use up a one-time mark, which makes the order of
// the checks part of the test. State carries over from step to step within a test, and loops
// therefore set again what their rows depend on.
t_mcc Op(u16 vp_Code, u16 vp_Value = 0) { return {MCC_TASK, SG_ACC, vp_Code, vp_Value, 0, nullptr, 0}; }
bool If(u16 vp_Code, u16 vp_Value = 0) {
  const t_mcc m = Op(vp_Code, vp_Value);
  return acc0_4if(0, &m);
}
void Task(u16 vp_Code, u16 vp_Value = 0) {
  const t_mcc m = Op(vp_Code, vp_Value);
  acc0_5task(&m);
}
// The operation code and the message type are passed separately and must be paired by the caller:
// 0 with 0x220B, 1 with 0x221B, 2 with 0x2223, 3 with 0x222B.
void Ind(u16 vp_Code, u16 vp_Op, const Bytes& vp_Body) {
  const t_mcc m = Op(vp_Code);
  acc0_3ip(Msg(vp_Op, vp_Body), &m);
}
// A PIN status indication: count, gap, then 6-byte entries {id, status, tries, min, max, unblock}.
Bytes Pins(std::initializer_list<std::pair<u8, u8>> vp_Entries) {
  // The count comes from the list, so header and entries agree: one entry {1, 2} gives 1, 0, 1, 2,
  // 3, 4, 8, 10. A test that needs a malformed body has to alter the bytes afterwards.
  Bytes b = {static_cast<u8>(vp_Entries.size()), 0};
  for (auto [id, status] : vp_Entries) b.insert(b.end(), {id, status, 3, 4, 8, 10});
  return b;
}

class AccModuleTest : public SecTest {};

TEST_F(AccModuleTest, CardInAndOutKeepCauseAndImeiStateAndClearTheStatuses) {
  // Non-zero start values, so that the clearing by the card-in indication can be seen.
  gv_Pin1Status = gv_Puk1Status = gv_Pin2Status = gv_Puk2Status = 5;
  gv_PhoneLock = 2;
  SPE_LockCheckEndId = 1;
  Ind(0, 0x220B, {0xC2, 0});
  EXPECT_TRUE(gv_SimExist);
  EXPECT_EQ(CheckStartUpCause(), 0xC2);
  EXPECT_TRUE(If(2, 0));
  EXPECT_TRUE(If(12));
  EXPECT_EQ((Bytes{gv_Pin1Status, gv_Puk1Status, gv_Pin2Status, gv_Puk2Status, gv_PhoneLock, SPE_LockCheckEndId}),
            Bytes(6, 0));
  // The cause is the first byte and the IMEI state the second. Condition 12 held for state 0 above
  // and must fail for state 1.
  Ind(1, 0x221B, {0x41, 1});
  EXPECT_FALSE(gv_SimExist);
  EXPECT_TRUE(If(3, 0x41));
  EXPECT_FALSE(If(12));
  // Too short for the IMEI state: nothing kept.
  Ind(0, 0x220B, {0});
  EXPECT_FALSE(gv_SimExist);
  EXPECT_EQ(gv_StartupCause, 0x41);
  EXPECT_EQ(g_Reports.size(), 1u);
}

TEST_F(AccModuleTest, PinStatusIndicationsSetTheStartUpCodes) {
  // Ids 1 and 17 fill the PIN1 and PUK1 statuses and 3 the phone lock. Status 0x82 is stored as 2,
  // so the top bit is dropped, while 0x47 matches no known status and becomes 5.
  struct Case {
    Bytes body;
    bool none;  // gv_PinStatusIndTwo
    u8 pin1, puk1, lock, end;
  };
  const Case cases[] = {
      {Pins({{1, 0x82}, {17, 3}}), false, 2, 3, 0, 0},
      {Pins({{1, 5}, {17, 5}, {3, 2}}), false, 5, 5, 2, 0},
      {Pins({{2, 2}, {18, 3}}), false, 0, 0, 0, 0},  // PIN2 counts as a code
      {Pins({{18, 3}}), true, 0, 0, 0, 1},
      {Pins({}), true, 0, 0, 0, 1},
      {Pins({{1, 0x47}}), false, 5, 0, 0, 0},  // an unknown status is blocked
  };
  for (const Case& c : cases) {
    gv_Pin1Status = gv_Puk1Status = gv_PhoneLock = SPE_LockCheckEndId = 0;
    // Set before every row, because the indication clears it only when no code is present;
    // otherwise it has to stay 1.
    LockCheckId = 1;
    Ind(2, 0x2223, c.body);
    SCOPED_TRACE(testing::Message() << "entries " << int(c.body[0]) << " first " << int(c.body.size() > 2 ? c.body[2] : 0));
    EXPECT_EQ(If(4), c.none);
    EXPECT_EQ(gv_Pin1Status, c.pin1);
    EXPECT_EQ(gv_Puk1Status, c.puk1);
    EXPECT_EQ(gv_PhoneLock, c.lock);
    EXPECT_EQ(SPE_LockCheckEndId, c.end);
    EXPECT_EQ(LockCheckId, c.end ? 0 : 1);
    // The copies in the shared record must follow the local statuses.
    EXPECT_EQ(p_TipcSecInitSharedMemory->gv_Pin1Status_Slave, c.pin1);
    EXPECT_EQ(p_TipcSecInitSharedMemory->gv_Puk1Status_Slave, c.puk1);
  }
  EXPECT_TRUE(g_Reports.empty());
}

TEST_F(AccModuleTest, APinStatusIndicationWithMoreEntriesThanItHoldsChangesNothing) {
  gv_Pin1Status = 3;
  Bytes b = Pins({{1, 2}});
  // Seven entries would need 2 + 7 * 6 = 44 bytes and only 8 are there. The one entry present is
  // valid, so PIN1 would turn from 3 to 2 if entries were stored before the count was checked.
  b[0] = 7;
  Ind(2, 0x2223, b);  // seven entries announced
  Ind(2, 0x2223, {2, 0, 1, 2, 3, 4, 8, 10});  // the second entry missing
  EXPECT_EQ(gv_Pin1Status, 3);
  EXPECT_EQ(g_Reports.size(), 2u);
}

TEST_F(AccModuleTest, EmergencyNumbersOnTheCodePrompts) {
  struct Case {
    const char* text;
    u32 mcc;
    bool sos;
  };
  // The whole text must match: 1120 and 11 both fail although they resemble 112. The number 999
  // depends on the network's country, passing under 0x454 and failing under 0x460.
  for (const Case& c : {Case{"112", 0x262, true}, Case{"112", 0x454, true}, Case{"999", 0x454, true},
                        Case{"999", 0x460, false}, Case{"1120", 0x262, false}, Case{"11", 0x262, false},
                        Case{"911", 0x262, false}, Case{"", 0x262, false}}) {
    g_Mcc = c.mcc;
    SetEntry1(c.text);
    EXPECT_EQ(If(42), c.sos) << c.text << " " << std::hex << c.mcc;
  }
}

// The card's own numbers (EF ECC) through the call supervisor.
TEST_F(AccModuleTest, TheCallSupervisorNamesFurtherEmergencyNumbers) {
  SetEntry1("118");
  const t_mcc req = Op(1);
  acc0_1bs(&req);
  ASSERT_EQ(g_Sent.size(), 1u);
  EXPECT_EQ(g_Sent[0].v_To, PROCESS_SPC);
  EXPECT_EQ(g_Sent[0].v_Op, 0x7300);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_Sent[0].v_Body.data() + 2)), "118");
  EXPECT_FALSE(If(42));
  // Builds the answer as a full structure but hands over only the bytes from offset 12 on, as the
  // message body does not include the header. The zeroed structure keeps the rest of the number
  // field defined.
  auto Answer = [&](const char* pp_Number, u8 vp_Status) {
    t_spc_AppiCheckEmergencyCnf c{};
    std::strcpy(c.s_CalledNumber.a_PhoneNumber, pp_Number);
    c.v_EmergencyStatus = vp_Status;
    const u8* b = reinterpret_cast<const u8*>(&c);
    acc0_2rp(Msg(0x7301, Bytes(b + 12, b + sizeof c)), 1, &req);
  };
  Answer("119", 1);  // another number's answer
  EXPECT_FALSE(If(42));
  Answer("118", 0);
  EXPECT_FALSE(If(42));
  Answer("118", 1);
  EXPECT_TRUE(If(42));
  // The confirmation holds for exactly the number asked about, not for a longer one that begins
  // with it.
  SetEntry1("1189");
  EXPECT_FALSE(If(42));
  acc0_2rp(Msg(0x7301, {0x81, 0}), 1, &req);  // too short
  SetEntry1("118");
  EXPECT_FALSE(If(42));
  // Only the short answer is reported. A mismatched number or a zero status is a normal answer.
  EXPECT_EQ(g_Reports.size(), 1u);
  // Nothing asked for a number no emergency number can be.
  SetEntry1("1234567");
  g_Sent.clear();
  acc0_1bs(&req);
  EXPECT_TRUE(g_Sent.empty());
}

TEST_F(AccModuleTest, TheFailureStatusIsReportedToTheOtherProcessorWhenTested) {
  Task(1, 5);
  // A comparison that fails must not send anything; the matching one sends the status as the
  // second body byte.
  EXPECT_FALSE(If(10, 2));
  EXPECT_TRUE(g_Sent.empty());
  EXPECT_TRUE(If(10, 5));
  ASSERT_EQ(g_Sent.size(), 1u);
  EXPECT_EQ(g_Sent[0].v_To, PROCESS_TIPC);
  EXPECT_EQ(g_Sent[0].v_Op, 0x2273);
  EXPECT_EQ(g_Sent[0].v_Length, 16);
  EXPECT_EQ(Bytes(g_Sent[0].v_Body.begin(), g_Sent[0].v_Body.begin() + 2), (Bytes{0, 5}));
  // Status 3 is given out as 1, the others unchanged.
  for (u8 s : {0, 1, 2, 3, 5, 6}) {
    Task(1, s);
    EXPECT_EQ(Acc_CheckFailureStatus(), s == 3 ? 1 : s);
  }
}

TEST_F(AccModuleTest, TheOtherProcessorsChecksAreWaitedForOnce) {
  EXPECT_TRUE(If(43));
  g_Master[3] = 1;
  EXPECT_FALSE(If(43));
  // Its phone lock: pending while 2 until seen over.
  g_Master[0] = 2;
  EXPECT_TRUE(If(44));
  EXPECT_TRUE(If(44));
  g_Master[0] = 3;
  EXPECT_FALSE(If(44));
  // Once the lock has been seen over, a return to 2 no longer counts as pending.
  g_Master[0] = 2;
  EXPECT_FALSE(If(44));
  // Its PIN: the wait is done once even if the PIN stays pending.
  g_Master[1] = 3;
  EXPECT_FALSE(If(45));
  g_Master[1] = 4;
  EXPECT_TRUE(If(45));
  EXPECT_FALSE(If(45));
  g_Master[1] = 2;
  EXPECT_FALSE(If(45));
}

TEST_F(AccModuleTest, OfflineWhileTheOtherProcessorAsksItsPin) {
  p_TipcSecInitSharedMemory->gv_Pin1Status_Slave = 2;
  EXPECT_TRUE(If(46));
  EXPECT_FALSE(If(48));
  // A refusal while the PIN is pending does not spend the one-time condition: it still succeeds
  // once at status 3, and task 25 arms it again.
  EXPECT_FALSE(If(49));
  p_TipcSecInitSharedMemory->gv_Pin1Status_Slave = 3;
  EXPECT_FALSE(If(46));
  EXPECT_TRUE(If(48));
  EXPECT_TRUE(If(49));
  EXPECT_FALSE(If(49));
  Task(25);
  EXPECT_TRUE(If(49));
}

TEST_F(AccModuleTest, ThePhonePasswordAtStartUp) {
  PutWord(g_Password, 0, sec1_1EncodePassword("2468"));
  gv_PhoneLock = 2;
  gv_RemainLockLevel = 0x4000;
  std::strcpy(input_pwd, "2467");
  // True means the password was refused, so the lock state stays 2. The accepted one moves it to 3
  // and clears the remaining lock level.
  EXPECT_TRUE(If(35));
  EXPECT_EQ(gv_PhoneLock, 2);
  std::strcpy(input_pwd, "2468");
  EXPECT_FALSE(If(35));
  EXPECT_EQ(gv_PhoneLock, 3);
  EXPECT_EQ(gv_RemainLockLevel, 0u);
  LockCheckId = 1;
  EXPECT_TRUE(If(15));
  EXPECT_EQ(LockCheckId, 0);
}

TEST_F(AccModuleTest, APendingCodeMakesTheStartUpWait) {
  struct Case {
    u8 lock, pin1, puk1;
    u32 remain;
    u8 exist;
  };
  // Lock 2, PIN1 at 2 or 5 and PUK1 at 5 each make the start-up wait, while 4 does not. In the
  // last row the lock is already 3, but the remaining level alone keeps it waiting.
  for (const Case& c : {Case{0, 3, 3, 0, 0}, Case{2, 3, 3, 0, 1}, Case{0, 2, 3, 0, 1}, Case{0, 5, 3, 0, 1},
                        Case{0, 4, 3, 0, 0}, Case{0, 3, 5, 0, 1}, Case{0, 3, 4, 0, 0}, Case{3, 3, 3, 0x4000, 1}}) {
    gv_PhoneLock = c.lock;
    gv_Pin1Status = c.pin1;
    gv_Puk1Status = c.puk1;
    gv_RemainLockLevel = c.remain;
    Task(14);
    EXPECT_EQ(gv_LockExist, c.exist) << int(c.lock) << " " << int(c.pin1) << " " << int(c.puk1);
  }
  // The value given to task 18 is kept only while the lock check has not ended; with the end mark
  // set, 0 results.
  SPE_LockCheckEndId = 0;
  Task(18, 1);
  EXPECT_TRUE(If(40, 1));
  SPE_LockCheckEndId = 1;
  Task(18, 1);
  EXPECT_TRUE(If(40, 0));
}

TEST_F(AccModuleTest, AttemptLinesByLanguage) {
  Task(3, 14);
  EXPECT_EQ(Entry(1), "2");
  EXPECT_EQ(Entry(2), "Attempts left");
  Task(3, 17);
  EXPECT_EQ(Entry(1), "1");
  EXPECT_EQ(Entry(2), "Attempt left");
  gv_TextLanguage = 1;
  Task(3, 15);
  // In this language the digit is inserted after the twelfth character of one text, instead of
  // standing in an entry of its own.
  EXPECT_EQ(Entry(1), std::string(lk_get_text(23), 12) + "1" + std::string(lk_get_text(23) + 12));
  gv_TextLanguage = 0;
  SetEntry1("x");
  Task(3, 13);  // not an attempt value
  EXPECT_EQ(Entry(1), "x");
}

TEST_F(AccModuleTest, GreetingAndPowerOnState) {
  EXPECT_FALSE(If(37));
  // True before task 16 has run; afterwards it follows the power-on timer.
  EXPECT_TRUE(If(39));
  Task(16);
  EXPECT_TRUE(If(37));
  g_PowerOnTimer = true;
  EXPECT_TRUE(If(38));
  EXPECT_TRUE(If(39));
  g_PowerOnTimer = false;
  EXPECT_FALSE(If(38));
  EXPECT_FALSE(If(39));
  Task(23, 1);
  GreetingStartId = 0;
  EXPECT_TRUE(If(36, 1));
  // A non-matching value leaves the mark alone. The matching one starts the greeting and uses the
  // mark up, so condition 36 fails afterwards.
  EXPECT_FALSE(If(50, 0));
  EXPECT_EQ(GreetingStartId, 0);
  EXPECT_TRUE(If(50, 1));
  EXPECT_EQ(GreetingStartId, 1);
  EXPECT_FALSE(If(36, 1));
}

TEST_F(AccModuleTest, TheGreetingAndNameDisplaysRunTheirTimer) {
  const u32 id = lk_TimerId(TIMER_INIT_DELAY);
  // The kernel's count holds one more than the ticks started for.
  Task(15, 1);
  EXPECT_EQ(GreetingEndId, 1);
  EXPECT_EQ(RtkTimerExtractValue(id), 434u + 1);
  EXPECT_EQ(g_Backlight, 15);
  Task(15, 3);
  EXPECT_EQ(gv_DisplayOns, 1);
  EXPECT_EQ(RtkTimerExtractValue(id), 109u + 1);
  // Stopped here so that it does not run on into a later test.
  RtkStopTimer(id);
}

TEST_F(AccModuleTest, TheEmergencyNumberOfTheNextCall) {
  Task(24, 1);
  EXPECT_STREQ(ga_EmergencyNumber, "112");
  // Ten digits are cut to six, and task 0 then writes the shortened number back into the entry.
  SetEntry1("1234567890");
  Task(24, 0);
  EXPECT_STREQ(ga_EmergencyNumber, "123456");
  Task(0);
  EXPECT_EQ(Entry(1), "123456");
}

// Only a failed card is a SIM crash; the supervisors report every file's
// error the same way.
TEST_F(AccModuleTest, ASimErrorIsACrashOnlyForTheCard) {
  struct Case {
    Bytes body;  // cause select, cause, SW1, SW2
    bool crash;
  };
  // The cause select decides: 0x48 is a crash, 0x47 and 0x49 are not, whatever the cause. A body
  // of two bytes is still accepted, whereas the empty one below is reported.
  for (const Case& c : {Case{{0x47, 0x02, 0x94, 0x04}, false}, Case{{0x47, 0x82, 0x94, 0x04}, false},
                        Case{{0x49, 0x80, 0, 0}, false}, Case{{0x48, 0x05, 1, 0}, true}, Case{{16, 7}, false}}) {
    const t_mcc m = Op(51);
    EXPECT_EQ(acc0_4if(Msg(0x2203, c.body), &m), c.crash) << std::hex << int(c.body[0]) << " " << int(c.body[1]);
  }
  const t_mcc m = Op(51);
  EXPECT_FALSE(acc0_4if(Msg(0x2203, {}), &m));
  EXPECT_EQ(g_Reports.size(), 1u);
}

// The script the framework starts on the indication.
TEST_F(AccModuleTest, TheErrorScriptEntersTheFailureStateForAFailedCardOnly) {
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  // The script takes its message from this global, not from an argument, so it is filled before
  // each start and emptied at the end.
  s_mes = {};
  s_mes.v_OperationType = 0x2203;
  s_mes.v_Inparam = Msg(0x2203, {0x47, 0x02, 0x94, 0x04});
  lk2_12start_menu_edit_fsm(mcc_acc_error_ind, nullptr);
  EXPECT_EQ(gs_look.v_State, MMI_STATE_OPERATIONAL);
  EXPECT_EQ(gv_FailureStatus, 0);
  s_mes.v_Inparam = Msg(0x2203, {0x48, 0x05, 1, 0});
  lk2_12start_menu_edit_fsm(mcc_acc_error_ind, nullptr);
  EXPECT_EQ(gs_look.v_State, MMI_STATE_FAILURE);
  EXPECT_EQ(gv_FailureStatus, 1);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
  s_mes = {};
}

TEST_F(AccModuleTest, TheSwitchOffAndTheTestSim) {
  const t_mcc req = Op(0);
  acc0_1bs(&req);
  ASSERT_EQ(g_Sent.size(), 1u);
  EXPECT_EQ(g_Sent[0].v_To, PROCESS_ACC);
  EXPECT_EQ(g_Sent[0].v_Op, 0x2238);
  EXPECT_EQ(g_Sent[0].v_Length, 12);
  Ind(3, 0x222B, {253});
  EXPECT_TRUE(If(11, 253));
  EXPECT_NE(GetLookFlag() & 0x2000, 0u);
}

}  // namespace

// The pop-ups themselves are the framework's (its idle-screen tests): here
// only their timers and marks count.
void GreetingDisplay(bool, bool) {}
// Defined outside the unnamed namespace to have external linkage, so that calls from other source
// files can link to them.
void SPN_Display() {}
void ONS_Display() {}
