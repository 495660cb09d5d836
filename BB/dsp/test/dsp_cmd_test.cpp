// The command builders' jobs word by word and their readers' conversions.
#include <cstring>

#include "din3gd.h"
#include "dpwdata.h"
#include "dspcmd.h"
#include "dsprf.h"
#include "dsptest.h"
#include "hostdsp.h"
#include "l1aprim.h"

namespace {

using dsptest::Cal;

// The tests call one command builder at a time and compare the 16-bit words it appends to
// a_dsp_TxBuffer, or set up a raw result and check what its reader makes of it. Jobs() and
// Restart() both take word 10 as the start of the list, which leaves a six-word ramp job at word 4
// outside the comparison. The low byte of a job's first word is its length in words, and the high
// byte of the second is a running counter, so tests either preset v_dsp_CtrlxCounter or mask that
// byte. Builders also hand ids back in the parameter and leave state that later builders and
// readers use, so the order of calls within a test matters.
class DspCmd : public dsptest::DspTest {
 protected:
  // The words appended since the list's start.
  static std::vector<u16> Jobs() {
    return std::vector<u16>(static_cast<const u16*>(a_dsp_TxBuffer + 10), static_cast<const u16*>(p_dsp_TxBuffPtr));
  }
  // Only the write pointer moves back. The old words stay in the buffer but are not seen, because
  // Jobs() stops at the pointer.
  static void Restart() { p_dsp_TxBuffPtr = a_dsp_TxBuffer + 10; }
  static t_dsp_RxParam Rx(u16 freq, s16 start = 100) {
    t_dsp_RxParam p{};
    p.Freq = freq;
    p.Start = start;
    return p;
  }
};

TEST_F(DspCmd, FrequencyCorrectionSearchStartContinueAndStop) {
  // Each job takes the next counter value: from 0x0100 the start carries 0x0200, and the continue
  // and stop below carry 0x0300 and 0x0400.
  v_dsp_CtrlxCounter = 0x0100;
  t_dsp_RxParam p = Rx(62, 0x4001);
  DSP2_1CtrlStartSearchFch(&p);
  std::vector<u16> w = Jobs();
  ASSERT_EQ(w.size(), 24u);
  EXPECT_EQ((std::vector<u16>(w.begin(), w.begin() + 3)), (std::vector<u16>{0x1118, 0x0200, 0x4044}));
  EXPECT_EQ(w[5], 0x8000);
  EXPECT_EQ(w[8], 0x9894);
  EXPECT_EQ(w[12], 1);  // Start masked to 14 bits
  EXPECT_EQ(w[13], 44);
  EXPECT_EQ(w[22], 2);  // GSM 900 trailer
  // The builder returns the id it put into word 2.
  EXPECT_EQ(p.ProcId, 0x4044);
  EXPECT_EQ(v_dsp_SearchFch, 1);
  Restart();
  DSP2_2CtrlContSearchFch(&p);
  DSP2_0CtrlStopSearchFch(&p);
  // Two jobs of five words each. The start job is not among them, since Restart() came before the
  // continue.
  EXPECT_EQ(Jobs(), (std::vector<u16>{0x1105, 0x0300, 0x4048, 345, 46, 0x1105, 0x0400, 0x404C, 345, 48}));
  EXPECT_EQ(v_dsp_SearchFch, 0);
  EXPECT_EQ(v_bai_nb_wait_frame, 3);
}

TEST_F(DspCmd, BandsFromChannelNumbersDecideTheChannelWordAndTheTrailer) {
  struct Case {
    u16 freq;
    u32 r21;
    u16 trailer;
  };
  // The trailer changes between 885 and 886. In 0x8200 the top bit is a band mark and not part of
  // the channel: channel 512 goes into the radio word and bit 16 is set beside it, giving
  // 0x00618021.
  const Case cases[] = {{0x8200, 0x00600021 | 0x200 << 6 | 0x10000, 0}, {885, 0x00600021 | 885 << 6, 0},
                        {886, 0x00600021 | 886 << 6, 2},                  {128, 0x00600021 | 128 << 6, 2},
                        {251, 0x00600021 | 251 << 6, 2},                  {252, 0x00600021 | 252 << 6, 2}};
  for (const Case& c : cases) {
    Restart();
    t_dsp_RxParam p = Rx(c.freq);
    DSP2_6CtrlRxSch(&p);
    const std::vector<u16> w = Jobs();
    ASSERT_EQ(w.size(), 19u);
    // The radio word takes two job words, high half first. Channel 885 gives 885 << 6 = 0xDD40, so
    // 0x0060DD61 lies as 0x0060 and 0xDD61.
    EXPECT_EQ(static_cast<u32>(w[11]) << 16 | w[12], c.r21) << c.freq;
    EXPECT_EQ(w[17], c.trailer) << c.freq;
    EXPECT_EQ(w[7], 66);  // Start - 34
  }
}

TEST_F(DspCmd, AccessBurstsTakeTheLongProcedureWithTheConditionEvenWithoutARamp) {
  t_dsp_TxRachParam p{100, 62, 0x01, 0, 0, 0, 0x1234, 0};
  v_dsp_NewGprsFrame = 4;  // no ramp job
  v_dsp_CondRach = 2;
  DSP3_0CtrlTxRach(&p);
  const std::vector<u16> w = Jobs();
  ASSERT_EQ(w.size(), 31u);
  EXPECT_EQ(w[0], 0x111F);
  EXPECT_EQ(w[1] & 0xFF, 0x07);
  EXPECT_EQ(w[2], 0x6070 | 0x1000);
  EXPECT_EQ(w[3], 1);
  EXPECT_EQ(w[4], 0x20);  // BSIC bits reversed
  EXPECT_EQ(w[5], 0x1234);
  EXPECT_EQ(w[8], 38);
  EXPECT_EQ(v_dsp_NewRampSent, 0);
  EXPECT_EQ(RachFlagCount, 3);
  EXPECT_EQ(v_dsp_LastTxMode, 3);
  // A plain access burst: its ramp job at word 4, the short procedure id.
  Restart();
  v_dsp_NewGprsFrame = 0;
  v_dsp_CondRach = 0;
  p.AccessType = 1;
  DSP3_0CtrlTxRach(&p);
  EXPECT_EQ(a_dsp_TxBuffer[4], 0x3106);
  EXPECT_EQ(v_dsp_NewRampSent, 6);
  EXPECT_EQ(Jobs()[0], 0x111E);
  EXPECT_EQ(Jobs()[2], 0x6074);  // a new ramp makes it long too
  // The same 38 was at word 8 above. Without the condition the job lacks the extra word 3, so it
  // has 30 words instead of 31 and what follows moves down by one.
  EXPECT_EQ(Jobs()[7], 38);
}

TEST_F(DspCmd, NormalBurstsTakeTheAdcPiggyBackOnlyWithinTheFrame) {
  struct Case {
    s16 start;
    u8 mode, burst;
    bool adc;
  };
  // The first two cases pin the latest start that still takes the request, 3000. The other two
  // show that in mode 1 the burst number decides as well.
  for (const Case c : {Case{3001, 3, 0, false}, Case{3000, 3, 0, true}, Case{100, 1, 2, false}, Case{100, 1, 0, true}}) {
    Restart();
    v_l1a_Mode = c.mode;
    // One request is waiting. It is set up again for each case because the builder moves
    // v_bai_ADC_nb2read when it takes the request along.
    v_bai_ADC_fifo2send = 2;
    v_bai_ADC_nb2send = 1;
    v_bai_ADC_nb2read = 0;
    v_bai_ADC_fifo2read = 0;
    t_dsp_RxParam p = Rx(62, c.start);
    p.BurstNumber = c.burst;
    DSP5_1CtrlRxNormalBurst(&p);
    const std::vector<u16> w = Jobs();
    // The request adds four words, which the length byte follows: 0x1C instead of 0x18.
    ASSERT_EQ(w.size(), c.adc ? 28u : 24u) << c.start;
    EXPECT_EQ(w[0], c.adc ? 0x111C : 0x1118);
    EXPECT_EQ(w[13], c.adc ? 12 : 4);
    EXPECT_EQ(v_bai_ADC_nb2read, c.adc ? 1 : 0);
    if (c.adc) {
      EXPECT_EQ(static_cast<u32>(w[22]) << 16 | w[23], 0x04A08009u);
    }
    EXPECT_EQ(p.ProcId, 0x4038);
  }
}

TEST_F(DspCmd, PowerAndInterferenceMeasurementsAndTheirReaders) {
  Cal().Put8(HEE_RX + 19, static_cast<u8>(-100));            // GSM Pant1
  Cal().Put8(HEE_RX_GENERIC + 2 * HEE_RX_AGC_WORDS + 1, 80);  // Pant2 -20
  t_dsp_RxParam p = Rx(62);
  // An odd value shows how the halving rounds: -81 / 2 is cut towards zero to -40, where a right
  // shift would give -41. Word 3 is then (6 - 40) * 8 = -272.
  p.Agc = -81;  // -40 after the division
  p.EndReportingPeriod = 1;
  DSP1_0CtrlPowerMeasure(&p);
  std::vector<u16> w = Jobs();
  ASSERT_EQ(w.size(), 20u);
  EXPECT_EQ(w[1] & 0xFF, 0x10);
  EXPECT_EQ(static_cast<s16>(w[3]), (6 - 40) * 8);
  EXPECT_EQ(p.ProcId, 0x402C);

  struct Raw {
    s16 in, out;
  };
  // The correction is 0 at -799, -4 at -800, -8 at -816 and -16 at -880. The first two cases pin
  // where it sets in.
  for (const Raw r : {Raw{-800, -804}, Raw{-799, -799}, Raw{-880, -896}, Raw{-816, -824}}) {
    // The queue id picks the entry of a_Dsp_JobResult that the reader takes its words from.
    v_dsp_QueueId = 0;
    v_dsp_MsgId = 0x1310;
    a_Dsp_JobResult[0].words[0] = static_cast<u16>(r.in);
    t_dsp_PwResult res;
    DSP1_1ReadPowerMeasure(&res);
    EXPECT_EQ(res.PowerValue, r.out) << r.in;
    EXPECT_EQ(res.EndReportingPeriod, 1);
  }

  Restart();
  t_dsp_InterfParam ip{};
  ip.TS_Inter = 3;
  ip.Freq = 62;
  DSP1_4CtrlInterferenceMeasure(&ip);
  w = Jobs();
  ASSERT_EQ(w.size(), 25u);
  EXPECT_EQ(w[1], 0x0300);
  EXPECT_EQ(w[10], 0x0014);
  EXPECT_EQ(static_cast<u32>(w[19]) << 16 | w[20], 0x04E00000u);  // no ADC request: P0
  v_dsp_MsgId = 0x0300;
  // All eight words are filled, 10 to 17, so the zeros expected below must come from the reader.
  // It passes on three values, as many as TS_Inter asked for.
  for (u16 i = 0; i < 8; ++i) a_Dsp_JobResult[0].words[i] = static_cast<u16>(10 + i);
  t_dsp_InterfResult ir;
  DSP1_5ReadInterferenceMeasure(&ir);
  EXPECT_EQ((std::vector<s16>(ir.Interference_meas, ir.Interference_meas + 8)),
            (std::vector<s16>{10, 11, 12, 0, 0, 0, 0, 0}));

  Restart();
  t_dsp_DummyParam d{100};
  DSP1_6CtrlInsertDummyPattern(&d);
  DSP1_6CtrlInsertDummyPattern(&d);
  w = Jobs();
  // Each call places its pattern 344 after the last one: 100 + 344 = 444, then 444 + 344 = 788.
  // Word 8 is word 3 of the second five-word job.
  EXPECT_EQ(w[3], 444);
  EXPECT_EQ(w[8], 788);
  EXPECT_EQ(w[2], 0x80C8);
}

TEST_F(DspCmd, TheTopLevelReductionCoversDcsUpToChannel660Only) {
  struct Case {
    u16 freq;
    bool cut;
  };
  for (const Case c : {Case{660, true}, Case{661, false}, Case{512, true}, Case{0x8000 | 600, false}}) {
    EXPECT_EQ(DSP7_17GetCompensationTxPower(c.freq), c.cut) << c.freq;
    // Channel 661 runs right after 660 has stored -20, so its 0 shows that the value is cleared
    // and not left over.
    EXPECT_EQ(v_dsp_CompensatePwr, c.cut ? -20 : 0);
  }
  EXPECT_TRUE(DSP7_16TxPowerLevelCheck(5, PA_BAND_GSM));
  EXPECT_TRUE(DSP7_16TxPowerLevelCheck(0, PA_BAND_PCS));
  EXPECT_FALSE(DSP7_16TxPowerLevelCheck(5, PA_BAND_GSM850));
  // An access-burst request uses its first pair only.
  t_dsp_CtrlSetPower sp{{3, 0, 9, 1}, 8, PA_BAND_DCS};
  DSP7_2CtrlSetTxPower(&sp);
  EXPECT_EQ(v_pa_TxPower, 3);
  EXPECT_EQ(s_pa_RampParam.v_BurstType, PA_BURST_AB);
  EXPECT_EQ(a_pa_OldRamp[1], 0);
}

TEST_F(DspCmd, TimingFrequencyCipherDtxAndDrx) {
  v_dsp_CtrlxCounter = 0x0500;
  // Reading the record empties it, so the next reading holds the adjustment alone.
  hostdsp_Written();
  DSP7_3CtrlAdjustToi(-3);
  // This command reaches the host port without a separate send. The leading 6 counts itself and
  // the five job words, and -3 travels as 0xFFFD.
  EXPECT_EQ(hostdsp_Written(), (std::vector<u16>{6, 0x3105, 0x06A7, 0x800C, 1, 0xFFFD}));

  Cal().Put16(HEE_GENERIC + HEE_G_FOI_STEP + 2 * HEE_BAND_DCS, 0x8000);
  v_dsp_CAFC_value = 1000;
  t_dsp_CtrlAdjustFoi f{0, PA_BAND_DCS};
  DSP7_4CtrlAdjustFoi(&f);
  EXPECT_EQ(v_dsp_CAFC_value, 1000u);
  f.Foi = 1000;
  DSP7_4CtrlAdjustFoi(&f);
  // The step 0x8000 acts as one half: 1000 * 0x8000 / 0x10000 = 500 is added to 1000. The running
  // sum below takes the unscaled 1000.
  EXPECT_EQ(v_dsp_CAFC_value, 1500u);
  EXPECT_EQ(v_dpw_SumDeltaFoi, 1000);

  t_dsp_CipherInit c{{0x0001, 0x0203, 0x0405, 0x0607}, 7, 8, 9, 1};
  DSP7_8CtrlCipherInit(&c);
  std::vector<u16> w = Jobs();
  ASSERT_EQ(w.size(), 14u);
  // The flag given last goes first, and the four key words go out in reverse order.
  EXPECT_EQ((std::vector<u16>(w.begin() + 6, w.end())),
            (std::vector<u16>{1, 7, 8, 9, 0x0607, 0x0405, 0x0203, 0x0001}));

  Restart();
  v_dsp_TchActive = 1;
  v_dsp_TchData = 1;
  DSP7_1CtrlUseDtx(true);
  EXPECT_TRUE(Jobs().empty());  // no control word while data runs
  EXPECT_EQ(v_dsp_tch_control.DTX_Flag, 1);

  struct Drx {
    u16 stc, word;
  };
  for (const Drx d : {Drx{0x2003, 0x0020}, Drx{0x1003, 0x1023}}) {
    Restart();
    t_dsp_AllowDRX a{d.stc, 1};
    DSP5_3CtrlAllowDRX(&a);
    w = Jobs();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[2], d.word) << d.stc;
    EXPECT_EQ(w[3], 1);
  }
}

