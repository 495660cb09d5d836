// The toolkit scripts run by the framework's interpreter: commands start
// their scripts as the framework's indication table would, keys and the
// call supervisor's replies go to the running script; the toolkit process,
// the call supervisor and the melody driver are recorders.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "calint.h"
#include "call.h"
#include "hostbus.h"
#include "cyc.h"
#include "din0state.h"
#include "din5reg.h"
#include "dscr.h"
#include "hen.h"
#include "hen0data.h"
#include "hfda.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk8nav.h"
#include "lk9dsptext.h"
#include "lk9int.h"
#include "lkflow.h"
#include "look.h"
#include "settings.h"
#include "spc.h"
#include "spvtest.h"
#include "stalpha.h"
#include "stint.h"

// Every script of the module by its name.
#define ST_NAMES(X)                                                                                                  \
  X(mcc_st_main_menu) X(mcc_st_not_available_pop_up) X(mcc_st_initialaing_pop_up) X(mcc_st_sat_menu_in_no_call)     \
  X(mcc_st_sat_check_active) X(mcc_st_check_context) X(mcc_st_restore_stk) X(mcc_st_sat_menu_in_call)               \
  X(mcc_st_return_to_call_option) X(mcc_st_menu_selection) X(mcc_st_popup_sim_busy) X(mcc_st_return_menu)           \
  X(mcc_st_end_no_call_menu) X(mcc_st_return_to_call_menu) X(mcc_st_end_session_ind) X(mcc_st_end_in_call)          \
  X(mcc_st_end_not_in_call) X(mcc_st_return_to_main_menu_in_call) X(mcc_st_return_to_main_menu_not_in_call)         \
  X(mcc_st_new_sat_menu_not_in_call) X(mcc_st_exit_to_idle) X(mcc_st_call_menu_return_exit)                         \
  X(mcc_st_call_menu_return) X(mcc_st_new_sat_menu_in_call) X(mcc_st_session_terminated)                            \
  X(mcc_st_session_terminated_for_notif_ind) X(mcc_st_return_to_idle_screen) X(mcc_st_return_to_sending_screen)     \
  X(mcc_st_no_action_timeout) X(mcc_st_process_timeout) X(mcc_st_idle_screen) X(mcc_st_abort_session_ind)           \
  X(mcc_st_language_notification_ind) X(mcc_st_check_display_text_ind)                                             \
  X(mcc_st_check_display_text_ind_keypad_locked) X(mcc_st_display_text_ind) X(mcc_st_display_text_pass)             \
  X(mcc_st_display_text_with_delay) X(mcc_st_display_text) X(mcc_st_display_text_ind_wait_state)                    \
  X(mcc_st_display_text_ind_wait_state2) X(mcc_st_display_text_rsp) X(mcc_st_get_inkey_ind_keypad_locked)           \
  X(mcc_st_get_inkey_ind) X(mcc_st_inkey_yes_no) X(mcc_st_inkey_number) X(mcc_st_inkey_number_operate_edit)         \
  X(mcc_st_inkey_number_editor) X(mcc_st_inkey_alphanum) X(mcc_st_inkey_alphanum_operate_edit)                      \
  X(mcc_st_inkey_alphanum_editor) X(mcc_st_inkey_yes) X(mcc_st_inkey_no) X(mcc_st_inkey_ok)                         \
  X(mcc_st_get_input_ind_keypad_locked) X(mcc_st_get_input_ind) X(mcc_st_get_input_ind_wait_state)                  \
  X(mcc_st_get_input_ind_wait_state2) X(mcc_st_input_number) X(mcc_st_input_number_operate_edit)                    \
  X(mcc_st_pwd_editor) X(mcc_st_number_editor) X(mcc_st_input_alphanum) X(mcc_st_input_alphanum_operate_edit)       \
  X(mcc_st_input_alphanum_editor) X(mcc_st_ucs2_editor) X(mcc_st_8bit_data_editor) X(mcc_st_input_ok)               \
  X(mcc_st_input_display_popup) X(mcc_st_processing_ind) X(mcc_st_play_tone_ind) X(mcc_st_play_tone_no_display)     \
  X(mcc_st_check_call_present) X(mcc_st_tone_start) X(mcc_st_set_default_duration)                                  \
  X(mcc_st_reset_flag_audio_melody) X(mcc_st_set_flag_audio_melody) X(mcc_st_tone_stop)                             \
  X(mcc_st_audio_tone_start) X(mcc_st_buzzer_tone_start) X(mcc_st_audio_tone_dial_start)                            \
  X(mcc_st_audio_tone_call_busy_start) X(mcc_st_audio_tone_congestion_start) X(mcc_st_audio_tone_radio_ack_start)   \
  X(mcc_st_audio_tone_call_dropped_start) X(mcc_st_audio_tone_error_start) X(mcc_st_audio_tone_call_waiting_start)  \
  X(mcc_st_audio_tone_ringing_start) X(mcc_st_audio_tone_beep_start) X(mcc_st_audio_tone_positive_ack_start)        \
  X(mcc_st_audio_tone_negative_ack_start) X(mcc_st_buzzer_tone_dial_start) X(mcc_st_buzzer_tone_call_busy_start)    \
  X(mcc_st_buzzer_tone_congestion_start) X(mcc_st_buzzer_tone_radio_ack_start)                                      \
  X(mcc_st_buzzer_tone_call_dropped_start) X(mcc_st_buzzer_tone_error_start)                                        \
  X(mcc_st_buzzer_tone_call_waiting_start) X(mcc_st_buzzer_tone_ringing_start) X(mcc_st_buzzer_tone_beep_start)     \
  X(mcc_st_buzzer_tone_positive_ack_start) X(mcc_st_buzzer_tone_negative_ack_start) X(mcc_st_audio_tone_stop)       \
  X(mcc_st_buzzer_tone_stop) X(mcc_st_vibe_start) X(mcc_st_vibe_stop) X(mcc_st_play_tone_rsp) X(mcc_st_refresh_ind)  \
  X(mcc_st_refresh_popup) X(mcc_st_sim_reset) X(mcc_st_setup_menu_ind) X(mcc_st_remove_menu_ind)                    \
  X(mcc_st_select_item_ind_incall_rej) X(mcc_st_select_item_ind) X(mcc_st_item_selection)                           \
  X(mcc_st_send_selected_item) X(mcc_st_free_selected_list) X(mcc_st_notification_ind)                              \
  X(mcc_st_notif_check_alphaid) X(mcc_st_notif_type_cmd) X(mcc_st_send_sm) X(mcc_st_send_sm_cnf_report_rsp)         \
  X(mcc_st_send_sm_err_report_rsp) X(mcc_st_send_sm_cnf) X(mcc_st_send_sm_err) X(mcc_st_send_ss) X(mcc_st_send_ussd) \
  X(mcc_st_send_dtmf) X(mcc_st_send_ss_cnf_report_rsp) X(mcc_st_send_ss_err_report_rsp)                             \
  X(mcc_st_setup_call_ind_keypad_locked) X(mcc_st_setup_call_ind) X(mcc_st_setup_call_ind2)                         \
  X(mcc_st_write_alphaid2) X(mcc_st_setup_confirmation_yes) X(mcc_st_check_mpty_for_hold)                           \
  X(mcc_st_check_mpty_for_disconnect) X(mcc_st_setup_confirmation_no) X(mcc_st_mmi_call_cleared_down)               \
  X(mcc_st_rjt_mmi_call_cleared_down) X(mcc_st_setup_call_check) X(mcc_st_setup_send_rsp)                           \
  X(mcc_st_mmi_busy_on_call) X(mcc_st_end_call_ind) X(mcc_st_set_up_idle_mode_text_ind)                             \
  X(mcc_st_remove_idle_text) X(mcc_st_tr_terminated_by_user) X(mcc_st_tr_backward_move) X(mcc_st_tr_no_response)    \
  X(mcc_st_tr_beyond_capability) X(mcc_st_tr_user_not_accepted) X(mcc_st_tr_no_specific_cause)                      \
  X(mcc_st_tr_screen_busy) X(mcc_st_tr_busy_on_call) X(mcc_st_tr_screen_busy_and_exit)                              \
  X(mcc_st_async_disconnect_ind) X(mcc_st_control_by_sim_ind) X(mcc_st_popup_report_ind) X(mcc_st_report_error)     \
  X(mcc_st_report_send_ss_sent) X(mcc_st_report_send_ss_error) X(mcc_st_report_variable)                            \
  X(mcc_st_rjt_mmi_busy_on_call) X(mcc_st_rjt_mmi_unable_to_process) X(mcc_st_beyond_capabilities)                  \
  X(mcc_st_session_active) X(mcc_st_session_not_active) X(mcc_st_set_incall_flag)                                   \
  X(mcc_st_set_start_in_idle_flag) X(mcc_st_set_menu_flag_call) X(mcc_st_set_menu_flag_not_call)                    \
  X(mcc_st_set_flag_end_session) X(mcc_st_check_busy) X(mcc_st_return_only) X(mcc_st_set_process_cmd_flag)          \
  X(mcc_st_reset_process_cmd_flag) X(mcc_st_check_end_stk) X(mcc_st_check_stk) X(mcc_st_check_stk_for_refresh)      \
  X(mcc_st_check_stk_async_ind) X(mcc_st_idle_wait_clear_context) X(mcc_st_idle_wait_not_clear_context)             \
  X(mcc_st_idle_wait_not_clear_context_in_call) X(mcc_st_idle_wait_for_refresh)                                     \
  X(mcc_st_check_launch_browser_ind) X(mcc_st_launch_browser_ind) X(mcc_st_wap_check_busy)

