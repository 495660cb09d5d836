// Scripts of the SIM access module: SIM in and out, the start-up code
// check and prompts, the greeting, the failure screens, emergency calls.
#include "acc0app.h"
#include "call.h"
#include "lk9scripts.h"
#include "sec.h"
#include "secscr.h"

using namespace secscr;


// The scripts name one another in circles, for example a prompt and its error report, so their
// addresses must be known before the tables that use them. The extern also gives these const
// arrays external linkage, which a const at namespace scope would otherwise not have.
extern const t_mcc mcc_acc_wait_check_end_ind_from_master[], mcc_acc_imei_corrupted[],
    mcc_acc_sim_card_in_reconf_none[], mcc_acc_sim_card_in_reconf_normal_cause[],
    mcc_acc_sim_card_out_reconf_none[], mcc_acc_sim_card_out_reconf_normal_cause[],
    mcc_acc_wait_lock_for_master_phonelock[], mcc_acc_wait_lock_for_master[], mcc_acc_wait_pin_lock_for_slave[],
    mcc_acc_forcely_offline_on[], mcc_acc_forcely_offline_off[], mcc_acc_passwd_short[],
    mcc_acc_passwd_verify_err[], mcc_acc_pin1_short[], mcc_acc_pin1_verify_err[],
    mcc_acc_disp_pin1_two_more_tries[], mcc_acc_disp_pin1_last_try[], mcc_acc_disp_pin1_try_again[],
    mcc_acc_puk1_short[], mcc_acc_pin1_new_short[], mcc_acc_pin1_cnf_short[], mcc_acc_pin1_mismatch[],
    mcc_acc_unblock_pin1_err[], mcc_acc_disp_puk1_undefined[], mcc_acc_greeting_end[], mcc_acc_greeting_wait[],
    mcc_acc_disp_sim_crash[], mcc_acc_disp_sim_out[], mcc_acc_disp_imei_corrupted[], mcc_acc_failure_default[],
    mcc_acc_failure_wait[], mcc_acc_card_failed[], mcc_acc_disp_puk_undefined_screen[];

namespace {
// The one message that ends the wait for the other processor; what else arrives meanwhile is
// deferred.
enum : u16 { APPI_ACC_PIN_CHECK_END_IND = 0x226B };
// The greeting and operator-name timer (framework timer 60).
enum : u16 { TIMER_HIGH = 0x0033, TIMER_INIT_DELAY_LOW = 0x333C };
// Runs first in the emergency scripts, with 0 for a typed number and 1 for the preset one.
enum : u16 { CALL_TASK_SOS_ENTRY = 93 };
// Sent with 1 to go offline and with 0 to come back; the flag behind conditions 48 and 49 pairs
// the two.
enum : u16 { NET_REQ_OFFLINE = 2 };
// User operations of the event waits: 3 reset (the message goes on to
// the root), 4 defer, 6 go on at the link.
enum : u8 { UOP_RESET = 3, UOP_DEFER = 4, UOP_GO = 6 };
// Keys of the emergency confirmation: SEND, OK, left soft key, INT go on;
// END, CLEAR and the right soft key leave.
constexpr u16 SOS_KEYS = 0x0001 | 0x0002 | 0x0004 | 0x0100 | 0x0200;
// ACC_PROMPT tests this key before KEEP_CODE, so leaving a prompt for an emergency call does not
// store the typed code.
constexpr u16 PROMPT_EMERGENCY = KEY_RSOFT;
// The start-up prompts: the editor of the prompt before closed (its code
// went out with the actions after it), a new screen (what the screen before
// registered is dropped), title, frame with text, soft keys, an empty field; the typed
// code (input_pwd) kept in a code buffer and brought back as edit-buffer
// entry 1.
#define ACC_PROMPT(title, text, editor, keep)                                                         \
  I(MCC_EDIT_END), I(MCC_INIT_RESTORE), I(MCC_DISP_TITLE, 0, title, 0, 1), I(MCC_TASK, SG_ACC, ACC_TASK_PROMPT, text),                     \
      I(MCC_SKDISPLAY, SG_ACC, 0, SK_SEC_OK, SK_SEC_SOS, nullptr, 1), I(MCC_EBUF, 0),                \
      I(MCC_EDIT, SG_ACC, editor, PROMPT_KEYS), I(MCC_IP, SG_ED, ED_IP_KEY),                         \
      I(MCC_IF, SG_ED, ED_IF_KEY, PROMPT_EMERGENCY, 0, mcc_acc_sos_by_softkey), KEEP_CODE(keep)
}  // namespace

