// The network module's scripts and its table bounds: the registration
// indications and the operator line, the network-services menu, "PLMN
// Mode", the manual search with its list and registration, their cancels,
// automatic mode, the idle search question and the band menu.
#include "netint.h"
#include "ssmmi.h"

// Describes the network dialogues as constant tables of t_mcc instructions, which the script
// interpreter steps through. Small constexpr builders make single instructions, and three macros
// expand into whole groups of scripts. Control passes from table to table by the link of an
// instruction, while progress is kept in the module's variables through Task and tested through
// If. Some links point into their own table by position, such as name + 7, so an instruction added
// or removed there moves the target. ga_net_mcc at the end holds the entries that net.h names by
// fixed position.
const u16 gv_gui_MaxPLMN = NET_PLMN_ROWS - 1;
// Like gv_gui_MaxPLMN, the index of the last row and not a row count; BrowseLists adds the 1 back.
const u16 gv_gui_MaxPLMN_ForUSA = NET_PLMN_USA_ROWS - 1;

namespace {
// Arguments follow the field order of t_mcc, and those left out are zero. For the module's own
// instructions a2 is the code, and a3 and a4 are the operands that its entries read.
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
// Goes to the target when net0_4if answers true and otherwise on to the next instruction. The
// operand comes after the target here, although it lies before the link in the instruction.
constexpr t_mcc If(u16 vp_Code, const t_mcc* pp_Target, u16 a3 = 0) { return I(MCC_IF, SG_NET, vp_Code, a3, 0, pp_Target); }
constexpr t_mcc Task(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) { return I(MCC_TASK, SG_NET, vp_Code, a3, a4); }
constexpr t_mcc Ip(u16 vp_Code) { return I(MCC_IP, SG_NET, vp_Code); }
// Sends a request without waiting; a script that needs the answer goes on to a NET_WAIT table.
constexpr t_mcc Bs(u16 vp_Code, u16 a3 = 0) { return I(MCC_BS, SG_NET, vp_Code, a3); }
// A request and its reply; an error goes on at the link.
constexpr t_mcc Bsrp(u16 vp_Code, const t_mcc* pp_Err) { return I(MCC_BSRP, SG_NET, vp_Code, 0, 0, pp_Err); }
// The called script must end in k_Return to come back to the instruction after this one.
constexpr t_mcc Call(const t_mcc* pp_Script) { return I(MCC_CALL, 0, 0, 0, 0, pp_Script); }
// Hands over for good, so whatever follows it in a table is reached only by a link.
constexpr t_mcc Transf(const t_mcc* pp_Script) { return I(MCC_TRANSF, 0, 0, 0, 0, pp_Script); }
constexpr t_mcc k_Return = {MCC_RETURN, 0, 0, 0, 0, nullptr, 0};
constexpr t_mcc k_Exit = {MCC_EXIT, 0, 0, 0, 0, nullptr, 0};
constexpr t_mcc k_RetMenu = {MCC_RETMENU, 1, 0, 0, 0, nullptr, 0};
enum : u8 { REPORT_INFO = 1, REPORT_WARNING = 5, REPORT_ERROR = 6 };
// Given in place of a text number, it makes the report show the edit buffer, which must therefore
// be filled beforehand.
enum : u16 { EDIT_BUFFER_TEXT = 65535 };
// The text goes into a4 here but into a3 in Notice, so the two are not interchangeable.
constexpr t_mcc Report(u16 text, u8 type = REPORT_INFO) { return I(MCC_REPORT, type, 2, 0, text); }
constexpr t_mcc Notice(u16 text) { return I(MCC_NOTICE, REPORT_INFO, 0, text); }
// Menus: digits select; a setting list marks the item whose condition holds.
enum : u16 { DIGITS = 0x0040, SETTING = 0x0010, OWN_TEXTS = 0x0010 };
// count must equal the number of item instructions that follow, and first the text number of the
// first of them.
constexpr t_mcc Menu(u16 first, u16 count, u16 kind) { return I(MCC_MENU, 0, first, count, kind); }
constexpr t_mcc Item(u8 op, u16 text, const t_mcc* link) { return {op, 0, 0, 0, 0, link, text}; }
// Puts the condition and its operand in the same fields as If, so net0_4if can answer for the mark
// as it does for a jump.
constexpr t_mcc SetItem(u8 op, u16 cond, u16 value, u16 text, const t_mcc* link) {
  return {op, SG_NET, cond, value, 0, link, text};
}
// The selection list the module published (task 1 a3 3).
constexpr t_mcc DynMenu(u16 level) { return I(MCC_DYNMENU, SG_NET, 0, 0, static_cast<u16>(level | OWN_TEXTS)); }
constexpr t_mcc DynEnd() { return I(MCC_DYNMENU_INDICATOR); }
constexpr t_mcc OnLine(const t_mcc* link) { return I(MCC_NAVIGSD, SG_NET, 0, 0, 0, link); }
// A yes/no question and the key that answered it.
enum : u16 { SK_YES = 24, SK_NO = 25, K_END = 9, K_LSOFT = 14, K_RSOFT = 15 };
constexpr u16 CONFIRM_KEYS = 0x0001 | 0x0002 | 0x0004 | 0x0100 | 0x0200;
constexpr t_mcc Confirm(u16 text) { return I(MCC_CONFIRM, SG_NET, SK_YES, SK_NO, text, nullptr, CONFIRM_KEYS); }
// Belongs between Confirm and OnKey: it fetches the key that ended the question, which OnKey then
// compares.
constexpr t_mcc TakeKey() { return I(MCC_IP, SG_ED, 3); }
// Another key falls through to the next instruction, so the "no" branch is written right after it.
constexpr t_mcc OnKey(u16 key, const t_mcc* link) { return I(MCC_IF, SG_ED, 1, key, 0, link); }
// The settings' light for the search: on, dimmed only after it.
constexpr t_mcc LightOn() { return I(MCC_BS, SG_SET, 16); }
// Comes first in a menu script, so that with offline mode on the warning is shown and the menu
// itself is never opened.
constexpr t_mcc OfflineCheck() { return I(MCC_IF, SG_SET, 74, 1, 0, mcc_net_offline_warning); }
// The timer identifier has 32 bits and an instruction field 16, so it travels in two halves:
// 0x00120034 would become 0x0012 and 0x0034.
inline constexpr u16 k_UserWaitHigh = static_cast<u16>(lk_TimerId(TIMER_USER_WAIT) >> 16);
inline constexpr u16 k_UserWaitLow = static_cast<u16>(lk_TimerId(TIMER_USER_WAIT) & 0xFFFF);

// TXT_NS_FIRST starts a run of seven texts, 746 to 752, which the network-services items reach by
// adding 0 to 6.
enum : u16 {
  TXT_SEARCHING = 733, TXT_LIMITED_SERVICE = 736, TXT_ERROR = 809, TXT_PLEASE_WAIT = 2621,
  TXT_AUTOMATIC = 727, TXT_MANUAL = 728, TXT_SCANNING = 729,
  TXT_REGISTERING = 730, TXT_NO_NETWORK = 731, TXT_SCAN_QUESTION = 732,
  TXT_BAND_900_1800 = 737, TXT_BAND_1900 = 738, TXT_BAND_TRI = 739, TXT_AMERICAS_ONLY = 740,
  TXT_OFFLINE_WARNING = 741, TXT_SELECTED = 742, TXT_BAND_850 = 743, TXT_BAND_850_1900 = 744, TXT_BAND_REBOOT = 745,
  // the network-services menu's items, consecutive
  TXT_NS_FIRST = 746,
};
enum : u16 { IND_OFFLINE = 26 };
// Requests.
enum : u16 { RQ_REGISTER = 0, RQ_SEARCH = 1, RQ_RESTART = 3, RQ_PNN = 4, RQ_CANCEL_SEARCH = 5, RQ_CANCEL_REGISTER = 6 };
enum : u16 { REG_SELECTED = 0, REG_AUTOMATIC = 1 };
// Replies waited for, in seconds.
enum : u16 { SEARCH_SECONDS = 120, REGISTER_SECONDS = 60, RESTART_SECONDS = 10 };
}  // namespace

