// Scripts that hand a text of this module to the MMS editor: a preset
// message sent as a multimedia message.
#include "sms7scr.h"

using namespace smsscr;

extern const t_mcc mcc_sms_preset_msg_empty[], mcc_sms_preset_msg_list_for_edit[],
    mcc_mms_menu_write_message_into_mms_message[];
extern const t_mcc mcc_sms_preset_msg_send_mms_check[], mcc_sms_preset_msg_send_mms[],
    mcc_sms_preset_msg_mms_memory_full[];

namespace {

// The MMS module's store full (its condition 77).
constexpr t_mcc MmsFull(const t_mcc* link) { return {MCC_IF, SG_MMS, 77, 1, 0, link, 0}; }

}  // namespace

// A blank text: "Empty"; a full MMS store: "MMS memory full", both back to
// the preset list.
SMS_SCRIPT(mcc_sms_preset_msg_send_mms_check) = {
    If(IF_SMS_CHECK_PRESET_EMPTY, 1, mcc_sms_preset_msg_send_mms),
    Transf(mcc_sms_preset_msg_empty),
};
// The text handed to the MMS editor, which begins a message on it.
SMS_SCRIPT(mcc_sms_preset_msg_send_mms) = {
    MmsFull(mcc_sms_preset_msg_mms_memory_full),
    Task(TASK_SMS_PRESET, SMS_PRESET_MMS),
    Transf(mcc_mms_menu_write_message_into_mms_message),
};
SMS_SCRIPT(mcc_sms_preset_msg_mms_memory_full) = {
    Report(TX_SMS_MMS_MEMORY_FULL, REPORT_WARNING),
    Transf(mcc_sms_preset_msg_list_for_edit),
};
