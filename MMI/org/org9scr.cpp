// Scripts of the organiser module: the Organiser menu (Clock, Alarm,
// Calculator, Converter), setting the time, date, world time and formats,
// the three alarms, the ringing alarm and the power-on by an alarm, and the
// switched-off charging screens.
#include "look.h"
#include "orgint.h"

namespace {
// Describes the organiser's screens as constant tables of t_mcc steps for the script interpreter.
// Small constexpr builders fill the fields of a step, and ORG_SCRIPT names each table so that
// others can link to it. A script goes down its steps until one leads to a linked table or ends
// it, so their order is the order of events. The usual path prepares data with a task, shows an
// editor, list or menu, takes the key that ended it and branches on that key. Scripts pass few
// parameters and instead build on what earlier tasks left behind, such as the alarm read last.
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
constexpr t_mcc Task(u16 code, u16 a3 = 0) { return I(MCC_TASK, SG_ORG, code, a3); }
// a3 is the condition's own parameter and not a plain true or false: IF_INVALID_TIME is asked with
// 1, but IF_DST and IF_TFORMAT_12 with 0. Look up how the condition uses it before copying a line.
constexpr t_mcc If(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_ORG, code, a3, 0, link); }
constexpr t_mcc IfCall(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_ORG, code, a3, 1, link); }
// Unlike Bs, this request carries a link, the script to go to when it fails; the steps after it
// are for success.
constexpr t_mcc Bsrp(u16 code, u16 a3, const t_mcc* err) { return I(MCC_BSRP, SG_ORG, code, a3, 0, err); }
constexpr t_mcc Bs(u16 code) { return I(MCC_BS, SG_ORG, code); }
// For scripts that end in k_Return, after which the caller's next step follows. Transf below gives
// control away for good, so steps placed after it would not be reached.
constexpr t_mcc Call(const t_mcc* link) { return I(MCC_CALL, 0, 0, 0, 0, link); }
constexpr t_mcc Transf(const t_mcc* link) { return I(MCC_TRANSF, 0, 0, 0, 0, link); }
constexpr t_mcc k_Return = {MCC_RETURN, 0, 0, 0, 0, nullptr, 0};
constexpr t_mcc k_Exit = {MCC_EXIT, 0, 0, 0, 0, nullptr, 0};
// Leave the menu level shown; back to the menu the script was chosen in.
constexpr t_mcc k_RetMenu = {MCC_RETMENU, 1, 0, 0, 0, nullptr, 0};
// Same operation as k_RetMenu, but with 0 in a1, so no menu level is left.
constexpr t_mcc k_Stay = {MCC_RETMENU, 0, 0, 0, 0, nullptr, 0};
enum : u8 { REPORT_INFO = 1, REPORT_WARNING = 5, REPORT_ERROR = 6 };
constexpr t_mcc Report(u16 text, u8 type = REPORT_INFO) { return I(MCC_REPORT, type, 2, 0, text); }
enum : u16 { MENU_LEVEL = 0x0040 | 2 };
// count must equal the number of Item steps that follow. The menus here also use consecutive text
// numbers from first on, as TX_CLOCK 3372 to TX_CONVERTER 3375.
constexpr t_mcc Menu(u16 first, u16 count) { return I(MCC_MENU, 0, first, count, MENU_LEVEL); }
// The text goes into the last field, not into a4 as in Report and Add. In each menu the first item
// uses MCC_NAVIGSA, the last MCC_NAVIGEA and those between MCC_NAVIGA, so adding or moving an item
// can change the codes of its neighbours.
constexpr t_mcc Item(u8 op, u16 text, const t_mcc* link) { return {op, 0, 0, 0, 0, link, text}; }
// Display lists: place, kind and size, text items, the list and its end.
enum : u16 { LIST_NUMBER = 1, LIST_AMPM = 4, LIST_ALARMDAY = 6, ADD_TEXT = 2 };
constexpr t_mcc ListPlace() { return I(MCC_SET_LIST, 0, 21, 128, 90); }
// count must agree with the Add steps after it, whose indexes run from 0 to count - 1.
constexpr t_mcc NewList(u8 kind, u16 count) { return I(MCC_CREATE_LIST, kind, count, 1); }
constexpr t_mcc Add(u8 index, u16 text) { return I(MCC_ADD_LIST, index, ADD_TEXT, 0, text); }
constexpr t_mcc k_ShowList = {MCC_DISP_LIST, 0, 0, 0, 0, nullptr, 0};
constexpr t_mcc k_DropList = {MCC_RELEASE_LIST, 0, 0, 0, 0, nullptr, 0};
// Editors and the key that ended a wait (the editor module's data 3 and
// condition 1).
enum : u16 { ED_DATE = 18, ED_TIME = 19, ED_CALCULATOR = 45, ED_CONVERSION = 46 };
enum : u16 { K_CLEAR_HELD = 1, K_CLEAR = 2, K_SEND = 8, K_END = 9, K_LSOFT = 14, K_RSOFT = 15, K_INT = 18 };
// END, held CLEAR and the right soft key end an editor; the others are the editor's.
constexpr u16 EDIT_KEYS = 0x0002 | 0x0008 | 0x0200;
// Adds two bits to EDIT_KEYS, 0x020A, which makes 0x030B. Time and date entry use this mask, the
// calculator and converter the smaller one.
constexpr u16 ENTRY_KEYS = EDIT_KEYS | 0x0001 | 0x0100;
constexpr t_mcc Edit(u16 editor, u16 keys, u16 title) { return I(MCC_EDIT, SG_ORG, editor, keys, title); }
constexpr t_mcc TakeKey() { return I(MCC_IP, SG_ED, 3); }
// Tests the key fetched by TakeKey, which therefore has to come first. Conditions are numbered per
// module: 1 in SG_ED is this test, while 1 in SG_ORG is IF_INVALID_DATE.
constexpr t_mcc OnKey(u16 key, const t_mcc* link) { return I(MCC_IF, SG_ED, 1, key, 0, link); }
constexpr t_mcc Title(u16 text) { return I(MCC_DISP_TITLE, 0, text, 0, 1); }
enum : u16 { SK_YES = 24, SK_NO = 25 };
constexpr u16 CONFIRM_KEYS = 0x0001 | 0x0002 | 0x0004 | 0x0100 | 0x0200;
// The two soft-key texts go in as a2 and a3, yes before no, and the question as a4.
constexpr t_mcc Confirm(u16 text) { return I(MCC_CONFIRM, SG_ORG, SK_YES, SK_NO, text, nullptr, CONFIRM_KEYS); }

