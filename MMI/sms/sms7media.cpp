// Conditions and actions of the media box's screens and of "Save media":
// the objects the engine extracted from the message read, stepping and
// volume, the media counts, typed names, ring tones in use.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "bnx.h"
#include "hfda.h"
#include "lk5menu.h"
#include "lk5popup.h"
#include "melody.h"
#include "look.h"
#include "mboxems.h"
#include "sms.h"
#include "sms7media.h"
#include "tfsapp.h"

t_sms_ExtractedMedia gv_ExtractAllMedia;
u8 ObjectType, gv_ExtractedObjectCurrentIndex, gv_ExtractedObjectRealIndex, gv_ExtractedMelodyLevel = 1,
    gs_extract_media_from_sms, cmp_nameresult;
u8 gv_NbMMSMelody, NbUsedImg, NbUsedMel;
u8 ga_MboxDynSelectedIndex, Flag_DeleteAll, gv_MelodyDeleteAllFlag, gv_AvailFile, gv_flagCheckAmrFileExist,
    gv_MboxUserData, gv_SmsObjectType;
u8 gv_SmsPresetMelodyIndex, gv_SmsInsertFailed;

namespace {

const char* TypedName() {
  lk3_1SetEditBufferPosition(1);
  const char* p = lk3_3ReadEditBuffer();
  return p == nullptr ? "" : p;
}

u8 KindAt(u8 vp_Index) {
  if (vp_Index >= gv_ExtractAllMedia.v_Count) return 0;
  const t_sms_ExtractedObject& o = gv_ExtractAllMedia.a_Object[vp_Index];
  return o.p_Data == nullptr || o.v_Length == 0 ? u8{0} : o.p_Data[0];
}
bool Skipped(u8 vp_Kind) { return vp_Kind == SMS_MEDIA_SKIP_1 || vp_Kind == SMS_MEDIA_SKIP_2; }

void SetCurrent(u8 vp_Index) {
  gv_ExtractedObjectCurrentIndex = vp_Index;
  ObjectType = KindAt(vp_Index);
  // The engine's object taken for the view and the save.
  if (vp_Index < gv_ExtractAllMedia.v_Count)
    Bnx_TakeExtracted(gv_ExtractAllMedia.a_Object[vp_Index].p_Data, gv_ExtractAllMedia.a_Object[vp_Index].v_Length);
  u8 r = 0;
  for (u8 i = 0; i < vp_Index; ++i)
    if (!Skipped(KindAt(i))) ++r;
  gv_ExtractedObjectRealIndex = r;
}

// To the next (or previous) object, wrapping; objects of kinds 8 and 9
// are passed over (all of them skipped: stays).
void Step(bool vp_Forward) {
  const u8 n = gv_ExtractAllMedia.v_Count;
  if (n == 0) return;
  u8 i = gv_ExtractedObjectCurrentIndex < n ? gv_ExtractedObjectCurrentIndex : 0;
  for (u8 k = 0; k < n; ++k) {
    i = vp_Forward ? static_cast<u8>((i + 1) % n) : static_cast<u8>((i + n - 1) % n);
    if (!Skipped(KindAt(i))) {
      SetCurrent(i);
      return;
    }
  }
}

u32 RingWord() {
  const u8* p = hfd2_30ReadBlockNameInRamImage(SMS_BLOCK_RINGTONE);
  return p == nullptr ? 0 : (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3];
}

bool Blank(const char* pp_Name) {
  for (size_t i = 0; i < SMS_MEDIA_TYPED_MAX && pp_Name[i] != 0; ++i)
    if (pp_Name[i] != ' ') return false;
  return true;
}

// The extracted object under the typed name: the slot chosen for
// overwriting when the box is full, else the first free one.
void SaveMedia(bool vp_IMelody) {
  char al_Name[SMS_MEDIA_SAVE_NAME_MAX + 1];
  std::snprintf(al_Name, sizeof al_Name, "%s", TypedName());
  if (char* nl = std::strchr(al_Name, '\n')) *nl = 0;
  const bool vl_Melody = ObjectType == SMS_MEDIA_MELODY;
  const bool vl_Used = vl_Melody ? Mbox_MelodyNameUsed(al_Name) : Mbox_ImageNameUsed(al_Name);
  cmp_nameresult = vl_Used ? 1 : 0;
  if (vl_Used) return;
  u8 s = MBOX_SLOT_EMPTY;
  if (vl_Melody && gv_NbMelody >= MBOX_MELODY_SLOTS && ga_MboxDynSelectedIndex < MBOX_MELODY_SLOTS)
    s = static_cast<u8>(gv_DspMelodyList[ga_MboxDynSelectedIndex]);
  if (!vl_Melody && gv_NbImage >= MBOX_IMAGE_SLOTS && ga_MboxDynSelectedIndex < MBOX_IMAGE_SLOTS)
    s = static_cast<u8>(gv_DspImageList[ga_MboxDynSelectedIndex]);
  gv_AvailFile = (vl_Melody ? Mbox_SaveMelody(al_Name, vp_IMelody, &s) : Mbox_SaveImage(al_Name, &s)) ? 0 : 1;
}

// The extracted objects that can be shown or saved: all but those of
// kind 0 and the passed-over ones.
u16 Extractable() {
  u16 n = 0;
  for (u8 i = 0; i < gv_ExtractAllMedia.v_Count && i < SMS_MEDIA_MAX; ++i)
    if (KindAt(i) != SMS_MEDIA_NONE && !Skipped(KindAt(i))) ++n;
  return n;
}

// The extracted animation on the screen: its frame, and the script
// instruction and wait that show it, taken at the first frame time (its
// frames advance only while they stand).
struct {
  u16 v_Frame;
  const t_mcc* p_Script;
  u16 v_State;
} s_ExtractedAnim;

// The next frame after the animation's frame time (milliseconds, in
// kernel ticks of 2 frames); a still picture or a single frame starts none.
void StartFrameTimer() {
  t_MboxNewImage e{};
  mbox_ExtractedImage(&e);
  if (e.duration == MBOX_STILL || e.duration == 0 || e.frames <= 1) return;
  const u32 vl_Ticks = static_cast<u32>((u64{e.duration} * 1000 / 4615) / 2 + 1);
  RtkStartTimer(lk_TimerId(TIMER_MBOX_ANIM), LK_MMI_TASK, vl_Ticks, RTK_TIMER_ONE_SHOT, 0);
}

// The current extracted picture or animation: its first frame titled
// "Select content" with arrows, the position between the soft keys; one
// that cannot be shown reports so. An animation's frames follow.
void ShowExtracted() {
  RtkStopTimer(lk_TimerId(TIMER_MBOX_ANIM));
  lk_DestroyConfirmText();
  const bool vl_Image = ObjectType == SMS_MEDIA_PICTURE || ObjectType == SMS_MEDIA_ANIMATION;
  if (!vl_Image || !Mbox_DisplayExtractImage(0, gv_ExtractedObjectRealIndex, Extractable(), &gs_MboxView)) {
    sms7_DrawText(TX_SMS_CONFIRM, lk_get_text(TX_MBOX_NOT_SUPPORTED), SK_SMS_OK, SK_SMS_BACK);
    return;
  }
  sms7_ViewBars(SK_SMS_SAVE);
  if (ObjectType != SMS_MEDIA_ANIMATION) return;
  s_ExtractedAnim = {0, nullptr, 0};
  StartFrameTimer();
}

// The current extracted melody when it is an iMelody, at the level chosen.
void PlayExtracted() {
  if (ObjectType == SMS_MEDIA_MELODY) Mbox_PlayExtractMelody(true);
}

// An object into the message being written (sms7insert.cpp): the preset
// picture or animation shown, the user's EMS one at the EMS position, a
// predefined sound, the user's EMS melody; or the media box's chosen item
// built for the message its "Send" opens.
void InsertObject(u16 vp_Source) {
  bool ok = false;
  if (vp_Source == SMS_INSERT_PRESET_OBJECT)
    ok = sms7_InsertImage(gv_SmsObjectType, SMS_SOURCE_PRESET);
  else if (vp_Source == SMS_INSERT_MY_OBJECT)
    ok = sms7_InsertImage(gv_SmsObjectType, SMS_SOURCE_EMS);
  else if (vp_Source == SMS_INSERT_PRESET_MELODY)
    ok = gv_SmsPresetMelodyIndex < SMS_PRESET_MELODIES && sms7_InsertMelody(true, gv_SmsPresetMelodyIndex);
  else if (vp_Source == SMS_INSERT_MY_MELODY)
    ok = gv_MboxEmsIndex < NbEmsMelody && gv_MboxEmsIndex < MBOX_MELODY_SLOTS &&
         sms7_InsertMelody(false, static_cast<u8>(EmsMelodyList[gv_MboxEmsIndex]));
  else if (vp_Source == SMS_INSERT_BOX_OBJECT && gv_SmsObjectType == SMS_MEDIA_MELODY)
    ok = gv_MboxMelIndex < gv_NbMelody && gv_MboxMelIndex < MBOX_MELODY_SLOTS &&
         sms7_PrepareBoxObject(SMS_MEDIA_MELODY, static_cast<u8>(gv_DspMelodyList[gv_MboxMelIndex]));
  else if (vp_Source == SMS_INSERT_BOX_OBJECT)
    ok = sms7_PrepareBoxObject(gv_SmsObjectType, 0);
  gv_SmsInsertFailed = ok ? 0 : 1;
}

}  // namespace

