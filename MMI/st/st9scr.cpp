// Toolkit screens' scripts: the SIM's main menu, each proactive command's
// screen and answer, the tones, set-up call, notifications, refresh and the
// end of a session.
#include "lk6ctx.h"
#include "look.h"
#include "stint.h"

namespace {
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
constexpr t_mcc If(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_ST, code, a3, 0, link); }
constexpr t_mcc IfCall(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_ST, code, a3, 1, link); }
constexpr t_mcc Task(u16 code, u16 a3 = 0, u16 a4 = 0) { return I(MCC_TASK, SG_ST, code, a3, a4); }
// The call module's requests and actions the SET UP CALL types 2-5 use
// (hold or release of the other calls).
enum : u16 { TASK_CAL_SET_CALL_ID = 5, TASK_CAL_SET_MPTY_CALL_ID = 10, TASK_CAL_INIT_CALL_ENTRY = 20, BSRP_CAL_DISCONNECT = 2, BSRP_CAL_HOLD = 3,
             BSRP_CAL_MPTY = 7, CAL_MPTY_HOLD = 123 };
enum : u16 { CALL_ACTIVE = 5, CALL_HELD = 6, CALL_MPTY_ACTIVE = 8, CALL_MPTY_HELD = 9 };
constexpr t_mcc CalTask(u16 code, u16 a3 = 0, u16 a4 = 0) { return I(MCC_TASK, SG_CALL, code, a3, a4); }
constexpr t_mcc CalBsrp(u16 code, u16 a3, const t_mcc* err) { return I(MCC_BSRP, SG_CALL, code, a3, 0, err); }
constexpr t_mcc InState(u16 state, const t_mcc* link) { return I(MCC_IF, SG_ST, IF_ST_CALL_IN_STATE, state, 0, link); }
constexpr t_mcc Ip(u16 code) { return I(MCC_IP, SG_ST, code); }
constexpr t_mcc Bs(u16 code, u16 a3 = 0) { return I(MCC_BS, SG_ST, code, a3); }
constexpr t_mcc Bsrp(u16 code, u16 a3, const t_mcc* err) { return I(MCC_BSRP, SG_ST, code, a3, 0, err); }
constexpr t_mcc Call(const t_mcc* link) { return I(MCC_CALL, 0, 0, 0, 0, link); }
constexpr t_mcc Transf(const t_mcc* link) { return I(MCC_TRANSF, 0, 0, 0, 0, link); }
constexpr t_mcc Return() { return I(MCC_RETURN); }
constexpr t_mcc Exit() { return I(MCC_EXIT); }
constexpr t_mcc SetFlag(u16 bits) { return Task(TASK_ST_SET_FLAG, bits, 1); }
constexpr t_mcc ClearFlag(u16 bits) { return Task(TASK_ST_SET_FLAG, bits, 0); }
// The framework's toolkit-session mark (flag word bit 20).
constexpr t_mcc SessionMark(bool on) { return I(MCC_FLAG, 0, on ? 1 : 0, 0x0010, 0); }
// The idle screen shows the toolkit's idle text (second flag word, bit 16).
constexpr t_mcc IdleTextMark(bool on) { return I(MCC_2ND_FLAG, 0, on ? 1 : 0, 0x0001, 0); }
enum : u8 { REPORT_INFO = 1, REPORT_ERROR = 6 };
constexpr t_mcc Report(u16 text, u8 type = REPORT_INFO) { return I(MCC_REPORT, type, 2, 0, text); }
constexpr t_mcc Notice(u16 text) { return I(MCC_NOTICE, REPORT_INFO, 0, text); }
// The answer keys of a screen: SEND, END, CLEAR held and short, the soft keys.
constexpr u16 CONFIRM_KEYS = 0x0001 | 0x0002 | 0x0004 | 0x0100 | 0x0200;
enum : u16 { SK_OK = 17, SK_BACK = 14, SK_YES = 24, SK_NO = 25 };
constexpr t_mcc Confirm(u16 text, u16 left, u16 right) {
  return I(MCC_CONFIRM, SG_ST, left, right, text, nullptr, CONFIRM_KEYS);
}
constexpr t_mcc TakeKey() { return I(MCC_IP, SG_ED, 3); }
constexpr t_mcc OnKey(u16 key, const t_mcc* link) { return I(MCC_IF, SG_ED, 1, key, 0, link); }
enum : u16 { K_CLEAR_HELD = 1, K_CLEAR = 2, K_SEND = 8, K_END = 9, K_LSOFT = 14, K_RSOFT = 15, K_INT = 18 };
// Toolkit editors: digits, hidden, UCS2 and 8-bit text (sizes from the
// script integers that action 4 writes).
enum : u16 { ED_ST_NUMBER = 37, ED_ST_PASSWORD = 38, ED_ST_UCS2 = 39, ED_ST_8BIT = 40 };
constexpr u16 EDIT_KEYS = 0x0001 | 0x0002 | 0x0008 | 0x0100 | 0x0200;
constexpr t_mcc Edit(u16 editor) { return I(MCC_EDIT, SG_ST, editor, EDIT_KEYS, TXT_ST_PROMPT_TEXT); }
// The prompt over a toolkit editor (a text object from the top of the
// screen to the editor, drawn at once) and the editor's height (a4 1: by
// the GET INPUT maximum); the height comes first.
enum : u8 { STYLE_SAT_INPUT = 9 };
constexpr t_mcc Prompt() { return I(MCC_DISPLAY_TEXT, STYLE_SAT_INPUT, TXT_ST_PROMPT_TEXT, 1); }
// The editors' soft keys: accept and back.
constexpr t_mcc EditKeys() { return I(MCC_SKDISPLAY, SG_ST, 0, SK_OK, SK_BACK, nullptr, 1); }
constexpr t_mcc Height(u16 editor, u16 byMax) { return Task(TASK_ST_EDIT_WINDOW_HEIGHT, editor, byMax); }
// The menu and the list the module published (action 9).
// Titled with `title` (the level's own title, attribute 0x0200).
constexpr t_mcc DynMenu(u16 level) { return I(MCC_DYNMENU, SG_ST, 0, 0, static_cast<u16>(level | 0x0210)); }
constexpr t_mcc Title(u16 text, u16 level) { return I(MCC_TITLE, 0, text, level); }
constexpr t_mcc DynEnd() { return I(MCC_DYNMENU_INDICATOR); }
constexpr t_mcc OnLine(const t_mcc* link) { return I(MCC_NAVIGSD, SG_ST, 0, 0, 0, link); }
// A tone: a melody of the tone kind, the wait of the script variable's
// milliseconds (or a key), the stop.
// Tones go to the melody driver as tones (its own level and priority),
// on the buzzer and on the audio path alike; flag 0x0004 tells the stop
// which path played.
constexpr t_mcc Melody(u8 mel) { return I(MCC_MELODY, mel, 2); }
constexpr t_mcc Buzzer(u8 mel) { return I(MCC_MELODY, mel, 2); }
constexpr t_mcc TimedKey() { return I(MCC_TGETKEY, 0, 0, 0xFFFF, 0); }
constexpr t_mcc StopMelody() { return I(MCC_STOPMELODY); }
enum : u16 { DEFAULT_TONE_MS = 2000 };
// Tone melodies: dial, busy, congestion, radio acknowledge, call dropped,
// error, call waiting, ringing, beep, positive and negative acknowledgement.
enum : u8 { MEL_DIAL = 70, MEL_BUSY = 66, MEL_CONGESTION = 67, MEL_RADIO_ACK = 69, MEL_DROPPED = 68,
            MEL_ERROR = 80, MEL_WAITING = 64, MEL_RINGING = 65, MEL_BEEP = 78, MEL_POSITIVE = 76, MEL_NEGATIVE = 77 };
}  // namespace

#define ST_SCRIPT(name)      \
  extern const t_mcc name[]; \
  const t_mcc name[]