// The one name list is expanded twice, here into declarations and below into the table of rows, so
// a script added to it is declared and checked together. The short pop-up of the editors is
// declared apart and is therefore not part of the table.
#define ST_DECLARE(n) extern const t_mcc n[];
ST_NAMES(ST_DECLARE)
extern const t_mcc mcc_st_editor_short_popup[];

// ---- the framework's parts these tests leave out, and the drivers' ends
u8 lk1_1rout_fsm() { return 2; }  // every message goes to the running script
void lk1_3root_fsm() {}
void lk1_4idle_screen() {}
void generate_key_tone(u8) {}
u8 Tipc2_03TransferMsg2Ipc(st_RtkObject*) { return 0; }
void lk4_BackLight(u8, u16, bool) {}

namespace {
struct Tone {
  u8 melody, level = 0, priority = 0;
};
// The recorders are free functions with no access to the fixture, so what they note goes into
// these globals; SetUp empties them, and a test that loops over rows empties them again where it
// compares whole lists.
std::vector<Tone> g_Tones;
std::vector<bool> g_Vibrator;
std::vector<std::string> g_Notices;
}  // namespace
// A null text is kept as an empty string, since a std::string must not be built from a null
// pointer. Notice() gives the same empty string when nothing was shown at all.
void DisplayNotice(u8, const char* pp_Str) { g_Notices.push_back(pp_Str != nullptr ? pp_Str : ""); }
// Only the melody, level and priority are kept of the six arguments; starts are noted in the order
// they come.
void hmel1_20SendStartMessage(u8 vp_MelodId, u8 vp_Level, u8 vp_Priority, u8, u32, u8) {
  g_Tones.push_back({vp_MelodId, vp_Level, vp_Priority});
}
// Stops leave no trace, so a test can tell that a tone began but learns of its end from the flags
// and the answer.
void hmel1_21SendStopMessage(u8, u8) {}
// Both switchings are noted, so one vibration that is started and ended reads as {true, false}.
void lk_SetVibrator(bool vp_On) { g_Vibrator.push_back(vp_On); }

