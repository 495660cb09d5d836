// Call scripts: the in-call screens and keys, the in-call strings and
// options menu, the call operations and the release of calls.
#include "aoc.h"
#include "at.h"
#include "cal6scr.h"
#include "phonebook.h"
#include "sms.h"
#include "st.h"

using namespace calscr;

// Drives calls in progress through step tables: choose the screen for the calls present, wait for
// a key, turn a key, menu choice or typed string into a call request, then report the result.
// TASK_CAL_SET_CALL_PRESENT_CONDITION works out a situation number on which screens, menus and
// string commands branch; 15 stands for no calls. A request such as hold selects the operated
// call, sends Bsrp with an error branch and runs on to its _cnf script. Transf does not come back;
// Call, and an If whose fourth argument is 1, resume at Return. With no call left,
// mcc_call_no_calls resets the in-call state.
extern const t_mcc mcc_call_disconnect_ind_data[], mcc_call_disp_missedcall[], mcc_call_notification_without_text[], mcc_call_notification_no_call[], mcc_call_show_SOS_call[], mcc_call_actions_SKR_menu[], mcc_call_callcontrol_by_earphone[],
    mcc_call_send[], mcc_call_0send[], mcc_call_1send[], mcc_call_1xsend[], mcc_call_2send[], mcc_call_2xsend[],
    mcc_call_3send[], mcc_call_4send[], mcc_call_check_gsm_string[], mcc_call_invalid_ss_string_in_wating_call[],
    mcc_call_end_active_for_1send[], mcc_call_end_mpty_bsrp[], mcc_call_disconnect_req[], mcc_call_disconnect_err[],
    mcc_call_hold_cnf[], mcc_call_retrieve_cnf[], mcc_call_swap_cnf[], mcc_call_ect_cnf[], mcc_call_mpty_build_cnf[],
    mcc_call_mpty_hold_cnf[], mcc_call_mpty_retrieve_cnf[], mcc_call_mpty_split_cnf[], mcc_call_mpty_split_error[],
    mcc_call_2xsend_for_held[], mcc_call_2xsend_for_active[], mcc_call_2xsend_for_mptyactive_withx[],
    mcc_call_end_mpty_held_screen[], mcc_call_disc_rejected[], mcc_call_disc_ind_no_display[],
    mcc_call_menu_function[], mcc_call_whisper_on_off[], mcc_call_check_mt_call_before_new_call[],
    mcc_call_mpty_build[], mcc_call_end_mpty_active_for_1send[], mcc_call_end_mpty_active_screen[],
    mcc_call_menu_mute[], mcc_call_dtmf_set_on[], mcc_call_dtmf_set_off[], mcc_call_menu_hold[],
    mcc_call_menu_dtmf[], mcc_call_disc_all_next[], mcc_call_set_whisper_mode_on[],
    mcc_call_set_whisper_mode_off[], mcc_call_mpty_split_menu_screen[], mcc_call_mpty_clear_comp_menu_screen[],
    mcc_call_send_dtmf_screen_after_connection[], mcc_call_start_dtmf[], mcc_call_dtmf_screen[],
    mcc_call_toggle_voiceclarity[], mcc_menu_new_call_init[];

// ---------------------------------------------------------------- in-call screens

// The screen of the calls present; a ringing or dialling call comes first.
CAL_SCRIPT(mcc_call_show_calls) = {
    Task(TASK_CAL_SET_MENU_NAVIGATION, 0),
    Task(TASK_CAL_SET_CALL_PRESENT_CONDITION),
    If(IF_CAL_EXISTS, CALL_MT_ALERT_STATE, mcc_call_show_incoming_call),
    If(IF_CAL_EXISTS, CALL_MO_SETUP_STATE, mcc_call_show_outgoing_call),
    If(IF_CAL_SET_CALL_PRESENT, 15, mcc_call_check_calls_present),
    If(IF_CAL_SET_CALL_PRESENT, 0, mcc_call_show_active),
    If(IF_CAL_SET_CALL_PRESENT, 6, mcc_call_show_active),
    If(IF_CAL_SET_CALL_PRESENT, 1, mcc_call_show_held),
    If(IF_CAL_SET_CALL_PRESENT, 7, mcc_call_show_held),
    If(IF_CAL_SET_CALL_PRESENT, 2, mcc_call_show_active_held),
    If(IF_CAL_SET_CALL_PRESENT, 8, mcc_call_show_active_held),
    If(IF_CAL_SET_CALL_PRESENT, 9, mcc_call_show_active_held),
    If(IF_CAL_SET_CALL_PRESENT, 5, mcc_call_show_3rd_call),
    If(IF_CAL_SET_CALL_PRESENT, 12, mcc_call_show_3rd_call),
    If(IF_CAL_SET_CALL_PRESENT, 13, mcc_call_show_3rd_call),
    Transf(mcc_call_show_wait),
};
// Another entry name for mcc_call_show_calls; it adds no check of its own, because the situation
// is worked out there.
CAL_SCRIPT(mcc_call_check_show_calls) = {Transf(mcc_call_show_calls)};
// mcc_call_show_calls sends situation 15 here. The situation is worked out again before the
// in-call state is given up: if it is still 15 the scripts end in mcc_call_no_calls, and if a call
// is present by now the screens are chosen afresh. The two scripts refer to each other, but a
// steady 15 leaves the circle here.
CAL_SCRIPT(mcc_call_check_calls_present) = {
    Task(TASK_CAL_SET_CALL_PRESENT_CONDITION),
    If(IF_CAL_SET_CALL_PRESENT, 15, mcc_call_no_calls),
    Transf(mcc_call_show_calls),
};
// Like mcc_call_check_show_calls, a plain entry to the screen choice; it does not test for an
// active call itself.
CAL_SCRIPT(mcc_call_check_active_call) = {Transf(mcc_call_show_calls)};

// Serves situations 0 and 6, the single active call and the active multiparty. The time flag is
// set before the emergency branch, so mcc_call_show_SOS_call gets it as well. The display task has
// to run before Entry and TextAt, which put its text on the screen. The script ends in
// mcc_call_incall, which waits for keys and then chooses the screen again.
CAL_SCRIPT(mcc_call_show_active) = {
    TaskOf(SG_AOC, TASK_AOC_SET_TIME_FLAG, 1),
    If(IF_CAL_EMERG_CALL, 1, mcc_call_show_SOS_call),
    ClearAll(),
    Indicators(),
    Task(TASK_CAL_SET_CALL_DISPLAY_LONG_CUT, CALL_ACTIVE_STATE),
    Entry(1),
    TextAt(76),
    Call(mcc_call_display_softkey_active_call),
    Call(mcc_call_sinlge_icon_active),
    Show(),
    Transf(mcc_call_incall),
};
CAL_SCRIPT(mcc_call_show_SOS_call) = {
    ClearAll(),
    Indicators(),
    CAL_LINE(2, 98),
    Task(TASK_CAL_SET_CALL_DISPLAY_LONG_CUT, CALL_ACTIVE_STATE),
    Entry(1),
    TextAt(76),
    Call(mcc_call_display_softkey_active_call),
    Call(mcc_call_sinlge_icon_active),
    Show(),
    Transf(mcc_call_incall),
};
// Reached in situations 1 and 7, a held call or a held multiparty with nothing active. The soft
// keys are set directly instead of through mcc_call_display_softkey_active_call, and the right one
// must agree with mcc_call_actions_SKR_menu, which turns exactly these two situations into a
// retrieve.
CAL_SCRIPT(mcc_call_show_held) = {
    TaskOf(SG_AOC, TASK_AOC_SET_TIME_FLAG, 1),
    ClearAll(),
    Indicators(),
    CAL_LINE(2, TXT_ON_HOLD),
    Task(TASK_CAL_SET_CALL_DISPLAY, CALL_ONHOLD_STATE),
    Entry(1),
    TextAt(76),
    SoftKeys(SK_OPTIONS, SK_RETRIEVE),  // the right soft key retrieves
    Call(mcc_call_sinlge_icon_active),
    Show(),
    Transf(mcc_call_incall),
};
// The active call above, the held one below with its mark (no room for
// the running time).
CAL_SCRIPT(mcc_call_show_active_held) = {
    TaskOf(SG_AOC, TASK_AOC_SET_TIME_FLAG, 0),
    ClearAll(),
    Indicators(),
    Task(TASK_CAL_SET_CALL_DISPLAY, CALL_ACTIVE_STATE),
    Call(mcc_call_send_dtmf_screen_after_connection),
    Entry(1),
    TextAt(40),
    SetFmt(76),  // the held call's mark on the name line, the call under it
    FmtText(TXT_ON_HOLD),
    Task(TASK_CAL_SET_CALL_DISPLAY, CALL_ONHOLD_STATE),
    Entry(1),
    TextAt(94),
    Call(mcc_call_display_softkey_active_call),
    Call(mcc_call_sinlge_icon_active),
    Show(),
    Transf(mcc_call_incall),
};

