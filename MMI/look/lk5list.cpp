// The list component's cursor, selection and items; the scroll bars.
#include <cstring>

#include "lk4int.h"
#include "lk5menu.h"
#include "rtke.h"

// Keeps short lists in memory, moves their cursor, applies selections and draws the scroll bars.
// CreateList allocates the items, AddList fills them, and SetListComponent places the windows,
// builds the text objects and picks the first row. ListMove and ListSelect then react to keys and
// raise redraw flags until List_Destroy ends the list. CurrentList and gv_RadioOn carry the wanted
// cursor and marked choice into the setup; key moves are not written back to them. NoRelease
// decides whether item texts belong to the list, while values are copied either way.
List_t DspList;
u16 CurrentList = LK_NO_LIST, gv_RadioOn, CurrentLongList;
u8 gv_Dir_Graphic_Id_List_View;

namespace {
// DispScrollBar, DispPBScrollBar and DispScrollBarNew use the fixed columns 124 to 127;
// DisplayScrollbar gets its place from the caller.
enum : u16 { SCROLL_X = 124, SCROLL_W = 4, THUMB_MIN = 5, OLD_THUMB_MIN = 4 };
enum : u16 { TRACK_BACK = 0xFFFF, TRACK_FRAME = 0x0000, TRACK_SHADE = 0x630C };

Position_t Pos(int x, int y, int w, int h) {
  return Position_t{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w), static_cast<u16>(h)};
}

void DrawIconAt(u16 vp_Icon, int x, int y, int w, int h, u8 rop, u8 invalid) {
  // The lookup's result is read from Isize, Ibit_size, Iversion and IGraphic, so no other icon
  // lookup may come between these two calls.
  lk_GetIconInfo(vp_Icon);
  lk4_8GraphicWindow(0, static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(w), static_cast<s16>(h), Isize,
                     Ibit_size, Iversion, IGraphic, rop, invalid);
}

// Filled, framed in the box colour and shaded on its inner top and left.
void Thumb(int x, int y, int w, int h) {
  DrawFillBox(Pos(x, y, w, h), ScrollBarMainColor, 0);
  DrawFillBox(Pos(x, y, w, 1), ScrollBarBoxColor, 0);
  DrawFillBox(Pos(x, y + h - 1, w, 1), ScrollBarBoxColor, 0);
  DrawFillBox(Pos(x, y, 1, h), ScrollBarBoxColor, 0);
  DrawFillBox(Pos(x + w - 1, y, 1, h), ScrollBarBoxColor, 0);
  // A thumb without an inside gets no shading: with w 1, w - 2 is -1, which Pos would turn into
  // 65535.
  if (w > 2 && h > 2) {
    DrawFillBox(Pos(x + 1, y + 1, w - 2, 1), ScrollBarShadowColor, 0);
    DrawFillBox(Pos(x + 1, y + 1, 1, h - 2), ScrollBarShadowColor, 0);
  }
}

// These types get their mark from gv_RadioOn in SetListComponent. The AM/PM radio type is left out
// because it has its own branch there.
bool IsRadio(u8 t) {
  return t == KCP_LISTINDEX_RADIO || t == KCP_LISTINDEX_RINGTONE || t == KCP_LISTINDEX_MELODY ||
         t == KCP_LISTINDEX_EMS_USER_MELODY || t == KCP_LISTINDEX_MMS_MMSSOUND || t == KCP_LISTINDEX_SET_TONE;
}
bool IsCheck(u8 t) {
  return t == KCP_LISTINDEX_CHECK || t == KCP_LISTINDEX_CHECK_ALL || t == KCP_LISTINDEX_PRE_READ_CHECK ||
         t == KCP_EXTRA_SET_CHECK || t == KCP_EXTRA_TONE_SET_CHECK;
}
}  // namespace

// ---------------------------------------------------------------- scroll bars

void lk_ScrollThumb(const Position_t* pos, const kdxScrollbar_t* obj, u16* p_y, u16* p_h) {
  // An empty list counts as one shown row, so its thumb fills the track.
  u32 total = obj->Total, nb = obj->nbDsp < obj->Total ? obj->nbDsp : obj->Total;
  if (total == 0) total = nb = 1;
  // The thumb covers the same share of the track as the shown rows do of the list. With h 100,
  // Total 20, nbDsp 5 and FirstDsp 6, th is 25 and ty is y + 6 * 75 / 15, or y + 30.
  u32 th = total > nb ? pos->h * nb / total : pos->h;
  if (th < 6) th = THUMB_MIN;
  // The last page is set against the bottom directly. That also keeps total - nb above zero
  // wherever the division runs.
  u32 ty = obj->FirstDsp + nb >= total ? pos->y + pos->h - th
                                       : pos->y + obj->FirstDsp * (pos->h - th) / (total - nb);
  *p_y = static_cast<u16>(ty), *p_h = static_cast<u16>(th);
}

