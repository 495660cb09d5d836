// Scripts of the editor and engineering module: the key, echo and
// activation indications, the input menus, the dial screens, the
// service-code and engineering-code screens, the error stack, the contrast
// pages.
#include "ed0int.h"
#include "ed2scr.h"
#include "ed2text.h"
#include "acc.h"
#include "lk5menu.h"
#include "phonebook.h"
#include "sec.h"

using namespace edscr;

extern const t_mcc mcc_call_mo_setup[], mcc_dir_check_speed_dial[], mcc_dir_check_vms_dial[];
// The settings' privacy mask: the phonebook's bit.
enum : u16 { SET_IF_PRIVACY = 18, PRIVACY_PHONEBOOK = 32 };

// ---------------------------------------------------------------- exits and keys

const t_mcc mcc_ed_exit[] = {I(MCC_EDIT_END), I(MCC_EBUF, 0), I(MCC_EXIT)};
const t_mcc mcc_ed_exit_return[] = {I(MCC_EDIT_END), I(MCC_EBUF, 0), I(MCC_RETURN)};
const t_mcc mcc_ed_retmenu1[] = {I(MCC_EBUF, 0), I(MCC_RETMENU, 0)};
const t_mcc mcc_ed_clear_key_info[] = {I(MCC_TASK, SG_ED, 0, 0), I(MCC_EXIT)};
const t_mcc mcc_ed_key_info_ind[] = {I(MCC_IP, SG_ED, ED_IP_KEY_INFO), I(MCC_EXIT)};
const t_mcc mcc_ed_key_pressed_ind[] = {I(MCC_IP, SG_ED, ED_IP_KEY_PRESSED), I(MCC_EXIT)};
const t_mcc mcc_ed_key_released_ind[] = {I(MCC_IP, SG_ED, ED_IP_KEY_RELEASED), I(MCC_EXIT)};
const t_mcc mcc_ed_editor_echo_ind[] = {I(MCC_IP, SG_ED, ED_IP_ECHO), I(MCC_EXIT)};
const t_mcc mcc_ed_send_user_activity_ind_to_stk[] = {I(MCC_BS, SG_ED, ED_REQ_STK_ACTIVITY), I(MCC_EXIT)};

// ---------------------------------------------------------------- input menus

// The editor process asks for its input menu (the framework has set the
// input state from the request): the add-word editor, or the main menu.
const t_mcc mcc_ed_IndParser[] = {
    I(MCC_IF, SG_ED, ED_IF_INPUT_ADDWORD, 0, 0, mcc_ed_input_addword),
    GOTO(mcc_ed_input_mainmenu_init),
};
// The main menu: task 116's list, which starts on the active input
// module's item.
const t_mcc mcc_ed_input_mainmenu_init[] = {I(MCC_TASK, SG_ED, 117, 0), GOTO(mcc_ed_input_mainmenu)};
const t_mcc mcc_ed_input_mainmenu[] = {
    I(MCC_TASK, SG_ED, 117, 1),
    I(MCC_TASK, SG_ED, 116),
    I(MCC_DYNMENU, 0, 0, 0, 1 | MENU_OWN_STRINGS2),
    I(MCC_DYNMENU_INDICATOR),
    I(MCC_NAVIGSD, 0, 0, 0, 0, mcc_ed_input_select_menu),
    GOTO(mcc_ed_input_leave),
};
// The selection answered; item 6 goes on to the new word.
const t_mcc mcc_ed_input_select_menu[] = {
    I(MCC_TASK, SG_ED, 120),
    I(MCC_IF, SG_ED, ED_IF_INPUT_ADDWORD, 0, 0, mcc_ed_input_addword),
    I(MCC_EXIT),
};
const t_mcc mcc_ed_input_addword[] = {
    I(MCC_EDIT, SG_ED, ED_EDITOR_ADDWORD, K_SEND | K_END | K_CLEAR_HELD | K_LSOFT | K_RSOFT),
    I(MCC_IP, SG_ED, ED_IP_KEY_INFO),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_END, 0, mcc_ed_input_leave),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_RSOFT, 0, mcc_ed_input_leave),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_CLEAR_HELD, 0, mcc_ed_input_leave),
    GOTO(mcc_ed_addword_save),
};
const t_mcc mcc_ed_addword_save[] = {I(MCC_EDIT_END), I(MCC_TASK, SG_ED, 121), I(MCC_EXIT)};
// Left without a choice: the editor process hears "no menu".
const t_mcc mcc_ed_input_leave[] = {I(MCC_EDIT_END), I(MCC_TASK, SG_ED, 119), I(MCC_EXIT)};
// The editor's text or message is longer than it may be.
const t_mcc mcc_ed_text_too_long[] = {I(MCC_TASK, SG_ED, 13, ED_TX_TEXT_TOO_LONG), Report(EDIT_BUFFER_TEXT, REPORT_ERROR),
                                      I(MCC_EBUF, 0), I(MCC_EXIT)};
