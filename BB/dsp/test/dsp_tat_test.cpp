// Factory-test commands: scenarios turned into jobs and expectations, test
// data, chip access, the version read and the breakdown, through the stand-in.
#include <vector>

#include "din3gd.h"
#include "dsprf.h"
#include "dsptat.h"
#include "dsptest.h"
#include "hostdsp.h"

namespace {

using Words = std::vector<u16>;

// The expectation hook is a plain function pointer and cannot carry a fixture object, so the
// records are kept at namespace scope and emptied before each test.
std::vector<t_dsp_TatL1SExpect> g_Expect;
void Record(t_dsp_TatL1SExpect e) { g_Expect.push_back(e); }

enum : u16 { GSM_CARRIER = 37 };

// Fixture for the factory-test commands. Tests build a scenario with Resource(), run it and read
// the queued words back through Jobs() or Sci(), while Record() collects the answers the code says
// it will wait for. Heads() and Find() walk a list by the length in the low byte of each job's
// first word.
class DspTat : public dsptest::DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    g_Expect.clear();
    p_dsp_McTatExpect = Record;
    // Packet mode, the last transmit mode and the counter decide which jobs are built, so each
    // test starts with them at zero.
    v_dsp_tatrandom = 0;
    v_dsp_PdchDes = {};
    v_dsp_LastTxMode = 0;
    v_dsp_TxRamping = 0;
  }
  void TearDown() override {
    // The hook is taken out before the base tear-down, so nothing after the test is recorded into
    // g_Expect.
    p_dsp_McTatExpect = nullptr;
    DspTest::TearDown();
  }
  // Reads the first half from behind the ramp slot up to the write pointer. It has to be called
  // before DSP0_3Send, which moves that pointer to the other half.
  static Words Jobs() {
    return Words(static_cast<const u16*>(a_dsp_TxBuffer + DSP_RAMP_SLOT), static_cast<const u16*>(p_dsp_TxBuffPtr));
  }
  static Words Sci() { return Words(static_cast<const u16*>(a_dsp_SciBuffer), static_cast<const u16*>(p_dsp_SciBuffPtr)); }
  // The jobs of a list as {first word, word 2} pairs, in order.
  static std::vector<std::pair<u16, u16>> Heads(const Words& w) {
    std::vector<std::pair<u16, u16>> v;
    // A length below 3 ends the walk. Without that check a zero word would keep the index where it
    // is forever.
    for (size_t i = 0; i + 2 < w.size() && (w[i] & 0xFF) >= 3; i += w[i] & 0xFF) v.emplace_back(w[i], w[i + 2]);
    return v;
  }
  // Gives the index of the first job with this head and word 2, or the size of the list if there
  // is none; callers compare with w.size() before they index.
  static size_t Find(const Words& w, u16 vp_Head, u16 vp_Word2) {
    for (size_t i = 0; i + 2 < w.size() && (w[i] & 0xFF) >= 3; i += w[i] & 0xFF)
      if (w[i] == vp_Head && w[i + 2] == vp_Word2) return i;
    return w.size();
  }
  // Builds one resource on the GSM carrier, with the start at 1000 for transmission and 600 for
  // reception. Fields not set here are zero, and tests change single ones afterwards.
  static t_dsp_TatTypeRadioResource Resource(u16 vp_Type, u16 vp_ReturnId) {
    t_dsp_TatTypeRadioResource r{};
    r.type_resource = vp_Type;
    r.return_id = vp_ReturnId;
    t_dsp_TatRadioResource& u = r.s_dsp_TatRadioResource;
    switch (vp_Type) {
      case DSP_TAT_TX_AB:
        u.rach.Freq = GSM_CARRIER;
        u.rach.FreqBand = PA_BAND_GSM;
        u.rach.Start = 1000;
        u.rach.PwrLevel = 9;
        break;
      case DSP_TAT_TX_NB:
      case DSP_TAT_TX_SINEWAVE:
        u.tx.Freq = GSM_CARRIER;
        u.tx.FreqBand = PA_BAND_GSM;
        u.tx.Start = 1000;
        break;
      case DSP_TAT_INTERFERENCE:
        u.interf.Freq = GSM_CARRIER;
        u.interf.FreqBand = PA_BAND_GSM;
        u.interf.Start = 600;
        break;
      case DSP_TAT_DC_OFFSET: u.dc.FreqBand = PA_BAND_GSM; break;
      // Other types are filled as receptions, and so is the unknown type 10 that one test uses to
      // provoke a report.
      default:
        u.rx.Freq = GSM_CARRIER;
        u.rx.FreqBand = PA_BAND_GSM;
        u.rx.Start = 600;
        break;
    }
    return r;
  }
};

