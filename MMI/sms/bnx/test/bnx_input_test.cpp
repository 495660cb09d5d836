// The input parser against an engine that keeps its text: multi-tap and
// predictive typing, capitals after a sentence end, the 12-part refusal,
// the GSM check, backspace on an empty message, line feeds past the
// paragraph limit, mode changes and the cursor at the text's edge.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bnx.h"
#include "bnxedit.h"
#include "bnxmel.h"

namespace {

std::u16string g_Text;  // the engine's text, the cursor at its end
std::vector<u16> g_Ids;
u8 g_Packed[3];
u32 g_Paragraphs;
bool g_EdgeOnScroll;
int g_Resets, g_Shifts;

s8 Engine(u16 e, u32 param, void* data) {
  g_Ids.push_back(e);
  switch (e) {
    case MU_InsertText:
      for (const u16* p = static_cast<const u16*>(data); *p != 0; ++p) g_Text += static_cast<char16_t>(*p);
      return 0;
    case MU_Backspace: g_Text.resize(g_Text.size() - std::min<size_t>(param, g_Text.size())); return 0;
    case MU_PackedSize: std::memcpy(data, g_Packed, 3); return 0;
    case MU_GetParagraphCount: *static_cast<u32*>(data) = g_Paragraphs; return 0;
    case MU_ClientActive: *static_cast<u32*>(data) = 2; return 0;
    case MU_ScrollLeft: case MU_ScrollRight: case MU_ScrollLeftWord: case MU_ScrollRightWord:
    case EBNX_ScrollUpLong: case EBNX_ScrollDownLong:
      if (g_EdgeOnScroll) DeviceEmsKeyTone(0);  // the engine's edge tone
      return 0;
    default: return 0;
  }
}

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class BnxInput : public ::testing::Test {
 protected:
  std::u16string buf;
  t_BnxInput in{};
  void SetUp() override {
    g_Text.clear(), g_Ids.clear();
    g_Packed[0] = 1, g_Packed[1] = 10, g_Packed[2] = 0;
    g_Paragraphs = 0, g_EdgeOnScroll = false, g_Resets = g_Shifts = 0;
    gp_bnx_ClientProcessMessage = Engine;
    gv_SmsEditMode = 2;
    InitBnxWriteVar();
    ClientT9BuffInit();
    in.p_Reset = [] { ++g_Resets; };
    in.p_ShiftUpper = [] { ++g_Shifts; };
    in.v_MaxLen = 100;
  }
  void TearDown() override { gp_bnx_ClientProcessMessage = nullptr; }
  // The buffer as the module left it, the cursor at its end.
  u8 Result(u16 type, const std::string& text, u16 word, u8 module, int key = 0, u8 press = 0, u16 pre = 0) {
    buf = U(text);
    in.p_Text = reinterpret_cast<const u16*>(buf.c_str());
    in.v_Length = in.v_Cursor = static_cast<u16>(buf.size());
    in.v_WordLen = word;
    in.v_PrevModule = in.v_Module;
    in.v_Module = module;
    return Bnx_ParseInput(in, type, key, press, pre);
  }
};

TEST_F(BnxInput, MultiTapCharactersAndCapitalsAfterASentence) {
  EXPECT_EQ(Result(1, "H", 1, 1), 0);  // cycling: inverted
  EXPECT_EQ(g_Text, U("H"));
  EXPECT_EQ(Result(1, "Hi", 1, 1, 0, 0, 'H'), 0);  // the pending H committed, i cycling
  EXPECT_EQ(g_Text, U("Hi"));
  EXPECT_EQ(Result(8, "Hi", 0, 1), 0);
  EXPECT_EQ(g_Text, U("Hi"));
  Result(1, "Hi.", 1, 1, 0, 0, 'i');
  Result(1, "Hi. ", 1, 1, 0, 0, '.');
  EXPECT_EQ(g_Shifts, 1) << "upper case after '.' and a space";
  EXPECT_EQ(g_Text, U("Hi. "));
  // A field that forbids capitals.
  in.v_NoAutoCaps = true;
  Result(1, "Hi. x", 1, 1, 0, 0, ' ');
  Result(1, "Hi. x.", 1, 1, 0, 0, 'x');
  Result(1, "Hi. x. ", 1, 1, 0, 0, '.');
  EXPECT_EQ(g_Shifts, 1);
  // Type 13 is type 1.
  EXPECT_EQ(Result(13, "Hi. x. y", 1, 1, 0, 0, ' '), 0);
  EXPECT_EQ(g_Text, U("Hi. x. y"));
}

TEST_F(BnxInput, PredictiveWordsAreReplacedAndCommitted) {
  for (const char* w : {"g", "go", "goo", "good"}) Result(1, w, static_cast<u16>(std::strlen(w)), 6);
  EXPECT_EQ(g_Text, U("good"));
  EXPECT_EQ(OldWordLen, 4);
  // Another candidate of the same length at the same start.
  Result(1, "home", 4, 6);
  EXPECT_EQ(g_Text, U("home"));
  // A space: the word committed plain, the space inserted.
  Result(1, "home ", 0, 6);
  EXPECT_EQ(g_Text, U("home "));
  EXPECT_EQ(OldWordLen, 0);
  EXPECT_GE(g_Resets, 1);
  // A shorter word after a longer one (a backspace inside it).
  Result(1, "home a", 1, 6);
  Result(1, "home ab", 2, 6);
  Result(1, "home abc", 3, 6);
  Result(1, "home a", 1, 6);
  EXPECT_EQ(g_Text, U("home a"));
}

TEST_F(BnxInput, TheThirteenthPartAndTheGsmCheck) {
  // A GSM character before the last part: no size question.
  Result(1, "a", 0, 6);
  EXPECT_EQ(std::count(g_Ids.begin(), g_Ids.end(), MU_PackedSize), 0);
  // A character without a GSM code counts as on the last part.
  g_Ids.clear();
  buf = u"\u4e2d";
  in.p_Text = reinterpret_cast<const u16*>(buf.c_str());
  in.v_Length = in.v_Cursor = 1, in.v_WordLen = 0, in.v_PrevModule = in.v_Module = 6;
  Bnx_ParseInput(in, 1, 0, 0, 0);
  EXPECT_EQ(std::count(g_Ids.begin(), g_Ids.end(), MU_PackedSize), 1);
  // On the last part (the size at 12 parts said so), the character that
  // makes a 13th part is refused and taken out.
  g_Text = U("full");
  gv_isLastTpdu = 1;
  g_Packed[0] = 13, g_Packed[1] = 1;
  const int resets = g_Resets;
  EXPECT_EQ(Result(1, "x", 0, 6), BNX_REFUSED);
  EXPECT_EQ(g_Text, U("full"));
  EXPECT_EQ(g_Resets, resets + 1);
  EXPECT_EQ(OldTextLen, 0);
  // Multi-tap likewise.
  gv_isLastTpdu = 1;
  EXPECT_EQ(Result(1, "y", 1, 1), BNX_REFUSED);
  EXPECT_EQ(g_Text, U("full"));
}

TEST_F(BnxInput, BackspaceDeleteAllAndLineFeeds) {
  g_Packed[0] = 1, g_Packed[1] = 1;  // nothing written
  EXPECT_EQ(Result(3, "", 0, 6, BNX_KEY_CLEAR), BNX_REFUSED);
  EXPECT_EQ(Result(9, "", 0, 1), BNX_REFUSED);
  g_Packed[1] = 10;
  g_Text = U("abc");
  EXPECT_EQ(Result(3, "ab", 0, 1, BNX_KEY_CLEAR, 0), 0);
  EXPECT_EQ(g_Text, U("ab"));
  EXPECT_EQ(Result(9, "ab", 0, 1), 0);
  EXPECT_EQ(g_Ids.back(), MU_PackedSize);
  EXPECT_NE(std::find(g_Ids.begin(), g_Ids.end(), EBNX_CancelLong), g_Ids.end());
  // Ten line feeds into 145 paragraphs: inserted without them.
  g_Text.clear();
  g_Paragraphs = 145;
  EXPECT_EQ(Result(7, "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk", 0, 6), 0);
  EXPECT_EQ(g_Text, U("abcdefghijk"));
  // Five go in as they are.
  g_Text.clear();
  Result(7, "a\nb\nc\nd\ne\nf", 0, 6);
  EXPECT_EQ(g_Text, U("a\nb\nc\nd\ne\nf"));
  // The mode key only resets a multi-tap module.
  g_Text.clear();
  EXPECT_EQ(Result(7, "zz", 0, 1, BNX_KEY_MODE), 0);
  EXPECT_TRUE(g_Text.empty());
}

TEST_F(BnxInput, ModeChangesAndTheEdgeOfTheText) {
  in.v_Module = 1;
  Result(2, "", 0, 7);  // into a Chinese module: resized, redrawn, styled
  for (u16 e : {u16{EBNX_ResizeScreen}, u16{MU_Redraw}, u16{MU_InsertFormatting}})
    EXPECT_NE(std::find(g_Ids.begin(), g_Ids.end(), e), g_Ids.end()) << e;
  EXPECT_EQ(gv_BnxInputMode, 7);
  g_Ids.clear();
  Result(2, "", 0, BNX_MODULE_SYMBOLS);  // the symbol table: the context stored
  EXPECT_NE(std::find(g_Ids.begin(), g_Ids.end(), u16{EBNX_StoreContext}), g_Ids.end());
  // Back from the symbol table: the chosen symbol inserted.
  g_Text.clear();
  Result(2, "@", 0, 6);
  EXPECT_EQ(g_Text, U("@"));

  // The cursor at the edge refuses the key, except the right key's short
  // press after a word.
  g_EdgeOnScroll = true;
  EXPECT_EQ(Result(4, "@", 0, 6, BNX_KEY_LEFT, 0), BNX_REFUSED);
  OldWordLen = 2;
  EXPECT_EQ(Result(4, "@", 0, 6, BNX_KEY_RIGHT, 0), 0);
  OldWordLen = 2;
  EXPECT_EQ(Result(4, "@", 0, 1, BNX_KEY_RIGHT, 1), BNX_REFUSED);
  g_EdgeOnScroll = false;
  EXPECT_EQ(Result(4, "@", 0, 1, BNX_KEY_RIGHT, 0), 0);
  EXPECT_EQ(g_Ids.back(), MU_ScrollRight) << "multi-tap: by character";
}

}  // namespace
