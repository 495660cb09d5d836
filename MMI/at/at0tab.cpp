// Scripts of the PC-connection module: the PC link, the connection's
// indications, the data-call screens, ending a connection, switch-off.
#include "aoc.h"
#include "at.h"
#include "cal6scr.h"
#include "call.h"
#include "look.h"

namespace {
using calscr::ClearAll;
using calscr::Indicators;
using calscr::Key;
using calscr::KeysStart;
using calscr::EditorStateCnf;
using calscr::KeyPressed;
using calscr::KeysWait;
using calscr::Show;

constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
// Conditions of this module: true jumps to the link; IfCall runs it and comes back.
constexpr t_mcc If(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_AT, code, a3, 0, link); }
constexpr t_mcc IfCall(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_AT, code, a3, 1, link); }
constexpr t_mcc Task(u16 code, u16 a3 = 0) { return I(MCC_TASK, SG_AT, code, a3); }
constexpr t_mcc State(u8 s) { return Task(AT_TASK_SET_STATE, s); }
constexpr t_mcc Ip(u16 code) { return I(MCC_IP, SG_AT, code); }
constexpr t_mcc Bs(u16 code, u16 a3 = 0) { return I(MCC_BS, SG_AT, code, a3); }
constexpr t_mcc Bsrp(u16 code, u16 a3, const t_mcc* vp_Err) { return I(MCC_BSRP, SG_AT, code, a3, 0, vp_Err); }
constexpr t_mcc Rsp(u16 code, const t_mcc* vp_Err) { return I(MCC_RSP, SG_AT, code, 0, 0, vp_Err); }
constexpr t_mcc Call(const t_mcc* s) { return I(MCC_CALL, 0, 0, 0, 0, s); }
constexpr t_mcc Transf(const t_mcc* s) { return I(MCC_TRANSF, 0, 0, 0, 0, s); }
constexpr t_mcc Return() { return I(MCC_RETURN); }
constexpr t_mcc Exit() { return I(MCC_EXIT); }
// Framework flag word: bit 23 the AT call screen, bit 4 the call timers.
constexpr t_mcc AtCallFlagOff() { return I(MCC_FLAG, 0, 0, 0x0080, 0); }
constexpr t_mcc TimerFlagOn() { return I(MCC_FLAG, 0, 1, 0, 0x0010); }
constexpr t_mcc TimerFlagOff() { return I(MCC_FLAG, 0, 0, 0, 0x0010); }
// The settings module's back-light on.
constexpr t_mcc BacklightOn() { return I(MCC_BS, SG_SET, 1); }
constexpr t_mcc CallTask(u16 code, u16 a3 = 0) { return I(MCC_TASK, SG_CALL, code, a3); }
// The advice-of-charge module: no call present.
constexpr t_mcc IfAocNoCall(const t_mcc* link) { return I(MCC_IF, SG_AOC, 4, 0, 1, link); }
// The error text of the edit buffer as a report.
using calscr::ReportBuffer;
// A message that ends the in-call wait and goes to the link.
constexpr t_mcc Event(u16 op, const t_mcc* link) { return I(MCC_USER_EVENT, 6, op, 0, 0, link); }
constexpr u16 k_TextConnecting = calscr::TXT_CONNECTING;
// The call module's condition on the call state of its last call message.
constexpr u16 k_CalIfLastCallState = 21;
}  // namespace

extern const t_mcc mcc_call_mo_setup[], mcc_call_clear_voicecall_track_in_csd[];

extern const t_mcc mcc_at_connect_ind2[], mcc_at_connect_rsp[], mcc_at_disconnect_ind2[], mcc_at_set_state_idle[],
    mcc_at_set_state_inactive[], mcc_at_clear_mat_disp[], mcc_at_exit_no_datacall[], mcc_at_com_gprs_noinfo_ind[],
    mcc_at_start_timer[], mcc_at_mo_start_timer[], mcc_at_mt_start_timer[], mcc_at_stop_timer[],
    mcc_at_accept_progressing_display[], mcc_at_connected_screen[], mcc_at_in_csd_call[],
    mcc_at_outgoing_csd_getkey[], mcc_at_kill_com_reject_req[], mcc_at_kill_com_req_incall[],
    mcc_at_kill_com_reject_req_incall[], mcc_at_kill_com_err[], mcc_at_kill_com_done[], mcc_at_return[],
    mcc_at_exit[], mcc_at_noinfo_result[], mcc_at_noinfo_new_result[], mcc_at_state_after_end[],
    mcc_at_incall_wait[], mcc_at_incall_err[], mcc_at_incall_done[], mcc_at_state_0_or_1[];

