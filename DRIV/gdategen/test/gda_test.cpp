// Date library: conversions, checks, arithmetic, zones and ISO 8601 texts,
// with the General Defense code of each refused call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "din3gd.h"
#include "gda.h"

namespace {

// Checks the date library with fixed examples, mostly tables of input and expected result. Each
// test starts with an empty report list, calls the library, then compares the returned value, the
// text or the packed date and looks for the report code of a refused call. Tests that count
// reports depend on that clearing, and so do lookups, since a report left by an earlier test would
// satisfy them.
class Gda : public ::testing::Test {
 protected:
  void SetUp() override { din3_GdClearReports(); }
  // Searches the whole list, so neither the order of the reports nor further ones matter.
  static bool Reported(u8 vp_Level, u32 vp_Code) {
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      if (din3_GdReport(i).v_Level == vp_Level && din3_GdReport(i).v_Code == vp_Code) return true;
    return false;
  }
};

// Packs the fields without refusing impossible dates, which lets the tests build February 30 or
// month 0.
t_gda_DateBitField D(u32 y, u32 m, u32 d, u32 h = 0, u32 mi = 0) { return gda_MakeDate(y, m, d, h, mi); }

std::string Str(const t_gda_DateBitField& s) {
  char b[40];
  std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u", s.Year(), s.Month(), s.Day(), s.Hour(), s.Minutes());
  return b;
}

TEST_F(Gda, PackedLayoutAndRecordBytes) {
  const t_gda_DateBitField s = D(2007, 3, 14, 15, 9);
  // 2007 is 0x7D7, so year and month give 0x7D73; day 14, hour 15 and minute 9 give 0x7000 + 0x3C0
  // + 9 = 0x73C9. The record bytes below are these two halves, high byte first.
  EXPECT_EQ(s.Value(), (2007u << 4 | 3u) << 16 | (14u << 11 | 15u << 6 | 9u));
  u8 b[4];
  gda_DateToBytes(s, b);
  EXPECT_EQ(b[0], 0x7D);
  EXPECT_EQ(b[1], 0x73);
  EXPECT_EQ(b[2], 0x73);
  EXPECT_EQ(b[3], 0xC9);
  EXPECT_EQ(gda_DateFromBytes(b).Value(), s.Value());
}

TEST_F(Gda, Comparisons) {
  const t_gda_DateBitField a = D(2007, 1, 1, 10, 0), b = D(2007, 1, 1, 11, 0), c = D(2006, 12, 31, 23, 59);
  EXPECT_EQ(gda3_01DateTimeComparison(&a, &a), 0);
  // An earlier first date gives 255, which is -1 in an unsigned byte.
  EXPECT_EQ(gda3_01DateTimeComparison(&a, &b), 255);
  EXPECT_EQ(gda3_01DateTimeComparison(&b, &a), 1);
  // This comparison ignores the time: 10:00 and 11:00 of one day are equal.
  EXPECT_EQ(gda3_00DateComparison(a, b), 0);
  EXPECT_EQ(gda3_00DateComparison(c, a), 255);
}

TEST_F(Gda, ConversionsBetweenTheThreeForms) {
  const t_gda_DateBitField s = D(2099, 12, 31, 23, 59);
  t_gda_DateAscii a;
  gda3_04DateBitFieldToAscii(&s, &a);
  EXPECT_STREQ(a.v_YearAscii, "2099");
  EXPECT_STREQ(a.v_MonthAscii, "12");
  EXPECT_STREQ(a.v_MinutesAscii, "59");
  t_gda_DateBitField r{};
  EXPECT_EQ(gda3_05DateAsciiToBitField(&a, &r), 1);
  EXPECT_EQ(r.Value(), s.Value());
  t_gda_DateNumber n;
  gda3_07DateAsciiToNumber(&a, &n);
  EXPECT_EQ(n.v_YearNumber, 2099);
  EXPECT_EQ(n.v_DayNumber, 31);
  gda3_03DateNumberToBitField(&n, &r);
  EXPECT_EQ(r.Value(), s.Value());

  // A field that does not fit is all ones and the result 0.
  std::strcpy(a.v_MonthAscii, "16");
  std::strcpy(a.v_MinutesAscii, "-1");
  EXPECT_EQ(gda3_05DateAsciiToBitField(&a, &r), 0);
  // Month has 4 bits and minutes have 6, so 16 and -1 become 15 and 63. Neither is a valid value,
  // so the bad field stays recognisable while the year keeps its value.
  EXPECT_EQ(r.Month(), 15);
  EXPECT_EQ(r.Minutes(), 63);
  EXPECT_EQ(r.Year(), 2099);

  // Texts are read within their fields only, written within them too.
  std::memset(&a, '1', sizeof a);
  // The record now holds no terminator at all, so reading must stop at the end of each field: five
  // characters for the year, three for the month.
  gda3_07DateAsciiToNumber(&a, &n);
  EXPECT_EQ(n.v_YearNumber, 11111);
  EXPECT_EQ(n.v_MonthNumber, 111);
  // The largest numbers have one digit more than the text fields can hold beside the terminator,
  // so the last digit is dropped.
  n = {65535, 255, 255, 255, 255};
  gda3_06DateNumberToAscii(&n, &a);
  EXPECT_STREQ(a.v_YearAscii, "6553");
  EXPECT_STREQ(a.v_DayAscii, "25");
}

TEST_F(Gda, Validity) {
  struct {
    t_gda_DateBitField d;
    u8 valid;
  } const k[] = {
      {D(1900, 2, 29), 0}, {D(2000, 2, 29), 1}, {D(2004, 2, 29), 1}, {D(2007, 2, 29), 0},
      {D(2007, 4, 31), 0}, {D(2007, 0, 1), 0},  {D(2007, 13, 1), 0}, {D(2007, 1, 0), 0},
      {D(2007, 1, 31, 23, 59), 1}, {D(2007, 1, 31, 24, 0), 0}, {D(2007, 1, 31, 0, 60), 0},
  };
  // 1900 is divisible by 100 but not by 400 and has no February 29, while 2000 has one. Hour 24
  // and minute 60 are refused too.
  for (const auto& c : k) EXPECT_EQ(gda3_08DateBitFieldValidity(&c.d), c.valid) << Str(c.d);
  t_gda_DateNumber n{2000, 2, 29, 23, 59};
  EXPECT_EQ(gda3_09DateNumberValidity(&n), 1);
  n.v_DayNumber = 32;  // would wrap to 0 in the bit field
  EXPECT_EQ(gda3_09DateNumberValidity(&n), 0);
  t_gda_DateAscii a{"1900", "2", "29", "0", "0"};
  EXPECT_EQ(gda3_10DateAsciiValidity(&a), 0);
}

TEST_F(Gda, DayOfWeekYearAndWeekNumber) {
  const t_gda_DateBitField a = D(2007, 1, 1), b = D(2004, 2, 29), c = D(1900, 1, 1), e = D(2008, 12, 31);
  // Days of the week count from Monday = 0 to Sunday = 6.
  EXPECT_EQ(gda3_11DateToDayNumberInWeek(&a), 0);
  EXPECT_EQ(gda3_11DateToDayNumberInWeek(&b), 6);
  EXPECT_EQ(gda3_11DateToDayNumberInWeek(&c), 0);  // Monday: the Gregorian rule
  EXPECT_EQ(gda3_12DateToDayNumberInYear(&a), 1);
  // 31 days of January + 29 = 60.
  EXPECT_EQ(gda3_12DateToDayNumberInYear(&b), 60);
  EXPECT_EQ(gda3_12DateToDayNumberInYear(&e), 366);
  // Valid dates must leave no report; this has to be checked before the refused years below add
  // theirs.
  EXPECT_TRUE(din3_GdReportCount() == 0);

  // Years 2100 and 98 are both reported, but the results differ: the weekday call still returns a
  // number, the day of the year is 0. The report, not the value, tells that the call was refused.
  const t_gda_DateBitField o = D(2100, 1, 5), y = D(98, 1, 1);
  EXPECT_EQ(gda3_11DateToDayNumberInWeek(&o), (5 + 4) % 7);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x6E030B00));
  EXPECT_EQ(gda3_12DateToDayNumberInYear(&y), 0);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x6E030C00));

  // Week 1 starts on the first day s of the year (type 0; the days before
  // it belong to the last week of the year before) or on January 1
  // (type 1). 2007 starts on a Monday, 2008 on a Tuesday, 2005 on a Saturday.
  struct {
    t_gda_DateBitField d;
    u8 type, first, week;
  } const w[] = {
      {D(2007, 1, 1), 0, 0, 1},   {D(2007, 1, 7), 0, 0, 1},   {D(2007, 1, 8), 0, 0, 2},
      {D(2007, 12, 31), 0, 0, 53}, {D(2008, 1, 6), 0, 0, 53}, {D(2008, 1, 7), 0, 0, 1},
      {D(2008, 1, 6), 1, 0, 1},   {D(2008, 1, 7), 1, 0, 2},   {D(2005, 1, 1), 0, 0, 52},
      {D(2005, 1, 3), 1, 0, 2},   {D(2007, 1, 6), 0, 6, 53},  {D(2007, 1, 7), 0, 6, 1},
      {D(2007, 1, 13), 0, 6, 1},  {D(2007, 1, 14), 0, 6, 2},
  };
  // Days before the first week start are counted in the year before. January 1, 2005 with Monday
  // as first day: week 1 of 2004 starts on January 5, and December 27 is 51 weeks later, so the
  // result is 52. With type 1, January 1 and 2, 2005 are week 1 by themselves and Monday the 3rd
  // opens week 2.
  for (const auto& wk : w)
    EXPECT_EQ(gda3_13DateToWeekNumber(&wk.d, wk.type, wk.first), wk.week)
        << Str(wk.d) << " type " << int(wk.type) << " first " << int(wk.first);
}

