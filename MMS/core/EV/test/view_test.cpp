// Drawing a laid-out slide: the visible text lines shifted by the scroll
// position, the selection, clearing within the client area, the cursor, the
// guard band, screen updates, the title and the scroll bar, as the device
// layer is called. (Characters 6 pixels wide, lines 12 high; client area
// (0,21)-(127,110).)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "evview.h"
#include "mmsdevtest.h"
#include "ppfixture.h"

namespace {

class ViewTest : public PpTest {
 protected:
  void SetUp() override {
    PpTest::SetUp();
    tree_ = CreateMsgTree(ESmilTree);
  }
  void TearDown() override {
    DM_ResetDisplay(&d_);
    FreeMsgTree(tree_);
    PpTest::TearDown();
  }
  // One slide of n lines "l1" ... in the mode, laid out.
  void Show(int n, DM_E_MODE mode) {
    std::u16string t;
    for (int k = 1; k <= n; ++k) t += (k > 1 ? u"\nl" : u"l") + std::u16string(1, static_cast<char16_t>('0' + k % 10));
    slide_ = CreateSmilSlide();
    slide_->pText = CreateSmilTextObject();
    auto* buf = static_cast<UCS2*>(MMS_MemMgr_Allocate(static_cast<MDword>((t.size() + 1) * 2)));
    ASSERT_NE(buf, nullptr);
    for (size_t k = 0; k < t.size(); ++k) buf[k] = t[k];
    buf[t.size()] = 0;
    slide_->pText->pTxtData = buf;
    slide_->pText->numOfChars = static_cast<u16>(t.size());
    slide_->pText->txtColor = 0x001F;
    slide_->pText->txtFormat.bold = 1;
    PP_S_LINK_LIST_NODE* node = CreateLLNode();
    node->pData = slide_;
    tree_->messageDoc.pSmilDoc->pSmilSlide = node;
    tree_->messageDoc.pSmilDoc->numOfSlides = 1;
    d_.mode = mode;
    d_.pTree = tree_;
    ASSERT_EQ(DM_InitDisplay(&d_), V3_ENoError);
    d_.pSlide = slide_;
    d_.slideNum = 1;
    ASSERT_EQ(DM_CreateDisplayInfo(&d_, MTrue), V3_ENoError);
  }
  PP_S_MESSAGE_TREE* tree_ = nullptr;
  PP_S_SMIL_SLIDE* slide_ = nullptr;
  DM_S_DISPLAY d_{};
};

std::string Str(const V3_MRegion& r) {
  return std::to_string(r.pTopLeft.uX) + "," + std::to_string(r.pTopLeft.uY) + " " + std::to_string(r.uWidth) + "x" +
         std::to_string(r.uHeight);
}

TEST_F(ViewTest, VisibleLinesAreDrawnShiftedByTheScroll) {
  Show(20, EDMViewerMode);
  ASSERT_TRUE(d_.bEnableScrollBar);
  DM_ScrollDown(&d_);
  DM_ScrollDown(&d_);  // 24: lines 3 to 10
  auto& rec = mmsdevtest::Rec();
  VM_S_STATE st{EActive, EInactive, EInactive, EInactive, MFalse};
  ASSERT_EQ(VM_DrawText(&d_, &st), V3_ENoError);
  EXPECT_EQ(st.textState, EInactive);
  ASSERT_EQ(rec.clears.size(), 1u);  // the client area first
  EXPECT_EQ(Str(rec.clears[0]), "0,21 124x90");
  ASSERT_EQ(rec.texts.size(), d_.lines.endLineNum - d_.lines.startLineNum + 1);
  EXPECT_EQ(d_.lines.startLineNum, 3u);
  EXPECT_EQ(rec.texts[0].text, u"l3");
  EXPECT_EQ(rec.texts[0].at.uY, 21 + 2 * 12 - 24);
  EXPECT_EQ(rec.texts[0].at.uX, 0);
  EXPECT_EQ(rec.texts[0].style, 0x10);  // bold
  EXPECT_EQ(rec.texts[0].colour, 0x001F);
  EXPECT_EQ(rec.texts.back().at.uY, 21 + static_cast<int>(d_.lines.endLineNum - 1) * 12 - 24);
  // Drawn once: nothing more until it is made active again.
  ASSERT_EQ(VM_DrawText(&d_, &st), V3_ENoError);
  EXPECT_EQ(rec.texts.size(), d_.lines.endLineNum - d_.lines.startLineNum + 1);
  // Removing it clears the text region within the client area only.
  rec.clears.clear();
  st.textState = ERemove;
  ASSERT_EQ(VM_DrawText(&d_, &st), V3_ENoError);
  ASSERT_EQ(rec.clears.size(), 1u);
  EXPECT_EQ(Str(rec.clears[0]), "0,21 124x90");
  EXPECT_EQ(st.textState, EInactive);
  // Suspended: nothing.
  d_.bSuspended = MTrue;
  st.textState = EActive;
  const size_t before = rec.texts.size();
  ASSERT_EQ(VM_DrawText(&d_, &st), V3_ENoError);
  EXPECT_EQ(rec.texts.size(), before);
  EXPECT_EQ(st.textState, EActive);
}

TEST_F(ViewTest, SelectionAndCursorInTheEditor) {
  d_.cursorOffset = 4;  // start of "l2"
  d_.anchorOffset = 1;
  d_.bSelecting = MTrue;
  d_.cursorEvt = V3_EBNX_CursorRight;
  Show(3, EDMEditorMode);
  auto& rec = mmsdevtest::Rec();
  VM_S_STATE st{EActive, EInactive, EInactive, EActive, MTrue};
  ASSERT_EQ(VM_DrawText(&d_, &st), V3_ENoError);
  EXPECT_TRUE(rec.clears.empty());  // already clear
  EXPECT_EQ(rec.texts.size(), 3u);
  // The selected line feed after "l1": the end of line 1 highlighted.
  ASSERT_FALSE(rec.highlights.empty());
  EXPECT_EQ(rec.highlights[0].pTopLeft.uY, 21);
  rec.highlights.clear();
  ASSERT_EQ(VM_DrawCursor(&d_, &st), V3_ENoError);
  ASSERT_EQ(rec.highlights.size(), 1u);
  EXPECT_EQ(Str(rec.highlights[0]), std::to_string(d_.cursor.lineTop.uX) + ",33 1x12");
  EXPECT_EQ(st.cursorState, EInactive);
  st.cursorState = ERemove;
  ASSERT_EQ(VM_DrawCursor(&d_, &st), V3_ENoError);
  ASSERT_EQ(rec.clears.size(), 1u);
  EXPECT_EQ(Str(rec.clears[0]), Str(rec.highlights[0]));
}

TEST_F(ViewTest, ScreenUpdatesTitleAndScrollBar) {
  Show(20, EDMViewerMode);
  auto& rec = mmsdevtest::Rec();
  // Regions are shown within the client area only.
  const struct {
    V3_MRegion region;
    int updates;
    MInt16 top, bottom;
  } cases[] = {
      {{{0, 10}, 20, 50}, 1, 21, 30},
      {{{0, 100}, 40, 50}, 1, 100, 111},
      {{{0, 0}, 20, 50}, 0, 0, 0},
      {{{0, 120}, 5, 50}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    rec.regionUpdates.clear();
    VM_UpdateRegion(&d_, &c.region);
    ASSERT_EQ(static_cast<int>(rec.regionUpdates.size()), c.updates) << Str(c.region);
    if (c.updates == 0) continue;
    EXPECT_EQ(rec.regionUpdates[0].topLeft.uY, c.top);
    EXPECT_EQ(rec.regionUpdates[0].bottomRight.uY, c.bottom);
  }
  ASSERT_EQ(VM_RefreshScreen(&d_), V3_ENoError);
  EXPECT_EQ(rec.screenUpdates, 1);
  // The guard band has no height: nothing to clear.
  rec.clears.clear();
  ASSERT_EQ(VM_DrawGuardBand(&d_), V3_ENoError);
  EXPECT_TRUE(rec.clears.empty());
  // The title only when asked, its one-shot times cleared.
  d_.titleInfo.txtTimeInfo = 2;
  ASSERT_EQ(VM_UpdateTitleBar(&d_), V3_ENoError);
  EXPECT_TRUE(rec.titles.empty());
  d_.bUpdateTitleBar = MTrue;
  d_.titleInfo.txtTimeInfo = 2;
  ASSERT_EQ(VM_UpdateTitleBar(&d_), V3_ENoError);
  ASSERT_EQ(rec.titles.size(), 1u);
  EXPECT_EQ(rec.titles[0].txtTimeInfo, 2);
  EXPECT_EQ(d_.titleInfo.txtTimeInfo, 0);
  EXPECT_FALSE(d_.bUpdateTitleBar);
  // The scroll bar after paging.
  DM_PageDown(&d_);
  ASSERT_EQ(d_.eScrollPosUpdate, EEVScrollPosChanged);
  ASSERT_EQ(VM_SetScrollBarInfo(&d_), V3_ENoError);
  ASSERT_EQ(rec.scrolls.size(), 1u);
  EXPECT_EQ(rec.scrolls[0].PageSize, 240);
  EXPECT_EQ(rec.scrolls[0].ViewSize, 90);
  EXPECT_EQ(rec.scrolls[0].Position, 72);
  EXPECT_TRUE(rec.scrollBar);
  EXPECT_EQ(d_.eScrollPosUpdate, EEVScrollPosNoChange);
  d_.bEnableScrollBar = MFalse;
  ASSERT_EQ(VM_SetScrollBarInfo(&d_), V3_ENoError);
  EXPECT_FALSE(rec.scrollBar);
  EXPECT_EQ(rec.scrolls.size(), 1u);
}

// A white WBMP of the size.
std::string Wbmp(u16 w, u16 h) {
  std::string s{'\0', '\0', static_cast<char>(w), static_cast<char>(h)};
  return s + std::string(static_cast<size_t>((w + 7) / 8) * h, '\0');
}

TEST_F(ViewTest, PicturesAndTheirPlaceholders) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / ("evview." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "p.wbmp", std::ios::binary) << Wbmp(40, 30);
  std::ofstream(dir / "bad.jpg", std::ios::binary) << std::string(64, 'x');
  auto& rec = mmsdevtest::Rec();
  rec.mediaDir = dir.string();
  rec.media.push_back({1, EMtMimeWbmp, "p.wbmp"});
  rec.media.push_back({2, EMtMimeWbmp, "p.wbmp", 1});  // protected
  rec.media.push_back({3, EMtMimeJpeg, "bad.jpg"});
  rec.media.push_back({4, EMtUnknown, "p.wbmp"});
  rec.media.push_back({5, EMtMimeVideo3gpp, "bad.jpg"});
  g_fpCodecAllocate = MMS_MemMgr_Allocate;
  g_fpCodecDeallocate = MMS_MemMgr_Deallocate;
  const struct {
    u32 id;
    DM_E_MODE mode;
    V3_ESTATUS status;
    int width;  // of what is drawn, 0: nothing
  } cases[] = {
      {1, EDMViewerMode, V3_ENoError, 40},
      {2, EDMEditorMode, V3_ENoError, 16},  // placeholder 2
      {2, EDMViewerMode, V3_ENoError, 40},  // its content in the viewer
      {3, EDMViewerMode, V3_ENoError, 24},  // placeholder 4: corrupt
      {4, EDMViewerMode, V3_ENoError, 20},  // placeholder 3: no type
      {5, EDMViewerMode, V3_ENoError, 0},   // a video: not drawn here
      {99, EDMViewerMode, V3_EIdNotFound, 0},
  };
  for (const auto& c : cases) {
    DM_ResetDisplay(&d_);
    FreeMsgTree(tree_);
    tree_ = CreateMsgTree(ESmilTree);
    Show(3, c.mode);
    slide_->pImage = CreateSmilImageObject();
    slide_->pImage->objSource = EMediaManager;
    slide_->pImage->imageId = c.id;
    slide_->pImage->imageScaledHeight = 30;
    slide_->pImage->imageScaledWidth = 40;
    ASSERT_EQ(DM_CreateDisplayInfo(&d_, MFalse), V3_ENoError);
    rec.drawn.clear();
    VM_S_STATE st{EInactive, EActive, EInactive, EInactive, MTrue};
    EXPECT_EQ(VM_DrawImage(&d_, &st), c.status) << c.id;
    ASSERT_EQ(rec.drawn.size(), c.width != 0 ? 1u : 0u) << c.id << " " << int{c.mode};
    if (c.width == 0) continue;
    EXPECT_EQ(rec.drawn[0].bits.ImageWidth, c.width) << c.id;
    // At the image region's corner, below the 3 lines of text.
    EXPECT_EQ(rec.drawn[0].at.uY, 21 + 36) << c.id;
    EXPECT_EQ(st.imageState, EInactive);
  }
  // Without placeholder 4 a corrupt picture cannot be shown at all.
  rec.placeholder[4] = false;
  slide_->pImage->imageId = 3;
  rec.drawn.clear();
  VM_S_STATE st{EInactive, EActive, EInactive, EInactive, MTrue};
  EXPECT_EQ(VM_DrawImage(&d_, &st), V3_EInvalidMediaType);
  EXPECT_TRUE(rec.drawn.empty());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
