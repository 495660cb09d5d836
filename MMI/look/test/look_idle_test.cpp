// Dates and times, the indicator bar, the idle screen and the organiser's
// screens on the framework's test rig. Spies: the clock read, the drawing
// (recorded as lines), the task switches and the framework's timers, and
// text widths of 8 pixels a byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "aocint.h"
#include "gda.h"
#include "hcl.h"
#include "hsc.h"
#include "kdx.h"
#include "lk4date.h"
#include "lk4idle.h"
#include "lk4ind.h"
#include "lk8nav.h"
#include "lk8orgscr.h"
#include "lk8screen.h"
#include "lkdraw.h"
#include "looktest.h"
#include "net.h"
#include "org.h"
#include "rtke.h"
#include "settings.h"
#include "sms.h"

using namespace looktest;

namespace {
// Shared by the whole program: tests write the time here and RtcGetTimeAndDate hands it out. The
// order is two-digit year, month, day, weekday (0 is Sunday), hour, minute, second, so {5, 3, 3,
// 4, 12, 0, 0} is Thursday 3 March 2005, noon.
t_ClkDateTime g_Now;
// The drawing spies append here in call order, so front() and back() are meaningful. Tests clear
// it just before the step they want to look at.
std::vector<std::string> g_Draw;     // drawing, in order
std::vector<std::string> g_Timers;   // framework timers started and stopped
std::vector<std::string> g_Tasks;    // suspended and resumed tasks
std::vector<std::vector<u8>> g_ClockReqs;  // bodies of the clock's setup requests
std::array<u8, 76> g_Greeting;
u8 g_Reads;
u16 g_Unread, g_UnreadMms;
// The width spy subtracts 2 or 3 from this unsigned value and lk_PackedString divides by it, so
// keep it above 3.
u32 g_Px = 8;  // pixels a byte

// All four numbers are passed each time; those without a conversion in fmt are ignored. A result
// is cut at 63 characters, and longer records are made by joining several calls.
std::string F(const char* fmt, int a, int b, int c, int d) {
  char s[64];
  std::snprintf(s, sizeof s, fmt, a, b, c, d);
  return s;
}
// SetUp installs this as the kernel's trace hook. It copies the body out, because the task that
// receives the message releases its memory.
void RecordClockReq(t_MsgHeader* m) {
  // Other messages pass through the hook too; dropping them lets g_ClockReqs.size() count the
  // setup requests alone.
  if (m->v_OperationType != MOBI_CLK_TIME_DATE_SETUP_REQ) return;
  const u8* b = reinterpret_cast<const u8*>(m);
  // The range starts behind the header, so index 0 is the first body byte: the packed date lies at
  // 0 and the time zone at 4.
  g_ClockReqs.emplace_back(b + sizeof(t_MsgHeader), b + sizeof(t_clk_MobiTimeDateSetupReq));
}
}  // namespace

// ---- spies
void RtcGetTimeAndDate(t_ClkDateTime* p) {
  // Counted so that a refused read can be told from one that returned the same time.
  ++g_Reads;
  *p = g_Now;
}
// Nothing is really suspended. Suspends and resumes go into one list, which lets a test check that
// tasks are resumed in the reverse order.
u8 RtkSuspendTask(u8 t) {
  g_Tasks.push_back("suspend " + std::to_string(t));
  return 0;
}
u8 RtkResumeTask(u8 t) {
  g_Tasks.push_back("resume " + std::to_string(t));
  return 0;
}
// The record holds the low 16 bits of the id in hexadecimal, then the count and the type in
// decimal, as in "start 3342 109 1". No timer ever expires here, so tests call the expiry handlers
// themselves.
u8 RtkStartTimer(t_TimerID id, u8, u32 n, u8 type, u32) {
  g_Timers.push_back(F("start %X %d %d", static_cast<int>(id & 0xFFFF), static_cast<int>(n), type, 0));
  return 0;
}
u8 RtkStopTimer(t_TimerID id) {
  g_Timers.push_back(F("stop %X", static_cast<int>(id & 0xFFFF), 0, 0, 0));
  return 0;
}
// Position and size come first, then the colour in four hexadecimal digits, the raster operation
// and the screen: "fill 0,0,128,14 0000 r0 s0" is a black bar on screen 0.
void lk4_20DrawFillBox(Position_t p, u16 c, u16 rop, u8 s) {
  g_Draw.push_back(F("fill %d,%d,%d,%d", p.x, p.y, p.w, p.h) + F(" %04X r%d s%d", c, rop, s, 0));
}
// The picture is named by comparing its bitmap pointer with the picture tables, giving lines such
// as "gfx 0,21,128,53 r39 org0". A bitmap used by several entries gets a name for each of them; a
// null one gets none.
void lk4_8GraphicWindow(u8, s16 x, s16 y, s16 w, s16 h, u32, u8, u8, const u8* g, u8 rop, u8) {
  std::string s = F("gfx %d,%d,%d,%d", x, y, w, h) + F(" r%d", rop, 0, 0, 0);
  for (u16 i = 0; i < LK_NB_INDICATOR_PICTURES; ++i)
    if (g != nullptr && IndicatorTable[i].bitmap == g) s += " ind" + std::to_string(i);
  // An animation without frames is passed over before its first image is touched. Later frames are
  // not compared, so they are recorded without a name.
  for (u16 i = 0; i < LK_NB_ANIM_BINARY; ++i) {
    const t_Image& a = Animation_Table_Binary[i];
    if (g != nullptr && a.nb_frame != 0 && a.p_FirstImg[0].bitmap == g) s += " bin" + std::to_string(i);
  }
  for (u16 i = 0; i < LK_NB_ORG_PICTURES; ++i)
    if (g != nullptr && OrganiserTable[i].bitmap == g) s += " org" + std::to_string(i);
  for (u16 i = 0; i < LK_NB_CALC_PICTURES; ++i)
    if (g != nullptr && CalculatorTable[i].bitmap == g) s += " calc" + std::to_string(i);
  // Entries 31 to 34 alone are compared, the spin arrows of the unit converter.
  for (u16 i = 31; i <= 34; ++i)
    if (g != nullptr && IconTable[i].bitmap == g) s += " icon" + std::to_string(i);
  g_Draw.push_back(s);
}
// Written as destination<-source and the rectangle at the destination; the source position is left
// out.
void lk4_CopyScreen(u8 d, u16 x, u16 y, u16 w, u16 h, u8 s, u16, u16, u16, u16) {
  g_Draw.push_back(F("copy %d<-%d ", d, s, 0, 0) + F("%d,%d,%d,%d", x, y, w, h));
}
void lk4_9LcdInvalidate(s16 x, s16 y, s16 w, s16 h, u8, u8) { g_Draw.push_back(F("inv %d,%d,%d,%d", x, y, w, h)); }
// Exactly n bytes are kept, with no need for a terminator, so the record shows how far the caller
// cut the text.
void lk4_10WriteWindow1(s16 x, s16 y, s16 w, s16 h, u8 font, const char* s, int n, u16, u8, u8, u16, u8) {
  g_Draw.push_back(F("text %d,%d,%d,%d", x, y, w, h) + F(" f%d ", font, 0, 0, 0) + std::string(s, n));
}
void SoftkeyDisplayInvalid(u8, u16 l, u16 r) { g_Draw.push_back(F("sk %d/%d", l, r, 0, 0)); }
void lcd_SetWorkingScreen(u8 s) { g_Draw.push_back(F("screen %d", s, 0, 0, 0)); }
// g_Px in the 16-pixel font and above, 2 less in the 14-pixel one, 3 in the smaller.
u32 kreGetTextWidth(u8 size, u8, const u8* t, u16 start, u16 count) {
  // The smaller of the remaining text and count is measured, which lets a caller ask for the width
  // of a prefix. Bytes are counted, not characters: a three-byte character is 24 pixels wide at
  // the default setting.
  const size_t n = std::strlen(reinterpret_cast<const char*>(t + start));
  // With g_Px at 8 a byte takes 8, 6 or 5 pixels by font size. Code that falls back to a smaller
  // font for a long text can therefore be seen doing so.
  const u32 px = size >= KRE_FONTSIZE_16 ? g_Px : size == KRE_FONTSIZE_14 ? g_Px - 2 : g_Px - 3;
  return px * static_cast<u32>(n < count ? n : count);
}
// Cuts to whole bytes without any mark for the missing part: 128 pixels at 10 a byte keep 12
// bytes. The size of dst limits the result as well.
void lk_PackedString(char* dst, u16 size, const char* str, u16 width, u8, u8, const char*) {
  std::snprintf(dst, size, "%.*s", static_cast<int>(width / g_Px), str);
}
u16 sms2_46GetNumOfToReadMsg() { return g_Unread; }
u16 mms3_19CheckUnreadMessageNumber() { return g_UnreadMms; }
// Fixed at 8 for each unit of n; unlike the text width it does not follow g_Px.
u32 CountImagLength(const u8*, u16 n, u8) { return 8u * n; }
// One block exists, the greeting text; a request for any other number gets null.
u8* hfd2_30ReadBlockNameInRamImage(u16 b) { return b == 0x0F08 ? g_Greeting.data() : nullptr; }

