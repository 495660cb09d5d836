// Image sizes of the slides: natural sizes through the codecs, placeholders
// for protected, unreadable and placeholder-typed images, scaled sizes in a
// box, the largest sizes, a missing placeholder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "evimage.h"
#include "evmedia.h"
#include "mmsdevtest.h"
#include "ppfixture.h"

namespace {

using pptest::Bytes;

// Checks the image sizing calls on slides built in memory. SetUp writes small WBMP files,
// registers them with the media recorder and opens a parser session holding a broken JPEG part, so
// images can come from the media manager or from a message. Each test adds slides to doc_ through
// Add, runs a sizing call over the document or one image, and reads the results back through the
// returned image pointers.
class ImageTest : public evtest::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    OpenMediaDir("evimage");
    auto& rec = mmsdevtest::Rec();
    std::ofstream(dir_ / "small.wbmp", std::ios::binary) << evtest::Wbmp(40, 30);
    std::ofstream(dir_ / "wide.wbmp", std::ios::binary) << evtest::Wbmp(200, 100);
    std::ofstream(dir_ / "odd.bin", std::ios::binary) << evtest::Wbmp(40, 30);
    rec.media.push_back({1, EMtMimeWbmp, "small.wbmp"});
    rec.media.push_back({2, EMtMimeWbmp, "wide.wbmp"});
    // The bytes are the same valid 40x30 bitmap as small.wbmp, so a 20x20 result for this entry
    // can only come from its registered type, not from a decoding failure.
    rec.media.push_back({3, static_cast<u16>(DM_PLACEHOLDER_TYPE), "odd.bin"});
    // A part that says JPEG and is not one.
    const Bytes body = pptest::Cat({{0x84, 0xA3, 0x01}, pptest::Entry({0x9E}, {}, Bytes(64, 'x'))});
    ASSERT_EQ(Mime_OpenParserSession(pptest::Message(body), &h_), V3_ENoError);
    // The id comes from the open session, so tests that use it must pass h_ in their image
    // context.
    corrupt_ = pptest::Objects(h_)[0]->objId;
    doc_ = CreateSmilDoc();
  }
  void TearDown() override {
    FreeSmilDoc(doc_);
    Mime_CloseParseSession(h_);
    MediaTest::TearDown();
  }
  // The new slide goes to the end of the document's list. The returned pointer is borrowed: the
  // image stays attached to its slide, so callers must not free it.
  PP_S_SMIL_IMAGE_OBJECT* Add(PP_E_OBJECT_SRC_TYPE src, PP_OBJECT_ID id, u8 drm = 0) {
    PP_S_SMIL_SLIDE* s = CreateSmilSlide();
    s->pImage = CreateSmilImageObject();
    s->pImage->objSource = src;
    s->pImage->imageId = id;
    s->pImage->drmInfo = drm;
    PP_S_LINK_LIST_NODE* n = CreateLLNode();
    n->pData = s;
    if (doc_->pSmilSlide == nullptr) {
      doc_->pSmilSlide = n;
    } else {
      PP_S_LINK_LIST_NODE* p = doc_->pSmilSlide;
      while (p->next != nullptr) p = p->next;
      InsertIntoLLNode(p, n);
    }
    // The count is kept by hand beside the list and must grow with each node added.
    ++doc_->numOfSlides;
    return s->pImage;
  }
  // Gives natural size, then scaled size, each as width x height, so one string comparison checks
  // all four fields.
  static std::string Sizes(const PP_S_SMIL_IMAGE_OBJECT* i) {
    return std::to_string(i->imageWidth) + "x" + std::to_string(i->imageHeight) + " " +
           std::to_string(i->imageScaledWidth) + "x" + std::to_string(i->imageScaledHeight);
  }
  PP_MESSAGE_HANDLE h_ = 0;
  PP_OBJECT_ID corrupt_ = 0;
  PP_S_SMIL_DOC* doc_ = nullptr;
};

