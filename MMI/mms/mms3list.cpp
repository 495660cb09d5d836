// MMS module: the retrieving, receiving and sending lists of messages in a
// transfer. An overflow stores nothing, is traced and reported at level 2:
// ids come from the network and the master.
#include <cstring>

#include "din3gd.h"
#include "mms.h"
#include "rtkcore.h"

// Keeps track of running MMS transfers by message id in three fixed arrays, searched linearly. An
// entry whose id is k_Free is unused, so that id itself can not be stored. On the receiving and
// sending side the first status set for an id takes a free entry, later ones change it, and
// MMS_IDLE gives it back. Guard holds the list semaphore where a status is set or read together
// with its entry. The two session counts at the ends of the receiving and sending parts tell the
// engine restart whether a transfer still runs.
t_MmsRetrievingList ga_RetrievingList[MMS_NB_RETRIEVING], ga_ReceivingList[MMS_NB_RETRIEVING];
t_MmsSendingList ga_SendingList[MMS_NB_SENDING];

namespace {
// Marks an unused entry, and is also what mms3_119GetMmsCancellingId answers for "no such id".
constexpr u32 k_Free = 0xFFFFFFFF;
constexpr u8 k_SemList = 64;
// Assigning this frees an entry and clears its other fields too, so the next id inherits no
// status, counter or saved notification.
constexpr t_MmsRetrievingList ks_FreeReceiving{k_Free, false, 0, {}, 0, 0, 0};
constexpr t_MmsSendingList ks_FreeSending{k_Free, false, 0, 0};

// The list semaphore held for a scope.
class Guard {
 public:
  // Find, FirstFree and ReceivingEntry do not take the semaphore themselves, so a function holding
  // a Guard can call them without consuming it twice.
  Guard() { RtkSemConsume(k_SemList); }
  ~Guard() { RtkSemProduce(k_SemList); }
  // A copy would release the semaphore a second time for one consume.
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
};

void Trace(const char* pp_Text) { mms18_208S2M_Trace(static_cast<u16>(std::strlen(pp_Text)), pp_Text); }

template <typename T, size_t N>
T* Find(T (&ra_List)[N], u32 vp_Id) {
  // Without this test the free marker would match the first unused entry and pass for a live
  // transfer.
  if (vp_Id == k_Free) return nullptr;
  for (T& e : ra_List)
    if (e.v_MessageId == vp_Id) return &e;
  return nullptr;
}
template <typename T, size_t N>
T* FirstFree(T (&ra_List)[N]) {
  for (T& e : ra_List)
    if (e.v_MessageId == k_Free) return &e;
  return nullptr;
}
// The id's receiving entry, or a free one taking it; null on overflow.
t_MmsRetrievingList* ReceivingEntry(u32 vp_Id, u32 vp_Gd) {
  if (t_MmsRetrievingList* e = Find(ga_ReceivingList, vp_Id)) return e;
  // The free marker gets no entry: writing it as the id would leave the entry unused. It is
  // reported as an overflow instead.
  t_MmsRetrievingList* e = vp_Id == k_Free ? nullptr : FirstFree(ga_ReceivingList);
  if (e == nullptr) {
    Trace("Overflow Receiving List");
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Gd);
    return nullptr;
  }
  *e = ks_FreeReceiving;
  // Must follow the reset, which writes k_Free into the id.
  e->v_MessageId = vp_Id;
  return e;
}
bool IsReceiveTransfer(u8 vp_Type) {
  // Two inclusive ranges, so the result depends on the numeric order of these status constants.
  return (vp_Type >= MMS_NOTI_IND_RECEIVED_IMMEDIATE && vp_Type <= MMS_NOTI_IND_RECEIVED_REJECTED) ||
         (vp_Type >= MMS_RETRIEVING_IMMEDIATE && vp_Type <= MMS_ACK_IND);
}
}  // namespace

// ---- Retrieving list ---------------------------------------------------------------------------

void mms3_12SetRetrievingList(u32 vp_MessageId, u8 vp_Status) {
  // Status 1 empties both the retrieving and the receiving list and ignores the id; 0 removes the
  // id, 2 enters it, and other values do nothing.
  if (vp_Status == 1) {
    for (t_MmsRetrievingList& e : ga_RetrievingList) e = ks_FreeReceiving;
    for (t_MmsRetrievingList& e : ga_ReceivingList) e = ks_FreeReceiving;
    return;
  }
  t_MmsRetrievingList* e = Find(ga_RetrievingList, vp_MessageId);
  if (vp_Status == 0) {
    if (e == nullptr) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMS_GD_RETRIEVING_UNKNOWN);
      return;
    }
    *e = ks_FreeReceiving;
    return;
  }
  if (vp_Status != 2) return;
  // An id already listed keeps its entry, so entering it twice still fills one place.
  if (e == nullptr && vp_MessageId != k_Free) e = FirstFree(ga_RetrievingList);
  if (e == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMS_GD_RETRIEVING_OVERFLOW);
    return;
  }
  e->v_MessageId = vp_MessageId;
  e->v_Status = true;
}

