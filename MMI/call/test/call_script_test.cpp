// Conditions and actions of the call scripts.
#include "caltest.h"
#include "din0state.h"
#include "hfda.h"
#include "lk4idle.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "phonebook.h"

using namespace caltest;

namespace {

// These tests run single actions with Task and single conditions with If, setting the globals and
// the call table directly instead of going through supervisor replies.
class CallScript : public CallTest {};

TEST_F(CallScript, TheRedialLimitIsReachedAfterOneRepeatOrTenAttempts) {
  // A maximum of 1 stops once the attempt passes 1. The other values fall back to the limit of
  // ten, so 5 still allows attempt 10 and stops at 11, and 0 behaves the same.
  const struct {
    u8 max, attempt;
    bool reached;
  } cases[] = {{1, 1, false}, {1, 2, true}, {0, 2, false}, {5, 10, false}, {5, 11, true}, {0, 11, true}};
  for (const auto& c : cases) {
    gv_MaxCurrentCallAttemt = c.max;
    gv_CurrentCallAttempt = c.attempt;
    EXPECT_EQ(If(53), c.reached) << int(c.max) << "/" << int(c.attempt);
  }
  Task(57);
  EXPECT_EQ(gv_CurrentCallAttempt, 1);
  EXPECT_FALSE(If(53));
}

TEST_F(CallScript, TheRedialWaitRunsForTheSupervisorsSecondsAndStops) {
  gv_CurrentCallAttemptWaitingTime = 5;
  Task(53);
  // The window of one tick either side of 542 allows for the clock moving between start and
  // reading.
  const u32 left = RtkTimerExtractValue(lk_TimerId(0x35));
  EXPECT_GE(left, 541u) << "5 s: 542 ticks";
  EXPECT_LE(left, 543u);
  Task(54);
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(0x35)), 0u);

  // The timer is started here so that its stop can be seen: action 72 must both clear the flag and
  // end timer 0x11.
  RtkStartTimer(lk_TimerId(0x11), LK_MMI_TASK, 100, RTK_TIMER_ONE_SHOT, 1);
  gv_CallShiftFlag = 1;
  Task(72);
  EXPECT_EQ(gv_CallShiftFlag, 0);
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(0x11)), 0u);

  Flip_On_Off_Flag = 1;
  Task(70);
  EXPECT_TRUE(g_Backlight.empty()) << "no call needs the display";
  Put(2, CALL_MT_ALERT_STATE);
  Task(70);
  EXPECT_EQ(g_Backlight, std::vector<u32>{0xFFFF});
}

TEST_F(CallScript, TheRedialExclusionListWrapsAfterEightNumbers) {
  // The numbers "00" to "07" fill slots 0 to 7; "08" wraps to slot 0 and the next free slot
  // becomes 1.
  for (int i = 0; i < 9; ++i) {
    std::snprintf(ga_DirReadLndNb, sizeof ga_DirReadLndNb, "0%d", i);
    Task(56);
  }
  EXPECT_STREQ(ga_RedialBlackList[0], "08") << "the ninth overwrites slot 0";
  EXPECT_STREQ(ga_RedialBlackList[1], "01");
  EXPECT_EQ(gv_IndexInRedialBlackList, 1);

  cal_Copy(ga_DirReadLndNb, sizeof ga_DirReadLndNb, "08");
  Task(55);
  EXPECT_EQ(gv_IsinBlackList, 1);
  // Condition 52 is true when the number was not found, the reverse of the flag.
  EXPECT_FALSE(If(52));
  cal_Copy(ga_DirReadLndNb, sizeof ga_DirReadLndNb, "05");
  Task(55);
  EXPECT_EQ(gv_IsinBlackList, 0) << "only the first entries up to the next slot are compared";
  EXPECT_TRUE(If(52));
}

TEST_F(CallScript, ClearingTheLastMessagesCallFollowsItNotTheOperatedCall) {
  Put(3, CALL_ACTIVE_STATE);
  Put(5, CALL_ONHOLD_STATE);
  // This records call 3 as the last message's call, while the operated call is 5. Action 20 with
  // 0, 1 follows the record; with 1 as its first parameter it picks the call by state instead.
  cal4_20StoreRxMsgInfo(APPI_CALL_DISCONNECT_IND, 3);
  gv_OperCallId = 5;
  Task(20, 0, 1);
  EXPECT_EQ(ga_CallTrack[3].v_State, CALL_IDLE_STATE);
  EXPECT_EQ(ga_CallTrack[5].v_State, CALL_ONHOLD_STATE);
  Task(20, 1, CALL_ONHOLD_STATE);
  EXPECT_EQ(ga_CallTrack[5].v_State, CALL_IDLE_STATE);
  EXPECT_TRUE(If(21, CALL_ACTIVE_STATE)) << "the record keeps the state the call had";
}

