// vCard and vCalendar writer and parser: the lines written for each kind
// of record, overflow at every size, the parser's tolerance (case, 2.1 and
// 3.0 parameters, folding, quoted-printable, charsets, long lines, missing
// END), the dates and the round trip of a record through both.
#include <gtest/gtest.h>

#include <vector>

#include "din3gd.h"
#include "vfptest.h"

namespace {

// Checks the vCard and vCalendar writer against exact expected bytes, then the parser against
// hand-written streams, then both together. Writer tests fill an exchange record, format it and
// compare the resulting string; parser tests wrap a few property lines in a complete object and
// inspect the record and its status. The library keeps its parse level and status in the record,
// so tests that walk a stream pass the same record from call to call and empty its data fields in
// between. Missing arguments are detected through the General Defense report list, which has to be
// cleared before the calls whose codes are looked up.
bool Reported(u32 vp_Code) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Code == vp_Code && din3_GdReport(i).v_Level == DIN_GD_NON_BLOCKING) return true;
  return false;
}

// ---------------------------------------------------------------- writer

TEST(VfpWriter, LastNameOnlyCard) {
  t_PhoneBookExchange r = EmptyCard();
  VFP_SET(r.a_lastNameUcs2, u"Abc");
  r.v_luid = 12;
  // The N line has its four separators even with one part filled, while the empty phone slots,
  // formatted name, note and e-mail leave no line at all.
  EXPECT_EQ(WriteCard(r), "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Abc;;;;\r\nX-IRMC-LUID:12\r\nEND:VCARD\r\n");
}

TEST(VfpWriter, FullCardInOrder) {
  t_PhoneBookExchange r = EmptyCard();
  VFP_SET(r.a_lastNameUcs2, u"Martin");
  VFP_SET(r.a_firstNameUcs2, u"Anne");
  VFP_SET(r.a_formattedNameUcs2, u"Anne Martin");
  SetTel(r, 0, "+33612345678", VFP_TEL_CELL);
  // Slot 1 stays empty, so the expected text also shows that the writer skips a gap and goes on
  // with the later slots.
  SetTel(r, 2, "0140000000", VFP_TEL_WORK, VFP_TEL_VOICE);
  SetTel(r, 3, "123", 9, 8);  // unknown codes add nothing
  // The default is a slot index, not a flag on the number; index 0 is what puts PREF in front of
  // CELL on the first TEL line.
  r.v_defaultNumber = 0;
  std::strcpy(r.a_email, "anne@example.org");
  VFP_SET(r.a_noteUcs2, u"Ring twice");
  r.v_luid = 301;
  EXPECT_EQ(WriteCard(r),
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Martin;Anne;;;\r\nFN:Anne Martin\r\n"
            "TEL;PREF;CELL:+33612345678\r\nTEL;WORK;VOICE:0140000000\r\nTEL:123\r\n"
            "EMAIL:anne@example.org\r\nNOTE:Ring twice\r\nX-IRMC-LUID:301\r\nEND:VCARD\r\n");
}

// One parameter set covers the whole N line, so the more demanding part decides for both: "Abc"
// with a euro sign gives UTF-8 and quoted-printable. U+4E2D goes out as the raw bytes E4 B8 AD,
// whereas U+20AC is expected escaped as =E2=82=AC. Semicolons and backslashes inside a part get a
// backslash and need no parameter.
TEST(VfpWriter, CharsetParametersByText) {
  struct Case {
    std::u16string last, first;
    const char* line;
  } const kCases[] = {
      {u"Abc", u"", "N:Abc;;;;"},
      {u"M\u00fcller", u"", "N;CHARSET=ISO-8859-1:M\xfcller;;;;"},
      {u"a=b", u"", "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:a=3Db;;;;"},
      {u"\u4e2d", u"", "N;CHARSET=UTF-8:\xe4\xb8\xad;;;;"},
      {u"Abc", u"\u20ac", "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Abc;=E2=82=AC;;;"},
      {u"a;b", u"c\\d", "N:a\\;b;c\\\\d;;;"},
  };
  for (const Case& c : kCases) {
    t_PhoneBookExchange r = EmptyCard();
    VFP_SET(r.a_lastNameUcs2, c.last);
    VFP_SET(r.a_firstNameUcs2, c.first);
    const std::string s = WriteCard(r);
    // The line ends on both sides of the searched text make it match a complete line, so an extra
    // parameter or a trailing part fails the case.
    EXPECT_NE(s.find(std::string("\r\n") + c.line + "\r\n"), std::string::npos) << c.line << "\n" << s;
  }
  t_PhoneBookExchange r = EmptyCard();
  VFP_SET(r.a_noteUcs2, u"line1\nline2");
  // A raw line feed would end the property line early, so the text has to come out escaped as =0A.
  EXPECT_NE(WriteCard(r).find("NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:line1=0Aline2\r\n"),
            std::string::npos);
}

