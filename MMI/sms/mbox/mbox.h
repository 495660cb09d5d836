// The media box: the pictures, animations and melodies kept from EMS
// messages (ten slots each, a slot file per item and a list file per kind),
// beside the images, sounds and voice recordings of the multimedia folders;
// their lists, names, deletion, renaming, frames, the wallpaper and the ring
// tone in use.
#pragma once

#include "sms.h"  // kreMelody_t, UserMelodyList, t_MboxImageInfo

enum : u8 { MBOX_IMAGE_SLOTS = 10, MBOX_NAME_MAX = 36, MBOX_FOLDER_MAX = 20, MBOX_WALLPAPER_FRAMES = 18 };
enum : u16 { MBOX_STILL = 0xFFFF, MBOX_NOT_FOUND = 0xFFFF };
// Record sizes in the files, and a list file's entry: the record then "****".
enum : u32 {
  MBOX_IMAGE_RECORD = 64, MBOX_ANIM_RECORD = 76, MBOX_MELODY_RECORD = 56, MBOX_SEPARATOR = 4,
  MBOX_IMAGE_LIST_FILE = MBOX_IMAGE_SLOTS * (MBOX_IMAGE_RECORD + MBOX_SEPARATOR),
  MBOX_MELODY_LIST_FILE = MBOX_MELODY_SLOTS * (MBOX_MELODY_RECORD + MBOX_SEPARATOR),
  MBOX_SLOT_FILE_MAX = 20736,  // a slot file the frame reader takes
  MBOX_WALLPAPER_RESERVE = 219136,  // kept free besides the wallpaper file
};

// A picture or animation of the media box (64 bytes big-endian in the
// files; the bitmap address in its 32-bit form, meaningful in RAM only).
typedef struct st_kreImage {
  u16 x, y, width, height;
  u32 size;  // bitmap bytes (an animation: all frames)
  u8 bit_size, version;
  u8 a_Reserved[2];
  u32 bitmap;
  u16 duration;  // MBOX_STILL: a still picture
  u8 nFrames, Used, copyright;
  u8 flash_index;  // slot 0 to 9, MBOX_SLOT_EMPTY
  char name[MBOX_NAME_MAX + 1];
  u8 v_Reserved;
} kreImage_t;
static_assert(sizeof(kreImage_t) == MBOX_IMAGE_RECORD);

// The user wallpaper file's record (76 bytes big-endian), then the frames.
typedef struct st_kreAnim {
  u16 x, y, width, height;
  u32 size;  // bytes of one frame
  u8 bit_size, version;
  u8 a_Reserved[2];
  u32 Image;
  u16 duration;
  char name[48];
  u16 NumOfFrame;
  u8 IsConverted, ImageType;
  u8 a_Reserved2[2];
} kreAnim_t;
static_assert(sizeof(kreAnim_t) == MBOX_ANIM_RECORD);

// Byte forms; the decoders read exactly the record's bytes.
void Mbox_EncodeImage(const kreImage_t& rp_Rec, u8* pp_Out);
kreImage_t Mbox_DecodeImage(const u8* pp_In);
void Mbox_EncodeMelody(const kreMelody_t& rp_Rec, u8* pp_Out);
kreMelody_t Mbox_DecodeMelody(const u8* pp_In);
void Mbox_EncodeAnim(const kreAnim_t& rp_Rec, u8* pp_Out);
kreAnim_t Mbox_DecodeAnim(const u8* pp_In);
bool Mbox_ValidImage(const kreImage_t& rp_Rec);
bool Mbox_ValidMelody(const kreMelody_t& rp_Rec);

// ---------------------------------------------------------------- state

extern kreImage_t UserImageList[MBOX_IMAGE_SLOTS];
extern u16 gv_DspImageList[MBOX_IMAGE_SLOTS], gv_DspMelodyList[MBOX_MELODY_SLOTS];
extern u16 EmsPictureList[MBOX_IMAGE_SLOTS], EmsAnimationList[MBOX_IMAGE_SLOTS], EmsMelodyList[MBOX_MELODY_SLOTS];
// gv_NbImage, NbEms*: sms7media.h; gv_NbMelody, gv_NbMMSImage, gv_NbMMSVoice: mms.h.
extern u8 gv_UsedAsWallpaper;
extern char ga_MboxChangeName[48];

// ---------------------------------------------------------------- lists

void mbox0_0init();
void dump_file_read_EMS_bmp();
void dump_file_read_iMelody();
bool dump_EMS_info();
bool dump_imelody_info();
void Mbox0_InitImage();
void Mbox_SortEmsPicture();
void Mbox_SortEmsAnimation();
void Mbox_SortEmsMelody();

// Long-list rows: names (null past the end) and icons (25 in use, 26
// other, 24 voice).
const char* Mbox_GetImageListName(u16 i);
const char* Mbox_GetMelodyListName(u16 i);
const char* Mbox_GetVoiceListName(u16 i);
u8 Mbox_GetImageListIndex(u16 i);
u8 Mbox_GetMelodyListIndex(u16 i);
u8 Mbox_GetVoiceListIndex(u16 i);
u16 Mbox_SearchListIndex(u16 vp_Slot);
bool Mbox_IsEmsImage();
const char* MboxGetImageName(u8 vp_Kind);

