// Screen buffers, bitmaps, sliding text, fonts, glyph drawing and text
// measurement: what the MMI and the display driver process may call.
#pragma once

#include "rtkgener.h"

// ---------------------------------------------------------------- screens
// Pixels are RGB565; pixel (x, y) of a buffer of width W is element y * W + x.
enum : u16 {
  DSC0_BLACK = 0x0000,
  DSC0_WHITE = 0xFFFF,
  DSC0_COLOUR_KEY = 0xF81F,  // copy leaves this colour out
};
enum : int {
  DSC0_SCREEN_W = 128,
  DSC0_SCREEN_H = 128,
  DSC0_SCREEN_PIXELS = DSC0_SCREEN_W * DSC0_SCREEN_H,
  DSC0_SLIDE_H = 16,
  DSC0_SLIDE_SLOTS = 4,
  DSC0_STRIP_FIRST = 16,  // buffer ids of the sliding slots: 16 to 19
};

// Screen 0 and screen 1 (the 32768 bytes that follow); screen 1 is the same
// memory as the strips 16, 17 and the start of 18 and 19. Screen 3 (98304
// bytes after screen 0) holds the look's background layer.
extern u16* const vScreenMem;
extern u16* const ListTextSlidingImage;      // 384 x 16, sliding slot 0
extern u16* const ListValueSlidingImage;     // 256 x 16, sliding slot 1
extern u16* const TextSlidingScreenExt[2];   // 256 x 16 each, slots 2 and 3

extern u8 CurWorkingScreen;
extern const u8 dsc0_screen_table[6];

void lcd_SetWorkingScreen(u8 vp_Id);
// Storage of a full screen (0, 1 or 3); null for ids without storage.
u16* dsc0_ScreenBuffer(u8 vp_Id);
// Storage and row length of a buffer id: screens 0..4 or strips 16..19.
u16* dsc0_Buffer(u8 vp_Id, int* pp_Width, int* pp_Height);
// Storage and row length of sliding slot 0..3; null for other slots.
u16* dsc0_SlideBuffer(u8 vp_Slot, int* pp_Width);

// ---------------------------------------------------------------- bitmaps
struct Bitmap_t {
  s16 width;
  s16 height;
  u32 size;      // bytes at bitmap
  u8 bit_size;   // bits per pixel
  u8 version;    // image format, selects the decoder
  const u8* bitmap;
};
typedef Bitmap_t BITMAP_T;

typedef void (*t_dsc0_DrawFunc)(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu);
struct Img_Display_t {
  u16 ntype;
  t_dsc0_DrawFunc func;
};
enum { DSC0_BITMAP_FORMATS = 13 };
extern const Img_Display_t bitmap_drawFuncColor[DSC0_BITMAP_FORMATS];

void lcd_DrawBitmap(s16 x, s16 y, Bitmap_t bitmap, u16 rop, u8 menu);
void dsc0_05DisplayGraphic(s16 x_pos, s16 y_pos, s16 width, s16 height, u32 size, u8 bit_size,
                           u8 version, u16 rop, const u8* imageData, u8 position, u8 invalid);
void dsc0_CopyScreen(u8 DstScreenId, u16 DstPos_x, u16 DstPos_y, u16 DstPos_w, u16 DstPos_h,
                     u8 SrcScreenId, u16 SrcPos_x, u16 SrcPos_y, u16 SrcPos_w, u16 SrcPos_h);
enum : u32 { DSC0_GD_BAD_COPY = 0x45002099 };

// ---------------------------------------------------------------- sliding text and strings
void dsc0_DisplaySlidingText(const u8* p_Text, u16 StrLength, u8 FontStyle, u8 ScreenId,
                             u16 BackColor, u16 TextColor);
u16 lcd_WriteSlidingChar(u16 x, u16 y, u16 ch, u8 FontStyle, u8 ScreenId, u16 Color);
void lcd_DrawSlidingBitmap(u16 x, u16 y, const Bitmap_t& bitmap, u8 ScreenId, u16 Color);
void lcd_DrawSlidingBitmap4G(u16 x, u16 y, const Bitmap_t& bitmap, u8 ScreenId, u16 Color);
void dsc0_DisplayStringSpecial(const u8* vp_Text, u16 SkipWidth, u16 ScreenSize);

void dsc0_021FmtDisplayStringNew(const u16* vp_Text, s16 x, s16 y, s16 w, s16 h, u8 font,
                                 u8 Invalid, u8 LcdId, u16 format, u16 Color, u16 back);
void dsc0_DrawString(const u16* vp_Text, s16 x, s16 y, u16 Color, u16 format);
void dsc0_02DisplayString1(const u8* vp_Text, u16 AreaId, u16 StartPos, u16 Width, u8 Invalid,
                           u8 LcdId, u16 format);
void dsc0_02DisplayString1New(const u16* vp_Text, u16 AreaId, u16 StartPos, u16 Width,
                              u8 Invalid, u8 LcdId, u16 format);
void dsc0_021FmtDisplayString(const u8* vp_Text, u16 xpos, u16 ypos, u16 width, u16 height,
                              u8 font, u8 Invalid, u8 LcdId, u16 format, u16 back);

// Text style handed to the MMI's text layout.
struct t_dsc0_TextStyle {
  u8 size;
  u8 mode;
  u8 style;
  u8 weight;
  u8 wrap;
  u16 alignment;
};
void dsc0_DisplayString(s16 x, s16 y, s16 w, s16 h, const t_dsc0_TextStyle& style,
                        const u8* text, u16 startpos, u16 length);

u16 GetU16StrLength(const u16* text);
u32 strlen16(const u8* text);
void strncpySkipEnter(u8* dst, const u8* src, u32 n);