TEST(VfpWriter, LongQuotedPrintableHasNoSoftBreak) {
  t_PhoneBookExchange r = EmptyCard();
  // Fifty characters fill the note field, and each becomes three bytes, which gives a run of 150.
  // The colon before and the line end after the searched run prove that nothing splits it.
  VFP_SET(r.a_noteUcs2, std::u16string(50, u'='));
  std::string q;
  for (int i = 0; i < 50; ++i) q += "=3D";
  EXPECT_NE(WriteCard(r).find(":" + q + "\r\n"), std::string::npos);
}

// Shared by the event, failure, size and round trip tests, so a changed value here alters the text
// EventInOrder expects. The weekday field is not set, yet the rule is expected to say WE, which
// agrees with the Wednesday of the start date.
t_OrganiserExchange Meeting() {
  t_OrganiserExchange r = EmptyEntry();
  r.v_type = VFP_TYPE_EVENT;
  r.v_category = VFP_CAT_MEETING;
  r.v_startDateTime = gda_MakeDate(2005, 3, 9, 14, 0);  // a Wednesday
  r.v_endDateTime = gda_MakeDate(2005, 3, 9, 15, 30);
  r.v_alarmDateTime = gda_MakeDate(2005, 3, 9, 13, 45);
  r.v_recurrencePeriod = VFP_REC_WEEKLY;
  r.v_reccurenceEndDate = gda_MakeDate(2005, 12, 31);
  r.v_classification = VFP_CLASS_PRIVATE;
  r.v_Priority = 2;
  r.v_luid = 7;
  VFP_SET(r.a_descriptionUcs2, u"Budget review");
  VFP_SET(r.a_summaryUcs2, u"Budget");
  VFP_SET(r.a_LocationUcs2, u"Room 4");
  return r;
}

TEST(VfpWriter, EventInOrder) {
  t_OrganiserExchange r = Meeting();
  // One alarm date yields both AALARM and DALARM. The calendar's BEGIN and END lines are absent
  // because separate calls write them around the entries.
  EXPECT_EQ(WriteEntry(r),
            "BEGIN:VEVENT\r\nCATEGORIES:MEETING\r\nDTSTART:20050309T140000\r\nCLASS:PRIVATE\r\n"
            "DTEND:20050309T153000\r\nRRULE:W1 WE #0 20051231T000000\r\n"
            "AALARM:20050309T134500\r\nDALARM:20050309T134500\r\n"
            "DESCRIPTION:Budget review\r\nSUMMARY:Budget\r\nPRIORITY:2\r\nX-IRMC-LUID:7\r\n"
            "LOCATION:Room 4\r\nEND:VEVENT\r\n");
}

