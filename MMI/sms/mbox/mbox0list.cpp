// The media box's records, list files, display lists, EMS subsets, list
// rows and the look-ups of the ring tone and wallpaper in use.
#include <cstdio>
#include <cstring>

#include "hfda.h"
#include "lk7anim.h"  // gv_wallpaper
#include "mboxint.h"
#include "tfsapp.h"

kreImage_t UserImageList[MBOX_IMAGE_SLOTS];
kreMelody_t UserMelodyList[MBOX_MELODY_SLOTS];
// These map a row to a slot: entry i is the slot number shown at row i, ascending after a load.
// With images in slots 2 and 5 only, gv_DspImageList starts 2, 5 and gv_NbImage is 2; entries past
// the count are stale.
u16 gv_DspImageList[MBOX_IMAGE_SLOTS], gv_DspMelodyList[MBOX_MELODY_SLOTS];
// The EMS subsets also hold slot numbers, not rows, so they index the User lists directly.
u16 EmsPictureList[MBOX_IMAGE_SLOTS], EmsAnimationList[MBOX_IMAGE_SLOTS], EmsMelodyList[MBOX_MELODY_SLOTS];
u8 gv_NbImage, NbEmsPicture, NbEmsAnimation, NbEmsMelody, gv_MboxImgIndex, gv_MboxWallpaperMode;
u8 gv_UsedAsWallpaper;
char ga_MboxChangeName[48];

// ---------------------------------------------------------------- byte forms

namespace {
u16 Be16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
// Each byte is widened to u32 before its shift; as a plain int, a first byte of 0x80 or more would
// be shifted into the sign bit.
u32 Be32(const u8* p) { return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3]; }
void Put16(u8* p, u16 v) { p[0] = static_cast<u8>(v >> 8), p[1] = static_cast<u8>(v); }
void Put32(u8* p, u32 v) { Put16(p, static_cast<u16>(v >> 16)), Put16(p + 2, static_cast<u16>(v)); }
}  // namespace

// Written field by field, so the file form does not depend on the processor's byte order. The 37
// name bytes fill offsets 26 to 62, and the output needs room for all 64 bytes.
void Mbox_EncodeImage(const kreImage_t& r, u8* o) {
  Put16(o, r.x), Put16(o + 2, r.y), Put16(o + 4, r.width), Put16(o + 6, r.height), Put32(o + 8, r.size);
  o[12] = r.bit_size, o[13] = r.version, o[14] = r.a_Reserved[0], o[15] = r.a_Reserved[1];
  Put32(o + 16, r.bitmap), Put16(o + 20, r.duration);
  o[22] = r.nFrames, o[23] = r.Used, o[24] = r.copyright, o[25] = r.flash_index;
  std::memcpy(o + 26, r.name, sizeof r.name);
  o[63] = r.v_Reserved;
}

kreImage_t Mbox_DecodeImage(const u8* p) {
  kreImage_t r;
  r.x = Be16(p), r.y = Be16(p + 2), r.width = Be16(p + 4), r.height = Be16(p + 6), r.size = Be32(p + 8);
  r.bit_size = p[12], r.version = p[13], r.a_Reserved[0] = p[14], r.a_Reserved[1] = p[15];
  r.bitmap = Be32(p + 16), r.duration = Be16(p + 20);
  r.nFrames = p[22], r.Used = p[23], r.copyright = p[24], r.flash_index = p[25];
  std::memcpy(r.name, p + 26, sizeof r.name);
  // File bytes may hold no zero at all, so the last name byte is forced to one before anything
  // treats the name as a string.
  r.name[MBOX_NAME_MAX] = 0;
  r.v_Reserved = p[63];
  return r;
}

