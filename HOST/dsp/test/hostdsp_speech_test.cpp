// The DSP stand-in's speech path: WAV files with their errors, the full-rate
// codec, and the frames a speech channel takes and plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hostcpu.h"
#include "hostdsp.h"
#include "hostdsp9int.h"

namespace {

void Le(std::vector<u8>& b, u32 v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
}

// A WAV file: format tag, channels, rate, bits, then the samples.
std::vector<u8> Wav(u16 vp_Tag, u16 vp_Channels, u32 vp_Rate, u16 vp_Bits, const std::vector<s16>& s) {
  std::vector<u8> b = {'R', 'I', 'F', 'F'};
  Le(b, 36 + 2 * static_cast<u32>(s.size()), 4);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<u8>(c));
  Le(b, 16, 4), Le(b, vp_Tag, 2), Le(b, vp_Channels, 2), Le(b, vp_Rate, 4);
  Le(b, vp_Rate * vp_Channels * vp_Bits / 8, 4), Le(b, vp_Channels * vp_Bits / 8, 2), Le(b, vp_Bits, 2);
  for (char c : std::string("data")) b.push_back(static_cast<u8>(c));
  Le(b, 2 * static_cast<u32>(s.size()), 4);
  for (s16 v : s) Le(b, static_cast<u16>(v), 2);
  return b;
}

// The share of the signal's energy at vp_Hz (Goertzel, 8 kHz).
double Share(const s16* s, size_t n, double vp_Hz) {
  const double k = 2 * std::cos(2 * M_PI * vp_Hz / 8000.0);
  double a = 0, b = 0, e = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x = s[i];
    const double c = x + k * a - b;
    b = a, a = c, e += x * x;
  }
  const double p = a * a + b * b - k * a * b;
  return e > 0 ? 2 * p / (n * e) : 0;
}

std::vector<s16> Sine(double vp_Hz, size_t n) {
  std::vector<s16> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<s16>(8000 * std::sin(2 * M_PI * vp_Hz * i / 8000.0));
  return s;
}

TEST(HostDspWav, GoodFilesGiveTheirSamplesAndBadOnesTheReason) {
  const std::vector<s16> k_Samples = {1, -2, 32767, -32768};
  std::vector<s16> got;
  std::string why;
  const std::vector<u8> ok = Wav(1, 1, 8000, 16, k_Samples);
  ASSERT_TRUE(hostdsp_ParseWav(ok.data(), ok.size(), &got, &why)) << why;
  EXPECT_EQ(got, k_Samples);
  std::vector<u8> cut = ok;
  cut.resize(cut.size() - 1);
  std::vector<u8> no_data(ok.begin(), ok.begin() + 36);
  std::vector<u8> data_first = {'R', 'I', 'F', 'F', 12, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0, 0};
  std::vector<u8> short_fmt = ok;
  short_fmt[16] = 8;  // fmt chunk of 8 octets
  const struct {
    std::vector<u8> bytes;
    const char* why;
  } k_Bad[] = {
      {{}, "not a WAV file"},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a WAV file"},
      {Wav(1, 1, 44100, 16, k_Samples), "not 8 kHz mono (44100 Hz, 1 channel)"},
      {Wav(1, 2, 8000, 16, k_Samples), "not 8 kHz mono (8000 Hz, 2 channels)"},
      {Wav(1, 1, 8000, 8, k_Samples), "not 16-bit (8 bits a sample)"},
      {Wav(3, 1, 8000, 32, k_Samples), "not PCM (format 3)"},
      {cut, "cut short"},
      {no_data, "no data chunk"},
      {data_first, "no format chunk before the data"},
      {short_fmt, "bad format chunk (8 octets)"},
  };
  for (const auto& c : k_Bad) {
    why.clear();
    EXPECT_FALSE(hostdsp_ParseWav(c.bytes.data(), c.bytes.size(), &got, &why)) << c.why;
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
  }
  EXPECT_FALSE(hostdsp_ReadWav("/nonexistent/mic.wav", &got, &why));
  EXPECT_EQ(why, "cannot be read: No such file or directory");
}

TEST(HostDspSpeech, TheFullRateCodecKeepsATone) {
  for (double hz : {440.0, 1000.0}) {
    const std::vector<s16> in = Sine(hz, 50 * HOSTDSP_SPEECH_SAMPLES);
    std::vector<s16> out(in.size());
    for (size_t f = 0; f < 50; ++f) {
      u8 frame[HOSTDSP_FR_FRAME];
      hostdsp_FrEncode(&in[f * HOSTDSP_SPEECH_SAMPLES], frame);
      EXPECT_EQ(frame[0] >> 4, 0xD);  // the frame's signature
      ASSERT_TRUE(hostdsp_FrDecode(frame, &out[f * HOSTDSP_SPEECH_SAMPLES]));
    }
    // After the codec has settled, the tone holds most of the energy.
    const size_t from = 10 * HOSTDSP_SPEECH_SAMPLES;
    EXPECT_GT(Share(&out[from], out.size() - from, hz), 0.8) << hz;
    EXPECT_LT(Share(&out[from], out.size() - from, hz == 440.0 ? 1000.0 : 440.0), 0.05) << hz;
  }
  u8 bad[HOSTDSP_FR_FRAME] = {0x20};
  s16 s[HOSTDSP_SPEECH_SAMPLES];
  EXPECT_FALSE(hostdsp_FrDecode(bad, s));
}

class SpeechChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    hostdsp9_SpeechStop();
    hostdsp_SpeechClear();
    hostdsp_MicSilence();
    hostdsp_KeepEarpiece(true);
  }
  void TearDown() override { hostdsp9_SpeechStop(); }
  // The next uplink frame.
  std::vector<u8> Up() {
    u8 type = 0, n = 0, f[HOSTDSP_FR_FRAME + 8];
    if (!hostdsp9_SpeechUplink(&type, f, &n)) return {};
    EXPECT_EQ(type, HOSTDSP_VOICE_FR);
    return std::vector<u8>(f, f + n);
  }
};

TEST_F(SpeechChannel, FramesThatAreCutOfAnotherCodecOrOutOfOrderAreDroppedAndCounted) {
  hostdsp_MicTone(1000);
  u8 fr[HOSTDSP_FR_FRAME] = {0xD0};
  EXPECT_EQ(hostdsp_TakeSpeechFrame(HOSTDSP_VOICE_FR, fr, sizeof fr, 100), HOSTDSP_SPEECH_IDLE);
  EXPECT_TRUE(Up().empty());  // no channel, no frames
  hostdsp9_SpeechStart(0);
  u8 not_fr[HOSTDSP_FR_FRAME] = {0x20};
  const struct {
    u8 type;
    const u8* data;
    size_t n;
    u32 fn;
    t_hostdsp_SpeechDrop want;
  } k_Cases[] = {
      {HOSTDSP_VOICE_FR, fr, sizeof fr, 100, HOSTDSP_SPEECH_TAKEN},
      {HOSTDSP_VOICE_FR, fr, sizeof fr, 100, HOSTDSP_SPEECH_ORDER},  // the same frame again
      {HOSTDSP_VOICE_FR, fr, sizeof fr, 96, HOSTDSP_SPEECH_ORDER},   // an older one
      {HOSTDSP_VOICE_FR, fr, 32, 104, HOSTDSP_SPEECH_CUT},
      {HOSTDSP_VOICE_FR, fr, 0, 104, HOSTDSP_SPEECH_CUT},
      {HOSTDSP_VOICE_FR, not_fr, sizeof not_fr, 104, HOSTDSP_SPEECH_CUT},
      {HOSTDSP_VOICE_EFR, fr, 31, 104, HOSTDSP_SPEECH_CODEC},
      {HOSTDSP_VOICE_HR, fr, 14, 104, HOSTDSP_SPEECH_CODEC},
      {0x7F, fr, sizeof fr, 104, HOSTDSP_SPEECH_CODEC},
      {HOSTDSP_VOICE_FR, fr, sizeof fr, 104, HOSTDSP_SPEECH_TAKEN},
      {HOSTDSP_VOICE_FR, fr, sizeof fr, 2715647, HOSTDSP_SPEECH_ORDER},  // half a hyperframe back
      {HOSTDSP_VOICE_FR, fr, sizeof fr, 108, HOSTDSP_SPEECH_TAKEN},
  };
  u32 want[HOSTDSP_SPEECH_DROPS] = {};
  want[HOSTDSP_SPEECH_IDLE] = 1;
  for (const auto& c : k_Cases) {
    EXPECT_EQ(hostdsp_TakeSpeechFrame(c.type, c.data, c.n, c.fn), c.want) << c.fn << " " << c.n;
    ++want[c.want];
  }
  for (u8 w = 1; w < HOSTDSP_SPEECH_DROPS; ++w)
    EXPECT_EQ(hostdsp_SpeechDropped(static_cast<t_hostdsp_SpeechDrop>(w)), want[w]) << int{w};
  // Three taken frames play; the blocks after them are silence, nothing else.
  for (int i = 0; i < 5; ++i) hostdsp9_SpeechBlock();
  EXPECT_EQ(hostdsp_SpeechFramesPlayed(), 3u);
  ASSERT_EQ(hostdsp_EarpieceAudio().size(), 5u * HOSTDSP_SPEECH_SAMPLES);
  for (size_t i = 3 * HOSTDSP_SPEECH_SAMPLES; i < hostdsp_EarpieceAudio().size(); ++i)
    ASSERT_EQ(hostdsp_EarpieceAudio()[i], 0) << i;
  // More frames than wait before they are played: the oldest are late.
  for (u32 k = 0; k < 10; ++k)
    EXPECT_EQ(hostdsp_TakeSpeechFrame(HOSTDSP_VOICE_FR, fr, sizeof fr, 200 + 4 * k), HOSTDSP_SPEECH_TAKEN);
  EXPECT_EQ(hostdsp_SpeechDropped(HOSTDSP_SPEECH_LATE), 2u);
  // Without an earpiece file to keep, nothing is kept.
  const size_t kept = hostdsp_EarpieceAudio().size();
  hostdsp_KeepEarpiece(false);
  hostdsp9_SpeechBlock();
  EXPECT_EQ(hostdsp_EarpieceAudio().size(), kept);
  hostdsp_KeepEarpiece(true);
  hostdsp9_SpeechBlock();
  EXPECT_EQ(hostdsp_EarpieceAudio().size(), kept + HOSTDSP_SPEECH_SAMPLES);
  // Another codec's channel sends no frames and takes none.
  hostdsp9_SpeechStart(2);
  EXPECT_TRUE(Up().empty());
  EXPECT_EQ(hostdsp_TakeSpeechFrame(HOSTDSP_VOICE_FR, fr, sizeof fr, 300), HOSTDSP_SPEECH_CODEC);
}

