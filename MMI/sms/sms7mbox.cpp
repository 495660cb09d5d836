// Conditions and actions of the media box's screens that work on its
// lists, files, names, the wallpaper and the ring tone.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bnx.h"
#include "hfda.h"
#include "lk5popup.h"
#include "lk7anim.h"  // gv_wallpaper
#include "mbox.h"
#include "melody.h"
#include "rtkpool.h"
#include "sms7media.h"
#include "tfsapp.h"

// Answers the conditions and carries out the actions of the media box screens: a numeric code goes
// to sms7_MboxIf for a yes or no, or to sms7_MboxTask for work, and a false return means the code
// is not handled here. The image and sound lists share one scheme: the user's stored items come
// first, the files of the MMS folder after them, and gv_ImageListIndex and gv_MboxMelIndex run
// over both parts. Actions that can fail leave 0 in gv_AvailFile for success and 1 for failure.
// Folder sounds are handled through gv_MMSSoundFileName, so FetchSound has to load it before a
// rename, delete or ring tone code uses it.
extern u8 gv_ALS_ActiveLine;

u8 gv_MelodyDeleteAllIndex, gv_MelodyIndex, gv_MelodyIndex2, gv_flagNotInitNameEditBuffer;
// The extension is kept with its dot, so at most seven characters fit; FetchSound stores an empty
// one when it is longer.
char gv_MMSSoundFileExt[8], ga_MboxReenterName[33];
// One name for each phone line: 44 stored bytes plus a terminator, since a name that fills its
// field in the block has none.
char ga_MboxRingName[2][45];
t_MboxView gs_MboxView;
// Used by both the properties and the memory status screens: filling it for one replaces the
// other's text, and scrolling moves whichever was filled last.
t_MboxPropertyScreen gs_MboxProperty;
char gv_MboxScreenText[512];

namespace {

enum : u16 { BLOCK_RINGTONE = 0x0F01, BLOCK_WP_KIND = 0x0F68, POOL_MBOX = 27, WALLPAPER_FILE_MAX = 65535 };
// Ring numbers of box melodies start at RING_FIRST_SLOT, so slot 0 is number 6; a number must fit
// the word's six bits.
enum : u8 { KIND_IMAGE = 2, KIND_MELODY = 4, RING_NAME = 44, RING_FIRST_SLOT = 6, FOLDER_IMAGE = 51 };
constexpr char k_NoName[] = "No name";

// Copies what fits, always terminated.
void Put(char* pp_To, size_t vp_Room, const char* pp_From) {
  // The length is bounded by the room, so a longer source is cut: room 8 takes seven characters.
  // vp_Room must be at least 1, because 0 would wrap round to a huge limit.
  const size_t n = strnlen(pp_From, vp_Room - 1);
  std::memcpy(pp_To, pp_From, n);
  pp_To[n] = 0;
}

// Gives the edit buffer's text from position 1, with an empty string in place of null so that
// callers can scan it without a check. Moving the edit position is a side effect.
const char* Typed() {
  lk3_1SetEditBufferPosition(1);
  const char* p = lk3_3ReadEditBuffer();
  return p == nullptr ? "" : p;
}
// Skips leading spaces but not trailing ones; a name made of spaces comes out empty.
const char* TypedSkipped() {
  const char* p = Typed();
  while (*p == ' ') ++p;
  return p;
}
// The typed name up to its line's end.
void TypedName(char* pp_Out, size_t vp_Room, bool vp_Skip) {
  // With vp_Skip, "  Song" followed by a line break gives "Song"; without it the two spaces stay
  // part of the name.
  const char* p = vp_Skip ? TypedSkipped() : Typed();
  // Stopping at n + 1 keeps one byte for the terminator, so a longer name is cut rather than
  // overrunning pp_Out.
  size_t n = 0;
  while (n + 1 < vp_Room && p[n] != 0 && p[n] != '\n') pp_Out[n] = p[n], ++n;
  pp_Out[n] = 0;
}

// Tells which part of the joined list the selection is in. With 3 user images, positions 0 to 2
// are theirs and position 5 is folder file 5 - 3 = 2.
bool UserImage() { return gv_ImageListIndex < gv_NbImage; }
// A list position is not a slot: gv_DspImageList maps one to the other. UserImageList and the
// wallpaper number go by slot, so they need this conversion.
u8 ImageSlot() { return UserImage() ? static_cast<u8>(gv_DspImageList[gv_ImageListIndex]) : MBOX_SLOT_EMPTY; }
// The second bound keeps the index inside the slot range before gv_DspMelodyList is read with it.
bool UserMelody() { return gv_MboxMelIndex < gv_NbMelody && gv_MboxMelIndex < MBOX_MELODY_SLOTS; }
u8 MelodySlot() { return UserMelody() ? static_cast<u8>(gv_DspMelodyList[gv_MboxMelIndex]) : MBOX_SLOT_EMPTY; }

// No buffer size is passed on, so pp_Name must have room for a full folder name; callers here give
// at least MMS_LIST_NAME + 1 bytes.
bool FolderName(u8 vp_Dir, u32 vp_Index, char* pp_Name) {
  return mmscommon0_35TFSGetAsciiFileName(vp_Dir, vp_Index, pp_Name) == TFS_SUCCESS;
}
u32 Scan(u8 vp_Dir) {
  // The folder is read again before it is counted, so the count follows files just added or
  // removed. A failed read counts as an empty folder.
  if (mmscommon0_32TFSReadDir(vp_Dir, 1) != TFS_SUCCESS) return 0;
  return mmscommon0_42TFSGetNumOfFiles(vp_Dir);
}

// A name without its extension (from the last dot).
void StripExt(const char* pp_Name, char* pp_Out, size_t vp_Room) {
  // The cut is at the last dot: "a.b.mid" becomes "a.b", and a name without a dot stays whole.
  std::snprintf(pp_Out, vp_Room, "%s", pp_Name);
  if (char* d = std::strrchr(pp_Out, '.')) *d = 0;
}

// The selected downloaded sound into gv_MMSSoundFileName and its extension.
bool FetchSound() {
  // A stored melody has no folder file; the global name and extension are left as they were, as
  // they also are when the name can't be read.
  if (gv_MboxMelIndex < gv_NbMelody) return false;
  char al_Name[MMS_LIST_NAME + 1];
  if (!FolderName(DIR_MMS_MMSSOUND, gv_MboxMelIndex - gv_NbMelody, al_Name)) return false;
  Put(gv_MMSSoundFileName, sizeof gv_MMSSoundFileName, al_Name);
  const char* d = std::strrchr(gv_MMSSoundFileName, '.');
  // The limit of 8 matches gv_MMSSoundFileExt, dot and terminator included: ".imy" is kept, while
  // a tail of eight or more characters is stored as empty instead of cut.
  std::snprintf(gv_MMSSoundFileExt, sizeof gv_MMSSoundFileExt, "%s", d != nullptr && std::strlen(d) < 8 ? d : "");
  return true;
}

// Puts the word together byte by byte, high byte first, so it does not depend on the processor's
// byte order. A missing block reads as 0, which also means volume 0.
u32 RingWord() {
  const u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_RINGTONE);
  return p == nullptr ? 0 : (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3];
}

