// MMS module: the box view sorted from the general header list.
#include <type_traits>

#include "din3gd.h"
#include "mmsbox.h"
#include "mmsdal.h"
#include "mmsreply.h"
#include "rtkpool.h"
#include "unicode.h"

// Keeps the headers of the open box and a sorted view of pointers into them, from which the
// selected message is taken. The view and the selection borrow the headers of the general list, so
// they are dropped before that list is freed, and the selected id is remembered to find the
// message again after a reload. Counting and deleting use a separate local list that is fetched
// and freed within one call. The remaining functions classify the selected message, patch listed
// headers in place, or fetch a single stored header through the shared context to read or change
// it.
t_MmsContext gs_MmsContext;
t_MmsSortingMessageHeaderList* gp_SortingMessageHeaderList;
u32 gv_SortingMessageHeaderNumber;

namespace {
constexpr u32 k_NoId = 0xFFFFFFFF;
// The selection's id once its list is released.
u32 v_SelectedId = k_NoId;

// Packs the date into the upper and the time into the lower 32 bits, so comparing two keys as
// numbers compares the times. 7 March 2005 gives 0x07D50307 as the upper half, and 14:05:09 gives
// 0x000E0509 as the lower.
u64 Key(const MM_S_MESSAGE_HEADER* p) {
  const MM_S_TIME_STAMP& t = p->timestamp;
  const u32 vl_Date = static_cast<u32>(t.year) << 16 | static_cast<u32>(t.month) << 8 | t.day;
  const u32 vl_Time = static_cast<u32>(t.hour) << 16 | static_cast<u32>(t.min) << 8 | t.sec;
  return static_cast<u64>(vl_Date) << 32 | vl_Time;
}

// Newest first, equal keys in list order: an insertion sort, stable.
void SortGroup(t_MmsSortingMessageHeaderList* pp_First, u32 vp_Count) {
  for (u32 i = 1; i < vp_Count; ++i) {
    MM_S_MESSAGE_HEADER* const pl_Item = pp_First[i].p_Header;
    const u64 vl_Key = Key(pl_Item);
    u32 j = i;
    // Shifts only strictly older entries, which keeps equal keys in order. Keys 5, 9, 7 become 9,
    // 5, 7 and then 9, 7, 5.
    for (; j > 0 && Key(pp_First[j - 1].p_Header) < vl_Key; --j) pp_First[j] = pp_First[j - 1];
    pp_First[j].p_Header = pl_Item;
  }
}
}  // namespace

void mms3_16FreeSortingMessageHeaderList() {
  if (gp_SortingMessageHeaderList != nullptr) RtkReleaseMemory(gp_SortingMessageHeaderList);
  // Pointer and count are reset together because loops over the view rely on the count being 0
  // when there is no list.
  gp_SortingMessageHeaderList = nullptr;
  gv_SortingMessageHeaderNumber = 0;
}

void mms3_17FreeMessageHeaderList(u8 vp_Which) {
  // A reference to the context's own pointer, so the assignment at the end clears the context and
  // not a copy. Any value other than the local one selects the general list.
  MM_S_MESSAGE_HEADER_LIST*& rl_List = vp_Which == MMS_LOCAL_MESSAGE_HEADER_LIST
                                          ? gs_MmsContext.p_LocalMessageHeaderList
                                          : gs_MmsContext.p_GeneralMessageHeaderList;
  if (vp_Which != MMS_LOCAL_MESSAGE_HEADER_LIST) {
    mms3_16FreeSortingMessageHeaderList();
    if (gs_MmsContext.p_MM_SelectedMessageHeader != nullptr) {
      // The selection points into the list about to be freed, so its id is saved for the next
      // sort.
      v_SelectedId = gs_MmsContext.p_MM_SelectedMessageHeader->id;
      gs_MmsContext.p_MM_SelectedMessageHeader = nullptr;
    }
  }
  if (rl_List != nullptr && rl_List->memHdr.freeFunc != nullptr) rl_List->memHdr.freeFunc(rl_List);
  rl_List = nullptr;
}

