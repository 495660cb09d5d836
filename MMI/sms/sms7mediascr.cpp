// Scripts of the media road: the editor's "Add media" (preset and the
// user's own pictures, animations and melodies, quiet mode before a melody
// plays) and the reading options' "Save media" (the extracted objects
// stepped, shown or played with their volume, saved under a checked name
// into a free slot or over a chosen one).
#include "sms7media.h"

using namespace smsscr;

// Roads entered from here and ended elsewhere: the editor after a refused insertion, the size
// check after an accepted one, the exit on the End key, the password when the privacy test asks
// for it.
extern const t_mcc mcc_sms_text_editor[], mcc_sms_exit[], mcc_set_privacy_password[], mcc_sms_object_size_check[];

// Declared ahead of the definitions because the scripts name each other in circles: a key wait
// jumps to its step script, which transfers back to the wait, so no order of definitions would do.
// The earlier extern also gives these const arrays external linkage, which C++ does not give a
// namespace-scope const by default.
extern const t_mcc mcc_sms_menu_add_media[], mcc_sms_menu_add_picture[], mcc_sms_menu_add_animation[],
    mcc_sms_menu_add_melody[], mcc_sms_media_retmenu1[], mcc_sms_preset_object[], mcc_sms_navig_preset_obj[],
    mcc_sms_select_previous_obj[], mcc_sms_select_next_obj[], mcc_sms_insert_preset_obj[], mcc_sms_my_picture[],
    mcc_sms_disp_my_picture[], mcc_sms_navig_my_picture[], mcc_sms_naving_previous_obj[], mcc_sms_naving_next_obj[],
    mcc_sms_add_my_picture[], mcc_sms_my_animation[], mcc_sms_disp_my_animation[], mcc_sms_navig_my_animation[],
    mcc_sms_naving_previous_ani[], mcc_sms_naving_next_ani[], mcc_sms_add_my_animation[], mcc_sms_my_melody[],
    mcc_sms_display_quiet_mode_on_report_before_incall[], mcc_sms_display_quiet_mode_on_report_confirm[],
    mcc_sms_display_quiet_mode_on_report[], mcc_sms_play_my_melody[], mcc_sms_add_my_melody[], mcc_sms_no_picture[],
    mcc_sms_preset_melody[], mcc_sms_insert_preset_melody[], mcc_sms_preset_melody_exit[],
    mcc_sms_display_report_cannot_insert_object[], mcc_sms_extract_media[],
    mcc_sms_play_extracted_media_increase_index[], mcc_sms_play_extracted_media_decrease_index[],
    mcc_sms_disp_extract_media[], mcc_sms_play_extracted_media_volup[], mcc_sms_play_extracted_media_voldown[],
    mcc_sms_play_melody[], mcc_sms_disp_image[], mcc_sms_select_image_location[], mcc_sms_select_melody_location[],
    mcc_sms_enter_new_name[], mcc_sms_save_cut_media_name[], mcc_sms_save_media_empty_name[],
    mcc_sms_save_media_req_default[], mcc_sms_save_media_req_imelody[], mcc_sms_save_media_req[],
    mcc_sms_cut_media_name_saved[], mcc_sms_cut_media_name_exist[], mcc_sms_no_meida[], mcc_sms_cannot_extract_url[];
// Helpers of these roads.
extern const t_mcc mcc_sms_media_exit[], mcc_sms_media_quiet_off[], mcc_sms_my_melody_keys[], mcc_sms_my_melody_wait[], mcc_sms_my_melody_up[],
    mcc_sms_my_melody_down[], mcc_sms_preset_melody_keys[], mcc_sms_preset_melody_up[], mcc_sms_preset_melody_down[],
    mcc_sms_extracted_melody_keys[], mcc_sms_media_location_list[], mcc_sms_media_location_keys[],
    mcc_sms_media_location_up[], mcc_sms_media_location_down[], mcc_sms_media_location_select[],
    mcc_sms_media_location_in_use[], mcc_sms_media_name_not_allowed[], mcc_sms_media_save_failed[],
    mcc_sms_media_retmenu_viewer[];