TEST_F(DspTat, AnInterferenceRunIsOneMeasurementAndTheNextResourceFollowsIt) {
  t_dsp_TatRadioProgramming p{};
  // Four neighbouring positions of the same type form one run, which becomes a single job and a
  // single expectation.
  for (u8 i = 2; i <= 5; ++i) p.a_dsp_TatTypeRadioResource[i] = Resource(DSP_TAT_INTERFERENCE, 0x1234);
  p.a_dsp_TatTypeRadioResource[6] = Resource(DSP_TAT_POWER, 0x0077);
  DSP8_11TATRadioResource(&p);
  const Words w = Jobs();
  const auto h = Heads(w);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0], (std::pair<u16, u16>{0x1119, 0x4034}));
  EXPECT_EQ(w[1] >> 8, 4);  // the run's length
  EXPECT_EQ(w[8], 4);
  EXPECT_EQ(h[1], (std::pair<u16, u16>{0x1114, 0x402C}));
  ASSERT_EQ(g_Expect.size(), 2u);
  EXPECT_EQ(g_Expect[0].ProcId, 0x4034);
  // The code is 0x4232: 0x1234 keeps its middle digits, 0x0230, while the first position 2 and the
  // run length 4 take the outer ones.
  EXPECT_EQ(g_Expect[0].Expected_Code, 2 | 0x0230 | 0x4000);
  EXPECT_EQ(g_Expect[1].ProcId, 0x402C);
  EXPECT_EQ(g_Expect[1].Expected_Code, 0x0077);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DspTat, APacketFrameAllocatesReceivesAndSendsThroughTheStandIn) {
  t_dsp_TatRadioProgramming p{};
  p.GPRSMode = true;
  p.a_dsp_TatTypeRadioResource[0] = Resource(DSP_TAT_MULTI_RX, 0x0101);
  p.a_dsp_TatTypeRadioResource[1] = Resource(DSP_TAT_MULTI_RX, 0x0102);
  p.a_dsp_TatTypeRadioResource[3] = Resource(DSP_TAT_TX_NB, 0);
  p.a_dsp_TatTypeRadioResource[3].s_dsp_TatRadioResource.tx.TimingAdvance = 5;
  p.a_dsp_TatTypeRadioResource[3].s_dsp_TatRadioResource.tx.Type_data = 2;
  p.a_dsp_TatTypeRadioResource[4] = Resource(DSP_TAT_TX_NB, 0);
  p.a_dsp_TatTypeRadioResource[4].s_dsp_TatRadioResource.tx.TimingAdvance = 7;
  p.a_dsp_TatTypeRadioResource[4].s_dsp_TatRadioResource.tx.Type_data = 1;
  // The last mode differs from the one this scenario needs, which brings a new ramp job into the
  // list. v_dsp_Power1 selects the table that job points to.
  v_dsp_LastTxMode = 3;
  v_dsp_Power1 = 1;
  v_dsp_JobId = 0x1E07;
  DSP8_11TATRadioResource(&p);
  // The high byte marks the receive positions 0 and 1. The low byte marks the transmit positions
  // less 3, so 3 and 4 become bits 0 and 1.
  EXPECT_EQ(v_dsp_tat_Rx_TX_alloc, 0x0303);
  EXPECT_EQ(v_dsp_TxAlloc, 3);
  EXPECT_EQ(v_dsp_NbRx_GPRSBlock, 2);
  EXPECT_EQ(a_dsp_RxAlloc[0], 1);
  EXPECT_EQ(a_dsp_RxAlloc[1], 2);
  EXPECT_EQ(v_dsp_CurrentPowerArray, 1);
  const Words w = Jobs();
  ASSERT_GE(w.size(), 4u);
  EXPECT_EQ(Words(w.begin(), w.begin() + 4), (Words{0x3104, 0x1E07, 0x801C, 0x0303}));
  const size_t r = Find(w, 0x3106, 0x8004);
  ASSERT_LT(r, w.size());
  // The ramp job carries the table's address in two words, high half first.
  EXPECT_EQ(w[r + 3] << 16 | w[r + 4], rtk_PtrToU32(a_pa_PowerRamp_Control));
  EXPECT_EQ(w[r + 6], 0x3103);
  // Two test-data jobs at positions 1 and 2, then one transmission with
  // the second's timing advance.
  const size_t d1 = Find(w, 0x010E, 0x60BC);
  // Two data jobs of 14 words follow each other from here. The check keeps the indexing below
  // inside the list.
  ASSERT_LT(d1 + 28, w.size());
  EXPECT_EQ(Words(w.begin() + d1 + 3, w.begin() + d1 + 14),
            (Words{0xA631, 16, 8, 0x1234, 0x5678, 0x9012, 0x3456, 0x7890, 0x1234, 0x5678, 2}));
  EXPECT_EQ(Words(w.begin() + d1 + 14, w.begin() + d1 + 17), (Words{0x010E, w[d1 + 1], 0x60BC}));
  // Normal bursts lie at 16 + 32 * (position - 1), so position 2 starts at 48.
  EXPECT_EQ(w[d1 + 18], 48);
  EXPECT_EQ(w[d1 + 20], 0xAAAA);
  // Both bursts share this one transmit job. The low six bits of its word 6 hold the timing
  // advance, 7 from the second burst and not 5 from the first.
  const size_t t = Find(w, 0x1119, 0x6078);
  ASSERT_LT(t, w.size());
  EXPECT_EQ(w[t + 6] & 0x3F, 7);
  // Both positions of type 5 wait for the one GPRS receive job, queue 0.
  ASSERT_EQ(g_Expect.size(), 2u);
  EXPECT_EQ(g_Expect[0].ProcId, 0x5050);
  EXPECT_EQ(g_Expect[0].QueueType, 0);
  EXPECT_EQ(g_Expect[0].Expected_Code, 0x0101);
  EXPECT_EQ(g_Expect[1].Expected_Code, 0x0102);
  EXPECT_TRUE(Reports().empty());
  // The frame as the DSP takes it: laid out as its families want.
  DSP0_3Send();
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_EQ(hostdsp_LastFatal(), 0);
}