TEST_F(DspCmd, TrafficChannelStartStopAndResults) {
  t_dsp_StopTch st{1, 0};
  DSP6_1CtrlStopTch(&st);  // a loop stop while nothing runs: not reported
  std::vector<u16> w = Jobs();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0], 0x4104);
  EXPECT_EQ(w[3], 8);
  EXPECT_TRUE(Reports().empty());

  Restart();
  t_dsp_StartTch s{};
  s.TchMode = 0;
  s.Speech_codec = 2;
  DSP6_0CtrlStartTch(&s);
  w = Jobs();
  EXPECT_EQ(w[0], 0x0107);  // the codec reset
  // The reset job has seven words, 0 to 6, so the start job begins at word 7.
  EXPECT_EQ(w[7], 0x410B);
  EXPECT_EQ(w[8], 0x0800 | 0x103);
  EXPECT_EQ(s.ProcId, 0x1003);
  EXPECT_EQ(s.QueueType, 3);
  EXPECT_EQ(s.DecodeTchId, 0x0800);
  EXPECT_EQ(v_dsp_TchActive, 1);
  EXPECT_TRUE(v_dsp_DSPFeaturesConfig & 0x100000);
  st = {0, 0};
  DSP6_1CtrlStopTch(&st);
  EXPECT_EQ(v_dsp_TchActive, 0);
  // The stop must clear both bits of the mask, 0x100000 from the start and 0x4.
  EXPECT_FALSE(v_dsp_DSPFeaturesConfig & 0x100004);
  EXPECT_TRUE(Reports().empty());

  t_dsp_DecodeTch r{};
  r.FacchFlag = 1;
  r.Bfi = 1;
  r.RxQual = 0xC005;
  r.FacchData[0] = 0x22;  // FrameType of the short layout
  v_dsp_MsgId = 0x1803;
  DSP6_5ReadDecodeTch(&r);
  // A bad FACCH block is overwritten with the fill octet 0x2B, which is '+'. The frame type lies
  // in octet 0, so the reader has to take it before filling.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.FacchData), 24), std::string(24, '+'));
  EXPECT_EQ(r.FrameType, 0x22);
  EXPECT_EQ(r.DecodeTchId, 0x1800);
  EXPECT_EQ(r.Taf, 1);
  EXPECT_EQ(r.EndReportingPeriod, 1);
  EXPECT_EQ(r.RxQual, 5);
}

