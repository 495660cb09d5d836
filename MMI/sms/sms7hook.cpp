// Conditions and actions of the SMS module's scripts: writing, recipients,
// sending, saving, reading, deleting and the settings.
#include <cstdio>
#include <cstring>

#include "bnx.h"
#include "bnxedit.h"
#include "hfda.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "rtktimer.h"
#include "sms7media.h"
#include "sms7scr.h"
#include "smspick.h"
#include "unicode.h"

// Answers the conditions and carries out the actions that the SMS scripts name by code: sms0_4if
// returns one condition's answer and sms0_5task performs one action per call. Both work on shared
// globals, above all the list selection, the edit buffer's first entry, the recipients and the
// built message, so the order of a script's steps matters: the write buffer is built before it is
// saved, and a deletion is opened before its parts are removed. Codes that the two switches do not
// know are offered to helper handlers in turn. Screens are composed in local buffers and drawn
// through sms7_DrawText.
extern const t_mcc mcc_sms_text_editor[];

u8 gv_sms_edit_mode, gv_sms_ems_mode, gv_sms_using_flag, gv_sms_incall_editor_flag, gv_sms_reply_and_delete,
    gv_CreateSendEmoticon, gv_sms_option_from_list, gv_Flag_Sms_Cb, gv_sms_ikey_send, gv_MenuLevelReduce,
    gv_sms_view_from_idle2, gv_SmsDeletingFlag, gv_SmsRecipients;
// Runs from 0 to gv_SmsRecipients. A value equal to the count names the adding slot after the
// recipients, not a stored number.
u8 gv_SmsRecipientLine;
// Counts as a send in progress for IF_SMS_SENDING_NOW even when no sending wait is stored;
// clearing that wait resets it.
u8 gv_sms_SendAway;
u8 gv_Flag_SMS_Divert;
char gv_SmsPhoneNumBackup[SMS_NUMBER_MAX + 1];
u16 gv_SmsWaitMs;
bool gv_SmsPlayingMessage;
// Bit n is the mark of line n on the delete-all screen, with bit 0 for the "All" line. The second
// variable is the line under the cursor.
u8 gv_SmsFlagDelAll, gv_SmsDelAllLine;
u8 gv_SmsPresetMsgInsert, gv_SmsPresetMode, gv_SmsAlertInCallFlag;
// The selected message's entry left the list while its parts were deleted.
bool gv_SmsEntryGone;
// A delete the store refused (a message or a folder of "Delete all").
bool gv_SmsDeleteFailed;
// The drawing call is given this buffer, since the screens are composed in local arrays that end
// with their function.
char gv_SmsScreenText[512];

namespace {

// The edit buffer's first entry ("" when there is none).
const char* FirstEntry() {
  // Reading has a side effect: the edit buffer's position moves to entry 1.
  lk3_1SetEditBufferPosition(1);
  const char* p = lk3_3ReadEditBuffer();
  return p == nullptr ? "" : p;
}
void SetFirstEntry(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_Text);
}
bool InCall() { return (gs_look.v_flag & FL_INCALL) != 0; }
// A list type other than the outbox counts as the inbox, so the helpers have a table to index.
// IF_SMS_COUNT is stricter and answers no for types above the outbox.
u8 ListType() { return gv_SmsListType == SMS_LIST_OUTBOX ? SMS_LIST_OUTBOX : SMS_LIST_INBOX; }
u16 ListCount(u8 vp_List) { return vp_List == SMS_LIST_OUTBOX ? gv_NbOutboxList : gv_NbInboxList; }
u16 Selected() { return gs_SmsDynMenu.v_SelectedIndex; }
// False for an empty list too, since 0 is not below 0. Ask it before indexing sms_Table with the
// selection.
bool HasSelection() { return Selected() < ListCount(ListType()); }

// A recipient is digits and '+' that a recipient slot holds whole.
bool ValidNumber(const char* pp_Number) {
  // The length comes first, so a number that a slot would cut is refused. The empty string passes,
  // and '+' is accepted at any place; emptiness has conditions of its own.
  if (std::strlen(pp_Number) > SMS_NUMBER_MAX) return false;
  for (const char* p = pp_Number; *p != 0; ++p)
    if ((*p < '0' || *p > '9') && *p != '+') return false;
  return true;
}

// The parts of the composed message (the engine's part count).
u8 BuiltParts() { return gs_BnxBuildMsg.Total == 0 ? 1 : gs_BnxBuildMsg.Total; }

// A stored context of the screens that waits for this user wait.
bool UserWaitStored(u16 vp_Wait) { return lk6_IsUserWaitStored(2, vp_Wait) != 0; }

void Draw(u16 vp_Title, const char* pp_Body, u16 vp_Left, u16 vp_Right) {
  sms7_DrawText(vp_Title, pp_Body, vp_Left, vp_Right);
}

// The selected message's parts with this status at this location.
bool HasPartWithStatus(u8 vp_Location, u8 vp_Status) {
  return HasSelection() && sms3_31GetAbsPosByStatus(Selected(), ListType(), vp_Location, vp_Status) != SMS_NO_POS;
}

bool StatusLocked() {
  if (!HasSelection()) return false;
  const t_sms_MenuTable& e = sms_Table(ListType())[Selected()];
  // The lock is looked up for phone-memory entries only, and the position is checked against
  // SMS_ME_RECORDS before it indexes the record image.
  return e.v_Location == SMS_LOC_ME && e.v_AbsPos < SMS_ME_RECORDS &&
         (ga_sms_PhoneRecordImage[e.v_AbsPos].v_Status & SMS_STATUS_LOCK) != 0;
}

void MultiRecipient(u16 vp_Step) {
  switch (vp_Step) {
    case 0:
      gs_MultiDest = {};
      gv_SmsRecipients = 0;
      gv_SmsRecipientLine = 0;
      break;
    case 1:  // up and down, over the recipients and the adding slot
    case 2: {
      // The adding slot exists only while there is room. With two recipients and room for more
      // there are three lines, 0 to 2, and moving down from 2 returns to 0.
      const u8 n = static_cast<u8>(gv_SmsRecipients < SMS_MAX_RECIPIENTS ? gv_SmsRecipients + 1 : SMS_MAX_RECIPIENTS);
      // Adding the last possible recipient leaves the line one past the final row, because there
      // is no adding slot any more. It is pulled back here before the move.
      if (gv_SmsRecipientLine >= n) gv_SmsRecipientLine = static_cast<u8>(n - 1);
      gv_SmsRecipientLine = vp_Step == 1 ? static_cast<u8>(gv_SmsRecipientLine == 0 ? n - 1 : gv_SmsRecipientLine - 1)
                                         : static_cast<u8>(gv_SmsRecipientLine + 1 >= n ? 0 : gv_SmsRecipientLine + 1);
      break;
    }
    case 8:
      // The adding slot has no number to edit, so there the edit buffer keeps what it had.
      if (gv_SmsRecipientLine < gv_SmsRecipients) {
        lk3_0InitEditBuffer();
        lk3_2WriteEditBuffer(gs_MultiDest.User[gv_SmsRecipientLine]);
      }
      break;
    case 7: {
      char al_Lines[SMS_MAX_RECIPIENTS * 24 + 1];
      sms7_RecipientLines(al_Lines, sizeof al_Lines);
      Draw(TX_SMS_SEND, al_Lines, SK_SMS_SEND, SK_SMS_BACK);
      break;
    }
    case 9:
      // With the list full the new number is dropped and nothing is reported from here, so room
      // must be tested beforehand.
      if (gv_SmsRecipients >= SMS_MAX_RECIPIENTS) break;
      std::snprintf(gs_MultiDest.User[gv_SmsRecipients], sizeof gs_MultiDest.User[0], "%s", FirstEntry());
      gs_MultiDest.TotalNumber = ++gv_SmsRecipients;
      // The line moves on to the slot after the new number, so the next duplicate check compares
      // against the whole list.
      gv_SmsRecipientLine = gv_SmsRecipients;
      break;
    case 11: {
      // The selected one (the last when none is), the others close up.
      if (gv_SmsRecipients == 0) break;
      const u8 k = gv_SmsRecipientLine < gv_SmsRecipients ? gv_SmsRecipientLine : static_cast<u8>(gv_SmsRecipients - 1);
      for (u8 i = k; i + 1 < gv_SmsRecipients; ++i)
        std::memcpy(gs_MultiDest.User[i], gs_MultiDest.User[i + 1], sizeof gs_MultiDest.User[0]);
      --gv_SmsRecipients;
      gs_MultiDest.User[gv_SmsRecipients][0] = 0;
      gs_MultiDest.TotalNumber = gv_SmsRecipients;
      if (gv_SmsRecipientLine > gv_SmsRecipients) gv_SmsRecipientLine = gv_SmsRecipients;
      break;
    }
    case SMS_RECIPIENT_REPLACE:
      // On the adding slot there is nothing to replace and the step does nothing.
      if (gv_SmsRecipientLine < gv_SmsRecipients)
        std::snprintf(gs_MultiDest.User[gv_SmsRecipientLine], sizeof gs_MultiDest.User[0], "%s", FirstEntry());
      break;
    case 12:
      // The send goes from the last recipient down to the first.
      gs_MultiDest.TotalNumber = gv_SmsRecipients == 0 ? 0 : static_cast<u8>(gv_SmsRecipients - 1);
      break;
    default: break;
  }
}

