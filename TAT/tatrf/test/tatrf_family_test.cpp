// The RF family on the kernel fixture: TAT in task 17, the PC's side (MIS)
// a recorder, frames run by calling the factory-test frame routine and DSP
// results fed to the job control as the DSP-result interrupt would.
#include <gtest/gtest.h>

#include <vector>

#include "din2ctl.h"
#include "din3gd.h"
#include "dsp.h"
#include "dsptat.h"
#include "hen0data.h"
#include "l3proctest.h"
#include "rtkmsgtest.h"
#include "tatmain.h"
#include "tatpeer.h"
#include "tatrf.h"

namespace {

using tatpeer::Be16;
using tatpeer::Bytes;
using l3proctest::Cat;

// A scenario request: per slot a type and its record.
struct SlotReq {
  u8 type = TATRF_SLOT_KEEP;
  u16 arfcn = 0;
  u8 level = 0;  // transmit level, or the expected power of a receive slot
  u8 mode = 0;
};
// Offsets in this body are 8 below the TATRF_CFG_ values: slot records start at 4 (field 12) and
// types at 100 (field 108). Slot 3's record is therefore at 4 + 36 = 40.
Bytes Scenario(u16 cmd, u8 gprs, u8 mode, const std::vector<std::pair<u8, SlotReq>>& slots) {
  Bytes b = Cat({Be16(cmd), {gprs, mode}, Bytes(116, 0)});
  // Zero would be TATRF_SLOT_NONE, so slots that the caller doesn't list are set to keep what they
  // have.
  for (u8 s = 0; s < 8; ++s) b[100 + s] = TATRF_SLOT_KEEP;
  for (const auto& [s, r] : slots) {
    const size_t o = 4 + 12 * s;
    b[o] = u8(r.arfcn >> 8);
    b[o + 1] = u8(r.arfcn);
    b[o + 2] = r.level;
    b[o + 3] = r.mode;
    // The level goes in twice because a transmit record has its level at byte 2 and a receive
    // record its expected power at byte 4.
    b[o + 4] = r.level;
    b[100 + s] = r.type;
  }
  return b;
}

class TatRf : public tatpeer::TatTest {
 protected:
  void SetUp() override {
    // The DSP and TAT states are reset before TAT starts, so each test begins with no scenario and
    // with TAT in s_tat_ON.
    KernelTest::SetUp();
    din3_GdClearReports();
    dsp_StartState();
    tatmain_Reset();
    StartTat();
    l3proctest::SetState(PROCESS_TAT, s_tat_ON);
  }
  void TearDown() override {
    TatTest::TearDown();
    // A started scenario installs tatf0_03Expect in this global; a test that ends while one runs
    // would otherwise leave it set for the next.
    p_dsp_McTatExpect = nullptr;
  }

