// The EMS user-interface layer's draw layer: the rectangle left for content,
// clipping, text fitting and multi-line layout with a caret, item and title
// bars, picture depth conversion, multi-tap keys and the host's components.
// All drawing goes through the SMS application's display hooks.
#pragma once

#include "emsui.h"

#pragma pack(push, 4)

struct MPoint {
  u16 uX, uY;
};
// Corners inclusive: width = right - left + 1.
struct MRect {
  MPoint topLeft, bottomRight;
};
struct MRegion {
  MPoint pTopLeft;
  u16 uHeight, uWidth;
};
struct MSize {
  u16 uHeight, uWidth;
};
struct MBitStruct {
  MSize uSize;
  MByte* pBytes;
  MByte uBitsPerPixel;
};
typedef u16 FONT_MAP;

enum : u16 {
  DT_INVERT = 1u << 0,
  DT_WRAP = 1u << 2,
  DT_CARET = 1u << 7,
  DT_ELLIPSIS = 1u << 8,
};
struct DrawTextInfo {
  UCS2* text;
  FONT_MAP font;
  MRect rect;
  u16 firstChar;
  u16 cursor;
  MByte alignment;  // 0 left, 1 centre, 2 right
  u16 flags;
  u16 charsDrawn;
  u16 lastLineChars;
  u16 linesDrawn;
};
// Glyph words: the glyph number in the low 16 bits.
enum : u32 { GLYPH_PRESENT = 1u << 16, GLYPH_INVERTED = 1u << 17 };
struct DrawItembarInfo {
  u32 glyphs[4];  // left, second-left, second-right, right
  DrawTextInfo* text;
  MByte state;  // 1 or 2: highlighted
};

// Records of the host's GUI components (DeviceDrawGUIComponent types 0, 1, 3, 7).
struct ScrollAttr {
  u32 alignment, style;
};
struct BackgroundAttr {
  MByte a, b;
};
struct TitleAttr {
  u32 one, height;
  MByte zero;
  u32 all;
  const UCS2* text;
  MByte last;
};
struct PopupBox {
  u32 one;
  MByte error;
  u32 all;
  const UCS2* text;
};

#pragma pack(pop)

// Display hooks of the SMS application (coordinates relative to the client area's top-left corner;
// the host keeps one client area per editing mode).
void DeviceGetClientRect(MRect* rect);
void DeviceClearOffscreenBuffer();
void DeviceRefreshScreen();
void DeviceDrawScrollbarUpdate(MByte event);
// In place: GSM 7-bit codes, a space for a character without one.
void DeviceConvertToGSM7(UCS2* text, MUint n);
// Style 0 the background colour, 1 the text colour.
void DeviceClearRegion(const MRegion* region, MByte style);
void DeviceInvertRegion(const MRegion* region);
// Width additive over the characters; height the font's.
void DeviceTextMeasure(const UCS2* text, MUint n, u16 font, MUint* width, MUint* height);
void DeviceDrawText(const MPoint* point, const UCS2* text, MUint n, u16 font);
void DeviceDrawLine(const MPoint* p1, const MPoint* p2);
void DeviceDrawRawBits(const MPoint* point, const MBitStruct* bits);
void DeviceDrawGUIComponent(MByte type, const void* attr);
MByte DeviceGetMaxBitsPerPixel();
// LF, CR, space and hyphen.
bool DeviceIsBreakChar(const UCS2* c);
// Plays a melody (format 2 iMelody text, 3 a predefined sound by its first
// byte); the answer is the handle. The cancel stops whatever plays.
u8 DevicePlayMelody(MELODY_FORMAT format, const MByte* data, u32 length);
void DeviceCancelMelody();
// A one-pixel rectangle outline between the corners, in the text colour.
void DeviceDrawFocusLine(const MPoint* topLeft, const MPoint* bottomRight);
MByte DeviceGetCursorWidth();
// Key feedback: 1 a valid key, 0 a move that could not be made.
s8 DeviceEmsKeyTone(MBool keyValid);
// The one UI timer (handle 25); its expiry comes as EBNX_TimerComplete.
u32 DeviceCreateTimer(u32 period, MBool periodic);
void DeviceKillTimer(u32 id);

