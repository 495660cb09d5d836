// Call scripts: dialling and the outgoing-call screen, the incoming-call
// screens and their keys, automatic retry and redial, and the common
// scripts.
#include "cal6scr.h"
#include "aoc.h"
#include "at.h"
#include "st.h"

using namespace calscr;

extern const t_mcc mcc_dir_search_call_name[], mcc_dir_lnd_update[], mcc_dir_nonsearch_lnd_update[],
    mcc_dir_lnr_update[], mcc_dir_call_origins_off[];

extern const t_mcc mcc_call_mo_setup_invalid[], mcc_call_invalid_3rd_call[], mcc_call_mo_setup_err[],
    mcc_call_mo_setup_err_display[], mcc_call_mo_setup_modified_accept[], mcc_call_mo_call_inform_stk[],
    mcc_call_check_phonebook_outgoing_call[], mcc_call_non_check_phonebook[], mcc_call_mo_setup_sos[],
    mcc_call_end_mo_setup_user[], mcc_call_mo_setup_not_available[], mcc_call_setup_rjt[],
    mcc_call_show_outgoing[], mcc_call_init_show_outgoing_call[], mcc_call_search_name[],
    mcc_call_user_alert_ind_process[], mcc_call_show_incoming_data_fax[], mcc_call_show_data_fax_getkey[],
    mcc_call_accept_progressing_display[], mcc_call_answer_data_fax[], mcc_call_reject_data_fax[],
    mcc_call_at_state_inactive[], mcc_call_at_state_idle[], mcc_call_display_cli_mo[], mcc_call_disp_incoming_data_fax[],
    mcc_call_title_incoming_data[], mcc_call_title_incoming_fax[], mcc_call_disp_incoming_call_text[], mcc_call_mo_connect_ind_data[],
    mcc_call_answer_cnf[], mcc_call_retry_outgoing_call[], mcc_call_restart_retry_timer[],
    mcc_call_start_autoredial_mode[], mcc_call_add_blacklist[], mcc_call_handlingkey_in_redialmode[],
    mcc_call_display_autoredial_mode[], mcc_call_stop_autoredial_mode[], mcc_call_check_emerg[],
    mcc_call_set_udub_incoming_call[], mcc_call_wait_keyhandling[], mcc_call_3rd_call_keyhandling[],
    mcc_call_mo_setup_retry_call[], mcc_call_set_retrying_call[], mcc_call_hold_mo_call_err[],
    mcc_call_disp_incoming_call[], mcc_call_mo_alert_ind_collision[], mcc_call_waiting[],
    mcc_call_accept_wait_put_one_hold[], mcc_call_accept_wait_put_mpty_hold[], mcc_call_redial_again[],
    mcc_call_no_sos_call[], mcc_call_end_mt_waiting[], mcc_call_send_dtmf_screen_after_connection[],
    mcc_call_set_call_id_mt_waiting[], mcc_call_restore_setup_or_none[], mcc_call_incoming_keyhandling_anykey[],
    mcc_call_incoming_call_keyhandling_not_anykey[], mcc_call_ringer_volume_up[], mcc_call_ringer_volume_down[],
    mcc_call_speaker_volume_up[], mcc_call_speaker_volume_down[],
    mcc_call_start_answer_timer[], mcc_call_stop_answer_timer[],
    mcc_call_disp_wait[], mcc_call_show_outgoing_call_get_key[], mcc_call_incoming_call_keyhandling_in_datacall[],
    mcc_call_wait_keyhandling_anykey_answer[], mcc_call_wait_keyhandling_not_anykey_answer[];

// ---------------------------------------------------------------- common

CAL_SCRIPT(mcc_call_return) = {Return()};
CAL_SCRIPT(mcc_call_exit) = {Exit()};
CAL_SCRIPT(mcc_return_save_context) = {Return()};
CAL_SCRIPT(mcc_outgoing_call_dtmf) = {Return()};

// Back to the screen of the remaining calls, or to the idle screen.
CAL_SCRIPT(mcc_call_check_restore_context) = {
    Task(TASK_CAL_SET_CALL_PRESENT_CONDITION),
    If(IF_CAL_SET_CALL_PRESENT, 15, mcc_call_restore_setup_or_none),
    Transf(mcc_call_show_calls),
};
// No speech call in progress: a speech call being dialled or ringing keeps
// its screen; a PC's data or fax call goes back to the AT prompt's screen
// (the in-call flag stays until its connection starts or it ends); without
// any the in-call state ends.
const t_mcc mcc_call_restore_setup_or_none[] = {
    If(IF_CAL_SPEECHCALL_EXISTS, CALL_MO_SETUP_STATE, mcc_call_show_outgoing_call),
    If(IF_CAL_SPEECHCALL_EXISTS, CALL_MT_ALERT_STATE, mcc_call_show_incoming_call),
    {MCC_IF, SG_AT, AT_IF_AT_CALL_SCREEN, 0, 0, mcc_at_back_to_at_screen, 0},
    Transf(mcc_call_no_calls),
};

CAL_SCRIPT(mcc_call_clear_display) = {Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_back_to_call) = {Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_back_to_call_screen) = {Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_retmenu) = {Task(TASK_CAL_SET_MENU_NAVIGATION, 0), Transf(mcc_call_check_restore_context)};

// The settings' ring alert (melody, vibration or both) and its stop.
constexpr u16 SET_TASK_RING_ALERT = 6, SET_TASK_STOP_VIBRATION = 33;
CAL_SCRIPT(mcc_call_stop_melody) = {
    I(MCC_STOPMELODY),
    I(MCC_TASK, SG_SET, SET_TASK_STOP_VIBRATION),
    Task(TASK_CAL_STOP_RINGTONE, 1),
    Return(),
};
CAL_SCRIPT(mcc_call_stop_oki_melody) = {I(MCC_STOPMELODY), Return()};

CAL_SCRIPT(mcc_call_not_available_report) = {Report(TXT_NOT_AVAILABLE), Transf(mcc_call_check_restore_context)};

// An error reply of a call operation: its text, then the calls again.
CAL_SCRIPT(mcc_call_general_err) = {
    Task(TASK_CAL_SET_MENU_NAVIGATION, 0),
    ReportBuffer(),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_call_general_err_for_disconnect) = {
    Task(TASK_CAL_DISCONNECTING_CALL, 0),
    ReportBuffer(),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_call_restore_aoc) = {Return()};