namespace {

// Gives each test the same start: Thursday 3 March 2005 at noon, text language 0, date and time
// format 0, flags cleared and fresh indicators. It runs the code under test with the framework's
// task id and keeps two tasks alive that swallow the messages sent to them. The Idle fixture
// builds on it.
class Clocked : public LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    for (u8 t : {u8{LK_MMI_TASK}, u8{rtktest_TaskOf(PROCESS_CLK)}})
      StartTask(t, static_cast<u8>(200 + t), [t] {
        // Each message is released as soon as it arrives, so the memory it took does not stay in
        // use. Failed receives and other kinds of objects are ignored.
        for (;;) {
          st_RtkObject o{};
          if (RtkReceive(t, &o) == RTK_OK && o.v_TypeOfObj == RTK_OBJ_MESSAGE)
            RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
        }
      });
    p_RtkProcessTracePoint2 = RecordClockReq;
    // The framework's task reads the clock.
    v_Task = p_Rtk_PtrCurrentTask->v_Id;
    // The clock functions decide by the current task's id whether and how they may read: 27 holds
    // other tasks meanwhile, 0 is refused. Tests that change the id must put it back.
    p_Rtk_PtrCurrentTask->v_Id = LK_MMI_TASK;
    g_Now = {5, 3, 3, 4, 12, 0, 0};
    // Cleared after the rig's own SetUp, so whatever that recorded does not count in a test.
    g_Draw.clear(), g_Timers.clear(), g_Tasks.clear(), g_ClockReqs.clear();
    g_Greeting.fill(0);
    g_Reads = 0;
    g_Unread = 0;
    g_Px = 8;
    gv_TextLanguage = 0;
    DateFormat = TimeFormat = 0;
    gs_look.v_flag = gs_look.v_flag2 = 0;
    gs_look.s_me.v_IndicatorMainDisplay = 1;
    v_dsc0_LcdCtrlStateMain = 0;
    LcdPattern = 0;
    gs_RFOffMode = gv_DivertIconFlag = 0;
    // Comes last, when the radio, skin and display variables already have their starting values.
    lk_InitIndicator();
  }
  // The id goes back before the rig cleans up, so that runs under the same task as its SetUp did.
  void TearDown() override {
    p_Rtk_PtrCurrentTask->v_Id = v_Task;
    LookTest::TearDown();
  }
  u8 v_Task = 0;
  // Counts lines that contain the text anywhere, each line once. A short picture name also matches
  // longer ones, "ind1" matching "ind19", so pass enough of the line to be unambiguous.
  static size_t Count(const std::string& what) {
    size_t n = 0;
    for (const std::string& s : g_Draw) n += s.find(what) != std::string::npos;
    return n;
  }
};

// ---------------------------------------------------------------- dates

TEST_F(Clocked, TimeStringsInBothFormsAndEverySuffix) {
  // Hours 0 and 12 both print as 12. The hour has no leading zero in the 12-hour form, 9:05am, but
  // has one in the 24-hour form, 09:05. Type 9 and format 3 are unknown and give an empty string.
  struct {
    u8 h, m, s, format, type;
    const char* want;
  } k_Cases[] = {
      {0, 5, 0, 1, AP_TYPE_XM, "12:05AM"},      {12, 30, 0, 1, AP_TYPE_XM, "12:30PM"},
      {23, 59, 0, 1, AP_TYPE_XM, "11:59PM"},    {23, 59, 0, 1, AP_TYPE_X, "11:59P"},
      {9, 5, 0, 1, AP_TYPE_xm, "9:05am"},       {9, 5, 0, 1, AP_TYPE_x, "9:05a"},
      {13, 4, 7, 1, AP_TYPE_HMS, "1:04:07PM"},  {13, 4, 7, 1, AP_TYPE_HMS_XM, "1:04:07PM"},
      {1, 4, 7, 1, AP_TYPE_HMS_X, "1:04:07A"},  {13, 4, 7, 1, AP_TYPE_HMS_xm, "1:04:07pm"},
      {13, 4, 7, 1, AP_TYPE_HMS_x, "1:04:07p"}, {9, 5, 7, 0, AP_TYPE_XM, "09:05"},
      {9, 5, 7, 0, AP_TYPE_HMS, "09:05:07"},    {9, 5, 0, 1, 9, ""},
      {9, 5, 0, 3, AP_TYPE_XM, ""},
  };
  for (const auto& c : k_Cases) {
    char s[LK_TIME_STRING] = "";
    // Time_t starts with the seconds, then minutes and hours; the last two members are the
    // 12/24-hour form and the am/pm value.
    const Time_t t{c.s, c.m, c.h, 0, 0};
    lk_GetTimeString(s, &t, c.format, c.type);
    EXPECT_STREQ(s, c.want) << int(c.h) << ":" << int(c.m) << " f" << int(c.format) << " t" << int(c.type);
  }
  // Format 2 follows the setting; no time given reads the clock.
  TimeFormat = 1;
  char s[LK_TIME_STRING] = "";
  lk_GetTimeString(s, nullptr, 2, AP_TYPE_XM);
  EXPECT_STREQ(s, "12:00PM");
  // There is no result to compare: the call only has to come back without writing through the null
  // destination.
  lk_GetTimeString(nullptr, nullptr, 2, AP_TYPE_XM);
}

// 12 am becomes 0, 12 pm stays 12 and 3 pm becomes 15. An am/pm value of 2 is neither, so the hour
// is kept and the time stays marked as 12-hour.
TEST_F(Clocked, TwelveHourTimesGoBackToTwentyFour) {
  struct {
    u8 h, ampm, want_h, want_form;
  } k_Cases[] = {{12, 0, 0, 0}, {12, 1, 12, 0}, {3, 1, 15, 0}, {3, 0, 3, 0}, {3, 2, 3, 1}};
  for (const auto& c : k_Cases) {
    Time_t t{0, 15, c.h, 1, c.ampm};
    lk_ChangeTimeFormat(&t, 0);
    EXPECT_EQ(t.hrs, c.want_h) << int(c.h) << " " << int(c.ampm);
    EXPECT_EQ(t.hrs_12_24, c.want_form);
  }
  Time_t t{0, 0, 15, 0, 0};
  // Format 7 does not exist; the hour has to come through unchanged.
  lk_ChangeTimeFormat(&t, 7);
  EXPECT_EQ(t.hrs, 15);
}

// Format 0 puts the day first, format 1 the year or month. The two idle types have a text in the
// second order only, and type 10 is unknown and gives nothing in either. D_TYPE_MD drops the
// leading zero in the second order, "Mar 3".
TEST_F(Clocked, DateStringsOfEveryTypeInBothOrders) {
  const Date_t d{2005, 3, 3, 4};
  struct {
    u8 type;
    const char *day_first, *year_first;
  } k_Cases[] = {
      {D_TYPE_YMD_SLASH, "03/03/2005", "2005/03/03"}, {D_TYPE_YMD_POINT, "03.03.2005", "2005.03.03"},
      {D_TYPE_YMDW_02, "Thu 03 Mar", "Mar 03 Thu"},     {D_TYPE_YMDW_04, "Thu 03 Mar 2005", "2005 Mar 03 Thu"},
      {D_TYPE_MDW, "Thu 03 Mar", "Thu 03/03"},          {D_TYPE_MDY, "03 Mar 2005", "2005 Mar 03"},
      {D_TYPE_MD, "03 Mar", "Mar 3"},                   {D_TYPE_WORLDTIME, "Thu 03 Mar", "Mar 03 Thu"},
      {D_TYPE_MDW_IDLE, "", "Mar 03日 Thu"},            {D_TYPE_MDW_IDLE_SUB, "", "03/03 Thu"},
      {10, "", ""},
  };
  for (const auto& c : k_Cases) {
    // Both buffers start empty, so a type without text compares as empty whether the function
    // clears its output or leaves it alone.
    char a[LK_DATE_STRING] = "", b[LK_DATE_STRING] = "";
    lk_GetDateString(a, &d, 0, c.type);
    lk_GetDateString(b, &d, 1, c.type);
    EXPECT_STREQ(a, c.day_first) << int(c.type);
    EXPECT_STREQ(b, c.year_first) << int(c.type);
  }
  // Chinese: full names, the day suffix, the short weekday with format 3.
  gv_TextLanguage = 1;
  struct {
    u8 format, type;
    const char* want;
  } k_Chinese[] = {
      {0, D_TYPE_YMDW_02, "星期四 3日 三月"}, {1, D_TYPE_YMDW_02, "星期四 三月 3日"},
      {0, D_TYPE_MDY, "03 03 2005"},          {0, D_TYPE_WORLDTIME, "三月3日四"},
      {1, D_TYPE_MDW_IDLE, "三月 03日 星期四"}, {3, D_TYPE_YMDW_02, "四 3日 三月"},
  };
  for (const auto& c : k_Chinese) {
    char s[LK_DATE_STRING] = "";
    lk_GetDateString(s, &d, c.format, c.type);
    EXPECT_STREQ(s, c.want) << int(c.format) << " " << int(c.type);
  }
}

// Two-digit years up to 49 belong to 2000 and those from 50 to 1900. The weekday is worked out
// from the date, not taken from the clock: g_Now says 0, yet 31 December 2049 comes back as 5, a
// Friday.
TEST_F(Clocked, ClockReadsTwoDigitYearsAndSetsAnUnsetClock) {
  Date_t d{};
  g_Now = {49, 12, 31, 0, 23, 59, 0};
  RtcGetDate(&d);
  EXPECT_EQ(d.year, 2049);
  EXPECT_EQ(d.weekday, 5);
  g_Now.v_Year = 50;
  RtcGetDate(&d);
  EXPECT_EQ(d.year, 1950);
  EXPECT_EQ(CurrentYear, 1950);
  EXPECT_EQ(CurrentMonth, 12);
  EXPECT_EQ(CurrentDay, 31);
  // Reading a valid date must not send the clock a new setting.
  EXPECT_TRUE(g_ClockReqs.empty());

  g_Now = {5, 0, 17, 0, 8, 41, 0};  // month 0: unset
  RtcGetDate(&d);
  EXPECT_EQ(d.year, 2000);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.weekday, 6);
  // An assertion that ends the test, because the next lines read element 0.
  ASSERT_EQ(g_ClockReqs.size(), 1u);
  t_gda_DateBitField sent{};
  std::memcpy(&sent, g_ClockReqs[0].data(), sizeof sent);
  // The request replaces the date alone: 1 January 2000 goes out together with the clock's own
  // 8:41.
  EXPECT_EQ(sent.Value(), gda_MakeDate(2000, 1, 1, 8, 41).Value());
  EXPECT_EQ(g_ClockReqs[0][4], 0);  // time zone

  Date_t set{2007, 0, 5, 0};
  // Month 0 marks the date as unset, so it is replaced and a second request goes out. The date
  // with month 2 below is left alone and the count stays at 2.
  lk_SetDefaultDate(&set);
  EXPECT_EQ(set.year, 2000);
  EXPECT_EQ(g_ClockReqs.size(), 2u);
  Date_t kept{2007, 2, 5, 0};
  lk_SetDefaultDate(&kept);
  EXPECT_EQ(kept.month, 2);
  EXPECT_EQ(g_ClockReqs.size(), 2u);
}

