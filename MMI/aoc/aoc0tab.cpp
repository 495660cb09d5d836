// Scripts of the advice-of-charge module that time calls: start, hold and
// retrieve, multiparty, release, restart, the one-second and 30-minute
// timers, the in-call strip, and the cost and services indications.
#include "aocint.h"
#include "look.h"

namespace {
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
// True jumps to the link; IfCall runs it and comes back.
constexpr t_mcc If(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_AOC, code, a3, 0, link); }
constexpr t_mcc IfThen(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_AOC, code, a3, 1, link); }
constexpr t_mcc IfCal(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_CALL, code, a3, 0, link); }
constexpr t_mcc Task(u16 code, u16 a3 = 0) { return I(MCC_TASK, SG_AOC, code, a3); }
constexpr t_mcc Ip(u16 code) { return I(MCC_IP, SG_AOC, code); }
constexpr t_mcc Call(const t_mcc* s) { return I(MCC_CALL, 0, 0, 0, 0, s); }
constexpr t_mcc Transf(const t_mcc* s) { return I(MCC_TRANSF, 0, 0, 0, 0, s); }
// A request and its wait; an error goes to vp_Err.
constexpr t_mcc Bsrp(u16 code, u16 a3, const t_mcc* vp_Err) { return I(MCC_BSRP, SG_AOC, code, a3, 0, vp_Err); }
// Periodic timers: seconds (unit 0) or minutes (unit 1).
constexpr t_mcc TimerStart(u8 vp_Timer, u16 vp_Unit, u16 vp_Count, const t_mcc* vp_Expiry) {
  return I(MCC_TIMER, vp_Timer, 0, vp_Unit, vp_Count, vp_Expiry);
}
constexpr t_mcc TimerStop(u8 vp_Timer) { return I(MCC_TIMER, vp_Timer, 1); }
// A 128 x 16 strip at y: cleared to the call screen's dark skin, then
// edit-buffer entry 1 centred in white (the call screen's text format),
// shown.
constexpr u16 k_Skin = 0x0000, k_StripFormat = 0x0015;
constexpr t_mcc StripClear(u16 y) { return I(MCC_FILLSCREEN, 0, y, 128, 16, nullptr, k_Skin); }
constexpr t_mcc StripText(u16 y) { return I(MCC_PRESENTPOS, 4, y, k_StripFormat, 0, nullptr, 7); }
constexpr t_mcc StripShow(u16 y) { return I(MCC_SCREEN_DISPLAY, 0, 0, y, 128, nullptr, 16); }
// On the number line under the caller (y 76), above the soft-key row.
constexpr u16 k_CreditY = 59, k_TimeY = 94;
constexpr t_mcc k_Exit = {MCC_EXIT, 0, 0, 0, 0, nullptr, 0};
constexpr t_mcc k_Return = {MCC_RETURN, 0, 0, 0, 0, nullptr, 0};
// Call conditions: 1 a call present, 45 the current call's kind, 50 no
// active call, 61 the last released call's kind.
enum : u16 { CAL_IF_PRESENT = 1, CAL_IF_TYPE = 45, CAL_IF_NO_ACTIVE = 50, CAL_IF_LAST_TYPE = 61 };
// Conditions of this module.
enum : u16 { IF_DURING_CALL_ON = 2, IF_NO_CALL = 4, IF_TIME_ON = 8, IF_ACTIVE = 9, IF_COST_INFO = 12 };
}  // namespace

extern const t_mcc mcc_aoc_return[], mcc_aoc_exit[], mcc_aoc_start_timer_for_mo_call[], mcc_aoc_start_timer[],
    mcc_aoc_init_mt_call[], mcc_aoc_no_active_call[], mcc_aoc_time_display_on_main[],
    mcc_aoc_time_diplay_on_main_active[], mcc_aoc_time_diplay_on_main_active_with_cost[],
    mcc_aoc_time_diplay_on_main_active_without_cost[], mcc_aoc_time_diplay_on_main_held[],
    mcc_aoc_cost_display_on_main[], mcc_aoc_update_data_call_time[], mcc_aoc_last_call_no_restart[],
    mcc_aoc_check_aoc_info_acitve[], mcc_aoc_cost_ind_in_call[], mcc_aoc_time_display_on_sub[],
    mcc_aoc_read_sim_values[], mcc_aoc_read_sim_acmmax[], mcc_aoc_read_sim_puct[];