void Mbox_EncodeMelody(const kreMelody_t& r, u8* o) {
  o[0] = r.type, o[1] = r.mode, o[2] = r.a_Reserved[0], o[3] = r.a_Reserved[1];
  Put32(o + 4, r.size), Put32(o + 8, r.data);
  o[12] = r.Used, o[13] = r.copyright, o[14] = r.flash_index;
  // The name starts at 15 and the reserved byte sits at 55, so this layout relies on a name field
  // of at most 40 bytes.
  std::memcpy(o + 15, r.name, sizeof r.name);
  o[55] = r.v_Reserved;
}

kreMelody_t Mbox_DecodeMelody(const u8* p) {
  kreMelody_t r;
  r.type = p[0], r.mode = p[1], r.a_Reserved[0] = p[2], r.a_Reserved[1] = p[3];
  r.size = Be32(p + 4), r.data = Be32(p + 8);
  r.Used = p[12], r.copyright = p[13], r.flash_index = p[14];
  std::memcpy(r.name, p + 15, sizeof r.name);
  r.name[sizeof r.name - 1] = 0;
  r.v_Reserved = p[55];
  return r;
}

// The first 22 bytes are laid out as in an image record; from there the layouts part, with 48 name
// bytes at 22 to 69 and the frame count at 70.
void Mbox_EncodeAnim(const kreAnim_t& r, u8* o) {
  Put16(o, r.x), Put16(o + 2, r.y), Put16(o + 4, r.width), Put16(o + 6, r.height), Put32(o + 8, r.size);
  o[12] = r.bit_size, o[13] = r.version, o[14] = r.a_Reserved[0], o[15] = r.a_Reserved[1];
  Put32(o + 16, r.Image), Put16(o + 20, r.duration);
  std::memcpy(o + 22, r.name, sizeof r.name);
  Put16(o + 70, r.NumOfFrame);
  o[72] = r.IsConverted, o[73] = r.ImageType, o[74] = r.a_Reserved2[0], o[75] = r.a_Reserved2[1];
}

kreAnim_t Mbox_DecodeAnim(const u8* p) {
  kreAnim_t r;
  r.x = Be16(p), r.y = Be16(p + 2), r.width = Be16(p + 4), r.height = Be16(p + 6), r.size = Be32(p + 8);
  r.bit_size = p[12], r.version = p[13], r.a_Reserved[0] = p[14], r.a_Reserved[1] = p[15];
  r.Image = Be32(p + 16), r.duration = Be16(p + 20);
  std::memcpy(r.name, p + 22, sizeof r.name);
  r.name[sizeof r.name - 1] = 0;
  r.NumOfFrame = Be16(p + 70);
  r.IsConverted = p[72], r.ImageType = p[73], r.a_Reserved2[0] = p[74], r.a_Reserved2[1] = p[75];
  return r;
}

// Tells a used record from an unused one: erased bytes (all 0xFF) already fail on x, and a zeroed
// record fails on the width.
bool Mbox_ValidImage(const kreImage_t& r) {
  return r.x != 0xFFFF && r.y != 0xFFFF && r.width != 0 && r.width != 0xFFFF;
}
// An erased record is caught by its type of 255, not by its size, which decodes to 0xFFFFFFFF and
// passes both size tests. A zeroed record fails on size 0.
bool Mbox_ValidMelody(const kreMelody_t& r) { return r.type < 255 && r.size != 0 && r.size != 0xFFFF; }

// Decoding a buffer of 0xFF gives the same fields as erased flash, which Mbox_ValidImage rejects,
// so an empty slot stays empty when saved and loaded again. Its name is 36 bytes of 0xFF rather
// than an empty string, so test flash_index, not the name.
kreImage_t mbox_EmptyImage() {
  u8 a[MBOX_IMAGE_RECORD];
  std::memset(a, 0xFF, sizeof a);
  kreImage_t r = Mbox_DecodeImage(a);
  r.flash_index = MBOX_SLOT_EMPTY;
  return r;
}
kreMelody_t mbox_EmptyMelody() {
  u8 a[MBOX_MELODY_RECORD];
  std::memset(a, 0xFF, sizeof a);
  kreMelody_t r = Mbox_DecodeMelody(a);
  r.flash_index = MBOX_SLOT_EMPTY;
  return r;
}

