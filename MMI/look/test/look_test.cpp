// The MMI process: start-up, recording and dispatch, deferred messages, the
// interpreter and its flow instructions, the service instructions with the
// reply wait, and the script variables.
#include <algorithm>
#include <cstring>

#include "lk4int.h"
#include "looktest.h"
#include "phonebook.h"
#include "sec.h"

using namespace looktest;

namespace {

// Builds one script instruction for the tables below. The link comes before a4 in the parameter
// list but after it in the record, and the fourth and last fields are fixed at 0, so entries that
// need other fields are written out as full braces.
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, const t_mcc* link = nullptr, u16 a4 = 0) {
  return {op, a1, a2, 0, a4, link, 0};
}

using Calls = std::vector<std::string>;

// ---------------------------------------------------------------- start-up

class LookStart : public LookTest {};

// Filled by the init spies in call order, so comparing it with a literal list checks both that a
// module was initialised and when.
std::vector<std::string> g_Inits;
}  // namespace

// Pastes the module name into the function name and also records it as text: acc gives acc0_0init,
// which appends "acc". Pasting makes even int usable, since int0_0init is an ordinary identifier.
#define LOOK_INIT_SPY(p) \
  void p##0_0init() { g_Inits.push_back(#p); }
// These definitions stand outside the unnamed namespace because they need external linkage: the
// start-up code is to bind to them by name.
LOOK_INIT_SPY(acc)
LOOK_INIT_SPY(aoc)
LOOK_INIT_SPY(cal)
LOOK_INIT_SPY(cb)
LOOK_INIT_SPY(dir)
LOOK_INIT_SPY(ed)
LOOK_INIT_SPY(net)
LOOK_INIT_SPY(pap)
LOOK_INIT_SPY(sec)
LOOK_INIT_SPY(set)
LOOK_INIT_SPY(org)
LOOK_INIT_SPY(sms)
LOOK_INIT_SPY(ss)
LOOK_INIT_SPY(st)
LOOK_INIT_SPY(at)
LOOK_INIT_SPY(smtp)
LOOK_INIT_SPY(int)
LOOK_INIT_SPY(mms)
namespace {
// Counts the stop requests, so that both start-up paths can be held to exactly one.
u32 g_RtcStops;
}  // namespace
// Has external linkage so that the code under test calls it, and it replaces the effect by a
// count.
void RTC_StopReq() { ++g_RtcStops; }

namespace {

// Start-up has to assign its state instead of adding to it. The flag word is therefore loaded with
// 0x1234 beforehand, and the expected 0x80000000 shows that nothing of the old value survives.
TEST_F(LookStart, InitSendsTheLcdRequestFirstThenRunsTheModulesInOrderAndLeavesTheInitialState) {
  g_Inits.clear();
  g_RtcStops = 0;
  gs_look.v_flag = 0x1234;
  lk3_5RestoreEditBuffer();  // start-up finds no edit buffer
  lk0_0InitLook();
  // The request waits in HSC's mailbox; process 51's instance stays.
  v_FreeAtStart -= 2;
  // An assertion and not an expectation, because the next lines read element 0 of the list.
  ASSERT_FALSE(g_Sent.empty());
  EXPECT_EQ(g_Sent[0].v_OperationType, 0x2008);
  EXPECT_EQ(rtk_IdentityProcess(g_Sent[0].s_Receiver), PROCESS_HSC);
  EXPECT_EQ(g_Sent.size(), 1u);
  EXPECT_EQ(g_Inits, (std::vector<std::string>{"acc", "aoc", "cal", "cb", "dir", "ed", "net", "pap", "sec", "set",
                                               "org", "sms", "ss", "st", "at", "smtp", "int", "mms"}));
  EXPECT_EQ(gs_look.v_State, MMI_STATE_INIT);
  EXPECT_EQ(gs_look.v_flag, 0x80000000u);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
  // The eleven strings differ in their filling: strings 0 to 6 are blanks over their full length
  // and strings 7 to 10 are zeros. The inner check stops at the first wrong byte and prints its
  // position.
  for (int i = 0; i < 11; ++i) {
    const u8 expect = i < 7 ? ' ' : 0;
    for (int j = 0; j < LK_STRING_SIZE; ++j) ASSERT_EQ(gs_look.s_me.a_String[i][j], expect) << i << "," << j;
  }
  EXPECT_EQ(gv_LastRssiLevel, 5);
  EXPECT_EQ(ga_IndicatorState[5], 1);
  EXPECT_EQ(CurrentMenu, 255);
  EXPECT_EQ(gv_idle_inout, 1);
  EXPECT_EQ(g_RtcStops, 1u);
  EXPECT_EQ(Reports(), "");
}

// Power-on from charging runs on a phone that already has some state. The test plants a running
// timer, a menu and a key flag, then checks which are reset: the timer and the menu are, the key
// flag is not.
TEST_F(LookStart, PowerOnFromChargingStopsTheClockTimerAndRedoesTheBookkeeping) {
  g_RtcStops = 0;
  RtkStartTimer(0x333339, 15, 1000, RTK_TIMER_ONE_SHOT, 0);
  // Proves that the timer runs before the call. Without this the later check for 0 would also pass
  // if the timer had never started.
  ASSERT_NE(RtkTimerExtractValue(0x333339), 0u);
  CurrentMenu = 3;
  gv_IgnoreLongAfterShort = 1;
  lk0_1PowerOnLook();
  EXPECT_EQ(RtkTimerExtractValue(0x333339), 0u);
  EXPECT_EQ(CurrentMenu, 255);
  EXPECT_EQ(gv_IgnoreLongAfterShort, 1) << "kept by power-on";
  EXPECT_NE(gs_look.v_flag & LK_FLAG_STARTED, 0u);
  EXPECT_EQ(g_RtcStops, 1u);
}

// ---------------------------------------------------------------- recording

class LookRecord : public LookTest {};

// The kind is a bit chosen by the operation's low three bits: 1, 2 and 3 give 1, 2 and 4, 0 gives
// 8, 4 gives 16, 5 gives 32, and 6 and 7 fall back to 1. For example 0x2C0B ends in 3 and so has
// kind 4. An operation without a table entry gets a null name, not an empty one.
TEST_F(LookRecord, KindsComeFromTheLowThreeBitsAndNamesFromTheTables) {
  const struct {
    u16 op;
    u8 kind;
    const char* name;
  } cases[] = {{0x2D80, 8, nullptr},  {0x2D81, 1, "APPI_CALL_MO_SETUP_CNF"}, {0x2D82, 2, "APPI_CALL_MO_SETUP_ERR"},
               {0x2C0B, 4, "APPI_NET_REGISTRATION_IND"}, {0x2D84, 16, nullptr}, {0x2D85, 32, nullptr},
               {0x2D86, 1, nullptr},  {0x2D87, 1, nullptr}};
  for (const auto& c : cases) {
    t_MsgHeader* m = Msg(c.op, PROCESS_SPC);
    Dispatch(m);
    EXPECT_FALSE(s_mes.v_IsTimer);
    EXPECT_EQ(s_mes.v_MessageType, c.kind) << std::hex << c.op;
    EXPECT_EQ(s_mes.s_Transmitter, rtk_MakeIdentity(0, PROCESS_SPC));
    if (c.name == nullptr) {
      EXPECT_EQ(s_mes.p_DebugString, nullptr) << std::hex << c.op;
    } else {
      EXPECT_STREQ(s_mes.p_DebugString, c.name);
    }
  }
}

// The record is shared by messages and timers, and a timer overwrites just the timer fields and
// v_Inparam. Code that handles a timer must therefore not read the operation or key fields, which
// still describe the previous message.
TEST_F(LookRecord, ATimerSetsOnlyItsFieldsAndAKeyCopiesItsThreeBytes) {
  Dispatch(Key(3, 7, 1));
  EXPECT_EQ(s_mes.v_KeyInfo, 3);
  EXPECT_EQ(s_mes.v_DigitValue, 7);
  EXPECT_EQ(s_mes.v_TypeOfPress, 1);
  // The parameter pointer is set for a message and zero for a timer, as the check after
  // DispatchTimer shows.
  EXPECT_NE(s_mes.v_Inparam, 0u);
  DispatchTimer(0x333305);
  EXPECT_TRUE(s_mes.v_IsTimer);
  EXPECT_EQ(s_mes.v_TimerID, 0x333305u);
  EXPECT_EQ(s_mes.v_Inparam, 0u);
  EXPECT_EQ(s_mes.v_OperationType, APPI_EDP_KEY_INFO_IND) << "left as it was";
  EXPECT_EQ(s_mes.v_KeyInfo, 3);
}

// A key indication is copied as a whole or not at all. The short one ends in 9 and 1 while the
// record holds 4 and 0, so even a partial copy would change a checked field.
TEST_F(LookRecord, AKeyIndicationShorterThanItsRecordKeepsTheOldKeyAndIsReported) {
  Dispatch(Key(4, 0, 0));
  Dispatch(Msg(APPI_EDP_KEY_INFO_IND, PROCESS_EDP, {0, 0, 0, 0, 9, 1}));  // 14 bytes
  EXPECT_EQ(s_mes.v_KeyInfo, 4);
  EXPECT_EQ(s_mes.v_TypeOfPress, 0);
  EXPECT_EQ(Reports(), "2:86021E01 ");
}

// ---------------------------------------------------------------- dispatch

class LookDispatch : public LookTest {};

// The smallest waiting script: it sends request 0 of the call slot, stays in MCC_BSRP_S until the
// reply and then ends. It has no link, so an error reply resets it.
constexpr t_mcc ka_Wait[] = {I(MCC_BSRP, SG_CALL, 0), I(MCC_EXIT)};

// The link is asked before the script. When it takes the message, Dispatch returns 0 and the wait
// stays untouched. The same reply sent again with the link passing reaches the script, returns 1,
// triggers the watchdog with 0x3FFF and ends the wait.
TEST_F(LookDispatch, TheLinkTakingTheMessageEndsTheDispatchWithoutWatchdog) {
  Start(ka_Wait);
  g_LinkAnswer = 1;
  EXPECT_EQ(Dispatch(Msg(Cnf(0), PROCESS_SPC)), 0u);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_BSRP_S) << "the script saw nothing";
  g_LinkAnswer = 0;
  ASSERT_EQ(Dispatch(Msg(Cnf(0), PROCESS_SPC)), 1u);
  EXPECT_EQ(g_Watchdog.back(), 0x3FFF);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
  EXPECT_EQ(DispatchTimer(0x333301), 1u) << "timers too";
}

