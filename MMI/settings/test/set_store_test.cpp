// The settings store: items by id over their blocks (fields masked, the
// rest of the word kept), the ids that name nothing, the identity text, the
// token scanner and the text language from codes, the SIM's country and a
// dialled country code.
#include <cstring>

#include "setint.h"
#include "settest.h"
#include "look.h"
#include "net.h"

using namespace settest;

namespace {

class StoreTest : public SetTest {};

u8 Read(u8 vp_Id) { return *set1_0read_eeprom(vp_Id); }
void Write(u8 vp_Id, u8 v) { set1_1write_eeprom(vp_Id, &v); }

// The language code sent in the last save-language request (0 none).
u8 SentLanguage() {
  if (g_Sent.empty() || g_Sent.back().v_Op != 0x2938) return 0;
  const Sent& s = g_Sent.back();
  EXPECT_EQ(s.v_Length, 46);
  EXPECT_EQ(s.At(12), 1) << "one language";
  return s.At(16);
}

TEST_F(StoreTest, ItemsReadAndWriteTheirFieldsOnly) {
  struct Case {
    u8 id;
    u16 block;
    u8 word;      // word index, or 0xFF for a byte item
    u32 mask;     // field mask in the word, or the byte offset
    u8 written, stored;
  } cases[] = {
      {0, 0x0F01, 0, 7u << 17, 9, 1},       // ring volume: 3 bits
      {1, 0x0F01, 0, 7u << 2, 4, 4},
      {7, 0x0F01, 0, 3u << 10, 6, 2},
      {9, 0x0F01, 0, 3u << 15, 3, 3},
      {12, 0x0F05, 0, 1u << 28, 3, 1},
      {13, 0x1501, 0, 1u << 2, 1, 1},
      {14, 0x0F05, 1, 7u << 1, 5, 5},
      {15, 0x0F05, 2, 15u << 28, 0x1F, 0x0F},
      {16, 0x0F05, 0, 15u << 6, 1, 1},
      {22, 0x0F05, 0, 7u << 21, 4, 4},
      {25, 0x0F0A, 0, 7u, 2, 2},
      {26, 0x0F05, 0, 1u << 20, 1, 1},
      {28, 0x0F06, 0, 1u << 9, 1, 1},
      {31, 0x0F01, 0, 3u << 13, 2, 2},
      {32, 0x0F01, 0, 1u << 12, 1, 1},
      {33, 0x0F01, 0, 1u << 9, 1, 1},
      {34, 0x0F01, 0, 1u << 1, 1, 1},
      {37, 0x0F05, 0, 3u << 30, 3, 3},
      {17, 0x0F08, 0xFF, 75, 0xA5, 0xA5},
      {18, 0x0F08, 0xFF, 68, 2, 2},
      {19, 0x0F08, 0xFF, 69, 1, 1},
      {21, 0x0F08, 0xFF, 71, 3, 3},
      {38, 0x0F08, 0xFF, 73, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    Bytes& b = g_Blocks[c.block];
    if (c.word != 0xFF) {
      // Every other bit of the word set: they must stay.
      SetWord(c.block, ~c.mask, c.word);
      Write(c.id, c.written);
      EXPECT_EQ(Word(c.block, c.word) & ~c.mask, ~c.mask);
      u32 shift = 0;
      while ((c.mask >> shift & 1) == 0) ++shift;
      EXPECT_EQ((Word(c.block, c.word) & c.mask) >> shift, c.stored);
    } else {
      std::fill(b.begin(), b.end(), 0x11);
      Write(c.id, c.written);
      EXPECT_EQ(b[c.mask], c.stored);
      EXPECT_EQ(b[c.mask - 1], 0x11);
    }
    EXPECT_EQ(Read(c.id), c.stored);
  }
  EXPECT_TRUE(g_Reports.empty());
}

TEST_F(StoreTest, IdsWithoutAReadableItemReadZero) {
  for (auto& [block, bytes] : g_Blocks) std::fill(bytes.begin(), bytes.end(), 0xFF);
  for (u8 id : {8, 10, 11, 23, 24, 27, 29, 30, 39, 40, 41, 42, 100, 255}) EXPECT_EQ(Read(id), 0) << int{id};
  // The write-only items still change their fields.
  SetWord(0x0F01, 0);
  Write(8, 5);
  EXPECT_EQ(Word(0x0F01), 5u << 5);
  SetWord(0x0F05, 0);
  Write(24, 2);
  EXPECT_EQ(Word(0x0F05), 2u << 16);
  Write(40, 3);
  Write(41, 4);
  EXPECT_EQ(g_Blocks[0x0F68][1], 3);
  EXPECT_EQ(g_Blocks[0x0F68][2], 4);
}

TEST_F(StoreTest, WritesWithoutAnItemChangeNothingAndAreReported) {
  for (auto& [block, bytes] : g_Blocks) std::fill(bytes.begin(), bytes.end(), 0x5A);
  const auto before = g_Blocks;
  Write(39, 1);
  EXPECT_TRUE(g_Reports.empty()) << "39 is accepted silently";
  for (u8 id : {3, 4, 5, 6, 10, 11, 23, 27, 29, 30, 42, 255}) Write(id, 1);
  EXPECT_EQ(g_Blocks, before);
  EXPECT_EQ(g_Saves, 0);
  EXPECT_EQ(g_Reports, (std::vector<u32>{0x8A010103, 0x8A010104, 0x8A010105, 0x8A010106, 0x8A01010A, 0x8A01010B,
                                         0x8A010117, 0x8A01011B, 0x8A01011D, 0x8A01011E, 0x8A01012A, 0x8A0101FF}));
}

TEST_F(StoreTest, LineMelodyFollowsTheSelectedLine) {
  for (u8 line : {0, 1, 2, 3}) {
    SCOPED_TRACE(static_cast<int>(line));
    SetWord(0x0F01, 5u << 26 | 9u << 20);
    gv_selected_line = line;
    EXPECT_EQ(Read(2), line == 2 ? 9 : 5);
    Write(2, 0x7F);  // 6 bits
    EXPECT_EQ(Word(0x0F01), line == 2 ? (5u << 26 | 0x3Fu << 20) : (0x3Fu << 26 | 9u << 20));
  }
}

TEST_F(StoreTest, QuietModeWritesKeepTheirMirrors) {
  Write(35, 1);
  Write(36, 3);  // one bit
  EXPECT_EQ(mmi_quiet_mode_vibmute, 1);
  EXPECT_EQ(mmi_quiet_mode_onoff, 1);
  EXPECT_EQ(Word(0x0F01) >> 8 & 1, 1u);
  EXPECT_EQ(Word(0x0F05) >> 13 & 1, 1u);
}

TEST_F(StoreTest, IdentityText) {
  const u8 imei[8] = {0x35, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x07};
  std::memcpy(g_Blocks[0x0100].data() + 8, imei, 8);
  EXPECT_STREQ(reinterpret_cast<const char*>(set1_0read_eeprom(3)), "351234 56 789012 /7\n01");
  // A check-digit byte out of range still gives one digit.
  g_Blocks[0x0100][15] = 0xAB;
  EXPECT_STREQ(reinterpret_cast<const char*>(set1_0read_eeprom(3)), "351234 56 789012 /b\n01");
  for (u8 id : {4, 5, 6}) EXPECT_EQ(set1_0read_eeprom(id)[0], ' ') << int{id};
}

TEST_F(StoreTest, TokenScannerKeepsItsPlace) {
  char date[] = "05/03//2009/";
  EXPECT_STREQ(set1_2strtok(date, "/"), "05");
  EXPECT_STREQ(set1_2strtok(nullptr, "/"), "03");
  EXPECT_STREQ(set1_2strtok(nullptr, "/"), "2009");
  EXPECT_EQ(set1_2strtok(nullptr, "/"), nullptr);
  EXPECT_EQ(set1_2strtok(nullptr, "/"), nullptr);
  char none[] = ":::";
  EXPECT_EQ(set1_2strtok(none, ":"), nullptr);
}

TEST_F(StoreTest, TextLanguageFromCodes) {
  struct Case {
    u8 default_lang, lp, index, sent;
  } cases[] = {{34, 255, 1, 34}, {34, 1, 0, 1}, {7, 9, 1, 34}, {1, 255, 0, 1}, {1, 34, 1, 34}, {9, 9, 1, 34}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.default_lang} << "," << int{c.lp});
    gv_TextLanguage = 7;
    set1_11LangDefault(c.default_lang, c.lp);
    EXPECT_EQ(gv_TextLanguage, c.index);
    EXPECT_EQ(Read(19), c.index);
    EXPECT_EQ(SentLanguage(), c.sent);
  }
  set1_13SendSaveLpReq(7);
  EXPECT_EQ(SentLanguage(), 1);
  EXPECT_EQ(g_Sent.back().v_To, PROCESS_SPP);
}