// A cost indication for the shown active call: the remaining credit
// redrawn while the call screen shows the running time.
CAL_SCRIPT(mcc_call_update_call_show_active_with_cost) = {
    {MCC_IF, SG_AOC, 8, 1, 1, mcc_aoc_cost_display_on_main, 0},
    Return(),
};

CAL_SCRIPT(mcc_call_set_call_id_active) = {Task(TASK_CAL_SET_CALL_ID, CALL_ACTIVE_STATE), Return()};
CAL_SCRIPT(mcc_call_set_call_id_held) = {Task(TASK_CAL_SET_CALL_ID, CALL_ONHOLD_STATE), Return()};
CAL_SCRIPT(mcc_call_set_call_id_mt_setup) = {Task(TASK_CAL_SET_CALL_ID, CALL_MT_SETUP_STATE), Return()};
CAL_SCRIPT(mcc_call_set_call_id_mt_waiting) = {Task(TASK_CAL_SET_CALL_ID, CALL_MT_WAITING_STATE), Return()};
CAL_SCRIPT(mcc_call_set_call_id_mo_setup) = {Task(TASK_CAL_SET_CALL_ID, CALL_MO_SETUP_STATE), Return()};
CAL_SCRIPT(mcc_call_set_call_id_mt_alert) = {Task(TASK_CAL_SET_CALL_ID, CALL_MT_ALERT_STATE), Return()};
CAL_SCRIPT(mcc_call_set_call_id_wating) = {Task(TASK_CAL_SET_CALL_ID, CALL_WAITING_STATE), Return()};

// ---------------------------------------------------------------- dialling

// Entered with the dialled string in the edit buffer's entry 1; a service
// string goes to the supplementary services module.
extern const t_mcc mcc_ss_dial_string[];
CAL_SCRIPT(mcc_call_mo_setup) = {
    If(IF_CAL_SS_STRING, 0, mcc_ss_dial_string),
    Transf(mcc_call_check_new_call),
};

CAL_SCRIPT(mcc_call_check_new_call) = {
    Task(TASK_CAL_END_DIAL_EDITOR),
    If(IF_CAL_MO_SETUP_VALID, 0, mcc_call_mo_setup_invalid),
    Task(TASK_CAL_SET_CALL_PRESENT_CONDITION),
    Task(TASK_CAL_SET_CALL_ID, CALL_IDLE_STATE),
    If(IF_CAL_SET_CALL_PRESENT, 0, mcc_call_hold_mo_call),
    If(IF_CAL_SET_CALL_PRESENT, 3, mcc_call_hold_mo_call),
    If(IF_CAL_SET_CALL_PRESENT, 6, mcc_call_mpty_hold_mo_call),
    If(IF_CAL_SET_CALL_PRESENT, 10, mcc_call_mpty_hold_mo_call),
    If(IF_CAL_SET_CALL_PRESENT, 2, mcc_call_invalid_3rd_call),
    If(IF_CAL_SET_CALL_PRESENT, 5, mcc_call_invalid_3rd_call),
    If(IF_CAL_SET_CALL_PRESENT, 8, mcc_call_invalid_3rd_call),
    If(IF_CAL_SET_CALL_PRESENT, 9, mcc_call_invalid_3rd_call),
    If(IF_CAL_SET_CALL_PRESENT, 12, mcc_call_invalid_3rd_call),
    If(IF_CAL_SET_CALL_PRESENT, 13, mcc_call_invalid_3rd_call),
    Transf(mcc_call_mo_start_call),
};

// Refused before the call starts: the phonebook's origin of the call goes too.
CAL_SCRIPT(mcc_call_mo_setup_invalid) = {
    Call(mcc_dir_call_origins_off),
    Report(TXT_CHECK_NUMBER),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_call_invalid_3rd_call) = {
    Call(mcc_dir_call_origins_off),
    Report(TXT_3RD_CALL),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_call_hold_mo_call_err) = {Call(mcc_dir_call_origins_off), Transf(mcc_call_general_err)};

// The active call is held without a report; the dial string is kept over
// the hold's reply.
CAL_SCRIPT(mcc_call_hold_mo_call) = {
    Task(TASK_CAL_SS_EDITOR_BUFF, 1),
    Task(TASK_CAL_SET_CALL_ID, CALL_ACTIVE_STATE),
    Bsrp(BSRP_CAL_HOLD, 0, mcc_call_hold_mo_call_err),
    Task(TASK_CAL_SS_EDITOR_BUFF, 0),
    Transf(mcc_call_mo_start_call),
};
CAL_SCRIPT(mcc_call_mpty_hold_mo_call) = {
    Task(TASK_CAL_SS_EDITOR_BUFF, 1),
    Task(TASK_CAL_SET_MPTY_CALL_ID, 0),
    Bsrp(BSRP_CAL_MPTY, CAL_MPTY_HOLD, mcc_call_hold_mo_call_err),
    Task(TASK_CAL_SS_EDITOR_BUFF, 0),
    Transf(mcc_call_mo_start_call),
};

// The dialled number named from the phonebook, then logged as dialled; an
// emergency call is neither (it may go before the PIN, with no phonebook).
CAL_SCRIPT(mcc_call_check_phonebook_outgoing_call) = {
    If(IF_CAL_IS_EMERGENCY, 1, mcc_call_return),
    Task(TASK_CAL_SET_NUM_FOR_SEARCH, 1),
    Call(mcc_dir_search_call_name),
    Call(mcc_dir_lnd_update),
    Return(),
};
// Dialled from a list: the name is known, only the log is written.
CAL_SCRIPT(mcc_call_non_check_phonebook) = {
    If(IF_CAL_IS_EMERGENCY, 1, mcc_call_return),
    Call(mcc_dir_nonsearch_lnd_update),
    Return(),
};

