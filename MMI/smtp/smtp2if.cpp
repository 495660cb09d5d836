// Infrared exchange conditions and actions.
#include <cstdio>
#include <cstring>

#include "dirint.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "look.h"
#include "mis.h"
#include "rtke.h"
#include "smtpint.h"

namespace {

enum : u16 { TEXT_FDN_ENABLED = 266, TEXT_NO_NAME = 342, TEXT_SAVED = 1341 };
enum : u8 { SK_PHONE = 98, SK_SIM = 97, SK_OK = 45, CONFIRM_POPUP = 4, SCRIPT_WAIT_STATE = 198 };

const char* FirstEntry() {
  lk3_1SetEditBufferPosition(1);
  const char* t = lk3_3ReadEditBuffer();
  return t != nullptr ? t : "";
}

// Replaces everything in the edit buffer with s as its first entry.
void WriteEntry(const char* s) {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(s);
}

// Indexes count from 1: with 3 entries, index 3 is still the last valid one and 4 is past the end.
// An empty phonebook is past its end from index 1.
bool Past(u16 vp_Index, u16 vp_Count) { return vp_Index > vp_Count; }

// Name keys of the SIM and the phone entry: negative when the SIM's sorts
// first.
int CompareNames() {
  // Both names must have been read before this runs; the merge script therefore calls the SIM read
  // and the phone read ahead of the comparison.
  u8 s[SMPB_KEY_SIZE], m[SMPB_KEY_SIZE];
  GetPhbCheckSum(ga_IrdaPbName, s, SMPB_KEY_SIZE);
  GetPhbCheckSum(a_TempMeName, m, SMPB_KEY_SIZE);
  return PhoneBookCheckSumCmp(s, m, SMPB_KEY_SIZE);
}

// Tells the send-all loop which side is exhausted. For a merge with 2 SIM and 3 phone entries, SIM
// index 3 and phone index 1 give SIM_INDEX_END, so the phone entries go on alone; at 3 and 4 the
// result is TOTAL_INDEX_END and the loop stops.
void CheckIndex() {
  const bool s = Past(gv_TempSimIndex, gv_PbSimNb), m = Past(gv_TempMeIndex, gv_PbMeNb);
  switch (v_PbSendAllType) {
    case TOTAL_PB_TYPE:
      v_TempLimit = s && m ? TOTAL_INDEX_END : s ? SIM_INDEX_END : m ? ME_INDEX_END : INDEX_OK;
      break;
    // A send of one phonebook reports the other as ended for as long as entries remain, which
    // steers the shared loop to the right side without a test of its own.
    case ONLY_SIM_PB_TYPE: v_TempLimit = s ? TOTAL_INDEX_END : ME_INDEX_END; break;
    case ONLY_ME_PB_TYPE: v_TempLimit = m ? TOTAL_INDEX_END : SIM_INDEX_END; break;
    default: break;
  }
}

// Puts the number of saved entries and the last saved name under the heading already in the edit
// buffer, so the heading must be written first. With no heading the text starts with an empty
// line. The result is cut to 255 bytes.
void SavedSummary() {
  const char* t = FirstEntry();
  char b[256];
  if (t[0] != 0)
    std::snprintf(b, sizeof b, "%s\n%d %s\n%s", t, v_NbOfSavedEntry, lk_get_text(TEXT_SAVED), a_LastSavedName);
  else
    std::snprintf(b, sizeof b, "\n%d %s\n%s", v_NbOfSavedEntry, lk_get_text(TEXT_SAVED), a_LastSavedName);
  WriteEntry(b);
  // Counted out once shown; a second call would report 0 entries.
  v_NbOfSavedEntry = 0;
}

}  // namespace

