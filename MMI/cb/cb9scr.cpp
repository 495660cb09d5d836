// Scripts of the cell-broadcast module: the page and status indications,
// the area label, the Broadcast menu (reading, reception, channels,
// languages) and the message viewer.
#include "cbint.h"
#include "look.h"

namespace {
// The arguments fill t_mcc by position, so their order has to stay that of its members. What an
// operation doesn't use stays 0 or null.
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
constexpr t_mcc Task(u16 code, u16 a3 = 0, u16 a4 = 0) { return I(MCC_TASK, SG_CB, code, a3, a4); }
// The script goes on at the link when the condition gives a3, and doesn't come back. Otherwise the
// next instruction runs, so the order of several If lines decides which case wins.
constexpr t_mcc If(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_CB, code, a3, 0, link); }
// A condition that calls its link and comes back.
constexpr t_mcc IfCall(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_CB, code, a3, 1, link); }
constexpr t_mcc Ip(u16 code) { return I(MCC_IP, SG_CB, code); }
// A request and its reply (an error goes on at vp_Err); a request alone.
constexpr t_mcc Bsrp(u16 code, u16 a3, const t_mcc* vp_Err) { return I(MCC_BSRP, SG_CB, code, a3, 0, vp_Err); }
// There is no error link, so a script that uses this can't react to a refusal. The menu scripts
// use Bsrp where a setting may be stored only after the request has succeeded.
constexpr t_mcc Bs(u16 code, u16 a3) { return I(MCC_BS, SG_CB, code, a3); }
constexpr t_mcc Call(const t_mcc* link) { return I(MCC_CALL, 0, 0, 0, 0, link); }
constexpr t_mcc Transf(const t_mcc* link) { return I(MCC_TRANSF, 0, 0, 0, 0, link); }
constexpr t_mcc Return() { return I(MCC_RETURN); }
constexpr t_mcc Exit() { return I(MCC_EXIT); }
constexpr t_mcc RetMenu(u8 levels) { return I(MCC_RETMENU, levels); }
enum : u8 { REPORT_INFO = 1, REPORT_WARNING = 5, REPORT_ERROR = 6 };
constexpr t_mcc Report(u16 text, u8 type = REPORT_INFO) { return I(MCC_REPORT, type, 2, 0, text); }
// Text 0 names no fixed text. What is shown was left by the step before, such as a refused request
// or Task(10).
constexpr t_mcc ReportBuffer(u8 type = REPORT_ERROR) { return I(MCC_REPORT, type, 2, 0, 0); }
// A menu's item texts are the consecutive texts from its first.
constexpr t_mcc Menu(u16 level, u16 count, u16 first) {
  // For example Menu(2, 4, TX_READ) takes texts 242 to 245. The Item lines that follow must match
  // in number and order, or a line would run the script of another.
  return I(MCC_MENU, 0, first, count, static_cast<u16>(level | 0x0040));
}
constexpr t_mcc SettingMenu(u16 level, u16 count, u16 first) {
  return I(MCC_MENU, 0, first, count, static_cast<u16>(level | 0x0040 | 0x0010));
}
// The operation marks the place in the menu: MCC_NAVIGSA the first item, MCC_NAVIGA those between,
// MCC_NAVIGEA the last. Adding an item at either end means changing its neighbour's operation too.
constexpr t_mcc Item(u8 op, u16 text, const t_mcc* link) { return I(op, 0, 0, 0, 0, link, text); }
// The condition and its value tie the item to the setting it stands for, so the menu can tell
// which item is the current one. Used with SettingMenu.
constexpr t_mcc SetItem(u8 op, u16 cond, u16 value, u16 text, const t_mcc* link) {
  return I(op, SG_CB, cond, value, 0, link, text);
}
// A menu of the lines the module published (action 6), and what a chosen
// line runs.
constexpr u16 MENU_OWN_TEXTS = 0x0010;
// Count and first text stay 0, since the lines come from the module. They must be published before
// this runs, by Task(6, n) or, for addresses, by Task(9, 0) or Task(9, 5).
constexpr t_mcc DynMenu(u16 level) { return I(MCC_DYNMENU, SG_CB, 0, 0, static_cast<u16>(level | MENU_OWN_TEXTS)); }
constexpr t_mcc DynEnd() { return I(MCC_DYNMENU_INDICATOR); }
constexpr t_mcc OnLine(const t_mcc* link) { return I(MCC_NAVIGSD, SG_CB, 0, 0, 0, link); }
// Editors: a number, a name; the key that ended them and a branch on it.
enum : u16 { ED_NUMBER = 31, ED_NAME = 21 };
constexpr t_mcc Edit(u16 editor, u16 title) {
  return I(MCC_EDIT, SG_CB, editor, 0x0001 | 0x0002 | 0x0008 | 0x0100 | 0x0200, title);
}
// Has to stand after an editor, a viewer or a question and before the first OnKey, because the
// OnKey tests look at the key fetched here.
constexpr t_mcc TakeKey() { return I(MCC_IP, SG_ED, 3); }
// Jumps like If, without coming back. Keys that have no OnKey line fall through to the
// instructions after the last one, which act as the default.
constexpr t_mcc OnKey(u16 key, const t_mcc* link) { return I(MCC_IF, SG_ED, 1, key, 0, link); }
enum : u16 { K_BACK_HELD = 1, K_BACK = 2, K_UP = 4, K_DOWN = 5, K_SEND = 8, K_END = 9, K_SELECT = 14,
             K_BACK_SOFT = 15, K_INT = 18 };
