// Call scripts: DTMF digits, multiparty member menus, the variants of the
// release and reject scripts, the loudspeaker and in-call flags, the
// waiting-call and third-call keys.
#include "aoc.h"
#include "cal6scr.h"

using namespace calscr;

extern const t_mcc mcc_call_mpty_split_cnf[], mcc_call_disconnect_cnf[], mcc_call_disconnect_err[],
    mcc_call_end_mo_setup_user[], mcc_call_wait_keyhandling[], mcc_call_1send[], mcc_call_end_mt_waiting[],
    mcc_call_end_mpty_held_screen[], mcc_call_end_mpty_active_screen[], mcc_call_disc_ind_continue[],
    mcc_call_show_notification[], mcc_call_mpty_split_error[], mcc_call_end_mo_setup[],
    mcc_call_mpty_clear_comp_menu_screen[], mcc_call_mpty_split_menu_screen[], mcc_call_mpty_split_member[],
    mcc_call_mpty_clear_comp[], mcc_call_incoming_loudspk_off[];

// ---------------------------------------------------------------- DTMF digits

// A key's tone starts (codes 0 to 11) and stops (12 to 23) on the active call.
#define CAL_DTMF(start, stop, code)                                               \
  CAL_SCRIPT(start) = {Bs(BS_CAL_SEND_DTMF_DIGIT, code), Return()};              \
  CAL_SCRIPT(stop) = {Bs(BS_CAL_SEND_DTMF_DIGIT, code + 12), Return()}
CAL_DTMF(mcc_call_send_start_0, mcc_call_send_stop_0, 0);
CAL_DTMF(mcc_call_send_start_1, mcc_call_send_stop_1, 1);
CAL_DTMF(mcc_call_send_start_2, mcc_call_send_stop_2, 2);
CAL_DTMF(mcc_call_send_start_3, mcc_call_send_stop_3, 3);
CAL_DTMF(mcc_call_send_start_4, mcc_call_send_stop_4, 4);
CAL_DTMF(mcc_call_send_start_5, mcc_call_send_stop_5, 5);
CAL_DTMF(mcc_call_send_start_6, mcc_call_send_stop_6, 6);
CAL_DTMF(mcc_call_send_start_7, mcc_call_send_stop_7, 7);
CAL_DTMF(mcc_call_send_start_8, mcc_call_send_stop_8, 8);
CAL_DTMF(mcc_call_send_start_9, mcc_call_send_stop_9, 9);
CAL_DTMF(mcc_call_send_start_star, mcc_call_send_stop_star, 10);
CAL_DTMF(mcc_call_send_start_hash, mcc_call_send_stop_hash, 11);
#undef CAL_DTMF

// The digits dialled after "P" go out once the call is connected, as the
// string "P" and the digits: after 2.5 s the leading pause (3 s), then each
// digit's tone for 300 ms with its key tone, 3 s for each further "P".
// The DTMF string timer runs the next step (MMI timer 0x333D).
extern const t_mcc mcc_call_dtmf_leading_pause[], mcc_call_dtmf_string_step[], mcc_call_dtmf_pause[],
    mcc_call_dtmf_sending_done[], mcc_call_dtmf_start_digit[], mcc_call_dtmf_stop_previous[], mcc_call_dtmf_popup[],
    mcc_call_dtmf_popup_draw[], mcc_call_stop_dtmf_sending_only[], mcc_call_check_state_start_dtmf[],
    mcc_call_send_start_dtmf[], mcc_call_check_state_stop_dtmf[], mcc_call_send_stop_dtmf[],
    mcc_call_prev_send_dtmf_screen[], mcc_call_stop_dtmf_sending[], mcc_call_dtmf_sending_end[],
    mcc_call_dtmf_editor[], mcc_call_dtmf_namelist_screen[];
