// The phonebook's scripts built so far: the PC-suite commands, the call
// logs written when a call ends, the last dialled number, naming a caller,
// and leaving the phonebook.
#include "dirint.h"

namespace {

constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr) {
  return {op, a1, a2, a3, a4, link, 0};
}
constexpr t_mcc Task(u16 code, u16 a3 = 0, u16 a4 = 0) { return I(MCC_TASK, SG_DIR, code, a3, a4); }
constexpr t_mcc If(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_DIR, code, a3, 0, link); }
// A request and its reply; the error reply goes on at vp_Err.
constexpr t_mcc Bsrp(u16 code, u16 a3, const t_mcc* vp_Err) { return I(MCC_BSRP, SG_DIR, code, a3, 0, vp_Err); }
constexpr t_mcc Transf(const t_mcc* link) { return I(MCC_TRANSF, 0, 0, 0, 0, link); }
constexpr t_mcc Return() { return I(MCC_RETURN); }
constexpr t_mcc Call(const t_mcc* link) { return I(MCC_CALL, 0, 0, 0, 0, link); }
constexpr t_mcc Exit() { return I(MCC_EXIT); }

// Conditions, actions and requests the scripts use.
enum : u16 {
  IF_FDN_ON = 1, IF_SEARCH_FALSE = 9, IF_NEXT_SEARCH_CALL_NAME = 14, IF_IDLE_PB = 52, IF_NO_CALL_NUMBER = 127,
};
enum : u16 {
  T_SIM_LOOKUP = 14, T_LIST_TYPE = 16, T_DATE = 15, T_MCL_COUNT = 19, T_SELECT_PUT_NAME = 61, T_AFTER_CALL = 62,
  T_PHONE_LOOKUP = 60, T_CALLER_FOUND = 174, T_ADD_TYPED = 175, T_ADD_COMBINED = 114, T_LOAD_TYPED = 101,
  T_LOAD_COMBINED = 107, T_LAST_DIALLED = 151, T_NAME_FROM_MAILBOX = 219, T_FLAGS_OFF = 130, T_CALLRECORD_OFF = 94,
  T_ADDNEW_FLAG = 139, T_MENU_TYPE = 195, T_MENU_ADDNEW = 237, T_IDLE_PB = 125, T_MMS_EXIT = 250,
  T_CALL_ORIGINS_OFF = 183,
};
enum : u16 { RQ_SIM_READ = 0, RQ_CARD_SEARCH = 15 };
// The settings module's clock request; the call module's emergency-call
// condition and its task that sets the number to search.
enum : u16 { SET_RQ_CLOCK = 3, CAL_IF_EMERGENCY_CALL = 5, CAL_TASK_NUM_FOR_SEARCH = 16 };

}  // namespace

extern const t_mcc mcc_dir_log_call_missed[], mcc_dir_log_call_received[], mcc_dir_log_call_dialled[],
    mcc_dir_search_call_name_for_FDN[], mcc_dir_sim_search_call_name[], mcc_dir_sim_search_call_name_fdn[];

// ---------------------------------------------------------------- common

const t_mcc mcc_dir_return[] = {Return()};
const t_mcc mcc_dir_retmenu1[] = {I(MCC_RETMENU, 1)};
const t_mcc mcc_dir_idle_exit[] = {Task(T_IDLE_PB, 0), Exit()};
const t_mcc mcc_dir_exit[] = {
    Task(T_MMS_EXIT),
    I(MCC_RESET_MENU_STACK),
    Task(T_FLAGS_OFF),
    Task(T_CALLRECORD_OFF),
    Task(T_ADDNEW_FLAG, 0),
    Task(T_MENU_TYPE),
    Task(T_MENU_ADDNEW, 0),
    If(IF_IDLE_PB, 0, mcc_dir_idle_exit),
    Exit(),
};

// ---------------------------------------------------------------- PC-suite commands

const t_mcc mcc_dir_read_loxr_req[] = {Task(187), Return()};
const t_mcc mcc_dir_exec_loxr_req[] = {Task(188), Return()};
const t_mcc mcc_dir_exec_loxd_req[] = {Task(189), Return()};
const t_mcc mcc_dir_exec_loxe_req[] = {Task(190), Return()};
const t_mcc mcc_dir_exec_loxt_req[] = {Task(191), Return()};
const t_mcc mcc_dir_exec_loxc_req[] = {Task(192), Return()};

// ---------------------------------------------------------------- call logs at the end of a call

