// The editor and viewer node through the client entry, on the test host:
// typing, moves, selections and the clipboard, objects and the packed size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "emsedit.h"
#include "emshost.h"
#include "emsmsgkit.h"
#include "l3dissect.h"

using namespace emskit;

// Multi-tap: key '2' gives a, b, c in turn.
UCS2 DeviceGetNextChar(UCS2 key, u32 first) {
  static int at = 0;
  if (key != '2') return key;
  at = first ? 0 : (at + 1) % 3;
  return (UCS2)('a' + at);
}

namespace {

ESTATUS Send(u32 id, MPARAM p = 0) { return ClientProcessMessage(id, EBNX_Type_DeviceEvent, p); }
template <typename T>
MPARAM P(T* p) {
  return reinterpret_cast<MPARAM>(p);
}

class EmsEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    ASSERT_EQ(ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea()), ENoError);
    emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
    heapStart_ = MemMgr_BytesInBlocks();
  }
  void TearDown() override {
    Navigator_Pop(100);
    EXPECT_EQ(MemMgr_BytesInBlocks(), heapStart_);
    emshost::SetClient(nullptr);
  }
  EditorNode* E() { return reinterpret_cast<EditorNode*>(Navigator_Foreground()); }
  EMSTagOps* Ops() { return E()->ed.ops; }
  const TInfo* CurTag() { return E()->ed.cursor.tag; }
  void Create() {
    ASSERT_EQ(ClientProcessMessage(MU_Create, 0, 0), ENoError);
    ASSERT_EQ(E()->mode, Editor_Mode_Edit);
  }
  void Type(const char* s) {
    for (; *s; s++) ASSERT_EQ(Send(EBNX_Character, (MPARAM)(UCS2)*s), ENoError);
  }
  void Play(std::vector<SMS_PACKET> segs, u32 id = MU_PlayMessage) {
    std::vector<SMS_PACKET*> ptrs;
    for (auto& s : segs) ptrs.push_back(&s);
    PLAYMSG m{ptrs.data(), (MUint)ptrs.size()};
    ASSERT_EQ(ClientProcessMessage(id, 0, P(&m)), ENoError);
  }
  // A message built in editor form at the cursor.
  void Insert(TInfo* t) { ASSERT_EQ(TagManager_InsertMedia(&E()->ed, t), ENoError); }
  std::string Extract() {
    UCS2 buf[400];
    EXTRACTTEXT x{buf, 400};
    EXPECT_EQ(Send(MU_ExtractText, P(&x)), ENoError);
    return Chars(buf, x.len);
  }
  u32 heapStart_ = 0;
};

TEST_F(EmsEditor, CreateTypesAndTheViewerTypesNothing) {
  Create();
  EXPECT_EQ(Navigator_Foreground()->kind, NK_EDITOR);
  EXPECT_EQ(gEngineState, ENGINE_EDITOR);
  Type("Hi.\nYo");
  EXPECT_EQ(Editor(Ops()), "[03]Hi.\\n|[03]Yo");
  u16 paragraphs = 0;
  EXPECT_EQ(Send(MU_GetParagraphCount, P(&paragraphs)), ENoError);
  EXPECT_EQ(paragraphs, 1);
  // Bold typed after a format event; the format answer has the alignment.
  FORMATREQ bold{FMT_BOLD, FMT_BOLD};
  ASSERT_EQ(ClientProcessMessage(EBNX_ClientEvent, EBNX_Type_Format, P(&bold)), ENoError);
  FORMATREQ bad{0x05, 0};
  EXPECT_EQ(ClientProcessMessage(EBNX_ClientEvent, EBNX_Type_Format, P(&bad)), ECriticalError);
  Type("!");
  MByte f = 0;
  EXPECT_EQ(Send(MU_GetFormatting, P(&f)), ENoError);
  EXPECT_EQ(f, FMT_BOLD | 3);
  EXPECT_EQ(Editor(Ops()), "[03]Hi.\\n|[03]Yo[13]!");
  MBool sentence = 0;
  EXPECT_EQ(Send(MU_NewSentence, P(&sentence)), ENoError);
  EXPECT_EQ(sentence, 1);
  EXPECT_EQ(Send(MU_Backspace, 2), ENoError);
  EXPECT_EQ(Editor(Ops()), "[03]Hi.\\n|[03]Y");
  MBool mode = 0;
  EXPECT_EQ(Send(MU_ClientActive, P(&mode)), ENoError);
  EXPECT_EQ(mode, Editor_Mode_Edit);

  // The viewer: the end text follows as its own runs, typing changes nothing,
  // edit-mode operations are refused.
  emshost::Rec().endText = u"[12:00]\n***END***";
  Play({Deliver({}, T("Hello"))});
  EXPECT_EQ(E()->mode, Editor_Mode_View);
  EXPECT_EQ(Navigator_Foreground()->id, NODE_VIEWER);
  const std::string shown = "[03]Hello[03]\\n|[03][12:00]\\n\\n|[03]***END***";
  EXPECT_EQ(Editor(Ops()), shown);
  Type("x");
  EXPECT_EQ(Send(EBNX_KeyPressed, '2'), ENoError);
  EXPECT_EQ(Editor(Ops()), shown);
  EXPECT_EQ(Extract(), "Hello,");  // a comma before the end text, as before any run not copied
  for (u32 id : {(u32)EBNX_BeginCut, (u32)EBNX_BeginCopy, (u32)EBNX_Paste, (u32)MU_ScrollRightWord,
                 (u32)MU_ScrollLeftWord, (u32)MU_Backspace})
    EXPECT_EQ(Send(id, 1), EInvalidState) << id;
  MEDIAOBJECT o{BT_VCARD, 0, {}};
  EXPECT_EQ(Send(MU_InsertObject, P(&o)), EInvalidState);
  Navigator_Pop(1);
  // Focus moves belong to view mode, and mode 0 moves nothing.
  EXPECT_EQ(Send(MU_NavigFocusRight), EInvalidState);
  E()->mode = E()->view.mode = Editor_Mode_None;
  for (u32 id : {(u32)MU_ScrollLeft, (u32)MU_ScrollDown, (u32)MU_PageUp, (u32)MU_ScrollRightWord})
    EXPECT_EQ(Send(id), ECriticalError) << id;
  E()->mode = E()->view.mode = Editor_Mode_Edit;
}

// Inserted text with a highlight count: the cursor waits before the last
// characters and the next move or edit first walks over them.
TEST_F(EmsEditor, InsertedTextWithAHighlightCount) {
  Create();
  const std::u16string word = u"word";
  INSERTTEXTHIGHLIGHTCOUNT h{reinterpret_cast<const UCS2*>(word.c_str()), 1};
  ASSERT_EQ(Send(MU_InsertTextHighlightCount, P(&h)), ENoError);
  EXPECT_EQ(E()->highlightCount, 1);
  EXPECT_EQ(E()->pendingForward, 3);
  EXPECT_EQ(E()->ed.cursor.index, 0);
  Type("s");  // after the whole word
  EXPECT_EQ(Editor(Ops()), "[03]words");
  EXPECT_EQ(E()->pendingForward, 0);
  INSERTTEXT t{reinterpret_cast<const UCS2*>(word.c_str()), 1};
  ASSERT_EQ(Send(MU_InsertText, P(&t)), ENoError);
  EXPECT_EQ(E()->highlightCount, 4);
  EXPECT_EQ(emshost::Rec().scrollbar.back(), MESSAGE_UPDATED);
}

TEST_F(EmsEditor, MultiTapKeysAndTheTimers) {
  Create();
  for (int k = 0; k < 2; k++) ASSERT_EQ(Send(EBNX_KeyPressed, '2'), ENoError);
  EXPECT_EQ(Editor(Ops()), "[03]b");
  ASSERT_NE(E()->keyTimer, 0u);
  // The key timer commits the character: the next press starts a new one.
  ASSERT_EQ(Send(EBNX_TimerComplete, E()->keyTimer), ENoError);
  EXPECT_EQ(E()->keyTimer, 0u);
  ASSERT_EQ(Send(EBNX_KeyPressed, '2'), ENoError);
  EXPECT_EQ(Editor(Ops()), "[03]ba");
  ASSERT_EQ(Send(EBNX_TimerComplete, E()->keyTimer), ENoError);
  // The blink timer blinks the caret and updates the scroll bar.
  ASSERT_NE(E()->view.blinkTimer, 0u);
  emshost::Rec().scrollbar.clear();
  const MByte phase = E()->view.blinkPhase;
  ASSERT_EQ(Send(EBNX_TimerComplete, E()->view.blinkTimer), ENoError);
  EXPECT_NE(E()->view.blinkPhase, phase);
  EXPECT_EQ(emshost::Rec().scrollbar, std::vector<MByte>{FORCE_UPDATE_SCROLLBAR});
  // Storing the context stops blinking and gives the display back.
  ASSERT_EQ(Send(EBNX_StoreContext), ENoError);
  EXPECT_EQ(E()->view.blinkTimer, 0u);
  EXPECT_EQ(GetController(), 1);
}