namespace {
constexpr u8 CAL_TIMER_DTMF_STRING = TIMER_CALL_DTMF_STRING;
constexpr u16 IF_CAL_DTMF_STRING = 59, TASK_CAL_CHECK_DTMF_STRING = 62,
              TASK_CAL_DTMF_KEY_TONE = 63, TASK_CAL_DTMF_SENDING = 78;
// cal4_25GetDtmfString's codes: 1 to 9, 10 for 0, 11 "*", 12 "#", 13 a pause, 14 the end.
constexpr u16 DTMF_PAUSE = 13, DTMF_END = 14;
constexpr t_mcc DtmfTimer(u16 vp_Ms, const t_mcc* vp_Next) {
  return {MCC_TIMER, CAL_TIMER_DTMF_STRING, 0, 2, vp_Ms, vp_Next, 0};
}
constexpr t_mcc DtmfTimerStop() { return {MCC_TIMER, CAL_TIMER_DTMF_STRING, 1, 0, 0, nullptr, 0}; }
constexpr t_mcc IfDigit(u16 vp_Code, const t_mcc* vp_Script) {
  return {MCC_IF, SG_CALL, IF_CAL_DTMF_STRING, vp_Code, 0, vp_Script, 0};
}
}  // namespace
CAL_SCRIPT(mcc_call_send_dtmf_screen_after_connection) = {
    I(MCC_IF, SG_CALL, IF_CAL_DTMF_STORED, 0, 0, nullptr),
    I(MCC_ELSE, 0, 0, 0, 0, mcc_call_return),
    Task(TASK_CAL_SEND_DTMF_START, 1),
    Task(TASK_CAL_CHECK_DTMF_STRING, 0),
    Task(TASK_CAL_DTMF_SENDING, 1),
    DtmfTimer(2500, mcc_call_dtmf_leading_pause),
    Return(),
};
CAL_SCRIPT(mcc_call_dtmf_leading_pause) = {DtmfTimer(3000, mcc_call_dtmf_string_step), Exit()};
CAL_SCRIPT(mcc_call_dtmf_string_step) = {
    Call(mcc_call_dtmf_stop_previous),
    If(IF_CAL_PRESENT_DTMF, 0, mcc_call_dtmf_sending_done),
    Task(TASK_CAL_CHECK_DTMF_STRING, 1),
    IfDigit(DTMF_END, mcc_call_dtmf_sending_end),
    Task(TASK_CAL_DTMF_DISPLAY),
    Call(mcc_call_dtmf_popup),
    IfDigit(DTMF_PAUSE, mcc_call_dtmf_pause),
    Task(TASK_CAL_DTMF_KEY_TONE),
    Call(mcc_call_dtmf_start_digit),
    DtmfTimer(300, mcc_call_dtmf_string_step),
    Exit(),
};
CAL_SCRIPT(mcc_call_dtmf_pause) = {DtmfTimer(3000, mcc_call_dtmf_string_step), Exit()};
CAL_SCRIPT(mcc_call_dtmf_sending_done) = {
    DtmfTimerStop(),
    Task(TASK_CAL_DTMF_SENDING, 0),
    Task(TASK_CAL_CHECK_DTMF_STRING, 0),
    Exit(),
};
CAL_SCRIPT(mcc_call_dtmf_start_digit) = {
    IfDigit(1, mcc_call_send_start_1), IfDigit(2, mcc_call_send_start_2), IfDigit(3, mcc_call_send_start_3),
    IfDigit(4, mcc_call_send_start_4), IfDigit(5, mcc_call_send_start_5), IfDigit(6, mcc_call_send_start_6),
    IfDigit(7, mcc_call_send_start_7), IfDigit(8, mcc_call_send_start_8), IfDigit(9, mcc_call_send_start_9),
    IfDigit(10, mcc_call_send_start_0), IfDigit(11, mcc_call_send_start_star), IfDigit(12, mcc_call_send_start_hash),
    Return(),
};
CAL_SCRIPT(mcc_call_dtmf_stop_previous) = {
    IfDigit(1, mcc_call_send_stop_1), IfDigit(2, mcc_call_send_stop_2), IfDigit(3, mcc_call_send_stop_3),
    IfDigit(4, mcc_call_send_stop_4), IfDigit(5, mcc_call_send_stop_5), IfDigit(6, mcc_call_send_stop_6),
    IfDigit(7, mcc_call_send_stop_7), IfDigit(8, mcc_call_send_stop_8), IfDigit(9, mcc_call_send_stop_9),
    IfDigit(10, mcc_call_send_stop_0), IfDigit(11, mcc_call_send_stop_star), IfDigit(12, mcc_call_send_stop_hash),
    Return(),
};
// The whole string sent: the calls come back unless a menu is in front.
CAL_SCRIPT(mcc_call_dtmf_sending_end) = {
    DtmfTimerStop(),
    Task(TASK_CAL_DTMF_SENDING, 0),
    Task(TASK_CAL_CHECK_DTMF_STRING, 0),
    If(IF_CAL_MENU_NAVIGATION, 1, mcc_call_exit),
    Transf(mcc_call_show_calls),
};
// The "Send DTMF" pop-up: the characters sent above, those left below; not
// over an in-call menu.
CAL_SCRIPT(mcc_call_dtmf_popup) = {
    If(IF_CAL_MENU_NAVIGATION, 1, mcc_call_return),
    Transf(mcc_call_dtmf_popup_draw),
};
CAL_SCRIPT(mcc_call_dtmf_popup_draw) = {
    Call(mcc_aoc_time_display_off),  // the running time would draw the call over it
    ClearAll(),
    Indicators(),
    CAL_LINE(2, TXT_SEND_DTMF),
    Entry(1),
    TextAt(56),
    Entry(2),
    TextAt(76),
    Show(),
    Return(),
};

