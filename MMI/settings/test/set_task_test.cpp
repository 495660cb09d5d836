// The settings tasks: volumes and their previews, the incoming-call alert
// by quiet mode and alert type and its melody source, the greeting, the
// idle-text style, contrast and wallpaper bounds, the delete-all choices,
// offline mode and the key-tone volume.
#include <cstring>
#include <vector>

#include "call.h"
#include "din0state.h"
#include "hostreg.h"
#include "lk4idle.h"
#include "lk4ind.h"
#include "lk5menu.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "look.h"
#include "setint.h"
#include "settest.h"

using namespace settest;

extern u8 gv_PBSetAlert, gv_IncallSMPBRecordCgId;
extern u16 gv_PBSetAlertDirId;

// The main light's and the control contrast's levels as applied.
std::vector<int> g_MainLight, g_Control;
// Stands in for the display driver and keeps only the level. Both lists live outside the fixture,
// so SetUp does not empty them; a test that reads them must clear them itself.
void dpc_60MainlightOn(u8 vp_Level, u8, u8) { g_MainLight.push_back(vp_Level); }
void lcd_Cont_Control(u8 vp_Level, u8) { g_Control.push_back(vp_Level); }

namespace {

class TaskTest : public SetTest {
 protected:
  void SetUp() override {
    // Must come first: the base runs set0_0init and pap0_0init, and the values below have to
    // survive them.
    SetTest::SetUp();
    // 255 and 0xFFFF mean that the caller has no melody and no melody file of its own.
    gv_PBSetAlert = 255;
    gv_PBSetAlertDirId = 0xFFFF;
    gv_IncallSMPBRecordCgId = 0;
    gv_CurrMelody = 1;
    mmi_quiet_mode_onoff = 0;
    smafplaying2 = 0;
  }
};

// The effects are read from globals and the spies' lists right after the call; a3 and a4 are the
// task's two arguments.
void Task(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) {
  const t_mcc m = Op(SG_SET, vp_Code, a3, a4);
  set0_5task(&m);
}

TEST_F(TaskTest, RingVolumeStaysInRangeAndIsPreviewed) {
  g_melody = 12;
  struct Case {
    u16 task;
    u8 from, to;
  } cases[] = {{57, 5, 5}, {57, 3, 4}, {58, 1, 1}, {58, 4, 3}, {57, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.task << "@" << int{c.from});
    g_Melodies.clear();
    g_melody_level = c.from;
    Task(c.task);
    EXPECT_EQ(g_melody_level, c.to);
    ASSERT_EQ(g_Melodies.size(), 1u);
    EXPECT_EQ(g_Melodies[0].v_Id, 12);
    EXPECT_EQ(g_Melodies[0].v_Level, c.to);
    EXPECT_EQ(g_Melodies[0].v_Priority, 5);
  }
  g_Melodies.clear();
  smafplaying2 = 1;
  // The last case left the level at 1, so this step reaches 2 although no melody starts; task 59
  // then stores that 2 in bits 17 to 19.
  Task(57);
  EXPECT_TRUE(g_Melodies.empty()) << "no preview over a playing file";
  EXPECT_EQ(g_melody_level, 2);
  Task(59);
  EXPECT_EQ(Word(0x0F01) >> 17 & 7, 2u);
  EXPECT_EQ(mmi_melody_level, 2);
}

TEST_F(TaskTest, StoredRingVolumeOutsideItsRangeIsClamped) {
  // The three-bit field can hold 0 to 7 but only 1 to 5 are valid, so 0 is read as 1 and 6 and 7
  // as 5. Tasks 55, 103 and 6 each have to apply this limit.
  for (auto [stored, level] : {std::pair<u32, u8>{0, 1}, {3, 3}, {5, 5}, {6, 5}, {7, 5}}) {
    SCOPED_TRACE(stored);
    SetWord(0x0F01, stored << 17);
    Task(55);
    EXPECT_EQ(g_melody_level, level);
    Task(103);
    EXPECT_EQ(mel_vol, level);
    g_Melodies.clear();
    Task(6);
    ASSERT_EQ(g_Melodies.size(), 1u);
    EXPECT_EQ(g_Melodies[0].v_Level, level);
  }
}

TEST_F(TaskTest, QuietModeAlertNeitherRingsNorVibratesWhenMuted) {
  mmi_quiet_mode_onoff = 1;
  SetWord(0x0F01, 1u << 8 | 5u << 17);  // mute, ring volume 5
  Flip_On_Off_Flag = 0;
  Task(6);
  EXPECT_TRUE(g_Melodies.empty());
  EXPECT_EQ(Vibrator(), 0);
  // The flag marks the alert as running even when the mute bit keeps the vibrator's output off,
  // and the timer is still started, with 109 ticks.
  EXPECT_EQ(mmi_vib_on_flag, 1);
  ASSERT_EQ(g_Timers.size(), 1u);
  EXPECT_EQ(g_Timers[0].v_Id, lk_TimerId(0x1F));
  EXPECT_EQ(g_Timers[0].v_Count, 109u);
  EXPECT_EQ(g_Backlight, 0) << "the light is switched on";
  // The vibrate choice vibrates for 217 ticks.
  g_Timers.clear();
  SetWord(0x0F01, 5u << 17);
  Task(6);
  EXPECT_EQ(Vibrator(), 8);
  EXPECT_EQ(g_Timers.back().v_Count, 217u);
  EXPECT_TRUE(g_Melodies.empty());
  Task(33);
  EXPECT_EQ(Vibrator(), 0);
  EXPECT_EQ(mmi_vib_on_flag, 0);
  // Restored because the flag is a global that this test set to 0.
  Flip_On_Off_Flag = 1;
}

TEST_F(TaskTest, AlertTypesRingAndVibrate) {
  struct Case {
    u8 type;
    bool melody, vibrates;
  } cases[] = {{0, true, false}, {1, false, true}, {2, false, true}, {3, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    g_Melodies.clear();
    // Ends the previous case's alert, so a vibrator left running cannot pass for the result of the
    // next type.
    Task(33);
    SetWord(0x0F01, 4u << 17 | static_cast<u32>(c.type) << 15 | 7u << 26);
    Task(6);
    EXPECT_EQ(mmi_alert_type, c.type);
    EXPECT_EQ(!g_Melodies.empty(), c.melody);
    if (c.melody) {
      EXPECT_EQ(g_Melodies[0].v_Id, 7);
      EXPECT_EQ(g_Melodies[0].v_Level, 4);
      // The alert starts its melody with priority 134, against 5 for a volume preview.
      EXPECT_EQ(g_Melodies[0].v_Priority, 134);
    }
    EXPECT_EQ(Vibrator() != 0, c.vibrates);
  }
  EXPECT_EQ(mmi_melody, 7) << "vibrate-then-ring keeps the melody for later";
}

TEST_F(TaskTest, RingMelodyOfTheCallerItsGroupOrTheLine) {
  SetWord(0x0F01, 3u << 17 | 7u << 26 | 9u << 20);  // line 1 melody 7, line 2 melody 9
  g_Blocks[0x0911][0] = 22;                           // caller group 2
  struct Case {
    u8 own, group, line;
    u16 file;
    u8 expected;
  } cases[] = {
      {30, 2, 1, 0xFFFF, 30},   // the caller's own melody first
      {255, 2, 1, 0xFFFF, 22},  // then the group's
      {255, 6, 2, 0xFFFF, 9},   // a group outside 1-5: the line's
      {255, 0, 1, 0xFFFF, 7},
      {255, 0, 1, 0x0004, 149}, // only a melody file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.expected));
    g_Melodies.clear();
    gv_PBSetAlert = c.own;
    gv_PBSetAlertDirId = c.file;
    gv_IncallSMPBRecordCgId = c.group;
    g_LineId = c.line;
    Task(6);
    ASSERT_EQ(g_Melodies.size(), 1u);
    EXPECT_EQ(g_Melodies[0].v_Id, c.expected);
    // The alert uses up the caller's choice: both values return to "none", so the next call cannot
    // inherit them.
    EXPECT_EQ(gv_PBSetAlert, 255);
    EXPECT_EQ(gv_PBSetAlertDirId, 0xFFFF);
  }
}

TEST_F(TaskTest, GreetingIsStoredAsAtMost32Characters) {
  const std::string forty = "Hello, this greeting has forty chars!!!!";
  ASSERT_EQ(forty.size(), 40u);
  std::strcpy(gv_GreetMsg, forty.c_str());
  // A filler other than zero shows which bytes the task writes and which it leaves alone.
  std::fill(g_Blocks[0x0F08].begin(), g_Blocks[0x0F08].end(), 0x77);
  Task(10, 39);
  const Bytes& b = g_Blocks[0x0F08];
  // Each character takes two bytes, high byte first, so plain ASCII has a zero in front. 32
  // characters fill bytes 0 to 63 and the terminator takes 64 and 65.
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(b[2 * i], 0);
    EXPECT_EQ(b[2 * i + 1], static_cast<u8>(forty[i]));
  }
  EXPECT_EQ(b[64], 0);
  EXPECT_EQ(b[65], 0) << "terminated";
  EXPECT_EQ(b[68], 0x77) << "the language bytes stay";
  // Back to UTF-8, with a character of two bytes.
  std::strcpy(gv_GreetMsg, "H\xC3\xA9llo");
  Task(10, 39);
  // Emptied first, so that the text can only come back from the stored block; task 99 also puts it
  // in the edit buffer.
  std::memset(gv_GreetMsg, 0, sizeof gv_GreetMsg);
  Task(99);
  EXPECT_STREQ(gv_GreetMsg, "H\xC3\xA9llo");
  EXPECT_EQ(Entry(1), "H\xC3\xA9llo");
}

TEST_F(TaskTest, IdleTextStyleByColour) {
  // Indexed by the colour passed to task 22, which also stores that colour in byte 2 of block
  // 0x0F68; colours 5 and 6 share a style.
  const u16 styles[] = {0xA0, 0xB0, 0x480, 0x490, 0x90, 0x80, 0x80};
  for (u8 c = 0; c < 7; ++c) {
    Task(22, c);
    EXPECT_EQ(gv_text_style, styles[c]) << int{c};
    EXPECT_EQ(g_Blocks[0x0F68][2], c);
  }
}

TEST_F(TaskTest, ContrastAndWallpaperStayInTheirRanges) {
  Bytes& lcd = g_Blocks[0x0F68];
  for (auto [stored, level] : {std::pair<u8, u8>{0, 1}, {3, 3}, {9, 5}}) {
    // Byte 3 is the main contrast and byte 7 the control contrast; both are limited to 1 to 5 when
    // loaded.
    lcd[3] = lcd[7] = stored;
    Task(77, 3, 1);
    EXPECT_EQ(gv_MainContrastLevel, level);
    EXPECT_EQ(gv_MainControlContrastLevel, level);
  }
  gv_MainContrastLevel = 5;
  Task(72, 0);
  EXPECT_EQ(gv_MainContrastLevel, 5);
  gv_MainContrastLevel = 1;
  Task(73, 0);
  EXPECT_EQ(gv_MainContrastLevel, 1);
  struct Case {
    u8 wallpaper, index;
    u16 step;
    u8 expected;
  } cases[] = {{0, 0, 2, 3}, {0, 3, 1, 0}, {7, 2, 0, 0}, {2, 9, 0, 2}, {0, 1, 1, 2}};
  // Indexes run from 0 to 3 and wrap: step 1 takes 3 to 0, step 2 takes 0 back to 3. Step 0 loads
  // gv_wallpaper instead, so index 9 becomes 2, and the unknown wallpaper 7 becomes 0.
  for (const Case& c : cases) {
    gv_wallpaper = c.wallpaper;
    gv_WallpaperIndex = c.index;
    Task(96, c.step);
    EXPECT_EQ(gv_WallpaperIndex, c.expected);
  }
}

TEST_F(TaskTest, DeleteAllChoices) {
  struct Case {
    u8 before;
    u16 entry;
    u8 after;
  } cases[] = {{0x0A, 2, 15}, {15, 0, 0}, {0, 0, 15}, {15, 2, 0x0A}, {0x02, 1, 0}, {0, 3, 8}, {15, 7, 15}};
  // Bit 0 stands for "all" and follows the other three. Entry 2 turns 0x0A into 0x0E, which
  // completes the set, so the result is 15; from 15 it clears bit 2 and bit 0, giving 0x0A. Entry
  // 0 switches everything, and entry 7 changes nothing.
  for (const Case& c : cases) {
    gv_FlagSetDelAll = c.before;
    CurrentList = c.entry;
    Task(129);
    EXPECT_EQ(gv_FlagSetDelAll, c.after) << int{c.before} << "/" << c.entry;
  }
  gv_FlagSetDelAll = 0x0A;
  // Bit 1 is set in 0x0A and bit 2 is not, hence image 27 for the first entry and 28 for the
  // second.
  Task(128, 1);
  Task(128, 2);
  EXPECT_EQ(ga_MenuIndexImage[1], 27);
  EXPECT_EQ(ga_MenuIndexImage[2], 28);
}

TEST_F(TaskTest, SettingsAreSavedFromTheirCopies) {
  // A setting task changes only the working copy; task 10 with the item's id then writes it to the
  // block. Item 28 is different and takes its value straight from a4.
  Task(36);  // connection tone off
  Task(10, 32);
  Task(41);  // indicative tones on
  Task(10, 34);
  Task(17, 3);  // dimming choice 3
  Task(10, 14);
  Task(10, 28, 1);  // auto redial from a4
  EXPECT_EQ(Word(0x0F01) >> 12 & 1, 0u);
  EXPECT_EQ(Word(0x0F01) >> 1 & 1, 1u);
  EXPECT_EQ(Word(0x0F05, 1) >> 1 & 7, 3u);
  EXPECT_EQ(Word(0x0F06) >> 9 & 1, 1u);
  // Offline mode on and off: the stored flag and the framework's copy.
  Task(10, 42);
  EXPECT_EQ(g_Blocks[0x0F7E][0], 1);
  EXPECT_EQ(gs_RFOffMode, 1);
  Task(10, 43);
  EXPECT_EQ(g_Blocks[0x0F7E][0], 0);
  EXPECT_EQ(gs_RFOffMode, 0);
  // Alerts on call: four bits of block 0x0F06 and both copies.
  SetWord(0x0F06, 0xFFFFFFFF);
  Task(119, 2);
  EXPECT_EQ(Word(0x0F06), 0xFFFFFFFFu & ~(15u << 3) | 2u << 3);
  EXPECT_EQ(gv_AlertsOnCall, 2);
}

TEST_F(TaskTest, KeyToneVolumeSavedOrRestored) {
  keytone_volume = 2;
  DspMode_Popup = 1;
  // Opens the volume display and remembers the current 2, which task 126 with argument 0 brings
  // back after the two steps up to 4.
  Task(122);
  EXPECT_TRUE(keytone_volume_display);
  Task(124);
  Task(124);
  EXPECT_EQ(keytone_volume, 4);
  Task(126, 0);  // left without saving: the old volume is stored again
  EXPECT_EQ(keytone_volume, 2);
  EXPECT_EQ(Word(0x0F01) >> 5 & 7, 2u);
  EXPECT_FALSE(keytone_volume_display);
  keytone_volume = 5;
  Task(124);
  EXPECT_EQ(keytone_volume, 5);
  Task(126, 1);
  EXPECT_EQ(Word(0x0F01) >> 5 & 7, 5u);
  keytone_volume = 0;
  Task(125);
  // Unlike the ring volume, the key tone may go down to 0; the upper limit is 5 for both.
  EXPECT_EQ(keytone_volume, 0);
  DspMode_Popup = 0;
}

TEST_F(TaskTest, ContrastScreenAppliesItsLevelWithinRange) {
  struct Case {
    u16 display;
    u8 level;
    bool low_battery;
    u8 shown;
    std::vector<int> main, control;
  } cases[] = {
      {0, 3, false, 3, {3}, {}}, {0, 0, false, 1, {1}, {}}, {0, 9, false, 5, {5}, {}},
      {0, 4, true, 4, {}, {}},  // the light stays as the battery wants it
      {4, 7, false, 5, {}, {5}}, {4, 2, true, 2, {}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.display << "@" << int{c.level});
    g_MainLight.clear();
    g_Control.clear();
    // A low battery blocks only the call to the main light. The level is still limited and kept,
    // and the control contrast (display 4) is applied regardless.
    g_LowBattLcd = c.low_battery;
    (c.display == 0 ? gv_MainContrastLevel : gv_MainControlContrastLevel) = c.level;
    Task(75, c.display);
    EXPECT_EQ(c.display == 0 ? gv_MainContrastLevel : gv_MainControlContrastLevel, c.shown);
    EXPECT_EQ(g_MainLight, c.main);
    EXPECT_EQ(g_Control, c.control);
  }
}

}  // namespace
