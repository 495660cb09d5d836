// The MMS lists' providers for the framework's long lists: the names and
// size texts of the picture, downloaded-sound and voice folders' files,
// null past the list or when the file system cannot answer, and the rows'
// marks.
#include <cstdio>
#include <cstring>

#include "mmsedit.h"
#include "mmsiconlist.h"
#include "sms7media.h"
#include "tfsapp.h"

// Answers the long lists' requests for one row at a time, by item index. Names and sizes are read
// from the file system on each call and returned in these two shared buffers, so a returned text
// holds only until the next request of the same kind. A name and a size can be held together, as
// they use separate buffers.
char a_MMSListName[MMS_LIST_TEXT], a_MMSListSize[MMS_LIST_TEXT];

namespace {
enum : u8 { MARK_VOICE = 24, MARK_ON = 25, MARK_OFF = 26 };

char* Name(u8 vp_Folder, u32 i, u32 vp_Count) {
  if (i >= vp_Count) return nullptr;
  char al_Name[TFS_ENTRY_NAME + 1] = {};
  if (mmscommon0_35TFSGetAsciiFileName(vp_Folder, i, al_Name) != TFS_SUCCESS) return nullptr;
  // Reads one byte more than fits, to notice a longer name, then steps back over UTF-8
  // continuation bytes so that no character is split.
  size_t n = strnlen(al_Name, MMS_LIST_NAME_MAX + 1);
  if (n > MMS_LIST_NAME_MAX) {
    n = MMS_LIST_NAME_MAX;
    while (n > 0 && (static_cast<u8>(al_Name[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(a_MMSListName, al_Name, n);
  a_MMSListName[n] = 0;
  return a_MMSListName;
}
char* Size(u8 vp_Folder, u32 i, u32 vp_Count) {
  u32 vl_Size = 0;
  // The index is checked first, so the file system is not asked about items past the list.
  if (i >= vp_Count || mmscommon0_34TFSGetFileSize(vp_Folder, i, &vl_Size) != TFS_SUCCESS) return nullptr;
  mms1_00SetFileSizeToSizeString(a_MMSListSize, sizeof a_MMSListSize, vl_Size);
  return a_MMSListSize;
}
u32 Pictures() { return gp_MmsPictureList->v_MmsListItemMaxNum; }
}  // namespace

char* mms_GetImageListName(u32 i) { return Name(MMS_FOLDER_IMAGE, i, Pictures()); }
char* mms_GetImageListSize(u32 i) { return Size(static_cast<u8>(gv_ApplicationIdImage), i, Pictures()); }
char* mms_GetMelodyListName(u32 i) { return Name(MMS_FOLDER_SOUND, i, gv_NbMMSMelody); }
char* mms_GetMelodyListSize(u32 i) { return Size(MMS_FOLDER_SOUND, i, gv_NbMMSMelody); }
char* mms_GetVoiceListName(u32 i) { return Name(MMS_FOLDER_VOICE, i, gv_NbMMSVoice); }
char* mms_GetVoiceListSize(u32 i) { return Size(MMS_FOLDER_VOICE, i, gv_NbMMSVoice); }

u8 mms_GetImageListIndex(u32 i) {
  const t_MmsEditPage* p = gp_MmsEditPage != nullptr ? gp_MmsEditPage->p_Page : nullptr;
  // The folder is compared as well as the item, because the same item number can occur in another
  // folder.
  return p != nullptr && p->s_Picture.v_IsStored && p->s_Picture.v_ApplicationId == gv_ApplicationIdImage &&
                 p->s_Picture.v_ItemID == i
             ? u8{MARK_ON}
             : u8{MARK_OFF};
}
u8 mms_GetMelodyListIndex() { return MARK_OFF; }
u8 mms_GetVoiceListIndex() { return MARK_VOICE; }