// Some numbers are the start of a run reached by adding an index: TX_EVERYDAY covers 3389 to 3397,
// TX_AM covers 3398 and 3399, and TX_LENGTH covers 865 to 869. The texts within a run must keep
// their order.
enum : u16 {
  TX_ORGANISER = 3365, TX_CLOCK = 3372, TX_ALARM = 3373, TX_CALCULATOR = 3374, TX_CONVERTER = 3375,
  TX_SET_TIME = 3376, TX_SET_DATE = 3377, TX_SET_WORLD_TIME = 3378, TX_SET_FORMAT = 3379, TX_TIME_FORMAT = 3380,
  TX_DATE_FORMAT = 3381, TX_SET_LOCAL = 3382, TX_SET_DST = 3383, TX_SET_LOCAL2 = 3384, TX_REMOVE_DST = 3385,
  TX_ALARM_DAY = 3386, TX_ALARM_TIME = 3387, TX_REMOVE_ALARM = 3388, TX_EVERYDAY = 3389, TX_AM = 3398,
  TX_24H = 859, TX_12H = 860, TX_DDMM = 861, TX_YYYY = 862, TX_LENGTH = 865, TX_ENTER_TIME = 874,
  TX_ENTER_DATE = 875, TX_TIME_SET = 876, TX_DATE_SET = 877, TX_CHANGED = 878, TX_INVALID_TIME = 917,
  TX_INVALID_DATE = 918, TX_NO_DAY = 921, TX_MORNING_CALL = 923, TX_ALARM1 = 924, TX_ALARM2 = 925,
  TX_ALARM1_EMPTY = 926, TX_ALARM2_EMPTY = 928, TX_MORNING_EMPTY = 929, TX_DELETE_Q = 930, TX_DELETED = 254,
  TX_SAVED = 1341,
};
// Requests, conditions and actions of the module.
enum : u16 { RQ_SET_TIME = 1, RQ_SET_DATE = 2, RQ_RTC_INIT = 3, RQ_RTC_CURCLK = 4 };
// Condition, task and request codes are separate number ranges, so the same value may appear in
// each: 1 is IF_INVALID_DATE, T_RUN_RTC_INIT_TIMER and RQ_SET_TIME. The builder that carries the
// code decides which is meant.
enum : u16 {
  IF_INVALID_TIME = 0, IF_INVALID_DATE = 1, IF_NODAY = 14, IF_ALARM_EMPTY = 15, IF_DST = 17, IF_TFORMAT_12 = 25,
  IF_INCALL = 26, IF_ALARM_EXIST = 27, IF_POWERON_BY_AUTOPOWER = 32, IF_MORNING_CALL = 35, IF_ALARM2 = 16,
  IF_ALARM_FLAG = 38,
};
enum : u16 {
  T_RUN_RTC_INIT_TIMER = 1, T_CHARGING_PERCENTAGE = 2, T_CHARGING_ERROR = 3, T_INDICATORS = 4, T_GET_CURCLK = 5, T_GET_TIME = 8,
  T_GET_DATE = 9, T_STORE_TIME = 10, T_STORE_DATE = 11, T_TIME_OK = 12, T_DATE_OK = 13, T_WTIME_READ = 27,
  T_WTIME_SET_LOCAL = 30, T_WTIME_SET_DST = 31, T_FORMAT_READ = 33, T_SAVE_TIME_FORMAT = 38,
  T_SAVE_DATE_FORMAT = 39, T_ALARM_READ = 42, T_ALARM_BACK = 44, T_ALARM_PUT_TIME = 45, T_CHECK_ALARM_DAY = 46,
  T_SAVE_ALARMTIME = 50, T_SAVE_ALARMDAY = 51, T_SAVE_ALARM = 52, T_DELETE_ALARM = 53, T_CONVERSION_SELECT = 54,
  T_INPUT_TITLE = 56, T_CONVERSION_SETCURLIST = 70, T_SAVE_AMPM = 80, T_STOP_RTC = 87, T_SET_ALARM_FLAG = 96,
  T_CURTIME_AMPM = 101, T_CURALARM_AMPM = 102,
};
enum : u8 { IND_ALARM = 5 };
}  // namespace

