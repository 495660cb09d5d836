// Texts by language, the LCD output (writers, requests, lights, key tones,
// tick) and the script trace, on the kernel fixture. Spies: the display
// driver's measuring and drawing (every character 8 pixels wide, a blank 4),
// the melody start, the call and device states, the trace.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "call.h"
#include "cyc.h"
#include "din0state.h"
#include "din5reg.h"
#include "hau0data.h"
#include "hkbd.h"
#include "hsc.h"
#include "dsc0mmi.h"
#include "dscr.h"
#include "hostbus.h"
#include "lk4int.h"
#include "lk8text.h"
#include "org.h"
#include "pap.h"
#include "rtkmsgtest.h"
#include "settings.h"
#include "st.h"

namespace {
// One text as handed to a drawing spy. The line-window spy has no font, colour or height to pass
// on, so its records carry the fixed values 7, 0 and 16; font and colour mean something only in
// records of the format-area spy.
struct Drawn {
  int x, y, w, h;
  std::u16string text;
  u8 font;
  u16 colour;
};
std::vector<Drawn> g_Drawn;
// A sent message split into its type, the receiving process and the bytes behind the header, so a
// test can compare the payload without the header's own fields.
struct Sent {
  u16 op;
  u8 to;
  std::vector<u8> body;
};
std::vector<Sent> g_Sent;
// Tones are kept as "id/level/priority" and trace lines as "number:text", so a whole sequence can
// be compared with a list of strings.
std::vector<std::string> g_Tones, g_Trace;
// The 16-bit register writes in their order, from both the timer and the watchdog. Byte writes are
// not logged here, so a difference in size counts 16-bit writes.
std::vector<std::pair<u32, u16>> g_Regs;
// The timer's running counter as the code reads it. It stands still at 100, which makes the
// compare values in the tick test exact.
u16 g_Counter = 100;
u16 g_Regs16[0x100];
u8 g_Regs8[0x100];
bool g_Alerting, g_InCall, g_LitCall, g_LowBatt, g_TraceOn = true;
bool g_Dev[8];
u8 g_Settings[4];

// Called by the kernel's trace hook for a message on its way. The payload is copied here, so the
// record does not depend on how long the message itself lives. v_Length must cover at least the
// header, which is why the tests set it on the messages they build.
void RecordSend(t_MsgHeader* m) {
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Sent.push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Receiver),
                    std::vector<u8>(b + sizeof(t_MsgHeader), b + m->v_Length)});
}

// Reads up to the terminating zero; a null pointer gives an empty string.
std::u16string Units(const u16* s) {
  std::u16string r;
  while (s != nullptr && *s) r += static_cast<char16_t>(*s++);
  return r;
}
std::u16string U(const char* s) {
  std::u16string r;
  while (*s) r += static_cast<char16_t>(*s++);
  return r;
}

// The counter's address gives g_Counter; other addresses fall on the array by their low byte, so
// 0xFFFF970E reads g_Regs16[0x0E].
u16 Rd16(u32 a) { return a == 0xFFFF970Au ? g_Counter : g_Regs16[a & 0xFF]; }
// Keeps the last value for reading back and also logs the write, because repeated writes of one
// value, such as watchdog kicks, could not be counted from the array.
void Wr16(u32 a, u16 v) {
  g_Regs16[a & 0xFF] = v;
  g_Regs.push_back({a, v});
}
u8 Rd8(u32 a) { return g_Regs8[a & 0xFF]; }
void Wr8(u32 a, u8 v) { g_Regs8[a & 0xFF] = v; }
const t_hostbus_Device k_Timer = {"timer1", Rd8, Wr8, Rd16, Wr16, nullptr, nullptr, nullptr};
// Takes 16-bit writes and nothing else; they land in the same log as the timer's.
const t_hostbus_Device k_Watchdog = {"watchdog", nullptr, nullptr, nullptr, Wr16, nullptr, nullptr, nullptr};

// Rebuilds a message of type T from a record: the header stays zero and the payload goes behind
// it. The smaller of the two sizes is copied, so a short payload leaves the remaining fields zero
// and a long one does not run past T. T has to begin with t_MsgHeader.
template <typename T>
T Body(const Sent& s) {
  T t{};
  std::memcpy(reinterpret_cast<u8*>(&t) + sizeof(t_MsgHeader), s.body.data(),
              std::min(s.body.size(), sizeof(T) - sizeof(t_MsgHeader)));
  return t;
}
}  // namespace

