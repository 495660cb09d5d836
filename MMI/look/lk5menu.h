// Menus, the list component, scroll bars and long lists: the tables the
// menu instructions fill, the page and grid moves, the list cursor and
// selection rules, and the long lists whose rows come from their stores.
#pragma once

#include "look.h"

// ---------------------------------------------------------------- menu tables

enum : u8 { LK_MENU_SETS = 2, LK_MENU_LEVELS = 11, LK_MENU_STRINGS = 80, LK_MENU_PAGE = 5 };
enum : u16 { LK_MENU_TEXT = 151, LK_MENU_TITLE_CUT = 140, LK_MENU_COPY_CUT = 32 };

extern u8 MenuId[LK_MENU_SETS][LK_MENU_LEVELS], ScrollDspIndex[LK_MENU_SETS][LK_MENU_LEVELS],
    MenuStartId[LK_MENU_SETS][LK_MENU_LEVELS], MaxItem[LK_MENU_SETS][LK_MENU_LEVELS],
    MenuAttrib1[LK_MENU_SETS][LK_MENU_LEVELS];
extern u16 MenuAttrib2[LK_MENU_SETS][LK_MENU_LEVELS], MenuAttrib3[LK_MENU_SETS][LK_MENU_LEVELS],
    MenuAttrib4[LK_MENU_SETS][LK_MENU_LEVELS], MenuAttrib41[LK_MENU_SETS][LK_MENU_LEVELS],
    MenuAttrib5[LK_MENU_SETS][LK_MENU_LEVELS], NumberCtrl[LK_MENU_SETS][LK_MENU_LEVELS];
extern char TitleText[LK_MENU_SETS][LK_MENU_LEVELS][LK_MENU_TEXT];
extern char MenuString[LK_MENU_STRINGS][LK_MENU_TEXT];
// Per level: the level + 1 of the menu that led to it (its highlighted item
// names the level's title), 0 when no menu below did; 1 when a script gave
// the level a title since the menus were entered (CopyMenuTextTitle).
extern u8 ga_MenuFromParent[LK_MENU_SETS][LK_MENU_LEVELS], ga_MenuTitleGiven[LK_MENU_SETS][LK_MENU_LEVELS];
extern u8 PreviousMenu, MaxItemMenu, gv_ReturnedDynMenuFlag, gv_SmsTransferWithChoice;

// MenuAttrib4 bits.
enum : u16 { MENU_LEVEL_MASK = 0x000F, MENU_OWN_STRINGS = 0x0010, MENU_RADIO = 0x0020, MENU_RADIO_FOLLOWS = 0x0080,
             MENU_MELODY = 0x0100, MENU_OWN_STRINGS2 = 0x0400, MENU_PICTURE = 0x8000 };

// The table set in use: 1 while a call is in progress.
u8 lk_MenuSet();
// Item text of the current menu; items past the string table read empty.
const char* lk_MenuItemText(u16 vp_Item);

void MenuSetting(u8 v_attrib1, u16 v_attrib2, u16 v_attrib3, u16 v_attrib4, u16 v_attrib5, u8 p_EntryType);
void ReturnMenuNew();
void CopyMenuTextTitle(const char* Text, u16 MenuId);
void CopyMenuTextList(const char* Text, u16 MenuId, u16 NumofIndex);

// Whether the operator column (MenuAttrib41 0x0004) shows its pictures.
u8 IsQTLNMenu7();

void ScrollUp();
void ScrollDown();
void MainMenuScrollUp();
void MainMenuScrollDown();
void MainMenuScrollLeft();
void MainMenuScrollRight();
void MainMenuScrollLeftOnSecond();
void MainMenuScrollRightOnSecond();

// What the menus ask of other modules (stand-ins until they are built).
bool lk2_menu_CSPcheck(u8 item);  // the 1-based item of the menu type is offered
// The SIM's service profile on the main menu's items and the in-call options
// (1 shown, 0 hidden).
u8 lk2_MainMenu_CSPCheck(u8 item);
u8 lk2_CallOptionMenu_CSPCheck(u8 item);
u8 get_aoc_number_of_menu();

// ---------------------------------------------------------------- scroll bars

// The record is kdx's kdxScrollbar_t.
enum : u8 { KDX_SCROLLBAR_BAR = 1, KDX_SCROLLBAR_BAR_LONG = 2, KDX_SCROLLBAR_ICON_LR = 3,
            KDX_SCROLLBAR_ICON_UD = 4, KDX_SCROLLBAR_BAR_MMS_PLAY = 5, KDX_SCROLLBAR_BAR_SYM = 6 };
