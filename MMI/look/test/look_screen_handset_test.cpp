// The framework's screens in the booted handset on the default cell: a test
// module in the SIM access slot whose start-up script ends as that module's
// will (the power-on steps, then MMI state 3) brings the handset to its idle
// screen; the menu key opens the main grid; the ring-volume pop-up and the
// ringing alarm are drawn. Each screen is compared with its golden picture.
#include <chrono>

#include "handsetcell.h"
#include "hostair.h"
#include "din0state.h"
#include "hostpmic.h"
#include "lk4date.h"
#include "lk4idle.h"
#include "lk4ind.h"
#include "shell.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk7anim.h"
#include "lk8orgscr.h"
#include "lk8screen.h"
#include "lk9scripts.h"
#include "look.h"
#include "mmsalert.h"
#include "mmsbox.h"
#include "screenacc.h"

namespace {

const t_mcc k_RingVolume[] = {{MCC_INIT_RESTORE, 0, 0, 0, 0, nullptr, 0},
                              {MCC_DISPLAY_INCOMINGMEL_VOLUME, SG_LOOK, 0, 0, 5, nullptr, 0},
                              {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};
const t_mcc k_Alarm[] = {{MCC_INIT_RESTORE, 0, 0, 0, 0, nullptr, 0},
                         {MCC_DISP_ALARM_OUT, 0, 0, 0, 0, nullptr, 0}, {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};
// The organiser's world-clock and alarm screens, drawn once OK is pressed:
// from the framework's task, which reads the clock (a script started by the
// test runs in the test's task, which has none). Other messages wait.
const t_mcc k_WorldTime[] = {{MCC_INIT_RESTORE, 0, 0, 0, 0, nullptr, 0},
                             {MCC_USER_EVENT_START, 0, 0, 0, 0, nullptr, 0},
                             {MCC_USER_EVENT_WAIT, 4, 0x0001, 0, 0, nullptr, 0},
                             {MCC_DISP_WORLDTIME, 0, 0, 0, 0, nullptr, 0},
                             {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};
const t_mcc k_AlarmDays[] = {{MCC_INIT_RESTORE, 0, 0, 0, 0, nullptr, 0},
                             {MCC_USER_EVENT_START, 0, 0, 0, 0, nullptr, 0},
                             {MCC_USER_EVENT_WAIT, 4, 0x0001, 0, 0, nullptr, 0},
                             {MCC_DISP_ALARM, 0, 0, 0, 0, nullptr, 0},
                             {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};

// A screen waiting in a user-event block: its wait stores the context on any
// other message (operation 0) and a key END (9) ends it (operation 3).
const t_mcc k_UserWait[] = {{MCC_INIT_RESTORE, 0, 0, 0, 0, nullptr, 0},
                            {MCC_SET_IMAGE, LK_STORE_BINARY, 1, 0, 0, nullptr, 0},
                            {MCC_USER_EVENT_START, 0, 0, 0, 0, nullptr, 0},
                            {MCC_USER_KEY, 3, 9, 0, 0, nullptr, 0},
                            {MCC_USER_EVENT_WAIT, 0, 0, 0, 0, nullptr, 0},
                            {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};

// A script's eight-line window of the edit buffer's text (65535), white on
// the cleared screen (the fill's white is the plain skin's black), waiting
// as above; the idle screen's animation is stopped first, as a screen opened
// over it does.
const t_mcc k_Lines[] = {{MCC_ANIMATION, 3, IDLE_ANIMATION, 0, 0, nullptr, 0},
                         {MCC_FILLSCREEN_INVALID, 0, 0, 128, 128, nullptr, 0xFFFF},
                         {MCC_DISPLAY, 0, 0x99, 65535, LK_FMT_WRAP | 0x0010, nullptr, 0},
                         {MCC_USER_EVENT_START, 0, 0, 0, 0, nullptr, 0},
                         {MCC_USER_KEY, 3, 9, 0, 0, nullptr, 0},
                         {MCC_USER_EVENT_WAIT, 0, 0, 0, 0, nullptr, 0},
                         {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};

std::string Golden(const char* name) { return std::string(LK_GOLDEN_DIR) + "/" + name + ".png"; }

// The panel matches the golden, and the picture passes pngcheck.
void ExpectScreen(harness::Handset& h, const char* name) {
  EXPECT_EQ(h.ExpectScreen(Golden(name)), "");
  if (!fixture::Have("pngcheck")) return;
  int status = -1;
  const std::string out = fixture::Shell("pngcheck -q " + Golden(name), &status);
  EXPECT_EQ(status, 0) << out;
}

class ScreenHandset : public handsetcell::OnCell {};

TEST_F(ScreenHandset, PowerOnReachesTheIdleScreenAndTheMenuKeyOpensTheMainGrid) {
  const auto wall = std::chrono::steady_clock::now();
  Start(hostsim::DefaultProfile());
  ASSERT_TRUE(Register());
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 30 * handsetcell::kSecond));
  std::printf("power-on to the idle screen's first frame: %.2f s virtual, %.2f s wall\n", handset->Now() / 1e9,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
  EXPECT_EQ(gs_look.v_State, MMI_STATE_OPERATIONAL);
  handset->RunFor(2 * handsetcell::kSecond);
  ExpectScreen(*handset, "handset-idle");
  EXPECT_EQ(AnimationTimerId, IDLE_ANIMATION);
  EXPECT_FALSE(Of(APPI_NET_REGISTRATION_IND).empty()) << "the registration reached the framework";

  // The light may have gone off by now (a key would then only wake it).
  handset->Inject([] { v_din_LcdState = 1; });
  ASSERT_TRUE(handset->PressKey(harness::Key::kLsk));
  handset->RunFor(handsetcell::kSecond);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S) << "the main grid waits for its keys";
  ExpectScreen(*handset, "handset-main-grid");
  // The grid's keys give the rig's frames of the same cases on this skin.
  ExpectScreen(*handset, "nav-dark-grid-4");
  const struct {
    harness::Key key;
    u8 item;
  } ka_Grid[] = {{harness::Key::kUp, 1}, {harness::Key::kDown, 4}, {harness::Key::kLeft, 3}, {harness::Key::kRight, 4}};
  for (const auto& c : ka_Grid) {
    ASSERT_TRUE(handset->PressKey(c.key));
    handset->RunFor(handsetcell::kSecond / 2);
    EXPECT_EQ(MenuId[0][0], c.item);
    ExpectScreen(*handset, ("nav-dark-grid-" + std::to_string(c.item)).c_str());
  }
  ASSERT_TRUE(handset->PressKey(harness::Key::kEnd));
  handset->RunFor(handsetcell::kSecond);

  g_TempMelody_level = 1;
  gv_quiet_mode_vib_mute = 0;
  handset->Inject([] { lk2_12start_menu_edit_fsm(k_RingVolume, nullptr); });
  handset->RunFor(handsetcell::kSecond / 2);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_DISPLAY_INCOMINGMEL_VOLUME_S);
  ExpectScreen(*handset, "handset-ring-volume");
  ASSERT_TRUE(handset->PressKey(harness::Key::kEnd));

  DspAlarmOutState = {1, 0, 0, 0, 0};
  handset->Inject([] { lk2_12start_menu_edit_fsm(k_Alarm, nullptr); });
  handset->RunFor(handsetcell::kSecond / 2);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_DISP_ALARM_OUT_S);
  ExpectScreen(*handset, "handset-alarm");
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

// The idle texts at the top: the network's name as the network module
// writes it, the date and time of the power chip's clock, the signal and
// battery steps (mapped as the modules would ask), redrawn at the clock's
// minute events.
TEST_F(ScreenHandset, IdleTextsShowTheNameDateAndTime) {
  Start(hostsim::DefaultProfile());
  ASSERT_TRUE(Register());
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 30 * handsetcell::kSecond));
  handset->Inject([] {
    hostpmic_SetRtcCounter(1204545530);  // 3 March 2005 11:58:50 (chip year 2045)
    GreetingEndId = 3;  // the power-on display is over, as the SIM access module marks it
    gv_idletext = 1;
    lk_ConvertIndicator(9, 1);  // signal step 4
    lk_ConvertIndicator(2, 1);  // battery step 3
  });
  // Drawn anew at the minute events of 11:59 and 12:00.
  handset->RunFor(75 * handsetcell::kSecond);
  EXPECT_STREQ(ga_DateString, "Thu 03 Mar");
  EXPECT_STREQ(ga_TimeString, "12:00");
  ExpectScreen(*handset, "handset-idle-texts");
  // Two unread multimedia messages, as the MMS module marks them: its
  // indicator, the notice with the module's count and the "View" key.
  handset->Inject([] {
    gv_UnreadMessageNumber = 2;
    mms3_95ControlIcon();
    mms3_96ControlLookFlag();
  });
  handset->RunFor(2 * handsetcell::kSecond);
  EXPECT_NE(gs_look.v_flag2 & LK_FL2_MMS_UNREAD, 0u);
  ExpectScreen(*handset, "handset-idle-mms");
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
  gv_idletext = 0;
  GreetingEndId = 0;
}

// The organiser's world clock and alarm screens with their pictures: the
// map with Tehran's marker and its daylight-saving mark (London at home:
// "+ 4.30", the city's date and time), then the alarm set for weekdays at
// 07:30 (its bell and the day boxes).
TEST_F(ScreenHandset, TheWorldClockAndTheAlarmScreenShowTheirPictures) {
  Start(hostsim::DefaultProfile());
  ASSERT_TRUE(Register());
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 30 * handsetcell::kSecond));
  handset->Inject([] {
    hostpmic_SetRtcCounter(1204545605);  // 3 March 2005 12:00:05 (chip year 2045)
    v_din_LcdState = 1;
    DspWorldTime = {};
    DspWorldTime.v_Home = 1;
    DspWorldTime.v_City = 5;
    DspWorldTime.a_Dst[5] = 1;
    lk2_12start_menu_edit_fsm(k_WorldTime, nullptr);
  });
  handset->RunFor(handsetcell::kSecond / 4);
  ASSERT_TRUE(handset->PressKey(harness::Key::kOk));
  handset->RunFor(handsetcell::kSecond / 2);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_NAVIG_WORLDTIME);
  EXPECT_EQ(DspWorldTime.v_DstShown, 1);
  EXPECT_EQ(DspWorldTime.s_Date.day, 3);
  EXPECT_EQ(DspWorldTime.s_Time.hrs, 16);  // 12:00 in London, Tehran 4.30 ahead with daylight saving
  EXPECT_EQ(DspWorldTime.s_Time.mins, 30);
  ExpectScreen(*handset, "handset-worldtime");
  ASSERT_TRUE(handset->PressKey(harness::Key::kEnd));
  handset->RunFor(handsetcell::kSecond);
  EXPECT_NE(gs_look.s_me.v_State, MCC_NAVIG_WORLDTIME);

  handset->Inject([] {
    DspAlarm = {0, 1, {0, 30, 7, 0, 0}, 1, 0x3E};
    lk2_12start_menu_edit_fsm(k_AlarmDays, nullptr);
  });
  handset->RunFor(handsetcell::kSecond / 4);
  ASSERT_TRUE(handset->PressKey(harness::Key::kOk));
  handset->RunFor(handsetcell::kSecond / 2);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_NAVIG_ALARM);
  ExpectScreen(*handset, "handset-alarm-days");
  ASSERT_TRUE(handset->PressKey(harness::Key::kEnd));
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
  DspWorldTime = {};
  DspAlarm = {};
}

