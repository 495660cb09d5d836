// Picking a multimedia message's recipient: while the MMS module's pick
// flag is set, the entry chosen in the name list hands its name and number
// over (action 204 for a SIM entry, 205 for a card's first number, or its
// e-mail address when it has no number) and the MMS module's number editor
// opens with it; back returns to its recipients with nothing picked, END
// leaves through the MMS module's exit.
#include "dir9flow.h"

using namespace dirflow;

namespace {
enum : u16 { T_MMS_SIM_ENTRY = 204, T_MMS_CARD = 205, FIRST_NUMBER = 2 };
}  // namespace

extern const t_mcc mcc_dir_sim_branch_to_mms[], mcc_dir_flash_branch_to_mms[], mcc_dir_mms_picked[],
    mcc_dir_card_no_number[], mcc_mms_menu_write_send_recipients_from_phonebook[],
    mcc_mms_menu_write_send_recipients_back[], mcc_mms_menu_write_option_end_key[], mcc_dir_in_mms_retmenu[];

DIR_SCRIPT(mcc_dir_mms_pick) = {
    If(IF_LINE_IS_SIM, 0, mcc_dir_sim_branch_to_mms),
    If(IF_LINE_IS_CARD, 0, mcc_dir_flash_branch_to_mms),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_dir_sim_branch_to_mms) = {
    Bsrp(RQ_SIM_READ, 3, mcc_dir_in_mms_retmenu),
    Task(T_MMS_SIM_ENTRY),
    Transf(mcc_dir_mms_picked),
};
DIR_SCRIPT(mcc_dir_flash_branch_to_mms) = {
    Task(T_SCROLL_FLAGS_OFF),
    Bsrp(RQ_CARD_READ, 5, mcc_dir_in_mms_retmenu),
    Task(T_FIRST_SLOT, FIRST_NUMBER),
    If(IF_CARD_CANNOT_SERVE, 0, mcc_dir_card_no_number),
    Task(T_MMS_CARD),
    Transf(mcc_dir_mms_picked),
};
DIR_SCRIPT(mcc_dir_mms_picked) = {
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_mms_menu_write_send_recipients_from_phonebook),
};
DIR_SCRIPT(mcc_dir_in_mms_retmenu) = {
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_mms_menu_write_send_recipients_back),
};
DIR_SCRIPT(mcc_dir_in_mms_exit) = {
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_mms_menu_write_option_end_key),
};
