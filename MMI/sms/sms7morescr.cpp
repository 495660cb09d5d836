// Scripts of the writing, sending and receiving roads beside the main
// ones: "Message too long" once an object made the message pass its 12
// parts, the send's user waits cleared so that no stored one comes back
// over a new send, the SIM filled by a received message.
#include "sms7scr.h"

using namespace smsscr;

extern const t_mcc mcc_sms_text_editor[];
extern const t_mcc mcc_sms_object_size_check[], mcc_sms_display_report_msg_too_long[],
    mcc_sms_msg_too_long_editor_back[], mcc_sms_clear_userwait_ctx_sending[], mcc_sms_clear_userwait_ctx_fail_retry[],
    mcc_sms_clear_userwait_ctx_fail_barred[], mcc_sms_clear_userwait_ctx_fail_sca[],
    mcc_sms_disp_card_memory_full_popup[];

// ---------------------------------------------------------------- an object too many

// An object in: past 12 parts it goes out again, "Message too long".
SMS_SCRIPT(mcc_sms_object_size_check) = {
    Task(TASK_SMS_OBJECT_SIZE_CHECK),
    If(IF_SMS_WRITE_SIZE_OVER, 1, mcc_sms_display_report_msg_too_long),
    Transf(mcc_sms_text_editor),
};
SMS_SCRIPT(mcc_sms_display_report_msg_too_long) = {Report(TX_SMS_TOO_LONG, REPORT_WARNING),
                                                   Transf(mcc_sms_msg_too_long_editor_back)};
SMS_SCRIPT(mcc_sms_msg_too_long_editor_back) = {Transf(mcc_sms_text_editor)};

// ---------------------------------------------------------------- the send's user waits

SMS_SCRIPT(mcc_sms_clear_userwait_ctx_sending) = {Task(TASK_SMS_CLEAR_USERWAIT_CTX, USER_WAIT_SMS_SENDING), Return()};
SMS_SCRIPT(mcc_sms_clear_userwait_ctx_fail_retry) = {Task(TASK_SMS_CLEAR_USERWAIT_CTX, USER_WAIT_SMS_FAIL_RETRY),
                                                     Return()};
SMS_SCRIPT(mcc_sms_clear_userwait_ctx_fail_barred) = {Task(TASK_SMS_CLEAR_USERWAIT_CTX, USER_WAIT_SMS_FAIL_BARRED),
                                                      Return()};
SMS_SCRIPT(mcc_sms_clear_userwait_ctx_fail_sca) = {Task(TASK_SMS_CLEAR_USERWAIT_CTX, USER_WAIT_SMS_FAIL_SCA),
                                                   Return()};

// ---------------------------------------------------------------- receiving

SMS_SCRIPT(mcc_sms_disp_card_memory_full_popup) = {Report(TX_SMS_SIM_FULL_POPUP, REPORT_WARNING), Return()};
