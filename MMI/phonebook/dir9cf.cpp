// Picking a call-forwarding number: while the forwarding editor's pick
// flag is set, the entry chosen in the name list hands its number over
// (task 144 for a SIM entry, 145 for a card) and the forwarding editor
// opens again; back and END in the list return there too.
#include "dir9flow.h"
#include "sspick.h"

using namespace dirflow;

namespace {
enum : u16 { T_HAND_SIM_ENTRY = 144, T_HAND_CARD = 145, PICK_FORWARDING = 0 };
}  // namespace

extern const t_mcc mcc_dir_sim_branch_to_cf[], mcc_dir_flash_branch_to_cf[], mcc_dir_cf_picked[],
    mcc_dir_cf_long_number[];

// The picked row: a SIM entry or a phone card read, then handed over.
DIR_SCRIPT(mcc_dir_cf_pick) = {
    If(IF_LINE_IS_SIM, 0, mcc_dir_sim_branch_to_cf),
    If(IF_LINE_IS_CARD, 0, mcc_dir_flash_branch_to_cf),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_dir_sim_branch_to_cf) = {
    Bsrp(RQ_SIM_READ, 3, mcc_dir_in_cf_retmenu),
    Task(T_HAND_SIM_ENTRY, PICK_FORWARDING),
    Transf(mcc_dir_cf_picked),
};
DIR_SCRIPT(mcc_dir_flash_branch_to_cf) = {
    Task(T_SCROLL_FLAGS_OFF),
    Bsrp(RQ_CARD_READ, 5, mcc_dir_in_cf_retmenu),
    Task(T_HAND_CARD, PICK_FORWARDING),
    Transf(mcc_dir_cf_picked),
};
// A number longer than the forwarding record is refused (nothing handed).
DIR_SCRIPT(mcc_dir_cf_picked) = {
    If(IF_LONG_NUMBER, 1, mcc_dir_cf_long_number),
    Transf(mcc_dir_in_cf_retmenu),
};
DIR_SCRIPT(mcc_dir_cf_long_number) = {Report(TX_NUMBER_TOO_LONG, REPORT_WARNING), Transf(mcc_dir_in_cf_retmenu)};
// Back to the forwarding editor, or out (leaving clears the pick flag).
DIR_SCRIPT(mcc_dir_in_cf_retmenu) = {
    Task(T_SEARCH_START, 0),
    Transf(mcc_ss_check_return_edit_screen),
};
DIR_SCRIPT(mcc_dir_in_cf_exit) = {
    Task(T_SEARCH_START, 0),
    Transf(mcc_dir_exit),
};
