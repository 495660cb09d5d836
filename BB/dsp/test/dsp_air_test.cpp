// The DSP interface against the DSP stand-in's virtual cells: jobs built by
// the builders run a frame after their hand-over, and the readers turn the
// stand-in's results back into the cell's level, BSIC, frame number,
// timing and blocks.
#include <cstring>

#include "din2ctl.h"
#include "dspcmd.h"
#include "dsprf.h"
#include "dsptest.h"
#include "hostair.h"
#include "hostdsp.h"
#include "hostdspair.h"
#include "l1aprim.h"

namespace {

struct Result {
  u8 queue;
  u16 proc;
  u16 msg;
  t_DspResult slot;
};
std::vector<Result> g_Results;
void Keep() {
  g_Results.push_back({v_dsp_QueueId, a_Dsp_ProcId[v_dsp_QueueId], v_dsp_MsgId, a_Dsp_JobResult[v_dsp_QueueId]});
}

// The cell frame where a search or an SCH job meets the given kind.
constexpr u32 kSchFn = 1326 * 7 + 26 * 0 + 51 * 3 + 11;  // T1 7, T3 11

class DspAir : public dsptest::DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    din2_9ResetDspResultIntTo(Keep);
    g_Results.clear();
    hostair_ResetCells();
    hostdsp_SetAir(hostair_Cells());
    hostdsp_ClearRadioJobs();
    frame_ = 100;
    cell_ = hostair_DefaultCell();
    cell_.v_FnOffset = static_cast<s32>(kSchFn) - static_cast<s32>(frame_ + 1);  // SCH in the next frame
  }
  void TearDown() override {
    hostdsp_SetAir(nullptr);
    DspTest::TearDown();
  }
  // Ends frame_: the list goes over, runs in frame_ + 1 and its results
  // are read before the next frame.
  void Frame() {
    DSP0_3Send();
    ++frame_;
    hostdsp_FrameStart(frame_);
    waiting_ = hostdsp_Waiting();
    hostdsp_FrameEnd();
    DSP0_4ResultTreatment();
  }
  static t_dsp_RxParam Rx(u16 freq, s16 start) {
    t_dsp_RxParam p{};
    p.Freq = freq;
    p.Start = start;
    p.Agc = -120;
    return p;
  }
  template <typename T>
  static T View(const Result& r) {
    T t;
    std::memcpy(&t, r.slot.words, sizeof t);
    return t;
  }
  u64 frame_;
  u32 waiting_ = 0;
  t_air_Cell cell_;
};

TEST_F(DspAir, PowerReadsTheCellsLevelAndNoiseElsewhereAfterTheFrameItRanIn) {
  hostair_AddCell(cell_);
  for (u16 f : {u16{871}, u16{700}}) {
    t_dsp_RxParam p = Rx(f, 0);
    DSP1_0CtrlPowerMeasure(&p);
  }
  Frame();
  EXPECT_EQ(waiting_, 0u);  // nothing before the frame's end
  ASSERT_EQ(g_Results.size(), 2u);
  s16 al_Level[2];
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(g_Results[i].proc, 0x402C);
    v_dsp_QueueId = g_Results[i].queue;
    a_Dsp_JobResult[v_dsp_QueueId] = g_Results[i].slot;
    t_dsp_PwResult r;
    DSP1_1ReadPowerMeasure(&r);
    al_Level[i] = r.PowerValue;
  }
  EXPECT_EQ(al_Level[0], -60 * 8);
  EXPECT_EQ(al_Level[1], -110 * 8 - 16);  // the weak-signal correction
  const std::vector<t_hostdsp_RadioJob>& j = hostdsp_RadioJobs();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].v_Frame, frame_);
  EXPECT_EQ(j[0].v_Carrier, 871);
  EXPECT_EQ(j[0].v_Cell, 0);
  EXPECT_EQ(j[0].v_CellFn, kSchFn);
  EXPECT_EQ(j[1].v_Cell, 0xFFFF);
}