enum : u16 { ICON_SCROLL_BG_02 = 79, ICON_SCROLL_BG_LONG = 80 };

// The thumb of DisplayScrollbar for that rectangle (y and height).
void lk_ScrollThumb(const Position_t* pos, const kdxScrollbar_t* obj, u16* p_y, u16* p_h);
void DisplayScrollbar(const Position_t* pos, const kdxScrollbar_t* obj);
void DispScrollBar(u16 SelectedIndex, u16 TotalIndex, u16 MaxItem, u16 StartY, u16 Height);
void DispPBScrollBar(u16 SelectedIndex, u16 TotalIndex, u16 MaxItem, u16 StartY, u16 Height);
void DispScrollBarNew(u16 StartIndex, u16 TotalIndex, u16 MaxItem, u16 StartY, u16 Height);
extern u8 gv_Dir_Graphic_Id_List_View;

// ---------------------------------------------------------------- list component

enum : u8 { KCP_FRAMESTYLE_NONE = 0, KCP_FRAMESTYLE_BOX = 1, KCP_FRAMESTYLE_POPUP_BOX = 2 };
enum : u8 {
  KCP_LISTINDEX_NONE = 0, KCP_LISTINDEX_NUMBER = 1, KCP_LISTINDEX_USER_IMAGE = 2, KCP_LISTINDEX_RADIO = 3,
  KCP_LISTINDEX_AMPM_RADIO = 4, KCP_LISTINDEX_CHECK = 5, KCP_LISTINDEX_ALARMDAY = 6, KCP_LISTINDEX_MAINMENU = 7,
  KCP_LISTINDEX_RINGTONE = 8, KCP_LISTINDEX_MELODY = 9, KCP_LISTINDEX_EMS_USER_MELODY = 10,
  KCP_LISTINDEX_EMS_MELODY = 11, KCP_LISTINDEX_MMS_MMSSOUND = 12, KCP_LISTINDEX_T9MENU = 13,
  KCP_LISTINDEX_CHECK_ALL = 14, KCP_LISTINDEX_PRE_READ_CHECK = 15, KCP_EXTRA_SET_CHECK = 16,
  KCP_EXTRA_TONE_SET_CHECK = 17, KCP_LISTINDEX_SET_TONE = 18
};
enum : u8 { DSPLIST_ALLMENU_OBJ = 0, DSPLIST_ACTIVE_OBJ = 1, DSPLIST_SCROLLBAR_OBJ = 2, DSPLIST_FRAME_OBJ = 3 };
enum : u8 { LK_LIST_ITEM_BYTES = 72, LK_LIST_ROW = 18 };
enum : u16 { LK_NO_LIST = 0xFFFF };

typedef struct st_List_data {
  char* pText;
  char* pValue;
  u8 state;
  u8 nbTextLines;
  u16 h;
  u8 ExtItem;
  // pText and pValue as text objects laid out for the list's windows; in a
  // NoRelease list Text shows the caller's string without a link on it.
  kdxText_t Text, Value;
} List_data_t;

typedef struct st_List {
  Position_t TotalPos;
  u8 FrameStyle, ListType, HotKey, NoRelease;
  u16 NumberOfList, FirstDspList, CurList, nbDspList;
  List_data_t* pList;
  kdxScrollbar_t Scrollbar;
  Position_t ListPos, IndexPos, ValuePos, ScrollbarPos;
  u8 stObj[4];
  u8 ListDepth[4];
  // Sliding of the current item's text and value: offset, hidden width,
  // step (+1, -1, 0 before the first turn) and window.
  u16 TextSlidingCount, TextSlidingWidth;
  s16 TempTextCount;
  u8 ValueSlidingCount, ValueSlidingWidth;
  s16 TempValueCount;
  Position_t TextSlidingPos, ValueSlidingPos;
} List_t;

extern List_t DspList;
extern u16 CurrentList, gv_RadioOn, CurrentLongList;

