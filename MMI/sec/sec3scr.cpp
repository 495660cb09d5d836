// Scripts of the PIN security module: the Security menu and its flows, the
// dial-screen password procedures, the PIN2 prompt, the phone password and
// the privacy list and prompt.
#include "acc.h"
#include "aoc.h"
#include "sms.h"
#include "sec0int.h"
#include "secscr.h"
#include "settings.h"

using namespace secscr;

// Drives the security dialogues as tables of t_mcc rows that lead to one another by address. A
// flow usually prompts for a code, checks its length, saves it with a task, has the editor send
// the request and waits on MCC_RP, whose number picks the reply row in ga_sec_cnf_err_tab. Error
// scripts then read the statuses the reply has just updated. The scripts form loops, so names must
// be declared before the first table uses them; extern also gives the const arrays external
// linkage, which they would otherwise lack.
extern const t_mcc mcc_sec_retmenu1_back[], mcc_sec_disp_mandatory[], mcc_sec_menu_enable_pin1[],
    mcc_sec_menu_disable_pin1[], mcc_sec_pin1_enable_err[], mcc_sec_pin1_disable_err[], mcc_sec_pin1_enable_short[],
    mcc_sec_pin1_disable_short[], mcc_sec_disp_already_exist[], mcc_sec_disp_not_exist[], mcc_sec_disp_pin1_set[],
    mcc_sec_gsm_disp_pin1_set[], mcc_sec_change_pin1_prompt[], mcc_sec_change_pin1_new[],
    mcc_sec_change_pin1_new_prompt[], mcc_sec_change_pin1_cnf[], mcc_sec_change_pin1_mismatch[],
    mcc_sec_change_pin1_err[], mcc_sec_change_pin1_short[], mcc_sec_change_pin1_new_short[],
    mcc_sec_change_pin1_cnf_short[], mcc_sec_change_pin1_back_old[], mcc_sec_change_pin1_back_new[],
    mcc_sec_change_pin2_prompt[], mcc_sec_change_pin2_new[], mcc_sec_change_pin2_new_prompt[],
    mcc_sec_change_pin2_cnf[], mcc_sec_change_pin2_mismatch[], mcc_sec_change_pin2_err[],
    mcc_sec_change_pin2_short[], mcc_sec_change_pin2_new_short[], mcc_sec_change_pin2_cnf_short[],
    mcc_sec_change_pin2_back_old[], mcc_sec_change_pin2_back_new[], mcc_sec_unblock_pin1_new[],
    mcc_sec_unblock_pin1_cnf[], mcc_sec_pin1_mismatch[], mcc_sec_unblock_pin1_err[], mcc_sec_unblock_pin2_new[],
    mcc_sec_unblock_pin2_cnf[], mcc_sec_pin2_mismatch[], mcc_sec_unblock_pin2_err[], mcc_sec_puk1_short[],
    mcc_sec_pin1_new_short[], mcc_sec_pin1_cnf_short[], mcc_sec_puk2_short[], mcc_sec_pin2_new_short[],
    mcc_sec_pin2_cnf_short[], mcc_sec_unblock_done[], mcc_sec_pinunblocked_display[],
    mcc_sec_pinchanged_display[], mcc_sec_gsm_unblock_pin1_err[], mcc_sec_gsm_unblock_pin2_err[],
    mcc_sec_gsm_change_pin1_err[], mcc_sec_gsm_change_pin2_err[], mcc_sec_gsm_pin1_short[],
    mcc_sec_gsm_pin2_short[], mcc_sec_gsm_puk1_short[], mcc_sec_gsm_puk2_short[], mcc_sec_gsm_pin_mismatch[],
    mcc_sec_pin2_entry_short[], mcc_sec_verify_pin2_err[], mcc_sec_disp_pin1_attempts[],
    mcc_sec_disp_pin2_attempts[], mcc_sec_disp_pin1_wrong[], mcc_sec_disp_pin2_wrong[],
    mcc_sec_disp_pin1_two_more_tries[], mcc_sec_disp_pin1_last_try[], mcc_sec_disp_pin2_two_more_tries[],
    mcc_sec_disp_pin2_last_try[], mcc_sec_disp_error_text[], mcc_sec_disp_pin1_blocked[],
    mcc_sec_disp_pin2_blocked[], mcc_sec_disp_puk2_blocked[], mcc_sec_phone_lock_on[],
    mcc_sec_phone_lock_on_operation[], mcc_sec_phone_lock_off[], mcc_sec_phone_lock_off_operation[],
    mcc_sec_phone_lock_on_register[], mcc_sec_phone_lock_off_register[], mcc_sec_phone_lock_on_short[],
    mcc_sec_phone_lock_off_short[], mcc_sec_disp_phone_lock_pwd_wrong[], mcc_sec_change_passwd_register[],
    mcc_sec_change_passwd_prompt[], mcc_sec_change_passwd_new[], mcc_sec_change_passwd_new_prompt[],
    mcc_sec_change_passwd_cnf[], mcc_sec_change_passwd_mismatch[], mcc_sec_change_passwd_err[],
    mcc_sec_change_passwd_short[], mcc_sec_change_passwd_new_short[], mcc_sec_change_passwd_cnf_short[],
    mcc_sec_change_passwd_back_old[], mcc_sec_change_passwd_back_new[], mcc_sec_register_new_password_cnf[],
    mcc_sec_register_new_password_mismatch[], mcc_sec_register_new_password_short[],
    mcc_sec_register_new_password_cnf_short[], mcc_sec_register_new_password_done[],
    mcc_sec_privacy_retmenu1[], mcc_sec_privacy_register[], mcc_sec_privacy_password[],
    mcc_sec_privacy_password_short[], mcc_sec_privacy_password_wrong[], mcc_sec_save_privacy_status[],
    mcc_sec_privacy_enter_pw_check_return[], mcc_sec_privacy_enter_pw_check_exit[],
    mcc_sec_privacy_enter_pw_short[], mcc_sec_privacy_enter_pw_wrong[], mcc_sec_privacy_enter_pw_check_goto[],
    mcc_sec_privacy_exit[];
// The editor module's direct phonebook access (a typed location).
extern const t_mcc mcc_ed_act_dir_phone_access[];

// The phonebook's fixed-dialling switches (PIN2 asked there).
extern const t_mcc mcc_dir_fdn_on[], mcc_dir_fdn_off[];

namespace {
// The settings module: condition 19 (item 17 equals the privacy bits),
// tasks 88 (privacy bits from item 17) and 89 (item 17 from them).
enum : u16 { SET_IF_PRIVACY_SAME = 19, SET_TASK_PRIVACY_READ = 88, SET_TASK_PRIVACY_WRITE = 89 };
// Where a flow that unblocked a PIN returns (gv_WhereToGo).
enum : u16 { GO_MENU = 1, GO_UP = 2 };
// The privacy check list: its box and type.
enum : u16 { LIST_X = 0, LIST_Y = 21, LIST_W = 128, LIST_H = 90, LIST_PRE_READ_CHECK = 15, LIST_TEXT = 2 };
// Security menu levels (digit keys choose): the menu, its two-item lists.
enum : u16 { MENU_LEVEL = 0x0040 | 2, SETTING_LIST = 0x0040 | 0x0010 | 3 };

// A code prompt: the editor of the prompt before closed (its code went out
// with the actions after it), frame with the text, soft keys, the editor;
// keys 15 and 1 go back, key 9 leaves; the typed code kept and brought back
// as edit-buffer entry 1.
#define SEC_PROMPT(text, editor, back, keep)                                                                 \
  I(MCC_EDIT_END), I(MCC_TASK, SG_ACC, ACC_TASK_PROMPT, text), I(MCC_SKDISPLAY, SG_SEC, 0, SK_SEC_OK, SK_SEC_BACK, nullptr, 1), \
      I(MCC_EDIT, SG_SEC, editor, PROMPT_KEYS), I(MCC_IP, SG_ED, ED_IP_KEY),                          \
      I(MCC_IF, SG_ED, ED_IF_KEY, KEY_RSOFT, 0, back), I(MCC_IF, SG_ED, ED_IF_KEY, KEY_CLEAR_HELD, 0, back), \
      I(MCC_IF, SG_ED, ED_IF_KEY, KEY_END, 0, mcc_sec_exit), KEEP_CODE(keep)
// The same where key 15 calls an emergency number (the unblock prompts).
#define SEC_SOS_PROMPT(text, editor, keep)                                                                   \
  I(MCC_EDIT_END), I(MCC_TASK, SG_ACC, ACC_TASK_PROMPT, text), I(MCC_SKDISPLAY, SG_SEC, 0, SK_SEC_OK, SK_SEC_SOS, nullptr, 1),  \
      I(MCC_EDIT, SG_SEC, editor, PROMPT_KEYS), I(MCC_IP, SG_ED, ED_IP_KEY),                          \
      I(MCC_IF, SG_ED, ED_IF_KEY, KEY_RSOFT, 0, mcc_acc_sos_by_softkey),                               \
      I(MCC_IF, SG_ED, ED_IF_KEY, KEY_CLEAR_HELD, 0, mcc_sec_retmenu1), I(MCC_IF, SG_ED, ED_IF_KEY, KEY_END, 0, mcc_sec_exit), \
      KEEP_CODE(keep)
// A transfer, not a call: nothing comes back to the row after it, so it stands last in its script.
// An MCC_RETURN reached later answers the MCC_CALL that began the chain.
#define GOTO(script) I(MCC_TRANSF, 0, 0, 0, 0, script)
}  // namespace

