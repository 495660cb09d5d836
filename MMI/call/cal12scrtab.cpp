// Call scripts: soft keys and the call icon, the caller texts of both
// displays and their shift timer, the running time and charge lines, the
// in-call phonebook and message entries, the keys of a call that comes
// while a data call runs, the third call's keys, the answer timer and the
// small entries the flows name.
#include "cal6scr.h"
#include "aoc.h"
#include "at.h"

using namespace calscr;

extern const t_mcc mcc_aoc_time_diplay_on_main_active_with_cost[], mcc_aoc_time_diplay_on_main_active_without_cost[],
    mcc_aoc_cost_display_on_main[], mcc_aoc_display_during_call[], mcc_aoc_set_call_status[],
    mcc_aoc_call_disconnect[], mcc_aoc_last_call_duration[], mcc_aoc_last_call_duration_switchoff[];
extern const t_mcc mcc_dir_missedcall_store[], mcc_dir_idle_phonebook_save[], mcc_dir_list_screen[],
    mcc_dir_search_phonebook_for_msg[], mcc_call_dtmf_editor[],
    mcc_dir_set_main_menu_script[], mcc_sms_main_menu[], mcc_sms_menu_send[], mcc_sms_menu_read_inbox[],
    mcc_sms_menu_read_outbox[];
extern const t_mcc mcc_call_shift_text[], mcc_call_ring_back[], mcc_call_stop_ring_back[], mcc_call_dtmf_string_step[],
    mcc_call_dtmf_pause[], mcc_call_dtmf_start_digit[], mcc_call_generate_tone_6[], mcc_call_end_mo_setup_user[],
    mcc_call_end_mo_setup_stk[], mcc_call_disconnect_ind[], mcc_call_1send[], mcc_call_2send[],
    mcc_call_0send[], mcc_call_timeout_ind[], mcc_call_wait_keyhandling[], mcc_call_incall_ss_editor[],
    mcc_call_incall_ss_editor_datacall[], mcc_call_check_scratchpad_contents_datacall[],
    mcc_call_incoming_call_keyhandling_toggle_loudspk_state[], mcc_call_mocall_softkey_display[],
    mcc_call_mtcall_softkey_display[], mcc_call_cannot_save_in_sos_call[], mcc_call_save_in_normal_call[],
    mcc_call_sms_check_privacy[], mcc_call_stop_answer_timer[], mcc_3rd_call_wait_keyhandling_anykey_answer[],
    mcc_3rd_call_wait_keyhandling_not_anykey_answer[], mcc_call_wait_keyhandling_not_anykey_answer[],
    mcc_call_set_flags_before_menu[], mcc_call_set_flags_after_menu[], mcc_call_toggle_loudspk_state[],
    mcc_call_reject_wait_screen[], mcc_call_menu_new_call_namelist_screen[];

namespace {
// The call icon (indicator code 12).
constexpr u8 ICON_CALL = 12;
constexpr t_mcc CallIcon(u16 vp_State) { return I(MCC_ICON, ICON_CALL, vp_State); }
// Conditions and actions used here only.
constexpr u16 IF_CAL_EARPHONE = 87, TASK_CAL_NAME_TEXT = 43, TASK_CAL_NUMBER_TEXT = 44,
              TASK_CAL_ALS_LINE_INFO = 68, TASK_CAL_SET_DTMF_PB = 80;
// The settings' any-key answer and automatic answer.
constexpr u16 SET_IF_ANYKEY_ANSWER = 23, SET_IF_AUTO_ANSWER = 27, SET_IF_PRIVACY = 18, SET_PRIVACY_SMS = 128;
// The settings' two lines in use.
constexpr u16 SET_IF_TWO_LINES = 56;
// The answer timer: the framework's automatic-answer timer, periodic.
constexpr u16 ANSWER_SECONDS = 5;
constexpr u16 k_AnswerHigh = static_cast<u16>(lk_TimerId(TIMER_AUTO_ANSWER) >> 16);
constexpr u16 k_AnswerLow = static_cast<u16>(lk_TimerId(TIMER_AUTO_ANSWER) & 0xFFFF);
// The editor of the in-call strings; its keys: send or OK, end.
constexpr u16 ED_SCRATCHPAD = 13, ED_FILTER_SEND = 0x0001, ED_FILTER_END = 0x0002;
constexpr u16 ED_LAST_KEY = 1, ED_KEY_END = 9;
constexpr t_mcc TakeKey() { return {MCC_IP, SG_ED, 3, 0, 0, nullptr, 0}; }
constexpr t_mcc OnKey(u16 vp_Key, const t_mcc* vp_Link) {
  return {MCC_IF, SG_ED, ED_LAST_KEY, vp_Key, 0, vp_Link, 0};
}
}  // namespace