// ---- spies
u16 GetImageLengthNew(u16 ch, u8) { return ch == 0x20 ? 4 : 8; }
// Start of the tail that fills LineHeight / 16 lines of LineWidth, 8 px a character.
u16 CountOffsetNew(const u16*, u16 length, u16 LineWidth, u16 LineHeight, u8, u16) {
  // An area of 128 by 32 has room for 16 * 2 = 32 characters, so a text of 96 starts at 64 and one
  // of 32 or fewer starts at 0.
  const u16 room = static_cast<u16>(LineWidth / 8 * (LineHeight / 16));
  return length > room ? static_cast<u16>(length - room) : 0;
}
// Pixels taken by the last line: 5 characters in 128 give 40. A width of 0 is replaced by 1, so
// the remainder is 0 instead of a division by zero.
u16 CountOffsetRightNew(const u16*, u16 length, u16 LineWidth, u16, u8, u16) {
  return static_cast<u16>((length * 8) % (LineWidth ? LineWidth : 1));
}
// The area number is recorded as y, which lets the window tests compare line positions directly.
void dsc0_02DisplayString1New(const u16* t, u16 AreaId, u16 StartPos, u16 Width, u8, u8, u16) {
  g_Drawn.push_back({StartPos, AreaId, Width, 16, Units(t), 7, 0});
}
void dsc0_021FmtDisplayStringNew(const u16* t, s16 x, s16 y, s16 w, s16 h, u8 font, u8, u8, u16, u16 c, u16) {
  g_Drawn.push_back({x, y, w, h, Units(t), font, c});
}
void hmel1_20SendStartMessage(u8 id, u8 level, u8 prio, u8, u32, u8) {
  g_Tones.push_back(std::to_string(id) + "/" + std::to_string(level) + "/" + std::to_string(prio));
}
// Answers for state 4 alone, so code that asks about a different state is told no even while
// g_Alerting is set.
bool cal4_3IsCallInState(u8 s) { return s == 4 && g_Alerting; }
bool cal4_4AreAnyCallsPresent() { return g_InCall; }
bool cal4_43IsCallInStateLcdOn() { return g_LitCall; }
bool cal4_28IsSpeechCallInState(u8 s) { return s == 4 && g_Alerting; }
bool hen7_73GetLowBattLevelState() { return g_LowBatt; }
bool hen2_30GetDeviceStatus(u8 t) { return g_Dev[t & 7]; }
// One settings block exists, 0x0F01, four bytes long; a request for a different block gets null.
u8* hfd2_30ReadBlockNameInRamImage(u16 b) { return b == 0x0F01 ? g_Settings : nullptr; }
u8 IsTraceEnable() { return g_TraceOn; }
// Formats as the real trace would, so the tests see the finished line; text beyond 199 characters
// is cut.
void tra1_3trace(u8 p, const char* f, ...) {
  char s[200];
  va_list a;
  va_start(a, f);
  std::vsnprintf(s, sizeof s, f, a);
  va_end(a);
  g_Trace.push_back(std::to_string(p) + ":" + s);
}
void RTC_StopReq() {}

