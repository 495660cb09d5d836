// Saving, deleting and renaming media-box items and folder files.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "lk7anim.h"  // gv_wallpaper
#include "look.h"     // the edit buffer
#include "mboxems.h"
#include "mboxint.h"
#include "tfsapp.h"

// Keeps the slots of pictures and melodies, their files and the display lists in step when an item
// is saved, deleted or renamed, and does similar work on the message folders. A slot's file is
// written or removed first; the entry in UserImageList or UserMelodyList follows only if that
// worked, and the display list is then built again. Display positions are not slot numbers: they
// index gv_DspImageList or gv_DspMelodyList, which hold the slots. Folder objects have no slot and
// are found by index in the folder listing, their counts coming from a new scan after a change.
extern u8 gv_ALS_ActiveLine;

namespace {

// The lowest free slot wins, so a deleted slot is used again before higher ones. With none free
// the answer is MBOX_SLOT_EMPTY, which the range check in Mbox_UserSaveImage turns down.
u8 FirstFreeImageSlot() {
  for (u8 s = 0; s < MBOX_IMAGE_SLOTS; ++s)
    if (UserImageList[s].flash_index == MBOX_SLOT_EMPTY) return s;
  return MBOX_SLOT_EMPTY;
}
u8 FirstFreeMelodySlot() {
  for (u8 s = 0; s < MBOX_MELODY_SLOTS; ++s)
    if (UserMelodyList[s].flash_index == MBOX_SLOT_EMPTY) return s;
  return MBOX_SLOT_EMPTY;
}

// The display lists again from the slots (slot order), then the list file.
bool RebuildImages() {
  gv_NbImage = 0;
  for (u8 s = 0; s < MBOX_IMAGE_SLOTS; ++s)
    if (UserImageList[s].flash_index != MBOX_SLOT_EMPTY) gv_DspImageList[gv_NbImage++] = s;
  Mbox_SortEmsPicture();
  Mbox_SortEmsAnimation();
  return dump_EMS_info();
}
// Slots 0 and 2 in use give a list of 0, 2 and a count of 2 before the sort. The result tells only
// whether dump_imelody_info succeeded; the lists in memory are rebuilt either way.
bool RebuildMelodies() {
  gv_NbMelody = 0;
  for (u8 s = 0; s < MBOX_MELODY_SLOTS; ++s)
    if (UserMelodyList[s].flash_index != MBOX_SLOT_EMPTY) gv_DspMelodyList[gv_NbMelody++] = s;
  Mbox_SortEmsMelody();
  return dump_imelody_info();
}

// The first line of the edit buffer: the name typed.
const char* Typed() {
  lk3_1SetEditBufferPosition(1);
  const char* p = lk3_3ReadEditBuffer();
  return p == nullptr ? "" : p;
}

// Copies up to the end of the text, a line feed or vp_Room - 1 characters, whichever comes first:
// "alpha" into a room of 4 becomes "alp". The closing zero is written in each case, so vp_Room
// must be at least 1.
void CopyName(char* pp_To, size_t vp_Room, const char* pp_From) {
  size_t n = 0;
  while (n + 1 < vp_Room && pp_From[n] != 0 && pp_From[n] != '\n') {
    pp_To[n] = pp_From[n];
    ++n;
  }
  pp_To[n] = 0;
}

// Reads the folder anew before counting. A folder that cannot be read counts as 0, so callers see
// it as empty.
u32 ScanFolder(u8 vp_Dir) {
  if (mmscommon0_32TFSReadDir(vp_Dir, 1) != TFS_SUCCESS) return 0;
  return mmscommon0_42TFSGetNumOfFiles(vp_Dir);
}

// pp_Name is left to the callers to size; they give it MMS_LIST_NAME + 1 bytes. On false its
// content must not be used.
bool FolderName(u8 vp_Dir, u32 vp_Index, char* pp_Name) {
  return mmscommon0_35TFSGetAsciiFileName(vp_Dir, vp_Index, pp_Name) == TFS_SUCCESS;
}

// Rewrites the record at the start of a slot file, the data kept.
bool RewriteImageRecord(u8 vp_Slot) {
  // One byte more than the largest slot file, so that a completely filled buffer shows a file that
  // is too long, not one that just fits.
  static u8 sl_File[MBOX_SLOT_FILE_MAX + 1];
  u32 n = 0;
  if (mbox_ReadFile(mbox_ImageSlotFile(vp_Slot), sl_File, sizeof sl_File, &n) != 0 || n < MBOX_IMAGE_RECORD)
    return false;
  if (n == sizeof sl_File) return false;  // larger than any slot file this box writes: left as it is
  // Only the first MBOX_IMAGE_RECORD bytes are replaced; the bitmap behind them goes back as it
  // was read. The list entry must therefore hold the new values before the call.
  Mbox_EncodeImage(UserImageList[vp_Slot], sl_File);
  return mbox_WriteFile(mbox_ImageSlotFile(vp_Slot), sl_File, n, nullptr, 0) == 0;
}
bool RewriteMelodyRecord(u8 vp_Slot) {
  // 65535 bytes of data behind the record still end one byte short of this buffer, so a full
  // buffer means a longer file and is refused below.
  static u8 sl_File[MBOX_MELODY_RECORD + 65536];
  u32 n = 0;
  if (mbox_ReadFile(mbox_MelodySlotFile(vp_Slot), sl_File, sizeof sl_File, &n) != 0 || n < MBOX_MELODY_RECORD)
    return false;
  if (n == sizeof sl_File) return false;
  Mbox_EncodeMelody(UserMelodyList[vp_Slot], sl_File);
  return mbox_WriteFile(mbox_MelodySlotFile(vp_Slot), sl_File, n, nullptr, 0) == 0;
}

// Builds the full path of the .imy file that goes with a melody name; false when TFFSFullFilePath
// gives no path.
bool ImyPath(const char* pp_Name, char* pp_Path) {
  char al_File[MBOX_NAME_MAX + 8];
  std::snprintf(al_File, sizeof al_File, "%s.imy", pp_Name);
  return TFFSFullFilePath(DIR_MMS_MMSSOUND, al_File, pp_Path) != nullptr;
}

}  // namespace

