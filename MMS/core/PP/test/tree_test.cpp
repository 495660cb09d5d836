// Message tree records: document layout on the client area, constructor
// defaults, releases.
#include "ppfixture.h"

namespace {

using pptest::Utf8;

// Builds message tree records through their constructors, checks the values these leave, and
// releases them again. Release goes either through the freeFunc in a record's oms header or
// through the free function called by name, and both have to give back what the record holds. The
// client rectangle in the device record steers the layout, so it has to be set before a tree is
// created.
class TreeTest : public PpTest {};

struct Layout {
  V3_MRect rect;
  u16 height, width, textTop, textHeight, imageTop, imageHeight;
};

TEST_F(TreeTest, SmilDocumentSplitsTheClientAreaIntoTextAboveImage) {
  // The corners are inclusive: rows 21 to 110 give 110 - 21 + 1 = 90. The text gets half of that
  // rounded down, 45 rows from row 21, and the image starts at 21 + 45 = 66. With 113 rows the
  // text gets 56 and the image takes the odd one, 57.
  const Layout cases[] = {
      {{{0, 0}, {127, 111}}, 112, 128, 0, 56, 56, 56},
      {{{0, 0}, {127, 112}}, 113, 128, 0, 56, 56, 57},
      {{{0, 21}, {127, 110}}, 90, 128, 21, 45, 66, 45},
  };
  for (const Layout& c : cases) {
    mmsdevtest::Rec().clientRect = c.rect;
    PP_S_MESSAGE_TREE* t = CreateMsgTree(ESmilTree);
    ASSERT_NE(t, nullptr);
    const PP_S_SMIL_DOC* d = t->messageDoc.pSmilDoc;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->height, c.height);
    EXPECT_EQ(d->width, c.width);
    EXPECT_EQ(d->bgColor, 0xFFFF);
    EXPECT_EQ(d->regionText.top, c.textTop);
    EXPECT_EQ(d->regionText.height, c.textHeight);
    EXPECT_EQ(d->regionImage.top, c.imageTop);
    EXPECT_EQ(d->regionImage.height, c.imageHeight);
    EXPECT_EQ(d->regionImage.width, c.width);
    EXPECT_EQ(Utf8(d->regionText.regionId), "Text");
    EXPECT_EQ(Utf8(d->regionImage.regionId), "Image");
    EXPECT_EQ(d->regionText.fit, ESmilFitHidden);
    EXPECT_EQ(d->regionImage.unitTopInPixel, 1);
    EXPECT_EQ(d->regionGuardBand.height, 0);
    EXPECT_EQ(d->regionGuardBand.regionId, nullptr);
    EXPECT_EQ(t->oms.freeFunc, FreeMsgTree);
    EXPECT_EQ(d->oms.freeFunc, FreeSmilDoc);
    t->oms.freeFunc(t);
  }
}

TEST_F(TreeTest, ConstructorsSetTheirDefaultsAndReleaseHeaders) {
  PP_S_SMIL_TEXT_OBJECT* tx = CreateSmilTextObject();
  PP_S_SMIL_IMAGE_OBJECT* im = CreateSmilImageObject();
  PP_S_SMIL_SOUND_OBJECT* so = CreateSmilSoundObject();
  PP_S_SMIL_SEQ_DESCRIPTER* sq = CreateSmilSeqDescp();
  PP_S_MIME_OBJECT* mo = CreatePPMimeObject(3);
  PP_S_OBJECT_ATTRIB* at = CreatePPObjectAttributes(2);
  PP_S_OBJECT_DATA* da = CreatePPObjectData(1);
  ASSERT_TRUE(tx && im && so && sq && mo && at && da);
  EXPECT_EQ(tx->textId, 0xFFFEu);
  EXPECT_EQ(tx->objSource, ETextBuffer);
  EXPECT_EQ(tx->endTime, 10000u);
  EXPECT_EQ(tx->txtFormat.smallOrBig, 1);
  EXPECT_EQ(tx->txtFormat.bold, 0);
  EXPECT_EQ(Utf8(tx->pRegionId), "Text");
  EXPECT_EQ(im->imageId, 0xFFFEu);
  EXPECT_EQ(im->objSource, EMessageParser);
  EXPECT_EQ(Utf8(im->pRegionId), "Image");
  EXPECT_EQ(so->soundID, 0xFFFEu);
  EXPECT_EQ(so->endTime, 10000u);
  EXPECT_EQ(sq->repeatCount, 1);
  EXPECT_EQ(sq->numOfSlides, 0);
  // Each element of the array needs the defaults and its own freeFunc, not just the first.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mo[i].objId, 0xFFFEu);
    EXPECT_EQ(mo[i].objSource, ESrcTypeUnknown);
    EXPECT_EQ(mo[i].oms.freeFunc, FreeMimeObject);
  }
  EXPECT_EQ(at[1].objId, 0xFFFEu);
  EXPECT_EQ(at[1].pContentId, nullptr);
  EXPECT_EQ(da->dataType, EPPBinary);
  // The header's address is passed as the record's, which works as long as oms is the record's
  // first member. For the arrays mo and at, one call on the first element has to release the whole
  // array.
  for (ORPHAN_MEM_HEADER* h : {&tx->oms, &im->oms, &so->oms, &sq->oms, &mo->oms, &at->oms, &da->oms})
    h->freeFunc(h);
}

