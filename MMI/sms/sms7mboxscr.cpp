// Scripts of the media box: the downloaded images and sounds, their
// viewer and options (send, wallpaper, ring tone, rename, delete,
// properties) and delete all.
#include "sms7media.h"

using namespace smsscr;

// Drives the media box as a set of linked script tables, in which each row is a task, a test, a
// key binding or a jump. Images and sounds follow the same path: the folder is read, the list
// drawn, an item chosen, and its options lead to sending, setting, renaming, deleting or
// properties, ending in a report and a jump back to the viewer or list. The tables hold no data;
// the selection, name, object type and file error live behind the tasks and tests, so a task must
// run before the test that reads its result. The image scripts also release the animation decoder
// before they leave or change the picture.
extern const t_mcc mcc_sms_menu_send[], mcc_sms_not_init_error[];
// Helpers of the send road.
extern const t_mcc mcc_mbox_send_object[], mcc_mbox_send_failed[];
// The multimedia editor's start (the MMS module's road) and the box's way to it.
extern const t_mcc mcc_mms_menu_write_init[], mcc_mbox_image_send_mms[], mcc_mbox_image_too_large[];

// The scripts refer to each other in circles, such as list to move-up and back to list, so they
// have to be declared before the first table that names them. A new script used by an earlier
// table needs its entry here too.
extern const t_mcc mcc_mbox_menu[], mcc_mbox_image[], mcc_mbox_downloaded_image[], mcc_mbox_melody[],
    mcc_mbox_report_empty[], mcc_mbox_report_error[], mcc_mbox_exit[], mcc_mbox_retmenu[], mcc_mbox_image_list[],
    mcc_mbox_image_list_up[], mcc_mbox_image_list_down[], mcc_mbox_image_view[], mcc_mbox_image_prev[],
    mcc_mbox_image_next[], mcc_mbox_image_view_back[], mcc_mbox_image_options[], mcc_mbox_image_send[],
    mcc_mbox_image_send_picture[], mcc_mbox_image_send_animation[], mcc_mbox_not_available[],
    mcc_mbox_image_set_wallpaper[], mcc_mbox_image_set_wallpaper_check[], mcc_mbox_image_set_wallpaper_save[],
    mcc_mbox_image_format_not_supported[], mcc_mbox_image_wallpaper_failed[], mcc_mbox_image_rename[],
    mcc_mbox_image_rename_editor[], mcc_mbox_image_rename_check[], mcc_mbox_image_rename_ems[],
    mcc_mbox_image_rename_exist[], mcc_mbox_image_rename_empty[], mcc_mbox_image_rename_not_allowed[],
    mcc_mbox_image_rename_overwrite[], mcc_mbox_image_rename_go[], mcc_mbox_image_rename_go_ems[],
    mcc_mbox_change_wallpaper_name[], mcc_mbox_image_renamed[], mcc_mbox_image_delete[],
    mcc_mbox_image_delete_used[], mcc_mbox_image_delete_wait[], mcc_mbox_image_delete_go[],
    mcc_mbox_image_after_delete[], mcc_mbox_image_properties[], mcc_mbox_image_properties_view[],
    mcc_mbox_image_properties_up[], mcc_mbox_image_properties_down[], mcc_mbox_melody_list[],
    mcc_mbox_melody_list_up[], mcc_mbox_melody_list_down[], mcc_mbox_melody_options_before[],
    mcc_mbox_melody_options[], mcc_mbox_melody_send[], mcc_mbox_melody_send_ems[], mcc_mbox_sound_send_mms[],
    mcc_mbox_sound_too_large[], mcc_mbox_melody_set_ringtone[],
    mcc_mbox_sound_ringtone_check[], mcc_mbox_melody_set_ringtone_q[], mcc_mbox_melody_set_ringtone_go[],
    mcc_mbox_sound_set_ringtone_go[], mcc_mbox_ringtone_changed[], mcc_mbox_melody_rename[],
    mcc_mbox_melody_rename_editor[], mcc_mbox_melody_rename_check[], mcc_mbox_melody_rename_box[],
    mcc_mbox_melody_rename_exist[], mcc_mbox_melody_rename_empty[], mcc_mbox_melody_rename_not_allowed[],
    mcc_mbox_melody_rename_go[], mcc_mbox_sound_rename_go[], mcc_mbox_melody_renamed[], mcc_mbox_melody_delete[],
    mcc_mbox_sound_delete[], mcc_mbox_melody_delete_used[], mcc_mbox_melody_delete_wait[],
    mcc_mbox_melody_delete_go[], mcc_mbox_sound_delete_go[], mcc_mbox_melody_after_delete[],
    mcc_mbox_melody_properties[], mcc_mbox_melody_properties_view[], mcc_mbox_melody_properties_up[],
    mcc_mbox_melody_properties_down[], mcc_mbox_delete_all_menu[], mcc_mbox_delete_all_image[],
    mcc_mbox_delete_all_image_q[], mcc_mbox_delete_all_image_go[], mcc_mbox_delete_all_sound[],
    mcc_mbox_delete_all_sound_q[], mcc_mbox_delete_all_sound_go[], mcc_mbox_delete_all_sound_loop[],
    mcc_mbox_delete_all_sound_end[], mcc_mbox_used_not_deleted[], mcc_mbox_except_ringtone[],
    mcc_mbox_all_deleted[], mcc_mbox_image_options_no_send[], mcc_mbox_melody_options_no_send[],
    mcc_mbox_memory_status[], mcc_mbox_memory_status_view[], mcc_mbox_memory_status_up[],
    mcc_mbox_memory_status_down[];

namespace {
// The multimedia module's condition: the box was opened from the browser
// (its items are then not sent).
enum : u16 { MMS_IF_BROWSER_ACTIVATED = 90 };
// The multimedia module's actions that open its editor on a downloaded
// image: where the editor returns (a box image, inserted once the editor
// is ready), its memory check and the mode of a new message.
enum : u16 { MMS_TASK_WRITE_RETURN = 77, MMS_TASK_MEMORY_STATUS = 49, MMS_TASK_EDIT_MODE = 50 };
// These values go to the multimedia module as plain numbers, so they have to agree with that
// module's own numbering. The return code tells a sound (6) from an image (9); both roads use the
// same create mode (1).
enum : u16 { MMS_RETURN_MBOX_SOUND = 6, MMS_RETURN_MBOX_IMAGES = 9, MMS_EDIT_MODE_CREATE = 1 };
// A downloaded sound: the multimedia module's list of the box's downloaded
// sounds read (its sound folder chosen with it), the sound's size test.
enum : u16 { MMS_TASK_ICON_LIST_MENU = 37, MMS_LIST_MBOX_SOUNDS = 4, MMS_IF_MBOX_SOUND_SIZE_OVER = 83 };
// Kinds of the name codes (60, 61, 123).
enum : u16 { KIND_IMAGE = 2, KIND_MELODY = 4 };
// The name editor.
enum : u16 { ED_MBOX_NAME = 21 };
// Kinds the SMS editor inserts (TASK_SMS_SET_FLAG 0).
enum : u16 { OBJECT_PICTURE = 2, OBJECT_ANIMATION = 3, OBJECT_MELODY = 4 };
// Builds the one row that draws a question. It takes no answer itself: the keys are bound by the
// wait that follows, either in the same script or in a shared wait script reached by a jump.
constexpr t_mcc Question(u16 text) { return Task(TASK_MBOX_SCREEN, MBOX_SCR_QUESTION, text); }
// A report shown while the next step runs.
constexpr t_mcc Notice(u16 text) { return I(MCC_REPORT, REPORT_INFO, 1, 0, text); }
}  // namespace