// ---------------------------------------------------------------- menu and exits

const t_mcc mcc_sec_check_fdn_support_main_menu[] = {
    I(MCC_IF, SG_SEC, 34, 0, 0, mcc_sec_main_menu),
    GOTO(mcc_sec_main_menu_no_fdn),
};
// Chosen when condition 34 finds v_Activation of UPV_EF_FDN other than 1. The 7 in the first row
// is the number of items below; the first item uses MCC_NAVIGSA and the last MCC_NAVIGEA, so
// adding or moving an item touches those too.
const t_mcc mcc_sec_main_menu[] = {
    I(MCC_MENU, 0, TX_SEC_PIN_CHECK, 7, MENU_LEVEL),
    Item(MCC_NAVIGSA, TX_SEC_PIN_CHECK, mcc_sec_menu_pin_check),
    Item(MCC_NAVIGA, TX_SEC_CHANGE_PIN, mcc_sec_menu_change_pin1),
    Item(MCC_NAVIGA, TX_SEC_PHONE_LOCK, mcc_sec_menu_phone_lock),
    Item(MCC_NAVIGA, TX_SEC_CHANGE_PASSWORD, mcc_sec_menu_change_passwd),
    Item(MCC_NAVIGA, TX_SEC_PRIVACY, mcc_sec_privacy),
    Item(MCC_NAVIGA, TX_SEC_FDN_MODE, mcc_sec_menu_fdn_mode),
    Item(MCC_NAVIGEA, TX_SEC_CHANGE_PIN2, mcc_sec_menu_change_pin2),
    I(MCC_RETMENU, 1),
};
// Without fixed dialling both the FDN item and the PIN2 change are left out, so the count is 5 and
// the privacy item becomes the MCC_NAVIGEA one.
const t_mcc mcc_sec_main_menu_no_fdn[] = {
    I(MCC_MENU, 0, TX_SEC_PIN_CHECK, 5, MENU_LEVEL),
    Item(MCC_NAVIGSA, TX_SEC_PIN_CHECK, mcc_sec_menu_pin_check),
    Item(MCC_NAVIGA, TX_SEC_CHANGE_PIN, mcc_sec_menu_change_pin1),
    Item(MCC_NAVIGA, TX_SEC_PHONE_LOCK, mcc_sec_menu_phone_lock),
    Item(MCC_NAVIGA, TX_SEC_CHANGE_PASSWORD, mcc_sec_menu_change_passwd),
    Item(MCC_NAVIGEA, TX_SEC_PRIVACY, mcc_sec_privacy),
    I(MCC_RETMENU, 1),
};
// FDN mode: the current setting marked and preselected; the phonebook
// switches it.
const t_mcc mcc_sec_menu_fdn_mode[] = {
    I(MCC_MENU, 0, TX_SEC_DISABLE, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, SG_SEC, 27, 0, TX_SEC_DISABLE, mcc_dir_fdn_off),
    SetItem(MCC_ENAVIGEA, SG_SEC, 27, 1, TX_SEC_ENABLE, mcc_dir_fdn_on),
    I(MCC_RETMENU, 0),
};
// Leaves the menus: editor closed, codes cleared.
const t_mcc mcc_sec_exit[] = {I(MCC_EDIT_END), I(MCC_TASK, SG_SEC, 31), I(MCC_EBUF, 0), I(MCC_RETMENU, 11)};
// Back to the menu the flow was opened from, codes cleared.
const t_mcc mcc_sec_retmenu1[] = {I(MCC_EDIT_END), I(MCC_TASK, SG_SEC, 31), I(MCC_EBUF, 0), I(MCC_RETMENU, 0)};
// One level higher.
const t_mcc mcc_sec_retmenu1_back[] = {I(MCC_EDIT_END), I(MCC_TASK, SG_SEC, 31), I(MCC_EBUF, 0),
                                       I(MCC_RETMENU, 1)};

// ---------------------------------------------------------------- reports

const t_mcc mcc_sec_disp_pin1_wrong[] = {Report(TX_SEC_WRONG_PIN, REPORT_ERROR), I(MCC_RETURN)};
const t_mcc mcc_sec_disp_pin2_wrong[] = {Report(TX_SEC_WRONG_PIN2, REPORT_ERROR), I(MCC_RETURN)};
const t_mcc mcc_sec_disp_pin1_two_more_tries[] = {I(MCC_TASK, SG_ACC, 3, 14), ReportMore(TX_SEC_WRONG_PIN, REPORT_ERROR),
                                                  I(MCC_RETURN)};
const t_mcc mcc_sec_disp_pin1_last_try[] = {I(MCC_TASK, SG_ACC, 3, 15), ReportMore(TX_SEC_WRONG_PIN, REPORT_ERROR),
                                            I(MCC_RETURN)};
const t_mcc mcc_sec_disp_pin2_two_more_tries[] = {I(MCC_TASK, SG_ACC, 3, 16), ReportMore(TX_SEC_WRONG_PIN2, REPORT_ERROR),
                                                  I(MCC_RETURN)};
const t_mcc mcc_sec_disp_pin2_last_try[] = {I(MCC_TASK, SG_ACC, 3, 17), ReportMore(TX_SEC_WRONG_PIN2, REPORT_ERROR),
                                            I(MCC_RETURN)};
// The supervisor's error text the reply put in the edit buffer.
const t_mcc mcc_sec_disp_error_text[] = {Report(EDIT_BUFFER_TEXT, REPORT_ERROR), I(MCC_RETURN)};
// Attempt display after a failed PIN1 or PIN2 operation (called).
const t_mcc mcc_sec_disp_pin1_attempts[] = {
    IfCall(MCC_IF, SG_SEC, 7, 3, mcc_sec_disp_pin1_wrong),
    IfCall(MCC_ELSEIF, SG_SEC, 4, 2, mcc_sec_disp_pin1_two_more_tries),
    IfCall(MCC_ELSEIF, SG_SEC, 4, 1, mcc_sec_disp_pin1_last_try),
    IfCall(MCC_ELSE, 0, 0, 0, mcc_sec_disp_error_text),
    I(MCC_RETURN),
};
// Conditions 8 and 5 read gv_Pin2Tries. With 3 left the plain message appears, with 2 or 1 the
// matching warning, and with 0 the text sec0_2rp put in the edit buffer. Callers must therefore
// not empty that buffer before this call.
const t_mcc mcc_sec_disp_pin2_attempts[] = {
    IfCall(MCC_IF, SG_SEC, 8, 3, mcc_sec_disp_pin2_wrong),
    IfCall(MCC_ELSEIF, SG_SEC, 5, 2, mcc_sec_disp_pin2_two_more_tries),
    IfCall(MCC_ELSEIF, SG_SEC, 5, 1, mcc_sec_disp_pin2_last_try),
    IfCall(MCC_ELSE, 0, 0, 0, mcc_sec_disp_error_text),
    I(MCC_RETURN),
};
// PUK1 blocked: failure status 5, the failure state, its screen.
const t_mcc mcc_sec_disp_puk1_blocked[] = {
    I(MCC_TASK, SG_SEC, 31),
    Report(TX_SEC_PUK_BLOCKED, REPORT_ERROR),
    I(MCC_TASK, SG_ACC, 1, ACC_FAIL_PUK_BLOCKED),
    I(MCC_STATE, MMI_STATE_FAILURE),
    GOTO(mcc_sec_disp_failure_state),
};
// "PUK blocked" with only an emergency call offered.
const t_mcc mcc_sec_disp_failure_state[] = {
    I(MCC_TASK, SG_ACC, 17, 13),
    I(MCC_SET_CONFIRM, 0, 0x0001 | 0x0100),
    GOTO(mcc_acc_sos_by_softkey),
};
// Clears old codes first, then stores GO_MENU so that mcc_sec_unblock_done ends at the opening
// menu. The flow that met the block is not resumed: after unblocking the user has to start it
// again.
const t_mcc mcc_sec_disp_pin1_blocked[] = {
    I(MCC_TASK, SG_SEC, 31),
    Report(TX_SEC_PIN_BLOCKED, REPORT_WARNING),
    I(MCC_TASK, SG_SEC, 32, GO_MENU),
    GOTO(mcc_sec_unblock_pin1),
};
// Also reached from mcc_sec_pin2_entry. The unblock flow ends in a menu return and not in
// MCC_RETURN, so the operation that called for PIN2 does not run.
const t_mcc mcc_sec_disp_pin2_blocked[] = {
    I(MCC_TASK, SG_SEC, 31),
    Report(TX_SEC_PIN2_BLOCKED, REPORT_WARNING),
    I(MCC_TASK, SG_SEC, 32, GO_MENU),
    GOTO(mcc_sec_unblock_pin2),
};
// With PUK2 blocked there is no code left to ask for, so the flow ends at the menu. Unlike a
// blocked PUK1, it sets no failure state.
const t_mcc mcc_sec_disp_puk2_blocked[] = {
    I(MCC_TASK, SG_SEC, 31),
    Report(TX_SEC_PUK2_BLOCKED, REPORT_ERROR),
    I(MCC_RETMENU, 0),
};
// Shared by the PIN1 and phone lock switches: the setting is on already, so no code is asked for.
const t_mcc mcc_sec_disp_already_exist[] = {Report(TX_SEC_ALREADY_ENABLED), I(MCC_RETMENU, 0)};
const t_mcc mcc_sec_disp_not_exist[] = {Report(TX_SEC_ALREADY_DISABLED), I(MCC_RETMENU, 0)};
const t_mcc mcc_sec_disp_mandatory[] = {Report(TX_SEC_PIN_CHECK_MANDATORY, REPORT_WARNING), I(MCC_RETMENU, 0)};
const t_mcc mcc_sec_disp_pin1_set[] = {Report(TX_SEC_PIN_CHECK_MUST_BE_ENABLED, REPORT_WARNING), I(MCC_RETMENU, 0)};
// The dial-screen form leaves with MCC_EXIT instead of a menu return, and clears the codes typed
// in the procedure.
const t_mcc mcc_sec_gsm_disp_pin1_set[] = {I(MCC_TASK, SG_SEC, 31),
                                           Report(TX_SEC_PIN_CHECK_MUST_BE_ENABLED, REPORT_WARNING), I(MCC_EXIT)};