const t_mcc mcc_at_return[] = {Return()};
const t_mcc mcc_at_exit[] = {Exit()};
const t_mcc mcc_at_check_accept_mt_call[] = {Return()};

// ---------------------------------------------------------------- states

const t_mcc mcc_at_set_state_idle[] = {State(AT_STATE_IDLE), Task(AT_TASK_CLEAR_COUNTERS), Return()};
const t_mcc mcc_at_set_state_inactive[] = {State(AT_STATE_INACTIVE), Return()};
const t_mcc mcc_at_set_state_mt_no_cable[] = {State(AT_STATE_MT_NO_CABLE), Return()};
const t_mcc mcc_at_set_state_mt_cable[] = {State(AT_STATE_MT_CABLE), Return()};
const t_mcc mcc_at_clear_mat_disp[] = {Task(AT_TASK_DISTURB_DISPLAY, 1), Return()};
// After a connection ended: no PC was there (2 or 0) gives 0, else the PC
// is taken to be still on the link.
const t_mcc mcc_at_state_after_end[] = {
    If(AT_IF_STATE, AT_STATE_MT_NO_CABLE, mcc_at_set_state_inactive),
    If(AT_IF_STATE, AT_STATE_INACTIVE, mcc_at_set_state_inactive),
    Transf(mcc_at_set_state_idle),
};
// The packet-data end: 0 stays 0, anything else becomes 1.
const t_mcc mcc_at_state_0_or_1[] = {
    If(AT_IF_STATE, AT_STATE_INACTIVE, mcc_at_set_state_inactive),
    Transf(mcc_at_set_state_idle),
};

// ---------------------------------------------------------------- link

const t_mcc mcc_at_connect_ind[] = {Transf(mcc_at_connect_ind2)};
const t_mcc mcc_at_connect_ind2[] = {
    IfCall(AT_IF_STATE, AT_STATE_INACTIVE, mcc_at_set_state_idle),
    Transf(mcc_at_connect_rsp),
};
const t_mcc mcc_at_connect_rsp[] = {Bs(AT_REQ_CONNECT_RSP), Exit()};

const t_mcc mcc_at_disconnect_ind[] = {Transf(mcc_at_disconnect_ind2)};
const t_mcc mcc_at_disconnect_ind2[] = {
    Ip(AT_IP_DISCONNECT),
    Bs(AT_REQ_DISCONNECT_RSP),
    Call(mcc_at_set_state_inactive),
    Call(mcc_at_clear_mat_disp),
    Exit(),
};

const t_mcc mcc_at_get_permission_rsp[] = {Bs(AT_REQ_PERMISSION_RSP, 0), Exit()};

const t_mcc mcc_at_switch_off_req[] = {
    If(AT_IF_STATE, AT_STATE_INACTIVE, mcc_at_return),
    Bsrp(AT_REQ_SWITCH_OFF, 0, nullptr),
    Call(mcc_at_set_state_inactive),
    Return(),
};

// The PC dialled a speech call: the number goes to the call module's dialling.
// Started from the idle screen, not by a key: the idle screen's timers (its
// animation would draw over the call screen) stop as for a ringing call.
const t_mcc mcc_at_speech_outcall_ind[] = {
    Ip(AT_IP_SPEECH_CALL),
    CallTask(calscr::TASK_CAL_STOP_NO_NEED_TIMER),
    Transf(mcc_call_mo_setup),
};

// ---------------------------------------------------------------- connection

const t_mcc mcc_at_com_info_ind[] = {Task(AT_TASK_RESET_COM), Ip(AT_IP_COM_INFO), Exit()};
const t_mcc mcc_at_byte_count_ind[] = {Ip(AT_IP_BYTE_COUNT), Exit()};