// ---------------------------------------------------------------- saving

bool Mbox_UserSaveImage(const kreImage_t& rp_Rec, const u8* pp_Bitmap, u8* pp_Slot) {
  // placeholder
  u8 s = *pp_Slot == MBOX_SLOT_EMPTY ? FirstFreeImageSlot() : *pp_Slot;
  // A record the list would not load back is not saved.
  if (s >= MBOX_IMAGE_SLOTS || pp_Bitmap == nullptr || rp_Rec.size > MBOX_SLOT_FILE_MAX - MBOX_IMAGE_RECORD - 1 ||
      !Mbox_ValidImage(rp_Rec))
    return false;
  // Must be read before the list entry is replaced below, as it decides on the extra byte.
  const bool vl_New = UserImageList[s].flash_index == MBOX_SLOT_EMPTY;
  kreImage_t r = rp_Rec;
  r.flash_index = s;
  r.name[MBOX_NAME_MAX] = 0;
  u8 al_Head[MBOX_IMAGE_RECORD];
  Mbox_EncodeImage(r, al_Head);
  // A still picture in a newly used slot carries one byte more.
  static u8 sl_Body[MBOX_SLOT_FILE_MAX];
  std::memcpy(sl_Body, pp_Bitmap, r.size);
  // A still of 1000 bytes gives 1001 in a new slot and 1000 when it overwrites one. The size check
  // above leaves room for this byte, and r.size itself does not count it.
  const u32 vl_Len = r.size + (vl_New && r.duration == MBOX_STILL ? 1 : 0);
  if (vl_Len > r.size) sl_Body[r.size] = 0;
  const s32 e = mbox_WriteFile(mbox_ImageSlotFile(s), al_Head, sizeof al_Head, sl_Body, vl_Len);
  if (e != 0) return false;  // the slot and its file as they were
  UserImageList[s] = r;
  RebuildImages();
  dump_file_read_EMS_bmp();
  *pp_Slot = s;
  return UserImageList[s].flash_index == s;  // false: the list file could not be written
}

