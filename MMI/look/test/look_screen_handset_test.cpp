// The framework's screens in the booted handset on the default cell: a test
// module in the SIM access slot whose start-up script ends as that module's
// will (the power-on steps, then MMI state 3) brings the handset to its idle
// screen; the menu key opens the main grid; the ring-volume pop-up and the
// ringing alarm are drawn. Each screen is compared with its golden picture;
// an animated GIF as the wallpaper file against ImageMagick's decode.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "handsetcell.h"
#include "hostair.h"
#include "hostdsp.h"
#include "hostlcd.h"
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
#include "lkdraw.h"
#include "tfsapp.h"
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

  // The light may have gone off by now: a first key then only wakes it.
  ASSERT_TRUE(handset->PressAsPerson(harness::Key::kLsk));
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
    DspWorldTime = {};
    DspWorldTime.v_Home = 1;
    DspWorldTime.v_City = 5;
    DspWorldTime.a_Dst[5] = 1;
    lk2_12start_menu_edit_fsm(k_WorldTime, nullptr);
  });
  handset->RunFor(handsetcell::kSecond / 4);
  ASSERT_TRUE(handset->PressAsPerson(harness::Key::kOk));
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
  ASSERT_TRUE(handset->PressAsPerson(harness::Key::kEnd));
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
  ASSERT_TRUE(handset->PressAsPerson(harness::Key::kEnd));
  handset->RunFor(handsetcell::kSecond);
  EXPECT_NE(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S);
}


// The user's wallpaper file holding an animated GIF that ImageMagick made of
// three frames at 250 ms, behind the 76-byte header: the idle screen shows
// each frame for 400 ms, frame 3 wrapping to 0, and every pixel the idle
// texts leave (the background frame's green key) equals ImageMagick's own
// decode of that frame (here no idle text lies over the picture). Colours of
// full or no channel value, so that the 16-bit pixels are exact either way
// of rounding.
TEST_F(ScreenHandset, AGifWallpaperAnimatesAsImageMagickDecodesIt) {
  if (!fixture::Have("convert")) GTEST_SKIP() << "ImageMagick not installed";
  char dir[] = "/tmp/lkgifXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  const char* const k_Draw[] = {"-fill red -draw 'rectangle 0,0 39,89' -fill blue -draw 'rectangle 80,20 119,69'",
                                "-fill lime -draw 'rectangle 40,0 79,89' -fill white -draw 'rectangle 0,45 119,60'",
                                "-fill yellow -draw 'rectangle 80,0 119,89' -fill magenta -draw 'circle 40,45 40,20'"};
  int status = -1;
  for (int i = 0; i < 3; ++i) {
    fixture::Shell("convert -size 120x90 xc:black " + std::string(k_Draw[i]) + " " + d + "/f" + std::to_string(i) +
                       ".png",
                   &status);
    ASSERT_EQ(status, 0);
  }
  fixture::Shell("cd " + d + " && convert -delay 25 f0.png f1.png f2.png anim.gif && convert anim.gif frame_%d.png",
                 &status);
  ASSERT_EQ(status, 0);
  std::vector<std::vector<u8>> want(3);
  for (int i = 0; i < 3; ++i) {
    const std::string f = d + "/frame_" + std::to_string(i);
    fixture::Shell("convert " + f + ".png -depth 8 rgb:" + f + ".rgb", &status);
    ASSERT_EQ(status, 0);
    std::ifstream in(f + ".rgb", std::ios::binary);
    want[i].assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(want[i].size(), 120u * 90 * 3) << i;
  }
  std::ifstream gin(d + "/anim.gif", std::ios::binary);
  static std::vector<u8> s_File;
  const std::vector<u8> gif{std::istreambuf_iterator<char>(gin), {}};
  fixture::Shell("rm -rf " + d);
  ASSERT_GT(gif.size(), 0u);
  s_File.assign(LK_WP_HEADER, 0);
  auto Be = [](size_t at, u32 v, int n) {
    for (int k = 0; k < n; ++k) s_File[at + k] = static_cast<u8>(v >> (8 * (n - 1 - k)));
  };
  Be(4, 120, 2), Be(6, 90, 2), Be(8, static_cast<u32>(gif.size()), 4), Be(20, 250, 2), Be(70, 3, 2);
  s_File[12] = 3, s_File[13] = 6, s_File[72] = 0, s_File[73] = 9;  // 16-bit pixels; compressed, a GIF
  s_File.insert(s_File.end(), gif.begin(), gif.end());

  Start(hostsim::DefaultProfile());
  ASSERT_TRUE(Register());
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 30 * handsetcell::kSecond));
  handset->RunFor(2 * handsetcell::kSecond);
  static s32 s_Written;
  handset->Inject([] {
    TFFS_Mkdir("/app/images", 0xFFF);
    TFFS_Mkdir("/app/images/idle", 0xFFF);
    t_gfl_FILE* f = nullptr;
    s_Written = -1;
    if (TFFS_Fopen(&f, k_WallpaperFile, "wb") >= 0 && f != nullptr) {
      TFFS_Fwrite(&f, s_File.data(), static_cast<s32>(s_File.size()), &s_Written);
      TFFS_Fclose(&f);
    }
    gv_wallpaper = LK_WALLPAPER_FILE;
    lk_StartAnimation(IDLE_ANIMATION);
  });
  handset->RunFor(handsetcell::kSecond / 20);
  ASSERT_EQ(s_Written, static_cast<s32>(s_File.size()));
  ASSERT_EQ(gv_wallpaper, LK_WALLPAPER_FILE) << "the file was refused";
  EXPECT_EQ(aduration, 400);
  // The frame's pixels where the idle texts leave the picture through.
  auto Compare = [&](int i) {
    const std::vector<u16> screen = handset->Screen();
    const u16* bg = dsc0_ScreenBuffer(LK_BACKGROUND_FRAME);
    int seen = 0, differ = 0;
    for (int r = 0; r < 90; ++r)
      for (int c = 0; c < 120; ++c) {
        const int row = 17 + r, col = 4 + c;
        if (row < LK_INDICATOR_ROWS || bg[row * 128 + col] != LK_GREEN_KEY) continue;
        const u8* p = &want[i][(r * 120 + c) * 3];
        const u16 px = static_cast<u16>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
        ++seen, differ += screen[row * 128 + col] != px;
      }
    EXPECT_GT(seen, 120 * 90 / 2) << "frame " << i;
    EXPECT_EQ(differ, 0) << "frame " << i << " of " << seen;
  };
  Compare(0);
  u64 at = handset->Now();
  for (int i : {1, 2, 0}) {
    ASSERT_TRUE(handset->RunUntil([i] { return AnimationTimerV == i; }, handsetcell::kSecond)) << i;
    const u64 took = handset->Now() - at;
    at = handset->Now();
    std::printf("wallpaper frame %d after %.1f ms virtual\n", i, took / 1e6);
    // 400 ms in ticks of two TDMA frames, one of precision and the idle
    // screen's redraw before the frame.
    constexpr u64 kTick = 2 * 120'000'000ull / 26;
    EXPECT_GE(took + kTick, lk_MsTicks(400) * kTick) << i;
    EXPECT_LE(took, (lk_MsTicks(400) + 3) * kTick) << i;
    handset->RunFor(handsetcell::kSecond / 20);
    EXPECT_EQ(AnimationTimerId, IDLE_ANIMATION);
    Compare(i);
  }
  handset->Inject([] { TFFS_FRemove(k_WallpaperFile); gv_wallpaper = 0; });
  handset->RunFor(handsetcell::kSecond / 10);
}

}  // namespace

