// The media box's and "Save media"'s conditions and actions, and the
// records they keep.
#pragma once

#include "lk5menu.h"  // gv_ImageListIndex, gv_MboxMelIndex: the lists' current entries
#include "mms.h"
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
};
enum : u16 {
  TASK_MBOX_SET_FLAG = 57, TASK_SMS_MEDIA_SAVED_MODE = 76, TASK_SMS_SAVE_SELECTED_INDEX = 82,
  TASK_SMS_RESET_MEDIA_REAL_INDEX = 116, TASK_SMS_EXTRACT_MEDIA_INCREASE_INDEX = 117,
  TASK_SMS_EXTRACT_MEDIA_DECREASE_INDEX = 118, TASK_SMS_EXTRACT_MEDIA_VOL_INIT = 120, TASK_SMS_EXTRACT_MEDIA_VOL = 121,
  TASK_MBOX_DELETE_SOUND_MEMORY_CHECK = 155, TASK_MBOX_SET_USER_DATA = 165, TASK_MBOX_CONTROL_MEMORY_FULL_ICON = 168,
  TASK_MBOX_FORBID_KEY = 181, TASK_MBOX_SET_WALLPAPER_MODE = 190, TAKS_MMS_DELETE_ALL_WAIT_TIMER = 211,
  TASK_SMS_MEDIA_SAVED_MODE_FOR_I_MELODY = 227,
};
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
extern u8 gv_NbImage, gv_NbMMSMelody, NbEmsPicture, NbEmsAnimation, NbEmsMelody, NbUsedImg, NbUsedMel;
extern u8 gv_MboxImgIndex, ga_MboxDynSelectedIndex, Flag_DeleteAll,
    gv_MelodyDeleteAllFlag, gv_AvailFile, gv_flagCheckAmrFileExist, gv_MboxUserData, gv_MboxWallpaperMode,
    gv_SmsObjectType, gv_selected_line;
extern char gv_MMSSoundFileName[SMS_MEDIA_NAME_MAX + 1];

// The media codes of the two hooks: false when the code is not one of them.
bool sms7_MediaIf(u16 vp_Code, u16 vp_Param, bool* pp_Answer);
bool sms7_MediaTask(u16 vp_Code, u16 vp_Param, u16 vp_Param2);
// A sound file of the downloaded-sounds folder that can be a ring tone.
bool sms7_AvailableRingtone(const char* pp_Name);
void sms7_ResetMedia();

// The media box's store (its own issue): whether a picture of this name
// exists, and the saves (false: nothing saved).
bool Mbox_ImageNameUsed(const char* pp_Name);
bool Mbox_SaveImage(const char* pp_Name, const u8* pp_Data, u32 vp_Length);
bool Mbox_SaveMelody(const char* pp_Name, const u8* pp_Data, u32 vp_Length, u8 vp_Kind);
