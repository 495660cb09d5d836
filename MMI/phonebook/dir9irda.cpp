// Sending entries by infrared from the phonebook: one entry picked in the
// name list (the infrared module's state says the list picks for it), or
// the whole phonebook; the infrared module's send screens take over.
#include "dir9flow.h"
#include "smtp.h"

using namespace dirflow;

namespace {
// The infrared module's state setting and exchange reset.
enum : u16 { SMTP_TASK_SEND_ALL_INIT = 8, SMTP_TASK_STATE = 24, IRDA_ONE_PICK = 0x0100 };
enum : u16 { T_IRDA_SIM_ENTRY = 115, T_IRDA_CARD = 116 };
}  // namespace

// "Send by IrDA": the name list, in which selecting an entry sends it.
DIR_SCRIPT(mcc_dir_irda_send_one) = {
    TaskOf(SG_SMTP, SMTP_TASK_STATE, IRDA_ONE_PICK),
    Transf(mcc_dir_total_search_name_script),
};
// "Send all by IrDA": the SIM list's and the store's counts read first (the
// send-all counts the entries from them), then the infrared send-all.
DIR_SCRIPT(mcc_dir_irda_send_all) = {
    Task(T_LIST_TYPE, DIR_LIST_ADN),
    Bsrp(RQ_STATUS, 0, mcc_dir_not_init_error),
    Bsrp(RQ_CARD_STATUS, 5, mcc_dir_not_init_error),
    Transf(mcc_smtp_pb_send_all_total),
};
// The picked row: a SIM entry or a phone card read, then handed over.
DIR_SCRIPT(mcc_dir_irda_pick) = {
    If(IF_LINE_IS_SIM, 0, mcc_dir_sim_branch_to_irda),
    If(IF_LINE_IS_CARD, 0, mcc_dir_flash_branch_to_irda),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_dir_sim_branch_to_irda) = {
    Bsrp(RQ_SIM_READ, 3, mcc_dir_in_irda_exit),
    Task(T_IRDA_SIM_ENTRY),
    Transf(mcc_smtp_irmc_sim_phonebook_send_req),
};
DIR_SCRIPT(mcc_dir_flash_branch_to_irda) = {
    Task(T_SCROLL_FLAGS_OFF),
    Bsrp(RQ_CARD_READ, 5, mcc_dir_in_irda_exit),
    Task(T_IRDA_CARD),
    Transf(mcc_smtp_irmc_me_phonebook_send_req),
};
// Leaving the pick: the exchange reset, then one level back.
DIR_SCRIPT(mcc_dir_in_irda_exit) = {
    Task(T_SEARCH_START, 0),
    TaskOf(SG_SMTP, SMTP_TASK_SEND_ALL_INIT),
    Transf(mcc_dir_retmenu1),
};