TEST_F(EmsEditor, PasteAndACutAcrossAnObject) {
  Create();
  // Fewer than 3 bytes: nothing.
  emshost::Rec().clipboard = u"x";
  EXPECT_EQ(Send(EBNX_Paste), ENoError);
  EXPECT_EQ(Ops()->EMSInfoList, nullptr);
  emshost::Rec().clipboard = u"ab\ncd";
  EXPECT_EQ(Send(EBNX_Paste), ENoError);
  EXPECT_EQ(Editor(Ops()), "[03]ab\\n|[03]cd");
  EXPECT_EQ(Ops()->ParagraphCount, 1);

  // "xyz" <picture> "uvw": select from after x to after v and cut.
  Send(EBNX_CancelLong);
  EXPECT_EQ(Ops()->EMSInfoList, nullptr);
  Type("xyz");
  Insert(Picture(16, 16, 1));
  Type("uvw");
  E()->ed.cursor = TMCursor{Ops()->EMSInfoList, 0};
  ASSERT_EQ(Send(EBNX_BeginCut), ENoError);
  EXPECT_EQ(Send(EBNX_Paste), EInvalidState);  // not while selecting
  Type("q");                                    // typing does nothing either
  for (int k = 0; k < 5; k++) ASSERT_EQ(Send(MU_ScrollRight), ENoError);
  EXPECT_EQ(E()->cursorStyle, 3);
  ASSERT_EQ(Send(EBNX_EndAction), ENoError);
  EXPECT_EQ(emshost::Rec().clipboard, u"yzuv");
  EXPECT_EQ(Editor(Ops()).substr(0, 7), "[03]x<4");
  EXPECT_EQ(Editor(Ops()).substr(Editor(Ops()).size() - 5), "[03]w");
  EXPECT_EQ(E()->selecting, 0);
  EXPECT_EQ(E()->cursorStyle, 1);
  EXPECT_EQ(Send(EBNX_EndAction), EInvalidState);
  // While selecting, backspaces are refused and packing (which makes the
  // tags anew) keeps both ends of the selection.
  E()->ed.cursor = TMCursor{Ops()->EMSInfoList, 0};
  ASSERT_EQ(Send(EBNX_BeginCopy), ENoError);
  Send(MU_ScrollRight);
  EXPECT_EQ(Send(MU_Backspace, 1), EInvalidState);
  PACKEDSIZE ps{};
  ASSERT_EQ(Send(MU_PackedSize, P(&ps)), ENoError);
  Send(MU_ScrollRight);
  ASSERT_EQ(Send(EBNX_EndAction), ENoError);
  EXPECT_EQ(emshost::Rec().clipboard, u"w");  // the picture is no text
  // A copy leaves the message; an empty one empties the clipboard.
  ASSERT_EQ(Send(EBNX_BeginCopy), ENoError);
  ASSERT_EQ(Send(EBNX_EndAction), ENoError);
  EXPECT_EQ(emshost::Rec().clipboard, u"");
}

// A selection across a picture: the selected characters of both runs and
// the picture between them are inverted on the screen, the rest not.
TEST_F(EmsEditor, ASelectionAcrossAPictureIsInvertedOnTheScreen) {
  Create();
  Type("xyz");
  Insert(Picture(16, 16, 1));
  Type("uvw");
  E()->ed.cursor = TMCursor{Ops()->EMSInfoList, 0};
  ASSERT_EQ(Send(EBNX_BeginCopy), ENoError);
  for (int k = 0; k < 5; k++) ASSERT_EQ(Send(MU_ScrollRight), ENoError);
  // Line 0: "xyz" at x 2 (6 pixels a character), the picture at 22, "uvw" at 40.
  const DisplayView& v = E()->view;
  ASSERT_EQ(v.list[2].x, 22);
  ASSERT_EQ(v.list[3].x, 40);
  const int row = 12;  // within the text's 8 rows (10-17) and the picture's (2-17)
  auto inverted = [&](int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; x++) n += emshost::Pixel(x, row);
    return n;
  };
  EXPECT_EQ(inverted(2, 8), 0);     // x: where the selection starts
  EXPECT_EQ(inverted(8, 20), 12);   // yz
  EXPECT_EQ(inverted(40, 52), 12);  // uv
  EXPECT_EQ(inverted(52, 58), 0);   // w
  std::vector<MByte> selected;
  for (int y = 2; y < 18; y++)
    for (int x = 22; x < 38; x++) selected.push_back(emshost::Pixel(x, y));
  ASSERT_EQ(Send(EBNX_Cancel), ENoError);  // the selection ends, the screen is drawn again
  EXPECT_EQ(inverted(8, 20), 0);
  int complement = 0;
  for (int y = 2, k = 0; y < 18; y++)
    for (int x = 22; x < 38; x++, k++) complement += emshost::Pixel(x, y) != selected[(size_t)k];
  EXPECT_EQ(complement, 256);
}

TEST_F(EmsEditor, WhatTheClientAsksOfTheMessage) {
  Create();
  struct Case {
    std::string text;
    MByte format;
    MBool sms;
  } cases[] = {{std::string(160, 'a'), 3, 1}, {std::string(161, 'a'), 3, 0}, {"a", 3 | FMT_BOLD, 0}};
  for (const Case& c : cases) {
    Send(EBNX_CancelLong);
    Insert(TextRun(T(c.text.c_str()), c.format));
    MBool sms = 9;
    EXPECT_EQ(Send(MU_IsSMSMessage, P(&sms)), ENoError);
    EXPECT_EQ(sms, c.sms) << c.text.size();
  }
  // Two texts round a picture: joined by one comma; the picture twice is
  // one object; a protected object makes the message unforwardable.
  Send(EBNX_CancelLong);
  Type("ab");
  Insert(Picture(16, 16, 1));
  Type("cd");
  Insert(Picture(16, 16, 1));
  EXPECT_EQ(Extract(), "ab,cd,");
  MEDIAOBJECTS all{};
  ASSERT_EQ(Send(MU_GetAllObjects, P(&all)), ENoError);
  ASSERT_EQ(all.mediaCount, 1);
  EXPECT_EQ(all.pMedia[0].object->type, BT_PICTURE);
  EXPECT_EQ(all.pMedia[0].object->data.picture.width, 16);
  Send(MU_DestroyAllObjects, P(&all));
  EXPECT_EQ(all.mediaCount, 0);
  MBool fwd = 9;
  EXPECT_EQ(Send(MU_IsMessageContentForwardable, P(&fwd)), ENoError);
  EXPECT_EQ(fwd, 1);
  Ops()->EMSInfoList->next->ControlData = CD_ODI;
  EXPECT_EQ(Send(MU_IsMessageContentForwardable, P(&fwd)), ENoError);
  EXPECT_EQ(fwd, 0);
  // A short extraction is cut to its room.
  UCS2 buf[3];
  EXTRACTTEXT x{buf, 3};
  EXPECT_EQ(Send(MU_ExtractText, P(&x)), ENoError);
  EXPECT_EQ(Chars(buf, x.len), "ab,");
}

TEST_F(EmsEditor, ObjectsInsertedByTypeAndUnhandledTypesRefused) {
  Create();
  const MByte bits[32] = {1, 2, 3};
  MEDIAOBJECT pic{BT_PICTURE, 0, {}};
  pic.data.picture = MUPICTURE{1, 16, 16, bits};
  ASSERT_EQ(Send(MU_InsertObject, P(&pic)), ENoError);
  const MByte card[] = "BEGIN:VCARD";
  MEDIAOBJECT vc{BT_VCARD, 0, {}};
  vc.data.bytes = MUBYTES{11, card};
  ASSERT_EQ(Send(MU_InsertObject, P(&vc)), ENoError);
  const TInfo* t = Ops()->EMSInfoList;
  ASSERT_NE(t, nullptr);
  const MByte* copy = t->u.Anim.AnimData;
  EXPECT_NE(copy, bits);
  EXPECT_EQ(copy[2], 3);
  EXPECT_EQ(t->next->u.Bin.BlobLength, 11);
  for (MByte type : {(MByte)BT_BUILTINPIC, (MByte)BT_TEXT, (MByte)BT_BINARY, (MByte)200}) {
    MEDIAOBJECT o{type, 0, {}};
    EXPECT_EQ(Send(MU_InsertObject, P(&o)), EInvalidMediaType) << (int)type;
  }
  EXPECT_EQ(CountBaseTypes(Ops(), BT_PICTURE) + CountBaseTypes(Ops(), BT_VCARD), 2u);
}