// A const array at namespace scope has internal linkage in C++. The extern declaration ahead of
// the definition makes the name visible to other source files, which link to scripts by name.
#define ORG_SCRIPT(name)     \
  extern const t_mcc name[]; \
  const t_mcc name[]

ORG_SCRIPT(mcc_org_exit) = {k_Exit};
// Common target of the keys that give up an entry or a choice. It keeps the menu level, so the
// user is back in the menu the script was started from.
ORG_SCRIPT(mcc_org_back) = {k_Stay};
ORG_SCRIPT(mcc_org_return_mainmenu) = {k_RetMenu};
ORG_SCRIPT(mcc_org_flag_init) = {Task(T_FORMAT_READ), k_Exit};
// At power-on: the formats, and the clock's alarm list started 3 s later.
ORG_SCRIPT(mcc_org_get_format) = {Task(T_FORMAT_READ), Task(T_RUN_RTC_INIT_TIMER), k_Return};
ORG_SCRIPT(mcc_org_send_rtc_init_req) = {Bs(RQ_RTC_INIT), k_Exit};

// ---------------------------------------------------------------- the Organiser menu

extern const t_mcc mcc_org_clock[], mcc_org_alarm[], mcc_org_calculator[], mcc_org_conversion[];
ORG_SCRIPT(mcc_org_main_menu) = {
    Menu(TX_CLOCK, 4),
    Item(MCC_NAVIGSA, TX_CLOCK, mcc_org_clock),
    Item(MCC_NAVIGA, TX_ALARM, mcc_org_alarm),
    Item(MCC_NAVIGA, TX_CALCULATOR, mcc_org_calculator),
    Item(MCC_NAVIGEA, TX_CONVERTER, mcc_org_conversion),
    k_RetMenu,
};

// ---------------------------------------------------------------- clock

extern const t_mcc mcc_org_clock_settime[], mcc_org_clock_setdate[], mcc_org_display_worldtime[],
    mcc_org_clock_set_format[];
// The formats are read on entry, ahead of the settings scripts that branch on IF_TFORMAT_12.
ORG_SCRIPT(mcc_org_clock) = {
    Task(T_FORMAT_READ),
    Menu(TX_SET_TIME, 4),
    Item(MCC_NAVIGSA, TX_SET_TIME, mcc_org_clock_settime),
    Item(MCC_NAVIGA, TX_SET_DATE, mcc_org_clock_setdate),
    Item(MCC_NAVIGA, TX_SET_WORLD_TIME, mcc_org_display_worldtime),
    Item(MCC_NAVIGEA, TX_SET_FORMAT, mcc_org_clock_set_format),
    k_RetMenu,
};
ORG_SCRIPT(mcc_org_clock_back) = {k_RetMenu};