namespace {
// Runs the LCD code on the kernel fixture with the spies above in place of its neighbours. The
// spies' records and the module's own variables are global, so SetUp has to bring each of them to
// a known value before a test.
class LookLcdTest : public rtkmsgtest::KernelTest {
 protected:
  // Also called from inside MainLightRulesInOrder before each of its cases, so whatever a case
  // changes there must be reset here.
  void SetUp() override {
    KernelTest::SetUp();
    g_Drawn.clear(), g_Sent.clear(), g_Tones.clear(), g_Trace.clear(), g_Regs.clear();
    std::memset(g_Regs16, 0, sizeof g_Regs16), std::memset(g_Regs8, 0, sizeof g_Regs8);
    std::memset(g_Settings, 0, sizeof g_Settings), std::memset(g_Dev, 0, sizeof g_Dev);
    g_Alerting = g_InCall = g_LitCall = g_LowBatt = false;
    g_TraceOn = true;
    // The range covers 0x100 addresses, matching the size of the register arrays that are indexed
    // by the low byte.
    hostbus_Attach(&k_Timer, 0xFFFF9700u, 0xFFFF97FFu);
    hostbus_Attach(&k_Watchdog, DIN_REG_WATCHDOG, DIN_REG_WATCHDOG + 1);
    // From here on the kernel reports messages to RecordSend, which fills g_Sent.
    p_RtkProcessTracePoint2 = RecordSend;
    gv_TextLanguage = 0;
    fx_pos = fy_pos = f_width = f_height = 0;
    f_font = 0;
    gs_look = {};
    gs_Editor = {};
    // The key tone volume of 4 is the middle number of most strings expected in KeyTones; other
    // values here would change those lists.
    gv_keytone_alert = 3, keytone_volume = 4, gv_DtmfSet = 0, gv_CallStopRingtone = 0, gv_DigitKeyInIdle = 0;
    gv_Xylophone = 0, FolderCloseId = 0, Flip_On_Off_Flag = 1, gv_LowBattery = 0;
    // The "settings" case of MainLightRulesInOrder, 60000 and 5000, holds for these two light
    // settings.
    gv_backlight = 2, gv_dim = 1, stopwatch_flag = java_download_flag = false;
    fTimerOn = false, nbStop = 0;
  }
  // The hook and the bus devices are global and point at this file's functions, so they are taken
  // off again before another fixture runs.
  void TearDown() override {
    p_RtkProcessTracePoint2 = nullptr;
    hostbus_Reset();
  }
  // y of every line-window text drawn (the blank lines left out).
  static std::vector<int> TextLines() {
    // A window line is blanked by drawing spaces before its text is drawn, so records made of
    // spaces alone are skipped and one y per visible line remains.
    std::vector<int> v;
    for (const Drawn& d : g_Drawn)
      if (d.text.find_first_not_of(u' ') != std::u16string::npos) v.push_back(d.y);
    return v;
  }
};

// ---------------------------------------------------------------- texts

TEST_F(LookLcdTest, TextsByLanguageAndToolkitPrompts) {
  std::strcpy(ga_StpopupText, "Popup");
  std::strcpy(ga_StPromptLabel, "Label");
  // The comparisons with the ga_ buffers are of pointers: the toolkit numbers must return the live
  // buffer itself, in both languages, so that a text written there later is shown.
  for (u8 lang : {0, 1}) {
    gv_TextLanguage = lang;
    EXPECT_EQ(lk_get_text(1924), ga_StpopupText);
    EXPECT_EQ(lk_get_text(1922), ga_StPromptLabel);
    EXPECT_EQ(lk_get_text(1927), ga_StSubPromptLabel);
    EXPECT_EQ(lk_get_text(1925), ga_StPromptText);
    // The first number past the table and the largest possible one both give the error text,
    // whereas a soft key past the last one, 187, gives null.
    EXPECT_STREQ(lk_get_text(LK_NB_ENGLISH_TEXTS), "*ERROR*");
    EXPECT_STREQ(lk_get_text(0xFFFF), "*ERROR*");
    EXPECT_EQ(lk_get_sofk(188), nullptr);
  }
  gv_TextLanguage = 0;
  const std::pair<u16, const char*> k_Texts[] = {
      {0, ""}, {1, "Failure state"}, {528, "On"}, {529, "Off"}, {724, "Recharge battery"},
      {3568, "LCD Contrast"}, {3569, "Battery info."}};
  for (const auto& [n, s] : k_Texts) EXPECT_STREQ(lk_get_text(n), s) << n;
  // Blanks inside the labels count: "Menu" is padded behind and "Contacts" in front, and the
  // comparison is exact.
  const std::pair<u16, const char*> k_Keys[] = {{0, ""},   {1, "Reset"}, {42, "Menu      "}, {105, ""},
                                               {172, "Opt."}, {173, "1"}, {182, "10"},
                                               {186, "Opt."}, {187, "   Contacts"}};
  for (const auto& [n, s] : k_Keys) EXPECT_STREQ(lk_get_sofk(n), s) << n;
  // The Chinese table carries every English number.
  gv_TextLanguage = 1;
  EXPECT_STREQ(lk_get_text(3568), "屏幕对比度");
  EXPECT_STREQ(lk_get_text(528), "开");
}

// Every number with an English text has a Chinese one, and none without.
TEST_F(LookLcdTest, EveryEnglishTextHasAChineseOne) {
  // Must stop the test on failure, because the loop below indexes both tables with one number.
  ASSERT_EQ(LK_NB_CHINESE_TEXTS, LK_NB_ENGLISH_TEXTS);
  char none[16];
  for (u16 n = 0; n < LK_NB_ENGLISH_TEXTS; ++n) {
    // A number without a text holds a placeholder made from the number itself. For n = 5 that is
    // "Text 0005" in English and the same digits behind the Chinese word; a string that differs
    // from it counts as named.
    std::snprintf(none, sizeof none, "Text %04u", n);
    const bool named = std::strcmp(English_Texts[n], none) != 0;
    std::snprintf(none, sizeof none, "文本%04u", n);
    EXPECT_EQ(std::strcmp(Chinese_S_Texts[n], none) != 0, named) << n << " " << English_Texts[n];
    // An empty string differs from the placeholder and so counts as named; this line makes sure
    // that a text empty in one language is empty in the other too.
    EXPECT_EQ(*Chinese_S_Texts[n] == 0, *English_Texts[n] == 0) << n << " " << English_Texts[n];
  }
}

TEST_F(LookLcdTest, SwitchingTheLanguageChangesEveryText) {
  // The texts are copied into strings while their language is selected, since the lookups follow
  // gv_TextLanguage at the time of the call.
  std::vector<std::string> en, zh, ken, kzh;
  for (u16 n = 1; n < 3568; ++n) en.push_back(lk_get_text(n));
  for (u16 n = 0; n < 188; ++n) ken.push_back(lk_get_sofk(n));
  gv_TextLanguage = 1;
  for (u16 n = 1; n < 3568; ++n) zh.push_back(lk_get_text(n));
  for (u16 n = 0; n < 188; ++n) kzh.push_back(lk_get_sofk(n));
  int same = 0;
  for (size_t i = 0; i < en.size(); ++i) same += en[i] == zh[i];
  // The same in both: "IMEI:", "112", the four toolkit buffers, the
  // message types "ERMES" and "X.400", and the two empty texts 1740 and 1741.
  EXPECT_EQ(same, 10);
  // Labels that are empty or consist of digits, such as "10", may be equal in both languages; a
  // label with some other character must differ.
  for (size_t i = 0; i < ken.size(); ++i)
    if (!ken[i].empty() && ken[i].find_first_not_of("0123456789") != std::string::npos) {
      EXPECT_NE(ken[i], kzh[i]) << i;
    }
}

TEST_F(LookLcdTest, LanguageIndexNamesAndMenuMapping) {
  EXPECT_EQ(lk_GetNbTextLang(), 2);
  // This index is not gv_TextLanguage: language 0 gives 1 and language 1 gives 34.
  EXPECT_EQ(lk_GetTextLangIndex(), 1);
  gv_TextLanguage = 1;
  EXPECT_EQ(lk_GetTextLangIndex(), 34);
  char name[40] = {};
  EXPECT_STREQ(lk_GetTextLangName(0, name), "English");
  EXPECT_STREQ(name, "English");
  // The buffer is optional: with null the name is still returned, and a language past the last
  // gives null.
  EXPECT_STREQ(lk_GetTextLangName(1, nullptr), "Chinese (Mainland)");
  EXPECT_EQ(lk_GetTextLangName(2, nullptr), nullptr);
  // The menu lists the two languages in the reverse order of their indices, and an entry outside
  // the menu falls back to 1. Both directions must agree, which the round trip below checks.
  EXPECT_EQ(lk_MenuIndex2LanguageIndex(0), 1);
  EXPECT_EQ(lk_MenuIndex2LanguageIndex(1), 0);
  EXPECT_EQ(lk_MenuIndex2LanguageIndex(7), 1);
  for (u8 m : {0, 1}) EXPECT_EQ(lk_LanguageIndex2MenuIndex(lk_MenuIndex2LanguageIndex(m)), m);
}

// ---------------------------------------------------------------- line window

TEST_F(LookLcdTest, WindowIdsGiveTheirLines) {
  // Twelve lines of text, more than any window here holds, so the window and not the text decides
  // how many lines are drawn.
  const std::string text(16 * 12, 'a');  // 16 characters of 8 px fill a line
  struct Case {
    u8 id;
    std::vector<int> ys;
  };
  const Case k_Cases[] = {{0x99, {16, 32, 48, 64, 80, 96, 112, 128}},
                          {0x21, {16}},
                          {0x27, {16, 32, 48, 64, 80, 96, 112}},
                          {0x13, {0, 16, 32}},
                          {0x95, {128, 144}}};  // past line 10: lines up to 10 only
  for (const Case& c : k_Cases) {
    g_Drawn.clear(), g_Sent.clear();
    lk4_7WriteWindow(static_cast<char>(c.id), text.c_str(), static_cast<int>(text.size()), 0, 1, 0);
    EXPECT_EQ(TextLines(), c.ys) << std::hex << int{c.id};
    // Each line blanked over 128 pixels first, then refreshed.
    ASSERT_EQ(g_Drawn.size(), 2 * c.ys.size());
    // 32 blanks of 4 pixels make exactly the 128 pixels of a line, so the blanking covers the old
    // text whole.
    EXPECT_EQ(g_Drawn[0].text, std::u16string(32, u' '));
    EXPECT_EQ(g_Drawn[0].w, 128);
    // One refresh goes out per line; the last one is checked field by field below.
    ASSERT_EQ(g_Sent.size(), c.ys.size());
    const auto r = Body<t_MOBI_LCD_INVALID_REQ>(g_Sent.back());
    EXPECT_EQ(g_Sent.back().op, 0x2060);
    EXPECT_EQ(g_Sent.back().to, PROCESS_HSC);
    EXPECT_EQ(r.v_x_pos, 0);
    EXPECT_EQ(r.v_y_pos, c.ys.back());
    EXPECT_EQ(r.v_width, 128);
    EXPECT_EQ(r.v_height, 16);
    EXPECT_EQ(r.v_back + r.v_mainsub, 0);
  }
}

TEST_F(LookLcdTest, LineBreaking) {
  struct Case {
    const char* text;
    u16 format;
    std::vector<std::u16string> lines;
  };
  // Widths decide the breaks: "abcdefghij klmno" is 15 * 8 + 4 = 124 pixels and one more character
  // would make 132, over the 128 of the line. With format 2 the break moves back to the blank
  // instead, so "klmnopqr" stays in one piece.
  const Case k_Cases[] = {
      {"abcdefghijklmnop", 0, {u"abcdefghijklmnop"}},  // exactly 128 stays
      {"abcdefghijklmnopq", 0, {u"abcdefghijklmnop", u"q"}},
      {"abcdefghij klmnopqr", 0, {u"abcdefghij klmno", u"pqr"}},  // no wrap: the crossing character
      // Wrap: the line ends before its last blank, the next skips its leading blanks.
      {"abcdefghij   klmnopqr", 2, {u"abcdefghij  ", u"klmnopqr"}},
      {"abcdefghij klmnopqr", 2, {u"abcdefghij", u"klmnopqr"}},
      {"abcd efgh", 4, {u"abcd efgh"}},
  };
  for (const Case& c : k_Cases) {
    g_Drawn.clear();
    lk4_7WriteWindow(0x13, c.text, static_cast<int>(std::strlen(c.text)), c.format, 0, 0);
    std::vector<std::u16string> got;
    for (const Drawn& d : g_Drawn)
      if (d.text.find_first_not_of(u' ') != std::u16string::npos) got.push_back(d.text);
    EXPECT_EQ(got, c.lines) << c.text;
  }
  // Centring: 9 characters of 8 px less a blank of 4 = 68 wide, x = 30.
  EXPECT_EQ(g_Drawn.back().x, (128 - 68) / 2);
  // g_Sent is not cleared in the loop, so this covers all the cases together.
  EXPECT_TRUE(g_Sent.empty()) << "no refresh without v_Invalid";
}

TEST_F(LookLcdTest, WritersClipAtTheirLimits) {
  // 400 bytes: 160 characters decoded, 32 a window line, 150 a format line.
  const std::string big(400, 'x');
  // 400 characters would fill 25 lines; the 160 decoded fill ten, which is also what the window
  // 0x1A holds.
  lk4_7WriteWindow(0x1A, big.c_str(), static_cast<int>(big.size()), 0, 0, 0);
  EXPECT_EQ(TextLines().size(), 10u);
  g_Drawn.clear();
  // The area is 2000 pixels wide and the 160 decoded characters need 1280, so the width cuts
  // nothing and the limit of 150 shows.
  lk4_10WriteWindow1(0, 0, 2000, 16, 4, big.c_str(), static_cast<int>(big.size()), 0, 0, 0, 0, 0);
  ASSERT_EQ(g_Drawn.size(), 1u);
  EXPECT_EQ(g_Drawn[0].text.size(), 150u);
  g_Drawn.clear();
  std::vector<u16> wide(100, 'y');
  // Both direct writers are given 100 characters with a matching width of 800 and must cut them to
  // 32 by themselves.
  lk4_2WriteLCD(0, wide.data(), 100, 800, 0, 0, 0, 0);
  lk4_12FmtWriteLCD(0, 0, 128, 16, 4, wide.data(), 100, 800, 0, 0, 0, 0);
  ASSERT_EQ(g_Drawn.size(), 2u);
  EXPECT_EQ(g_Drawn[0].text.size(), 32u);
  EXPECT_EQ(g_Drawn[1].text.size(), 32u);
  g_Drawn.clear();
  // A null text and a length of 0 return before the blanking, so not even spaces are drawn.
  lk4_2WriteLCD(0, nullptr, 5, 10, 0, 0, 0, 0);
  lk4_7WriteWindow(0x21, "abc", 0, 0, 1, 0);
  EXPECT_TRUE(g_Drawn.empty());
}

// ---------------------------------------------------------------- format area

TEST_F(LookLcdTest, FormatAreaConsumesItsLines) {
  const char* text = "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbcccccccccccccccc";  // three lines of 128
  struct Case {
    u16 format;
    int dy, dh;
  };
  const u8 font = 4;
  const int h = aFontHeight[font];
  // With format 0 three lines move fy_pos down by 3 * h and take as much from f_height. 0x8000
  // adds one pixel after each line to the position but not to the height used. 0x0800 leaves both
  // as they were and draws the lines on top of each other at y = 10.
  for (const Case& c : {Case{0, 3 * h, -3 * h}, Case{0x8000, 3 * h + 3, -3 * h}, Case{0x0800, 0, 0}}) {
    g_Drawn.clear(), g_Sent.clear();
    lk4_10WriteWindow1(0, 10, 128, static_cast<s16>(5 * h), font, text, 48, c.format, 1, 0, 0x1234, 0);
    EXPECT_EQ(fy_pos, 10 + c.dy) << c.format;
    EXPECT_EQ(f_height, 5 * h + c.dh) << c.format;
    ASSERT_EQ(g_Drawn.size(), 3u);
    // The comparison with 0x8000 adds its 0 or 1 as the extra pixel between the lines.
    EXPECT_EQ(g_Drawn[1].y, c.format == 0x0800 ? 10 : 10 + h + (c.format == 0x8000));
    EXPECT_EQ(g_Drawn[2].colour, 0x1234);
    ASSERT_EQ(g_Sent.size(), 3u);
  }
}

TEST_F(LookLcdTest, FormatAreaRightAlignEndAndCentring) {
  // 0x0100: a 40-pixel line 88 pixels right in a 128 area.
  lk4_10WriteWindow1(0, 0, 128, 16, 4, "abcde", 5, 0x0100, 0, 0, 0, 0);
  ASSERT_EQ(g_Drawn.size(), 1u);
  // 128 less the 40 pixels of the text.
  EXPECT_EQ(g_Drawn[0].x, 88);
  // 0x0200: six lines of text in two lines show the end.
  std::string six;
  for (char c = 'a'; c < 'g'; ++c) six += std::string(16, c);
  g_Drawn.clear();
  lk4_10WriteWindow1(0, 0, 128, 32, 3, six.c_str(), 96, 0x0200, 0, 0, 0, 0);
  // The font's height decides whether one or two lines fit into 32 pixels, so the count is worked
  // out from the table.
  ASSERT_EQ(g_Drawn.size(), std::min<size_t>(2, 32 / aFontHeight[3]));
  EXPECT_EQ(g_Drawn.back().text.back(), u'f');
  // Centring may overhang both sides.
  g_Drawn.clear();
  std::vector<u16> w(20, 'z');
  // This writer takes its area from the cursor variables and not from arguments, so they are set
  // by hand.
  f_width = 128, fx_pos = 0;
  lk4_11FmtWriteLCD(w.data(), 20, 160, 0x0004, 0, 0, 0, 0, 0);
  // (128 - 160) / 2 = -16: the position must stay signed, and the text keeps its full width.
  EXPECT_EQ(g_Drawn[0].x, -16);
  EXPECT_EQ(g_Drawn[0].w, 160);
  // Width 0 with right alignment: a general defence and nothing drawn.
  g_Drawn.clear();
  lk4_10WriteWindow1(0, 0, 0, 16, 4, "ab", 2, 0x0100, 0, 0, 0, 0);
  EXPECT_TRUE(g_Drawn.empty());
}

// ---------------------------------------------------------------- requests

TEST_F(LookLcdTest, RequestsByteForByte) {
  // The calls stand in the order of k_Exp below, one message each. Mute(7) sends 0 where Mute(1)
  // sends 1, and a light time of 0 without the settings sends the bare requests 0x0918 and 0x0908.
  lk4_0InitLCD();
  lk4_9LcdInvalidate(1, 2, 3, 4, 5, 6);
  lk4_8Clear();
  lk4_3SwitchOff();
  lk4_4Mute(1);
  lk4_4Mute(7);
  lk4_9ChangeOrgan(1, 5);
  lk4_BackLight(0, 0, false);
  lk4_BackLight(1, 0, false);
  struct Exp {
    u16 op;
    u8 to;
    std::vector<u8> body;
  };
  // The 16-bit fields of the refresh are laid out low byte first, so x = 1 appears as 1, 0; the
  // last two arguments, 5 and 6, are single bytes at the end.
  const Exp k_Exp[] = {{0x2008, PROCESS_HSC, {}},
                       {0x2060, PROCESS_HSC, {1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 5, 6}},
                       {0x2030, PROCESS_HSC, {0}},
                       {0x0A11, PROCESS_ENV, {1}},
                       {0x0D20, PROCESS_HAU, {1}},
                       {0x0D20, PROCESS_HAU, {0}},
                       {0x0D10, PROCESS_HAU, {1, 5}},
                       {0x0918, PROCESS_CYC, {}},
                       {0x0908, PROCESS_CYC, {}}};
  ASSERT_EQ(g_Sent.size(), std::size(k_Exp));
  for (size_t i = 0; i < g_Sent.size(); ++i) {
    EXPECT_EQ(g_Sent[i].op, k_Exp[i].op) << i;
    EXPECT_EQ(g_Sent[i].to, k_Exp[i].to) << i;
    // Compares as many bytes as are listed; for an empty list the type and the receiver are what
    // is checked.
    EXPECT_EQ(std::vector<u8>(g_Sent[i].body.begin(), g_Sent[i].body.begin() + k_Exp[i].body.size()),
              k_Exp[i].body)
        << i;
  }
}

TEST_F(LookLcdTest, AudioRecordingVolumeAndWhisper) {
  // Without this flag the volume is not sent at all, and with it device 5 still holds the request
  // back; both must be right before the first message appears.
  v_hau_SRActive = 0;
  lk4_SetAMRVolume(3);
  EXPECT_TRUE(g_Sent.empty());
  v_hau_SRActive = 1;
  g_Dev[5] = true;  // car kit without the ear-jack
  lk4_SetAMRVolume(3);
  EXPECT_TRUE(g_Sent.empty());
  g_Dev[5] = false;
  lk4_SetAMRVolume(3);
  lk4_SetAMRVolume(0);
  ASSERT_EQ(g_Sent.size(), 2u);
  EXPECT_EQ(g_Sent[0].op, 0x0D30);
  // Volume 3 goes out as 2. Volume 0 goes out as 0, and the mute flag is set after it.
  EXPECT_EQ(g_Sent[0].body, (std::vector<u8>{2, 2}));
  EXPECT_EQ(g_Sent[1].body, (std::vector<u8>{0, 2}));
  EXPECT_EQ(v_Hau_Voice_Memo_Mute, 1);
  lk4_Whisper(1);
  // The flag runs opposite to the argument: whisper on stores 0, whisper off stores 1.
  EXPECT_EQ(v_Hau_Wisper_OnOff, 0);
  // 44 ticks and the one in progress.
  EXPECT_EQ(RtkTimerExtractValue(rtk_TimerIdentity(0, PROCESS_HAU, 0x0D56)), 44u + 1);
  lk4_Whisper(0);
  EXPECT_EQ(v_Hau_Wisper_OnOff, 1);
}

// ---------------------------------------------------------------- lights

TEST_F(LookLcdTest, MainLightRulesInOrder) {
  // A case is set up by a function without captures, so it can change nothing but globals, which
  // SetUp puts back.
  struct Case {
    const char* name;
    void (*set)();
    u32 active, dim;
  };
  // From "low battery" to "lit call" each case also sets the condition of a rule further down, so
  // the row proves which one wins: low battery over the editor, the editor over the stopwatch, and
  // so on. 0xFFFFFC18 is -1000 in 32 bits.
  const Case k_Cases[] = {
      {"settings", [] {}, 60000, 5000},
      {"low battery", [] { g_LowBatt = true, gs_Editor.v_Started = true; }, 0, 60000},
      {"editor input", [] { gs_Editor.v_Started = true, stopwatch_flag = true; }, 60000, 60000},
      {"stopwatch", [] { stopwatch_flag = java_download_flag = true; }, 60000, 0xFFFFFC18u},
      {"download", [] { java_download_flag = true, g_LitCall = true; }, 7000, 0},
      {"lit call", [] { g_LitCall = true, gv_LowBattery = 99; }, 0xFFFFFFFFu, 0},
      {"operational low", [] { gv_LowBattery = 1, gs_look.v_State = MMI_STATE_OPERATIONAL; }, 0, 5000},
  };
  for (const Case& c : k_Cases) {
    // Clears the messages and conditions of the case before, without which the count of one
    // message below would fail.
    SetUp();
    c.set();
    // With true as the last argument the 7 has no effect: the times come from the rules in the
    // table.
    lk4_BackLight(0, 7, true);
    ASSERT_EQ(g_Sent.size(), 1u) << c.name;
    EXPECT_EQ(g_Sent[0].op, 0x0910);
    const auto r = Body<t_hen_MobiCycActiveMainlightReq>(g_Sent[0]);
    EXPECT_EQ(r.v_MainlightActiveTime, c.active) << c.name;
    EXPECT_EQ(r.v_MainlightDimTime, c.dim) << c.name;
    EXPECT_EQ(r.v_MainlightPassiveTime, 0) << c.name;
    EXPECT_EQ(r.v_MainlightLoop, 1) << c.name;
    // Both flags are used up by one call, even when a rule above them decided, as in the "editor
    // input" case.
    EXPECT_FALSE(stopwatch_flag || java_download_flag) << c.name;
  }
}

TEST_F(LookLcdTest, FolderClosedLights) {
  FolderCloseId = 1, Flip_On_Off_Flag = 0, gv_SetExtBacklightMode = 3;
  lk4_BackLight(0, 7, true);
  lk4_BackLight(0, 7, false);  // main light with the folder closed: nothing
  lk4_BackLight(1, 9, false);
  // Three calls, two messages: the first asks for the main light by the settings and becomes a
  // request for the outer light, the second sends nothing.
  ASSERT_EQ(g_Sent.size(), 2u);
  auto r = Body<t_hen_MobiCycActiveBacklightReq>(g_Sent[0]);
  EXPECT_EQ(g_Sent[0].op, 0x0900);
  EXPECT_EQ(r.v_BacklightActiveTime, 2000u);
  EXPECT_EQ(r.v_BacklightPassiveTime, 0);
  EXPECT_EQ(r.v_BacklightLoop, 3);
  r = Body<t_hen_MobiCycActiveBacklightReq>(g_Sent[1]);
  // Without the settings the time argument counts in seconds: 9 gives 9000.
  EXPECT_EQ(r.v_BacklightActiveTime, 9000u);
  EXPECT_EQ(r.v_BacklightLoop, 1);
}

// ---------------------------------------------------------------- key tones

TEST_F(LookLcdTest, KeyTones) {
  generate_key_tone(90);
  g_Alerting = true;
  generate_key_tone(90);  // alerting call: silent
  g_Alerting = false, g_InCall = true;
  generate_key_tone(90);  // digit in a call without DTMF: silent
  // The volume sits above the two lowest bits of the byte: 5 << 2 stores 20, and the tone in a
  // call is played at 5 instead of the key tone volume 4.
  g_Settings[3] = 5 << 2;  // speaker volume 5
  generate_key_tone(104);
  g_InCall = false;
  // With this alert type a digit in editor 12 becomes tone 140 at priority 5; in editor 9 key 95
  // gives tone 56 at the usual priority.
  gv_keytone_alert = 1, gv_DigitKeyInIdle = 1, gs_Editor.v_Editor = 12;
  generate_key_tone(90);
  EXPECT_EQ(gv_Xylophone, 1);
  gs_Editor.v_Editor = 9;
  generate_key_tone(95);
  // With the alert at 0 the digit is silent while 104 and 105 still sound, so nine calls leave the
  // six tones listed.
  gv_keytone_alert = 0;
  generate_key_tone(90);
  generate_key_tone(104);
  generate_key_tone(105);
  EXPECT_EQ(g_Tones, (std::vector<std::string>{"90/4/2", "104/5/2", "140/4/5", "56/4/2", "104/4/2", "105/4/2"}));
}

// ---------------------------------------------------------------- tick

TEST_F(LookLcdTest, TickCountsWhileTheStopwatchRuns) {
  // The interrupt switches the timer off once neither fTimerOn nor nbStop asks for it, so this has
  // to be set for the counting to go on.
  fTimerOn = true;
  lk_StartGlobalTimer();
  EXPECT_EQ(g_Regs16[0x0E], 1100);                   // compare = counter + 1000
  EXPECT_EQ(g_Regs16[0x02] & 0x0008, 0x0008);         // enabled
  for (int i = 0; i < 250; ++i) lk4_13TimerInterrupt();
  // The same run read in five units: 250 interrupts are 1000 in unit 3, so each one adds 4 there.
  // A unit past the last gives 0.
  EXPECT_EQ(lk_GetGlobalTickCount(0), 1u);
  EXPECT_EQ(lk_GetGlobalTickCount(1), 10u);
  EXPECT_EQ(lk_GetGlobalTickCount(2), 100u);
  EXPECT_EQ(lk_GetGlobalTickCount(3), 1000u);
  EXPECT_EQ(lk_GetGlobalTickCount(4), 1000000u);
  EXPECT_EQ(lk_GetGlobalTickCount(5), 0u);
  // Each interrupt moves the compare value on by 1000 in 16 bits: 1100 + 250000 = 251100 wraps to
  // 54492.
  EXPECT_EQ(g_Regs16[0x0E], static_cast<u16>(1100 + 250 * 1000));
  fTimerOn = false, nbStop = 0;
  for (int i = 0; i < 250; ++i) lk4_13TimerInterrupt();
  // Stopping also sets the count back to 0, so the next run starts afresh.
  EXPECT_EQ(lk_GetGlobalTickCount(3), 0u);
  EXPECT_EQ(g_Regs16[0x02] & 0x0008, 0);  // stopped itself
  EXPECT_EQ(g_Regs8[0x1F] & 0x02, 0);
}

// ---------------------------------------------------------------- trace

TEST_F(LookLcdTest, ScriptTrace) {
  static const char k_Format[] = "T %d %d %d %d";
  static const t_mcc k_Script[] = {
      {MCC_TRACE, 1, 2, 3, 4, reinterpret_cast<const t_mcc*>(k_Format), 0x1233},
      MCC_AREA_END,
  };
  gs_look.s_me.p_mcc = k_Script;
  // Both depths appear in the second trace line, as CALL[2] and MENU[1].
  gs_look.s_me.v_CallStackIndex = 2, gs_look.s_me.s_MenuStack.v_Index = 1;
  EXPECT_EQ(lk2_MccTrace(&gs_look.s_me), 0);
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"51:T 1 2 3 4", "51: CALL[2] MENU[1] "}));
  EXPECT_EQ(gs_look.s_me.p_mcc, &k_Script[1]) << "goes on with the next instruction";
  g_TraceOn = false;
  g_Trace.clear();
  gs_look.s_me.p_mcc = k_Script;
  EXPECT_EQ(lk2_MccTrace(&gs_look.s_me), 0);
  EXPECT_TRUE(g_Trace.empty());
  // The instruction is stepped over with tracing off as well; otherwise the script would stay on
  // it.
  EXPECT_EQ(gs_look.s_me.p_mcc, &k_Script[1]);
}