// Whether a sound-folder file is the ring tone of line 1 or, with two
// lines, of line 2; the lines found in gv_MelodyIndex / gv_MelodyIndex2.
bool SoundUsed(const char* pp_Name) {
  // Cleared first because both flags are results too: a caller can tell which line uses the sound,
  // and an earlier answer must not remain.
  gv_MelodyIndex = gv_MelodyIndex2 = 0;
  char al_Ring[RING_NAME + 1];
  for (u8 l = 1; l <= (gv_ALS_ActiveLine != 0 ? 2 : 1); ++l) {
    // A ring number other than 0 means the line does not ring with a folder file; its stored name
    // may be left over and is not compared.
    if (Mbox_ReadRingtoneIndex(l) != 0) continue;
    const u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_RINGTONE);
    if (p == nullptr) continue;
    // A 44-character name fills its field without a terminator, hence the copy into a buffer one
    // byte longer.
    std::memcpy(al_Ring, p + (l == 2 ? 48 : 4), RING_NAME);
    al_Ring[RING_NAME] = 0;
    // An empty stored name never matches. The comparison respects case and includes the extension.
    if (al_Ring[0] != 0 && std::strcmp(al_Ring, pp_Name) == 0) (l == 1 ? gv_MelodyIndex : gv_MelodyIndex2) = 1;
  }
  return gv_MelodyIndex != 0 || gv_MelodyIndex2 != 0;
}

// The typed name (or "No name") with the sound's extension; an iMelody ".imy".
void NewSoundName(char* pp_Out, size_t vp_Room) {
  // Leading spaces are dropped before the test for an empty name, so typing nothing but spaces
  // also gives "No name".
  char al_Base[MBOX_NAME_MAX + 1];
  TypedName(al_Base, sizeof al_Base, true);
  // The test ignores case and the result is written in lower case: "Bell" typed for a sound with
  // ".IMY" gives "Bell.imy". Other extensions are taken over unchanged.
  const bool vl_Imy = strcasecmp(gv_MMSSoundFileExt, ".imy") == 0;
  std::snprintf(pp_Out, vp_Room, "%s%s", al_Base[0] == 0 ? k_NoName : al_Base, vl_Imy ? ".imy" : gv_MMSSoundFileExt);
}

// Fills the edit buffer with a question on two lines: pp_1 first, then pp_2 and pp_3 joined from
// position 2. The previous content is dropped, so a typed name has to be read before this.
void Popup(const char* pp_1, const char* pp_2, const char* pp_3) {
  char al_Line[96];
  std::snprintf(al_Line, sizeof al_Line, "%s%s", pp_2, pp_3);
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_1);
  lk3_1SetEditBufferPosition(2);
  lk3_2WriteEditBuffer(al_Line);
}

// Draws the selection from whichever part of the list holds it; a folder image gets its index
// counted from the folder's first file. gs_MboxView is handed over for the title and counter drawn
// around the picture.
void ShowImage() {
  if (UserImage()) Mbox_DisplayImage(gv_ImageListIndex, MBOX_VIEW_LIST, 0, &gs_MboxView);
  else MBox_DisplayMMSImage(static_cast<u16>(gv_ImageListIndex - gv_NbImage), &gs_MboxView);
}

// One step of the image viewer over total items: 0 first, 1 next, 2 previous.
void Step(u8 vp_Way, u16 vp_Total) {
  // Without this, an empty list would reach the modulo below with a total of 0.
  if (vp_Total == 0) return;
  // A position past the end, such as one left after deletions, starts again at the first image.
  // Otherwise the step wraps: with 4 images, next from 3 gives 0 and previous from 0 gives (0 + 4
  // - 1) % 4 = 3.
  if (vp_Way == 0 || gv_ImageListIndex >= vp_Total) gv_ImageListIndex = 0;
  else if (vp_Way == 1) gv_ImageListIndex = static_cast<u16>((gv_ImageListIndex + 1) % vp_Total);
  else if (vp_Way == 2) gv_ImageListIndex = static_cast<u16>((gv_ImageListIndex + vp_Total - 1) % vp_Total);
  ShowImage();
}

// Makes a folder file the ring tone of the selected line or lines by storing its name and setting
// the line's ring number to 0. The number decides: SoundUsed reads the name only when it is 0.
void SaveRingtoneFile(const char* pp_Name) {
  u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_RINGTONE);
  if (p == nullptr) return;
  const bool l1 = gv_selected_line != 1, l2 = gv_selected_line >= 1;
  u32 w = RingWord();
  if (l1) {
    w &= ~(u32{0x3F} << 26);
    // The field is cleared first so nothing of a longer former name stays behind the new one. A
    // name of exactly 44 characters is stored unterminated, which readers must allow for.
    std::memset(p + 4, 0, RING_NAME);
    std::strncpy(reinterpret_cast<char*>(p + 4), pp_Name, RING_NAME);
  }
  if (l2) {
    w &= ~(u32{0x3F} << 20);
    std::memset(p + 48, 0, RING_NAME);
    std::strncpy(reinterpret_cast<char*>(p + 48), pp_Name, RING_NAME);
  }
  // Written back high byte first, the order RingWord reads. The block is changed in place, and the
  // save call comes after both the names and the word are complete.
  p[0] = static_cast<u8>(w >> 24), p[1] = static_cast<u8>(w >> 16), p[2] = static_cast<u8>(w >> 8);
  p[3] = static_cast<u8>(w);
  hfd2_31SaveBlockNameInRamImage(BLOCK_RINGTONE, p);
}

// A box melody as ring tone of the selected line(s): its slot + 6.
void SaveRingtoneMelody() {
  // MelodySlot gives a slot for a stored melody only; for a folder sound the empty marker would
  // otherwise be turned into a ring number.
  if (!UserMelody()) return;
  u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_RINGTONE);
  if (p == nullptr) return;
  // Slot 2 becomes ring number 8.
  const u32 vl_Ring = MelodySlot() + RING_FIRST_SLOT;
  u32 w = RingWord();
  // Only the chosen line's six bits are replaced; the volume and the other line's number stay. The
  // file names stay too, which does no harm because a number other than 0 takes precedence.
  if (gv_selected_line != 1) w = (w & ~(u32{0x3F} << 26)) | (vl_Ring << 26);
  if (gv_selected_line >= 1) w = (w & ~(u32{0x3F} << 20)) | (vl_Ring << 20);
  p[0] = static_cast<u8>(w >> 24), p[1] = static_cast<u8>(w >> 16), p[2] = static_cast<u8>(w >> 8);
  p[3] = static_cast<u8>(w);
  hfd2_31SaveBlockNameInRamImage(BLOCK_RINGTONE, p);
}

// Reads the selected folder image into pool memory and hands it over to be saved as wallpaper. The
// outcome is in gv_AvailFile, which the failure exits set to 1.
void SetFolderWallpaper() {
  const u16 vl_Index = static_cast<u16>(gv_ImageListIndex - gv_NbImage);
  char al_Name[MMS_LIST_NAME + 1], al_Path[256];
  u32 vl_Size = 0;
  // The checks run in order, and each later one relies on the name or size fetched before it.
  // Empty files and files over 65535 bytes are refused before memory is asked for.
  if (!FolderName(DIR_MMS_MMSIMAGE, vl_Index, al_Name) ||
      mmscommon0_34TFSGetFileSize(DIR_MMS_MMSIMAGE, vl_Index, &vl_Size) != TFS_SUCCESS || vl_Size == 0 ||
      vl_Size > WALLPAPER_FILE_MAX || TFFSFullFilePath(DIR_MMS_MMSIMAGE, al_Name, al_Path) == nullptr) {
    gv_AvailFile = 1;
    return;
  }
  auto* pl_File = static_cast<u8*>(Rtk50_11GetDynMemory(POOL_MBOX, vl_Size));
  if (pl_File == nullptr) {
    gv_AvailFile = 1;
    return;
  }
  // A return of 0 counts as success here, not a number of bytes.
  const s32 n = TFFS_02ReadFile(DIR_MMS_MMSIMAGE, al_Name, pl_File, static_cast<s32>(vl_Size));
  // The image is saved only after a good read. The pool block is released afterwards in both
  // cases, so the release must stay behind the save and outside the condition.
  gv_AvailFile = n == 0 && Mbox_SetAsWallpaperSaveImage(pl_File, vl_Size, al_Name, DIR_MMS_MMSIMAGE) ? 0 : 1;
  RtkReleaseMemory(pl_File);
}