// Digits typed in a call (the options' "Send DTMF"): the editor, then the
// pop-up while they go out as a stored string does; any key stops them.
// The digits typed there wait for send: no tone per key (as under a menu).
// Accepted empty, the digits are picked from the phonebook.
CAL_SCRIPT(mcc_call_dtmf_screen) = {
    Task(TASK_CAL_KEY_DIGIT_TO_BUFFER),
    Transf(mcc_call_dtmf_editor),
};
CAL_SCRIPT(mcc_call_dtmf_editor) = {
    Task(TASK_CAL_SET_MENU_NAVIGATION, 1),
    I(MCC_EDIT, SG_CALL, 13, 0x0001),
    Task(TASK_CAL_SET_MENU_NAVIGATION, 0),
    If(IF_CAL_NO_PHONE_NUMBER, 1, mcc_call_dtmf_namelist_screen),
    Transf(mcc_call_send_dtmf_screen),
};
CAL_SCRIPT(mcc_call_send_dtmf_screen) = {
    If(IF_CAL_PRESENT_DTMF, 0, mcc_call_string_not_allowed),
    If(IF_CAL_DTMF_SENDING, 1, mcc_call_stop_dtmf_sending_only, 1),
    Task(TASK_CAL_SEND_DTMF_START, 0),
    If(IF_CAL_DTMF_STORED, 0, nullptr),
    Else(mcc_call_check_restore_context),
    Task(TASK_CAL_CHECK_DTMF_STRING, 0),
    Task(TASK_CAL_DTMF_SENDING, 1),
    DtmfTimer(2500, mcc_call_dtmf_leading_pause),
    Transf(mcc_call_prev_send_dtmf_screen),
};
CAL_SCRIPT(mcc_call_start_dtmf_sending) = {Transf(mcc_call_send_dtmf_screen)};
CAL_SCRIPT(mcc_call_prev_send_dtmf_screen) = {
    Call(mcc_call_dtmf_popup_draw),
    KeysStart(),
    Key(LK_K_END, mcc_call_stop_dtmf_sending),
    Key(LK_K_SEND, mcc_call_stop_dtmf_sending),
    Key(LK_K_LSOFT, mcc_call_stop_dtmf_sending),
    Key(LK_K_RSOFT, mcc_call_stop_dtmf_sending),
    Key(LK_K_OK, mcc_call_stop_dtmf_sending),
    Key(LK_K_CLEAR, mcc_call_stop_dtmf_sending),
    Key(LK_K_DIGIT, mcc_call_stop_dtmf_sending),
    Key(LK_K_UP, mcc_call_stop_dtmf_sending),
    Key(LK_K_DOWN, mcc_call_stop_dtmf_sending),
    KeyPressed(),
    EditorStateCnf(),
    KeysWait(),
    Transf(mcc_call_show_calls),
};
CAL_SCRIPT(mcc_call_stop_dtmf_sending) = {Task(TASK_CAL_STOP_DTMF_SENDING), Transf(mcc_call_show_calls)};
CAL_SCRIPT(mcc_call_stop_dtmf_sending_only) = {Task(TASK_CAL_STOP_DTMF_SENDING), Return()};
CAL_SCRIPT(mcc_call_dtmf_retmenu) = {Transf(mcc_call_retmenu)};
CAL_SCRIPT(mcc_call_dtmf_sending_exit) = {Transf(mcc_call_stop_dtmf_sending)};

// A digit key in a call: its tone starts on the call that takes DTMF (an
// active, dialling or multiparty speech call; not a call that only rings,
// not under an in-call menu, not with the keys muted) and stops at the
// key's release (the framework sends the stop of the digit marked).
// Stored digits on their way stop first.
CAL_SCRIPT(mcc_call_start_dtmf) = {
    If(IF_CAL_MENU_NAVIGATION, 1, mcc_call_return),
    If(IF_CAL_DTMF, 0, mcc_call_return),
    Transf(mcc_call_check_state_start_dtmf),
};
CAL_SCRIPT(mcc_call_check_state_start_dtmf) = {
    If(IF_CAL_PRESENT_DTMF, 0, mcc_call_return),
    Transf(mcc_call_send_start_dtmf),
};
CAL_SCRIPT(mcc_call_send_start_dtmf) = {
    If(IF_CAL_DTMF_SENDING, 1, mcc_call_stop_dtmf_sending_only, 1),
    Task(TASK_CAL_KEY_DTMF, 0),
    Transf(mcc_call_dtmf_start_digit),
};
CAL_SCRIPT(mcc_call_stop_dtmf) = {Transf(mcc_call_check_state_stop_dtmf)};
CAL_SCRIPT(mcc_call_check_state_stop_dtmf) = {Transf(mcc_call_send_stop_dtmf)};
CAL_SCRIPT(mcc_call_send_stop_dtmf) = {Task(TASK_CAL_KEY_DTMF, 1), Return()};

// ---------------------------------------------------------------- multiparty members

// The members listed by name (action 37); the choice splits or releases it.
#define CAL_ITEM(op, n, first) I(op, SG_CALL, n, 0, 0, first##n)
#define CAL_ITEMS2(f) CAL_ITEM(MCC_NAVIGSA, 1, f), CAL_ITEM(MCC_NAVIGEA, 2, f)
#define CAL_ITEMS3(f) CAL_ITEM(MCC_NAVIGSA, 1, f), CAL_ITEM(MCC_NAVIGA, 2, f), CAL_ITEM(MCC_NAVIGEA, 3, f)
#define CAL_ITEMS4(f) \
  CAL_ITEM(MCC_NAVIGSA, 1, f), CAL_ITEM(MCC_NAVIGA, 2, f), CAL_ITEM(MCC_NAVIGA, 3, f), CAL_ITEM(MCC_NAVIGEA, 4, f)
