// Call sounds: the tone chosen by the release cause and the script that
// plays it, the master's tones, the loudspeaker with voice clarity and the
// in-call volume; on the settings tests' rig (melodies, messages and
// parameter blocks recorded).
#include "calint.h"
#include "cal6scr.h"
#include "dspcal.h"
#include "hau.h"
#include "look.h"
#include "settest.h"

using namespace settest;

namespace {

// Starts with voice clarity off and its flag cleared, so that a test sees a change of either as
// its own.
class CallSound : public SetTest {
 protected:
  void SetUp() override {
    SetTest::SetUp();
    cal0_0init();
    v_ASVCswitch = false;
    VCChangerByLDFlag = 0;
  }
};

TEST_F(CallSound, ReleaseCauseChoosesTheTone) {
  struct Case {
    u8 select, cause, tone;
  };
  // The select value matters as much as the cause: 17 is busy with 0x43 but normal with 0x47, and
  // 1 is congestion with 0x43 but normal with 0x41.
  const Case k[] = {
      {0x43, 17, CAL_TONE_BUSY},       {0x43, 16, CAL_TONE_NORMAL},     {0x43, 1, CAL_TONE_CONGESTION},
      {0x43, 47, CAL_TONE_CONGESTION}, {0x43, 3, CAL_TONE_ERROR},       {0x43, 87, CAL_TONE_ERROR},
      {0x43, 31, CAL_TONE_NORMAL},     {0x47, 17, CAL_TONE_NORMAL},     {0x41, 1, CAL_TONE_NORMAL},
  };
  for (const Case& c : k) {
    // Reset in every round, so a tone left by the previous row cannot pass for this one's.
    gv_DisconnectTone = CAL_TONE_NONE;
    cal4_18SetCauseTone(c.select, c.cause);
    EXPECT_EQ(gv_DisconnectTone, c.tone) << int(c.select) << "/" << int(c.cause);
  }
}

TEST_F(CallSound, TheReleaseScriptPlaysTheChosenTone) {
  struct Case {
    u8 tone;
    bool call_left;
    int melody;  // -1: none
  };
  // The normal tone has two melodies: 126 when the released call was the last one, 74 when another
  // call is still there.
  const Case k[] = {{CAL_TONE_ERROR, false, 73},     {CAL_TONE_BUSY, false, 66}, {CAL_TONE_CONGESTION, false, 67},
                    {CAL_TONE_NORMAL, false, 126},   {CAL_TONE_NORMAL, true, 74}, {CAL_TONE_NONE, false, -1}};
  for (const Case& c : k) {
    g_Melodies.clear();
    // Initialises the call module again for each row, as the row with a remaining call leaves
    // entry 2 active.
    cal0_0init();
    if (c.call_left) ga_CallTrack[2].v_State = CALL_ACTIVE_STATE;
    if (c.call_left) ga_CallTrack[2].v_CallInfo = CALL_INFO_SPEECH;
    gv_DisconnectTone = c.tone;
    lk2_12start_menu_edit_fsm(mcc_call_generate_disc_tone, nullptr);
    if (c.melody < 0) {
      EXPECT_TRUE(g_Melodies.empty());
      continue;
    }
    ASSERT_EQ(g_Melodies.size(), 1u) << int(c.tone);
    EXPECT_EQ(g_Melodies[0].v_Id, c.melody);
  }
  // Quiet mode: no tone.
  SetWord(0x0F05, 1u << 13);
  g_Melodies.clear();
  // Without the quiet bit, bit 13 of the word at 0x0F05, this same tone played melody 66 above.
  gv_DisconnectTone = CAL_TONE_BUSY;
  lk2_12start_menu_edit_fsm(mcc_call_generate_disc_tone, nullptr);
  EXPECT_TRUE(g_Melodies.empty());
}

TEST_F(CallSound, MastersTonesAtItsLevelWithPriority2) {
  cal4_241SlaveCallSubscriberBusyToneStart(3);
  cal4_240SlaveSendDtmf(11, 4);
  cal4_240SlaveSendDtmf(12, 4);  // no such key
  cal4_248SlaveMelMinReminder(1);
  // Four starts but three melodies: key 12 is dropped without a sound and without disturbing the
  // reminder that follows.
  ASSERT_EQ(g_Melodies.size(), 3u);
  EXPECT_EQ(g_Melodies[0].v_Id, 66);
  EXPECT_EQ(g_Melodies[0].v_Level, 3);
  EXPECT_EQ(g_Melodies[0].v_Priority, 2);
  EXPECT_EQ(g_Melodies[1].v_Id, 97);
  EXPECT_EQ(g_Melodies[2].v_Id, 84);
  cal4_241SlaveStopMelody(66);
  // The stop is asked for by melody number 66, but what is recorded is 1 and not the melody
  // number.
  EXPECT_EQ(g_Stops, std::vector<u8>{1});
}

TEST_F(CallSound, LoudspeakerTurnsVoiceClarityOffAndTheEarpieceBackOn) {
  v_ASVCswitch = true;
  cal4_44SetLoudSpkMode(15);
  // The flag remembers that clarity was on and has been switched off for the loudspeaker. Going
  // back to organ 9 uses it to switch clarity on again and clears it.
  EXPECT_EQ(VCChangerByLDFlag, 1);
  EXPECT_FALSE(v_ASVCswitch);
  cal4_44SetLoudSpkMode(9);
  EXPECT_EQ(VCChangerByLDFlag, 0);
  EXPECT_TRUE(v_ASVCswitch);
  ASSERT_EQ(g_Sent.size(), 2u);
  EXPECT_EQ(g_Sent[0].v_Op, MOBI_HAU_CHANGE_ORGAN_REQ);
  EXPECT_EQ(g_Sent[0].v_To, PROCESS_HAU);
  EXPECT_EQ(g_Sent[0].At(offsetof(t_MOBI_HAU_CHANGE_ORGAN_REQ, v_Organ)), 15);
  EXPECT_EQ(g_Sent[1].At(offsetof(t_MOBI_HAU_CHANGE_ORGAN_REQ, v_Organ)), 9);
  // Without voice clarity nothing else changes.
  v_ASVCswitch = false;
  cal4_44SetLoudSpkMode(15);
  // The flag stays 0 because there was no clarity to switch off, so there is nothing to bring back
  // later.
  EXPECT_EQ(VCChangerByLDFlag, 0);
  EXPECT_FALSE(v_ASVCswitch);
}

// The scripts' actions 83 (organ) and 84 (voice clarity) reach the audio
// process.
TEST_F(CallSound, AudioPathActions) {
  // The fourth field is the action's parameter, here the organ, and for action 84 the clarity
  // setting. Both must arrive in the message unchanged.
  const t_mcc k_Organ = {MCC_TASK, SG_CALL, 83, 15, 0, nullptr, 0};
  const t_mcc k_Clarity = {MCC_TASK, SG_CALL, 84, 1, 0, nullptr, 0};
  cal0_5task(&k_Organ);
  cal0_5task(&k_Clarity);
  ASSERT_EQ(g_Sent.size(), 2u);
  EXPECT_EQ(g_Sent[0].v_Op, MOBI_HAU_CHANGE_ORGAN_REQ);
  EXPECT_EQ(g_Sent[0].At(offsetof(t_MOBI_HAU_CHANGE_ORGAN_REQ, v_Organ)), 15);
  EXPECT_EQ(g_Sent[1].v_Op, MOBI_HAU_CHANGE_AURISEL_REQ);
  EXPECT_EQ(g_Sent[1].v_To, PROCESS_HAU);
  EXPECT_EQ(g_Sent[1].v_Length, 12);
  EXPECT_EQ(g_Sent[1].Le32(offsetof(t_MOBI_HAU_CHANGE_AURISEL_REQ, v_AuriSelReq)), 1u);
}

TEST_F(CallSound, InCallVolumeIsStoredInItsField) {
  // All bits are set first, so damage to a neighbouring field would show. The volume takes three
  // bits from bit 2 up: the mask clears 0x1C, 2 << 2 puts back 8, and the word becomes 0xFFFFFFEB.
  SetWord(0x0F01, 0xFFFFFFFFu);
  cal4_45SetVolumeControl(2);
  EXPECT_EQ(Word(0x0F01), 0xFFFFFFFFu & ~(7u << 2) | 2u << 2);
}

}  // namespace