void mms3_15SortingMessageHeaderList(u8 vp_Box) {
  // The id has to be read before the selection is cleared below; after a reload only the saved id
  // is left.
  const u32 vl_Selected = gs_MmsContext.p_MM_SelectedMessageHeader != nullptr
                              ? gs_MmsContext.p_MM_SelectedMessageHeader->id
                              : v_SelectedId;
  mms3_16FreeSortingMessageHeaderList();
  gs_MmsContext.p_MM_SelectedMessageHeader = nullptr;
  const MM_S_MESSAGE_HEADER_LIST* pl_List = gs_MmsContext.p_GeneralMessageHeaderList;
  const u32 n = pl_List != nullptr && pl_List->ppList != nullptr ? pl_List->size : 0;
  // One entry more than there are headers, for the null that ends the view.
  const u32 vl_Bytes = (n + 1) * sizeof(t_MmsSortingMessageHeaderList);
  // The allocator takes a 16-bit size, and a larger value would be cut to a block that is too
  // small. On this return, or when no memory is available, the view is null, the count 0 and
  // nothing is selected.
  if (n == 0 || vl_Bytes > 0xFFFF) return;
  auto* pl_View = static_cast<t_MmsSortingMessageHeaderList*>(RtkGetMemory(static_cast<u16>(vl_Bytes)));
  if (pl_View == nullptr) return;
  // Unread inbox messages first, each group in list order, then sorted.
  u32 vl_Unread = 0;
  for (u32 i = 0; i < n; ++i)
    if (vp_Box == MMS_MSGBOX_INBOX && pl_List->ppList[i]->read == 0) pl_View[vl_Unread++].p_Header = pl_List->ppList[i];
  // The second pass continues where the first ended and uses the opposite test, so each header
  // lands in the view once. Inbox read flags 1, 0, 1, 0 give list entries 1, 3, 0, 2; in other
  // boxes the first group is empty.
  u32 k = vl_Unread;
  for (u32 i = 0; i < n; ++i)
    if (!(vp_Box == MMS_MSGBOX_INBOX && pl_List->ppList[i]->read == 0)) pl_View[k++].p_Header = pl_List->ppList[i];
  pl_View[n].p_Header = nullptr;
  // The groups are sorted separately, so an old unread message still stands above a newer read
  // one.
  SortGroup(pl_View, vl_Unread);
  SortGroup(pl_View + vl_Unread, n - vl_Unread);
  gp_SortingMessageHeaderList = pl_View;
  gv_SortingMessageHeaderNumber = n;
  // The top entry is the fallback if the earlier selection is no longer in the list.
  gs_MmsContext.p_MM_SelectedMessageHeader = pl_View[0].p_Header;
  for (u32 i = 0; i < n; ++i)
    if (pl_View[i].p_Header->id == vl_Selected) {
      gs_MmsContext.p_MM_SelectedMessageHeader = pl_View[i].p_Header;
      break;
    }
  v_SelectedId = k_NoId;
}

// ---- Counts and delete-all ------------------------------------------------------------------

t_MmsNumberOfMessage gs_NumberInMsgBox;
u16 gv_UnreadMessageNumber;
u8 gv_MessageDeleteAll;
t_MMIEventStruct gs_MmsDeleteMsgMMIEventHandle;
t_MMIEventStruct gs_MmsContextEvent;

