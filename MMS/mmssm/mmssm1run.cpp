// Scheduler: the process, adds, the run, results, cancels and retries.
#include "atp.h"  // gv_atp_FileUpDownCheck
#include "din3gd.h"
#include "mms.h"
#include "mmssm.h"
#include "mmssm0int.h"

namespace {
// Handles the scheduler's messages. An add puts a WAITING entry in the list,
// mmssm1_5SemRunScheduler picks the oldest and tells the MMI to start it, and the result handlers
// free the entry and run the scheduler again. Only one session is started at a time, so the next
// has to wait until the running one is freed or leaves its active status. The retry tick turns a
// PENDING session back to WAITING. mmssm_0InitInstance comes first, and nothing starts until
// mmssm1_0SemListInit has set gv_MmsSmInitialize.
constexpr t_ProcessIdentity ks_Self = rtk_MakeIdentity(0, PROCESS_MMSSM);

// The received message as a body of type T; null (reported at level 2)
// when the message is shorter than the body.
template <typename T>
const T* Body(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(T)) {
    // The operation's low byte goes into the code: a short send add (0x5008) reports 0xED030108, a
    // null message the bare 0xED030100.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSSM_GD_SHORT | (pl_Msg != nullptr ? pl_Msg->v_OperationType & 0xFF : 0));
    return nullptr;
  }
  return reinterpret_cast<const T*>(pl_Msg);
}

bool IsActive(u8 vp_Status) {
  return vp_Status == MMSSM_STATUS_SENDING || vp_Status == MMSSM_STATUS_RETRIEVING ||
         vp_Status == MMSSM_STATUS_SENDING_AGAIN || vp_Status == MMSSM_STATUS_RETRIEVING_AGAIN;
}

// Ages saturate: a session that wrapped to 0 would never be chosen.
void AgeAll() {
  for (t_MmsSmSessionList& e : gv_MmsSmSessionList)
    if (e.v_MessageId != MMSSM_FREE_ID && e.v_Age != 255) ++e.v_Age;
}

void RunReq() { rtk_SendMsg(ks_Self, ks_Self, MAPI_MMSSM_RUN_SCHEDULER_REQ); }

// A refused add: its sender hears the request + 2 with the id.
void Refuse(const t_MsgHeader& rp_Req, u32 vp_Id) {
  t_mmssm_MessageIdReq sl_Err{};
  sl_Err.v_MessageId = vp_Id;
  // A send add 0x5008 is answered with 0x500A, a retrieve add 0x5010 with 0x5012.
  rtk_SendMsg(ks_Self, rp_Req.s_Transmitter, mmssm_Err(rp_Req.v_OperationType), sl_Err);
}

bool HasFree() {
  for (const t_MmsSmSessionList& e : gv_MmsSmSessionList)
    if (e.v_MessageId == MMSSM_FREE_ID) return true;
  return false;
}

void RefreshBox() {
  if (gv_MmsMsgBoxLocation == 1 || gv_MmsMsgBoxLocation == 2) {
    gv_MsgboxRealTimeUpdate = 1;
    mms3_90UpdateMsgBoxIcon();
  }
}

// Adds a new waiting session at age 1 (the others age by 1).
bool AddNew(u32 vp_Id, u8 vp_Transmission, u8 vp_MMIEvent, u8 vp_MessageStatus) {
  // Tested before AgeAll, so a refused add leaves the other ages as they were.
  if (!HasFree()) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSSM_GD_SET_FULL);
    return false;
  }
  // Ageing the others first keeps them ahead of the newcomer: ages 2 and 1 become 3 and 2, and the
  // new session gets 1.
  AgeAll();
  mmssm2_1SetSessionListStatus(vp_Id, 1, vp_Transmission, MMSSM_STATUS_WAITING, vp_MMIEvent, vp_MessageStatus, 0);
  // Not null here: a free entry was found above and both callers have ruled out MMSSM_FREE_ID. The
  // setter leaves a new entry at age 0, which the scheduler skips, so the age is set by hand.
  t_MmsSmSessionList* e = mmssm_Find(vp_Id);
  e->v_Age = 1;
  return true;
}
}  // namespace

t_MmsSmSessionList* mmssm_Find(u32 vp_Id) {
  // Free entries carry this id; without the test a search for it would return one of them as a
  // session.
  if (vp_Id == MMSSM_FREE_ID) return nullptr;
  for (t_MmsSmSessionList& e : gv_MmsSmSessionList)
    if (e.v_MessageId == vp_Id) return &e;
  return nullptr;
}

void mmssm_0InitInstance() {
  // Static storage starts zeroed, which reads as 40 sessions with id 0 and not as free entries, so
  // the list must be freed before any add.
  mmssm_FreeAll();
  gp_mms_Scheduler = &gs_mmssm_Link;
  gv_MmsSmInitialize = false;
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_MMSSM, &vl_Instance);
}

MMSSM_HANDLER(mmssm1_0SemListInit) {
  // Does not run the scheduler: sessions added earlier stay WAITING until the next run.
  gv_MmsSmInitialize = true;
  return nullptr;
}