const t_mcc mcc_at_com_start_ind[] = {
    State(AT_STATE_CONNECTED),
    // The call module's in-call flag is a speech call's: it ends here.
    {MCC_IF, SG_CALL, calscr::IF_CAL_CHECK_INCALL_FLAG, 0, 1, mcc_call_clear_voicecall_track_in_csd, 0},
    IfCall(AT_IF_COUNTER_TYPE, AT_COUNTER_TIMED, mcc_at_start_timer),
    BacklightOn(),
    If(AT_IF_COM_TYPE, AT_COM_CSD, mcc_at_connected_screen),
    Exit(),
};
const t_mcc mcc_at_start_timer[] = {
    If(AT_IF_TIMER_START, 1, mcc_at_mt_start_timer),
    If(AT_IF_TIMER_START, 2, mcc_at_mo_start_timer),
    Return(),
};
const t_mcc mcc_at_mt_start_timer[] = {
    TimerFlagOn(),
    Task(AT_TASK_TIMER_START, 0),
    CallTask(calscr::TASK_CAL_SET_AOCCALLID, 5),
    Transf(mcc_aoc_incoming_call_start),
};
const t_mcc mcc_at_mo_start_timer[] = {
    TimerFlagOn(),
    Task(AT_TASK_TIMER_START, 0),
    CallTask(calscr::TASK_CAL_SET_AOCCALLID, 5),
    Transf(mcc_aoc_outgoing_call_start),
};

const t_mcc mcc_at_com_stop_ind[] = {IfCall(AT_IF_COUNTER_TYPE, AT_COUNTER_TIMED, mcc_at_stop_timer), Exit()};
const t_mcc mcc_at_stop_timer[] = {
    Call(mcc_aoc_call_disconnect),
    IfAocNoCall(mcc_aoc_at_restart_state),
    Return(),
};

const t_mcc mcc_at_com_noinfo_ind[] = {
    If(AT_IF_COM_TYPE, AT_COM_GPRS, mcc_at_com_gprs_noinfo_ind),
    Task(AT_TASK_RESET_COM),
    Call(mcc_at_state_after_end),
    AtCallFlagOff(),
    TimerFlagOff(),
    Task(AT_TASK_TIMER_START, 0),
    Transf(mcc_at_noinfo_result),
};
const t_mcc mcc_at_com_gprs_noinfo_ind[] = {
    Task(AT_TASK_RESET_COM),
    Call(mcc_at_state_0_or_1),
    Exit(),
};
// The disconnection result of a data or fax call, unless the call
// module's last call message left a call in state 2.
const t_mcc mcc_at_noinfo_result[] = {
    I(MCC_IF, SG_CALL, k_CalIfLastCallState, 2, 0, mcc_at_exit),
    BacklightOn(),
    I(MCC_TASK, SG_AOC, TASK_AOC_SET_TIME_FLAG, 0),
    CallTask(calscr::TASK_CAL_SHOW_DISC_RESULT),
    I(MCC_TASK, SG_AOC, TASK_AOC_SET_TIME_FLAG, 3),
    Exit(),
};
// The call module's data-call disconnection (it set the state itself).
const t_mcc mcc_at_com_noinfo_ind_new[] = {
    IfCall(AT_IF_COUNTER_TYPE, AT_COUNTER_TIMED, mcc_at_stop_timer),
    If(AT_IF_COM_TYPE, AT_COM_GPRS, mcc_at_com_gprs_noinfo_ind),
    Task(AT_TASK_RESET_COM),
    AtCallFlagOff(),
    TimerFlagOff(),
    Task(AT_TASK_TIMER_START, 0),
    Transf(mcc_at_noinfo_result),
};

// ---------------------------------------------------------------- screens

const t_mcc mcc_at_back_to_at_screen[] = {
    If(AT_IF_STATE, AT_STATE_MT_CABLE, mcc_call_user_alert_ind_data),
    If(AT_IF_STATE, AT_STATE_MO, mcc_call_draw_outgoing_data_fax),
    If(AT_IF_STATE, AT_STATE_CONNECTING, mcc_at_accept_progressing_display),
    If(AT_IF_STATE, AT_STATE_CONNECTED, mcc_at_connected_screen),
    Transf(mcc_at_exit_no_datacall),
};
const t_mcc mcc_at_exit_no_datacall[] = {
    IfCall(AT_IF_STATE, AT_STATE_MT_NO_CABLE, mcc_at_set_state_inactive),
    IfCall(AT_IF_STATE, AT_STATE_IDLE, mcc_at_set_state_idle),
    AtCallFlagOff(),
    Exit(),
};

