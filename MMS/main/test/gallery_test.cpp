// Gallery node on the test host: moves over a list with and without a
// header, animation repeats on the virtual clock, save, overwrite and delete
// after a confirmation through the file store, and a chosen item handed to
// the editor.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "emshost.h"
#include "emsedit.h"
#include "emsnav.h"

namespace {

const UCS2 kHeader[] = {'N', 'e', 'w', 0};

// The editor's and viewer's places: a node recording what it is given.
#pragma pack(push, 4)
struct Place {
  Node node;
};
#pragma pack(pop)
struct Given {
  MByte type, control;
  MByte width, animNo;
};
std::vector<Given> g_Given;
// What the place reports as its focused object.
NATIVEOBJECT g_Focus;
ESTATUS PlaceProcedure(Node*, u32 id, u32, MPARAM p) {
  if (id == EBNX_GetEmbeddedObjectCount) *reinterpret_cast<MBool*>(p) = g_Focus.valid;
  if (id == EBNX_GetEmbeddedObjectData) *reinterpret_cast<NATIVEOBJECT*>(p) = g_Focus;
  if (id == EBNX_InsertEmbeddedObjectData) {
    const auto* list = reinterpret_cast<const MEDIAITEMS*>(p);
    for (MByte k = 0; k < list->count; k++)
      g_Given.push_back({list->items[k].type, list->items[k].control, list->items[k].params->Anim.HSizePixels,
                         list->items[k].params->Anim.AnimNo});
  }
  return ENoError;
}
void PlaceDelete(Node* n) { MemMgr_Deallocate(n); }
ESTATUS PlaceLoad(Node* n, u32 id) {
  const ESTATUS r = Node_Load(n, id);
  n->Initialise = nullptr;
  return r;
}
ESTATUS PlaceNew(Node** out) {
  auto* p = static_cast<Place*>(MemMgr_Allocate(sizeof(Place)));
  Node_Setup(&p->node, NK_EDITOR, 7, {PlaceDelete, PlaceLoad, nullptr, Node_NoDraw, PlaceProcedure});
  *out = &p->node;
  return ENoError;
}

class EmsGallery : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    ASSERT_EQ(emshost::StartLayer(), ENoError);
    emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
    Node_News[NK_EDITOR] = PlaceNew;
    g_Given.clear();
    g_Focus = NATIVEOBJECT{};
    start_ = MemMgr_BytesInBlocks();
  }
  void TearDown() override {
    Navigator_Pop(100);
    Node_News[NK_EDITOR] = Editor_New;
    EXPECT_EQ(MemMgr_BytesInBlocks(), start_);
    emshost::SetClient(nullptr);
  }
  // A 16 x 16 1-bit picture of `frames` frames, frame k with its row k set.
  ANIM Picture(MByte frames, MByte repeat, MByte mark = 0xFF) {
    data_.assign((size_t)frames * 32, 0);
    for (MByte k = 0; k < frames; k++) data_[k * 32 + k * 2] = data_[k * 32 + k * 2 + 1] = mark;
    ANIM a{};
    a.frames = frames;
    a.bitsPerPixel = 1;
    a.HSizePixels = a.VSizePixels = 16;
    a.repeatCnt = repeat;
    a.Duration = 100;
    a.AnimData = data_.data();
    a.DataLength = (u32)data_.size();
    return a;
  }
  GalleryRequest* Request(MByte mediaType, MByte fsType, const UCS2* header, void* data = nullptr) {
    auto* r = static_cast<GalleryRequest*>(MemMgr_Allocate(sizeof(GalleryRequest)));
    *r = GalleryRequest{data, mediaType, 7, fsType, header, 0};
    return r;
  }
  GalleryNode* Top() {
    Node* n = Navigator_Foreground();
    return n != nullptr && n->kind == NK_GALLERY ? reinterpret_cast<GalleryNode*>(n) : nullptr;
  }
  u16 Stored(MByte type) { return FS_HowManyFiles(type, 3); }
  std::vector<MByte> data_;
  u32 start_ = 0;
};