// A const array at namespace scope is private to its source file in C++ unless an extern
// declaration comes first. With it, the other sources can link to these scripts by name.
#define NET_SCRIPT(name)     \
  extern const t_mcc name[]; \
  const t_mcc name[]

// The reply of the request sent just before, the keys that cancel it and
// the time it may take: a reply runs the module's reply entry (MCC_RSP) and
// goes on at on_ok, an error at on_err.
#define NET_WAIT(name, req, cnf, err, seconds, on_err, on_ok, on_key, on_timeout) \
  NET_SCRIPT(name) = {                                                            \
      I(MCC_USER_EVENT_START),                                                    \
      I(MCC_USER_EVENT, 6, cnf, 0, 0, name + 7),                                  \
      I(MCC_USER_EVENT, 6, err, 0, 0, name + 7),                                  \
      I(MCC_USER_KEY, 6, K_RSOFT, 0, 0, on_key),                                  \
      I(MCC_USER_KEY, 6, K_END, 0, 0, on_key),                                    \
      I(MCC_USER_TIMER, 6, k_UserWaitHigh, k_UserWaitLow, 0, on_timeout),         \
      I(MCC_USER_EVENT_WAIT, 4, 0, seconds),                                      \
      I(MCC_RSP, SG_NET, req, 0, 0, on_err),                                      \
      Transf(on_ok),                                                              \
  }

