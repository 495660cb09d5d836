// Scripts of the MMS module: the main menu, writing a message (editor,
// subject, text, options, pages, recipients and send, leaving with or
// without saving), the message boxes' entry, delete all and the server
// settings. Each list screen releases its list on every way out.
#include "lk5menu.h"
#include "look.h"
#include "mmsbox.h"
#include "mmsscr.h"
#include "mmstask.h"

using namespace mmsscr;

namespace {

// The first argument of Edit() picks one of these editors, and the second is the text shown with
// it. The values are set by hand and not in order, so a new entry needs its own number: left
// without one after ED_MMS_URL = 48 it would become 49.
enum : u16 { ED_MMS_SUBJECT = 56, ED_MMS_TEXT = 57, ED_MMS_NUMBER = 59, ED_MMS_EMAIL = 60, ED_MMS_TIMING = 61,
             ED_MMS_URL = 48, ED_MMS_PROFILE_NAME = 64 };
// The framework's network settings editors (IP address, port, access
// point, login, password).
enum : u16 { ED_NET_IP_ADDRESS = 50, ED_NET_PORT = 51, ED_NET_APN = 52, ED_NET_LOGIN = 53, ED_NET_PASSWORD = 54 };

// Conditions of the module.
enum : u16 {
  // The argument given with a condition is not a plain true or false. IF_INITIALIZED with 0 leaves
  // for the not-initialised pop-up, IF_DELETE_ALL_COMPLETE with 0 leaves for the finished screen,
  // and IF_CURRENT_ITEM takes an item number. Look at an existing use before testing one in a new
  // place. The numbers are out of order, so an entry added after IF_MORE_THAN_ONE_PAGE = 25
  // without a value would become 26, which is IF_NO_PHONE_NUMBER.
  IF_CURRENT_ITEM = 0, IF_EDIT_START = 1, IF_MSGBOX_LOCATION = 13, IF_PICTURE_NOT_EXIST = 16, IF_EDIT_STOP = 2, IF_RECIPIENTS_STORED = 9, IF_MORE_THAN_ONE_PAGE = 25,
  IF_RECIPIENTS_EMPTY = 27, IF_MSGBOX_MSG_NOT_EXIST = 33, IF_DELETE_ALL_NOT_CHECKED = 34,
  IF_DELETE_ALL_NOT_EXIST = 35, IF_DELETE_ALL_NOT_EXIST_FIRST = 36, IF_DELETE_ALL_COMPLETE = 38,
  IF_DELETE_ALL_RETRIEVING = 39, IF_DELETE_ONLY_RETRYING_RETRIEVE = 40, IF_DELETE_ALL_SENDING = 41,
  IF_DELETE_ONLY_RETRYING_SEND = 42, IF_CHECK_PAGE_NUMBER = 51, IF_MESSAGE_SAVED = 70, IF_MESSAGE_EMPTY = 71,
  IF_MEMORY_FULL = 77, IF_WRITE_MMS_RETURN = 76, IF_MSG_TEXTSIZE_OVER = 81, IF_MSG_NUM_OVER = 95, IF_END_KEY_PRESSED = 104, IF_EMAIL_ADDRESS_IS_VALID = 105,
  IF_ADD_PAGE_MAX_SIZE_OVER = 106, IF_CHECK_RETRIEVING = 63, IF_INITIALIZED = 110, IF_SOUND_MELODY_NUM = 94, IF_SOUND_LIST_ADD_CHECK = 109,
  IF_GENERAL_INFORMATION = 65, IF_CHECK_POPUP = 67, IF_IDLE_POPUP_FALSE = 108, IF_DELIVERY_REPORT_WAITING = 111,
  IF_CHECK_RECEPTION = 114, IF_MESSAGE_STATUS = 64, IF_PLAY_ERROR_INCOMPLETE = 66, IF_SESSIONS_FULL = 57,
  IF_RECIPIENTS_VALID = 112, IF_RECIPIENT_DUPLICATED = 121, IF_SKIN_IS_BLACK = 117, IF_HEAP_FOR_PLAY = 29,
  IF_HEAP_FOR_TRANSFER = 30, IF_IP_ADDRESS_VALID = 85, IF_NO_PHONE_NUMBER = 26, IF_BROWSER_ACTIVATED = 89,
};
// The pending information the pop-ups ignore; any other is an error.
enum : u16 { MMS_INFO_IGNORED_1 = 61, MMS_INFO_IGNORED_2 = 62 };
// The call module's condition: a call present.
enum : u16 { IF_CAL_CALLS_PRESENT = 1 };
// The settings module's quiet mode: its condition (on), its actions (set,
// store the setting, the indicator) and the setting's item.
enum : u16 { IF_SET_QUIET_MODE = 13, TASK_SET_QUIET_MODE = 44, TASK_SET_SAVE = 10, TASK_SET_QUIET_INDICATOR = 45,
             // These numbers belong to the settings module and mean something only together with
             // SG_SET. IF_SET_QUIET_MODE is 13, the same as IF_MSGBOX_LOCATION of this module, so
             // testing it through If(), which asks the MMS module, would ask about the message box
             // instead.
             SET_ITEM_QUIET_MODE = 36 };
// Stands in the place of a text number in a report when the text has just been prepared by the
// task before it. The report must therefore follow that task directly, with nothing between them
// that could prepare another text.
enum : u16 { TEXT_OF_BUFFER = 0xFFFF };
// The settings module's privacy gates: messages (its condition 18), pictures
// and sounds (78); the password is asked by a call that returns once right.
enum : u16 { IF_SET_PRIVACY = 18, IF_SET_MEDIA_PRIVACY = 78, PRIVACY_MMS = 2, PRIVACY_IMAGES = 8,
             // One bit for each kind of content. PRIVACY_MMS goes with IF_SET_PRIVACY, the picture
             // and sound bits with IF_SET_MEDIA_PRIVACY; the pairs are kept together in the
             // MMS_PRIVACY() uses below.
             PRIVACY_SOUNDS = 16 };
// The page's picture and the chosen sound refused when protected.
enum : u16 { IF_PICTURE_DRM = 18, IF_SOUND_LIST_DRM = 20 };

}  // namespace

extern const t_mcc mcc_set_privacy_password[];
// Unlike If(), this asks the settings module and puts 1 in the field before the link, where the
// quiet mode test puts 0. The script then goes on at the entry after the gate once the password
// was right, so the gate has to stand before the step it protects. MMS_PRIVACY(IF_SET_PRIVACY,
// PRIVACY_MMS) becomes I(MCC_IF, SG_SET, 18, 2, 1, mcc_set_privacy_password).
#define MMS_PRIVACY(cond, what) I(MCC_IF, SG_SET, cond, what, 1, mcc_set_privacy_password)

// Declared ahead because lists further up than its definition take END through it.
extern const t_mcc mcc_mms_menu_write_option_end_key[];
// The scripts link to each other in circles (main menu to editor, editor back to main menu), so no
// order of definitions would do without these declarations. The links are plain addresses of
// arrays, which is why a declaration without a size is enough.
extern const t_mcc mcc_mms_main_menu[], mcc_mms_menu_write[], mcc_mms_menu_write_init[],
    mcc_mms_menu_write_return_save[], mcc_mms_menu_write_option[], mcc_mms_menu_write_exit[],
    mcc_mms_menu_write_send_recipients_init[], mcc_mms_menu_delete_all_msg[], mcc_mms_menu_setting[],
    mcc_mms_menu_msgbox_init[], mcc_mms_menu_write_return_save_to[], mcc_mms_menu_write_end_key[];

// ---------------------------------------------------------------- leaving

MMS_SCRIPT(mcc_mms_exit) = {k_Exit};
// For END in a list screen whose list is still held. A screen that has dropped its list already,
// such as a question, links to mcc_mms_exit instead.
MMS_SCRIPT(mcc_mms_release_list_n_exit) = {k_DropList, k_Exit};
// Goes back to the menu that opened the module, where mcc_mms_exit leaves altogether. CLEAR and
// the right soft key take this kind of return, END the exit.
MMS_SCRIPT(mcc_mms_retmenu1) = {k_RetMenu};
// The way out of the module's top lists (main menu, settings) for CLEAR and the right soft key.
// The list goes first because nothing of this module runs after the return.
MMS_SCRIPT(mcc_mms_release_list_n_retmenu1) = {k_DropList, k_RetMenu};
// Releases no list itself. Whoever links here from a list must have dropped it before, as the
// editor's start from the main menu and the retrieve option do.
MMS_SCRIPT(mcc_mms_memory_full) = {Report(TX_MMS_MEMORY_FULL), Transf(mcc_mms_main_menu)};
// The counterpart of the memory report for too many stored messages: a new message is refused
// before the editor starts, and the main menu leads on to deleting some.
MMS_SCRIPT(mcc_mms_msg_num_over) = {Report(TX_MMS_DELETE_MSG_MAX), Transf(mcc_mms_main_menu)};
// Ends in k_Stay and does not go on to the main menu, since that would take the user past the very
// test that led here.
MMS_SCRIPT(mcc_mms_uninitialize_pop_up) = {Report(TX_MMS_SERVICE_INIT), k_Stay};

// ---------------------------------------------------------------- main menu

// From the messages menu: only once the controller is idle.
MMS_SCRIPT(mcc_mms_main_menu_init) = {
    If(IF_INITIALIZED, 0, mcc_mms_uninitialize_pop_up),
    MMS_PRIVACY(IF_SET_PRIVACY, PRIVACY_MMS),
    Task(TASK_MMS_MEMORY_RECOVERY),
    Transf(mcc_mms_main_menu),
};
extern const t_mcc mcc_mms_main_menu_edit_stop[], mcc_mms_menu_write_from_mms_main[], mcc_mms_menu_msgbox_inbox_set_data[],
    mcc_mms_menu_msgbox_outbox_set_data[], mcc_mms_menu_msgbox_draft_set_data[],
    mcc_mms_menu_msgbox_myfolder1_set_data[], mcc_mms_menu_delete_all_msg_init[];
// The editor test comes first: mcc_mms_main_menu_edit_stop stops the editor and enters this script
// again from the top, so the rest runs with no editor open. The box location is set back to
// MMS_MSGBOX_INIT, so no box chosen earlier stays selected. NewList(6) has to agree with rows 0 to
// 5 below, and each row needs its OnItem(): a row without one would fall to the last entry and
// leave the module.
MMS_SCRIPT(mcc_mms_main_menu) = {
    If(IF_EDIT_STOP, 0, mcc_mms_main_menu_edit_stop),
    Task(TASK_MMS_FREE_FILE_LIST),
    Task(TASK_MMS_MSGBOX_MESSAGE_NUMBER),
    Task(TASK_MMS_MSGBOX_LOCATION, MMS_MSGBOX_INIT),
    k_NewScreen,
    Title(TX_MMS_MAIN_MENU),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(6),
    Add(0, TX_MMS_CREATE),
    Add(1, TX_MMS_INBOX),
    Add(2, TX_MMS_OUTBOX),
    Add(3, TX_MMS_DRAFT),
    Add(4, TX_MMS_MYFOLDER),
    Add(5, TX_MMS_DELETE_ALL),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_release_list_n_retmenu1),
    OnKey(K_CLEAR_HELD, mcc_mms_release_list_n_retmenu1),
    OnKey(K_RSOFT, mcc_mms_release_list_n_retmenu1),
    OnItem(0, mcc_mms_menu_write_from_mms_main),
    OnItem(1, mcc_mms_menu_msgbox_inbox_set_data),
    OnItem(2, mcc_mms_menu_msgbox_outbox_set_data),
    OnItem(3, mcc_mms_menu_msgbox_draft_set_data),
    OnItem(4, mcc_mms_menu_msgbox_myfolder1_set_data),
    OnItem(5, mcc_mms_menu_delete_all_msg_init),
    Transf(mcc_mms_release_list_n_exit),
};
// An editor left open stops first.
MMS_SCRIPT(mcc_mms_main_menu_edit_stop) = {Notice(TX_MMS_PLEASE_WAIT), Task(TASK_MMS_EDIT_STOP),
                                           Transf(mcc_mms_main_menu)};

// ---------------------------------------------------------------- editor

MMS_SCRIPT(mcc_mms_menu_write_from_mms_main) = {
    k_DropList,
    Task(TASK_MMS_WRITE_MMS_RETURN, MMS_WRITE_MMS_RETURN_MAIN),
    Task(TASK_MMS_MEMORY_STATUS, 1, 1),
    Task(TASK_MMS_EDIT_MODE, MMS_EDITOR_CREATE),
    Transf(mcc_mms_menu_write_init),
};
extern const t_mcc mcc_mms_menu_write_init1[], mcc_mms_menu_write_check_editor_viewer[];
// Expects the return place and the editor mode to be set already, as
// mcc_mms_menu_write_from_mms_main does. Both storage tests stand before the editor start, so a
// refusal leaves no editor to stop. If the start test does not pass, mcc_mms_menu_write_init1
// stops the old editor and starts a new one; both ways then meet in the same check.
MMS_SCRIPT(mcc_mms_menu_write_init) = {
    If(IF_MEMORY_FULL, 1, mcc_mms_memory_full),
    If(IF_MSG_NUM_OVER, 0, mcc_mms_msg_num_over),
    Notice(TX_MMS_PLEASE_WAIT),
    If(IF_EDIT_START, 0, mcc_mms_menu_write_init1),
    Transf(mcc_mms_menu_write_check_editor_viewer),
};
// One was running: stopped and started afresh.
MMS_SCRIPT(mcc_mms_menu_write_init1) = {Task(TASK_MMS_EDIT_STOP), Task(TASK_MMS_EDIT_START),
                                        Transf(mcc_mms_menu_write_check_editor_viewer)};

extern const t_mcc mcc_mms_menu_write_select[], mcc_mms_menu_write_up[], mcc_mms_menu_write_down[],
    mcc_mms_menu_write_left[], mcc_mms_menu_write_right[];
// The editor's home screen, to which its items and options come back. k_EditEnd is first because
// the subject and timing editors link straight here and would otherwise still hold the keys. There
// is no list, so keys are tied to links between WaitStart() and Wait(); an entry placed after
// Wait() would not be in force while waiting. The left soft key, K_INT and K_SEND all open the
// current item.
MMS_SCRIPT(mcc_mms_menu_write) = {
    k_EditEnd,
    k_NewScreen,
    Soft(SK_SELECT, SK_OPTIONS),
    // The editor screen registers its own title ("New [nKB]") and draws its
    // page keys over the framework's.
    Task(TASK_MMS_EDIT_DISP_SCREEN),
    WaitStart(),
    MMS_INTERRUPTS,
    OnUserKey(K_END, mcc_mms_menu_write_end_key),
    OnUserKey(K_CLEAR, mcc_mms_menu_write_return_save),
    OnUserKey(K_CLEAR_HELD, mcc_mms_menu_write_return_save),
    OnUserKey(K_LSOFT, mcc_mms_menu_write_select),
    OnUserKey(K_INT, mcc_mms_menu_write_select),
    OnUserKey(K_SEND, mcc_mms_menu_write_select),
    OnUserKey(K_RSOFT, mcc_mms_menu_write_option),
    OnUserKey(K_UP, mcc_mms_menu_write_up),
    OnUserKey(K_DOWN, mcc_mms_menu_write_down),
    OnUserKey(K_LEFT, mcc_mms_menu_write_left),
    OnUserKey(K_RIGHT, mcc_mms_menu_write_right),
    Wait(),
    k_Exit,
};
// The move is made first, then the home screen runs again from its top, which draws the new state
// and ties the keys anew. The same holds for the three scripts below.
MMS_SCRIPT(mcc_mms_menu_write_up) = {Task(TASK_MMS_EDIT_DISP_SCREEN_UP), Transf(mcc_mms_menu_write)};
// Moves down and redraws. The editor module keeps the position, so nothing has to be handed to
// mcc_mms_menu_write.
MMS_SCRIPT(mcc_mms_menu_write_down) = {Task(TASK_MMS_EDIT_DISP_SCREEN_DOWN), Transf(mcc_mms_menu_write)};
// LEFT has its own task, separate from UP, so the module and not this script decides what a step
// to the left means on the current page.
MMS_SCRIPT(mcc_mms_menu_write_left) = {Task(TASK_MMS_EDIT_DISP_SCREEN_LEFT), Transf(mcc_mms_menu_write)};
// Counterpart of the step to the left; what happens at the last page is up to the task, as the
// script returns to the home screen in either case.
MMS_SCRIPT(mcc_mms_menu_write_right) = {Task(TASK_MMS_EDIT_DISP_SCREEN_RIGHT), Transf(mcc_mms_menu_write)};

// Leaving: at once when saved or empty, else "Save to draft?".
extern const t_mcc mcc_mms_menu_write_return_save_yes[];
// The empty test comes before the saved test, and both before the question, so the user is asked
// only when something would be lost. END, CLEAR and the right soft key all count as "no" and leave
// without saving; any other answer goes on to the choice of the box.
MMS_SCRIPT(mcc_mms_menu_write_return_save) = {
    If(IF_MESSAGE_EMPTY, 1, mcc_mms_menu_write_exit),
    If(IF_MESSAGE_SAVED, 1, mcc_mms_menu_write_exit),
    Confirm(TX_MMS_SAVE_TO_DRAFT_Q),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_exit),
    OnKey(K_CLEAR, mcc_mms_menu_write_exit),
    OnKey(K_RSOFT, mcc_mms_menu_write_exit),
    Transf(mcc_mms_menu_write_return_save_yes),
};
// The flag is set before the save question, because the question, the box list and the save run in
// between and would lose the fact that END started it. A path with saving: flag 1, question, box,
// save, mcc_mms_menu_write_exit sees the flag, mcc_mms_end_key_exit sets it to 0 and leaves.
MMS_SCRIPT(mcc_mms_menu_write_end_key) = {Task(TASK_MMS_END_KEY_SET, 1), Transf(mcc_mms_menu_write_return_save)};
// The "yes" answer does not save at once: the box has to be chosen first, on the same list that
// the "Save" option opens.
MMS_SCRIPT(mcc_mms_menu_write_return_save_yes) = {Transf(mcc_mms_menu_write_return_save_to)};
extern const t_mcc mcc_mms_menu_write_return_save_to_draft[], mcc_mms_menu_write_return_save_to_myfolder[],
    mcc_mms_menu_write_release_list_n_exit[];
// Reached from the save question and from the editor's options. Row 0, the drafts, has no OnItem()
// and is taken by the last entry; row 1 is tested by itself. END comes back to the save question,
// since the message is still unsaved at this point.
MMS_SCRIPT(mcc_mms_menu_write_return_save_to) = {
    k_NewScreen,
    Title(TX_MMS_SAVE_TO),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(2),
    Add(0, TX_MMS_DRAFT),
    Add(1, TX_MMS_MYFOLDER),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_release_list_n_exit),
    OnKey(K_RSOFT, mcc_mms_menu_write_release_list_n_exit),
    OnItem(1, mcc_mms_menu_write_return_save_to_myfolder),
    Transf(mcc_mms_menu_write_return_save_to_draft),
};
// The save, then the saved message's move to the box chosen.
MMS_SCRIPT(mcc_mms_menu_write_return_save_to_draft) = {
    k_DropList, Notice(TX_MMS_SAVING), Bs(BSRP_MMS_EDIT_SAVE), Task(TASK_MMS_MSGBOX_MESSAGE_MOVE, MMS_MSGBOX_DRAFT),
    Report(TX_MMS_SAVED, REPORT_INFO), Transf(mcc_mms_menu_write_exit)};