namespace {
// These are bit positions in gv_MessageDeleteAll, not masks: DEL_OUTBOX is 3 and its mask is 0x08.
enum : u8 { DEL_ALL = 0, DEL_INBOX_READ, DEL_INBOX_UNREAD, DEL_OUTBOX, DEL_DRAFT, DEL_MYFOLDER };
constexpr u8 Bit(u8 n) { return static_cast<u8>(1u << n); }

void Trace(const char* pp_Text) {
  u16 n = 0;
  while (pp_Text[n] != 0) ++n;
  mms18_208S2M_Trace(n, pp_Text);
}

// A message of the inbox or outbox that a session of the scheduler holds,
// or that is being sent, received or retrieved, stays.
bool Deletable(const MM_S_MESSAGE_HEADER* h, u8 vp_Box) {
  if (vp_Box != MMS_MSGBOX_OUTBOX && vp_Box != MMS_MSGBOX_INBOX) return true;
  if (gp_mms_Scheduler != nullptr && gp_mms_Scheduler->p_InSession(h->id) != 0) return false;
  if (vp_Box == MMS_MSGBOX_OUTBOX) return !mms3_128CheckSendingListWithMessageId(h->id);
  if (mms3_130CheckRetrievingListWithMessageId(h->id) || mms3_129CheckReceivingListWithMessageId(h->id)) return false;
  // The read request is tested first, so with both inbox bits set only read messages qualify until
  // that bit is cleared.
  if ((gv_MessageDeleteAll & Bit(DEL_INBOX_READ)) != 0) return h->read != 0;
  return (gv_MessageDeleteAll & Bit(DEL_INBOX_UNREAD)) != 0 && h->read == 0;
}

// Requests the deletion of the first message that may go, and of no other. A nonzero result is the
// number of messages listed, including this one; 0 means that none qualified or the request
// failed.
u32 DeleteOne(const MM_S_MESSAGE_HEADER_LIST* pp_List, u32 n, u8 vp_Box) {
  const MM_S_MESSAGE_HEADER* pl_Chosen = nullptr;
  for (u32 i = 0; i < n && pl_Chosen == nullptr; ++i)
    if (Deletable(pp_List->ppList[i], vp_Box)) pl_Chosen = pp_List->ppList[i];
  if (pl_Chosen == nullptr) return 0;
  gs_MmsContextEvent.v_MessageId = pl_Chosen->id;
  gs_MmsDeleteMsgMMIEventHandle.v_MessageId = pl_Chosen->id;
  // Cleared before the request, since an error left from an earlier call would be taken for a
  // failure of this one.
  gv_MmsApiErrStatus = 0;
  mms2_24MapiMmsctrMMDeleteMessageReq(&gs_MmsDeleteMsgMMIEventHandle);
  gs_MmsContextEvent.v_MMIEventType = gs_MmsDeleteMsgMMIEventHandle.v_MMIEventType;
  if (gv_MmsApiErrStatus != 0) {
    Trace("** MM_DeleteMessageAsync() : ERROR **");
    return 0;
  }
  return n;
}
}  // namespace

// Fetches a box's headers into the local list, does one job on them and frees the list before
// returning. The list is used right after the request, so the request has to fill it before it
// comes back. Unless a case sets another result, the return value is the number of messages
// listed.
u32 mms3_11ProcessMessageHeaderList(u8 vp_Type, u8 vp_Box) {
  mms2_23MapiMmsctrMMListMessagesByParamReq(MMS_LOCAL_MESSAGE_HEADER_LIST, vp_Box);
  const MM_S_MESSAGE_HEADER_LIST* pl_List = gs_MmsContext.p_LocalMessageHeaderList;
  const u32 n = pl_List != nullptr && pl_List->ppList != nullptr ? pl_List->size : 0;
  u32 vl_Result = n;
  auto count = [&](bool vp_Read) {
    u32 c = 0;
    // Any nonzero read flag counts as read, because it is reduced to true or false before the
    // comparison.
    for (u32 i = 0; i < n; ++i) c += (pl_List->ppList[i]->read != 0) == vp_Read;
    return c;
  };
  switch (vp_Type) {
    case MMS_PROCESS_DELETE_ALL: vl_Result = n == 0 ? 0 : DeleteOne(pl_List, n, vp_Box); break;
    case MMS_PROCESS_MESSAGE_NUMBER:
      switch (vp_Box) {
        case MMS_MSGBOX_INBOX: gs_NumberInMsgBox.v_NumberInInbox = n; break;
        case MMS_MSGBOX_OUTBOX: gs_NumberInMsgBox.v_NumberInOutbox = n; break;
        case MMS_MSGBOX_DRAFT: gs_NumberInMsgBox.v_NumberInDraft = n; break;
        case MMS_MSGBOX_MYFOLDER1: gs_NumberInMsgBox.v_NumberInMyfolder1 = n; break;
        default: break;
      }
      break;
    // The unread count goes to the global only; the caller still gets the total number listed.
    case MMS_PROCESS_UNREAD_MESSAGE_NUMBER: gv_UnreadMessageNumber = static_cast<u16>(count(false)); break;
    case MMS_PROCESS_READ_MESSAGE_NUMBER_INBOX: vl_Result = count(true); break;
    case MMS_PROCESS_UNREAD_MESSAGE_NUMBER_INBOX: vl_Result = count(false); break;
    default: break;
  }
  mms3_17FreeMessageHeaderList(MMS_LOCAL_MESSAGE_HEADER_LIST);
  return vl_Result;
}

