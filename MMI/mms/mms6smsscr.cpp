// Entries of the SMS module's screens into the MMS editor: a number cut
// out of a message (the call log's entry: the number is the edit buffer's
// first entry) and a cut e-mail address (the editor's mode by the SMS
// module's extraction mark, which is cleared once the mode is set).
#include "look.h"
#include "mmshook.h"
#include "mmsreply.h"
#include "mmstask.h"

namespace {

constexpr t_mcc Task(u16 code, u16 a3 = 0) { return {MCC_TASK, SG_MMS, code, a3, 0, nullptr, 0}; }
constexpr t_mcc Transf(const t_mcc* link) { return {MCC_TRANSF, 0, 0, 0, 0, link, 0}; }
constexpr t_mcc k_ExtractDone = {MCC_SMS_EXTRACT_EMAIL_EXIT, 0, 0, 0, 0, nullptr, 0};
// Where the editor was opened from: the call log, an SMS's address.
enum : u16 { WRITE_RETURN_CALL_LOG = 10, WRITE_RETURN_SMS = 12 };

}  // namespace

extern const t_mcc mcc_mms_menu_write_init[];
extern const t_mcc mcc_mms_call_log_option_send_mms[], mcc_mms_call_log_option_send_msg_mms[],
    mcc_mms_menu_msgbox_option_cut_address_options_cut_email_send_multimedia_msg[];

const t_mcc mcc_mms_call_log_option_send_mms[] = {
    Task(TASK_MMS_WRITE_MMS_RETURN, WRITE_RETURN_CALL_LOG),
    Task(TASK_MMS_EDIT_MODE, MMS_EDITOR_CALL_LOG),
    Transf(mcc_mms_menu_write_init),
};
const t_mcc mcc_mms_call_log_option_send_msg_mms[] = {Transf(mcc_mms_call_log_option_send_mms)};
const t_mcc mcc_mms_menu_msgbox_option_cut_address_options_cut_email_send_multimedia_msg[] = {
    Task(TASK_MMS_WRITE_MMS_RETURN, WRITE_RETURN_SMS),
    Task(TASK_MMS_EDIT_MODE_CUT_ADDRESS, 1),
    k_ExtractDone,
    Transf(mcc_mms_menu_write_init),
};
