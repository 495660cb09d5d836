// Scripts of the sending screen's recipient name: before each recipient's
// first part its number is named by the phonebook (the cards, then the
// SIM); the sending screen shows the name, or the number when no entry
// holds it.
#include "sms7scr.h"
#include "smssend.h"

using namespace smsscr;

extern const t_mcc mcc_dir_flash_search_name_for_sms[], mcc_sms_dir_search_for_display_sms_sending[];

// The first recipient of a send.
SMS_SCRIPT(mcc_sms_dir_search_for_display_sms_send) = {Transf(mcc_sms_dir_search_for_display_sms_sending)};
// The recipient being sent to now (the next one of several). The
// phonebook is asked once the supervisor's service is ready (the SIM's
// start over, its lists readable); before, the number is shown.
SMS_SCRIPT(mcc_sms_dir_search_for_display_sms_sending) = {
    Task(TASK_SMS_SEND_NAME_SEARCH),
    IfCall(IF_SMS_INIT_END, 1, mcc_dir_flash_search_name_for_sms),
    Task(TASK_SMS_SEND_NAME_PUT),
    Return(),
};

bool sms7_LastTask(u16 vp_Code) {
  switch (vp_Code) {
    case TASK_SMS_SEND_NAME_SEARCH: sms4_SendNameSearch(); return true;
    case TASK_SMS_SEND_NAME_PUT: sms4_SendNamePut(); return true;
    default: return false;
  }
}