// Every script, for the links that come before their target.
extern const t_mcc mcc_st_session_active[], mcc_st_set_start_in_idle_flag[], mcc_st_set_incall_flag[],
    mcc_st_set_process_cmd_flag[], mcc_st_reset_process_cmd_flag[], mcc_st_return_only[], mcc_st_check_busy[],
    mcc_st_check_stk[], mcc_st_check_end_stk[], mcc_st_exit[], mcc_st_display_text_busy[], mcc_st_inkey_busy[],
    mcc_st_input_busy[], mcc_st_tone_busy[], mcc_st_select_item_busy[], mcc_st_idle_screen[],
    mcc_st_session_not_active[], mcc_st_idle_wait_not_clear_context[], mcc_st_idle_wait_not_clear_context_in_call[],
    mcc_st_idle_wait_clear_context[], mcc_st_set_flag_end_session[], mcc_st_exit_to_idle[],
    mcc_st_return_to_idle_screen[], mcc_st_tr_backward_move[], mcc_st_tr_terminated_by_user[],
    mcc_st_tr_no_response[], mcc_st_tr_no_specific_cause[], mcc_st_tr_unable_to_process[],
    mcc_st_tr_beyond_capability[], mcc_st_tr_screen_busy[], mcc_st_restore_stk[], mcc_st_tr_screen_busy_and_exit[],
    mcc_st_tr_busy_on_call[], mcc_st_rjt_mmi_busy_on_call[], mcc_st_rjt_mmi_unable_to_process[],
    mcc_st_tr_user_not_accepted[], mcc_st_beyond_capabilities[], mcc_st_session_terminated[],
    mcc_st_session_terminated_for_notif_ind[], mcc_st_no_action_timeout[], mcc_st_process_timeout[],
    mcc_st_end_session_ind[], mcc_st_call_menu_return_exit[], mcc_st_end_in_call[], mcc_st_end_not_in_call[],
    mcc_st_abort_session_ind[], mcc_st_language_notification_ind[], mcc_st_main_menu[], mcc_st_sat_check_active[],
    mcc_st_sat_menu_in_no_call[], mcc_st_end_no_call_menu[], mcc_st_sat_menu_in_call[], mcc_st_check_context[],
    mcc_st_return_to_call_option[], mcc_st_return_to_call_menu[], mcc_st_call_menu_return[], mcc_st_return_menu[],
    mcc_st_return_to_main_menu_in_call[], mcc_st_return_to_main_menu_not_in_call[], mcc_st_new_sat_menu_not_in_call[],
    mcc_st_new_sat_menu_in_call[], mcc_st_not_available_pop_up[], mcc_st_initialaing_pop_up[],
    mcc_st_popup_sim_busy[], mcc_st_set_menu_flag_call[], mcc_st_set_menu_flag_not_call[], mcc_st_menu_selection[],
    mcc_st_setup_menu_ind[], mcc_st_remove_menu_ind[], mcc_st_display_text_ind[], mcc_st_display_text[],
    mcc_st_check_display_text_ind[], mcc_st_display_text_pass[], mcc_st_display_text_timeout[],
    mcc_st_display_text_with_delay[], mcc_st_display_text_rsp[], mcc_st_display_text_ind_wait_state[],
    mcc_st_display_text_ind_wait_state2[], mcc_st_check_display_text_ind_keypad_locked[], mcc_st_get_inkey_ind[],
    mcc_st_inkey_yes_no[], mcc_st_inkey_yes[], mcc_st_inkey_no[], mcc_st_inkey_number[], mcc_st_inkey_number_editor[],
    mcc_st_inkey_alphanum[], mcc_st_inkey_alphanum_editor[], mcc_st_inkey_number_operate_edit[],
    mcc_st_inkey_alphanum_operate_edit[], mcc_st_inkey_ok[], mcc_st_inkey_display_popup[],
    mcc_st_get_inkey_ind_keypad_locked[], mcc_st_get_input_ind[], mcc_st_input_number[], mcc_st_number_editor[],
    mcc_st_pwd_editor[], mcc_st_input_alphanum[], mcc_st_input_alphanum_editor[], mcc_st_8bit_data_editor[],
    mcc_st_ucs2_editor[], mcc_st_input_number_operate_edit[], mcc_st_input_alphanum_operate_edit[], mcc_st_input_ok[],
    mcc_st_editor_short_popup[], mcc_st_input_display_popup[], mcc_st_get_input_ind_wait_state[],
    mcc_st_get_input_ind_wait_state2[], mcc_st_get_input_ind_keypad_locked[], mcc_st_processing_ind[],
    mcc_st_play_tone_ind[], mcc_st_play_tone_text[], mcc_st_play_tone_no_display[], mcc_st_set_default_duration[],
    mcc_st_check_call_present[], mcc_st_set_flag_audio_melody[], mcc_st_reset_flag_audio_melody[],
    mcc_st_tone_start[], mcc_st_audio_tone_dial_start[], mcc_st_audio_tone_call_busy_start[],
    mcc_st_audio_tone_congestion_start[], mcc_st_audio_tone_radio_ack_start[], mcc_st_audio_tone_call_dropped_start[],
    mcc_st_audio_tone_error_start[], mcc_st_audio_tone_call_waiting_start[], mcc_st_audio_tone_ringing_start[],
    mcc_st_audio_tone_beep_start[], mcc_st_audio_tone_positive_ack_start[], mcc_st_audio_tone_negative_ack_start[],
    mcc_st_buzzer_tone_dial_start[], mcc_st_buzzer_tone_call_busy_start[], mcc_st_buzzer_tone_congestion_start[],
    mcc_st_buzzer_tone_radio_ack_start[], mcc_st_buzzer_tone_call_dropped_start[], mcc_st_buzzer_tone_error_start[],
    mcc_st_buzzer_tone_call_waiting_start[], mcc_st_buzzer_tone_ringing_start[], mcc_st_buzzer_tone_beep_start[],
    mcc_st_buzzer_tone_positive_ack_start[], mcc_st_buzzer_tone_negative_ack_start[], mcc_st_audio_tone_start[],
    mcc_st_buzzer_tone_start[], mcc_st_vibe_start[], mcc_st_vibe_stop[], mcc_st_play_tone_rsp[], mcc_st_tone_stop[],
    mcc_st_audio_tone_stop[], mcc_st_buzzer_tone_stop[], mcc_st_select_item_ind[], mcc_st_free_selected_list[],
    mcc_st_item_selection[], mcc_st_send_selected_item[], mcc_st_select_item_ind_incall_rej[],
    mcc_st_setup_call_ind[], mcc_st_setup_call_ind2[], mcc_st_setup_no_response[], mcc_st_setup_confirmation_yes[],
    mcc_st_setup_call_check[], mcc_st_mmi_busy_on_call[], mcc_st_check_mpty_for_hold[], mcc_st_hold_mpty[],
    mcc_st_hold_active[], mcc_st_check_mpty_for_disconnect[], mcc_st_release_active[], mcc_st_release_held[],
    mcc_st_release_mpty_active[], mcc_st_release_mpty_held[], mcc_st_rjt_mmi_call_cleared_down[],
    mcc_st_setup_send_rsp[], mcc_st_write_alphaid2[], mcc_st_setup_confirmation_no[],
    mcc_st_setup_call_ind_keypad_locked[], mcc_st_end_call_ind[], mcc_st_mmi_call_cleared_down[],
    mcc_st_check_stk_async_ind[], mcc_st_async_disconnect_ind[], mcc_st_notification_ind[],
    mcc_st_notif_check_alphaid[], mcc_st_notif_notice[], mcc_st_notif_notice_shown[], mcc_st_notif_type_cmd[],
    mcc_st_send_ss[], mcc_st_send_ussd[], mcc_st_send_dtmf[], mcc_st_send_sm[], mcc_st_send_sm_cnf[],
    mcc_st_send_sm_err[], mcc_st_send_sm_cnf_report_rsp[], mcc_st_send_sm_err_report_rsp[],
    mcc_st_send_ss_cnf_report_rsp[], mcc_st_send_ss_err_report_rsp[], mcc_st_report_send_ss_sent[],
    mcc_st_report_send_ss_error[], mcc_st_refresh_ind[], mcc_st_refresh_popup[], mcc_st_sim_reset[],
    mcc_st_check_stk_for_refresh[], mcc_st_idle_wait_for_refresh[], mcc_st_set_up_idle_mode_text_ind[],
    mcc_st_remove_idle_text[], mcc_st_control_by_sim_ind[], mcc_st_control_popup[], mcc_st_popup_report_ind[],
    mcc_st_report_variable[], mcc_st_return_to_sending_screen[], mcc_st_report_error[],
    mcc_st_check_launch_browser_ind[], mcc_st_wap_check_busy[], mcc_st_launch_browser_ind[];

// ---------------------------------------------------------------- session and answers