// Differs from the draft script only in the box handed to the move. The list is dropped here
// because mcc_mms_menu_write_exit releases none, and the move has to follow the save, for before
// it there is no stored message to move.
MMS_SCRIPT(mcc_mms_menu_write_return_save_to_myfolder) = {
    k_DropList, Notice(TX_MMS_SAVING), Bs(BSRP_MMS_EDIT_SAVE), Task(TASK_MMS_MSGBOX_MESSAGE_MOVE, MMS_MSGBOX_MYFOLDER1),
    Report(TX_MMS_SAVED, REPORT_INFO), Transf(mcc_mms_menu_write_exit)};
// The editor's return: after END the MMS screens are left, else the box it
// was opened from (a message box, the media box's image or sound options)
// or the main menu.
extern const t_mcc mcc_mms_end_key_exit[], mcc_mms_menu_write_return_msgbox[], mcc_mms_menu_write_return_mbox_image[],
    mcc_mms_menu_write_return_mbox_sound[], mcc_mbox_image_options[], mcc_mbox_melody_options[];
// The return place is set back to the main menu before going to the media box. Otherwise a later
// editor session that did not set its own place would end in the image options again.
MMS_SCRIPT(mcc_mms_menu_write_return_mbox_image) = {
    Task(TASK_MMS_WRITE_MMS_RETURN, MMS_WRITE_MMS_RETURN_MAIN),
    Transf(mcc_mbox_image_options),
};
// As for the images: the remembered place is used once and then set back, so it cannot steer the
// end of a later message.
MMS_SCRIPT(mcc_mms_menu_write_return_mbox_sound) = {
    Task(TASK_MMS_WRITE_MMS_RETURN, MMS_WRITE_MMS_RETURN_MAIN),
    Transf(mcc_mbox_melody_options),
};
// The common end of the editor, whether the message was saved, sent or given up. The editor is
// stopped and its mode cleared before the way back is chosen. The END test stands before the
// return places, since END leaves the module wherever the editor was opened from. A return place
// without a line here, such as MMS_WRITE_MMS_RETURN_MAIN or MMS_WRITE_MMS_RETURN_SMS, falls to the
// main menu.
MMS_SCRIPT(mcc_mms_menu_write_exit) = {
    Task(TASK_MMS_EDIT_STOP),
    Task(TASK_MMS_EDIT_MODE, MMS_EDITOR_NONE),
    If(IF_END_KEY_PRESSED, 1, mcc_mms_end_key_exit),
    If(IF_WRITE_MMS_RETURN, MMS_WRITE_MMS_RETURN_MSGBOX, mcc_mms_menu_write_return_msgbox),
    If(IF_WRITE_MMS_RETURN, MMS_WRITE_MMS_RETURN_MBOX_IMAGES, mcc_mms_menu_write_return_mbox_image),
    If(IF_WRITE_MMS_RETURN, MMS_WRITE_MMS_RETURN_MBOX_MMSSOUND, mcc_mms_menu_write_return_mbox_sound),
    Transf(mcc_mms_main_menu),
};
// Clears what mcc_mms_menu_write_end_key set. If the flag stayed at 1, the next message ended with
// CLEAR would leave the module too and not return to its menu.
MMS_SCRIPT(mcc_mms_end_key_exit) = {Task(TASK_MMS_END_KEY_SET, 0), k_Exit};
// For lists from which the editor itself is left: the list has to go first, because the exit
// script does not release one.
MMS_SCRIPT(mcc_mms_menu_write_release_list_n_exit) = {k_DropList, Transf(mcc_mms_menu_write_exit)};
// END in a list of the editor: released, then as END in the editor.
MMS_SCRIPT(mcc_mms_menu_write_option_end_key) = {k_DropList, Transf(mcc_mms_menu_write_end_key)};
extern const t_mcc mcc_mms_menu_write_option_end_key[];
// CLEAR and the right soft key of the editor's lists come here. The home screen releases no list,
// so linking to it directly from a list would leave the list behind.
MMS_SCRIPT(mcc_mms_menu_write_release_list_n_return_to_mms_write) = {k_DropList, Transf(mcc_mms_menu_write)};
extern const t_mcc mcc_mms_menu_write_release_list_n_return_to_mms_write[];

// ---------------------------------------------------------------- editor items

extern const t_mcc mcc_mms_menu_write_sound_folder_select[];
extern const t_mcc mcc_mms_menu_write_subject[], mcc_mms_menu_write_picture_folder_select[],
    mcc_mms_menu_write_message_init[], mcc_mms_menu_write_set_subject_data[],
    mcc_mms_menu_write_set_subject_data_for_end_key[], mcc_mms_menu_write_set_message_data[],
    mcc_mms_menu_write_set_message_data_for_end_key[], mcc_mms_menu_msgsize_text_check[],
    mcc_mms_menu_write_message_ed_mms_message[];
// Item numbers are 0 for the subject, 1 picture, 2 sound and 3 text, the same as in
// mcc_mms_menu_write_item_clear; a new item has to be added in both. With no match the home screen
// is simply shown again.
MMS_SCRIPT(mcc_mms_menu_write_select) = {
    If(IF_CURRENT_ITEM, 0, mcc_mms_menu_write_subject),
    If(IF_CURRENT_ITEM, 1, mcc_mms_menu_write_picture_folder_select),
    If(IF_CURRENT_ITEM, 2, mcc_mms_menu_write_sound_folder_select),
    If(IF_CURRENT_ITEM, 3, mcc_mms_menu_write_message_init),
    Transf(mcc_mms_menu_write),
};
// The stored subject is fetched before the editor opens, so the user goes on from it and does not
// start with an empty field. The right soft key and a held CLEAR go back without storing. END is
// different: it stores what was typed before leaving, so the save question that follows covers it.
MMS_SCRIPT(mcc_mms_menu_write_subject) = {
    Task(TASK_MMS_ITEM_GET_DATA, MMS_ITEM_SUBJECT),
    Soft(SK_SAVE, SK_MMS_EXIT),
    Edit(ED_MMS_SUBJECT, TX_MMS_SUBJECT),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_set_subject_data_for_end_key),
    OnKey(K_CLEAR_HELD, mcc_mms_menu_write),
    OnKey(K_RSOFT, mcc_mms_menu_write),
    Transf(mcc_mms_menu_write_set_subject_data),
};
// Takes the typed subject into the message. The home screen then ends the subject editor and draws
// the new value.
MMS_SCRIPT(mcc_mms_menu_write_set_subject_data) = {Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_SUBJECT),
                                                   Transf(mcc_mms_menu_write)};
// Stores first and only then starts the END path: mcc_mms_menu_write_return_save tests for an
// empty or saved message and has to see the new subject.
MMS_SCRIPT(mcc_mms_menu_write_set_subject_data_for_end_key) = {Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_SUBJECT),
                                                               Transf(mcc_mms_menu_write_end_key)};

// The picture folder: "Downloaded images".
extern const t_mcc mcc_mms_menu_write_picture_read_file_table[];
// No row is tested after the keys, since the next script selects folder 0 by itself. A second
// folder here would also need a choice there.
MMS_SCRIPT(mcc_mms_menu_write_picture_folder_select) = {
    k_NewScreen,
    Title(TX_MMS_ADD_PICTURE),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    ModuleList(MMS_LIST_PICTURE_FOLDERS),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    OnKey(K_RSOFT, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    Transf(mcc_mms_menu_write_picture_read_file_table),
};
extern const t_mcc mcc_mms_menu_write_picture_empty[], mcc_mms_menu_write_picture_mms_images[];
// The steps depend on each other. The password is asked before the folder is read, the folder is
// selected before its table is read, and the test for no pictures can be made only on the table
// just read. The folder list is dropped first, so that the password screen, the report and the
// picture list start without it.
MMS_SCRIPT(mcc_mms_menu_write_picture_read_file_table) = {
    k_DropList,
    MMS_PRIVACY(IF_SET_MEDIA_PRIVACY, PRIVACY_IMAGES),
    Task(TASK_MMS_PICTURE_FOLDER_SELECT, 0),
    Task(TASK_MMS_READ_FILE_TABLE, 0, 1),
    If(IF_PICTURE_NOT_EXIST, 1, mcc_mms_menu_write_picture_empty),
    Transf(mcc_mms_menu_write_picture_mms_images),
};
// The list is already gone, so the editor can be entered directly after the report.
MMS_SCRIPT(mcc_mms_menu_write_picture_empty) = {Report(TX_MMS_IMAGE_EMPTY), Transf(mcc_mms_menu_write)};
// The folder's pictures by name; the chosen one goes onto the page.
extern const t_mcc mcc_mms_menu_write_picture_thumb_set_data[], mcc_mms_menu_write_picture_preview_list_select_drm[];
// PutBack() restores the row of the last visit before the list is shown, and Remember() stores the
// row before the key is looked at, so it is kept whichever way the list is left. Both need the
// same list number as ModuleList(), or the row of another list would be used.
MMS_SCRIPT(mcc_mms_menu_write_picture_mms_images) = {
    k_NewScreen,
    Title(TX_MMS_DOWNLOADED_IMAGES),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    ModuleList(MMS_LIST_IMAGES),
    PutBack(MMS_LIST_IMAGES),
    k_ShowList,
    Remember(MMS_LIST_IMAGES),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    OnKey(K_RSOFT, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    Transf(mcc_mms_menu_write_picture_thumb_set_data),
};
// The file is opened before the test for protection, because the test is about the opened picture.
// A protected picture leaves here, so the page's item is not touched; the others go onto the page
// and the home screen draws them.
MMS_SCRIPT(mcc_mms_menu_write_picture_thumb_set_data) = {
    k_DropList,
    Task(TASK_MMS_PICTURE_FILE_OPEN, 3),
    If(IF_PICTURE_DRM, 1, mcc_mms_menu_write_picture_preview_list_select_drm),
    Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_PICTURE),
    Transf(mcc_mms_menu_write),
};

// The sound folder: "Downloaded sounds"; an empty folder reports "Empty";
// compressed sounds (MP3, MP4, AAC, 3GP) are refused.
extern const t_mcc mcc_mms_menu_write_sound_mmssound_init[], mcc_mms_menu_write_sound_mmssound_folder_empty[],
    mcc_mms_menu_write_sound_mmssound_list[], mcc_mms_menu_write_sound_mmssound_list_select[],
    mcc_mms_menu_write_sound_mmssound_list_select_unsupport[];
extern const t_mcc mcc_mms_menu_sound_check_silent_n_init[], mcc_mms_menu_write_sound_display_quiet_mode_on_report[],
    mcc_mms_menu_write_sound_voice_quiet_confirm_retmenu[], mcc_mms_menu_write_sound_mmssound_init[],
    mcc_mms_menu_write_sound_folder_select_index[], mcc_mms_menu_write_sound_mmssound_list_select_drm[];
// The folder list is still held when the choice is passed on, so the script that follows has to
// drop it. The rows come from the module, and the first row is preselected on each entry, as with
// the picture folders.
MMS_SCRIPT(mcc_mms_menu_write_sound_folder_select) = {
    k_NewScreen,
    Title(TX_MMS_ADD_SOUND),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    ModuleList(MMS_LIST_SOUND_FOLDERS),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    OnKey(K_RSOFT, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    Transf(mcc_mms_menu_write_sound_folder_select_index),
};
// With the silent mode on: "Deactivate silent mode first?"; yes switches
// it off (as the settings' quiet mode Off does) and goes on to the sounds,
// no returns to the folders.
MMS_SCRIPT(mcc_mms_menu_sound_check_silent_n_init) = {
    k_DropList,
    MMS_PRIVACY(IF_SET_MEDIA_PRIVACY, PRIVACY_SOUNDS),
    I(MCC_IF, SG_SET, IF_SET_QUIET_MODE, 1, 0, mcc_mms_menu_write_sound_display_quiet_mode_on_report),
    Transf(mcc_mms_menu_write_sound_mmssound_init),
};
// The three settings tasks work only in this order: quiet mode off, the new value stored, then the
// indicator drawn from the new state. Without the store the change would not be kept as a setting.
// END takes the editor's END path with no setting changed, and so does a "no", which returns to
// the folders.
MMS_SCRIPT(mcc_mms_menu_write_sound_display_quiet_mode_on_report) = {
    Confirm(TX_MMS_SILENT_OFF_Q),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_sound_voice_quiet_confirm_retmenu),
    OnKey(K_RSOFT, mcc_mms_menu_write_sound_voice_quiet_confirm_retmenu),
    I(MCC_TASK, SG_SET, TASK_SET_QUIET_MODE, 0),
    I(MCC_TASK, SG_SET, TASK_SET_SAVE, SET_ITEM_QUIET_MODE),
    I(MCC_TASK, SG_SET, TASK_SET_QUIET_INDICATOR),
    Transf(mcc_mms_menu_write_sound_mmssound_init),
};
// The question holds no list, so the folder screen can be built again without a release before it.
MMS_SCRIPT(mcc_mms_menu_write_sound_voice_quiet_confirm_retmenu) = {Transf(mcc_mms_menu_write_sound_folder_select)};
// On the way through mcc_mms_menu_sound_check_silent_n_init the list is dropped there already and
// once more here, so k_DropList also runs with no list left. The melodies are read before they are
// counted; a count of none leads to the "Empty" report.
MMS_SCRIPT(mcc_mms_menu_write_sound_mmssound_init) = {
    k_DropList,
    Task(TASK_MMS_ICON_LIST_MENU, 2, 0),
    If(IF_SOUND_MELODY_NUM, 0, mcc_mms_menu_write_sound_mmssound_folder_empty),
    Transf(mcc_mms_menu_write_sound_mmssound_list),
};
// Goes to the home screen and not to the folders: with no sound in the folder there is nothing
// more to choose.
MMS_SCRIPT(mcc_mms_menu_write_sound_mmssound_folder_empty) = {Report(TX_MMS_EMPTY), Transf(mcc_mms_menu_write)};
// Works like the picture list, with the row kept under MMS_LIST_SOUNDS. That matters here, because
// an unsupported sound comes back to this list and the user finds the cursor where it was.
MMS_SCRIPT(mcc_mms_menu_write_sound_mmssound_list) = {
    k_NewScreen,
    Title(TX_MMS_DOWNLOADED_SOUNDS),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    ModuleList(MMS_LIST_SOUNDS),
    PutBack(MMS_LIST_SOUNDS),
    k_ShowList,
    Remember(MMS_LIST_SOUNDS),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    OnKey(K_RSOFT, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    Transf(mcc_mms_menu_write_sound_mmssound_list_select),
};
// Protection is tested before the format, so a protected sound in an unsupported format gives the
// protection answer. Both tests stand before the page's item is set; a refused sound leaves the
// page unchanged.
MMS_SCRIPT(mcc_mms_menu_write_sound_mmssound_list_select) = {
    k_DropList,
    If(IF_SOUND_LIST_DRM, 1, mcc_mms_menu_write_sound_mmssound_list_select_drm),
    If(IF_SOUND_LIST_ADD_CHECK, 0, mcc_mms_menu_write_sound_mmssound_list_select_unsupport),
    Task(TASK_MMS_ITEM_SET_DATA, 8),
    Transf(mcc_mms_menu_write),
};
// Returns to the sound list and not to the home screen, so another sound can be picked at once.
// The list was dropped before the test and is built anew.
MMS_SCRIPT(mcc_mms_menu_write_sound_mmssound_list_select_unsupport) = {
    Report(TX_MMS_NOT_SUPPORTED_SOUND), Transf(mcc_mms_menu_write_sound_mmssound_list)};

// The page text: refused when fewer than 700 bytes are left.
MMS_SCRIPT(mcc_mms_menu_write_message_init) = {
    If(IF_MSG_TEXTSIZE_OVER, 0, mcc_mms_menu_msgsize_text_check),
    Task(TASK_MMS_MESSAGE_BACKUP, 0),
    Task(TASK_MMS_ITEM_GET_DATA, MMS_ITEM_TEXT),
    Transf(mcc_mms_menu_write_message_ed_mms_message),
};
// Returns before the backup and the editor, so a message that is too big keeps its page text as it
// is.
MMS_SCRIPT(mcc_mms_menu_msgsize_text_check) = {Report(TX_MMS_MSG_TOO_BIG), Transf(mcc_mms_menu_write)};
// The normal end of the text editor: the typed text becomes the page's text, and the home screen
// shows it.
MMS_SCRIPT(mcc_mms_menu_write_set_message_data) = {Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_TEXT),
                                                   Transf(mcc_mms_menu_write)};
// END in the text editor keeps what was typed, as in the subject editor, and then goes to the save
// question.
MMS_SCRIPT(mcc_mms_menu_write_set_message_data_for_end_key) = {Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_TEXT),
                                                               Transf(mcc_mms_menu_write_end_key)};

// ---------------------------------------------------------------- editor options

extern const t_mcc mcc_mms_menu_write_page_effect[], mcc_mms_menu_write_text_effect[];
extern const t_mcc mcc_mms_menu_write_send[], mcc_mms_menu_write_page_add[], mcc_mms_menu_write_item_clear[],
    mcc_mms_menu_write_page_delete_existence_check[], mcc_mms_menu_write_save[],
    mcc_mms_menu_write_preview_memory_check[];
