// The date library against Python's datetime for every day of 1900-2099:
// weekday, day of year, days between, added periods, subtracted days and
// ISO 8601 texts both ways.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "din3gd.h"
#include "gda.h"

namespace {

// Has Python print one line of 21 fields for each day, reads the lines back through a pipe and
// compares the date library's answers with them. Every day is taken at 21:47, so that the added
// and subtracted periods carry over midnight. A day's checks are joined into one flag, and the
// totals are checked after the pipe is closed.
const char kScript[] = R"PY(
import datetime
d = datetime.date(1900, 1, 1)
origin = d
end = datetime.date(2099, 12, 31)
while d <= end:
    t = datetime.datetime(d.year, d.month, d.day, 21, 47)
    a = t + datetime.timedelta(days=17, hours=13, minutes=29)
    s = t - datetime.timedelta(days=30, hours=23, minutes=59)
    later = d + datetime.timedelta(days=400)
    print(d.year, d.month, d.day, d.weekday(), d.timetuple().tm_yday, (d - origin).days,
          later.year, later.month, later.day,
          a.year, a.month, a.day, a.hour, a.minute,
          s.year, s.month, s.day, s.hour, s.minute,
          t.strftime("%Y%m%dT%H%M00Z"), t.strftime("%Y-%m-%dT%H:%M:%S"))
    d += datetime.timedelta(days=1)
)PY";

TEST(GdaAgainstPython, EveryDayOf1900To2099) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not installed";
  // The shell gets the script between single quotes, so the script itself must not contain one;
  // its strings use double quotes.
  std::string vl_Command = "python3 -c '";
  vl_Command += kScript;
  vl_Command += "'";
  FILE* f = popen(vl_Command.c_str(), "r");
  ASSERT_NE(f, nullptr);
  din3_GdClearReports();
  unsigned y, m, d, wd, yd, since, ly, lm, ld, ay, am, ad, ah, ami, sy, sm, sd, sh, smi;
  char iso[32], ext[32];
  u32 vl_Days = 0, vl_Failures = 0;
  // The loop ends at the end of the output or at the first line that does not give all 21 fields;
  // the day count below shows an early stop.
  while (std::fscanf(f, "%u %u %u %u %u %u %u %u %u %u %u %u %u %u %u %u %u %u %u %31s %31s", &y, &m, &d, &wd, &yd,
                     &since, &ly, &lm, &ld, &ay, &am, &ad, &ah, &ami, &sy, &sm, &sd, &sh, &smi, iso, ext) == 21) {
    ++vl_Days;
    const t_gda_DateBitField t = gda_MakeDate(y, m, d, 21, 47);
    bool ok = gda3_11DateToDayNumberInWeek(&t) == wd && gda3_12DateToDayNumberInYear(&t) == yd &&
              gda3_08DateBitFieldValidity(&t) == 1;
    // The library's day count stops at 65535, which is reached on 2079-06-06; later days skip this
    // check.
    if (since <= 0xFFFF) ok = ok && gda3_23NbDaysBetweenDates(gda_MakeDate(1900, 1, 1), t) == since;
    ok = ok && gda3_23NbDaysBetweenDates(t, gda_MakeDate(ly, lm, ld)) == 400;
    t_gda_DateBitField a = t;
    // Minutes and hours both carry: 21:47 + 13:29 is 11:16 on the next day.
    gda3_14DateAddPeriod(gda_MakeDate(0, 0, 17, 13, 29), &a);
    ok = ok && a.Value() == gda_MakeDate(ay, am, ad, ah, ami).Value();
    t_gda_DateBitField s = t;
    gda3_16DateSubDay(30, &s);
    gda3_17DateSubHour(23, &s);
    gda3_18DateSubMinute(59, &s);
    ok = ok && s.Value() == gda_MakeDate(sy, sm, sd, sh, smi).Value();
    char out[GDA_ISO8601_OUT_SIZE];
    u16 n = 0;
    ok = ok && gda3_32DateBitFieldToIso8601(&t, 0, out, &n) == 0 && std::strcmp(out, iso) == 0;
    const t_gda_DateBitField kNow = gda_MakeDate(2007, 1, 1);
    // The basic text ends in Z and must give type 0, the extended one has no Z and must give type
    // 1.
    for (const char* text : {static_cast<const char*>(iso), static_cast<const char*>(ext)}) {
      t_gda_DateBitField r{};
      u8 type = 9;
      const u16 len = static_cast<u16>(std::strlen(text));
      ok = ok && gda3_33Iso8601ToDateBitField(text, &len, &kNow, &r, &type) == 0 && r.Value() == t.Value() &&
           type == (text == iso ? 0 : 1);
    }
    // Failures are all counted, but only the first ten are printed.
    if (!ok && ++vl_Failures <= 10) ADD_FAILURE() << y << "-" << m << "-" << d;
  }
  pclose(f);
  // 200 * 365 days plus 49 leap days, 1900 not being a leap year.
  EXPECT_EQ(vl_Days, 73049u);
  EXPECT_EQ(vl_Failures, 0u);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

}  // namespace