// Answers an IF step: true takes the step's link, false goes on to the next step, which is also
// the result for an unknown code. In the yes-or-no conditions a non-zero a3 asks whether the fact
// holds and 0 whether it does not.
bool smtp0_4if(u32, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return false;
  const u16 a3 = pp_Mcc->v_attrib3;
  const bool simEmpty = gv_PbSimNb == 0, meEmpty = gv_PbMeNb == 0;
  switch (pp_Mcc->v_attrib2) {
    case IF_SMTP_INBOX_OBJECT_TYPE: return v_InboxObjectType == a3;
    case IF_SMTP_INBOX_OBJECT_CMD_NAME:
      // The bound is tested before a3 indexes the command texts; a larger value matches nothing.
      return a3 <= 4 && std::strncmp(a_SmtpCommandName, ga_SmtpCommandText[a3], sizeof a_SmtpCommandName) == 0;
    case IF_SMTP_SET_SEND_ALL_TYPE: return v_PbSendAllType == a3;
    case IF_SMTP_PB_RECORD_EMPTY: return (simEmpty && meEmpty) == (a3 != 0);
    case IF_SMTP_ONLY_SIM_PB: return (!simEmpty && meEmpty) == (a3 != 0);
    case IF_SMTP_ONLY_ME_PB: return (!meEmpty && simEmpty) == (a3 != 0);
    case IF_SMTP_SET_SENDING_PB_TYPE: return v_PbSendingType == a3;
    case IF_SMTP_CHECK_INDEX_END: return v_TempLimit == a3;
    case IF_SMTP_SEND_ALL_TARGET: return v_PbSaveTarget == a3;
    case IF_SMTP_INCALL: return CheckInCallState() == (a3 != 0);
    case IF_SMTP_IRMC_MODE: return smtp_IrmcMode() == a3;
    case IF_SMTP_INBOXLIST_EMPTY: return (InboxList.size == 0) == (a3 != 0);
    case IF_SMTP_CHECK_IDENTICAL_INDEX:
      if (a3 == 1) return v_TempMePrevIndex == 0;
      if (a3 == 0) return v_TempSimPrevIndex >= gv_TempSimIndex;
      return false;
    case IF_SMTP_ZERO_ENTRY_SAVED: return (v_NbOfSavedEntry == 0) == (a3 != 0);
    case IF_SMTP_SET_REC_ALL_RJT_FLAG: return v_RecAllRjt == (a3 != 0);
    case IF_SMTP_NULL_EDIT_BUF: return (FirstEntry()[0] == 0) == (a3 != 0);
    case IF_SMTP_SET_ABORT_BY_CALL_FLAG: return v_AbortByIncomingCall == (a3 != 0);
    case IF_SMTP_IS_FOLDER_CLOSED: return FolderState() == a3;
    // One common bit is enough here, while IF_SMTP_IRDA_STATE below wants the exact state.
    case IF_SMTP_IRDA_MASK_TYPE: return (a3 & gv_IrdaState) != 0;
    case IF_SMTP_IRDA_STATE: return gv_IrdaState == a3;
    case IF_SMTP_IRDA_CNF_STATE: return v_IsIrdaInConfirmState == a3;
    case IF_SMTP_MAX_NUM_OF_ONE_SERVER: return gv_IRServerMaxEntryF == a3;
    // Reads the message that ended the last wait, so the test has to follow the wait directly,
    // before another message replaces s_mes.
    case IF_SMTP_ENDED_BY_KEY: return (!s_mes.v_IsTimer && s_mes.v_OperationType == APPI_EDP_KEY_INFO_IND) == (a3 != 0);
    default: return false;
  }
}

