// Drawing of the list component and of long lists.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dscr.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "rtke.h"

namespace {
enum : u16 { FMT_LINE = 0x1001, FMT_ACTIVE = 0x91, FMT_VALUE = 0x81, FMT_PROTECTED = 0x0001,
             PROTECTED_GREEN = 0x07E0 };
enum : u8 { FONT = 7, ROP_OR = 6, ROP_OVER = 7, ROP_WHITE = 8 };
enum : u16 { ROW = 18, CHECK_W = 16, ICON_CHECK_ON = 27, ICON_CHECK_OFF = 28, FRAME_GREY = 0x8410, FRAME_LIGHT = 0xC618 };

// Set by DisplayList before its rows are drawn; libListDisplay reads it to choose between number
// icons and the plain one.
u16 g_Items;  // items of the list being drawn (number column rules)
// The active item's text and value windows of the last drawing.
Position_t g_TextWin, g_ValueWin;
enum : u32 { SLIDE_START_TICKS = 11, SLIDE_TICKS = 8, SLIDE_END_TICKS = 109 };
enum : u16 { VALUE_WIDTH_MAX = 256 };

u16 Width(const char* s) {
  return static_cast<u16>(kreGetTextWidth(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(s), 0, 0));
}
void Icon(u16 vp_Icon, int x, int y, u8 rop) {
  lk_GetIconInfo(vp_Icon);
  lk4_8GraphicWindow(0, static_cast<s16>(x), static_cast<s16>(y), Iwidth, Iheight, Isize, Ibit_size, Iversion,
                     IGraphic, rop, 0);
}
void Write(int x, int y, int w, int h, const char* s, u16 fmt) {
  if (s == nullptr || s[0] == 0 || w <= 0 || h <= 0) return;
  lk4_10WriteWindow1(static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(w), static_cast<s16>(h), FONT, s,
                     static_cast<int>(std::strlen(s)), fmt, 0, 0, 0, 0);
}
void Fill(int x, int y, int w, int h, u16 c) {
  FillBoxColorInvalid(static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(w), static_cast<s16>(h), c);
}
// The text window's height + 4: 18 a line of a text object of more than one
// line a page, capped at the row's area; a one-line row 20.
int RowHeight(const List_data_t& it, u16 area) {
  // Three lines a page give 54, or 40 if the area is only 40 high. Callers take off 4 for the text
  // window, so a one-line row writes into 16.
  const u16 lpp = it.Text.scrollinfo.lines_per_page;
  if (it.Text.textinfo.nb_lines == 0 || lpp < 2) return 20;
  return std::min<int>(ROW * lpp, area);
}
// The object's lines from its first shown one, one a row of 18.
void WriteLines(int x, int y, int w, int h, const kdxText_t& t, u16 fmt) {
  const kdxTextInfo_t& ti = t.textinfo;
  if (ti.data == nullptr || ti.lines == nullptr) return;
  // h + 4 is the row height again: 54 allows three lines, while 40 allows two, since a third would
  // need 54. The first line is dsp_line, so a scrolled text starts further down.
  for (u16 k = t.scrollinfo.dsp_line, r = 0; k < ti.nb_lines && (r + 1) * ROW <= h + 4; ++k, ++r) {
    const kdxTextLineInfo_t& l = ti.lines[k];
    lk4_10WriteWindow1(static_cast<s16>(x), static_cast<s16>(y + ROW * r), static_cast<s16>(w), 16, FONT,
                       ti.data + l.offset, l.length, fmt, 0, 0, 0, 0);
  }
}
bool Numbered(u8 t) { return t == KCP_LISTINDEX_NUMBER || t == KCP_LISTINDEX_MAINMENU || t == KCP_LISTINDEX_T9MENU; }
bool Radio(u8 t) {
  return t == KCP_LISTINDEX_RADIO || t == KCP_LISTINDEX_AMPM_RADIO || t == KCP_LISTINDEX_RINGTONE ||
         t == KCP_LISTINDEX_MELODY || t == KCP_LISTINDEX_EMS_USER_MELODY || t == KCP_LISTINDEX_MMS_MMSSOUND ||
         t == KCP_LISTINDEX_SET_TONE;
}
bool Check(u8 t) {
  return t == KCP_LISTINDEX_CHECK || t == KCP_LISTINDEX_ALARMDAY || t == KCP_LISTINDEX_CHECK_ALL ||
         t == KCP_LISTINDEX_PRE_READ_CHECK || t == KCP_EXTRA_SET_CHECK || t == KCP_EXTRA_TONE_SET_CHECK;
}
}  // namespace

