// Call screens: the record builders of the module's scripts, the codes
// they use, and the scripts the two script files name across.
#pragma once

#include "calint.h"
#include "lk8nav.h"

namespace calscr {

// Conditions (MCC_IF, MCC_ELSEIF).
enum : u16 {
  IF_CAL_CALLX_STATE = 0, IF_CAL_CALL_PRESENT = 1, IF_CAL_IS_EMERGENCY = 4, IF_CAL_IN_SERVICE = 66,
  IF_CAL_SETUP_RJT = 3, IF_CAL_EMERG_CALL = 5,
  IF_CAL_MO_SETUP_VALID = 6, IF_CAL_MUTED = 8, IF_CAL_PARSE = 9, IF_CAL_EXISTS = 10,
  IF_CAL_SET_CALL_PRESENT = 12, IF_CAL_NO_OF_COMPS_IN_MPTY = 16, IF_CAL_AUDIO_PATH_STATUS = 17,
  IF_CAL_DISC_REQ_WAIT = 19, IF_CAL_OPER_CALL_ID = 20, IF_CAL_LAST_MSG_CALL_ID = 21, IF_CAL_INITIATED_BY = 26,
  IF_CAL_STK_MODIFIED_CALL = 28, IF_CAL_DISC_DISPLAY = 37, IF_CAL_MPTY_DISC_NOT_COMPLETE = 38,
  IF_CAL_MO_TRANSFER_ALLOWED = 41, IF_CAL_TYPE = 45, IF_CAL_MENU_FUNCTION = 46, IF_CALL_NO_ACTIVE_CALL = 50,
  IF_CAL_CHECK_AUTOREDIAL = 51, IF_CAL_CHECK_BLACKLIST = 52, IF_CAL_REACH_MAX_REDIAL = 53,
  IF_CAL_SEARCH_PB_NEEDED = 55, IF_CHECK_NETWORK_ATTACH = 56, IF_LAST_CAL_TYPE = 61,
  IF_CAL_SPEECHCALL_EXISTS = 62, IF_CAL_RETRY_NEED = 63, IF_CAL_CHECK_INCALL_FLAG = 65, IF_CAL_LDSPK_ON = 76, IF_CAL_LDSPK_OFF = 77,
  IF_CAL_DTMF_STORED = 7, IF_CAL_MENU_NAVIGATION = 25, IF_CAL_DTMF = 39, IF_CAL_PRESENT_DTMF = 23,
  IF_CAL_DTMF_SENDING = 71, IF_CAL_VOICECLARITY_ON = 80, IF_CAL_NOTIFICATION_DISPLAY = 14,
  IF_CAL_NO_PHONE_NUMBER = 70, IF_CAL_MISSED_CALL = 36,
  IF_CAL_SS_STRING = 96,  // past the documented codes: a supplementary-service string
};
// Actions (MCC_TASK).
enum : u16 {
  TASK_CAL_PARSE = 0, TASK_CAL_SET_CALL_DISPLAY = 1, TASK_CAL_SET_CALL_DISPLAY_LONG_CUT = 2,
  TASK_CAL_GET_AT_CLI = 32, TASK_CAL_SET_CALL_DISPLAY_AT = 33, TASK_CAL_SET_CALL_WAIT_TO_INCOMING = 3,
  TASK_CAL_SET_CALL_PRESENT_CONDITION = 4, TASK_CAL_SET_CALL_ID = 5, TASK_CAL_SET_MUTE = 6,
  TASK_CAL_SET_MPTY_CALL_ID = 10, TASK_CAL_SET_AOCCALLID = 11, TASK_CAL_SET_AOCCALLID_WITH_CALLID = 12,
  TASK_CAL_DISC_REQ_STATE = 15, TASK_CAL_SET_NUM_FOR_SEARCH = 16,
  TASK_CAL_SET_NAME_FROM_PHONEBOOK = 17, TASK_CAL_SET_MENU_NAVIGATION = 19, TASK_CAL_INIT_CALL_ENTRY = 20,
  TASK_CAL_SET_MO_CONNECTED = 22, TASK_CAL_SET_LED_STATE = 23, TASK_CAL_SET_MPTY_DISC_COUNTER = 27,
  TASK_CAL_SHOW_DISC_RESULT = 28, TASK_CAL_SET_DTMF = 29, TASK_CAL_ATTACH_ONNETWORK = 36,
  TASK_CAL_OPTION_DYNMENU = 39, TASK_CAL_DYNMENU_FUNCTION = 40, TASK_CAL_WAKE_LCD = 42,
  TASK_CAL_BACKUP_BUFFER = 45, TASK_CAL_SET_SHIFT_CALL_STATE = 46, TASK_CAL_SHIFT_TEXT = 47, TASK_CAL_SET_SHIFT_FLAG = 69,
  TASK_CAL_STOP_TEXT_SHIFT_TIMER = 48, TASK_CAL_STOP_NO_NEED_TIMER = 49, TASK_CAL_SET_SHIFT_TEXT_STATE = 50,
  TASK_CAL_DISCONNECTING_CALL = 51, TASK_CAL_START_REDIAL_TIMER = 53, TASK_CAL_STOP_REDIAL_TIMER = 54,
  TASK_CAL_COMPARE_LND_AND_BLACKLIST = 55, TASK_CAL_ADD_BLACK_LIST = 56, TASK_CAL_RESET_REDIALMODE = 57,
  TASK_CAL_EMER_SOSCALL = 59, TASK_CAL_DISP_RETRY_REPORT = 66, TASK_CAL_SET_CURRENT_RETRY = 67,
  TASK_CAL_SS_EDITOR_BUFF = 87, TASK_CAL_STOP_RINGTONE = 89, TASK_CAL_SET_WHISPER = 90,
  TASK_CAL_SAVE_LDSPK_VAL = 86, TASK_CAL_GET_MPTYINFO_MENU = 37, TASK_CAL_SET_COMP_CAL_IN_MPTY = 9,
  TASK_CALL_SOS_ATID = 74, TASK_CAL_SET_NOTIFICATION_DISP = 7, TASK_CAL_NO_DISP_REPORT = 61,
  TASK_CAL_SEND_DTMF_START = 76, TASK_CAL_DTMF_DISPLAY = 77, TASK_CAL_KEY_DTMF = 79, TASK_CAL_STOP_DTMF_SENDING = 82,
  TASK_CAL_SET_LDSPK = 83, TASK_CAL_SET_VOICECLARITY = 84,
  TASK_CAL_KEY_DIGIT_TO_BUFFER = 97,  // past the documented codes: the key's digit opens the in-call string
  TASK_CAL_END_DIAL_EDITOR = 98,      // and the dial editor left open in the editor process ends
  TASK_CAL_AT_CALL_DISPLAY = 99,      // the data connection's byte counts on the AT connected screen
  TASK_CAL_RINGER_VOLUME = 100,       // a side key steps the ringing call's ringer (a3 1 up, 0 down)
  TASK_CAL_SPEAKER_VOLUME = 101,      // and the outgoing call's speaker volume
  TASK_CAL_DTMF_PB_TO_BUFFER = 102,   // the number picked in the phonebook for "Send DTMF" in the edit buffer
  TASK_CAL_ANSWERED_BY_PC = 103,      // the ringing call the PC answered goes active, as the answer's confirmation sets it
};
// In-call string parse values (action 0).
enum : u16 {
  PARSE_OTHER = 0, PARSE_EMPTY = 1, PARSE_0 = 2, PARSE_1 = 3, PARSE_1X = 4, PARSE_2 = 5, PARSE_2X = 6,
  PARSE_3 = 7, PARSE_4 = 8,
};
// Report texts.
enum : u16 {
  TXT_CONNECTING = 186, TXT_CHECK_NUMBER = 2750, TXT_3RD_CALL = 2751, TXT_EMERGENCY_ONLY = 2752,
  TXT_CALL_MODIFIED = 2753, TXT_NOT_AVAILABLE = 2754, TXT_HELD = 2755, TXT_RETRIEVED = 2756, TXT_SWAPPED = 2757,
  TXT_TRANSFERRING = 2758, TXT_TRANSFERRED = 2759, TXT_MULTIPARTY = 2760, TXT_MPTY_SPLIT = 2761,
  TXT_ONE_IN_MPTY = 2762, TXT_REJECTED = 2763, TXT_REDIALING = 2764, TXT_LOUDSPK_FIRST = 2765,
  TXT_INCOMING = 2766, TXT_CALL_WAITING = 2767, TXT_ON_HOLD = 2769, TXT_SEND_DTMF = 2770, TXT_INCOMING_DATA = 2771, TXT_INCOMING_FAX = 2772, TXT_NOT_ALLOWED = 2872,
};
// Seconds a result report stays.
enum : u16 { REPORT_SECONDS = 2 };
// The user wait's time-out, as MCC_USER_TIMER names it.
inline constexpr u16 k_UserWaitHigh = static_cast<u16>(lk_TimerId(TIMER_USER_WAIT) >> 16);
inline constexpr u16 k_UserWaitLow = static_cast<u16>(lk_TimerId(TIMER_USER_WAIT) & 0xFFFF);
// Timer of automatic redial.
inline constexpr u16 k_RedialHigh = static_cast<u16>(lk_TimerId(0x35) >> 16);
inline constexpr u16 k_RedialLow = static_cast<u16>(lk_TimerId(0x35) & 0xFFFF);

constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
// Condition of the call module: true jumps to the link (calls it with vp_Call).
constexpr t_mcc If(u16 code, u16 a3, const t_mcc* link, u16 vp_Call = 0) {
  return {MCC_IF, SG_CALL, code, a3, vp_Call, link, 0};
}
constexpr t_mcc ElseIf(u16 code, u16 a3, const t_mcc* link, u16 vp_Call = 0) {
  return {MCC_ELSEIF, SG_CALL, code, a3, vp_Call, link, 0};
}
constexpr t_mcc Else(const t_mcc* link, u16 vp_Call = 0) { return {MCC_ELSE, 0, 0, 0, vp_Call, link, 0}; }
constexpr t_mcc Task(u16 code, u16 a3 = 0, u16 a4 = 0) { return {MCC_TASK, SG_CALL, code, a3, a4, nullptr, 0}; }
constexpr t_mcc TaskOf(u8 slot, u16 code, u16 a3 = 0) { return {MCC_TASK, slot, code, a3, 0, nullptr, 0}; }
// A request and its wait; the error reply goes to vp_Err.
constexpr t_mcc Bsrp(u16 code, u16 a3, const t_mcc* vp_Err) { return {MCC_BSRP, SG_CALL, code, a3, 0, vp_Err, 0}; }
constexpr t_mcc Bs(u16 code, u16 a3 = 0) { return {MCC_BS, SG_CALL, code, a3, 0, nullptr, 0}; }
constexpr t_mcc BsOf(u8 slot, u16 code, u16 a3 = 0) { return {MCC_BS, slot, code, a3, 0, nullptr, 0}; }
constexpr t_mcc Ip(u16 code) { return {MCC_IP, SG_CALL, code, 0, 0, nullptr, 0}; }
// A reply that arrived outside its wait.
constexpr t_mcc Rsp(u16 code, const t_mcc* vp_Err) { return {MCC_RSP, SG_CALL, code, 0, 0, vp_Err, 0}; }
constexpr t_mcc Call(const t_mcc* link) { return {MCC_CALL, 0, 0, 0, 0, link, 0}; }
constexpr t_mcc Transf(const t_mcc* link) { return {MCC_TRANSF, 0, 0, 0, 0, link, 0}; }
constexpr t_mcc Return() { return {MCC_RETURN, 0, 0, 0, 0, nullptr, 0}; }
constexpr t_mcc Exit() { return {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}; }
// A report of a framework text; a report of the edit buffer's text.
constexpr t_mcc Report(u16 text) { return {MCC_REPORT, 1, REPORT_SECONDS, 0, text, nullptr, 0}; }
// The same, indications kept until it ends (the audio path's notification
// that follows a hold or a retrieval must not take its place).
constexpr t_mcc ReportKeep(u16 text) { return {MCC_REPORT, 1, REPORT_SECONDS, 0, text, nullptr, 4}; }
constexpr t_mcc ReportBuffer() { return {MCC_TPRESENT, 1, REPORT_SECONDS, 0, 0, nullptr, 0}; }
// Screen parts: whole screen cleared, the indicator line, a line of a
// framework text, the edit buffer's entry at a place, the screen sent.
constexpr t_mcc ClearAll() { return {MCC_CLEAR_DISPLAY, 0, 26, 0, 0, nullptr, 0}; }
constexpr t_mcc Indicators() { return {MCC_DISPLAY_INDICATOR, 1, 1, 0, 0, nullptr, 0}; }
// A text line: line n (from 1) is 16 pixels high at y = 16 (n - 1), the
// text white on the dark skin, centred, in font 7. It goes through the
// format area: the line windows' writer only measures its texts.
constexpr u16 CAL_TEXT_FORMAT = 0x0015;
constexpr t_mcc SetFmt(u16 y) { return {MCC_SETFMT, 0, 0, y, 128, nullptr, 16}; }
constexpr t_mcc FmtText(u16 text) { return {MCC_FMTDISPLAY, 0, 7, text, CAL_TEXT_FORMAT, nullptr, 1}; }
#define CAL_LINE(line, text) SetFmt(static_cast<u16>(16 * ((line) - 1))), FmtText(text)
// A text of two lines from line n, broken between words, for one too wide
// for a line.
constexpr t_mcc SetFmt2(u16 y) { return {MCC_SETFMT, 0, 0, y, 128, nullptr, 32}; }
constexpr t_mcc FmtTextWrapped(u16 text) {
  return {MCC_FMTDISPLAY, 0, 7, text, CAL_TEXT_FORMAT | LK_FMT_WRAP, nullptr, 1};
}
#define CAL_LINES2(line, text) SetFmt2(static_cast<u16>(16 * ((line) - 1))), FmtTextWrapped(text)
constexpr t_mcc Entry(u8 index) { return {MCC_EBUF, index, 0, 0, 0, nullptr, 0}; }
constexpr t_mcc TextAt(u16 y) { return {MCC_PRESENTPOS, 4, y, CAL_TEXT_FORMAT, 0, nullptr, 7}; }
constexpr t_mcc Show() { return {MCC_SCREEN_DISPLAY, 0, 0, 0, 128, nullptr, 128}; }
// Soft keys of the call screens (labels of the framework's table).
enum : u16 {
  SK_NONE = 0, SK_OPTIONS = 5, SK_REJECT = 6, SK_ACCEPT = 7, SK_RETRIEVE = 10, SK_BACK = 14, SK_SOS = 40,
  SK_PHONEBOOK = 43, SK_SPK_ON = 183, SK_SPK_OFF = 184,
};
constexpr t_mcc SoftKeys(u16 vp_Left, u16 vp_Right) {
  return {MCC_SKDISPLAY, SG_CALL, 0, vp_Left, vp_Right, nullptr, 1};
}
// The soft-key row emptied to the skin under an editor that has none
// (after SoftKeys(SK_NONE, SK_NONE): an editor takes the keys last drawn).
constexpr t_mcc SoftKeysClear() { return {MCC_FILLSCREEN_INVALID, 0, 111, 128, 17, nullptr, 0x0000}; }
// The caller block: the name over the number, or the number alone.
enum : u16 { TASK_CAL_CALLER_BLOCK = 73 };
// The framework's in-call flag, on while a call is present.
constexpr t_mcc InCallOn() { return {MCC_FLAG, 0, 1, 0, FL_INCALL, nullptr, 0}; }
constexpr t_mcc InCallOff() { return {MCC_FLAG, 0, 0, 0, FL_INCALL, nullptr, 0}; }
// Key waits: the keys with their scripts between MCC_USER_EVENT_START and
// MCC_USER_EVENT_WAIT; other messages end the wait and go to the root. The
// editor process's key-pressed report that comes before each key and its
// late confirmation of an editor's state change (the dial editor closed)
// are consumed: they would end the call's screen.
constexpr t_mcc KeysStart() { return {MCC_USER_EVENT_START, 0, 0, 0, 0, nullptr, 0}; }
constexpr t_mcc Key(u8 key, const t_mcc* link) { return {MCC_USER_KEY, 6, key, 0, 0, link, 0}; }
constexpr t_mcc Timeout(const t_mcc* link) { return {MCC_USER_TIMER, 6, k_UserWaitHigh, k_UserWaitLow, 0, link, 0}; }
constexpr t_mcc RedialTimer(const t_mcc* link) { return {MCC_USER_TIMER, 6, k_RedialHigh, k_RedialLow, 0, link, 0}; }
constexpr u16 k_KeyPressedInd = 0x375B;
constexpr u16 k_EditorStateCnf = 0x3721;
constexpr t_mcc KeyPressed() { return {MCC_USER_EVENT, 5, k_KeyPressedInd, 0, 0, nullptr, 0}; }
constexpr t_mcc EditorStateCnf() { return {MCC_USER_EVENT, 5, k_EditorStateCnf, 0, 0, nullptr, 0}; }
constexpr t_mcc KeysWait(u16 vp_Seconds = 0) { return {MCC_USER_EVENT_WAIT, 3, 0, vp_Seconds, 0, nullptr, 0}; }
// A key wait whose unlisted keys go on to the next record.
constexpr t_mcc AnyKeysWait() { return {MCC_USER_EVENT_WAIT, 3, 0xFFFF, 0, 0, nullptr, 0}; }

}  // namespace calscr

