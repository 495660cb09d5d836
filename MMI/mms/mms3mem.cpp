// MMS module: the memory-full check of the file helpers' free space, its
// text, and the figures of the memory-status screen.
#include <cstdio>
#include <cstring>

#include "look.h"
#include "mmsalert.h"
#include "mmsedit.h"
#include "tfsapp.h"

// Works out how much room is left for messages and what uses it. mms3_63MmsMemoryCheck is the
// base: it leaves the free size in gv_MmsAvailableSpace and returns a status, which
// mms3_75IsMemoryFull narrows to yes or no and mms3_72GetMemoryStatus passes over in favour of the
// number. mms3_64MmsMemoryFull measures nothing; it words the warning from gv_MmsMemoryReturn,
// which must be set before.
t_MmsMemoryStatusScreen gs_MmsMemoryStatusScreen;
s32 gv_MmsAvailableSpace;

namespace {
enum : u16 { TX_MEMORY_FULL = 3238, TX_CANNOT = 3239, TX_RETRIEVE = 3240, TX_WRITE = 3721, TX_SEND = 3722,
             TX_SAVE = 3723 };
const char* T(u16 vp_Text) {
  const char* t = lk_get_text(vp_Text);
  return t != nullptr ? t : "";
}
// The wallpaper the idle screen shows.
constexpr char k_Wallpaper[] = "/app/images/idle/wpaper.ani";
}  // namespace

// A volume that cannot tell its free space (no answer, or figures it marks
// not valid) answers an error, not "memory full".
TFS_ERROR mms3_63MmsMemoryCheck() {
  const TFS_ERROR vl_Volume = mmscommon0_6TFSGetVolStat();
  if (vl_Volume != TFS_SUCCESS || (gs_TFFSVolInfo.s_Info & 1) == 0) {
    gv_MmsAvailableSpace = 0;
    // A volume that answered but lacks the valid bit has a success status, so a general error is
    // returned in its place.
    return vl_Volume != TFS_SUCCESS ? vl_Volume : TFS_ERROR_ANY;
  }
  return mmscommon0_8TFSGetFreeSize(&gv_MmsAvailableSpace);
}

u8 mms3_75IsMemoryFull() { return mms3_63MmsMemoryCheck() == TFS_MEMORY_FULL ? 1 : 0; }

void mms3_64MmsMemoryFull() {
  // Stays 0 for an origin not listed below; the text is then the memory-full line alone, without
  // the "cannot" line.
  u16 vl_Verb = 0;
  switch (gv_MmsMemoryReturn) {
    case MMS_MEMORY_RETURN_MMS_MAIN:
    case MMS_MEMORY_RETURN_MBOX_MMSSOUND:
    case MMS_MEMORY_RETURN_MBOX_VOICE:
    case MMS_MEMORY_RETURN_MBOX_IMAGES: vl_Verb = TX_WRITE; break;
    case MMS_MEMORY_RETURN_REPLY:
    case MMS_MEMORY_RETURN_FORWARD: vl_Verb = TX_SEND; break;
    case MMS_MEMORY_RETURN_RETRIEVE: vl_Verb = TX_RETRIEVE; break;
    case MMS_MEMORY_RETURN_CUT_MEDIA: vl_Verb = TX_SAVE; break;
    default: break;
  }
  char al_Text[96];
  if (vl_Verb != 0)
    std::snprintf(al_Text, sizeof al_Text, "%s\n%s %s", T(TX_MEMORY_FULL), T(TX_CANNOT), T(vl_Verb));
  else
    std::snprintf(al_Text, sizeof al_Text, "%s", T(TX_MEMORY_FULL));
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(al_Text);
}

void mms3_72GetMemoryStatus() {
  t_MmsMemoryStatusScreen& m = gs_MmsMemoryStatusScreen;
  gs_MmsFileInfo.v_Size = 0;
  mms3_63MmsMemoryCheck();
  const s32 vl_Free = gv_MmsAvailableSpace;
  m.v_FreeMemory = vl_Free > 0 ? static_cast<u32>(vl_Free) : 0;
  // Paired by index with ka_Dirs below: both hold ten items and must keep the same order.
  u32* const ka_Fields[] = {&m.s_DirUsedMemory.v_InboxUsedMemory,     &m.s_DirUsedMemory.v_OutboxUsedMemory,
                            &m.s_DirUsedMemory.v_DraftUsedMemory,     &m.s_DirUsedMemory.v_MyFolderUsedMemory,
                            &m.s_DirUsedMemory.v_TemplateUsedMemory,  &m.s_DirUsedMemory.v_AudioUsedMemory,
                            &m.s_DirUsedMemory.v_MmsImageUsedMemory,  &m.s_DirUsedMemory.v_MmsSoundUsedMemory,
                            &m.s_DirUsedMemory.v_UserImageUsedMemory, &m.s_DirUsedMemory.v_UserSoundUsedMemory};
  constexpr u8 ka_Dirs[] = {DIR_MMS_INBOX,    DIR_MMS_OUTBOX,   DIR_MMS_DRAFT,    DIR_MMS_MYFOLDER,
                            DIR_MMS_TEMPLATE, DIR_MMS_VOICE,    DIR_MMS_MMSIMAGE, DIR_MMS_MMSSOUND,
                            FM_DN_USER_IMAGES, FM_DN_USER_SOUNDS};
  m.v_TotalUsedMemory = 0;
  // sizeof gives the number of directories only because the elements are one byte wide.
  for (size_t i = 0; i < sizeof ka_Dirs; ++i) {
    s32 vl_Size = 0, vl_Total = 0;
    // A failed or negative size counts as 0; cast to u32, -1 would add 4294967295 to the total.
    if (mmscommon0_37TFSGetDirSize(ka_Dirs[i], &vl_Size, &vl_Total) != TFS_SUCCESS || vl_Size < 0) vl_Size = 0;
    *ka_Fields[i] = static_cast<u32>(vl_Size);
    m.v_TotalUsedMemory += *ka_Fields[i];
  }
  s32 vl_Wallpaper = 0;
  // The wallpaper is a single file, measured by its path and added after the directories.
  if (TFFS_FGetSize(k_Wallpaper, &vl_Wallpaper) < 0 || vl_Wallpaper < 0) vl_Wallpaper = 0;
  m.s_DirUsedMemory.v_UserWallpaperUsedMemory = static_cast<u32>(vl_Wallpaper);
  m.v_TotalUsedMemory += m.s_DirUsedMemory.v_UserWallpaperUsedMemory;
}