TEST_F(EmsGallery, ListsWrapThroughTheirHeader) {
  for (int k = 0; k < 3; k++) {
    ANIM a = Picture(1, 0);
    ASSERT_EQ(FS_StoreNewMedia(FS_TYPE_PICTURE, 0, &a), ENoError);
  }
  struct Step {
    u32 key;
    MByte onHeader;
    u16 index;
  };
  // With a header: header -> 0 -> 1 -> 2 -> header, and back.
  const std::vector<Step> withHeader = {
      {EBNX_ScrollDown, 0, 0}, {EBNX_ScrollDown, 0, 1}, {EBNX_ScrollDown, 0, 2}, {EBNX_ScrollDown, 1, 0},
      {EBNX_ScrollUp, 0, 2},   {EBNX_ScrollUp, 0, 1},   {EBNX_ScrollUp, 0, 0},   {EBNX_ScrollUp, 1, 2},
      {EBNX_ScrollUp, 0, 2}};
  // Without: the last wraps to the first and back.
  const std::vector<Step> without = {{EBNX_ScrollUp, 0, 2}, {EBNX_ScrollDown, 1, 0}, {EBNX_ScrollDown, 0, 1}};
  for (const UCS2* header : {kHeader, static_cast<const UCS2*>(nullptr)}) {
    ASSERT_EQ(Navigator_Push(GALLERY_BROWSE_ROW, reinterpret_cast<MPARAM>(Request(4, FS_TYPE_PICTURE, header)), 0),
              ENoError);
    GalleryNode* g = Top();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(gEngineState, 8);
    EXPECT_EQ(g->count, 3);
    if (header != nullptr) {
      ASSERT_FALSE(emshost::Rec().texts.empty());
      EXPECT_EQ(emshost::Rec().texts.back().text, u"New");  // the header drawn as the first entry
    }
    for (const Step& s : header != nullptr ? withHeader : without) {
      ASSERT_EQ(ClientProcessMessage(s.key, 0, 0), ENoError);
      EXPECT_EQ(g->onHeader && header != nullptr, s.onHeader && header != nullptr);
      EXPECT_EQ(g->index, s.index);
    }
    Navigator_Pop(100);
  }
  // Row 29 is refused and leaves the request with its pusher.
  GalleryRequest* refused = Request(4, FS_TYPE_PICTURE, nullptr);
  EXPECT_EQ(Navigator_Push(29, reinterpret_cast<MPARAM>(refused), 0), EBadArgument);
  EXPECT_NE(MemMgr_BlockSize(refused), 0u);
  MemMgr_Deallocate(refused);
}

TEST_F(EmsGallery, AnimationRepeatsAndLoops) {
  auto& rec = emshost::Rec();
  struct Case {
    MByte repeat;
    int expiries;  // until the timer stops; -1: never
  };
  for (const Case c : {Case{2, 7}, Case{1, 3}, Case{0, -1}}) {
    SCOPED_TRACE(c.repeat);
    ANIM a = Picture(4, c.repeat);
    ASSERT_EQ(FS_StoreNewMedia(FS_TYPE_ANIMATION, 0, &a), ENoError);
    ASSERT_EQ(Navigator_Push(GALLERY_BROWSE_ROW + 1, reinterpret_cast<MPARAM>(Request(5, FS_TYPE_ANIMATION, nullptr)), 0),
              ENoError);
    GalleryNode* g = Top();
    ASSERT_NE(g, nullptr);
    const int x = g->position.uX, y = g->position.uY;
    EXPECT_EQ(emshost::Pixel(x, y), 1);  // frame 0: row 0
    EXPECT_EQ(rec.timerPeriod, 100u);
    int fired = 0;
    while (g->frameTimer != 0 && fired < 50) {
      emshost::AdvanceMs(100);
      fired++;
    }
    if (c.expiries < 0) {
      EXPECT_EQ(fired, 50);
      EXPECT_NE(g->frameTimer, 0u);
      Navigator_Pop(100);  // leaving stops it
      EXPECT_EQ(rec.timerDue, 0u);
    } else {
      EXPECT_EQ(fired, c.expiries);
      EXPECT_EQ(g->frame, 3);  // stays on the last frame
      EXPECT_EQ(emshost::Pixel(x, y + 3), 1);
      EXPECT_EQ(emshost::Pixel(x, y), 0);
      Navigator_Pop(100);
    }
    ASSERT_EQ(FS_DeleteAllMedia(), ENoError);
  }
}