// ---------------------------------------------------------------- PIN check on and off

const t_mcc mcc_sec_menu_pin_check[] = {
    I(MCC_IF, SG_SEC, 28, 0, 0, mcc_sec_disp_mandatory),
    I(MCC_MENU, 0, TX_SEC_DISABLE, 2, SETTING_LIST),
    // The current state marked and preselected.
    SetItem(MCC_ENAVIGSA, SG_SEC, 1, SEC_DISABLED, TX_SEC_DISABLE, mcc_sec_menu_disable_pin1),
    SetItem(MCC_ENAVIGEA, SG_SEC, 1, SEC_ENABLED, TX_SEC_ENABLE, mcc_sec_menu_enable_pin1),
    I(MCC_RETMENU, 0),
};
// The PUK1 test comes first: a blocked PIN1 leads to the PUK prompt, which would be pointless with
// PUK1 blocked too. Being enabled already is tested before the prompt, so no PIN is typed for
// nothing. The 5 after MCC_RP selects the enable row of ga_sec_cnf_err_tab and has to fit the EDP_
// action sent before it.
const t_mcc mcc_sec_menu_enable_pin1[] = {
    I(MCC_IF, SG_SEC, 0, SEC_BLOCKED, 0, mcc_sec_disp_puk1_blocked),
    I(MCC_IF, SG_SEC, 1, SEC_BLOCKED, 0, mcc_sec_disp_pin1_blocked),
    I(MCC_IF, SG_SEC, 1, SEC_ENABLED, 0, mcc_sec_disp_already_exist),
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_ENTER_PIN, ED_PWD_PIN1, mcc_sec_retmenu1, CODE_PIN1),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_pin1_enable_short),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_ENABLE_PIN1),
    I(MCC_RP, SG_SEC, 5, 0, 0, mcc_sec_pin1_enable_err),
    Report(TX_SEC_PIN_CHECK_ENABLED),
    GOTO(mcc_sec_retmenu1),
};
// Nothing was sent yet, so no try is used up. The restart at the top empties the edit buffer and
// tests the statuses again.
const t_mcc mcc_sec_pin1_enable_short[] = {I(MCC_TASK, SG_SEC, 31), Report(TX_SEC_PIN_TOO_SHORT, REPORT_WARNING),
                                           GOTO(mcc_sec_menu_enable_pin1)};
// The reply has already updated statuses and tries. If it used the last try, PIN1 now reads
// SEC_BLOCKED and the flow turns to unblocking; otherwise the tries are shown and the PIN is asked
// again. Task 31 clears the code buffers but not the edit buffer, which may hold the error text.
const t_mcc mcc_sec_pin1_enable_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_SEC, 0, SEC_BLOCKED, 0, mcc_sec_disp_puk1_blocked),
    I(MCC_IF, SG_SEC, 1, SEC_BLOCKED, 0, mcc_sec_disp_pin1_blocked),
    I(MCC_CALL, 0, 0, 0, 0, mcc_sec_disp_pin1_attempts),
    GOTO(mcc_sec_menu_enable_pin1),
};
// Mirror of the enable script: it stops when PIN1 is disabled already and waits on reply row 6
// after EDP_DISABLE_PIN1. Both blocked states are still tested first.
const t_mcc mcc_sec_menu_disable_pin1[] = {
    I(MCC_IF, SG_SEC, 0, SEC_BLOCKED, 0, mcc_sec_disp_puk1_blocked),
    I(MCC_IF, SG_SEC, 1, SEC_BLOCKED, 0, mcc_sec_disp_pin1_blocked),
    I(MCC_IF, SG_SEC, 1, SEC_DISABLED, 0, mcc_sec_disp_not_exist),
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_ENTER_PIN, ED_PWD_PIN1, mcc_sec_retmenu1, CODE_PIN1),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_pin1_disable_short),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_DISABLE_PIN1),
    I(MCC_RP, SG_SEC, 6, 0, 0, mcc_sec_pin1_disable_err),
    Report(TX_SEC_PIN_CHECK_DISABLED),
    GOTO(mcc_sec_retmenu1),
};
// A PIN of 3 characters gets here through condition 29, whose limit is 4; 4 characters pass.
const t_mcc mcc_sec_pin1_disable_short[] = {I(MCC_TASK, SG_SEC, 31), Report(TX_SEC_PIN_TOO_SHORT, REPORT_WARNING),
                                            GOTO(mcc_sec_menu_disable_pin1)};
const t_mcc mcc_sec_pin1_disable_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_SEC, 0, SEC_BLOCKED, 0, mcc_sec_disp_puk1_blocked),
    I(MCC_IF, SG_SEC, 1, SEC_BLOCKED, 0, mcc_sec_disp_pin1_blocked),
    I(MCC_CALL, 0, 0, 0, 0, mcc_sec_disp_pin1_attempts),
    GOTO(mcc_sec_menu_disable_pin1),
};

// ---------------------------------------------------------------- change PIN1

const t_mcc mcc_sec_menu_change_pin1[] = {
    I(MCC_IF, SG_SEC, 1, SEC_DISABLED, 0, mcc_sec_disp_pin1_set),
    I(MCC_IF, SG_SEC, 0, SEC_BLOCKED, 0, mcc_sec_disp_puk1_blocked),
    I(MCC_IF, SG_SEC, 1, SEC_BLOCKED, 0, mcc_sec_disp_pin1_blocked),
    I(MCC_EBUF, 0),
    GOTO(mcc_sec_change_pin1_prompt),
};
// The old PIN is verified on its own before a new one is asked for. sec2_0ApplyReply clears every
// code buffer when that reply comes, so whatever needs the typed PIN, such as task 9 reading
// input_pwd, must stand before the MCC_RP row.
const t_mcc mcc_sec_change_pin1_prompt[] = {
    SEC_PROMPT(TX_SEC_ENTER_PIN, ED_PWD_PIN1, mcc_sec_retmenu1, CODE_PIN1),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_change_pin1_short),
    I(MCC_TASK, SG_SEC, 9),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_SAVE_OLD),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_VERIFY_PIN1),
    I(MCC_RP, SG_SEC, 4, 0, 0, mcc_sec_change_pin1_err),
    GOTO(mcc_sec_change_pin1_new),
};
// Empties the edit buffer and only then prompts. The two are separate scripts so that
// mcc_sec_change_pin1_back_new can enter at the prompt with its restored text in place.
const t_mcc mcc_sec_change_pin1_new[] = {I(MCC_EBUF, 0), GOTO(mcc_sec_change_pin1_new_prompt)};
// Task 12 keeps the first entry in gv_PIN1_new for a step back from the confirmation. No reply is
// awaited after EDP_SAVE_NEW1, so that buffer is not cleared before the confirmation is asked for.
const t_mcc mcc_sec_change_pin1_new_prompt[] = {
    SEC_PROMPT(TX_SEC_ENTER_NEW_PIN, ED_PWD_PIN1, mcc_sec_change_pin1_back_old, CODE_PIN1_NEW),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_change_pin1_new_short),
    I(MCC_TASK, SG_SEC, 12),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_SAVE_NEW1),
    GOTO(mcc_sec_change_pin1_cnf),
};
// The confirmation is kept under CODE_PIN2_NEW, so the first entry under CODE_PIN1_NEW survives.
// gv_PinMismatch is read after EDP_SAVE_NEW2 has been answered, and a mismatch leaves before
// EDP_CHANGE_PIN_1, so no change request goes out. Reply row 0 belongs to the PIN1 change.
const t_mcc mcc_sec_change_pin1_cnf[] = {
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_CONFIRM_NEW_PIN, ED_PWD_PIN1, mcc_sec_change_pin1_back_new, CODE_PIN2_NEW),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_change_pin1_cnf_short),
    I(MCC_BSRP, SG_ED, ED_REQ_ACTION, EDP_SAVE_NEW2),
    I(MCC_IF, SG_SEC, 24, 1, 0, mcc_sec_change_pin1_mismatch),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_CHANGE_PIN_1),
    I(MCC_RP, SG_SEC, 0, 0, 0, mcc_sec_change_pin1_err),
    Report(TX_SEC_PIN_CHANGED),
    GOTO(mcc_sec_retmenu1),
};
// Stepping back to the old PIN drops the new one: task 18 also clears gv_PIN1_new and gv_PIN2_new.
// The old PIN is then verified once more.
const t_mcc mcc_sec_change_pin1_back_old[] = {I(MCC_TASK, SG_SEC, 18), GOTO(mcc_sec_change_pin1_prompt)};
// Task 21 writes gv_PIN1_new back to the edit buffer and input_pwd. Going straight to the prompt
// avoids the MCC_EBUF of mcc_sec_change_pin1_new, which would undo that.
const t_mcc mcc_sec_change_pin1_back_new[] = {I(MCC_TASK, SG_SEC, 21), GOTO(mcc_sec_change_pin1_new_prompt)};
// The old PIN was accepted, so only the new one and its confirmation are asked again.
const t_mcc mcc_sec_change_pin1_mismatch[] = {Report(TX_SEC_MISMATCH, REPORT_WARNING), GOTO(mcc_sec_change_pin1_new)};
// Serves both the verify reply and the change reply. All codes are cleared, so the flow restarts
// with the old PIN whichever of the two failed.
const t_mcc mcc_sec_change_pin1_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_SEC, 0, SEC_BLOCKED, 0, mcc_sec_disp_puk1_blocked),
    I(MCC_IF, SG_SEC, 1, SEC_BLOCKED, 0, mcc_sec_disp_pin1_blocked),
    I(MCC_CALL, 0, 0, 0, 0, mcc_sec_disp_pin1_attempts),
    GOTO(mcc_sec_menu_change_pin1),
};
const t_mcc mcc_sec_change_pin1_short[] = {Report(TX_SEC_PIN_TOO_SHORT, REPORT_WARNING),
                                           GOTO(mcc_sec_menu_change_pin1)};
