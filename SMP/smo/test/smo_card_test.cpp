// Organiser cards: validation, the file, occurrences, alarms and the
// date index.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "smo.h"

namespace {

using D = t_gda_DateBitField;
D At(u32 y, u32 m, u32 d, u32 h = 0, u32 mi = 0) { return gda_MakeDate(y, m, d, h, mi); }
// Fields are zero-padded, so expected strings elsewhere need their leading zeros, and a failing
// comparison prints both dates readably.
std::string Str(D d) {
  char b[32];
  std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u", d.Year(), d.Month(), d.Day(), d.Hour(), d.Minutes());
  return b;
}

// The memset leaves text, title, priority, reminder fields and so on at zero, so each test sets
// only what it checks. The origin date is taken from the start, and the last day is far enough off
// not to end a repeating card early. The period fills the whole of v_Flags, so no other flag is
// set. In the day mask bit 0 is Monday: 0x09 is Monday and Thursday.
t_smo_CardRecord Card(u8 type, D start, D end, u8 period = 0, u8 days = 0) {
  t_smo_CardRecord c;
  std::memset(&c, 0, sizeof c);
  c.v_CardType = type;
  c.s_StartDateTime = start;
  c.s_EndDateTime = end;
  c.s_OriginDate = smo_MakeDate(start.Year(), start.Month(), start.Day());
  c.s_RepeatUntil = smo_MakeDate(2098, 12, 31);
  c.s_CardInfo.v_Flags = period;
  c.s_CardInfo.v_WeekDays = days;
  c.v_Luid = 7;
  return c;
}
// Takes the card by value, so the caller's card keeps its own last day.
t_smo_CardRecord Until(t_smo_CardRecord c, t_smo_Date d) {
  c.s_RepeatUntil = d;
  return c;
}
// The smart record is built from the FMM form, not from the card itself, so the card is converted
// first.
t_smo_SmartRecord SmartOf(t_smo_CardRecord c) {
  t_smo_FmmRecord f;
  smo2_10MapiToFmm(&c, &f);
  t_smo_SmartRecord s;
  smo2_14Smart(&f, &s);
  return s;
}

TEST(SmoCard, Validation) {
  struct Row {
    const char* what;
    t_smo_CardRecord c;
    bool ok;
  } rows[] = {
      {"plain meeting", Card(SMO_CARD_MEETING, At(2004, 5, 3, 10), At(2004, 5, 3, 11)), true},
      {"two type bits", Card(0x30, At(2004, 5, 3, 10), At(2004, 5, 3, 11)), false},
      {"month 13", Card(SMO_CARD_MEETING, At(2004, 13, 3, 10), At(2004, 13, 3, 11)), false},
      {"before 1999", Card(SMO_CARD_TO_DO, At(1998, 12, 31, 23, 59), At(1998, 12, 31, 23, 59)), false},
      {"end before start", Card(SMO_CARD_MEETING, At(2004, 5, 3, 10), At(2004, 5, 3, 9)), false},
      {"weekly without days", Card(SMO_CARD_MEETING, At(2004, 5, 3, 10), At(2004, 5, 3, 11), SMO_PERIOD_WEEKLY, 0),
       false},
      // Monday and Thursday: three days between them at the least.
      {"weekly 3-day event", Card(SMO_CARD_MEETING, At(2004, 5, 3, 10), At(2004, 5, 6, 10), SMO_PERIOD_WEEKLY, 0x09),
       true},
      {"weekly 4-day event", Card(SMO_CARD_MEETING, At(2004, 5, 3, 10), At(2004, 5, 7, 10), SMO_PERIOD_WEEKLY, 0x09),
       false},
      {"daily over a day", Card(SMO_CARD_MEETING, At(2004, 5, 3, 10), At(2004, 5, 4, 11), SMO_PERIOD_DAILY), false},
      {"period 5", Card(SMO_CARD_TO_DO, At(2004, 5, 3, 10), At(2004, 5, 3, 10), 5), false},
      {"last day 31 April",
       Until(Card(SMO_CARD_TO_DO, At(2004, 5, 3, 10), At(2004, 5, 3, 10), 1), smo_MakeDate(2004, 4, 31)), false},
      {"no last day", Until(Card(SMO_CARD_TO_DO, At(2004, 5, 3, 10), At(2004, 5, 3, 10), 1), 0), true},
  };
  // The check takes a writable record because it may move a weekly card's dates, so the rows are
  // not const. "no last day" also shows that an event with equal start and end is accepted.
  for (Row& r : rows) EXPECT_EQ(smo2_02ControlDataRecord(&r.c), r.ok) << r.what;
  // A weekly card starts on its first set day at or after its origin.
  t_smo_CardRecord w = Card(SMO_CARD_MEETING, At(2004, 5, 4, 10), At(2004, 5, 4, 11), SMO_PERIOD_WEEKLY, 0x08);
  // This call does the moving in place; the lines below read its result. 4 May 2004 is a Tuesday
  // and 0x08 is Thursday, so start, end and origin date all go two days on and the length stays
  // one hour.
  ASSERT_TRUE(smo2_02ControlDataRecord(&w));
  EXPECT_EQ(Str(w.s_StartDateTime), "2004-05-06 10:00");
  EXPECT_EQ(Str(w.s_EndDateTime), "2004-05-06 11:00");
  EXPECT_EQ(w.s_OriginDate, smo_MakeDate(2004, 5, 6));
}

TEST(SmoCard, FileRoundTripAndCorruptFiles) {
  t_smo_CardRecord c = Card(SMO_CARD_SCHEDULE, At(2004, 5, 3, 10), At(2004, 5, 3, 12), SMO_PERIOD_DAILY);
  c.s_AnticipateTime = {SMO_ANT_WEEKS, 2};
  // Element 0 of each text holds the character count and the characters follow it. 0x20AC does not
  // fit in one byte, so it checks that characters are stored in full.
  c.a_text[0] = 3, c.a_text[1] = 'a', c.a_text[2] = 0x20AC, c.a_text[3] = 'z';
  c.a_title[0] = 1, c.a_title[1] = 'T';
  c.v_Priority = 2;
  t_smo_FmmRecord f, g;
  smo2_10MapiToFmm(&c, &f);
  u8 b[SMO_FILE_MAX];
  const u16 n = smo2_12Pack(&f, b);
  // 33 is 30 fixed bytes plus one length byte for each of text, location and title. Three text
  // characters take 6 bytes, the empty location none, the title 2, and the anticipation value is
  // the last byte: 42 in all.
  EXPECT_EQ(n, 33 + 6 + 0 + 2 + 1);
  ASSERT_TRUE(smo2_13Unpack(b, n, &g));
  EXPECT_EQ(g.s_AnticipateTime.v_AnticipateValue, 2) << "the value survives the file";
  EXPECT_EQ(g.a_text[2], 0x20AC);
  // The text has three characters, so element 4 is the first one past its end, and unpacking sets
  // it to 0xFFFF.
  EXPECT_EQ(g.a_text[4], 0xFFFF);
  t_smo_CardRecord back;
  smo2_11FmmToMapi(&g, &back);
  EXPECT_EQ(Str(back.s_EndDateTime), "2004-05-03 12:00");
  EXPECT_EQ(back.s_RepeatUntil, smo_MakeDate(2098, 12, 31));
  // A file of the older length (no anticipation value) still reads.
  EXPECT_TRUE(smo2_13Unpack(b, n - 1, &g));
  // g still held 2 from the first unpack, so reading 0 shows that the short form resets the value
  // and does not leave the old one.
  EXPECT_EQ(g.s_AnticipateTime.v_AnticipateValue, 0);

  // A description length byte of 250 with the bytes there reads 101 characters.
  std::string big(reinterpret_cast<char*>(b), 30);
  big += static_cast<char>(250);
  // Length bytes count bytes, so 250 stands for 125 characters, of which SMO_TEXT_CHARS are kept.
  // The reader must still step over all 250 bytes, or it would take an 'x' for the location
  // length; the two zeros after them are the empty location and title.
  big += std::string(250, 'x');
  big += std::string("\0\0", 2);
  ASSERT_TRUE(smo2_13Unpack(reinterpret_cast<const u8*>(big.data()), big.size(), &g));
  EXPECT_EQ(g.a_text[0], SMO_TEXT_CHARS);

  // Offsets follow the packed layout above: the text length is at 30, its bytes at 31 to 36 and
  // the location length at 37. A text of 40 bytes from 31 would run to 71 in a file of 42, and a
  // location of 3 bytes is not a whole number of characters.
  struct Bad {
    const char* what;
    u32 at;
    u8 value;
  } bad[] = {
      {"label", 0, 'X'},   {"type", 4, 0x03},         {"month 13", 8, 0xDD},  {"weekly no days", 20, SMO_PERIOD_WEEKLY},
      {"period 6", 20, 6}, {"text past end", 30, 40}, {"odd location", 37, 3}};
  for (const Bad& x : bad) {
    // A fresh copy for each row, so damage from one row cannot cause the refusal of the next.
    u8 m[SMO_FILE_MAX];
    std::memcpy(m, b, n);
    m[x.at] = x.value;
    // Offset 20 is the period; clearing the byte after it makes sure that the weekly row has no
    // day set.
    if (x.at == 20) m[21] = 0;
    EXPECT_FALSE(smo2_13Unpack(m, n, &g)) << x.what;
  }
  EXPECT_FALSE(smo2_13Unpack(b, 0, &g));
  EXPECT_FALSE(smo2_13Unpack(b, n + 1, &g)) << "a trailing byte too many";
}

TEST(SmoCard, Occurrences) {
  // The 31st is cut to the length of each month but not lost: after 30 April comes 31 May, not 30
  // May.
  const t_smo_SmartRecord monthly =
      SmartOf(Card(SMO_CARD_TO_DO, At(2004, 1, 31, 9), At(2004, 1, 31, 9), SMO_PERIOD_MONTHLY));
  t_smo_CardRecord until = Card(SMO_CARD_MEETING, At(2004, 5, 3, 10), At(2004, 5, 3, 11), SMO_PERIOD_WEEKLY, 0x09);
  // The last day itself counts. The occurrences are 3, 6, 10, 13, 17 and 20 May, and a later
  // reference date gives 20 May in both directions, so a caller looking forward can get a date
  // before its reference.
  until.s_RepeatUntil = smo_MakeDate(2004, 5, 20);
  const t_smo_SmartRecord weekly = SmartOf(until);
  const t_smo_SmartRecord daily =
      SmartOf(Card(SMO_CARD_SCHEDULE, At(2004, 5, 3, 10), At(2004, 5, 3, 11), SMO_PERIOD_DAILY));
  const t_smo_SmartRecord yearly =
      SmartOf(Card(SMO_CARD_ANNIVERSARY, At(2004, 2, 29, 8), At(2004, 2, 29, 9), SMO_PERIOD_YEARLY));
  struct Row {
    const char* what;
    const t_smo_SmartRecord& c;
    D ref;
    // next picks the search direction; incl tells whether an occurrence exactly at ref counts as
    // found.
    bool next, incl;
    const char* want;
  } rows[] = {
      {"31st in April", monthly, At(2004, 4, 1), true, true, "2004-04-30 09:00"},
      {"31st in February", monthly, At(2004, 2, 1), true, true, "2004-02-29 09:00"},
      {"31st in February 2005", monthly, At(2005, 2, 1), true, true, "2005-02-28 09:00"},
      {"31st again in May", monthly, At(2004, 4, 30, 9, 1), true, true, "2004-05-31 09:00"},
      {"monthly December wraps", monthly, At(2004, 12, 31, 10), true, true, "2005-01-31 09:00"},
      {"monthly previous", monthly, At(2004, 3, 15), false, true, "2004-02-29 09:00"},
      {"weekly Monday to Thursday", weekly, At(2004, 5, 3, 10), true, false, "2004-05-06 10:00"},
      {"weekly Thursday wraps to Monday", weekly, At(2004, 5, 6, 11), true, true, "2004-05-10 10:00"},
      {"weekly previous", weekly, At(2004, 5, 9, 12), false, true, "2004-05-06 10:00"},
      {"after repeat-until: the last", weekly, At(2004, 6, 1), true, true, "2004-05-20 10:00"},
      {"previous after until", weekly, At(2004, 7, 1), false, true, "2004-05-20 10:00"},
      {"daily at 10:00 from 12:00", daily, At(2004, 5, 7, 12), true, true, "2004-05-08 10:00"},
      {"daily equal inclusive", daily, At(2004, 5, 7, 10), true, true, "2004-05-07 10:00"},
      {"daily equal not inclusive", daily, At(2004, 5, 7, 10), true, false, "2004-05-08 10:00"},
      {"before the origin", daily, At(2004, 1, 1), true, true, "2004-05-03 10:00"},
      {"29 February in 2005", yearly, At(2004, 3, 1), true, true, "2005-02-28 08:00"},
      {"29 February in 2008", yearly, At(2007, 3, 1), true, true, "2008-02-29 08:00"},
  };
  for (const Row& r : rows) {
    const D got = r.next ? smo2_50NextOccurrence(r.c, r.ref, r.incl) : smo2_51PrevOccurrence(r.c, r.ref, r.incl);
    EXPECT_EQ(Str(got), r.want) << r.what;
  }
  // Only the backward search is shown to come up empty, as a zero date; a forward search from
  // before the origin gives the first occurrence.
  EXPECT_EQ(smo2_51PrevOccurrence(daily, At(2004, 5, 1), true).Value(), 0u) << "none before the origin";
  EXPECT_EQ(Str(smo2_53EndOfOccurrence(daily, At(2004, 6, 1, 10))), "2004-06-01 11:00");
}

TEST(SmoCard, AlarmsAndTrimming) {
  // Subtraction crosses day and month ends: 11 hours before 10:00 is 23:00 the day before, and 3
  // days before 3 May is 30 April. With SMO_ANT_NONE or the unknown unit 7 the value 9 is ignored
  // and the alarm is at the start.
  struct Row {
    t_smo_AnticipateTime a;
    const char* want;
  } rows[] = {{{SMO_ANT_WEEKS, 2}, "2004-04-19 10:00"},  {{SMO_ANT_MINUTES, 15}, "2004-05-03 09:45"},
              {{SMO_ANT_HOURS, 11}, "2004-05-02 23:00"}, {{SMO_ANT_DAYS, 3}, "2004-04-30 10:00"},
              {{SMO_ANT_NONE, 9}, "2004-05-03 10:00"},   {{7, 9}, "2004-05-03 10:00"}};
  for (const Row& r : rows) EXPECT_EQ(Str(smo2_55AlarmOf(At(2004, 5, 3, 10), r.a)), r.want);

  // Occurrences ending at or before the date go; one still running stays.
  t_smo_CardRecord c = Card(SMO_CARD_MEETING, At(2004, 5, 3, 10), At(2004, 5, 3, 12), SMO_PERIOD_DAILY);
  t_smo_FmmRecord f;
  smo2_10MapiToFmm(&c, &f);
  // At 11:00 the 10:00 to 12:00 event of 10 May is still running, so it becomes the card's new
  // origin.
  ASSERT_TRUE(smo2_36DelEventsOfPeriodicalCard(&f, At(2004, 5, 10, 11)));
  EXPECT_EQ(Str(f.s_OriginStartDateTime), "2004-05-10 10:00");
  EXPECT_EQ(Str(f.s_OriginEndDateTime), "2004-05-10 12:00");
  // Trimming changes f in place, so it is rebuilt from the untouched card before each further
  // case.
  smo2_10MapiToFmm(&c, &f);
  ASSERT_TRUE(smo2_36DelEventsOfPeriodicalCard(&f, At(2004, 5, 10, 13)));
  EXPECT_EQ(Str(f.s_StartDateTime), "2004-05-11 10:00");
  // The last occurrence now ends on 9 May at 12:00, before the date, so the call returns false.
  c.s_RepeatUntil = smo_MakeDate(2004, 5, 9);
  smo2_10MapiToFmm(&c, &f);
  EXPECT_FALSE(smo2_36DelEventsOfPeriodicalCard(&f, At(2004, 5, 10, 13))) << "nothing left after the date";
}

TEST(SmoCard, DateIndexOrder) {
  smc0_0Init();
  smo2_30ClearIndex();
  // Creates a table line for a card without adding it to the index, and returns the line number
  // for the index calls.
  auto Add = [](u8 type, D start, u8 prio, u8 mark) {
    t_smo_CardRecord c = Card(type, start, start);
    c.v_Priority = prio, c.v_MarkFlag = mark;
    t_smo_FmmRecord f;
    smo2_10MapiToFmm(&c, &f);
    t_smo_SmartRecord s;
    smo2_14Smart(&f, &s);
    t_smc_TableLine l;
    std::memset(&l, 0xFF, sizeof l);
    l.v_FileNumber = 1, l.v_FileSize = 33, l.v_LUID = 0xFFFF;
    smo2_16SetSmart(&l, s);
    u16 line;
    // EXPECT and not ASSERT, since gtest's ASSERT macros return void and cannot stand in a lambda
    // that returns a value.
    EXPECT_FALSE(smc0_1CreateSPCT(&l, &line));
    return line;
  };
  const u16 other = Add(SMO_CARD_OTHER_80, At(2004, 1, 1), 0, 0);
  const u16 todo0 = Add(SMO_CARD_TO_DO, At(2004, 5, 3), 0, 0);
  const u16 sched = Add(SMO_CARD_SCHEDULE, At(2004, 6, 1), 0, 0);
  const u16 todo2 = Add(SMO_CARD_TO_DO, At(2004, 5, 3), 2, 0);
  const u16 todo2m = Add(SMO_CARD_TO_DO, At(2004, 5, 3), 2, 1);
  const u16 early = Add(SMO_CARD_SCHEDULE, At(2004, 5, 1), 0, 0);
  for (u16 l : {other, todo0, sched, todo2m}) ASSERT_TRUE(smo2_32Append(l));
  smo2_33SortIndex();
  EXPECT_EQ(smo2_20UpdateCardInIndexCardList(todo2), 1) << "priority 2 before priority 0";
  EXPECT_EQ(smo2_20UpdateCardInIndexCardList(early), 0);
  // Type sections come first: the schedule of 1 June precedes the to-dos of 3 May, and the other
  // card is last despite its January date. Within a section the earlier date leads; the to-dos
  // share a date, so priority decides, then the unmarked card goes before the marked one.
  const u16 want[] = {early, sched, todo2, todo2m, todo0, other};
  for (u16 i = 0; i < 6; ++i) EXPECT_EQ(a_smo_Smoit[i], want[i]) << i;
  EXPECT_EQ(a_smo_SectionCount[0], 2);
  EXPECT_EQ(a_smo_SectionCount[1], 3);
  // Removal closes the gap: five entries remain, the freed sixth slot is set to SMO_NONE, and
  // looking up the removed line also gives SMO_NONE.
  smo2_34Remove(todo2);
  EXPECT_EQ(smo2_31IndexCount(), 5);
  EXPECT_EQ(a_smo_Smoit[5], SMO_NONE);
  EXPECT_EQ(smo2_35PositionOf(todo2), SMO_NONE);
}

}  // namespace
