// Picking DTMF digits during a call: while the call module's pick flag is
// set, the entry chosen in the name list hands its number over (task 144
// for a SIM entry, 145 for a card's first number) and the call module's
// DTMF editor opens with it; back returns to that editor empty, END
// leaves the phonebook.
#include "dir9flow.h"

using namespace dirflow;

namespace {
enum : u16 { T_HAND_SIM_ENTRY = 144, T_HAND_CARD = 145, PICK_DTMF = 6, FIRST_NUMBER = 2 };
}  // namespace

extern const t_mcc mcc_call_callnum_editor_pb[], mcc_call_dtmf_editor[], mcc_dir_sim_branch_to_dtmf[],
    mcc_dir_flash_branch_to_dtmf[], mcc_dir_dtmf_picked[];

DIR_SCRIPT(mcc_dir_dtmf_pick) = {
    If(IF_LINE_IS_SIM, 0, mcc_dir_sim_branch_to_dtmf),
    If(IF_LINE_IS_CARD, 0, mcc_dir_flash_branch_to_dtmf),
    Transf(mcc_smpb_me_dsp_scroll_continue),
};
DIR_SCRIPT(mcc_dir_sim_branch_to_dtmf) = {
    Bsrp(RQ_SIM_READ, 3, mcc_dir_in_dtmf_retmenu),
    Task(T_HAND_SIM_ENTRY, PICK_DTMF),
    Transf(mcc_dir_dtmf_picked),
};
DIR_SCRIPT(mcc_dir_flash_branch_to_dtmf) = {
    Task(T_SCROLL_FLAGS_OFF),
    Bsrp(RQ_CARD_READ, 5, mcc_dir_in_dtmf_retmenu),
    Task(T_FIRST_SLOT, FIRST_NUMBER),
    If(IF_CARD_CANNOT_SERVE, 0, mcc_dir_card_no_number),
    Task(T_HAND_CARD, PICK_DTMF),
    Transf(mcc_dir_dtmf_picked),
};
DIR_SCRIPT(mcc_dir_dtmf_picked) = {
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    Transf(mcc_call_callnum_editor_pb),
};
// Back to the DTMF editor with nothing picked, or out (leaving clears the
// pick flag).
DIR_SCRIPT(mcc_dir_in_dtmf_retmenu) = {
    Task(T_SEARCH_START, 0),
    Task(T_FLAGS_OFF),
    I(MCC_EBUF, 0),
    Transf(mcc_call_dtmf_editor),
};
DIR_SCRIPT(mcc_dir_in_dtmf_exit) = {
    Task(T_SEARCH_START, 0),
    Transf(mcc_dir_exit),
};
