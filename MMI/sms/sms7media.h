// The media box's and "Save media"'s conditions and actions, and the
// records they keep.
#pragma once

#include "lk5menu.h"  // gv_ImageListIndex, gv_MboxMelIndex: the lists' current entries
#include "mbox.h"
#include "mms.h"
#include "settings.h"  // gv_selected_line, gv_MMSSoundFileName
#include "sms7scr.h"

enum : u16 {
  IF_SMS_EXTRACT_OBJECT = 39, IF_COUNT_MEDIA = 53, IF_SMS_CHECK_MEDIA_SAVED_NAME = 101, IF_MBOX_DELETEALL_NOCHECK = 104,
  IF_MBOX_MELODY = 106, IF_MBOX_AVAIL_SAVE_IMAGE = 107, IF_MBOX_AVAIL_SAVE_MELODY = 108, IF_MBOX_CHECK_USED = 109,
  IF_MBOX_COUNT_EMS_PICTURE = 110, IF_MBOX_COUNT_EMS_ANIMATION = 111, IF_MBOX_UNEXTRACT_OBJECT = 114,
  IF_MBOX_MELODY_OBJECT = 115, IF_MBOX_USED = 116, IF_COUNT_NUMBER_IMAGE = 148, IF_COUNT_NUMBER_VOICE = 149,
  IF_COUNT_NUMBER_MYSOUND = 150, IF_COUNT_NUMBER_ALL_SOUND = 151, IF_MBOX_CHECK_USER_IMAGE = 152,
  IF_MBOX_EMS_AREA = 153, IF_MBOX_MMS_SOUND = 156, IF_MBOX_NOT_ALLOWED_CHAR = 160, IF_MBOX_SOUND_FIRST_EMPTY = 163,
  IF_MBOX_CHECK_EMPTY_CHAR = 164, IF_SMS_DELETE_MBOX_MELODY_SUCCESS = 171, IF_SMS_COUNT_MEDIA = 179,
  IF_SMS_NOT_AVAILABLE_RINGTONE = 187, IF_CHECK_MMSSOUND_FILE_EXIST = 188, IF_CHECK_AMR_FILE_EXIST = 189,
  IF_MBOX_FILE_ERR = 211,
  IF_COUNT_USER_OBJECT = 54, IF_MBOX_GET_NB_IMAGE = 102, IF_MBOX_GET_NB_MELODY = 103, IF_MBOX_CHECK_OVERWRITE = 113,
  IF_MBOX_CHECK_IMAGE_USED = 117, IF_MBOX_CHECK_SOUND_USED = 118, IF_MBOX_CHECK_MELODY_USED = 119,
  IF_MBOX_EMPTY_MEL = 120, IF_MBOX_IMELODY_MEL = 121, IF_MBOX_NOT_CHANGE = 122, IF_MBOX_EXIST_NAME = 123,
  IF_CHECK_MMSSOUND_NOT_CHANGE = 124, IF_CHECK_IMELODY_NOT_CHANGE = 125, IF_MBOX_IMELODY_EXIST = 126,
  IF_MBOX_EMS_IMAGE = 154, IF_MBOX_EMS_SOUND = 155, IF_MBOX_EMS_IMAGE_ANIMATION = 157, IF_MBOX_DELETED_ALL = 159,
  IF_MBOX_DIR_GET_NB_MELODY = 169, IF_MBOX_DIR_MGN_GET_NB_MELODY = 170, IF_MBOX_CHECK_IMAGE_INFO = 186,
  IF_MMS_SOUND_USED_AS_RINGTONE = 190, IF_MBOX_CHECK_IMAGE_SIZE_FOR_WALLPAPER = 191, IF_MBOX_DELETED_ALL_SOUND = 216,
};
enum : u16 {
  TASK_MBOX_SET_FLAG = 57, TASK_SMS_MEDIA_SAVED_MODE = 76, TASK_SMS_SAVE_SELECTED_INDEX = 82,
  TASK_SMS_RESET_MEDIA_REAL_INDEX = 116, TASK_SMS_EXTRACT_MEDIA_INCREASE_INDEX = 117,
  TASK_SMS_EXTRACT_MEDIA_DECREASE_INDEX = 118, TASK_SMS_EXTRACT_MEDIA_VOL_INIT = 120, TASK_SMS_EXTRACT_MEDIA_VOL = 121,
  TASK_MBOX_DELETE_SOUND_MEMORY_CHECK = 155, TASK_MBOX_SET_USER_DATA = 165, TASK_MBOX_CONTROL_MEMORY_FULL_ICON = 168,
  TASK_MBOX_FORBID_KEY = 181, TASK_MBOX_SET_WALLPAPER_MODE = 190, TAKS_MMS_DELETE_ALL_WAIT_TIMER = 211,
  TASK_SMS_MEDIA_SAVED_MODE_FOR_I_MELODY = 227,
  TASK_MBOX_INIT_MMS_IMAGE = 51, TASK_MBOX_INIT_MMS_SOUND = 52, TASK_MBOX_INIT_MMS_VOICE = 53,
  TASK_MBOX_DELETE_IMAGE = 58, TASK_MBOX_DELETE_MELODY = 59, TASK_MBOX_INSERT_NAME = 60, TASK_MBOX_CHANGE_NAME = 61,
  TASK_MBOX_DISP_MELODY = 62, TASK_MBOX_DISP_OBJ_LIST = 65, TASK_MBOX_PHB_IMAGE = 66, TASK_MBOX_COUNT_EMS_PICTURE = 67,
  TASK_MBOX_COUNT_EMS_ANIMATION = 68, TASK_MBOX_COUNT_EMS_MELODY = 69, TASK_MBOX_PALY_MELODY = 70,
  TASK_MBOX_SELECT_MELODY = 71, TASK_MBOX_INIT = 79, TASK_MBOX_DELETE_SOUND_CHECK = 153,
  TASK_MBOX_DELETE_ALL_IMAGE = 156, TASK_MBOX_DELETE_ALL_VOICE = 157, TASK_MBOX_DELETE_ALL_SOUND = 158,
  TASK_MBOX_DELETE_ALL_MYSOUND = 159, TASK_MBOX_SET_AS_WALLPAPER = 162, TASK_MBOX_SET_AS_RINGTONE = 163,
  TASK_MBOX_OPTION_SAVED = 164, TASK_MBOX_CHANGE_E2P_WALLPAPER_NAME = 167, TASK_MBOX_DISP_USERIMAGE_LIST = 169,
  TASK_ANI_GIF_CODEC_DEALLOC = 170, TASK_MMS_MBOX_REENTER_NEW_NAME = 205, TASK_MBOX_MMSSOUND_DELETE_FILE = 206,
  TASK_MBOX_MMSSOUND_RENAME_FILE = 207, TASK_MBOX_MMSSOUND_CHECK_FILE_EXIST = 208,
  TASK_MBOX_MMSSOUND_CHANGE_FILE_NAME = 209, TASK_MBOX_MMSSOUND_USED_AS_RINGTONE = 210, TASK_MBOX_PROPERTY_SCREEN = 160, TASK_MBOX_STOP_TIMER = 80,
  TASK_MBOX_MEM_STATUS = 161,
  TASK_MBOX_PLAY_MELODY = 72, TASK_MBOX_DISP_IMAGE = 73, TASK_SMS_EXTRACT_PLAY_MELODY = 119,
  TASK_SMS_PLAY_MY_MELODY = 74, TASK_SMS_DISP_MY_PICTURE = 77, TASK_SMS_DISP_MY_ANIMATION = 78, TASK_SMS_CRETE_LIST = 81,
};
// The module's own codes of the media-box screens: a screen drawn
// (TASK_MBOX_SCREEN with a MBOX_SCR_ variant, a question's text as second
// parameter) and a list line moved (TASK_MBOX_LIST_MOVE).
// TASK_MBOX_MELODY_AS_RINGTONE: the selected box melody as ring tone.
enum : u16 { TASK_MBOX_SCREEN = 242, TASK_MBOX_LIST_MOVE = 243, TASK_MBOX_MELODY_AS_RINGTONE = 244 };
// The media road's screens: the box's items of the extracted object's
// kind to choose the one overwritten (a full box), the extracted melody,
// the preset melodies.
enum : u16 { MBOX_SCR_IMAGES = 0, MBOX_SCR_SOUNDS = 1, MBOX_SCR_VIEW = 2, MBOX_SCR_QUESTION = 3,
             MBOX_SCR_PROPERTIES = 4, MBOX_SCR_LOCATION = 5, MBOX_SCR_EXTRACTED_MELODY = 6,
             MBOX_SCR_PRESET_MELODIES = 7, MBOX_SCR_MEMORY_STATUS = 8 };