namespace {

struct Named {
  const char* name;
  const t_mcc* script;
};
// The hash turns the script's name into text for the failure messages; the trailing comma
// separates the rows, as the name list itself has no separators.
#define ST_ROW(n) {#n, n},
const Named k_Scripts[] = {ST_NAMES(ST_ROW)};

void Ignore16(u32, u16) {}
// The only callback supplied takes its two arguments and does nothing, so what the code under test
// sends to the watchdog register this way has no effect.
const t_hostbus_Device k_Watchdog = {"watchdog", nullptr, nullptr, nullptr, Ignore16, nullptr, nullptr, nullptr};

// A test starts scripts through Start or Command and then feeds the waiting script through
// Dispatch, Press or TimerEnds; the result is read from the messages and calls the recorders kept,
// and from the module's global flags. Those globals outlive a test, hence the long clean-up in
// TearDown.
class StFlow : public spvtest::SpvTest {
 protected:
  void SetUp() override {
    g_Tones.clear();
    g_Vibrator.clear();
    g_Notices.clear();
    SpvTest::SetUp();
    hostbus_Attach(&k_Watchdog, DIN_REG_WATCHDOG, DIN_REG_WATCHDOG + 1);
    // These processes get the table entry of PROCESS_HAU as the base SetUp left it, so their
    // messages end where those of that process do. The copy therefore has to follow the base
    // SetUp.
    for (u8 p : {PROCESS_HSC, PROCESS_MEL, PROCESS_EDP})
      s_ProcessImplementationTable[p] = s_ProcessImplementationTable[PROCESS_HAU];
    lk2_10init_mmi_root_fsm();
    lk2_11init_menu_edit_fsm();
    gs_look.v_State = MMI_STATE_OPERATIONAL;
    gs_look.v_flag = 0;
    cal0_0init();
    st0_0init();
    lk3_0InitEditBuffer();
    // No item list exists until SetUpMenu hangs one in; a command started before that finds a null
    // list.
    p_stk_ItemObjects = nullptr;
    mmi_quiet_mode_onoff = mmi_quiet_mode_vibmute = 0;
  }
  void TearDown() override {
    // Calls and the in-call flag are taken away first, so that the script reset and the clearing
    // of screens below run as outside a call.
    for (t_CallTrackElement& c : ga_CallTrack) c.v_State = CALL_IDLE_STATE;
    gs_look.v_flag = 0;
    lk2_ResetScript();
    st1_FreeSelectItemList();
    st1_FreeSetupMenuList();
    // The list lives in the fixture object, which is destroyed after the test; the global pointer
    // must not outlast it.
    p_stk_ItemObjects = nullptr;
    // Stored screens are kept in separate stacks for in-call and no-call use, and a test may have
    // filled either, so both are cleared besides the current one.
    lk6_2ClearContext(CT_INCALL);
    lk6_2ClearContext(CT_NOCALL);
    lk6_ClearOneContext(CT_CURRENT, 0);
    lk5_3DeleteAllStoredMsg();
    lk3_RestoreBackupEditBuffer();
    lk3_DestroyEditBuffer(&gs_look.s_me);
    lk3_5RestoreEditBuffer();
    hostbus_Reset();
    // This count comes after everything above has given back its blocks and before the base class
    // is torn down. A test that leaves a message, list or screen behind fails here, even if its
    // own checks passed.
    EXPECT_EQ(Held(), 0) << "pool blocks kept";
    SpvTest::TearDown();
  }
  template <typename T>
  static t_MsgHeader* Msg(u8 vp_From, u16 vp_Op, const T& rp_Body) {
    // The body type must start with the message header and be plain data, because it is copied as
    // bytes and the header fields are written over the copy. The length counts the whole type,
    // header included. The caller owns the returned block.
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(T)));
    std::memcpy(static_cast<void*>(m), &rp_Body, sizeof(T));
    m->v_Length = sizeof(T);
    m->v_OperationType = vp_Op;
    m->s_Transmitter = rtk_MakeIdentity(0, vp_From);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    return m;
  }
  // Takes over the message: the block is released once the dispatcher returns, so a caller must
  // not touch the pointer afterwards and must pass a block from the pool.
  static void Dispatch(t_MsgHeader* pp_Msg) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = pp_Msg;
    lk1_0dispatch(&o);
    RtkReleaseMemory(pp_Msg);
  }
  // A script started as the framework starts it, on no message.
  static void Start(const t_mcc* pp_Script) {
    st_RtkObject o{};
    // The object is zeroed and marked as a timer, so the script starts with a null message address
    // and cannot read the body of an earlier command.
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    lk2_30SaveMessage(p_mes, &o);
    lk2_12start_menu_edit_fsm(pp_Script, nullptr);
  }
  // A toolkit command: its script runs on the message.
  template <typename T>
  static void Command(const t_mcc* pp_Script, u16 vp_Op, const T& rp_Body) {
    // Unlike Dispatch, this passes by the dispatcher and starts the named script directly, with
    // the message saved first so that the script's first records can read it. The start returns
    // once the script waits or ends, and the block is given back then.
    t_MsgHeader* m = Msg(PROCESS_STK, vp_Op, rp_Body);
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = m;
    lk2_30SaveMessage(p_mes, &o);
    lk2_12start_menu_edit_fsm(pp_Script, nullptr);
    RtkReleaseMemory(m);
  }
  static void Press(u8 vp_Key) { Dispatch(lkflow::KeyInfo(vp_Key)); }
  static bool WaitsIn(const t_mcc* pp_Script) { return lkflow::WaitsIn(pp_Script); }
  static bool Ended() { return gs_look.s_me.v_State == MCC_ZERO_S; }
  static std::string Notice() { return g_Notices.empty() ? "" : g_Notices.back(); }
  // The answer body after the 12-byte header of the last message of this
  // kind the toolkit process got.
  std::vector<u8> Answer(t_OperationType op, size_t n) const {
    // Last gives the newest message of the kind, or null. A missing or too short one yields an
    // empty vector, so the comparison in the test fails cleanly instead of reading past the end;
    // with n = 3 at least 15 bytes are needed.
    const spvtest::Received* r = Last(PROCESS_STK, op);
    return r == nullptr || r->bytes.size() < 12 + n ? std::vector<u8>{} : r->appi(0, n);
  }
  // No timer has to run and no time passes: the expiry is handed to the dispatcher as an object
  // that carries only the timer's identity. The argument is the framework's index, which is mapped
  // to that identity first.
  static void TimerEnds(u8 vp_Index) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    o.u_ReceivedObj.v_TimerID = lk_TimerId(vp_Index);
    lk1_0dispatch(&o);
  }
  // The card's menu of two items.
  const u8 a_Item1[4] = {'O', 'n', 'e', 0}, a_Item2[4] = {'T', 'w', 'o', 0};
  // The top byte holds the item's number and the low part 3, which matches the three letters of
  // its text: 1u << 24 | 3 is 0x01000003. The first entry points to the second inside the same
  // fixture object, and the null link ends the chain.
  t_stk_ItemObject a_Items[2] = {{1u << 24 | 3, a_Item1, 0, &a_Items[1]}, {2u << 24 | 3, a_Item2, 0, nullptr}};
  // The count goes into the command while the chain is walked by its links, so the two must agree;
  // a test that wants one item cuts the chain before it calls this with 1.
  void SetUpMenu(u8 vp_Count = 2) {
    p_stk_ItemObjects = &a_Items[0];
    t_stk_AppiSelectItemInd m{};
    m.v_CommandNumber = 1;
    m.v_NumberOfItem = vp_Count;
    m.s_AlphaId = Alpha("Card");
    Command(mcc_st_setup_menu_ind, ST_SETUP_MENU_IND, m);
    gv_sat_presence = true;
  }
  // The state is written straight into the call table, with no message from the call supervisor.
  // The flag is only added, so a test that wants to be out of a call again must clear both.
  static void CallIn(u8 vp_Id, u8 vp_State) {
    ga_CallTrack[vp_Id].v_State = vp_State;
    gs_look.v_flag |= FL_INCALL;
  }
  // All fields not set here are zero; the tests vary only the command number, which comes back in
  // the answer, and the type, which decides what happens to other calls.
  static t_stk_AppiSetupCallInd SetupCall(u8 vp_Cmd, u8 vp_Type) {
    t_stk_AppiSetupCallInd s{};
    s.v_CommandNumber = vp_Cmd;
    s.v_TypeOfCommand = 0x10;
    s.v_SetupCallType = vp_Type;
    s.s_AlphaId1 = Alpha("Call?");
    return s;
  }
};