// A time typed in the editor (edit-buffer entry 1), with AM/PM in 12-hour
// form; a refused time says so and opens the editor again.
extern const t_mcc mcc_org_clock_settime_ampm[], mcc_org_clock_settime_store[], mcc_org_time_error[];
// The tasks ahead of the editor fetch the present time and prepare the entry, so they must stay in
// front of Edit. With the 24-hour format the typed time goes straight to the store script; with
// the 12-hour format the AM/PM list comes between. K_CLEAR is not tested here, because a short
// press belongs to the editor.
ORG_SCRIPT(mcc_org_clock_settime) = {
    Task(T_GET_CURCLK, 2),
    Task(T_GET_TIME),
    Task(T_INPUT_TITLE, SET_TIME),
    Title(TX_SET_TIME),
    Edit(ED_TIME, ENTRY_KEYS, TX_ENTER_TIME),
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    OnKey(K_CLEAR_HELD, mcc_org_back),
    OnKey(K_RSOFT, mcc_org_back),
    If(IF_TFORMAT_12, 0, mcc_org_clock_settime_ampm),
    Transf(mcc_org_clock_settime_store),
};
ORG_SCRIPT(mcc_org_clock_settime_back) = {k_RetMenu};
// T_SAVE_AMPM stands between k_ShowList and k_DropList so that the choice is taken while the list
// still exists. It runs before the key is looked at, but a cancelling key then skips the store
// script and the clock is not set.
ORG_SCRIPT(mcc_org_clock_settime_ampm) = {
    Task(T_CURTIME_AMPM),
    ListPlace(),
    NewList(LIST_AMPM, 2),
    Add(0, TX_AM),
    Add(1, TX_AM + 1),
    k_ShowList,
    Task(T_SAVE_AMPM),
    k_DropList,
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    OnKey(K_CLEAR_HELD, mcc_org_back),
    OnKey(K_CLEAR, mcc_org_back),
    OnKey(K_RSOFT, mcc_org_back),
    Transf(mcc_org_clock_settime_store),
};
// T_STORE_TIME has to run before IF_INVALID_TIME is asked, since it handles the typed text that
// the condition judges. If the clock refuses the request, the script goes back without the success
// message.
ORG_SCRIPT(mcc_org_clock_settime_store) = {
    Task(T_STORE_TIME),
    If(IF_INVALID_TIME, 1, mcc_org_time_error),
    Bsrp(RQ_SET_TIME, 0, mcc_org_back),
    Report(TX_TIME_SET),
    k_Stay,
};
// T_TIME_OK follows the message and precedes the new attempt, so the refusal is dealt with before
// the editor opens. The way back leads to the top of the script, which fetches the present time
// again.
ORG_SCRIPT(mcc_org_time_error) = {
    Report(TX_INVALID_TIME, REPORT_ERROR), Task(T_TIME_OK), Transf(mcc_org_clock_settime)};

extern const t_mcc mcc_org_date_error[];
// Follows the time entry, but has no AM/PM step and so checks and sends the date in the same
// table. The pause of 700 stands between the accepted request and the message.
ORG_SCRIPT(mcc_org_clock_setdate) = {
    Task(T_GET_CURCLK, 3),
    Task(T_GET_DATE),
    Task(T_INPUT_TITLE, SET_DATE),
    Title(TX_SET_DATE),
    Edit(ED_DATE, ENTRY_KEYS, TX_ENTER_DATE),
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    OnKey(K_CLEAR_HELD, mcc_org_back),
    OnKey(K_RSOFT, mcc_org_back),
    Task(T_STORE_DATE),
    If(IF_INVALID_DATE, 1, mcc_org_date_error),
    Bsrp(RQ_SET_DATE, 0, mcc_org_back),
    I(MCC_PAUSE, 0, 700),
    Report(TX_DATE_SET),
    k_Stay,
};
ORG_SCRIPT(mcc_org_clock_setdate_back) = {k_RetMenu};
ORG_SCRIPT(mcc_org_date_error) = {
    Report(TX_INVALID_DATE, REPORT_ERROR), Task(T_DATE_OK), Transf(mcc_org_clock_setdate)};

// World time: the keys move the city shown; the left soft key opens the
// choice of home city and daylight saving.
extern const t_mcc mcc_org_worldtime_set[], mcc_org_worldtime_addlist_setDST[],
    mcc_org_worldtime_addlist_removeDST[], mcc_org_worldtime_set_local[], mcc_org_worldtime_set_DST[];
ORG_SCRIPT(mcc_org_clock_set_worldtime) = {Transf(mcc_org_display_worldtime)};
// T_WTIME_READ comes first, so the stored home city and daylight-saving settings are there when
// the screen is drawn. A key other than the three tested just leaves the screen.
ORG_SCRIPT(mcc_org_display_worldtime) = {
    Task(T_WTIME_READ),
    Task(T_GET_CURCLK, 5),
    I(MCC_DISP_WORLDTIME),
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    OnKey(K_LSOFT, mcc_org_worldtime_set),
    OnKey(K_INT, mcc_org_worldtime_set),
    k_Stay,
};
ORG_SCRIPT(mcc_org_clock_worldtime_back) = {k_RetMenu};
// Chooses between two menus that differ in their texts only. Both link to the same scripts, so
// mcc_org_worldtime_set_DST is not told whether to set or remove: T_WTIME_SET_DST has to find that
// out itself.
ORG_SCRIPT(mcc_org_worldtime_set) = {
    If(IF_DST, 0, mcc_org_worldtime_addlist_removeDST), Transf(mcc_org_worldtime_addlist_setDST)};
