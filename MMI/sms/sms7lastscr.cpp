// Scripts of the sending screen's recipient name: before each recipient's
// first part its number is named by the phonebook (the cards, then the
// SIM); the sending screen shows the name, or the number when no entry
// holds it. A cut e-mail address saved into the phonebook: a new card or a
// card chosen from the name list.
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

// ---------------------------------------------------------------- a cut e-mail address into the phonebook

namespace {
enum : u16 { TX_SMS_CUTMAIL_NEW_ENTRY = 4535, TX_SMS_CUTMAIL_EXISTED_ENTRY, TX_SMS_PHONE_MEMORY_FULL = 2844 };
// The phonebook's card store: its status (the card count), the full test
// at 300 cards.
enum : u16 { DIR_RQ_CARD_STATUS = 7, DIR_CARD_LIST = 5, DIR_IF_PHONE_FULL = 54 };
constexpr t_mcc DirBsrp(u16 code, u16 a3, const t_mcc* err) { return {MCC_BSRP, SG_DIR, code, a3, 0, err, 0}; }
}  // namespace

extern const t_mcc mcc_sms_cut_email[], mcc_sms_cut_number_redraw[], mcc_dir_not_init_error[],
    mcc_dir_flash_add_new_before_class_select_from_mms[], mcc_sms_cut_email_save_phonebook[],
    mcc_sms_cut_email_save_existed_phonebook[], mcc_sms_cut_email_save_phonebook_phone_mem_full[];

// "Save phonebook" of an address (kept by the address's select): a new
// card or one of the name list's.
SMS_SCRIPT(mcc_sms_cut_email_save_phonebook_menu) = {
    Menu(5, 2, TX_SMS_CUTMAIL_NEW_ENTRY),
    Item(MCC_NAVIGSA, TX_SMS_CUTMAIL_NEW_ENTRY, mcc_sms_cut_email_save_phonebook),
    Item(MCC_NAVIGEA, TX_SMS_CUTMAIL_EXISTED_ENTRY, mcc_sms_cut_email_save_existed_phonebook),
    Transf(mcc_sms_cut_email),
};
// A new card: not in a full phone memory (the cut list again); the
// phonebook's new card on the address, the message left.
SMS_SCRIPT(mcc_sms_cut_email_save_phonebook) = {
    DirBsrp(DIR_RQ_CARD_STATUS, DIR_CARD_LIST, mcc_dir_not_init_error),
    IfOf(SG_DIR, DIR_IF_PHONE_FULL, 0, mcc_sms_cut_email_save_phonebook_phone_mem_full),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    Transf(mcc_dir_flash_add_new_before_class_select_from_mms),
};
// A card of the name list (the phonebook's pick, its card saved with the
// address; back is this choice again).
extern const t_mcc mcc_dir_cut_adrs_save_existed_entry[];
SMS_SCRIPT(mcc_sms_cut_email_save_existed_phonebook) = {Transf(mcc_dir_cut_adrs_save_existed_entry)};
SMS_SCRIPT(mcc_sms_cut_email_save_phonebook_phone_mem_full) = {
    Report(TX_SMS_PHONE_MEMORY_FULL, REPORT_WARNING),
    Transf(mcc_sms_cut_number_redraw),
};

bool sms7_LastTask(u16 vp_Code) {
  switch (vp_Code) {
    case TASK_SMS_SEND_NAME_SEARCH: sms4_SendNameSearch(); return true;
    case TASK_SMS_SEND_NAME_PUT: sms4_SendNamePut(); return true;
    default: return false;
  }
}
