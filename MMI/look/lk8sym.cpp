// The symbol table box: the edited text above, nine symbols a page below,
// the selected cell highlighted, a page scroll bar and the editor's keys.
#include <cstdio>
#include <cstring>

#include "kdx.h"
#include "lk4int.h"
#include "lk8input.h"

// Shows a page of nine symbols below a copy of the edited text. InputSym_Create takes text, style
// and cursor from the editor and marks the parts in stObj as due; InputSym_Display draws the
// marked parts and clears the marks; InputSym_Destroy frees the text. Symbols, selection and page
// numbers come from the record given to lk_SetSymKit, and without it only text and cursor appear.
InputSym_t gs_SymInput;
// Cells run row by row in the order of the kit's symbol index, measured from the frame's corner at
// 2, 37. Cell 4 at 52, 27 is therefore drawn at 54, 64.
const Position_t SymStartPos[9] = {{18, 4, 20, 16}, {52, 4, 20, 16}, {86, 4, 20, 16},
                                   {18, 27, 20, 16}, {52, 27, 20, 16}, {86, 27, 20, 16},
                                   {18, 51, 20, 16}, {52, 51, 20, 16}, {86, 51, 20, 16}};

namespace {
const t_lk_SymKit* p_SymKit;
enum : u16 { ICON_SYMBOL_FRAME = 9, SK_DONE = 23, SK_BACK = 14 };
enum : u8 { ED_BNX_IDX = 55 };
void Text(s16 x, s16 y, s16 w, s16 h, u8 font, const char* s, u16 fmt) {
  if (s == nullptr || s[0] == 0) return;
  lk4_10WriteWindow1(x, y, w, h, font, s, static_cast<int>(std::strlen(s)), fmt, 0, 0, 0, 0);
}
}  // namespace

// Keeps the pointer, not a copy, so the record must stay alive while the box is shown.
void lk_SetSymKit(const t_lk_SymKit* pp_Kit) { p_SymKit = pp_Kit; }

void kcp_MakeSymInputBoxTextObj(InputSym_t* c, t_editor* editor) {
  kcp_ReleaseTextObj(&c->DspData);
  // Set before the conversion, so that its failure leaves an empty text and not a pointer to the
  // released one.
  c->DspData.textinfo.data = nullptr;
  const char* src = editor->v_EditedString;
  char* d = nullptr;
  if (!kcp_ChangeDisplayData(&d, src, static_cast<u16>(strnlen(src, LK_EDITED_STRING - 1)),
                             static_cast<u8>(editor->v_Format & 0x0F)))
    return;
  c->DspData.textinfo.data = d;
  // Uses position, style and cursor of the box, which must be set beforehand; the start line can
  // be found only once the text object exists.
  kcp_MakeTextObj(c->TextPos, &c->TextStyle, &c->DspData);
  kdxGetDisplayStartLine(&c->DspData, c->Cursor.index);
}

// Wipes the structure without releasing anything, so a box that still holds text must go through
// InputSym_Destroy first.
void InputSym_Create(InputSym_t* c, t_editor* editor) {
  *c = InputSym_t{};
  c->ClearPos = Position_t{0, 21, 128, 45};
  c->TotalPos = Position_t{2, 21, 126, 25};
  c->TextPos = c->TotalPos;
  c->SymbolboxPos = Position_t{0, 37, 128, 91};
  c->TextStyle = editor->v_ExtInfo.TextStyle;
  c->TextStyle.fontsize = KRE_FONTSIZE_16;
  // Keeps the editor's horizontal alignment and replaces the vertical one by top.
  c->TextStyle.align = static_cast<u16>((c->TextStyle.align & KDX_ALIGN_HMASK) | KDX_ALIGN_TOP);
  c->Cursor = editor->s_InputBox.cursor;
  c->Cursor.style = KDX_CURSORSTYLE_BAR, c->Cursor.wordlength = 0;
  c->Cursor.state = KDX_CURSORSTATE_HIDE, c->Cursor.Op = KDX_CURSOROP_SHOW;
  c->nbRemain = editor->v_nbRemain;
  kcp_MakeSymInputBoxTextObj(c, editor);
  // Needs the finished text object, so it follows the text's making.
  kdxGetTextCursorPos(c->TextPos, &c->TextStyle, &c->DspData, &c->Cursor);
  for (u8& f : c->stObj) f = 1;
}

void InputSym_Display(InputSym_t* c, u8 type) {
  // Clears the symbol area as well, so a redrawn text needs the symbol part marked too, or the
  // table vanishes.
  if (c->stObj[INPUTSYM_TEXT_OBJ] != 0) {
    DrawFillBox(c->ClearPos, LK_SKIN_BACKGROUND, 0);
    DrawFillBox(c->SymbolboxPos, LK_SKIN_BACKGROUND, 0);
    kdxDisplayText(c->TextPos, &c->TextStyle, &c->DspData, 0, 0, LcdPattern == 0 ? 0xFFFF : 0x0000, 0);
  }
  if (c->stObj[INPUTSYM_CURSOR_OBJ] != 0) kdxDisplayCursor(c->TextPos, &c->Cursor, &c->TextStyle);
  if (c->stObj[INPUTSYM_SYMBOLBOX_OBJ] != 0 && p_SymKit != nullptr) {
    lk_GetIconInfo(ICON_SYMBOL_FRAME);
    lk4_8GraphicWindow(0, 2, 37, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, 0, 0);
    const u8 sel = p_SymKit->GetIndex();
    for (u8 i = 0; i < 9; ++i) {
      const s16 x = static_cast<s16>(SymStartPos[i].x + 2), y = static_cast<s16>(SymStartPos[i].y + 37);
      // The highlight goes first, since the fill would otherwise cover the symbol.
      if (i == sel) FillBoxColorInvalid(x, y, 20, 16, ListActiveColor);
      Text(x, y, 20, 16, 7, p_SymKit->GetSym(i), 0x1005);
    }
    const kdxScrollbar_t sb{KDX_SCROLLBAR_BAR_SYM, p_SymKit->GetSymCurPage(), p_SymKit->GetSymCurPage(),
                            p_SymKit->GetSymTotalPage(), 1};
    const Position_t sp{115, 46, 5, 54};
    DisplayScrollbar(&sp, &sb);
    const char* done = lk_get_sofk(SK_DONE);
    const char* back = lk_get_sofk(SK_BACK);
    Text(6, 111, 100, 16, 7, done, 0x91);
    Text(0, 111, 119, 16, 7, back, 0x191);
    if (gs_Editor.v_Editor != ED_BNX_IDX) {
      char n[8];
      std::snprintf(n, sizeof n, "%d", c->nbRemain);
      const u16 bw = back != nullptr ? static_cast<u16>(kreGetTextWidth(KRE_FONTSIZE_16, 0,
                                                                           reinterpret_cast<const u8*>(back), 0, 0))
                                     : 0;
      // Ends 20 pixels before the space the back label needs: a label 30 wide leaves 119 - 30 - 20
      // = 69. A missing label counts as width 0.
      Text(0, 113, static_cast<s16>(119 - bw - 20), 12, 1, n, 0x191);
    } else if (type == 0) {
      DisplayTitle(9, 566, 0, 0);
    }
  }
  // From here on, only parts marked again are redrawn.
  for (u8& f : c->stObj) f = 0;
}

void InputSym_Destroy(InputSym_t* c) {
  // Must precede the wipe, which loses the pointer to the text.
  kcp_ReleaseTextObj(&c->DspData);
  *c = InputSym_t{};
}