void DisplayScrollbar(const Position_t* pos, const kdxScrollbar_t* obj) {
  if (pos == nullptr || obj == nullptr || pos->w == 0 || pos->h == 0) return;
  const u8 t = obj->Type;
  if (t != KDX_SCROLLBAR_BAR && t != KDX_SCROLLBAR_BAR_LONG && t != KDX_SCROLLBAR_BAR_MMS_PLAY &&
      t != KDX_SCROLLBAR_BAR_SYM)
    return;
  const int x = pos->x, y = pos->y, w = pos->w, h = pos->h;
  if (t == KDX_SCROLLBAR_BAR) {
    DrawIconAt(ICON_SCROLL_BG_02, x, y, w, h, 0, 0);
  } else if (t == KDX_SCROLLBAR_BAR_LONG) {
    DrawIconAt(ICON_SCROLL_BG_LONG, x, y, w, h, 0, 1);
  } else {
    DrawFillBox(*pos, TRACK_BACK, 0);
    DrawFillBox(Pos(x, y, w, 1), TRACK_FRAME, 0);
    DrawFillBox(Pos(x, y + h - 1, w, 1), TRACK_FRAME, 0);
    DrawFillBox(Pos(x, y, 1, h), TRACK_FRAME, 0);
    DrawFillBox(Pos(x + w - 1, y, 1, h), TRACK_FRAME, 0);
    DrawFillBox(Pos(x + 1, y + 1, w - 2, 1), TRACK_SHADE, 0);
    DrawFillBox(Pos(x + 1, y + 1, 1, h - 2), TRACK_SHADE, 0);
  }
  u16 ty, th;
  lk_ScrollThumb(pos, obj, &ty, &th);
  // One column of track stays visible on either side, so a bar of one or two columns shows no
  // thumb.
  if (w > 2) Thumb(x + 1, ty, w - 2, th);
  if (t != KDX_SCROLLBAR_BAR_MMS_PLAY) lk4_9LcdInvalidate(pos->x, pos->y, pos->w, pos->h, 0, 0);
}

namespace {
// Thumb of the older bars: DispScrollBar (pb false) and DispPBScrollBar.
void OldThumb(u16 s, u16 total, u16 m, u16 y0, u16 h, bool pb) {
  // s counts from 1: an empty list becomes one item that is selected, and s equal to t means the
  // last item.
  u32 t = total;
  if (t == 0) t = s = 1;
  const bool graphic = !pb && gv_Dir_Graphic_Id_List_View == 1;
  // The flag serves one drawing and must be set again for the next; DispPBScrollBar neither reads
  // nor clears it.
  if (graphic) gv_Dir_Graphic_Id_List_View = 0;
  const u32 hd = pb ? (h >= 3 ? h - 3u : 0u) : h;
  u32 top = y0, th = h;
  if (graphic ? t >= m : t > m) {
    // The thumb is sized for m - 1 rows, with m 0 guarded against wrapping. In the plain bar with
    // h 100, t 10 and m 5, th is 40, and s 7 puts top 100 * 2 / 10 = 20 below y0.
    th = hd * (m > 0 ? m - 1u : 0u) / t;
    const u32 first = graphic ? (m > 0 ? m - 1u : 0u) : m;
    if (s > first) top = y0 + hd * (s - first) / t;
    if (th < OLD_THUMB_MIN) th = OLD_THUMB_MIN;
    // Scaling alone stops short of the end: in the same example s 10 gives 50, but the thumb must
    // start at 60 to touch the bottom.
    if (s == t || top + th > y0 + h) top = y0 + h - th;
  }
  DrawFillBox(Pos(SCROLL_X, static_cast<int>(top), SCROLL_W, static_cast<int>(th)), ScrollBarMainColor, 0);
}
}  // namespace

