// The whole handset: the audio manager opens and closes the speech path
// through the audio interface and layer 1's audio share of the frame work;
// the DSP stand-in takes the codec words and answers the close with the
// read-back that becomes MOBI_HAU_HWL_READY_IND. A melody plays on the
// stand-in's tone generator until its end indication closes the path.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dsp.h"
#include "dspcal.h"
#include "harness.h"
#include "hau.h"
#include "hostcpu.h"
#include "hostdsp.h"
#include "melody.h"
#include "rtke.h"

namespace {

constexpr u64 kSecond = 1'000'000'000ull;
constexpr u64 kFrameNs = 60'000'000ull / 13ull;

struct Seen {
  t_OperationType op;
  u8 to;
  u64 at;
};
std::vector<Seen> g_Seen;
std::vector<u64> g_ToneEnds;
void (*g_MelodyEnding)() = nullptr;

void Watch(t_MsgHeader* pp_Msg) {
  const u8 p = rtk_IdentityProcess(pp_Msg->s_Receiver);
  if (p == PROCESS_HAU || p == PROCESS_MMI) g_Seen.push_back({pp_Msg->v_OperationType, p, hostcpu_Now()});
}

const t_OperationDescriptor* HauState() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_HAU, 0, &s);
  return s;
}

u32 Count(t_OperationType op) {
  return static_cast<u32>(std::count_if(g_Seen.begin(), g_Seen.end(), [&](const Seen& s) { return s.op == op; }));
}

u64 FirstAt(t_OperationType op) {
  for (const Seen& s : g_Seen)
    if (s.op == op) return s.at;
  return 0;
}

bool HasJob(u16 vp_Head, u16 vp_Word2) {
  for (const std::vector<u16>& j : hostdsp_JobList())
    if (j.size() >= 3 && j[0] == vp_Head && j[2] == vp_Word2) return true;
  return false;
}

class AudioOnHandset : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.PowerOn());
    h.RunFor(2 * kSecond);
    ASSERT_EQ(HauState(), s_hau_Idle);
    reports = h.GdCount();
    g_Seen.clear();
    g_ToneEnds.clear();
    h.Inject([] {
      hostdsp_ClearRecords();
      p_RtkProcessTracePoint2 = Watch;
    });
    h.RunFor(kFrameNs);
  }
  void TearDown() override { p_RtkProcessTracePoint2 = nullptr; }

  static void Send(t_OperationType op, const auto& body) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_HAU), op, body);
  }

  harness::Handset h;
  u32 reports = 0;
};

// A call's session: the open puts the codec words on the serial link and
// unmutes; the close sends the codec's off words and waits in s_hau_Wait
// for the DSP's read-back, which comes as MOBI_HAU_HWL_READY_IND within a
// few frames and brings the manager back to s_hau_Idle.
TEST_F(AudioOnHandset, SpeechPathOpenedAndClosedThroughTheDsp) {
  const size_t codec_before = hostdsp_ChipWords(HOSTDSP_CODEC).size();
  h.Inject([] {
    t_MOBI_HAU_OPEN_REQ r{};
    hau4_1InitOpenConfig(HAU_COMMUNICATION, &r.st_AudioConfig);
    r.st_AudioConfig.u_Config.s_Comm.v_OpenMicroStatus = 0;
    Send(MOBI_HAU_OPEN_REQ, r);
  });
  h.RunFor(20 * kFrameNs);
  EXPECT_EQ(Count(MOBI_HAU_OPEN_IND), 1u);
  EXPECT_EQ(HauState(), s_hau_Idle);
  const size_t codec_open = hostdsp_ChipWords(HOSTDSP_CODEC).size();
  EXPECT_GT(codec_open, codec_before);
  // The microphone's unmute: the mute word with both paths open.
  EXPECT_TRUE(HasJob(0x0107, 0x00BC));
  EXPECT_EQ(v_dsp_audio_ctrl.TX_mute, 0);

  h.Inject([] { Send(MOBI_HAU_CLOSE_REQ, t_MOBI_HAU_CLOSE_REQ{{}, HAU_COMMUNICATION}); });
  ASSERT_TRUE(h.RunUntil([] { return HauState() == s_hau_Wait; }, 5 * kFrameNs));
  const u64 waiting = h.Now();
  ASSERT_TRUE(h.RunUntil([] { return HauState() == s_hau_Idle; }, 50 * kFrameNs));
  EXPECT_LE(h.Now() - waiting, 4 * kFrameNs);
  EXPECT_EQ(Count(MOBI_HAU_CLOSE_IND), 1u);
  EXPECT_EQ(Count(MOBI_HAU_HWL_READY_IND), 1u);
  EXPECT_GE(FirstAt(MOBI_HAU_HWL_READY_IND), waiting);
  EXPECT_GT(hostdsp_ChipWords(HOSTDSP_CODEC).size(), codec_open);
  EXPECT_TRUE(std::any_of(hostdsp_Blocks().begin(), hostdsp_Blocks().end(),
                          [](const t_hostdsp_Block& b) { return b.v_ReadBack; }));
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_EQ(h.GdCount(), reports);

  // Opened again at once: nothing is held back.
  h.Inject([] {
    t_MOBI_HAU_OPEN_REQ r{};
    hau4_1InitOpenConfig(HAU_COMMUNICATION, &r.st_AudioConfig);
    Send(MOBI_HAU_OPEN_REQ, r);
  });
  h.RunFor(20 * kFrameNs);
  EXPECT_EQ(Count(MOBI_HAU_OPEN_IND), 2u);
  EXPECT_EQ(HauState(), s_hau_Idle);
}

// A short melody: the melody session's tone job reaches the stand-in's
// generator, which plays the notes in virtual time and ends with
// indication 0x1001; the melody driver then closes the session and the
// path, and the manager is idle again.
TEST_F(AudioOnHandset, MelodyEndsWithTheDspsIndicationAndClosesThePath) {
  h.Inject([] {
    g_MelodyEnding = s_dsp_Consumers.p_MelodyEnding;
    s_dsp_Consumers.p_MelodyEnding = [] {
      g_ToneEnds.push_back(hostcpu_Now());
      g_MelodyEnding();
    };
    hmel1_20SendStartMessage(HMEL_ID_CONNECTED, 3, 2, 0, 0, 0);
  });
  ASSERT_TRUE(h.RunUntil([] { return hostdsp_TonePlaying(); }, 20 * kFrameNs));
  EXPECT_TRUE(v_dsp_ToneActive);
  EXPECT_EQ(Count(MOBI_HAU_OPEN_IND), 1u);
  ASSERT_TRUE(h.RunUntil([] { return !g_ToneEnds.empty(); }, 10 * kSecond));
  EXPECT_FALSE(hostdsp_TonePlaying());
  EXPECT_FALSE(v_dsp_ToneActive);
  EXPECT_EQ(v_dsp_ToneCounter, 0);
  EXPECT_FALSE(hostdsp_ToneSlots().empty());
  ASSERT_TRUE(h.RunUntil([] { return Count(MOBI_HAU_CLOSE_IND) == 1 && HauState() == s_hau_Idle; }, 2 * kSecond));
  EXPECT_EQ(Count(MOBI_HAU_HWL_READY_IND), 1u);
  EXPECT_EQ(g_ToneEnds.size(), 1u);
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_EQ(h.GdCount(), reports);
  h.Inject([] { s_dsp_Consumers.p_MelodyEnding = g_MelodyEnding; });
  h.RunFor(kFrameNs);
}

}  // namespace