namespace {
// Before the first load the box holds nothing (a zeroed record names slot 0).
const bool s_MboxEmptyAtStart = [] {
  // Runs during static initialisation, after both lists because they are defined earlier in this
  // same source; moving them below would lose that order.
  for (kreImage_t& r : UserImageList) r = mbox_EmptyImage();
  for (kreMelody_t& r : UserMelodyList) r = mbox_EmptyMelody();
  return true;
}();
}  // namespace

// ---------------------------------------------------------------- files

const char* mbox_ImageSlotFile(u8 vp_Slot) { return TFS3FsFiles[FM_FN_USER_IMAGE_START + vp_Slot]; }
const char* mbox_MelodySlotFile(u8 vp_Slot) { return TFS3FsFiles[FM_FN_USER_MELODY_START + vp_Slot]; }

// Reads at most vp_Max bytes and returns 0 even when the file is shorter, so a caller that needs a
// whole record must compare the length itself. On failure the length stays 0.
s32 mbox_ReadFile(const char* pp_Path, u8* pp_Buf, u32 vp_Max, u32* pp_Len) {
  *pp_Len = 0;
  t_gfl_FILE* f = gfl02_02Fopen(pp_Path, "r");
  if (f == nullptr) {
    const s32 e = gfl11_01Errno();
    if (e == GFL_ENOENT) mbox_Trace("File(%s) is not exist.\n", pp_Path);
    else mbox_Trace("Open File(%s) error code = %d\n", pp_Path, static_cast<int>(e));
    // An open that failed without setting an error code must still not return 0, which callers
    // take as success.
    return e == 0 ? GFL_EIO : e;
  }
  const s32 n = vp_Max == 0 ? 0 : gfl02_03Fread(pp_Buf, 1, static_cast<s32>(vp_Max), f);
  gfl02_01Fclose(f);
  if (n < 0) return GFL_EIO;
  *pp_Len = static_cast<u32>(n);
  return 0;
}

// Written beside the file first, so a failed write leaves the old file as
// it was.
s32 mbox_WriteFile(const char* pp_Path, const u8* pp_Head, u32 vp_HeadLen, const u8* pp_Body, u32 vp_BodyLen) {
  char al_New[128];
  // snprintf returns the length it wanted, so a result of 128 or more means the name was cut. A
  // path of 123 characters still fits with ".new" and the zero; one of 124 is refused before any
  // file is opened.
  if (std::snprintf(al_New, sizeof al_New, "%s.new", pp_Path) >= static_cast<int>(sizeof al_New)) return GFL_ENAMETOOLONG;
  t_gfl_FILE* f = gfl02_02Fopen(al_New, "w");
  if (f == nullptr) {
    const s32 e = gfl11_01Errno();
    mbox_Trace("Open File(%s) error code = %d\n", pp_Path, static_cast<int>(e));
    return e == 0 ? GFL_EIO : e;
  }
  // A short write counts as a failure. A part of length 0 is skipped, which is why the list savers
  // can pass a null body.
  bool ok = vp_HeadLen == 0 ||
            gfl02_04Fwrite(pp_Head, 1, static_cast<s32>(vp_HeadLen), f) == static_cast<s32>(vp_HeadLen);
  ok = ok && (vp_BodyLen == 0 ||
              gfl02_04Fwrite(pp_Body, 1, static_cast<s32>(vp_BodyLen), f) == static_cast<s32>(vp_BodyLen));
  s32 e = ok ? 0 : gfl11_01Errno();
  // The close comes first in the condition so that it runs even after a failed write. Its error is
  // taken only while ok holds, so e keeps the code of the first failure.
  if (gfl02_01Fclose(f) != 0 && ok) ok = false, e = gfl11_01Errno();
  if (ok && gfl05_04Remove(pp_Path) != 0 && gfl11_01Errno() != GFL_ENOENT) ok = false, e = gfl11_01Errno();
  if (ok && gfl05_05Rename(al_New, pp_Path) != 0) ok = false, e = gfl11_01Errno();
  if (!ok) {
    mbox_Trace("Write File(%s) error code = %d\n", pp_Path, static_cast<int>(e));
    gfl05_04Remove(al_New);
    return e == 0 ? GFL_EIO : e;
  }
  return 0;
}

