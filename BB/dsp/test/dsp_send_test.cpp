// The end-of-frame transfer: what each frame hands to the DSP stand-in,
// the half switch, the ramp slot and the per-frame countdowns.
#include <algorithm>

#include "dpwdata.h"
#include "dsprf.h"
#include "dsptest.h"
#include "hostdsp.h"
#include "l1aprim.h"

namespace {

using dsptest::Cal;

// Fixture for whole frames: a test queues work or sets a countdown, calls DSP0_3Send and looks at
// what reached the port. Messages() cuts the written words into groups of five, the length of a
// buffer message, and would misread anything else written in between.
class DspSend : public dsptest::DspTest {
 protected:
  // The buffer messages written since the last call, one per list.
  static std::vector<std::vector<u16>> Messages() {
    std::vector<std::vector<u16>> v;
    const std::vector<u16> w = hostdsp_Written();
    // A tail shorter than five words is left out, so the iterators never pass the end.
    for (size_t i = 0; i + 5 <= w.size(); i += 5) v.emplace_back(w.begin() + i, w.begin() + i + 5);
    return v;
  }
};

TEST_F(DspSend, AnEmptyFrameHandsOverTheEndOfListAndTheHalvesAlternate) {
  DSP0_3Send();
  auto m = Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][0], 5);
  EXPECT_EQ(m[0][1], 6);
  EXPECT_EQ(m[0][2], 1 << 3);
  EXPECT_EQ(ListAt(m[0]), std::vector<u16>{0x2101});
  // Words 3 and 4 carry the list address, high half first. An idle first half starts at word 10,
  // behind the ramp slot.
  EXPECT_EQ(rtk_U32ToPtr<u16>(static_cast<u32>(m[0][3]) << 16 | m[0][4]), a_dsp_TxBuffer + 10);
  // Each half is 235 words long, so the other one starts its jobs at 235 + 10 = 245. Serial
  // control has halves of 47 words and switches along with it.
  EXPECT_EQ(p_dsp_TxBuffPtr, a_dsp_TxBuffer + 245);
  EXPECT_EQ(p_dsp_SciBuffPtr, a_dsp_SciBuffer + 47);
  EXPECT_EQ(v_dsp_DownBuffer, 1);

  // This job is queued after the switch and therefore lands in the second half, which the next
  // frame hands over.
  dsp_TxJob({0x0104, 0x1207, 0x0080, 3});
  DSP0_3Send();
  m = Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(ListAt(m[0]), (std::vector<u16>{0x0104, 0x1207, 0x0080, 3, 0x2101}));
  EXPECT_EQ(rtk_U32ToPtr<u16>(static_cast<u32>(m[0][3]) << 16 | m[0][4]), a_dsp_TxBuffer + 245);
  EXPECT_EQ(p_dsp_TxBuffPtr, a_dsp_TxBuffer + 10);
  EXPECT_EQ(v_dsp_DownBuffer, 0);
  EXPECT_EQ(hostdsp_Lists(), 2u);
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_TRUE(Reports().empty());

  // Each frame opens with its context record.
  const std::vector<u16> t = Trace();
  EXPECT_EQ(std::count(t.begin(), t.end(), 0x990D), 2);
}

TEST_F(DspSend, TheAdcReadGoesOutOnlyInTheModesThatAllowIt) {
  struct Case {
    u8 mode;
    bool sent;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{5, true}, Case{3, false}, Case{4, false}}) {
    hostdsp_ClearRecords();
    v_l1a_Mode = c.mode;
    // The queue takes three bits per channel with the next one lowest. It is refilled for each
    // case because a frame that sends shifts it down, from 3 | 1 << 3 to 1.
    v_bai_ADC_fifo2send = 3 | 1 << 3;  // channels 3, then 1
    v_bai_ADC_nb2send = 2;
    DSP0_3Send();
    if (!c.sent) {
      EXPECT_TRUE(hostdsp_Blocks().empty()) << int{c.mode};
      // A mode that forbids the read leaves the queue as it was, so the request waits for a later
      // frame.
      EXPECT_EQ(v_bai_ADC_nb2send, 2) << int{c.mode};
      continue;
    }
    ASSERT_EQ(hostdsp_Blocks().size(), 1u) << int{c.mode};
    EXPECT_TRUE(hostdsp_Blocks()[0].v_ReadBack);
    EXPECT_EQ(hostdsp_Blocks()[0].v_JobWord, 4);  // channel + 1
    EXPECT_EQ(hostdsp_Blocks()[0].a_Words, (std::vector<u32>{0x0CA09009, 0x0EA00009}));
    // Two reads were waiting but only one goes out per frame.
    EXPECT_EQ(v_bai_ADC_nb2send, 1);
    EXPECT_EQ(v_bai_ADC_fifo2send, 1u);
  }
  EXPECT_EQ(hostdsp_Faults(), 0u);
}