namespace {
// Kinds of the objects (TASK_SMS_SET_FLAG 0, IF_COUNT_USER_OBJECT).
enum : u16 { OBJECT_PICTURE = 2, OBJECT_ANIMATION = 3, OBJECT_MELODY = 4 };
// The settings module's privacy test of the media (its condition 78).
enum : u16 { SET_IF_MEDIA_PRIVACY = 78, PRIVACY_IMAGES = 8, PRIVACY_SOUNDS = 16 };
// The row is spelled out because the condition belongs to the settings group (SG_SET) and its
// target is the settings module's password script. It stands first in its roads, so the count of
// the user's objects and the quiet-mode test are reached only when the jump is not taken.
constexpr t_mcc Privacy(u16 what) { return {MCC_IF, SG_SET, SET_IF_MEDIA_PRIVACY, what, 1, mcc_set_privacy_password, 0}; }
// The name editor of the media box.
enum : u16 { ED_MBOX_NAME = 21 };
// For the two lists the second parameter is 1 when the list is entered and 0 when it is drawn
// again after a move or a report; passing 1 on a redraw would treat it as a new entry.
constexpr t_mcc Screen(u16 which, u16 first = 0) { return Task(TASK_MBOX_SCREEN, which, first); }
// Here the second parameter of the same task carries a text number, so its meaning depends on the
// MBOX_SCR_ variant in the first.
constexpr t_mcc Question(u16 text) { return Task(TASK_MBOX_SCREEN, MBOX_SCR_QUESTION, text); }
}  // namespace

// A browser or viewer left: the melody and the preview's frames stopped,
// the menu it was opened from again.
SMS_SCRIPT(mcc_sms_media_retmenu1) = {
    Task(TASK_SMS_MEDIA_SOUND, SMS_SOUND_STOP),
    Task(TASK_MBOX_STOP_TIMER),
    Task(TASK_SMS_STOP_TIMER),
    RetMenu(0),
};
// The End key's way out of the browsers, viewers, lists and name editor. It stops the sound and
// both frame timers whichever of them was open, so one script serves them all; the stops come
// before the transfer because no row after it is reached.
SMS_SCRIPT(mcc_sms_media_exit) = {
    Task(TASK_SMS_MEDIA_SOUND, SMS_SOUND_STOP),
    Task(TASK_MBOX_STOP_TIMER),
    Task(TASK_SMS_STOP_TIMER),
    Transf(mcc_sms_exit),
};
// Shared by pictures, animations and melodies when IF_COUNT_USER_OBJECT finds none. No browser has
// been opened by then, so there is no preview to stop before going back.
SMS_SCRIPT(mcc_sms_no_picture) = {Report(TX_SMS_EMPTY), RetMenu(0)};
// Inserted: the editor again; refused: the report, then the editor.
SMS_SCRIPT(mcc_sms_display_report_cannot_insert_object) = {
    Report(TX_SMS_CANT_INSERT, REPORT_WARNING),
    Transf(mcc_sms_text_editor),
};

// ---------------------------------------------------------------- add media

SMS_SCRIPT(mcc_sms_menu_add_media) = {
    Menu(4, 3, TX_SMS_ADD_PICTURE),
    Item(MCC_NAVIGSA, TX_SMS_ADD_PICTURE, mcc_sms_menu_add_picture),
    Item(MCC_NAVIGA, TX_SMS_ADD_ANIMATION, mcc_sms_menu_add_animation),
    Item(MCC_NAVIGEA, TX_SMS_ADD_MELODY, mcc_sms_menu_add_melody),
    RetMenu(1),
};
// The kind is recorded before the menu because mcc_sms_preset_object serves pictures and
// animations alike and is not told which. In these menus the second number of Menu equals the
// number of Item rows, and the first row is MCC_NAVIGSA, the last MCC_NAVIGEA and one between
// MCC_NAVIGA; a new item must keep all of this in step.
SMS_SCRIPT(mcc_sms_menu_add_picture) = {
    Task(TASK_SMS_SET_FLAG, SMS_FLAG_OBJECT_TYPE, OBJECT_PICTURE),
    Menu(5, 2, TX_SMS_PRESET_PICTURE),
    Item(MCC_NAVIGSA, TX_SMS_PRESET_PICTURE, mcc_sms_preset_object),
    Item(MCC_NAVIGEA, TX_SMS_MY_PICTURE, mcc_sms_my_picture),
    RetMenu(1),
};
// Differs from the picture menu in the recorded kind, 3 instead of 2. The preset road is shared,
// while the user's animations have scripts of their own that also stop the frame timer at each
// step.
SMS_SCRIPT(mcc_sms_menu_add_animation) = {
    Task(TASK_SMS_SET_FLAG, SMS_FLAG_OBJECT_TYPE, OBJECT_ANIMATION),
    Menu(5, 2, TX_SMS_PRESET_ANIMATION),
    Item(MCC_NAVIGSA, TX_SMS_PRESET_ANIMATION, mcc_sms_preset_object),
    Item(MCC_NAVIGEA, TX_SMS_MY_ANIMATION, mcc_sms_my_animation),
    RetMenu(1),
};
// Both melody roads insert by their source code alone: InsertObject does not look at the recorded
// kind for SMS_INSERT_PRESET_MELODY or SMS_INSERT_MY_MELODY.
SMS_SCRIPT(mcc_sms_menu_add_melody) = {
    Task(TASK_SMS_SET_FLAG, SMS_FLAG_OBJECT_TYPE, OBJECT_MELODY),
    Menu(5, 2, TX_SMS_PRESET_MELODY),
    Item(MCC_NAVIGSA, TX_SMS_PRESET_MELODY, mcc_sms_preset_melody),
    Item(MCC_NAVIGEA, TX_SMS_MY_MELODY, mcc_sms_my_melody),
    RetMenu(1),
};