// ---------------------------------------------------------------- soft keys and icons

// Before the network answers the outgoing call has no soft keys; after, the
// right one switches the loudspeaker.
CAL_SCRIPT(mcc_call_display_softkey_before_net) = {SoftKeys(SK_NONE, SK_NONE), Return()};
CAL_SCRIPT(mcc_call_display_softkey_mo_loudspk_on) = {SoftKeys(SK_NONE, SK_SPK_OFF), Return()};
CAL_SCRIPT(mcc_call_display_softkey_mo_loudspk_off) = {SoftKeys(SK_NONE, SK_SPK_ON), Return()};
CAL_SCRIPT(mcc_call_mocall_softkey_display) = {
    If(IF_CHECK_NETWORK_ATTACH, 0, mcc_call_display_softkey_before_net),
    If(IF_CAL_LDSPK_ON, 0, mcc_call_display_softkey_mo_loudspk_on),
    Transf(mcc_call_display_softkey_mo_loudspk_off),
};
// The ringing call: answer on the left, reject on the right, as the keys
// do, whatever the loudspeaker wish (the right soft key rejects the call).
CAL_SCRIPT(mcc_call_display_softkey_mt_call_loudspk_on) = {SoftKeys(SK_ACCEPT, SK_REJECT), Return()};
CAL_SCRIPT(mcc_call_display_softkey_mt_call_loudspk_off) = {SoftKeys(SK_ACCEPT, SK_REJECT), Return()};
CAL_SCRIPT(mcc_call_mtcall_softkey_display) = {
    If(IF_CAL_LDSPK_ON, 0, mcc_call_display_softkey_mt_call_loudspk_on),
    Transf(mcc_call_display_softkey_mt_call_loudspk_off),
};
CAL_SCRIPT(mcc_call_update_mo_mt_call_softkey) = {
    If(IF_CAL_EXISTS, CALL_MT_ALERT_STATE, mcc_call_mtcall_softkey_display),
    Transf(mcc_call_mocall_softkey_display),
};
// The active call: options on the left (SOS for an emergency call), the
// loudspeaker on the right.
CAL_SCRIPT(mcc_call_display_softkey_normal_active_call_loudspk_on_SOS) = {SoftKeys(SK_SOS, SK_SPK_OFF), Return()};
CAL_SCRIPT(mcc_call_display_softkey_normal_active_call_loudspk_on_NORMAL) = {
    SoftKeys(SK_OPTIONS, SK_SPK_OFF), Return()};
CAL_SCRIPT(mcc_call_display_softkey_normal_active_call_loudspk_off_SOS) = {
    SoftKeys(SK_SOS, SK_SPK_ON), Return()};
CAL_SCRIPT(mcc_call_display_softkey_normal_active_call_loudspk_off_NORMAL) = {
    SoftKeys(SK_OPTIONS, SK_SPK_ON), Return()};
