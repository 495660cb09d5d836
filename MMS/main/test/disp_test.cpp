// The display manager: messages in editor form laid out into display lines
// and read back, with the test host's 6-pixel characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emsdisp.h"
#include "emshost.h"
#include "emsmsgkit.h"
#include "emsnav.h"

using namespace emskit;

namespace {

// Gives the tests an empty message and a view 122 pixels wide in mode 1. Tags may be appended
// after SetUp because the layout is made as items are read; once the lines concerned have been
// laid out, a change needs DisplayMgr_Invalidate to be seen.
class EmsDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    ASSERT_EQ(ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea()), ENoError);
    ASSERT_EQ(TagQueue_Create(&ops_), ENoError);
    ed_ = TMEditor{ops_, {nullptr, 0}, FMT_DEFAULT, FMT_DEFAULT, 1};
    v_ = DisplayView{};
    v_.mode = 1;
    v_.editor = &ed_;
    v_.viewWidth = 122;
    v_.viewHeight = 100;
    DisplayMgr_Preset(&v_);
    ASSERT_EQ(DisplayMgr_Set(&v_), ENoError);
  }
  void TearDown() override {
    // The display elements point at tags, so the list goes before the queue that owns them.
    DisplayMgr_Reset(&v_);
    TagQueue_Destroy(ops_);
  }
  // paragraphEnd sets the tag's break flag; the caller also puts the newline in the text. The
  // queue owns the returned tag after Append.
  TInfo* Run(const char* s, MByte format = FMT_DEFAULT, bool paragraphEnd = false) {
    TInfo* t = TextRun(T(s), format);
    t->u.FText.boLineBreak = paragraphEnd;
    Append(ops_, t);
    return t;
  }
  // Every item from the start to the end of the message.
  std::vector<DisplayItem> ReadAll() {
    std::vector<DisplayItem> items;
    // Starts again at the first element whatever was read before. The limit of 500 keeps a layout
    // without an end from looping, and the end item itself is returned.
    v_.readPos = v_.list;
    DisplayMgr_SetReadForward(&v_);
    for (int k = 0; k < 500; k++) {
      DisplayItem it{};
      EXPECT_EQ(DisplayMgr_Read(&v_, &it), ENoError);
      items.push_back(it);
      if (it.kind == DI_END) break;
    }
    return items;
  }
  // "line:text" for text items, "line:kind" for others.
  std::vector<std::string> Lines() {
    // Kinds come out as numbers: 2 is the start, 3 the end, 5 a picture, which melody icons use
    // too. A text item without characters is the break element at a line start, shown as LB.
    std::vector<std::string> out;
    for (const DisplayItem& it : ReadAll()) {
      std::string s = std::to_string(it.line) + ":";
      if (it.kind == DI_TEXT)
        s += it.chars == 0 ? std::string("LB") : Chars(it.text, it.chars);
      else
        s += std::to_string(it.kind);
      out.push_back(s);
    }
    return out;
  }
  EMSTagOps* ops_ = nullptr;
  TMEditor ed_{};
  DisplayView v_{};
};

TEST_F(EmsDisplay, AnEmptyMessageIsItsStartAndEndEightPixelsHigh) {
  const std::vector<DisplayItem> items = ReadAll();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, DI_START);
  EXPECT_EQ(items[1].kind, DI_END);
  EXPECT_EQ(items[0].height, 8);
  EXPECT_EQ(items[1].height, 8);
  // After the end read forward the position stands before it; reading
  // backward stops at the start.
  EXPECT_EQ(Ptr(v_.readPos), Ptr(v_.list));
  DisplayItem it{};
  ASSERT_EQ(DisplayMgr_Read(&v_, &it), ENoError);
  EXPECT_EQ(it.kind, DI_START);
  DisplayMgr_SetReadBackward(&v_);
  // The first backward read gives the end, the item after the start just read. At the start it
  // repeats without an error, so a caller has to stop on DI_START itself.
  for (MByte kind : {DI_END, DI_START, DI_START}) {
    ASSERT_EQ(DisplayMgr_Read(&v_, &it), ENoError);
    EXPECT_EQ(it.kind, kind);
  }
  u16 h = 0;
  EXPECT_EQ(DisplayMgr_GetLineHeight(&v_, 0, &h), ENoError);
  // 8 pixels of element and 2 of line spacing.
  EXPECT_EQ(h, 10);
  EXPECT_EQ(DisplayMgr_GetLineHeight(&v_, 1, &h), EBadArgument);
}