enum : u16 { TASK_VIEW_SCROLL = 24 };
enum : u16 { SK_YES = 24, SK_NO = 25 };
constexpr u16 CONFIRM_KEYS = 0x0001 | 0x0002 | 0x0004 | 0x0100 | 0x0200;
constexpr t_mcc Confirm(u16 text) { return I(MCC_CONFIRM, SG_CB, SK_YES, SK_NO, text, nullptr, CONFIRM_KEYS); }
// The viewer's keys (the screen is drawn by action 19 or 21): SEND, END,
// CLEAR and the soft keys.
constexpr t_mcc Viewer() {
  // Only waits for a key and draws nothing, so a script can come back here after scrolling without
  // starting the text again from its top.
  return I(MCC_GETKEY, 0, 0, 0x0001 | 0x0002 | 0x0004 | 0x0008 | 0x0010 | 0x0020 | 0x0100 | 0x0200);
}
// Look flag word 1: 0x200000 the idle text is shown, 0x20 it needs the viewer.
constexpr t_mcc ShowIdleText() { return I(MCC_FLAG, 0, 1, 0x0020, 0); }
// a2 chooses between setting (1) and clearing (0). a3 is the upper half of the mask and a4 the
// lower: 0x0020 in a3 stands for 0x200000, in a4 for 0x20.
constexpr t_mcc ClearViewMark() { return I(MCC_FLAG, 0, 0, 0, 0x0020); }
// Clears 0x200000 and 0x20 together, so no viewer mark is left behind for a text that is gone.
constexpr t_mcc ClearIdleText() { return I(MCC_FLAG, 0, 0, 0x0020, 0x0020); }

// Texts.
enum : u16 {
  // Menus count on from their first text, so these runs must stay consecutive: 242 to 245, 248 and
  // 249, 258 to 265 (TX_ENGLISH + 1 to + 6 have no names of their own), 267 to 270, 528 and 529.
  TX_LIST_EMPTY = 213, TX_LIST_FULL = 214, TX_CHANNEL_ADDED = 236, TX_CHANNEL_DELETED = 237,
  TX_CHANNEL_CHANGED = 239, TX_READ = 242, TX_RECEIVE = 243, TX_CHANNEL = 244, TX_LANGUAGE = 245,
  TX_ARCHIVE = 248, TX_TEMPORARY = 249, TX_ENTER_CODE = 250, TX_ENTER_TITLE = 251, TX_DELETE_ALL_Q = 252,
  TX_DELETED = 254, TX_LANG_ALL = 258, TX_ENGLISH = 259, TX_CUT_ADDRESS = 267, TX_DELETE = 268, TX_DELETE_ALL = 269,
  TX_SAVE = 270, TX_MEMORY_FULL = 965, TX_SAVED = 1341, TX_NO_ADDRESS = 2286, TX_ALREADY_EXIST = 2357,
  TX_NOT_ALLOWED = 2475, TX_ON = 528, TX_OFF = 529, TX_DELETE_Q = 2627,
};
// Conditions and actions of the module.
enum : u16 {
  IF_LIST_AT_MAX = 1, IF_CLASS = 2, IF_RECEPTION_ON = 4, IF_OPERATION = 6, IF_ID_ACCEPTED = 7, IF_ALL_LINE = 8,
  IF_RECV_EMPTY = 10, IF_SAVED_EMPTY = 11, IF_NO_ADDRESS = 12, IF_ALL_CHANNELS = 13, IF_LANGUAGE_OK = 15,
  IF_ALLOWED = 16, IF_HZ_PAGE = 17, IF_HZ_LABEL = 18, IF_HZ_PRESENT = 19, IF_SAVE_FULL = 20, IF_COMPLETE = 21,
};
// Results of Task(15) for a chosen channel option. Editing has no value here:
// mcc_cb_channel_option takes it as what remains when none of these fits.
enum : u16 { OP_ADD = 0, OP_DELETE = 1, OP_ENABLE = 2, OP_DISABLE = 3 };
enum : u16 { RQ_LISTEN = 0, RQ_READ_FILTER = 1, RQ_SAVE_FILTER = 2 };
enum : u16 { LISTEN_STOP = 0, LISTEN_LIST = 1, LISTEN_ALL = 255 };
}  // namespace

// A const array at namespace scope would have internal linkage. The extern declaration before the
// definition makes the script visible to other source files.
#define CB_SCRIPT(name)      \
  extern const t_mcc name[]; \
  const t_mcc name[]

extern const t_mcc mcc_cb_exit[];

// ---------------------------------------------------------------- indications