CAL_SCRIPT(mcc_call_mo_start_call) = {
    Task(TASK_CAL_WAKE_LCD),
    InCallOn(),
    Task(TASK_CAL_SET_CALL_ID, CALL_IDLE_STATE),
    If(IF_CAL_SEARCH_PB_NEEDED, 0, mcc_call_check_phonebook_outgoing_call, 1),
    Else(mcc_call_non_check_phonebook, 1),
    Task(TASK_CAL_ATTACH_ONNETWORK, 0),
    ClearAll(),
    Indicators(),
    CAL_LINE(2, TXT_CONNECTING),
    Show(),
    Bsrp(BSRP_CAL_MO_SETUP, 2, mcc_call_mo_setup_err),
    Task(TASK_CAL_SET_CALL_ID, CALL_MO_SETUP_STATE),
    Task(TASK_CAL_SET_NUM_FOR_SEARCH, 0),
    Task(TASK_CAL_SET_NAME_FROM_PHONEBOOK),
    Transf(mcc_call_show_outgoing_call),
};

// Set-up refused: a retried call ends its retry, a call the SIM changed is
// sent as changed or handed back, others show their error text.
CAL_SCRIPT(mcc_call_mo_setup_err) = {
    If(IF_CAL_RETRY_NEED, 1, mcc_call_end_retry_fail),
    If(IF_CAL_STK_MODIFIED_CALL, 1, mcc_call_mo_setup_modified_accept),
    If(IF_CAL_STK_MODIFIED_CALL, 2, mcc_call_mo_setup_not_available),
    Transf(mcc_call_mo_setup_err_display),
};
CAL_SCRIPT(mcc_call_mo_setup_err_display) = {
    ReportBuffer(),
    Call(mcc_call_mo_call_inform_stk),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_call_mo_call_inform_stk) = {
    I(MCC_IF, SG_CALL, IF_CAL_INITIATED_BY, 0, 0, nullptr),
    I(MCC_ELSE, 0, 0, 0, 0, mcc_call_return),
    BsOf(SG_ST, 11),
    Return(),
};
CAL_SCRIPT(mcc_call_mo_setup_modified_accept) = {
    Report(TXT_CALL_MODIFIED),
    Bsrp(BSRP_CAL_MO_SETUP, 1, mcc_call_mo_setup_err),
    Task(TASK_CAL_SET_CALL_ID, CALL_MO_SETUP_STATE),
    Transf(mcc_call_show_outgoing_call),
};
CAL_SCRIPT(mcc_call_mo_setup_modified_reject) = {Transf(mcc_call_mo_setup_not_available)};
CAL_SCRIPT(mcc_call_mo_setup_not_available) = {
    Report(TXT_NOT_AVAILABLE),
    Transf(mcc_st_beyond_capabilities),
};

// Only emergency calls are allowed: the supervisor says whether the
// number is one.
CAL_SCRIPT(mcc_call_mo_setup_sos) = {
    Task(TASK_CAL_SS_EDITOR_BUFF, 1),
    Bsrp(BSRP_CAL_CHECK_EMERGENCY, 0, mcc_call_no_sos_call),
    Task(TASK_CAL_SS_EDITOR_BUFF, 0),
    Transf(mcc_call_check_emerg),
};
CAL_SCRIPT(mcc_call_check_emerg) = {
    If(IF_CAL_IS_EMERGENCY, 1, mcc_call_check_new_call),
    Transf(mcc_call_no_sos_call),
};
CAL_SCRIPT(mcc_call_no_sos_call) = {Report(TXT_EMERGENCY_ONLY), Transf(mcc_call_check_restore_context)};

// ---------------------------------------------------------------- outgoing-call screen

CAL_SCRIPT(mcc_call_init_show_outgoing_call) = {
    Task(TASK_CAL_SAVE_LDSPK_VAL, 2),
    Task(TASK_CAL_SET_CALL_DISPLAY, CALL_MO_SETUP_STATE),
    Return(),
};

// "Connecting" until the network answers.
CAL_SCRIPT(mcc_call_disp_mo_animation_before_net) = {CAL_LINE(2, TXT_CONNECTING), Return()};
CAL_SCRIPT(mcc_call_disp_mo_animation_after_net) = {Return()};

// The caller block (or the emergency texts), the line mark, soft keys and
// the call icon by the network's answer; then the caller's text moves.
CAL_SCRIPT(mcc_call_show_outgoing) = {
    ClearAll(),
    Indicators(),
    If(IF_CHECK_NETWORK_ATTACH, 0, mcc_call_disp_mo_animation_before_net, 1),
    Else(mcc_call_disp_mo_animation_after_net, 1),
    Task(TASK_CAL_SET_SHIFT_CALL_STATE, CALL_MO_SETUP_STATE),
    Call(mcc_call_dsp_als_line_info_outgoing),
    Call(mcc_call_mo_sos_set_check),
    Call(mcc_call_mocall_softkey_display),
    Call(mcc_call_display_single_active_icon),
    Show(),
    Call(mcc_call_start_shift_timer),
    Return(),
};

CAL_SCRIPT(mcc_call_show_outgoing_call) = {
    Call(mcc_call_init_show_outgoing_call),
    Call(mcc_call_show_outgoing),
    Transf(mcc_call_show_outgoing_call_get_key),
};
CAL_SCRIPT(mcc_call_show_outgoing_call_get_key) = {
    KeysStart(),
    Key(LK_K_END, mcc_call_end_mo_setup),
    Key(LK_K_EAR, mcc_call_end_mo_setup),
    Key(LK_K_RSOFT, mcc_call_toggle_loudspk),
    Key(LK_K_VOL_UP, mcc_call_speaker_volume_up),
    Key(LK_K_VOL_DOWN, mcc_call_speaker_volume_down),
    KeyPressed(),
    EditorStateCnf(),
    KeysWait(),
    Transf(mcc_call_show_outgoing_call),
};
// The side keys step the speaker volume; the keys wait again.
CAL_SCRIPT(mcc_call_speaker_volume_up) = {
    Task(TASK_CAL_SPEAKER_VOLUME, 1),
    Transf(mcc_call_show_outgoing_call_get_key),
};
CAL_SCRIPT(mcc_call_speaker_volume_down) = {
    Task(TASK_CAL_SPEAKER_VOLUME, 0),
    Transf(mcc_call_show_outgoing_call_get_key),
};