// ---------------------------------------------------------------- names

// Each name of the flows is a script that ends: its links lead somewhere
// and it reaches an exit, a transfer or a return within its records.
TEST_F(StFlow, EveryScriptOfTheFlowsExistsAndEnds) {
  // The count is fixed here so that a name dropped from the list is noticed; adding or removing a
  // script means changing this number too.
  EXPECT_EQ(std::size(k_Scripts), 187u);
  std::set<const t_mcc*> seen;
  std::set<std::string> names;
  for (const Named& n : k_Scripts) {
    EXPECT_TRUE(names.insert(n.name).second) << n.name << " twice";
    // The set holds addresses, so two names that stand for the same records are caught even though
    // their names differ.
    EXPECT_TRUE(seen.insert(n.script).second) << n.name << " shares its records";
    bool ends = false;
    // The walk goes record by record in storage order and does not follow links. It stops at the
    // first ending record, because memory behind it no longer belongs to the script; 64 is the
    // bound for one that has no end.
    for (int i = 0; i < 64 && !ends; ++i) {
      const t_mcc& m = n.script[i];
      const u8 op = m.v_ctrl_code;
      if (op == MCC_IF || op == MCC_CALL || op == MCC_TRANSF || op == MCC_NAVIGSD) {
        EXPECT_NE(m.p_link, nullptr) << n.name << " record " << i;
      }
      // A transfer counts both as a record that needs a link and as an end; a condition or a call
      // needs a link, but the script may go on behind it.
      ends = op == MCC_EXIT || op == MCC_TRANSF || op == MCC_RETURN || op == MCC_EXIT_TO_ROOT;
    }
    EXPECT_TRUE(ends) << n.name;
  }
}

// ---------------------------------------------------------------- menu and session

TEST_F(StFlow, TheCardsMenuInAndOutOfACallAndItsEnd) {
  SetUpMenu();
  // The answer repeats the command number 1 that SetUpMenu put into the command.
  EXPECT_EQ(Answer(ST_SETUP_MENU_RSP, 1), (std::vector<u8>{1}));

  Start(mcc_st_main_menu);
  EXPECT_TRUE(WaitsIn(mcc_st_sat_menu_in_no_call));
  // Masking both start flags and comparing with one proves two things at once: the no-call flag is
  // set and the in-call flag is not.
  EXPECT_EQ(gv_StFlag & (ST_FLAG_START_NO_CALL | ST_FLAG_START_IN_CALL), ST_FLAG_START_NO_CALL);
  // A new menu from the card while its menu is open replaces it.
  a_Items[1].p_Next = nullptr;
  // The chain was cut after its first item just above, so the count of 1 matches it.
  SetUpMenu(1);
  EXPECT_TRUE(WaitsIn(mcc_st_sat_menu_in_no_call));
  EXPECT_EQ(gv_SetupMenuListCount, 1);
  Press(LK_K_RSOFT);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(gv_StFlag & (ST_FLAG_START_NO_CALL | ST_FLAG_MENU_LIST), 0) << "left by back";

  // The same main menu script is started again; only the call now present sends it to the in-call
  // menu.
  CallIn(1, CALL_ACTIVE_STATE);
  Start(mcc_st_main_menu);
  EXPECT_TRUE(WaitsIn(mcc_st_sat_menu_in_call));
  EXPECT_NE(gv_StFlag & ST_FLAG_START_IN_CALL, 0);
  Press(LK_K_LSOFT);  // the first item
  ASSERT_NE(Last(PROCESS_STK, ST_MENU_SELECTION_REQ), nullptr);
  // The answer holds the item's number, 1 from the top byte of the first entry, and not its
  // position counted from zero.
  EXPECT_EQ(Answer(ST_MENU_SELECTION_REQ, 1), (std::vector<u8>{1}));
  EXPECT_EQ(gv_StFlag & (ST_FLAG_SESSION | ST_FLAG_MENU_IN_CALL), ST_FLAG_SESSION | ST_FLAG_MENU_IN_CALL);

  Command(mcc_st_end_session_ind, ST_END_SESSION_IND, t_upv_AppiMsgHeader{});
  EXPECT_TRUE(Ended());
  // The whole flag word is compared, without a mask, so the session, start and menu flags set on
  // the way must all be gone.
  EXPECT_EQ(gv_StFlag, ST_FLAG_SETUP_MENU) << "only what the card announced stays";
  EXPECT_EQ(gs_look.v_flag & 0x0010u, 0u) << "the framework's session mark";
}

// ---------------------------------------------------------------- editors

// Too short an answer: "Valid Length:" and the editor of the command's
// own format again (an alphanumeric GET INKEY went back to the digits).
TEST_F(StFlow, TooShortAnAnswerReturnsToTheCommandsOwnEditor) {
  // A format of 0 leads to the digit editor whatever the row's alphabet is here; a format of 1
  // leads to one of two text editors, chosen by the alphabet of the response.
  struct Row {
    u8 format, alphabet;
    const t_mcc* waits;
  } rows[] = {{0, UPV_ALPHABET_GSM, mcc_st_inkey_number_editor},
              {1, UPV_ALPHABET_GSM, mcc_st_inkey_alphanum},
              {1, UPV_ALPHABET_UCS2, mcc_st_inkey_alphanum_editor}};
  // The numbers go up from row to row and the recorded messages are not cleared in between, so an
  // answer left by the previous row cannot pass for this row's.
  u8 cmd = 3;
  for (const Row& r : rows) {
    t_stk_AppiGetInkeyInd k{};
    k.v_CommandNumber = cmd;
    k.v_ResponseFormat = r.format;
    k.v_ResponseAlphabet = r.alphabet;
    k.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
    // Four letters are copied without their terminator; the zeroed structure supplies it.
    std::memcpy(k.s_Text.a_Text, "Key?", 4);
    Command(mcc_st_get_inkey_ind, ST_GET_INKEY_IND, k);
    ASSERT_TRUE(WaitsIn(r.waits)) << +r.format << "/" << +r.alphabet;
    // The editor's too-short answer, as the framework takes it: the
    // editor's screen stored, the pop-up started.
    lk6_0StoreContext(CT_BY_CALL, 1);
    // The reset comes after the editor's screen has been stored: the pop-up starts with no script
    // running, and the stored copy is what the time-out brings back.
    lk2_ResetScript();
    Start(mcc_st_editor_short_popup);
    // The command carries no minimum length, and the pop-up names 1.
    EXPECT_EQ(lkflow::Shown(), "Valid Length: 1");
    lkflow::ReportTimesOut();
    EXPECT_TRUE(WaitsIn(r.waits)) << +r.format << "/" << +r.alphabet;
    Start(mcc_st_tr_backward_move);  // as the editor's back key ends it
    EXPECT_EQ(Answer(ST_COMMAND_RJT, 3), (std::vector<u8>{cmd, 18, ST_TR_BACKWARD_MOVE}));
    // The screens go as at the session's end.
    lk6_ClearOneContext(CT_CURRENT, 0);
    // Without this the screens stored in this row would stay under those of the next one.
    lk6_2ClearContext(CT_NOCALL);
    ++cmd;
  }
}