// A condition row needs a script to branch to, so this is the target of rows that simply end the
// script.
const t_mcc mcc_acc_exit[] = {I(MCC_EXIT)};
// Target for the awaited event: it goes back to the script that called the wait, which then
// carries on with its next row.
const t_mcc mcc_acc_return[] = {I(MCC_RETURN)};

// ---------------------------------------------------------------- SIM in and out

const t_mcc mcc_acc_sim_card_in_ind[] = {
    I(MCC_IP, SG_ACC, 0),
    I(MCC_LOCK_FLAG, 0, 0, 0xFFFF, 0xFFFF),
    I(MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_settings),
    IfCall(MCC_IF, SG_ACC, 43, 0, mcc_acc_wait_check_end_ind_from_master),
    I(MCC_IF, SG_ACC, 2, 0, 0, mcc_acc_imei_corrupted),
    I(MCC_IF, SG_ACC, 12, 0, 0, mcc_acc_sim_card_in_reconf_normal_cause),
    // Charger and alarm starts: only the settings above.
    I(MCC_IF, SG_ACC, 3, ACC_START_CHARGER, 0, mcc_acc_exit),
    I(MCC_IF, SG_ACC, 3, ACC_START_CHARGER2, 0, mcc_acc_exit),
    I(MCC_IF, SG_ACC, 3, ACC_START_ALARM, 0, mcc_acc_exit),
    I(MCC_IF, SG_ACC, 3, ACC_START_ALARM2, 0, mcc_acc_exit),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_sim_card_in_reconf_none),
};

// Task 23 sets gv_MMIPowerOn, which condition 50 compares before it opens the greeting. The codes
// are not asked for here.
const t_mcc mcc_acc_sim_card_in_reconf_none[] = {
    I(MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_animation),
    I(MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_melody),
    I(MCC_TASK, SG_ACC, 23, 1),
    I(MCC_EXIT),
};

// Taken for causes of 0x80 and above; the steps are the same as for the other starts with a card.
const t_mcc mcc_acc_sim_card_in_reconf_normal_cause[] = {
    I(MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_animation),
    I(MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_melody),
    I(MCC_TASK, SG_ACC, 23, 1),
    I(MCC_EXIT),
};

// Waits for the other processor's end of its code checks.
const t_mcc mcc_acc_wait_check_end_ind_from_master[] = {
    I(MCC_USER_EVENT_START),
    I(MCC_USER_EVENT, UOP_GO, APPI_ACC_PIN_CHECK_END_IND, 0, 0, mcc_acc_return),
    I(MCC_USER_EVENT_WAIT, UOP_DEFER),
    I(MCC_RETURN),
};

// The reason is stored before the state changes, because the failure script picks its screen by
// gv_FailureStatus. An IMEI state of 0 leads here with a card and without one.
const t_mcc mcc_acc_imei_corrupted[] = {
    I(MCC_TASK, SG_ACC, 1, ACC_FAIL_IMEI),
    I(MCC_STATE, MMI_STATE_FAILURE),
    I(MCC_EXIT),
};

