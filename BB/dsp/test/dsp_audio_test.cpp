// The audio commands as the DSP stand-in takes their jobs: mute, initial
// features with the bass filter, equalizer, time slot, clock mode, volume
// and voice-clarity parameters, and the per-frame feature activation.
#include "dspcmd.h"
#include "dsptest.h"
#include "hostdsp.h"
#include "hostreg.h"

namespace {

// These arrays stand in for the audio parameters that s_dsp_Audio points at. They live at file
// scope because the jobs carry addresses into them, and SetUp refills them since the code under
// test writes to some.
u8 ga_RxVol[5][21];
u16 ga_Sets[6][28];
u16 ga_Gains[3][7];
u8 g_BassFilter, g_Switch, g_Organ;

class DspAudio : public dsptest::DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    // Each entry tells its table and level: table 3, level 12 holds 10 * 3 + 12 = 42. Gains work
    // the same way, so entry 2 of table 1 is 0x202.
    for (u8 t = 0; t < 5; ++t)
      for (u8 l = 0; l < 21; ++l) ga_RxVol[t][l] = static_cast<u8>(10 * t + l);
    for (u8 g = 0; g < 3; ++g)
      for (u8 k = 0; k < 7; ++k) ga_Gains[g][k] = static_cast<u16>(0x100 * (g + 1) + k);
    for (auto& s : ga_Sets) std::fill(s, s + 28, 0);
    g_BassFilter = g_Switch = g_Organ = 0;
    // Filled by position, so the order here must follow the order of the members. p_MelCallState
    // stays null until a test sets it.
    s_dsp_Audio = {{ga_RxVol[0], ga_RxVol[1], ga_RxVol[2], ga_RxVol[3], ga_RxVol[4]},
                   &g_BassFilter,
                   ga_Sets,
                   {ga_Gains[0], ga_Gains[1], ga_Gains[2]},
                   &g_Switch,
                   nullptr,
                   &g_Organ,
                   nullptr};
    v_dsp_audio_ctrl = {};
    v_dsp_AudioFeature_control = 0;
    v_dsp_AudioFeatureAckStatus = 0;
    v_dsp_WaitForAECAudioInit = 0;
    v_dsp_SendAudioInitEvent = 0;
    v_dsp_TchActive = v_dsp_TchData = 0;
    v_bai_AudioMode = 10;
    hostdsp_ClearRecords();
  }
  // The jobs handed to the DSP by the next transfer (the feature activation
  // runs in it first).
  static std::vector<std::vector<u16>> Sent() {
    const size_t vl_From = hostdsp_JobList().size();
    DSP0_3Send();
    return {hostdsp_JobList().begin() + static_cast<long>(vl_From), hostdsp_JobList().end()};
  }
  // Drops the header and the job id, which tests of the content leave out. The job must have at
  // least two words.
  static std::vector<u16> Tail(const std::vector<u16>& j) { return {j.begin() + 2, j.end()}; }
  static u32 Address(const void* p) { return rtk_PtrToU32(p); }
};

TEST_F(DspAudio, MuteWordsKeepBothDirections) {
  struct Case {
    u8 cond, dir;
    u16 word;
  };
  // The cases build on each other, so their order matters. Direction 0 sets 0x2000, direction 1
  // adds 0x8000 to give 0xA000, releasing direction 0 leaves 0x8000, and the unknown direction 2
  // changes nothing.
  for (const Case& c : {Case{1, 0, 0x2000}, Case{1, 1, 0xA000}, Case{0, 0, 0x8000}, Case{1, 2, 0x8000}}) {
    DSP9_2MutingAudio(c.cond, c.dir);
    const auto j = Sent();
    ASSERT_EQ(j.size(), 1u);
    // The header's low byte is the job's length in words: 7 here, the header and id plus the five
    // words of the tail.
    EXPECT_EQ(j[0][0], 0x0107);
    EXPECT_EQ(j[0][1] & 0xFF, 0xA7);
    EXPECT_EQ(Tail(j[0]), (std::vector<u16>{0x00BC, 0xB44B, 8, 1, c.word}));
  }
}