// The root handler is last in the chain, so it sees the message only if routing, the widget and
// the script all let it pass. Here 2 from routing and 0 from the widget mean pass, and the last
// three rows each put one consumer in the way.
TEST_F(LookDispatch, ConsumersRunInTheirOrder) {
  const struct {
    u8 rout;
    u16 widget;
    const t_mcc* script;
    bool root;
  } cases[] = {
      {2, 0, nullptr, true},    // no script: the interpreter passes
      {1, 0, nullptr, false},   // routing consumed
      {2, 1, nullptr, false},   // a widget consumed
      {2, 0, ka_Wait, false},   // the waiting script consumed
  };
  for (const auto& c : cases) {
    // Removes the script of an earlier row, because a wait left over would take the message and
    // hide the consumer under test.
    lk2_11init_menu_edit_fsm();
    if (c.script != nullptr) Start(c.script);
    g_Calls.clear();
    g_Rout = c.rout;
    g_Widget = c.widget;
    Dispatch(Msg(0x2C0B, PROCESS_SPN));
    EXPECT_EQ(!g_Calls.empty() && g_Calls.back() == "root 2C0B", c.root) << int(c.rout) << "/" << c.widget;
  }
}

// A stored context may return only when no script runs. The first message is deferred by the wait
// and leaves the context alone; the reply ends the script, and the same dispatch then restores the
// context exactly once.
TEST_F(LookDispatch, WithNoScriptAFittingStoredContextIsRestored) {
  g_ContextStored = true;
  Start(ka_Wait);
  Dispatch(Msg(0x2C0B, PROCESS_SPN));
  EXPECT_TRUE(g_ContextStored) << "a script runs";
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "restore ctx"), 0);
  Dispatch(Msg(Cnf(0), PROCESS_SPC));
  EXPECT_FALSE(g_ContextStored);
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "restore ctx"), 1);
}

// Two effects with different conditions. The redraw and the clearing of gv_PrivacyDuplPbFlag
// happen together, also during a call, while gv_PrivacyFrom becomes 10000 only outside a call.
// While switching off, none of them happens.
TEST_F(LookDispatch, TheIdleRedrawSetsThePrivacySourceOutsideACallAndNotWhileSwitchingOff) {
  const struct {
    u32 flag;
    bool redraw;
    u16 privacy;
  } cases[] = {{0, true, 10000}, {FL_INCALL, true, 7}, {LK_FLAG_SWITCHING_OFF, false, 7}};
  for (const auto& c : cases) {
    g_Calls.clear();
    gv_PrivacyFrom = 7;
    gv_PrivacyDuplPbFlag = 1;
    gs_look.v_flag = c.flag;
    gs_look.v_UpdateIdleScreen = true;
    Dispatch(Msg(0x2C0B, PROCESS_SPN));
    EXPECT_EQ(!g_Calls.empty() && g_Calls.back() == "idle", c.redraw) << c.flag;
    EXPECT_EQ(gv_PrivacyFrom, c.privacy) << c.flag;
    EXPECT_EQ(gv_PrivacyDuplPbFlag, c.redraw ? 0 : 1);
  }
}

// ---------------------------------------------------------------- deferred messages

class LookStore : public LookTest {};

// A script that waits for reply 0 of the calls slot and then for reply 1.
constexpr t_mcc ka_TwoWaits[] = {I(MCC_BSRP, SG_CALL, 0), I(MCC_BSRP, SG_CALL, 1), I(MCC_EXIT)};

// The store holds twenty entries and drops the newest when full, so the oldest messages survive.
// The last one kept is 0x2E03 + 8 * 19 = 0x2E9B, and the twenty-first, 0x2EA3, is lost.
TEST_F(LookStore, TwentyOneDeferralsKeepTwentyAndReplayTheminArrivalOrder) {
  Start(ka_Wait);
  // The step of 8 leaves the low three bits at 3, so the messages differ in number but share one
  // kind, and no kind rule can disturb the order.
  for (u16 i = 0; i < 21; ++i) Dispatch(Msg(static_cast<u16>(0x2E03 + 8 * i), PROCESS_SPN));
  EXPECT_EQ(StoredCount(), 20u);
  EXPECT_EQ(StoredOps().back(), 0x2E03 + 8 * 19);
  g_Calls.clear();
  Dispatch(Msg(Cnf(0), PROCESS_SPC));  // the script ends: every kind replays
  // The call log also holds the script's own reply entry, so just the entries of the root handler
  // are picked out before counting.
  Calls roots;
  for (const std::string& c : g_Calls)
    if (c.rfind("root", 0) == 0) roots.push_back(c);
  ASSERT_EQ(roots.size(), 20u) << "the reply went to the script";
  for (u16 i = 0; i < 20; ++i) {
    char s[16];
    std::snprintf(s, sizeof s, "root %X", 0x2E03 + 8 * i);
    EXPECT_EQ(roots[i], s);
  }
  EXPECT_EQ(StoredCount(), 0u);
}