TEST_F(Gda, AddingAndSubtracting) {
  t_gda_DateBitField s = D(2004, 2, 28, 23, 30);
  // 23:30 + 0:45 passes midnight into February 29, which exists in 2004.
  gda3_14DateAddPeriod(D(0, 0, 0, 0, 45), &s);
  EXPECT_EQ(Str(s), "2004-02-29 00:15");
  // 00:15 + 23:59 is 00:14 with one day carried, so 32 days are added to February 29, giving April
  // 1; 11 months lead to March 1, 2005 and the year to 2006.
  gda3_14DateAddPeriod(D(1, 11, 31, 23, 59), &s);
  EXPECT_EQ(Str(s), "2006-03-01 00:14");  // 31 days to March 31, 11 months on, 1 year
  // A period of 12 months is refused, as it should be given as a year, and the date stays as it
  // was.
  gda3_14DateAddPeriod(D(0, 12, 0), &s);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x6E030E00));
  EXPECT_EQ(Str(s), "2006-03-01 00:14");

  s = D(2004, 3, 1);
  gda3_16DateSubDay(1, &s);
  EXPECT_EQ(Str(s), "2004-02-29 00:00");
  s = D(2007, 1, 1, 0, 0);
  // One minute borrows through hour, day, month and year.
  gda3_18DateSubMinute(1, &s);
  EXPECT_EQ(Str(s), "2006-12-31 23:59");
  gda3_17DateSubHour(23, &s);
  EXPECT_EQ(Str(s), "2006-12-31 00:59");
  s = D(2007, 3, 31, 8, 0);
  // February has no 31st, so the day is cut to 28.
  gda3_15DateSubMonth(1, &s);
  EXPECT_EQ(Str(s), "2007-02-28 08:00");
  // The cut day is not restored: going on from February 28 gives March 28, not 31.
  gda3_15DateSubMonth(11, &s);
  EXPECT_EQ(Str(s), "2006-03-28 08:00");

  const struct {
    void (*f)(u8, t_gda_DateBitField*);
    u8 n;
    u32 code;
  } k[] = {{gda3_15DateSubMonth, 12, 0x6E030F00}, {gda3_16DateSubDay, 31, 0x6E031000},
           {gda3_17DateSubHour, 24, 0x6E031100}, {gda3_18DateSubMinute, 60, 0x6E031200}};
  // Each count is one above the largest accepted, and the date must stay unchanged. The second
  // lowest byte of each code is the function's number in hex: 15 is 0x0F, 18 is 0x12.
  for (const auto& c : k) {
    s = D(2007, 6, 15, 12, 30);
    c.f(c.n, &s);
    EXPECT_TRUE(Reported(DIN_GD_BLOCKING, c.code)) << std::hex << c.code;
    EXPECT_EQ(Str(s), "2007-06-15 12:30");
  }
  EXPECT_EQ(Str(gda3_19DefaultCurrentDateTime()), "2007-01-01 00:00");
  EXPECT_EQ(gda3_22NbDaysInMonth(D(2000, 2, 1)), 29);
  // 2100 is divisible by 100 but not by 400, so its February has 28 days.
  EXPECT_EQ(gda3_22NbDaysInMonth(D(2100, 2, 1)), 28);
}