TEST_F(DspSend, PacketFrameJobsStartTheListAtWordZeroAndARampAtWordFour) {
  v_dsp_PdchDes.Mode = 1;
  // The count drops by one per frame. Going from 4 to 3 adds no job; going from 3 to 2 sends the
  // ramp and the job behind it.
  v_dsp_NewGprsFrame = 4;
  DSP0_3Send();
  EXPECT_EQ(v_dsp_NewGprsFrame, 3);
  EXPECT_EQ(ListAt(Messages()[0]), std::vector<u16>{0x2101});

  v_dsp_CtrlxCounter = 0x4100;
  v_dsp_CurrentPowerArray = 0;
  DSP0_3Send();  // half 1
  EXPECT_EQ(v_dsp_NewGprsFrame, 2);
  auto m = Messages();
  const u32 a = rtk_PtrToU32(a_pa_PowerRamp_Control2);
  // The ramp job of six words and the next of four fill words 0 to 9 exactly, so the list runs on
  // into the normal jobs at word 10 without a gap. Both carry one job word, counted up from 0x41
  // to 0x42.
  EXPECT_EQ(ListAt(m[0]), (std::vector<u16>{0x3106, 0x4207, 0x8004, static_cast<u16>(a >> 16), static_cast<u16>(a),
                                            0x0200, 0x3104, 0x4207, 0x8008, 0xF8BA, 0x2101}));
  EXPECT_EQ(rtk_U32ToPtr<u16>(static_cast<u32>(m[0][3]) << 16 | m[0][4]), a_dsp_TxBuffer + 235);

  // A transmit builder's ramp job at word 4 of the half.
  v_dsp_NewGprsFrame = 0;
  u16* pl_Slot = dsp_TxHalf() + 4;
  const u16 al_Ramp[] = {0x3106, 0x4307, 0x8004, 0, 0x1000, 0};
  std::copy(std::begin(al_Ramp), std::end(al_Ramp), pl_Slot);
  // The value is the job's length: six words from word 4 end just before word 10. The send starts
  // the list at word 4 because of it and then clears it, so a ramp goes out once.
  v_dsp_NewRampSent = 6;
  DSP0_3Send();
  m = Messages();
  EXPECT_EQ(rtk_U32ToPtr<u16>(static_cast<u32>(m[0][3]) << 16 | m[0][4]), a_dsp_TxBuffer + 4);
  EXPECT_EQ(ListAt(m[0]).size(), 7u);
  EXPECT_EQ(v_dsp_NewRampSent, 0);
  EXPECT_EQ(hostdsp_Faults(), 0u);
}

TEST_F(DspSend, CountdownsAdvanceOncePerFrame) {
  // A lambda without captures can become a plain function pointer and still reach a static local.
  // The clear below is needed because the vector outlives a run of the test.
  static std::vector<u16> s_Traced;
  s_Traced.clear();
  s_dsp_Consumers.p_TraceApplOutput = [](u8 vp_Process, u8, u8 vp_Code, u8*, s16, void* pp_Data) {
    s_Traced.push_back(static_cast<u16>(vp_Process << 8 | vp_Code));
    s_Traced.push_back(*static_cast<u16*>(pp_Data));
  };
  v_dsp_CondRach = 1;  // raised in frame k
  v_dsp_LlcTiming = 5;
  v_dsp_LlcSemProduce = 3;
  v_dsp_PdtchExecTimer = 2;
  v_dsp_NextPdtchExecTime = 100;
  const u8 al_Rach[] = {1, 1, 1, 0};
  for (int f = 0; f < 4; ++f) {
    DSP0_3Send();
    EXPECT_EQ(v_dsp_CondRach, al_Rach[f]) << f;
    EXPECT_EQ(Reports().size(), f == 3 ? 1u : 0u) << f;
    // The timer of 2 runs out in the second frame, which sets the time to 0xFFFF and makes one
    // trace call. The size staying at 2 shows that later frames do not repeat it.
    EXPECT_EQ(v_dsp_NextPdtchExecTime, f >= 1 ? 0xFFFF : 100) << f;
    EXPECT_EQ(s_Traced.size(), f >= 1 ? 2u : 0u) << f;
  }
  EXPECT_EQ(Reports(), std::vector<u32>{0x19000309});
  EXPECT_EQ(s_Traced, (std::vector<u16>{0x0267, 0x0019}));
  EXPECT_EQ(v_dsp_LlcSemProduce, 0);
}