// A change of the cell's level brings the parameter supervisor's battery and
// field indication while a screen waits in a user-event block: routing parks
// the waiting context, runs the parameter module's script and brings the
// context back, waiting where it was, with the panel as before; its own key
// still ends it.
TEST_F(ScreenHandset, AWaitingScreenComesBackAsItWasAfterTheFieldIndication) {
  Start(hostsim::DefaultProfile());
  ASSERT_TRUE(Register());
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 30 * handsetcell::kSecond));
  handset->RunFor(2 * handsetcell::kSecond);
  handset->Inject([] { lk2_12start_menu_edit_fsm(k_UserWait, nullptr); });
  handset->RunFor(handsetcell::kSecond / 2);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S);
  const t_mcc* pl_Wait = gs_look.s_me.p_mcc;
  const std::vector<u16> vl_Before = handset->Screen();
  const u64 vl_Since = handset->Now();
  const size_t vl_Seen = Of(lkop::APPI_PAP_BAT_FIELD_STATUS_IND).size();
  hostair_Cell(0)->v_LevelDbm = static_cast<s16>(hostair_Cell(0)->v_LevelDbm - 30);
  ASSERT_TRUE(handset->RunUntil([vl_Seen, this] { return Of(lkop::APPI_PAP_BAT_FIELD_STATUS_IND).size() > vl_Seen; },
                                60 * handsetcell::kSecond));
  EXPECT_GT(Of(lkop::APPI_PAP_BAT_FIELD_STATUS_IND).back().at, vl_Since);
  handset->RunFor(handsetcell::kSecond);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S) << "the context came back";
  EXPECT_EQ(gs_look.s_me.p_mcc, pl_Wait);
  EXPECT_EQ(gv_IndexContextNoCall + gv_IndexContextInCall, 0);
  const std::vector<u16> vl_After = handset->Screen();
  int vl_Diff = 0;
  for (size_t i = 0; i < vl_Before.size(); ++i) vl_Diff += vl_Before[i] != vl_After[i];
  EXPECT_EQ(vl_Diff, 0);
  handset->Inject([] { v_din_LcdState = 1; });  // a key then is not only a wake-up
  ASSERT_TRUE(handset->PressKey(harness::Key::kEnd));
  handset->RunFor(handsetcell::kSecond);
  EXPECT_NE(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S) << "END ends the wait";
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

TEST_F(ScreenHandset, AScriptWritesLinesTwoToNine) {
  Start(hostsim::DefaultProfile());
  ASSERT_TRUE(Register());
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 30 * handsetcell::kSecond));
  handset->RunFor(2 * handsetcell::kSecond);
  handset->Inject([] {
    lk2_12start_menu_edit_fsm(k_Lines,
                              "The quick brown fox jumps over the lazy dog while the handset waits for a key; "
                              "every line of this window breaks at a blank");
  });
  handset->RunFor(handsetcell::kSecond);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S);
  ExpectScreen(*handset, "handset-lines-2-9");
  handset->Inject([] { v_din_LcdState = 1; });
  ASSERT_TRUE(handset->PressKey(harness::Key::kEnd));
  handset->RunFor(handsetcell::kSecond);
  EXPECT_NE(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S);
}

}  // namespace
