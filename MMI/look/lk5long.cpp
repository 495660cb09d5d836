// Long lists: rows fetched from their stores, each kind with its cursor.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dsc0mmi.h"
#include "lk5menu.h"
#include "mbox.h"
#include "mms.h"
#include "rtke.h"
#include "sms.h"
#include "tfsapp.h"

// Shows lists whose rows stay in the message and media stores, holding text objects for the
// current row alone. lk_PutLongList takes the list and its cursor, lk_SetLongListExtInfo the area
// and style, and lk_SetLongList then works out the windows and page and loads the row.
// lk_LongListMove changes the row, reloads it and saves the cursor and page start in the variables
// lk_GetLongListPtr picks for that kind. Loading a row also restarts the sliding of texts too wide
// for their windows.
LongList_t DspLongList;
u8 gv_CheckAllState;
u16 InboxCurrentList, InboxFirstDspList, OutboxCurrentList, OutboxFirstDspList, gv_ImageListIndex,
    MboxImageFirstDspList, gv_MboxMelIndex, MboxMelodyFirstDspList, MboxVoiceFirstDspList, MMSImageFirstDspList,
    MMSMelodyFirstDspList, DirMelodyFirstDspList, DirMGNMelodyFirstDspList, MMSVoiceFirstDspList, CBFirstDspList;

namespace {
enum : u16 { PAGE = 5, ROW = 18 };

// Null and empty strings both give null, which Keep turns into an empty object. Otherwise the
// caller owns the copy.
char* Copy(const char* s) {
  if (s == nullptr || s[0] == 0) return nullptr;
  const size_t n = std::strlen(s);
  char* c = static_cast<char*>(RtkGetMemory(static_cast<u16>(n + 1)));
  if (c != nullptr) std::memcpy(c, s, n + 1);
  return c;
}

void Mark(LongList_t* L) { L->stObj[0] = L->stObj[1] = L->stObj[2] = 1; }
}  // namespace

// ListData is released for LONGLIST_NORMAL_POINTER alone; for other kinds the pointer is dropped
// and what it refers to is left alone.
void lk_DestroyLongList(LongList_t* L) {
  ReleaseTextObj(&L->DspData);
  ReleaseTextObj(&L->ValueData);
  if (L->ListData != nullptr && L->LongListType == LONGLIST_NORMAL_POINTER) RtkReleaseMemory(L->ListData);
  L->ListData = nullptr;
}

void lk_PutLongList(LongList_t* L, u8 ListType, void* Data, u16 nbList, u16 CurList, u16 FirstDspList) {
  // The kept row goes even without a store handle (media lists put none).
  lk_DestroyLongList(L);
  // The new type is stored after the destroy, which needs the old one to decide whether ListData
  // is released.
  L->ListData = Data, L->LongListType = ListType, L->nbList = nbList;
  // A saved cursor may lie past the end of a list that has shrunk: 7 in a list of 3 becomes 2, and
  // an empty list gives 0.
  const u16 last = nbList == 0 ? 0 : static_cast<u16>(nbList - 1);
  L->CurList = CurList > last ? last : CurList;
  L->FirstDspList = FirstDspList > last ? last : FirstDspList;
}

void lk_SetLongListExtInfo(LongList_t* L, const Position_t* p_TotalPos, u8 FrameStyle, u8 ScrollbarType) {
  L->TotalPos = *p_TotalPos, L->FrameStyle = FrameStyle, L->Scrollbar.Type = ScrollbarType;
}