TEST(VfpWriter, TodoAndRecurrences) {
  t_OrganiserExchange r = EmptyEntry();
  r.v_type = VFP_TYPE_TODO;
  r.v_startDateTime = gda_MakeDate(2005, 3, 7, 10, 30);
  r.v_luid = 3;
  // A to-do writes its start date as DUE. Class and priority appear even when nothing set them,
  // while the absent category, recurrence, end, alarm and texts leave no line.
  EXPECT_EQ(WriteEntry(r),
            "BEGIN:VTODO\r\nDUE:20050307T103000\r\nCLASS:PUBLIC\r\nPRIORITY:0\r\nX-IRMC-LUID:3\r\nEND:VTODO\r\n");
  const struct {
    u8 period;
    const char* rule;
  } kRules[] = {{VFP_REC_DAILY, "D1 #0 "}, {VFP_REC_MONTHLY, "MD1 #0 "}, {VFP_REC_YEARLY, "YD1 #0 "}};
  for (const auto& k : kRules) {
    // The to-do from above is reused, so each pass changes the period and keeps the rest. The end
    // date follows the "#0 " of the rule, with its hour and minute: 03:04 becomes T030400.
    r.v_recurrencePeriod = k.period;
    r.v_reccurenceEndDate = gda_MakeDate(2006, 1, 2, 3, 4);
    EXPECT_NE(WriteEntry(r).find(std::string("\r\nRRULE:") + k.rule + "20060102T030400\r\n"), std::string::npos);
  }
  // Absent end dates: the rule repeats for ever, the event has no DTEND.
  t_OrganiserExchange m = Meeting();
  m.v_reccurenceEndDate = {0, 0};
  m.v_endDateTime = {0, 0};
  const std::string s = WriteEntry(m);
  EXPECT_NE(s.find("\r\nRRULE:W1 WE #0\r\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("DTEND"), std::string::npos) << s;
  t_OrganiserExchange b = EmptyEntry();
  // The entry is parsed inside a calendar, so a BEGIN line of 15 characters and a line end is put
  // in front, hence the 17 added to the length. The joined string is a temporary that lives until
  // the end of this statement, which is long enough for the call.
  vfp4_15ParseVcalendarStream(Bytes("BEGIN:VCALENDAR\r\n" + s), static_cast<u16>(s.size() + 17), &b);
  EXPECT_EQ(b.s_ctxtInfo.v_status, VFP_ST_USABLE);
  EXPECT_EQ(b.v_recurrencePeriod, VFP_REC_WEEKLY);
  EXPECT_EQ(b.v_reccurenceEndDate.Value(), 0u);
}

// Each case spoils one field of an otherwise valid meeting. The three codes lie one past the
// highest defined value, and 30 February does not exist.
TEST(VfpWriter, BadCodeOrDateEndsTheObject) {
  const struct {
    const char* what;
    void (*spoil)(t_OrganiserExchange&);
  } kCases[] = {
      {"category", [](t_OrganiserExchange& r) { r.v_category = 4; }},
      {"class", [](t_OrganiserExchange& r) { r.v_classification = 3; }},
      {"recurrence", [](t_OrganiserExchange& r) { r.v_recurrencePeriod = 5; }},
      {"start date", [](t_OrganiserExchange& r) { r.v_startDateTime = gda_MakeDate(2005, 2, 30); }},
  };
  for (const auto& c : kCases) {
    t_OrganiserExchange r = Meeting();
    c.spoil(r);
    // The unspoilt meeting takes 276 bytes, so 600 leave ample room and a failure can't come from
    // the size.
    u8 b[600];
    EXPECT_EQ(vfp3_20FormatVcalendar(b, sizeof b, &r), b) << c.what;
    EXPECT_EQ(r.s_ctxtInfo.v_status, 1) << c.what;
  }
}

// Every size short of the whole object fails without writing past it.
TEST(VfpWriter, EverySizeTooShortFailsInside) {
  t_PhoneBookExchange c = EmptyCard();
  // U+4E2D calls for UTF-8 and the equals sign for quoted-printable, so some of the tried sizes
  // end in the middle of the parameters or of an escape.
  VFP_SET(c.a_lastNameUcs2, u"\u4e2d=x");
  SetTel(c, 1, "+4412", VFP_TEL_HOME);
  VFP_SET(c.a_noteUcs2, u"n\u00e9");
  const std::string card = WriteCard(c);
  t_OrganiserExchange e = Meeting();
  const std::string entry = WriteEntry(e);
  // Starts at 1 because a zero size counts as a missing argument and gives a null result instead
  // of a failed write. The last pass is the exact fit, which must succeed without a spare byte.
  for (u16 n = 1; n <= card.size(); ++n) {
    // Eight bytes of a known pattern follow the announced size; the inner loop checks that they
    // are unchanged after the call.
    std::vector<u8> b(n + 8, 0xA5);
    const u8* p = vfp2_20FormatVcard(b.data(), n, &c);
    const bool whole = n == card.size();
    EXPECT_EQ(c.s_ctxtInfo.v_status, whole ? 0 : 1) << n;
    EXPECT_EQ(p, whole ? b.data() + n : b.data()) << n;
    for (size_t i = n; i < b.size(); ++i) ASSERT_EQ(b[i], 0xA5) << n;
  }
  for (u16 n = 1; n <= entry.size(); ++n) {
    std::vector<u8> b(n + 8, 0xA5);
    const u8* p = vfp3_20FormatVcalendar(b.data(), n, &e);
    // The returned position tells success from failure: it equals the buffer's start for every
    // size below the full one and moves on at the exact fit.
    EXPECT_EQ(p == b.data(), n < entry.size()) << n;
    for (size_t i = n; i < b.size(); ++i) ASSERT_EQ(b[i], 0xA5) << n;
  }
  // One byte short of the END line.
  std::vector<u8> b(card.size());
  EXPECT_EQ(vfp2_20FormatVcard(b.data(), static_cast<u16>(card.size() - 1), &c), b.data());
  EXPECT_EQ(c.s_ctxtInfo.v_status, 1);
}

TEST(VfpWriter, CalendarSequenceAndMissingArguments) {
  u8 b[64];
  // Starts with a value that is neither success (0) nor overflow (1), so the check after the call
  // proves that the status was written.
  u8 st = 9;
  u8* p = vfp3_21StartVcalendarSequence(b, sizeof b, &st);
  EXPECT_EQ(st, 0);
  // Each call gets the position the previous one returned and the space left from there: the
  // opening lines take 30 of the 64 bytes, which leaves 34 for the END line.
  p = vfp3_22EndVcalendarSequence(p, static_cast<u16>(b + sizeof b - p), &st);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), static_cast<size_t>(p - b)),
            "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nEND:VCALENDAR\r\n");
  // The opening lines need 17 + 13 = 30 bytes, so 29 is one too few.
  EXPECT_EQ(vfp3_21StartVcalendarSequence(b, 29, &st), b);
  EXPECT_EQ(st, 1);

  // Without this, a report left by an earlier test could satisfy the checks at the end. Each code
  // in that final list belongs to one of the eight calls below.
  din3_GdClearReports();
  t_PhoneBookExchange c = EmptyCard();
  t_OrganiserExchange e = EmptyEntry();
  EXPECT_EQ(vfp2_20FormatVcard(nullptr, 10, &c), nullptr);
  EXPECT_EQ(vfp3_20FormatVcalendar(b, 0, &e), nullptr);
  EXPECT_EQ(vfp3_21StartVcalendarSequence(b, 10, nullptr), nullptr);
  EXPECT_EQ(vfp3_22EndVcalendarSequence(nullptr, 10, &st), nullptr);
  EXPECT_EQ(vfp4_14ParseVcardStream(nullptr, 0, &c), nullptr);
  EXPECT_EQ(vfp4_15ParseVcalendarStream(b, 0, nullptr), nullptr);
  vfp4_06ClearSaveContextPhoneBookExchangeRecord(nullptr);
  vfp4_09ClearAllOrganiserExchangeRecord(nullptr);
  for (u32 code : {VFP_GD_FORMAT_VCARD, VFP_GD_FORMAT_VCAL, VFP_GD_START_VCAL, VFP_GD_END_VCAL, VFP_GD_PARSE_VCARD,
                   VFP_GD_PARSE_VCAL, VFP_GD_CLEAR_SAVE_PB, VFP_GD_CLEAR_ORG})
    EXPECT_TRUE(Reported(code)) << std::hex << code;
}