// Objects in the host's own form: a list inserted at the cursor, the
// focused object handed back; a list with one bad item inserts nothing.
TEST_F(EmsEditor, EmbeddedObjectsInTheHostsFormBothWays) {
  Create();
  Type("A");
  const MByte bits[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  const UCS2 mail[] = {'a', '@', 'b', '.', 'c', 'o'};
  const MByte card[] = "BEGIN:VCARD\r\nEND:VCARD";
  const MByte tune[] = "BEGIN:IMELODY";
  TagParams sound{}, anim{}, builtin{}, pic{}, text{}, blob{}, melody{};
  sound.Sound.SoundNo = 9;
  anim.Anim.AnimNo = 14;
  builtin.Anim.AnimNo = 3;
  pic.Anim = ANIM{7, 9, 1, 8, 8, 0, 0, bits, 0, 0};  // frames and number ignored for a picture
  text.FText = FTEXT{0, 5, 0x55, const_cast<UCS2*>(mail)};
  blob.Bin = BINDATA{const_cast<MByte*>(card), 22};
  melody.Sound.iMelodyData = tune;
  melody.Sound.iMelodyLength = 13;
  const MEDIAITEM items[] = {{NT_PREDEFSOUND, 0, 0, &sound}, {NT_PREDEFANIM, 0, 0, &anim},
                             {NT_BUILTINPIC, 0, 0, &builtin}, {NT_PICTURE, 0, 0, &pic},
                             {NT_EMAIL, 0, 0, &text},         {NT_VCARD, CD_ODI, 0, &blob},
                             {NT_MELODY, 0, 0, &melody}};
  MEDIAITEMS list{7, items};
  ASSERT_EQ(Send(EBNX_InsertEmbeddedObjectData, P(&list)), ENoError);
  // The text item is typed text in the current format; the rest are copied.
  std::string bases;
  for (const TInfo* k = Ops()->EMSInfoList; k != nullptr; k = k->next) bases += std::to_string(k->BaseType) + " ";
  EXPECT_EQ(bases, "7 1 2 3 4 7 8 6 ");
  const TInfo* t = Ops()->EMSInfoList->next;
  EXPECT_EQ(t->u.Sound.pNoteMelody, Sounds[9].data());
  EXPECT_EQ(t->next->u.Anim.AnimData, Animations[14].AnimData);
  EXPECT_EQ(t->next->next->u.Anim.HSizePixels, 32);  // odd built-in pictures are 32 x 32
  const TInfo* p = t->next->next->next;
  EXPECT_NE(p->u.Anim.AnimData, bits);
  EXPECT_EQ(p->u.Anim.AnimData[3], 0x18);
  EXPECT_EQ(p->next->SubType, ST_TEXT);
  EXPECT_EQ(Chars(p->next->u.FText.pData, p->next->u.FText.Length), "a@b.c");
  EXPECT_EQ(p->next->u.FText.Format, 3);
  EXPECT_EQ(p->next->next->ControlData, CD_ODI);
  EXPECT_EQ(p->next->next->next->u.Sound.SoundNo, 255);
  PACKEDSIZE size{};
  ASSERT_EQ(Send(MU_PackedSize, P(&size)), ENoError);
  EXPECT_GE(size.num_tpdu, 2u);  // a 32 x 32 picture of 2 bits does not fit one segment

  // Refused items: the whole list inserts nothing.
  const std::string before = Editor(Ops());
  TagParams bad = anim;
  bad.Anim.AnimNo = 15;
  TagParams noBits = pic;
  noBits.Anim.AnimData = nullptr;
  TagParams loud = sound;
  loud.Sound.SoundNo = 10;
  TagParams pic14 = builtin;
  pic14.Anim.AnimNo = 14;
  struct Case {
    MEDIAITEM item;
    ESTATUS r;
  } cases[] = {{{NT_PREDEFANIM, 0, 0, &bad}, EBadArgument},   {{NT_PREDEFSOUND, 0, 0, &loud}, EBadArgument},
               {{NT_BUILTINPIC, 0, 0, &pic14}, EBadArgument}, {{NT_PICTURE, 0, 0, &noBits}, EBadArgument},
               {{NT_MELODY, 0, 0, &sound}, EBadArgument},     {{13, 0, 0, &blob}, EInvalidArgument},
               {{0, 0, 0, &blob}, EInvalidArgument},          {{NT_VCARD, 0, 0, nullptr}, ENullsForbidden}};
  for (const Case& c : cases) {
    const MEDIAITEM two[] = {{NT_URL, 0, 0, &text}, {c.item.type, c.item.control, 0, c.item.params}};
    MEDIAITEMS l{2, two};
    EXPECT_EQ(Send(EBNX_InsertEmbeddedObjectData, P(&l)), c.r) << (int)c.item.type;
    EXPECT_EQ(Editor(Ops()), before);
  }
  EXPECT_EQ(Send(EBNX_InsertEmbeddedObjectData, 0), ENullsForbidden);

  // The viewer hands its focused picture over; nothing in focus gives none.
  Play({Deliver(Bytes{IEI_SMALLPIC, 33, 0} + Bytes(32, 0x5A), T("Pic"))});
  EXPECT_EQ(Send(EBNX_InsertEmbeddedObjectData, P(&list)), EInvalidState);
  NATIVEOBJECT out{};
  ASSERT_EQ(Editor_GetFocusObject(Navigator_Foreground(), &out), ENoError);
  EXPECT_EQ(out.valid, 1);
  EXPECT_EQ(out.type, NT_PICTURE);
  const TagParams* params = out.params;  // the record is packed
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params, &E()->view.cursorElement->tag->u);
  EXPECT_EQ(params->Anim.HSizePixels, 16);
  Play({Deliver({}, T("Plain"))});
  EXPECT_EQ(Editor_GetFocusObject(Navigator_Foreground(), &out), ENoError);
  EXPECT_EQ(out.valid, 0);
  EXPECT_EQ(Send(EBNX_GetEmbeddedObjectData, P(&out)), EInvalidState);
  Node other{};
  other.id = 5;
  EXPECT_EQ(Editor_GetFocusObject(&other, &out), EBadArgument);
}

TEST(EmsObjects, NativeTypesAndTheBuiltInMedia) {
  struct {
    MByte base, sub, type;
  } rows[] = {{1, 0, 1},  {2, 0, 2},  {3, 0, 3},  {4, 0, 4},  {5, 0, 5},  {11, 0, 5}, {6, 0, 6},
              {7, 1, 7},  {7, 2, 8},  {7, 3, 9},  {7, 0, 12}, {8, 0, 10}, {9, 0, 11}, {10, 0, 12}, {0, 0, 12}};
  for (const auto& r : rows) EXPECT_EQ(EO_LookupMediaType(r.base, r.sub), r.type) << (int)r.base << "/" << (int)r.sub;
  for (const auto& s : Sounds) EXPECT_EQ(s[118], SOUND_END);
  for (const ANIM& a : Animations)
    EXPECT_EQ(PictureSize(a.frames, a.HSizePixels, a.VSizePixels, a.bitsPerPixel), 256u);
  for (const ANIM& a : UserDefPics) EXPECT_EQ(PictureSize(1, a.HSizePixels, a.VSizePixels, 2), a.DataLength);
}

// The text options' choices go back to the editor and set its format: the
// next typed character has it.
TEST_F(EmsEditor, TextOptionsGoBackToTheEditorAndSetTheFormat) {
  Create();
  Type("a");
  MByte answer = 0;
  ASSERT_EQ(BnxConfirm(167, 168, &answer, 0), ENoError);  // something above the editor
  ASSERT_NE(Navigator_Foreground()->id, NODE_EDITOR);
  ASSERT_EQ(TextOptions_BoldOn(), ENoError);
  EXPECT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
  Type("b");
  EXPECT_EQ(Editor(Ops()), "[03]a[13]b");
  struct {
    ESTATUS (*choose)();
    MByte mask, value;
  } choices[] = {{TextOptions_ItalicOn, 0x20, 0x20},     {TextOptions_UnderlineOn, 0x40, 0x40},
                 {TextOptions_StrikethroughOn, 0x80, 0x80}, {TextOptions_LargeFont, 0x0C, 4},
                 {TextOptions_SmallFont, 0x0C, 8},        {TextOptions_MediumFont, 0x0C, 0},
                 {TextOptions_AlignRight, 3, 2},          {TextOptions_AlignCentre, 3, 1},
                 {TextOptions_AlignLeft, 3, 0},           {TextOptions_BoldOff, 0x10, 0},
                 {TextOptions_ItalicOff, 0x20, 0},        {TextOptions_UnderlineOff, 0x40, 0},
                 {TextOptions_StrikethroughOff, 0x80, 0}};
  for (const auto& c : choices) {
    ASSERT_EQ(c.choose(), ENoError);
    MByte f = 0;
    ASSERT_EQ(Send(MU_GetFormatting, P(&f)), ENoError);
    EXPECT_EQ(f & c.mask, c.value) << (int)c.mask << "/" << (int)c.value;
  }
  MByte f = 0xFF;
  ASSERT_EQ(TextOptions_PredictiveOn(), ENoError);
  ASSERT_EQ(Send(MU_GetFormatting, P(&f)), ENoError);
  EXPECT_EQ(f, 0);  // everything off, left aligned
}

TEST_F(EmsEditor, RightWordStopsAtTheWordsLastLetterAndLeftWordAtItsStart) {
  Create();
  Type("hello, you");
  E()->ed.cursor = TMCursor{nullptr, 0};
  ASSERT_EQ(Send(MU_ScrollRightWord), ENoError);
  EXPECT_EQ(E()->ed.cursor.index, 4);  // on the "o"
  ASSERT_EQ(Send(MU_ScrollRightWord), ENoError);
  EXPECT_EQ(E()->ed.cursor.index, 5);  // onto the comma
  E()->ed.cursor.index = 9;
  ASSERT_EQ(Send(MU_ScrollLeftWord), ENoError);
  EXPECT_EQ(E()->ed.cursor.index, 6);  // just before "you"
  // An empty message: a key tone only.
  Send(EBNX_CancelLong);
  emshost::Rec().tones.clear();
  EXPECT_EQ(Send(MU_ScrollRightWord), ENoError);
  EXPECT_EQ(emshost::Rec().tones, std::vector<int>{0});
}

TEST_F(EmsEditor, ThePackedSizeLeavesTheMessageAndCursorAsTheyWere) {
  Create();
  PACKEDSIZE ps{};
  EXPECT_EQ(Send(MU_PackedSize), EBadArgument);
  Type("Hello world");
  E()->ed.cursor.index = 4;
  ASSERT_EQ(Send(MU_PackedSize, P(&ps)), ENoError);
  EXPECT_EQ(ps.num_tpdu, 1);
  EXPECT_EQ(ps.num_bytes, 11);
  EXPECT_EQ(ps.iDCS & 0x0C, 0x00);  // GSM 7-bit
  EXPECT_EQ(Editor(Ops()), "[03]Hello world");
  EXPECT_EQ(Ops()->boEditorFormat, 1);
  EXPECT_EQ(CurTag(), Ops()->EMSInfoList);
  EXPECT_EQ(E()->ed.cursor.index, 4);
  // A character outside the GSM alphabet goes to UCS-2; 200 characters of
  // it take three segments.
  std::string many(199, 'a');
  Type(many.c_str());
  Send(EBNX_Character, 0x4E00);
  ASSERT_EQ(Send(MU_PackedSize, P(&ps)), ENoError);
  EXPECT_EQ(ps.iDCS & 0x0C, 0x08);
  EXPECT_EQ(ps.num_tpdu, 4);
  // Built for sending, then one segment as TPDU bytes.
  BUILDMSG b{};
  ASSERT_EQ(Send(MU_BuildMessage, P(&b)), ENoError);
  EXPECT_EQ(b.Total, 4);
  MByte tpdu[200];
  BUILDTPDU bt{&b.pTpdu->SmsPacket, tpdu, 0};
  ASSERT_EQ(Send(MU_BuildTPDU, P(&bt)), ENoError);
  EXPECT_EQ(tpdu[0] & TP_MTI_MASK, TP_MTI_SUBMIT);
  EXPECT_GT(bt.length, 140);
  ASSERT_EQ(Send(MU_DestroyMessage, P(&b)), ENoError);
  EXPECT_EQ(b.pTpdu, nullptr);
}