CB_SCRIPT(mcc_cb_exit) = {Exit()};
// Reached by a jump from the page indication before reception is checked, so an area page is
// stored even with reception off, and the steps for the idle screen are skipped.
CB_SCRIPT(mcc_cb_store_hz_page) = {Ip(0), Exit()};
// Shared end of a new page and of the redisplay timer. Both have checked IF_COMPLETE before they
// jump here.
CB_SCRIPT(mcc_cb_show_idle) = {ShowIdleText(), ClearViewMark(), Exit()};
// Runs instead of the storing Ip(0) in the page script, so an ordinary page that still arrives
// with reception off is dropped and the network side is told to stop.
CB_SCRIPT(mcc_cb_reception_off) = {ClearIdleText(), Bs(RQ_LISTEN, LISTEN_STOP), Exit()};
// A page: area pages are only stored; with reception off listening stops;
// a complete message in an accepted language, not of class 3, goes to the
// idle screen.
CB_SCRIPT(mcc_cb_receive_msg_ind) = {
    Ip(4),
    If(IF_HZ_PAGE, 1, mcc_cb_store_hz_page),
    If(IF_RECEPTION_ON, 0, mcc_cb_reception_off),
    Ip(0),
    If(IF_LANGUAGE_OK, 0, mcc_cb_exit),
    If(IF_CLASS, 3, mcc_cb_exit),
    If(IF_COMPLETE, 1, mcc_cb_show_idle),
    Exit(),
};
CB_SCRIPT(mcc_cb_status_ind) = {Ip(1), Exit()};
// Task(23) comes first because IF_HZ_LABEL tests its outcome. Without a label the idle screen is
// left as it was. Reception isn't asked here, so a label is shown with it off too.
CB_SCRIPT(mcc_sms_cb_HZ_processing) = {
    Task(23), If(IF_HZ_LABEL, 0, mcc_cb_exit), ShowIdleText(), ClearViewMark(), Exit(),
};
// After a viewing: listening as the settings say, no answer awaited.
CB_SCRIPT(mcc_cb_listen_off_if_hz) = {If(IF_HZ_PRESENT, 0, mcc_cb_exit), Bs(RQ_LISTEN, LISTEN_STOP), Exit()};
CB_SCRIPT(mcc_cb_listen_all_nowait) = {Bs(RQ_LISTEN, LISTEN_ALL), Exit()};
// Reception is tested before the channels: when it is off, the all-channels flag must not start
// listening again. When it is on, the flag chooses between LISTEN_ALL and the channel list.
CB_SCRIPT(mcc_sms_cb_send_listen_req) = {
    If(IF_RECEPTION_ON, 0, mcc_cb_listen_off_if_hz),
    If(IF_ALL_CHANNELS, 1, mcc_cb_listen_all_nowait),
    Bs(RQ_LISTEN, LISTEN_LIST),
    Exit(),
};
CB_SCRIPT(mcc_sms_cb_clear_and_start_cb_redisplay_timer) = {ClearIdleText(), Exit()};
// The redisplay timer: a complete newest message back on the idle screen
// while reception is on.
CB_SCRIPT(mcc_sms_cb_redisplay) = {
    If(IF_RECEPTION_ON, 0, mcc_cb_exit), If(IF_COMPLETE, 1, mcc_cb_show_idle), Exit(),
};

// Shared steps: the idle text cleared unless an area page is current,
// listening renewed.
CB_SCRIPT(mcc_cb_clear_idle) = {ClearIdleText(), Return()};
// Entered by a jump from mcc_cb_renew_listen, not by a call, so its Return goes straight back to
// the script that called mcc_cb_renew_listen.
CB_SCRIPT(mcc_cb_renew_all) = {Bs(RQ_LISTEN, LISTEN_ALL), Return()};
// Ends in Return and is therefore entered with IfCall. The callers test IF_RECEPTION_ON first, as
// nothing here does. No answer is awaited, so the menu goes on at once.
CB_SCRIPT(mcc_cb_renew_listen) = {If(IF_ALL_CHANNELS, 1, mcc_cb_renew_all), Bs(RQ_LISTEN, LISTEN_LIST), Return()};

// ---------------------------------------------------------------- the Broadcast menu

extern const t_mcc mcc_sms_cb_menu_read[], mcc_sms_cb_menu_receive[], mcc_sms_cb_menu_channel[],
    mcc_sms_cb_menu_language[];

CB_SCRIPT(mcc_cb_not_allowed) = {Report(TX_NOT_ALLOWED, REPORT_WARNING), RetMenu(0)};
// Permission is checked before the menu is drawn, so a refused user sees only the warning. The
// item order follows the texts 242 to 245.
CB_SCRIPT(mcc_sms_cb_menu) = {
    If(IF_ALLOWED, 0, mcc_cb_not_allowed),
    Menu(2, 4, TX_READ),
    Item(MCC_NAVIGSA, TX_READ, mcc_sms_cb_menu_read),
    Item(MCC_NAVIGA, TX_RECEIVE, mcc_sms_cb_menu_receive),
    Item(MCC_NAVIGA, TX_CHANNEL, mcc_sms_cb_menu_channel),
    Item(MCC_NAVIGEA, TX_LANGUAGE, mcc_sms_cb_menu_language),
    RetMenu(1),
};

// ---- reception on and off
extern const t_mcc mcc_cb_receive_on[], mcc_cb_receive_off[];
// Reached before Task(13, 2, ...) has run, so after a refusal the stored reception setting is
// still the old one.
CB_SCRIPT(mcc_cb_request_refused) = {ReportBuffer(), RetMenu(1)};
// Task(12, n) loads a setting and Task(13, n, ...) stores it, with n 0 for languages, 1 for the
// all-channels flag, 2 for reception and 4 for the channel list. Loading comes first because both
// items test IF_RECEPTION_ON.
CB_SCRIPT(mcc_sms_cb_menu_receive) = {
    Task(12, 2),
    SettingMenu(3, 2, TX_ON),
    SetItem(MCC_ENAVIGSA, IF_RECEPTION_ON, 1, TX_ON, mcc_cb_receive_on),
    SetItem(MCC_ENAVIGEA, IF_RECEPTION_ON, 0, TX_OFF, mcc_cb_receive_off),
    RetMenu(1),
};
CB_SCRIPT(mcc_cb_send_listen_all) = {Bsrp(RQ_LISTEN, LISTEN_ALL, mcc_cb_request_refused), Task(13, 2, 1), RetMenu(1)};
// The request goes out before the setting is stored, so reception is recorded as on only once
// listening has been accepted. mcc_cb_send_listen_all does the same for all channels.
CB_SCRIPT(mcc_cb_receive_on) = {
    If(IF_ALL_CHANNELS, 1, mcc_cb_send_listen_all),
    Bsrp(RQ_LISTEN, LISTEN_LIST, mcc_cb_request_refused),
    Task(13, 2, 1),
    RetMenu(1),
};
// The idle text is cleared before the request, so it goes even if the request is refused. The
// setting changes to 0 only on success.
CB_SCRIPT(mcc_cb_receive_off) = {
    ClearIdleText(), Bsrp(RQ_LISTEN, LISTEN_STOP, mcc_cb_request_refused), Task(13, 2, 0), RetMenu(1),
};

