// Display, sound and organiser instructions and the framework's own scripts
// on the framework's test rig: what they draw (recorded rectangles and
// pictures), the tones and melodies, the settings fields, the waits.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>

#include "call.h"
#include "din3gd.h"
#include "hau.h"
#include "lk4int.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "lk9scripts.h"
#include "looktest.h"
#include "navscripts.h"
#include "org.h"
#include "rtke.h"
#include "settings.h"
#include "smtp.h"

using namespace looktest;

namespace {
// Each block is four zero bytes from its first access on. The map's nodes stay in place as blocks
// are added, so a pointer that the read function handed out holds until SetUp clears the map.
std::map<u16, std::array<u8, 4>> g_Blocks;
// SetUp leaves this alone, so a test that sets it puts it back to 0 at its end.
u8 g_AutoPowerOn;
// The packed time the clock function returns. The alarm test puts the minutes from bit 5 up and
// the hours below them: 07:30 is 30 << 5 | 7 = 967.
u32 g_Clock;
u8 g_AlarmTime[2];  // minutes, hours of the stored alarm
u8 g_WorldCity;
// Gives a call its text form, e.g. "fill 0,32,128,48". The tests compare these strings whole, so a
// change of the format here breaks their expectations.
std::string Rect(const char* what, int x, int y, int w, int h) {
  char s[64];
  std::snprintf(s, sizeof s, "%s %d,%d,%d,%d", what, x, y, w, h);
  return s;
}
}  // namespace

// ---- spies
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
void lk4_9LcdInvalidate(s16 x, s16 y, s16 w, s16 h, u8, u8) { g_Calls.push_back(Rect("inv", x, y, w, h)); }
// Logged as id/level/priority, e.g. "mel 10/4/2". The other three arguments are dropped, so no
// test notices a change in them.
void hmel1_20SendStartMessage(u8 vp_Id, u8 vp_Level, u8 vp_Priority, u8, u32, u8) {
  g_Calls.push_back("mel " + std::to_string(vp_Id) + "/" + std::to_string(vp_Level) + "/" +
                    std::to_string(vp_Priority));
}
void hmel1_21SendStopMessage(u8 vp_Id, u8 vp_Type) {
  g_Calls.push_back("stop " + std::to_string(vp_Id) + "/" + std::to_string(vp_Type));
}
t_NewVolume hau3_3SetVolume(u8 vp_Mode, u8 vp_Level) {
  g_Calls.push_back("volume " + std::to_string(vp_Mode) + "/" + std::to_string(vp_Level));
  return {};
}
void FillBoxColor(s16 x, s16 y, s16 w, s16 h, u16 c) { g_Calls.push_back(Rect("fill", x, y, w, h) + " " + std::to_string(c)); }
// Logged as "fillm" to tell it from the plain fill. A prefix search for "fill" would find both,
// which is why the tests that need one of them compare the whole line.
void FillBoxColorInvalid(s16 x, s16 y, s16 w, s16 h, u16 c) {
  g_Calls.push_back(Rect("fillm", x, y, w, h) + " " + std::to_string(c));
}
void ClearAllScreen() { g_Calls.push_back("clear all"); }
void ClearAllScreenInvalid() { g_Calls.push_back("clear all m"); }
// Logs the rectangle, the raster operation and the invalidate argument. The search runs through
// the whole icon table, so a bitmap shared by several entries logs one "icon" line for each; the
// null check keeps entries without a bitmap from matching a call without one.
void lk4_8GraphicWindow(u8, s16 x, s16 y, s16 w, s16 h, u32, u8, u8, const u8* g, u8 rop, u8 inv) {
  g_Calls.push_back(Rect("gfx", x, y, w, h) + " r" + std::to_string(rop) + " i" + std::to_string(inv));
  // Icons of the table are named by their index too.
  for (u16 i = 0; i < NB_ICON_INDEX; ++i)
    if (g != nullptr && IconTable[i].bitmap == g) g_Calls.push_back("icon " + std::to_string(i));
}
// Takes exactly n characters, so the text need not end in a zero at that place, but n must not be
// negative or run past the text.
void lk4_10WriteWindow1(s16 x, s16 y, s16 w, s16 h, u8 font, const char* s, int n, u16, u8, u8, u16, u8) {
  g_Calls.push_back(Rect("text", x, y, w, h) + " f" + std::to_string(font) + " " + std::string(s, n));
}
// A null label is logged as "-" followed by its icon number: "sk Select/0 -/13 m0" is a text on
// the left, icon 13 alone on the right and no middle icon.
void Reg_Draw_Softkey(const char* l, u8 il, const char* r, u8 ir, const char*, u16 mid, u8) {
  g_Calls.push_back(std::string("sk ") + (l != nullptr ? l : "-") + "/" + std::to_string(il) + " " +
                    (r != nullptr ? r : "-") + "/" + std::to_string(ir) + " m" + std::to_string(mid));
}
void lk_ConvertIndicator(u8 i, u8 a) { g_Calls.push_back("ind " + std::to_string(i) + "/" + std::to_string(a)); }
// A null pointer means the running context. Only the value 1 sets the flag; every other value
// clears it.
void lk_SetIndicatorFlag(const void* p, u8 f) {
  t_me* m = p != nullptr ? static_cast<t_me*>(const_cast<void*>(p)) : &gs_look.s_me;
  m->v_IndicatorMainDisplay = f == 1 ? 1 : 0;
}
void lk_DisplayIndicator(u8 m, u8 s) { g_Calls.push_back("bar " + std::to_string(m) + "/" + std::to_string(s)); }
void IdleDisplay() { g_Calls.push_back("idle display"); }
void lk_SetVibrator(bool on) { g_Calls.push_back(on ? "vib on" : "vib off"); }
void lcd_Off() { g_Calls.push_back("lcd off"); }
void lk4_3SwitchOff() { g_Calls.push_back("switch off"); }
// Hands out the stored bytes themselves, so code that changes a setting through this pointer
// changes the block before it is saved.
u8* hfd2_30ReadBlockNameInRamImage(u16 b) { return g_Blocks[b].data(); }
// Only logs the save, with the block number in hex, and ignores the data pointer: the new value is
// already in the block if the caller edited it through the read function's pointer.
u8* hfd2_31SaveBlockNameInRamImage(u16 b, const u8*) {
  char s[16];
  std::snprintf(s, sizeof s, "save %04X", b);
  g_Calls.push_back(s);
  return g_Blocks[b].data();
}
void Org_SaveAlarmSnooze(u8 r) { g_Calls.push_back("snooze " + std::to_string(r)); }
bool Org_IsAutopowerOn() { return g_AutoPowerOn != 0; }
// The caller's buffer must hold at least 14 bytes. All are cleared except byte 3, the minutes, and
// byte 4, the hours.
void HEE_ReadAlarm(u8* p, u8) {
  std::memset(p, 0, 14);
  p[3] = g_AlarmTime[0];
  p[4] = g_AlarmTime[1];
}
u32 RtcGetDateNTime32Bit() { return g_Clock; }
void DisplayWorldTime() { g_Calls.push_back("world " + std::to_string(g_WorldCity)); }
u8 lk_GetWorldTimeCity() { return g_WorldCity; }
// Stores the number as given, without a range check, so the wrap seen in the world map test is the
// work of the code under test.
void lk_MoveWorldTimeCity(u8 c) { g_WorldCity = c; }
void DisplayAlarmOut(const t_DspAlarmOutState* p) { g_Calls.push_back("alarm out " + std::to_string(p->v_Blink)); }
void dkb0_1InitKBD() { g_Calls.push_back("kbd init"); }
u8 mms4_0read_eeprom(u8) { return 0; }