TEST_F(EmsEditor, CreateAndCancelReturnsTheHeap) {
  for (int k = 0; k < 100; k++) {
    Create();
    Type("abc");
    ASSERT_EQ(Send(MU_ExitMessage), ENoError);
    ASSERT_EQ(Navigator_Foreground(), nullptr);
    ASSERT_EQ(ptag_info, nullptr);
  }
  EXPECT_EQ(MUEnvelope.word[1] != 0, true);  // the static envelope is left alone
  EXPECT_EQ(MemMgr_BytesInBlocks(), heapStart_);
}

// A received three-part message opened in view mode: the focus visits its
// picture and its melody, one step at a time and across the message.
TEST_F(EmsEditor, TheViewerFocusesThePictureAndTheMelody) {
  const Bytes pic = Bytes{IEI_SMALLPIC, 33, 3} + Bytes(32, 0x5A);
  const Bytes tune = Bytes{IEI_USERSOUND, 12, 2} + Bytes{'B', 'E', 'G', 'I', 'N', ':', 'I', 'M', 'E', 'L', 'Y'};
  Play({Deliver(Concat8(9, 3, 1) + pic, T("Look at this picture")),
        Deliver(Concat8(9, 3, 2), T(" and some more text to fill the screen lines")),
        Deliver(Concat8(9, 3, 3) + tune, T("A tune"))});
  ASSERT_EQ(E()->mode, Editor_Mode_View);
  auto focused = [&]() -> int {
    const DisplayElement* el = E()->view.cursorElement;
    return View_NothingIsInFocus(&E()->view) || el == nullptr ? 0 : TagAccessor_GetBaseType(el->tag);
  };
  EXPECT_EQ(focused(), BT_PICTURE);  // the first focusable item on screen
  emshost::Rec().tones.clear();
  std::vector<int> seen;
  for (int k = 0; k < 12; k++) {
    ASSERT_EQ(Send(MU_ScrollDown), ENoError);
    if (focused() != 0 && (seen.empty() || seen.back() != focused())) seen.push_back(focused());
  }
  EXPECT_EQ(seen, (std::vector<int>{BT_USERSOUND}));
  EXPECT_EQ(emshost::Rec().tones.back(), 0);  // at the end: the melody plays, no move
  EXPECT_FALSE(emshost::Rec().melodies.empty());
  ASSERT_EQ(Send(MU_NavigFocusLeft), ENoError);
  EXPECT_EQ(focused(), BT_PICTURE);
  ASSERT_EQ(Send(MU_NavigFocusRight), ENoError);
  EXPECT_EQ(focused(), BT_USERSOUND);
  u16 n = 9;
  ASSERT_EQ(Send(MU_NumberOfObjectsInFocus, P(&n)), ENoError);
  EXPECT_EQ(n, 1);
  FOCUSOBJECT fo{};
  ASSERT_EQ(Send(MU_GetFocusObject, P(&fo)), ENoError);
  MEDIAOBJECT* obj = fo.pObjectFocus;
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->type, BT_USERSOUND);
  EXPECT_EQ(obj->data.sound.format, EMelodyiMelody);
  Send(MU_DestroyObjectData, P(obj));
  // A melody the device cannot play is marked and the focus moves on.
  TInfo* melody = E()->view.cursorElement->tag;
  ASSERT_EQ(Send(EBNX_MelodyTermination, 2), ENoError);
  const MByte number = melody->u.Sound.SoundNo;
  EXPECT_EQ(number, 254);
  EXPECT_NE(focused(), BT_USERSOUND);
}

// The animation timer steps the focused animation's frames.
TEST_F(EmsEditor, TheMediaTimerAnimatesTheFocusedAnimation) {
  Play({Deliver(Bytes{IEI_SMALLANIM, 33, 0} + Bytes(32, 0x3C), T("Anim"))});
  DisplayView& v = E()->view;
  ASSERT_FALSE(View_NothingIsInFocus(&v));
  ASSERT_NE(v.animationTimer, 0u);
  const u16 frame = v.frameIndex;
  ASSERT_EQ(Send(EBNX_TimerComplete, v.animationTimer), ENoError);
  EXPECT_NE(v.frameIndex, frame);
  EXPECT_NE(v.animationTimer, 0u);  // the next frame is timed
}

// A message written with keys (multi-tap, bold on, a picture, a predefined
// sound) packed for sending; each SUBMIT in an RP-DATA read by tshark.
TEST_F(EmsEditor, AMessageTypedWithKeysDissectsWithItsElements) {
  if (std::system("command -v tshark >/dev/null && command -v text2pcap >/dev/null") != 0)
    GTEST_SKIP() << "tshark or text2pcap not installed";
  Create();
  for (const char* k = "2222"; *k; k++) Send(EBNX_KeyPressed, (MPARAM)*k);  // "a" after a, b, c
  Send(EBNX_TimerComplete, E()->keyTimer);
  FORMATREQ bold{FMT_BOLD, FMT_BOLD};
  ASSERT_EQ(ClientProcessMessage(EBNX_ClientEvent, EBNX_Type_Format, P(&bold)), ENoError);
  Type("bold");
  FORMATREQ plain{FMT_BOLD, 0};
  ASSERT_EQ(ClientProcessMessage(EBNX_ClientEvent, EBNX_Type_Format, P(&plain)), ENoError);
  Type(" text");
  MByte bits[32];
  for (int i = 0; i < 32; i++) bits[i] = (MByte)(i * 9);
  MEDIAOBJECT pic{BT_PICTURE, 0, {}};
  pic.data.picture = MUPICTURE{1, 16, 16, bits};
  ASSERT_EQ(Send(MU_InsertObject, P(&pic)), ENoError);
  MEDIAOBJECT sound{BT_PREDEFSOUND, 3, {}};
  ASSERT_EQ(Send(MU_InsertObject, P(&sound)), ENoError);
  EXPECT_EQ(Editor(Ops()).substr(0, 25), "[03]a[13]bold[03] text<4 ");
  BUILDMSG b{};
  ASSERT_EQ(Send(MU_BuildMessage, P(&b)), ENoError);
  ASSERT_EQ(b.Total, 1);
  std::vector<std::vector<u8>> rps;
  for (const SMS_PACKET_LIST* l = b.pTpdu; l != nullptr; l = l->next) {
    MByte tpdu[200];
    BUILDTPDU bt{&l->SmsPacket, tpdu, 0};
    ASSERT_EQ(Send(MU_BuildTPDU, P(&bt)), ENoError);
    std::vector<u8> rp = {0x00, 1, 0, 7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50, bt.length};
    rp.insert(rp.end(), tpdu, tpdu + bt.length);
    rps.push_back(rp);
  }
  Send(MU_DestroyMessage, P(&b));
  const std::vector<std::string> frames = fixture_SplitFrames(fixture_DissectUserFrames("gsm_a_rp", rps));
  ASSERT_EQ(frames.size(), 1u);
  const std::string& f = frames[0];
  EXPECT_EQ(f.find("Malformed"), std::string::npos) << f;
  for (const char* want : {"SMS-SUBMIT", "IE: Text Formatting", "Style bold: On", "IE: Small Picture",
                           "IE: Predefined Sound", "SMS text: abold text"})
    EXPECT_NE(f.find(want), std::string::npos) << want << "\n" << f;
}

// ---- Cursor lines in edit mode ---------------------------------------------------------

class EmsCursorLines : public EmsEditor {
 protected:
  // Lines of "aaaa..." 6 pixels a character: 20 characters to a line.
  void Lines() {
    Create();
    Type("abcdefghij klmnopqrstuvwxyz\nab\nabcdefghijklmno");
  }
  u16 Line() { return E()->view.cursorLine; }
  int Col() {
    const TMCursor c = E()->ed.cursor;
    return c.tag == nullptr ? -1 : (int)c.index;
  }
};

TEST_F(EmsCursorLines, DownKeepsTheAimUpRecomputesIt) {
  Lines();
  ASSERT_EQ(Send(EBNX_ScrollUpLong), ENoError);  // top
  EXPECT_EQ(CurTag(), nullptr);
  // Right 8 times: after "h" on line 0.
  for (int k = 0; k < 8; k++) Send(MU_ScrollRight);
  EXPECT_EQ(Line(), 0);
  const u16 aim = E()->view.horizontalAim;
  Send(MU_ScrollDown);  // line 1 "klmnop..." : the aim column
  EXPECT_EQ(Line(), 1);
  Send(MU_ScrollDown);  // line 2 "ab\n": the end of the short line
  EXPECT_EQ(Line(), 2);
  EXPECT_EQ(E()->view.horizontalAim, aim);
  Send(MU_ScrollDown);  // line 3: back at the first line's column
  EXPECT_EQ(Line(), 3);
  const TMCursor third = E()->ed.cursor;
  EXPECT_EQ(third.index, 7);
  // Up recomputes the aim from the caret each time.
  Send(MU_ScrollUp);
  EXPECT_EQ(Line(), 2);
  Send(MU_ScrollUp);
  EXPECT_EQ(Line(), 1);
  EXPECT_LT(E()->view.horizontalAim, aim);
  // Down on the last line goes to the end, then moves no more.
  Send(EBNX_ScrollDownLong);
  const TMCursor end = E()->ed.cursor;
  emshost::Rec().tones.clear();
  MBool moved = 1;
  ASSERT_EQ(View_ForwardLine(&E()->view, &moved), ENoError);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(CurTag(), end.tag);
  EXPECT_EQ(E()->ed.cursor.index, end.index);
  E()->ed.cursor.index = 3;
  View_CursorFromTag(&E()->view);
  ASSERT_EQ(View_ForwardLine(&E()->view, &moved), ENoError);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(E()->ed.cursor.index, end.index);
  // Up on the first line goes to the top.
  E()->ed.cursor = TMCursor{Ops()->EMSInfoList, 2};
  View_CursorFromTag(&E()->view);
  ASSERT_EQ(View_BackwardLine(&E()->view, &moved), ENoError);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(CurTag(), nullptr);
}

