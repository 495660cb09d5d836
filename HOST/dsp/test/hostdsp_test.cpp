// The DSP stand-in's reading of the buffers it is handed.
#include "hostdsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <unistd.h>

#include "hostbus.h"
#include "hostcpu.h"

namespace {

class HostDspTest : public ::testing::Test {
 protected:
  void SetUp() override { hostdsp_Reset(); }
};

TEST_F(HostDspTest, BatteryBehindTheConverter) {
  const struct {
    s32 uv, udeg;
    u16 volts, temp;
  } k_Cases[] = {{3900000, 25000000, 1088, 431},  {3350000, 20000000, 944, 491},
                 {4200000, -30000000, 1166, 815}, {0, 70000000, 68, 127}};
  for (const auto& c : k_Cases) {
    EXPECT_EQ(hostdsp_BatteryRaw(c.uv), c.volts) << c.uv;
    EXPECT_EQ(hostdsp_TemperatureRaw(c.udeg), c.temp) << c.udeg;
  }
  // At reset: 3.9 V on channel 0 and 25 degrees on channel 2.
  const u16 buf[] = {0x0208, 1, 6, 0x8002, 0x0CA0, 0x6009, 0x0EA0, 0x0009,
                     0x0208, 3, 6, 0x8002, 0x0CA0, 0x8009, 0x0EA0, 0x0009};
  hostdsp_TakeSerialControl(buf, 16);
  t_hostdsp_Result r;
  ASSERT_TRUE(hostdsp_TakeResult(&r));
  EXPECT_EQ(r.v_Value, 1088);
  ASSERT_TRUE(hostdsp_TakeResult(&r));
  EXPECT_EQ(r.v_Value, 431);
}

TEST_F(HostDspTest, WriteAndReadBackBlocks) {
  const u16 buf[] = {0x0208, 3, 6, 0x8002, 0x0CA0, 0x8009, 0x0EA0, 0x0009,  // channel 2
                     0x0208, 5, 6, 0x8002, 0x0CA0, 0xC509, 0x0EA0, 0x0009,  // audio off
                     0x0208, 5, 6, 0x8002, 0x0CA0, 0xC509, 0x0EA0, 0x0009,
                     0x0208, 0x77, 6, 2, 0x0CA5, 0x0100, 0x0CA4, 0x01C9};
  hostdsp_SetConverter(2, 0x3FF);
  hostdsp_TakeSerialControl(buf, 32);
  EXPECT_EQ(hostdsp_Faults(), 0u);
  ASSERT_EQ(hostdsp_Blocks().size(), 4u);
  EXPECT_TRUE(hostdsp_Blocks()[0].v_ReadBack);
  EXPECT_EQ(hostdsp_Blocks()[3].v_JobWord, 0x77);
  EXPECT_EQ(hostdsp_Words(), (std::vector<u32>{0x0CA50100, 0x0CA401C9}));
  t_hostdsp_Result r;
  ASSERT_TRUE(hostdsp_TakeResult(&r));
  EXPECT_EQ(r.v_Tag, 3);
  EXPECT_EQ(r.v_Value, 0x3FF);
  ASSERT_TRUE(hostdsp_TakeResult(&r));
  EXPECT_EQ(r.v_Tag, 5);
  EXPECT_EQ(r.v_Value, 0);
  ASSERT_TRUE(hostdsp_TakeResult(&r));
  EXPECT_FALSE(hostdsp_TakeResult(&r));
}

TEST_F(HostDspTest, JobsAndMalformedBuffers) {
  const u16 jobs[] = {0x0107, 9,      0x00BC, 0xB121, 0, 1, 0x1401,           // memory write
                      0x0108, 0x12A7, 0x00BC, 0xB097, 0, 2, 0x200,  6,       // acknowledged
                      0x1105, 0x1300, 0x80C8, 100,    2,                      // radio job
                      0x4104, 0x1403, 0xB444, 2,      0x2101};
  hostdsp_TakeCommands(jobs, static_cast<u32>(std::size(jobs)));
  ASSERT_EQ(hostdsp_Jobs().size(), 2u);
  EXPECT_EQ(hostdsp_Jobs()[0].v_Address, 0xB121);
  EXPECT_EQ(hostdsp_Jobs()[1].a_Values, (std::vector<u16>{0x200, 6}));
  ASSERT_EQ(hostdsp_JobList().size(), 4u);
  EXPECT_EQ(hostdsp_JobList()[2], (std::vector<u16>{0x1105, 0x1300, 0x80C8, 100, 2}));
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_EQ(hostdsp_Waiting(), 3u);  // the acknowledgement {0x8103, job word, word 2}
  for (u16 w : {0x8103, 0x12A7, 0x00BC}) EXPECT_EQ(hostdsp_Read16(HOSTDSP_READ), w);

  struct Bad {
    std::vector<u16> buf;
    bool serial;
    u16 code;
  };
  std::vector<u16> vl_Long(236, 0x2101);
  const Bad bad[] = {
      {{0x0208, 1, 6, 2, 0x0CA5, 0x0100}, true, HOSTDSP_FATAL_SCI},                 // shorter than announced
      {{0x0208, 1, 5, 2, 0x0CA5, 0x0100, 0x0CA4, 0x01C9}, true, HOSTDSP_FATAL_SCI},  // wrong word count field
      {{0x0208, 1, 6, 0x8002, 0x0CA0, 0x8009, 0, 0}, true, HOSTDSP_FATAL_SCI},       // no trailer
      {std::vector<u16>(48, 0x0204), true, HOSTDSP_FATAL_SCI_LENGTH},
      {{0x0107, 9, 0x00BC, 0xB121, 0, 2, 0x1401, 0x2101}, false, HOSTDSP_FATAL_LAYOUT},  // count beyond the length
      {{0x0107, 9}, false, HOSTDSP_FATAL_LIST},
      {{0x0104, 9, 0x0080, 3}, false, HOSTDSP_FATAL_LIST},  // no end-of-list word
      {{0x2101, 0x0104}, false, HOSTDSP_FATAL_LIST},        // words behind it
      {{0x5104, 9, 0x0080, 3, 0x2101}, false, HOSTDSP_FATAL_LAYOUT},  // unknown family
      {vl_Long, false, HOSTDSP_FATAL_LIST_LENGTH},
      // A ramp job behind another job, a packet control job without the ramp.
      {{0x0104, 9, 0x0080, 3, 0x3106, 7, 0x8004, 0, 0, 0x0200, 0x2101}, false, HOSTDSP_FATAL_RAMP},
      {{0x0104, 9, 0x0080, 3, 0x0103, 9, 0, 0x3104, 7, 0x8008, 0xF8BA, 0x2101}, false, HOSTDSP_FATAL_RAMP},
  };
  for (const Bad& b : bad) {
    hostdsp_Reset();
    if (b.serial) {
      hostdsp_TakeSerialControl(b.buf.data(), static_cast<u32>(b.buf.size()));
    } else {
      hostdsp_TakeCommands(b.buf.data(), static_cast<u32>(b.buf.size()));
    }
    EXPECT_EQ(hostdsp_Faults(), 1u) << b.code;
    EXPECT_EQ(hostdsp_LastFatal(), b.code);
    // Nothing of it was taken; the fatal message waits at the port.
    EXPECT_TRUE(hostdsp_Blocks().empty());
    EXPECT_TRUE(hostdsp_JobList().empty()) << b.code;
    ASSERT_EQ(hostdsp_Waiting(), 3u);
    EXPECT_EQ(hostdsp_Read16(HOSTDSP_READ), HOSTDSP_FATAL_MSG);
    hostdsp_Read16(HOSTDSP_READ);
    EXPECT_EQ(hostdsp_Read16(HOSTDSP_READ), b.code);
  }

  // The ramp slot as the transfer fills it: ramp job at the head, the
  // packet control job behind it.
  hostdsp_Reset();
  const u16 ramp[] = {0x3106, 0x0107, 0x8004, 0, 0, 0x0200, 0x3104, 0x0107, 0x8008, 0xF8BA, 0x2101};
  hostdsp_TakeCommands(ramp, static_cast<u32>(std::size(ramp)));
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_EQ(hostdsp_JobList().size(), 2u);
}

TEST_F(HostDspTest, SerialWordsAreKeptPerChip) {
  const u16 sci[] = {0x020C, 9, 12, 4, 0x0C60, 0xB020, 0x0CA5, 0x0100, 0x0C62, 0x0308, 0x0CA4, 0x01C9};
  hostdsp_TakeSerialControl(sci, static_cast<u32>(std::size(sci)));
  hostdsp_Write16(HOSTDSP_WRITE, 4);
  hostdsp_Write16(HOSTDSP_WRITE, HOSTDSP_SERIAL_MSG);
  hostdsp_Write16(HOSTDSP_WRITE, 0x0460);
  hostdsp_Write16(HOSTDSP_WRITE, 0x4004);
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_EQ(hostdsp_ChipWords(HOSTDSP_TRANSCEIVER), (std::vector<u32>{0x0C60B020, 0x0C620308, 0x04604004}));
  EXPECT_EQ(hostdsp_ChipWords(HOSTDSP_CODEC), (std::vector<u32>{0x0CA50100, 0x0CA401C9}));
}

// Lists handed over by address through the host port; answers read from it.
u16 g_Sci[16];

void WriteMessage(std::initializer_list<u16> words) {
  for (u16 w : words) hostbus_Write16(HOSTDSP_WRITE, w);
}

TEST_F(HostDspTest, HostPortTakesListsByAddressAndAnswersWithReadBackMessages) {
  hostbus_Reset();
  ASSERT_TRUE(hostdsp_AttachBus());
  const u16 list[] = {0x0208, 3, 6, 0x8002, 0x0CA0, 0x8009, 0x0EA0, 0x0009,  // read channel 2
                      0x0206, 9, 3, 1, 0x0CA5, 0x0100};                      // one write
  std::copy(std::begin(list), std::end(list), g_Sci);
  hostdsp_SetConverter(2, 0x3FF);
  EXPECT_EQ(hostbus_Read8(HOSTDSP_STATUS), HOSTDSP_TAKES);
  const u32 a = rtk_PtrToU32(g_Sci);
  WriteMessage({5, HOSTDSP_BUFFER_MSG, 14 << 3 | 1, static_cast<u16>(a >> 16), static_cast<u16>(a)});
  ASSERT_EQ(hostdsp_Blocks().size(), 2u);
  EXPECT_EQ(hostdsp_Words(), (std::vector<u32>{0x0CA50100}));
  EXPECT_EQ(hostbus_Read8(HOSTDSP_STATUS), HOSTDSP_TAKES | HOSTDSP_WAITING);
  // value 0x3FF << 8, the read word's field 8 << 4, 9
  const u16 want[] = {HOSTDSP_READBACK_MSG, 3, 0x0003, 0xFF89};
  for (u16 w : want) EXPECT_EQ(hostbus_Read16(HOSTDSP_READ), w);
  EXPECT_EQ(hostbus_Read8(HOSTDSP_STATUS), HOSTDSP_TAKES);
  EXPECT_EQ(hostbus_Read16(HOSTDSP_READ), 0);
  EXPECT_EQ(hostdsp_Faults(), 0u);

  // Messages it does not take: counted, and the next message is read whole.
  WriteMessage({0, 0, 2, 0xB562, 0xF94C, 0xF94F});         // a patch
  WriteMessage({3, 0x1234, 0});                            // neither a command nor a job
  WriteMessage({2, 2});                                    // sleep
  WriteMessage({4, HOSTDSP_SERIAL_MSG, 0x0460, 0x4004});   // one serial word
  WriteMessage({5, HOSTDSP_BUFFER_MSG, 4 << 3 | 1, 0, 0});  // no address
  EXPECT_EQ(hostdsp_Faults(), 2u);
  EXPECT_EQ(hostdsp_Patches(), 1u);
  EXPECT_EQ(hostdsp_Sleeps(), 1u);
  EXPECT_EQ(hostdsp_SerialWords(), std::vector<u32>{0x04604004});
  WriteMessage({5, HOSTDSP_BUFFER_MSG, 6 << 3 | 1, static_cast<u16>(a >> 16), static_cast<u16>(a + 16)});
  EXPECT_EQ(hostdsp_Faults(), 2u);
  EXPECT_EQ(hostdsp_Blocks().size(), 3u);
  hostbus_Reset();
}

TEST_F(HostDspTest, ScriptedPeerQueuesHoldsFallsSilentAndRecords) {
  hostcpu_Reset();
  EXPECT_EQ(hostdsp_Read8(HOSTDSP_STATUS), HOSTDSP_TAKES);
  hostdsp_Queue({0x0204, 0x1234});
  EXPECT_TRUE(hostcpu_LinePending(HOSTDSP_RESULT_SOURCE));
  hostcpu_ClearLine(HOSTDSP_RESULT_SOURCE);
  hostdsp_Queue({0x5678});  // words already waited: no new interrupt
  EXPECT_FALSE(hostcpu_LinePending(HOSTDSP_RESULT_SOURCE));
  EXPECT_EQ(hostdsp_Read8(HOSTDSP_STATUS), HOSTDSP_TAKES | HOSTDSP_WAITING);

  hostdsp_HoldPort(2);
  hostdsp_FallSilent(3);
  EXPECT_EQ(hostdsp_Read8(HOSTDSP_STATUS), 0);
  EXPECT_EQ(hostdsp_Read8(HOSTDSP_STATUS), 0);
  EXPECT_EQ(hostdsp_Read8(HOSTDSP_STATUS), HOSTDSP_TAKES);
  EXPECT_EQ(hostdsp_Read8(HOSTDSP_STATUS), HOSTDSP_TAKES | HOSTDSP_WAITING);
  EXPECT_EQ(hostdsp_StatusReads(), 6u);

  EXPECT_EQ(hostdsp_Read16(HOSTDSP_READ), 0x0204);
  EXPECT_EQ(hostdsp_Waiting(), 2u);
  for (u16 w : {4, 3, 0x059B, 0x00CD}) hostdsp_Write16(HOSTDSP_WRITE, w);
  EXPECT_EQ(hostdsp_Written(), (std::vector<u16>{4, 3, 0x059B, 0x00CD}));
  EXPECT_TRUE(hostdsp_Written().empty());
  ASSERT_EQ(hostdsp_DataWrites().size(), 1u);
  EXPECT_EQ(hostdsp_DataWrites()[0].v_Address, 0x059B);
  EXPECT_EQ(hostdsp_DataWrites()[0].v_Value, 0x00CD);
  EXPECT_EQ(hostdsp_Faults(), 0u);
}

}  // namespace

