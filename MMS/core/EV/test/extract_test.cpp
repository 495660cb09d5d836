// The extractable list over a parsed message and the object manager: slide
// images, sounds and texts, attachments with the names offered for saving,
// objects of unknown source, and shortage of memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "evextract.h"
#include "mmsdevtest.h"
#include "ppfixture.h"

namespace {

using mmsdevtest::Utf8;
using pptest::Bytes;
using pptest::Cat;
using pptest::Entry;
using pptest::Text;

// Builds one extraction source and lets the tests reshape it before calling ExtractableList. SetUp
// parses a five-part message, keeps the part ids in ids_ and creates an empty SMIL document. Tests
// then add slides and attachments that refer to those ids or to media object 21, and take the
// result of Source() as input. The fixture owns the parse session, the document and the attachment
// list until TearDown; a list filled by ExtractableList belongs to the test, which releases it
// through omh.freeFunc.
class ExtractTest : public PpTest {
 protected:
  // Marks a slide without that media: AddSlide then creates no image or sound object at all, which
  // differs from an object whose source is unknown.
  static constexpr PP_OBJECT_ID kNone = 0xFFFFFFFF;
  void SetUp() override {
    PpTest::SetUp();
    // Process id and test name keep test programs running side by side out of each other's
    // folders.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("evmedia." + std::to_string(::getpid()) + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    mmsdevtest::Rec().mediaDir = dir_.string();
    // The file length is what the list later reports as the sound's size, 700. The trailing 1 in
    // the media entry comes back as DrmInfo.
    std::ofstream(dir_ / "tone.amr", std::ios::binary) << std::string(700, 'A');
    mmsdevtest::Rec().media.push_back({21, EMtMimeAmr, "tone.amr", 1});
    // Parts: named, by Content-ID only, a bad name, "..", no name at all.
    const Bytes body = Cat({{0x84, 0xA3, 0x05},
                            Entry({0x9E}, Cat({{0x8E}, Text("photo.jpg")}), Bytes(1000, 'J')),
                            Entry({0x9E}, Cat({{0xC0, 0x22}, Text("<Img1>")}), {2}),
                            Entry({0x9E}, Cat({{0x8E}, Text("a:b.jpg")}), {3}),
                            Entry({0x9E}, Cat({{0x8E}, Text("..")}), {4}),
                            Entry({0x9E}, {}, {5})});
    ASSERT_EQ(Mime_OpenParserSession(pptest::Message(body), &h_), V3_ENoError);
    const std::vector<MIME_S_OBJECT_INFO_TABLE*> objs = pptest::Objects(h_);
    // Ids are kept in part order, so ids_[0] is photo.jpg, ids_[1] the part with only a Content-ID
    // and ids_[4] the part without any name.
    for (MIME_S_OBJECT_INFO_TABLE* o : objs) ids_.push_back(o->objId);
    ASSERT_EQ(ids_.size(), 5u);
    // The parser names parts without a location: take those names away.
    for (int k : {1, 4}) {
      // The table still belongs to the open session, so the pointer must be cleared once its
      // string is released. Without a location, part 1 has to fall back to its Content-ID and part
      // 4 to a generated name.
      MMS_MemMgr_Deallocate(objs[k]->pContLoc);
      objs[k]->pContLoc = nullptr;
    }
    doc_ = CreateSmilDoc();
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    FreeAttachmentList(attachments_);
    FreeSmilDoc(doc_);
    Mime_CloseParseSession(h_);
    PpTest::TearDown();
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing out of the teardown.
    std::filesystem::remove_all(dir_, ec);
  }
  // Appends a slide to doc_, which owns it; the returned pointer lets a test alter the slide
  // afterwards. A null text gives no text object, while "" gives one with zero characters. The
  // character count is the byte length of the argument, so texts here must stay ASCII.
  PP_S_SMIL_SLIDE* AddSlide(const char* text, PP_E_OBJECT_SRC_TYPE imageSrc, PP_OBJECT_ID image,
                            PP_E_OBJECT_SRC_TYPE soundSrc = ESrcTypeUnknown, PP_OBJECT_ID sound = kNone) {
    PP_S_SMIL_SLIDE* s = CreateSmilSlide();
    if (text != nullptr) {
      s->pText = CreateSmilTextObject();
      s->pText->pTxtData = GetUcs2String(text);
      s->pText->numOfChars = static_cast<u16>(std::string(text).size());
    }
    if (image != kNone) {
      s->pImage = CreateSmilImageObject();
      s->pImage->objSource = imageSrc;
      s->pImage->imageId = image;
    }
    if (sound != kNone) {
      s->pSound = CreateSmilSoundObject();
      s->pSound->objSource = soundSrc;
      s->pSound->soundID = sound;
    }
    Append(&doc_->pSmilSlide, s);
    // Append only links the node, so the document's own count has to be raised by hand.
    ++doc_->numOfSlides;
    return s;
  }
  void AddAttachment(PP_E_OBJECT_SRC_TYPE src, PP_OBJECT_ID id) {
    PP_S_MIME_OBJECT* o = CreatePPMimeObject(1);
    o->objSource = src;
    o->objId = id;
    Append(&attachments_, o);
  }
  // Adds at the tail, because slide numbers and attachment indexes in the results follow list
  // order. An empty list needs its head pointer set, hence the double pointer.
  static void Append(PP_S_LINK_LIST_NODE** list, void* data) {
    PP_S_LINK_LIST_NODE* n = CreateLLNode();
    n->pData = data;
    if (*list == nullptr) {
      *list = n;
      return;
    }
    PP_S_LINK_LIST_NODE* p = *list;
    while (p->next != nullptr) p = p->next;
    InsertIntoLLNode(p, n);
  }
  // Copies the current pointers, with no current slide. The attachment head is null until the
  // first AddAttachment, so a source taken earlier would miss the attachments.
  EV_S_EXTRACT_SOURCE Source() const { return {h_, doc_, attachments_, nullptr, 0}; }
  // A missing object yields a printable text, so a failed comparison reports it instead of
  // dereferencing null.
  static std::string Name(const EV_S_OBJECT_INFO* o) { return o == nullptr ? "(none)" : Utf8(o->pObjectName); }