// The call module's redraw of the cost strip and its calls' screen.
extern const t_mcc mcc_call_update_call_show_active_with_cost[], mcc_call_check_restore_context[];

const t_mcc mcc_aoc_return[] = {k_Return};

// ---------------------------------------------------------------- start

const t_mcc mcc_aoc_start_timer_for_mo_call[] = {
    TimerStart(TIMER_MINUTE, 1, 30, mcc_aoc_accumulate_time),
    TimerStart(TIMER_AOC, 0, 1, mcc_aoc_timeout_indication),
    k_Return,
};
const t_mcc mcc_aoc_start_timer[] = {
    TimerStart(TIMER_MINUTE, 1, 30, mcc_aoc_accumulate_time),
    TimerStart(TIMER_AOC, 0, 1, mcc_aoc_timeout_indication),
    k_Return,
};

// The called party answered (the call module's connect handling, once the
// call is active): timing starts for a speech call.
const t_mcc mcc_aoc_outgoing_call_start[] = {
    IfCal(CAL_IF_PRESENT, 0, mcc_aoc_return),
    IfCal(CAL_IF_TYPE, 1, mcc_aoc_return),
    IfCal(CAL_IF_TYPE, 2, mcc_aoc_return),
    IfThen(AOC_IF_SIM_UNREAD, 0, mcc_aoc_read_sim_values),
    IfThen(IF_NO_CALL, 0, mcc_aoc_start_timer_for_mo_call),
    Task(9, 0),
    k_Return,
};

// An answered call.
const t_mcc mcc_aoc_incoming_call_start[] = {
    IfThen(AOC_IF_SIM_UNREAD, 0, mcc_aoc_read_sim_values),
    If(IF_NO_CALL, 0, mcc_aoc_init_mt_call),
    Task(9, 1),
    k_Return,
};
const t_mcc mcc_aoc_init_mt_call[] = {Task(9, 1), Task(7), Call(mcc_aoc_start_timer), k_Return};

// ---------------------------------------------------------------- counting

const t_mcc mcc_aoc_accumulate_time[] = {Task(21, 1), k_Exit};

const t_mcc mcc_aoc_timeout_indication[] = {
    IfCal(CAL_IF_NO_ACTIVE, 0, mcc_aoc_no_active_call),
    Task(19),
    Task(21, 0),
    Task(17),
    Call(mcc_aoc_display_during_call),
    k_Exit,
};
const t_mcc mcc_aoc_no_active_call[] = {k_Exit};

// ---------------------------------------------------------------- in-call strip

const t_mcc mcc_aoc_display_during_call[] = {
    Task(10),
    IfThen(IF_TIME_ON, 2, mcc_aoc_time_display_on_sub),
    If(IF_TIME_ON, 1, mcc_aoc_time_display_on_main),
    k_Return,
};
// The outer display shows no running time.
const t_mcc mcc_aoc_time_display_on_sub[] = {k_Return};
const t_mcc mcc_aoc_time_display_on_main[] = {
    If(IF_ACTIVE, 0, mcc_aoc_time_diplay_on_main_active),
    Call(mcc_aoc_time_diplay_on_main_held),
    k_Return,
};
const t_mcc mcc_aoc_time_diplay_on_main_active[] = {
    If(IF_COST_INFO, 0, mcc_aoc_time_diplay_on_main_active_with_cost),
    Call(mcc_aoc_time_diplay_on_main_active_without_cost),
    k_Return,
};
const t_mcc mcc_aoc_time_diplay_on_main_active_with_cost[] = {
    Call(mcc_aoc_cost_display_on_main),
    Task(10),
    StripClear(k_TimeY), StripText(k_TimeY), StripShow(k_TimeY),
    k_Return,
};
const t_mcc mcc_aoc_time_diplay_on_main_active_without_cost[] = {
    StripClear(k_TimeY), StripText(k_TimeY), StripShow(k_TimeY), k_Return,
};
const t_mcc mcc_aoc_time_diplay_on_main_held[] = {
    StripClear(k_TimeY), StripText(k_TimeY), StripShow(k_TimeY), k_Return,
};
const t_mcc mcc_aoc_cost_display_on_main[] = {
    Task(39), StripClear(k_CreditY), StripText(k_CreditY), StripShow(k_CreditY), k_Return,
};

