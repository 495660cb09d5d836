// The audio interface's words and jobs, read back through the DSP stand-in
// as layer 1 hands them over each frame.
#include "bai.h"
#include "baitest.h"
#include "bustest.h"
#include "dpw.h"
#include "dsp.h"
#include "l1aprim.h"
#include "din3gd.h"
#include "hau.h"
#include "hostdsp.h"
#include "rtkmsgtest.h"

namespace {

using namespace rtkmsgtest;
using Words = std::vector<u32>;
using Half = std::vector<u16>;

struct Job {
  u16 address;
  std::vector<u16> values;
  bool operator==(const Job&) const = default;
};

class BaiTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostdsp_Reset();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostdsp_AttachBus());
    din3_GdClearReports();
    l1s_AudioReset();
    v_dsp_JobId = 0x0042;
  }
  // One frame of layer 1; returns what reached the DSP in it.
  static void Frame() { l1s_AudioFrameWork(); }
  static Half SciUsed() { return Half(dsp_SciHalf(), p_dsp_SciBuffPtr); }
  static std::vector<Job> Jobs() {
    std::vector<Job> v;
    for (const t_hostdsp_Job& j : hostdsp_Jobs()) v.push_back({j.v_Address, j.a_Values});
    return v;
  }
  static std::vector<u32> Gd(u8 level) {
    std::vector<u32> v;
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      if (din3_GdReport(i).v_Level == level) v.push_back(din3_GdReport(i).v_Code);
    return v;
  }
  static std::vector<u8> DspCalls(u8 fn) {
    std::vector<u8> v;
    for (u32 i = 0; i < v_bai_DspCallCount && i < BAI_DSP_CALLS; ++i)
      if (a_bai_DspCalls[i].v_Function == fn) v.push_back(static_cast<u8>(a_bai_DspCalls[i].v_Arg1));
    return v;
  }
  // Start-up, handed over, records cleared.
  static void Started() {
    BAI0_0InitCodecRegisters();
    Frame();
    hostdsp_ClearRecords();
  }
};

TEST_F(BaiTest, StartUpBlock) {
  BAI0_0InitCodecRegisters();
  const Half expected = {0x021C, 0x1234, 36,     12,     0x0CA8, 0x08E9, 0x0CA2, 0x00A9,
                         0x0CA6, 0x5C39, 0x0CA7, 0x0A39, 0x0CAA, 0x3C29, 0x0CAC, 0x01A9,
                         0x0CA8, 0x02A9, 0x0CAA, 0x02A9, 0x0CA0, 0x02E9, 0x0CAC, 0x00D9,
                         0x0CA6, 0x0CB9, 0x0CA4, 0x20B9};
  EXPECT_EQ(SciUsed(), expected);
  EXPECT_EQ(v_bai_AudioMode, BAI_MODE_STARTUP);
  EXPECT_EQ(v_bai_AudioManage_state, 0x182);
  EXPECT_EQ(s_bai_ZMT7740Reg.DAC2, 0x8A3C);
  BAI3_2ResetAFC();
  EXPECT_EQ(v_dsp_CAFC_value, 0x8A3Cu);
}