TEST_F(EmsDisplay, ParagraphBreaksAtALineStartAreZeroWidthElements) {
  // A message starting with a break: line 0 holds the start only.
  Run("\n", FMT_DEFAULT, true);
  Run("ab\n", FMT_DEFAULT, true);
  Run("cd");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"0:2", "1:LB", "1:ab", "2:LB", "2:cd", "2:3"}));
  const std::vector<DisplayItem> items = ReadAll();
  EXPECT_EQ(items[1].width, 0);
  EXPECT_EQ(items[2].width, 12);  // the break character is not drawn
  EXPECT_EQ(items[2].x, 2);       // after the empty run, 2 pixels back
  u16 h = 0;
  ASSERT_EQ(DisplayMgr_GetLineHeight(&v_, 1, &h), ENoError);
  EXPECT_EQ(h, 10);
  u32 y = 0;
  ASSERT_EQ(DisplayMgr_GetLinePosition(&v_, 2, &y), ENoError);
  EXPECT_EQ(y, 20u);
}

TEST_F(EmsDisplay, AWordAcrossTwoFormatsMovesDownWhole) {
  v_.viewWidth = 64;  // 10 characters after the margins
  Run("aaaa bbb");
  Run("ccc dd", FMT_DEFAULT | FMT_BOLD);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"0:2", "0:aaaa ", "1:bbb", "1:ccc dd", "1:3"}));
  // Runs join without a gap.
  const std::vector<DisplayItem> items = ReadAll();
  EXPECT_EQ(items[3].x, items[2].x + items[2].width);
}

TEST_F(EmsDisplay, LongTextWrapsAtBreaksAndObjectsTakeTheirPlaces) {
  v_.viewWidth = 64;
  Run("one two three");
  Append(ops_, Picture(16, 12, 1));
  TInfo* m = CreateTInfo();
  m->BaseType = BT_PREDEFSOUND;
  m->Type = IEI_PREDEFSOUND;
  m->u.Sound.SoundNo = 254;
  Append(ops_, m);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"0:2", "0:one two ", "1:three", "1:5", "1:5", "1:3"}));
  const std::vector<DisplayItem> items = ReadAll();
  const DisplayItem& pic = items[3];
  EXPECT_EQ(pic.width, 16);
  EXPECT_EQ(pic.x, 2 + 30 + 2);
  EXPECT_EQ(pic.yOffset, 14 - 12);  // line height 12 + 2, sitting on the bottom
  EXPECT_EQ(items[2].yOffset, 14 - 8);
  EXPECT_EQ(items[4].x, 34 + 16 + 2);
  EXPECT_EQ(Ptr(items[4].bits.pBytes), Ptr(InvalidMusicNote.AnimData));
  // One more icon passes the width: the next line.
  Append(ops_, Blob(BT_VCARD, 10));
  DisplayMgr_Invalidate(&v_, nullptr);
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines[lines.size() - 2], "2:" + std::to_string(DI_PICTURE));
}

TEST_F(EmsDisplay, MelodyIconsByTheirSoundNumber) {
  struct Case {
    MByte number, type;
    bool invalid;
  };
  // The number alone does not decide: 12 is invalid with IEI_PREDEFSOUND and IEI_EXTOBJ but valid
  // with IEI_USERSOUND, while 3 and 255 are valid with IEI_PREDEFSOUND.
  for (const Case& c : {Case{254, IEI_PREDEFSOUND, true}, Case{12, IEI_PREDEFSOUND, true}, Case{12, IEI_EXTOBJ, true},
                        Case{12, IEI_USERSOUND, false}, Case{255, IEI_PREDEFSOUND, false}, Case{3, IEI_PREDEFSOUND, false}}) {
    TInfo* t = CreateTInfo();
    t->BaseType = BT_PREDEFSOUND;
    t->Type = c.type;
    t->u.Sound.SoundNo = c.number;
    DisplayElement e{DE_MELODY, 1, 0, 0, 0, 8, 8, 0, 0, 0, 0, t};
    DisplayItem it{};
    ExtractElement(&e, &e, &it);
    EXPECT_EQ(it.kind, DI_PICTURE);
    EXPECT_EQ(Ptr(it.bits.pBytes), Ptr((c.invalid ? InvalidMusicNote : MusicNote).AnimData)) << (int)c.number;
    DestroyTInfo(t);
  }
}

