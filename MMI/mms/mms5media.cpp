// MMS module: what a received message gives to reuse (its pictures and
// sounds saved, its numbers, e-mail addresses and URLs cut), the user's
// melodies as a page's sound, the DRM refusals and the privacy gates, and
// the memory status. Actions first, then their scripts.
#include <cstdio>
#include <cstring>

#include "lk5menu.h"
#include "look.h"
#include "mms.h"
#include "mmsalert.h"
#include "mmscut.h"
#include "mmsdal.h"  // GetFileExtName
#include "mmsedit.h"
#include "mmsscr.h"
#include "mmstask.h"
#include "mmstext.h"
#include "phonebook.h"  // ga_CutAdrsSMPBEmail
#include "settings.h"   // gv_MMSSoundFileName
#include "sms.h"      // UserMelodyList
#include "lk8screen.h"  // gv_sms_extract_email
#include "sms7media.h"  // gv_NbMMSMelody
#include "tfsapp.h"

namespace {

void Trace(const char* pp_Text) { mms18_208S2M_Trace(static_cast<u16>(std::strlen(pp_Text)), pp_Text); }
char* T(u16 vp_Text) { return lk_get_text(vp_Text); }
void PutEditBuffer(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_Text);
}
void Add(u16 vp_Row, const char* pp_Text) { AddList(&DspList, vp_Row, LK_ADD_TEXT, const_cast<char*>(pp_Text), 0); }
u8 Count(u8 vp_Count) { return vp_Count < MMS_CUT_MAX ? vp_Count : u8{MMS_CUT_MAX}; }

// ---------------------------------------------------------------- memory status

void MemoryStatus(u16 a3, u16 a4) {
  switch (a3) {
    case 0: mms3_64MmsMemoryFull(); return;
    case 1: gv_MmsMemoryReturn = static_cast<u8>(a4); return;
    case 2: {
      mms3_72GetMemoryStatus();
      char al_Text[80];
      std::snprintf(al_Text, sizeof al_Text, "TASK_MMS_MEMORY_STATUS : free = %lu, used = %lu",
                    static_cast<unsigned long>(gs_MmsMemoryStatusScreen.v_FreeMemory),
                    static_cast<unsigned long>(gs_MmsMemoryStatusScreen.v_TotalUsedMemory));
      Trace(al_Text);
      return;
    }
    case 3:
      gs_MmsMemoryStatusScreen = {};
      gs_MmsMemoryStatusScreen.v_CurrentPage = 1;
      gs_MmsMemoryStatusScreen.v_TotalPage = 1;
      gv_MmsMemoryStatusReturn = static_cast<u8>(a4);
      return;
    case 4:
      if (a4 == 0) mms1_2DisplayMsgMemoryStatus();
      return;
    default: return;
  }
}

// ---------------------------------------------------------------- cut addresses

const t_MmsCutAddress& Cut() { return gs_CutAddress; }

// The list of numbers, then e-mail addresses, then URLs.
void CutAddressList(u8 vp_Style) {
  const u8 n = Count(Cut().v_NumberOfENumber), e = Count(Cut().v_NumberOfEMail), u = Count(Cut().v_NumberOfEUrl);
  const u8 vl_Rows = static_cast<u8>(n + e + u);
  if (vl_Rows == 0 || !CreateList(&DspList, vp_Style, vl_Rows, 0)) return;
  u16 r = 0;
  for (u8 i = 0; i < n; ++i) Add(r++, Cut().a_ENumber[i]);
  for (u8 i = 0; i < e; ++i) Add(r++, Cut().a_EMail[i]);
  for (u8 i = 0; i < u; ++i) Add(r++, Cut().a_EUrl[i]);
}

// A position of that list: its kind (0 number, 1 e-mail, 2 URL) and index.
void CutAddressAt(u16 vp_Position) {
  const u8 n = Count(Cut().v_NumberOfENumber), e = Count(Cut().v_NumberOfEMail);
  u16 p = vp_Position;
  u8 vl_Location = 0;
  if (p >= n) {
    p = static_cast<u16>(p - n), vl_Location = 1;
    if (p >= e) p = static_cast<u16>(p - e), vl_Location = 2;
  }
  gv_MmsCutAddressLocation = vl_Location;
  gs_CutAddress.v_CurrentEIndex = static_cast<u8>(p < MMS_CUT_MAX ? p : 0);
}

const char* CurrentNumber() {
  const u8 i = Cut().v_CurrentEIndex;
  return i < Count(Cut().v_NumberOfENumber) ? Cut().a_ENumber[i] : "";
}

void CutAddressOptions(u8 vp_Style) {
  static constexpr u16 ka_Options[3][2] = {{TX_MMS_SEND_MMS, TX_MMS_PASTE},
                                           {TX_MMS_SEND_MMS, TX_MMS_SAVE_PHONEBOOK},
                                           {TX_MMS_GO_TO, TX_MMS_SAVE_URL}};
  if (!CreateList(&DspList, vp_Style, 2, 1)) return;
  const u8 l = gv_MmsCutAddressLocation < 3 ? gv_MmsCutAddressLocation : 0;
  Add(0, T(ka_Options[l][0]));
  Add(1, T(ka_Options[l][1]));
}

// a3 0: the number into the edit buffer; 1: the e-mail address into the
// phonebook's e-mail field; 2: the URL into the URL buffer, "http://" in
// front unless it has a scheme. Nothing is cut: what does not fit is not
// taken.
void InsertCutAddress(u16 a3) {
  const u8 i = Cut().v_CurrentEIndex;
  switch (a3) {
    case 0: PutEditBuffer(CurrentNumber()); return;
    case 1: {
      const char* e = i < Count(Cut().v_NumberOfEMail) ? Cut().a_EMail[i] : "";
      if (gv_sms_extract_email != 0) {
        e = ga_CutAdrsSMPBEmail;
        gv_sms_extract_email = 0;
      }
      if (std::strlen(e) > MMS_CUT_EMAIL_LEN) {
        Trace("TASK_MMS_INSERT_CUT_ADDRESS : e-mail address too long");
        return;
      }
      if (e != ga_CutAdrsSMPBEmail) std::snprintf(ga_CutAdrsSMPBEmail, sizeof ga_CutAdrsSMPBEmail, "%s", e);
      return;
    }
    case 2: {
      const char* u = i < Count(Cut().v_NumberOfEUrl) ? Cut().a_EUrl[i] : "";
      const bool vl_Scheme = strncasecmp(u, "http://", 7) == 0 || strncasecmp(u, "https://", 8) == 0;
      const size_t n = std::strlen(u);
      if (vl_Scheme ? n > MMS_CUT_URL_LEN : n > MMS_CUT_URL_LEN - 7) {
        Trace("TASK_MMS_INSERT_CUT_ADDRESS : URL too long");
        ga_MmsCutURL[0] = 0;
        return;
      }
      std::snprintf(ga_MmsCutURL, sizeof ga_MmsCutURL, "%s%s", vl_Scheme ? "" : "http://", u);
      return;
    }
    default: return;
  }
}

