// Settings tasks over the media box and the phonebook: the ring tone from a
// sound file or a box melody, the wallpaper from the image list, the
// dynamic lists (sound files, ringers, active lines, input languages) and
// the message alert choices.
#include <cstdio>
#include <cstring>

#include "dirint.h"
#include "hfda.h"
#include "lk5menu.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "look.h"
#include "mbox.h"
#include "mmsalert.h"
#include "setint.h"
#include "settext.h"
#include "sms.h"
#include "sms7media.h"
#include "tfsapp.h"
#include "trace.h"


namespace {

// SET_LIST_FILES sizes the shared row arrays, so the other three counts must not exceed it.
enum : u8 { SET_LIST_FILES = MBOX_FOLDER_MAX, SET_RINGERS = 8, SET_LINES = 2, SET_INPUT_LANGUAGES = 4 };
enum : u8 { RING_FIRST_SLOT = 6 };
enum : u16 { TX_LINE1 = 1917, TX_LINE2 = 1775, BLOCK_CALLER_GROUP1 = 0x0910 };

// Rows of s_Items point into these buffers, and every list builder reuses them: filling a new list
// replaces the rows of the one before.
char s_Names[SET_LIST_FILES][TFS_ENTRY_NAME];
t_LookListItem s_Items[SET_LIST_FILES];
st_LookList s_List;

void Trace(const char* pp_Format, int a) {
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, pp_Format, a);
}

// A selection outside the list falls back to row 0. The address of s_List is handed on, so it has
// static storage and outlives the call.
void Publish(u16 n, u16 vp_Selected) {
  s_List = {n, vp_Selected < n ? vp_Selected : u16{0}, s_Items};
  lk3_9WritePointer(&s_List);
}

// Name of entry i of the sounds folder ("" when there is none).
bool SoundName(u32 i, char* pp_Name) {
  pp_Name[0] = 0;
  // The name is emptied again on failure, so callers that ignore the result still get "" rather
  // than a partial name.
  if (mmscommon0_35TFSGetAsciiFileName(DIR_MMS_MMSSOUND, i, pp_Name) != TFS_SUCCESS) return pp_Name[0] = 0, false;
  pp_Name[TFS_ENTRY_NAME - 1] = 0;
  return true;
}

// The line's sound-file name in the sound block (44 bytes, ended here).
void LineSoundName(u8 vp_Line, char* pp_Name) {
  const u16 o = vp_Line == 2 ? SET_MMS_SOUND2 : SET_MMS_SOUND1;
  for (u16 i = 0; i < SET_MMS_SOUND_SIZE; ++i) pp_Name[i] = static_cast<char>(set_BlockByte(SET_BLOCK_SOUND, o + i));
  pp_Name[SET_MMS_SOUND_SIZE - 1] = 0;
}

// The ring melody number and sound-file name of the selected line in one
// save of the sound block (a built-in or box melody clears the name).
void SaveLineRing(u8 vp_Melody, const char* pp_Name) {
  u8* p = hfd2_30ReadBlockNameInRamImage(SET_BLOCK_SOUND);
  if (p == nullptr) return;
  const bool vl_Line2 = gv_selected_line == 2;
  const t_SetField& f = vl_Line2 ? SET_F_MELODY_LINE2 : SET_F_MELODY_LINE1;
  // The melody is a six-bit field inside the block's first four bytes, taken as one big-endian
  // word. With a shift of 4, the mask is 0x3F0 and melody 7 becomes 0x70; the other bits keep
  // their value.
  const u32 m = 0x3Fu << f.v_Shift;
  const u32 w = u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3];
  const u32 n = (w & ~m) | (u32{vp_Melody} << f.v_Shift & m);
  p[0] = static_cast<u8>(n >> 24), p[1] = static_cast<u8>(n >> 16), p[2] = static_cast<u8>(n >> 8), p[3] = static_cast<u8>(n);
  char* d = reinterpret_cast<char*>(p + (vl_Line2 ? SET_MMS_SOUND2 : SET_MMS_SOUND1));
  // Zeroing the whole field first removes the tail of a longer old name and leaves the last byte
  // as terminator.
  std::memset(d, 0, SET_MMS_SOUND_SIZE);
  std::memcpy(d, pp_Name, strnlen(pp_Name, SET_MMS_SOUND_SIZE - 1));
  hfd2_31SaveBlockNameInRamImage(SET_BLOCK_SOUND, p);
}

}  // namespace