// ---------------------------------------------------------------- entry

SMS_SCRIPT(mcc_mbox_menu) = {
    Menu(2, 4, TX_MBOX_MENU_IMAGES),
    // Images and sounds behind the privacy password while protected.
    Item(MCC_NAVIGSA, TX_MBOX_MENU_IMAGES, mcc_set_privacy_read_image_in_mediabox),
    Item(MCC_NAVIGA, TX_MBOX_MENU_SOUNDS, mcc_set_privacy_read_sound_in_mediabox),
    Item(MCC_NAVIGA, TX_MBOX_MENU_DELETE_ALL, mcc_mbox_delete_all_menu),
    Item(MCC_NAVIGEA, TX_MBOX_MEMORY_STATUS, mcc_mbox_memory_status),
    RetMenu(1),
};

// The lists' way back is the box's menu (an options menu may lie between).
SMS_SCRIPT(mcc_mbox_report_empty) = {Report(TX_SMS_EMPTY), Transf(mcc_mbox_menu)};
// Common end for a rename or delete whose file operation failed. It goes back through the menu
// level and not to a named script, so the image and the sound scripts can share it.
SMS_SCRIPT(mcc_mbox_report_error) = {Report(TX_SMS_ERROR, REPORT_ERROR), RetMenu(0)};
// Shared by sending and by setting a ring tone. No script is named as the way back, since the
// callers belong to both the image and the sound options.
SMS_SCRIPT(mcc_mbox_not_available) = {Report(TX_MBOX_NOT_AVAILABLE, REPORT_WARNING), RetMenu(0)};
// The way back to the box's menu from the two lists, the memory status and the delete all
// questions. The decoder is released whichever screen was left, so the callers need not know
// whether an image was on show.
SMS_SCRIPT(mcc_mbox_retmenu) = {Task(TASK_ANI_GIF_CODEC_DEALLOC), Transf(mcc_mbox_menu)};
// END: the memory-full indicator refreshed, then out.
SMS_SCRIPT(mcc_mbox_exit) = {
    Task(TASK_ANI_GIF_CODEC_DEALLOC),
    Task(TASK_MBOX_CONTROL_MEMORY_FULL_ICON),
    Exit(),
};

// ---------------------------------------------------------------- images

SMS_SCRIPT(mcc_mbox_image) = {
    Task(TASK_MBOX_INIT_MMS_IMAGE),
    If(IF_MBOX_GET_NB_IMAGE, 0, mcc_mbox_image_list),
    Transf(mcc_mbox_report_empty),
};
// A second entry to the image list. It jumps to the start of the image road, so the folder is read
// and the empty case tested here as well.
SMS_SCRIPT(mcc_mbox_downloaded_image) = {Transf(mcc_mbox_image)};

// Each pass prepares the list and then draws it, so every jump to this script shows the current
// selection. The move scripts rely on this: they change the selection and come back without
// drawing anything. Select opens the viewer, not the options, which are reached from there.
SMS_SCRIPT(mcc_mbox_image_list) = {
    Task(TASK_MBOX_DISP_USERIMAGE_LIST),
    Task(TASK_MBOX_SCREEN, MBOX_SCR_IMAGES),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_mbox_exit),
    OnUserKey(K_UP, mcc_mbox_image_list_up),
    OnUserKey(K_DOWN, mcc_mbox_image_list_down),
    OnUserKey(K_SELECT, mcc_mbox_image_view),
    OnUserKey(K_INT, mcc_mbox_image_view),
    OnUserKey(K_BACK, mcc_mbox_retmenu),
    OnUserKey(K_BACK_SOFT, mcc_mbox_retmenu),
    Wait(0),
    Exit(),
};
// The folder is not read again for a move; only the selection changes before the list is redrawn.
// The viewer's step to the previous image uses the same move code.
SMS_SCRIPT(mcc_mbox_image_list_up) = {Task(TASK_MBOX_LIST_MOVE, MBOX_MOVE_IMAGE_UP), Transf(mcc_mbox_image_list)};
// Shares its move code with the viewer's step to the next image, so the list and the viewer work
// on one selection.
SMS_SCRIPT(mcc_mbox_image_list_down) = {Task(TASK_MBOX_LIST_MOVE, MBOX_MOVE_IMAGE_DOWN), Transf(mcc_mbox_image_list)};

// One image full screen; left and right step through all of them.
SMS_SCRIPT(mcc_mbox_image_view) = {
    Task(TASK_MBOX_SCREEN, MBOX_SCR_VIEW),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_mbox_exit),
    OnUserKey(K_LEFT, mcc_mbox_image_prev),
    OnUserKey(K_RIGHT, mcc_mbox_image_next),
    OnUserKey(K_SELECT, mcc_mbox_image_options),
    OnUserKey(K_INT, mcc_mbox_image_options),
    OnUserKey(K_BACK, mcc_mbox_image_view_back),
    OnUserKey(K_BACK_SOFT, mcc_mbox_image_view_back),
    Wait(0),
    Exit(),
};
// The decoder is released while the old image is still the selected one, and only then does the
// selection move. The viewer is then entered afresh for the new image.
SMS_SCRIPT(mcc_mbox_image_prev) = {Task(TASK_ANI_GIF_CODEC_DEALLOC), Task(TASK_MBOX_LIST_MOVE, MBOX_MOVE_IMAGE_UP),
                                   Transf(mcc_mbox_image_view)};
// Same order as for the previous image: release, move, show. Because the list's own selection is
// moved, going back from the viewer lands on the image last seen, not on the one first opened.
SMS_SCRIPT(mcc_mbox_image_next) = {Task(TASK_ANI_GIF_CODEC_DEALLOC), Task(TASK_MBOX_LIST_MOVE, MBOX_MOVE_IMAGE_DOWN),
                                   Transf(mcc_mbox_image_view)};
// Goes to the list and not to the script that reads the folder, so the selection is kept. The
// decoder has to be released here because the list script does not do it.
SMS_SCRIPT(mcc_mbox_image_view_back) = {Task(TASK_ANI_GIF_CODEC_DEALLOC), Transf(mcc_mbox_image_list)};