TEST_F(LookLcdTest, AssertionScreenDrawsAndHoldsUntilAKey) {
  // The pattern selects the skin and, further down, which of the two key messages ends the hold,
  // so two passes cover both.
  for (u8 pattern : {0, 1}) {
    LcdPattern = pattern;
    g_Sent.clear();
    bool done = false;
    // The display call waits inside its task for a key, so the test goes on while it holds. The
    // task writes to done by reference, so it must have ended before done goes out of scope.
    StartTask(20, 200, [&done] {
      lk_assert_display("ASSERTION failed");
      done = true;
    });
    // White screen; the text in black under a light skin, in white (so
    // not seen) under the dark one.
    int ink = 0;
    // Counts the pixels that are not white over the whole 128 by 128 screen.
    for (int i = 0; i < 128 * 128; ++i) ink += vScreenMem[i] != 0xFFFF;
    if (pattern) EXPECT_GT(ink, 0);
    else EXPECT_EQ(ink, 0);
    ASSERT_EQ(g_Sent.size(), 1u);
    // A single refresh from 0, 0 over 128 by 128, sent before the hold begins.
    EXPECT_EQ(g_Sent[0].body, (std::vector<u8>{0, 0, 0, 0, 128, 0, 128, 0, 0, 0, 0, 0}));
    const size_t kicks = g_Regs.size();
    // Messages that are not keys must be taken without ending the hold.
    for (u16 op : {0x1234, 0x2345}) {
      auto* m = NewMsg(sizeof(t_MsgHeader));
      m->v_Length = sizeof(t_MsgHeader), m->v_OperationType = op;
      RtkSend(20, m);
    }
    EXPECT_FALSE(done);
    // The key message, or in the MMI's task (the editor process's too) the
    // keyboard's press for the editor, which is never turned into one.
    auto* key = NewMsg(sizeof(t_MsgHeader));
    key->v_Length = sizeof(t_MsgHeader);
    key->v_OperationType = pattern ? t_OperationType{MOBI_HKBD_KEY_PRESSED_IND} : t_OperationType{APPI_EDP_KEY_INFO_IND};
    RtkSend(20, key);
    EXPECT_TRUE(done);
    // One watchdog write per message received: the two others and the key.
    EXPECT_EQ(g_Regs.size() - kicks, 3u);
    EXPECT_EQ(g_Regs.back(), (std::pair<u32, u16>{DIN_REG_WATCHDOG, 0x3FFF}));
    // The hold has taken all three messages out of the mailbox and left none behind.
    EXPECT_EQ(RtkNumberMsgInMailBox(20, RTK_COUNT_NORMAL), 0);
  }
  // Outside the MMI's task no key may ever come: after 30 s the hold stops
  // kicking the watchdog.
  bool done = false;
  StartTask(20, 200, [&done] {
    lk_assert_display("ASSERTION failed");
    done = true;
  });
  const auto Other = [] {
    auto* m = NewMsg(sizeof(t_MsgHeader));
    m->v_Length = sizeof(t_MsgHeader), m->v_OperationType = 0x1234;
    RtkSend(20, m);
  };
  const size_t kicks = g_Regs.size();
  // 3249 * 9.23 ms is 29.99 s; the two ticks added below make 30.01 s, so the limit falls between
  // the two messages.
  Tick(3249);  // kernel ticks of 9.23 ms: just short of 30 s
  Other();
  EXPECT_EQ(g_Regs.size() - kicks, 1u) << "kicked before 30 s";
  Tick(2);
  Other();
  EXPECT_EQ(g_Regs.size() - kicks, 1u) << "no kick after 30 s";
  EXPECT_FALSE(done);
  auto* key = NewMsg(sizeof(t_MsgHeader));
  key->v_Length = sizeof(t_MsgHeader), key->v_OperationType = APPI_EDP_KEY_INFO_IND;
  // The key still ends the hold after the limit, and the task has to finish here because it refers
  // to the local done.
  RtkSend(20, key);
  EXPECT_TRUE(done);
}

}  // namespace