// Keys in a call.
CAL_SCRIPT(mcc_call_incall) = {
    KeysStart(),
    Key(LK_K_SEND, mcc_call_incall_menu),
    Key(LK_K_LSOFT, mcc_call_incall_menu),
    Key(LK_K_OK, mcc_call_incall_menu),
    Key(LK_K_RSOFT, mcc_call_actions_SKR_menu),
    Key(LK_K_END, mcc_call_actions_menu),
    Key(LK_K_EAR, mcc_call_callcontrol_by_earphone),
    Key(LK_K_DIGIT, mcc_call_incall_scratchpad),
    KeyPressed(),
    EditorStateCnf(),
    KeysWait(),
    Transf(mcc_call_show_calls),
};

// A digit sends its DTMF tone and opens the in-call string editor with
// it; send checks the string, end ends the calls as on the call's screen.
CAL_SCRIPT(mcc_call_incall_scratchpad) = {
    Task(TASK_CAL_SET_SHIFT_FLAG, 0),
    Call(mcc_aoc_time_display_off),
    Call(mcc_call_start_dtmf),
    Task(TASK_CAL_KEY_DIGIT_TO_BUFFER),
    SoftKeys(SK_NONE, SK_NONE),
    SoftKeysClear(),
    I(MCC_EDIT, SG_CALL, 13, 0x0001 | 0x0002),
    {MCC_IP, SG_ED, 3, 0, 0, nullptr, 0},
    {MCC_IF, SG_ED, 1, LK_K_END, 0, mcc_call_actions_menu, 0},
    Transf(mcc_call_check_scratchpad_contents),
};
// This and the next script are further entry names for the in-call editor. They lead to its first
// step, so the digit's tone and its place in the buffer are handled as for a digit key.
CAL_SCRIPT(mcc_call_b_incall_scratchpad) = {Transf(mcc_call_incall_scratchpad)};
CAL_SCRIPT(mcc_call_incall_scratchpad_before) = {Transf(mcc_call_incall_scratchpad)};

// The end key ends the call in front by situation.
CAL_SCRIPT(mcc_call_actions_menu) = {
    If(IF_CAL_EXISTS, CALL_MT_ALERT_STATE, mcc_call_end_mt_alert),
    If(IF_CAL_EXISTS, CALL_MO_SETUP_STATE, mcc_call_end_mo_setup),
    If(IF_CAL_EXISTS, CALL_ACTIVE_STATE, mcc_call_end_active_screen),
    If(IF_CAL_EXISTS, CALL_MPTYACTIVE_STATE, mcc_call_end_mpty_active_screen),
    If(IF_CAL_EXISTS, CALL_ONHOLD_STATE, mcc_call_end_held_screen),
    If(IF_CAL_EXISTS, CALL_MPTYONHOLD_STATE, mcc_call_end_mpty_held_screen),
    Transf(mcc_call_check_calls_present),
};
// The earphone key behaves as the end key. With an active and a held call, for example, the first
// match in mcc_call_actions_menu is the active one, so that call is ended and the held one stays.
CAL_SCRIPT(mcc_call_callcontrol_by_earphone) = {Transf(mcc_call_actions_menu)};
// The right soft key: retrieve a held call, answer a waiting one, else the
// loudspeaker.
CAL_SCRIPT(mcc_call_actions_SKR_menu) = {
    If(IF_CAL_SET_CALL_PRESENT, 1, mcc_call_retrieve_screen),
    If(IF_CAL_SET_CALL_PRESENT, 7, mcc_call_mpty_retrieve_screen),
    If(IF_CAL_SET_CALL_PRESENT, 3, mcc_call_accept_wait),
    If(IF_CAL_SET_CALL_PRESENT, 4, mcc_call_accept_wait),
    If(IF_CAL_SET_CALL_PRESENT, 10, mcc_call_accept_wait),
    If(IF_CAL_SET_CALL_PRESENT, 11, mcc_call_accept_wait),
    Transf(mcc_call_toggle_loudspk),
};

// Loudspeaker wish, mute and whisper.
CAL_SCRIPT(mcc_call_toggle_loudspk) = {
    If(IF_CAL_LDSPK_ON, 0, mcc_call_switch2_default),
    Transf(mcc_call_switch2_loudspk),
};
// The wish and the audio path: the earpiece (organ 9) or the loudspeaker
// (15), voice clarity off while the loudspeaker plays.
CAL_SCRIPT(mcc_call_switch2_default) = {
    Task(TASK_CAL_SAVE_LDSPK_VAL, 0),
    Task(TASK_CAL_SET_LDSPK, 9),
    Transf(mcc_call_check_restore_context),
};
// Counterpart of mcc_call_switch2_default. The saved value and the organ have to change together:
// the first is the user's wish, the second the path in use. In mcc_call_toggle_loudspk the answer
// 0 from IF_CAL_LDSPK_ON leads to the earpiece and other answers lead here, so 0 must not be read
// there as a request for the loudspeaker.
CAL_SCRIPT(mcc_call_switch2_loudspk) = {
    Task(TASK_CAL_SAVE_LDSPK_VAL, 1),
    Task(TASK_CAL_SET_LDSPK, 15),
    Transf(mcc_call_check_restore_context),
};
// Mute on for the menu path: it goes on to mcc_call_check_restore_context and does not return, so
// it has to be entered by a jump and not as a subroutine.
CAL_SCRIPT(mcc_call_set_mute) = {Task(TASK_CAL_SET_MUTE, 1), Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_set_unmute) = {Task(TASK_CAL_SET_MUTE, 0), Transf(mcc_call_check_restore_context)};
// The subroutine form of unmuting. It ends in Return, so a script can Call it and carry on with
// its next step, whereas mcc_call_set_unmute leaves for the call screens.
CAL_SCRIPT(mcc_call_set_mute_off) = {Task(TASK_CAL_SET_MUTE, 0), Return()};
// Toggles by asking for the present state: 1 means muted and leads to unmute, anything else mutes.
// No second flag is kept here that could disagree with the state behind IF_CAL_MUTED.
CAL_SCRIPT(mcc_call_menu_mute) = {
    If(IF_CAL_MUTED, 1, mcc_call_set_unmute),
    Transf(mcc_call_set_mute),
};
// The same toggle pattern as mute, written with the raw step: condition 90 of SG_CALL is compared
// with 1, and a match switches whisper off.
CAL_SCRIPT(mcc_call_whisper_on_off) = {
    I(MCC_IF, SG_CALL, 90, 1, 0, mcc_call_set_whisper_mode_off),
    Transf(mcc_call_set_whisper_mode_on),
};
CAL_SCRIPT(mcc_call_set_whisper_mode_on) = {Task(TASK_CAL_SET_WHISPER, 1), Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_set_whisper_mode_off) = {Task(TASK_CAL_SET_WHISPER, 0), Transf(mcc_call_check_restore_context)};
// Allows DTMF tones for the calls. This is also the resting state, since mcc_call_no_calls sets
// the same value 1 when the last call has ended; a user's choice of off therefore lasts no longer
// than the calls.
CAL_SCRIPT(mcc_call_dtmf_set_on) = {Task(TASK_CAL_SET_DTMF, 1), Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_dtmf_set_off) = {Task(TASK_CAL_SET_DTMF, 0), Transf(mcc_call_check_restore_context)};
// Toggles DTMF by condition 39 of SG_CALL: 1 leads to off, other answers to on. Menu function 3
// ends here.
CAL_SCRIPT(mcc_call_menu_dtmf) = {
    I(MCC_IF, SG_CALL, 39, 1, 0, mcc_call_dtmf_set_off),
    Transf(mcc_call_dtmf_set_on),
};

