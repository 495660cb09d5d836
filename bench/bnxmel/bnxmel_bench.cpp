// A 360-note iMelody (octaves, flats and sharps, specifiers, staccato)
// decoded, timed and written as the player's words.
#include <benchmark/benchmark.h>

#include <string>

#include "bnxmel.h"

namespace {

std::string Melody() {
  static const char* const kNotes[] = {"*5c2", "&d3.", "#f1:", "*3a4;", "r2", "b0", "*6e5", "g3"};
  std::string t = "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nNAME:Bench\r\nBEAT:140\r\nSTYLE:S2\r\nMELODY:";
  // The pattern of eight notes runs 45 times to make 360.
  for (int i = 0; i < IMY_MAX_NOTES; ++i) t += kNotes[i % 8];
  return t + "\r\nEND:IMELODY\r\n";
}

void BM_Convert360Notes(benchmark::State& state) {
  const std::string t = Melody();
  u32 words[IMY_PLAYER_WORDS];
  for (auto _ : state) {
    u8 beat = 0;
    const IMelody_Type* d = Conv_IMelody(reinterpret_cast<const u8*>(t.data()), static_cast<u32>(t.size()), &beat);
    u16 n = 0;
    // The steps must keep this order: the decoded length and beat feed this copy, and the count it
    // leaves in n tells the conversion how many notes to write.
    const Melody_t* m = Copy2Composer(d, d->decoded_len, beat, &n);
    benchmark::DoNotOptimize(convert_note_format_repeat(words, IMY_PLAYER_WORDS, m, n));
    // Notes lost in decoding would shorten the work and flatter the time, so another count fails
    // the run.
    if (d->decoded_len != IMY_MAX_NOTES) state.SkipWithError("not 360 notes");
  }
}
BENCHMARK(BM_Convert360Notes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
