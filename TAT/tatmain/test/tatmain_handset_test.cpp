// The whole handset with a PC on UART0: whole kernel messages in
// serial-link frames through the serial link and the medium interface
// switch to the factory-test process, and its answers back the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "din0start.h"
#include "harness.h"
#include "hostdsp.h"
#include "hostdspair.h"
#include "hostuart.h"
#include "sl3.h"
#include "tataudio.h"
#include "tatmain.h"

namespace {

using Bytes = std::vector<u8>;

Bytes Frame(const Bytes& data) {
  Bytes f(data.size() + 5);
  sl305_03BuildFrame(SL3_TYPE_TAT, data.data(), static_cast<u16>(data.size()), f.data());
  return f;
}

// The data of the factory-test frames among the bytes the PC received.
std::vector<Bytes> TatFrames(const Bytes& in) {
  std::vector<Bytes> out;
  for (size_t i = 0; i + 5 <= in.size(); ++i) {
    if (in[i] != SL3_FRAME_START || in[i + 1] != SL3_TYPE_TAT) continue;
    const size_t n = size_t(in[i + 2]) << 8 | in[i + 3];
    if (i + 5 + n > in.size()) break;
    if (sl305_02ComputeChecksum(&in[i], static_cast<u16>(n)) != in[i + 4 + n]) continue;
    out.emplace_back(in.begin() + i + 4, in.begin() + i + 4 + n);
    i += 4 + n;
  }
  return out;
}

// A command as the PC writes it: big-endian header from the switch to TAT.
Bytes Command(t_OperationType op, const Bytes& body) {
  const u16 n = static_cast<u16>(8 + body.size());
  Bytes m = {u8(n >> 8), u8(n), 0, PROCESS_MIS, 0, PROCESS_TAT, u8(op >> 8), u8(op)};
  m.insert(m.end(), body.begin(), body.end());
  return m;
}

u16 Be16(const Bytes& b, size_t at) { return static_cast<u16>(b.at(at) << 8 | b.at(at + 1)); }
u32 Be32(const Bytes& b, size_t at) { return u32(Be16(b, at)) << 16 | Be16(b, at + 2); }

class FactoryTestPc : public ::testing::Test {
 protected:
  void Boot(int answer) {
    harness::Options o;
    o.boot_answer = answer;
    h = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(h->PowerOn());
    h->RunFor(2'000'000'000ull);
    first = TatFrames(h->UartTake(0));
  }
  // Sends one command and returns the answers of TAT that came back (the
  // PC also gets the General Defense reports in factory-test frames).
  std::vector<Bytes> Ask(t_OperationType op, const Bytes& body) {
    h->UartSend(0, Frame(Command(op, body)));
    h->RunFor(200'000'000);
    std::vector<Bytes> out;
    for (Bytes& f : TatFrames(h->UartTake(0)))
      if (f.size() >= 8 && f[3] == PROCESS_TAT) out.push_back(std::move(f));
    return out;
  }
  std::unique_ptr<harness::Handset> h;
  std::vector<Bytes> first;
};

TEST_F(FactoryTestPc, ReportThenRamCommandsAndSilence) {
  Boot(DIN_ANSWER_TAT);
  ASSERT_EQ(first.size(), 1u);
  const Bytes& r = first[0];
  ASSERT_EQ(r.size(), 40u);
  EXPECT_EQ(Be16(r, 0), 40);
  EXPECT_EQ(Be16(r, 2), PROCESS_ENV);
  EXPECT_EQ(Be16(r, 4), PROCESS_MIS);
  EXPECT_EQ(Be16(r, 6), TAT_BACKGROUND_LOOP_REQ);
  EXPECT_EQ(Be32(r, 8), TATMAIN_BGLF);
  EXPECT_EQ(Be32(r, 16), v_hm_HighProductSoftwareVersion);
  EXPECT_EQ(Be32(r, 20), v_hm_LowProductSoftwareVersion);

  std::vector<Bytes> a = Ask(TAT_MAIN_REQ, {0x69, 0x40, 0, 0, 0, 1, 0, 0x40});  // 65,600 bytes
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(a[0].size(), 20u);
  EXPECT_EQ(Be16(a[0], 2), PROCESS_TAT);
  EXPECT_EQ(Be16(a[0], 4), PROCESS_MIS);
  EXPECT_EQ(Be16(a[0], 6), TATMAIN_ALLOCATE_RAM_ANSWER);
  const u32 address = Be32(a[0], 8);
  EXPECT_NE(address, 0u);
  EXPECT_EQ(Be32(a[0], 12), 65'600u);
  EXPECT_EQ(a[0][16], TAT_ERR_NONE);

  const Bytes free = {0x69, 0x50, 0, 0, u8(address >> 24), u8(address >> 16), u8(address >> 8), u8(address)};
  for (u8 want : {TAT_ERR_NONE, TAT_ERR_RELEASE}) {
    a = Ask(TAT_MAIN_REQ, free);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(Be16(a[0], 6), TATMAIN_FREE_RAM_ANSWER);
    EXPECT_EQ(a[0].at(8), want);
  }
  EXPECT_TRUE(Ask(TAT_MAIN_REQ, {0x69, 0x28}).empty());
  a = Ask(TAT_MAIN_REQ, free);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].at(8), TAT_ERR_RELEASE);
  // A typo of the PC does not stop the handset.
  a = Ask(TAT_MAIN_REQ, {0x69, 0x60});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(Be16(a[0], 6), TAT_UNKNOWN_EVENT_IND);
  EXPECT_TRUE(h->Powered());
  EXPECT_EQ(h->Resets(), 0u);
}

// A normal start (the customer start, b0, stops on an unhandled interrupt
// before the PC can ask: left to its owner).
TEST_F(FactoryTestPc, NormalStartAnswersOnlyTheUnknownEvent) {
  Boot(-1);
  std::vector<Bytes> a = Ask(TAT_MAIN_REQ, {0x69, 0x40, 0, 0, 0, 0, 0, 0x40});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].size(), 8u);
  EXPECT_EQ(Be16(a[0], 6), TAT_UNKNOWN_EVENT_IND);
}