// The stored IMSI's first bytes for an MCC of three digits.
void StoreMcc(int vp_Mcc) {
  const u8 d1 = static_cast<u8>(vp_Mcc / 100), d2 = static_cast<u8>(vp_Mcc / 10 % 10), d3 = static_cast<u8>(vp_Mcc % 10);
  g_Blocks[0x0F4B][0] = static_cast<u8>(d1 << 4 | 9);
  g_Blocks[0x0F4B][1] = static_cast<u8>(d3 << 4 | d2);
}

TEST_F(StoreTest, AutomaticLanguageResetByTheSimsCountry) {
  struct Case {
    int mcc;
    u8 index, sent;
  } cases[] = {
      {460, 1, 34},  // China: LP 34
      {234, 0, 1},   // a row with LP 1
      {1, 0, 1},     // the first row of the table (test network, default 1)
      {995, 0, 1},   // the last row
      {310, 0, 1},   // three-digit table: LP 1
      {999, 1, 34},  // no row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mcc);
    StoreMcc(c.mcc);
    set1_10AutomaticLanguageReset();
    EXPECT_EQ(gv_TextLanguage, c.index);
    EXPECT_EQ(SentLanguage(), c.sent);
  }
}

TEST_F(StoreTest, ManualLanguageResetByTheDialledCountryCode) {
  struct Case {
    u16 code;
    u8 index, sent;
  } cases[] = {{86, 1, 34}, {44, 0, 1}, {999, 1, 34}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    g_IntDialCode = c.code;
    set1_12ManualLanguageReset();
    EXPECT_EQ(gv_TextLanguage, c.index);
    EXPECT_EQ(SentLanguage(), c.sent);
  }
}

TEST(LangMatch, EveryRowOfBothTablesIsSearched) {
  u8 lp = 77, lang = 77;
  EXPECT_EQ(net1_11AutoLangMatch(0x00F1, &lp, &lang), 3);  // first row: LP 255
  EXPECT_EQ(lang, 1);
  EXPECT_EQ(net1_11AutoLangMatch(0x99F5, &lp, &lang), 3);  // last row
  lp = lang = 77;
  EXPECT_EQ(net1_11AutoLangMatch(0x03F2, &lp, &lang), 2);  // first row of the three-digit table
  EXPECT_EQ(lp, 1);
  EXPECT_EQ(net1_11AutoLangMatch(0x27F2, &lp, &lang), 1) << "MCC 722 is not a three-digit-table country here";
  lp = lang = 77;
  EXPECT_EQ(net1_11AutoLangMatch(0x99F9, &lp, &lang), 1);
  EXPECT_EQ(lp, 77) << "outputs untouched";
  EXPECT_EQ(net1_12ManualIntDialCodeMatch(9999, &lp, &lang), 4);
  EXPECT_EQ(net1_12ManualIntDialCodeMatch(86, &lp, &lang), 2);
  EXPECT_EQ(lp, 34);
}

}  // namespace