// ---- languages: each entry toggles and is saved at once
extern const t_mcc mcc_cb_lang_0[], mcc_cb_lang_1[], mcc_cb_lang_2[], mcc_cb_lang_3[], mcc_cb_lang_4[],
    mcc_cb_lang_5[], mcc_cb_lang_6[], mcc_cb_lang_7[], mcc_cb_lang_shown[], mcc_cb_lang_done[];
// Loads the stored languages on entry only. The toggles go back to mcc_cb_lang_shown, which skips
// this load.
CB_SCRIPT(mcc_sms_cb_menu_language) = {Task(12, 0), Transf(mcc_cb_lang_shown)};
// Task(18) runs again for each drawing, so the menu follows the last toggle. Leaving the menu goes
// through mcc_cb_lang_done, not straight back, since listening may need renewing.
CB_SCRIPT(mcc_cb_lang_shown) = {
    Task(18),
    Menu(3, 8, TX_LANG_ALL),
    Item(MCC_NAVIGSA, TX_LANG_ALL, mcc_cb_lang_0),
    Item(MCC_NAVIGA, TX_ENGLISH, mcc_cb_lang_1),
    Item(MCC_NAVIGA, TX_ENGLISH + 1, mcc_cb_lang_2),
    Item(MCC_NAVIGA, TX_ENGLISH + 2, mcc_cb_lang_3),
    Item(MCC_NAVIGA, TX_ENGLISH + 3, mcc_cb_lang_4),
    Item(MCC_NAVIGA, TX_ENGLISH + 4, mcc_cb_lang_5),
    Item(MCC_NAVIGA, TX_ENGLISH + 5, mcc_cb_lang_6),
    Item(MCC_NAVIGEA, TX_ENGLISH + 6, mcc_cb_lang_7),
    Transf(mcc_cb_lang_done),
};
// Leaving keeps the toggles and renews listening when reception is on.
CB_SCRIPT(mcc_cb_lang_done) = {IfCall(IF_RECEPTION_ON, 1, mcc_cb_renew_listen), RetMenu(1)};
// The last number is the entry's place in the menu, with 0 for TX_LANG_ALL. Choosing text 261
// (TX_ENGLISH + 2), for example, runs mcc_cb_lang_3 and so Task(13, 0, 3), then the menu is drawn
// again.
CB_SCRIPT(mcc_cb_lang_0) = {Task(13, 0, 0), Transf(mcc_cb_lang_shown)};
CB_SCRIPT(mcc_cb_lang_1) = {Task(13, 0, 1), Transf(mcc_cb_lang_shown)};
CB_SCRIPT(mcc_cb_lang_2) = {Task(13, 0, 2), Transf(mcc_cb_lang_shown)};
CB_SCRIPT(mcc_cb_lang_3) = {Task(13, 0, 3), Transf(mcc_cb_lang_shown)};
CB_SCRIPT(mcc_cb_lang_4) = {Task(13, 0, 4), Transf(mcc_cb_lang_shown)};
CB_SCRIPT(mcc_cb_lang_5) = {Task(13, 0, 5), Transf(mcc_cb_lang_shown)};
CB_SCRIPT(mcc_cb_lang_6) = {Task(13, 0, 6), Transf(mcc_cb_lang_shown)};
CB_SCRIPT(mcc_cb_lang_7) = {Task(13, 0, 7), Transf(mcc_cb_lang_shown)};

// ---- channels
extern const t_mcc mcc_cb_channel_shown[], mcc_cb_channel_chosen[], mcc_cb_channel_option[], mcc_cb_channel_add[],
    mcc_cb_channel_delete_confirm[], mcc_cb_channel_enable[], mcc_cb_channel_disable[], mcc_cb_channel_edit[];
