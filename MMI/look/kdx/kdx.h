// The MMI's text engine: font metrics, line breaking, text objects and their
// one-line forms, drawing text, password masks, UTF-8 and UCS-2 routines,
// the display character converters and the string helpers.
//
// Texts are zero-terminated UTF-8; characters are UCS-2 code points.
// Text-object blocks (data, line tables) come from the kernel pool.
#pragma once

#include "dsc0mmi.h"
#include "dscr.h"
#include "lkdraw.h"

// ---------------------------------------------------------------- styles

typedef u16 kreFontMode_t;
enum : u16 {
  KRE_FONTMODE_NORMAL = 0,
  KRE_FONTMODE_UNDERLINE = 0x0001,
  KRE_FONTMODE_STRIKETHROUGH = 0x0002,
  KRE_FONTMODE_REVERSE = 0x0010,
  KRE_FONTMODE_GREY = 0x0020,
  KRE_FONTMODE_OR = 0x0030,
  KRE_FONTMODE_OUTLINE = 0x0100,
  KRE_FONTMODE_MASKED = 0x0200,
  KER_FONTMODE_COLOR = 0x8000,
};
typedef u16 kdxAlign_t;
enum : u16 {
  KDX_ALIGN_LEFT = 0,
  KDX_ALIGN_CENTER = 1,
  KDX_ALIGN_RIGHT = 2,
  KDX_ALIGN_FULLRIGHT = 0x80,
  KDX_ALIGN_TOP = 0x100,
  KDX_ALIGN_MIDDLE = 0x200,
  KDX_ALIGN_BOTTOM = 0x400,
  KDX_ALIGN_CHINESE_MIDDLE = 0x800,
  KDX_ALIGN_HMASK = 0x0007,
  KDX_ALIGN_VMASK = 0x0700,
};
typedef u16 kdxTextWrap_t;
enum : u16 {
  KDX_TEXTWRAP_NONE = 0,
  KDX_TEXTWRAP_WRAP = 1,
  KDX_TEXTWRAP_WORDWRAP = 2,
  KDX_TEXTWRAP_ABBREV = 0x100,
  KDX_TEXTWRAP_SHIFT = 0x200,
  KDX_TEXTWRAP_TOGGLE = 0x400,
  KDX_TEXTWRAP_SLIDING = 0x800,
};
typedef u8 kdxTextWeight_t;
enum : u8 { KDX_TEXTWEIGHT_TOP = 0, KDX_TEXTWEIGHT_BOTTOM = 1 };

typedef struct KDX_TEXT_STYLE_T {
  u8 fontsize;   // kreFontSize_t
  u8 fontstyle;  // kreFontStyle_t
  u16 fontmode;  // kreFontMode_t
  u16 align;     // kdxAlign_t bits
  u16 wrap;      // kdxTextWrap_t
  u8 Weight;     // kdxTextWeight_t
} kdxTextStyle_t;

typedef Position_t kdxArea_t;

// ---------------------------------------------------------------- text objects

typedef struct {
  u16 offset;  // bytes from the text's start
  u16 length;  // bytes
} kdxTextLineInfo_t;
typedef struct {
  u16 nb_lines;
  kdxTextLineInfo_t* lines;  // pool block of nb_lines records
  char* data;                // pool block, owned or shared by reference
} kdxTextInfo_t;
typedef struct {
  u8 FlagScroll;  // more lines than fit
  u8 FlagShift;   // the one-line form moves
  u16 dsp_line;
  u16 cur_line;
  u16 lines_per_page;
  u8 screenID;  // sliding strip 16 + screenID holds the pre-rendered text
  s16 slidingpos;
  s16 MaxSlidingWidth;
} kdxTextScrollInfo_t;
typedef struct {
  kdxTextInfo_t textinfo;
  kdxTextScrollInfo_t scrollinfo;
} kdxText_t;

enum : u8 { KDX_SCROLLBAR_NONE = 0 };
typedef struct {
  u8 Type;
  u16 Cur, FirstDsp, Total, nbDsp;
} kdxScrollbar_t;

