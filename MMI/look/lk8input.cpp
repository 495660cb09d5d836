// The editor display: input box layout, dial fonts, cursor cells and blink,
// line moves, redraw by flags, and the editor messages that drive it.
#include "lk8input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bnx.h"  // the messaging destination's soft keys
#include "kdx.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "lk8orgscr.h"
#include "rtke.h"
#include "trace.h"

namespace {
// Both stay null until lk_SetEditorCursorAccess is called. kcp_CursorMove tests each one: without
// the getter it starts from the index in the box, and without the setter the new position is kept
// in the box alone.
t_lk_GetCursorPos p_GetCursorPos;
t_lk_SetCursorPos p_SetCursorPos;

enum : u16 { SCREEN_W = 128, SCREEN_H = 128 };
// DIAL_FORMAT is compared with the high four bits of v_Format. The low four bits are a separate
// value that kcp_MakeInputBoxTextObj hands to kcp_ChangeDisplayData.
enum : u8 { DIAL_FORMAT = 1, ED_VM_PHONE_NUMBER = 33, ED_PHONE_LOCK = 9, ED_SS_PWD = 11, ED_DATE = 18,
            ED_MANUAL_TIME = 19, ED_ADDWORD = 27, ED_SMS_PHONE_NUMBER = 31, ED_CALL_PHONE_NUMBER = 34,
            ED_CALCULATOR = 45, ED_CONVERSION = 46, ED_ORGANIZER_TIMER = 63 };
enum : u8 { SG_SOFTKEYS = 8 };
enum : u16 { SK_CALLNUM_EMPTY = 89, SK_CALLNUM_LEFT = 83, SK_CALLNUM_RIGHT = 84 };
enum : u16 { EDIT_STATE_CNF = 0x3721, MODE_CHANGE_IND = 0x379B, MODE_CHANGE_TYPE = 12 };

bool DialFont(u8 fs) {
  return fs == KRE_FONTSIZE_DIAL_SMALL || fs == KRE_FONTSIZE_DIAL_MEDIUM || fs == KRE_FONTSIZE_DIAL_LARGE;
}
// A zero count is answered here because KeyWidth passes a count of 0 to the same call to measure a
// whole label, so an empty piece of text must not reach it.
u16 Width(const kdxTextStyle_t* st, const char* s, u16 n) {
  if (n == 0) return 0;
  return static_cast<u16>(kreGetTextWidth(st->fontsize, st->fontstyle, reinterpret_cast<const u8*>(s), 0, n));
}
// Bytes of the character at s (1 for a broken sequence).
u16 CharBytes(const char* s) {
  u8 n = 1;
  kreGetFontWidth(KRE_FONTSIZE_16, 0, s, &n);
  // The result is at least 1, since AtPixel and the character count in kcp_CursorMove step by it
  // and would not end on a zero step.
  return n != 0 ? n : 1;
}
// Start of the character that ends just before byte i.
u16 PrevChar(const char* s, u16 i) {
  if (i == 0) return 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are stepped over. In a string of "a" and a
  // two-byte character, i = 3 goes to 2, a continuation byte, and then to 1, where the character
  // starts.
  --i;
  while (i > 0 && (static_cast<u8>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}
// Pixels left free before a line of width lw. With an area 124 wide and a line of 60, centring
// gives 64 / 2 - 1 = 31 and right alignment gives 63. A line that fills the area starts at its
// left edge whatever the alignment.
u16 LineIndent(kdxArea_t area, const kdxTextStyle_t* st, u16 lw) {
  if (lw >= area.w) return 0;
  switch (st->align & KDX_ALIGN_HMASK) {
    case KDX_ALIGN_CENTER: return static_cast<u16>((area.w - lw) / 2 - 1);
    case KDX_ALIGN_RIGHT: return static_cast<u16>(area.w - lw - 1);
    default: return 0;
  }
}
u16 Len(const char* s) { return s != nullptr ? static_cast<u16>(strnlen(s, 0xFFFF)) : 0; }

// Takes d from the height of each rectangle in use; a height of 0 marks an unused one and stays 0.
// A negative d gives the height back, so each shrink must be paired with a call for
// -LK_CHINESE_STRIP or the box loses height at every redraw.
void ShrinkChinese(InputBox_t* b, s16 d) {
  for (Position_t* p : {&b->ClearPos, &b->TotalPos, &b->TextPos, &b->ScrollbarPos, &b->CursorPos})
    if (p->h != 0) p->h = static_cast<u16>(p->h - d);
}
bool Chinese(const InputBox_t* b) { return b->T9Mode >= 5 && b->T9Mode <= 7; }
}  // namespace

void lk_SetEditorCursorAccess(t_lk_GetCursorPos pp_Get, t_lk_SetCursorPos pp_Set) {
  p_GetCursorPos = pp_Get, p_SetCursorPos = pp_Set;
}

// Picks the dial font by length, less one for the space that ends the display copy: up to 8
// characters large, 9 to 18 medium, 19 and more small. The horizontal text position goes with the
// font, while y and height stay as laid out.
void lk_ChangeVariousDialFont(InputBox_t* InputBox, const char* pp_Str) {
  const u16 len = Len(pp_Str);
  const u16 n = len > 0 ? static_cast<u16>(len - 1) : 0;
  kdxTextStyle_t& st = InputBox->TextStyle;
  Position_t& p = InputBox->TextPos;
  // The vertical bits alone are replaced here, so the horizontal alignment passes through for
  // numbers of up to 32 characters.
  st.align = static_cast<u16>((st.align & ~(KDX_ALIGN_VMASK)) | KDX_ALIGN_TOP);
  st.Weight = KDX_TEXTWEIGHT_TOP;
  if (n < 9) {
    st.fontsize = KRE_FONTSIZE_DIAL_LARGE, p.x = 2, p.w = 124;
  } else if (n <= 18) {
    st.fontsize = KRE_FONTSIZE_DIAL_MEDIUM, p.x = 1, p.w = 126;
  } else {
    st.fontsize = KRE_FONTSIZE_DIAL_SMALL, p.x = 4, p.w = 120;
    // From 33 characters on the weight moves to the bottom and the whole alignment value is
    // replaced, the horizontal part becoming right-aligned.
    if (n > 32) {
      st.Weight = KDX_TEXTWEIGHT_BOTTOM;
      st.align = static_cast<u16>(KDX_ALIGN_TOP | KDX_ALIGN_RIGHT);
    }
  }
}

// Rebuilds the display copy and its lines from v_EditedString. It works from TextPos as it stands,
// so a caller in a Chinese mode has to shrink the box first. The start line and the cursor area
// are left to the caller, which must work them out again afterwards.
void kcp_MakeInputBoxTextObj(InputBox_t* pCom, t_editor* editor) {
  kcp_ReleaseTextObj(&pCom->DspData);
  // Cleared after the release so that an early return below leaves a null text, which
  // kdxGetTextCursorPos and kcp_CursorMove both test for, and not a pointer to freed memory.
  pCom->DspData.textinfo.data = nullptr;
  const char* src = editor->v_EditedString;
  const u16 len = static_cast<u16>(strnlen(src, LK_EDITED_STRING - 1));
  if (lk2_EditorHidesText(editor->v_Editor)) {
    // Stars; only the letter a multi-tap key is still choosing (the editor's
    // character cursor) shows as typed.
    const bool vl_Pending = pCom->cursor.style == KDX_CURSORSTYLE_CHAR && pCom->cursor.index > 0;
    kcp_MakeAbcPasswordFormat(&pCom->DspData, src, len, vl_Pending ? pCom->cursor.index : 0);
    if (pCom->DspData.textinfo.data == nullptr) return;
  } else {
    char* d = nullptr;
    if (!kcp_ChangeDisplayData(&d, src, len, static_cast<u8>(editor->v_Format & 0x0F))) return;
    pCom->DspData.textinfo.data = d;
  }
  gv_kdxEditorFormat = editor->v_Format;
  // The font has to be chosen before kcp_MakeTextObj, because it changes the TextPos and TextStyle
  // that the lines are made from.
  if ((editor->v_Format >> 4) == DIAL_FORMAT) lk_ChangeVariousDialFont(pCom, pCom->DspData.textinfo.data);
  kcp_MakeTextObj(pCom->TextPos, &pCom->TextStyle, &pCom->DspData);
  pCom->Scrollbar.Type = editor->v_ExtInfo.ScrollType;
  kcp_SetScrollbarWithText(&pCom->DspData, &pCom->Scrollbar);
}

// Lays out the box from the editor's display record, builds the text, then places the cursor in
// it. The steps depend on each other: rectangles before text, text before start line, start line
// before cursor area.
void lk_InitInputBox(InputBox_t* InputBox, t_editor* editor) {
  InputBox_t& b = *InputBox;
  const t_editor_ext_info& x = editor->v_ExtInfo;
  const u16 m = x.FrameStyle == KCP_FRAMESTYLE_BOX ? 2 : 0;
  b.FrameStyle = x.FrameStyle;
  b.ClearPos = x.ClearPos, b.TotalPos = x.TotalPos;
  const Position_t& t = b.TotalPos;
  u16 sw = 0;
  // A box frame takes a margin m of 2 on each side, and the bar is 4 wide inside it. For a total
  // of x 0, y 21, 128 by 90 the bar lies at x 122, y 23, height 86, and the text gets x 2 and
  // width 128 - 4 - 4 = 120.
  if (x.ScrollType == KDX_SCROLLBAR_BAR) {
    b.ScrollbarPos = Position_t{static_cast<u16>(t.x + t.w - (m + 4)), static_cast<u16>(t.y + m), 4,
                                static_cast<u16>(t.h - 2 * m)};
    sw = 4;
  } else {
    b.ScrollbarPos = Position_t{};
  }
  b.TextPos = Position_t{static_cast<u16>(t.x + m), static_cast<u16>(t.y + m), static_cast<u16>(t.w - sw - 2 * m),
                         static_cast<u16>(t.h - 2 * m)};
  b.TextStyle = x.TextStyle;
  const bool zh = Chinese(&b);
  // The text is broken and the cursor placed for the reduced height. The full height is put back
  // below because InputBox_Display shrinks the box again by itself.
  if (zh) ShrinkChinese(&b, LK_CHINESE_STRIP);
  kcp_MakeInputBoxTextObj(&b, editor);
  // The end of the composition, not just the cursor, is what the start line is chosen for. As this
  // can change the start line, the scrollbar set while the text was built is set once more.
  kdxGetDisplayStartLine(&b.DspData, static_cast<u16>(b.cursor.index + b.cursor.complength));
  kcp_SetScrollbarWithText(&b.DspData, &b.Scrollbar);
  // 255 in CursorType means that the box has no cursor type of its own and takes the one of the
  // editor's display record.
  b.cursor.style = b.CursorType != 255 ? b.CursorType : x.CursorType;
  b.cursor.wordlength = b.WordLength;
  b.cursor.state = KDX_CURSORSTATE_SHOW;
  kdxGetTextCursorPos(b.TextPos, &b.TextStyle, &b.DspData, &b.cursor);
  if (zh) ShrinkChinese(&b, -LK_CHINESE_STRIP);
  for (u8& f : b.stObj) f = 1;
  // The state set to SHOW above becomes HIDE here for a bar cursor, so that the first drawing of
  // it counts as making it visible.
  if (b.cursor.style == KDX_CURSORSTYLE_BAR) kcp_MakeCursorObjWithTimer(&b.cursor);
}

// Works out the cursor rectangle within one line. str, length and index belong to that line, while
// Cursor->index still counts from the start of the whole text. Nothing is drawn.
void kdxGetCursorPos(kdxArea_t area, const kdxTextStyle_t* Style, const char* str, u16 length, kdxCursor_t* Cursor,
                     u16 index, kdxArea_t* cursorto) {
  const u16 fh = kreGetFontHeight(Style->fontsize);
  const u16 lw = Width(Style, str, length);
  const u16 x0 = static_cast<u16>(area.x + LineIndent(area, Style, lw));
  *cursorto = kdxArea_t{x0, area.y, 1, fh};
  // The rectangle written above, one pixel wide at the indented start of the line, stands as the
  // answer for an empty line and for a style not handled below.
  if (str == nullptr || length == 0) return;
  if (index > length) index = length;
  switch (Cursor->style) {
    case KDX_CURSORSTYLE_BAR: {
      u16 x = static_cast<u16>(x0 + Width(Style, str, index));
      const u16 right = static_cast<u16>(area.x + area.w);
      // A bar past the right edge is pulled back to the last pixel of the area; the
      // ED_VM_PHONE_NUMBER editor lets it stand one pixel further, on the edge itself. The
      // ED_SS_INCALL shift of 2 comes after this limit and is not held by it.
      if (x >= right) x = gs_Editor.v_Editor == ED_VM_PHONE_NUMBER ? right : static_cast<u16>(right - 1);
      if (gs_Editor.v_Editor == ED_SS_INCALL) x = static_cast<u16>(x + 2);
      *cursorto = kdxArea_t{x, area.y, 1, fh};
      return;
    }
    case KDX_CURSORSTYLE_CHAR:
    case KDX_CURSORSTYLE_REVERSE: {
      if (index == 0) {
        if (Cursor->index != 0) return;
        *cursorto = kdxArea_t{x0, area.y, 1, fh};
        return;
      }
      // These styles cover the character before the index, not the one at it: with "abc" and index
      // 3 the box lies over "c".
      const u16 s = PrevChar(str, index);
      *cursorto = kdxArea_t{static_cast<u16>(x0 + Width(Style, str, s)), area.y,
                            Width(Style, str + s, static_cast<u16>(index - s)), fh};
      return;
    }
    case KDX_CURSORSTYLE_UNDERLINE: {
      // The underline covers the character at the index. At the end of the line there is none, and
      // the mark is one pixel wide.
      const u16 n = index < length ? CharBytes(str + index) : 0;
      *cursorto = kdxArea_t{static_cast<u16>(x0 + Width(Style, str, index)), area.y,
                            n != 0 ? Width(Style, str + index, n) : u16{1}, fh};
      return;
    }
    case KDX_CURSORSTYLE_WORD: {
      // A word that began on an earlier line is cut to the start of this line; its first part is
      // found through startarea.
      const u16 s = Cursor->wordlength <= index ? static_cast<u16>(index - Cursor->wordlength) : 0;
      *cursorto = kdxArea_t{static_cast<u16>(x0 + Width(Style, str, s)), area.y,
                            Width(Style, str + s, static_cast<u16>(index - s)), fh};
      return;
    }
    default: return;
  }
}

// Finds the visible line that holds the cursor index and leaves the rectangle in Cursor->area. If
// the index is on no visible line, or there is no text, area and startarea keep the top left
// corner of the box.
void kdxGetTextCursorPos(kdxArea_t area, const kdxTextStyle_t* Style, const kdxText_t* Text, kdxCursor_t* Cursor) {
  const u16 fh = kreGetFontHeight(Style->fontsize);
  Cursor->area = kdxArea_t{area.x, area.y, 1, fh};
  Cursor->startarea = Cursor->area;
  const kdxTextInfo_t& t = Text->textinfo;
  const kdxTextScrollInfo_t& s = Text->scrollinfo;
  if (t.data == nullptr || t.lines == nullptr || t.nb_lines == 0) return;
  const u16 n = s.lines_per_page < t.nb_lines ? s.lines_per_page : t.nb_lines;
  const u32 block = n == 0 ? fh : static_cast<u32>(n) * fh;
  u32 top = area.y;
  const u16 v = Style->align & KDX_ALIGN_VMASK;
  // Vertical alignment counts only when the visible lines leave room. Three lines of 16 in a
  // height of 86 leave 38, so the middle moves them down by 19 and the bottom by 38.
  if (block < area.h) {
    if (v == KDX_ALIGN_MIDDLE) top += (area.h - block) / 2;
    else if (v == KDX_ALIGN_BOTTOM) top += area.h - block;
  }
  const u16 ws = Cursor->wordlength <= Cursor->index ? static_cast<u16>(Cursor->index - Cursor->wordlength) : 0;
  for (u32 l = s.dsp_line; l < t.nb_lines && l < static_cast<u32>(s.dsp_line) + n; ++l) {
    const kdxTextLineInfo_t& li = t.lines[l];
    kdxArea_t a{area.x, static_cast<u16>(top + (l - s.dsp_line) * fh), area.w, fh};
    // Both ends of a line match, so an index on a boundary is computed twice and the later visible
    // line wins. With lines at 0 to 10 and 10 to 15, index 10 ends up at the start of the second.
    if (li.offset <= Cursor->index && Cursor->index <= li.offset + li.length)
      kdxGetCursorPos(a, Style, t.data + li.offset, li.length, Cursor, static_cast<u16>(Cursor->index - li.offset),
                      &Cursor->area);
    if (Cursor->style == KDX_CURSORSTYLE_WORD && li.offset <= ws && ws <= li.offset + li.length) {
      // The start of the word is measured as a bar on a copy of the cursor, which gives its left
      // edge without touching the real style or area.
      kdxCursor_t c = *Cursor;
      c.style = KDX_CURSORSTYLE_BAR;
      kdxGetCursorPos(a, Style, t.data + li.offset, li.length, &c, static_cast<u16>(ws - li.offset), &Cursor->startarea);
    }
  }
}

namespace {
// Inverts a box clipped to the screen's width, so x = -3 with w = 10 becomes x = 0 with w = 7.
// Drawing the same box twice restores the pixels, and the cursor is hidden that way. Rows are not
// clipped.
void Invert(s32 x, s32 y, s32 w, s32 h) {
  if (x < 0) w += x, x = 0;
  if (x + w > SCREEN_W) w = SCREEN_W - x;
  if (w <= 0 || h <= 0) return;
  DrawFillBox(Position_t{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w), static_cast<u16>(h)}, 0, 3);
}
void DrawCursorBox(const kdxCursor_t* c, const kdxTextStyle_t* st) {
  const kdxArea_t& a = c->area;
  switch (c->style) {
    case KDX_CURSORSTYLE_BAR: {
      // A wide area puts the bar at its right edge. The bar is then held between column 1 and
      // column 126, or 127 for the huge font.
      s32 x = a.w > 1 ? a.x + a.w - 1 : a.x;
      if (x == 0) x = 1;
      const s32 xmax = st->fontsize == KRE_FONTSIZE_HUGE ? 127 : 126;
      if (x > xmax) x = xmax;
      // In the dial fonts the bar is two pixels shorter at the top and at the bottom.
      if (DialFont(st->fontsize)) Invert(x, a.y + 2, 1, a.h - 4);
      else Invert(x, a.y, 1, a.h);
      return;
    }
    case KDX_CURSORSTYLE_UNDERLINE: Invert(a.x, a.y + a.h - 2, a.w, 2); return;
    case KDX_CURSORSTYLE_CHAR:
    case KDX_CURSORSTYLE_REVERSE: Invert(a.x, a.y, a.w != 0 ? a.w : 1, a.h); return;
    case KDX_CURSORSTYLE_WORD: {
      const kdxArea_t& s = c->startarea;
      if (s.y == a.y) {
        Invert(s.x, s.y, a.x + a.w - s.x, a.h);
        return;
      }
      // A word over several lines is inverted in three parts: from its start to the right screen
      // edge, full rows between, then the last row up to the cursor. With a start at y 20, the
      // cursor at y 52 and a height of 16, one full row at y 36 lies between.
      Invert(s.x, s.y, SCREEN_W - s.x, s.h);
      for (s32 y = s.y + s.h; y < a.y; y += s.h) Invert(0, y, SCREEN_W, s.h);
      Invert(0, a.y, a.x + a.w, a.h);
      return;
    }
    default: return;
  }
}
}  // namespace

// Starts the blink without drawing. The state is set to HIDE, so the next kdxDisplayCursor call
// that draws the cursor records it as shown.
void kcp_MakeCursorObjWithTimer(kdxCursor_t* cursor) {
  RtkStopTimer(LK_CURSOR_TIMER);
  RtkStartTimer(LK_CURSOR_TIMER, LK_MMI_TASK, LK_CURSOR_TICKS, 0, 1);
  cursor->state = KDX_CURSORSTATE_HIDE;
}

// Draws by inverting, with cursor->state recording whether the box is on the screen at the moment.
// Whoever repaints the text below it must therefore set the state to HIDE, or the next call takes
// the cursor away from where it is not.
void kdxDisplayCursor(Position_t, kdxCursor_t* cursor, const kdxTextStyle_t* TextStyle) {
  RtkStopTimer(LK_CURSOR_TIMER);
  if (cursor->state == KDX_CURSORSTATE_OFF) return;
  switch (cursor->style) {
    case KDX_CURSORSTYLE_BAR:
    case KDX_CURSORSTYLE_UNDERLINE:
      if (cursor->Op == KDX_CURSOROP_HIDE) {
        // Hiding inverts only a cursor that is now shown; doing it to a hidden one would make it
        // appear.
        if (cursor->state == KDX_CURSORSTATE_SHOW) DrawCursorBox(cursor, TextStyle), cursor->state = KDX_CURSORSTATE_HIDE;
        return;
      }
      DrawCursorBox(cursor, TextStyle);
      cursor->state = cursor->state == KDX_CURSORSTATE_SHOW ? KDX_CURSORSTATE_HIDE : KDX_CURSORSTATE_SHOW;
      // The timer was stopped on entry and is started again for each blink step. The hide branch
      // and the other styles return without it, which ends the blinking.
      RtkStartTimer(LK_CURSOR_TIMER, LK_MMI_TASK, LK_CURSOR_TICKS, 0, 1);
      return;
    case KDX_CURSORSTYLE_CHAR:
      DrawCursorBox(cursor, TextStyle);
      cursor->state = cursor->state == KDX_CURSORSTATE_SHOW ? KDX_CURSORSTATE_HIDE : KDX_CURSORSTATE_SHOW;
      return;
    case KDX_CURSORSTYLE_WORD:
    // No state is kept for these two styles, so a second call over unchanged text would undo the
    // first.
    case KDX_CURSORSTYLE_REVERSE: DrawCursorBox(cursor, TextStyle); return;
    default: return;
  }
}

namespace {
// Line of a byte position (a boundary counts for the later line).
u16 LineOf(const kdxTextInfo_t& t, u16 pos) {
  u16 l = 0;
  for (u16 i = 0; i < t.nb_lines; ++i)
    if (t.lines[i].offset <= pos) l = i;
  return l;
}
// The boundary on line l nearest to pixel offset px (a character taken when
// more than half of it lies left of px).
u16 AtPixel(const kdxTextInfo_t& t, const kdxTextStyle_t* st, u16 l, u16 px) {
  const kdxTextLineInfo_t& li = t.lines[l];
  u16 at = li.offset, x = 0;
  const u16 end = static_cast<u16>(li.offset + li.length);
  while (at < end) {
    const u16 n = CharBytes(t.data + at);
    const u16 w = Width(st, t.data + at, n);
    // A character 9 wide at the line's start is passed from px = 5 on, one 8 wide from px = 4 on.
    // When the whole line lies left of px the loop runs out and the line's end is returned.
    if (x + w / 2 + (w & 1) > px && !(2 * (px - x) > w)) break;
    x = static_cast<u16>(x + w), at = static_cast<u16>(at + n);
  }
  return at;
}
}  // namespace

// Moves the cursor one line up or down, keeping its pixel column. Returns 1 when it moved and 0
// when not, with nothing changed in that case. The lines and the cursor area are not redone here;
// lk_DisplayEditor does that after a 1.
u8 kcp_CursorMove(InputBox_t* pCom, u8 Event) {
  if (Event != LK_CURSOR_EVENT_UP && Event != LK_CURSOR_EVENT_DOWN) return 0;
  const kdxTextInfo_t& t = pCom->DspData.textinfo;
  if (t.data == nullptr || t.lines == nullptr || t.nb_lines == 0) return 0;
  const u16 len = Len(t.data);
  // The display copy ends in a space that is no character of the string.
  const u16 last = len > 0 ? static_cast<u16>(len - 1) : 0;
  u16 pos = p_GetCursorPos != nullptr ? p_GetCursorPos() : pCom->cursor.index;
  if (pos > last) pos = last;
  const u16 l = LineOf(t, pos);
  const u16 px = Width(&pCom->TextStyle, t.data + t.lines[l].offset, static_cast<u16>(pos - t.lines[l].offset));
  u16 np = pos;
  if (Event == LK_CURSOR_EVENT_UP) {
    // Up on the first line goes to the start of the text, and down on the last line goes to its
    // end.
    np = l > 0 ? AtPixel(t, &pCom->TextStyle, static_cast<u16>(l - 1), px) : t.lines[0].offset;
  } else {
    np = l + 1 < t.nb_lines ? AtPixel(t, &pCom->TextStyle, static_cast<u16>(l + 1), px) : last;
  }
  if (np > last) np = last;
  if (np == pos) return 0;
  pCom->cursor.index = np;
  if (p_SetCursorPos != nullptr) {
    // The setter takes the position both in bytes and in characters. With a two-byte character
    // after "a", byte 3 is character 2.
    u16 chars = 0;
    for (u16 i = 0; i < np; i = static_cast<u16>(i + CharBytes(t.data + i))) ++chars;
    p_SetCursorPos(np, chars);
  }
  return 1;
}

// Draws the parts whose flag in stObj is set and clears the flags at the end, so a caller has to
// set them again before each redraw. The cursor comes after the text because it inverts what is
// already there.
void InputBox_Display(InputBox_t* InputBox) {
  InputBox_t& b = *InputBox;
  const bool zh = Chinese(&b);
  if (zh) ShrinkChinese(&b, LK_CHINESE_STRIP);
  if (b.stObj[INPUTBOX_TEXT_OBJ] != 0) {
    DrawFillBox(b.ClearPos, LK_SKIN_BACKGROUND, 0);
    kdxDisplayText(b.TextPos, &b.TextStyle, &b.DspData, 0, 0, LcdPattern == 0 ? 0xFFFF : 0x0000, 0);
    // The fill has wiped the cursor from the screen, so the state must say hidden before
    // kdxDisplayCursor toggles it. A cursor that is off stays off.
    b.cursor.state = b.cursor.state == KDX_CURSORSTATE_OFF ? KDX_CURSORSTATE_OFF : KDX_CURSORSTATE_HIDE;
  }
  if (b.stObj[INPUTBOX_SCROLLBAR_OBJ] != 0 && b.Scrollbar.Type != KDX_SCROLLBAR_NONE && b.ScrollbarPos.w != 0)
    DisplayScrollbar(&b.ScrollbarPos, &b.Scrollbar);
  if (b.stObj[INPUTBOX_CURSOR_OBJ] != 0) kdxDisplayCursor(b.TextPos, &b.cursor, &b.TextStyle);
  if (zh) {
    // White whatever the skin (0xFFFF in DrawFillBox is the skin's background).
    if (b.FrameStyle != KCP_FRAMESTYLE_NONE) lk4_20DrawFillBox(Position_t{2, 65, 124, 44}, 0xFFFF, 0, 0);
    else lk4_20DrawFillBox(Position_t{0, 65, 128, 46}, 0xFFFF, 0, 0);
    DrawChineseCharacterMap();
  }
  if (b.stObj[INPUTBOX_FRAME_OBJ] != 0 && b.FrameStyle != KCP_FRAMESTYLE_NONE) DspFrame(b.TotalPos, b.FrameStyle);
  if (zh) ShrinkChinese(&b, -LK_CHINESE_STRIP);
  for (u8& f : b.stObj) f = 0;
}

// Gives the rows the box can touch, the bottom one exclusive. Rectangles without width or height
// are passed over; if none is left, both results are 128, an empty range.
void InputBox_Rows(const InputBox_t* InputBox, s16* pp_Top, s16* pp_Bottom) {
  const InputBox_t& b = *InputBox;
  s32 top = SCREEN_H, bottom = 0;
  auto Take = [&](const Position_t& p) {
    if (p.w == 0 || p.h == 0) return;
    top = std::min<s32>(top, p.y);
    bottom = std::max<s32>(bottom, p.y + p.h);
  };
  for (const Position_t* p : {&b.ClearPos, &b.TotalPos, &b.TextPos, &b.ScrollbarPos, &b.cursor.area,
                              &b.cursor.startarea})
    Take(*p);
  // The Chinese strip's character map below the box (InputBox_Display).
  if (Chinese(&b)) Take(Position_t{0, 65, SCREEN_W, 46});
  *pp_Top = static_cast<s16>(std::min<s32>(top, SCREEN_H));
  *pp_Bottom = static_cast<s16>(std::max<s32>(std::min<s32>(bottom, SCREEN_H), *pp_Top));
}

// The text is released before the record is cleared, since its pointers are lost then. The timer
// is stopped so that it does not go on blinking for an emptied box.
void InputBox_Destroy(InputBox_t* InputBox) {
  kcp_ReleaseTextObj(&InputBox->DspData);
  RtkStopTimer(LK_CURSOR_TIMER);
  *InputBox = InputBox_t{};
}

namespace {
// The echo's fields: cursor position, cursor type, word and composition
// lengths, input length, remaining count, the edited string.
enum : u16 { ECHO_CURSOR = 12, ECHO_CURSOR_TYPE = 14, ECHO_WORD = 15, ECHO_COMP = 16, ECHO_INPUT = 20,
             ECHO_REMAIN = 22, ECHO_STRING = 32, ECHO_APPI = 0x370B };
enum : u8 { ED_DIAL_PREP = 12 };
// Copying the bytes avoids an unaligned read; the value is taken in the processor's own byte
// order.
u16 Le16(const u8* p) {
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}
}  // namespace

// Checks the whole message before writing, so a false return leaves the editor record as it was.
bool lk_TakeEditorEcho(const u8* pp_Msg, u16 vp_Len) {
  if (pp_Msg == nullptr || vp_Len < ECHO_STRING) return false;
  // A message of 40 bytes leaves room for 8, so its string can have at most 7 characters before
  // the terminator.
  const u16 room = static_cast<u16>(vp_Len - ECHO_STRING);
  const u16 n = static_cast<u16>(strnlen(reinterpret_cast<const char*>(pp_Msg + ECHO_STRING),
                                         room < LK_EDITED_STRING ? room : u16{LK_EDITED_STRING}));
  // A string that does not end within the message or the record is refused.
  if (n == room || n >= LK_EDITED_STRING) return false;
  std::memcpy(gs_Editor.v_EditedString, pp_Msg + ECHO_STRING, n);
  gs_Editor.v_EditedString[n] = 0;
  InputBox_t& b = gs_Editor.s_InputBox;
  const u16 cur = Le16(pp_Msg + ECHO_CURSOR);
  // The cursor is held to the end of the string, because the layout code uses it as a byte
  // position in the text.
  b.cursor.index = cur <= n ? cur : n;
  b.cursor.wordlength = pp_Msg[ECHO_WORD];
  b.cursor.complength = pp_Msg[ECHO_COMP];
  b.WordLength = pp_Msg[ECHO_WORD];
  // A cursor type of 0 keeps the style the box already has.
  if (pp_Msg[ECHO_CURSOR_TYPE] != 0) b.cursor.style = pp_Msg[ECHO_CURSOR_TYPE];
  gs_Editor.v_InputLength = Le16(pp_Msg + ECHO_INPUT);
  gs_Editor.v_nbRemain = static_cast<s16>(Le16(pp_Msg + ECHO_REMAIN));
  return true;
}

namespace {
// The call-number editor's soft keys: one key while empty, else two.
void CallNumberSoftkeys() {
  if (gs_Editor.v_EditedString[0] == 0) SoftkeyDisplayInvalid(SG_SOFTKEYS, SK_CALLNUM_EMPTY, 0);
  else SoftkeyDisplayInvalid(SG_SOFTKEYS, SK_CALLNUM_LEFT, SK_CALLNUM_RIGHT);
}
}  // namespace

// Handles the messages by kind, in this order: an echo with new text, timers, a mode change, the
// start and state confirmations, then the key information that moves the cursor between lines.
// Each branch ends with a return, and a message that fits none changes nothing.
void lk_DisplayEditor(const t_mes* p_message) {
  InputBox_t& b = gs_Editor.s_InputBox;
  if (!p_message->v_IsTimer && p_message->v_OperationType == ECHO_APPI && p_message->v_Inparam != 0) {
    const auto* m = static_cast<const t_MsgHeader*>(rtk_U32ToPtr(p_message->v_Inparam));
    if (!lk_TakeEditorEcho(reinterpret_cast<const u8*>(m), m->v_Length)) return;
    // The Chinese modes' text lies above the candidate strip, as laid out.
    const bool zh = Chinese(&b);
    if (zh) ShrinkChinese(&b, LK_CHINESE_STRIP);
    kcp_MakeInputBoxTextObj(&b, &gs_Editor);
    kdxGetDisplayStartLine(&b.DspData, static_cast<u16>(b.cursor.index + b.cursor.complength));
    kcp_SetScrollbarWithText(&b.DspData, &b.Scrollbar);
    // The text is about to be painted afresh, so the old cursor counts as gone before the new area
    // is worked out.
    b.cursor.state = KDX_CURSORSTATE_HIDE;
    kdxGetTextCursorPos(b.TextPos, &b.TextStyle, &b.DspData, &b.cursor);
    if (zh) ShrinkChinese(&b, -LK_CHINESE_STRIP);
    for (u8& f : b.stObj) f = 1;
    if (gs_Editor.v_Editor == ED_DIAL_PREP || gs_Editor.v_Editor == ED_SCRATCHPAD_1)
      DrawFillBox(Position_t{0, 21, 128, 90}, LK_SKIN_BACKGROUND, 0);
    if (gs_Editor.v_Editor == ED_PBSEARCH) {
      DisplayInputField(0);
    } else if (gs_Editor.v_Editor == ED_ADDWORD) {
      DisplayPopupInput(0, 0);
    } else if (gs_Editor.v_Editor == ED_SMS_PHONE_NUMBER) {
      // The number typed with its cursor, then the destination's soft keys.
      InputBox_Display(&b);
      Brenix_Display_Softkey_in_SmsDestination();
      lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
    } else {
      if (gs_Editor.v_Editor == ED_CALL_PHONE_NUMBER) CallNumberSoftkeys();
      InputBox_Display(&b);
      if (gs_Editor.v_Editor == ED_CALCULATOR) lk_CalculatorRedraw();
      if (gs_Editor.v_Editor == ED_CONVERSION) DisplayConversion(nullptr, nullptr);
      lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
    }
    if (b.cursor.style == KDX_CURSORSTYLE_BAR && b.cursor.Op == KDX_CURSOROP_SHOW) kcp_MakeCursorObjWithTimer(&b.cursor);
    return;
  }
  if (p_message->v_IsTimer) {
    if (p_message->v_TimerID != LK_CURSOR_TIMER) return;
    // In the messaging editor the cursor blinks in symbol mode alone; in its other modes a tick
    // just ends the timer.
    if (gs_Editor.v_Editor == ED_BNX && b.T9Mode != INPUT_SYMBOL_MODE) {
      RtkStopTimer(LK_CURSOR_TIMER);
      return;
    }
    // Both the text box and the symbol input get their cursor flag, and part 2 asks for a redraw
    // of the cursor alone.
    b.stObj[INPUTBOX_CURSOR_OBJ] = 1;
    gs_SymInput.stObj[INPUTSYM_CURSOR_OBJ] = 1;
    if (gs_Editor.v_Editor == ED_PBSEARCH) DisplayInputField(2);
    else DisplayInput(2);
    return;
  }
  const u8 e = gs_Editor.v_Editor;
  if (p_message->v_OperationType == MODE_CHANGE_IND) {
    // The part to redraw is the change type: 0 all, 1 the text, 2 the cursor.
    u8 vl_Part = 0;
    if (p_message->v_Inparam != 0) {
      const auto* m = static_cast<const t_MsgHeader*>(rtk_U32ToPtr(p_message->v_Inparam));
      // The type byte is read only if the message is long enough to hold it. Without it, or with a
      // value above 2, everything is redrawn.
      if (m->v_Length > MODE_CHANGE_TYPE) vl_Part = reinterpret_cast<const u8*>(m)[MODE_CHANGE_TYPE];
    }
    if (vl_Part > 2) vl_Part = 0;
    if (e == ED_BNX) {
      // For the messaging editor the pending flags of the box are dropped, and a text-only change
      // is widened to a full redraw.
      for (u8& f : b.stObj) f = 0;
      if (vl_Part != 2) vl_Part = 0;
    }
    DisplayInput(vl_Part);
    return;
  }
  if (p_message->v_OperationType == APPI_EDP_INIT_EDITOR_CNF || p_message->v_OperationType == EDIT_STATE_CNF) {
    if (e <= 3 || e == ED_PHONE_LOCK || e == ED_SS_PWD) {
      // The flags are set by hand because the last InputBox_Display cleared them; without this the
      // call would draw nothing.
      for (u8& f : b.stObj) f = 1;
      InputBox_Display(&b);
      lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
    } else if (e == ED_PBSEARCH) {
      for (u8& f : b.stObj) f = 1;
      DisplayInputField(0);
    } else if (e == ED_ADDWORD) {
      DisplayPopupInput(0, 0);
    } else if (e == ED_SMS_PHONE_NUMBER) {
      for (u8& f : b.stObj) f = 1;
      InputBox_Display(&b);
      Brenix_Display_Softkey_in_SmsDestination();
      lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
    } else if (e == ED_DATE) {
      DisplayDateTimeInput(gs_Editor.v_EditedString, 0, 0);
    } else if (e == ED_MANUAL_TIME || e == ED_ORGANIZER_TIMER) {
      DisplayDateTimeInput(gs_Editor.v_EditedString, 1, 0);
    } else {
      for (u8& f : b.stObj) f = 1;
      DisplayInput(0);
      if (e == ED_CALL_PHONE_NUMBER) CallNumberSoftkeys();
      // The calculator: its result line starts at "Answer".
      if (e == ED_CALCULATOR && p_message->v_OperationType == APPI_EDP_INIT_EDITOR_CNF) lk_CalculatorResetResult();
      else if (e == ED_CALCULATOR) lk_CalculatorRedraw();
      else if (e == ED_CONVERSION) DisplayConversion(nullptr, nullptr);
    }
    return;
  }
  if (p_message->v_OperationType == APPI_EDP_KEY_INFO_IND) {
    if (e == ED_PBSEARCH) return;
    if (e == ED_DATE || e == ED_MANUAL_TIME || e == ED_ORGANIZER_TIMER) {
      generate_key_tone(80);
      return;
    }
    // Tone 80 answers a key that could not move the cursor, tone 56 one that did. kcp_CursorMove
    // has already stored the new index when it returns 1.
    if (kcp_CursorMove(&b, p_message->v_KeyInfo) == 0) {
      generate_key_tone(80);
      return;
    }
    // The first visible line is carried over the rebuild of the text, so that the view does not
    // jump. It is put back only if that line still exists, and is then adjusted to the new cursor.
    const u16 keep = b.DspData.scrollinfo.dsp_line;
    kcp_MakeInputBoxTextObj(&b, &gs_Editor);
    if (b.DspData.textinfo.nb_lines > keep) b.DspData.scrollinfo.dsp_line = keep;
    kdxGetDisplayStartLine(&b.DspData, b.cursor.index);
    kcp_SetScrollbarWithText(&b.DspData, &b.Scrollbar);
    RtkStopTimer(LK_CURSOR_TIMER);
    b.cursor.Op = KDX_CURSOROP_SHOW, b.cursor.state = KDX_CURSORSTATE_HIDE;
    kdxGetTextCursorPos(b.TextPos, &b.TextStyle, &b.DspData, &b.cursor);
    for (u8& f : b.stObj) f = 1;
    InputBox_Display(&b);
    if (e == ED_CALCULATOR) lk_CalculatorResetResult();
    lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
    generate_key_tone(56);
  }
}

// ---------------------------------------------------------------- editor record, stored editors

void lk_SetInputState(u8 state) { gs_Editor.v_EditorState = state; }
u8 lk_GetInputState() { return gs_Editor.v_EditorState; }
u8 lk_GetInpuFormat() { return gs_Editor.v_Format; }
u8 lk_GetEditorTypeIndex() { return gs_Editor.v_Editor; }
bool lk_GetGsEdtoeStarted() {
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "gs_Editor.v_Started:%d", int{gs_Editor.v_Started});
  return gs_Editor.v_Started;
}
u8 lk_GetTypeBnxContext() { return gs_StoreInputBuf[LK_INPUT_BNX].v_EditorCtx; }