namespace {
// Common part of both melody saves. pp_Old receives the entry the slot held before, so that the
// caller can still find files named after the old melody; for a free slot its flash_index is
// MBOX_SLOT_EMPTY.
bool SaveMelodySlot(const kreMelody_t& rp_Rec, const u8* pp_Data, u8* pp_Slot, kreMelody_t* pp_Old) {
  u8 s = *pp_Slot == MBOX_SLOT_EMPTY ? FirstFreeMelodySlot() : *pp_Slot;
  if (s >= MBOX_MELODY_SLOTS || pp_Data == nullptr || !Mbox_ValidMelody(rp_Rec)) return false;
  const bool vl_New = UserMelodyList[s].flash_index == MBOX_SLOT_EMPTY;
  *pp_Old = UserMelodyList[s];
  kreMelody_t r = rp_Rec;
  r.flash_index = s;
  r.name[sizeof r.name - 1] = 0;
  // An overwritten slot keeps its data value; only a new slot takes the one in rp_Rec.
  if (!vl_New) r.data = UserMelodyList[s].data;
  u8 al_Head[MBOX_MELODY_RECORD];
  Mbox_EncodeMelody(r, al_Head);
  if (mbox_WriteFile(mbox_MelodySlotFile(s), al_Head, sizeof al_Head, pp_Data, r.size) != 0) return false;
  UserMelodyList[s] = r;
  *pp_Slot = s;
  return RebuildMelodies();
}
}  // namespace

bool Mbox_UserSaveMelody(const kreMelody_t& rp_Rec, const u8* pp_Data, u8* pp_Slot) {
  kreMelody_t vl_Old;
  return SaveMelodySlot(rp_Rec, pp_Data, pp_Slot, &vl_Old);
}

bool Mbox_UserSaveMelody_for_iMelody(const kreMelody_t& rp_Rec, const u8* pp_Data, u8* pp_Slot) {
  char al_Path[256];
  // The path is checked before the slot is touched, so a name that gives no path changes nothing.
  if (!ImyPath(rp_Rec.name, al_Path)) return false;
  kreMelody_t vl_Old;
  if (!SaveMelodySlot(rp_Rec, pp_Data, pp_Slot, &vl_Old)) return false;
  char al_OldPath[256];
  // The old .imy file goes before the new one is written. The other way round, saving again under
  // the same name would delete the file just made.
  if (vl_Old.flash_index != MBOX_SLOT_EMPTY && ImyPath(vl_Old.name, al_OldPath)) mbox_RemoveFile(al_OldPath);
  return mbox_WriteFile(al_Path, pp_Data, rp_Rec.size, nullptr, 0) == 0;
}

// ---------------------------------------------------------------- deleting

s32 Mbox_UserDeleteImage(u8 vp_Slot) {
  if (vp_Slot >= MBOX_IMAGE_SLOTS) return GFL_EINVAL;
  const s32 e = mbox_RemoveFile(mbox_ImageSlotFile(vp_Slot));
  if (e != 0) return e;
  UserImageList[vp_Slot] = mbox_EmptyImage();
  RebuildImages();
  return 0;
}

s32 Mbox_UserDeleteMelody(u8 vp_Slot) {
  if (vp_Slot >= MBOX_MELODY_SLOTS) return GFL_EINVAL;
  const s32 e = mbox_RemoveFile(mbox_MelodySlotFile(vp_Slot));
  if (e != 0) return e;
  UserMelodyList[vp_Slot] = mbox_EmptyMelody();
  RebuildMelodies();
  return 0;
}

// The position is turned into a slot here, and the rebuild that follows changes the display list.
// A caller deleting several items must not go on using positions read before.
s32 Mbox_DeleteImage(u16 vp_Position) {
  if (vp_Position >= gv_NbImage) return GFL_EINVAL;
  return Mbox_UserDeleteImage(static_cast<u8>(gv_DspImageList[vp_Position]));
}

s32 Mbox_DeleteMelody(u16 vp_Position) {
  if (vp_Position >= gv_NbMelody || vp_Position >= MBOX_MELODY_SLOTS) return GFL_EINVAL;
  return Mbox_UserDeleteMelody(static_cast<u8>(gv_DspMelodyList[vp_Position]));
}

// The name is looked up without a new scan, so vp_Index must belong to the listing last read. A
// file already gone (GFL_ENOENT) counts as deleted, and the count is refreshed all the same.
s32 Mbox_DeleteMMSImage(u16 vp_Index) {
  char al_Name[MMS_LIST_NAME + 1];
  if (!FolderName(DIR_MMS_MMSIMAGE, vp_Index, al_Name)) return GFL_EINVAL;
  const s32 e = TFFS_03RemoveFile(DIR_MMS_MMSIMAGE, al_Name);
  if (e != 0 && e != GFL_ENOENT) return e;
  gv_NbMMSImage = static_cast<u16>(ScanFolder(DIR_MMS_MMSIMAGE));
  return 0;
}

