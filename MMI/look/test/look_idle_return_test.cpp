// The script the framework starts on its return to idle, by MMI state, flags,
// code-prompt marks and the greeting's progress.
#include <gtest/gtest.h>

#include <vector>

#include "acc.h"
#include "lk4idle.h"
#include "lk4int.h"
#include "lk9scripts.h"
#include "look.h"
#include "pap.h"
#include "rtkmsgtest.h"
#include "settings.h"

extern const t_mcc mcc_call_back_to_call[], mcc_call_display_autoredial_mode[];
extern const t_mcc mcc_sec_unblock_pin1[], mcc_sec_unblock_pin1_new[], mcc_sec_unblock_pin1_cnf[];

namespace {
std::vector<const t_mcc*> g_Started;
// What a started return script does at once: the flag bits it clears as it
// ends, or the wait it stays in.
struct Effect {
  const t_mcc* script;
  u32 clears;
  u16 waits;
};
std::vector<Effect> g_Effects;
}  // namespace

void lk2_12start_menu_edit_fsm(const t_mcc* pp_Mcc, const char*) {
  g_Started.push_back(pp_Mcc);
  for (const Effect& e : g_Effects)
    if (e.script == pp_Mcc) gs_look.v_flag &= ~e.clears, gs_look.s_me.v_State = e.waits;
}

namespace {

class IdleReturn : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_Started.clear();
    gs_look.v_flag = 0, gs_look.v_LockFlag = 0;
    GreetingStartId = 1, GreetingEndId = 3;
    gv_idle_inout = 1, MustUpdate_Idle = 0;
    FolderCloseId = 0;
    AnimationTimerId = 255;
  }
  void TearDown() override {
    g_Effects.clear();
    gs_look.s_me.v_State = MCC_ZERO_S;
    gs_look.v_flag = 0, gs_look.v_LockFlag = 0, gs_look.v_State = MMI_STATE_INIT;
    GreetingStartId = GreetingEndId = 0, gv_idle_inout = 0;
  }
};