namespace {
enum : u8 { TIMER_EDITOR = 0x16 };
// Ends an editor that was put aside. One kept in a context goes with that context; otherwise the
// editor is stopped directly. A record that is not started is left alone, so a second call does
// nothing.
void DestroyStored(u8 vp_Record, u8 vp_Editor) {
  t_UdbEditor& r = gs_StoreInputBuf[vp_Record];
  if (!r.v_Started) return;
  if (r.v_InCtx != 0) {
    lk6_ClearOneContext(1, r.v_EditorCtx);
  } else {
    // lk2_21_stop_editor takes no argument, so the stored editor's identity is put into gs_Editor
    // before it is called.
    gs_Editor.v_Editor = r.v_Editor;
    gs_Editor.v_EditorId = r.v_EditorId;
    gs_Editor.v_Started = r.v_Started;
    RtkStopTimer(lk_TimerId(TIMER_EDITOR));
    lk2_21_stop_editor();
    // The record is wiped only when it holds the expected editor type; in the other cases it is
    // just marked as not started.
    if (r.v_Editor == vp_Editor) r = t_UdbEditor{};
  }
  r.v_Started = false;
}
}  // namespace

void lk_DestroyBNXEditor() {
  if (IsTraceEnable())
    tra1_3trace(PROCESS_MMI, "lk_DestroyBNXEditor: v_Started=%d", int{gs_StoreInputBuf[LK_INPUT_BNX].v_Started});
  DestroyStored(LK_INPUT_BNX, ED_BNX);
}