TEST_F(EmsCursorLines, LineStartAndEnd) {
  Lines();
  E()->ed.cursor = TMCursor{Ops()->EMSInfoList, 14};  // on line 1
  View_CursorFromTag(&E()->view);
  ASSERT_EQ(Line(), 1);
  ASSERT_EQ(Send(EBNX_ScrollLeftLong), ENoError);
  EXPECT_EQ(Line(), 1);
  const int start = Col();
  ASSERT_EQ(Send(EBNX_ScrollRightLong), ENoError);
  EXPECT_EQ(Line(), 1);
  EXPECT_GT(Col(), start);
  EXPECT_EQ(CurTag()->u.FText.pData[Col() + 1], u'\n');
  // View mode: line ends do nothing; other cursor work needs edit mode.
  E()->mode = E()->view.mode = Editor_Mode_View;
  const TMCursor was = E()->ed.cursor;
  EXPECT_EQ(Send(EBNX_ScrollRightLong), ENoError);
  EXPECT_EQ(E()->ed.cursor.index, was.index);
  MBool moved = 0;
  EXPECT_EQ(View_ForwardLine(&E()->view, &moved), EInvalidState);
  E()->mode = E()->view.mode = Editor_Mode_Edit;
}

}  // namespace

// The message screens' records: envelopes, stored drafts, detail lines.
class EmsMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    ASSERT_EQ(emshost::StartLayer(), ENoError);
    heapStart_ = MemMgr_BytesInBlocks();
  }
  void TearDown() override { EXPECT_EQ(MemMgr_BytesInBlocks(), heapStart_); }
  u32 heapStart_ = 0;
};

TEST_F(EmsMessages, EnvelopesCopyTheirOwnNumber) {
  Envelope* e = Envelope_New();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->word[0], 0u);
  EXPECT_EQ(e->word[1], 0u);
  UCS2* n = Envelope_Number(e);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n[0], 0);
  for (int k = 0; k < 21; k++) n[k] = (UCS2)('0' + k % 10);  // no room left for the zero
  e->word[1] = 0x1234;
  Envelope* c = Envelope_Copy(e);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->word[1], 0x1234u);
  EXPECT_NE(Envelope_Number(c), n);
  EXPECT_EQ(Chars(Envelope_Number(c), 20), "01234567890123456789");
  EXPECT_EQ(Envelope_Number(c)[20], 0);  // cut to 20 characters and the zero
  EXPECT_EQ(Envelope_Copy(nullptr), nullptr);
  Envelope_Delete(c);
  Envelope_Delete(e);
  Envelope_Delete(nullptr);
}

TEST_F(EmsMessages, DraftsAreStoredByPartUnderOneReference) {
  EXPECT_EQ(StoreMessage(nullptr, 3), ENotSupported);
  SMS_PACKET_LIST segs[3];
  for (int k = 0; k < 3; k++) {
    segs[k].SmsPacket = Deliver(Concat8(5, 3, (MByte)(k + 1)), T("part"));
    segs[k].next = k < 2 ? &segs[k + 1] : nullptr;
  }
  EXPECT_EQ(NumSMS(segs), 3);
  ASSERT_EQ(StoreMessage(segs, 3), ENoError);
  ASSERT_EQ(StoreMessage(&segs[2], 2), ENoError);  // one segment
  // The drafts list one message; its three parts are in the store.
  u16 n = 0;
  FileInfo* list = nullptr;
  ASSERT_EQ(FS_ListSMS(3, &n, &list), ENoError);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(list[0].Kind, FS_KIND_SEGMENT);
  EXPECT_EQ(list[0].Total, 3);
  for (MByte seq = 1; seq <= 4; seq++) {
    FileInfo key{};
    key.Type = FS_TYPE_SMS;
    key.Match = 3;
    key.Kind = FS_KIND_SEGMENT;
    key.Reference = list[0].Reference;
    key.Sequence = seq;
    key.Total = 3;
    u16 slot = 0;
    EXPECT_EQ(FS_FindFile(&key, &slot) == ENoError, seq <= 3) << (int)seq;
  }
  const u16 draftRef = list[0].Reference;
  FS_FreeFileInfo(list, n, 1);
  ASSERT_EQ(FS_ListSMS(2, &n, &list), ENoError);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(list[0].Kind, FS_KIND_SINGLE);
  EXPECT_NE(list[0].Reference, draftRef);
  FS_FreeFileInfo(list, n, 1);
}

// A store that fails on the second part leaves no part of the draft.
TEST_F(EmsMessages, ADraftThatDoesNotFitLeavesNoPart) {
  // Every slot but one taken.
  for (u32 k = 0; k + 1 < FS_SLOTS; k++) ASSERT_EQ(emshost::StoreBytes(5, (u16)(100 + k), {1, 2, 3}), ENoError) << k;
  SMS_PACKET_LIST segs[2];
  for (int k = 0; k < 2; k++) {
    segs[k].SmsPacket = Deliver(Concat8(6, 2, (MByte)(k + 1)), T("part"));
    segs[k].next = k < 1 ? &segs[k + 1] : nullptr;
  }
  EXPECT_NE(StoreMessage(segs, 3), ENoError);
  u16 n = 9;
  FileInfo* list = nullptr;
  ASSERT_EQ(FS_ListSMS(3, &n, &list), ENoError);
  EXPECT_EQ(n, 0);
  FS_FreeFileInfo(list, n, 1);
  u16 slot = 0;
  EXPECT_EQ(FS_FindFreeSlot(&slot), ENoError);  // the first part's slot is free again
  EXPECT_EQ(StoreMessage(&segs[1], 3), ENoError);
}

TEST_F(EmsMessages, DetailLinesAreReadInsideTheObject) {
  struct Case {
    std::string bytes;
    const char* want;  // null: none
    bool card;
  } cases[] = {
      {"BEGIN:VCARD\r\nN:Doe\r\nTEL;PREF;CELL:+4412345\r\nEND:VCARD\r\n", "+4412345", true},
      {"BEGIN:VCARD\nTEL;PREF;VOICE:1002", "1002", true},  // the object ends the line
      {"BEGIN:VCARD\nTEL;PREF\nX:1\n", nullptr, true},  // no ':' on the key's line
      {"BEGIN:VCARD\nTEL;PREF", nullptr, true},         // the key at the very end
      {"BEGIN:VCARD\nN:Doe\n", nullptr, true},
      {"BEGIN:VEVENT\r\nSUMMARY;CHARSET=UTF-8:Lunch\r\nEND:VEVENT", "Lunch", false},
      {"SUMMARY;:", "", false},
  };
  for (const Case& c : cases) {
    // A copy of exactly the object's bytes, so reading past it is caught.
    std::vector<MByte> obj(c.bytes.begin(), c.bytes.end());
    UCS2* line = c.card ? GetVCardDetails(obj.data(), (u32)obj.size()) : GetVCalDetails(obj.data(), (u32)obj.size());
    if (c.want == nullptr) {
      EXPECT_EQ(line, nullptr) << c.bytes;
    } else {
      ASSERT_NE(line, nullptr) << c.bytes;
      u32 len = 0;
      while (line[len] != 0) len++;
      EXPECT_EQ(Chars(line, len), c.want) << c.bytes;
    }
    MemMgr_Deallocate(line);
  }
}

// ---- The editor's menu: store and send ----------------------------------------------

namespace {

std::string Narrow16(const UCS2* s) {
  std::string out;
  for (; s != nullptr && *s != 0; s++) out += (char)*s;
  return out;
}

class EmsCreate : public EmsEditor {
 protected:
  void SetUp() override { Start(); }
  // The entry started with the host's file store.
  void Start() {
    emshost::Reset();
    ASSERT_EQ(ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea()), ENoError);
    ASSERT_EQ(emshost::StartLayer(), ENoError);
    emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
    heapStart_ = MemMgr_BytesInBlocks();
  }
  // The editor's middle key opens its menu; `item` is chosen there.
  ESTATUS Choose(u16 item) {
    EXPECT_EQ(Send(EBNX_Softkey, 1), ENoError);
    Node* m = Navigator_Foreground();
    EXPECT_EQ(m->id, EDITOR_MENU_ROW);
    reinterpret_cast<MenuNode*>(m)->selected = item;
    return Send(EBNX_Softkey, 2);
  }
  DialogNode* Top() { return reinterpret_cast<DialogNode*>(Navigator_Foreground()); }
  // The messages of a mailbox: {kind, total} each.
  std::vector<std::pair<int, int>> Box(MByte box) {
    u16 n = 0;
    FileInfo* list = nullptr;
    EXPECT_EQ(FS_ListSMS(box, &n, &list), ENoError);
    std::vector<std::pair<int, int>> out;
    for (u16 k = 0; k < n; k++) out.push_back({list[k].Kind, list[k].Total});
    FS_FreeFileInfo(list, n, 1);
    return out;
  }
  // Number keys, each let run out on the key timer.
  void Keys(const char* digits) {
    for (const char* k = digits; *k; k++) {
      ASSERT_EQ(Send(EBNX_KeyPressed, (MPARAM)*k), ENoError);
      emshost::AdvanceMs(1500);
    }
  }
  std::string Long(int n) { return std::string((size_t)n, 'x'); }
};

}  // namespace