// The editor's screen stored at the too-short answer comes back (as a
// busy refusal's restore brings it) with its prompt: the text object's
// text and lines are the stored copy's own, drawn again, and every block
// is given back once the screens are cleared (the pool check of the
// fixture; a released line read here stops the sanitizer).
TEST_F(StFlow, TheStoredPromptOfAnEditorComesBackAfterTheTooShortPopUp) {
  // One prompt is short, the other has 133 characters and cannot fit on one row of a screen 128
  // pixels wide, so the restored text is tried with wrapped lines as well.
  const char* prompts[] = {"Digits?",
                           "Please give the number of the person the message goes to, then confirm it with the "
                           "left soft key; the number has four digits at least"};
  u8 cmd = 4;
  for (const char* prompt : prompts) {
    t_stk_AppiGetInputInd g{};
    g.v_CommandNumber = cmd;
    g.v_ResponseFormat = 0;
    g.v_ResponseAlphabet = UPV_ALPHABET_GSM;
    // This minimum is what the pop-up has to show below as "Valid Length: 4".
    g.v_MinLength = 4;
    g.v_MaxLength = 8;
    g.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
    // The terminator is not copied; it comes from the zeroed structure, so the text field has to
    // be longer than the prompt.
    std::memcpy(g.s_Text.a_Text, prompt, std::strlen(prompt));
    g.s_DefaultText.v_Alphabet = STK_ALPHABET_NONE;
    Command(mcc_st_get_input_ind, ST_GET_INPUT_IND, g);
    ASSERT_TRUE(WaitsIn(mcc_st_number_editor));
    lk6_0StoreContext(CT_BY_CALL, 1);
    lk2_ResetScript();
    Start(mcc_st_editor_short_popup);
    EXPECT_EQ(lkflow::Shown(), "Valid Length: 4");
    lkflow::ReportTimesOut();
    ASSERT_TRUE(WaitsIn(mcc_st_number_editor)) << "the editor again";
    // One stored screen is still on the stack although the editor is shown again; the restore
    // below needs it there.
    ASSERT_EQ(gv_IndexContextNoCall, 1);

    // Taking the screen back lowers the index from 1 to 0, and the prompt is then looked up in the
    // current screen.
    lk6_1RestoreContext(CT_NOCALL, 0);
    EXPECT_EQ(gv_IndexContextNoCall, 0);
    // The restore entries are searched by their type because the position of the text object is
    // not fixed; if several were present the last one would be taken.
    const t_DspText* t = nullptr;
    for (const t_RestoreProc& r : gs_look.s_me.a_RestoreProc)
      if (r.v_RestoreType == RESTORE_DSPTEXT) t = static_cast<const t_DspText*>(static_cast<const void*>(r.s_RestoreData));
    ASSERT_NE(t, nullptr) << prompt;
    ASSERT_NE(t->SrcData, nullptr);
    EXPECT_STREQ(t->SrcData, prompt);
    EXPECT_NE(t->Text.textinfo.lines, nullptr);
    EXPECT_GE(t->Text.textinfo.nb_lines, 1);
    Start(mcc_st_tr_backward_move);
    EXPECT_EQ(Answer(ST_COMMAND_RJT, 3), (std::vector<u8>{cmd, 18, ST_TR_BACKWARD_MOVE}));
    // The restore has emptied the stack of stored screens, so clearing the current one is enough
    // before the next prompt.
    lk6_ClearOneContext(CT_CURRENT, 0);
    ++cmd;
  }
}

// ---------------------------------------------------------------- tones

TEST_F(StFlow, ATonePlaysOnTheBuzzerOrTheAudioPathOrVibratesAndIsAnswered) {
  // The buzzer column is the path flag and not a sign of sound: in the two quiet rows nothing is
  // played, yet the flag is expected to be set because no call is present.
  struct Row {
    bool call;
    u8 quiet, vibmute, tone;
    std::vector<u8> played;
    bool buzzer;
    std::vector<bool> vibrator;
  } rows[] = {
      {false, 0, 0, 2, {66}, true, {}},    // busy on the buzzer
      {true, 0, 0, 2, {66}, false, {}},    // in a call through the audio path
      {false, 0, 0, 9, {78}, true, {}},    // unlisted: the beep
      {true, 0, 0, 12, {77}, false, {}},   // negative acknowledgement
      {false, 1, 0, 1, {}, true, {true, false}},  // quiet with vibration
      {false, 1, 1, 1, {}, true, {}},             // quiet and silent
  };
  u8 cmd = 20;
  for (const Row& r : rows) {
    // The recorded messages must go in each row, since the check for an early answer below would
    // otherwise find the one of the row before.
    got.clear();
    g_Tones.clear();
    g_Vibrator.clear();
    gs_look.v_flag = r.call ? u32{FL_INCALL} : 0u;
    mmi_quiet_mode_onoff = r.quiet;
    mmi_quiet_mode_vibmute = r.vibmute;
    t_stk_AppiPlayToneInd p{};
    p.v_CommandNumber = cmd;
    p.v_Tone = r.tone;
    p.v_Duration = 5;
    Command(mcc_st_play_tone_ind, ST_PLAY_TONE_IND, p);
    EXPECT_NE(gv_StFlag & ST_FLAG_TONE, 0) << "tone " << +r.tone;
    EXPECT_EQ((gv_StFlag & ST_FLAG_BUZZER) != 0, r.buzzer) << "tone " << +r.tone;
    EXPECT_EQ(Last(PROCESS_STK, ST_PLAY_TONE_RSP), nullptr) << "answered before its time";
    // The tone's end is brought about by this expiry, so the duration of 5 in the command is not
    // waited for. Only now may the answer go out.
    TimerEnds(TIMER_TGETKEY_TIMEOUT);
    EXPECT_EQ(Answer(ST_PLAY_TONE_RSP, 1), (std::vector<u8>{cmd})) << "tone " << +r.tone;
    std::vector<u8> played;
    for (const Tone& t : g_Tones) played.push_back(t.melody);
    EXPECT_EQ(played, r.played) << "tone " << +r.tone;
    // For the quiet row with vibration the list also proves that the expiry switched the vibrator
    // off again.
    EXPECT_EQ(g_Vibrator, r.vibrator) << "tone " << +r.tone;
    EXPECT_EQ(gv_StFlag & (ST_FLAG_TONE | ST_FLAG_BUZZER), 0);
    ++cmd;
  }
}