CAL_SCRIPT(mcc_call_display_softkey_normal_active_call_loudspk_on) = {
    If(IF_CAL_EMERG_CALL, 1, mcc_call_display_softkey_normal_active_call_loudspk_on_SOS),
    Transf(mcc_call_display_softkey_normal_active_call_loudspk_on_NORMAL),
};
CAL_SCRIPT(mcc_call_display_softkey_normal_active_call_loudspk_off) = {
    If(IF_CAL_EMERG_CALL, 1, mcc_call_display_softkey_normal_active_call_loudspk_off_SOS),
    Transf(mcc_call_display_softkey_normal_active_call_loudspk_off_NORMAL),
};
// The in-call screens' soft keys by the loudspeaker.
CAL_SCRIPT(mcc_call_display_softkey_active_call) = {
    If(IF_CAL_LDSPK_ON, 0, mcc_call_display_softkey_normal_active_call_loudspk_on),
    Transf(mcc_call_display_softkey_normal_active_call_loudspk_off),
};
// The call icon: steady while a call is up, flashing while it is set up,
// off with no call.
CAL_SCRIPT(mcc_call_sinlge_icon_active) = {CallIcon(1), Return()};
CAL_SCRIPT(mcc_call_single_icon_flash) = {CallIcon(2), Return()};
CAL_SCRIPT(mcc_call_single_icon_off) = {CallIcon(0), Return()};
CAL_SCRIPT(mcc_call_display_single_active_icon) = {
    If(IF_CHECK_NETWORK_ATTACH, 0, mcc_call_single_icon_flash),
    Transf(mcc_call_sinlge_icon_active),
};
// The connection tone on the network's first answer (none for a data call
// or when it was already played), the call icon steady from then on.
extern const t_mcc mcc_check_sm_n_action[];
constexpr u16 IF_CAL_SOUND_MATE_STATE = 82;  // the loudspeaker accessory
CAL_SCRIPT(mcc_generate_connection_tone) = {
    If(IF_CHECK_NETWORK_ATTACH, 1, mcc_call_return),
    If(IF_CAL_TYPE, CALL_INFO_DATA, mcc_call_return),
    If(IF_CAL_EXISTS, CALL_MT_WAITING_STATE, mcc_call_return),
    If(IF_CAL_CALL_PRESENT, 0, mcc_check_sm_n_action, 1),
    Task(TASK_CAL_ATTACH_ONNETWORK, 1),
    CallIcon(1),
    Return(),
};
CAL_SCRIPT(mcc_check_sm_n_action) = {
    If(IF_CAL_SOUND_MATE_STATE, 1, nullptr),
    Else(mcc_call_return),
    Task(TASK_CAL_SAVE_LDSPK_VAL, 1),
    Task(TASK_CAL_SET_LDSPK, 15),
    Return(),
};

// ---------------------------------------------------------------- caller texts

// The line mark of two-line subscriptions: the active line (outgoing) or
// the call's line, its image beside the caller; nothing with one line.
CAL_SCRIPT(mcc_call_dsp_als_line_info_outgoing) = {
    I(MCC_IF, SG_SET, SET_IF_TWO_LINES, 1, 0, nullptr),
    Else(mcc_call_return),
    Task(TASK_CAL_ALS_LINE_INFO, 1),
    Return(),
};
CAL_SCRIPT(mcc_call_dsp_als_line_info_incoming) = {
    I(MCC_IF, SG_SET, SET_IF_TWO_LINES, 1, 0, nullptr),
    Else(mcc_call_return),
    Task(TASK_CAL_ALS_LINE_INFO, 0),
    Return(),
};
// The outer display's texts: the shifted call's name or masked number with
// the line mark, into the edit buffer.
CAL_SCRIPT(mcc_call_sub_set_name_with_als_info) = {Task(TASK_CAL_NAME_TEXT, 1), Return()};
CAL_SCRIPT(mcc_call_sub_set_number_with_als_info) = {Task(TASK_CAL_NUMBER_TEXT, 1), Return()};
// The caller block of a call by its state: its buffers filled, then the
// name over the number, or the number alone.
CAL_SCRIPT(mcc_call_mo_set_name_number) = {
    Task(TASK_CAL_SET_SHIFT_CALL_STATE, CALL_MO_SETUP_STATE),
    Task(TASK_CAL_BACKUP_BUFFER),
    Task(TASK_CAL_CALLER_BLOCK),
    Return(),
};
CAL_SCRIPT(mcc_call_mo_set_number) = {Transf(mcc_call_mo_set_name_number)};
CAL_SCRIPT(mcc_call_mt_set_name_number) = {
    Task(TASK_CAL_SET_SHIFT_CALL_STATE, CALL_MT_ALERT_STATE),
    Task(TASK_CAL_BACKUP_BUFFER),
    Task(TASK_CAL_CALLER_BLOCK),
    Return(),
};
CAL_SCRIPT(mcc_call_mt_set_number) = {Transf(mcc_call_mt_set_name_number)};
// An emergency call names itself ("SOS", text 98) under its number.
CAL_SCRIPT(mcc_call_mo_sos_set_name) = {CAL_LINE(4, 98), Return()};
CAL_SCRIPT(mcc_call_mo_sos_set_name_number) = {Call(mcc_call_mo_set_name_number), Transf(mcc_call_mo_sos_set_name)};
CAL_SCRIPT(mcc_call_mo_sos_set_check) = {
    If(IF_CAL_IS_EMERGENCY, 1, mcc_call_mo_sos_set_name_number),
    Transf(mcc_call_mo_set_name_number),
};
// The shift timer: started 1.5 s after the screen, each step one character.
CAL_SCRIPT(mcc_call_start_shift_timer) = {
    Task(TASK_CAL_BACKUP_BUFFER),
    Task(TASK_CAL_SET_SHIFT_TEXT_STATE, 1),
    Task(TASK_CAL_SET_SHIFT_FLAG, 1),
    I(MCC_TIMER, TIMER_CALL_TEXT_SHIFT, 0, 2, 1500, mcc_call_shift_text),
    Return(),
};
CAL_SCRIPT(mcc_call_stop_shift_timer) = {
    Task(TASK_CAL_STOP_TEXT_SHIFT_TIMER),
    Task(TASK_CAL_SET_SHIFT_TEXT_STATE, 0),
    Return(),
};
CAL_SCRIPT(mcc_call_handle_shift_timer_expire) = {Transf(mcc_call_shift_text)};
// The outer display's buffers filled again from the call in front.
CAL_SCRIPT(mcc_call_update_sublcd_force) = {Task(TASK_CAL_BACKUP_BUFFER), Return()};
// The dialled call's text (its name, the toolkit's, or its number) for the
// outgoing screen.
CAL_SCRIPT(mcc_call_copy_alphaid2) = {Task(TASK_CAL_SET_CALL_DISPLAY, CALL_MO_SETUP_STATE), Return()};