TEST_F(CallScript, TheInCallOptionsMenuAddsTheToolkitTitleWhenThereIsOne) {
  Put(1, CALL_ACTIVE_STATE);
  // The text is written in place in the shared text table, so the test must empty it again before
  // it ends.
  char* title = lk_get_text(1922);
  std::strcpy(title, "Operator");
  // Text 100 heads the list and 8 is the number of fixed items; the toolkit title, when not empty,
  // becomes a ninth at index 8. Selecting it gives function 7.
  Task(39, 100, 8);
  ASSERT_EQ(gs_call_SelectItemMenu.v_NumberOfItems, 9);
  EXPECT_STREQ(gs_call_SelectItemMenu.v_ListItems[8].v_ItemName, "Operator");
  EXPECT_STREQ(gs_call_SelectItemMenu.v_ListItems[2].v_ItemName, "Mute") << "function 1";
  EXPECT_STREQ(gs_call_SelectItemMenu.v_ListItems[1].v_ItemName, "Whisper mode on") << "function 18";
  EXPECT_STREQ(gs_call_SelectItemMenu.v_ListItems[6].v_ItemName, "Mute keys") << "function 3";
  EXPECT_STREQ(gs_call_SelectItemMenu.v_ListItems[0].v_ItemName, lk_get_text(100));
  EXPECT_EQ(lk3_8ReadPointer(), &gs_call_SelectItemMenu);
  gs_call_SelectItemMenu.v_SelectedItem = 8;
  Task(40);
  EXPECT_EQ(gv_callMenuFunction, 7);
  EXPECT_TRUE(If(46, 7));

  title[0] = 0;
  Task(6, 1);  // muted
  Task(39, 100, 8);
  ASSERT_EQ(gs_call_SelectItemMenu.v_NumberOfItems, 8);
  EXPECT_STREQ(gs_call_SelectItemMenu.v_ListItems[2].v_ItemName, "Unmute");

  // No toolkit item while a waiting call is present with a held one.
  std::strcpy(title, "Operator");
  Put(2, CALL_ONHOLD_STATE);
  Put(3, CALL_WAITING_STATE);
  Task(39, 100, 2);
  EXPECT_EQ(gs_call_SelectItemMenu.v_NumberOfItems, 2);
  title[0] = 0;
}

TEST_F(CallScript, FlagConditionsCompareTheirParameterAndActionsStoreIt) {
  const struct {
    u16 task, cond;
  } pairs[] = {{6, 8}, {7, 14}, {19, 25}, {22, 29}, {26, 32}, {29, 39}, {34, 30}, {36, 56}, {41, 47}, {50, 74},
               {51, 57}, {59, 4}, {86, 79}, {89, 89}, {90, 90}, {93, 92}};
  for (const auto& p : pairs) {
    // The value 2 is stored and then compared with 2 and 3, which tells a true comparison from a
    // mere test for nonzero.
    Task(p.task, 2);
    EXPECT_TRUE(If(p.cond, 2)) << p.task << "/" << p.cond;
    EXPECT_FALSE(If(p.cond, 3)) << p.task << "/" << p.cond;
  }
  // Unknown condition codes answer false and an unknown action is passed over, so a script with
  // such a code goes on.
  EXPECT_FALSE(If(2, 0)) << "codes outside the list";
  EXPECT_FALSE(If(96, 0));
  EXPECT_FALSE(If(0xFFFF, 0));
  Task(0xFFFF, 1);
}