void sms7_ExtractedAnimationTimer() {
  if (ObjectType != SMS_MEDIA_ANIMATION) return;
  const t_me& m = gs_look.s_me;
  if (s_ExtractedAnim.p_Script == nullptr) {
    s_ExtractedAnim.p_Script = m.p_mcc, s_ExtractedAnim.v_State = m.v_State;
  } else if (m.p_mcc != s_ExtractedAnim.p_Script || m.v_State != s_ExtractedAnim.v_State) {
    return;  // another screen since: no frame drawn over it
  }
  ++s_ExtractedAnim.v_Frame;
  if (!Mbox_DisplayExtractImage(s_ExtractedAnim.v_Frame, gv_ExtractedObjectRealIndex, Extractable(), &gs_MboxView))
    return;
  StartFrameTimer();
}

bool sms7_MediaIf(u16 vp_Code, u16 v, bool* pp_Answer) {
  bool r = false;
  switch (vp_Code) {
    case IF_COUNT_MEDIA:
    case IF_SMS_COUNT_MEDIA:
      gv_ExtractAllMedia.v_Count = 0;
      if (gp_sms_Engine != nullptr && gp_sms_Engine->ExtractMedia != nullptr)
        gp_sms_Engine->ExtractMedia(&gv_ExtractAllMedia);
      if (gv_ExtractAllMedia.v_Count > SMS_MEDIA_MAX) gv_ExtractAllMedia.v_Count = SMS_MEDIA_MAX;
      sms_Trace("Nb_Object : %d", gv_ExtractAllMedia.v_Count);
      SetCurrent(0);
      r = gv_ExtractAllMedia.v_Count != 0;
      break;
    case IF_SMS_EXTRACT_OBJECT:
      gs_extract_media_from_sms = 1;
      r = ObjectType == v;
      break;
    case IF_MBOX_UNEXTRACT_OBJECT: r = ObjectType == SMS_MEDIA_NONE; break;
    case IF_MBOX_MELODY_OBJECT:
      r = ObjectType == SMS_MEDIA_MELODY;
      if (r) gs_extract_media_from_sms = 1;
      break;
    case IF_SMS_CHECK_MEDIA_SAVED_NAME: r = cmp_nameresult == v; break;
    case IF_MBOX_DELETEALL_NOCHECK: r = Flag_DeleteAll == 0; break;
    case IF_MBOX_MELODY: r = false; break;
    case IF_MBOX_AVAIL_SAVE_IMAGE: r = gv_NbImage == SMS_MEDIA_USER_MAX; break;
    case IF_MBOX_AVAIL_SAVE_MELODY: r = gv_NbMelody == SMS_MEDIA_USER_MAX; break;
    case IF_MBOX_CHECK_USED:
      r = (Flag_DeleteAll == 1 && NbUsedImg != 0) || (Flag_DeleteAll == 2 && NbUsedMel != 0) ||
          (Flag_DeleteAll == 3 && NbUsedImg != 0 && NbUsedMel != 0);
      break;
    case IF_MBOX_COUNT_EMS_PICTURE: r = NbEmsPicture != 0; break;
    case IF_MBOX_COUNT_EMS_ANIMATION: r = NbEmsAnimation != 0; break;
    case IF_COUNT_NUMBER_IMAGE: r = gv_NbImage + gv_NbMMSImage != 0; break;
    case IF_COUNT_NUMBER_VOICE: r = gv_NbMMSVoice != 0; break;
    case IF_COUNT_NUMBER_MYSOUND: r = gv_NbMelody + gv_NbMMSMelody != 0; break;
    case IF_COUNT_NUMBER_ALL_SOUND: r = gv_NbMMSVoice != 0 && gv_NbMelody != 0 && gv_NbMMSMelody != 0; break;
    case IF_MBOX_SOUND_FIRST_EMPTY: r = gv_NbMMSMelody == 0; break;
    case IF_MBOX_CHECK_USER_IMAGE: r = gv_MboxUserData == 1; break;
    case IF_MBOX_EMS_AREA: r = gv_ImageListIndex < gv_NbImage; break;
    case IF_MBOX_MMS_SOUND: r = (gv_MboxMelIndex >= gv_NbMelody) == (v != 0); break;
    case IF_MBOX_NOT_ALLOWED_CHAR: r = std::strpbrk(TypedName(), "\n\\/:*?\"<>|") != nullptr; break;
    case IF_MBOX_CHECK_EMPTY_CHAR: r = Blank(TypedName()); break;
    case IF_SMS_NOT_AVAILABLE_RINGTONE: r = !sms7_AvailableRingtone(gv_MMSSoundFileName); break;
    case IF_SMS_DELETE_MBOX_MELODY_SUCCESS: r = gv_MelodyDeleteAllFlag == v; break;
    case IF_CHECK_MMSSOUND_FILE_EXIST:
    case IF_CHECK_AMR_FILE_EXIST: r = gv_flagCheckAmrFileExist == v; break;
    case IF_MBOX_FILE_ERR: r = gv_AvailFile != 0; break;
    case IF_SMS_QUIET_MODE: r = mmi_quiet_mode_onoff != 0; break;
    case IF_SMS_INSERT_FAILED: r = gv_SmsInsertFailed != 0; break;
    case IF_MBOX_USED: {
      const u32 w = RingWord();
      const u8 vl_Ring = static_cast<u8>(gv_selected_line == 1 ? (w >> 20) & 0x3F : (w >> 26) & 0x3F);
      r = vl_Ring >= 6 && vl_Ring - 6 == gv_MboxMelIndex;
      break;
    }
    default: return sms7_MboxIf(vp_Code, v, pp_Answer);
  }
  *pp_Answer = r;
  return true;
}

