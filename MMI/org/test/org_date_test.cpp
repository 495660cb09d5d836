// Calendar against Python and cal(1) for 1700-2100, typed time and date
// checks, snooze and daylight-saving steps, alarm days and the world-time
// record (old and new layouts).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "org.h"
#include "orgdate.h"

// Feeds fixed inputs to the organiser's date, time and alarm helpers and compares what they return
// or write through pointers. The calendar functions come first, by known values and by a running
// sum, then against an outside reference. After them come the parsers, the steps that change a
// date and time in place, and the alarm-day and world-time conversions, run in both directions.
// Refused input counts as much as good input: the helpers answer it with 0 or false, not with a
// guess.
TEST(Calendar, KnownDaysAndLengths) {
  EXPECT_EQ(org_GetWhatDay(2026, 12, 12), 6);
  EXPECT_EQ(org_GetWhatDay(2000, 1, 1), 6);
  EXPECT_EQ(org_GetWhatDay(1990, 1, 1), 1);
  EXPECT_EQ(org_GetWhatDay(1, 1, 1), 6);
  // Month 13 and the years 0 and 10000 give 0 instead of a weekday.
  EXPECT_EQ(org_GetWhatDay(2026, 13, 1), 0);
  EXPECT_EQ(org_GetWhatDay(0, 1, 1), 0);
  EXPECT_EQ(org_GetWhatDay(10000, 1, 1), 0);
  EXPECT_EQ(org_GetDaysOneMonth(2000, 2), 29);
  EXPECT_EQ(org_GetDaysOneMonth(1900, 2), 28);
  // 1700 lies before the change of calendar in September 1752, when every fourth year was a leap
  // year. 1900 lies after it and divides by 100 but not by 400, so its February has 28 days.
  EXPECT_EQ(org_GetDaysOneMonth(1700, 2), 29);
  // The change dropped 3 to 13 September: 30 - 11 = 19 days, and the leap year 1752 has 366 - 11 =
  // 355.
  EXPECT_EQ(org_GetDaysOneMonth(1752, 9), 19);
  EXPECT_EQ(org_GetDaysOneMonth(2024, 0), 0);
  EXPECT_EQ(org_GetDaysOneMonth(2024, 13), 0);
  // A bad month gives 0, but year 0 gives 31 even for February.
  EXPECT_EQ(org_GetDaysOneMonth(0, 2), 31);
  EXPECT_EQ(org_GetDaysOneYear(1752), 355);
  EXPECT_EQ(org_GetDaysOneYear(2000), 366);
  EXPECT_EQ(org_GetDaysOneYear(0), 0);
  EXPECT_EQ(org_GetDaysOneYear(10000), 0);
  EXPECT_EQ(org_GetDaysMonths(2001, 12), 365);
  // The total includes the year asked for: years 1 and 2 make 365 + 365.
  EXPECT_EQ(org_GetDaysYears(2), 730u);
  // Every year's days add up to the running total.
  for (u16 y = 1; y <= 9999; ++y)
    ASSERT_EQ(org_GetDaysYears(y), org_GetDaysYears(static_cast<u16>(y - 1)) + org_GetDaysOneYear(y)) << y;
}

TEST(Calendar, MatchesPythonAndCal) {
  FILE* f = popen("python3 " ORG_TEST_DIR "/calendar_ref.py 2>/dev/null", "r");
  if (f == nullptr) GTEST_SKIP() << "python3 cannot run";
  std::string out;
  char b[64];
  while (std::fgets(b, sizeof b, f) != nullptr) out += b;
  // The shell starts even without python3, so a missing program shows only here, as a failed exit
  // status or empty output. That skips the test instead of failing it.
  if (pclose(f) != 0 || out.empty()) GTEST_SKIP() << "python3 or cal(1) is not installed";
  std::istringstream in(out);
  int y, m, w, d, n = 0;
  while (in >> y >> m >> w >> d) {
    ++n;
    EXPECT_EQ(org_GetWhatDay(static_cast<u16>(y), static_cast<u8>(m), 1), w) << y << "-" << m;
    EXPECT_EQ(org_GetDaysOneMonth(static_cast<u16>(y), static_cast<u8>(m)), d) << y << "-" << m;
  }
  // Extraction stops at the first text that is not a number, so this count catches a reference cut
  // short: 1700 to 2100 is 401 years.
  EXPECT_EQ(n, 401 * 12);
}