TEST_F(DspAir, SchGivesTheCellsBsicFrameNumberAndTimingError) {
  struct Case {
    s32 qb;      // the cell's offset
    s16 toi;     // what the reader gives
    bool found;
  };
  for (const Case& c : {Case{0, 0, true}, Case{40, -40, true}, Case{-100, 100, true}, Case{2500, 0, false}}) {
    hostair_ResetCells();
    g_Results.clear();
    cell_.v_QbOffset = c.qb;
    cell_.v_FnOffset = static_cast<s32>(kSchFn) - static_cast<s32>(frame_ + 1);
    hostair_AddCell(cell_);
    t_dsp_RxParam p = Rx(871, 0);
    DSP2_6CtrlRxSch(&p);
    Frame();
    ASSERT_EQ(g_Results.size(), 1u) << c.qb;
    t_dsp_RxSch r = View<t_dsp_RxSch>(g_Results[0]);
    DSP2_7ReadRxSch(&r);
    EXPECT_EQ(r.Bfi, c.found ? 0 : 1) << c.qb;
    if (!c.found) continue;
    EXPECT_GT(r.Snr, 2);
    EXPECT_EQ(r.Toi, c.toi);
    EXPECT_EQ(r.Bsic, 63);
    EXPECT_EQ(r.T1, 7);
    EXPECT_EQ(r.T2, kSchFn % 26);
    EXPECT_EQ(r.T3P, 1);
  }
}

TEST_F(DspAir, FcchSearchFindsTheBurstItsPositionAndTheNextSch) {
  cell_.v_FnOffset = 37;  // any offset
  cell_.v_QbOffset = 1234;
  cell_.v_Bsic = 21;
  hostair_AddCell(cell_);
  t_dsp_RxParam p = Rx(871, 0);
  p.SchImmediate = true;
  DSP2_1CtrlStartSearchFch(&p);
  const u64 vl_First = frame_ + 1;
  for (int i = 0; i < 12 && g_Results.empty(); ++i) {
    if (i > 0) DSP2_2CtrlContSearchFch(&p);
    Frame();
  }
  ASSERT_EQ(g_Results.size(), 1u);
  t_dsp_SearchFch f = View<t_dsp_SearchFch>(g_Results[0]);
  DSP2_3ReadSearchFch(&f);
  ASSERT_EQ(f.fb_found, 1);
  const u32 x = f.fb_TDMA_toi + 1875u;
  // x lands on the first bit of an FCCH burst of the cell.
  const s64 vl_At = static_cast<s64>(vl_First) * 5000 + x;
  const u32 vl_Fn = hostair_CellFn(cell_, vl_At);
  EXPECT_EQ(vl_Fn % 51 % 10, 0u);
  EXPECT_NE(vl_Fn % 51, 50u);
  EXPECT_LT((vl_At + 1234) % 5000, 4);  // timeslot 0 of the cell

  g_Results.clear();
  Frame();  // the SCH right after it
  ASSERT_EQ(g_Results.size(), 1u);
  t_dsp_RxSchImmediate s = View<t_dsp_RxSchImmediate>(g_Results[0]);
  DSP2_5ReadRxSchImmediate(&s);
  EXPECT_EQ(s.Bfi, 0);
  EXPECT_EQ(s.Bsic, 21);
  EXPECT_EQ(s.Toi, 0);
  EXPECT_EQ(s.T3P, (vl_Fn % 51) / 10);

  // On noise the search ends at its stop without finding anything.
  g_Results.clear();
  t_dsp_RxParam n = Rx(700, 0);
  DSP2_1CtrlStartSearchFch(&n);
  Frame();
  DSP2_0CtrlStopSearchFch(&n);
  Frame();
  ASSERT_EQ(g_Results.size(), 1u);
  EXPECT_EQ(g_Results[0].proc, 0x404C);
  f = View<t_dsp_SearchFch>(g_Results[0]);
  DSP2_3ReadSearchFch(&f);
  EXPECT_EQ(f.fb_found, 0);
}

TEST_F(DspAir, BlocksDecodeAtTheirLastBurstAndFailOnNoiseOrErrors) {
  const u32 vl_Bcch = 51 * 8 * 3 + 51 * 2 + 2;  // TC 2: SI3, first burst
  cell_.v_FnOffset = static_cast<s32>(vl_Bcch) - static_cast<s32>(frame_ + 1);
  struct Case {
    u16 freq;
    u16 errors;
    u8 bfi;
  };
  for (const Case& c : {Case{871, 0, 0}, Case{700, 0, 1}, Case{871, 1000, 1}}) {
    hostair_ResetCells();
    cell_.v_ErrorsPer1000 = c.errors;
    hostair_AddCell(cell_);
    g_Results.clear();
    for (u8 b = 0; b < 4; ++b) {
      t_dsp_RxParam p = Rx(c.freq, 0);
      p.BurstNumber = b;
      p.CCH_decoder = b == 3;
      DSP5_1CtrlRxNormalBurst(&p);
      Frame();
    }
    ASSERT_EQ(g_Results.size(), 4u);
    t_dsp_Rx_NB_Info i = View<t_dsp_Rx_NB_Info>(g_Results[0]);
    DSP5_4ReadRx_NB_Info(&i);
    EXPECT_EQ(i.Toi, 0);
    t_dsp_Rx_NB_Decode d = View<t_dsp_Rx_NB_Decode>(g_Results[3]);
    DSP5_5ReadRx_NB_Decode(&d);
    EXPECT_EQ(d.Bfi, c.bfi) << c.freq << " " << c.errors;
    if (c.bfi == 0) {
      EXPECT_EQ(std::vector<u8>(d.Data, d.Data + 23), cell_.a_Bcch[2]);
      EXPECT_EQ(d.PowerMeasure, -60 * 2);
    }
  }
}