// ---------------------------------------------------------------- options menu

// The options of the situation (action 39 builds them), one script per
// number of items; the choice runs mcc_call_menu_function.
#define CAL_OPTIONS_MENU(name, items)                                     \
  CAL_SCRIPT(name) = {                                                    \
      Task(TASK_CAL_SET_MENU_NAVIGATION, 1),                              \
      Task(TASK_CAL_OPTION_DYNMENU, 0, items),                            \
      I(MCC_DYNMENU, SG_CALL, 0, 0, 1),                                   \
      I(MCC_NAVIGSD, SG_CALL, 0, 0, 0, mcc_call_menu_function),           \
      Transf(mcc_call_retmenu),                                           \
  }
// The second argument is the item count handed to TASK_CAL_OPTION_DYNMENU: 9 for one active call,
// 4 for a held one, 11 when an active and a held side exist together. The count has to fit the
// options built for that situation, so adding or removing an option there means looking at the
// number here too.
CAL_OPTIONS_MENU(mcc_call_menu_active, 9);
CAL_OPTIONS_MENU(mcc_call_menu_held, 4);
CAL_OPTIONS_MENU(mcc_call_menu_active_held, 11);
// With both sides taken and a further call waiting, the menu shrinks to 2 items. The two other
// menus for a waiting call, for situations 12 and 13, use the same count.
CAL_OPTIONS_MENU(mcc_call_menu_active_held_wait, 2);
CAL_OPTIONS_MENU(mcc_call_menu_mptyactive, 10);
CAL_OPTIONS_MENU(mcc_call_menu_mptyheld, 4);
CAL_OPTIONS_MENU(mcc_call_menu_mptyactive_held, 11);
CAL_OPTIONS_MENU(mcc_call_menu_active_mptyheld, 11);
CAL_OPTIONS_MENU(mcc_call_menu_mptyactive_held_wait, 2);
CAL_OPTIONS_MENU(mcc_call_menu_active_mptyheld_wait, 2);
#undef CAL_OPTIONS_MENU

// The situation is worked out afresh here, because calls may have changed since the screen was
// drawn. Ten situations have a menu. The others, among them 3, 4, 10 and 11, where the right soft
// key answers the waiting call, fall through to mcc_call_check_restore_context without opening
// one. Each menu sets the navigation state to 1, and mcc_call_menu_function and
// mcc_call_show_calls set it back to 0.
CAL_SCRIPT(mcc_call_incall_menu) = {
    Task(TASK_CAL_SET_SHIFT_FLAG, 0),  // a moving caller text stays under the menu
    Call(mcc_aoc_time_display_off),
    Task(TASK_CAL_SET_CALL_PRESENT_CONDITION),
    If(IF_CAL_SET_CALL_PRESENT, 0, mcc_call_menu_active),
    If(IF_CAL_SET_CALL_PRESENT, 1, mcc_call_menu_held),
    If(IF_CAL_SET_CALL_PRESENT, 2, mcc_call_menu_active_held),
    If(IF_CAL_SET_CALL_PRESENT, 5, mcc_call_menu_active_held_wait),
    If(IF_CAL_SET_CALL_PRESENT, 6, mcc_call_menu_mptyactive),
    If(IF_CAL_SET_CALL_PRESENT, 7, mcc_call_menu_mptyheld),
    If(IF_CAL_SET_CALL_PRESENT, 8, mcc_call_menu_mptyactive_held),
    If(IF_CAL_SET_CALL_PRESENT, 9, mcc_call_menu_active_mptyheld),
    If(IF_CAL_SET_CALL_PRESENT, 12, mcc_call_menu_mptyactive_held_wait),
    If(IF_CAL_SET_CALL_PRESENT, 13, mcc_call_menu_active_mptyheld_wait),
    Transf(mcc_call_check_restore_context),
};
// Another entry to the options menu; it holds no call and leaves the choice of menu to the
// situation.
CAL_SCRIPT(mcc_call_hold_menu) = {Transf(mcc_call_incall_menu)};

// The chosen option's function.
CAL_SCRIPT(mcc_call_menu_function) = {
    Task(TASK_CAL_DYNMENU_FUNCTION),
    Task(TASK_CAL_SET_MENU_NAVIGATION, 0),
    If(IF_CAL_MENU_FUNCTION, 1, mcc_call_menu_mute),
    If(IF_CAL_MENU_FUNCTION, 2, mcc_dir_set_main_menu),
    If(IF_CAL_MENU_FUNCTION, 3, mcc_call_menu_dtmf),
    If(IF_CAL_MENU_FUNCTION, 4, mcc_call_dtmf_screen),
    If(IF_CAL_MENU_FUNCTION, 5, mcc_sms_pre_menu),
    If(IF_CAL_MENU_FUNCTION, 6, mcc_call_mpty_build_screen),
    If(IF_CAL_MENU_FUNCTION, 7, mcc_st_main_menu),
    If(IF_CAL_MENU_FUNCTION, 8, mcc_call_ect_screen),
    If(IF_CAL_MENU_FUNCTION, 9, mcc_call_mpty_split),
    If(IF_CAL_MENU_FUNCTION, 10, mcc_call_mpty_clear_comp_menu_screen),
    If(IF_CAL_MENU_FUNCTION, 11, mcc_call_end_active_screen),
    If(IF_CAL_MENU_FUNCTION, 12, mcc_call_end_held_screen),
    If(IF_CAL_MENU_FUNCTION, 13, mcc_call_end_mpty_screen),
    If(IF_CAL_MENU_FUNCTION, 14, mcc_call_toggle_voiceclarity),
    If(IF_CAL_MENU_FUNCTION, 15, mcc_call_menu_hold),
    If(IF_CAL_MENU_FUNCTION, 16, mcc_call_swap_screen),
    If(IF_CAL_MENU_FUNCTION, 17, mcc_menu_new_call_init),
    If(IF_CAL_MENU_FUNCTION, 18, mcc_call_whisper_on_off),
    Transf(mcc_call_not_available_report),
};
// Menu function 15 covers both kinds of hold. The multiparty is tested first because it needs the
// BSRP_CAL_MPTY request with CAL_MPTY_HOLD, while a single call takes BSRP_CAL_HOLD. Without a
// match the single call is assumed, and no further test for an active call is made.
CAL_SCRIPT(mcc_call_menu_hold) = {
    If(IF_CAL_EXISTS, CALL_MPTYACTIVE_STATE, mcc_call_mpty_hold_screen),
    Transf(mcc_call_hold_screen),
};

// ---------------------------------------------------------------- in-call strings