TEST_F(DspTat, OutsidePacketModeEachResourceIsItsOwnJob) {
  t_dsp_TatRadioProgramming p{};
  p.a_dsp_TatTypeRadioResource[0] = Resource(DSP_TAT_SINGLE_RX, 0x0042);
  p.a_dsp_TatTypeRadioResource[1] = Resource(DSP_TAT_DC_OFFSET, 0x0043);
  p.a_dsp_TatTypeRadioResource[2] = Resource(DSP_TAT_POWER_FIXED_AGC, 0x0044);
  p.a_dsp_TatTypeRadioResource[2].s_dsp_TatRadioResource.power_agc.vp_Dac = 0x0155;
  p.a_dsp_TatTypeRadioResource[4] = Resource(DSP_TAT_TX_NB, 0);
  p.a_dsp_TatTypeRadioResource[4].s_dsp_TatRadioResource.tx.TimingAdvance = 10;
  p.a_dsp_TatTypeRadioResource[5] = Resource(DSP_TAT_TX_AB, 0);
  v_dsp_tatrandom = 0x41;
  DSP8_11TATRadioResource(&p);
  const Words w = Jobs();
  EXPECT_EQ(Heads(w).front(), (std::pair<u16, u16>{0x1119, 0x403C}));
  const size_t pw = Find(w, 0x1114, 0x402C);
  ASSERT_LT(pw, w.size());
  EXPECT_EQ(w[pw + 3], 0);  // fixed gain: no reference power
  // The expectations come in the order of the positions: reception, DC offset, then power. The two
  // transmissions add none.
  ASSERT_EQ(g_Expect.size(), 3u);
  EXPECT_EQ(g_Expect[0].ProcId, 0x403C);
  EXPECT_EQ(g_Expect[0].Expected_Code, 0x0042);
  EXPECT_EQ(g_Expect[1].ProcId, 0x4028);
  EXPECT_EQ(g_Expect[2].ProcId, 0x402C);
  EXPECT_EQ(g_Expect[2].Expected_Code, 0x0044);
  // The access burst carries the counter, which moves on; the normal burst
  // starts earlier by its timing advance and has test data but the access
  // burst none outside packet mode.
  EXPECT_EQ(v_dsp_tatrandom, 0x42);
  EXPECT_LT(Find(w, 0x1120, 0x606C), w.size());
  size_t vl_Data = 0;
  // Each comparison adds 0 or 1, so this counts the test-data jobs in the list.
  for (const auto& h : Heads(w)) vl_Data += h == std::pair<u16, u16>{0x010E, 0x60BC};
  EXPECT_EQ(vl_Data, 1u);
  EXPECT_TRUE(Reports().empty());
  DSP0_3Send();
  EXPECT_EQ(hostdsp_Faults(), 0u);
}