CAL_SCRIPT(mcc_call_end_mo_setup) = {
    If(IF_CAL_RETRY_NEED, 1, mcc_call_user_end_retry_call),
    Transf(mcc_call_end_mo_setup_user),
};
CAL_SCRIPT(mcc_call_end_mo_setup_user) = {
    Task(TASK_CAL_DISCONNECTING_CALL, 1),
    Task(TASK_CAL_SET_CALL_ID, CALL_MO_SETUP_STATE),
    Transf(mcc_call_disconnect_specified_call),
};

// ---------------------------------------------------------------- outgoing call progress

CAL_SCRIPT(mcc_call_mo_proceed_ind) = {
    Ip(IP_CAL_MO_PROCEED),
    Task(TASK_CAL_ATTACH_ONNETWORK, 1),
    Transf(mcc_call_show_outgoing_call),
};

// The routing runs the check scripts for the message in hand: they take
// the indication themselves, the root's scripts only lead to them.
CAL_SCRIPT(mcc_call_mo_alert_ind_check) = {
    Ip(IP_CAL_MO_ALERT),
    If(IF_CAL_EXISTS, CALL_MT_ALERT_STATE, mcc_call_defense_call_collision),
    If(IF_CAL_EXISTS, CALL_MT_SETUP_STATE, mcc_call_defense_call_collision),
    Task(TASK_CAL_ATTACH_ONNETWORK, 1),
    Task(TASK_CAL_SET_CALL_ID, CALL_MO_SETUP_STATE),
    If(IF_CAL_AUDIO_PATH_STATUS, 2, mcc_call_ring_back, 1),
    Transf(mcc_call_show_outgoing_call),
};
CAL_SCRIPT(mcc_call_mo_alert_ind) = {Transf(mcc_call_mo_alert_ind_check)};

// A dialling call that meets an incoming one is released.
CAL_SCRIPT(mcc_call_defense_call_collision) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_MO_SETUP_STATE),
    Task(TASK_CAL_DISC_REQ_STATE, 1),
    Bsrp(BSRP_CAL_DISCONNECT, 0, mcc_call_general_err_for_disconnect),
    Task(TASK_CAL_INIT_CALL_ENTRY, 0, 1),
    Transf(mcc_call_check_restore_context),
};

CAL_SCRIPT(mcc_call_mo_connect_ind_check) = {
    Ip(IP_CAL_MO_CONNECT),
    Call(mcc_call_stop_ring_back),
    If(IF_LAST_CAL_TYPE, CALL_INFO_DATA, mcc_call_mo_connect_ind_data),
    If(IF_LAST_CAL_TYPE, CALL_INFO_FAX, mcc_call_mo_connect_ind_data),
    Task(TASK_CAL_SET_MO_CONNECTED, 1),
    Task(TASK_CAL_RESET_REDIALMODE),
    Task(TASK_CAL_STOP_REDIAL_TIMER),
    Task(TASK_CAL_SET_CALL_ID, CALL_ACTIVE_STATE),
    Task(TASK_CAL_SET_AOCCALLID_WITH_CALLID, 1),
    Call(mcc_aoc_outgoing_call_start),
    Call(mcc_call_send_dtmf_screen_after_connection),
    Transf(mcc_call_show_calls),
};
CAL_SCRIPT(mcc_call_mo_connect_ind) = {Transf(mcc_call_mo_connect_ind_check)};
CAL_SCRIPT(mcc_call_mo_connect_ind_data) = {Transf(mcc_at_connecting_screen)};
CAL_SCRIPT(mcc_call_mo_connect_ind_wap) = {Transf(mcc_call_mo_connect_ind_data)};

// A call set up by another application (the toolkit, the AT interpreter).
CAL_SCRIPT(mcc_call_mo_setup_ind_pre_process) = {Transf(mcc_call_mo_setup_ind)};
CAL_SCRIPT(mcc_call_mo_setup_ind) = {
    Ip(IP_CAL_MO_STK),
    InCallOn(),
    Task(TASK_CAL_SET_CALL_ID, CALL_MO_SETUP_STATE),
    If(IF_CAL_TYPE, CALL_INFO_DATA, mcc_call_show_outgoing_data_fax),
    If(IF_CAL_TYPE, CALL_INFO_FAX, mcc_call_show_outgoing_data_fax),
    Transf(mcc_call_show_outgoing_call),
};

// A data or fax call dialled by the PC: the AT prompt takes it (state 4)
// unless no PC is on the link; the end key ends it through the AT side.
CAL_SCRIPT(mcc_call_show_outgoing_data_fax) = {
    {MCC_IF, SG_AT, AT_IF_STATE, AT_STATE_INACTIVE, 0, mcc_call_exit, 0},
    {MCC_FLAG, 0, 1, 0x0080, 0, nullptr, 0},
    {MCC_TASK, SG_AT, AT_TASK_SET_STATE, AT_STATE_MO, 0, nullptr, 0},
    {MCC_TASK, SG_AT, AT_TASK_TIMER_START, 2, 0, nullptr, 0},
    Transf(mcc_call_draw_outgoing_data_fax),
};
CAL_SCRIPT(mcc_call_draw_outgoing_data_fax) = {
    ClearAll(),
    Indicators(),
    Call(mcc_call_disp_mo_animation_before_net),
    Call(mcc_call_display_cli_mo),
    Show(),
    Transf(mcc_at_outgoing_csd_getkey),
};

// ---------------------------------------------------------------- incoming call

CAL_SCRIPT(mcc_call_setup_ind) = {
    Call(mcc_call_clear_retry_outgoing_call),
    Ip(IP_CAL_SETUP),
    Task(TASK_CAL_SET_CALL_ID, CALL_MT_SETUP_STATE),
    If(IF_CAL_OPER_CALL_ID, CALL_MT_SETUP_STATE, nullptr),
    Else(mcc_call_set_call_id_mt_waiting, 1),
    If(IF_CAL_SETUP_RJT, 0, mcc_call_setup_rjt),
    InCallOn(),
    Bs(BS_CAL_SETUP),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_call_setup_rjt) = {Bs(BS_CAL_SETUP_RJT), Transf(mcc_call_check_restore_context)};