namespace {

// The indications waiting at the port (0xC004 messages: their ids); the
// jobs' acknowledgements are read past.
std::vector<u16> Indications() {
  std::vector<u16> w, v;
  while (hostdsp_Waiting()) w.push_back(hostdsp_Read16(HOSTDSP_READ));
  for (size_t i = 0; i < w.size(); i += std::max<size_t>(1, w[i] & 0xFF))
    if (w[i] == 0xC004 && i + 2 < w.size()) v.push_back(w[i + 2]);
  return v;
}

struct ToneRing {
  u16 slots[10][16] = {};
  void Note(u32 i, s16 c, s16 s, u16 ampl, u16 ack) {
    u16* w = slots[i];
    std::fill(w, w + 16, 0);
    w[3] = static_cast<u16>(c), w[4] = static_cast<u16>(s), w[6] = ampl;
    w[7] = w[11] = 32767;
    w[15] = ack;
  }
  void Start() {
    const u32 a = rtk_PtrToU32(slots);
    const u16 list[] = {0x4108, 0x01A7, 0xB43F, 8, 0xFFF6, 10, static_cast<u16>(a >> 16), static_cast<u16>(a), 0x2101};
    hostdsp_TakeCommands(list, static_cast<u32>(std::size(list)));
  }
};
// Static: the DSP reads ARM memory by 32-bit address.
ToneRing g_Ring;

}  // namespace