// The scripts refer to each other in circles, for example restart to wait, wait to error and error
// to restart, so no order of definition would do without these declarations.
extern const t_mcc mcc_net_main_menu_als[], mcc_net_main_menu_no_als[], mcc_net_select_menu[],
    mcc_net_band_menu[], mcc_net_menu_automatic_search[], mcc_net_menu_manual_search[],
    mcc_net_manual_search_from_idle[], mcc_net_cancel_manual_search[], mcc_net_cancel_manual_search_from_idle[],
    mcc_net_cancel_manual_register[], mcc_net_cancel_manual_register_from_idle[], mcc_net_search_timeout[],
    mcc_net_search_timeout_from_idle[], mcc_net_register_timeout[], mcc_net_register_timeout_from_idle[],
    mcc_net_menu_manual_search_result[], mcc_net_manual_search_result_from_idle[], mcc_net_available_plmn_err[],
    mcc_net_available_plmn_err_from_idle[], mcc_net_disp_no_available_plmn[],
    mcc_net_disp_no_available_plmn_from_idle[], mcc_net_read_pnn_list_from_sim[],
    mcc_net_read_pnn_list_from_sim_in_idle_mode[], mcc_net_disp_avail_plmn[], mcc_net_disp_avail_plmn_from_idle[],
    mcc_net_manual_reregister[], mcc_net_manual_reregister_from_idle[], mcc_net_re_register_error[],
    mcc_net_re_register_error_from_idle[], mcc_net_register_error[], mcc_net_disp_result_manual[],
    mcc_net_disp_result_manual_from_idle[], mcc_net_disp_result[], mcc_net_menu_1800_band[],
    mcc_net_menu_1900_band[], mcc_net_menu_850_band[], mcc_net_menu_850_1900_band[], mcc_net_menu_tri_band[],
    mcc_net_disp_selected[], mcc_net_menu_restart[],
    mcc_cancel_scan_net_from_idle[], mcc_net_exit[], mcc_net_retmenu1[], mcc_net_automatic_wait[],
    mcc_net_manual_search_wait[], mcc_net_manual_reregister_wait[], mcc_net_manual_search_from_idle_wait[],
    mcc_net_manual_reregister_from_idle_wait[], mcc_net_menu_manual_search_restart[],
    mcc_net_manual_search_restart_from_idle[];