TEST_F(DspAir, EarlyDecodingEndsTheBlockUnderDrx) {
  const u32 vl_Ccch = 51 * 40 + 12;  // a paging block, first burst
  cell_.v_FnOffset = static_cast<s32>(vl_Ccch) - static_cast<s32>(frame_ + 1);
  cell_.v_EarlyDecode = true;
  hostair_AddCell(cell_);
  t_dsp_AllowDRX drx{0x1003, 1};
  DSP5_3CtrlAllowDRX(&drx);
  for (u8 b = 0; b < 4; ++b) {
    t_dsp_RxParam p = Rx(871, 0);
    p.BurstNumber = b;
    p.CCH_decoder = b >= 1;
    DSP5_1CtrlRxNormalBurst(&p);
    Frame();
  }
  // Burst 0 (info) and burst 1 (decoded early); bursts 2 and 3 give nothing.
  ASSERT_EQ(g_Results.size(), 2u);
  t_dsp_Rx_NB_Decode d = View<t_dsp_Rx_NB_Decode>(g_Results[1]);
  DSP5_5ReadRx_NB_Decode(&d);
  EXPECT_EQ(d.Bfi, 0);
  EXPECT_EQ((std::vector<u8>(d.Data, d.Data + 6)), (std::vector<u8>{0x15, 0x06, 0x21, 0x00, 0x01, 0xF0}));
}

TEST_F(DspAir, TheToiMessageMovesTheTimeBase) {
  cell_.v_QbOffset = -30;  // the cell's bursts come 30 qb late
  hostair_AddCell(cell_);
  t_dsp_RxParam p = Rx(871, 0);
  DSP2_6CtrlRxSch(&p);
  Frame();
  ASSERT_EQ(g_Results.size(), 1u);
  t_dsp_RxSch r = View<t_dsp_RxSch>(g_Results[0]);
  DSP2_7ReadRxSch(&r);
  EXPECT_EQ(r.Toi, 30);
  DSP7_3CtrlAdjustToi(r.Toi);
  EXPECT_EQ(hostdsp_TimeShift(), 30);
  g_Results.clear();
  // The next SCH burst, 51 frames on, in the next frame.
  hostair_Cell(0)->v_FnOffset = static_cast<s32>(kSchFn + 51) - static_cast<s32>(frame_ + 1);
  DSP2_6CtrlRxSch(&p);
  Frame();
  ASSERT_EQ(g_Results.size(), 1u);
  r = View<t_dsp_RxSch>(g_Results[0]);
  DSP2_7ReadRxSch(&r);
  EXPECT_EQ(r.Toi, 0);
}

TEST_F(DspAir, TheFrequencyErrorIsTheCellsOffsetLessTheAfcPull) {
  // A DAC step of 655 on DCS: 100 Hz a DAC unit.
  dsptest::Cal().Put16(HEE_GENERIC + HEE_G_FOI_STEP + 2 * HEE_BAND_DCS, 655);
  hostdsp_SetAfc(0x0A3C, {0, 655, 0, 0});
  cell_.v_FreqHz = 250;
  hostair_AddCell(cell_);
  struct Case {
    s16 corrected;  // Hz asked of the AFC before the burst
    s16 foi;        // error the normal burst's FOI gives
  };
  v_dsp_CAFC_value = 0x0A3C;
  for (const Case& c : {Case{0, 250}, Case{200, 50}, Case{-100, 150}}) {
    t_dsp_CtrlAdjustFoi a{c.corrected, PA_BAND_DCS};
    DSP7_4CtrlAdjustFoi(&a);
    g_Results.clear();
    t_dsp_RxParam p = Rx(871, 0);
    DSP5_1CtrlRxNormalBurst(&p);
    Frame();
    ASSERT_EQ(g_Results.size(), 1u);
    t_dsp_Rx_NB_Info i = View<t_dsp_Rx_NB_Info>(g_Results[0]);
    DSP5_4ReadRx_NB_Info(&i);
    EXPECT_NEAR(869 * i.Foi_Im / i.Foi_Re, c.foi, 1) << c.corrected;
  }
  hostdsp_SetAfc(0x0A3C, {0, 0, 0, 0});
}

