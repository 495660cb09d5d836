// The writer's vCards and vCalendar entries read by python3-vobject, and
// cards and events that vobject builds (3.0 style: TYPE= lists, folded
// lines, escapes, UTF-8 without a parameter) read by the parser. Reports
// skipped without a python3 that has vobject.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "vfptest.h"

namespace {

// Takes the first interpreter that can import vobject, judged by an exit status of 0. An empty
// result makes both tests skip instead of fail.
std::string Interpreter() {
  for (const char* p : {"/usr/bin/python3", "python3"}) {
    const std::string c = std::string(p) + " -c 'import vobject' >/dev/null 2>&1";
    if (std::system(c.c_str()) == 0) return p;
  }
  return "";
}

// Collects standard output until the command closes it; the exit status is not passed on. Callers
// add 2>&1, so a Python traceback lands in the text that a failed object count prints.
std::string RunCommand(const std::string& vp_Command) {
  std::string out;
  FILE* f = popen(vp_Command.c_str(), "r");
  if (f == nullptr) return out;
  char b[4096];
  size_t n;
  while ((n = fread(b, 1, sizeof b, f)) > 0) out.append(b, n);
  pclose(f);
  return out;
}

// Turns two hex digits into one byte: "4c6565" gives "Lee". Hex keeps line breaks and '=' inside a
// value from disturbing the line format that Objects splits.
std::string Unhex(const std::string& s) {
  std::string o;
  for (size_t i = 0; i + 1 < s.size(); i += 2) o.push_back(static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16)));
  return o;
}

// Objects of "key=hex" lines, each object ended by "--".
using Object = std::map<std::string, std::string>;
// Starts with one open object, and each "--" closes it by opening the next. One object is
// therefore still open at the end and is popped, so six "--" lines give six objects.
std::vector<Object> Objects(const std::string& out) {
  std::vector<Object> v(1);
  std::istringstream in(out);
  std::string l;
  while (std::getline(in, l)) {
    if (l == "--") {
      v.emplace_back();
    } else if (const size_t e = l.find('='); e != std::string::npos) {
      v.back()[l.substr(0, e)] = Unhex(l.substr(e + 1));
    }
  }
  v.pop_back();
  return v;
}

// Reads each file as a 2.1 reader does (a line's bytes in its CHARSET),
// prints what vobject made of it.
const char kReader[] = R"PY(
import sys, vobject
def H(s): return str(s).encode('utf-8').hex()
for path in sys.argv[1:]:
    lines = []
    for raw in open(path, 'rb').read().split(b'\r\n'):
        head = raw.split(b':', 1)[0].upper()
        lines.append(raw.decode('utf-8' if b'CHARSET=UTF-8' in head else 'latin-1'))
    o = vobject.readOne('\r\n'.join(lines))
    if o.name == 'VCARD':
        print('family=' + H(o.n.value.family)); print('given=' + H(o.n.value.given))
        for i, t in enumerate(o.contents.get('tel', [])):
            print('tel%d=' % i + H(t.value + '|' + ','.join(t.singletonparams)))
        for k in ('email', 'note', 'x-irmc-luid'):
            if k in o.contents: print(k + '=' + H(o.contents[k][0].value))
    else:
        e = o.contents.get('vevent', o.contents.get('vtodo'))[0]
        for k in ('dtstart', 'dtend', 'due'):
            if k in e.contents: print(k + '=' + H(e.contents[k][0].value.strftime('%Y%m%dT%H%M%S')))
        for k in ('aalarm', 'class', 'rrule', 'categories', 'summary', 'priority'):
            if k in e.contents: print(k + '=' + H(e.contents[k][0].value))
    print('--')
)PY";

// mkstemp fills in the X characters and creates the file; fclose also closes the descriptor that
// fdopen took over. Removing the file is up to the caller.
std::string Script(const char* vp_Text) {
  char path[] = "/tmp/vfp_peer_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  FILE* f = fdopen(fd, "w");
  std::fputs(vp_Text, f);
  std::fclose(f);
  return path;
}

