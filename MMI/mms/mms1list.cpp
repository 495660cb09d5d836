// The icon list menus' window: which items the rows show and where the
// cursor stands after a move, an init or a reload.
#include <cstring>

#include "mmsiconlist.h"

namespace {
// Keeps the cursors of the picture list and the message box list inside a window of rows that
// slides over the items. A scroll step moves the item index and records its direction, then
// mms1_21IconListMenuRoundMenu fits the window around it and reports whether the window stayed,
// moved or jumped. Init and reload wipe the whole struct through Reset before placing the cursor,
// so mms1_25IconListMenuSetData, which reads the work area and row count, has to run after them.
t_MmsIconListMenu s_PictureList, s_MsgBoxList;

enum : u8 { WORK_Y = 21, WORK_H = 90, LIST_W = 124, PREVIEW_W = 128, SCROLLBAR_W = 4 };

// Rows on screen: 1 to 7.
u8 Rows(u32 vp_Rows) { return static_cast<u8>(vp_Rows == 0 ? 1 : vp_Rows > MMS_LIST_MAX_ROWS ? MMS_LIST_MAX_ROWS : vp_Rows); }

void Reset(t_MmsIconListMenu* l, u32 vp_Items, u32 vp_Rows, u32 s1, u32 s2, u32 v, u32 d) {
  *l = t_MmsIconListMenu{};
  l->v_WorkScreenX = 0;
  l->v_WorkScreenY = WORK_Y;
  l->v_WorkScreenH = WORK_H;
  // Capped instead of merely cast, since 65536 items would otherwise wrap to 0 and look like an
  // empty list.
  l->v_MmsListItemMaxNum = static_cast<u16>(vp_Items > 0xFFFF ? 0xFFFF : vp_Items);
  l->v_NumOfRow = Rows(vp_Rows);
  l->v_IsString1 = s1 != 0;
  l->v_IsString2 = s2 != 0;
  l->v_IsValue = v != 0;
  l->v_IsDRM = d != 0;
  l->v_MmsListScreenMaxNum =
      static_cast<u8>(l->v_MmsListItemMaxNum < l->v_NumOfRow ? l->v_MmsListItemMaxNum : l->v_NumOfRow);
}
}  // namespace

t_MmsIconListMenu* gp_MmsPictureList = &s_PictureList;
t_MmsIconListMenu* gp_MmsMsgBoxList = &s_MsgBoxList;

// For a list with items, leaves the current item inside the window and the selected row equal to
// item minus start. The start may come in out of range; it is corrected before use.
void mms1_21IconListMenuRoundMenu(t_MmsIconListMenu* l) {
  const u16 n = l->v_MmsListItemMaxNum, r = l->v_NumOfRow;
  u16& c = l->v_MmsListItemCurrentIndex;
  u16& s = l->v_MmsListScreenStartIndex;
  if (n == 0) {
    c = s = 0;
    l->v_MmsListScreenSelectedIndex = 0;
    l->v_IsListScreenChanged = MMS_LIST_STAYED;
    return;
  }
  if (c >= n) c = static_cast<u16>(n - 1);
  if (n < r) {
    s = 0;
    l->v_MmsListScreenSelectedIndex = static_cast<u8>(c);
    l->v_IsListScreenChanged = MMS_LIST_STAYED;
    return;
  }
  // Pulls the window back so that no row lies past the last item: with 10 items, 4 rows and start
  // 8, the start becomes 6.
  if (s + r - 1 > n - 1) s = static_cast<u16>(n - r);
  if (c >= s && c <= s + r - 1) {
    l->v_MmsListScreenSelectedIndex = static_cast<u8>(c - s);
    l->v_IsListScreenChanged = MMS_LIST_STAYED;
    return;
  }
  if (l->v_MmsCursorUpNDown == MMS_LIST_DOWN) {
    // Going down, an item this near the top was reached by wrapping from the last one, so the
    // window returns to 0 as a jump.
    if (c <= r - 1) {
      s = 0;
      l->v_IsListScreenChanged = MMS_LIST_JUMPED;
    } else {
      // Puts the item on the bottom row: with 4 rows and start 0, stepping to item 4 gives start
      // 1, row 3.
      s = static_cast<u16>(c - r + 1);
      l->v_IsListScreenChanged = MMS_LIST_MOVED_DOWN;
    }
  } else if (l->v_MmsCursorUpNDown == MMS_LIST_UP) {
    // The mirror case: with 10 items and 4 rows, wrapping up from 0 to 9 gives start 6, row 3.
    if (c + r - 1 > n - 1) {
      s = static_cast<u16>(n - r);
      l->v_IsListScreenChanged = MMS_LIST_JUMPED;
    } else {
      s = c;
      l->v_IsListScreenChanged = MMS_LIST_MOVED_UP;
    }
  } else {
    // No direction: the window follows the item so that the row stays valid.
    s = c + r - 1 > n - 1 ? static_cast<u16>(n - r) : c;
    l->v_IsListScreenChanged = MMS_LIST_JUMPED;
  }
  l->v_MmsListScreenSelectedIndex = static_cast<u8>(c - s);
}