const t_mcc mcc_sec_change_pin1_new_short[] = {Report(TX_SEC_PIN_TOO_SHORT, REPORT_WARNING),
                                               GOTO(mcc_sec_change_pin1_new)};
// Repeats the confirmation alone; the new PIN typed before stays in gv_PIN1_new.
const t_mcc mcc_sec_change_pin1_cnf_short[] = {Report(TX_SEC_PIN_TOO_SHORT, REPORT_WARNING),
                                               GOTO(mcc_sec_change_pin1_cnf)};

// ---------------------------------------------------------------- change PIN2

const t_mcc mcc_sec_menu_change_pin2[] = {
    I(MCC_IF, SG_SEC, 3, SEC_BLOCKED, 0, mcc_sec_disp_puk2_blocked),
    I(MCC_IF, SG_SEC, 2, SEC_BLOCKED, 0, mcc_sec_disp_pin2_blocked),
    I(MCC_EBUF, 0),
    GOTO(mcc_sec_change_pin2_prompt),
};
// Follows the PIN1 change with PIN2 codes: task 10 keeps the old code in gv_PIN2 and
// EDP_VERIFY_PIN2 is sent. The reply row is 4 again, since verify replies are told apart by the
// PIN id they carry and not by operation code.
const t_mcc mcc_sec_change_pin2_prompt[] = {
    SEC_PROMPT(TX_SEC_ENTER_PIN2, ED_PWD_PIN2, mcc_sec_retmenu1, CODE_PIN2),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_change_pin2_short),
    I(MCC_TASK, SG_SEC, 10),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_SAVE_OLD),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_VERIFY_PIN2),
    I(MCC_RP, SG_SEC, 4, 0, 0, mcc_sec_change_pin2_err),
    GOTO(mcc_sec_change_pin2_new),
};
const t_mcc mcc_sec_change_pin2_new[] = {I(MCC_EBUF, 0), GOTO(mcc_sec_change_pin2_new_prompt)};
const t_mcc mcc_sec_change_pin2_new_prompt[] = {
    SEC_PROMPT(TX_SEC_ENTER_NEW_PIN2, ED_PWD_PIN2, mcc_sec_change_pin2_back_old, CODE_PIN2_NEW),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_change_pin2_new_short),
    I(MCC_TASK, SG_SEC, 13),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_SAVE_NEW1),
    GOTO(mcc_sec_change_pin2_cnf),
};
// The buffers swap roles against the PIN1 change: the confirmation goes under CODE_PIN1_NEW
// because gv_PIN2_new holds the entry to be confirmed. Rows 0 and 1 list the same operation codes;
// the PIN id in the reply decides which status is updated.
const t_mcc mcc_sec_change_pin2_cnf[] = {
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_CONFIRM_NEW_PIN2, ED_PWD_PIN2, mcc_sec_change_pin2_back_new, CODE_PIN1_NEW),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_change_pin2_cnf_short),
    I(MCC_BSRP, SG_ED, ED_REQ_ACTION, EDP_SAVE_NEW2),
    I(MCC_IF, SG_SEC, 24, 1, 0, mcc_sec_change_pin2_mismatch),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_CHANGE_PIN_2),
    I(MCC_RP, SG_SEC, 1, 0, 0, mcc_sec_change_pin2_err),
    Report(TX_SEC_PIN2_CHANGED),
    GOTO(mcc_sec_retmenu1),
};
const t_mcc mcc_sec_change_pin2_back_old[] = {I(MCC_TASK, SG_SEC, 19), GOTO(mcc_sec_change_pin2_prompt)};
// Task 22 less 18 is index 4 of al_Saved, gv_PIN2_new.
const t_mcc mcc_sec_change_pin2_back_new[] = {I(MCC_TASK, SG_SEC, 22), GOTO(mcc_sec_change_pin2_new_prompt)};
const t_mcc mcc_sec_change_pin2_mismatch[] = {Report(TX_SEC_MISMATCH, REPORT_WARNING), GOTO(mcc_sec_change_pin2_new)};
// Conditions 3 and 2 read the PUK2 and PIN2 statuses. PUK2 comes first, because
// mcc_sec_disp_pin2_blocked would ask for it.
const t_mcc mcc_sec_change_pin2_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_SEC, 3, SEC_BLOCKED, 0, mcc_sec_disp_puk2_blocked),
    I(MCC_IF, SG_SEC, 2, SEC_BLOCKED, 0, mcc_sec_disp_pin2_blocked),
    I(MCC_CALL, 0, 0, 0, 0, mcc_sec_disp_pin2_attempts),
    GOTO(mcc_sec_menu_change_pin2),
};
const t_mcc mcc_sec_change_pin2_short[] = {Report(TX_SEC_PIN2_TOO_SHORT, REPORT_WARNING),
                                           GOTO(mcc_sec_menu_change_pin2)};
const t_mcc mcc_sec_change_pin2_new_short[] = {Report(TX_SEC_PIN2_TOO_SHORT, REPORT_WARNING),
                                               GOTO(mcc_sec_change_pin2_new)};
const t_mcc mcc_sec_change_pin2_cnf_short[] = {Report(TX_SEC_PIN2_TOO_SHORT, REPORT_WARNING),
                                               GOTO(mcc_sec_change_pin2_cnf)};

// ---------------------------------------------------------------- unblocking

const t_mcc mcc_sec_unblock_pin1[] = {
    I(MCC_EBUF, 0),
    SEC_SOS_PROMPT(TX_SEC_ENTER_PUK, ED_PWD_PUK1, CODE_PUK1),
    I(MCC_IF, SG_SEC, 30, 1, 0, mcc_sec_puk1_short),
    I(MCC_TASK, SG_SEC, 15),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_SAVE_OLD),
    GOTO(mcc_sec_unblock_pin1_new),
};
// The PUK has not been checked yet: it goes out with the new PIN after the confirmation, so a
// wrong PUK shows only then. Key 15 still offers an emergency call here.
const t_mcc mcc_sec_unblock_pin1_new[] = {
    I(MCC_EBUF, 0),
    SEC_SOS_PROMPT(TX_SEC_ENTER_NEW_PIN, ED_PWD_PIN1, CODE_PIN1_NEW),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_pin1_new_short),
    I(MCC_TASK, SG_SEC, 12),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_SAVE_NEW1),
    GOTO(mcc_sec_unblock_pin1_cnf),
};
// Here key 15 goes back to the menu, where the two prompts before offered an emergency call. Row 2
// matters beyond the operation codes, which row 3 shares: sec2_0ApplyReply takes 2 as PIN1
// unblocked and sets gv_Pin1Status to SEC_ENABLED.
const t_mcc mcc_sec_unblock_pin1_cnf[] = {
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_CONFIRM_NEW_PIN, ED_PWD_PIN1, mcc_sec_retmenu1, CODE_PIN2_NEW),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_pin1_cnf_short),
    I(MCC_BSRP, SG_ED, ED_REQ_ACTION, EDP_SAVE_NEW2),
    I(MCC_IF, SG_SEC, 24, 1, 0, mcc_sec_pin1_mismatch),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_UNBLOCK_PUK_1),
    I(MCC_RP, SG_SEC, 2, 0, 0, mcc_sec_unblock_pin1_err),
    Report(TX_SEC_PIN_UNBLOCKED),
    GOTO(mcc_sec_unblock_done),
};
// Back by gv_WhereToGo: the menu the flow started from, or one higher.
const t_mcc mcc_sec_unblock_done[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_SEC, 32, GO_UP, 0, mcc_sec_retmenu1_back),
    GOTO(mcc_sec_retmenu1),
};
// A 3-digit emergency number such as 112 is under the 8 characters of a PUK and so arrives here.
// Condition 42 of SG_ACC therefore comes before the message, which would otherwise turn the call
// away.
const t_mcc mcc_sec_puk1_short[] = {
    I(MCC_IF, SG_ACC, 42, 0, 0, mcc_acc_sos_by_number),
    Report(TX_SEC_PUK_TOO_SHORT, REPORT_WARNING),
    GOTO(mcc_sec_unblock_pin1),
};
// Same emergency test as for the PUK: 3 digits are also under the PIN limit of 4. A repeat asks
// for the new PIN alone and keeps the PUK.
const t_mcc mcc_sec_pin1_new_short[] = {
    I(MCC_IF, SG_ACC, 42, 0, 0, mcc_acc_sos_by_number),
    Report(TX_SEC_PIN_TOO_SHORT, REPORT_WARNING),
    GOTO(mcc_sec_unblock_pin1_new),
};
// No emergency test here, in line with the prompt, whose key 15 offers no call.
const t_mcc mcc_sec_pin1_cnf_short[] = {Report(TX_SEC_PIN_TOO_SHORT, REPORT_WARNING), GOTO(mcc_sec_unblock_pin1_cnf)};
// Returns to the new PIN and not to the PUK, which is still held since no unblock request has gone
// out.
const t_mcc mcc_sec_pin1_mismatch[] = {Report(TX_SEC_MISMATCH, REPORT_WARNING), GOTO(mcc_sec_unblock_pin1_new)};
// Task 31 clears the PUK too, so the flow starts over with it. A failure other than a blocked PUK1
// is shown as a wrong PUK; the tries left are not shown.
const t_mcc mcc_sec_unblock_pin1_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_SEC, 0, SEC_BLOCKED, 0, mcc_sec_disp_puk1_blocked),
    Report(TX_SEC_WRONG_PUK, REPORT_ERROR),
    GOTO(mcc_sec_unblock_pin1),
};