// Stored as a draft: three segments under one reference, kind 4 and
// sequence 1-3, listed once; one segment kind 3. The editor keeps the
// message as it was. (An empty message packs to one empty segment.)
TEST_F(EmsCreate, StoreKeepsTheDraftByItsSegments) {
  struct Case {
    int chars;
    ESTATUS result;
    const char *title, *text;
    std::vector<std::pair<int, int>> drafts;
  } cases[] = {
      {320, ENoError, "Drafts(3)", "Message saved", {{FS_KIND_SEGMENT, 3}}},
      {2, ENoError, "Drafts(1)", "Message saved", {{FS_KIND_SINGLE, 1}}},
  };
  for (const Case& c : cases) {
    Start();
    Create();
    const std::string text = Long(c.chars);
    Type(text.c_str());
    EXPECT_EQ(Choose(EDITOR_MENU_STORE), c.result) << c.chars;
    ASSERT_EQ(Top()->node.kind, NK_DIALOG);
    EXPECT_EQ(Narrow16(Top()->text), c.title);
    if (c.text != nullptr) {
      EXPECT_EQ(Narrow16(Top()->lines[0].line->text), c.text);
    }
    EXPECT_EQ(Top()->node.previous->id, NODE_EDITOR);  // the menu has gone
    EXPECT_EQ(Box(MAILBOX_DRAFTS), c.drafts);
    ASSERT_EQ(Navigator_Pop(1), ENoError);
    EXPECT_EQ(Extract(), text);
    if (c.chars == 320) {
      u16 n = 0;
      FileInfo* list = nullptr;
      ASSERT_EQ(FS_ListSMS(MAILBOX_DRAFTS, &n, &list), ENoError);
      for (MByte seq = 1; seq <= 4; seq++) {
        FileInfo key = list[0];
        key.Match = 3;
        key.Sequence = seq;
        u16 slot = 0;
        EXPECT_EQ(FS_FindFile(&key, &slot) == ENoError, seq <= 3) << (int)seq;
      }
      FS_FreeFileInfo(list, n, 1);
    }
    Navigator_Pop(100);
    EXPECT_EQ(MemMgr_BytesInBlocks(), heapStart_) << c.chars;
  }
}

// Send: packed, the number asked, the progress node sends each segment;
// all confirmed is acknowledged with the count and kept in the outbox, a
// failure acknowledged as such and kept nowhere; a cancelled number sends
// nothing; a menu left while the progress runs takes the send with it.
TEST_F(EmsCreate, SendAsksTheNumberThenSendsAndKeepsTheMessage) {
  Create();
  Type(Long(320).c_str());
  ASSERT_EQ(Choose(EDITOR_MENU_SEND), ENoError);
  ASSERT_EQ(Navigator_Foreground()->kind, NK_TEXTBOX);
  EXPECT_EQ(EditorMenu_SendStep(), SEND_NUMBER);
  Keys("13579");
  auto& sub = emshost::Rec().submitted;
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);  // confirmed (33/14)
  EXPECT_EQ(EditorMenu_SendStep(), SEND_TRANSMIT);
  ASSERT_EQ(Navigator_Foreground()->kind, NK_PROGRESS);
  ASSERT_EQ(sub.size(), 1u);
  for (int k = 0; k < 3; k++) ASSERT_EQ(ClientProcessMessage(EBNX_OpCompleteSuccess, 0, 0), ENoError);
  ASSERT_EQ(sub.size(), 3u);
  EXPECT_EQ(sub[2][2], 5);    // five digits
  EXPECT_EQ(sub[2][3], 129);  // no "+"
  EXPECT_EQ(sub[2][4], 0x31);
  ASSERT_EQ(Top()->node.kind, NK_DIALOG);
  EXPECT_EQ(Narrow16(Top()->text), "Send(3)");
  EXPECT_EQ(Narrow16(Top()->lines[0].line->text), "Message sent");
  EXPECT_EQ(Top()->node.previous->id, NODE_EDITOR);
  EXPECT_EQ(EditorMenu_SendStep(), SEND_IDLE);
  EXPECT_EQ(Box(MAILBOX_OUTBOX), (std::vector<std::pair<int, int>>{{FS_KIND_SEGMENT, 3}}));
  ASSERT_EQ(Navigator_Pop(1), ENoError);

  // A segment refused.
  ASSERT_EQ(Choose(EDITOR_MENU_SEND), ENoError);
  Keys("13");
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
  ASSERT_EQ(ClientProcessMessage(EBNX_OpCompleteSuccess, 0, 0), ENoError);
  (void)ClientProcessMessage(EBNX_OpCompleteFail, 0, 0);
  EXPECT_EQ(sub.size(), 5u);
  ASSERT_EQ(Top()->node.kind, NK_DIALOG);
  EXPECT_EQ(Narrow16(Top()->text), "Send");
  EXPECT_EQ(Narrow16(Top()->lines[0].line->text), Narrow16(GetResourceString(162)));
  EXPECT_EQ(Box(MAILBOX_OUTBOX).size(), 1u);
  ASSERT_EQ(Navigator_Pop(1), ENoError);

  // The number cancelled, then closed while the progress runs.
  ASSERT_EQ(Choose(EDITOR_MENU_SEND), ENoError);
  Keys("1");
  ASSERT_EQ(Send(EBNX_Softkey, 0), ENoError);  // clear and close (24/5)
  EXPECT_EQ(Navigator_Foreground()->id, EDITOR_MENU_ROW);
  EXPECT_EQ(EditorMenu_SendStep(), SEND_IDLE);
  EXPECT_EQ(sub.size(), 5u);
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
  Keys("1");
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
  EXPECT_EQ(sub.size(), 6u);
  ASSERT_EQ(Navigator_Pop(2), ENoError);  // progress and menu: the send goes with them
  EXPECT_EQ(EditorMenu_SendStep(), SEND_IDLE);
  EXPECT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
}

// A number the envelope brings (a reply's) is offered in the text box.
TEST_F(EmsCreate, TheEnvelopesNumberIsOffered) {
  Envelope* env = Envelope_New();
  ASSERT_NE(env, nullptr);
  EMSTagOps* q = nullptr;
  ASSERT_EQ(TagQueue_Create(&q), ENoError);
  env->word[1] = reinterpret_cast<uintptr_t>(q);
  const char16_t number[] = u"+4915";
  std::memcpy(Envelope_Number(env), number, sizeof number);
  ASSERT_EQ(Navigator_Push(NODE_EDITOR, reinterpret_cast<MPARAM>(env), 0), ENoError);
  Type("Hi");
  ASSERT_EQ(Choose(EDITOR_MENU_SEND), ENoError);
  auto* box = reinterpret_cast<TextBoxNode*>(Navigator_Foreground());
  ASSERT_EQ(box->node.kind, NK_TEXTBOX);
  EXPECT_EQ(Narrow16(box->text->text), "+4915");
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
  auto& sub = emshost::Rec().submitted;
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub[0][2], 4);
  EXPECT_EQ(sub[0][3], 145);
  ASSERT_EQ(ClientProcessMessage(EBNX_OpCompleteSuccess, 0, 0), ENoError);
  EXPECT_EQ(Narrow16(Top()->text), "Send(1)");
  EXPECT_EQ(Box(MAILBOX_OUTBOX), (std::vector<std::pair<int, int>>{{FS_KIND_SINGLE, 1}}));
  Navigator_Pop(100);
  Envelope_Delete(env);
}

// Packing out of memory shows the out-of-memory dialog over the menu and
// stores nothing; with the memory back the store goes through.
TEST_F(EmsCreate, PackingOutOfMemoryShowsTheDialog) {
  Create();
  Type(Long(320).c_str());
  ASSERT_EQ(Send(EBNX_Softkey, 1), ENoError);
  auto* menu = reinterpret_cast<MenuNode*>(Navigator_Foreground());
  ASSERT_EQ(menu->node.id, EDITOR_MENU_ROW);
  menu->selected = EDITOR_MENU_STORE;
  std::vector<void*> hold;
  while (void* p = MemMgr_Allocate(8)) hold.push_back(p);
  bool shown = false;
  while (!hold.empty() && !shown) {
    (void)Send(EBNX_Softkey, 2);
    if (Navigator_Foreground() != &menu->node) {
      shown = true;
      break;
    }
    for (int k = 0; k < 4 && !hold.empty(); k++) {
      MemMgr_Deallocate(hold.back());
      hold.pop_back();
    }
  }
  ASSERT_TRUE(shown);
  ASSERT_EQ(Top()->node.kind, NK_DIALOG);
  EXPECT_EQ(Narrow16(Top()->lines[0].line->text), "Not enough memory");
  const Node* below = Top()->node.previous;
  EXPECT_EQ(below, &menu->node);
  EXPECT_TRUE(Box(MAILBOX_DRAFTS).empty());
  for (void* p : hold) MemMgr_Deallocate(p);
  ASSERT_EQ(Navigator_Pop(1), ENoError);
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
  EXPECT_EQ(Box(MAILBOX_DRAFTS).size(), 1u);
  ASSERT_EQ(Navigator_Pop(1), ENoError);
  EXPECT_EQ(Extract(), Long(320));
}

// The text-options menu from the editor's menu: labels by the format at the
// cursor; bold chosen through its sub-menu makes the next character bold;
// back from a sub-menu the labels follow the editor again.
TEST_F(EmsCreate, TextOptionsLabelsFollowTheEditor) {
  Create();
  Type("a");
  auto labels = [] {
    auto* m = reinterpret_cast<MenuNode*>(Navigator_Foreground());
    std::vector<std::string> out;
    for (u16 k = 0; k < m->count; k++) out.push_back(Narrow16(m->items[k].item->text));
    return out;
  };
  auto select = [](u16 item) {
    reinterpret_cast<MenuNode*>(Navigator_Foreground())->selected = item;
    return Send(EBNX_Softkey, 2);
  };
  ASSERT_EQ(Choose(0), ENoError);
  ASSERT_EQ(Navigator_Foreground()->id, 12u);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Predictive off", "Medium", "Bold off", "Italic off", "Underline off",
                                                "Strikethrough off", "Align left"}));
  ASSERT_EQ(select(2), ENoError);
  ASSERT_EQ(Navigator_Foreground()->id, 17u);
  ASSERT_EQ(select(0), ENoError);  // Bold on
  ASSERT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
  Type("b");
  EXPECT_EQ(Editor(Ops()), "[03]a[13]b");
  ASSERT_EQ(Choose(0), ENoError);
  EXPECT_EQ(labels()[2], "Bold on");
  ASSERT_EQ(select(6), ENoError);
  ASSERT_EQ(Navigator_Foreground()->id, 13u);
  // Changed while the sub-menu is open, then Back.
  Node* ed = FindEditorNode(Navigator_Foreground());
  ASSERT_NE(ed, nullptr);
  static const FORMATREQ kRight{3, 2}, kPlain{0x10, 0};
  ASSERT_EQ(ed->Procedure(ed, EBNX_ClientEvent, EBNX_Type_Format, rtk_PtrToU32(&kRight)), ENoError);
  ASSERT_EQ(ed->Procedure(ed, EBNX_ClientEvent, EBNX_Type_Format, rtk_PtrToU32(&kPlain)), ENoError);
  ASSERT_EQ(Send(EBNX_Softkey, 0), ENoError);  // Back (26/1)
  ASSERT_EQ(Navigator_Foreground()->id, 12u);
  EXPECT_EQ(Navigator_Foreground()->phase, 0);
  EXPECT_EQ(labels()[2], "Bold off");
  EXPECT_EQ(labels()[6], "Align right");
}