TEST_F(DspAir, TransmitJobsAreRecordedWithCarrierFrameAndData) {
  u8 al_Block[23];
  for (u8 i = 0; i < 23; ++i) al_Block[i] = static_cast<u8>(0x40 + i);
  DSP5_0CtrlEncodeCch(al_Block);
  t_dsp_TxParam t{};
  t.Freq = 700;
  t.Start = 100;
  t.BurstNumber = 2;
  DSP5_2CtrlTxNormalBurst(&t);
  Frame();
  t_dsp_TxRachParam r{};
  r.Freq = 871;
  r.Bsic = 63;
  r.RachData = 0x2A5;
  DSP3_0CtrlTxRach(&r);
  Frame();
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(hostdsp_Faults(), 0u);
  std::vector<t_hostdsp_RadioJob> tx;
  for (const t_hostdsp_RadioJob& j : hostdsp_RadioJobs())
    if (j.v_Tx) tx.push_back(j);
  ASSERT_EQ(tx.size(), 2u);
  EXPECT_EQ(tx[0].v_Frame, frame_ - 1);
  EXPECT_EQ(tx[0].v_Carrier, 700);
  EXPECT_EQ(tx[0].v_Burst, 2);
  EXPECT_EQ(std::vector<u8>(tx[0].a_Data, tx[0].a_Data + tx[0].v_DataLength),
            std::vector<u8>(al_Block, al_Block + 23));
  EXPECT_EQ(tx[1].v_Frame, frame_);
  EXPECT_EQ(tx[1].v_Carrier, 871);
  EXPECT_EQ(tx[1].v_DataLength, 2);
  EXPECT_EQ(tx[1].a_Data[0] << 8 | tx[1].a_Data[1], 0x2A5);
}

// An air that keeps what the DSP sends.
class Heard : public Air {
 public:
  t_air_Rx Receive(u16 c, s64 q) override { return hostair_Cells()->Receive(c, q); }
  void Transmit(const t_air_Tx& t) override { sent.push_back(t); }
  std::vector<t_air_Tx> sent;
};

// Every transmit job reaches the air in the frame it runs, at that frame's
// time plus its start word: access bursts with their data word, normal
// bursts with the block their burst 0 took; a burst 0 with nothing newly
// encoded sends nothing, and its later bursts neither.
TEST_F(DspAir, TransmitJobsGoOnTheAirWithTheBlockOfTheirFirstBurst) {
  Heard air;
  hostdsp_SetAir(&air);
  u8 al_Block[23];
  for (u8 i = 0; i < 23; ++i) al_Block[i] = static_cast<u8>(0x40 + i);
  t_dsp_TxParam t{};
  t.Freq = 871;
  t.Start = 1875 - 8;
  DSP5_0CtrlEncodeCch(al_Block);
  for (u8 b = 0; b < 4; ++b) {
    t.BurstNumber = b;
    DSP5_2CtrlTxNormalBurst(&t);
    Frame();
    if (b == 1) al_Block[0] = 0x99;  // a later encode waits for the next burst 0
    if (b == 1) DSP5_0CtrlEncodeCch(al_Block);
  }
  const u64 vl_First = frame_ - 3;
  t_dsp_TxRachParam r{};
  r.Freq = 871;
  r.Bsic = 63;
  r.RachData = 0x0A;
  r.Start = 1875;
  DSP3_0CtrlTxRach(&r);
  Frame();
  for (u8 b = 0; b < 4; ++b) {  // the second block
    t.BurstNumber = b;
    DSP5_2CtrlTxNormalBurst(&t);
    Frame();
  }
  for (u8 b = 0; b < 4; ++b) {  // nothing encoded: nothing sent
    t.BurstNumber = b;
    DSP5_2CtrlTxNormalBurst(&t);
    Frame();
  }
  EXPECT_TRUE(Reports().empty());
  ASSERT_EQ(air.sent.size(), 9u);
  const s32 vl_Shift = hostdsp_TimeShift();
  for (u8 b = 0; b < 4; ++b) {
    const t_air_Tx& x = air.sent[b];
    EXPECT_FALSE(x.v_Access);
    EXPECT_EQ(x.v_Carrier, 871);
    EXPECT_EQ(x.v_Burst, b);
    ASSERT_EQ(x.v_Length, 23);
    EXPECT_EQ(x.a_Data[0], 0x40);
    EXPECT_EQ(x.a_Data[22], 0x40 + 22);
    // 1875 - 8, with the calibration's radio delay added by the builder.
    EXPECT_EQ(x.v_StartQb, static_cast<s64>(vl_First + b) * 5000 + vl_Shift + hostdsp_RadioJobs().back().v_Start);
  }
  const t_air_Tx& a = air.sent[4];
  EXPECT_TRUE(a.v_Access);
  ASSERT_EQ(a.v_Length, 2);
  EXPECT_EQ(a.a_Data[0] << 8 | a.a_Data[1], 0x0A);
  for (u8 b = 0; b < 4; ++b) {
    EXPECT_EQ(air.sent[5 + b].v_Burst, b);
    EXPECT_EQ(air.sent[5 + b].a_Data[0], 0x99);
  }
}