CB_SCRIPT(mcc_cb_channel_refused) = {ReportBuffer(), RetMenu(1)};
// The list is read afresh on each entry. The channel scripts come back here after a change rather
// than to mcc_cb_channel_shown, so what is shown is what was really kept.
CB_SCRIPT(mcc_sms_cb_menu_channel) = {Bsrp(RQ_READ_FILTER, 1, mcc_cb_channel_refused), Transf(mcc_cb_channel_shown)};
CB_SCRIPT(mcc_cb_channel_shown) = {
    Task(0), Task(6, 0), DynMenu(3), DynEnd(), OnLine(mcc_cb_channel_chosen), RetMenu(1),
};
// Task(14, 0) takes the chosen channel before Task(6, 1) publishes the options for it. Later steps
// such as deleting or editing work on that channel without naming it.
CB_SCRIPT(mcc_cb_channel_chosen) = {
    Task(14, 0), Task(6, 1), DynMenu(4), DynEnd(), OnLine(mcc_cb_channel_option), Transf(mcc_sms_cb_menu_channel),
};
// Task(15) turns the chosen line into an operation, which the tests then sort out. With OP_DISABLE
// (3), for example, three tests fail and the fourth jumps. A result outside 0 to 3 goes on to
// editing.
CB_SCRIPT(mcc_cb_channel_option) = {
    Task(15),
    If(IF_OPERATION, OP_ADD, mcc_cb_channel_add),
    If(IF_OPERATION, OP_DELETE, mcc_cb_channel_delete_confirm),
    If(IF_OPERATION, OP_ENABLE, mcc_cb_channel_enable),
    If(IF_OPERATION, OP_DISABLE, mcc_cb_channel_disable),
    Transf(mcc_cb_channel_edit),
};
// A refused filter list: the stored list comes back.
CB_SCRIPT(mcc_cb_channel_reload) = {Task(12, 4), ReportBuffer(), Transf(mcc_sms_cb_menu_channel)};
CB_SCRIPT(mcc_cb_channel_list_full) = {Report(TX_LIST_FULL, REPORT_WARNING), Transf(mcc_sms_cb_menu_channel)};
// Goes back to the start of adding, so the list limit is checked and the editor prepared again
// before the user tries another number.
CB_SCRIPT(mcc_cb_channel_exists) = {Report(TX_ALREADY_EXIST, REPORT_WARNING), Transf(mcc_cb_channel_add)};
// Task(1, 8) takes the half-made entry back before the error is shown. mcc_cb_channel_add_cancel
// does the same without a message.
CB_SCRIPT(mcc_cb_channel_add_refused) = {Task(1, 8), ReportBuffer(), Transf(mcc_sms_cb_menu_channel)};
CB_SCRIPT(mcc_cb_channel_add_cancel) = {Task(1, 8), Transf(mcc_sms_cb_menu_channel)};
extern const t_mcc mcc_cb_channel_add_title[];
// Nothing has been entered before Task(1, 6), so leaving the number editor needs no undoing.
// Task(1, 6) takes the number, and IF_ID_ACCEPTED then tells whether it may go on to the title.
CB_SCRIPT(mcc_cb_channel_add) = {
    If(IF_LIST_AT_MAX, 1, mcc_cb_channel_list_full),
    Task(5),
    Edit(ED_NUMBER, TX_ENTER_CODE),
    TakeKey(),
    OnKey(K_END, mcc_cb_exit),
    OnKey(K_BACK_HELD, mcc_sms_cb_menu_channel),
    OnKey(K_BACK_SOFT, mcc_sms_cb_menu_channel),
    Task(1, 6),
    If(IF_ID_ACCEPTED, 1, mcc_cb_channel_add_title),
    Transf(mcc_cb_channel_exists),
};
// The number is already taken here, so the leaving keys, END included, go through
// mcc_cb_channel_add_cancel to remove it. Task(13, 4) stores the list only after the request has
// succeeded.
CB_SCRIPT(mcc_cb_channel_add_title) = {
    Task(5),
    Edit(ED_NAME, TX_ENTER_TITLE),
    TakeKey(),
    OnKey(K_END, mcc_cb_channel_add_cancel),
    OnKey(K_BACK_HELD, mcc_cb_channel_add_cancel),
    OnKey(K_BACK_SOFT, mcc_cb_channel_add_cancel),
    Task(1, 7),
    Bsrp(RQ_SAVE_FILTER, 1, mcc_cb_channel_add_refused),
    Task(13, 4),
    Report(TX_CHANNEL_ADDED),
    Transf(mcc_sms_cb_menu_channel),
};
extern const t_mcc mcc_cb_channel_delete[];
// SELECT, INT and SEND count as yes, and END leaves the menus. Other keys fall through to the
// channel list with nothing deleted.
CB_SCRIPT(mcc_cb_channel_delete_confirm) = {
    Confirm(TX_DELETE_Q),
    TakeKey(),
    OnKey(K_SELECT, mcc_cb_channel_delete),
    OnKey(K_INT, mcc_cb_channel_delete),
    OnKey(K_SEND, mcc_cb_channel_delete),
    OnKey(K_END, mcc_cb_exit),
    Transf(mcc_sms_cb_menu_channel),
};
// Task(3, 1) reverses the Task(3, 0) made before the request, so a refused deletion leaves the
// channel in the list.
CB_SCRIPT(mcc_cb_channel_delete_refused) = {Task(3, 1), ReportBuffer(), Transf(mcc_sms_cb_menu_channel)};
CB_SCRIPT(mcc_cb_channel_delete) = {
    Task(3, 0), Bsrp(RQ_SAVE_FILTER, 1, mcc_cb_channel_delete_refused), Task(13, 4), Report(TX_CHANNEL_DELETED),
    Transf(mcc_sms_cb_menu_channel),
};
// "All": every channel on or off, the all-channels flag saved, listening
// renewed when reception is on.
CB_SCRIPT(mcc_cb_all_on_listen) = {Bsrp(RQ_LISTEN, LISTEN_ALL, mcc_cb_channel_refused),
                                   Transf(mcc_sms_cb_menu_channel)};