enum : MUint { DL_MAX_LINES = 20, DL_SCROLLBAR_ROOM = 6 };

extern MRect AvailableRect;
extern u32 DL_GFCCalls;
extern UCS2 LastCharEntered;

// Screen and rectangles.
// The host's client rectangle moved to (0, 0): the drawing hooks take
// coordinates from the client area's top-left corner.
void DL_GetClientRectAtOrigin(MRect* rect);
u16 DL_Reset();
void DL_ClearDisplay();
void DL_RefreshDisplay();
void DL_GetAvailableRect(MRect* rect);
void DL_GetClientMetrics(u16* width, u16* height);
u16 DL_RectWidth(const MRect* rect);
u16 DL_RectHeight(const MRect* rect);
void DL_RectToRegion(MRegion* region, const MRect* rect);
void DL_RegionToRect(MRect* rect, const MRegion* region);
void DL_RectOffset(MRect* rect, int dx, int dy);
void DL_AdjustRectSize(MRect* rect, int dw, int dh);
void DL_TrimRect(MRect* rect);
ESTATUS DL_ClearRect(const MRect* rect, MUint ignored);
ESTATUS DL_ClearRegion(const MRegion* region);
ESTATUS DL_InvertRect(const MRect* rect, MUint ignored);
ESTATUS DL_InvertRegion(const MRegion* region);
ESTATUS DL_DrawLine(const MPoint* p1, const MPoint* p2);
ESTATUS DL_DrawRect(const MRect* rect);

// Fonts and text.
u16 DL_GetFontHeight(FONT_MAP font);
FONT_MAP DL_GetFontMap(MBool a, MBool b, FONT_MAP style);
bool DL_IsBreakChar(const UCS2* c);
ESTATUS DL_GetFittingChars(const UCS2* text, FONT_MAP font, MUint width, MUint reserved, MUint* count,
                           MUint* pixels, MUint n, MBool wrap);
ESTATUS DL_GetFittingCharsWithoutWrap(const UCS2* text, MUint n, FONT_MAP font, MUint width, MUint* count,
                                      MUint* pixels);
ESTATUS DL_GetFittingCharsWithWrap(const UCS2* text, MUint n, FONT_MAP font, MUint width, MUint* count,
                                   MUint* pixels);
ESTATUS DL_EditText(DrawTextInfo* info);

// Bars and glyphs.
u16 DL_GetItemBarHeight(const DrawTextInfo* text, u16 minimum);
ESTATUS DL_DrawItemBar(DrawItembarInfo* bar, const MRect* rect);
ESTATUS DL_DrawTitleBar(DrawItembarInfo* bar);
// The display cleared and the title bar drawn with the text (none when null).
ESTATUS DL_DrawTitledScreen(UCS2* text);
ESTATUS DL_DrawGlyph(u32 glyph, const MRect* rect);
ESTATUS DL_PlaceGlyph(const MRegion* region, u32 glyph);
void DL_FreeDrawTextInfo(DrawTextInfo* info, MBool freeRecord);
void DL_FreeDrawItembarInfo(DrawItembarInfo* bar, MBool freeRecord);

// Pictures.
ESTATUS DL_DrawPicture(const MPoint* point, const MBitStruct* bits);
ESTATUS DL_GreyToMono(const MBitStruct* in, MBitStruct* out);
ESTATUS DL_ColourToGrey(const MBitStruct* in, MBitStruct* out);
ESTATUS DL_ColourToMono(const MBitStruct* in, MBitStruct* out);
void DL_DestroyPictureData(MBitStruct* bits);

// Host components.
void DL_DrawScrollBar(u32 style);
void DL_DrawBackground();
void DL_DrawTitle(const UCS2* text);
void DL_DrawErrorDialog(u32 errorCode);
void DL_DrawMessageDialog(const UCS2* text);

// Multi-tap keys.
UCS2 DL_HandleKeyPress(UCS2 key, u32* timer, MBool* repeated);
u32 DL_CreateKeyTimer();
void DL_HandleKeyTimer(u32* timer);