bool mms3_13GetRetrievingStatus() {
  for (const t_MmsRetrievingList& e : ga_RetrievingList)
    if (e.v_MessageId != k_Free && e.v_Status) return true;
  return false;
}

bool mms3_128CheckSendingListWithMessageId(u32 vp_MessageId) {
  return Find(ga_SendingList, vp_MessageId) != nullptr;
}
bool mms3_129CheckReceivingListWithMessageId(u32 vp_MessageId) {
  return Find(ga_ReceivingList, vp_MessageId) != nullptr;
}
bool mms3_130CheckRetrievingListWithMessageId(u32 vp_MessageId) {
  return Find(ga_RetrievingList, vp_MessageId) != nullptr;
}

// ---- Receiving list ------------------------------------------------------------------------------

bool mms3_98SetReceivingMmsStatus(u32 vp_MessageId, u8 vp_Type) {
  Guard g;
  // The first MMS_IDLE frees the entry. A second one for the same id finds nothing, is reported,
  // and still answers true because the id is idle as asked.
  if (vp_Type == MMS_IDLE) {
    t_MmsRetrievingList* e = Find(ga_ReceivingList, vp_MessageId);
    if (e == nullptr) {
      Trace("Set MMS_IDLE with id twice");
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMS_GD_RECEIVING_IDLE_TWICE);
      return true;
    }
    *e = ks_FreeReceiving;
    return true;
  }
  t_MmsRetrievingList* e = ReceivingEntry(vp_MessageId, MMS_GD_RECEIVING_OVERFLOW);
  if (e == nullptr) return false;
  // Just the type changes here; a message status or notification saved earlier for the id stays.
  e->v_MmsStatusType = vp_Type;
  return true;
}

u8 mms3_100GetReceivingMmsStatus(u32 vp_MessageId) {
  Guard g;
  const t_MmsRetrievingList* e = Find(ga_ReceivingList, vp_MessageId);
  return e != nullptr ? e->v_MmsStatusType : 0;
}

bool mms3_108SetMmsMessageStatus(u32 vp_MessageId, u8 vp_Status) {
  Guard g;
  t_MmsRetrievingList* e = ReceivingEntry(vp_MessageId, MMS_GD_MESSAGE_STATUS_OVERFLOW);
  // No status value frees the entry here: even 0 for a new id takes one, which stays until
  // MMS_IDLE through mms3_98SetReceivingMmsStatus or a clearing of the lists.
  if (e == nullptr) return false;
  e->v_MmsMessageStatus = vp_Status;
  return true;
}

u8 mms3_109GetMmsMessageStatus(u32 vp_MessageId) {
  Guard g;
  const t_MmsRetrievingList* e = Find(ga_ReceivingList, vp_MessageId);
  return e != nullptr ? e->v_MmsMessageStatus : 0;
}

bool mms3_99SaveNotifyInfo(u32 vp_MessageId, const t_mms_notify_save* pp_Info) {
  Guard g;
  t_MmsRetrievingList* e = Find(ga_ReceivingList, vp_MessageId);
  // Takes no new entry, so a status must have been set for the id first. A null info clears what
  // was saved.
  if (e == nullptr) return false;
  e->s_SavedNotifySave = {};
  if (pp_Info != nullptr) e->s_SavedNotifySave = *pp_Info;
  return true;
}

bool mms3_101GetNotifyInfo(u32 vp_MessageId, t_mms_notify_save* pp_Info) {
  Guard g;
  const t_MmsRetrievingList* e = Find(ga_ReceivingList, vp_MessageId);
  // For an unknown id the caller's record is zeroed, so it never keeps an older message's data;
  // the result tells the two cases apart.
  if (pp_Info != nullptr) *pp_Info = e != nullptr ? e->s_SavedNotifySave : t_mms_notify_save{};
  return e != nullptr;
}