// A string sent in a call: the call-related commands by situation, other
// strings as a new call.
CAL_SCRIPT(mcc_call_check_scratchpad_contents) = {
    Task(TASK_CAL_SET_CALL_PRESENT_CONDITION),
    Task(TASK_CAL_PARSE),
    If(IF_CAL_PARSE, PARSE_EMPTY, mcc_call_send),
    If(IF_CAL_PARSE, PARSE_0, mcc_call_0send),
    If(IF_CAL_PARSE, PARSE_1, mcc_call_1send),
    If(IF_CAL_PARSE, PARSE_2, mcc_call_2send),
    If(IF_CAL_EXISTS, CALL_MT_ALERT_STATE, mcc_call_string_not_allowed),
    If(IF_CAL_PARSE, PARSE_1X, mcc_call_1xsend),
    If(IF_CAL_PARSE, PARSE_2X, mcc_call_2xsend),
    If(IF_CAL_PARSE, PARSE_3, mcc_call_3send),
    If(IF_CAL_PARSE, PARSE_4, mcc_call_4send),
    If(IF_CAL_EXISTS, CALL_WAITING_STATE, mcc_call_invalid_ss_string_in_wating_call),
    Transf(mcc_call_check_gsm_string),
};

// Reached for an empty string: no request is sent and no report is shown, and the user is taken
// back to the calls.
CAL_SCRIPT(mcc_call_send) = {Transf(mcc_call_check_restore_context)};
// The common refusal for string commands that do not fit the calls present, for example 3 with no
// held side to join, or 1X when X is neither active nor in the active multiparty.
CAL_SCRIPT(mcc_call_string_not_allowed) = {Report(TXT_NOT_ALLOWED), Transf(mcc_call_check_restore_context)};
// Separate from mcc_call_string_not_allowed though it shows the same text: it is the end of the
// in-call string check when a call is waiting and the string was none of the call commands.
// Neither a service string nor a new number is tried in that case.
CAL_SCRIPT(mcc_call_invalid_ss_string_in_wating_call) = {
    Report(TXT_NOT_ALLOWED),
    Transf(mcc_call_check_restore_context),
};
// Supplementary-service strings go to that module; a number dials a new
// call.
extern const t_mcc mcc_ss_dial_string[];
// The value 0 is the match in this test: IF_CAL_SS_STRING answering 0 sends the string to
// mcc_ss_dial_string, and other answers treat it as a number to dial.
CAL_SCRIPT(mcc_call_check_gsm_string) = {
    If(IF_CAL_SS_STRING, 0, mcc_ss_dial_string),
    Transf(mcc_call_check_mt_call_before_new_call),
};
// A string from the in-call editor with a call waiting has already been turned away in
// mcc_call_check_scratchpad_contents. The test is repeated here so that other ways into this
// script keep the same rule: no new call while one is waiting.
CAL_SCRIPT(mcc_call_check_mt_call_before_new_call) = {
    If(IF_CAL_EXISTS, CALL_WAITING_STATE, mcc_call_string_not_allowed),
    Transf(mcc_call_check_new_call),
};
// Despite its name it clears nothing itself; it passes on to mcc_call_check_restore_context.
CAL_SCRIPT(mcc_call_clear_context_exit) = {Transf(mcc_call_check_restore_context)};

// 0: reject the ringing or waiting call, else end the held call or the
// held multiparty.
CAL_SCRIPT(mcc_call_0send) = {
    If(IF_CAL_EXISTS, CALL_MT_ALERT_STATE, mcc_call_end_mt_alert),
    If(IF_CAL_EXISTS, CALL_WAITING_STATE, mcc_call_reject_wait),
    If(IF_CAL_EXISTS, CALL_ONHOLD_STATE, mcc_call_end_held_screen),
    If(IF_CAL_EXISTS, CALL_MPTYONHOLD_STATE, mcc_call_end_mpty_held_screen),
    Transf(mcc_call_string_not_allowed),
};

// 1: end the active call or multiparty, then take the waiting, held or
// ringing call.
CAL_SCRIPT(mcc_call_1send) = {
    If(IF_CAL_EXISTS, CALL_ACTIVE_STATE, mcc_call_end_active_for_1send, 1),
    ElseIf(IF_CAL_EXISTS, CALL_MPTYACTIVE_STATE, mcc_call_end_mpty_active_for_1send, 1),
    If(IF_CAL_EXISTS, CALL_WAITING_STATE, mcc_call_accept_wait),
    If(IF_CAL_EXISTS, CALL_ONHOLD_STATE, mcc_call_retrieve_screen),
    If(IF_CAL_EXISTS, CALL_MPTYONHOLD_STATE, mcc_call_mpty_retrieve_screen),
    If(IF_CAL_EXISTS, CALL_MT_ALERT_STATE, mcc_call_accept_incoming_screen),
    Transf(mcc_call_check_restore_context),
};
// Run as a subroutine by mcc_call_1send, hence Return at the end instead of the confirmation,
// which would leave for the screens before the other call is taken. The entry is cleared after the
// release so that the tests that follow in mcc_call_1send no longer find the ended call. If the
// release fails, the script branches to mcc_call_disconnect_err.
CAL_SCRIPT(mcc_call_end_active_for_1send) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_ACTIVE_STATE),
    Task(TASK_CAL_DISC_REQ_STATE, 0),
    Bsrp(BSRP_CAL_DISCONNECT, 0, mcc_call_disconnect_err),
    Task(TASK_CAL_INIT_CALL_ENTRY, 0, 1),
    Return(),
};
// A loop that releases one member per pass. With three members there are three releases; the
// fourth pass finds none and the Else step leaves through mcc_call_return, so that mcc_call_1send
// can go on to the waiting or held call. Clearing the entry is what moves the loop forward:
// without it the same member would be found again. An If with a null target means carry on when
// true.
CAL_SCRIPT(mcc_call_end_mpty_active_for_1send) = {
    If(IF_CAL_EXISTS, CALL_MPTYACTIVE_STATE, nullptr),
    I(MCC_ELSE, 0, 0, 0, 0, mcc_call_return),
    Task(TASK_CAL_SET_CALL_ID, CALL_MPTYACTIVE_STATE),
    Task(TASK_CAL_DISC_REQ_STATE, 0),
    Bsrp(BSRP_CAL_DISCONNECT, 0, mcc_call_disconnect_err),
    Task(TASK_CAL_INIT_CALL_ENTRY, 0, 1),
    Transf(mcc_call_end_mpty_active_for_1send),
};

// 1X: end call X when it is active or in the active multiparty.
CAL_SCRIPT(mcc_call_1xsend) = {
    If(IF_CAL_CALLX_STATE, CALL_ACTIVE_STATE, mcc_call_disconnect_req),
    If(IF_CAL_CALLX_STATE, CALL_MPTYACTIVE_STATE, mcc_call_disconnect_req),
    Transf(mcc_call_string_not_allowed),
};

// 2: hold, retrieve, swap or answer the waiting call by situation.
CAL_SCRIPT(mcc_call_2send) = {
    If(IF_CAL_EXISTS, CALL_MT_ALERT_STATE, mcc_call_accept_incoming_screen),
    If(IF_CAL_SET_CALL_PRESENT, 0, mcc_call_hold_screen),
    If(IF_CAL_SET_CALL_PRESENT, 1, mcc_call_retrieve_screen),
    If(IF_CAL_SET_CALL_PRESENT, 2, mcc_call_swap_screen),
    If(IF_CAL_SET_CALL_PRESENT, 8, mcc_call_swap_screen),
    If(IF_CAL_SET_CALL_PRESENT, 9, mcc_call_swap_screen),
    If(IF_CAL_SET_CALL_PRESENT, 3, mcc_call_accept_wait),
    If(IF_CAL_SET_CALL_PRESENT, 4, mcc_call_accept_wait),
    If(IF_CAL_SET_CALL_PRESENT, 10, mcc_call_accept_wait),
    If(IF_CAL_SET_CALL_PRESENT, 11, mcc_call_accept_wait),
    If(IF_CAL_SET_CALL_PRESENT, 6, mcc_call_mpty_hold_screen),
    If(IF_CAL_SET_CALL_PRESENT, 7, mcc_call_mpty_retrieve_screen),
    Transf(mcc_call_string_not_allowed),
};

