// Conditions and actions of the SMS scripts beside the writing, reading
// and media ones: group delete, the editor's state and text style, class-0
// room, memory status, new messages after a view, bookmarks and cut
// e-mail addresses, and the codes that do nothing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "bnx.h"
#include "bnxedit.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "phonebook.h"
#include "rtktimer.h"
#include "sms7media.h"
#include "sms7scr.h"
#include "smspick.h"

// Holds list indexes, not record positions: Locked() looks each one up in the table of the list
// now shown, so the shown list must stay the same while a group delete runs.
u16 ga_Group_Delete_All_Table[SMS_GROUP_DELETE_MAX];
// The count of chosen entries, the step the delete has reached and the tally of entries not kept.
// The last two are moved on by the conditions in sms7_MoreIf, not by a task.
u16 gv_Group_Delete_All_Number, gv_Group_Delete_Index, gv_RealDeletedIdx;
// Nonzero makes IF_SMS_GROUP_DELETE_KEEP_LOCK hold protected entries back; at 0 that condition
// spares none.
u8 gv_NotDeleteLock;
// gv_SmsFlagClass0 and gv_SmsClass0MeSaved are set by tasks here but tested in sms7_CutIf, so
// their meaning has to stay the same in both places.
u8 gv_SmsPresetMelody, gv_SmsBothLocTransfer, gv_SmsFlagClass0, gv_SimDeleteAllInList, gv_MeDeleteAllInList,
    gv_SmsNumSimMsgToDelete, gv_NbPreMsgToRead, gv_SmsDeleteAfterView, gv_IsToBeRead, gv_NameNumber,
    gv_SmsClass0MeSaved;