// Reached from enabling the "All" line. Listening is changed only when reception is on. Otherwise
// the stored flag takes effect later, when reception is switched on and mcc_cb_receive_on tests
// it.
CB_SCRIPT(mcc_sms_cb_all_channel_on) = {
    Task(16, 1), Task(13, 4), Task(13, 1, 1), If(IF_RECEPTION_ON, 1, mcc_cb_all_on_listen),
    Transf(mcc_sms_cb_menu_channel),
};
// Listening to the list was refused, so the all-channels flag goes back to 1.
CB_SCRIPT(mcc_cb_all_off_refused) = {Task(13, 1, 1), ReportBuffer(), Transf(mcc_sms_cb_menu_channel)};
CB_SCRIPT(mcc_cb_all_off_listen) = {Bsrp(RQ_LISTEN, LISTEN_LIST, mcc_cb_all_off_refused),
                                    Transf(mcc_sms_cb_menu_channel)};
// From here on listening goes by the list, so the list is sent with RQ_SAVE_FILTER before
// LISTEN_LIST is asked for. The idle text is kept if it belongs to an area page.
CB_SCRIPT(mcc_sms_cb_all_channel_off) = {
    Task(16, 2),
    Task(13, 4),
    Task(13, 1, 0),
    Bsrp(RQ_SAVE_FILTER, 1, mcc_cb_channel_reload),
    IfCall(IF_HZ_PAGE, 0, mcc_cb_clear_idle),
    If(IF_RECEPTION_ON, 1, mcc_cb_all_off_listen),
    Transf(mcc_sms_cb_menu_channel),
};
// The "All" line leaves for its own script before the single-channel request. For one channel the
// list is stored after the request, so on a refusal mcc_cb_channel_reload can still load the old
// one.
CB_SCRIPT(mcc_cb_channel_enable) = {
    Task(16, 0, 1), If(IF_ALL_LINE, 1, mcc_sms_cb_all_channel_on),
    Bsrp(RQ_SAVE_FILTER, 1, mcc_cb_channel_reload), Task(13, 4), Transf(mcc_sms_cb_menu_channel),
};
CB_SCRIPT(mcc_cb_channel_disable) = {
    Task(16, 0, 0), If(IF_ALL_LINE, 1, mcc_sms_cb_all_channel_off),
    Bsrp(RQ_SAVE_FILTER, 1, mcc_cb_channel_reload), Task(13, 4), Transf(mcc_sms_cb_menu_channel),
};
CB_SCRIPT(mcc_cb_channel_edit_exists) = {Report(TX_ALREADY_EXIST, REPORT_WARNING), Transf(mcc_cb_channel_edit)};
extern const t_mcc mcc_cb_channel_edit_title[];
// Task(17, 4) prepares the editor for the chosen channel and Task(2, 4) takes the number. A number
// not accepted gives a warning and starts the editing again.
CB_SCRIPT(mcc_cb_channel_edit) = {
    Task(17, 4),
    Edit(ED_NUMBER, TX_ENTER_CODE),
    TakeKey(),
    OnKey(K_END, mcc_cb_exit),
    OnKey(K_BACK_HELD, mcc_sms_cb_menu_channel),
    OnKey(K_BACK_SOFT, mcc_sms_cb_menu_channel),
    Task(2, 4),
    If(IF_ID_ACCEPTED, 1, mcc_cb_channel_edit_title),
    Transf(mcc_cb_channel_edit_exists),
};
// The second half of editing, reached only with an accepted number. Title and number go out in one
// request, and the list is stored after it.
CB_SCRIPT(mcc_cb_channel_edit_title) = {
    Task(17, 5),
    Edit(ED_NAME, TX_ENTER_TITLE),
    TakeKey(),
    OnKey(K_END, mcc_cb_exit),
    OnKey(K_BACK_HELD, mcc_sms_cb_menu_channel),
    OnKey(K_BACK_SOFT, mcc_sms_cb_menu_channel),
    Task(2, 5),
    Bsrp(RQ_SAVE_FILTER, 1, mcc_cb_channel_reload),
    Task(13, 4),
    Report(TX_CHANNEL_CHANGED),
    Transf(mcc_sms_cb_menu_channel),
};

// ---- reading
extern const t_mcc mcc_cb_read_archive[], mcc_cb_read_temporary[], mcc_cb_recv_view[], mcc_cb_saved_view[],
    mcc_cb_recv_shown[], mcc_cb_saved_shown[], mcc_cb_recv_options[], mcc_cb_saved_options[];