// Preset pictures and animations: left and right step, wrapping (an
// animation's frames on the device layer's timer, stopped on leaving).
SMS_SCRIPT(mcc_sms_preset_object) = {Task(TASK_SMS_DISP_OBJ_LIST, 0), Transf(mcc_sms_navig_preset_obj)};
// Only waits and draws nothing. The step scripts draw with their own direction and come back here;
// sending them to mcc_sms_preset_object instead would draw once more with the entry argument 0.
SMS_SCRIPT(mcc_sms_navig_preset_obj) = {
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_LEFT, mcc_sms_select_previous_obj),
    OnUserKey(K_RIGHT, mcc_sms_select_next_obj),
    OnUserKey(K_SELECT, mcc_sms_insert_preset_obj),
    OnUserKey(K_INT, mcc_sms_insert_preset_obj),
    OnUserKey(K_BACK, mcc_sms_media_retmenu1),
    OnUserKey(K_BACK_SOFT, mcc_sms_media_retmenu1),
    OnUserKey(K_END, mcc_sms_media_exit),
    Wait(0),
    Exit(),
};
// The argument is the direction: 0 on entry, 1 for the next object, 2 for the previous. The user's
// pictures, animations and melodies use the same three values.
SMS_SCRIPT(mcc_sms_select_previous_obj) = {Task(TASK_SMS_DISP_OBJ_LIST, 2), Transf(mcc_sms_navig_preset_obj)};
SMS_SCRIPT(mcc_sms_select_next_obj) = {Task(TASK_SMS_DISP_OBJ_LIST, 1), Transf(mcc_sms_navig_preset_obj)};
// The frame timer is stopped first so that no animation frame is drawn once the browser is left.
// The failure test must directly follow the insertion: InsertObject sets gv_SmsInsertFailed to 0
// or 1 on every call, so it tells of the last attempt only.
SMS_SCRIPT(mcc_sms_insert_preset_obj) = {
    Task(TASK_SMS_STOP_TIMER),
    Task(TASK_SMS_INSERT_OBJECT, SMS_INSERT_PRESET_OBJECT),
    If(IF_SMS_INSERT_FAILED, 0, mcc_sms_display_report_cannot_insert_object),
    Transf(mcc_sms_object_size_check),
};

// The user's pictures (behind the privacy password while protected).
SMS_SCRIPT(mcc_sms_my_picture) = {
    Privacy(PRIVACY_IMAGES),
    If(IF_COUNT_USER_OBJECT, OBJECT_PICTURE, mcc_sms_disp_my_picture),
    Transf(mcc_sms_no_picture),
};
// Reached only after IF_COUNT_USER_OBJECT has found a picture, so there is one to draw.
SMS_SCRIPT(mcc_sms_disp_my_picture) = {Task(TASK_SMS_DISP_MY_PICTURE, 0), Transf(mcc_sms_navig_my_picture)};
SMS_SCRIPT(mcc_sms_navig_my_picture) = {
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_LEFT, mcc_sms_naving_previous_obj),
    OnUserKey(K_RIGHT, mcc_sms_naving_next_obj),
    OnUserKey(K_SELECT, mcc_sms_add_my_picture),
    OnUserKey(K_INT, mcc_sms_add_my_picture),
    OnUserKey(K_BACK, mcc_sms_media_retmenu1),
    OnUserKey(K_BACK_SOFT, mcc_sms_media_retmenu1),
    OnUserKey(K_END, mcc_sms_media_exit),
    Wait(0),
    Exit(),
};
SMS_SCRIPT(mcc_sms_naving_previous_obj) = {Task(TASK_SMS_DISP_MY_PICTURE, 2), Transf(mcc_sms_navig_my_picture)};
SMS_SCRIPT(mcc_sms_naving_next_obj) = {Task(TASK_SMS_DISP_MY_PICTURE, 1), Transf(mcc_sms_navig_my_picture)};
// The source says only "the user's own object"; InsertObject adds the recorded kind, and the
// object taken is the one at gv_MboxEmsIndex. The position reached by stepping must therefore
// still stand when this runs.
SMS_SCRIPT(mcc_sms_add_my_picture) = {
    Task(TASK_SMS_INSERT_OBJECT, SMS_INSERT_MY_OBJECT),
    If(IF_SMS_INSERT_FAILED, 0, mcc_sms_display_report_cannot_insert_object),
    Transf(mcc_sms_object_size_check),
};