// ---------------------------------------------------------------- saved media

// "Picture" or "Sound" over the message's pictures or sounds.
void SavedMediaList(u8 vp_Style) {
  const bool vl_Picture = gv_MmsMediaType == 1;
  const u8 n = Count(vl_Picture ? gs_CutMedia.v_NumberOfPicture : gs_CutMedia.v_NumberOfSound);
  Reg_Draw_Title(T(vl_Picture ? u16{TX_MMS_PICTURE} : u16{TX_MMS_SOUND}), 0, 1);
  if (n == 0 || !CreateList(&DspList, vp_Style, n, 0)) return;
  for (u8 i = 0; i < n; ++i) Add(i, vl_Picture ? gs_CutMedia.a_PictureName[i] : gs_CutMedia.a_SoundName[i]);
}

const char* MediaName() {
  const u8 i = gs_CutMedia.v_CurrentIndex % MMS_CUT_MAX;
  return gv_MmsMediaType == 1 ? gs_CutMedia.a_PictureName[i] : gs_CutMedia.a_SoundName[i];
}

// a3 1: the typed name with the media's extension becomes the name to save
// under; a3 2: the media's name without its extension into the edit buffer.
void MediaRename(u16 a3) {
  char al_Base[MMS_CUT_NAME] = {}, al_Ext[8] = {};
  mms1_00Extract_FileName_N_Extension_From_FileString(MediaName(), al_Base, sizeof al_Base, al_Ext, sizeof al_Ext);
  if (a3 == 2) {
    char al_Cut[37];
    mms1_CopyCut(al_Cut, al_Base, sizeof al_Cut - 1);
    PutEditBuffer(al_Cut);
    return;
  }
  if (a3 != 1) return;
  const char* pl_Typed = lk3_3ReadEditBuffer();
  if (pl_Typed == nullptr || pl_Typed[0] == 0) return;
  if (al_Ext[0] == 0) {
    const u16 t = gv_MmsMediaType == 1 ? gs_CutMedia.a_PictureObjectType[gs_CutMedia.v_CurrentIndex % MMS_CUT_MAX]
                                        : gs_CutMedia.a_SoundObjectType[gs_CutMedia.v_CurrentIndex % MMS_CUT_MAX];
    char al_Type[16] = {};
    const size_t n = GetFileExtName(static_cast<Q7_E_OBJECT_TYPE>(t), al_Type) != 0 ? strnlen(al_Type, sizeof al_Type) : 0;
    if (n < sizeof al_Ext) std::memcpy(al_Ext, al_Type, n);  // al_Ext stays terminated
  }
  const size_t vl_Room = sizeof gs_CutMedia.a_ChangedName;
  if (std::strlen(pl_Typed) + 1 + std::strlen(al_Ext) + 1 > vl_Room) {
    Trace("TASK_MMS_MEDIA_RENAME : name too long");
    return;
  }
  std::snprintf(gs_CutMedia.a_ChangedName, vl_Room, al_Ext[0] != 0 ? "%s.%s" : "%s%s", pl_Typed, al_Ext);
  gs_CutMedia.v_IsChangedName = true;
}

// A page's stored sound leaves it (the engine's object and its bytes).
void ReplaceSound(t_MmsEditPage* pp_Page) {
  if (!pp_Page->s_Sound.v_IsStored) return;
  mms2_9MapiMmsctrDalPostMsg(V3_EBNX_DeleteObject, 2, 0, nullptr);
  u32& s = gp_MmsEditPage->v_SizeOfMsg;
  s = s > pp_Page->s_Sound.v_Size ? s - pp_Page->s_Sound.v_Size : 0;
}

// ---------------------------------------------------------------- the user's melodies

// The filled entries of the media box's melody list, in order.
u8 UserMelodies(u8* pp_Slots) {
  u8 n = 0;
  for (u8 s = 0; s < MBOX_MELODY_SLOTS; ++s)
    if (UserMelodyList[s].Used != 0 && UserMelodyList[s].flash_index != MBOX_SLOT_EMPTY && UserMelodyList[s].name[0] != 0)
      pp_Slots[n++] = s;
  return n;
}

char ga_MelodyRows[MBOX_MELODY_SLOTS][sizeof UserMelodyList[0].name + 1];
void UserMelodyRows() {
  u8 al_Slots[MBOX_MELODY_SLOTS];
  const u8 n = UserMelodies(al_Slots);
  if (DspList.pList != nullptr) List_Destroy(&DspList);
  if (n == 0 || !CreateList(&DspList, KCP_LISTINDEX_NUMBER, n, 0)) return;
  for (u8 i = 0; i < n; ++i) {
    std::snprintf(ga_MelodyRows[i], sizeof ga_MelodyRows[i], "%.*s", static_cast<int>(sizeof UserMelodyList[0].name),
                  UserMelodyList[al_Slots[i]].name);
    Add(i, ga_MelodyRows[i]);
  }
}

// The file helpers' folder of a path's first vp_Length characters.
int FolderOf(const char* pp_Path, size_t vp_Length) {
  for (int d = 0; d < MAX_NUM_DIRS; ++d)
    if (TFS3FsDirs[d] != nullptr && std::strlen(TFS3FsDirs[d]) == vp_Length &&
        std::strncmp(TFS3FsDirs[d], pp_Path, vp_Length) == 0)
      return d;
  return -1;
}

// The melody at the remembered position: its file copied into the
// temporary folder under its own name plus ".imy", then the page's sound.
void UserMelodySet() {
  t_MmsEditPage* p = gp_MmsEditPage != nullptr ? gp_MmsEditPage->p_Page : nullptr;
  u8 al_Slots[MBOX_MELODY_SLOTS];
  const u8 n = UserMelodies(al_Slots);
  const u16 i = gv_MmsMelodyFileIndex;
  if (p == nullptr || i >= n) return;
  const u8 vl_Slot = UserMelodyList[al_Slots[i]].flash_index;
  const char* pl_File = vl_Slot < MBOX_MELODY_SLOTS ? TFS3FsFiles[FM_FN_USER_MELODY_START + vl_Slot] : nullptr;
  const char* pl_Name = pl_File != nullptr ? std::strrchr(pl_File, '/') : nullptr;
  const int vl_Folder = pl_Name != nullptr ? FolderOf(pl_File, static_cast<size_t>(pl_Name - pl_File)) : -1;
  char al_New[TFS_ENTRY_NAME] = {};
  u32 vl_Length = 0;
  if (vl_Folder < 0 || !mms0_21CopyMelodyToTemp(static_cast<u16>(vl_Folder), pl_Name + 1, al_New, &vl_Length)) {
    Trace("TASK_MMS_ITEM_SET_DATA : the melody cannot be copied");
    return;
  }
  ReplaceSound(p);
  gv_ApplicationIdSound = MMS_FOLDER_TEMP;
  std::snprintf(gv_MMSSoundFileName, sizeof gv_MMSSoundFileName, "%s", al_New);
  p->s_Sound = {};
  p->s_Sound.v_IsStored = true;
  p->s_Sound.v_ItemID = 1;
  p->s_Sound.v_ApplicationId = MMS_FOLDER_TEMP;
  p->s_Sound.v_Size = vl_Length;
  std::snprintf(p->s_Sound.a_Title, sizeof p->s_Sound.a_Title, "%s", al_New);
  gp_MmsEditPage->v_SizeOfMsg += vl_Length;
  mms2_73MapiMmsctrEVInsertSoundObjectByNameReq(p->s_Sound.a_Title);
}