TEST_F(EmsDisplay, TheListGrowsByTwentyAndItsPointersMoveWithIt) {
  v_.viewWidth = 30;  // one 16-pixel picture a line
  for (int k = 0; k < 24; k++) Append(ops_, Picture(16, 8, 1));
  // Lay out the first lines, put the cursor on element 5.
  DisplayItem it{};
  for (int k = 0; k < 7; k++) ASSERT_EQ(DisplayMgr_Read(&v_, &it), ENoError);
  // cursorElement points into the list, whose storage may move when it grows. It has to end up on
  // index 5 of the new list, with the same tag.
  v_.cursorElement = v_.list + 5;
  const TInfo* cursorTag = v_.cursorElement->tag;
  EXPECT_EQ(v_.capacity, 20);
  std::vector<DisplayItem> items = ReadAll();
  // 24 pictures with the start and the end make 26 elements, more than the first 20, so the
  // capacity takes one step to 40.
  ASSERT_EQ(items.size(), 26u);
  EXPECT_EQ(v_.capacity, 40);
  EXPECT_EQ(Ptr(v_.cursorElement), Ptr(v_.list + 5));
  EXPECT_EQ(Ptr(v_.cursorElement->tag), Ptr(cursorTag));
  EXPECT_EQ(items[21].line, 20);

  // Out of memory: the list keeps what it had.
  for (int k = 0; k < 30; k++) Append(ops_, Picture(16, 8, 1));
  DisplayMgr_Invalidate(&v_, nullptr);
  // 54 pictures with the start and the end need 56 elements, so a second growth is due. Taking the
  // heap in 32-byte pieces until none is left makes that growth fail, and the 40 elements laid out
  // before must stay usable.
  std::vector<void*> hold;
  while (void* p = MemMgr_Allocate(32)) hold.push_back(p);
  v_.readPos = v_.list;
  ESTATUS r = ENoError;
  for (int k = 0; k < 60 && r == ENoError; k++) r = DisplayMgr_Read(&v_, &it);
  EXPECT_EQ(r, EOutOfMemory);
  EXPECT_EQ(v_.capacity, 40);
  EXPECT_EQ(v_.list[39].valid, 1);
  for (void* p : hold) MemMgr_Deallocate(p);
}

TEST_F(EmsDisplay, AlignmentCentresAndRightAlignsALine) {
  TInfo* t = Run("abcd", 1);  // centred
  std::vector<DisplayItem> items = ReadAll();
  // free = viewWidth - x + 4 with x = 2 + 24 + 2.
  EXPECT_EQ(items[1].x, (122 - 28 + 4) / 2);
  EXPECT_EQ(v_.list[0].x, items[1].x);  // the start element takes the first line's place
  TagAccessor_SetTextAlignment(t, 2);
  DisplayMgr_Invalidate(&v_, t);
  items = ReadAll();
  // 98 free pixels less 2 put the run at 96; with its 24 pixels it ends at 120, leaving the
  // 2-pixel margin.
  EXPECT_EQ(items[1].x, 122 - 28 + 4 - 2);
}

TEST_F(EmsDisplay, CursorPositionsAndSelectionsSplitRuns) {
  v_.viewWidth = 64;
  TInfo* a = Run("one two three");
  DisplayPosition pos;
  DisplayPosition_Preset(&pos);
  TMCursor c{a, 9};
  ASSERT_EQ(DisplayMgr_GetDisplayInfo(&v_, &c, &pos), ENoError);
  EXPECT_EQ(pos.line, 1);
  EXPECT_EQ(pos.character, 1);  // "three" from 8
  c.tag = nullptr;
  ASSERT_EQ(DisplayMgr_GetDisplayInfo(&v_, &c, &pos), ENoError);
  EXPECT_EQ(Ptr(pos.element), Ptr(v_.list));
  // A selection of "two" in edit mode is a run of its own, highlighted.
  v_.mode = 2;
  v_.selTag = a;
  // selEnd is one past the last selected character: 7 - 3 = 4, so characters 4 to 6 are selected
  // and the run splits into "one ", "two" and a space.
  v_.selEnd = 7;
  v_.selCount = 3;
  DisplayMgr_Invalidate(&v_, nullptr);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"0:2", "0:one ", "0:two", "0: ", "1:three", "1:3"}));
  EXPECT_EQ(v_.list[2].highlight, 1);
  EXPECT_EQ(v_.list[1].highlight, 0);
}

}  // namespace