bool sms7_MediaTask(u16 vp_Code, u16 v, u16 v2) {
  switch (vp_Code) {
    case TASK_MBOX_SET_FLAG:
      if (v == 0) gv_SmsObjectType = static_cast<u8>(v2);
      break;
    case TASK_MBOX_SET_USER_DATA: gv_MboxUserData = static_cast<u8>(v); break;
    case TASK_MBOX_FORBID_KEY: ForbidKeyImageNavi = v != 0; break;
    case TASK_MBOX_SET_WALLPAPER_MODE: gv_MboxWallpaperMode = static_cast<u8>(v); break;
    case TASK_SMS_SAVE_SELECTED_INDEX: ga_MboxDynSelectedIndex = gv_SelectedMenu; break;
    case TASK_SMS_RESET_MEDIA_REAL_INDEX: gv_ExtractedObjectRealIndex = 0; break;
    case TASK_SMS_EXTRACT_MEDIA_INCREASE_INDEX: Step(true); break;
    case TASK_SMS_EXTRACT_MEDIA_DECREASE_INDEX: Step(false); break;
    case TASK_SMS_EXTRACT_MEDIA_VOL_INIT: {
      const u8 l = static_cast<u8>((RingWord() >> 17) & 7);
      gv_ExtractedMelodyLevel = std::clamp<u8>(l, 1, SMS_MEDIA_LEVEL_MAX);
      break;
    }
    case TASK_SMS_EXTRACT_MEDIA_VOL: {
      if (ObjectType != SMS_MEDIA_MELODY) break;
      const u8 vl_Was = gv_ExtractedMelodyLevel;
      if (v == SMS_MEDIA_VOL_UP && gv_ExtractedMelodyLevel < SMS_MEDIA_LEVEL_MAX) ++gv_ExtractedMelodyLevel;
      if (v == SMS_MEDIA_VOL_DOWN && gv_ExtractedMelodyLevel > 1) --gv_ExtractedMelodyLevel;
      // The player takes a level only at its start: the melody starts again at the new one.
      if (gv_ExtractedMelodyLevel != vl_Was) PlayExtracted();
      break;
    }
    case TASK_SMS_EXTRACT_PLAY_MELODY:
      PlayExtracted();
      if (ObjectType == SMS_MEDIA_MELODY) Bnx_DisplayMelodyIcon();
      break;
    case TASK_MBOX_PLAY_MELODY: Mbox_PlayExtractMelody(false); break;
    case TASK_MBOX_DISP_IMAGE: ShowExtracted(); break;
    case TASK_SMS_MEDIA_SAVED_MODE: SaveMedia(false); break;
    case TASK_SMS_MEDIA_SAVED_MODE_FOR_I_MELODY: SaveMedia(true); break;
    case TASK_MBOX_DELETE_SOUND_CHECK: {
      // The mark of the shown list's current row (icon 27 in a check-box form).
      constexpr u16 k_Checked = 27;
      Flag_DeleteAll = lk_GetLongListCheckState(&DspLongList, DspLongList.CurList) == k_Checked ? 2 : 0;
      break;
    }
    case TASK_MBOX_DELETE_SOUND_MEMORY_CHECK: Flag_DeleteAll = 2; break;
    case TAKS_MMS_DELETE_ALL_WAIT_TIMER: lk3_7WriteVariable(v); break;
    case TASK_MBOX_CONTROL_MEMORY_FULL_ICON: sms2_63ControlMemoryFullIcon(); break;
    case TASK_SMS_INSERT_OBJECT: InsertObject(v); break;
    case TASK_SMS_MEDIA_SOUND:
      if (v == SMS_SOUND_STOP) hmel1_21SendStopMessage(0, 0);
      if (v == SMS_SOUND_QUIET_OFF) Set_SilentMOdeOnOff(0);
      break;
    default: return sms7_MboxTask(vp_Code, v, v2);
  }
  return true;
}