CB_SCRIPT(mcc_sms_cb_menu_read) = {
    Menu(3, 2, TX_ARCHIVE),
    Item(MCC_NAVIGSA, TX_ARCHIVE, mcc_cb_read_archive),
    Item(MCC_NAVIGEA, TX_TEMPORARY, mcc_cb_read_temporary),
    RetMenu(1),
};
// Also seen after deleting: when the last message goes, the delete scripts return to the list
// script, which finds it empty and jumps here.
CB_SCRIPT(mcc_cb_list_empty) = {Report(TX_LIST_EMPTY), RetMenu(0)};
// The saved messages are loaded first, since IF_SAVED_EMPTY and the lines of Task(6, 2) depend on
// them. The received list needs no such load.
CB_SCRIPT(mcc_cb_read_archive) = {
    Task(12, 5), If(IF_SAVED_EMPTY, 1, mcc_cb_list_empty), Task(6, 2), DynMenu(4), DynEnd(),
    OnLine(mcc_cb_saved_view), RetMenu(1),
};
// Opening the received list clears the idle text before the empty check, so it goes even when
// there is nothing to list.
CB_SCRIPT(mcc_cb_read_temporary) = {
    ClearIdleText(), If(IF_RECV_EMPTY, 1, mcc_cb_list_empty), Task(6, 3), DynMenu(4), DynEnd(),
    OnLine(mcc_cb_recv_view), RetMenu(1),
};
// The END key ends the viewing: listening as the settings say.
CB_SCRIPT(mcc_cb_view_end) = {Task(22, 0), Transf(mcc_sms_cb_send_listen_req)};
CB_SCRIPT(mcc_cb_recv_view) = {Task(8), Transf(mcc_cb_recv_shown)};
// The argument 1 opens the same message again after its options. No message line has just been
// chosen there, unlike in mcc_cb_recv_view.
CB_SCRIPT(mcc_cb_recv_again) = {Task(8, 1), Transf(mcc_cb_recv_shown)};
// The viewers' up and down keys move the text a line and wait again.
extern const t_mcc mcc_cb_recv_keys[], mcc_cb_saved_keys[], mcc_cb_latest_keys[];
// Goes back to the key wait and not to mcc_cb_recv_shown, whose Task(19) would draw the message
// anew and lose the scrolled position.
CB_SCRIPT(mcc_cb_recv_up) = {Task(TASK_VIEW_SCROLL, K_UP), Transf(mcc_cb_recv_keys)};
CB_SCRIPT(mcc_cb_recv_down) = {Task(TASK_VIEW_SCROLL, K_DOWN), Transf(mcc_cb_recv_keys)};
CB_SCRIPT(mcc_cb_saved_up) = {Task(TASK_VIEW_SCROLL, K_UP), Transf(mcc_cb_saved_keys)};
CB_SCRIPT(mcc_cb_saved_down) = {Task(TASK_VIEW_SCROLL, K_DOWN), Transf(mcc_cb_saved_keys)};
CB_SCRIPT(mcc_cb_latest_up) = {Task(TASK_VIEW_SCROLL, K_UP), Transf(mcc_cb_latest_keys)};
CB_SCRIPT(mcc_cb_latest_down) = {Task(TASK_VIEW_SCROLL, K_DOWN), Transf(mcc_cb_latest_keys)};

CB_SCRIPT(mcc_cb_recv_shown) = {Task(19), Transf(mcc_cb_recv_keys)};
// Task(22, 1) marks the viewing before the wait and runs again after each scroll. UP, DOWN,
// SELECT, INT and END branch off. Another key, such as CLEAR, ends the viewing with Task(22, 0)
// and has listening set again.
CB_SCRIPT(mcc_cb_recv_keys) = {
    Task(22, 1), Viewer(), TakeKey(),
    OnKey(K_UP, mcc_cb_recv_up), OnKey(K_DOWN, mcc_cb_recv_down),
    OnKey(K_SELECT, mcc_cb_recv_options), OnKey(K_INT, mcc_cb_recv_options), OnKey(K_END, mcc_cb_view_end),
    Task(22, 0), Call(mcc_sms_cb_send_listen_req), Transf(mcc_cb_read_temporary),
};
CB_SCRIPT(mcc_cb_saved_view) = {Task(7), Transf(mcc_cb_saved_shown)};
CB_SCRIPT(mcc_cb_saved_again) = {Task(7, 1), Transf(mcc_cb_saved_shown)};
CB_SCRIPT(mcc_cb_saved_shown) = {Task(19), Transf(mcc_cb_saved_keys)};
// Works like mcc_cb_recv_keys, but going back to the archive leaves listening alone. Only END
// passes through mcc_cb_view_end.
CB_SCRIPT(mcc_cb_saved_keys) = {
    Task(22, 1), Viewer(), TakeKey(),
    OnKey(K_UP, mcc_cb_saved_up), OnKey(K_DOWN, mcc_cb_saved_down),
    OnKey(K_SELECT, mcc_cb_saved_options), OnKey(K_INT, mcc_cb_saved_options), OnKey(K_END, mcc_cb_view_end),
    Task(22, 0), Transf(mcc_cb_read_archive),
};