  static void Send(const Bytes& body) { TatTest::Send(TAT_RF_REQ, body); }
  // v_Error of the command's one answer (0xFFFF: none, or not one).
  u16 Ask(const Bytes& body) {
    // Earlier messages are dropped so that the count below covers this command alone.
    got.clear();
    Send(body);
    if (got.size() != 1 || got[0].msg.size() < TATTOP_ANSWER_LENGTH) return 0xFFFF;
    EXPECT_EQ(got[0].op, rtk_GetBe16(body.data())) << std::hex << got[0].op;
    return got[0].msg[TATTOP_ERROR];
  }
  // Start codes used in these tests: 3 runs the scenario, 1 stops it, 0 takes a stopped one back
  // to idle.
  u16 Run(u8 start, u8 gprs = 0, u8 change = 0) { return Ask(Cat({Be16(TATRF_FRAME_INTERRUPT_CONFIG), {start, gprs, change}})); }
  static void Frame() {
    tat1_06Idle();
    rtktest_RunFor(100'000);
  }
  // A DSP result on a queue: its first words.
  static void Result(u8 q, std::vector<s16> words) {
    // The words must be in place before the job control runs, since it reads them straight from
    // this buffer. Words beyond those given keep older values.
    for (size_t i = 0; i < words.size(); ++i) a_Dsp_JobResult[q].words[i] = u16(words[i]);
    v_dsp_QueueId = q;
    tatf0_02JobControl();
    // Gives the kernel time to carry a report through TAT to the recorder.
    rtktest_RunFor(1'000'000);
  }
  static const t_dsp_TatTypeRadioResource& Slot(u8 s) { return p_tatdsp_SlotResourceSaved->a_dsp_TatTypeRadioResource[s]; }

};

// ARFCN 60 is GSM 900, where code 10 lies inside 5-19; 600 without the PCS marker is DCS 1800,
// where 5 lies inside 0-15.
constexpr SlotReq kTx900{TATRF_SLOT_TX_NB, 60, 10, 0};
constexpr SlotReq kTxDcs{TATRF_SLOT_TX_NB, 600, 5, 0};
constexpr SlotReq kPower{TATRF_SLOT_POWER, 60, 0, 0};

TEST_F(TatRf, ScenarioUpdateChecksEverySlotBeforeWritingAny) {
  struct Case {
    const char* what;
    u8 gprs, mode;
    std::vector<std::pair<u8, SlotReq>> slots;
    u8 error;
  };
  // Several cases put the valid kTx900 on slot 3 beside a faulty slot, so a handler that wrote
  // while still checking would leave slot 3 changed.
  const Case k_Cases[] = {
      {"level 4 on GSM 900", 0, 0, {{3, kTx900}, {4, {TATRF_SLOT_TX_NB, 60, 4, 0}}}, TATRF_ERR_LEVEL},
      {"level 16 on DCS", 0, 0, {{3, {TATRF_SLOT_TX_NB, 600, 16, 0}}}, TATRF_ERR_LEVEL},
      {"PCS level 15", 0, 0, {{3, {TATRF_SLOT_TX_NB, 0x8000 + 600, 15, 0}}}, 0},
      {"receive on ARFCN 126", 0, 0, {{3, kTx900}, {0, {TATRF_SLOT_RX, 126, 0, 0}}}, TATRF_ERR_NO_BAND},
      {"type 11", 0, 0, {{3, kTx900}, {1, {11, 60, 0, 0}}}, TATRF_ERR_SCENARIO},
      {"test data 4", 0, 0, {{3, {TATRF_SLOT_TX_NB, 60, 10, 4}}}, TATRF_ERR_MODE},
      {"packet transmit on slot 1", 1, 0, {{1, kTx900}}, TATRF_ERR_SCENARIO},
      {"GPRS mode 3", 3, 0, {{3, kTx900}}, TATRF_ERR_MODE},
      {"update mode 4", 0, 4, {{3, kTx900}}, TATRF_ERR_MODE},
      {"restore without a save", 0, 3, {}, TATRF_ERR_NO_SAVED},
  };
  for (const Case& c : k_Cases) {
    // Drops the scenario of the case before. Slot 2 then gets a measurement, and its survival
    // shows that the second request was refused whole.
    tatmain_Reset();
    EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 0, {{2, kPower}})), 0) << c.what;
    EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, c.gprs, c.mode, c.slots)), c.error) << c.what;
    if (c.error == 0) continue;
    // Nothing of a refused request is written.
    EXPECT_EQ(Slot(2).type_resource, TATRF_SLOT_POWER) << c.what;
    // These are the slots the refused cases name, still type 0 as the first request left them.
    for (u8 s : {0, 1, 3, 4}) EXPECT_EQ(Slot(s).type_resource, TATRF_SLOT_NONE) << c.what;
  }
  // A refused request is an ordinary answer and must raise no General Defense report.
  EXPECT_FALSE(l3proctest::HasGd(0, DIN_GD_BLOCKING) || din3_GdReportCount() != 0);
}

