// Scheduler: the session list, its setter and the queries others make.
#include "din3gd.h"
#include "mms.h"
#include "mmssm.h"

// Holds the one session list and the functions that change or question it. An entry is in use when
// its id is not MMSSM_FREE_ID, and lookups go through Find or Count, which both pass over free
// entries. The scheduler's handlers and other modules work on this same array without any lock
// here. mmssm_FreeAll must run before first use, because zeroed entries have id 0 and look
// occupied. Several queries also depend on globals such as gv_GeneralInformation and gv_CurrentID,
// so their answers can change while the list does not.
t_MmsSmSessionList gv_MmsSmSessionList[MMSSM_NB_SESSIONS];
t_MmsSmSessionList gv_MmsSmSessionListBack;
bool gv_MmsSmInitialize;
u16 gv_MmsDuplicatedNotiCount;

namespace {
// Values follow the field order of t_MmsSmSessionList. Entries are freed by assigning the whole of
// it, so no counter, age or cancel flag passes to the next session.
constexpr t_MmsSmSessionList ks_Free{MMSSM_FREE_ID, false, 0, 0, 0, 0, 0, 0, 0, false};

t_MmsSmSessionList* Find(u32 vp_Id) {
  if (vp_Id == MMSSM_FREE_ID) return nullptr;
  for (t_MmsSmSessionList& e : gv_MmsSmSessionList)
    if (e.v_MessageId == vp_Id) return &e;
  return nullptr;
}
bool IsActive(u8 vp_Status) {
  return vp_Status == MMSSM_STATUS_SENDING || vp_Status == MMSSM_STATUS_RETRIEVING ||
         vp_Status == MMSSM_STATUS_SENDING_AGAIN || vp_Status == MMSSM_STATUS_RETRIEVING_AGAIN;
}
// A PENDING automatic retrieval counts whatever its retry count; a RETRIEVING or WAITING one only
// up to 2. With a count of 3 it therefore counts while pending but not while waiting.
bool IsAutoRetry(const t_MmsSmSessionList& e) {
  return e.v_MmsSmTrasmissionType == MMSSM_TR_RETRIEVE_AUTOMATIC &&
         (e.v_MmsSmStatusType == MMSSM_STATUS_PENDING ||
          ((e.v_MmsSmStatusType == MMSSM_STATUS_RETRIEVING || e.v_MmsSmStatusType == MMSSM_STATUS_WAITING) &&
           e.v_RetryCnt <= 2));
}
// Counts the entries in use that satisfy the predicate; with 40 entries the u8 cannot overflow.
template <typename Pred>
u8 Count(Pred fp_Pred) {
  u8 n = 0;
  for (const t_MmsSmSessionList& e : gv_MmsSmSessionList)
    if (e.v_MessageId != MMSSM_FREE_ID && fp_Pred(e)) ++n;
  return n;
}
}  // namespace

void mmssm_FreeAll() {
  for (t_MmsSmSessionList& e : gv_MmsSmSessionList) e = ks_Free;
}

bool mmssm2_1SetSessionListStatus(u32 vp_MessageId, u8 vp_Used, u8 vp_Transmission, u8 vp_Status, u8 vp_MMIEvent,
                                  u8 vp_MessageStatus, u8 vp_KeepCancel) {
  t_MmsSmSessionList* e = Find(vp_MessageId);
  // An unlisted id is reported and then given the first free entry, starting from ks_Free: a field
  // passed as 255 is then 0. The age stays 0 too, and the scheduler does not pick the session
  // until it has been aged, as AddNew does.
  if (e == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSSM_GD_SET_NEW);
    for (t_MmsSmSessionList& f : gv_MmsSmSessionList)
      if (f.v_MessageId == MMSSM_FREE_ID) {
        e = &f;
        break;
      }
    if (e == nullptr) {
      // Reached from adds of the network and the master: not a stop.
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSSM_GD_SET_FULL);
      return false;
    }
    *e = ks_Free;
    e->v_MessageId = vp_MessageId;
  }
  if (vp_Used != 255) e->v_Used = vp_Used != 0;
  if (vp_Transmission != MMSSM_TR_CURRENT) e->v_MmsSmTrasmissionType = vp_Transmission;
  if (vp_Status != MMSSM_STATUS_CURRENT) e->v_MmsSmStatusType = vp_Status;
  if (vp_MMIEvent != 255) e->v_MMIEventType = vp_MMIEvent;
  if (vp_MessageStatus != MMS_MESSAGE_STATUS_CURRENT) e->v_MmsMessageStatus = vp_MessageStatus;
  // Even a call meant only to change the status drops a pending cancel unless vp_KeepCancel is
  // set.
  if (vp_KeepCancel == 0) e->v_Cancel = false;
  return true;
}