s32 mbox_RemoveFile(const char* pp_Path) {
  if (gfl05_04Remove(pp_Path) == 0) return 0;
  const s32 e = gfl11_01Errno();
  if (e == GFL_ENOENT) {
    mbox_Trace("File(%s) is not exist.\n", pp_Path);
    return 0;
  }
  mbox_Trace("Remove File(%s) error code = %d\n", pp_Path, static_cast<int>(e));
  return e == 0 ? GFL_EIO : e;
}

void mbox_ListPath(char* pp_Out, size_t vp_Room, const char* pp_Name) {
  std::snprintf(pp_Out, vp_Room, "%s/%s", TFS3FsDirs[DIR_MMS], pp_Name);
}

// ---------------------------------------------------------------- loading

void mbox_LoadImages(const u8* pp_File, u32 vp_Len) {
  gv_NbImage = 0;
  for (u8 s = 0; s < MBOX_IMAGE_SLOTS; ++s) {
    // Position alone ties an entry to its slot: slot 3 starts at 3 * 68 = 204. A slot whose record
    // is not wholly inside vp_Len is loaded as empty, while the separator after the last record
    // may be missing.
    const u32 off = u32{s} * (MBOX_IMAGE_RECORD + MBOX_SEPARATOR);
    kreImage_t r = off + MBOX_IMAGE_RECORD <= vp_Len ? Mbox_DecodeImage(pp_File + off) : mbox_EmptyImage();
    if (Mbox_ValidImage(r)) {
      // The slot number stored in the file is overridden by the position, so
      // UserImageList[s].flash_index is s for every used slot.
      r.flash_index = s;
      UserImageList[s] = r;
      gv_DspImageList[gv_NbImage++] = s;
    } else {
      UserImageList[s] = mbox_EmptyImage();
    }
  }
  // The EMS subsets name slots of this list only.
  Mbox_SortEmsPicture();
  Mbox_SortEmsAnimation();
}

// Same scheme as the image loader, with 60-byte entries: slot 3 starts at 180. Every slot is
// rewritten, so nothing of the previous list survives.
void mbox_LoadMelodies(const u8* pp_File, u32 vp_Len) {
  gv_NbMelody = 0;
  for (u8 s = 0; s < MBOX_MELODY_SLOTS; ++s) {
    const u32 off = u32{s} * (MBOX_MELODY_RECORD + MBOX_SEPARATOR);
    kreMelody_t r = off + MBOX_MELODY_RECORD <= vp_Len ? Mbox_DecodeMelody(pp_File + off) : mbox_EmptyMelody();
    if (Mbox_ValidMelody(r)) {
      r.flash_index = s;
      UserMelodyList[s] = r;
      gv_DspMelodyList[gv_NbMelody++] = s;
    } else {
      UserMelodyList[s] = mbox_EmptyMelody();
    }
  }
  Mbox_SortEmsMelody();
}

void dump_file_read_EMS_bmp() {
  char al_Path[64];
  mbox_ListPath(al_Path, sizeof al_Path, MBOX_IMAGE_LIST_NAME);
  static u8 sl_File[MBOX_IMAGE_LIST_FILE];
  u32 n = 0;
  // The static buffer may still hold an earlier load. A length of 0 keeps those bytes from being
  // decoded, and all slots become empty.
  if (mbox_ReadFile(al_Path, sl_File, sizeof sl_File, &n) != 0) n = 0;
  mbox_LoadImages(sl_File, n);
}