// The validity menu lines as coded relative periods.
constexpr u8 ka_Validity[5] = {11, 71, 167, 173, 255};
// One value per submit-type line, six in all to match the line < 6 test that guards the lookup.
constexpr u8 ka_Pid[6] = {0, 34, 36, 37, 49, 50};

// Changes one flag in the RAM image of a parameter block and saves the block, leaving the other
// bits as read. If the block cannot be read, nothing is saved.
void SetBit(u16 vp_Block, u8 vp_Bit, bool vp_On) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return;
  // The first four bytes form one word, highest byte first: bit 27 is 0x08 of p[0] and bit 11 is
  // 0x08 of p[2]. The bit number must stay below 32.
  u32 w = (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3];
  w = vp_On ? (w | (1u << vp_Bit)) : (w & ~(1u << vp_Bit));
  p[0] = static_cast<u8>(w >> 24), p[1] = static_cast<u8>(w >> 16), p[2] = static_cast<u8>(w >> 8);
  p[3] = static_cast<u8>(w);
  hfd2_31SaveBlockNameInRamImage(vp_Block, p);
}

void ConfirmDraw(u16 vp_Variant) {
  // Replaced before the text is looked up, so a retry after cause 84 shows the FDN text.
  if (vp_Variant == SMS_CONFIRM_RETRY && gs_SmsSendMsgErrCause.v_Cause == 84) vp_Variant = SMS_CONFIRM_FDN;
  const u16 t = sms7_ConfirmText(vp_Variant);
  const bool vl_Question = vp_Variant == SMS_CONFIRM_DELETE || vp_Variant == SMS_CONFIRM_SAVE_OUTBOX ||
                           vp_Variant == SMS_CONFIRM_DELETE_ALL || vp_Variant == SMS_CONFIRM_KEEP_PROTECTED ||
                           vp_Variant == SMS_CONFIRM_TRANSFER;
  // Questions get Yes and No. Of the other variants, a barred send offers Save and the rest offer
  // Retry, each with Back.
  const u16 vl_Left = vl_Question ? SK_SMS_YES : vp_Variant == SMS_CONFIRM_BARRED ? SK_SMS_SAVE : SK_SMS_RETRY;
  Draw(TX_SMS_CONFIRM, lk_get_text(t), vl_Left, vl_Question ? SK_SMS_NO : SK_SMS_BACK);
}

void MemStatus() {
  char b[96];
  std::snprintf(b, sizeof b, "%s %u/%u\n%s %u/%u", lk_get_text(TX_SMS_SIM), sms2_21GetTotalNumOfSimUsedRecord(),
                gv_NbSimRecords, lk_get_text(TX_SMS_PHONE), sms2_20GetTotalNumOfMeUsedRecord(), SMS_ME_RECORDS);
  Draw(TX_SMS_MEM_STATUS, b, SK_SMS_OK, SK_SMS_BACK);
}

// The shown list: one line per entry, the selected one marked.
void ListView() {
  const u8 l = ListType();
  const t_sms_MenuTable* t = sms_Table(l);
  char b[sizeof gv_SmsScreenText] = {};
  size_t n = 0;
  const u16 c = ListCount(l);
  const u16 first = Selected() >= 6 ? static_cast<u16>(Selected() - 5) : 0;
  // The last test ends the loop when the buffer has room for nothing but its terminator.
  for (u16 i = first; i < c && i < first + 6 && n + 1 < sizeof b; ++i) {
    const char* who = t[i].v_Name[0] != 0 ? t[i].v_Name : t[i].a_OaDa;
    const int w = std::snprintf(b + n, sizeof b - n, "%c%s\n", i == Selected() ? '>' : ' ', who);
    if (w < 0) break;
    n = std::min(sizeof b - 1, n + static_cast<size_t>(w));
  }
  Draw(l == SMS_LIST_OUTBOX ? TX_SMS_OUTBOX : TX_SMS_INBOX, b, SK_SMS_OPTIONS, SK_SMS_BACK);
}

// The composed message built again by the engine into the write buffer
// (the phone-memory form); false without an engine or a chain.
bool gv_SmsWriteBufReady;
bool BuildWriteBuffer() {
  if (gp_sms_Engine == nullptr) return false;
  gs_BnxBuildMsg = {};
  if (!gp_sms_Engine->BuildMessage(&gs_BnxBuildMsg) || gs_BnxBuildMsg.pTpdu == nullptr) return false;
  // Cleared first, so the slots after the last part hold zeros and not an earlier message's
  // packets.
  std::memset(ga_SmsWriteBuf, 0, sizeof ga_SmsWriteBuf);
  u8 k = 0;
  // The copy ends at the end of the chain, at SMS_MAX_PACKETS or at the engine's own part count,
  // whichever comes first.
  for (const SMS_PACKET_LIST* p = gs_BnxBuildMsg.pTpdu; p != nullptr && k < SMS_MAX_PACKETS && k < gs_BnxBuildMsg.Total;
       p = p->p_Next)
    ga_SmsWriteBuf[k++] = p->s_Packet;
  return k != 0;
}

// The delete-all check list: a mark per folder, the current line marked.
void DeleteAllView() {
  static const u16 ka_Text[SMS_DEL_LINES] = {TX_SMS_ALL,   TX_SMS_INBOX, TX_SMS_INBOX, TX_SMS_OUTBOX, TX_SMS_OUTBOX,
                                             TX_SMS_WITH_PROTECTED};
  static const u16 ka_Where[SMS_DEL_LINES] = {0, TX_SMS_SIM, TX_SMS_PHONE, TX_SMS_SIM, TX_SMS_PHONE, 0};
  char b[sizeof gv_SmsScreenText] = {};
  size_t n = 0;
  for (u8 i = 0; i < SMS_DEL_LINES; ++i) {
    const int w = std::snprintf(b + n, sizeof b - n, "%c[%c]%s%s%s\n", i == gv_SmsDelAllLine ? '>' : ' ',
                                (gv_SmsFlagDelAll & (1u << i)) != 0 ? 'x' : ' ', lk_get_text(ka_Text[i]),
                                ka_Where[i] != 0 ? " " : "", ka_Where[i] != 0 ? lk_get_text(ka_Where[i]) : "");
    if (w < 0) break;
    n = std::min(sizeof b - 1, n + static_cast<size_t>(w));
  }
  Draw(TX_SMS_DELETE_ALL, b, SK_SMS_OK, SK_SMS_BACK);
}

// Line n toggles folder n; "All" toggles the four folders together.
void ToggleDeleteAll(u8 vp_Line) {
  if (vp_Line >= SMS_DEL_LINES) return;
  constexpr u8 k_Folders = 1u << SMS_DEL_SIM_INBOX | 1u << SMS_DEL_ME_INBOX | 1u << SMS_DEL_SIM_OUTBOX |
                           1u << SMS_DEL_ME_OUTBOX;
  // The new state depends on the "All" mark alone: when it is off, all four folders are set, even
  // if some were marked already. The protected line is not in k_Folders and keeps its mark.
  if (vp_Line == SMS_DEL_ALL) {
    const bool on = (gv_SmsFlagDelAll & 1u) == 0;
    gv_SmsFlagDelAll = static_cast<u8>(on ? gv_SmsFlagDelAll | k_Folders | 1u : gv_SmsFlagDelAll & ~(k_Folders | 1u));
    return;
  }
  gv_SmsFlagDelAll ^= static_cast<u8>(1u << vp_Line);
  // "All" follows the folders: marking the fourth one sets bit 0, and unmarking one of the four
  // clears it.
  if ((gv_SmsFlagDelAll & k_Folders) == k_Folders) gv_SmsFlagDelAll |= 1u;
  else gv_SmsFlagDelAll &= static_cast<u8>(~1u);
}

// The folder of each check line holds a message.
// A protected message of the list kept in phone memory.
bool LockedInMe(u8 vp_List) {
  const t_sms_MenuTable* t = sms_Table(vp_List);
  for (u16 i = 0, n = ListCount(vp_List); i < n; ++i)
    if (t[i].v_Location == SMS_LOC_ME && t[i].v_AbsPos < SMS_ME_RECORDS &&
        (ga_sms_PhoneRecordImage[t[i].v_AbsPos].v_Status & SMS_STATUS_LOCK) != 0)
      return true;
  return false;
}

