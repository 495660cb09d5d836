// Conditions and actions of the reading screen's options: which options
// menu, transfer between the SIM and phone memory, protection, and the
// cut-address list of the message's text.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lk5menu.h"
#include "lk5popup.h"
#include "lk8screen.h"
#include "sms7scr.h"
#include "smsscan.h"
#include "smscburl.h"

u8 gv_CutAddressIndex, gv_SmsTransferDestination, gv_SmsTransferParts;
extern bool gv_SmsEntryGone;

namespace {

// The cut-address list: numbers, e-mail addresses, URLs, and the text
// they were cut from.
u8 gv_CutNumbers, gv_CutEmails, gv_CutUrls;
char ga_CutEmailList[SMS_CUT_LIST_SIZE], ga_CutUrlList[SMS_CUT_LIST_SIZE];
char ga_CutText[SMS_CUT_TEXT_MAX + 1];
// The transfer's original: its representative part, found again after
// the copy entered the list.
u16 gv_TransferFromPos = SMS_NO_POS;
u8 gv_TransferFromLoc;
bool gv_TransferFailed;

u8 ListType() { return gv_SmsListType == SMS_LIST_OUTBOX ? SMS_LIST_OUTBOX : SMS_LIST_INBOX; }
u16 ListCount(u8 vp_List) { return vp_List == SMS_LIST_OUTBOX ? gv_NbOutboxList : gv_NbInboxList; }
u16 Selected() { return gs_SmsDynMenu.v_SelectedIndex; }
bool HasSelection() { return Selected() < ListCount(ListType()); }

bool Locked() {
  if (!HasSelection()) return false;
  const t_sms_MenuTable& e = sms_Table(ListType())[Selected()];
  return e.v_Location == SMS_LOC_ME && e.v_AbsPos < SMS_ME_RECORDS &&
         (ga_sms_PhoneRecordImage[e.v_AbsPos].v_Status & SMS_STATUS_LOCK) != 0;
}

u8 PartsAt(u8 vp_Location) {
  return HasSelection() ? sms3_90GetNumOfSimOrMeInMenuTable(Selected(), ListType(), vp_Location) : 0;
}

// The packets of the message read (the viewer's buffer).
u8 ReadParts() {
  u8 n = 0;
  while (n < SMS_MAX_PACKETS && ga_SmsReadBuf[n].a_Tpdu[0] != 0xFF) ++n;
  return n;
}

// Remembers the selected message, to find it again when the list changed.
void KeepOriginal() {
  u8 st = 0, inc = 0;
  gv_TransferFromPos = SMS_NO_POS;
  if (HasSelection())
    sms3_18GetRepresentativeMsgInfo(ListType(), Selected(), &st, &gv_TransferFromPos, &gv_TransferFromLoc, &inc);
}
bool SelectOriginal() {
  if (gv_TransferFromPos == SMS_NO_POS) return false;
  for (u16 i = 0, n = ListCount(ListType()); i < n; ++i) {
    u8 st = 0, loc = 0, inc = 0;
    u16 pos = SMS_NO_POS;
    sms3_18GetRepresentativeMsgInfo(ListType(), i, &st, &pos, &loc, &inc);
    if (pos == gv_TransferFromPos && loc == gv_TransferFromLoc) {
      gs_SmsDynMenu.v_SelectedIndex = i;
      return true;
    }
  }
  return false;
}

// The status the SIM copy is saved with: read for a received message, the
// original's for a sent one.
u8 TransferStatus() {
  if (ListType() == SMS_LIST_INBOX) return SPM_READ;
  u8 st = 0, loc = 0, inc = 0;
  u16 pos = SMS_NO_POS;
  sms3_18GetRepresentativeMsgInfo(ListType(), Selected(), &st, &pos, &loc, &inc);
  st &= static_cast<u8>(~SMS_STATUS_LOCK);
  return st == SPM_SENT ? u8{SPM_SENT} : u8{SPM_TO_BE_SENT};
}

// A SIM original whose records were deleted: an entry left with no part
// leaves the list; one that kept its phone-memory parts takes the copied
// ones back into its chain (the copy's entry goes).
void EndTransferToMe() {
  if (gv_SmsEntryGone || !HasSelection()) return;
  const u16 i = Selected();
  if (PartsAt(SMS_LOC_ME) != 0) {
    gs_SmsDynMenu.v_SelectedIndex = sms3_MergeChain(ListType(), i);
    return;
  }
  if (PartsAt(SMS_LOC_SIM) != 0) return;
  sms3_02SmsDeleteMsgFromMenuTable(static_cast<u8>(i), ListType() == SMS_LIST_OUTBOX);
  if (Selected() >= ListCount(ListType()) && Selected() > 0) --gs_SmsDynMenu.v_SelectedIndex;
}

// A phone-memory original whose copy is on the SIM now: its records go and,
// with nothing left of it, its list entry; one that kept SIM parts takes
// the copies into its chain.
void EndTransferToSim() {
  if (!SelectOriginal()) return;
  const u16 i = Selected();
  const bool out = ListType() == SMS_LIST_OUTBOX;
  // Records the store kept stay listed beside their copy.
  if (!sms3_45DeleteMeIndexList(static_cast<u8>(i), out)) return;
  if (sms3_90GetNumOfSimOrMeInMenuTable(i, ListType(), SMS_LOC_SIM) != 0) {
    sms3_DropMeParts(ListType(), i);
    gs_SmsDynMenu.v_SelectedIndex = sms3_MergeChain(ListType(), i);
    return;
  }
  sms3_02SmsDeleteMsgFromMenuTable(static_cast<u8>(i), out);
  if (Selected() >= ListCount(ListType()) && Selected() > 0) --gs_SmsDynMenu.v_SelectedIndex;
}

// The read part at gv_SmsMsgIndexForSave is on the SIM already.
bool ReadPartOnSim() {
  if (!HasSelection()) return false;
  const T_sms_ConcMsgInfo* c = sms_Table(ListType())[Selected()].p_ConcMsgInfo;
  return c != nullptr && gv_SmsMsgIndexForSave < c->v_ConcMsgMax && gv_SmsMsgIndexForSave < SMS_MAX_PART &&
         c->p_SmsIndexList[gv_SmsMsgIndexForSave].v_Location == SMS_LOC_SIM;
}
void SkipSimParts() {
  while (gv_SmsMsgIndexForSave < ReadParts() && ReadPartOnSim()) ++gv_SmsMsgIndexForSave;
}

void Append(char* pp_Out, size_t vp_Room, size_t* pp_Len, const char* pp_Text) {
  const size_t n = strnlen(pp_Text, vp_Room);
  const size_t m = std::min(n, vp_Room - 1 - *pp_Len);
  std::memcpy(pp_Out + *pp_Len, pp_Text, m);
  *pp_Len += m;
  pp_Out[*pp_Len] = 0;
}

// The selected message's text, every stored part in order.
void MessageText(char* pp_Out, size_t vp_Room) {
  pp_Out[0] = 0;
  if (!HasSelection()) return;
  const t_sms_MenuTable& e = sms_Table(ListType())[Selected()];
  size_t n = 0;
  char al_Part[SPM_UD_MAX];
  if (const T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo) {
    for (u8 k = 0; k < c->v_ConcMsgMax && k < SMS_MAX_PART; ++k) {
      const t_sms_ConcIndexTable q = c->p_SmsIndexList[k];
      if (q.v_Location == SMS_LOC_NONE || !sms5_PartText(q.v_Location, q.v_AbsPos, al_Part, sizeof al_Part)) continue;
      Append(pp_Out, vp_Room, &n, al_Part);
    }
  } else if (sms5_PartText(e.v_Location, e.v_AbsPos, al_Part, sizeof al_Part)) {
    Append(pp_Out, vp_Room, &n, al_Part);
  }
}

// A message not shown as text: a confirmation by its kind.
void DecodeMsgType() {
  char b[sizeof gv_SmsScreenText];
  if (gv_SmsMsgType == SMS_TYPE_STATUS_REPORT)
    std::snprintf(b, sizeof b, "%s\n\n%s", lk_get_text(TX_SMS_REPORT), ga_StatusReport);
  else
    std::snprintf(b, sizeof b, "%s\n\n%s\n%s",
                  lk_get_text(gv_SmsMsgType == SMS_TYPE_INCOMPLETE_MESSAGE ? TX_SMS_INCOMPLETE : TX_SMS_INCOMPATIBLE),
                  ga_SmsDateString, ga_SmsTimeString);
  std::snprintf(gv_SmsScreenText, sizeof gv_SmsScreenText, "%s", b);
  lk_DestroyConfirmText();
  Reg_Draw_Confirm(4, lk_get_text(TX_SMS_MESSAGES), lk_get_sofk(SK_SMS_OPTIONS), 0, lk_get_sofk(SK_SMS_BACK), 0,
                   gv_SmsScreenText, 1);
}

// The decoded callback-URL text of the selected message, shown and in the
// edit buffer; its address and expiry kept for the browser's road.
void CallbackUrlText() {
  char b[SMS_CBURL_TEXT];
  sms5_14DecodeCallbackUrlData(ListType(), Selected(), b, &gs_SmsCallbackUrlFlag);
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(b);
  std::snprintf(gv_SmsScreenText, sizeof gv_SmsScreenText, "%s", b);
  lk_DestroyConfirmText();
  Reg_Draw_Confirm(4, lk_get_text(TX_SMS_MESSAGES), lk_get_sofk(SK_SMS_OPTIONS), 0, lk_get_sofk(SK_SMS_BACK), 0,
                   gv_SmsScreenText, 1);
}

void CutView() {
  char b[sizeof gv_SmsScreenText] = {};
  size_t n = 0;
  const u8 c = static_cast<u8>(gv_CutNumbers + gv_CutEmails + gv_CutUrls);
  const u8 first = gv_CutAddressIndex >= 6 ? static_cast<u8>(gv_CutAddressIndex - 5) : 0;
  for (u8 i = first; i < c && i < first + 6 && n + 1 < sizeof b; ++i) {
    const int w = std::snprintf(b + n, sizeof b - n, "%c%s\n", i == gv_CutAddressIndex ? '>' : ' ', sms7_CutText(i));
    if (w < 0) break;
    n = std::min(sizeof b - 1, n + static_cast<size_t>(w));
  }
  std::snprintf(gv_SmsScreenText, sizeof gv_SmsScreenText, "%s", b);
  lk_DestroyConfirmText();
  Reg_Draw_Confirm(4, lk_get_text(TX_SMS_CUT_TITLE), lk_get_sofk(SK_SMS_OPTIONS), 0, lk_get_sofk(SK_SMS_BACK), 0,
                   gv_SmsScreenText, 1);
}

}  // namespace