TEST_F(TatRf, ScenarioSlotsCarryTheirRadioFieldsAndAnswerTheModeAndStatus) {
  got.clear();
  Send(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 0,
                {{0, {TATRF_SLOT_RX, 0x8000 + 600, u8(-40), 0}}, {3, {TATRF_SLOT_TX_NB, 975, 7, 2}},
                 {5, {TATRF_SLOT_RX_POWER, 600, u8(-50), 0}}}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg[TATTOP_ERROR], 0);
  EXPECT_EQ(got[0].msg[TATRF_CFG_GPRS_OUT], 0);
  EXPECT_EQ(got[0].msg[TATRF_CFG_STATUS_OUT], TATRF_STATUS_IDLE);
  EXPECT_EQ(Slot(0).type_resource, TATRF_SLOT_RX_GSM);
  EXPECT_EQ(Slot(0).s_dsp_TatRadioResource.rx.FreqBand, TATRF_BAND_PCS1900);
  // The requested expected power of -40 comes out as an Agc of -80, twice the value.
  EXPECT_EQ(Slot(0).s_dsp_TatRadioResource.rx.Agc, -80);
  const auto& tx = Slot(3).s_dsp_TatRadioResource.tx;
  EXPECT_EQ(tx.Start, 3 * 625);
  EXPECT_EQ(tx.Freq, 975);
  EXPECT_EQ(tx.FreqBand, TATRF_BAND_EGSM900);
  EXPECT_EQ(tx.PwrLevel, 7);
  EXPECT_EQ(tx.Type_data, 2);
  // Kind 5 (no report), type 6, slot 3: a transmitting slot has no result to evaluate.
  EXPECT_EQ(Slot(3).return_id, 0x563);
  // Request type 254 is stored as a plain power slot and enters the power mask, while receive slot
  // 0 enters the receive mask.
  EXPECT_EQ(Slot(5).type_resource, TATRF_SLOT_POWER);
  EXPECT_EQ(v_tatdsp_PowerMeasSlot, 1 << 5);
  EXPECT_EQ(v_tatdsp_RxPowerMeasSlot, 1 << 0);
  // GPRS: receive slots follow the mode.
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 1, 0, {{1, {TATRF_SLOT_RX, 60, 0, 0}}})), 0);
  EXPECT_EQ(got[0].msg[TATRF_CFG_GPRS_OUT], 1);
  // The same request type 10 that became a GSM receive slot above becomes a GPRS one in mode 1.
  EXPECT_EQ(Slot(1).type_resource, TATRF_SLOT_RX_GPRS);
}

TEST_F(TatRf, SavedScenarioBlocksItsSlotsUntilRestored) {
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 0, {{3, kTx900}})), 0);
  // Save, then put another scenario on the free slots.
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 1, {{4, kTxDcs}})), 0);
  EXPECT_NE(p_tatdsp_ScenarioSaved, nullptr);
  // Slot 3 belongs to the saved scenario, so writing it is refused as busy and its channel stays
  // 60. Slot 5 is free and is accepted.
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 0, {{3, kTxDcs}})), TATRF_ERR_BUSY);
  EXPECT_EQ(Slot(3).s_dsp_TatRadioResource.tx.Freq, 60);
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 0, {{5, kTxDcs}})), 0);
  Slot(3);
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 3, {})), 0);
  EXPECT_EQ(p_tatdsp_ScenarioSaved, nullptr);
  EXPECT_EQ(Slot(3).s_dsp_TatRadioResource.tx.Freq, 60);
  // The first restore used the save up, so a second one has nothing to bring back.
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 3, {})), TATRF_ERR_NO_SAVED);
}

TEST_F(TatRf, StartAndStopFollowTheStatus) {
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 0, {{3, kTx900}})), 0);
  EXPECT_EQ(Run(0), TATRF_ERR_SCENARIO);  // not stopped
  EXPECT_EQ(Run(3, 0, 4), TATRF_ERR_MODE);
  EXPECT_EQ(Run(3), 0);
  EXPECT_EQ(v_tatdsp_SlotCfg_Status, TATRF_STATUS_RUNNING);
  // The start connects the DSP interface to the expected-result rings, and the stop below
  // disconnects it.
  EXPECT_EQ(p_dsp_McTatExpect, tatf0_03Expect);
  EXPECT_EQ(Run(3), TATRF_ERR_BUSY);
  EXPECT_EQ(Run(7), TATRF_ERR_SCENARIO);
  EXPECT_EQ(Run(1), 0);
  EXPECT_EQ(v_tatdsp_SlotCfg_Status, TATRF_STATUS_STOPPED);
  EXPECT_EQ(p_dsp_McTatExpect, nullptr);
  EXPECT_EQ(Run(0), 0);
  EXPECT_EQ(v_tatdsp_SlotCfg_Status, TATRF_STATUS_IDLE);
}

