// The rows of the framework's multimedia long lists: the names and size
// texts of the picture, downloaded-sound and voice folders' files, and each
// row's list icon; the boxes' counts for the menus' values.
#include <cstdio>

#include "mms.h"
#include "mmsalert.h"  // mms3_62GetUsedSizeInKB
#include "mmsbox.h"    // gs_NumberInMsgBox
#include "mmshook.h"
#include "mmstask.h"   // gv_MmsPictureMaxData
#include "sms7media.h"  // gv_NbMMSMelody
#include "tfsapp.h"

namespace {
enum : u8 { ICON_VOICE = 24, ICON_IN_USE = 25, ICON_OTHER = 26 };

char a_MMSListName[MMS_LIST_NAME + 1];
char a_MMSListSize[16];

const char* Name(u16 vp_Folder, u32 vp_Count, u16 i) {
  if (i >= vp_Count) return nullptr;
  if (mmscommon0_35TFSGetAsciiFileName(static_cast<u8>(vp_Folder), i, a_MMSListName) != TFS_SUCCESS) return nullptr;
  a_MMSListName[MMS_LIST_NAME] = 0;
  return a_MMSListName;
}
const char* Size(u16 vp_Folder, u32 vp_Count, u16 i) {
  u32 vl_Bytes = 0;
  if (i >= vp_Count || mmscommon0_34TFSGetFileSize(static_cast<u8>(vp_Folder), i, &vl_Bytes) != TFS_SUCCESS)
    return nullptr;
  mms1_00SetFileSizeToSizeString(a_MMSListSize, vl_Bytes);
  return a_MMSListSize;
}
}  // namespace

void mms1_00SetFileSizeToSizeString(char* pp_Out, u32 vp_Bytes) {
  std::snprintf(pp_Out, sizeof a_MMSListSize, "%u %s", static_cast<unsigned>(mms3_62GetUsedSizeInKB(vp_Bytes)), "KB");
}

// The pictures' names come from the folder whose files the list counts (the
// current picture folder, the downloaded pictures unless a page's picture
// chose another), so that each name goes with its size.
const char* mms_GetImageListName(u16 i) { return Name(gv_ApplicationIdImage, gv_MmsPictureMaxData, i); }
const char* mms_GetImageListSize(u16 i) { return Size(gv_ApplicationIdImage, gv_MmsPictureMaxData, i); }
const char* mms_GetMelodyListName(u16 i) { return Name(MMS_FOLDER_SOUND, gv_NbMMSMelody, i); }
const char* mms_GetMelodyListSize(u16 i) { return Size(MMS_FOLDER_SOUND, gv_NbMMSMelody, i); }
const char* mms_GetVoiceListName(u16 i) { return Name(MMS_FOLDER_VOICE, gv_NbMMSVoice, i); }
const char* mms_GetVoiceListSize(u16 i) { return Size(MMS_FOLDER_VOICE, gv_NbMMSVoice, i); }

u8 mms_GetImageListIndex(u16 i) {
  const t_MmsEditPage* p = gp_MmsEditPage != nullptr ? gp_MmsEditPage->p_Page : nullptr;
  const bool vl_Page = p != nullptr && p->s_Picture.v_IsStored && p->s_Picture.v_ApplicationId == gv_ApplicationIdImage &&
                       p->s_Picture.v_ItemID == i;
  return vl_Page ? ICON_IN_USE : ICON_OTHER;
}
u8 mms_GetMelodyListIndex() { return ICON_OTHER; }
u8 mms_GetVoiceListIndex() { return ICON_VOICE; }

u32 mms_GetNumberInMsgBox(u8 vp_Box) {
  const t_MmsNumberOfMessage& n = gs_NumberInMsgBox;
  switch (vp_Box) {
    case 0: return n.v_NumberInInbox;
    case 1: return n.v_NumberInOutbox;
    case 2: return n.v_NumberInDraft;
    case 3: return n.v_NumberInMyfolder1;
    default: return 0;
  }
}