// A command starts or joins the session: where it started (idle or a
// call), the framework's toolkit mark, the session and command flags.
ST_SCRIPT(mcc_st_session_active) = {
    If(IF_ST_SESSION_ACTIVE, 1, mcc_st_set_process_cmd_flag),
    Call(mcc_st_set_start_in_idle_flag),
    IfCall(IF_ST_CALL_PRESENT, 1, mcc_st_set_incall_flag),
    SessionMark(true),
    SetFlag(ST_FLAG_SESSION),
    Transf(mcc_st_set_process_cmd_flag),
};
ST_SCRIPT(mcc_st_set_start_in_idle_flag) = {
    If(IF_ST_CALL_PRESENT, 1, mcc_st_return_only),
    SetFlag(ST_FLAG_START_IDLE),
    Return(),
};
ST_SCRIPT(mcc_st_set_incall_flag) = {SetFlag(ST_FLAG_START_IN_CALL), Return()};
ST_SCRIPT(mcc_st_set_process_cmd_flag) = {SetFlag(ST_FLAG_COMMAND), Return()};
ST_SCRIPT(mcc_st_reset_process_cmd_flag) = {ClearFlag(ST_FLAG_COMMAND), Return()};
ST_SCRIPT(mcc_st_return_only) = {Return()};
// A command while another is being served: refused as screen busy with
// its own number (the copy of a command kind without its own refusal).
ST_SCRIPT(mcc_st_check_busy) = {
    If(IF_ST_CMD_IN_PROGRESS, 0, mcc_st_return_only),
    Ip(IP_ST_END_CALL),
    Transf(mcc_st_tr_screen_busy),
};
// Goes on only within a session.
ST_SCRIPT(mcc_st_check_stk) = {If(IF_ST_SESSION_ACTIVE, 0, mcc_st_exit), Return()};
// The End key ended the session (action 15): the command is answered so.
ST_SCRIPT(mcc_st_check_end_stk) = {
    If(IF_ST_TERM_BY_END, 1, mcc_st_tr_terminated_by_user),
    Return(),
};
ST_SCRIPT(mcc_st_exit) = {Exit()};
// Busy screens: another command while one is being served is refused
// with its own number.
ST_SCRIPT(mcc_st_display_text_busy) = {Ip(IP_ST_DISPLAY_TEXT_COMMAND_NUMBER), Transf(mcc_st_tr_screen_busy)};
ST_SCRIPT(mcc_st_inkey_busy) = {Ip(IP_ST_GET_INKEY_COMMAND_NUMBER), Transf(mcc_st_tr_screen_busy)};
ST_SCRIPT(mcc_st_input_busy) = {Ip(IP_ST_GET_INPUT_COMMAND_NUMBER), Transf(mcc_st_tr_screen_busy)};
ST_SCRIPT(mcc_st_tone_busy) = {Ip(IP_ST_PLAY_TONE_COMMAND_NUMBER), Transf(mcc_st_tr_screen_busy)};
ST_SCRIPT(mcc_st_select_item_busy) = {Ip(IP_ST_SELECT_ITEM_COMMAND_NUMBER), Transf(mcc_st_tr_screen_busy)};
// After an answer: "Please Wait" until the card's next command (which
// starts its own script from the framework's indication table).
ST_SCRIPT(mcc_st_idle_screen) = {
    Call(mcc_st_reset_process_cmd_flag),
    If(IF_ST_SESSION_ACTIVE, 0, mcc_st_session_not_active),
    Notice(TXT_ST_PLEASE_WAIT),
    If(IF_ST_CALL_PRESENT, 1, mcc_st_idle_wait_not_clear_context_in_call),
    Transf(mcc_st_idle_wait_not_clear_context),
};
ST_SCRIPT(mcc_st_session_not_active) = {Transf(mcc_st_exit_to_idle)};
ST_SCRIPT(mcc_st_idle_wait_not_clear_context) = {Exit()};
// In a call the call's stored screens stay under the toolkit's.
ST_SCRIPT(mcc_st_idle_wait_not_clear_context_in_call) = {Transf(mcc_st_idle_wait_not_clear_context)};
// The stored toolkit screens of a call go (action 17; each one's session
// ends with it).
ST_SCRIPT(mcc_st_idle_wait_clear_context) = {
    Task(TASK_ST_CHECK_CONTEXT),
    Transf(mcc_st_idle_wait_not_clear_context),
};
// The session's flags go; what the card announced of its menu stays.
ST_SCRIPT(mcc_st_set_flag_end_session) = {
    ClearFlag(static_cast<u16>(~(ST_FLAG_SETUP_MENU | ST_FLAG_MENU_REMOVED))),
    SessionMark(false),
    Return(),
};
ST_SCRIPT(mcc_st_exit_to_idle) = {Call(mcc_st_set_flag_end_session), Exit()};
ST_SCRIPT(mcc_st_return_to_idle_screen) = {Call(mcc_st_set_flag_end_session), I(MCC_EXIT_TO_ROOT)};
ST_SCRIPT(mcc_st_tr_backward_move) = {Bs(BSRP_ST_COMMAND_RJT, ST_TR_BACKWARD_MOVE), Transf(mcc_st_idle_screen)};
ST_SCRIPT(mcc_st_tr_terminated_by_user) = {
    Bs(BSRP_ST_COMMAND_RJT, ST_TR_TERMINATED_BY_USER),
    Transf(mcc_st_exit_to_idle),
};
ST_SCRIPT(mcc_st_tr_no_response) = {Bs(BSRP_ST_COMMAND_RJT, ST_TR_NO_RESPONSE), Transf(mcc_st_exit_to_idle)};
// Unable to process, no specific cause (a bad command's refusal).
ST_SCRIPT(mcc_st_tr_no_specific_cause) = {Bs(BSRP_ST_COMMAND_RJT, ST_TR_UNABLE), Transf(mcc_st_idle_screen)};
ST_SCRIPT(mcc_st_tr_unable_to_process) = {Transf(mcc_st_tr_no_specific_cause)};
ST_SCRIPT(mcc_st_tr_beyond_capability) = {
    Bs(BSRP_ST_COMMAND_RJT, ST_TR_BEYOND_CAPABILITIES),
    Transf(mcc_st_idle_screen),
};
// The screen the refused command interrupted comes back.
ST_SCRIPT(mcc_st_tr_screen_busy) = {Bs(BSRP_ST_COMMAND_RJT, ST_TR_SCREEN_BUSY), Transf(mcc_st_restore_stk)};
ST_SCRIPT(mcc_st_restore_stk) = {I(MCC_RESTORE_CTX, CT_BY_CALL), Exit()};
// Refused while the framework waits: nothing to come back to.
ST_SCRIPT(mcc_st_tr_screen_busy_and_exit) = {Bs(BSRP_ST_COMMAND_RJT, ST_TR_SCREEN_BUSY), Exit()};
ST_SCRIPT(mcc_st_tr_busy_on_call) = {Bs(BSRP_ST_COMMAND_RJT, ST_TR_BUSY_ON_CALL), Transf(mcc_st_idle_screen)};
// Refusals of a command no screen of this session serves.
ST_SCRIPT(mcc_st_rjt_mmi_busy_on_call) = {Bs(BSRP_ST_COMMAND_RJT, ST_TR_BUSY_ON_CALL), Transf(mcc_st_exit_to_idle)};
ST_SCRIPT(mcc_st_rjt_mmi_unable_to_process) = {Bs(BSRP_ST_COMMAND_RJT, ST_TR_UNABLE), Transf(mcc_st_exit_to_idle)};
ST_SCRIPT(mcc_st_tr_user_not_accepted) = {
    Bs(BSRP_ST_COMMAND_RJT, ST_TR_USER_NOT_ACCEPTED),
    Transf(mcc_st_idle_screen),
};
ST_SCRIPT(mcc_st_beyond_capabilities) = {Bs(BSRP_ST_COMMAND_RJT, ST_TR_BEYOND_CAPABILITIES), Exit()};
// The framework ends a session the user left (END, power key). A SEND
// SMS waiting for its outcome was answered already.
ST_SCRIPT(mcc_st_session_terminated) = {
    If(IF_ST_CMD_IN_PROGRESS, 0, mcc_st_exit_to_idle),
    If(IF_ST_TYPE_OF_COMMAND, 19, mcc_st_session_terminated_for_notif_ind),
    Transf(mcc_st_tr_terminated_by_user),
};
ST_SCRIPT(mcc_st_session_terminated_for_notif_ind) = {
    Call(mcc_st_reset_process_cmd_flag),
    Transf(mcc_st_exit_to_idle),
};
// No key for the framework's time: no response from the user.
ST_SCRIPT(mcc_st_no_action_timeout) = {
    StopMelody(),
    If(IF_ST_CMD_IN_PROGRESS, 1, mcc_st_process_timeout),
    Transf(mcc_st_exit_to_idle),
};
// A wait of a command ended without the user: a tone stops, the vibrator
// too, and the card hears there was no response.
ST_SCRIPT(mcc_st_process_timeout) = {
    StopMelody(),
    Task(TASK_ST_VIBE_OFF),
    Transf(mcc_st_tr_no_response),
};
// END SESSION: the list goes; in a call the call's screens come back.
ST_SCRIPT(mcc_st_end_session_ind) = {
    Ip(IP_ST_END_SESSION),
    Transf(mcc_st_call_menu_return_exit),
};
ST_SCRIPT(mcc_st_call_menu_return_exit) = {
    Task(TASK_ST_FREE_SELECTED_ITEM_LIST),
    If(IF_ST_CALL_PRESENT, 1, mcc_st_end_in_call),
    Transf(mcc_st_end_not_in_call),
};
ST_SCRIPT(mcc_st_end_in_call) = {Call(mcc_st_set_flag_end_session), Transf(mcc_st_call_menu_return)};
ST_SCRIPT(mcc_st_end_not_in_call) = {Transf(mcc_st_exit_to_idle)};
ST_SCRIPT(mcc_st_abort_session_ind) = {Ip(IP_ST_ABORT_SESSION), Transf(mcc_st_exit_to_idle)};
ST_SCRIPT(mcc_st_language_notification_ind) = {Ip(IP_ST_LANGUAGE_NOTIFICATION), Exit()};