// A message opened from the inbox is read from the store into the viewer;
// back in the list, its envelope goes.
TEST_F(EmsCreate, AMessageOpenedFromTheInboxIsShown) {
  SMS_PACKET_LIST parts[2];
  for (int k = 0; k < 2; k++) {
    parts[k].SmsPacket = Deliver(Concat8(9, 2, (MByte)(k + 1)), T(k == 0 ? "Hello " : "world"));
    parts[k].next = k == 0 ? &parts[1] : nullptr;
  }
  ASSERT_EQ(StoreMessage(parts, MAILBOX_INBOX), ENoError);
  ASSERT_EQ(Navigator_Push(INBOX_ROW, 0, 0), ENoError);
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);  // Open (28/12)
  ASSERT_EQ(Navigator_Foreground()->id, NODE_VIEWER);
  EXPECT_EQ(E()->mode, Editor_Mode_View);
  EXPECT_EQ(Extract().substr(0, 11), "Hello world");
  ASSERT_EQ(Navigator_Pop(1), ENoError);
  auto* box = reinterpret_cast<MenuNode*>(Navigator_Foreground());
  ASSERT_EQ(box->node.kind, NK_MAILBOX);
  const Envelope* opened = box->opened;
  EXPECT_EQ(opened, nullptr);
  EXPECT_EQ(box->count, 1);
}

// Reply from the viewer's options: the editor opens empty with the
// sender's number, which the send offers; back in the options, the reply's
// envelope goes.
TEST_F(EmsCreate, ReplyTakesTheMessagesNumber) {
  SMS_PACKET_LIST seg{};
  seg.SmsPacket = Deliver({}, T("Hi"));
  // From 1002 (semi-octets, unknown type).
  seg.SmsPacket.TPDUData.iOrigAddrLen = 4;
  seg.SmsPacket.TPDUData.iOrigAddrType = 129;
  seg.SmsPacket.TPDUData.iOrigAddr[0] = 0x01;
  seg.SmsPacket.TPDUData.iOrigAddr[1] = 0x20;
  ASSERT_EQ(StoreMessage(&seg, MAILBOX_INBOX), ENoError);
  ASSERT_EQ(Navigator_Push(INBOX_ROW, 0, 0), ENoError);
  auto* box = reinterpret_cast<MenuNode*>(Navigator_Foreground());
  UCS2 number[21] = {};
  FS_GetPhoneNumber(&box->files[0], number, 21);
  ASSERT_EQ(Narrow16(number), "1002");
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);  // Open
  ASSERT_EQ(Navigator_Foreground()->id, NODE_VIEWER);
  ASSERT_EQ(Send(EBNX_Softkey, 1), ENoError);  // Menu (27/2): the options
  auto* options = reinterpret_cast<MenuNode*>(Navigator_Foreground());
  ASSERT_EQ(options->node.id, 10u);
  EXPECT_EQ(Narrow16(options->items[0].item->text), "Reply");
  options->selected = 0;
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
  ASSERT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
  EXPECT_EQ(E()->mode, Editor_Mode_Edit);
  EXPECT_EQ(Extract(), "");
  EXPECT_EQ(Narrow16(Envelope_Number(E()->envelope)), Narrow16(number));
  Type("Ok");
  ASSERT_EQ(Choose(EDITOR_MENU_SEND), ENoError);
  auto* tb = reinterpret_cast<TextBoxNode*>(Navigator_Foreground());
  ASSERT_EQ(tb->node.kind, NK_TEXTBOX);
  EXPECT_EQ(Narrow16(tb->text->text), Narrow16(number));
  ASSERT_EQ(Navigator_Pop(3), ENoError);  // box, menu, editor
  EXPECT_EQ(Navigator_Foreground(), &options->node);
  EXPECT_EQ(options->node.phase, 0);
  Navigator_Pop(100);
  // A message without a number: reply does nothing.
  Envelope* none = Envelope_New();
  ASSERT_EQ(Navigator_Push(10, reinterpret_cast<MPARAM>(none), 0), ENoError);
  reinterpret_cast<MenuNode*>(Navigator_Foreground())->selected = 0;
  EXPECT_EQ(Send(EBNX_Softkey, 2), EInvalidState);
  EXPECT_EQ(Navigator_Foreground()->id, 10u);
  Navigator_Pop(1);
  Envelope_Delete(none);
}

// Forward from the viewer's options: the message in a new editor, its own
// copy; a protected picture is asked about first, "no" stays in the options,
// "yes" forwards without it, and the viewer keeps its message whole.
TEST_F(EmsCreate, ForwardAsksAboutAProtectedPictureAndLeavesItOut) {
  Bytes picture = {0x11, 33, 0};
  for (int k = 0; k < 32; k++) picture.push_back(0xA5);
  SMS_PACKET_LIST seg{};
  seg.SmsPacket = Deliver(picture, T("Look"));
  ASSERT_EQ(StoreMessage(&seg, MAILBOX_INBOX), ENoError);
  ASSERT_EQ(Navigator_Push(INBOX_ROW, 0, 0), ENoError);
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);  // Open
  ASSERT_EQ(Navigator_Foreground()->id, NODE_VIEWER);
  EditorNode* viewer = E();
  auto pictures = [](const EMSTagOps* ops) {
    int n = 0;
    for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) n += t->BaseType == 4;
    return n;
  };
  ASSERT_EQ(pictures(viewer->ed.ops), 1);
  auto forward = [&] {
    ASSERT_EQ(Navigator_Foreground(), &viewer->node);
    ASSERT_EQ(Send(EBNX_Softkey, 1), ENoError);  // the options
    ASSERT_EQ(Navigator_Foreground()->id, 10u);
    reinterpret_cast<MenuNode*>(Navigator_Foreground())->selected = 2;
    ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
  };
  // Not protected: straight to the editor, the picture in the copy.
  forward();
  ASSERT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
  const EMSTagOps* copy = E()->ed.ops;
  const EMSTagOps* shown = viewer->ed.ops;
  EXPECT_NE(copy, shown);
  EXPECT_EQ(pictures(E()->ed.ops), 1);
  EXPECT_EQ(Extract(), "Look");
  ASSERT_EQ(Navigator_Pop(2), ENoError);  // editor and options
  // Protected.
  for (TInfo* t = viewer->ed.ops->EMSInfoList; t != nullptr; t = t->next)
    if (t->BaseType == 4) t->ControlData |= 1;
  forward();
  ASSERT_EQ(Navigator_Foreground()->kind, NK_DIALOG);
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);  // no
  EXPECT_EQ(Navigator_Foreground()->id, 10u);
  EXPECT_EQ(Navigator_Foreground()->phase, 0);
  ASSERT_EQ(Navigator_Pop(1), ENoError);
  forward();
  ASSERT_EQ(Navigator_Foreground()->kind, NK_DIALOG);
  ASSERT_EQ(Send(EBNX_Softkey, 0), ENoError);  // yes
  ASSERT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
  EXPECT_EQ(pictures(E()->ed.ops), 0);
  EXPECT_EQ(Extract(), "Look");
  ASSERT_EQ(Navigator_Pop(1), ENoError);
  EXPECT_EQ(Navigator_Foreground()->id, 10u);
  EXPECT_EQ(Navigator_Foreground()->phase, 0);
  EXPECT_EQ(pictures(viewer->ed.ops), 1);
}

// Details from the viewer's options: four lines on the stored message.
TEST_F(EmsCreate, DetailsShowNumberTimePartsAndCentre) {
  emshost::AdvanceSeconds(3 * 3600 + 25 * 60);  // 15 December 03:25
  SMS_PACKET_LIST parts[2];
  for (int k = 0; k < 2; k++) {
    parts[k].SmsPacket = Deliver(Concat8(4, 2, (MByte)(k + 1)), T("two"));
    parts[k].SmsPacket.TPDUData.iOrigAddrLen = 4;
    parts[k].SmsPacket.TPDUData.iOrigAddrType = 129;
    parts[k].SmsPacket.TPDUData.iOrigAddr[0] = 0x01;
    parts[k].SmsPacket.TPDUData.iOrigAddr[1] = 0x20;
    parts[k].next = k == 0 ? &parts[1] : nullptr;
  }
  ASSERT_EQ(StoreMessage(parts, MAILBOX_INBOX), ENoError);
  ASSERT_EQ(Navigator_Push(INBOX_ROW, 0, 0), ENoError);
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);  // Open
  ASSERT_EQ(Send(EBNX_Softkey, 1), ENoError);  // the options
  ASSERT_EQ(Navigator_Foreground()->id, 10u);
  reinterpret_cast<MenuNode*>(Navigator_Foreground())->selected = 8;
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
  ASSERT_EQ(Top()->node.kind, NK_DIALOG);
  EXPECT_EQ(Narrow16(Top()->text), "Details");
  ASSERT_EQ(Top()->lineCount, 4);
  EXPECT_EQ(Narrow16(Top()->lines[0].line->text), "From: 1002");
  EXPECT_EQ(Narrow16(Top()->lines[1].line->text), "Received: 15 Dec 03:25");
  EXPECT_EQ(Narrow16(Top()->lines[2].line->text), "2 part(s)");
  EXPECT_EQ(Narrow16(Top()->lines[3].line->text).substr(0, 8), "Centre: ");
}

