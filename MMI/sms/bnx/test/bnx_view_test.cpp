// The EMS objects' views and the view header's store icons on the LCD
// stand-in: preset pictures and animation frames against their table
// pictures, the frame timer, the extracted objects and the melody icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bnx.h"
#include "hostbus.h"
#include "hostlcd.h"
#include "rtkmsgtest.h"
#include "rtktimer.h"
#include "sms7media.h"

namespace {

u16 Px(int x, int y) { return vScreenMem[y * 128 + x]; }
void Fill(u16 c) { std::fill(vScreenMem, vScreenMem + 128 * 128, c); }
int Count(int x, int y, int w, int h, u16 c) {
  int n = 0;
  for (int r = y; r < y + h; ++r)
    for (int k = x; k < x + w; ++k) n += Px(k, r) == c;
  return n;
}

// The screen at (x, y) shows the table picture: a one-bit one black on
// white, a colour one with its magenta key showing `under` (-1: anything).
::testing::AssertionResult Shows(const IconTable_t& p, int x, int y, int under = 0) {
  for (int r = 0; r < p.height; ++r)
    for (int c = 0; c < p.width; ++c) {
      u16 want;
      if (p.version == 1) {
        want = (p.bitmap[(r / 8) * p.width + c] >> (r % 8) & 1) ? 0x0000 : 0xFFFF;
      } else {
        const u8* q = p.bitmap + 2 * (r * p.width + c);
        want = static_cast<u16>(q[0] | q[1] << 8);
        if (want == 0xF81F) {
          if (under < 0) continue;
          want = static_cast<u16>(under);
        }
      }
      if (Px(x + c, y + r) != want)
        return ::testing::AssertionFailure() << "pixel " << c << "," << r << " is " << Px(x + c, y + r) << " not "
                                             << want;
    }
  return ::testing::AssertionSuccess();
}

class BnxView : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostlcd_Reset();
    ASSERT_TRUE(hostlcd_AttachBus());
    lcd_SetWorkingScreen(0);
    LcdPattern = 0;
    gv_SmsObjectType = 0;
    gv_ExtractAllMedia = {};
    gv_ExtractedObjectRealIndex = 0;
    ExtractImage = {};
    Fill(0x1234);
  }
  void TearDown() override {
    gp_lk_BnxAnimTimer = nullptr;
    hostbus_Reset();
  }
  static u32 AnimTimer() { return RtkTimerExtractValue(lk_TimerId(TIMER_BRENIX_ANIM)); }
};

TEST_F(BnxView, PresetPicturesWithTheirNames) {
  gv_SmsObjectType = SMS_OBJ_PICTURE;
  for (u8 i : {0, 7, 31}) {
    Fill(0x1234);
    Bnx_DisplayPresetObject(i, 0);
    EXPECT_TRUE(Shows(EmsPictureTable[i], 56, 50)) << int{i};
    EXPECT_EQ(Count(0, 20, 128, 30, 0x0000), 128 * 30) << "the area cleared";
    EXPECT_GT(Count(0, 95, 128, 16, 0xFFFF), 20) << "the name on row 95";
    EXPECT_EQ(Count(0, 79, 128, 16, 0xFFFF), 0) << "one line";
    EXPECT_EQ(Px(0, 10), 0x1234) << "the title is the caller's";
  }
  EXPECT_EQ(AnimTimer(), 0u) << "a picture has no frames";
  Fill(0x1234);
  Bnx_DisplayPresetObject(32, 0);
  EXPECT_EQ(Px(60, 60), 0x1234) << "past the table nothing";
  gv_SmsObjectType = 0;
  Bnx_DisplayPresetObject(0, 0);
  EXPECT_EQ(Px(60, 60), 0x1234);
}