// True when a delete-all would find nothing to remove, the item in use being left out. vp_Kind 1
// asks about pictures; other values ask about melodies.
bool Mbox_CheckDeletedAll(u8 vp_Kind) {
  if (vp_Kind == 1) {
    const u8 w = gv_wallpaper;
    // The wallpaper is a slot picture here: it alone may be left, and the folder must be empty.
    // The next line is the mirror case, with the wallpaper taken from a file.
    if (w >= LK_WALLPAPER_MBOX && w < LK_WALLPAPER_FILE) return gv_NbImage == 1 && gv_NbMMSImage == 0;
    if (w >= LK_WALLPAPER_FILE) return gv_NbImage == 0 && gv_NbMMSImage == 1;
    return gv_NbImage == 0 && gv_NbMMSImage == 0;
  }
  // Melodies: only the ring tones of the lines considered would remain.
  u16 vl_Kept = 0;
  const u8 vl_Lines = gv_ALS_ActiveLine != 0 ? 2 : 1;
  u16 al_Pos[2] = {MBOX_NOT_FOUND, MBOX_NOT_FOUND};
  // Mbox_IsUseAsRingtone takes no line, so gv_selected_line is switched for each call and must be
  // put back before leaving.
  const u8 vl_Saved = gv_selected_line;
  for (u8 l = 0; l < vl_Lines; ++l) {
    gv_selected_line = l;
    al_Pos[l] = Mbox_IsUseAsRingtone();
  }
  gv_selected_line = vl_Saved;
  // Two lines sharing one ring tone count once: positions 3 and 3 give 1 kept, 3 and 5 give 2.
  // With 2 melodies in all, the first case still has one to delete and the second has none.
  for (u8 l = 0; l < vl_Lines; ++l)
    if (al_Pos[l] != MBOX_NOT_FOUND && (l == 0 || al_Pos[1] != al_Pos[0])) ++vl_Kept;
  return u32{gv_NbMelody} + gv_NbMMSMelody <= vl_Kept;
}

void Mbox_DeleteAllImage() {
  if (Mbox_CheckDeletedAll(1)) return;
  const u8 w = gv_wallpaper;
  // The slot is the distance from LK_WALLPAPER_MBOX: a wallpaper value 2 above it keeps slot 2.
  // MBOX_SLOT_EMPTY stands for no slot to keep.
  const u8 vl_Keep = w >= LK_WALLPAPER_MBOX && w < LK_WALLPAPER_FILE ? static_cast<u8>(w - LK_WALLPAPER_MBOX)
                                                                       : MBOX_SLOT_EMPTY;
  for (u8 s = 0; s < MBOX_IMAGE_SLOTS; ++s) {
    if (s == vl_Keep || UserImageList[s].flash_index == MBOX_SLOT_EMPTY) continue;
    // A slot whose file could not be removed stays in the list, and the loop goes on with the
    // others.
    if (mbox_RemoveFile(mbox_ImageSlotFile(s)) == 0) UserImageList[s] = mbox_EmptyImage();
  }
  RebuildImages();
  Mbox_DeleteAllMMSImage();
}

// Deletes the pictures of the image folder except the one used as wallpaper, which is told by its
// file name and only if it comes from this folder.
void Mbox_DeleteAllMMSImage() {
  char al_Wp[MBOX_WP_NAME];
  u8 vl_Folder = 0;
  const bool vl_FileWp = gv_wallpaper >= LK_WALLPAPER_FILE && Mbox_SetAsWallpaperGetFileName(al_Wp, &vl_Folder) &&
                         vl_Folder == DIR_MMS_MMSIMAGE;
  const u32 n = ScanFolder(DIR_MMS_MMSIMAGE);
  char al_Names[MBOX_FOLDER_MAX][MMS_LIST_NAME + 1];
  u32 k = 0;
  // Names are gathered first and removed afterwards, so no index is looked up in a folder that is
  // already changing. k moves on only for a name to delete; the name of the wallpaper is
  // overwritten by the next one. At most MBOX_FOLDER_MAX files go in one call.
  for (u32 i = 0; i < n && k < MBOX_FOLDER_MAX; ++i)
    if (FolderName(DIR_MMS_MMSIMAGE, i, al_Names[k]) && !(vl_FileWp && std::strcmp(al_Names[k], al_Wp) == 0)) ++k;
  for (u32 i = 0; i < k; ++i) TFFS_03RemoveFile(DIR_MMS_MMSIMAGE, al_Names[i]);
  gv_NbMMSImage = static_cast<u16>(ScanFolder(DIR_MMS_MMSIMAGE));
}