// The sound folders: the downloaded sounds, the user's melodies, the voice
// clips.
void SoundFolders(u8 vp_Style) {
  if (!CreateList(&DspList, vp_Style, 3, 1)) return;
  Add(0, T(TX_MMS_DOWNLOADED_SOUNDS));
  Add(1, T(TX_MMS_USER_MELODIES));
  Add(2, T(TX_MMS_VOICE_CLIPS));
}

// ---------------------------------------------------------------- the voice clips

// The voice clip at a position of the list: its name for the page.
void VoiceName(u16 vp_Position) {
  char al_Name[TFS_ENTRY_NAME] = {};
  if (mmscommon0_35TFSGetAsciiFileName(MMS_FOLDER_VOICE, vp_Position, al_Name) != TFS_SUCCESS) al_Name[0] = 0;
  al_Name[TFS_ENTRY_NAME - 1] = 0;
  if (std::strlen(al_Name) >= sizeof gv_MMSSoundFileName) al_Name[0] = 0;  // a name the field cannot hold
  std::memcpy(gv_MMSSoundFileName, al_Name, std::strlen(al_Name) + 1);
}

void ReadVoiceTable() {
  gv_NbMMSVoice = 0;
  const TFS_ERROR vl_Status = mmscommon0_32TFSReadDir(MMS_FOLDER_VOICE, 1);
  if (vl_Status != TFS_SUCCESS) {
    mmscommon0_20TFSErrManagement(vl_Status);
    return;
  }
  const u32 n = mmscommon0_42TFSGetNumOfFiles(MMS_FOLDER_VOICE);
  gv_NbMMSVoice = static_cast<u16>(n < 255 ? n : 255);
}

void VoiceRows(u8 vp_Style) {
  const u8 n = static_cast<u8>(gv_NbMMSVoice < 255 ? gv_NbMMSVoice : 255);
  if (n == 0 || !CreateList(&DspList, vp_Style, n, 0)) return;
  char al_Name[TFS_ENTRY_NAME];
  for (u16 i = 0; i < n; ++i) {
    if (mmscommon0_35TFSGetAsciiFileName(MMS_FOLDER_VOICE, i, al_Name) != TFS_SUCCESS) al_Name[0] = 0;
    al_Name[TFS_ENTRY_NAME - 1] = 0;
    Add(i, al_Name);
  }
}

// The voice clip chosen (its name kept by the list's position) as the
// page's sound, the page lasting as long as the clip.
void VoiceSet() {
  t_MmsEditPage* p = gp_MmsEditPage != nullptr ? gp_MmsEditPage->p_Page : nullptr;
  if (p == nullptr || gv_MMSSoundFileName[0] == 0) return;
  u16 al_Wide[TFS_ENTRY_NAME] = {};
  for (u32 i = 0; i + 1 < TFS_ENTRY_NAME && gv_MMSSoundFileName[i] != 0; ++i)
    al_Wide[i] = static_cast<u8>(gv_MMSSoundFileName[i]);
  s32 vl_Size = 0;
  if (mmscommon0_7TFSGetFileSize(MMS_FOLDER_VOICE, al_Wide, &vl_Size) != TFS_SUCCESS || vl_Size < 0) {
    Trace("TASK_MMS_ITEM_SET_DATA : no such voice clip");
    return;
  }
  ReplaceSound(p);
  gv_ApplicationIdSound = MMS_FOLDER_VOICE;
  p->s_Sound = {};
  p->s_Sound.v_IsStored = true;
  p->s_Sound.v_ItemID = 1;
  p->s_Sound.v_ApplicationId = MMS_FOLDER_VOICE;
  p->s_Sound.v_Size = static_cast<u32>(vl_Size);
  std::snprintf(p->s_Sound.a_Title, sizeof p->s_Sound.a_Title, "%s", gv_MMSSoundFileName);
  p->s_Sound.v_Duration = mms3_241GetSoundDuration(MMS_FOLDER_VOICE, p->s_Sound.a_Title, p->s_Sound.v_Size);
  mms3_242SetPageDurationUpdate(p->s_Sound.v_Duration);
  gp_MmsEditPage->v_SizeOfMsg += p->s_Sound.v_Size;
  mms2_73MapiMmsctrEVInsertSoundObjectByNameReq(p->s_Sound.a_Title);
}

}  // namespace

