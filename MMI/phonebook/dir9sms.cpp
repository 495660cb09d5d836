// Picking a message recipient: while the messaging module's pick flag is
// set, the entry chosen in the name list hands its number over (task 144
// for a SIM entry, 145 for a card's first number) and the messaging
// module's number editor opens with it; back returns to that editor with
// nothing picked, END leaves through the messaging module's exit.
#include "dir9flow.h"
#include "sms.h"

using namespace dirflow;

namespace {
enum : u16 { T_HAND_SIM_ENTRY = 144, T_HAND_CARD = 145, PICK_SMS = 2, FIRST_NUMBER = 2 };
}  // namespace

extern const t_mcc mcc_dir_sim_branch_to_sms[], mcc_dir_flash_branch_to_sms[], mcc_dir_sms_picked[],
    mcc_dir_sms_long_number[], mcc_dir_card_no_number[];

DIR_SCRIPT(mcc_dir_sms_pick) = {
    If(IF_LINE_IS_SIM, 0, mcc_dir_sim_branch_to_sms),
    If(IF_LINE_IS_CARD, 0, mcc_dir_flash_branch_to_sms),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_dir_sim_branch_to_sms) = {
    Bsrp(RQ_SIM_READ, 3, mcc_dir_in_sms_retmenu),
    Task(T_HAND_SIM_ENTRY, PICK_SMS),
    Transf(mcc_dir_sms_picked),
};
DIR_SCRIPT(mcc_dir_flash_branch_to_sms) = {
    Task(T_SCROLL_FLAGS_OFF),
    Bsrp(RQ_CARD_READ, 5, mcc_dir_in_sms_retmenu),
    Task(T_FIRST_SLOT, FIRST_NUMBER),
    If(IF_CARD_CANNOT_SERVE, 0, mcc_dir_card_no_number),
    Task(T_HAND_CARD, PICK_SMS),
    Transf(mcc_dir_sms_picked),
};
// A number too long for the recipient is reported (nothing handed).
DIR_SCRIPT(mcc_dir_sms_picked) = {
    If(IF_LONG_NUMBER, 1, mcc_dir_sms_long_number),
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_sms_phone_number_insert_editor_from_pb),
};
DIR_SCRIPT(mcc_dir_sms_long_number) = {Report(TX_NUMBER_TOO_LONG, REPORT_WARNING), Transf(mcc_dir_in_sms_retmenu)};
DIR_SCRIPT(mcc_dir_in_sms_retmenu) = {
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_sms_phone_number_editor_after_set),
};
DIR_SCRIPT(mcc_dir_in_sms_exit) = {
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_sms_exit),
};