// An hour of camped standby on the default cell: the idle screen's redraws
// fill the stand-ins' logs and records many times over, and each stays
// under its cap (the DSP stand-in keeps at most twice 2^16 of each record).
TEST_F(ScreenHandset, AnHourOfStandbyKeepsEveryHostLogUnderItsCap) {
  Start(hostsim::DefaultProfile());
  ASSERT_TRUE(Register());
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 30 * handsetcell::kSecond));
  const u32 writes = hostlcd_GetState().v_PixelWrites;
  handset->RunFor(3600 * handsetcell::kSecond);
  EXPECT_EQ(AnimationTimerId, IDLE_ANIMATION);
  EXPECT_GT(hostlcd_GetState().v_PixelWrites - writes, 10'000'000u);  // the animation kept redrawing
  EXPECT_LE(hostlcd_CommandLog().size(), u32{HOSTLCD_LOG_BYTES});
  EXPECT_GE(hostlcd_CommandLog().size(), u32{HOSTLCD_LOG_BYTES / 2});  // it was full
  constexpr size_t kRecords = 2u << 16;
  EXPECT_LE(hostdsp_JobList().size(), kRecords);
  EXPECT_GT(hostdsp_JobList().size(), kRecords / 4);  // an hour of frames: well past the cap
  EXPECT_LE(hostdsp_Jobs().size(), kRecords);
  EXPECT_LE(hostdsp_SerialWords().size(), kRecords);
  EXPECT_LE(hostdsp_Blocks().size(), kRecords);
  EXPECT_LE(hostdsp_DataWrites().size(), kRecords);
  EXPECT_LE(hostdsp_Written().size(), kRecords);
}
