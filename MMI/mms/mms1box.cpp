// The MMS message-box list: its rows from the sorted header list of the
// open box (status icon by the header and the scheduler, subject or
// correspondent, size), the icon list's drawing (rows, current row, icons,
// texts, value box, scroll bar) and the box's redraw when a transfer
// changes an icon.
#include <cstdio>
#include <cstring>

#include "lk5menu.h"
#include "lkdraw.h"
#include "look.h"
#include "mmstext.h"
#include "mmsbox.h"
#include "mmsedit.h"
#include "mmsiconlist.h"
#include "mmssm.h"

namespace {

enum : u8 { LIST_FONT = 7, STATUS_W = 21, STATUS_H = 17, KEYED = 7 };
enum : u16 { SK_ADD = 151, SK_BACK = 148, STYLE_CURRENT = 0x91, STYLE_ROW = 0x1001, TX_INBOX = 3202, TX_OUTBOX = 3203, TX_DRAFT = 3204,
             TX_MYFOLDER = 3205, TX_NO_SUBJECT = 3312, TX_NO_NUMBER = 3720 };

// Gives an empty string where the text is missing, so the result can go straight to "%s".
const char* T(u16 vp_Text) {
  const char* t = lk_get_text(vp_Text);
  return t != nullptr ? t : "";
}

// At most vp_Room - 1 bytes of whole characters, terminated.
void Put(char* pp_Out, size_t vp_Room, const char* pp_Text) { mms1_CopyCut(pp_Out, pp_Text, vp_Room - 1); }

// The priority is in the MMS encoding: 128 is low and 130 is high. Anything else, including 129
// and a field left at 0, gets the normal icon.
u8 ByPriority(u8 vp_Priority, u8 vp_High, u8 vp_Low, u8 vp_Normal) {
  return vp_Priority == 128 ? vp_Low : vp_Priority == 130 ? vp_High : vp_Normal;
}

// Pending and InSession ask the scheduler through its link. Until the link and its function are
// set, both answer no, and the icon then depends on the header alone.
bool Pending(u32 vp_Id) {
  return gp_mms_Scheduler != nullptr && gp_mms_Scheduler->p_Field != nullptr &&
         gp_mms_Scheduler->p_Field(vp_Id, MMSSM_STATUS_TYPE) == MMSSM_STATUS_PENDING;
}
bool InSession(u32 vp_Id) {
  return gp_mms_Scheduler != nullptr && gp_mms_Scheduler->p_InSession != nullptr &&
         gp_mms_Scheduler->p_InSession(vp_Id) != 0;
}
// Takes both forms of yes: 128 as MMS encodes it and a plain 1. The encoded no, 129, is not zero,
// so a simple test for non-zero would be wrong.
bool IsSet(MBool vp_Flag) { return vp_Flag == 128 || vp_Flag == 1; }

// The picture preview: the title with both arrows, "Add", "Back" and the
// size between them, the picture of row 4 in the cleared work area, its
// animation started.
void PreviewView(t_MmsIconListMenu& l) {
  mms1_27LeftRightArrowTitle(l.v_Title, 0, l.v_MmsListItemMaxNum, 1);
  char al_Middle[MMS_LIST_TEXT + 4] = "";
  // Without a size the middle text stays empty, and the softkey call below gets null in its place.
  if (const char* z = mms_GetImageListSize(l.v_MmsListItemCurrentIndex))
    std::snprintf(al_Middle, sizeof al_Middle, "[%s]", z);
  Reg_Draw_Softkey(lk_get_sofk(SK_ADD), 0, lk_get_sofk(SK_BACK), 0, al_Middle[0] != 0 ? al_Middle : nullptr, 0, 1);
  FillBoxColorInvalid(l.v_WorkScreenX, l.v_WorkScreenY, l.v_WorkScreenW, l.v_WorkScreenH, 0xFFFF);
  mms1_00MC_LK_GRAPHIC_DSPINVALID(static_cast<s16>(l.v_WorkScreenX + l.v_IconOffsetX),
                                  static_cast<s16>(l.v_WorkScreenY + l.v_IconOffsetY), l.v_IconRowW, l.v_IconRowH,
                                  l.v_IconRow[4], 0);
  // Only a started image of type 9 with more than one frame needs the timer; a single frame stays
  // as drawn.
  if (gv_MmsAnimatedGif.v_Started && gv_MmsAnimatedGif.v_ImageType == 9 && gv_MmsAnimatedGif.v_NumOfFrames > 1) {
    gv_MmsMsgStatus |= 0x8;
    gv_MmsAnimatedGif.v_FrameNo = 1;
    // All in whole numbers: a duration of 10 gives 100000 / 4615 = 21, half of it is 10, plus 1 is
    // 11 ticks. The added 1 keeps a duration of 0 from starting a timer of no ticks.
    const u32 vl_Ticks = (gv_MmsAnimatedGif.v_Duration * 10000u / 4615u) / 2u + 1u;
    RtkStartTimer(lk_TimerId(TIMER_MMS_GIF_TIMER), LK_MMI_TASK, vl_Ticks, RTK_TIMER_ONE_SHOT, 1);
  }
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

}  // namespace

// Chooses the status icon of one row. The order of the tests is the priority of the states: what
// the scheduler is doing with an inbox message hides its read state and priority.
u8 mms1_35_1MsgBoxIcon(u8 vp_Box, const MM_S_MESSAGE_HEADER& h) {
  const MM_S_MMS_MSG_HDR& m = h.messageTypeHeader.mms;
  switch (vp_Box) {
    case MMS_MSGBOX_INBOX: {
      // Tested before the session, so a message waiting for its retry shows the retry icon even if
      // it also has a session.
      if (Pending(h.id)) return ICON_MMS_RETRY;
      if (InSession(h.id) || mms3_130CheckRetrievingListWithMessageId(h.id)) return ICON_MMS_INBOX_RETRIVING;
      const bool vl_Read = h.read == 1;
      // Not yet retrieved means that only the notification is there, which has its own set of
      // icons.
      if (m.retrieved != 1)
        return vl_Read ? ByPriority(m.priority, ICON_MMS_INBOX_NOTI_READ_HIGH, ICON_MMS_INBOX_NOTI_READ_LOW,
                                    ICON_MMS_INBOX_NOTI_READ_NORMAL)
                       : ByPriority(m.priority, ICON_MMS_INBOX_NOTI_UNREAD_HIGH, ICON_MMS_INBOX_NOTI_UNREAD_LOW,
                                    ICON_MMS_INBOX_NOTI_UNREAD_NORMAL);
      return vl_Read ? ByPriority(m.priority, ICON_MMS_INBOX_READ_HIGH, ICON_MMS_INBOX_READ_LOW,
                                  ICON_MMS_INBOX_READ_NORMAL)
                     : ByPriority(m.priority, ICON_MMS_INBOX_UNREAD_HIGH, ICON_MMS_INBOX_UNREAD_LOW,
                                  ICON_MMS_INBOX_UNREAD_NORMAL);
    }
    case MMS_MSGBOX_OUTBOX:
      // A delivered message shows so whatever the scheduler says about it.
      if (IsSet(m.delivered)) return ICON_MMS_OUTBOX_SENT_DELIVERED;
      if (Pending(h.id)) return ICON_MMS_RETRY;
      if (InSession(h.id)) return ICON_MMS_OUTBOX_SENDING;
      // With no session and no retry, the stored status decides: 0, 3 and 4 show a failure, 1
      // shows sending, and the rest count as sent.
      switch (m.sentStatus) {
        case 0:
        case 3:
        case 4: return ICON_MMS_OUTBOX_SENDING_FAIL;
        case 1: return ICON_MMS_OUTBOX_SENDING;
        default: return ICON_MMS_OUTBOX_SENT;
      }
    case MMS_MSGBOX_DRAFT: return ICON_MMS_DRAFTBOX_SENDING_HOLD;
    // Other boxes show the same icon for each message, whatever its state or priority.
    default: return ICON_MMS_INBOX_READ_NORMAL;
  }
}

// Fills the title and the rows on screen from the sorted headers; mms1_26IconListMenuView then
// draws from these fields. It must run again whenever the window, the list or a message's state
// changes.
void mms1_35MsgBoxIconListMenuInitialize(t_MmsIconListMenu* l) {
  if (l == nullptr) return;
  const u8 vl_Box = gv_MmsMsgBoxLocation;
  const u16 vl_Name = vl_Box == MMS_MSGBOX_INBOX    ? TX_INBOX
                      : vl_Box == MMS_MSGBOX_OUTBOX ? TX_OUTBOX
                      : vl_Box == MMS_MSGBOX_DRAFT  ? TX_DRAFT
                                                    : TX_MYFOLDER;
  // The index counts from 0 and the title from 1, so index 2 of 9 items gives "[3/9]".
  std::snprintf(l->v_Title, sizeof l->v_Title, "%s [%d/%d]", T(vl_Name), l->v_MmsListItemCurrentIndex + 1,
                l->v_MmsListItemMaxNum);
  l->v_IconRowW = STATUS_W, l->v_IconRowH = STATUS_H;
  l->v_IconOffsetX = 2, l->v_IconOffsetY = 2;
  // Every row is emptied, not just those on screen, so the rows skipped below show nothing from
  // the previous window.
  for (u8 r = 0; r < MMS_LIST_MAX_ROWS; ++r) {
    l->v_IconRow[r] = nullptr;
    l->v_StringRow1[r][0] = l->v_StringRow2[r][0] = l->v_ValueRow[r][0] = 0;
    l->v_DRMFlag[r] = 0;
  }
  for (u8 r = 0; r < l->v_MmsListScreenMaxNum && r < MMS_LIST_MAX_ROWS; ++r) {
    const u32 i = l->v_MmsListScreenStartIndex + r;
    // The window can reach past the end of the list. With 9 headers and a start at 8, row 0 takes
    // header 8 and row 1 ends the loop.
    if (gp_SortingMessageHeaderList == nullptr || i >= gv_SortingMessageHeaderNumber) break;
    const MM_S_MESSAGE_HEADER* h = gp_SortingMessageHeaderList[i].p_Header;
    if (h == nullptr) continue;
    const MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
    l->v_IconRow[r] = mms1_00MmsIcon(mms1_35_1MsgBoxIcon(vl_Box, *h))->bitmap;
    char al_Subject[MMS_SUBJECT_MAX + 12];
    // With one string the row holds only the subject. With two, the first is the correspondent and
    // the second the subject.
    if (!l->v_IsString2) {
      mms1_Ucs2ToUtf8(m.pSubject, al_Subject, 51, true);
      if (al_Subject[0] == 0) std::snprintf(al_Subject, sizeof al_Subject, "(%s)", T(TX_NO_SUBJECT));
      Put(l->v_StringRow1[r], sizeof l->v_StringRow1[r], al_Subject);
    } else {
      char al_Who[MMS_ADDRESS_LEN] = {};
      // The names are indexed by the row on screen, not by the message, so gs_Recipients has to
      // match the current window. An empty name falls back to the address in the header.
      const char* pl_Name = r < MMS_MAX_RECIPIENTS ? gs_Recipients.s_RecipientsName[r] : "";
      if (pl_Name[0] != 0) {
        std::snprintf(al_Who, sizeof al_Who, "%s", pl_Name);
      } else if (vl_Box == MMS_MSGBOX_INBOX) {
        if (m.pFrom != nullptr) mms3_14GetAddressExceptType(m.pFrom, al_Who, sizeof al_Who);
      } else if (m.pToList != nullptr && m.pToList[0] != 0) {
        mms3_14GetAddressExceptType(m.pToList, al_Who, sizeof al_Who);
        // A message to several recipients shows the first one only: "A,B" becomes "A".
        if (char* c = std::strchr(al_Who, ',')) *c = 0;
      }
      // In the inbox a missing sender leaves the string empty; the other boxes say that there is
      // no number.
      if (al_Who[0] == 0 && vl_Box != MMS_MSGBOX_INBOX) std::snprintf(al_Who, sizeof al_Who, "(%s)", T(TX_NO_NUMBER));
      Put(l->v_StringRow1[r], sizeof l->v_StringRow1[r], al_Who);
      mms1_Ucs2ToUtf8(m.pSubject, al_Subject, MMS_SUBJECT_MAX, true);
      if (al_Subject[0] == 0) std::snprintf(al_Subject, sizeof al_Subject, "(%s)", T(TX_NO_SUBJECT));
      Put(l->v_StringRow2[r], sizeof l->v_StringRow2[r], al_Subject);
    }
    // A message below 1024 bytes shows as 1KB, so that a small one does not read as 0KB.
    if (m.size < 1024)
      std::snprintf(l->v_ValueRow[r], sizeof l->v_ValueRow[r], " 1%s ", "KB");
    else
      std::snprintf(l->v_ValueRow[r], sizeof l->v_ValueRow[r], " %lu%s ",
                    static_cast<unsigned long>(mms3_62GetUsedSizeInKB(m.size)), "KB");
    l->v_DRMFlag[r] = h->drmSet;
  }
}

// Sets the title and the DRM flag for the message about to be shown. The list may be null: the
// subject then gets the longer limit and the flag is 0.
void mms1_36MsgBoxPreviewIconListMenuInitialize(t_MmsIconListMenu* l) {
  const MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
  char al_NoSubject[MMS_MSG_TITLE_SIZE];
  std::snprintf(al_NoSubject, sizeof al_NoSubject, "(%s)", T(TX_NO_SUBJECT));
  // The current row's subject text, as the box's row gives it: string 2
  // (40 bytes) when the list shows it, else string 1 (51 bytes).
  char al_Title[MMS_MSG_TITLE_SIZE] = "";
  const bool vl_String2 = l != nullptr && l->v_IsString2;
  if (h != nullptr)
    mms1_Ucs2ToUtf8(h->messageTypeHeader.mms.pSubject, al_Title, vl_String2 ? MMS_SUBJECT_MAX : 51, true);
  // An inbox message whose header has no subject, or just the placeholder text, takes the subject
  // from mms3_82GetChangedFieldOfMessage. If that is empty too, the placeholder is used below.
  if (gv_MmsMsgBoxLocation == MMS_MSGBOX_INBOX && (al_Title[0] == 0 || std::strcmp(al_Title, al_NoSubject) == 0)) {
    char al_Changed[MMS_SUBJECT_MAX + 1] = "";
    mms3_82GetChangedFieldOfMessage(MMS_HEADER_SUBJECT, nullptr, al_Changed);
    Put(al_Title, sizeof al_Title, al_Changed);
  }
  Put(ga_MmsMsgTitle, sizeof ga_MmsMsgTitle, al_Title[0] != 0 ? al_Title : al_NoSubject);
  gv_MmsMessageDRMFlag = l != nullptr && l->v_IsDRM && h != nullptr ? h->drmSet : 0;
}

// Draws in layers: title and background, row lines, the bar of the current row, then icons and
// texts. Later layers lie on top, so the order matters. The picture preview has a view of its own,
// and other list classes draw nothing.
void mms1_26IconListMenuView(t_MmsIconListMenu* l, u8 vp_Mode, u8 vp_Shifting) {
  (void)vp_Mode;
  (void)vp_Shifting;
  if (l == nullptr) return;
  if (l->v_IconListMenuClass == MMS_LIST_PICTURE_PREVIEW) {
    PreviewView(*l);
    return;
  }
  if (l->v_IconListMenuClass != MMS_LIST_PICTURE && l->v_IconListMenuClass != MMS_LIST_MSGBOX) return;
  DrawTitleBG();
  Reg_Draw_Title(l->v_Title, TITLE_FILLBOX1, 0);
  FillBoxColorInvalid(l->v_WorkScreenX, l->v_WorkScreenY, l->v_WorkScreenW, l->v_WorkScreenH, ListNormalColor);
  FillBoxColorInvalid(l->v_ScrollbarX, l->v_ScrollbarY, l->v_ScrollbarW, l->v_ScrollbarH, ListNormalColor);
  // Limited to the size of the row arrays, whatever the list asks for.
  const u8 vl_Rows = l->v_MmsListScreenMaxNum < MMS_LIST_MAX_ROWS ? l->v_MmsListScreenMaxNum : MMS_LIST_MAX_ROWS;
  const s16 h = l->v_ListRowH;
  // Starts at row 1, as each line is the top pixel row of its list row and the first has none.
  for (u8 r = 1; r < l->v_NumOfRow && r < MMS_LIST_MAX_ROWS; ++r)
    FillBoxColorInvalid(l->v_ListRowX, static_cast<s16>(l->v_ListRowY + r * h), l->v_ListRowW, 1, ListOneLineColor);
  const u8 c = l->v_MmsListScreenSelectedIndex;
  if (c < vl_Rows) {
    const s16 top = static_cast<s16>(l->v_ListRowY + c * h);
    // The first row has no line above it, so its bar takes the full height. For the others the bar
    // starts one pixel lower and is one shorter, which keeps the line visible.
    if (c == 0)
      FillBoxColorInvalid(l->v_ListRowX, top, l->v_ListRowW, h, ListActiveColor);
    else
      FillBoxColorInvalid(l->v_ListRowX, static_cast<s16>(top + 1), l->v_ListRowW, static_cast<s16>(h - 1), ListActiveColor);
  }
  // Stops a text slide still running from an earlier view before the rows are drawn again.
  RtkStopTimer(lk_TimerId(TIMER_LIST_TEXT_SLIDING));
  const s16 ix = static_cast<s16>(l->v_WorkScreenX + l->v_IconOffsetX);
  for (u8 r = 0; r < vl_Rows; ++r) {
    const s16 top = static_cast<s16>(l->v_ListRowY + r * h);
    const bool vl_Current = r == c;
    mms1_00MC_LK_GRAPHIC_DSPINVALID(ix, static_cast<s16>(top + l->v_IconOffsetY), l->v_IconRowW, l->v_IconRowH,
                                    l->v_IconRow[r], 0);
    if (vl_Current && l->v_IconListMenuClass == MMS_LIST_PICTURE)
      mms1_00MC_LK_GRAPHIC_DSPINVALID_MmsIconTableXY(ix, static_cast<s16>(top + 1), ICON_MMS_THUMBNAIL_CURSOR, KEYED);
    // The text starts right of the icon with the same gap as on its left, or 2 pixels when the
    // offset is 0. With the message box's offset of 2 and width of 21, that is 25 pixels into the
    // work area.
    const s16 x1 = static_cast<s16>(ix + l->v_IconRowW + (l->v_IconOffsetX != 0 ? l->v_IconOffsetX : 2));
    const s16 w1 = static_cast<s16>(l->v_ListRowW - x1 - l->v_ScrollbarW);
    const s16 h1 = static_cast<s16>(l->v_IsString2 ? h / 2 : h);
    char al_Text[64];
    if (l->v_IsString1 && w1 > 0) {
      std::snprintf(al_Text, sizeof al_Text, "%s", l->v_StringRow1[r]);
      // Shortening changes the text, so it works on the copy and not on the list's row. The
      // current row is passed at full length, with its own style.
      if (!vl_Current) mms1_00ReduceStringToFitWidth(al_Text, LIST_FONT, static_cast<u16>(w1));
      lk4_10WriteWindow1(x1, static_cast<s16>(top + l->v_IconOffsetY), w1, h1, LIST_FONT, al_Text,
                         static_cast<int>(std::strlen(al_Text)),
                         vl_Current ? u16{STYLE_CURRENT} : lk_ListLineFormat(STYLE_ROW), 0, 0, 0, 0);
    }
    if (l->v_IsString2) {
      // When twice the icon's height reaches the row height, the icon stands in the lower half too
      // and the second string must start beside it. A 17-pixel icon does so up to a row of 34; in
      // a taller row the string starts under the icon.
      const s16 x2 = l->v_IconRowH * 2 >= h ? x1 : ix;
      const s16 w2 = static_cast<s16>(l->v_ListRowW - x2 - l->v_ScrollbarW);
      std::snprintf(al_Text, sizeof al_Text, "%s", l->v_StringRow2[r]);
      mms1_00ReduceStringToFitWidth(al_Text, LIST_FONT, static_cast<u16>(w2 > 0 ? w2 : 0));
      lk4_10WriteWindow1(x2, static_cast<s16>(top + h / 2), w2, static_cast<s16>(h / 2), LIST_FONT, al_Text,
                         static_cast<int>(std::strlen(al_Text)), lk_ListLineFormat(STYLE_ROW), 0, 0, 0, 0);
    }
    if (vl_Current && l->v_IsValue) {
      // DisplayDefault gets only a position here, so its text must be in this shared buffer before
      // the call.
      std::snprintf(v_DefaultDispText, sizeof v_DefaultDispText, "%s", l->v_ValueRow[r]);
      const s16 vl_TextTop = static_cast<s16>(top + l->v_IconOffsetY);
      // The last row has its value box above it, the others at the lower end of the text. With a
      // text top of 100 the last row gives 64; with a top of 30 and a height of 34 another row
      // gives 47.
      const s16 y = static_cast<s16>(r + 1 == vl_Rows ? (vl_TextTop - 36) & 0xFF : (vl_TextTop + h1 - 17) & 0xFF);
      DisplayDefault(y, 59);
    }
  }
  const u8 vl_Shown = l->v_IconListMenuClass == MMS_LIST_PICTURE ? 3 : 5;
  // The first argument is the number of the top row on screen, counted from 1: item 7 selected on
  // screen row 2 gives 6.
  DispScrollBarNew(static_cast<u16>(l->v_MmsListItemCurrentIndex - c + 1), l->v_MmsListItemMaxNum, vl_Shown,
                   l->v_ScrollbarY, l->v_ScrollbarH);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

// Redraws the open box after a transfer has asked for it through gv_MsgboxRealTimeUpdate. The rows
// are filled again before drawing, because the icon is chosen while filling.
void mms3_90UpdateMsgBoxIcon() {
  if (gv_MsgboxRealTimeUpdate == 0) return;
  if (get_current_me_state() == MCC_GETKEY_MSGBOX_IN_MMS_S &&
      (gv_MmsMsgBoxLocation == MMS_MSGBOX_INBOX || gv_MmsMsgBoxLocation == MMS_MSGBOX_OUTBOX)) {
    mms1_35MsgBoxIconListMenuInitialize(gp_MmsMsgBoxList);
    mms1_26IconListMenuView(gp_MmsMsgBoxList, 7, 0);
  }
  // Cleared even when the box is not on screen, so a request is dropped then and not kept for
  // later.
  gv_MsgboxRealTimeUpdate = 0;
}