u8 sms7_CutAddresses(bool vp_Class0) {
  const char* who = "";
  char al_Sender[sizeof(t_upv_ShortPhoneNumber::a_PhoneNumber) + 1] = {};
  if (vp_Class0) {
    std::snprintf(ga_CutText, sizeof ga_CutText, "%s", ga_SmsClass_0_Text);
    // The class-0 sender, from the kept indication.
    t_spm_AppiReceiveMsgInd sl_Ind;
    std::memcpy(&sl_Ind, g_ReceivedClass0MsgAttributes, sizeof sl_Ind);
    const t_upv_ShortPhoneNumber& o = sl_Ind.u_MsgTPDU.s_Deliver.s_OriAdd;
    std::memcpy(al_Sender, o.a_PhoneNumber, strnlen(o.a_PhoneNumber, sizeof o.a_PhoneNumber));
    who = al_Sender;
  } else {
    MessageText(ga_CutText, sizeof ga_CutText);
    if (HasSelection()) who = sms_Table(ListType())[Selected()].a_OaDa;
  }
  gv_CutNumbers = smsCutNumFromSmsText(ga_CutText, who, 0);
  gv_CutEmails = sms5_07ExtractEmail(ga_CutText, ga_CutEmailList);
  gv_CutUrls = sms5_07ExtractUrl(ga_CutText, ga_CutUrlList);
  gv_CutAddressIndex = 0;
  return static_cast<u8>(gv_CutNumbers + gv_CutEmails + gv_CutUrls);
}