TEST_F(IdleReturn, EachStateStartsItsScript) {
  struct Case {
    const char* what;
    u16 state;
    u32 flag, lock;
    u8 greetingStart, greetingEnd, inout;
    const t_mcc* want;  // nullptr: nothing started
  };
  const Case cases[] = {
      {"init: the code check", MMI_STATE_INIT, 0, 0, 1, 0, 1, mcc_acc_pin_status_check},
      {"init: the PIN prompt left", MMI_STATE_INIT, 0, 1, 1, 0, 1, mcc_acc_enter_pin1},
      {"init: the phone lock first", MMI_STATE_INIT, 0, 4 | 1, 1, 0, 1, mcc_acc_phone_lock},
      {"init: the unblocking steps", MMI_STATE_INIT, 0, 0x100, 1, 0, 1, mcc_acc_unblock_pin1},
      {"init: new PIN before the code", MMI_STATE_INIT, 0, 0x300, 1, 0, 1, mcc_acc_unblock_pin1_new},
      {"init: before the greeting", MMI_STATE_INIT, 0, 0, 0, 0, 1, nullptr},
      {"init: back to the call", MMI_STATE_INIT, LK_FL_BACK_TO_CALL | LK_FL_BACK_TO_INT_CALL, 1, 1, 0, 1,
       mcc_call_back_to_call},
      {"init: in an internal call", MMI_STATE_INIT, LK_FL_BACK_TO_INT_CALL, 0, 1, 0, 1, nullptr},
      {"wait: nothing", MMI_STATE_WAIT, 0, 0, 1, 3, 1, nullptr},
      {"wait: back to the call", MMI_STATE_WAIT, LK_FL_BACK_TO_CALL, 0, 1, 3, 1, mcc_call_back_to_call},
      {"operational: internal call before the call", MMI_STATE_OPERATIONAL,
       LK_FL_BACK_TO_INT_CALL | LK_FL_BACK_TO_CALL, 0, 1, 3, 1, mcc_int_back_to_call},
      {"operational: the call before AT", MMI_STATE_OPERATIONAL, LK_FL_BACK_TO_CALL | LK_FL_BACK_TO_AT, 0, 1, 3, 1,
       mcc_call_back_to_call},
      {"operational: internal call before redial", MMI_STATE_OPERATIONAL,
       LK_FL_BACK_TO_INT_CALL | LK_FL_AUTO_REDIAL, 0, 1, 3, 1, mcc_int_back_to_call},
      {"operational: redial display before the call", MMI_STATE_OPERATIONAL,
       LK_FL_AUTO_REDIAL | LK_FL_BACK_TO_CALL, 0x100, 1, 3, 1, mcc_call_display_autoredial_mode},
      {"operational: the call before unblocking", MMI_STATE_OPERATIONAL, LK_FL_BACK_TO_CALL, 0x100, 1, 3, 1,
       mcc_call_back_to_call},
      {"operational: unblocking before AT", MMI_STATE_OPERATIONAL, LK_FL_BACK_TO_AT, 0x100, 1, 3, 1,
       mcc_sec_unblock_pin1},
      {"operational: the new PIN step", MMI_STATE_OPERATIONAL, 0, 0x300, 1, 3, 0, mcc_sec_unblock_pin1_new},
      {"operational: the confirmation step", MMI_STATE_OPERATIONAL, 0, 0x700, 1, 3, 0, mcc_sec_unblock_pin1_cnf},
      {"operational: a PIN mark is no unblocking step", MMI_STATE_OPERATIONAL, 0, 1 | 4, 1, 3, 1, mcc_lk_idle_screen},
      {"failure: back to the call", MMI_STATE_FAILURE, LK_FL_BACK_TO_CALL, 0, 1, 0, 1, mcc_call_back_to_call},
      {"operational: the idle screen", MMI_STATE_OPERATIONAL, 0, 0, 1, 3, 1, mcc_lk_idle_screen},
      {"operational: no update due", MMI_STATE_OPERATIONAL, 0, 0, 1, 3, 0, nullptr},
      {"operational: greeting not ended", MMI_STATE_OPERATIONAL, 0, 0, 1, 1, 1, nullptr},
      {"operational: factory test first", MMI_STATE_OPERATIONAL, LK_FL_FACTORY_IDLE | LK_FL_SMS_CLASS0, 0, 1, 3, 1,
       mcc_lk_idle_screen_mat},
      {"operational: internal call before AT", MMI_STATE_OPERATIONAL, LK_FL_BACK_TO_INT_CALL | LK_FL_BACK_TO_AT, 0, 1,
       3, 1, mcc_int_back_to_call},
      {"operational: AT screen before class 0", MMI_STATE_OPERATIONAL, LK_FL_BACK_TO_AT | LK_FL_SMS_CLASS0, 0, 1, 3,
       1, mcc_at_back_to_at_screen},
      {"operational: class 0 message", MMI_STATE_OPERATIONAL, LK_FL_SMS_CLASS0, 0, 1, 3, 1,
       mcc_lk_sms_class_0_screen},
      {"failure: factory test", MMI_STATE_FAILURE, LK_FL_FACTORY_IDLE, 0, 1, 0, 1, mcc_lk_idle_screen_mat},
      {"failure: the failure script", MMI_STATE_FAILURE, 0, 0, 1, 0, 1, mcc_acc_state_failure},
      {"failure: before the greeting", MMI_STATE_FAILURE, 0, 0, 0, 0, 1, nullptr},
      {"wap: back to the AT screen", MMI_STATE_WAP, LK_FL_BACK_TO_AT, 0, 1, 3, 1, mcc_at_back_to_at_screen},
      {"wap: AT screen kept", MMI_STATE_WAP, LK_FL_BACK_TO_AT | LK_FL_AT_SCREEN_KEEP, 0, 1, 3, 1, nullptr},
      {"wap: nothing flagged", MMI_STATE_WAP, 0, 0, 1, 3, 1, nullptr},
  };
  for (const Case& c : cases) {
    g_Started.clear();
    gs_look.v_State = c.state, gs_look.v_flag = c.flag, gs_look.v_LockFlag = c.lock;
    GreetingStartId = c.greetingStart, GreetingEndId = c.greetingEnd, gv_idle_inout = c.inout;
    MustUpdate_Idle = 0;
    lk1_4idle_screen();
    const std::vector<const t_mcc*> want = c.want == nullptr ? std::vector<const t_mcc*>{}
                                                              : std::vector<const t_mcc*>{c.want};
    EXPECT_EQ(g_Started, want) << c.what;
  }
}