enum : u16 { MBOX_MOVE_IMAGE_UP = 0, MBOX_MOVE_IMAGE_DOWN = 1, MBOX_MOVE_SOUND_UP = 2, MBOX_MOVE_SOUND_DOWN = 3,
             MBOX_MOVE_LOCATION_UP = 4, MBOX_MOVE_LOCATION_DOWN = 5, MBOX_MOVE_PRESET_UP = 6,
             MBOX_MOVE_PRESET_DOWN = 7 };
// The module's own codes of the media road: quiet mode is on; the last
// insertion into the message failed; an object inserted (by its source);
// the melody playing stopped, or quiet mode switched off.
enum : u16 { IF_SMS_QUIET_MODE = 260, IF_SMS_INSERT_FAILED = 261 };
// The selected image is a downloaded file over what a multimedia message
// takes (50 KB).
enum : u16 { IF_MBOX_IMAGE_TOO_LARGE_FOR_MMS = 262 };
enum : u32 { MBOX_MMS_IMAGE_MAX = 50 * 1024 };
enum : u16 { TASK_SMS_INSERT_OBJECT = 260, TASK_SMS_MEDIA_SOUND = 261 };
enum : u16 { SMS_INSERT_PRESET_OBJECT = 0, SMS_INSERT_MY_OBJECT = 1, SMS_INSERT_PRESET_MELODY = 2,
             SMS_INSERT_MY_MELODY = 3, SMS_INSERT_BOX_OBJECT = 4 };
