// The session scheduler in task 29 under the kernel, with recorders in the
// places of the MMI (51) and the controller (77): adds, the one-at-a-time
// run, results, cancels, retries, refusals of repeated or excess adds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "din3gd.h"
#include "mms.h"
#include "mmssm.h"
#include "rtkmsgtest.h"

namespace {
// Runs the real scheduler task under the test kernel and checks it from outside, through the
// messages it sends, its session list and its defence reports. The fixture starts the kernel and
// puts Record in place of the MMI and the controller. Each test then sends requests with helpers
// that run the kernel before returning, so checks can follow at once. A test must call Init before
// its adds count, because the scheduler starts in a state that accepts only the list init request.
std::vector<u16> g_SendErrs;
std::vector<u32> g_Reserved;
}  // namespace

// Takes the place of the master's error entry; a failed send is expected to deliver the value of
// gv_SlaveError here.
void mms18_46S2M_SendErr(u16 vp_Error) { g_SendErrs.push_back(vp_Error); }
void mmsnet3_25UtilSetCancelID(u32 vp_MessageId, void*, u8) { g_Reserved.push_back(vp_MessageId); }
// This rig has no file system: the MMS memory is never full.
u8 mms3_75IsMemoryFull() { return 0; }

namespace {

// A received message, copied with its header in front, so a body starts at
// bytes[sizeof(t_MsgHeader)] and a type given to As must begin with the header too.
struct Msg {
  t_OperationType op;
  u8 from, to;
  std::vector<u8> bytes;
  template <typename T>
  T As() const {
    // Starting from zero and copying no more than was received means a message shorter than T
    // reads as zeros at its end.
    T t{};
    std::memcpy(&t, bytes.data(), std::min(sizeof t, bytes.size()));
    return t;
  }
};
std::vector<Msg> g_Got;

// Serves both recorded processes, so g_Got holds their messages in one common order of arrival.
// The bytes are copied because the tests read them after this handler has returned.
const t_OperationDescriptor* Record(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Got.push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Transmitter), rtk_IdentityProcess(m->s_Receiver),
                   std::vector<u8>(b, b + m->v_Length)});
  return nullptr;
}

// Code and level must match in the same report; the same code at another level does not count.
bool HasGd(u32 code, u8 level) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Code == code && din3_GdReport(i).v_Level == level) return true;
  return false;
}
bool AnyBlocking() {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Level == DIN_GD_BLOCKING) return true;
  return false;
}