// ---------------------------------------------------------------- main menu

ST_SCRIPT(mcc_st_main_menu) = {
    If(FL_ST_REMOVE_MENU, 1, mcc_st_not_available_pop_up),
    If(IF_ST_SETUP_MENU, 0, mcc_st_initialaing_pop_up),
    Transf(mcc_st_sat_check_active),
};
ST_SCRIPT(mcc_st_sat_check_active) = {
    If(IF_ST_TOOLKIT_USABLE, 0, mcc_st_not_available_pop_up),
    If(IF_ST_CALL_PRESENT, 1, mcc_st_sat_menu_in_call),
    Transf(mcc_st_sat_menu_in_no_call),
};
// The card's menu as a dynamic menu titled with its title; back leaves it.
ST_SCRIPT(mcc_st_sat_menu_in_no_call) = {
    SetFlag(ST_FLAG_START_NO_CALL | ST_FLAG_MENU_LIST),
    Task(TASK_ST_CREATE_MENU_LIST, 0),
    Title(TXT_ST_MENU_TITLE, 2),
    DynMenu(2),
    DynEnd(),
    OnLine(mcc_st_menu_selection),
    Transf(mcc_st_end_no_call_menu),
};
ST_SCRIPT(mcc_st_end_no_call_menu) = {ClearFlag(ST_FLAG_START_NO_CALL | ST_FLAG_MENU_LIST), Exit()};
// From the call's menu: the toolkit screens stored in the call go first;
// back returns to the call.
ST_SCRIPT(mcc_st_sat_menu_in_call) = {
    Call(mcc_st_check_context),
    SetFlag(ST_FLAG_START_IN_CALL),
    Task(TASK_ST_CREATE_MENU_LIST, 0),
    Title(TXT_ST_MENU_TITLE, 2),
    DynMenu(2),
    DynEnd(),
    OnLine(mcc_st_menu_selection),
    Transf(mcc_st_return_to_call_option),
};
ST_SCRIPT(mcc_st_check_context) = {Task(TASK_ST_CHECK_CONTEXT), Return()};
ST_SCRIPT(mcc_st_return_to_call_option) = {ClearFlag(ST_FLAG_START_IN_CALL), Transf(mcc_st_return_to_call_menu)};
// The call's screen takes over again.
ST_SCRIPT(mcc_st_return_to_call_menu) = {I(MCC_RESTORE_CTX, CT_INCALL), Exit()};
ST_SCRIPT(mcc_st_call_menu_return) = {ClearFlag(ST_FLAG_MENU_IN_CALL), Transf(mcc_st_return_to_call_menu)};
// Back to the card's menu (a session that ended at its first level).
ST_SCRIPT(mcc_st_return_menu) = {
    If(IF_ST_CALL_PRESENT, 1, mcc_st_return_to_main_menu_in_call),
    Transf(mcc_st_return_to_main_menu_not_in_call),
};
ST_SCRIPT(mcc_st_return_to_main_menu_in_call) = {
    Call(mcc_st_set_flag_end_session),
    Transf(mcc_st_sat_menu_in_call),
};
ST_SCRIPT(mcc_st_return_to_main_menu_not_in_call) = {
    Call(mcc_st_set_flag_end_session),
    Transf(mcc_st_sat_menu_in_no_call),
};
// A new SET UP MENU while the menu is open outside a session: the new one.
ST_SCRIPT(mcc_st_new_sat_menu_not_in_call) = {Transf(mcc_st_sat_menu_in_no_call)};
ST_SCRIPT(mcc_st_new_sat_menu_in_call) = {Transf(mcc_st_sat_menu_in_call)};
ST_SCRIPT(mcc_st_not_available_pop_up) = {Report(TXT_ST_NOT_AVAILABLE, REPORT_ERROR), Exit()};
ST_SCRIPT(mcc_st_initialaing_pop_up) = {Report(TXT_ST_INITIALIZING), Exit()};
ST_SCRIPT(mcc_st_popup_sim_busy) = {
    Report(TXT_ST_SIM_BUSY, REPORT_ERROR),
    Transf(mcc_st_exit_to_idle),
};
ST_SCRIPT(mcc_st_set_menu_flag_call) = {SetFlag(ST_FLAG_MENU_IN_CALL), Return()};
ST_SCRIPT(mcc_st_set_menu_flag_not_call) = {SetFlag(ST_FLAG_MENU_BY_USER), Return()};
ST_SCRIPT(mcc_st_menu_selection) = {
    SessionMark(true),
    SetFlag(ST_FLAG_SESSION),
    IfCall(IF_ST_CALL_PRESENT, 1, mcc_st_set_menu_flag_call),
    IfCall(IF_ST_CALL_PRESENT, 0, mcc_st_set_menu_flag_not_call),
    Task(TASK_ST_SET_INDEX, 0, 1),
    Bsrp(BSRP_ST_MENU_SELECTION_REQ, 0, mcc_st_popup_sim_busy),
    Notice(TXT_ST_PLEASE_WAIT),
    Exit(),
};
ST_SCRIPT(mcc_st_setup_menu_ind) = {
    SetFlag(ST_FLAG_SETUP_MENU),
    ClearFlag(ST_FLAG_MENU_REMOVED),
    Ip(IP_ST_SETUP_MENU),
    If(IF_ST_COMMAND_REFUSED, 1, mcc_st_tr_unable_to_process),
    SetFlag(ST_FLAG_NEW_SETUP_MENU),
    Bs(BSRP_ST_SETUP_MENU_RSP),
    If(IF_ST_SESSION_ACTIVE, 1, mcc_st_exit),
    If(IF_ST_START_NOCALL, 1, mcc_st_new_sat_menu_not_in_call),
    If(IF_ST_START_INCALL, 1, mcc_st_new_sat_menu_in_call),
    Exit(),
};
ST_SCRIPT(mcc_st_remove_menu_ind) = {
    Ip(IP_ST_REMOVE_MENU),
    Task(TASK_ST_FREE_SETUP_MENU_LIST),
    SetFlag(ST_FLAG_MENU_REMOVED),
    Bs(BSRP_ST_REMOVE_MENU_RSP),
    Exit(),
};

// ---------------------------------------------------------------- DISPLAY TEXT

ST_SCRIPT(mcc_st_display_text_ind) = {
    Call(mcc_st_check_display_text_ind),
    Call(mcc_st_session_active),
    Ip(IP_ST_DISPLAY_TEXT),
    If(IF_ST_COMMAND_REFUSED, 1, mcc_st_tr_unable_to_process),
    If(IF_ST_OPERATOR_TEXT_TWICE, 1, mcc_st_display_text_pass),
    Transf(mcc_st_display_text),
};
ST_SCRIPT(mcc_st_display_text) = {
    If(IF_ST_DISPLAY_TEXT_IMMED, 1, mcc_st_display_text_rsp),
    Confirm(TXT_ST_PROMPT_TEXT, SK_OK, SK_BACK),
    If(IF_ST_NO_RESPONSE_TIMEOUT, 1, mcc_st_display_text_timeout),
    TakeKey(),
    OnKey(K_END, mcc_st_tr_terminated_by_user),
    OnKey(K_RSOFT, mcc_st_tr_backward_move),
    OnKey(K_CLEAR, mcc_st_tr_backward_move),
    Transf(mcc_st_display_text_rsp),
};
ST_SCRIPT(mcc_st_check_display_text_ind) = {
    If(IF_ST_CMD_IN_PROGRESS, 1, mcc_st_display_text_busy),
    Return(),
};
ST_SCRIPT(mcc_st_display_text_pass) = {Transf(mcc_st_display_text_rsp)};
// No key for the wait: a text that clears itself is done, one that waits
// for the user had no response.
ST_SCRIPT(mcc_st_display_text_timeout) = {
    If(IF_ST_CLEAR, 0, mcc_st_display_text_with_delay),
    Transf(mcc_st_process_timeout),
};
// A text that clears itself, shown for its delay: answered as shown.
ST_SCRIPT(mcc_st_display_text_with_delay) = {Transf(mcc_st_display_text_rsp)};
ST_SCRIPT(mcc_st_display_text_rsp) = {Bs(BSRP_ST_DISPLAY_TEXT_RSP), Transf(mcc_st_idle_screen)};
// Kept until the framework's waiting state ends: answered busy.
ST_SCRIPT(mcc_st_display_text_ind_wait_state) = {
    Ip(IP_ST_DISPLAY_TEXT_COMMAND_NUMBER),
    Bs(BSRP_ST_COMMAND_RJT, ST_TR_SCREEN_BUSY),
    Exit(),
};
// The second waiting state: a command is being served.
ST_SCRIPT(mcc_st_display_text_ind_wait_state2) = {
    Ip(IP_ST_DISPLAY_TEXT_COMMAND_NUMBER),
    Transf(mcc_st_tr_screen_busy_and_exit),
};
ST_SCRIPT(mcc_st_check_display_text_ind_keypad_locked) = {
    Ip(IP_ST_DISPLAY_TEXT_COMMAND_NUMBER),
    Bs(BSRP_ST_COMMAND_RJT, ST_TR_SCREEN_BUSY),
    Exit(),
};

