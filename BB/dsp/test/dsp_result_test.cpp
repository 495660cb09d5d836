// The result treatment: messages the DSP stand-in offers are read into the
// slots and routed to their consumers; faults are reported.
#include <string>

#include "din3gd.h"
#include "dpwdata.h"
#include "dsptest.h"
#include "hostdsp.h"

namespace {

// The recorded calls are a static member so that the consumer lambdas can reach them without a
// capture, which lets them be stored as plain function pointers.
class DspResult : public dsptest::DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    // The list outlives each test's fixture object, so calls left by an earlier test have to be
    // dropped here.
    s_Calls.clear();
    s_dsp_Consumers.p_HwlReadyInd = [] { s_Calls.push_back("ready"); };
    s_dsp_Consumers.p_SwitchOffAVDDSS = [] { s_Calls.push_back("avddss off"); };
    s_dsp_Consumers.p_MelodyEnding = [] { s_Calls.push_back("melody end"); };
    p_BAI_ADC_RESULT = [](u16 v, u8 c) { s_Calls.push_back("adc " + std::to_string(c) + " " + std::to_string(v)); };
  }
  static std::vector<std::string> s_Calls;
};
std::vector<std::string> DspResult::s_Calls;

TEST_F(DspResult, APartAndItsClosingMessageEndContiguousInTheSlotWithOneHandlerCall) {
  // The low byte of the first word counts the whole message, itself included: 0x8105 is five
  // words. The low digit of the second word is the queue, 1 in both messages.
  hostdsp_Queue({0x8105, 0x0321, 0x7777, 11, 12});      // part, queue 1
  hostdsp_Queue({0x8106, 0x0301, 0x4038, 13, 14, 15});  // closing result
  DSP0_4ResultTreatment();
  EXPECT_EQ(handled, std::vector<u8>{1});
  const u16* w = a_Dsp_JobResult[1].words;
  // Three leading words are stripped from each message, and the closing data continues where the
  // part stopped: 11, 12, then 13, 14, 15. The part's 0x7777 does not survive as the procedure id.
  EXPECT_EQ((std::vector<u16>(w, w + 5)), (std::vector<u16>{11, 12, 13, 14, 15}));
  EXPECT_EQ(a_Dsp_ProcId[1], 0x4038);
  // The write pointer must be back at the slot's start, or the next result on this queue would be
  // appended to this one.
  EXPECT_EQ(a_dsp_PtrJobResult[1], a_Dsp_JobResult[1].words);
  EXPECT_EQ(v_dsp_MsgId, 0x0301);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DspResult, AcknowledgementsStoreNothingAndTheFirstVersionIsChecked) {
  // A marker in slot 7, the queue digit of 0x12A7, would be overwritten by the 9 if the
  // acknowledgement were stored.
  a_Dsp_JobResult[7].words[0] = 0x5555;
  hostdsp_Queue({0x8104, 0x12A7, 0x00BC, 9});
  DSP0_4ResultTreatment();
  EXPECT_TRUE(handled.empty());
  EXPECT_EQ(a_Dsp_JobResult[7].words[0], 0x5555);
  EXPECT_EQ(a_dsp_PtrJobResult[7], a_Dsp_JobResult[7].words);

  struct Case {
    u16 version;
    std::vector<u32> reports;
  };
  for (const Case& c : {Case{0x0C05, {}}, Case{0x0C06, {0x190004FD}}}) {
    din3_GdClearReports();
    // The treatment clears this flag at the first version message, so each case has to set it
    // again or its version would go unchecked.
    v_dsp_First_Time = true;
    hostdsp_Queue({0x8104, 0x13A7, 0x00A8, c.version});
    hostdsp_Queue({0x8104, 0x14A7, 0x00A8, 0x0BAD});  // only the first counts
    DSP0_4ResultTreatment();
    EXPECT_EQ(Reports(), c.reports);
    EXPECT_FALSE(v_dsp_First_Time);
  }
}