// The hour sits in the lowest bits, the minute from bit 5, the year since 1980 from bit 16, the
// month from bit 22 and the day from bit 27. For 2005 the year is 25, for 2043 it is 63. Since
// 1980 itself is refused, a valid stamp is never 0, and 0 can stand for failure. Seconds have no
// place in the stamp, but 60 of them still make it fail.
TEST_F(Clocked, FileStampsPackTheClockAndRefuseImpossibleDates) {
  struct {
    t_ClkDateTime now;
    u32 want;
  } k_Cases[] = {
      {{5, 3, 3, 0, 12, 34, 0}, (25u << 16) | (3u << 22) | (3u << 27) | (34u << 5) | 12u},
      {{81, 1, 1, 0, 0, 0, 0}, (1u << 16) | (1u << 22) | (1u << 27)},
      {{43, 12, 31, 0, 23, 59, 0}, (63u << 16) | (12u << 22) | (31u << 27) | (59u << 5) | 23u},
      {{44, 1, 1, 0, 0, 0, 0}, 0},   // the year no longer fits its six bits
      {{80, 1, 1, 0, 0, 0, 0}, 0},   {{5, 13, 1, 0, 0, 0, 0}, 0},
      {{5, 1, 32, 0, 0, 0, 0}, 0},   {{5, 1, 1, 0, 24, 0, 0}, 0},
      {{5, 1, 1, 0, 0, 60, 0}, 0},
  };
  for (const auto& c : k_Cases) {
    g_Now = c.now;
    EXPECT_EQ(RtcGetDateNTime32Bit(), c.want) << int(c.now.v_Year) << "-" << int(c.now.v_Month);
  }
}

TEST_F(Clocked, MultimediaTaskHoldsTheFrameworkAroundTheRead) {
  const u8 vl_Was = p_Rtk_PtrCurrentTask->v_Id;
  p_Rtk_PtrCurrentTask->v_Id = 27;
  Time_t t{};
  RtcGetTime(&t);
  // Reset after the time was read, so the 0 checked below belongs to the stamp call alone: task 27
  // may read the time but gets no stamp.
  g_Reads = 0;
  const u32 stamp = RtcGetDateNTime32Bit();
  // Put back before the checks, so the rest of the test runs as the framework's task again.
  p_Rtk_PtrCurrentTask->v_Id = vl_Was;
  EXPECT_EQ(t.hrs, 12);
  EXPECT_EQ(stamp, 0u);
  EXPECT_EQ(g_Reads, 0);
  // Exactly four entries: tasks 15 and 16 are held for the time read and resumed in reverse, and
  // the stamp call held nobody.
  EXPECT_EQ(g_Tasks, (std::vector<std::string>{"suspend 15", "suspend 16", "resume 16", "resume 15"}));
  // From the framework's own task the same read needs no suspending, so the list does not grow.
  RtcGetTime(&t);
  EXPECT_EQ(g_Tasks.size(), 4u);
  // Task 0 has no access to the clock: nothing is read or set.
  p_Rtk_PtrCurrentTask->v_Id = 0;
  // Under task 0 the date filled in beforehand must come back zeroed, not left at 2007, and no
  // default date may be sent to the clock.
  g_Reads = 0;
  Date_t d{2007, 1, 1, 1};
  RtcGetDate(&d);
  const u32 none = RtcGetDateNTime32Bit();
  p_Rtk_PtrCurrentTask->v_Id = vl_Was;
  EXPECT_EQ(g_Reads, 0);
  EXPECT_EQ(d.year, 0);
  EXPECT_EQ(none, 0u);
  EXPECT_TRUE(g_ClockReqs.empty());
}

// A date packed by the gda functions must survive the way back. The packed form is built without
// seconds, so they come out as 0.
TEST_F(Clocked, PackedDatesUnpack) {
  u8 b[4];
  gda_DateToBytes(gda_MakeDate(2005, 3, 3, 21, 47), b);
  Date_t d{};
  Time_t t{};
  lk_ChangeDatationToDateTime(reinterpret_cast<const char*>(b), &d, &t);
  EXPECT_EQ(d.year, 2005);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 3);
  EXPECT_EQ(t.hrs, 21);
  EXPECT_EQ(t.mins, 47);
  EXPECT_EQ(t.seconds, 0);
}

// ---------------------------------------------------------------- indicators

TEST_F(Clocked, IconCodesMapToIndicatorsAndSteps) {
  // Codes 17 and 21 take their step from these two variables instead of from the code: status 3
  // gives step 3 and alert type 2 also gives step 3.
  gv_SmsVoiceMailIconStatus = 3;
  gv_alert_type = 2;
  // Signal codes 6 to 11 give steps 1 to 6, that is the code less 5. Codes 5 and 40 stand for
  // nothing and end up as the signal indicator at step 0.
  struct {
    u8 code, id, step;
  } k_Cases[] = {{0, LK_IND_BATTERY, 1}, {2, LK_IND_BATTERY, 3}, {4, LK_IND_BATTERY, 4}, {6, LK_IND_RSSI, 1},
                 {11, LK_IND_RSSI, 6},   {12, LK_IND_OFFHOOK, 1}, {14, LK_IND_MMS_AUTO, 1}, {16, LK_IND_SMS, 1},
                 {17, LK_IND_VOICEMAIL, 3}, {19, LK_IND_GPRS, 1}, {20, LK_IND_ALARM, 1}, {21, LK_IND_ALERT, 3},
                 {25, LK_IND_ALS, 2},    {26, LK_IND_NOCALL, 1},  {5, LK_IND_RSSI, 0},     {40, LK_IND_RSSI, 0}};
  for (const auto& c : k_Cases) {
    // Set up afresh for each code, so an indicator switched on by an earlier case cannot satisfy
    // the check.
    lk_InitIndicator();
    lk_ConvertIndicator(c.code, 1);
    EXPECT_EQ(lk_GetIndicatorState(c.id), LK_IND_STATE_ON) << int(c.code);
    EXPECT_EQ(ga_MainIndicator[c.id].v_CurStep, c.step) << int(c.code);
  }
  gv_quiet_mode_vib_mute = 1;
  lk_ConvertIndicator(22, 1);
  EXPECT_EQ(ga_MainIndicator[LK_IND_ALERT].v_CurStep, 4);

  // Off leaves the signal alone; the radio off turns every code into "no call".
  lk_ConvertIndicator(8, 1);
  lk_ConvertIndicator(8, 0);
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_RSSI), LK_IND_STATE_ON);
  gs_RFOffMode = 1;
  lk_InitIndicator();
  lk_ConvertIndicator(16, 1);
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_SMS), LK_IND_STATE_OFF);
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_NOCALL), LK_IND_STATE_ON);
  // While the radio is off even switching off code 26, "no call" itself, leaves that indicator on.
  lk_ConvertIndicator(26, 0);
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_NOCALL), LK_IND_STATE_ON);
}

// Step 9 is brought down to 6, the highest step of the signal indicator. NB_INDICATOR is the first
// id out of range.
TEST_F(Clocked, StepsAreClampedAndIdsOutOfRangeIgnored) {
  lk_SetIndicator(LK_IND_RSSI, LK_IND_STATE_ON, 9, 0);
  EXPECT_EQ(ga_MainIndicator[LK_IND_RSSI].v_CurStep, 6);
  // The unchanged number of lines shows that a refused id does not even redraw the bar.
  const auto before = g_Draw.size();
  lk_SetIndicator(NB_INDICATOR, LK_IND_STATE_ON, 1, 0);
  lk_change_icon_flag(200, 1, 1, 0);
  EXPECT_EQ(g_Draw.size(), before);
  // Null is the answer for another display, for an id out of range and for a step past the last
  // one.
  EXPECT_EQ(lk_GetIndicatorBitmap(1, LK_IND_RSSI, 0), nullptr);
  EXPECT_EQ(lk_GetIndicatorBitmap(0, NB_INDICATOR, 0), nullptr);
  EXPECT_EQ(lk_GetIndicatorBitmap(0, LK_IND_RSSI, 7), nullptr);
  EXPECT_EQ(lk_GetIndicatorBitmap(0, LK_IND_OFFHOOK, 1), &IndicatorTable[8]);
}

TEST_F(Clocked, BarIsDrawnWithItsOverlapRules) {
  lk_SetIndicator(LK_IND_SMS, LK_IND_STATE_ON, 1, 0);
  // Drops the drawing caused by the SMS indicator, so the counts below describe a single pass over
  // the bar.
  g_Draw.clear();
  lk_SetIndicator(LK_IND_MMS, LK_IND_STATE_ON, 1, 0);
  // SMS drawn over a steady MMS; black bar on the dark skin; frame 4 and rows 0-13.
  EXPECT_EQ(g_Draw.front(), "fill 0,0,128,14 0000 r0 s0");
  EXPECT_EQ(Count("ind25"), 1u);  // SMS step 1
  EXPECT_EQ(Count("ind19"), 0u);  // MMS step 1
  // One picture with raster operation 39 means that one indicator was drawn, although two are on.
  EXPECT_EQ(Count("r39"), 1u);
  EXPECT_EQ(Count("copy 4<-0 0,0,128,14"), 1u);
  EXPECT_EQ(g_Draw.back(), "inv 0,0,128,14");
  g_Draw.clear();
  // Once the MMS indicator flashes the order turns round: it is drawn and the steady SMS indicator
  // is not.
  lk_SetIndicator(LK_IND_MMS, LK_IND_STATE_FLASH, 1, 2);
  EXPECT_EQ(Count("ind19"), 1u);
  EXPECT_EQ(Count("ind25"), 0u);
  // No call under off-hook; the line under no call; light skin fills white;
  // the panel off gets no invalidation.
  LcdPattern = 1;
  v_dsc0_LcdCtrlStateMain = 1;
  lk_SetIndicator(LK_IND_NOCALL, LK_IND_STATE_ON, 1, 0);
  lk_SetIndicator(LK_IND_ALS, LK_IND_STATE_ON, 1, 0);
  g_Draw.clear();
  // Three indicators that share a place are now on, and only off-hook may appear.
  lk_SetIndicator(LK_IND_OFFHOOK, LK_IND_STATE_ON, 1, 0);
  EXPECT_EQ(g_Draw.front(), "fill 0,0,128,14 FFFF r0 s0");
  EXPECT_EQ(Count("ind8"), 1u);    // off-hook
  EXPECT_EQ(Count("ind10"), 0u);   // no call
  EXPECT_EQ(Count("ind12"), 0u);   // line 1
  EXPECT_EQ(Count("inv"), 0u);
  // Switching off or another display draws nothing.
  g_Draw.clear();
  gs_look.v_flag = LK_FLAG_SWITCHING_OFF;
  lk_DisplayIndicator(1, 0);
  // Cleared first, so the next call draws nothing because of its display argument and not because
  // of the flag.
  gs_look.v_flag = 0;
  lk_DisplayIndicator(0, 1);
  EXPECT_TRUE(g_Draw.empty());
}