TEST_F(EmsGallery, SaveOverwriteAndDeleteAfterAConfirmation) {
  struct Case {
    u32 row;
    const UCS2* header;
    u32 answerKey;  // on the confirmation: 0 yes, 2 no
    u16 left;       // pictures stored after it
    u32 backTo;     // the node in front at the end
    MByte mark;     // row 0's byte of the stored picture
  };
  const Case cases[] = {
      {GALLERY_SAVE_ROW, kHeader, 9, 2, NODE_VIEWER, 0xFF},              // a new file: no question
      {GALLERY_SAVE_ROW, nullptr, 0, 1, NODE_VIEWER, 0x81},              // overwrite, yes
      {GALLERY_SAVE_ROW, nullptr, 2, 1, GALLERY_SAVE_ROW, 0xFF},         // overwrite, no
      {GALLERY_BROWSE_ROW, nullptr, 0, 0, MEDIA_LIBRARY_ROW, 0},         // delete, yes
      {GALLERY_BROWSE_ROW, nullptr, 2, 1, GALLERY_BROWSE_ROW, 0xFF},     // delete, no
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.answerKey));
    ANIM stored = Picture(1, 0);
    ASSERT_EQ(FS_StoreNewMedia(FS_TYPE_PICTURE, 0, &stored), ENoError);
    std::vector<MByte> keep = data_;
    ANIM next = Picture(1, 0, 0x81);
    ASSERT_EQ(Navigator_Push(NODE_VIEWER, 0, 0), ENoError);
    ASSERT_EQ(Navigator_Push(MEDIA_LIBRARY_ROW, 0, 0), ENoError);
    ASSERT_EQ(Navigator_Push(c.row, reinterpret_cast<MPARAM>(Request(4, FS_TYPE_PICTURE, c.header, &next)), 0),
              ENoError);
    ASSERT_NE(Top(), nullptr);
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);  // Save (32/13) or Delete (30/10)
    ASSERT_EQ(Navigator_Foreground()->kind, NK_DIALOG);
    if (c.answerKey != 9) {
      ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, c.answerKey), ENoError);  // the confirmation
      if (c.answerKey == 0) {
        ASSERT_EQ(Navigator_Foreground()->kind, NK_DIALOG);  // the acknowledgement
      }
    }
    if (Navigator_Foreground()->kind == NK_DIALOG) {
      ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
    }
    ASSERT_NE(Navigator_Foreground(), nullptr);
    EXPECT_EQ(Navigator_Foreground()->id, c.backTo);
    EXPECT_EQ(Stored(FS_TYPE_PICTURE), c.left);
    if (c.left > 0) {
      u16 n = 0;
      FileInfo* list = nullptr;
      ASSERT_EQ(FS_ListFiles(FS_TYPE_PICTURE, 3, &n, &list), ENoError);
      ANIM got{};
      ASSERT_EQ(FS_RetrieveMedia(&list[0], &got), ENoError);
      EXPECT_EQ(got.AnimData[0], c.mark);
      FS_FreeFileInfo(list, n, 1);
    }
    Navigator_Pop(100);
    ASSERT_EQ(FS_DeleteAllMedia(), ENoError);
  }
}