// Items are pool blocks; false when the pool is out.
bool CreateList(List_t* CList, u8 Type, u8 nbList, u8 Release);
enum : u8 { LK_ADD_TEXT = 2, LK_ADD_VALUE = 3, LK_ADD_ICON = 4 };
void AddList(List_t* CList, u16 Index, u8 Type, void* Item, u8 IconIdx);
// AddList, then the item's text or value object laid out again.
void ChangeList(List_t* CList, u16 Index, u8 Type, void* Item, u8 IconIdx);
// The objects of items Cur and Old laid out for one row; the sliding of the
// current item starts again when it is drawn.
void ChageCurList(List_t* pCom, u16 Cur, u16 Old);
void SetListComponent(List_t* List);
void SetCurList(u16 ListNumber);
void SetCurListRadio(u16 v_ActiveLine, u16 v_RadioOn);
u16 GetListOffset(u16 height, const List_data_t* Item, u16 nbTotal, u16 CurMenu);
u16 ListMove(List_t* pCom, u16 Event, u16 index);
u16 ListSelect(List_t* pCom, u16 Event, u8 DigitValue);
void List_ListDestroy(List_t* pCom);
void List_Destroy(List_t* pCom);

// MMI key codes the lists read.
enum : u16 { LK_KEY_DIGIT = 3, LK_KEY_UP = 4, LK_KEY_DOWN = 5, LK_KEY_SEND = 8, LK_KEY_LEFT_SOFT = 14,
             LK_KEY_VOL_UP = 16, LK_KEY_INT = 18, LK_KEY_VOL_DOWN = 19 };

// ---------------------------------------------------------------- long lists

enum : u8 { LONGLIST_SMS_INBOX = 0, LONGLIST_SMS_OUTBOX = 1, LONGLIST_MBOX_IMAGE = 2, LONGLIST_MBOX_MELODY = 3,
            LONGLIST_MBOX_VOICE = 4, LONGLIST_MMS_IMAGE = 5, LONGLIST_MMS_MELODY = 6, LONGLIST_DIR_MELODY = 7,
            LONGLIST_DIR_MGN_MELODY = 8, LONGLIST_MMS_VOICE = 9, LONGLIST_NORMAL_POINTER = 10,
            LONGLIST_CB_CHANNEL = 11, LONGLIST_TYPES = 12 };

enum : u8 { LONGLIST_FORM_NORMAL = 0, LONGLIST_FORM_CHECKBOX = 1, LONGLIST_FORM_CHECKBOX_ALL = 2 };

typedef struct st_LongList {
  u8 stObj[4];
  u8 FrameStyle, LongListType;
  u16 nbList, FirstDspList, CurList, nbDspList, MoveEvent;
  void* ListData;
  u8 LongListForm;  // LONGLIST_FORM_*
  u8* checkState;   // per-item marks of a check-box form without its own store (nbList bytes)
  kdxScrollbar_t Scrollbar;
  Position_t TotalPos, ListPos, ValuePos, IndexPos, ScrollbarPos;
  // The current row's text and value, kept as objects while the others are
  // fetched for each drawing; their sliding as in the list component.
  kdxText_t DspData, ValueData;
  u16 TextSlidingCount, TextSlidingWidth;
  s16 TempTextCount;
  u8 ValueSlidingCount, ValueSlidingWidth;
  s16 TempValueCount;
  Position_t TextSlidingPos, ValueSlidingPos;
} LongList_t;

extern LongList_t DspLongList;
extern u16 InboxCurrentList, InboxFirstDspList, OutboxCurrentList, OutboxFirstDspList, gv_ImageListIndex,
    MboxImageFirstDspList, gv_MboxMelIndex, MboxMelodyFirstDspList, MboxVoiceFirstDspList, MMSImageFirstDspList,
    MMSMelodyFirstDspList, DirMelodyFirstDspList, DirMGNMelodyFirstDspList, MMSVoiceFirstDspList, CBFirstDspList;
extern u8 gv_SmsListType;
extern u16 gv_NbOutboxList;
// The "all" row of a message box's check-all form is checked.
extern u8 gv_CheckAllState;

void lk_PutLongList(LongList_t* p_LongList, u8 ListType, void* Data, u16 nbList, u16 CurList, u16 FirstDspList);
void lk_SetLongListExtInfo(LongList_t* p_LongList, const Position_t* p_TotalPos, u8 FrameStyle,
                           u8 ScrollbarType);