void DispScrollBar(u16 SelectedIndex, u16 TotalIndex, u16 MaxItem, u16 StartY, u16 Height) {
  DrawIconAt(ICON_SCROLL_BG_02, SCROLL_X, StartY, SCROLL_W, Height, 0, 0);
  OldThumb(SelectedIndex, TotalIndex, MaxItem, StartY, Height, false);
}

void DispPBScrollBar(u16 SelectedIndex, u16 TotalIndex, u16 MaxItem, u16 StartY, u16 Height) {
  DrawIconAt(ICON_SCROLL_BG_02, SCROLL_X, StartY, SCROLL_W, Height, 0, 0);
  OldThumb(SelectedIndex, TotalIndex, MaxItem, StartY, Height, true);
}

void DispScrollBarNew(u16 StartIndex, u16 TotalIndex, u16 MaxItem, u16 StartY, u16 Height) {
  DrawIconAt(ICON_SCROLL_BG_02, SCROLL_X, StartY, SCROLL_W, Height, 0, 0);
  u32 t = TotalIndex, s = StartIndex;
  if (t == 0) t = s = 1;
  u32 top = StartY, th = Height;
  if (t > MaxItem) {
    if (s > 1) top = StartY + Height * (s - 1) / t;
    // On the last page the thumb takes what is left of the track, so truncation leaves no gap.
    // With Height 100, t 7, MaxItem 3 and s 5, top is 57 down and th is 43, where the share alone
    // would give 42.
    th = t - MaxItem < s ? Height - (top - StartY) : Height * u32{MaxItem} / t;
    if (th < OLD_THUMB_MIN) th = OLD_THUMB_MIN;
    // Raising th to the minimum can push the thumb past the track's end, so it is moved back up.
    if (top + th > u32{StartY} + Height) top = StartY + Height - th;
  }
  Thumb(SCROLL_X, static_cast<int>(top), SCROLL_W, static_cast<int>(th));
}

// ---------------------------------------------------------------- list component

bool CreateList(List_t* CList, u8 Type, u8 nbList, u8 Release) {
  // An empty list succeeds without touching CList, so pList keeps whatever it held before.
  if (nbList == 0) return true;
  void* p = RtkGetMemory(static_cast<u16>(nbList * sizeof(List_data_t) + 1));
  if (p == nullptr) return false;
  // The zeroes are the state later calls rely on: AddList finds no old strings to release, and no
  // item starts out marked.
  std::memset(p, 0, nbList * sizeof(List_data_t) + 1);
  CList->pList = static_cast<List_data_t*>(p);
  CList->ListType = Type, CList->NumberOfList = nbList, CList->NoRelease = Release;
  CList->CurList = CurrentList;
  // The mark starts on the cursor's item. A different choice has to be set with SetCurListRadio
  // after this call and before SetListComponent.
  gv_RadioOn = CurrentList;
  return true;
}

namespace {
// s must not be null, which AddList checks first. When memory runs out the result is null and the
// item is left without a string.
char* Copy(const char* s) {
  const size_t n = std::strlen(s);
  char* c = static_cast<char*>(RtkGetMemory(static_cast<u16>(n + 1)));
  if (c != nullptr) std::memcpy(c, s, n + 1);
  return c;
}
}  // namespace

namespace {
enum : u8 { LIST_FONT = 7 };

// An item's text object lets go of what it holds; a NoRelease list's object
// shows the caller's string, which is not the list's to release.
void ReleaseItemText(const List_t* L, List_data_t& d) {
  if (L->NoRelease != 0 && d.Text.textinfo.data == d.pText) d.Text.textinfo.data = nullptr;
  ReleaseTextObj(&d.Text);
}

// The objects show the item's strings: the list's own copies linked, the
// caller's string (NoRelease) as it is.
void LinkItemObjects(const List_t* L, List_data_t& d) {
  // Pointers are compared, not contents, so laying out an unchanged item again leaves its object
  // linked as it is.
  if (d.Text.textinfo.data != d.pText) {
    ReleaseItemText(L, d);
    if (d.pText != nullptr && L->NoRelease != 0)
      d.Text.textinfo.data = d.pText;
    else if (d.pText != nullptr)
      LinkTextObj(&d.Text, d.pText);
  }
  if (d.Value.textinfo.data != d.pValue) {
    ReleaseTextObj(&d.Value);
    if (d.pValue != nullptr) LinkTextObj(&d.Value, d.pValue);
  }
}

// Step 5 of the layout for one item: its objects for the text and value
// windows, h the row's height.
void MakeItemObjects(List_t* L, u16 i, u16 h) {
  List_data_t& d = L->pList[i];
  LinkItemObjects(L, d);
  const Position_t& lp = L->ListPos;
  // The window starts at the top of the list for every item; the row's own offset is not part of
  // it.
  MakeTextObj(Position_t{lp.x, lp.y, lp.w, h}, &d.Text, LIST_FONT);
  MakeTextObj(Position_t{L->ValuePos.x, L->ValuePos.y, L->ValuePos.w, h}, &d.Value, LIST_FONT);
}
}  // namespace