// Carries delete-all forward by one message: a call returns as soon as one delete request has been
// accepted, and it has to be called again while bits remain set. The order is read inbox messages,
// unread ones, outbox, drafts, then the folder.
void mms3_83CheckMessageDeleteAll() {
  if ((gv_MessageDeleteAll & Bit(DEL_INBOX_READ)) != 0) {
    if (mms3_11ProcessMessageHeaderList(MMS_PROCESS_DELETE_ALL, MMS_MSGBOX_INBOX) != 0) {
      // Counts again after the request, so the bit can be cleared at once when no read message is
      // left, without waiting for another call.
      if (mms3_11ProcessMessageHeaderList(MMS_PROCESS_READ_MESSAGE_NUMBER_INBOX, MMS_MSGBOX_INBOX) == 0)
        gv_MessageDeleteAll &= static_cast<u8>(~Bit(DEL_INBOX_READ));
      return;
    }
    // Nothing could be deleted, so this job is closed and the same call goes on to the next one.
    gv_MessageDeleteAll &= static_cast<u8>(~Bit(DEL_INBOX_READ));
  }
  if ((gv_MessageDeleteAll & Bit(DEL_INBOX_UNREAD)) != 0) {
    if (mms3_11ProcessMessageHeaderList(MMS_PROCESS_DELETE_ALL, MMS_MSGBOX_INBOX) != 0) {
      if (mms3_11ProcessMessageHeaderList(MMS_PROCESS_UNREAD_MESSAGE_NUMBER_INBOX, MMS_MSGBOX_INBOX) == 0)
        gv_MessageDeleteAll &= static_cast<u8>(~Bit(DEL_INBOX_UNREAD));
      return;
    }
    gv_MessageDeleteAll &= static_cast<u8>(~Bit(DEL_INBOX_UNREAD));
  }
  struct Step {
    u8 bit, box, also;
  };
  // The third value is a further bit to clear when the box is done. Drafts clear 0x10 and 0x01
  // together, while the outbox names its own bit again and so clears nothing extra.
  for (const Step s : {Step{DEL_OUTBOX, MMS_MSGBOX_OUTBOX, DEL_OUTBOX}, Step{DEL_DRAFT, MMS_MSGBOX_DRAFT, DEL_ALL},
                       Step{DEL_MYFOLDER, MMS_MSGBOX_MYFOLDER1, DEL_ALL}}) {
    if ((gv_MessageDeleteAll & Bit(s.bit)) == 0) continue;
    if (mms3_11ProcessMessageHeaderList(MMS_PROCESS_DELETE_ALL, s.box) != 0) return;
    gv_MessageDeleteAll &= static_cast<u8>(~(Bit(s.bit) | Bit(s.also)));
  }
}

// ---- The selected message's state ---------------------------------------------------------------

namespace {
// Looks for a row that matches all three header fields exactly. Without one, a retrieved message
// counts as downloaded and any other as broken: pending 1, retrieved 1 and type 2 has no row and
// gives downloaded.
u8 Classify() {
  const MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
  if (h == nullptr) return MMS_MESSAGE_STATUS_BROKEN;
  const MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  struct Row {
    u8 pendingAck, retrieved, type, status;
  };
  static constexpr Row ka_Rows[] = {
      {1, 0, 2, MMS_DEFERRED_NOTI_ACK_FAIL},    {0, 0, 2, MMS_DEFERRED_DOWNLOAD_FAIL},
      {0, 1, 2, MMS_DEFERRED_DOWNLOAD_ACK_FAIL}, {1, 0, 1, MMS_IMMEDIATE_DOWNLOAD_FAIL},
      {1, 1, 1, MMS_IMMEDIATE_ACK_FAIL},        {1, 0, 3, MMS_REJECT_NOTI_ACK_FAIL},
      {0, 0, 3, MMS_REJECT_SUCCESS},
  };
  // Reduced to 0 or 1 because the rows hold only these values; a raw flag of 2 would match none.
  const u8 vl_Ack = m.pendingAck != 0, vl_Retrieved = m.retrieved != 0;
  for (const Row& r : ka_Rows)
    if (r.pendingAck == vl_Ack && r.retrieved == vl_Retrieved && r.type == m.retrievalType) return r.status;
  return vl_Retrieved ? MMS_MESSAGE_DOWNLOADED : MMS_MESSAGE_STATUS_BROKEN;
}
bool Is(u8 vp_Status) { return Classify() == vp_Status; }
}  // namespace