// The MCC_IP row comes first, as it stores the cause and the IMEI state that the rows below test.
// Charger and alarm starts such as 0x42 and 0x41 end after the settings, so they do not enter the
// failure state for the missing card. Unlike a card put in, this does not wait for the other
// processor.
const t_mcc mcc_acc_sim_card_out_ind[] = {
    I(MCC_IP, SG_ACC, 1),
    I(MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_settings),
    I(MCC_IF, SG_ACC, 2, 0, 0, mcc_acc_imei_corrupted),
    I(MCC_IF, SG_ACC, 12, 0, 0, mcc_acc_sim_card_out_reconf_normal_cause),
    I(MCC_IF, SG_ACC, 3, ACC_START_CHARGER, 0, mcc_acc_exit),
    I(MCC_IF, SG_ACC, 3, ACC_START_CHARGER2, 0, mcc_acc_exit),
    I(MCC_IF, SG_ACC, 3, ACC_START_ALARM, 0, mcc_acc_exit),
    I(MCC_IF, SG_ACC, 3, ACC_START_ALARM2, 0, mcc_acc_exit),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_sim_card_out_reconf_none),
};

// The missing card is stored as reason 3 before the failure state is entered, so that its script
// finds the screen asking for a SIM.
const t_mcc mcc_acc_sim_card_out_reconf_none[] = {
    I(MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_animation),
    I(MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_melody),
    I(MCC_TASK, SG_ACC, 23, 1),
    I(MCC_TASK, SG_ACC, 1, ACC_FAIL_SIM_OUT),
    I(MCC_STATE, MMI_STATE_FAILURE),
    I(MCC_EXIT),
};

// As for the other starts without a card, but no melody is played.
const t_mcc mcc_acc_sim_card_out_reconf_normal_cause[] = {
    I(MCC_CALL, 0, 0, 0, 0, mcc_lk_init_poweron_animation),
    I(MCC_TASK, SG_ACC, 23, 1),
    I(MCC_TASK, SG_ACC, 1, ACC_FAIL_SIM_OUT),
    I(MCC_STATE, MMI_STATE_FAILURE),
    I(MCC_EXIT),
};

// Task 14 works gv_LockExist out of the statuses, so it has to follow the row that stores them.
const t_mcc mcc_acc_pin_status_ind[] = {
    I(MCC_IP, SG_ACC, 2),
    I(MCC_TASK, SG_ACC, 14),
    I(MCC_EXIT),
};

// For a configuration byte of 253 the MCC_IP row also sets the test SIM flag.
const t_mcc mcc_acc_sim_config_ind[] = {
    I(MCC_IP, SG_ACC, 3),
    I(MCC_EXIT),
};

// A failed card is a SIM crash, with the failure state; a file's error
// changes nothing.
const t_mcc mcc_acc_error_ind[] = {
    I(MCC_IF, SG_ACC, ACC_IF_CARD_FAILED, 0, 0, mcc_acc_card_failed),
    I(MCC_EXIT),
};
// Reason 1 must be in place before the state change; it is the first one the failure script asks
// for.
const t_mcc mcc_acc_card_failed[] = {
    I(MCC_TASK, SG_ACC, 1, ACC_FAIL_SIM_CRASH),
    I(MCC_STATE, MMI_STATE_FAILURE),
    I(MCC_EXIT),
};

// Takes the indication and changes no state.
const t_mcc mcc_acc_new_sim_card_in_ind[] = {I(MCC_EXIT)};

// ---------------------------------------------------------------- start-up code check

const t_mcc mcc_acc_pin_status_check[] = {
    I(MCC_IF, SG_ACC, 36, 1, 0, mcc_acc_exit),
    I(MCC_IF, SG_ACC, 12, 0, 0, mcc_acc_pin_status_ind2),
    I(MCC_DELAY, 0, 100),
    I(MCC_IF, SG_ACC, 44, 0, 0, mcc_acc_wait_lock_for_master_phonelock),
    IfCall(MCC_IF, SG_ACC, 45, 0, mcc_acc_wait_lock_for_master),
    I(MCC_IF, SG_ACC, 29, SEC_ENABLED, 0, mcc_acc_phone_lock),
    I(MCC_IF, SG_ACC, 1, SEC_BLOCKED, 0, mcc_sec_disp_puk1_blocked),
    I(MCC_IF, SG_ACC, 0, SEC_BLOCKED, 0, mcc_acc_disp_pin1_blocked),
    I(MCC_IF, SG_ACC, 0, SEC_UNDEFINED, 0, mcc_acc_disp_pin1_blocked),
    I(MCC_IF, SG_ACC, 12, 0, 0, mcc_acc_pin_status_ind2),
    I(MCC_IF, SG_ACC, 0, SEC_ENABLED, 0, mcc_acc_enter_pin1),
    I(MCC_IF, SG_ACC, 0, SEC_DISABLED, 0, mcc_acc_pin_status_ind2),
    I(MCC_IF, SG_ACC, 1, SEC_UNDEFINED, 0, mcc_acc_disp_puk1_undefined),
    // Statuses not known yet: the check runs again when they are.
    I(MCC_EXIT),
};

