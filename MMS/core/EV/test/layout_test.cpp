// Slide layout and view: the client area, the regions of each layout, the
// scroll bar turned on with a second layout on the narrower area, scrolling
// and paging over text, tall images and a video below the text, the cursor
// kept on the screen, the title record, texts at the 16-bit limits.
// (Characters 6 pixels wide, lines 12 high; client area (0,21)-(127,110).)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "evlayout.h"
#include "evmedia.h"
#include "mmsdevtest.h"
#include "ppfixture.h"

namespace {

enum : u32 { kSmall = 1, kTall = 2, kVideo = 3, kMidi = 4 };

class LayoutTest : public evtest::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    OpenMediaDir("evlayout");
    auto& rec = mmsdevtest::Rec();
    std::ofstream(dir_ / "small.wbmp", std::ios::binary) << evtest::Wbmp(40, 30);
    std::ofstream(dir_ / "tall.wbmp", std::ios::binary) << evtest::Wbmp(100, 240);
    std::ofstream(dir_ / "clip.3gp", std::ios::binary) << std::string(64, 'v');
    rec.media.push_back({kSmall, EMtMimeWbmp, "small.wbmp"});
    rec.media.push_back({kTall, EMtMimeWbmp, "tall.wbmp"});
    rec.media.push_back({kVideo, EMtMimeVideo3gpp, "clip.3gp"});
    rec.media.push_back({kMidi, EMtMimeMidi, "clip.3gp"});
    tree_ = CreateMsgTree(ESmilTree);
  }
  void TearDown() override {
    DM_ResetDisplay(&d_);
    FreeMsgTree(tree_);
    MediaTest::TearDown();
  }
  PP_S_SMIL_DOC* Doc() { return tree_->messageDoc.pSmilDoc; }
  // A slide with the text (none when null) and the object manager's image
  // (none when 0).
  PP_S_SMIL_SLIDE* Slide(const char16_t* text, u32 image = 0, PP_E_OBJ_ORDER first = EPPNone) {
    PP_S_SMIL_SLIDE* s = CreateSmilSlide();
    s->eFirstObject = first;
    if (text != nullptr) SetText(s, std::u16string(text));
    if (image != 0) {
      s->pImage = CreateSmilImageObject();
      s->pImage->objSource = EMediaManager;
      s->pImage->imageId = image;
    }
    PP_S_LINK_LIST_NODE* n = CreateLLNode();
    n->pData = s;
    if (Doc()->pSmilSlide == nullptr) {
      Doc()->pSmilSlide = n;
    } else {
      PP_S_LINK_LIST_NODE* p = Doc()->pSmilSlide;
      while (p->next != nullptr) p = p->next;
      InsertIntoLLNode(p, n);
    }
    ++Doc()->numOfSlides;
    return s;
  }
  static void SetText(PP_S_SMIL_SLIDE* s, const std::u16string& t) {
    if (s->pText == nullptr) s->pText = CreateSmilTextObject();
    auto* buf = static_cast<UCS2*>(MMS_MemMgr_Allocate(static_cast<MDword>((t.size() + 1) * 2)));
    ASSERT_NE(buf, nullptr);
    for (size_t k = 0; k < t.size(); ++k) buf[k] = t[k];
    buf[t.size()] = 0;
    MMS_MemMgr_Deallocate(s->pText->pTxtData);
    s->pText->pTxtData = buf;
    s->pText->numOfChars = static_cast<u16>(t.size());
    s->pText->bufferSize = static_cast<u32>((t.size() + 1) * 2);
  }
  // Opens the slide as the display shows it.
  V3_ESTATUS Show(PP_S_SMIL_SLIDE* s, u16 num, DM_E_MODE mode = EDMViewerMode) {
    d_.mode = mode;
    d_.pTree = tree_;
    d_.imageCtx = DM_S_IMAGE_CTX{mode == EDMViewerMode ? MTrue : MFalse, 0};
    EXPECT_EQ(DM_InitDisplay(&d_), V3_ENoError);
    d_.pSlide = s;
    d_.slideNum = num;
    return DM_CreateDisplayInfo(&d_, MTrue);
  }
  // n lines of "line" text, one paragraph each.
  static std::u16string Lines(int n) {
    std::u16string t;
    for (int k = 0; k < n; ++k) t += (k != 0 ? u"\nline" : u"line");
    return t;
  }
  PP_S_MESSAGE_TREE* tree_ = nullptr;
  DM_S_DISPLAY d_{};
};

