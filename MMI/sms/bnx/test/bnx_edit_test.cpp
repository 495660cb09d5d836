// The engine editor's text operations against a recording engine: insert,
// clear, cursor events, the size check, the style word, line feeds and
// paragraphs, break characters and the GSM conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bnx.h"
#include "bnxedit.h"
#include "bnxmel.h"
#include "emsdevice.h"
#include "predict.h"

namespace {

// invalidate keeps fBnx_Invalidate as it stood during the call, which a test could not see once
// the caller has put it back.
struct Event {
  u16 id;
  u32 param;
  std::u16string text;
  u8 invalidate;
};
std::vector<Event> g_Events;
u8 g_Packed[3];
// The answer to MU_PackedSize. g_Packed is copied out only when this is 0, so -1 plays a failing
// engine that leaves the caller's three bytes untouched.
s8 g_PackedResult;
u32 g_Paragraphs;

// Takes the place of the engine's message handler and records each event before answering it. The
// text is read only for MU_InsertText, where pp_Data is a zero-terminated string; for the size and
// count queries it is an output buffer.
s8 Engine(u16 vp_Event, u32 vp_Param, void* pp_Data) {
  Event e{vp_Event, vp_Param, {}, fBnx_Invalidate};
  if (vp_Event == MU_InsertText)
    for (const u16* p = static_cast<const u16*>(pp_Data); *p != 0; ++p) e.text += static_cast<char16_t>(*p);
  g_Events.push_back(e);
  switch (vp_Event) {
    case MU_PackedSize:
      if (g_PackedResult == 0) std::memcpy(pp_Data, g_Packed, 3);
      return g_PackedResult;
    case MU_GetParagraphCount: *static_cast<u32*>(pp_Data) = g_Paragraphs; return 0;
    case MU_ClientActive: *static_cast<u32*>(pp_Data) = 2; return 0;
    default: return 0;
  }
}

// Widens byte by byte, so it suits ASCII literals only; CJK characters are written as numbers in
// the tests.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// Borrows the string's memory. P(U("x")) holds as a call argument because the temporary lives
// until the full expression ends, but the pointer must not be kept beyond that.
const u16* P(const std::u16string& s) { return reinterpret_cast<const u16*>(s.c_str()); }
std::vector<u16> Ids() {
  std::vector<u16> v;
  for (const Event& e : g_Events) v.push_back(e.id);
  return v;
}

class BnxEdit : public ::testing::Test {
 protected:
  // The handler is installed before the two init calls, so it is there for anything they send.
  // g_Packed is not reset here: a test that depends on the size answer calls Packed first.
  void SetUp() override {
    g_Events.clear();
    g_PackedResult = 0;
    g_Paragraphs = 0;
    gv_SmsEditMode = 2;
    gv_BnxInputModule = 0;
    fBnx_Invalidate = 1;
    gp_bnx_ClientProcessMessage = Engine;
    InitBnxWriteVar();
    ClientT9BuffInit();
  }
  void TearDown() override { gp_bnx_ClientProcessMessage = nullptr; }
  static void Packed(u8 parts, u8 used, u8 dcs = 0) { g_Packed[0] = parts, g_Packed[1] = used, g_Packed[2] = dcs; }
};

TEST_F(BnxEdit, InsertClearAndCursorEvents) {
  const std::u16string sixty = U(std::string(60, 'a'));
  // The 60 characters arrive as a single event cut to 50, not as two events, and the third
  // argument travels on as the event's param.
  ClientInsertText(P(sixty), 60, 1);
  ASSERT_EQ(g_Events.size(), 1u);
  EXPECT_EQ(g_Events[0].text.size(), 50u) << "at most 50";
  EXPECT_EQ(g_Events[0].param, 1u);
  ClientInsertText(P(U("x")), 1, 0);
  EXPECT_EQ(getTempT9Buf(), 'x') << "a single character also to the glue";
  g_Events.clear();
  // Of "end." only the final full stop is inserted, while "abc", which ends in a letter, goes in
  // whole.
  ClientInsertTextWhenOverflow(P(U("end.")), 4, 0);
  ClientInsertTextWhenOverflow(P(U("abc")), 3, 0);
  ASSERT_EQ(g_Events.size(), 2u);
  EXPECT_EQ(g_Events[0].text, U("."));
  EXPECT_EQ(g_Events[1].text, U("abc"));

  g_Events.clear();
  // A count of 0 sends nothing. A count of 3 becomes one MU_Backspace with param 3, not three
  // events.
  ClientClearText(0, 1);
  EXPECT_TRUE(g_Events.empty());
  ClientClearText(3, 0);
  ASSERT_EQ(g_Events.size(), 1u);
  EXPECT_EQ(g_Events[0].id, MU_Backspace);
  EXPECT_EQ(g_Events[0].param, 3u);
  EXPECT_EQ(g_Events[0].invalidate, 0) << "no redraw during the call";
  EXPECT_EQ(fBnx_Invalidate, 1);

  // Keys 47 and 53 move by character in mode 0 and by word in mode 1. A press of 1 outranks the
  // mode: {53, 1, 1} gives EBNX_ScrollDownLong, not MU_ScrollRightWord.
  struct {
    u8 key, mode, press;
    u16 event;
  } const moves[] = {{47, 0, 0, MU_ScrollLeft}, {47, 1, 0, MU_ScrollLeftWord}, {47, 0, 1, EBNX_ScrollUpLong},
                     {53, 0, 0, MU_ScrollRight}, {53, 1, 0, MU_ScrollRightWord}, {53, 1, 1, EBNX_ScrollDownLong},
                     {59, 0, 0, MU_ScrollUp},     {61, 0, 0, MU_ScrollDown}};
  for (const auto& m : moves) {
    g_Events.clear();
    // Set before each move, so that the 0 read afterwards shows ClientCursorMove cleared it.
    gv_BnxScrollTopBottom = 1;
    ClientCursorMove(m.key, m.mode, m.press);
    EXPECT_EQ(Ids(), std::vector<u16>{m.event}) << int{m.key} << int{m.mode} << int{m.press};
    EXPECT_EQ(gv_BnxScrollTopBottom, 0);
  }
  g_Events.clear();
  ClientCursorMove(50, 0, 0);
  EXPECT_TRUE(g_Events.empty());
}

TEST_F(BnxEdit, StyleWord) {
  // The style word is a sum of flags: size 0 adds 0x08, size 2 adds 0x04 and size 1 nothing; bold
  // is 0x10, italic 0x20; modes 1 to 3 are 0x40, 0x80 and 0x100. Alignments 1 and 2 stand as they
  // are, 0 and 9 become 3. The third row gives 0x04 + 0x10 + 0x20 + 2 = 0x36.
  struct {
    u8 size, mode, bold, italic, align, module;
    u16 font;
  } const cases[] = {
      {1, 0, 0, 0, 0, 0, 3},          {0, 0, 0, 0, 1, 0, 0x08 | 1},  {2, 0, 1, 1, 2, 0, 0x04 | 0x10 | 0x20 | 2},
      {1, 1, 0, 0, 9, 0, 0x40 | 3},   {1, 2, 0, 0, 0, 0, 0x80 | 3},  {1, 3, 0, 0, 0, 0, 0x100 | 3},
      {2, 1, 1, 1, 1, 7, 0x40 | 1},  // a Chinese module: no size, bold or italic
  };
  for (const auto& c : cases) {
    SetWriteTextStyle(BNX_STYLE_SIZE, c.size);
    SetWriteTextStyle(BNX_STYLE_MODE, c.mode);
    SetWriteTextStyle(BNX_STYLE_BOLD, c.bold);
    SetWriteTextStyle(BNX_STYLE_ITALIC, c.italic);
    SetWriteTextStyle(BNX_STYLE_ALIGN, c.align);
    // Module 7 in the last row drops size, bold and italic but keeps mode and alignment, so the
    // word is 0x40 + 1 = 0x41.
    gv_BnxInputModule = c.module;
    g_Events.clear();
    ChangeWriteTextStyle();
    EXPECT_EQ(gv_BnxCurFont, c.font);
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0].id, MU_InsertFormatting);
    EXPECT_EQ(g_Events[0].param, c.font);
  }
  InitBnxWriteVar();
  // The last row left module 7 set, which ignores the size; with it the check for normal size
  // below would prove nothing.
  gv_BnxInputModule = 0;
  EXPECT_EQ(Bnx_StyleFont(), 3) << "normal size, alignment 0 sent as 3";
  EXPECT_EQ(gv_BnxCltActive, 1);
}