// The rows come from the module, so their numbers have to agree with the OnItem() lines here.
// Whatever is not 0 to 6 is taken as "Save". The list is still held when a row is chosen; each of
// the linked scripts starts with k_DropList for that reason, and a new one has to do the same.
MMS_SCRIPT(mcc_mms_menu_write_option) = {
    k_NewScreen,
    Title(TX_MMS_OPTIONS),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    ModuleList(MMS_LIST_WRITE_OPTIONS),
    PutBack(MMS_LIST_WRITE_OPTIONS),
    k_ShowList,
    Remember(MMS_LIST_WRITE_OPTIONS),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    OnKey(K_RSOFT, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    OnItem(0, mcc_mms_menu_write_preview_memory_check),
    OnItem(1, mcc_mms_menu_write_send),
    OnItem(2, mcc_mms_menu_write_page_add),
    OnItem(3, mcc_mms_menu_write_page_effect),
    OnItem(4, mcc_mms_menu_write_text_effect),
    OnItem(5, mcc_mms_menu_write_item_clear),
    OnItem(6, mcc_mms_menu_write_page_delete_existence_check),
    Transf(mcc_mms_menu_write_save),
};
// The preview needs the engine's viewer: "Try Later" until it is built.
MMS_SCRIPT(mcc_mms_menu_write_preview_memory_check) = {k_DropList, Report(TX_MMS_TRY_LATER),
                                                       Transf(mcc_mms_menu_write_option)};
extern const t_mcc mcc_mms_menu_write_page_add_max_report[], mcc_mms_menu_write_page_add_max_msgsize_over[];
// The page count is tested before the size, so when both limits are reached the user reads that no
// page can be added, not that the message is too big. The page is added only after both tests, and
// the home screen then draws it.
MMS_SCRIPT(mcc_mms_menu_write_page_add) = {
    k_DropList,
    If(IF_CHECK_PAGE_NUMBER, 0, mcc_mms_menu_write_page_add_max_report),
    If(IF_ADD_PAGE_MAX_SIZE_OVER, 0, mcc_mms_menu_write_page_add_max_msgsize_over),
    Task(TASK_MMS_PAGE_ADD),
    Transf(mcc_mms_menu_write),
};
// Nothing has been added at this point; the message is shown again as it was.
MMS_SCRIPT(mcc_mms_menu_write_page_add_max_msgsize_over) = {Report(TX_MMS_MSG_TOO_BIG), Transf(mcc_mms_menu_write)};
// The same for the page limit: a report, and the message unchanged.
MMS_SCRIPT(mcc_mms_menu_write_page_add_max_report) = {Report(TX_MMS_CANT_ADD_PAGE), Transf(mcc_mms_menu_write)};
// The clear entry is by the current item.
extern const t_mcc mcc_mms_menu_write_item_clear_2[];
// Jumps into the middle of the next script. Its entries go in pairs, a clear and a way back, so
// picture starts at 0, sound at 2 and text at 4. With the current item 3 the link is entry 4,
// which clears the text. Item 0, the subject, has no test and is handled at the end here.
MMS_SCRIPT(mcc_mms_menu_write_item_clear) = {
    k_DropList,
    If(IF_CURRENT_ITEM, 1, mcc_mms_menu_write_item_clear_2),
    If(IF_CURRENT_ITEM, 2, mcc_mms_menu_write_item_clear_2 + 2),
    If(IF_CURRENT_ITEM, 3, mcc_mms_menu_write_item_clear_2 + 4),
    Task(TASK_MMS_ITEM_CLEAR, MMS_ITEM_SUBJECT),
    Transf(mcc_mms_menu_write),
};
// Three small scripts in one array, entered at 0, 2 and 4. An entry put in or taken out shifts the
// later ones, and the offsets in mcc_mms_menu_write_item_clear must then change too.
MMS_SCRIPT(mcc_mms_menu_write_item_clear_2) = {
    Task(TASK_MMS_ITEM_CLEAR, MMS_ITEM_PICTURE), Transf(mcc_mms_menu_write),
    Task(TASK_MMS_ITEM_CLEAR, MMS_ITEM_SOUND),   Transf(mcc_mms_menu_write),
    Task(TASK_MMS_ITEM_CLEAR, MMS_ITEM_TEXT),    Transf(mcc_mms_menu_write),
};
extern const t_mcc mcc_mms_menu_write_page_delete_only_one_page[], mcc_mms_menu_write_page_delete[],
    mcc_mms_menu_write_page_delete_yes[];
// Tested before the question, so the user is not asked to confirm a deletion that cannot be done.
// A message keeps at least one page.
MMS_SCRIPT(mcc_mms_menu_write_page_delete_existence_check) = {
    k_DropList,
    If(IF_MORE_THAN_ONE_PAGE, 0, mcc_mms_menu_write_page_delete),
    Transf(mcc_mms_menu_write_page_delete_only_one_page),
};
// No page is touched; the message is shown again after the report.
MMS_SCRIPT(mcc_mms_menu_write_page_delete_only_one_page) = {Report(TX_MMS_ONLY_ONE_PAGE), Transf(mcc_mms_menu_write)};
// The question comes up with the options list already dropped, which is why "no" can go straight
// to the home screen and END to mcc_mms_menu_write_end_key, without the variants that release a
// list.
MMS_SCRIPT(mcc_mms_menu_write_page_delete) = {
    Confirm(TX_MMS_DELETE_Q),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write),
    OnKey(K_RSOFT, mcc_mms_menu_write),
    Transf(mcc_mms_menu_write_page_delete_yes),
};
// The page is removed before the report is shown. The home screen then draws whichever page the
// module has made current.
MMS_SCRIPT(mcc_mms_menu_write_page_delete_yes) = {Task(TASK_MMS_PAGE_DELETE), Report(TX_MMS_DELETED, REPORT_INFO),
                                                  Transf(mcc_mms_menu_write)};
// Saving from the options also ends the editor, because both save scripts finish in
// mcc_mms_menu_write_exit. There is no way from the box list back to editing with the message
// saved.
MMS_SCRIPT(mcc_mms_menu_write_save) = {k_DropList, Transf(mcc_mms_menu_write_return_save_to)};

// Page timing: the seconds typed (two digits, empty for none) are the
// page's timing.
extern const t_mcc mcc_mms_menu_write_page_effect_timing_edit_select[], mcc_mms_menu_write_page_effect_timing_edit_return[];
// The effect task is called with 5 before the editor opens and with 4 once the user saves. END
// leaves without the second call, so a timing typed but not saved is dropped, unlike a subject or
// page text.
MMS_SCRIPT(mcc_mms_menu_write_page_effect) = {
    k_DropList,
    Task(TASK_MMS_PAGE_EFFECT, 0, 5),
    Soft(SK_SAVE, SK_MMS_EXIT),
    Edit(ED_MMS_TIMING, TX_MMS_PAGE_TIMING),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_end_key),
    OnKey(K_CLEAR_HELD, mcc_mms_menu_write_page_effect_timing_edit_return),
    OnKey(K_RSOFT, mcc_mms_menu_write_page_effect_timing_edit_return),
    Transf(mcc_mms_menu_write_page_effect_timing_edit_select),
};
// Runs while the timing editor still holds what was typed; the home screen ends the editor only
// afterwards.
MMS_SCRIPT(mcc_mms_menu_write_page_effect_timing_edit_select) = {Task(TASK_MMS_PAGE_EFFECT, 0, 4),
                                                                 Transf(mcc_mms_menu_write)};
// Goes back to the options, one level up, where the row of the page timing is still the remembered
// one.
MMS_SCRIPT(mcc_mms_menu_write_page_effect_timing_edit_return) = {Transf(mcc_mms_menu_write_option)};

// Text effect: "Color" (a radio list, its first colour black, or white on
// the dark skin) and "Style" ("Underline", a check box select turns over).
extern const t_mcc mcc_mms_menu_write_text_effect_color[], mcc_mms_menu_write_text_effect_style[],
    mcc_mms_menu_write_text_effect_return[], mcc_mms_menu_write_text_effect_color_when_skin_is_black[],
    mcc_mms_menu_write_text_effect_color_when_skin_is_white[], mcc_mms_menu_write_text_effect_color_select[],
    mcc_mms_menu_write_text_effect_color_return[], mcc_mms_menu_write_text_effect_style_select[];
// k_DropList is first because there are several ways in: from the options, and back from the
// colour and style lists, which link here with their own list still held. Row 0, the colour, is
// taken by the last entry.
MMS_SCRIPT(mcc_mms_menu_write_text_effect) = {
    k_DropList,
    k_NewScreen,
    Title(TX_MMS_TEXT_EFFECT),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(2),
    Add(0, TX_MMS_COLOR),
    Add(1, TX_MMS_STYLE),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_text_effect_return),
    OnKey(K_RSOFT, mcc_mms_menu_write_text_effect_return),
    OnItem(1, mcc_mms_menu_write_text_effect_style),
    Transf(mcc_mms_menu_write_text_effect_color),
};
// One level up to the options, with the list released on the way, as the options script does not
// drop one.
MMS_SCRIPT(mcc_mms_menu_write_text_effect_return) = {k_DropList, Transf(mcc_mms_menu_write_option)};
// With 0 the condition takes the link when the skin is black, so the dark skin gets the list that
// begins with white and the other skin the one that begins with black. The first colour thus
// stands out from the background.
MMS_SCRIPT(mcc_mms_menu_write_text_effect_color) = {
    k_DropList,
    If(IF_SKIN_IS_BLACK, 0, mcc_mms_menu_write_text_effect_color_when_skin_is_black),
    Transf(mcc_mms_menu_write_text_effect_color_when_skin_is_white),
};
// Builds the list but does not show it: the last entry goes to
// mcc_mms_menu_write_text_effect_color_select, which first sets the list to the stored colour.
// Five rows, 0 to 4, have to agree with the 5 in MCC_CREATE_LIST. Row 0 is the only one that
// differs between the skins, so a stored row number keeps its meaning when the skin changes,
// except for black and white.
#define MMS_COLOR_LIST(first)                                                                           \
  {k_NewScreen,   Title(TX_MMS_COLOR),      Soft(SK_SELECT, SK_MMS_EXIT), ListPlace(),                   \
   I(MCC_CREATE_LIST, KCP_LISTINDEX_RADIO, 5, 1), Add(0, first), Add(1, TX_MMS_BLUE), Add(2, TX_MMS_GREEN), \
   Add(3, TX_MMS_RED), Add(4, TX_MMS_YELLOW), Transf(mcc_mms_menu_write_text_effect_color_select)}
// On the dark skin row 0 is white.
MMS_SCRIPT(mcc_mms_menu_write_text_effect_color_when_skin_is_black) = MMS_COLOR_LIST(TX_MMS_WHITE);
// On the other skin row 0 is black; rows 1 to 4 are the same in both lists.
MMS_SCRIPT(mcc_mms_menu_write_text_effect_color_when_skin_is_white) = MMS_COLOR_LIST(TX_MMS_BLACK);
// The second half of both colour screens. The effect task with 2 must come after the list is built
// and before it is shown, for it sets the list to the page's present colour. CLEAR goes back to
// the effect menu, which drops this list itself.
MMS_SCRIPT(mcc_mms_menu_write_text_effect_color_select) = {
    Task(TASK_MMS_TEXT_EFFECT, MMS_EFFECT_COLOR, 2),
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_text_effect),
    OnKey(K_RSOFT, mcc_mms_menu_write_text_effect),
    Transf(mcc_mms_menu_write_text_effect_color_return),
};
// The task with 1 stores the chosen row and therefore runs while the list is still there; the list
// is released only in the script that follows.
MMS_SCRIPT(mcc_mms_menu_write_text_effect_color_return) = {Task(TASK_MMS_TEXT_EFFECT, MMS_EFFECT_COLOR, 1),
                                                           Transf(mcc_mms_menu_write_release_list_n_return_to_mms_write)};
// The single row is a mark to turn over, not a choice that ends the screen. Select stores the
// change and runs this script again, which drops the list, builds it anew and shows the new mark.
// CLEAR or the right soft key ends the loop.
MMS_SCRIPT(mcc_mms_menu_write_text_effect_style) = {
    k_DropList,
    k_NewScreen,
    Title(TX_MMS_STYLE),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(1),
    Add(0, TX_MMS_UNDERLINE),
    Task(TASK_MMS_TEXT_EFFECT, MMS_EFFECT_STYLE, 2),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_text_effect),
    OnKey(K_RSOFT, mcc_mms_menu_write_text_effect),
    Transf(mcc_mms_menu_write_text_effect_style_select),
};
// Stores the change while the list exists, then goes back to the style screen and not to the
// editor, so the user sees the mark turned over.
MMS_SCRIPT(mcc_mms_menu_write_text_effect_style_select) = {Task(TASK_MMS_TEXT_EFFECT, MMS_EFFECT_STYLE, 1),
                                                           Transf(mcc_mms_menu_write_text_effect_style)};

// ---------------------------------------------------------------- recipients and send

MMS_SCRIPT(mcc_mms_menu_write_send) = {k_DropList, Transf(mcc_mms_menu_write_send_recipients_init)};
extern const t_mcc mcc_mms_menu_write_send_return_option[], mcc_mms_menu_write_send_recipients_send_empty_check[],
    mcc_mms_menu_write_send_recipients_return[];
// The right soft key sends here, while CLEAR takes the way back that the right soft key has in
// most other lists. k_EditEnd is first because the number and e-mail editors come back to this
// script when given up. The row is remembered, so the cursor is still on the same recipient after
// its options.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_init) = {
    k_EditEnd,
    k_NewScreen,
    Title(TX_MMS_SEND),
    Soft(SK_OPTIONS, SK_SEND),
    ListPlace(),
    ModuleList(MMS_LIST_RECIPIENTS),
    PutBack(MMS_LIST_RECIPIENTS),
    k_ShowList,
    Remember(MMS_LIST_RECIPIENTS),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_send_return_option),
    OnKey(K_CLEAR_HELD, mcc_mms_menu_write_send_return_option),
    OnKey(K_RSOFT, mcc_mms_menu_write_send_recipients_send_empty_check),
    Transf(mcc_mms_menu_write_send_recipients_return),
};
// One level up to the editor's options; the recipients entered so far stay with the message.
MMS_SCRIPT(mcc_mms_menu_write_send_return_option) = {k_DropList, Transf(mcc_mms_menu_write_option)};
extern const t_mcc mcc_mms_menu_write_send_recipients_stored_options[],
    mcc_mms_menu_write_send_recipients_empty_options[];
// Select opens one of two menus, depending on whether the row already holds an address. Both menus
// build a list of their own, so the recipients' list is dropped here for the two of them.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_return) = {
    k_DropList,
    If(IF_RECIPIENTS_STORED, 1, mcc_mms_menu_write_send_recipients_stored_options),
    Transf(mcc_mms_menu_write_send_recipients_empty_options),
};
// A free row: "Number", "E-mail", "Phonebook".
extern const t_mcc mcc_mms_menu_write_send_recipients_abc[];
extern const t_mcc mcc_mms_menu_write_send_recipients_num[], mcc_mms_menu_write_send_recipients_back[],
    mcc_mms_menu_write_send_recipients_phonebook[], mcc_mms_menu_write_send_recipients_from_phonebook[],
    mcc_mms_menu_write_send_recipients_edit[], mcc_dir_total_search_name_privacy[];
// The three rows lead to scripts that drop this list themselves. The last entry would be reached
// only by a row without its own line and returns to the recipients without a change.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_empty_options) = {
    k_NewScreen,
    Title(TX_MMS_OPTIONS),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(3),
    Add(0, TX_MMS_NUMBER),
    Add(1, TX_MMS_EMAIL),
    Add(2, TX_MMS_PHONEBOOK),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_send_recipients_back),
    OnKey(K_RSOFT, mcc_mms_menu_write_send_recipients_back),
    OnItem(0, mcc_mms_menu_write_send_recipients_num),
    OnItem(1, mcc_mms_menu_write_send_recipients_abc),
    OnItem(2, mcc_mms_menu_write_send_recipients_phonebook),
    Transf(mcc_mms_menu_write_send_recipients_back),
};
// The phonebook's name list picks the recipient; its number (or e-mail)
// comes back in the number editor.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_phonebook) = {
    k_DropList,
    Task(TASK_MMS_RECIPIENTS, 1),
    Transf(mcc_dir_total_search_name_privacy),
};
// Where the phonebook comes back. The recipients task was called with 1 before going there and is
// called with 0 here; the call with 4 is the one step that typing a number does not have. After
// that the number editor opens as for a typed number, so the user can still change or refuse what
// was picked.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_from_phonebook) = {
    k_DropList,
    Task(TASK_MMS_RECIPIENTS, 0),
    Task(TASK_MMS_RECIPIENTS, 4),
    Transf(mcc_mms_menu_write_send_recipients_edit),
};
// The way back from both option menus, and from changing the recipient type: the list is dropped,
// because the recipients' script does not release one.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_back) = {k_DropList, Transf(mcc_mms_menu_write_send_recipients_init)};
// A filled row: "Edit address", "Delete address", "Change recipient".
extern const t_mcc mcc_mms_menu_write_send_recipients_stored_options_delete[],
    mcc_mms_menu_write_send_recipients_stored_options_change_recipient[];
// "Edit address" uses the same script as entering a new number, so a stored address is edited in
// the number editor, also if it was entered as an e-mail. The other two rows work on the address
// without an editor.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_stored_options) = {
    k_NewScreen,
    Title(TX_MMS_OPTIONS),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(3),
    Add(0, TX_MMS_EDIT_ADDRESS),
    Add(1, TX_MMS_DELETE_ADDRESS),
    Add(2, TX_MMS_CHANGE_RECIPIENT),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_send_recipients_back),
    OnKey(K_RSOFT, mcc_mms_menu_write_send_recipients_back),
    OnItem(0, mcc_mms_menu_write_send_recipients_num),
    OnItem(1, mcc_mms_menu_write_send_recipients_stored_options_delete),
    OnItem(2, mcc_mms_menu_write_send_recipients_stored_options_change_recipient),
    Transf(mcc_mms_menu_write_send_recipients_back),
};
// Deletes without a question, unlike pages and messages. The recipients' list is built again
// afterwards and so shows the row free.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_stored_options_delete) = {
    k_DropList, Task(TASK_MMS_SEND_OPTIONS_DELETE), Report(TX_MMS_DELETED, REPORT_INFO),
    Transf(mcc_mms_menu_write_send_recipients_init)};
extern const t_mcc mcc_mms_menu_write_send_recipients_stored_options_change_recipient_completed[];
// There is no NewList() here: the recipient task called with 2 stands where other screens build
// their list, after the place is set and before the list is shown. The options list is dropped
// first, as this screen builds its own.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_stored_options_change_recipient) = {
    k_DropList,
    k_NewScreen,
    Title(TX_MMS_CHANGE_RECIPIENT),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    Task(TASK_MMS_CHANGE_RECIPIENT, 2),
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_send_recipients_back),
    OnKey(K_RSOFT, mcc_mms_menu_write_send_recipients_back),
    Transf(mcc_mms_menu_write_send_recipients_stored_options_change_recipient_completed),
};
// The call with 1 takes over the choice and has to run before the list is dropped, which the next
// script does.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_stored_options_change_recipient_completed) = {
    Task(TASK_MMS_CHANGE_RECIPIENT, 1), Transf(mcc_mms_menu_write_send_recipients_back)};
// The number (or e-mail) typed becomes the row's address.
extern const t_mcc mcc_mms_menu_write_send_recipients_set_data[];
// Kept apart from the editor script because the phonebook path joins there after one more step of
// its own.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_num) = {
    k_DropList,
    Task(TASK_MMS_RECIPIENTS, 0),
    Transf(mcc_mms_menu_write_send_recipients_edit),
};
// Shared by typed numbers and phonebook picks. Both callers have dropped their list, as none is
// released here. Only the left key leads on to storing; END, the right soft key and a held CLEAR
// give the typed address up. Storing is left to the next script, since that also tests for
// duplicates.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_edit) = {
    Task(TASK_MMS_RECIPIENTS, 2),
    Task(TASK_MMS_RECIPIENTS, 7),
    Soft(SK_OPTIONS, SK_MMS_EXIT),
    Edit(ED_MMS_NUMBER, TX_MMS_RECIPIENT),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_end_key),
    OnKey(K_CLEAR_HELD, mcc_mms_menu_write_send_recipients_init),
    OnKey(K_RSOFT, mcc_mms_menu_write_send_recipients_init),
    Transf(mcc_mms_menu_write_send_recipients_set_data),
};
// An e-mail address: "Invalid E-mail address" without '@' and a '.' after it.
extern const t_mcc mcc_mms_menu_write_send_recipients_check_validity_of_email_eddress[], mcc_mms_report_invalid_email[];
// The same preparation as for a number, but with the e-mail editor and a validity check before
// storing. A number from mcc_mms_menu_write_send_recipients_edit is not checked here; that happens
// when sending.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_abc) = {
    k_DropList,
    Task(TASK_MMS_RECIPIENTS, 0),
    Task(TASK_MMS_RECIPIENTS, 2),
    Task(TASK_MMS_RECIPIENTS, 7),
    Soft(SK_OK, SK_MMS_EXIT),
    Edit(ED_MMS_EMAIL, TX_MMS_EMAIL),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_end_key),
    OnKey(K_CLEAR_HELD, mcc_mms_menu_write_send_recipients_init),
    OnKey(K_RSOFT, mcc_mms_menu_write_send_recipients_init),
    Transf(mcc_mms_menu_write_send_recipients_check_validity_of_email_eddress),
};
// The check is made on what was typed, before it is stored, so a wrong address never reaches the
// recipients.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_check_validity_of_email_eddress) = {
    If(IF_EMAIL_ADDRESS_IS_VALID, 0, mcc_mms_report_invalid_email),
    Transf(mcc_mms_menu_write_send_recipients_set_data),
};
// Returns to the recipients and not to the editor; the address has to be entered again.
MMS_SCRIPT(mcc_mms_report_invalid_email) = {Report(TX_MMS_INVALID_EMAIL),
                                            Transf(mcc_mms_menu_write_send_recipients_init)};