// ---------------------------------------------------------------- tones

CAL_SCRIPT(mcc_call_generate_ring_back_tone) = {Transf(mcc_call_ring_back)};
CAL_SCRIPT(mcc_call_stop_ring_back_tone) = {Transf(mcc_call_stop_ring_back)};
CAL_SCRIPT(mcc_call_generate_yamaha_tone_6) = {Transf(mcc_call_generate_tone_6)};

// ---------------------------------------------------------------- running time and charge

CAL_SCRIPT(mcc_call_show_time_no_cost_info) = {Call(mcc_aoc_time_diplay_on_main_active_without_cost), Return()};
CAL_SCRIPT(mcc_call_show_time_cost_info) = {Call(mcc_aoc_time_diplay_on_main_active_with_cost), Return()};
CAL_SCRIPT(mcc_call_show_caller_id_no_cost_info) = {
    Task(TASK_CAL_SET_CALL_DISPLAY, CALL_ACTIVE_STATE),
    Entry(1),
    TextAt(76),
    Return(),
};
CAL_SCRIPT(mcc_call_show_caller_id_cost_info) = {
    Call(mcc_call_show_caller_id_no_cost_info),
    Call(mcc_aoc_cost_display_on_main),
    Return(),
};
// The running time shown again (the options' charge display) or redrawn
// when it is on.
CAL_SCRIPT(mcc_call_set_display_aoc) = {
    TaskOf(SG_AOC, TASK_AOC_SET_TIME_FLAG, 1),
    Call(mcc_aoc_display_during_call),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_call_check_display_aoc) = {Call(mcc_aoc_display_during_call), Return()};
// The charged call follows the operation: the active one, or the held one.
CAL_SCRIPT(mcc_call_set_aoc_active) = {
    Task(TASK_CAL_SET_AOCCALLID, CALL_ACTIVE_STATE),
    Call(mcc_aoc_set_call_status),
    Return(),
};
CAL_SCRIPT(mcc_call_set_aoc_hold) = {
    Task(TASK_CAL_SET_AOCCALLID, CALL_ONHOLD_STATE),
    Call(mcc_aoc_set_call_status),
    Return(),
};
CAL_SCRIPT(mcc_call_inform_aoc) = {Call(mcc_aoc_set_call_status), Return()};
// A released call closes its timing and gives the last call's duration.
CAL_SCRIPT(mcc_call_check_disc_ind_show_aoc) = {
    Call(mcc_aoc_call_disconnect),
    Call(mcc_aoc_last_call_duration),
    Return(),
};
CAL_SCRIPT(mcc_call_check_disc_ind_show_aoc_switchoff) = {
    Call(mcc_aoc_call_disconnect),
    Call(mcc_aoc_last_call_duration_switchoff),
    Return(),
};