// The other processor asks for its phone password: wait for it.
const t_mcc mcc_acc_wait_lock_for_master_phonelock[] = {
    I(MCC_CALL, 0, 0, 0, 0, mcc_acc_wait_check_end_ind_from_master),
    I(MCC_EXIT),
};

// The other processor asks for its PIN: offline meanwhile when this card
// needs no PIN, and the codes of this card only after it.
const t_mcc mcc_acc_wait_lock_for_master[] = {
    IfCall(MCC_IF, SG_ACC, 48, 0, mcc_acc_forcely_offline_on),
    I(MCC_IF, SG_ACC, 46, 0, 0, mcc_acc_wait_pin_lock_for_slave),
    I(MCC_CALL, 0, 0, 0, 0, mcc_acc_wait_check_end_ind_from_master),
    IfCall(MCC_IF, SG_ACC, 49, 0, mcc_acc_forcely_offline_off),
    I(MCC_RETURN),
};
// Used when this card's own PIN is still pending: it waits without touching the network. It is
// entered by a plain branch and not by a call, so its return goes back to
// mcc_acc_pin_status_check, which then asks for this card's codes.
const t_mcc mcc_acc_wait_pin_lock_for_slave[] = {
    I(MCC_CALL, 0, 0, 0, 0, mcc_acc_wait_check_end_ind_from_master),
    I(MCC_RETURN),
};
// Called when condition 48 finds that this card needs no PIN; it returns so that the caller goes
// on to the wait.
const t_mcc mcc_acc_forcely_offline_on[] = {I(MCC_BS, SG_NET, NET_REQ_OFFLINE, 1), I(MCC_RETURN)};
// Called when condition 49 finds the flag set. That condition clears the flag, so the request to
// come back is not repeated.
const t_mcc mcc_acc_forcely_offline_off[] = {I(MCC_BS, SG_NET, NET_REQ_OFFLINE, 0), I(MCC_RETURN)};

// ---------------------------------------------------------------- phone password

const t_mcc mcc_acc_phone_lock[] = {
    LockFlag(true, LOCK_PASSWORD),
    ACC_PROMPT(TX_SEC_PHONE_LOCK, TX_SEC_ENTER_PASSWORD, ED_PHONE_LOCK, CODE_PASSWD),
    I(MCC_IF, SG_ACC, 32, 1, 0, mcc_acc_passwd_short),
    I(MCC_IF, SG_ACC, 35, 0, 0, mcc_acc_passwd_verify_err),
    I(MCC_BS, SG_SEC, 4, SEC_LOCK_BIT),
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_EBUF, 0),
    LockFlag(false, LOCK_PASSWORD),
    Report(TX_SEC_PHONE_LOCK_PASSED),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_pin_status_check),
};
// "112" is shorter than the four characters a password needs, so the emergency test comes before
// the warning; otherwise such a number would be refused as a short password.
const t_mcc mcc_acc_passwd_short[] = {
    I(MCC_IF, SG_ACC, 42, 0, 0, mcc_acc_sos_by_number),
    I(MCC_TASK, SG_SEC, 31),
    Report(TX_SEC_PASSWORD_TOO_SHORT, REPORT_WARNING),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_phone_lock),
};
// The failed comparison left gv_PhoneLock and the lock level as they were, so the prompt opens
// again with an empty edit buffer. The password flag is still set, as only a match reaches the row
// that clears it.
const t_mcc mcc_acc_passwd_verify_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_EBUF, 0),
    Report(TX_SEC_WRONG_PASSWORD, REPORT_ERROR),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_phone_lock),
};