void Mbox_DeleteAllMelody() {
  const u8 vl_Lines = gv_ALS_ActiveLine != 0 ? 2 : 1;
  bool al_Keep[MBOX_MELODY_SLOTS] = {};
  // Mbox_ReadRingtoneIndex counts lines from 1, unlike gv_selected_line, which is set from 0.
  for (u8 l = 1; l <= vl_Lines; ++l) {
    const u8 idx = Mbox_ReadRingtoneIndex(l);
    // Only values in this range mean a slot: MBOX_RING_FIRST_SLOT + 3 keeps slot 3. Other values
    // protect no slot here.
    if (idx >= MBOX_RING_FIRST_SLOT && idx < MBOX_RING_FIRST_SLOT + MBOX_MELODY_SLOTS)
      al_Keep[idx - MBOX_RING_FIRST_SLOT] = true;
  }
  for (u8 s = 0; s < MBOX_MELODY_SLOTS; ++s) {
    if (al_Keep[s] || UserMelodyList[s].flash_index == MBOX_SLOT_EMPTY) continue;
    if (mbox_RemoveFile(mbox_MelodySlotFile(s)) == 0) UserMelodyList[s] = mbox_EmptyMelody();
  }
  RebuildMelodies();
  Mbox_DeleteAllMMSMelody();
}

void Mbox_DeleteAllMMSMelody() {
  const u8 vl_Lines = gv_ALS_ActiveLine != 0 ? 2 : 1;
  // Zeroed, so a line without a folder ring tone leaves an empty name, which the comparison below
  // skips.
  char al_Ring[2][MBOX_RING_NAME + 1] = {};
  // A ring tone index of 0 is the case where the tone is known by name, so the name is fetched
  // only then.
  for (u8 l = 1; l <= vl_Lines; ++l)
    if (Mbox_ReadRingtoneIndex(l) == 0) mbox_RingtoneName(l, al_Ring[l - 1]);
  const u32 n = ScanFolder(DIR_MMS_MMSSOUND);
  char al_Names[MBOX_FOLDER_MAX][MMS_LIST_NAME + 1];
  u32 k = 0;
  for (u32 i = 0; i < n && k < MBOX_FOLDER_MAX; ++i) {
    if (!FolderName(DIR_MMS_MMSSOUND, i, al_Names[k])) continue;
    const bool vl_Ring = (al_Ring[0][0] != 0 && std::strcmp(al_Names[k], al_Ring[0]) == 0) ||
                         (al_Ring[1][0] != 0 && std::strcmp(al_Names[k], al_Ring[1]) == 0);
    if (!vl_Ring) ++k;
  }
  for (u32 i = 0; i < k; ++i) TFFS_03RemoveFile(DIR_MMS_MMSSOUND, al_Names[i]);
  gv_NbMMSMelody = static_cast<u8>(ScanFolder(DIR_MMS_MMSSOUND));
}

// No voice file is held back, unlike pictures and melodies. Names are again collected before the
// first removal.
void Mbox_DeleteAllMMSVoice() {
  const u32 n = ScanFolder(DIR_MMS_VOICE);
  char al_Names[MBOX_FOLDER_MAX][MMS_LIST_NAME + 1];
  u32 k = 0;
  for (u32 i = 0; i < n && k < MBOX_FOLDER_MAX; ++i)
    if (FolderName(DIR_MMS_VOICE, i, al_Names[k])) ++k;
  for (u32 i = 0; i < k; ++i) TFFS_03RemoveFile(DIR_MMS_VOICE, al_Names[i]);
  gv_NbMMSVoice = static_cast<u16>(ScanFolder(DIR_MMS_VOICE));
}

// ---------------------------------------------------------------- renaming