bool mms5_6MediaTask(u16 vp_Code, u16 a3, u16 a4) {
  switch (vp_Code) {
    case TASK_MMS_MEMORY_STATUS: MemoryStatus(a3, a4); return true;
    case TASK_MMS_INSERT_CUT_ADDRESS:
      if (a4 == 1) InsertCutAddress(a3);
      return true;
    case TASK_MMS_INSERT_CUT_ADDRESS_SEND: PutEditBuffer(CurrentNumber()); return true;
    case TASK_MMS_MEDIA_MODE:
      if (a4 != 1) return true;
      if (a3 == 0) mms3_67ExtractableMediaSetAsWallpaper();
      else if (a3 == 1) mms3_68ExtractableMediaSetAsRingtone();
      else if (a3 == 2 && gv_MmsMediaType == 1) mms3_69ExtractableMediaSavePicture();
      else if (a3 == 2) mms3_70ExtractableMediaSaveSound();
      return true;
    case TASK_MMS_MEDIA_TYPE:
      if (a3 == 1) gv_MmsMediaType = static_cast<u8>(a4);
      return true;
    case TASK_MMS_MEDIA_RENAME: MediaRename(a3); return true;
    case TASK_MMS_MEDIA_SOUND: mms3_71ExtractableMediaPlaySound(); return true;
    case TASK_MMS_MEDIA_DISP_SCREEN: mms1_9MediaScreen(); return true;
    case TASK_MMS_MEDIA_STOP_GIF_TIMER:
      gv_MmsMsgStatus = static_cast<u8>(gv_MmsMsgStatus & ~0x8);
      if (gv_MmsAnimatedGif.v_Started) {
        mms1_47StopAnimatedGif();
        mms3_121ImageCodecDealloc(9);  // the GIF decoder's data
      }
      return true;
    case TASK_MMS_ICON_LIST_MENU:
      if (a3 == MMS_ICON_VOICE) {
        if (a4 == 0) ReadVoiceTable();
        return true;
      }
      if (a3 != MMS_ICON_USER_SOUNDS) return false;
      if (a4 == 0) {
        u8 al_Slots[MBOX_MELODY_SLOTS];
        gv_NbMMSMelody = UserMelodies(al_Slots);
      } else if (a4 == 5) {
        UserMelodyRows();
      }
      return true;
    case TASK_MMS_ITEM_SET_DATA:
      if (a3 == MMS_ITEM_VOICE) VoiceSet();
      else if (a3 == MMS_ITEM_USER_MELODY) UserMelodySet();
      else return false;
      return true;
    case TASK_MMS_MCC_CREATE_N_ADD_LIST: {
      if (a3 != MMS_LIST_SAVED_MEDIA && a3 != MMS_LIST_CUT_ADDRESS && a3 != MMS_LIST_CUT_ADDRESS_OPTIONS &&
          a3 != MMS_LIST_SOUND_FOLDERS && a3 != MMS_LIST_VOICE)
        return false;
      if (DspList.pList != nullptr) List_Destroy(&DspList);
      const u8 s = static_cast<u8>(a4);
      if (a3 == MMS_LIST_SAVED_MEDIA) SavedMediaList(s);
      else if (a3 == MMS_LIST_CUT_ADDRESS) CutAddressList(s);
      else if (a3 == MMS_LIST_CUT_ADDRESS_OPTIONS) CutAddressOptions(s);
      else if (a3 == MMS_LIST_VOICE) VoiceRows(s);
      else SoundFolders(s);
      return true;
    }
    case TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN: {
      if ((a3 != MMS_LIST_SAVED_MEDIA && a3 != MMS_LIST_CUT_ADDRESS && a3 != MMS_LIST_SOUND_FOLDERS &&
           a3 != MMS_LIST_USER_MELODIES && a3 != MMS_LIST_VOICE) || a4 != 1)
        return false;
      const u16 vl_Position = DspList.CurList;
      ga_MmsListReturn[a3] = vl_Position;
      if (a3 == MMS_LIST_SAVED_MEDIA) gs_CutMedia.v_CurrentIndex = static_cast<u8>(vl_Position % MMS_CUT_MAX);
      else if (a3 == MMS_LIST_CUT_ADDRESS) CutAddressAt(vl_Position);
      else if (a3 == MMS_LIST_USER_MELODIES) gv_MmsMelodyFileIndex = vl_Position;
      else if (a3 == MMS_LIST_VOICE) VoiceName(vl_Position);
      else gv_ApplicationIdSound = vl_Position == 2   ? u16{MMS_FOLDER_VOICE}
                                   : vl_Position == 1 ? u16{FM_DN_USER_SOUNDS}
                                                      : u16{MMS_FOLDER_SOUND};
      return true;
    }
    default: return false;
  }
}

// ================================================================ scripts

extern const t_mcc mcc_set_privacy_password[];

using namespace mmsscr;

namespace {

enum : u16 { ED_MMS_RENAME = 58 };

// Conditions of the module.
enum : u16 {
  IF_PICTURE_DRM = 18, IF_SOUND_LIST_DRM = 20, IF_NO_ADDRESS = 44, IF_PICTURE_COUNT = 45, IF_SOUND_COUNT = 46,
  IF_CUT_ADDRESS_LOCATION = 43, IF_MEDIA_TYPE = 52, IF_SAVE_RESULT = 56, IF_MEMORY_FULL = 77,
  IF_MEMORY_STATUS_RETURN = 79, IF_BROWSER_ACTIVATED = 89, IF_SOUND_MELODY_NUM = 94, IF_MEDIA_INVALID = 118,
  IF_NAME_EMPTY_PICTURE = 125, IF_NAME_EMPTY_SOUND = 126, IF_VOICE_DRM = 19, IF_SOUND_VOICE_NUM = 48,
};
// The settings module: the privacy mask (18: messages; 78: media) and its
// password, asked by a call that returns once it is right; the quiet mode.
enum : u16 { IF_SET_PRIVACY = 18, IF_SET_MEDIA_PRIVACY = 78, PRIVACY_MMS = 2, PRIVACY_IMAGES = 8,
             PRIVACY_SOUNDS = 16, IF_SET_QUIET_MODE = 13, TASK_SET_QUIET_MODE = 44, TASK_SET_SAVE = 10,
             TASK_SET_QUIET_INDICATOR = 45, SET_ITEM_QUIET_MODE = 36 };
enum : u16 { MEMORY_STATUS_RETURN_MMS = 0, MEMORY_STATUS_RETURN_SMS = 1, MEMORY_STATUS_RETURN_CALLER = 2 };
constexpr t_mcc Privacy(u16 cond, u16 what) { return I(MCC_IF, SG_SET, cond, what, 1, mcc_set_privacy_password); }

}  // namespace

extern const t_mcc mcc_mms_exit[], mcc_mms_main_menu[], mcc_mms_menu_write[], mcc_mms_menu_write_init[],
    mcc_mms_menu_write_end_key[], mcc_mms_menu_write_option_end_key[],
    mcc_mms_menu_write_release_list_n_return_to_mms_write[], mcc_mms_menu_write_sound_folder_select[],
    mcc_mms_menu_sound_check_silent_n_init[],
    mcc_mms_menu_msgbox_option[], mcc_mms_menu_msgbox_release_n_exit[],
    mcc_mms_menu_msgbox_option_showdetail_init[], mcc_call_mo_setup[], mcc_ed_dial_prep[],
    mcc_dir_flash_add_new_before_class_select_from_mms[], mcc_mms_menu_write_sound_mmssound_list[];

// ---------------------------------------------------------------- privacy and DRM

// The privacy password before the MMS menu and the notification view
// (messages), the pictures and the sounds.
MMS_SCRIPT(mcc_mms_privacy_messages) = {Privacy(IF_SET_PRIVACY, PRIVACY_MMS), k_Return};
MMS_SCRIPT(mcc_mms_privacy_images) = {Privacy(IF_SET_MEDIA_PRIVACY, PRIVACY_IMAGES), k_Return};
MMS_SCRIPT(mcc_mms_privacy_sounds) = {Privacy(IF_SET_MEDIA_PRIVACY, PRIVACY_SOUNDS), k_Return};

// A protected picture or sound is not put on a page.
MMS_SCRIPT(mcc_mms_menu_write_picture_preview_list_select_drm) = {Report(TX_MMS_DRM_IMAGE),
                                                                  Transf(mcc_mms_menu_write)};
MMS_SCRIPT(mcc_mms_menu_write_sound_mmssound_list_select_drm) = {Report(TX_MMS_DRM_SOUND),
                                                                 Transf(mcc_mms_menu_write_sound_mmssound_list)};