TEST_F(TatRf, ThreeFramePowerMeasurementReportsOnceWithMinimumAverageMaximum) {
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 0, {{1, kPower}, {2, kPower}})), 0);
  EXPECT_EQ(Run(3), 0);
  // No frame to measure.
  Bytes pm = Cat({Be16(TATRF_POWER_MEASURE), {0, 0}, {0, 0, 0, 25}, Be16(60), Be16(0), {0, 0, u8(-60)}});
  // Body byte 13 is the accuracy (field 21 less 8), the number of frames to measure. Zero is
  // refused with a non-blocking defense, and the scenario goes on running.
  EXPECT_EQ(Ask(pm), TATRF_ERR_MODE);
  EXPECT_TRUE(l3proctest::HasGd(TATRF_GD_ACCURACY, DIN_GD_NON_BLOCKING));
  EXPECT_EQ(v_tatdsp_SlotCfg_Status, TATRF_STATUS_RUNNING);
  pm[13] = 3;
  EXPECT_EQ(Ask(pm), 0xFFFF);  // answered later
  EXPECT_TRUE(got.empty());
  // The first request is still waiting for its report, so a second one is refused.
  EXPECT_EQ(Ask(pm), TAT_ERR_BUSY);
  // Rows are frames, columns are slots 1 and 2. Slot 1 averages -1200 / 3 = -400, slot 2 -450 / 3
  // = -150.
  const s16 k_Values[3][2] = {{-400, -200}, {-300, -100}, {-500, -150}};
  for (int f = 0; f < 3; ++f) {
    got.clear();
    Frame();
    // Both slots reported on their queue, the last frame with kind 4.
    const u8 q = 0;
    // The codes of both slots wait on queue 0 in slot order, so the first result fed goes to slot
    // 1 and the second to slot 2.
    ASSERT_EQ(tatrf_ExpectedCount(q), 2) << f;
    Result(q, {k_Values[f][0]});
    Result(q, {k_Values[f][1]});
    if (f < 2) {
      EXPECT_TRUE(got.empty()) << f;
    }
  }
  ASSERT_EQ(got.size(), 1u);
  // The frame side sends its report as 0x6910, but what reaches the PC carries the command that
  // asked for it.
  EXPECT_EQ(got[0].op, TATRF_POWER_MEASURE);
  ASSERT_EQ(got[0].msg.size(), TATRF_POWER_RESULT_LENGTH);
  auto S16 = [&](size_t o) { return s16(rtk_GetBe16(got[0].msg.data() + o)); };
  EXPECT_EQ(S16(12 + 8 * 1), -500);
  EXPECT_EQ(S16(12 + 8 * 1 + 2), -400);
  EXPECT_EQ(S16(12 + 8 * 1 + 4), -300);
  EXPECT_EQ(S16(12 + 8 * 2), -200);
  EXPECT_EQ(S16(12 + 8 * 2 + 2), -150);
  EXPECT_EQ(S16(12 + 8 * 2 + 4), -100);
  EXPECT_EQ(S16(12), 0);  // slot 0 not measured
  // (-400 - 150) / 2: slot 0 has no results and doesn't pull the average towards 0.
  EXPECT_EQ(S16(TATRF_POWER_AVERAGE), -275);
  EXPECT_EQ(s_tatrf_ressources & TAT_RES_POWER_MEASURE, 0u);
  // The measured slots stop reporting; no further report.
  EXPECT_EQ(Slot(1).type_resource, TATRF_SLOT_NONE);
  EXPECT_EQ(v_tatdsp_SlotCfg_Status, TATRF_STATUS_RUNNING);
  got.clear();
  Frame();
  EXPECT_EQ(tatrf_ExpectedCount(0), 0);
  EXPECT_TRUE(got.empty());
  // A second measurement measures the same carriers again.
  pm[13] = 1;
  EXPECT_EQ(Ask(pm), 0xFFFF);
  // The end of the first measurement cleared only type and id, so channel and band are still in
  // the slot for this one.
  EXPECT_EQ(Slot(1).type_resource, TATRF_SLOT_POWER);
  EXPECT_EQ(Slot(1).s_dsp_TatRadioResource.power.Freq, 60);
  EXPECT_EQ(Slot(1).s_dsp_TatRadioResource.power.FreqBand, TATRF_BAND_GSM900);
  Frame();
  got.clear();
  // With one frame to measure, both results are already last ones. The average of -15 also shows
  // that the values of the first measurement are gone.
  Result(0, {-10});
  Result(0, {-20});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(s16(rtk_GetBe16(got[0].msg.data() + TATRF_POWER_AVERAGE)), -15);
}