TEST_F(BnxView, PresetAnimationsStepTheirFramesOnTheTimer) {
  gv_SmsObjectType = SMS_OBJ_ANIMATION;
  Bnx_DisplayPresetObject(3, 0);
  EXPECT_TRUE(Shows(EmsAnimationTable[12], 40, 33, 0x0000));
  EXPECT_EQ(AnimTimer(), 55u + 1) << "55 ticks (the kernel counts the running one)";
  ASSERT_NE(gp_lk_BnxAnimTimer, nullptr);
  for (int f = 1; f <= 4; ++f) {
    gp_lk_BnxAnimTimer();  // the router's expiry
    EXPECT_TRUE(Shows(EmsAnimationTable[12 + f % 4], 40, 33, 0x0000)) << f;
    EXPECT_EQ(AnimTimer(), 56u);
  }
  // The small ones at (56, 60), one bit.
  Bnx_DisplayPresetObject(24, 2);
  EXPECT_TRUE(Shows(EmsAnimationTable[98], 56, 60, 0x0000));
  EXPECT_GT(Count(0, 95, 128, 16, 0xFFFF), 20) << "its name";
  // The preview's kind changed: the timer draws nothing more.
  gv_SmsObjectType = SMS_OBJ_PICTURE;
  Fill(0x1234);
  gp_lk_BnxAnimTimer();
  EXPECT_EQ(Px(60, 60), 0x1234);
}

TEST_F(BnxView, ExtractedObjectsAndTheMelodyIcon) {
  // A 16 x 8 picture in display form: the left column set.
  ExtractImage.v_Width = 16, ExtractImage.v_Height = 8, ExtractImage.v_Frames = 2;
  ExtractImage.v_FrameSize = 16;
  ExtractImage.v_X = 56, ExtractImage.v_Y = 61, ExtractImage.v_Duration = 1000;
  ExtractImage.a_Data[0] = 0xFF;       // frame 0: column 0
  ExtractImage.a_Data[16 + 15] = 0xFF;  // frame 1: column 15
  static const u8 kPic[] = {2}, kSkip[] = {8}, kMel[] = {4};
  gv_ExtractAllMedia.v_Count = 3;
  gv_ExtractAllMedia.a_Object[0] = {kPic, 1};
  gv_ExtractAllMedia.a_Object[1] = {kSkip, 1};
  gv_ExtractAllMedia.a_Object[2] = {kMel, 1};
  DisplayEmsPicture(0);
  EXPECT_EQ(Count(56, 59, 1, 8, 0x0000), 8) << "centred at (64 - w/2, 63 - h/2)";
  EXPECT_EQ(Count(57, 59, 15, 8, 0xFFFF), 15 * 8);
  EXPECT_LT(Count(0, 0, 128, 20, 0x1234), 128 * 20) << "the title drawn";

  gv_SmsObjectType = SMS_OBJ_ANIMATION;
  Bnx_DisplayPresetObject(25, 1);
  EXPECT_EQ(Count(71, 61, 1, 8, 0x0000), 8) << "frame 1 at its place";
  EXPECT_EQ(AnimTimer(), (1000u * 1000 / 4615) / 2 + 2) << "the frame's duration";
  gp_lk_BnxAnimTimer();
  EXPECT_EQ(Count(56, 61, 1, 8, 0x0000), 8) << "back to frame 0";
  // A record whose frames do not fit its data draws no frame.
  ExtractImage.v_FrameSize = 4;
  Fill(0x1234);
  DisplayEmsAnimation(0);
  EXPECT_EQ(Count(56, 61, 16, 8, 0x0000), 16 * 8) << "only the cleared area";

  Fill(0x1234);
  gv_ExtractedObjectRealIndex = 1;
  Bnx_DisplayMelodyIcon();
  const IconTable_t& m = SmsIconTable[ICON_SMS_MELODY];
  EXPECT_TRUE(Shows(m, (128 - m.width) / 2, 20 + (90 - m.height) / 2, 0x0000));
}

TEST_F(BnxView, TheViewHeaderShowsWhereTheMessageIsKept) {
  const IconTable_t& sim = SmsIconTable[ICON_SMS_STORE_SIM];
  const IconTable_t& phone = SmsIconTable[ICON_SMS_STORE_PHONE];
  struct {
    u8 location;
    const IconTable_t* at12;
    const IconTable_t* at30;
  } const cases[] = {{0, &sim, nullptr}, {1, &phone, nullptr}, {2, &sim, &phone}};
  for (const auto& c : cases) {
    Fill(0x1234);
    Bnx_Draw_SmsView(1, c.location, 0);
    // The title band's icons lie under the keyed corners.
    EXPECT_TRUE(Shows(*c.at12, 12, 20, -1)) << int{c.location};
    if (c.at30 != nullptr) EXPECT_TRUE(Shows(*c.at30, 30, 20, -1)) << int{c.location};
    else EXPECT_FALSE(Shows(phone, 30, 20, -1)) << "one icon";
  }
}

}  // namespace