const t_mcc mcc_at_connecting_screen[] = {
    State(AT_STATE_CONNECTING),
    CallTask(calscr::TASK_CAL_STOP_TEXT_SHIFT_TIMER),
    Transf(mcc_at_accept_progressing_display),
};
const t_mcc mcc_at_accept_progressing_display[] = {
    ClearAll(),
    Indicators(),
    calscr::SetFmt(32),
    calscr::FmtText(k_TextConnecting),
    Show(),
    Transf(mcc_at_outgoing_csd_getkey),
};
const t_mcc mcc_at_outgoing_csd_getkey[] = {
    KeysStart(),
    KeyPressed(),
    EditorStateCnf(),
    Key(LK_K_END, mcc_at_kill_com_req),
    KeysWait(),
    Exit(),
};

const t_mcc mcc_at_connected_screen[] = {
    ClearAll(),
    Indicators(),
    TimerFlagOn(),
    CallTask(calscr::TASK_CAL_SET_AOCCALLID, 5),
    Call(mcc_aoc_set_call_status),
    Show(),
    // Drawn on the shown screen (the display list would cover them).
    Task(AT_TASK_SHOW_COM_TEXT),
    Call(mcc_call_at_call_display),
    Transf(mcc_at_in_csd_call),
};
const t_mcc mcc_at_in_csd_call[] = {
    KeysStart(),
    KeyPressed(),
    EditorStateCnf(),
    Key(LK_K_END, mcc_at_kill_com_req),
    Key(LK_K_RSOFT, mcc_at_kill_com_req),
    KeysWait(),
    Exit(),
};

// ---------------------------------------------------------------- ending

const t_mcc mcc_at_kill_com_req[] = {Bsrp(AT_REQ_KILL_COM, 1, mcc_at_kill_com_err), Transf(mcc_at_kill_com_done)};
const t_mcc mcc_at_kill_com_reject_req[] = {
    Bsrp(AT_REQ_KILL_COM, 2, mcc_at_kill_com_err),
    Transf(mcc_at_kill_com_done),
};
const t_mcc mcc_at_kill_com_done[] = {Call(mcc_at_state_after_end), Exit()};
const t_mcc mcc_at_kill_com_err[] = {ReportBuffer(), Exit()};

const t_mcc mcc_at_reject_incoming[] = {
    I(MCC_STOPMELODY),
    CallTask(calscr::TASK_CAL_STOP_TEXT_SHIFT_TIMER),
    Transf(mcc_at_kill_com_reject_req),
};

// Another call accepted during a data call: the connection is ended
// without waiting for its reply, then whichever end comes first.
const t_mcc mcc_at_finish_current_csd[] = {
    If(AT_IF_STATE, AT_STATE_CONNECTED, mcc_at_kill_com_req_incall),
    If(AT_IF_STATE, AT_STATE_MO, mcc_at_kill_com_req_incall),
    If(AT_IF_STATE, AT_STATE_CONNECTING, mcc_at_kill_com_req_incall),
    If(AT_IF_STATE, AT_STATE_MT_CABLE, mcc_at_kill_com_reject_req_incall),
    Return(),
};
const t_mcc mcc_at_kill_com_req_incall[] = {Bs(AT_REQ_KILL_COM, 1), Transf(mcc_at_incall_wait)};
const t_mcc mcc_at_kill_com_reject_req_incall[] = {Bs(AT_REQ_KILL_COM, 2), Transf(mcc_at_incall_wait)};
const t_mcc mcc_at_incall_wait[] = {
    I(MCC_USER_EVENT_START),
    Event(0x2D3B, mcc_at_incall_done),  // APPI_CALL_DISCONNECT_IND
    Event(0x3453, mcc_at_incall_done),  // MAPI_ATP_COM_STOP_IND
    Event(0x3443, mcc_at_incall_done),  // MAPI_ATP_COM_NOINFO_IND
    Event(0x3459, mcc_at_incall_done),  // MAPI_ATP_KILL_COM_CNF
    Event(MAPI_ATP_KILL_COM_ERR, mcc_at_incall_err),
    // Anything else waits for its turn.
    I(MCC_USER_EVENT_WAIT, 4),
    Exit(),
};

// The connection ended for the accepted call: the call module's acceptance
// goes on.
const t_mcc mcc_at_incall_done[] = {Call(mcc_at_state_after_end), Return()};
const t_mcc mcc_at_incall_err[] = {Rsp(AT_REQ_KILL_COM, mcc_at_kill_com_err), Exit()};

// A kill reply that came outside a wait.
const t_mcc mcc_at_kill_com_rsp[] = {Rsp(AT_REQ_KILL_COM, mcc_at_exit), Transf(mcc_at_kill_com_done)};