// ---------------------------------------------------------------- set up call

// Types 2 and 3 hold the other calls, 4 and 5 release them, before the
// card's call is answered; 0 and 1 are refused during a call.
TEST_F(StFlow, ASetUpCallHoldsOrReleasesTheOtherCallsFirst) {
  CallIn(1, CALL_ACTIVE_STATE);
  Command(mcc_st_setup_call_ind, ST_SETUP_CALL_IND, SetupCall(5, 2));
  const spvtest::Received* hold = Last(PROCESS_SPC, APPI_CALL_HOLD_REQ);
  ASSERT_NE(hold, nullptr);
  EXPECT_EQ(hold->appi(0), 1) << "the active call";
  EXPECT_EQ(Last(PROCESS_STK, ST_SETUP_CALL_RSP), nullptr) << "not before the hold";
  // The call supervisor only records, so the test has to send its confirmation itself. Until then
  // the script waits and the card has no answer.
  t_spc_AppiCallCnf held{};
  held.v_CallId = 1;
  Dispatch(Msg(PROCESS_SPC, APPI_CALL_HOLD_CNF, held));
  EXPECT_EQ(Answer(ST_SETUP_CALL_RSP, 1), (std::vector<u8>{5}));

  got.clear();
  // Call 1 is put back to active after the hold, so that this round begins with one active and one
  // held call, both of which type 4 must release.
  ga_CallTrack[1].v_State = CALL_ACTIVE_STATE;
  CallIn(2, CALL_ONHOLD_STATE);
  Command(mcc_st_setup_call_ind, ST_SETUP_CALL_IND, SetupCall(6, 4));
  // The calls are released one after the other: the request for call 2 is sent only when the
  // release of call 1 is confirmed. Clearing the records before each confirmation makes sure that
  // the next request found is a new one.
  for (u8 id : {1, 2}) {
    const spvtest::Received* d = Last(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ);
    ASSERT_NE(d, nullptr) << +id;
    EXPECT_EQ(d->appi(0), id);
    EXPECT_EQ(Last(PROCESS_STK, ST_SETUP_CALL_RSP), nullptr) << "not before the release";
    got.clear();
    t_spc_AppiDisconnectCnf c{};
    c.v_CallId = id;
    Dispatch(Msg(PROCESS_SPC, APPI_CALL_DISCONNECT_CNF, c));
  }
  EXPECT_EQ(Answer(ST_SETUP_CALL_RSP, 1), (std::vector<u8>{6}));

  got.clear();
  CallIn(3, CALL_ACTIVE_STATE);
  Command(mcc_st_setup_call_ind, ST_SETUP_CALL_IND, SetupCall(7, 0));
  // The refusal carries the number 7 of this command and the cause; the check after it shows that
  // the active call was left alone.
  EXPECT_EQ(Answer(ST_COMMAND_RJT, 3), (std::vector<u8>{7, 18, ST_TR_BUSY_ON_CALL}));
  EXPECT_EQ(Last(PROCESS_SPC, APPI_CALL_HOLD_REQ), nullptr);
}

// A command while another is shown is refused with its own number; the
// shown one keeps its own for its answer.
TEST_F(StFlow, ACallOrANotificationWhileATextIsShownIsScreenBusy) {
  t_stk_AppiDisplayTextInd d{};
  d.v_CommandNumber = 2;
  d.v_Clear = 1;
  d.s_Text.v_Alphabet = UPV_ALPHABET_GSM;
  std::strcpy(d.s_Text.a_Text, "Hello");
  // The first round interrupts the text with a call, the second with a notification; the same
  // display command is sent afresh in both, so each starts from a shown text.
  for (int kind = 0; kind < 2; ++kind) {
    got.clear();
    Command(mcc_st_display_text_ind, ST_DISPLAY_TEXT_IND, d);
    ASSERT_TRUE(WaitsIn(mcc_st_display_text));
    if (kind == 0) {
      Command(mcc_st_setup_call_ind, ST_SETUP_CALL_IND, SetupCall(9, 0));
    } else {
      t_stk_AppiNotificationInd n{};
      n.v_CommandNumber = 9;
      n.v_TypeOfCommand = 19;
      Command(mcc_st_notification_ind, ST_NOTIFICATION_IND, n);
      EXPECT_EQ(Last(PROCESS_STK, ST_NOTIFICATION_RSP), nullptr);
    }
    // The refusal must bear 9, the number of the interrupting command, and the answer after the
    // key 2, that of the text. Were one number shared between the two, the second command would
    // overwrite the first and the later check would fail.
    EXPECT_EQ(Answer(ST_COMMAND_RJT, 3), (std::vector<u8>{9, 18, ST_TR_SCREEN_BUSY})) << kind;
    Start(mcc_st_display_text);  // the text again, as the stored screen's return gives it
    Press(LK_K_LSOFT);
    EXPECT_EQ(Answer(ST_DISPLAY_TEXT_RSP, 1), (std::vector<u8>{2})) << kind;
  }
}

// ---------------------------------------------------------------- notifications

TEST_F(StFlow, NotificationsByKind) {
  struct Row {
    u8 type;
    bool empty_alpha;
    const char* shown;
    u8 in_dtmf;
  } rows[] = {{17, false, "*#21#", 0}, {18, false, "*#100#", 0}, {20, false, "1234", 1}, {17, true, "", 0}};
  u8 cmd = 30;
  for (const Row& r : rows) {
    got.clear();
    // Old notices must go, or the row with the empty text would find the one of the row before.
    // That row accepts an empty notice as well as none, as Notice() gives the same for both.
    g_Notices.clear();
    // The row before the last sets this to 1 and the last expects 0, so it has to be reset for
    // each row.
    gv_InDTMF = 0;
    t_stk_AppiNotificationInd n{};
    n.v_CommandNumber = cmd;
    n.v_TypeOfCommand = r.type;
    n.s_AlphaId = Alpha(r.shown);
    Command(mcc_st_notification_ind, ST_NOTIFICATION_IND, n);
    EXPECT_EQ(Answer(ST_NOTIFICATION_RSP, 1), (std::vector<u8>{cmd})) << +r.type;
    EXPECT_EQ(Notice(), r.shown) << +r.type;
    EXPECT_EQ(gv_InDTMF, r.in_dtmf) << +r.type;
    EXPECT_EQ(gv_StFlag & ST_FLAG_COMMAND, 0) << +r.type;
    ++cmd;
  }
  // A SEND SMS waiting for its outcome, the session left by the user: the
  // card had its answer already, no refusal follows.
  got.clear();
  t_stk_AppiNotificationInd sms{};
  sms.v_CommandNumber = 40;
  sms.v_TypeOfCommand = 19;
  Command(mcc_st_notification_ind, ST_NOTIFICATION_IND, sms);
  EXPECT_EQ(Notice(), "Sending");
  Start(mcc_st_session_terminated);
  EXPECT_EQ(Last(PROCESS_STK, ST_COMMAND_RJT), nullptr);
  // Session and command flags must both be gone, so a later command does not find the abandoned
  // one still open.
  EXPECT_EQ(gv_StFlag & (ST_FLAG_SESSION | ST_FLAG_COMMAND), 0);
}