// ---------------------------------------------------------------- the user's melodies

// The sound folders' choice: the downloaded sounds, or the user's melodies
// (the same silent-mode question first).
extern const t_mcc mcc_mms_menu_write_sound_mysound_init[], mcc_mms_menu_write_sound_mysound_quiet[],
    mcc_mms_menu_write_sound_mysound_check_empty[], mcc_mms_menu_write_sound_mysound_list[],
    mcc_mms_menu_write_sound_mysound_list_select[], mcc_mms_menu_write_sound_mysound_empty[];
extern const t_mcc mcc_mms_menu_write_sound_voice_init[];
MMS_SCRIPT(mcc_mms_menu_write_sound_folder_select_index) = {
    Remember(MMS_LIST_SOUND_FOLDERS),
    OnItem(1, mcc_mms_menu_write_sound_mysound_init),
    OnItem(2, mcc_mms_menu_write_sound_voice_init),
    Transf(mcc_mms_menu_sound_check_silent_n_init),
};
MMS_SCRIPT(mcc_mms_menu_write_sound_mysound_init) = {
    k_DropList,
    Privacy(IF_SET_MEDIA_PRIVACY, PRIVACY_SOUNDS),
    I(MCC_IF, SG_SET, IF_SET_QUIET_MODE, 1, 0, mcc_mms_menu_write_sound_mysound_quiet),
    Transf(mcc_mms_menu_write_sound_mysound_check_empty),
};
MMS_SCRIPT(mcc_mms_menu_write_sound_mysound_quiet) = {
    Confirm(TX_MMS_SILENT_OFF_Q),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_sound_folder_select),
    OnKey(K_RSOFT, mcc_mms_menu_write_sound_folder_select),
    I(MCC_TASK, SG_SET, TASK_SET_QUIET_MODE, 0),
    I(MCC_TASK, SG_SET, TASK_SET_SAVE, SET_ITEM_QUIET_MODE),
    I(MCC_TASK, SG_SET, TASK_SET_QUIET_INDICATOR),
    Transf(mcc_mms_menu_write_sound_mysound_check_empty),
};
MMS_SCRIPT(mcc_mms_menu_write_sound_mysound_check_empty) = {
    Task(TASK_MMS_ICON_LIST_MENU, MMS_ICON_USER_SOUNDS, 0),
    If(IF_SOUND_MELODY_NUM, 0, mcc_mms_menu_write_sound_mysound_empty),
    Transf(mcc_mms_menu_write_sound_mysound_list),
};
MMS_SCRIPT(mcc_mms_menu_write_sound_mysound_empty) = {Report(TX_MMS_EMPTY), Transf(mcc_mms_menu_write)};
MMS_SCRIPT(mcc_mms_menu_write_sound_mysound_list) = {
    k_NewScreen,
    Title(TX_MMS_DOWNLOADED_SOUNDS),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    Task(TASK_MMS_ICON_LIST_MENU, MMS_ICON_USER_SOUNDS, 5),
    k_FirstRow,
    k_ShowList,
    Remember(MMS_LIST_USER_MELODIES),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    OnKey(K_RSOFT, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    Transf(mcc_mms_menu_write_sound_mysound_list_select),
};
MMS_SCRIPT(mcc_mms_menu_write_sound_mysound_list_select) = {
    k_DropList,
    Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_USER_MELODY),
    Transf(mcc_mms_menu_write),
};

// The voice clips: the same question; "Empty" without any; a protected
// one refused; the chosen one the page's sound.
extern const t_mcc mcc_mms_menu_write_sound_voice_quiet[], mcc_mms_menu_write_sound_voice_check_empty[],
    mcc_mms_menu_write_sound_voice_list[], mcc_mms_menu_write_sound_voice_list_select[],
    mcc_mms_menu_write_sound_voice_list_select_drm[];
MMS_SCRIPT(mcc_mms_menu_write_sound_voice_init) = {
    k_DropList,
    Privacy(IF_SET_MEDIA_PRIVACY, PRIVACY_SOUNDS),
    I(MCC_IF, SG_SET, IF_SET_QUIET_MODE, 1, 0, mcc_mms_menu_write_sound_voice_quiet),
    Transf(mcc_mms_menu_write_sound_voice_check_empty),
};
MMS_SCRIPT(mcc_mms_menu_write_sound_voice_quiet) = {
    Confirm(TX_MMS_SILENT_OFF_Q),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_sound_folder_select),
    OnKey(K_RSOFT, mcc_mms_menu_write_sound_folder_select),
    I(MCC_TASK, SG_SET, TASK_SET_QUIET_MODE, 0),
    I(MCC_TASK, SG_SET, TASK_SET_SAVE, SET_ITEM_QUIET_MODE),
    I(MCC_TASK, SG_SET, TASK_SET_QUIET_INDICATOR),
    Transf(mcc_mms_menu_write_sound_voice_check_empty),
};
MMS_SCRIPT(mcc_mms_menu_write_sound_voice_check_empty) = {
    Task(TASK_MMS_ICON_LIST_MENU, MMS_ICON_VOICE, 0),
    If(IF_SOUND_VOICE_NUM, 0, mcc_mms_menu_write_sound_mysound_empty),
    Transf(mcc_mms_menu_write_sound_voice_list),
};
MMS_SCRIPT(mcc_mms_menu_write_sound_voice_list) = {
    k_NewScreen,
    Title(TX_MMS_VOICE_CLIPS),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    ModuleList(MMS_LIST_VOICE),
    PutBack(MMS_LIST_VOICE),
    k_ShowList,
    Remember(MMS_LIST_VOICE),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_write_option_end_key),
    OnKey(K_CLEAR, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    OnKey(K_RSOFT, mcc_mms_menu_write_release_list_n_return_to_mms_write),
    Transf(mcc_mms_menu_write_sound_voice_list_select),
};
MMS_SCRIPT(mcc_mms_menu_write_sound_voice_list_select) = {
    k_DropList,
    If(IF_VOICE_DRM, 1, mcc_mms_menu_write_sound_voice_list_select_drm),
    Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_VOICE),
    Transf(mcc_mms_menu_write),
};
MMS_SCRIPT(mcc_mms_menu_write_sound_voice_list_select_drm) = {Report(TX_MMS_DRM_SOUND),
                                                              Transf(mcc_mms_menu_write_sound_voice_list)};

// ---------------------------------------------------------------- save media