// The UART1 loop test: with the loop-back plug the frame comes back through
// the serial link at once; without it the test ends by its time-out.
TEST_F(FactoryTestPc, Uart1LoopAnswersWithThePlugAndTimesOutWithout) {
  Boot(DIN_ANSWER_TAT);
  hostuart_SetLoopPlug(1, true);
  std::vector<Bytes> a = Ask(TAT_SC_REQ, {0x6F, 0xB0});
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(Be16(a[0], 6), 0x6FB0);
  EXPECT_EQ(a[0].at(8), TAT_ERR_NONE);
  EXPECT_EQ(Be16(a[1], 6), 0x6FB8);
  EXPECT_EQ(Be16(a[1], 4), PROCESS_MIS);
  EXPECT_EQ(a[1].at(8), TAT_ERR_NONE);
  // Ended for good: no time-out follows, and the test can run again.
  h->RunFor(4'000'000'000ull);
  EXPECT_TRUE(TatFrames(h->UartTake(0)).empty());
  hostuart_SetLoopPlug(1, false);
  a = Ask(TAT_SC_REQ, {0x6F, 0xB0});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(Be16(a[0], 6), 0x6FB0);
  h->RunFor(4'000'000'000ull);
  a = TatFrames(h->UartTake(0));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(Be16(a[0], 6), 0x6FB8);
  EXPECT_EQ(a[0].at(8), TAT_ERR_TIMEOUT);
  EXPECT_TRUE(h->Powered());
  EXPECT_EQ(h->Resets(), 0u);
}

TEST_F(FactoryTestPc, WatchdogTestRestartsTheHandset) {
  Boot(DIN_ANSWER_TAT);
  Ask(TAT_MAIN_REQ, {0x69, 0x30});
  EXPECT_EQ(h->Resets(), 1u);
}

// A scenario with a DC-offset slot, a power slot and a transmit slot runs
// on the DSP stand-in: the offsets it is given and the carrier's level come
// back to the PC through the main family's results.
TEST_F(FactoryTestPc, RfScenarioMeasuresThroughTheDspStandIn) {
  Boot(DIN_ANSWER_TAT);
  hostdsp_SetDcOffset(12, -34, 56, -78);
  Bytes cfg(120, 0);
  cfg[0] = 0x6D;
  cfg[1] = 0x90;
  for (u8 s = 0; s < 8; ++s) cfg[100 + s] = 255;
  cfg[100] = 1;           // slot 0: DC offset, band 1
  cfg[4 + 6] = 1;
  cfg[101] = 2;           // slot 1: power on ARFCN 60
  cfg[4 + 12 + 1] = 60;
  cfg[103] = 6;           // slot 3: normal transmit burst, ARFCN 60, level 10
  cfg[4 + 36 + 1] = 60;
  cfg[4 + 36 + 2] = 10;
  auto Only = [](const std::vector<Bytes>& got, u16 op) {
    std::vector<Bytes> out;
    for (const Bytes& b : got)
      if (Be16(b, 6) == op) out.push_back(b);
    return out;
  };
  std::vector<Bytes> a = Only(Ask(TAT_RF_REQ, cfg), 0x6D90);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0][8], 0);
  hostdsp_ClearRadioJobs();
  a = Only(Ask(TAT_RF_REQ, {0x6D, 0x98, 3, 0, 0}), 0x6D98);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0][8], 0);
  // Every frame from the start puts a burst of slot 3 on ARFCN 60.
  std::vector<u64> frames;
  for (const t_hostdsp_RadioJob& j : hostdsp_RadioJobs())
    if (j.v_Tx && j.v_Carrier == 60) frames.push_back(j.v_Frame);
  ASSERT_GE(frames.size(), 20u);  // 200 ms
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], frames[i - 1] + 1);
  a = Only(Ask(TAT_RF_REQ, {0x6D, 0x10, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 0}), 0x6D10);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(a[0].size(), 24u);
  EXPECT_EQ(a[0][8], 0);
  EXPECT_EQ(s16(Be16(a[0], 12)), 12);
  EXPECT_EQ(s16(Be16(a[0], 14)), -34);
  EXPECT_EQ(s16(Be16(a[0], 16)), 56);
  EXPECT_EQ(s16(Be16(a[0], 18)), -78);
  a = Only(Ask(TAT_RF_REQ, {0x6D, 0x20, 0, 0, 0, 0, 0, 25, 0, 60, 0, 0, 0, 3, 0xC4}), 0x6D20);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(a[0].size(), 80u);
  EXPECT_EQ(a[0][8], 0);
  const s16 vl_Min = s16(Be16(a[0], 20)), vl_Average = s16(Be16(a[0], 22)), vl_Max = s16(Be16(a[0], 24));
  EXPECT_LT(vl_Average, 0);
  EXPECT_LE(vl_Min, vl_Average);
  EXPECT_LE(vl_Average, vl_Max);
  EXPECT_EQ(s16(Be16(a[0], 76)), vl_Average);  // the only measured slot
  EXPECT_EQ(Be16(a[0], 12), 0);                 // slot 0 not measured
  // A power programmed on the DSP stand-in for slot 1 in place of the air's.
  for (s16 level8 : {s16(-560), s16(-400)}) {
    hostdsp_SetSlotPower(1, level8);
    a = Only(Ask(TAT_RF_REQ, {0x6D, 0x20, 0, 0, 0, 0, 0, 25, 0, 60, 0, 0, 0, 3, 0xC4}), 0x6D20);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0][8], 0);
    for (size_t at : {20, 22, 24, 76}) EXPECT_EQ(s16(Be16(a[0], at)), level8) << at;
  }
  hostdsp_ClearSlotPower();
  // Interference on slots 4 and 5 (one DSP job for both), each slot's level
  // programmed on the stand-in.
  Bytes interf(120, 0);
  interf[0] = 0x6D;
  interf[1] = 0x90;
  for (u8 s = 0; s < 8; ++s) interf[100 + s] = 255;
  for (u8 s : {4, 5}) {
    interf[100 + s] = 9;
    interf[4 + 12 * s + 1] = 60;
  }
  a = Only(Ask(TAT_RF_REQ, interf), 0x6D90);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0][8], 0);
  hostdsp_SetSlotInterference(4, -480);
  hostdsp_SetSlotInterference(5, -320);
  a = Only(Ask(TAT_RF_REQ, {0x6D, 0x20, 0, 0, 0, 0, 0, 25, 0, 60, 0, 0, 0, 3, 0xC4}), 0x6D20);
  hostdsp_ClearSlotInterference();
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(a[0].size(), 80u);
  EXPECT_EQ(a[0][8], 0);
  for (size_t at : {44, 46, 48}) EXPECT_EQ(s16(Be16(a[0], at)), -480) << at;
  for (size_t at : {52, 54, 56}) EXPECT_EQ(s16(Be16(a[0], at)), -320) << at;
}