bool Mbox_ChangeNameImage_for_EMS(u8 vp_Slot) {
  if (vp_Slot >= MBOX_IMAGE_SLOTS || UserImageList[vp_Slot].flash_index == MBOX_SLOT_EMPTY) return false;
  char al_Old[MBOX_NAME_MAX + 1];
  std::memcpy(al_Old, UserImageList[vp_Slot].name, sizeof al_Old);
  kreImage_t& r = UserImageList[vp_Slot];
  // Clears the whole field, so no characters of a longer old name stay behind the new one in the
  // record.
  std::memset(r.name, 0, sizeof r.name);
  CopyName(r.name, sizeof r.name, Typed());
  std::snprintf(ga_MboxChangeName, sizeof ga_MboxChangeName, "%s", r.name);
  if (!RewriteImageRecord(vp_Slot)) {
    std::memcpy(r.name, al_Old, sizeof al_Old);
    return false;
  }
  // A copy of the picture in the image folder follows its name.
  char al_From[MBOX_NAME_MAX + 8], al_To[MBOX_NAME_MAX + 8];
  std::snprintf(al_From, sizeof al_From, "%s.bmp", al_Old);
  std::snprintf(al_To, sizeof al_To, "%s.bmp", r.name);
  // With equal names the removal of al_To would delete the very picture to be renamed, hence the
  // comparison. Otherwise a file already using the new name makes way for this one.
  if (std::strcmp(al_From, al_To) != 0 && TFFS_06GetFileStatus(DIR_MMS_MMSIMAGE, al_From) == 0) {
    TFFS_03RemoveFile(DIR_MMS_MMSIMAGE, al_To);
    TFFS_05RenameFile(DIR_MMS_MMSIMAGE, DIR_MMS_MMSIMAGE, al_From, al_To);
  }
  dump_EMS_info();
  return true;
}

bool Mbox_ChangeNameImage(u16 vp_Position) {
  if (vp_Position >= gv_NbImage) return false;
  return Mbox_ChangeNameImage_for_EMS(static_cast<u8>(gv_DspImageList[vp_Position]));
}

// Same order as for pictures: entry, file, and the old name back on failure. The backup covers the
// whole name field, while the typed name is cut at MBOX_NAME_MAX characters.
bool Mbox_ChangeNameMelody(u16 vp_Position) {
  if (vp_Position >= gv_NbMelody || vp_Position >= MBOX_MELODY_SLOTS) return false;
  const u8 s = static_cast<u8>(gv_DspMelodyList[vp_Position]);
  kreMelody_t& r = UserMelodyList[s];
  char al_Old[sizeof r.name];
  std::memcpy(al_Old, r.name, sizeof al_Old);
  std::memset(r.name, 0, sizeof r.name);
  CopyName(r.name, MBOX_NAME_MAX + 1, Typed());
  if (!RewriteMelodyRecord(s)) {
    std::memcpy(r.name, al_Old, sizeof al_Old);
    return false;
  }
  dump_imelody_info();
  return true;
}

// The typed text gives the base and the old file the extension: "IMG.GIF" and "cat" make
// "cat.GIF". Leading blanks are dropped, and a name with nothing left becomes MBOX_NO_NAME. An
// extension not in k_Ext is not carried over.
void Mbox_FolderImageNewName(const char* pp_Old, const char* pp_Typed, char* pp_Out, size_t vp_Room) {
  static const char* const k_Ext[] = {".wbmp", ".png", ".toy", ".gif", ".jpg", ".jpeg"};
  while (*pp_Typed == ' ') ++pp_Typed;
  char al_Base[MBOX_NAME_MAX + 1];
  CopyName(al_Base, sizeof al_Base, pp_Typed);
  if (al_Base[0] == 0) std::snprintf(al_Base, sizeof al_Base, "%s", MBOX_NO_NAME);
  const char* dot = std::strrchr(pp_Old, '.');
  char al_Ext[8] = "";
  if (dot != nullptr && std::strlen(dot) < sizeof al_Ext) {
    for (const char* e : k_Ext) {
      if (strcasecmp(dot, e) != 0) continue;
      // Capitals are kept only if the whole extension has them: ".JPG" stays ".JPG", but ".Jpg"
      // becomes ".jpg".
      bool upper = true;
      for (const char* c = dot + 1; *c != 0; ++c)
        if (!std::isupper(static_cast<unsigned char>(*c))) upper = false;
      size_t i = 0;
      for (; e[i] != 0; ++i)
        al_Ext[i] = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(e[i])) : e[i]);
      al_Ext[i] = 0;
    }
  }
  std::snprintf(pp_Out, vp_Room, "%s%s", al_Base, al_Ext);
}