// Draws one row from back to front: active bar, index icon, text and, for the active row, the
// value box. Returns the height used, 22 more when a value box was drawn. The active row also
// leaves its windows in g_TextWin and g_ValueWin, which StartSliding picks up.
u16 libListDisplay(Position_t pos, const List_data_t* it, u8 Type, u16 index, u8 isActive, u8 ValueType) {
  const int x = pos.x, y = pos.y, w = pos.w;
  if (isActive) {
    Fill(x, y, 128, 17, ListActiveColor);
    Fill(x, y + 17, 128, 1, ListActiveBottomColor);
  }
  if (Type == KCP_LISTINDEX_NONE) {
    Icon(ICON_LISTINDEX_NONE_16, x + 1, y + 1, ROP_OVER);
  } else if (Numbered(Type)) {
    Icon(isActive ? ListNumBackActiveIcon : ListNumBackIcon, x + 1, y + 1, isActive ? ROP_OR : ROP_OVER);
    // Numbers are shown up to 20 items. The icon is the first number icon plus index, except that
    // the tenth row of a list of at most ten takes the 00 icon.
    if (g_Items > 20)
      Icon(ICON_LISTINDEX_NONE_16, x + 1, y + 1, ROP_WHITE);
    else
      Icon(index == 9 && g_Items <= 10 ? ICON_LISTINDEX_NUMBER_00 : ICON_LISTINDEX_NUMBER_01 + index, x + 1, y + 1,
           ROP_OVER);
  } else if (Type == KCP_LISTINDEX_USER_IMAGE) {
    Icon(it->ExtItem, x, y + 1, ROP_OVER);
  } else if (Radio(Type)) {
    Icon(it->state == 1 ? ICON_LISTINDEX_RADIO_ON_16 : ICON_LISTINDEX_RADIO_OFF_16, 0, y + 1, ROP_OVER);
  } else if (Check(Type)) {
    Icon(it->state == 1 ? ICON_CHECK_ON : ICON_CHECK_OFF, x + 1, y - 1, ROP_OVER);
  }
  const int hh = RowHeight(*it, pos.h);
  const u16 fmt = isActive ? FMT_ACTIVE : lk_ListLineFormat(FMT_LINE);
  // Above 20 the row has several lines, taken from the text object; otherwise pText is written as
  // a single line.
  if (hh > ROW + 2)
    WriteLines(x + 18, y + 1, w - 2, hh - 4, it->Text, fmt);
  else
    Write(x + 18, y + 1, w - 2, hh - 4, it->pText, fmt);
  if (isActive)
    g_TextWin = Position_t{static_cast<u16>(x + 18), static_cast<u16>(y + 1), static_cast<u16>(w - 2),
                           static_cast<u16>(hh - 4)};
  // Cleared first, so that a row without a value does not leave the window of an earlier one for
  // StartSliding to slide.
  if (isActive) g_ValueWin = {};
  if (!isActive || it->pValue == nullptr || it->pValue[0] == 0 || ValueType == LK_VALUE_NONE) return hh;
  int vw = Width(it->pValue);
  // A value too wide for the row gets a narrower window and slides: with w 100 a value of 90 is
  // cut to 81, which leaves 9 pixels to slide.
  if (vw > w - 20) vw = w - 19;
  // The box ends at x + w + 1 whatever its width: x 0, w 100 and a value of 40 give bw 50 and bx
  // 51.
  const int bw = vw + 10, bx = (x + 18) + (w - 17) - bw;
  // The box is 20 rows high. Below a one-line row it starts at y + 17, over the row's bottom line;
  // above, it covers y - 21 to y - 2.
  const int by = ValueType == LK_VALUE_BELOW ? y - 1 + hh - 2 : y - 21;
  Icon(ListValueLeftIcon, bx, by, ROP_OVER);
  Icon(ListValueRightIcon, bx + bw - 3, by, ROP_OVER);
  Fill(bx, by, bw - 1, 1, ValueLineColor);
  Fill(bx, by + 19, bw - 1, 1, ValueLineColor);
  Fill(bx + 2, by + 1, bw - 4, 18, ValueMainColor);
  Write(bx + 5, by + 2, vw, 16, it->pValue, FMT_VALUE);
  g_ValueWin = Position_t{static_cast<u16>(bx + 5), static_cast<u16>(by + 2), static_cast<u16>(vw), 16};
  return static_cast<u16>(hh + 22);
}