// Stores one part of an item and ignores an index outside the list. New strings reach the text
// objects later, through ChangeList or SetListComponent.
void AddList(List_t* CList, u16 Index, u8 Type, void* Item, u8 IconIdx) {
  if (CList->pList == nullptr || Index >= CList->NumberOfList) return;
  List_data_t& d = CList->pList[Index];
  if (Type == LK_ADD_TEXT) {
    // The object lets go before the string is released, since it may still point to it.
    ReleaseItemText(CList, d);
    if (CList->NoRelease == 0 && d.pText != nullptr) RtkReleaseMemory(d.pText);
    // A NoRelease list keeps the caller's pointer, so that string must outlive the item. Otherwise
    // a copy is made, after the old string has gone, so Item must not point into the old one.
    d.pText = CList->NoRelease != 0 || Item == nullptr ? static_cast<char*>(Item) : Copy(static_cast<char*>(Item));
  } else if (Type == LK_ADD_VALUE) {
    ReleaseTextObj(&d.Value);
    if (d.pValue != nullptr) RtkReleaseMemory(d.pValue);
    d.pValue = Item == nullptr ? nullptr : Copy(static_cast<char*>(Item));
  } else if (Type == LK_ADD_ICON) {
    d.ExtItem = IconIdx;
  }
}

void ChangeList(List_t* CList, u16 Index, u8 Type, void* Item, u8 IconIdx) {
  AddList(CList, Index, Type, Item, IconIdx);
  // AddList drops a bad index silently, so the same test is needed again before the item is used.
  if (CList->pList == nullptr || Index >= CList->NumberOfList) return;
  if (Type == LK_ADD_TEXT || Type == LK_ADD_VALUE) MakeItemObjects(CList, Index, LK_LIST_ROW);
}

void ChageCurList(List_t* L, u16 Cur, u16 Old) {
  if (L->pList == nullptr) return;
  for (u16 i : {Old, Cur})
    if (i < L->NumberOfList) MakeItemObjects(L, i, LK_LIST_ROW);
  lk_ListStopSliding(L);
}

// Sets the cursor for short and long lists together and moves the radio mark with it;
// SetCurListRadio can part the two and leaves the long list's cursor alone.
void SetCurList(u16 ListNumber) { CurrentList = gv_RadioOn = CurrentLongList = ListNumber; }
void SetCurListRadio(u16 v_ActiveLine, u16 v_RadioOn) { CurrentList = v_ActiveLine, gv_RadioOn = v_RadioOn; }

// Finds the smallest first row whose page still reaches CurMenu. With height 90, rows of 18, 8
// items and CurMenu 6, starts 0 and 1 end at rows 4 and 5, so the result is 2. It is narrowed to
// u8, which suits lists counted in a u8.
u16 GetListOffset(u16 height, const List_data_t* Item, u16 nbTotal, u16 CurMenu) {
  for (u32 s = 0; s < CurMenu && Item != nullptr; ++s) {
    u32 used = 0, n = 0;
    for (u32 k = s; k < nbTotal && used + Item[k].h <= height; ++k) used += Item[k].h, ++n;
    if (s + n > CurMenu) return static_cast<u8>(s);
  }
  return 0;
}