// On a running traffic channel, outside the frames that receive into the
// control buffer, the bursts carry the FACCH block encoded before their
// burst 0, or nothing (speech); burst 0 is answered with the uplink report,
// 0 when DTX kept an empty block off the air. The control frames' bursts
// carry the CCH encoder's block. A traffic block's last burst received
// brings the indication on queue 3 with the start job's word: a FACCH block
// of the air as the decoder gives it, else a bad frame.
TEST_F(DspAir, TrafficChannelBurstsCarryFacchAndBringDecodeResults) {
  struct FacchAir : Heard {
    t_air_Rx Receive(u16 c, s64 q) override {
      t_air_Rx r = Heard::Receive(c, q);
      if (c != 700) return r;
      r.v_Kind = AIR_NORMAL;
      r.v_Cell = 0;
      r.v_Burst = facch_burst;
      r.v_Sub = 9;
      for (u8 i = 0; i < 23; ++i) r.a_Block[i] = static_cast<u8>(0x60 + i);
      return r;
    }
    u8 facch_burst = 0;
  } air;
  hostdsp_SetAir(&air);
  t_dsp_StartTch st{};
  st.TchMode = 2;  // signalling only
  st.TchType = 9;
  DSP6_0CtrlStartTch(&st);
  const u16 vl_TchWord = v_dsp_LastStartTchJobId;
  Frame();
  u8 al_Facch[24] = {};
  for (u8 i = 0; i < 23; ++i) al_Facch[i] = static_cast<u8>(0x20 + i);
  DSP6_4CtrlEncodeFacch(al_Facch);
  t_dsp_TxParam t{};
  t.Freq = 700;
  t.Start = 1875;
  g_Results.clear();
  for (u8 b = 0; b < 8; ++b) {  // a FACCH block, then a block of nothing
    t.BurstNumber = b % 4;
    v_dsp_tch_control.DTX_Flag = b >= 4;  // DTX: the empty block stays off the air
    DSP5_2CtrlTxNormalBurst(&t);
    Frame();
  }
  v_dsp_tch_control.DTX_Flag = 0;
  ASSERT_EQ(air.sent.size(), 4u);
  for (u8 b = 0; b < 4; ++b) {
    EXPECT_EQ(air.sent[b].v_Burst, b);
    EXPECT_EQ(air.sent[b].a_Data[0], 0x20);
    EXPECT_EQ(air.sent[b].a_Data[22], 0x20 + 22);
  }
  std::vector<u16> txen;
  for (const Result& r : g_Results)
    if (r.proc == 0x606C) txen.push_back(r.slot.words[0]);
  EXPECT_EQ(txen, (std::vector<u16>{1, 0}));
  // A control frame (a receive into the control buffer) sends the CCH block.
  u8 al_Sacch[23] = {0x07, 0x02, 0x01, 0x03, 0x01};
  DSP5_0CtrlEncodeCch(al_Sacch);
  t_dsp_RxParam rx = Rx(700, 0);
  rx.CmiBuffId = 1;
  DSP5_1CtrlRxNormalBurst(&rx);
  t.BurstNumber = 0;
  DSP5_2CtrlTxNormalBurst(&t);
  Frame();
  ASSERT_EQ(air.sent.size(), 5u);
  EXPECT_EQ(air.sent[4].a_Data[0], 0x07);
  EXPECT_EQ(air.sent[4].a_Data[1], 0x02);
  // The last burst of a traffic block: a FACCH block heard, then nothing.
  for (u8 burst : {3, 2}) {
    air.facch_burst = burst;
    g_Results.clear();
    rx = Rx(700, 0);
    rx.BurstNumber = 3;
    rx.EndReportingPeriod = 1;
    DSP5_1CtrlRxNormalBurst(&rx);
    Frame();
    ASSERT_EQ(g_Results.size(), 2u);
    const Result& r = g_Results[1];
    EXPECT_EQ(r.queue, 3);
    EXPECT_EQ(r.proc, 0x1003);
    v_dsp_MsgId = r.msg;
    t_dsp_DecodeTch d = View<t_dsp_DecodeTch>(r);
    DSP6_5ReadDecodeTch(&d);
    EXPECT_EQ(d.DecodeTchId, vl_TchWord & 0xF800);
    EXPECT_EQ(d.EndReportingPeriod, 1);
    if (burst == 3) {
      EXPECT_EQ(d.FacchFlag, 1);
      EXPECT_EQ(d.Bfi, 0);
      EXPECT_EQ(d.FacchData[0], 0x60);
      EXPECT_EQ(d.FacchData[22], 0x60 + 22);
    } else {
      EXPECT_EQ(d.FacchFlag, 0);
      EXPECT_EQ(d.Bfi, 1);
      EXPECT_EQ(d.FacchData[0], '+');
    }
  }
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(hostdsp_Faults(), 0u);
}