TEST_F(BaiTest, FirstOpenInEarpieceModeBothWays) {
  Started();
  BAI1_0CtrlSetAudioOnMode(BAI_MODE_EARPIECE, BAI_BOTH, 3);
  // Gains (no call: transmit 0x3F), then the uplink and downlink chains.
  EXPECT_EQ(SciUsed(), (Half{0x020E, 0x0042, 15, 5, 0x0CA0, 0x3FB9, 0x0CA2, 0x1AB9, 0x0CAC, 0x04B9,
                             0x0CA5, 0x01C9, 0x0CA4, 0x01C9}));
  EXPECT_EQ(v_bai_nb_sci_later, 2);
  EXPECT_EQ(a_bai_later_tab[0], 0x0CA2);
  EXPECT_EQ(a_bai_later_tab[1], 0x03A9);
  EXPECT_EQ(v_bai_AudioManage_state, 0xC18E);
  EXPECT_EQ(v_dsp_update_compression, 1);
  EXPECT_EQ(p_dsp_tab_compression, a_bai_CompressionTable);
  EXPECT_EQ(DspCalls(8), std::vector<u8>{BAI_MODE_EARPIECE});
  EXPECT_EQ(DspCalls(7), std::vector<u8>{2});
  EXPECT_EQ(DspCalls(9), std::vector<u8>{1});
  EXPECT_EQ(RtkNumberMsgInMailBox(5, RTK_COUNT_NORMAL), 1);  // equaliser request to HAU
  EXPECT_STREQ(bai_LastTrace(), "BAI1_0:(0,3,3)");
  EXPECT_EQ(BAI_fn_save_buf_cnt, 1);
  EXPECT_NE(BAI_lr_buffer[0], 0u);
  Frame();
  EXPECT_EQ(Jobs(), (std::vector<Job>{{0xB121, {(10 + 6) << 9 | 1}}}));
  // The deferred receive-output word goes out as a block of its own.
  ASSERT_EQ(hostdsp_Blocks().size(), 2u);
  EXPECT_EQ(hostdsp_Blocks()[1].a_Words, Words{0x0CA203A9});
  EXPECT_EQ(v_bai_nb_sci_later, 0);
  EXPECT_EQ(hostdsp_Faults(), 0u);
}

TEST_F(BaiTest, UplinkCloseInTwoPhasesThenReopen) {
  Started();
  BAI1_0CtrlSetAudioOnMode(BAI_MODE_EARPIECE, BAI_BOTH, 3);
  Frame();
  hostdsp_ClearRecords();
  BAI1_2CtrlSetAudioOFF(BAI_UPLINK);
  EXPECT_EQ(v_dsp_Forbid_All_ADC, 1);
  EXPECT_TRUE(v_dpw_SleepBitField & BAI_SLEEP_AUDIO_OFF);
  Frame();
  EXPECT_TRUE(hostdsp_Blocks().empty());
  Frame();  // second phase
  ASSERT_EQ(hostdsp_Blocks().size(), 2u);
  EXPECT_EQ(hostdsp_Blocks()[0].a_Words, Words{0x0CA400C9});
  EXPECT_TRUE(hostdsp_Blocks()[1].v_ReadBack);
  EXPECT_EQ(hostdsp_Blocks()[1].v_JobWord, BAI_OFF_TAG);
  EXPECT_EQ(hostdsp_Blocks()[1].a_Words, (Words{0x0CA0C509, 0x0EA00009}));
  EXPECT_EQ(v_bai_AudioManage_state, 0x418E);  // bits 2..5 and 14 kept
  Frame();  // the DSP's answer: HAU is told, the veto and the ADC ban end
  EXPECT_EQ(v_dsp_Forbid_All_ADC, 0);
  EXPECT_FALSE(v_dpw_SleepBitField & BAI_SLEEP_AUDIO_OFF);
  EXPECT_EQ(RtkNumberMsgInMailBox(5, RTK_COUNT_NORMAL), 2);  // equaliser, hardware ready

  // Same mode and level: only the word of the changed bit.
  hostdsp_ClearRecords();
  BAI1_0CtrlSetAudioOnMode(BAI_MODE_EARPIECE, BAI_BOTH, 3);
  Frame();
  EXPECT_EQ(hostdsp_Words(), Words{0x0CA401C9});
  EXPECT_TRUE(hostdsp_Jobs().empty());
}

TEST_F(BaiTest, DownlinkAndBothClosesSetTheCodecEnableFirst) {
  Started();
  BAI1_0CtrlSetAudioOnMode(BAI_MODE_HANDSFREE, BAI_BOTH, 3);  // image 0xC022: bit 7 clear
  Frame();
  hostdsp_ClearRecords();
  BAI1_2CtrlSetAudioOFFBis(BAI_BOTH);
  EXPECT_EQ(SciUsed(), (Half{0x020C, 0x0042, 12, 4, 0x0CA6, 0x01A9, 0x0CA4, 0x00C9, 0x0CA5, 0x00C9,
                             0x0CA2, 0x00A9, 0x0208, 5, 6, 0x8002, 0x0CA0, 0xC509, 0x0EA0, 0x0009}));
  EXPECT_EQ(v_bai_AudioManage_state, 0x0482);  // equaliser 2 and bit 1 stay
  Frame();
  hostdsp_ClearRecords();
  BAI1_2CtrlSetAudioOFFBis(BAI_DOWNLINK);  // bit 7 already set
  Frame();
  EXPECT_EQ(hostdsp_Words(), (Words{0x0CA500C9, 0x0CA200A9}));
}