  std::filesystem::path dir_;
  PP_MESSAGE_HANDLE h_ = 0;
  std::vector<PP_OBJECT_ID> ids_;
  PP_S_SMIL_DOC* doc_ = nullptr;
  PP_S_LINK_LIST_NODE* attachments_ = nullptr;
};

TEST_F(ExtractTest, WholeMessageListsSlideObjectsTextsAndAttachments) {
  AddSlide("mail a@b.com", EMessageParser, ids_[0], EMediaManager, 21);
  AddSlide("", ESrcTypeUnknown, kNone);  // empty text, no media: no entry
  AddSlide(nullptr, EMessageParser, ids_[1]);
  AddSlide("x", ESrcTypeUnknown, kNone);
  for (int k : {2, 3, 4}) AddAttachment(EMessageParser, ids_[k]);
  AddAttachment(EMediaManager, 21);
  EV_S_EXTRACTABLE_IN_MESSAGE out{};
  const EV_S_EXTRACT_SOURCE src = Source();
  ASSERT_EQ(ExtractableList(&src, EAllMessage, &out), V3_ENoError);
  // The slide total counts the empty second slide, but only three slides get entries. They keep
  // their places in the message, giving the numbers 1, 3 and 4.
  EXPECT_EQ(out.NumberOfSlides, 4);
  ASSERT_EQ(out.NumOfExtractableSlides, 3);
  const EV_S_EXTRACTABLE_IN_SLIDE* s = out.pExtractableInSlide;
  EXPECT_EQ(s[0].SlideNumber, 1);
  EXPECT_EQ(Name(s[0].pImageInfo), "photo.jpg");
  EXPECT_EQ(s[0].pImageInfo->ObjectSize, 1000u);
  EXPECT_EQ(s[0].pImageInfo->ObjectType, EMtMimeJpeg);
  EXPECT_EQ(s[0].pImageInfo->ObjectSource, EMessageParser);
  EXPECT_EQ(s[0].pImageInfo->ObjectId.ppObjectId, ids_[0]);
  EXPECT_EQ(Name(s[0].pSoundInfo), "tone.amr");
  EXPECT_EQ(s[0].pSoundInfo->ObjectSize, 700u);
  EXPECT_EQ(s[0].pSoundInfo->DrmInfo, 1);
  EXPECT_EQ(s[0].pSoundInfo->ObjectId.omObjectId, 21u);
  ASSERT_NE(s[0].pTextInfo, nullptr);
  ASSERT_EQ(s[0].pTextInfo->NumOfObjects, 2);
  EXPECT_EQ(s[0].pTextInfo->pTextObj[1].TextObjType, EMail);
  EXPECT_EQ(s[0].pTextInfo->pTextObj[1].LenOfObj, 7);
  EXPECT_EQ(s[1].SlideNumber, 3);
  EXPECT_EQ(Name(s[1].pImageInfo), "Img1");  // the Content-ID without < >
  EXPECT_EQ(s[1].pTextInfo, nullptr);
  EXPECT_EQ(s[2].SlideNumber, 4);
  ASSERT_NE(s[2].pTextInfo, nullptr);
  EXPECT_EQ(s[2].pTextInfo->NumOfObjects, 1);  // the whole text alone
  // Names no file could carry are replaced by generated ones.
  ASSERT_EQ(out.NumOfAttachments, 4);
  const std::vector<std::string> names = {Name(&out.pAttachmentsInMessage[0]), Name(&out.pAttachmentsInMessage[1]),
                                          Name(&out.pAttachmentsInMessage[2]), Name(&out.pAttachmentsInMessage[3])};
  for (int k = 0; k < 3; ++k) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(names[k].rfind("Ar", 0), 0u) << names[k];
    EXPECT_EQ(names[k].substr(names[k].size() - 4), ".jpg") << names[k];
  }
  EXPECT_NE(names[0], names[1]);
  EXPECT_EQ(names[3], "tone.amr");
  out.omh.freeFunc(&out);
  EXPECT_EQ(out.pExtractableInSlide, nullptr);
  EXPECT_EQ(out.pAttachmentsInMessage, nullptr);
  EXPECT_EQ(mmsdevtest::Rec().lockDepth, 0);
}