TEST_F(Gda, DaysBetweenDifferenceAndMovedEvent) {
  EXPECT_EQ(gda3_23NbDaysBetweenDates(D(2007, 1, 1), D(2007, 1, 31)), 30);
  // 365 days to January 31, 2008, 29 more to February 29 and one to March 1.
  EXPECT_EQ(gda3_23NbDaysBetweenDates(D(2007, 1, 31), D(2008, 3, 1)), 395);
  EXPECT_EQ(gda3_23NbDaysBetweenDates(D(2007, 0, 5), D(2007, 2, 1)), 27);  // month 0 as January
  // The true distance is 73048 days; the 16-bit result stops at its maximum instead of wrapping.
  EXPECT_EQ(gda3_23NbDaysBetweenDates(D(1900, 1, 1), D(2099, 12, 31)), 65535);
  // The earlier date must come first; the reverse order gives 0 and a report.
  EXPECT_EQ(gda3_23NbDaysBetweenDates(D(2007, 1, 2), D(2007, 1, 1)), 0);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x6E031700));

  // The result is a period in date form, so its fields are counts. Of 426 days, 365 make the year,
  // 60 the two 30-day months, and the one left over is the day field.
  const t_gda_DateBitField p = gda3_30DeltaDateTime(D(2007, 1, 1, 22, 50), D(2008, 3, 3, 1, 10));
  // 427 days less one borrowed: 1 year, 60 days = 2 months; 2:20.
  EXPECT_EQ(Str(p), "0001-02-01 02:20");
  EXPECT_EQ(gda3_30DeltaDateTime(D(2008, 1, 1), D(2007, 1, 1)).Value(), 0u);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x6E031E00));

  // The event lasts 2 days 1:30. Moved to February 27, 23:00, it ends that much later, across the
  // end of February and midnight.
  EXPECT_EQ(Str(gda3_24CalculateEndDateTime(D(2007, 1, 1, 10, 0), D(2007, 1, 3, 11, 30), D(2007, 2, 27, 23, 0))),
            "2007-03-02 00:30");
  // February 30 as the old end makes the call fail, with an all-zero date as result.
  EXPECT_EQ(gda3_24CalculateEndDateTime(D(2007, 1, 1), D(2007, 2, 30), D(2007, 1, 1)).Value(), 0u);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x6E031800));
}