TEST_F(EmsGallery, AChosenItemIsHandedToTheEditor) {
  ANIM a = Picture(1, 0);
  ASSERT_EQ(FS_StoreNewMedia(FS_TYPE_PICTURE, 0, &a), ENoError);
  struct Case {
    u32 row;
    MByte mediaType, fsType;
    int downs;
    MByte type;  // given to the editor
    MByte width, animNo;
  };
  const Case cases[] = {
      {GALLERY_PICK_ROW, 4, FS_TYPE_PICTURE, 1, NT_PICTURE, 16, 0},     // a stored picture
      {GALLERY_BUILTIN_ROW, 3, FS_TYPE_PICTURE, 1, NT_BUILTINPIC, 32, 1},  // built-in picture 1
      {GALLERY_BUILTIN_ROW + 1, 2, FS_TYPE_ANIMATION, 2, NT_PREDEFANIM, 16, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    g_Given.clear();
    ASSERT_EQ(Navigator_Push(NODE_EDITOR, 0, 0), ENoError);
    const UCS2* header = c.row == GALLERY_PICK_ROW ? kHeader : nullptr;
    ASSERT_EQ(Navigator_Push(c.row, reinterpret_cast<MPARAM>(Request(c.mediaType, c.fsType, header)), 0), ENoError);
    for (int k = 0; k < c.downs; k++) ASSERT_EQ(ClientProcessMessage(EBNX_ScrollDown, 0, 0), ENoError);
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);  // Select (29/3)
    ASSERT_EQ(g_Given.size(), 1u);
    EXPECT_EQ(g_Given[0].type, c.type);
    EXPECT_EQ(g_Given[0].control, 7);  // the request's reference byte
    EXPECT_EQ(g_Given[0].width, c.width);
    if (c.type != NT_PICTURE) {
      EXPECT_EQ(g_Given[0].animNo, c.animNo);
    }
    EXPECT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
    Navigator_Pop(100);
  }
  // The header of a pick list opens the built-in set; its sounds play.
  g_Given.clear();
  ASSERT_EQ(Navigator_Push(NODE_EDITOR, 0, 0), ENoError);
  ASSERT_EQ(Navigator_Push(GALLERY_PICK_ROW + 2, reinterpret_cast<MPARAM>(Request(6, FS_TYPE_MELODY, kHeader)), 0),
            ENoError);
  emshost::Rec().melodies.clear();
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
  ASSERT_NE(Top(), nullptr);
  EXPECT_EQ(Top()->node.id, GALLERY_BUILTIN_ROW + 2);
  EXPECT_EQ(Top()->count, BUILTIN_SOUNDS);
  ASSERT_FALSE(emshost::Rec().melodies.empty());
  EXPECT_EQ(emshost::Rec().melodies.back(), EMelodyNoteFormat);
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
  ASSERT_EQ(g_Given.size(), 1u);
  EXPECT_EQ(g_Given[0].type, NT_PREDEFSOUND);
  EXPECT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
}

// The media library: each kind's gallery when one is stored, else a dialog
// saying there is none.
TEST_F(EmsGallery, TheMediaLibraryOpensEachKindsGallery) {
  struct Case {
    u16 item;
    MByte fsType;
    const char16_t* title;
  };
  for (const Case c : {Case{0, FS_TYPE_PICTURE, u"Pictures"}, Case{1, FS_TYPE_ANIMATION, u"Animations"},
                       Case{2, FS_TYPE_MELODY, u"Melodies"}}) {
    SCOPED_TRACE(c.item);
    ASSERT_EQ(Navigator_Push(MEDIA_LIBRARY_ROW, 0, 0), ENoError);
    auto* menu = reinterpret_cast<MenuNode*>(Navigator_Foreground());
    ASSERT_EQ(menu->count, 3);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(menu->items[c.item].item->text)), c.title);
    menu->selected = c.item;
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
    auto* d = reinterpret_cast<DialogNode*>(Navigator_Foreground());
    ASSERT_EQ(d->node.kind, NK_DIALOG);  // none stored
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(d->text)), c.title);
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
    ASSERT_EQ(Navigator_Foreground(), &menu->node);
    ANIM a = Picture(c.fsType == FS_TYPE_ANIMATION ? 2 : 1, 0);
    SOUND tune{};
    static const MByte kTune[] = "BEGIN:IMELODY\r\nMELODY:c1\r\nEND:IMELODY\r\n";
    tune.SoundNo = 255;
    tune.iMelodyData = kTune;
    tune.iMelodyLength = sizeof kTune - 1;
    const void* media = c.fsType == FS_TYPE_MELODY ? static_cast<const void*>(&tune) : &a;
    ASSERT_EQ(FS_StoreNewMedia(c.fsType, 0, media), ENoError);
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->node.id, GALLERY_BROWSE_ROW + c.item);
    EXPECT_EQ(Top()->count, 1);
    // Deleted from its gallery: back in the library.
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);  // Delete (30/10)
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 0), ENoError);  // yes
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);  // the acknowledgement
    EXPECT_EQ(Navigator_Foreground(), &menu->node);
    EXPECT_EQ(Stored(c.fsType), 0);
    Navigator_Pop(100);
  }
  EXPECT_EQ(CountMedia(nullptr, 9, 0, 0), EInvalidMediaType);
}

