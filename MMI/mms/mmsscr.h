// The MMS module's script builders: each returns one instruction of the
// framework's script machine, so that the module's scripts read as lists
// of steps. Shared by the module's script files.
#ifndef MMSSCR_H
#define MMSSCR_H

#include "lk5menu.h"
#include "look.h"
#include "mmstask.h"

namespace mmsscr {

constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
constexpr t_mcc If(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_MMS, code, a3, 0, link); }
constexpr t_mcc Task(u16 code, u16 a3 = 0, u16 a4 = 0) { return I(MCC_TASK, SG_MMS, code, a3, a4); }
constexpr t_mcc Bs(u16 code) { return I(MCC_BS, SG_MMS, code); }
// A request and the wait for its reply; an error goes to pp_Error.
constexpr t_mcc Bsrp(u16 code, const t_mcc* pp_Error) { return I(MCC_BSRP, SG_MMS, code, 0, 0, pp_Error); }
constexpr t_mcc Transf(const t_mcc* link) { return I(MCC_TRANSF, 0, 0, 0, 0, link); }
constexpr t_mcc Call(const t_mcc* link) { return I(MCC_CALL, 0, 0, 0, 0, link); }
constexpr t_mcc k_Return = {MCC_RETURN, 0, 0, 0, 0, nullptr, 0};
constexpr t_mcc k_Exit = {MCC_EXIT, 0, 0, 0, 0, nullptr, 0};
// Back to the menu that opened these screens (they are no menu level of
// their own: one level more would drop that menu too).
constexpr t_mcc k_RetMenu = {MCC_RETMENU, 0, 0, 0, 0, nullptr, 0};
constexpr t_mcc k_Stay = {MCC_RETMENU, 0, 0, 0, 0, nullptr, 0};
enum : u8 { REPORT_INFO = 1, REPORT_WARNING = 5 };
constexpr t_mcc Report(u16 text, u8 type = REPORT_WARNING) { return I(MCC_REPORT, type, 2, 0, text); }
constexpr t_mcc Notice(u16 text) { return I(MCC_NOTICE, REPORT_INFO, 0, text); }
constexpr t_mcc Title(u16 text) { return I(MCC_DISP_TITLE, 0, text, 0, 1); }
// The keys are the screen's own: an item's editor its key left open ends.
constexpr t_mcc k_EditEnd = {MCC_EDIT_END, 0, 0, 0, 0, nullptr, 0};
// A new screen: the last one's contexts go.
constexpr t_mcc k_NewScreen = {MCC_INIT_RESTORE, 0, 0, 0, 0, nullptr, 0};
enum : u16 { SK_OPTIONS = 5, SK_MMS_EXIT = 11, SK_SAVE = 12, SK_SELECT = 13, SK_DELETE = 19, SK_OK = 17, SK_YES = 24, SK_NO = 25,
             SK_SEND = 150 };
constexpr t_mcc Soft(u16 left, u16 right) { return I(MCC_SKDISPLAY, SG_MMS, 0, left, right, nullptr, 1); }
// Display lists: place, a framework list of texts or one the module fills.
constexpr t_mcc ListPlace() { return I(MCC_SET_LIST, 0, 21, 128, 90); }
constexpr t_mcc NewList(u16 count) { return I(MCC_CREATE_LIST, KCP_LISTINDEX_NUMBER, count, 1); }
constexpr t_mcc Add(u8 index, u16 text) { return I(MCC_ADD_LIST, index, LK_ADD_TEXT, 0, text); }
constexpr t_mcc ModuleList(u16 list) { return Task(TASK_MMS_MCC_CREATE_N_ADD_LIST, list, KCP_LISTINDEX_NUMBER); }
constexpr t_mcc Remember(u16 list) { return Task(TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN, list, 1); }
constexpr t_mcc PutBack(u16 list) { return Task(TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN, list, 2); }
constexpr t_mcc k_ShowList = {MCC_DISP_LIST, 0, 0, 0, 0, nullptr, 0};
// A fresh list's cursor on its first row (the framework keeps the last one).
constexpr t_mcc k_FirstRow = {MCC_SET_CURLIST, 0, 0, 0, 0, nullptr, 0};
constexpr t_mcc k_DropList = {MCC_RELEASE_LIST, 0, 0, 0, 0, nullptr, 0};
constexpr t_mcc OnItem(u16 item, const t_mcc* link) { return I(MCC_TRANSF_CURLIST, static_cast<u8>(item), 0, 0, 0, link); }
// The key that ended a wait (the editor module's data 3 and condition 1).
enum : u16 { K_CLEAR_HELD = 1, K_CLEAR = 2, K_UP = 4, K_DOWN = 5, K_LEFT = 6, K_RIGHT = 7, K_SEND = 8, K_END = 9,
             K_LSOFT = 14, K_RSOFT = 15, K_INT = 18 };
constexpr t_mcc TakeKey() { return I(MCC_IP, SG_ED, 3); }
constexpr t_mcc OnKey(u16 key, const t_mcc* link) { return I(MCC_IF, SG_ED, 1, key, 0, link); }
constexpr u16 CONFIRM_KEYS = 0x0001 | 0x0002 | 0x0004 | 0x0100 | 0x0200;
constexpr t_mcc Confirm(u16 text) { return I(MCC_CONFIRM, SG_MMS, SK_YES, SK_NO, text, nullptr, CONFIRM_KEYS); }
// Editors: field type, the keys that end it (OK/SEND, END, held CLEAR,
// both soft keys), title.
constexpr u16 EDIT_KEYS = 0x0001 | 0x0002 | 0x0008 | 0x0100 | 0x0200;
constexpr t_mcc Edit(u16 editor, u16 title) { return I(MCC_EDIT, SG_MMS, editor, EDIT_KEYS, title); }
// User waits: keys with their scripts, then the wait.
constexpr t_mcc WaitStart() { return I(MCC_USER_EVENT_START); }
constexpr t_mcc OnUserKey(u8 key, const t_mcc* link) { return I(MCC_USER_KEY, 6, key, 0, 0, link); }
constexpr t_mcc Interrupt(u16 op) { return I(MCC_USER_EVENT, 0, op); }
constexpr t_mcc Wait() { return I(MCC_USER_EVENT_WAIT, 4, 0, 0, 0); }

}  // namespace mmsscr

// A call alert, a disconnection or an alarm stores the screen.
#define MMS_INTERRUPTS mmsscr::Interrupt(0x2DDB), mmsscr::Interrupt(0x2DF3), mmsscr::Interrupt(0x213B)

#define MMS_SCRIPT(name)      \
  extern const t_mcc name[]; \
  const t_mcc name[]

#endif