void lk_DestroyNewMemoEditor() {
  if (IsTraceEnable())
    tra1_3trace(PROCESS_MMI, "lk_DestroyNEWMEMOEditor: v_Started=%d",
                int{gs_StoreInputBuf[LK_INPUT_MEMO].v_Started});
  DestroyStored(LK_INPUT_MEMO, ED_NEWMEMO);
}

// ---------------------------------------------------------------- soft-key bar

const char* (*gp_T9ModuleName)();

namespace {
enum : u8 { EDP_T9_MODE = 18, EDP_T9_ABC_MODE = 19, EDP_T9_ONLYABC_MODE = 20, EDP_T9_BRENIX = 21,
            EDP_T9_PHONENUM_MODE = 22, EDP_T9_MMS_NUM_MODE = 23, EDP_T9_DIGIT_MODE = 24 };
enum : u8 { ED_STK_NUMBER = 37, ED_USER_PASSWORD = 54, ED_MMS_RECIPIENTS_ABC = 60 };
enum : u16 { SK_BACK = 14, SK_DONE = 23, SK_SEND = 34, SK_BNX = 48, SK_NO_RECIPIENT = 157, SK_SHORT_LABEL = 152 };
constexpr u16 a_ExitLabels[] = {11, 18, 26, 31, 36, 44, 55, 68, 73, 78, 84, 96, 103, 113, 115, 128, 146};
constexpr u8 SK_LABEL = 48;

bool Predictive(u8 mode) {
  return mode == EDP_T9_MODE || mode == EDP_T9_ABC_MODE || mode == EDP_T9_ONLYABC_MODE || mode == EDP_T9_BRENIX ||
         mode == EDP_T9_MMS_NUM_MODE;
}
// Gives an empty string for id 0 or an unknown label, so that callers can measure and draw the
// result without a test.
const char* Sofk(u16 id) {
  const char* p = id != 0 ? lk_get_sofk(id) : nullptr;
  return p != nullptr ? p : "";
}
u16 KeyWidth(const char* s) {
  return static_cast<u16>(kreGetTextWidth(KRE_FONTSIZE_16, 0, reinterpret_cast<const u8*>(s), 0, 0));
}
void Icon(u16 icon, s16 x, s16 y) {
  if (icon == 0 || icon >= NB_ICON_INDEX) return;
  // lk_GetIconInfo fills the globals that the next call draws from, so the two must stay together.
  lk_GetIconInfo(icon);
  lk4_8GraphicWindow(0, x, y, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, 0, 0);
}
void Text(s16 x, s16 y, s16 w, s16 h, u8 font, const char* s, u16 fmt) {
  // A width of 0 or less is dropped here, which lets the callers pass computed widths unchecked.
  if (s == nullptr || s[0] == 0 || w <= 0) return;
  lk4_10WriteWindow1(x, y, w, h, font, s, static_cast<int>(std::strlen(s)), fmt, 0, 0, 0, 0);
}
}  // namespace