// ---------------------------------------------------------------- ring tone and wallpaper in use

u8 Mbox_ReadRingtoneIndex(u8 vp_Line);
u16 Mbox_IsUseAsRingtone();
u16 Mbox_IsUseAsWallpaper();
bool Mbox_SetAsWallpaperUsed(const char* pp_Name, u8 vp_Folder);
void Mbox_SetAsWallpaperSaveFileName(const char* pp_Name, u8 vp_Folder);
bool Mbox_SetAsWallpaperGetFileName(char* pp_Name, u8* pp_Folder);  // pp_Name: 46 bytes
// Whether only what is in use would remain: 1 images, 3 melodies.
bool Mbox_CheckDeletedAll(u8 vp_Kind);

// ---------------------------------------------------------------- changes

// Saving the object taken out of a message under a name; slot: the slot
// to write (MBOX_SLOT_EMPTY: the first free one). False: nothing saved.
bool Mbox_UserSaveImage(const kreImage_t& rp_Rec, const u8* pp_Bitmap, u8* pp_Slot);
bool Mbox_UserSaveMelody(const kreMelody_t& rp_Rec, const u8* pp_Data, u8* pp_Slot);
bool Mbox_UserSaveMelody_for_iMelody(const kreMelody_t& rp_Rec, const u8* pp_Data, u8* pp_Slot);
// The object the device layer took out of the message read, under a name
// (36 characters at most); false: nothing saved.
bool Mbox_ImageNameUsed(const char* pp_Name);
bool Mbox_MelodyNameUsed(const char* pp_Name);
bool Mbox_SaveImage(const char* pp_Name, u8* pp_Slot);
bool Mbox_SaveMelody(const char* pp_Name, bool vp_IMelody, u8* pp_Slot);
// Deletes: 0 or the file system's code (a missing file counts as deleted).
s32 Mbox_UserDeleteImage(u8 vp_Slot);
s32 Mbox_UserDeleteMelody(u8 vp_Slot);
s32 Mbox_DeleteImage(u16 vp_Position);
s32 Mbox_DeleteMelody(u16 vp_Position);
s32 Mbox_DeleteMMSImage(u16 vp_Index);
void Mbox_DeleteAllImage();
void Mbox_DeleteAllMMSImage();
void Mbox_DeleteAllMelody();
void Mbox_DeleteAllMMSMelody();
void Mbox_DeleteAllMMSVoice();
// Renames from edit-buffer line 1; false when nothing was renamed.
bool Mbox_ChangeNameImage(u16 vp_Position);
bool Mbox_ChangeNameMelody(u16 vp_Position);
bool Mbox_ChangeNameImage_for_EMS(u8 vp_Slot);
bool Mbox_ChangeNameMMSImage(u16 vp_Index);
// The new file name of a folder image: the typed name (leading blanks
// skipped, "No name" when empty) with the old name's extension.
void Mbox_FolderImageNewName(const char* pp_Old, const char* pp_Typed, char* pp_Out, size_t vp_Room);

// ---------------------------------------------------------------- display and frames

// One item's view: placement and the texts of the title and counter.
struct t_MboxView {
  s16 x, y;
  char a_Title[48];
  char a_Counter[12];
};
enum : u8 { MBOX_VIEW_LIST = 0, MBOX_VIEW_EMS_PICTURE = 1, MBOX_VIEW_EMS_ANIMATION = 2 };
bool Mbox_DisplayImage(u16 vp_Position, u8 vp_Module, u8 vp_Frame, t_MboxView* pp_View);
bool MBox_DisplayMMSImage(u16 vp_Index, t_MboxView* pp_View);
// The position among the user's EMS pictures, animations or melodies last
// shown or listed (where an insertion takes its object).
extern u16 gv_MboxEmsIndex;
// The object the device layer took out of the message read, on the
// screen: the area from row 20 cleared, a picture centred at (64 - w/2,
// 63 - h/2), frame n of an animation at its own place, the title "Select
// content" and the counter "position + 1/total". False (nothing drawn but
// the cleared area): no picture or animation there, or one whose frames
// disagree with the record.
bool Mbox_DisplayExtractImage(u16 vp_Frame, u16 vp_Position, u16 vp_Total, t_MboxView* pp_View);
// The extracted melody played when it is an iMelody: at the ring level, or
// at the level chosen for extracted melodies; false: nothing played.
bool Mbox_PlayExtractMelody(bool vp_ChosenLevel);
// Frame nframe of image-list position index for the animation player.
u8* Mbox_GetAnimFrame(u16 vp_Index, u32 vp_Size, u16 vp_Frame);
void Mbox_ReleaseFolderImage();
const t_MboxImageInfo* Mbox_GetMMSImageInfo(u16 vp_Index, u8 vp_ConvertType);

// ---------------------------------------------------------------- wallpaper