// The editor's menu adds a stored or built-in object: its pick gallery with
// the built-in set behind the header.
TEST_F(EmsGallery, TheEditorsMenuAddsAPictureAnimationOrMelody) {
  ANIM a = Picture(1, 0);
  ASSERT_EQ(FS_StoreNewMedia(FS_TYPE_PICTURE, 0, &a), ENoError);
  struct Case {
    u16 item;
    u32 row;
    int downs;    // 0: the header, the built-in set
    MByte given;  // the type handed to the editor
  };
  for (const Case c : {Case{1, GALLERY_PICK_ROW, 1, NT_PICTURE}, Case{1, GALLERY_PICK_ROW, 0, NT_BUILTINPIC},
                       Case{2, GALLERY_PICK_ROW + 1, 0, NT_PREDEFANIM}, Case{3, GALLERY_PICK_ROW + 2, 0, NT_PREDEFSOUND}}) {
    SCOPED_TRACE(std::to_string(c.item) + "/" + std::to_string(c.downs));
    g_Given.clear();
    ASSERT_EQ(Navigator_Push(NODE_EDITOR, 0, 0), ENoError);
    ASSERT_EQ(Navigator_Push(EDITOR_MENU_ROW, 0, 0), ENoError);
    reinterpret_cast<MenuNode*>(Navigator_Foreground())->selected = c.item;
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->node.id, c.row);
    ASSERT_NE(Top()->request->header, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Top()->request->header)), u"Built-in");
    for (int k = 0; k < c.downs; k++) ASSERT_EQ(ClientProcessMessage(EBNX_ScrollDown, 0, 0), ENoError);
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);  // the item, or the built-in set
    if (c.downs == 0) {
      ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
    }
    ASSERT_EQ(g_Given.size(), 1u);
    EXPECT_EQ(g_Given[0].type, c.given);
    EXPECT_EQ(Navigator_Foreground()->id, NODE_EDITOR);  // the menu gone too
    Navigator_Pop(100);
  }
  EXPECT_EQ(AddMedia(3), EInvalidMediaType);
  EXPECT_EQ(AddMedia(7), EInvalidMediaType);
}

// The message options' saves: offered by the viewer's focused object, each
// refusal by a table; a full store has no room.
TEST_F(EmsGallery, TheViewersFocusedObjectIsOfferedForTheStore) {
  ANIM pic = Picture(1, 0);
  TagParams params{};
  params.Anim = pic;
  ANIM huge = pic;
  huge.frames = 255;  // 255 frames of 255 x 255: more than the store holds
  huge.HSizePixels = huge.VSizePixels = 255;
  TagParams big{};
  big.Anim = huge;
  struct Case {
    NATIVEOBJECT focus;
    u32 index;
    ESTATUS result;
    u32 row;  // the gallery in front
  };
  const Case cases[] = {
      {{1, NT_PICTURE, 0, &params}, 0, ENoError, GALLERY_SAVE_ROW},
      {{1, NT_ANIMATION, 0, &params}, 0, ENoError, GALLERY_SAVE_ROW + 1},
      {{0, 0, 0, nullptr}, 0, ENullsForbidden, NODE_VIEWER},        // nothing in focus
      {{1, NT_PICTURE, 0, &params}, 1, ENullsForbidden, NODE_VIEWER},  // no second object
      {{1, NT_VCARD, 0, &params}, 0, EInvalidMediaType, NODE_VIEWER},
      {{1, NT_PICTURE, 0, &big}, 0, EOutOfMemory, NODE_VIEWER},  // no room in the store
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.focus.type) + "/" + std::to_string(c.index));
    ASSERT_EQ(Navigator_Push(NODE_VIEWER, 0, 0), ENoError);
    g_Focus = c.focus;
    EXPECT_EQ(SaveMediaFromFocussedObject(Navigator_Foreground(), 0, c.index), c.result);
    EXPECT_EQ(Navigator_Foreground()->id, c.row);
    if (c.result == ENoError) {
      // On its header: stored as new, acknowledged, back to the viewer.
      const void* data = Top()->request->data;  // a packed record's member
      EXPECT_EQ(data, &params);
      ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);  // Save (32/13)
      ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);  // the acknowledgement
      EXPECT_EQ(Navigator_Foreground()->id, NODE_VIEWER);
    }
    Navigator_Pop(100);
  }
  EXPECT_EQ(Stored(FS_TYPE_PICTURE), 1);
  EXPECT_EQ(Stored(FS_TYPE_ANIMATION), 1);
  // No viewer below.
  EXPECT_EQ(SaveMediaFromFocussedObject(nullptr, 0, 0), ENullsForbidden);
}

