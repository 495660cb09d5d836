// Received messages on the test device's screen: the pixels of the text
// rows, the picture at its place, the title and the scroll bar, read where
// the layout put them (the project's 12-pixel font; client area rows 21 to
// 110). PNG snapshots of each slide of a three-slide message are kept in
// EV_ARTEFACTS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "evplay.h"
#include "mmscodecs.h"
#include "pictools.h"

namespace {

using evplay::Smil;

class ScreenTest : public evplay::PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    mmsdevtest::Rec().paint = true;
    mmsdevtest::UseProjectFont();
  }
  static bool Blank(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (mmsdevtest::ScreenPixel(x, y) != mmsdevtest::WHITE) return false;
    return true;
  }
  static int Inked(int x0, int y0, int x1, int y1, u16 colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += mmsdevtest::ScreenPixel(x, y) == colour;
    return n;
  }
  static std::string PngPath(const std::string& name) {
    std::filesystem::create_directories(EV_ARTEFACTS);
    return (std::filesystem::path(EV_ARTEFACTS) / name).string();
  }
};

// A picture of a few colours as the codecs decode it at its own size.
struct Decoded {
  std::vector<u8> png;
  MByte* image = nullptr;
  M_CODEC_INFO codec = nullptr;
  explicit Decoded(const pictools::Image& img) : png(pictools::EncodePng(img, false)) {
    const V3_MSize size{static_cast<u16>(img.h), static_cast<u16>(img.w)};
    const V3_MRegion at{{0, 0}, size.uHeight, size.uWidth};
    MUint delay = 0;
    V3_MRegion done{};
    EXPECT_EQ(PNGImageGet(png.data(), EMtMimePng, &size, nullptr, &at, 1, MTrue, &delay, &done, &codec,
                          static_cast<MDword>(png.size()), &image),
              V3_ENoError);
  }
  ~Decoded() { PNGImageDeallocate(&codec, EMtMimePng); }
};

TEST_F(ScreenTest, SlidesOfAMessageOnTheScreen) {
  const pictools::Image picture = pictools::Pattern(48, 32, 3);
  const std::string png = [&] {
    const std::vector<u8> b = pictools::EncodePng(picture, false);
    return std::string(b.begin(), b.end());
  }();
  std::string lines;
  for (int k = 1; k <= 12; ++k) lines += "line " + std::to_string(k) + "\n";
  Play({{"application/smil", "s.smil",
         Smil("<par dur=\"2000ms\"><img src=\"p.png\"/><text src=\"a.txt\"/></par>"
              "<par dur=\"2000ms\"><text src=\"b.txt\"/></par>"
              "<par dur=\"2000ms\"><img src=\"p.png\"/></par>")},
        {"image/png", "p.png", png},
        {"text/plain", "a.txt", "Hello"},
        {"text/plain", "b.txt", lines}});
  auto& rec = mmsdevtest::Rec();
  ASSERT_TRUE(mmsdevtest::WriteScreenPng(PngPath("slide1.png")));

  // Slide 1: the text's row on top, the picture below it pixel for pixel
  // as decoded; nothing else; the title says 1/3.
  const DM_S_DISPLAY& d = pEditor->displayInfo;
  Decoded dec(picture);
  ASSERT_NE(dec.image, nullptr);
  const int px = (128 - 48) / 2, py = d.imageRegion.top - d.scrollPosition;
  int same = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) same += mmsdevtest::ScreenPixel(px + x, py + y) == pictools::BufPixel(dec.image, x, y);
  EXPECT_EQ(same, 48 * 32);
  EXPECT_TRUE(Blank(0, py, px, py + 32));
  ASSERT_FALSE(rec.texts.empty());
  const auto& hello = rec.texts.back();
  EXPECT_EQ(hello.text, u"Hello");
  EXPECT_EQ(hello.at.uY, 21);
  EXPECT_LE(hello.at.uY + 12, py);
  EXPECT_GT(Inked(hello.at.uX, hello.at.uY, hello.at.uX + 40, hello.at.uY + 12, hello.colour), 20);
  EXPECT_TRUE(Blank(hello.at.uX + 40, hello.at.uY, 124, hello.at.uY + 12));
  EXPECT_TRUE(Blank(0, hello.at.uY + 12, 124, py));
  EXPECT_TRUE(Blank(0, py + 32, 124, 111));
  EXPECT_GT(Inked(0, 0, 128, 21, mmsdevtest::BLACK), 5);
  EXPECT_EQ(rec.titles.back().numThisSlide, 1);
  EXPECT_EQ(rec.titles.back().numSlides, 3);

  // Slide 2: twelve lines, seven on the screen, the scroll bar shown; after
  // paging the thumb has moved down.
  Until([] { return pEditor->currentSlideNum == 2; });
  ASSERT_TRUE(mmsdevtest::WriteScreenPng(PngPath("slide2.png")));
  ASSERT_TRUE(d.bEnableScrollBar);
  for (int row = 0; row < 7; ++row) {
    const int y = 21 + row * 12;
    EXPECT_GT(Inked(0, y, 60, y + 12, 0), 10) << "row " << row;
  }
  const auto thumbRows = [] {
    int first = -1;
    for (int y = 21; y < 111; ++y)
      if (mmsdevtest::ScreenPixel(126, y) == mmsdevtest::SCROLL_THUMB) return first = y;
    return first;
  };
  const int before = thumbRows();
  EXPECT_EQ(before, 21);
  Send(V3_EBNX_PageDown);
  EXPECT_GT(thumbRows(), before);
  EXPECT_GT(d.scrollPosition, 0);
  ASSERT_TRUE(mmsdevtest::WriteScreenPng(PngPath("slide2-paged.png")));

  // Slide 3: the picture alone; no trace of the text.
  Until([] { return pEditor->currentSlideNum == 3; });
  ASSERT_TRUE(mmsdevtest::WriteScreenPng(PngPath("slide3.png")));
  const int py3 = pEditor->displayInfo.imageRegion.top - pEditor->displayInfo.scrollPosition;
  EXPECT_EQ(mmsdevtest::ScreenPixel(px, py3), pictools::BufPixel(dec.image, 0, 0));
  EXPECT_TRUE(Blank(0, py3 + 32, 124, 111));
  EXPECT_EQ(rec.titles.back().numThisSlide, 3);
}