// ---------------------------------------------------------------- parser

t_PhoneBookExchange ParseCard(const std::string& s, const u8** pp_End = nullptr) {
  // The end position handed back points into the caller's string, so a caller that asks for it
  // must pass a string that outlives the call. The length is cast to 16 bits, which limits the
  // input to 65535 bytes.
  t_PhoneBookExchange r = EmptyCard();
  const u8* e = vfp4_14ParseVcardStream(Bytes(s), static_cast<u16>(s.size()), &r);
  if (pp_End) *pp_End = e;
  return r;
}

// The body must end with its own line end; otherwise END:VCARD would join the last property line
// and no longer close the card.
std::string Card(const std::string& body) { return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + body + "END:VCARD\r\n"; }

TEST(VfpParser, TelephoneLines) {
  // Digits, *, #, ?, P and W are kept, and a plus survives at the front of the number, so "1+2*3"
  // becomes "12*3". The place in the line doesn't settle the main type: HOME wins when named
  // before VOICE, FAX when named after WORK. The long number is cut to 41 characters, the plus and
  // 40 digits, which leaves one byte for the closing zero.
  const struct {
    const char* line;
    const char* number;
    u8 main, second;
    bool pref;
  } kCases[] = {
      {"tel;type=cell;pref:+33 (0)6 12-34", "+33061234", VFP_TEL_CELL, 0, true},
      {"TEL;HOME;VOICE:123", "123", VFP_TEL_HOME, VFP_TEL_VOICE, false},
      {"TEL;TYPE=WORK,FAX:1+2*3#4?5P6W7x", "12*3#4?5P6W7", VFP_TEL_FAX, VFP_TEL_WORK, false},
      {"Tel;Voice;Cell;Home;Pager:9", "9", VFP_TEL_PAGER, VFP_TEL_VOICE, false},
      {"TEL;X-UNKNOWN;CHARSET=UTF-8:5", "5", 0, 0, false},
      {"item1.TEL;CELL:77", "77", VFP_TEL_CELL, 0, false},
      {"TEL:+12345678901234567890123456789012345678901234567890", "+1234567890123456789012345678901234567890", 0, 0,
       false},
  };
  for (const auto& c : kCases) {
    // A first number before the case: the case's is preferred only with PREF.
    const t_PhoneBookExchange r = ParseCard(Card(std::string("TEL:1\r\n") + c.line + "\r\n"));
    EXPECT_STREQ(r.a_telIdentifier[1].a_telValue, c.number) << c.line;
    EXPECT_EQ(r.a_telIdentifier[1].v_telTypeMain, c.main) << c.line;
    EXPECT_EQ(r.a_telIdentifier[1].v_telTypeSecond, c.second) << c.line;
    EXPECT_EQ(r.v_defaultNumber, c.pref ? 1 : 0) << c.line;
    EXPECT_EQ(r.s_ctxtInfo.v_status, VFP_ST_USABLE);
  }
  // Six numbers: the sixth has no slot.
  const t_PhoneBookExchange r = ParseCard(Card("TEL:1\r\nTEL:2\r\nTEL:3\r\nTEL:4\r\nTEL:5\r\nTEL;PREF:6\r\n"));
  EXPECT_STREQ(r.a_telIdentifier[4].a_telValue, "5");
  // The dropped sixth number carries PREF, and that must not move the default to a slot that
  // doesn't exist.
  EXPECT_EQ(r.v_defaultNumber, 0);
}