// ---------------------------------------------------------------- PIN1

// The security module's verification (request 4: PIN1 while it must be
// presented) with the typed code, and its answer.
const t_mcc mcc_acc_enter_pin1[] = {
    LockFlag(true, LOCK_PIN),
    ACC_PROMPT(TX_SEC_PIN_CHECK, TX_SEC_ENTER_PIN, ED_PWD_PIN1, CODE_PIN1),
    I(MCC_IF, SG_ACC, 32, 1, 0, mcc_acc_pin1_short),
    I(MCC_BSRP, SG_SEC, 4, 0, 0, mcc_acc_pin1_verify_err),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_pin_status_ind2),
};
// The length is tested before the verification is requested, so a PIN of three digits costs no try
// on the card. An emergency number is taken out first.
const t_mcc mcc_acc_pin1_short[] = {
    I(MCC_IF, SG_ACC, 42, 0, 0, mcc_acc_sos_by_number),
    I(MCC_TASK, SG_SEC, 31),
    Report(TX_SEC_PIN_TOO_SHORT, REPORT_WARNING),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_enter_pin1),
};
// The order goes from the worst case down: with PUK1 blocked the PIN can't be unblocked any more,
// so this is asked before the blocked PIN, which leads to the PUK prompt. The rows for 2 and 1
// choose a text with the count, and what is left gets a plain request to try again.
const t_mcc mcc_acc_pin1_verify_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_ACC, 1, SEC_BLOCKED, 0, mcc_sec_disp_puk1_blocked),
    I(MCC_IF, SG_ACC, 0, SEC_BLOCKED, 0, mcc_acc_disp_pin1_blocked),
    I(MCC_IF, SG_SEC, 4, 2, 0, mcc_acc_disp_pin1_two_more_tries),
    I(MCC_IF, SG_SEC, 4, 1, 0, mcc_acc_disp_pin1_last_try),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_disp_pin1_try_again),
};
// Value 14 makes the task write the count 2 into the edit buffer. It has to run before the report,
// which shows these lines along with its own text.
const t_mcc mcc_acc_disp_pin1_two_more_tries[] = {
    I(MCC_TASK, SG_ACC, 3, 14),
    ReportMore(TX_SEC_WRONG_PIN, REPORT_ERROR),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_enter_pin1),
};
// Value 15 stands for a count of 1 and so selects the singular text.
const t_mcc mcc_acc_disp_pin1_last_try[] = {
    I(MCC_TASK, SG_ACC, 3, 15),
    ReportMore(TX_SEC_WRONG_PIN, REPORT_ERROR),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_enter_pin1),
};
// Used when neither 2 nor 1 tries are reported; no count is written for the message.
const t_mcc mcc_acc_disp_pin1_try_again[] = {
    Report(TX_SEC_FAILED_RETRY, REPORT_ERROR),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_enter_pin1),
};

// ---------------------------------------------------------------- PUK1