// Needs the count and cursor from lk_PutLongList and the area and frame from
// lk_SetLongListExtInfo.
void lk_SetLongList(LongList_t* L) {
  const Position_t& t = L->TotalPos;
  const u16 m = L->FrameStyle == KCP_FRAMESTYLE_BOX ? 2 : 0;
  const u16 iw = L->LongListType <= LONGLIST_SMS_OUTBOX ? 23 : 16;
  L->IndexPos = Position_t{static_cast<u16>(t.x + m), static_cast<u16>(t.y + m), iw, ROW};
  // For a boxed SMS list at x 0 and 128 wide, the text starts at 25 and is 128 - (23 + 4 + 4) = 97
  // wide. The scroll bar takes columns 122 to 125, leaving 2 for the frame.
  L->ListPos = Position_t{static_cast<u16>(t.x + m + iw), static_cast<u16>(t.y + m),
                          static_cast<u16>(t.w - (iw + 2 * m + 4)), static_cast<u16>(t.h - 2 * m)};
  L->ValuePos.w = static_cast<u16>(L->ListPos.w < 61 ? L->ListPos.w - 10 : L->ListPos.w - 20);
  L->ValuePos.h = ROW;
  L->ScrollbarPos = Position_t{static_cast<u16>(L->ListPos.x + L->ListPos.w), static_cast<u16>(t.y + m), 4,
                               L->ListPos.h};
  L->nbDspList = PAGE;
  if (L->nbList < PAGE) L->nbDspList = L->nbList, L->FirstDspList = 0;
  // One correction at most is made to the page start. With 12 rows, start 3 and cursor 9, the page
  // would end at 7, so the start becomes 9 - 4 = 5.
  if (L->FirstDspList > L->nbList - L->nbDspList)
    L->FirstDspList = static_cast<u16>(L->nbList - L->nbDspList);
  else if (L->CurList < L->FirstDspList)
    L->FirstDspList = L->CurList;
  else if (L->nbDspList > 0 && L->CurList > L->FirstDspList + L->nbDspList - 1)
    L->FirstDspList = static_cast<u16>(L->CurList - (L->nbDspList - 1));
  // Has to follow the window setup, because the row's objects are built in ListPos and ValuePos
  // and the sliding is measured against them.
  lk_SetDspLonglistItem(L);
  L->Scrollbar.Total = L->nbList, L->Scrollbar.Cur = L->CurList;
  L->Scrollbar.FirstDsp = L->FirstDspList, L->Scrollbar.nbDsp = L->nbDspList;
}

namespace {
enum : u8 { FONT = 7, DRM_IMAGES = 16, DRM_SOUNDS = 18, SLIDE_TEXT = 2, SLIDE_VALUE = 3, SLIDE_PROTECTED = 5 };
enum : u32 { SLIDE_START_TICKS = 11 };
enum : u16 { VALUE_WIDTH_MAX = 256, ICON_LOCK_READ = 128, ICON_LOCK_UNOPENED = 129 };
enum : u8 { FORM_CHECKBOX_ALL = LONGLIST_FORM_CHECKBOX_ALL };

u16 Width(const char* s) {
  return static_cast<u16>(kreGetTextWidth(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(s), 0, 0));
}

// The object takes the pool copy s (null: an empty object).
void Keep(kdxText_t* t, char* s, const Position_t& pos) {
  // The former row's text is let go before data is overwritten, while the object still knows it.
  ReleaseTextObj(t);
  if (s == nullptr) return;
  t->textinfo.data = s;
  MakeTextObj(pos, t, FONT);
}
}  // namespace

// Asks the DRM check about images and melodies; for the other kinds, and for an empty name, the
// answer is false.
bool lk_LongListItemProtected(const LongList_t* L, const char* Name) {
  if (Name == nullptr || Name[0] == 0) return false;
  u8 app;
  switch (L->LongListType) {
    case LONGLIST_MBOX_IMAGE: case LONGLIST_MMS_IMAGE: app = DRM_IMAGES; break;
    case LONGLIST_MBOX_MELODY: case LONGLIST_MMS_MELODY: case LONGLIST_DIR_MELODY: case LONGLIST_DIR_MGN_MELODY:
      app = DRM_SOUNDS;
      break;
    default: return false;
  }
  // The check takes a wide string. The zeroed array has one element to spare, so a name of
  // KDX_DECODE_MAX characters still ends in zero.
  u16 wide[KDX_DECODE_MAX + 1] = {};
  UTF8Decode(reinterpret_cast<const u8*>(Name), wide, static_cast<u16>(std::strlen(Name)));
  return mmscommon0_53TFSDRMCheck(app, wide);
}