#define CAL_ITEMS5(f)                                                                                            \
  CAL_ITEM(MCC_NAVIGSA, 1, f), CAL_ITEM(MCC_NAVIGA, 2, f), CAL_ITEM(MCC_NAVIGA, 3, f), CAL_ITEM(MCC_NAVIGA, 4, f), \
      CAL_ITEM(MCC_NAVIGEA, 5, f)
#define CAL_MEMBER_MENU(name, count, first)                   \
  CAL_SCRIPT(name) = {                                        \
      Task(TASK_CAL_GET_MPTYINFO_MENU, 1, count),             \
      I(MCC_MENU, SG_CALL, 0, count, 1 | 0x0010),             \
      CAL_ITEMS##count(first),                                \
      Transf(mcc_call_retmenu),                               \
  }
#define CAL_MEMBER(name, index, tail)                                         \
  CAL_SCRIPT(name) = {Task(TASK_CAL_SET_COMP_CAL_IN_MPTY, index), tail}

CAL_MEMBER(mcc_call_mpty_split1, 0, Transf(mcc_call_mpty_split_member));
CAL_MEMBER(mcc_call_mpty_split2, 1, Transf(mcc_call_mpty_split_member));
CAL_MEMBER(mcc_call_mpty_split3, 2, Transf(mcc_call_mpty_split_member));
CAL_MEMBER(mcc_call_mpty_split4, 3, Transf(mcc_call_mpty_split_member));
CAL_MEMBER(mcc_call_mpty_split5, 4, Transf(mcc_call_mpty_split_member));
CAL_MEMBER(mcc_call_mpty_clear_comp1, 0, Transf(mcc_call_mpty_clear_comp));
CAL_MEMBER(mcc_call_mpty_clear_comp2, 1, Transf(mcc_call_mpty_clear_comp));
CAL_MEMBER(mcc_call_mpty_clear_comp3, 2, Transf(mcc_call_mpty_clear_comp));
CAL_MEMBER(mcc_call_mpty_clear_comp4, 3, Transf(mcc_call_mpty_clear_comp));
CAL_MEMBER(mcc_call_mpty_clear_comp5, 4, Transf(mcc_call_mpty_clear_comp));
#undef CAL_MEMBER

CAL_SCRIPT(mcc_call_mpty_split_member) = {
    Bsrp(BSRP_CAL_MPTY, CAL_MPTY_SPLIT, mcc_call_general_err),
    Transf(mcc_call_mpty_split_cnf),
};
CAL_SCRIPT(mcc_call_mpty_clear_comp) = {
    Task(TASK_CAL_DISC_REQ_STATE, 0),
    Bsrp(BSRP_CAL_DISCONNECT, 0, mcc_call_disconnect_err),
    Transf(mcc_call_disconnect_cnf),
};

CAL_MEMBER_MENU(mcc_call_mpty_twocall_menu, 2, mcc_call_mpty_split);
CAL_MEMBER_MENU(mcc_call_mpty_threecall_menu, 3, mcc_call_mpty_split);
CAL_MEMBER_MENU(mcc_call_mpty_fourcall_menu, 4, mcc_call_mpty_split);
CAL_MEMBER_MENU(mcc_call_mpty_fivecall_menu, 5, mcc_call_mpty_split);
CAL_MEMBER_MENU(mcc_call_mpty_clear_comp_twocall_menu, 2, mcc_call_mpty_clear_comp);
CAL_MEMBER_MENU(mcc_call_mpty_clear_comp_threecall_menu, 3, mcc_call_mpty_clear_comp);
CAL_MEMBER_MENU(mcc_call_mpty_clear_comp_fourcall_menu, 4, mcc_call_mpty_clear_comp);
CAL_MEMBER_MENU(mcc_call_mpty_clear_comp_fivecall_menu, 5, mcc_call_mpty_clear_comp);
#undef CAL_MEMBER_MENU
#undef CAL_ITEMS2
#undef CAL_ITEMS3
#undef CAL_ITEMS4
#undef CAL_ITEMS5
#undef CAL_ITEM

// The member menu of the multiparty's size; one member cannot be split.
CAL_SCRIPT(mcc_call_mpty_split_menu_screen) = {
    If(IF_CAL_NO_OF_COMPS_IN_MPTY, 1, mcc_call_mpty_split_error),
    If(IF_CAL_NO_OF_COMPS_IN_MPTY, 2, mcc_call_mpty_twocall_menu),
    If(IF_CAL_NO_OF_COMPS_IN_MPTY, 3, mcc_call_mpty_threecall_menu),
    If(IF_CAL_NO_OF_COMPS_IN_MPTY, 4, mcc_call_mpty_fourcall_menu),
    If(IF_CAL_NO_OF_COMPS_IN_MPTY, 5, mcc_call_mpty_fivecall_menu),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_call_mpty_clear_comp_menu_screen) = {
    If(IF_CAL_NO_OF_COMPS_IN_MPTY, 2, mcc_call_mpty_clear_comp_twocall_menu),
    If(IF_CAL_NO_OF_COMPS_IN_MPTY, 3, mcc_call_mpty_clear_comp_threecall_menu),
    If(IF_CAL_NO_OF_COMPS_IN_MPTY, 4, mcc_call_mpty_clear_comp_fourcall_menu),
    If(IF_CAL_NO_OF_COMPS_IN_MPTY, 5, mcc_call_mpty_clear_comp_fivecall_menu),
    Transf(mcc_call_check_restore_context),
};