TEST_F(LookStore, TimersAreNeverStoredAndAReDeferredReplayKeepsItsPlace) {
  Start(ka_TwoWaits);
  DispatchTimer(0x333301);
  EXPECT_EQ(StoredCount(), 0u);
  Dispatch(Msg(Cnf(1), PROCESS_SPC));  // not awaited yet: deferred
  Dispatch(Msg(0x2C0B, PROCESS_SPN));
  EXPECT_EQ(StoredOps(), (std::vector<u16>{Cnf(1), 0x2C0B}));
  g_Calls.clear();
  Dispatch(Msg(Cnf(0), PROCESS_SPC));  // next wait: only reply 1 replays
  // One dispatch does all of this. Reply 0 completes the first wait, the second wait sends its
  // request and at once receives the stored reply 1, the script ends, and the remaining indication
  // goes to the root.
  EXPECT_EQ(g_Calls, (Calls{"rp 0/0 k1", "bs 0/1", "rp 0/1 k1", "root 2C0B"}));
  EXPECT_EQ(StoredCount(), 0u);
}

// A message that is handed out and then deferred again must reuse its entry. Otherwise a message
// refused several times would fill the store with copies of itself.
TEST_F(LookStore, AMessageDeferredAgainWhileReplayedOccupiesOneEntry) {
  Start(ka_TwoWaits);
  Dispatch(Msg(0x2C0B, PROCESS_SPN));
  ASSERT_EQ(StoredCount(), 1u);
  // Ends the script without the replay that a normal end brings, so the entry is still there to be
  // taken by hand.
  lk2_11init_menu_edit_fsm();
  // Hand it out by hand and defer it again, as a wait would.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_NE(lk5_1GetStoredMsg(LK_RESTORE_ALL, p_mes), 0u);
    lk5_0StoreMsg(p_mes);
    EXPECT_EQ(StoredCount(), 1u);
    // The mark must be off again after the second deferral, or the entry would count as handed
    // out. The second pass shows that it can in fact be fetched once more.
    EXPECT_FALSE(a_StoredMsgInfoTable[0].v_Restored);
  }
}

// Taking an entry out of the middle has to close the table. The store holds 0x2C0B, reply 1 and
// 0x2703; after reply 1 has gone to the second wait, 0x2943 must land directly behind 0x2703 to
// keep the arrival order.
TEST_F(LookStore, AReplayedEntryLeavesNoGapForTheNextDeferral) {
  const t_mcc s[] = {I(MCC_BSRP, SG_CALL, 0), I(MCC_BSRP, SG_CALL, 1), I(MCC_BSRP, SG_CALL, 2), I(MCC_EXIT)};
  Start(s);
  Dispatch(Msg(0x2C0B, PROCESS_SPN));
  Dispatch(Msg(Cnf(1), PROCESS_SPC));
  Dispatch(Msg(0x2703, PROCESS_SPM));
  Dispatch(Msg(Cnf(0), PROCESS_SPC));  // reply 1 replays from the middle
  Dispatch(Msg(0x2943, PROCESS_SPP));
  EXPECT_EQ(StoredOps(), (std::vector<u16>{0x2C0B, 0x2703, 0x2943}));
}

// The flag is set after the message was deferred, so the test covers the replay and not the
// storing. The reply still ends the script, but the entry stays where it is.
TEST_F(LookStore, WhileSwitchingOffNothingReplays) {
  Start(ka_Wait);
  Dispatch(Msg(0x2C0B, PROCESS_SPN));
  gs_look.v_flag = LK_FLAG_SWITCHING_OFF;
  Dispatch(Msg(Cnf(0), PROCESS_SPC));
  EXPECT_EQ(StoredCount(), 1u);
}

// Stores one message per row and asks for it with a mask. Besides the mask, the answer can depend
// on the running script and on the message folder, so a row sets both. A refused message makes
// lk5_1GetStoredMsg return 0.
TEST_F(LookStore, HandOutRulesByMask) {
  struct Entry {
    u16 op;
    u8 from;
  };
  // The two scripts differ only in the second operand, 2 against 1. With mask 128 a toolkit
  // message is held back while the first runs and handed out while the second runs; adding 0x100
  // to the mask holds it back there too.
  const t_mcc notif[] = {I(MCC_ICFBSRP, 5, 2)};
  const t_mcc other[] = {I(MCC_ICFBSRP, 5, 1)};
  // Mask 1 hands out 0x2C22 as well as 0x2C21, although their low bits differ. For messages from
  // PROCESS_MMS the number above the low three bits counts: 0x000B >> 3 is 1, held back while the
  // folder is open, and 0x001B >> 3 is 3, handed out.
  const struct {
    u16 mask;
    Entry e;
    bool pass;
    const t_mcc* running;
    u8 folder;
  } cases[] = {
      {1, {0x2C21, PROCESS_SPN}, true, nullptr, 1},
      {1, {0x2C22, PROCESS_SPN}, true, nullptr, 1},
      {1, {0x2C0B, PROCESS_SPN}, false, nullptr, 1},
      {64, {0x2DDB, PROCESS_SPC}, true, nullptr, 1},
      {64, {0x2C0B, PROCESS_SPN}, false, nullptr, 1},
      {128, {0x2C0B, PROCESS_SPN}, true, nullptr, 1},
      {128, {0x290B, PROCESS_SPP}, false, nullptr, 1},
      {128, {0x3613, PROCESS_STK}, false, notif, 1},
      {128, {0x3613, PROCESS_STK}, true, other, 1},
      {128 | 0x100, {0x3613, PROCESS_STK}, false, other, 1},
      {4, {0x2C0B, PROCESS_SPN}, true, nullptr, 1},
      {4, {0x2C09, PROCESS_SPN}, false, nullptr, 1},
      {63, {0x0003, PROCESS_MMS}, false, nullptr, 0},   // primitive 0, folder open
      {63, {0x000B, PROCESS_MMS}, false, nullptr, 0},   // primitive 1
      {63, {0x001B, PROCESS_MMS}, true, nullptr, 0},    // primitive 3
      {63, {0x0003, PROCESS_MMS}, true, nullptr, 1},    // folder closed
  };
  for (const auto& c : cases) {
    lk5_3DeleteAllStoredMsg();
    lk2_11init_menu_edit_fsm();
    gs_look.s_me.p_mcc = c.running;
    FolderCloseId = c.folder;
    // The message is recorded and stored directly and not dispatched, because a dispatch would
    // offer it to the routing, the script and the root first.
    t_MsgHeader* m = Msg(c.e.op, c.e.from);
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = m;
    t_mes rec{};
    lk2_30SaveMessage(&rec, &o);
    lk5_0StoreMsg(&rec);
    // The test gives up its hold before the message is fetched, so the fetch cannot depend on it.
    RtkReleaseMemory(m);
    t_mes out{};
    EXPECT_EQ(lk5_1GetStoredMsg(c.mask, &out) != 0, c.pass) << std::hex << c.mask << " " << c.e.op;
  }
  FolderCloseId = 0;
}

// Mask 63 covers the six kinds from 1 to 32, and 0x213B is of kind 4, so the mask alone would let
// the alarm through. What holds it back is the call, either with no script running or with the
// in-call editor started.
TEST_F(LookStore, AnAlarmWaitsDuringACallWithNoScriptOrTheInCallEditor) {
  const t_mcc edit[] = {I(MCC_EDIT)};
  const struct {
    u16 state;
    bool editor;
    bool pass;
  } cases[] = {{MCC_ZERO_S, false, false}, {MCC_EDIT_S, true, false}, {MCC_EDIT_S, false, true}};
  for (const auto& c : cases) {
    lk5_3DeleteAllStoredMsg();
    gs_look.v_flag = FL_INCALL;
    // State and script position are set by hand; no script is started, so only the hand-out rule
    // is exercised.
    gs_look.s_me.v_State = c.state;
    gs_look.s_me.p_mcc = edit;
    gs_Editor = {};
    gs_Editor.v_Editor = ED_SS_INCALL;
    gs_Editor.v_Started = c.editor;
    t_MsgHeader* m = Msg(0x213B, PROCESS_CLK);
    t_mes rec{};
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = m;
    lk2_30SaveMessage(&rec, &o);
    lk5_0StoreMsg(&rec);
    RtkReleaseMemory(m);
    t_mes out{};
    EXPECT_EQ(lk5_1GetStoredMsg(63, &out) != 0, c.pass) << c.state;
  }
  // The state was planted without a running script, so it is put back by hand as well.
  gs_look.s_me.v_State = MCC_ZERO_S;
}

