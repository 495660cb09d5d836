// The organiser's calendar at 302 cards of weekly and monthly series: the
// next occurrence of every card after a date, and the alarm choice (each
// card's next occurrence, its alarm, the earliest kept), as the store runs
// them over its summaries.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "smo.h"

namespace {

std::vector<t_smo_SmartRecord> Cards() {
  std::vector<t_smo_SmartRecord> v;
  for (u32 i = 0; i < SMO_MAX_CARDS; ++i) {
    t_smo_CardRecord c;
    std::memset(&c, 0, sizeof c);
    c.v_CardType = SMO_CARD_MEETING;
    const t_gda_DateBitField s = gda_MakeDate(2004, 1 + i % 12, 1 + i % 28, 8 + i % 10, (i * 7) % 60);
    c.s_StartDateTime = s;
    c.s_EndDateTime = s;
    c.s_OriginDate = smo_MakeDate(s.Year(), s.Month(), s.Day());
    c.s_RepeatUntil = smo_MakeDate(2030, 12, 31);
    // Even cards weekly on one or two days, odd cards monthly.
    c.s_CardInfo = {static_cast<u8>(SMO_FLAG_ALARM | (i % 2 ? SMO_PERIOD_MONTHLY : SMO_PERIOD_WEEKLY)),
                    static_cast<u8>(i % 2 ? 0 : (1u << (i % 7)) | (1u << ((i + 3) % 7)))};
    c.s_AnticipateTime = {SMO_ANT_MINUTES, 15};
    t_smo_FmmRecord f;
    smo2_10MapiToFmm(&c, &f);
    t_smo_SmartRecord r;
    smo2_14Smart(&f, &r);
    v.push_back(r);
  }
  return v;
}

void NextOccurrence302(benchmark::State& state) {
  const std::vector<t_smo_SmartRecord> cards = Cards();
  const t_gda_DateBitField ref = gda_MakeDate(2011, 7, 13, 12, 0);
  for (auto _ : state) {
    u32 sum = 0;
    for (const t_smo_SmartRecord& c : cards) sum += smo2_50NextOccurrence(c, ref, false).Value();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(NextOccurrence302)->Unit(benchmark::kMicrosecond);

void EarliestAlarm302(benchmark::State& state) {
  const std::vector<t_smo_SmartRecord> cards = Cards();
  const t_gda_DateBitField ref = gda_MakeDate(2011, 7, 13, 12, 0);
  for (auto _ : state) {
    u32 best = 0xFFFFFFFF;
    for (const t_smo_SmartRecord& c : cards) {
      const t_gda_DateBitField a = smo2_55AlarmOf(smo2_50NextOccurrence(c, ref, false), c.s_AnticipateTime);
      if (a.Value() > ref.Value() && a.Value() < best) best = a.Value();
    }
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(EarliestAlarm302)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