namespace {

class EmsView : public EmsDisplay {
 protected:
  // A 39-pixel picture on line 0 and a text line: the view is 20 high.
  void TallMessage() {
    Append(ops_, Picture(16, 39, 1));
    Run("\n", FMT_DEFAULT, true);
    Run("ab");
    v_.viewHeight = 20;
    v_.scrollStep = 4;
    v_.firstLine = 0;
    // 0xFFFF means the last line is not known yet; it becomes 1 when scrolling reaches it.
    v_.lastLine = 0xFFFF;
    v_.firstVisibleLine = 0;
    v_.firstLineOffset = 0;
    v_.cursorLine = 0xFFFF;
    ASSERT_EQ(View_Update(&v_), ENoError);
  }
};

TEST_F(EmsView, PresetTakesTheAvailableRectangle) {
  View_Preset(&v_);
  EXPECT_EQ(v_.viewWidth, 122);
  EXPECT_EQ(v_.viewHeight, 112);
  // A fifth of the height, rounded down: 112 / 5 = 22. TallMessage and Pages, which choose their
  // own heights, set the step themselves.
  EXPECT_EQ(v_.scrollStep, 22);
  EXPECT_EQ(v_.firstVisibleLine, 0xFFFF);
  EXPECT_EQ(v_.lastLine, 0xFFFF);
}

TEST_F(EmsView, ATallLineScrollsInFifthsAndTheLastStepByTheOverflow) {
  TallMessage();
  EXPECT_EQ(v_.firstLineHeight, 43);
  // 39 pixels of picture and 2 of spacing make 41; the view shows 20 and 2 more are added, so 23
  // are hidden.
  EXPECT_EQ(v_.overflow, 41 - 20 + 2);
  std::vector<int> offsets;
  MBool scrolled = 1;
  for (int k = 0; k < 20; k++) {
    ASSERT_EQ(View_ScrollDown(&v_, &scrolled), ENoError);
    if (!scrolled) break;
    offsets.push_back(v_.firstLineOffset);
  }
  // The 23 hidden pixels go in five steps of 4 and one of 3. The 10-pixel second line then adds 10
  // more, taken as 4, 4 and 2 to reach 33.
  EXPECT_EQ(offsets, (std::vector<int>{4, 8, 12, 16, 20, 23, 27, 31, 33}));
  // At the last line with nothing hidden: nothing scrolls.
  EXPECT_EQ(scrolled, 0);
  EXPECT_EQ(v_.lastVisibleLine, 1);
  EXPECT_EQ(v_.lastLine, 1);
  EXPECT_EQ(v_.overflow, 0);
}

TEST_F(EmsView, ScrollingUpIntoATallLineShowsItsBottom) {
  TallMessage();
  v_.firstVisibleLine = 1;
  ASSERT_EQ(View_Update(&v_), ENoError);
  EXPECT_EQ(v_.topLineY, 41u);
  MBool scrolled = 0;
  ASSERT_EQ(View_ScrollUp(&v_, &scrolled), ENoError);
  EXPECT_EQ(scrolled, 1);
  EXPECT_EQ(v_.firstVisibleLine, 0);
  // Coming from below, one step of 4 pixels of the 41-pixel line is shown, so the offset is 37.
  EXPECT_EQ(v_.firstLineOffset, 41 - 4);
  // Up again: in steps within the line, then nothing at the top.
  ASSERT_EQ(View_ScrollUp(&v_, &scrolled), ENoError);
  EXPECT_EQ(v_.firstLineOffset, 33);
  // An offset smaller than the step must stop at 0 and not wrap below it.
  v_.firstLineOffset = 3;
  ASSERT_EQ(View_ScrollUp(&v_, &scrolled), ENoError);
  EXPECT_EQ(v_.firstLineOffset, 0);
  ASSERT_EQ(View_ScrollUp(&v_, &scrolled), ENoError);
  EXPECT_EQ(scrolled, 0);
}

TEST_F(EmsView, TheCursorIsShownOnlyOnAVisibleLine) {
  for (int k = 0; k < 12; k++) Run("line\n", FMT_DEFAULT, true);
  v_.viewHeight = 40;  // four 10-pixel lines
  v_.scrollStep = 8;
  v_.firstVisibleLine = 0;
  v_.lastLine = 0xFFFF;
  v_.mode = 2;
  v_.cursorLine = 2;
  ASSERT_EQ(View_Update(&v_), ENoError);
  EXPECT_EQ(v_.lastVisibleLine, 3);
  EXPECT_EQ(v_.linesOnScreen, 4);
  // In mode 2 cursorMode is 1 while the cursor's line is among the visible ones and 0 otherwise;
  // View_Update sets it but does not scroll to the cursor.
  EXPECT_EQ(v_.cursorMode, 1);
  EXPECT_FALSE(View_ScrollDownRequired(&v_));
  v_.cursorLine = 6;
  EXPECT_TRUE(View_ScrollDownRequired(&v_));
  ASSERT_EQ(View_Update(&v_), ENoError);
  EXPECT_EQ(v_.cursorMode, 0);
  MBool scrolled = 0;
  for (int k = 0; k < 3; k++) ASSERT_EQ(View_ScrollDown(&v_, &scrolled), ENoError);
  EXPECT_EQ(v_.firstVisibleLine, 3);
  EXPECT_EQ(v_.cursorMode, 1);
  EXPECT_TRUE(View_ScrollUpRequired(&v_) == false);
}

}  // namespace