// The clock's date first; without it nothing is written.
const t_mcc mcc_dir_missedcall_store[] = {
    Task(T_MCL_COUNT, 1),
    I(MCC_BSRP, SG_SET, SET_RQ_CLOCK, 1, 0, mcc_dir_return),
    Task(T_DATE),
    Transf(mcc_dir_log_call_missed),
};
const t_mcc mcc_dir_log_call_missed[] = {
    Task(T_ADD_TYPED, DIR_CL_MISSED),
    Task(T_ADD_COMBINED, DIR_CL_MISSED),
    Task(T_LOAD_TYPED, DIR_CL_MISSED),
    Task(T_LOAD_COMBINED, 1),
    Return(),
};
const t_mcc mcc_dir_lnr_update[] = {
    If(IF_SEARCH_FALSE, 0, mcc_dir_return),
    I(MCC_BSRP, SG_SET, SET_RQ_CLOCK, 1, 0, mcc_dir_return),
    Task(T_DATE),
    Transf(mcc_dir_log_call_received),
};
const t_mcc mcc_dir_log_call_received[] = {
    Task(T_ADD_TYPED, DIR_CL_RECEIVED),
    Task(T_ADD_COMBINED, DIR_CL_RECEIVED),
    Task(T_LOAD_TYPED, DIR_CL_RECEIVED),
    Task(T_LOAD_COMBINED, 1),
    Return(),
};
const t_mcc mcc_dir_lnd_update[] = {
    If(IF_SEARCH_FALSE, 0, mcc_dir_return),
    If(IF_NO_CALL_NUMBER, 0, mcc_dir_return),
    I(MCC_IF, SG_CALL, CAL_IF_EMERGENCY_CALL, 1, 0, mcc_dir_return),
    I(MCC_BSRP, SG_SET, SET_RQ_CLOCK, 1, 0, mcc_dir_return),
    Task(T_DATE),
    Transf(mcc_dir_log_call_dialled),
};
// A call dialled from a list: logged with the name it was dialled by; the
// call's origin is then cleared for the next call.
const t_mcc mcc_dir_nonsearch_lnd_update[] = {
    I(MCC_TASK, SG_CALL, CAL_TASK_NUM_FOR_SEARCH, 0),
    Task(T_SIM_LOOKUP, 0),
    Call(mcc_dir_lnd_update),
    Task(T_CALL_ORIGINS_OFF, 0, 0),
    Return(),
};
// A call refused before the call module started it: its origin cleared
// for the next call.
const t_mcc mcc_dir_call_origins_off[] = {Task(T_CALL_ORIGINS_OFF, 0, 0), Return()};
const t_mcc mcc_dir_log_call_dialled[] = {
    Task(T_ADD_TYPED, DIR_CL_DIALLED),
    Task(T_ADD_COMBINED, DIR_CL_DIALLED),
    Task(T_LOAD_TYPED, DIR_CL_DIALLED),
    Task(T_LOAD_COMBINED, 1),
    Return(),
};
// The most recent dialled number, for automatic redial.
const t_mcc mcc_dir_get_lnd_consult[] = {Task(T_LOAD_TYPED, DIR_CL_DIALLED), Task(T_LAST_DIALLED, 1), Return()};

// ---------------------------------------------------------------- naming a caller

// The phone cards first, then the SIM's ADN list, then its FDN list.
const t_mcc mcc_dir_search_call_name[] = {
    If(IF_FDN_ON, 0, mcc_dir_search_call_name_for_FDN),
    Task(T_PHONE_LOOKUP, 6),
    If(IF_SEARCH_FALSE, 0, mcc_dir_sim_search_call_name),
    Bsrp(RQ_CARD_SEARCH, 6, mcc_dir_sim_search_call_name),
    Task(T_CALLER_FOUND, 2),
    Task(T_SELECT_PUT_NAME),
    If(IF_NEXT_SEARCH_CALL_NAME, 0, mcc_dir_sim_search_call_name),
    Return(),
};
const t_mcc mcc_dir_sim_search_call_name[] = {
    Task(T_SIM_LOOKUP, 1),
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Bsrp(RQ_SIM_READ, 1, mcc_dir_sim_search_call_name_fdn),
    Task(T_CALLER_FOUND, 1),
    Task(T_SELECT_PUT_NAME),
    If(IF_NEXT_SEARCH_CALL_NAME, 0, mcc_dir_sim_search_call_name_fdn),
    Return(),
};
const t_mcc mcc_dir_search_call_name_for_FDN[] = {Task(T_AFTER_CALL), Transf(mcc_dir_sim_search_call_name_fdn)};
const t_mcc mcc_dir_sim_search_call_name_fdn[] = {
    Task(T_SIM_LOOKUP, 1),
    Task(T_LIST_TYPE, DIR_LIST_FDN),
    Bsrp(RQ_SIM_READ, 1, mcc_dir_return),
    Task(T_CALLER_FOUND, 1),
    Task(T_SELECT_PUT_NAME),
    Return(),
};
// A number that is a mailbox or a service number.
const t_mcc mcc_dir_find_vm_for_call[] = {Task(T_NAME_FROM_MAILBOX), Return()};