void DspFrame(Position_t p, u8 Type) {
  if (Type != KCP_FRAMESTYLE_BOX) return;
  const int x = p.x, y = p.y, w = p.w, h = p.h;
  // The four grey edges, two pixels thick, go first; the black and light lines then overwrite one
  // pixel of each, dark at top and left, light at bottom and right.
  Fill(x, y, w, 2, FRAME_GREY);
  Fill(x, y + h - 2, w, 2, FRAME_GREY);
  Fill(x, y, 2, h, FRAME_GREY);
  Fill(x + w - 2, y, 2, h, FRAME_GREY);
  Fill(x + 1, y + 1, w - 3, 1, 0x0000);
  Fill(x + 1, y + 1, 1, h - 3, 0x0000);
  Fill(x + 2, y + h - 2, w - 3, 1, FRAME_LIGHT);
  Fill(x + w - 2, y + 2, 1, h - 3, FRAME_LIGHT);
}

// Leaves both counts and steps at 0, the state from which Slide begins with a pause at the start
// of the text.
void lk_ListStopSliding(List_t* L) {
  RtkStopTimer(lk_TimerId(TIMER_LIST_TEXT_SLIDING));
  RtkStopTimer(lk_TimerId(TIMER_LIST_VALUE_SLIDING));
  L->TextSlidingCount = L->TextSlidingWidth = 0, L->TempTextCount = 0;
  L->ValueSlidingCount = L->ValueSlidingWidth = 0, L->TempValueCount = 0;
}