TEST_F(DspSend, AfterDeepSleepTheTransceiverIsReprogrammedByFourSerialWords) {
  Cal().Put16(HEE_TRX + HEE_T_CONFIG05H, 0x1FFF);
  Cal().Put8(HEE_TRX + HEE_T_DCXO_CDAC, 0x5A);
  Cal().Put8(HEE_TRX + HEE_T_CONFIG08H, 0x1F);
  v_dpw_StopSleepExit = 1;
  DSP0_3Send();
  // The 13 bits of 0x1FFF are split: the low seven go to bit 7 and the upper six to bit 15,
  // leaving bit 14 clear. Of 0x1F only the low four bits are kept, as 0xF at bit 11.
  EXPECT_EQ(hostdsp_SerialWords(),
            (std::vector<u32>{0x04604004, 0x04604003 | 0x5A << 6, 0x04600005 | 0x7F << 7 | 0x1F80 << 8,
                              0x04620008 | 0xF << 11}));
  EXPECT_EQ(v_dpw_StopSleepExit, 0);
  DSP0_3Send();
  EXPECT_EQ(hostdsp_SerialWords().size(), 4u);
}

TEST_F(DspSend, AppendsThatWouldPassTheirHalfAreRefusedAndNothingIsWritten) {
  // 224 words fit behind the ramp slot with the end-of-list word kept free.
  ASSERT_NE(dsp_TxAppend(224), nullptr);
  // Word 235 is the first of the other half, so its old value shows whether a refused append wrote
  // across the border.
  const u16 vl_Next = a_dsp_TxBuffer[235];
  EXPECT_EQ(dsp_TxAppend(1), nullptr);
  EXPECT_EQ(p_dsp_TxBuffPtr, a_dsp_TxBuffer + 234);
  EXPECT_EQ(a_dsp_TxBuffer[235], vl_Next);
  ASSERT_NE(dsp_SciAppend(40), nullptr);
  // 40 + 8 = 48 words would pass the 47 of the half. The refusal leaves the pointer at 40.
  EXPECT_EQ(dsp_SciAppend(8), nullptr);
  EXPECT_EQ(p_dsp_SciBuffPtr, a_dsp_SciBuffer + 40);
  EXPECT_EQ(Reports(), (std::vector<u32>{0x19000301, 0x19000302}));
  // The full list still goes out whole.
  p_dsp_SciBuffPtr = a_dsp_SciBuffer;
  // The 224 reserved words become 56 jobs of four words, which leaves word 234 for the end of the
  // list.
  for (u16* p = a_dsp_TxBuffer + 10; p < p_dsp_TxBuffPtr; p += 4) p[0] = 0x0104, p[1] = 0x0007, p[2] = 0x0080, p[3] = 3;
  DSP0_3Send();
  EXPECT_EQ(Reports().size(), 2u);
  EXPECT_EQ(hostdsp_JobList().size(), 56u);
  EXPECT_EQ(hostdsp_Faults(), 0u);
}

TEST_F(DspSend, TheRfStartUpRunsItsStepsInTheFramesOfTheSequence) {
  Cal().Put16(HEE_TRX + HEE_T_CONFIG05H, 0x0081);
  v_dsp_RFinit_frames = 25;
  v_dsp_JobId = 0x1234;
  std::vector<int> sci, jobs;
  // 26 - f is the countdown's value as the frame begins, from 25 down to 0. The 26th frame shows
  // that nothing more follows once it has run out.
  for (int f = 1; f <= 26; ++f) {
    hostdsp_ClearRecords();
    DSP0_3Send();
    if (!hostdsp_Blocks().empty()) sci.push_back(26 - f);
    if (!hostdsp_JobList().empty()) jobs.push_back(26 - f);
    if (26 - f == 1) {
      ASSERT_EQ(hostdsp_Blocks().size(), 1u);
      // The calibration word 0x0081 is split at bit 7: its lowest bit goes to bit 7 and its 0x80
      // to bit 15.
      EXPECT_EQ(hostdsp_Blocks()[0].a_Words, std::vector<u32>{0x0C600005 | 1 << 7 | 0x80 << 8});
    }
    if (26 - f == 5) {
      EXPECT_EQ(hostdsp_JobList()[0], (std::vector<u16>{0x0108, 0x1234, 0x00BC, 0xB542, 0, 2, 0x0400, 0x0400}));
    }
  }
  EXPECT_EQ(sci, (std::vector<int>{23, 9, 6, 1}));
  EXPECT_EQ(jobs, (std::vector<int>{8, 7, 5, 2}));
  EXPECT_EQ(v_dsp_RFinit_frames, 0);
  EXPECT_EQ(hostdsp_Faults(), 0u);
}

}  // namespace