TEST_F(Gda, Repair) {
  struct {
    t_gda_DateBitField in;
    const char* out;
  } const k[] = {
      {D(2007, 0, 0, 31, 63), "2007-01-01 23:59"}, {D(2007, 15, 31), "2007-12-31 00:00"},
      {D(2007, 2, 31), "2007-02-28 00:00"},         {D(2004, 2, 30), "2004-02-29 00:00"},
      {D(2007, 4, 31), "2007-04-30 00:00"},
  };
  for (const auto& c : k) {
    t_gda_DateBitField s = c.in;
    // Fields are brought to the nearest valid value: 0 up to 1 for month and day, too large ones
    // down to the maximum. The day's limit depends on month and year, hence February 29 in 2004
    // and 28 in 2007.
    gda3_31CorrectNoValidDateTime(&s);
    EXPECT_EQ(Str(s), c.out);
  }
  gda3_31CorrectNoValidDateTime(nullptr);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x6E031F00));
}

TEST_F(Gda, TimeZones) {
  // Zones count quarter hours, with the sign kept apart: 22 is 5:30 and 32 is 8:00.
  const t_gda_TimeZone kPlus530 = gda_MakeZone(false, 22), kMinus8 = gda_MakeZone(true, 32);
  const t_gda_DateBitField s = D(2007, 12, 31, 20, 0);
  EXPECT_EQ(Str(gda3_26UTCDateTimeToLocalDateTime(s, kPlus530)), "2008-01-01 01:30");
  // Local to UTC subtracts the offset and undoes the conversion above.
  EXPECT_EQ(Str(gda3_25LocalDateTimeToUTCDateTime(D(2008, 1, 1, 1, 30), kPlus530)), "2007-12-31 20:00");
  EXPECT_EQ(Str(gda3_27AddTimeZoneToDateTime(kMinus8, D(2008, 3, 1, 4, 0))), "2008-02-29 20:00");
  EXPECT_EQ(Str(gda3_28SubTimeZoneToDateTime(kMinus8, D(2008, 2, 29, 20, 0))), "2008-03-01 04:00");
  EXPECT_EQ(din3_GdReportCount(), 0u);

  const t_gda_TimeZone kMinus13 = gda_MakeZone(true, 52);
  // The range is not symmetrical: +14:00 (56 quarters) is accepted, -13:00 is not.
  EXPECT_FALSE(gda_ZoneInRange(kMinus13));
  EXPECT_TRUE(gda_ZoneInRange(gda_MakeZone(false, 56)));
  EXPECT_FALSE(gda_ZoneInRange(gda_MakeZone(false, 57)));
  EXPECT_EQ(Str(gda3_27AddTimeZoneToDateTime(kMinus13, s)), Str(s));  // adding: offset 0
  // Subtracting uses the offset even though it reports it: 20:00 + 13 hours is 09:00 the next day.
  EXPECT_EQ(Str(gda3_28SubTimeZoneToDateTime(kMinus13, s)), "2008-01-01 09:00");
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x6E031C00));

  // The difference is the second zone minus the first: -32 - 22 = -54 quarters.
  const t_gda_TimeZone d = gda3_29DeltaTimeZone(kPlus530, kMinus8);
  EXPECT_TRUE(d.Negative());
  EXPECT_EQ(d.Value(), 54);
  EXPECT_EQ(gda3_29DeltaTimeZone(kMinus8, kPlus530).v_Byte, 54);
  // A zone out of range makes the difference 0.
  EXPECT_EQ(gda3_29DeltaTimeZone(kMinus13, kPlus530).v_Byte, 0);
}