// ---------------------------------------------------------------- menus

NET_SCRIPT(mcc_net_exit) = {k_Exit};
NET_SCRIPT(mcc_net_retmenu1) = {k_RetMenu};
NET_SCRIPT(mcc_net_offline_warning) = {Report(TXT_OFFLINE_WARNING, REPORT_WARNING), k_RetMenu};

// Network services: the line indicators, then the menu with line
// selection when the card has the alternate line.
NET_SCRIPT(mcc_net_main_menu_dispatch) = {
    Task(12),
    I(MCC_IF, SG_SS, SS_IF_NO_ACTIVE_LINE, 0, 0, mcc_net_main_menu_no_als),
    Transf(mcc_net_main_menu_als),
};
// The first item uses MCC_NAVIGSA, the last MCC_NAVIGEA and those between MCC_NAVIGA. A change to
// the list has to keep this pattern and the count of 7.
NET_SCRIPT(mcc_net_main_menu_als) = {
    Menu(TXT_NS_FIRST, 7, DIGITS | 1),
    Item(MCC_NAVIGSA, TXT_NS_FIRST, mcc_net_select_menu),
    Item(MCC_NAVIGA, TXT_NS_FIRST + 1, mcc_net_band_menu),
    Item(MCC_NAVIGA, TXT_NS_FIRST + 2, mcc_ns_check_csp_for_divert_menu),
    Item(MCC_NAVIGA, TXT_NS_FIRST + 3, mcc_ns_check_csp_for_barring_menu),
    Item(MCC_NAVIGA, TXT_NS_FIRST + 4, mcc_ss_cw_status),
    Item(MCC_NAVIGA, TXT_NS_FIRST + 5, mcc_ns_caller_id),
    Item(MCC_NAVIGEA, TXT_NS_FIRST + 6, mcc_ss_active_line),
    k_RetMenu,
};
// The same menu without the line choice, so the caller-identity item becomes the last one and
// takes MCC_NAVIGEA.
NET_SCRIPT(mcc_net_main_menu_no_als) = {
    Menu(TXT_NS_FIRST, 6, DIGITS | 1),
    Item(MCC_NAVIGSA, TXT_NS_FIRST, mcc_net_select_menu),
    Item(MCC_NAVIGA, TXT_NS_FIRST + 1, mcc_net_band_menu),
    Item(MCC_NAVIGA, TXT_NS_FIRST + 2, mcc_ns_check_csp_for_divert_menu),
    Item(MCC_NAVIGA, TXT_NS_FIRST + 3, mcc_ns_check_csp_for_barring_menu),
    Item(MCC_NAVIGA, TXT_NS_FIRST + 4, mcc_ss_cw_status),
    Item(MCC_NAVIGEA, TXT_NS_FIRST + 5, mcc_ns_caller_id),
    k_RetMenu,
};

// "PLMN Mode": the stored mode marked (condition 11).
NET_SCRIPT(mcc_net_select_menu) = {
    OfflineCheck(),
    Menu(TXT_AUTOMATIC, 2, DIGITS | SETTING | 2),
    SetItem(MCC_ENAVIGSA, 11, 0, TXT_AUTOMATIC, mcc_net_menu_automatic_search),
    SetItem(MCC_ENAVIGEA, 11, 1, TXT_MANUAL, mcc_net_menu_manual_search),
    k_RetMenu,
};

// ---------------------------------------------------------------- automatic mode

NET_SCRIPT(mcc_net_menu_automatic_search) = {
    Task(4, 0),
    Notice(TXT_REGISTERING),
    Bs(RQ_REGISTER, REG_AUTOMATIC),
    Transf(mcc_net_automatic_wait),
};
// Position 7 of a wait table is its MCC_RSP: both the confirmation and the error message jump
// there, the reply entry runs, and an error leaves by the link while a confirmation goes on to the
// Transf behind it. The right soft key and the end key share one cancel script. Automatic mode was
// stored before the request went out, and the cancel and timeout scripts do not set the mode back.
NET_WAIT(mcc_net_automatic_wait, RQ_REGISTER, APPI_NET_REGISTRATION_CNF, APPI_NET_REGISTRATION_ERR,
         REGISTER_SECONDS, mcc_net_register_error, mcc_net_disp_result, mcc_net_cancel_manual_register,
         mcc_net_register_timeout);