// Unlike the yes-or-no checks below, this one also reports a broken status; those classify without
// reporting.
u8 mms3_107CheckMessageStatusInMailBox() {
  const u8 vl_Status = Classify();
  if (vl_Status == MMS_MESSAGE_STATUS_BROKEN) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMS_GD_STATUS_BROKEN);
  return vl_Status;
}

bool mms3_102CheckDeferredNotiAckFail() { return Is(MMS_DEFERRED_NOTI_ACK_FAIL); }
bool mms3_103CheckDeferredDownloadFailOrNotiArrived() { return Is(MMS_DEFERRED_DOWNLOAD_FAIL); }
bool mms3_104CheckDeferredDownloadAckFailOrSuccess() { return Is(MMS_DEFERRED_DOWNLOAD_ACK_FAIL); }
bool mms3_105CheckImmediateDownloadFail() { return Is(MMS_IMMEDIATE_DOWNLOAD_FAIL); }
bool mms3_106CheckImmediateAckFail() { return Is(MMS_IMMEDIATE_ACK_FAIL); }

void mms3_122SetPendingAck(u32 vp_MessageId, u8 vp_Value) {
  for (u32 i = 0; i < gv_SortingMessageHeaderNumber; ++i)
    if (gp_SortingMessageHeaderList[i].p_Header->id == vp_MessageId)
      gp_SortingMessageHeaderList[i].p_Header->messageTypeHeader.mms.pendingAck = vp_Value;
  // Handled apart from the loop, which covers a selected header that is not among the view's
  // entries.
  MM_S_MESSAGE_HEADER* s = gs_MmsContext.p_MM_SelectedMessageHeader;
  if (s != nullptr && s->id == vp_MessageId) s->messageTypeHeader.mms.pendingAck = vp_Value;
}

// ---- In-place updates of the view ------------------------------------------------------------

namespace {

constexpr MM_E_PRIORITY k_PriorityNormal = 129;
constexpr u16 k_SubjectBytes = 40;

MM_S_MESSAGE_HEADER* InView(u32 vp_MessageId) {
  for (u32 i = 0; gp_SortingMessageHeaderList != nullptr && i < gv_SortingMessageHeaderNumber; ++i)
    if (gp_SortingMessageHeaderList[i].p_Header->id == vp_MessageId) return gp_SortingMessageHeaderList[i].p_Header;
  return nullptr;
}

// Size and priority of the stored header (0 and normal when it cannot be
// fetched); the message is retrieved and acknowledged. The context's
// message is the fetched one meanwhile, vp_After afterwards.
void Refetch(MM_S_MESSAGE_HEADER* pp_Header, u32 vp_After) {
  gs_MmsContextEvent.v_MessageId = pp_Header->id;
  mms2_21MapiMmsctrMMRetrieveMessageHeaderReq(pp_Header->id);
  gs_MmsContextEvent.v_MessageId = vp_After;
  const MM_S_MESSAGE_HEADER* f = gs_MmsContext.p_MM_MessageHeader;
  MM_S_MMS_MSG_HDR& m = pp_Header->messageTypeHeader.mms;
  m.size = f != nullptr ? f->messageTypeHeader.mms.size : 0;
  m.priority = f != nullptr ? f->messageTypeHeader.mms.priority : k_PriorityNormal;
  m.retrieved = 1;
  m.pendingAck = 0;
  MM_S_MESSAGE_HEADER* s = gs_MmsContext.p_MM_SelectedMessageHeader;
  // A selected header that is a separate object with the same id takes over only the size.
  if (s != nullptr && s != pp_Header && s->id == pp_Header->id) s->messageTypeHeader.mms.size = m.size;
  // Freed last, since size and priority are copied out of the fetched header above.
  mms3_18FreeMessageHeader();
}

}  // namespace

