// The DSP stand-in's speech path per 20 ms frame: the uplink (the
// microphone's tone encoded) and the downlink (a frame checked, queued,
// decoded to the earpiece), each beside its peer: the raw libgsm call on a
// ready buffer, and a plain copy of the frame's 160 samples.
#include <benchmark/benchmark.h>
#include <gsm.h>

#include <cmath>
#include <cstring>

#include "hostdsp.h"
#include "hostdsp9int.h"

namespace {

s16 ga_Tone[HOSTDSP_SPEECH_SAMPLES];
u8 ga_Frame[HOSTDSP_FR_FRAME];

void Prepare() {
  for (u32 i = 0; i < HOSTDSP_SPEECH_SAMPLES; ++i)
    ga_Tone[i] = static_cast<s16>(8192 * std::sin(2 * M_PI * 1000.0 * i / 8000.0));
  hostdsp_FrEncode(ga_Tone, ga_Frame);
}

void BM_StandInUplink(benchmark::State& state) {
  hostdsp_MicTone(1000);
  hostdsp9_SpeechStart(0);
  u8 type, n, f[HOSTDSP_FR_FRAME];
  for (auto _ : state) {
    hostdsp9_SpeechUplink(&type, f, &n);
    benchmark::DoNotOptimize(f);
  }
  hostdsp9_SpeechStop();
}

void BM_RawGsmEncode(benchmark::State& state) {
  Prepare();
  gsm g = gsm_create();
  s16 s[HOSTDSP_SPEECH_SAMPLES];
  u8 f[HOSTDSP_FR_FRAME];
  for (auto _ : state) {
    std::memcpy(s, ga_Tone, sizeof s);
    gsm_encode(g, s, f);
    benchmark::DoNotOptimize(f);
  }
  gsm_destroy(g);
}

void BM_StandInDownlink(benchmark::State& state) {
  Prepare();
  hostdsp_SpeechClear();
  hostdsp_KeepEarpiece(true);
  hostdsp9_SpeechStart(0);
  u32 fn = 0, i = 0;
  for (auto _ : state) {
    hostdsp_TakeSpeechFrame(HOSTDSP_VOICE_FR, ga_Frame, sizeof ga_Frame, fn);
    hostdsp9_SpeechBlock();
    fn = (fn + 4) % 2715648u;
    if ((++i & 0x3FFF) == 0) {  // the earpiece kept in bounds, out of the timing
      state.PauseTiming();
      hostdsp_SpeechClear();
      state.ResumeTiming();
    }
  }
  hostdsp9_SpeechStop();
  hostdsp_SpeechClear();
}

void BM_RawGsmDecode(benchmark::State& state) {
  Prepare();
  gsm g = gsm_create();
  s16 s[HOSTDSP_SPEECH_SAMPLES];
  for (auto _ : state) {
    gsm_decode(g, ga_Frame, s);
    benchmark::DoNotOptimize(s);
  }
  gsm_destroy(g);
}

void BM_PlainCopy(benchmark::State& state) {
  Prepare();
  s16 s[HOSTDSP_SPEECH_SAMPLES];
  for (auto _ : state) {
    std::memcpy(s, ga_Tone, sizeof s);
    benchmark::DoNotOptimize(s);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_StandInUplink);
BENCHMARK(BM_RawGsmEncode);
BENCHMARK(BM_StandInDownlink);
BENCHMARK(BM_RawGsmDecode);
BENCHMARK(BM_PlainCopy);

BENCHMARK_MAIN();