// The caller gets a copy, so changing it does not touch the list; on 0 the copy is left unwritten.
u8 mmssm2_2GetSessionListStatus(u32 vp_MessageId, t_MmsSmSessionList* pp_Entry) {
  const t_MmsSmSessionList* e = Find(vp_MessageId);
  if (e == nullptr) return 0;
  if (pp_Entry != nullptr) *pp_Entry = *e;
  return 1;
}

bool mmssm2_4SemClearSession(u32 vp_MessageId) {
  t_MmsSmSessionList* e = Find(vp_MessageId);
  // Reported as blocking, unlike the other lookups here, so callers unsure of the id should look
  // it up first.
  if (e == nullptr) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, MMSSM_GD_CLEAR_UNKNOWN);
    return false;
  }
  *e = ks_Free;
  if (gv_MmsMsgBoxLocation == 1 || gv_MmsMsgBoxLocation == 2) {
    gv_MsgboxRealTimeUpdate = 1;
    mms3_90UpdateMsgBoxIcon();
  }
  return true;
}

u8 mmssm2_5SemCheckEmptySession() {
  for (const t_MmsSmSessionList& e : gv_MmsSmSessionList)
    if (e.v_MessageId == MMSSM_FREE_ID) return 1;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSSM_GD_NO_EMPTY);
  return 0;
}

namespace {
// Shared by the two counter setters, which differ in the field and the report code. A nonzero
// vp_Value is stored and vp_Increase ignored; 0 means step up or down by one, so a counter cannot
// be set to 0 by value. Stepping down needs a count above 0, since a u8 goes from 0 to 255.
u8 SetCounter(u32 vp_Id, u8 t_MmsSmSessionList::* pp_Field, u8 vp_Value, u8 vp_Increase, u32 vp_Gd) {
  t_MmsSmSessionList* e = Find(vp_Id);
  if (e == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Gd);
    return 0;
  }
  u8& r = e->*pp_Field;
  if (vp_Value != 0)
    r = vp_Value;
  else if (vp_Increase != 0)
    ++r;
  else
    --r;
  return 1;
}
}  // namespace

u8 mmssm2_7SemSetRetryCount(u32 vp_MessageId, u8 vp_Value, u8 vp_Increase) {
  return SetCounter(vp_MessageId, &t_MmsSmSessionList::v_RetryCnt, vp_Value, vp_Increase, MMSSM_GD_RETRY_UNKNOWN);
}
u8 mmssm2_8SemSetLinterTimerCount(u32 vp_MessageId, u8 vp_Value, u8 vp_Increase) {
  return SetCounter(vp_MessageId, &t_MmsSmSessionList::v_LingerTimerCnt, vp_Value, vp_Increase,
                    MMSSM_GD_LINGER_UNKNOWN);
}

namespace {
// Takes the first match in list order, which need not be the oldest. pp_Entry may be null, and is
// not written when nothing matches.
u8 FirstWith(t_MmsSmSessionList* pp_Entry, u8 vp_A, u8 vp_B, u32 vp_Gd) {
  for (const t_MmsSmSessionList& e : gv_MmsSmSessionList)
    if (e.v_MessageId != MMSSM_FREE_ID && (e.v_MmsSmStatusType == vp_A || e.v_MmsSmStatusType == vp_B)) {
      if (pp_Entry != nullptr) *pp_Entry = e;
      return 1;
    }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Gd);
  return 0;
}
}  // namespace

u8 mmssm2_10GetSendingSessionListStatus(t_MmsSmSessionList* pp_Entry) {
  return FirstWith(pp_Entry, MMSSM_STATUS_SENDING, MMSSM_STATUS_SENDING_AGAIN, MMSSM_GD_NO_SENDING);
}
u8 mmssm2_11GetRetrievingSessionListStatus(t_MmsSmSessionList* pp_Entry) {
  return FirstWith(pp_Entry, MMSSM_STATUS_RETRIEVING, MMSSM_STATUS_RETRIEVING_AGAIN, MMSSM_GD_NO_RETRIEVING);
}