// The browser test comes before the menu row, so the menu with the send item is not drawn when the
// box was opened from the browser. The second number of the menu row is the item count, 5 here,
// and has to change with the rows. The jump after the items leads back to the image when the menu
// is left without a choice.
SMS_SCRIPT(mcc_mbox_image_options) = {
    IfOf(SG_MMS, MMS_IF_BROWSER_ACTIVATED, 1, mcc_mbox_image_options_no_send),
    Menu(3, 5, TX_MBOX_IMAGE_SEND),
    Item(MCC_NAVIGSA, TX_MBOX_IMAGE_SEND, mcc_mbox_image_send),
    Item(MCC_NAVIGA, TX_MBOX_SET_WALLPAPER, mcc_mbox_image_set_wallpaper),
    Item(MCC_NAVIGA, TX_MBOX_IMAGE_RENAME, mcc_mbox_image_rename),
    Item(MCC_NAVIGA, TX_MBOX_IMAGE_DELETE, mcc_mbox_image_delete),
    Item(MCC_NAVIGEA, TX_MBOX_IMAGE_PROPERTIES, mcc_mbox_image_properties),
    Transf(mcc_mbox_image_view),
};
// Repeats the other menu without its send item, so a change to a shared item has to be made in
// both. The count is 4, and the wallpaper item now opens the list, so it takes the first-item code
// MCC_NAVIGSA that the send item has in the full menu.
SMS_SCRIPT(mcc_mbox_image_options_no_send) = {
    Menu(3, 4, TX_MBOX_SET_WALLPAPER),
    Item(MCC_NAVIGSA, TX_MBOX_SET_WALLPAPER, mcc_mbox_image_set_wallpaper),
    Item(MCC_NAVIGA, TX_MBOX_IMAGE_RENAME, mcc_mbox_image_rename),
    Item(MCC_NAVIGA, TX_MBOX_IMAGE_DELETE, mcc_mbox_image_delete),
    Item(MCC_NAVIGEA, TX_MBOX_IMAGE_PROPERTIES, mcc_mbox_image_properties),
    Transf(mcc_mbox_image_view),
};

// Send: a picture or animation of the box goes into a new short message.
SMS_SCRIPT(mcc_mbox_image_send) = {
    If(IF_MBOX_EMS_IMAGE_ANIMATION, 0, mcc_mbox_image_send_animation),
    If(IF_MBOX_EMS_IMAGE, 0, mcc_mbox_image_send_picture),
    If(IF_MBOX_EMS_AREA, 0, mcc_mbox_not_available),
    If(IF_MBOX_IMAGE_TOO_LARGE_FOR_MMS, 0, mcc_mbox_image_too_large),
    Transf(mcc_mbox_image_send_mms),
};
// A downloaded image: a new multimedia message with the picture on its
// page (the editor puts it there once it is ready).
SMS_SCRIPT(mcc_mbox_image_send_mms) = {
    Task(TASK_ANI_GIF_CODEC_DEALLOC),
    TaskOf(SG_MMS, MMS_TASK_WRITE_RETURN, MMS_RETURN_MBOX_IMAGES),
    {MCC_TASK, SG_MMS, MMS_TASK_MEMORY_STATUS, 1, 1, nullptr, 0},
    TaskOf(SG_MMS, MMS_TASK_EDIT_MODE, MMS_EDIT_MODE_CREATE),
    Transf(mcc_mms_menu_write_init),
};
// Returns straight to the viewer. Nothing has been prepared for the multimedia editor at this
// point, since the size is tested before the send script starts.
SMS_SCRIPT(mcc_mbox_image_too_large) = {Report(TX_MBOX_MMS_MAX_50KB, REPORT_WARNING), Transf(mcc_mbox_image_view)};
// The object type has to be set before the jump, because the shared send script only says that a
// box object is to be inserted and not which kind. A picture is sent as type 2.
SMS_SCRIPT(mcc_mbox_image_send_picture) = {
    Task(TASK_ANI_GIF_CODEC_DEALLOC),
    Task(TASK_SMS_SET_FLAG, SMS_FLAG_OBJECT_TYPE, OBJECT_PICTURE),
    Transf(mcc_mbox_send_object),
};
// The send script tests for an animation before it tests for a picture, so an item matching both
// would be sent from here, as type 3.
SMS_SCRIPT(mcc_mbox_image_send_animation) = {
    Task(TASK_ANI_GIF_CODEC_DEALLOC),
    Task(TASK_SMS_SET_FLAG, SMS_FLAG_OBJECT_TYPE, OBJECT_ANIMATION),
    Transf(mcc_mbox_send_object),
};
// The item built for the new message, which the editor's start takes in;
// one that cannot be built is reported and the options come back.
SMS_SCRIPT(mcc_mbox_send_object) = {
    If(IF_SMS_SPV_READ_INIT_END, 0, mcc_sms_not_init_error),
    Task(TASK_SMS_INSERT_OBJECT, SMS_INSERT_BOX_OBJECT),
    If(IF_SMS_INSERT_FAILED, 0, mcc_mbox_send_failed),
    Transf(mcc_sms_menu_send),
};
// Reached after the insertion has failed and before the jump to the message menu, so no new
// message is opened.
SMS_SCRIPT(mcc_mbox_send_failed) = {Report(TX_SMS_CANT_INSERT, REPORT_WARNING), RetMenu(0)};

// Set as wallpaper: the question, the format, "Please Wait", the save.
SMS_SCRIPT(mcc_mbox_image_set_wallpaper) = {
    Question(TX_MBOX_WALLPAPER_Q),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_mbox_image_set_wallpaper_check),
    OnUserKey(K_INT, mcc_mbox_image_set_wallpaper_check),
    OnUserKey(K_BACK, mcc_mbox_image_view),
    OnUserKey(K_BACK_SOFT, mcc_mbox_image_view),
    OnUserKey(K_END, mcc_mbox_exit),
    Wait(0),
    Exit(),
};
// An image of the EMS area goes straight to the save, without a size test. A folder image is saved
// only if the size test accepts it; otherwise control falls through to the format report.
SMS_SCRIPT(mcc_mbox_image_set_wallpaper_check) = {
    If(IF_MBOX_EMS_AREA, 0, mcc_mbox_image_set_wallpaper_save),
    If(IF_MBOX_CHECK_IMAGE_SIZE_FOR_WALLPAPER, 0, mcc_mbox_image_set_wallpaper_save),
    Transf(mcc_mbox_image_format_not_supported),
};
// Nothing has been saved when this report shows, so the wallpaper stays as it was and the viewer
// comes back with the same image.
SMS_SCRIPT(mcc_mbox_image_format_not_supported) = {Report(TX_MBOX_FORMAT_NOT_SUPPORTED, REPORT_WARNING),
                                                   Transf(mcc_mbox_image_view)};