TEST(TypedTime, ChecksAndTwelveHourForm) {
  struct {
    const char* text;
    // Format 1 is the twelve-hour form, which refuses hours 0 and 13. There 12:30 becomes 0:30
    // with pm 0 and stays 12:30 with pm 1, while 01:05 with pm 1 becomes 13:05.
    u8 format, pm;
    bool ok;
    u8 h, m;
  } const k_Cases[] = {
      {"23:59", 0, 0, true, 23, 59}, {"24:00", 0, 0, false, 0, 0}, {"00:00", 0, 0, true, 0, 0},
      {"12:60", 0, 0, false, 0, 0},  {"00:30", 1, 0, false, 0, 0}, {"12:30", 1, 1, true, 12, 30},
      {"12:30", 1, 0, true, 0, 30},  {"01:05", 1, 1, true, 13, 5}, {"13:00", 1, 0, false, 0, 0},
      {"ab:cd", 0, 0, false, 0, 0},  {"7:5", 0, 0, true, 7, 5},    {"", 0, 0, false, 0, 0},
      {"1200", 0, 0, false, 0, 0},   {"12:30:45", 0, 0, true, 12, 30},  // first five characters
  };
  for (const auto& c : k_Cases) {
    // 0xEE is no valid hour or minute, so a refused text that still wrote a result would show.
    u8 h = 0xEE, m = 0xEE;
    EXPECT_EQ(org_ParseTime(c.text, c.format, c.pm, &h, &m), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(h, c.h) << c.text;
      EXPECT_EQ(m, c.m) << c.text;
    } else {
      EXPECT_EQ(h, 0xEE) << c.text;  // nothing changed
    }
  }
}

TEST(TypedDate, ChecksBothOrders) {
  struct {
    const char* text;
    // Format 0 is day/month/year and 1 is year/month/day. The cases at the edges fix the accepted
    // years as 1990 to 2029.
    u8 format;
    bool ok;
  } const k_Cases[] = {
      {"29/02/2001", 0, false}, {"29/02/2004", 0, true}, {"01/01/1989", 0, false}, {"01/01/2030", 0, false},
      {"31/12/2029", 0, true},  {"01/01/1990", 0, true}, {"31/04/2010", 0, false}, {"00/01/2010", 0, false},
      {"2004/02/29", 1, true},  {"29/02/2004", 1, false}, {"1/13/2010", 0, false}, {"1/1", 0, false},
      {"1/1/2010/1", 0, false}, {"a/1/2010", 0, false},  {"29/02/2000", 0, true},
  };
  for (const auto& c : k_Cases) {
    Date_t d{};
    EXPECT_EQ(org_ParseDate(c.text, c.format, &d), c.ok) << c.text;
  }
  Date_t d{};
  ASSERT_TRUE(org_ParseDate("12/12/2026", 0, &d));
  EXPECT_EQ(d.year, 2026);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 12);
  // The weekday is not typed; the parser works it out from the date.
  EXPECT_EQ(d.weekday, 6);
}

TEST(ClockSteps, SnoozeAndDaylightSaving) {
  Date_t d{2026, 12, 31, 4};
  // The fields run seconds, minutes, hours, so this is 23:55:17. Ten minutes more carries through
  // hour, day, month and year.
  Time_t t{17, 55, 23, 0, 0};
  org_AddSnooze(&d, &t, 10);
  EXPECT_EQ(d.year, 2027);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(t.hrs, 0);
  EXPECT_EQ(t.mins, 5);
  EXPECT_EQ(t.seconds, 17);  // seconds stay
  Date_t e{2024, 2, 28, 3};
  Time_t u{0, 50, 23, 0, 0};
  org_AddSnooze(&e, &u, 15);
  EXPECT_EQ(e.month, 2);
  EXPECT_EQ(e.day, 29);
  EXPECT_EQ(u.hrs, 0);

  Date_t f{2003, 2, 28, 5};
  Time_t v{0, 30, 23, 0, 0};
  // True steps an hour forward and false an hour back. 23:30 on 28 February 2003 goes to 00:30 on
  // 1 March, and the weekday moves along; the step back must restore the date.
  org_StepHour(&f, &v, true);
  EXPECT_EQ(f.month, 3);
  EXPECT_EQ(f.day, 1);
  EXPECT_EQ(v.hrs, 0);
  EXPECT_EQ(v.mins, 30);
  EXPECT_EQ(f.weekday, 6);
  org_StepHour(&f, &v, false);
  EXPECT_EQ(f.month, 2);
  EXPECT_EQ(f.day, 28);
  EXPECT_EQ(v.hrs, 23);
  Date_t g{2026, 1, 1, 4};
  Time_t w{0, 0, 0, 0, 0};
  org_StepHour(&g, &w, false);
  EXPECT_EQ(g.year, 2025);
  EXPECT_EQ(g.month, 12);
  EXPECT_EQ(g.day, 31);
}