// ---------------------------------------------------------------- release and reject variants

CAL_SCRIPT(mcc_call_end_active_held_screen) = {Transf(mcc_call_end_all_calls_screen)};
CAL_SCRIPT(mcc_call_end_active_mptyheld_screen) = {Transf(mcc_call_end_all_calls_screen)};
CAL_SCRIPT(mcc_call_end_active_during_endall) = {Transf(mcc_call_end_all_calls_screen)};
CAL_SCRIPT(mcc_call_end_held_during_endall) = {Transf(mcc_call_end_all_calls_screen)};
CAL_SCRIPT(mcc_call_end_mpty_bsrp) = {
    If(IF_CAL_EXISTS, CALL_MPTYACTIVE_STATE, mcc_call_end_mpty_active_screen),
    Transf(mcc_call_end_mpty_held_screen),
};
CAL_SCRIPT(mcc_call_end_mpty_screen_bsrp) = {Transf(mcc_call_end_mpty_bsrp)};
CAL_SCRIPT(mcc_call_end_mo_setup_stk) = {Transf(mcc_call_end_mo_setup_user)};
CAL_SCRIPT(mcc_call_end_mo_setup_stk_by_folder) = {Transf(mcc_call_end_mo_setup_user)};
CAL_SCRIPT(mcc_call_end_mo_setup_by_folder) = {Transf(mcc_call_end_mo_setup)};
CAL_SCRIPT(mcc_call_check_end_setup_call) = {
    If(IF_CAL_EXISTS, CALL_MO_SETUP_STATE, mcc_call_end_mo_setup),
    Return(),
};
CAL_SCRIPT(mcc_call_end_mt_alert_by_folder) = {Transf(mcc_call_end_mt_alert)};
CAL_SCRIPT(mcc_call_reject_by_folder) = {Transf(mcc_call_end_mt_alert)};
// An announced call not ringing yet is refused as busy.
CAL_SCRIPT(mcc_call_end_mt_setup) = {
    Task(TASK_CAL_DISCONNECTING_CALL, 3),
    Task(TASK_CAL_SET_CALL_ID, CALL_MT_SETUP_STATE),
    Transf(mcc_call_disconnect_specified_call),
};
CAL_SCRIPT(mcc_call_set_now_rejecting_call) = {Task(TASK_CAL_DISCONNECTING_CALL, 3), Return()};
CAL_SCRIPT(mcc_call_reset_disconnecting_call) = {Task(TASK_CAL_DISCONNECTING_CALL, 0), Return()};
CAL_SCRIPT(mcc_call_set_udub_incoming_call) = {
    Task(TASK_CAL_DISCONNECTING_CALL, 3),
    Task(TASK_CAL_SET_CALL_ID, CALL_MT_ALERT_STATE),
    Return(),
};
CAL_SCRIPT(mcc_call_set_udub_incomingcall) = {Transf(mcc_call_set_udub_incoming_call)};
CAL_SCRIPT(mcc_call_set_udub_waiting_call) = {
    Task(TASK_CAL_DISCONNECTING_CALL, 3),
    Task(TASK_CAL_SET_CALL_ID, CALL_WAITING_STATE),
    Return(),
};
CAL_SCRIPT(mcc_call_back_to_disconnecting) = {Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_back_to_disconnecting_wait) = {Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_end_call_ind) = {Transf(mcc_call_disc_ind_continue)};
CAL_SCRIPT(mcc_call_async_disc_ind_process) = {Transf(mcc_call_disc_ind_continue)};
CAL_SCRIPT(mcc_call_disc_result_disp) = {Task(TASK_CAL_SHOW_DISC_RESULT, 0), ReportBuffer(), Return()};
CAL_SCRIPT(mcc_call_clear_ind_display) = {Return()};