// 2X: X held is taken back (swapped with an active call); X in the active
// multiparty is split off; otherwise the active call or multiparty is held.
CAL_SCRIPT(mcc_call_2xsend) = {
    If(IF_CAL_CALLX_STATE, CALL_ONHOLD_STATE, mcc_call_2xsend_for_held),
    If(IF_CAL_CALLX_STATE, CALL_MPTYACTIVE_STATE, mcc_call_2xsend_for_mptyactive_withx),
    Transf(mcc_call_2xsend_for_active),
};
// Reached when X is on hold. If something is active, the held call can only come back by trading
// places, so the swap is used; otherwise the call is retrieved at once. No call is selected by
// state here, since the string has already named X. With call 1 active and call 2 held, 22 swaps
// them; with call 2 held alone, 22 retrieves it.
CAL_SCRIPT(mcc_call_2xsend_for_held) = {
    If(IF_CAL_EXISTS, CALL_ACTIVE_STATE, mcc_call_swap_screen),
    If(IF_CAL_EXISTS, CALL_MPTYACTIVE_STATE, mcc_call_swap_screen),
    Bsrp(BSRP_CAL_RETRIEVE, 0, mcc_call_general_err),
    Transf(mcc_call_retrieve_cnf),
};
// Splitting leaves X active alone and the others on hold, which needs at least two members. A
// count of 1 is therefore refused with a report before any request goes out; with 2 or more the
// split is sent.
CAL_SCRIPT(mcc_call_2xsend_for_mptyactive_withx) = {
    If(IF_CAL_NO_OF_COMPS_IN_MPTY, 1, mcc_call_mpty_split_error),
    Bsrp(BSRP_CAL_MPTY, CAL_MPTY_SPLIT, mcc_call_general_err),
    Transf(mcc_call_mpty_split_cnf),
};
// Another name for holding the active multiparty as a whole; no single member is split off here.
CAL_SCRIPT(mcc_call_2xsend_for_mptyactive) = {Transf(mcc_call_mpty_hold_screen)};
// Taken when X is neither held nor in the active multiparty, so X itself plays no further part:
// whatever is active is put on hold. With call 1 alone and active, 21 holds it just as 2 would. If
// nothing is active the string is refused.
CAL_SCRIPT(mcc_call_2xsend_for_active) = {
    If(IF_CAL_EXISTS, CALL_ACTIVE_STATE, mcc_call_hold_screen),
    If(IF_CAL_EXISTS, CALL_MPTYACTIVE_STATE, mcc_call_mpty_hold_screen),
    Transf(mcc_call_string_not_allowed),
};

// 3: a multiparty of the active and the held calls.
CAL_SCRIPT(mcc_call_3send) = {
    If(IF_CAL_SET_CALL_PRESENT, 2, mcc_call_mpty_build_screen),
    If(IF_CAL_SET_CALL_PRESENT, 5, mcc_call_mpty_build_screen),
    If(IF_CAL_SET_CALL_PRESENT, 8, mcc_call_mpty_build_screen),
    If(IF_CAL_SET_CALL_PRESENT, 9, mcc_call_mpty_build_screen),
    If(IF_CAL_SET_CALL_PRESENT, 12, mcc_call_mpty_build_screen),
    If(IF_CAL_SET_CALL_PRESENT, 13, mcc_call_mpty_build_screen),
    Transf(mcc_call_string_not_allowed),
};

// 4: explicit transfer of the active (or alerting) and the held call.
CAL_SCRIPT(mcc_call_4send) = {
    If(IF_CAL_SET_CALL_PRESENT, 2, mcc_call_ect_screen),
    If(IF_CAL_SET_CALL_PRESENT, 3, mcc_call_ect_screen),
    If(IF_CAL_SET_CALL_PRESENT, 5, mcc_call_ect_screen),
    If(IF_CAL_MO_TRANSFER_ALLOWED, 0, mcc_call_ect_screen),
    Transf(mcc_call_string_not_allowed),
};

// ---------------------------------------------------------------- call operations

CAL_SCRIPT(mcc_call_hold_screen) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_ACTIVE_STATE),
    Bsrp(BSRP_CAL_HOLD, 0, mcc_call_general_err),
    Task(TASK_CAL_SET_AOCCALLID_WITH_CALLID, 0),
    Call(mcc_aoc_set_call_status),
    Transf(mcc_call_hold_cnf),
};
// Plain entry name for the same hold request; the call is still selected in mcc_call_hold_screen.
CAL_SCRIPT(mcc_call_hold) = {Transf(mcc_call_hold_screen)};
CAL_SCRIPT(mcc_call_hold_cnf) = {ReportKeep(TXT_HELD), Transf(mcc_call_check_restore_context)};
// Takes the answer to a hold with Rsp instead of sending the request itself. A failure branches to
// mcc_call_general_err, and success joins the direct path at the confirmation, so both ways show
// the same report. The other _rsp scripts follow this pattern.
CAL_SCRIPT(mcc_call_hold_rsp) = {Rsp(BSRP_CAL_HOLD, mcc_call_general_err), Transf(mcc_call_hold_cnf)};

// The held call has to be selected first, because the request works on the operated call. The
// charge steps stand after Bsrp on purpose: a refused retrieve has by then branched to the error
// script, so the charge display is not moved to a call that is still on hold.
CAL_SCRIPT(mcc_call_retrieve_screen) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_ONHOLD_STATE),
    Bsrp(BSRP_CAL_RETRIEVE, 0, mcc_call_general_err),
    Task(TASK_CAL_SET_AOCCALLID_WITH_CALLID, 0),
    Call(mcc_aoc_show_aoc),
    Transf(mcc_call_retrieve_cnf),
};
CAL_SCRIPT(mcc_call_retrieve) = {Transf(mcc_call_retrieve_screen)};
CAL_SCRIPT(mcc_call_retrieve_cnf) = {ReportKeep(TXT_RETRIEVED), Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_retrieve_rsp) = {Rsp(BSRP_CAL_RETRIEVE, mcc_call_general_err), Transf(mcc_call_retrieve_cnf)};

// Selects no call beforehand, as the active and the held side change places together. The same
// request serves two single calls (situation 2) and the cases where one side is a multiparty (8
// and 9).
CAL_SCRIPT(mcc_call_swap_screen) = {
    Bsrp(BSRP_CAL_SWAP, 0, mcc_call_general_err),
    Transf(mcc_call_swap_cnf),
};
CAL_SCRIPT(mcc_call_swap_cnf) = {Report(TXT_SWAPPED), Transf(mcc_call_check_restore_context)};
// Takes the answer to a swap; success shows the same report as mcc_call_swap_screen, and failure
// goes to the general error script.
CAL_SCRIPT(mcc_call_swap_rsp) = {Rsp(BSRP_CAL_SWAP, mcc_call_general_err), Transf(mcc_call_swap_cnf)};

// Transfer: a notice while the network works, then the result.
CAL_SCRIPT(mcc_call_ect_screen) = {
    ClearAll(),
    Indicators(),
    CAL_LINES2(3, TXT_TRANSFERRING),
    Show(),
    Bsrp(BSRP_CAL_ECT, 0, mcc_call_general_err),
    Transf(mcc_call_ect_cnf),
};
CAL_SCRIPT(mcc_call_ect_cnf) = {Report(TXT_TRANSFERRED), Transf(mcc_call_check_restore_context)};
// Takes the answer to a transfer. The waiting notice is not drawn here, since it belongs to
// mcc_call_ect_screen, which sends the request.
CAL_SCRIPT(mcc_call_ect_rsp) = {Rsp(BSRP_CAL_ECT, mcc_call_general_err), Transf(mcc_call_ect_cnf)};
CAL_SCRIPT(mcc_call_ect_disp) = {Transf(mcc_call_ect_cnf)};
// An indication from the network about a transfer, not the answer to our own request: it is taken
// over with Ip and no success report is shown.
CAL_SCRIPT(mcc_call_ect_ind) = {Ip(IP_CAL_ECT), Transf(mcc_call_check_restore_context)};

