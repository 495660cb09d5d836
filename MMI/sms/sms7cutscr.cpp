// Scripts of the cut-address list beyond its numbers' first options: a
// number or an e-mail address sent a multimedia message, a URL opened in
// the browser or kept as a bookmark, the class-0 message's own list, and
// the callback URL's road to the browser.
#include "sms7scr.h"

using namespace smsscr;

extern const t_mcc mcc_sms_cut_email_save_phonebook_menu[];
extern const t_mcc mcc_sms_present_ebuf2_getkey[], mcc_sms_class_0_display[],
    mcc_sms_cut_address_keys[], mcc_sms_cut_number_redraw[], mcc_sms_cutnum_menu_send[], mcc_sms_cut_number_call[],
    mcc_sms_disp_address_not_found[];
extern const t_mcc mcc_sec_privacy_enter_pw[], mcc_sec_privacy_enter_pw_from_sms_email_mms[],
    mcc_mms_call_log_option_send_mms[], mcc_mms_menu_msgbox_option_cut_address_options_cut_email_send_multimedia_msg[];
extern const t_mcc mcc_sms_cut_url[], mcc_sms_wap_go_to_url[], mcc_sms_wap_bookmark[], mcc_sms_cut_url_wap[],
    mcc_sms_callback_url_not_connect[], mcc_sms_cut_email[], mcc_sms_cut_email_send[], mcc_sms_cut_email_mms_send[],
    mcc_sms_cut_email_mms_send_before[], mcc_sms_email_mms_send_check_privacy[],
    mcc_sms_menu_cut_email_from_sms_cb_send_multimedia_msg_return_when_mem_full[],
    mcc_sms_cutnum_menu_send_mms[], mcc_sms_cutnum_send_mms_check_privacy[], mcc_sms_cutnum_send_mms_privacy[],
    mcc_sms_reject_from_cut_email[],
    mcc_sms_class0_cut_number_list[], mcc_sms_class0_cutnumber[], mcc_sms_callback_url_to_wap[],
    mcc_sms_cannot_cburl[], mcc_sms_bookmarks_full[];

namespace {

// The settings module's privacy test of messages (18 with 128); the
// security module's origin step (36): a correct password goes on at the
// number's multimedia road (origin 19; the e-mail's, 18, is the security
// module's own origin script).
constexpr t_mcc MessagesPrivate(const t_mcc* link) { return {MCC_IF, SG_SET, 18, 128, 0, link, 0}; }
constexpr t_mcc PrivacyOrigin(u16 origin) { return {MCC_TASK, SG_SEC, 36, origin, 0, nullptr, 0}; }
enum : u16 { PRIVACY_CUT_NUMBER_MMS = 19 };
// The MMS module's store full (its condition 77).
constexpr t_mcc MmsFull(const t_mcc* link) { return {MCC_IF, SG_MMS, 77, 1, 0, link, 0}; }
constexpr t_mcc SmsExtractEmail(bool on) {
  return {static_cast<u8>(on ? MCC_SMS_EXTRACT_EMAIL : MCC_SMS_EXTRACT_EMAIL_EXIT), 0, 0, 0, 0, nullptr, 0};
}
constexpr t_mcc BrowserStart() { return {MCC_WAP_START, 0, 0, 0, 0, nullptr, 0}; }

}  // namespace

// ---------------------------------------------------------------- numbers

// A number's options: a short message, a multimedia message, a call.
SMS_SCRIPT(mcc_sms_cut_number) = {
    Menu(4, 3, TX_SMS_CUTNUM_SEND),
    Item(MCC_NAVIGSA, TX_SMS_CUTNUM_SEND, mcc_sms_cutnum_menu_send),
    Item(MCC_NAVIGA, TX_SMS_CUTNUM_SEND_MMS, mcc_sms_cutnum_send_mms_check_privacy),
    Item(MCC_NAVIGEA, TX_SMS_CUTNUM_CALL, mcc_sms_cut_number_call),
    Transf(mcc_sms_cut_number_redraw),
};
SMS_SCRIPT(mcc_sms_cutnum_send_mms_check_privacy) = {
    MessagesPrivate(mcc_sms_cutnum_send_mms_privacy),
    Transf(mcc_sms_cutnum_menu_send_mms),
};
SMS_SCRIPT(mcc_sms_cutnum_send_mms_privacy) = {PrivacyOrigin(PRIVACY_CUT_NUMBER_MMS), Transf(mcc_sec_privacy_enter_pw)};
// The MMS editor with the number as its first recipient (the edit
// buffer's first entry); a full store goes back to the list.
SMS_SCRIPT(mcc_sms_cutnum_menu_send_mms) = {
    MmsFull(mcc_sms_menu_cut_email_from_sms_cb_send_multimedia_msg_return_when_mem_full),
    Task(TASK_SMS_INSERT_CUT_NUMBER),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    Transf(mcc_mms_call_log_option_send_mms),
};

// ---------------------------------------------------------------- e-mail addresses