namespace {

TEST_F(EmsView, TheWholeScreenShowsTheLinesTheLayoutGives) {
  View_Preset(&v_);
  Run("Hello world");
  TInfo* pic = Picture(8, 8, 1);
  Append(ops_, pic);
  Run("\n", FMT_DEFAULT, true);
  TInfo* second = Run("second");
  // View_Preset leaves 0xFFFF here, so a first line is set before the update.
  v_.firstVisibleLine = 0;
  ASSERT_EQ(View_Update(&v_), ENoError);
  u16 flags = 99;
  ASSERT_EQ(Render_WholeScreen(&v_, &flags), ENoError);
  EXPECT_EQ(flags, 0);
  const auto& t = emshost::Rec().texts;
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, u"Hello world");
  EXPECT_EQ(t[0].x, 2);
  EXPECT_EQ(t[0].y, 2);  // a 10-pixel line, the text on its bottom
  EXPECT_EQ(t[1].text, u"second");
  EXPECT_EQ(t[1].y, 12);
  EXPECT_EQ(t[1].x, 2);  // after the line-break element
  // The picture, bit for bit, after the text.
  const MByte* bits = pic->u.Anim.AnimData;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      ASSERT_EQ(emshost::Pixel(70 + x, 2 + y), (bits[y] >> (7 - x)) & 1) << x << "," << y;

  // A selection run is inverted.
  v_.mode = 2;
  v_.selTag = second;
  v_.selEnd = 3;
  v_.selCount = 3;
  DisplayMgr_Invalidate(&v_, nullptr);
  ASSERT_EQ(Render_WholeScreen(&v_, &flags), ENoError);
  // Three characters from index 0 cover x 2 to 19 and y 12 to 19; 20 is the first column left as
  // it was.
  EXPECT_EQ(emshost::Pixel(2, 12), 1);
  EXPECT_EQ(emshost::Pixel(2 + 17, 19), 1);
  EXPECT_EQ(emshost::Pixel(2 + 18, 19), 0);
}

TEST_F(EmsView, AScreenStopsAtItsBottomAndFlagsWhatLiesAroundIt) {
  View_Preset(&v_);
  v_.viewHeight = 40;
  for (int k = 0; k < 12; k++) Run("line\n", FMT_DEFAULT, true);
  v_.firstVisibleLine = 0;
  ASSERT_EQ(View_Update(&v_), ENoError);
  u16 flags = 0;
  ASSERT_EQ(Render_WholeScreen(&v_, &flags), ENoError);
  EXPECT_EQ(flags, SF_BELOW);
  for (const auto& t : emshost::Rec().texts) EXPECT_LE(t.y + 8, 40);
  MBool scrolled = 0;
  ASSERT_EQ(View_ScrollDown(&v_, &scrolled), ENoError);
  // The records add up over draws; clearing them makes the first one belong to the scrolled
  // screen.
  emshost::Rec().texts.clear();
  ASSERT_EQ(Render_WholeScreen(&v_, &flags), ENoError);
  EXPECT_EQ(flags, SF_ABOVE | SF_BELOW);
  ASSERT_FALSE(emshost::Rec().texts.empty());
  EXPECT_EQ(emshost::Rec().texts[0].y, 2);
}

}  // namespace