// ---------------------------------------------------------------- GET INKEY

ST_SCRIPT(mcc_st_get_inkey_ind) = {
    If(IF_ST_CMD_IN_PROGRESS, 1, mcc_st_inkey_busy),
    Call(mcc_st_session_active),
    Ip(IP_ST_GET_INKEY),
    If(IF_ST_COMMAND_REFUSED, 1, mcc_st_tr_unable_to_process),
    If(IF_ST_RESPONSE_FORMAT, 2, mcc_st_inkey_yes_no),
    If(IF_ST_RESPONSE_FORMAT, 0, mcc_st_inkey_number),
    Transf(mcc_st_inkey_alphanum),
};
ST_SCRIPT(mcc_st_inkey_yes_no) = {
    Confirm(TXT_ST_PROMPT_TEXT, SK_YES, SK_NO),
    If(IF_ST_NO_RESPONSE_TIMEOUT, 1, mcc_st_process_timeout),
    TakeKey(),
    OnKey(K_END, mcc_st_tr_terminated_by_user),
    OnKey(K_RSOFT, mcc_st_inkey_no),
    OnKey(K_CLEAR, mcc_st_tr_backward_move),
    Transf(mcc_st_inkey_yes),
};
ST_SCRIPT(mcc_st_inkey_yes) = {Bs(BSRP_ST_GET_INKEY_RSP, ST_INKEY_YES), Transf(mcc_st_idle_screen)};
ST_SCRIPT(mcc_st_inkey_no) = {Bs(BSRP_ST_GET_INKEY_RSP, ST_INKEY_NO), Transf(mcc_st_idle_screen)};
ST_SCRIPT(mcc_st_inkey_number) = {Task(TASK_ST_WRITE_EB, 0, 0), Transf(mcc_st_inkey_number_editor)};
ST_SCRIPT(mcc_st_inkey_number_editor) = {
    Height(ED_ST_NUMBER, 0),
    Prompt(),
    EditKeys(),
    Edit(ED_ST_NUMBER),
    Transf(mcc_st_inkey_number_operate_edit),
};
ST_SCRIPT(mcc_st_inkey_alphanum) = {
    Task(TASK_ST_WRITE_EB, 0, 0),
    If(IF_ST_RESPONSE_ALPHABET, UPV_ALPHABET_UCS2, mcc_st_inkey_alphanum_editor),
    Height(ED_ST_8BIT, 0),
    Prompt(),
    EditKeys(),
    Edit(ED_ST_8BIT),
    Transf(mcc_st_inkey_alphanum_operate_edit),
};
ST_SCRIPT(mcc_st_inkey_alphanum_editor) = {
    Height(ED_ST_UCS2, 0),
    Prompt(),
    EditKeys(),
    Edit(ED_ST_UCS2),
    Transf(mcc_st_inkey_alphanum_operate_edit),
};
// The key that ended an editor: END, back, the wait's end, or the answer.
ST_SCRIPT(mcc_st_inkey_number_operate_edit) = {
    If(IF_ST_NO_RESPONSE_TIMEOUT, 1, mcc_st_process_timeout),
    TakeKey(),
    OnKey(K_END, mcc_st_tr_terminated_by_user),
    OnKey(K_RSOFT, mcc_st_tr_backward_move),
    OnKey(K_CLEAR_HELD, mcc_st_tr_backward_move),
    Transf(mcc_st_inkey_ok),
};
ST_SCRIPT(mcc_st_inkey_alphanum_operate_edit) = {
    If(IF_ST_NO_RESPONSE_TIMEOUT, 1, mcc_st_process_timeout),
    TakeKey(),
    OnKey(K_END, mcc_st_tr_terminated_by_user),
    OnKey(K_RSOFT, mcc_st_tr_backward_move),
    OnKey(K_CLEAR_HELD, mcc_st_tr_backward_move),
    Transf(mcc_st_inkey_ok),
};
ST_SCRIPT(mcc_st_inkey_ok) = {
    If(IF_ST_INKEY_SHORT, 1, mcc_st_inkey_display_popup),
    Bs(BSRP_ST_GET_INKEY_RSP, ST_INKEY_TEXT),
    Transf(mcc_st_idle_screen),
};
// "Valid Length: 1", then the editor of the command's format again.
ST_SCRIPT(mcc_st_inkey_display_popup) = {
    Task(TASK_ST_SET_STR_INPUT_SHORT),
    Report(TXT_ST_POPUP, REPORT_ERROR),
    If(IF_ST_RESPONSE_FORMAT, 0, mcc_st_inkey_number),
    Transf(mcc_st_inkey_alphanum),
};
ST_SCRIPT(mcc_st_get_inkey_ind_keypad_locked) = {
    Ip(IP_ST_GET_INKEY_COMMAND_NUMBER),
    Bs(BSRP_ST_COMMAND_RJT, ST_TR_SCREEN_BUSY),
    Exit(),
};

// ---------------------------------------------------------------- GET INPUT

ST_SCRIPT(mcc_st_get_input_ind) = {
    If(IF_ST_CMD_IN_PROGRESS, 1, mcc_st_input_busy),
    Call(mcc_st_session_active),
    Ip(IP_ST_GET_INPUT),
    If(IF_ST_COMMAND_REFUSED, 1, mcc_st_tr_unable_to_process),
    If(IF_ST_RESPONSE_FORMAT, 0, mcc_st_input_number),
    Transf(mcc_st_input_alphanum),
};
ST_SCRIPT(mcc_st_input_number) = {
    Task(TASK_ST_WRITE_EB, 0, 1),
    If(IF_ST_HIDE_ENTRY, 1, mcc_st_pwd_editor),
    Transf(mcc_st_number_editor),
};
ST_SCRIPT(mcc_st_number_editor) = {
    Height(ED_ST_NUMBER, 1), Prompt(), EditKeys(), Edit(ED_ST_NUMBER), Transf(mcc_st_input_number_operate_edit),
};
ST_SCRIPT(mcc_st_pwd_editor) = {
    Height(ED_ST_PASSWORD, 1), Prompt(), EditKeys(), Edit(ED_ST_PASSWORD), Transf(mcc_st_input_number_operate_edit),
};
ST_SCRIPT(mcc_st_input_alphanum) = {Task(TASK_ST_WRITE_EB, 0, 1), Transf(mcc_st_input_alphanum_editor)};
ST_SCRIPT(mcc_st_input_alphanum_editor) = {
    If(IF_ST_HIDE_ENTRY, 1, mcc_st_pwd_editor),
    If(IF_ST_RESPONSE_ALPHABET, UPV_ALPHABET_UCS2, mcc_st_ucs2_editor),
    Transf(mcc_st_8bit_data_editor),
};
ST_SCRIPT(mcc_st_8bit_data_editor) = {
    Height(ED_ST_8BIT, 0), Prompt(), EditKeys(), Edit(ED_ST_8BIT), Transf(mcc_st_input_alphanum_operate_edit),
};
ST_SCRIPT(mcc_st_ucs2_editor) = {
    Height(ED_ST_UCS2, 0), Prompt(), EditKeys(), Edit(ED_ST_UCS2), Transf(mcc_st_input_alphanum_operate_edit),
};
ST_SCRIPT(mcc_st_input_number_operate_edit) = {
    If(IF_ST_NO_RESPONSE_TIMEOUT, 1, mcc_st_process_timeout),
    TakeKey(),
    OnKey(K_END, mcc_st_tr_terminated_by_user),
    OnKey(K_RSOFT, mcc_st_tr_backward_move),
    OnKey(K_CLEAR_HELD, mcc_st_tr_backward_move),
    Transf(mcc_st_input_ok),
};
ST_SCRIPT(mcc_st_input_alphanum_operate_edit) = {
    If(IF_ST_NO_RESPONSE_TIMEOUT, 1, mcc_st_process_timeout),
    TakeKey(),
    OnKey(K_END, mcc_st_tr_terminated_by_user),
    OnKey(K_RSOFT, mcc_st_tr_backward_move),
    OnKey(K_CLEAR_HELD, mcc_st_tr_backward_move),
    Transf(mcc_st_input_ok),
};
ST_SCRIPT(mcc_st_input_ok) = {
    If(IF_ST_INPUT_SHORT, 1, mcc_st_input_display_popup),
    Bs(BSRP_ST_GET_INPUT_RSP, 2),
    Transf(mcc_st_idle_screen),
};
// The framework's pop-up of a toolkit editor left too short: GET INKEY's
// or GET INPUT's.
ST_SCRIPT(mcc_st_editor_short_popup) = {
    If(IF_ST_TYPE_OF_COMMAND, 0x22, mcc_st_inkey_display_popup),
    Transf(mcc_st_input_display_popup),
};
ST_SCRIPT(mcc_st_input_display_popup) = {
    Task(TASK_ST_SET_STR_INPUT_SHORT),
    Report(TXT_ST_POPUP, REPORT_ERROR),
    If(IF_ST_RESPONSE_FORMAT, 0, mcc_st_input_number),
    Transf(mcc_st_input_alphanum),
};
ST_SCRIPT(mcc_st_get_input_ind_wait_state) = {
    Ip(IP_ST_GET_INPUT_COMMAND_NUMBER),
    Bs(BSRP_ST_COMMAND_RJT, ST_TR_SCREEN_BUSY),
    Exit(),
};
ST_SCRIPT(mcc_st_get_input_ind_wait_state2) = {
    Ip(IP_ST_GET_INPUT_COMMAND_NUMBER),
    Transf(mcc_st_tr_screen_busy_and_exit),
};
ST_SCRIPT(mcc_st_get_input_ind_keypad_locked) = {
    Ip(IP_ST_GET_INPUT_COMMAND_NUMBER),
    Bs(BSRP_ST_COMMAND_RJT, ST_TR_SCREEN_BUSY),
    Exit(),
};
ST_SCRIPT(mcc_st_processing_ind) = {
    Ip(IP_ST_PROCESSING),
    Notice(TXT_ST_PROCESSING),
    Bs(BSRP_ST_MORE_TIME_RSP),
    Exit(),
};