// The "All" line and the protected line name no folder of their own, so they answer false.
bool FolderHolds(u8 vp_Line) {
  switch (vp_Line) {
    case SMS_DEL_SIM_INBOX: return sms3_47MsgExistByMenuAndLocation(SMS_LIST_INBOX, SMS_LOC_SIM);
    case SMS_DEL_ME_INBOX: return sms3_47MsgExistByMenuAndLocation(SMS_LIST_INBOX, SMS_LOC_ME);
    case SMS_DEL_SIM_OUTBOX: return sms3_47MsgExistByMenuAndLocation(SMS_LIST_OUTBOX, SMS_LOC_SIM);
    case SMS_DEL_ME_OUTBOX: return sms3_47MsgExistByMenuAndLocation(SMS_LIST_OUTBOX, SMS_LOC_ME);
    default: return false;
  }
}

// The SIM record just deleted leaves the index; an entry left with no part
// leaves the list.
void DropDeletedSimPart(u8 vp_List) {
  u16 i = 0, pos = 0;
  // One call drops one SIM part, the first that the lookup finds for the list, so it has to run
  // once per deleted record. Without a SIM part it does nothing.
  if (!sms3_61GetSimFirstMenuIndexAndAbsPosByMenuId(vp_List, &i, &pos)) return;
  sms3_73DeleteIndexListbyAbsPos(static_cast<u8>(i), vp_List == SMS_LIST_OUTBOX, static_cast<u8>(pos), SMS_LOC_SIM);
  // Counted after the part has left the index. A message that still has parts in phone memory
  // stays listed until both counts are 0.
  if (sms3_90GetNumOfSimOrMeInMenuTable(i, vp_List, SMS_LOC_SIM) == 0 &&
      sms3_90GetNumOfSimOrMeInMenuTable(i, vp_List, SMS_LOC_ME) == 0)
    sms3_02SmsDeleteMsgFromMenuTable(static_cast<u8>(i), vp_List == SMS_LIST_OUTBOX);
}

}  // namespace

// The body is copied before drawing, so callers may pass a local buffer. It must not be
// gv_SmsScreenText itself, because snprintf's source and target may not overlap. Text beyond 511
// bytes is cut.
void sms7_DrawText(u16 vp_Title, const char* pp_Body, u16 vp_Left, u16 vp_Right) {
  std::snprintf(gv_SmsScreenText, sizeof gv_SmsScreenText, "%s", pp_Body);
  lk_DestroyConfirmText();  // the text of the screen drawn before
  Reg_Draw_Confirm(4, lk_get_text(vp_Title), lk_get_sofk(vp_Left), 0, lk_get_sofk(vp_Right), 0, gv_SmsScreenText, 1);
}

// SMS_CONFIRM_RETRY has no case of its own: it takes the default, as an unknown variant does.
u16 sms7_ConfirmText(u16 vp_Variant) {
  switch (vp_Variant) {
    case SMS_CONFIRM_BARRED: return TX_SMS_FAIL_BARRED;
    case SMS_CONFIRM_SCA: return TX_SMS_FAIL_SCA;
    case SMS_CONFIRM_FDN: return TX_SMS_FAIL_FDN;
    case SMS_CONFIRM_OFFLINE: return TX_SMS_OFFLINE;
    case SMS_CONFIRM_DELETE: return TX_SMS_DELETE_Q;
    case SMS_CONFIRM_SAVE_OUTBOX: return TX_SMS_SAVE_OUTBOX;
    case SMS_CONFIRM_DELETE_ALL: return TX_SMS_DELETE_ALL_Q;
    case SMS_CONFIRM_KEEP_PROTECTED: return TX_SMS_KEEP_PROTECTED_Q;
    case SMS_CONFIRM_TRANSFER: return TX_SMS_TRANSFER_Q;
    default: return TX_SMS_FAIL_RETRY;
  }
}

void sms7_RecipientLines(char* pp_Out, size_t vp_Room) {
  if (vp_Room == 0) return;
  pp_Out[0] = 0;
  size_t n = 0;
  for (u8 i = 0; i < gv_SmsRecipients && i < SMS_MAX_RECIPIENTS; ++i) {
    const int w = std::snprintf(pp_Out + n, vp_Room - n, "%s%u. %s\n", i == gv_SmsRecipientLine ? ">" : "", i + 1,
                                gs_MultiDest.User[i]);
    // A line that does not fit ends the list. Its first part stays in the buffer, still
    // terminated, and n stays below vp_Room.
    if (w < 0 || static_cast<size_t>(w) >= vp_Room - n) break;
    n += static_cast<size_t>(w);
  }
}

// Puts the screens' state back to its start values. The recipients' numbers are not wiped, but a
// count of 0 hides them from the list and from removal.
void sms7_ResetScreens() {
  gv_sms_edit_mode = gv_sms_ems_mode = gv_sms_using_flag = gv_sms_incall_editor_flag = 0;
  gv_sms_reply_and_delete = gv_CreateSendEmoticon = gv_sms_option_from_list = gv_Flag_Sms_Cb = 0;
  gv_sms_ikey_send = gv_MenuLevelReduce = gv_sms_view_from_idle2 = gv_SmsDeletingFlag = gv_SmsRecipients = 0;
  gv_SmsRecipientLine = 0;
  gv_SmsPhoneNumBackup[0] = 0;
  gv_SmsScreenText[0] = 0;
  gv_SmsMenuIndexForSearchName = 0;
  gv_SmsPlayingMessage = false;
  gv_SmsEntryGone = false;
  gv_SmsFlagDelAll = gv_SmsDelAllLine = 0;
  gv_SmsDeleteFailed = false;
  gv_sms_SendAway = 0;
  sms7_ResetOptions();
}

// ---------------------------------------------------------------- conditions