void lk_SetLongList(LongList_t* p_LongList);
u16 lk_LongListMove(LongList_t* p_LongList, u16 Event);
// A pool copy of the row's text (null for none); the caller releases it.
char* lk_GetLongListStrItem(LongList_t* p_LongList, u16 Index);
// The current row's value (the multimedia lists' size texts).
char* lk_GetLongListValueItem(LongList_t* p_LongList, u16 Index);
// The current item's text and value into DspData and ValueData; the sliding
// started again.
void lk_SetDspLonglistItem(LongList_t* p_LongList);
void lk_SetActiveLongList(LongList_t* p_LongList);
// Both objects and, for LONGLIST_NORMAL_POINTER, the data block let go.
void lk_DestroyLongList(LongList_t* p_LongList);
// A protected media file's name (image lists: folder 16, sound lists: 18).
bool lk_LongListItemProtected(const LongList_t* p_LongList, const char* Name);
// The current row's value box below it (LK_VALUE_BELOW) or above it.
void lk_DisplayLongListValue(LongList_t* p_LongList, u8 ValueType);
// One step of the current row's sliding: the ticks to the next, 0 for none.
u32 lk_LongListSlideStep(LongList_t* p_LongList, bool vp_Value);
// The row's index icon from its store (24 for kinds without one, 0 past the list).
u16 lk_GetLongListIndexItem(LongList_t* p_LongList, u16 Index);
// The row's check icon in the check-box forms (27 checked, 28 not; 0 past the
// list or in the normal form). A message box's check-all form has the "all"
// row first, its other rows the entries one before.
u16 lk_GetLongListCheckState(LongList_t* p_LongList, u16 Index);
// The width of a row's text window (it ends at the check mark in the check-box forms).
u16 lk_LongListTextWidth(const LongList_t* p_LongList);
void lk_GetLongListPtr(u8 LongListType, u16** p_CurList, u16** p_FirstList);
void lk_SetCurLongList(u8 LongListType, u16 ListNumber);
u16 lk_GetCurLongList(u8 LongListType);
u8 lk_GetNbDspLongList(u16 Total_h, u16 OneList_h);
u16 GetSmsCurrentList();
void SetSmsCurrentList(u16 CurList);
bool lk_GetSmsListSearchIndex(u16 v_nbTotal, u16 v_Cur, u16 v_nbDsp, u16* p_StartIndex, u16* p_EndIndex);
bool SmsListUpDown(const LongList_t* p_LongList, u16 Event, u16* p_StartIndex, u16* p_EndIndex);

// The message store's rows (stand-ins until the store is built).
const char* sms3_86GetListName(void* p_Data, u16 i);

// ---------------------------------------------------------------- pages, line and value texts, previews

extern char v_DispText[LK_MENU_TEXT];
extern char v_DefaultDispText[59];
extern s16 y_Choice, Dfy_Choice;
extern Position_t D_SwingPos, Df_SwingPos;
extern u16 D_SwingWidth, D_SwingDirection, D_SwingCount, Df_SwingWidth, Df_SwingDirection, Df_SwingCount;
extern u8 mel_vol, gv_CurrMelody, mmi_vib_on_flag, mmi_vib_counter, mmi_sms_vib_counter, mmi_mms_vib_counter;
// The alert type a vibrating alert preview shows (its timer's expiries go on
// with it).
extern u8 gv_AlertPreviewType;

enum : u16 { ICON_LISTINDEX_NONE_16 = 24,  // radio marks: ICON_LISTINDEX_RADIO_ON_16, _OFF_16 (kdx)
             ICON_LISTINDEX_NUMBER_01 = 37, ICON_LISTINDEX_NUMBER_00 = 57 };
// Ticks of the sliding texts, the melody preview's delay and the alert
// previews' vibration timers.
enum : u32 { LK_SLIDE_TICKS = 11, LK_PREVIEW_TICKS = 44, LK_RING_VIB_TICKS = 163, LK_MSG_VIB_TICKS = 17 };