// Task 3 writes "Registered" into the edit buffer, so it has to run before the report that shows
// it.
NET_SCRIPT(mcc_net_disp_result) = {Task(0), Task(3), Report(EDIT_BUFFER_TEXT), k_Exit};
// Sets no text of its own: the report shows what the edit buffer holds after the call.
NET_SCRIPT(mcc_net_register_error) = {Call(mcc_net_disp_plmn), Report(EDIT_BUFFER_TEXT, REPORT_ERROR), k_Exit};

// ---------------------------------------------------------------- manual search

// From the menu: the notice, the search with its cancels, then the PNN
// names of every network found and the list. A failed search is run again
// twice (condition 21) unless the supervisor said there is no point. The
// idle search is the same with the idle-search flag set and the idle
// screen at its ends.
#define NET_SEARCH(start, restart, flag_task, flag, wait, cancel, timeout, result, err, none, read, disp,      \
                   reregister, reg_wait, reg_cancel, reg_timeout, reg_error, reg_result, leave)               \
  NET_SCRIPT(start) = {                                                                                     \
      flag_task, Task(13), Notice(TXT_SCANNING), LightOn(), Transf(restart),                                \
  };                                                                                                        \
  NET_SCRIPT(restart) = {Bs(RQ_SEARCH), Transf(wait)};                                                      \
  NET_WAIT(wait, RQ_SEARCH, APPI_NET_AVAILABLE_PLMN_CNF, APPI_NET_AVAILABLE_PLMN_ERR, SEARCH_SECONDS, err,  \
           result, cancel, timeout);                                                                        \
  NET_SCRIPT(cancel) = {Bs(RQ_CANCEL_SEARCH), Task(flag, 0), leave};                                        \
  NET_SCRIPT(timeout) = {Bs(RQ_CANCEL_SEARCH), Task(flag, 0), Report(TXT_ERROR, REPORT_ERROR), leave};      \
  NET_SCRIPT(err) = {If(21, err + 2), Transf(restart), Task(flag, 0), Report(EDIT_BUFFER_TEXT, REPORT_ERROR), \
                     leave};                                                                                \
  NET_SCRIPT(none) = {Task(flag, 0), Report(TXT_NO_NETWORK, REPORT_WARNING), leave};                        \
  NET_SCRIPT(result) = {If(0, none, 0), Task(11), Transf(read)};                                            \
  NET_SCRIPT(read) = {If(20, read + 3), Task(1, 3), Transf(disp), Bsrp(RQ_PNN, read), Transf(read)};        \
  NET_SCRIPT(disp) = {DynMenu(3), DynEnd(), OnLine(reregister), Task(flag, 0), leave};                      \
  NET_SCRIPT(reregister) = {                                                                                \
      Task(5, 1), Notice(TXT_REGISTERING), Bs(RQ_REGISTER, REG_SELECTED), Transf(reg_wait),                 \
  };                                                                                                        \
  NET_WAIT(reg_wait, RQ_REGISTER, APPI_NET_REGISTRATION_CNF, APPI_NET_REGISTRATION_ERR, REGISTER_SECONDS,   \
           reg_error, reg_result, reg_cancel, reg_timeout);                                                 \
  NET_SCRIPT(reg_cancel) = {Bs(RQ_CANCEL_REGISTER), Task(5, 0), Task(flag, 0), leave};                      \
  NET_SCRIPT(reg_timeout) = {                                                                               \
      Bs(RQ_CANCEL_REGISTER), Task(5, 0), Task(flag, 0), Report(TXT_ERROR, REPORT_ERROR), leave,            \
  };                                                                                                        \
  NET_SCRIPT(reg_error) = {                                                                                 \
      Task(4, 1), Task(5, 0), Task(flag, 0), Call(mcc_net_disp_plmn), Report(EDIT_BUFFER_TEXT, REPORT_ERROR), \
      leave,                                                                                                \
  };                                                                                                        \
  NET_SCRIPT(reg_result) = {                                                                                \
      Task(4, 1), Task(5, 0), Task(flag, 0), I(MCC_ICON, IND_OFFLINE, 0), Task(0), Task(3),                 \
      Report(EDIT_BUFFER_TEXT), k_Exit,                                                                     \
  }