void sms7_ClearCutAddresses() {
  std::memset(ga_CutText, 0, sizeof ga_CutText);
  gv_CutAddressIndex = gv_CutNumbers = gv_CutEmails = gv_CutUrls = 0;
}

u8 sms7_CutKind(u8 vp_Line) {
  if (vp_Line < gv_CutNumbers) return SMS_CUT_NUMBER;
  if (vp_Line < gv_CutNumbers + gv_CutEmails) return SMS_CUT_EMAIL;
  if (vp_Line < gv_CutNumbers + gv_CutEmails + gv_CutUrls) return SMS_CUT_URL;
  return SMS_CUT_NONE;
}

const char* sms7_CutText(u8 vp_Line) {
  switch (sms7_CutKind(vp_Line)) {
    case SMS_CUT_NUMBER: return vp_Line < SMS_CUT_NUM_MAX ? ga_CutNumList[vp_Line] : nullptr;
    case SMS_CUT_EMAIL: return sms5_08GetCutURL(static_cast<u8>(vp_Line - gv_CutNumbers), ga_CutEmailList);
    case SMS_CUT_URL: return sms5_08GetCutURL(static_cast<u8>(vp_Line - gv_CutNumbers - gv_CutEmails), ga_CutUrlList);
    default: return nullptr;
  }
}