namespace {
// The current item's text or value wider than its window slides: rendered
// on its strip, the timer started from the start.
void StartSliding(List_t* L) {
  // Has to follow the drawing of the active row, because the windows taken over here are those it
  // has just recorded.
  lk_ListStopSliding(L);
  L->TextSlidingPos = g_TextWin, L->ValueSlidingPos = g_ValueWin;
  const List_data_t& it = L->pList[L->CurList];
  char s[151];
  if (it.pText != nullptr && Width(it.pText) > L->ListPos.w) {
    std::snprintf(s, sizeof s, "%s", it.pText);
    const u16 w = lk_CutForSliding(s, sizeof s);
    SaveCurListTextImage(s, FONT, 2);
    // The text window is ListPos.w - 2 wide, hence the + 2: a text of 150 in a list of 106 has 46
    // pixels to slide, and 46 + 104 is 150.
    L->TextSlidingWidth = static_cast<u16>(w - L->ListPos.w + 2);
    RtkStartTimer(lk_TimerId(TIMER_LIST_TEXT_SLIDING), LK_MMI_TASK, SLIDE_START_TICKS, RTK_TIMER_ONE_SHOT, 2);
  }
  // A width of 0 means that no value box was drawn for this row.
  if (g_ValueWin.w != 0 && it.pValue != nullptr) {
    const u16 w = std::min<u16>(Width(it.pValue), VALUE_WIDTH_MAX);
    if (w > g_ValueWin.w) {
      SaveCurListTextImage(it.pValue, FONT, 3);
      // Held to 255 before the cast to u8, so that a large difference cannot wrap to a small one.
      L->ValueSlidingWidth = static_cast<u8>(std::min<u16>(w - g_ValueWin.w, 255));
      RtkStartTimer(lk_TimerId(TIMER_LIST_VALUE_SLIDING), LK_MMI_TASK, SLIDE_START_TICKS, RTK_TIMER_ONE_SHOT, 2);
    }
  }
}

// Moves the strip by one pixel and returns the ticks until the next step, or 0 when there is
// nothing to slide. From count 0 and step 0 the first call shows the start and sets step to 1;
// with width 46 it then runs up to 46, turns, and runs back, with the longer pause at both ends.
template <typename Count>
u32 Slide(Count& count, s16& step, u16 width, const Position_t& p, u8 strip) {
  if (width == 0 || p.w == 0) return 0;
  // Added up in int and clamped before the cast, so a narrow or unsigned Count wraps neither below
  // 0 nor above width.
  const int c = int{count} + step;
  count = static_cast<Count>(c < 0 ? 0 : c > width ? width : c);
  lk4_CopyScreen(0, p.x, p.y, p.w, p.h, strip, count, 0, p.w, p.h);
  lk4_9LcdInvalidate(0, static_cast<s16>(p.y), 128, static_cast<s16>(p.h), 0, 0);
  if (count == 0) {
    step = 1;
    return SLIDE_END_TICKS;
  }
  if (count >= width) {
    step = -1;
    return SLIDE_END_TICKS;
  }
  return SLIDE_TICKS;
}
}  // namespace

u32 lk_ListSlideStep(List_t* L, bool vp_Value) {
  return vp_Value ? Slide(L->ValueSlidingCount, L->TempValueCount, L->ValueSlidingWidth, L->ValueSlidingPos,
                          DSC0_STRIP_FIRST + 1)
                  : Slide(L->TextSlidingCount, L->TempTextCount, L->TextSlidingWidth, L->TextSlidingPos,
                          DSC0_STRIP_FIRST);
}

// Uses the same two strips as lk_ListSlideStep, so the images of a list and of a long list cannot
// be held there at the same time.
u32 lk_LongListSlideStep(LongList_t* L, bool vp_Value) {
  return vp_Value ? Slide(L->ValueSlidingCount, L->TempValueCount, L->ValueSlidingWidth, L->ValueSlidingPos,
                          DSC0_STRIP_FIRST + 1)
                  : Slide(L->TextSlidingCount, L->TempTextCount, L->TextSlidingWidth, L->TextSlidingPos,
                          DSC0_STRIP_FIRST);
}