// The toolkit's call cleared by the network during the session: the
// toolkit is told, the session ends; the confirmation of a refresh shows
// the wait for the next command.
TEST_F(StFlow, TheToolkitsCallClearedAndARefreshConfirmed) {
  CallIn(1, CALL_ACTIVE_STATE);
  t_stk_AppiSetupCallInd s = SetupCall(11, 1);
  // The phone must be out of a call here, as a set-up of type 1 is refused during one; both the
  // flag and the track entry say so.
  gs_look.v_flag = 0;
  ga_CallTrack[1].v_State = CALL_IDLE_STATE;
  Command(mcc_st_setup_call_ind, ST_SETUP_CALL_IND, s);
  ASSERT_EQ(Answer(ST_SETUP_CALL_RSP, 1), (std::vector<u8>{11}));
  Command(mcc_st_check_stk_async_ind, APPI_CALL_ASYNC_DISCONNECT_IND, t_upv_AppiMsgHeader{});
  EXPECT_NE(Last(PROCESS_STK, ST_SETUP_CALL_TERMINATED_REQ), nullptr);
  EXPECT_EQ(gv_StFlag & ST_FLAG_SESSION, 0);

  got.clear();
  // The first disconnection ended the session, so the same indication now starts from a phone
  // without one and must not reach the toolkit.
  Command(mcc_st_check_stk_async_ind, APPI_CALL_ASYNC_DISCONNECT_IND, t_upv_AppiMsgHeader{});
  EXPECT_EQ(Last(PROCESS_STK, ST_SETUP_CALL_TERMINATED_REQ), nullptr) << "outside a session";

  // The flag is set by hand because the disconnection above ended the session, and the
  // confirmation is to be tried inside one.
  gv_StFlag |= ST_FLAG_SESSION;
  Command(mcc_st_check_stk_for_refresh, ST_REFRESH_CNF, t_upv_AppiMsgHeader{});
  EXPECT_EQ(Notice(), "Please Wait");
}

// ---------------------------------------------------------------- actions

// The main light by the settings, sent only with the display off or dimmed;
// an open editor or a low battery without charger change the dim time.
TEST_F(StFlow, TheMainLightFollowsTheSettingsWhenTheDisplayIsOffOrDimmed) {
  const u8 vl_Backlight = gv_backlight, vl_Dim = gv_dim, vl_Lcd = v_din_LcdState, vl_Light = v_din_LcdlightOn;
  // This process is not among those the fixture redirects, so its messages are made readable here.
  s_ProcessImplementationTable[PROCESS_CYC] = s_ProcessImplementationTable[PROCESS_HAU];
  gv_backlight = 1;  // 30 s
  gv_dim = 1;        // 5 s
  // The expected times are in milliseconds, so the 30 s and 5 s settings read 30000 and 5000. An
  // open editor raises only the dim time to 60000; a low battery also takes the active time to 0.
  struct Case {
    u8 lcd, light, lowBattery, editor;
    bool sent;
    u32 active, dim;
  };
  const Case cases[] = {{0, 0, 0, 0, true, 30000, 5000},   // off
                        {1, 2, 0, 0, true, 30000, 5000},   // dimmed
                        {1, 1, 0, 0, false, 0, 0},         // lit: nothing
                        {0, 0, 0, 1, true, 30000, 60000},  // an editor open
                        {0, 0, 1, 0, true, 0, 60000}};     // low battery, no charger
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.lcd) << "/" << int(c.light) << "/" << int(c.lowBattery) << "/"
                                    << int(c.editor));
    got.clear();
    v_din_LcdState = c.lcd;
    v_din_LcdlightOn = c.light;
    v_hen_LowBat_LcdControl = c.lowBattery;
    // With no flag set the device reports no charger, which the low battery case depends on.
    s_env_DeviceStatus.v_Flags = 0;
    gs_Editor.v_Started = c.editor;
    // The action is run from a record built here, without the interpreter and without a script
    // around it.
    const t_mcc m = {MCC_TASK, SG_ST, TASK_ST_MAINLIGHT, 0, 0, nullptr, 0};
    st0_5task(&m);
    // The mark is taken back before the checks, as a failed assertion leaves the test at once and
    // would leave the editor marked as open.
    gs_Editor.v_Started = 0;
    const spvtest::Received* r = Last(PROCESS_CYC, MOBI_CYC_ACTIVE_MAINLIGHT_REQ);
    ASSERT_EQ(r != nullptr, c.sent);
    // In the lit case no message is the right result, and there are no fields to compare.
    if (r == nullptr) continue;
    t_hen_MobiCycActiveMainlightReq q{};
    ASSERT_GE(r->bytes.size(), sizeof q);
    // The bytes are copied into a real structure, because the recorded buffer is not guaranteed to
    // be aligned for it; the size was checked just before.
    std::memcpy(static_cast<void*>(&q), r->bytes.data(), sizeof q);
    EXPECT_EQ(q.v_MainlightActiveTime, c.active);
    EXPECT_EQ(q.v_MainlightDimTime, c.dim);
    EXPECT_EQ(q.v_MainlightPassiveTime, 0);
    EXPECT_EQ(q.v_MainlightLoop, 1);
  }
  v_hen_LowBat_LcdControl = 0;
  gv_backlight = vl_Backlight, gv_dim = vl_Dim, v_din_LcdState = vl_Lcd, v_din_LcdlightOn = vl_Light;
}