// Carries out a script's TASK step at once; most of the values set here are read back by smtp0_4if
// in later steps.
void smtp0_5task(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u16 a3 = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case TASK_SMTP_GET_INBOX_OBJECT_DATA: smtp0_GetSmartPhonebookData(&s_SmtpRecord); break;
    case TASK_SMTP_SET_SEND_ALL_STATE: v_mis_PhoneBookSendAllState = static_cast<u8>(a3); break;
    case TASK_SMTP_SET_PB_SEND_ALL_TYPE: v_PbSendAllType = static_cast<u8>(a3); break;
    case TASK_SMTP_SET_PB_SENDING_TYPE:
      v_SendingObjType = 0;
      v_PbSendingType = static_cast<u8>(a3);
      break;
    case TASK_SMTP_SET_PB_SEND_ALL_TARGET: v_PbSaveTarget = static_cast<u8>(a3); break;
    case TASK_SMTP_INCREASE_PB_INDEX:
      // Only the side just sent moves on. In a merge the entry that lost the comparison keeps its
      // index and is compared again in the next round.
      if (v_PbSendingType == SIM_OBJECT) ++gv_TempSimIndex;
      else if (v_PbSendingType == PHONE_OBJECT) ++gv_TempMeIndex;
      break;
    case TASK_SMTP_CHECK_PB_INDEX: CheckIndex(); break;
    case TASK_SMTP_INIT_INBOXLIST:
      if (InboxList.size != 0) {
        dlist_destroy(&InboxList);
        dlist_init(&InboxList, InboxList_destroy);
        // The current element went with the destroyed list, so the pointer must not outlive it.
        CurInboxList = nullptr;
        gv_IRServerMaxEntryF = 1;
      }
      break;
    case TASK_SMTP_SEND_ALL_INIT: smtp0_IrdaInitVar(); break;
    // Equal names send the phone's entry first, the SIM's one round later.
    case TASK_SMTP_CHOICE_TOTAL_SEND_ALL: v_PbSendingType = CompareNames() < 0 ? SIM_OBJECT : PHONE_OBJECT; break;
    case TASK_SMTP_SIM_WRITE_SEARCHSTRING: WriteEntry(a_TempMeName); break;
    case TASK_SMTP_RECEIVE_ALL_CONFIRM:
      // Only draws the question; the script's SetConfirm step waits for the key.
      Reg_Draw_Confirm(CONFIRM_POPUP, "IrDA", lk_get_sofk(SK_PHONE), 0, lk_get_sofk(SK_SIM), 0, "Save to?", 1);
      break;
    case TASK_SMTP_REMOVE_LIST_ELEM: {
      if (InboxList.size == 0) break;
      // Stepped back before the tail is removed, because the element is gone afterwards. For the
      // last remaining card prev is null, and so is the current element.
      CurInboxList = CurInboxList != nullptr ? CurInboxList->prev : nullptr;
      if (InboxList.nbCurList > 0) --InboxList.nbCurList;
      void* d = nullptr;
      // The list hands the card back through d, and it is freed here.
      if (dlist_remove(&InboxList, InboxList.tail, &d) == 0) InboxList_destroy(d);
      // A place is free again, so connections are accepted once more.
      if (InboxList.size < SMTP_LIST_MAX) gv_IRServerMaxEntryF = 0;
      break;
    }
    case TASK_SMTP_DISP_PB_CLIENT: smtp0_Disp_Irda_Client(); break;
    case TASK_SMTP_COMPARE_NAME: v_PbSendAllType = CompareNames() <= 0 ? ONLY_ME_PB_TYPE : TOTAL_PB_TYPE; break;
    case TASK_SMTP_SET_IRDA_CONFIRM_FLAG: v_IsIrdaInConfirmState = static_cast<u8>(a3); break;
    case TASK_SMTP_INIT_NUM_OF_SAVED_ENTRY:
      v_NbOfSavedEntry = 0;
      a_LastSavedName[0] = 0;
      break;
    case TASK_SMTP_INCREASE_NUM_OF_SAVED_ENTRY: {
      ++v_NbOfSavedEntry;
      const char* n = ga_InboxObjectName[0] != 0 ? ga_InboxObjectName : lk_get_text(TEXT_NO_NAME);
      // The copy returns the length written; the limit of one less than the array keeps room for
      // the terminator.
      a_LastSavedName[lk_CopyUtf8(a_LastSavedName, n, sizeof a_LastSavedName - 1)] = 0;
      break;
    }
    case TASK_SMTP_DISPLAY_NUM_OF_SAVED_ENTRY: SavedSummary(); break;
    case TASK_SMTP_FDN_ENABLED_REPORT: WriteEntry(lk_get_text(TEXT_FDN_ENABLED)); break;
    case TASK_SMTP_RECEIVE_ALL_ERR_DISPLAY:
      Reg_Draw_Confirm(CONFIRM_POPUP, "IrDA", lk_get_sofk(SK_OK), 0, nullptr, 0, FirstEntry(), 1);
      break;
    case TASK_SMTP_SET_REC_ALL_RJT_FLAG: v_RecAllRjt = a3 != 0; break;
    case TASK_SMTP_SET_ABORT_BY_CALL_FLAG: v_AbortByIncomingCall = a3 != 0; break;
    case TASK_SMTP_DISP_DEVICE_CONNECT_IND: v_SendingFlag = true; break;
    case TASK_SMTP_IRDA_STATE_SETTING:
      gv_IrdaState = a3;
      // A new state starts without the connected mark, which the device connect indication sets
      // again.
      v_SendingFlag = false;
      break;
    case TASK_SMTP_SET_SENDING_OBJ_TYPE: v_SendingObjType = static_cast<u8>(a3); break;
    case TASK_SMTP_CHECK_STORED_CONTEXT:
      if (lk6_3IsContextStored(CT_NOCALL)) {
        // A result of 0 means the state is not stored; any other value is the number needed to
        // clear it.
        const u8 i = lk6_IsStateStored(CT_NOCALL, SCRIPT_WAIT_STATE);
        if (i != 0) lk6_ClearOneContext(CT_NOCALL, i);
      }
      break;
    case TASK_SMTP_TEXT_TO_EDIT_BUF: WriteEntry(lk_get_text(a3)); break;
    default: break;
  }
}