namespace {

class EmsFocus : public EmsView {
 protected:
  // Eight lines of "aa" and a picture, three lines in the view.
  void Pages(int textOnlyFrom = 8) {
    // Lines from textOnlyFrom on get no picture, so nothing on them can take the focus; the
    // default gives a picture to all eight.
    for (int k = 0; k < 8; k++) {
      if (k > 0) Run("\n", FMT_DEFAULT, true);
      Run("aa");
      if (k < textOnlyFrom) pics_.push_back(Picture(16, 8, 1)), Append(ops_, pics_.back());
    }
    v_.viewHeight = 30;
    v_.scrollStep = 6;
    v_.firstLine = 0;
    v_.lastLine = 0xFFFF;
    v_.firstVisibleLine = 0;
    v_.firstLineOffset = 0;
    ASSERT_EQ(View_Update(&v_), ENoError);
  }
  const TInfo* Focused() { return View_NothingIsInFocus(&v_) ? nullptr : v_.cursorElement->tag; }
  std::vector<TInfo*> pics_;
};

TEST_F(EmsFocus, PagesLeaveTheFocusOnAVisibleItem) {
  Pages();
  ASSERT_EQ(View_TopOfMessage(&v_), ENoError);
  EXPECT_EQ(Focused(), pics_[0]);
  EXPECT_EQ(v_.cursorMode, 2);
  ASSERT_EQ(View_PageDown(&v_), ENoError);
  EXPECT_EQ(v_.firstVisibleLine, 2);
  EXPECT_EQ(Focused(), pics_[2]);
  EXPECT_TRUE(View_IsCursorItemVisibleOnScreen(&v_));
  EXPECT_EQ(emshost::Rec().tones.back(), 1);
  ASSERT_EQ(View_PageUp(&v_), ENoError);
  EXPECT_EQ(v_.firstVisibleLine, 0);
  EXPECT_EQ(Focused(), pics_[0]);
  // At the top nothing scrolls: the invalid-key tone.
  ASSERT_EQ(View_PageUp(&v_), ENoError);
  EXPECT_EQ(emshost::Rec().tones.back(), 0);
  ASSERT_EQ(View_BottomOfMessage(&v_), ENoError);
  EXPECT_EQ(Focused(), pics_[7]);
  EXPECT_EQ(v_.lastVisibleLine, 7);
}

TEST_F(EmsFocus, APageWithoutFocusableItemsFocusesNothing) {
  Pages(2);  // pictures on lines 0 and 1 only
  ASSERT_EQ(View_TopOfMessage(&v_), ENoError);
  EXPECT_EQ(Focused(), pics_[0]);
  ASSERT_EQ(View_PageDown(&v_), ENoError);
  EXPECT_GE(v_.firstVisibleLine, 2);
  EXPECT_TRUE(View_NothingIsInFocus(&v_));
  // Focus moves over the whole message find what is off screen.
  MBool moved = 0;
  ASSERT_EQ(View_FocusBackward(&v_, &moved, 1), ENoError);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(Focused(), pics_[1]);
}

TEST_F(EmsFocus, FocusSkipsTheFocusedTagAndPagesNeedViewMode) {
  Pages();
  ASSERT_EQ(View_TopOfMessage(&v_), ENoError);
  DisplayItem same{};
  same.el = v_.cursorElement;
  EXPECT_EQ(View_QueryMoveFocus(&v_, nullptr, &same), 0);
  MBool moved = 0;
  ASSERT_EQ(View_FocusForward(&v_, &moved, 0), ENoError);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(Focused(), pics_[1]);
  v_.mode = 2;
  // Paging works in mode 1; mode 2 is refused as unsupported and mode 0 is a critical error.
  EXPECT_EQ(View_PageDown(&v_), ENotSupported);
  EXPECT_EQ(View_PageUp(&v_), ENotSupported);
  v_.mode = 0;
  EXPECT_EQ(View_PageDown(&v_), ECriticalError);
  EXPECT_EQ(View_TopOfMessage(&v_), ECriticalError);
}

}  // namespace

namespace {

TEST_F(EmsFocus, TheScrollBarSizesOfAMessage) {
  View_Preset(&v_);
  Pages();
  // Exact: eight 10-pixel lines, the last without its spacing.
  SCROLLBAR sb{0, 0, 0, 0};
  ASSERT_EQ(Render_Size(&v_, &sb), ENoError);
  EXPECT_EQ(sb.quick, 0);
  EXPECT_EQ(sb.max, 7u * 10 + 8);
  EXPECT_EQ(sb.viewtop, 0u);
  EXPECT_EQ(sb.viewbottom, 78u);  // all of it fits the client height
  // Scrolled down two lines: the view starts at line 2.
  MBool s = 0;
  View_ScrollDown(&v_, &s);
  View_ScrollDown(&v_, &s);
  ASSERT_EQ(Render_Size(&v_, &sb), ENoError);
  EXPECT_EQ(sb.viewtop, 18u);
  // Quick: the walk stops below the screen and the maximum is not known.
  SCROLLBAR q{0, 0, 0, 1};
  ASSERT_EQ(Render_Size(&v_, &q), ENoError);
  EXPECT_EQ(q.quick, 1);
  EXPECT_EQ(q.max, 0u);
  EXPECT_EQ(q.viewtop, 18u);
}

}  // namespace

