// Sound format recognition, and a 360-note iMelody (octaves, flats and
// sharps, modifiers, style 2) decoded, timed and packed into words.
#include <benchmark/benchmark.h>

#include <string>

#include "mmsmedia.h"

namespace {

// Repeats the eight kNotes entries in turn until MMSMEDIA_IMY_NOTES notes are written, 45 rounds
// for 360. Each entry must stay exactly one note or rest, with its modifiers inside the entry,
// because the benchmark compares the decoded count with the same constant.
std::string Melody() {
  static const char* const kNotes[] = {"*5c2", "&d3.", "#f1:", "*3a4;", "r2", "b0", "*6e5", "g3"};
  std::string t = "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nNAME:Bench\r\nBEAT:140\r\nSTYLE:S2\r\nMELODY:";
  for (int i = 0; i < MMSMEDIA_IMY_NOTES; ++i) t += kNotes[i % 8];
  return t + "\r\nEND:IMELODY\r\n";
}

void BM_RecogniseAndConvert360Notes(benchmark::State& state) {
  const std::string t = Melody();
  const u8* d = reinterpret_cast<const u8*>(t.data());
  const u32 n = static_cast<u32>(t.size());
  // Static storage keeps these buffers off the stack and shares them between runs. The conversion
  // output is read again by the copy step, whose notes are then packed into s_Words.
  static t_mmsmedia_IMelody s_Imy;
  static t_mmsmedia_Note s_Notes[MMSMEDIA_IMY_NOTES];
  static u32 s_Words[MMSMEDIA_AUDIO_WORDS];
  for (auto _ : state) {
    // SkipWithError marks the run as failed but does not leave the loop body, so the conversion
    // below still runs for that iteration.
    if (mmsmedia3_CheckSoundFormat(d, n) != MMSMEDIA_FORMAT_IMELODY) state.SkipWithError("not iMelody");
    u16 beat = 0;
    mmsmedia3_Conv_IMelody(d, n, &beat, &s_Imy);
    const u16 k = mmsmedia3_Copy2Composer(&s_Imy, s_Imy.decoded_len, beat, s_Notes, MMSMEDIA_IMY_NOTES);
    benchmark::DoNotOptimize(mmsmedia3_PackRepeat(s_Words, MMSMEDIA_AUDIO_WORDS, s_Notes, k));
    if (s_Imy.decoded_len != MMSMEDIA_IMY_NOTES) state.SkipWithError("not 360 notes");
  }
}
BENCHMARK(BM_RecogniseAndConvert360Notes)->Unit(benchmark::kMicrosecond);

void BM_RecogniseFormat(benchmark::State& state) {
  const std::string s[] = {"MMMD....", "MThd....", "#!AMR\n..", "BEGIN:IMELODY\r\n", "RIFF...."};
  for (auto _ : state)
    for (const std::string& x : s)
      benchmark::DoNotOptimize(mmsmedia3_CheckSoundFormat(reinterpret_cast<const u8*>(x.data()), static_cast<u32>(x.size())));
}
BENCHMARK(BM_RecogniseFormat);

}  // namespace

BENCHMARK_MAIN();