const t_mcc mcc_ed_msg_too_long[] = {I(MCC_TASK, SG_ED, 13, ED_TX_MSG_TOO_LONG), Report(EDIT_BUFFER_TEXT, REPORT_ERROR),
                                     I(MCC_EBUF, 0), I(MCC_EXIT)};

// ---------------------------------------------------------------- dial screens

// The dial editor opened from the idle screen with the first digit: SEND
// dials, the other ending keys leave; that digit held calls its speed-dial
// entry (1: the mailbox).
const t_mcc mcc_ed_dial_prep[] = {
    I(MCC_EDIT, SG_ED, ED_EDITOR_DIAL | ED_LONG_KEYS, K_SEND | K_END | K_CLEAR | K_CLEAR_HELD | K_RSOFT),
    I(MCC_IP, SG_ED, ED_IP_KEY_INFO),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_SEND, 0, mcc_ed_call),
    GOTO(mcc_ed_exit),
};
// The same with emergency calls only: SEND offers an emergency number to
// the SIM access module's emergency confirmation; another number is
// refused.
const t_mcc mcc_ed_sos_dial_prep[] = {
    I(MCC_EDIT, SG_ED, ED_EDITOR_DIAL, K_SEND | K_END | K_CLEAR | K_CLEAR_HELD | K_RSOFT),
    I(MCC_IP, SG_ED, ED_IP_KEY_INFO),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_SEND, 0, mcc_ed_sos_call),
    GOTO(mcc_ed_exit),
};
const t_mcc mcc_ed_sos_call[] = {
    I(MCC_TASK, SG_ED, ED_TASK_TAKE_EDITED),
    I(MCC_EDIT_END),
    I(MCC_TASK, SG_ED, 1),
    I(MCC_IF, SG_ACC, ACC_IF_EMERGENCY_NUMBER, 0, 0, mcc_acc_sos_by_number),
    I(MCC_TASK, SG_ED, 13, ED_TX_EMERGENCY_ONLY),
    Report(EDIT_BUFFER_TEXT, REPORT_ERROR),
    I(MCC_EBUF, 0),
    I(MCC_EXIT),
};
// The number as the editor's record holds it goes to the call module; a
// single digit 2 to 9 calls its speed-dial entry, a single 1 the mailbox.
const t_mcc mcc_ed_call[] = {I(MCC_TASK, SG_ED, ED_TASK_TAKE_EDITED), I(MCC_EDIT_END), I(MCC_TASK, SG_ED, 1),
                             I(MCC_IF, SG_ED, ED_IF_SPEED_DIAL, 2, 0, mcc_dir_check_speed_dial),
                             I(MCC_IF, SG_ED, ED_IF_SPEED_DIAL, 1, 0, mcc_dir_check_vms_dial),
                             GOTO(mcc_call_mo_setup)};

// ---------------------------------------------------------------- dialled actions

const t_mcc mcc_ed_activation_int_ind[] = {
    I(MCC_IP, SG_ED, ED_IP_ACTIVATION),
    I(MCC_TASK, SG_ED, ED_TASK_TAKE_EDITED),
    I(MCC_EDIT_END),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_DISPLAY_IMEI, 0, mcc_ed_act_display_imei),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_DISPLAY_SW, 0, mcc_ed_act_display_sw),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_DISPLAY_SW_DEV, 0, mcc_ed_act_display_sw),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_DISPLAY_HW, 0, mcc_ed_act_display_hw),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_INTERNAL_MENU, 0, mcc_ed_act_internal_menu),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_GPRS_TOOL, 0, mcc_ed_act_gprs_tool),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_LCD_CONTRAST, 0, mcc_ed_act_lcd_contrast),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_SUBLCD_CONTRAST, 0, mcc_ed_act_sublcd_contrast),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_CHANGE_PIN_1, 0, mcc_sec_gsm_change_pin1),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_CHANGE_PIN_2, 0, mcc_sec_gsm_change_pin2),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_UNBLOCK_PUK_1, 0, mcc_sec_gsm_unblock_pin1),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_UNBLOCK_PUK_2, 0, mcc_sec_gsm_unblock_pin2),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_DIRECT_PHONEBOOK, 0, mcc_ed_act_chk_privacy_dir_phone_access),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_ERROR_STACK, 0, mcc_ed_display_error_stack),
    I(MCC_IF, SG_ED, ED_IF_ACTION, ED_ACT_CALL_END_HIST, 0, mcc_ed_display_call_end_hist),
    I(MCC_EXIT),
};