// Writes four cards and two calendar entries, each to its own file, and has one Python run read
// them all. The reader prints one object per argument in argument order, so got[0] to got[3] are
// the cards, got[4] the event and got[5] the to-do.
TEST(VfpPeer, VobjectReadsTheWriter) {
  const std::string py = Interpreter();
  if (py.empty()) GTEST_SKIP() << "no python3 with vobject (Debian python3-vobject)";
  // The rows mix empty fields, Latin-1 letters and text beyond Latin-1. The reader decodes a line
  // as UTF-8 only where its head says CHARSET=UTF-8, so a wrong parameter shows up as garbled
  // non-ASCII text.
  struct Card {
    std::u16string last, first, note;
    const char* email;
  } const kCards[] = {
      {u"Abc", u"", u"", ""},
      {u"M\u00fcller", u"J\u00fcrgen", u"Ring at 8:30", "j@example.de"},
      {u"\u4e2d\u6587", u"Zo\u00eb", u"\u00e9t\u00e9\nhiver = 2", ""},
      {u"Smith", u"\u20ac", u"caf\u00e9 \u4e2d", "s@x.org"},
  };
  std::vector<std::string> files;
  std::vector<std::string> args;
  for (const Card& c : kCards) {
    t_PhoneBookExchange r = EmptyCard();
    VFP_SET(r.a_lastNameUcs2, c.last);
    VFP_SET(r.a_firstNameUcs2, c.first);
    VFP_SET(r.a_noteUcs2, c.note);
    SetTel(r, 0, "+33612345678", VFP_TEL_CELL);
    SetTel(r, 1, "0140", VFP_TEL_WORK, VFP_TEL_VOICE);
    // Index into the telephone array: number 0 is the default, which is why only tel0 is expected
    // with PREF.
    r.v_defaultNumber = 0;
    std::strcpy(r.a_email, c.email);
    r.v_luid = 42;
    files.push_back(WriteCard(r));
  }
  t_OrganiserExchange e = EmptyEntry();
  e.v_type = VFP_TYPE_EVENT;
  e.v_startDateTime = gda_MakeDate(2005, 3, 9, 14, 0);
  e.v_endDateTime = gda_MakeDate(2005, 3, 9, 15, 30);
  e.v_alarmDateTime = gda_MakeDate(2005, 3, 9, 13, 45);
  e.v_recurrencePeriod = VFP_REC_WEEKLY;
  e.v_reccurenceEndDate = gda_MakeDate(2005, 12, 31);
  e.v_classification = VFP_CLASS_CONFIDENTIAL;
  e.v_category = VFP_CAT_ANNIVERSARY;
  e.v_Priority = 1;
  VFP_SET(e.a_summaryUcs2, u"F\u00eate");
  t_OrganiserExchange t = EmptyEntry();
  t.v_type = VFP_TYPE_TODO;
  t.v_startDateTime = gda_MakeDate(2005, 3, 7, 10, 30);
  // Each entry gets a calendar of its own. Every call returns the position after what it wrote,
  // and the space left is worked out again from there; the final length is p - b.
  for (t_OrganiserExchange* x : {&e, &t}) {
    u8 b[1000];
    u8 st = 0;
    u8* p = vfp3_21StartVcalendarSequence(b, sizeof b, &st);
    p = vfp3_20FormatVcalendar(p, static_cast<u16>(b + sizeof b - p), x);
    p = vfp3_22EndVcalendarSequence(p, static_cast<u16>(b + sizeof b - p), &st);
    files.emplace_back(reinterpret_cast<char*>(b), static_cast<size_t>(p - b));
  }
  std::vector<std::string> paths = {Script(kReader)};
  std::string cmd = py + " " + paths[0];
  for (size_t i = 0; i < files.size(); ++i) {
    paths.push_back("/tmp/vfp_peer_" + std::to_string(getpid()) + "_" + std::to_string(i));
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the command runs. Binary mode keeps them unchanged.
    std::ofstream(paths.back(), std::ios::binary) << files[i];
    cmd += " " + paths.back();
  }
  const std::string out = RunCommand(cmd + " 2>&1");
  // Removed before the first ASSERT, which returns from the test on failure and would leave the
  // files behind.
  for (const std::string& f : paths) std::remove(f.c_str());
  const std::vector<Object> got = Objects(out);
  ASSERT_EQ(got.size(), files.size()) << out;
  for (size_t i = 0; i < std::size(kCards); ++i) {
    const Card& c = kCards[i];
    // A copy, because operator[] inserts missing keys. A property the reader did not print reads
    // as an empty string and so matches a card with no e-mail or note.
    Object o = got[i];
    EXPECT_EQ(o["family"], Utf8(c.last)) << files[i];
    EXPECT_EQ(o["given"], Utf8(c.first)) << files[i];
    EXPECT_EQ(o["tel0"], "+33612345678|PREF,CELL");
    EXPECT_EQ(o["tel1"], "0140|WORK,VOICE");
    EXPECT_EQ(o["email"], c.email);
    EXPECT_EQ(o["note"], Utf8(c.note)) << files[i];
    EXPECT_EQ(o["x-irmc-luid"], "42");
  }
  Object o = got[4];
  EXPECT_EQ(o["dtstart"], "20050309T140000");
  EXPECT_EQ(o["dtend"], "20050309T153000");
  EXPECT_EQ(o["aalarm"], "20050309T134500");
  EXPECT_EQ(o["class"], "CONFIDENTIAL");
  // W1 is the weekly period, and WE comes from the start date: 9 March 2005 was a Wednesday.
  EXPECT_EQ(o["rrule"], "W1 WE #0 20051231T000000");
  EXPECT_EQ(o["summary"], Utf8(u"F\u00eate"));
  EXPECT_EQ(o["priority"], "1");
  o = got[5];
  // The start date of a to-do is written as DUE.
  EXPECT_EQ(o["due"], "20050307T103000");
  EXPECT_EQ(o["class"], "PUBLIC");
}