// The message tone (block 0x0F5D's melody + 107 at the ring volume of block
// 0x0F01) and the ring tone (block 0x0F01's melody at the ring-volume
// setting, the same field), priority 5.
TEST_F(StFlow, TheAlertTonesComeFromTheirSettingsBlocks) {
  // The pointers lead into the RAM image itself, so writes through them change the settings that
  // the actions read; the old contents are kept to be put back.
  u8* pl_Sound = hfd2_30ReadBlockNameInRamImage(0x0F01);
  u8* pl_Alert = hfd2_30ReadBlockNameInRamImage(0x0F5D);
  ASSERT_NE(pl_Sound, nullptr);
  ASSERT_NE(pl_Alert, nullptr);
  const u32 vl_Sound = rtk_GetBe32(pl_Sound);
  const u8 vl_Alert = pl_Alert[0];
  // The melody begins at bit 26 and the volume at bit 17: 13u << 26 is 0x34000000 and 4u << 17 is
  // 0x00080000, stored as the bytes 34 08 00 00. The big-endian write keeps this layout whatever
  // the byte order of the test machine.
  rtk_PutBe32(pl_Sound, 13u << 26 | 4u << 17);  // ring melody 13, ring volume 4
  pl_Alert[0] = 3;
  // The value is copied at once, while the block still holds the test's volume; it shows that the
  // setting and the block are one field.
  const u8 vl_RingStored = *set1_0read_eeprom(SET_ITEM_RING_VOLUME);
  for (u16 code : {TASK_ST_SMS_TONE_PLAY, TASK_ST_TONE_PLAY}) {
    const t_mcc m = {MCC_TASK, SG_ST, code, 0, 0, nullptr, 0};
    st0_5task(&m);
  }
  // The blocks are put back before the first assertion, so a failure does not leave the changed
  // settings to later tests.
  rtk_PutBe32(pl_Sound, vl_Sound);
  pl_Alert[0] = vl_Alert;
  ASSERT_EQ(g_Tones.size(), 2u);
  // The stored 3 gives melody 3 + 107 = 110.
  EXPECT_EQ(g_Tones[0].melody, 110);
  EXPECT_EQ(g_Tones[0].level, 4);
  EXPECT_EQ(g_Tones[1].melody, 13);
  EXPECT_EQ(vl_RingStored, 4);
  EXPECT_EQ(g_Tones[1].level, 4);
  for (const Tone& t : g_Tones) EXPECT_EQ(t.priority, 5);
}

// Actions 21 and 22 drop the stored screen that waits in user wait 10 or 6
// (the newest user wait only); the stack below stays.
TEST_F(StFlow, TheStoredUserWaitsAreDiscardedByTheirActions) {
  const t_mcc wait6 = {MCC_USER_EVENT_WAIT_S, 0, 0, 0, 6, nullptr, 0};
  const t_mcc wait10 = {MCC_USER_EVENT_WAIT_S, 0, 0, 0, 10, nullptr, 0};
  // The two screens are laid down by hand, wait 6 at the bottom and wait 10 above it. The index is
  // the number of stored screens, so 2 makes entry 1 the newest.
  ga_ContextNoCall[0] = {};
  ga_ContextNoCall[0].v_State = MCC_USER_EVENT_WAIT_S;
  ga_ContextNoCall[0].p_mcc = &wait6;
  ga_ContextNoCall[1] = {};
  ga_ContextNoCall[1].v_State = MCC_USER_EVENT_WAIT_S;
  ga_ContextNoCall[1].p_mcc = &wait10;
  gv_IndexContextNoCall = 2;
  auto task = [](u16 code) {
    const t_mcc m = {MCC_TASK, SG_ST, code, 0, 0, nullptr, 0};
    st0_5task(&m);
  };
  task(TASK_ST_DISCARD_WAIT6);
  EXPECT_EQ(gv_IndexContextNoCall, 2) << "wait 6 is not the newest wait";
  // Wait 10 is the newest, so it goes and the index falls to 1; that makes wait 6 the newest, and
  // the same action that was refused before can remove it at the end.
  task(TASK_ST_DISCARD_WAIT10);
  ASSERT_EQ(gv_IndexContextNoCall, 1);
  EXPECT_EQ(ga_ContextNoCall[0].p_mcc, &wait6);
  task(TASK_ST_DISCARD_WAIT10);
  EXPECT_EQ(gv_IndexContextNoCall, 1) << "no wait 10 left";
  task(TASK_ST_DISCARD_WAIT6);
  EXPECT_EQ(gv_IndexContextNoCall, 0);
}

// The sending band: white at the foot of the screen with the command text,
// the screen above it untouched; the background colour from the top; the
// keypad-lock action stops the list and value timers.
TEST_F(StFlow, TheSendingBandTheBackgroundAndTheTimersOfTheKeypadAction) {
  // A colour that neither action paints marks the screen, so that an untouched pixel can be told
  // from a painted one.
  FillBoxColorInvalid(0, 0, 128, 128, 0x1234);
  std::strcpy(ga_StPromptText, "Sending");
  const t_mcc band = {MCC_TASK, SG_ST, TASK_ST_SENDING_BAND, 0, 0, nullptr, 0};
  st0_5task(&band);
  // The screen memory is stored row by row, so a pixel is at y times the screen width plus x.
  auto px = [](int x, int y) { return vScreenMem[y * DSC0_SCREEN_W + x]; };
  // Rows 93 and 94 are the two sides of the band's upper edge: 94 to 127 makes 34 rows of white.
  EXPECT_EQ(px(0, 93), 0x1234);
  EXPECT_EQ(px(0, 94), 0xFFFF);
  EXPECT_EQ(px(127, 127), 0xFFFF);
  int vl_Ink = 0;
  for (int y = 94; y < 128; ++y)
    for (int x = 0; x < 128; ++x) vl_Ink += px(x, y) != 0xFFFF;
  // Pixels that are not white are counted over the band. The low limit of 20 shows that something
  // was written without fixing the shape of the letters.
  EXPECT_GT(vl_Ink, 20) << "the text is drawn";

  // The background colour over the given rows from the top.
  const u16 vl_Background = MainBackgroundColor;
  MainBackgroundColor = 0x4321;
  const t_mcc top = {MCC_TASK, SG_ST, TASK_ST_BACKGROUND_COLOR, 20, 0, nullptr, 0};
  st0_5task(&top);
  // The colour is put back as soon as the action has run, before the pixels are checked.
  MainBackgroundColor = vl_Background;
  EXPECT_EQ(px(0, 0), 0x4321);
  EXPECT_EQ(px(127, 19), 0x4321);
  // The record's 20 is a number of rows, so rows 0 to 19 are painted and row 20 still has the
  // first colour.
  EXPECT_EQ(px(0, 20), 0x1234);

  for (u8 t : {0x0D, 0x0B, 0x14, 0x15}) {
    RtkStartTimer(lk_TimerId(t), LK_MMI_TASK, 100, RTK_TIMER_ONE_SHOT, 1);
    // Each timer must be seen running first; otherwise the zero read after the action would prove
    // nothing.
    ASSERT_NE(RtkTimerExtractValue(lk_TimerId(t)), 0u);
  }
  const t_mcc keys = {MCC_TASK, SG_ST, TASK_ST_KEYPAD_UNLOCK, 0, 0, nullptr, 0};
  st0_5task(&keys);
  for (u8 t : {0x0D, 0x0B, 0x14, 0x15}) EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(t)), 0u) << int(t);
}

}  // namespace