// The stObj flags say which parts to draw and are cleared at the end, so a caller sets them again
// before the next call. An empty list returns early and keeps its flags.
void DisplayList(List_t* L) {
  if (L->NumberOfList == 0 || L->pList == nullptr) return;
  g_Items = L->NumberOfList;
  const int top = L->ListPos.y, height = L->ListPos.h;
  int curY = top;
  // Adds up the heights above the current row: first row 2, current row 4, two rows of 18 and a
  // top of 20 give 56.
  for (u16 i = L->FirstDspList; i < L->CurList && i < L->NumberOfList; ++i) curY += L->pList[i].h;
  const bool all = L->stObj[DSPLIST_ALLMENU_OBJ] != 0;
  if (all) {
    Fill(L->IndexPos.x, top, L->IndexPos.w + L->ListPos.w, height, ListNormalColor);
    for (int k = 1; k <= 5; ++k) Fill(0, top + ROW * k - 1, 128, 1, ListOneLineColor);
    int y = top, left = height;
    u16 n = 0;
    // Stops at the first row that no longer fits whole; 90 pixels hold five rows of 18. The
    // current row is counted but not drawn here, since its value box overlaps a neighbour and has
    // to be drawn after it.
    for (u16 i = L->FirstDspList; i < L->NumberOfList && left >= L->pList[i].h; ++i, ++n) {
      if (i != L->CurList) {
        const Position_t p{L->IndexPos.x, static_cast<u16>(y), L->ListPos.w, L->pList[i].h};
        if (libListDisplay(p, &L->pList[i], L->ListType, i, 0, LK_VALUE_NONE) == LK_ROW_STOP) break;
      }
      y += L->pList[i].h, left -= L->pList[i].h;
    }
    L->nbDspList = n;
  }
  bool above = false;
  if (L->stObj[DSPLIST_ACTIVE_OBJ] != 0 && L->CurList < L->NumberOfList) {
    // curY + 37 is the lower end of a value box below a one-line row. With top 20 and height 90
    // the limit is 130: a row at 92 gives 129 and keeps its box below, one at 94 gives 131 and
    // gets it above.
    above = curY + 37 > top + height + 20;
    const Position_t p{L->IndexPos.x, static_cast<u16>(curY), L->ListPos.w, L->pList[L->CurList].h};
    libListDisplay(p, &L->pList[L->CurList], L->ListType, L->CurList, 1, above ? LK_VALUE_ABOVE : LK_VALUE_BELOW);
    StartSliding(L);
  }
  if (L->stObj[DSPLIST_SCROLLBAR_OBJ] != 0) {
    // nbDspList is counted anew only when all rows are drawn; otherwise the scrollbar uses the
    // count of an earlier drawing.
    L->Scrollbar.nbDsp = L->nbDspList, L->Scrollbar.Cur = L->CurList, L->Scrollbar.FirstDsp = L->FirstDspList;
    L->ScrollbarPos.x = 124, L->ScrollbarPos.w = 4;
    DisplayScrollbar(&L->ScrollbarPos, &L->Scrollbar);
  }
  if (L->stObj[DSPLIST_FRAME_OBJ] != 0) DspFrame(L->TotalPos, L->FrameStyle);
  if (all) {
    lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
  } else if (L->stObj[DSPLIST_ACTIVE_OBJ] != 0) {
    // The 23 extra rows take in the value box on the side where it was drawn.
    const int y = above ? curY - 23 : curY;
    lk4_9LcdInvalidate(0, static_cast<s16>(y), 128, static_cast<s16>(L->pList[L->CurList].h + 23), 0, 0);
  }
  std::memset(L->stObj, 0, sizeof L->stObj);
}

void lk_DisplayLongListValue(LongList_t* L, u8 ValueType) {
  const char* v = L->ValueData.textinfo.data;
  if (ValueType == LK_VALUE_NONE || v == nullptr || v[0] == 0) return;
  const int vw = std::min<int>(Width(v), L->ValuePos.w), bw = vw + 10;
  // The right edge stays at the end of the list: with the list ending at 124, a value of 40 gives
  // bw 50 and bx 74.
  const int bx = L->ListPos.x + L->ListPos.w - bw;
  const int by = ValueType == LK_VALUE_BELOW ? L->ValuePos.y + L->ValuePos.h - 2 : L->ValuePos.y - 18;
  Icon(ListValueLeftIcon, bx, by, ROP_OVER);
  Icon(ListValueRightIcon, bx + bw - 10, by, ROP_OVER);
  Fill(bx, by, bw - 8, 1, ValueLineColor);
  Fill(bx, by + 19, bw - 8, 1, ValueLineColor);
  Fill(bx + 2, by + 1, bw - 4, 18, ValueMainColor);
  Write(bx + 5, by + 2, vw, 16, v, FMT_VALUE);
  // The width must already be set when the value is drawn; the window is noted here because it
  // depends on where the box was put.
  if (L->ValueSlidingWidth != 0)
    L->ValueSlidingPos = Position_t{static_cast<u16>(bx + 5), static_cast<u16>(by + 2), static_cast<u16>(vw), 16};
}