// ---------------------------------------------------------------- fonts
enum kreFontSize_t : u8 {
  KRE_FONTSIZE_8 = 0,
  KRE_FONTSIZE_12,
  KRE_FONTSIZE_14,
  KRE_FONTSIZE_16,
  KRE_FONTSIZE_18,
  KRE_FONTSIZE_20,
  KRE_FONTSIZE_24,
  KRE_FONTSIZE_28,
  KRE_FONTSIZE_32,
  KRE_FONTSIZE_HUGE,
  KRE_FONTSIZE_CLOCK,
  KRE_FONTSIZE_DIAL_SMALL,
  KRE_FONTSIZE_DIAL_MEDIUM,
  KRE_FONTSIZE_DIAL_LARGE,
  KRE_FONTSIZE_COUNT
};
enum kreFontStyle_t : u8 {
  KRE_FONTSTYLE_NORMAL = 0,
  KRE_FONTSTYLE_BOLD,
  KRE_FONTSTYLE_ITALIC,
  KRE_FONTSTYLE_BOLDITALIC,
  KRE_FONTSTYLE_COUNT
};

struct kreFontIndex_t {
  u16 CodeFirst;
  u16 CodeLast;
  const u8* BitmapTable;    // glyphs: width byte, then bands of 8 rows
  const u16* OffsetTable;   // per code from CodeFirst: offset of its glyph
  u8 bpp;                   // 1 or 2
  u8 bold;
};
typedef kreFontIndex_t KRE_FONTINDEX_T;

enum : u8 { DSC0_FONT_IDS = 28, DSC0_FONT_KEEP = 255, DSC0_FONT_TITLE = 7 };

extern const kreFontIndex_t* const kreFontTable[KRE_FONTSIZE_COUNT][KRE_FONTSTYLE_COUNT];
extern const u8 FontSizeTable[DSC0_FONT_IDS];
extern const u8 FontStyleTable[DSC0_FONT_IDS];
extern const u8 aFontHeight[DSC0_FONT_IDS];
extern const u8 kreFontIdTable[KRE_FONTSIZE_COUNT][KRE_FONTSTYLE_COUNT];
extern const u8 kreFontHeight[KRE_FONTSIZE_COUNT];

extern u8 CurFontStyle;
extern u8 CurFontMode;
enum { DSC0_DECODE_MAX = 160 };
extern u16 UTF8String[DSC0_DECODE_MAX + 1];

void lcd_SetFont(u8 font, u8 mode);
// False for a font id outside 0..27 (outputs untouched).
bool GetFontInfo(u8 FontId, u8* size, u8* style, u8* height);

const kreFontIndex_t* GetFontIdx(u8 size, u8 style, u16 ch);
const u8* SearchFontTablebyCode(u8 size, u8 style, u16 ch);

u16 kreGetFontWidthNew(u8 size, u8 style, u16 ch);
u16 GetImageLengthNew(u16 ch, u8 FontId);
u16 GetImageLength(u16 ch, u8 FontId);
u32 CountImagLength(const u8* text, u16 length, u8 FontId);
u32 CountImagLength2(const u8* text, u16 length, u8 FontId);
enum : u32 { DSC0_MEASURE_CAP = 384 };

u16 CountOffset(const u8* text, u16 length, u16 LineWidth, u16 LineHeight, u8 FontId,
                u16 LastSpace);
u16 CountOffsetNew(const u16* text, u16 length, u16 LineWidth, u16 LineHeight, u8 FontId,
                   u16 LastSpace);
u16 CountOffsetRight(const u8* text, u16 length, u16 LineWidth, u16 LineHeight, u8 FontId,
                     u16 LastSpace);
u16 CountOffsetRightNew(const u16* text, u16 length, u16 LineWidth, u16 LineHeight, u8 FontId,
                        u16 LastSpace);

void StringAbbreviation(u8* text, u8 FontId, u16 w, u16 h);

// ---------------------------------------------------------------- glyph drawing
// Format bits of dsc0_DrawChar.
enum : u16 {
  DSC0_FMT_WHITE = 0x0010,
  DSC0_FMT_OUTLINE = 0x0020,
  DSC0_FMT_BLACK_ONLY = 0x0080,
  DSC0_FMT_SHADOW = 0x0400,
  DSC0_FMT_BLACK = 0x1000,
  DSC0_FMT_SOFTKEY = 0x8000,
};
// Raster values of the glyph paths.
enum : u8 {
  DSC0_ROP_COLOUR = 0,
  DSC0_ROP_WHITE = 4,
  DSC0_ROP_OUTLINE_WHITE = 17,
  DSC0_ROP_OUTLINE_BLACK = 18,
  DSC0_ROP_SHADOW = 19,
  DSC0_ROP_SHADOW_BLACK = 20,
  DSC0_ROP_DRAW_TEXT = 0x22,
};

u16 dsc0_DrawChar(s16 x, s16 y, u16 ch, u16 colour, u16 format, u8 screen);
void dsc0_DrawFont(s16 x, s16 y, const Bitmap_t& bitmap, u16 colour, u8 rop, u8 screen);
void dsc0_DrawFont4G(s16 x, s16 y, const Bitmap_t& bitmap, u16 colour, u8 rop, u8 screen);
u16 lcd_WriteCharNew(s16 x, s16 y, u16 ch, u8 FontId, u8 rop, u8 black_only);
void DrawbitmapColor_WAP(s16 x, s16 y, const Bitmap_t& bitmap, u8 rop, u8 screen, u16 colour);
u16 lcd_WriteCharSpecial(s16 x, s16 y, u16 ch, u16 rop);

// A glyph as a bitmap (band data after the width byte); false when absent.
bool dsc0_GlyphBitmap(const u8* glyph, u8 height, u8 bpp, Bitmap_t* bitmap);