enum : u16 { SMS_SOUND_STOP = 0, SMS_SOUND_QUIET_OFF = 1 };
// A predefined sound (or the box's melody in that slot) into the message
// being written; false when it was not built or the engine refused it.
bool sms7_InsertMelody(bool vp_Predefined, u8 vp_Index);
// A picture (kind 2) or animation (3) into the message being written, from
// its source: 0 the preset object shown (gv_SmsPresetObjectIndex; an
// animation 0-14 the standard one, 15-24 a small one), 1 the user's EMS
// object at gv_MboxEmsIndex, 2 the box's image list entry; false when it was
// not built or the engine refused it.
enum : u8 { SMS_SOURCE_PRESET = 0, SMS_SOURCE_EMS = 1, SMS_SOURCE_LIST = 2 };
bool sms7_InsertImage(u8 vp_Kind, u8 vp_Source);
// The media box's "Send": its picture or animation at the image list's
// entry, or its melody in that slot, built for the new message (false: it
// cannot be); the create event hands it to the engine (false: refused).
bool sms7_PrepareBoxObject(u8 vp_Kind, u8 vp_MelodySlot);
bool sms7_InsertPendingObject();
// The predefined sounds offered, the one chosen; the last insertion failed.
enum : u8 { SMS_PRESET_MELODIES = 10 };
extern u8 gv_SmsPresetMelodyIndex, gv_SmsInsertFailed;
// Texts of the media-box screens.
enum : u16 {
  TX_MBOX_MEDIA_BOX = 2680, TX_MBOX_IMAGES, TX_MBOX_SOUNDS, TX_MBOX_DELETE_ALL,
  // The image options, then the sound options.
  TX_MBOX_IMAGE_SEND, TX_MBOX_SET_WALLPAPER, TX_MBOX_IMAGE_RENAME, TX_MBOX_IMAGE_DELETE, TX_MBOX_IMAGE_PROPERTIES,
  TX_MBOX_SOUND_SEND, TX_MBOX_SET_RINGTONE, TX_MBOX_SOUND_RENAME, TX_MBOX_SOUND_DELETE, TX_MBOX_SOUND_PROPERTIES,
  TX_MBOX_OVERWRITE_Q, TX_MBOX_USED_WALLPAPER_Q, TX_MBOX_USED_RINGTONE_Q, TX_MBOX_USED_NOT_DELETED,
  TX_MBOX_EXCEPT_RINGTONE, TX_MBOX_FORMAT_NOT_SUPPORTED,
  TX_MBOX_WALLPAPER_Q = 2740, TX_MBOX_RINGTONE_Q, TX_MBOX_NOT_SUPPORTED,
  TX_MBOX_SELECT_CONTENT = 2991, TX_MBOX_MY_MELODIES = 2992,
  // The box's menu (its block), with the memory status last.
  TX_MBOX_MENU_IMAGES = 4000, TX_MBOX_MENU_SOUNDS, TX_MBOX_MENU_DELETE_ALL, TX_MBOX_MEMORY_STATUS,
  TX_MBOX_MMS_MAX_50KB = 3282,
  // The media road's menus (each its block), reports and lists.
  TX_SMS_ADD_PICTURE = 3040, TX_SMS_ADD_ANIMATION, TX_SMS_ADD_MELODY, TX_SMS_PRESET_PICTURE, TX_SMS_MY_PICTURE,
  TX_SMS_PRESET_ANIMATION, TX_SMS_MY_ANIMATION, TX_SMS_PRESET_MELODY, TX_SMS_MY_MELODY, TX_SMS_CANT_INSERT,
  TX_SMS_QUIET_OFF_Q, TX_SMS_QUIET_ON, TX_SMS_NO_MEDIA, TX_SMS_CANT_EXTRACT, TX_SMS_IMAGE_LOCATION,
  TX_SMS_MELODY_LOCATION, TX_SMS_MELODY_OBJECT, TX_SMS_SOUND, TX_SMS_IN_USE,
  TX_MBOX_RENAME = TX_MBOX_IMAGE_RENAME, TX_MBOX_PROPERTIES = TX_MBOX_IMAGE_PROPERTIES,
  TX_MBOX_CHANGED = 878, TX_MBOX_ALREADY_EXIST = 2357, TX_MBOX_ENTER_NAME = 2710, TX_MBOX_NOT_AVAILABLE = 2754,
};
// What the media-box screens last drew (list lines, a question, properties).
extern char gv_MboxScreenText[512];
// The viewer's title and counter as last drawn.
extern t_MboxView gs_MboxView;

