// New-message alerts, status-bar indicators, look flags and message sizes
// of the MMS module.
#pragma once

#include "rtkgener.h"

enum : u8 { MMS_STATUS_FULL = 1, MMS_STATUS_UNREAD = 2, MMS_STATUS_RETRIEVING = 4, MMS_STATUS_SENDING = 8 };
enum : u32 { MMS_LOOK_FLAG_UNREAD = 0x100, MMS_LOOK_FLAG_FULL = 0x200 };

extern bool gv_MmsAlertInCallFlag;

// The space left for MMS (the file helpers' free space less what others
// keep) into gv_MmsAvailableSpace; TFS_MEMORY_FULL at 219,136 bytes or less.
extern s32 gv_MmsAvailableSpace;
s32 mms3_63MmsMemoryCheck();
// Alert items: the settings MMS_EEPROM_REPETITION, _ALERT_TYPE, _TONE.
// Bit 0 memory full, 1 unread messages, 2 a retrieval runs, 3 a send runs.
u8 mms3_97CheckMemoryStatus();
void mms3_95ControlIcon();
void mms3_96ControlLookFlag();
void mms3_116ControlMemoryFullIcon();
// One step of the alert (vp_Force 1: the vibration step timer's).
void mms3_93ControlAlert(u8 vp_Force);
void mms3_94ControlAlertRepetition(u8 vp_Start);
void mms3_91SaveAlertInfo(u8 vp_Item, u8 vp_Value);
void mms3_92ResetAlertParam();
void mms3_85FailBy2ndCall();
// The repetition timer's expiry.
void mms3_AlertRepeatTimerExpired();
// Bytes rounded up to kilobytes.
u16 mms3_62GetUsedSizeInKB(u32 vp_Bytes);

// A new notification's indication seen (vp_ByHand: a deferred one left for
// the user to fetch, with no error). The device layer frees the message's
// receiving entry right after sending that indication, so the reception
// check would find it idle and show nothing.
void mms3_NoteNotification(u32 vp_MessageId, bool vp_ByHand);
// The reception check of a new notification (condition 114): true when
// nothing is to be shown, the current message's receiving status being
// rejected or idle; a notification noted to be fetched by hand is shown.
// The note is used up by the check.
bool mms3_114CheckReception();

// ---- Memory --------------------------------------------------------------------------------------

// The file helpers' free-space check (7, memory full, at 219,136 bytes or
// less left for the applications); the space it found.
extern s32 gv_MmsAvailableSpace;
u8 mms3_75IsMemoryFull();
// Where the user came from when memory ran out (gv_MmsMemoryReturn).
enum : u8 {
  MMS_MEMORY_RETURN_MMS_MAIN = 0, MMS_MEMORY_RETURN_MSGBOX, MMS_MEMORY_RETURN_REPLY, MMS_MEMORY_RETURN_FORWARD,
  MMS_MEMORY_RETURN_RETRIEVE, MMS_MEMORY_RETURN_CUT_MEDIA, MMS_MEMORY_RETURN_MBOX_MMSSOUND,
  MMS_MEMORY_RETURN_MBOX_VOICE, MMS_MEMORY_RETURN_MBOX_IMAGES,
};
// The memory-full text for gv_MmsMemoryReturn into the edit buffer.
void mms3_64MmsMemoryFull();
struct t_MmsMemoryStatus {
  u32 v_InboxUsedMemory, v_OutboxUsedMemory, v_DraftUsedMemory, v_MyFolderUsedMemory, v_TemplateUsedMemory,
      v_AudioUsedMemory, v_MmsImageUsedMemory, v_MmsSoundUsedMemory, v_UserImageUsedMemory, v_UserSoundUsedMemory,
      v_UserWallpaperUsedMemory;
};
struct t_MmsMemoryStatusScreen {
  u8 v_CurrentPage, v_TotalPage;
  u32 v_TotalMemory, v_FreeMemory, v_TotalUsedMemory;
  t_MmsMemoryStatus s_DirUsedMemory;
};
extern t_MmsMemoryStatusScreen gs_MmsMemoryStatusScreen;
// The free space and the folders' and the wallpaper's sizes (bytes).
void mms3_72GetMemoryStatus();