namespace {

// Any type other than the outbox counts as the inbox, so the helpers below only have to deal with
// two lists.
u8 ListType() { return gv_SmsListType == SMS_LIST_OUTBOX ? SMS_LIST_OUTBOX : SMS_LIST_INBOX; }
u16 ListCount(u8 vp_List) { return vp_List == SMS_LIST_OUTBOX ? gv_NbOutboxList : gv_NbInboxList; }
u16 Selected() { return gs_SmsDynMenu.v_SelectedIndex; }
// With an empty list the count is 0 and no index is below it, so the answer is false; the callers
// use this before they look up the selected entry.
bool HasSelection() { return Selected() < ListCount(ListType()); }
bool InCall() { return (gs_look.v_flag & FL_INCALL) != 0; }

// Entry n of the shown list is a protected phone-memory message.
bool Locked(u16 vp_Index) {
  // An index outside the list counts as not protected, and the table is not touched for it.
  if (vp_Index >= ListCount(ListType())) return false;
  // The lock bit is looked up in the phone's record image, which v_AbsPos indexes only for entries
  // stored in the phone; a SIM entry is therefore never reported as protected.
  const t_sms_MenuTable& e = sms_Table(ListType())[vp_Index];
  return e.v_Location == SMS_LOC_ME && e.v_AbsPos < SMS_ME_RECORDS &&
         (ga_sms_PhoneRecordImage[e.v_AbsPos].v_Status & SMS_STATUS_LOCK) != 0;
}

// The engine's client: 0 none, 1 viewing, 2 editing.
u16 EngineState() { return Brenix_EditClient_Active() ? 2 : Brenix_Client_Active() ? 1 : 0; }

// Alignment is the default branch, so a further style code added to the condition in sms7_MoreIf
// needs a case of its own here, or it would be answered with the alignment.
u8 TextStyle(u16 vp_Code) {
  switch (vp_Code) {
    case IF_SMS_TEXT_SIZE: return gv_BnxWriteStyleSize;
    case IF_SMS_TEXT_MODE: return gv_BnxWriteStyleMode;
    case IF_SMS_TEXT_BOLD: return gv_BnxWriteStyleBold;
    case IF_SMS_TEXT_ITALIC: return gv_BnxWriteStyleItalic;
    default: return gv_BnxWriteStyleAlignment;
  }
}

// Digits and '+' only (an empty number counts as valid); a recipient slot
// must hold it whole.
bool ValidNumber(const char* pp_Number) {
  for (const char* p = pp_Number; *p != 0; ++p)
    if ((*p < '0' || *p > '9') && *p != '+') return false;
  return true;
}

// One unsent part in either store is enough. The selection is tested first, so neither search runs
// with an index outside the list.
bool HasPartToBeSent() {
  return HasSelection() && (sms3_31GetAbsPosByStatus(Selected(), ListType(), SMS_LOC_SIM, SPM_TO_BE_SENT) != SMS_NO_POS ||
                            sms3_31GetAbsPosByStatus(Selected(), ListType(), SMS_LOC_ME, SPM_TO_BE_SENT) != SMS_NO_POS);
}

bool ChosenLocked() {
  // Bounded by the table's size as well as by the count, so a count above SMS_GROUP_DELETE_MAX
  // cannot lead past the array.
  for (u16 i = 0; i < gv_Group_Delete_All_Number && i < SMS_GROUP_DELETE_MAX; ++i)
    if (Locked(ga_Group_Delete_All_Table[i])) return true;
  return false;
}

u16 CurrentGroupEntry() {
  // Once the index has run past the table there is no entry to give, and SMS_NO_POS stands for
  // that.
  return gv_Group_Delete_Index < SMS_GROUP_DELETE_MAX ? ga_Group_Delete_All_Table[gv_Group_Delete_Index] : SMS_NO_POS;
}

// The selected cut address of this kind, or "".
const char* CutAddress(u8 vp_Kind) {
  // The kind is compared first, so a selected e-mail address never comes back where a URL was
  // asked for, nor the reverse.
  if (sms7_CutKind(gv_CutAddressIndex) != vp_Kind) return "";
  const char* t = sms7_CutText(gv_CutAddressIndex);
  return t == nullptr ? "" : t;
}

// The URL as a bookmark: "http://" in front unless it has a scheme of
// its own (in any case).
void BookmarkToEditBuffer() {
  const char* u = CutAddress(SMS_CUT_URL);
  char b[SMS_BOOKMARK_MAX + 1];
  if (strncasecmp(u, "http://", 7) == 0 || strncasecmp(u, "https://", 8) == 0)
    std::snprintf(b, sizeof b, "%.*s", int{SMS_BOOKMARK_MAX}, u);
  else
    std::snprintf(b, sizeof b, "http://%.*s", int{SMS_BOOKMARK_PREFIXED_MAX}, u);
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(b);
}

// Makes two entries, the SIM's first and the phone's second, each as label, used and total: 3 of
// 20 records used ends in "3/20".
void MemoryStatusToEditBuffer() {
  char b[48];
  lk3_0InitEditBuffer();
  std::snprintf(b, sizeof b, "%s %u/%u", lk_get_text(TX_SMS_SIM), sms2_21GetTotalNumOfSimUsedRecord(), gv_NbSimRecords);
  lk3_2WriteEditBuffer(b);
  lk3_1SetEditBufferPosition(2);
  std::snprintf(b, sizeof b, "%s %u/%u", lk_get_text(TX_SMS_PHONE), sms2_20GetTotalNumOfMeUsedRecord(),
                unsigned{SMS_ME_RECORDS});
  lk3_2WriteEditBuffer(b);
}

// The last read message's text as the edit buffer's second entry (a sent
// message's TPDU is a SUBMIT; nothing read: empty).
void ReadTextToEditBuffer() {
  const t_spm_AppiReadMsgCnf& c = gs_ReadMsgCnf;
  // The top bit is masked off before the status is compared, so a status with that bit set still
  // matches its plain value.
  const u8 vl_Status = static_cast<u8>(c.v_MessageStatus & 0x7F);
  char al_Text[2 * SPM_UD_MAX] = {};
  // The status decides which member of the TPDU union is valid; user data and alphabet must both
  // come from that same member.
  if (vl_Status == SPM_SENT || vl_Status == SPM_TO_BE_SENT) {
    const t_spm_SubmitMessageTPDU& t = c.u_MsgTPDU.s_Submit;
    sms_UserDataText(t.a_UserData, sizeof t.a_UserData, t.s_DCS.v_Alphabet, al_Text, sizeof al_Text);
  } else if (vl_Status == SPM_READ || vl_Status == SPM_TO_BE_READ) {
    const t_spm_DeliverMessageTPDU& t = c.u_MsgTPDU.s_Deliver;
    sms_UserDataText(t.a_UserData, sizeof t.a_UserData, t.s_DCS.v_Alphabet, al_Text, sizeof al_Text);
  }
  // Unlike the other writers here, this one does not start with lk3_0InitEditBuffer: the text is
  // added as entry 2, and the position is put back to 1 afterwards.
  lk3_1SetEditBufferPosition(1);
  lk3_1SetEditBufferPosition(2);
  lk3_2WriteEditBuffer(al_Text);
  lk3_1SetEditBufferPosition(1);
}

// Shows the used counts only, without totals, and the phone before the SIM, the reverse of
// MemoryStatusToEditBuffer.
void ViewMemoryStatus() {
  char b[96];
  std::snprintf(b, sizeof b, "%s\n%u\n%s\n%u", lk_get_text(TX_SMS_PHONE), sms2_20GetTotalNumOfMeUsedRecord(),
                lk_get_text(TX_SMS_SIM), sms2_21GetTotalNumOfSimUsedRecord());
  sms7_DrawText(TX_SMS_MEM_STATUS, b, SK_SMS_OK, SK_SMS_BACK);
}

// The current entry of the list of this kind.
void SetCurList(u16 vp_Kind, u16 vp_Entry) {
  switch (vp_Kind) {
    case LONGLIST_SMS_INBOX:
    case LONGLIST_SMS_OUTBOX: {
      const u8 l = vp_Kind == LONGLIST_SMS_OUTBOX ? SMS_LIST_OUTBOX : SMS_LIST_INBOX;
      // An entry past the list's end is dropped and the remembered one stays.
      if (vp_Entry >= ListCount(l)) return;
      (l == SMS_LIST_OUTBOX ? OutboxCurrentList : InboxCurrentList) = vp_Entry;
      // The menu's selection follows only if this list is the one shown; otherwise the entry is
      // just remembered for that list.
      if (ListType() == l) gs_SmsDynMenu.v_SelectedIndex = vp_Entry;
      return;
    }
    case LONGLIST_MBOX_IMAGE: gv_ImageListIndex = vp_Entry; return;
    case LONGLIST_MBOX_MELODY: gv_MboxMelIndex = vp_Entry; return;
    default:
      // Other kinds are accepted only while the long list on display is of that very kind and has
      // such an entry.
      if (DspLongList.LongListType == vp_Kind && vp_Entry < DspLongList.nbList) DspLongList.CurList = vp_Entry;
      return;
  }
}

// The inbox's selection after a view: past the messages that came in.
void CheckNewSms() {
  // Only the inbox gets new messages to step over; the count taken before the view is still
  // dropped, so that it cannot affect a later check.
  if (ListType() != SMS_LIST_INBOX) {
    gv_NbPreMsgToRead = 0;
    return;
  }
  const u16 now = sms2_46GetNumOfToReadMsg();
  u16& s = gs_SmsDynMenu.v_SelectedIndex;
  // The viewed message was unread and is deleted, so the old index no longer serves: the selection
  // is set to the number still to be read, and both flags are used up.
  if (gv_SmsDeleteAfterView != 0 && gv_IsToBeRead != 0 && now != 0) {
    s = now;
    gv_SmsDeleteAfterView = gv_IsToBeRead = 0;
  } else if (now > gv_NbPreMsgToRead) {
    // With 1 message to be read before the view and 3 now, selection 4 becomes 6, the same message
    // two places further down.
    s = static_cast<u16>(s + (now - gv_NbPreMsgToRead));
  }
  // The empty list needs its own branch, since 0 - 1 would wrap to 65535 in a u16. Otherwise the
  // last entry is the limit: selection 6 in a list of 6 becomes 5.
  if (gv_NbInboxList == 0) s = 0;
  else if (s >= gv_NbInboxList) s = static_cast<u16>(gv_NbInboxList - 1);
  // TASK_SMS_PRE_CHECK_NEW_SMS has to run again before the next view, or every message to be read
  // would count as newly arrived.
  gv_NbPreMsgToRead = 0;
}

// The inbox is shown and its current message is to be read.
bool ShownIsUnread() {
  if (ListType() != SMS_LIST_INBOX || !HasSelection()) return false;
  u8 st = 0, loc = 0, inc = 0;
  u16 pos = 0;
  // Only the status is used; the position, store and remaining output are fetched because the call
  // delivers them together.
  sms3_18GetRepresentativeMsgInfo(SMS_LIST_INBOX, Selected(), &st, &pos, &loc, &inc);
  return st == SPM_TO_BE_READ;
}

void DeleteAllInListDestination() {
  // Cleared first, so a result from another list cannot linger. Both flags can end up set, as the
  // entries are tested for each store separately.
  gv_SimDeleteAllInList = gv_MeDeleteAllInList = 0;
  const u8 l = ListType();
  for (u16 i = 0, n = ListCount(l); i < n; ++i) {
    if (sms3_90GetNumOfSimOrMeInMenuTable(i, l, SMS_LOC_SIM) != 0) gv_SimDeleteAllInList = 1;
    if (sms3_90GetNumOfSimOrMeInMenuTable(i, l, SMS_LOC_ME) != 0) gv_MeDeleteAllInList = 1;
  }
}

void RegisterViewerRestore() {
  // One viewer entry is enough: if it is already registered, a repeated task adds no second one.
  for (const t_RestoreProc& r : gs_look.s_me.a_RestoreProc)
    if (r.v_RestoreType == RESTORE_BRENIX) return;
  lk6_RegisterRestoreProc(RESTORE_BRENIX, nullptr, Bnx_FuncStoreContext, Bnx_FuncRestoreContext, nullptr);
}

}  // namespace