ORG_SCRIPT(mcc_org_worldtime_addlist_setDST) = {
    Menu(TX_SET_LOCAL, 2),
    Item(MCC_NAVIGSA, TX_SET_LOCAL, mcc_org_worldtime_set_local),
    Item(MCC_NAVIGEA, TX_SET_DST, mcc_org_worldtime_set_DST),
    k_RetMenu,
};
ORG_SCRIPT(mcc_org_worldtime_addlist_removeDST) = {
    Menu(TX_SET_LOCAL2, 2),
    Item(MCC_NAVIGSA, TX_SET_LOCAL2, mcc_org_worldtime_set_local),
    Item(MCC_NAVIGEA, TX_REMOVE_DST, mcc_org_worldtime_set_DST),
    k_RetMenu,
};
ORG_SCRIPT(mcc_org_worldtime_set_select) = {Transf(mcc_org_worldtime_set)};
// Works on the city shown last, as the step carries no city number.
ORG_SCRIPT(mcc_org_worldtime_set_local) = {Task(T_WTIME_SET_LOCAL), Report(TX_CHANGED), k_RetMenu};
ORG_SCRIPT(mcc_org_worldtime_set_DST) = {I(MCC_PAUSE, 0, 2000), Task(T_WTIME_SET_DST), Report(TX_CHANGED), k_RetMenu};
ORG_SCRIPT(mcc_org_worldtime_set_back) = {k_RetMenu};

// Formats: the choice is saved, read again and the clock asked to redraw.
extern const t_mcc mcc_org_time_format[], mcc_org_date_format[];
ORG_SCRIPT(mcc_org_clock_set_format) = {
    Menu(TX_TIME_FORMAT, 2),
    Item(MCC_NAVIGSA, TX_TIME_FORMAT, mcc_org_time_format),
    Item(MCC_NAVIGEA, TX_DATE_FORMAT, mcc_org_date_format),
    k_RetMenu,
};
ORG_SCRIPT(mcc_org_clock_set_format_select) = {k_RetMenu};
ORG_SCRIPT(mcc_org_clock_set_format_back) = {k_RetMenu};
// The order matters: the new format is saved, then read back, and only then is the clock asked for
// the current time, so that the redraw uses the new form.
ORG_SCRIPT(mcc_org_time_format_select) = {
    Task(T_SAVE_TIME_FORMAT), Task(T_FORMAT_READ), Bs(RQ_RTC_CURCLK), Report(TX_CHANGED), k_Stay};
ORG_SCRIPT(mcc_org_time_format_back) = {k_RetMenu};
// Task 36 is given by its bare number and belongs to the same range as the T_ codes. The rows
// follow the values org_ParseTime expects: 0 is the 24-hour form, 1 the 12-hour form.
ORG_SCRIPT(mcc_org_time_format) = {
    Task(36),
    ListPlace(),
    NewList(LIST_NUMBER, 2),
    Add(0, TX_24H),
    Add(1, TX_12H),
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    OnKey(K_CLEAR_HELD, mcc_org_back),
    OnKey(K_CLEAR, mcc_org_back),
    OnKey(K_RSOFT, mcc_org_back),
    Transf(mcc_org_time_format_select),
};
ORG_SCRIPT(mcc_org_date_format_select) = {
    Task(T_SAVE_DATE_FORMAT), Task(T_FORMAT_READ), Bs(RQ_RTC_CURCLK), Report(TX_CHANGED), k_Stay};
ORG_SCRIPT(mcc_org_date_format_back) = {k_RetMenu};
// Built like the time-format list, with task 37. Row 1 is the form with the year first, just as
// org_ParseDate reads format 1.
ORG_SCRIPT(mcc_org_date_format) = {
    Task(37),
    ListPlace(),
    NewList(LIST_NUMBER, 2),
    Add(0, TX_DDMM),
    Add(1, TX_YYYY),
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    OnKey(K_CLEAR_HELD, mcc_org_back),
    OnKey(K_CLEAR, mcc_org_back),
    OnKey(K_RSOFT, mcc_org_back),
    Transf(mcc_org_date_format_select),
};

// ---------------------------------------------------------------- alarms

extern const t_mcc mcc_org_morning_call[], mcc_org_alarm1[], mcc_org_alarm2[], mcc_org_disp_alarm[],
    mcc_org_alarm_options[], mcc_org_alarm_day[], mcc_org_alarm_time[], mcc_org_alarm_delete_confirm[],
    mcc_org_set_alarm_icon[];