TEST_F(DspResult, FaultyMessagesAreReportedAndLoseNothingBeyondTheirSlot) {
  struct Case {
    std::vector<u16> words;
    std::vector<u32> reports;
  };
  const Case cases[] = {
      {{0x8104, 0x000A, 0x4038, 1}, {0x190004FE}},  // queue 10
      {{0x8104, 0x0061, 0x4038, 1}, {0x190004FC}},  // unknown result kind
      {{0xFF03, 0x0000, 0x0133}, {0x19000433}},     // DSP fatal
      {{0x8204, 0x0003, 0x0102, 0x0308}, {0x190004FF}},  // read-back status nibble 8
  };
  for (const Case& c : cases) {
    din3_GdClearReports();
    hostdsp_Queue(std::vector<u16>(c.words.begin(), c.words.end()));
    DSP0_4ResultTreatment();
    EXPECT_EQ(Reports(), c.reports) << std::hex << c.words[0] << " " << c.words[1];
    // A faulty message must still be consumed to its full length, or its leftover words would be
    // taken for the next header.
    EXPECT_EQ(hostdsp_Waiting(), 0u);
  }
  EXPECT_TRUE(handled.empty());

  // 47 data words for a 44-word slot: the three beyond it are read and dropped.
  din3_GdClearReports();
  // Slot 3 follows slot 2 in the array, so a copy running past the 44 words would show up here
  // first.
  const u16 vl_Next = a_Dsp_JobResult[3].words[0];
  // The length of 50 is the three leading words plus 47 data words.
  std::vector<u16> m = {static_cast<u16>(0x8100 | 50), 0x0002, 0x4038};
  for (u16 i = 1; i <= 47; ++i) m.push_back(i);
  hostdsp_Queue(m);
  DSP0_4ResultTreatment();
  EXPECT_EQ(Reports(), std::vector<u32>{0x190004FB});
  EXPECT_EQ(handled, std::vector<u8>{2});
  // Data counts from 1, so word 43 holds 44: the slot is filled to its last word and still handed
  // over, despite the report.
  EXPECT_EQ(a_Dsp_JobResult[2].words[43], 44);
  EXPECT_EQ(a_Dsp_JobResult[3].words[0], vl_Next);
  EXPECT_EQ(hostdsp_Waiting(), 0u);

  // An unknown type: everything waiting is drained and the DSP is told.
  din3_GdClearReports();
  handled.clear();
  // The second message is well formed and meant for queue 1, yet it is discarded too, as the empty
  // handler list below shows.
  hostdsp_Queue({0x5504, 1, 2, 3, 0x8104, 0x0001, 0x4038, 1});
  DSP0_4ResultTreatment();
  EXPECT_EQ(hostdsp_Waiting(), 0u);
  ASSERT_FALSE(hostdsp_DataWrites().empty());
  EXPECT_EQ(hostdsp_DataWrites().back().v_Address, 0x05BB);
  EXPECT_EQ(hostdsp_DataWrites().back().v_Value, 0x94);
  EXPECT_TRUE(handled.empty());
}

TEST_F(DspResult, ReadBacksReachTheAudioInterfaceTheAudioManagerAndTheSupply) {
  v_dsp_Forbid_All_ADC = 1;
  v_dpw_SleepBitField = 1u << 26 | 1u << 4;
  v_bai_ADCState = 1u << 2 | 1u << 8;  // close channel 2; deliver channel 3
  hostdsp_Queue({0x8204, 5, 0, 0x0009});       // the audio path's close
  hostdsp_Queue({0x8204, 3, 0x0012, 0x3489});  // channel 2: closed
  // The reading is split over two words: 0x0012 gives the high byte and the top of 0x3499 the low
  // one, so 0x1234 or 4660. Channel 2 carries a value as well but yields no adc call.
  hostdsp_Queue({0x8204, 4, 0x0012, 0x3499});  // channel 3: delivered
  DSP0_4ResultTreatment();
  EXPECT_EQ(s_Calls, (std::vector<std::string>{"ready", "avddss off", "adc 3 4660"}));
  EXPECT_EQ(v_dsp_Forbid_All_ADC, 0);
  EXPECT_EQ(v_bai_ADCState, 0u);
  EXPECT_EQ(v_dpw_SleepBitField, 0u);
  EXPECT_EQ(v_dsp_ADC, 0x1234);

  // A conversion started by a radio job: its channel comes from the queue.
  v_bai_ADC_fifo2read = 4 | 1 << 3;
  v_bai_ADC_nb2read = 2;
  // Bit 9 asks for delivery of channel 4, just as bit 8 did for channel 3 above.
  v_bai_ADCState = 1u << 9;
  hostdsp_Queue({0x8204, 0, 0x00AB, 0xCD89});
  DSP0_4ResultTreatment();
  EXPECT_EQ(v_bai_SciCode, 4);
  EXPECT_EQ(v_bai_ADC_fifo2read, 1u);
  EXPECT_EQ(v_bai_ADC_nb2read, 1);
  EXPECT_EQ(s_Calls.back(), "adc 4 43981");
}