// PIN2 unblocking uses the plain prompt: key 15 goes back instead of offering an emergency call,
// so its short-entry scripts make no emergency test. Condition 31 is the same 8-character check as
// 30, and task 16 keeps the code in gv_PUK2.
const t_mcc mcc_sec_unblock_pin2[] = {
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_ENTER_PUK2, ED_PWD_PUK2, mcc_sec_retmenu1, CODE_PUK2),
    I(MCC_IF, SG_SEC, 31, 1, 0, mcc_sec_puk2_short),
    I(MCC_TASK, SG_SEC, 16),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_SAVE_OLD),
    GOTO(mcc_sec_unblock_pin2_new),
};
// Key 15 gives up the whole flow through mcc_sec_retmenu1, which clears the codes; unlike the PIN2
// change there is no step back to the previous prompt.
const t_mcc mcc_sec_unblock_pin2_new[] = {
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_ENTER_NEW_PIN2, ED_PWD_PIN2, mcc_sec_retmenu1, CODE_PIN2_NEW),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_pin2_new_short),
    I(MCC_TASK, SG_SEC, 13),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_SAVE_NEW1),
    GOTO(mcc_sec_unblock_pin2_cnf),
};
// As in the PIN2 change, the confirmation is kept under CODE_PIN1_NEW. Row 3 makes
// sec2_0ApplyReply set gv_Pin2Status to SEC_ENABLED and publish it, so later tests for a blocked
// PIN2 pass.
const t_mcc mcc_sec_unblock_pin2_cnf[] = {
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_CONFIRM_NEW_PIN2, ED_PWD_PIN2, mcc_sec_retmenu1, CODE_PIN1_NEW),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_pin2_cnf_short),
    I(MCC_BSRP, SG_ED, ED_REQ_ACTION, EDP_SAVE_NEW2),
    I(MCC_IF, SG_SEC, 24, 1, 0, mcc_sec_pin2_mismatch),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_UNBLOCK_PUK_2),
    I(MCC_RP, SG_SEC, 3, 0, 0, mcc_sec_unblock_pin2_err),
    Report(TX_SEC_PIN2_UNBLOCKED),
    GOTO(mcc_sec_unblock_done),
};
const t_mcc mcc_sec_puk2_short[] = {Report(TX_SEC_PUK2_TOO_SHORT, REPORT_WARNING), GOTO(mcc_sec_unblock_pin2)};
const t_mcc mcc_sec_pin2_new_short[] = {Report(TX_SEC_PIN2_TOO_SHORT, REPORT_WARNING), GOTO(mcc_sec_unblock_pin2_new)};
const t_mcc mcc_sec_pin2_cnf_short[] = {Report(TX_SEC_PIN2_TOO_SHORT, REPORT_WARNING), GOTO(mcc_sec_unblock_pin2_cnf)};
const t_mcc mcc_sec_pin2_mismatch[] = {Report(TX_SEC_MISMATCH, REPORT_WARNING), GOTO(mcc_sec_unblock_pin2_new)};
// A blocked PUK2 ends the flow. Otherwise PUK2 is asked for again along with the new PIN2, since
// task 31 has cleared both.
const t_mcc mcc_sec_unblock_pin2_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_SEC, 3, SEC_BLOCKED, 0, mcc_sec_disp_puk2_blocked),
    Report(TX_SEC_WRONG_PUK2, REPORT_ERROR),
    GOTO(mcc_sec_unblock_pin2),
};

// ---------------------------------------------------------------- dial-screen procedures
// The editor process sent the request; these wait for its answer.

const t_mcc mcc_sec_gsm_change_pin1[] = {
    I(MCC_RP, SG_SEC, 0, 0, 0, mcc_sec_gsm_change_pin1_err),
    I(MCC_TASK, SG_SEC, 31),
    GOTO(mcc_sec_pinchanged_display),
};
// gv_GsmStringError is tested before the statuses, because a string error (1 for a short PIN, 3
// for a mismatch) explains the failure by itself. Then comes PUK1 before PIN1 as elsewhere, and a
// disabled PIN1, for which the check must be enabled first. When none of these applies, the tries
// are shown and MCC_EXIT ends the procedure.
const t_mcc mcc_sec_gsm_change_pin1_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_SEC, 35, 1, 0, mcc_sec_gsm_pin1_short),
    I(MCC_IF, SG_SEC, 35, 3, 0, mcc_sec_gsm_pin_mismatch),
    I(MCC_IF, SG_SEC, 0, SEC_BLOCKED, 0, mcc_sec_disp_puk1_blocked),
    I(MCC_IF, SG_SEC, 1, SEC_BLOCKED, 0, mcc_sec_disp_pin1_blocked),
    I(MCC_IF, SG_SEC, 1, SEC_DISABLED, 0, mcc_sec_gsm_disp_pin1_set),
    I(MCC_CALL, 0, 0, 0, 0, mcc_sec_disp_pin1_attempts),
    I(MCC_EXIT),
};
const t_mcc mcc_sec_gsm_change_pin2[] = {
    I(MCC_RP, SG_SEC, 1, 0, 0, mcc_sec_gsm_change_pin2_err),
    I(MCC_TASK, SG_SEC, 31),
    Report(TX_SEC_PIN2_CHANGED),
    I(MCC_EXIT),
};
// Same order as for PIN1, with conditions 3 and 2 for PUK2 and PIN2 and no test for a disabled
// PIN.
const t_mcc mcc_sec_gsm_change_pin2_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_SEC, 35, 1, 0, mcc_sec_gsm_pin2_short),
    I(MCC_IF, SG_SEC, 35, 3, 0, mcc_sec_gsm_pin_mismatch),
    I(MCC_IF, SG_SEC, 3, SEC_BLOCKED, 0, mcc_sec_disp_puk2_blocked),
    I(MCC_IF, SG_SEC, 2, SEC_BLOCKED, 0, mcc_sec_disp_pin2_blocked),
    I(MCC_CALL, 0, 0, 0, 0, mcc_sec_disp_pin2_attempts),
    I(MCC_EXIT),
};
// "**05*": no request while PIN1 is off.
const t_mcc mcc_sec_gsm_unblock_pin1[] = {
    I(MCC_IF, SG_SEC, 1, SEC_DISABLED, 0, mcc_sec_gsm_disp_pin1_set),
    I(MCC_RP, SG_SEC, 2, 0, 0, mcc_sec_gsm_unblock_pin1_err),
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_SEC, 36, LOCK_PUK, 0, mcc_sec_pinunblocked_display),
    GOTO(mcc_sec_pinchanged_display),
};
// Chosen by condition 36 when LOCK_PUK is set in Get_Lock_Flag; otherwise the same success is
// reported as a changed PIN.
const t_mcc mcc_sec_pinunblocked_display[] = {Report(TX_SEC_PIN_UNBLOCKED), I(MCC_EXIT)};
const t_mcc mcc_sec_pinchanged_display[] = {Report(TX_SEC_PIN_CHANGED), I(MCC_EXIT)};
// String error 2, a short PUK, is tested first, then 1 and 3. What remains is shown as either a
// blocked PUK1 or a wrong PUK, so the tries are not consulted.
const t_mcc mcc_sec_gsm_unblock_pin1_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_SEC, 35, 2, 0, mcc_sec_gsm_puk1_short),
    I(MCC_IF, SG_SEC, 35, 1, 0, mcc_sec_gsm_pin1_short),
    I(MCC_IF, SG_SEC, 35, 3, 0, mcc_sec_gsm_pin_mismatch),
    I(MCC_IF, SG_SEC, 0, SEC_BLOCKED, 0, mcc_sec_disp_puk1_blocked),
    Report(TX_SEC_WRONG_PUK, REPORT_ERROR),
    I(MCC_EXIT),
};
const t_mcc mcc_sec_gsm_unblock_pin2[] = {
    I(MCC_RP, SG_SEC, 3, 0, 0, mcc_sec_gsm_unblock_pin2_err),
    I(MCC_TASK, SG_SEC, 31),
    Report(TX_SEC_PIN2_UNBLOCKED),
    I(MCC_EXIT),
};
const t_mcc mcc_sec_gsm_unblock_pin2_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_SEC, 35, 2, 0, mcc_sec_gsm_puk2_short),
    I(MCC_IF, SG_SEC, 35, 1, 0, mcc_sec_gsm_pin2_short),
    I(MCC_IF, SG_SEC, 35, 3, 0, mcc_sec_gsm_pin_mismatch),
    I(MCC_IF, SG_SEC, 3, SEC_BLOCKED, 0, mcc_sec_disp_puk2_blocked),
    Report(TX_SEC_WRONG_PUK2, REPORT_ERROR),
    I(MCC_EXIT),
};
// Task 35 sets gv_GsmStringError back to 0; left at 1, it would make the next failed procedure
// report a short PIN again.
const t_mcc mcc_sec_gsm_pin1_short[] = {I(MCC_TASK, SG_SEC, 35), Report(TX_SEC_PIN_TOO_SHORT, REPORT_WARNING),
                                        I(MCC_EXIT)};