// A call's or the AT screen's return that ends at once having cleared its
// flag (the call is gone) leaves the screen to the next in order at the same
// return: a PC's data call ended before it connected leaves the in-call and
// AT flags to their returns, and the idle screen follows them. Before, each
// waited for another message, and the data call's screen stayed.
TEST_F(IdleReturn, AReturnThatEndsAtOnceLeavesTheScreenToTheNext) {
  struct Case {
    const char* what;
    std::vector<Effect> effects;
    std::vector<const t_mcc*> want;
  };
  const u32 k_Both = LK_FL_BACK_TO_CALL | LK_FL_BACK_TO_AT;
  const Case cases[] = {
      {"both end: the idle screen",
       {{mcc_call_back_to_call, LK_FL_BACK_TO_CALL, MCC_ZERO_S}, {mcc_at_back_to_at_screen, LK_FL_BACK_TO_AT, MCC_ZERO_S}},
       {mcc_call_back_to_call, mcc_at_back_to_at_screen, mcc_lk_idle_screen}},
      {"the call's return sends the AT screen's first",
       {{mcc_call_back_to_call, 0, MCC_ZERO_S}},
       {mcc_call_back_to_call}},
      {"the AT screen stays",
       {{mcc_call_back_to_call, LK_FL_BACK_TO_CALL, MCC_ZERO_S}, {mcc_at_back_to_at_screen, 0, MCC_USER_EVENT_WAIT_S}},
       {mcc_call_back_to_call, mcc_at_back_to_at_screen}},
      {"a call screen waits for its keys",
       {{mcc_call_back_to_call, LK_FL_BACK_TO_CALL, MCC_USER_EVENT_WAIT_S}},
       {mcc_call_back_to_call}},
  };
  for (const Case& c : cases) {
    g_Started.clear();
    g_Effects = c.effects;
    gs_look.s_me.v_State = MCC_ZERO_S;
    gs_look.v_State = MMI_STATE_OPERATIONAL, gs_look.v_flag = k_Both;
    gv_idle_inout = 1, MustUpdate_Idle = 0;
    lk1_4idle_screen();
    EXPECT_EQ(g_Started, c.want) << c.what;
  }
}

// Switched on by the charger, the return to idle in INIT shows the charging
// screen by the charge while the power module asks for it; the code check
// never runs.
TEST_F(IdleReturn, AChargerStartShowsTheChargingScreen) {
  struct Case {
    const char* what;
    u8 cause, display, full, charging;
    const t_mcc* want;
  };
  const Case cases[] = {
      {"charging", 0x42, 1, 0, 1, mcc_lk_idle_charging},
      {"full, cause 0xC2", 0xC2, 1, 1, 1, mcc_lk_idle_charging_full},
      {"not charging", 0x42, 1, 0, 0, mcc_lk_idle_charging_err},
      {"no display asked", 0x42, 0, 0, 1, nullptr},
      {"an ordinary start", 0, 1, 0, 1, mcc_acc_pin_status_check},
  };
  for (const Case& c : cases) {
    g_Started.clear();
    gs_look.v_State = MMI_STATE_INIT;
    GreetingStartId = c.cause == 0 ? 1 : 0;
    gv_StartupCause = c.cause, gv_DisplayPowerOffCharging = c.display;
    gv_full_charge_reached = c.full, gv_InCharge = c.charging;
    lk1_4idle_screen();
    const std::vector<const t_mcc*> want = c.want == nullptr ? std::vector<const t_mcc*>{}
                                                              : std::vector<const t_mcc*>{c.want};
    EXPECT_EQ(g_Started, want) << c.what;
  }
  gv_StartupCause = gv_DisplayPowerOffCharging = gv_full_charge_reached = gv_InCharge = 0;
}

// Started in offline mode, the settings module asks once, after the greeting
// and behind the screens before it; the idle screen comes next.
TEST_F(IdleReturn, TheOfflineModeConfirmationIsAskedOnce) {
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  gv_RFOnAskFlag = 1;
  GreetingEndId = 1;
  lk1_4idle_screen();
  EXPECT_TRUE(g_Started.empty()) << "not before the greeting ended";
  GreetingEndId = 3;
  gs_look.v_flag = LK_FL_SMS_CLASS0;
  lk1_4idle_screen();
  EXPECT_EQ(g_Started, (std::vector<const t_mcc*>{mcc_lk_sms_class_0_screen}));
  EXPECT_EQ(gv_RFOnAskFlag, 1);
  gs_look.v_flag = 0;
  g_Started.clear();
  lk1_4idle_screen();
  lk1_4idle_screen();
  EXPECT_EQ(g_Started, (std::vector<const t_mcc*>{mcc_lk_confirm_offline_mode, mcc_lk_idle_screen}));
  EXPECT_EQ(gv_RFOnAskFlag, 0);
}

// The idle screen's start clears its update mark, so a second return with
// nothing new starts nothing.
TEST_F(IdleReturn, TheIdleScriptRunsOncePerUpdate) {
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  gv_idle_inout = 0, MustUpdate_Idle = 1;
  lk1_4idle_screen();
  lk1_4idle_screen();
  EXPECT_EQ(g_Started, (std::vector<const t_mcc*>{mcc_lk_idle_screen}));
}

}  // namespace