// vobject builds 3.0 cards and iCalendar events; each is printed with the
// values the records should hold.
const char kBuilder[] = R"PY(
import datetime, vobject
def H(s): return str(s).encode('utf-8').hex()
def out(o, **kw):
    print('object=' + H(o.serialize()))
    for k, v in kw.items(): print(k + '=' + H(v))
    print('--')
c = vobject.vCard()
c.add('n').value = vobject.vcard.Name(family='Dupont-M\u00fcller', given='Zo\u00eb')
c.add('fn').value = 'Zo\u00eb Dupont'
t = c.add('tel'); t.value = '+33 6 12 34 56 78'; t.type_paramlist = ['CELL', 'PREF']
t = c.add('tel'); t.value = '01 40 00'; t.type_paramlist = ['WORK', 'VOICE']
c.add('email').value = 'zoe@example.org'
note = 'Note; ' + ',' * 36 + '\n' + '\u4e2d\u6587' * 5  # escapes fold the line
c.add('note').value = note
out(c, family='Dupont-M\u00fcller', given='Zo\u00eb', fn='Zo\u00eb Dupont', tel0='+33612345678|3|0', tel1='014000|2|7',
    default='0', email='zoe@example.org', note=note[:50])
c = vobject.vCard()
c.add('n').value = vobject.vcard.Name(family='Lee')
c.add('fn').value = 'Lee'
t = c.add('tel'); t.value = '555'; t.type_paramlist = ['HOME']
t = c.add('tel'); t.value = '777'; t.type_paramlist = ['FAX', 'PREF']
out(c, family='Lee', given='', fn='Lee', tel0='555|1|0', tel1='777|4|0', default='1', email='', note='')
cal = vobject.iCalendar()
e = cal.add('vevent')
e.add('dtstart').value = datetime.datetime(2005, 3, 9, 14, 0)
e.add('dtend').value = datetime.datetime(2005, 3, 9, 15, 30)
e.add('summary').value = 'Lunch \u00e0 deux'
e.add('description').value = 'A description long enough to be folded by the writer, with a comma'
e.add('location').value = 'Caf\u00e9'
e.add('class').value = 'PRIVATE'
e.add('categories').value = ['MEETING']
e.add('priority').value = '5'
out(cal, start='200503091400', end='200503091530', summary='Lunch \u00e0 deux',
    description='A description long enough to be folded by the writer, with a comma'[:50], location='Caf\u00e9',
    classification='1', category='1', priority='5', type='0')
cal = vobject.iCalendar()
e = cal.add('vtodo')
e.add('due').value = datetime.datetime(2005, 3, 7, 10, 30)
e.add('status').value = 'COMPLETED'
e.add('summary').value = 'Taxes'
out(cal, start='200503071030', end='000000000000', summary='Taxes', description='', location='',
    classification='0', category='0', priority='0', type='1')
)PY";