const t_mcc mcc_sec_gsm_pin2_short[] = {I(MCC_TASK, SG_SEC, 35), Report(TX_SEC_PIN2_TOO_SHORT, REPORT_WARNING),
                                        I(MCC_EXIT)};
const t_mcc mcc_sec_gsm_puk1_short[] = {I(MCC_TASK, SG_SEC, 35), Report(TX_SEC_PUK_TOO_SHORT, REPORT_WARNING),
                                        I(MCC_EXIT)};
const t_mcc mcc_sec_gsm_puk2_short[] = {I(MCC_TASK, SG_SEC, 35), Report(TX_SEC_PUK2_TOO_SHORT, REPORT_WARNING),
                                        I(MCC_EXIT)};
// One script serves all four dial-screen procedures; it too resets the string error.
const t_mcc mcc_sec_gsm_pin_mismatch[] = {I(MCC_TASK, SG_SEC, 35), Report(TX_SEC_MISMATCH, REPORT_WARNING),
                                          I(MCC_EXIT)};

// ---------------------------------------------------------------- PIN2 prompt and statuses

// Called before a protected operation: returns once PIN2 is verified.
const t_mcc mcc_sec_pin2_entry[] = {
    I(MCC_IF, SG_SEC, 3, SEC_BLOCKED, 0, mcc_sec_disp_puk2_blocked),
    I(MCC_IF, SG_SEC, 2, SEC_BLOCKED, 0, mcc_sec_disp_pin2_blocked),
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_ENTER_PIN2, ED_PWD_PIN2, mcc_sec_retmenu1, CODE_PIN2),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_pin2_entry_short),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_VERIFY_PIN2),
    I(MCC_RP, SG_SEC, 4, 0, 0, mcc_sec_verify_pin2_err),
    I(MCC_EDIT_END),
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_EBUF, 0),
    I(MCC_RETURN),
};
// A second name for the same prompt. As it transfers and does not call, the MCC_RETURN at the end
// of mcc_sec_pin2_entry goes back to the caller of this script.
const t_mcc mcc_sec_pin2_entry_1[] = {GOTO(mcc_sec_pin2_entry)};
const t_mcc mcc_sec_pin2_entry_short[] = {Report(TX_SEC_PIN2_TOO_SHORT, REPORT_WARNING), GOTO(mcc_sec_pin2_entry)};
// Asks again until PIN2 is accepted or blocked, or the user leaves. Only acceptance returns to the
// caller, so a caller may take the return to mean that PIN2 was verified.
const t_mcc mcc_sec_verify_pin2_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_SEC, 3, SEC_BLOCKED, 0, mcc_sec_disp_puk2_blocked),
    I(MCC_IF, SG_SEC, 2, SEC_BLOCKED, 0, mcc_sec_disp_pin2_blocked),
    I(MCC_CALL, 0, 0, 0, 0, mcc_sec_disp_pin2_attempts),
    GOTO(mcc_sec_pin2_entry),
};
// The 7 does double duty: sec0_1bs sends a status request for SEC_PIN2 by it, and sec0_2rp uses it
// as the reply row. That row has no error code, so there is no error script.
const t_mcc mcc_sec_pin2_status[] = {I(MCC_BSRP, SG_SEC, 7), I(MCC_RETURN)};
// Same with 8 for SEC_PUK2; the PIN id in the answer decides whether gv_Pin2Status or
// gv_Puk2Status is updated.
const t_mcc mcc_sec_puk2_status[] = {I(MCC_BSRP, SG_SEC, 8), I(MCC_RETURN)};

// ---------------------------------------------------------------- phone lock and password

const t_mcc mcc_sec_menu_phone_lock[] = {
    I(MCC_MENU, 0, TX_SEC_DISABLE, 2, SETTING_LIST),
    SetItem(MCC_ENAVIGSA, SG_SEC, 15, 0, TX_SEC_DISABLE, mcc_sec_phone_lock_off),
    SetItem(MCC_ENAVIGEA, SG_SEC, 15, 1, TX_SEC_ENABLE, mcc_sec_phone_lock_on),
    I(MCC_RETMENU, 0),
};
// The password is checked on the phone by condition 23, with no request to the supervisor, so
// there is no MCC_RP here. Without a valid stored password condition 16 goes to registration
// first. The length test comes before the comparison to tell a short entry from a wrong one.
const t_mcc mcc_sec_phone_lock_on[] = {
    I(MCC_IF, SG_SEC, 15, 1, 0, mcc_sec_disp_already_exist),
    I(MCC_IF, SG_SEC, 16, 0, 0, mcc_sec_phone_lock_on_register),
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_ENTER_PASSWORD, ED_PHONE_LOCK, mcc_sec_retmenu1, CODE_PASSWD),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_phone_lock_on_short),
    I(MCC_IF, SG_SEC, 23, 0, 0, mcc_sec_disp_phone_lock_pwd_wrong),
    GOTO(mcc_sec_phone_lock_on_operation),
};
// Also entered from mcc_sec_register_new_password_done when a first password was set on the way.
// Task 6 with 1 sets the lock bit.
const t_mcc mcc_sec_phone_lock_on_operation[] = {
    I(MCC_TASK, SG_SEC, 6, 1),
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_EBUF, 0),
    Report(TX_SEC_PHONE_LOCK_ENABLED),
    I(MCC_RETMENU, 0),
};
// Origin 0 makes mcc_sec_register_new_password_done go on with switching the lock on, so the new
// password is not asked for again.
const t_mcc mcc_sec_phone_lock_on_register[] = {I(MCC_TASK, SG_SEC, 39, 0), GOTO(mcc_sec_register_new_password)};
const t_mcc mcc_sec_phone_lock_on_short[] = {I(MCC_TASK, SG_SEC, 31),
                                             Report(TX_SEC_PASSWORD_TOO_SHORT, REPORT_WARNING),
                                             GOTO(mcc_sec_phone_lock_on)};
// A lock that is on with no valid password stored is provided for: condition 16 then has one
// registered before the lock goes off.
const t_mcc mcc_sec_phone_lock_off[] = {
    I(MCC_IF, SG_SEC, 15, 0, 0, mcc_sec_disp_not_exist),
    I(MCC_IF, SG_SEC, 16, 0, 0, mcc_sec_phone_lock_off_register),
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_ENTER_PASSWORD, ED_PHONE_LOCK, mcc_sec_retmenu1, CODE_PASSWD),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_phone_lock_off_short),
    I(MCC_IF, SG_SEC, 23, 0, 0, mcc_sec_disp_phone_lock_pwd_wrong),
    GOTO(mcc_sec_phone_lock_off_operation),
};
// Task 6 with 0 clears the lock bit in the stored settings and in gv_RemainLockLevel.
const t_mcc mcc_sec_phone_lock_off_operation[] = {
    I(MCC_TASK, SG_SEC, 6, 0),
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_EBUF, 0),
    Report(TX_SEC_PHONE_LOCK_DISABLED),
    I(MCC_RETMENU, 0),
};
const t_mcc mcc_sec_phone_lock_off_register[] = {I(MCC_TASK, SG_SEC, 39, 1), GOTO(mcc_sec_register_new_password)};
const t_mcc mcc_sec_phone_lock_off_short[] = {I(MCC_TASK, SG_SEC, 31),
                                              Report(TX_SEC_PASSWORD_TOO_SHORT, REPORT_WARNING),
                                              GOTO(mcc_sec_phone_lock_off)};
// Shared by both directions. A wrong password ends the flow in the menu, while a short one is
// asked for again.
const t_mcc mcc_sec_disp_phone_lock_pwd_wrong[] = {I(MCC_TASK, SG_SEC, 31), I(MCC_EBUF, 0),
                                                   Report(TX_SEC_WRONG_PASSWORD, REPORT_ERROR), I(MCC_RETMENU, 0)};

// Called before a protected operation: returns once the phone password is
// verified (a first one registered when there is none).
extern const t_mcc mcc_sec_phone_password_short[], mcc_sec_phone_password_wrong[], mcc_sec_phone_password_register[],
    mcc_sec_phone_password_registered[];