// ---------------------------------------------------------------- release entries

// A call dialled by the toolkit is released through the toolkit.
CAL_SCRIPT(mcc_call_check_disc_stk) = {
    If(IF_CAL_INITIATED_BY, 0, mcc_call_end_mo_setup_user),
    Transf(mcc_call_end_mo_setup_stk),
};
CAL_SCRIPT(mcc_call_disp_missedcall) = {Call(mcc_dir_missedcall_store), Return()};
CAL_SCRIPT(mcc_call_disconnect_ind_wap) = {Transf(mcc_call_disconnect_ind)};
// A data call's connection started (the AT prompt's script, while the
// in-call flag is set): the flag is a speech call's, so it ends here and
// the data call's screens go by the AT prompt's flag. Clearing it also
// empties the in-call context stack.
CAL_SCRIPT(mcc_call_clear_voicecall_track_in_csd) = {InCallOff(), Return()};
// Leaving a data call's screen.
CAL_SCRIPT(mcc_call_data_exit) = {Exit()};

// ---------------------------------------------------------------- DTMF entries

CAL_SCRIPT(mcc_call_handle_dtmf_string_expire_timer_incall) = {Transf(mcc_call_dtmf_string_step)};
CAL_SCRIPT(mcc_call_handle_pause_dtmf_incall) = {Transf(mcc_call_dtmf_pause)};
CAL_SCRIPT(mcc_call_handle_digit_dtmf_incall) = {Call(mcc_call_dtmf_start_digit), Return()};
// "Send DTMF" accepted empty: the phonebook's name list picks the digits
// (condition 70 set its pick flag); the number picked comes back in the
// DTMF editor, whose acceptance sends it.
CAL_SCRIPT(mcc_call_dtmf_namelist_screen) = {
    Call(mcc_aoc_time_display_off),
    Task(TASK_CAL_SET_DTMF_PB, 1),
    Transf(mcc_dir_search_phonebook_for_msg),
};
CAL_SCRIPT(mcc_call_callnum_editor_pb) = {
    Task(TASK_CAL_DTMF_PB_TO_BUFFER),
    Transf(mcc_call_dtmf_editor),
};

// ---------------------------------------------------------------- phonebook and messages in a call

CAL_SCRIPT(mcc_call_namelist_screen) = {Call(mcc_aoc_time_display_off), Transf(mcc_dir_list_screen)};
CAL_SCRIPT(mcc_call_menu_new_call_namelist_screen_init) = {
    Call(mcc_call_set_flags_before_menu),
    Transf(mcc_call_menu_new_call_namelist_screen),
};
CAL_SCRIPT(mcc_call_menu_new_call_namelist_screen) = {Transf(mcc_call_namelist_screen)};
// The typed number saved in the phonebook; not from an emergency call.
CAL_SCRIPT(mcc_call_phonebook_save) = {
    If(IF_CAL_EMERG_CALL, 1, mcc_call_cannot_save_in_sos_call),
    Transf(mcc_call_save_in_normal_call),
};
CAL_SCRIPT(mcc_call_cannot_save_in_sos_call) = {Report(TXT_NOT_ALLOWED), Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_save_in_normal_call) = {Call(mcc_aoc_time_display_off), Transf(mcc_dir_idle_phonebook_save)};
CAL_SCRIPT(mcc_call_incall_SOS) = {Transf(mcc_call_cannot_save_in_sos_call)};
// Messages with the privacy mask set stay closed in a call.
CAL_SCRIPT(mcc_call_sms_check_privacy) = {
    I(MCC_IF, SG_SET, SET_IF_PRIVACY, SET_PRIVACY_SMS, 0, mcc_call_string_not_allowed),
    Return(),
};
CAL_SCRIPT(mcc_call_sms_check_bnx_client_edit_mode_active) = {Return()};
CAL_SCRIPT(mcc_call_sms_restore_clear) = {Call(mcc_call_set_flags_after_menu), Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_sms_menu) = {
    Call(mcc_call_sms_check_privacy),
    Call(mcc_aoc_time_display_off),
    Transf(mcc_sms_main_menu),
};
CAL_SCRIPT(mcc_call_sendsms_screen) = {Call(mcc_aoc_time_display_off), Transf(mcc_sms_menu_send)};
CAL_SCRIPT(mcc_call_sms_inbox_screen) = {
    Call(mcc_call_sms_check_privacy),
    Call(mcc_aoc_time_display_off),
    Transf(mcc_sms_menu_read_inbox),
};
CAL_SCRIPT(mcc_call_sms_outbox_screen) = {
    Call(mcc_call_sms_check_privacy),
    Call(mcc_aoc_time_display_off),
    Transf(mcc_sms_menu_read_outbox),
};
// The service profile allows no supplementary services: the string is
// refused.
CAL_SCRIPT(mcc_call_incall_csp) = {Transf(mcc_call_not_available_report)};
// Nothing to undo: keys are not ignored, pasted records are not kept.
CAL_SCRIPT(mcc_call_reset_ignore_keypress_flag) = {Return()};
CAL_SCRIPT(mcc_call_record_paste_return) = {Return()};

