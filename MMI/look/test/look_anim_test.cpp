// Frame animations on the kernel fixture: tick conversion, the power-on
// sequence handing over to the greeting, frame wraps, the wallpaper file
// (raw, compressed through a converter double, refused, missing), media-box
// wallpapers, animated icons. Spies: the graphic writer, the converter, the
// media box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "din3gd.h"
#include "dscr.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk8screen.h"
#include "lk9int.h"
#include "mms.h"
#include "rtkmsgtest.h"
#include "settings.h"
#include "sms.h"
#include "tfsapp.h"

// ---- spies
struct Drawn {
  s16 x, y, w, h;
  const u8* pic;
  u8 rop;
};
std::vector<Drawn> g_Drawn;
void lk4_8GraphicWindow(u8, s16 x, s16 y, s16 w, s16 h, u32, u8, u8, const u8* g, u8 rop, u8) {
  g_Drawn.push_back({x, y, w, h, g, rop});
}
u8 IsTraceEnable() { return 0; }
// The calls module's alert mark.
bool g_Alerted;
bool cal4_26AlertIndReceived() { return g_Alerted; }
// Texts written over the frames: (y, height, font, text).
struct Written {
  s16 y, h;
  u8 font;
  std::string text;
};
std::vector<Written> g_Written;
void lk4_10WriteWindow1(s16, s16 y, s16, s16 h, u8 font, const char* t, int n, u16, u8, u8, u16, u8) {
  g_Written.push_back({y, h, font, std::string(t, static_cast<size_t>(n))});
}
// The converter double: frame n of a picture whose first bytes give width and
// height; the pixels all hold n.
std::vector<u16> g_Converted;
s32 mmsdal1_17ConvertImageToLcd(const u8* d, u8* out, u16 n, u8, u32 len, u16* w, u16* h, u16* dur, u8, u8) {
  g_Converted.push_back(n);
  if (len < 4) return -1;
  *w = static_cast<u16>(d[0] << 8 | d[1]), *h = static_cast<u16>(d[2] << 8 | d[3]);
  const u32 px = u32{*w} * *h;
  if (px * 2 <= LK_GRAPHIC_BUFFER)
    for (u32 i = 0; i < px; ++i) out[2 * i] = static_cast<u8>(n), out[2 * i + 1] = 0;
  (void)dur;
  return 0;
}
const u8 k_MboxPixels[4] = {};
t_MboxImageInfo g_Mbox{0, 0, 100, 140, 28000, 3, 12, k_MboxPixels, 0, 1};
const t_MboxImageInfo* Mbox_GetImageInfo(u16 id) { return id == 0 ? &g_Mbox : nullptr; }
u8* Mbox_GetImageFrame(u16, u32, u16) { return const_cast<u8*>(k_MboxPixels); }
u8* Mbox_GetAnimFrame(u16, u32, u16) { return nullptr; }
// The media box's removal of the unused wallpaper file.
std::vector<u8> g_Freed;
bool Mbox_UserWallpaper_PwrOn_UsedMemoryFree(u8 vp_FileId) {
  g_Freed.push_back(vp_FileId);
  return true;
}

namespace {

using Bytes = std::vector<u8>;
void Put16(Bytes& b, size_t at, u16 v) { b[at] = static_cast<u8>(v >> 8), b[at + 1] = static_cast<u8>(v); }
void Put32(Bytes& b, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (24 - 8 * i));
}
Bytes Header(u16 w, u16 h, u32 len, u16 dur, u16 frames, u8 raw) {
  Bytes b(LK_WP_HEADER, 0);
  Put16(b, 4, w), Put16(b, 6, h), Put32(b, 8, len);
  b[12] = 3, b[13] = 6;
  Put16(b, 20, dur), Put16(b, 70, frames);
  b[72] = raw, b[73] = 2;
  return b;
}
bool MemRead(void* ctx, u32 off, u8* buf, u32 n) {
  const Bytes& f = *static_cast<const Bytes*>(ctx);
  if (off > f.size() || n > f.size() - off) return false;
  std::memcpy(buf, f.data() + off, n);
  return true;
}
// Ticks a timer was started for (the kernel's count holds one more); 0 when
// it does not run.
u32 Remaining(u8 vp_Timer) {
  const u32 v = RtkTimerExtractValue(lk_TimerId(vp_Timer));
  return v != 0 ? v - 1 : 0;
}

class LookAnimTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_Drawn.clear(), g_Converted.clear();
    AnimationTimerId = 0, AnimationTimerV = 0, GreetingStartId = 0, g_Alerted = false;
    gv_wallpaper = 0, gv_AniOrPicture = 0, LcdPattern = 0;
  }
};

TEST_F(LookAnimTest, FrameTicks) {
  EXPECT_EQ(lk_MsTicks(700), 76u);
  EXPECT_EQ(lk_AnimPrecision(700), 1u);
  EXPECT_EQ(lk_MsTicks(140), 16u);
  EXPECT_EQ(lk_AnimPrecision(2000), 3u);
}

TEST_F(LookAnimTest, PowerOnShowsFourFramesThenTheGreeting) {
  lk_StartAnimation(ON_ANIMATION);
  ASSERT_EQ(g_Drawn.size(), 1u);
  EXPECT_EQ(g_Drawn[0].pic, AnimationTable[9].bitmap);
  EXPECT_EQ(Remaining(TIMER_ANIMATION), lk_MsTicks(140));
  const u16 durations[] = {140, 140, 150};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ani_timer_display(&gs_look.s_me, nullptr, 1), 1);
    EXPECT_EQ(AnimationTimerV, i + 1);
    EXPECT_EQ(g_Drawn.back().pic, AnimationTable[10 + i].bitmap);
    EXPECT_EQ(Remaining(TIMER_ANIMATION), lk_MsTicks(durations[i]));
  }
  // The fourth expiry loads the end record: not drawn, timer stopped, id
  // cleared, greeting 33 ticks later.
  EXPECT_EQ(ani_timer_display(&gs_look.s_me, nullptr, 1), 1);
  EXPECT_EQ(g_Drawn.size(), 4u);
  EXPECT_EQ(AnimationTimerId, 0);
  EXPECT_EQ(AnimationTimerV, 0);
  EXPECT_EQ(gs_look.s_me.v_TimerId, 0);
  EXPECT_EQ(Remaining(TIMER_ANIMATION), 0u);
  EXPECT_EQ(GreetingStartId, 1);
  EXPECT_EQ(Remaining(TIMER_DISPLAY), 33u);
}

// At the sequence's end the wallpaper file is removed only when another
// wallpaper is in use (the settings are read before the sequence starts).
TEST_F(LookAnimTest, PowerOnEndFreesTheWallpaperFileOnlyWhenUnused) {
  for (u8 wp : {u8{0}, u8{7}, u8{49}, u8{50}, u8{60}}) {
    gv_wallpaper = wp;
    g_Freed.clear();
    lk_StartAnimation(ON_ANIMATION);
    for (int i = 0; i < 3; ++i) ani_timer_display(&gs_look.s_me, nullptr, 1);
    EXPECT_TRUE(g_Freed.empty()) << "not before the end";
    ani_timer_display(&gs_look.s_me, nullptr, 1);
    EXPECT_EQ(g_Freed, wp < 50 ? std::vector<u8>{FM_FN_USER_WALLPAPER} : std::vector<u8>{}) << int(wp);
  }
  gv_wallpaper = 0;
}

// The outgoing call's animation loads no frame (its table entry ends at
// once here, so a frame of 700 ms is set by hand); the call's alert raises
// the frame number to 5, and without it the frames wrap by their count.
TEST_F(LookAnimTest, TheCallsAlertRaisesTheCallingFrame) {
  static const u8 k_Pic[2] = {};
  AnimationTimerId = CALLING_ANIMATION, AnimationTimerV = 0;
  aduration = 700, aGraphic = k_Pic;
  const struct {
    bool alerted;
    u8 frame;
  } steps[] = {{false, 1}, {false, 0}, {true, 5}, {true, 5}, {false, 0}};
  for (const auto& st : steps) {
    g_Alerted = st.alerted;
    g_Drawn.clear();
    ani_timer_display(&gs_look.s_me, nullptr, 1);
    EXPECT_EQ(AnimationTimerV, st.frame);
    ASSERT_EQ(g_Drawn.size(), 1u);
    EXPECT_EQ(g_Drawn[0].pic, k_Pic) << "no frame loaded";
    EXPECT_EQ(g_Drawn[0].rop, 0);
  }
  EXPECT_EQ(AnimationTimerId, CALLING_ANIMATION);
  EXPECT_EQ(Remaining(TIMER_ANIMATION), lk_MsTicks(700));
}