// ---------------------------------------------------------------- screens

enum : u8 { LIST_LINES = 6 };
// Despite its name, COUNTER_FONT serves for titles, list rows and soft keys as well, as Line uses
// it throughout.
enum : u16 { BLACK = 0x0000, WHITE = 0xFFFF, COUNTER_FONT = 7 };

// The body is taken from gv_MboxScreenText, so the caller has to fill that before calling.
void DrawFrame(const char* pp_Title, u16 vp_Left, u16 vp_Right) {
  lk_DestroyConfirmText();  // the text of the screen drawn before
  Reg_Draw_Confirm(4, pp_Title, lk_get_sofk(vp_Left), 0, lk_get_sofk(vp_Right), 0, gv_MboxScreenText, 1);
}

// The selected image full screen: its name as title, the picture, the
// soft keys and between them the position among all images.
void Line(s16 x, s16 y, s16 w, const char* pp_Text, u16 vp_Format) {
  // The length is measured here, so pp_Text must not be null; callers put an empty string in place
  // of a missing name.
  lk4_10WriteWindow1(x, y, w, 16, COUNTER_FONT, pp_Text, static_cast<int>(std::strlen(pp_Text)), vp_Format, 0, 0,
                     BLACK, 0);
}
// Paints in layers: white ground, picture, then the texts over it. ShowImage has to run before the
// counter line, because the counter is taken from the gs_MboxView passed to it.
void ViewScreen() {
  lk_DestroyConfirmText();
  // This screen has no body text, so that of the former screen is emptied.
  gv_MboxScreenText[0] = 0;
  lk4_20DrawFillBox({0, 0, 128, 128}, WHITE, 0, 0);
  ShowImage();
  const char* name = Mbox_GetImageListName(gv_ImageListIndex);
  Line(0, 2, 128, name == nullptr ? "" : name, LK_FMT_CENTRE);
  Line(2, 112, 56, lk_get_sofk(SK_SMS_OPTIONS), 0);
  Line(58, 112, 30, gs_MboxView.a_Counter, LK_FMT_CENTRE);
  Line(88, 112, 38, lk_get_sofk(SK_SMS_BACK), LK_FMT_RIGHT);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

// A list of names under its title, the current line marked, six lines a
// page, the soft keys below.
void ListScreen(u16 vp_Title, const char* (*pp_Name)(u16), u16 vp_Count, u16& rp_Current) {
  // Brings the caller's index back into the list after it has shrunk: position 7 of a list now 5
  // long becomes 4. With an empty list the index is left alone and no row is drawn.
  if (vp_Count != 0 && rp_Current >= vp_Count) rp_Current = static_cast<u16>(vp_Count - 1);
  const u16 vl_Current = rp_Current;
  lk_DestroyConfirmText();
  lk4_20DrawFillBox({0, 0, 128, 128}, WHITE, 0, 0);
  Line(0, 2, 128, lk_get_text(vp_Title), LK_FMT_CENTRE);
  size_t n = 0;
  gv_MboxScreenText[0] = 0;
  const u16 first = vl_Current >= LIST_LINES ? static_cast<u16>(vl_Current - (LIST_LINES - 1)) : 0;
  for (u16 i = first; i < vp_Count && i < first + LIST_LINES; ++i) {
    // The name is formatted before the next one is asked for; PresetMelodyName returns the same
    // buffer at each call, so the pointers must not be collected.
    const char* name = pp_Name(i);
    const int w = std::snprintf(gv_MboxScreenText + n, sizeof gv_MboxScreenText - n, "%c%s\n",
                                i == vl_Current ? '>' : ' ', name == nullptr ? "" : name);
    if (w < 0) break;
    // Rows start at y 20 and are 15 apart, so the sixth is at 95, above the soft keys at 112. The
    // row is drawn from where it was just added to the kept text.
    Line(2, static_cast<s16>(20 + 15 * (i - first)), 124, gv_MboxScreenText + n, 0);
    // snprintf returns the length it wanted, not what fitted. Without the limit, n could pass the
    // buffer's end and the room left, an unsigned difference, would wrap to a huge value.
    n = std::min(sizeof gv_MboxScreenText - 1, n + static_cast<size_t>(w));
  }
  Line(2, 112, 44, lk_get_sofk(SK_SMS_OK), 0);
  Line(84, 112, 42, lk_get_sofk(SK_SMS_BACK), LK_FMT_RIGHT);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

// Shows up to five lines starting at v_CurrentLine; scrolling changes that line and the text is
// built again from there. gs_MboxProperty must have been filled beforehand.
void PropertiesScreen(u16 vp_Title) {
  size_t n = 0;
  gv_MboxScreenText[0] = 0;
  const t_MboxPropertyScreen& p = gs_MboxProperty;
  for (u8 i = p.v_CurrentLine; i < p.v_TotalLine && i < p.v_CurrentLine + 5; ++i) {
    const int w = std::snprintf(gv_MboxScreenText + n, sizeof gv_MboxScreenText - n, "%s\n", p.a_String[i]);
    if (w < 0) break;
    n = std::min(sizeof gv_MboxScreenText - 1, n + static_cast<size_t>(w));
  }
  DrawFrame(lk_get_text(vp_Title), SK_SMS_OK, SK_SMS_BACK);
}

// The box's items of the extracted object's kind, the one to overwrite
// marked (ga_MboxDynSelectedIndex).
const char* LocationName(u16 i) {
  // Turns a position into a slot and the slot into a name, with both checked before use. Null
  // means no such entry, while an unnamed item is shown as "No name".
  const bool vl_Melody = ObjectType == SMS_MEDIA_MELODY;
  if (i >= (vl_Melody ? gv_NbMelody : gv_NbImage) || i >= MBOX_IMAGE_SLOTS) return nullptr;
  const u16 s = vl_Melody ? gv_DspMelodyList[i] : gv_DspImageList[i];
  if (s >= MBOX_IMAGE_SLOTS) return nullptr;
  const char* n = vl_Melody ? UserMelodyList[s].name : UserImageList[s].name;
  return n[0] == 0 ? k_NoName : n;
}
// Also gives the wrap limit for moving the mark, so that drawing and moving agree on the length.
u16 LocationCount() {
  return std::min<u16>(ObjectType == SMS_MEDIA_MELODY ? gv_NbMelody : gv_NbImage, MBOX_IMAGE_SLOTS);
}
void LocationScreen() {
  // ListScreen corrects a 16-bit index by reference, while the stored one has 8 bits; the local
  // copy carries the corrected value back.
  u16 l = ga_MboxDynSelectedIndex;
  ListScreen(ObjectType == SMS_MEDIA_MELODY ? TX_SMS_MELODY_LOCATION : TX_SMS_IMAGE_LOCATION, LocationName,
             LocationCount(), l);
  ga_MboxDynSelectedIndex = static_cast<u8>(l);
}
// The extracted melody (it plays meanwhile): the device layer's melody
// icon under "Select content" with its position; the text kept records it.
void ExtractedMelodyScreen() {
  // n counts the objects that can be shown and k those before the current one. With a melody, a
  // skipped object and a picture, and the picture current at index 2, k is 1 and n is 2, giving
  // "2/2".
  u16 n = 0, k = 0;
  for (u8 i = 0; i < gv_ExtractAllMedia.v_Count && i < SMS_MEDIA_MAX; ++i) {
    const t_sms_ExtractedObject& o = gv_ExtractAllMedia.a_Object[i];
    // The kind is the object's first byte, so missing or empty data must not be read; 0 stands in
    // for it.
    const u8 t = o.p_Data == nullptr || o.v_Length == 0 ? u8{0} : o.p_Data[0];
    if (t == SMS_MEDIA_NONE || t == SMS_MEDIA_SKIP_1 || t == SMS_MEDIA_SKIP_2) continue;
    if (i < gv_ExtractedObjectCurrentIndex) ++k;
    ++n;
  }
  std::snprintf(gv_MboxScreenText, sizeof gv_MboxScreenText, "%s\n%u/%u", lk_get_text(TX_SMS_MELODY_OBJECT),
                static_cast<unsigned>(k + 1), static_cast<unsigned>(n));
  lk_DestroyConfirmText();
  Bnx_DisplayMelodyIcon();
}
// The marked line is kept in 16 bits for ListScreen and Move; gv_SmsPresetMelodyIndex is refreshed
// from it after either one.
u16 s_PresetLine;
char s_PresetName[24];
// Positions count from 0 but names from 1, so position 0 is shown with number 1. The text is in a
// shared buffer and holds until the next call.
const char* PresetMelodyName(u16 i) {
  if (i >= SMS_PRESET_MELODIES) return nullptr;
  std::snprintf(s_PresetName, sizeof s_PresetName, "%s %u", lk_get_text(TX_SMS_SOUND), static_cast<unsigned>(i + 1));
  return s_PresetName;
}

// vp_Text has two uses: for a question it is the text's number, for the location and preset lists
// a 1 puts the mark back on the first line. Other screens ignore it.
void Screen(u16 vp_Which, u16 vp_Text) {
  switch (vp_Which) {
    case MBOX_SCR_IMAGES:
      ListScreen(TX_MBOX_IMAGES, Mbox_GetImageListName, static_cast<u16>(gv_NbImage + gv_NbMMSImage),
                 gv_ImageListIndex);
      break;
    case MBOX_SCR_SOUNDS:
      ListScreen(TX_MBOX_SOUNDS, Mbox_GetMelodyListName, static_cast<u16>(gv_NbMelody + gv_NbMMSMelody),
                 gv_MboxMelIndex);
      break;
    case MBOX_SCR_VIEW: ViewScreen(); break;
    case MBOX_SCR_QUESTION:
      std::snprintf(gv_MboxScreenText, sizeof gv_MboxScreenText, "%s", lk_get_text(vp_Text));
      DrawFrame(lk_get_text(TX_SMS_CONFIRM), SK_SMS_YES, SK_SMS_NO);
      break;
    case MBOX_SCR_PROPERTIES: PropertiesScreen(TX_MBOX_PROPERTIES); break;
    case MBOX_SCR_MEMORY_STATUS: PropertiesScreen(TX_MBOX_MEMORY_STATUS); break;
    case MBOX_SCR_LOCATION:
      if (vp_Text == 1) ga_MboxDynSelectedIndex = 0;  // from the first
      LocationScreen();
      break;
    case MBOX_SCR_EXTRACTED_MELODY: ExtractedMelodyScreen(); break;
    case MBOX_SCR_PRESET_MELODIES:
      if (vp_Text == 1) s_PresetLine = 0;
      ListScreen(TX_SMS_PRESET_MELODY, PresetMelodyName, SMS_PRESET_MELODIES, s_PresetLine);
      // Drawing also sets the index, so the chosen melody follows a correction or a reset of the
      // line.
      gv_SmsPresetMelodyIndex = static_cast<u8>(s_PresetLine);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- the user's EMS objects

// One step over the user's n EMS objects of a kind: 0 the first, 1 the
// next, 2 the previous, wrapping; false when there are none.
bool EmsStep(u16 vp_Way, u16 vp_Count) {
  if (vp_Count == 0) return false;
  // One position serves pictures, animations and melodies alike. Way 0 is the one to use on
  // entering a kind; otherwise the position left by another kind is taken over if it is still in
  // range.
  u16& i = gv_MboxEmsIndex;
  if (vp_Way == 0 || i >= vp_Count) i = 0;
  else if (vp_Way == 1) i = static_cast<u16>((i + 1) % vp_Count);
  else if (vp_Way == 2) i = static_cast<u16>((i + vp_Count - 1) % vp_Count);
  return true;
}

// The user's picture or animation at the EMS position: its name with
// arrows, the picture, the position between the soft keys.
void ShowMyObject(u16 vp_Way, bool vp_Animation) {
  // The counts come from the sorting calls, made by IF_COUNT_USER_OBJECT or the
  // TASK_MBOX_COUNT_EMS codes. With none of the kind, the screen is left as it is.
  if (!EmsStep(vp_Way, vp_Animation ? NbEmsAnimation : NbEmsPicture)) return;
  lk_DestroyConfirmText();
  // The picture goes first and the bars are drawn over it; sms7_ViewBars takes its title and
  // counter from gs_MboxView.
  Mbox_DisplayImage(gv_MboxEmsIndex, vp_Animation ? MBOX_VIEW_EMS_ANIMATION : MBOX_VIEW_EMS_PICTURE, 0, &gs_MboxView);
  sms7_ViewBars(SK_SMS_OK);
}

// The icon's data is read from globals after lk_GetIconInfo, so lookup and drawing must stay
// together for one icon at a time.
void TitleArrow(u8 vp_Icon) {
  lk_GetIconInfo(vp_Icon);
  if (IGraphic != nullptr)
    lk4_8GraphicWindow(0, Ix_pos, Iy_pos, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, Irop, 0);
}

const char* MyMelodyName(u16 i) {
  // The list position is checked before EmsMelodyList is read, and the slot found there before
  // UserMelodyList is.
  if (i >= NbEmsMelody || EmsMelodyList[i] >= MBOX_MELODY_SLOTS) return nullptr;
  const char* n = UserMelodyList[EmsMelodyList[i]].name;
  return n[0] == 0 ? k_NoName : n;
}

// The user's EMS melodies listed by name, the one at the EMS position
// played at the ring volume.
void MyMelodies(u16 vp_Way) {
  if (!EmsStep(vp_Way, NbEmsMelody)) return;
  ListScreen(TX_MBOX_MY_MELODIES, MyMelodyName, NbEmsMelody, gv_MboxEmsIndex);
  // The former melody is stopped before the newly marked one starts.
  hmel1_21SendStopMessage(0, 0);
  // The player takes a ring number, hence slot plus 6. The volume, 0 to 7, is cut out of bits 17
  // to 19 of the ring tone word.
  hmel1_20SendStartMessage(static_cast<u8>(EmsMelodyList[gv_MboxEmsIndex] + RING_FIRST_SLOT),
                           static_cast<u8>((RingWord() >> 17) & 7), 5, 0, 0, 0);
}

// The box's items of the extracted object's kind (the slot to overwrite
// is chosen in it), names copied into the list's pool blocks.
void CreateDynList(u8 vp_Style) {
  const bool vl_Melody = ObjectType == SMS_MEDIA_MELODY;
  const u8 n = std::min<u8>(vl_Melody ? gv_NbMelody : gv_NbImage, MBOX_IMAGE_SLOTS);
  // No list is made for an empty box, and no rows are added when the list could not be created.
  if (n == 0 || !CreateList(&DspList, vp_Style, n, 0)) return;
  for (u8 i = 0; i < n; ++i) {
    const u16 s = vl_Melody ? gv_DspMelodyList[i] : gv_DspImageList[i];
    // A slot out of range is given an empty name without reading the arrays, and then appears as
    // "No name" like an unnamed item.
    const char* name = s >= MBOX_IMAGE_SLOTS ? "" : vl_Melody ? UserMelodyList[s].name : UserImageList[s].name;
    AddList(&DspList, i, LK_ADD_TEXT, const_cast<char*>(name[0] == 0 ? k_NoName : name), 0);
  }
}

// A line up or down, wrapping.
void Move(u16& rp_Index, u16 vp_Count, bool vp_Down) {
  if (vp_Count == 0) return;
  // An index past the end goes to the first line without a further step. Otherwise it wraps: in a
  // list of 3, up from 0 gives 2 and down from 2 gives 0.
  if (rp_Index >= vp_Count) rp_Index = 0;
  else rp_Index = static_cast<u16>(vp_Down ? (rp_Index + 1) % vp_Count : (rp_Index + vp_Count - 1) % vp_Count);
}

}  // namespace

// Draws the title bar with both arrows, and the soft keys with the counter between them, around a
// picture already shown. The title and counter come from gs_MboxView, so the display call that
// receives it has to be made first.
void sms7_ViewBars(u16 vp_Left) {
  // Nothing of the screen before shows through the bars.
  lk4_20DrawFillBox({0, 0, 128, 20}, WHITE, 0, 0);
  lk4_20DrawFillBox({0, 111, 128, 17}, WHITE, 0, 0);
  // The background goes down before the arrows and the title, which would be covered the other way
  // round.
  DrawTitleBG();
  TitleArrow(SmsInboxLeftArrowIcon);
  TitleArrow(SmsInboxRightArrowIcon);
  DrawTitle(gs_MboxView.a_Title, TITLE_FILLBOX_ARROW, 0);
  Reg_Draw_Softkey(lk_get_sofk(vp_Left), 0, lk_get_sofk(SK_SMS_BACK), 0, gs_MboxView.a_Counter, 0, 0);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

// Draws the bar for the preset picture or animation, chosen by gv_SmsObjectType, and leaves the
// object at gv_SmsPresetObjectIndex to the Bnx call.
void sms7_ShowPresetObject() {
  lk_DestroyConfirmText();
  lk4_20DrawFillBox({0, 0, 128, 20}, WHITE, 0, 0);
  DrawTitleBG();
  TitleArrow(SmsInboxLeftArrowIcon);
  TitleArrow(SmsInboxRightArrowIcon);
  DrawTitle(lk_get_text(gv_SmsObjectType == SMS_OBJ_ANIMATION ? TX_SMS_PRESET_ANIMATION : TX_SMS_PRESET_PICTURE),
            TITLE_FILLBOX_ARROW, 0);
  Bnx_DisplayPresetObject(gv_SmsPresetObjectIndex, 0);
}

// Returns whether the code is known; the answer itself goes to pp_Answer, which is left untouched
// for an unknown code. Several conditions also change state, such as the selection, so asking is
// not free of effects. What v means depends on the code.
bool sms7_MboxIf(u16 vp_Code, u16 v, bool* pp_Answer) {
  // Branches that find nothing to test leave this as the answer: no.
  bool r = false;
  char al_Name[MMS_LIST_NAME + 8], al_Cur[MMS_LIST_NAME + 8];
  switch (vp_Code) {
    case IF_COUNT_USER_OBJECT:
      // The list is sorted before its count is read, so the answer and the EMS position refer to
      // fresh lists. v is 2 for pictures, 3 for animations and 4 for melodies.
      if (v == 2) Mbox_SortEmsPicture(), r = NbEmsPicture != 0;
      else if (v == 3) Mbox_SortEmsAnimation(), r = NbEmsAnimation != 0;
      else if (v == 4) Mbox_SortEmsMelody(), r = NbEmsMelody != 0;
      break;
    case IF_MBOX_GET_NB_IMAGE: {
      r = gv_NbImage + gv_NbMMSImage != 0;
      // The wallpaper is looked up only if its number belongs to the box range or above.
      const u16 p = gv_wallpaper >= LK_WALLPAPER_MBOX ? Mbox_IsUseAsWallpaper() : MBOX_NOT_FOUND;
      // Entering the list puts the mark on the image in use, or on the first one.
      if (r) gv_ImageListIndex = p != MBOX_NOT_FOUND ? p : 0;
      break;
    }
    case IF_MBOX_GET_NB_MELODY:
    case IF_MBOX_DIR_GET_NB_MELODY:
    case IF_MBOX_DIR_MGN_GET_NB_MELODY: {
      r = gv_NbMelody + gv_NbMMSMelody != 0;
      // Of the three codes only the first starts on the ring tone in use; the other two start at
      // the top.
      const u16 p = vp_Code == IF_MBOX_GET_NB_MELODY ? Mbox_IsUseAsRingtone() : MBOX_NOT_FOUND;
      if (r) gv_MboxMelIndex = p != MBOX_NOT_FOUND ? p : 0;
      break;
    }
    case IF_MBOX_CHECK_OVERWRITE:
      // Here yes means the marked slot may be overwritten, because it was not found in use.
      if (ObjectType == SMS_MEDIA_MELODY) {
        const u8 s = ga_MboxDynSelectedIndex < gv_NbMelody && ga_MboxDynSelectedIndex < MBOX_MELODY_SLOTS
                         ? static_cast<u8>(gv_DspMelodyList[ga_MboxDynSelectedIndex])
                         : MBOX_SLOT_EMPTY;
        r = Mbox_ReadRingtoneIndex(gv_selected_line == 1 ? 2 : 1) != s + RING_FIRST_SLOT;
      } else {
        const u8 s = ga_MboxDynSelectedIndex < gv_NbImage ? static_cast<u8>(gv_DspImageList[ga_MboxDynSelectedIndex])
                                                           : MBOX_SLOT_EMPTY;
        // Wallpaper numbers from LK_WALLPAPER_MBOX up to below LK_WALLPAPER_FILE stand for box
        // slots: base plus 2 is slot 2. Numbers outside that range do not block a slot.
        r = !(gv_wallpaper >= LK_WALLPAPER_MBOX && gv_wallpaper < LK_WALLPAPER_FILE &&
              gv_wallpaper - LK_WALLPAPER_MBOX == s);
      }
      break;
    case IF_MBOX_CHECK_IMAGE_USED:
      if (UserImage()) {
        // The slot is also left in gv_MboxImgIndex as a side effect.
        gv_MboxImgIndex = ImageSlot();
        r = gv_wallpaper >= LK_WALLPAPER_MBOX && gv_wallpaper < LK_WALLPAPER_FILE &&
            gv_wallpaper - LK_WALLPAPER_MBOX == gv_MboxImgIndex;
      } else if (gv_wallpaper == FOLDER_IMAGE && FolderName(DIR_MMS_MMSIMAGE, gv_ImageListIndex - gv_NbImage, al_Cur)) {
        // With v 0 the file name that the typed text would give is tested; otherwise the present
        // one.
        if (v == 0) Mbox_FolderImageNewName(al_Cur, Typed(), al_Name, sizeof al_Name);
        else std::snprintf(al_Name, sizeof al_Name, "%s", al_Cur);
        r = Mbox_SetAsWallpaperUsed(al_Name, DIR_MMS_MMSIMAGE);
      }
      break;
    case IF_MBOX_CHECK_SOUND_USED:
    case IF_MMS_SOUND_USED_AS_RINGTONE: r = SoundUsed(gv_MMSSoundFileName); break;
    case IF_MBOX_CHECK_MELODY_USED:
      // Tests the name the sound would have after renaming, not its present one.
      NewSoundName(al_Name, sizeof al_Name);
      r = SoundUsed(al_Name);
      break;
    case IF_MBOX_EMPTY_MEL:
      if (UserMelody()) {
        s32 vl_Size = 0;
        // A stored melody counts as empty with a recorded size of 0, with a file whose size can't
        // be read, or with a file no longer than its record.
        r = UserMelodyList[MelodySlot()].size == 0 ||
            TFFS_FGetSize(TFS3FsFiles[FM_FN_USER_MELODY_START + MelodySlot()], &vl_Size) != 0 ||
            vl_Size <= static_cast<s32>(MBOX_MELODY_RECORD);
      } else {
        // For a folder sound the answer stays no, but its name and extension are loaded for the
        // conditions and actions that follow.
        FetchSound();
      }
      break;
    case IF_MBOX_IMELODY_MEL:
      // Asking this also silences the melody being played.
      hmel1_21SendStopMessage(0, 0);
      r = UserMelody() && UserMelodyList[MelodySlot()].mode == KRE_MELODY_IMELODY;
      break;
    case IF_MBOX_NOT_CHANGE:
      TypedName(al_Name, sizeof al_Name, true);
      if (UserImage()) {
        r = std::strcmp(al_Name, UserImageList[ImageSlot()].name) == 0;
      } else if (FolderName(DIR_MMS_MMSIMAGE, gv_ImageListIndex - gv_NbImage, al_Cur)) {
        const size_t n = std::strlen(al_Cur);
        if (n >= 4) al_Cur[n - 4] = 0;
        // For a folder file an empty typed name counts as unchanged, so leaving the field blank
        // keeps the old one.
        r = al_Name[0] == 0 || std::strcmp(al_Name, al_Cur) == 0;
      }
      break;
    case IF_MBOX_EXIST_NAME:
      if (v == KIND_MELODY) {
        TypedName(al_Name, sizeof al_Name, true);
        r = Mbox_MelodyNameUsed(al_Name);
      } else if (UserImage()) {
        TypedName(al_Name, sizeof al_Name, false);
        // An image's own name is in the box too, so it must not count as a clash with itself.
        r = Mbox_ImageNameUsed(al_Name) && std::strcmp(al_Name, UserImageList[ImageSlot()].name) != 0;
      } else if (FolderName(DIR_MMS_MMSIMAGE, gv_ImageListIndex - gv_NbImage, al_Cur)) {
        Mbox_FolderImageNewName(al_Cur, Typed(), al_Name, sizeof al_Name);
        // A file status of 0 means that the file exists. The present name is ruled out first, as
        // it would be found as well.
        r = std::strcmp(al_Name, al_Cur) != 0 && TFFS_06GetFileStatus(DIR_MMS_MMSIMAGE, al_Name) == 0;
      }
      break;
    case IF_CHECK_MMSSOUND_NOT_CHANGE:
      TypedName(al_Name, sizeof al_Name, true);
      // Names are typed without an extension, so the stored one is stripped before the two are
      // compared.
      StripExt(gv_MMSSoundFileName, al_Cur, sizeof al_Cur);
      r = std::strcmp(al_Name, al_Cur) == 0;
      break;
    case IF_CHECK_IMELODY_NOT_CHANGE:
      TypedName(al_Name, sizeof al_Name, true);
      r = UserMelody() && std::strcmp(al_Name, UserMelodyList[MelodySlot()].name) == 0;
      break;
    case IF_MBOX_IMELODY_EXIST:
      TypedName(al_Name, sizeof al_Name, true);
      r = Mbox_MelodyNameUsed(al_Name);
      break;
    case IF_MBOX_EMS_IMAGE: r = Mbox_IsEmsImage(); break;
    case IF_MBOX_EMS_SOUND: {
      u8 c = 2;
      if (UserMelody()) {
        const kreMelody_t& m = UserMelodyList[MelodySlot()];
        c = m.copyright == 0 && m.size >= 1 && m.size <= 999 ? 1 : 0;
      }
      r = c == v;
      break;
    }
    case IF_MBOX_EMS_IMAGE_ANIMATION: r = UserImage() && UserImageList[ImageSlot()].duration != MBOX_STILL; break;
    case IF_MBOX_DELETED_ALL:
      if (v == 1 || v == 3) {
        r = Mbox_CheckDeletedAll(static_cast<u8>(v));
      } else if (v == 2) {
        // Bit 0 is cleared once Mbox_CheckDeletedAll(1) confirms, and the answer is yes when it is
        // clear. The other bits of the flag are kept.
        if ((Flag_DeleteAll & 1) != 0 && Mbox_CheckDeletedAll(1)) Flag_DeleteAll = static_cast<u8>(Flag_DeleteAll & ~1);
        r = (Flag_DeleteAll & 1) == 0;
      }
      break;
    case IF_MBOX_CHECK_IMAGE_INFO:
      if (!UserImage()) {
        const t_MboxImageInfo* i = Mbox_GetMMSImageInfo(static_cast<u16>(gv_ImageListIndex - gv_NbImage), 0);
        // Yes for a folder image that is not exactly 128 by 128, or whose data can't be had; a
        // stored image answers no.
        r = i == nullptr || i->width != 128 || i->height != 128;
      }
      break;
    case IF_MBOX_CHECK_IMAGE_SIZE_FOR_WALLPAPER:
      r = UserImage() || Mbox_GetMMSImageInfo(static_cast<u16>(gv_ImageListIndex - gv_NbImage), 0) != nullptr;
      break;
    case IF_MBOX_IMAGE_TOO_LARGE_FOR_MMS: {
      u32 vl_Size = 0;
      // The size is compared only after it was read successfully; a stored image, or a file whose
      // size can't be read, is not reported as too large.
      r = !UserImage() && mmscommon0_34TFSGetFileSize(DIR_MMS_MMSIMAGE, gv_ImageListIndex - gv_NbImage, &vl_Size) ==
                              TFS_SUCCESS &&
          vl_Size > MBOX_MMS_IMAGE_MAX;
      break;
    }
    case IF_MBOX_DELETED_ALL_SOUND:
      r = gv_NbMelody == 0 && gv_NbMMSMelody == 1 && FolderName(DIR_MMS_MMSSOUND, 0, al_Name) && !SoundUsed(al_Name);
      break;
    default: return false;
  }
  *pp_Answer = r;
  return true;
}

// Returns whether the code is handled, not whether the action worked; that is told by gv_AvailFile
// where an action sets it. The meaning of v and v2 depends on the code.
bool sms7_MboxTask(u16 vp_Code, u16 v, u16 v2) {
  char al_Name[MMS_LIST_NAME + 8], al_Cur[MMS_LIST_NAME + 8];
  switch (vp_Code) {
    case TASK_MBOX_INIT: mbox0_0init(); break;
    case TASK_MBOX_INIT_MMS_IMAGE: gv_NbMMSImage = static_cast<u16>(Scan(DIR_MMS_MMSIMAGE)); break;
    case TASK_MBOX_INIT_MMS_SOUND: {
      // The count is kept in 8 bits, so 300 files are held as 255 instead of wrapping to 44.
      gv_NbMMSMelody = static_cast<u8>(std::min<u32>(Scan(DIR_MMS_MMSSOUND), 255));
      gv_MelodyDeleteAllIndex = gv_MelodyDeleteAllFlag = 0;
      gv_MelodyIndex = gv_MelodyIndex2 = 0;
      const u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_RINGTONE);
      for (u8 l = 0; l < 2; ++l) {
        ga_MboxRingName[l][0] = 0;
        // With the block missing, both names stay empty; the terminator after the copy covers a
        // name that fills its 44 bytes.
        if (p != nullptr) std::memcpy(ga_MboxRingName[l], p + (l == 0 ? 4 : 48), RING_NAME);
        ga_MboxRingName[l][RING_NAME] = 0;
      }
      break;
    }
    case TASK_MBOX_INIT_MMS_VOICE:
      gv_NbMMSVoice = static_cast<u16>(Scan(DIR_MMS_VOICE));
      sms_Trace("gv_NbMMSVoice = [%d]", gv_NbMMSVoice);
      break;
    case TASK_MBOX_DELETE_IMAGE: {
      const s32 e = UserImage() ? Mbox_DeleteImage(gv_ImageListIndex)
                                : Mbox_DeleteMMSImage(static_cast<u16>(gv_ImageListIndex - gv_NbImage));
      gv_AvailFile = e != 0 ? 1 : 0;
      break;
    }
    case TASK_MBOX_DELETE_MELODY: gv_AvailFile = Mbox_DeleteMelody(gv_MboxMelIndex) != 0 ? 1 : 0; break;
    case TASK_MBOX_INSERT_NAME:
      // v2 1 puts the typed text back, cut at its line's end; otherwise the item's present name is
      // offered, for files without the extension.
      if (v2 == 1) {
        TypedName(al_Name, sizeof al_Name, false);
      } else if (v == KIND_MELODY) {
        if (UserMelody()) std::snprintf(al_Name, sizeof al_Name, "%s", UserMelodyList[MelodySlot()].name);
        else StripExt(gv_MMSSoundFileName, al_Name, sizeof al_Name);
      } else if (UserImage()) {
        std::snprintf(al_Name, sizeof al_Name, "%s", UserImageList[ImageSlot()].name);
      } else if (FolderName(DIR_MMS_MMSIMAGE, gv_ImageListIndex - gv_NbImage, al_Cur)) {
        StripExt(al_Cur, al_Name, sizeof al_Name);
      } else {
        al_Name[0] = 0;
      }
      // The name has to be in al_Name by now, since typed text comes from the very buffer being
      // started afresh.
      lk3_0InitEditBuffer();
      lk3_2WriteEditBuffer(al_Name);
      break;
    case TASK_MBOX_CHANGE_NAME:
      // The melody call takes a list position, the stored image call a slot, and the folder image
      // call an index counted from the folder's first file.
      if (v == KIND_MELODY) gv_AvailFile = Mbox_ChangeNameMelody(gv_MboxMelIndex) ? 0 : 1;
      else if (UserImage()) gv_AvailFile = Mbox_ChangeNameImage_for_EMS(ImageSlot()) ? 0 : 1;
      else gv_AvailFile = Mbox_ChangeNameMMSImage(static_cast<u16>(gv_ImageListIndex - gv_NbImage)) ? 0 : 1;
      break;
    case TASK_MBOX_DISP_MELODY: NbUsedMel = Mbox_IsUseAsRingtone() != MBOX_NOT_FOUND ? 1 : 0; break;
    case TASK_MBOX_DISP_USERIMAGE_LIST: NbUsedImg = Mbox_IsUseAsWallpaper() != MBOX_NOT_FOUND ? 1 : 0; break;
    case TASK_MBOX_DISP_OBJ_LIST: Step(static_cast<u8>(v), static_cast<u16>(gv_NbImage + gv_NbMMSImage)); break;
    // Steps through the stored images alone, so folder images are not reached, unlike with
    // TASK_MBOX_DISP_OBJ_LIST.
    case TASK_MBOX_PHB_IMAGE: Step(static_cast<u8>(v), gv_NbImage); break;
    case TASK_MBOX_COUNT_EMS_PICTURE: Mbox_SortEmsPicture(); break;
    case TASK_MBOX_COUNT_EMS_ANIMATION: Mbox_SortEmsAnimation(); break;
    case TASK_MBOX_COUNT_EMS_MELODY: Mbox_SortEmsMelody(); break;
    case TASK_MBOX_PALY_MELODY:
      // Other values are ignored before the stop message, so a melody being played goes on.
      if (v != 1 && v != 2) break;
      hmel1_21SendStopMessage(0, 0);
      if (UserMelody()) {
        hmel1_20SendStartMessage(static_cast<u8>(MelodySlot() + RING_FIRST_SLOT),
                                 static_cast<u8>((RingWord() >> 17) & 7), 5, 0, 0, 0);
      } else if (FetchSound()) {
        Play_MMSSound(gv_MMSSoundFileName);
      }
      break;
    case TASK_MBOX_SELECT_MELODY:
      if (gv_MboxMelIndex >= gv_NbMelody + gv_NbMMSMelody) gv_MboxMelIndex = 0;
      break;
    case TASK_MBOX_DELETE_ALL_IMAGE:
      Mbox_DeleteAllImage();
      lk3_7WriteVariable(100);
      break;
    case TASK_MBOX_DELETE_ALL_VOICE:
      Mbox_DeleteAllMMSVoice();
      lk3_7WriteVariable(100);
      break;
    case TASK_MBOX_DELETE_ALL_MYSOUND:
      Mbox_DeleteAllMelody();
      lk3_7WriteVariable(100);
      break;
    case TASK_MBOX_DELETE_ALL_SOUND: {
      // Ten files a call; the ring tones stay.
      const u32 n = Scan(DIR_MMS_MMSSOUND);
      u8 vl_Done = 0;
      for (u32 i = 0; i < n && vl_Done < 10; ++i) {
        // Skipped ring tones do not use up the ten; the loop moves on to further files.
        if (!FolderName(DIR_MMS_MMSSOUND, i, al_Name) || SoundUsed(al_Name)) continue;
        if (TFFS_03RemoveFile(DIR_MMS_MMSSOUND, al_Name) == 0) ++vl_Done, ++gv_MelodyDeleteAllIndex;
      }
      gv_NbMMSMelody = static_cast<u8>(std::min<u32>(Scan(DIR_MMS_MMSSOUND), 255));
      // Fewer than ten removed means the whole folder was gone through. With 23 removable files
      // the calls remove 10, 10 and 3, and the third sets the flag; with 20 a further call
      // removing none does it.
      if (vl_Done < 10) gv_MelodyDeleteAllFlag = 1;
      break;
    }
    case TASK_MBOX_SET_AS_WALLPAPER: Popup("Set as", "Wallpaper", "?"); break;
    case TASK_MBOX_SET_AS_RINGTONE: {
      const char* n = Mbox_GetMelodyListName(gv_MboxMelIndex);
      // The space keeps the name apart from the words joined after it: "Bell ring tone ?".
      std::snprintf(al_Name, sizeof al_Name, "%s ", n == nullptr ? "" : n);
      Popup("Set as", al_Name, "ring tone ?");
      break;
    }
    case TASK_MBOX_OPTION_SAVED:
      if (v != 1) break;
      if (UserImage()) {
        gv_AvailFile = 0;
        // The wallpaper number is the slot plus the box's base. It is changed in memory and then
        // stored in the block if that is present.
        gv_wallpaper = static_cast<u8>(ImageSlot() + LK_WALLPAPER_MBOX);
        if (u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_WP_KIND)) {
          p[0] = gv_wallpaper;
          hfd2_31SaveBlockNameInRamImage(BLOCK_WP_KIND, p);
        }
        sms_Trace("WALLPAPER INDEX=[%d]", gv_wallpaper);
      } else {
        SetFolderWallpaper();
      }
      break;
    case TASK_MBOX_CHANGE_E2P_WALLPAPER_NAME: {
      u8 f = 0;
      if (!Mbox_SetAsWallpaperGetFileName(al_Cur, &f)) break;
      // Builds the name the file gets from the typed text, so the stored wallpaper name can follow
      // a rename; the value in f goes back as it was read.
      Mbox_FolderImageNewName(al_Cur, Typed(), al_Name, sizeof al_Name);
      Mbox_SetAsWallpaperSaveFileName(al_Name, f);
      break;
    }
    case TASK_ANI_GIF_CODEC_DEALLOC: Mbox_ReleaseFolderImage(); break;
    case TASK_MBOX_PROPERTY_SCREEN:
      // 0: the texts of the selected image (second parameter 1) or sound;
      // 0x10 / 0x20: a line up / down.
      if (v == SMS_MEDIA_VOL_UP || v == SMS_MEDIA_VOL_DOWN) {
        Mbox_PropertyScreen_Scroll(&gs_MboxProperty, v == SMS_MEDIA_VOL_DOWN);
      } else if (v2 == MBOX_PROP_IMAGE) {
        Mbox_PropertyScreen_SetText(&gs_MboxProperty, MBOX_PROP_IMAGE, gv_ImageListIndex);
      } else if (UserMelody()) {
        Mbox_PropertyScreen_SetText(&gs_MboxProperty, MBOX_PROP_MELODY, gv_MboxMelIndex);
      } else {
        Mbox_PropertyScreen_SetText(&gs_MboxProperty, MBOX_PROP_SOUND, static_cast<u16>(gv_MboxMelIndex - gv_NbMelody));
      }
      break;
    case TASK_MBOX_MEM_STATUS:
      // 0: the figures read afresh; 0x10 / 0x20: a line up / down.
      if (v == SMS_MEDIA_VOL_UP || v == SMS_MEDIA_VOL_DOWN)
        Mbox_PropertyScreen_Scroll(&gs_MboxProperty, v == SMS_MEDIA_VOL_DOWN);
      else
        Mbox_MemStatus_SetText(&gs_MboxProperty);
      break;
    case TASK_MMS_MBOX_REENTER_NEW_NAME:
      TypedName(ga_MboxReenterName, sizeof ga_MboxReenterName, false);
      gv_flagNotInitNameEditBuffer = 0;
      break;
    case TASK_MBOX_MMSSOUND_DELETE_FILE:
      gv_AvailFile = TFFS_03RemoveFile(DIR_MMS_MMSSOUND, gv_MMSSoundFileName) == 0 ? 0 : 1;
      // The folder is counted again whether or not the removal worked.
      gv_NbMMSMelody = static_cast<u8>(std::min<u32>(Scan(DIR_MMS_MMSSOUND), 255));
      break;
    case TASK_MBOX_MMSSOUND_RENAME_FILE:
    case TASK_MBOX_MMSSOUND_CHANGE_FILE_NAME:
      NewSoundName(al_Name, sizeof al_Name);
      // An unchanged name is not sent to the file system, and gv_AvailFile keeps its former value.
      if (std::strcmp(al_Name, gv_MMSSoundFileName) == 0) break;
      gv_AvailFile = TFFS_05RenameFile(DIR_MMS_MMSSOUND, DIR_MMS_MMSSOUND, gv_MMSSoundFileName, al_Name) == 0 ? 0 : 1;
      // The global name follows a successful rename, so later actions find the file; after a
      // failure it still names the old one.
      if (gv_AvailFile == 0) Put(gv_MMSSoundFileName, sizeof gv_MMSSoundFileName, al_Name);
      gv_NbMMSMelody = static_cast<u8>(std::min<u32>(Scan(DIR_MMS_MMSSOUND), 255));
      break;
    case TASK_MBOX_MMSSOUND_CHECK_FILE_EXIST:
      NewSoundName(al_Name, sizeof al_Name);
      gv_flagCheckAmrFileExist = TFFS_06GetFileStatus(DIR_MMS_MMSSOUND, al_Name) == 0 ? 1 : 0;
      break;
    case TASK_MBOX_MMSSOUND_USED_AS_RINGTONE: SaveRingtoneFile(gv_MMSSoundFileName); break;
    case TASK_MBOX_SCREEN: Screen(v, v2); break;
    case TASK_MBOX_MELODY_AS_RINGTONE: SaveRingtoneMelody(); break;
    case TASK_SMS_DISP_MY_PICTURE: ShowMyObject(v, false); break;
    case TASK_SMS_DISP_MY_ANIMATION: ShowMyObject(v, true); break;
    case TASK_SMS_PLAY_MY_MELODY: MyMelodies(v); break;
    case TASK_SMS_CRETE_LIST: CreateDynList(static_cast<u8>(v)); break;
    case TASK_MBOX_LIST_MOVE:
      // The image codes are recognised by being the lowest, so this test relies on the order of
      // the MBOX_MOVE values. Moving draws nothing; TASK_MBOX_SCREEN does that.
      if (v <= MBOX_MOVE_IMAGE_DOWN) {
        Move(gv_ImageListIndex, static_cast<u16>(gv_NbImage + gv_NbMMSImage), v == MBOX_MOVE_IMAGE_DOWN);
      } else if (v == MBOX_MOVE_LOCATION_UP || v == MBOX_MOVE_LOCATION_DOWN) {
        u16 l = ga_MboxDynSelectedIndex;
        Move(l, LocationCount(), v == MBOX_MOVE_LOCATION_DOWN);
        ga_MboxDynSelectedIndex = static_cast<u8>(l);
      } else if (v == MBOX_MOVE_PRESET_UP || v == MBOX_MOVE_PRESET_DOWN) {
        Move(s_PresetLine, SMS_PRESET_MELODIES, v == MBOX_MOVE_PRESET_DOWN);
        // Keeps the chosen preset melody in step with the mark without waiting for the list to be
        // drawn.
        gv_SmsPresetMelodyIndex = static_cast<u8>(s_PresetLine);
      } else
        Move(gv_MboxMelIndex, static_cast<u16>(gv_NbMelody + gv_NbMMSMelody), v == MBOX_MOVE_SOUND_DOWN);
      break;
    default: return false;
  }
  return true;
}