void dump_file_read_iMelody() {
  char al_Path[64];
  mbox_ListPath(al_Path, sizeof al_Path, MBOX_MELODY_LIST_NAME);
  static u8 sl_File[MBOX_MELODY_LIST_FILE];
  u32 n = 0;
  if (mbox_ReadFile(al_Path, sl_File, sizeof sl_File, &n) != 0) n = 0;
  mbox_LoadMelodies(sl_File, n);
}

// Saves the image list from RAM. All ten slots are written, empty ones too, because the loader
// finds a slot by its offset; leaving one out would shift the later ones. The separators are not
// checked on loading.
bool dump_EMS_info() {
  static u8 sl_File[MBOX_IMAGE_LIST_FILE];
  for (u8 s = 0; s < MBOX_IMAGE_SLOTS; ++s) {
    u8* p = sl_File + u32{s} * (MBOX_IMAGE_RECORD + MBOX_SEPARATOR);
    Mbox_EncodeImage(UserImageList[s], p);
    std::memcpy(p + MBOX_IMAGE_RECORD, "****", MBOX_SEPARATOR);
  }
  char al_Path[64];
  mbox_ListPath(al_Path, sizeof al_Path, MBOX_IMAGE_LIST_NAME);
  return mbox_WriteFile(al_Path, sl_File, sizeof sl_File, nullptr, 0) == 0;
}

bool dump_imelody_info() {
  static u8 sl_File[MBOX_MELODY_LIST_FILE];
  for (u8 s = 0; s < MBOX_MELODY_SLOTS; ++s) {
    u8* p = sl_File + u32{s} * (MBOX_MELODY_RECORD + MBOX_SEPARATOR);
    Mbox_EncodeMelody(UserMelodyList[s], p);
    std::memcpy(p + MBOX_MELODY_RECORD, "****", MBOX_SEPARATOR);
  }
  char al_Path[64];
  mbox_ListPath(al_Path, sizeof al_Path, MBOX_MELODY_LIST_NAME);
  return mbox_WriteFile(al_Path, sl_File, sizeof sl_File, nullptr, 0) == 0;
}

// From the slot files' records: the same rules as the list file.
void Mbox0_InitImage() {
  static u8 sl_File[MBOX_IMAGE_LIST_FILE];
  // Slots whose file is missing or shorter than a record keep these 0xFF bytes and so load as
  // empty.
  std::memset(sl_File, 0xFF, sizeof sl_File);
  for (u8 s = 0; s < MBOX_IMAGE_SLOTS; ++s) {
    u32 n = 0;
    u8 a[MBOX_IMAGE_RECORD];
    // Only the record at the head of the slot file is read. The rebuilt list lives in RAM; the
    // list file is not rewritten here.
    if (mbox_ReadFile(mbox_ImageSlotFile(s), a, sizeof a, &n) == 0 && n == sizeof a)
      std::memcpy(sl_File + u32{s} * (MBOX_IMAGE_RECORD + MBOX_SEPARATOR), a, sizeof a);
  }
  mbox_LoadImages(sl_File, sizeof sl_File);
}

// Picks from the display list, so it must run again whenever that list or a listed record changes.
// If rows name slots 0, 3 and 7 and only 3 and 7 qualify, EmsPictureList starts 3, 7.
void Mbox_SortEmsPicture() {
  NbEmsPicture = 0;
  for (u8 i = 0; i < gv_NbImage; ++i) {
    const kreImage_t& r = UserImageList[gv_DspImageList[i]];
    if (r.size >= 1 && r.size <= 649 && r.duration == MBOX_STILL && r.version == 1)
      EmsPictureList[NbEmsPicture++] = gv_DspImageList[i];
  }
}

// Excludes MBOX_STILL, so no image can be in both subsets; one with duration 0 is in neither.
// Unlike the pictures, animations have no upper size limit here.
void Mbox_SortEmsAnimation() {
  NbEmsAnimation = 0;
  for (u8 i = 0; i < gv_NbImage; ++i) {
    const kreImage_t& r = UserImageList[gv_DspImageList[i]];
    if (r.duration != 0 && r.duration != MBOX_STILL && r.size != 0)
      EmsAnimationList[NbEmsAnimation++] = gv_DspImageList[i];
  }
}