// Changes a listed header to fit an event, without reloading the box. A message that is not in the
// view is ignored.
void mms3_21UpdateFieldsOfMessageForMultiTasking(u32 vp_MessageId, u16 vp_Status, t_OperationType vp_Op) {
  MM_S_MESSAGE_HEADER* h = InView(vp_MessageId);
  if (h == nullptr) return;
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  switch (vp_Op) {
    case MAPI_MMSCTR_EDIT_SEND_CNF: m.sentStatus = ESsSentOk; break;
    case MAPI_MMSCTR_EDIT_SEND_ERR: m.sentStatus = ESsSendFailed; break;
    case MAPI_MMSDAL_END_RETRIEVAL_IND:
      // The argument is read before Refetch overwrites that field, so the context's message id is
      // the same afterwards as before.
      if (vp_Status == 0) Refetch(h, gs_MmsContextEvent.v_MessageId);
      break;
    case MAPI_MMSCTR_GET_MESSAGE_CNF: h->read = 0; break;
    case MAPI_MMSCTR_GENERAL_INFORMATION_IND:
      if (gv_GeneralInformation == MMI_DELIVERY_REPORT) {
        m.delivered = 1;
        gv_MsgboxRealTimeUpdate = 1;
      }
      break;
    default: break;
  }
}

void mms3_23UpdateFieldsOfMessage(u32 vp_MessageId, u8 vp_Unchanged) {
  // Lowered first and raised only at the end, so it stays 0 when the message is not in the view.
  gv_MsgboxRealTimeUpdate = 0;
  MM_S_MESSAGE_HEADER* h = InView(vp_MessageId);
  if (h == nullptr) return;
  if (gv_MmsMsgBoxLocation == MMS_MSGBOX_OUTBOX) {
    h->messageTypeHeader.mms.delivered = 1;
  } else if (gv_MmsMsgBoxLocation == MMS_MSGBOX_INBOX && vp_Unchanged == 0) {
    // Leaves the context with no current message afterwards. A nonzero vp_Unchanged skips this
    // step, but the update flag is still raised.
    Refetch(h, 0xFFFFFFFF);
  }
  gv_MsgboxRealTimeUpdate = 1;
}

// ---- Queries of a listed message ---------------------------------------------------------------

void mms3_82GetChangedFieldOfMessage(u8 vp_Field, u32* pp_Value, char* pp_Text) {
  mms2_21MapiMmsctrMMRetrieveMessageHeaderReq(gs_MmsContextEvent.v_MessageId);
  const MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_MessageHeader;
  if (h != nullptr) {
    const MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
    if (vp_Field == MMS_HEADER_MESSAGE_SIZE && pp_Value != nullptr) *pp_Value = m.size;
    if (vp_Field == MMS_HEADER_PRIORITY && pp_Value != nullptr) *pp_Value = m.priority;
    if (vp_Field == MMS_HEADER_SUBJECT && pp_Text != nullptr) {
      const u16 n = m.pSubject != nullptr
                        ? UCS2toUTF8byLen(m.pSubject, 0xFFFF, reinterpret_cast<utf8*>(pp_Text), k_SubjectBytes)
                        : 0;
      // The terminator follows the converted bytes. A conversion that fills the limit of 40 puts
      // it at index 40, so the buffer needs 41 bytes.
      pp_Text[n] = 0;
    }
  }
  mms3_18FreeMessageHeader();
}