// The notice comes first so that it stands on the screen while the save runs. The error test
// follows the save directly, so it speaks for that operation; the success report is reached only
// when no error is found.
SMS_SCRIPT(mcc_mbox_image_set_wallpaper_save) = {
    Notice(TX_SMS_PLEASE_WAIT),
    Task(TASK_ANI_GIF_CODEC_DEALLOC),
    Task(TASK_MBOX_OPTION_SAVED, 1),
    If(IF_MBOX_FILE_ERR, 0, mcc_mbox_image_wallpaper_failed),
    Report(TX_MBOX_CHANGED),
    Transf(mcc_mbox_image_view),
};
// Not decoded, or no room for the wallpaper file.
SMS_SCRIPT(mcc_mbox_image_wallpaper_failed) = {Report(TX_MBOX_NOT_SUPPORTED, REPORT_WARNING),
                                               Transf(mcc_mbox_image_view)};

// Rename: the name in the editor, checked, then the item renamed.
SMS_SCRIPT(mcc_mbox_image_rename) = {Task(TASK_MBOX_INSERT_NAME, KIND_IMAGE, 0), Transf(mcc_mbox_image_rename_editor)};
// End and the two back keys leave without a rename. Any other key that closes the editor falls
// through to the name check, so the tests there see whatever was typed, an empty name included.
SMS_SCRIPT(mcc_mbox_image_rename_editor) = {
    Edit(ED_MBOX_NAME, EDIT_KEYS, TX_MBOX_RENAME),
    TakeKey(),
    OnKey(K_END, mcc_mbox_exit),
    OnKey(K_BACK, mcc_mbox_image_view),
    OnKey(K_BACK_SOFT, mcc_mbox_image_view),
    Transf(mcc_mbox_image_rename_check),
};
// The order of the tests matters. Empty and forbidden names are refused first, and an unchanged
// name returns quietly to the image before the test for an existing name, so confirming the old
// name does not raise the overwrite question. An existing name then splits by place: an EMS item
// is refused, while a folder image may overwrite after a question. For example, a folder image
// given a new, unused name passes all five tests and reaches the rename.
SMS_SCRIPT(mcc_mbox_image_rename_check) = {
    If(IF_MBOX_CHECK_EMPTY_CHAR, 0, mcc_mbox_image_rename_empty),
    If(IF_MBOX_NOT_ALLOWED_CHAR, 0, mcc_mbox_image_rename_not_allowed),
    If(IF_MBOX_NOT_CHANGE, 0, mcc_mbox_image_view),
    If(IF_MBOX_EMS_AREA, 0, mcc_mbox_image_rename_ems),
    If(IF_MBOX_EXIST_NAME, KIND_IMAGE, mcc_mbox_image_rename_overwrite),
    Transf(mcc_mbox_image_rename_go),
};
// An EMS item has no overwrite road: a name already in use is reported and the user must choose
// another.
SMS_SCRIPT(mcc_mbox_image_rename_ems) = {
    If(IF_MBOX_EXIST_NAME, KIND_IMAGE, mcc_mbox_image_rename_exist),
    Transf(mcc_mbox_image_rename_go_ems),
};
// Goes back to the editor itself and not to the script that inserts the old name, so the text just
// typed is not replaced and can be corrected.
SMS_SCRIPT(mcc_mbox_image_rename_exist) = {Report(TX_MBOX_ALREADY_EXIST, REPORT_WARNING),
                                           Transf(mcc_mbox_image_rename_editor)};
// The editor opens again without the old name being inserted; the user types one or leaves with a
// back key.
SMS_SCRIPT(mcc_mbox_image_rename_empty) = {Report(TX_MBOX_ENTER_NAME, REPORT_WARNING),
                                           Transf(mcc_mbox_image_rename_editor)};
// Covers a name with a character that may not be used. As with the other refusals, the jump leads
// past the insertion of the old name.
SMS_SCRIPT(mcc_mbox_image_rename_not_allowed) = {Report(TX_SMS_NOT_ALLOWED, REPORT_WARNING),
                                                 Transf(mcc_mbox_image_rename_editor)};
// Confirming goes on to the same rename script that a free name uses. Back returns to the editor,
// not to the viewer, so another name can be tried.
SMS_SCRIPT(mcc_mbox_image_rename_overwrite) = {
    Question(TX_MBOX_OVERWRITE_Q),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_mbox_image_rename_go),
    OnUserKey(K_INT, mcc_mbox_image_rename_go),
    OnUserKey(K_BACK, mcc_mbox_image_rename_editor),
    OnUserKey(K_BACK_SOFT, mcc_mbox_image_rename_editor),
    OnUserKey(K_END, mcc_mbox_exit),
    Wait(0),
    Exit(),
};
// A folder image: the wallpaper's stored name follows the file.
SMS_SCRIPT(mcc_mbox_image_rename_go) = {
    Task(TASK_ANI_GIF_CODEC_DEALLOC),
    IfCall(IF_MBOX_CHECK_IMAGE_USED, 1, mcc_mbox_change_wallpaper_name),
    Task(TASK_MBOX_CHANGE_NAME, KIND_IMAGE),
    If(IF_MBOX_FILE_ERR, 0, mcc_mbox_report_error),
    Transf(mcc_mbox_image_renamed),
};
// Run as a call, so it must end with Return(): control comes back to the row after the call, where
// the file itself is renamed. A jump here would skip the rename.
SMS_SCRIPT(mcc_mbox_change_wallpaper_name) = {Task(TASK_MBOX_CHANGE_E2P_WALLPAPER_NAME), Return()};
// The EMS counterpart of the folder rename. It uses the same rename task and image kind but has no
// step for the wallpaper's stored name.
SMS_SCRIPT(mcc_mbox_image_rename_go_ems) = {
    Task(TASK_MBOX_CHANGE_NAME, KIND_IMAGE),
    If(IF_MBOX_FILE_ERR, 0, mcc_mbox_report_error),
    Transf(mcc_mbox_image_renamed),
};
// Both rename roads meet here, and the viewer shows the image again under its new name.
SMS_SCRIPT(mcc_mbox_image_renamed) = {Report(TX_MBOX_CHANGED), Transf(mcc_mbox_image_view)};