// The tone after a release (none in quiet mode): error, busy, congestion,
// or the normal one, which tells whether a speech call remains.
constexpr u16 IF_CAL_DISC_TONE = 18, IF_CAL_ANY_CALL = 1, SET_IF_QUIET = 13;
constexpr t_mcc ToneOf(u8 vp_Melody) { return {MCC_MELODY, vp_Melody, 2, 0, 0, nullptr, 0}; }
CAL_SCRIPT(mcc_call_generate_tone_1) = {ToneOf(73), Return()};
CAL_SCRIPT(mcc_call_generate_tone_2) = {ToneOf(66), Return()};
CAL_SCRIPT(mcc_call_generate_tone_3) = {ToneOf(67), Return()};
CAL_SCRIPT(mcc_call_generate_mono_tone_6) = {ToneOf(74), Return()};
CAL_SCRIPT(mcc_call_generate_tone_6) = {
    If(IF_CAL_ANY_CALL, 1, mcc_call_generate_mono_tone_6),
    ToneOf(126),
    Return(),
};
// Ring-back: an outgoing call alerting without in-band audio (audio-path
// status 2) gets the handset's own tone (status 3) until the network
// announces its audio (status 4) or the call connects.
constexpr u16 TASK_CAL_SET_AUDIO_PATH_STATUS = 13;
constexpr u8 MEL_RING_BACK = 65;
CAL_SCRIPT(mcc_call_ring_back) = {
    Task(TASK_CAL_SET_AUDIO_PATH_STATUS, 3),
    ToneOf(MEL_RING_BACK),
    Return(),
};
// Started as a tone of the synthesiser, stopped there.
CAL_SCRIPT(mcc_call_stop_ring_back) = {{MCC_MELODY, MEL_RING_BACK, 3, 0, 0, nullptr, 0}, Return()};
// Only a dialling call has one: a notification with no call dialling (the
// network's in-band release) leaves the operated call to the release that
// waits for its reply.
CAL_SCRIPT(mcc_call_check_ring_back) = {
    If(IF_CAL_EXISTS, CALL_MO_SETUP_STATE, nullptr),
    Else(mcc_call_return),
    Task(TASK_CAL_SET_CALL_ID, CALL_MO_SETUP_STATE),
    If(IF_CAL_AUDIO_PATH_STATUS, 4, mcc_call_stop_ring_back),
    Return(),
};

CAL_SCRIPT(mcc_call_generate_disc_tone) = {
    I(MCC_IF, SG_SET, SET_IF_QUIET, 1, 0, mcc_call_clear_ind_display),
    If(IF_CAL_DISC_TONE, CAL_TONE_ERROR, mcc_call_generate_tone_1),
    If(IF_CAL_DISC_TONE, CAL_TONE_BUSY, mcc_call_generate_tone_2),
    If(IF_CAL_DISC_TONE, CAL_TONE_CONGESTION, mcc_call_generate_tone_3),
    If(IF_CAL_DISC_TONE, CAL_TONE_NORMAL, mcc_call_generate_tone_6),
    Return(),
};
CAL_SCRIPT(mcc_call_clear_emer_soscall) = {Task(TASK_CAL_EMER_SOSCALL, 0), Return()};
CAL_SCRIPT(mcc_call_set_id_sos_at) = {Task(TASK_CALL_SOS_ATID, 1), Return()};
CAL_SCRIPT(mcc_call_clear_id_sos_at) = {Task(TASK_CALL_SOS_ATID, 0), Return()};

// ---------------------------------------------------------------- waiting and third call

CAL_SCRIPT(mcc_call_set_wait_incoming) = {Task(TASK_CAL_SET_CALL_WAIT_TO_INCOMING), Return()};
CAL_SCRIPT(mcc_call_init_show_wait) = {
    Task(TASK_CAL_SET_CALL_ID, CALL_WAITING_STATE),
    Task(TASK_CAL_SET_CALL_DISPLAY, CALL_WAITING_STATE),
    Return(),
};
CAL_SCRIPT(mcc_call_init_dsp_incomming_call) = {Task(TASK_CAL_SET_CALL_DISPLAY, CALL_MT_ALERT_STATE), Return()};
extern const t_mcc mcc_call_wait_keyhandling_any[], mcc_3rd_call_wait_keyhandling_anykey_answer[],
    mcc_3rd_call_wait_keyhandling_not_anykey_answer[];
CAL_SCRIPT(mcc_call_wait_keyhandling_anykey_answer) = {Transf(mcc_call_wait_keyhandling_any)};
CAL_SCRIPT(mcc_call_3rd_call_keyhandling) = {
    I(MCC_IF, SG_SET, 23, 1, 0, mcc_3rd_call_wait_keyhandling_anykey_answer),
    Transf(mcc_3rd_call_wait_keyhandling_not_anykey_answer),
};
CAL_SCRIPT(mcc_call_3rdcall_accept) = {Transf(mcc_call_1send)};
CAL_SCRIPT(mcc_call_1send_accept_wait_screen) = {Transf(mcc_call_accept_wait)};
CAL_SCRIPT(mcc_call_accept_progressing_display) = {
    ClearAll(),
    Indicators(),
    CAL_LINE(2, TXT_CONNECTING),
    Show(),
    Return(),
};
// The in-call options have nothing to offer beside a waiting call.
CAL_SCRIPT(mcc_call_menu_active_wait) = {Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_menu_held_wait) = {Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_menu_mptyactive_wait) = {Transf(mcc_call_check_restore_context)};
CAL_SCRIPT(mcc_call_menu_mptyheld_wait) = {Transf(mcc_call_check_restore_context)};

// ---------------------------------------------------------------- caller texts

CAL_SCRIPT(mcc_call_display_cli_mo) = {
    Task(TASK_CAL_SET_CALL_DISPLAY, CALL_MO_SETUP_STATE),
    Entry(1),
    TextAt(85),
    Return(),
};
CAL_SCRIPT(mcc_call_display_cli_mt) = {
    Task(TASK_CAL_SET_CALL_DISPLAY, CALL_MT_ALERT_STATE),
    Entry(1),
    TextAt(85),
    Return(),
};
CAL_SCRIPT(mcc_call_search_name_outgoing_call) = {
    Task(TASK_CAL_SET_NUM_FOR_SEARCH, 1),
    Task(TASK_CAL_SET_NAME_FROM_PHONEBOOK),
    Return(),
};