// Fixture with a fresh kernel for each test. Its helpers speak to the scheduler as the MMI or the
// controller would, and its queries read g_Got or the session list directly.
class Scheduler : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rtkmsgtest::StartKernel());
    g_Got.clear();
    g_SendErrs.clear();
    g_Reserved.clear();
    gv_MmsMsgStatus = 0;
    gv_SlaveError = 0;
    gv_MmsDuplicatedNotiCount = 0;
    // Both neighbours must be recorders before the scheduler task runs, so that none of its
    // messages to them is missed.
    for (u8 p : {PROCESS_MMI, PROCESS_MMS}) rtktest_HostFunction(p, Record);
    for (u8 t : {15, 27})
      ASSERT_EQ(rtktest_SpawnTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); }),
                RTK_OK);
    // The scheduler starts in its Init table, and the task calls mmssm_0InitInstance before it
    // enters its message loop.
    rtktest_HostProcess(PROCESS_MMSSM, ar_mmssm_Init);
    ASSERT_EQ(rtktest_SpawnTask(29, 85, [] {
                mmssm_0InitInstance();
                Rtk05_1RunProcess(rtktest_TaskDescriptor(29));
              }),
              RTK_OK);
    // Let the tasks start first, then clear the reports, so that HasGd and AnyBlocking see only
    // what the test itself causes.
    rtktest_RunFor(1'000'000);
    din3_GdClearReports();
  }

  template <typename T>
  static void Send(t_OperationType vp_Op, const T& rp_Body, u8 vp_From = PROCESS_MMI) {
    // Sending alone only queues the message; running the kernel afterwards lets the scheduler
    // handle it and its replies reach Record.
    rtk_SendMsg(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_MMSSM), vp_Op, rp_Body);
    rtktest_RunFor(10'000'000);
  }
  static void Init() {
    // Uses the real sender rather than Send, then proves through the kernel that the state table
    // has changed to Idle.
    mmssm2_40SemSendListInitReq();
    rtktest_RunFor(10'000'000);
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_MMSSM, 0, &s);
    ASSERT_EQ(s, ar_mmssm_Idle);
  }
  static void AddSend(u32 id, u8 vp_From = PROCESS_MMI) {
    // The 9 is the MMI event type, which must come back unchanged in the start indication.
    Send(MAPI_MMSSM_ADD_SEND_SESSION_REQ, t_mmssm_AddSendReq{{}, id, MMSSM_TR_SEND, 9}, vp_From);
  }
  static void AddRetrieve(u32 id, u8 type = MMSSM_TR_RETRIEVE_AUTOMATIC) {
    // Event type 10 and message status 12 differ from the send's 9, so a mixed-up field shows in
    // the start indication.
    Send(MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ, t_mmssm_AddRetrieveReq{{}, id, type, 10, 12});
  }
  // Results of sends and of retrievals share one body layout; only the operation tells them apart.
  static void Result(t_OperationType op, u32 id, u16 event) {
    Send(op, t_mmsctr_send_result_ind{{}, id, event, 0}, PROCESS_MMS);
  }
  static void Cancel(u32 id) { Send(MAPI_MMSSM_CANCEL_SESSION_REQ, t_mmssm_MessageIdReq{{}, id}); }
  // Ids of the start indications to the MMI, in order.
  static std::vector<u32> Started() {
    // Sends and retrievals go into one list, which shows the order in which the scheduler started
    // them across both kinds.
    std::vector<u32> v;
    for (const Msg& m : g_Got) {
      if (m.op == MAPI_MMSSM_START_SEND_IND) v.push_back(m.As<t_mmssm_StartSendInd>().v_MessageId);
      if (m.op == MAPI_MMSSM_START_RETRIEVE_IND) v.push_back(m.As<t_mmssm_StartRetrieveInd>().v_MessageId);
    }
    return v;
  }
  static std::vector<Msg> Of(t_OperationType op) {
    std::vector<Msg> v;
    for (const Msg& m : g_Got)
      if (m.op == op) v.push_back(m);
    return v;
  }
  static u8 Listed() {
    u8 n = 0;
    // The comparison adds 1 for a slot in use and 0 for a free one.
    for (const t_MmsSmSessionList& e : gv_MmsSmSessionList) n += e.v_MessageId != MMSSM_FREE_ID;
    return n;
  }
};