// A typed phonebook location ("5#", the dial editor's string): the privacy
// password first when the phonebook is protected, then the phonebook's
// direct access with the string in the edit buffer.
const t_mcc mcc_ed_act_chk_privacy_dir_phone_access[] = {
    I(MCC_TASK, SG_ED, 140, 0),
    I(MCC_IF, SG_SET, SET_IF_PRIVACY, PRIVACY_PHONEBOOK, 0, mcc_sec_privacy_enter_pw_from_idle_sim),
    GOTO(mcc_ed_act_dir_phone_access),
};
const t_mcc mcc_ed_act_dir_phone_access[] = {
    I(MCC_TASK, SG_ED, 140, 1),
    I(MCC_TASK, SG_ED, 1),
    GOTO(mcc_dir_adc),
};

// The IMEI as the settings module writes it (its item 3): the settings
// task draws the page, which stays until a key.
const t_mcc mcc_ed_act_display_imei[] = {
    I(MCC_TASK, SG_SET, SET_TASK_INFO, SET_ITEM_IMEI, TEXT_IMEI),
    I(MCC_GETKEY, 0, 0, K_SEND | K_END | K_CLEAR | K_CLEAR_HELD | K_LSOFT | K_RSOFT),
    I(MCC_EBUF, 0),
    I(MCC_EXIT),
};
const t_mcc mcc_ed_act_display_sw[] = {I(MCC_TASK, SG_ED, 11), Report(EDIT_BUFFER_TEXT), I(MCC_EBUF, 0), I(MCC_EXIT)};
const t_mcc mcc_ed_act_display_hw[] = {I(MCC_TASK, SG_ED, 10), Report(EDIT_BUFFER_TEXT), I(MCC_EBUF, 0), I(MCC_EXIT)};
// No call-end record is kept in this system: the history is empty.
const t_mcc mcc_ed_display_call_end_hist[] = {I(MCC_EXIT)};

// ---------------------------------------------------------------- error stack

const t_mcc mcc_ed_display_error_stack[] = {I(MCC_TASK, SG_ED, 132), GOTO(mcc_ed_error_stack_keys)};
const t_mcc mcc_ed_scroll_down_error_stack[] = {I(MCC_TASK, SG_ED, 134), GOTO(mcc_ed_error_stack_keys)};
const t_mcc mcc_ed_scroll_up_error_stack[] = {I(MCC_TASK, SG_ED, 135), GOTO(mcc_ed_error_stack_keys)};
const t_mcc mcc_ed_delete_error_stack[] = {I(MCC_TASK, SG_ED, 133), GOTO(mcc_ed_display_error_stack)};
// The keys of a drawn page: down and up page, soft key 1 clears the count.
const t_mcc mcc_ed_error_stack_keys[] = {
    I(MCC_GETKEY, 0, 0, K_END | K_CLEAR | K_CLEAR_HELD | K_UP | K_DOWN | K_LSOFT | K_RSOFT),
    I(MCC_IP, SG_ED, ED_IP_KEY_INFO),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_DOWN, 0, mcc_ed_scroll_down_error_stack),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_UP, 0, mcc_ed_scroll_up_error_stack),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_LSOFT, 0, mcc_ed_delete_error_stack),
    I(MCC_EXIT),
};

// ---------------------------------------------------------------- engineering codes