// The work table every wrap writes into: a text has at most this many lines.
enum : u16 { KDX_MAX_LINES = 4096 };
extern kdxTextLineInfo_t pLines[KDX_MAX_LINES];
// Byte offset of the line being drawn: keeps the dial fonts' colour cycle
// running from one line to the next.
extern u16 gv_TextCharOffset;

// Dial-font colours: a cycle of 13, then 10 single colours; the setting
// gv_MonoFontColor: 0 the skin's text colour, 1 the cycle, n >= 2 entry 12 + n.
enum : u8 { KDX_DIAL_CYCLE = 13, KDX_DIAL_COLOURS = 23 };
extern const u32 gv_DialFontColor[KDX_DIAL_COLOURS];
extern u8 gv_MonoFontColor;

// What the editor tells the engine: its input mode (4: decode with
// UTF8DecodeOneChar) and its format byte (high nibble 1: the dial format).
extern u8 gv_kdxEditorT9Mode;
extern u8 gv_kdxEditorFormat;

// ---------------------------------------------------------------- metrics

u16 kreGetFontHeight(u8 fontsize);
// Width of the character at ch (U+0081 measured as U+00B7); its bytes in *nbByte.
u16 kreGetFontWidth(u8 fontsize, u8 fontstyle, const char* ch, u8* nbByte);
// kreGetEnableNbChar and kreGetTextWidth: see dsc0mmi.h.
// Bytes of the word at str (a space alone is one; a hyphen ends and belongs
// to it); its width in *WordWidth.
u16 kreGetWordLength(u8 fontsize, u8 fontstyle, const char* str, u16* WordWidth);

// ---------------------------------------------------------------- wrapping

// Each writes at most KDX_MAX_LINES records and returns their number.
u16 kcp_libTextWrap(u16 w, u8 FontSize, u8 FontStyle, const char* str, kdxTextLineInfo_t* pLineOffSet,
                    u8 weight);
u16 kcp_libTextWordWrap(u16 w, u8 FontSize, u8 FontStyle, const char* str, kdxTextLineInfo_t* pLineOffSet,
                        u8 weight);
u16 kcp_Wrap(u16 w, const kdxTextStyle_t* style, const char* str, kdxTextLineInfo_t* pLineOffset);

// ---------------------------------------------------------------- text objects

// Line table and scroll state of Text's data in pos; the one-line form
// applied (0, or a KDX_TEXTWRAP_ high-byte value).
u16 kcp_MakeTextObj(Position_t pos, const kdxTextStyle_t* TextStyle, kdxText_t* Text);
void kcp_ReleaseTextObj(kdxText_t* Text);
u8 kcp_LinkTextObj(kdxText_t* Text, char* src);
void kcp_SetScrollbarWithText(const kdxText_t* Text, kdxScrollbar_t* Scroll);
// Scrolls so that the line holding byte index is shown.
u16 kdxGetDisplayStartLine(kdxText_t* Text, u16 index);
// A scrolled dial string longer than 33 bytes shows "." at its first shown line.
void lk_ChangeVariousDialFontString(kdxText_t* Text);

// ---------------------------------------------------------------- drawing

void kdxDisplayText(kdxArea_t area, const kdxTextStyle_t* style, const kdxText_t* text, u16 startpos, u16 length,
                    u16 v_FontColor, u8 Target);
s16 kdxDisplayStr(kdxArea_t area, const kdxTextStyle_t* style, const char* str, u16 startpos, u16 length,
                  u16 FontColor, u8 Target);
s16 kdx_DisplayString(kdxArea_t area, const kdxTextStyle_t* style, const char* str, u16 startpos, u16 length,
                      u16 v_FontColor, u8 Target);
s16 DisplayCh(kdxArea_t area, u8 fontsize, u8 fontstyle, u16 fontmode, u16 ch, u16 fontcolor, u8 Target);
u16 mms3_312GetCurrentTextEffectColor();
// The characters of str that fit in width pixels followed by tail, into dst
// of size dstSize (cut at a whole character).
void lk_PackedString(char* dst, u16 dstSize, const char* str, u16 width, u8 fontsize, u8 fontstyle,
                     const char* tail);

// ---------------------------------------------------------------- passwords