// A failed search jumps to err + 2 once condition 21 says the retries are used up; until then it
// restarts. A timeout is never retried. The read script asks for one PNN name per round: with two
// networks found, condition 20 holds at positions 0 and 1 and fails at 2, and then the list is
// built. A PNN error returns to the same test, so the loop ends only if the reply entry advances
// the position on errors too. Manual mode is stored after a registration answer, good or bad, but
// not after a cancel or timeout.
NET_SEARCH(mcc_net_menu_manual_search, mcc_net_menu_manual_search_restart, Task(5, 1), 5,
           mcc_net_manual_search_wait, mcc_net_cancel_manual_search, mcc_net_search_timeout, mcc_net_menu_manual_search_result, mcc_net_available_plmn_err,
           mcc_net_disp_no_available_plmn, mcc_net_read_pnn_list_from_sim, mcc_net_disp_avail_plmn,
           mcc_net_manual_reregister, mcc_net_manual_reregister_wait, mcc_net_cancel_manual_register,
           mcc_net_register_timeout, mcc_net_re_register_error, mcc_net_disp_result_manual, k_RetMenu);
// Flag 6 keeps condition 12 false while this search runs, so the idle question is not raised over
// it. Choosing a network also sets flag 5, as in the menu variant, which is why each end of the
// registration clears both. The flag stays set while the chosen line leads on to the registration
// and is cleared when the list is left without a choice. Its ends use k_Exit, as there is no menu
// to go back to.
NET_SEARCH(mcc_net_manual_search_from_idle, mcc_net_manual_search_restart_from_idle, Task(6, 1), 6,
           mcc_net_manual_search_from_idle_wait, mcc_net_cancel_manual_search_from_idle, mcc_net_search_timeout_from_idle,
           mcc_net_manual_search_result_from_idle, mcc_net_available_plmn_err_from_idle,
           mcc_net_disp_no_available_plmn_from_idle, mcc_net_read_pnn_list_from_sim_in_idle_mode,
           mcc_net_disp_avail_plmn_from_idle, mcc_net_manual_reregister_from_idle,
           mcc_net_manual_reregister_from_idle_wait, mcc_net_cancel_manual_register_from_idle,
           mcc_net_register_timeout_from_idle, mcc_net_re_register_error_from_idle,
           mcc_net_disp_result_manual_from_idle, k_Exit);

// The folder closed while a search or a registration was awaited.
NET_SCRIPT(mcc_net_cancel_search_folder) = {Bs(RQ_CANCEL_SEARCH), Task(5, 0), Task(6, 0), k_Exit};
// Either flag may be set, depending on where the registration was begun, so both are cleared;
// nothing is reported, since the folder is closed.
NET_SCRIPT(mcc_net_cancel_register_folder) = {Bs(RQ_CANCEL_REGISTER), Task(5, 0), Task(6, 0), k_Exit};

// The idle question after failed registrations in manual mode.
NET_SCRIPT(mcc_cancel_scan_net_from_idle) = {Task(6, 0), k_Exit};
// The left soft key starts the search, which sets flag 6 itself. Any other answer falls through to
// the script that clears it.
NET_SCRIPT(mcc_net_confirm_scan) = {
    Confirm(TXT_SCAN_QUESTION),
    TakeKey(),
    OnKey(K_LSOFT, mcc_net_manual_search_from_idle),
    Transf(mcc_cancel_scan_net_from_idle),
};