// "Save media": Picture or Sound, the message's ones listed, one shown,
// saved under its name or a new one.
extern const t_mcc mcc_mms_menu_msgbox_option_cut_media[], mcc_mms_menu_msgbox_option_cut_media_index[],
    mcc_mms_menu_msgbox_option_cut_media_picture_init[], mcc_mms_menu_msgbox_option_cut_media_picture_empty[],
    mcc_mms_menu_msgbox_option_cut_media_sound_init[], mcc_mms_menu_msgbox_option_cut_media_sound_empty[],
    mcc_mms_menu_msgbox_option_cut_media_list[], mcc_mms_menu_msgbox_option_cut_media_list_return[],
    mcc_mms_menu_msgbox_option_cut_media_list_play_init[], mcc_mms_menu_msgbox_option_cut_media_list_play[],
    mcc_mms_menu_msgbox_option_cut_media_list_play_exit[], mcc_mms_menu_msgbox_option_cut_media_list_play_return[],
    mcc_mms_menu_msgbox_option_cut_media_list_play_save_media[],
    mcc_mms_menu_msgbox_option_cut_media_list_play_sound_quiet_check[],
    mcc_mms_menu_msgbox_option_cut_media_list_play_sound_call[],
    mcc_mms_menu_msgbox_option_cut_media_unsupported_content[],
    mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_saved[],
    mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_memory_full[],
    mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_exist[],
    mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_exist_rename[],
    mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_exist_rename_check[],
    mcc_mms_save_media_exist_rename_null_report[];
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_init) = {k_DropList, Transf(mcc_mms_menu_msgbox_option_cut_media)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media) = {
    k_NewScreen,
    Title(TX_MMS_SAVE_MEDIA),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    I(MCC_CREATE_LIST, KCP_LISTINDEX_NUMBER, 2, 1),
    I(MCC_ADD_LIST, 0, LK_ADD_TEXT, 0, TX_MMS_PICTURE),
    I(MCC_ADD_LIST, 1, LK_ADD_TEXT, 0, TX_MMS_SOUND),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_msgbox_release_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_msgbox_option_cut_media_list_return),
    OnKey(K_RSOFT, mcc_mms_menu_msgbox_option_cut_media_list_return),
    Transf(mcc_mms_menu_msgbox_option_cut_media_index),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_return) = {k_DropList, Transf(mcc_mms_menu_msgbox_option)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_index) = {
    OnItem(0, mcc_mms_menu_msgbox_option_cut_media_picture_init),
    Transf(mcc_mms_menu_msgbox_option_cut_media_sound_init),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_picture_init) = {
    k_DropList,
    If(IF_PICTURE_COUNT, 0, mcc_mms_menu_msgbox_option_cut_media_picture_empty),
    Task(TASK_MMS_MEDIA_TYPE, 1, 1),
    Transf(mcc_mms_menu_msgbox_option_cut_media_list),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_picture_empty) = {Report(TX_MMS_NO_PICTURE),
                                                                  Transf(mcc_mms_menu_msgbox_option_cut_media)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_sound_init) = {
    k_DropList,
    If(IF_SOUND_COUNT, 0, mcc_mms_menu_msgbox_option_cut_media_sound_empty),
    Task(TASK_MMS_MEDIA_TYPE, 1, 0),
    Transf(mcc_mms_menu_msgbox_option_cut_media_list),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_sound_empty) = {Report(TX_MMS_NO_SOUND),
                                                                Transf(mcc_mms_menu_msgbox_option_cut_media)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list) = {
    k_NewScreen,
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    ModuleList(MMS_LIST_SAVED_MEDIA),
    PutBack(MMS_LIST_SAVED_MEDIA),
    k_ShowList,
    Remember(MMS_LIST_SAVED_MEDIA),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_msgbox_release_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_msgbox_option_cut_media_init),
    OnKey(K_RSOFT, mcc_mms_menu_msgbox_option_cut_media_init),
    Transf(mcc_mms_menu_msgbox_option_cut_media_list_play_init),
};
// The chosen one shown (a sound played, unless the silent mode is on and
// stays on); Save or back to the list.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_init) = {
    k_DropList,
    Transf(mcc_mms_menu_msgbox_option_cut_media_list_play),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play) = {
    k_NewScreen,
    Task(TASK_MMS_MEDIA_DISP_SCREEN),
    Soft(SK_SAVE, SK_MMS_EXIT),
    If(IF_MEDIA_TYPE, 0, mcc_mms_menu_msgbox_option_cut_media_list_play_sound_quiet_check),
    Transf(mcc_mms_menu_msgbox_option_cut_media_list_play_sound_call),
};
extern const t_mcc mcc_mms_menu_msgbox_option_cut_media_list_play_getkey[];
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_sound_quiet_check) = {
    I(MCC_IF, SG_SET, IF_SET_QUIET_MODE, 1, 0, mcc_mms_menu_msgbox_option_cut_media_list_play_getkey),
    Task(TASK_MMS_MEDIA_SOUND),
    Transf(mcc_mms_menu_msgbox_option_cut_media_list_play_getkey),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_sound_call) = {
    Transf(mcc_mms_menu_msgbox_option_cut_media_list_play_getkey)};
