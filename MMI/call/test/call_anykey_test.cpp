// The ringing call's keys by the settings' any-key answer, the settings
// module answering the scripts' condition.
#include "cal6scr.h"
#include "calint.h"
#include "hen0data.h"
#include "lk8nav.h"
#include "look.h"
#include "settest.h"
#include "setint.h"
#include "settings.h"

using namespace settest;

extern const t_mcc mcc_call_incoming_keyhandling_anykey[], mcc_call_incoming_call_keyhandling_not_anykey[],
    mcc_call_wait_keyhandling_any[], mcc_call_wait_keyhandling_not_anykey_answer[],
    mcc_3rd_call_wait_keyhandling_anykey_answer[], mcc_3rd_call_wait_keyhandling_not_anykey_answer[],
    mcc_call_3rd_call_keyhandling[], mcc_call_wait_keyhandling[], mcc_call_incall_ss_editor[], mcc_call_timeout_ind[],
    mcc_call_show_outgoing_call_get_key[], mcc_call_show_incoming_data_fax[], mcc_call_user_alert_ind_data[], mcc_call_answer_ind_at[], mcc_call_reject_data_fax[];

namespace {

class CallAnyKey : public SetTest {
 protected:
  void SetUp() override {
    SetTest::SetUp();
    cal0_0init();
    gs_look.v_State = MMI_STATE_OPERATIONAL;
    s_mes = {};
  }
  void TearDown() override {
    lk2_11init_menu_edit_fsm();
    s_mes = {};
    SetTest::TearDown();
  }
  // Call 1 rings with the setting given; its key handling starts.
  static void Rings(u8 vp_AnyKey) {
    lk2_11init_menu_edit_fsm();
    cal0_0init();
    g_Sent.clear();
    set1_1write_eeprom(SET_ITEM_ANYKEY_ANSWER, &vp_AnyKey);
    ga_CallTrack[1].v_State = CALL_MT_ALERT_STATE;
    ga_CallTrack[1].v_CallInfo = CALL_INFO_SPEECH;
    s_mes = {};
    lk2_12start_menu_edit_fsm(mcc_call_incoming_call_handling, nullptr);
  }
  static void Press(u8 vp_Key, u8 vp_Digit = 0) {
    s_mes = {};
    s_mes.v_OperationType = APPI_EDP_KEY_INFO_IND;
    s_mes.v_MessageType = LK_MSG_IND;
    s_mes.v_KeyInfo = vp_Key;
    s_mes.v_DigitValue = vp_Digit;
    lk1_2menu_edit_fsm();
  }
  static bool WaitsIn(const t_mcc* pp_Script) {
    for (int i = 0; i < 32; ++i)
      if (gs_look.s_me.p_mcc == pp_Script + i) return true;
    return false;
  }
  static size_t Count(u16 vp_Op) {
    size_t n = 0;
    for (const Sent& s : g_Sent) n += s.v_Op == vp_Op ? 1 : 0;
    return n;
  }
};

TEST_F(CallAnyKey, WithTheSettingAnyKeyButEndAnswers) {
  const struct {
    u8 anykey, key, digit;
    size_t answers, releases;
  } cases[] = {
      {1, LK_K_DIGIT, 5, 1, 0}, {1, LK_K_OK, 0, 1, 0},   {1, LK_K_UP, 0, 1, 0},
      {1, LK_K_END, 0, 0, 1},   {0, LK_K_DIGIT, 5, 0, 0}, {0, LK_K_OK, 0, 0, 0},
      {0, LK_K_SEND, 0, 1, 0},  {0, LK_K_END, 0, 0, 1},
  };
  for (const auto& c : cases) {
    Rings(c.anykey);
    ASSERT_TRUE(WaitsIn(c.anykey ? mcc_call_incoming_keyhandling_anykey : mcc_call_incoming_call_keyhandling_not_anykey))
        << int(c.anykey);
    Press(c.key, c.digit);
    EXPECT_EQ(Count(APPI_CALL_ANSWER_REQ), c.answers) << int(c.anykey) << " key " << int(c.key);
    EXPECT_EQ(Count(APPI_CALL_DISCONNECT_REQ), c.releases) << int(c.anykey) << " key " << int(c.key);
  }
  // Side keys keep it ringing either way.
  Rings(1);
  Press(LK_K_VOL_UP);
  EXPECT_EQ(Count(APPI_CALL_ANSWER_REQ), 0u);
  EXPECT_TRUE(WaitsIn(mcc_call_incoming_keyhandling_anykey));
}

// The ringing call's side keys step the ringer's level (1 to 5) and keep it
// ringing, with or without the any-key answer; a long press changes
// nothing; a volume ramp in progress ends at its level, from which the key
// steps.
TEST_F(CallAnyKey, SideKeysStepTheRingerVolume) {
  const struct {
    u8 anykey, from, ramp, key, press, to;
  } cases[] = {
      {0, 3, 0, LK_K_VOL_UP, 0, 4},   {0, 3, 0, LK_K_VOL_DOWN, 0, 2}, {1, 3, 0, LK_K_VOL_UP, 0, 4},
      {1, 3, 0, LK_K_VOL_DOWN, 0, 2}, {0, 5, 0, LK_K_VOL_UP, 0, 5},   {0, 1, 0, LK_K_VOL_DOWN, 0, 1},
      {0, 3, 0, LK_K_VOL_UP, 1, 3},   {0, 5, 2, LK_K_VOL_UP, 0, 3},
  };
  for (const auto& c : cases) {
    Rings(c.anykey);
    mel_vol = c.from;
    vl_increase_vol = c.ramp;
    g_Sent.clear();
    s_mes = {};
    s_mes.v_OperationType = APPI_EDP_KEY_INFO_IND;
    s_mes.v_MessageType = LK_MSG_IND;
    s_mes.v_KeyInfo = c.key;
    s_mes.v_TypeOfPress = c.press;
    lk1_2menu_edit_fsm();
    const std::string what = "any " + std::to_string(c.anykey) + " from " + std::to_string(c.from) + " ramp " +
                             std::to_string(c.ramp) + " key " + std::to_string(c.key) + " press " +
                             std::to_string(c.press);
    EXPECT_EQ(mel_vol, c.to) << what;
    EXPECT_EQ(vl_increase_vol, 0) << what << ": the ramp ended";
    EXPECT_EQ(Count(APPI_CALL_ANSWER_REQ) + Count(APPI_CALL_DISCONNECT_REQ), 0u) << what;
    EXPECT_TRUE(WaitsIn(c.anykey ? mcc_call_incoming_keyhandling_anykey : mcc_call_incoming_call_keyhandling_not_anykey))
        << what << ": still ringing";
  }
  // No call ringing any more: the key changes nothing.
  Rings(0);
  ga_CallTrack[1].v_State = CALL_ACTIVE_STATE;
  mel_vol = 3;
  Press(LK_K_VOL_UP);
  EXPECT_EQ(mel_vol, 3);
  vl_increase_vol = 0;
}

// The outgoing call's side keys step the speaker volume (1 to 5, bits 2 to
// 4 of block 0x0F01, the other bits kept) and keep the call's keys waiting.
TEST_F(CallAnyKey, OutgoingCallSideKeysStepTheSpeakerVolume) {
  const struct {
    u8 from, key, to;
  } cases[] = {{3, LK_K_VOL_UP, 4}, {5, LK_K_VOL_UP, 5}, {3, LK_K_VOL_DOWN, 2}, {1, LK_K_VOL_DOWN, 1}};
  for (const auto& c : cases) {
    lk2_11init_menu_edit_fsm();
    cal0_0init();
    ga_CallTrack[1].v_State = CALL_MO_SETUP_STATE;
    ga_CallTrack[1].v_CallInfo = CALL_INFO_SPEECH;
    SetWord(0x0F01, 0xFFFFFFE3u | static_cast<u32>(c.from) << 2);
    s_mes = {};
    lk2_12start_menu_edit_fsm(mcc_call_show_outgoing_call_get_key, nullptr);
    Press(c.key);
    EXPECT_EQ(Word(0x0F01), 0xFFFFFFE3u | static_cast<u32>(c.to) << 2) << int(c.from) << " key " << int(c.key);
    EXPECT_TRUE(WaitsIn(mcc_call_show_outgoing_call_get_key)) << int(c.from) << " key " << int(c.key);
  }
}

// Keys of a waiting call (an active one held first) and of a third call
// (the choice left to the in-call menu), by the any-key answer.
TEST_F(CallAnyKey, WaitingAndThirdCallKeysFollowTheSetting) {
  enum : u8 { A = CALL_ACTIVE_STATE, H = CALL_ONHOLD_STATE, W = CALL_WAITING_STATE };
  enum Then : u8 { NOTHING, HOLDS, REJECTS, MENU, EDITOR, LOUDSPEAKER };
  const struct {
    bool third;
    u8 anykey, key, digit;
    Then then;
  } cases[] = {
      {false, 1, LK_K_DIGIT, 5, HOLDS},   {false, 1, LK_K_OK, 0, HOLDS},     {false, 1, LK_K_END, 0, REJECTS},
      {false, 1, LK_K_RSOFT, 0, REJECTS}, {false, 0, LK_K_SEND, 0, HOLDS},   {false, 0, LK_K_DIGIT, 5, NOTHING},
      {false, 0, LK_K_END, 0, REJECTS},   {true, 1, LK_K_DIGIT, 5, MENU},    {true, 1, LK_K_SEND, 0, MENU},
      {true, 1, LK_K_END, 0, REJECTS},    {true, 1, LK_K_RSOFT, 0, LOUDSPEAKER}, {true, 0, LK_K_SEND, 0, MENU},
      {true, 0, LK_K_LSOFT, 0, MENU},     {true, 0, LK_K_DIGIT, 5, EDITOR},  {true, 0, LK_K_INT, 0, LOUDSPEAKER},
      {true, 0, LK_K_RSOFT, 0, LOUDSPEAKER}, {true, 0, LK_K_END, 0, REJECTS},
  };
  for (const auto& c : cases) {
    lk2_11init_menu_edit_fsm();
    cal0_0init();
    g_Sent.clear();
    u8 vl_AnyKey = c.anykey;
    set1_1write_eeprom(SET_ITEM_ANYKEY_ANSWER, &vl_AnyKey);
    const std::vector<u8> states = c.third ? std::vector<u8>{A, H, W} : std::vector<u8>{A, W};
    for (size_t i = 0; i < states.size(); ++i) {
      ga_CallTrack[i + 1].v_State = states[i];
      ga_CallTrack[i + 1].v_CallInfo = CALL_INFO_SPEECH;
    }
    gs_call_SelectItemMenu.v_NumberOfItems = 0;
    s_mes = {};
    lk2_12start_menu_edit_fsm(c.third ? mcc_call_3rd_call_keyhandling : mcc_call_wait_keyhandling, nullptr);
    const t_mcc* vl_Keys = c.third ? mcc_3rd_call_wait_keyhandling_not_anykey_answer
                                   : mcc_call_wait_keyhandling_not_anykey_answer;
    if (c.anykey) vl_Keys = c.third ? mcc_3rd_call_wait_keyhandling_anykey_answer : mcc_call_wait_keyhandling_any;
    const std::string what = std::string(c.third ? "third" : "waiting") + " any " + std::to_string(c.anykey) +
                             " key " + std::to_string(c.key);
    ASSERT_TRUE(WaitsIn(vl_Keys)) << what;
    Press(c.key, c.digit);
    EXPECT_EQ(Count(APPI_CALL_HOLD_REQ), c.then == HOLDS ? 1u : 0u) << what;
    EXPECT_EQ(Count(APPI_CALL_ANSWER_REQ), 0u) << what << ": answered only once the active call is held";
    EXPECT_EQ(Count(APPI_CALL_DISCONNECT_REQ), c.then == REJECTS ? 1u : 0u) << what;
    EXPECT_EQ(gs_call_SelectItemMenu.v_NumberOfItems != 0, c.then == MENU) << what;
    EXPECT_EQ(WaitsIn(mcc_call_incall_ss_editor), c.then == EDITOR) << what;
    EXPECT_EQ(gv_loudspk_on_after_connect, c.then == LOUDSPEAKER ? 1 : 0) << what;
    if (gs_call_SelectItemMenu.v_ListItems != nullptr) RtkReleaseMemory(gs_call_SelectItemMenu.v_ListItems);
    gs_call_SelectItemMenu = {};
  }
}

// With automatic answer set and the headset in, the ringing call's screen
// starts the answer timer; its expiry answers a call still ringing, and
// answering by key stops it.
TEST_F(CallAnyKey, TheAnswerTimerAnswersARingingCallWithTheHeadset) {
  const struct {
    u8 autoanswer;
    bool headset, runs;
  } cases[] = {{1, true, true}, {1, false, false}, {0, true, false}};
  const u32 vl_Timer = lk_TimerId(TIMER_AUTO_ANSWER);
  for (const auto& c : cases) {
    lk2_11init_menu_edit_fsm();
    cal0_0init();
    g_Sent.clear();
    g_Timers.clear();
    gs_look.p_AutoAnswerTimerSequence = nullptr;
    u8 vl_Auto = c.autoanswer, vl_Any = 0;
    set1_1write_eeprom(SET_ITEM_AUTO_ANSWER, &vl_Auto);
    set1_1write_eeprom(SET_ITEM_ANYKEY_ANSWER, &vl_Any);
    if (c.headset) s_env_DeviceStatus.v_Flags |= ENV_DEVICE_EARJACK;
    else s_env_DeviceStatus.v_Flags &= static_cast<u8>(~ENV_DEVICE_EARJACK);
    ga_CallTrack[1].v_State = CALL_MT_ALERT_STATE;
    ga_CallTrack[1].v_CallInfo = CALL_INFO_SPEECH;
    s_mes = {};
    lk2_12start_menu_edit_fsm(mcc_call_show_incoming_call, nullptr);
    const std::string what = "auto " + std::to_string(c.autoanswer) + (c.headset ? " headset" : "");
    const Timer* t = nullptr;
    for (const Timer& x : g_Timers)
      if (x.v_Id == vl_Timer) t = &x;
    ASSERT_EQ(t != nullptr, c.runs) << what;
    if (!c.runs) {
      EXPECT_EQ(gs_look.p_AutoAnswerTimerSequence, nullptr) << what;
      continue;
    }
    EXPECT_EQ(t->v_Count, 5000000u / 9230 + 1) << what << ": 5 s";
    EXPECT_EQ(gs_look.p_AutoAnswerTimerSequence, mcc_call_timeout_ind) << what;
    EXPECT_EQ(Count(APPI_CALL_ANSWER_REQ), 0u) << what;
    // The expiry, as the root runs it: a call still ringing is answered,
    // one no longer ringing is left alone.
    s_mes = {};
    lk2_12start_menu_edit_fsm(gs_look.p_AutoAnswerTimerSequence, nullptr);
    EXPECT_EQ(Count(APPI_CALL_ANSWER_REQ), 1u) << what;
    ga_CallTrack[1].v_State = CALL_ACTIVE_STATE;
    lk2_11init_menu_edit_fsm();
    s_mes = {};
    lk2_12start_menu_edit_fsm(gs_look.p_AutoAnswerTimerSequence, nullptr);
    EXPECT_EQ(Count(APPI_CALL_ANSWER_REQ), 1u) << what;
  }
  s_env_DeviceStatus.v_Flags &= static_cast<u8>(~ENV_DEVICE_EARJACK);
}

// The line mark is drawn only with two lines in use: with one line the
// ringing and outgoing screens leave it (the call's line is not marked).
TEST_F(CallAnyKey, TheLineMarkNeedsTwoLinesInUse) {
  ga_CallTrack[1].v_State = CALL_MT_ALERT_STATE;
  ga_CallTrack[1].v_CallInfo = CALL_INFO_SPEECH;
  ga_CallTrack[1].v_LineId = 2;
  gv_Call_TextShiftCallState = CALL_MT_ALERT_STATE;
  for (u8 line : {0, 1}) {
    set_Save(SET_F_ACTIVE_LINE, line);
    gv_AlsLine_info = 0;
    lk2_12start_menu_edit_fsm(mcc_call_dsp_als_line_info_incoming, nullptr);
    EXPECT_EQ(gv_AlsLine_info, line != 0 ? 2 : 0) << "active line " << int(line) << ": the call's line";
    gv_AlsLine_info = 0;
    lk2_12start_menu_edit_fsm(mcc_call_dsp_als_line_info_outgoing, nullptr);
    EXPECT_EQ(gv_AlsLine_info, line) << "active line " << int(line) << ": the active line";
  }
  set_Save(SET_F_ACTIVE_LINE, 0);
  gv_AlsLine_info = 0;
}

// The ringing screen starts the settings' ring alert by the alert type;
// answering stops the melody and the vibration.
TEST_F(CallAnyKey, TheRingingScreenStartsTheRingAlertAndTheAnswerStopsIt) {
  const struct {
    u8 type;
    bool melody, vibration;
  } cases[] = {{0, true, false}, {1, false, true}, {3, true, true}};
  for (const auto& c : cases) {
    cal0_0init();
    lk2_11init_menu_edit_fsm();
    u8 vl_Type = c.type, vl_Any = 0;
    set1_1write_eeprom(SET_ITEM_ALERT_TYPE, &vl_Type);
    set1_1write_eeprom(SET_ITEM_ANYKEY_ANSWER, &vl_Any);
    ga_CallTrack[1].v_State = CALL_MT_ALERT_STATE;
    ga_CallTrack[1].v_CallInfo = CALL_INFO_SPEECH;
    g_Melodies.clear();
    g_Stops.clear();
    s_mes = {};
    lk2_12start_menu_edit_fsm(mcc_call_show_incoming_call, nullptr);
    EXPECT_EQ(!g_Melodies.empty(), c.melody) << "alert type " << int(c.type);
    EXPECT_EQ(Vibrator() != 0, c.vibration) << "alert type " << int(c.type);
    const size_t vl_Stops = g_Stops.size();
    lk2_11init_menu_edit_fsm();
    s_mes = {};
    lk2_12start_menu_edit_fsm(mcc_call_accept_incoming_screen, nullptr);
    EXPECT_GT(g_Stops.size(), vl_Stops) << "alert type " << int(c.type) << ": the melody stopped";
    EXPECT_EQ(Vibrator(), 0) << "alert type " << int(c.type) << ": the vibration stopped";
  }
  u8 vl_Melody = 0;
  set1_1write_eeprom(SET_ITEM_ALERT_TYPE, &vl_Melody);
}

// A data or fax call rings as a speech call does: its alert starts the ring
// melody once (the AT root's redraws of its screen do not start it again);
// the PC's answer and the reject key stop it.
TEST_F(CallAnyKey, ARingingDataCallRingsUntilAnsweredOrRejected) {
  for (const t_mcc* vl_End : {mcc_call_answer_ind_at, mcc_call_reject_data_fax}) {
    cal0_0init();
    lk2_11init_menu_edit_fsm();
    ga_CallTrack[1].v_State = CALL_MT_ALERT_STATE;
    ga_CallTrack[1].v_CallInfo = CALL_INFO_DATA;
    g_Melodies.clear();
    g_Stops.clear();
    s_mes = {};
    lk2_12start_menu_edit_fsm(mcc_call_show_incoming_data_fax, nullptr);
    EXPECT_EQ(g_Melodies.size(), 1u) << "the ring melody";
    const size_t vl_Stops = g_Stops.size();
    lk2_11init_menu_edit_fsm();
    s_mes = {};
    lk2_12start_menu_edit_fsm(mcc_call_user_alert_ind_data, nullptr);
    EXPECT_EQ(g_Melodies.size(), 1u) << "a redraw starts nothing";
    EXPECT_EQ(g_Stops.size(), vl_Stops) << "nor stops the ring";
    lk2_11init_menu_edit_fsm();
    s_mes = {};
    lk2_12start_menu_edit_fsm(vl_End, nullptr);
    EXPECT_GT(g_Stops.size(), vl_Stops) << (vl_End == mcc_call_answer_ind_at ? "answered by the PC" : "rejected");
    if (vl_End == mcc_call_answer_ind_at) {
      EXPECT_EQ(ga_CallTrack[1].v_State, CALL_ACTIVE_STATE) << "the PC's answer leaves the call ringing";
    }
  }
  gs_look.v_flag &= ~0x00800000u;
}

}  // namespace