void sms7_ResetOptions() {
  gv_CutAddressIndex = gv_CutNumbers = gv_CutEmails = gv_CutUrls = 0;
  gv_SmsTransferDestination = gv_SmsTransferParts = 0;
  gv_SmsTransferWithChoice = 0xFF;
  gv_TransferFromPos = SMS_NO_POS;
  gv_TransferFailed = false;
  gv_NotKeepLock = 0;
}

bool sms7_OptionIf(u16 vp_Code, u16 v, bool* pp_Answer) {
  bool& r = *pp_Answer;
  switch (vp_Code) {
    case IF_SMS_MENU_OPTIONS_INBOX_FLASH: {
      const u8 l = v == 1 ? SMS_LIST_OUTBOX : SMS_LIST_INBOX;
      r = Selected() < ListCount(l) && sms_Table(l)[Selected()].v_Location == SMS_LOC_ME;
      return true;
    }
    case IF_SMS_LOCK_STATUS_SELECT: r = Locked() == (v != 0); return true;
    case IF_SMS_SIM_TRANSFER_AVAILABLE: r = (sms2_45GetNumOfSimFreeSlot() >= PartsAt(SMS_LOC_ME)) == (v != 0); return true;
    case IF_SMS_LOC_BOTH: r = (gv_SmsTransferWithChoice == 2) == (v != 0); return true;
    case IF_SMS_LOC_ME: r = (gv_SmsTransferDestination == 0) == (v != 0); return true;
    case IF_SMS_MORE_MSG_TO_TRANSFER: r = (gv_SmsMsgIndexForSave < ReadParts()) == (v != 0); return true;
    case IF_SMS_TRANSFER_FAILED: r = gv_TransferFailed == (v != 0); return true;
    case IF_SMS_CUT_ADDRESS_COUNT: r = v == gv_CutNumbers + gv_CutEmails + gv_CutUrls; return true;
    case IF_SMS_CUTNUMCOUNT: r = v == gv_CutNumbers; return true;
    case IF_SMS_CUT_URL_COUNT: r = v == gv_CutUrls; return true;
    case IF_SMS_CUT_EMAIL_COUNT: r = v == gv_CutEmails; return true;
    case IF_SMS_CUT_ADDRESS_WHAT: r = v == sms7_CutKind(gv_CutAddressIndex); return true;
    case IF_SMS_DELETE_ALL_CHECK_WITH_LOCKED:
      r = ((gv_SmsFlagDelAll & (1u << SMS_DEL_WITH_LOCKED)) != 0) == (v != 0);
      return true;
    default: return false;
  }
}