TEST_F(DspCmd, SynchronisationBurstResults) {
  // The found byte is the DSP's: any non-zero value is found.
  const u16 al_Fch[2] = {0x7880, 100};  // Flag 0x80, found 0x78
  t_dsp_SearchFch f;
  std::memcpy(&f, al_Fch, sizeof f);
  v_dsp_fchfound = 0;
  DSP2_3ReadSearchFch(&f);
  EXPECT_EQ(f.fb_found, 1);
  EXPECT_EQ(v_dsp_fchfound, 1);
  // The position is scaled by four: 100 becomes 400.
  EXPECT_EQ(f.fb_TDMA_toi, 400);

  t_dsp_RxSch r{};
  r.Toi = 50;
  r.FoiRe = 449;
  r.FoiIm = 100;
  // T1 is spread over three places: its top two bits in bits 0 and 1 here, eight bits in the high
  // byte and its lowest bit in bit 7 of Data[1]. That gives 3 << 9 | 0xA5 << 1 | 1 = 1867. The
  // BSIC lies in bits 2 to 7.
  r.Data[0] = 0xA5 << 8 | 0x2A << 2 | 0x3;
  r.Data[1] = 1 << 8 | 1 << 7 | 0x13 << 2 | 0x2;
  DSP2_7ReadRxSch(&r);
  EXPECT_EQ(r.Toi, 4);
  // A real part of 449 is below the limit and gives no offset, although 869 * 100 / 449 would be
  // 193. At 450 the quotient is used: 900 * 869 / 450 = 1738.
  EXPECT_EQ(r.Foi, 0);
  EXPECT_EQ(r.Bsic, 0x2A);
  EXPECT_EQ(r.T2, 0x13);
  EXPECT_EQ(r.T1, 0xA5 << 1 | 3 << 9 | 1);
  EXPECT_EQ(r.T3P, 2 << 1 | 1);
  r.FoiRe = 450;
  r.FoiIm = 900;
  // The first call has already converted r in place, so just the offset, whose inputs were set
  // anew, is checked after this one.
  DSP2_7ReadRxSch(&r);
  EXPECT_EQ(r.Foi, 900 * 869 / 450);

  t_dsp_Rx_NB_Decode n{};
  n.PowerMeasure = -800;
  n.Data[0] = 1;
  n.Data[1] = 2;
  DSP5_5ReadRx_NB_Decode(&n);
  EXPECT_EQ(n.PowerMeasure, -202);  // -804, then -808 by the remainder rule, / 4
  // The reader exchanges the two data words.
  EXPECT_EQ(n.Data[0], 2);
  EXPECT_EQ(n.Data[1], 1);
}

TEST_F(DspCmd, PacketTransferStartReportsAPendingCircuitSwitchedCall) {
  struct Case {
    bool hooked;
    u8 pending;
    std::vector<u32> reports;
  };
  // A report needs both a registered pointer and a non-zero flag behind it.
  for (const Case& c : {Case{false, 1, {}}, Case{true, 0, {}}, Case{true, 1, {0x19060601}}}) {
    Restart();
    din3_GdClearReports();
    u8 vl_Pending = c.pending;
    s_dsp_Consumers.p_CsCallPending = c.hooked ? &vl_Pending : nullptr;
    t_dsp_StartPacketTransfer p{};
    p.TransferMode = 1;
    DSP6_6CtrlStartPDTCH(&p);
    EXPECT_EQ(Reports(), c.reports) << c.hooked << " " << int{c.pending};
    EXPECT_FALSE(Jobs().empty());  // the start goes on
    // The pointer refers to a local of this pass and must not outlive it.
    s_dsp_Consumers.p_CsCallPending = nullptr;
  }
}

}  // namespace