// MMS media rows have a size as their value; the other kinds give null and so an empty value
// object.
char* lk_GetLongListValueItem(LongList_t* L, u16 Index) {
  if (Index >= L->nbList) return nullptr;
  switch (L->LongListType) {
    case LONGLIST_MMS_IMAGE: return Copy(mms_GetImageListSize(Index));
    case LONGLIST_MMS_MELODY: return Copy(mms_GetMelodyListSize(Index));
    case LONGLIST_MMS_VOICE: return Copy(mms_GetVoiceListSize(Index));
    default: return nullptr;
  }
}

void lk_SetDspLonglistItem(LongList_t* L) {
  Keep(&L->DspData, lk_GetLongListStrItem(L, L->CurList), L->ListPos);
  Keep(&L->ValueData, lk_GetLongListValueItem(L, L->CurList), L->ValuePos);
  // Comes last because it measures the texts just loaded.
  lk_SetActiveLongList(L);
}

void lk_SetActiveLongList(LongList_t* L) {
  // Timers started for the former row must not go on moving the new one, so both are stopped
  // before the counters are reset.
  RtkStopTimer(lk_TimerId(TIMER_LIST_TEXT_SLIDING));
  RtkStopTimer(lk_TimerId(TIMER_LIST_VALUE_SLIDING));
  L->TextSlidingCount = L->TextSlidingWidth = 0, L->TempTextCount = 0;
  L->ValueSlidingCount = L->ValueSlidingWidth = 0, L->TempValueCount = 0;
  const char* text = L->DspData.textinfo.data;
  if (text != nullptr && Width(text) > L->ListPos.w) {
    // The cutting works on a local copy, so the object keeps the full name, which the protection
    // check also needs.
    char s[151];
    std::snprintf(s, sizeof s, "%s", text);
    const u16 w = lk_CutForSliding(s, sizeof s);
    SaveCurListTextImage(s, FONT, lk_LongListItemProtected(L, text) ? SLIDE_PROTECTED : SLIDE_TEXT);
    L->TextSlidingWidth = static_cast<u16>(w - L->ListPos.w + 2);
    // The row's window is wider than ListPos: a text that fits it stays; a
    // moving one beside a narrow index icon moves 7 pixels less.
    const u16 icon = lk_GetLongListIndexItem(L, L->CurList);
    const bool lock = icon == ICON_LOCK_READ || icon == ICON_LOCK_UNOPENED;
    const int win = lk_LongListTextWidth(L);
    // The right side adds up to w again. With ListPos.w 97 the normal row's window is 110: a text
    // of 105 gives a sliding width of 10 and stays still, while one of 120 gives 25 and slides.
    if (L->LongListForm != FORM_CHECKBOX_ALL && win > L->TextSlidingWidth + L->ListPos.w - 2) {
      L->TextSlidingWidth = 0;
      L->DspData.scrollinfo.FlagShift = 0;
    } else {
      // The test for more than 7 keeps the unsigned width above zero: 25 becomes 18, but 7 or less
      // is left alone.
      if (L->LongListForm != FORM_CHECKBOX_ALL && !lock && L->TextSlidingWidth > 7) L->TextSlidingWidth -= 7;
      RtkStartTimer(lk_TimerId(TIMER_LIST_TEXT_SLIDING), LK_MMI_TASK, SLIDE_START_TICKS, RTK_TIMER_ONE_SHOT, 2);
    }
  }
  const char* value = L->ValueData.textinfo.data;
  if (value != nullptr) {
    const u16 w = std::min<u16>(Width(value), VALUE_WIDTH_MAX);
    if (w > L->ValuePos.w) {
      SaveCurListTextImage(value, FONT, SLIDE_VALUE);
      // The cap protects the narrowing to u8, where 258 would turn into 2. A value 90 wide in a
      // window of 77 gives 15.
      L->ValueSlidingWidth = static_cast<u8>(std::min<u16>(w - L->ValuePos.w + 2, 255));
      RtkStartTimer(lk_TimerId(TIMER_LIST_VALUE_SLIDING), LK_MMI_TASK, SLIDE_START_TICKS, RTK_TIMER_ONE_SHOT, 2);
    }
  }
}

