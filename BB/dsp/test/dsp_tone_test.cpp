// The tone generator's start and stop jobs, played by the DSP stand-in:
// the acknowledgement and the end come back through the result treatment.
#include "dpwdata.h"
#include "dspcmd.h"
#include "dsptest.h"
#include "hostcpu.h"
#include "hostdsp.h"

namespace {

u16 ga_Ring[10][16];
u32 g_Played, g_Ended;
u64 g_EndedAt;

class DspTone : public dsptest::DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    g_Played = g_Ended = 0;
    s_dsp_Consumers.p_NotePlayed = [] { ++g_Played; };
    s_dsp_Consumers.p_MelodyEnding = [] {
      ++g_Ended;
      g_EndedAt = hostcpu_Now();
    };
    v_dsp_ToneCounter = 0;
    v_dsp_ToneActive = false;
    v_dsp_StopMelPending = 0;
    v_dpw_SleepBitField = 0;
    for (auto& s : ga_Ring) std::fill(s, s + 16, 0);
  }
  // Runs the clock until the DSP reports the end of the tone, its words
  // treated as they arrive.
  static void Play() {
    do {
      if (hostdsp_Waiting()) DSP0_4ResultTreatment();
    } while (g_Ended == 0 && hostcpu_WaitForInterrupt());
  }
  static std::vector<u16> LastJob() { return hostdsp_JobList().empty() ? std::vector<u16>{} : hostdsp_JobList().back(); }
};

TEST_F(DspTone, StartPlaysTheRingUntilItsEndAndTheDspReportsBoth) {
  for (u32 i = 0; i < 5; ++i) ga_Ring[i][15] = 2;
  ga_Ring[4][15] |= 0x8000;  // slot 5 ends the tone
  DSP9_0CtrlStartTone(10, &ga_Ring[0][0]);
  EXPECT_TRUE(v_dsp_ToneActive);
  EXPECT_EQ(v_dpw_SleepBitField, u32{DPW_MELODY_DSP_IN_PROGRESS});
  EXPECT_EQ(v_dsp_DSPFeaturesConfig & 0x10000u, 0x10000u);
  DSP0_3Send();
  const u32 a = rtk_PtrToU32(ga_Ring);
  const std::vector<u16> j = LastJob();
  ASSERT_EQ(j.size(), 8u);
  EXPECT_EQ(j, (std::vector<u16>{0x4108, j[1], 0xB43F, 8, 0xFFF6, 10, static_cast<u16>(a >> 16), static_cast<u16>(a)}));
  EXPECT_EQ(j[1] & 0xFF, 0xA7);
  const u64 t0 = hostcpu_Now();
  Play();
  EXPECT_EQ(g_EndedAt - t0, 200'000'000ull);  // five slots of 40 ms
  EXPECT_EQ(g_Played, 1u);
  EXPECT_EQ(g_Ended, 1u);
  EXPECT_FALSE(v_dsp_ToneActive);
  EXPECT_EQ(v_dpw_SleepBitField, 0u);
  EXPECT_EQ(v_dsp_ToneCounter, 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DspTone, StopEndsThePlayingToneAndASecondStartIsReported) {
  for (auto& s : ga_Ring) s[15] = 50;
  DSP9_0CtrlStartTone(10, &ga_Ring[0][0]);
  DSP9_0CtrlStartTone(10, &ga_Ring[0][0]);
  EXPECT_EQ(Reports(), std::vector<u32>{0x19090001});
  DSP0_3Send();
  hostcpu_WaitForInterrupt();
  EXPECT_TRUE(hostdsp_TonePlaying());
  DSP9_1CtrlStopTone();
  DSP0_3Send();
  const std::vector<u16> j = LastJob();
  ASSERT_EQ(j.size(), 4u);
  EXPECT_EQ(j, (std::vector<u16>{0x4104, j[1], 0xB43F, 2}));
  Play();
  EXPECT_FALSE(hostdsp_TonePlaying());
  EXPECT_EQ(g_Ended, 1u);
  EXPECT_FALSE(v_dsp_ToneActive);
}

}  // namespace
