// Scripts that hand a text of this module to the MMS editor: a preset
// message sent as a multimedia message.
#include "sms7scr.h"

using namespace smsscr;

extern const t_mcc mcc_sms_preset_msg_empty[], mcc_sms_preset_msg_list_for_edit[],
    mcc_mms_menu_write_message_into_mms_message[];
extern const t_mcc mcc_sms_preset_msg_send_mms_check[], mcc_sms_preset_msg_send_mms[],
    mcc_sms_preset_msg_mms_memory_full[], mcc_sms_preset_msg_send_mms_check_privacy[],
    mcc_sms_preset_msg_send_mms_privacy[], mcc_sec_privacy_enter_pw[];

namespace {

// The MMS module's store full (its condition 77).
constexpr t_mcc MmsFull(const t_mcc* link) { return {MCC_IF, SG_MMS, 77, 1, 0, link, 0}; }
// The settings module's privacy test of messages (18 with 128); the
// security module's origin step (36): a correct password goes on at the
// preset's multimedia road (origin 45).
constexpr t_mcc MessagesPrivate(const t_mcc* link) { return {MCC_IF, SG_SET, 18, 128, 0, link, 0}; }
constexpr t_mcc PrivacyOrigin(u16 origin) { return {MCC_TASK, SG_SEC, 36, origin, 0, nullptr, 0}; }
enum : u16 { PRIVACY_PRESET_MMS = 45 };

}  // namespace

// A blank text: "Empty"; private messages: the password first; a full MMS
// store: "MMS memory full", back to the preset list.
SMS_SCRIPT(mcc_sms_preset_msg_send_mms_check) = {
    If(IF_SMS_CHECK_PRESET_EMPTY, 1, mcc_sms_preset_msg_send_mms_check_privacy),
    Transf(mcc_sms_preset_msg_empty),
};
SMS_SCRIPT(mcc_sms_preset_msg_send_mms_check_privacy) = {
    MessagesPrivate(mcc_sms_preset_msg_send_mms_privacy),
    Transf(mcc_sms_preset_msg_send_mms),
};
SMS_SCRIPT(mcc_sms_preset_msg_send_mms_privacy) = {PrivacyOrigin(PRIVACY_PRESET_MMS),
                                                   Transf(mcc_sec_privacy_enter_pw)};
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