// An audio command body: sub-command, codec words (side gain at 7, receive
// volume at 8), tone, time slots, amplifier.
Bytes Audio(u16 sub, u8 side = 0, u8 rxvol = 0x20, s16 cos = 0, s16 sin = 0, u16 vol = 0, u8 freq = 0) {
  return {0x6B, 0x00, u8(sub >> 8), u8(sub), 0, 3, 1, 1, 8, 8, 7, side, rxvol,
          0, 0, 0, u8(u16(cos) >> 8), u8(cos), u8(u16(sin) >> 8), u8(sin), u8(vol >> 8), u8(vol), 0, freq, 2, 0, 0, 0,
          1, 0, 0, 0};
}

// Frequency by zero crossings and RMS of a stretch of rendered audio.
struct Sound {
  double hz, rms;
};
Sound Measure(const std::vector<s16>& a, size_t from, size_t to) {
  size_t crossings = 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) {
    sum += double(a[i]) * a[i];
    if (i > from && (a[i - 1] < 0) != (a[i] < 0)) ++crossings;
  }
  return {crossings * 8000.0 / 2 / double(to - from), std::sqrt(sum / double(to - from))};
}

std::string Output(const std::string& cmd) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 256> b;
  while (fgets(b.data(), b.size(), p)) out += b.data();
  pclose(p);
  return out;
}