// Animations fall under the same privacy setting as pictures, PRIVACY_IMAGES; only the kind
// counted differs.
SMS_SCRIPT(mcc_sms_my_animation) = {
    Privacy(PRIVACY_IMAGES),
    If(IF_COUNT_USER_OBJECT, OBJECT_ANIMATION, mcc_sms_disp_my_animation),
    Transf(mcc_sms_no_picture),
};
SMS_SCRIPT(mcc_sms_disp_my_animation) = {Task(TASK_SMS_DISP_MY_ANIMATION, 0), Transf(mcc_sms_navig_my_animation)};
// Same keys as the picture browser, but left, right and select lead to scripts that stop the frame
// timer first. A key added here that leaves the animation needs that stop too.
SMS_SCRIPT(mcc_sms_navig_my_animation) = {
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_LEFT, mcc_sms_naving_previous_ani),
    OnUserKey(K_RIGHT, mcc_sms_naving_next_ani),
    OnUserKey(K_SELECT, mcc_sms_add_my_animation),
    OnUserKey(K_INT, mcc_sms_add_my_animation),
    OnUserKey(K_BACK, mcc_sms_media_retmenu1),
    OnUserKey(K_BACK_SOFT, mcc_sms_media_retmenu1),
    OnUserKey(K_END, mcc_sms_media_exit),
    Wait(0),
    Exit(),
};
// The timer of the animation on the screen is stopped before the step; otherwise its pending tick
// could fall on the newly drawn one.
SMS_SCRIPT(mcc_sms_naving_previous_ani) = {Task(TASK_MBOX_STOP_TIMER), Task(TASK_SMS_DISP_MY_ANIMATION, 2),
                                           Transf(mcc_sms_navig_my_animation)};
SMS_SCRIPT(mcc_sms_naving_next_ani) = {Task(TASK_MBOX_STOP_TIMER), Task(TASK_SMS_DISP_MY_ANIMATION, 1),
                                       Transf(mcc_sms_navig_my_animation)};
// Leaves the browser without passing mcc_sms_media_retmenu1, so it has to stop the frames itself
// before the insertion.
SMS_SCRIPT(mcc_sms_add_my_animation) = {
    Task(TASK_MBOX_STOP_TIMER),
    Task(TASK_SMS_INSERT_OBJECT, SMS_INSERT_MY_OBJECT),
    If(IF_SMS_INSERT_FAILED, 0, mcc_sms_display_report_cannot_insert_object),
    Transf(mcc_sms_object_size_check),
};

// The user's melodies: in quiet mode none plays until the mode is off
// (during a call it stays on).
SMS_SCRIPT(mcc_sms_my_melody) = {
    Privacy(PRIVACY_SOUNDS),
    If(IF_SMS_QUIET_MODE, 0, mcc_sms_display_quiet_mode_on_report_before_incall),
    Transf(mcc_sms_play_my_melody),
};
// In a call the question is skipped and the report shown at once, so quiet mode cannot be switched
// off from here during a call.
SMS_SCRIPT(mcc_sms_display_quiet_mode_on_report_before_incall) = {
    If(IF_SMS_IN_CALL, 0, mcc_sms_display_quiet_mode_on_report),
    Transf(mcc_sms_display_quiet_mode_on_report_confirm),
};
// Select switches quiet mode off and goes on to the melodies; Back declines, which leads to the
// report and then to the menu with the mode unchanged.
SMS_SCRIPT(mcc_sms_display_quiet_mode_on_report_confirm) = {
    Question(TX_SMS_QUIET_OFF_Q),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_SELECT, mcc_sms_media_quiet_off),
    OnUserKey(K_INT, mcc_sms_media_quiet_off),
    OnUserKey(K_BACK, mcc_sms_display_quiet_mode_on_report),
    OnUserKey(K_BACK_SOFT, mcc_sms_display_quiet_mode_on_report),
    OnUserKey(K_END, mcc_sms_media_exit),
    Wait(0),
    Exit(),
};
// Goes on to mcc_sms_play_my_melody rather than back to mcc_sms_my_melody, so the privacy test
// just passed is not run a second time.
SMS_SCRIPT(mcc_sms_media_quiet_off) = {Task(TASK_SMS_MEDIA_SOUND, SMS_SOUND_QUIET_OFF),
                                       Transf(mcc_sms_play_my_melody)};