// Type 3 alternates the counter with its complement: 1 gives 0xFE01, then 0x01FE. A normal burst
// takes seven full words and the low two bits of the eighth. An access burst takes two full words
// and the low four bits of the third, so 0xE01F leaves 0x000F. Access bursts start 16 lower than
// normal ones. Only type 3 moves the counter on, and 255 wraps to 0.
TEST_F(DspTat, TestDataWordsAndTheCounter) {
  struct Case {
    bool gprs, nb;
    u8 type, position, random;
    Words want;  // base, offset, 8, data
    u8 random_after;
  };
  const Case cases[] = {
      {true, true, 3, 1, 255, {0xA631, 16, 8, 0x00FF, 0xFF00, 0x00FF, 0xFF00, 0x00FF, 0xFF00, 0x00FF, 0}, 0},
      {false, true, 3, 2, 1, {0xB579, 48, 8, 0xFE01, 0x01FE, 0xFE01, 0x01FE, 0xFE01, 0x01FE, 0xFE01, 2}, 2},
      {true, false, 3, 2, 0x1F, {0xA631, 32, 8, 0xE01F, 0x1FE0, 0x000F, 0, 0, 0, 0, 32}, 0x20},
      {true, false, 1, 1, 7, {0xA631, 0, 8, 0xAAAA, 0xAAAA, 10, 0, 0, 0, 0, 32}, 7},
      {true, false, 0, 1, 7, {0xA631, 0, 8, 0, 0, 0, 0, 0, 0, 0, 32}, 7},
      {false, true, 0, 1, 7, {0xB579, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0}, 7},
  };
  for (const Case& c : cases) {
    // Empties the list, so that Jobs() returns the one job of this case.
    dsp_StartState();
    v_dsp_tatrandom = c.random;
    t_dsp_TatWriteDataTx d{c.gprs, c.nb, c.type, c.position};
    DSP8_14TATWriteDSPTxBuffer(&d);
    const Words w = Jobs();
    ASSERT_EQ(w.size(), 14u) << int(c.type);
    EXPECT_EQ(w[0], 0x010E);
    EXPECT_EQ(w[2], 0x60BC);
    EXPECT_EQ(Words(w.begin() + 3, w.end()), c.want) << int(c.type) << " " << c.gprs << c.nb;
    EXPECT_EQ(v_dsp_tatrandom, c.random_after);
  }
  // An access burst outside packet mode: nothing.
  dsp_StartState();
  t_dsp_TatWriteDataTx d{false, false, 3, 1};
  DSP8_14TATWriteDSPTxBuffer(&d);
  EXPECT_TRUE(Jobs().empty());
  // Type 4 is outside the known data types: nothing is queued and one report is raised.
  d = {true, true, 4, 1};
  DSP8_14TATWriteDSPTxBuffer(&d);
  EXPECT_TRUE(Jobs().empty());
  EXPECT_EQ(Reports(), std::vector<u32>{0x19080E01});
}

TEST_F(DspTat, ImpossibleScenariosAreReported) {
  struct Case {
    u16 type;
    u8 index;
    bool gprs;
    u32 code;
  };
  // In packet mode the transmit slot is the position less 3, so positions 1 and 2 cannot transmit.
  // The third case fails on its type alone.
  for (Case c : {Case{DSP_TAT_TX_NB, 1, true, 0x19080F01}, Case{DSP_TAT_TX_AB, 2, true, 0x19080F02},
                 Case{10, 0, false, 0x19080B01}}) {
    // Reports add up, so they are cleared for each case; otherwise the first one found would
    // belong to an earlier case.
    din3_GdClearReports();
    dsp_StartState();
    t_dsp_TatRadioProgramming p{};
    p.GPRSMode = c.gprs;
    p.a_dsp_TatTypeRadioResource[c.index] = Resource(c.type, 0);
    DSP8_11TATRadioResource(&p);
    const std::vector<u32> r = Reports();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.front(), c.code);
    EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_BLOCKING);
  }
}