// Lays out the bar from right to left. rx is the left edge of what has been placed so far, and the
// left label gets the room that remains. Mode 1 is a narrower bar, 118 wide at x 5, y 96;
// otherwise it spans the screen at y 111.
void InputSoftkey_Display(t_editor* pEditor, u8 mode) {
  const InputBox_t& b = pEditor->s_InputBox;
  const s16 bx = mode == 1 ? 5 : 0, by = mode == 1 ? 96 : 111, bw = mode == 1 ? 118 : 128;
  const u16 colour =
      mode == 1 ? (pEditor->v_Editor == u8{ED_ADDWORD} ? PopupSoftColor : ReportTitleColor) : SoftColor;
  FillBoxColorInvalid(bx, by, bw, 17, colour);
  const u16 fr = (LcdPattern == 0 || LcdPattern == 1) ? 145 : 129;
  const u16 fl = fr, fright = static_cast<u16>(fr | 0x100);
  const s16 end = static_cast<s16>(bx + bw - 3);
  char count[8];
  std::snprintf(count, sizeof count, "%d", pEditor->v_nbRemain);
  s16 rx;  // left edge of the right part
  if (Predictive(pEditor->v_EditorMode)) {
    const char* name = b.T9Mode == 1 ? Sofk(SK_BACK) : (gp_T9ModuleName != nullptr ? gp_T9ModuleName() : "");
    const s16 nw = static_cast<s16>(KeyWidth(name));
    rx = static_cast<s16>(end - nw);
    Text(rx, static_cast<s16>(by + 1), nw, 16, 7, name, fl);
    static constexpr u8 k_ModeIcon[] = {4, 0, 3, 5, 6};
    rx = static_cast<s16>(rx - 16);
    // The table is indexed by T9Mode, with 0 for no icon. Modes without an icon get the cell
    // painted over to remove an earlier one, but modes 5 to 7 leave it untouched.
    if (b.T9Mode < 5 && k_ModeIcon[b.T9Mode] != 0) Icon(k_ModeIcon[b.T9Mode], rx, by);
    else if (b.T9Mode < 5 || b.T9Mode > 7) FillBoxColorInvalid(rx, by, 16, 16, colour);
    rx = static_cast<s16>(rx - 11);
    // Shift 1 and 2 give icons 7 and 8, and tones 1 to 5 give icons 130 to 134. Shift goes first,
    // as both share one cell.
    if (b.fShift == 1 || b.fShift == 2) Icon(static_cast<u16>(6 + b.fShift), rx, by);
    else if (b.ChineseTone >= 1 && b.ChineseTone <= 5) Icon(static_cast<u16>(129 + b.ChineseTone), rx, by);
    else FillBoxColorInvalid(rx, by, 11, 16, colour);
    if (pEditor->v_EditorMode != EDP_T9_BRENIX) {
      // Gap between the count and the icons; a later test overrides an earlier one. With a name 30
      // wide in mode 0 and T9Mode 0, rx goes 95, 79, 68, and a count 20 wide starts at 68 - 1 - 20
      // = 47.
      s16 off = 1;
      if (b.T9Mode == 3) off = 10;
      if (pEditor->v_Editor == ED_MMS_RECIPIENTS_ABC) off = 20;
      if (pEditor->v_Editor == ED_USER_PASSWORD) off = 5;
      const s16 cw = static_cast<s16>(KeyWidth(count));
      if (pEditor->v_Editor == ED_USER_PASSWORD && b.T9Mode == 1)
        Text(bx, static_cast<s16>(by + 2), bw, 12, 1, count, 0x1004);
      else
        Text(static_cast<s16>(rx - off - cw), static_cast<s16>(by + 2), cw, 12, 1, count, fl);
      rx = static_cast<s16>(rx - off - cw);
    }
  } else {
    u16 right = pEditor->s_Softkey.v_right;
    bool exit = false;
    // The labels in this list are shown as SK_BACK. For softkeys of group SG_LOOK that holds for
    // label 44 alone.
    for (u16 k : a_ExitLabels)
      if (k == right && (pEditor->s_Softkey.v_sg != SG_LOOK || k == 44)) exit = true;
    const char* r = exit ? Sofk(SK_BACK) : Sofk(right);
    const s16 rw = static_cast<s16>(KeyWidth(r));
    rx = static_cast<s16>(end - rw);
    Text(bx, static_cast<s16>(by + 1), static_cast<s16>(bw - 3), 16, 7, r, fright);
    if (pEditor->v_EditorMode == EDP_T9_DIGIT_MODE ||
        (pEditor->v_EditorMode == EDP_T9_PHONENUM_MODE && pEditor->v_Editor == ED_STK_NUMBER)) {
      const s16 cw = static_cast<s16>(KeyWidth(count));
      rx = static_cast<s16>(rx - 20 - cw);
      Text(rx, static_cast<s16>(by + 2), cw, 12, 1, count, fl);
    }
  }
  // Left key.
  u16 left = pEditor->s_Softkey.v_left;
  // The first condition that fits decides the left label, so a later case applies only if the
  // earlier ones fail. T9State 13 is tested afterwards and overrides them all.
  if (b.T9Mode == 4 || pEditor->v_Editor == ED_ADDWORD) left = SK_DONE;
  else if (pEditor->v_Editor == ED_MMS_RECIPIENTS_ABC) left = pEditor->v_EditedString[0] != 0 ? left : u16{SK_NO_RECIPIENT};
  else if (pEditor->v_Editor == ED_BNX) left = SK_BNX;
  else if (pEditor->v_InputLength != 0 && pEditor->s_Softkey.v_ext_left != 0) left = pEditor->s_Softkey.v_ext_left;
  if (b.T9State == 13) left = SK_SEND;
  char l[SK_LABEL];
  // The label is copied because lk_PackedString shortens it in place, and the text from
  // lk_get_sofk must stay whole.
  std::snprintf(l, sizeof l, "%s", Sofk(left));
  // With rx = 68 in the full-width bar the room is 63; a wider label is cut to 58, which keeps 5
  // pixels for the dot. SK_SHORT_LABEL has a fixed cut of 27. If no room is left, the label is not
  // shortened.
  const s16 room = static_cast<s16>(rx - 5 - bx);
  if (KeyWidth(l) > room && room > 0) {
    const u16 cut = left == u16{SK_SHORT_LABEL} ? u16{27} : static_cast<u16>(room > 5 ? room - 5 : 0);
    lk_PackedString(l, SK_LABEL, l, cut, KRE_FONTSIZE_16, 0, ".");
  }
  Text(static_cast<s16>(bx + 3), static_cast<s16>(by + 1), static_cast<s16>(bw - 3), 16, 7, l, fl);
  // The logo is drawn only in the full-width bar, beside a left label under 51 pixels and outside
  // the predictive modes.
  if (KeyWidth(l) < 51 && !Predictive(pEditor->v_EditorMode) && mode == 0) DrawSoftQTLNLogo();
}