// A code the editor process accepted: its row goes to MAT, whose page
// comes back as the answer, as a refreshed page or as a page without
// refresh.
const t_mcc mcc_ed_activation_dbg_str_ind[] = {
    I(MCC_IP, SG_ED, ED_IP_DBG_STR),
    I(MCC_EDIT_END),
    I(MCC_TASK, SG_ED, 126, 0),
    I(MCC_BS, SG_ED, ED_REQ_MAT_ACTION),
    I(MCC_USER_EVENT_START),
    I(MCC_USER_EVENT, UOP_GO, MAT_PAGE, 0, 0, mcc_ed_mat_action_ovr_rsp),
    I(MCC_USER_EVENT, UOP_GO, MAT_REFRESHED_PAGE, 0, 0, mcc_ed_mat_action_ok_ind),
    I(MCC_USER_EVENT, UOP_GO, MAT_NOFRESH_PAGE, 0, 0, mcc_ed_mat_action_nofresh_rsp),
    I(MCC_USER_EVENT, UOP_IGNORE, KEY_PRESSED_IND),
    I(MCC_USER_EVENT, UOP_IGNORE, EDITOR_STATE_CNF),
    I(MCC_USER_EVENT_WAIT, UOP_DEFER),
    I(MCC_EXIT),
};
// A page (the answer or a refresh, the same layout): kept, drawn, then the
// page's keys.
const t_mcc mcc_ed_mat_action_ovr_rsp[] = {
    I(MCC_IP, SG_ED, ED_IP_MAT_PAGE),
    I(MCC_CALL, 0, 0, 0, 0, mcc_ed_display_mat),
    GOTO(mcc_ed_mat_keys),
};
const t_mcc mcc_ed_mat_action_ok_ind[] = {GOTO(mcc_ed_mat_action_ovr_rsp)};
// A page without refresh: its line count with the row asked again.
const t_mcc mcc_ed_mat_action_nofresh_rsp[] = {
    I(MCC_TASK, SG_ED, 126, 1),
    I(MCC_BSRP, SG_ED, ED_REQ_MAT_AGAIN),
    I(MCC_CALL, 0, 0, 0, 0, mcc_ed_display_mat),
    GOTO(mcc_ed_mat_keys),
};
// Draws the current page: without refresh by its entries, otherwise its
// seven lines.
const t_mcc mcc_ed_display_mat[] = {
    I(MCC_IF, SG_ED, ED_IF_NOFRESH, 0, 0, mcc_ed_diplay_nofresh),
    I(MCC_TASK, SG_ED, 3),
    I(MCC_TASK, SG_ED, ED_TASK_PAGE_LINES),
    I(MCC_RETURN),
};
const t_mcc mcc_ed_diplay_nofresh[] = {I(MCC_TASK, SG_ED, 127), I(MCC_RETURN)};
// The page's keys and its refreshes; another message leaves the page.
const t_mcc mcc_ed_mat_keys[] = {
    I(MCC_USER_EVENT_START),
    I(MCC_USER_KEY, UOP_GO, KEY_END, 0, 0, mcc_ed_mat_stop_refresh),
    I(MCC_USER_KEY, UOP_GO, KEY_CLEAR, 0, 0, mcc_ed_mat_stop_refresh),
    I(MCC_USER_KEY, UOP_GO, KEY_CLEAR_HELD, 0, 0, mcc_ed_mat_stop_refresh),
    I(MCC_USER_KEY, UOP_GO, KEY_RSOFT, 0, 0, mcc_ed_mat_stop_refresh),
    I(MCC_USER_KEY, UOP_GO, KEY_UP, 0, 0, mcc_ed_diplay_nofresh_up),
    I(MCC_USER_KEY, UOP_GO, KEY_DOWN, 0, 0, mcc_ed_diplay_nofresh_down),
    I(MCC_USER_KEY, UOP_GO, KEY_LSOFT, 0, 0, mcc_ed_mat_change_refresh),
    I(MCC_USER_EVENT, UOP_GO, MAT_PAGE, 0, 0, mcc_ed_mat_action_ovr_rsp),
    I(MCC_USER_EVENT, UOP_GO, MAT_REFRESHED_PAGE, 0, 0, mcc_ed_mat_action_ok_ind),
    I(MCC_USER_EVENT, UOP_IGNORE, KEY_PRESSED_IND),
    I(MCC_USER_EVENT, UOP_IGNORE, EDITOR_STATE_CNF),
    I(MCC_USER_EVENT_WAIT, UOP_RESET),
    I(MCC_EXIT),
};
const t_mcc mcc_ed_diplay_nofresh_up[] = {I(MCC_TASK, SG_ED, 128), I(MCC_TASK, SG_ED, 127), GOTO(mcc_ed_mat_keys)};
const t_mcc mcc_ed_diplay_nofresh_down[] = {I(MCC_TASK, SG_ED, 129), I(MCC_TASK, SG_ED, 127), GOTO(mcc_ed_mat_keys)};
// Leaves the page: the refresh stops, the page is cleared.
const t_mcc mcc_ed_mat_stop_refresh[] = {
    I(MCC_BS, SG_ED, ED_REQ_MAT_STOP),
    I(MCC_TASK, SG_ED, 130),
    I(MCC_TASK, SG_ED, 126, 0),
    I(MCC_EBUF, 0),
    I(MCC_EXIT),
};
// The next display variant of the refreshed page.
const t_mcc mcc_ed_mat_change_refresh[] = {I(MCC_BS, SG_ED, ED_REQ_MAT_CHANGE), GOTO(mcc_ed_mat_keys)};