TEST_F(DspTat, MoreThanFourReceivePositionsOrPowerPairsTakeFourAndReport) {
  DSP8_12TATCtrlUpdateTSAllocation(0xF800);
  EXPECT_EQ(v_dsp_NbRx_GPRSBlock, 4);
  // 0xF8 in the high byte asks for positions 3 to 7. The first four are kept, so the last entry is
  // position 6, and position 7 is dropped with a report that does not block.
  EXPECT_EQ(a_dsp_RxAlloc[3], 1 << 6);
  ASSERT_EQ(Reports(), std::vector<u32>{0x19080C01});
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_NON_BLOCKING);

  din3_GdClearReports();
  t_dsp_TatRadioProgramming p{};
  p.GPRSMode = true;
  // Five bursts at positions 3 to 7 with levels 13 to 17 are one more than the request can hold.
  for (u8 i = 3; i < 8; ++i) {
    p.a_dsp_TatTypeRadioResource[i] = Resource(DSP_TAT_TX_NB, 0);
    p.a_dsp_TatTypeRadioResource[i].s_dsp_TatRadioResource.tx.PwrLevel = static_cast<u8>(i + 10);
  }
  t_dsp_CtrlSetPower pw{};
  DSP8_16TATGetTxParam(&p, &pw);
  EXPECT_EQ(pw.TS_nb, 4);
  // The request is a list of level and slot pairs. The fourth pair, at index 6 and 7, is position
  // 6: level 6 + 10 = 16 and slot 6 - 3 = 3.
  EXPECT_EQ(pw.PwrInd[6], 16);
  EXPECT_EQ(pw.PwrInd[7], 3);
  EXPECT_EQ(Reports(), std::vector<u32>{0x19081001});

  // Outside packet mode an access burst ends the request as an access-burst one.
  p = {};
  p.a_dsp_TatTypeRadioResource[0] = Resource(DSP_TAT_TX_AB, 0);
  p.a_dsp_TatTypeRadioResource[4] = Resource(DSP_TAT_TX_NB, 0);
  pw = {};
  DSP8_16TATGetTxParam(&p, &pw);
  EXPECT_EQ(pw.TS_nb, 8);
  // 9 is the level Resource() gives an access burst. The normal burst at position 4 does not
  // replace it.
  EXPECT_EQ(pw.PwrInd[0], 9);
}

TEST_F(DspTat, StartingPacketModeProgramsNoResource) {
  t_dsp_TatRadioProgramming p{};
  p.StartGPRSMode = true;
  p.GPRSMode = true;
  p.a_dsp_TatTypeRadioResource[0] = Resource(DSP_TAT_POWER, 1);
  DSP8_11TATRadioResource(&p);
  EXPECT_EQ(v_dsp_PdchDes.Mode, 1);
  // Find() returning the size means the power job was not queued. The call that starts or stops
  // packet mode only switches the mode, and the resources in the request are passed over.
  EXPECT_EQ(Find(Jobs(), 0x1114, 0x402C), Jobs().size());
  EXPECT_TRUE(g_Expect.empty());
  p.StartGPRSMode = false;
  p.StopGPRSMode = true;
  DSP8_11TATRadioResource(&p);
  EXPECT_EQ(v_dsp_PdchDes.Mode, 0);
  EXPECT_TRUE(g_Expect.empty());
}

