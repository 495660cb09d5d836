// An iMelody played through the engine's sound device by the melody
// process and the DSP stand-in's tone generator in virtual time; aubionotes
// (aubio-tools) reads the notes back from the rendered audio, resampled
// by sox.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bai.h"
#include "baitest.h"
#include "bnx.h"
#include "bnxmel.h"
#include "bustest.h"
#include "din3gd.h"
#include "dpwdata.h"
#include "dsp.h"
#include "hau.h"
#include "hau0int.h"
#include "hmel0int.h"
#include "hostdsp.h"
#include "rtkmsgtest.h"
#include "settings.h"

u8* set1_0read_eeprom(u8 id) {
  static u8 v;
  v = id == SET_ITEM_RING_VOLUME ? 3 : 0;
  return &v;
}

namespace {

using namespace rtkmsgtest;

enum : u8 { TASK_AUDIO = 5, TASK_MMI = 15, TASK_MMSMEDIA = 28 };

void Drain(u8 vp_Task) {
  for (;;) {
    t_RtkObject o;
    RtkReceive(vp_Task, &o);
    if (o.v_TypeOfObj == RTK_OBJ_MESSAGE) RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
  }
}

std::string Output(const std::string& vp_Command) {
  std::string out;
  if (FILE* f = popen((vp_Command + " 2>&1").c_str(), "r")) {
    char b[256];
    while (size_t n = fread(b, 1, sizeof b, f)) out.append(b, n);
    pclose(f);
  }
  return out;
}


class BnxMelPlay : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostdsp_Reset();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostdsp_AttachBus());
    l1s_AudioReset();
    v_dpw_SleepBitField = 0;
    StartTask(TASK_MMI, 100, [] { Drain(TASK_MMI); });
    StartTask(TASK_MMSMEDIA, 101, [] { Drain(TASK_MMSMEDIA); });
    rtktest_HostProcess(PROCESS_HAU, s_hau_Idle);
    rtktest_HostProcess(PROCESS_MEL, s_mel_INIT);
    hau0_0InitProcess();
    hmel1_22InstanceMelody();
    StartTask(TASK_AUDIO, 200, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(TASK_AUDIO)); });
    BAI0_0InitCodecRegisters();
    Frames(2);
    hostdsp_ClearRecords();
    fBnx_Sound = 1;
  }
  static void Frames(u32 vp_Count) {
    for (u32 i = 0; i < vp_Count; ++i) {
      rtktest_RunFor(4'615'385);
      hmel1_11SendMelodyParameters();
      l1s_AudioFrameWork();
      if (i % 2 == 1) Tick();
    }
  }
  static void Seconds(double s) { Frames(static_cast<u32>(s * 1e9 / 4'615'385) + 1); }
};

// MIDI number of an iMelody note: octave 4's c is 72 (the player's code 146,
// 523.25 Hz).
int Midi(int vp_Octave, int vp_Semitone) { return 24 + vp_Octave * 12 + vp_Semitone - 1; }

TEST_F(BnxMelPlay, NotesAndOnsetsReadBackByAubio) {
  if (Output("command -v aubionotes && command -v sox").find("sox") == std::string::npos)
    GTEST_SKIP() << "aubionotes (aubio-tools) or sox is not installed";
  // Quarter notes at 120 with rests between them: 500 ms apart.
  const std::string t =
      "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nBEAT:120\r\n"
      "MELODY:c3r3e3r3g3r3*3a3r3*3e3r3\r\nEND:IMELODY\r\n";
  const std::vector<int> want = {Midi(4, 1), Midi(4, 5), Midi(4, 8), Midi(3, 10), Midi(3, 5)};
  ASSERT_EQ(DevicePlayMelody(BNX_MEL_FORMAT_IMELODY, reinterpret_cast<const u8*>(t.data()),
                             static_cast<u32>(t.size())),
            1);
  Seconds(3.2);
  ASSERT_FALSE(hostdsp_ToneAudio().empty()) << "nothing played";
  const std::string base = "/tmp/bnx_melplay_" + std::to_string(getpid());
  // Half a second of silence first: the onset detector's first frames.
  hostdsp_WriteToneWav(base + ".wav", 0, 4000);
  // aubio's pitch detection is tuned for 44.1 kHz: at 8 kHz it takes
  // subharmonics of some notes.
  const std::string out = Output("sox " + base + ".wav -r 44100 " + base + "-44k.wav vol 0.5 && aubionotes -i " + base +
                                 "-44k.wav");
  std::remove((base + ".wav").c_str());
  std::remove((base + "-44k.wav").c_str());
  std::vector<int> notes;
  std::vector<double> onsets;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    double midi, on, off;
    if (std::sscanf(line.c_str(), "%lf %lf %lf", &midi, &on, &off) == 3) {
      notes.push_back(static_cast<int>(midi + 0.5));
      onsets.push_back(on);
    }
  }
  ASSERT_EQ(notes, want) << out;
  for (size_t i = 1; i < onsets.size(); ++i) EXPECT_NEAR(onsets[i] - onsets[i - 1], 0.5, 0.03) << out;
}

}  // namespace