// Editor display types (low nibble of the editor format).
enum : u8 { KDX_DSP_PASSWORD = 10, KDX_DSP_SS_STRING = 11 };
// One "*" per character of the first length bytes of src, then " " and 0;
// dst holds length + 2 bytes.
void kcp_ChangeDisplayDataPassword(char* dst, const char* src, u16 length);
// The display copy of an editor string in a new pool block of length + 2
// bytes (*dst), by display type; false without memory.
bool kcp_ChangeDisplayData(char** dst, const char* src, u16 length, u8 DspType);
// Text's data becomes the password form of src; the Abc form shows the
// character that starts at CurPos - 1 as typed.
void kcp_MakePasswordFormat(kdxText_t* Text, const char* src, u16 length);
void kcp_MakeAbcPasswordFormat(kdxText_t* Text, const char* src, u16 length, u16 CurPos);

// ---------------------------------------------------------------- UTF-8 and UCS-2

enum : u16 { KDX_DECODE_MAX = 160, KDX_CONV_BUF = 412 };
s32 UTF8DecodeOneChar(const u8* src, u16* dst);
// UTF8Decode: see dsc0mmi.h.
// Big-endian UCS-2 of nbytes bytes to zero-terminated UTF-8 in place: buf
// must hold 3 x nbytes / 2 + 1 bytes (one byte: one code).
void UTF8Encode(u8* buf, u16 nbytes);
// The same through a 412-byte buffer: input beyond it is cut at a whole
// character. The UTF-8 length.
s32 ConvUCS2UTF8(u8* buf, u16 nbytes);
s32 strlenutf8(const u8* s, u16 nbytes);

// ---------------------------------------------------------------- display characters

enum : u16 { KDX_GSM_MAX = 414, KDX_LCD_MAX = 324 };
// One-byte GSM form to UTF-8 in place (at most 414 characters; InString
// holds 3 bytes per character and a zero).
void GsmToLcd(char* InString, int length);
// UTF-8/ISO-8859-1 bytes to one-byte GSM form in place, zero after them (at
// most 324).
void LcdToGsm(char* InString, int length);
void LcdToGsmUcs2(u16* InString, int length);
// InString holds 3 bytes per unit and a zero.
void GsmToLcdUcs2(char* InString, int length);
void ConvAsc2Ucs(const char* InStr, char* OutStr, u16 MaxLength);
void ConvUcs2Asc(const char* InStr, char* OutStr, u16 MaxLength);
void ConvT9(const u16* InStr, char* OutStr, u16 MaxLength);
bool ChkAllASCII(const u16* Ptr);

// ---------------------------------------------------------------- numbers and strings

const char* aquicker_skip_ws(const char* s);
// Decimal with one leading "-"; clamped to the int range.
int lk_atoi(const char* s);
// Decimal with its sign; returns Chaine (12 bytes).
char* lk_itoa(int cible, char* Chaine);
// Base radix 2..36 (digits a-z), with its sign; Chaine holds 34 bytes.
char* lk__itoa(int cible, char* Chaine, int radix);
// Integer part of |cible| in base radix (digits a-z); Chaine holds 34 bytes
// ("0" below 1, "?" beyond 2^32).
char* lk_dtoa(double cible, char* Chaine, int radix);
int PhoneBookStrcmp(const char* s1, const char* s2);
int sth_strcmp(const char* s1, const char* s2);
extern const u8 UPPER[256];
void upcase(char* tgt, const char* src);
// A string of 33 bytes or more becomes its first 29 bytes (a whole
// character) and "...".
void TrimStringByMaxValue(char* str);

// ---------------------------------------------------------------- one-line objects

void ReleaseTextObj(kdxText_t* Text);
bool LinkTextObj(kdxText_t* Text, char* src);
u16 MakeTextObj(Position_t pos, kdxText_t* Text, u8 FontStyle);
// Marquee form: a text wider than pos becomes "<text> - " and moves; true
// when it moves.
bool lk_MakeShiftTextObj(Position_t pos, kdxText_t* Text, u8 FontStyle);
void ChangeTextShift(u16 wrap, kdxText_t* Text);
