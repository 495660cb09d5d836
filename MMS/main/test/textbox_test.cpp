// Text box and address book nodes on the test host: multi-tap typing with
// the "+" rule, the capacity bound, cursor and backspace, the soft keys,
// and a number taken from the host's phone book (full and empty).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "emshost.h"
#include "emsedit.h"
#include "emsnav.h"

namespace {

std::u16string Str(const UCS2* s) { return s != nullptr ? reinterpret_cast<const char16_t*>(s) : u""; }

class EmsTextBox : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    ASSERT_EQ(emshost::StartLayer(), ENoError);
    emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
    start_ = MemMgr_BytesInBlocks();
  }
  void TearDown() override {
    Navigator_Pop(100);
    EXPECT_EQ(MemMgr_BytesInBlocks(), start_);
    emshost::SetClient(nullptr);
  }
  // A text box of `capacity` characters (the zero included) over buf_.
  void Open(u16 capacity, const char16_t* initial = u"", u16 number = 3) {
    for (UCS2& c : buf_) c = 0x7777;  // a canary past the capacity
    p1_ = {0, reinterpret_cast<const UCS2*>(initial), 1, number};
    p2_ = {capacity, buf_, 0};
    ASSERT_EQ(Navigator_Push(TEXTBOX_ROW, reinterpret_cast<MPARAM>(&p1_), reinterpret_cast<MPARAM>(&p2_)), ENoError);
    ASSERT_EQ(Box()->node.kind, NK_TEXTBOX);
    EXPECT_EQ(gEngineState, 6);
  }
  TextBoxNode* Box() { return reinterpret_cast<TextBoxNode*>(Navigator_Foreground()); }
  // Keys: a digit or letter is a key press, '.' lets the key timer run out,
  // '<' is a backspace, 'L' and 'R' move the cursor.
  void Type(const char* keys) {
    for (const char* k = keys; *k; k++) {
      switch (*k) {
        case '.':
          emshost::AdvanceMs(1500);
          break;
        case '<':
          ASSERT_EQ(ClientProcessMessage(EBNX_BackSpace, 0, 0), ENoError);
          break;
        case 'L':
          ASSERT_EQ(ClientProcessMessage(EBNX_ScrollLeft, 0, 0), ENoError);
          break;
        case 'R':
          ASSERT_EQ(ClientProcessMessage(EBNX_ScrollRight, 0, 0), ENoError);
          break;
        default:
          ASSERT_EQ(ClientProcessMessage(EBNX_KeyPressed, 0, (u32)*k), ENoError);
      }
    }
  }
  std::u16string Text() { return Str(buf_); }
  UCS2 buf_[40];
  TextBoxParams1 p1_{};
  TextBoxParams2 p2_{};
  u32 start_ = 0;
};

TEST_F(EmsTextBox, TypedKeysWithThePlusRuleAndTheCapacity) {
  struct Case {
    u16 capacity;
    const char* keys;
    const char16_t* text;
  };
  const Case cases[] = {
      {20, "0", u"+"},                  // "+" as the first character
      {20, "00", u"0"},                 // cycling the key at the start
      {20, "10", u"10"},                // "+" after the first character: the key's next one
      {20, "0.0", u"+0"},               // a new press after the "+"
      {20, "22.3", u"bd"},              // cycling replaces, a new key inserts
      {20, "12345<", u"1adg"},          // backspace
      {20, "123LL9", u"1wad"},          // inserted at the cursor
      {20, "12LLLL<9RRRR4", u"w1ag"},   // the cursor stops at both ends
      {4, "1.1.1.1.1", u"111"},         // capacity 4: three characters (the same one: a new one)
      {4, "123.4", u"1ag"},             // at capacity - 1 the one before the cursor replaced
      {4, "123L4", u"1gd"},
      {4, "123LLL4", u"gad"},           // ... the first when the cursor is at 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Open(c.capacity);
    Type(c.keys);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(buf_[c.capacity - 1], 0);       // the zero kept
    EXPECT_EQ(buf_[c.capacity], 0x7777);      // nothing written past the capacity
    Navigator_Pop(100);
  }
}

TEST_F(EmsTextBox, SoftKeysTitleAndTheConfirmKeyOnlyWithText) {
  Open(20, u"", 7);
  TextBoxNode* t = Box();
  EXPECT_EQ(Str(t->title->text), Str(GetResourceString(174)) + u"(7)");
  EXPECT_FALSE(t->node.softkeys[2].enabled);  // nothing to confirm
  Type("5");
  EXPECT_TRUE(t->node.softkeys[2].enabled);
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 3), ENullsForbidden);
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);  // confirm (33/14)
  EXPECT_EQ(p2_.result, 14);
  EXPECT_EQ(Navigator_Foreground(), nullptr);
  EXPECT_EQ(Text(), u"j");
  // Cancel (24/5) clears the text; a long cancel too.
  Open(20, u"123");
  EXPECT_EQ(Box()->text->cursor, 3);
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 0), ENoError);
  EXPECT_EQ(p2_.result, 5);
  EXPECT_EQ(Text(), u"");
  Open(20, u"123");
  ASSERT_EQ(ClientProcessMessage(EBNX_CancelLong, 0, 0), ENoError);
  EXPECT_EQ(Navigator_Foreground(), nullptr);
  EXPECT_EQ(Text(), u"");
}