TEST_F(DspAudio, TheInitialFeaturesCarryTheBassFilterRow) {
  struct Case {
    u8 index;
    std::vector<u16> tail;  // b, f0, f1, f2
  };
  const Case cases[] = {{0, {0, 0x3EA7, 0xC79D, 0xC8F6}},
                        {2, {1, 0x3DA4, 0xC886, 0xCAE2}},
                        {3, {1, 0x3D00, 0xC7E2, 0xCAE2}},
                        {4, {0, 0x3EA7, 0xC79D, 0xC8F6}},  // past the rows: no filter
                        {200, {0, 0x3EA7, 0xC79D, 0xC8F6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.index});
    g_BassFilter = c.index;
    g_Switch = 1;
    DSP9_3CtrlInitAudioFeatures();
    EXPECT_EQ(v_dsp_AudioFeature_control, 0x10);
    EXPECT_TRUE(v_ASVCswitch);
    const auto j = Sent();
    ASSERT_EQ(j.size(), 1u);
    // The id is copied from the job itself, so the whole job can be compared without fixing it.
    // Header 0x0110 means 16 words: the 12 here and the 4 of the filter row.
    std::vector<u16> want = {0x0110, j[0][1], 0x00A4, 0xF26C, 0x0010, 0x0084, 0, 200, 59, 1024, 1079, 62};
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(j[0], want);
  }
}

TEST_F(DspAudio, EqualizerTimeSlotAndClockModeJobs) {
  DSP9_4CtrlChangeEqualizer(7);  // no such filter: the flat one
  DSP9_4CtrlChangeEqualizer(3);
  auto j = Sent();
  ASSERT_EQ(j.size(), 2u);
  const u32 a = Address(a_dsp_Bob2_table_000), b = Address(a_dsp_Bob2_table_101);
  // The table's address travels as two words, high half first. They are words 5 and 6 of the tail,
  // hence 7 and 8 of the whole job below.
  EXPECT_EQ(Tail(j[0]), (std::vector<u16>{0x008C, 3, 0x47E1, 0xB2C2, 0, static_cast<u16>(a >> 16), static_cast<u16>(a), 24}));
  EXPECT_EQ(j[1][7], static_cast<u16>(b >> 16));
  EXPECT_EQ(j[1][8], static_cast<u16>(b));

  DSP9_7CtrlChangeDSPAudioTimeslot(2);
  j = Sent();
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(Tail(j[0]), (std::vector<u16>{0x00BC, 0xB44B, 25, 2, 4, 4}));
  EXPECT_EQ(Tail(j[1]), (std::vector<u16>{0x00C0, 36, 4, 0}));
  EXPECT_EQ(Tail(j[2]), (std::vector<u16>{0x00C0, 37, 4, 0}));

  // Starts with both mode bits (0xC0) and the two lowest bits set. Mode 0 leaves 0x40 and mode 1
  // clears both; the final 0x03 shows that the lowest bits are still set after all three calls.
  hostbus_Write16(0xFFFF8002, 0x00C3);
  DSP9_9CtrlChangeDSPAudioClockMode(0);
  EXPECT_EQ(hostbus_Read16(0xFFFF8002) & 0xC0, 0x40);
  DSP9_9CtrlChangeDSPAudioClockMode(1);
  EXPECT_EQ(hostbus_Read16(0xFFFF8002) & 0xC0, 0);
  DSP9_9CtrlChangeDSPAudioClockMode(5);
  EXPECT_EQ(hostbus_Read16(0xFFFF8002) & 0xC3, 0x03);
  j = Sent();
  ASSERT_EQ(j.size(), 6u);
  EXPECT_EQ(Tail(j[0]), (std::vector<u16>{0x00BC, 0xB44B, 23, 1, 11}));
  EXPECT_EQ(Tail(j[3]), (std::vector<u16>{0x00C0, 34, 15, 0}));
  EXPECT_EQ(Tail(j[4]), (std::vector<u16>{0x00BC, 0xB44B, 23, 1, 5}));
}