TEST_F(Clocked, FlashingRunsTheTimerWhileSomethingFlashes) {
  lk_ConvertIndicator(2, 2);  // battery step 3 flashing: flash step 4
  EXPECT_EQ(g_Timers, (std::vector<std::string>{"stop 3342", "start 3342 109 1"}));
  // From step 3 the next value would be the flash step 4, where the sequence returns to 1; hence
  // 1, 2, 3 and 1 again.
  std::vector<int> steps;
  for (int i = 0; i < 4; ++i) {
    lk_FlashIndicator();
    steps.push_back(ga_MainIndicator[LK_IND_BATTERY].v_CurStep);
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 1}));
  // The same flash again is no change; a second indicator restarts the timer
  // only for a new flash step.
  g_Timers.clear();
  lk_ConvertIndicator(2, 2);
  // A flash step of 0 leaves the running timer alone. The same call with 2 is a new flash step and
  // restarts it, with a stop before the start.
  lk_SetIndicator(LK_IND_SMS, LK_IND_STATE_FLASH, 0, 0);
  EXPECT_TRUE(g_Timers.empty());
  lk_SetIndicator(LK_IND_SMS, LK_IND_STATE_FLASH, 0, 2);
  EXPECT_EQ(g_Timers, (std::vector<std::string>{"stop 3342", "start 3342 109 1"}));
  g_Timers.clear();
  // The battery is still flashing, so the timer must go on. It is stopped below, when the last
  // flashing indicator goes off.
  lk_SetIndicator(LK_IND_SMS, LK_IND_STATE_OFF, 0, 0);
  EXPECT_TRUE(g_Timers.empty());
  lk_ConvertIndicator(2, 0);  // the battery keeps its step when off
  EXPECT_EQ(ga_MainIndicator[LK_IND_BATTERY].v_CurStep, 3);
  EXPECT_EQ(g_Timers, (std::vector<std::string>{"stop 3342"}));
  EXPECT_FALSE(lk_GetIndicatorFlashState());
}

// ---------------------------------------------------------------- idle screen

class Idle : public Clocked {
 protected:
  // Puts the phone in its operational state, registered, in layout 0 and with no notices waiting,
  // on top of what Clocked prepares.
  void SetUp() override {
    Clocked::SetUp();
    gs_look.v_State = MMI_STATE_OPERATIONAL;
    gv_idletext = 0;
    gv_RegState = 2;
    gv_MclCount = 0;
    gv_SmsNbMsgWaiting = 0;
    gv_IdleSearchDisplay = 0;
    gv_Count_NoRegi_IND = 0;
    // With 1 the next IdleDisplay draws in any case and sets this back to 0. After that it draws
    // only when something has changed, so tests wanting another full drawing set it again.
    gv_idle_inout = 1;
    std::snprintf(ga_PLMNString, sizeof ga_PLMNString, "OsmoLab");
    ga_PLMNString2[0] = ga_SpName[0] = '\0';
  }
  // The texts drawn, as "y text".
  static std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const std::string& s : g_Draw) {
      int x, y, w, h, f, n = 0;
      // The %n conversion yields where the text begins and is not counted in the result, so 5
      // means a complete text line. The blank before it skips spaces, which loses leading blanks
      // of the text, and an empty text comes out as "15 ".
      if (std::sscanf(s.c_str(), "text %d,%d,%d,%d f%d %n", &x, &y, &w, &h, &f, &n) == 5)
        out.push_back(std::to_string(y) + " " + s.substr(static_cast<size_t>(n)));
    }
    return out;
  }
};

TEST_F(Idle, NoticesComeInOrderAtMostTwo) {
  gv_MclCount = 1;
  g_Unread = 2;
  gs_look.v_flag = LK_FL_MISSED_CALL | LK_FL_NEW_SMS;
  IdleDisplay();
  // In layout 0 with registration state 2 the network line at row 15 is drawn empty; tests that
  // want to see the name there use state 0 or 1. Notices take rows 79 and 95.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"15 ", "79 1 Missed call", "95 2 New messages"}));
  // Frame 3 on the green key with the indicator bar, then the texts into it.
  EXPECT_EQ(g_Draw.front(), "fill 0,0,128,128 07E0 r0 s3");
  EXPECT_EQ(g_Draw[1], "fill 0,0,128,14 0000 r0 s3");
  EXPECT_EQ(Count("screen 3"), 1u);
  EXPECT_EQ(Count("sk 42/142"), 1u);
  EXPECT_EQ(Count("copy 3<-0 0,111,128,17"), 1u);
  // No unread message left: the new-SMS flag goes with it.
  g_Unread = 0;
  gv_idle_inout = 1;
  IdleDisplay();
  EXPECT_EQ(gs_look.v_flag & LK_FL_NEW_SMS, 0u);

  g_Draw.clear();
  gs_look.v_flag = 0;
  gs_look.v_flag2 = LK_FL2_SMS_FULL | LK_FL2_SIM_FULL | LK_FL2_VOICEMAIL;
  gv_SmsNbMsgWaiting = 2;
  gv_idle_inout = 1;
  IdleDisplay();
  // Three notices are flagged, but there are two rows: voice mail and the SMS memory win and the
  // full SIM is left out.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"15 ", "79 2 Voice Mail", "95 SMS memory full"}));
  // The right soft key is 94 when voice mail is waiting and 142 for the other notices. Without any
  // notice the pair is 41/187.
  EXPECT_EQ(Count("sk 42/94"), 1u);
}

// The unread MMS notice by the MMS module's count, in its place in the
// order; the count's change alone redraws; with none left the flag goes and
// the soft keys with it.
TEST_F(Idle, UnreadMmsIsCountedByTheMmsModule) {
  // A single notice goes to the lower row, 95; with two, the first is at 79. A full MMS memory
  // hides the unread count, and a count without its flag shows nothing.
  struct {
    const char* p_Name;
    u32 v_Flag, v_Flag2;
    u16 v_Mms;
    std::vector<std::string> v_Notices;  // after the network line
    const char* p_Keys;
  } ka_Cases[] = {
      {"one", 0, LK_FL2_MMS_UNREAD, 1, {"95 1 New MMS"}, "sk 42/142"},
      {"several", 0, LK_FL2_MMS_UNREAD, 3, {"95 3 New MMS"}, "sk 42/142"},
      {"voice mail first", 0, LK_FL2_VOICEMAIL | LK_FL2_MMS_UNREAD, 2, {"79 Voice Mail", "95 2 New MMS"}, "sk 42/94"},
      {"before a full SMS memory", 0, LK_FL2_MMS_UNREAD | LK_FL2_SMS_FULL, 2, {"79 2 New MMS", "95 SMS memory full"},
       "sk 42/142"},
      {"a full MMS memory instead", 0, LK_FL2_MMS_UNREAD | LK_FL2_MMS_FULL, 2, {"95 MMS memory full"}, "sk 42/142"},
      {"missed calls first", LK_FL_MISSED_CALL, LK_FL2_MMS_UNREAD, 2, {"79 1 Missed call", "95 2 New MMS"},
       "sk 42/142"},
      {"not flagged", 0, 0, 2, {}, "sk 41/187"},
  };
  // Stays at 1 for every case, yet a missed call shows up only where its flag is set.
  gv_MclCount = 1;
  for (const auto& c : ka_Cases) {
    gs_look.v_flag = c.v_Flag, gs_look.v_flag2 = c.v_Flag2;
    g_UnreadMms = c.v_Mms;
    gv_idle_inout = 1;
    g_Draw.clear();
    IdleDisplay();
    std::vector<std::string> want = {"15 "};
    want.insert(want.end(), c.v_Notices.begin(), c.v_Notices.end());
    EXPECT_EQ(Texts(), want) << c.p_Name;
    EXPECT_EQ(Count(c.p_Keys), 1u) << c.p_Name;
  }
  // The count changing is enough for a redraw.
  gs_look.v_flag = 0, gs_look.v_flag2 = LK_FL2_MMS_UNREAD;
  g_UnreadMms = 2;
  gv_idle_inout = 1;
  // Draws once to bring the remembered state up to date. The next call then has nothing to draw,
  // and the one after it sees a single difference, the count going from 2 to 1.
  IdleDisplay();
  g_Draw.clear();
  IdleDisplay();
  EXPECT_TRUE(g_Draw.empty());
  g_UnreadMms = 1;
  IdleDisplay();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"15 ", "95 1 New MMS"}));
  // All read: the flag is cleared, no notice, the plain soft keys.
  g_UnreadMms = 0;
  g_Draw.clear();
  IdleDisplay();
  EXPECT_EQ(gs_look.v_flag2 & LK_FL2_MMS_UNREAD, 0u);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"15 "}));
  EXPECT_EQ(Count("sk 41/187"), 1u);
  // The calendar layout's box for the MMS notice (type 3) with its count.
  gs_look.v_flag2 = LK_FL2_MMS_UNREAD;
  // The calendar layout writes the count behind the label, and also for a single message.
  for (u16 n : {1, 4}) {
    g_UnreadMms = n;
    g_Draw.clear();
    IdleDisplayCalendar();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"14 OsmoLab", "117 MMS " + std::to_string(n)}));
    EXPECT_EQ(Count(" bin22"), 1u) << n;
  }
  gs_look.v_flag2 = 0;
  // Neither Clocked nor Idle resets this count, so it is handed back as 0 for the following tests.
  g_UnreadMms = 0;
}