// Without a charset, byte FC reads as U+00FC. A doubled backslash is resolved as a pair, so the
// semicolon after it still separates the parts. Unfolding removes one of the two leading blanks
// and keeps the other. The last row hides END:VCARD in a soft-broken value of an unknown property:
// the lines are joined before the property is skipped, so the card stays open and N:Y is read.
TEST(VfpParser, TextValues) {
  const struct {
    const char* lines;
    std::u16string last, first, note;
  } kCases[] = {
      {"n:Doe;John;Q;Dr;Jr\r\n", u"Doe", u"John", u""},
      {"N;CHARSET=UTF-8:\xe4\xb8\xad\xe6\x96\x87;A\r\n", u"\u4e2d\u6587", u"A", u""},
      {"N;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=E2=82=AC;B\r\n", u"\u20ac", u"B", u""},
      {"N;QUOTED-PRINTABLE:M=FCller\r\n", u"M\u00fcller", u"", u""},
      {"N:M\xfcller\r\n", u"M\u00fcller", u"", u""},
      {"N:a\\;b;c\r\n", u"a;b", u"c", u""},
      {"N:a\\\\;b\r\nNOTE:x\\\\\r\nFN:f\r\n", u"a\\", u"b", u"x\\"},
      {"NOTE:first part\r\n  second\r\n", u"", u"", u"first part second"},
      {"NOTE;ENCODING=QUOTED-PRINTABLE:abc=\r\ndef=0D=0Aghi\r\n", u"", u"", u"abcdef\r\nghi"},
      {"N:Abcdefghijklmnopqrstuvwxyz\r\n", u"Abcdefghijklmnopqrst", u"", u""},
      {"N  ;CHARSET = UTF-8 :X\r\n", u"X", u"", u""},
      {"X-FOO;ENCODING=QUOTED-PRINTABLE:a=\r\nEND:VCARD=\r\nb\r\nN:Y\r\n", u"Y", u"", u""},
  };
  for (const auto& c : kCases) {
    const t_PhoneBookExchange r = ParseCard(Card(c.lines));
    EXPECT_EQ(GetUcs2(r.a_lastNameUcs2), c.last) << c.lines;
    EXPECT_EQ(GetUcs2(r.a_firstNameUcs2), c.first) << c.lines;
    EXPECT_EQ(GetUcs2(r.a_noteUcs2), c.note) << c.lines;
    // Shows just that the END line was reached. Several rows have a name but no number or e-mail,
    // and such a card may well be unusable, as CardStatus shows for a lone N.
    EXPECT_NE(r.s_ctxtInfo.v_status, VFP_ST_PARTIAL) << c.lines;
  }
  // Texts longer than their fields are cut to 50 characters, and the FN line after them shows that
  // the excess doesn't disturb what follows.
  const t_PhoneBookExchange r =
      ParseCard(Card("NOTE:" + std::string(80, 'n') + "\r\nEMAIL:" + std::string(60, 'e') + "\r\nFN:Jo\r\n"));
  EXPECT_EQ(GetUcs2(r.a_noteUcs2), std::u16string(50, u'n'));
  EXPECT_EQ(std::string(r.a_email), std::string(50, 'e'));
  EXPECT_EQ(GetUcs2(r.a_formattedNameUcs2), u"Jo");
}

// 65534 is the highest usable value, since 65535 is itself the mark for no identifier. 99999 must
// be refused and not wrapped, as 16 bits would turn it into 34463. Blanks around the number are
// accepted, but one trailing letter voids the whole value.
TEST(VfpParser, LuidValues) {
  const struct {
    const char* value;
    u16 luid;
  } kCases[] = {{"0", 0}, {"65534", 65534}, {" 42 ", 42}, {"65535", VFP_NO_LUID}, {"99999", VFP_NO_LUID},
                {"123456", VFP_NO_LUID}, {"12a", VFP_NO_LUID}, {"", VFP_NO_LUID}};
  for (const auto& c : kCases) {
    const t_PhoneBookExchange r = ParseCard(Card(std::string("X-IRMC-LUID:") + c.value + "\r\n"));
    EXPECT_EQ(r.v_luid, c.luid) << c.value;
  }
}

// A lone number or e-mail makes a card usable, a lone N doesn't. With a note present, a number is
// no longer enough but a formatted name is. "TEL:abc" leaves no characters to dial and so counts
// for nothing.
TEST(VfpParser, CardStatus) {
  const struct {
    const char* body;
    u8 status;
  } kCases[] = {
      {"EMAIL:a@b\r\n", VFP_ST_USABLE},
      {"NOTE:x\r\nFN:A\r\n", VFP_ST_USABLE},
      {"NOTE:x\r\nTEL:1\r\n", VFP_ST_UNUSABLE},
      {"TEL:1\r\n", VFP_ST_USABLE},
      {"N:A\r\n", VFP_ST_UNUSABLE},
      {"TEL:abc\r\n", VFP_ST_UNUSABLE},
  };
  for (const auto& c : kCases) EXPECT_EQ(ParseCard(Card(c.body)).s_ctxtInfo.v_status, c.status) << c.body;
}