TEST_F(DspAudio, TheAudioModeSendsVolumeAndVoiceClarityParameters) {
  v_dsp_TchActive = 1;  // a speech call
  DSP9_8CtrlSetAudioFeatures(9, 12);  // earpiece carkit, level 12
  auto j = Sent();
  ASSERT_EQ(j.size(), 2u);
  // The volume sits above bit 8 with bit 0 set: 42 << 9 is 0x5400, so the last word is 0x5401.
  EXPECT_EQ(Tail(j[0]), (std::vector<u16>{0x00A4, 0xF26C, 0x0400, 0x2000, static_cast<u16>((ga_RxVol[3][12] << 9) + 1)}));
  // Its own set, with gain entry 12 mod 5 = 2 of its table.
  const u32 a = Address(ga_Sets[DSP_ASVC_EARCARKIT]);
  EXPECT_EQ(Tail(j[1]), (std::vector<u16>{0x008C, 3, 0x47E5, 0xB59A, 0, static_cast<u16>(a >> 16), static_cast<u16>(a), 28}));
  // The gain is written into the set itself, which the job passes by address. SetUp zeroed the
  // sets, so a match here can only come from that write.
  EXPECT_EQ(ga_Sets[DSP_ASVC_EARCARKIT][0], ga_Gains[DSP_ASVC_GAIN_EARCARKIT][2]);

  // The volume goes once; another clarity mode in a call switches the enhancement off.
  v_bai_AudioMode = 9;
  // Marks the enhancement as running, so that its switching off below can be seen.
  v_dsp_AudioFeature_control |= 0x300;
  DSP9_8CtrlSetAudioFeatures(2, 3);
  j = Sent();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0][0], 0x4106);
  EXPECT_EQ(v_dsp_AudioFeature_control & 0x300, 0);
  EXPECT_EQ(v_dsp_WaitForAECAudioInit, 1);  // 2, less the transfer's step

  DSP9_8CtrlSetAudioFeatures(13, 3);
  // One report in total also shows that the two earlier mode changes reported nothing.
  EXPECT_TRUE(dsptest::DspTest::Reports().size() == 1 && Reports()[0] == 0x19090801);
}

TEST_F(DspAudio, FeatureJobsWaitTheirTurnAndCarryTheRequests) {
  v_dsp_AudioFeatureAckStatus = 0x0001 | 0x0800;  // init acknowledged, compression asked
  auto j = Sent();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0], (std::vector<u16>{0x410A, j[0][1], 0xB43F, 32, 0x0801, 9, 0xB2C2, 4, 0xB283, 1}));
  EXPECT_EQ(v_dsp_compression_OnOff, 1);
  // A voice-clarity request during the wait: nothing until it has run out.
  v_dsp_TchActive = 1;
  v_bai_AudioMode = 0;
  v_ASVCswitch = true;
  v_dsp_AudioFeatureAckStatus = 0x0200;
  // The number of transfers is what is tested: two go by empty, the third sends the request, and a
  // fourth stays empty because the request is used up.
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(Sent().empty());
  j = Sent();
  ASSERT_EQ(j.size(), 1u);
  // The feature word keeps what the compression job sent and adds the new bits: 0x0801 | 0x0300 =
  // 0x0B01.
  EXPECT_EQ(Tail(j[0]), (std::vector<u16>{0xB43F, 32, 0x0B01, 0x1000, 0xB59A}));
  EXPECT_TRUE(Sent().empty());
}

TEST_F(DspAudio, TheSwitchIsKeptOutsideAMelodyOrCall) {
  DSP9_11ToggleAuriSelVoiceClarity(1);
  EXPECT_EQ(g_Switch, 1);
  EXPECT_TRUE(v_ASVCswitch);
  // With the hook answering 1, the toggle still changes v_ASVCswitch but leaves the stored switch
  // at 1. SetUp rebuilds s_dsp_Audio, so the hook does not reach the next test of this fixture.
  s_dsp_Audio.p_MelCallState = [] { return u8{1}; };
  DSP9_11ToggleAuriSelVoiceClarity(0);
  EXPECT_EQ(g_Switch, 1);
  EXPECT_FALSE(v_ASVCswitch);
}

}  // namespace
