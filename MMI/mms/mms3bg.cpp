// MMS module: sends and retrievals the scheduler grants, run on the two
// background records, and the cancel of all of them.
#include <cstdio>

#include "mmsbox.h"

// Starts sends and retrievals on a fixed table of records, where the id 0xFFFFFFFF marks a free
// one. A start claims a record, stores the message id in it, passes its address to the request
// call and raises the shared count. Later lookups go by that id, so it has to be kept in step when
// a message gets a new one. The cancel functions work from the sending and receiving lists instead
// and leave the records and the count alone.
t_MMIEventStruct ga_MmsSendingRetrievingMMIEventHandle[MMS_NB_BACKGROUND] = {
    {{}, MMI_NO_MSG, 0xFFFFFFFF, 0, 0, 0, 0}, {{}, MMI_NO_MSG, 0xFFFFFFFF, 0, 0, 0, 0}};
u8 gv_SendingRetrievingCount;

namespace {
constexpr u32 k_Free = 0xFFFFFFFF;

void Trace(const char* pp_Text) {
  u16 n = 0;
  while (pp_Text[n] != 0) ++n;
  mms18_208S2M_Trace(n, pp_Text);
}

// A free record taking the id, or null (traced).
t_MMIEventStruct* TakeRecord(u32 vp_MessageId) {
  // Looking up the free marker as if it were a message id finds the first free record; an index of
  // MMS_NB_BACKGROUND means there is none.
  const u8 i = mms3_224GetEventHandleIndexByMessageID(k_Free);
  if (i >= MMS_NB_BACKGROUND) {
    char al_Text[64];
    std::snprintf(al_Text, sizeof al_Text, "No available Event Handle : v_EventHandleIndex = %d", i);
    Trace(al_Text);
    return nullptr;
  }
  t_MMIEventStruct& r = ga_MmsSendingRetrievingMMIEventHandle[i];
  // Clears what the previous message left behind; the id stored next marks the record as taken.
  r = {};
  r.v_MessageId = vp_MessageId;
  return &r;
}
}  // namespace

u8 mms3_224GetEventHandleIndexByMessageID(u32 vp_MessageId) {
  for (u8 i = 0; i < MMS_NB_BACKGROUND; ++i)
    if (ga_MmsSendingRetrievingMMIEventHandle[i].v_MessageId == vp_MessageId) return i;
  return MMS_NB_BACKGROUND;
}

bool mms3_225ExchangeEventHandleMessageID(u32 vp_OldId, u32 vp_NewId) {
  const u8 i = mms3_224GetEventHandleIndexByMessageID(vp_OldId);
  if (i >= MMS_NB_BACKGROUND) return false;
  ga_MmsSendingRetrievingMMIEventHandle[i].v_MessageId = vp_NewId;
  // The old id is kept beside the new one, but lookups match only the new id from here on.
  ga_MmsSendingRetrievingMMIEventHandle[i].v_InMessageId = vp_OldId;
  return true;
}

u8 mms3_222DoBackgroundSend(u32 vp_MessageId, u8 vp_EventType) {
  // The free marker is refused as an id, since a record holding it would still count as free.
  if (vp_MessageId == k_Free || vp_EventType != MMI_TM_SEND_MSG) return 0;
  t_MMIEventStruct* r = TakeRecord(vp_MessageId);
  if (r == nullptr) return 0;
  mms3_112SetSendingMmsStatus(vp_MessageId, MMS_SENDING);
  mms3_95ControlIcon();
  mms2_41MapiMmsctrTMSendMessageReq(r);
  ++gv_SendingRetrievingCount;
  return 1;
}

bool mms3_223DoBackgroundRetrieve(u32 vp_MessageId, u8 vp_EventType, u8 vp_Status) {
  if (vp_MessageId == k_Free || (vp_EventType != MMI_TM_GET_MSG && vp_EventType != MMI_TM_PROCESS_ACK)) return false;
  // Checked before the status is written, so a retrieval refused for lack of a record leaves the
  // message's status untouched.
  if (mms3_224GetEventHandleIndexByMessageID(k_Free) >= MMS_NB_BACKGROUND) {
    TakeRecord(vp_MessageId);  // traces the missing record
    return false;
  }
  mms3_108SetMmsMessageStatus(vp_MessageId, vp_Status);
  t_MMIEventStruct* r = TakeRecord(vp_MessageId);
  // The status, not the event type, picks the request. An unknown status such as 3 is rewritten to
  // 0 and handled as a plain get.
  switch (vp_Status) {
    case 1: case 4: case 5: case 6: case 12:
      mms2_45MapiMmsctrTMProcessAckForMessageReq(r);
      break;
    case 2: case 7:
      mms2_40MapiMmsctrTMGetMessageReq(r);
      break;
    default: {
      mms3_108SetMmsMessageStatus(vp_MessageId, 0);
      mms2_40MapiMmsctrTMGetMessageReq(r);
      char al_Text[40];
      std::snprintf(al_Text, sizeof al_Text, "Illegal Message Status=%d", vp_Status);
      Trace(al_Text);
      break;
    }
  }
  ++gv_SendingRetrievingCount;
  return true;
}

void mms3_77RetrievingAllMessagesCancel() {
  for (u8 i = 0; i < MMS_NB_RETRIEVING; ++i) {
    t_MmsRetrievingList& e = ga_ReceivingList[i];
    const u8 t = e.v_MmsStatusType;
    // Skips empty entries and states outside 10 to 12 and 20 to 25; a state of 13, for example, is
    // left running.
    if (e.v_MessageId == 0 || e.v_MessageId == k_Free || !((t >= 10 && t <= 12) || (t >= 20 && t <= 25))) continue;
    char al_Text[40];
    std::snprintf(al_Text, sizeof al_Text, "Cancel of message id : 0x%x", static_cast<unsigned>(e.v_MessageId));
    Trace(al_Text);
    // The two lists are parallel: the same index is cleared in both before the cancel request goes
    // out.
    ga_RetrievingList[i].v_Status = false;
    e.v_MmsStatusType = 0;
    mms2_43MapiMmsctrTMGetMessageCancelReq(e.v_MessageId);
  }
}

void mms3_78SendingAllMessagesCancel() {
  // With no send session in use nothing is cancelled, even if list entries still carry a state.
  if (mms3_111GetNumSendWapSessionUse() == 0) return;
  for (t_MmsSendingList& e : ga_SendingList) {
    if (e.v_MmsStatusType == 0 || e.v_MessageId == 0 || e.v_MessageId == k_Free) continue;
    char al_Text[40];
    std::snprintf(al_Text, sizeof al_Text, "Cancel of message id : 0x%x", static_cast<unsigned>(e.v_MessageId));
    Trace(al_Text);
    e.v_MmsStatusType = 0;
    mms2_44MapiMmsctrTMSendMessageCancelReq(e.v_MessageId);
  }
}