// A duplicate of another recipient is undone with "Duplicated address".
extern const t_mcc mcc_mms_menu_write_send_recipients_duplicated_return[];
// The address is stored first and compared afterwards. When it repeats another recipient the
// condition takes the link to the report, and otherwise the recipients are shown with the new
// entry.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_set_data) = {
    Task(TASK_MMS_RECIPIENTS, 3),
    If(IF_RECIPIENT_DUPLICATED, 1, mcc_mms_menu_write_send_recipients_duplicated_return),
    Transf(mcc_mms_menu_write_send_recipients_init)};
// The repeated entry is already undone when the report comes up, so the recipients can be shown as
// they are.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_duplicated_return) = {
    Report(TX_MMS_DUPLICATED), Transf(mcc_mms_menu_write_send_recipients_init)};
// Send: "Empty" without a recipient (staying on the recipients), else
// the request and back as after a save.
// An address that fails the validation gives "Invalid address" (back to
// the recipients).
extern const t_mcc mcc_mms_menu_write_send_recipients_send_validate_address[], mcc_mms_report_invalid_address[],
    mcc_mms_menu_write_send_recipients_send[];
// With 0 the condition takes the link when there is a recipient, so falling through is the empty
// case and gives the report. Turning the argument round would report "Empty" for a message that
// has recipients.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_send_empty_check) = {
    k_DropList,
    If(IF_RECIPIENTS_EMPTY, 0, mcc_mms_menu_write_send_recipients_send_validate_address),
    Report(TX_MMS_EMPTY),
    Transf(mcc_mms_menu_write_send_recipients_init),
};
// Then the engine heap and the sessions: "Out of resource", "Please try
// again".
extern const t_mcc mcc_mms_menu_write_out_of_memory[],
    mcc_mms_menu_write_send_recipients_send_gprs_background_max_entry[];
// Three tests before anything is sent: addresses, then heap, then sessions. The order decides
// which report the user gets when more than one fails; a wrong address comes first, since waiting
// would not help there. Each refusal goes back to the recipients with the message untouched, and
// only the last entry starts the send.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_send_validate_address) = {
    If(IF_RECIPIENTS_VALID, 0, mcc_mms_report_invalid_address),
    If(IF_HEAP_FOR_TRANSFER, 1, mcc_mms_menu_write_out_of_memory),
    If(IF_SESSIONS_FULL, 0, mcc_mms_menu_write_send_recipients_send_gprs_background_max_entry),
    Transf(mcc_mms_menu_write_send_recipients_send),
};
// The editor stays open, so the user can try again or save the message instead.
MMS_SCRIPT(mcc_mms_menu_write_out_of_memory) = {Report(TX_MMS_OUT_OF_RESOURCE),
                                                Transf(mcc_mms_menu_write_send_recipients_init)};
// For too many transfers at once. The message is not queued, and the user has to press Send again
// later.
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_send_gprs_background_max_entry) = {
    Report(TX_MMS_TRY_AGAIN), Transf(mcc_mms_menu_write_send_recipients_init)};
// Shows the recipients again so that the address can be corrected; the report does not say which
// one failed.
MMS_SCRIPT(mcc_mms_report_invalid_address) = {Report(TX_MMS_INVALID_ADDRESS),
                                              Transf(mcc_mms_menu_write_send_recipients_init)};
// The send notice stays three seconds before the editor is left (the
// send runs in the background).
MMS_SCRIPT(mcc_mms_menu_write_send_recipients_send) = {
    Notice(TX_MMS_SEND_NOTICE),
    Bs(BSRP_MMS_EDIT_SEND),
    I(MCC_REPORT, REPORT_INFO, 3, 0, TX_MMS_SEND_NOTICE),
    Transf(mcc_mms_menu_write_exit),
};

// ---------------------------------------------------------------- message boxes

MMS_SCRIPT(mcc_mms_menu_msgbox_inbox_set_data) = {k_DropList, Task(TASK_MMS_MSGBOX_LOCATION, MMS_MSGBOX_INBOX),
                                                  Transf(mcc_mms_menu_msgbox_init)};
// Each of the box entries sets the location before going on, because mcc_mms_menu_msgbox_init and
// everything after it (the list, the options, the way a message opens) ask for it and are shared
// by the four boxes.
MMS_SCRIPT(mcc_mms_menu_msgbox_outbox_set_data) = {k_DropList, Task(TASK_MMS_MSGBOX_LOCATION, MMS_MSGBOX_OUTBOX),
                                                   Transf(mcc_mms_menu_msgbox_init)};
// The location also decides later which options a message gets; for a draft "Send" comes first.
MMS_SCRIPT(mcc_mms_menu_msgbox_draft_set_data) = {k_DropList, Task(TASK_MMS_MSGBOX_LOCATION, MMS_MSGBOX_DRAFT),
                                                  Transf(mcc_mms_menu_msgbox_init)};
// For MMS_MSGBOX_MYFOLDER1, the same box that the save and move scripts name as their target.
MMS_SCRIPT(mcc_mms_menu_msgbox_myfolder1_set_data) = {
    k_DropList, Task(TASK_MMS_MSGBOX_LOCATION, MMS_MSGBOX_MYFOLDER1), Transf(mcc_mms_menu_msgbox_init)};
extern const t_mcc mcc_mms_menu_msgbox_empty[], mcc_mms_menu_msgbox_list[], mcc_mms_menu_msgbox_list_return[],
    mcc_mms_menu_msgbox_preview_init[], mcc_mms_menu_msgbox_list_select[], mcc_mms_menu_msgbox_list_scroll_up[],
    mcc_mms_menu_msgbox_list_scroll_down[];
// An empty box reports "Empty"; else the box's icon list at its first
// message.
MMS_SCRIPT(mcc_mms_menu_msgbox_init) = {
    If(IF_MSGBOX_MSG_NOT_EXIST, 0, mcc_mms_menu_msgbox_empty),
    Task(TASK_MMS_ICON_LIST_MENU, 7, 0),
    Task(TASK_MMS_ICON_LIST_MENU, 7, 3),
    Transf(mcc_mms_menu_msgbox_list),
};
// The report text is prepared by the task and not taken from a text number, hence the 0xFFFF. The
// 2 is the time in seconds. With nothing to list, the way goes back to the main menu. This is also
// where deleting or moving the last message of a box ends, since both go through
// mcc_mms_menu_msgbox_init.
MMS_SCRIPT(mcc_mms_menu_msgbox_empty) = {Task(TASK_MMS_REPORT_STRING, 0), I(MCC_REPORT, REPORT_WARNING, 2, 0, 0xFFFF),
                                         Transf(mcc_mms_main_menu)};
// The rows drawn by the icon list, which registers its own title
// ("Inbox [c/N]"); UP and DOWN move its cursor and redraw.
MMS_SCRIPT(mcc_mms_menu_msgbox_list) = {
    k_NewScreen,
    Soft(SK_SELECT, SK_MMS_EXIT),
    Task(TASK_MMS_ICON_LIST_MENU, 7, 5),
    WaitStart(),
    MMS_INTERRUPTS,
    OnUserKey(K_END, mcc_mms_release_list_n_exit),
    OnUserKey(K_CLEAR, mcc_mms_menu_msgbox_list_return),
    OnUserKey(K_RSOFT, mcc_mms_menu_msgbox_list_return),
    OnUserKey(K_LSOFT, mcc_mms_menu_msgbox_list_select),
    OnUserKey(K_INT, mcc_mms_menu_msgbox_list_select),
    OnUserKey(K_SEND, mcc_mms_menu_msgbox_list_select),
    OnUserKey(K_UP, mcc_mms_menu_msgbox_list_scroll_up),
    OnUserKey(K_DOWN, mcc_mms_menu_msgbox_list_scroll_down),
    Wait(),
    k_Exit,
};
// The icon list takes 8 for one up and 9 for one down, the same numbers as the detail screen. The
// list script then runs again and draws with 5; it does not go through the box's init, which would
// put the cursor on the first message again.
MMS_SCRIPT(mcc_mms_menu_msgbox_list_scroll_up) = {Task(TASK_MMS_ICON_LIST_MENU, 7, 8),
                                                  Transf(mcc_mms_menu_msgbox_list)};
// Counterpart with 9. What happens on the last row is decided by the task, for the script redraws
// in either case.
MMS_SCRIPT(mcc_mms_menu_msgbox_list_scroll_down) = {Task(TASK_MMS_ICON_LIST_MENU, 7, 9),
                                                    Transf(mcc_mms_menu_msgbox_list)};
// The row under the cursor is turned into a message, and its header is read, before the next
// script asks about its state. Without these two steps the tests there would be about the message
// opened before.
MMS_SCRIPT(mcc_mms_menu_msgbox_list_select) = {Task(TASK_MMS_MSGBOX_MESSAGE_ID), Task(TASK_MMS_MSGBOX_MESSAGE_HEADER),
                                               Transf(mcc_mms_menu_msgbox_preview_init)};
// Back from the viewer: the box listed again, the cursor on the message
// it was on, in the row it had.
MMS_SCRIPT(mcc_mms_menu_msgbox_list_reload_n_return) = {
    Task(TASK_MMS_MSGBOX_LIST_RELOAD), Task(TASK_MMS_ICON_LIST_MENU, 7, 14), Task(TASK_MMS_ICON_LIST_MENU, 7, 3),
    Transf(mcc_mms_menu_msgbox_list)};
// The icon list is released and the message counts are taken again, as messages may have been
// read, moved or deleted in the box.
MMS_SCRIPT(mcc_mms_menu_msgbox_list_return) = {k_DropList, Task(TASK_MMS_MSGBOX_MESSAGE_NUMBER),
                                               Transf(mcc_mms_main_menu)};
// Opening: the message is marked read and taken for viewing; the viewer
// itself is not built, so the list comes back with the cursor kept.
extern const t_mcc mcc_mms_menu_msgbox_inbox_retrieving[], mcc_mms_menu_msgbox_inbox_retrieving_cancel[],
    mcc_mms_menu_msgbox_sending_retrieving_cancel_already_done[];
extern const t_mcc mcc_mms_menu_msgbox_preview_init_jump_inbox[], mcc_mms_menu_msgbox_preview_set_data_init[],
    mcc_mms_menu_msgbox_broken_message[], mcc_mms_menu_msgbox_inbox_notification_init[];
// Opening by the message's state: in the inbox a retrieved message is
// played, a notification opens its view, a broken one may be deleted; in
// the other boxes every message is played.
MMS_SCRIPT(mcc_mms_menu_msgbox_preview_init) = {
    k_DropList,
    If(IF_CHECK_RETRIEVING, 1, mcc_mms_menu_msgbox_inbox_retrieving),
    If(IF_MSGBOX_LOCATION, MMS_MSGBOX_INBOX, mcc_mms_menu_msgbox_preview_init_jump_inbox),
    Transf(mcc_mms_menu_msgbox_preview_set_data_init),
};
// Only the inbox comes here, as its messages may not have been fetched yet. The state is tested
// value by value, and whatever matches none of the three is treated as a notification that still
// has to be retrieved. A new state for a complete message would therefore need its own line here,
// or it would open as a notification.
MMS_SCRIPT(mcc_mms_menu_msgbox_preview_init_jump_inbox) = {
    Task(TASK_MMS_MSGBOX_MESSAGE_RETRIEVED),
    If(IF_MESSAGE_STATUS, MMS_MESSAGE_DOWNLOADED, mcc_mms_menu_msgbox_preview_set_data_init),
    // Retrieved after a deferred notification (its answer given): played too.
    If(IF_MESSAGE_STATUS, MMS_DEFERRED_DOWNLOAD_ACK_FAIL, mcc_mms_menu_msgbox_preview_set_data_init),
    If(IF_MESSAGE_STATUS, MMS_MESSAGE_STATUS_BROKEN, mcc_mms_menu_msgbox_broken_message),
    Transf(mcc_mms_menu_msgbox_inbox_notification_init),
};

// ---------------------------------------------------------------- the viewer

// "Loading..." while the viewer opens the message (the play request, then
// the wait for the viewer's readiness); the viewer draws the slides.
extern const t_mcc mcc_mms_menu_msgbox_preview_start[], mcc_mms_menu_msgbox_preview_start_error[],
    mcc_mms_menu_msgbox_preview_up[], mcc_mms_menu_msgbox_preview_down[], mcc_mms_menu_msgbox_preview_left[],
    mcc_mms_menu_msgbox_preview_right[], mcc_mms_menu_msgbox_preview_clear[], mcc_mms_menu_msgbox_preview_end[],
    mcc_mms_menu_msgbox_option_init[];
extern const t_mcc mcc_mms_menu_msgbox_preview_set_data_out_of_memory[];
// The heap is tested before the viewer is asked to open anything. Then comes the play request, and
// after it a wait for the viewer with a link of its own: if the viewer does not get ready, the
// script goes to mcc_mms_menu_msgbox_preview_start_error. Used for a first opening as well as for
// "Replay", which closes the running viewer before.
MMS_SCRIPT(mcc_mms_menu_msgbox_preview_set_data_init) = {
    If(IF_HEAP_FOR_PLAY, 1, mcc_mms_menu_msgbox_preview_set_data_out_of_memory),
    Notice(TX_MMS_LOADING),
    Task(TASK_MMS_ICON_LIST_MENU, 7, 6),
    I(MCC_BSRP, SG_MMS, BSRP_MMS_CHECK_PLAY_VIEWER, 0, 0, mcc_mms_menu_msgbox_preview_start_error),
    Transf(mcc_mms_menu_msgbox_preview_start),
};
// Also used when a retrieval is refused for lack of heap. In both cases no viewer is open, so the
// box list can be drawn directly.
MMS_SCRIPT(mcc_mms_menu_msgbox_preview_set_data_out_of_memory) = {Report(TX_MMS_OUT_OF_RESOURCE),
                                                                  Transf(mcc_mms_menu_msgbox_list)};
// Left and right step the slides, up and down scroll, select or SEND the
// options, CLEAR or the right soft key back to the box, END leaves.
MMS_SCRIPT(mcc_mms_menu_msgbox_preview_start) = {
    WaitStart(),
    MMS_INTERRUPTS,
    OnUserKey(K_END, mcc_mms_menu_msgbox_preview_end),
    OnUserKey(K_CLEAR, mcc_mms_menu_msgbox_preview_clear),
    OnUserKey(K_CLEAR_HELD, mcc_mms_menu_msgbox_preview_clear),
    OnUserKey(K_RSOFT, mcc_mms_menu_msgbox_preview_clear),
    OnUserKey(K_LSOFT, mcc_mms_menu_msgbox_option_init),
    OnUserKey(K_INT, mcc_mms_menu_msgbox_option_init),
    OnUserKey(K_SEND, mcc_mms_menu_msgbox_option_init),
    OnUserKey(K_UP, mcc_mms_menu_msgbox_preview_up),
    OnUserKey(K_DOWN, mcc_mms_menu_msgbox_preview_down),
    OnUserKey(K_LEFT, mcc_mms_menu_msgbox_preview_left),
    OnUserKey(K_RIGHT, mcc_mms_menu_msgbox_preview_right),
    Wait(),
    k_Exit,
};
// The task moves the picture and the viewer draws it. mcc_mms_menu_msgbox_preview_start only ties
// the keys again and draws nothing, unlike the editor's home screen, which redraws on each return.
MMS_SCRIPT(mcc_mms_menu_msgbox_preview_up) = {Task(TASK_MMS_PREVIEW_DISP_SCREEN_UP),
                                              Transf(mcc_mms_menu_msgbox_preview_start)};
// Scrolls down and waits for the next key; the viewer stays open throughout.
MMS_SCRIPT(mcc_mms_menu_msgbox_preview_down) = {Task(TASK_MMS_PREVIEW_DISP_SCREEN_DOWN),
                                                Transf(mcc_mms_menu_msgbox_preview_start)};
// One slide back, then the wait again.
MMS_SCRIPT(mcc_mms_menu_msgbox_preview_left) = {Task(TASK_MMS_PREVIEW_DISP_SCREEN_LEFT),
                                                Transf(mcc_mms_menu_msgbox_preview_start)};
// One slide on, then the wait again.
MMS_SCRIPT(mcc_mms_menu_msgbox_preview_right) = {Task(TASK_MMS_PREVIEW_DISP_SCREEN_RIGHT),
                                                 Transf(mcc_mms_menu_msgbox_preview_start)};
// The viewer is closed with the icon list call 7, 7 before the box is listed again, since both
// draw on the screen. The list is then read anew and not just redrawn.
MMS_SCRIPT(mcc_mms_menu_msgbox_preview_clear) = {Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
                                                 Transf(mcc_mms_menu_msgbox_list_reload_n_return)};
// END closes the viewer too before leaving; otherwise it would stay open with no screen to end it.
MMS_SCRIPT(mcc_mms_menu_msgbox_preview_end) = {Task(TASK_MMS_ICON_LIST_MENU, 7, 7), k_Exit};
// The viewer refused: an incomplete message may be deleted, any other
// error "Unable to process".
extern const t_mcc mcc_mms_menu_msgbox_preview_start_error_incomplete[], mcc_mms_menu_msgbox_option_deleted[];
// The viewer is closed first even though it did not get ready, so both branches start without it.
// The link is taken for an incomplete message; for other errors the user gets the report and the
// box again, and the message is kept.
MMS_SCRIPT(mcc_mms_menu_msgbox_preview_start_error) = {
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    If(IF_PLAY_ERROR_INCOMPLETE, 0, mcc_mms_menu_msgbox_preview_start_error_incomplete),
    Report(TX_MMS_UNABLE_TO_PROCESS),
    Transf(mcc_mms_menu_msgbox_list),
};
// "Yes" goes straight to the deletion, past mcc_mms_menu_msgbox_option_delete, because the
// question has been asked here and the viewer is already closed. "No" keeps the message and shows
// the box.
MMS_SCRIPT(mcc_mms_menu_msgbox_preview_start_error_incomplete) = {
    Report(TX_MMS_INCOMPLETE),
    Confirm(TX_MMS_DELETE_Q),
    TakeKey(),
    OnKey(K_END, mcc_mms_exit),
    OnKey(K_CLEAR, mcc_mms_menu_msgbox_list),
    OnKey(K_RSOFT, mcc_mms_menu_msgbox_list),
    Transf(mcc_mms_menu_msgbox_option_deleted),
};
// A message the store cannot read: "No name", "Delete" or "Exit".
MMS_SCRIPT(mcc_mms_menu_msgbox_broken_message) = {
    I(MCC_CONFIRM, SG_MMS, SK_DELETE, SK_MMS_EXIT, TX_MMS_NO_NAME, nullptr, CONFIRM_KEYS),
    TakeKey(),
    OnKey(K_END, mcc_mms_exit),
    OnKey(K_CLEAR, mcc_mms_menu_msgbox_list),
    OnKey(K_RSOFT, mcc_mms_menu_msgbox_list),
    Transf(mcc_mms_menu_msgbox_option_deleted),
};