TEST_F(Scheduler, NothingBeforeListInitThenSendsRunOneAtATimeInOrder) {
  // Sent in the Init state, where the default row drops it; the same id is accepted after Init.
  AddSend(0xA);
  EXPECT_EQ(Listed(), 0u);
  Init();
  AddSend(0xA);
  AddSend(0xB);
  AddSend(0xC);
  EXPECT_EQ(Started(), std::vector<u32>{0xA});
  // Each add ages the sessions already listed: 0xA enters at 1 and becomes 3 after 0xB and 0xC,
  // while 0xC is still at 1.
  EXPECT_EQ(mmssm2_51RetunValuebyID(0xA, MMSSM_AGE), 3);
  EXPECT_EQ(mmssm2_51RetunValuebyID(0xC, MMSSM_AGE), 1);
  EXPECT_EQ(mmssm2_20SemGetNumSessionActivate(), 1u);
  const auto ind = Of(MAPI_MMSSM_START_SEND_IND)[0].As<t_mmssm_StartSendInd>();
  EXPECT_EQ(ind.v_MMIEventType, 9u);
  // Only the started session is reserved; 0xB and 0xC are still waiting.
  EXPECT_EQ(g_Reserved, std::vector<u32>{0xA});
  // A result removes the finished session and lets the next oldest start, without a separate run
  // request.
  Result(MMSCTR_SEND_RESULT_IND, 0xA, MMSSM_EVENT_DONE);
  EXPECT_EQ(Started(), (std::vector<u32>{0xA, 0xB}));
  Result(MMSCTR_SEND_RESULT_IND, 0xB, MMSSM_EVENT_DONE);
  Result(MMSCTR_SEND_RESULT_IND, 0xC, MMSSM_EVENT_DONE);
  EXPECT_EQ(Started(), (std::vector<u32>{0xA, 0xB, 0xC}));
  EXPECT_EQ(Listed(), 0u);
  EXPECT_EQ(mmssm2_20SemGetNumSessionActivate(), 0u);
  EXPECT_TRUE(g_SendErrs.empty());
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(Scheduler, FailedSendTellsTheMasterAndRetrievalEndGoesToTheController) {
  Init();
  // Set before the failure, since the scheduler passes this value on to the master when the send
  // fails.
  gv_SlaveError = 0x21;
  AddSend(1);
  AddRetrieve(2);
  EXPECT_EQ(Started(), std::vector<u32>{1});
  Result(MMSCTR_SEND_RESULT_IND, 1, MMSSM_EVENT_ERROR);
  EXPECT_EQ(g_SendErrs, std::vector<u16>{0x21});
  EXPECT_EQ(mmssm2_14CheckSessionListWithMessageId(1), 0u);
  EXPECT_EQ(gv_GeneralInformation, 62u);
  ASSERT_EQ(Started(), (std::vector<u32>{1, 2}));
  const auto ind = Of(MAPI_MMSSM_START_RETRIEVE_IND)[0].As<t_mmssm_StartRetrieveInd>();
  EXPECT_EQ(ind.v_MMIEventType, 10u);
  EXPECT_EQ(ind.v_MmsMessageStatus, 12u);
  EXPECT_EQ(mmssm2_13IsRetrievingStatusByID(2), 1u);
  // The failed send left 62 here. Putting in 1 shows that a failed retrieval does not overwrite
  // it.
  gv_GeneralInformation = 1;
  Result(MMSCTR_RETRIEVE_RESULT_IND, 2, MMSSM_EVENT_ERROR);
  EXPECT_EQ(gv_GeneralInformation, 1u);  // "retrieved" stays
  // This is the request built by mmssm_RetrieveResultToController; its first body octet is
  // v_MsgProcess, 55.
  const auto mm = Of(0x7F00);
  ASSERT_EQ(mm.size(), 1u);
  EXPECT_EQ(mm[0].to, PROCESS_MMS);
  EXPECT_EQ(mm[0].bytes[sizeof(t_MsgHeader)], 55u);
  EXPECT_EQ(Listed(), 0u);
  // A failure of a session no longer listed tells nobody.
  Result(MMSCTR_SEND_RESULT_IND, 9, MMSSM_EVENT_ERROR);
  // Still the one error from session 1.
  EXPECT_EQ(g_SendErrs.size(), 1u);
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(Scheduler, DuplicateRetrievalsAndRepeatedAddsChangeNothing) {
  Init();
  AddRetrieve(5);
  AddRetrieve(6);
  ASSERT_EQ(Started(), std::vector<u32>{5});
  // Already retrieving, then already waiting: counted, nothing starts.
  AddRetrieve(5);
  AddRetrieve(6);
  // One for id 5, which is active, and one for id 6, which waits. Neither gets an error reply,
  // unlike the refusals below.
  EXPECT_EQ(gv_MmsDuplicatedNotiCount, 2u);
  EXPECT_TRUE(HasGd(MMSSM_GD_DUP_RETRIEVE, DIN_GD_NON_BLOCKING));
  EXPECT_EQ(Started(), std::vector<u32>{5});
  EXPECT_TRUE(Of(mmssm_Err(MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ)).empty());
  // A send listed again, a retrieval of a message whose send failed, a
  // send id of the free mark and a bad type: refused to the sender, list
  // unchanged.
  AddSend(7);
  // Forces the failed status by hand, so that the later AddRetrieve(7) meets a listed id whose
  // send has failed.
  ASSERT_TRUE(mmssm2_1SetSessionListStatus(7, 255, 255, MMSSM_STATUS_SENDING_FAIL, 255, 255, 0));
  t_MmsSmSessionList before[MMSSM_NB_SESSIONS];
  std::memcpy(before, gv_MmsSmSessionList, sizeof before);
  AddSend(7, PROCESS_MMI);
  AddSend(5);
  AddRetrieve(7);
  AddSend(MMSSM_FREE_ID);
  AddRetrieve(8, MMSSM_TR_SEND);
  EXPECT_EQ(std::memcmp(before, gv_MmsSmSessionList, sizeof before), 0);
  // The refused sends are 7 again, 5, which is listed as a retrieval, and the free mark.
  EXPECT_EQ(Of(mmssm_Err(MAPI_MMSSM_ADD_SEND_SESSION_REQ)).size(), 3u);
  const auto err = Of(mmssm_Err(MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ));
  // The refused retrievals are 7 and 8, in that order, so err[0] carries 7.
  ASSERT_EQ(err.size(), 2u);
  EXPECT_EQ(err[0].As<t_mmssm_MessageIdReq>().v_MessageId, 7u);
  EXPECT_EQ(err[0].to, PROCESS_MMI);
  EXPECT_EQ(gv_MmsSmSessionListBack.v_MessageId, 7u);
  EXPECT_TRUE(HasGd(MMSSM_GD_DUP_SEND, DIN_GD_NON_BLOCKING));
  EXPECT_EQ(gv_MmsDuplicatedNotiCount, 2u);
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(Scheduler, AFullListRefusesTheNextAdd) {
  Init();
  // No result is ever sent, so id 100 stays active and the others fill the remaining slots.
  for (u32 id = 100; id < 100 + MMSSM_NB_SESSIONS; ++id) AddSend(id);
  EXPECT_EQ(Listed(), MMSSM_NB_SESSIONS);
  EXPECT_EQ(mmssm2_5SemCheckEmptySession(), 0u);
  AddSend(500);
  AddRetrieve(501);
  EXPECT_EQ(Listed(), MMSSM_NB_SESSIONS);
  EXPECT_EQ(mmssm2_14CheckSessionListWithMessageId(500), 0u);
  EXPECT_EQ(Of(mmssm_Err(MAPI_MMSSM_ADD_SEND_SESSION_REQ)).size(), 1u);
  EXPECT_EQ(Of(mmssm_Err(MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ)).size(), 1u);
  EXPECT_TRUE(HasGd(MMSSM_GD_SET_FULL, DIN_GD_NON_BLOCKING));
  EXPECT_FALSE(AnyBlocking());
  EXPECT_EQ(Started(), std::vector<u32>{100});
}

TEST_F(Scheduler, BusyViewerHoldsStartsAndCancelsRemoveWaitingSessions) {
  Init();
  // This bit holds back new starts, yet adds are still listed.
  gv_MmsMsgStatus = 0x04;
  AddSend(1);
  AddSend(2);
  AddSend(3);
  EXPECT_TRUE(Started().empty());
  gv_MmsMsgStatus = 0x01;  // other bits do not hold
  Cancel(1);
  // Changing the variable sends the scheduler nothing, so a run request is needed. Session 1 is
  // already cancelled, which leaves 2 as the oldest.
  Send(MAPI_MMSSM_RUN_SCHEDULER_REQ, t_MsgHeader{});
  EXPECT_EQ(Started(), std::vector<u32>{2});
  Cancel(3);
  // With 3 cancelled, the end of 2 finds nobody to start, which is reported as non-blocking.
  Result(MMSCTR_SEND_RESULT_IND, 2, MMSSM_EVENT_DONE);
  EXPECT_EQ(Started(), std::vector<u32>{2});
  EXPECT_TRUE(HasGd(MMSSM_GD_NO_CANDIDATE, DIN_GD_NON_BLOCKING));
  EXPECT_EQ(Listed(), 0u);
  EXPECT_FALSE(AnyBlocking());
  // An unknown id is an internal fault.
  Cancel(77);
  // This comes after the AnyBlocking check because the report is a blocking one.
  EXPECT_TRUE(HasGd(MMSSM_GD_CLEAR_UNKNOWN, DIN_GD_BLOCKING));
}

TEST_F(Scheduler, AnOldSessionKeepsItsTurnThroughManyAdds) {
  Init();
  // Holds starts so that session 1 keeps waiting and ageing.
  gv_MmsMsgStatus = 0x02;
  AddSend(1);
  for (u32 i = 0; i < 300; ++i) {
    // Each add is cancelled at once, so the list never fills while session 1 gets older.
    AddSend(1000 + i);
    Cancel(1000 + i);
  }
  AddSend(2);
  gv_MmsMsgStatus = 0;
  Send(MAPI_MMSSM_RUN_SCHEDULER_REQ, t_MsgHeader{});
  EXPECT_EQ(Started(), std::vector<u32>{1});
  // Plain counting would give 1 + 300 + 1 = 302, more than an octet holds; the age stops at 255
  // instead of wrapping to 46.
  EXPECT_EQ(mmssm2_51RetunValuebyID(1, MMSSM_AGE), 255);
}

TEST_F(Scheduler, PendingSessionsWaitTheirRetryTicks) {
  Init();
  // Keeps the session from starting when it returns to waiting, so the test alone sets its status.
  gv_MmsMsgStatus = 0x02;
  AddRetrieve(4);
  struct Case {
    u8 retries;
    u8 ticks;  // ticks until waiting again
  };
  // The ticks are the entries of gv_MmsRetryTime, indexed by the retries already made.
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 5}, Case{3, 10}}) {
    SCOPED_TRACE(c.retries);
    ASSERT_TRUE(mmssm2_1SetSessionListStatus(4, 255, 255, MMSSM_STATUS_PENDING, 255, 255, 0));
    ASSERT_EQ(mmssm2_51RetunValuebyID(4, MMSSM_RETRY_CNT), c.retries);
    EXPECT_EQ(mmssm2_48GetNumPending(2), 1u);
    EXPECT_EQ(mmssm2_48GetNumPending(1), 0u);
    // Sends one tick fewer than needed: for 5 ticks, four go out here with the session still
    // pending, and the fifth below releases it.
    for (u8 t = 1; t < c.ticks; ++t) Send(MMSSM_RETRY_TIMER, t_MsgHeader{});
    EXPECT_EQ(mmssm2_51RetunValuebyID(4, MMSSM_STATUS_TYPE), MMSSM_STATUS_PENDING);
    Send(MMSSM_RETRY_TIMER, t_MsgHeader{});
    EXPECT_EQ(mmssm2_51RetunValuebyID(4, MMSSM_STATUS_TYPE), MMSSM_STATUS_WAITING);
    // The retry is counted on the return to waiting, and the age starts again at 1.
    EXPECT_EQ(mmssm2_51RetunValuebyID(4, MMSSM_RETRY_CNT), c.retries + 1);
    EXPECT_EQ(mmssm2_51RetunValuebyID(4, MMSSM_AGE), 1);
  }
  // After four retries the next tick removes it.
  ASSERT_TRUE(mmssm2_1SetSessionListStatus(4, 255, 255, MMSSM_STATUS_PENDING, 255, 255, 0));
  Send(MMSSM_RETRY_TIMER, t_MsgHeader{});
  EXPECT_EQ(mmssm2_14CheckSessionListWithMessageId(4), 0u);
}

