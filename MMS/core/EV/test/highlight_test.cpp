// Highlighting text objects in the viewer: the text on the screen, the first
// item of a new screen, moving forward and back among the enabled items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evextract.h"
#include "mmsdevtest.h"
#include "ppfixture.h"

namespace {

class HighlightTest : public PpTest {
 protected:
  // Lines of 12 pixels: 1 "a@b.cd" (0-5), 2 "xx" (7-8), 3 "+12345" (10-15),
  // 4 "yy" (17-18), 5 "www.ab.c" (20-27); objects 1 mail, 2 number, 3 URL.
  void SetUp() override {
    PpTest::SetUp();
    const std::u16string s = u"a@b.cd\nxx\n+12345\nyy\nwww.ab.c";
    text_.assign(s.begin(), s.end());
    const V3_MRegion region{{0, 21}, 90, 60};
    ASSERT_EQ(DM_SetTextNode(text_.data(), static_cast<u16>(text_.size()), 0, &lines_, 60, &region), V3_ENoError);
    view_ = {MTrue, 0x3F, text_.data(), static_cast<u16>(text_.size()), &lines_, 0, 21, 24};
    slide_.omh.freeFunc = FreeExtractableInSlide;
  }
  void TearDown() override {
    FreeExtractableInSlide(&slide_);
    DM_FreeTextLines(&lines_);
    PpTest::TearDown();
  }
  std::string Screen(MInt32 scroll) {
    view_.scrollPosition = scroll;
    S_SCREEN_INFO* s = DM_GetVisibleScreenInfo(&view_);
    const std::string r = std::to_string(s->startScrcursorOffsetBase) + "-" +
                          std::to_string(s->endScrcursorOffsetBase) + " " + std::to_string(s->endoffirstLncursorOffsetBase) + "," +
                          std::to_string(s->startodlastLncursorOffsetBase);
    MMS_MemMgr_Deallocate(s);
    return r;
  }
  static std::string Item(const EV_S_HIGHLIGHT_INFO& h) {
    if (h.uLenOfTxtObj == 0) return "none";
    return std::to_string(h.uObjIndex) + "@" + std::to_string(h.uCursorPos) + "+" + std::to_string(h.uLenOfTxtObj);
  }
  std::vector<UCS2> text_;
  DM_S_TEXT_LINES lines_{};
  EV_S_HIGHLIGHT_VIEW view_{};
  EV_S_EXTRACTABLE_IN_SLIDE slide_{};
};

TEST_F(HighlightTest, TextOnTheScreen) {
  EXPECT_EQ(Screen(0), "0-8 5,7");  // lines 1 and 2
  EXPECT_EQ(getFirstVisibleLine(&view_), 1u);
  EXPECT_EQ(getLastVisibleLine(&view_), 2u);
  EXPECT_EQ(Screen(24), "10-18 15,17");  // lines 3 and 4
  EXPECT_EQ(Screen(48), "20-27 27,20");  // line 5 alone
  EXPECT_EQ(Screen(60), "0-0 0,0");      // no whole line
  view_.pLines = nullptr;
  EXPECT_EQ(Screen(0), "0-0 0,0");
}

TEST_F(HighlightTest, FirstItemOfANewScreenAndMoves) {
  EV_S_HIGHLIGHT_INFO stored{};
  // A new slide: the first item of any kind on the screen.
  view_.eHighlightExtractableText = ENumber;
  ASSERT_EQ(DM_GetExtractObjList(&view_, &slide_, &stored, MTrue), V3_ENoError);
  ASSERT_NE(slide_.pTextInfo, nullptr);
  EXPECT_EQ(slide_.pTextInfo->NumOfObjects, 4);
  EXPECT_EQ(Item(stored), "1@0+6");
  EXPECT_EQ(stored.nCursorOffset, 0);
  EXPECT_EQ(stored.nAnchorOffset, 6);
  // Only numbers enabled: none on lines 1 and 2, the number on lines 3 and 4.
  stored = {};
  ASSERT_EQ(DM_GetExtractObjList(&view_, &slide_, &stored, MFalse), V3_ENoError);
  EXPECT_EQ(Item(stored), "none");
  view_.scrollPosition = 24;
  ASSERT_EQ(DM_GetExtractObjList(&view_, &slide_, &stored, MFalse), V3_ENoError);
  EXPECT_EQ(Item(stored), "2@10+6");
  // Moves among every kind on lines 3 to 5.
  view_.eHighlightExtractableText = 0x3F;
  const struct {
    u16 from, fromLen;  // current item, 0 0: none
    u16 S, E, F, L;     // screen
    u8 forward;
    const char* to;
  } cases[] = {
      {10, 6, 10, 27, 15, 20, 1, "3@20+8"},  // the next item is on the screen
      {20, 8, 10, 27, 15, 20, 1, "3@20+8"},  // no next one: the current stays
      {20, 8, 10, 27, 15, 20, 0, "2@10+6"},  // back
      {20, 8, 17, 27, 18, 20, 0, "3@20+8"},  // the previous one is off the screen
      {0, 6, 10, 27, 15, 20, 1, "2@10+6"},   // the current one scrolled away
      {0, 0, 17, 18, 18, 17, 1, "none"},     // nothing on the screen
  };
  for (const auto& c : cases) {
    EV_S_HIGHLIGHT_INFO h{c.S, c.E, c.F, c.L, c.forward, c.from, c.fromLen, 0, 0, 0};
    ASSERT_EQ(ExtractCursorMovement(&view_, &slide_, &h), V3_ENoError);
    EXPECT_EQ(Item(h), c.to) << c.from << " " << c.S << "-" << c.E << " " << int(c.forward);
  }
  // Outside the viewer.
  view_.bViewerMode = MFalse;
  EV_S_HIGHLIGHT_INFO h{};
  EXPECT_EQ(ExtractCursorMovement(&view_, &slide_, &h), V3_EInvalidState);
  EXPECT_EQ(IdentifyExtractableItem(&view_, &slide_, &h), V3_EInvalidState);
}

TEST_F(HighlightTest, SlidesWithoutObjectsAndShortOfMemory) {
  const std::u16string plain = u"nothing here";
  std::vector<UCS2> t(plain.begin(), plain.end());
  view_.pText = t.data();
  view_.numOfChars = static_cast<u16>(t.size());
  EV_S_HIGHLIGHT_INFO stored{};
  ASSERT_EQ(DM_GetExtractObjList(&view_, &slide_, &stored, MTrue), V3_ENoError);
  EXPECT_EQ(Item(stored), "none");
  view_.pText = text_.data();
  view_.numOfChars = static_cast<u16>(text_.size());
  FreeExtractableInSlide(&slide_);
  UnderShortage([&] {
    EV_S_HIGHLIGHT_INFO h{};
    const V3_ESTATUS r = DM_GetExtractObjList(&view_, &slide_, &h, MTrue);
    FreeExtractableInSlide(&slide_);
    if (r != V3_ENoError) {
      EXPECT_EQ(r, V3_EOutOfMemory);
      return false;
    }
    return Item(h) == "1@0+6";
  });
}

}  // namespace