// Multiparty: built from the held call (or held multiparty) and the
// active one.
CAL_SCRIPT(mcc_call_mpty_build_screen) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_ONHOLD_STATE),
    If(IF_CAL_OPER_CALL_ID, CALL_ONHOLD_STATE, mcc_call_mpty_build),
    Task(TASK_CAL_SET_CALL_ID, CALL_ACTIVE_STATE),
    Transf(mcc_call_mpty_build),
};
// Expects the operated call to be chosen by mcc_call_mpty_build_screen. That is the held single
// call if there is one. In situation 9 the held side is a multiparty, so no call is in
// CALL_ONHOLD_STATE, the check there fails and the active call is selected instead.
CAL_SCRIPT(mcc_call_mpty_build) = {
    Bsrp(BSRP_CAL_MPTY, CAL_MPTY_BUILD, mcc_call_general_err),
    Transf(mcc_call_mpty_build_cnf),
};
// Runs after the network has accepted the multiparty, so the charge side learns of the join before
// the report appears and not for a refused one.
CAL_SCRIPT(mcc_call_mpty_build_cnf) = {
    Task(TASK_CAL_SET_AOCCALLID, 5),
    Call(mcc_aoc_add_mpty),
    Report(TXT_MULTIPARTY),
    Transf(mcc_call_check_restore_context),
};

// One member in CALL_MPTYACTIVE_STATE is selected to stand for the whole multiparty; CAL_MPTY_HOLD
// then applies to all members together, unlike the release scripts, which work member by member.
CAL_SCRIPT(mcc_call_mpty_hold_screen) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_MPTYACTIVE_STATE),
    Bsrp(BSRP_CAL_MPTY, CAL_MPTY_HOLD, mcc_call_general_err),
    Transf(mcc_call_mpty_hold_cnf),
};
CAL_SCRIPT(mcc_call_mpty_hold) = {Transf(mcc_call_mpty_hold_screen)};
CAL_SCRIPT(mcc_call_mpty_hold_cnf) = {ReportKeep(TXT_HELD), Transf(mcc_call_check_restore_context)};
// Counterpart of mcc_call_mpty_hold_screen: it looks for a member in CALL_MPTYONHOLD_STATE and
// asks for the whole multiparty back.
CAL_SCRIPT(mcc_call_mpty_retrieve_screen) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_MPTYONHOLD_STATE),
    Bsrp(BSRP_CAL_MPTY, CAL_MPTY_RETRIEVE, mcc_call_general_err),
    Transf(mcc_call_mpty_retrieve_cnf),
};
CAL_SCRIPT(mcc_call_mpty_retrieve) = {Transf(mcc_call_mpty_retrieve_screen)};
CAL_SCRIPT(mcc_call_mpty_retrieve_cnf) = {ReportKeep(TXT_RETRIEVED), Transf(mcc_call_check_restore_context)};
// The operated call is still the member that was split off, so the charge side takes its number
// from there before mcc_aoc_split_mpty separates it. Changing the operated call between the
// request and this step would separate the wrong one.
CAL_SCRIPT(mcc_call_mpty_split_cnf) = {
    Task(TASK_CAL_SET_AOCCALLID_WITH_CALLID, 0),
    Call(mcc_aoc_split_mpty),
    Report(TXT_MPTY_SPLIT),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_call_mpty_split_error) = {Report(TXT_ONE_IN_MPTY), Transf(mcc_call_check_restore_context)};
// From the options menu no X has been typed, so the member is settled through
// mcc_call_mpty_split_menu_screen before a split is requested. The string 2X skips that step.
CAL_SCRIPT(mcc_call_mpty_split) = {Transf(mcc_call_mpty_split_menu_screen)};
// Build, hold, retrieve and split share BSRP_CAL_MPTY, and this script does not ask which of them
// was answered. It therefore shows no success text and goes back to the calls; the texts belong to
// the separate _cnf scripts.
CAL_SCRIPT(mcc_call_mpty_rsp) = {Rsp(BSRP_CAL_MPTY, mcc_call_general_err), Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_check_emergency_rsp) = {
    Rsp(BSRP_CAL_CHECK_EMERGENCY, mcc_call_general_err),
    Transf(mcc_call_check_restore_context),
};
// After a successful answer the dialling call is made the operated one before its screen is drawn,
// so that steps that work on the operated call find the new call and not one handled earlier.
CAL_SCRIPT(mcc_call_mo_setup_rsp) = {
    Rsp(BSRP_CAL_MO_SETUP, mcc_call_general_err),
    Task(TASK_CAL_SET_CALL_ID, CALL_MO_SETUP_STATE),
    Transf(mcc_call_show_outgoing_call),
};

// Hold asked by the SIM toolkit: the active call or the multiparty; an
// error is refused to the toolkit (network command rejected, cause 29)
// and reported.
extern const t_mcc mcc_stk_call_general_err[];
namespace {
constexpr u16 BSRP_ST_NW_COMMAND_RJT = 17, ST_CAUSE_FACILITY_REJECTED = 29;
}  // namespace
// Uses the same request and confirmation as a hold by the user, but its own error script, because
// the toolkit waits for an answer as well as the user. The time flag is set to 0 first; the error
// script sets it to 2.
CAL_SCRIPT(mcc_stk_call_hold) = {
    TaskOf(SG_AOC, TASK_AOC_SET_TIME_FLAG, 0),
    Task(TASK_CAL_SET_CALL_ID, CALL_ACTIVE_STATE),
    Bsrp(BSRP_CAL_HOLD, 0, mcc_stk_call_general_err),
    Transf(mcc_call_hold_cnf),
};
// The multiparty is selected by TASK_CAL_SET_MPTY_CALL_ID, without a state, where the user's hold
// looks for CALL_MPTYACTIVE_STATE. The error branch leads to mcc_stk_call_general_err, so a
// refusal reaches the toolkit too.
CAL_SCRIPT(mcc_stk_call_mpty_hold) = {
    TaskOf(SG_AOC, TASK_AOC_SET_TIME_FLAG, 0),
    Task(TASK_CAL_SET_MPTY_CALL_ID),
    Bsrp(BSRP_CAL_MPTY, CAL_MPTY_HOLD, mcc_stk_call_general_err),
    Transf(mcc_call_mpty_hold_cnf),
};
// Shared by both toolkit holds. The refusal is sent to the toolkit first and the report to the
// user follows, so the toolkit's answer does not depend on how long the report stays on the
// screen.
CAL_SCRIPT(mcc_stk_call_general_err) = {
    BsOf(SG_ST, BSRP_ST_NW_COMMAND_RJT, ST_CAUSE_FACILITY_REJECTED),
    TaskOf(SG_AOC, TASK_AOC_SET_TIME_FLAG, 2),
    ReportBuffer(),
    Transf(mcc_call_check_restore_context),
};

// ---------------------------------------------------------------- release of calls

CAL_SCRIPT(mcc_call_end_active_screen) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_ACTIVE_STATE),
    Transf(mcc_call_disconnect_specified_call),
};
CAL_SCRIPT(mcc_call_end_active) = {Transf(mcc_call_end_active_screen)};
// Makes the held call the operated one and joins the common release. An active call beside it is
// not touched.
CAL_SCRIPT(mcc_call_end_held_screen) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_ONHOLD_STATE),
    Transf(mcc_call_disconnect_specified_call),
};
CAL_SCRIPT(mcc_call_end_held) = {Transf(mcc_call_end_held_screen)};