// The message options by the viewer's focused object, a table: the items
// that object serves are shown; a text item's characters in its dialog.
TEST_F(EmsGallery, TheMessageOptionsShowWhatTheFocusedObjectServes) {
  static const UCS2 kChars[] = {'1', '0', '0', '2', 'x'};
  TagParams text{};
  text.FText.pData = const_cast<UCS2*>(kChars);
  text.FText.Length = 4;  // the run's characters, not zero-terminated
  struct Case {
    MByte type;
    std::vector<int> shown;  // of items 3-7 and 9-12
    const char16_t* title;   // of the first shown item's dialog, or none
  };
  const Case cases[] = {
      {NT_PICTURE, {3}, nullptr},      {NT_ANIMATION, {4}, nullptr},           {NT_MELODY, {5}, nullptr},
      {NT_VCARD, {6}, nullptr},        {NT_VCALENDAR, {7}, nullptr},           {NT_PHONENUMBER, {9, 10}, u"Call"},
      {NT_EMAIL, {11}, u"Send e-mail"}, {NT_URL, {12}, u"Open link"},          {NT_BUILTINPIC, {}, nullptr},
      {0, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(Navigator_Push(NODE_VIEWER, 0, 0), ENoError);
    g_Focus = NATIVEOBJECT{(MByte)(c.type != 0), c.type, 0, &text};
    ASSERT_EQ(Navigator_Push(10, 0, 0), ENoError);
    auto* options = reinterpret_cast<MenuNode*>(Navigator_Foreground());
    std::vector<int> shown;
    for (int k = 3; k < 13; k++)
      if (k != 8 && !options->items[k].item->hidden) shown.push_back(k);
    EXPECT_EQ(shown, c.shown);
    if (c.title != nullptr) {
      options->selected = (u16)c.shown[0];
      ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
      auto* d = reinterpret_cast<DialogNode*>(Navigator_Foreground());
      ASSERT_EQ(d->node.kind, NK_DIALOG);
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(d->text)), c.title);
      ASSERT_EQ(d->lineCount, 1);
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(d->lines[0].line->text)), u"1002");
    }
    Navigator_Pop(100);
  }
  // A text item without characters.
  ASSERT_EQ(Navigator_Push(NODE_VIEWER, 0, 0), ENoError);
  text.FText.Length = 0;
  g_Focus = NATIVEOBJECT{1, NT_URL, 0, &text};
  EXPECT_EQ(LaunchURL(Navigator_Foreground(), 0, 0, 0), EUnknownError);
  EXPECT_EQ(SendEmailTo(Navigator_Foreground(), 0, 0, 0), EInvalidState);
}