// One index covers two lists, box melodies first and sound files after them. With 3 melodies and 2
// files, index 1 is looked up in gv_DspMelodyList, index 4 is file 1 of the folder, and index 5
// saves nothing. Slot 2 is stored as melody 8.
void set4_RingFromMediaBox() {
  u8 vl_Melody = 0;
  char al_Name[TFS_ENTRY_NAME] = {};
  const u16 i = gv_MboxMelIndex;
  if (i < gv_NbMelody && i < MBOX_MELODY_SLOTS) {
    // A box melody rings by its slot.
    const u16 s = gv_DspMelodyList[i];
    if (s >= MBOX_MELODY_SLOTS) return;
    vl_Melody = static_cast<u8>(s + RING_FIRST_SLOT);
  } else if (i >= gv_NbMelody && i < gv_NbMelody + gv_NbMMSMelody) {
    if (!SoundName(i - gv_NbMelody, al_Name)) return;
  } else {
    return;
  }
  SaveLineRing(vl_Melody, al_Name);
}

// The position belongs to whichever list was published last.
u16 set4_SelectedEntry() { return s_List.v_SelectedItem; }

// A non-zero a4 takes the name from gv_MMSSoundFileName. With zero, the selected row is used as a
// folder index, so set4_SoundFileList must have published the current list.
void set4_RingFromSoundFile(u16 a4) {
  char al_Name[TFS_ENTRY_NAME] = {};
  if (a4 != 0) {
    std::memcpy(al_Name, gv_MMSSoundFileName, strnlen(gv_MMSSoundFileName, SET_MMS_SOUND_SIZE - 1));
  } else if (!SoundName(s_List.v_SelectedItem, al_Name)) {
    return;
  }
  SaveLineRing(0, al_Name);
  // The result goes only to the trace, but the call is made whether tracing is on or off.
  const u16 vl_InUse = Mbox_IsUseAsRingtone();
  char al_Line1[SET_MMS_SOUND_SIZE], al_Line2[SET_MMS_SOUND_SIZE];
  LineSoundName(1, al_Line1);
  LineSoundName(2, al_Line2);
  Trace("gv_selected_line= [%d]", gv_selected_line);
  Trace("len line = [%d]", static_cast<int>(std::strlen(al_Name)));
  Trace("SELECT = [%d]", vl_InUse);
  if (IsTraceEnable()) {
    tra1_3trace(PROCESS_MMI, "***File name1 = [%s]***", al_Line1);
    tra1_3trace(PROCESS_MMI, "***File name2 = [%s]***", al_Line2);
  }
}

void set4_SoundFileList() {
  u32 n = 0;
  // The count is asked for only after a successful directory read; a failed read publishes an
  // empty list.
  if (mmscommon0_32TFSReadDir(DIR_MMS_MMSSOUND, 1) == TFS_SUCCESS) n = mmscommon0_42TFSGetNumOfFiles(DIR_MMS_MMSSOUND);
  Trace("number of files (MMSSound folder) = %d", static_cast<int>(n));
  if (n > SET_LIST_FILES) n = SET_LIST_FILES;
  char al_Ring[SET_MMS_SOUND_SIZE];
  LineSoundName(gv_selected_line, al_Ring);
  u16 vl_Marked = 0;
  for (u16 i = 0; i < n; ++i) {
    // An unreadable name leaves an empty row instead of being skipped, which keeps row numbers
    // equal to folder indexes for set4_RingFromSoundFile.
    SoundName(i, s_Names[i]);
    // Without the test for an empty ring name, a row with no name would be marked when the line
    // has no sound file.
    const bool m = al_Ring[0] != 0 && std::strcmp(s_Names[i], al_Ring) == 0;
    s_Items[i] = {static_cast<u8>(m ? 1 : 0), s_Names[i]};
    if (m) vl_Marked = i;
  }
  Publish(static_cast<u16>(n), vl_Marked);
}