// The operated call named from the phonebook, else from the speed-dial list.
CAL_SCRIPT(mcc_call_search_name) = {
    Task(TASK_CAL_SET_NUM_FOR_SEARCH, 0),
    Call(mcc_dir_search_call_name),
    Task(TASK_CAL_SET_NAME_FROM_PHONEBOOK),
    Return(),
};

CAL_SCRIPT(mcc_call_user_alert_ind) = {
    Task(TASK_CAL_STOP_NO_NEED_TIMER),
    Ip(IP_CAL_USER_ALERT),
    Transf(mcc_call_user_alert_ind_process),
};
CAL_SCRIPT(mcc_call_user_alert_ind_process) = {
    Task(TASK_CAL_WAKE_LCD),
    InCallOn(),
    Task(TASK_CAL_SET_CALL_ID, CALL_MT_ALERT_STATE),
    If(IF_CAL_OPER_CALL_ID, CALL_MT_ALERT_STATE, nullptr),
    I(MCC_ELSE, 0, 0, 0, 0, mcc_call_waiting),
    Call(mcc_call_search_name),
    Task(TASK_CAL_RESET_REDIALMODE),
    Task(TASK_CAL_STOP_REDIAL_TIMER),
    If(IF_CAL_EXISTS, CALL_MO_SETUP_STATE, mcc_call_mo_alert_ind_collision, 1),
    If(IF_CAL_TYPE, CALL_INFO_DATA, mcc_call_show_incoming_data_fax),
    If(IF_CAL_TYPE, CALL_INFO_FAX, mcc_call_show_incoming_data_fax),
    Transf(mcc_call_show_incoming_call),
};
// A waiting call alerts: two calls already present give the third-call
// screen.
CAL_SCRIPT(mcc_call_waiting) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_WAITING_STATE),
    Call(mcc_call_search_name),
    Task(TASK_CAL_SET_CALL_PRESENT_CONDITION),
    If(IF_CAL_SET_CALL_PRESENT, 5, mcc_call_show_3rd_call),
    If(IF_CAL_SET_CALL_PRESENT, 12, mcc_call_show_3rd_call),
    If(IF_CAL_SET_CALL_PRESENT, 13, mcc_call_show_3rd_call),
    Transf(mcc_call_show_wait),
};
CAL_SCRIPT(mcc_call_mo_alert_ind_collision) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_MO_SETUP_STATE),
    Task(TASK_CAL_DISC_REQ_STATE, 1),
    I(MCC_BS, SG_CALL, BSRP_CAL_DISCONNECT),
    Task(TASK_CAL_SET_CALL_ID, CALL_MT_ALERT_STATE),
    Return(),
};
// The AT connected screen's part: the active call's name or number on the
// name line, the connection's byte counts under it.
CAL_SCRIPT(mcc_call_at_call_display) = {
    Task(TASK_CAL_GET_AT_CLI),
    Task(TASK_CAL_SET_CALL_DISPLAY_AT),
    Task(TASK_CAL_AT_CALL_DISPLAY),
    Return(),
};

// A data or fax call alerts: the AT prompt's state (3 with a PC on the link,
// 2 without), the AT-call-screen flag, the incoming timer start and the
// ring alert (the screen's redraws from the AT root do not start it again).
CAL_SCRIPT(mcc_call_show_incoming_data_fax) = {
    {MCC_FLAG, 0, 1, 0x0080, 0, nullptr, 0},
    {MCC_IF, SG_AT, AT_IF_STATE, AT_STATE_IDLE, 1, mcc_at_set_state_mt_cable, 0},
    {MCC_IF, SG_AT, AT_IF_STATE, AT_STATE_INACTIVE, 1, mcc_at_set_state_mt_no_cable, 0},
    {MCC_TASK, SG_AT, AT_TASK_TIMER_START, 1, 0, nullptr, 0},
    Task(TASK_CAL_STOP_RINGTONE, 0),
    I(MCC_TASK, SG_SET, SET_TASK_RING_ALERT),
    Transf(mcc_call_user_alert_ind_data),
};
// The ringing data or fax call's screen (also the AT root screen in state 3).
CAL_SCRIPT(mcc_call_user_alert_ind_data) = {
    Task(TASK_CAL_STOP_RINGTONE, 0),
    Call(mcc_call_disp_incoming_data_fax),
    Transf(mcc_call_show_data_fax_getkey),
};
// The incoming call's screen titled by the kind of call.
CAL_SCRIPT(mcc_call_disp_incoming_data_fax) = {
    ClearAll(),
    Indicators(),
    If(IF_CAL_TYPE, CALL_INFO_FAX, mcc_call_title_incoming_fax, 1),
    Else(mcc_call_title_incoming_data, 1),
    Transf(mcc_call_disp_incoming_call_text),
};
CAL_SCRIPT(mcc_call_title_incoming_data) = {CAL_LINE(2, TXT_INCOMING_DATA), Return()};
CAL_SCRIPT(mcc_call_title_incoming_fax) = {CAL_LINE(2, TXT_INCOMING_FAX), Return()};
// Send answers; end rejects the call.
CAL_SCRIPT(mcc_call_show_data_fax_getkey) = {
    KeysStart(),
    Key(LK_K_SEND, mcc_call_answer_data_fax),
    Key(LK_K_LSOFT, mcc_call_answer_data_fax),
    Key(LK_K_END, mcc_call_reject_data_fax),
    Key(LK_K_RSOFT, mcc_call_reject_data_fax),
    KeyPressed(),
    EditorStateCnf(),
    KeysWait(),
    Transf(mcc_call_show_data_fax_getkey),
};
// The AT side is told (kill type 17) without waiting: no confirmation comes
// for a call it did not take. Its state is set as the confirmation would
// (2 gives 0, 3 gives 1), its flag dropped, and the call released here as
// user busy.
CAL_SCRIPT(mcc_call_reject_data_fax) = {
    {MCC_BS, SG_AT, AT_REQ_KILL_COM, 2, 0, nullptr, 0},
    {MCC_IF, SG_AT, AT_IF_STATE, AT_STATE_MT_NO_CABLE, 1, mcc_call_at_state_inactive, 0},
    {MCC_IF, SG_AT, AT_IF_STATE, AT_STATE_MT_CABLE, 1, mcc_call_at_state_idle, 0},
    {MCC_FLAG, 0, 0, 0x0080, 0, nullptr, 0},
    {MCC_TASK, SG_AT, AT_TASK_TIMER_START, 0, 0, nullptr, 0},
    Transf(mcc_call_end_mt_alert),
};
CAL_SCRIPT(mcc_call_at_state_inactive) = {{MCC_TASK, SG_AT, AT_TASK_SET_STATE, AT_STATE_INACTIVE, 0, nullptr, 0},
                                          Return()};