// Another screen in front of the call's: the time is no longer drawn and
// its strip is cleared (the editors leave the bottom rows).
const t_mcc mcc_aoc_time_display_off[] = {Task(TASK_AOC_SET_TIME_FLAG, 0), StripClear(k_TimeY), k_Return};

// ---------------------------------------------------------------- hold, multiparty

const t_mcc mcc_aoc_set_call_status[] = {Task(25), k_Return};
const t_mcc mcc_aoc_hide_time_cost[] = {Task(12), k_Return};
const t_mcc mcc_aoc_show_aoc[] = {
    Task(17), Task(18),
    If(IF_DURING_CALL_ON, 0, mcc_aoc_display_during_call),
    k_Return,
};
const t_mcc mcc_aoc_add_mpty[] = {Task(13), k_Return};
const t_mcc mcc_aoc_split_mpty[] = {Task(14), k_Return};

// ---------------------------------------------------------------- release

const t_mcc mcc_aoc_call_disconnect[] = {
    Task(3),
    IfCal(CAL_IF_LAST_TYPE, 1, mcc_aoc_update_data_call_time),
    k_Return,
};
const t_mcc mcc_aoc_update_data_call_time[] = {Task(44), k_Return};

const t_mcc mcc_aoc_last_call_duration[] = {
    Task(15),
    If(IF_NO_CALL, 0, mcc_aoc_call_restart_state),
    k_Return,
};
const t_mcc mcc_aoc_last_call_duration_switchoff[] = {
    Task(15),
    If(IF_NO_CALL, 0, mcc_aoc_call_restart_state),
    k_Return,
};
const t_mcc mcc_aoc_call_restart_state[] = {TimerStop(TIMER_AOC), TimerStop(TIMER_MINUTE), Task(16), k_Return};
const t_mcc mcc_aoc_at_restart_state[] = {TimerStop(TIMER_AOC), TimerStop(TIMER_MINUTE), Task(16), k_Return};

// A new card: the stored call timers start again.
const t_mcc mcc_aoc_calltimer_reset[] = {Task(26, 1), Task(2), Task(26, 2), Task(2), Task(26, 0), k_Exit};

// ---------------------------------------------------------------- indications

// The indication's script replaces the running screen: during a call the
// calls' screen is put back.
const t_mcc mcc_aoc_call_cost_ind[] = {
    Ip(AOC_IP_COST),
    IfCal(CAL_IF_PRESENT, 1, mcc_aoc_cost_ind_in_call),
    k_Exit,
};
const t_mcc mcc_aoc_cost_ind_in_call[] = {
    If(IF_ACTIVE, 0, mcc_aoc_check_aoc_info_acitve),
    Transf(mcc_call_check_restore_context),
};
// The shown call's credit redrawn with the new cost.
const t_mcc mcc_aoc_check_aoc_info_acitve[] = {
    IfThen(IF_COST_INFO, 0, mcc_call_update_call_show_active_with_cost),
    Transf(mcc_call_check_restore_context),
};
// The card's offer is kept. Its ACM, ACMmax and price are read when first
// needed: the cost menus read them each time, a call's start reads them
// once per card (a request-and-wait here would hold the start-up, which
// runs this inside the MMI's initial state).
const t_mcc mcc_aoc_call_services_ind[] = {Ip(AOC_IP_SERVICES), k_Exit};
// Errors are passed over: the next value is read all the same.
const t_mcc mcc_aoc_read_sim_values[] = {Bsrp(0, 0, mcc_aoc_read_sim_acmmax), Transf(mcc_aoc_read_sim_acmmax)};
const t_mcc mcc_aoc_read_sim_acmmax[] = {Bsrp(0, 1, mcc_aoc_read_sim_puct), Transf(mcc_aoc_read_sim_puct)};
const t_mcc mcc_aoc_read_sim_puct[] = {Bsrp(2, 0, mcc_aoc_return), k_Return};