// Neighbouring interference slots come back in one result with a level per
// slot; each slot keeps its own minimum, average and maximum.
TEST_F(TatRf, InterferenceRunOfSlotsReportsEachSlot) {
  // Slot 6 is not measured, which splits the slots into two runs, 4-5 and 7.
  constexpr SlotReq kInterf{TATRF_SLOT_INTERFERENCE, 60, 0, 0};
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 0, {{4, kInterf}, {5, kInterf}, {7, kInterf}})), 0);
  EXPECT_EQ(Run(3), 0);
  // Accuracy 2, so two frames are measured and the second carries the last kinds.
  Bytes pm = Cat({Be16(TATRF_POWER_MEASURE), {0, 0}, {0, 0, 0, 25}, Be16(60), Be16(0), {0, 2, u8(-60)}});
  EXPECT_EQ(Ask(pm), 0xFFFF);
  // Kind 10 and type 9; the mask leaves out the slot and bits 12-15.
  EXPECT_EQ(Slot(4).return_id & 0xFF0, 0xA90);
  const s16 k_Levels[2][3] = {{-800, -640, -480}, {-720, -560, -400}};  // slots 4, 5, 7
  for (int f = 0; f < 2; ++f) {
    got.clear();
    Frame();
    // Two jobs: slots 4 and 5 together, slot 7 alone, on one queue.
    u8 q = 0;
    while (q < DSP_NB_QUEUES && tatrf_ExpectedCount(q) == 0) ++q;
    ASSERT_LT(q, DSP_NB_QUEUES) << f;
    ASSERT_EQ(tatrf_ExpectedCount(q), 2) << f;
    // One result carries both levels, and the job control spreads its words over slots 4 and 5.
    Result(q, {k_Levels[f][0], k_Levels[f][1]});
    // Two last results are due in this frame. The first takes the pending count from 2 to 1, so
    // the report must not go out yet.
    if (f == 1) {
      EXPECT_TRUE(got.empty()) << "slot 7 still to come";
    }
    Result(q, {k_Levels[f][2]});
  }
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].msg.size(), TATRF_POWER_RESULT_LENGTH);
  auto S16 = [&](size_t o) { return s16(rtk_GetBe16(got[0].msg.data() + o)); };
  // Slot, minimum, average, maximum: slot 4 averages (-800 - 720) / 2 = -760.
  const s16 k_Expect[3][4] = {{4, -800, -760, -720}, {5, -640, -600, -560}, {7, -480, -440, -400}};
  for (const auto& e : k_Expect) {
    const size_t o = 12 + 8 * size_t(e[0]);
    EXPECT_EQ(S16(o), e[1]) << e[0];
    EXPECT_EQ(S16(o + 2), e[2]) << e[0];
    EXPECT_EQ(S16(o + 4), e[3]) << e[0];
  }
  EXPECT_EQ(S16(12 + 8 * 6 + 2), 0);
  // (-760 - 600 - 440) / 3: slot 6 has no results and isn't counted.
  EXPECT_EQ(S16(TATRF_POWER_AVERAGE), -600);
  EXPECT_EQ(s_tatrf_ressources & TAT_RES_POWER_MEASURE, 0u);
}