TEST_F(BnxEdit, TheSizeCheckBlocksAtTwelvePartsAndUndoesMore) {
  // The first argument says whether the message is on its last part. With 0 the call returns
  // early, without MU_PackedSize.
  EXPECT_EQ(Bnx_ClientBlockInput(0, 1, nullptr, 0), 0);
  EXPECT_TRUE(g_Events.empty()) << "not on the last part: not asked";
  Packed(11, 100);
  EXPECT_EQ(Bnx_ClientBlockInput(1, 1, nullptr, 0), 0);
  EXPECT_EQ(gv_isLastTpdu, 0);
  // At 12 parts with 159 used there is still room: gv_isLastTpdu is set but input is not blocked.
  // At 160 gv_BnxBlockInput is set too, yet the call returns 0, because the character that filled
  // the part stays.
  Packed(12, 159);
  EXPECT_EQ(Bnx_ClientBlockInput(1, 1, nullptr, 0), 0);
  EXPECT_EQ(gv_isLastTpdu, 1);
  EXPECT_EQ(gv_BnxBlockInput, 0);
  Packed(12, 160);
  EXPECT_EQ(Bnx_ClientBlockInput(1, 1, nullptr, 0), 0);
  EXPECT_EQ(gv_BnxBlockInput, 1) << "the 12th part full";
  // Past 12 parts: a single character removed and refused.
  Packed(13, 2);
  g_Events.clear();
  EXPECT_EQ(Bnx_ClientBlockInput(1, 1, P(U("z")), 1), BNX_REFUSED);
  // The size is asked after the character is already in the text, so refusing it means taking it
  // out again with MU_Backspace. A single character is not put back.
  EXPECT_EQ(Ids(), (std::vector<u16>{MU_PackedSize, MU_Backspace}));
  // A word: removed, the saved text inserted again by the overflow variant.
  g_Events.clear();
  EXPECT_EQ(Bnx_ClientBlockInput(1, 4, P(U("end.")), 4), BNX_REFUSED);
  // At least three, since only the order up to the reinserted text is fixed here: size query,
  // removal of all four characters, then the "." that the overflow variant keeps of "end.".
  ASSERT_GE(g_Events.size(), 3u);
  EXPECT_EQ(g_Events[1].id, MU_Backspace);
  EXPECT_EQ(g_Events[1].param, 4u);
  EXPECT_EQ(g_Events[2].text, U("."));
  // The engine fails: removed and refused.
  g_PackedResult = -1;
  g_Events.clear();
  EXPECT_EQ(Bnx_ClientBlockInput(1, 2, nullptr, 0), BNX_REFUSED);
  EXPECT_EQ(Ids(), (std::vector<u16>{MU_PackedSize, MU_Backspace}));
}