// With mask 1024 the rule looks at the script itself. It starts from the current wait instruction
// and goes back through the entries up to MCC_USER_EVENT_START to find out whether the block wants
// the message.
TEST_F(LookStore, TheUserEventRuleWalksBackToItsBlock) {
  // The listed event with 0 as first operand is handed out and the one with 4 is not. A key passes
  // with the MCC_USER_KEY entry in the block, and 0x2943, which the block does not list, stays
  // stored.
  const t_mcc block[] = {I(MCC_USER_EVENT_START), {MCC_USER_EVENT, 0, 0x2C0B, 0, 0, nullptr, 0},
                         {MCC_USER_EVENT, 4, 0x2703, 0, 0, nullptr, 0}, I(MCC_USER_KEY),
                         {MCC_USER_EVENT_WAIT, 4, 0, 0, 0, nullptr, 0}};
  const struct {
    u16 op;
    bool pass;
  } cases[] = {{0x2C0B, true}, {0x2703, false}, {APPI_EDP_KEY_INFO_IND, true}, {0x2943, false}};
  for (const auto& c : cases) {
    lk5_3DeleteAllStoredMsg();
    // Points at the last entry, the wait, which is where a script of this form stands when the
    // rule is applied.
    gs_look.s_me.p_mcc = &block[4];
    t_MsgHeader* m = c.op == APPI_EDP_KEY_INFO_IND ? Key(4) : Msg(c.op, PROCESS_SPN);
    t_mes rec{};
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = m;
    lk2_30SaveMessage(&rec, &o);
    lk5_0StoreMsg(&rec);
    RtkReleaseMemory(m);
    t_mes out{};
    EXPECT_EQ(lk5_1GetStoredMsg(1024, &out) != 0, c.pass) << std::hex << c.op;
  }
}

// ---------------------------------------------------------------- interpreter

class LookScript : public LookTest {};

// The return value tells the dispatcher what to do next: 2 passes the message on and 1 means it
// was consumed. In an unknown state the message is consumed and the state stays as it is.
TEST_F(LookScript, NoScriptPassesAndAnUnknownStateConsumes) {
  g_Calls.clear();
  EXPECT_EQ(lk1_2menu_edit_fsm(), 2);
  gs_look.s_me.v_State = 228;
  EXPECT_EQ(lk1_2menu_edit_fsm(), 1);
  EXPECT_EQ(gs_look.s_me.v_State, 228);
}

// The three endings leave the script in the same idle state and open the store to every kind, but
// only MCC_EXIT_TO_ROOT lets the root see the message. MCC_RETURN outside a call also ends the
// script, without setting gv_idle_inout.
TEST_F(LookScript, ExitsEndTheScriptAndDecideWhoSeesTheMessage) {
  const t_mcc exit[] = {I(MCC_BS, SG_CALL, 4), I(MCC_EXIT)};
  const t_mcc toRoot[] = {I(MCC_EXIT_TO_ROOT)};
  const t_mcc ret[] = {I(MCC_RETURN)};
  const struct {
    const t_mcc* script;
    bool root;
  } cases[] = {{exit, false}, {toRoot, true}, {ret, false}};
  for (const auto& c : cases) {
    gv_idle_inout = 0;
    Start(c.script);
    g_Calls.clear();
    // Start has already run the script to its end. Position and state are put back to the first
    // instruction so that the dispatched message enters it, and the mask is zeroed to show that
    // the ending sets it anew.
    gs_look.s_me.p_mcc = c.script;
    gs_look.s_me.v_State = c.script[0].v_ctrl_code;
    gs_look.s_me.v_MsgToBeRestored = 0;
    Dispatch(Msg(0x2C0B, PROCESS_SPN));
    EXPECT_EQ(!g_Calls.empty() && g_Calls.back() == "root 2C0B", c.root);
    EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
    EXPECT_EQ(gs_look.s_me.v_MsgToBeRestored, LK_RESTORE_ALL);
    EXPECT_EQ(gv_idle_inout, c.script == ret ? 0 : 1);
  }
}

// main: calls sub twice; sub returns; the call stack unwinds in order.
extern const t_mcc ka_Sub[2];
// The declaration above is needed because the table takes the address of ka_Sub before its
// definition, and C++ has no tentative definitions.
const t_mcc ka_Main[] = {I(MCC_CALL, 0, 0, ka_Sub), I(MCC_TASK, SG_CALL, 1), I(MCC_CALL, 0, 0, ka_Sub),
                             I(MCC_TASK, SG_CALL, 2), I(MCC_EXIT)};
const t_mcc ka_Sub[2] = {I(MCC_TASK, SG_CALL, 9), I(MCC_RETURN)};

TEST_F(LookScript, CallsReturnAfterTheirInstruction) {
  Start(ka_Main);
  // A return continues behind the call that led there. The first call gives 0/9 and then 0/1, the
  // second gives 0/9 and then 0/2, so the same subroutine finds two different ways back.
  EXPECT_EQ(g_Calls, (Calls{"task 0/9", "task 0/1", "task 0/9", "task 0/2"}));
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
}

// Twenty-one nested calls: a script calling itself.
extern const t_mcc ka_Deep[2];
// Calls itself without an exit, so only the limit of the call stack can stop it.
const t_mcc ka_Deep[2] = {I(MCC_TASK, SG_CALL, 1), I(MCC_CALL, 0, 0, ka_Deep)};
// A conditional calling itself until the stack is full.
extern const t_mcc ka_DeepIf[1];
const t_mcc ka_DeepIf[1] = {I(MCC_IF, SG_CALL, 1, ka_DeepIf, 1)};

// Both ways of nesting, the plain call and the conditional call, share one stack and must stop at
// its limit, each with its own report. The index stays at LK_CALL_STACK and nothing is written
// beyond the stack.
TEST_F(LookScript, TheTwentyFirstNestedCallIsABlockingReport) {
  const struct {
    const t_mcc* script;
    const char* report;
  } cases[] = {{ka_Deep, "1:86010300 "}, {ka_DeepIf, "1:86010B00 "}};
  for (const auto& c : cases) {
    g_If[1] = true;
    // Reports are cleared for each row, since the comparison expects exactly one.
    din3_GdClearReports();
    g_Calls.clear();
    Start(c.script);
    EXPECT_EQ(Reports(), c.report);
    EXPECT_EQ(gs_look.s_me.v_CallStackIndex, LK_CALL_STACK);
    lk2_11init_menu_edit_fsm();
  }
  // The log was cleared at the start of the last row, so this counts the conditional script alone:
  // twenty tests whose calls fit and the twenty-first whose call is refused.
  EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "if 0/1"), 21);
}

// One area: a chain whose true ELSEIF calls a script, then a script ending
// in a conditional that leads nowhere, then the script it runs into, then
// the last script of the area, ending in a conditional too.
const t_mcc ka_Area[] = {
    /* 0 chain */ I(MCC_IF, SG_CALL, 1, &ka_Area[9]),
    /* 1 */ I(MCC_ELSEIF, SG_CALL, 2, &ka_Area[9], 1),
    /* 2 */ I(MCC_ELSEIF, SG_CALL, 3, &ka_Area[9]),
    /* 3 */ I(MCC_ELSE, 0, 0, &ka_Area[9]),
    /* 4 */ I(MCC_TASK, SG_CALL, 4),
    /* 5 */ I(MCC_EXIT),
    /* 6 falls through */ I(MCC_IF, SG_CALL, 1, &ka_Area[9]),
    /* 7 next script */ I(MCC_TASK, SG_CALL, 7),
    /* 8 */ I(MCC_EXIT),
    /* 9 called */ I(MCC_TASK, SG_CALL, 9),
    /* 10 */ I(MCC_RETURN),
    /* 11 last script */ I(MCC_ELSEIF, SG_CALL, 1, &ka_Area[9]),
    MCC_AREA_END,
};