// A call wakes a sleeping or dark display: its main light goes on and the
// sleep marks clear; a lit display is left alone.
TEST_F(CallScript, TheWakeTaskLightsASleepingOrDarkDisplay) {
  const struct {
    u8 sleep, lcd;
    size_t lit;
  } cases[] = {{1, 1, 1}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}};
  for (const auto& c : cases) {
    g_Backlight.clear();
    gv_LcdSleep = c.sleep, v_din_LcdState = c.lcd, SaveIdleAnimation = 1;
    Task(42);
    // Either mark is enough to light the display, but the saved animation is dropped only after
    // sleep: a dark display that was not asleep lights up and keeps it at 1.
    EXPECT_EQ(g_Backlight.size(), c.lit) << int(c.sleep) << int(c.lcd);
    EXPECT_EQ(gv_LcdSleep, 0);
    EXPECT_EQ(SaveIdleAnimation, c.sleep == 1 ? 0 : 1) << int(c.sleep) << int(c.lcd);
  }
  // The display state is a global, so it is put back to lit for the tests that follow.
  v_din_LcdState = 1;
}

TEST_F(CallScript, CallConditionsReadTheTable) {
  Put(2, CALL_ONHOLD_STATE);
  Put(4, CALL_MPTYACTIVE_STATE);
  Put(6, CALL_MPTYACTIVE_STATE);
  SetEntry1("16");
  // This condition also selects: the call it finds becomes the operated call. With members 4 and 6
  // it leaves 6, so its place among the other steps matters.
  EXPECT_TRUE(If(0, CALL_MPTYACTIVE_STATE));
  EXPECT_EQ(gv_OperCallId, 6);
  EXPECT_EQ(gv_IndexMpty, 6);
  EXPECT_TRUE(If(16, 2));
  EXPECT_TRUE(If(10, CALL_ONHOLD_STATE));
  EXPECT_FALSE(If(50)) << "calls are active or held";
  EXPECT_TRUE(If(1, 1));

  Task(4);
  EXPECT_TRUE(If(12, 8)) << "multiparty active and held";
  Task(10, 0);
  EXPECT_EQ(gv_OperCallId, 4);
  Task(10, 1);
  EXPECT_EQ(gv_OperCallId, 6);
  Task(5, CALL_ONHOLD_STATE);
  EXPECT_EQ(gv_OperCallId, 2);
  // Repeating the action steps through the multiparty members, 4 and then 6, while parameter 6
  // goes to the held call 2.
  Task(11, 5);
  EXPECT_EQ(gv_AOCCallId, 4) << "no active call: the first active member";
  Task(11, 5);
  EXPECT_EQ(gv_AOCCallId, 6) << "then the next";
  Task(11, 6);
  EXPECT_EQ(gv_AOCCallId, 2);

  SetEntry1("11");
  Task(0);
  EXPECT_TRUE(If(9, 4));
  SetEntry1("");
  EXPECT_TRUE(If(70, 1));
  EXPECT_EQ(gv_CallDtmfPb, 1);
}

TEST_F(CallScript, AnEmptyDialStringOfAnSosCallBecomes112) {
  // Without this mark condition 6 refuses an empty string; with it, the number is filled in.
  Task(74, 1);
  SetEntry1("");
  EXPECT_TRUE(If(6, 1));
  EXPECT_STREQ(ga_CallTrack[0].a_PhoneNumber, "112");
}

TEST_F(CallScript, ACallIsNamedFromTheSpeedDialList) {
  // The record holds the name at offset 0 and the number at offset 51.
  u8 rec[96] = {};
  std::strcpy(reinterpret_cast<char*>(rec), "Carol");
  std::strcpy(reinterpret_cast<char*>(rec + 51), "+441234567890");
  std::memcpy(hfd2_30ReadBlockNameInRamImage(0x0906), rec, sizeof rec);
  Put(3, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "01234567890");
  gv_OperCallId = 3;
  Task(16);
  EXPECT_STREQ(gv_PhoneNumber, "01234567890");
  // Action 17 uses the number that action 16 copied from the operated call. "01234567890" and
  // "+441234567890" both end in 1234567890, which is enough for a match here.
  Task(17);
  EXPECT_STREQ(ga_CallTrack[3].a_CallerName, "Carol") << "the last ten digits agree";
  EXPECT_STREQ(gv_CallByName, "Carol");

  gv_CallByName[0] = 0;
  Task(18);
  EXPECT_EQ(gv_CallByName[0], 0) << "action 18 compares the whole number";
  cal_Copy(gv_PhoneNumber, sizeof gv_PhoneNumber, "+441234567890");
  Task(18);
  EXPECT_STREQ(gv_CallByName, "Carol");
  // The block image outlasts the test, so the record is wiped to keep later lookups from finding
  // Carol.
  std::memset(hfd2_30ReadBlockNameInRamImage(0x0906), 0, sizeof rec);
}

}  // namespace
