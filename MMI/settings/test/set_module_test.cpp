// The settings module's requests (bodies and receivers), the clock reply,
// the conditions and the functions other modules call.
#include <chrono>
#include <cstring>

#include "gda.h"
#include "lk4date.h"
#include "lk4idle.h"
#include "lk4int.h"
#include "lk4ind.h"
#include "look.h"
#include "org.h"
#include "pap.h"
#include "sec.h"
#include "setint.h"
#include "settest.h"
#include "shell.h"

using namespace settest;

namespace {

class ModuleTest : public SetTest {};

// Hands code and argument to set0_1bs the way a key action would; whatever message the request
// produces lands in g_Sent, so callers clear that list first when they count.
void Request(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = Op(SG_SET, vp_Code, a3);
  set0_1bs(&m);
}
bool If(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = Op(SG_SET, vp_Code, a3);
  return set0_4if(0, &m);
}
// The message handle is the first argument of set0_2rp and the operation the last. In the clock
// test a reply of kind 1 is taken as a result and kind 2 as an error.
void Reply(u16 vp_Code, u16 a3, u8 vp_Kind, u32 vp_Msg) {
  const t_mcc m = Op(SG_SET, vp_Code, a3);
  set0_2rp(vp_Msg, vp_Kind, &m);
}

TEST_F(ModuleTest, RequestsGoToTheirProcessesWithTheirBodies) {
  gv_backlight = 4;
  gv_SetExtBacklightMode = 2;
  struct Case {
    u16 code, a3;
    u8 to;
    u16 op, length;
    u32 word8;  // the first body word (little-endian as laid out), when the length allows it
  } cases[] = {
      {0, 0, PROCESS_CYC, 0x0910, 20, 0},
      {2, 0, PROCESS_CYC, 0x0918, 8, 0},
      {3, 0, PROCESS_CLK, 0x2120, 8, 0},
      {7, 0, PROCESS_CLK, 0x2130, 8, 0},
      {10, 0, PROCESS_CLK, 0x2108, 8, 0},
      {11, 0, PROCESS_CLK, 0x2110, 8, 0},
      {13, 0, PROCESS_CYC, 0x0908, 8, 0},
      {14, 170, PROCESS_CYC, 0x0900, 16, 2000},
      {14, 187, PROCESS_CYC, 0x0900, 16, 600000},
      {15, 4, PROCESS_CYC, 0x0929, 12, 4},
      {16, 0, PROCESS_CYC, 0x0910, 20, 600000},
      {17, 0, PROCESS_CYC, 0x09B0, 16, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << "/" << c.a3);
    // Cleared for each case, so that the size check counts this request alone.
    g_Sent.clear();
    Request(c.code, c.a3);
    ASSERT_EQ(g_Sent.size(), 1u);
    EXPECT_EQ(g_Sent[0].v_To, c.to);
    EXPECT_EQ(g_Sent[0].v_Op, c.op);
    EXPECT_EQ(g_Sent[0].v_Length, c.length);
    // A length of 8 is a bare header. Sent keeps exactly v_Length bytes, so there would be no body
    // word at offset 8 to read.
    if (c.length > 8) {
      // For operation 0x0929 only the byte at offset 8 is compared, so its other body bytes are
      // left open; elsewhere all four bytes count.
      EXPECT_EQ(c.op == 0x0929 ? g_Sent[0].At(8) : g_Sent[0].Le32(8), c.word8);
    }
  }
  // The call-screen light: dim after 10 s; the search light: dim after 65535 s.
  g_Sent.clear();
  Request(0);
  Request(16);
  // The words are in milliseconds: 10 s gives 10000, and 65535 s gives 65535000, which still fits
  // 32 bits.
  EXPECT_EQ(g_Sent[0].Le32(16), 10000u);
  EXPECT_EQ(g_Sent[1].Le32(16), 65535000u);
  // Codes without a message send nothing.
  g_Sent.clear();
  for (u16 code : {8, 9, 18, 200}) Request(code);
  EXPECT_TRUE(g_Sent.empty());
}

TEST_F(ModuleTest, DisplayLightOneShotFlagsAreUsedOnce) {
  gv_backlight = 1;
  gv_dim = 2;
  // The flag affects the next light request only. The first request carries 0xFFFFFC18 (2^32 -
  // 1000) as its dim time and clears the flag; the second falls back to the time for gv_dim = 2,
  // which is 30000.
  stopwatch_flag = true;
  Request(1);
  Request(1);
  ASSERT_EQ(g_Sent.size(), 2u);
  EXPECT_EQ(g_Sent[0].Le32(8), 30000u);
  EXPECT_EQ(g_Sent[0].Le32(16), 0xFFFFFC18u);
  EXPECT_FALSE(stopwatch_flag);
  EXPECT_EQ(g_Sent[1].Le32(16), 30000u) << "the dimming setting again";
  // A lit call keeps the light on; a closed folder with a low battery only dims.
  g_Sent.clear();
  g_LitCall = true;
  Request(1);
  // All ones in the on-time word is what keeps the light on; a normal request with gv_backlight =
  // 1 has 30000 here.
  EXPECT_EQ(g_Sent[0].Le32(8), 0xFFFFFFFFu);
  g_Sent.clear();
  g_LitCall = false;
  g_LowBattLcd = true;
  FolderCloseId = 1;
  Request(1);
  // Put back before the ASSERT below, which would leave the test on failure and let the closed
  // folder leak into later tests.
  FolderCloseId = 0;
  ASSERT_EQ(g_Sent.size(), 1u);
  EXPECT_EQ(g_Sent[0].v_Op, 0x09B0);
  EXPECT_EQ(g_Sent[0].Le32(8), 5000u);
}

TEST_F(ModuleTest, ClockRequestsCarryTheEditedDateAndTime) {
  std::strcpy(ga_DateField, "05/03/2009");
  std::strcpy(ga_TimeField, "21:54");
  std::strcpy(ga_AlarmTimeField, "07:30");
  // Requests 4 and 6 both join the date and time texts into one packed value. Request 12 uses the
  // alarm text alone and fills the date part with 0xFF, 0xF and 0.
  Request(4);
  Request(6);
  Request(12);
  ASSERT_EQ(g_Sent.size(), 3u);
  // Reads the four bytes after the 8-byte header back into the bit field; memcpy avoids any
  // alignment demand on the raw byte vector.
  auto date = [](const Sent& s) {
    t_gda_DateBitField d;
    std::memcpy(&d, s.v_Raw.data() + 8, 4);
    return d;
  };
  EXPECT_EQ(g_Sent[0].v_Length, 16);
  for (int i : {0, 1}) {
    const t_gda_DateBitField d = date(g_Sent[i]);
    EXPECT_EQ(d.Year(), 2009);
    EXPECT_EQ(d.Month(), 3);
    EXPECT_EQ(d.Day(), 5);
    EXPECT_EQ(d.Hour(), 21);
    EXPECT_EQ(d.Minutes(), 54);
  }
  EXPECT_EQ(g_Sent[1].v_Op, 0x2128);
  const t_gda_DateBitField a = date(g_Sent[2]);
  EXPECT_EQ(a.Year(), 0xFF);
  EXPECT_EQ(a.Month(), 0xF);
  EXPECT_EQ(a.Day(), 0);
  EXPECT_EQ(a.Hour(), 7);
  EXPECT_EQ(a.Minutes(), 30);
  // An empty date gives zeros, not garbage.
  g_Sent.clear();
  // A terminator in the first character makes both texts empty without touching the rest of the
  // buffers.
  ga_DateField[0] = ga_TimeField[0] = 0;
  Request(4);
  EXPECT_EQ(date(g_Sent[0]).Value(), 0u);
}

TEST_F(ModuleTest, SaveLanguageRequestCarriesTheSimCode) {
  v_SimLpValue = 34;
  Request(5);
  ASSERT_EQ(g_Sent.size(), 1u);
  EXPECT_EQ(g_Sent[0].v_To, PROCESS_SPP);
  EXPECT_EQ(g_Sent[0].v_Op, 0x2938);
  EXPECT_EQ(g_Sent[0].v_Length, 46);
  // Offset 12 holds the number of languages and offset 16 the code itself, here the 34 set in
  // v_SimLpValue.
  EXPECT_EQ(g_Sent[0].At(12), 1);
  EXPECT_EQ(g_Sent[0].At(16), 34);
  EXPECT_EQ(ga_set_cnf_err_tab[5].v_err, 0x293A);
  EXPECT_EQ(ga_set_cnf_err_tab[4].v_err, 0x2102);
}

// Builds a clock reply in the one static buffer behind Msg, so each call overwrites the message
// made before it; use the handle before making another.
u32 ClockCnf(int y, int mo, int d, int h, int mi) {
  const t_gda_DateBitField v = gda_MakeDate(y, mo, d, h, mi);
  Bytes b(8, 0);
  std::memcpy(b.data(), &v, 4);
  const u32 m = Msg(0x2121, {});
  // The date follows the 8-byte header.
  u8* p = rtk_U32ToPtr<u8>(m);
  std::memcpy(p + 8, &v, 4);
  // Msg counted a 12-byte header and no body, so the length is raised to 20 to cover the date
  // written at offset 8.
  reinterpret_cast<t_MsgHeader*>(p)->v_Length = 20;
  return m;
}

TEST_F(ModuleTest, ClockReplyFillsTheDateAndTimeTexts) {
  Reply(3, 0, 1, ClockCnf(2009, 3, 5, 21, 54));
  EXPECT_STREQ(ga_DateField, "05/03/2009");
  EXPECT_STREQ(ga_TimeField, "21:54");
  // With a3 = 3 the same reply fills the alarm text. The time 7:05 also shows that both parts are
  // padded to two digits.
  Reply(3, 3, 1, ClockCnf(2009, 3, 5, 7, 5));
  EXPECT_STREQ(ga_AlarmTimeField, "07:05");
  // Errors, other requests and a reply cut short change nothing.
  Reply(3, 0, 2, ClockCnf(2010, 1, 1, 1, 1));
  Reply(4, 0, 1, ClockCnf(2010, 1, 1, 1, 1));
  EXPECT_STREQ(ga_DateField, "05/03/2009");
  u32 m = ClockCnf(2010, 1, 1, 1, 1);
  // Length 9 leaves one byte after the header, fewer than the four of the date. The text then
  // becomes all zeros instead of 01/01/2010.
  rtk_U32ToPtr<t_MsgHeader>(m)->v_Length = 9;
  Reply(3, 0, 1, m);
  EXPECT_STREQ(ga_DateField, "00/00/0000");
}

// The edited date and time texts against Python's strftime("%d/%m/%Y")
// and ("%H:%M") for dates across the clock's range.
TEST_F(ModuleTest, DateAndTimeTextsMatchStrftime) {
  if (!fixture::Have("python3")) GTEST_SKIP() << "python3 not installed";
  // Covers both ends of 2000 to 2099, a leap day, midnight and one-digit days and months that need
  // padding.
  const int dates[][5] = {{2009, 3, 5, 21, 54}, {2000, 1, 1, 0, 0},   {2099, 12, 31, 23, 59},
                          {2024, 2, 29, 12, 7}, {2038, 1, 19, 3, 14}, {2001, 10, 9, 9, 30}};
  std::string script = "import datetime\n";
  for (const auto& d : dates)
    script += "print(datetime.datetime(" + std::to_string(d[0]) + "," + std::to_string(d[1]) + "," +
              std::to_string(d[2]) + "," + std::to_string(d[3]) + "," + std::to_string(d[4]) +
              ").strftime('%d/%m/%Y %H:%M'))\n";
  int status = -1;
  // The script is passed to the shell inside double quotes, so its own strings may use single
  // quotes only.
  const std::string out = fixture::Shell("python3 -c \"" + script + "\"", &status);
  ASSERT_EQ(status, 0) << out;
  std::string mine;
  // Same order as the script, one line for each date, because the two outputs are compared as
  // whole texts.
  for (const auto& d : dates) {
    Reply(3, 0, 1, ClockCnf(d[0], d[1], d[2], d[3], d[4]));
    mine += std::string(ga_DateField) + " " + ga_TimeField + "\n";
  }
  EXPECT_EQ(mine, out);
}

// The framework's date and time texts in both date formats (day first, year
// first) and both time formats (24 and 12 hours) against Python's strftime.
TEST_F(ModuleTest, DateAndTimeFormatsMatchStrftime) {
  if (!fixture::Have("python3")) GTEST_SKIP() << "python3 not installed";
  const int dates[][5] = {{2009, 3, 5, 21, 54}, {2000, 1, 1, 0, 0},   {2099, 12, 31, 23, 59},
                          {2024, 2, 29, 12, 7}, {2038, 1, 19, 3, 14}, {2001, 10, 9, 9, 30}};
  std::string script = "import datetime\n";
  for (const auto& d : dates) {
    script += "d = datetime.datetime(" + std::to_string(d[0]) + "," + std::to_string(d[1]) + "," +
              std::to_string(d[2]) + "," + std::to_string(d[3]) + "," + std::to_string(d[4]) + ")\n";
    script += "print(d.strftime('%d/%m/%Y|%a %d %b|%d %b %Y|%Y/%m/%d|%b %d %a|%Y %b %d|%H:%M|')"
              " + str(int(d.strftime('%I'))) + d.strftime(':%M%p'))\n";
  }
  int status = -1;
  const std::string out = fixture::Shell("python3 -c \"" + script + "\"", &status);
  ASSERT_EQ(status, 0) << out;
  // Language 0 gives the English day and month names that strftime prints.
  gv_TextLanguage = 0;
  std::string mine;
  for (const auto& d : dates) {
    // The weekday is computed from the calendar date, with Sunday as 0; 5 March 2009, a Thursday,
    // gives 4.
    const auto ymd = std::chrono::year{d[0]} / std::chrono::month(static_cast<unsigned>(d[1])) /
                     std::chrono::day(static_cast<unsigned>(d[2]));
    const Date_t date{static_cast<u16>(d[0]), static_cast<u8>(d[1]), static_cast<u8>(d[2]),
                      static_cast<u8>(std::chrono::weekday(std::chrono::sys_days(ymd)).c_encoding())};
    // Minutes come before hours in this structure: 21:54 is {0, 54, 21, 0, 0}.
    const Time_t time{0, static_cast<u8>(d[4]), static_cast<u8>(d[3]), 0, 0};
    char b[LK_DATE_STRING];
    for (u8 f : {0, 1}) {
      DateFormat = f;
      for (u8 type : {D_TYPE_YMD_SLASH, D_TYPE_YMDW_02, D_TYPE_MDY}) {
        lk_GetDateString(b, &date, 2, type);
        mine += std::string(b) + "|";
      }
    }
    for (u8 f : {0, 1}) {
      TimeFormat = f;
      lk_GetTimeString(b, &time, 2, 0);
      // The 12-hour text is the last field, so it ends the line as print() does in the script.
      mine += std::string(b) + (f == 0 ? "|" : "\n");
    }
  }
  EXPECT_EQ(mine, out);
  // The formats are globals that other tests read. The comparison above is an EXPECT, so this
  // reset runs even after a mismatch.
  DateFormat = 0;
  TimeFormat = 0;
}

TEST_F(ModuleTest, ConditionsCompareTheStoredSettings) {
  SetWord(0x0F01, 2u << 15);  // alert type 2
  EXPECT_TRUE(If(14, 0));
  // Not a plain comparison: with type 2 stored, argument 0 holds and argument 2 does not.
  // Evaluating the condition also refreshes gv_eep_alerttype from the block.
  EXPECT_FALSE(If(14, 2));
  EXPECT_EQ(gv_eep_alerttype, 2);
  g_Blocks[0x0F08][69] = 1;
  EXPECT_TRUE(If(2, 1));
  EXPECT_EQ(gv_eep_text_language, 1);
  // Bits 21 to 23 hold the backlight choice; the condition copies it to gv_backlight as a side
  // effect.
  SetWord(0x0F05, 3u << 21);
  EXPECT_TRUE(If(5, 3));
  EXPECT_EQ(gv_backlight, 3);
  // Delete-all choices.
  gv_FlagSetDelAll = 0;
  EXPECT_TRUE(If(71, 4));
  // 0x0A has bits 1 and 3 set. Arguments 1 and 2 ask for that bit, so 1 holds and 2 does not,
  // while argument 4 held only with no bit set.
  gv_FlagSetDelAll = 0x0A;
  EXPECT_FALSE(If(71, 4));
  EXPECT_TRUE(If(71, 1));
  EXPECT_FALSE(If(71, 2));
  EXPECT_FALSE(If(71, 200)) << "a bit past the byte";
  // Privacy.
  g_Blocks[0x0F08][75] = 8 | 4;
  EXPECT_FALSE(If(16, 4)) << "bit 3 set";
  EXPECT_TRUE(If(15, 4));
  EXPECT_TRUE(If(18, 8));
  // From these two origins the answer is false for each mask tried, even where the stored 0xFF
  // equals the argument.
  for (u16 from : {30, 31}) {
    gv_PrivacyFrom = from;
    for (u8 mask : {0, 4, 0xFF}) {
      g_Blocks[0x0F08][75] = mask;
      EXPECT_FALSE(If(76, 0xFF)) << from << "/" << int{mask};
    }
  }
  gv_PrivacyFrom = 0;
  g_Blocks[0x0F08][75] = 4;
  EXPECT_TRUE(If(76, 4));
  // 4 | 2 still contains the bit asked for, yet the answer turns false: the whole byte is
  // compared, not one bit.
  g_Blocks[0x0F08][75] = 4 | 2;
  EXPECT_FALSE(If(76, 4));
  // Fixed answers: without a row true, 55 and 73 false.
  for (u16 code : {0, 9, 25, 26, 49, 82, 500}) EXPECT_TRUE(If(code)) << code;
  EXPECT_FALSE(If(55));
  EXPECT_FALSE(If(73));
  // The switch-off time.
  gv_SwitchOffSet = 0;
  EXPECT_FALSE(If(38, 1));
  gv_SwitchOffSet = 1;
  std::strcpy(ga_TimeField, "06:00");
  std::strcpy(ga_SwitchOffTimeField, "06:00");
  // Condition 38 needs both the switch-off setting and equal texts. Condition 40, asked with
  // g_LowInfo set, is false at equal times and true once they differ by a minute.
  EXPECT_TRUE(If(38, 1));
  g_LowInfo = true;
  EXPECT_FALSE(If(40, 1));
  std::strcpy(ga_SwitchOffTimeField, "06:01");
  EXPECT_TRUE(If(40, 1));
}

TEST_F(ModuleTest, StartValues) {
  // Each value starts away from its default, so the checks show that set0_0init wrote it.
  // gs_RFOffMode is an input instead: being set, it turns gv_RFOnAskFlag on.
  gs_RFOffMode = 1;
  gv_backlight = gv_dim = 4;
  gv_SetExtBacklightMode = 0;
  std::strcpy(ga_DateField, "x");
  set0_0init();
  EXPECT_EQ(gv_backlight, 0);
  EXPECT_EQ(gv_dim, 1);
  EXPECT_EQ(gv_idletext, 1);
  EXPECT_EQ(gv_SetExtBacklightMode, 1);
  EXPECT_EQ(gv_RFOnAskFlag, 1);
  EXPECT_EQ(ga_DateField[0], 0);
  gs_RFOffMode = 0;
}

TEST_F(ModuleTest, FunctionsOtherModulesCall) {
  Set_SilentMOdeOnOff(1);
  EXPECT_EQ(mmi_quiet_mode_onoff, 1);
  EXPECT_EQ(Word(0x0F05) >> 13 & 1, 1u);
  Set_SlaveOfflineMode(true);
  EXPECT_EQ(gs_RFOffMode, 1);
  EXPECT_EQ(g_Blocks[0x0F7E][0], 1);
  // The counter runs from SetUp, so one save covers both calls above.
  EXPECT_EQ(g_Saves, 1) << "offline flag of the master not saved";
  Backlight_Off();
  // Exactly one message in total means the silent and offline calls sent nothing themselves.
  ASSERT_EQ(g_Sent.size(), 1u);
  EXPECT_EQ(g_Sent[0].v_Op, 0x0908);
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  const std::string long_text(150, 'g');
  lk3_2WriteEditBuffer(long_text.c_str());
  Set_Get_Greetmsg();
  // The 150 characters of the edit buffer are cut to 96 bytes.
  EXPECT_EQ(std::strlen(gv_GreetMsg), 96u);
  gs_RFOffMode = 0;
}

}  // namespace