// Walks one script area from three entry points. A trailing 1 in a conditional makes it a call
// that comes back; without it the branch is a jump. A false conditional at the end of a script
// simply runs on into the next entry.
TEST_F(LookScript, ConditionalsBranchCallAndFallIntoTheNextScript) {
  g_If[2] = true;
  Start(ka_Area);
  // Condition 3 is missing from the list: after the called script returns, the rest of the chain,
  // including its ELSE, is passed over and entry 4 runs next.
  EXPECT_EQ(g_Calls, (Calls{"if 0/1", "if 0/2", "task 0/9", "task 0/4"})) << "the chain skipped after the call";
  g_Calls.clear();
  Start(&ka_Area[6]);
  EXPECT_EQ(g_Calls, (Calls{"if 0/1", "task 0/7"}));
  g_Calls.clear();
  // Nothing follows the last script but the area mark. The false conditional runs into it, and the
  // mark ends the script as an exit would.
  Start(&ka_Area[11]);
  EXPECT_EQ(g_Calls, (Calls{"if 0/1"}));
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S) << "ended at the end of its area";
  EXPECT_EQ(gs_look.s_me.v_MsgToBeRestored, LK_RESTORE_ALL);
  // A taken plain branch jumps; ELSE takes its link when nothing was taken.
  g_If[2] = false;
  // Condition 3 sits on a plain branch. It jumps to entry 9, and the return there finds an empty
  // call stack and ends the script, so task 0/4 does not run.
  g_If[3] = true;
  g_Calls.clear();
  Start(ka_Area);
  EXPECT_EQ(g_Calls, (Calls{"if 0/1", "if 0/2", "if 0/3", "task 0/9"}));
  g_If[3] = false;
  g_Calls.clear();
  Start(ka_Area);
  // The same list as before, but reached through the ELSE after three false conditions.
  EXPECT_EQ(g_Calls, (Calls{"if 0/1", "if 0/2", "if 0/3", "task 0/9"}));
}

// A new script replaces the waiting one without finishing it. Its text becomes readable in the
// edit buffer before the new script waits, and a null script changes neither the old wait nor the
// buffer, even when a text is given.
TEST_F(LookScript, StartingAScriptReplacesTheWaitingOneAndTakesItsText) {
  Start(ka_Wait);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_BSRP_S);
  lk2_12start_menu_edit_fsm(nullptr, "x");
  EXPECT_EQ(gs_look.s_me.v_State, MCC_BSRP_S) << "null ignored";
  EXPECT_EQ(lk3_3ReadEditBuffer(), nullptr);
  const t_mcc other[] = {I(MCC_BSRP, SG_NET, 1)};
  lk2_12start_menu_edit_fsm(other, "hello");
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "hello");
  EXPECT_EQ(gs_look.s_me.p_mcc, other);
  EXPECT_EQ(g_Calls.back(), "bs 1/1");
  g_Calls.clear();
  Dispatch(Msg(Cnf(0), PROCESS_SPC));
  EXPECT_EQ(StoredOps(), (std::vector<u16>{Cnf(0)})) << "the first script's reply is not awaited any more";
}

// ---------------------------------------------------------------- service instructions

class LookService : public LookTest {
 protected:
  // Extends the common set-up with receiver tasks, so that messages sent by the real call scripts
  // do not pile up in mailboxes and keep their memory.
  void SetUp() override {
    LookTest::SetUp();
    // The call scripts the services start talk to the melody and screen
    // drivers: their mailboxes are emptied.
    u8 vl_Prio = 230;
    for (u8 p : {PROCESS_MEL, PROCESS_HSC}) {
      const u8 t = rtktest_TaskOf(p);
      // Each receiver gets its own priority, 230 and then 231. The task number is captured by
      // value because the loop variable is gone long before the task runs.
      StartTask(t, vl_Prio++, [t] {
        for (;;) {
          st_RtkObject o{};
          if (RtkReceive(t, &o) == RTK_OK && o.v_TypeOfObj == RTK_OBJ_MESSAGE)
            RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
        }
      });
    }
  }
};

// The wait instructions share one state, MCC_BSRP_S, and differ in v_BSRP. MCC_RP and MCC_CRP are
// waits without a request and take over the kinds 17 and 20 of MCC_BSRP and MCC_ICBSRP. The key
// filter is taken from the instruction for the kinds from 19 up.
TEST_F(LookService, WaitsSetTheirKindAndFilter) {
  const struct {
    u8 op;
    u16 restore;
    u8 bsrp;
    bool sends;
  } cases[] = {{MCC_BSRP, 0, 17, true},     {MCC_IBSRP, 128, 18, true}, {MCC_CBSRP, 0, 19, true},
               {MCC_ICBSRP, 128, 20, true}, {MCC_ICFBSRP, 128, 21, true}, {MCC_RP, 0, 17, false},
               {MCC_CRP, 128, 20, false}};
  for (const auto& c : cases) {
    const t_mcc s[] = {{c.op, SG_CALL, 2, 0, 0x0204, nullptr, 0}};
    g_Calls.clear();
    // Cleared so that the filter of the previous row cannot pass for one set by this row.
    gs_look.s_me.v_KeyFilter = 0;
    Start(s);
    EXPECT_EQ(gs_look.s_me.v_State, MCC_BSRP_S);
    EXPECT_EQ(gs_look.s_me.v_MsgToBeRestored, c.restore) << int(c.op);
    EXPECT_EQ(gs_look.s_me.v_BSRP, c.bsrp) << int(c.op);
    EXPECT_EQ(gs_look.s_me.v_KeyFilter, c.bsrp >= 19 ? 0x0204 : 0) << int(c.op);
    EXPECT_EQ(g_Calls == Calls{"bs 0/2"}, c.sends) << int(c.op);
  }
}

// With a link the error is handled by the script and the root does not see it. Without one the
// script is reset, its edit buffer is emptied, and the message goes on to the root.
TEST_F(LookService, AnErrorTakesTheLinkOrResetsTheScriptAndPassesOn) {
  const t_mcc after[] = {I(MCC_TASK, SG_CALL, 5), I(MCC_EXIT)};
  const t_mcc linked[] = {I(MCC_BSRP, SG_CALL, 0, after), I(MCC_EXIT)};
  Start(linked);
  g_Calls.clear();
  Dispatch(Msg(Err(0), PROCESS_SPC));
  EXPECT_EQ(g_Calls, (Calls{"rp 0/0 k2", "task 0/5"}));
  Start(ka_Wait);
  lk3_2WriteEditBuffer("kept?");
  g_Calls.clear();
  Dispatch(Msg(Err(0), PROCESS_SPC));
  EXPECT_EQ(g_Calls, (Calls{"rp 0/0 k2", "root 2D02"}));
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
  EXPECT_EQ(lk3_3ReadEditBuffer(), nullptr) << "the reset clears the edit buffer";
}