bool sms0_4if(u32, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return false;
  // A step carries the condition's code in its second attribute and an operand in its third. For
  // many conditions the operand is the expected answer, so 0 asks the opposite of 1; others ignore
  // it.
  const u16 c = pp_Mcc->v_attrib2, v = pp_Mcc->v_attrib3;
  switch (c) {
    case IF_SMS_COUNT: {
      if (gv_SmsListType > SMS_LIST_OUTBOX) return false;
      const u16 n = ListCount(gv_SmsListType);
      // Value 0 asks for an empty list, another value for more entries than that: 1 is true from
      // two entries on.
      return v == 0 ? n == 0 : v < n;
    }
    case IF_SMS_TOBEREAD: return sms2_46GetNumOfToReadMsg() != 0;
    case IF_SMS_NO_PHONE_NUMBER:
    case IF_SMS_NO_PHONE_NUMBER2:
    case IF_SMS_CHECK_NUM_OF_DIGIT_SC:
    case IF_SMS_EMPTY_CHECK_EMOTICON_EDIT: return FirstEntry()[0] == 0;
    case IF_SMS_MY_EMOTICON_EDIT_OR_SEND: return v == gv_sms_using_flag;
    case IF_MSG_TYPE_CALLBACK_URL: return gv_SmsMsgType == SMS_TYPE_CALLBACK_URL;
    case IF_SMS_CHECK_CARD_MEMORY_FULL: {
      // Asking clears the flag, so a full card is reported once and a second test answers no until
      // the flag is set again.
      const bool full = gv_SmsFlagOutOfMemory != 0;
      gv_SmsFlagOutOfMemory = 0;
      return full;
    }
    case IF_SMS_FOLDER_CLOSED: return FolderCloseId == 1;
    case IF_SMS_REJECTED_BECAUSE_FROM_CUTEMAIL:  // the documents list it among the always-false codes
      return false;
    case IF_SMS_CHECK_CHINESE: return gv_BnxInputMode >= 7;
    case IF_SMS_IKEY_SEND: return gv_sms_ikey_send != 0;
    case IF_SMS_NO_RECIEP_AND_FROM_IKEY: return gv_sms_ikey_send != 0 && gv_SmsRecipients == 0;
    case IF_TEXT_EDITOR_FROM_SMS:
    case IF_TEXT_EDITOR_FROM_CB:
      // The editor's origin must match, 1 for SMS and 2 for CB, and every bit of the operand must
      // be set in the case word. An operand of 0 passes the second test.
      return gv_Flag_Sms_Cb == (c == IF_TEXT_EDITOR_FROM_SMS ? 1 : 2) && (gv_SmsCaseinWrite & v) == v;
    case IF_SMS_REQUESTED_BY_MMI: return v == u16{gv_RequestedBySgSMS};
    // Without a kept error the message counts as unmodified, so value 0 is answered yes and 1 no.
    case IF_SMS_STK_MODIFIED: {
      // The kept error of a call control by the SIM that changed the message.
      const bool m = gs_SendMsgErr != nullptr && gs_SendMsgErr->v_CauseSelect == SMS_CAUSE_SELECT_CC &&
                     gs_SendMsgErr->v_Cause == SMS_CAUSE_CC_MODIFIED;
      return v == u16{m};
    }
    case IF_SMS_REDUCE_MENU: return v == gv_MenuLevelReduce;
    case IF_SMS_TEXT_EDITOR_STORED: {
      // The newest stored context is this editor's own wait (its MCC_EDIT).
      const auto newest = lk6_IsStateStored(CT_BY_CALL, LK_STATE_NEWEST);
      // The comparison names the third step of the editor script by its address. A step inserted
      // before it would make this answer no, so the index must move along with the script.
      const bool stored = newest != 0 && lk6_IsStateStored(CT_BY_CALL, MCC_EDIT_S) == newest &&
                          lk6_GetMccPtr(CT_BY_CALL, 0) == &mcc_sms_text_editor[2];
      return v == u16{stored};
    }
    case IF_SMS_FORWARD_MSG: return (gv_SmsCaseinWrite & SMS_CASE_FORWARD) == v;
    case IF_SMS_STORED_MESSAGE_TYPE: return v == gv_StoredMsgType;
    case IF_SMS_IN_REPLY:
    case IF_SMS_IN_CUTNUMBER:
    case IF_SMS_IN_DIR:
    // These four compare the whole case word, unlike the forward test, which masks one bit: a
    // further bit set in the word makes the answer no.
    case IF_SMS_TEXT_EDITOR_LOC: return v == gv_SmsCaseinWrite;
    case IF_SMS_VALIDITY_PERIOD: return v == sms2_52GetValidityPeriod();
    case IF_SMS_MESSAGE_TYPE: return v == gs_Sms_ProfileInfo.v_PID;
    case IF_SMS_REPLY_PATH: return v == sms2_53GetReplyPath();
    case IF_SMS_DELIVERY_REPORT: return v == sms2_54GetDeliveryReport();
    case IF_SMS_MSG_LIST:
    case IF_SMS_CHECK_MENU_ID: return v == gv_SmsListType;
    case IF_SMS_SAVE_TO: return v == gv_SmsSaveTo;
    case IF_SMS_SPV_READ_INIT_END: return v == u16{gv_SmsServiceReadInitEnd};
    case IF_SMS_INIT_END: return v == u16{gv_SmsInitEnd};
    case IF_SMS_ME_COUNT: return (sms2_20GetTotalNumOfMeUsedRecord() != 0) == (v != 0);
    case IF_SMS_SIM_COUNT: return (sms2_21GetTotalNumOfSimUsedRecord() != 0) == (v != 0);
    case IF_SMS_MORE_MSG_SEND:
      // The index names the next part (the first send counts from 1).
      if (gv_SmsMsgIndexForSend <= gs_BnxBuildMsg.Total) return true;
      // Reached once the index has passed the last part: with two parts, indexes 1 and 2 go on and
      // 3 stops the text shifting. The condition therefore acts as well as answers.
      sms2_StopShiftText();
      return false;
    case IF_SMS_MORE_MSG_SEND_MULTI_RECIPIENT:
      // Each yes uses up one recipient, so ask exactly once after each send. With three
      // recipients, step 12 leaves 2 here: the first send is followed by two yeses, then a no at
      // 0.
      if (gs_MultiDest.TotalNumber == 0) return false;
      --gs_MultiDest.TotalNumber;
      return true;
    // The opposite of the next condition: with three recipients another may be added, with four
    // the answer turns to no.
    case IF_SMS_ADD_RECIPIENT: return gv_SmsRecipients <= 3;
    case IF_SMS_CHECK_SKR_BACK_IN_5TH_ADDRESS: return gv_SmsRecipients > 3;
    case IF_SMS_MULTI_RECIPIENT_NB: return v == gv_SmsRecipients;
    case IF_SMS_NO_RECIPIENT: return gv_SmsRecipients == 0;
    case IF_SMS_EDIT_RECIPIENTS_STORED: return (gv_SmsRecipientLine < gv_SmsRecipients) == (v == 1);
    case IF_SMS_CHECK_NUM_TPDU:
      // The operand picks the question: 1 is a fixed no, 2 asks whether the part limit is reached,
      // 3 whether there is no engine, and other values are a fixed yes.
      if (v == 1) return false;
      if (v == 2) return gs_BnxBuildMsg.Total >= SMS_MAX_BUILD_PARTS;
      if (v == 3) return gp_sms_Engine == nullptr;  // nothing written without an engine
      return true;
    case IF_SMS_SC_IS_EMPTY: return (ga_ServiceCentreNumber[0] == 0) == (v != 0);
    case IF_SMS_SC_IS_EMPTY_WITH_RP_CHECK:
      // Applies only to a reply whose original message has the reply-path bit set. The read buffer
      // must still hold that original message.
      if ((gv_SmsCaseinWrite & SMS_CASE_REPLY) != 0 && (ga_SmsReadBuf[0].a_Tpdu[0] & SPM_B1_RP) != 0) {
        // A reply path: the replied message's centre is used.
        const u8 vl_Sc = ga_SmsReadBuf[0].a_Sca[0] == 0xFF ? 0 : ga_SmsReadBuf[0].a_Sca[0];
        sms_Trace("REPLY SC[%d],status[%d]", vl_Sc, ga_SmsReadBuf[0].a_Tpdu[0]);
        // The length octet also counts the type octet, so a length of 0 or 1 means an address
        // without digits. 0xFF was taken as 0 above.
        return vl_Sc < 2;
      }
      [[fallthrough]];
    // Either number will do for sending, so the answer is yes only when both the stored centre and
    // the one-time centre are empty.
    case IF_SMS_READ_SVC_NUM: return ga_ServiceCentreNumber[0] == 0 && ga_SCAddrOnce[0] == 0;
    // Here value 0 asks for an empty number, the reverse of IF_SMS_SC_IS_EMPTY, where 0 asks for a
    // stored one.
    case IF_SMS_SCA_ONCE_IS_EMPTY: return (ga_SCAddrOnce[0] == 0) == (v == 0);
    case IF_SMS_SEND_MSG_ERR: {
      const t_sms_cause& e = gs_SmsSendMsgErrCause;
      if (e.v_Cause != v) return false;
      // A matching cause is not enough: 84 and 94 count only with selector 16, and 10 only with
      // 69. Other causes answer no even when they are equal.
      return ((v == 94 || v == 84) && e.v_CauseSelect == 16) || (v == 10 && e.v_CauseSelect == 69);
    }
    case IF_SMS_OTHER_MSG:
    case IF_SMS_MSG_TYPE: return v == gv_SmsMsgType;
    case IF_SMS_CONCAT_RX_END: return v == gv_SmsConcatEnded;
    case IF_SMS_MSG_FULL:
    case IF_SMS_SIM_ME_FULL: return sms2_45GetNumOfSimFreeSlot() == 0 && sms2_6GetNumOfMeFreeSlot() == 0;
    case IF_SMS_SIM_FULL: return sms2_45GetNumOfSimFreeSlot() == 0;
    case IF_SMS_ME_AVAILABLE:
      // A transfer needs room for every part of the message.
      if (gv_SmsTransferParts != 0) return (sms2_6GetNumOfMeFreeSlot() >= gv_SmsTransferParts) == (v != 0);
      // Outside a transfer, the composed message sets the need. Before anything is built,
      // BuiltParts counts one part, so at least one free slot is required.
      return (sms2_6GetNumOfMeFreeSlot() >= BuiltParts()) == (v != 0);
    case IF_SMS_ME_CHECK_AVAILABLE_SENT: return (sms2_6GetNumOfMeFreeSlot() >= BuiltParts()) == (v != 0);
    // True when the composed message does not fit, so the sense is the reverse of the condition
    // above, and the operand is ignored. The SIM test below works the same way.
    case IF_SMS_ME_CHECK_AVAILABLE: return sms2_6GetNumOfMeFreeSlot() < BuiltParts();
    case IF_SMS_SIM_CHECK_AVAILABLE: return sms2_45GetNumOfSimFreeSlot() < BuiltParts();
    case IF_SMS_EDIT_FOR_BACK: return v == gv_sms_edit_mode;
    case IF_SMS_EMS_FOR_BACK: return v == gv_sms_ems_mode;
    case IF_SMS_BNX_CONCAT_MSG: {
      if (!HasSelection()) return false;
      u8 t = 0, r = 0;
      sms3_58GetNbConcatMsg(ListType(), Selected(), &t, &r);
      return (t > 1) == (v != 0);
    }
    // The save index counts from 0, unlike the send index: with two parts, 0 and 1 still have a
    // part to save and 2 ends the loop.
    case IF_SMS_MORE_MSG_SAVE: return gv_SmsMsgIndexForSave < gs_BnxBuildMsg.Total;
    case IF_SMS_SAVED_IN_SIM: return HasSelection() && sms3_42MsgSavedInSim(Selected(), ListType());
    case IF_SMS_MORE_TO_DELETE_IN_SIM:
      // Once the entry has left the list, the selection names the next message. Without the first
      // test its SIM parts would be deleted as well.
      if (v == 0) return !gv_SmsEntryGone && HasSelection() && sms3_42MsgSavedInSim(Selected(), ListType());
      if (v == 1) return sms2_21GetTotalNumOfSimUsedRecord() != 0;
      return sms3_88GetNumSimMsgByList(v == 2 ? SMS_LIST_INBOX : SMS_LIST_OUTBOX) != 0;
    // Without a selection no part is found, so value 0 answers yes.
    case IF_SMS_TOREAD_EXIST_IN_SIM: return HasPartWithStatus(SMS_LOC_SIM, SPM_TO_BE_READ) == (v != 0);
    case IF_SMS_TOREAD_EXIST_IN_ME: return HasPartWithStatus(SMS_LOC_ME, SPM_TO_BE_READ) == (v != 0);
    case IF_SMS_CHECK_INCOMPLET_MSG: {
      if (!HasSelection()) return false;
      u8 t = 0, r = 0;
      sms3_58GetNbConcatMsg(ListType(), Selected(), &t, &r);
      // Single messages are never incomplete; a chain is while fewer parts have been received than
      // its total.
      return t > 1 && r < t;
    }
    case IF_SMS_INCALL_EDITOR_FLAG: {
      const bool now = InCall();
      const u8 was = gv_sms_incall_editor_flag;
      // The flag holds whether the editor was opened in a call. Value 1 asks whether that still
      // holds, 2 whether a call came up since, and 3 whether the call has ended.
      if (v == 1) return was != 0 && now;
      if (v == 2) return was == 0 && now;
      if (v == 3) return was != 0 && !now;
      return false;
    }
    case IF_SMS_MORE_TO_SEARCH: {
      const u16 n = ListCount(ListType());
      // In the inbox the search ends after six entries at most; in the outbox it covers the whole
      // list.
      const u16 cap = ListType() == SMS_LIST_INBOX && n > 6 ? 6 : n;
      return gv_SmsMenuIndexForSearchName < cap;
    }
    case IF_SMS_SENDING_NOW:
      return (UserWaitStored(USER_WAIT_SMS_SENDING) || gv_sms_SendAway != 0) == (v != 0);
    case IF_SMS_FAIL_RETRY: return UserWaitStored(USER_WAIT_SMS_FAIL_RETRY) == (v != 0);
    case IF_SMS_FAIL_SAVE: return UserWaitStored(USER_WAIT_SMS_FAIL_SAVE) == (v != 0);
    case IF_SMS_FAIL_BARRED: return UserWaitStored(USER_WAIT_SMS_FAIL_BARRED) == (v != 0);
    case IF_SMS_FAIL_SCA: return UserWaitStored(USER_WAIT_SMS_FAIL_SCA) == (v != 0);
    case IF_SMS_PHONEBOOK_INIT_DONE: return v == u16{gv_SmsPhoneInitDone};
    case IF_SMS_OADA_NOT_EXIST: return gv_SmsPhoneNumber[0] == 0;
    case IF_SMS_MSG_MTI: {
      // Only operand 128 is answered, and it stands for the 0x80 bit tested below. Status reports
      // are left out before the table is read.
      if (v != 128 || !HasSelection() || gv_SmsMsgType == SMS_TYPE_STATUS_REPORT) return false;
      return (sms_Table(ListType())[Selected()].v_Mti & 0x80) != 0;
    }
    case IF_SMS_SENDING_SLIDING: return SmsSendingSliding == 1;
    // Depends on the operand alone and on no state.
    case IF_SMS_SENDING_SLIDING_STOP: return v == 1;
    case IF_SMS_IN_CALL: return InCall();
    case IF_SMS_USING_STATUS: return v == gv_sms_using_flag;
    case IF_SMS_OPTION_FROM_LIST: return gv_sms_option_from_list == 1;
    case IF_SMS_MSG_REPLY_AND_DELETE: return gv_sms_reply_and_delete == 1;
    case IF_SMS_CREATE_SEND_EMOTICON: return gv_CreateSendEmoticon == 1;
    case IF_SMS_PHONE_NUMBER_IS_VALID: return v == u16{ValidNumber(FirstEntry())};
    case IF_SMS_MSG_TYPE_STATUS_REPORT:
      return HasSelection() && (sms_Table(ListType())[Selected()].v_Mti & 0x03) == 0x02;
    case IF_SMS_RECIPIENT_IS_DUPLICATED: {
      const char* n = FirstEntry();
      // The current line is skipped, so an edited recipient does not count as a duplicate of
      // itself.
      for (u8 i = 0; i < gv_SmsRecipients && i < SMS_MAX_RECIPIENTS; ++i)
        if (i != gv_SmsRecipientLine && sms3_76CmpPhoneNumber(n, gs_MultiDest.User[i])) return true;
      return false;
    }
    case IF_SMS_STATUS_LOCKED: return StatusLocked();
    case IF_SMS_PLAY_MESSAGE: return !InCall() && gv_SmsPlayingMessage;
    case IF_SMS_VMAIL_WAITING: return gv_SmsNbMsgWaiting != 0;
    case IF_SMS_CHECKED_DELETE_ALL:
      // The mask covers "All" and the four folders. A mark on the protected line alone still
      // counts as nothing checked.
      if (v == SMS_DEL_NONE_CHECKED) return (gv_SmsFlagDelAll & 0x1F) == 0;
      return v < SMS_DEL_WITH_LOCKED && (gv_SmsFlagDelAll & (1u << v)) != 0;
    case IF_SMS_DELETE_FAILED: return gv_SmsDeleteFailed == (v != 0);
    case IF_SMS_TO_DELETE_COUNT:
      // True only when no checked folder holds a message. The loop relies on the four folder lines
      // having consecutive numbers.
      for (u8 l = SMS_DEL_SIM_INBOX; l <= SMS_DEL_ME_OUTBOX; ++l)
        if ((gv_SmsFlagDelAll & (1u << l)) != 0 && FolderHolds(l)) return false;
      return true;
    case IF_SMS_PRESET_MSG: return v == gv_PresetMsgIndex;
    case IF_WAP_BOOKMARKS_FROM_SMS: return gv_FlagOverwrite == 0;
    case IF_OVERWRITE_BOOKMARK: return gv_OverWriteBookmark != 0;
    case IF_SMS_PRESET_MSG_INSERT: return v == gv_SmsPresetMsgInsert;
    case IF_EMPTY_PRESET_MSG: return v == gv_IsEmptyPresetMsg;
    case IF_SMS_CHECK_PRESET_EMPTY: return sms7_PresetHoldsText();
    case IF_SMS_DELETE_ALL_CHECK_LOCK: {
      const bool in = (gv_SmsFlagDelAll & (1u << SMS_DEL_ME_INBOX)) != 0;
      const bool out = (gv_SmsFlagDelAll & (1u << SMS_DEL_ME_OUTBOX)) != 0;
      return (in && LockedInMe(SMS_LIST_INBOX)) || (out && LockedInMe(SMS_LIST_OUTBOX));
    }
    case IF_SMS_RESET_VM_WAITING_IND: return gv_SmsVmWaitingIndMode == 2;
    case IF_SMS_WAITING_IND_INIT_STEP: return gv_SmsVMWaitingIndReceiveStep == 0;
    case IF_SMS_MSG_CLASS0: return (gs_look.v_flag & SMS_MMI_FLAG_CLASS0_BIT) != 0;
    default: {
      bool r = false;
      // A handler returns true when the code is its own and then leaves its answer in r, so the
      // first owner ends the search.
      if (sms7_MediaIf(c, v, &r) || sms7_EmoticonIf(c, v, &r) || sms7_OptionIf(c, v, &r) || sms7_MoreIf(c, v, &r) ||
          sms7_CutIf(c, v, &r))
        return r;
      // No handler knew the code: it is reported and the condition counts as not met.
      SMS_DEVFAIL(c);
      return false;
    }
  }
}