void Mbox_SortEmsMelody() {
  NbEmsMelody = 0;
  // The second bound keeps the index inside gv_DspMelodyList whatever the shared count holds.
  for (u16 i = 0; i < gv_NbMelody && i < MBOX_MELODY_SLOTS; ++i) {
    const kreMelody_t& r = UserMelodyList[gv_DspMelodyList[i]];
    if (r.size >= 1 && r.size <= 999) EmsMelodyList[NbEmsMelody++] = gv_DspMelodyList[i];
  }
}

// May be called again at any time to reload: each load restarts its count and overwrites every
// slot, so changes not yet saved to the list files are lost.
void mbox0_0init() {
  dump_file_read_EMS_bmp();
  dump_file_read_iMelody();
  Mbox_SortEmsPicture();
  Mbox_SortEmsAnimation();
  Mbox_SortEmsMelody();
}

// ---------------------------------------------------------------- ring tone and wallpaper in use

u8 Mbox_ReadRingtoneIndex(u8 vp_Line) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(MBOX_BLOCK_RINGTONE);
  if (p == nullptr) return MBOX_RING_NONE;
  const u32 w = Be32(p);
  return static_cast<u8>(vp_Line == 2 ? (w >> 20) & 0x3F : (w >> 26) & 0x3F);
}

bool mbox_RingtoneName(u8 vp_Line, char* pp_Name) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(MBOX_BLOCK_RINGTONE);
  pp_Name[0] = 0;
  if (p == nullptr) return false;
  std::memcpy(pp_Name, p + (vp_Line == 2 ? 48 : 4), MBOX_RING_NAME);
  pp_Name[MBOX_RING_NAME] = 0;
  return true;
}

u8 mbox_SelectedLine() { return gv_selected_line == 1 ? 2 : 1; }

// Returns a row of the combined melody list. An index in the slot window is turned into the row
// showing that slot, index 0 means a folder sound found by its stored name, and anything else
// matches no row.
u16 Mbox_IsUseAsRingtone() {
  const u8 vl_Line = mbox_SelectedLine();
  const u8 idx = Mbox_ReadRingtoneIndex(vl_Line);
  if (idx >= MBOX_RING_FIRST_SLOT && idx < MBOX_RING_FIRST_SLOT + MBOX_MELODY_SLOTS) {
    const u8 slot = static_cast<u8>(idx - MBOX_RING_FIRST_SLOT);
    for (u16 i = 0; i < gv_NbMelody && i < MBOX_MELODY_SLOTS; ++i)
      if (gv_DspMelodyList[i] == slot) return i;
    return MBOX_NOT_FOUND;
  }
  if (idx != 0) return MBOX_NOT_FOUND;
  char al_Name[MBOX_RING_NAME + 1];
  u32 vl_Pos = 0;
  if (!mbox_RingtoneName(vl_Line, al_Name) || al_Name[0] == 0 ||
      !mmscommon0_45TFSSearchIndex(DIR_MMS_MMSSOUND, al_Name, &vl_Pos))
    return MBOX_NOT_FOUND;
  // Folder sounds are listed after the media box's own: with four melodies, folder position 2 is
  // row 6, as in Mbox_GetMelodyListName.
  return static_cast<u16>(gv_NbMelody + vl_Pos);
}

bool Mbox_SetAsWallpaperGetFileName(char* pp_Name, u8* pp_Folder) {
  pp_Name[0] = 0;
  *pp_Folder = 0;
  const u8* n = hfd2_30ReadBlockNameInRamImage(MBOX_BLOCK_WP_NAME);
  const u8* f = hfd2_30ReadBlockNameInRamImage(MBOX_BLOCK_WP_FOLDER);
  if (n == nullptr || f == nullptr) return false;
  std::memcpy(pp_Name, n, MBOX_WP_NAME - 1);
  pp_Name[MBOX_WP_NAME - 1] = 0;
  *pp_Folder = f[0];
  return true;
}