TEST_F(Idle, NothingIsRedrawnWhenNothingChanged) {
  IdleDisplay();
  EXPECT_EQ(gv_idle_inout, 0);
  g_Draw.clear();
  IdleDisplay();
  EXPECT_TRUE(g_Draw.empty());
  std::snprintf(ga_PLMNString, sizeof ga_PLMNString, "Other");
  gv_RegState = 1;
  IdleDisplay();
  EXPECT_EQ(Texts().front(), "15 Other");
}

TEST_F(Idle, TopAndBottomLayoutsByDisplayCondition) {
  std::snprintf(ga_PLMNString, sizeof ga_PLMNString, "OsmoLab");
  gv_idletext = 1;
  IdleDisplay();
  // The stand-in's condition 2: network name, date, time on three lines.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"15 OsmoLab", "31 Thu 03 Mar", "47 12:00"}));
  g_Draw.clear();
  gv_idletext = 2;
  std::snprintf(ga_PLMNString2, sizeof ga_PLMNString2, "Second");
  gv_MclCount = 2;
  gs_look.v_flag = LK_FL_MISSED_CALL;
  gs_look.v_flag2 = LK_FL2_SIM_FULL;
  gv_idle_inout = 1;
  IdleDisplay();
  // Layout 2 stacks the lines at the bottom, rows 47 to 95 in steps of 16, and puts the notices
  // above them at 15 and 31.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"47 OsmoLab", "63 Second", "79 Thu 03 Mar", "95 12:00",
                                               "15 2 Missed calls", "31 SIM memory full"}));
  g_Draw.clear();
  gv_idletext = 1;
  gv_idle_inout = 1;
  IdleDisplay();
  // In layout 1 the lines begin at the top and the notices sit below them, with the order
  // reversed: the missed calls are on the lowest row.
  EXPECT_EQ(Texts()[4], "79 SIM memory full");
  EXPECT_EQ(Texts()[5], "95 2 Missed calls");
}

TEST_F(Idle, LongNoticesAndNamesAreCut) {
  // 10 pixels a byte: the first notice is wider than 120 and cut to 128
  // pixels; the second keeps 16 characters.
  g_Px = 10;
  gv_MclCount = 1;
  g_Unread = 1234;
  gs_look.v_flag = LK_FL_MISSED_CALL | LK_FL_NEW_SMS;
  IdleDisplay();
  // "1 Missed call" is 13 bytes or 130 pixels, and 128 / 10 leaves 12. "1234 New messages" has 17
  // bytes and loses its last one.
  EXPECT_EQ(Texts()[1], "79 1 Missed cal");
  EXPECT_EQ(Texts()[2], "95 1234 New message");
  // A name filling its field without a terminator is read within it.
  std::memset(ga_PLMNString, 'x', sizeof ga_PLMNString);
  gv_RegState = 0;
  gv_idle_inout = 1;
  g_Draw.clear();
  IdleDisplay();
  // One byte less than the field, as the length limit always leaves room for a terminator.
  EXPECT_EQ(Texts()[0], "15 " + std::string(LK_PLMN_STRING - 1, 'x'));
}

TEST_F(Idle, TheCostLineShowsTheCreditLeftUnderAdviceOfCharge) {
  mv_AocAvailableInSim = mv_AocSimInitDone = true;
  // Credit left is 100 - 50 = 50 units; at 5 a unit the line reads "EUR 250". Without a price the
  // units themselves are shown.
  gv_AcmMaxCost = 100, gv_AcmTotalCost = 50;
  ga_SimPpu[0] = 0x00, ga_SimPpu[1] = 0x05;  // 5 a unit
  std::snprintf(gv_CurrencyType, sizeof gv_CurrencyType, "EUR");
  gv_idletext = 1;
  IdleDisplay();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"15 OsmoLab", "31 Thu 03 Mar", "47 12:00", "63 EUR 250"}));
  // In the long case the price bytes 0xFF and 0x0F make 255 * 16 + 15 = 4095. Times 16000000 units
  // that is 65520000000, which with "EUR " takes 15 bytes; 128 / 10 = 12 of them are drawn. A
  // total above the maximum gives no line at all, whereas one equal to it gives 0.
  struct {
    const char* p_Name;
    u32 v_Max, v_Total;
    u8 v_Ppu0, v_Ppu1;
    bool v_Registered;
    const char* p_Line;  // the fourth line, null: three lines
  } ka_Cases[] = {
      {"no price: units", 100, 40, 0, 0, true, "63 60"},
      {"not registered", 100, 40, 0, 0, false, "63 60"},
      {"credit used up", 100, 100, 0, 0, true, "63 0"},
      {"over the maximum", 100, 101, 0, 0, true, nullptr},
      // 15 characters less the currency's 3 and more: cut to 128 pixels
      // (12 characters at 10 pixels).
      {"long figure", 16000000, 0, 0xFF, 0x0F, true, "63 EUR 65520000"},
  };
  for (const auto& c : ka_Cases) {
    gv_AcmMaxCost = c.v_Max, gv_AcmTotalCost = c.v_Total;
    ga_SimPpu[0] = c.v_Ppu0, ga_SimPpu[1] = c.v_Ppu1;
    gv_RegState = c.v_Registered ? 2 : 0;
    g_Px = 10;
    g_Draw.clear();
    gv_idle_inout = 1;
    IdleDisplay();
    const std::vector<std::string> t = Texts();
    // Ends the test on a wrong count, since the fourth element is read next.
    ASSERT_EQ(t.size(), c.p_Line != nullptr ? 4u : 3u) << c.p_Name;
    if (c.p_Line != nullptr) {
      EXPECT_EQ(t[3], c.p_Line) << c.p_Name;
    }
  }
  // A cell-broadcast text takes the line; the cost still keeps the
  // toolkit's idle text off.
  gv_AcmMaxCost = 100, gv_AcmTotalCost = 40;
  ga_SimPpu[0] = ga_SimPpu[1] = 0;
  gv_RegState = 2;
  gs_look.v_flag2 = LK_FL2_ST_IDLE_TEXT;
  std::snprintf(ga_StIdleText, sizeof ga_StIdleText, "Toolkit");
  for (u8 vl_Layout : {0, 1}) {
    gv_idletext = vl_Layout;
    g_Draw.clear();
    gv_idle_inout = 1;
    IdleDisplay();
    EXPECT_EQ(Count("Toolkit"), 0u) << int(vl_Layout);
  }
  // Advice of charge off: no cost line, the toolkit's text is shown.
  mv_AocAvailableInSim = false;
  g_Draw.clear();
  gv_idle_inout = 1;
  // The loop left gv_idletext at 1, so name, date and time come first and the toolkit's text is
  // the fourth line.
  IdleDisplay();
  EXPECT_EQ(Count("Toolkit"), 1u);
  EXPECT_EQ(Texts().size(), 4u);
  gs_look.v_flag2 = 0;
  // The toolkit text and the cost counters are not among the values Clocked and Idle reset, so
  // they are cleared here for the tests that follow.
  ga_StIdleText[0] = '\0';
  gv_AcmMaxCost = gv_AcmTotalCost = 0;
}

TEST_F(Idle, TheCalendarLayoutPutsTheNoticesInAnInformationBox) {
  // The box's picture by type (binary animation table).
  static constexpr u8 k_Pictures[12] = {17, 20, 22, 18, 19, 21, 23, 24, 25, 26, 16, 27};
  // Builds the full line expected for a box, with place and size from the picture table. Types
  // count from 1, hence the index type - 1: type 3 is picture 22. A match shows that the right box
  // was drawn in its own place.
  auto Picture = [](u8 type) {
    const IconTable_t& p = Animation_Table_Binary[k_Pictures[type - 1]].p_FirstImg[0];
    return F("gfx %d,%d,%d,%d", p.x, p.y, p.width, p.height) + " r0 bin" + std::to_string(k_Pictures[type - 1]);
  };
  // The type follows from which notices are present: a missed call alone is 1, together with voice
  // mail 5. A one-line box has its text at row 117, a two-line box at 94 and 117. A voice mail
  // count of 0 leaves the number out.
  struct {
    const char* p_Name;
    u32 v_Flag, v_Flag2;
    u16 v_Unread, v_Vm;
    u8 v_Type;
    std::vector<std::string> v_Lines;  // after the network line
  } ka_Cases[] = {
      {"missed", LK_FL_MISSED_CALL, 0, 0, 0, 1, {"117 Missed 2"}},
      {"voice mail", 0, LK_FL2_VOICEMAIL, 0, 0, 2, {"117 Voice Mail"}},
      {"MMS full", 0, LK_FL2_MMS_FULL, 0, 0, 3, {"117 MMS memory full"}},
      {"new SMS", LK_FL_NEW_SMS, 0, 1, 0, 4, {"117 New message 1"}},
      {"missed and voice mail", LK_FL_MISSED_CALL, LK_FL2_VOICEMAIL, 0, 3, 5, {"94 Missed 2", "117 Voice Mail 3"}},
      {"missed and MMS", LK_FL_MISSED_CALL, LK_FL2_MMS_FULL, 0, 0, 6, {"94 Missed 2", "117 MMS memory full"}},
      {"missed and SMS", LK_FL_MISSED_CALL | LK_FL_NEW_SMS, 0, 4, 0, 11, {"94 Missed 2", "117 New messages 4"}},
      {"voice mail and MMS", 0, LK_FL2_VOICEMAIL | LK_FL2_MMS_FULL, 0, 1, 7, {"94 Voice Mail 1", "117 MMS memory full"}},
      {"voice mail and SIM", 0, LK_FL2_VOICEMAIL | LK_FL2_SIM_FULL, 0, 1, 12, {"94 Voice Mail 1", "117 SIM full"}},
      {"MMS and SMS", 0, LK_FL2_MMS_FULL | LK_FL2_SMS_FULL, 0, 0, 8, {"94 MMS memory full", "117 Memory full"}},
      // Two message notices share the one-line box of type 4: the first shows.
      {"two memories", 0, LK_FL2_SMS_FULL | LK_FL2_SIM_FULL, 0, 0, 4, {"117 Memory full"}},
      {"three: the first two", LK_FL_MISSED_CALL | LK_FL_NEW_SMS, LK_FL2_VOICEMAIL, 1, 2, 5,
       {"94 Missed 2", "117 Voice Mail 2"}},
  };
  gv_MclCount = 2;
  for (const auto& c : ka_Cases) {
    gs_look.v_flag = c.v_Flag, gs_look.v_flag2 = c.v_Flag2;
    g_Unread = c.v_Unread, gv_SmsNbMsgWaiting = c.v_Vm;
    g_Draw.clear();
    IdleDisplayCalendar();
    std::vector<std::string> want = {"14 OsmoLab"};
    want.insert(want.end(), c.v_Lines.begin(), c.v_Lines.end());
    EXPECT_EQ(Texts(), want) << c.p_Name;
    EXPECT_EQ(Count(Picture(c.v_Type)), 1u) << c.p_Name;
    // Notice texts start at column 27 and the network line does not, so this counts the lines
    // inside the box.
    EXPECT_EQ(Count("text 27,"), c.v_Lines.size()) << c.p_Name;
  }
  // No notice: no box; the provider's name when asked for and the radio on,
  // the cost line second.
  gs_look.v_flag = 0, gs_look.v_flag2 = LK_FL2_SHOW_SPN;
  std::snprintf(ga_SpName, sizeof ga_SpName, "Provider");
  mv_AocAvailableInSim = mv_AocSimInitDone = true;
  gv_AcmMaxCost = 100, gv_AcmTotalCost = 40;
  ga_SimPpu[0] = ga_SimPpu[1] = 0;
  g_Draw.clear();
  IdleDisplayCalendar();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"14 Provider", "30 60"}));
  EXPECT_EQ(Count(" bin"), 0u);
  EXPECT_EQ(Count("sk 41/187"), 1u);
  // The flag asking for the provider's name is still set; turning the radio off is enough to bring
  // back the network's name.
  gs_RFOffMode = 1;
  g_Draw.clear();
  IdleDisplayCalendar();
  EXPECT_EQ(Texts().front(), "14 OsmoLab");
  gs_RFOffMode = 0;
  mv_AocAvailableInSim = false;
  gv_AcmMaxCost = 0;
  ga_SpName[0] = '\0';
  // Nothing for types out of range or without lines.
  g_Draw.clear();
  // Valid types run from 1 to 12, and these are the values just outside on either side. Type 5 is
  // valid but gets no lines.
  for (u8 t : {0, 13}) DisplayIdleInfoBox(t, "a", "b");
  DisplayIdleInfoBox(5, nullptr, nullptr);
  EXPECT_TRUE(g_Draw.empty());
}