MMSSM_HANDLER(mmssm1_1SemAddSendSession) {
  const auto* m = Body<t_mmssm_AddSendReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // A listed id is refused here whatever its status, while mmssm1_2SemAddRetrieveSession tolerates
  // some repeats.
  if (m->v_MessageId == MMSSM_FREE_ID || m->v_MmsSmTrasmissionType != MMSSM_TR_SEND ||
      mmssm_Find(m->v_MessageId) != nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSSM_GD_DUP_SEND);
    Refuse(m->s_MsgHeader, m->v_MessageId);
    return nullptr;
  }
  if (!AddNew(m->v_MessageId, m->v_MmsSmTrasmissionType, m->v_MMIEventType, MMS_MESSAGE_STATUS_CURRENT)) {
    Refuse(m->s_MsgHeader, m->v_MessageId);
    return nullptr;
  }
  RunReq();
  return nullptr;
}

MMSSM_HANDLER(mmssm1_2SemAddRetrieveSession) {
  const auto* m = Body<t_mmssm_AddRetrieveReq>(pp_Object);
  if (m == nullptr) return nullptr;
  const u8 vl_Type = m->v_MmsSmTrasmissionType;
  if (m->v_MessageId == MMSSM_FREE_ID ||
      (vl_Type != MMSSM_TR_RETRIEVE_AUTOMATIC && vl_Type != MMSSM_TR_RETRIEVE_MANUAL)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSSM_GD_BAD_TYPE);
    Refuse(m->s_MsgHeader, m->v_MessageId);
    return nullptr;
  }
  if (t_MmsSmSessionList* e = mmssm_Find(m->v_MessageId)) {
    const u8 s = e->v_MmsSmStatusType;
    // In these states the retrieval is still to come or under way, so the repeat is counted and
    // the sender gets no refusal. Any other status, such as RETRIEVING_AGAIN or a send under the
    // same id, is refused.
    if (s == MMSSM_STATUS_WAITING || s == MMSSM_STATUS_PENDING || s == MMSSM_STATUS_RETRIEVING) {
      ++gv_MmsDuplicatedNotiCount;
      e->v_Used = true;
    } else {
      // A repeated request from outside: kept for the report, refused.
      gv_MmsSmSessionListBack = *e;
      Refuse(m->s_MsgHeader, m->v_MessageId);
    }
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSSM_GD_DUP_RETRIEVE);
    return nullptr;
  }
  if (!AddNew(m->v_MessageId, vl_Type, m->v_MMIEventType, m->v_MmsMessageStatus)) {
    Refuse(m->s_MsgHeader, m->v_MessageId);
    return nullptr;
  }
  mmssm1_5SemRunScheduler();
  RefreshBox();
  return nullptr;
}

// Starts at most one session per call. It does nothing before the list init, while gv_MmsMsgStatus
// blocks it or while a session is active; otherwise the WAITING entry with the highest age wins.
// Callers may run it at any time, since a run that cannot start anything changes no entry.
void mmssm1_5SemRunScheduler() {
  if (!gv_MmsSmInitialize) return;
  u8 vl_Active = 0;
  for (const t_MmsSmSessionList& e : gv_MmsSmSessionList)
    if (e.v_MessageId != MMSSM_FREE_ID && IsActive(e.v_MmsSmStatusType)) ++vl_Active;
  // Either of bits 1 and 2 holds back every start, and also returns before the check for two
  // active sessions.
  if ((gv_MmsMsgStatus & 0x06) != 0) return;
  if (vl_Active >= 2) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, MMSSM_GD_TWO_ACTIVE);
    return;
  }
  if (vl_Active == 1) return;
  t_MmsSmSessionList* pl_Oldest = nullptr;
  // The strict comparison lets the earlier list entry win a tie, which can happen once ages have
  // stopped at 255.
  for (t_MmsSmSessionList& e : gv_MmsSmSessionList)
    if (e.v_MessageId != MMSSM_FREE_ID && e.v_MmsSmStatusType == MMSSM_STATUS_WAITING && e.v_Age != 0 &&
        (pl_Oldest == nullptr || e.v_Age > pl_Oldest->v_Age))
      pl_Oldest = &e;
  // Also reached when the list has simply run empty, for instance after the last session's result.
  if (pl_Oldest == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSSM_GD_NO_CANDIDATE);
    return;
  }
  const t_ProcessIdentity sl_Mmi = rtk_MakeIdentity(0, PROCESS_MMI);
  switch (pl_Oldest->v_MmsSmTrasmissionType) {
    case MMSSM_TR_SEND: {
      // From here on the entry counts as active, so a further run returns early instead of
      // starting a second session.
      pl_Oldest->v_MmsSmStatusType = MMSSM_STATUS_SENDING;
      mmsnet3_25UtilSetCancelID(pl_Oldest->v_MessageId, nullptr, 1);
      t_mmssm_StartSendInd sl_Ind{};
      sl_Ind.v_MessageId = pl_Oldest->v_MessageId;
      sl_Ind.v_MMIEventType = pl_Oldest->v_MMIEventType;
      rtk_SendMsg(ks_Self, sl_Mmi, MAPI_MMSSM_START_SEND_IND, sl_Ind);
      break;
    }
    case MMSSM_TR_RETRIEVE_AUTOMATIC:
    case MMSSM_TR_RETRIEVE_MANUAL: {
      pl_Oldest->v_MmsSmStatusType = MMSSM_STATUS_RETRIEVING;
      mmsnet3_25UtilSetCancelID(pl_Oldest->v_MessageId, nullptr, 1);
      t_mmssm_StartRetrieveInd sl_Ind{};
      sl_Ind.v_MessageId = pl_Oldest->v_MessageId;
      sl_Ind.v_MMIEventType = pl_Oldest->v_MMIEventType;
      sl_Ind.v_MmsMessageStatus = pl_Oldest->v_MmsMessageStatus;
      rtk_SendMsg(ks_Self, sl_Mmi, MAPI_MMSSM_START_RETRIEVE_IND, sl_Ind);
      break;
    }
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, MMSSM_GD_BAD_TYPE);
      break;
  }
}