TEST_F(Scheduler, QueriesAndBrokenMessages) {
  Init();
  AddSend(1);
  AddRetrieve(2, MMSSM_TR_RETRIEVE_MANUAL);
  // A value that is neither 0 nor 1, so the check below proves that the call wrote to it.
  u8 flag = 9;
  EXPECT_EQ(mmssm2_49CancelValue(2, 1, nullptr), 1u);
  EXPECT_EQ(mmssm2_49CancelValue(2, 0, &flag), 1u);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(mmssm2_49CancelValue(3, 0, &flag), 0u);
  // An unknown id gives -1, which no octet field can hold, so it cannot be mistaken for a stored
  // value.
  EXPECT_EQ(mmssm2_51RetunValuebyID(3, MMSSM_USED), -1);
  EXPECT_EQ(mmssm2_12IsSendingStatusByID(1), 1u);
  EXPECT_EQ(mmssm2_12IsSendingStatusByID(2), 1u);  // waiting counts for both kinds
  EXPECT_EQ(mmssm2_13IsRetrievingStatusByID(1), 0u);
  EXPECT_EQ(mmssm2_13IsRetrievingStatusByID(2), 1u);
  EXPECT_EQ(mmssm2_25SemGetNumAllSessions(), 2u);
  EXPECT_EQ(mmssm2_46StatusTypeConfirm(1, MMSSM_STATUS_SENDING), 1u);
  t_MmsSmSessionList e{};
  EXPECT_EQ(mmssm2_10GetSendingSessionListStatus(&e), 1u);
  EXPECT_EQ(e.v_MessageId, 1u);
  // Session 2 is still waiting, and this lookup finds only a retrieval that has started, unlike
  // mmssm2_13IsRetrievingStatusByID above.
  EXPECT_EQ(mmssm2_11GetRetrievingSessionListStatus(&e), 0u);
  EXPECT_EQ(mmssm2_50CheckNumAutoReRetry(MMSSM_FREE_ID), 0u);
  // Messages shorter than their bodies are dropped with a report.
  Send(MAPI_MMSSM_ADD_SEND_SESSION_REQ, t_MsgHeader{});
  Send(MMSCTR_SEND_RESULT_IND, t_MsgHeader{}, PROCESS_MMS);
  // The report code carries the low octet of the operation, which tells which message was short.
  EXPECT_TRUE(HasGd(MMSSM_GD_SHORT | (MAPI_MMSSM_ADD_SEND_SESSION_REQ & 0xFF), DIN_GD_NON_BLOCKING));
  // The short result has not removed session 1 either.
  EXPECT_EQ(Listed(), 2u);
  EXPECT_FALSE(AnyBlocking());
}

}  // namespace