TEST_F(ExtractTest, UnknownSourcesAndEmptyMessages) {
  EV_S_EXTRACTABLE_IN_MESSAGE out{};
  // Nothing at all.
  EV_S_EXTRACT_SOURCE src = Source();
  ASSERT_EQ(ExtractableList(&src, EAllMessage, &out), V3_ENoError);
  EXPECT_EQ(out.NumOfExtractableSlides, 0);
  EXPECT_EQ(out.NumberOfSlides, 0);
  EXPECT_EQ(out.pExtractableInSlide, nullptr);
  EXPECT_EQ(out.NumOfAttachments, 0);
  // Slides without items only.
  AddSlide("", ESrcTypeUnknown, kNone);
  src = Source();
  ASSERT_EQ(ExtractableList(&src, EAllMessage, &out), V3_ENoError);
  EXPECT_EQ(out.NumOfExtractableSlides, 0);
  EXPECT_EQ(out.pExtractableInSlide, nullptr);
  // An image of unknown source drops that image only; an attachment of
  // unknown source drops the whole attachment list.
  PP_S_SMIL_SLIDE* unknown = AddSlide(nullptr, ESrcTypeUnknown, 99, EMediaManager, 21);
  AddAttachment(EMessageParser, ids_[0]);
  AddAttachment(ETextBuffer, 7);
  src = Source();
  // The error status still comes with a usable partial list, which has to be released. The first
  // attachment is valid, yet it goes too because the second has an unknown source.
  ASSERT_EQ(ExtractableList(&src, EAllMessage, &out), V3_EInvalidAttrib);
  ASSERT_EQ(out.NumOfExtractableSlides, 1);
  EXPECT_EQ(out.pExtractableInSlide[0].SlideNumber, 2);
  EXPECT_EQ(out.pExtractableInSlide[0].pImageInfo, nullptr);
  EXPECT_EQ(Name(out.pExtractableInSlide[0].pSoundInfo), "tone.amr");
  EXPECT_EQ(out.NumOfAttachments, 0);
  EXPECT_EQ(out.pAttachmentsInMessage, nullptr);
  out.omh.freeFunc(&out);
  // The current page alone: its number as given, no attachments.
  unknown->pSound->objSource = ESrcTypeUnknown;
  src = Source();
  // The second slide's list node. Its image and sound now both have unknown sources, yet the page
  // keeps its entry with both pointers null.
  src.pCurrentSlide = doc_->pSmilSlide->next;
  src.currentSlideNum = 2;
  ASSERT_EQ(ExtractableList(&src, ECurrentPage, &out), V3_EInvalidAttrib);
  ASSERT_EQ(out.NumOfExtractableSlides, 1);
  EXPECT_EQ(out.pExtractableInSlide[0].SlideNumber, 2);
  EXPECT_EQ(out.pExtractableInSlide[0].pSoundInfo, nullptr);
  EXPECT_EQ(out.NumberOfSlides, 2);
  EXPECT_EQ(out.NumOfAttachments, 0);
  out.omh.freeFunc(&out);
  // A lookup that fails otherwise ends the list with everything released.
  mmsdevtest::Rec().media.clear();
  unknown->pSound->objSource = EMediaManager;
  src = Source();
  // Object 21 no longer exists in the emptied media table. Unlike an unknown source, this leaves
  // no partial list, so there is nothing to release afterwards.
  EXPECT_EQ(ExtractableList(&src, EAllMessage, &out), V3_EIdNotFound);
  EXPECT_EQ(out.NumOfExtractableSlides, 0);
  EXPECT_EQ(out.pExtractableInSlide, nullptr);
  EXPECT_EQ(out.pAttachmentsInMessage, nullptr);
}