const t_mcc mcc_ed_dbg_str_err[] = {
    I(MCC_IP, SG_ED, ED_IP_DBG_ERR),
    I(MCC_EDIT_END),
    I(MCC_IF, SG_ED, ED_IF_CAUSE, ED_DBG_INV_NBR_OF_DIGITS, 0, mcc_ed_dbg_inv_nbr_of_digits),
    I(MCC_IF, SG_ED, ED_IF_CAUSE, ED_DBG_INV_ACC_LEV, 0, mcc_ed_dbg_inv_acc_lev),
    I(MCC_EXIT),
};
const t_mcc mcc_ed_dbg_inv_nbr_of_digits[] = {I(MCC_TASK, SG_ED, 13, ED_TX_WRONG_LENGTH),
                                              Report(EDIT_BUFFER_TEXT, REPORT_ERROR), I(MCC_EBUF, 0), I(MCC_EXIT)};
const t_mcc mcc_ed_dbg_inv_acc_lev[] = {I(MCC_TASK, SG_ED, 13, ED_TX_ACCESS_DENIED),
                                        Report(EDIT_BUFFER_TEXT, REPORT_ERROR), I(MCC_EBUF, 0), I(MCC_EXIT)};

// ---------------------------------------------------------------- contrast pages

#define ED_CONTRAST_PAGE(name, draw, save, plus, minus, up, down, leave)                          \
  const t_mcc name[] = {                                                                          \
      I(MCC_TASK, SG_ED, draw, 0),                                                                \
      I(MCC_GETKEY, 0, 0, K_END | K_CLEAR | K_CLEAR_HELD | K_UP | K_DOWN | K_LSOFT | K_RSOFT),    \
      I(MCC_IP, SG_ED, ED_IP_KEY_INFO),                                                           \
      I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_RSOFT, 0, plus),                                            \
      I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_LSOFT, 0, minus),                                           \
      I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_UP, 0, up),                                                 \
      I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_DOWN, 0, down),                                             \
      GOTO(leave),                                                                                \
  }

ED_CONTRAST_PAGE(mcc_ed_act_lcd_contrast, 6, 7, mcc_ed_plus_value, mcc_ed_minus_value, mcc_ed_up_value,
                 mcc_ed_down_value, mcc_ed_save_lcd_contrast);
ED_CONTRAST_PAGE(mcc_ed_act_sublcd_contrast, 8, 9, mcc_ed_sublcd_plus_value, mcc_ed_sublcd_minus_value,
                 mcc_ed_sublcd_up_value, mcc_ed_sublcd_down_value, mcc_ed_save_sublcd_contrast);

#define ED_CONTRAST_STEP(name, task, sub, save, page) \
  const t_mcc name[] = {I(MCC_TASK, SG_ED, task, sub), I(MCC_TASK, SG_ED, save), GOTO(page)}
ED_CONTRAST_STEP(mcc_ed_plus_value, 6, 1, 7, mcc_ed_act_lcd_contrast);
ED_CONTRAST_STEP(mcc_ed_minus_value, 6, 2, 7, mcc_ed_act_lcd_contrast);
ED_CONTRAST_STEP(mcc_ed_up_value, 6, 3, 7, mcc_ed_act_lcd_contrast);
ED_CONTRAST_STEP(mcc_ed_down_value, 6, 4, 7, mcc_ed_act_lcd_contrast);
ED_CONTRAST_STEP(mcc_ed_sublcd_plus_value, 8, 1, 9, mcc_ed_act_sublcd_contrast);
ED_CONTRAST_STEP(mcc_ed_sublcd_minus_value, 8, 2, 9, mcc_ed_act_sublcd_contrast);
ED_CONTRAST_STEP(mcc_ed_sublcd_up_value, 8, 3, 9, mcc_ed_act_sublcd_contrast);
ED_CONTRAST_STEP(mcc_ed_sublcd_down_value, 8, 4, 9, mcc_ed_act_sublcd_contrast);
const t_mcc mcc_ed_save_lcd_contrast[] = {I(MCC_TASK, SG_ED, 7), I(MCC_EXIT)};
const t_mcc mcc_ed_save_sublcd_contrast[] = {I(MCC_TASK, SG_ED, 9), I(MCC_EXIT)};