// a3 chooses whose melody is marked: 0 the line, 1 the caller group, 2 gv_SMPBAlertMelId. Any
// other value marks nothing and selects row 0.
void set4_RingerList(u16 a3) {
  u8 vl_Current = 0;
  if (a3 == 0) vl_Current = *set1_0read_eeprom(SET_ITEM_LINE_MELODY);
  // The caller group being edited (0 to 4) keeps its melody in its record.
  if (a3 == 1 && gv_DirCGID < 5) vl_Current = set_BlockByte(static_cast<u16>(BLOCK_CALLER_GROUP1 + gv_DirCGID), 0);
  if (a3 == 2) vl_Current = gv_SMPBAlertMelId;
  u16 vl_Marked = 0;
  for (u8 i = 0; i < SET_RINGERS; ++i) {
    std::snprintf(s_Names[i], sizeof s_Names[i], "%s", lk_get_text(TX_SET_RINGER_1 + i));
    // Melodies count from 1 and rows from 0, so melody 3 marks row 2, while 0 or 9 marks none.
    const bool m = vl_Current == i + 1;
    s_Items[i] = {static_cast<u8>(m ? 1 : 0), s_Names[i]};
    if (m) vl_Marked = i;
  }
  Publish(SET_RINGERS, vl_Marked);
}

void set4_LineList(bool vp_Title, u16 a3) {
  const char* al_Names[SET_LINES];
  for (u8 i = 0; i < SET_LINES; ++i) {
    const char* name = gs_dir_OwnListBuffer[i].a_Name;
    // The row points straight at the own-number name, or at a default text when that name is
    // empty; s_Names is not used here.
    al_Names[i] = name[0] != 0 ? name : lk_get_text(i == 0 ? TX_LINE1 : TX_LINE2);
    s_Items[i] = {static_cast<u8>(gv_selected_line == i + 1 ? 1 : 0), al_Names[i]};
  }
  Publish(SET_LINES, gv_selected_line == 2 ? 1 : 0);
  // a3 is a line number counted from 1, hence the range test before indexing.
  if (vp_Title && (a3 == 1 || a3 == 2)) CopyMenuTextTitle(al_Names[a3 - 1], 0);
}

void set4_InputLanguageList() {
  // The stored language counts from 0, like the rows. A value of 4 or more marks nothing, and
  // Publish then selects row 0.
  const u8 vl_Current = *set1_0read_eeprom(SET_ITEM_LANGUAGE);
  for (u8 i = 0; i < SET_INPUT_LANGUAGES; ++i) {
    std::snprintf(s_Names[i], sizeof s_Names[i], "%s", lk_get_text(TX_SET_PINYIN + i));
    s_Items[i] = {static_cast<u8>(vl_Current == i ? 1 : 0), s_Names[i]};
  }
  Publish(SET_INPUT_LANGUAGES, vl_Current);
}

void set4_SaveWallpaperFromList() {
  sms7_MboxTask(TASK_MBOX_OPTION_SAVED, 1, 0);
  // gv_wallpaper is tested after the task has run, so any change the task makes to it decides
  // whether the user wallpaper is freed.
  if (gv_wallpaper < LK_WALLPAPER_FILE) Mbox_UserWallpaper_PwrOn_UsedMemoryFree(FM_FN_USER_WALLPAPER);
}

void set4_FreeUserWallpaper() { Mbox_UserWallpaper_PwrOn_UsedMemoryFree(FM_FN_USER_WALLPAPER); }

void set4_SaveSmsAlert(u8 vp_Kind, u8 vp_Value) { sms2_53SaveAlertInfo(vp_Kind, vp_Value); }
void set4_SaveMmsAlert(u8 vp_Kind, u8 vp_Value) { mms3_91SaveAlertInfo(vp_Kind, vp_Value); }