// The caller owns the returned copy. Kinds not named here, and rows past the end, give null and
// thus an empty row.
char* lk_GetLongListStrItem(LongList_t* L, u16 Index) {
  if (Index >= L->nbList) return nullptr;
  switch (L->LongListType) {
    case LONGLIST_SMS_INBOX:
      return Copy(sms3_86GetListName(L->ListData, Index));
    case LONGLIST_SMS_OUTBOX:
      // Newest first.
      if (Index >= gv_NbOutboxList) return nullptr;
      // With 7 stored entries, row 0 shows entry 6 and row 6 entry 0. The test above keeps the
      // subtraction from wrapping when the list counts more rows than the outbox holds.
      return Copy(sms3_86GetListName(L->ListData, static_cast<u16>(gv_NbOutboxList - 1 - Index)));
    case LONGLIST_MBOX_IMAGE:
      return Copy(Mbox_GetImageListName(Index));
    case LONGLIST_MBOX_MELODY:
      return Copy(Mbox_GetMelodyListName(Index));
    case LONGLIST_MBOX_VOICE:
      return Copy(Mbox_GetVoiceListName(Index));
    case LONGLIST_MMS_IMAGE:
      return Copy(mms_GetImageListName(Index));
    case LONGLIST_MMS_MELODY:
      return Copy(mms_GetMelodyListName(Index));
    case LONGLIST_MMS_VOICE:
      return Copy(mms_GetVoiceListName(Index));
    default:
      return nullptr;
  }
}

// A row past the end gives 0, while a kind without icons of its own gives the blank 16-pixel icon.
u16 lk_GetLongListIndexItem(LongList_t* L, u16 Index) {
  if (Index >= L->nbList) return 0;
  switch (L->LongListType) {
    case LONGLIST_SMS_INBOX:
      return sms3_87GetListIndex(SMS_LIST_INBOX, Index);
    case LONGLIST_SMS_OUTBOX:
      if (Index >= gv_NbOutboxList) return 0;
      // Turned round in the same way as the name, so that icon and text belong to the same
      // message.
      return sms3_87GetListIndex(SMS_LIST_OUTBOX, static_cast<u16>(gv_NbOutboxList - 1 - Index));
    case LONGLIST_MBOX_IMAGE:
      return Mbox_GetImageListIndex(Index);
    case LONGLIST_MBOX_MELODY:
      return Mbox_GetMelodyListIndex(Index);
    case LONGLIST_MBOX_VOICE:
      return Mbox_GetVoiceListIndex(Index);
    case LONGLIST_MMS_IMAGE:
      return mms_GetImageListIndex(Index);
    case LONGLIST_MMS_MELODY:
      return mms_GetMelodyListIndex();
    case LONGLIST_MMS_VOICE:
      return mms_GetVoiceListIndex();
    default:
      return ICON_LISTINDEX_NONE_16;
  }
}

// With ListPos.w 97 this gives 110 in the normal form and 79 in the others.
u16 lk_LongListTextWidth(const LongList_t* L) {
  // {x + iw + 2, ..., w - iw - 2 + 15}; the check-box forms end it at their mark.
  return static_cast<u16>(L->LongListForm == LONGLIST_FORM_NORMAL ? L->ListPos.w + 13 : L->ListPos.w - 18);
}

u16 lk_GetLongListCheckState(LongList_t* L, u16 Index) {
  enum : u16 { CHECK_ON = 27, CHECK_OFF = 28 };
  if (Index >= L->nbList || L->LongListForm == LONGLIST_FORM_NORMAL) return 0;
  const bool sms = L->LongListType == LONGLIST_SMS_INBOX || L->LongListType == LONGLIST_SMS_OUTBOX;
  // Other kinds carry their marks in checkState, one per row; without that array the rows show as
  // unchecked.
  if (!sms) return L->checkState != nullptr && L->checkState[Index] != 0 ? CHECK_ON : CHECK_OFF;
  u16 i = Index;
  if (L->LongListForm == LONGLIST_FORM_CHECKBOX_ALL) {
    if (Index == 0) return gv_CheckAllState != 0 ? CHECK_ON : CHECK_OFF;
    // Row 0 is the check-all row, so messages start at row 1. In an outbox of 7, row 3 gives i 2
    // and entry 7 - 1 - 2 = 4.
    i = static_cast<u16>(Index - 1);
  }
  if (L->LongListType == LONGLIST_SMS_INBOX) return sms3_89GetStateIcon(SMS_LIST_INBOX, i);
  // The outbox row shows the entry from the newest; its mark is that entry's.
  if (i >= gv_NbOutboxList) return CHECK_OFF;
  return sms3_89GetStateIcon(SMS_LIST_OUTBOX, static_cast<u16>(gv_NbOutboxList - 1 - i));
}