// Select on an address: it is kept for the phonebook, then its options.
SMS_SCRIPT(mcc_sms_cut_email_send) = {
    Task(TASK_SMS_CUT_ADDRESS_EMAIL_SETTING),
    Transf(mcc_sms_cut_email),
};
SMS_SCRIPT(mcc_sms_cut_email) = {
    Menu(4, 2, TX_SMS_CUTMAIL_SEND_MMS),
    Item(MCC_NAVIGSA, TX_SMS_CUTMAIL_SEND_MMS, mcc_sms_cut_email_mms_send_before),
    Item(MCC_NAVIGEA, TX_SMS_CUTMAIL_SAVE_PB, mcc_sms_cut_email_save_phonebook_menu),
    Transf(mcc_sms_cut_number_redraw),
};
// The call key on an address: it cannot be called.
SMS_SCRIPT(mcc_sms_reject_from_cut_email) = {
    Task(TASK_SMS_CUTEMAIL_REJECT_OTHER, 1),
    Report(TX_SMS_NOT_ALLOWED, REPORT_WARNING),
    Task(TASK_SMS_CUTEMAIL_REJECT_OTHER, 0),
    Transf(mcc_sms_cut_number_redraw),
};
SMS_SCRIPT(mcc_sms_cut_email_mms_send_before) = {
    MmsFull(mcc_sms_menu_cut_email_from_sms_cb_send_multimedia_msg_return_when_mem_full),
    Transf(mcc_sms_email_mms_send_check_privacy),
};
SMS_SCRIPT(mcc_sms_email_mms_send_check_privacy) = {
    MessagesPrivate(mcc_sec_privacy_enter_pw_from_sms_email_mms),
    Transf(mcc_sms_cut_email_mms_send),
};
// The MMS editor with the address as its recipient (the edit buffer's
// first entry, the module's extraction mark set for the editor's mode).
SMS_SCRIPT(mcc_sms_cut_email_mms_send) = {
    Task(TASK_SMS_CUT_EMAIL_TO_EBUF),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    SmsExtractEmail(true),
    Transf(mcc_mms_menu_msgbox_option_cut_address_options_cut_email_send_multimedia_msg),
};
SMS_SCRIPT(mcc_sms_menu_cut_email_from_sms_cb_send_multimedia_msg_return_when_mem_full) = {
    Report(TX_SMS_MMS_MEMORY_FULL, REPORT_WARNING),
    Transf(mcc_sms_cut_number_redraw),
};
// ---------------------------------------------------------------- URLs

SMS_SCRIPT(mcc_sms_cut_url) = {
    Menu(4, 2, TX_SMS_CUTURL_GO),
    Item(MCC_NAVIGSA, TX_SMS_CUTURL_GO, mcc_sms_wap_go_to_url),
    Item(MCC_NAVIGEA, TX_SMS_CUTURL_BOOKMARK, mcc_sms_wap_bookmark),
    Transf(mcc_sms_cut_number_redraw),
};
// The browser does not start during a call.
SMS_SCRIPT(mcc_sms_wap_go_to_url) = {
    If(IF_SMS_CUT_URL_COUNT_VOICECALL, 1, mcc_sms_callback_url_not_connect),
    Transf(mcc_sms_cut_url_wap),
};
// The address (with "http://" unless it has a scheme) in the edit buffer,
// then the browser's start: the routing gives it every message.
SMS_SCRIPT(mcc_sms_cut_url_wap) = {
    Task(TASK_SMS_SAVE_URL_EBUF),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    BrowserStart(),
    Exit(),
};
// Back to the cut list, or without one (the callback URL's road) to the
// message.
SMS_SCRIPT(mcc_sms_callback_url_not_connect) = {
    Report(TX_SMS_NOT_IN_CALL, REPORT_WARNING),
    If(IF_SMS_CUT_ADDRESS_COUNT, 0, mcc_sms_present_ebuf2_getkey),
    Transf(mcc_sms_cut_number_redraw),
};
// Kept as a bookmark in the first free entry; ten held: "Bookmarks full".
SMS_SCRIPT(mcc_sms_wap_bookmark) = {
    Task(TASK_SMS_SAVE_BOOKMARK),
    Task(TASK_SMS_BOOKMARK_SAVE),
    If(IF_SMS_BOOKMARK_NOT_SAVED, 1, mcc_sms_bookmarks_full),
    Report(TX_SMS_SAVED),
    Transf(mcc_sms_cut_number_redraw),
};
SMS_SCRIPT(mcc_sms_bookmarks_full) = {Report(TX_SMS_BOOKMARKS_FULL, REPORT_WARNING), Transf(mcc_sms_cut_number_redraw)};

// ---------------------------------------------------------------- the class-0 message

// The class-0 message's addresses: the same list and options; back is the
// message on the idle screen.
SMS_SCRIPT(mcc_sms_class0_cut_number_list) = {
    Task(TASK_SMS_SET_FLAG_CLASS0, 1),
    Task(TASK_SMS_CREATE_MENU, SMS_MENU_CUT_ADDRESS, 1),
    If(IF_SMS_CUT_ADDRESS_COUNT, 0, mcc_sms_disp_address_not_found),
    Transf(mcc_sms_cut_address_keys),
};
SMS_SCRIPT(mcc_sms_class0_cutnumber) = {
    Task(TASK_SMS_SET_FLAG_CLASS0, 0),
    Task(TASK_SMS_RESET_EXTRACT_BUFFER_FOR_CUT_ADDR),
    Transf(mcc_sms_class_0_display),
};

// ---------------------------------------------------------------- callback URL

// Select on a callback-URL message: its address to the browser, unless it
// has expired or a call is in progress.
SMS_SCRIPT(mcc_sms_callback_url_to_wap) = {
    Task(TASK_SMS_RESET_EXTRACT_BUFFER_FOR_CUT_ADDR),
    If(IF_SMS_CBURL_EXPIRED, 1, mcc_sms_cannot_cburl),
    If(IF_SMS_CUT_URL_COUNT_VOICECALL, 1, mcc_sms_callback_url_not_connect),
    Task(TASK_SMS_CBURL_TO_EBUF),
    Task(TASK_SMS_BNX_POST_EVT, SMS_EVT_LEAVE),
    BrowserStart(),
    Exit(),
};
SMS_SCRIPT(mcc_sms_cannot_cburl) = {Report(TX_SMS_EXPIRED, REPORT_WARNING), Transf(mcc_sms_present_ebuf2_getkey)};