TEST_F(Gda, ZoneTexts) {
  char out[GDA_ZONE_OUT_SIZE];
  u16 n = 0;
  t_gda_TimeZone z = gda_MakeZone(true, 22);
  EXPECT_EQ(gda3_34TimeZoneToIso8601(&z, out, &n), 0);
  EXPECT_STREQ(out, "-0530");
  EXPECT_EQ(n, 5);
  z = gda_MakeZone(true, 52);
  // Result 3 marks a zone out of range, but the text is written all the same.
  EXPECT_EQ(gda3_34TimeZoneToIso8601(&z, out, &n), 3);
  EXPECT_STREQ(out, "-1300");
  EXPECT_EQ(gda3_34TimeZoneToIso8601(nullptr, out, &n), 5);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x6E032200));

  struct {
    const char* text;
    u8 result, byte;
  } const k[] = {
      {"+05:30", 0, 22},   {"+05:20", 1, 21},  {"-13:00", 3, 0x80 | 52}, {"+0530", 0, 22}, {"-08", 0, 0x80 | 32},
      {"+14:00", 0, 56},   {"+14:15", 3, 57},  {"+99:99", 3, 0x7F},     {"05:30", 4, 0},  {"+5:30", 4, 0},
      {"+05-30", 4, 0},    {"+0", 4, 0},       {"+05:3a", 4, 0},        {"*05", 4, 0},
  };
  for (const auto& c : k) {
    t_gda_TimeZone r{0};
    const u16 len = static_cast<u16>(std::strlen(c.text));
    // Result 1 means minutes that are not a full quarter, rounded down: 5:20 is 20 + 1 = 21.
    // Result 3 is out of range and 4 a malformed text. The sign is bit 0x80, and +99:99, at 402
    // quarters, is held at 0x7F.
    EXPECT_EQ(gda3_35Iso8601ToTimeZone(c.text, &len, &r), c.result) << c.text;
    if (c.result != 4) {
      EXPECT_EQ(r.v_Byte, c.byte) << c.text;
    }
  }
  // Only the given length is read: "+05" of "+05:30".
  t_gda_TimeZone r{0};
  const u16 three = 3;
  EXPECT_EQ(gda3_35Iso8601ToTimeZone("+05:30", &three, &r), 0);
  EXPECT_EQ(r.Value(), 20);
}

TEST_F(Gda, Iso8601Out) {
  char out[GDA_ISO8601_OUT_SIZE];
  u16 n = 0;
  t_gda_DateBitField s = D(2007, 3, 4, 5, 6);
  // Type 0 appends the Z, type 1 leaves it out. The packed date has no seconds, so they are
  // written as 00.
  EXPECT_EQ(gda3_32DateBitFieldToIso8601(&s, 0, out, &n), 0);
  EXPECT_STREQ(out, "20070304T050600Z");
  EXPECT_EQ(n, 16);
  EXPECT_EQ(gda3_32DateBitFieldToIso8601(&s, 1, out, &n), 0);
  EXPECT_STREQ(out, "20070304T050600");
  EXPECT_EQ(n, 15);
  s = D(2007, 2, 30);
  // An impossible date gives result 3, yet its digits are still written.
  EXPECT_EQ(gda3_32DateBitFieldToIso8601(&s, 1, out, &n), 3);
  EXPECT_STREQ(out, "20070230T000000");
  EXPECT_EQ(gda3_32DateBitFieldToIso8601(&s, 1, nullptr, &n), 5);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x6E032000));
}

