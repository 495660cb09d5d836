// The ringing call's keys by the settings' any-key answer, the settings
// module answering the scripts' condition.
#include "cal6scr.h"
#include "calint.h"
#include "lk8nav.h"
#include "look.h"
#include "settest.h"
#include "settings.h"

using namespace settest;

extern const t_mcc mcc_call_incoming_keyhandling_anykey[], mcc_call_incoming_call_keyhandling_not_anykey[];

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

}  // namespace