// A key matches the filter by its bit: key 2 needs 1 << 2 = 0x0004, so it ends the wait, while key
// 4 would need 0x0010. A refused key is silent or gives tone 80, depending on
// powerinputkeycheckflag, and with the phonebook search open a plain wait defers UP.
TEST_F(LookService, KeysWhileWaiting) {
  const struct {
    u8 op;
    u8 key, digit;
    bool pbsearch;
    u8 check;
    Calls calls;
    u16 state;
    u32 stored;
  } cases[] = {
      {MCC_ICBSRP, 2, 0, false, 0, {"tone 56", "task 0/5"}, MCC_ZERO_S, 0},  // CLEAR in filter 0x0004
      {MCC_ICBSRP, 4, 0, false, 0, {}, MCC_BSRP_S, 0},                      // UP not in the filter
      {MCC_BSRP, 2, 0, false, 0, {}, MCC_BSRP_S, 0},                        // plain wait: no filter
      {MCC_BSRP, 2, 0, false, 255, {"tone 80"}, MCC_BSRP_S, 0},
      {MCC_BSRP, 4, 0, true, 255, {}, MCC_BSRP_S, 1},   // phonebook search: UP deferred
      {MCC_IBSRP, 4, 0, true, 255, {"tone 80"}, MCC_BSRP_S, 0},
      {MCC_IBSRP, 3, 5, true, 255, {}, MCC_BSRP_S, 0},  // digit swallowed
  };
  for (const auto& c : cases) {
    lk5_3DeleteAllStoredMsg();
    // The same script serves all rows; task 0/5 in the log shows that the key has moved it past
    // its wait.
    const t_mcc s[] = {{c.op, SG_CALL, 0, 0, 0x0004, nullptr, 0}, I(MCC_TASK, SG_CALL, 5), I(MCC_EXIT)};
    gs_Editor = {};
    gs_Editor.v_Editor = ED_PBSEARCH;
    gs_Editor.v_Started = c.pbsearch;
    powerinputkeycheckflag = c.check;
    Start(s);
    g_Calls.clear();
    Dispatch(Key(c.key, c.digit));
    EXPECT_EQ(g_Calls, c.calls) << int(c.op) << " key " << int(c.key);
    EXPECT_EQ(gs_look.s_me.v_State, c.state) << int(c.op) << " key " << int(c.key);
    EXPECT_EQ(StoredCount(), c.stored) << int(c.op) << " key " << int(c.key);
    // Several rows end with the script still waiting, so it is removed before the next one starts.
    lk2_11init_menu_edit_fsm();
  }
  powerinputkeycheckflag = 0;
}

// A key that ends a wait does not cancel the request, so its reply may still come. The next wait
// must not mistake it for its own: reply 0 is deferred while 0x2C21 completes the second wait, and
// it reaches the root as 0x2D01 after the script.
TEST_F(LookService, AFilteredKeyGoesOnAndTheLateReplyReplaysAfterTheScript) {
  const t_mcc s[] = {{MCC_ICBSRP, SG_CALL, 0, 0, 0x0004, nullptr, 0}, I(MCC_BSRP, SG_NET, 1), I(MCC_EXIT)};
  Start(s);
  Dispatch(Key(2));
  EXPECT_EQ(gs_look.s_me.v_BSRP, MCC_BSRP);
  Dispatch(Msg(Cnf(0), PROCESS_SPC));
  EXPECT_EQ(StoredOps(), (std::vector<u16>{Cnf(0)}));
  g_Calls.clear();
  Dispatch(Msg(0x2C21, PROCESS_SPN));
  EXPECT_EQ(g_Calls, (Calls{"rp 1/1 k1", "root 2D01"}));
}

// A disconnection that arrives during a wait is treated by the slot waited for. In the call slot
// the call module's error script takes over; in the net slot it is deferred, unless a call is up,
// when the context is saved, the script ends and the root handles it.
TEST_F(LookService, AsynchronousDisconnection) {
  const struct {
    u8 slot;
    u16 request;
    u32 flag;
    u16 state;
    u32 stored;
    bool context;
    bool root;
  } cases[] = {
      // The calls module's error script takes over (with no call left it
      // ends); the deferred disconnection replays at once to the root.
      {SG_CALL, 3, 0, MCC_ZERO_S, 0, false, true},
      {SG_NET, 1, 0, MCC_BSRP_S, 1, false, false},
      {SG_NET, 1, FL_INCALL, MCC_ZERO_S, 0, true, true},
  };
  for (const auto& c : cases) {
    lk5_3DeleteAllStoredMsg();
    gs_look.v_flag = c.flag;
    const t_mcc s[] = {I(MCC_BSRP, c.slot, c.request), I(MCC_EXIT)};
    Start(s);
    g_Calls.clear();
    Dispatch(Msg(0x2DF3, PROCESS_SPC));
    EXPECT_EQ(gs_look.s_me.v_State, c.state) << int(c.slot);
    EXPECT_EQ(StoredCount(), c.stored) << int(c.slot);
    EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "store ctx"), c.context ? 1 : 0) << int(c.slot);
    EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "root 2DF3"), c.root ? 1 : 0) << int(c.slot);
    lk2_11init_menu_edit_fsm();
  }
  rtktest_RunUntilIdle();  // the drivers take what the call script sent
}

// While gv_CopyComplete is 0 the indication sends the wait back to its own request, so bs 5/10
// appears again and the script does not advance. Once it is 1, the same indication lets the script
// go on to its task.
TEST_F(LookService, ThePhonebookCopyRepeatsItsRequestUntilComplete) {
  const t_mcc s[] = {I(MCC_BSRP, SG_DIR, 10), I(MCC_TASK, SG_DIR, 1), I(MCC_EXIT)};
  gv_CopyComplete = 0;
  Start(s);
  g_Calls.clear();
  Dispatch(Msg(0x2C0B, PROCESS_SPN));
  EXPECT_EQ(g_Calls, (Calls{"bs 5/10"}));
  gv_CopyComplete = 1;
  g_Calls.clear();
  Dispatch(Msg(0x2C0B, PROCESS_SPN));
  EXPECT_EQ(g_Calls, (Calls{"task 5/1"}));
}

// How far an indication gets depends on the kind of wait. It may be consumed, be deferred, move
// the script on, or reset it and reach the root, and the row for 0x2C6B also saves the context
// before the reset.
TEST_F(LookService, IndicationsDuringInterruptibleWaits) {
  const struct {
    u8 op;
    u16 ind;
    u8 folder;
    u16 state;
    u32 stored;
    bool context;
    bool root;
  } cases[] = {
      {MCC_ICFBSRP, 0x3763, 1, MCC_ZERO_S, 0, false, false},  // key released, folder closed: next (exit)
      {MCC_ICFBSRP, 0x2DDB, 0, MCC_ZERO_S, 1, false, false},  // alert: deferred, next
      {MCC_ICFBSRP, 0x2C0B, 0, MCC_BSRP_S, 0, false, false},  // consumed
      {MCC_IBSRP, 0x290B, 0, MCC_BSRP_S, 1, false, false},    // battery deferred
      {MCC_IBSRP, 0x2C13, 0, MCC_BSRP_S, 0, false, false},    // no registration consumed
      {MCC_IBSRP, 0x2B43, 0, MCC_ZERO_S, 0, false, true},     // any other: reset, root
      {MCC_ICBSRP, 0x2B43, 0, MCC_ZERO_S, 0, false, true},
      {MCC_IBSRP, 0x2C6B, 0, MCC_ZERO_S, 0, true, true},      // services: context saved first
      {MCC_BSRP, 0x2C0B, 0, MCC_BSRP_S, 1, false, false},     // plain wait: deferred
  };
  for (const auto& c : cases) {
    lk5_3DeleteAllStoredMsg();
    FolderCloseId = c.folder;
    SetAbortedId(0);
    const t_mcc s[] = {{c.op, SG_CALL, 0, 0, 0, nullptr, 0}, I(MCC_EXIT)};
    Start(s);
    g_Calls.clear();
    gs_look.v_flag = LK_FLAG_SWITCHING_OFF;  // keep what was deferred
    // The 0x2DDB row needs the flag: the alert moves the script to its exit, which would otherwise
    // replay the entry at once and leave a count of 0.
    Dispatch(Msg(c.ind, PROCESS_SPN));
    gs_look.v_flag = 0;
    EXPECT_EQ(gs_look.s_me.v_State, c.state) << std::hex << c.ind;
    EXPECT_EQ(StoredCount(), c.stored) << std::hex << c.ind;
    EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "store ctx"), c.context ? 1 : 0) << std::hex << c.ind;
    char root[16];
    std::snprintf(root, sizeof root, "root %X", c.ind);
    EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), root), c.root ? 1 : 0) << std::hex << c.ind;
    if (c.ind == 0x2DDB) {
      // The deferred alert also leaves 1 as the aborted id, which was cleared before the script
      // started.
      EXPECT_EQ(GetAbortedId(), 1);
    }
    lk2_11init_menu_edit_fsm();
  }
  FolderCloseId = 0;
}

