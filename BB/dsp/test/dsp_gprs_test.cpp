// GPRS jobs word by word, their readers, and the stand-in taking them.
#include <vector>

#include "din3gd.h"
#include "dspcmd.h"
#include "dsprf.h"
#include "dsptest.h"
#include "hostdsp.h"

namespace {

using dsptest::Cal;
using Words = std::vector<u16>;

class DspGprs : public dsptest::DspTest {
 protected:
  // Loops below call this again for each case. Mode and USF would otherwise carry over, and the
  // counter starts at 0x0100 so that the first job built carries 0x02 in the high byte of word 1.
  void SetUp() override {
    DspTest::SetUp();
    v_dsp_PdchDes = {};
    v_dsp_CtrlxCounter = 0x0100;
  }
  // Counting starts at the ramp slot, where the allocation job begins, so the ramp job that
  // follows it is compared too.
  static Words Jobs() {
    return Words(static_cast<const u16*>(a_dsp_TxBuffer + DSP_RAMP_SLOT), static_cast<const u16*>(p_dsp_TxBuffPtr));
  }
  static Words Slice(const Words& w, size_t a, size_t n) { return Words(w.begin() + a, w.begin() + a + n); }
  // Jobs carry a 32-bit address as two words, high half first.
  static u16 Hi(const void* p) { return static_cast<u16>(rtk_PtrToU32(p) >> 16); }
  static u16 Lo(const void* p) { return static_cast<u16>(rtk_PtrToU32(p)); }
  // Two positions receiving and transmitting normal bursts.
  static t_dsp_UpdateAllocation TwoSlots() {
    t_dsp_UpdateAllocation a{};
    a.Tsc = 5;
    a.BitField_Rx[0] = a.BitField_Rx[1] = 1;
    a.BitField_Tx[0] = 0x0B00;
    a.BitField_Tx[1] = 0x0C00;
    a.BlkAdr[0] = 0x12345678;
    a.BlkAdr[1] = 0x00ABCDEF;
    return a;
  }
};

TEST_F(DspGprs, AllocationOfTwoPositionsThenRampAndControl) {
  t_dsp_UpdateAllocation a = TwoSlots();
  DSP13_1CtrlUpdateTSAllocation(&a);
  const Words w = Jobs();
  // The allocation job has four fixed words and three for each transmitting position, 4 + 2 * 3 =
  // 10. The ramp job adds six and the control job four.
  ASSERT_EQ(w.size(), 10u + 6 + 4);
  // Word 3, 0x0302, joins the map of positions receiving a block (3) with the number of
  // transmitting ones (2). Each of these then gives its kind with its own map bit, 0x0B00 | 1 and
  // 0x0C00 | 2, and its block address.
  EXPECT_EQ(w, (Words{0x310A, 0x0205, 0x8010, 0x0302, 0x0B01, 0x1234, 0x5678, 0x0C02, 0x00AB, 0xCDEF,
                      0x3106, 0x0307, 0x8004, Hi(a_pa_PowerRamp_Control2), Lo(a_pa_PowerRamp_Control2), 0x0200,
                      0x3104, 0x04A7, 0x8008, 0xF8BA}));
  EXPECT_EQ(a.ProcId, 0x8010);
  EXPECT_EQ(a.QueueType, 5);
  EXPECT_EQ(v_dsp_TxAlloc, 3);
  EXPECT_EQ(v_dsp_USF_Mand_RxAlloc, 3);
  EXPECT_EQ(v_dsp_NbRx_GPRSBlock, 2);
  EXPECT_EQ(a_dsp_RxAlloc[1], 2);
  EXPECT_EQ(v_dsp_NbTx_GPRSBlock, 2);
  EXPECT_EQ(v_dsp_Tsc, 5);
  EXPECT_EQ(v_dsp_NewGprsFrame, 4);
  EXPECT_EQ(v_dsp_CondRach, 0);
}

TEST_F(DspGprs, UsfOnlyReceptionMonitorsWithoutABlockAndHighPowerPicksTheOtherRamp) {
  t_dsp_UpdateAllocation a{};
  // Value 2 only monitors the position, while 1 also receives its block. The job's map is
  // therefore 0x08, position 3 alone, but the mandatory map is 0x0C, both positions.
  a.BitField_Rx[2] = 2;
  a.BitField_Rx[3] = 1;
  v_dsp_Power1 = 1;
  DSP13_1CtrlUpdateTSAllocation(&a);
  const Words w = Jobs();
  EXPECT_EQ(Slice(w, 0, 4), (Words{0x3104, 0x0205, 0x8010, 0x0800}));
  EXPECT_EQ(v_dsp_USF_Mand_RxAlloc, 0x0C);
  // With v_dsp_Power1 set the ramp job points to a_pa_PowerRamp_Control, where the test above got
  // a_pa_PowerRamp_Control2.
  EXPECT_EQ(Slice(w, 4, 6), (Words{0x3106, 0x0307, 0x8004, Hi(a_pa_PowerRamp_Control), Lo(a_pa_PowerRamp_Control), 0x0200}));
  EXPECT_TRUE(v_dsp_Forbid_Other_ADC_Reading);
}

TEST_F(DspGprs, AccessBurstsCarryTheReversedBsicAndTheirContent) {
  struct Case {
    u16 tx;
    u32 content;
    u16 kind, data;
  };
  // The top two bits of the transmit field choose how much content is kept: 0xC000 keeps 11 bits,
  // so 0xFFFF becomes 0x07FF, and 0x8000 keeps 8, so 0x1A5 becomes 0x00A5.
  for (Case c : {Case{0xCC00, 0x7A5, 0xC000, 0x07A5}, Case{0x8C00, 0x1A5, 0x8000, 0x00A5},
                 Case{0xCC00, 0xFFFF, 0xC000, 0x07FF}}) {
    SetUp();
    t_dsp_UpdateAllocation a{};
    a.Bsic = 0x2B;  // 101 011: reversed 110 101
    a.BitField_Tx[2] = c.tx;
    a.BlkAdr[2] = c.content;
    DSP13_1CtrlUpdateTSAllocation(&a);
    // The job carries the address of a_dsp_RachBlock and not the content. The kind bits are taken
    // out of the position word, so 0xCC00 becomes 0x0C00 | 4.
    EXPECT_EQ(Slice(Jobs(), 0, 7), (Words{0x3107, 0x0205, 0x8010, 0x0001, 0x0C04, Hi(a_dsp_RachBlock), Lo(a_dsp_RachBlock)}));
    EXPECT_EQ(Words(a_dsp_RachBlock, a_dsp_RachBlock + 4), (Words{0xFFFF, c.kind, 0x35, c.data})) << c.tx;
  }
}

TEST_F(DspGprs, DummyBlockModeSendsTheDummyBlockWithTheAccessRamp) {
  v_dsp_PdchDes.Mode = 16;
  t_dsp_UpdateAllocation a = TwoSlots();
  DSP13_1CtrlUpdateTSAllocation(&a);
  const Words w = Jobs();
  // Of the two positions asked for, one transmission is left and no reception, hence 0x0001. The
  // caller's block address 0x12345678 gives way to the dummy block's.
  EXPECT_EQ(Slice(w, 0, 7), (Words{0x3107, 0x0205, 0x8010, 0x0001, 0x0B01, Hi(a_dsp_DummyBlock), Lo(a_dsp_DummyBlock)}));
  EXPECT_EQ(Slice(w, 7, 6), (Words{0x3106, 0x0307, 0x8004, Hi(a_pa_PowerRamp_Control_AB),
                                   Lo(a_pa_PowerRamp_Control_AB), 0}));
  EXPECT_EQ(v_dsp_CondRach, 2);
  EXPECT_EQ(v_dsp_LastTxMode, 3);
  EXPECT_EQ(v_dsp_USF_Mand_RxAlloc, 0);
}

TEST_F(DspGprs, PccchDownloadAndDummyPatternFollowTheRamp) {
  v_dsp_Full_PCCCH_Download = 1;
  t_dsp_UpdateAllocation a{};
  a.BitField_Rx[1] = 3;
  DSP13_1CtrlUpdateTSAllocation(&a);
  const Words w = Jobs();
  // In order: the allocation without transmission, the ramp, the three-word download job and the
  // dummy pattern.
  ASSERT_EQ(w.size(), 4u + 6 + 3 + 5);
  EXPECT_EQ(Slice(w, 10, 3), (Words{0x3103, 0x04A7, 0x8014}));
  // The download request holds for one allocation only.
  EXPECT_EQ(v_dsp_Full_PCCCH_Download, 0);
  EXPECT_EQ(w[13], 0x1105);
  // Word 3 of the dummy pattern job, which begins at word 13.
  EXPECT_EQ(w[16], 670 + 344);
  EXPECT_EQ(v_dsp_NbRx_GPRSBlock, 0);
}

TEST_F(DspGprs, ReceiveJobsCountTheirOwnJobWords) {
  t_dsp_UpdateAllocation a{};
  a.BitField_Rx[4] = 1;
  DSP13_1CtrlUpdateTSAllocation(&a);
  // Receive jobs have a counter of their own. From 18 it goes to 19 (0x13), then back to 0, then
  // to 1. The last burst of a block also sets 0x10 in the low byte, which makes the three words
  // 0x1300, 0x0010 and 0x0100.
  v_dsp_CtrlxCter_GprsRx = 18;
  std::vector<u16> al_JobWords;
  for (u8 vl_Burst : {0, 3, 1}) {
    p_dsp_TxBuffPtr = a_dsp_TxBuffer + DSP_RAMP_SLOT;
    t_dsp_RxGPRSParam r{};
    r.Freq = 600;
    r.BurstNumber = vl_Burst;
    r.Agc = -81;
    r.BLK_adr[0] = 0x01234567;
    DSP13_3CtrlRxGPRSNormalBurst(&r);
    const Words w = Jobs();
    // The radio job has 18 words. Burst 3 lengthens the decoding job from 11 words to 14 with the
    // block's address and a closing word.
    ASSERT_EQ(w.size(), 18u + (vl_Burst == 3 ? 14 : 11));
    EXPECT_EQ(w[0], 0x1112);
    EXPECT_EQ(w[1] & 0xFF, 0xA7);
    EXPECT_EQ(Slice(w, 2, 2), (Words{0x8054, 0x8000}));
    EXPECT_EQ(w[16], 0);  // DCS trailer
    EXPECT_EQ(w[18], vl_Burst == 3 ? 0x010E : 0x010B);
    al_JobWords.push_back(w[19]);
    EXPECT_EQ(Slice(w, 20, 2), (Words{0x5050, 0x1000}));
    EXPECT_EQ(w[28], vl_Burst);
    if (vl_Burst == 3) {
      EXPECT_EQ(Slice(w, 29, 3), (Words{0x0123, 0x4567, 0x0010}));
    }
    EXPECT_EQ(r.ProcId, 0x5050);
    EXPECT_EQ(r.QueueType, 0x0430);
  }
  EXPECT_EQ(al_JobWords, (Words{0x1300, 0x0010, 0x0100}));
}

TEST_F(DspGprs, UsfMonitoringAddsTheReceiveMapToTheRadioJob) {
  t_dsp_UpdateAllocation a{};
  a.BitField_Rx[0] = 2;
  a.BitField_Rx[2] = 1;
  DSP13_1CtrlUpdateTSAllocation(&a);
  p_dsp_TxBuffPtr = a_dsp_TxBuffer + DSP_RAMP_SLOT;
  v_dsp_PdchDes.USF = 1;
  t_dsp_RxGPRSParam r{};
  r.Freq = 60;
  DSP13_3CtrlRxGPRSNormalBurst(&r);
  const Words w = Jobs();
  ASSERT_EQ(w.size(), 19u + 2 * 11);
  EXPECT_EQ(Slice(w, 0, 1), Words{0x1113});
  // Monitoring sets 0x1000 in the procedure id and inserts the map of both positions, 0x0500, as
  // word 3. Later words move up by one, so the trailer is at 17 instead of 16.
  EXPECT_EQ(Slice(w, 2, 3), (Words{0x9054, 0x0500, 0x8000}));
  EXPECT_EQ(w[17], 2);  // GSM 900 trailer
}

TEST_F(DspGprs, TransmitJobCarriesTimingAndProcedure) {
  for (u8 U : {0, 1}) {
    SetUp();
    Cal().Put16(HEE_GENERIC + HEE_G_RADIO_DELAY + 2 * 1, 5);  // DCS
    v_dsp_Tsc = 3;
    v_dsp_TxAlloc = 0x06;
    v_dsp_PdchDes.USF = U;
    for (u8 vl_Burst : {0, 2}) {
      p_dsp_TxBuffPtr = a_dsp_TxBuffer + DSP_RAMP_SLOT;
      t_dsp_TxGPRSParam t{};
      t.Freq = 700;
      t.BurstNumber = vl_Burst;
      t.TimingAdvance = 10;
      DSP13_7CtrlTxGPRSNormalBurst(&t);
      const Words w = Jobs();
      // U counts the one extra word, the transmit map at word 3, which monitoring adds. The checks
      // below shift by it.
      ASSERT_EQ(w.size(), 0x19u + U);
      EXPECT_EQ(w[0], 0x1119 + U);
      EXPECT_EQ(w[1] & 0xFF, vl_Burst == 0 ? 1 : 7);
      EXPECT_EQ(w[2], U ? 0x7078 : 0x6078);
      if (U) {
        EXPECT_EQ(w[3], 0x06);
      }
      EXPECT_EQ(Slice(w, 3 + U, 4), (Words{3, 0x2000, vl_Burst, 0xFECA}));
      EXPECT_EQ(t.QueueType, vl_Burst == 0 ? 1 : 7);
      EXPECT_EQ(v_dsp_LastTxMode, 0);
      EXPECT_EQ(v_dsp_TxRamping, 1);
    }
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DspGprs, SignallingReceiveJob) {
  t_dsp_RxParam p{};
  p.Freq = 700;
  p.Tsc = 2;
  p.BurstNumber = 2;
  p.Start = 0x4123;
  p.CCH_decoder = true;
  DSP13_6CtrlRxSignaling(&p);
  const Words w = Jobs();
  ASSERT_EQ(w.size(), 25u);
  EXPECT_EQ(Slice(w, 0, 7), (Words{0x1119, 0x0200, 0x403C, 29 * 2 + 0xA725, 0xA725, 0, 2}));
  EXPECT_EQ(w[10], 1 | 1 << 1 | 2 << 3 | 1 << 5);
  // The start 0x4123 keeps its low 14 bits, 0x0123.
  EXPECT_EQ(Slice(w, 11, 4), (Words{0x9E94, 298, 0x0123, 4}));
  EXPECT_EQ(p.ProcId, 0x403C);
}

TEST_F(DspGprs, ReadersConvertTheirResults) {
  t_dsp_Rx_NB_Info_GPRS r{-400, 7, 20, 0, 3, 0, 0};
  DSP13_4ReadRx_NB_InfoGPRS(&r);
  // A real part of zero is replaced by one before the division, so the offset is 869 * 3 / 1.
  EXPECT_EQ(r.Foi_Re, 1);
  EXPECT_EQ(r.Foi, 869 * 3);
  EXPECT_EQ(r.PowerMeasure, -100);
  EXPECT_EQ(r.Toi, 8);
  r = {-3, 0, 0, -7, 100, 0, 0};
  DSP13_4ReadRx_NB_InfoGPRS(&r);
  EXPECT_EQ(r.Foi, 869 * 100 / -7);
  // A quarter of -3 goes down to -1. Plain integer division would give 0.
  EXPECT_EQ(r.PowerMeasure, -1);

  v_dsp_QueueId = 5;
  // The high byte is the receive map, 0x05 for positions 0 and 2. The low byte is the transmit
  // map, 0x06 for positions 1 and 2, and the first allocated position is taken from it.
  a_Dsp_JobResult[5].words[0] = 0x0506;
  t_dsp_ReadAllocation a{};
  DSP13_2ReadTSAllocation(&a);
  EXPECT_EQ(a.RetTxBitField[1] + a.RetTxBitField[2], 2);
  EXPECT_EQ(a.RetTxBitField[0], 0);
  EXPECT_EQ(a.RetRxBitField[0] + a.RetRxBitField[2], 2);
  EXPECT_EQ(v_dsp_NbTx, 2);
  EXPECT_EQ(v_dsp_FirstAllocatedTS, 1);

  // Every word holds the same value, so a field that reads 0 was left out because of the message
  // length and not for want of data.
  for (u16& w : a_Dsp_JobResult[5].words) w = 0xABCD;
  for (u8 n : {u8{3}, u8{40}}) {
    v_dsp_MsgLen = n;
    t_dsp_Rx_NB_InfoBis_GPRS b{};
    DSP13_4bisReadRx_NB_InfoGPRS(&b);
    EXPECT_EQ(b.RxQual2, 0xABCD);
    EXPECT_EQ(b.RxQual4, n < 8 ? 0 : 0xABCD) << int(n);
  }
}

// The allocation frame as the end-of-frame transfer hands it over: the
// stand-in takes the allocation, ramp and control jobs in that order.
TEST_F(DspGprs, TheStandInTakesAnAllocationFrame) {
  t_dsp_UpdateAllocation a = TwoSlots();
  // The sample addresses in TwoSlots() are mere numbers. A list that is really sent gets the
  // address of an existing block.
  a.BlkAdr[0] = rtk_PtrToU32(a_dsp_DummyBlock);
  a.BlkAdr[1] = rtk_PtrToU32(a_dsp_DummyBlock);
  DSP13_1CtrlUpdateTSAllocation(&a);
  t_dsp_RxGPRSParam r{};
  r.Freq = 700;
  DSP13_3CtrlRxGPRSNormalBurst(&r);
  hostdsp_ClearRecords();
  DSP0_3Send();
  EXPECT_EQ(hostdsp_Faults(), 0u);
  const auto& l = hostdsp_JobList();
  // Three jobs for the allocation, one radio job and one decoding job for each of the two
  // receiving positions.
  ASSERT_GE(l.size(), 6u);
  EXPECT_EQ(l[0][0], 0x310A);
  EXPECT_EQ(l[1][0], 0x3106);
  EXPECT_EQ(l[2][0], 0x3104);
  EXPECT_EQ(l[4][2], 0x5050);
}

TEST_F(DspGprs, TheStandInRefusesMalformedGprsJobs) {
  struct Case {
    Words job;
  };
  // Each job's length byte agrees with the words given, so the layout itself must be what is
  // refused. The first announces two transmitting positions but carries one word for them, and the
  // second is a ramp job of five words instead of six.
  for (const Words& j : {Words{0x3105, 0x0205, 0x8010, 0x0002, 0x0B01}, Words{0x3105, 0x0307, 0x8004, 0, 0},
                         Words{0x010C, 0x1300, 0x5050, 0x1000, 0, 0, 0, 0, 0x9E94, 298, 0, 0},
                         Words{0x4108, 0x02A7, 0xB445, 0x0040, 0, 0, 0, 0}}) {
    SetUp();
    u16* w = dsp_TxAppend(static_cast<u32>(j.size()));
    for (u16 v : j) *w++ = v;
    DSP0_3Send();
    EXPECT_EQ(hostdsp_LastFatal(), HOSTDSP_FATAL_LAYOUT) << std::hex << j[0];
  }
}

}  // namespace