const t_mcc mcc_acc_disp_pin1_blocked[] = {
    Report(TX_SEC_PIN_BLOCKED, REPORT_WARNING),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_unblock_pin1),
};
// A PUK needs eight characters: seven branch to the warning, eight go on. The PUK isn't sent yet,
// only saved as the old code, because the unblocking request is made after the new PIN has been
// typed twice.
const t_mcc mcc_acc_unblock_pin1[] = {
    LockFlag(true, LOCK_PUK),
    ACC_PROMPT(TX_SEC_PIN_CHECK, TX_SEC_ENTER_PUK, ED_PWD_PUK1, CODE_PUK1),
    I(MCC_IF, SG_ACC, 34, 1, 0, mcc_acc_puk1_short),
    I(MCC_TASK, SG_SEC, 15),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_SAVE_OLD),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_unblock_pin1_new),
};
// Nothing has been sent to the card at this point, so a short PUK uses up no try. An emergency
// number typed instead leads to the call.
const t_mcc mcc_acc_puk1_short[] = {
    I(MCC_IF, SG_ACC, 42, 0, 0, mcc_acc_sos_by_number),
    I(MCC_TASK, SG_SEC, 31),
    Report(TX_SEC_PUK_TOO_SHORT, REPORT_WARNING),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_unblock_pin1),
};
// The first entry of the new PIN is saved for comparison with the confirmation. Only the length is
// tested here: fewer than four characters go back to this prompt.
const t_mcc mcc_acc_unblock_pin1_new[] = {
    LockFlag(true, LOCK_NEW_PIN),
    ACC_PROMPT(TX_SEC_PIN_CHECK, TX_SEC_ENTER_NEW_PIN, ED_PWD_PIN1, CODE_PIN1_NEW),
    I(MCC_IF, SG_ACC, 32, 1, 0, mcc_acc_pin1_new_short),
    I(MCC_TASK, SG_SEC, 12),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_SAVE_NEW1),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_unblock_pin1_cnf),
};
// Goes back to the new PIN and not to the PUK, which was accepted by length and saved one prompt
// earlier.
const t_mcc mcc_acc_pin1_new_short[] = {
    I(MCC_IF, SG_ACC, 42, 0, 0, mcc_acc_sos_by_number),
    Report(TX_SEC_PIN_TOO_SHORT, REPORT_WARNING),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_unblock_pin1_new),
};
// The two entries of the new PIN are compared before the unblocking request goes out, so a
// mismatch costs no PUK try. The request is made through the editor module, but its answer is
// taken by the security module's MCC_RP row, which is why the two are separate rows. Only a good
// answer clears the three prompt flags and moves on to the end of the code check.
const t_mcc mcc_acc_unblock_pin1_cnf[] = {
    LockFlag(true, LOCK_CONFIRM),
    ACC_PROMPT(TX_SEC_PIN_CHECK, TX_SEC_CONFIRM_NEW_PIN, ED_PWD_PIN1, CODE_PIN2_NEW),
    I(MCC_IF, SG_ACC, 32, 1, 0, mcc_acc_pin1_cnf_short),
    I(MCC_BSRP, SG_ED, ED_REQ_ACTION, EDP_SAVE_NEW2),
    I(MCC_IF, SG_SEC, 24, 1, 0, mcc_acc_pin1_mismatch),
    I(MCC_BS, SG_ED, ED_REQ_ACTION, EDP_UNBLOCK_PUK_1),
    I(MCC_RP, SG_SEC, 2, 0, 0, mcc_acc_unblock_pin1_err),
    LockFlag(false, LOCK_PUK | LOCK_NEW_PIN | LOCK_CONFIRM),
    I(MCC_TASK, SG_ACC, 18, 1),
    I(MCC_STATE, MMI_STATE_WAIT),
    Report(TX_SEC_PIN_UNBLOCKED),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_pin_status_ind2),
};
// Repeats the confirmation alone; the first entry of the new PIN remains saved.
const t_mcc mcc_acc_pin1_cnf_short[] = {
    I(MCC_IF, SG_ACC, 42, 0, 0, mcc_acc_sos_by_number),
    Report(TX_SEC_PIN_TOO_SHORT, REPORT_WARNING),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_unblock_pin1_cnf),
};
// It can't be told which of the two entries was mistyped, so the new PIN is asked for again from
// its first entry. The PUK is not asked again.
const t_mcc mcc_acc_pin1_mismatch[] = {
    Report(TX_SEC_MISMATCH, REPORT_WARNING),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_unblock_pin1_new),
};
// A refused PUK may have been the last try, so a blocked PUK1 is looked for before the message.
// Otherwise everything starts over at the PUK prompt, and the new PIN has to be typed again as
// well.
const t_mcc mcc_acc_unblock_pin1_err[] = {
    I(MCC_TASK, SG_SEC, 31),
    I(MCC_IF, SG_ACC, 1, SEC_BLOCKED, 0, mcc_sec_disp_puk1_blocked),
    Report(TX_SEC_WRONG_PUK, REPORT_ERROR),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_unblock_pin1),
};
// Sets reason and state, then goes straight into the failure script, where condition 10 matches
// reason 6 and reports it.
const t_mcc mcc_acc_disp_puk1_undefined[] = {
    I(MCC_TASK, SG_ACC, 1, ACC_FAIL_PUK_UNDEFINED),
    I(MCC_STATE, MMI_STATE_FAILURE),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_state_failure),
};