// ---------------------------------------------------------------- bands

// The band marked is the stored one (condition 18). A change is confirmed,
// stored, and the handset restarts. The two 850 choices store the
// 900/1800/1900 setting (codes 3 and 4); no stored band reads as theirs.
NET_SCRIPT(mcc_net_band_menu) = {
    OfflineCheck(),
    Menu(TXT_BAND_900_1800, 5, DIGITS | SETTING | 2),
    SetItem(MCC_ENAVIGSA, 18, 0, TXT_BAND_900_1800, mcc_net_menu_1800_band),
    SetItem(MCC_ENAVIGA, 18, 1, TXT_BAND_1900, mcc_net_menu_1900_band),
    SetItem(MCC_ENAVIGA, 18, 3, TXT_BAND_850, mcc_net_menu_850_band),
    SetItem(MCC_ENAVIGA, 18, 4, TXT_BAND_850_1900, mcc_net_menu_850_1900_band),
    SetItem(MCC_ENAVIGEA, 18, 2, TXT_BAND_TRI, mcc_net_menu_tri_band),
    k_RetMenu,
};
// Has the same items as mcc_net_band_menu but no offline check; a change to the choices has to be
// made in both tables.
const t_mcc mcc_net_band_selection_test[] = {
    Menu(TXT_BAND_900_1800, 5, DIGITS | SETTING | 2),
    SetItem(MCC_ENAVIGSA, 18, 0, TXT_BAND_900_1800, mcc_net_menu_1800_band),
    SetItem(MCC_ENAVIGA, 18, 1, TXT_BAND_1900, mcc_net_menu_1900_band),
    SetItem(MCC_ENAVIGA, 18, 3, TXT_BAND_850, mcc_net_menu_850_band),
    SetItem(MCC_ENAVIGA, 18, 4, TXT_BAND_850_1900, mcc_net_menu_850_1900_band),
    SetItem(MCC_ENAVIGEA, 18, 2, TXT_BAND_TRI, mcc_net_menu_tri_band),
    k_RetMenu,
};
NET_SCRIPT(mcc_net_disp_selected) = {Report(TXT_SELECTED), k_RetMenu};
// Position 4 is the Task that stores the band, reached with the left soft key only; other keys run
// into k_RetMenu with nothing saved. Storing comes before the restart script, because the restart
// is what ends this session. That script goes on to Task 9 both when the supervisor confirms and
// when its 10 seconds are over, so a silent supervisor does not hold up the handset's restart.
#define NET_BAND_CONFIRM(name, band)                                                                  \
  NET_SCRIPT(name) = {                                                                                \
      Confirm(TXT_BAND_REBOOT), TakeKey(), OnKey(K_LSOFT, name + 4), k_RetMenu, Task(8, band),        \
      Transf(mcc_net_menu_restart),                                                                   \
  }