TEST_F(DspTat, SinewaveWithoutRf) {
  struct Case {
    u8 last_tx_mode, type_data;
    u16 proc, length, data;
  };
  // The last transmit mode selects the routine and with it the length: 0x8060 with 32, or 0x806C
  // with 36.
  for (Case c : {Case{0, 0, 0x8060, 32, 0}, Case{3, 1, 0x806C, 36, 0xAAAA}}) {
    // The previous round ended with a send that switched halves. Starting afresh brings the lists
    // back to the first half, where Jobs() looks.
    dsp_StartState();
    v_dsp_LastTxMode = c.last_tx_mode;
    t_dsp_TatRadioProgramming p{};
    p.a_dsp_TatTypeRadioResource[0] = Resource(DSP_TAT_TX_SINEWAVE, 0);
    p.a_dsp_TatTypeRadioResource[0].s_dsp_TatRadioResource.fill.Type_data = c.type_data;
    DSP8_11TATRadioResource(&p);
    const Words w = Jobs();
    ASSERT_EQ(Heads(w).size(), 3u);
    EXPECT_EQ(Heads(w)[0], (std::pair<u16, u16>{0x1120, c.proc}));
    EXPECT_EQ(w[9], c.length);
    // The three jobs are 32, 17 and 6 words long, so the second starts at word 32 and the third at
    // 49. Word 39 is the first one of test data.
    EXPECT_EQ(Words(w.begin() + 32, w.begin() + 39), (Words{0x0111, v_dsp_JobId, 0x60BC, 0, 0, 11, 20}));
    EXPECT_EQ(w[39], c.data);
    EXPECT_EQ(Words(w.begin() + 49, w.end()), (Words{0x0106, v_dsp_JobId, 0x60A4, 0xF1C4, 0, 0}));
    // A new ramp heads the list handed over.
    if (c.last_tx_mode == 3) {
      // This has to be checked before the send, which clears v_dsp_NewRampSent. The ramp occupies
      // words 4 to 9, ahead of what Jobs() returns.
      EXPECT_EQ(a_dsp_TxBuffer[4], 0x3106);
      EXPECT_EQ(v_dsp_NewRampSent, 6);
    }
    EXPECT_EQ(v_dsp_LastTxMode, 0);
    DSP0_3Send();
    EXPECT_EQ(hostdsp_Faults(), 0u);
  }
  EXPECT_TRUE(Reports().empty());
  t_dsp_TatRadioProgramming p{};
  p.a_dsp_TatTypeRadioResource[0] = Resource(DSP_TAT_TX_SINEWAVE, 0);
  // The sinewave takes data types 0 and 1 as above, but 2 is refused with a report.
  p.a_dsp_TatTypeRadioResource[0].s_dsp_TatRadioResource.fill.Type_data = 2;
  DSP8_11TATRadioResource(&p);
  EXPECT_EQ(Reports(), std::vector<u32>{0x19080401});
}

TEST_F(DspTat, ChipRegisterWordsGoThroughTheSerialControlBuffer) {
  struct Case {
    u8 type;
    u16 data;
    u8 adr;
    u32 word;
  };
  // Type 1 puts the data at bit 6 above the address, giving 0x0C648D15. Type 2 puts the data at
  // bit 8 and the address at bit 4, giving 0x0CA0AB39. The word is queued as two halves, high one
  // first.
  for (Case c : {Case{1, 0x1234, 0x15, 0x0C600000u | 0x1234u << 6 | 0x15}, Case{2, 0x0AB, 3, 0x0CA00009u | 0xABu << 8 | 3u << 4}}) {
    dsp_StartState();
    DSP8_3WriteICRegisters(c.type, c.data, c.adr);
    const Words s = Sci();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0], 0x0206);
    EXPECT_EQ(Words(s.begin() + 2, s.end()),
              (Words{3, 1, static_cast<u16>(c.word >> 16), static_cast<u16>(c.word)}));
  }
  dsp_StartState();
  DSP8_3WriteICRegisters(3, 1, 1);
  EXPECT_TRUE(Sci().empty());
  EXPECT_EQ(Reports(), std::vector<u32>{0x19080301});

  dsp_StartState();
  DSP8_25ReadBBIRegister(0x1A, 0x25);  // only the low nibbles count
  const Words s = Sci();
  // 0x1A and 0x25 are cut to A and 5, which are the top two digits of 0xA509. The job word is
  // compared with itself because its count is not the subject here.
  EXPECT_EQ(s, (Words{0x0208, s[1], 6, 0x8002, 0x0CA0, 0xA509, 0x0EA0, 0x0009}));
  DSP0_3Send();
  EXPECT_EQ(hostdsp_Faults(), 0u);
}