CAL_SCRIPT(mcc_call_at_state_idle) = {{MCC_TASK, SG_AT, AT_TASK_SET_STATE, AT_STATE_IDLE, 0, nullptr, 0}, Return()};
// The data or fax call answered here; its confirmation goes to the AT
// prompt's connecting screen.
CAL_SCRIPT(mcc_call_answer_data_fax) = {
    Call(mcc_call_stop_melody),
    Task(TASK_CAL_STOP_TEXT_SHIFT_TIMER),
    Task(TASK_CAL_SET_SHIFT_TEXT_STATE, 0),
    Call(mcc_call_accept_progressing_display),
    Task(TASK_CAL_SET_CALL_ID, CALL_MT_ALERT_STATE),
    Bsrp(BSRP_CAL_ANSWER, 0, mcc_call_general_err),
    Transf(mcc_call_answer_cnf),
};

// A caller's text wider than its line starts moving 1.5 s after the screen
// is drawn (the call text shift timer runs each step).
extern const t_mcc mcc_call_shift_text[];
CAL_SCRIPT(mcc_call_disp_incoming_call) = {
    ClearAll(),
    Indicators(),
    CAL_LINE(2, TXT_INCOMING),
    Transf(mcc_call_disp_incoming_call_text),
};
// The caller block under the title with the call's line mark and the
// ringing call's soft keys; the caller's text moves when too wide.
CAL_SCRIPT(mcc_call_disp_incoming_call_text) = {
    Task(TASK_CAL_SET_CALL_DISPLAY, CALL_MT_ALERT_STATE),
    Task(TASK_CAL_SET_SHIFT_CALL_STATE, CALL_MT_ALERT_STATE),
    Call(mcc_call_dsp_als_line_info_incoming),
    Call(mcc_call_mt_set_name_number),
    Call(mcc_call_mtcall_softkey_display),
    Show(),
    Call(mcc_call_start_shift_timer),
    Return(),
};
CAL_SCRIPT(mcc_call_shift_text) = {Task(TASK_CAL_SHIFT_TEXT), Exit()};

CAL_SCRIPT(mcc_call_show_incoming_call) = {
    Task(TASK_CAL_STOP_RINGTONE, 0),
    I(MCC_TASK, SG_SET, SET_TASK_RING_ALERT),
    Call(mcc_call_disp_incoming_call),
    Call(mcc_call_start_answer_timer),
    Transf(mcc_call_incoming_call_handling),
};

// Keys of a ringing call: send and the earphone key answer, end rejects
// with user busy, the side keys set the ringer volume; by the settings'
// any-key answer.
constexpr u16 SET_IF_ANYKEY_ANSWER = 23;
CAL_SCRIPT(mcc_call_incoming_call_handling) = {
    {MCC_IF, SG_AT, AT_IF_AT_CALL_SCREEN, 0, 0, mcc_call_incoming_call_keyhandling_in_datacall, 0},
    I(MCC_IF, SG_SET, SET_IF_ANYKEY_ANSWER, 1, 0, mcc_call_incoming_keyhandling_anykey),
    Transf(mcc_call_incoming_call_keyhandling_not_anykey),
};
CAL_SCRIPT(mcc_call_incoming_call_keyhandling_not_anykey) = {
    KeysStart(),
    Key(LK_K_SEND, mcc_call_accept_incoming_screen),
    Key(LK_K_EAR, mcc_call_accept_incoming_screen),
    Key(LK_K_LSOFT, mcc_call_accept_incoming_screen),
    Key(LK_K_END, mcc_call_end_mt_alert),
    Key(LK_K_RSOFT, mcc_call_end_mt_alert),
    Key(LK_K_VOL_UP, mcc_call_ringer_volume_up),
    Key(LK_K_VOL_DOWN, mcc_call_ringer_volume_down),
    KeyPressed(),
    EditorStateCnf(),
    KeysWait(),
    Transf(mcc_call_incoming_call_handling),
};
// Any key answers but the end key and the right soft key (rejecting) and
// the side keys.
CAL_SCRIPT(mcc_call_incoming_keyhandling_anykey) = {
    KeysStart(),
    Key(LK_K_END, mcc_call_end_mt_alert),
    Key(LK_K_RSOFT, mcc_call_end_mt_alert),
    Key(LK_K_VOL_UP, mcc_call_ringer_volume_up),
    Key(LK_K_VOL_DOWN, mcc_call_ringer_volume_down),
    KeyPressed(),
    EditorStateCnf(),
    AnyKeysWait(),
    Transf(mcc_call_accept_incoming_screen),
};

// A short side key steps the ringer's level; the keys wait again.
CAL_SCRIPT(mcc_call_ringer_volume_up) = {
    Task(TASK_CAL_RINGER_VOLUME, 1),
    Transf(mcc_call_incoming_call_handling),
};
CAL_SCRIPT(mcc_call_ringer_volume_down) = {
    Task(TASK_CAL_RINGER_VOLUME, 0),
    Transf(mcc_call_incoming_call_handling),
};