TEST_F(Gda, Iso8601In) {
  // Supplies what a text leaves out: the century for a two-digit year, the year, or the month as
  // well. "28T23" thus becomes June 28, 2007.
  const t_gda_DateBitField kNow = D(2007, 6, 15, 9, 0);
  struct {
    const char* text;
    bool with_now;
    u8 result;
    const char* date;
    u8 type;
  } const k[] = {
      {"20080229T235900Z", true, 0, "2008-02-29 23:59", 0},
      {"2008-02-29T23:59:00Z", true, 0, "2008-02-29 23:59", 0},
      {"2008-02-29T23:59", true, 0, "2008-02-29 23:59", 1},
      {"08-02-29T23", true, 0, "2008-02-29 23:00", 1},
      {"080229T2359", true, 0, "2008-02-29 23:59", 1},
      {"0229T2359", true, 3, "", 1},  // 2007 has no February 29
      {"02-28T23:59", true, 0, "2007-02-28 23:59", 1},
      {"28T23", true, 0, "2007-06-28 23:00", 1},
      {"28T23:30", true, 0, "2007-06-28 23:30", 1},
      {"080229T2359", false, 2, "0008-02-29 23:59", 1},
      {"20070101T1200", false, 2, "2007-01-01 12:00", 1},
      {"0229T2359", false, 2, "0000-02-29 23:59", 1},  // year 0 is a leap year
      {"28T23", false, 3, "", 1},                        // month 0
      {"20070132T1200", true, 3, "", 1},
      {"20071301T1200", true, 3, "", 1},
      {"20070101T2500", true, 3, "", 1},
      {"20070101 1200", true, 4, "", 0},
      {"2007-01-01T1200", true, 4, "", 0},  // forms mixed
      {"20070101T12:00", true, 4, "", 0},
      {"2007-0101T12:00", true, 4, "", 0},
      {"200701T1200", true, 0, "2020-07-01 12:00", 1},  // six digits: two-digit year
      {"2007011T1200", true, 4, "", 0},
      {"20070101T1", true, 4, "", 0},
      {"20070101T", true, 4, "", 0},
      {"20070101T12000000Z", true, 4, "", 0},
      {"20070101T120000000Z", true, 4, "", 0},   // 19 characters, wrong time length
      {"2007-01-01T12:00:00:0Z", true, 4, "", 0},  // over 20 characters
      {"2007-01-01T12:0a", true, 4, "", 0},
  };
  for (const auto& c : k) {
    t_gda_DateBitField r{};
    u8 type = 9;
    const u16 len = static_cast<u16>(std::strlen(c.text));
    // Without a current date the missing parts stay 0 and the result is 2 if the date is still
    // valid: "080229T2359" gives year 8. "28T23" then has month 0 and gives 3.
    const u8 res = gda3_33Iso8601ToDateBitField(c.text, &len, c.with_now ? &kNow : nullptr, &r, &type);
    EXPECT_EQ(res, c.result) << c.text;
    // Results 3 and 4 promise no usable date, so date and type are compared for 0 and 2 alone.
    if (res == 0 || res == 2) {
      EXPECT_EQ(Str(r), c.date) << c.text;
      EXPECT_EQ(type, c.type) << c.text;
    }
  }
  // Only the given length is read.
  const char kLong[] = "20070101T1200Z and more";
  // 13 characters end just before the Z, so the type is 1 although a Z follows in memory.
  const u16 len = 13;
  t_gda_DateBitField r{};
  u8 type = 9;
  EXPECT_EQ(gda3_33Iso8601ToDateBitField(kLong, &len, &kNow, &r, &type), 0);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(gda3_33Iso8601ToDateBitField(nullptr, &len, &kNow, &r, &type), 5);
  EXPECT_EQ(gda3_33Iso8601ToDateBitField(kLong, &len, &kNow, nullptr, &type), 5);
}

}  // namespace
