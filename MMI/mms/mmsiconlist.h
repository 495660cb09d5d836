// The MMS module's icon list menus (picture chooser, message boxes): the
// record and its window arithmetic.
#pragma once

#include "rtkgener.h"

// Keeps an icon list's layout, row contents and scroll position in one record, so the same
// functions can work on the picture list or the message box list through a pointer. Row contents
// have room for seven rows while item indexes are 16 bits wide, so a longer list is shown a window
// at a time.
enum : u8 { MMS_LIST_MAX_ROWS = 7, MMS_LIST_UP = 8, MMS_LIST_DOWN = 9 };
enum : u8 { MMS_LIST_PICTURE = 0, MMS_LIST_PICTURE_PREVIEW = 1, MMS_LIST_MSGBOX = 2, MMS_LIST_MSGBOX_PREVIEW = 3 };
// v_IsListScreenChanged: stayed, jumped, moved up to the item, moved down to it.
enum : u8 { MMS_LIST_STAYED = 0, MMS_LIST_JUMPED = 1, MMS_LIST_MOVED_UP = 2, MMS_LIST_MOVED_DOWN = 3 };

struct t_MmsIconListMenu {
  u8 v_IconListMenuClass;
  u8 v_NumOfRow;
  char v_Title[55];
  u8 v_WorkScreenX, v_WorkScreenY, v_WorkScreenW, v_WorkScreenH;
  u8 v_ScrollbarX, v_ScrollbarY, v_ScrollbarW, v_ScrollbarH;
  u8 v_ListRowX, v_ListRowY, v_ListRowW, v_ListRowH;
  u8 v_IconRowX, v_IconRowY, v_IconRowW, v_IconRowH;
  u8 v_IconOffsetX, v_IconOffsetY;
  // Only pointers are held, so the icon bytes must outlive their use by the list.
  const u8* v_IconRow[MMS_LIST_MAX_ROWS];
  bool v_IsString1;
  // The text lies in the record itself: 51 characters and the NUL fit here, 40 in v_StringRow2 and
  // v_ValueRow.
  char v_StringRow1[MMS_LIST_MAX_ROWS][52];
  bool v_IsString2;
  char v_StringRow2[MMS_LIST_MAX_ROWS][41];
  bool v_IsValue;
  char v_ValueRow[MMS_LIST_MAX_ROWS][41];
  bool v_IsDRM;
  u8 v_DRMFlag[MMS_LIST_MAX_ROWS];
  u8 v_MmsCursorUpNDown;
  u16 v_MmsListItemCurrentIndex;
  u16 v_MmsListItemMaxNum;
  u16 v_MmsListScreenStartIndex;
  u8 v_MmsListScreenMaxNum;
  u8 v_MmsListScreenSelectedIndex;
  u8 v_IsListScreenChanged;
  u16 v_MmsListNewItemCurrentIndex;
};
extern t_MmsIconListMenu* gp_MmsPictureList;
extern t_MmsIconListMenu* gp_MmsMsgBoxList;

// vp_Rows must not pass 7, or row 7 would index beyond the row arrays, whose last entry is 6.
void mms1_24IconListMenuInit(t_MmsIconListMenu* pp_List, u32 vp_Keep, u32 vp_Items, u32 vp_Rows, u32 vp_String1,
                             u32 vp_String2, u32 vp_Value, u32 vp_Drm, u32 vp_Index);
void mms1_49IconListMenuInitReload(t_MmsIconListMenu* pp_List, u32 vp_Keep, u32 vp_Items, u32 vp_Rows,
                                   u32 vp_String1, u32 vp_String2, u32 vp_Value, u32 vp_Drm);
void mms1_21IconListMenuRoundMenu(t_MmsIconListMenu* pp_List);
void mms1_22IconListMenuScrollUp(t_MmsIconListMenu* pp_List);
void mms1_23IconListMenuScrollDown(t_MmsIconListMenu* pp_List);
void mms1_25IconListMenuSetData(t_MmsIconListMenu* pp_List, u8 vp_Class);