// ---------------------------------------------------------------- box options

// The options of the message played (list 6 by box); back returns to the
// viewer, END leaves it.
extern const t_mcc mcc_mms_menu_inbox_option_index[], mcc_mms_menu_outbox_option_index[],
    mcc_mms_menu_draft_option_index[], mcc_mms_menu_myfolder1_option_index[], mcc_mms_menu_msgbox_option[],
    mcc_mms_menu_msgbox_release_list_n_return_preview[], mcc_mms_menu_msgbox_release_n_exit[],
    mcc_mms_menu_msgbox_option_delete[], mcc_mms_menu_msgbox_option_replay[],
    mcc_mms_menu_msgbox_option_return_to_option[], mcc_mms_menu_msgbox_option_showdetail_init[],
    mcc_mms_menu_msgbox_option_showdetail[], mcc_mms_menu_msgbox_option_movemsg_media_myfolder1[],
    mcc_mms_menu_msgbox_option_callback[], mcc_mms_menu_msgbox_option_reply[], mcc_mms_menu_msgbox_option_reply_all[],
    mcc_mms_menu_msgbox_option_forward[], mcc_mms_menu_msgbox_option_send[],
    mcc_mms_menu_msgbox_option_cut_media_init[], mcc_mms_menu_msgbox_option_cut_address_empty_check[];
// The same row number means different things in different boxes: row 2 is Reply in the inbox, Send
// in the outbox and Delete in the drafts. So the keys are handled here and the row is left to an
// index script for the box. The list is still held when the index script runs, and the chosen
// option has to drop it. An unknown location is treated as the inbox.
MMS_SCRIPT(mcc_mms_menu_msgbox_option) = {
    k_NewScreen,
    Title(TX_MMS_OPTIONS),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    ModuleList(MMS_LIST_MSGBOX_OPTIONS),
    PutBack(MMS_LIST_MSGBOX_OPTIONS),
    k_ShowList,
    Remember(MMS_LIST_MSGBOX_OPTIONS),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_msgbox_release_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_msgbox_release_list_n_return_preview),
    OnKey(K_RSOFT, mcc_mms_menu_msgbox_release_list_n_return_preview),
    If(IF_MSGBOX_LOCATION, MMS_MSGBOX_OUTBOX, mcc_mms_menu_outbox_option_index),
    If(IF_MSGBOX_LOCATION, MMS_MSGBOX_DRAFT, mcc_mms_menu_draft_option_index),
    If(IF_MSGBOX_LOCATION, MMS_MSGBOX_MYFOLDER1, mcc_mms_menu_myfolder1_option_index),
    Transf(mcc_mms_menu_inbox_option_index),
};
// The viewer was not closed for the options, so it is enough to tie its keys again; the message is
// not opened a second time.
MMS_SCRIPT(mcc_mms_menu_msgbox_release_list_n_return_preview) = {k_DropList,
                                                                 Transf(mcc_mms_menu_msgbox_preview_start)};
// END from the options or the properties: the list, then the viewer, then out. Both are open at
// this point and have to be ended here.
MMS_SCRIPT(mcc_mms_menu_msgbox_release_n_exit) = {k_DropList, Task(TASK_MMS_ICON_LIST_MENU, 7, 7), k_Exit};
// An option whose flow is not built yet: back to the options.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_return_to_option) = {k_DropList, Transf(mcc_mms_menu_msgbox_option)};
// Inbox: Delete, Replay, Reply, Reply all, Forward, Call back, Save media,
// Cut address, Properties, Move to My folder.
MMS_SCRIPT(mcc_mms_menu_inbox_option_index) = {
    OnItem(0, mcc_mms_menu_msgbox_option_delete),
    OnItem(1, mcc_mms_menu_msgbox_option_replay),
    OnItem(2, mcc_mms_menu_msgbox_option_reply),
    OnItem(3, mcc_mms_menu_msgbox_option_reply_all),
    OnItem(4, mcc_mms_menu_msgbox_option_forward),
    OnItem(5, mcc_mms_menu_msgbox_option_callback),
    OnItem(6, mcc_mms_menu_msgbox_option_cut_media_init),
    OnItem(7, mcc_mms_menu_msgbox_option_cut_address_empty_check),
    OnItem(8, mcc_mms_menu_msgbox_option_showdetail_init),
    OnItem(9, mcc_mms_menu_msgbox_option_movemsg_media_myfolder1),
    Transf(mcc_mms_menu_msgbox_option_return_to_option),
};
// Outbox: Delete, Replay, Send, Properties, Move to My folder.
MMS_SCRIPT(mcc_mms_menu_outbox_option_index) = {
    OnItem(0, mcc_mms_menu_msgbox_option_delete),
    OnItem(1, mcc_mms_menu_msgbox_option_replay),
    OnItem(2, mcc_mms_menu_msgbox_option_send),
    OnItem(3, mcc_mms_menu_msgbox_option_showdetail_init),
    OnItem(4, mcc_mms_menu_msgbox_option_movemsg_media_myfolder1),
    Transf(mcc_mms_menu_msgbox_option_return_to_option),
};
// Draft: Send, Replay, Delete, Properties.
MMS_SCRIPT(mcc_mms_menu_draft_option_index) = {
    OnItem(0, mcc_mms_menu_msgbox_option_send),
    OnItem(1, mcc_mms_menu_msgbox_option_replay),
    OnItem(2, mcc_mms_menu_msgbox_option_delete),
    OnItem(3, mcc_mms_menu_msgbox_option_showdetail_init),
    Transf(mcc_mms_menu_msgbox_option_return_to_option),
};
// My folder: Delete, Replay, Send, Save media, Cut address, Properties.
MMS_SCRIPT(mcc_mms_menu_myfolder1_option_index) = {
    OnItem(0, mcc_mms_menu_msgbox_option_delete),
    OnItem(1, mcc_mms_menu_msgbox_option_replay),
    OnItem(2, mcc_mms_menu_msgbox_option_send),
    OnItem(3, mcc_mms_menu_msgbox_option_cut_media_init),
    OnItem(4, mcc_mms_menu_msgbox_option_cut_address_empty_check),
    OnItem(5, mcc_mms_menu_msgbox_option_showdetail_init),
    Transf(mcc_mms_menu_msgbox_option_return_to_option),
};
// Call back: refused while the browser runs ("Please end browser") and
// without a number to call ("No number"); else the viewer closed and the
// sender's number dialled by the call module.
extern const t_mcc mcc_call_mo_setup[];
extern const t_mcc mcc_mms_menu_msgbox_option_callback_wap_enable[], mcc_mms_menu_msgbox_option_callback_no_number[];
// The browser is tested before the number is looked up, and the number only after
// TASK_MMS_INSERT_CALLBACK has put it in place. The viewer is closed after both tests, so a
// refusal can go back to the options with the message still open behind them.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_callback) = {
    k_DropList,
    If(IF_BROWSER_ACTIVATED, 1, mcc_mms_menu_msgbox_option_callback_wap_enable),
    Task(TASK_MMS_INSERT_CALLBACK),
    If(IF_NO_PHONE_NUMBER, 1, mcc_mms_menu_msgbox_option_callback_no_number),
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    Transf(mcc_call_mo_setup),
};
// The options are built again over the viewer, which is still open.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_callback_wap_enable) = {Report(TX_MMS_END_BROWSER),
                                                            Transf(mcc_mms_menu_msgbox_option)};
// For a sender without a phone number. The options list was dropped before the test, so it can be
// built anew.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_callback_no_number) = {Report(TX_MMS_NO_NUMBER),
                                                            Transf(mcc_mms_menu_msgbox_option)};
// Move to My folder: "Moving", the location rewritten, "Moved", the box
// listed again.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_movemsg_media_myfolder1) = {
    k_DropList,
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    Notice(TX_MMS_MOVING),
    Task(TASK_MMS_MSGBOX_MESSAGE_MOVE, MMS_MSGBOX_MYFOLDER1),
    Report(TX_MMS_MOVED, REPORT_INFO),
    Transf(mcc_mms_menu_msgbox_init),
};
// Properties: the message's detail lines under "Properties", "Exit" only.
extern const t_mcc mcc_mms_menu_msgbox_option_showdetail_scrollup[], mcc_mms_menu_msgbox_option_showdetail_scrolldown[];
// Sets the detail up once, with 0. The display script is separate, because scrolling runs it again
// and must not begin at the first line each time.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_showdetail_init) = {k_DropList, Task(TASK_MMS_SHOWDETAIL, 0),
                                                          Transf(mcc_mms_menu_msgbox_option_showdetail)};
// The left soft key has no text and no link, as there is nothing to select. CLEAR goes back to the
// options by the script that also serves options without a flow of their own; END closes the
// viewer too, which is still open behind this screen.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_showdetail) = {
    k_NewScreen,
    Title(TX_MMS_PROPERTIES),
    Soft(0, SK_MMS_EXIT),
    // Drawn by the module's detail screen; UP and DOWN scroll it.
    Task(TASK_MMS_SHOWDETAIL, 5),
    WaitStart(),
    MMS_INTERRUPTS,
    OnUserKey(K_END, mcc_mms_menu_msgbox_release_n_exit),
    OnUserKey(K_CLEAR, mcc_mms_menu_msgbox_option_return_to_option),
    OnUserKey(K_RSOFT, mcc_mms_menu_msgbox_option_return_to_option),
    OnUserKey(K_UP, mcc_mms_menu_msgbox_option_showdetail_scrollup),
    OnUserKey(K_DOWN, mcc_mms_menu_msgbox_option_showdetail_scrolldown),
    Wait(),
    k_Exit,
};
// The position moves first and the screen is then drawn with 5. Nothing is set up again, so the
// new position holds.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_showdetail_scrollup) = {Task(TASK_MMS_SHOWDETAIL, 8),
                                                              Transf(mcc_mms_menu_msgbox_option_showdetail)};
// The same with 9 for one down.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_showdetail_scrolldown) = {Task(TASK_MMS_SHOWDETAIL, 9),
                                                                Transf(mcc_mms_menu_msgbox_option_showdetail)};
// Replay: the viewer closed and the message played again.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_replay) = {k_DropList, Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
                                                 Transf(mcc_mms_menu_msgbox_preview_set_data_init)};
// Delete: "Delete?", then the delete request, "Deleted" and the box listed
// again (its list request follows the delete in the controller's queue).
MMS_SCRIPT(mcc_mms_menu_msgbox_option_delete) = {
    k_DropList,
    Confirm(TX_MMS_DELETE_Q),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_msgbox_preview_end),
    OnKey(K_CLEAR, mcc_mms_menu_msgbox_option),
    OnKey(K_RSOFT, mcc_mms_menu_msgbox_option),
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    Transf(mcc_mms_menu_msgbox_option_deleted),
};
// Shared by the options, an incomplete message, a broken one and a notification. Each of them has
// asked before coming here, so no question follows. The viewer has to be closed by the caller.
// Afterwards the box starts anew, and if this was the last message it reports that it is empty.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_deleted) = {
    Notice(TX_MMS_DELETING),
    Task(TASK_MMS_MSGBOX_MESSAGE_DELETE, MMS_EDITOR_NONE),
    Report(TX_MMS_DELETED, REPORT_INFO),
    Transf(mcc_mms_menu_msgbox_init),
};

// ---------------------------------------------------------------- notification view

// A notification: its lines under "Msg. Notification"; options Retrieve
// and Delete.
extern const t_mcc mcc_mms_menu_msgbox_inbox_notification[], mcc_mms_menu_msgbox_inbox_notification_option[],
    mcc_mms_menu_msgbox_inbox_notification_back[],
    mcc_mms_menu_msgbox_inbox_notification_option_retrieve_memory_check[],
    mcc_mms_menu_msgbox_inbox_notification_option_delete[],
    mcc_mms_menu_msgbox_inbox_notification_option_retrieve_gprs_background_max_entry[];
// The call with 10 prepares the lines once, and the display script draws them with 11. Scrolling
// goes back to the display script alone, so the lines are not prepared again.
MMS_SCRIPT(mcc_mms_menu_msgbox_inbox_notification_init) = {k_DropList, Task(TASK_MMS_ICON_LIST_MENU, 7, 10),
                                                           Transf(mcc_mms_menu_msgbox_inbox_notification)};
extern const t_mcc mcc_mms_menu_msgbox_inbox_notification_scrollup[],
    mcc_mms_menu_msgbox_inbox_notification_scrolldown[];
// Keys are tied as in the message list, since the lines are drawn by the module and there is no
// framework list. The left soft key, K_INT and K_SEND open the options.
MMS_SCRIPT(mcc_mms_menu_msgbox_inbox_notification) = {
    k_NewScreen,
    Title(TX_MMS_MSG_NOTIFICATION),
    Soft(SK_OPTIONS, SK_MMS_EXIT),
    // Drawn by the module's detail screen; UP and DOWN scroll it.
    Task(TASK_MMS_ICON_LIST_MENU, 7, 11),
    WaitStart(),
    MMS_INTERRUPTS,
    OnUserKey(K_END, mcc_mms_release_list_n_exit),
    OnUserKey(K_CLEAR, mcc_mms_menu_msgbox_inbox_notification_back),
    OnUserKey(K_RSOFT, mcc_mms_menu_msgbox_inbox_notification_back),
    OnUserKey(K_LSOFT, mcc_mms_menu_msgbox_inbox_notification_option),
    OnUserKey(K_INT, mcc_mms_menu_msgbox_inbox_notification_option),
    OnUserKey(K_SEND, mcc_mms_menu_msgbox_inbox_notification_option),
    OnUserKey(K_UP, mcc_mms_menu_msgbox_inbox_notification_scrollup),
    OnUserKey(K_DOWN, mcc_mms_menu_msgbox_inbox_notification_scrolldown),
    Wait(),
    k_Exit,
};
// Scrolls with the detail task, not with the icon list task that drew the screen: the notification
// and the properties share one detail screen and its position.
MMS_SCRIPT(mcc_mms_menu_msgbox_inbox_notification_scrollup) = {Task(TASK_MMS_SHOWDETAIL, 8),
                                                               Transf(mcc_mms_menu_msgbox_inbox_notification)};
// One line down by the same shared task.
MMS_SCRIPT(mcc_mms_menu_msgbox_inbox_notification_scrolldown) = {Task(TASK_MMS_SHOWDETAIL, 9),
                                                                 Transf(mcc_mms_menu_msgbox_inbox_notification)};
// Back to the box list. It serves the notification and its options menu, so CLEAR in the options
// also leads to the list and not to the notification's lines.
MMS_SCRIPT(mcc_mms_menu_msgbox_inbox_notification_back) = {k_DropList, Transf(mcc_mms_menu_msgbox_list)};
// Only row 1, "Delete", is tested; row 0 falls to the retrieval at the end. A third row would need
// its own line, or it would start a retrieval.
MMS_SCRIPT(mcc_mms_menu_msgbox_inbox_notification_option) = {
    k_DropList,
    k_NewScreen,
    Title(TX_MMS_OPTIONS),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(2),
    Add(0, TX_MMS_RETRIEVE_ITEM),
    Add(1, TX_MMS_DELETE),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_msgbox_inbox_notification_back),
    OnKey(K_RSOFT, mcc_mms_menu_msgbox_inbox_notification_back),
    OnItem(1, mcc_mms_menu_msgbox_inbox_notification_option_delete),
    Transf(mcc_mms_menu_msgbox_inbox_notification_option_retrieve_memory_check),
};
// Retrieve: the memory and the sessions checked, then the retrieval
// queued in the background.
MMS_SCRIPT(mcc_mms_menu_msgbox_inbox_notification_option_retrieve_memory_check) = {
    k_DropList,
    If(IF_HEAP_FOR_TRANSFER, 1, mcc_mms_menu_msgbox_preview_set_data_out_of_memory),
    If(IF_MEMORY_FULL, 1, mcc_mms_memory_full),
    If(IF_SESSIONS_FULL, 0, mcc_mms_menu_msgbox_inbox_notification_option_retrieve_gprs_background_max_entry),
    Notice(TX_MMS_RETRIEVE_ITEM),
    Bs(BSRP_MMS_GET_MESSAGE),
    Transf(mcc_mms_menu_msgbox_list),
};
// Nothing was queued, so the notification stays in the box and can be tried again later.
MMS_SCRIPT(mcc_mms_menu_msgbox_inbox_notification_option_retrieve_gprs_background_max_entry) = {
    Report(TX_MMS_TRY_AGAIN), Transf(mcc_mms_menu_msgbox_list)};
// "No" goes to the init script and not just to the display, so the lines of the notification are
// prepared again before they are shown. "Yes" uses the common deletion.
MMS_SCRIPT(mcc_mms_menu_msgbox_inbox_notification_option_delete) = {
    k_DropList,
    Confirm(TX_MMS_DELETE_Q),
    TakeKey(),
    OnKey(K_END, mcc_mms_exit),
    OnKey(K_CLEAR, mcc_mms_menu_msgbox_inbox_notification_init),
    OnKey(K_RSOFT, mcc_mms_menu_msgbox_inbox_notification_init),
    Transf(mcc_mms_menu_msgbox_option_deleted),
};

// An unplayable sound of the message played.
MMS_SCRIPT(mcc_mms_notsupport_soundfile_display) = {Report(TX_MMS_NOT_SUPPORTED_SOUND), k_Exit};
// A retrieval running: "MMS retrieving...", then the offer to cancel it.
MMS_SCRIPT(mcc_mms_menu_msgbox_inbox_retrieving) = {
    Report(TX_MMS_RETRIEVING, REPORT_INFO),
    Confirm(TX_MMS_CANCEL_RETRIEVING_Q),
    TakeKey(),
    OnKey(K_END, mcc_mms_exit),
    OnKey(K_CLEAR, mcc_mms_menu_msgbox_list),
    OnKey(K_RSOFT, mcc_mms_menu_msgbox_list),
    If(IF_CHECK_RETRIEVING, 0, mcc_mms_menu_msgbox_sending_retrieving_cancel_already_done),
    Transf(mcc_mms_menu_msgbox_inbox_retrieving_cancel),
};
// Finished while the question was shown: nothing to cancel.
MMS_SCRIPT(mcc_mms_menu_msgbox_sending_retrieving_cancel_already_done) = {
    I(MCC_REPORT, REPORT_INFO, 1, 0, TX_MMS_ALREADY_PROCESSED), Transf(mcc_mms_menu_msgbox_list)};
// The cancel is asked for before the report, which stays one second. The message itself is kept
// and is in the list shown next.
MMS_SCRIPT(mcc_mms_menu_msgbox_inbox_retrieving_cancel) = {
    Task(TASK_MMS_MSG_RETRIEVING_CANCEL, 1), I(MCC_REPORT, REPORT_INFO, 1, 0, TX_MMS_CANCELLED),
    Transf(mcc_mms_menu_msgbox_list)};

// ---------------------------------------------------------------- delete all