TEST_F(BaiTest, CompressorRuleInHandsFreeMode) {
  Started();
  BAI1_0CtrlSetAudioOnMode(BAI_MODE_HANDSFREE, BAI_BOTH, 20);
  for (u8 level = 0; level <= 14; ++level) {
    v_dsp_stop_compression = v_dsp_update_compression = 0;
    BAI1_0CtrlSetAudioOnMode(BAI_MODE_HANDSFREE, BAI_BOTH, level);
    const bool stop = level % 7 == 0;
    EXPECT_EQ(v_dsp_stop_compression, stop ? 1 : 0) << int(level);
    EXPECT_EQ(v_dsp_update_compression, stop ? 0 : 1) << int(level);
    Frame();
  }
  // Same level, same group (5 then 11): the rule is skipped.
  v_dsp_stop_compression = v_dsp_update_compression = 0;
  BAI1_0CtrlSetAudioOnMode(BAI_MODE_LOUDSPK, BAI_BOTH, 14);
  EXPECT_EQ(v_dsp_stop_compression + v_dsp_update_compression, 0);
  // Another group: applied again; an earpiece open clears the stop first.
  v_dsp_stop_compression = 1;
  BAI1_0CtrlSetAudioOnMode(BAI_MODE_EARPIECE, BAI_BOTH, 14);
  EXPECT_EQ(v_dsp_stop_compression, 0);
  EXPECT_EQ(v_dsp_update_compression, 1);
  EXPECT_TRUE(Gd(DIN_GD_BLOCKING).empty());
}

TEST_F(BaiTest, BluetoothClosesTheEarpieceAndTheNextModeReopensIt) {
  Started();
  BAI1_0CtrlSetAudioOnMode(BAI_MODE_EARPIECE, BAI_BOTH, 3);
  Frame();
  hostdsp_ClearRecords();
  BAI1_0CtrlSetAudioOnMode(BAI_MODE_BLUETOOTH, BAI_BOTH, 2);
  EXPECT_EQ(v_bai_level, 6);
  EXPECT_EQ(v_bai_AudioClosingRequest, 2);
  EXPECT_EQ(v_bai_save_AudioRequested, BAI_DOWNLINK);
  EXPECT_EQ(v_bai_temp_off_earp, 1);
  EXPECT_EQ(DspCalls(9).back(), 0);
  Frame();
  // Gains re-sent for the mode change (unchanged values), and both volumes.
  EXPECT_EQ(hostdsp_Words(), (Words{0x0CA03FB9, 0x0CA21AB9, 0x0CAC04B9}));
  EXPECT_EQ(Jobs(), (std::vector<Job>{{0xB121, {(11 + 12) << 9 | 1}}, {0xB122, {(7 + 12) << 9 | 1}}}));
  Frame();  // second close phase: downlink
  Frame();
  hostdsp_ClearRecords();
  BAI1_0CtrlSetAudioOnMode(BAI_MODE_EARPIECE, BAI_BOTH, 3);
  EXPECT_EQ(v_bai_nb_sci_later, 2);  // receive output selection again
  EXPECT_EQ(v_bai_temp_off_earp, 0);
}

TEST_F(BaiTest, RelevelVolumeVoiceClarityAndDirectRegister) {
  Started();
  BAI1_0CtrlSetAudioOnMode(BAI_MODE_EARPIECE, BAI_BOTH, 3);
  Frame();
  hostdsp_ClearRecords();
  v_dsp_AudioFeature_control = 0x100;
  BAI1_1CtrlSetAudioLevel(BAI_MODE_EARPIECE, 12);
  EXPECT_STREQ(bai_LastTrace(), "BAI1_1:(0,12)");
  Frame();
  EXPECT_EQ(Jobs(), (std::vector<Job>{{0xB097, {0x1A0, 6}}, {0xB121, {(10 + 24) << 9 | 1}}}));
  hostdsp_ClearRecords();
  v_dsp_DAI = 1;
  BAI1_1CtrlSetAudioLevel(BAI_MODE_EARPIECE, 12);  // unchanged: no clarity job
  EXPECT_EQ(SciUsed(), (Half{0x0206, 0x0042, 3, 1, 0x0CA4, 0x22B9}));
  Frame();
  EXPECT_TRUE(hostdsp_Jobs().empty());
  // Voice clarity has no gain table for the hands-free mode.
  BAI1_1CtrlSetAudioLevel(BAI_MODE_HANDSFREE, 2);
  EXPECT_EQ(Gd(DIN_GD_BLOCKING), std::vector<u32>{0x36010103});
}