ORG_SCRIPT(mcc_org_alarm) = {
    Task(T_FORMAT_READ),
    Menu(TX_MORNING_CALL, 3),
    Item(MCC_NAVIGSA, TX_MORNING_CALL, mcc_org_morning_call),
    Item(MCC_NAVIGA, TX_ALARM1, mcc_org_alarm1),
    Item(MCC_NAVIGEA, TX_ALARM2, mcc_org_alarm2),
    k_RetMenu,
};
ORG_SCRIPT(mcc_org_alarm_select) = {Transf(mcc_org_disp_alarm)};
ORG_SCRIPT(mcc_org_alarm_back) = {k_RetMenu};
// Numbers 0, 1 and 2 stand for the morning call and the two alarms. The day, time and removal
// scripts name no alarm, so they act on the one read here; a new way into them needs a
// T_ALARM_READ step first.
ORG_SCRIPT(mcc_org_morning_call) = {Task(T_ALARM_READ, 0), Transf(mcc_org_disp_alarm)};
ORG_SCRIPT(mcc_org_alarm1) = {Task(T_ALARM_READ, 1), Transf(mcc_org_disp_alarm)};
ORG_SCRIPT(mcc_org_alarm2) = {Task(T_ALARM_READ, 2), Transf(mcc_org_disp_alarm)};
// The alarm's time and days; the left soft key opens its options.
ORG_SCRIPT(mcc_org_disp_alarm) = {
    I(MCC_DISP_ALARM),
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    OnKey(K_LSOFT, mcc_org_alarm_options),
    OnKey(K_INT, mcc_org_alarm_options),
    OnKey(K_SEND, mcc_org_alarm_options),
    k_Stay,
};
ORG_SCRIPT(mcc_org_disp_alarm_back) = {k_RetMenu};
ORG_SCRIPT(mcc_org_alarm_options) = {
    Menu(TX_ALARM_DAY, 3),
    Item(MCC_NAVIGSA, TX_ALARM_DAY, mcc_org_alarm_day),
    Item(MCC_NAVIGA, TX_ALARM_TIME, mcc_org_alarm_time),
    Item(MCC_NAVIGEA, TX_REMOVE_ALARM, mcc_org_alarm_delete_confirm),
    k_RetMenu,
};
ORG_SCRIPT(mcc_org_alarm_options_select) = {Transf(mcc_org_alarm_options)};
ORG_SCRIPT(mcc_org_alarm_options_back) = {k_RetMenu};

// Days: the select keys mark and unmark, the right soft key confirms. No day
// marked: said, and the list again; a set alarm is armed again at once,
// otherwise its time is asked.
extern const t_mcc mcc_org_alarm_day_ok[], mcc_org_alarm_noday[], mcc_org_alarm_active[];
// The nine rows match the nine marks of org_DaysFromMarks: row 0 is every day, row 1 the second
// mode and rows 2 to 8 the bits 0 to 6. T_CHECK_ALARM_DAY runs before the list is shown, to mark
// the stored days. K_RSOFT is left out of the key tests on purpose, as it confirms here.
ORG_SCRIPT(mcc_org_alarm_day) = {
    ListPlace(),
    NewList(LIST_ALARMDAY, 9),
    Add(0, TX_EVERYDAY),
    Add(1, TX_EVERYDAY + 1),
    Add(2, TX_EVERYDAY + 2),
    Add(3, TX_EVERYDAY + 3),
    Add(4, TX_EVERYDAY + 4),
    Add(5, TX_EVERYDAY + 5),
    Add(6, TX_EVERYDAY + 6),
    Add(7, TX_EVERYDAY + 7),
    Add(8, TX_EVERYDAY + 8),
    Task(T_CHECK_ALARM_DAY),
    k_ShowList,
    Task(T_SAVE_ALARMDAY),
    k_DropList,
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    OnKey(K_CLEAR_HELD, mcc_org_back),
    OnKey(K_CLEAR, mcc_org_back),
    Transf(mcc_org_alarm_day_ok),
};
// The missing day is tested first, so that an alarm already set cannot be saved again without
// days. An alarm not yet set goes on to the time entry, which does the saving.
ORG_SCRIPT(mcc_org_alarm_day_ok) = {
    If(IF_NODAY, 0, mcc_org_alarm_noday),
    If(IF_ALARM_FLAG, 1, mcc_org_alarm_active),
    Transf(mcc_org_alarm_time),
};
// Saves with parameter 1, unlike the time script, which passes 0: here only the days have changed
// and no time was typed.
ORG_SCRIPT(mcc_org_alarm_active) = {
    Task(T_SAVE_ALARM, 1), Call(mcc_org_set_alarm_icon), Report(TX_SAVED), k_RetMenu};
ORG_SCRIPT(mcc_org_alarm_noday) = {Report(TX_NO_DAY, REPORT_WARNING), Transf(mcc_org_alarm_day)};
ORG_SCRIPT(mcc_org_alarm_day_back) = {k_RetMenu};