CAL_SCRIPT(mcc_call_accept_incoming_screen) = {
    // A data call in progress ends first.
    {MCC_IF, SG_AT, AT_IF_AT_CALL_SCREEN, 0, 1, mcc_at_finish_current_csd, 0},
    Call(mcc_call_stop_answer_timer),
    Call(mcc_call_stop_melody),
    Task(TASK_CAL_STOP_TEXT_SHIFT_TIMER),
    Task(TASK_CAL_SET_SHIFT_TEXT_STATE, 0),
    ClearAll(),
    Indicators(),
    CAL_LINE(2, TXT_CONNECTING),
    Show(),
    Task(TASK_CAL_SET_CALL_ID, CALL_MT_ALERT_STATE),
    Bsrp(BSRP_CAL_ANSWER, 0, mcc_call_general_err),
    Transf(mcc_call_answer_cnf),
};
CAL_SCRIPT(mcc_call_answer_cnf) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_ACTIVE_STATE),
    If(IF_CAL_TYPE, CALL_INFO_DATA, mcc_at_connecting_screen),
    If(IF_CAL_TYPE, CALL_INFO_FAX, mcc_at_connecting_screen),
    Call(mcc_dir_lnr_update),
    Task(TASK_CAL_SET_AOCCALLID, 5),
    Call(mcc_aoc_incoming_call_start),
    Transf(mcc_call_show_calls),
};
CAL_SCRIPT(mcc_call_answer_rsp) = {Rsp(BSRP_CAL_ANSWER, mcc_call_general_err), Transf(mcc_call_answer_cnf)};
// The PC answered the ringing call: the call table's entry goes active as
// for the keypad's answer (left ringing, its release logged it missed too).
CAL_SCRIPT(mcc_call_answer_ind_at) = {
    Call(mcc_call_stop_melody),
    Task(TASK_CAL_ANSWERED_BY_PC),
    Transf(mcc_call_answer_cnf),
};
// The answer timer: a call still ringing is answered; otherwise the timer
// stops and the screen it interrupted comes back.
CAL_SCRIPT(mcc_call_timeout_ind) = {
    If(IF_CAL_EXISTS, CALL_MT_ALERT_STATE, mcc_call_accept_incoming_screen),
    Call(mcc_call_stop_answer_timer),
    Transf(mcc_call_check_restore_context),
};

// The ringing call refused as user busy.
CAL_SCRIPT(mcc_call_end_mt_alert) = {
    Call(mcc_call_stop_answer_timer),
    Call(mcc_call_stop_melody),
    Task(TASK_CAL_STOP_TEXT_SHIFT_TIMER),
    Task(TASK_CAL_SET_SHIFT_TEXT_STATE, 0),
    Task(TASK_CAL_DISCONNECTING_CALL, 3),
    Task(TASK_CAL_SET_CALL_ID, CALL_MT_ALERT_STATE),
    Transf(mcc_call_disconnect_specified_call),
};
CAL_SCRIPT(mcc_call_end_mt_waiting) = {
    Call(mcc_call_stop_shift_timer),
    Task(TASK_CAL_DISCONNECTING_CALL, 3),
    Task(TASK_CAL_SET_CALL_ID, CALL_WAITING_STATE),
    Transf(mcc_call_disconnect_specified_call),
};
CAL_SCRIPT(mcc_call_reject_wait) = {Transf(mcc_call_end_mt_waiting)};
CAL_SCRIPT(mcc_call_reject_wait_screen) = {Transf(mcc_call_end_mt_waiting)};

// A waiting call answered: the active call or multiparty is held first.
CAL_SCRIPT(mcc_call_accept_wait) = {
    Call(mcc_call_stop_shift_timer),
    Task(TASK_CAL_SET_CALL_ID, CALL_ACTIVE_STATE),
    If(IF_CAL_OPER_CALL_ID, CALL_ACTIVE_STATE, mcc_call_accept_wait_put_one_hold, 1),
    ElseIf(IF_CAL_EXISTS, CALL_MPTYACTIVE_STATE, mcc_call_accept_wait_put_mpty_hold, 1),
    Task(TASK_CAL_SET_CALL_ID, CALL_WAITING_STATE),
    Bsrp(BSRP_CAL_ANSWER, 0, mcc_call_general_err),
    Transf(mcc_call_answer_cnf),
};
CAL_SCRIPT(mcc_call_accept_wait_put_one_hold) = {
    Bsrp(BSRP_CAL_HOLD, 0, mcc_call_general_err),
    Return(),
};
CAL_SCRIPT(mcc_call_accept_wait_put_mpty_hold) = {
    Task(TASK_CAL_SET_MPTY_CALL_ID, 0),
    Bsrp(BSRP_CAL_MPTY, CAL_MPTY_HOLD, mcc_call_general_err),
    Return(),
};
CAL_SCRIPT(mcc_call_accept_wait_screen) = {Transf(mcc_call_accept_wait)};

// The waiting call: answer on the left, reject on the right, as its keys do.
CAL_SCRIPT(mcc_call_show_wait) = {
    Call(mcc_call_disp_wait),
    SoftKeys(SK_ACCEPT, SK_REJECT),
    Transf(mcc_call_wait_keyhandling),
};
// A third call: the same screen, the options and the loudspeaker on the
// soft keys, as its keys do.
CAL_SCRIPT(mcc_call_show_3rd_call) = {
    Call(mcc_call_disp_wait),
    Call(mcc_call_display_softkey_active_call),
    Transf(mcc_call_3rd_call_keyhandling),
};
CAL_SCRIPT(mcc_call_disp_wait) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_WAITING_STATE),
    ClearAll(),
    Indicators(),
    CAL_LINE(2, TXT_CALL_WAITING),
    Task(TASK_CAL_SET_CALL_DISPLAY, CALL_WAITING_STATE),
    Task(TASK_CAL_SET_SHIFT_CALL_STATE, CALL_WAITING_STATE),
    Task(TASK_CAL_BACKUP_BUFFER),
    Task(TASK_CAL_CALLER_BLOCK),
    Call(mcc_call_sinlge_icon_active),
    Show(),
    Call(mcc_call_start_shift_timer),
    Return(),
};
// The waiting call's keys, by the settings' any-key answer.
CAL_SCRIPT(mcc_call_wait_keyhandling) = {
    I(MCC_IF, SG_SET, SET_IF_ANYKEY_ANSWER, 1, 0, mcc_call_wait_keyhandling_anykey_answer),
    Transf(mcc_call_wait_keyhandling_not_anykey_answer),
};
CAL_SCRIPT(mcc_call_wait_keyhandling_not_anykey_answer) = {
    KeysStart(),
    Key(LK_K_SEND, mcc_call_accept_wait),
    Key(LK_K_LSOFT, mcc_call_accept_wait),
    Key(LK_K_END, mcc_call_reject_wait),
    Key(LK_K_RSOFT, mcc_call_reject_wait),
    Key(LK_K_DIGIT, mcc_call_incall_scratchpad),
    KeyPressed(),
    EditorStateCnf(),
    KeysWait(),
    Transf(mcc_call_wait_keyhandling),
};