// ---------------------------------------------------------------- after the codes

const t_mcc mcc_acc_pin_status_ind2[] = {
    I(MCC_EDIT_END),
    I(MCC_EBUF, 0),
    I(MCC_STATE, MMI_STATE_WAIT),
    LockFlag(false, LOCK_PIN),
    I(MCC_TASK, SG_ACC, 18, 1),
    I(MCC_IF, SG_ACC, 15, 0, 0, mcc_acc_display_greeting),
    I(MCC_EXIT),
};

// The greeting until its timer, then the end of the start-up.
const t_mcc mcc_acc_display_greeting[] = {
    I(MCC_IF, SG_ACC, 37, 0, 0, mcc_acc_exit),
    I(MCC_IF, SG_ACC, 36, 1, 0, mcc_acc_exit),
    I(MCC_TASK, SG_ACC, 15, 1),
    I(MCC_TASK, SG_ACC, 18, 0),
    I(MCC_USER_EVENT_START),
    I(MCC_USER_TIMER, UOP_GO, TIMER_HIGH, TIMER_INIT_DELAY_LOW, 0, mcc_acc_greeting_end),
    I(MCC_USER_EVENT_WAIT, UOP_DEFER),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_greeting_end),
};
// Reached from the timer or from the polling script below. Condition 38 holds the end back while
// the power-on timer runs, then marks the greeting as ended. The operational state is set before
// the PUK2 and PIN2 statuses are called for, and the idle screen comes last.
const t_mcc mcc_acc_greeting_end[] = {
    I(MCC_IF, SG_ACC, 38, 0, 0, mcc_acc_greeting_wait),
    I(MCC_STATE, MMI_STATE_OPERATIONAL),
    I(MCC_CALL, 0, 0, 0, 0, mcc_sec_puk2_status),
    I(MCC_CALL, 0, 0, 0, 0, mcc_sec_pin2_status),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_lk_idle_screen),
};
// Polls: after each delay the condition in mcc_acc_greeting_end is asked again, so the two scripts
// circle until the power-on timer is over.
const t_mcc mcc_acc_greeting_wait[] = {
    I(MCC_DELAY, 0, 500),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_greeting_end),
};

// Task 16 moves GreetingEndId to 2 before the name is drawn; the display task then starts the
// shorter name timer of 109 ticks.
const t_mcc mcc_acc_display_SPN[] = {I(MCC_TASK, SG_ACC, 16), I(MCC_TASK, SG_ACC, 15, 2), I(MCC_EXIT)};
// Value 3 selects the operator name, which also sets gv_DisplayOns; the timer is the same as for
// the name above.
const t_mcc mcc_acc_display_ONS[] = {I(MCC_TASK, SG_ACC, 16), I(MCC_TASK, SG_ACC, 15, 3), I(MCC_EXIT)};

// ---------------------------------------------------------------- failure state