// Alarm time: typed as the clock's, then armed and stored.
extern const t_mcc mcc_org_alarm_time_ampm[], mcc_org_alarm_time_store[], mcc_org_alarmtime_error[];
// Shares the editor, T_STORE_TIME, the AM/PM task and IF_INVALID_TIME with the clock's time entry,
// so a change to those tasks affects both. T_ALARM_PUT_TIME loads the alarm's time in place of the
// clock's.
ORG_SCRIPT(mcc_org_alarm_time) = {
    Task(T_ALARM_PUT_TIME),
    Task(T_INPUT_TITLE, ALARM_TIME),
    Title(TX_ALARM_TIME),
    Edit(ED_TIME, ENTRY_KEYS, TX_ALARM_TIME),
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    OnKey(K_CLEAR_HELD, mcc_org_back),
    OnKey(K_RSOFT, mcc_org_back),
    If(IF_TFORMAT_12, 0, mcc_org_alarm_time_ampm),
    Transf(mcc_org_alarm_time_store),
};
ORG_SCRIPT(mcc_org_alarm_time_ampm) = {
    Task(T_CURALARM_AMPM),
    ListPlace(),
    NewList(LIST_AMPM, 2),
    Add(0, TX_AM),
    Add(1, TX_AM + 1),
    k_ShowList,
    Task(T_SAVE_AMPM),
    k_DropList,
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    OnKey(K_CLEAR_HELD, mcc_org_back),
    OnKey(K_CLEAR, mcc_org_back),
    OnKey(K_RSOFT, mcc_org_back),
    Transf(mcc_org_alarm_time_store),
};
// The typed time is checked before T_SAVE_ALARMTIME, so a refused one does not reach the alarm.
// T_SAVE_ALARM follows once the time is in place, and the icon is updated after that because it
// depends on the alarms saved.
ORG_SCRIPT(mcc_org_alarm_time_store) = {
    Task(T_STORE_TIME),
    If(IF_INVALID_TIME, 1, mcc_org_alarmtime_error),
    Task(T_SAVE_ALARMTIME),
    Task(T_SAVE_ALARM),
    Call(mcc_org_set_alarm_icon),
    Report(TX_SAVED),
    k_RetMenu,
};
ORG_SCRIPT(mcc_org_alarm_time_back) = {k_RetMenu};
// Needs its own table although the message is the clock's, since it must reopen the alarm editor
// and not the clock's.
ORG_SCRIPT(mcc_org_alarmtime_error) = {
    Report(TX_INVALID_TIME, REPORT_ERROR), Task(T_TIME_OK), Transf(mcc_org_alarm_time)};

// Removal: an empty alarm says so; otherwise confirmed, removed and the
// alarm icon follows the alarms left.
extern const t_mcc mcc_org_alarm_empty[], mcc_org_alarm2_empty[], mcc_org_morning_call_empty[],
    mcc_org_alarm_delete[];
// The empty test comes before the question, so nothing is asked about an alarm that is not set.
// The right soft key means no and goes back like CLEAR.
ORG_SCRIPT(mcc_org_alarm_delete_confirm) = {
    If(IF_ALARM_EMPTY, 1, mcc_org_alarm_empty),
    Confirm(TX_DELETE_Q),
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    OnKey(K_CLEAR_HELD, mcc_org_back),
    OnKey(K_CLEAR, mcc_org_back),
    OnKey(K_RSOFT, mcc_org_back),
    Transf(mcc_org_alarm_delete),
};
ORG_SCRIPT(mcc_org_alarm_delete_back) = {k_RetMenu};
ORG_SCRIPT(mcc_org_alarm_delete) = {
    Task(T_DELETE_ALARM), Call(mcc_org_set_alarm_icon), Report(TX_DELETED), k_RetMenu};
// The first two tests pick out the morning call and the second alarm; what is left is the first
// alarm, so its message needs no test.
ORG_SCRIPT(mcc_org_alarm_empty) = {
    If(IF_MORNING_CALL, 0, mcc_org_morning_call_empty),
    If(IF_ALARM2, 0, mcc_org_alarm2_empty),
    Report(TX_ALARM1_EMPTY, REPORT_WARNING),
    k_Stay,
};
ORG_SCRIPT(mcc_org_alarm2_empty) = {Report(TX_ALARM2_EMPTY, REPORT_WARNING), k_Stay};
ORG_SCRIPT(mcc_org_morning_call_empty) = {Report(TX_MORNING_EMPTY, REPORT_WARNING), k_Stay};

// The alarm icon of the indicator line: on while an alarm is set.
extern const t_mcc mcc_org_alarm_icon_on[], mcc_org_alarm_icon_off[];
// Must be reached through Call. Both branches are entered without a return of their own, and their
// k_Return leads back to the script that made the call.
ORG_SCRIPT(mcc_org_set_alarm_icon) = {If(IF_ALARM_EXIST, 0, mcc_org_alarm_icon_on), Transf(mcc_org_alarm_icon_off)};
ORG_SCRIPT(mcc_org_alarm_icon_on) = {I(MCC_SET_INDICATOR, IND_ALARM, 1), k_Return};
ORG_SCRIPT(mcc_org_alarm_icon_off) = {I(MCC_SET_INDICATOR, IND_ALARM, 0), k_Return};

// ---------------------------------------------------------------- a due alarm