// ---------------------------------------------------------------- PLAY TONE

ST_SCRIPT(mcc_st_play_tone_ind) = {
    If(IF_ST_CMD_IN_PROGRESS, 1, mcc_st_tone_busy),
    Call(mcc_st_session_active),
    Ip(IP_ST_PLAY_TONE),
    If(IF_ST_COMMAND_REFUSED, 1, mcc_st_tr_unable_to_process),
    IfCall(IF_ST_DURATION, 0, mcc_st_set_default_duration),
    If(IF_ST_PLAY_TONE_ALPHAID_PRESENT, 1, mcc_st_play_tone_text),
    Transf(mcc_st_play_tone_no_display),
};
ST_SCRIPT(mcc_st_play_tone_text) = {Notice(TXT_ST_PROMPT_TEXT), Transf(mcc_st_check_call_present)};
ST_SCRIPT(mcc_st_play_tone_no_display) = {Transf(mcc_st_check_call_present)};
ST_SCRIPT(mcc_st_set_default_duration) = {Task(TASK_ST_SET_DEFAULT_PLAY_TIME, 0, DEFAULT_TONE_MS), Return()};
// In a speech call the tone goes through the audio path, otherwise the
// buzzer plays it (flag 0x0004).
ST_SCRIPT(mcc_st_check_call_present) = {
    IfCall(IF_ST_CALL_PRESENT, 1, mcc_st_set_flag_audio_melody),
    IfCall(IF_ST_CALL_PRESENT, 0, mcc_st_reset_flag_audio_melody),
    Transf(mcc_st_tone_start),
};
ST_SCRIPT(mcc_st_set_flag_audio_melody) = {ClearFlag(ST_FLAG_BUZZER), Return()};
ST_SCRIPT(mcc_st_reset_flag_audio_melody) = {SetFlag(ST_FLAG_BUZZER), Return()};
// Quiet mode: silent waits the tone's time, vibration only vibrates.
ST_SCRIPT(mcc_st_tone_start) = {
    SetFlag(ST_FLAG_TONE),
    If(IF_ST_QUIET_SILENT, 0, mcc_st_play_tone_rsp),
    If(IF_ST_QUIET_VIBRATE, 0, mcc_st_vibe_start),
    If(IF_ST_BUZZER_TONE, 1, mcc_st_buzzer_tone_start),
    Transf(mcc_st_audio_tone_start),
};
// Each GSM 11.14 tone has its script on each path; the unlisted ones play
// the beep.
ST_SCRIPT(mcc_st_audio_tone_dial_start) = {Melody(MEL_DIAL), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_audio_tone_call_busy_start) = {Melody(MEL_BUSY), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_audio_tone_congestion_start) = {Melody(MEL_CONGESTION), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_audio_tone_radio_ack_start) = {Melody(MEL_RADIO_ACK), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_audio_tone_call_dropped_start) = {Melody(MEL_DROPPED), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_audio_tone_error_start) = {Melody(MEL_ERROR), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_audio_tone_call_waiting_start) = {Melody(MEL_WAITING), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_audio_tone_ringing_start) = {Melody(MEL_RINGING), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_audio_tone_beep_start) = {Melody(MEL_BEEP), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_audio_tone_positive_ack_start) = {Melody(MEL_POSITIVE), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_audio_tone_negative_ack_start) = {Melody(MEL_NEGATIVE), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_buzzer_tone_dial_start) = {Buzzer(MEL_DIAL), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_buzzer_tone_call_busy_start) = {Buzzer(MEL_BUSY), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_buzzer_tone_congestion_start) = {Buzzer(MEL_CONGESTION), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_buzzer_tone_radio_ack_start) = {Buzzer(MEL_RADIO_ACK), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_buzzer_tone_call_dropped_start) = {Buzzer(MEL_DROPPED), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_buzzer_tone_error_start) = {Buzzer(MEL_ERROR), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_buzzer_tone_call_waiting_start) = {Buzzer(MEL_WAITING), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_buzzer_tone_ringing_start) = {Buzzer(MEL_RINGING), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_buzzer_tone_beep_start) = {Buzzer(MEL_BEEP), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_buzzer_tone_positive_ack_start) = {Buzzer(MEL_POSITIVE), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_buzzer_tone_negative_ack_start) = {Buzzer(MEL_NEGATIVE), Transf(mcc_st_play_tone_rsp)};
ST_SCRIPT(mcc_st_audio_tone_start) = {
    If(IF_ST_TONE, 1, mcc_st_audio_tone_dial_start),
    If(IF_ST_TONE, 2, mcc_st_audio_tone_call_busy_start),
    If(IF_ST_TONE, 3, mcc_st_audio_tone_congestion_start),
    If(IF_ST_TONE, 4, mcc_st_audio_tone_radio_ack_start),
    If(IF_ST_TONE, 5, mcc_st_audio_tone_call_dropped_start),
    If(IF_ST_TONE, 6, mcc_st_audio_tone_error_start),
    If(IF_ST_TONE, 7, mcc_st_audio_tone_call_waiting_start),
    If(IF_ST_TONE, 8, mcc_st_audio_tone_ringing_start),
    If(IF_ST_TONE, 17, mcc_st_audio_tone_positive_ack_start),
    If(IF_ST_TONE, 11, mcc_st_audio_tone_positive_ack_start),
    If(IF_ST_TONE, 18, mcc_st_audio_tone_negative_ack_start),
    If(IF_ST_TONE, 12, mcc_st_audio_tone_negative_ack_start),
    Transf(mcc_st_audio_tone_beep_start),
};
ST_SCRIPT(mcc_st_buzzer_tone_start) = {
    If(IF_ST_TONE, 1, mcc_st_buzzer_tone_dial_start),
    If(IF_ST_TONE, 2, mcc_st_buzzer_tone_call_busy_start),
    If(IF_ST_TONE, 3, mcc_st_buzzer_tone_congestion_start),
    If(IF_ST_TONE, 4, mcc_st_buzzer_tone_radio_ack_start),
    If(IF_ST_TONE, 5, mcc_st_buzzer_tone_call_dropped_start),
    If(IF_ST_TONE, 6, mcc_st_buzzer_tone_error_start),
    If(IF_ST_TONE, 7, mcc_st_buzzer_tone_call_waiting_start),
    If(IF_ST_TONE, 8, mcc_st_buzzer_tone_ringing_start),
    If(IF_ST_TONE, 17, mcc_st_buzzer_tone_positive_ack_start),
    If(IF_ST_TONE, 11, mcc_st_buzzer_tone_positive_ack_start),
    If(IF_ST_TONE, 18, mcc_st_buzzer_tone_negative_ack_start),
    If(IF_ST_TONE, 12, mcc_st_buzzer_tone_negative_ack_start),
    Transf(mcc_st_buzzer_tone_beep_start),
};
// Vibration only: the vibrator for the tone's time (or a key).
ST_SCRIPT(mcc_st_vibe_start) = {Task(TASK_ST_VIBE_ON), TimedKey(), Transf(mcc_st_vibe_stop)};
ST_SCRIPT(mcc_st_vibe_stop) = {Task(TASK_ST_VIBE_OFF), Transf(mcc_st_tone_stop)};
// The tone's time (or a key), then the stop on its path and the answer.
ST_SCRIPT(mcc_st_play_tone_rsp) = {TimedKey(), Transf(mcc_st_tone_stop)};
ST_SCRIPT(mcc_st_tone_stop) = {
    If(IF_ST_BUZZER_TONE, 1, mcc_st_buzzer_tone_stop),
    Transf(mcc_st_audio_tone_stop),
};
ST_SCRIPT(mcc_st_audio_tone_stop) = {
    StopMelody(),
    ClearFlag(ST_FLAG_TONE),
    Bs(BSRP_ST_PLAY_TONE_RSP),
    Transf(mcc_st_idle_screen),
};
ST_SCRIPT(mcc_st_buzzer_tone_stop) = {
    StopMelody(),
    ClearFlag(ST_FLAG_TONE | ST_FLAG_BUZZER),
    Bs(BSRP_ST_PLAY_TONE_RSP),
    Transf(mcc_st_idle_screen),
};