TEST(AlarmDays, MarksToModeAndBack) {
  u8 mode = 0, days = 0, noday = 0;
  // Mark 0 means every day and mark 1 one time; from mark 2 on, mark i stands for day bit i - 2.
  // Marks 3 and 7 thus give bits 1 and 5, which is 0x22.
  const u8 k_Every[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  org_DaysFromMarks(k_Every, &mode, &days, &noday);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(days, 0xFF);
  EXPECT_EQ(noday, 0);
  const u8 k_MonFri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  org_DaysFromMarks(k_MonFri, &mode, &days, &noday);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(days, 0x22);
  const u8 k_Once[9] = {0, 1, 0, 0, 0, 0, 0, 0, 0};
  org_DaysFromMarks(k_Once, &mode, &days, &noday);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(days, 0);
  const u8 k_None[9] = {};
  org_DaysFromMarks(k_None, &mode, &days, &noday);
  EXPECT_EQ(noday, 1);
  u8 marks[9];
  // Seven day bits are enough to be shown as every day, although the opposite conversion writes
  // 0xFF.
  org_MarksFromDays(1, 0x7F, marks);
  EXPECT_EQ(marks[0], 1);
  EXPECT_EQ(marks[1], 0);
  org_MarksFromDays(1, 0x22, marks);
  EXPECT_EQ(marks[0], 0);
  EXPECT_EQ(marks[3], 1);
  EXPECT_EQ(marks[7], 1);
  org_MarksFromDays(2, 0, marks);
  EXPECT_EQ(marks[1], 1);
}

TEST(WorldTimeRecord, KeepsEveryFlagAndReadsOldRecords) {
  u8 dst[ORG_NB_CITIES] = {}, rec[ORG_WT_RECORD];
  // City i has its flag in byte 1 + i up to city 22, in byte 23. Cities 25 and 29 lie beyond that,
  // in the bytes that were once spare.
  dst[0] = dst[22] = dst[25] = dst[29] = 1;
  org_EncodeWorldTime(25, dst, rec);
  // The older layout's bytes stay where they were.
  EXPECT_EQ(rec[0], 25);
  EXPECT_EQ(rec[1], 1);
  EXPECT_EQ(rec[23], 1);
  u8 home = 0, back[ORG_NB_CITIES];
  org_DecodeWorldTime(rec, &home, back);
  EXPECT_EQ(home, 25);
  EXPECT_EQ(std::memcmp(dst, back, sizeof dst), 0);  // New York's flag survives
  // A record written by an older image: spare bytes without the mark.
  u8 old[ORG_WT_RECORD] = {3};
  old[2] = 1;
  // Without the mark this 0xFF must not be taken for flags, so every city from 23 on reads 0.
  old[24] = 0xFF;
  org_DecodeWorldTime(old, &home, back);
  EXPECT_EQ(home, 3);
  EXPECT_EQ(back[1], 1);
  for (u8 i = 23; i < ORG_NB_CITIES; ++i) EXPECT_EQ(back[i], 0) << int(i);
  old[0] = 200;  // no such city
  org_DecodeWorldTime(old, &home, back);
  EXPECT_EQ(home, 0);
}

TEST(OrgText, TimerTextAndStrtok) {
  char s[16];
  kcp_ChangeSecToTimeStr(s, 3725, KCP_TIMEMODE_SEC);
  EXPECT_STREQ(s, "01:02:05");
  kcp_ChangeSecToTimeStr(s, 372512, KCP_TIMEMODE_10MS);
  EXPECT_STREQ(s, "01:02:05.12");
  // Passes if the call returns without writing through the null pointer.
  kcp_ChangeSecToTimeStr(nullptr, 1, 0);
  char t[] = "12//05:30";
  // The two slashes count as one separator. The calls with null go on from the place the previous
  // call reached.
  EXPECT_STREQ(org1_2strtok(t, "/:"), "12");
  EXPECT_STREQ(org1_2strtok(nullptr, "/:"), "05");
  EXPECT_STREQ(org1_2strtok(nullptr, "/:"), "30");
  EXPECT_EQ(org1_2strtok(nullptr, "/:"), nullptr);
}