// A call screen's frame carries the mark of the call's line when a second
// line is set (gv_AlsLine_info 1 or 2), keyed at its own place.
TEST_F(LookAnimTest, CallFramesCarryTheLineMark) {
  static const u8 k_Pic[2] = {};
  for (u8 line : {0, 1, 2}) {
    AnimationTimerId = CALLING_ANIMATION, AnimationTimerV = 0;
    aduration = 700, aGraphic = k_Pic;
    gv_AlsLine_info = line;
    g_Drawn.clear();
    ani_timer_display(&gs_look.s_me, nullptr, 1);
    ASSERT_EQ(g_Drawn.size(), line == 0 ? 1u : 2u) << int(line);
    if (line == 0) continue;
    const IconTable_t& m = MainAlsIconTable[line - 1];
    EXPECT_EQ(g_Drawn[1].pic, m.bitmap);
    EXPECT_EQ(g_Drawn[1].rop, 39);
    EXPECT_EQ(g_Drawn[1].x, 110);
    EXPECT_EQ(g_Drawn[1].w, 16);
    EXPECT_EQ(g_Drawn[1].h, 11);
  }
  EXPECT_NE(MainAlsIconTable[0].bitmap, MainAlsIconTable[1].bitmap);
  g_Drawn.clear();
  lk_DspAlsLineInfo(2);
  EXPECT_TRUE(g_Drawn.empty()) << "no third mark";
  gv_AlsLine_info = 0;
  AnimationTimerId = 0;
}

TEST_F(LookAnimTest, FramesWrapByTheirCount) {
  lk_StartAnimation(MMS_SENDING_ANIMATION);  // three frames of 200 ms
  for (int i = 0; i < 4; ++i) ani_timer_display(&gs_look.s_me, nullptr, 1);
  EXPECT_EQ(AnimationTimerV, 1);
  // The frame, the transfer bar's background, the multimedia module's
  // progress stripes.
  ASSERT_GE(g_Drawn.size(), 3u);
  EXPECT_EQ(g_Drawn[g_Drawn.size() - 3].pic, AnimationTable[34].bitmap);
  // An id out of the table stops at once.
  AnimationTimerId = 23, aduration = 100;
  EXPECT_EQ(ani_timer_display(&gs_look.s_me, nullptr, 1), 0);
  EXPECT_EQ(AnimationTimerV, 0);
  // Skin 1 sends with its own frame.
  LcdPattern = 1;
  lk_StartAnimation(SMS_SENDING_ANIMATION);
  EXPECT_EQ(g_Drawn.back().pic, Set02_SMSSendingPattern.bitmap);
  EXPECT_EQ(g_Drawn.back().y, 14);
  EXPECT_EQ(g_Drawn.back().h, 65);
}

// The multimedia transfer frames: the frame, the bar's background (icon
// 105) and, for retrieving, the lower area cleared first (the skin's
// background, black under skin 0).
TEST_F(LookAnimTest, MultimediaTransferFramesDrawTheBar) {
  lk_GetIconInfo(105);
  const u8* bar = IGraphic;
  for (u8 skin : {0, 1}) {
    for (u8 id : {MMS_RETRIEVING_ANIMATION, MMS_SENDING_ANIMATION_WHITE}) {
      LcdPattern = skin;
      lk_StartAnimation(id);
      std::fill(vScreenMem, vScreenMem + 128 * 128, 0x1234);
      g_Drawn.clear();
      ani_timer_display(&gs_look.s_me, nullptr, 1);
      ASSERT_EQ(g_Drawn.size(), 3u) << int(id);
      EXPECT_EQ(g_Drawn[0].pic, AnimationTable[MenuIndex[id] + 1].bitmap);
      EXPECT_EQ(g_Drawn[0].rop, 0);
      EXPECT_EQ(g_Drawn[1].pic, bar);
      EXPECT_EQ(g_Drawn[2].x, 8) << "the progress stripes";
      EXPECT_EQ(g_Drawn[2].y, 88);
      const u16 below = vScreenMem[85 * 128 + 2];
      if (id == MMS_RETRIEVING_ANIMATION) EXPECT_EQ(below, skin != 0 ? LK_LIGHT_BACKGROUND : 0x0000) << int(skin);
      else EXPECT_EQ(below, 0x1234) << int(skin);
    }
  }
}

