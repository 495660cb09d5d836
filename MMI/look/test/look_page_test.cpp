// Paged and scrolled texts on the framework's test rig, and the word layout.
#include <cstring>

#include "lk8nav.h"
#include "lk8page.h"
#include "looktest.h"
#include "navscripts.h"
#include "rtke.h"
#include "sms.h"

using namespace looktest;

// Stores the configuration in the global so that a test can read it back, while the invalidate
// below does nothing at all.
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) {}
// The class-0 message's frame, drawn by the messaging engine's device layer.
void sms_DrawClass0View(const char* pp_Date, const char* pp_Clock) {
  // Date and clock go into one entry, which Saw() compares whole, so a test must spell both with
  // single spaces between them.
  g_Calls.push_back(std::string("class0 ") + pp_Date + " " + pp_Clock);
}

namespace {

class Page : public LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    // gs_look is global and outlives a test, so flags left by an earlier one are cleared here.
    gs_look.v_flag = 0;
    lk3_0InitEditBuffer();
  }
  void TearDown() override {
    // A test may end with the display timer running, a context stored or the word buffer held, so
    // these are let go before the base class tears down its rig.
    RtkStopTimer(lk_TimerId(TIMER_DISPLAY));
    lk5_3DeleteAllStoredMsg();
    lk8_ReleaseConvBuffer();
    LookTest::TearDown();
  }
  static t_me& Me() { return gs_look.s_me; }
  static u16 State() { return Me().v_State; }
  static bool Saw(const std::string& c) { return std::find(g_Calls.begin(), g_Calls.end(), c) != g_Calls.end(); }
  // p_String moves with the page while p_BeginOfString stays, so the difference is the count of
  // characters passed.
  static size_t Offset() { return static_cast<size_t>(Me().p_String - Me().p_BeginOfString); }
  static void Press(u8 k, u8 d = 0) {
    // Cleared first, so that a later Saw() finds only what this key caused.
    g_Calls.clear();
    Dispatch(Key(k, d));
  }
};

TEST_F(Page, TheWordLayoutFillsRowsOfSixteen) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Rows are padded with spaces instead of line feeds. After "abcdefghij" (10) a space and seven
  // letters would need 18 columns, so six spaces fill the row. Two line feeds after "line" give 12
  // spaces, just one row's end, and a word longer than 16 runs on unbroken.
  const Case cases[] = {
      {"hello world", "hello world"},
      {"the quick brown fox", "the quick brown fox"},
      {"abcdefghij klmnopq", "abcdefghij      klmnopq"},
      {"line\n\nnext", "line            next"},
      {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
      {"  lead", "lead"},
  };
  for (const Case& c : cases) {
    char out[64];
    SCOPED_TRACE(c.in);
    EXPECT_TRUE(lk2_41ConvertToWordBuffer(c.in, out, sizeof out));
    EXPECT_STREQ(out, c.out);
  }
  char small[8];
  EXPECT_FALSE(lk2_41ConvertToWordBuffer("a text longer than eight", small, sizeof small));
  EXPECT_EQ(std::strlen(small), 7u) << "terminated inside its buffer";
}

TEST_F(Page, APagedTextOfSevenLinesMovesAHundredAndTwelveAndEndsOnlyByTheFilter) {
  // Seven rows of 16 make a page of 112, so 300 characters have pages at 0, 112 and 224, the last
  // holding 76.
  const std::string t(300, 'x');
  lk3_2WriteEditBuffer(t.c_str());
  // Window 39 (7 lines), DOWN (0x20) in the filter, no wrap.
  constexpr t_mcc k_Paged[] = {I(MCC_NPRESENT, 39, 0, 0, 0x0020), AFTER};
  Start(k_Paged);
  EXPECT_EQ(State(), MCC_NPRESENT_S);
  Press(LK_K_DOWN);
  EXPECT_EQ(Offset(), 112u);
  Press(LK_K_DOWN);
  EXPECT_EQ(Offset(), 224u);
  Press(LK_K_UP);
  EXPECT_EQ(Offset(), 112u);
  // From 112 the first DOWN only reaches 224; the second has no page left to show, and so ends the
  // instruction.
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  EXPECT_TRUE(Saw("task 0/99")) << "DOWN on the last page is in the filter";

  // Option 8 turns on the wrap, and the empty filter lets no key end the text.
  constexpr t_mcc k_Wrap[] = {I(MCC_NPRESENT, 39, 0, 8, 0x0000), AFTER};
  Start(k_Wrap);
  Press(LK_K_UP);
  EXPECT_EQ(Offset(), 224u) << "UP on the first page wraps to the last";
  Press(LK_K_DOWN);
  EXPECT_EQ(Offset(), 0u) << "DOWN on the last page wraps to the start";
  Press(LK_K_SEND);
  EXPECT_EQ(State(), MCC_NPRESENT_S) << "outside the filter";
}