SMS_SCRIPT(mcc_sms_display_quiet_mode_on_report) = {Report(TX_SMS_QUIET_ON), RetMenu(0)};
// The count comes after the quiet-mode test because both ways, mode already off or just switched
// off, meet here and share one check.
SMS_SCRIPT(mcc_sms_play_my_melody) = {
    If(IF_COUNT_USER_OBJECT, OBJECT_MELODY, mcc_sms_my_melody_keys),
    Transf(mcc_sms_no_picture),
};
// The list with the current melody playing; up and down play the next.
SMS_SCRIPT(mcc_sms_my_melody_keys) = {Task(TASK_SMS_PLAY_MY_MELODY, 0), Transf(mcc_sms_my_melody_wait)};
// Kept apart from mcc_sms_my_melody_keys, whose task starts with the entry argument 0; up and down
// start the neighbouring melody themselves and only need the wait again.
SMS_SCRIPT(mcc_sms_my_melody_wait) = {
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_UP, mcc_sms_my_melody_up),
    OnUserKey(K_DOWN, mcc_sms_my_melody_down),
    OnUserKey(K_SELECT, mcc_sms_add_my_melody),
    OnUserKey(K_INT, mcc_sms_add_my_melody),
    OnUserKey(K_BACK, mcc_sms_media_retmenu1),
    OnUserKey(K_BACK_SOFT, mcc_sms_media_retmenu1),
    OnUserKey(K_END, mcc_sms_media_exit),
    Wait(0),
    Exit(),
};
SMS_SCRIPT(mcc_sms_my_melody_up) = {Task(TASK_SMS_PLAY_MY_MELODY, 2), Transf(mcc_sms_my_melody_wait)};
SMS_SCRIPT(mcc_sms_my_melody_down) = {Task(TASK_SMS_PLAY_MY_MELODY, 1), Transf(mcc_sms_my_melody_wait)};
// The melody is stopped first, or it would play on over the size check and the editor.
// InsertObject takes the slot from EmsMelodyList at gv_MboxEmsIndex and fails when that position
// is not below NbEmsMelody, which ends in the report.
SMS_SCRIPT(mcc_sms_add_my_melody) = {
    Task(TASK_SMS_MEDIA_SOUND, SMS_SOUND_STOP),
    Task(TASK_SMS_INSERT_OBJECT, SMS_INSERT_MY_MELODY),
    If(IF_SMS_INSERT_FAILED, 0, mcc_sms_display_report_cannot_insert_object),
    Transf(mcc_sms_object_size_check),
};

// The predefined sounds, listed; select inserts the one marked.
SMS_SCRIPT(mcc_sms_preset_melody) = {Screen(MBOX_SCR_PRESET_MELODIES, 1), Transf(mcc_sms_preset_melody_keys)};
// Draws nothing itself, so each script that transfers here must have drawn the list before.
SMS_SCRIPT(mcc_sms_preset_melody_keys) = {
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_UP, mcc_sms_preset_melody_up),
    OnUserKey(K_DOWN, mcc_sms_preset_melody_down),
    OnUserKey(K_SELECT, mcc_sms_insert_preset_melody),
    OnUserKey(K_INT, mcc_sms_insert_preset_melody),
    OnUserKey(K_BACK, mcc_sms_preset_melody_exit),
    OnUserKey(K_BACK_SOFT, mcc_sms_preset_melody_exit),
    OnUserKey(K_END, mcc_sms_media_exit),
    Wait(0),
    Exit(),
};
// The move comes before the drawing so that the list shows the new line, and the screen's second
// parameter stays 0 because this is not a new entry.
SMS_SCRIPT(mcc_sms_preset_melody_up) = {Task(TASK_MBOX_LIST_MOVE, MBOX_MOVE_PRESET_UP),
                                        Screen(MBOX_SCR_PRESET_MELODIES), Transf(mcc_sms_preset_melody_keys)};