TEST_F(TatRf, SingleFrameMeasurementReportsAndStopReleasesAWaitingOne) {
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 0, {{6, kPower}})), 0);
  const Bytes pm = Cat({Be16(TATRF_POWER_MEASURE), {0, 0}, {0, 0, 0, 25}, Be16(60), Be16(0), {0, 1, u8(-60)}});
  EXPECT_EQ(Ask(pm), TATRF_ERR_SCENARIO);  // nothing runs
  EXPECT_EQ(Run(3), 0);
  EXPECT_EQ(Ask(pm), 0xFFFF);
  Frame();
  got.clear();
  Result(0, {-333});
  ASSERT_EQ(got.size(), 1u);
  // Slot 6's record starts at 12 + 48 = 60 and its average is two bytes further on.
  EXPECT_EQ(s16(rtk_GetBe16(got[0].msg.data() + 12 + 8 * 6 + 2)), -333);
  // A measurement that a stop cuts short frees its command.
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 0, {{6, kPower}})), 0);
  EXPECT_EQ(Ask(pm), 0xFFFF);
  // No frame has run, so no result can come to free the command; the stop itself has to release it
  // and the accumulators.
  EXPECT_EQ(Run(1), 0);
  EXPECT_EQ(s_tatrf_ressources, 0u);
  EXPECT_EQ(p_tatrf_Accumulators, nullptr);
}

TEST_F(TatRf, TransmitLevelsAndChannelsAreCheckedAgainstTheSlotBand) {
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 0, {{3, kTx900}, {4, kTxDcs}})), 0);
  // One level byte per slot from body offset 4, which is TATRF_LEVELS (12) less 8.
  auto Levels = [](u8 mode, u8 l3, u8 l4) {
    Bytes b = Cat({Be16(TATRF_TX_LEVEL), {mode, 0}, Bytes(8, 0)});
    b[4 + 3] = l3;
    b[4 + 4] = l4;
    return b;
  };
  EXPECT_EQ(Ask(Levels(1, 4, 5)), TATRF_ERR_LEVEL);
  // 12 is allowed on slot 3, but 16 is too high for DCS on slot 4, so neither is written and slot
  // 3 stays at 10.
  EXPECT_EQ(Ask(Levels(1, 12, 16)), TATRF_ERR_LEVEL);
  EXPECT_EQ(Slot(3).s_dsp_TatRadioResource.tx.PwrLevel, 10);
  EXPECT_EQ(Ask(Levels(2, 12, 6)), TATRF_ERR_MODE);
  EXPECT_EQ(Ask(Levels(1, 12, 6)), 0);
  EXPECT_EQ(Slot(3).s_dsp_TatRadioResource.tx.PwrLevel, 12);
  EXPECT_EQ(Slot(4).s_dsp_TatRadioResource.tx.PwrLevel, 6);
  EXPECT_TRUE(p_tatdsp_SlotResourceSaved->ChangeOneTxPower);
  // Stepwise: every level arrives.
  EXPECT_EQ(Ask(Levels(0, 8, 9)), 0);
  EXPECT_EQ(Slot(3).s_dsp_TatRadioResource.tx.PwrLevel, 8);
  EXPECT_EQ(Slot(4).s_dsp_TatRadioResource.tx.PwrLevel, 9);
  // Channels: level 8 is no PCS... level 9 is; 126 has no band.
  auto Channels = [](u16 c3, u16 c4) {
    // Channels take two bytes per slot, so slot 3 is at 4 + 6 and slot 4 at 4 + 8.
    Bytes b = Cat({Be16(TATRF_TX_CHANNEL), {0, 0}, Bytes(16, 0)});
    b[4 + 6] = u8(c3 >> 8);
    b[4 + 7] = u8(c3);
    b[4 + 8] = u8(c4 >> 8);
    b[4 + 9] = u8(c4);
    return b;
  };
  // 126 lies in no band and gets the same error 11 that tat55_03CheckTxLevelWithFreqBand gives for
  // an unknown band. The valid 70 is not written either.
  EXPECT_EQ(Ask(Channels(70, 126)), TATRF_ERR_LEVEL);
  EXPECT_EQ(Slot(3).s_dsp_TatRadioResource.tx.Freq, 60);
  // A slot may move to another band if its level fits there: slot 4's code 9 is allowed in PCS
  // 1900.
  EXPECT_EQ(Ask(Channels(70, 0x8000 + 700)), 0);
  EXPECT_EQ(Slot(3).s_dsp_TatRadioResource.tx.Freq, 70);
  EXPECT_EQ(Slot(4).s_dsp_TatRadioResource.tx.FreqBand, TATRF_BAND_PCS1900);
}