// WAITING counts as well and the transmission type is not looked at, so a waiting session of
// either kind gets 1 both here and from mmssm2_13IsRetrievingStatusByID.
u8 mmssm2_12IsSendingStatusByID(u32 vp_MessageId) {
  const t_MmsSmSessionList* e = Find(vp_MessageId);
  return e != nullptr && (e->v_MmsSmStatusType == MMSSM_STATUS_SENDING ||
                          e->v_MmsSmStatusType == MMSSM_STATUS_SENDING_AGAIN ||
                          e->v_MmsSmStatusType == MMSSM_STATUS_WAITING);
}
u8 mmssm2_13IsRetrievingStatusByID(u32 vp_MessageId) {
  const t_MmsSmSessionList* e = Find(vp_MessageId);
  return e != nullptr && (e->v_MmsSmStatusType == MMSSM_STATUS_RETRIEVING ||
                          e->v_MmsSmStatusType == MMSSM_STATUS_RETRIEVING_AGAIN ||
                          e->v_MmsSmStatusType == MMSSM_STATUS_WAITING);
}
u8 mmssm2_14CheckSessionListWithMessageId(u32 vp_MessageId) { return Find(vp_MessageId) != nullptr; }

// Answers 1 for an active send too, not only for a retrieval. Finding none is reported, so this is
// not a silent query like mmssm2_54GetNumTransferring.
u8 mmssm2_15IsMMSRetrieving() {
  if (Count([](const t_MmsSmSessionList& e) { return IsActive(e.v_MmsSmStatusType); }) != 0) return 1;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSSM_GD_NONE_RUNNING);
  return 0;
}

// Narrower than mmssm2_54GetNumTransferring: the entry must be marked used, and the two AGAIN
// statuses do not count. A session in SENDING_AGAIN gives 0 here and 1 there.
u8 mmssm2_20SemGetNumSessionActivate() {
  return Count([](const t_MmsSmSessionList& e) {
    return e.v_Used &&
           (e.v_MmsSmStatusType == MMSSM_STATUS_SENDING || e.v_MmsSmStatusType == MMSSM_STATUS_RETRIEVING);
  });
}
u8 mmssm2_25SemGetNumAllSessions() {
  return Count([](const t_MmsSmSessionList& e) { return e.v_Used && e.v_MmsSmStatusType != MMSSM_STATUS_NONE; });
}

// Gives 1 when a retry is still allowed and 0 when the failure is final. The result handlers leave
// 62 in gv_GeneralInformation, which is in the first table, so the answer after them is 0 until
// another value is set.
u8 mmssm2_45IsToRetryFail() {
  static constexpr u8 ka_NoRetry[] = {0, 1, 2, 4, 5, 6, 8, 20, 22, 24, 31, 32, 33, 41, 44, 62};
  static constexpr u8 ka_NetNoRetry[] = {6, 27, 28, 29, 32, 33, 34, 84};
  for (u8 v : ka_NoRetry)
    if (gv_GeneralInformation == v) return 0;
  if (mms3_75IsMemoryFull() != 0) return 0;
  // Only 25 brings in the network's code: 25 with code 27 gives 0, 25 with code 30 gives 1.
  if (gv_GeneralInformation == 25) {
    const u8 vl_Fail = mmsnet3_8UtilGetNetFailCode();
    for (u8 v : ka_NetNoRetry)
      if (vl_Fail == v) return 0;
  }
  return 1;
}

// Gives 1 when no retry is allowed or when a running session is on its last attempt. The retry
// tick raises the count from 3 to 4 as it requeues a session, and would free it at the next
// pending tick, so 4 marks the final try.
u8 mmssm2_44IsPopUp() {
  if (mmssm2_45IsToRetryFail() == 0) return 1;
  return Count([](const t_MmsSmSessionList& e) {
           return (e.v_MmsSmStatusType == MMSSM_STATUS_SENDING || e.v_MmsSmStatusType == MMSSM_STATUS_RETRIEVING) &&
                  e.v_RetryCnt == MMSSM_NB_RETRIES;
         }) != 0;
}

// An unlisted id gives 0 for every status, MMSSM_STATUS_NONE included.
u8 mmssm2_46StatusTypeConfirm(u32 vp_MessageId, u8 vp_Status) {
  const t_MmsSmSessionList* e = Find(vp_MessageId);
  return e != nullptr && e->v_MmsSmStatusType == vp_Status;
}

// Bit 0 of the mask selects sends and bit 1 both kinds of retrieval. With one send and two
// retrievals pending, masks 1, 2 and 3 give 1, 2 and 3.
u8 mmssm2_48GetNumPending(u8 vp_Mask) {
  return Count([vp_Mask](const t_MmsSmSessionList& e) {
    if (e.v_MmsSmStatusType != MMSSM_STATUS_PENDING) return false;
    if (e.v_MmsSmTrasmissionType == MMSSM_TR_SEND) return (vp_Mask & 1) != 0;
    return (e.v_MmsSmTrasmissionType == MMSSM_TR_RETRIEVE_AUTOMATIC ||
            e.v_MmsSmTrasmissionType == MMSSM_TR_RETRIEVE_MANUAL) &&
           (vp_Mask & 2) != 0;
  });
}

