// The display device and the timer the messaging engine calls (128 x 128,
// 16-bit colour), and the media objects it exchanges with the device.
#pragma once

#include "bnx.h"
#include "emsdevice.h"
#include "kdx.h"

struct MPOINT {
  s16 x, y;
};
struct MRECT {
  s16 left, top, right, bottom;
};
struct t_BnxClientRect {
  s16 x, y, w, h;
};
extern const t_BnxClientRect Bnx_Client_Rect[3];
// Rows of the client area the Chinese input strip takes.
enum : s16 { BNX_STRIP_ROWS = 46, BNX_SCROLL_X = 124, BNX_SCROLL_W = 4 };

// Engine media object.
enum : MByte { MO_SOUND = 2, MO_PICTURE = 4, MO_ANIMATION = 5 };
// A standard (predefined) animation by its number, as the SMS module hands
// it over (this layer's own mark; the engine's adapter converts it).
enum : MByte { MO_PREDEFINED_ANIMATION = 0x82 };
struct MO_SOUND_T {
  MByte type;  // 2 iMelody, 3 predefined reference
  u32 iMelodyLength;
  const MByte* iMelodyData;
};
struct MO_PICTURE_T {
  MByte bitsPerPixel;
  u16 HSizePixels, VSizePixels;
  const MByte* PictureData;
};
struct MO_ANIM_T {
  MByte frames, bitsPerPixel;
  u16 HSizePixels, VSizePixels;
  u16 Duration;
  const MByte* AnimData;
};
struct MEDIAOBJECT {
  MByte type;
  MByte index;
  MByte flags;
  union {
    MO_SOUND_T sound;
    MO_PICTURE_T picture;
    MO_ANIM_T anim;
  } u;
};
// Raw bits the engine draws: bits per pixel, size, data (data bytes for
// bounds checks).
struct BNX_RAWBITS {
  MByte bitsPerPixel;
  u16 width, height;
  const MByte* data;
  u32 length;
};

void DeviceGetScreenMetrics(s16* pp_W, s16* pp_H);
MByte DeviceGetMaxBitsPerPixel();
void DeviceGetClientRect(MRECT* pp_Rect);
void DeviceClearOffscreenBuffer();
void DeviceClearRegion(const MRECT* pp_Region, MByte vp_Style);
void DeviceInvertRegion(const MRECT* pp_Region);
void DeviceSetFont(u16 vp_Style);
void DeviceTextMeasure(const UCS2* pp_Text, u16 vp_Length, u16 vp_Style, u16* pp_Width, u16* pp_Height);
void DeviceDrawText(MPOINT vp_Point, const UCS2* pp_Text, u16 vp_Length, u16 vp_Style);
void DeviceSetColour(u16 vp_Colour);
u16 DeviceGetColour();
void DeviceDrawLine(MPOINT vp_From, MPOINT vp_To);
void DeviceDrawRawBits(MPOINT vp_Point, const BNX_RAWBITS* pp_Bits);
void DeviceRefreshScreen();
void DeviceDrawScrollbarUpdate(MByte vp_Event);
void DeviceDrawGUIComponent(MByte vp_Kind, const void* pp_Data);
void DeviceDrawFocusLine(MPOINT vp_From, MPOINT vp_To);
// Kind 1 sound (format 3, the two-byte reference), 2 animation (four
// tagged 48 x 48 frames); false for an index past the table.
MBool DeviceGetPredefinedObject(OBJECTTYPE vp_Kind, MByte vp_Index, MEDIADATA* pp_Media);
void DeviceReleasePredefinedObject(OBJECTTYPE vp_Kind, MEDIADATA* pp_Media);
// UCS-2 with its zero, in a static buffer.
const UCS2* DeviceGetEndOfMessageText();
MByte DeviceGetCursorWidth();
u32 DeviceCreateTimer(u32 vp_PeriodMs, MBool p_Periodic);
void DeviceKillTimer(u32 vp_Handle);
// The most predefined sounds and animations (30) and vCards and vCalendars
// (255) in one message are answered by the EMS layer itself.

// The time string of the message being viewed (end-of-text), empty: none.
extern char gv_BnxTimeString[32];
extern kdxTextStyle_t TextStyle;
// Colours of the current theme.
u16 Bnx_Background();
u16 Bnx_TextColour();
bool IsT9EditStateChinese(bool p_ForDrawing);