void mms1_22IconListMenuScrollUp(t_MmsIconListMenu* l) {
  l->v_MmsCursorUpNDown = MMS_LIST_UP;
  u16& c = l->v_MmsListItemCurrentIndex;
  if (l->v_MmsListItemMaxNum != 0) c = c == 0 ? static_cast<u16>(l->v_MmsListItemMaxNum - 1) : static_cast<u16>(c - 1);
  mms1_21IconListMenuRoundMenu(l);
}

void mms1_23IconListMenuScrollDown(t_MmsIconListMenu* l) {
  l->v_MmsCursorUpNDown = MMS_LIST_DOWN;
  u16& c = l->v_MmsListItemCurrentIndex;
  if (l->v_MmsListItemMaxNum != 0) c = c + 1u >= l->v_MmsListItemMaxNum ? 0 : static_cast<u16>(c + 1);
  mms1_21IconListMenuRoundMenu(l);
}

void mms1_24IconListMenuInit(t_MmsIconListMenu* l, u32 vp_Keep, u32 vp_Items, u32 vp_Rows, u32 s1, u32 s2, u32 v,
                             u32 d, u32 vp_Index) {
  // Both must be read before Reset zeroes them.
  const u16 vl_C = l->v_MmsListItemCurrentIndex, vl_S = l->v_MmsListScreenStartIndex;
  Reset(l, vp_Items, vp_Rows, s1, s2, v, d);
  const u16 vl_Index = static_cast<u16>(vp_Index > 0xFFFF ? 0xFFFF : vp_Index);
  l->v_MmsListItemCurrentIndex = vp_Keep == 0 ? vl_Index : vl_C;
  // The index also serves as the start, so the item lands on the top row unless the list ends too
  // soon: index 8 of 10 with 4 rows gives start 6, row 2.
  l->v_MmsListScreenStartIndex = vp_Keep == 0 ? vl_Index : vl_S;
  mms1_21IconListMenuRoundMenu(l);
}

void mms1_49IconListMenuInitReload(t_MmsIconListMenu* l, u32, u32 vp_Items, u32 vp_Rows, u32 s1, u32 s2, u32 v,
                                   u32 d) {
  // Reload keeps the cursor on the same screen row where it can, and takes the item from the
  // new-item index, which the caller sets beforehand and which survives the Reset.
  const u8 vl_Row = l->v_MmsListScreenSelectedIndex;
  const u16 vl_New = l->v_MmsListNewItemCurrentIndex;
  Reset(l, vp_Items, vp_Rows, s1, s2, v, d);
  l->v_MmsListNewItemCurrentIndex = vl_New;
  const u16 n = l->v_MmsListItemMaxNum, r = l->v_NumOfRow;
  u16 c = n == 0 ? 0 : vl_New < n ? vl_New : static_cast<u16>(n - 1);
  if (n <= r) {
    l->v_MmsListScreenStartIndex = 0;
    l->v_MmsListScreenMaxNum = static_cast<u8>(n);
  } else {
    l->v_MmsListScreenMaxNum = static_cast<u8>(r);
    // Signed, because the start can fall below 0: item 1 on old row 2 gives -1, clamped to 0, and
    // the cursor moves to row 1. Item 5 on row 2 gives start 3 and keeps its row.
    const s32 vl_Start = static_cast<s32>(c) - vl_Row;
    const s32 vl_Max = n - r;
    l->v_MmsListScreenStartIndex = static_cast<u16>(vl_Start < 0 ? 0 : vl_Start > vl_Max ? vl_Max : vl_Start);
  }
  l->v_MmsListItemCurrentIndex = c;
  l->v_MmsListScreenSelectedIndex = static_cast<u8>(c - l->v_MmsListScreenStartIndex);
  l->v_IsListScreenChanged = MMS_LIST_JUMPED;
}

void mms1_25IconListMenuSetData(t_MmsIconListMenu* l, u8 vp_Class) {
  l->v_IconListMenuClass = vp_Class;
  const bool vl_List = vp_Class == MMS_LIST_PICTURE || vp_Class == MMS_LIST_MSGBOX;
  l->v_WorkScreenW = vl_List ? LIST_W : PREVIEW_W;
  if (vl_List) {
    l->v_ScrollbarX = LIST_W;
    l->v_ScrollbarY = l->v_WorkScreenY;
    l->v_ScrollbarW = SCROLLBAR_W;
    l->v_ScrollbarH = l->v_WorkScreenH;
    l->v_ListRowX = l->v_WorkScreenX;
    l->v_ListRowY = l->v_WorkScreenY;
    l->v_ListRowW = LIST_W;
    // Rounds down, so 4 rows get 22 pixels each and 2 of the 90 stay over. Rows turns a count of 0
    // into 1, which keeps the division valid.
    l->v_ListRowH = static_cast<u8>(WORK_H / Rows(l->v_NumOfRow));
  }
}
