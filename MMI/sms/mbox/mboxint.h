// The media box's own helpers and constants.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "mbox.h"
#include "mboxems.h"
#include "sms7media.h"  // the counts and selection the SMS module's codes share

enum : u16 {
  MBOX_BLOCK_RINGTONE = 0x0F01, MBOX_BLOCK_WP_KIND = 0x0F68, MBOX_BLOCK_WP_NAME = 0x0F7C,
  MBOX_BLOCK_WP_FOLDER = 0x0F7D,
};
enum : u8 {
  MBOX_RING_NONE = 0xFF, MBOX_RING_FIRST_SLOT = 6, MBOX_RING_NAME = 44, MBOX_WP_NAME = 45,
  MBOX_WALLPAPER_FOLDER = 51, MBOX_ICON_VOICE = 24, MBOX_ICON_IN_USE = 25, MBOX_ICON_OTHER = 26,
};
#define MBOX_IMAGE_LIST_NAME "emslist.dat"
#define MBOX_MELODY_LIST_NAME "melodylist.dat"
#define MBOX_NO_NAME "No name"

kreImage_t mbox_EmptyImage();
kreMelody_t mbox_EmptyMelody();
void mbox_LoadImages(const u8* pp_File, u32 vp_Len);
void mbox_LoadMelodies(const u8* pp_File, u32 vp_Len);

const char* mbox_ImageSlotFile(u8 vp_Slot);
const char* mbox_MelodySlotFile(u8 vp_Slot);
void mbox_ListPath(char* pp_Out, size_t vp_Room, const char* pp_Name);
// 0 or the file layer's error number; a read stops at vp_Max bytes.
s32 mbox_ReadFile(const char* pp_Path, u8* pp_Buf, u32 vp_Max, u32* pp_Len);
// The file made of head then body; a failed write leaves the old file.
s32 mbox_WriteFile(const char* pp_Path, const u8* pp_Head, u32 vp_HeadLen, const u8* pp_Body, u32 vp_BodyLen);
// A missing file counts as removed.
s32 mbox_RemoveFile(const char* pp_Path);

bool mbox_RingtoneName(u8 vp_Line, char* pp_Name);  // pp_Name: 45 bytes
u8 mbox_SelectedLine();                               // 1 or 2
void mbox_SaveWallpaperKind(u8 vp_Kind);
void mbox_Trace(const char* pp_Format, ...) __attribute__((format(printf, 1, 2)));
// An extracted picture or animation on the screen (Mbox_DisplayExtractImage).
bool mbox_DrawExtract(const t_MboxNewImage& rp_Image, u16 vp_Frame, u16 vp_Position, u16 vp_Total,
                      t_MboxView* pp_View);