// ---------------------------------------------------------------- loudspeaker and flags

CAL_SCRIPT(mcc_call_loudspk_val_on) = {Task(TASK_CAL_SAVE_LDSPK_VAL, 1), Return()};
CAL_SCRIPT(mcc_call_loudspk_val_off) = {Task(TASK_CAL_SAVE_LDSPK_VAL, 0), Return()};
CAL_SCRIPT(mcc_call_loudspk_val_on_with_active_call) = {Task(TASK_CAL_SAVE_LDSPK_VAL, 1), Return()};
CAL_SCRIPT(mcc_call_loudspk_val_off_with_active_call) = {Task(TASK_CAL_SAVE_LDSPK_VAL, 0), Return()};
CAL_SCRIPT(mcc_call_set_loudspk) = {Task(TASK_CAL_SAVE_LDSPK_VAL, 1), Return()};
CAL_SCRIPT(mcc_call_speaker_switch_off) = {Task(TASK_CAL_SAVE_LDSPK_VAL, 0), Return()};
CAL_SCRIPT(mcc_call_disconnect_loud_spk_during_call) = {Task(TASK_CAL_SAVE_LDSPK_VAL, 0), Return()};
CAL_SCRIPT(mcc_call_disconnect_loud_spk_not_during_call) = {Task(TASK_CAL_SAVE_LDSPK_VAL, 0), Return()};
CAL_SCRIPT(mcc_call_toggle_loudspk_state) = {Transf(mcc_call_toggle_loudspk)};
// The ringing call's loudspeaker wish changes; it keeps ringing.
CAL_SCRIPT(mcc_call_incoming_call_keyhandling_toggle_loudspk_state) = {
    If(IF_CAL_LDSPK_ON, 0, mcc_call_incoming_loudspk_off),
    Task(TASK_CAL_SAVE_LDSPK_VAL, 1),
    Transf(mcc_call_incoming_call_handling),
};
CAL_SCRIPT(mcc_call_incoming_loudspk_off) = {
    Task(TASK_CAL_SAVE_LDSPK_VAL, 0),
    Transf(mcc_call_incoming_call_handling),
};
// Voice clarity works on the earpiece: with the loudspeaker on, the user
// is asked to switch it off first (soft key 1, key 18 or send do).
extern const t_mcc mcc_call_voiceclarity_on[], mcc_call_voiceclarity_off[], mcc_check_loud_spk[],
    mcc_deactive_loud_spk_confirm[];
namespace {
constexpr u16 SK_YES = 24, SK_NO = 25, CONFIRM_KEYS = 0x0001 | 0x0002 | 0x0004 | 0x0100 | 0x0200;
constexpr u16 ED_KEY = 1, K_SEND = 8, K_SELECT = 14, K_INT = 18;
constexpr t_mcc TakeKey() { return {MCC_IP, SG_ED, 3, 0, 0, nullptr, 0}; }
constexpr t_mcc OnKey(u16 vp_Key, const t_mcc* vp_Link) { return {MCC_IF, SG_ED, ED_KEY, vp_Key, 0, vp_Link, 0}; }
}  // namespace
CAL_SCRIPT(mcc_call_toggle_voiceclarity) = {
    If(IF_CAL_VOICECLARITY_ON, 1, mcc_call_voiceclarity_off),
    Transf(mcc_check_loud_spk),
};
CAL_SCRIPT(mcc_check_loud_spk) = {
    If(IF_CAL_LDSPK_ON, 0, mcc_deactive_loud_spk_confirm),
    If(IF_CAL_LDSPK_OFF, 0, mcc_call_voiceclarity_on),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_deactive_loud_spk_confirm) = {
    I(MCC_CONFIRM, SG_CALL, SK_YES, SK_NO, TXT_LOUDSPK_FIRST, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_SELECT, mcc_call_switch2_default),
    OnKey(K_INT, mcc_call_switch2_default),
    OnKey(K_SEND, mcc_call_switch2_default),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_call_voiceclarity_on) = {
    Task(TASK_CAL_SET_VOICECLARITY, 1),
    Transf(mcc_call_check_restore_context),
};
CAL_SCRIPT(mcc_call_voiceclarity_off) = {
    Task(TASK_CAL_SET_VOICECLARITY, 0),
    Transf(mcc_call_check_restore_context),
};
// The loudspeaker asked for from the options: the earpiece's voice
// clarity goes off with it (the audio path's rule).
CAL_SCRIPT(mcc_call_switch2_loudspk_confirm_pre) = {
    If(IF_CAL_LDSPK_ON, 0, mcc_call_switch2_default),
    Transf(mcc_call_switch2_loudspk_confirm),
};
CAL_SCRIPT(mcc_call_switch2_loudspk_confirm) = {Transf(mcc_call_switch2_loudspk)};