extern const t_mcc mcc_mms_menu_msgbox_option_cut_media_list_play_getkey_end[];
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_getkey) = {
    WaitStart(),
    MMS_INTERRUPTS,
    OnUserKey(K_END, mcc_mms_menu_msgbox_option_cut_media_list_play_getkey_end),
    OnUserKey(K_CLEAR, mcc_mms_menu_msgbox_option_cut_media_list_play_return),
    OnUserKey(K_CLEAR_HELD, mcc_mms_menu_msgbox_option_cut_media_list_play_return),
    OnUserKey(K_RSOFT, mcc_mms_menu_msgbox_option_cut_media_list_play_return),
    OnUserKey(K_LSOFT, mcc_mms_menu_msgbox_option_cut_media_list_play_save_media),
    OnUserKey(K_INT, mcc_mms_menu_msgbox_option_cut_media_list_play_save_media),
    OnUserKey(K_SEND, mcc_mms_menu_msgbox_option_cut_media_list_play_save_media),
    Wait(),
    Transf(mcc_mms_menu_msgbox_option_cut_media_list_play_getkey),
};
// Leaving the media: a playing sound stopped, an animation ended.
extern const t_mcc mcc_mms_menu_msgbox_option_cut_media_list_play_stop[];
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_getkey_end) = {
    Task(TASK_MMS_MEDIA_STOP_GIF_TIMER),
    If(IF_MEDIA_TYPE, 0, mcc_mms_menu_msgbox_option_cut_media_list_play_stop),
    Transf(mcc_mms_menu_msgbox_release_n_exit),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_stop) = {
    I(MCC_IF, SG_MMS, 54, 0, 0, mcc_mms_menu_msgbox_release_n_exit),  // not playing
    Task(TASK_MMS_MEDIA_SOUND),
    Transf(mcc_mms_menu_msgbox_release_n_exit),
};
extern const t_mcc mcc_mms_menu_msgbox_option_cut_media_list_play_return_stop[];
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_return) = {
    Task(TASK_MMS_MEDIA_STOP_GIF_TIMER),
    If(IF_MEDIA_TYPE, 0, mcc_mms_menu_msgbox_option_cut_media_list_play_return_stop),
    Transf(mcc_mms_menu_msgbox_option_cut_media_list),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_return_stop) = {
    I(MCC_IF, SG_MMS, 54, 0, 0, mcc_mms_menu_msgbox_option_cut_media_list),
    Task(TASK_MMS_MEDIA_SOUND),
    Transf(mcc_mms_menu_msgbox_option_cut_media_list),
};
// Save: content the handset does not take, a full memory, a name already
// used (a new one asked) refuse it; else "Saved".
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_save_media) = {
    If(IF_MEDIA_INVALID, 0, mcc_mms_menu_msgbox_option_cut_media_unsupported_content),
    Task(TASK_MMS_MEMORY_STATUS, 1, MMS_MEMORY_RETURN_CUT_MEDIA),
    If(IF_MEMORY_FULL, 1, mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_memory_full),
    Task(TASK_MMS_MEDIA_MODE, 2, 1),
    If(IF_SAVE_RESULT, TFS_SUCCESS, mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_saved),
    If(IF_SAVE_RESULT, TFS_FILE_EXIST, mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_exist),
    Transf(mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_memory_full),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_unsupported_content) = {
    Report(TX_MMS_NOT_SUPPORTED_CONTENT), Transf(mcc_mms_menu_msgbox_option_cut_media_list_play)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_saved) = {
    Report(TX_MMS_SAVED, REPORT_INFO), Transf(mcc_mms_menu_msgbox_option_cut_media_list_play_return)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_memory_full) = {
    Task(TASK_MMS_MEMORY_STATUS, 0), I(MCC_REPORT, REPORT_WARNING, 2, 0, 0xFFFF),
    Transf(mcc_mms_menu_msgbox_option_cut_media_list_play)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_exist) = {
    Report(TX_MMS_ALREADY_EXIST), Transf(mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_exist_rename)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_exist_rename) = {
    Task(TASK_MMS_MEDIA_RENAME, 2),
    Soft(SK_SAVE, SK_MMS_EXIT),
    Edit(ED_MMS_RENAME, TX_MMS_RENAME),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_msgbox_option_cut_media_list_play_getkey_end),
    OnKey(K_CLEAR, mcc_mms_menu_msgbox_option_cut_media_list_play),
    OnKey(K_RSOFT, mcc_mms_menu_msgbox_option_cut_media_list_play),
    Transf(mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_exist_rename_check),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_exist_rename_check) = {
    If(IF_NAME_EMPTY_PICTURE, 0, mcc_mms_save_media_exist_rename_null_report),
    If(IF_NAME_EMPTY_SOUND, 0, mcc_mms_save_media_exist_rename_null_report),
    Task(TASK_MMS_MEDIA_RENAME, 1),
    Transf(mcc_mms_menu_msgbox_option_cut_media_list_play_save_media),
};
MMS_SCRIPT(mcc_mms_save_media_exist_rename_null_report) = {
    Report(TX_MMS_ENTER_NAME), Transf(mcc_mms_menu_msgbox_option_cut_media_list_play_save_media_exist_rename)};

// ---------------------------------------------------------------- cut address

// "Cut address": "No Address" without any; else the numbers, e-mail
// addresses and URLs. SEND on a number calls it; select opens its options.
extern const t_mcc mcc_mms_menu_msgbox_option_cut_address_empty[], mcc_mms_menu_msgbox_option_cut_address[],
    mcc_mms_menu_msgbox_option_cut_address_options[], mcc_mms_menu_msgbox_option_cut_address_options_return[],
    mcc_mms_menu_msgbox_option_cut_address_options_index[], mcc_mms_menu_msgbox_option_cut_address_send[],
    mcc_mms_menu_msgbox_option_cut_address_send_number[],
    mcc_mms_menu_msgbox_option_cut_address_send_number_wap_enable[],
    mcc_mms_menu_msgbox_option_cut_address_options_cut_number_index[],
    mcc_mms_menu_msgbox_option_cut_address_options_cut_number_send_multimedia_msg[],
    mcc_mms_menu_msgbox_option_cut_address_options_cut_number_send_multimedia_msg_return_when_mem_full[],
    mcc_mms_menu_msgbox_option_cut_address_options_cut_number_paste[],
    mcc_mms_menu_msgbox_option_cut_address_options_cut_email_index[],
    mcc_mms_menu_msgbox_option_cut_address_options_cut_email_save_phonebook[],
    mcc_mms_menu_msgbox_option_cut_address_options_cut_url_index[],
    mcc_mms_menu_msgbox_option_cut_address_options_cut_url_go_to[],
    mcc_mms_menu_msgbox_option_cut_address_options_cut_url_save[], mcc_mms_menu_msgbox_option_cut_address_list_back[];
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_empty_check) = {
    k_DropList,
    If(IF_NO_ADDRESS, 1, mcc_mms_menu_msgbox_option_cut_address_empty),
    Transf(mcc_mms_menu_msgbox_option_cut_address),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_empty) = {Report(TX_MMS_NO_ADDRESS),
                                                            Transf(mcc_mms_menu_msgbox_option)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address) = {
    k_NewScreen,
    Title(TX_MMS_CUT_ADDRESS),
    Soft(SK_OPTIONS, SK_MMS_EXIT),
    ListPlace(),
    ModuleList(MMS_LIST_CUT_ADDRESS),
    PutBack(MMS_LIST_CUT_ADDRESS),
    k_ShowList,
    Remember(MMS_LIST_CUT_ADDRESS),
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_msgbox_release_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_msgbox_option_cut_address_list_back),
    OnKey(K_RSOFT, mcc_mms_menu_msgbox_option_cut_address_list_back),
    OnKey(K_SEND, mcc_mms_menu_msgbox_option_cut_address_send),
    Transf(mcc_mms_menu_msgbox_option_cut_address_options),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_list_back) = {k_DropList, Transf(mcc_mms_menu_msgbox_option)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_option_index) = {
    Transf(mcc_mms_menu_msgbox_option_cut_address_options)};