SMS_SCRIPT(mcc_sms_preset_melody_down) = {Task(TASK_MBOX_LIST_MOVE, MBOX_MOVE_PRESET_DOWN),
                                          Screen(MBOX_SCR_PRESET_MELODIES), Transf(mcc_sms_preset_melody_keys)};
// InsertObject accepts gv_SmsPresetMelodyIndex from 0 to 9 (SMS_PRESET_MELODIES is 10); any higher
// value counts as a failed insertion and gives the report.
SMS_SCRIPT(mcc_sms_insert_preset_melody) = {
    Task(TASK_SMS_INSERT_OBJECT, SMS_INSERT_PRESET_MELODY),
    If(IF_SMS_INSERT_FAILED, 0, mcc_sms_display_report_cannot_insert_object),
    Transf(mcc_sms_object_size_check),
};
SMS_SCRIPT(mcc_sms_preset_melody_exit) = {Transf(mcc_sms_media_retmenu1)};

// ---------------------------------------------------------------- save media

// From the reading options: a callback URL holds nothing to take out;
// else the engine's objects, the first shown or played.
SMS_SCRIPT(mcc_sms_extract_media) = {
    If(IF_MSG_TYPE_CALLBACK_URL, 0, mcc_sms_cannot_extract_url),
    Task(TASK_SMS_EXTRACT_MEDIA_VOL_INIT),
    Task(TASK_SMS_RESET_MEDIA_REAL_INDEX),
    If(IF_COUNT_MEDIA, 0, mcc_sms_disp_extract_media),
    Transf(mcc_sms_no_meida),
};
// Tested before IF_COUNT_MEDIA, so for such a message the engine is not asked to extract anything.
SMS_SCRIPT(mcc_sms_cannot_extract_url) = {Report(TX_SMS_CANT_EXTRACT, REPORT_WARNING), RetMenu(0)};
// Also reached when there is no engine or it has no ExtractMedia: the condition sets the count to
// 0 before asking, so an earlier message's objects are not shown.
SMS_SCRIPT(mcc_sms_no_meida) = {Report(TX_SMS_NO_MEDIA), RetMenu(0)};
// The hub of the viewer, entered again after each step, after a save and on Back from the list or
// the name. The sound stops first because a step may lead from a melody to a picture. Whatever is
// not kind 4 goes to the picture script, including kind 0, for which ShowExtracted puts up its
// "not supported" text.
SMS_SCRIPT(mcc_sms_disp_extract_media) = {
    Task(TASK_SMS_MEDIA_SOUND, SMS_SOUND_STOP),
    If(IF_MBOX_MELODY_OBJECT, 0, mcc_sms_play_melody),
    Transf(mcc_sms_disp_image),
};
// Objects of kinds 8 and 9 are passed over and the end wraps. With kinds 2, 8, 4 and the first one
// current, right goes from index 0 to 2, and the real index becomes 1 since the skipped object is
// not counted; right again returns to index 0.
SMS_SCRIPT(mcc_sms_play_extracted_media_increase_index) = {Task(TASK_SMS_EXTRACT_MEDIA_INCREASE_INDEX),
                                                           Transf(mcc_sms_disp_extract_media)};
// In the same example left from index 0 gives (0 + 3 - 1) % 3 = 2, the melody. With a single
// object the step lands on itself, so it is simply shown or played afresh.
SMS_SCRIPT(mcc_sms_play_extracted_media_decrease_index) = {Task(TASK_SMS_EXTRACT_MEDIA_DECREASE_INDEX),
                                                           Transf(mcc_sms_disp_extract_media)};
SMS_SCRIPT(mcc_sms_media_retmenu_viewer) = {Task(TASK_SMS_MEDIA_SOUND, SMS_SOUND_STOP), RetMenu(0)};