// Delete: the wallpaper asks differently.
SMS_SCRIPT(mcc_mbox_image_delete) = {
    If(IF_MBOX_CHECK_IMAGE_USED, 1, mcc_mbox_image_delete_used),
    Question(TX_SMS_DELETE_Q),
    Transf(mcc_mbox_image_delete_wait),
};
// Only the wording differs from the ordinary question. The same wait script takes the answer, so
// confirming deletes the image even though it is the wallpaper.
SMS_SCRIPT(mcc_mbox_image_delete_used) = {Question(TX_MBOX_USED_WALLPAPER_Q), Transf(mcc_mbox_image_delete_wait)};
// Draws nothing: the caller must have put its question on the screen first. This lets the ordinary
// and the wallpaper question share one set of keys.
SMS_SCRIPT(mcc_mbox_image_delete_wait) = {
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_mbox_image_delete_go),
    OnUserKey(K_INT, mcc_mbox_image_delete_go),
    OnUserKey(K_BACK, mcc_mbox_image_view),
    OnUserKey(K_BACK_SOFT, mcc_mbox_image_view),
    OnUserKey(K_END, mcc_mbox_exit),
    Wait(0),
    Exit(),
};
// The viewer was showing this very image, so its decoder is released before the image is deleted.
// The error test stands between the delete and the report, so "deleted" is not shown for a failed
// operation.
SMS_SCRIPT(mcc_mbox_image_delete_go) = {
    Task(TASK_ANI_GIF_CODEC_DEALLOC),
    Task(TASK_MBOX_DELETE_IMAGE),
    If(IF_MBOX_FILE_ERR, 0, mcc_mbox_report_error),
    Report(TX_SMS_DELETED),
    Transf(mcc_mbox_image_after_delete),
};
// The folder is read again before the count, because the delete has changed what the list must
// show. When images remain the list comes back, not the viewer, whose image is gone; otherwise the
// empty report leads to the box's menu.
SMS_SCRIPT(mcc_mbox_image_after_delete) = {
    Task(TASK_MBOX_INIT_MMS_IMAGE),
    If(IF_COUNT_NUMBER_IMAGE, 0, mcc_mbox_image_list),
    Transf(mcc_mbox_report_empty),
};

// Sets up the page for an image, with 0 as the direction. The scroll steps pass only a direction,
// so the kind given here has to hold for as long as the screen is open.
SMS_SCRIPT(mcc_mbox_image_properties) = {Task(TASK_MBOX_PROPERTY_SCREEN, 0, MBOX_PROP_IMAGE),
                                         Transf(mcc_mbox_image_properties_view)};
// Draws what the property task last prepared. Scrolling comes back here and not to the opening
// script, which would run the task with direction 0 again. Select closes the screen just as back
// does.
SMS_SCRIPT(mcc_mbox_image_properties_view) = {
    Task(TASK_MBOX_SCREEN, MBOX_SCR_PROPERTIES),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_UP, mcc_mbox_image_properties_up),
    OnUserKey(K_DOWN, mcc_mbox_image_properties_down),
    OnUserKey(K_SELECT, mcc_mbox_image_view),
    OnUserKey(K_BACK, mcc_mbox_image_view),
    OnUserKey(K_BACK_SOFT, mcc_mbox_image_view),
    OnUserKey(K_END, mcc_mbox_exit),
    Wait(0),
    Exit(),
};
// The volume-up code serves here only as the direction of the scroll.
SMS_SCRIPT(mcc_mbox_image_properties_up) = {Task(TASK_MBOX_PROPERTY_SCREEN, SMS_MEDIA_VOL_UP),
                                            Transf(mcc_mbox_image_properties_view)};
// Moves the page down and redraws; no kind is passed, since the opening script has given it.
SMS_SCRIPT(mcc_mbox_image_properties_down) = {Task(TASK_MBOX_PROPERTY_SCREEN, SMS_MEDIA_VOL_DOWN),
                                              Transf(mcc_mbox_image_properties_view)};

// ---------------------------------------------------------------- sounds

SMS_SCRIPT(mcc_mbox_melody) = {
    Task(TASK_MBOX_INIT_MMS_SOUND),
    If(IF_MBOX_GET_NB_MELODY, 0, mcc_mbox_melody_list),
    Transf(mcc_mbox_report_empty),
};
// The list is prepared anew on each pass, so moves, renames and deletes only need to jump here.
// Unlike an image, a sound has no viewer: select leads straight to the options, by way of the
// script that fetches the selected sound.
SMS_SCRIPT(mcc_mbox_melody_list) = {
    Task(TASK_MBOX_DISP_MELODY),
    Task(TASK_MBOX_SCREEN, MBOX_SCR_SOUNDS),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_END, mcc_mbox_exit),
    OnUserKey(K_UP, mcc_mbox_melody_list_up),
    OnUserKey(K_DOWN, mcc_mbox_melody_list_down),
    OnUserKey(K_SELECT, mcc_mbox_melody_options_before),
    OnUserKey(K_INT, mcc_mbox_melody_options_before),
    OnUserKey(K_BACK, mcc_mbox_retmenu),
    OnUserKey(K_BACK_SOFT, mcc_mbox_retmenu),
    Wait(0),
    Exit(),
};
// Sounds have their own move codes, apart from those of the images, though the same task handles
// both.
SMS_SCRIPT(mcc_mbox_melody_list_up) = {Task(TASK_MBOX_LIST_MOVE, MBOX_MOVE_SOUND_UP), Transf(mcc_mbox_melody_list)};
// The redraw is left to the list script, which prepares its rows from the moved selection.
SMS_SCRIPT(mcc_mbox_melody_list_down) = {Task(TASK_MBOX_LIST_MOVE, MBOX_MOVE_SOUND_DOWN),
                                         Transf(mcc_mbox_melody_list)};