namespace {

TEST_F(EmsFocus, TheCursorLineIsScrolledIntoView) {
  Pages();
  v_.mode = 2;
  struct Case {
    u16 from, cursor, first, last;
  };
  // Three 10-pixel lines in 30 pixels: the third is partly hidden (2 pixels).
  for (const Case& c : {Case{0, 6, 5, 7}, Case{5, 1, 1, 3}, Case{0, 1, 0, 2}, Case{0, 2, 1, 3}}) {
    v_.firstVisibleLine = c.from;
    v_.firstLineOffset = 0;
    ASSERT_EQ(View_Update(&v_), ENoError);
    v_.cursorLine = c.cursor;
    MBool scrolled = 0;
    ASSERT_EQ(View_ScrollCursorIntoView(&v_, &scrolled), ENoError);
    EXPECT_EQ(v_.firstVisibleLine, c.first) << c.from << "->" << c.cursor;
    EXPECT_EQ(v_.lastVisibleLine, c.last) << c.from << "->" << c.cursor;
    EXPECT_GE(v_.cursorLine, v_.firstVisibleLine);
    EXPECT_LE(v_.cursorLine, v_.lastVisibleLine);
  }
}

}  // namespace

namespace {

TEST_F(EmsFocus, LeftAndRightFocusAcrossTheMessageAndBringItIntoView) {
  Pages(2);  // pictures on lines 0 and 1, text below
  pics_.push_back(Picture(16, 8, 1));  // and one on the last line
  Append(ops_, pics_.back());
  ASSERT_EQ(View_TopOfMessage(&v_), ENoError);
  ASSERT_EQ(View_FocusRight(&v_), ENoError);
  EXPECT_EQ(Focused(), pics_[1]);
  ASSERT_EQ(View_FocusRight(&v_), ENoError);
  EXPECT_EQ(Focused(), pics_.back());
  EXPECT_TRUE(View_IsCursorItemVisibleOnScreen(&v_));
  EXPECT_EQ(v_.lastVisibleLine, 7);
  EXPECT_EQ(emshost::Rec().tones.back(), 1);
  // Nothing further: the focus stays, the invalid-key tone.
  ASSERT_EQ(View_FocusRight(&v_), ENoError);
  EXPECT_EQ(Focused(), pics_.back());
  EXPECT_EQ(emshost::Rec().tones.back(), 0);
  ASSERT_EQ(View_FocusLeft(&v_), ENoError);
  EXPECT_EQ(Focused(), pics_[1]);
  EXPECT_TRUE(View_IsCursorItemVisibleOnScreen(&v_));
}

}  // namespace