// The return value says whether the code belongs here, the answer itself goes to pp_Answer, which
// an unknown code leaves untouched. Two group delete conditions also change counters, so asking
// them twice is not harmless.
bool sms7_MoreIf(u16 vp_Code, u16 v, bool* pp_Answer) {
  bool& r = *pp_Answer;
  switch (vp_Code) {
    // Always false (the documents' list).
    case IF_SMS_DELETE_ALL_MSG_NOT_EXIST_FIRST:
    case IF_CBURL_EXPIREDATE:
    case IF_SMS_SET_MELODY:
    case IF_MBOX_SOUND_CHECK:
    case IF_MBOX_SOUND_EMPTY:
    case IF_SMS_DELETE_LOCKED_REPORT_CHECK: r = false; return true;
    case IF_SMS_CUT_URL_COUNT_VOICECALL: r = InCall(); return true;
    case IF_SMS_CLIENT_EDITOR_ACTIVE: r = EngineState() == v; return true;
    // True for any state other than v, not just for an idle engine: asked with 1 while editing
    // (state 2), it answers true.
    case IF_SMS_BRENIX_CLIENT_NOT_ACTIVE: r = EngineState() != v; return true;
    case IF_SMS_PRESET_MELODY: r = v == gv_SmsPresetMelody; return true;
    case IF_SMS_TEXT_SIZE:
    case IF_SMS_TEXT_MODE:
    case IF_SMS_TEXT_BOLD:
    case IF_SMS_TEXT_ITALIC:
    case IF_SMS_TEXT_ALIGNMENT: r = v == TextStyle(vp_Code); return true;
    case IF_SMS_WRITE_SIZE_OVER: r = v == gv_BnxSizeOver; return true;
    case IF_SMS_LAST_TPDU: r = v == gv_isLastTpdu; return true;
    case IF_SMS_CLASS0_SIM_AVAILABLE:
      // v chooses the question, nonzero for "has room" and 0 for "is full". If the menu's choice
      // is not the SIM (1), both are answered false; the phone's case below works alike with
      // choice 0.
      r = (sms2_45GetNumOfSimFreeSlot() != 0) == (v != 0) && gv_SelectedMenu == 1;
      return true;
    case IF_SMS_CLASS0_ME_AVAILABLE:
      r = (sms2_6GetNumOfMeFreeSlot() != 0) == (v != 0) && gv_SelectedMenu == 0;
      return true;
    case IF_SMS_CHANGE_STATUS_SENT:
      // All three must hold: the forward case is set, the outbox is shown and the selected message
      // still has an unsent part.
      r = (gv_SmsCaseinWrite & SMS_CASE_FORWARD) != 0 && ListType() == SMS_LIST_OUTBOX && HasPartToBeSent();
      return true;
    case IF_SMS_MMS_COMMON_CHAR_SUP_SET: r = v == gv_SmsMmsCharacterSupportIndex; return true;
    case IF_SMS_LIST_INDEX:
      sms_Trace("IF_SMS_LIST_INDEX :  DspList.CurList[%d] ", DspList.CurList);
      r = v == DspList.CurList;
      return true;
    case IF_SMS_PHONE_NUMBER_FROM_PB_IS_VALID:
      // Valid means allowed characters and at most SMS_NUMBER_MAX of them; v is 1 to ask for a
      // valid number and 0 for an invalid one.
      r = v == u16{ValidNumber(SmsPbPhoneNum) && strnlen(SmsPbPhoneNum, sizeof SmsPbPhoneNum) <= SMS_NUMBER_MAX};
      return true;
    case IF_SMS_M_SECRETARY_COND: r = v == gv_SelectedMenu; return true;
    // True when the choice is not the whole list: 3 chosen of 5 gives true, 5 of 5 gives false.
    case IF_SMS_GROUP_DELETE_CHECK_ISALL: r = gv_Group_Delete_All_Number != ListCount(ListType()); return true;
    case IF_SMS_GROUP_DELETE_CHECK_LASTONE:
      // A false answer also moves to the next step. With 2 chosen, the index goes 0 to 1 and 1 to
      // 2, and the third call answers true without moving it.
      r = gv_Group_Delete_Index >= gv_Group_Delete_All_Number;
      if (!r) ++gv_Group_Delete_Index;
      return true;
    case IF_SMS_GROUP_DELETE_CHECK_LOCK: r = ChosenLocked(); return true;
    case IF_SMS_GROUP_DELETE_KEEP_LOCK:
      // True means the current entry is to be kept. Each false answer is counted in
      // gv_RealDeletedIdx, so the condition must be asked once per entry.
      r = gv_NotDeleteLock != 0 && Locked(CurrentGroupEntry());
      if (!r) ++gv_RealDeletedIdx;
      return true;
    case IF_SMS_BOTH_LOC_TRANSFER_SET_CHECK: r = v == gv_SmsBothLocTransfer; return true;
    // This and the next condition report what DeleteAllInListDestination() found, so its task has
    // to run before them.
    case IF_SMS_LOC_SIM_IN_LIST: r = gv_SimDeleteAllInList == 1; return true;
    case IF_SMS_LOC_ME_IN_LIST: r = gv_MeDeleteAllInList == 1; return true;
    case IF_SMS_OPTION_CHECK_NOT_NORMAL_FROM_LIST:
      r = HasSelection() && sms3_163CheckNotNormalMsg(ListType(), Selected());
      return true;
    default: return false;
  }
}