// The selected sound (a folder file's name fetched); an empty box melody
// has nothing to offer.
SMS_SCRIPT(mcc_mbox_melody_options_before) = {
    Task(TASK_MBOX_SELECT_MELODY),
    If(IF_MBOX_EMPTY_MEL, 0, mcc_mbox_report_empty),
    Transf(mcc_mbox_melody_options),
};
// Must be entered through the script before it, which fetches the selected sound and turns away an
// empty melody; the items below act on that selection. Leaving the menu without a choice falls
// through to the list.
SMS_SCRIPT(mcc_mbox_melody_options) = {
    IfOf(SG_MMS, MMS_IF_BROWSER_ACTIVATED, 1, mcc_mbox_melody_options_no_send),
    Menu(3, 5, TX_MBOX_SOUND_SEND),
    Item(MCC_NAVIGSA, TX_MBOX_SOUND_SEND, mcc_mbox_melody_send),
    Item(MCC_NAVIGA, TX_MBOX_SET_RINGTONE, mcc_mbox_melody_set_ringtone),
    Item(MCC_NAVIGA, TX_MBOX_SOUND_RENAME, mcc_mbox_melody_rename),
    Item(MCC_NAVIGA, TX_MBOX_SOUND_DELETE, mcc_mbox_melody_delete),
    Item(MCC_NAVIGEA, TX_MBOX_SOUND_PROPERTIES, mcc_mbox_melody_properties),
    Transf(mcc_mbox_melody_list),
};
// The four items of the full menu that remain without sending. The count and the first-item code
// are adapted to that, and an item added to one menu has to be considered for the other.
SMS_SCRIPT(mcc_mbox_melody_options_no_send) = {
    Menu(3, 4, TX_MBOX_SET_RINGTONE),
    Item(MCC_NAVIGSA, TX_MBOX_SET_RINGTONE, mcc_mbox_melody_set_ringtone),
    Item(MCC_NAVIGA, TX_MBOX_SOUND_RENAME, mcc_mbox_melody_rename),
    Item(MCC_NAVIGA, TX_MBOX_SOUND_DELETE, mcc_mbox_melody_delete),
    Item(MCC_NAVIGEA, TX_MBOX_SOUND_PROPERTIES, mcc_mbox_melody_properties),
    Transf(mcc_mbox_melody_list),
};
// The kind of sound decides the message. An EMS sound goes into a short message, a downloaded one
// into a multimedia message, and a sound that is neither is reported as not available. A
// downloaded sound, for example, fails the first test and is caught by the second.
SMS_SCRIPT(mcc_mbox_melody_send) = {
    If(IF_MBOX_EMS_SOUND, 1, mcc_mbox_melody_send_ems),
    If(IF_MBOX_MMS_SOUND, 1, mcc_mbox_sound_send_mms),
    Transf(mcc_mbox_not_available),
};
// A downloaded sound: the multimedia module's sound folder becomes the
// downloaded sounds' (its media-box sound list read), then a new multimedia
// message with the sound on its page (the editor puts it there once it is
// ready); one of 49 KB or more is refused.
SMS_SCRIPT(mcc_mbox_sound_send_mms) = {
    {MCC_TASK, SG_MMS, MMS_TASK_ICON_LIST_MENU, MMS_LIST_MBOX_SOUNDS, 0, nullptr, 0},
    IfOf(SG_MMS, MMS_IF_MBOX_SOUND_SIZE_OVER, 0, mcc_mbox_sound_too_large),
    TaskOf(SG_MMS, MMS_TASK_WRITE_RETURN, MMS_RETURN_MBOX_SOUND),
    {MCC_TASK, SG_MMS, MMS_TASK_MEMORY_STATUS, 1, 1, nullptr, 0},
    TaskOf(SG_MMS, MMS_TASK_EDIT_MODE, MMS_EDIT_MODE_CREATE),
    Transf(mcc_mms_menu_write_init),
};
// The test that leads here comes before the return code and the edit mode are set, so a refused
// sound leaves the multimedia editor's start untouched.
SMS_SCRIPT(mcc_mbox_sound_too_large) = {Report(TX_MBOX_MMS_MAX_50KB, REPORT_WARNING), Transf(mcc_mbox_melody_list)};
// Sets type 4 for the shared send script. No decoder is released here, unlike on the image roads,
// since the sound screens show no picture.
SMS_SCRIPT(mcc_mbox_melody_send_ems) = {
    Task(TASK_SMS_SET_FLAG, SMS_FLAG_OBJECT_TYPE, OBJECT_MELODY),
    Transf(mcc_mbox_send_object),
};

// Set as ring tone: a folder sound must be one that can ring.
SMS_SCRIPT(mcc_mbox_melody_set_ringtone) = {
    If(IF_MBOX_MMS_SOUND, 1, mcc_mbox_sound_ringtone_check),
    Transf(mcc_mbox_melody_set_ringtone_q),
};
// The test is a negative one: it holds when the sound cannot be used as a ring tone, and the jump
// then leads to the refusal. Falling through means the sound may be used.
SMS_SCRIPT(mcc_mbox_sound_ringtone_check) = {
    If(IF_SMS_NOT_AVAILABLE_RINGTONE, 0, mcc_mbox_not_available),
    Transf(mcc_mbox_melody_set_ringtone_q),
};
// Asked for both kinds of sound. The question does not remember which road led here, so the script
// after it has to test the kind again.
SMS_SCRIPT(mcc_mbox_melody_set_ringtone_q) = {
    Question(TX_MBOX_RINGTONE_Q),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_mbox_melody_set_ringtone_go),
    OnUserKey(K_INT, mcc_mbox_melody_set_ringtone_go),
    OnUserKey(K_BACK, mcc_mbox_melody_list),
    OnUserKey(K_BACK_SOFT, mcc_mbox_melody_list),
    OnUserKey(K_END, mcc_mbox_exit),
    Wait(0),
    Exit(),
};
// A folder sound is sent on to its own task; a box melody falls through to the melody task. The
// kind has to be tested before the first task runs, since each task serves one kind only.
SMS_SCRIPT(mcc_mbox_melody_set_ringtone_go) = {
    If(IF_MBOX_MMS_SOUND, 1, mcc_mbox_sound_set_ringtone_go),
    Task(TASK_MBOX_MELODY_AS_RINGTONE),
    Transf(mcc_mbox_ringtone_changed),
};
// The folder sound's half of the change; it joins the melody's road again at the report.
SMS_SCRIPT(mcc_mbox_sound_set_ringtone_go) = {
    Task(TASK_MBOX_MMSSOUND_USED_AS_RINGTONE),
    Transf(mcc_mbox_ringtone_changed),
};
// Common end of both ring tone roads, back to the list with the selection unchanged.
SMS_SCRIPT(mcc_mbox_ringtone_changed) = {Report(TX_MBOX_CHANGED), Transf(mcc_mbox_melody_list)};

// The current name is put into the editor once, before it opens. The melody kind is used for
// folder sounds as well; the two are told apart only when the name is checked.
SMS_SCRIPT(mcc_mbox_melody_rename) = {Task(TASK_MBOX_INSERT_NAME, KIND_MELODY, 0),
                                      Transf(mcc_mbox_melody_rename_editor)};
// Uses the same editor number as the image rename, with its own title. End and back drop the
// change, and other closing keys fall through to the check.
SMS_SCRIPT(mcc_mbox_melody_rename_editor) = {
    Edit(ED_MBOX_NAME, EDIT_KEYS, TX_MBOX_SOUND_RENAME),
    TakeKey(),
    OnKey(K_END, mcc_mbox_exit),
    OnKey(K_BACK, mcc_mbox_melody_list),
    OnKey(K_BACK_SOFT, mcc_mbox_melody_list),
    Transf(mcc_mbox_melody_rename_check),
};
// The first two tests serve both kinds of sound; then a box melody branches off and the rest is
// for folder files. Whether the new name is taken is found in two steps: the task looks for the
// file and the test after it reads the result, so the two rows must stay in this order. The
// unchanged name is dealt with before them, so that the sound's own file does not count as a
// clash.
SMS_SCRIPT(mcc_mbox_melody_rename_check) = {
    If(IF_MBOX_CHECK_EMPTY_CHAR, 0, mcc_mbox_melody_rename_empty),
    If(IF_MBOX_NOT_ALLOWED_CHAR, 0, mcc_mbox_melody_rename_not_allowed),
    If(IF_MBOX_MMS_SOUND, 0, mcc_mbox_melody_rename_box),
    If(IF_CHECK_MMSSOUND_NOT_CHANGE, 0, mcc_mbox_melody_list),
    Task(TASK_MBOX_MMSSOUND_CHECK_FILE_EXIST),
    If(IF_CHECK_MMSSOUND_FILE_EXIST, 1, mcc_mbox_melody_rename_exist),
    Transf(mcc_mbox_sound_rename_go),
};
// Box melodies have their own test for an unchanged name and are searched by kind, without the
// file look-up. Here too the unchanged name leaves first.
SMS_SCRIPT(mcc_mbox_melody_rename_box) = {
    If(IF_CHECK_IMELODY_NOT_CHANGE, 0, mcc_mbox_melody_list),
    If(IF_MBOX_EXIST_NAME, KIND_MELODY, mcc_mbox_melody_rename_exist),
    Transf(mcc_mbox_melody_rename_go),
};
// Box melodies and folder sounds both end here on a clash. Unlike a folder image, a sound is not
// offered an overwrite; the only ways on are another name or leaving the editor.
SMS_SCRIPT(mcc_mbox_melody_rename_exist) = {Report(TX_MBOX_ALREADY_EXIST, REPORT_WARNING),
                                            Transf(mcc_mbox_melody_rename_editor)};
