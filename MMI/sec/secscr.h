// Building blocks of the security and start-up scripts.
#pragma once

#include "mcc.h"
#include "sectext.h"

namespace secscr {

constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
// A conditional that calls its link (returns to the record after it).
constexpr t_mcc IfCall(u8 op, u8 slot, u16 code, u16 value, const t_mcc* link) {
  return {op, slot, code, value, 1, link, 0};
}
// A menu item: its text and the script it opens.
constexpr t_mcc Item(u8 op, u16 text, const t_mcc* link) { return {op, 0, 0, 0, 0, link, text}; }
// A setting-list item: the module condition that marks it.
constexpr t_mcc SetItem(u8 op, u8 slot, u16 cond, u16 value, u16 text, const t_mcc* link) {
  return {op, slot, cond, value, 0, link, text};
}
// Pop-up reports (type, seconds, text).
enum : u8 { REPORT_INFO = 1, REPORT_WARNING = 5, REPORT_ERROR = 6 };
constexpr t_mcc Report(u16 text, u8 type = REPORT_INFO) { return I(MCC_REPORT, type, 2, 0, text); }
// The same with the edit buffer's first two entries as lines under the text.
constexpr t_mcc ReportMore(u16 text, u8 type = REPORT_INFO) { return I(MCC_REPORT_MORE, type, 2, 0, text); }
constexpr u16 EDIT_BUFFER_TEXT = 65535;

// Keys that end a code prompt: OK/SEND, END, CLEAR held, both soft keys.
constexpr u16 PROMPT_KEYS = 0x0001 | 0x0002 | 0x0008 | 0x0100 | 0x0200;
// Key codes as the editor module reports them.
enum : u16 { KEY_CLEAR_HELD = 1, KEY_SEND = 8, KEY_END = 9, KEY_LSOFT = 14, KEY_RSOFT = 15, KEY_INT = 18 };
// The editor module: request 0 sends an editor action; data 3 takes the
// key of the current message; condition 1 compares it.
enum : u16 { ED_REQ_ACTION = 0, ED_IP_KEY = 3, ED_IF_KEY = 1 };
enum : u16 {
  EDP_VERIFY_PIN1 = 1, EDP_VERIFY_PIN2 = 2, EDP_ENABLE_PIN1 = 3, EDP_DISABLE_PIN1 = 4, EDP_UNBLOCK_PUK_1 = 11,
  EDP_UNBLOCK_PUK_2 = 12, EDP_CHANGE_PIN_1 = 13, EDP_CHANGE_PIN_2 = 14, EDP_SAVE_OLD = 22, EDP_SAVE_NEW1 = 23,
  EDP_SAVE_NEW2 = 24
};
// Password editors.
enum : u16 { ED_PWD_PIN1 = 0, ED_PWD_PIN2 = 1, ED_PWD_PUK1 = 2, ED_PWD_PUK2 = 3, ED_PHONE_LOCK = 9 };
// Lock-flag bits while a prompt is on screen.
enum : u16 { LOCK_PIN = 1, LOCK_PASSWORD = 4, LOCK_PUK = 0x100, LOCK_NEW_PIN = 0x200, LOCK_CONFIRM = 0x400 };
constexpr t_mcc LockFlag(bool vp_Set, u16 vp_Bits) { return I(MCC_LOCK_FLAG, 0, vp_Set ? 1 : 0, 0, vp_Bits); }
// The code buffers a prompt keeps its code in: the security module's task
// that copies input_pwd there, and the one that brings it back as
// edit-buffer entry 1 (which the length checks and the verification read).
struct t_KeepCode {
  u16 v_Save, v_Restore;
};
constexpr t_KeepCode CODE_PIN1 = {9, 18}, CODE_PIN2 = {10, 19}, CODE_PASSWD = {11, 20}, CODE_PIN1_NEW = {12, 21},
                     CODE_PIN2_NEW = {13, 22}, CODE_PASSWD_NEW = {14, 23}, CODE_PUK1 = {15, 24},
                     CODE_PUK2 = {16, 25};
#define KEEP_CODE(keep) \
  secscr::I(MCC_TASK, SG_SEC, (keep).v_Save), secscr::I(MCC_TASK, SG_SEC, (keep).v_Restore)

// The SIM access module's prompt frame (task 19 with the prompt's text).
enum : u16 { ACC_TASK_PROMPT = 19 };

}  // namespace secscr