TEST_F(EmsTextBox, ANumberTakenFromThePhoneBookIsCutToTheBox) {
  auto& rec = emshost::Rec();
  rec.phoneBook = {{u"Alice", "+4412345678901"}, {u"Bob", "1002"}, {u"Carl", "5550123"}};
  Open(10, u"9");
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 1), ENoError);  // Contacts (27/2)
  EXPECT_EQ(p2_.result, 2);
  ASSERT_EQ(Navigator_Foreground()->kind, NK_ADDRESSBOOK);
  auto* a = reinterpret_cast<AddressBookNode*>(Navigator_Foreground());
  EXPECT_EQ(gEngineState, 9);
  EXPECT_EQ(Str(a->entry->name), u"Alice");
  EXPECT_TRUE(a->hasNext);
  EXPECT_FALSE(a->hasPrevious);
  ASSERT_FALSE(rec.texts.empty());
  EXPECT_EQ(rec.texts.back().text, u"+4412345678901");  // the number drawn under the name
  struct Step {
    u32 key;
    const char16_t* name;
    bool prev, next;
  };
  const Step steps[] = {{EBNX_ScrollDown, u"Bob", true, true},    {EBNX_ScrollDown, u"Carl", true, false},
                        {EBNX_ScrollDown, u"Carl", true, false},  {EBNX_ScrollUp, u"Bob", true, true},
                        {EBNX_ScrollUp, u"Alice", false, true},   {EBNX_ScrollUp, u"Alice", false, true},
                        {EBNX_ScrollDown, u"Bob", true, true},    {EBNX_ScrollUp, u"Alice", false, true}};
  for (const Step& s : steps) {
    ASSERT_EQ(ClientProcessMessage(s.key, 0, 0), ENoError);
    EXPECT_EQ(Str(a->entry->name), s.name);
    EXPECT_EQ(a->hasPrevious, s.prev);
    EXPECT_EQ(a->hasNext, s.next);
  }
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);  // Select (29/3)
  ASSERT_EQ(Navigator_Foreground()->kind, NK_TEXTBOX);
  EXPECT_EQ(Text(), u"+44123456");  // nine characters and the zero
  EXPECT_EQ(buf_[10], 0x7777);
  EXPECT_EQ(Box()->text->cursor, 9);
  EXPECT_EQ(Box()->node.phase, 0);
  // A second look, backed out: the text stays.
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 1), ENoError);
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 0), ENoError);  // Back (26/1)
  ASSERT_EQ(Navigator_Foreground()->kind, NK_TEXTBOX);
  EXPECT_EQ(Box()->entry->status, AB_BACKED_OUT);
  EXPECT_EQ(Text(), u"+44123456");
}

TEST_F(EmsTextBox, AnEmptyPhoneBookDisablesSelectAndKeepsTheEntryEmpty) {
  emshost::Rec().phoneBook.clear();
  Open(10, u"12");
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 1), ENoError);
  ASSERT_EQ(Navigator_Foreground()->kind, NK_ADDRESSBOOK);
  auto* a = reinterpret_cast<AddressBookNode*>(Navigator_Foreground());
  EXPECT_FALSE(a->node.softkeys[2].enabled);
  EXPECT_EQ(Str(a->entry->name), u"");
  EXPECT_EQ(a->entry->number[0], 0);
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 2), ENoError);  // disabled: nothing
  EXPECT_EQ(Navigator_Foreground(), &a->node);
  ASSERT_EQ(ClientProcessMessage(EBNX_ScrollDown, 0, 0), ENoError);
  EXPECT_EQ(Str(a->entry->name), u"");
  ASSERT_EQ(ClientProcessMessage(EBNX_Softkey, 0, 0), ENoError);
  ASSERT_EQ(Navigator_Foreground()->kind, NK_TEXTBOX);
  EXPECT_EQ(Text(), u"12");
}

}  // namespace

// The keypad: "0" gives "+" then "0", "1" only "1", "2" to "9" their letters
// and digit; a one-second key timer.
u32 DeviceGetKeyTimerInterval() { return 1000; }
UCS2 DeviceGetNextChar(UCS2 key, u32 first) {
  static const char* const kKeys[10] = {"+0", "1", "abc2", "def3", "ghi4", "jkl5", "mno6", "pqrs7", "tuv8", "wxyz9"};
  static unsigned tap;
  if (key < '0' || key > '9') return key;
  const char* letters = kKeys[key - '0'];
  tap = first ? 0 : (unsigned)((tap + 1) % std::strlen(letters));
  return (UCS2)letters[tap];
}