// Task 29 clears input_pwd and the two password buffers and leaves the PIN buffers alone. Leaving
// by key goes through mcc_sec_retmenu1 and never reaches MCC_RETURN, so the protected operation
// does not run.
const t_mcc mcc_sec_phone_password_entry[] = {
    I(MCC_IF, SG_SEC, 16, 0, 0, mcc_sec_phone_password_register),
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_ENTER_PASSWORD, ED_PHONE_LOCK, mcc_sec_retmenu1, CODE_PASSWD),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_phone_password_short),
    I(MCC_IF, SG_SEC, 23, 0, 0, mcc_sec_phone_password_wrong),
    I(MCC_EDIT_END),
    I(MCC_TASK, SG_SEC, 29),
    I(MCC_EBUF, 0),
    I(MCC_RETURN),
};
const t_mcc mcc_sec_phone_password_short[] = {I(MCC_TASK, SG_SEC, 29), Report(TX_SEC_PASSWORD_TOO_SHORT, REPORT_WARNING),
                                              GOTO(mcc_sec_phone_password_entry)};
const t_mcc mcc_sec_phone_password_wrong[] = {I(MCC_TASK, SG_SEC, 29), Report(TX_SEC_WRONG_PASSWORD, REPORT_ERROR),
                                              GOTO(mcc_sec_phone_password_entry)};
// Origin 11 brings the flow to mcc_sec_phone_password_registered after saving.
const t_mcc mcc_sec_phone_password_register[] = {I(MCC_TASK, SG_SEC, 39, 11), GOTO(mcc_sec_register_new_password)};
// Reached by transfers alone, so this MCC_RETURN goes to the script that called
// mcc_sec_phone_password_entry, as if the password had been typed there.
const t_mcc mcc_sec_phone_password_registered[] = {I(MCC_RETURN)};

const t_mcc mcc_sec_menu_change_passwd[] = {
    I(MCC_IF, SG_SEC, 16, 0, 0, mcc_sec_change_passwd_register),
    I(MCC_EBUF, 0),
    GOTO(mcc_sec_change_passwd_prompt),
};
// mcc_sec_register_new_password_done has no row for origin 2: registering a first password already
// does what was asked, so it falls through to the menu return.
const t_mcc mcc_sec_change_passwd_register[] = {I(MCC_TASK, SG_SEC, 39, 2), GOTO(mcc_sec_register_new_password)};
// Condition 23 compares with the stored word, and only a match goes on. Task 11 then keeps the old
// password in gv_Passwd; no supervisor reply is awaited in this flow.
const t_mcc mcc_sec_change_passwd_prompt[] = {
    SEC_PROMPT(TX_SEC_ENTER_PASSWORD, ED_PHONE_LOCK, mcc_sec_retmenu1, CODE_PASSWD),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_change_passwd_short),
    I(MCC_IF, SG_SEC, 23, 0, 0, mcc_sec_change_passwd_err),
    I(MCC_TASK, SG_SEC, 11),
    GOTO(mcc_sec_change_passwd_new),
};
const t_mcc mcc_sec_change_passwd_new[] = {I(MCC_EBUF, 0), GOTO(mcc_sec_change_passwd_new_prompt)};
const t_mcc mcc_sec_change_passwd_new_prompt[] = {
    SEC_PROMPT(TX_SEC_ENTER_NEW_PASSWORD, ED_PHONE_LOCK, mcc_sec_change_passwd_back_old, CODE_PASSWD_NEW),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_change_passwd_new_short),
    I(MCC_TASK, SG_SEC, 14),
    GOTO(mcc_sec_change_passwd_cnf),
};
// Condition 25 is true when the confirmation in input_pwd differs from gv_Passwd_new. Task 8 saves
// input_pwd, and does so only with SEC_LOCK_BIT as its operand. It must come before task 29, which
// clears input_pwd: an empty text would not be saved.
const t_mcc mcc_sec_change_passwd_cnf[] = {
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_CONFIRM_NEW_PASSWORD, ED_PHONE_LOCK, mcc_sec_change_passwd_back_new, CODE_PASSWD),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_change_passwd_cnf_short),
    I(MCC_IF, SG_SEC, 25, 0, 0, mcc_sec_change_passwd_mismatch),
    I(MCC_TASK, SG_SEC, 8, SEC_LOCK_BIT),
    I(MCC_TASK, SG_SEC, 29),
    I(MCC_EBUF, 0),
    Report(TX_SEC_PASSWORD_CHANGED),
    I(MCC_RETMENU, 0),
};
const t_mcc mcc_sec_change_passwd_back_old[] = {I(MCC_TASK, SG_SEC, 20), GOTO(mcc_sec_change_passwd_prompt)};
// Task 23 brings gv_Passwd_new back, and the prompt is entered without the MCC_EBUF of
// mcc_sec_change_passwd_new.
const t_mcc mcc_sec_change_passwd_back_new[] = {I(MCC_TASK, SG_SEC, 23), GOTO(mcc_sec_change_passwd_new_prompt)};
const t_mcc mcc_sec_change_passwd_mismatch[] = {Report(TX_SEC_WRONG_PASSWORD, REPORT_ERROR),
                                                GOTO(mcc_sec_change_passwd_new)};
// Ends the flow, unlike a short entry, which starts it over.
const t_mcc mcc_sec_change_passwd_err[] = {I(MCC_TASK, SG_SEC, 29), I(MCC_EBUF, 0), Report(TX_SEC_WRONG_PASSWORD, REPORT_ERROR),
                                           I(MCC_RETMENU, 0)};
const t_mcc mcc_sec_change_passwd_short[] = {Report(TX_SEC_PASSWORD_TOO_SHORT, REPORT_WARNING),
                                             GOTO(mcc_sec_menu_change_passwd)};
const t_mcc mcc_sec_change_passwd_new_short[] = {Report(TX_SEC_PASSWORD_TOO_SHORT, REPORT_WARNING),
                                                 GOTO(mcc_sec_change_passwd_new)};
const t_mcc mcc_sec_change_passwd_cnf_short[] = {Report(TX_SEC_PASSWORD_TOO_SHORT, REPORT_WARNING),
                                                 GOTO(mcc_sec_change_passwd_cnf)};

// A first password, then the flow that asked for it (gv_reg_new_pw_from).
const t_mcc mcc_sec_register_new_password[] = {
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_ENTER_NEW_PASSWORD, ED_PHONE_LOCK, mcc_sec_retmenu1, CODE_PASSWD_NEW),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_register_new_password_short),
    I(MCC_TASK, SG_SEC, 14),
    GOTO(mcc_sec_register_new_password_cnf),
};
// Same comparison and save as in the password change. The buffers are cleared in the next script,
// after task 8 has read input_pwd.
const t_mcc mcc_sec_register_new_password_cnf[] = {
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_CONFIRM_NEW_PASSWORD, ED_PHONE_LOCK, mcc_sec_retmenu1, CODE_PASSWD),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_register_new_password_cnf_short),
    I(MCC_IF, SG_SEC, 25, 0, 0, mcc_sec_register_new_password_mismatch),
    I(MCC_TASK, SG_SEC, 8, SEC_LOCK_BIT),
    GOTO(mcc_sec_register_new_password_done),
};
// Tests gv_reg_new_pw_from, set by task 39 before registration, and carries on the waiting flow: 0
// and 1 switch the phone lock, 3 saves the privacy marks, 4 to 10 go to the reset scripts, 11
// returns to a caller. Another origin, such as 2, ends in the menu. A new flow that may need a
// first password needs its own number and a row here.
const t_mcc mcc_sec_register_new_password_done[] = {
    I(MCC_TASK, SG_SEC, 29),
    I(MCC_EBUF, 0),
    Report(TX_SEC_NEW_PASSWORD_SAVED, 2),
    I(MCC_IF, SG_SEC, 17, 0, 0, mcc_sec_phone_lock_on_operation),
    I(MCC_IF, SG_SEC, 17, 1, 0, mcc_sec_phone_lock_off_operation),
    I(MCC_IF, SG_SEC, 17, 3, 0, mcc_sec_save_privacy_status),
    I(MCC_IF, SG_SEC, 17, 4, 0, mcc_aoc_reset_after_new_pw),
    I(MCC_IF, SG_SEC, 17, 5, 0, mcc_aoc_reset_data_volume_after_new_pw),
    I(MCC_IF, SG_SEC, 17, 6, 0, mcc_aoc_reset_data_call_time_after_new_pw),
    I(MCC_IF, SG_SEC, 17, 7, 0, mcc_set_reset_all_after_new_pw),
    I(MCC_IF, SG_SEC, 17, 8, 0, mcc_set_reset_phone_settings_after_new_pw),
    I(MCC_IF, SG_SEC, 17, 9, 0, mcc_set_reset_display_settings_after_new_pw),
    I(MCC_IF, SG_SEC, 17, 10, 0, mcc_set_reset_sound_settings_after_new_pw),
    I(MCC_IF, SG_SEC, 17, 11, 0, mcc_sec_phone_password_registered),
    I(MCC_RETMENU, 0),
};
// Asks for both entries again; gv_reg_new_pw_from is untouched, so the origin survives the retry.
const t_mcc mcc_sec_register_new_password_mismatch[] = {Report(TX_SEC_WRONG_PASSWORD, REPORT_ERROR),
                                                        GOTO(mcc_sec_register_new_password)};
const t_mcc mcc_sec_register_new_password_short[] = {Report(TX_SEC_PASSWORD_TOO_SHORT, REPORT_WARNING),
                                                     GOTO(mcc_sec_register_new_password)};
const t_mcc mcc_sec_register_new_password_cnf_short[] = {Report(TX_SEC_PASSWORD_TOO_SHORT, REPORT_WARNING),
                                                         GOTO(mcc_sec_register_new_password_cnf)};

// ---------------------------------------------------------------- privacy