void SaveCurListTextImage(const char* TextStr, u8 FontStyle, u8 Type);
// A text wider than 384 px cut to 369 px plus "..."; its width.
u16 lk_CutForSliding(char* s, size_t size);
// The format of a line that is not highlighted: on the dark skin the list's
// background (ListNormalColor 0xFFFF) is black, so the text's black bit
// (0x1000) gives way to white (0x0010); on a light skin the format is kept.
u16 lk_ListLineFormat(u16 vp_Format);
// The current item's sliding stopped and its counters cleared.
void lk_ListStopSliding(List_t* L);
// One step of a list's sliding text (vp_Value: its value) from its rendered
// strip; the ticks until the next step (109 at either end, else 8).
u32 lk_ListSlideStep(List_t* p_List, bool vp_Value);
void DisplaySubMenu();
void TitleAndLineMode();
// The picture page: each line's picture at its left (the item string's first byte).
void ImageMenu();
void RadioMenu(u8 MelStart);
void DisplayChoice(s16 y_pos, s16 validwidth);
void DisplayDefault(s16 y_pos, s16 validwidth);
// The number icon of an item's line (0: none).
u16 lk_MenuNumberIcon(u16 vp_Item);
// The phonebook-type main screen: the main items' strip and the highlighted
// item's sub-list (three lines), from SubMenu[set][main item 0-9][sub item
// 0-50]; an empty strip or sub-list is a blocking report. The moves step the
// sub-list (up, down) or the main item (left, right), skipping refused sub
// items.
enum : u8 { LK_MAIN_PREVIEWS = 10, LK_MAIN_SUBS = 51 };
extern char SubMenu[LK_MENU_SETS][LK_MAIN_PREVIEWS][LK_MAIN_SUBS][LK_MENU_TEXT];
enum : u32 { LK_GD_MAIN_STRIP_EMPTY = 0x86090022u, LK_GD_MAIN_SUB_EMPTY = 0x86090023u,
             LK_GD_PB_UP_EMPTY = 0x86091340u, LK_GD_PB_DOWN_EMPTY = 0x86091441u,
             LK_GD_PB_LEFT_EMPTY = 0x86091524u, LK_GD_PB_RIGHT_EMPTY = 0x86091628u,
             LK_GD_PB_RIGHT_SUB_EMPTY = 0x86091629u };
void MainScreen();
void ScrollUpPhonebookMainSubMenu();
void ScrollDownPhonebookMainSubMenu();
void ScrollLeftPhonebookMainSubMenu();
void ScrollRightPhonebookMainMenu();
void MelodyOrVib_InRingtoneAlertTypeMenu(u8 Current_position);
void MelodyOrVib_InSMSAlertTypeMenu(u8 Current_position);
void MelodyOrVib_InMMSAlertTypeMenu(u8 Current_position);
u8 sms2_41GetSmsAlertInfo(u8 vp_Kind);  // the stored SMS alert tone

// ---------------------------------------------------------------- list and long-list drawing

enum : u8 { LK_VALUE_NONE = 0, LK_VALUE_BELOW = 1, LK_VALUE_ABOVE = 2 };
enum : u16 { LK_ROW_STOP = 65535 };
u16 libListDisplay(Position_t pos, const List_data_t* pItem, u8 Type, u16 index, u8 isActive, u8 ValueType);
void DisplayList(List_t* pCom);
void DspFrame(Position_t Position, u8 Type);
void lk_DisplayLongList(LongList_t* p_LongList);

// ---------------------------------------------------------------- position text and values

// v_flag bit 29: no position text (the internal menu bit: lk9int.h).
enum : u32 { LK_FLAG_NO_POSITION = 0x20000000 };
extern u8 gv_NowIn_IdleManualSearch;
// The path of the highlighted entry (p0 the main item's number) and the
// position text ("%d/%d", empty when not shown) of the current level.
void lk_MenuPath(u8 RadioMenuId, u8 p[10], u8* p_Depth);
// True inside the received broadcast messages (their list, viewer and
// options); clears the idle text's viewer mark then.
bool CheckCbHandlingMenu();
const char* lk_MenuPositionText();
void DisplayMenuNumberAndValue(u8 RadioMenuId);
void GetDefaultMenuValue(u8 MenuMainPhoneId, const u8 p[10]);
// A menu (by its first text) and the values its entries take: the main item
// of the value paths they stand for (or none) and, when not 0, the entry
// under it that the menu stands for (lk5valuetab.cpp).
enum : u8 { LK_VALUES_NONE = 0, LK_VALUES_CALL_LOG = 2, LK_VALUES_MESSAGES = 5 };
struct t_lk_ValueLayout {
  u16 v_MenuText;
  u8 v_Values;
  u8 v_Entry;
};
extern const t_lk_ValueLayout ga_lk_ValueLayouts[];
extern const u8 gv_lk_ValueLayoutCount;
// The value path of the entry on path p: the path below the deepest menu
// on it that has a row, under that row's main item (p itself when none has
// one); false when that menu shows no values.
bool lk_ValuePath(const u8 p[10], u8 q[10]);
// The message store's counts (stand-ins until the store is built).
u16 sms2_40GetTotalNumMsgInbox();
u16 sms2_40GetTotalNumMsgOutbox();