// In a call only a tone; otherwise the ringing-alarm screen, then the
// melodies stop and the icon follows the alarms left.
extern const t_mcc mcc_org_alarm_ind_incall[], mcc_org_alarm_event_exit[];
// T_SET_ALARM_FLAG is raised before the branch, so it covers both paths. Each of them ends in
// mcc_org_alarm_event_exit, which clears it; a new path must do the same.
ORG_SCRIPT(mcc_org_alarm_event_ind) = {
    I(MCC_DISPLAY_INDICATOR, 1, 1),
    Task(T_SET_ALARM_FLAG, 1),
    If(IF_INCALL, 1, mcc_org_alarm_ind_incall),
    I(MCC_DISP_ALARM_OUT),
    Transf(mcc_org_alarm_event_exit),
};
ORG_SCRIPT(mcc_org_alarm_ind_incall_melody) = {Transf(mcc_org_alarm_event_exit)};
ORG_SCRIPT(mcc_org_alarm_ind_incall) = {Transf(mcc_org_alarm_ind_incall_melody)};
// The melodies are stopped first, then the flag is cleared and the icon set. It ends with k_Exit
// and not with k_Return, so it is for Transf, not for Call.
ORG_SCRIPT(mcc_org_alarm_event_exit) = {
    I(MCC_STOPMELODY, 0, 0, 3), Task(T_SET_ALARM_FLAG, 0), Call(mcc_org_set_alarm_icon), k_Exit};
// Clears the flag only, leaving the melody and the icon as they are.
ORG_SCRIPT(mcc_org_alarm_exit_incall) = {Task(T_SET_ALARM_FLAG, 0), k_Exit};

// Switched on by the alarm: the ringing screen, then off again (the
// framework's alarm screen asks the environment to switch off).
extern const t_mcc mcc_org_switch_off_by_autopower[], mcc_org_switch_off[];
// Reads the formats itself, since after a power-on by alarm no menu has done so. The flag is
// raised around the ringing screen only and is cleared before the switch-off test, so it does not
// stay set whichever way the script ends.
ORG_SCRIPT(mcc_org_alarm_by_autopower) = {
    Task(T_FORMAT_READ),
    I(MCC_DISPLAY_INDICATOR, 1, 1),
    Task(T_SET_ALARM_FLAG, 1),
    I(MCC_DISP_ALARM_OUT),
    Task(T_SET_ALARM_FLAG, 0),
    If(IF_POWERON_BY_AUTOPOWER, 0, mcc_org_switch_off),
    k_Exit,
};
ORG_SCRIPT(mcc_org_switch_off) = {I(MCC_SWITCH_OFF), k_Exit};
// The same test as at the end of mcc_org_alarm_by_autopower, as a script of its own: a phone
// switched on in another way just leaves.
ORG_SCRIPT(mcc_org_switch_off_by_autopower) = {If(IF_POWERON_BY_AUTOPOWER, 0, mcc_org_switch_off), k_Exit};

// ---------------------------------------------------------------- charging while switched off

ORG_SCRIPT(mcc_org_charging_percentage) = {Task(T_CHARGING_PERCENTAGE), k_Return};
ORG_SCRIPT(mcc_org_charging_error) = {Task(T_CHARGING_ERROR), k_Return};

// ---------------------------------------------------------------- calculator and converter

// The calculator's editor: SEND, OK and the left soft key give the result.
ORG_SCRIPT(mcc_org_calculator) = {
    Title(TX_CALCULATOR),
    I(MCC_EDIT_END),
    I(MCC_EBUF, 0),
    Edit(ED_CALCULATOR, EDIT_KEYS, TX_CALCULATOR),
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    k_Stay,
};
extern const t_mcc mcc_org_display_conversion[];
// The five rows correspond to the five entries of OrgConversionSpinNum, so a new conversion type
// needs a row here as well. T_CONVERSION_SELECT takes the choice before the list is dropped. The
// converter's editor leads back here on keys other than END, so that another type can be chosen.
ORG_SCRIPT(mcc_org_conversion) = {
    Task(T_CONVERSION_SETCURLIST),
    ListPlace(),
    NewList(LIST_NUMBER, 5),
    Add(0, TX_LENGTH),
    Add(1, TX_LENGTH + 1),
    Add(2, TX_LENGTH + 2),
    Add(3, TX_LENGTH + 3),
    Add(4, TX_LENGTH + 4),
    k_ShowList,
    Task(T_CONVERSION_SELECT),
    k_DropList,
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    OnKey(K_CLEAR_HELD, mcc_org_back),
    OnKey(K_CLEAR, mcc_org_back),
    OnKey(K_RSOFT, mcc_org_back),
    Transf(mcc_org_display_conversion),
};
// The converter's editor: the arrows move between the value and the units,
// OK, SEND and the left soft key convert.
ORG_SCRIPT(mcc_org_display_conversion) = {
    Title(TX_CONVERTER),
    I(MCC_EDIT_END),
    I(MCC_EBUF, 0),
    Edit(ED_CONVERSION, EDIT_KEYS, TX_CONVERTER),
    TakeKey(),
    OnKey(K_END, mcc_org_exit),
    Transf(mcc_org_conversion),
};
ORG_SCRIPT(mcc_org_display_conversion_back) = {Transf(mcc_org_conversion)};
// Leaves the type list without giving up the menu level, whereas the script above returns from the
// editor to that list.
ORG_SCRIPT(mcc_org_conversion_back) = {k_Stay};