// The jump goes to the editor and not to the start of the rename, which would insert the old name
// again.
SMS_SCRIPT(mcc_mbox_melody_rename_empty) = {Report(TX_MBOX_ENTER_NAME, REPORT_WARNING),
                                            Transf(mcc_mbox_melody_rename_editor)};
// The name typed is left for correction, as no step between here and the editor inserts another.
SMS_SCRIPT(mcc_mbox_melody_rename_not_allowed) = {Report(TX_SMS_NOT_ALLOWED, REPORT_WARNING),
                                                  Transf(mcc_mbox_melody_rename_editor)};
// For box melodies only. The name has already been checked as free, so no question is asked before
// the change.
SMS_SCRIPT(mcc_mbox_melody_rename_go) = {
    Task(TASK_MBOX_CHANGE_NAME, KIND_MELODY),
    If(IF_MBOX_FILE_ERR, 0, mcc_mbox_report_error),
    Transf(mcc_mbox_melody_renamed),
};
// A folder sound is renamed by its own file task, but the result is read through the same error
// test as for the melodies.
SMS_SCRIPT(mcc_mbox_sound_rename_go) = {
    Task(TASK_MBOX_MMSSOUND_RENAME_FILE),
    If(IF_MBOX_FILE_ERR, 0, mcc_mbox_report_error),
    Transf(mcc_mbox_melody_renamed),
};
// The list is prepared again on the way back, so it can show the new name.
SMS_SCRIPT(mcc_mbox_melody_renamed) = {Report(TX_MBOX_CHANGED), Transf(mcc_mbox_melody_list)};

// Delete: the ring tone asks differently.
SMS_SCRIPT(mcc_mbox_melody_delete) = {
    If(IF_MBOX_MMS_SOUND, 1, mcc_mbox_sound_delete),
    If(IF_MBOX_USED, 0, mcc_mbox_melody_delete_used),
    Question(TX_SMS_DELETE_Q),
    Transf(mcc_mbox_melody_delete_wait),
};
// A folder sound needs its own test for being the ring tone; the question, the warning and the
// wait are those of the melodies.
SMS_SCRIPT(mcc_mbox_sound_delete) = {
    If(IF_MBOX_CHECK_SOUND_USED, 0, mcc_mbox_melody_delete_used),
    Question(TX_SMS_DELETE_Q),
    Transf(mcc_mbox_melody_delete_wait),
};
// Serves both kinds of sound. It warns but does not forbid: confirming in the wait script deletes
// the sound all the same.
SMS_SCRIPT(mcc_mbox_melody_delete_used) = {Question(TX_MBOX_USED_RINGTONE_Q), Transf(mcc_mbox_melody_delete_wait)};
// Expects a question already on the screen and binds only the keys. Since four jumps from three
// scripts could not say which kind was meant, the confirm key leads to a script that tests it
// again.
SMS_SCRIPT(mcc_mbox_melody_delete_wait) = {
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_mbox_melody_delete_go),
    OnUserKey(K_INT, mcc_mbox_melody_delete_go),
    OnUserKey(K_BACK, mcc_mbox_melody_list),
    OnUserKey(K_BACK_SOFT, mcc_mbox_melody_list),
    OnUserKey(K_END, mcc_mbox_exit),
    Wait(0),
    Exit(),
};
// The kind is tested before anything is deleted, because the melody task must not run for a folder
// sound. Failure leaves for the error report before the success message can show.
SMS_SCRIPT(mcc_mbox_melody_delete_go) = {
    If(IF_MBOX_MMS_SOUND, 1, mcc_mbox_sound_delete_go),
    Task(TASK_MBOX_DELETE_MELODY),
    If(IF_MBOX_FILE_ERR, 0, mcc_mbox_report_error),
    Report(TX_SMS_DELETED),
    Transf(mcc_mbox_melody_after_delete),
};
// The same steps as for a melody with the file task in place of the melody task, joining again
// once the sound is gone.
SMS_SCRIPT(mcc_mbox_sound_delete_go) = {
    Task(TASK_MBOX_MMSSOUND_DELETE_FILE),
    If(IF_MBOX_FILE_ERR, 0, mcc_mbox_report_error),
    Report(TX_SMS_DELETED),
    Transf(mcc_mbox_melody_after_delete),
};
// Looks at the count before the list is opened again, so deleting the last sound ends in the empty
// report and the box's menu instead of an empty list.
SMS_SCRIPT(mcc_mbox_melody_after_delete) = {
    If(IF_COUNT_NUMBER_MYSOUND, 0, mcc_mbox_melody_list),
    Transf(mcc_mbox_report_empty),
};

// Passes 0 where the image screen passes its image kind; this is the only place that tells the
// property task a sound is meant.
SMS_SCRIPT(mcc_mbox_melody_properties) = {Task(TASK_MBOX_PROPERTY_SCREEN, 0, 0),
                                          Transf(mcc_mbox_melody_properties_view)};
// The same screen code as for the image properties, kept as a separate script because its keys
// lead back to the sound list and not to the image viewer.
SMS_SCRIPT(mcc_mbox_melody_properties_view) = {
    Task(TASK_MBOX_SCREEN, MBOX_SCR_PROPERTIES),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_UP, mcc_mbox_melody_properties_up),
    OnUserKey(K_DOWN, mcc_mbox_melody_properties_down),
    OnUserKey(K_SELECT, mcc_mbox_melody_list),
    OnUserKey(K_BACK, mcc_mbox_melody_list),
    OnUserKey(K_BACK_SOFT, mcc_mbox_melody_list),
    OnUserKey(K_END, mcc_mbox_exit),
    Wait(0),
    Exit(),
};
// Scrolls and returns to the drawing script, not to the opening one, so the page is not set up
// afresh.
SMS_SCRIPT(mcc_mbox_melody_properties_up) = {Task(TASK_MBOX_PROPERTY_SCREEN, SMS_MEDIA_VOL_UP),
                                             Transf(mcc_mbox_melody_properties_view)};
// The volume-down code stands for the scroll direction, as on the image properties.
SMS_SCRIPT(mcc_mbox_melody_properties_down) = {Task(TASK_MBOX_PROPERTY_SCREEN, SMS_MEDIA_VOL_DOWN),
                                               Transf(mcc_mbox_melody_properties_view)};