extern const t_mcc mcc_mms_menu_delete_all_msg_empty[], mcc_mms_menu_delete_all_msg_call[],
    mcc_mms_menu_delete_all_msg_cnf[];
// The call with 0 is made here once, on entry. Ticking a row runs mcc_mms_menu_delete_all_msg
// again but not this script; with the call inside the list script each tick would begin a new
// choice.
MMS_SCRIPT(mcc_mms_menu_delete_all_msg_init) = {
    k_DropList,
    If(IF_DELETE_ALL_NOT_EXIST_FIRST, 0, mcc_mms_menu_delete_all_msg_empty),
    Task(TASK_MMS_DELETE_ALL_MSG, 0),
    Transf(mcc_mms_menu_delete_all_msg),
};
// Reached on entry when there is no message at all, and after "Delete" when the ticked boxes hold
// none. In both cases the list is already dropped.
MMS_SCRIPT(mcc_mms_menu_delete_all_msg_empty) = {Report(TX_MMS_NO_MESSAGE), Transf(mcc_mms_main_menu)};
// The check list: "All" and the five boxes; select ticks, "Delete" goes on.
MMS_SCRIPT(mcc_mms_menu_delete_all_msg) = {
    k_NewScreen,
    Title(TX_MMS_DELETE_ALL),
    Soft(SK_SELECT, SK_DELETE),
    ListPlace(),
    NewList(6),
    Add(0, TX_MMS_ALL),
    Add(1, TX_MMS_INBOX_READ),
    Add(2, TX_MMS_INBOX_UNREAD),
    Add(3, TX_MMS_OUTBOX),
    Add(4, TX_MMS_DRAFT),
    Add(5, TX_MMS_MYFOLDER),
    Task(TASK_MMS_DELETE_ALL_MSG_INDEX, 0),
    Task(TASK_MMS_DELETE_ALL_MSG_INDEX, 1),
    Task(TASK_MMS_DELETE_ALL_MSG_INDEX, 2),
    Task(TASK_MMS_DELETE_ALL_MSG_INDEX, 3),
    Task(TASK_MMS_DELETE_ALL_MSG_INDEX, 4),
    Task(TASK_MMS_DELETE_ALL_MSG_INDEX, 5),
    I(MCC_SET_CURLIST, 0),
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_delete_all_msg_call),
    OnKey(K_RSOFT, mcc_mms_menu_delete_all_msg_cnf),
    Task(TASK_MMS_DELETE_ALL_MSG, 1),
    k_DropList,
    Transf(mcc_mms_menu_delete_all_msg),
};
// CLEAR gives the choice up. The ticks need no undoing, as the next entry begins with a new
// choice.
MMS_SCRIPT(mcc_mms_menu_delete_all_msg_call) = {k_DropList, Transf(mcc_mms_main_menu)};
extern const t_mcc mcc_mms_menu_delete_all_msg_retrieving[], mcc_mms_menu_delete_all_msg_sending[],
    mcc_mms_menu_delete_all_msg_retring_waring[], mcc_mms_disp_nothing_selected[],
    mcc_mms_menu_delete_all_msg_deleting[], mcc_mms_menu_delete_all_msg_end[];
// Boxes with a transfer running are taken out of the choice first.
MMS_SCRIPT(mcc_mms_menu_delete_all_msg_cnf) = {
    k_DropList,
    If(IF_DELETE_ALL_RETRIEVING, 0, mcc_mms_menu_delete_all_msg_retrieving),
    If(IF_DELETE_ONLY_RETRYING_RETRIEVE, 0, mcc_mms_menu_delete_all_msg_retring_waring),
    If(IF_DELETE_ALL_SENDING, 0, mcc_mms_menu_delete_all_msg_sending),
    If(IF_DELETE_ONLY_RETRYING_SEND, 0, mcc_mms_menu_delete_all_msg_retring_waring),
    If(IF_DELETE_ALL_NOT_CHECKED, 0, mcc_mms_disp_nothing_selected),
    If(IF_DELETE_ALL_NOT_EXIST, 0, mcc_mms_menu_delete_all_msg_empty),
    Confirm(TX_MMS_DELETE_ALL_Q),
    TakeKey(),
    OnKey(K_END, mcc_mms_exit),
    OnKey(K_CLEAR, mcc_mms_menu_delete_all_msg),
    OnKey(K_RSOFT, mcc_mms_menu_delete_all_msg),
    Transf(mcc_mms_menu_delete_all_msg_deleting),
};
// Goes back to entry 1 of the confirm script: entry 0 is k_DropList, and the list is already gone.
// All the tests run again from there, so several reasons are reported one after the other. If
// nothing is left ticked at the end, IF_DELETE_ALL_NOT_CHECKED gives its report.
MMS_SCRIPT(mcc_mms_menu_delete_all_msg_retrieving) = {Report(TX_MMS_RETRIEVING),
                                                      Transf(mcc_mms_menu_delete_all_msg_cnf + 1)};
// The same return for a running send. The offset 1 counts on k_DropList staying the first entry of
// the confirm script.
MMS_SCRIPT(mcc_mms_menu_delete_all_msg_sending) = {Report(TX_MMS_SENDING), Transf(mcc_mms_menu_delete_all_msg_cnf + 1)};
// Serves both retry tests, for retrievals and for sends, as the report is the same.
MMS_SCRIPT(mcc_mms_menu_delete_all_msg_retring_waring) = {Report(TX_MMS_RETRYING),
                                                          Transf(mcc_mms_menu_delete_all_msg_cnf + 1)};
// Back to the check list, which is built again from the ticks the module holds.
MMS_SCRIPT(mcc_mms_disp_nothing_selected) = {Report(TX_MMS_NOTHING_SELECTED), Transf(mcc_mms_menu_delete_all_msg)};
// One message a step, with the step's wait between.
extern const t_mcc mcc_mms_menu_delete_all_msg_deleting_process[], mcc_mms_menu_delete_all_msg_deleted[];
// The notice is shown once, outside the loop, so it is not drawn again for each message.
MMS_SCRIPT(mcc_mms_menu_delete_all_msg_deleting) = {
    Notice(TX_MMS_DELETING),
    Transf(mcc_mms_menu_delete_all_msg_deleting_process),
};
// The test comes before the delete, so a choice that is already finished deletes nothing. With
// three messages the delete runs three times, and the fourth test takes the link to the end. One
// message per round keeps a long deletion from running as a single step.
MMS_SCRIPT(mcc_mms_menu_delete_all_msg_deleting_process) = {
    If(IF_DELETE_ALL_COMPLETE, 0, mcc_mms_menu_delete_all_msg_deleted),
    Task(TASK_MMS_DELETE_ALL_MSG_DELETE),
    Transf(mcc_mms_menu_delete_all_msg_deleting_process),
};
// The counts are taken again before the report, because the main menu follows and the boxes have
// changed.
MMS_SCRIPT(mcc_mms_menu_delete_all_msg_deleted) = {Task(TASK_MMS_MSGBOX_MESSAGE_NUMBER),
                                                   Report(TX_MMS_DELETED, REPORT_INFO), Transf(mcc_mms_main_menu)};

// ---------------------------------------------------------------- settings

extern const t_mcc mcc_mms_menu_setting_network_server_settings_change_url[], mcc_mms_menu_setting_send[],
    mcc_mms_menu_setting_recceive[], mcc_mms_menu_setting_network[];
// Row 2, the profiles, is taken by the last entry. CLEAR returns to the menu that opened the
// settings, since they are entered apart from the MMS main menu.
MMS_SCRIPT(mcc_mms_menu_setting) = {
    k_NewScreen,
    Title(TX_MMS_SETTINGS),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(3),
    Add(0, TX_MMS_SEND_SETTINGS),
    Add(1, TX_MMS_RECEIVE_SETTINGS),
    Add(2, TX_MMS_PROFILES),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_release_list_n_retmenu1),
    OnKey(K_RSOFT, mcc_mms_release_list_n_retmenu1),
    OnItem(0, mcc_mms_menu_setting_send),
    OnItem(1, mcc_mms_menu_setting_recceive),
    Transf(mcc_mms_menu_setting_network),
};
// For the three groups below: the top list drops none itself, so it is released here.
MMS_SCRIPT(mcc_mms_menu_setting_back) = {k_DropList, Transf(mcc_mms_menu_setting)};

// One setting: a radio list on the stored value; the choice is stored,
// "Saved", and back to the settings group it belongs to.
#define MMS_SETTING_LIST(location, title, count, back, set, ...)                                          \
  {k_DropList,        Task(TASK_MMS_SETTING_LOCATION, location), k_NewScreen, Title(title),               \
   Soft(SK_SELECT, SK_MMS_EXIT), ListPlace(), I(MCC_CREATE_LIST, KCP_LISTINDEX_RADIO, count, 1), __VA_ARGS__, \
   Task(TASK_MMS_SETTINGS_PROPERTY, 0, 2), k_ShowList, TakeKey(), OnKey(K_END, mcc_mms_release_list_n_exit), \
   OnKey(K_CLEAR, back), OnKey(K_RSOFT, back), Transf(set)}

// Send settings.
extern const t_mcc mcc_mms_menu_setting_send_priority[], mcc_mms_menu_setting_send_validity_period[],
    mcc_mms_menu_setting_send_delivery_after[], mcc_mms_menu_setting_send_address_hiding[],
    mcc_mms_menu_setting_send_delivery_report[], mcc_mms_menu_setting_send_read_reply[],
    mcc_mms_menu_setting_selected_set[], mcc_mms_menu_setting_send_address_hiding_check_set[];
// The rows are tested one by one, and row 5, the read reply, falls to the last entry. Each linked
// list is made by MMS_SETTING_LIST, which drops this list and sets its location first.
MMS_SCRIPT(mcc_mms_menu_setting_send) = {
    k_DropList,
    k_NewScreen,
    Title(TX_MMS_SEND_SETTINGS),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(6),
    Add(0, TX_MMS_PRIORITY),
    Add(1, TX_MMS_VALIDITY),
    Add(2, TX_MMS_DELIVERY_AFTER),
    Add(3, TX_MMS_ADDRESS_HIDING),
    Add(4, TX_MMS_DELIVERY_REPORT_SET),
    Add(5, TX_MMS_READ_REPLY),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_setting_back),
    OnKey(K_RSOFT, mcc_mms_menu_setting_back),
    OnItem(0, mcc_mms_menu_setting_send_priority),
    OnItem(1, mcc_mms_menu_setting_send_validity_period),
    OnItem(2, mcc_mms_menu_setting_send_delivery_after),
    OnItem(3, mcc_mms_menu_setting_send_address_hiding),
    OnItem(4, mcc_mms_menu_setting_send_delivery_report),
    Transf(mcc_mms_menu_setting_send_read_reply),
};
// Reads nothing, whatever the name suggests: it drops a setting's list and shows the send settings
// again. It is the way back both after storing and after CLEAR.
MMS_SCRIPT(mcc_mms_menu_setting_selected_get) = {k_DropList, Transf(mcc_mms_menu_setting_send)};
extern const t_mcc mcc_mms_menu_setting_selected_get[];
// The property task with 1 stores the row chosen, for the location set when the list was built. It
// has to run before the list is dropped, which the next script does.
MMS_SCRIPT(mcc_mms_menu_setting_selected_set) = {Task(TASK_MMS_SETTINGS_PROPERTY, 0, 1),
                                                 Report(TX_MMS_SAVED, REPORT_INFO),
                                                 Transf(mcc_mms_menu_setting_selected_get)};
// The number 10 is the location that the property task works on, first with 2 to mark the stored
// value and then with 1 to store the new one. The count 3 has to agree with the rows added. A
// setting takes the send pair of back and store scripts here, so that it returns to the send
// settings.
MMS_SCRIPT(mcc_mms_menu_setting_send_priority) =
    MMS_SETTING_LIST(10, TX_MMS_PRIORITY, 3, mcc_mms_menu_setting_selected_get, mcc_mms_menu_setting_selected_set,
                     Add(0, TX_MMS_LOW), Add(1, TX_MMS_NORMAL), Add(2, TX_MMS_HIGH));
// Six rows, 0 to 5, for location 4. The row number is what the property task gets to work with, so
// changing the order of the rows would change the meaning of a stored choice.
MMS_SCRIPT(mcc_mms_menu_setting_send_validity_period) = MMS_SETTING_LIST(
    4, TX_MMS_VALIDITY, 6, mcc_mms_menu_setting_selected_get, mcc_mms_menu_setting_selected_set, Add(0, TX_MMS_1_HOUR),
    Add(1, TX_MMS_6_HOURS), Add(2, TX_MMS_12_HOURS), Add(3, TX_MMS_1_DAY), Add(4, TX_MMS_1_WEEK), Add(5, TX_MMS_MAXIMUM));
// Eight rows, 0 to 7, for location 5, the longest of these lists. The count in front and the rows
// have to be changed together.
MMS_SCRIPT(mcc_mms_menu_setting_send_delivery_after) = MMS_SETTING_LIST(
    5, TX_MMS_DELIVERY_AFTER, 8, mcc_mms_menu_setting_selected_get, mcc_mms_menu_setting_selected_set,
    Add(0, TX_MMS_IMMEDIATELY), Add(1, TX_MMS_AFTER_1_HOUR), Add(2, TX_MMS_AFTER_6_HOURS),
    Add(3, TX_MMS_AFTER_12_HOURS), Add(4, TX_MMS_AFTER_1_DAY), Add(5, TX_MMS_AFTER_3_DAYS),
    Add(6, TX_MMS_AFTER_1_WEEK), Add(7, TX_MMS_AFTER_1_MONTH));
// Hiding the address: stored, and a warning when it is switched on.
MMS_SCRIPT(mcc_mms_menu_setting_send_address_hiding) =
    MMS_SETTING_LIST(6, TX_MMS_ADDRESS_HIDING, 2, mcc_mms_menu_setting_selected_get,
                     mcc_mms_menu_setting_send_address_hiding_check_set, Add(0, TX_MMS_OFF), Add(1, TX_MMS_ON));
extern const t_mcc mcc_mms_menu_setting_send_address_hiding_warning_set[];
// MCC_TRANSF_CURLIST looks at the row of the list, so the list must still be there. Row 1, "On",
// takes the link to the warning; row 0, "Off", goes on to the normal store with "Saved".
MMS_SCRIPT(mcc_mms_menu_setting_send_address_hiding_check_set) = {
    I(MCC_TRANSF_CURLIST, 1, 0, 0, 0, mcc_mms_menu_setting_send_address_hiding_warning_set),
    Transf(mcc_mms_menu_setting_selected_set),
};
// Stores in the same way as the normal script, but the warning takes the place of "Saved". There
// is no question: the setting is already on when the warning is read.
MMS_SCRIPT(mcc_mms_menu_setting_send_address_hiding_warning_set) = {
    Task(TASK_MMS_SETTINGS_PROPERTY, 0, 1), Report(TX_MMS_HIDING_WARNING, REPORT_INFO),
    Transf(mcc_mms_menu_setting_selected_get)};
// A plain off and on list. Row 0 is off and row 1 on, as in the other switches here.
MMS_SCRIPT(mcc_mms_menu_setting_send_delivery_report) =
    MMS_SETTING_LIST(7, TX_MMS_DELIVERY_REPORT_SET, 2, mcc_mms_menu_setting_selected_get,
                     mcc_mms_menu_setting_selected_set, Add(0, TX_MMS_OFF), Add(1, TX_MMS_ON));
// The same for location 8, with the common store script and no warning.
MMS_SCRIPT(mcc_mms_menu_setting_send_read_reply) =
    MMS_SETTING_LIST(8, TX_MMS_READ_REPLY, 2, mcc_mms_menu_setting_selected_get, mcc_mms_menu_setting_selected_set,
                     Add(0, TX_MMS_OFF), Add(1, TX_MMS_ON));

// Receive settings.
extern const t_mcc mcc_mms_menu_setting_recceive_msg_reception[], mcc_mms_menu_setting_recceive_anonymous_reject[],
    mcc_mms_menu_setting_recceive_adverts_reject[], mcc_mms_menu_setting_recceive_report_allowed[],
    mcc_mms_menu_setting_recceive_back[], mcc_mms_menu_setting_recceive_set[];
// Built like the send settings: rows 0 to 2 are tested, and row 3 falls to the last entry.
MMS_SCRIPT(mcc_mms_menu_setting_recceive) = {
    k_DropList,
    k_NewScreen,
    Title(TX_MMS_RECEIVE_SETTINGS),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(4),
    Add(0, TX_MMS_MSG_RECEPTION),
    Add(1, TX_MMS_ANONYMOUS_REJECT),
    Add(2, TX_MMS_ADVERTS_REJECT),
    Add(3, TX_MMS_REPORT_ALLOWED),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_setting_back),
    OnKey(K_RSOFT, mcc_mms_menu_setting_back),
    OnItem(0, mcc_mms_menu_setting_recceive_msg_reception),
    OnItem(1, mcc_mms_menu_setting_recceive_anonymous_reject),
    OnItem(2, mcc_mms_menu_setting_recceive_adverts_reject),
    Transf(mcc_mms_menu_setting_recceive_report_allowed),
};
// The receive group needs its own way back, as the send group's would lead to the send settings.
MMS_SCRIPT(mcc_mms_menu_setting_recceive_back) = {k_DropList, Transf(mcc_mms_menu_setting_recceive)};
// Stores like mcc_mms_menu_setting_selected_set and differs only in where it returns. The store
// runs before the list is dropped.
MMS_SCRIPT(mcc_mms_menu_setting_recceive_set) = {Task(TASK_MMS_SETTINGS_PROPERTY, 0, 1),
                                                 Report(TX_MMS_SAVED, REPORT_INFO),
                                                 Transf(mcc_mms_menu_setting_recceive_back)};
// Three rows for location 11: manual, automatic and reject. Passing the receive pair of scripts is
// what brings the user back to the receive settings.
MMS_SCRIPT(mcc_mms_menu_setting_recceive_msg_reception) =
    MMS_SETTING_LIST(11, TX_MMS_MSG_RECEPTION, 3, mcc_mms_menu_setting_recceive_back,
                     mcc_mms_menu_setting_recceive_set, Add(0, TX_MMS_MANUAL), Add(1, TX_MMS_AUTOMATIC),
                     Add(2, TX_MMS_REJECT));
// Off and on for location 13; when copying one of these lists, the location is what must differ,
// or two settings would share one value.
MMS_SCRIPT(mcc_mms_menu_setting_recceive_anonymous_reject) =
    MMS_SETTING_LIST(13, TX_MMS_ANONYMOUS_REJECT, 2, mcc_mms_menu_setting_recceive_back,
                     mcc_mms_menu_setting_recceive_set, Add(0, TX_MMS_OFF), Add(1, TX_MMS_ON));
// The same list for location 14.
MMS_SCRIPT(mcc_mms_menu_setting_recceive_adverts_reject) =
    MMS_SETTING_LIST(14, TX_MMS_ADVERTS_REJECT, 2, mcc_mms_menu_setting_recceive_back,
                     mcc_mms_menu_setting_recceive_set, Add(0, TX_MMS_OFF), Add(1, TX_MMS_ON));
// The same list for location 15, reached as the last row of the receive settings.
MMS_SCRIPT(mcc_mms_menu_setting_recceive_report_allowed) =
    MMS_SETTING_LIST(15, TX_MMS_REPORT_ALLOWED, 2, mcc_mms_menu_setting_recceive_back,
                     mcc_mms_menu_setting_recceive_set, Add(0, TX_MMS_OFF), Add(1, TX_MMS_ON));