TEST_F(BnxEdit, LineFeedsParagraphsAndCharacters) {
  std::u16string t = U("a\nb\nc");
  u16 out[BNX_LF_AREA];
  EXPECT_EQ(Bnx_TruncateLinefeed(P(t), out, static_cast<u16>(t.size())), 3);
  // The result is compared by the returned length, so nothing here depends on a terminator in the
  // output.
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out), 3), U("abc"));
  // Longer input: the work area is never passed.
  const std::u16string big = U(std::string(200, 'x'));
  EXPECT_EQ(Bnx_TruncateLinefeed(P(big), out, 200), BNX_LF_AREA);
  // 145 paragraphs and 10 line feeds pass 150; 5 do not.
  g_Paragraphs = 145;
  const std::u16string ten = U(std::string(10, '\n')), five = U(std::string(5, '\n'));
  EXPECT_TRUE(Bnx_CheckMaxParagraphs(P(ten), 10));
  EXPECT_FALSE(Bnx_CheckMaxParagraphs(P(five), 5));

  // The list is spelled as u16 values so that &c has the pointer type the function takes.
  for (u16 c : {u16{0x0A}, u16{0x0D}, u16{' '}, u16{'-'}}) EXPECT_TRUE(DeviceIsBreakChar(&c)) << c;
  for (u16 c : {u16{'a'}, u16{'.'}, u16{0x4E2D}}) EXPECT_FALSE(DeviceIsBreakChar(&c)) << c;
  // The NUL stands in the middle on purpose: the conversion goes by the count of 6 and must still
  // reach the '@' after it. As '@' has the GSM code 0, the converted array cannot be read as a
  // zero-terminated string.
  u16 g[] = {'A', 0xE9, 0x4E2D, 0x20AC, 0, '@'};  // A, e acute, a CJK character, euro, NUL, at sign
  DeviceConvertToGSM7(g, 6);
  EXPECT_EQ(g[0], 'A');
  EXPECT_EQ(g[1], 0x05);
  EXPECT_EQ(g[2], 0x20) << "no code: a space";
  EXPECT_EQ(g[3], 0x20) << "an extension character has no one-septet code";
  EXPECT_EQ(g[4], 0);
  EXPECT_EQ(g[5], 0x00);
  // Three characters and the terminator fill the four units exactly, so a length of 3 shows that
  // ustrncpy ends the copy itself.
  u16 copy[4];
  EXPECT_EQ(ustrlen(ustrncpy(copy, P(U("abcdef")), 3)), 3);
  EXPECT_EQ(ustrlen(nullptr), 0);
}