void lk_DisplayLongList(LongList_t* L) {
  if (L->nbList == 0) return;
  const int x = L->IndexPos.x, top = L->ListPos.y, w = L->IndexPos.w + L->ListPos.w;
  // Without this flag the rows are not visited, and the value box goes by the ValuePos.y of an
  // earlier drawing.
  if (L->stObj[0] != 0) {
    Fill(x, top, w, L->ListPos.h, ListNormalColor);
    for (int k = 1; k <= L->ListPos.h / ROW; ++k) Fill(x, top + ROW * k - 1, w, 1, ListOneLineColor);
    int y = top;
    for (u16 i = L->FirstDspList; i < L->nbList && i < L->FirstDspList + L->nbDspList; ++i, y += ROW) {
      const bool active = i == L->CurList;
      if (active) {
        L->ValuePos.y = static_cast<u16>(y);
        Fill(x, y, w, 17, ListActiveColor);
        Fill(x, y + 17, 128, 1, ListActiveBottomColor);
      }
      const int iw = L->IndexPos.w;
      const u16 icon = lk_GetLongListIndexItem(L, i);
      if (icon != 0) Icon(icon, x, y, ROP_OVER);
      // The current row's text is the kept object; the others are fetched.
      char* s = active ? L->DspData.textinfo.data : lk_GetLongListStrItem(L, i);
      const int tx = x + iw + 2, ty = y + 1, tw = lk_LongListTextWidth(L);
      if (lk_LongListItemProtected(L, s))
        lk4_10WriteWindow1(static_cast<s16>(tx), static_cast<s16>(ty), static_cast<s16>(tw), ROW - 4, FONT, s,
                           static_cast<int>(std::strlen(s)), FMT_PROTECTED, 0, 0, PROTECTED_GREEN, 0);
      else
        Write(tx, ty, tw, ROW - 4, s, active ? FMT_ACTIVE : lk_ListLineFormat(FMT_LINE));
      if (active)
        L->TextSlidingPos = Position_t{static_cast<u16>(tx), static_cast<u16>(ty), static_cast<u16>(tw), ROW - 4};
      // Fetched texts belong to this loop and are released once written; the current row's text is
      // the object's own and must stay.
      if (!active && s != nullptr) RtkReleaseMemory(s);
      // The check-box forms' mark at the row's end, over its text.
      if (const u16 check = lk_GetLongListCheckState(L, i); check != 0) Icon(check, x + w - CHECK_W, y, ROP_OVER);
    }
  }
  if (L->stObj[1] != 0) {
    // Unlike in DisplayList, the box must end within the list. For a list from 20 to 110 and a
    // value row height of 18, a row at 74 ends its box at 110 and keeps it below; one at 92
    // reaches 128 and gets it above.
    const bool past = L->ValuePos.y + L->ValuePos.h - 2 + 20 > L->ListPos.y + L->ListPos.h;
    lk_DisplayLongListValue(L, past ? LK_VALUE_ABOVE : LK_VALUE_BELOW);
  }
  if (L->stObj[2] != 0) {
    L->Scrollbar.Cur = L->CurList, L->Scrollbar.nbDsp = L->nbDspList, L->Scrollbar.FirstDsp = L->FirstDspList;
    DisplayScrollbar(&L->ScrollbarPos, &L->Scrollbar);
  }
  if (L->stObj[3] != 0) DspFrame(L->TotalPos, L->FrameStyle);
  std::memset(L->stObj, 0, sizeof L->stObj);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}