// Returns 1 while a message in the inbox is still being received and 0 when it is not, including
// for a null header or another box. Flags that contradict the receiving state are reported, yet
// still give 1.
u8 mms3_74GetRetrievingStatusById(const MM_S_MESSAGE_HEADER* pp_Header) {
  if (pp_Header == nullptr || gv_MmsMsgBoxLocation != MMS_MSGBOX_INBOX ||
      !mms3_129CheckReceivingListWithMessageId(pp_Header->id))
    return 0;
  const u8 t = mms3_100GetReceivingMmsStatus(pp_Header->id);
  const MM_S_MMS_MSG_HDR& m = pp_Header->messageTypeHeader.mms;
  auto report = [](const char* pp_Text, u32 vp_Code) {
    Trace(pp_Text);
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
  };
  if (m.retrieved != 0) {
    switch (t) {
      case MMS_IDLE:
        // Idle, retrieved and with no acknowledgement pending is the one listed case that counts
        // as finished.
        if (m.pendingAck == 0) return 0;
        report("Invalid or Broken Message", MMS_GD_RETRIEVING_BROKEN | 1);
        return 1;
      case MMS_NOTI_RESP_IND_IMMEDIATE:
      case MMS_ACK_IND:
        if (m.pendingAck == 0) report("Invalid or Broken Message", MMS_GD_RETRIEVING_BROKEN);
        return 1;
      default: report("Illegal state", MMS_GD_RETRIEVING_BROKEN | 2); return 1;
    }
  }
  switch (t) {
    case MMS_NOTI_IND_RECEIVED_IMMEDIATE: case MMS_NOTI_IND_RECEIVED_DEFERRED: case MMS_NOTI_IND_RECEIVED_REJECTED:
    case MMS_RETRIEVING_IMMEDIATE: case MMS_RETRIEVING_DEFERRED: case MMS_NOTI_RESP_IND_REJECTED: case MMS_ACK_IND:
      return 1;
    case MMS_NOTI_RESP_IND_IMMEDIATE:
    case MMS_NOTI_RESP_IND_DEFERRED:
      if (m.pendingAck == 0) report("Invalid or Broken Message", MMS_GD_RETRIEVING_BROKEN | 1);
      return 1;
    default: report("Illegal state", MMS_GD_RETRIEVING_BROKEN | 3); return 1;
  }
}

bool mms3_84CheckOnTransaction() {
  return gv_MmsEditorMode == MMS_EDITOR_SENDING || gv_MmsEditorMode == MMS_EDITOR_RETRIEVING ||
         mms3_110GetNumRetrieveWapSessionUse() != 0 || mms3_111GetNumSendWapSessionUse() != 0;
}

// Writes one field of the stored header, and only if its value really changes; an equal value
// causes no modify request.
void mms3_24ChangeFieldOfMessage(u8 vp_Field, u32 vp_Value) {
  mms2_21MapiMmsctrMMRetrieveMessageHeaderReq(gs_MmsContextEvent.v_MessageId);
  MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_MessageHeader;
  if (h == nullptr) return;
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  bool vl_Changed = false;
  auto set = [&vl_Changed](auto& r, u32 v) {
    using T = std::remove_reference_t<decltype(r)>;
    // Compares after conversion to the field's own type, the form in which it would be stored.
    if (r == static_cast<T>(v)) return;
    r = static_cast<T>(v);
    vl_Changed = true;
  };
  switch (vp_Field) {
    case MMS_HEADER_READ:
      set(h->read, vp_Value);
      // A message made read is one unread less (one made unread is not).
      if (vl_Changed && vp_Value != 0 && gv_MmsMsgBoxLocation == MMS_MSGBOX_INBOX && gv_UnreadMessageNumber > 0)
        --gv_UnreadMessageNumber;
      break;
    case MMS_HEADER_FOLDER: set(h->location, vp_Value); break;
    case MMS_HEADER_READ_REPORT: set(m.readReport, vp_Value); break;
    case MMS_HEADER_SENT_STATUS:
      // A message marked as sent stays so; a later status cannot replace it.
      if (m.sentStatus != ESsSentOk) set(m.sentStatus, vp_Value);
      break;
    default: break;
  }
  if (!vl_Changed) {
    // Freed here only when nothing changed. After a change the edited header stays in the context,
    // as the modify request is passed just the event record.
    mms3_18FreeMessageHeader();
    return;
  }
  gs_MmsModifyMsgMMIEventHandle.v_MessageId = gs_MmsContextEvent.v_MessageId;
  gs_MmsModifyMsgMMIEventHandle.v_InMessageId = gs_MmsContextEvent.v_InMessageId;
  mms2_22MapiMmsctrMMModifyMessageParamsReq(&gs_MmsModifyMsgMMIEventHandle);
  gs_MmsContextEvent.v_MMIEventType = gs_MmsModifyMsgMMIEventHandle.v_MMIEventType;
}

// False only when the inbox is open and its view already holds the message; in any other box the
// answer is true.
bool mms3_226IsNewNotificationInd(u32 vp_MessageId) {
  return !(gv_MmsMsgBoxLocation == MMS_MSGBOX_INBOX && InView(vp_MessageId) != nullptr);
}