// The coding the engine sends with, by the character-support setting; a
// Chinese input module in the active editor always gives Unicode. The
// engine's paragraph limit is the same 150.
TEST_F(BnxEdit, CodingBySupportIndexAndTheParagraphLimit) {
  // Support 0 gives GSM, 1 Unicode and other values automatic. Unicode is forced only when
  // predictive input is on, the module is 7 or 8 and the editor is active; the rows with module 6,
  // active 0 or predictive 0 each take one condition away.
  struct {
    u8 support, predictive, module, active;
    EDataCodingScheme want;
  } const cases[] = {
      {0, 0, 0, 1, EGsm7},    {1, 0, 0, 1, EUnicode}, {2, 0, 0, 1, EAuto},     {9, 0, 0, 1, EAuto},
      {0, 1, 7, 1, EUnicode}, {2, 1, 8, 1, EUnicode}, {0, 1, 6, 1, EGsm7},     {0, 1, 7, 0, EGsm7},
      {2, 0, 7, 1, EAuto},  // no predictive input: the strip is not drawn
  };
  for (const auto& c : cases) {
    gv_SmsMmsCharacterSupportIndex = c.support;
    gv_BnxPredictive = c.predictive;
    gv_BnxInputModule = c.module;
    gv_BnxCltActive = c.active;
    EXPECT_EQ(DeviceGetDataCodingScheme(), c.want) << int{c.support} << " " << int{c.module} << " " << int{c.active};
  }
  // SetUp does not set the support index or the predictive flag, so they are put back here for the
  // tests that follow.
  gv_SmsMmsCharacterSupportIndex = gv_BnxPredictive = gv_BnxInputModule = gv_BnxCltActive = 0;
  // The limit is inclusive: 150 paragraphs are still allowed and 151 is the first count refused.
  EXPECT_FALSE(DeviceLimitParagraphs(150));
  EXPECT_TRUE(DeviceLimitParagraphs(151));
}

}  // namespace