NET_BAND_CONFIRM(mcc_net_band_confirm_0, 0);
NET_BAND_CONFIRM(mcc_net_band_confirm_1, 1);
NET_BAND_CONFIRM(mcc_net_band_confirm_2, 2);
// Choice 3 reaches the default case of net1_13BandSelection and saves 0xC800, which
// net1_14CurrentBand reads back as 2; the menu then marks the 900/1800/1900 item.
NET_BAND_CONFIRM(mcc_net_band_confirm_3, 3);
NET_BAND_CONFIRM(mcc_net_band_confirm_4, 4);
NET_SCRIPT(mcc_net_menu_1800_band) = {If(18, mcc_net_disp_selected, 0), Transf(mcc_net_band_confirm_0)};
// Asks twice, first about the use in the Americas and then about the restart. A "no" to either
// returns to the menu with the stored band unchanged.
NET_SCRIPT(mcc_net_menu_1900_band) = {
    If(18, mcc_net_disp_selected, 1),
    Confirm(TXT_AMERICAS_ONLY),
    TakeKey(),
    OnKey(K_LSOFT, mcc_net_band_confirm_1),
    k_RetMenu,
};
NET_SCRIPT(mcc_net_menu_850_band) = {If(18, mcc_net_disp_selected, 3), Transf(mcc_net_band_confirm_3)};
NET_SCRIPT(mcc_net_menu_850_1900_band) = {If(18, mcc_net_disp_selected, 4), Transf(mcc_net_band_confirm_4)};
// With 0xC800 stored, condition 18 compares 2 with 2, and the choice is only reported as selected,
// without a question or a restart.
NET_SCRIPT(mcc_net_menu_tri_band) = {If(18, mcc_net_disp_selected, 2), Transf(mcc_net_band_confirm_2)};
// The supervisor restarts, then the handset (ordered switch-off).
NET_SCRIPT(mcc_net_menu_restart) = {
    Notice(TXT_PLEASE_WAIT),
    Bs(RQ_RESTART),
    I(MCC_USER_EVENT_START),
    I(MCC_USER_EVENT, 6, APPI_NET_RESTART_CNF, 0, 0, mcc_net_menu_restart + 6),
    I(MCC_USER_TIMER, 6, k_UserWaitHigh, k_UserWaitLow, 0, mcc_net_menu_restart + 6),
    I(MCC_USER_EVENT_WAIT, 4, 0, RESTART_SECONDS),
    Task(9),
    k_Exit,
};

// ---------------------------------------------------------------- the framework's entries

NET_SCRIPT(mcc_net_registration_reply) = {
    I(MCC_RSP, SG_NET, RQ_REGISTER, 0, 0, mcc_net_registration_reply + 1),
    Call(mcc_net_disp_plmn),
    k_Exit,
};

// net.h points into this table by number, so an inserted instruction shifts every entry behind it
// and NET_NB_MCC as well. In mcc_net_disp_plmn the order of the tests decides: registered (state
// 2) comes first, so a running registration does not hide the name, and "Searching" comes before
// the limited-service tests, so emergency-only service during an attempt still shows the search.
// In state 3 with gv_RegStart 2 no test holds and the line stays as it is.
const t_mcc ga_net_mcc[NET_NB_MCC] = {
    // mcc_net_main_menu
    Transf(mcc_net_main_menu_dispatch),
    // mcc_net_disp_plmn: the name when registered, "Searching" while a
    // registration runs, "Limited service" without one
    If(3, &ga_net_mcc[7]),
    If(5, &ga_net_mcc[9]),
    If(2, &ga_net_mcc[11]),
    If(1, &ga_net_mcc[11]),
    If(6, &ga_net_mcc[11]),
    k_Return,
    Task(0),
    k_Return,
    Task(2, 0, TXT_SEARCHING),
    k_Return,
    Task(2, 0, TXT_LIMITED_SERVICE),
    k_Return,
    // mcc_net_cancel_manual_register_from_folder_off
    Transf(mcc_net_cancel_register_folder),
    k_Exit,
    // mcc_net_cancel_manual_search_from_folder_off
    Transf(mcc_net_cancel_search_folder),
    k_Exit,
    // mcc_net_check_no_reg_ind
    Ip(1),
    Call(mcc_net_disp_plmn),
    k_Exit,
    // mcc_net_confirm_scan_network
    Transf(mcc_net_confirm_scan),
    // mcc_net_no_registration_ind
    Ip(1),
    Call(mcc_net_disp_plmn),
    k_Exit,
    // mcc_net_registration_ind
    Ip(0),
    Call(mcc_net_disp_plmn),
    k_Exit,
    // mcc_net_registration_rsp: a reply no wait took
    Transf(mcc_net_registration_reply),
    // mcc_net_registration_start_ind
    Ip(2),
    Call(mcc_net_disp_plmn),
    k_Exit,
    // mcc_net_services_ind
    Ip(5),
    k_Exit,
    MCC_AREA_END,
};