// A tree with slides, objects, meta data, sequences and attachments is
// released whole through its header (the fixture checks nothing stays).
TEST_F(TreeTest, ReleasingATreeReleasesEverythingItHolds) {
  PP_S_MESSAGE_TREE* t = CreateMsgTree(ESmilTree);
  ASSERT_NE(t, nullptr);
  PP_S_SMIL_DOC* d = t->messageDoc.pSmilDoc;
  // Takes the address of the list head because the first node becomes the head itself, while later
  // nodes are linked in through the existing head.
  auto add = [](PP_S_LINK_LIST_NODE** head, void* rec) {
    PP_S_LINK_LIST_NODE* n = CreateLLNode();
    StoreInfoIntoLLNode(n, rec);
    if (*head == nullptr) *head = n;
    else InsertIntoLLNode(*head, n);
  };
  // Two slides make the release go past the head of the list.
  for (int i = 0; i < 2; ++i) {
    PP_S_SMIL_SLIDE* s = CreateSmilSlide();
    s->pText = CreateSmilTextObject();
    s->pText->pTxtData = pptest::U("hello");
    s->pImage = CreateSmilImageObject();
    s->pImage->pSmilName = pptest::U("a.jpg");
    s->pSound = CreateSmilSoundObject();
    add(&s->pRefList, CreateSmilMetaData());
    add(&d->pSmilSlide, s);
  }
  PP_S_META_DATA* m = CreateSmilMetaData();
  m->name = pptest::U("author");
  add(&d->pMetaList, m);
  add(&d->pSeqList, CreateSmilSeqDescp());
  add(&t->pAttachment, CreatePPMimeObject(1));
  t->oms.freeFunc(t);
}

TEST_F(TreeTest, XhtmlTreeKeepsItsDocumentAndUnknownTypesAreRefused) {
  PP_S_MESSAGE_TREE* t = CreateMsgTree(EXhtmlTree);
  ASSERT_NE(t, nullptr);
  PP_S_SMIL_DOC* doc = CreateSmilDoc();
  // The document stays the caller's: FreeMsgTree releases the attachment list of an XHTML tree but
  // not this document.
  t->messageDoc.pSmilDoc = doc;
  PP_S_LINK_LIST_NODE* n = CreateLLNode();
  StoreInfoIntoLLNode(n, CreatePPMimeObject(1));
  t->pAttachment = n;
  FreeMsgTree(t);
  // Reading doc is valid here only because the tree's release left it alone, so it still has to be
  // freed by name.
  EXPECT_EQ(doc->height, 90);  // still there
  FreeSmilDoc(doc);
  EXPECT_EQ(CreateMsgTree(3), nullptr);
  EXPECT_EQ(CreateMsgTree(0xFF), nullptr);
  // An EMS tree starts without a document, so its release has to cope with a null one.
  PP_S_MESSAGE_TREE* e = CreateMsgTree(EEmsTree);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->messageDoc.pEmsDoc, nullptr);
  FreeMsgTree(e);
  // Null does nothing.
  FreeMsgTree(nullptr);
  FreeSmilDoc(nullptr);
  FreeSmilSlide(nullptr);
  FreeObjectAttribute(nullptr);
  FreeObjectData(nullptr);
  FreeMimeObjectArray(nullptr);
  FreeAttachmentList(nullptr);
}

TEST_F(TreeTest, ConstructorsGiveNullAndKeepNothingWhenMemoryRunsOut) {
  // The step returns false when the constructor gave null, and true once a record was made and
  // released. After a failure the caller has no pointer to free, so the constructor itself must
  // undo what it had already allocated.
  UnderShortage([] {
    PP_S_MESSAGE_TREE* t = CreateMsgTree(ESmilTree);
    if (t == nullptr) return false;
    FreeMsgTree(t);
    return true;
  });
  UnderShortage([] {
    PP_S_SMIL_TEXT_OBJECT* o = CreateSmilTextObject();
    if (o == nullptr) return false;
    FreeSmilTextObject(o);
    return true;
  });
}

}  // namespace
