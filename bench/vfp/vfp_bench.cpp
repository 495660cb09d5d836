// vCard and vCalendar objects written and parsed per second: 303 cards and
// 302 entries (accented, CJK and plain texts, one to five numbers, every
// kind of date line), beside python3-vobject reading the same bytes
// (counter python_objects_per_s, where vobject is installed).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "vfptest.h"

namespace {

// Rate multiplies the iterations by these counts, so each builder below must yield exactly one
// object per count.
constexpr int kCards = 303;
constexpr int kEntries = 302;

// Every field follows from the index i alone, so the writing, parsing and Python measurements work
// on the same cards. Card 7, for example, has last name kNames[2] followed by 'H', first name
// kNames[4], three numbers, an email and no note.
std::vector<t_PhoneBookExchange> Cards() {
  static const std::u16string kNames[] = {u"Martin", u"M\u00fcller", u"\u4e2d\u6587", u"O'Brien-Smith", u"Zo\u00eb"};
  std::vector<t_PhoneBookExchange> v;
  for (int i = 0; i < kCards; ++i) {
    t_PhoneBookExchange r = EmptyCard();
    VFP_SET(r.a_lastNameUcs2, kNames[i % 5] + static_cast<char16_t>(u'A' + i % 26));
    VFP_SET(r.a_firstNameUcs2, kNames[(i + 2) % 5]);
    for (int k = 0; k <= i % 5; ++k) {
      // The step of 7 per card is larger than the highest k (4), so no two numbers in the set are
      // equal.
      const std::string n = "+336" + std::to_string(10000000 + i * 7 + k);
      SetTel(r, static_cast<u8>(k), n.c_str(), static_cast<u8>(1 + (i + k) % 7), k == 1 ? VFP_TEL_VOICE : 0);
    }
    // Slot 0 is filled on every card, as the loop above runs at least once; each sixth card (5,
    // 11, 17...) has no default number.
    r.v_defaultNumber = static_cast<u8>(i % 6 == 5 ? VFP_NO_DEFAULT : 0);
    if (i % 2) std::snprintf(r.a_email, sizeof r.a_email, "person%d@example.org", i);
    if (i % 3 == 0) VFP_SET(r.a_noteUcs2, u"Call after 6pm, caf\u00e9 = ok");
    r.v_luid = static_cast<u16>(i);
    v.push_back(r);
  }
  return v;
}

std::vector<t_OrganiserExchange> Entries() {
  std::vector<t_OrganiserExchange> v;
  for (int i = 0; i < kEntries; ++i) {
    t_OrganiserExchange r = EmptyEntry();
    r.v_type = static_cast<u8>(i % 3 == 2 ? VFP_TYPE_TODO : VFP_TYPE_EVENT);
    // Days stay within 1 to 28, so the date exists in every month.
    r.v_startDateTime = gda_MakeDate(2005, 1 + i % 12, 1 + i % 28, i % 24, (i * 5) % 60);
    r.v_endDateTime = gda_MakeDate(2005, 1 + i % 12, 1 + i % 28, (i + 1) % 24, (i * 5) % 60);
    // Only odd entries get an alarm, on the full hour of their start: entry 1 starts at 01:05 and
    // rings at 01:00.
    if (i % 2) r.v_alarmDateTime = gda_MakeDate(2005, 1 + i % 12, 1 + i % 28, i % 24, 0);
    r.v_recurrencePeriod = static_cast<u8>(i % 5);
    // An end date goes only with a recurrence, and lies after every start, as those are all in
    // 2005.
    if (r.v_recurrencePeriod) r.v_reccurenceEndDate = gda_MakeDate(2006, 12, 31);
    r.v_category = static_cast<u8>(r.v_type == VFP_TYPE_EVENT ? i % 4 : 0);
    r.v_classification = static_cast<u8>(i % 3);
    r.v_Priority = static_cast<u8>(i % 4);
    r.v_luid = static_cast<u16>(i);
    VFP_SET(r.a_summaryUcs2, i % 4 ? u"Budget review" : u"R\u00e9union \u4e2d");
    if (i % 2) VFP_SET(r.a_descriptionUcs2, u"Bring the figures; room booked");
    if (i % 3) VFP_SET(r.a_LocationUcs2, u"Room 4");
    v.push_back(r);
  }
  return v;
}

// 262144 bytes for a whole set, about 865 for each card.
constexpr size_t kBuffer = 1 << 18;
// Space left for one call (the calls take at most 65535 bytes).
u16 Left(const u8* p, const u8* e) { return static_cast<u16>(e - p < 0xFFFF ? e - p : 0xFFFF); }

// Cards one after the other; each entry in a calendar of its own.
u8* WriteAllCards(std::vector<t_PhoneBookExchange>& v, u8* p, u8* e) {
  // Each call returns the end of what it wrote, which is where the next card begins.
  for (t_PhoneBookExchange& r : v) p = vfp2_20FormatVcard(p, Left(p, e), &r);
  return p;
}

u8* WriteAllEntries(std::vector<t_OrganiserExchange>& v, u8* p, u8* e) {
  // Start and end of a sequence share this state, so the three calls must keep their order for
  // each entry.
  u8 st = 0;
  for (t_OrganiserExchange& r : v) {
    p = vfp3_21StartVcalendarSequence(p, Left(p, e), &st);
    p = vfp3_20FormatVcalendar(p, Left(p, e), &r);
    p = vfp3_22EndVcalendarSequence(p, Left(p, e), &st);
  }
  return p;
}

std::string CardBytes() {
  std::vector<t_PhoneBookExchange> v = Cards();
  std::vector<u8> b(kBuffer);
  const u8* p = WriteAllCards(v, b.data(), b.data() + b.size());
  // Only the bytes up to p are returned; the unused rest of the buffer must not reach the parsers.
  return std::string(reinterpret_cast<const char*>(b.data()), static_cast<size_t>(p - b.data()));
}

std::string EntryBytes() {
  std::vector<t_OrganiserExchange> v = Entries();
  std::vector<u8> b(kBuffer);
  const u8* p = WriteAllEntries(v, b.data(), b.data() + b.size());
  return std::string(reinterpret_cast<const char*>(b.data()), static_cast<size_t>(p - b.data()));
}

// vobject's objects per second on the same bytes (0 without it).
double Python(const std::string& bytes) {
  std::string py;
  for (const char* p : {"/usr/bin/python3", "python3"})
    if (py.empty() && std::system((std::string(p) + " -c 'import vobject' >/dev/null 2>&1").c_str()) == 0) py = p;
  if (py.empty()) return 0;
  const std::string path = "/tmp/vfp_bench_" + std::to_string(getpid());
  // The temporary stream closes at the end of the statement, so the bytes are on file before
  // Python opens it.
  std::ofstream(path, std::ios::binary) << bytes;
  // Each line is decoded by the charset named before its first colon. A card counts as one object,
  // a calendar as its events and to-dos; the fastest of three runs gives the rate.
  const std::string script =
      "import sys, timeit, vobject\n"
      "t = '\\r\\n'.join(l.decode('utf-8' if b'CHARSET=UTF-8' in l.split(b':')[0].upper() else 'latin-1')"
      " for l in open(sys.argv[1], 'rb').read().split(b'\\r\\n'))\n"
      "n = sum(max(1, len(o.contents.get('vevent', [])) + len(o.contents.get('vtodo', [])))"
      " for o in vobject.readComponents(t))\n"
      "r = min(timeit.repeat(lambda: list(vobject.readComponents(t)), number=1, repeat=3))\n"
      "print(n / r)\n";
  const std::string sp = path + ".py";
  std::ofstream(sp) << script;
  FILE* f = popen((py + " " + sp + " " + path + " 2>/dev/null").c_str(), "r");
  double v = 0;
  if (f != nullptr) {
    if (std::fscanf(f, "%lf", &v) != 1) v = 0;
    pclose(f);
  }
  std::remove(path.c_str());
  std::remove(sp.c_str());
  return v;
}

// One iteration handles a whole set of n objects: 10 iterations over 303 cards in 2 s give 1515
// per second.
void Rate(benchmark::State& state, int n) {
  state.counters["objects_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
}

void BM_WriteVcards(benchmark::State& state) {
  // Built before the timed loop, so that only the writing is measured.
  std::vector<t_PhoneBookExchange> cards = Cards();
  std::vector<u8> b(kBuffer);
  for (auto _ : state) benchmark::DoNotOptimize(WriteAllCards(cards, b.data(), b.data() + b.size()));
  Rate(state, kCards);
}
BENCHMARK(BM_WriteVcards);

void BM_ParseVcards(benchmark::State& state) {
  const std::string s = CardBytes();
  for (auto _ : state) {
    t_PhoneBookExchange r = EmptyCard();
    const u8* p = Bytes(s);
    const u8* e = p + s.size();
    // Objects are parsed back to back into one record, cleared after each; the loop ends only if
    // each call moves p on.
    while (p < e) {
      p = vfp4_14ParseVcardStream(p, Left(p, e), &r);
      vfp4_06ClearSaveContextPhoneBookExchangeRecord(&r);
    }
    benchmark::DoNotOptimize(r);
  }
  Rate(state, kCards);
  // The library may call this function several times while it settles the iteration count; the
  // static runs Python once, outside the timed loop.
  static const double s_Python = Python(s);
  if (s_Python > 0) state.counters["python_objects_per_s"] = s_Python;
}
BENCHMARK(BM_ParseVcards);

void BM_WriteVcalendars(benchmark::State& state) {
  std::vector<t_OrganiserExchange> entries = Entries();
  std::vector<u8> b(kBuffer);
  for (auto _ : state) benchmark::DoNotOptimize(WriteAllEntries(entries, b.data(), b.data() + b.size()));
  Rate(state, kEntries);
}
BENCHMARK(BM_WriteVcalendars);

void BM_ParseVcalendars(benchmark::State& state) {
  const std::string s = EntryBytes();
  for (auto _ : state) {
    t_OrganiserExchange r = EmptyEntry();
    const u8* p = Bytes(s);
    const u8* e = p + s.size();
    // Each entry was written in a calendar of its own, so one call per calendar is expected to
    // yield one entry.
    while (p < e) {
      p = vfp4_15ParseVcalendarStream(p, Left(p, e), &r);
      vfp4_07ClearSaveContextOrganiserExchangeRecord(&r);
    }
    benchmark::DoNotOptimize(r);
  }
  Rate(state, kEntries);
  static const double s_Python = Python(s);
  if (s_Python > 0) state.counters["python_objects_per_s"] = s_Python;
}
BENCHMARK(BM_ParseVcalendars);

}  // namespace

BENCHMARK_MAIN();