TEST_F(TatRf, SynthesizerAndSingleBurstModesRefuseWhatTheyCannotProgram) {
  struct Case {
    Bytes body;
    u16 error;
  };
  const Case k_Cases[] = {
      {Cat({Be16(TATRF_SYNTHE_CONTINUOUS), Be16(126), Bytes(4, 0), {0}}), TATRF_ERR_NO_BAND},
      {Cat({Be16(TATRF_SYNTHE_CONTINUOUS), Be16(60), Bytes(4, 0), {3}}), TATRF_ERR_MODE},
      {Cat({Be16(TATRF_SYNTHE_CONTINUOUS), Be16(60), Bytes(4, 0), {2}}), 0},
      {Cat({Be16(TATRF_SYNTHE_TDMA), Be16(60), Be16(60), Be16(60), {2, 5}}), TATRF_ERR_MODE},
      {Cat({Be16(TATRF_SYNTHE_TDMA), Be16(60), Be16(61), Be16(62), {1, 5}}), 0},
      {Cat({Be16(TATRF_SYNTHE_HOPPING), Be16(60), Be16(126), {2}}), TATRF_ERR_NO_BAND},
      {Cat({Be16(TATRF_SYNTHE_HOPPING), Be16(60), Be16(60), {4}}), TATRF_ERR_MODE},
      {Cat({Be16(TATRF_RX_BURSTS), Be16(60), Bytes(4, 0), Be16(60), {1, 0}}), TATRF_ERR_MODE},
      {Cat({Be16(TATRF_RX_BURSTS), Be16(126), Bytes(4, 0), Be16(60), {0, 0}}), TATRF_ERR_NO_BAND},
      {Cat({Be16(TATRF_IC_REGISTER), {0, 0}, Bytes(4, 0), {3, 1, 0}}), TATRF_ERR_MODE},
      {Cat({Be16(TATRF_START_TX_BURST)}), 0xFFFF},
  };
  // The cases share one TAT state with no reset between them, so each request must finish before
  // the next; the zero resources afterwards confirm it.
  for (const Case& c : k_Cases) {
    const u16 e = Ask(c.body);
    // Ask returns 0xFFFF for this one because the indication is shorter than a command answer, so
    // its opcode is checked here instead.
    if (c.error == 0xFFFF) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].op, TAT_UNKNOWN_EVENT_IND);
      continue;
    }
    EXPECT_EQ(e, c.error) << std::hex << rtk_GetBe16(c.body.data());
  }
  EXPECT_EQ(s_tatrf_ressources, 0u);
  // The TDMA mode keeps its parameters and starts no frame routine.
  EXPECT_EQ(Ask(Cat({Be16(TATRF_SYNTHE_HOPPING), Be16(60), Be16(60), {3}})), 0);
  // Read after the hopping request, so a hook that the TDMA request changed would show in the
  // comparisons below.
  const auto vl_Rx = p_tatrf_RxPowerMeasure, vl_Tx = p_tatrf_TxBurstGeneration, vl_Mon = p_tatrf_MonPowerMeasure;
  EXPECT_EQ(Ask(Cat({Be16(TATRF_SYNTHE_TDMA), Be16(0x8000 + 600), Be16(61), Be16(62), {1, 5}})), 0);
  // The channel keeps its PCS marker; without it, 600 would be taken for DCS 1800.
  EXPECT_EQ(v_tatrf_TxFreq, 0x8000 + 600);
  EXPECT_EQ(v_tatrf_RxFreq, 61);
  EXPECT_EQ(v_tatrf_MonFreq, 62);
  EXPECT_EQ(v_tatrf_TxLevel, 5);
  EXPECT_EQ(v_tatrf_SynteMode, 1);
  EXPECT_EQ(p_tatrf_RxPowerMeasure, vl_Rx);
  EXPECT_EQ(p_tatrf_TxBurstGeneration, vl_Tx);
  EXPECT_EQ(p_tatrf_MonPowerMeasure, vl_Mon);
}