// What every node kind shares: a received SMS stored in the inbox (a cut
// one refused), the context given to the host and taken back.
TEST_F(EmsGallery, EveryNodeKindStoresAReceivedMessageAndGivesUpTheDisplay) {
  const std::vector<MByte> sca = {7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
  std::vector<MByte> tpdu = {0x04, 12, 0x91, 0x44, 0x21, 0x43, 0x65, 0x87, 0x09, 0x00, 0x04,
                             0x62, 0x21, 0x51, 0x32, 0x54, 0x00, 0x00, 2, 'h', 'i'};
  static const UCS2 kTitle[] = {'P', 0};
  ANIM still = Picture(1, 0);
  TInfo tag{};
  tag.BaseType = BT_PICTURE;
  tag.u.Anim = still;
  TInfo* holder = &tag;
  PreviewParams preview{&holder, kTitle, {0, 0}};
  UCS2 buffer[8] = {};
  TextBoxParams1 box1{0, nullptr, 1, 0};
  TextBoxParams2 box2{8, buffer, 0};
  AddressBookEntry entry{};
  struct Case {
    const char* kind;
    std::function<ESTATUS()> push;
  };
  const Case cases[] = {
      {"menu", [] { return Navigator_Push(5, 0, 0); }},
      {"dialog", [] { return DeleteMessageAcknowledge(); }},
      {"text box", [&] { return Navigator_Push(TEXTBOX_ROW, reinterpret_cast<MPARAM>(&box1), reinterpret_cast<MPARAM>(&box2)); }},
      {"address book", [&] { return Navigator_Push(ADDRESSBOOK_ROW, 0, reinterpret_cast<MPARAM>(&entry)); }},
      {"gallery", [&] { return Navigator_Push(GALLERY_BUILTIN_ROW, reinterpret_cast<MPARAM>(Request(3, FS_TYPE_PICTURE, nullptr)), 0); }},
      {"preview", [&] { return Navigator_Push(PREVIEW_ROW, reinterpret_cast<MPARAM>(&preview), 0); }},
  };
  u16 stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(c.push(), ENoError);
    Node* front = Navigator_Foreground();
    SMSReceived m{{sca.data(), tpdu.data()}, {(u32)sca.size(), (u32)tpdu.size()}};
    ASSERT_EQ(ClientProcessMessage(EBNX_SMSReceived, 0, reinterpret_cast<MPARAM>(&m)), ENoError);
    EXPECT_EQ(FS_HowManyFiles(FS_TYPE_SMS, 3), ++stored);
    m.rawLen[1] = 12;  // cut short
    EXPECT_EQ(ClientProcessMessage(EBNX_SMSReceived, 0, reinterpret_cast<MPARAM>(&m)), EBadPDU);
    EXPECT_EQ(ClientProcessMessage(EBNX_SMSReceived, 0, 0), ENullsForbidden);
    EXPECT_EQ(ClientProcessMessage(EBNX_ClientEvent, EBNX_Type_CompleteMessage, 0), ENoError);
    ASSERT_EQ(ClientProcessMessage(EBNX_StoreContext, 0, 0), ENoError);
    EXPECT_EQ(Navigator_GetController(), 1);  // the host's
    ASSERT_EQ(ClientProcessMessage(EBNX_RestoreContext, 0, 0), ENoError);
    EXPECT_EQ(Navigator_GetController(), 2);
    EXPECT_EQ(Navigator_Foreground(), front);
    Navigator_Pop(100);
  }
}

// A gallery whose list cannot be read refuses the push and leaves the
// request to its pusher, which frees it once (it was freed twice).
TEST_F(EmsGallery, ARefusedListLeavesTheRequestWithItsPusher) {
  MByte* store = emshost::StoreArea();
  store[8] ^= 0x5A;  // the header's checksum no longer holds
  GalleryRequest* r = Request(4, FS_TYPE_PICTURE, kHeader);
  EXPECT_EQ(Navigator_Push(GALLERY_PICK_ROW, reinterpret_cast<MPARAM>(r), 0), EFSCorrupt);
  EXPECT_NE(MemMgr_BlockSize(r), 0u);  // still the pusher's
  MemMgr_Deallocate(r);
  const u16 blocks = MemMgr_BlockCount();
  ASSERT_EQ(Navigator_Push(NODE_EDITOR, 0, 0), ENoError);
  EXPECT_EQ(AddMedia(4), EFSCorrupt);
  EXPECT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
  Navigator_Pop(100);
  EXPECT_EQ(MemMgr_BlockCount(), blocks);
  store[8] ^= 0x5A;
}

}  // namespace