// Profiles: "Current profile" (a radio list of the five, the choice
// stored, "Current profile changed") and "Profile setting" (a profile
// chosen, then its name and server URL).
extern const t_mcc mcc_mms_menu_setting_network_server_current[], mcc_mms_menu_setting_network_proxy_dynmenu[],
    mcc_mms_menu_setting_network_back[], mcc_mms_menu_setting_network_server_current_set[],
    mcc_mms_menu_setting_network_proxy_selected[], mcc_mms_menu_setting_network_server_settings_change[],
    mcc_mms_menu_setting_network_server_settings_change_name[],
    mcc_mms_menu_setting_network_server_settings_change_name_set_data[],
    mcc_mms_menu_setting_network_server_settings_back[],
    mcc_mms_menu_setting_network_server_settings_change_url_set_data[];
// Row 1 is tested and row 0, the current profile, falls to the last entry. The profile menu at the
// end of the scripts shows the same two in the other order and so tests row 0.
MMS_SCRIPT(mcc_mms_menu_setting_network) = {
    k_DropList,
    k_NewScreen,
    Title(TX_MMS_PROFILES),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(2),
    Add(0, TX_MMS_CURRENT_PROFILE),
    Add(1, TX_MMS_PROFILE_SETTING),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_setting_back),
    OnKey(K_RSOFT, mcc_mms_menu_setting_back),
    OnItem(1, mcc_mms_menu_setting_network_proxy_dynmenu),
    Transf(mcc_mms_menu_setting_network_server_current),
};
// The way back from both profile lists. They can also be opened from mcc_mms_profile_main_menu,
// and CLEAR then leads to this menu as well.
MMS_SCRIPT(mcc_mms_menu_setting_network_back) = {k_DropList, Transf(mcc_mms_menu_setting_network)};
// The location has to be set before the property task is called with 2, which puts the list on the
// profile in use. The rows come from the module, so there is no count to keep here.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_current) = {
    k_DropList,
    Task(TASK_MMS_SETTING_LOCATION, 17),
    k_NewScreen,
    Title(TX_MMS_CURRENT_PROFILE),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    ModuleList(MMS_LIST_SERVER_PROFILES),
    Task(TASK_MMS_SETTINGS_PROPERTY, 0, 2),
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_setting_network_back),
    OnKey(K_RSOFT, mcc_mms_menu_setting_network_back),
    Transf(mcc_mms_menu_setting_network_server_current_set),
};
// Choosing a row makes that profile the current one at once. The store needs the list, so the
// release is left to the script that follows.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_current_set) = {
    Task(TASK_MMS_SETTINGS_PROPERTY, 0, 1), Report(TX_MMS_CURRENT_PROFILE_CHANGED, REPORT_INFO),
    Transf(mcc_mms_menu_setting_network_back)};
// Looks like the list of the current profile but works on location 16: the choice here says which
// profile is to be changed, not which one is used.
MMS_SCRIPT(mcc_mms_menu_setting_network_proxy_dynmenu) = {
    k_DropList,
    Task(TASK_MMS_SETTING_LOCATION, 16),
    k_NewScreen,
    Title(TX_MMS_PROFILE_SETTING),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    ModuleList(MMS_LIST_PROFILE_NAMES),
    Task(TASK_MMS_SETTINGS_PROPERTY, 0, 2),
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_setting_network_back),
    OnKey(K_RSOFT, mcc_mms_menu_setting_network_back),
    Transf(mcc_mms_menu_setting_network_proxy_selected),
};
// The choice is stored without a report, as it is only a step on the way. The name, URL, GPRS and
// bearer scripts that follow name no profile themselves and rely on this having been done.
MMS_SCRIPT(mcc_mms_menu_setting_network_proxy_selected) = {Task(TASK_MMS_SETTINGS_PROPERTY, 0, 1),
                                                          Transf(mcc_mms_menu_setting_network_server_settings_change)};
// One profile, under its name: "Profile name", "Server URL", "GPRS
// setting", "Bearer".
extern const t_mcc mcc_mms_menu_setting_network_server_settings_gprs_settings[],
    mcc_mms_menu_setting_network_server_settings_bearer_menu[];
// k_EditEnd comes first because the name and URL editors return here directly, and k_DropList
// because the GPRS and bearer menus and the profile list do. The title is the profile's name,
// drawn by a task, so a new name shows as soon as the menu is back. Row 3, the bearer, falls to
// the last entry.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_change) = {
    k_EditEnd,
    k_DropList,
    k_NewScreen,
    Task(TASK_MMS_PROXY_NAME),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(4),
    Add(0, TX_MMS_PROFILE_NAME),
    Add(1, TX_MMS_SERVER_URL),
    Add(2, TX_MMS_GPRS_SETTING),
    Add(3, TX_MMS_BEARER),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_setting_network_server_settings_back),
    OnKey(K_RSOFT, mcc_mms_menu_setting_network_server_settings_back),
    OnItem(0, mcc_mms_menu_setting_network_server_settings_change_name),
    OnItem(1, mcc_mms_menu_setting_network_server_settings_change_url),
    OnItem(2, mcc_mms_menu_setting_network_server_settings_gprs_settings),
    Transf(mcc_mms_menu_setting_network_server_settings_bearer_menu),
};
// One level up to the choice of the profile to change.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_back) = {k_DropList,
                                                                Transf(mcc_mms_menu_setting_network_proxy_dynmenu)};
// The property is named here (18) and does not come from the location, which stays on the chosen
// profile. It is loaded with 2 before the editor opens. Since the list is dropped at the start,
// END can take the plain exit; a name typed but not saved is then lost.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_change_name) = {
    k_DropList,
    Task(TASK_MMS_SETTINGS_PROPERTY, 18, 2),
    Title(TX_MMS_PROFILE_NAME),
    Soft(SK_SAVE, SK_MMS_EXIT),
    Edit(ED_MMS_PROFILE_NAME, TX_MMS_PROFILE_NAME),
    TakeKey(),
    OnKey(K_END, mcc_mms_exit),
    OnKey(K_CLEAR_HELD, mcc_mms_menu_setting_network_server_settings_change),
    OnKey(K_RSOFT, mcc_mms_menu_setting_network_server_settings_change),
    Transf(mcc_mms_menu_setting_network_server_settings_change_name_set_data),
};
// Stores property 18 with 1 while the editor still holds the text; the profile's menu ends the
// editor afterwards.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_change_name_set_data) = {
    Task(TASK_MMS_SETTINGS_PROPERTY, 18, 1), Report(TX_MMS_SAVED, REPORT_INFO),
    Transf(mcc_mms_menu_setting_network_server_settings_change)};
// The server URL of the profile chosen.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_change_url) = {
    k_DropList,
    Task(TASK_MMS_SETTINGS_PROPERTY, 19, 2),
    Title(TX_MMS_SERVER_URL),
    Soft(SK_SAVE, SK_MMS_EXIT),
    Edit(ED_MMS_URL, TX_MMS_SERVER_URL),
    TakeKey(),
    OnKey(K_END, mcc_mms_exit),
    OnKey(K_CLEAR_HELD, mcc_mms_menu_setting_network_server_settings_change),
    OnKey(K_RSOFT, mcc_mms_menu_setting_network_server_settings_change),
    Transf(mcc_mms_menu_setting_network_server_settings_change_url_set_data),
};
// The same for property 19, the URL. The number has to be the one the editor was filled from, or
// the text would be stored in another field.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_change_url_set_data) = {
    Task(TASK_MMS_SETTINGS_PROPERTY, 19, 1), Report(TX_MMS_SAVED, REPORT_INFO),
    Transf(mcc_mms_menu_setting_network_server_settings_change)};

// A profile's GPRS settings: the gateway's IP address and port, the APN,
// the login and the password, each typed into the framework's network
// settings editor for it; a changed one is stored ("Saved") and the
// controller told. An IP address the check refuses: "Wrong IP address",
// the editor again with what was typed.
extern const t_mcc mcc_mms_menu_setting_network_server_settings_gprs_ip_address[],
    mcc_mms_menu_setting_network_server_settings_gprs_ip_port[], mcc_mms_menu_setting_network_server_settings_apn[],
    mcc_mms_menu_setting_network_server_settings_gprs_login[],
    mcc_mms_menu_setting_network_server_settings_gprs_password[],
    mcc_mms_menu_setting_network_server_settings_gprs_back[];
// The five fields have one menu, to which the field scripts return both after saving and after
// giving up; hence k_EditEnd at the top. Rows 0 to 3 are tested, and row 4, the password, falls to
// the last entry.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_settings) = {
    k_EditEnd,
    k_DropList,
    k_NewScreen,
    Title(TX_MMS_GPRS_SETTING),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(5),
    Add(0, TX_MMS_IP_ADDRESS),
    Add(1, TX_MMS_IP_PORT),
    Add(2, TX_MMS_APN),
    Add(3, TX_MMS_LOGIN_ID),
    Add(4, TX_MMS_PASSWORD),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_setting_network_server_settings_gprs_back),
    OnKey(K_RSOFT, mcc_mms_menu_setting_network_server_settings_gprs_back),
    OnItem(0, mcc_mms_menu_setting_network_server_settings_gprs_ip_address),
    OnItem(1, mcc_mms_menu_setting_network_server_settings_gprs_ip_port),
    OnItem(2, mcc_mms_menu_setting_network_server_settings_apn),
    OnItem(3, mcc_mms_menu_setting_network_server_settings_gprs_login),
    Transf(mcc_mms_menu_setting_network_server_settings_gprs_password),
};
// Also the way back from the bearer list, since both lie one level below the profile's menu.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_back) = {
    k_DropList, Transf(mcc_mms_menu_setting_network_server_settings_change)};
// The field's editor with the stored value under the field's title; Save
// goes to the field's store script, END leaves, the right soft key or a
// held CLEAR back. The menus it comes back to end the editor first (its
// keys are the list's again).
#define MMS_PROFILE_FIELD_EDIT(editor, title, set)                                                        \
  {Title(title), Soft(SK_SAVE, SK_MMS_EXIT), Edit(editor, title), TakeKey(), OnKey(K_END, mcc_mms_exit),                   \
   OnKey(K_CLEAR_HELD, mcc_mms_menu_setting_network_server_settings_gprs_settings),                        \
   OnKey(K_RSOFT, mcc_mms_menu_setting_network_server_settings_gprs_settings), Transf(set)}
// The field stored, the controller told, "Saved" (or "Not saved" for what
// the field cannot hold), the GPRS settings again.
#define MMS_PROFILE_FIELD_SET(item)                                                           \
  {Task(TASK_MMS_READ_EBUF, item), Bs(BSRP_MMS_CHANGED_PARAMETER_ASER),                       \
   I(MCC_REPORT, REPORT_INFO, 2, 0, TEXT_OF_BUFFER), Transf(mcc_mms_menu_setting_network_server_settings_gprs_settings)}
extern const t_mcc mcc_mms_menu_setting_network_server_settings_edit_ip_address[],
    mcc_mms_menu_setting_network_server_settings_gprs_ip_address_check[],
    mcc_mms_menu_setting_network_server_settings_wrong_ip_address[],
    mcc_mms_menu_setting_network_server_settings_gprs_uplink_address_changed[],
    mcc_mms_menu_setting_network_server_settings_gprs_ip_port_changed[],
    mcc_mms_menu_setting_network_server_settings_apn_changed[],
    mcc_mms_menu_setting_network_server_settings_gprs_login_changed[],
    mcc_mms_menu_setting_network_server_settings_gprs_password_changed[],
    mcc_mms_menu_setting_network_server_settings_gprs_port_edit[],
    mcc_mms_menu_setting_network_server_settings_apn_edit[],
    mcc_mms_menu_setting_network_server_settings_gprs_login_edit[],
    mcc_mms_menu_setting_network_server_settings_gprs_password_edit[];
// Loading the stored address is kept apart from opening the editor. A refused address goes back to
// the editor script only, so what the user typed is not replaced by the stored value.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_ip_address) = {
    k_DropList, Task(TASK_MMS_WRITE_EBUF, WAP_ID_GPRS_ADDRESS),
    Transf(mcc_mms_menu_setting_network_server_settings_edit_ip_address)};
// Save leads to the check and not directly to the store script, unlike the other four fields.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_edit_ip_address) =
    MMS_PROFILE_FIELD_EDIT(ED_NET_IP_ADDRESS, TX_MMS_IP_ADDRESS,
                           mcc_mms_menu_setting_network_server_settings_gprs_ip_address_check);
// Stands between the editor and the store, so a wrong address is neither stored nor passed on to
// the controller.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_ip_address_check) = {
    If(IF_IP_ADDRESS_VALID, 0, mcc_mms_menu_setting_network_server_settings_wrong_ip_address),
    Transf(mcc_mms_menu_setting_network_server_settings_gprs_uplink_address_changed)};
// Opens the editor again past the load step, and so with the typed address still in it.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_wrong_ip_address) = {
    Report(TX_MMS_WRONG_IP), Transf(mcc_mms_menu_setting_network_server_settings_edit_ip_address)};
// Must name the same field as the load step. The macro stores it, tells the controller, and
// reports with the text the store prepared.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_uplink_address_changed) =
    MMS_PROFILE_FIELD_SET(WAP_ID_GPRS_ADDRESS);
// Each field has three scripts: load, edit, store. The load step drops the menu's list, because
// the editor macro does not.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_ip_port) = {
    k_DropList, Task(TASK_MMS_WRITE_EBUF, WAP_ID_GPRS_PORT),
    Transf(mcc_mms_menu_setting_network_server_settings_gprs_port_edit)};
// Without a check in between, Save goes straight to the store. A value the field cannot hold is
// then reported by the store itself.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_port_edit) = MMS_PROFILE_FIELD_EDIT(
    ED_NET_PORT, TX_MMS_IP_PORT, mcc_mms_menu_setting_network_server_settings_gprs_ip_port_changed);
// Stores the port; the identifier is the one it was loaded with.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_ip_port_changed) =
    MMS_PROFILE_FIELD_SET(WAP_ID_GPRS_PORT);
// Loads the access point name before its editor opens; without this step the editor would show
// whatever the buffer held last.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_apn) = {
    k_DropList, Task(TASK_MMS_WRITE_EBUF, WAP_ID_GPRS_APN), Transf(mcc_mms_menu_setting_network_server_settings_apn_edit)};
// Opens without loading, so it has to be entered through the script above.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_apn_edit) =
    MMS_PROFILE_FIELD_EDIT(ED_NET_APN, TX_MMS_APN, mcc_mms_menu_setting_network_server_settings_apn_changed);
// Stores the name under the identifier it was loaded from and returns to the GPRS menu.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_apn_changed) = MMS_PROFILE_FIELD_SET(WAP_ID_GPRS_APN);
// The load step for the login. The buffer is shared by the five fields, so it has to be filled
// anew for each.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_login) = {
    k_DropList, Task(TASK_MMS_WRITE_EBUF, WAP_ID_GPRS_LOGIN),
    Transf(mcc_mms_menu_setting_network_server_settings_gprs_login_edit)};
// Giving up with the right soft key or a held CLEAR skips the store, and the login stays as it
// was.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_login_edit) = MMS_PROFILE_FIELD_EDIT(
    ED_NET_LOGIN, TX_MMS_LOGIN_ID, mcc_mms_menu_setting_network_server_settings_gprs_login_changed);
// The store step for the login, reached only by Save.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_login_changed) =
    MMS_PROFILE_FIELD_SET(WAP_ID_GPRS_LOGIN);
// The stored password is loaded into the editor like the other fields.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_password) = {
    k_DropList, Task(TASK_MMS_WRITE_EBUF, WAP_ID_GPRS_PASSWORD),
    Transf(mcc_mms_menu_setting_network_server_settings_gprs_password_edit)};
// Uses the password editor of the framework; the steps around it are those of the login.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_password_edit) = MMS_PROFILE_FIELD_EDIT(
    ED_NET_PASSWORD, TX_MMS_PASSWORD, mcc_mms_menu_setting_network_server_settings_gprs_password_changed);
// Ends the last of the five fields; as with the others, the controller is told right after the
// store.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_gprs_password_changed) =
    MMS_PROFILE_FIELD_SET(WAP_ID_GPRS_PASSWORD);

// The profile's bearer: a radio list on the stored one; the choice stored,
// "Saved", the profile's menu again.
extern const t_mcc mcc_mms_menu_setting_network_server_settings_bearer_set[];
// The bearer has a task of its own in place of the property task. Called with MMS_BEARER_CURSOR it
// puts the list on the stored bearer, so it has to stand between building and showing the list.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_bearer_menu) = {
    k_DropList,
    k_NewScreen,
    Title(TX_MMS_BEARER),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    I(MCC_CREATE_LIST, KCP_LISTINDEX_RADIO, 3, 1),
    Add(0, TX_MMS_GSM_ONLY),
    Add(1, TX_MMS_GPRS_FIRST),
    Add(2, TX_MMS_GPRS_ONLY),
    Task(TASK_MMS_BEARER_SELECTED, WAP_ID_BEARER, MMS_BEARER_CURSOR),
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_setting_network_server_settings_gprs_back),
    OnKey(K_RSOFT, mcc_mms_menu_setting_network_server_settings_gprs_back),
    Transf(mcc_mms_menu_setting_network_server_settings_bearer_set),
};
extern const t_mcc mcc_mms_menu_setting_network_server_settings_bearer_gsm_only[],
    mcc_mms_menu_setting_network_server_settings_bearer_gprs_first[],
    mcc_mms_menu_setting_network_server_settings_bearer_gprs_only[],
    mcc_mms_menu_setting_network_server_settings_bearer_saved[];
// Turns the row into a bearer value by one script for each row. The list is still held, because
// OnItem() needs the row; it is released in
// mcc_mms_menu_setting_network_server_settings_bearer_saved. Row 2 falls to the last entry.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_bearer_set) = {
    OnItem(0, mcc_mms_menu_setting_network_server_settings_bearer_gsm_only),
    OnItem(1, mcc_mms_menu_setting_network_server_settings_bearer_gprs_first),
    Transf(mcc_mms_menu_setting_network_server_settings_bearer_gprs_only)};
// Hands the value itself to the task and not the row number, so the order of the rows could change
// without changing what is stored.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_bearer_gsm_only) = {
    Task(TASK_MMS_BEARER_SELECTED, WAP_ID_BEARER, MMS_BEARER_GSM_ONLY),
    Transf(mcc_mms_menu_setting_network_server_settings_bearer_saved)};
// Row 1 of the list, stored as MMS_BEARER_GPRS_FIRST; the three scripts meet again in the saved
// script.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_bearer_gprs_first) = {
    Task(TASK_MMS_BEARER_SELECTED, WAP_ID_BEARER, MMS_BEARER_GPRS_FIRST),
    Transf(mcc_mms_menu_setting_network_server_settings_bearer_saved)};
// Row 2, and also the case for a row that neither test above has matched.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_bearer_gprs_only) = {
    Task(TASK_MMS_BEARER_SELECTED, WAP_ID_BEARER, MMS_BEARER_GPRS_ONLY),
    Transf(mcc_mms_menu_setting_network_server_settings_bearer_saved)};