// ---------------------------------------------------------------- in-call string editor

// The editor opened by a key: send checks the string, end ends the calls
// as it does on the call's screen.
CAL_SCRIPT(mcc_call_incall_ss_editor) = {
    Task(TASK_CAL_SET_SHIFT_FLAG, 0),
    Call(mcc_aoc_time_display_off),
    Task(TASK_CAL_KEY_DIGIT_TO_BUFFER),
    SoftKeys(SK_NONE, SK_NONE),
    SoftKeysClear(),
    I(MCC_EDIT, SG_CALL, ED_SCRATCHPAD, ED_FILTER_SEND | ED_FILTER_END),
    TakeKey(),
    OnKey(ED_KEY_END, mcc_call_actions_menu),
    Transf(mcc_call_check_scratchpad_contents),
};
// A string typed on a ringing call: end rejects it.
CAL_SCRIPT(mcc_call_reject_call_ss_editor) = {
    Task(TASK_CAL_SET_SHIFT_FLAG, 0),
    Task(TASK_CAL_KEY_DIGIT_TO_BUFFER),
    SoftKeys(SK_NONE, SK_NONE),
    SoftKeysClear(),
    I(MCC_EDIT, SG_CALL, ED_SCRATCHPAD, ED_FILTER_SEND | ED_FILTER_END),
    TakeKey(),
    OnKey(ED_KEY_END, mcc_call_end_mt_alert),
    Transf(mcc_call_check_scratchpad_contents),
};

// ---------------------------------------------------------------- a call while a data call runs

// Send or the left soft key answer (the data call ends first), end or the
// right soft key reject, a digit opens the string editor.
CAL_SCRIPT(mcc_call_incoming_call_keyhandling_in_datacall) = {
    KeysStart(),
    Key(LK_K_SEND, mcc_call_accept_incoming_screen),
    Key(LK_K_LSOFT, mcc_call_accept_incoming_screen),
    Key(LK_K_END, mcc_call_end_mt_alert),
    Key(LK_K_RSOFT, mcc_call_end_mt_alert),
    Key(LK_K_DIGIT, mcc_call_incall_ss_editor_datacall),
    KeyPressed(),
    EditorStateCnf(),
    KeysWait(),
    Transf(mcc_call_incoming_call_keyhandling_in_datacall),
};
CAL_SCRIPT(mcc_call_incall_ss_editor_datacall) = {
    Task(TASK_CAL_KEY_DIGIT_TO_BUFFER),
    SoftKeys(SK_NONE, SK_NONE),
    SoftKeysClear(),
    I(MCC_EDIT, SG_CALL, ED_SCRATCHPAD, ED_FILTER_SEND | ED_FILTER_END),
    TakeKey(),
    OnKey(ED_KEY_END, mcc_call_end_mt_alert),
    Transf(mcc_call_check_scratchpad_contents_datacall),
};
// A data call is neither held nor joined: "0" rejects the ringing call,
// "1" and "2" answer it (ending the data call), nothing else is allowed.
CAL_SCRIPT(mcc_call_check_scratchpad_contents_datacall) = {
    Task(TASK_CAL_SET_CALL_PRESENT_CONDITION),
    Task(TASK_CAL_PARSE),
    If(IF_CAL_PARSE, PARSE_EMPTY, mcc_call_incoming_call_keyhandling_in_datacall),
    If(IF_CAL_PARSE, PARSE_0, mcc_call_end_mt_alert),
    If(IF_CAL_PARSE, PARSE_1, mcc_call_accept_incoming_screen),
    If(IF_CAL_PARSE, PARSE_2, mcc_call_accept_incoming_screen),
    Report(TXT_NOT_ALLOWED),
    Transf(mcc_call_incoming_call_keyhandling_in_datacall),
};