// A converter read piggy-backed on a radio job is answered behind the
// job's result: a receive job's ADR with its queued channel, a transmit
// job's ADE with the battery in the burst (channel 4); each reaches the
// audio interface's callback with the stand-in's value and frees the queue.
TEST_F(DspAir, ConverterReadsOnRadioJobsAreAnsweredWithTheStandInsValues) {
  static std::vector<std::pair<u8, u16>> s_Readings;
  s_Readings.clear();
  p_BAI_ADC_RESULT = [](u16 v, u8 c) { s_Readings.push_back({c, v}); };
  hostair_AddCell(cell_);
  hostdsp_SetConverter(2, 0x1C3);
  hostdsp_SetConverter(4, 0x3E8);
  v_l1a_Mode = 4;  // dedicated: any burst may carry it
  v_bai_ADC_fifo2send = 2;
  v_bai_ADC_nb2send = 1;
  v_bai_ADCState = 1u << (5 + 2) | 1u << (5 + 4);  // deliver channels 2 and 4
  t_dsp_RxParam p = Rx(871, 100);
  p.BurstNumber = 2;
  DSP5_1CtrlRxNormalBurst(&p);
  v_dsp_Always_ADC1A_in_Tx = true;
  t_dsp_TxParam t{};
  t.Freq = 871;
  t.Start = 100;
  DSP5_2CtrlTxNormalBurst(&t);
  v_dsp_Always_ADC1A_in_Tx = false;
  EXPECT_EQ(v_bai_ADC_nb2read, 2);
  EXPECT_TRUE(v_dsp_Forbid_Other_ADC_Reading);
  Frame();
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(s_Readings, (std::vector<std::pair<u8, u16>>{{2, 0x1C3}, {4, 0x3E8}}));
  EXPECT_EQ(v_bai_ADC_nb2read, 0);
  EXPECT_EQ(v_bai_ADC_fifo2read, 0u);
  EXPECT_EQ(v_bai_ADCState, 0u);
  EXPECT_FALSE(v_dsp_Forbid_Other_ADC_Reading);
  // The job's own result still came first, on its queue.
  ASSERT_FALSE(g_Results.empty());
  EXPECT_EQ(g_Results[0].proc, 0x4038);
  p_BAI_ADC_RESULT = [](u16, u8) {};
}

// A list the DSP refuses is answered with its fatal message, which the
// result treatment reports as General Defense 0x19000400 | code.
TEST_F(DspAir, AViolationReachesGeneralDefenseWithTheDspsCode) {
  u16* w = dsp_TxAppend(4);
  ASSERT_NE(w, nullptr);
  const u16 al_Bad[4] = {0x5104, 0x0100, 0x4000, 0};  // a family the DSP does not know
  std::memcpy(w, al_Bad, sizeof al_Bad);
  Frame();
  EXPECT_EQ(hostdsp_LastFatal(), HOSTDSP_FATAL_LAYOUT);
  EXPECT_EQ(Reports(), std::vector<u32>{0x19000400u | HOSTDSP_FATAL_LAYOUT});
}

}  // namespace