// A multiparty ends member by member, each with its own release.
CAL_SCRIPT(mcc_call_end_mpty_active_screen) = {
    If(IF_CAL_EXISTS, CALL_MPTYACTIVE_STATE, nullptr),
    I(MCC_ELSE, 0, 0, 0, 0, mcc_call_disconnect_cnf),
    Task(TASK_CAL_SET_CALL_ID, CALL_MPTYACTIVE_STATE),
    Task(TASK_CAL_DISC_REQ_STATE, 0),
    Bsrp(BSRP_CAL_DISCONNECT, 0, mcc_call_disconnect_err),
    Task(TASK_CAL_INIT_CALL_ENTRY, 0, 1),
    Transf(mcc_call_end_mpty_active_screen),
};
// The same loop as for the active multiparty, over members on hold. With two members it sends two
// releases; the third pass finds none and the Else step goes to mcc_call_disconnect_cnf, so the
// result is shown once at the end and not per member. A failed release leaves the loop through
// mcc_call_disconnect_err.
CAL_SCRIPT(mcc_call_end_mpty_held_screen) = {
    If(IF_CAL_EXISTS, CALL_MPTYONHOLD_STATE, nullptr),
    I(MCC_ELSE, 0, 0, 0, 0, mcc_call_disconnect_cnf),
    Task(TASK_CAL_SET_CALL_ID, CALL_MPTYONHOLD_STATE),
    Task(TASK_CAL_DISC_REQ_STATE, 0),
    Bsrp(BSRP_CAL_DISCONNECT, 0, mcc_call_disconnect_err),
    Task(TASK_CAL_INIT_CALL_ENTRY, 0, 1),
    Transf(mcc_call_end_mpty_held_screen),
};
// The active multiparty goes first; otherwise the held loop is entered without a test of its own.
// That loop checks for members itself, so with no multiparty at all no release is sent.
CAL_SCRIPT(mcc_call_end_mpty_screen) = {
    If(IF_CAL_EXISTS, CALL_MPTYACTIVE_STATE, mcc_call_end_mpty_active_screen),
    Transf(mcc_call_end_mpty_held_screen),
};
CAL_SCRIPT(mcc_call_end_mpty) = {Transf(mcc_call_end_mpty_screen)};

// Every call ends, one release after the other.
CAL_SCRIPT(mcc_call_end_all_calls_screen) = {
    Task(TASK_CAL_SET_CALL_PRESENT_CONDITION),
    If(IF_CAL_SET_CALL_PRESENT, 15, mcc_call_check_restore_context),
    Task(TASK_CAL_SET_CALL_ID, CALL_ACTIVE_STATE),
    If(IF_CAL_OPER_CALL_ID, CALL_ACTIVE_STATE, mcc_call_disc_all_next),
    Task(TASK_CAL_SET_CALL_ID, CALL_ONHOLD_STATE),
    If(IF_CAL_OPER_CALL_ID, CALL_ONHOLD_STATE, mcc_call_disc_all_next),
    Task(TASK_CAL_SET_CALL_ID, CALL_MPTYACTIVE_STATE),
    If(IF_CAL_OPER_CALL_ID, CALL_MPTYACTIVE_STATE, mcc_call_disc_all_next),
    Task(TASK_CAL_SET_CALL_ID, CALL_MPTYONHOLD_STATE),
    If(IF_CAL_OPER_CALL_ID, CALL_MPTYONHOLD_STATE, mcc_call_disc_all_next),
    Task(TASK_CAL_SET_CALL_ID, CALL_MO_SETUP_STATE),
    If(IF_CAL_OPER_CALL_ID, CALL_MO_SETUP_STATE, mcc_call_disc_all_next),
    Task(TASK_CAL_SET_CALL_ID, CALL_MT_ALERT_STATE),
    If(IF_CAL_OPER_CALL_ID, CALL_MT_ALERT_STATE, mcc_call_disc_all_next),
    Task(TASK_CAL_SET_CALL_ID, CALL_WAITING_STATE),
    If(IF_CAL_OPER_CALL_ID, CALL_WAITING_STATE, mcc_call_disc_all_next),
    Transf(mcc_call_check_restore_context),
};
// The last release shows its result.
CAL_SCRIPT(mcc_call_disc_all_next) = {
    Task(TASK_CAL_DISC_REQ_STATE, 0),
    Bsrp(BSRP_CAL_DISCONNECT, 0, mcc_call_disconnect_err),
    Task(TASK_CAL_INIT_CALL_ENTRY, 0, 1),
    Task(TASK_CAL_SET_CALL_PRESENT_CONDITION),
    If(IF_CAL_SET_CALL_PRESENT, 15, mcc_call_disconnect_cnf),
    Transf(mcc_call_end_all_calls_screen),
};
// This and the next script start the release of all calls. Each round of
// mcc_call_end_all_calls_screen selects one call and mcc_call_disc_all_next releases it, clears
// its entry and works out the situation again. With one active and one held call the first round
// ends the active one and the second the held one; the situation is then 15 and the result is
// shown.
CAL_SCRIPT(mcc_call_disc_all_calls) = {Transf(mcc_call_end_all_calls_screen)};
CAL_SCRIPT(mcc_call_disc_all_calls_by_folder) = {Transf(mcc_call_end_all_calls_screen)};

// The user releases the operated call.
CAL_SCRIPT(mcc_call_disconnect_specified_call) = {
    Task(TASK_CAL_DISC_REQ_STATE, 0),
    Bsrp(BSRP_CAL_DISCONNECT, 0, mcc_call_disconnect_err),
    Transf(mcc_call_disconnect_cnf),
};
// Used for the string 1X. It selects no call, so X must already be the operated call when it is
// entered; otherwise the release would go to whichever call was operated last.
CAL_SCRIPT(mcc_call_disconnect_req) = {Transf(mcc_call_disconnect_specified_call)};
// All releases requested here share this error branch, which leads to an error script of its own
// for disconnects and not to mcc_call_general_err.
CAL_SCRIPT(mcc_call_disconnect_err) = {Transf(mcc_call_general_err_for_disconnect)};

// Released: a refused ringing or waiting call says so and is logged as
// missed, others show the release text with the duration; then the
// remaining calls.
CAL_SCRIPT(mcc_call_disconnect_cnf) = {
    Call(mcc_call_stop_melody),
    If(IF_CAL_MISSED_CALL, 0, mcc_call_disp_missedcall, 1),
    Task(TASK_CAL_DISCONNECTING_CALL, 0),
    Task(TASK_CAL_SET_AOCCALLID_WITH_CALLID, 0),
    Call(mcc_aoc_call_disconnect),
    Task(TASK_CAL_SHOW_DISC_RESULT, 0),
    Task(TASK_CAL_INIT_CALL_ENTRY, 0, 1),
    Call(mcc_aoc_last_call_duration),
    Call(mcc_call_generate_disc_tone),
    If(IF_CAL_DISC_REQ_WAIT, 1, mcc_call_disc_rejected),
    ReportBuffer(),
    Transf(mcc_call_check_restore_context),
};
// Replaces the usual release report for a refused call. By now the entry has been cleared and the
// charge side closed in mcc_call_disconnect_cnf, so the text is the last step and nothing is left
// to tidy up.
CAL_SCRIPT(mcc_call_disc_rejected) = {Report(TXT_REJECTED), Transf(mcc_call_check_restore_context)};
// Takes the answer to a release and joins the confirmation, so the melody stop, the missed-call
// entry, the charge steps and the report run as on the direct path.
CAL_SCRIPT(mcc_call_disconnect_rsp) = {
    Rsp(BSRP_CAL_DISCONNECT, mcc_call_general_err_for_disconnect),
    Transf(mcc_call_disconnect_cnf),
};