// A new call from the options: the active call (or multiparty) is held
// first, then the number editor; send or key 18 dials, soft key 2, a long
// clear or end leave and take the held call back. The phonebook's name
// list of soft key 1 is not built: the key leaves the editor as it is.
extern const t_mcc mcc_menu_new_call[], mcc_menu_new_call_hold[], mcc_menu_new_call_mpty_hold[],
    mcc_menu_new_call_return_to_editor[], mcc_menu_new_call_editor[], mcc_menu_new_call_key[],
    mcc_new_call_menu_exit[], mcc_call_mpty_retrieve_screen[];
namespace {
constexpr u16 IF_CAL_CSP_HOLD_ALLOWED = 64, ED_SCRATCHPAD = 13;
constexpr u16 NEW_CALL_KEYS = 0x0001 | 0x0002 | 0x0008 | 0x0100 | 0x0200;
}  // namespace
CAL_SCRIPT(mcc_menu_new_call_init) = {
    If(IF_CAL_CSP_HOLD_ALLOWED, 0, mcc_call_not_available_report),
    If(IF_CAL_EXISTS, CALL_MPTYACTIVE_STATE, mcc_menu_new_call_mpty_hold),
    If(IF_CAL_EXISTS, CALL_ACTIVE_STATE, mcc_menu_new_call_hold),
    Transf(mcc_menu_new_call),
};
const t_mcc mcc_menu_new_call_hold[] = {
    Task(TASK_CAL_SET_CALL_ID, CALL_ACTIVE_STATE),
    Bsrp(BSRP_CAL_HOLD, 0, mcc_call_general_err),
    Task(TASK_CAL_SET_AOCCALLID_WITH_CALLID, 0),
    Call(mcc_aoc_set_call_status),
    Transf(mcc_menu_new_call),
};
const t_mcc mcc_menu_new_call_mpty_hold[] = {
    Task(TASK_CAL_SET_CALL_ID, CALL_MPTYACTIVE_STATE),
    Bsrp(BSRP_CAL_MPTY, CAL_MPTY_HOLD, mcc_call_general_err),
    Transf(mcc_menu_new_call),
};
CAL_SCRIPT(mcc_menu_new_call) = {Transf(mcc_menu_new_call_return_to_editor)};
CAL_SCRIPT(mcc_menu_new_call_return_to_editor) = {
    Task(TASK_CAL_KEY_DIGIT_TO_BUFFER),
    Transf(mcc_menu_new_call_editor),
};
// The audio path's notification after the hold must not end the editor:
// it is kept as under a menu (the editor comes back after it). The editor
// shows the keys drawn before it, not the call screen's under the menu.
const t_mcc mcc_menu_new_call_editor[] = {
    Task(TASK_CAL_SET_NOTIFICATION_DISP, 2),
    SoftKeys(SK_PHONEBOOK, SK_BACK),
    I(MCC_EDIT, SG_CALL, ED_SCRATCHPAD, NEW_CALL_KEYS),
    Transf(mcc_menu_new_call_key),
};
const t_mcc mcc_menu_new_call_key[] = {
    Task(TASK_CAL_SET_NOTIFICATION_DISP, 1),
    TakeKey(),
    OnKey(K_SEND, mcc_call_mo_setup),
    OnKey(K_INT, mcc_call_mo_setup),
    OnKey(K_SELECT, mcc_menu_new_call_editor),
    Transf(mcc_new_call_menu_exit),
};
CAL_SCRIPT(mcc_new_call_menu_exit) = {
    Task(TASK_CAL_SET_CALL_PRESENT_CONDITION),
    If(IF_CAL_SET_CALL_PRESENT, 1, mcc_call_retrieve_screen),
    If(IF_CAL_SET_CALL_PRESENT, 7, mcc_call_mpty_retrieve_screen),
    Transf(mcc_call_check_restore_context),
};

CAL_SCRIPT(mcc_call_mute_unmute_screen) = {
    If(IF_CAL_MUTED, 1, mcc_call_set_unmute),
    Transf(mcc_call_set_mute),
};
CAL_SCRIPT(mcc_call_set_whisper_off) = {Task(TASK_CAL_SET_WHISPER, 0), Return()};
CAL_SCRIPT(mcc_call_set_flags_before_menu) = {
    Task(TASK_CAL_SET_NOTIFICATION_DISP, 2),
    Task(TASK_CAL_SET_MENU_NAVIGATION, 1),
    Return(),
};
CAL_SCRIPT(mcc_call_set_flags_after_menu) = {
    Task(TASK_CAL_SET_NOTIFICATION_DISP, 1),
    Task(TASK_CAL_SET_MENU_NAVIGATION, 0),
    Return(),
};
CAL_SCRIPT(mcc_call_set_notification_flag) = {Task(TASK_CAL_SET_NOTIFICATION_DISP, 1), Return()};
CAL_SCRIPT(mcc_call_notification_disp) = {Transf(mcc_call_show_notification)};
CAL_SCRIPT(mcc_call_no_disp_report) = {Task(TASK_CAL_NO_DISP_REPORT, 1), Return()};
CAL_SCRIPT(mcc_call_set_led_state) = {Task(TASK_CAL_SET_LED_STATE), Return()};