// The list with the marks in force; confirmed unchanged it returns at once,
// otherwise the password (a first one registered when there is none).
const t_mcc mcc_sec_privacy[] = {
    I(MCC_TASK, SG_SET, SET_TASK_PRIVACY_READ),
    I(MCC_SET_LIST, LIST_X, LIST_Y, LIST_W, LIST_H),
    I(MCC_CREATE_LIST, LIST_PRE_READ_CHECK, SEC_NB_PRIVACY_ITEMS, 1),
    I(MCC_ADD_LIST, 0, LIST_TEXT, 0, TX_SEC_PRIVACY_ALL),
    I(MCC_ADD_LIST, 1, LIST_TEXT, 0, TX_SEC_PRIVACY_PHONEBOOK),
    I(MCC_ADD_LIST, 2, LIST_TEXT, 0, TX_SEC_PRIVACY_CALL_LOG),
    I(MCC_ADD_LIST, 3, LIST_TEXT, 0, TX_SEC_PRIVACY_SMS),
    I(MCC_ADD_LIST, 4, LIST_TEXT, 0, TX_SEC_PRIVACY_MMS),
    I(MCC_ADD_LIST, 5, LIST_TEXT, 0, TX_SEC_PRIVACY_IMAGES),
    I(MCC_ADD_LIST, 6, LIST_TEXT, 0, TX_SEC_PRIVACY_SOUNDS),
    // The select keys mark and unmark; the right soft key confirms.
    I(MCC_SKDISPLAY, SG_SEC, 0, SK_SEC_SELECT, SK_SEC_OK, nullptr, 1),
    I(MCC_DISP_LIST),
    I(MCC_TASK, SG_SEC, 37),
    I(MCC_RELEASE_LIST),
    I(MCC_IP, SG_ED, ED_IP_KEY),
    I(MCC_IF, SG_ED, ED_IF_KEY, KEY_END, 0, mcc_sec_exit),
    I(MCC_IF, SG_ED, ED_IF_KEY, KEY_CLEAR_HELD, 0, mcc_sec_privacy_retmenu1),
    I(MCC_IF, SG_SET, SET_IF_PRIVACY_SAME, 0, 0, mcc_sec_privacy_retmenu1),
    I(MCC_IF, SG_SEC, 16, 0, 0, mcc_sec_privacy_register),
    I(MCC_EBUF, 0),
    GOTO(mcc_sec_privacy_password),
};
// Reads the privacy bits back from the settings, which undoes marks that task 37 took from the
// list but that were not saved.
const t_mcc mcc_sec_privacy_retmenu1[] = {I(MCC_TASK, SG_SET, SET_TASK_PRIVACY_READ), GOTO(mcc_sec_retmenu1)};
// Origin 3 leads to mcc_sec_save_privacy_status; the marks stay in gv_PrivacyAll during
// registration.
const t_mcc mcc_sec_privacy_register[] = {I(MCC_TASK, SG_SEC, 39, 3), GOTO(mcc_sec_register_new_password)};
// Has no MCC_EBUF of its own: mcc_sec_privacy and the short-entry script empty the buffer before
// coming here.
const t_mcc mcc_sec_privacy_password[] = {
    SEC_PROMPT(TX_SEC_ENTER_PASSWORD, ED_PHONE_LOCK, mcc_sec_privacy_retmenu1, CODE_PASSWD),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_privacy_password_short),
    I(MCC_IF, SG_SEC, 23, 0, 0, mcc_sec_privacy_password_wrong),
    GOTO(mcc_sec_save_privacy_status),
};
const t_mcc mcc_sec_privacy_password_short[] = {I(MCC_TASK, SG_SEC, 29),
                                                Report(TX_SEC_PASSWORD_TOO_SHORT, REPORT_WARNING),
                                                I(MCC_EBUF, 0), GOTO(mcc_sec_privacy_password)};
// A wrong password discards the new marks by way of mcc_sec_privacy_retmenu1.
const t_mcc mcc_sec_privacy_password_wrong[] = {I(MCC_TASK, SG_SEC, 29), Report(TX_SEC_WRONG_PASSWORD, REPORT_ERROR),
                                                GOTO(mcc_sec_privacy_retmenu1)};
// Comes after a correct password or a first registration. SET_TASK_PRIVACY_WRITE is the step of
// this flow that makes the new marks lasting.
const t_mcc mcc_sec_save_privacy_status[] = {
    I(MCC_TASK, SG_SET, SET_TASK_PRIVACY_WRITE),
    I(MCC_TASK, SG_SEC, 29),
    I(MCC_EBUF, 0),
    Report(TX_SEC_SAVED, 2),
    I(MCC_RETMENU, 0),
};

// The privacy password asked by another module: each origin script keeps
// where it came from (task 36); a correct password goes on by origin.
const t_mcc mcc_sec_privacy_enter_pw_from_idle_cl[] = {I(MCC_TASK, SG_SEC, 36, 37), GOTO(mcc_sec_privacy_enter_pw)};
// Origin 21 goes on to mcc_sms_menu_read_inbox. The number here and the one in
// mcc_sec_privacy_enter_pw_check_goto must agree, as must 20, 36, 35 and 18 in the scripts that
// follow.
const t_mcc mcc_sec_privacy_enter_pw_from_sms_idle[] = {I(MCC_TASK, SG_SEC, 36, 21),
                                                        GOTO(mcc_sec_privacy_enter_pw)};
const t_mcc mcc_sec_privacy_enter_pw_from_sms_menu[] = {I(MCC_TASK, SG_SEC, 36, 20),
                                                        GOTO(mcc_sec_privacy_enter_pw)};
const t_mcc mcc_sec_privacy_enter_pw_from_menu_cl[] = {I(MCC_TASK, SG_SEC, 36, 36), GOTO(mcc_sec_privacy_enter_pw)};
const t_mcc mcc_sec_privacy_enter_pw_from_idle_sim[] = {I(MCC_TASK, SG_SEC, 36, 35), GOTO(mcc_sec_privacy_enter_pw)};
const t_mcc mcc_sec_privacy_enter_pw_from_sms_email_mms[] = {I(MCC_TASK, SG_SEC, 36, 18),
                                                             GOTO(mcc_sec_privacy_enter_pw)};
// Task 29 and MCC_EBUF remove the password before another module's script takes over.
// gv_PrivacyFrom is not among what task 29 clears, so the origin is still there for the last step.
const t_mcc mcc_sec_privacy_enter_pw[] = {
    I(MCC_EBUF, 0),
    SEC_PROMPT(TX_SEC_ENTER_PASSWORD, ED_PHONE_LOCK, mcc_sec_privacy_enter_pw_check_return, CODE_PASSWD),
    I(MCC_IF, SG_SEC, 29, 1, 0, mcc_sec_privacy_enter_pw_short),
    I(MCC_IF, SG_SEC, 23, 0, 0, mcc_sec_privacy_enter_pw_wrong),
    I(MCC_TASK, SG_SEC, 29),
    I(MCC_EBUF, 0),
    GOTO(mcc_sec_privacy_enter_pw_check_goto),
};
const t_mcc mcc_sec_privacy_enter_pw_short[] = {I(MCC_TASK, SG_SEC, 29),
                                                Report(TX_SEC_PASSWORD_TOO_SHORT, REPORT_WARNING),
                                                GOTO(mcc_sec_privacy_enter_pw)};
// The origin stays set, so the user may try again and still arrive at the right place.
const t_mcc mcc_sec_privacy_enter_pw_wrong[] = {I(MCC_TASK, SG_SEC, 29), Report(TX_SEC_WRONG_PASSWORD, REPORT_ERROR),
                                                GOTO(mcc_sec_privacy_enter_pw)};
// Where a correct password goes on, by origin.
const t_mcc mcc_sec_privacy_enter_pw_check_goto[] = {
    I(MCC_IF, SG_SEC, 37, 21, 0, mcc_sms_menu_read_inbox),
    I(MCC_IF, SG_SEC, 37, 18, 0, mcc_sms_cut_email_mms_send),
    I(MCC_IF, SG_SEC, 37, 19, 0, mcc_sms_cutnum_menu_send_mms),
    I(MCC_IF, SG_SEC, 37, 44, 0, mcc_sms_preset_msg_send_sms),
    I(MCC_IF, SG_SEC, 37, 45, 0, mcc_sms_preset_msg_send_mms),
    I(MCC_IF, SG_SEC, 37, 20, 0, mcc_sms_main_menu),
    I(MCC_IF, SG_SEC, 37, 35, 0, mcc_ed_act_dir_phone_access),
    I(MCC_IF, SG_SEC, 37, 36, 0, mcc_aoc_main_menu),
    GOTO(mcc_sec_privacy_exit),
};
const t_mcc mcc_sec_privacy_enter_pw_check_return[] = {I(MCC_TASK, SG_SEC, 29), I(MCC_EBUF, 0), I(MCC_RETMENU, 0)};
const t_mcc mcc_sec_privacy_enter_pw_check_exit[] = {I(MCC_TASK, SG_SEC, 29), I(MCC_EBUF, 0), I(MCC_EXIT)};
// Taken when no origin row matches, as with 37 from mcc_sec_privacy_enter_pw_from_idle_cl, which
// leaves by MCC_EXIT after a correct password.
const t_mcc mcc_sec_privacy_exit[] = {I(MCC_TASK, SG_SEC, 29), I(MCC_EBUF, 0), I(MCC_EXIT)};