namespace {

// Each test builds a small script with the instruction under test followed by AFTER. "task 0/99"
// among the recorded calls shows that the script got past the instruction; a waiting state in
// State() shows that it stopped there.
class Screen : public LookTest {
 protected:
  // These globals outlive a test, so they are set back here; the in-call flag, for one, would
  // change the melody levels of the next test. Others such as gv_Mute, g_If and g_AutoPowerOn are
  // not in this list and are put back by the tests that set them.
  void SetUp() override {
    LookTest::SetUp();
    DrainMmiTask();
    gs_look.v_flag = gs_look.v_flag2 = 0;
    keytone_volume = 3;
    FolderCloseId = 0;
    LcdPattern = 0;
    g_Blocks.clear();
    lk3_0InitEditBuffer();
  }
  // Stored messages, the script and its timers go before the base class cleans up. A test that
  // starts a timer outside this list has to add it, or Running() may still find it in the next
  // test.
  void TearDown() override {
    lk5_3DeleteAllStoredMsg();
    lk2_ResetScript();
    for (u8 t : {TIMER_DISPLAY, TIMER_ANIMATION, TIMER_ICON, TIMER_ALARM_OUT, TIMER_ALARM_OUT_NOINPUT,
                 TIMER_USER_DELAY, TIMER_VIB_MEL_ONCE})
      RtkStopTimer(lk_TimerId(t));
    LookTest::TearDown();
  }
  static t_me& Me() { return gs_look.s_me; }
  static u16 State() { return Me().v_State; }
  // Compares whole entries: "clear all" does not match "clear all m".
  static bool Saw(const std::string& c) { return std::find(g_Calls.begin(), g_Calls.end(), c) != g_Calls.end(); }
  static bool SawPrefix(const std::string& c) {
    // rfind with position 0 can match only at the start of the string, so this is a test for
    // "begins with".
    return std::any_of(g_Calls.begin(), g_Calls.end(), [&](const std::string& s) { return s.rfind(c, 0) == 0; });
  }
  // The record is emptied first, so what Saw() finds afterwards was caused by this key alone.
  // Anything to be checked from an earlier step must be checked before the next Press, Timer or
  // Run.
  static void Press(u8 k, u8 press = 0) {
    g_Calls.clear();
    Dispatch(Key(k, 0, press));
  }
  // Hands the framework the timer's expiry at once, so no test has to wait for real time to pass.
  static void Timer(u8 t) {
    g_Calls.clear();
    DispatchTimer(lk_TimerId(t));
  }
  // The framework keeps pointers into the script while it waits or animates, so the array must
  // live until the test is done with it.
  static void Run(const t_mcc* s) {
    g_Calls.clear();
    Start(s);
  }
  // Reads the block as one big-endian word; low counts from the least significant bit, and the
  // shift is done before the mask. With the word 0x00080000, low 17 and 3 bits the result is 4.
  // bits must be below 32.
  static u32 Field(u16 b, u8 low, u8 bits) { return rtk_GetBe32(g_Blocks[b].data()) >> low & ((1u << bits) - 1); }
  // Replaces only the named bits and keeps the rest of the word. v is not masked, so it must fit
  // its width: 9 in 4 bits at 15 clears 0x78000 and sets 0x48000, while 16 there would spill into
  // bit 19.
  static void SetField(u16 b, u8 low, u8 bits, u32 v) {
    u8* p = g_Blocks[b].data();
    rtk_PutBe32(p, (rtk_GetBe32(p) & ~(((1u << bits) - 1) << low)) | v << low);
  }
  static bool Running(u8 t) { return RtkTimerExtractValue(lk_TimerId(t)) != 0; }
  // Ticks a one-shot framework timer was started for (0: not running).
  static u32 Ticks(u8 t) {
    if (!Running(t)) return 0;
    // The initial count is one above the ticks asked for, hence the subtraction. Entries with an
    // initial count of 0 are passed over, so a running timer without one also gives 0.
    for (const t_RtkTimer& r : a_TimDescTable)
      if (r.v_TimerID == lk_TimerId(t) && r.v_CounterInitial != 0) return r.v_CounterInitial - 1;
    return 0;
  }
};

// ---------------------------------------------------------------- display

TEST_F(Screen, ClearDisplayFillsLineBandsOrTheWholeScreen) {
  struct Case {
    u8 op;
    u16 code;
    const char* drawn;
  } cases[] = {
      {MCC_CLEAR_DISPLAY, 0x23, "fill 0,32,128,48 65535"},
      {MCC_CLEAR_DISPLAYINVALID, 0x23, "fillm 0,32,128,48 65535"},
      {MCC_CLEAR_DISPLAY, 26, "clear all"},
      {MCC_CLEAR_DISPLAYINVALID, 26, "clear all m"},
      {MCC_CLEAR_DISPLAY, 0x17, "fill 0,16,128,112 65535"},
  };
  for (const Case& c : cases) {
    const t_mcc s[] = {I(c.op, 0, c.code), AFTER};
    Run(s);
    EXPECT_TRUE(Saw(c.drawn)) << c.code;
    // The instruction does not wait; the script goes on in the same run.
    EXPECT_TRUE(Saw("task 0/99"));
  }
}

TEST_F(Screen, SoftKeysDrawExitLabelsAsTheExitIconAndTheMiddleIcons) {
  // Labels 44 and 11 are the exit labels: they come out as no text with icon 13, on whichever side
  // they stand. In a call with mute on, the middle icon is 89, or 143 with display pattern 2.
  struct Case {
    u8 slot;
    u16 left, right;
    u16 mute;
    u8 pattern;
    const char* drawn;
  } cases[] = {
      {SG_DIR, 45, 44, 0, 0, "sk Select/0 -/13 m0"},
      {SG_DIR, 12, 45, 0, 0, "sk Save/0 Select/0 m0"},
      {SG_LOOK, 44, 45, 0, 0, "sk -/13 Select/0 m0"},
      {SG_CALL, 12, 11, 1, 0, "sk Save/0 -/13 m89"},
      {SG_CALL, 12, 11, 1, 2, "sk Save/0 -/13 m143"},
  };
  for (const Case& c : cases) {
    gv_Mute = c.mute;
    gv_waitstate_flag = 0;
    LcdPattern = c.pattern;
    const t_mcc s[] = {I(MCC_SKDISPLAY, c.slot, 0, c.left, c.right), AFTER};
    Run(s);
    EXPECT_TRUE(Saw(c.drawn)) << c.drawn << " got " << (g_Calls.empty() ? "" : g_Calls.front());
    EXPECT_EQ(gs_Softkey.v_sg, c.slot);
    EXPECT_EQ(gs_Softkey.v_right, c.right);
  }
  gv_Mute = 0;
  // Cleared first, so that the 1 checked below can only come from the right label 183.
  gv_Loud_Spk_flag2 = 0;
  const t_mcc spk[] = {I(MCC_SKDISPLAY, SG_CALL, 0, 12, 183), AFTER};
  Run(spk);
  EXPECT_EQ(gv_Loud_Spk_flag2, 1);
}

TEST_F(Screen, IconModeFiveKeepsTheStoredPlaceWhereAnAttributeIs255) {
  IconTimerId = 24;
  lk_GetIconInfo(24);
  DisplayIcon(0);
  // The place is copied before the instruction runs, because the instruction works on these same
  // globals.
  const s16 x = Ix_pos, y = Iy_pos, w = Iwidth, h = Iheight;
  const t_mcc keep[] = {I(MCC_DSPICON, 5, 255, 255, 255, nullptr, 255), AFTER};
  Run(keep);
  EXPECT_TRUE(Saw(Rect("gfx", x, y, w, h) + " r" + std::to_string(Irop) + " i1"));
  // Each attribute is judged by itself: x becomes 10 and the width 20, while y and the height,
  // given as 255, keep their stored values.
  const t_mcc moved[] = {I(MCC_DSPICON, 5, 10, 255, 20, nullptr, 255), AFTER};
  Run(moved);
  EXPECT_TRUE(Saw(Rect("gfx", 10, y, 20, h) + " r" + std::to_string(Irop) + " i1"));
  const t_mcc other[] = {I(MCC_DSPICON, 7), AFTER};
  Run(other);
  EXPECT_FALSE(SawPrefix("gfx"));
}

TEST_F(Screen, AnimationStartKeepsARunningFrameAndModeZeroIsRefused) {
  gv_wallpaper = 3;
  const t_mcc idle[] = {I(MCC_ANIMATION, 1, IDLE_ANIMATION, 7, 2), AFTER};
  Run(idle);
  EXPECT_EQ(AnimationTimerId, IDLE_ANIMATION);
  EXPECT_TRUE(Saw("idle display"));
  EXPECT_TRUE(Running(TIMER_ANIMATION));
  // A frame other than 0 is set by hand, because a new start would put it back to 0 and so show
  // itself.
  AnimationTimerV = 2;  // the idle animation has moved on
  Run(idle);
  EXPECT_EQ(AnimationTimerV, 2) << "the running idle animation is left alone";
  EXPECT_FALSE(Saw("idle display"));

  // Another running animation is set up again on its current frame.
  const t_mcc on[] = {I(MCC_ANIMATION, 1, ON_ANIMATION), AFTER};
  Run(on);
  AnimationTimerV = 2;
  // Unlike the idle animation, this one is drawn again, but from frame 2 where it stood; only mode
  // 2 below goes back to frame 0.
  Run(on);
  EXPECT_EQ(AnimationTimerV, 2);
  EXPECT_TRUE(SawPrefix("gfx"));
  const t_mcc restart[] = {I(MCC_ANIMATION, 2, ON_ANIMATION), AFTER};
  Run(restart);
  EXPECT_EQ(AnimationTimerV, 0);

  // Mode 0 draws nothing and reports.
  const u32 before = din3_GdReportCount();
  const t_mcc zero[] = {I(MCC_ANIMATION, 0, WALLPAPER_ANIMATION), AFTER};
  Run(zero);
  EXPECT_FALSE(SawPrefix("gfx"));
  EXPECT_FALSE(SawPrefix("fillm"));
  EXPECT_EQ(din3_GdReportCount(), before + 1);
  EXPECT_NE(Reports().find("2:86080C00"), std::string::npos) << Reports();

  // Stop: only the running id.
  const t_mcc stop[] = {I(MCC_ANIMATION, 3, ON_ANIMATION), AFTER};
  Run(stop);
  EXPECT_EQ(AnimationTimerId, 0);
  EXPECT_FALSE(Running(TIMER_ANIMATION));
}

TEST_F(Screen, BoxesTakeTheFormatAreaAndTheColourCodes) {
  // The area set here outlives its script: the fills below are scripts of their own and still draw
  // at 10,20 with size 30 by 40.
  const t_mcc area[] = {I(MCC_SETFMT, 0, 10, 20, 30, nullptr, 40), AFTER};
  Run(area);
  // With coded set, 0xFFF1 to 0xFFF5 stand for the theme's colours and another value such as
  // 0x1234 falls back to the main background. Without it the value is the colour itself. The last
  // attribute of the fill picks the plain (0) or the invalidating (1) function.
  struct Case {
    u8 coded;
    u16 colour;
    u16 expected;
  } cases[] = {{1, 0xFFF1, TitleColor},      {1, 0xFFF2, SoftColor},       {1, 0xFFF3, ListNormalColor},
               {1, 0xFFF4, ListActiveColor}, {1, 0xFFF5, ListOneLineColor}, {1, 0x1234, MainBackgroundColor},
               {0, 0x1234, 0x1234}};
  for (const Case& c : cases) {
    const t_mcc fill[] = {I(MCC_BOXFILL, c.coded, c.colour, 0), AFTER};
    Run(fill);
    EXPECT_TRUE(Saw("fill 10,20,30,40 " + std::to_string(c.expected))) << c.colour;
    const t_mcc held[] = {I(MCC_BOXFILL, c.coded, c.colour, 1), AFTER};
    Run(held);
    EXPECT_TRUE(Saw("fillm 10,20,30,40 " + std::to_string(c.expected))) << c.colour;
  }
}

TEST_F(Screen, AnAnimatedIconStartsOnceAndStopsOnlyItsOwnSlot) {
  const t_mcc start[] = {I(MCC_DSPANIMICON, 1, 1, 0, 1), AFTER};
  Run(start);
  ASSERT_EQ(AnimIconTimerId, 1);
  // The slot remembers the address of the instruction that started it, not a copy, so the script
  // must stay in memory while the icon is animated.
  EXPECT_EQ(IconId[1].p_mcc, &start[0]);
  const bool timed = Running(TIMER_ICON);
  Run(start);
  EXPECT_EQ(Running(TIMER_ICON), timed) << "a start of the running slot does nothing";
  // Names slot 4 while slot 1 runs, so it must change nothing.
  const t_mcc other[] = {I(MCC_DSPANIMICON, 3, 4), AFTER};
  Run(other);
  EXPECT_EQ(AnimIconTimerId, 1);
  const t_mcc stop[] = {I(MCC_DSPANIMICON, 0, 1), AFTER};
  Run(stop);
  EXPECT_EQ(AnimIconTimerId, 0);
  EXPECT_EQ(IconId[1].p_mcc, nullptr);
  EXPECT_FALSE(Running(TIMER_ICON));
}

TEST_F(Screen, StoppingTheMediaBoxAnimationReleasesItsPicture) {
  for (u8 mode : {0, 3}) {
    // The picture comes from the kernel's memory because the framework takes it over: stopping the
    // animation releases it and clears the pointer, so the test must not free it.
    p_agif_file = static_cast<u8*>(RtkGetMemory(64));
    AnimationTimerId = MBOX_ANIMATION;
    const t_mcc s[] = {I(MCC_DSPANIM, 0, 0, MBOX_ANIMATION, mode), AFTER};
    Run(s);
    EXPECT_EQ(p_agif_file, nullptr) << int{mode};
    EXPECT_EQ(AnimationTimerId, 0);
  }
}

TEST_F(Screen, ATimedTextEndsOnlyByItsTimeOutOrAnInterruption) {
  const t_mcc s[] = {I(MCC_TDISPLAY, 0, 2, 700, 0), AFTER};
  Run(s);
  EXPECT_EQ(State(), MCC_TDISPLAY_S);
  EXPECT_EQ(Me().v_MsgToBeRestored, 128);
  // Two seconds at 9230 microseconds a tick: 2000000 / 9230 is 216 in whole numbers, plus one
  // gives 217.
  EXPECT_EQ(Ticks(TIMER_DISPLAY), 2u * 1000000u / 9230u + 1);
  // Not even the end key cuts the text short, and the battery message sent after these keys leaves
  // it standing too.
  for (u8 k : {LK_K_END, LK_K_OK, LK_K_RSOFT}) {
    Press(k);
    EXPECT_EQ(State(), MCC_TDISPLAY_S);
  }
  Dispatch(Msg(lkop::APPI_PAP_BAT_FIELD_STATUS_IND, PROCESS_SPP));
  EXPECT_EQ(State(), MCC_TDISPLAY_S);
  Timer(TIMER_DISPLAY);
  EXPECT_TRUE(Saw("task 0/99"));

  Run(s);
  g_Calls.clear();
  Dispatch(Msg(lkop::APPI_SS_UNSTRUCTURED_IND, PROCESS_SPS));
  EXPECT_TRUE(Saw("store ctx"));
  // The timer must stop when the context is stored, or its expiry would reach whatever runs after
  // the interruption.
  EXPECT_FALSE(Running(TIMER_DISPLAY));
}

TEST_F(Screen, TheNoSimScreenClearsItsAreaAndCentresTheText) {
  const t_mcc s[] = {I(MCC_SCREEN_NOSIM, 0, 700), AFTER};
  Run(s);
  EXPECT_TRUE(SawPrefix("gfx")) << "image 30";
  EXPECT_TRUE(SawPrefix("text 10,76,108,35 f3 "));
  EXPECT_EQ(f_color, 0xFFFF);
  // Display pattern 1 turns the text colour from 0xFFFF to 0x0000.
  LcdPattern = 1;
  Run(s);
  EXPECT_EQ(f_color, 0x0000);
  const t_mcc none[] = {I(MCC_SCREEN_NOSIM, 0, 0), AFTER};
  Run(none);
  EXPECT_FALSE(SawPrefix("text"));
}

TEST_F(Screen, AStyleElevenTextWithMoreLinesThanShownEndsInDots) {
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "word ";
  char buf[512];
  // 200 characters go into a buffer of 512, so it is the number of shown lines that cuts the text
  // and not the buffer. A cut text is returned in buf and lives only as long as buf does.
  const char* cut = lk_CutTextWithDots(longText.c_str(), 11, buf, sizeof buf);
  ASSERT_EQ(cut, buf);
  const std::string c(cut);
  EXPECT_EQ(c.substr(c.size() - 3), "...");
  EXPECT_LT(c.size(), longText.size());
  EXPECT_EQ(longText.compare(0, c.size() - 3, c, 0, c.size() - 3), 0) << "the kept part is the text's start";
  // A short text and other styles are kept as they are.
  const char* s = "short";
  // Both arguments are plain char pointers, so this compares addresses: an uncut text comes back
  // as the caller's own pointer and buf is not used.
  EXPECT_EQ(lk_CutTextWithDots(s, 11, buf, sizeof buf), s);
  EXPECT_EQ(lk_CutTextWithDots(longText.c_str(), 0, buf, sizeof buf), longText.c_str());
}

TEST_F(Screen, AScrolledTextSoundsItsStyleAndEndsOnAFilteredKey) {
  lk3_2WriteEditBuffer("A notification");
  const t_mcc s[] = {I(MCC_SCROLL_TEXT, 3, 0x0001, 0), AFTER};
  Run(s);
  EXPECT_TRUE(Saw("mel 127/3/5"));
  EXPECT_EQ(State(), MCC_SCROLL_TEXT_S);
  EXPECT_EQ(Me().v_KeyFilter, 0x0001);
  EXPECT_EQ(gv_KbdConfig, KBD_NORMAL_MENU);
  // Left is not in the key filter 0x0001, so it gets the refusal tone 80 and the text stays; OK is
  // in it and ends the text with tone 56.
  Press(LK_K_LEFT);
  EXPECT_TRUE(Saw("tone 80"));
  EXPECT_EQ(State(), MCC_SCROLL_TEXT_S);
  Press(LK_K_OK);
  EXPECT_TRUE(Saw("tone 56"));
  EXPECT_TRUE(Saw("task 0/99"));

  // In a call the alert plays only with alerts during calls on.
  gs_look.v_flag |= FL_INCALL;
  gv_AlertsOnCall = 0;
  Run(s);
  EXPECT_FALSE(SawPrefix("mel"));
  // Ends the script of the silent run, so that the next run starts the text afresh.
  lk2_ResetScript();
  gv_AlertsOnCall = 1;
  Run(s);
  EXPECT_TRUE(Saw("mel 82/1/2"));
}

// ---------------------------------------------------------------- sound

TEST_F(Screen, MelodyActionsPickTheirLevelAndPriority) {
  // The two levels differ on purpose: a 4 in the result shows that the level came from the volumes
  // block, a 9 that it came from the alerts block.
  SetField(LK_BLOCK_VOLUMES, 17, 3, 4);
  SetField(LK_BLOCK_ALERTS, 15, 4, 9);
  gv_ConnectionTone = 0;
  // Action 0 takes the stored level, and melodies 97 and 98 mark a border between the two blocks;
  // in a call the level is 2 instead. Melody 124 is heard only with the power tone on, and 125
  // only with the connection tone on, which is tried after the loop. Actions 3 and 7 stop the
  // melody with types 3 and 1.
  struct Case {
    u8 melody, action, power;
    bool call;
    const char* heard;  // "" for nothing
  } cases[] = {
      {10, 0, 0, false, "mel 10/4/2"},
      {64, 0, 0, false, "mel 64/9/2"},
      {97, 0, 0, false, "mel 97/9/2"},
      {98, 0, 0, false, "mel 98/4/2"},
      {48, 0, 0, true, "mel 48/2/2"},
      {124, 2, 0, false, ""},
      {124, 2, 1, false, "mel 124/3/133"},
      {124, 2, 1, true, "mel 124/1/133"},
      {125, 2, 0, false, ""},
      {126, 2, 0, false, "mel 126/1/5"},
      {131, 2, 0, false, "mel 131/3/5"},
      {40, 2, 0, false, "mel 40/5/5"},
      {40, 3, 0, false, "stop 40/3"},
      {40, 7, 0, false, "stop 40/1"},
  };
  for (const Case& c : cases) {
    gv_power_onoff = c.power;
    gs_look.v_flag = c.call ? u32{FL_INCALL} : 0u;
    const t_mcc s[] = {I(MCC_MELODY, c.melody, c.action), AFTER};
    Run(s);
    if (c.heard[0] == 0)
      EXPECT_FALSE(SawPrefix("mel")) << int{c.melody};
    else
      EXPECT_TRUE(Saw(c.heard)) << c.heard;
  }
  gv_ConnectionTone = 1;
  const t_mcc tone[] = {I(MCC_MELODY, 125, 2), AFTER};
  Run(tone);
  EXPECT_TRUE(Saw("mel 125/1/5"));
}

TEST_F(Screen, KeyToneVolumeIsUndoneByATimeOutAndKeptByTheLeftSoftKey) {
  // The fourth argument picks the volume: 0 is the key tone here, 1 the earpiece in the next test.
  const t_mcc s[] = {I(MCC_DISPLAY_VOLUME, SG_LOOK, 1, 0, 5), AFTER};
  keytone_volume = 2;
  Run(s);
  EXPECT_EQ(State(), MCC_DISPLAY_VOLUME_S);
  EXPECT_EQ(Field(LK_BLOCK_VOLUMES, 5, 3), 2u);
  Press(LK_K_UP);
  EXPECT_EQ(keytone_volume, 3);
  EXPECT_TRUE(Saw("icon " + std::to_string(91 + Get_Skin_type(2) + 3)));
  EXPECT_EQ(State(), MCC_DISPLAY_VOLUME_S) << "redrawn in place";
  EXPECT_EQ(DspMode_Popup, 0);
  // The time-out has to undo the change in two places, the live variable and the settings block,
  // or they would disagree afterwards.
  Timer(TIMER_DISPLAY);
  EXPECT_EQ(keytone_volume, 2);
  EXPECT_EQ(Field(LK_BLOCK_VOLUMES, 5, 3), 2u);
  EXPECT_TRUE(Saw("task 0/99"));

  Run(s);
  Press(LK_K_VOL_UP);
  Press(LK_K_LSOFT);
  EXPECT_EQ(keytone_volume, 3);
  EXPECT_EQ(Field(LK_BLOCK_VOLUMES, 5, 3), 3u);
  EXPECT_TRUE(Saw("task 0/99"));

  // Down at 0 stays 0.
  keytone_volume = 0;
  Run(s);
  Press(LK_K_DOWN);
  EXPECT_EQ(keytone_volume, 0);
}

TEST_F(Screen, EarpieceVolumeStaysWithinOneToFiveAndReachesTheAudioPath) {
  const t_mcc s[] = {I(MCC_DISPLAY_VOLUME, SG_LOOK, 1, 1, 5), AFTER};
  speaker_volume = 1;
  Run(s);
  EXPECT_TRUE(Saw("volume 3/1"));
  Press(LK_K_VOL_DOWN);
  EXPECT_EQ(speaker_volume, 1);
  // Four presses reach 5 and two more run against the limit. Each press empties the record, so the
  // "volume 3/5" found below comes from the last one: the audio path is set even when the level
  // does not change.
  for (int i = 0; i < 6; ++i) Press(LK_K_VOL_UP);
  EXPECT_EQ(speaker_volume, 5);
  EXPECT_TRUE(Saw("volume 3/5"));
  EXPECT_EQ(Field(LK_BLOCK_VOLUMES, 2, 3), 5u);
  Press(LK_K_END);
  EXPECT_TRUE(Saw("task 0/99"));
}

TEST_F(Screen, RingVolumeLevelOneIsQuietModeWithVibrationAndLevelTwoRingsAgain) {
  const t_mcc s[] = {I(MCC_DISPLAY_INCOMINGMEL_VOLUME, SG_LOOK, 0, 0, 5), AFTER};
  g_melody = 7;
  // This level is one above the level that is played and stored: 2 plays and stores 1, and 1 is
  // quiet mode.
  g_TempMelody_level = 2;
  gv_quiet_mode_vib_mute = 0;
  mmi_vib_on_flag = 0;
  Run(s);
  EXPECT_TRUE(Saw("mel 7/1/5"));
  EXPECT_TRUE(Saw("icon 93")) << "level icon 91 + level";
  Press(LK_K_DOWN);
  EXPECT_EQ(g_TempMelody_level, 1);
  EXPECT_TRUE(Saw("icon 92"));
  EXPECT_EQ(mmi_quiet_mode_onoff, 1);
  EXPECT_EQ(gv_eep_quiet_mode_onoff, 1);
  EXPECT_EQ(Field(LK_BLOCK_MODES, 13, 1), 1u);
  EXPECT_TRUE(Saw("vib on"));
  EXPECT_TRUE(Saw("ind 22/1"));
  // The vibration runs for a second: 1000000 / 9230 is 108, plus one.
  EXPECT_EQ(Ticks(TIMER_VIB_MEL_ONCE), 109u);
  Press(LK_K_UP);
  EXPECT_EQ(mmi_quiet_mode_onoff, 0);
  EXPECT_EQ(Field(LK_BLOCK_MODES, 13, 1), 0u);
  EXPECT_TRUE(Saw("mel 7/1/5"));
  EXPECT_TRUE(Saw("vib off"));
  EXPECT_EQ(mmi_melody_level, 1);
  EXPECT_EQ(Field(LK_BLOCK_VOLUMES, 17, 3), 1u);
  Press(LK_K_END);
  EXPECT_TRUE(Saw("task 0/99"));
}

TEST_F(Screen, SwitchOffDropsEveryKeptMessage) {
  // The delay keeps the script waiting while the message arrives, so that it is stored and the
  // switch-off has something to drop.
  const t_mcc wait[] = {I(MCC_DELAY, 0, 500), I(MCC_SWITCH_OFF), AFTER};
  Run(wait);
  Dispatch(Msg(lkop::APPI_SS_UNSTRUCTURED_IND, PROCESS_SPS));
  ASSERT_EQ(StoredCount(), 1u);
  const t_mcc off[] = {I(MCC_SWITCH_OFF), AFTER};
  Run(off);
  EXPECT_TRUE(Saw("lcd off"));
  EXPECT_EQ(StoredCount(), 0u);
}

// ---------------------------------------------------------------- organiser

TEST_F(Screen, TheWorldMapWrapsAtBothEndsAndTheMinuteRedrawsAndYields) {
  const t_mcc s[] = {I(MCC_DISP_WORLDTIME), AFTER};
  // The cities run from 0 to 29, so the test starts at the last one to step over the end and back.
  g_WorldCity = 29;
  Run(s);
  EXPECT_EQ(State(), MCC_NAVIG_WORLDTIME);
  Press(LK_K_UP);
  EXPECT_EQ(g_WorldCity, 0);
  EXPECT_TRUE(Saw("world 0"));
  Press(LK_K_LEFT);
  EXPECT_EQ(g_WorldCity, 29);
  Press(LK_K_OK);
  EXPECT_TRUE(Saw("tone 80"));
  g_Calls.clear();
  Dispatch(Msg(MOBI_CLK_EVENT_IND, PROCESS_CLK));
  EXPECT_TRUE(Saw("world 29"));
  EXPECT_TRUE(Saw("store ctx"));
  // The minute event stored the context, so the map is started again before the leaving key is
  // tried.
  Run(s);
  Press(LK_K_RSOFT);
  EXPECT_TRUE(Saw("tone 56"));
  EXPECT_TRUE(Saw("task 0/99"));
}

TEST_F(Screen, SnoozeIsOfferedForAlarmZeroAndTheMorningCallBelowFiveSnoozes) {
  const t_mcc s[] = {I(MCC_DISP_ALARM_OUT), AFTER};
  // Kind 0 offers snooze for alarm number 0 only, and not when its no-snooze field is set. Kind 1,
  // the morning call, goes by the count: with 4 snoozes taken it is still offered, with 5 no
  // longer.
  struct Case {
    u8 kind, number, noSnooze, count;
    bool offered;
  } cases[] = {
      {0, 0, 0, 0, true}, {0, 1, 0, 0, false}, {0, 0, 1, 0, false}, {1, 0, 0, 4, true}, {1, 0, 0, 5, false},
  };
  for (const Case& c : cases) {
    DspAlarmOutState = {c.kind, c.number, 0, c.noSnooze, 0};
    gv_AlarmSnoozeCount = c.count;
    Run(s);
    EXPECT_EQ(SawPrefix("sk Confirm/0 Snooze"), c.offered) << int{c.kind} << "/" << int{c.number};
    // The same key snoozes when that was offered and merely leaves when it was not; either way the
    // script goes on.
    Press(LK_K_RSOFT);
    EXPECT_EQ(Saw("snooze 5"), c.offered);
    EXPECT_TRUE(Saw("task 0/99"));
  }
}

TEST_F(Screen, TheRingingAlarmBlinksPlaysAndSnoozesAfterAMinute) {
  const t_mcc s[] = {I(MCC_DISP_ALARM_OUT), AFTER};
  DspAlarmOutState = {1, 0, 0, 0, 0};
  gv_AlarmSnoozeCount = 0;
  g_AlarmTime[0] = 30, g_AlarmTime[1] = 7;
  // The clock is set to the alarm's own time, 07:30. The melody plays only when the two agree, as
  // the second run, one minute later, shows.
  g_Clock = 30u << 5 | 7u;
  SetField(LK_BLOCK_VOLUMES, 17, 3, 4);
  Run(s);
  EXPECT_EQ(State(), MCC_DISP_ALARM_OUT_S);
  EXPECT_EQ(Ticks(TIMER_USER_DELAY), 11u);
  EXPECT_EQ(Ticks(TIMER_ALARM_OUT), 76u);
  EXPECT_EQ(DspAlarmOutState.v_Screen, 2);
  Timer(TIMER_ALARM_OUT);
  EXPECT_TRUE(Saw("alarm out 1"));
  // The melody waits for this first delay of 11 ticks and plays at level 4 from the volumes block;
  // the screen state then moves from 2 to 3.
  Timer(TIMER_USER_DELAY);
  EXPECT_TRUE(Saw("mel 111/4/133"));
  EXPECT_EQ(DspAlarmOutState.v_Screen, 3);
  Timer(TIMER_ALARM_OUT_NOINPUT);
  // Snoozing without a key passes reason 4, while the soft key and the closed folder pass 5.
  EXPECT_TRUE(Saw("snooze 4"));
  EXPECT_TRUE(Saw("task 0/99"));
  EXPECT_FALSE(Running(TIMER_ALARM_OUT));

  // An alarm whose time has passed rings no melody.
  g_Clock = 31u << 5 | 7u;
  Run(s);
  Timer(TIMER_USER_DELAY);
  EXPECT_FALSE(SawPrefix("mel"));
}

TEST_F(Screen, ClosingTheFolderSnoozesTheAlarmAndStoresItsScreen) {
  const t_mcc s[] = {I(MCC_DISP_ALARM_OUT), AFTER};
  DspAlarmOutState = {0, 0, 0, 0, 0};
  g_AutoPowerOn = 0;
  Run(s);
  // Must be set before the key message, which by itself does not say that the folder is closed.
  FolderCloseId = 1;
  g_Calls.clear();
  Dispatch(Msg(APPI_EDP_KEY_RELEASED_IND, PROCESS_EDP));
  EXPECT_TRUE(Saw("snooze 5"));
  EXPECT_TRUE(Saw("store ctx"));

  // Switched on by the alarm: the handset goes back off, nothing stored.
  FolderCloseId = 0;
  g_AutoPowerOn = 1;
  Run(s);
  EXPECT_TRUE(Saw("kbd init"));
  Press(LK_K_LSOFT);
  EXPECT_FALSE(Saw("snooze 5")) << "the left soft key confirms";
  EXPECT_TRUE(Saw("switch off"));
  g_AutoPowerOn = 0;
}

TEST_F(Screen, AnIncomingCallDuringAReceiveKeepsTheTransferWithoutItsScreen) {
  const t_mcc s[] = {I(MCC_DISP_IRDA_SERVER), AFTER};
  // The receive state decides what a key or a call does: while it is set the send key is refused,
  // and once it is 0 the same key leaves the screen.
  smtp0_IrdaStateSet(IRDA_ALL_SERVER);
  Run(s);
  EXPECT_EQ(Me().v_DisableNoActionTimeout, 2);
  Press(LK_K_SEND);
  EXPECT_TRUE(Saw("tone 80")) << "no leaving while receiving";
  EXPECT_EQ(State(), MCC_DISP_IRDA_SERVER_S);
  g_Calls.clear();
  Dispatch(Msg(lkop::APPI_CALL_USER_ALERT_IND, PROCESS_SPC));
  EXPECT_TRUE(smtp0_IsIrdaState(IRDA_ALL_SERVER_NO_DISPLAY));
  // Nothing is stored, so the receive screen does not come back after the call; the transfer goes
  // on under the no-display state.
  EXPECT_FALSE(Saw("store ctx"));

  smtp0_IrdaStateSet(0);
  Run(s);
  Press(LK_K_SEND);
  EXPECT_TRUE(Saw("task 0/99"));
}

TEST_F(Screen, TheSendWaitTakesItsRepliesByTheModulesTable) {
  static const t_mcc k_Err[] = {I(MCC_TASK, 0, 42), I(MCC_EXIT)};
  const t_mcc s[] = {I(MCC_DISP_IRDA_CLIENT, 0, 2, 0, 0x0200, k_Err), AFTER};
  smtp0_IrdaStateSet(0);
  Run(s);
  EXPECT_TRUE(Saw("bs 19/2"));
  EXPECT_EQ(Me().v_MsgToBeRestored, 63);
  g_Calls.clear();
  // This reply lets the script go on to AFTER. The next one, 0x520A, branches to the error script
  // linked in the instruction, seen as task 42.
  Dispatch(Msg(0x5209, PROCESS_IRMC));
  EXPECT_TRUE(Saw("rp 19/2 k1"));
  EXPECT_TRUE(Saw("task 0/99"));
  Run(s);
  g_Calls.clear();
  Dispatch(Msg(0x520A, PROCESS_IRMC));
  EXPECT_TRUE(Saw("task 0/42"));
  // A request number beyond the module's table waits for no reply.
  const t_mcc far[] = {I(MCC_DISP_IRDA_CLIENT, 0, 200, 0, 0x0200), AFTER};
  Run(far);
  Press(LK_K_RSOFT);
  EXPECT_TRUE(Saw("task 0/99"));
}

TEST_F(Screen, TheBrowserPassesEveryMessage) {
  const t_mcc s[] = {I(MCC_WAP_START), AFTER};
  Run(s);
  EXPECT_EQ(State(), MCC_WAP_S);
  EXPECT_EQ(lk8_MccWapS(&Me()), 2);
  const t_mcc e[] = {I(MCC_SMS_EXTRACT_EMAIL), I(MCC_SMS_EXTRACT_EMAIL_EXIT), AFTER};
  const t_mcc* p = e;
  // The context is pointed at the script by hand and the handler called directly, without the
  // interpreter's loop.
  Me().p_mcc = p;
  lk8_MccSmsExtractEmail(&Me());
  EXPECT_EQ(gv_sms_extract_email, 1);
  lk8_MccSmsExtractEmail(&Me());
  EXPECT_EQ(gv_sms_extract_email, 0);
}

// ---------------------------------------------------------------- framework scripts

TEST_F(Screen, TheMainMenuDeclaresNineItemsWithoutItemSix) {
  const t_mcc* m = mcc_lk_main_menu;
  // The test relies on the script's layout: the menu head at index 2 with its item count, nine
  // items at 3 to 11 and the exit at 12. A new item shifts the indices here and the loop's bounds.
  ASSERT_EQ(m[2].v_ctrl_code, MCC_MENU);
  EXPECT_EQ(m[2].v_attrib3, 9);
  std::vector<u16> numbers, titles;
  for (int i = 3; i < 12; ++i) {
    numbers.push_back(m[i].v_attrib2);
    titles.push_back(m[i].v_attrib5);
    EXPECT_NE(m[i].p_link, nullptr);
  }
  // Number 6 is left out and 9 stands twice, so the nine items carry only eight different numbers,
  // each with a title of its own.
  EXPECT_EQ(numbers, (std::vector<u16>{1, 2, 3, 4, 5, 7, 8, 9, 9}));
  EXPECT_EQ(titles, (std::vector<u16>{3363, 3364, 3365, 3366, 3367, 3368, 3369, 3370, 3371}));
  EXPECT_EQ(m[3].v_ctrl_code, MCC_NAVIGSA);
  EXPECT_EQ(m[11].v_ctrl_code, MCC_NAVIGEA);
  EXPECT_EQ(m[12].v_ctrl_code, MCC_EXIT);
}

TEST_F(Screen, TheIdleScreenRestoresFirstWhenTheOrganiserAsks) {
  gv_wallpaper = 0;
  for (bool restore : {false, true}) {
    // The answer the script gets to its question "if 18/33". The count starts at 5, so that a
    // reset to 0 can be told from a count left alone.
    g_If[33] = restore;
    gv_InitRestoreCount = 5;
    Run(mcc_lk_idle_screen);
    EXPECT_TRUE(Saw("if 18/33"));
    EXPECT_EQ(gv_InitRestoreCount, restore ? 0 : 5) << "the restore script resets the count";
    EXPECT_TRUE(Saw("bar 1/0"));
    EXPECT_TRUE(Saw("idle display"));
    EXPECT_EQ(AnimationTimerId, IDLE_ANIMATION);
    EXPECT_TRUE(Saw("inv 0,0,128,128"));
    EXPECT_EQ(State(), 0) << "the script has ended";
    // The idle animation must be stopped between the passes: a start leaves a running one alone,
    // and the second pass would then log no "idle display".
    const t_mcc stop[] = {I(MCC_ANIMATION, 3, IDLE_ANIMATION), I(MCC_EXIT)};
    Run(stop);
  }
  g_If[33] = false;
}

TEST_F(Screen, ThePowerOnStepsAreSkippedWhenTheSimAccessModuleSaysSo) {
  // Both steps are called as subscripts, so control has to come back to AFTER whether they did
  // their work or were skipped.
  static const t_mcc k_StartUp[] = {I(MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_animation),
                                    I(MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_melody), AFTER};
  for (bool skip : {true, false}) {
    g_If[50] = skip;
    Run(k_StartUp);
    EXPECT_EQ(Saw("task 18/92"), !skip);
    EXPECT_EQ(Saw("task 18/93"), !skip);
    EXPECT_TRUE(Saw("task 0/99")) << "the start-up script goes on";
  }
  g_If[50] = false;
}

TEST_F(Screen, TheSyncScriptReportsNotAllowedForTwoSeconds) {
  Run(mcc_lk_kvrpl_sync_ind);
  EXPECT_EQ(State(), MCC_REPORT_S);
  // The expected value uses the firmware's own conversion, so this checks the two seconds and not
  // how they become ticks.
  EXPECT_EQ(Ticks(TIMER_DISPLAY), lk_MsTicks(2000));
}

}  // namespace