// Largest centred source region with the target's aspect ratio.
struct t_MboxRegion {
  u16 x, y, w, h;
};
t_MboxRegion Mbox_GetImageScale(u16 vp_SrcW, u16 vp_SrcH, u16 vp_DstW, u16 vp_DstH);
// Nearest-pixel copy of a region into dst (bpp 1 to 3 bytes).
void Mbox_ResizeBMPWithRatio(const u8* pp_Src, u16 vp_SrcW, const t_MboxRegion& rp_Region, u8* pp_Dst, u16 vp_DstW,
                             u16 vp_DstH, u8 vp_Bpp);
void Mbox_ResizeBMP(const u8* pp_Src, u16 vp_SrcW, u16 vp_SrcH, u8* pp_Dst, u16 vp_DstW, u16 vp_DstH, u8 vp_Bpp);
// Fit within maxW x maxH keeping the ratio (never enlarged).
void Mbox_FitSize(u16 vp_W, u16 vp_H, u16 vp_MaxW, u16 vp_MaxH, u16* pp_W, u16* pp_H);
// Bytes the wallpaper file needs, and whether memory counts as full for it.
u32 Mbox_WallpaperNeeded(u16 vp_Frames, u16 vp_W, u16 vp_H);
bool Mbox_IsUserWallpaper_PwrOn_AvailableMemoryFull(u8 vp_FileId);
bool Mbox_UserWallpaper_PwrOn_UsedMemoryFree(u8 vp_FileId);
bool Mbox_GetUserWallpaper_FileSize(const char* pp_Path, s32* pp_Size);
// The picture file (GIF, JPEG, WBMP, PNG) of a folder as the user
// wallpaper; false: not saved (unknown format, damaged, no room).
bool Mbox_SetAsWallpaperSaveImage(const u8* pp_File, u32 vp_Length, const char* pp_Name, u8 vp_Folder);
// Frame-time rule of the wallpaper file: GIF delay (1/100 s) x 10, a delay
// above 10000 divided by 10, at least 300.
u16 Mbox_WallpaperDuration(u16 vp_Delay);
// Per frame of the folder-image player: at least 30, above 10000 / 10.
u16 Mbox_PlayerDuration(u16 vp_Delay);

// ---------------------------------------------------------------- picture decoders

// Picture types (the engine's object types).
// BMP is measured only (the codecs decode none).
enum : u8 { MBOX_PIC_JPEG = 8, MBOX_PIC_GIF = 9, MBOX_PIC_WBMP = 23, MBOX_PIC_PNG = 24, MBOX_PIC_BMP = 201 };
// The decoders the media box uses: measure (false: not a picture of that
// type), decode frame (1-based) at w x h into RGB565 rows kept in *holder
// (null: failed; the holder is emptied), release the holder.
struct t_MboxDecoder {
  bool (*measure)(const u8* pp_Data, u32 vp_Len, u8 vp_Type, u16* pp_W, u16* pp_H, u16* pp_Frames);
  const u8* (*decode)(const u8* pp_Data, u32 vp_Len, u8 vp_Type, u16 vp_Frame, u16 w, u16 h, void** pp_Holder,
                      u16* pp_Delay);
  void (*release)(void** pp_Holder, u8 vp_Type);
};
// Null until the engine's device layer starts (its codec allocator is then
// set): no picture of the folders is decoded before.
extern const t_MboxDecoder* gp_MboxDecoder;
// Over the engine's codec interface.
extern const t_MboxDecoder g_MboxCodecDecoder;
// The type of a picture file by its first bytes (or ".wbmp" name); 0 unknown.
u8 Mbox_PictureType(const u8* pp_Data, u32 vp_Len, const char* pp_Name);

// ---------------------------------------------------------------- properties

enum : u8 { MBOX_PROPERTY_LINES = 15, MBOX_PROPERTY_PAGE = 5 };
enum : u16 { MBOX_PROPERTY_HIGHLIGHT = 0x0008 };
// Kinds: images (the combined list), media-box melodies, folder sounds, voice.
enum : u16 { MBOX_PROP_IMAGE = 1, MBOX_PROP_MELODY = 16, MBOX_PROP_SOUND = 256, MBOX_PROP_VOICE = 4096 };
struct t_MboxPropertyScreen {
  u8 v_TotalLine, v_CurrentLine;
  u16 a_StringStatus[MBOX_PROPERTY_LINES];  // bit 3: highlighted
  char a_String[MBOX_PROPERTY_LINES][221];
};
// Label and value lines of item index of a kind; false: no such item.
bool Mbox_PropertyScreen_SetText(t_MboxPropertyScreen* pp_Screen, u16 vp_Kind, u16 vp_Index);
void Mbox_PropertyScreen_Scroll(t_MboxPropertyScreen* pp_Screen, bool vp_Down);
// The format text of a sound file by its extension ("" when unknown).
const char* Mbox_SoundFormat(const char* pp_Name);
// The media memory status, label and value lines (12): free and used, the
// downloaded images, the downloaded sounds and the multimedia messages in
// KB, then the messages held against the 30 the store takes; from the
// multimedia side's memory record, read afresh.
void Mbox_MemStatus_SetText(t_MboxPropertyScreen* pp_Screen);