// Bitmap forms: EMS (rows, MSB first, rows padded to bytes on the way in)
// and the display's one-bit bands. The sizes to give are
// ceil(w/8)*h (EMS) and w*ceil(h/8) (display); false when a buffer is short.
bool kre_conv_bnw2lcd_bmp(u16 vp_W, u16 vp_H, const MByte* pp_Src, u32 vp_SrcLen, MByte* pp_Dst, u32 vp_DstLen);
bool kre_conv_lcd2bnw_bmp(u16 vp_W, u16 vp_H, const MByte* pp_Src, u32 vp_SrcLen, MByte* pp_Dst, u32 vp_DstLen);
// One EMS colour pixel (2 bits each of red, green, blue, MSB first): set
// when red + green + blue is at most 4.
bool Bnx_ColourPixelSet(MByte vp_R, MByte vp_G, MByte vp_B);

// Scroll-bar state: blinks counted, idle count after an update, update
// pending, remembered position.
struct t_BnxScroll {
  u8 v_Blinks, v_Idle, v_Pending;
  u16 v_Pos;
  u32 v_Draws;  // redraws done (for the test of the event rules)
};
extern t_BnxScroll gs_BnxScroll;

// Predefined animation tag buffers (4 frames of 288 bytes).
enum : u16 {
  BNX_PRE_FRAME = 288,
  BNX_PRE_ANIMS = 15,
  BNX_PRESET_ANIMS = 25,
  BNX_PRESET_PICTURES = 32,
  BNX_PRESET_SOUNDS = 10
};
extern MByte Bnx_PreAnimBuffer[BNX_PRE_ANIMS][4 * BNX_PRE_FRAME];

// Extraction of the focused object for the media box (the picture record
// ExtractImage is in bnx.h).
struct t_BnxExtractMelody {
  u8 v_Type, v_Mode, v_Copyright;
  u32 v_Size;
  const MByte* p_Data;
};
extern t_BnxExtractMelody ExtractMelody;
extern u8 gv_MboxMelodyType;
// False: the object is not of that kind, or its data disagrees with its
// size, or it does not fit the extraction record.
bool ExtractEmsPicture(const MEDIAOBJECT* pp_Focus, u32 vp_DataLen);
bool ExtractEmsAni(const MEDIAOBJECT* pp_Focus, u32 vp_DataLen);
bool ExtractEmsMelody(const MEDIAOBJECT* pp_Focus);
// One object of the message viewed as the SMS module lists it: its kind
// first (0 none, 2 picture, 3 animation, 4 melody, 8 vCard, 9 vCalendar),
// the object in this layer's form, its data's bytes.
struct t_BnxExtracted {
  MByte v_Kind;
  MEDIAOBJECT s_Object;
  u32 v_DataLen;
};
// What MU_GetAllObjects fills: the count and the objects (at most 20).
enum : u8 { BNX_EXTRACTED_MAX = 20 };
struct t_BnxExtractedList {
  u8 v_Count;
  t_BnxExtracted a_Object[BNX_EXTRACTED_MAX];
};

// Objects the editor inserts, in EMS form: a picture (type 4) of source 0
// the preset picture gv_BnxImgIndex, 1 the media box's EMS picture, 2 the
// image list's entry; an animation (kind 5, type 5, four frames) of source 0
// preset animation 15 + vp_Index (0-9), 1 the media box's EMS animation, 2
// the image list's entry. A media-box object is taken from its slot file
// (one-bit display form; an animation's frame f at f x size / 4) only when
// the file holds what its record says. False, the object untouched: no such
// object, or its data disagrees with its size. The data stay the layer's
// until the next insertion of that kind.
enum : u8 { BNX_INSERT_ANIMATION = 5, BNX_CONV_ANIMS = 10 };
bool Bnx_MakeInsertPictureObj(MEDIAOBJECT* pp_Object, u8 vp_Source);
bool Bnx_MakeInsertAnimationObj(u8 vp_Kind, u8 vp_Index, MEDIAOBJECT* pp_Object, u8 vp_Source);
extern MByte Bnx_AnimBuffer[BNX_CONV_ANIMS][128];