bool sms7_OptionTask(u16 vp_Code, u16 v, u16 v2) {
  switch (vp_Code) {
    case TASK_SMS_GET_TRANSFER_CHOICE: {
      // Where the message can go: the other store of its parts.
      const u8 sim = PartsAt(SMS_LOC_SIM), me = PartsAt(SMS_LOC_ME);
      gv_SmsTransferWithChoice = sim != 0 && me != 0 ? 2 : me != 0 ? 1 : 0;
      break;
    }
    case TASK_SMS_GET_TRANSFER_DESTINATION:
      gv_SmsTransferDestination = HasSelection() && sms_Table(ListType())[Selected()].v_Location == SMS_LOC_ME ? 0 : 1;
      break;
    case TASK_SMS_CHOICE_TO_ME: gv_SmsTransferDestination = 1; break;
    case TASK_SMS_CHOICE_TO_SIM: gv_SmsTransferDestination = 0; break;
    case TASK_SMS_COPY_TRANSF_MSG:
      KeepOriginal();
      gv_TransferFailed = false;
      if (gv_SmsTransferDestination == 0) {
        // The copy is saved from the message read: every part must be
        // there (its SIM parts are skipped).
        gv_SmsTransferSaveStatus = TransferStatus();
        const u8 me = PartsAt(SMS_LOC_ME);
        gv_TransferFailed = me == 0 || ReadParts() != me + PartsAt(SMS_LOC_SIM);
      } else {
        gv_SmsTransferParts = PartsAt(SMS_LOC_SIM);
        // Only the SIM parts: those in phone memory are there already.
        if (HasSelection()) sms3_51CopyMsgToSaveBuffer(ListType(), Selected(), SMS_LOC_SIM);
      }
      break;
    case TASK_SMS_TRANSF_MSG:
      // The original is deleted only after its copy was written, and it is
      // found again by its record: the copy may have entered the list
      // before it.
      gv_SmsTransferParts = 0;  // the room was checked: later checks count built parts again
      gv_TransferFailed = !sms3_52TransferMsgToMe() || !SelectOriginal();
      break;
    case TASK_SMS_INCREASE_TRANSFER_INDEX:
      ++gv_SmsMsgIndexForSave;
      SkipSimParts();
      break;
    case TASK_SMS_TRANSFER_SKIP_SIM: SkipSimParts(); break;
    case TASK_SMS_TRANSFER_END:
      // 0 done, 1 given up (the original stays whole).
      if (v == 0 && gv_SmsTransferDestination == 0) EndTransferToSim();
      if (v == 0 && gv_SmsTransferDestination == 1) EndTransferToMe();
      gv_SmsTransferParts = 0;
      gv_TransferFromPos = SMS_NO_POS;
      sms2_54UpdateLookFlag(0);
      break;
    case TASK_SMS_DECODE_MSG_TYPE: DecodeMsgType(); break;
    case TASK_PREPARE_CALLBACK_URL_TEXT: CallbackUrlText(); break;
    case TASK_SMS_GET_LOCK_STATUS: break;  // the setting list marks the line by IF_SMS_LOCK_STATUS_SELECT
    case TASK_SMS_DELETE_ALL_NOT_KEEP_LOCK: gv_NotKeepLock = static_cast<u8>(v); break;
    case TASK_SMS_INSERT_CUT_NUMBER: {
      const char* t = sms7_CutKind(gv_CutAddressIndex) == SMS_CUT_NUMBER ? sms7_CutText(gv_CutAddressIndex) : nullptr;
      char n[SMS_CUT_NUM_LEN + 1] = {};
      if (t != nullptr) std::snprintf(n, sizeof n, "%s", t);
      lk3_0InitEditBuffer();
      lk3_2WriteEditBuffer(n);
      break;
    }
    case TASK_SMS_CUT_ADDRESS_SCROLL: {
      // 0 up, 1 down, 2 the list drawn again.
      const u8 c = static_cast<u8>(gv_CutNumbers + gv_CutEmails + gv_CutUrls);
      if (c != 0 && v == 0) gv_CutAddressIndex = static_cast<u8>(gv_CutAddressIndex == 0 ? c - 1 : gv_CutAddressIndex - 1);
      if (c != 0 && v == 1) gv_CutAddressIndex = static_cast<u8>(gv_CutAddressIndex + 1 >= c ? 0 : gv_CutAddressIndex + 1);
      CutView();
      break;
    }
    case TASK_SMS_CREATE_MENU:
      if (v != SMS_MENU_CUT_ADDRESS) return false;
      if (sms7_CutAddresses(v2 == 1) != 0) CutView();
      break;
    default: return false;
  }
  return true;
}