TEST_F(LayoutTest, ClientAreaUnderThirteenPixelsIsRefused) {
  for (const auto& [right, want] : {std::pair{11, V3_ESmallScreenWidth}, std::pair{12, V3_ENoError}}) {
    mmsdevtest::Rec().clientRect = V3_MRect{{0, 21}, {static_cast<MInt16>(right), 110}};
    DM_S_DISPLAY d{};
    EXPECT_EQ(DM_InitDisplay(&d), want) << right;
    DM_ResetDisplay(&d);
  }
  mmsdevtest::Rec().clientRect = V3_MRect{{0, 21}, {127, 110}};
  DM_S_DISPLAY d{};
  ASSERT_EQ(DM_InitDisplay(&d), V3_ENoError);
  EXPECT_EQ(d.screenHeight, 90u);
  EXPECT_EQ(d.screenWidth, 128u);
  EXPECT_EQ(d.layoutTop, 21u);
  EXPECT_EQ(d.lines.textLineHeight, 12u);
}

TEST_F(LayoutTest, RegionsOfEachLayout) {
  struct Case {
    const char* name;
    const char16_t* text;
    u32 image;
    PP_E_OBJ_ORDER first;
    DM_E_MODE mode;
    MInt32 textTop;
    u32 textHeight;
    MInt32 imageTop;
    u32 imageHeight, guardHeight;
    MInt32 guardTop;
    u32 root;
  };
  const Case cases[] = {
      // An empty editor slide keeps one line of text above the image.
      {"editor empty", nullptr, kSmall, EPPNone, EDMEditorMode, 21, 12, 33, 78, 0, 33, 90},
      {"text then image", u"ab\ncd", kSmall, EPPTextFirst, EDMViewerMode, 21, 24, 45, 66, 0, 45, 90},
      {"image then text", u"ab\ncd", kSmall, EPPImageFirst, EDMViewerMode, 51, 60, 21, 30, 0, 51, 90},
      {"tall image below text", u"ab", kTall, EPPTextFirst, EDMViewerMode, 21, 12, 33, 240, 0, 33, 252},
      {"text alone", u"ab", 0, EPPNone, EDMViewerMode, 21, 12, 33, 78, 0, 0, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeSmilSlideList(Doc()->pSmilSlide);
    Doc()->pSmilSlide = nullptr;
    Doc()->numOfSlides = 0;
    PP_S_SMIL_SLIDE* s = Slide(c.text, c.image, c.first);
    ASSERT_EQ(Show(s, 1, c.mode), V3_ENoError);
    EXPECT_EQ(d_.textRegion.top, c.textTop);
    EXPECT_EQ(d_.textRegion.height, c.textHeight);
    EXPECT_EQ(d_.imageRegion.top, c.imageTop);
    EXPECT_EQ(d_.imageRegion.height, c.imageHeight);
    EXPECT_EQ(d_.guardBand.top, c.guardTop);
    EXPECT_EQ(d_.guardBand.height, c.guardHeight);
    EXPECT_EQ(d_.rootHeight, c.root);
    EXPECT_EQ(Doc()->regionImage.top, c.imageTop);
    EXPECT_EQ(Doc()->height, c.root);
    DM_ResetDisplay(&d_);
    mmsdevtest::Rec().scrollBar = false;
  }
}

TEST_F(LayoutTest, OpeningAndPackingTakeEverySlide) {
  Slide(u"ab", kSmall);
  PP_S_SMIL_SLIDE* tall = Slide(Lines(3).c_str(), kTall);
  tall->pText->textLinesAdded = 2;
  d_.mode = EDMViewerMode;
  d_.pTree = tree_;
  d_.imageCtx = DM_S_IMAGE_CTX{MTrue, 0};
  ASSERT_EQ(DM_InitDisplay(&d_), V3_ENoError);
  ASSERT_EQ(DM_Initialize(&d_), V3_ENoError);
  EXPECT_EQ(d_.pSlide, static_cast<PP_S_SMIL_SLIDE*>(Doc()->pSmilSlide->pData));
  EXPECT_EQ(d_.slideNum, 1);
  EXPECT_TRUE(d_.bUpdateTitleBar);
  EXPECT_EQ(tall->pText->textLinesAdded, 0);
  EXPECT_EQ(tall->pImage->imageScaledHeight, 240);
  // Packing: the tallest image (240) under the tallest text (3 lines).
  d_.layout = ETextTop;
  ASSERT_EQ(DM_SetLayoutRegionHeight(&d_, MTrue), V3_ENoError);
  EXPECT_EQ(Doc()->regionText.height, 36);
  EXPECT_EQ(Doc()->regionImage.top, 21 + 36);
  EXPECT_EQ(Doc()->height, 36 + 240);
  // The displayed (first) slide alone, for display: 1 line and 30 rows.
  ASSERT_EQ(DM_CreateDisplayInfo(&d_, MTrue), V3_ENoError);
  EXPECT_EQ(Doc()->regionText.height, 12);
  EXPECT_EQ(Doc()->height, 90);
  d_.pTree = nullptr;
  EXPECT_EQ(DM_Initialize(&d_), V3_ENoMsgTree);
}

TEST_F(LayoutTest, ScrollBarTurnsOnAndTheTextIsLaidOutOnTheNarrowerArea) {
  // 21 characters: one line on 128 pixels, two on 124.
  std::u16string t = u"aaaaaaaaaaaaaaaaaaaaa";
  for (int k = 0; k < 9; ++k) t += u"\nx";
  PP_S_SMIL_SLIDE* s = Slide(t.c_str());
  ASSERT_EQ(Show(s, 1), V3_ENoError);
  EXPECT_EQ(mmsdevtest::Rec().scrollEnables, 1);
  EXPECT_TRUE(d_.bEnableScrollBar);
  EXPECT_EQ(d_.screenWidth, 124u);
  EXPECT_EQ(d_.lines.totalNumOfLines, 11u);
  EXPECT_EQ(d_.scrollInfo.PageSize, 132);
  EXPECT_EQ(d_.scrollInfo.ViewSize, 90);
  EXPECT_EQ(d_.scrollInfo.Position, 0);
  EXPECT_EQ(d_.lines.startLineNum, 1u);
  // A short slide turns it off again.
  PP_S_SMIL_SLIDE* s2 = Slide(u"short");
  ASSERT_EQ(Show(s2, 2), V3_ENoError);
  EXPECT_FALSE(d_.bEnableScrollBar);
  EXPECT_EQ(d_.screenWidth, 128u);
  EXPECT_EQ(mmsdevtest::Rec().scrollEnables, 1);
  // Without a scroll bar the keys do nothing.
  EXPECT_EQ(DM_UpdateScrollInfo(V3_EBNX_ScrollDown, &d_), V3_ENoError);
  EXPECT_EQ(d_.scrollPosition, 0);
  EXPECT_EQ(d_.eScrollPosUpdate, EEVScrollPosNoChange);
}

TEST_F(LayoutTest, ScrollingAndPagingText) {
  mmsdevtest::Rec().clientRect = V3_MRect{{0, 0}, {127, 127}};
  PP_S_SMIL_SLIDE* s = Slide(Lines(30).c_str());  // 360 pixels
  ASSERT_EQ(Show(s, 1), V3_ENoError);
  ASSERT_TRUE(d_.bEnableScrollBar);
  EXPECT_EQ(DM_UpdateScrollInfo(V3_EBNX_PageDown, &d_), V3_ENoError);
  EXPECT_EQ(d_.scrollPosition, 102);
  EXPECT_EQ(d_.scrollInfo.Position, 102);
  EXPECT_EQ(d_.eScrollPosUpdate, EEVScrollPosChanged);
  EXPECT_EQ(d_.lines.startLineNum, 9u);
  EXPECT_EQ(DM_UpdateScrollInfo(V3_EBNX_ScrollDown, &d_), V3_ENoError);
  EXPECT_EQ(d_.scrollPosition, 114);
  EXPECT_EQ(DM_UpdateScrollInfo(V3_EBNX_ScrollUp, &d_), V3_ENoError);
  EXPECT_EQ(d_.scrollPosition, 102);
  // Paging stops at the end of the content, and going up stops at 0.
  for (int k = 0; k < 5; ++k) DM_PageDown(&d_);
  EXPECT_EQ(d_.scrollPosition, 360 - 128 + 2);
  for (int k = 0; k < 5; ++k) DM_PageUp(&d_);
  EXPECT_EQ(d_.scrollPosition, 0);
  EXPECT_EQ(DM_UpdateScrollInfo(V3_EBNX_Exit, &d_), V3_ENotSupported);
  d_.pTree = nullptr;
  EXPECT_EQ(DM_UpdateScrollInfo(V3_EBNX_PageDown, &d_), V3_ENoMsgTree);
}

TEST_F(LayoutTest, TallImageAtTheTopScrollsByAQuarterAtMostAScreen) {
  struct Case {
    MInt16 bottom;  // of the client area
    MInt32 step;
  };
  // 240 / 4 = 60 on a 90-pixel screen; held to a 40-pixel screen.
  for (const Case c : {Case{110, 60}, Case{60, 40}}) {
    mmsdevtest::Rec().clientRect = V3_MRect{{0, 21}, {127, c.bottom}};
    FreeSmilSlideList(Doc()->pSmilSlide);
    Doc()->pSmilSlide = nullptr;
    Doc()->numOfSlides = 0;
    PP_S_SMIL_SLIDE* s = Slide(nullptr, kTall, EPPImageFirst);
    ASSERT_EQ(Show(s, 1), V3_ENoError);
    ASSERT_TRUE(d_.bEnableScrollBar);
    EXPECT_EQ(d_.layout, EImageTop);
    const MInt32 S = static_cast<MInt32>(d_.screenHeight);
    ASSERT_EQ(DM_ScrollDown(&d_), V3_ENoError);
    EXPECT_EQ(d_.scrollPosition, c.step) << S;
    for (int k = 0; k < 20; ++k) DM_ScrollDown(&d_);
    EXPECT_EQ(d_.scrollPosition, 240 - S) << S;
    DM_ScrollUp(&d_);
    EXPECT_EQ(d_.scrollPosition, 240 - S - c.step) << S;
    DM_ResetDisplay(&d_);
    mmsdevtest::Rec().scrollBar = false;
  }
}

TEST_F(LayoutTest, VideoBelowTallTextStartsOnAFreshScreenAndStopsTheScroll) {
  // A first slide whose text has no filler, then 20 lines (240 pixels):
  // three 90-pixel screens.
  Slide(u"first", kSmall);
  PP_S_SMIL_SLIDE* s = Slide(Lines(20).c_str(), kVideo, EPPTextFirst);
  ASSERT_EQ(Show(s, 2), V3_ENoError);
  ASSERT_TRUE(d_.bVideo);
  // floor(3 * 90 / 12) - 20 = 2, so three line feeds.
  EXPECT_EQ(s->pText->textLinesAdded, 3);
  EXPECT_EQ(s->pText->numOfChars, Lines(20).size() + 3);
  const MInt32 videoAt = d_.imageRegion.top - static_cast<MInt32>(d_.layoutTop);
  EXPECT_EQ(videoAt, 23 * 12);
  EXPECT_GE(videoAt, 3 * static_cast<MInt32>(d_.screenHeight));
  // Down line by line: every text line is seen, then the view jumps to the
  // video's top and stays there.
  MInt32 lastTextBottom = 0;
  for (int k = 0; k < 40; ++k) {
    if (d_.scrollPosition < videoAt) lastTextBottom = d_.scrollPosition + static_cast<MInt32>(d_.screenHeight);
    ASSERT_EQ(DM_ScrollDown(&d_), V3_ENoError);
  }
  EXPECT_EQ(d_.scrollPosition, videoAt);
  EXPECT_GE(lastTextBottom, 20 * 12);
  // Up from the video: the last screen of the real text, filler left out
  // (this slide's filler, not the first slide's).
  ASSERT_EQ(DM_ScrollUp(&d_), V3_ENoError);
  EXPECT_EQ(d_.scrollPosition, videoAt - static_cast<MInt32>(d_.screenHeight) - 3 * 12);
  EXPECT_EQ(mmsdevtest::Rec().renderStops, 1);
  // Laid out again, the filler is not added twice.
  ASSERT_EQ(DM_CreateDisplayInfo(&d_, MTrue), V3_ENoError);
  EXPECT_EQ(s->pText->textLinesAdded, 3);
  // Paging down from the top lands on the video too.
  for (int k = 0; k < 6; ++k) DM_PageDown(&d_);
  EXPECT_EQ(d_.scrollPosition, videoAt);
}

TEST_F(LayoutTest, VideoAtTheTopIsPassedToItsEndOnly) {
  PP_S_SMIL_SLIDE* s = Slide(Lines(20).c_str(), kVideo, EPPImageFirst);
  ASSERT_EQ(Show(s, 1), V3_ENoError);
  ASSERT_TRUE(d_.bVideo);
  ASSERT_EQ(d_.layout, EImageTop);
  const MInt32 end = s->pImage->imageScaledHeight;  // 20
  ASSERT_EQ(DM_ScrollDown(&d_), V3_ENoError);
  EXPECT_EQ(d_.scrollPosition, end);
  ASSERT_EQ(DM_ScrollUp(&d_), V3_ENoError);  // a text line back: the video partly in view
  EXPECT_EQ(d_.scrollPosition, end - 12);
  // Paging passes the rest of the video, not its whole height again.
  ASSERT_EQ(DM_PageDown(&d_), V3_ENoError);
  EXPECT_EQ(d_.scrollPosition, end);
  EXPECT_EQ(mmsdevtest::Rec().renderStops, 2);
  // Further down is text, by lines; never back up.
  ASSERT_EQ(DM_ScrollDown(&d_), V3_ENoError);
  EXPECT_EQ(d_.scrollPosition, end + 12);
}

TEST_F(LayoutTest, ScrollKeysMoveAmongTextObjectsInTheViewer) {
  // Two numbers on line 1, a web address on line 9; the screen shows 7 lines.
  std::u16string t = u"+441234 and +449876";
  for (int k = 0; k < 7; ++k) t += u"\nplain";
  t += u"\nsee www.example.org";
  for (int k = 0; k < 10; ++k) t += u"\nplain";
  PP_S_SMIL_SLIDE* s = Slide(t.c_str());
  auto& rec = mmsdevtest::Rec();
  const auto focused = [&] { return rec.focus.empty() || !rec.focus.back().slide ? -1 : rec.focus.back().index; };
  // Kinds disabled: the keys only scroll.
  ASSERT_EQ(Show(s, 1), V3_ENoError);
  ASSERT_NE(d_.pExtSlideInfo, nullptr);
  ASSERT_EQ(HighlightExtraxctableText(&d_), V3_ENoError);
  ASSERT_EQ(DM_UpdateScrollInfo(V3_EBNX_ScrollDown, &d_), V3_ENoError);
  EXPECT_EQ(d_.scrollPosition, 12);
  EXPECT_EQ(focused(), -1);
  // Every kind enabled.
  d_.eHighlightExtractableText = 0x3F;
  ASSERT_EQ(Show(s, 1), V3_ENoError);
  ASSERT_EQ(HighlightExtraxctableText(&d_), V3_ENoError);
  EXPECT_EQ(focused(), 1);
  const struct {
    V3_EVENT_ID key;
    MInt32 pos;
    int item;  // -1: none
  } steps[] = {
      {V3_EBNX_ScrollDown, 0, 2},    // the next number, on this screen
      {V3_EBNX_ScrollDown, 12, -1},  // none further: scrolled, line 1 gone
      {V3_EBNX_ScrollDown, 24, 3},   // the address came into view
      {V3_EBNX_ScrollDown, 36, 3},   // nothing further: it stays while on screen
      {V3_EBNX_ScrollUp, 24, 3},
  };
  for (const auto& c : steps) {
    ASSERT_EQ(DM_UpdateScrollInfo(c.key, &d_), V3_ENoError);
    EXPECT_EQ(d_.scrollPosition, c.pos);
    EXPECT_EQ(focused(), c.item) << "at " << c.pos;
  }
  // Paging: the first item of the new screen (the address on its top line),
  // or none.
  ASSERT_EQ(DM_UpdateScrollInfo(V3_EBNX_PageDown, &d_), V3_ENoError);
  EXPECT_EQ(d_.scrollPosition, 96);
  EXPECT_EQ(focused(), 3);
  ASSERT_EQ(DM_UpdateScrollInfo(V3_EBNX_PageDown, &d_), V3_ENoError);
  EXPECT_EQ(focused(), -1);
  for (int k = 0; k < 3; ++k) ASSERT_EQ(DM_UpdateScrollInfo(V3_EBNX_PageUp, &d_), V3_ENoError);
  EXPECT_EQ(d_.scrollPosition, 0);
  EXPECT_EQ(focused(), 1);
}

TEST_F(LayoutTest, ShortOfMemoryTheTextAndTheMemoryAreKept) {
  const std::u16string t = Lines(20) + u" call +441234";
  PP_S_SMIL_SLIDE* s = Slide(t.c_str(), kVideo, EPPTextFirst);
  d_.eHighlightExtractableText = 0x3F;
  MMS_MemMgr_Deallocate(s->pText->pTxtData);
  s->pText->pTxtData = nullptr;
  UnderShortage([&] {
    s->pText->textLinesAdded = 0;
    SetText(s, t);
    const V3_ESTATUS r = Show(s, 1);
    // The text is whole, with or without its filler.
    EXPECT_EQ(s->pText->numOfChars, t.size() + s->pText->textLinesAdded);
    for (size_t k = 0; k < t.size(); ++k) EXPECT_EQ(s->pText->pTxtData[k], t[k]) << k;
    for (u16 k = 0; k < s->pText->textLinesAdded; ++k) EXPECT_EQ(s->pText->pTxtData[t.size() + k], '\n');
    EXPECT_TRUE(r == V3_ENoError || r == V3_EOutOfMemory || r == V3_ENotEnoughSpaceForMMS) << r;
    DM_ResetDisplay(&d_);
    mmsdevtest::Rec().scrollBar = false;
    // The text's buffer is the slide's: count it as kept.
    MMS_MemMgr_Deallocate(s->pText->pTxtData);
    s->pText->pTxtData = nullptr;
    return r == V3_ENoError;
  });
}

TEST_F(LayoutTest, EditorKeepsTheCursorOnTheScreen) {
  PP_S_SMIL_SLIDE* s = Slide(Lines(20).c_str());
  d_.cursorOffset = static_cast<MInt32>(Lines(20).size());
  d_.cursorEvt = V3_EBNX_EndOfLine;
  ASSERT_EQ(Show(s, 1, EDMEditorMode), V3_ENoError);
  // The last line (top 21 + 19 * 12) ends at the bottom of the view.
  EXPECT_EQ(d_.cursor.lineNum, 20u);
  EXPECT_LE(d_.cursor.lineBottom.nY, d_.scrollPosition + 90 + 21);
  EXPECT_GE(d_.cursor.lineTop.nY, d_.scrollPosition + 21);
  EXPECT_GT(d_.scrollPosition, 0);
  // Back to the start: the view follows.
  d_.cursorOffset = 0;
  d_.cursorEvt = V3_EBNX_StartOfLine;
  ASSERT_EQ(DM_CursorHandler(&d_), V3_ENoError);
  EXPECT_EQ(d_.scrollPosition, 0);
  EXPECT_EQ(d_.lines.startLineNum, 1u);
  EXPECT_EQ(d_.titleInfo.cursorState, EV_STARTMSG | EV_STARTSLIDE | EV_STARTLINE | EV_STARTOFLINE);
}

TEST_F(LayoutTest, TitleRecord) {
  // No slides: start and end of the message.
  d_.mode = EDMEditorMode;
  d_.pTree = tree_;
  ASSERT_EQ(DM_InitDisplay(&d_), V3_ENoError);
  ASSERT_EQ(UpdateTitleBarInfo(&d_), V3_ENoError);
  EXPECT_EQ(d_.titleInfo.cursorState, 3);

  PP_S_SMIL_SLIDE* first = Slide(u"ab cd");
  first->dur = 5000;
  PP_S_SMIL_SLIDE* empty = Slide(nullptr);
  for (u16 type : {static_cast<u16>(EMtVCard), static_cast<u16>(EMtVCal), static_cast<u16>(EMtMimeJpeg)}) {
    PP_S_MIME_OBJECT* o = CreatePPMimeObject(1);
    o->contentType = type;
    PP_S_LINK_LIST_NODE* n = CreateLLNode();
    n->pData = o;
    n->next = tree_->pAttachment;
    tree_->pAttachment = n;
  }
  struct Case {
    PP_S_SMIL_SLIDE* slide;
    u16 num;
    MInt32 offset;
    V3_EVENT_ID evt;
    MInt16 state;
  };
  const Case cases[] = {
      {first, 1, 0, V3_EBNX_StartOfLine, EV_STARTMSG | EV_STARTSLIDE | EV_STARTLINE | EV_STARTOFLINE},
      {first, 1, 5, V3_EBNX_EndOfLine, EV_ENDSLIDE | EV_STARTLINE | EV_ENDOFLINE},
      {first, 1, 2, V3_EBNX_EndOfLine, EV_STARTLINE},
      {empty, 2, 0, V3_EBNX_StartOfLine, EV_STARTSLIDE | EV_ENDSLIDE | EV_ENDMSG},
  };
  for (const Case& c : cases) {
    d_.pSlide = c.slide;
    d_.slideNum = c.num;
    d_.cursorOffset = c.offset;
    d_.cursorEvt = c.evt;
    d_.bUpdateTitleBar = MTrue;
    ASSERT_EQ(DM_CreateDisplayInfo(&d_, MTrue), V3_ENoError);
    EXPECT_EQ(d_.titleInfo.cursorState, c.state) << c.num << " at " << c.offset;
  }
  d_.pSlide = first;
  d_.slideNum = 1;
  ASSERT_EQ(UpdateTitleBarInfo(&d_), V3_ENoError);
  EXPECT_EQ(d_.titleInfo.numSlides, 2);
  EXPECT_EQ(d_.titleInfo.numThisSlide, 1);
  EXPECT_EQ(d_.titleInfo.slideDuration, 5000u);
  EXPECT_EQ(d_.titleInfo.timerInfo, eTimerEnable);
  EXPECT_EQ(d_.titleInfo.soundInfo, eNoSound);
  EXPECT_EQ(d_.titleInfo.numberOfVCards, 1);
  EXPECT_EQ(d_.titleInfo.numberOfVCals, 1);
  EXPECT_EQ(d_.titleInfo.numberOfAttachments, 3);
  d_.pSlide = empty;
  ASSERT_EQ(UpdateTitleBarInfo(&d_), V3_ENoError);
  EXPECT_EQ(d_.titleInfo.timerInfo, eTimerManual);
  // Sounds: a melody, a protected melody outside the viewer, another type,
  // an unknown source.
  struct Sound {
    u32 id;
    u8 drm;
    PP_E_OBJECT_SRC_TYPE src;
    DM_E_MODE mode;
    V3_ESTATUS status;
    EV_E_TITLE_SOUND_INFO info;
  };
  const Sound sounds[] = {
      {kMidi, 0, EMediaManager, EDMEditorMode, V3_ENoError, eSoundFormatSupported},
      {kMidi, 1, EMediaManager, EDMEditorMode, V3_ENoError, eDrmSetSound},
      {kMidi, 1, EMediaManager, EDMViewerMode, V3_ENoError, eSoundFormatSupported},
      {kVideo, 0, EMediaManager, EDMEditorMode, V3_ENoError, eSoundFormatNotSupported},
      {kMidi, 0, ETextBuffer, EDMEditorMode, V3_EUnknownError, eNoSound},
  };
  empty->pSound = CreateSmilSoundObject();
  for (const Sound& c : sounds) {
    empty->pSound->soundID = c.id;
    empty->pSound->drmInfo = c.drm;
    empty->pSound->objSource = c.src;
    d_.mode = c.mode;
    EXPECT_EQ(UpdateTitleBarInfo(&d_), c.status) << c.id;
    EXPECT_EQ(d_.titleInfo.soundInfo, c.info) << c.id << " " << int{c.drm};
  }
  FreeSmilSoundObject(empty->pSound);
  empty->pSound = nullptr;
  // The viewer shows no cursor.
  d_.mode = EDMViewerMode;
  ASSERT_EQ(UpdateTitleBarInfo(&d_), V3_ENoError);
  EXPECT_EQ(d_.titleInfo.cursorState, 0);
}

TEST_F(LayoutTest, TextsAtTheSixteenBitLimits) {
  struct Case {
    const char* name;
    std::u16string text;
    V3_ESTATUS status;
    u16 filler;
  };
  const Case cases[] = {
      // 72,012 pixels of lines, past 16 bits; the filler fits (801 screens
      // of 90: 7 line feeds).
      {"line feeds", std::u16string(6000, u'\n'), V3_ENoError, 7},
      // The filler would pass 65,535 characters: none.
      {"one long word", std::u16string(0xFFFF, u'w'), V3_ENoError, 0},
      // More segments than the engine's memory holds: refused, none kept.
      {"65,535 line feeds", std::u16string(0xFFFF, u'\n'), V3_ENotEnoughSpaceForMMS, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeSmilSlideList(Doc()->pSmilSlide);
    Doc()->pSmilSlide = nullptr;
    Doc()->numOfSlides = 0;
    PP_S_SMIL_SLIDE* s = Slide(c.text.c_str(), kVideo, EPPTextFirst);
    ASSERT_EQ(Show(s, 1), c.status);
    EXPECT_EQ(s->pText->textLinesAdded, c.filler);
    EXPECT_EQ(s->pText->numOfChars, c.text.size() + (c.filler != 0 ? c.filler : 0));
    if (c.status != V3_ENoError) {
      EXPECT_EQ(d_.lines.pDispLines, nullptr);
      continue;
    }
    const s64 t = static_cast<s64>(d_.lines.totalNumOfLines) * 12;
    EXPECT_EQ(d_.contentHeight, t + d_.imageRegion.height);
    // The 16-bit scroll record is held at its limit.
    const auto held = [](s64 v) { return static_cast<u16>(v > 0xFFFF ? 0xFFFF : v); };
    EXPECT_EQ(d_.scrollInfo.PageSize, held(d_.contentHeight));
    // Far down: positions stay exact in 32 bits.
    d_.scrollPosition = static_cast<MInt32>(t - 200);
    ASSERT_EQ(DM_PageDown(&d_), V3_ENoError);
    EXPECT_EQ(d_.scrollPosition, t - 200 + 72);
    EXPECT_EQ(d_.scrollInfo.Position, held(t - 200 + 72));
    EXPECT_GE(d_.lines.startLineNum, d_.lines.totalNumOfLines - 10);
    DM_ResetDisplay(&d_);
    mmsdevtest::Rec().scrollBar = false;
  }
}

}  // namespace