TEST_F(Idle, FieldsAreCutAtWholeCharacters) {
  const char k_Name[] = "ab\xE6\x97\xA5";  // "ab" and a three-byte character
  // The size includes a byte for the terminator. Size 6 holds all 5 bytes; size 5 leaves 4, which
  // would split the last character, so the length falls back to 2. Null and size 0 both give 0.
  EXPECT_EQ(lk_FieldLength(k_Name, 6), 5);
  EXPECT_EQ(lk_FieldLength(k_Name, 5), 2);
  EXPECT_EQ(lk_FieldLength(k_Name, 4), 2);
  EXPECT_EQ(lk_FieldLength(k_Name, 3), 2);
  EXPECT_EQ(lk_FieldLength(nullptr, 9), 0);
  EXPECT_EQ(lk_FieldLength(k_Name, 0), 0);
}

TEST_F(Idle, SearchingReplacesTheNameAndGivesItBack) {
  gv_RegState = 0;
  std::snprintf(ga_PLMNString, sizeof ga_PLMNString, "No service");
  // This only notes the request. The next IdleDisplay carries it out: it saves the name, writes
  // "Searching" over it and starts timer 3338.
  idle_search_check();
  EXPECT_EQ(gv_IdleSearchDisplay, LK_SEARCH_REQUESTED);
  IdleDisplay();
  EXPECT_STREQ(ga_PLMNString, "Searching");
  EXPECT_STREQ(ga_PLMNsaver, "No service");
  EXPECT_EQ(gv_IdleSearchDisplay, LK_SEARCH_SHOWN);
  EXPECT_EQ(g_Timers.back(), "start 3338 217 0");
  EXPECT_EQ(Texts().front(), "15 Searching");
  // A second request while shown keeps the saved name.
  idle_search_check();
  idle_search_start();
  EXPECT_STREQ(ga_PLMNsaver, "No service");
  EXPECT_EQ(gv_IdleSearchDisplay, LK_SEARCH_NONE);
  // idle_search_start left the state at none, so it is set by hand to let idle_search_stop begin
  // from a search that is shown.
  gv_IdleSearchDisplay = LK_SEARCH_SHOWN;
  idle_search_stop();
  EXPECT_STREQ(ga_PLMNString, "No service");
  EXPECT_EQ(g_Timers.back(), "stop 3338");
  // A name the network wrote meanwhile stays.
  idle_search_start();
  std::snprintf(ga_PLMNString, sizeof ga_PLMNString, "Limited service");
  // The saved name may only replace "Searching"; giving it back here would wipe out the newer
  // text.
  idle_search_stop();
  EXPECT_STREQ(ga_PLMNString, "Limited service");
  // Registered: no search.
  gv_RegState = 2;
  idle_search_check();
  idle_search_start();
  EXPECT_EQ(gv_IdleSearchDisplay, LK_SEARCH_NONE);
  EXPECT_STREQ(ga_PLMNString, "Limited service");
}

TEST_F(Idle, GreetingAndNamePopups) {
  GreetingDisplay(true, false);
  EXPECT_EQ(Count("text 10,0,108,128 f16 VELMORA"), 1u);
  EXPECT_EQ(g_Draw.back(), "inv 0,0,128,128");
  g_Draw.clear();
  const char16_t k_Hi[] = u"Hi \u65E5";
  // The greeting is stored as 16-bit characters, high byte first: U+65E5 goes into bytes 6 and 7
  // as 0x65 and 0xE5 and is drawn as the UTF-8 bytes E6 97 A5. The zeros from SetUp end the text.
  for (size_t i = 0; k_Hi[i] != 0; ++i) g_Greeting[2 * i] = static_cast<u8>(k_Hi[i] >> 8), g_Greeting[2 * i + 1] = k_Hi[i] & 0xFF;
  GreetingDisplay(true, false);
  EXPECT_EQ(Count("f16 Hi \xE6\x97\xA5"), 1u);
  g_Draw.clear();
  std::snprintf(ga_OnsName, sizeof ga_OnsName, "Osmo");
  ONS_Display();
  EXPECT_EQ(Count("f16 Osmo\nWelcome!!"), 1u);
  std::memset(ga_SpName, 'y', sizeof ga_SpName);  // no terminator
  g_Draw.clear();
  SPN_Display();
  EXPECT_EQ(Count("f16 " + std::string(LK_SP_NAME - 1, 'y')), 1u);
  ga_SpName[0] = '\0';
}

TEST_F(Idle, DisplayWakesUpOnItsTimers) {
  FolderCloseId = 0;
  v_dsc0_LcdCtrlStateMain = 0;
  EXPECT_FALSE(Check_Now_InLcdOffMode());  // the display is on
  v_dsc0_LcdCtrlStateMain = 1;
  // A pending check is used up by the call: it is cleared, the sleep counter gets 44, a full idle
  // drawing is requested and timer 3337 starts with the short count of 163.
  gv_IdleCheck = 1;
  gv_idle_inout = 0;
  EXPECT_TRUE(Check_Now_InLcdOffMode());
  EXPECT_EQ(gv_LcdSleep, 44);
  EXPECT_EQ(gv_IdleCheck, 0);
  EXPECT_EQ(gv_idle_inout, 1);
  EXPECT_EQ(v_LcdUpdate_InLcdOffMode, 0);
  EXPECT_EQ(g_Timers.back(), "start 3337 163 0");
  // Folder closed, awake, nothing pending: the longer wake-up.
  FolderCloseId = 1;
  gv_LcdSleep = 0;
  lcd_wake_from_lcdoff_to_wakeupsub();
  EXPECT_EQ(g_Timers.back(), "start 3337 326 0");
  gv_LcdSleep = 1;
  // Coming out of sleep clears the sleep value and starts the timer with 217, between the short
  // count and the 326 used when the display is awake.
  LCD_wakeup_folder_closed();
  EXPECT_EQ(gv_LcdSleep, 0);
  EXPECT_EQ(g_Timers.back(), "start 3337 217 0");
  g_Timers.clear();
  LCD_wakeup_folder_closed();  // awake already
  EXPECT_TRUE(g_Timers.empty());
  FolderCloseId = 0;
  v_dsc0_LcdCtrlStateMain = 0;
}

// ---------------------------------------------------------------- organiser

TEST_F(Clocked, WorldClockDifferences) {
  // Differences are in hours and minutes, so "+ 3.30" is three and a half hours. Daylight saving
  // at the city adds an hour and at home takes one away: cities 1 and 2 are 1 apart, 2 or 0 with
  // it. Plus signs have a blank before a one-digit hour; minus signs have it only when no minutes
  // follow.
  struct {
    u8 home, city, dst_home, dst_city;
    const char* want;
  } k_Cases[] = {
      {1, 5, 0, 0, "+ 3.30"},  {14, 20, 0, 0, "-19"},  {1, 1, 0, 0, "+ 0"},   {1, 2, 0, 0, "+ 1"},
      {1, 0, 0, 0, "- 1"},     {5, 1, 0, 0, "-3.30"},  {1, 18, 0, 0, "+12"},  {27, 1, 0, 0, "+ 3.30"},
      {1, 27, 0, 0, "-3.30"},  {20, 18, 0, 0, "+22"},  {1, 2, 1, 0, "+ 0"},   {1, 2, 0, 1, "+ 2"},
      {9, 10, 0, 0, "+ 0.15"}, {10, 9, 0, 0, "-0.15"}, {19, 16, 0, 0, "+21"}, {9, 22, 0, 0, "-13.30"},
  };
  for (const auto& c : k_Cases) {
    // Cleared for each case, so a daylight saving mark from the one before cannot shift the
    // result.
    DspWorldTime = {};
    DspWorldTime.a_Dst[c.home] = c.dst_home;
    DspWorldTime.a_Dst[c.city] = c.dst_city;
    char s[16];
    lk_WorldTimeDiffText(lk_WorldTimeDiff(c.home, c.city), s, sizeof s);
    EXPECT_STREQ(s, c.want) << int(c.home) << " -> " << int(c.city);
  }
  DspWorldTime = {};
}