// Switching off for a low battery: "Recharge battery" over the frames, in
// font 4 on 15 lines for English, font 7 on 16 otherwise.
TEST_F(LookAnimTest, LowBatterySwitchOffWritesRechargeBatteryByLanguage) {
  gv_Lowbattery_off = 1;
  for (const u8 vl_Lang : {u8{0}, u8{1}}) {
    gv_TextLanguage = vl_Lang;
    lk_StartAnimation(OFF_ANIMATION);
    g_Written.clear();
    ani_timer_display(&gs_look.s_me, nullptr, 1);
    ASSERT_EQ(g_Written.size(), 1u) << int{vl_Lang};
    EXPECT_EQ(g_Written[0].y, 15);
    EXPECT_EQ(g_Written[0].h, vl_Lang == 0 ? 15 : 16);
    EXPECT_EQ(g_Written[0].font, vl_Lang == 0 ? 4 : 7);
    EXPECT_EQ(g_Written[0].text, lk_get_text(724));
  }
  gv_Lowbattery_off = 0, gv_TextLanguage = 0;
  lk_StartAnimation(OFF_ANIMATION);
  g_Written.clear();
  ani_timer_display(&gs_look.s_me, nullptr, 1);
  EXPECT_TRUE(g_Written.empty());
}

TEST_F(LookAnimTest, WallpaperHeaderChecks) {
  struct Case {
    Bytes head;
    u8 result;
  } cases[] = {
      {Header(128, 97, 100, 250, 3, 0), LK_WP_OK},
      {Bytes(75, 0), LK_WP_SHORT},
      {Header(129, 10, 100, 0, 1, 0), LK_WP_TOO_WIDE},
      {Header(128, 193, 100, 0, 1, 1), LK_WP_TOO_BIG},  // 128 x 193 x 2 passes 49152
      {Header(128, 192, 100, 0, 1, 1), LK_WP_OK},
      {Header(64, 64, 34817, 0, 3, 0), LK_WP_DATA_TOO_LONG},
      {Header(64, 64, 34816, 0, 3, 0), LK_WP_OK},
  };
  for (const Case& c : cases) {
    t_lk_WpHeader h{};
    EXPECT_EQ(lk_ParseWallpaperHeader(c.head.data(), static_cast<u32>(c.head.size()), &h), c.result)
        << c.head.size();
  }
  t_lk_WpHeader h{};
  const Bytes b = Header(120, 90, 5000, 250, 3, 0);
  ASSERT_EQ(lk_ParseWallpaperHeader(b.data(), LK_WP_HEADER, &h), LK_WP_OK);
  EXPECT_EQ(h.width, 120);
  EXPECT_EQ(h.height, 90);
  EXPECT_EQ(h.length, 5000u);
  EXPECT_EQ(h.duration, 250);
  EXPECT_EQ(h.frames, 3);
  EXPECT_EQ(h.image_type, 2);
}

TEST_F(LookAnimTest, RawWallpaperFrames) {
  // One frame: a still picture, duration 0.
  Bytes f = Header(4, 2, 0, 500, 1, 1);
  for (int i = 0; i < 16; ++i) f.push_back(static_cast<u8>(i));
  ASSERT_EQ(lk_LoadWallpaperFrame(MemRead, &f, 0), LK_WP_OK);
  EXPECT_EQ(aGraphic, ga_GraphicBuffer);
  EXPECT_EQ(aduration, 0);
  EXPECT_EQ(arop, 25);
  EXPECT_EQ(ax_pos, 62);
  EXPECT_EQ(ay_pos, (97 - 2) / 2 + 14);
  EXPECT_EQ(ga_GraphicBuffer[15], 15);
  // Two frames: frame 1 read from after the first.
  Bytes g = Header(2, 1, 0, 500, 2, 1);
  for (u8 v : {1, 2, 3, 4, 5, 6, 7, 8}) g.push_back(v);
  ASSERT_EQ(lk_LoadWallpaperFrame(MemRead, &g, 1), LK_WP_OK);
  EXPECT_EQ(ga_GraphicBuffer[0], 5);
  EXPECT_EQ(aduration, 500);
  // Cut short: nothing shown.
  g.resize(g.size() - 1);
  EXPECT_EQ(lk_LoadWallpaperFrame(MemRead, &g, 1), LK_WP_READ_FAILED);
  EXPECT_EQ(aGraphic, nullptr);
}