TEST_F(ImageTest, NaturalAndScaledSizesAndPlaceholders) {
  PP_S_SMIL_IMAGE_OBJECT* small = Add(EMediaManager, 1);
  PP_S_SMIL_IMAGE_OBJECT* wide = Add(EMediaManager, 2);
  // Same media as wide; only the protection flag differs, so the 16x16 result is due to that flag.
  PP_S_SMIL_IMAGE_OBJECT* locked = Add(EMediaManager, 2, 1);
  PP_S_SMIL_IMAGE_OBJECT* typed = Add(EMediaManager, 3);
  PP_S_SMIL_IMAGE_OBJECT* broken = Add(EMessageParser, corrupt_);
  DM_S_IMAGE_CTX editor{MFalse, h_};
  ASSERT_EQ(DM_SetImageHeightWidth(&editor, doc_), V3_ENoError);
  EXPECT_EQ(Sizes(small), "40x30 40x30");
  EXPECT_EQ(Sizes(wide), "200x100 200x100");
  EXPECT_EQ(Sizes(locked), "16x16 16x16");  // protected, outside the viewer
  EXPECT_EQ(Sizes(typed), "20x20 20x20");   // placeholder-typed
  EXPECT_EQ(Sizes(broken), "20x20 20x20");  // unreadable
  V3_MSize m{};
  DM_GetImageMaxHeightWidth(doc_, &m);
  EXPECT_EQ(m.uWidth, 200);
  EXPECT_EQ(m.uHeight, 100);
  // Scaled into the image region of 51 x 128.
  ASSERT_EQ(DM_SetImageScaledHeightWidth(&editor, doc_, 51, 128), V3_ENoError);
  EXPECT_EQ(Sizes(small), "40x30 40x30");
  // The box is given as height 51, width 128. Height is the tighter limit: 51/100 is below
  // 128/200, so the width becomes 200 * 51 / 100 = 102.
  EXPECT_EQ(Sizes(wide), "200x100 102x51");
  EXPECT_EQ(Sizes(locked), "16x16 16x16");
  // A 20x20 image would fit the box unscaled; the placeholder gets its own 16x16 scaled size while
  // the natural size stays.
  EXPECT_EQ(Sizes(typed), "20x20 16x16");
  EXPECT_EQ(Sizes(broken), "20x20 16x16");
  DM_GetImageMaxScaledHeightWidth(doc_, &m);
  EXPECT_EQ(m.uWidth, 102);
  EXPECT_EQ(m.uHeight, 51);
  // The viewer shows the protected image itself.
  DM_S_IMAGE_CTX viewer{MTrue, h_};
  DM_S_IMAGE_RENDER render{};
  ASSERT_EQ(DM_SetCurrentImageHeightWidth(&viewer, locked, &render), V3_ENoError);
  // The scaled size is rewritten too, replacing the 16x16 left by the earlier passes.
  EXPECT_EQ(Sizes(locked), "200x100 200x100");
  EXPECT_EQ(render.imageType, EMtMimeWbmp);
  EXPECT_EQ(render.frames, 1);
  ASSERT_EQ(DM_SetCurrentImageHeightWidth(&viewer, typed, &render), V3_ENoError);
  EXPECT_EQ(render.imageType, DM_PLACEHOLDER_TYPE);
}

TEST_F(ImageTest, UnknownSourcesAndMissingPlaceholders) {
  PP_S_SMIL_IMAGE_OBJECT* typed = Add(EMediaManager, 3);
  DM_S_IMAGE_CTX editor{MFalse, h_};
  mmsdevtest::Rec().placeholder[3] = false;
  EXPECT_EQ(DM_SetImageHeightWidth(&editor, doc_), V3_EInvalidMediaType);
  // Entry 3 is still off here, so the scaled call runs with both placeholders missing.
  mmsdevtest::Rec().placeholder[2] = false;
  EXPECT_EQ(DM_SetCurrentImgScaledHeightWidth(&editor, typed, 51, 128), V3_EInvalidMediaType);
  PP_S_SMIL_IMAGE_OBJECT* other = Add(ETextBuffer, 9);
  V3_MSize s{};
  EXPECT_EQ(GetImageHeightWidth(&editor, other, &s, nullptr), V3_EUnknownError);
  EXPECT_EQ(DM_SetCurrentImageHeightWidth(&editor, other, nullptr), V3_EInvalidArgument);
}

}  // namespace
