// Building blocks of the module's scripts.
#pragma once

#include "ed.h"
#include "mcc.h"

namespace edscr {

constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
constexpr t_mcc IfCall(u8 op, u8 slot, u16 code, u16 value, const t_mcc* link) {
  return {op, slot, code, value, 1, link, 0};
}
// A menu item opening a script.
constexpr t_mcc Item(u8 op, const t_mcc* link) { return {op, 0, 0, 0, 0, link, 0}; }
// A setting-list item marked by a module condition.
constexpr t_mcc SetItem(u8 op, u8 slot, u16 cond, u16 value, const t_mcc* link) {
  return {op, slot, cond, value, 0, link, 0};
}
enum : u8 { REPORT_INFO = 1, REPORT_ERROR = 6 };
constexpr u16 EDIT_BUFFER_TEXT = 65535;
constexpr t_mcc Report(u16 text, u8 type = REPORT_INFO) { return I(MCC_REPORT, type, 2, 0, text); }
#define GOTO(script) edscr::I(MCC_TRANSF, 0, 0, 0, 0, script)

// Key codes as the module keeps them and the wait filter bits.
enum : u16 { KEY_CLEAR_HELD = 1, KEY_CLEAR = 2, KEY_UP = 4, KEY_DOWN = 5, KEY_SEND = 8, KEY_END = 9, KEY_LSOFT = 14,
             KEY_RSOFT = 15, KEY_INT = 18 };
enum : u16 { K_SEND = 0x0001, K_END = 0x0002, K_CLEAR = 0x0004, K_CLEAR_HELD = 0x0008, K_UP = 0x0010,
             K_DOWN = 0x0020, K_LSOFT = 0x0100, K_RSOFT = 0x0200, K_ANY = 0x7FFF };
// User operations of the event waits: 3 reset (the message goes on to the
// root), 4 defer, 5 ignore, 6 go on at the link. The key-pressed
// indication comes before each key's information and is ignored.
enum : u8 { UOP_RESET = 3, UOP_DEFER = 4, UOP_IGNORE = 5, UOP_GO = 6 };
enum : u16 { KEY_PRESSED_IND = 0x375B };
// The editor process's confirmation of the dial editor's end (MCC_EDIT_END).
enum : u16 { EDITOR_STATE_CNF = 0x3721 };
// MAT's pages: the answer, a refresh, a page without refresh.
enum : u16 { MAT_PAGE = 0x3D00, MAT_REFRESHED_PAGE = 0x3D01, MAT_NOFRESH_PAGE = 0x3D0A };
// Editors of the framework's table: the dial editor, a numeric field.
enum : u16 { ED_EDITOR_DIAL = 12, ED_EDITOR_NUMBER = 17, ED_EDITOR_ADDWORD = 27 };
// An editor id's flag: long presses are accepted (a held first digit quick-dials).
enum : u16 { ED_LONG_KEYS = 0x80 };
// Tasks and conditions the scripts add to the table's: the framework's
// editor record's string into ga_EditedString (its echoes do not reach
// indication 2); the page lines in the edit buffer drawn; the SIM is out.
enum : u16 { ED_TASK_TAKE_EDITED = 118, ED_TASK_PAGE_LINES = 141, ED_IF_SIM_OUT = 22 };
// The settings module's information task and its IMEI item.
enum : u16 { SET_TASK_INFO = 2, SET_ITEM_IMEI = 3 };
// The IMEI page's title ("IMEI:") in the text table.
enum : u16 { TEXT_IMEI = 5 };
// The SIM access module's condition: edit-buffer entry 1 is an emergency
// number.
enum : u16 { ACC_IF_EMERGENCY_NUMBER = 42 };
// The network-selection module's GPRS attach task.
enum : u16 { NET_TASK_GPRS_CLASS = 7 };
// A menu of module texts at level l (task 12 fills its strings).
enum : u16 { MENU_TEXTS = 0x0010 };

}  // namespace edscr

// Scripts named across the module's script files.
extern const t_mcc mcc_ed_call[], mcc_ed_sos_call[], mcc_ed_diplay_nofresh[], mcc_ed_diplay_nofresh_up[], mcc_ed_diplay_nofresh_down[],
    mcc_ed_mat_keys[], mcc_ed_dbg_inv_nbr_of_digits[], mcc_ed_dbg_inv_acc_lev[], mcc_ed_scroll_up_error_stack[],
    mcc_ed_scroll_down_error_stack[], mcc_ed_delete_error_stack[], mcc_ed_error_stack_keys[], mcc_ed_plus_value[],
    mcc_ed_minus_value[], mcc_ed_up_value[], mcc_ed_down_value[], mcc_ed_sublcd_plus_value[],
    mcc_ed_sublcd_minus_value[], mcc_ed_sublcd_up_value[], mcc_ed_sublcd_down_value[], mcc_ed_save_lcd_contrast[],
    mcc_ed_save_sublcd_contrast[], mcc_ed_input_mainmenu_init[], mcc_ed_input_mainmenu[], mcc_ed_input_select_menu[],
    mcc_ed_input_addword[], mcc_ed_addword_save[], mcc_ed_input_leave[], mcc_ed_text_too_long[], mcc_ed_msg_too_long[];