// Finds where a kind keeps its cursor and page start; either result may be left out by passing
// null. Kinds without a cursor of their own share CurrentLongList, so the last one used sets it
// for the others.
void lk_GetLongListPtr(u8 Type, u16** p_Cur, u16** p_First) {
  u16* first = &DspLongList.FirstDspList;
  u16* cur = &CurrentLongList;
  switch (Type) {
    case LONGLIST_SMS_INBOX:
    case LONGLIST_SMS_OUTBOX:
      // The SMS pair is chosen by gv_SmsListType and not by Type, so that variable must be right
      // before the call.
      cur = gv_SmsListType == 1 ? &OutboxCurrentList : &InboxCurrentList;
      first = gv_SmsListType == 1 ? &OutboxFirstDspList : &InboxFirstDspList;
      break;
    case LONGLIST_MBOX_IMAGE: cur = &gv_ImageListIndex, first = &MboxImageFirstDspList; break;
    case LONGLIST_MBOX_MELODY: cur = &gv_MboxMelIndex, first = &MboxMelodyFirstDspList; break;
    case LONGLIST_MBOX_VOICE: first = &MboxVoiceFirstDspList; break;
    case LONGLIST_MMS_IMAGE: first = &MMSImageFirstDspList; break;
    case LONGLIST_MMS_MELODY: first = &MMSMelodyFirstDspList; break;
    case LONGLIST_DIR_MELODY: first = &DirMelodyFirstDspList; break;
    case LONGLIST_DIR_MGN_MELODY: first = &DirMGNMelodyFirstDspList; break;
    case LONGLIST_MMS_VOICE: first = &MMSVoiceFirstDspList; break;
    case LONGLIST_CB_CHANNEL: first = &CBFirstDspList; break;
    default: break;
  }
  if (p_Cur != nullptr) *p_Cur = cur;
  if (p_First != nullptr) *p_First = first;
}

void lk_SetCurLongList(u8 Type, u16 ListNumber) {
  u16 *cur, *first;
  // Page start and cursor both get ListNumber. Given to lk_PutLongList and lk_SetLongList, row 10
  // of 12 then yields start 12 - 5 = 7, with the cursor still on the page.
  lk_GetLongListPtr(Type, &cur, &first);
  if (Type >= LONGLIST_TYPES || Type == LONGLIST_NORMAL_POINTER) {
    CurrentLongList = ListNumber;
    return;
  }
  *cur = ListNumber, *first = ListNumber;
}

// The argument is ignored: the answer is the cursor of DspLongList, whatever kind it holds.
u16 lk_GetCurLongList(u8) { return DspLongList.CurList; }

u8 lk_GetNbDspLongList(u16 Total_h, u16 OneList_h) {
  return OneList_h == 0 ? 0 : static_cast<u8>(Total_h / OneList_h);
}

u16 GetSmsCurrentList() { return gv_SmsListType != 0 ? OutboxCurrentList : InboxCurrentList; }
void SetSmsCurrentList(u16 CurList) { (gv_SmsListType != 0 ? OutboxCurrentList : InboxCurrentList) = CurList; }