// Twelve digits, year to minutes: 9 March 2005, 14:00 gives "200503091400". A date of all zeros
// gives "000000000000", which is the end expected of the to-do.
std::string Date(const t_gda_DateBitField& d) {
  char b[40];
  std::snprintf(b, sizeof b, "%04u%02u%02u%02u%02u", d.Year(), d.Month(), d.Day(), d.Hour(), d.Minutes());
  return b;
}

// Each object brings its own text under "object" and the values expected of the parsed record
// under further keys. The first two are cards, the last two calendars, which fixes the bounds of
// both loops.
TEST(VfpPeer, ParserReadsVobjectObjects) {
  const std::string py = Interpreter();
  if (py.empty()) GTEST_SKIP() << "no python3 with vobject (Debian python3-vobject)";
  const std::string script = Script(kBuilder);
  const std::string out = RunCommand(py + " " + script + " 2>&1");
  std::remove(script.c_str());
  const std::vector<Object> got = Objects(out);
  ASSERT_EQ(got.size(), 4u) << out;
  for (size_t i = 0; i < 2; ++i) {
    Object x = got[i];
    const std::string& s = x["object"];
    t_PhoneBookExchange r = EmptyCard();
    vfp4_14ParseVcardStream(Bytes(s), static_cast<u16>(s.size()), &r);
    EXPECT_EQ(r.s_ctxtInfo.v_status, VFP_ST_USABLE) << s;
    EXPECT_EQ(Utf8(GetUcs2(r.a_lastNameUcs2)), x["family"]) << s;
    EXPECT_EQ(Utf8(GetUcs2(r.a_firstNameUcs2)), x["given"]) << s;
    EXPECT_EQ(Utf8(GetUcs2(r.a_formattedNameUcs2)), x["fn"]) << s;
    // The built note has 53 characters: "Note; " with 6, then 36 commas, a line break and 10
    // ideographs. The script expects note[:50], so the last 3 ideographs are cut.
    EXPECT_EQ(Utf8(GetUcs2(r.a_noteUcs2)), x["note"]) << s;
    EXPECT_EQ(std::string(r.a_email), x["email"]);
    for (int k = 0; k < 2; ++k) {
      const t_TelId& t = r.a_telIdentifier[k];
      // Spaces go from the number, and PREF is not stored as a type: "+33 6 12 34 56 78" with CELL
      // and PREF is expected as "+33612345678|3|0".
      EXPECT_EQ(std::string(t.a_telValue) + "|" + std::to_string(t.v_telTypeMain) + "|" +
                    std::to_string(t.v_telTypeSecond),
                x["tel" + std::to_string(k)])
          << s;
    }
    // PREF sets this index instead: it is on the first number of one card, giving 0, and on the
    // second number of the other, giving 1.
    EXPECT_EQ(std::to_string(r.v_defaultNumber), x["default"]);
  }
  for (size_t i = 2; i < 4; ++i) {
    Object x = got[i];
    const std::string& s = x["object"];
    t_OrganiserExchange r = EmptyEntry();
    const u8* p = Bytes(s);
    p = vfp4_15ParseVcalendarStream(p, static_cast<u16>(s.size()), &r);
    EXPECT_EQ(r.s_ctxtInfo.v_status, VFP_ST_USABLE) << s;
    // A DUE date lands in the start field, so the to-do expects 200503071030 here and zeros as its
    // end.
    EXPECT_EQ(Date(r.v_startDateTime), x["start"]) << s;
    EXPECT_EQ(Date(r.v_endDateTime), x["end"]) << s;
    EXPECT_EQ(Utf8(GetUcs2(r.a_summaryUcs2)), x["summary"]) << s;
    // The 66 characters sent are cut to 50, so the expected text stops at "the writ".
    EXPECT_EQ(Utf8(GetUcs2(r.a_descriptionUcs2)), x["description"]) << s;
    EXPECT_EQ(Utf8(GetUcs2(r.a_LocationUcs2)), x["location"]) << s;
    EXPECT_EQ(std::to_string(r.v_classification), x["classification"]);
    EXPECT_EQ(std::to_string(r.v_category), x["category"]);
    EXPECT_EQ(std::to_string(r.v_Priority), x["priority"]);
    EXPECT_EQ(std::to_string(r.v_type), x["type"]);
    // Only the built to-do carries a STATUS, COMPLETED, which is stored as 1.
    if (r.v_type == VFP_TYPE_TODO) {
      EXPECT_EQ(r.v_Status, 1);
    }
  }
}

}  // namespace