// ---------------------------------------------------------------- actions

void sms0_5task(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  // The second attribute is the action's code; the third and fourth are its operands, whose
  // meaning differs from case to case.
  const u16 c = pp_Mcc->v_attrib2, v = pp_Mcc->v_attrib3, v2 = pp_Mcc->v_attrib4;
  switch (c) {
    case TASK_SMS_SET_LIST_TYPE:
    case TASK_SMS_SET_LOCATION_FLAG:
      gv_SmsListType = static_cast<u8>(v);
      // The old index belonged to the list shown before, so the new one starts at its first entry.
      gs_SmsDynMenu.v_SelectedIndex = 0;
      break;
    case TASK_SMS_SET_ALERT: SetBit(0x0F05, 27, (v & 1) != 0); break;
    case TASK_SMS_STORE_NUMBER:
      if (HasSelection()) SetFirstEntry(sms_Table(ListType())[Selected()].a_OaDa);
      else SetFirstEntry("");
      break;
    case TASK_SMS_MENU_REDUCE_FLAG: gv_MenuLevelReduce = static_cast<u8>(v); break;
    case TASK_SMS_RESET_MSG_TYPE: gv_StoredMsgType = 0; break;
    case TASK_SMS_PRESET: sms7_Preset(v); break;
    case TASK_SMS_DISP_OBJ_LIST: sms7_PresetObjectStep(v); break;
    case TASK_SMS_UPDATE_MEMCAP_ME:
      gv_MeMemCapaExceeded = 0;
      spm2_150UpdateMemcapMe();
      break;
    case TASK_SMS_STOP_TIMER: RtkStopTimer(lk_TimerId(TIMER_BRENIX_ANIM)); break;
    case TASK_SMS_CUTEMAIL_REJECT_OTHER: gv_SMS_Reject = static_cast<u8>(v); break;
    case TASK_SMS_CLEAR_MENU_TIMER:
      for (u8 t : {TIMER_TITLE_SLIDING, TIMER_LIST_VALUE_SLIDING, TIMER_LIST_TEXT_SLIDING, TIMER_DMENU, TIMER_DISP,
                   TIMER_DEFAULT})
        RtkStopTimer(lk_TimerId(t));
      break;
    case TASK_SMS_SET_STATUS_LOCK:
      if (HasSelection()) sms3_SetLockMe(Selected(), ListType(), v == 1);
      break;
    case TASK_SMS_OVERWRITE_FLAG:
      if (v == 1) {
        gv_FlagOverwrite = 2;
      } else {
        gv_FlagOverwrite = 1;
        gv_FlagOverwrite_Return = 1;
      }
      break;
    case TASK_SMS_OVERWRITE_FLAG_SET:
      // A value set together with the return mark survives this step.
      // TASK_SMS_OVERWRITE_FLAG_RETURN is what clears both.
      if (gv_FlagOverwrite_Return == 0) gv_FlagOverwrite = 0;
      break;
    case TASK_SMS_OVERWRITE_FLAG_RETURN: gv_FlagOverwrite = gv_FlagOverwrite_Return = 0; break;
    case TASK_OVERWRITE_BOOKMARK: gv_OverWriteBookmark = static_cast<u8>(v); break;
    case TASK_SMS_SAVE_PRESET_MSG: sms7_SavePreset(lk3_3ReadEditBuffer()); break;
    case TASK_SMS_SET_RP: SetBit(SMS_BLOCK_SETTINGS_2, 11, (v & 1) != 0); break;
    case TASK_SMS_SET_DR: SetBit(SMS_BLOCK_SETTINGS_3, 29, (v & 1) != 0); break;
    case TASK_SMS_ALERT:
      if (v == 1) sms2_56CtrlSmsAlertRepetition();
      else if (v == 2) sms2_47CtrlSmsAlert(0);
      else if (v == 4 || v == 5) sms2_60AlertVoiceMailWaitingInd();
      break;
    case TASK_SMS_BNX_POST_EVT:
      // Leaving ends the editor's client in the engine as well as the viewer's, whichever of them
      // is in use.
      if (v == SMS_EVT_LEAVE && gp_sms_Engine != nullptr) gp_sms_Engine->ClientAbort();
      if (v == SMS_EVT_LEAVE) Brenix_Client_Abort();  // the viewer's client
      if (v == SMS_EVT_CREATE) {
        // Clears the part count and chain of the previous message before the new one is started.
        gs_BnxBuildMsg = {};
        Brenix_CreateMessage();  // the engine's editor for a new message
        // The media box's item sent: into the new message.
        if (!sms7_InsertPendingObject()) sms_Trace("box object refused");
      }
      // The viewer's lines and pages move in the engine.
      if ((v == SMS_EVT_SCROLL_UP || v == SMS_EVT_SCROLL_DOWN || v == SMS_EVT_PAGE_UP || v == SMS_EVT_PAGE_DOWN) &&
          Brenix_Client_Active())
        CLIENTPROCESSMESSAGE2(v, 0, nullptr);
      break;
    case TASK_SMS_BNX_PLAY_EVT_PROCESS:
    case TASK_SMS_SET_PLAY_MESSAGE:
      // During a call the flag keeps its value, whatever the operand. IF_SMS_PLAY_MESSAGE also
      // answers no in a call.
      if (!InCall()) gv_SmsPlayingMessage = v != 0;
      if (c == TASK_SMS_BNX_PLAY_EVT_PROCESS) gv_SmsMsgType = 0;
      break;
    case TASK_SMS_CREATE_MENU:
      // Operand 0 draws the message list, and two further menus are drawn here or by the preset
      // code. The rest go to the option handler.
      if (v == 0) ListView();
      else if (v == SMS_MENU_DELETE_ALL) DeleteAllView();
      else if (v == SMS_MENU_PRESET) sms7_PresetList(2);
      else sms7_OptionTask(c, v, v2);
      break;
    case TASK_SMS_CLASS_0_TEXT: {
      // The time stamp of the message, then its text.
      t_spm_AppiReceiveMsgInd m;
      // Copied into a local structure, so its fields can be read whatever the alignment of the
      // received bytes.
      std::memcpy(&m, g_ReceivedClass0MsgAttributes, sizeof m);
      const t_spm_AbsoluteTime& a = m.u_MsgTPDU.s_Deliver.u_SCTS.s_AbsTime;
      // The stamp line takes 12 characters, as in "05/11 09:30" and its line feed, so 16 extra
      // bytes hold it with the full text.
      char b[16 + sizeof ga_SmsClass_0_Text];
      // The precision of 2 stops each read after two characters, so the time fields need no
      // terminator.
      std::snprintf(b, sizeof b, "%.2s/%.2s %.2s:%.2s\n%s", a.a_Day, a.a_Month, a.a_Hour, a.a_Minute,
                    ga_SmsClass_0_Text);
      // The text also becomes the edit buffer's first entry, where later steps can read it.
      SetFirstEntry(ga_SmsClass_0_Text);
      Draw(TX_SMS_MESSAGES, b, SK_SMS_OPTIONS, SK_SMS_BACK);
      gv_StoredMsgType = 0;
      break;
    }
    case TASK_SMS_REDUCE_DEL_ALL_FLAG:
      gv_SmsFlagDelAll = 0;
      gv_SmsDelAllLine = 0;
      // Cleared at the start of a new choice; otherwise an earlier decision to delete protected
      // messages would carry over.
      gv_NotKeepLock = 0;
      gv_SmsDeleteFailed = false;
      break;
    case TASK_SMS_CLEAR_COUNT_ZERO_FLAG:
      // Takes the mark off folders that hold nothing. The "All" mark is not recomputed here.
      for (u8 l = SMS_DEL_SIM_INBOX; l <= SMS_DEL_ME_OUTBOX; ++l)
        if (!FolderHolds(l)) gv_SmsFlagDelAll &= static_cast<u8>(~(1u << l));
      break;
    case TASK_SMS_DELETE_ALL_ME:
      // Protected messages go too when their line is checked or the user
      // chose not to keep them.
      if ((gv_SmsFlagDelAll & (1u << SMS_DEL_WITH_LOCKED)) != 0) gv_NotKeepLock = 1;
      // Operand 0 empties both lists, 2 the inbox only and 4 the outbox only. A refusal is
      // remembered and a later success does not undo it.
      if ((v == 0 || v == 2) && !sms3_63DeleteAllMeInboxAndOutbox(SMS_LIST_INBOX)) gv_SmsDeleteFailed = true;
      if ((v == 0 || v == 4) && !sms3_63DeleteAllMeInboxAndOutbox(SMS_LIST_OUTBOX)) gv_SmsDeleteFailed = true;
      break;
    case TASK_SMS_DELETE_ALL_SIM_INBOX: DropDeletedSimPart(SMS_LIST_INBOX); break;
    case TASK_SMS_DELETE_ALL_SIM_OUTBOX: DropDeletedSimPart(SMS_LIST_OUTBOX); break;
    case TASK_SMS_SCROLL_MENUIDX: {
      if (v >= 2) {  // the delete-all check list (2 up, 3 down)
        // Adding SMS_DEL_LINES - 1 steps back without going below zero: with six lines, up from 0
        // gives 5.
        gv_SmsDelAllLine = static_cast<u8>(v == 2 ? (gv_SmsDelAllLine + SMS_DEL_LINES - 1) % SMS_DEL_LINES
                                                  : (gv_SmsDelAllLine + 1) % SMS_DEL_LINES);
        break;
      }
      const u16 n = ListCount(ListType());
      if (n == 0) break;
      u16& s = gs_SmsDynMenu.v_SelectedIndex;
      // Operand 0 moves up and 1 moves down, wrapping at both ends. The empty list was left out
      // above because n - 1 would underflow.
      s = v == 0 ? static_cast<u16>(s == 0 ? n - 1 : s - 1) : static_cast<u16>(s + 1 >= n ? 0 : s + 1);
      break;
    }
    case TASK_SMS_SORT_MSG:
      sms3_04SmsSortMenuTable(ListType() == SMS_LIST_OUTBOX ? 5 : 3, ListType());
      break;
    case TASK_SMS_SAVE_MSG_BUF: gv_SmsWriteBufReady = BuildWriteBuffer(); break;
    case TASK_SMS_SAVE_ME:
      // Saves only after a successful TASK_SMS_SAVE_MSG_BUF, and once per build: the mark is
      // dropped below whether or not the save succeeded.
      if (gv_SmsWriteBufReady) sms3_40SaveMeMsg(static_cast<u8>(v));
      gv_SmsWriteBufReady = false;
      break;
    case TASK_SMS_READ_MSG:
      if (HasSelection()) {
        // Cleared before playing so that the previous message's type does not remain; a result of
        // 13 clears it once more afterwards.
        gv_SmsMsgType = 0;
        if (sms3_16PlayMessage(ListType(), Selected(), static_cast<u8>(v)) == 13) gv_SmsMsgType = 0;
      }
      break;
    case TASK_SMS_SET_FLAG:
      if (v == SMS_FLAG_OBJECT_TYPE) gv_SmsObjectType = static_cast<u8>(v2);
      else if (v == SMS_FLAG_PRESET_INSERT) gv_SmsPresetMsgInsert = static_cast<u8>(v2);
      else if (v == SMS_FLAG_PRESET_MODE) gv_SmsPresetMode = static_cast<u8>(v2);
      else if (v == SMS_FLAG_ALERT_IN_CALL) gv_SmsAlertInCallFlag = static_cast<u8>(v2);
      break;
    case TASK_SMS_SET_CASE_FLAG:
      // SMS_CASE_NEW replaces the whole word, with all cases or with none. The single bits listed
      // next are set or cleared one at a time, and other values change nothing.
      if (v == SMS_CASE_NEW) gv_SmsCaseinWrite = v2 == 1 ? u16{SMS_CASE_ALL} : u16{0};
      else if (v == 1 || v == 2 || v == 4 || v == 8 || v == 32 || v == 64 || v == 256 || v == 4096)
        gv_SmsCaseinWrite = v2 == 1 ? static_cast<u16>(gv_SmsCaseinWrite | v) : static_cast<u16>(gv_SmsCaseinWrite & ~v);
      break;
    case TASK_SMS_SET_BY_MENU_IDX: {
      const u8 line = gv_SelectedMenu;
      if (v == SMS_SEL_MSG_INDEX) break;  // the list's selection is the module's own
      if (v == SMS_SEL_VALID_PERIOD && line < 5) {
        gs_Sms_ProfileInfo.v_SmsValidTimePeriod = ka_Validity[line];
        gs_Sms_ProfileInfo.v_SmsValidTimePeriodIndex = line;
        // The indicator bit is cleared to mark the validity period as present, as in the SIM's own
        // SMS parameter record, where 0 means present.
        gs_Sms_ProfileInfo.v_ParamIndicators &= static_cast<u8>(~SPM_PI_VP);
      } else if (v == SMS_SEL_SAVE_TO) {
        // The first menu line stores 6 and the second 7, the values IF_SMS_SAVE_TO compares with.
        gv_SmsSaveTo = static_cast<u8>(6 + line);
      } else if (v == SMS_SEL_SUBMIT_TYPE && line < 6) {
        gs_Sms_ProfileInfo.v_PID = ka_Pid[line];
      } else if (v == SMS_SEL_DELETE_ALL) {
        // Uses the check list's own cursor, not the menu line read above.
        ToggleDeleteAll(gv_SmsDelAllLine);
      }
      break;
    }
    case TASK_SMS_GET_PHONE_NUM:
      // A reply takes the selected message's address. Otherwise the backup is used, but only when
      // the case word is exactly SMS_CASE_KNOWN; in other cases the entry stays as it is.
      if ((gv_SmsCaseinWrite & SMS_CASE_REPLY) != 0 && HasSelection())
        SetFirstEntry(sms_Table(ListType())[Selected()].a_OaDa);
      else if (gv_SmsCaseinWrite == SMS_CASE_KNOWN)
        SetFirstEntry(gv_SmsPhoneNumBackup);  // kept when the editor opened
      break;
    case TASK_SMS_SET_EDIT_FOR_BACK: gv_sms_edit_mode = static_cast<u8>(v); break;
    case TASK_SMS_SET_EMS_FOR_BACK: gv_sms_ems_mode = static_cast<u8>(v); break;
    case TASK_SMS_SET_PLEASE_WAIT_TIMER:
    case TASK_SMS_TGETKEY_TIMER_DURATION:
      gv_SmsWaitMs = v;
      lk3_7WriteVariable(v);
      break;
    case TASK_SMS_MEMSTATUS_VIEW: MemStatus(); break;
    case TASK_SMS_SET_RETRY_MSG: gv_isSendRetryMsg = v != 0; break;
    case TASK_SMS_MULTI_RECIPIENT: MultiRecipient(v); break;
    case TASK_SMS_FROM_PB_TO_SMS:
      // These flags exist twice, entry 1 for use in a call and entry 0 outside one, so the entry
      // is chosen at the moment the step runs.
      gv_SmsPb[InCall() ? 1 : 0] = 0;
      SetFirstEntry(SmsPbPhoneNum);
      break;
    // Fills the one-time centre only. The stored centre stays as it is, and IF_SMS_READ_SVC_NUM
    // accepts either.
    case TASK_SMS_APPLY_SCA: std::snprintf(ga_SCAddrOnce, sizeof ga_SCAddrOnce, "%s", FirstEntry()); break;
    case TASK_SMS_RESET_SAVE_INDEX: gv_SmsMsgIndexForSave = 0; break;
    case TASK_SMS_INCREASE_SAVE_INDEX: ++gv_SmsMsgIndexForSave; break;
    case TASK_SMS_DELETE_INDEX_LIST:
      if (!HasSelection() || gv_SmsEntryGone) break;
      if (v == 0) {
        // The last SIM part of a chain takes its entry with it: the
        // selection then names the next message, which is not touched.
        const u16 n = ListCount(ListType());
        sms3_44DeleteSimIndexList(Selected(), ListType());
        // A shorter list shows that the entry went with its last part. The mark stops further
        // delete steps until TASK_SMS_DELETE_SET_FLAG opens a new deletion with 1.
        gv_SmsEntryGone = ListCount(ListType()) != n;
      } else {
        // A refused delete is remembered, and TASK_SMS_DELETE_MENU_TABLE then keeps the entry in
        // the list.
        if (!sms3_45DeleteMeIndexList(static_cast<u8>(Selected()), ListType() == SMS_LIST_OUTBOX))
          gv_SmsDeleteFailed = true;
      }
      break;
    case TASK_SMS_DELETE_MENU_TABLE:
      // Records the store kept stay listed.
      if (!HasSelection() || gv_SmsEntryGone || gv_SmsDeleteFailed) break;
      sms3_02SmsDeleteMsgFromMenuTable(static_cast<u8>(Selected()), ListType() == SMS_LIST_OUTBOX);
      // Removing the last of five entries leaves index 4 with four entries, so it steps back to 3.
      // When the list becomes empty the index stays 0 and HasSelection turns false.
      if (Selected() >= ListCount(ListType()) && Selected() > 0) --gs_SmsDynMenu.v_SelectedIndex;
      break;
    // Starts at 0, so the index has to be increased before the first test, which counts parts from
    // 1.
    case TASK_SMS_RESET_SEND_INDEX: gv_SmsMsgIndexForSend = 0; break;
    case TASK_SMS_INCREASE_SEND_INDEX: ++gv_SmsMsgIndexForSend; break;
    case TASK_SMS_CHANGE_STATUS_ME:
      if (HasSelection()) sms3_32ChangeStatusMe(Selected(), ListType(), static_cast<u8>(v));
      break;
    // The flag is set only if a call is really in progress; otherwise it is cleared, even for
    // operand 1.
    case TASK_SMS_SET_INCALL_EDITOR_FLAG: gv_sms_incall_editor_flag = v == 1 && InCall() ? 1 : 0; break;
    case TASK_SMS_RESET_SEARCH_NAME_INDEX: gv_SmsMenuIndexForSearchName = 0; break;
    case TASK_SMS_INCREASE_SEARCH_NAME_INDEX: ++gv_SmsMenuIndexForSearchName; break;
    case TASK_SMS_SELECT_PUT_NAME:
      // The index is increased without a limit, so it is checked against the list before the table
      // is searched.
      if (gv_SmsMenuIndexForSearchName < ListCount(ListType()))
        sms3_84SearchSameNumAndPutName(ListType(), gv_SmsMenuIndexForSearchName, gv_SmsName);
      break;
    case TASK_SMS_UPDATE_LOOK_FLAG: sms2_54UpdateLookFlag(static_cast<u8>(v)); break;
    case TASK_SMS_SEND_AWAY: gv_sms_SendAway = static_cast<u8>(v); break;
    case TASK_SMS_CTRL_MSG_ICON: sms2_57CtrlMsgIcon(); break;
    case TASK_READ_CMGR: AppiSmsReadCMGRReq(); break;
    case TASK_EXEC_CMGR: AppiSmsExecCMGRReq(); break;
    case TASK_EXEC_CMGW: AppiSmsExecCMGWReq(); break;
    case TASK_EXEC_CMGD: AppiSmsExecCMGDReq(); break;
    case TASK_READ_FSIF: AppiImgMelReadFSIFReq(); break;
    case TASK_READ_FSCD: AppiImgMelReadFSCDReq(); break;
    case TASK_EXEC_FSCD: AppiImgMelExecFSCDReq(); break;
    case TASK_EXEC_FSCI: AppiImgMelExecFSCIReq(); break;
    case TASK_EXEC_FSDI: AppiImgMelExecFSDIReq(); break;
    case TASK_EXEC_FSDL: AppiImgMelExecFSDLReq(); break;
    case TASK_EXEC_FSFE: AppiImgMelExecFSFEReq(); break;
    case TASK_EXEC_FSFR: AppiImgMelExecFSFRReq(); break;
    case TASK_EXEC_FSFW: AppiImgMelExecFSFWReq(); break;
    case TASK_EXEC_FSSL: AppiImgMelExecFSSLReq(); break;
    case TASK_SMS_CLEAR_USERWAIT_CTX: {
      // The away mark must go too, or IF_SMS_SENDING_NOW would keep answering yes after the wait
      // is removed.
      if (v == USER_WAIT_SMS_SENDING) gv_sms_SendAway = 0;
      const u8 l = lk6_IsUserWaitStored(2, v);
      if (l != 0) lk6_ClearOneContext(2, l);  // its 1-based level
      break;
    }
    case TASK_SMS_CONFIRM_DRAW: ConfirmDraw(v); break;
    case TASK_SMS_DESTROY_MSG:
      if (gp_sms_Engine != nullptr) gp_sms_Engine->DestroyMessage();
      // Emptied even without an engine, so the part count returns to 0 and no step follows the old
      // chain.
      gs_BnxBuildMsg = {};
      break;
    case TASK_SMS_SET_PHONEBOOK_INIT: gv_SmsPhoneInitDone = true; break;
    case TASK_SMS_STOP_TEXT_SHIFT_TIMER: sms2_StopShiftText(); break;
    case TASK_SMS_SHIFT_TEXT: sms2_65ShiftText(); break;
    case TASK_SMS_SET_IKEY_SEND: gv_sms_ikey_send = static_cast<u8>(v); break;
    case TASK_SMS_USING_SET: gv_sms_using_flag = static_cast<u8>(v); break;
    case TASK_SMS_SET_SEND_FLAG: gv_SmsPBInit = v != 0; break;
    case TASK_SMS_VIEW_FROM_IDLE_FLAG2: gv_sms_view_from_idle2 = static_cast<u8>(v); break;
    case TASK_SMS_OPTION_FROM_LIST: gv_sms_option_from_list = static_cast<u8>(v); break;
    case TASK_SMS_DELETE_SET_FLAG:
      gv_SmsDeletingFlag = static_cast<u8>(v);
      // Opening a deletion forgets the results of the last one. Other operands keep them, so a
      // script can still ask IF_SMS_DELETE_FAILED afterwards.
      if (v == 1) gv_SmsEntryGone = gv_SmsDeleteFailed = false;
      break;
    case TASK_SMS_PROFILE_ACTIVATE:
      // The menus edit the profile. This step copies its centre, validity and type to the working
      // values, and until then IF_SMS_SC_IS_EMPTY still sees the old centre.
      std::snprintf(ga_ServiceCentreNumber, sizeof ga_ServiceCentreNumber, "%s", gs_Sms_ProfileInfo.a_ServCentAdd);
      gv_SmsValidTimePeriod = gs_Sms_ProfileInfo.v_SmsValidTimePeriod;
      gvSmsSubmitMessageType = gs_Sms_ProfileInfo.v_PID;
      break;
    case TASK_SMS_SERVICE_CENTER:
      if (v == 1) {
        // 21 characters fit the profile's field; a longer number is refused.
        const char* n = FirstEntry();
        // Strictly shorter than the field, so the terminator fits. A longer number leaves the
        // previous centre in place.
        if (std::strlen(n) < sizeof gs_Sms_ProfileInfo.a_ServCentAdd)
          std::snprintf(gs_Sms_ProfileInfo.a_ServCentAdd, sizeof gs_Sms_ProfileInfo.a_ServCentAdd, "%s", n);
      } else {
        SetFirstEntry(gs_Sms_ProfileInfo.a_ServCentAdd);
      }
      break;
    case TASK_SMS_BACKUP_PHONE_NUM:
      // The backup has room for SMS_NUMBER_MAX characters, and a longer entry is cut.
      std::snprintf(gv_SmsPhoneNumBackup, sizeof gv_SmsPhoneNumBackup, "%s", FirstEntry());
      break;
    case TASK_SMS_RESTORE_PHONE_NUM: SetFirstEntry(gv_SmsPhoneNumBackup); break;
    case TASK_SMS_REPLY_AND_DELETE: gv_sms_reply_and_delete = v == 1 ? 1 : 0; break;
    case TASK_SMS_SMS_CB_FLAG: gv_Flag_Sms_Cb = static_cast<u8>(v); break;
    case TASK_SMS_DIVERT_FLAG: gv_Flag_SMS_Divert = static_cast<u8>(v); break;
    case TASK_SMS_READ_SVC_CENTER: SetFirstEntry(ga_ServiceCentreNumber); break;
    case TASK_SMS_PHONEBOOK_FLAG_SET: gv_SmsPb[InCall() ? 1 : 0] = static_cast<u8>(v); break;
    case TASK_SMS_PB_INSERT_FLAG: gv_SmsPbInsert[InCall() ? 1 : 0] = static_cast<u8>(v); break;
    case TASK_SMS_INSERT_PB_NUMBER: {
      // One unit per byte is enough, since a UTF-8 character never yields more UCS-2 units than it
      // has bytes.
      ucs2 al_Text[sizeof SmsPbInsertPhoneNum];
      const u16 n = UTF8toUCS2byLen(reinterpret_cast<const utf8*>(SmsPbInsertPhoneNum),
                                    static_cast<u16>(strnlen(SmsPbInsertPhoneNum, sizeof SmsPbInsertPhoneNum)),
                                    al_Text, static_cast<u16>(sizeof SmsPbInsertPhoneNum - 1));
      if (n != 0) ClientInsertText(al_Text, n, 0);
      // Emptied after use, so running the step again does not insert the same number twice.
      SmsPbInsertPhoneNum[0] = 0;
      break;
    }
    case TASK_SMS_SET_DEL_ALL_MENU_IMAGE_INDEX:
      // Image 27 stands for a checked line and 28 for an unchecked one; numbers past the last line
      // are ignored.
      if (v < SMS_DEL_LINES) ga_MenuIndexImage[v] = (gv_SmsFlagDelAll & (1u << v)) != 0 ? 27 : 28;
      break;
    case TASK_SMS_CREATE_SEND_EMOTICON: gv_CreateSendEmoticon = static_cast<u8>(v); break;
    case TASK_SMS_PRESET_SCROLL: sms7_PresetList(v); break;
    default:
      // The handlers are tried in this order, and the first to return true ends the chain. A code
      // that none of them takes is reported.
      if (!sms7_MediaTask(c, v, v2) && !sms7_EmoticonTask(c, v) && !sms7_OptionTask(c, v, v2) &&
          !sms7_MoreTask(c, v, v2) && !sms7_CutTask(c, v) && !sms7_LastTask(c))
        SMS_DEVFAIL(c);
      break;
  }
}