void SetListComponent(List_t* L) {
  const Position_t& t = L->TotalPos;
  const u16 m = L->FrameStyle == KCP_FRAMESTYLE_BOX ? 2 : 0, f = L->FrameStyle == KCP_FRAMESTYLE_BOX ? 4 : 0;
  const u16 iw = L->ListType == KCP_LISTINDEX_EMS_MELODY ? 0 : LK_LIST_ROW;
  L->IndexPos = Position_t{static_cast<u16>(t.x + m), static_cast<u16>(t.y + m), iw, LK_LIST_ROW};
  // For a boxed EMS melody list at x 0 and 128 wide, iw is 0, so the text starts at 2 and is 121
  // wide, and the scroll bar takes columns 123 to 126.
  L->ListPos = Position_t{static_cast<u16>(t.x + m + iw), static_cast<u16>(t.y + m),
                          static_cast<u16>(t.w - (iw + f + 4) + 1), static_cast<u16>(t.h - f)};
  L->ScrollbarPos = Position_t{static_cast<u16>(L->ListPos.x + L->ListPos.w), static_cast<u16>(t.y + m), 4,
                               L->ListPos.h};
  L->ValuePos.w = static_cast<u16>(L->ListPos.w - LK_LIST_ROW), L->ValuePos.h = LK_LIST_ROW;
  // A cursor that is unset or past the end falls back to the first item.
  const bool valid = CurrentList != LK_NO_LIST && CurrentList < L->NumberOfList;
  L->CurList = valid ? CurrentList : 0;
  const bool radioValid = gv_RadioOn != LK_NO_LIST && gv_RadioOn < L->NumberOfList;
  if (IsRadio(L->ListType) && L->pList != nullptr) {
    // The cursor stays on the current item, in a list of two as in longer
    // ones: on the marked choice when the script put it there.
    if (valid && radioValid) L->pList[gv_RadioOn].state = 1;
  } else if (L->ListType == KCP_LISTINDEX_AMPM_RADIO && L->pList != nullptr) {
    // An AM/PM list marks the cursor's item, even where gv_RadioOn names another. Older marks are
    // not cleared here.
    const bool two = L->NumberOfList == 2 && CurrentList == gv_RadioOn && radioValid;
    L->pList[two ? gv_RadioOn : L->CurList].state = 1;
  }
  for (u16 i = 0; L->pList != nullptr && i < L->NumberOfList; ++i) {
    MakeItemObjects(L, i, LK_LIST_ROW);
    // The heights must be filled in before GetListOffset runs: with zero heights the whole list
    // would seem to fit and the offset would stay 0.
    L->pList[i].h = LK_LIST_ROW;
  }
  L->FirstDspList = GetListOffset(L->ListPos.h, L->pList, L->NumberOfList, L->CurList);
  L->Scrollbar.Type = KDX_SCROLLBAR_BAR, L->Scrollbar.Total = L->NumberOfList;
  L->Scrollbar.Cur = L->CurList, L->Scrollbar.FirstDsp = L->FirstDspList;
}

namespace {
// Falls back on the window height when no row count is set, and gives at least 1 so that
// ListMove's sum cannot drop below the first row.
u16 Shown(const List_t* L) {
  u16 n = L->nbDspList;
  if (n == 0) n = static_cast<u16>(L->ListPos.h / LK_LIST_ROW);
  return n == 0 ? 1 : n;
}
void Redraw(List_t* L) { L->stObj[DSPLIST_ALLMENU_OBJ] = L->stObj[DSPLIST_ACTIVE_OBJ] = L->stObj[DSPLIST_SCROLLBAR_OBJ] = 1; }
}  // namespace

// Moves the cursor one item and wraps at both ends. Returns the key when handled, even in a list
// of one, and 0 for other keys or an empty list.
u16 ListMove(List_t* L, u16 Event, u16) {
  if (L->NumberOfList == 0 || (Event != LK_KEY_UP && Event != LK_KEY_DOWN)) return 0;
  const u16 old = L->CurList;
  const u16 last = static_cast<u16>(L->NumberOfList - 1);
  if (Event == LK_KEY_UP) {
    if (L->CurList == 0) {
      L->CurList = last;
      L->FirstDspList = GetListOffset(L->ListPos.h, L->pList, L->NumberOfList, L->CurList);
    } else {
      --L->CurList;
      if (L->FirstDspList > L->CurList) L->FirstDspList = L->CurList;
    }
  } else if (L->CurList >= last) {
    L->CurList = 0, L->FirstDspList = 0;
  } else {
    ++L->CurList;
    // The offset is worked out again once the cursor reaches the bottom row. With 5 rows shown
    // from 0, item 4 leaves the page alone and item 5 moves it to 1.
    if (L->FirstDspList + Shown(L) - 1 <= L->CurList)
      L->FirstDspList = GetListOffset(L->ListPos.h, L->pList, L->NumberOfList, L->CurList);
  }
  ChageCurList(L, L->CurList, old);
  Redraw(L);
  return Event;
}