TEST(VfpParser, StreamsLineEndsAndCuts) {
  // Two cards: each call stops after an END line.
  const std::string two = Card("N:One\r\nTEL:1\r\n") + "\n" + Card("N:Two\n\rTEL:2\n");
  t_PhoneBookExchange r = EmptyCard();
  const u8* p = vfp4_14ParseVcardStream(Bytes(two), static_cast<u16>(two.size()), &r);
  EXPECT_EQ(GetUcs2(r.a_lastNameUcs2), u"One");
  EXPECT_EQ(r.s_ctxtInfo.v_status, VFP_ST_USABLE);
  vfp4_06ClearSaveContextPhoneBookExchangeRecord(&r);
  const u8* e = Bytes(two) + two.size();
  // The second call resumes where the first stopped, and the length must shrink to what is left
  // from there.
  p = vfp4_14ParseVcardStream(p, static_cast<u16>(e - p), &r);
  EXPECT_EQ(GetUcs2(r.a_lastNameUcs2), u"Two");
  EXPECT_STREQ(r.a_telIdentifier[0].a_telValue, "2");
  EXPECT_EQ(p, e);

  // No END: status 0 at the end of the data, the level kept.
  const std::string open = "BEGIN:VCARD\r\nN:Open\r\nTEL:1\r\n";
  r = ParseCard(open, &p);
  EXPECT_EQ(r.s_ctxtInfo.v_status, VFP_ST_PARTIAL);
  EXPECT_EQ(r.s_ctxtInfo.v_parseLevel, VFP_LVL_VCARD);
  EXPECT_EQ(p, Bytes(open) + open.size());

  // The END line without its line end still closes the object.
  r = ParseCard("BEGIN:VCARD\r\nTEL:1\r\nEND:VCARD");
  EXPECT_EQ(r.s_ctxtInfo.v_status, VFP_ST_USABLE);

  // A line past the limit is cut: what follows it on the line is dropped
  // and cannot end the object.
  r = ParseCard(Card("NOTE:" + std::string(300, 'a') + "END:VCARD\r\nTEL:5\r\n"));
  EXPECT_EQ(GetUcs2(r.a_noteUcs2), std::u16string(50, u'a'));
  EXPECT_STREQ(r.a_telIdentifier[0].a_telValue, "5");
  // Names outside their level and objects of the other kind are skipped.
  r = ParseCard("TEL:9\r\nBEGIN:VCARD\r\nDTSTART:20050101T000000\r\nEMAIL:x\r\nEND:VCARD\r\n");
  EXPECT_EQ(r.a_telIdentifier[0].a_telValue[0], '\0');
  EXPECT_STREQ(r.a_email, "x");
}

t_OrganiserExchange ParseEntry(const std::string& s, t_OrganiserExchange r = EmptyEntry()) {
  vfp4_15ParseVcalendarStream(Bytes(s), static_cast<u16>(s.size()), &r);
  return r;
}

// No END:VCALENDAR follows, because the parser returns after the entry's own END line.
std::string Event(const std::string& body, const char* kind = "VEVENT") {
  return std::string("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:") + kind + "\r\n" + body + "END:" + kind + "\r\n";
}

TEST(VfpParser, CalendarProperties) {
  // Unknown categories are passed over until a known one turns up, so BUSINESS;HOLIDAY gives
  // holiday. A priority is read from its leading digits: "3x" gives 3, and "high" in the to-do
  // below gives 0.
  t_OrganiserExchange r = ParseEntry(Event(
      "dtstart:20050309T140000\r\nDTEND:20050309T153000\r\nRRULE:W1 MO #0 20051231T000000\r\nclass:PUBLIC\r\n"
      "CATEGORIES:BUSINESS;HOLIDAY\r\nPRIORITY:3x\r\nAALARM:20050309T134500\r\nSUMMARY:A long summary text here\r\n"
      "DESCRIPTION:" + std::string(70, 'd') + "\r\nLOCATION:Here\r\nX-IRMC-LUID:17\r\nSTATUS:COMPLETED\r\n"));
  EXPECT_EQ(r.s_ctxtInfo.v_status, VFP_ST_USABLE);
  EXPECT_EQ(r.v_type, VFP_TYPE_EVENT);
  EXPECT_EQ(r.v_startDateTime.Value(), gda_MakeDate(2005, 3, 9, 14, 0).Value());
  EXPECT_EQ(r.v_endDateTime.Value(), gda_MakeDate(2005, 3, 9, 15, 30).Value());
  EXPECT_EQ(r.v_alarmDateTime.Value(), gda_MakeDate(2005, 3, 9, 13, 45).Value());
  EXPECT_EQ(r.v_recurrencePeriod, VFP_REC_WEEKLY);
  EXPECT_EQ(r.v_reccurenceEndDate.Value(), gda_MakeDate(2005, 12, 31).Value());
  EXPECT_EQ(r.v_classification, VFP_CLASS_PUBLIC);
  EXPECT_EQ(r.v_category, VFP_CAT_HOLIDAY);
  EXPECT_EQ(r.v_Priority, 3);
  // The summary is cut at 15 characters, the trailing blank included, although its field has room
  // for 50.
  EXPECT_EQ(GetUcs2(r.a_summaryUcs2), u"A long summary ");
  EXPECT_EQ(GetUcs2(r.a_descriptionUcs2), std::u16string(50, u'd'));
  EXPECT_EQ(GetUcs2(r.a_LocationUcs2), u"Here");
  EXPECT_EQ(r.v_luid, 17);
  EXPECT_EQ(r.v_Status, 0);  // STATUS belongs to to-dos

  r = ParseEntry(Event("DUE:20050307T103000\r\nSTATUS:completed\r\nPRIORITY:high\r\nCLASS:X;CONFIDENTIAL\r\n",
                       "VTODO"));
  EXPECT_EQ(r.v_type, VFP_TYPE_TODO);
  // A to-do's DUE lands in the start date, the same field the writer takes it from.
  EXPECT_EQ(r.v_startDateTime.Value(), gda_MakeDate(2005, 3, 7, 10, 30).Value());
  EXPECT_EQ(r.v_Status, 1);
  EXPECT_EQ(r.v_Priority, 0);
  EXPECT_EQ(r.v_classification, VFP_CLASS_CONFIDENTIAL);
}