// SEND calls a number (not while the browser runs); on the others it opens
// their options.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_send) = {
    If(IF_CUT_ADDRESS_LOCATION, 0, mcc_mms_menu_msgbox_option_cut_address_send_number),
    Transf(mcc_mms_menu_msgbox_option_cut_address_options),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_send_number) = {
    k_DropList,
    If(IF_BROWSER_ACTIVATED, 1, mcc_mms_menu_msgbox_option_cut_address_send_number_wap_enable),
    Task(TASK_MMS_INSERT_CUT_ADDRESS_SEND),
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    Transf(mcc_call_mo_setup),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_send_number_wap_enable) = {
    Report(TX_MMS_END_BROWSER), Transf(mcc_mms_menu_msgbox_option_cut_address)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_options) = {
    k_DropList,
    k_NewScreen,
    Title(TX_MMS_OPTIONS),
    Soft(SK_SELECT, SK_MMS_EXIT),
    ListPlace(),
    ModuleList(MMS_LIST_CUT_ADDRESS_OPTIONS),
    k_FirstRow,
    k_ShowList,
    TakeKey(),
    OnKey(K_END, mcc_mms_menu_msgbox_release_n_exit),
    OnKey(K_CLEAR, mcc_mms_menu_msgbox_option_cut_address_options_return),
    OnKey(K_RSOFT, mcc_mms_menu_msgbox_option_cut_address_options_return),
    Transf(mcc_mms_menu_msgbox_option_cut_address_options_index),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_options_return) = {k_DropList,
                                                                     Transf(mcc_mms_menu_msgbox_option_cut_address)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_options_index) = {
    If(IF_CUT_ADDRESS_LOCATION, 0, mcc_mms_menu_msgbox_option_cut_address_options_cut_number_index),
    If(IF_CUT_ADDRESS_LOCATION, 1, mcc_mms_menu_msgbox_option_cut_address_options_cut_email_index),
    Transf(mcc_mms_menu_msgbox_option_cut_address_options_cut_url_index),
};
// A number: "Send multimedia msg." (the editor with it as recipient) or
// "Paste" (into the dialling screen).
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_options_cut_number_index) = {
    OnItem(0, mcc_mms_menu_msgbox_option_cut_address_options_cut_number_send_multimedia_msg),
    Transf(mcc_mms_menu_msgbox_option_cut_address_options_cut_number_paste),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_options_cut_number_send_multimedia_msg) = {
    k_DropList,
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    Task(TASK_MMS_EDIT_MODE_CUT_ADDRESS, 0),
    Task(TASK_MMS_WRITE_MMS_RETURN, MMS_WRITE_MMS_RETURN_MAIN),
    Transf(mcc_mms_menu_write_init),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_options_cut_number_send_multimedia_msg_return_when_mem_full) = {
    Transf(mcc_mms_menu_msgbox_option_cut_address)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_options_cut_number_paste) = {
    k_DropList,
    Task(TASK_MMS_INSERT_CUT_ADDRESS, 0, 1),
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    Transf(mcc_ed_dial_prep),
};
// An e-mail address: "Send multimedia msg." or "Save phonebook" (the
// phonebook's new card holding the address, then its name and save).
extern const t_mcc mcc_mms_menu_msgbox_option_cut_address_options_cut_email_close_viewer[];
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_options_cut_email_index) = {
    OnItem(0, mcc_mms_menu_msgbox_option_cut_address_options_cut_email_close_viewer),
    Transf(mcc_mms_menu_msgbox_option_cut_address_options_cut_email_save_phonebook),
};
// The SMS module's e-mail cutter has its own way in
// (`mcc_mms_menu_msgbox_option_cut_address_options_cut_email_send_multimedia_msg`,
// mms6smsscr.cpp); from the viewer's list the editor comes back to the
// main menu.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_options_cut_email_close_viewer) = {
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    k_DropList,
    Task(TASK_MMS_EDIT_MODE_CUT_ADDRESS, 1),
    Task(TASK_MMS_WRITE_MMS_RETURN, MMS_WRITE_MMS_RETURN_MAIN),
    Transf(mcc_mms_menu_write_init),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_options_cut_email_save_phonebook) = {
    k_DropList,
    Task(TASK_MMS_INSERT_CUT_ADDRESS, 1, 1),
    Task(TASK_MMS_ICON_LIST_MENU, 7, 7),
    Transf(mcc_dir_flash_add_new_before_class_select_from_mms),
};
// A URL: both entries take it into the URL buffer and run on into the
// message's properties.
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_options_cut_url_index) = {
    OnItem(0, mcc_mms_menu_msgbox_option_cut_address_options_cut_url_go_to),
    Transf(mcc_mms_menu_msgbox_option_cut_address_options_cut_url_save),
};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_options_cut_url_go_to) = {
    Task(TASK_MMS_INSERT_CUT_ADDRESS, 2, 1), Transf(mcc_mms_menu_msgbox_option_showdetail_init)};
MMS_SCRIPT(mcc_mms_menu_msgbox_option_cut_address_options_cut_url_save) = {
    Task(TASK_MMS_INSERT_CUT_ADDRESS, 2, 1), Transf(mcc_mms_menu_msgbox_option_showdetail_init)};

// ---------------------------------------------------------------- memory status

// From the SMS module's memory menu (its return) or the media box (the
// caller's): the status computed and shown with "Exit" only.
extern const t_mcc mcc_mms_menu_memorystatus_multimedia_memory_status[],
    mcc_mms_menu_memorystatus_multimedia_memory_status_return[], mcc_mms_menu_memorystatus_return_caller[],
    mcc_mms_menu_memorystatus_return_mms[];
MMS_SCRIPT(mcc_mms_menu_memorystatus_init) = {
    Task(TASK_MMS_MEMORY_STATUS, 3, MEMORY_STATUS_RETURN_SMS),
    Transf(mcc_mms_menu_memorystatus_multimedia_memory_status),
};
MMS_SCRIPT(mcc_mms_menu_memorystatus) = {
    Task(TASK_MMS_MEMORY_STATUS, 3, MEMORY_STATUS_RETURN_CALLER),
    Transf(mcc_mms_menu_memorystatus_multimedia_memory_status),
};
MMS_SCRIPT(mcc_mms_menu_memorystatus_multimedia_memory_status) = {
    k_NewScreen,
    Title(TX_MMS_MEMORY_STATUS),
    Task(TASK_MMS_MEMORY_STATUS, 2),
    Soft(0, SK_MMS_EXIT),
    Task(TASK_MMS_MEMORY_STATUS, 4, 0),
    WaitStart(),
    MMS_INTERRUPTS,
    OnUserKey(K_END, mcc_mms_exit),
    OnUserKey(K_CLEAR, mcc_mms_menu_memorystatus_multimedia_memory_status_return),
    OnUserKey(K_CLEAR_HELD, mcc_mms_menu_memorystatus_multimedia_memory_status_return),
    OnUserKey(K_RSOFT, mcc_mms_menu_memorystatus_multimedia_memory_status_return),
    Wait(),
    Transf(mcc_mms_menu_memorystatus_multimedia_memory_status),
};
MMS_SCRIPT(mcc_mms_menu_memorystatus_multimedia_memory_status_return) = {
    If(IF_MEMORY_STATUS_RETURN, MEMORY_STATUS_RETURN_MMS, mcc_mms_menu_memorystatus_return_mms),
    If(IF_MEMORY_STATUS_RETURN, MEMORY_STATUS_RETURN_CALLER, mcc_mms_menu_memorystatus_return_caller),
    k_RetMenu,
};
MMS_SCRIPT(mcc_mms_menu_memorystatus_return_mms) = {Transf(mcc_mms_main_menu)};
MMS_SCRIPT(mcc_mms_menu_memorystatus_return_caller) = {k_Return};