TEST_F(LookAnimTest, CompressedWallpaperAnimatesAt400Ms) {
  Bytes f = Header(120, 90, 4, 250, 3, 0);
  for (u8 v : {0, 120, 0, 90}) f.push_back(v);
  // The file is read by the memory reader: drive the frame advance by hand.
  ASSERT_EQ(lk_LoadWallpaperFrame(MemRead, &f, 0), LK_WP_OK);
  EXPECT_EQ(aduration, 400);
  EXPECT_EQ(g_vNumOfFrames, 3);
  EXPECT_EQ(g_Converted, (std::vector<u16>{1}));
  for (u16 fr : {1, 2}) ASSERT_EQ(lk_LoadWallpaperFrame(MemRead, &f, fr), LK_WP_OK);
  EXPECT_EQ(g_Converted, (std::vector<u16>{1, 2, 3}));
  EXPECT_EQ(ga_GraphicBuffer[0], 3);
  // A converter answer wider than the screen is refused.
  Bytes wide = Header(120, 90, 4, 250, 3, 0);
  for (u8 v : {0, 200, 0, 10}) wide.push_back(v);
  EXPECT_EQ(lk_LoadWallpaperFrame(MemRead, &wide, 0), LK_WP_TOO_WIDE);
  EXPECT_EQ(aGraphic, nullptr);
}

TEST_F(LookAnimTest, IdleWallpaperSources) {
  // Built in.
  gv_wallpaper = 2;
  lk_StartAnimation(IDLE_ANIMATION);
  EXPECT_EQ(aGraphic, AnimationTable[21].bitmap);
  // A media-box picture of 100 x 140 is drawn 100 x 126 at (14, -1).
  gv_wallpaper = LK_WALLPAPER_MBOX;
  AnimationTimerId = IDLE_ANIMATION;
  DisplayAnimation(0);
  EXPECT_EQ(awidth, 100);
  EXPECT_EQ(aheight, 126);
  EXPECT_EQ(ax_pos, 14);
  EXPECT_EQ(ay_pos, -1);
  EXPECT_EQ(aGraphic, k_MboxPixels);
  // No file: the built-in wallpaper 0, and the setting goes back to 0.
  gv_wallpaper = LK_WALLPAPER_FILE;
  AnimationTimerId = IDLE_ANIMATION;
  DisplayAnimation(1);
  EXPECT_EQ(gv_wallpaper, 0);
  EXPECT_EQ(aGraphic, AnimationTable[20].bitmap);
}

TEST_F(LookAnimTest, IdWithoutFramesIsABlockingReport) {
  AnimationTimerId = IDLE_ANIMATION;
  aduration = 700;
  const u32 before = din3_GdReportCount();
  // Id 12 has one frame: wraps to 0.
  ani_timer_display(&gs_look.s_me, nullptr, 1);
  EXPECT_EQ(AnimationTimerV, 0);
  EXPECT_EQ(din3_GdReportCount(), before);
  // Menu animations stop after their single (end) frame.
  lk_StartAnimation(MENU1_ANIMATION);
  EXPECT_EQ(AnimationTimerId, MENU1_ANIMATION);
  EXPECT_EQ(aduration, 0xFFFF);
  EXPECT_EQ(ani_timer_display(&gs_look.s_me, nullptr, 1), 1);
  EXPECT_EQ(AnimationTimerId, 0);
  // Id 22 has no row of frames: a blocking report, the frame back to 0.
  AnimationTimerId = POWERON_TIMER;
  aduration = 100;
  AnimationTimerV = 2;
  EXPECT_EQ(ani_timer_display(&gs_look.s_me, nullptr, 1), 0);
  EXPECT_EQ(AnimationTimerV, 0);
  ASSERT_EQ(din3_GdReportCount(), before + 1);
  EXPECT_EQ(din3_GdReport(before).v_Code, LK_GD_NO_FRAMES);
  EXPECT_EQ(din3_GdReport(before).v_Level, DIN_GD_BLOCKING);
}

TEST_F(LookAnimTest, AnimatedIconFramesAndCalculator) {
  AnimIconTimerId = 2;  // first entry 5: past the five frames, ends the icon
  DisplayAnimIcon(0);
  EXPECT_EQ(AnimIconTimerId, 0);
  EXPECT_EQ(gs_look.s_me.v_ITimerId, 0);
  AnimIconTimerId = 1;
  DisplayAnimIcon(1);
  EXPECT_EQ(AnimIx_pos, 0);
  EXPECT_EQ(AnimIy_pos, 81);
  EXPECT_EQ(AnimIduration, 700);
  EXPECT_EQ(gs_look.s_me.v_ITimerId, 1);
  CalculatorTimerId = 3;
  CalculatorDisplayIcon(0);
  EXPECT_EQ(Ix_pos, 23 + 15 * 2);
  EXPECT_EQ(Iy_pos, 95);
  EXPECT_EQ(IGraphic, CalculatorTable[3].bitmap);
}

}  // namespace