// ---------------------------------------------------------------- SELECT ITEM

ST_SCRIPT(mcc_st_select_item_ind) = {
    If(IF_ST_CMD_IN_PROGRESS, 1, mcc_st_select_item_busy),
    Call(mcc_st_session_active),
    Ip(IP_ST_SELECT_ITEM),
    If(IF_ST_COMMAND_REFUSED, 1, mcc_st_tr_unable_to_process),
    Task(TASK_ST_CREATE_MENU_LIST, 1),
    Title(TXT_ST_LIST_TITLE, 3),
    DynMenu(3),
    DynEnd(),
    OnLine(mcc_st_item_selection),
    Call(mcc_st_free_selected_list),
    Transf(mcc_st_tr_backward_move),
};
ST_SCRIPT(mcc_st_free_selected_list) = {Task(TASK_ST_FREE_SELECTED_ITEM_LIST), Return()};
ST_SCRIPT(mcc_st_item_selection) = {
    Task(TASK_ST_SET_INDEX, 1, 1),
    If(IF_ST_INCALL_SECOND_ITEM, 1, mcc_st_tr_backward_move),
    Transf(mcc_st_send_selected_item),
};
ST_SCRIPT(mcc_st_send_selected_item) = {
    Bs(BSRP_ST_SELECT_ITEM_RSP),
    Call(mcc_st_free_selected_list),
    Transf(mcc_st_idle_screen),
};
ST_SCRIPT(mcc_st_select_item_ind_incall_rej) = {
    Ip(IP_ST_SELECT_ITEM_COMMAND_NUMBER),
    Bs(BSRP_ST_COMMAND_RJT, ST_TR_BUSY_ON_CALL),
    Exit(),
};

// ---------------------------------------------------------------- SET UP CALL

ST_SCRIPT(mcc_st_setup_call_ind) = {
    Call(mcc_st_check_busy),
    Call(mcc_st_session_active),
    Ip(IP_ST_SETUP_CALL),
    If(IF_ST_COMMAND_REFUSED, 1, mcc_st_tr_unable_to_process),
    If(IF_ST_SETUP_CONFIRMATION, 0, mcc_st_setup_call_ind2),
    Confirm(TXT_ST_PROMPT_TEXT, SK_YES, SK_NO),
    If(IF_ST_NO_RESPONSE_TIMEOUT, 1, mcc_st_setup_no_response),
    TakeKey(),
    OnKey(K_END, mcc_st_setup_confirmation_no),
    OnKey(K_RSOFT, mcc_st_setup_confirmation_no),
    OnKey(K_CLEAR, mcc_st_setup_confirmation_no),
    Transf(mcc_st_setup_confirmation_yes),
};
ST_SCRIPT(mcc_st_setup_call_ind2) = {Transf(mcc_st_setup_confirmation_yes)};
// Unanswered, the call is not made.
ST_SCRIPT(mcc_st_setup_no_response) = {Task(TASK_ST_SET_IN_DTMF, 0, 0), Transf(mcc_st_tr_no_response)};
// Types 0 and 1 need no other call and a bearer list the handset takes;
// 2 and 3 put the other calls on hold, 4 and 5 release them.
ST_SCRIPT(mcc_st_setup_confirmation_yes) = {
    Task(TASK_ST_SET_IN_DTMF, 0, 0),
    If(IF_ST_SETUP_CALL_TYPE, 0, mcc_st_setup_call_check),
    If(IF_ST_SETUP_CALL_TYPE, 2, mcc_st_check_mpty_for_hold),
    If(IF_ST_SETUP_CALL_TYPE, 4, mcc_st_check_mpty_for_disconnect),
    Transf(mcc_st_setup_send_rsp),
};
ST_SCRIPT(mcc_st_setup_call_check) = {
    If(IF_ST_CALL_PRESENT, 1, mcc_st_mmi_busy_on_call),
    Transf(mcc_st_setup_send_rsp),
};
ST_SCRIPT(mcc_st_mmi_busy_on_call) = {Task(TASK_ST_SET_IN_DTMF, 0, 0), Transf(mcc_st_tr_busy_on_call)};
// The active multiparty or the active call on hold (the call module's
// requests); refused, the card hears busy on call.
ST_SCRIPT(mcc_st_check_mpty_for_hold) = {
    InState(CALL_MPTY_ACTIVE, mcc_st_hold_mpty),
    InState(CALL_ACTIVE, mcc_st_hold_active),
    Transf(mcc_st_setup_send_rsp),
};
ST_SCRIPT(mcc_st_hold_mpty) = {
    CalTask(TASK_CAL_SET_MPTY_CALL_ID),
    CalBsrp(BSRP_CAL_MPTY, CAL_MPTY_HOLD, mcc_st_rjt_mmi_busy_on_call),
    Transf(mcc_st_setup_send_rsp),
};
ST_SCRIPT(mcc_st_hold_active) = {
    CalTask(TASK_CAL_SET_CALL_ID, CALL_ACTIVE),
    CalBsrp(BSRP_CAL_HOLD, 0, mcc_st_rjt_mmi_busy_on_call),
    Transf(mcc_st_setup_send_rsp),
};
// Every other call released, one at a time (its entry cleared on the
// confirmation), before the answer.
ST_SCRIPT(mcc_st_check_mpty_for_disconnect) = {
    InState(CALL_ACTIVE, mcc_st_release_active),
    InState(CALL_HELD, mcc_st_release_held),
    InState(CALL_MPTY_ACTIVE, mcc_st_release_mpty_active),
    InState(CALL_MPTY_HELD, mcc_st_release_mpty_held),
    Transf(mcc_st_setup_send_rsp),
};
ST_SCRIPT(mcc_st_release_active) = {
    CalTask(TASK_CAL_SET_CALL_ID, CALL_ACTIVE),
    CalBsrp(BSRP_CAL_DISCONNECT, 0, mcc_st_rjt_mmi_call_cleared_down),
    CalTask(TASK_CAL_INIT_CALL_ENTRY, 0, 1),
    Transf(mcc_st_check_mpty_for_disconnect),
};
ST_SCRIPT(mcc_st_release_held) = {
    CalTask(TASK_CAL_SET_CALL_ID, CALL_HELD),
    CalBsrp(BSRP_CAL_DISCONNECT, 0, mcc_st_rjt_mmi_call_cleared_down),
    CalTask(TASK_CAL_INIT_CALL_ENTRY, 0, 1),
    Transf(mcc_st_check_mpty_for_disconnect),
};
ST_SCRIPT(mcc_st_release_mpty_active) = {
    CalTask(TASK_CAL_SET_CALL_ID, CALL_MPTY_ACTIVE),
    CalBsrp(BSRP_CAL_DISCONNECT, 0, mcc_st_rjt_mmi_call_cleared_down),
    CalTask(TASK_CAL_INIT_CALL_ENTRY, 0, 1),
    Transf(mcc_st_check_mpty_for_disconnect),
};
ST_SCRIPT(mcc_st_release_mpty_held) = {
    CalTask(TASK_CAL_SET_CALL_ID, CALL_MPTY_HELD),
    CalBsrp(BSRP_CAL_DISCONNECT, 0, mcc_st_rjt_mmi_call_cleared_down),
    CalTask(TASK_CAL_INIT_CALL_ENTRY, 0, 1),
    Transf(mcc_st_check_mpty_for_disconnect),
};
// A release the network refused: the card's call cannot be made.
ST_SCRIPT(mcc_st_rjt_mmi_call_cleared_down) = {
    Bs(BSRP_ST_COMMAND_RJT, ST_TR_BUSY_ON_CALL),
    Transf(mcc_st_exit_to_idle),
};
// The card's second alpha identifier for the call's screens, the answer.
ST_SCRIPT(mcc_st_setup_send_rsp) = {
    Call(mcc_st_write_alphaid2),
    Bs(BSRP_ST_SETUP_RSP),
    ClearFlag(ST_FLAG_COMMAND),
    Exit(),
};
ST_SCRIPT(mcc_st_write_alphaid2) = {Task(TASK_ST_WRITE_EB, 5), Return()};
ST_SCRIPT(mcc_st_setup_confirmation_no) = {
    Task(TASK_ST_SET_IN_DTMF, 0, 0),
    If(IF_ST_SETUP_TYPE_OF_COMMAND, 16, mcc_st_tr_user_not_accepted),
    Transf(mcc_st_tr_terminated_by_user),
};
ST_SCRIPT(mcc_st_setup_call_ind_keypad_locked) = {
    Ip(IP_ST_SETUP_CALL),
    Bs(BSRP_ST_COMMAND_RJT, ST_TR_SCREEN_BUSY),
    Exit(),
};
ST_SCRIPT(mcc_st_end_call_ind) = {Ip(IP_ST_END_CALL), Exit()};
// The toolkit's call cleared before it was set up: the toolkit is told.
ST_SCRIPT(mcc_st_mmi_call_cleared_down) = {
    Bs(BSRP_ST_SETUP_CALL_TERM_REQ),
    Task(TASK_ST_SET_IN_DTMF, 0, 0),
    Transf(mcc_st_exit_to_idle),
};
// A call's disconnection during a session: the toolkit's own call (SET UP
// CALL served) is reported cleared; others leave the session as it is.
ST_SCRIPT(mcc_st_check_stk_async_ind) = {Call(mcc_st_check_stk), Transf(mcc_st_async_disconnect_ind)};
ST_SCRIPT(mcc_st_async_disconnect_ind) = {
    Ip(IP_ST_DISCONNECT),
    If(IF_ST_TYPE_OF_COMMAND, 0x10, mcc_st_mmi_call_cleared_down),
    Exit(),
};