// ---------------------------------------------------------------- memory status

// The multimedia side's figures, five lines a page.
SMS_SCRIPT(mcc_mbox_memory_status) = {Task(TASK_MBOX_MEM_STATUS), Transf(mcc_mbox_memory_status_view)};
// Only draws; the figures are prepared by the task run before each jump here. Select and both back
// keys leave by the script that returns to the box's menu.
SMS_SCRIPT(mcc_mbox_memory_status_view) = {
    Task(TASK_MBOX_SCREEN, MBOX_SCR_MEMORY_STATUS),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_UP, mcc_mbox_memory_status_up),
    OnUserKey(K_DOWN, mcc_mbox_memory_status_down),
    OnUserKey(K_SELECT, mcc_mbox_retmenu),
    OnUserKey(K_BACK, mcc_mbox_retmenu),
    OnUserKey(K_BACK_SOFT, mcc_mbox_retmenu),
    OnUserKey(K_END, mcc_mbox_exit),
    Wait(0),
    Exit(),
};
// The same task that opened the screen is run again, now with a direction, and the page is then
// redrawn.
SMS_SCRIPT(mcc_mbox_memory_status_up) = {Task(TASK_MBOX_MEM_STATUS, SMS_MEDIA_VOL_UP),
                                         Transf(mcc_mbox_memory_status_view)};
// Counterpart of the step up; the direction is the only difference.
SMS_SCRIPT(mcc_mbox_memory_status_down) = {Task(TASK_MBOX_MEM_STATUS, SMS_MEDIA_VOL_DOWN),
                                           Transf(mcc_mbox_memory_status_view)};

// ---------------------------------------------------------------- delete all

SMS_SCRIPT(mcc_mbox_delete_all_menu) = {
    Menu(3, 2, TX_MBOX_IMAGES),
    Item(MCC_NAVIGSA, TX_MBOX_IMAGES, mcc_set_privacy_read_images_in_deleteall),
    Item(MCC_NAVIGEA, TX_MBOX_SOUNDS, mcc_set_privacy_read_sounds_in_deleteall),
    RetMenu(1),
};
// Used in two cases: before deleting, when nothing but the used image or sound is there, and after
// deleting the images, when the count shows that something has stayed.
SMS_SCRIPT(mcc_mbox_used_not_deleted) = {Report(TX_MBOX_USED_NOT_DELETED), RetMenu(0)};
// Shown when sounds are still counted after delete all, which is the case when a ring tone was
// kept.
SMS_SCRIPT(mcc_mbox_except_ringtone) = {Report(TX_MBOX_EXCEPT_RINGTONE), RetMenu(0)};
// Reached only when the count after the deletion finds nothing left, for images and sounds alike.
SMS_SCRIPT(mcc_mbox_all_deleted) = {Report(TX_SMS_DELETED), RetMenu(0)};

// The folder is read before the count, since delete all can be chosen without the image list
// having been opened. With nothing there, the question is not asked at all.
SMS_SCRIPT(mcc_mbox_delete_all_image) = {
    Task(TASK_MBOX_INIT_MMS_IMAGE),
    If(IF_COUNT_NUMBER_IMAGE, 0, mcc_mbox_delete_all_image_q),
    Transf(mcc_mbox_report_empty),
};
// Back leads to the box's menu and not to the delete all menu. Nothing is deleted until the next
// script, which first tests whether there is anything it may delete.
SMS_SCRIPT(mcc_mbox_delete_all_image_q) = {
    Question(TX_SMS_DELETE_ALL_Q),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_mbox_delete_all_image_go),
    OnUserKey(K_INT, mcc_mbox_delete_all_image_go),
    OnUserKey(K_BACK, mcc_mbox_retmenu),
    OnUserKey(K_BACK_SOFT, mcc_mbox_retmenu),
    OnUserKey(K_END, mcc_mbox_exit),
    Wait(0),
    Exit(),
};
// Only the wallpaper would remain: nothing to delete.
SMS_SCRIPT(mcc_mbox_delete_all_image_go) = {
    If(IF_MBOX_DELETED_ALL, 1, mcc_mbox_used_not_deleted),
    Notice(TX_SMS_DELETING),
    Task(TASK_ANI_GIF_CODEC_DEALLOC),
    Task(TASK_MBOX_DELETE_ALL_IMAGE),
    Task(TASK_MBOX_INIT_MMS_IMAGE),
    If(IF_COUNT_NUMBER_IMAGE, 0, mcc_mbox_used_not_deleted),
    Transf(mcc_mbox_all_deleted),
};

// Works as for the images: read first, then count, so that the question appears only when there is
// at least one sound.
SMS_SCRIPT(mcc_mbox_delete_all_sound) = {
    Task(TASK_MBOX_INIT_MMS_SOUND),
    If(IF_COUNT_NUMBER_MYSOUND, 0, mcc_mbox_delete_all_sound_q),
    Transf(mcc_mbox_report_empty),
};
// Asks once for both the box's melodies and the folder sounds; the confirmed script deletes the
// two groups one after the other.
SMS_SCRIPT(mcc_mbox_delete_all_sound_q) = {
    Question(TX_SMS_DELETE_ALL_Q),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_mbox_delete_all_sound_go),
    OnUserKey(K_INT, mcc_mbox_delete_all_sound_go),
    OnUserKey(K_BACK, mcc_mbox_retmenu),
    OnUserKey(K_BACK_SOFT, mcc_mbox_retmenu),
    OnUserKey(K_END, mcc_mbox_exit),
    Wait(0),
    Exit(),
};
// The box's melodies, then the folder ten files a pass; the ring tones stay.
SMS_SCRIPT(mcc_mbox_delete_all_sound_go) = {
    If(IF_MBOX_DELETED_ALL, 3, mcc_mbox_used_not_deleted),
    Notice(TX_SMS_DELETING),
    Task(TASK_MBOX_DELETE_ALL_MYSOUND),
    Transf(mcc_mbox_delete_all_sound_loop),
};
// Runs one pass and repeats for as long as the test reports success, so the deletion is split into
// steps. With ten files a pass, a folder of 23 needs at least three. The test must come after the
// task, as its result is what ends the loop.
SMS_SCRIPT(mcc_mbox_delete_all_sound_loop) = {
    Task(TASK_MBOX_DELETE_ALL_SOUND),
    If(IF_SMS_DELETE_MBOX_MELODY_SUCCESS, 0, mcc_mbox_delete_all_sound_loop),
    Transf(mcc_mbox_delete_all_sound_end),
};
// Counts what is left once the loop has ended. With one ring tone kept, the count holds and the
// exception is reported; with none, control falls through to the plain "deleted" report.
SMS_SCRIPT(mcc_mbox_delete_all_sound_end) = {
    If(IF_COUNT_NUMBER_MYSOUND, 0, mcc_mbox_except_ringtone),
    Transf(mcc_mbox_all_deleted),
};
