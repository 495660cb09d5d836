// The host-port handshakes against the DSP stand-in's scripted peer, the
// HWL trace they keep, and the reset message.
#include <gtest/gtest.h>

#include <vector>

#include "bustest.h"
#include "din3gd.h"
#include "dsp.h"
#include "hostdsp.h"

namespace {

class DspPort : public ::testing::Test {
 protected:
  void SetUp() override {
    bustest_AttachProcessor();
    hostdsp_Reset();
    ASSERT_TRUE(hostdsp_AttachBus());
    din3_GdClearReports();
    DSP7_0InitAll(2);
    dsp_StartState();
  }
  // Committed trace words from the start.
  static std::vector<u16> Trace() { return std::vector<u16>(v_dsp_PhysicalTrace, p_TRA_BuffPtr); }
  static std::vector<u32> Reports() {
    std::vector<u32> v;
    for (u32 i = 0; i < din3_GdReportCount(); ++i) v.push_back(din3_GdReport(i).v_Code);
    return v;
  }
};

TEST_F(DspPort, AWordWaitsUpTo200PollsForThePort) {
  hostdsp_HoldPort(199);  // free at the 200th poll
  dsp0_WriteWord(0x1234, DSP_CODE_SEND);
  dsp0_CommitTrace();
  EXPECT_EQ(hostdsp_Written(), std::vector<u16>{0x1234});
  EXPECT_EQ(Trace(), std::vector<u16>{0x1234});
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(hostdsp_StatusReads(), 200u);
}

TEST_F(DspPort, APortHeldPast200PollsIsDrainedReportedAndTriedAgain) {
  hostdsp_Queue({0xA1, 0xA2, 0xA3});
  // 200 polls, the status, three words with a check, a wait and a status
  // each, the last check: the port frees for the next try.
  hostdsp_HoldPort(200 + 1 + 9 + 1);
  v_dsp_CtrlxCounter = 0x4100;
  DSP0_5MakeReset();
  EXPECT_EQ(Reports(), std::vector<u32>{0x19000530});
  EXPECT_EQ(v_dsp_JobId, 0x42A7);
  EXPECT_EQ(hostdsp_Written(), (std::vector<u16>{4, 3, 0x059B, 0x00CD}));
  ASSERT_EQ(hostdsp_DataWrites().size(), 1u);
  EXPECT_EQ(hostdsp_DataWrites()[0].v_Address, 0x059B);
  EXPECT_EQ(hostdsp_DataWrites()[0].v_Value, 0x00CD);
  // Status with a word waiting, each word and the status after it, the
  // budget left (47), then the four words of the message.
  EXPECT_EQ(Trace(), (std::vector<u16>{0x02, 0xA1, 0x02, 0xA2, 0x02, 0xA3, 0x00, 47, 4, 3, 0x059B, 0x00CD}));
  EXPECT_EQ(p_dsp_TxBuffPtr, a_dsp_TxBuffer + DSP_RAMP_SLOT);  // the lists are not touched
}

TEST_F(DspPort, ADrainStopsAfter50Words) {
  hostdsp_Queue(std::vector<u16>(60, 0x77));
  hostdsp_HoldPort(200 + 1 + 50 * 3);
  dsp0_WriteWord(0x5555, DSP_CODE_SEND);
  EXPECT_EQ(Reports(), std::vector<u32>{0x19000330});
  EXPECT_EQ(hostdsp_Waiting(), 10u + 3u);  // and the DSP's fatal answer to the stray word
  const std::vector<u16> t = Trace();
  ASSERT_EQ(t.size(), 1u + 100u + 1u);
  EXPECT_EQ(t.back(), 0);  // no budget left
}

TEST_F(DspPort, AReadTimeoutClosesTheUncommittedWordsWithTheirHeader) {
  dsp0_TraceWord(0x0111);
  dsp0_CommitTrace();
  for (u16 w : {1, 2, 3, 4, 5}) dsp0_TraceWord(w);
  hostdsp_Queue({0xBEEF});
  hostdsp_FallSilent(250);
  EXPECT_EQ(dsp0_ReadWord(DSP_CODE_RESULT), 0xBEEF);
  EXPECT_EQ(Reports(), std::vector<u32>{0x190004F6});
  dsp0_CommitTrace();
  EXPECT_EQ(Trace(), (std::vector<u16>{0x0111, 0xBD06, 1, 2, 3, 4, 5, 0xBEEF}));
}

TEST_F(DspPort, TheTraceWrapsAt7942WordsAndNeverWritesPastItsArea) {
  p_TRA_BuffPtr = v_dsp_PhysicalTrace + DSP_HWL_WRAP - 1;
  EXPECT_FALSE(dsp0_CheckTraceWrap());
  ++p_TRA_BuffPtr;
  EXPECT_TRUE(dsp0_CheckTraceWrap());
  EXPECT_EQ(v_dsp_PhysicalTrace[DSP_HWL_WRAP], DSP_HWL_WRAP_MARK);
  EXPECT_EQ(p_TRA_BuffPtr, v_dsp_PhysicalTrace);

  p_TRA_BuffPtr = v_dsp_PhysicalTrace + DSP_HWL_WORDS - 1;
  const u16 vl_Behind = v_dsp_PhysicalTrace[DSP_HWL_WORDS];
  dsp0_TraceWord(1);
  dsp0_TraceWord(2);  // beyond the area: dropped
  dsp0_CommitTrace();
  EXPECT_EQ(v_dsp_PhysicalTrace[DSP_HWL_WORDS - 1], 1);
  EXPECT_EQ(v_dsp_PhysicalTrace[DSP_HWL_WORDS], vl_Behind);
}

TEST_F(DspPort, JobWordsCountInTheHighByteAndTheFrameTimeIsRegistered) {
  v_dsp_CtrlxCounter = 0xFE00;
  EXPECT_EQ(dsp0_NewJobWord(0x07), 0xFF07);
  EXPECT_EQ(dsp0_NewJobWord(0xA7), 0x00A7);
  EXPECT_EQ(v_dsp_JobId, 0x00A7);

  t_dsp_Time t{-3, 1234, 42000};
  DSP0_1CtxTime(&t);
  EXPECT_EQ(p_TRA_CtxTimePtr, &t);
  EXPECT_EQ(p_dsp_CtxTimeTraceAppliPtr, &t);
  EXPECT_EQ(v_dsp_CtxMod51, -3);
  EXPECT_EQ(v_dsp_CtxDiv51, 1234);
  EXPECT_EQ(v_dsp_CtxMod42432, 42000);
}

}  // namespace