// A picture or animation (or "Not supported content").
SMS_SCRIPT(mcc_sms_disp_image) = {
    Task(TASK_MBOX_DISP_IMAGE),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_LEFT, mcc_sms_play_extracted_media_decrease_index),
    OnUserKey(K_RIGHT, mcc_sms_play_extracted_media_increase_index),
    OnUserKey(K_SELECT, mcc_sms_select_image_location),
    OnUserKey(K_INT, mcc_sms_select_image_location),
    OnUserKey(K_BACK, mcc_sms_media_retmenu_viewer),
    OnUserKey(K_BACK_SOFT, mcc_sms_media_retmenu_viewer),
    OnUserKey(K_END, mcc_sms_media_exit),
    Wait(0),
    Exit(),
};
// A melody plays at the chosen level; up and down change it.
SMS_SCRIPT(mcc_sms_play_melody) = {
    Task(TASK_SMS_EXTRACT_PLAY_MELODY),
    Transf(mcc_sms_extracted_melody_keys),
};
// The screen is drawn again on every entry, but starting the melody stays in mcc_sms_play_melody:
// the volume task restarts it by itself when the level changes, and going through that script
// would start it twice.
SMS_SCRIPT(mcc_sms_extracted_melody_keys) = {
    Screen(MBOX_SCR_EXTRACTED_MELODY),
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_UP, mcc_sms_play_extracted_media_volup),
    OnUserKey(K_DOWN, mcc_sms_play_extracted_media_voldown),
    OnUserKey(K_LEFT, mcc_sms_play_extracted_media_decrease_index),
    OnUserKey(K_RIGHT, mcc_sms_play_extracted_media_increase_index),
    OnUserKey(K_SELECT, mcc_sms_select_melody_location),
    OnUserKey(K_INT, mcc_sms_select_melody_location),
    OnUserKey(K_BACK, mcc_sms_media_retmenu_viewer),
    OnUserKey(K_BACK_SOFT, mcc_sms_media_retmenu_viewer),
    OnUserKey(K_END, mcc_sms_media_exit),
    Wait(0),
    Exit(),
};
// Levels run from 1 to 5. Up at 5 changes nothing, so the melody plays on without a restart. The
// starting level is three bits of the ring-tone setting forced into that range: 0 becomes 1 and 7
// becomes 5.
SMS_SCRIPT(mcc_sms_play_extracted_media_volup) = {Task(TASK_SMS_EXTRACT_MEDIA_VOL, SMS_MEDIA_VOL_UP),
                                                  Transf(mcc_sms_extracted_melody_keys)};
// Down from 3 gives 2 and restarts the melody at that level; at 1 it plays on undisturbed.
SMS_SCRIPT(mcc_sms_play_extracted_media_voldown) = {Task(TASK_SMS_EXTRACT_MEDIA_VOL, SMS_MEDIA_VOL_DOWN),
                                                    Transf(mcc_sms_extracted_melody_keys)};

// Where it goes: a free slot, or (ten held) the one chosen to overwrite.
SMS_SCRIPT(mcc_sms_select_image_location) = {
    If(IF_MBOX_UNEXTRACT_OBJECT, 0, mcc_sms_disp_image),
    If(IF_MBOX_AVAIL_SAVE_IMAGE, 0, mcc_sms_media_location_list),
    Transf(mcc_sms_enter_new_name),
};
// IF_MBOX_AVAIL_SAVE_MELODY is true when the box holds exactly 10 melodies, that is when it is
// full, and then a slot to overwrite must be chosen. With fewer, the name is asked at once. The
// test for kind 0 is not needed here, as only kind 4 reaches the melody viewer.
SMS_SCRIPT(mcc_sms_select_melody_location) = {
    Task(TASK_SMS_MEDIA_SOUND, SMS_SOUND_STOP),
    If(IF_MBOX_AVAIL_SAVE_MELODY, 0, mcc_sms_media_location_list),
    Transf(mcc_sms_enter_new_name),
};
// The row chosen matters only for a full box: SaveMedia then turns ga_MboxDynSelectedIndex into a
// slot through the displayed list of melodies or images, and otherwise passes MBOX_SLOT_EMPTY.
SMS_SCRIPT(mcc_sms_media_location_list) = {Screen(MBOX_SCR_LOCATION, 1), Transf(mcc_sms_media_location_keys)};
// Back returns to the extracted object, not to the menu, and nothing has been saved at that point.
SMS_SCRIPT(mcc_sms_media_location_keys) = {
    WaitStart(),
    SMS_INTERRUPTS,
    OnUserKey(K_UP, mcc_sms_media_location_up),
    OnUserKey(K_DOWN, mcc_sms_media_location_down),
    OnUserKey(K_SELECT, mcc_sms_media_location_select),
    OnUserKey(K_INT, mcc_sms_media_location_select),
    OnUserKey(K_BACK, mcc_sms_disp_extract_media),
    OnUserKey(K_BACK_SOFT, mcc_sms_disp_extract_media),
    OnUserKey(K_END, mcc_sms_media_exit),
    Wait(0),
    Exit(),
};
SMS_SCRIPT(mcc_sms_media_location_up) = {Task(TASK_MBOX_LIST_MOVE, MBOX_MOVE_LOCATION_UP), Screen(MBOX_SCR_LOCATION),
                                         Transf(mcc_sms_media_location_keys)};