// ---------------------------------------------------------------- notifications

ST_SCRIPT(mcc_st_notification_ind) = {
    Call(mcc_st_check_busy),
    Call(mcc_st_session_active),
    Ip(IP_ST_NOTIFICATION),
    If(IF_ST_COMMAND_REFUSED, 1, mcc_st_tr_unable_to_process),
    Bs(BSRP_ST_NOTIFICATION_RSP),
    Transf(mcc_st_notif_check_alphaid),
};
ST_SCRIPT(mcc_st_notif_check_alphaid) = {Call(mcc_st_notif_notice), Transf(mcc_st_notif_type_cmd)};
// The alpha text or "Sending"; an alpha identifier given empty asks for
// no screen.
ST_SCRIPT(mcc_st_notif_notice) = {
    If(IF_ST_DISPLAY_ALPHA_TEXT, 1, mcc_st_notif_notice_shown),
    If(IF_ST_ALPHAID_PRESENT, 0, mcc_st_return_only),
    Transf(mcc_st_notif_notice_shown),
};
ST_SCRIPT(mcc_st_notif_notice_shown) = {Notice(TXT_ST_PROMPT_TEXT), Return()};
ST_SCRIPT(mcc_st_notif_type_cmd) = {
    If(IF_ST_TYPE_OF_COMMAND, 19, mcc_st_send_sm),
    If(IF_ST_TYPE_OF_COMMAND, 17, mcc_st_send_ss),
    If(IF_ST_TYPE_OF_COMMAND, 18, mcc_st_send_ussd),
    If(IF_ST_TYPE_OF_COMMAND, 20, mcc_st_send_dtmf),
    Call(mcc_st_reset_process_cmd_flag),
    Exit(),
};
// SEND SS and USSD: their outcomes reach the report scripts.
ST_SCRIPT(mcc_st_send_ss) = {Call(mcc_st_reset_process_cmd_flag), Exit()};
ST_SCRIPT(mcc_st_send_ussd) = {Transf(mcc_st_send_ss)};
// SEND DTMF: the call's timer gives way to the sending screen until the
// session ends.
ST_SCRIPT(mcc_st_send_dtmf) = {Task(TASK_ST_SET_IN_DTMF, 0, 1), Call(mcc_st_reset_process_cmd_flag), Exit()};
// SEND SMS: the toolkit's confirmation or error is reported back.
ST_SCRIPT(mcc_st_send_sm) = {
    Bsrp(BSRP_ST_SEND_SM_WAIT, 0, mcc_st_send_sm_err),
    Transf(mcc_st_send_sm_cnf),
};
ST_SCRIPT(mcc_st_send_sm_cnf) = {Bs(BSRP_ST_REPORT_RSP, 0), Transf(mcc_st_idle_screen)};
ST_SCRIPT(mcc_st_send_sm_err) = {Bs(BSRP_ST_REPORT_RSP, 2), Transf(mcc_st_idle_screen)};
ST_SCRIPT(mcc_st_send_sm_cnf_report_rsp) = {Bs(BSRP_ST_REPORT_RSP, 0), Exit()};
ST_SCRIPT(mcc_st_send_sm_err_report_rsp) = {Bs(BSRP_ST_REPORT_RSP, 2), Exit()};
ST_SCRIPT(mcc_st_send_ss_cnf_report_rsp) = {Bs(BSRP_ST_REPORT_RSP, 0), Exit()};
ST_SCRIPT(mcc_st_send_ss_err_report_rsp) = {Bs(BSRP_ST_REPORT_RSP, 2), Exit()};
ST_SCRIPT(mcc_st_report_send_ss_sent) = {Bs(BSRP_ST_REPORT_RSP, 0), Exit()};
ST_SCRIPT(mcc_st_report_send_ss_error) = {Bs(BSRP_ST_REPORT_RSP, 2), Exit()};

// ---------------------------------------------------------------- refresh, idle text, reports

ST_SCRIPT(mcc_st_refresh_ind) = {
    Ip(IP_ST_REFRESH),
    If(IF_ST_REFRESH_TYPE, 1, mcc_st_refresh_popup),
    Task(TASK_ST_REMOVE_IDLE_TEXT),
    IdleTextMark(false),
    Transf(mcc_st_refresh_popup),
};
ST_SCRIPT(mcc_st_refresh_popup) = {
    Task(TASK_ST_REFRESH_DONE),
    Notice(TXT_ST_SIM_REFRESHING),
    If(IF_ST_REFRESH_TYPE, 4, mcc_st_sim_reset),
    Exit(),
};
// A SIM reset ends the session and drops the menu until the card sends it again.
ST_SCRIPT(mcc_st_sim_reset) = {
    Task(TASK_ST_CLEAR_SETUP_MENU),
    Task(TASK_ST_FREE_SETUP_MENU_LIST),
    ClearFlag(ST_FLAG_SETUP_MENU),
    Transf(mcc_st_exit_to_idle),
};
// The refresh's confirmation: within a session, its next command.
ST_SCRIPT(mcc_st_check_stk_for_refresh) = {Call(mcc_st_check_stk), Transf(mcc_st_idle_wait_for_refresh)};
ST_SCRIPT(mcc_st_idle_wait_for_refresh) = {
    If(IF_ST_CMD_IN_PROGRESS, 1, mcc_st_exit),
    Notice(TXT_ST_PLEASE_WAIT),
    Exit(),
};
ST_SCRIPT(mcc_st_set_up_idle_mode_text_ind) = {
    Ip(IP_ST_SET_UP_IDLE_MODE_TEXT),
    If(IF_ST_REMOVE_IDLE_TEXT, 1, mcc_st_remove_idle_text),
    IdleTextMark(true),
    Exit(),
};
ST_SCRIPT(mcc_st_remove_idle_text) = {Task(TASK_ST_REMOVE_IDLE_TEXT), IdleTextMark(false), Exit()};
ST_SCRIPT(mcc_st_control_by_sim_ind) = {
    Ip(IP_ST_CONTROL_BY_SIM),
    If(IF_ST_DISPLAY_ALPHA_TEXT, 0, mcc_st_control_popup),
    Exit(),
};
ST_SCRIPT(mcc_st_control_popup) = {Report(TXT_ST_POPUP), Exit()};
ST_SCRIPT(mcc_st_popup_report_ind) = {
    Ip(IP_ST_REPORT),
    If(IF_ST_TYPE_OF_REPORT, 0, mcc_st_report_variable),
    Transf(mcc_st_report_error),
};
// A report of success: a sending screen goes back to it, else nothing.
ST_SCRIPT(mcc_st_report_variable) = {
    If(IF_ST_TYPE_OF_COMMAND, 19, mcc_st_return_to_sending_screen),
    Exit(),
};
ST_SCRIPT(mcc_st_return_to_sending_screen) = {Call(mcc_st_notif_notice), Exit()};
ST_SCRIPT(mcc_st_report_error) = {Report(TXT_ST_ERROR, REPORT_ERROR), Bs(BSRP_ST_REPORT_RSP, 2), Exit()};

// ---------------------------------------------------------------- browser

ST_SCRIPT(mcc_st_check_launch_browser_ind) = {
    Ip(IP_ST_LAUNCH_BROWSER_COMMAND_NUMBER),
    Call(mcc_st_wap_check_busy),
    Transf(mcc_st_launch_browser_ind),
};
// During a call the browser cannot start.
ST_SCRIPT(mcc_st_wap_check_busy) = {If(IF_ST_CALL_PRESENT, 1, mcc_st_tr_busy_on_call), Return()};
ST_SCRIPT(mcc_st_launch_browser_ind) = {Ip(IP_ST_LAUNCH_BROWSER), Bs(BSRP_ST_LAUNCH_BROWSER_RSP), Exit()};