// The editor's two init replies are dropped although the script waits for something else.
// Deferred, they would use up entries and reach the root later. A foreign reply of the call slot
// is kept.
TEST_F(LookService, TheEditorsInitRepliesAreConsumedAndOtherRepliesDeferred) {
  Start(ka_Wait);
  Dispatch(Msg(APPI_EDP_INIT_EDITOR_CNF, PROCESS_EDP));
  Dispatch(Msg(APPI_EDP_INIT_EDITOR_ERR, PROCESS_EDP));
  gs_look.v_flag = LK_FLAG_SWITCHING_OFF;
  Dispatch(Msg(Cnf(5), PROCESS_SPC));
  EXPECT_EQ(StoredOps(), (std::vector<u16>{Cnf(5)}));
  gs_look.v_flag = 0;
}

// MCC_RSP examines the message already in the shared record and does not wait. A confirmation, k1,
// continues with the next instruction; an error, k2, and an indication, k4, both take the link.
TEST_F(LookService, RspTakesTheReplyWithoutWaiting) {
  const t_mcc link[] = {I(MCC_TASK, SG_CALL, 8), I(MCC_EXIT)};
  const t_mcc s[] = {I(MCC_RSP, SG_CALL, 1, link), I(MCC_TASK, SG_CALL, 7), I(MCC_EXIT)};
  const struct {
    u16 op;
    Calls calls;
  } cases[] = {{Cnf(1), {"rp 0/1 k1", "task 0/7"}}, {Err(1), {"rp 0/1 k2", "task 0/8"}},
               {0x2C0B, {"rp 0/1 k4", "task 0/8"}}};
  for (const auto& c : cases) {
    t_MsgHeader* m = Msg(c.op, PROCESS_SPC);
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = m;
    // The message has to be recorded before the script starts, because the instruction reads it
    // while starting. For the same reason it is released only afterwards.
    lk2_30SaveMessage(p_mes, &o);
    g_Calls.clear();
    lk2_12start_menu_edit_fsm(s, nullptr);
    RtkReleaseMemory(m);
    EXPECT_EQ(g_Calls, c.calls) << std::hex << c.op;
  }
  // Without a link the message recorded last, 0x2C0B, ends the script, and the return value 2
  // passes it on.
  const t_mcc noLink[] = {I(MCC_RSP, SG_CALL, 1), I(MCC_EXIT)};
  gs_look.s_me.p_mcc = noLink;
  gs_look.s_me.v_State = MCC_RSP;
  EXPECT_EQ(lk1_2menu_edit_fsm(), 2);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
}

// The first number in a log entry is the slot and the second the request. SG_WAP has no handler
// here, so its instruction leaves no entry, and the script still runs on to its exit.
TEST_F(LookService, DataAndActionEntriesGetTheirInstruction) {
  const t_mcc s[] = {I(MCC_IP, SG_NET, 3), I(MCC_TASK, SG_DIR, 4), I(MCC_BS, SG_CALL, 6),
                     I(MCC_TASK, SG_WAP, 1), I(MCC_EXIT)};
  Start(s);
  EXPECT_EQ(g_Calls, (Calls{"ip 1/3", "task 5/4", "bs 0/6"})) << "an empty slot does nothing";
}

// ---------------------------------------------------------------- script variables

class LookVariables : public LookTest {};

// Position code 1 goes to the first entry and 2 to the next. The buffer grows in steps of five:
// the sixth write finds five entries full and makes ten, and the texts written before must survive
// the move.
TEST_F(LookVariables, TheSixthEntryGrowsTheBufferAndKeepsTheFirstFive) {
  const char* texts[] = {"a", "bb", "ccc", "dddd", "eeeee", "ffffff"};
  lk3_1SetEditBufferPosition(1);
  for (int i = 0; i < 6; ++i) {
    lk3_2WriteEditBuffer(texts[i]);
    lk3_1SetEditBufferPosition(2);
  }
  EXPECT_EQ(gs_InterfaceLookSg.s_EditBuffer.v_NumEntries, 10);
  lk3_1SetEditBufferPosition(1);
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(lk3_3ReadEditBuffer(), texts[i]);
    lk3_1SetEditBufferPosition(2);
  }
  // Six steps lead to the seventh entry, which is allocated but unwritten. It must read as null
  // and not as leftover memory, and writing null there gives the same result.
  EXPECT_EQ(lk3_3ReadEditBuffer(), nullptr) << "never written";
  lk3_2WriteEditBuffer(nullptr);
  EXPECT_EQ(lk3_3ReadEditBuffer(), nullptr);
}

// INTEGER2 reads 0 because it was not written. The unknown code 0xFFF4 is accepted quietly: the
// write is dropped and the read gives 0, so a wrong code shows up in no other variable.
TEST_F(LookVariables, IntegersByCode) {
  lk3_7WriteInteger(INTEGER1, -5);
  lk3_7WriteInteger(INTEGER3, 7);
  lk3_7WriteInteger(0xFFF4, 9);
  EXPECT_EQ(lk3_6ReadInteger(INTEGER1), -5);
  EXPECT_EQ(lk3_6ReadInteger(INTEGER2), 0);
  EXPECT_EQ(lk3_6ReadInteger(INTEGER3), 7);
  EXPECT_EQ(lk3_6ReadInteger(0xFFF4), 0);
  lk3_7WriteVariable(42);
  int x;
  lk3_9WritePointer(&x);
  EXPECT_EQ(lk3_6ReadVariable(), 42u);
  EXPECT_EQ(lk3_8ReadPointer(), &x);
}

// Storing moves the buffer and the variables into the script's context and leaves an empty set
// behind. Restoring brings the stored set back and drops the text written in between.
TEST_F(LookVariables, StoreParksTheBufferAndRestoreDiscardsWhatWasWrittenMeanwhile) {
  lk3_2WriteEditBuffer("parked");
  lk3_7WriteVariable(3);
  lk3_4StoreEditBuffer();
  EXPECT_EQ(lk3_3ReadEditBuffer(), nullptr);
  EXPECT_EQ(lk3_6ReadVariable(), 0u);
  lk3_2WriteEditBuffer("meanwhile");
  lk3_5RestoreEditBuffer();
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "parked");
  EXPECT_EQ(lk3_6ReadVariable(), 3u);
  // Parked again and destroyed with its context.
  lk3_4StoreEditBuffer();
  // A context that is given up while it holds a parked buffer must free it here, and the pointer
  // becomes null so that nobody can use it again.
  lk3_DestroyEditBuffer(&gs_look.s_me);
  EXPECT_EQ(gs_look.s_me.s_InterfaceLookSg.s_EditBuffer.a_Entry, nullptr);
}

// Entries 0, 2 and 6 are filled. After the restore they stand at 0, 1 and 2, so a caller must not
// rely on the old positions once a backup has been restored.
TEST_F(LookVariables, ABackupRestoresItsTextsPackedFromTheFirstEntryButNotTheVariables) {
  const char* texts[] = {"one", nullptr, "three", nullptr, nullptr, nullptr, "seven"};
  for (int i = 0; i < 7; ++i) {
    if (texts[i] != nullptr) lk3_2WriteEditBuffer(texts[i]);
    lk3_1SetEditBufferPosition(2);
  }
  lk3_7WriteInteger(INTEGER2, 11);
  lk3_BackupEditBuffer();
  EXPECT_EQ(gs_InterfaceLookSg.s_EditBuffer.v_Index, 0);
  EXPECT_EQ(gs_BackupInterfaceLookSg.v_int2, 11u);
  // The backup holds 11 in v_int2, but the restore brings back texts only, so the live 12 must
  // still be there at the end.
  lk3_7WriteInteger(INTEGER2, 12);
  lk3_RestoreBackupEditBuffer();
  EXPECT_EQ(gs_BackupInterfaceLookSg.s_EditBuffer.a_Entry, nullptr);
  lk3_1SetEditBufferPosition(1);
  for (const char* t : {"one", "three", "seven"}) {
    EXPECT_STREQ(lk3_3ReadEditBuffer(), t);
    lk3_1SetEditBufferPosition(2);
  }
  EXPECT_EQ(lk3_3ReadEditBuffer(), nullptr);
  EXPECT_EQ(lk3_6ReadInteger(INTEGER2), 12);
}