CAL_SCRIPT(mcc_call_bc_reject_ind) = {Ip(IP_CAL_BC_REJECT), Transf(mcc_call_check_restore_context)};

// ---------------------------------------------------------------- automatic retry

CAL_SCRIPT(mcc_call_clear_retry_outgoing_call) = {
    If(IF_CAL_RETRY_NEED, 1, nullptr),
    I(MCC_ELSE, 0, 0, 0, 0, mcc_call_return),
    Task(TASK_CAL_SET_CURRENT_RETRY, 0),
    Task(TASK_CAL_INIT_CALL_ENTRY, 1, CALL_MO_SETUP_STATE),
    Return(),
};

// The call stays dialled; 7 s later it is set up again.
CAL_SCRIPT(mcc_call_prepare_retry_outgoing_call) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_MO_SETUP_STATE),
    Call(mcc_call_show_outgoing),
    KeysStart(),
    Timeout(mcc_call_retry_outgoing_call),
    Key(LK_K_END, mcc_call_user_end_retry_call),
    Key(LK_K_RSOFT, mcc_call_user_end_retry_call),
    KeyPressed(),
    EditorStateCnf(),
    KeysWait(7),
    Transf(mcc_call_retry_outgoing_call),
};
CAL_SCRIPT(mcc_call_restart_retry_timer) = {Transf(mcc_call_prepare_retry_outgoing_call)};
CAL_SCRIPT(mcc_call_set_retrying_call) = {Task(TASK_CAL_SET_CURRENT_RETRY, 1), Return()};
CAL_SCRIPT(mcc_call_retry_outgoing_call) = {
    If(IF_CAL_EXISTS, CALL_MO_SETUP_STATE, nullptr),
    I(MCC_ELSE, 0, 0, 0, 0, mcc_call_check_restore_context),
    If(IF_CAL_IN_SERVICE, 0, mcc_call_mo_setup_retry_call),
    Transf(mcc_call_restart_retry_timer),
};
CAL_SCRIPT(mcc_call_mo_setup_retry_call) = {
    Bsrp(BSRP_CAL_MO_SETUP, 3, mcc_call_mo_setup_err),
    Task(TASK_CAL_SET_CALL_ID, CALL_MO_SETUP_STATE),
    Transf(mcc_call_show_outgoing_call),
};
CAL_SCRIPT(mcc_call_user_end_retry_call) = {
    Task(TASK_CAL_DISP_RETRY_REPORT, 1),
    Task(TASK_CAL_SET_CURRENT_RETRY, 0),
    Task(TASK_CAL_INIT_CALL_ENTRY, 1, CALL_MO_SETUP_STATE),
    Task(TASK_CAL_SHOW_DISC_RESULT, 1),
    ReportBuffer(),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_call_end_retry_fail) = {
    Task(TASK_CAL_DISP_RETRY_REPORT, 0),
    Task(TASK_CAL_SET_CURRENT_RETRY, 0),
    Task(TASK_CAL_INIT_CALL_ENTRY, 1, CALL_MO_SETUP_STATE),
    Task(TASK_CAL_SHOW_DISC_RESULT, 1),
    ReportBuffer(),
    Transf(mcc_call_check_restore_context),
};

// ---------------------------------------------------------------- automatic redial

CAL_SCRIPT(mcc_call_check_autoredial_mode) = {
    If(IF_CAL_CHECK_AUTOREDIAL, 1, nullptr),
    I(MCC_ELSE, 0, 0, 0, 0, mcc_call_check_restore_context),
    Task(TASK_CAL_COMPARE_LND_AND_BLACKLIST),
    If(IF_CAL_CHECK_BLACKLIST, 0, nullptr),
    I(MCC_ELSE, 0, 0, 0, 0, mcc_call_stop_autoredial_mode),
    If(IF_CAL_REACH_MAX_REDIAL, 0, mcc_call_add_blacklist),
    Transf(mcc_call_start_autoredial_mode),
};
CAL_SCRIPT(mcc_call_add_blacklist) = {
    Task(TASK_CAL_ADD_BLACK_LIST),
    Transf(mcc_call_stop_autoredial_mode),
};
CAL_SCRIPT(mcc_call_stop_autoredial_mode) = {
    Task(TASK_CAL_STOP_REDIAL_TIMER),
    Task(TASK_CAL_RESET_REDIALMODE),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_call_start_autoredial_mode) = {
    Task(TASK_CAL_START_REDIAL_TIMER),
    Transf(mcc_call_display_autoredial_mode),
};
CAL_SCRIPT(mcc_call_display_autoredial_mode) = {
    ClearAll(),
    Indicators(),
    CAL_LINE(2, TXT_REDIALING),
    Show(),
    Transf(mcc_call_handlingkey_in_redialmode),
};
// The wait ends with the redial timer (dial again) or a key that leaves.
CAL_SCRIPT(mcc_call_handlingkey_in_redialmode) = {
    KeysStart(),
    RedialTimer(mcc_call_redial_again),
    Key(LK_K_END, mcc_call_exit_redialmode),
    Key(LK_K_RSOFT, mcc_call_exit_redialmode),
    KeyPressed(),
    EditorStateCnf(),
    KeysWait(),
    Transf(mcc_call_handlingkey_in_redialmode),
};
// The outgoing call's set-up, whose check takes the number to redial (the
// request went out with the empty entry the release had left).
CAL_SCRIPT(mcc_call_redial_again) = {
    Transf(mcc_call_mo_setup),
};
// Every release leaves redial mode. Outside redial mode with no call left
// the screen in front stays: it is the last release's report, whose script
// ends the in-call state (ended here, the report lost its time-out and
// stayed).
CAL_SCRIPT(mcc_call_exit_redialmode) = {
    If(IF_CAL_CHECK_AUTOREDIAL, 1, mcc_call_stop_autoredial_mode),
    Task(TASK_CAL_STOP_REDIAL_TIMER),
    Task(TASK_CAL_RESET_REDIALMODE),
    If(IF_CAL_CALL_PRESENT, 0, mcc_call_exit),
    Transf(mcc_call_check_restore_context),
};