TEST_F(ExtractTest, ShortOfMemoryReleasesEverythingBuilt) {
  AddSlide("mail a@b.com or +4412345", EMessageParser, ids_[0], EMediaManager, 21);
  AddSlide("www.example.com", EMessageParser, ids_[1]);
  // Neither part has a usable name, so generating names also runs under shortage.
  AddAttachment(EMessageParser, ids_[2]);
  AddAttachment(EMessageParser, ids_[4]);
  const EV_S_EXTRACT_SOURCE src = Source();
  UnderShortage([&] {
    EV_S_EXTRACTABLE_IN_MESSAGE out{};
    // Starts every attempt from the same count, whatever earlier attempts or tests left there.
    gnContLocCount = 0;
    const V3_ESTATUS r = ExtractableList(&src, EAllMessage, &out);
    if (r != V3_ENoError) {
      EXPECT_EQ(r, V3_EOutOfMemory);
      EXPECT_EQ(out.NumOfExtractableSlides, 0);
      EXPECT_EQ(out.pExtractableInSlide, nullptr);
      EXPECT_EQ(out.pAttachmentsInMessage, nullptr);
      // False reports an attempt that ran out of memory, true one that completed. A failed attempt
      // must already have emptied out, so only the completed one calls freeFunc.
      return false;
    }
    EXPECT_EQ(out.NumOfExtractableSlides, 2);
    EXPECT_EQ(out.NumOfAttachments, 2);
    out.omh.freeFunc(&out);
    return true;
  });
}

TEST_F(ExtractTest, NameHelpers) {
  // One outer pair is removed, and only when both ends are present: "<<a>>" becomes "<a>", while a
  // lone "<" stays.
  const struct {
    const char* in;
    const char* out;
  } strip[] = {{"<a>", "a"}, {"<>", ""}, {"<a", "<a"}, {"a>", "a>"}, {"<", "<"}, {"", ""}, {"<<a>>", "<a>"}};
  for (const auto& c : strip) {
    UCS2* in = GetUcs2String(c.in);
    UCS2* out = StripLTGTChars(in);
    EXPECT_EQ(Utf8(out), c.out) << c.in;
    // The result is a separate string even when nothing was stripped, so both are released.
    MMS_MemMgr_Deallocate(out);
    MMS_MemMgr_Deallocate(in);
  }
  EXPECT_EQ(StripLTGTChars(nullptr), nullptr);
  UCS2* name = GetUcs2String("picture.gif");
  UCS2* copy = nullptr;
  // A length of 7 copies just "picture" from "picture.gif"; a length of 0, used next, means the
  // whole name.
  ASSERT_EQ(_SetObjectName(&copy, name, 7), V3_ENoError);
  EXPECT_EQ(Utf8(copy), "picture");
  MMS_MemMgr_Deallocate(copy);
  ASSERT_EQ(_SetObjectName(&copy, name, 0), V3_ENoError);
  EXPECT_EQ(Utf8(copy), "picture.gif");
  MMS_MemMgr_Deallocate(copy);
  // The variable still holds the released pointer here, so reading null afterwards shows that the
  // call stores a result even without a name.
  ASSERT_EQ(_SetObjectName(&copy, nullptr, 0), V3_ENoError);
  EXPECT_EQ(copy, nullptr);
  MMS_MemMgr_Deallocate(name);
}

}  // namespace