namespace {
// Row 0 stands for the whole list. ListSelect has already toggled the item, so row 0 is copied to
// the others, or worked out again from them.
void CheckAll(List_t* L, u16 item) {
  List_data_t* p = L->pList;
  const u16 n = L->NumberOfList;
  if (item == 0) {
    for (u16 i = 1; i < n; ++i) p[i].state = p[0].state;
    return;
  }
  bool all = true;
  for (u16 i = 1; i < n; ++i) all = all && p[i].state == 1;
  p[0].state = all ? 1 : 0;
}

// Row 0 turns on the rows from 2 up, and row 1 excludes the rest. Unlike CheckAll, this does the
// toggling itself, so ListSelect must not toggle first.
void AlarmDay(List_t* L, u16 item) {
  List_data_t* p = L->pList;
  const u16 n = L->NumberOfList;
  auto set = [&](u8 v) {
    for (u16 i = 0; i < n; ++i) p[i].state = v;
  };
  if (item == 0) {
    if (p[0].state == 1) {
      set(0);
    } else {
      set(1);
      if (n > 1) p[1].state = 0;
    }
    return;
  }
  if (item == 1) {
    // The old state is read before set(0) wipes it; otherwise a second press could not turn row 1
    // off.
    const bool was = p[1].state == 1;
    set(0);
    if (!was) p[1].state = 1;
    return;
  }
  p[item].state = p[item].state == 1 ? 0 : 1;
  bool all = true, any = false;
  for (u16 i = 2; i < n; ++i) all = all && p[i].state == 1, any = any || p[i].state == 1;
  p[0].state = all ? 1 : 0;
  // Turning off the last of these rows leaves row 1 off as well; it comes on only when pressed
  // itself.
  if (any && n > 1) p[1].state = 0;
}
}  // namespace

u16 ListSelect(List_t* L, u16 Event, u8 DigitValue) {
  u32 item;
  if (Event == LK_KEY_DIGIT && (L->ListType == KCP_LISTINDEX_NUMBER || L->ListType == KCP_LISTINDEX_T9MENU)) {
    // Digits 1 to 12 stand for items 0 to 11. One past the end of the list returns 0 below and
    // leaves the cursor where it was.
    if (DigitValue < 1 || DigitValue > 12) return 0;
    item = DigitValue - 1u;
  } else if (Event == LK_KEY_SEND || Event == LK_KEY_LEFT_SOFT || Event == LK_KEY_INT) {
    item = L->CurList;
  } else {
    return 0;
  }
  if (item >= L->NumberOfList || L->pList == nullptr) return 0;
  L->CurList = static_cast<u16>(item);
  // A digit can pick an item outside the shown page, so the first row is worked out again.
  L->FirstDspList = GetListOffset(L->ListPos.h, L->pList, L->NumberOfList, L->CurList);
  const u8 t = L->ListType;
  // Radio lists get no new mark here; the return value 1 tells the caller that CurList was chosen.
  if (IsCheck(t)) {
    L->pList[item].state = L->pList[item].state == 1 ? 0 : 1;
    if (t == KCP_LISTINDEX_CHECK_ALL || t == KCP_LISTINDEX_PRE_READ_CHECK) CheckAll(L, static_cast<u16>(item));
  } else if (t == KCP_LISTINDEX_ALARMDAY) {
    AlarmDay(L, static_cast<u16>(item));
  }
  Redraw(L);
  return 1;
}

void List_ListDestroy(List_t* L) {
  for (u16 i = 0; L->pList != nullptr && i < L->NumberOfList; ++i) {
    List_data_t& d = L->pList[i];
    d.ExtItem = 0;
    ReleaseItemText(L, d);
    // A NoRelease list's strings belong to the caller and are merely forgotten.
    if (L->NoRelease == 0 && d.pText != nullptr) RtkReleaseMemory(d.pText);
    d.pText = nullptr;
    if (d.pValue != nullptr) RtkReleaseMemory(d.pValue);
    d.pValue = nullptr;
    ReleaseTextObj(&d.Value);
  }
  L->ListType &= 0x0F;
  if (L->pList != nullptr) RtkReleaseMemory(L->pList);
  L->pList = nullptr;
}

void List_Destroy(List_t* L) {
  // This must come before the memset, which would wipe pList and NoRelease while they are still
  // needed. ListDepth is filled with 0xFF last, so that the zeroing does not undo it.
  List_ListDestroy(L);
  std::memset(L, 0, sizeof *L);
  std::memset(L->ListDepth, 0xFF, sizeof L->ListDepth);
}