// The interval counts as well as the letter: every 7 days is stored as weekly and every 12 months
// as yearly. A repeat count such as #10 has no field, so the end stays absent. An unknown rule
// gives no recurrence, and its end date is dropped with it.
TEST(VfpParser, RecurrenceRules) {
  const struct {
    const char* rule;
    u8 period;
    u32 end;
  } kCases[] = {
      {"D1 #0 20060102T030400", VFP_REC_DAILY, gda_MakeDate(2006, 1, 2, 3, 4).Value()},
      {"W1 WE #0 20051231T000000", VFP_REC_WEEKLY, gda_MakeDate(2005, 12, 31).Value()},
      {"D7 #10", VFP_REC_WEEKLY, 0},
      {"MD1 1+ #0", VFP_REC_MONTHLY, 0},
      {"MD12 #0 20101010T101000", VFP_REC_YEARLY, gda_MakeDate(2010, 10, 10, 10, 10).Value()},
      {"YM1 3 #0", VFP_REC_YEARLY, 0},
      {"X9 20051231T000000", VFP_REC_NONE, 0},
  };
  for (const auto& c : kCases) {
    const t_OrganiserExchange r = ParseEntry(Event(std::string("DTSTART:20050101T000000\r\nRRULE:") + c.rule + "\r\n"));
    EXPECT_EQ(r.v_recurrencePeriod, c.period) << c.rule;
    EXPECT_EQ(r.v_reccurenceEndDate.Value(), c.end) << c.rule;
  }
}

// An impossible day is pulled back to the last one of its month, 31 February to the 28th, and the
// entry is marked corrected. A UTC mark without a known zone leaves the time as it is. An entry
// with no readable start is unusable, even if it has an end.
TEST(VfpParser, DatesZonesAndStatus) {
  const struct {
    const char* body;
    u32 start;
    u8 status;
  } kCases[] = {
      {"DTSTART:20050309T140000\r\n", gda_MakeDate(2005, 3, 9, 14, 0).Value(), VFP_ST_USABLE},
      {"DTSTART:20050309T140000Z\r\n", gda_MakeDate(2005, 3, 9, 14, 0).Value(), VFP_ST_USABLE},
      {"DTSTART:20050231T100000\r\n", gda_MakeDate(2005, 2, 28, 10, 0).Value(), VFP_ST_CORRECTED},
      {"DTSTART:garbage\r\n", 0, VFP_ST_UNUSABLE},
      {"DTEND:20050309T140000\r\n", 0, VFP_ST_UNUSABLE},
  };
  for (const auto& c : kCases) {
    const t_OrganiserExchange r = ParseEntry(Event(c.body));
    EXPECT_EQ(r.v_startDateTime.Value(), c.start) << c.body;
    EXPECT_EQ(r.s_ctxtInfo.v_status, c.status) << c.body;
  }
  // The object's zone converts UTC values.
  t_OrganiserExchange r = ParseEntry(
      "BEGIN:VCALENDAR\r\nTZ:+02\r\nBEGIN:VEVENT\r\nDTSTART:20050309T230000Z\r\nEND:VEVENT\r\n");
  // 23:00 UTC plus two hours is 01:00 on the next day, so the date has to move as well. The two
  // hours are held as 8 quarter hours.
  EXPECT_EQ(r.v_startDateTime.Value(), gda_MakeDate(2005, 3, 10, 1, 0).Value());
  EXPECT_EQ(r.s_ctxtInfo.v_timeZone.v_Byte, gda_MakeZone(false, 8).v_Byte);
  r = ParseEntry("BEGIN:VCALENDAR\r\nTZ:-05:00\r\nBEGIN:VTODO\r\nDUE:20050309T030000Z\r\nEND:VTODO\r\n");
  // The other direction: 03:00 UTC less five hours is 22:00 on the day before.
  EXPECT_EQ(r.v_startDateTime.Value(), gda_MakeDate(2005, 3, 8, 22, 0).Value());

  // Entries of one calendar, then its end: a correction in the first
  // entry does not mark the next ones.
  const std::string s = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nDUE:20050101T000000\r\nEND:VTODO\r\n"
                        "BEGIN:VEVENT\r\nDTSTART:20050202T000000\r\nDTEND:20050230T000000\r\nEND:VEVENT\r\n"
                        "BEGIN:VEVENT\r\nDTSTART:20050303T000000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  r = EmptyEntry();
  const u8* p = Bytes(s);
  const u8* e = p + s.size();
  std::vector<u32> starts;
  // Four passes are expected: one for each entry and a last one for the END:VCALENDAR line, which
  // holds no entry and so adds 0. The loop ends because each call returns a later position.
  while (p < e) {
    p = vfp4_15ParseVcalendarStream(p, static_cast<u16>(e - p), &r);
    starts.push_back(r.s_ctxtInfo.v_status == VFP_ST_UNUSABLE ? 0 : r.v_startDateTime.Value() | r.s_ctxtInfo.v_status);
    // Empties the data but keeps the context, so the next entry is still read at calendar level.
    vfp4_07ClearSaveContextOrganiserExchangeRecord(&r);
  }
  EXPECT_EQ(starts, (std::vector<u32>{gda_MakeDate(2005, 1, 1).Value() | VFP_ST_USABLE,
                                      gda_MakeDate(2005, 2, 2).Value() | VFP_ST_CORRECTED,
                                      gda_MakeDate(2005, 3, 3).Value() | VFP_ST_USABLE, 0}));
  EXPECT_EQ(r.s_ctxtInfo.v_parseLevel, VFP_LVL_NONE);
}