// The shift is in minutes: 23:00 plus 210 is 26:30, so 02:30 on the next day. Years wrap between
// 9999 and 1 in both directions. The weekday comes from the new date and not from the old weekday:
// stepping back from year 1 with weekday 1 gives 5, not 0.
TEST_F(Clocked, WorldClockDatesRollOverDaysMonthsAndYears) {
  struct {
    Date_t d;
    u8 h, m;
    s32 shift;
    Date_t want;
    u8 want_h, want_m;
  } k_Cases[] = {
      {{2005, 3, 3, 4}, 23, 0, 210, {2005, 3, 4, 5}, 2, 30},
      {{2005, 12, 31, 6}, 22, 0, 180, {2006, 1, 1, 0}, 1, 0},
      {{2006, 1, 1, 0}, 1, 0, -180, {2005, 12, 31, 6}, 22, 0},
      {{2004, 2, 28, 6}, 23, 0, 60, {2004, 2, 29, 0}, 0, 0},
      {{2005, 3, 1, 2}, 0, 30, -60, {2005, 2, 28, 1}, 23, 30},
      {{9999, 12, 31, 5}, 23, 0, 120, {1, 1, 1, 6}, 1, 0},  // 1 January of year 1 a Saturday (Julian)
      {{1, 1, 1, 1}, 0, 0, -60, {9999, 12, 31, 5}, 23, 0},
  };
  for (const auto& c : k_Cases) {
    Date_t d = c.d;
    Time_t t{0, c.m, c.h, 0, 0};
    lk_ShiftDateTime(&d, &t, c.shift);
    EXPECT_EQ(d.year, c.want.year) << c.d.year << "-" << int(c.d.month) << "-" << int(c.d.day);
    EXPECT_EQ(d.month, c.want.month);
    EXPECT_EQ(d.day, c.want.day);
    EXPECT_EQ(d.weekday, c.want.weekday);
    EXPECT_EQ(t.hrs, c.want_h);
    EXPECT_EQ(t.mins, c.want_m);
  }
}

TEST_F(Clocked, WorldClockScreenShowsTheCityTime) {
  DspWorldTime = {};
  DspWorldTime.v_Home = 1;
  lk_MoveWorldTimeCity(5);
  g_Now = {5, 3, 3, 4, 23, 0, 0};
  DisplayWorldTime();
  EXPECT_EQ(Count("text 1,76,113,16 f4 Tehran"), 1u);
  EXPECT_EQ(Count("f4 + 3.30"), 1u);
  // City 5 is 210 minutes ahead of city 1, so 23:00 on Thursday the 3rd is already 02:30 on Friday
  // the 4th.
  EXPECT_EQ(Count("text 0,92,128,16 f7 Fri 04 Mar 02:30"), 1u);
  EXPECT_EQ(Count("gfx 0,21,128,53 r39 org0"), 1u) << "the map";
  EXPECT_EQ(Count("org1"), 0u);
  // Daylight saving at the city: its mark on the map at each drawing; the map
  // comes back without it for a city that has none.
  DspWorldTime.a_Dst[6] = 1;
  // City 6 comes twice: its mark has to be drawn both times, while the map under it is not drawn
  // again.
  for (u8 city : {6, 6, 7}) {
    g_Draw.clear();
    lk_MoveWorldTimeCity(city);
    DisplayWorldTime();
    const bool dst = city == 6;
    EXPECT_EQ(Count("gfx 113,59,14,14 r39 org1"), dst ? 1u : 0u) << int{city};
    EXPECT_EQ(Count("org0"), dst ? 0u : 1u) << int{city};
  }
  EXPECT_EQ(lk_GetWorldTimeCity(), 7);
  lk_MoveWorldTimeCity(5);
  EXPECT_EQ(lk_GetWorldTimeCity(), 5);
  // An index past the last city selects city 0.
  lk_MoveWorldTimeCity(200);
  EXPECT_EQ(lk_GetWorldTimeCity(), 0);
  DspWorldTime = {};
}

// Results carry at most six decimals without trailing zeros, so 1/3 gives 0.333333, and a tiny
// negative value prints as 0 without a sign. The range ends below 1e15: fifteen nines are already
// refused.
TEST_F(Clocked, ResultsAreFormattedOrOutOfRange) {
  struct {
    double v;
    bool ok;
    const char* want;
  } k_Cases[] = {
      {1.0 / 3, true, "0.333333"},  {3937, true, "3937"},      {-2.5, true, "-2.5"},
      {0.0000004, true, "0"},       {-0.0000004, true, "0"},  {12345678901.25, true, "12345678901.25"},
      {123456789012345.0, true, "123456789012345"},            {1e15, false, ""},
      {999999999999999.0, false, ""},                          {-1e15, false, ""},
  };
  for (const auto& c : k_Cases) {
    char s[31] = "";
    EXPECT_EQ(lk_FormatResult(c.v, s, sizeof s), c.ok) << c.v;
    if (c.ok) {
      EXPECT_STREQ(s, c.want) << c.v;
    }
  }
}

TEST_F(Clocked, CalculatorShowsResultsAndErrors) {
  lk_CalculatorShowResult(1.0 / 3, LK_CALC_OK);
  EXPECT_STREQ(CalculatorResultString, "0.333333");
  EXPECT_EQ(fCalculatorResult, 1);
  EXPECT_EQ(g_Calls.back(), "tone 56");
  // The first case brings no error code. It is the value 1e15 itself that cannot be formatted, and
  // it gets the same text as a range error. Any error also takes fCalculatorResult back to 0.
  struct {
    double v;
    u8 err;
    const char* text;
    const char* line;  // the result line's window and font
  } k_Cases[] = {{1e15, LK_CALC_OK, "Out of range", "text 5,61,120,17 f7 "},
                 {0, LK_CALC_DIV_ZERO, "Can't divide by zero", "text 5,61,121,17 f4 "},  // 160 px in f7, 120 in f4
                 {0, LK_CALC_SYNTAX, "Syntax error", "text 5,61,120,17 f7 "},
                 {0, LK_CALC_RANGE2, "Out of range", "text 5,61,120,17 f7 "}};
  for (const auto& c : k_Cases) {
    g_Draw.clear();
    lk_CalculatorShowResult(c.v, c.err);
    EXPECT_EQ(Count(std::string(c.line) + c.text), 1u) << c.text;
    EXPECT_EQ(fCalculatorResult, 0);
  }
  EXPECT_EQ(::Err, LK_CALC_RANGE2);
  // The operator typed last (the editor process's state) highlighted on
  // the strip, the result line kept; none after a digit.
  static u8 s_Op[2];
  // Stands in for the editor process's state: item 0 tells whether an operator was typed last,
  // item 1 which one. s_Op is static, so the function can reach it without a capture.
  lk_SetCalculatorStateAccess([](u8 t) { return t < 2 ? s_Op[t] : u8{0}; });
  s_Op[0] = 1, s_Op[1] = 3;
  g_Draw.clear();
  lk_CalculatorRedraw();
  EXPECT_EQ(Count("gfx 0,21,128,90 r0 calc0"), 1u);
  EXPECT_EQ(Count("gfx 68,95,14,15 r0 calc4"), 1u);
  EXPECT_EQ(Count("text 5,61,120,17 f7 Out of range"), 1u) << "the result line as it was";
  s_Op[1] = 7;  // outside the strip
  g_Draw.clear();
  lk_CalculatorRedraw();
  EXPECT_EQ(Count("calc4") + Count("calc8"), 0u);
  // Item 1 still names an operator, but with item 0 at 0 nothing may be highlighted.
  s_Op[0] = 0, s_Op[1] = 3;
  g_Draw.clear();
  lk_CalculatorRedraw();
  EXPECT_EQ(Count("calc4"), 0u);
  // Taken out again, so later tests do not read this test's operator.
  lk_SetCalculatorStateAccess(nullptr);
  // Too wide even in the smallest font: its start from the left.
  g_Px = 12;
  g_Draw.clear();
  lk_CalculatorShowResult(0, LK_CALC_DIV_ZERO);
  // Even at the spy's narrowest, 12 - 3 = 9 pixels a byte, the 20 bytes need 180 pixels for a
  // window of 120. The whole text is still handed over.
  EXPECT_EQ(Count("text 5,61,120,17 f1 Can't divide by zero"), 1u);
  g_Px = 8;
}