SMS_SCRIPT(mcc_sms_media_location_down) = {Task(TASK_MBOX_LIST_MOVE, MBOX_MOVE_LOCATION_DOWN),
                                           Screen(MBOX_SCR_LOCATION), Transf(mcc_sms_media_location_keys)};
// The wallpaper or a ring tone is not overwritten.
SMS_SCRIPT(mcc_sms_media_location_select) = {
    If(IF_MBOX_CHECK_OVERWRITE, 0, mcc_sms_enter_new_name),
    Transf(mcc_sms_media_location_in_use),
};
// The list has to be drawn again after the report because the key wait draws nothing; without the
// entry parameter, so that another line can be chosen from where the user was.
SMS_SCRIPT(mcc_sms_media_location_in_use) = {Report(TX_SMS_IN_USE, REPORT_WARNING), Screen(MBOX_SCR_LOCATION),
                                             Transf(mcc_sms_media_location_keys)};

// The name, checked, then the save.
SMS_SCRIPT(mcc_sms_enter_new_name) = {
    I(MCC_EBUF, 0),
    Edit(ED_MBOX_NAME, EDIT_KEYS, TX_MBOX_ENTER_NAME),
    TakeKey(),
    OnKey(K_END, mcc_sms_media_exit),
    OnKey(K_BACK, mcc_sms_disp_extract_media),
    OnKey(K_BACK_SOFT, mcc_sms_disp_extract_media),
    Transf(mcc_sms_save_cut_media_name),
};
// Both name checks come before the save, which makes neither of them itself. A name that is empty
// or only spaces is refused first; then one holding any of the listed characters, so "a/b" is
// refused for its slash. The last test only chooses the form of the save.
SMS_SCRIPT(mcc_sms_save_cut_media_name) = {
    If(IF_MBOX_CHECK_EMPTY_CHAR, 0, mcc_sms_save_media_empty_name),
    If(IF_MBOX_NOT_ALLOWED_CHAR, 0, mcc_sms_media_name_not_allowed),
    If(IF_MBOX_MELODY_OBJECT, 0, mcc_sms_save_media_req_imelody),
    Transf(mcc_sms_save_media_req_default),
};
SMS_SCRIPT(mcc_sms_save_media_empty_name) = {Report(TX_MBOX_ENTER_NAME, REPORT_WARNING),
                                             Transf(mcc_sms_enter_new_name)};
SMS_SCRIPT(mcc_sms_media_name_not_allowed) = {Report(TX_SMS_NOT_ALLOWED, REPORT_WARNING),
                                              Transf(mcc_sms_enter_new_name)};
// Takes everything but melodies. SaveMedia cuts the typed name to 36 characters before comparing
// and saving, so a name of 40 loses its last 4.
SMS_SCRIPT(mcc_sms_save_media_req_default) = {Task(TASK_SMS_MEDIA_SAVED_MODE), Transf(mcc_sms_save_media_req)};
// Every extracted melody is saved this way; the flag it sets is handed to Mbox_SaveMelody and has
// no part in saving an image.
SMS_SCRIPT(mcc_sms_save_media_req_imelody) = {Task(TASK_SMS_MEDIA_SAVED_MODE_FOR_I_MELODY),
                                              Transf(mcc_sms_save_media_req)};
// The order matters: on a name already used SaveMedia returns before it writes gv_AvailFile, which
// then still holds the result of an earlier save. Only once the name is known to be new does
// IF_MBOX_FILE_ERR speak of this save.
SMS_SCRIPT(mcc_sms_save_media_req) = {
    If(IF_SMS_CHECK_MEDIA_SAVED_NAME, 1, mcc_sms_cut_media_name_exist),
    If(IF_MBOX_FILE_ERR, 0, mcc_sms_media_save_failed),
    Transf(mcc_sms_cut_media_name_saved),
};
// Nothing was written, so only the name is asked again; the location list is not shown a second
// time.
SMS_SCRIPT(mcc_sms_cut_media_name_exist) = {Report(TX_MBOX_ALREADY_EXIST, REPORT_WARNING),
                                            Transf(mcc_sms_enter_new_name)};
SMS_SCRIPT(mcc_sms_media_save_failed) = {Report(TX_SMS_ERROR, REPORT_ERROR), Transf(mcc_sms_disp_extract_media)};
// Back to the same object, which is still the current one, so the user can step on and save others
// from the same message; a melody starts playing again.
SMS_SCRIPT(mcc_sms_cut_media_name_saved) = {Report(TX_SMS_SAVED), Transf(mcc_sms_disp_extract_media)};