// ---------------------------------------------------------------- round trip

TEST(VfpRoundTrip, RecordsComeBackWhole) {
  // Each text strains a different step: plain ASCII, an escaped equals sign in ISO-8859-1,
  // separators in UTF-8, an embedded line end, nothing at all, and a closing backslash that lands
  // right before the N separator.
  const std::u16string kTexts[] = {u"Plain", u"M\u00fcller=\u00e9", u"\u4e2d\u6587;\\x", u"a\r\nb\u20ac", u"",
                                   u"ends in \\"};
  for (const std::u16string& t : kTexts) {
    t_PhoneBookExchange c = EmptyCard();
    VFP_SET(c.a_lastNameUcs2, t);
    VFP_SET(c.a_firstNameUcs2, u"F" + t);
    // The longest text has 9 characters, so doubled it makes 18 and with the leading F it makes
    // 10; all fit their fields, and any difference comes from the conversion, not from a cut.
    VFP_SET(c.a_noteUcs2, t + t);
    VFP_SET(c.a_formattedNameUcs2, t);
    SetTel(c, 0, "+331", VFP_TEL_HOME, VFP_TEL_VOICE);
    SetTel(c, 1, "*#?PW", VFP_TEL_FAX);
    c.v_defaultNumber = 1;
    std::strcpy(c.a_email, "x@y.z");
    c.v_luid = 999;
    const std::string s = WriteCard(c);
    const t_PhoneBookExchange b = ParseCard(s);
    EXPECT_EQ(b.s_ctxtInfo.v_status, VFP_ST_USABLE);
    EXPECT_EQ(GetUcs2(b.a_lastNameUcs2), t) << s;
    EXPECT_EQ(GetUcs2(b.a_firstNameUcs2), u"F" + t) << s;
    EXPECT_EQ(GetUcs2(b.a_noteUcs2), t + t) << s;
    EXPECT_EQ(GetUcs2(b.a_formattedNameUcs2), t) << s;
    // Runs over all slots, so the unused ones must come back empty too.
    for (int i = 0; i < VFP_TEL_SLOTS; ++i) {
      EXPECT_STREQ(b.a_telIdentifier[i].a_telValue, c.a_telIdentifier[i].a_telValue);
      EXPECT_EQ(b.a_telIdentifier[i].v_telTypeMain, c.a_telIdentifier[i].v_telTypeMain);
      EXPECT_EQ(b.a_telIdentifier[i].v_telTypeSecond, c.a_telIdentifier[i].v_telTypeSecond);
    }
    EXPECT_EQ(b.v_defaultNumber, 1);
    EXPECT_STREQ(b.a_email, "x@y.z");
    EXPECT_EQ(b.v_luid, 999);
  }
  t_OrganiserExchange e = Meeting();
  // Five characters stay below the 15 the parser keeps of a summary; a longer text would not come
  // back whole.
  VFP_SET(e.a_summaryUcs2, u"\u00e9t\u00e9 \u4e2d");
  u8 buf[1000];
  u8 st = 0;
  u8* p = vfp3_21StartVcalendarSequence(buf, sizeof buf, &st);
  p = vfp3_20FormatVcalendar(p, static_cast<u16>(buf + sizeof buf - p), &e);
  p = vfp3_22EndVcalendarSequence(p, static_cast<u16>(buf + sizeof buf - p), &st);
  t_OrganiserExchange b = EmptyEntry();
  vfp4_15ParseVcalendarStream(buf, static_cast<u16>(p - buf), &b);
  EXPECT_EQ(b.s_ctxtInfo.v_status, VFP_ST_USABLE);
  // The context and the weekday field are taken out of the comparison by copying them, since
  // parsing leaves its own level and status in the record.
  b.s_ctxtInfo = e.s_ctxtInfo;
  b.v_recurrenceWeekDays = e.v_recurrenceWeekDays;
  // Compares every byte, including those behind the end of each text, so the parsed record must
  // hold zeros there just as SetUcs2 leaves them. A field added to the record is covered without a
  // change here.
  EXPECT_EQ(std::memcmp(&b, &e, sizeof b), 0);
}

}  // namespace