TEST_F(SpeechChannel, TheMicrophoneReachesTheFarEarpiece) {
  struct Mic {
    const char* name;
    double hz;  // 0: silence
    bool file;
  } k_Mics[] = {{"tone", 1000, false}, {"file", 440, true}, {"silence", 0, false}};
  for (const Mic& m : k_Mics) {
    SetUp();
    if (m.file)
      hostdsp_MicSamples(Sine(m.hz, 40 * HOSTDSP_SPEECH_SAMPLES));  // 0.8 s, then silence
    else if (m.hz)
      hostdsp_MicTone(m.hz);
    hostdsp9_SpeechStart(0);
    // Each block's uplink frame comes back as the next downlink frame.
    for (u32 k = 0; k < 60; ++k) {
      const std::vector<u8> f = Up();
      ASSERT_EQ(f.size(), HOSTDSP_FR_FRAME) << m.name;
      ASSERT_EQ(hostdsp_TakeSpeechFrame(HOSTDSP_VOICE_FR, f.data(), f.size(), 1000 + 4 * k), HOSTDSP_SPEECH_TAKEN);
      hostdsp9_SpeechBlock();
    }
    hostdsp9_SpeechStop();
    hostdsp9_SpeechBlock();  // no channel: nothing to the earpiece
    const std::vector<s16>& e = hostdsp_EarpieceAudio();
    ASSERT_EQ(e.size(), 60u * HOSTDSP_SPEECH_SAMPLES) << m.name;
    EXPECT_EQ(hostdsp_SpeechFramesSent(), 60u);
    const size_t from = 10 * HOSTDSP_SPEECH_SAMPLES, to = 38 * HOSTDSP_SPEECH_SAMPLES;
    double energy = 0;
    for (size_t i = from; i < to; ++i) energy += static_cast<double>(e[i]) * e[i];
    if (m.hz == 0) {
      EXPECT_LT(energy / (to - from), 1000.0) << m.name;  // under -60 dBFS
      continue;
    }
    EXPECT_GT(Share(&e[from], to - from, m.hz), 0.8) << m.name;
    if (m.file) {  // the file has ended: silence once the decoder's echo (some 10 frames) dies away
      double tail = 0;
      for (size_t i = 52 * HOSTDSP_SPEECH_SAMPLES; i < e.size(); ++i) tail += static_cast<double>(e[i]) * e[i];
      EXPECT_LT(tail / (e.size() - 52 * HOSTDSP_SPEECH_SAMPLES), 1000.0);
    }
  }
  // A far end that joins late (its decoder fresh, the encoder long at a
  // tone of 8 samples a period) still hears the tone at its level.
  SetUp();
  hostdsp_MicTone(1000);
  hostdsp9_SpeechStart(0);
  for (u32 k = 0; k < 1500; ++k) ASSERT_EQ(Up().size(), HOSTDSP_FR_FRAME);
  for (u32 k = 0; k < 60; ++k) {
    const std::vector<u8> f = Up();
    ASSERT_EQ(hostdsp_TakeSpeechFrame(HOSTDSP_VOICE_FR, f.data(), f.size(), 4 * k), HOSTDSP_SPEECH_TAKEN);
    hostdsp9_SpeechBlock();
  }
  hostdsp9_SpeechStop();
  const std::vector<s16>& late = hostdsp_EarpieceAudio();
  double energy = 0;
  for (size_t i = 20 * HOSTDSP_SPEECH_SAMPLES; i < late.size(); ++i) energy += static_cast<double>(late[i]) * late[i];
  EXPECT_GT(std::sqrt(energy / (late.size() - 20 * HOSTDSP_SPEECH_SAMPLES)), 1000.0);  // above -30 dBFS
  EXPECT_GT(Share(&late[20 * HOSTDSP_SPEECH_SAMPLES], late.size() - 20 * HOSTDSP_SPEECH_SAMPLES, 1000), 0.7);
  // The earpiece's file reads back as it was played.
  const std::string path = ::testing::TempDir() + "earpiece.wav";
  ASSERT_TRUE(hostdsp_WriteEarpieceWav(path));
  std::vector<s16> back;
  std::string why;
  ASSERT_TRUE(hostdsp_ReadWav(path, &back, &why)) << why;
  EXPECT_EQ(back, hostdsp_EarpieceAudio());
  std::remove(path.c_str());
}

}  // namespace
