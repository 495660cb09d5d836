// The dialling-code directory driven as one-instruction scripts: the
// tables' order, the typed search by code, name and Chinese text, the
// window's steps and wraps, the names with a zero byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "dir8code.h"
#include "dirtest.h"
#include "hfda.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "lk8report.h"
#include "settings.h"

namespace dirtest {
namespace {

std::string Ucs2Bytes(const std::u16string& rp_Text) {
  std::string s;
  for (char16_t u : rp_Text) s += {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
  return s;
}

class DirCode : public DirTest {
 protected:
  void SetUp() override {
    DirTest::SetUp();
    // The drawing's messages to the display go to a recorder.
    for (u8 p : {PROCESS_HSC, PROCESS_MEL, PROCESS_EDP})
      s_ProcessImplementationTable[p] = s_ProcessImplementationTable[PROCESS_HAU];
    lk2_11init_menu_edit_fsm();
    gs_look.v_State = MMI_STATE_OPERATIONAL;
  }
  void TearDown() override {
    gv_TextLanguage = 0;
    lk5_3DeleteAllStoredMsg();
    RtkStopTimer(lk_TimerId(TIMER_DISPLAY));
    lk_DestroyConfirmText();
    lk3_RestoreBackupEditBuffer();
    lk6_ClearOneContext(CT_CURRENT, 0);
    lk3_DestroyEditBuffer(&gs_look.s_me);
    DirTest::TearDown();
  }
  static bool If(u16 vp_Code, u16 vp_A3 = 0) {
    const t_mcc m = {MCC_IF, 5, vp_Code, vp_A3, 0, nullptr, 0};
    return dir0_4if(0, &m);
  }
  static void Task(u16 vp_Code, u16 vp_A3 = 0) {
    const t_mcc m = {MCC_TASK, 5, vp_Code, vp_A3, 0, nullptr, 0};
    dir0_5task(&m);
  }
  // The opening of the browser as its screen does it: type, lines, the
  // first row and the lines after it, drawn.
  static void Open(u8 vp_Type, u8 vp_Lang) {
    gv_TextLanguage = vp_Lang;
    Task(256, vp_Type);
    Task(258);
    Task(257);
    Task(261);
    Refill();
  }
  static void Refill() {
    Task(260);
    while (!If(164)) Task(262);
    Task(261);
    Task(263);
  }
  static u16 Row() { return static_cast<u16>(gv_CurrPosiInArray[0] + gv_CodeNbTotalDspIndex[0]); }
};

TEST_F(DirCode, TablesKeepTheirOrder) {
  const char* first[] = {"010", "021", "022", "023", "852", "853", "886"};
  for (u16 r = 0; r < 7; ++r) EXPECT_STREQ(EnglAndChin_City_Name[r].a_Code, first[r]) << r;
  EXPECT_STREQ(EnglAndChin_City_Name[4].a_English, "Hong Kong");
  EXPECT_STREQ(EnglAndChin_City_Name[5].a_English, "Macao");
  EXPECT_EQ(EnglAndChin_City_Name[0].v_Province, 1);
  EXPECT_EQ(EnglAndChin_City_Name[4].v_Province, 0);
  EXPECT_STREQ(Province_Name_table[0].a_English, "");
  for (u16 r = 0; r < DIR_CODE_CITY_ROWS; ++r) {
    EXPECT_LT(EnglAndChin_City_Name[r].v_Province, DIR_CODE_PROVINCES) << r;
    EXPECT_LT(std::strlen(EnglAndChin_City_Name[r].a_English), 30u) << r;
  }
  for (u16 r = 1; r < DIR_CODE_COUNTRY_ROWS; ++r) {
    EXPECT_LE(std::strcmp(English_Country_Code[r - 1].a_English, English_Country_Code[r].a_English), 0) << r;
    EXPECT_LE(std::strcmp(Chinese_Country_Code[r - 1].a_Pinyin, Chinese_Country_Code[r].a_Pinyin), 0) << r;
  }
}

// A typed text from the cursor row: the row found at the top (or on its
// line among the last rows), line 0 from the window's first row.
TEST_F(DirCode, SearchFindsCodeNameOrChineseText) {
  const struct {
    const char* what;
    u8 type, lang;
    u16 from;
    const char* text;
    bool found;
    u16 row, first;
    const char* code0;
  } cases[] = {
      {"02 from row 0: the first code starting with it", 0, 0, 0, "02", true, 1, 1, "021"},
      {"code prefix after the cursor", 0, 0, 2, "02", true, 2, 2, "022"},
      {"city name, any case", 0, 0, 0, "kAIF", true, 227, 227, "0378"},
      {"Macao's pinyin in Chinese", 0, 1, 0, "aomen", true, 5, 5, "853"},
      {"Macao's pinyin in English", 0, 0, 0, "aomen", false, 0, 0, "010"},
      {"Chinese text, a zero-byte name", 0, 1, 0, "开封", true, 227, 227, "0378"},
      {"Chinese first character from the cursor", 0, 1, 228, "开", true, 0, 0, nullptr},
      {"traditional text", 0, 2, 0, "儀征", true, 116, 116, "0514"},
      {"unknown Chinese text", 0, 1, 0, "𠀀", false, 0, 0, "010"},
      {"a last row: on its line", 0, 0, 0, "Kashi", true, 429, 427, nullptr},
      {"country code exact before a longer one", 1, 0, 0, "1", true, 0, 0, nullptr},
      {"W and X start no country: Y", 1, 0, 0, "w", true, 0, 0, nullptr},
      {"pinyin country name", 1, 1, 0, "kaiman", true, 77, 77, "1345"},
      {"empty text", 0, 0, 0, "", false, 0, 0, "010"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    Open(t.type, t.lang);
    gv_CurrPosiInArray[0] = t.from;
    SetEntry1(t.text);
    EXPECT_EQ(If(160, 1), t.found);
    if (!t.found) continue;
    if (t.code0 != nullptr) {
      EXPECT_EQ(Row(), t.row);
      EXPECT_EQ(gv_CurrPosiInArray[0], t.first);
      EXPECT_STREQ(ga_BrowseListCode[0], t.code0);
    }
    EXPECT_EQ(gv_CodeSaveNbTotalDspIndex[0], gv_CodeNbTotalDspIndex[0]);
  }
  // The rows the open cases name by their text.
  Open(0, 1);
  gv_CurrPosiInArray[0] = 228;
  SetEntry1("开");
  ASSERT_TRUE(If(160, 1));
  EXPECT_STREQ(EnglAndChin_City_Name[Row()].a_English, "Kaiping");
  Open(0, 0);
  SetEntry1("Kashi");
  ASSERT_TRUE(If(160, 1));
  EXPECT_EQ(gv_CodeNbTotalDspIndex[0], 2);
  Open(1, 0);
  SetEntry1("1");
  ASSERT_TRUE(If(160, 1));
  EXPECT_STREQ(English_Country_Code[Row()].a_English, "Canada");
  SetEntry1("w");
  ASSERT_TRUE(If(160, 1));
  EXPECT_STREQ(English_Country_Code[Row()].a_English, "Yemen");
  EXPECT_FALSE(If(160, 0));  // a3 0 answers the opposite
}

TEST_F(DirCode, WindowStepsAndWraps) {
  Open(0, 0);
  EXPECT_STREQ(gv_DirScreenText, "Municipality\n>Beijing 010\n Shanghai 021\n Tianjin 022\n");
  for (int i = 0; i < 3; ++i) Task(265);
  EXPECT_EQ(gv_CurrPosiInArray[0], 1);
  EXPECT_EQ(gv_CodeNbTotalDspIndex[0], 2);
  EXPECT_STREQ(ga_BrowseListCode[0], "021");
  EXPECT_STREQ(ga_BrowseListCode[2], "023");
  EXPECT_STREQ(ga_BrowseListName[2], "Chongqing");
  Task(263);
  EXPECT_STREQ(gv_DirScreenText, "Municipality\n Shanghai 021\n Tianjin 022\n>Chongqing 023\n");
  for (int i = 0; i < 3; ++i) Task(264);  // back to the top
  EXPECT_EQ(Row(), 0);
  EXPECT_FALSE(If(163));
  // Up from row 0: the last three rows, the cursor on the last.
  ASSERT_TRUE(If(162));
  Refill();
  EXPECT_EQ(gv_CurrPosiInArray[0], 427);
  EXPECT_EQ(gv_CodeNbTotalDspIndex[0], 2);
  EXPECT_STREQ(ga_BrowseListCode[2], "0998");
  EXPECT_NE(std::strstr(gv_DirScreenText, ">Kashi 0998"), nullptr) << gv_DirScreenText;
  // Down from the last row: row 0 again.
  Task(265);
  EXPECT_EQ(Row(), 429);
  ASSERT_TRUE(If(163));
  Refill();
  EXPECT_EQ(Row(), 0);
  EXPECT_STREQ(ga_BrowseListCode[0], "010");
  // Country codes show four lines; the last first row is 183.
  Open(1, 0);
  ASSERT_TRUE(If(162));
  Refill();
  EXPECT_EQ(gv_CurrPosiInArray[0], 183);
  EXPECT_EQ(gv_CodeNbTotalDspIndex[0], 3);
}

// Names with a zero byte in a character: whole on the line that shows them
// and in the drawn text.
TEST_F(DirCode, ZeroByteNamesShowWhole) {
  const struct {
    u8 type, lang;
    u16 row;
    std::u16string name;
  } cases[] = {
      {0, 1, 227, u"\u5F00\u5C01"}, {0, 1, 355, u"\u5F00\u8FDC"}, {0, 2, 116, u"\u5100\u5F81"},
      {1, 1, 42, u"\u4E1C\u8428\u6469\u4E9A(\u7F8E)"}, {1, 1, 77, u"\u5F00\u66FC\u7FA4\u5C9B"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.row);
    Open(t.type, t.lang);
    // Scrolled down until the row comes in on the last line.
    while (gv_CurrPosiInArray[0] + gv_CodeMaxDspLine[0] - 1 < t.row) Task(265);
    const u8 L = static_cast<u8>(gv_CodeNbTotalDspIndex[0]);
    EXPECT_EQ(Row(), t.row);
    EXPECT_EQ(std::string(ga_BrowseListName[L], 2 * t.name.size()), Ucs2Bytes(t.name));
    Task(263);
    EXPECT_NE(std::strstr(gv_DirScreenText, (">" + Utf8(t.name)).c_str()), nullptr) << gv_DirScreenText;
  }
}

}  // namespace
}  // namespace dirtest

namespace dirtest {
namespace {

using DirGroup = DirCode;

// The card's group line: the group's stored name, its default name when
// none is stored, a default name stored in another language shown in the
// current one, nothing read for a group out of range.
TEST_F(DirGroup, CardGroupLineNamesTheGroup) {
  const struct {
    const char* what;
    u8 group, lang;
    const char* stored;  // nullptr: the record erased (0xFF)
    const char* want;
  } cases[] = {
      {"no group", 0, 0, "Boss", "No group"},
      {"group out of range", 9, 0, "Boss", "No group"},
      {"erased record", 1, 0, nullptr, "Family"},
      {"empty name", 2, 0, "", "Friends"},
      {"own name", 4, 0, "Boss", "Boss"},
      {"English default in Chinese", 3, 1, "Partnership", "合作伙伴"},
      {"Chinese default in English", 5, 0, "其他", "Other"},
      {"name filling its field", 2, 0, "0123456789012345678901234567890123456789012345678901234",
       "012345678901234567890123456789012345678901234567890"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    gv_TextLanguage = t.lang;
    for (u16 b = 0x0910; b <= 0x0914; ++b) {
      u8 g[152];
      std::memset(g, t.stored == nullptr ? 0xFF : 0, sizeof g);
      if (t.stored != nullptr) std::memcpy(g + 2, t.stored, std::min<size_t>(std::strlen(t.stored), 51));
      hfd2_31SaveBlockNameInRamImage(b, g);
    }
    gv_SMPBCGId = t.group;
    std::strcpy(gv_DirScreenText, "Mobile\n0301");
    Task(33);
    EXPECT_EQ(std::string(gv_DirScreenText), std::string("Mobile\n0301\n") + t.want);
  }
}

}  // namespace
}  // namespace dirtest
