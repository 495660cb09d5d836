// The editor display: the input box (text object, cursor, scroll bar,
// frame), its layout and dial fonts, cursor cells, blink and line moves.
#pragma once

#include "lk5menu.h"
#include "lk8cursor.h"
#include "lk9int.h"

enum : u8 { LK_CHINESE_STRIP = 46, LK_CURSOR_TICKS = 55, LK_CURSOR_EVENT_UP = 4, LK_CURSOR_EVENT_DOWN = 5 };
// The cursor's blink timer: operation 0x3322 of process 51.
constexpr u32 LK_CURSOR_TIMER = lk_TimerId(TIMER_DISPLAY_CURSOR);


void lk_ChangeVariousDialFont(InputBox_t* InputBox, const char* pp_Str);
void kcp_MakeInputBoxTextObj(InputBox_t* pCom, t_editor* editor);
void lk_InitInputBox(InputBox_t* InputBox, t_editor* editor);
// The cursor cell for one line of length bytes at str in area.
void kdxGetCursorPos(kdxArea_t area, const kdxTextStyle_t* Style, const char* str, u16 length, kdxCursor_t* Cursor,
                     u16 index, kdxArea_t* cursorto);
void kdxGetTextCursorPos(kdxArea_t area, const kdxTextStyle_t* Style, const kdxText_t* Text, kdxCursor_t* Cursor);
void kdxDisplayCursor(Position_t Textpos, kdxCursor_t* cursor, const kdxTextStyle_t* TextStyle);
void kcp_MakeCursorObjWithTimer(kdxCursor_t* cursor);
// Up (4) and down (5) between lines; 1 when the cursor moved.
u8 kcp_CursorMove(InputBox_t* pCom, u8 Event);
void InputBox_Display(InputBox_t* InputBox);
// The rows [top, bottom) that InputBox_Display draws in.
void InputBox_Rows(const InputBox_t* InputBox, s16* pp_Top, s16* pp_Bottom);
void InputBox_Destroy(InputBox_t* InputBox);
// Takes an editor echo (the whole message, vp_Len bytes) into the editor
// record: its string, cursor and counts; false when the message is short or
// its string does not end within it and the record (nothing is taken).
bool lk_TakeEditorEcho(const u8* pp_Msg, u16 vp_Len);
// The editor-display handler: the cursor timer, echoes and keys.
void lk_DisplayEditor(const t_mes* p_message);

// The editor record's fields.
void lk_SetInputState(u8 state);
u8 lk_GetInputState();
u8 lk_GetInpuFormat();
u8 lk_GetEditorTypeIndex();
bool lk_GetGsEdtoeStarted();
// The context number of the stored messaging editor.
u8 lk_GetTypeBnxContext();
// End the stored messaging and memo editors (nothing unless started).
void lk_DestroyBNXEditor();
void lk_DestroyNewMemoEditor();

// The editor's soft-key bar (mode 1: inside a pop-up).
void InputSoftkey_Display(t_editor* pEditor, u8 mode);
// The predictive kit's input-module name, once it registers it.
extern const char* (*gp_T9ModuleName)();

// ---------------------------------------------------------------- candidate strip

// What the strip asks the predictive kit; its owner registers it.
enum : u16 { LK_T9_MAX_KEYS = 32, LK_T9_MAX_SPELLINGS = 32, LK_T9_SPELL_BYTES = 128, LK_T9_PAGE = 9 };
typedef struct st_lk_T9Kit {
  const u8* (*KeyBuffer)();  // stroke codes 1 to 6
  u16 (*KeyBufferLength)();
  const char* (*SpellBuffer)();  // spellings separated by spaces, 128 bytes at most
  u16 (*SpellCode)();            // the selected spelling, from 1
  u8 (*Tone)();
  u16 (*LdbSpellNumber)();
  const u16* (*SelectionBuffer)();  // the page's candidates
  u16 (*SelectPageLen)();
  u8 (*CurModule)();  // 7, 8 stroke, 9 phonetic
  bool (*SelectChar)();
} t_lk_T9Kit;
void lk_SetT9Kit(const t_lk_T9Kit* pp_Kit);
extern u16 gnFirstDisplayedSpelling, gnNumDisplayedSpellings;
// Stroke glyphs (U+E0FF + code) of the key buffer into dest; the bytes.
u16 T9KeyBuf2Stroke(const u8* src, char* dest, u16 nKeyBufLen, u16 vp_DestSize);
void DrawStrokeLine(Position_t area, const kdxTextStyle_t* style);
void DrawPhoneticLine(Position_t area, const kdxTextStyle_t* style, const char* pbSpellBuf);
void DrawSelectionLine(Position_t area, const kdxTextStyle_t* style, u8 CurModule);
void DrawChineseCharacterMap();

// ---------------------------------------------------------------- symbol table

enum : u8 { INPUTSYM_TEXT_OBJ, INPUTSYM_CURSOR_OBJ, INPUTSYM_SCROLLBAR_OBJ, INPUTSYM_SYMBOLBOX_OBJ };
typedef struct st_InputSym {
  u8 stObj[4];
  u16 CurKey, nbMaxChar, nbMaxByte;
  s16 nbRemain;
  Position_t ClearPos, TotalPos, TextPos, IndexPos, ScrollbarPos, SymbolboxPos;
  kdxScrollbar_t Scrollbar;
  kdxTextStyle_t TextStyle;
  kdxText_t DspData;
  kdxCursor_t Cursor;
} InputSym_t;
extern InputSym_t gs_SymInput;
// The symbol table's kit queries: the symbol of cell 0 to 8 of the current
// page (UTF-8), the selected cell, the page and the page count.
typedef struct st_lk_SymKit {
  const char* (*GetSym)(u8 vp_Cell);
  u8 (*GetIndex)();
  u16 (*GetSymCurPage)();
  u16 (*GetSymTotalPage)();
} t_lk_SymKit;
void lk_SetSymKit(const t_lk_SymKit* pp_Kit);
extern const Position_t SymStartPos[9];
void InputSym_Create(InputSym_t* pComponent, t_editor* editor);
void kcp_MakeSymInputBoxTextObj(InputSym_t* pComponent, t_editor* editor);
void InputSym_Display(InputSym_t* pComponent, u8 type);
void InputSym_Destroy(InputSym_t* pComponent);