TEST_F(DspTat, VersionReadThroughThePort) {
  hostdsp_SetVersion(0x0C42);
  // Throws away what the set-up wrote, so that the comparison below sees the request alone.
  hostdsp_Written();
  EXPECT_EQ(DSP8_2ReadDSPVersion(), 0x0C42);
  // The leading 9 counts the whole message, itself included.
  EXPECT_EQ(hostdsp_Written(), (Words{9, 0x4108, 0xEFA0, 0xB443, 2, 0xF158, 0xEFA0, 0, 1}));
  EXPECT_EQ(hostdsp_Waiting(), 0u);
  EXPECT_TRUE(Reports().empty());

  // Answers that are not the version routine's.
  struct Case {
    Words answer;
    u32 code;
  };
  // The two answers differ in their first and third words and get separate codes, so both words
  // are checked.
  for (const Case& c : {Case{{0xC004, 2, 0x1004, 0, 0}, 0x19080201}, Case{{0xC005, 2, 0x1003, 0, 0}, 0x19080202}}) {
    din3_GdClearReports();
    hostdsp_Queue(c.answer);
    DSP8_2ReadDSPVersion();
    // Words still waiting would be taken as the start of the next case's answer.
    EXPECT_EQ(Reports(), std::vector<u32>{c.code});
    while (hostdsp_Waiting()) hostdsp_Read16(HOSTDSP_READ);
  }
}

TEST_F(DspTat, BreakdownAtOnceOrQueued) {
  hostdsp_Written();
  DSP8_23MpFatal(1, 0x0042);
  EXPECT_EQ(hostdsp_Written(), (Words{4, 3, 0x05BB, 0x0042}));
  DSP8_23MpFatal(0, 0x0043);
  // With 0 the port stays silent. The command becomes a four-word job that leaves with the next
  // frame, and only the code is the same as in the direct message.
  EXPECT_TRUE(hostdsp_Written().empty());
  const Words w = Jobs();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0], 0x0104);
  // The high byte is a running count, so only the low byte is compared.
  EXPECT_EQ(w[1] & 0xFF, 0xA7);
  EXPECT_EQ(w[2], 0x00C4);
  EXPECT_EQ(w[3], 0x0043);
}

TEST_F(DspTat, AudioLoopTimeslotAndTone) {
  DSP8_0CtrlStartAudioLoop(0);
  DSP8_1CtrlStopAudioLoop();
  DSP8_6AudioChangeTimeSlot(0x21, 0);
  const Words w = Jobs();
  EXPECT_EQ(Words(w.begin(), w.begin() + 5), (Words{0x4105, w[1], 0xB43F, 16, 0xFFF6}));
  EXPECT_EQ(Words(w.begin() + 5, w.begin() + 9), (Words{0x4104, w[6], 0xB43F, 4}));
  // 0x21 holds two timeslots, one per digit. Each is sent as a bit, the low digit first: 1 becomes
  // 1 << 1 and 2 becomes 1 << 2.
  EXPECT_EQ(Words(w.begin() + 9, w.end()), (Words{0x0108, w[10], 0x00BC, 0xB44B, 25, 2, 1 << 1, 1 << 2}));

  dsp_StartState();
  s_dsp_tone = {};
  s_dsp_tone.tone_lenght = 5;
  DSP8_10TATGenerateTone(2, 3);
  EXPECT_EQ(s_dsp_tone.ampl_1, 0x3000);
  EXPECT_EQ(s_dsp_tone.cos_omega_1, a_dsp_ToneTable[3].cos_omega);
  EXPECT_EQ(v_dsp_ToneCounter, 1);
  // The index is checked before anything changes: the counter stays at 1 and the length at 5.
  DSP8_10TATGenerateTone(1, 12);  // outside the table: nothing
  EXPECT_EQ(v_dsp_ToneCounter, 1);
  EXPECT_EQ(Reports(), std::vector<u32>{0x19080A01});
  EXPECT_EQ(s_dsp_tone.tone_lenght, 5);
  // Without a length the tone sounds until it is stopped, not ends at once.
  s_dsp_tone.tone_lenght = 0;
  DSP8_24TATGenerateTone2(0x2000, {0x5A82, 0x5A82});
  // A length of zero is replaced by 0x7FFF, while the amplitude is taken over as given.
  EXPECT_EQ(s_dsp_tone.tone_lenght, 0x7FFF);
  EXPECT_EQ(s_dsp_tone.ampl_1, 0x2000);
}

}  // namespace