namespace {

TEST_F(EmsFocus, AnimationsRepeatAsToldAndMelodiesPlayInFocus) {
  View_Preset(&v_);
  struct Case {
    MByte repeat;
    std::vector<int> frames;  // frame after each timer expiry
    bool stops;
  };
  // The four frames start at 0. A repeat of 1 gives 1, 2, 3 and stops on the last frame; 2 goes
  // through 0 once more; 0 is still running when the loop ends.
  for (const Case& c : {Case{1, {1, 2, 3}, true}, Case{2, {1, 2, 3, 0, 1, 2, 3}, true}, Case{0, {1, 2, 3, 0, 1}, false}}) {
    TInfo* anim = Picture(8, 8, 1, 4, 100, c.repeat);
    Append(ops_, anim);
    DisplayMgr_Invalidate(&v_, nullptr);
    v_.firstVisibleLine = 0;
    ASSERT_EQ(View_TopOfMessage(&v_), ENoError);
    ASSERT_EQ(Ptr(v_.cursorElement->tag), Ptr(anim));
    DisplayItem it{};
    ASSERT_EQ(DisplayMgr_GetCursor(&v_, &it, nullptr), 0);
    EXPECT_EQ(v_.cursorY, 0);
    ASSERT_EQ(Render_StartMediaPlaying(&v_), ENoError);
    EXPECT_EQ(emshost::Rec().timerPeriod, 100u);
    std::vector<int> frames;
    u32 created = emshost::Rec().timerCreated;
    bool stopped = false;
    // Two rounds beyond the expected ones let a late stop show as extra frames; for the endless
    // case they are cut off again below.
    for (size_t k = 0; k < c.frames.size() + 2 && !stopped; k++) {
      ASSERT_EQ(Render_NextFrame(&v_), ENoError);
      frames.push_back(v_.frameIndex);
      // A running animation makes a new timer at each expiry, so an unchanged count means that it
      // stopped.
      stopped = emshost::Rec().timerCreated == created;  // no new timer
      created = emshost::Rec().timerCreated;
    }
    if (c.stops) {
      EXPECT_EQ(frames, c.frames) << (int)c.repeat;
      EXPECT_TRUE(stopped);
    } else {
      EXPECT_FALSE(stopped);
      frames.resize(c.frames.size());
      EXPECT_EQ(frames, c.frames);
    }
    Render_StopMediaPlaying(&v_);
    EXPECT_EQ(v_.frameIndex, 0);
    // Playing is stopped before its tag goes, and removing the tag leaves the next case's
    // animation as the first thing to focus.
    TagManager_RemoveTagFromList(anim, ops_, 1);
  }
  // A melody in focus plays; stopping cancels it.
  TInfo* m = Melody(40);
  Append(ops_, m);
  DisplayMgr_Invalidate(&v_, nullptr);
  ASSERT_EQ(View_TopOfMessage(&v_), ENoError);
  DisplayItem it{};
  DisplayMgr_GetCursor(&v_, &it, nullptr);
  ASSERT_EQ(Render_StartMediaPlaying(&v_), ENoError);
  EXPECT_EQ(emshost::Rec().melodies, std::vector<int>{EMelodyiMelody});
  Render_StopMediaPlaying(&v_);
  EXPECT_EQ(emshost::Rec().melodies.back(), -1);
}

}  // namespace

namespace {

TEST_F(EmsFocus, TheScreenWithItsFocusBoxOrItsBlinkingCaret) {
  View_Preset(&v_);
  Run("ab");
  TInfo* pic = Picture(8, 8, 1);
  Append(ops_, pic);
  v_.firstVisibleLine = 0;
  ASSERT_EQ(View_TopOfMessage(&v_), ENoError);
  ASSERT_EQ(Ptr(v_.cursorElement->tag), Ptr(pic));
  v_.renderRequest = RR_WHOLE;
  const int refreshes = emshost::Rec().refreshes;
  ASSERT_EQ(Render_Display(&v_), ENoError);
  EXPECT_EQ(emshost::Rec().refreshes, refreshes + 1);
  EXPECT_EQ(emshost::Rec().components.back(), 0);  // the scroll bar
  // The box one pixel outside the picture (x 16, line 10 high: top 2).
  const DisplayElement* e = v_.cursorElement;
  // 2 of margin, 12 for "ab" and 2 of gap. The picture covers columns 16 to 23 and rows 2 to 9, so
  // the box runs from 15 to 24 and from row 1 to 10.
  ASSERT_EQ(e->x, 16);
  ASSERT_EQ(e->yOffset, 2);
  for (int k = 15; k <= 24; k++) {
    EXPECT_EQ(emshost::Pixel(k, 1), 1) << k;
    EXPECT_EQ(emshost::Pixel(k, 10), 1) << k;
  }
  EXPECT_EQ(emshost::Pixel(15, 5), 1);
  EXPECT_EQ(emshost::Pixel(24, 5), 1);

  // Edit mode: the caret after the cursor's character, blinking.
  v_.mode = 2;
  v_.cursorMode = 1;
  v_.cursorElement = v_.list + 1;  // "ab"
  v_.cursorChar = 0;
  v_.cursorLine = 0;
  ASSERT_EQ(Render_Display(&v_), ENoError);
  EXPECT_EQ(emshost::Rec().timerPeriod, (u32)BLINK_MS);
  // The caret takes the last column of character 0, whose cell is 2 to 7, and is as high as the
  // text: rows 2 to 9.
  const int x = 2 + 6 - 1;
  EXPECT_EQ(emshost::Pixel(x, 2), 1);
  EXPECT_EQ(emshost::Pixel(x, 9), 1);
  EXPECT_EQ(emshost::Pixel(x, 10), 0);
  // A blink request flips the caret: the first call clears it and the second draws it again.
  v_.renderRequest = RR_BLINK;
  ASSERT_EQ(Render_Display(&v_), ENoError);
  EXPECT_EQ(emshost::Pixel(x, 2), 0);
  ASSERT_EQ(Render_Display(&v_), ENoError);
  EXPECT_EQ(emshost::Pixel(x, 2), 1);
}

}  // namespace