void Mbox_SetAsWallpaperSaveFileName(const char* pp_Name, u8 vp_Folder) {
  if (u8* n = hfd2_30ReadBlockNameInRamImage(MBOX_BLOCK_WP_NAME)) {
    // The block is edited in place and then saved. strncpy adds no zero when the name fills all
    // the bytes it may copy; the last byte cleared here ends it.
    std::memset(n, 0, MBOX_WP_NAME);
    std::strncpy(reinterpret_cast<char*>(n), pp_Name, MBOX_WP_NAME - 1);
    hfd2_31SaveBlockNameInRamImage(MBOX_BLOCK_WP_NAME, n);
  }
  if (u8* f = hfd2_30ReadBlockNameInRamImage(MBOX_BLOCK_WP_FOLDER)) {
    f[0] = vp_Folder;
    hfd2_31SaveBlockNameInRamImage(MBOX_BLOCK_WP_FOLDER, f);
  }
}

void mbox_SaveWallpaperKind(u8 vp_Kind) {
  if (u8* p = hfd2_30ReadBlockNameInRamImage(MBOX_BLOCK_WP_KIND)) {
    p[0] = vp_Kind;
    hfd2_31SaveBlockNameInRamImage(MBOX_BLOCK_WP_KIND, p);
  }
}

bool Mbox_SetAsWallpaperUsed(const char* pp_Name, u8 vp_Folder) {
  char al_Name[MBOX_WP_NAME];
  u8 vl_Folder = 0;
  // Only records whether this file is the wallpaper; the wallpaper itself is not changed. The
  // order of the tests matters, as al_Name has no content until Mbox_SetAsWallpaperGetFileName has
  // filled it.
  gv_UsedAsWallpaper = gv_wallpaper >= LK_WALLPAPER_FILE && Mbox_SetAsWallpaperGetFileName(al_Name, &vl_Folder) &&
                               vl_Folder == vp_Folder && std::strcmp(al_Name, pp_Name) == 0
                           ? 1
                           : 0;
  return gv_UsedAsWallpaper != 0;
}

u16 Mbox_SearchListIndex(u16 vp_Slot) {
  for (u16 i = 0; i < gv_NbImage && i < MBOX_IMAGE_SLOTS; ++i)
    if (gv_DspImageList[i] == vp_Slot) return i;
  return MBOX_NOT_FOUND;
}

// Returns a row of the combined image list. Values from LK_WALLPAPER_MBOX up to LK_WALLPAPER_FILE
// carry a slot number as their offset; from LK_WALLPAPER_FILE on, the stored name is searched in
// the image folder, whose rows follow the media box's.
u16 Mbox_IsUseAsWallpaper() {
  const u8 w = gv_wallpaper;
  if (w < LK_WALLPAPER_MBOX) return MBOX_NOT_FOUND;
  if (w < LK_WALLPAPER_FILE) return Mbox_SearchListIndex(static_cast<u16>(w - LK_WALLPAPER_MBOX));
  char al_Name[MBOX_WP_NAME];
  u8 vl_Folder = 0;
  u32 vl_Pos = 0;
  if (!Mbox_SetAsWallpaperGetFileName(al_Name, &vl_Folder) || vl_Folder != DIR_MMS_MMSIMAGE ||
      !mmscommon0_45TFSSearchIndex(DIR_MMS_MMSIMAGE, al_Name, &vl_Pos))
    return MBOX_NOT_FOUND;
  return static_cast<u16>(gv_NbImage + vl_Pos);
}