// ---------------------------------------------------------------- flags and state queries

}  // namespace

// Set by the test and returned by the replacement below, which lets the start-up cause be chosen
// without hardware.
u8 g_StartUpCause;
u8 CheckStartUpCause() { return g_StartUpCause; }

namespace {

TEST_F(LookTest, ChargerStartUp) {
  // The accepted values 0x42 and 0xC2 differ in the top bit, which therefore does not count. 0x02
  // lacks bit 0x40 and 0x41 lacks bit 0x02, and neither is accepted.
  for (u8 c : {0x42, 0xC2, 0x02, 0x41, 0x00}) {
    g_StartUpCause = c;
    EXPECT_EQ(lk_IsChargingPowerOn(), c == 0x42 || c == 0xC2) << int(c);
  }
}

TEST_F(LookTest, FlagWordsAndStateQueries) {
  gs_look.v_flag = gs_look.v_flag2 = 0;
  SetLookFlag(60, 0x10);  // any other code than MCC_FLAG: the second word
  EXPECT_EQ(GetLookFlag2(), 0x10u);
  EXPECT_EQ(GetLook2Flag(), 0x10u);
  EXPECT_EQ(GetLookFlag(), 0u);
  // Sets three bits in one call, 0x00800000, 0x100 and 0x4. Clearing 0x4 afterwards ends the call
  // state and leaves 0x00800100, so a reset touches just the given bits.
  SetLookFlag(MCC_FLAG, 0x00800104);
  EXPECT_TRUE(CheckInCallState());
  EXPECT_TRUE(CheckSwitchOffState());
  EXPECT_TRUE(CheckInAtCallState());
  ResetLookFlag(MCC_FLAG, 0x4);
  EXPECT_FALSE(CheckInCallState());
  EXPECT_EQ(GetLookFlag(), 0x00800100u);
  ResetLookFlag(1, 0x10);
  EXPECT_EQ(GetLookFlag2(), 0u);

  for (u16 st : {1, 2, 3, 4, 5}) {
    gs_look.v_State = st;
    // Two of the five states tried count as idle, 3 and 5; state 4 between them does not, so this
    // is no range check.
    EXPECT_EQ(CheckIdleState(), st == 3 || st == 5) << st;
  }
  gs_look.v_State = 147;
  EXPECT_FALSE(CheckIsOrgDisplay());

  lk_SetMenuType(MENU_NONE);
  EXPECT_TRUE(CheckIdleMenu());
  for (u8 t : {MENU_MAIN, MENU_PHONEBOOK, MENU_CALLLOG}) {
    lk_SetMenuType(t);
    EXPECT_EQ(lk_GetMenuType(), t);
    EXPECT_FALSE(CheckIdleMenu());
    EXPECT_EQ(IsMenuDepthVisable(), t != MENU_CALLLOG);
  }
  lk_SetMenuType(MENU_NONE);

  // Timer 10 satisfies both queries, 22 and 23 only the second, and 12 neither.
  for (u8 a : {10, 22, 23, 12}) {
    AnimationTimerId = a;
    EXPECT_EQ(CheckPowerOnState(), a == 10);
    EXPECT_EQ(CheckPowerOnTimerState(), a != 12);
  }
  AnimationTimerId = 0;
  // Settings 0 to 2 give (n + 1) * 20000, and a setting beyond them falls back to the first value.
  EXPECT_EQ(SaverTime(0), 20000);
  EXPECT_EQ(SaverTime(1), 40000);
  EXPECT_EQ(SaverTime(2), 60000);
  EXPECT_EQ(SaverTime(3), 20000);
  EXPECT_EQ(lk_Get_Command_Type_State(), 0);
  SetAbortedId(0x1234);
  EXPECT_EQ(GetAbortedId(), 0x1234);
}

// Three conditions must hold: the display is enabled, no power-on animation with id 10 or 11 runs,
// and the menu permits the icon. With menu 255 icon 9 is allowed; inside menu 3 it is refused,
// while 8, 10 and 11 still pass.
TEST_F(LookTest, MainDisplayIndicatorGate) {
  struct Case {
    u8 dsp, menu, anim, icon;
    bool want;
  } cases[] = {
      {1, 255, 0, 9, true},  {1, 255, 10, 9, false}, {1, 255, 11, 9, false}, {1, 3, 0, 9, false},
      {1, 3, 0, 8, true},    {1, 3, 0, 10, true},    {1, 3, 0, 11, true},    {0, 255, 0, 1, false},
  };
  for (const Case& c : cases) {
    MainLcdIconDspID = c.dsp, CurrentMenu = c.menu, AnimationTimerId = c.anim;
    EXPECT_EQ(CheckMainLcdIcon(c.icon) != 0, c.want) << int(c.dsp) << " " << int(c.menu) << " " << int(c.anim)
                                                      << " " << int(c.icon);
  }
  EnableMainLcdIcon();
  EXPECT_EQ(MainLcdIconDspID, 1);
  DisableMainLcdIcon();
  EXPECT_EQ(MainLcdIconDspID, 0);
  AnimationTimerId = 0, CurrentMenu = 0;
}

TEST_F(LookTest, ToolkitIndicationsAreTheThirteen) {
  const u16 stk[] = {0x3613, 0x361B, 0x3623, 0x362B, 0x3633, 0x363B, 0x3643,
                     0x3653, 0x365B, 0x367B, 0x369B, 0x36C3, 0x36D3};
  t_mes m{};
  int hits = 0;
  // Tries the full range of 256 operations, so that neighbours of the same form, such as 0x364B
  // between 0x3643 and 0x3653, are proved to be refused.
  for (u16 op = 0x3600; op < 0x3700; ++op) {
    m.v_OperationType = op;
    const bool in = std::find(std::begin(stk), std::end(stk), op) != std::end(stk);
    EXPECT_EQ(lk_IsStkIndMsg(&m), in) << std::hex << op;
    hits += in;
  }
  // Guards the table of the test itself: a duplicate or an entry outside the range would bring the
  // count below 13.
  EXPECT_EQ(hits, 13);
  EXPECT_FALSE(lk_IsStkIndMsg(nullptr));
}

TEST_F(LookTest, WatchdogAndCursorTimers) {
  // Both timers are started first, so that the later value of 0 can only mean that they were
  // stopped.
  RtkStartTimer(lk_TimerId(TIMER_CURSOR), LK_MMI_TASK, 100, RTK_TIMER_ONE_SHOT, 0);
  RtkStartTimer(lk_TimerId(TIMER_WATCHDOG), LK_MMI_TASK, 100, RTK_TIMER_ONE_SHOT, 0);
  EXPECT_EQ(lk_TimerId(TIMER_CURSOR), 0x0033331Bu);
  EXPECT_EQ(lk_TimerId(TIMER_WATCHDOG), 0x00333324u);
  DisableCursor();
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_CURSOR)), 0u);
  // Enabling sets the flag and triggers the watchdog at once with 0x3FFF. Disabling clears the
  // flag and also stops the timer, which would otherwise still expire.
  MMIWatchdogEnable();
  EXPECT_EQ(MMIWatchdogTimer, 1);
  EXPECT_EQ(g_Watchdog.back(), 0x3FFF);
  MMIWatchdogDisable();
  EXPECT_EQ(MMIWatchdogTimer, 0);
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_WATCHDOG)), 0u);
}

}  // namespace