namespace {

// ---- Preview ----------------------------------------------------------------------

class EmsPreview : public EmsGallery {};

TEST_F(EmsPreview, ShowsAPictureFrameByFrameOrPlaysItsMelody) {
  auto& rec = emshost::Rec();
  static const MByte melody[] = "BEGIN:IMELODY\r\nMELODY:c1\r\nEND:IMELODY\r\n";
  struct Case {
    MByte base, frames, repeat;
    int expiries;  // until the timer stops (the last ends the second pass); -1: never
  };
  for (const Case c : {Case{BT_ANIMATION, 4, 2, 8}, Case{BT_ANIMATION, 4, 0, -1}, Case{BT_PICTURE, 1, 0, 0},
                       Case{BT_USERSOUND, 0, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.base) + "/" + std::to_string(c.repeat));
    TInfo tag{};
    tag.BaseType = c.base;
    if (c.base == BT_USERSOUND) {
      tag.u.Sound.iMelodyData = melody;
      tag.u.Sound.iMelodyLength = sizeof melody - 1;
    } else {
      tag.u.Anim = Picture(c.frames, c.repeat);
    }
    const TInfo before = tag;
    TInfo* holder = &tag;
    static const UCS2 kTitle[] = {'P', 0};
    PreviewParams params{&holder, kTitle, {0, 0}};
    MByte result = 9;
    rec.melodies.clear();
    ASSERT_EQ(Navigator_Push(PREVIEW_ROW, reinterpret_cast<MPARAM>(&params), reinterpret_cast<MPARAM>(&result)),
              ENoError);
    auto* p = reinterpret_cast<PreviewNode*>(Navigator_Foreground());
    ASSERT_EQ(p->node.kind, NK_PREVIEW);
    EXPECT_EQ(gEngineState, 11);
    if (c.base == BT_USERSOUND) {
      ASSERT_EQ(rec.melodies.size(), 2u);  // the cancel of what played, then the melody
      EXPECT_EQ(rec.melodies.back(), EMelodyiMelody);
    } else {
      const int x = p->position.uX, y = p->position.uY;
      EXPECT_EQ(emshost::Pixel(x, y), 1);  // frame 0: row 0
      int fired = 0;
      while (p->frameTimer != 0 && fired < 50) {
        emshost::AdvanceMs(100);
        fired++;
      }
      EXPECT_EQ(fired, c.expiries < 0 ? 50 : c.expiries);
      if (c.expiries > 0) {
        EXPECT_EQ(emshost::Pixel(x, y + c.frames - 1), 1);  // stays on the last frame
        EXPECT_EQ(emshost::Pixel(x, y), 0);
      }
    }
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 0), ENoError);  // Back (26/1)
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Navigator_Foreground(), nullptr);
    EXPECT_EQ(rec.timerDue, 0u);
    if (c.base == BT_USERSOUND) {
      EXPECT_EQ(rec.melodies.back(), -1);  // cancelled when left
    }
    // The message's tag is only read.
    EXPECT_EQ(std::memcmp(&tag, &before, sizeof tag), 0);
  }
}

}  // namespace

namespace {

// ---- Cut, copy and paste menus ------------------------------------------------------------

std::vector<u32> g_Events;
ESTATUS RecordingProcedure(Node*, u32 id, u32, MPARAM) {
  g_Events.push_back(id);
  return ENoError;
}

class EmsCutCopy : public EmsGallery {};

TEST_F(EmsCutCopy, EachChoicePopsTheMenuAndTellsTheEditor) {
  struct Case {
    u32 row;
    int downs;
    u32 event;
  };
  const Case cases[] = {{11, 4, EBNX_BeginCut}, {11, 5, EBNX_BeginCopy}, {11, 6, EBNX_Paste},
                        {44, 0, EBNX_EndAction}, {44, 1, EBNX_Cancel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    ASSERT_EQ(Navigator_Push(NODE_EDITOR, 0, 0), ENoError);
    Navigator_Foreground()->Procedure = RecordingProcedure;
    ASSERT_EQ(Navigator_Push(c.row, 0, 0), ENoError);
    for (int k = 0; k < c.downs; k++) ASSERT_EQ(ClientProcessMessage(EBNX_ScrollDown, 0, 0), ENoError);
    g_Events.clear();
    ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);
    EXPECT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
    ASSERT_FALSE(g_Events.empty());
    EXPECT_EQ(g_Events.back(), c.event);  // after the editor's activation
    Navigator_Pop(100);
  }
}

}  // namespace