// ---------------------------------------------------------------- loudspeaker wish of a ringing call

CAL_SCRIPT(mcc_call_incomming_loudspk_confirm) = {
    Call(mcc_call_mtcall_softkey_display),
    Transf(mcc_call_incoming_call_keyhandling_toggle_loudspk_state),
};
// With an active call the audio path changes at once.
CAL_SCRIPT(mcc_call_incomming_loudspk_confirm_with_active_call) = {Transf(mcc_call_toggle_loudspk)};

// ---------------------------------------------------------------- waiting and third calls

// The any-key answer: every key but end and the right soft key (reject)
// answers the waiting call.
CAL_SCRIPT(mcc_call_wait_keyhandling_any) = {
    KeysStart(),
    Key(LK_K_END, mcc_call_reject_wait),
    Key(LK_K_RSOFT, mcc_call_reject_wait),
    KeyPressed(),
    EditorStateCnf(),
    AnyKeysWait(),
    Transf(mcc_call_accept_wait),
};
// A third call: soft key 2 the loudspeaker state, end rejects the waiting
// call; any other key opens the in-call menu (any-key answer) or, without
// it, soft key 1, send and the earphone key open the menu, key 18 the
// loudspeaker, other keys the string editor. The answer timer runs.
CAL_SCRIPT(mcc_3rd_call_wait_keyhandling_anykey_answer) = {
    KeysStart(),
    Key(LK_K_RSOFT, mcc_call_toggle_loudspk_state),
    Key(LK_K_END, mcc_call_reject_wait_screen),
    {MCC_USER_TIMER, 6, k_AnswerHigh, k_AnswerLow, 0, mcc_call_timeout_ind, 0},
    KeyPressed(),
    EditorStateCnf(),
    AnyKeysWait(),
    Transf(mcc_call_incall_menu),
};
CAL_SCRIPT(mcc_3rd_call_wait_keyhandling_not_anykey_answer) = {
    KeysStart(),
    Key(LK_K_RSOFT, mcc_call_toggle_loudspk_state),
    Key(LK_K_END, mcc_call_reject_wait_screen),
    Key(LK_K_LSOFT, mcc_call_incall_menu),
    Key(LK_K_SEND, mcc_call_incall_menu),
    Key(LK_K_EAR, mcc_call_incall_menu),  // the key waits do not tell a long press
    Key(LK_K_INT, mcc_call_toggle_loudspk_state),
    {MCC_USER_TIMER, 6, k_AnswerHigh, k_AnswerLow, 0, mcc_call_timeout_ind, 0},
    KeyPressed(),
    EditorStateCnf(),
    AnyKeysWait(),
    Transf(mcc_call_incall_ss_editor),
};

// ---------------------------------------------------------------- answer timer

// With automatic answer set and the headset in, the ringing call is
// answered when the timer expires (it repeats until stopped).
CAL_SCRIPT(mcc_call_start_answer_timer) = {
    I(MCC_IF, SG_SET, SET_IF_AUTO_ANSWER, 1, 0, nullptr),
    Else(mcc_call_return),
    If(IF_CAL_EARPHONE, 0, nullptr),
    Else(mcc_call_return),
    I(MCC_TIMER, TIMER_AUTO_ANSWER, 0, 0, ANSWER_SECONDS, mcc_call_timeout_ind),
    Return(),
};
CAL_SCRIPT(mcc_call_stop_answer_timer) = {I(MCC_TIMER, TIMER_AUTO_ANSWER, 1), Return()};