// A script of the module, reachable by its name from other modules.
#define CAL_SCRIPT(name) \
  extern const t_mcc name[]; \
  const t_mcc name[]

// Scripts named across the script files.
extern const t_mcc mcc_call_generate_disc_tone[], mcc_call_ring_back[], mcc_call_stop_ring_back[],
    mcc_call_check_ring_back[], mcc_call_mo_setup[], mcc_call_check_new_call[], mcc_call_mo_start_call[],
    mcc_call_show_outgoing_call[], mcc_call_show_calls[], mcc_call_check_show_calls[], mcc_call_no_calls[],
    mcc_call_general_err[], mcc_call_disconnect_specified_call[], mcc_call_incall[], mcc_call_show_active[],
    mcc_call_show_held[], mcc_call_show_active_held[], mcc_call_show_wait[], mcc_call_show_3rd_call[],
    mcc_call_show_incoming_call[], mcc_call_check_scratchpad_contents[], mcc_call_hold_mo_call[],
    mcc_call_mpty_hold_mo_call[], mcc_call_end_mo_setup[], mcc_call_end_mt_alert[], mcc_call_accept_wait[],
    mcc_call_reject_wait[], mcc_call_disconnect_cnf[], mcc_call_disc_ind_continue[],
    mcc_call_prepare_retry_outgoing_call[], mcc_call_check_autoredial_mode[], mcc_call_clear_retry_outgoing_call[],
    mcc_call_end_retry_fail[], mcc_call_user_end_retry_call[], mcc_call_incoming_call_handling[],
    mcc_call_dsp_als_line_info_outgoing[], mcc_call_dsp_als_line_info_incoming[], mcc_call_mo_sos_set_check[],
    mcc_call_mt_set_name_number[], mcc_call_mocall_softkey_display[], mcc_call_mtcall_softkey_display[],
    mcc_call_display_single_active_icon[], mcc_call_single_icon_off[], mcc_call_start_shift_timer[],
    mcc_call_stop_shift_timer[],
    mcc_call_display_softkey_active_call[], mcc_call_sinlge_icon_active[],
    mcc_call_string_not_allowed[], mcc_call_actions_menu[], mcc_call_incall_menu[], mcc_call_hold_screen[],
    mcc_call_retrieve_screen[], mcc_call_swap_screen[], mcc_call_mpty_build_screen[], mcc_call_ect_screen[],
    mcc_call_mpty_hold_screen[], mcc_call_mpty_retrieve_screen[], mcc_call_end_active_screen[],
    mcc_call_end_held_screen[], mcc_call_end_mpty_screen[], mcc_call_accept_incoming_screen[],
    mcc_call_mpty_split[], mcc_call_defense_call_collision[], mcc_call_toggle_loudspk[], mcc_call_set_mute[],
    mcc_call_set_unmute[], mcc_call_return[], mcc_call_exit[], mcc_call_check_restore_context[],
    mcc_call_end_all_calls_screen[], mcc_call_incall_scratchpad[], mcc_call_retmenu[],
    mcc_call_not_available_report[], mcc_call_switch2_default[], mcc_call_stop_melody[],
    mcc_call_general_err_for_disconnect[], mcc_call_switch2_loudspk[], mcc_call_send_dtmf_screen[],
    mcc_call_switch2_loudspk_confirm[];