bool mms3_123SetReceivingMultitaskingFake(u32 vp_MessageId, u8 vp_Fake) {
  t_MmsRetrievingList* e = Find(ga_ReceivingList, vp_MessageId);
  if (e != nullptr) e->v_MutlitaskingFake = vp_Fake;
  return e != nullptr;
}
u8 mms3_124GetReceivingMultitaskingFake(u32 vp_MessageId) {
  const t_MmsRetrievingList* e = Find(ga_ReceivingList, vp_MessageId);
  return e != nullptr ? e->v_MutlitaskingFake : 0;
}
bool mms3_126SetReceivingNetworkActivate(u32 vp_MessageId) {
  t_MmsRetrievingList* e = Find(ga_ReceivingList, vp_MessageId);
  // Counts up once a call and mms3_127SetReceivingNetworkDeActivate counts down once, so the calls
  // must pair while the entry lives.
  if (e != nullptr) ++e->v_NetworkActivate;
  return e != nullptr;
}
bool mms3_127SetReceivingNetworkDeActivate(u32 vp_MessageId) {
  t_MmsRetrievingList* e = Find(ga_ReceivingList, vp_MessageId);
  if (e != nullptr) --e->v_NetworkActivate;
  return e != nullptr;
}

bool mms3_219GetReceivingStatus() {
  for (const t_MmsRetrievingList& e : ga_ReceivingList)
    if (e.v_MessageId != k_Free && e.v_MmsStatusType != MMS_IDLE) return true;
  return false;
}

u8 mms3_110GetNumRetrieveWapSessionUse() {
  Guard g;
  u8 n = 0;
  for (const t_MmsRetrievingList& e : ga_ReceivingList)
    if (e.v_MessageId != k_Free && IsReceiveTransfer(e.v_MmsStatusType)) ++n;
  return n;
}

// ---- Sending list ----------------------------------------------------------------------------------

bool mms3_112SetSendingMmsStatus(u32 vp_MessageId, u8 vp_Type) {
  Guard g;
  if (vp_Type == MMS_SENDING_ALL_FALSE) {
    for (t_MmsSendingList& e : ga_SendingList) e = ks_FreeSending;
    return true;
  }
  if (t_MmsSendingList* e = Find(ga_SendingList, vp_MessageId)) {
    // A cancel does not replace the type of an entry that stands at MMS_IDLE; other types simply
    // overwrite the old one.
    if (vp_Type == MMS_IDLE)
      *e = ks_FreeSending;
    else if (vp_Type != MMS_SENDING_CANCELLING || e->v_MmsStatusType != MMS_IDLE)
      e->v_MmsStatusType = vp_Type;
    return true;
  }
  if (vp_Type == MMS_IDLE) {
    Trace("Set MMS_IDLE with id twice");
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMS_GD_SENDING_IDLE_TWICE);
    return true;
  }
  // A cancel for an unknown id takes no entry, which would otherwise count as a used session in
  // mms3_111GetNumSendWapSessionUse.
  if (vp_Type == MMS_SENDING_CANCELLING) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMS_GD_SENDING_CANCEL_UNKNOWN);
    return true;
  }
  t_MmsSendingList* e = vp_MessageId == k_Free ? nullptr : FirstFree(ga_SendingList);
  if (e == nullptr) {
    Trace("Overflow Sending List");
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMS_GD_SENDING_OVERFLOW);
    return false;
  }
  *e = ks_FreeSending;
  e->v_MessageId = vp_MessageId;
  e->v_MmsStatusType = vp_Type;
  return true;
}

u8 mms3_113GetSendingMmsStatus(u32 vp_MessageId) {
  Guard g;
  const t_MmsSendingList* e = Find(ga_SendingList, vp_MessageId);
  return e != nullptr ? e->v_MmsStatusType : 0;
}

bool mms3_220GetSendingStatus() {
  for (const t_MmsSendingList& e : ga_SendingList)
    if (e.v_MessageId != k_Free && e.v_MmsStatusType == MMS_SENDING) return true;
  return false;
}
bool mms3_221GetSendingStatusByID(u32 vp_MessageId) {
  const t_MmsSendingList* e = Find(ga_SendingList, vp_MessageId);
  return e != nullptr && e->v_MmsStatusType == MMS_SENDING;
}
u32 mms3_119GetMmsCancellingId(u32 vp_MessageId) {
  // With id 7 being cancelled the answer is 7; in another state, or unlisted, it is 0xFFFFFFFF.
  const t_MmsSendingList* e = Find(ga_SendingList, vp_MessageId);
  return e != nullptr && e->v_MmsStatusType == MMS_SENDING_CANCELLING ? vp_MessageId : k_Free;
}

u8 mms3_111GetNumSendWapSessionUse() {
  // A send being cancelled still counts as using its session.
  Guard g;
  u8 n = 0;
  for (const t_MmsSendingList& e : ga_SendingList)
    if (e.v_MessageId != k_Free &&
        (e.v_MmsStatusType == MMS_SENDING || e.v_MmsStatusType == MMS_SENDING_CANCELLING))
      ++n;
  return n;
}