namespace {

// A new message from the messages menu: an empty editor; the menu keeps its
// envelope until the editor returns, and frees it when it goes first.
TEST_F(EmsCreate, ANewMessageIsWrittenFromTheMessagesMenu) {
  ASSERT_EQ(Navigator_Push(5, 0, 0), ENoError);  // menu 1
  auto* menu = reinterpret_cast<MenuNode*>(Navigator_Foreground());
  EXPECT_EQ(Narrow16(menu->items[0].item->text), "New message");
  menu->selected = 0;
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
  ASSERT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
  EXPECT_EQ(E()->mode, Editor_Mode_Edit);
  EXPECT_EQ(Extract(), "");
  EXPECT_EQ(Narrow16(Envelope_Number(E()->envelope)), "");
  const Envelope* opened = menu->opened;  // packed records' members
  const Envelope* given = E()->envelope;
  EXPECT_EQ(given, opened);
  Type("Hi");
  ASSERT_EQ(Choose(EDITOR_MENU_STORE), ENoError);
  ASSERT_EQ(Navigator_Pop(1), ENoError);  // the acknowledgement
  EXPECT_EQ(Box(MAILBOX_DRAFTS), (std::vector<std::pair<int, int>>{{FS_KIND_SINGLE, 1}}));
  ASSERT_EQ(Navigator_Pop(1), ENoError);  // the editor
  EXPECT_EQ(Navigator_Foreground(), &menu->node);
  EXPECT_EQ(menu->node.phase, 0);
  EXPECT_TRUE(menu->opened == nullptr);
  // Again, and the whole stack taken down with the editor open.
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
  ASSERT_EQ(Navigator_Foreground()->id, NODE_EDITOR);
  EXPECT_TRUE(menu->opened != nullptr);
  Navigator_Pop(100);
  EXPECT_EQ(MemMgr_BytesInBlocks(), heapStart_);
}

// The viewer's options by its focused object: only the items that object
// serves are shown, and each shows or keeps what it is about.
TEST_F(EmsCreate, TheOptionsFollowTheViewersFocusedObject) {
  Bytes picture = {IEI_SMALLPIC, 33, 0};
  for (int k = 0; k < 32; k++) picture.push_back(0xA5);
  const std::string card = "BEGIN:VCARD\r\nN:Doe\r\nTEL;PREF;CELL:+4412345\r\nEND:VCARD\r\n";
  const Bytes cardBytes(card.begin(), card.end());
  Bytes vcard = {IEI_EXTOBJ, (MByte)(7 + cardBytes.size()), 0, 0, (MByte)cardBytes.size(), 0, EO_VCARD, 0, 0};
  vcard = vcard + cardBytes;
  struct Case {
    const char* name;
    Bytes header;
    const char* text;
    std::vector<int> shown;  // the object items listed (3-7, 9-12)
    int choose;              // the item chosen, -1 none
    const char *title, *line;
  };
  const Case cases[] = {
      {"picture", picture, "Look", {3}, 3, nullptr, nullptr},
      {"vcard", vcard, "Card", {6}, 6, "Contact", "+4412345"},
      {"plain", {}, "Plain words", {}, -1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emshost::AdvanceSeconds(60);  // the newest message first in the list
    SMS_PACKET_LIST seg{};
    seg.SmsPacket = Deliver(c.header, T(c.text));
    ASSERT_EQ(StoreMessage(&seg, MAILBOX_INBOX), ENoError);
    ASSERT_EQ(Navigator_Push(INBOX_ROW, 0, 0), ENoError);
    ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);  // Open
    ASSERT_EQ(Navigator_Foreground()->id, NODE_VIEWER);
    EditorNode* viewer = E();
    ASSERT_EQ(Send(EBNX_Softkey, 1), ENoError);  // the options
    auto* options = reinterpret_cast<MenuNode*>(Navigator_Foreground());
    ASSERT_EQ(options->node.id, 10u);
    std::vector<int> shown;
    for (int k = 3; k < 13; k++)
      if (k != 8 && !options->items[k].item->hidden) shown.push_back(k);
    EXPECT_EQ(shown, c.shown);
    for (int k : {0, 1, 2, 8}) EXPECT_FALSE(options->items[k].item->hidden) << k;
    if (c.choose == 3) {
      // Saved into the store through its gallery, then back in the viewer.
      options->selected = 3;
      ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
      ASSERT_EQ(Navigator_Foreground()->id, GALLERY_SAVE_ROW);
      ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);  // Save
      ASSERT_EQ(Top()->node.kind, NK_DIALOG);
      EXPECT_EQ(Narrow16(Top()->lines[0].line->text), "Picture saved");
      ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
      EXPECT_EQ(Navigator_Foreground(), &viewer->node);
      u16 n = 0;
      FileInfo* list = nullptr;
      ASSERT_EQ(FS_ListFiles(FS_TYPE_PICTURE, 3, &n, &list), ENoError);
      ASSERT_EQ(n, 1);
      ANIM got{};
      ASSERT_EQ(FS_RetrieveMedia(&list[0], &got), ENoError);
      EXPECT_EQ(got.HSizePixels, 16);
      EXPECT_EQ(Bytes(got.AnimData, got.AnimData + 32), Bytes(picture.begin() + 3, picture.end()));
      FS_FreeFileInfo(list, n, 1);
    } else if (c.choose >= 0) {
      options->selected = (u16)c.choose;
      ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
      ASSERT_EQ(Top()->node.kind, NK_DIALOG);
      EXPECT_EQ(Narrow16(Top()->text), c.title);
      ASSERT_EQ(Top()->lineCount, 1);
      EXPECT_EQ(Narrow16(Top()->lines[0].line->text), c.line);
    }
    Navigator_Pop(100);
  }
  // Without the focus they need, the text and detail items refuse.
  ASSERT_EQ(Navigator_Push(INBOX_ROW, 0, 0), ENoError);
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);  // the plain message
  ASSERT_EQ(Send(EBNX_Softkey, 1), ENoError);
  Node* options = Navigator_Foreground();
  EXPECT_EQ(CallPhoneNumber(options, 0, 0, 0), EInvalidState);
  EXPECT_EQ(SaveVCard(options, 0, 0, 0), EInvalidState);
  EXPECT_EQ(SavePicture(options, 0, 0, 0), ENullsForbidden);
  EXPECT_EQ(Navigator_Foreground(), options);
}

// Delete from the viewer's options: asked first; "no" keeps the message,
// "yes" deletes its parts and shows the list again without it.
TEST_F(EmsCreate, DeleteFromTheOptionsAsksThenRemovesTheMessage) {
  for (const char* text : {"older", "newer"}) {
    emshost::AdvanceSeconds(60);
    SMS_PACKET_LIST seg{};
    seg.SmsPacket = Deliver({}, T(text));
    ASSERT_EQ(StoreMessage(&seg, MAILBOX_INBOX), ENoError);
  }
  ASSERT_EQ(Navigator_Push(5, 0, 0), ENoError);  // the messages menu
  ASSERT_EQ(Navigator_Push(INBOX_ROW, 0, 0), ENoError);
  auto remove = [&](u32 answerKey) {
    ASSERT_EQ(Navigator_Foreground()->id, INBOX_ROW);
    reinterpret_cast<MenuNode*>(Navigator_Foreground())->selected = 0;
    ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);  // Open
    ASSERT_EQ(Send(EBNX_Softkey, 1), ENoError);  // the options
    reinterpret_cast<MenuNode*>(Navigator_Foreground())->selected = 1;
    ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
    ASSERT_EQ(Top()->node.kind, NK_DIALOG);
    EXPECT_EQ(Narrow16(Top()->text).substr(0, 14), "Delete message");
    ASSERT_EQ(Send(EBNX_Softkey, answerKey), ENoError);
  };
  remove(2);  // no
  EXPECT_EQ(Navigator_Foreground()->id, 10u);
  EXPECT_EQ(Navigator_Foreground()->phase, 0);
  EXPECT_EQ(Box(MAILBOX_INBOX).size(), 2u);
  ASSERT_EQ(Navigator_Pop(2), ENoError);  // options and viewer
  remove(0);  // yes
  ASSERT_EQ(Top()->node.kind, NK_DIALOG);
  EXPECT_EQ(Narrow16(Top()->lines[0].line->text), "Message deleted");
  EXPECT_EQ(Top()->node.previous->id, INBOX_ROW);
  EXPECT_EQ(Box(MAILBOX_INBOX).size(), 1u);
  ASSERT_EQ(Send(EBNX_Softkey, 2), ENoError);
  auto* box = reinterpret_cast<MenuNode*>(Navigator_Foreground());
  ASSERT_EQ(box->node.id, INBOX_ROW);
  ASSERT_EQ(box->count, 1);
  // The last one: the emptied box goes with its own dialog.
  remove(0);
  EXPECT_EQ(Box(MAILBOX_INBOX).size(), 0u);
  ASSERT_EQ(Top()->node.kind, NK_DIALOG);
  EXPECT_EQ(Narrow16(Top()->lines[0].line->text), "Inbox is empty");
  EXPECT_EQ(Top()->node.previous->id, 5u);
  EXPECT_EQ(FindByID(INBOX_ROW, Navigator_Foreground()), nullptr);
  // A message that is not stored cannot be deleted.
  Navigator_Pop(100);
  Envelope* none = Envelope_New();
  ASSERT_EQ(Navigator_Push(10, reinterpret_cast<MPARAM>(none), 0), ENoError);
  reinterpret_cast<MenuNode*>(Navigator_Foreground())->selected = 1;
  EXPECT_EQ(Send(EBNX_Softkey, 2), EInvalidState);
  Navigator_Pop(1);
  Envelope_Delete(none);
}

}  // namespace