// The PC closes the audio loop: a 440 Hz microphone input comes out at the
// receive volume, through the side-tone path at the side gain, and the
// output is silent once the loop is off, also when it is switched off
// before its frame routine has started it.
TEST_F(FactoryTestPc, AudioLoopRendersTheMicrophoneAndStopsForGood) {
  Boot(DIN_ANSWER_TAT);
  std::vector<s16> mic(8000 * 6);
  for (size_t i = 0; i < mic.size(); ++i) mic[i] = s16(std::lround(8000 * std::sin(2 * M_PI * 440 * i / 8000.0)));
  hostdsp_SetMicInput(mic);
  struct Case {
    u16 on, off;
    u8 side, rxvol;
    double rms;
  };
  for (const Case& c : {Case{TATAUDIO_LOOP_ON, TATAUDIO_LOOP_OFF, 0, 0x10, 8000 / M_SQRT2 / 2},
                        Case{TATAUDIO_LOOP_ON_SIDE_TONE, TATAUDIO_LOOP_OFF_MUTE, 8, 0x20, 8000 / M_SQRT2 / 4},
                        Case{TATAUDIO_SIDE_TONE_ON, TATAUDIO_LOOP_OFF, 16, 0x20, 8000 / M_SQRT2 / 2}}) {
    SCOPED_TRACE(c.on);
    const u64 starts = hostdsp_LoopStarts();
    std::vector<Bytes> a = Ask(TAT_AUDIO_REQ, Audio(c.on, c.side, c.rxvol));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(Be16(a[0], 6), TATAUDIO_LOOP);
    EXPECT_EQ(a[0][8], TAT_ERR_NONE);
    EXPECT_TRUE(hostdsp_LoopOn());
    const size_t on = hostdsp_LoopAudio().size();
    h->RunFor(300'000'000);
    const size_t off = hostdsp_LoopAudio().size();
    a = Ask(TAT_AUDIO_REQ, Audio(c.off));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0][8], TAT_ERR_NONE);
    EXPECT_FALSE(hostdsp_LoopOn());
    EXPECT_EQ(hostdsp_LoopStarts(), starts + 1);
    const std::vector<s16>& out = hostdsp_LoopAudio();
    const Sound s = Measure(out, on, off);
    EXPECT_NEAR(s.hz, 440, 440 * 0.02);
    EXPECT_NEAR(s.rms, c.rms, c.rms * 0.02);
    const size_t end = out.size();
    h->RunFor(100'000'000);
    const std::vector<s16>& later = hostdsp_LoopAudio();
    ASSERT_GT(later.size(), end + 700);
    // The stop lands within the off command's 200 ms; silence from then on.
    EXPECT_TRUE(std::all_of(later.begin() + end, later.end(), [](s16 v) { return v == 0; }));
  }
  // On and off in one burst of the PC: the routine goes with the loop.
  const u64 starts = hostdsp_LoopStarts();
  Bytes two = Frame(Command(TAT_AUDIO_REQ, Audio(TATAUDIO_LOOP_ON)));
  const Bytes off = Frame(Command(TAT_AUDIO_REQ, Audio(TATAUDIO_LOOP_OFF)));
  two.insert(two.end(), off.begin(), off.end());
  const size_t from = hostdsp_LoopAudio().size();
  h->UartSend(0, two);
  h->RunFor(500'000'000);
  EXPECT_EQ(hostdsp_LoopStarts(), starts);
  const std::vector<s16>& out = hostdsp_LoopAudio();
  EXPECT_TRUE(std::all_of(out.begin() + from, out.end(), [](s16 v) { return v == 0; }));
}