TEST_F(DspResult, IndicationsAndEventsGoToTheirQueuesAndConsumers) {
  // 0x1003 on queue 5: the DSP is told, the result is still queue 3's.
  hostdsp_Queue({0xC005, 0x0805, 0x1003, 21, 22});
  DSP0_4ResultTreatment();
  EXPECT_EQ(handled, std::vector<u8>{3});
  EXPECT_EQ(a_Dsp_ProcId[3], 0x1003);
  EXPECT_EQ(a_Dsp_JobResult[3].words[1], 22);
  ASSERT_EQ(hostdsp_DataWrites().size(), 1u);
  EXPECT_EQ(hostdsp_DataWrites()[0].v_Value, 0x9B);

  handled.clear();
  hostdsp_Queue({0xC004, 0x000F, 0x100E, 31});
  hostdsp_Queue({0xA002, 0x0120});
  DSP0_4ResultTreatment();
  EXPECT_EQ(handled, (std::vector<u8>{6, 4}));
  EXPECT_EQ(a_Dsp_ProcId[4], 0x120);
  // The count is still the one write from 0x1003, so neither of these two messages makes the
  // treatment write to the DSP.
  EXPECT_EQ(hostdsp_DataWrites().size(), 1u);

  v_dsp_ToneCounter = 1;
  v_dsp_LlcTiming = 3;
  v_dsp_DSPFeaturesConfig = 0x30000;
  v_dpw_SleepBitField = 1u << 5 | 1u << 23;
  hostdsp_Queue({0xC004, 0x0007, 0x1001, 0});
  hostdsp_Queue({0xC004, 0x0007, 0x100C, 0});
  // The register number is the high byte of the second word, 0x2A of 0x2A02, and its value is the
  // last word.
  hostdsp_Queue({0xC005, 0x2A02, 0x1004, 0xF161, 0x0ABC});
  DSP0_4ResultTreatment();
  EXPECT_EQ(s_Calls, std::vector<std::string>{"melody end"});
  EXPECT_EQ(v_dsp_LlcTiming, 0);
  EXPECT_EQ(v_dsp_DSPFeaturesConfig, 0u);
  EXPECT_EQ(v_dpw_SleepBitField, 0u);
  EXPECT_TRUE(v_dsp_ReadRegisterAck);
  EXPECT_EQ(v_dsp_ReadRegisterNumber, 0x2A);
  EXPECT_EQ(v_dsp_ReadRegisterValue, 0x0ABC);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DspResult, AnInterruptWithNothingWaitingWritesOnlyItsTwoStamps) {
  // The trace position is taken before the call so that only words written by this one treatment
  // are compared.
  const u16* pl_From = p_TRA_BuffPtr;
  DSP0_4ResultTreatment();
  const std::vector<u16> t = Trace(pl_From);
  // Each stamp takes two words, with its header at index 0 or 2; the words at 1 and 3 are left
  // unchecked.
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], 0xBA02);
  EXPECT_EQ(t[2], 0xBC02);
}

}  // namespace