const t_mcc mcc_acc_state_failure[] = {
    I(MCC_IF, SG_ACC, 10, ACC_FAIL_SIM_CRASH, 0, mcc_acc_disp_sim_crash),
    I(MCC_IF, SG_ACC, 10, ACC_FAIL_IMEI, 0, mcc_acc_disp_imei_corrupted),
    I(MCC_IF, SG_ACC, 10, ACC_FAIL_SIM_OUT, 0, mcc_acc_disp_sim_out),
    I(MCC_IF, SG_ACC, 10, ACC_FAIL_PUK_BLOCKED, 0, mcc_sec_disp_failure_state),
    I(MCC_IF, SG_ACC, 10, ACC_FAIL_PUK_UNDEFINED, 0, mcc_acc_disp_puk_undefined_screen),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_failure_default),
};
// While the power-on timer runs this leaves without drawing anything, so the screen depends on the
// failure script being run again later.
const t_mcc mcc_acc_disp_sim_crash[] = {
    I(MCC_IF, SG_ACC, 38, 0, 0, mcc_acc_exit),
    I(MCC_SCREEN_NOSIM, 0, TX_SEC_SIM_CRASH),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_failure_wait),
};
// Waits for the power-on timer like the crash screen, but asks for a card. Condition 10 compares
// gv_FailureStatus itself, so the two reasons stay apart here, although Acc_CheckFailureStatus
// gives both as a crash.
const t_mcc mcc_acc_disp_sim_out[] = {
    I(MCC_IF, SG_ACC, 38, 0, 0, mcc_acc_exit),
    I(MCC_SCREEN_NOSIM, 0, TX_SEC_INSERT_SIM),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_failure_wait),
};
// Drawn at once: unlike the two SIM screens it does not ask for the power-on timer.
const t_mcc mcc_acc_disp_imei_corrupted[] = {
    I(MCC_SCREEN_NOSIM, 0, TX_SEC_IMEI_CORRUPT),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_failure_wait),
};
// Shown for reason 6, also without waiting for the power-on timer.
const t_mcc mcc_acc_disp_puk_undefined_screen[] = {
    I(MCC_SCREEN_NOSIM, 0, TX_SEC_PUK_UNDEFINED),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_failure_wait),
};
// Catches reasons that none of the rows matched, such as 0. As condition 10 reports only on a
// match, nothing is sent to the other processor in this case.
const t_mcc mcc_acc_failure_default[] = {
    I(MCC_SCREEN_NOSIM, 0, TX_FAILURE_STATE),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_failure_wait),
};
// Only an emergency call is offered: the left soft key. The screen stays
// without a script, so the framework's failure keys take the soft key and
// the digits (the emergency dial editor); the idle selection draws it again.
const t_mcc mcc_acc_failure_wait[] = {
    I(MCC_SKDISPLAY, SG_ACC, 0, SK_SEC_SOS, 0, nullptr, 1),
    I(MCC_EXIT),
};

// ---------------------------------------------------------------- emergency calls

const t_mcc mcc_acc_sos_by_number[] = {
    I(MCC_TASK, SG_CALL, CALL_TASK_SOS_ENTRY, 0),
    I(MCC_TASK, SG_ACC, 24, 0),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_sos),
};
// Value 1 makes task 24 take the preset text instead of edit-buffer entry 1. A half-typed PIN or
// password in the prompt is therefore not mistaken for the number to call. The number must be set
// before mcc_acc_sos, whose first row shows it for confirmation.
const t_mcc mcc_acc_sos_by_softkey[] = {
    I(MCC_TASK, SG_CALL, CALL_TASK_SOS_ENTRY, 1),
    I(MCC_TASK, SG_ACC, 24, 1),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_sos),
};
// Takes the same steps as the soft key, so the preset number is used and the user still has to
// confirm the call.
const t_mcc mcc_acc_sos_at[] = {
    I(MCC_TASK, SG_CALL, CALL_TASK_SOS_ENTRY, 1),
    I(MCC_TASK, SG_ACC, 24, 1),
    I(MCC_TRANSF, 0, 0, 0, 0, mcc_acc_sos),
};
// The number to confirm; the call keys set the call up, the others leave.
const t_mcc mcc_acc_sos[] = {
    I(MCC_TASK, SG_ACC, 0),
    I(MCC_CONFIRM, SG_ACC, SK_SEC_CALL, SK_SEC_EXIT, EDIT_BUFFER_TEXT, nullptr, SOS_KEYS),
    I(MCC_IP, SG_ED, ED_IP_KEY),
    I(MCC_IF, SG_ED, ED_IF_KEY, KEY_LSOFT, 0, mcc_call_mo_setup_sos),
    I(MCC_IF, SG_ED, ED_IF_KEY, KEY_INT, 0, mcc_call_mo_setup_sos),
    I(MCC_IF, SG_ED, ED_IF_KEY, KEY_SEND, 0, mcc_call_mo_setup_sos),
    I(MCC_EXIT),
};