namespace {

TEST_F(HighlightTest, HighlightDrawnAndTakenBack) {
  // The URL wrapped over two lines of a narrow region, scrolled by 12.
  DM_FreeTextLines(&lines_);
  const std::u16string s = u"see www.abc.de";
  text_.assign(s.begin(), s.end());
  const V3_MRegion region{{0, 21}, 90, 48};
  ASSERT_EQ(DM_SetTextNode(text_.data(), static_cast<u16>(text_.size()), 0, &lines_, 48, &region), V3_ENoError);
  ASSERT_EQ(lines_.totalNumOfLines, 3u);  // "see", " www.abc", ".de"
  view_.scrollPosition = 12;
  EV_S_EXTRACTABLE_IN_SLIDE* ext = &slide_;
  auto& rec = mmsdevtest::Rec();
  ASSERT_EQ(DM_HighlightExtractObject(&view_, &lines_, &ext, 14, 4, 1), V3_ENoError);
  ASSERT_EQ(rec.highlights.size(), 2u);
  EXPECT_EQ(rec.highlights[0].pTopLeft.uX, 6);  // after the leading space
  EXPECT_EQ(rec.highlights[0].pTopLeft.uY, 33 - 12);
  EXPECT_EQ(rec.highlights[0].uWidth, 42);
  EXPECT_EQ(rec.highlights[1].pTopLeft.uY, 45 - 12);
  EXPECT_EQ(rec.highlights[1].uWidth, 18);
  ASSERT_EQ(rec.focus.size(), 2u);
  EXPECT_TRUE(rec.focus[0].slide);
  EXPECT_EQ(rec.focus[0].object, EEVTextObj);
  EXPECT_EQ(rec.focus[0].index, 1);
  DM_DeHighlightExtractObject(&view_, &lines_);
  ASSERT_EQ(rec.highlights.size(), 4u);  // the same regions again
  EXPECT_EQ(rec.highlights[2].pTopLeft.uY, rec.highlights[0].pTopLeft.uY);
  EXPECT_EQ(rec.highlights[3].uWidth, rec.highlights[1].uWidth);
  ASSERT_EQ(rec.focus.size(), 3u);
  EXPECT_FALSE(rec.focus[2].slide);
  EXPECT_EQ(rec.focus[2].object, EEVNoFocusedObj);
  for (const PP_S_LINK_LIST_NODE* p = lines_.pDispLines; p != nullptr; p = p->next)
    EXPECT_EQ(static_cast<const S_DISPLAY_TEXTDATA*>(p->pData)->highlightFlag, EEVNoHighlight);
}

}  // namespace