TEST_F(ScreenTest, PlaceholdersForPicturesThatCannotBeShown) {
  Play({{"application/smil", "s.smil", Smil("<par dur=\"2000ms\"><img src=\"p.jpg\"/></par>")},
        {"image/jpeg", "p.jpg", std::string("\xFF\xD8\xFF\xE0 broken", 11)}});
  // Corrupt: placeholder 4, green, 24 pixels square, centred.
  const int y = pEditor->displayInfo.imageRegion.top;
  EXPECT_EQ(Inked(52, y, 76, y + 24, mmsdevtest::PlaceholderColour(4)), 24 * 24);
  EXPECT_TRUE(Blank(0, y, 52, y + 24));
}

// The editor: typed text on the screen and the cursor bar blinking after
// it every 500 ms.
TEST_F(ScreenTest, EditorTextAndBlinkingCursor) {
  ASSERT_EQ(EV_CreateDocument(&spy_.evt, EMtMmsSmil, 77), V3_ENoError);
  Send(V3_EBNX_Resume);
  auto* slide = static_cast<EV_S_NEWSLIDE_INFO*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_NEWSLIDE_INFO)));
  slide->omh.freeFunc = MMS_MemMgr_Deallocate;
  slide->slideDuration = 5000;
  Send(V3_EBNX_InsertNewSlide, static_cast<MESSAGE_PARAM>(reinterpret_cast<uintptr_t>(slide)));
  for (char16_t c : std::u16string(u"Hi")) Send(V3_EBNX_Character, c);
  ASSERT_TRUE(spy_.got.empty());
  const DM_S_CURSOR& c = pEditor->displayInfo.cursor;
  const int x = c.lineTop.uX, top = c.lineTop.nY, bottom = c.lineBottom.nY;
  ASSERT_GT(x, 0);
  EXPECT_GT(Inked(0, top, x, bottom + 1, 0), 10);  // "Hi" left of the cursor
  std::vector<bool> bar;
  for (int k = 0; k < 4; ++k) {
    Advance(500);
    bar.push_back(Inked(x, top, x + 1, bottom + 1, static_cast<u16>(~mmsdevtest::WHITE)) == bottom - top + 1);
  }
  EXPECT_NE(bar[0], bar[1]);
  EXPECT_EQ(bar[0], bar[2]);
  EXPECT_EQ(bar[1], bar[3]);
  ASSERT_TRUE(mmsdevtest::WriteScreenPng(PngPath("editor.png")));
}

}  // namespace