// Never returns null: a kind without a name gives an empty string. The text is in a static buffer
// that the next call overwrites.
const char* MboxGetImageName(u8 vp_Kind) {
  static char sl_Name[MBOX_WP_NAME];
  sl_Name[0] = 0;
  if (vp_Kind >= LK_WALLPAPER_MBOX && vp_Kind < LK_WALLPAPER_FILE) {
    const u8 s = static_cast<u8>(vp_Kind - LK_WALLPAPER_MBOX);
    // An empty slot is skipped because its name field holds 0xFF bytes, not an empty string.
    if (s < MBOX_IMAGE_SLOTS && UserImageList[s].flash_index != MBOX_SLOT_EMPTY)
      std::snprintf(sl_Name, sizeof sl_Name, "%s", UserImageList[s].name);
  } else if (vp_Kind == MBOX_WALLPAPER_FOLDER) {
    u8 f = 0;
    Mbox_SetAsWallpaperGetFileName(sl_Name, &f);
  }
  return sl_Name;
}

bool Mbox_IsEmsImage() {
  if (gv_ImageListIndex >= gv_NbImage) return false;
  const kreImage_t& r = UserImageList[gv_DspImageList[gv_ImageListIndex]];
  return r.size >= 1 && r.size <= 649 && r.copyright == 0 && r.version == 1;
}

// ---------------------------------------------------------------- list rows

namespace {
const char* FolderName(u8 vp_Dir, u32 vp_Index) {
  // One buffer serves the image, melody and voice rows, so a returned name must be used or copied
  // before the next folder row is asked for.
  static char sl_Name[MMS_LIST_NAME + 1];
  if (mmscommon0_35TFSGetAsciiFileName(vp_Dir, vp_Index, sl_Name) != TFS_SUCCESS) return nullptr;
  return sl_Name;
}
const char* OrNoName(const char* pp_Name) { return pp_Name[0] == 0 ? MBOX_NO_NAME : pp_Name; }
}  // namespace

// With three media box images and two folder images, rows 0 to 2 come from the slots, rows 3 and 4
// are folder entries 0 and 1, and row 5 gives null.
const char* Mbox_GetImageListName(u16 i) {
  if (i < gv_NbImage) return OrNoName(UserImageList[gv_DspImageList[i]].name);
  if (i < gv_NbImage + gv_NbMMSImage) return FolderName(DIR_MMS_MMSIMAGE, i - gv_NbImage);
  return nullptr;
}
const char* Mbox_GetMelodyListName(u16 i) {
  if (i < gv_NbMelody && i < MBOX_MELODY_SLOTS) return OrNoName(UserMelodyList[gv_DspMelodyList[i]].name);
  if (i < gv_NbMelody + gv_NbMMSMelody) return FolderName(DIR_MMS_MMSSOUND, i - gv_NbMelody);
  return nullptr;
}
const char* Mbox_GetVoiceListName(u16 i) { return i < gv_NbMMSVoice ? FolderName(DIR_MMS_VOICE, i) : nullptr; }

u8 Mbox_GetImageListIndex(u16 i) {
  // Spares the search on every row when the wallpaper comes from neither the media box nor a file.
  if (gv_wallpaper < LK_WALLPAPER_MBOX) return MBOX_ICON_OTHER;
  return Mbox_IsUseAsWallpaper() == i ? MBOX_ICON_IN_USE : MBOX_ICON_OTHER;
}
// When no listed melody is in use, the look-up gives 0xFFFF, which equals no real row, so every
// row gets the other icon.
u8 Mbox_GetMelodyListIndex(u16 i) { return Mbox_IsUseAsRingtone() == i ? MBOX_ICON_IN_USE : MBOX_ICON_OTHER; }
u8 Mbox_GetVoiceListIndex(u16) { return MBOX_ICON_VOICE; }

void mbox_Trace(const char* pp_Format, ...) {
  char al_Line[TFS_TRACE_BUF];
  va_list ap;
  va_start(ap, pp_Format);
  std::vsnprintf(al_Line, sizeof al_Line, pp_Format, ap);
  va_end(ap);
  // The finished line is passed as an argument, not as the format, so a percent sign in a file
  // name is not interpreted a second time. Longer lines are cut to the buffer.
  TFS_trace("%s", al_Line);
}