// The addresses of a message: the chosen one is shown.
CB_SCRIPT(mcc_cb_no_address_recv) = {Report(TX_NO_ADDRESS), Transf(mcc_cb_recv_again)};
// Task(10) fills the buffer with the chosen address. REPORT_INFO is given because the default of
// ReportBuffer is an error.
CB_SCRIPT(mcc_cb_address_recv) = {Task(10), ReportBuffer(REPORT_INFO), Transf(mcc_cb_recv_again)};
// Task(9, 0) looks for addresses and publishes them as lines, so both the test and the menu must
// come after it.
CB_SCRIPT(mcc_cb_cut_recv) = {
    Task(9, 0), If(IF_NO_ADDRESS, 1, mcc_cb_no_address_recv), DynMenu(6), DynEnd(), OnLine(mcc_cb_address_recv),
    Transf(mcc_cb_recv_again),
};
CB_SCRIPT(mcc_cb_memory_full) = {Report(TX_MEMORY_FULL, REPORT_WARNING), Transf(mcc_cb_recv_again)};
// IF_SAVE_FULL is tested after the attempt of Task(9, 1), and "saved" is reported only if it
// didn't fail for lack of room.
CB_SCRIPT(mcc_cb_save_recv) = {
    Task(9, 1), If(IF_SAVE_FULL, 1, mcc_cb_memory_full), Report(TX_SAVED), Transf(mcc_cb_recv_again),
};
// Shared by deleting one message and deleting them all. The idle text may have come from a deleted
// message, so it is cleared unless an area page is current.
CB_SCRIPT(mcc_cb_after_recv_delete) = {
    IfCall(IF_HZ_PAGE, 0, mcc_cb_clear_idle), IfCall(IF_RECEPTION_ON, 1, mcc_cb_renew_listen), Report(TX_DELETED),
    Transf(mcc_cb_read_temporary),
};
CB_SCRIPT(mcc_cb_delete_recv) = {Task(9, 2), Transf(mcc_cb_after_recv_delete)};
CB_SCRIPT(mcc_cb_delete_all_recv) = {Task(9, 3), Transf(mcc_cb_after_recv_delete)};
// As with channels, three keys confirm and END leaves. Other keys bring back the message, not the
// list, as it still exists.
CB_SCRIPT(mcc_cb_delete_recv_confirm) = {
    Confirm(TX_DELETE_Q), TakeKey(), OnKey(K_SELECT, mcc_cb_delete_recv), OnKey(K_INT, mcc_cb_delete_recv),
    OnKey(K_SEND, mcc_cb_delete_recv), OnKey(K_END, mcc_cb_exit), Transf(mcc_cb_recv_again),
};
CB_SCRIPT(mcc_cb_delete_all_recv_confirm) = {
    Confirm(TX_DELETE_ALL_Q), TakeKey(), OnKey(K_SELECT, mcc_cb_delete_all_recv),
    OnKey(K_INT, mcc_cb_delete_all_recv), OnKey(K_SEND, mcc_cb_delete_all_recv), OnKey(K_END, mcc_cb_exit),
    Transf(mcc_cb_recv_again),
};
// Four items, texts 267 to 270. TX_SAVE has to stay last in that run, because the options of a
// saved message use the same texts without it.
CB_SCRIPT(mcc_cb_recv_options) = {
    Menu(5, 4, TX_CUT_ADDRESS),
    Item(MCC_NAVIGSA, TX_CUT_ADDRESS, mcc_cb_cut_recv),
    Item(MCC_NAVIGA, TX_DELETE, mcc_cb_delete_recv_confirm),
    Item(MCC_NAVIGA, TX_DELETE_ALL, mcc_cb_delete_all_recv_confirm),
    Item(MCC_NAVIGEA, TX_SAVE, mcc_cb_save_recv),
    Transf(mcc_cb_recv_again),
};

CB_SCRIPT(mcc_cb_no_address_saved) = {Report(TX_NO_ADDRESS), Transf(mcc_cb_saved_again)};
CB_SCRIPT(mcc_cb_address_saved) = {Task(10), ReportBuffer(REPORT_INFO), Transf(mcc_cb_saved_again)};
// Task(9, n) uses 0 to 3 for received messages and 5 to 7 for saved ones: 5 finds addresses, 6
// deletes one, 7 deletes them all.
CB_SCRIPT(mcc_cb_cut_saved) = {
    Task(9, 5), If(IF_NO_ADDRESS, 1, mcc_cb_no_address_saved), DynMenu(6), DynEnd(), OnLine(mcc_cb_address_saved),
    Transf(mcc_cb_saved_again),
};
// Saved messages touch neither the idle text nor listening, so only the report and the return to
// the archive remain.
CB_SCRIPT(mcc_cb_after_saved_delete) = {Report(TX_DELETED), Transf(mcc_cb_read_archive)};
CB_SCRIPT(mcc_cb_delete_saved) = {Task(9, 6), Transf(mcc_cb_after_saved_delete)};
CB_SCRIPT(mcc_cb_delete_all_saved) = {Task(9, 7), Transf(mcc_cb_after_saved_delete)};
CB_SCRIPT(mcc_cb_delete_saved_confirm) = {
    Confirm(TX_DELETE_Q), TakeKey(), OnKey(K_SELECT, mcc_cb_delete_saved), OnKey(K_INT, mcc_cb_delete_saved),
    OnKey(K_SEND, mcc_cb_delete_saved), OnKey(K_END, mcc_cb_exit), Transf(mcc_cb_saved_again),
};
CB_SCRIPT(mcc_cb_delete_all_saved_confirm) = {
    Confirm(TX_DELETE_ALL_Q), TakeKey(), OnKey(K_SELECT, mcc_cb_delete_all_saved),
    OnKey(K_INT, mcc_cb_delete_all_saved), OnKey(K_SEND, mcc_cb_delete_all_saved), OnKey(K_END, mcc_cb_exit),
    Transf(mcc_cb_saved_again),
};
// The count of 3 from TX_CUT_ADDRESS gives texts 267 to 269 and so leaves out TX_SAVE, as the
// message is already saved.
CB_SCRIPT(mcc_cb_saved_options) = {
    Menu(5, 3, TX_CUT_ADDRESS),
    Item(MCC_NAVIGSA, TX_CUT_ADDRESS, mcc_cb_cut_saved),
    Item(MCC_NAVIGA, TX_DELETE, mcc_cb_delete_saved_confirm),
    Item(MCC_NAVIGEA, TX_DELETE_ALL, mcc_cb_delete_all_saved_confirm),
    Transf(mcc_cb_saved_again),
};

// The newest message from the idle screen's view key. The viewing stays
// marked: the framework ends it when the script has gone (the idle text
// cleared, listening renewed).
CB_SCRIPT(mcc_sms_cb_menu_read_current_message) = {Task(21), Transf(mcc_cb_latest_keys)};
// Only UP and DOWN are tested, so there are no options here and another key ends the script. DOWN,
// for example, runs Task(24, 5) in mcc_cb_latest_down and comes back to wait. No Task(22, 0)
// stands before Exit, as the viewing has to stay marked.
CB_SCRIPT(mcc_cb_latest_keys) = {
    Task(22, 1), Viewer(), TakeKey(), OnKey(K_UP, mcc_cb_latest_up), OnKey(K_DOWN, mcc_cb_latest_down), Exit(),
};