// The common end of the three: here the list is finally dropped, then the report is shown and the
// profile's menu comes back.
MMS_SCRIPT(mcc_mms_menu_setting_network_server_settings_bearer_saved) = {
    k_DropList, Report(TX_MMS_SAVED, REPORT_INFO), Transf(mcc_mms_menu_setting_network_server_settings_change)};

// ---------------------------------------------------------------- debugging and profile menus

// Opened by the engineering menus: the debugging menu (the trace filters
// of the modules and of the protocol; the directory entries run with
// "Please wait") and the profile menu.
extern const t_mcc mcc_mms_debugging_trace_module_filter_menu[], mcc_mms_debugging_trace_process_filter_menu[];
extern const t_mcc mcc_mms_debugging_fss_make_base_dir[], mcc_mms_debugging_fss_read_base_dir[],
    mcc_mms_debugging_fss_remove_base_dir[], mcc_mms_debugging_fss_make_default_file[],
    mcc_mms_debugging_main_menu_return[], mcc_mms_debugging_back[];
// Title and rows are written by tasks and not taken from text numbers. The row numbers 0 to 5 have
// to agree with what TASK_MMS_DEBUGGING_MAIN_MENU adds; any other row shows the menu again.
// k_DropList at the top serves the returns from the entries as well as the first call.
MMS_SCRIPT(mcc_mms_debugging_main_menu) = {
    k_DropList,
    k_NewScreen,
    Task(TASK_MMS_DEBUGGING_MENU_TITLE, MMS_DEBUG_TITLE_MENU),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    Task(TASK_MMS_DEBUGGING_MAIN_MENU),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_debugging_back),
    OnKey(K_RSOFT, mcc_mms_debugging_back),
    OnItem(0, mcc_mms_debugging_trace_module_filter_menu),
    OnItem(1, mcc_mms_debugging_trace_process_filter_menu),
    OnItem(2, mcc_mms_debugging_fss_make_base_dir),
    OnItem(3, mcc_mms_debugging_fss_read_base_dir),
    OnItem(4, mcc_mms_debugging_fss_remove_base_dir),
    OnItem(5, mcc_mms_debugging_fss_make_default_file),
    Transf(mcc_mms_debugging_main_menu_return),
};
// The way back to the menu that opened this one or the profile menu, with the list released first.
MMS_SCRIPT(mcc_mms_debugging_back) = {k_DropList, k_RetMenu};
// CLEAR in both trace filters comes here, and nothing is stored on this way.
MMS_SCRIPT(mcc_mms_debugging_main_menu_return) = {k_DropList, Transf(mcc_mms_debugging_main_menu)};
// The notice is put up before the task, because the directory work holds up the screen while it
// runs. The menu then comes back without a report of the result.
MMS_SCRIPT(mcc_mms_debugging_fss_make_base_dir) = {k_DropList, Notice(TX_MMS_PLEASE_WAIT),
                                                   Task(TASK_MMS_DEBUGGING_MAKE_BASE_DIR),
                                                   Transf(mcc_mms_debugging_main_menu)};
// Built like the entry above; only the task differs.
MMS_SCRIPT(mcc_mms_debugging_fss_read_base_dir) = {k_DropList, Notice(TX_MMS_PLEASE_WAIT),
                                                   Task(TASK_MMS_DEBUGGING_READ_BASE_DIR),
                                                   Transf(mcc_mms_debugging_main_menu)};
// Starts at once, with no question before the removal.
MMS_SCRIPT(mcc_mms_debugging_fss_remove_base_dir) = {k_DropList, Notice(TX_MMS_PLEASE_WAIT),
                                                     Task(TASK_MMS_DEBUGGING_REMOVE_BASE_DIR),
                                                     Transf(mcc_mms_debugging_main_menu)};
// The same frame around the default file task.
MMS_SCRIPT(mcc_mms_debugging_fss_make_default_file) = {k_DropList, Notice(TX_MMS_PLEASE_WAIT),
                                                       Task(TASK_MMS_DEBUGGING_MAKE_DEFAULT_FILE),
                                                       Transf(mcc_mms_debugging_main_menu)};
// The modules' trace filter: a check list on the stored filter; Select
// turns the row's mark over, OK stores the marked modules, CLEAR leaves
// the filter as it was.
extern const t_mcc mcc_mms_debugging_trace_module_filter_list[], mcc_mms_debugging_trace_module_filter_turn[],
    mcc_mms_debugging_trace_module_filter_set[];
// Runs once on entry: the task with 2 fetches the stored filter, and the cursor is put on the
// first row. Neither may be in the list script, since that runs again after each mark; the marks
// made so far would be lost and the cursor would jump to the top.
MMS_SCRIPT(mcc_mms_debugging_trace_module_filter_menu) = {
    k_DropList, Task(TASK_MMS_TRACE_FILTER, MMS_TRACE_MODULES_SET, 2), k_FirstRow,
    Transf(mcc_mms_debugging_trace_module_filter_list)};
// Left and right soft keys differ from the other lists: Select only turns a mark over, and the
// right key stores. CLEAR leaves without the storing call.
MMS_SCRIPT(mcc_mms_debugging_trace_module_filter_list) = {
    k_NewScreen,
    Task(TASK_MMS_DEBUGGING_MENU_TITLE, MMS_DEBUG_TITLE_MODULES),
    Soft(SK_SELECT, SK_OK),
    ListPlace(),
    Task(TASK_MMS_TRACE_FILTER, MMS_TRACE_LIST_MODULES),
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_debugging_main_menu_return),
    OnKey(K_RSOFT, mcc_mms_debugging_trace_module_filter_set),
    Transf(mcc_mms_debugging_trace_module_filter_turn),
};
// The call with 0 turns over the mark of the current row, and the list is drawn again with it. The
// stored filter does not change until the call with 1.
MMS_SCRIPT(mcc_mms_debugging_trace_module_filter_turn) = {Task(TASK_MMS_TRACE_FILTER, MMS_TRACE_MODULES_SET, 0),
                                                         Transf(mcc_mms_debugging_trace_module_filter_list)};
// The list is dropped before the store here, as the marks are held by the module and not read from
// the list.
MMS_SCRIPT(mcc_mms_debugging_trace_module_filter_set) = {
    k_DropList, Task(TASK_MMS_TRACE_FILTER, MMS_TRACE_MODULES_SET, 1), Report(TX_MMS_SAVED, REPORT_INFO),
    Transf(mcc_mms_debugging_main_menu)};
// The protocol trace filter: "Filter OFF", "Filter ON" on the stored
// state; the choice stored.
extern const t_mcc mcc_mms_debugging_trace_process_filter_set[];
// One choice of two, so Select stores at once and the right soft key is a way back, unlike in the
// modules' filter.
MMS_SCRIPT(mcc_mms_debugging_trace_process_filter_menu) = {
    k_DropList,
    k_NewScreen,
    Task(TASK_MMS_DEBUGGING_MENU_TITLE, MMS_DEBUG_TITLE_PROTOCOL),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    Task(TASK_MMS_TRACE_FILTER, MMS_TRACE_LIST_PROTOCOL),
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_debugging_main_menu_return),
    OnKey(K_RSOFT, mcc_mms_debugging_main_menu_return),
    Transf(mcc_mms_debugging_trace_process_filter_set),
};
// The store comes before the release, the other way round than in the modules' filter: the choice
// here is the row of the list, which must still be there.
MMS_SCRIPT(mcc_mms_debugging_trace_process_filter_set) = {
    Task(TASK_MMS_TRACE_FILTER, MMS_TRACE_PROTOCOL_SET, 1), k_DropList, Report(TX_MMS_SAVED, REPORT_INFO),
    Transf(mcc_mms_debugging_main_menu)};
// The profile menu: "Profile setting" and "Current profile" of the
// settings' profiles.
MMS_SCRIPT(mcc_mms_profile_main_menu) = {
    k_DropList,
    k_NewScreen,
    Title(TX_MMS_PROFILES),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    NewList(2),
    Add(0, TX_MMS_PROFILE_SETTING),
    Add(1, TX_MMS_CURRENT_PROFILE),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_release_list_n_exit),
    OnKey(K_CLEAR, mcc_mms_debugging_back),
    OnKey(K_RSOFT, mcc_mms_debugging_back),
    OnItem(0, mcc_mms_menu_setting_network_proxy_dynmenu),
    Transf(mcc_mms_menu_setting_network_server_current),
};

// ---------------------------------------------------------------- indications

// The MMS indicator and the MMI flags, refreshed.
MMS_SCRIPT(mcc_mms_icon) = {Task(TASK_MMS_CONTROL_ICON), k_Exit};
// Refreshes the flags without a sound or a change of the indicator, for callers that need just
// this part.
MMS_SCRIPT(mcc_mms_look_flag) = {Task(TASK_MMS_CONTROL_LOOK_FLAG), k_Exit};
// Only the alert; the complete answer to a new message is mcc_mms_notification_on.
MMS_SCRIPT(mcc_mms_beep) = {Task(TASK_MMS_MSG_NOTIFICATION_BEEP), k_Exit};
// A new notification: only the indicator when nothing is to be shown (the
// message rejected or nothing received) or when no pop-up may go over the
// idle screen; else indicator, alert and flags.
extern const t_mcc mcc_mms_notification_on[];
// Both tests link to mcc_mms_icon, so the indicator is brought up to date in the quiet cases too.
// Only when neither link is taken does the alert sound.
MMS_SCRIPT(mcc_mms_notification) = {
    If(IF_CHECK_RECEPTION, 0, mcc_mms_icon),
    If(IF_IDLE_POPUP_FALSE, 0, mcc_mms_icon),
    Transf(mcc_mms_notification_on),
};
// The indicator is refreshed before the alert sounds, so it is already right when the user looks
// at the phone.
MMS_SCRIPT(mcc_mms_notification_on) = {Task(TASK_MMS_CONTROL_ICON), Task(TASK_MMS_MSG_NOTIFICATION_BEEP),
                                       Task(TASK_MMS_CONTROL_LOOK_FLAG), k_Exit};
// The same as for a new notification but without the alert, as taking one away should be silent.
MMS_SCRIPT(mcc_mms_notification_off) = {Task(TASK_MMS_CONTROL_ICON), Task(TASK_MMS_CONTROL_LOOK_FLAG), k_Exit};
// The user opens the new message from the idle screen: an editor left
// open stops, then the inbox.
extern const t_mcc mcc_mms_notification_view_edit_stop[];
// Stopping the editor is decided before the password is asked. Both ways ask for it and then meet
// in the inbox entry, which sets the box location.
MMS_SCRIPT(mcc_mms_notification_view) = {
    If(IF_EDIT_STOP, 0, mcc_mms_notification_view_edit_stop),
    MMS_PRIVACY(IF_SET_PRIVACY, PRIVACY_MMS),
    Transf(mcc_mms_menu_msgbox_inbox_set_data),
};
// Has a privacy gate of its own, because it goes on to the inbox directly and does not return to
// the script above.
MMS_SCRIPT(mcc_mms_notification_view_edit_stop) = {Notice(TX_MMS_PLEASE_WAIT), Task(TASK_MMS_EDIT_STOP),
                                                   MMS_PRIVACY(IF_SET_PRIVACY, PRIVACY_MMS),
                                                   Transf(mcc_mms_menu_msgbox_inbox_set_data)};

// Result pop-ups, by the pending information (the condition clears it
// when it matches): 61 and 62 are not shown; in a call nothing is shown;
// a pop-up already on screen is not shown again; each stays for a key or
// two seconds with its flag set. Queued delivery reports follow each other.
// The result action draws its box; it stays for "Back", END or CLEAR or
// two seconds, other messages waiting until it goes.
constexpr u16 k_UserWaitHigh = static_cast<u16>(lk_TimerId(TIMER_USER_WAIT) >> 16);
// The fields of a script entry are 16 bits wide, so the 32-bit timer identifier travels in two
// halves. An identifier 0x00120034 would go as 0x0012 and 0x0034.
constexpr u16 k_UserWaitLow = static_cast<u16>(lk_TimerId(TIMER_USER_WAIT) & 0xFFFF);
// The keys that end the wait, one bit each; together they give 0x0206. Other keys do not close the
// box.
constexpr u16 RESULT_BOX_KEYS = 0x0002 | 0x0004 | 0x0200;
// The link is where the script goes on when the time is up. It has to be an entry behind the wait,
// so that the clean-up there is done as after a key.
constexpr t_mcc ResultBoxTimeout(const t_mcc* link) { return I(MCC_USER_TIMER, 6, k_UserWaitHigh, k_UserWaitLow, 0, link); }
// Without a link of its own: after one of the keys the script simply goes on at the next entry,
// which is the same one the timeout links to.
constexpr t_mcc ResultBoxWait() { return I(MCC_USER_EVENT_WAIT, 4, RESULT_BOX_KEYS, 2); }
// The entries count from 0: popup test, text, popup flag on, wait start, timer, wait, and at 6 the
// flag off. Hence name + 6 in the timer; both a key and the timeout reach the flag reset. An entry
// added before it would make the timeout skip the reset, and later pop-ups of this kind would then
// be held back by the test at the top.
#define MMS_RESULT_POPUP(name, info, tone)                                                                   \
  MMS_SCRIPT(name) = {If(IF_CHECK_POPUP, info, mcc_mms_exit), Task(TASK_MMS_GENERAL_INFORMATION, info, tone),\
                      Task(TASK_MMS_POPUP, 1, info), WaitStart(), ResultBoxTimeout(name + 6),              \
                      ResultBoxWait(), Task(TASK_MMS_POPUP, 0, info), k_Exit}
extern const t_mcc mcc_mms_general_information_retrieved_report[], mcc_mms_general_information_sent_report[],
    mcc_mms_general_information_auto_retrieving_fail_report[],
    mcc_mms_general_information_retrieving_fail_mem_full_report[], mcc_mms_general_information_delivery_report[],
    mcc_mms_general_information_max_msg_num_over_report[], mcc_mms_general_information_display_error_msg_report[],
    mcc_mms_general_information_report_incall[], mcc_mms_general_information_memory_full_check[];
// The order matters, because a matching test also clears the information. The two ignored kinds
// are therefore used up here and not shown later. The call test comes next, before any kind with a
// pop-up, so that nothing is drawn over a call. What matches no line is an error, and its
// information is still pending when the last script asks for its text.
MMS_SCRIPT(mcc_mms_general_information) = {
    If(IF_GENERAL_INFORMATION, MMS_INFO_IGNORED_1, mcc_mms_exit),
    If(IF_GENERAL_INFORMATION, MMS_INFO_IGNORED_2, mcc_mms_exit),
    I(MCC_IF, SG_CALL, IF_CAL_CALLS_PRESENT, 1, 0, mcc_mms_general_information_report_incall),
    If(IF_GENERAL_INFORMATION, MMS_INFO_RETRIEVED, mcc_mms_general_information_retrieved_report),
    If(IF_GENERAL_INFORMATION, MMS_INFO_SENT, mcc_mms_general_information_sent_report),
    If(IF_GENERAL_INFORMATION, MMS_INFO_AUTO_FAIL, mcc_mms_general_information_auto_retrieving_fail_report),
    If(IF_GENERAL_INFORMATION, MMS_INFO_MEM_FULL, mcc_mms_general_information_memory_full_check),
    If(IF_GENERAL_INFORMATION, MMS_INFO_MSG_NUM_OVER, mcc_mms_general_information_max_msg_num_over_report),
    If(IF_GENERAL_INFORMATION, MMS_INFO_DELIVERY_REPORT, mcc_mms_general_information_delivery_report),
    Transf(mcc_mms_general_information_display_error_msg_report),
};
// In a call the pending information is dropped with its pop-up.
MMS_SCRIPT(mcc_mms_general_information_report_incall) = {If(IF_GENERAL_INFORMATION, 0, mcc_mms_exit), k_Exit};
// The kind is passed as an argument and not asked for again: the test that led here has already
// cleared the pending information.
MMS_RESULT_POPUP(mcc_mms_general_information_retrieved_report, MMS_INFO_RETRIEVED, 130);
// Same pop-up with the kind for a sent message, so its flag is separate from that of a received
// one.
MMS_RESULT_POPUP(mcc_mms_general_information_sent_report, MMS_INFO_SENT, 130);
// For an automatic retrieval that failed; the user did not start it and learns of it only by this
// box.
MMS_RESULT_POPUP(mcc_mms_general_information_auto_retrieving_fail_report, MMS_INFO_AUTO_FAIL, 130);
// The memory-full failure only when the reception check passes.
MMS_SCRIPT(mcc_mms_general_information_memory_full_check) = {
    If(IF_CHECK_RECEPTION, 0, mcc_mms_exit), Transf(mcc_mms_general_information_retrieving_fail_mem_full_report)};
// Reached through mcc_mms_general_information_memory_full_check and not directly. If the reception
// check fails, the information is already cleared and no box follows.
MMS_RESULT_POPUP(mcc_mms_general_information_retrieving_fail_mem_full_report, MMS_INFO_MEM_FULL, 130);
// Passes 127 and not the 130 of the pop-ups above; the rest is the same.
MMS_RESULT_POPUP(mcc_mms_general_information_max_msg_num_over_report, MMS_INFO_MSG_NUM_OVER, 127);
// Any other: its text by the pending information (congestion, out of
// resource, the server's answers, else "Failed"), which is then cleared.
MMS_SCRIPT(mcc_mms_general_information_display_error_msg_report) = {
    Task(TASK_MMS_GENERAL_INFORMATION, 0, 130), WaitStart(),
    ResultBoxTimeout(mcc_mms_general_information_display_error_msg_report + 4), ResultBoxWait(),
    If(IF_GENERAL_INFORMATION, 0, mcc_mms_exit), k_Exit};
// One delivery report a pop-up, while any is queued.
extern const t_mcc mcc_mms_consume_delivery_report[];
// Loops with the script below until no report is waiting. With two reports queued the box comes up
// twice, and the third test falls through to the exit.
MMS_SCRIPT(mcc_mms_general_information_delivery_report) = {
    If(IF_DELIVERY_REPORT_WAITING, 0, mcc_mms_consume_delivery_report), k_Exit};
// Does not use the common macro, since it ends by going back for the next report and not by
// leaving, and makes no test for a pop-up already shown. Counted from 0 the flag reset is entry 5,
// so the timeout links there; a key arrives at the same entry by going on after the wait.
MMS_SCRIPT(mcc_mms_consume_delivery_report) = {
    Task(TASK_MMS_GENERAL_INFORMATION, MMS_INFO_DELIVERY_REPORT, 129),
    Task(TASK_MMS_POPUP, 1, MMS_INFO_DELIVERY_REPORT),
    WaitStart(),
    ResultBoxTimeout(mcc_mms_consume_delivery_report + 5),
    ResultBoxWait(),
    Task(TASK_MMS_POPUP, 0, MMS_INFO_DELIVERY_REPORT),
    Transf(mcc_mms_general_information_delivery_report),
};

// Switch-off: marked, every retrieval and send cancelled, the client
// stopped.
MMS_SCRIPT(mcc_mms_terminate) = {
    Task(TASK_MMS_POWER_OFF),
    Task(TASK_MMS_MSG_ALL_RETRIEVING_CANCEL),
    Task(TASK_MMS_MSG_ALL_SENDING_CANCEL),
    Bs(BSRP_MMS_TERMINATE),
    I(MCC_RETURN),
};
