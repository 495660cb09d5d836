// The engine editor's text: insert, clear and cursor events, the 12-part
// size check, the text style, and the small text functions of the device.
#pragma once

#include "rtkgener.h"

// Editor events of the engine (its numbering). MU_InsertText: param the
// inverse flag, data the UCS-2 text with its 0; MU_Backspace: param the
// characters; MU_InsertFormatting: param the font word; MU_GetParagraphCount
// and MU_GetContextStored: the answer in *(u32*)data.
enum : u16 {
  MU_ScrollLeft = 4, MU_ScrollRight = 5, MU_ScrollLeftWord = 6, MU_ScrollRightWord = 7, MU_ScrollUp = 8,
  MU_ScrollDown = 9, MU_Backspace = 19, MU_InsertText = 21, MU_InsertFormatting = 23, MU_GetContextStored = 25,
  MU_GetParagraphCount = 26, EBNX_CancelLong = 54, EBNX_ScrollUpLong = 56, EBNX_ScrollDownLong = 58,
  EBNX_ResizeScreen = 69,
};
// Phone keys of the cursor events; the parser's refusal.
enum : u8 { BNX_KEY_LEFT = 47, BNX_KEY_RIGHT = 53, BNX_KEY_UP = 59, BNX_KEY_DOWN = 61 };
enum : u8 { BNX_REFUSED = 80 };
enum : u16 { BNX_INSERT_MAX = 50, BNX_LF_AREA = 52, BNX_MAX_PARAGRAPHS = 150 };

u16 ustrlen(const u16* pp_Text);
// At most vp_Max characters and a 0 (pp_To holds vp_Max + 1).
u16* ustrncpy(u16* pp_To, const u16* pp_From, u16 vp_Max);

// At most 50 characters inserted (a single one also kept by the predictive
// glue); the overflow variant inserts only a final ".".
void ClientInsertText(const u16* pp_Text, u16 vp_NbChar, u8 vp_Inverse);
void ClientInsertTextWhenOverflow(const u16* pp_Text, u16 vp_NbChar, u8 vp_Inverse);
// vp_NbChar characters cleared; with vp_Invalidate 0 without a redraw.
void ClientClearText(u16 vp_NbChar, u8 vp_Invalidate);
// Keys 47/53 (long press: a long scroll; cur_mode: by word), 59/61; the
// top/bottom flag cleared first.
void ClientCursorMove(u8 vp_Key, u8 vp_CurMode, u8 vp_KeyPress);
// The input state mirrored after each parser call: buffer length, cursor,
// composing word and its start, the character before the cursor.
extern u16 OldTextLen, OldCurPos, OldWordLen, OldWordStartPos, gv_OldWordLen, gv_BnxOldPrevChar;
void ClientBuffInit();
// Also the predictive glue's kept character.
void ClientT9BuffInit();

// Text style: size 0 small, 1 normal, 2 large; mode 0 normal, 1 underline,
// 2 strike, 3 reverse; bold, italic; alignment (1, 2, else 3).
extern u8 gv_BnxWriteStyleSize, gv_BnxWriteStyleMode, gv_BnxWriteStyleBold, gv_BnxWriteStyleItalic,
    gv_BnxWriteStyleAlignment;
extern u16 gv_BnxCurFont;
enum : u8 { BNX_STYLE_SIZE, BNX_STYLE_MODE, BNX_STYLE_BOLD, BNX_STYLE_ITALIC, BNX_STYLE_ALIGN };
// The font word of the style (size, bold and italic only below input
// module 7), sent to the engine.
u16 Bnx_StyleFont();
void ChangeWriteTextStyle();
void SetWriteTextStyle(u8 vp_Which, u8 vp_Value);
void InitBnxWriteVar();
extern u8 gv_BnxSizeOver;

// The size check after vp_NbAddChar characters were inserted: 0 or 80
// (refused: they were removed; past 12 parts the saved text is inserted
// again by the overflow variant unless one character was added).
u8 Bnx_ClientBlockInput(u8 vp_Last, u16 vp_NbAddChar, const u16* pp_InsertText, u16 vp_TextLength);
// The text without line feeds into pp_Out (room for BNX_LF_AREA): at most
// that many characters are read; the new length.
u16 Bnx_TruncateLinefeed(const u16* pp_In, u16* pp_Out, u16 vp_Length);
// The engine's paragraphs and the text's line feeds exceed 150.
bool Bnx_CheckMaxParagraphs(const u16* pp_Text, u16 vp_Length);

bool DeviceIsBreakChar(const u16* pp_Char);
// Each character replaced in place by its GSM 7-bit code (a space without
// one); the characters done.
u16 DeviceConvertToGSM7(u16* pp_Text, u16 vp_Length);

// ---------------------------------------------------------------- input parser

// The input module's state after its result, as the predictive glue holds
// it: its buffer, cursor, composing word, modules, language and the field's
// no-capitals attribute; the glue's buffer reset, the shift to upper case
// (key event 16) and BackupWord.
struct t_BnxInput {
  const u16* p_Text;
  u16 v_Length, v_Cursor, v_WordLen, v_MaxLen;
  u8 v_Module, v_PrevModule, v_Language;
  bool v_NoAutoCaps;
  const u16* p_BackupWord;
  void (*p_Reset)();
  void (*p_ShiftUpper)();
};
enum : u8 { BNX_MODULE_SYMBOLS = 2, BNX_MODULE_PREDICTIVE = 6, BNX_MODULE_CHINESE = 7 };
enum : u8 { BNX_KEY_CLEAR = 2, BNX_KEY_MODE = 65 };
// The engine's text made to follow the input module's result (vp_Type) for
// the key, its press (1 long) and the pending multi-tap character: 0 or 80
// (refused). The mirrored state follows the buffer, or is 0 after a reset
// or a refusal.
u8 Bnx_ParseInput(const t_BnxInput& rp_In, u16 vp_Type, int vp_Key, u8 vp_KeyPress, u16 vp_PreChar);