MMSSM_HANDLER(mmssm1_5SemRunSchedulerReq) {
  mmssm1_5SemRunScheduler();
  return nullptr;
}

MMSSM_HANDLER(mmssm1_6SemSendResult) {
  const auto* m = Body<t_mmsctr_send_result_ind>(pp_Object);
  if (m == nullptr) return nullptr;
  // A finished session must still be listed, since mmssm2_4SemClearSession reports an unknown id
  // as blocking. Any other event counts as a failure and is looked up first, so one for an id no
  // longer listed is passed over.
  if (m->v_EventId == MMSSM_EVENT_DONE) {
    mmssm2_4SemClearSession(m->v_MessageId);
  } else if (mmssm_Find(m->v_MessageId) != nullptr) {
    mmssm2_4SemClearSession(m->v_MessageId);
    mms18_46S2M_SendErr(gv_SlaveError);
  }
  // Has to follow the clearing: the ended session would otherwise still count as active and keep
  // the next one from starting.
  mmssm1_5SemRunScheduler();
  gv_IdleMMSPopUp = 0;
  gv_GeneralInformation = 62;
  return nullptr;
}

MMSSM_HANDLER(mmssm1_7SemRetrieveResult) {
  const auto* m = Body<t_mmsctr_send_result_ind>(pp_Object);
  if (m == nullptr) return nullptr;
  if (m->v_EventId == MMSSM_EVENT_DONE || mmssm_Find(m->v_MessageId) != nullptr)
    mmssm2_4SemClearSession(m->v_MessageId);
  mmssm1_5SemRunScheduler();
  mmssm_RetrieveResultToController(m->v_MessageId, m->v_EventId);
  gv_IdleMMSPopUp = 0;
  // A 1 already there is kept. Both 1 and 62 are among the values for which mmssm2_45IsToRetryFail
  // answers 0.
  if (gv_GeneralInformation != 1) gv_GeneralInformation = 62;
  return nullptr;
}

MMSSM_HANDLER(mmssm1_8SemCancelSession) {
  const auto* m = Body<t_mmssm_MessageIdReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // Frees the entry whatever its status and does not run the scheduler; the next waiting session
  // starts with a later run.
  mmssm2_4SemClearSession(m->v_MessageId);
  return nullptr;
}

// One tick serves only the first PENDING entry in list order: each path through the loop body
// returns after it, so later pending sessions count no ticks until that one has changed status or
// been freed.
MMSSM_HANDLER(mmssm2_43IsRetrySession) {
  for (t_MmsSmSessionList& e : gv_MmsSmSessionList) {
    if (e.v_MessageId == MMSSM_FREE_ID || e.v_MmsSmStatusType != MMSSM_STATUS_PENDING) continue;
    ++e.v_LingerTimerCnt;
    // Gives up after four retries, and keeps the index into gv_MmsRetryTime below within 0 to 3.
    if (e.v_RetryCnt >= MMSSM_NB_RETRIES) {
      mmssm2_4SemClearSession(e.v_MessageId);
      return nullptr;
    }
    if (e.v_LingerTimerCnt >= gv_MmsRetryTime[e.v_RetryCnt]) {
      // The browser or a file transfer over the serial link holds the
      // data path: one more tick.
      if (gv_BrowserActivated != 0 || gv_atp_FileUpDownCheck != 0) {
        // Takes back this tick's step: with a limit of 3 the count goes from 2 to 3 and back to 2,
        // so the next tick reaches the limit again.
        --e.v_LingerTimerCnt;
        return nullptr;
      }
      e.v_MmsSmStatusType = MMSSM_STATUS_WAITING;
      ++e.v_RetryCnt;
      e.v_LingerTimerCnt = 0;
      // AgeAll below raises this to 1 and the others by one, so the retried session queues behind
      // those already waiting. Without that call it would stay at 0 and never be picked.
      e.v_Age = 0;
      if (e.v_MmsSmTrasmissionType != MMSSM_TR_SEND) {
        mms3_12SetRetrievingList(e.v_MessageId, 2);
        mms3_95ControlIcon();
      }
      AgeAll();
      mmssm1_5SemRunScheduler();
    }
    return nullptr;
  }
  return nullptr;
}