TEST_F(BaiTest, RefusedArgumentsAreReported) {
  Started();
  struct Case {
    u8 mode, dir;
    u32 code;
  };
  const Case cases[] = {{BAI_MODE_STARTUP, BAI_BOTH, 0x36010001}, {12, BAI_BOTH, 0x36010001},
                        {BAI_MODE_EARPIECE, 0, 0x36010002}, {BAI_MODE_EARPIECE, 4, 0x36010002}};
  for (const Case& c : cases) {
    din3_GdClearReports();
    const u16 before = v_bai_AudioManage_state;
    BAI1_0CtrlSetAudioOnMode(c.mode, c.dir, 1);
    EXPECT_EQ(Gd(DIN_GD_BLOCKING), std::vector<u32>{c.code});
    EXPECT_EQ(v_bai_AudioManage_state, before);
  }
  din3_GdClearReports();
  BAI1_2CtrlSetAudioOFFBis(0);
  EXPECT_EQ(Gd(DIN_GD_BLOCKING), std::vector<u32>{0x36010201});
}

TEST_F(BaiTest, DeferredTableHoldsFiveWords) {
  Started();
  v_bai_nb_wait_frame = 100;  // held back by a close still counting down
  // Earpiece and hands-free images differ in the receive output bits.
  for (int i = 0; i < 5; ++i) {
    BAI1_0CtrlSetAudioOnMode(i % 2 ? BAI_MODE_EARPIECE : BAI_MODE_HANDSFREE, BAI_BOTH, 3);
    Frame();
  }
  EXPECT_EQ(v_bai_nb_sci_later, 10);
  EXPECT_TRUE(Gd(DIN_GD_BLOCKING).empty());
  BAI1_0CtrlSetAudioOnMode(BAI_MODE_EARPIECE, BAI_BOTH, 3);
  EXPECT_EQ(Gd(DIN_GD_BLOCKING), std::vector<u32>{0x360100EF});
  EXPECT_EQ(v_bai_nb_sci_later, 10);
}

TEST_F(BaiTest, ChannelWhisperAndFactoryTestWords) {
  Started();
  // A frame between the calls: one frame's serial-control half holds 47 words.
  BAI1_4CtrlSetAudioChannel(0x23);
  BAI1_9CtrlSetTxPGA(HAU_ORGAN_HEADSET, 1);
  EXPECT_EQ(v_Hau_Wisper_TxPGA, 0x20);
  BAI1_9CtrlSetTxPGA(HAU_ORGAN_HEADSET, 0);
  EXPECT_EQ(v_Hau_Wisper_TxPGA, 0x3F);
  Frame();
  const t_bai_TATAudioParam tat = {1, 2, 3, 4, 0x11, 0x12, 0x13, 0x14, 0x15, 2};
  BAI1_6TATSetAudioON(&tat);
  EXPECT_EQ(v_bai_AudioManage_state & 0xC000, 0xC000);
  Frame();
  BAI1_7TATSetAudioOFF();
  EXPECT_EQ(v_bai_AudioManage_state & 0xC000, 0);
  BAI1_10TATSwitchAmpCtrl(true);
  Frame();
  EXPECT_EQ(hostdsp_Words(),
            (Words{0x0CA803A9, 0x0CAA02A9, 0x0CA020B9, 0x0CA03FB9, 0x0CA001A9, 0x0CA202A9,
                   0x0CA403A9, 0x0CAE04A9, 0x0CA011B9, 0x0CA212B9, 0x0CAC13B9, 0x0CA614B9,
                   0x0CA415B9, 0x0CA401C9, 0x0CA501C9, 0x0CAC02D9, 0x0CA400C9, 0x0CA500C9,
                   0x0CA800D9, 0x0CA601A9}));
  EXPECT_EQ(DspCalls(2), (std::vector<u8>{0, 1}));
}