// The coefficient generator's 1 kHz tone as rendered by the DSP stand-in,
// measured by sox: it sounds until the tone-off command.
TEST_F(FactoryTestPc, ToneOnOneKilohertzMeasuredBySox) {
  if (Output("command -v sox").find("sox") == std::string::npos) GTEST_SKIP() << "sox is not installed";
  Boot(DIN_ANSWER_TAT);
  const size_t from = hostdsp_ToneAudio().size();
  const s16 c = s16(std::lround(32767 * std::cos(M_PI / 4))), s = s16(std::lround(32767 * std::sin(M_PI / 4)));
  std::vector<Bytes> a = Ask(TAT_AUDIO_REQ, Audio(TATAUDIO_TONE_ON, 0, 0x20, c, s, 0x2000, TATAUDIO_COEFFICIENT_TONE));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0][8], TAT_ERR_NONE);
  h->RunFor(500'000'000);
  EXPECT_TRUE(hostdsp_TonePlaying());
  a = Ask(TAT_AUDIO_REQ, Audio(TATAUDIO_TONE_OFF));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0][8], TAT_ERR_NONE);
  EXPECT_FALSE(hostdsp_TonePlaying());
  const size_t end = hostdsp_ToneAudio().size();
  EXPECT_NEAR(double(end - from), 8000 * 0.7, 8000 * 0.25);  // on for 0.7 s, give or take the frame steps
  h->RunFor(100'000'000);
  EXPECT_EQ(hostdsp_ToneAudio().size(), end);
  const std::string wav = "/tmp/tatmain_tone_" + std::to_string(getpid()) + ".wav";
  ASSERT_TRUE(hostdsp_WriteToneWav(wav, from));
  // sox's rough frequency reads low near a quarter of the sample rate: measured at 48 kHz.
  const std::string stat = Output("sox " + wav + " -n trim 0.05 0.3 rate 48k stat");
  std::remove(wav.c_str());
  const size_t at = stat.find("Rough   frequency:");
  ASSERT_NE(at, std::string::npos) << stat;
  EXPECT_NEAR(std::stod(stat.substr(at + 18)), 1000, 20) << stat;
  const size_t rms = stat.find("RMS     amplitude:");
  ASSERT_NE(rms, std::string::npos) << stat;
  EXPECT_NEAR(std::stod(stat.substr(rms + 18)), 0x2000 / 32768.0 / M_SQRT2, 0.01) << stat;
}

// A 440 Hz file made by sox as the microphone: the loop's output, written
// by the DSP stand-in, measures 440 Hz at half the input's RMS (receive
// volume 0x10) and is silent after loop off.
TEST_F(FactoryTestPc, AudioLoopOfASoxFileMeasuredBySox) {
  if (Output("command -v sox").find("sox") == std::string::npos) GTEST_SKIP() << "sox is not installed";
  Boot(DIN_ANSWER_TAT);
  const std::string base = "/tmp/tatmain_loop_" + std::to_string(getpid());
  Output("sox -n -r 8000 -c 1 -b 16 " + base + "-in.wav synth 3 sine 440 vol 0.5");
  ASSERT_TRUE(hostdsp_LoadMicWav(base + "-in.wav"));
  std::vector<Bytes> a = Ask(TAT_AUDIO_REQ, Audio(TATAUDIO_LOOP_ON, 0, 0x10));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0][8], TAT_ERR_NONE);
  const size_t from = hostdsp_LoopAudio().size();
  h->RunFor(500'000'000);
  const size_t off = hostdsp_LoopAudio().size();
  a = Ask(TAT_AUDIO_REQ, Audio(TATAUDIO_LOOP_OFF));
  ASSERT_EQ(a.size(), 1u);
  h->RunFor(500'000'000);
  ASSERT_TRUE(hostdsp_WriteLoopWav(base + "-out.wav", from));
  const double on_s = double(off - from) / 8000;
  const std::string on = Output("sox " + base + "-out.wav -n trim 0 " + std::to_string(on_s - 0.05) + " rate 48k stat");
  const std::string after = Output("sox " + base + "-out.wav -n trim " + std::to_string(on_s + 0.2) + " stat");
  for (const char* f : {"-in.wav", "-out.wav"}) std::remove((base + f).c_str());
  const size_t hz = on.find("Rough   frequency:"), rms = on.find("RMS     amplitude:");
  ASSERT_NE(hz, std::string::npos) << on;
  ASSERT_NE(rms, std::string::npos) << on;
  EXPECT_NEAR(std::stod(on.substr(hz + 18)), 440, 440 * 0.02) << on;
  EXPECT_NEAR(std::stod(on.substr(rms + 18)), 0.5 / M_SQRT2 / 2, 0.01) << on;
  const size_t max = after.find("Maximum amplitude:");
  ASSERT_NE(max, std::string::npos) << after;
  EXPECT_EQ(std::stod(after.substr(max + 18)), 0.0) << after;
}

}  // namespace