TEST_F(Clocked, ConverterUnitsAndKeys) {
  double r = 0;
  // A factor of 39.37, as from metres to inches. The temperature checks need an offset besides the
  // factor; -40 is the value that is equal on both scales.
  ASSERT_TRUE(lk_Convert(LK_CONV_LENGTH, 2, 4, 100, &r));
  EXPECT_NEAR(r, 3937, 1e-9);
  ASSERT_TRUE(lk_Convert(LK_CONV_TEMPERATURE, 0, 1, 100, &r));
  EXPECT_NEAR(r, 212, 1e-9);
  ASSERT_TRUE(lk_Convert(LK_CONV_TEMPERATURE, 1, 0, -40, &r));
  EXPECT_NEAR(r, -40, 1e-9);
  // Weight has no unit 7, and LK_NB_CONV is one past the last conversion type. Both are refused by
  // the return value.
  EXPECT_FALSE(lk_Convert(LK_CONV_WEIGHT, 7, 0, 1, &r));
  EXPECT_FALSE(lk_Convert(LK_NB_CONV, 0, 0, 1, &r));

  DspConversion = {};
  // The keys used below are 4 for up, 5 for down, 6 for left and 7 for right. Focus 0 is the
  // input, 1 is "From" and 2 is "To". Tone 80 answers a refused key, tone 56 a successful
  // conversion.
  DspConversion.v_Type = LK_CONV_LENGTH;
  // Left and right on the input are refused; down to "From", left wraps.
  ConversionKeyInput(6);
  EXPECT_EQ(g_Calls.back(), "tone 80");
  // Down to "From": its spin arrows in their active forms, the input's
  // cursor off until the focus is back on the input.
  gs_Editor.s_InputBox.cursor.Op = KDX_CURSOROP_SHOW;
  g_Draw.clear();
  ConversionKeyInput(5);
  EXPECT_EQ(DspConversion.v_Focus, 1);
  EXPECT_EQ(Count("gfx 50,41,5,9 r39 icon32"), 1u);
  EXPECT_EQ(Count("gfx 112,41,5,9 r39 icon34"), 1u);
  EXPECT_EQ(Count("gfx 50,57,5,9 r39 icon31"), 1u);
  EXPECT_EQ(Count("gfx 112,57,5,9 r39 icon33"), 1u);
  EXPECT_EQ(gs_Editor.s_InputBox.cursor.Op, KDX_CURSOROP_HIDE);
  // Left from unit 0 wraps to 7, the last length unit, and right brings it back to 0.
  ConversionKeyInput(6);
  EXPECT_EQ(DspConversion.v_From, 7);
  ConversionKeyInput(7);
  EXPECT_EQ(DspConversion.v_From, 0);
  ConversionKeyInput(4);
  EXPECT_EQ(gs_Editor.s_InputBox.cursor.Op, KDX_CURSOROP_SHOW);
  // Up from the input wraps round to the last field, and the cursor is hidden again.
  ConversionKeyInput(4);
  EXPECT_EQ(DspConversion.v_Focus, 2);
  EXPECT_EQ(gs_Editor.s_InputBox.cursor.Op, KDX_CURSOROP_HIDE);
  DspConversion.v_From = 2, DspConversion.v_To = 4;
  // The trailing blank must not keep the number from being read.
  std::snprintf(gs_Editor.v_EditedString, sizeof gs_Editor.v_EditedString, "100 ");
  ConversionKeyInput(8);
  EXPECT_STREQ(DspConversion.a_Result, "3937");
  EXPECT_EQ(g_Calls.back(), "tone 56");
  // Two decimal points make no number, and the result field then shows the range text. Key 18
  // converts just as key 8 does.
  std::snprintf(gs_Editor.v_EditedString, sizeof gs_Editor.v_EditedString, "1.2.3");
  ConversionKeyInput(18);
  EXPECT_STREQ(DspConversion.a_Result, "Out of range");
  ConversionKeyInput(9);
  EXPECT_EQ(g_Calls.back(), "tone 80");
  gs_Editor.v_EditedString[0] = '\0';
  DspConversion = {};
}

TEST_F(Clocked, AlarmScreens) {
  // Sunday and Saturday: their boxes checked, the other five empty.
  DspAlarm = {1, 1, {0, 30, 7, 0, 0}, 0, 0x41};
  DisplayAlarm();
  EXPECT_EQ(Count("text 20,30,103,16 f7 07:30"), 1u);
  EXPECT_EQ(Count("gfx 4,30,16,16 r39 org2"), 1u) << "the enabled alarm's bell";
  // 0x41 has bits 0 and 6 set. The boxes start at column 3 and are 18 apart, so bit 6 is at 3 + 6
  // * 18 = 111 and the empty box of bit 1 at 21.
  EXPECT_EQ(Count("gfx 3,79,13,13 r39 org4"), 1u);
  EXPECT_EQ(Count("gfx 111,79,13,13 r39 org4"), 1u);
  EXPECT_EQ(Count("org5"), 5u);
  EXPECT_EQ(Count("gfx 21,79,13,13 r39 org5"), 1u);
  g_Draw.clear();
  // Mode 2 is the one-time alarm: its text takes the place of the day boxes, whatever the day bits
  // hold.
  DspAlarm.v_Mode = 2;
  DspAlarm.v_Enabled = 0;
  DisplayAlarm();
  EXPECT_EQ(Count("text 0,77,128,16 f7 One-time alarm"), 1u);
  EXPECT_EQ(Count("gfx 4,30,16,16 r39 org3"), 1u) << "the disabled alarm's bell";
  EXPECT_EQ(Count("org4") + Count("org5"), 0u) << "no day boxes for a one-time alarm";
  g_Draw.clear();
  TimeFormat = 1;
  t_DspAlarmOutState out{1, 0, 0, 0, 0};
  DisplayAlarmOut(&out);
  // The time shown is the clock's noon, in the 12-hour form set above.
  EXPECT_EQ(Count("text 0,78,128,24 f16 12:00PM"), 1u);
  EXPECT_EQ(Count("gfx 0,21,128,49 r39 org6"), 1u) << "the ringing alarm's picture";
  DspAlarm = {};
}

}  // namespace

// ---------------------------------------------------------------- against Python

namespace {

// Returns null when python3 is not installed, and the callers then skip their test. The script is
// put between single quotes for the shell, so it must not contain one itself. The caller closes
// the stream with pclose.
FILE* Python(const char* script) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) return nullptr;
  return popen((std::string("python3 -c '") + script + "'").c_str(), "r");
}

// Prints a "D" line for each day from 2000 to 2043 and a "T" line for each minute of a day.
// Underscores stand for the blanks in a date, because fscanf ends a string at white space. The
// detour through int drops the hour's leading zero, as the 12-hour form does.
const char kDatesScript[] = R"PY(
import datetime
d = datetime.date(2000, 1, 1)
while d <= datetime.date(2043, 12, 31):
    print("D", d.year, d.month, d.day, d.strftime("%a_%d_%b_%Y"))
    d += datetime.timedelta(days=1)
for m in range(24 * 60):
    t = datetime.datetime(2005, 3, 3, m // 60, m % 60)
    print("T", m // 60, m % 60, str(int(t.strftime("%I"))) + t.strftime(":%M%p"))
)PY";

// One zone per city, read on a day of 2005 without daylight saving.
const char kZonesScript[] = R"PY(
import datetime, zoneinfo
zones = ["Atlantic/Azores", "Europe/London", "Europe/Paris", "Europe/Athens", "Europe/Moscow", "Asia/Tehran",
         "Asia/Dubai", "Asia/Kabul", "Asia/Tashkent", "Asia/Kolkata", "Asia/Kathmandu", "Asia/Dhaka",
         "Asia/Bangkok", "Asia/Shanghai", "Asia/Tokyo", "Australia/Adelaide", "Australia/Sydney",
         "Asia/Magadan", "Pacific/Auckland", "Pacific/Pago_Pago", "Pacific/Honolulu", "America/Anchorage",
         "America/Los_Angeles", "America/Phoenix", "America/Chicago", "America/New_York", "America/La_Paz",
         "America/St_Johns", "America/Argentina/Buenos_Aires", "Atlantic/South_Georgia"]
for i, z in enumerate(zones):
    for month in (1, 7):
        t = datetime.datetime(2005, month, 15, 12, tzinfo=zoneinfo.ZoneInfo(z))
        if not t.dst():
            print(i, int(t.utcoffset().total_seconds() // 60))
            break
)PY";

TEST_F(Clocked, DatesAndTimesAgreeWithPython) {
  FILE* f = Python(kDatesScript);
  if (f == nullptr) GTEST_SKIP() << "python3 not installed";
  char kind[2], want[32];
  int a, b, c;
  u32 days = 0, minutes = 0, failures = 0;
  // The first letter tells which fields follow on the line. The string fields are limited to 31
  // characters to fit want with its terminator.
  while (std::fscanf(f, "%1s", kind) == 1) {
    if (kind[0] == 'D' && std::fscanf(f, "%d %d %d %31s", &a, &b, &c, want) == 4) {
      for (char* p = want; *p; ++p)
        if (*p == '_') *p = ' ';
      const Date_t d{static_cast<u16>(a), static_cast<u8>(b), static_cast<u8>(c),
                     org_GetWhatDay(static_cast<u16>(a), static_cast<u8>(b), static_cast<u8>(c))};
      char s[LK_DATE_STRING] = "";
      lk_GetDateString(s, &d, 0, D_TYPE_YMDW_04);
      // Every mismatch is counted, but only the first five are printed, so a general error does
      // not flood the output.
      if (std::strcmp(s, want) != 0 && ++failures <= 5) ADD_FAILURE() << s << " != " << want;
      ++days;
    } else if (kind[0] == 'T' && std::fscanf(f, "%d %d %31s", &a, &b, want) == 3) {
      const Time_t t{0, static_cast<u8>(b), static_cast<u8>(a), 0, 0};
      char s[LK_TIME_STRING] = "";
      lk_GetTimeString(s, &t, 1, AP_TYPE_XM);
      if (std::strcmp(s, want) != 0 && ++failures <= 5) ADD_FAILURE() << s << " != " << want;
      ++minutes;
    }
  }
  pclose(f);
  // The range has 44 years, 11 of them leap years: 44 * 365 + 11 = 16071. Checking the number of
  // lines keeps a script that stopped early from passing unnoticed.
  EXPECT_EQ(days, 16071u);
  EXPECT_EQ(minutes, 1440u);
  EXPECT_EQ(failures, 0u);
}

TEST_F(Clocked, WorldClockOffsetsAgreeWithTheZoneDatabase) {
  FILE* f = Python(kZonesScript);
  if (f == nullptr) GTEST_SKIP() << "python3 not installed";
  int city, offset, n = 0;
  while (std::fscanf(f, "%d %d", &city, &offset) == 2) {
    // Ends the test before the city is used as an index into the table.
    ASSERT_LT(city, LK_NB_WORLD_CITIES);
    // Both sides are minutes east of Greenwich without daylight saving, so Tehran is 210.
    EXPECT_EQ(WorldTimeDiff_for_timezone[city], offset) << city;
    ++n;
  }
  pclose(f);
  // The script prints one line per city, taking January or else July, whichever is free of
  // daylight saving. Fewer lines mean that a zone was missing or the script failed.
  EXPECT_EQ(n, LK_NB_WORLD_CITIES);
}

}  // namespace