// Mode 1 sets the cancel flag; any other mode reads it through pp_Flag. The return value only says
// whether the id is listed, so the flag itself must be taken from pp_Flag.
u8 mmssm2_49CancelValue(u32 vp_MessageId, u8 vp_Mode, u8* pp_Flag) {
  t_MmsSmSessionList* e = Find(vp_MessageId);
  if (e == nullptr) return 0;
  if (vp_Mode == 1)
    e->v_Cancel = true;
  else if (pp_Flag != nullptr)
    *pp_Flag = e->v_Cancel;
  return 1;
}

u8 mmssm2_50CheckNumAutoReRetry(u32 vp_MessageId) {
  // Here the free id stands for all sessions and gives a count; a real id gives 0 or 1.
  if (vp_MessageId == MMSSM_FREE_ID) return Count(IsAutoRetry);
  const t_MmsSmSessionList* e = Find(vp_MessageId);
  return e != nullptr && IsAutoRetry(*e);
}

// The s16 keeps -1, for an unlisted id or unknown field, apart from all u8 values: a saturated age
// comes back as 255.
s16 mmssm2_51RetunValuebyID(u32 vp_MessageId, u8 vp_Field) {
  const t_MmsSmSessionList* e = Find(vp_MessageId);
  if (e == nullptr) return -1;
  switch (vp_Field) {
    case MMSSM_USED: return e->v_Used;
    case MMSSM_TRANS: return e->v_MmsSmTrasmissionType;
    case MMSSM_STATUS_TYPE: return e->v_MmsSmStatusType;
    case MMSSM_MESSAGE_STATUS: return e->v_MmsMessageStatus;
    case MMSSM_RETRY_CNT: return e->v_RetryCnt;
    case MMSSM_TIME: return e->v_LingerTimerCnt;
    case MMSSM_AGE: return e->v_Age;
    case MMSSM_CANCEL: return e->v_Cancel;
    default: return -1;
  }
}

namespace {
bool IsAutoRetrieval(const t_MmsSmSessionList& e) {
  return e.v_MmsSmTrasmissionType == MMSSM_TR_RETRIEVE_AUTOMATIC;
}
}  // namespace

u8 mmssm2_52IsIdlePopUp() {
  if (mmssm2_45IsToRetryFail() == 0) return 1;
  const t_MmsSmSessionList* e = Find(gv_CurrentID);
  // With no reception reported, an unlisted current id is enough, and so is an automatic retrieval
  // in any status. A current send or manual retrieval gets no further than this and yields 0.
  if (mms3_20CheckMessageReception() == 0 && (e == nullptr || IsAutoRetrieval(*e))) return 1;
  return e != nullptr && IsAutoRetrieval(*e) && e->v_MmsSmStatusType == MMSSM_STATUS_RETRIEVING &&
         e->v_RetryCnt == MMSSM_NB_RETRIES;
}

u8 mmssm2_53GetTotalNumAutoRe() {
  u8 n = Count([](const t_MmsSmSessionList& e) { return IsAutoRetrieval(e) && e.v_RetryCnt >= 1; });
  const t_MmsSmSessionList* e = Find(gv_CurrentID);
  // Leaves out the current session once mmssm2_52IsIdlePopUp answers 1 for it, except when
  // gv_GeneralInformation is 62. With three retried automatic retrievals, the current one among
  // them, the result is 2, or 3 at 62.
  if (n != 0 && e != nullptr && IsAutoRetrieval(*e) && e->v_RetryCnt >= 1 && mmssm2_52IsIdlePopUp() == 1 &&
      gv_GeneralInformation != 62)
    --n;
  return n;
}

u8 mmssm2_54GetNumTransferring() {
  return Count([](const t_MmsSmSessionList& e) { return IsActive(e.v_MmsSmStatusType); });
}

// What the MMS module asks of the list.
const t_mms_SchedulerLink gs_mmssm_Link = {
    mmssm2_14CheckSessionListWithMessageId, mmssm2_12IsSendingStatusByID, mmssm2_13IsRetrievingStatusByID,
    mmssm2_51RetunValuebyID, mmssm2_20SemGetNumSessionActivate, mmssm2_25SemGetNumAllSessions, mmssm2_48GetNumPending,
    mmssm2_52IsIdlePopUp, mmssm2_54GetNumTransferring,
};