bool Mbox_ChangeNameMMSImage(u16 vp_Index) {
  char al_Old[MMS_LIST_NAME + 1];
  if (!FolderName(DIR_MMS_MMSIMAGE, vp_Index, al_Old)) return false;
  char al_New[MMS_LIST_NAME + 1];
  Mbox_FolderImageNewName(al_Old, Typed(), al_New, sizeof al_New);
  std::snprintf(ga_MboxChangeName, sizeof ga_MboxChangeName, "%s", al_New);
  // An unchanged name is a success without touching the file system.
  if (std::strcmp(al_Old, al_New) == 0) return true;
  if (TFFS_05RenameFile(DIR_MMS_MMSIMAGE, DIR_MMS_MMSIMAGE, al_Old, al_New) != 0) return false;
  gv_NbMMSImage = static_cast<u16>(ScanFolder(DIR_MMS_MMSIMAGE));
  return true;
}

// ---------------------------------------------------------------- objects from a message

bool Mbox_ImageNameUsed(const char* pp_Name) {
  for (const kreImage_t& r : UserImageList)
    if (r.flash_index != MBOX_SLOT_EMPTY && std::strncmp(r.name, pp_Name, sizeof r.name) == 0) return true;
  return false;
}

bool Mbox_MelodyNameUsed(const char* pp_Name) {
  for (const kreMelody_t& m : UserMelodyList)
    if (m.flash_index != MBOX_SLOT_EMPTY && std::strncmp(m.name, pp_Name, sizeof m.name) == 0) return true;
  return false;
}

// Builds the record and a padded bitmap for a picture, then hands both to Mbox_UserSaveImage, with
// the same meaning of *pp_Slot. A duration of 0 is treated as a still.
bool mbox_SaveNewImage(const t_MboxNewImage& e, const char* pp_Name, u8* pp_Slot) {
  const bool vl_Anim = e.duration != MBOX_STILL && e.duration != 0;
  if (e.p_Data == nullptr || e.width == 0 || e.frame_size == 0 || e.frames == 0) return false;
  // An animation keeps room for four frames: a frame is a quarter of the size.
  const u32 vl_Size = vl_Anim ? e.frame_size * 4 : e.frame_size;
  static u8 sl_Bitmap[MBOX_SLOT_FILE_MAX];
  // The products are taken in 64 bits so that a huge frame_size cannot wrap and pass. This must
  // come before the memset and memcpy, which rely on four frames fitting the buffer.
  if (e.frames > 4 || u64{e.frames} * e.frame_size > e.v_DataLen || u64{e.frame_size} * 4 > sizeof sl_Bitmap)
    return false;
  // Two frames of 200 bytes give a size of 800: 400 bytes copied and 400 left at zero for the
  // unused frames.
  std::memset(sl_Bitmap, 0, vl_Size);
  std::memcpy(sl_Bitmap, e.p_Data, u32{e.frames} * e.frame_size);
  kreImage_t r = mbox_EmptyImage();
  r.x = e.x, r.y = e.y, r.width = e.width, r.height = e.height, r.size = vl_Size;
  r.bit_size = e.coding, r.version = e.version, r.a_Reserved[0] = r.a_Reserved[1] = 0, r.bitmap = 0;
  r.duration = vl_Anim ? e.duration : MBOX_STILL;
  r.nFrames = vl_Anim ? e.frames : 1;
  r.Used = 0, r.copyright = 0, r.v_Reserved = 0;
  std::memset(r.name, 0, sizeof r.name);
  std::strncpy(r.name, pp_Name, MBOX_NAME_MAX);
  return Mbox_UserSaveImage(r, sl_Bitmap, pp_Slot);
}

// Sizes 0 and 0xFFFF are refused. vp_IMelody selects the save that also writes the .imy file;
// flash_index is filled in later by SaveMelodySlot.
bool mbox_SaveNewMelody(const t_MboxNewMelody& e, const char* pp_Name, bool vp_IMelody, u8* pp_Slot) {
  if (e.size == 0 || e.size == 0xFFFF || e.p_Data == nullptr) return false;
  kreMelody_t r = mbox_EmptyMelody();
  r.type = e.type, r.mode = e.mode, r.a_Reserved[0] = r.a_Reserved[1] = 0;
  r.size = e.size, r.data = 0, r.Used = 0, r.copyright = e.copyright, r.v_Reserved = 0;
  std::memset(r.name, 0, sizeof r.name);
  std::strncpy(r.name, pp_Name, MBOX_NAME_MAX);
  return vp_IMelody ? Mbox_UserSaveMelody_for_iMelody(r, e.p_Data, pp_Slot) : Mbox_UserSaveMelody(r, e.p_Data, pp_Slot);
}