// Returns true for a code that belongs here, even if the task had nothing to do, and false for an
// unknown one. Only TASK_SMS_SET_CURLIST uses v2.
bool sms7_MoreTask(u16 vp_Code, u16 v, u16 v2) {
  switch (vp_Code) {
    // Nothing (the documents' list).
    case 47:
    case 63:
    case 64:
    case 128:
    case 129:
    case 154:
    case 166:
    case TASK_SMS_MMS_COMMON_SETTING_CHARACTER_SUPPORT_SELECT: return true;
    case TASK_MBOX_STOP_TIMER: RtkStopTimer(lk_TimerId(TIMER_MBOX_ANIM)); return true;
    case TASK_SMS_SAVE_CLASS0_MSG_T0_ME:
      // The outcome is kept for IF_SMS_CLASS0_ME_NOT_SAVED, which a script can ask afterwards.
      gv_SmsClass0MeSaved = sms1_12SaveClass0MsgToMe() ? 1 : 0;
      return true;
    case TASK_SMS_REGISTER_RESTORE_FUNCTION:
      if (v == 0) RegisterViewerRestore();
      return true;
    case TASK_SMS_GET_NUM_SIM_MSG_TO_DELETE: {
      u16 n = 0;
      if ((gv_SmsFlagDelAll & (1u << SMS_DEL_SIM_INBOX)) != 0) n += sms3_88GetNumSimMsgByList(SMS_LIST_INBOX);
      if ((gv_SmsFlagDelAll & (1u << SMS_DEL_SIM_OUTBOX)) != 0) n += sms3_88GetNumSimMsgByList(SMS_LIST_OUTBOX);
      // The counter is a u8: without the limit, 300 messages would be stored as 44.
      gv_SmsNumSimMsgToDelete = static_cast<u8>(std::min<u16>(n, 255));
      return true;
    }
    case TASK_SMS_SET_TEXT_STYLE_FLAG:
      // The engine takes the style at once (its formatting at the cursor).
      if (v <= BNX_STYLE_ALIGN) {
        // v names the attribute and the menu's choice is its new value; it must be stored before
        // ChangeWriteTextStyle() applies it.
        SetWriteTextStyle(static_cast<u8>(v), gv_SelectedMenu);
        ChangeWriteTextStyle();
      }
      return true;
    case TASK_SMS_DELETE_ALL: sms3_49DeleteAll(); return true;
    case TASK_SMS_STORE_MSG: ReadTextToEditBuffer(); return true;
    case TASK_SMS_GET_MEMORY_STATUS: MemoryStatusToEditBuffer(); return true;
    case TASK_SMS_PUT_NUM_FOR_SEARCH:
      sms3_68PutNumForSearch(ListType(), false, gv_SmsMenuIndexForSearchName, ListCount(ListType()));
      return true;
    case TASK_SMS_VIEW_MEMORY_STATUS: ViewMemoryStatus(); return true;
    case TASK_SMS_GET_SEND_MSG_ERROR_CAUSE:
      // Only this pair of values has a text to show; for other causes nothing is drawn and the
      // task still counts as done.
      if (gs_SmsSendMsgErrCause.v_CauseSelect == 69 && gs_SmsSendMsgErrCause.v_Cause == 10)
        sms7_DrawText(TX_SMS_CONFIRM, gs_SmsSendMsgErrCause.a_Text, SK_SMS_OK, SK_SMS_BACK);
      return true;
    case TASK_SMS_SET_CURLIST: SetCurList(v, v2); return true;
    case TASK_SMS_SAVE_BOOKMARK:
    // Both codes only fill the edit buffer; the bookmark is stored by TASK_SMS_BOOKMARK_SAVE,
    // which reads the address from there.
    case TASK_SMS_SAVE_URL_EBUF: BookmarkToEditBuffer(); return true;
    // The starting point for CheckNewSms(), to be taken before the view. The limit keeps 256 from
    // turning into 0 in the u8.
    case TASK_SMS_PRE_CHECK_NEW_SMS: gv_NbPreMsgToRead = static_cast<u8>(std::min<u16>(sms2_46GetNumOfToReadMsg(), 255)); return true;
    case TASK_SMS_CHECK_NEW_SMS: CheckNewSms(); return true;
    case TASK_SMS_AFTER_VIEW: gv_SmsDeleteAfterView = v != 0 ? 1 : 0; return true;
    // To be asked while the message still has its unread status; CheckNewSms() needs this flag
    // together with the one from TASK_SMS_AFTER_VIEW.
    case TASK_SMS_GET_MSG_STATUS: gv_IsToBeRead = ShownIsUnread() ? 1 : 0; return true;
    case TASK_SMS_NAME_NUMBER:
      // The number advances only for a message of more than one part.
      if (gs_BnxBuildMsg.Total > 1) ++gv_NameNumber;
      sms_Trace("TASK_SMS_NAME_NUMBER(%d)", gv_NameNumber);
      return true;
    case TASK_SMS_REDRAW_CLIENT_WINDOW:
      fBnx_Invalidate = 1;
      Bnx_Draw_ClientWindow();
      return true;
    case TASK_SMS_SET_FLAG_CLASS0: gv_SmsFlagClass0 = static_cast<u8>(v); return true;
    case TASK_SMS_RESET_EXTRACT_BUFFER_FOR_CUT_ADDR: sms7_ClearCutAddresses(); return true;
    case TASK_SMS_CUT_ADDRESS_EMAIL_SETTING: {
      // If the selected address is not an e-mail, this is "", and the copy below then empties the
      // previous address.
      const char* e = CutAddress(SMS_CUT_EMAIL);
      std::snprintf(ga_CutAdrsSMPBEmail, sizeof ga_CutAdrsSMPBEmail, "%.*s", int{SMS_CUT_EMAIL_MAX}, e);
      sms_Trace("TASK_SMS_CUT_ADDRESS_EMAIL_SETTING:v_length(%d)", static_cast<int>(std::strlen(ga_CutAdrsSMPBEmail)));
      return true;
    }
    case TASK_SMS_EMOTICON_SET_CURLIST:
    case TASK_MY_EMOTICON_SET_CURLIST:
      // An index outside the user's own emoticons leaves the current one unchanged.
      if (gv_MyEmoticonIndex < SMS_MY_EMOTICONS) gv_Emoticon_index = gv_MyEmoticonIndex;
      return true;
    case TASK_SMS_GROUP_DELETE_KEEP_LOCK: gv_NotDeleteLock = 1; return true;
    // Writes the same flag as the task above, so v = 0 takes the protection back and a later
    // TASK_SMS_GROUP_DELETE_KEEP_LOCK restores it.
    case TASK_SMS_SET_DELETE_REPORT_FLAG: gv_NotDeleteLock = static_cast<u8>(v); return true;
    case TASK_SMS_BOTH_LOC_TRANSFER_SET: gv_SmsBothLocTransfer = static_cast<u8>(v); return true;
    case TASK_SMS_GET_SIM_DELETE_ALL_IN_LIST_DESTINATION: DeleteAllInListDestination(); return true;
    default: return false;
  }
}