// Kinds of extracted objects (the first byte of their data).
enum : u8 { SMS_MEDIA_NONE = 0, SMS_MEDIA_PICTURE = 2, SMS_MEDIA_ANIMATION = 3, SMS_MEDIA_MELODY = 4,
            SMS_MEDIA_SKIP_1 = 8, SMS_MEDIA_SKIP_2 = 9 };
enum : u8 { SMS_MEDIA_LEVEL_MAX = 5, SMS_MEDIA_USER_MAX = 10, SMS_FOLDER_SOUNDS = 18 };
enum : u16 { SMS_MEDIA_VOL_UP = 0x10, SMS_MEDIA_VOL_DOWN = 0x20, SMS_BLOCK_RINGTONE = 0x0F01 };
enum : u16 { SMS_MEDIA_NAME_MAX = 44, SMS_MEDIA_TYPED_MAX = 44, SMS_MEDIA_SAVE_NAME_MAX = 36 };

extern t_sms_ExtractedMedia gv_ExtractAllMedia;
extern u8 ObjectType, gv_ExtractedObjectCurrentIndex, gv_ExtractedObjectRealIndex, gv_ExtractedMelodyLevel,
    gs_extract_media_from_sms, cmp_nameresult;
// gv_NbMelody, gv_NbMMSImage, gv_NbMMSVoice: mms.h.
// The media box's counts and selection (the media box defines them).
extern u8 gv_NbImage, NbEmsPicture, NbEmsAnimation, NbEmsMelody, gv_MboxImgIndex, gv_MboxWallpaperMode;
extern u8 gv_NbMMSMelody, NbUsedImg, NbUsedMel;
extern u8 ga_MboxDynSelectedIndex, Flag_DeleteAll, gv_MelodyDeleteAllFlag, gv_AvailFile, gv_flagCheckAmrFileExist,
    gv_MboxUserData, gv_SmsObjectType;
extern u8 gv_MelodyDeleteAllIndex, gv_MelodyIndex, gv_MelodyIndex2, gv_flagNotInitNameEditBuffer;
extern char gv_MMSSoundFileExt[8], ga_MboxReenterName[33];
// The ring-tone file names of line 1 and line 2 as the sound list found them.
extern char ga_MboxRingName[2][45];
// The bars of a viewer over the picture drawn into gs_MboxView: its title
// between the arrows, the left soft key, "Back" and the counter between.
void sms7_ViewBars(u16 vp_Left);
// The property screen's texts (code 160).
extern t_MboxPropertyScreen gs_MboxProperty;

// The media codes of the two hooks: false when the code is not one of them.
bool sms7_MediaIf(u16 vp_Code, u16 vp_Param, bool* pp_Answer);
bool sms7_MediaTask(u16 vp_Code, u16 vp_Param, u16 vp_Param2);
// A sound file of the downloaded-sounds folder that can be a ring tone.
bool sms7_AvailableRingtone(const char* pp_Name);
void sms7_ResetMedia();
// The codes that work on the media box's lists, files and names.
bool sms7_MboxIf(u16 vp_Code, u16 vp_Param, bool* pp_Answer);
bool sms7_MboxTask(u16 vp_Code, u16 vp_Param, u16 vp_Param2);