// A ring tone must be a ".mid" file (any case) of 5 bytes or more.
bool sms7_AvailableRingtone(const char* pp_Name) {
  const size_t n = strnlen(pp_Name, SMS_MEDIA_NAME_MAX);
  if (n < 4) return false;
  const char* e = pp_Name + n - 4;
  if (e[0] != '.' || std::tolower(static_cast<unsigned char>(e[1])) != 'm' ||
      std::tolower(static_cast<unsigned char>(e[2])) != 'i' || std::tolower(static_cast<unsigned char>(e[3])) != 'd')
    return false;
  s32 vl_Size = 0;
  if (TFFS_07GetFileSize(SMS_FOLDER_SOUNDS, pp_Name, &vl_Size) < 0) return false;
  return (static_cast<u32>(vl_Size) & 0xFFFF) >= 5;
}

void sms7_ResetMedia() {
  gv_ExtractAllMedia = {};
  ObjectType = gv_ExtractedObjectCurrentIndex = gv_ExtractedObjectRealIndex = 0;
  gv_ExtractedMelodyLevel = 1;
  gs_extract_media_from_sms = cmp_nameresult = 0;
  gv_NbImage = gv_NbMelody = gv_NbMMSImage = gv_NbMMSMelody = gv_NbMMSVoice = 0;
  NbEmsPicture = NbEmsAnimation = NbEmsMelody = NbUsedImg = NbUsedMel = 0;
  gv_MboxImgIndex = ga_MboxDynSelectedIndex = Flag_DeleteAll = 0;
  gv_MboxMelIndex = gv_ImageListIndex = 0;
  gv_MelodyDeleteAllFlag = gv_AvailFile = gv_flagCheckAmrFileExist = gv_MboxUserData = gv_MboxWallpaperMode = 0;
  gv_SmsObjectType = 0;
  gv_SmsPresetMelodyIndex = gv_SmsInsertFailed = 0;
}