TEST_F(TatRf, ReceiveTestRunsOnlyWithoutAScenarioAndModeFourMutesTheFamily) {
  const Bytes mode4 = Cat({Be16(TATRF_RX_BURSTS), Be16(60), Bytes(4, 0), Be16(62), {4, 0}});
  EXPECT_EQ(Ask(Scenario(TATRF_FRAME_CONFIG_UPDATE, 0, 0, {{3, kTx900}})), 0);
  EXPECT_EQ(Run(3), 0);
  // Refused while the scenario runs and again while it is stopped; only Run(0), back to idle, lets
  // the receive test start.
  EXPECT_EQ(Ask(mode4), TATRF_ERR_SCENARIO);
  EXPECT_EQ(Run(1), 0);
  EXPECT_EQ(Ask(mode4), TATRF_ERR_SCENARIO);  // stopped
  EXPECT_EQ(Run(0), 0);
  got.clear();
  Send(mode4);
  EXPECT_TRUE(got.empty());
  // Muted: even the busy answer and other commands stay silent.
  Send(Be16(TATRF_PA_IDENTIFICATION));
  // The next test shows this command answering normally, so the silence here comes from mode 4.
  EXPECT_TRUE(got.empty());
  // The first frame switches the synthesizer off; the second asks for the
  // radio's full re-initialisation (a DSP boot: run on the whole handset by
  // tools/factorytest's rf sequence).
  Frame();
  EXPECT_EQ(v_tatrf_RxMode, 4);
  EXPECT_EQ(s_tatrf_ressources, 0u);
}

TEST_F(TatRf, HoppingRoutineAlternatesBurstsAndPaIdentityAnswers) {
  EXPECT_EQ(Ask(Cat({Be16(TATRF_SYNTHE_HOPPING), Be16(60), Be16(62), {2}})), 0);
  std::vector<bool> tx;
  // The toggle starts false and flips before use, so frames 1 and 3 transmit and frames 2 and 4
  // receive.
  for (int f = 0; f < 4; ++f) {
    Frame();
    tx.push_back(s_tatrf_Flags.v_tatrf_Toggle);
  }
  EXPECT_EQ(tx, (std::vector<bool>{true, false, true, false}));
  // Summed over the queues so that the test doesn't depend on which one the receive burst uses. No
  // results are fed, so the codes of frames 2 and 4 are still waiting.
  EXPECT_EQ(tatrf_ExpectedCount(0) + tatrf_ExpectedCount(1) + tatrf_ExpectedCount(2) + tatrf_ExpectedCount(3) +
                tatrf_ExpectedCount(4) + tatrf_ExpectedCount(5) + tatrf_ExpectedCount(6) + tatrf_ExpectedCount(7),
            2);  // one receive burst each second frame
  EXPECT_EQ(Ask(Cat({Be16(TATRF_SYNTHE_HOPPING), Be16(60), Be16(62), {3}})), 0);
  v_hen_PA_TypeSource2 = 2;
  got.clear();
  Send(Be16(TATRF_PA_IDENTIFICATION));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg[TATRF_PA_ID], 2);
}

}  // namespace
