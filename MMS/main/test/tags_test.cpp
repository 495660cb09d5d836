// The tag manager: ranges flattened into runs, runs broken at objects and
// line breaks, the PDU form and back, and edits of the editor form.
#include "emsmsgkit.h"

namespace {
using namespace emskit;

// One stretch of formatting in PDU form. It covers the positions pos to pos + len - 1, so {5, 25,
// 0x23} covers 5 to 29, and such stretches may overlap.
struct Range {
  u16 pos, len;
  MByte format;
};

class EmsTags : public Fixture {
 protected:
  // RunsBreakAtObjectsAndLineBreaks also calls this by hand between messages. The tags and the
  // text are freed before the reset, so the framework's own call at the end finds an empty list
  // and the heap is checked after each message.
  void TearDown() override {
    DestroyTList(ops_.EMSInfoList);
    if (ops_.VanillaText != nullptr) MemMgr_Deallocate(ops_.VanillaText);
    ResetEMSTagOps(&ops_);
    ExpectHeapClean();
  }
  // A message in PDU form: its text, ranges and objects at positions.
  void Pdu(const Text& text, const std::vector<Range>& ranges, const std::vector<std::pair<u16, TInfo*>>& objects = {}) {
    ResetEMSTagOps(&ops_);
    ops_.VanillaText = static_cast<UCS2*>(MemMgr_Allocate((u32)text.size() * 2 + 2));
    for (size_t i = 0; i < text.size(); i++) ops_.VanillaText[i] = text[i];
    // Counted in characters, not in the bytes allocated above: 60 letters give 60 here but 122
    // bytes.
    ops_.VTextLen = (u16)text.size();
    // The vector's order is the order of insertion, and it matters: where ranges overlap, the one
    // given last decides the format.
    for (const Range& r : ranges) {
      TInfo* t = CreateTInfo();
      t->Type = IEI_TEXTFORMAT;
      t->BaseType = BT_TEXT;
      t->Position = r.pos;
      t->u.FText.Length = r.len;
      t->u.FText.Format = r.format;
      InsertTagIntoList(t, &ops_);
    }
    for (auto& o : objects) {
      // The position must be set before the insertion, which gets nothing else to place the tag
      // by.
      o.second->Position = o.first;
      InsertTagIntoList(o.second, &ops_);
    }
  }
  // An empty message in editor form and its editor.
  void Empty() {
    ResetEMSTagOps(&ops_);
    ops_.boEditorFormat = 1;
    ed_ = TMEditor{&ops_, {nullptr, 0}, 0, FMT_DEFAULT, 1};
  }
  // A failed ASSERT ends only this helper, not the test that called it, so the text comparison
  // after it may fail as well.
  void Type(const Text& text) {
    for (UCS2 c : text) ASSERT_EQ(TagManager_InsertCharacter(&ed_, c), ENoError);
  }
  EMSTagOps ops_ = {nullptr, 0, nullptr, 0, 0, 1, 0, nullptr};
  TMEditor ed_ = {};
};

Text Letters(size_t from, size_t to) {
  Text t;
  // The letter depends on the absolute position, so Letters(20, 30) equals that slice of
  // Letters(0, 60). Position 30 is 'E', since 30 % 26 is 4.
  for (size_t i = from; i < to; i++) t.push_back((UCS2)('A' + i % 26));
  return t;
}

std::string S(const Text& t) { return Chars((const UCS2*)t.data(), (MUint)t.size()); }

TEST_F(EmsTags, OverlappingRangesBecomeRunsTheLaterWinning) {
  // The ranges end at 50, 30 and 20 and lie inside each other. The inner one wins over 10 to 19,
  // the middle one shows again at 20 and the outer one at 30. Nothing covers 50 to 59, which gets
  // the default 03.
  Pdu(Letters(0, 60), {{0, 50, 0x13}, {5, 25, 0x23}, {10, 10, 0x43}});
  ASSERT_EQ(TagManager_PostParse(&ops_), ENoError);
  EXPECT_EQ(Editor(&ops_), "[13]" + S(Letters(0, 5)) + "[23]" + S(Letters(5, 10)) + "[43]" + S(Letters(10, 20)) +
                               "[23]" + S(Letters(20, 30)) + "[13]" + S(Letters(30, 50)) + "[03]" +
                               S(Letters(50, 60)));
  EXPECT_EQ(ops_.boEditorFormat, 1);
  // The text now lives in the runs, so the flat copy must be gone; PrePack builds it again below.
  EXPECT_EQ(Ptr(ops_.VanillaText), nullptr);
  // PDU form and back: default runs go and come back.
  const std::string editor = Editor(&ops_);
  ASSERT_EQ(TagManager_PrePack(&ops_), ENoError);
  // The qualifier is needed because the fixture's own Pdu hides the kit's function. Each item
  // reads position, length and format, and the default run at 50 has no item.
  EXPECT_EQ(emskit::Pdu(&ops_), "0:F5/13 5:F5/23 10:F10/43 20:F10/23 30:F20/13 ");
  EXPECT_EQ(VText(&ops_), Letters(0, 60));
  ASSERT_EQ(TagManager_PostParse(&ops_), ENoError);
  EXPECT_EQ(Editor(&ops_), editor);
}

TEST_F(EmsTags, RunsBreakAtObjectsAndLineBreaks) {
  Pdu(Letters(0, 20), {{0, 20, 0x13}}, {{10, Picture(16, 16, 1)}});
  ASSERT_EQ(TagManager_PostParse(&ops_), ENoError);
  // The picture is the second tag, between the two halves of the run, and both halves keep format
  // 13.
  EXPECT_EQ(Editor(&ops_), "[13]" + S(Letters(0, 10)) + Object(ops_.EMSInfoList->next) + "[13]" + S(Letters(10, 20)));
  TearDown();
  // CR LF keeps the CR; the run ends its paragraph there.
  Pdu(T("ab\r\ncd"), {{0, 6, 0x13}});
  ASSERT_EQ(TagManager_PostParse(&ops_), ENoError);
  // Six characters went in and five remain: the LF is dropped, and the rest of the range goes on
  // as a new run with the same format.
  EXPECT_EQ(Editor(&ops_), "[13]ab\\r|[13]cd");
  TearDown();
  // A paragraph of two alignments: the first part is closed by a line break.
  Pdu(T("abcdef"), {{0, 3, 0x10}});
  // The range gives 10 and the uncovered rest the default 03, which differ in the low bits that
  // hold the alignment. One paragraph cannot have both, so a line break that was not in the text
  // is added after "abc".
  ASSERT_EQ(TagManager_PostParse(&ops_), ENoError);
  EXPECT_EQ(Editor(&ops_), "[10]abc\\n|[03]def");
}

TEST_F(EmsTags, RangesPastTheTextAreCutAndObjectsMovedToItsEnd) {
  TInfo* pic = Picture(8, 8, 1);
  // The first range would end at 11 and is cut at 3, the second starts past the text and the third
  // has no length, so neither of those leaves a run. The picture at 7 ends up behind "bc".
  Pdu(T("abc"), {{1, 10, 0x13}, {5, 2, 0x23}, {0, 0, 0x43}}, {{7, pic}});
  ASSERT_EQ(TagManager_PostParse(&ops_), ENoError);
  EXPECT_EQ(Editor(&ops_), "[03]a[13]bc" + Object(pic));
}

TEST_F(EmsTags, ItemsFoundInTheTextAddNoTags) {
  const Text text = T("call +44 1234 567, mail a.b@c.org or see http://x.org and www.y.com.");
  // The range covers "+44 1234 5" and so ends inside the phone number. A tag added for the number,
  // the mail address or a link would show up as an extra break in the runs.
  Pdu(text, {{5, 10, 0x13}});
  ASSERT_EQ(TagManager_PostParse(&ops_), ENoError);
  EXPECT_EQ(Editor(&ops_), "[03]" + S(text.substr(0, 5)) + "[13]" + S(text.substr(5, 10)) + "[03]" + S(text.substr(15)));
}

TEST_F(EmsTags, TypingKeepsOneRunPerFormat) {
  Empty();
  Type(T("hello"));
  EXPECT_EQ(Editor(&ops_), "[03]hello");
  // An index names the character the cursor stands behind: 1 is behind the 'e', so new text goes
  // between "he" and "llo".
  ed_.cursor = {ops_.EMSInfoList, 1};
  ed_.format = FMT_BOLD;
  Type(T("XY"));
  EXPECT_EQ(Editor(&ops_), "[03]he[13]XY[03]llo");
  ed_.format = 0;
  Type(T("z\n"));
  // "z" and "llo" have the same format but stay two runs, because a run ends at its line break.
  EXPECT_EQ(Editor(&ops_), "[03]he[13]XY[03]z\\n|[03]llo");
  // This counts line breaks, not paragraphs: the message has two paragraphs here.
  EXPECT_EQ(ops_.ParagraphCount, 1);
  // Multi-tap replaces the character at the cursor.
  ed_.cursor = {ops_.EMSInfoList, 1};
  ASSERT_EQ(TagManager_ReplaceCharacter(&ed_, 'E'), ENoError);
  EXPECT_EQ(Editor(&ops_), "[03]hE[13]XY[03]z\\n|[03]llo");
}

TEST_F(EmsTags, TheHundredAndFiftyFirstLineBreakIsASpace) {
  Empty();
  for (int i = 0; i < 151; i++) Type(T("\n"));
  EXPECT_EQ(ops_.ParagraphCount, 150);
  TInfo* last = ops_.EMSInfoList;
  while (last->next != nullptr) last = last->next;
  EXPECT_EQ(last->u.FText.pData[last->u.FText.Length - 1], ' ');
  // 150 runs end in a line break, and the space that replaced the last one forms a run of its own.
  EXPECT_EQ(CountBaseTypes(&ops_, BT_TEXT), 151u);
}

TEST_F(EmsTags, BackspaceOverAParagraphEndJoinsUnderOneAlignment) {
  Empty();
  ed_.alignment = 0;
  Type(T("ab\n"));
  ed_.alignment = 1;
  Type(T("cd"));
  EXPECT_EQ(Editor(&ops_), "[00]ab\\n|[01]cd");
  // Index 2 is the line break itself, behind 'a' at 0 and 'b' at 1.
  ed_.cursor = {ops_.EMSInfoList, 2};
  ASSERT_EQ(TagManager_Backspace(&ed_), ENoError);
  // The joined paragraph takes the alignment of its first part, so "cd" changes from 01 to 00 and
  // both texts fit in one run.
  EXPECT_EQ(Editor(&ops_), "[00]abcd");
  EXPECT_EQ(ops_.ParagraphCount, 0);
  EXPECT_EQ(Ptr(ed_.cursor.tag), Ptr(ops_.EMSInfoList));
  EXPECT_EQ(ed_.cursor.index, 1);
  // Back to the start, then nothing more happens.
  for (int i = 0; i < 3; i++) ASSERT_EQ(TagManager_Backspace(&ed_), ENoError);
  // Only two characters stood before the cursor. The third backspace finds it at the start and
  // still returns ENoError.
  EXPECT_EQ(Editor(&ops_), "[00]cd");
}

TEST_F(EmsTags, ObjectsSplitRunsAndCountAgainstTheirLimits) {
  Empty();
  Type(T("abcd"));
  ed_.cursor = {ops_.EMSInfoList, 1};
  TInfo* pic = Picture(16, 16, 1);
  ASSERT_EQ(TagManager_InsertMedia(&ed_, pic), ENoError);
  EXPECT_EQ(Editor(&ops_), "[03]ab" + Object(pic) + "[03]cd");
  EXPECT_EQ(Ptr(ed_.cursor.tag), Ptr(pic));
  // Backspace on the object removes it and joins the text.
  ASSERT_EQ(TagManager_Backspace(&ed_), ENoError);
  EXPECT_EQ(Editor(&ops_), "[03]abcd");
  // Thirty sounds are accepted and the next one is refused, so the limit counts objects of one
  // base type.
  for (int i = 0; i < 30; i++) ASSERT_EQ(TagManager_InsertMedia(&ed_, Predefined(BT_PREDEFSOUND, 1)), ENoError);
  TInfo* more = Predefined(BT_PREDEFSOUND, 2);
  EXPECT_EQ(TagManager_InsertMedia(&ed_, more), ENotEnoughSpace);
  // A refused tag is not taken over by the message and stays with the caller. Without this call
  // the heap check in TearDown would fail.
  DestroyTInfo(more);
  EXPECT_EQ(CountBaseTypes(&ops_, BT_PREDEFSOUND), 30u);
}

TEST_F(EmsTags, ASelectionIsDeletedAndTheRestJoined) {
  Empty();
  Type(T("hello world"));
  TInfo* run = ops_.EMSInfoList;
  TMCursor nc;
  // The start is exclusive and the end inclusive: the 'o' at 4 stays, 5 to 9 (" worl") go, and the
  // 'd' at 10 joins "hello".
  ASSERT_EQ(TagManager_DeleteTextTags(&ed_, {run, 4}, {run, 9}, &nc), ENoError);
  EXPECT_EQ(Editor(&ops_), "[03]hellod");
  EXPECT_EQ(nc.index, 4);
  // From before the first character, over an object kept.
  TInfo* pic = Picture(8, 8, 1);
  ed_.cursor = {ops_.EMSInfoList, 1};
  ASSERT_EQ(TagManager_InsertMedia(&ed_, pic), ENoError);
  TInfo* last = pic->next;
  // A null tag as the start means before the first character. "he" and the "ll" of the last run go
  // while the picture between them is kept, and the new cursor is again the null one.
  ASSERT_EQ(TagManager_DeleteTextTags(&ed_, {nullptr, 0}, {last, 1}, &nc), ENoError);
  EXPECT_EQ(Editor(&ops_), Object(pic) + "[03]od");
  EXPECT_EQ(Ptr(nc.tag), nullptr);
}

TEST_F(EmsTags, ProtectedObjectsPromptsAndRangeEnds) {
  TInfo* a = Picture(8, 8, 1);
  TInfo* b = Picture(8, 8, 1);
  TInfo* c = Picture(8, 8, 1);
  a->ControlData = CD_ODI;
  b->ControlData = CD_UPI;
  c->ControlData = CD_UPI | CD_ODI;
  // The picture a carries only CD_ODI, b only CD_UPI and c both flags. The walk over the UPI tags
  // therefore finds b and c, and the removal of the ODI media takes a and c.
  Pdu(T("abcdef"), {{1, 3, 0x13}}, {{1, a}, {2, b}, {4, c}});
  EXPECT_EQ(Ptr(TagManager_GetFirstUPITag(&ops_)), Ptr(b));
  EXPECT_EQ(Ptr(TagManager_GetNextUPITag(b)), Ptr(c));
  EXPECT_EQ(Ptr(TagManager_GetNextUPITag(c)), nullptr);
  TagManager_RemoveODIMedia(&ops_);
  EXPECT_EQ(CountBaseTypes(&ops_, BT_PICTURE), 1u);
  EXPECT_EQ(Ptr(TagManager_GetFirstUPITag(&ops_)), Ptr(b));
  TInfo* range = ops_.EMSInfoList;
  ASSERT_EQ(range->BaseType, BT_TEXT);
  // The end is exclusive, position 1 plus length 3. Setting it changes the length and leaves the
  // position: an end of 1 gives length 0, an end of 6 gives 5.
  EXPECT_EQ(TagManager_GetFormattingEndPosition(range), 4);
  TagManager_SetFormattingEndPosition(range, 1);
  EXPECT_EQ(range->u.FText.Length, 0);
  TagManager_SetFormattingEndPosition(range, 6);
  EXPECT_EQ(range->u.FText.Length, 5);
}

TEST_F(EmsTags, CursorStepsOverRunsAndObjects) {
  Empty();
  Type(T("ab"));
  TInfo* pic = Picture(8, 8, 1);
  ASSERT_EQ(TagManager_InsertMedia(&ed_, pic), ENoError);
  ed_.cursor = {nullptr, 0};
  std::string path;
  while (TagManager_Forward(&ed_)) path += ed_.cursor.tag == pic ? "P" : std::to_string(ed_.cursor.index);
  // From the null cursor the steps reach both characters and then the picture; at the last tag
  // Forward returns false and ends the loop. The way back runs over 1 and 0 to the null cursor.
  EXPECT_EQ(path, "01P");
  while (TagManager_Backward(&ed_)) path += ed_.cursor.tag == nullptr ? "-" : std::to_string(ed_.cursor.index);
  EXPECT_EQ(path, "01P10-");
  // A cursor on a tag that is not in the message is refused.
  TInfo* stray = Picture(8, 8, 1);
  ed_.cursor = {stray, 0};
  EXPECT_EQ(TagManager_InsertCharacter(&ed_, 'x'), EBadArgument);
  DestroyTInfo(stray);
}

}  // namespace