// Option 64 (a class-0 message) draws the message's frame with its date and
// time; without it, and on page moves, no frame.
TEST_F(Page, AClassZeroMessageGetsItsFrame) {
  // 200 characters make two pages, so DOWN has a real page move to test.
  lk3_2WriteEditBuffer(std::string(200, 'y').c_str());
  std::strcpy(ga_SmsDateString, "17/12/2026");
  std::strcpy(ga_SmsTimeString, "18:05");
  constexpr t_mcc k_Class0[] = {I(MCC_NPRESENT, 39, 0, 64 | 8, 0), AFTER};
  g_Calls.clear();
  Start(k_Class0);
  EXPECT_TRUE(Saw("class0 17/12/2026 18:05"));
  Press(LK_K_DOWN);
  EXPECT_EQ(Offset(), 112u);
  EXPECT_FALSE(Saw("class0 17/12/2026 18:05"));
  constexpr t_mcc k_Plain[] = {I(MCC_NPRESENT, 39, 0, 8, 0), AFTER};
  g_Calls.clear();
  Start(k_Plain);
  EXPECT_FALSE(Saw("class0 17/12/2026 18:05"));
  // These strings are global, so they are emptied for the tests that follow.
  ga_SmsDateString[0] = ga_SmsTimeString[0] = 0;
}

TEST_F(Page, TheWordBufferIsReleasedWhenAnIndicationInterrupts) {
  lk3_2WriteEditBuffer("some words to break into rows of sixteen");
  // The operand 2 selects the word layout, which shows the text from p_ConvBuffer instead of the
  // edit buffer.
  constexpr t_mcc k_Words[] = {I(MCC_NPRESENT, 39, 2, 0, 0x0020), AFTER};
  Start(k_Words);
  EXPECT_NE(p_ConvBuffer, nullptr);
  EXPECT_EQ(Me().p_String, p_ConvBuffer);
  Dispatch(Msg(lkop::APPI_CALL_USER_ALERT_IND, 45, {0, 0, 0, 0}));
  EXPECT_EQ(p_ConvBuffer, nullptr);
  EXPECT_TRUE(Saw("store ctx"));
}

TEST_F(Page, AScrolledTextWithinAScreenStartsItsEndTimeAtOnce) {
  lk3_2WriteEditBuffer(std::string(100, 'y').c_str());
  // 100 characters fit in the 112 of window 39, so nothing scrolls: the first expiry leads to the
  // end-time state and the second ends the instruction.
  constexpr t_mcc k_Scroll[] = {I(MCC_ASTPRESENT, 39, 0, 3, 0x0020), AFTER};
  Start(k_Scroll);
  EXPECT_EQ(State(), MCC_ASTPRESENT_S);
  EXPECT_EQ(v_Duration, 2990u);
  DispatchTimer(lk_TimerId(TIMER_DISPLAY));
  EXPECT_EQ(State(), MCC_ASTPRESENT_ENDTIMER_S);
  g_Calls.clear();
  DispatchTimer(lk_TimerId(TIMER_DISPLAY));
  EXPECT_TRUE(Saw("task 0/99"));
}

TEST_F(Page, ALongScrolledTextAdvancesAScreenfulAndStarRestartsIt) {
  // Window 3 advances by 16, so 40 characters are shown from 0, 16 and 32; the third expiry finds
  // no text at 48 and waits.
  lk3_2WriteEditBuffer(std::string(40, 'z').c_str());
  constexpr t_mcc k_Scroll[] = {I(MCC_ASTPRESENT, 3, 0, 65534, 0x5020), AFTER};
  Start(k_Scroll);
  DispatchTimer(lk_TimerId(TIMER_DISPLAY));
  EXPECT_EQ(Offset(), 16u);
  DispatchTimer(lk_TimerId(TIMER_DISPLAY));
  EXPECT_EQ(Offset(), 32u);
  DispatchTimer(lk_TimerId(TIMER_DISPLAY));
  EXPECT_EQ(State(), MCC_ASTPRESENT_ENDKEY_S) << "until a key";
  Press(LK_K_DIGIT, 11);
  EXPECT_EQ(State(), MCC_ASTPRESENT_S);
  EXPECT_EQ(Offset(), 0u);
  // DOWN is in the filter (0x20 of 0x5020) and ends a scrolled text even at its start, where a
  // paged one would turn the page.
  Press(LK_K_DOWN);
  EXPECT_TRUE(Saw("task 0/99"));
}

}  // namespace