// Moves the cursor one row with wrapping. Returns the key if the row changed, and 0 for other
// keys, an empty list or a list of one. The redraw marks are set in those cases too.
u16 lk_LongListMove(LongList_t* L, u16 Event) {
  Mark(L);
  if (L->nbList == 0) return 0;
  const u16 old = L->CurList, last = static_cast<u16>(L->nbList - 1);
  const u16 shown = L->nbDspList == 0 ? 1 : L->nbDspList;
  if (Event == LK_KEY_DOWN || Event == LK_KEY_VOL_DOWN) {
    if (L->CurList >= last) {
      L->CurList = 0, L->FirstDspList = 0;
    } else {
      ++L->CurList;
      // The page follows once the cursor reaches its bottom row: with 5 shown from 0, row 4 keeps
      // start 0 and row 5 makes it 1. The second test keeps the subtraction from going below zero.
      if (L->CurList >= L->FirstDspList + shown - 1 && L->CurList + 1 >= shown)
        L->FirstDspList = static_cast<u16>(L->CurList - shown + 1);
    }
  } else if (Event == LK_KEY_UP || Event == LK_KEY_VOL_UP) {
    if (L->CurList == 0) {
      L->CurList = last;
      // Wrapping upwards shows the last full page: 12 rows with 5 shown start at 7.
      L->FirstDspList = L->nbList > shown ? static_cast<u16>(L->nbList - shown) : 0;
    } else {
      --L->CurList;
      if (L->CurList < L->FirstDspList) L->FirstDspList = L->CurList;
    }
  } else {
    return 0;
  }
  // In a list of one the wrap ends on the same row, so the text is not reloaded and its sliding
  // goes on undisturbed.
  if (L->CurList == old) return 0;
  lk_SetDspLonglistItem(L);
  u16 *cur, *first;
  lk_GetLongListPtr(L->LongListType, &cur, &first);
  // Kinds without a saved page start get a pointer to DspLongList's own field, which must not be
  // overwritten when L is a different list.
  if (first != &DspLongList.FirstDspList) *first = L->FirstDspList;
  *cur = L->CurList;
  L->Scrollbar.Cur = L->CurList, L->Scrollbar.FirstDsp = L->FirstDspList;
  return Event;
}

// Picks a range of nb rows that contains cur, or the whole list if it is shorter. When the
// arguments are refused, the outputs are left unwritten.
bool lk_GetSmsListSearchIndex(u16 total, u16 cur, u16 nb, u16* p_Start, u16* p_End) {
  if (cur >= total || p_Start == nullptr || p_End == nullptr || nb >= 7) return false;
  if (total < nb) {
    *p_Start = 0, *p_End = static_cast<u16>(total - 1);
    return total != 0;
  }
  if (cur < nb) {
    *p_Start = 0, *p_End = static_cast<u16>(nb - 1);
    return total != 0;
  }
  // Past the first page the range ends at cur until the last nb rows are reached. With total 20
  // and nb 5, cur 9 gives 5 to 9 and cur 17 gives 15 to 19.
  if (total - nb > cur) {
    *p_Start = static_cast<u16>(cur - (nb - 1)), *p_End = cur;
    return *p_Start != 0;
  }
  *p_Start = static_cast<u16>(total - nb), *p_End = static_cast<u16>(total - 1);
  return *p_Start != 0;
}

// Tells which rows the coming key will bring onto the page, so it has to run before
// lk_LongListMove changes the cursor. False, with both outputs 0, means no new rows.
bool SmsListUpDown(const LongList_t* L, u16 Event, u16* p_Start, u16* p_End) {
  *p_Start = *p_End = 0;
  if (L->nbList <= L->nbDspList) return false;
  const u16 n = L->nbList, d = L->nbDspList, c = L->CurList;
  if (Event == LK_KEY_UP) {
    // Wrapping up needs the last page, less what the first page already shows. With d 5, 12 rows
    // give 7 to 11, while 7 rows give 5 to 6 because rows 2 to 4 are already there.
    if (c == 0) {
      *p_Start = n >= 2 * d ? static_cast<u16>(n - d) : d;
      *p_End = static_cast<u16>(n - 1);
      return true;
    }
    if (c == L->FirstDspList) {
      *p_Start = *p_End = static_cast<u16>(c - 1);
      return true;
    }
  } else if (Event == LK_KEY_DOWN) {
    if (c == n - 1) {
      *p_End = static_cast<u16>(d - 1);
      return true;
    }
    // From the bottom row the page moves by one, so a single new row comes in; higher up the
    // cursor moves within the page.
    if (c == L->FirstDspList + d - 1) {
      *p_Start = *p_End = static_cast<u16>(c + 1);
      return true;
    }
  }
  return false;
}