// Released by the network.
CAL_SCRIPT(mcc_call_disconnect_ind) = {
    Ip(IP_CAL_DISCONNECT),
    If(IF_LAST_CAL_TYPE, CALL_INFO_DATA, mcc_call_disconnect_ind_data),
    If(IF_LAST_CAL_TYPE, CALL_INFO_FAX, mcc_call_disconnect_ind_data),
    Transf(mcc_call_disc_ind_continue),
};
// The retry test stands before the others: an outgoing call that is to be dialled again goes
// straight to mcc_call_prepare_retry_outgoing_call, without a release tone or text. Data and fax
// calls come next, as their end belongs to the AT side, and remaining calls take the common path
// of a network release.
CAL_SCRIPT(mcc_call_async_disconnect_ind) = {
    Ip(IP_CAL_ASYNC_DISCONNECT),
    If(IF_CAL_RETRY_NEED, 1, mcc_call_prepare_retry_outgoing_call),
    If(IF_LAST_CAL_TYPE, CALL_INFO_DATA, mcc_call_disconnect_ind_data),
    If(IF_LAST_CAL_TYPE, CALL_INFO_FAX, mcc_call_disconnect_ind_data),
    Transf(mcc_call_disc_ind_continue),
};
// A data or fax call released by the network: the AT side's state as its
// end sets it (2 or 0 give 0, anything else 1), then the AT prompt's end of
// the connection (its flag and timers, the release result).
CAL_SCRIPT(mcc_call_disconnect_ind_data) = {
    Call(mcc_call_stop_melody),
    Call(mcc_at_state_after_end),
    Transf(mcc_at_com_noinfo_ind_new),
};
// The variant for switching off: the indication is taken over, but this script plays no tone,
// shows no release text and prepares no retry.
CAL_SCRIPT(mcc_call_async_disconnect_ind_switchoff) = {
    Ip(IP_CAL_ASYNC_DISCONNECT),
    Transf(mcc_call_check_restore_context),
};
// The release text unless the call was only announced, never alerting; a
// call released while it rang or waited is logged as missed.
CAL_SCRIPT(mcc_call_disc_ind_continue) = {
    Call(mcc_call_stop_melody),
    If(IF_CAL_MISSED_CALL, 0, mcc_call_disp_missedcall, 1),
    If(IF_CAL_LAST_MSG_CALL_ID, CALL_MT_SETUP_STATE, mcc_call_disc_ind_no_display),
    If(IF_CAL_LAST_MSG_CALL_ID, CALL_MT_WAITING_STATE, mcc_call_disc_ind_no_display),
    Task(TASK_CAL_SET_AOCCALLID_WITH_CALLID, 1),
    Call(mcc_aoc_call_disconnect),
    Call(mcc_aoc_last_call_duration),
    Call(mcc_call_generate_disc_tone),
    Task(TASK_CAL_SHOW_DISC_RESULT, 1),
    ReportBuffer(),
    Transf(mcc_call_check_autoredial_mode),
};
// The branch here comes after the melody stop and the missed-call entry in
// mcc_call_disc_ind_continue, so those have been done. The charge steps, the release tone, the
// report and the automatic redial check are left out for a call that never alerted.
CAL_SCRIPT(mcc_call_disc_ind_no_display) = {Transf(mcc_call_check_restore_context)};
// Enters the full decision again, so the name does not promise a text: a call that was merely
// announced still ends without one.
CAL_SCRIPT(mcc_call_disc_ind_display) = {Transf(mcc_call_disc_ind_continue)};

// The last call ended: the in-call state back to rest, then idle.
CAL_SCRIPT(mcc_call_no_calls) = {
    Task(TASK_CAL_SET_MUTE, 0),
    Task(TASK_CAL_SET_WHISPER, 0),
    Task(TASK_CAL_SET_DTMF, 1),
    Task(TASK_CAL_EMER_SOSCALL, 0),
    Task(24, 0),
    Task(TASK_CAL_STOP_RINGTONE, 0),
    Task(TASK_CAL_SET_MO_CONNECTED, 0),
    Task(TASK_CAL_SET_MENU_NAVIGATION, 0),
    Task(TASK_CAL_SET_NOTIFICATION_DISP, 1),
    Task(TASK_CAL_STOP_TEXT_SHIFT_TIMER),
    Task(TASK_CAL_SET_SHIFT_TEXT_STATE, 0),
    I(MCC_TIMER, TIMER_AUTO_ANSWER, 1),
    I(MCC_STOPMELODY),
    I(MCC_TASK, SG_SET, 33),  // the ring alert's vibration off
    Call(mcc_call_single_icon_off),
    InCallOff(),
    I(MCC_FLAG, 0, 0, 0, 0x2),  // the internal test's root screen
    Exit(),
};
// Another entry to the final reset. The values there are resting states, not all zero: mute and
// whisper go to 0, while DTMF and the notification display go to 1, ready for the next call. It
// ends with Exit, so steps placed after a jump to it would not run.
CAL_SCRIPT(mcc_call_init_call_last) = {Transf(mcc_call_no_calls)};

// ---------------------------------------------------------------- notifications

// Kept while a menu is in front; shown as a report otherwise.
CAL_SCRIPT(mcc_call_notification_ind) = {Ip(IP_CAL_NOTIFICATION), Call(mcc_call_check_ring_back), Exit()};
// Three outcomes: display state 2 ends the script with nothing shown; condition 15 of SG_CALL
// answering 1 carries on to the report, its null target meaning the next step but one; any other
// answer takes the Else step to mcc_call_notification_without_text. ReportBuffer shows what
// TASK_CAL_SHOW_DISC_RESULT prepared, so that task has to come first.
CAL_SCRIPT(mcc_call_show_notification) = {
    Ip(IP_CAL_NOTIFICATION),
    If(IF_CAL_NOTIFICATION_DISPLAY, 2, mcc_call_exit),
    I(MCC_IF, SG_CALL, 15, 1, 0, nullptr),
    I(MCC_ELSE, 0, 0, 0, 0, mcc_call_notification_without_text),
    I(MCC_TASK, SG_CALL, 14),
    Task(TASK_CAL_SHOW_DISC_RESULT, 1),
    ReportBuffer(),
    Transf(mcc_call_check_restore_context),
};
// Nothing to show: back to the calls; with none left the script ends and
// leaves the in-call state to the screen it interrupted (a release's
// report ends it).
const t_mcc mcc_call_notification_without_text[] = {
    Task(TASK_CAL_SET_CALL_PRESENT_CONDITION),
    If(IF_CAL_SET_CALL_PRESENT, 15, mcc_call_notification_no_call),
    Transf(mcc_call_show_calls),
};
// Situation 15 alone does not rule out a call that is still dialling or ringing, so both states
// are tested before the script ends. Exit is used in place of mcc_call_no_calls, so mute, DTMF and
// the other in-call settings are not reset from here.
const t_mcc mcc_call_notification_no_call[] = {
    If(IF_CAL_EXISTS, CALL_MO_SETUP_STATE, mcc_call_show_outgoing_call),
    If(IF_CAL_EXISTS, CALL_MT_ALERT_STATE, mcc_call_show_incoming_call),
    Exit(),
};
// Takes over the indication that the audio organ has changed and goes back to the calls; the saved
// loudspeaker wish is not altered here.
CAL_SCRIPT(mcc_call_change_organ_ind) = {Ip(IP_CAL_CHANGE_ORGAN_IND), Transf(mcc_call_check_restore_context)};
// After tones have been sent there is nothing to report, so the script returns to the calls at
// once.
CAL_SCRIPT(mcc_call_finish_send_dtmf) = {Transf(mcc_call_check_restore_context)};