TEST_F(BaiTest, FullSerialControlBufferDropsTheBlock) {
  Started();
  // 5 channel selections (8 half-words each) fill 40 of the half's 47.
  for (int i = 0; i < 5; ++i) BAI1_4CtrlSetAudioChannel(static_cast<u8>(i));
  EXPECT_TRUE(Gd(DIN_GD_NON_BLOCKING).empty());
  BAI1_4CtrlSetAudioChannel(0x55);
  EXPECT_EQ(Gd(DIN_GD_NON_BLOCKING), std::vector<u32>{BAI_GD_SCI_FULL});
  EXPECT_EQ(p_dsp_SciBuffPtr, dsp_SciHalf() + 40);
  Frame();
  EXPECT_EQ(hostdsp_Words().size(), 10u);
  EXPECT_EQ(hostdsp_Faults(), 0u);
}

std::vector<std::pair<u16, u8>> g_Readings;

TEST_F(BaiTest, ConverterReadsOneAtATime) {
  g_Readings.clear();
  Started();
  p_BAI_ADC_RESULT = [](u16 v, u8 c) { g_Readings.push_back({v, c}); };
  hostdsp_SetConverter(2, 0x155);
  hostdsp_SetConverter(3, 0x266);
  hostdsp_SetConverter(1, 0x377);
  BAI2_0ReadADCLevel(2, 1);
  EXPECT_EQ(SciUsed(), (Half{0x0208, 3, 6, 0x8002, 0x0CA0, 0x8009, 0x0EA0, 0x0009}));
  EXPECT_TRUE(v_dpw_SleepBitField & BAI_SLEEP_ADC);
  BAI2_0ReadADCLevel(3, 1);  // a read is on its way: queued
  EXPECT_EQ(v_bai_ADC_nb2send, 1);
  BAI2_0ReadADCLevel(2, 0);  // the driver's read of channel 2 is out: only recorded
  EXPECT_EQ(v_bai_ADCState, 1u << 2 | 1u << 7 | 1u << 8);
  Frame();
  l1s_AudioResults();  // channel 2 answered: the environment's request (bit 2) takes it
  EXPECT_TRUE(g_Readings.empty());
  EXPECT_EQ(v_bai_ADCState, 1u << 7 | 1u << 8);
  // A new request sends the queued channel first and takes its place.
  BAI2_0ReadADCLevel(1, 1);
  EXPECT_EQ(v_bai_ADC_nb2send, 1);
  EXPECT_EQ(v_bai_ADC_fifo2send & 7, 1u);
  Frame();
  ASSERT_FALSE(hostdsp_Blocks().empty());
  EXPECT_EQ(hostdsp_Blocks().back().v_JobWord, 4);  // channel 3
  Frame();  // channel 3 answered; channel 1 goes out
  Frame();  // channel 1 answered
  EXPECT_EQ(g_Readings, (std::vector<std::pair<u16, u8>>{{0x266, 3}, {0x377, 1}}));
  // The driver's channel-2 request waits for the next reading of channel 2.
  EXPECT_EQ(v_bai_ADCState, 1u << 7);
  EXPECT_TRUE(v_dpw_SleepBitField & BAI_SLEEP_ADC);
  // Channel 4 is read during a burst, never by a read-back.
  hostdsp_ClearRecords();
  BAI2_0ReadADCLevel(4, 0);
  EXPECT_TRUE(v_bai_ADC_In_Burst_Asked);
  Frame();
  EXPECT_TRUE(hostdsp_Blocks().empty());
  // No read goes out while a close forbids them or layer 1 is busy.
  v_dsp_Forbid_All_ADC = 1;
  BAI2_0ReadADCLevel(0, 1);
  v_dsp_Forbid_All_ADC = 0;
  v_l1a_Mode = 3;
  BAI2_0ReadADCLevel(1, 1);
  EXPECT_EQ(v_bai_ADC_nb2send, 2);
  EXPECT_TRUE(SciUsed().empty());
}

}  // namespace