// Twelve 100 ms notes of 425 Hz on the ten-slot ring: acknowledgements after
// slots 4 and 9, the five slots played refilled on the first, the end at
// the slot of ack_tone 0; the audio has the note's frequency.
TEST_F(HostDspTest, ToneGeneratorPlaysTheRingAcknowledgesRefillsAndEnds) {
  hostcpu_Reset();
  ToneRing& r = g_Ring;
  const s16 c = static_cast<s16>(std::lround(32767 * std::cos(2 * M_PI * 425 / 8000)));
  const s16 s = static_cast<s16>(std::lround(32767 * std::sin(2 * M_PI * 425 / 8000)));
  for (u32 i = 0; i < 10; ++i) r.Note(i, c, s, 8000, static_cast<u16>(5 | (i == 4 || i == 9 ? 0x8000 : 0)));
  r.Start();
  std::vector<std::pair<u64, u16>> ind;
  while (hostcpu_WaitForInterrupt()) {
    for (u16 id : Indications()) {
      ind.push_back({hostcpu_Now(), id});
      if (id == 0x1002 && ind.size() == 1) {
        r.Note(0, c, s, 8000, 5);
        r.Note(1, c, s, 8000, 5);
        r.Note(2, c, s, 8000, 0);
      }
    }
  }
  ASSERT_EQ(ind.size(), 3u);
  EXPECT_EQ(ind[0], (std::pair<u64, u16>{500'000'000ull, 0x1002}));
  EXPECT_EQ(ind[1], (std::pair<u64, u16>{1'000'000'000ull, 0x1002}));
  EXPECT_EQ(ind[2], (std::pair<u64, u16>{1'200'000'000ull, 0x1001}));
  std::vector<u8> order;
  for (const t_hostdsp_ToneSlot& p : hostdsp_ToneSlots()) order.push_back(p.v_Slot);
  EXPECT_EQ(order, (std::vector<u8>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}));
  EXPECT_FALSE(hostdsp_TonePlaying());
  const std::vector<s16>& a = hostdsp_ToneAudio();
  ASSERT_EQ(a.size(), 12u * 800u);
  u32 crossings = 0;
  for (size_t i = 1; i < 8000; ++i) crossings += (a[i - 1] < 0) != (a[i] < 0);
  EXPECT_NEAR(crossings, 850, 4);  // one second of 425 Hz
}

// The stop job ends a playing tone with the end indication; a start job
// without a ring plays nothing.
TEST_F(HostDspTest, ToneGeneratorStopsOnTheStopJob) {
  hostcpu_Reset();
  ToneRing& r = g_Ring;
  for (u32 i = 0; i < 10; ++i) r.Note(i, 32767, 0, 0, 50);
  r.Start();
  hostcpu_WaitForInterrupt();
  EXPECT_TRUE(hostdsp_TonePlaying());
  const u16 stop[] = {0x4104, 0x02A7, 0xB43F, 2, 0x2101};
  hostdsp_TakeCommands(stop, 5);
  EXPECT_FALSE(hostdsp_TonePlaying());
  EXPECT_EQ(Indications(), std::vector<u16>{0x1001});
  const u16 none[] = {0x4108, 0x03A7, 0xB43F, 8, 0xFFF6, 10, 0, 0, 0x2101};
  hostdsp_TakeCommands(none, 9);
  EXPECT_FALSE(hostdsp_TonePlaying());
  EXPECT_EQ(hostdsp_Faults(), 0u);
}

namespace {

void Take(std::initializer_list<u16> job) {
  std::vector<u16> l(job);
  l.push_back(0x2101);
  hostdsp_TakeCommands(l.data(), static_cast<u32>(l.size()));
}

std::string WavFile(const std::vector<u8>& fmt, const std::vector<s16>& s, u32 data_size = 0xFFFFFFFF) {
  std::vector<u8> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  auto le = [&b](u32 v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(u8(v >> (8 * i)));
  };
  le(u32(fmt.size()), 4);
  b.insert(b.end(), fmt.begin(), fmt.end());
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  le(data_size != 0xFFFFFFFF ? data_size : u32(2 * s.size()), 4);
  for (s16 v : s) le(u16(v), 2);
  const std::string path = "/tmp/hostdsp_mic_" + std::to_string(getpid()) + ".wav";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  return path;
}

}  // namespace

// The loop copies the microphone input while it runs (at the codec's
// receive volume, at its side gain while the receive path is muted) and is
// silent before, after and past the input; its stop job leaves a tone
// playing.
TEST_F(HostDspTest, AudioLoopCopiesTheInputWhileItRuns) {
  hostcpu_Reset();
  hostdsp_SetMicInput(std::vector<s16>(8000, 1000));
  const u16 sci[] = {0x0208, 9, 6, 2, 0x0CA4, 0x10B9, 0x0CA6, 0x08B9};  // receive volume 0x10, side gain 8
  hostdsp_TakeSerialControl(sci, static_cast<u32>(std::size(sci)));
  hostcpu_IdleUntil(100 * 125'000);
  Take({0x4105, 0x01A7, 0xB43F, 16, 0xFFF6});
  EXPECT_TRUE(hostdsp_LoopOn());
  hostcpu_IdleUntil(200 * 125'000);
  Take({0x0107, 0x02A7, 0x00BC, 0xB44B, 8, 1, 0x8000});  // receive path muted
  hostcpu_IdleUntil(300 * 125'000);
  g_Ring.Note(0, 32767, 0, 0, 50);
  for (u32 i = 1; i < 10; ++i) g_Ring.Note(i, 32767, 0, 0, 50);
  g_Ring.Start();
  Take({0x4104, 0x03A7, 0xB43F, 4});
  EXPECT_FALSE(hostdsp_LoopOn());
  EXPECT_TRUE(hostdsp_TonePlaying());
  Take({0x4104, 0x04A7, 0xB43F, 2});
  EXPECT_FALSE(hostdsp_TonePlaying());
  hostcpu_IdleUntil(9000ull * 125'000);
  const std::vector<s16>& a = hostdsp_LoopAudio();
  ASSERT_EQ(a.size(), 9000u);
  for (const auto& [from, to, value] : {std::tuple{0, 100, 0}, {100, 200, 500}, {200, 300, 250}, {300, 9000, 0}})
    for (int i = from; i < to; ++i) ASSERT_EQ(a[i], value) << i;
  EXPECT_EQ(hostdsp_LoopStarts(), 1u);
}

// Only 8 kHz mono 16-bit PCM is taken; a refused file changes nothing.
TEST_F(HostDspTest, MicrophoneFileIsCheckedBeforeUse) {
  hostcpu_Reset();
  const std::vector<u8> pcm = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0};
  std::string path = WavFile(pcm, {7, -7, 9});
  ASSERT_TRUE(hostdsp_LoadMicWav(path));
  std::vector<u8> stereo = pcm, rate = pcm;
  stereo[2] = 2;
  rate[4] = 0x11;
  for (const std::string& bad : {WavFile(stereo, {1, 2}), WavFile(rate, {1, 2}), WavFile(pcm, {1, 2}, 1000),
                                 WavFile({1, 0, 1, 0}, {1, 2}), std::string("/nonexistent/mic.wav")})
    EXPECT_FALSE(hostdsp_LoadMicWav(bad)) << bad;
  Take({0x4105, 0x01A7, 0xB43F, 16, 0xFFF6});
  hostcpu_IdleUntil(4 * 125'000);
  EXPECT_EQ(hostdsp_LoopAudio(), (std::vector<s16>{7, -7, 9, 0}));
  std::remove(path.c_str());
}
