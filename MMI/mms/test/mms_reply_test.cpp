// The MMS completions and the MMS module's side of them: the controller's
// completion handlers, the module's processing of controller, device layer
// and scheduler messages, its hooks and conditions, the index backup and
// the melody header, with recorders in the places of the MMI, the
// controller and the scheduler and the flash file system for the files.
#include <cstring>

#include "evmgr.h"
#include "look.h"
#include "mmsalert.h"
#include "mmsbox.h"
#include "mmsdaltest.h"
#include "mmsdual.h"
#include "mmsedit.h"
#include "mmshook.h"
#include "mmssm.h"
#include "mmsvalid.h"
#include "spvdiri.h"

using namespace mmsdaltest;

namespace {

// Tests put the value they want in the top byte, for example 128 << 24. SetUp returns it to 0.
u32 g_ReadArgument;  // the header argument the controller's stand-in writes
// SetUp does not clear it, so a test that relies on its fields fills it first.
MM_S_MESSAGE_HEADER g_Stored;  // the header a retrieve-header request gets

// The controller's place: records, and answers a header-field request by
// writing the argument as the controller does.
const t_OperationDescriptor* FakeController(t_RtkObject* pp_Object) {
  // Objects other than messages get no answer and are only recorded.
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
    if (m->v_OperationType == MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ)
      *reinterpret_cast<const t_mmsctr_GetHeaderFieldReq*>(m)->p_Argument = g_ReadArgument;
    // The requester receives the address of the shared record, not a copy, so later changes to
    // g_Stored show through its pointer.
    if (m->v_OperationType == MAPI_MMSCTR_MM_RETRIEVE_MESSAGE_HEADER_REQ)
      *reinterpret_cast<const t_mmsctr_RetrieveHeaderReq*>(m)->pp_MessageHeader = &g_Stored;
  }
  // Answered or not, every object is recorded, so the tests see the requests in the order they
  // arrived.
  return Record(pp_Object);
}

// A test hands a message to the module through Process or Mmi, FakeController answers what the
// module asks of the controller, and the test then filters g_Got with To and Ops to see what was
// sent where.
class Reply : public MmsTask {
 protected:
  // The base set-up comes first, since the tasks are spawned on what it prepares. The recorded
  // messages and reports are cleared last, so a test starts with none from the initialisation.
  void SetUp() override {
    MmsTask::SetUp();
    rtktest_HostFunction(PROCESS_MMS, FakeController);
    // The tasks get 90 plus their number, so 105 and 117. The body captures t by value because it
    // can run after the loop has moved on.
    for (u8 t : {15, 27})
      ASSERT_EQ(rtktest_SpawnTask(t, static_cast<u8>(90 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); }),
                RTK_OK);
    mms0_0init();
    // Module globals outlive a test, so they are put back here and one test's out-of-memory mark
    // or message pointer cannot reach the next.
    gp_mms_Scheduler = &gs_mmssm_Link;
    gp_mms_Controller = nullptr;
    gp_mms18_MmiMessage = nullptr;
    gv_OutOfMemoryOccur = false;
    g_ReadArgument = 0;
    g_Got.clear();
    din3_GdClearReports();
  }
  // Runs the MMI task's work in a task less urgent than the controller's
  // place, as the MMI task is.
  static void Mmi(std::function<void()> fn) {
    // Callers pass functions that refer to their own locals, so the kernel must run the task to
    // its end before this returns.
    ASSERT_EQ(rtktest_SpawnTask(31, 100, std::move(fn)), RTK_OK);
    rtktest_RunFor(100'000'000);
  }
  // The length is set to the full layout because the module ignores a body that is shorter. The
  // body is taken by value, so a caller can change one message and process it again.
  template <typename T>
  static void Process(t_OperationType vp_Op, T body) {
    body.s_MsgHeader.v_OperationType = vp_Op;
    body.s_MsgHeader.v_Length = sizeof body;
    Mmi([&body] { mms3_51ProcessOperation(&body.s_MsgHeader); });
  }
  // Returns copies in arrival order, which stay valid after g_Got is cleared.
  static std::vector<Msg> To(u8 vp_Process) {
    std::vector<Msg> v;
    for (const Msg& m : g_Got)
      if (m.to == vp_Process) v.push_back(m);
    return v;
  }
  // Comparing the result with a list checks order and number as well as the codes.
  static std::vector<t_OperationType> Ops(u8 vp_Process) {
    std::vector<t_OperationType> v;
    for (const Msg& m : To(vp_Process)) v.push_back(m.op);
    return v;
  }
  // The background record of a running transaction.
  static t_MMIEventStruct* Running(u32 vp_Id, t_MMIEventType vp_Type) {
    t_MMIEventStruct& r = ga_MmsSendingRetrievingMMIEventHandle[0];
    r = {};
    r.v_MessageId = vp_Id;
    r.v_MMIEventType = vp_Type;
    return &r;
  }
};

// Not 0, which the lists take as a reset, and not all ones, which marks a free entry.
constexpr u32 k_Id = 0x1234;
constexpr t_OperationType k_GeneralInfo = MAPI_MMSCTR_GENERAL_INFORMATION_IND;

// ---- Completion handlers --------------------------------------------------------------------------

TEST_F(Reply, TransactionCompletionsGiveTheReplyTheResultAndTheUserInformation) {
  struct Case {
    const char* name;
    t_MMIEventType type;
    V3_EVENT_ID event;
    u32 status;
    u8 receiving;  // the message's receiving state before
    t_OperationType reply;
    u16 replyEvent;
    t_OperationType result;  // 0: none
    u16 resultEvent;
    int information;  // -1: none
  };
  // Reply and result can differ in what they tell. In "only the ack failed" the message itself has
  // arrived, so both events are the successful 0x4C01 and no information is sent, yet the
  // scheduler's result still carries status 904. A cancelled send, 506, reports the error event
  // but tells the user nothing.
  const Case cases[] = {
      {"sent", MMI_TM_SEND_MSG, V3_EBNX_NetworkOpDone, 0, 0, 0x4D09, 0x4C01, MMSCTR_SEND_RESULT_IND, 0x4C01, -1},
      {"send failed", MMI_TM_SEND_MSG, V3_EBNX_OpError, 500, 0, 0x4D09, 0x7C02, MMSCTR_SEND_RESULT_IND, 0x7C02, 21},
      {"send cancelled", MMI_TM_SEND_MSG, V3_EBNX_OpError, 506, 0, 0x4D09, 0x7C02, MMSCTR_SEND_RESULT_IND, 0x7C02, -1},
      {"retrieved", MMI_TM_GET_MSG, V3_EBNX_NetworkOpDone, 0, 0, 0x4D01, 0x4C01, MMSCTR_RETRIEVE_RESULT_IND, 0x4C01, -1},
      {"retrieval failed", MMI_TM_GET_MSG, V3_EBNX_OpError, 904, MMS_RETRIEVING_DEFERRED, 0x4D01, 0x7C02,
       MMSCTR_RETRIEVE_RESULT_IND, 0x7C02, 25},
      {"only the ack failed", MMI_TM_GET_MSG, V3_EBNX_OpError, 904, MMS_ACK_IND, 0x4D01, 0x4C01,
       MMSCTR_RETRIEVE_RESULT_IND, 0x4C01, -1},
      {"acknowledged", MMI_TM_PROCESS_ACK, V3_EBNX_NetworkOpDone, 0, 0, 0x4D29, 0x4C01, MMSCTR_RETRIEVE_RESULT_IND,
       0x4C01, -1},
      {"ack answer failed", MMI_TM_PROCESS_ACK, V3_EBNX_OpError, 907, MMS_NOTI_RESP_IND_IMMEDIATE, 0x4D29, 0x4C01,
       MMSCTR_RETRIEVE_RESULT_IND, 0x4C01, -1},
      {"ack failed", MMI_TM_PROCESS_ACK, V3_EBNX_OpError, 907, MMS_NOTI_RESP_IND_DEFERRED, 0x4D29, 0x7C02,
       MMSCTR_RETRIEVE_RESULT_IND, 0x7C02, 30},
      {"forwarded", MMI_TM_FWD_MSG, V3_EBNX_NetworkOpDone, 0, 0, 0x4D11, 0x4C01, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Got.clear();
    // The rows share one id, so the receiving state left by the row before is dropped before this
    // row's state is set.
    mms3_98SetReceivingMmsStatus(k_Id, MMS_IDLE);
    if (c.receiving != 0) mms3_98SetReceivingMmsStatus(k_Id, c.receiving);
    // Set in every row, so that a send row can show its completion bringing the state back to
    // idle.
    mms3_112SetSendingMmsStatus(k_Id, MMS_SENDING);
    t_MMIEventStruct* r = Running(k_Id, c.type);
    // The handler is given only the embedded event handle, yet it answers with the record's
    // message id and frees the record, so the handle must be the one inside the table entry.
    mmsctr8_63TM_EventHandler(c.event, 0, c.status, &r->s_EventHandle);
    rtktest_RunFor(10'000'000);

    const std::vector<Msg> mmi = To(PROCESS_MMI);
    std::vector<Msg> replies, info;
    // Information is split from the replies, so the test does not depend on which of the two is
    // sent first.
    for (const Msg& m : mmi) (m.op == k_GeneralInfo ? info : replies).push_back(m);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].op, c.reply);
    const auto tm = replies[0].As<t_mmsctr_TmEventCnf>();
    EXPECT_EQ(tm.v_EventId, c.replyEvent);
    // The reply has status 0 even in the failed rows; the failure shows in its event, and the
    // status itself travels in the information and the result.
    EXPECT_EQ(tm.v_EStatus, 0);
    // A forward's reply carries no message id.
    EXPECT_EQ(tm.v_MessageId, c.type == MMI_TM_FWD_MSG ? 0u : k_Id);
    if (c.information < 0) {
      EXPECT_TRUE(info.empty());
    } else {
      ASSERT_EQ(info.size(), 1u);
      const auto gi = info[0].As<t_mms_general_information_ind>();
      EXPECT_EQ(gi.v_GeneralInformationType, c.information);
      EXPECT_EQ(gi.v_EStatus, c.status);
      EXPECT_EQ(gi.v_MessageId, k_Id);
      EXPECT_EQ(info[0].from, PROCESS_MMS);
    }
    const std::vector<Msg> sm = To(PROCESS_MMSSM);
    if (c.result == 0) {
      // A forward ends here, so its row does not check the record or the states.
      EXPECT_TRUE(sm.empty());
      continue;
    }
    ASSERT_EQ(sm.size(), 1u);
    EXPECT_EQ(sm[0].op, c.result);
    // The same layout is used to read send and retrieve results, so both must keep these three
    // fields in the same places.
    const auto res = sm[0].As<t_mmsctr_send_result_ind>();
    EXPECT_EQ(res.v_MessageId, k_Id);
    EXPECT_EQ(res.v_EventId, c.resultEvent);
    EXPECT_EQ(res.v_EStatus, c.status);
    EXPECT_EQ(r->v_MessageId, 0xFFFFFFFFu) << "the transaction's record is free again";
    if (c.type == MMI_TM_SEND_MSG) {
      EXPECT_EQ(mms3_113GetSendingMmsStatus(k_Id), MMS_IDLE);
    }
    if (c.receiving == MMS_ACK_IND) {
      // The retrieval ends its receiving state even though only the acknowledgement was
      // outstanding.
      EXPECT_EQ(mms3_100GetReceivingMmsStatus(k_Id), MMS_IDLE);
    }
  }
}

TEST_F(Reply, CompletionsWithoutAReplyAndTheOutOfMemoryMark) {
  t_MMIEventStruct* r = Running(k_Id, MMI_TM_FWD_MSG);
  // A forward that succeeds is answered in the test above; one that fails sends nothing.
  mmsctr8_63TM_EventHandler(V3_EBNX_OpError, 0, 1, &r->s_EventHandle);
  t_MMIEventStruct store{};
  store.v_MMIEventType = MMI_OM_STORE_OBJECT;
  mmsctr8_50MMIEventHandler(V3_EBNX_FileOpDone, 0, 0, &store.s_EventHandle);
  // These three requests are answered when they succeed but stay silent on status 43. As SetUp
  // clears the mark, it is one of the completions here that raises it.
  for (t_MMIEventType t : {MMI_MM_CREATE_MSG, MMI_MM_STORE_MSG_HDR, MMI_MM_DELETE_MSG}) {
    store.v_MMIEventType = t;
    mmsctr8_50MMIEventHandler(V3_EBNX_OpError, 0, 43, &store.s_EventHandle);
  }
  rtktest_RunFor(10'000'000);
  // The first message is read only when the expectation fails, and then the list has one.
  EXPECT_TRUE(g_Got.empty()) << std::hex << g_Got.front().op;
  EXPECT_TRUE(gv_OutOfMemoryOccur);
}

// The request type picks the reply, and the event, event type and parameter are passed through to
// it.
TEST_F(Reply, EditorAndStoreCompletionsByRequest) {
  struct Case {
    t_MMIEventType type;
    V3_EVENT_ID event;
    t_OperationType reply;
  };
  // Creating and editing share reply 0x7EA9. Opening, playing and committing use the same code for
  // success and failure, so the receiver has to look at v_EventId to tell them apart.
  const Case cases[] = {
      {MMI_EV_OPEN_MSG, V3_EBNX_FileOpDone, 0x7E89},  {MMI_EV_PLAY_MSG, V3_EBNX_FileOpDone, 0x7E81},
      {MMI_MM_CREATE_MSG, V3_EBNX_FileOpDone, 0x7EA9}, {MMI_MM_EDIT_MSG, V3_EBNX_FileOpDone, 0x7EA9},
      {MMI_MM_STORE_MSG_HDR, V3_EBNX_FileOpDone, 0x7EB1}, {MMI_MM_COMMIT_UPDATE_MSG, V3_EBNX_FileOpDone, 0x7ED1},
      {MMI_MM_DELETE_MSG, V3_EBNX_FileOpDone, 0x7EC1}, {MMI_EV_OPEN_MSG, V3_EBNX_OpError, 0x7E89},
      {MMI_EV_PLAY_MSG, V3_EBNX_OpError, 0x7E81},     {MMI_MM_COMMIT_UPDATE_MSG, V3_EBNX_OpError, 0x7ED1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.type} << " " << std::hex << c.event);
    g_Got.clear();
    t_MMIEventStruct e{};
    e.v_MMIEventType = c.type;
    // 3 and 0x99 are told apart in the reply: 3 returns as the event type, 0x99 as the parameter,
    // and the status stays 0.
    mmsctr8_50MMIEventHandler(c.event, 3, 0x99, &e.s_EventHandle);
    rtktest_RunFor(10'000'000);
    ASSERT_EQ(Ops(PROCESS_MMI), std::vector<t_OperationType>{c.reply});
    const auto r = g_Got[0].As<t_mmsctr_EventCnf>();
    EXPECT_EQ(r.v_EventId, c.event);
    EXPECT_EQ(r.v_EventType, 3);
    EXPECT_EQ(r.v_MessageParam, 0x99u);
    EXPECT_EQ(r.v_EStatus, 0);
  }
}

// ---- User information ----------------------------------------------------------------------------

TEST(GeneralInformation, StatusesMapToTheirInformation) {
  struct Case {
    u16 from, to;
    u8 information;
  };
  // Each row is an inclusive range, so {901, 903, 24} asks for 901, 902 and 903. The mapping knows
  // no exceptions: 506 gives 22 here, and it is the completion handler that keeps a cancelled send
  // quiet.
  const Case cases[] = {
      {0, 0, 0},       {43, 43, 4},     {52, 52, 4},     {1, 1, 8},       {29, 29, 8},     {46, 46, 8},
      {54, 54, 8},     {24, 24, 9},     {500, 500, 21},  {506, 506, 22},  {507, 507, 40},  {514, 514, 47},
      {900, 900, 23},  {901, 903, 24},  {904, 904, 25},  {909, 909, 25},  {905, 905, 27},  {910, 910, 27},
      {906, 906, 28},  {907, 907, 30},  {908, 908, 31},  {911, 911, 32},  {1001, 1018, 48}, {1019, 1033, 60},
      {1034, 1034, 33}, {4, 4, 20},     {6, 19, 20},     {31, 37, 20},    {700, 733, 20},  {1035, 1035, 20},
      {2, 3, 60},      {20, 23, 60},    {515, 529, 60},  {912, 916, 60},  {1000, 1000, 60}, {1036, 1100, 60},
  };
  for (const Case& c : cases)
    for (u32 s = c.from; s <= c.to; ++s) EXPECT_EQ(mms3_118GetMmsGeneralInformation(static_cast<u16>(s)), c.information) << s;
}

// ---- Reply processing ----------------------------------------------------------------------------

TEST_F(Reply, ARetrievalEndsInTheSynthesisedReplyOrTheUserInformation) {
  struct Case {
    const char* name;
    u16 status;
    V3_EVENT_ID event;
    t_OperationType synthesised;  // 0: none
    int information;
  };
  // The status is looked at before the event: 904 with a successful event still gives information
  // 25. Status 916, a duplicate, ends without a message, although the mapping alone would give 60.
  const Case cases[] = {
      {"retrieved", 0, V3_EBNX_NetworkOpDone, MAPI_MMSCTR_GET_MESSAGE_CNF, -1},
      {"failed", 0, V3_EBNX_OpError, MAPI_MMSCTR_GET_MESSAGE_ERR, -1},
      {"duplicate", 916, V3_EBNX_NetworkOpDone, 0, -1},
      {"network", 904, V3_EBNX_NetworkOpDone, 0, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Got.clear();
    // Starts at 1 so that a count taken down, or left for later, can be seen.
    gv_SendingRetrievingCount = 1;
    mms3_12SetRetrievingList(k_Id, 2);
    mms3_98SetReceivingMmsStatus(k_Id, MMS_RETRIEVING_IMMEDIATE);
    t_mmsctr_TmEventCnf m{};
    m.v_EventId = c.event;
    m.v_EStatus = static_cast<V3_ESTATUS>(c.status);
    m.v_MessageId = k_Id;
    // mmsctr_Cnf turns the request's operation code into that of its confirmation.
    Process(mmsctr_Cnf(MAPI_MMSCTR_TM_GET_MESSAGE_REQ), m);
    std::vector<t_OperationType> want;
    if (c.synthesised != 0) want.push_back(c.synthesised);
    if (c.information >= 0) want.push_back(k_GeneralInfo);
    ASSERT_EQ(Ops(PROCESS_MMI), want);
    if (c.synthesised != 0) {
      const auto s = g_Got[0].As<t_mms_edit_send_cnf>();
      EXPECT_EQ(s.v_MessageId, k_Id);
      EXPECT_EQ(s.v_EStatus, 0);
      // The module's own reply bears the controller's process as its sender, as a real controller
      // reply would.
      EXPECT_EQ(g_Got[0].from, PROCESS_MMS);
      EXPECT_EQ(gv_SendingRetrievingCount, 1u) << "counted down by the synthesised reply";
    } else {
      EXPECT_EQ(gv_SendingRetrievingCount, 0u);
      // Both lists must let go of the id, or the message would still pass for one being retrieved.
      EXPECT_FALSE(mms3_130CheckRetrievingListWithMessageId(k_Id));
      EXPECT_FALSE(mms3_129CheckReceivingListWithMessageId(k_Id));
    }
  }
}

TEST_F(Reply, ASendEndsInTheSynthesisedReplyOrTheUserInformation) {
  gv_SendingRetrievingCount = 1;
  mms3_112SetSendingMmsStatus(k_Id, MMS_SENDING);
  t_mmsctr_TmEventCnf m{};
  m.v_EventId = V3_EBNX_OpError;
  // 1005 lies in the 1001 to 1018 range of the mapping, so the send ends with information instead
  // of a reply.
  m.v_EStatus = static_cast<V3_ESTATUS>(1005);
  m.v_MessageId = k_Id;
  Process(mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ), m);
  ASSERT_EQ(Ops(PROCESS_MMI), std::vector<t_OperationType>{k_GeneralInfo});
  EXPECT_EQ(g_Got[0].As<t_mms_general_information_ind>().v_GeneralInformationType, MMI_HTTP_SERVICE_FAIL);
  EXPECT_EQ(mms3_113GetSendingMmsStatus(k_Id), MMS_IDLE);
  EXPECT_EQ(gv_SendingRetrievingCount, 0u);

  // With no error status the event alone chooses between the confirmation and the error.
  for (V3_EVENT_ID e : {V3_EBNX_NetworkOpDone, V3_EBNX_OpError}) {
    g_Got.clear();
    m.v_EventId = e;
    m.v_EStatus = V3_ENoError;
    Process(mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ), m);
    EXPECT_EQ(Ops(PROCESS_MMI), std::vector<t_OperationType>{e == V3_EBNX_NetworkOpDone ? MAPI_MMSCTR_EDIT_SEND_CNF
                                                                                         : MAPI_MMSCTR_EDIT_SEND_ERR});
  }
}

TEST_F(Reply, ACompletedRetrievalIsMarkedUnreadOnlyWhenItsReadFlagAsks) {
  // The flag is the top byte of the argument: 128 becomes 0x80000000. Both 1 and 128 ask for the
  // unread mark and raise the count from 3 to 4; 0 leaves it at 3.
  for (u32 flag : {0u, 1u, 128u}) {
    SCOPED_TRACE(flag);
    g_Got.clear();
    g_ReadArgument = flag << 24;
    gv_UnreadMessageNumber = 3;
    gv_SendingRetrievingCount = 1;
    // Cleared first, so the unread flag seen afterwards must come from this run. It is set for
    // flag 0 too, as three messages are unread already.
    gs_look.v_flag2 = 0;
    t_mms_edit_send_cnf m{};
    m.v_MessageId = k_Id;
    Process(MAPI_MMSCTR_GET_MESSAGE_CNF, m);
    EXPECT_EQ(gv_SendingRetrievingCount, 0u);
    EXPECT_EQ(gv_IdleMMSPopUp, 1u);
    EXPECT_NE(GetLookFlag2() & MMS_LOOK_FLAG_UNREAD, 0u) << "the look flags refreshed";
    if (flag == 0) {
      EXPECT_EQ(gv_UnreadMessageNumber, 3u);
      EXPECT_TRUE(Ops(PROCESS_MMI).empty());
      // Only the read of the flag reaches the controller; no header update is begun.
      EXPECT_EQ(Ops(PROCESS_MMS), std::vector<t_OperationType>{MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ});
      continue;
    }
    EXPECT_EQ(gv_UnreadMessageNumber, 4u);
    // The field is read first, and the write must lie between the begin and the commit of the
    // header update.
    EXPECT_EQ(Ops(PROCESS_MMS), (std::vector<t_OperationType>{
                                    MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ, MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ,
                                    MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ, MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ}));
    ASSERT_EQ(Ops(PROCESS_MMI), std::vector<t_OperationType>{k_GeneralInfo});
    const auto gi = To(PROCESS_MMI)[0].As<t_mms_general_information_ind>();
    EXPECT_EQ(gi.v_GeneralInformationType, MMI_RETRIEVED);
    EXPECT_EQ(gi.v_MessageId, k_Id);
  }
}

TEST_F(Reply, NotificationsQueueAnAutomaticRetrievalUnlessTheStoreIsShort) {
  struct Case {
    u16 status;
    u8 fake, messageStatus;
    int information;
    u8 event;  // 0: nothing queued
    u8 queuedStatus;
  };
  // Status 46 or 43 stops the retrieval and informs the user. Otherwise only the manual-on-auto
  // value queues one: message status 1 queues an acknowledgement, while 2 and 5 both queue a
  // retrieval with status 2.
  const Case cases[] = {
      {46, MMS_MULTITASKING_FAKE_MANUAL_ON_AUTO, 2, MMI_OUT_OF_RESOURCE, 0, 0},
      {43, MMS_MULTITASKING_FAKE_MANUAL_ON_AUTO, 2, MMI_RETRIEVING_FAIL_MEM_FULL, 0, 0},
      {0, MMS_MULTITASKING_FAKE_MANUAL_ON_AUTO, 2, -1, MMI_TM_GET_MSG, 2},
      {0, MMS_MULTITASKING_FAKE_MANUAL_ON_AUTO, 1, -1, MMI_TM_PROCESS_ACK, 1},
      {0, MMS_MULTITASKING_FAKE_MANUAL_ON_AUTO, 5, -1, MMI_TM_GET_MSG, 2},
      {0, MMS_MULTITASKING_FAKE_NONE, 2, -1, 0, 0},
      {0, MMS_MULTITASKING_FAKE_AUTO_ON_AUTO, 2, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << int{c.fake} << " " << int{c.messageStatus});
    g_Got.clear();
    t_mms_notify_ind m{};
    m.v_MessageId = k_Id;
    m.v_Status = static_cast<V3_ESTATUS>(c.status);
    m.v_MutlitaskingFake = c.fake;
    m.v_MmsMessageStatus = c.messageStatus;
    Process(MAPI_MMSDAL_NOTIFY_IND, m);
    // The current id is taken over in every row, whether or not a session is queued.
    EXPECT_EQ(gv_CurrentID, k_Id);
    std::vector<Msg> info;
    for (const Msg& x : To(PROCESS_MMI))
      if (x.op == k_GeneralInfo) info.push_back(x);
    if (c.information < 0) {
      EXPECT_TRUE(info.empty());
    } else {
      ASSERT_EQ(info.size(), 1u);
      EXPECT_EQ(info[0].As<t_mms_general_information_ind>().v_GeneralInformationType, c.information);
    }
    const std::vector<Msg> adds = Of(MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ);
    if (c.event == 0) {
      EXPECT_TRUE(adds.empty());
      continue;
    }
    ASSERT_EQ(adds.size(), 1u);
    const auto a = adds[0].As<t_mmssm_AddRetrieveReq>();
    EXPECT_EQ(a.v_MessageId, k_Id);
    EXPECT_EQ(a.v_MmsSmTrasmissionType, MMSSM_TR_RETRIEVE_AUTOMATIC);
    EXPECT_EQ(a.v_MMIEventType, c.event);
    EXPECT_EQ(a.v_MmsMessageStatus, c.queuedStatus);
    // The module runs in the MMI's task, so the request bears that process as its sender.
    EXPECT_EQ(adds[0].from, PROCESS_MMI);
  }
}

TEST_F(Reply, EditorAndViewerReplies) {
  // Play: the status is the parameter's low 11 bits.
  gv_MmsEditorMode = MMS_EDITOR_VIEW;
  t_mmsctr_EventCnf play{};
  // The low 11 bits of 0xFFFFF800 are 0, so it counts as success despite the bits above. 0x805
  // leaves 5, which is the error kept in gv_EVPlayErrorStatus.
  play.v_MessageParam = 0xFFFFF800;
  Process(mmsctr_Cnf(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ), play);
  play.v_MessageParam = 0x805;
  Process(mmsctr_Cnf(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ), play);
  EXPECT_EQ(gv_EVPlayErrorStatus, 5u);
  EXPECT_EQ(Ops(PROCESS_MMI),
            (std::vector<t_OperationType>{MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF, MAPI_MMSCTR_CHECK_PLAY_VIEWER_ERR}));

  // An opened document is extracted once per opening.
  g_Got.clear();
  gv_MmsEditorMode = MMS_EDITOR_FORWARD;
  t_mmsctr_EventCnf open{};
  open.v_EventId = V3_EBNX_FileOpDone;
  Process(mmsctr_Cnf(MAPI_MMSCTR_EV_OPEN_DOC_REQ), open);
  Process(mmsctr_Cnf(MAPI_MMSCTR_EV_OPEN_DOC_REQ), open);
  // Two identical replies give one message, because the first sets the extraction mark and the
  // second finds it set.
  EXPECT_EQ(Ops(PROCESS_MMI), std::vector<t_OperationType>{MAPI_MMSCTR_CHECK_EDITOR_VIEWER_CNF});
  EXPECT_EQ(gs_MmsExtractinfosInMessageDone, 1u);

  // Replies in another mode change nothing.
  g_Got.clear();
  gv_MmsEditorMode = MMS_EDITOR_NONE;
  Process(mmsctr_Cnf(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ), play);
  // The mark is cleared so that only the editor mode can be what holds the reply back.
  gs_MmsExtractinfosInMessageDone = 0;
  Process(mmsctr_Cnf(MAPI_MMSCTR_EV_OPEN_DOC_REQ), open);
  EXPECT_TRUE(g_Got.empty());

  // A saved message in sending mode goes to the scheduler.
  gv_MmsEditorMode = MMS_EDITOR_SENDING;
  t_mmsctr_EventCnf commit{};
  commit.v_EventId = V3_EBNX_FileOpDone;
  // The committed message's id arrives as the event parameter and becomes the id of the queued
  // send.
  commit.v_MessageParam = k_Id;
  Process(mmsctr_Cnf(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ), commit);
  const std::vector<Msg> adds = Of(MAPI_MMSSM_ADD_SEND_SESSION_REQ);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].As<t_mmssm_AddSendReq>().v_MessageId, k_Id);
  EXPECT_EQ(adds[0].As<t_mmssm_AddSendReq>().v_MMIEventType, MMI_TM_SEND_MSG);
}

// The requests carry addresses of module globals for the controller to read or fill, so the test
// compares pointers and not only contents.
TEST_F(Reply, ContextRequestsPointAtTheModulesState) {
  t_MMIEventStruct handle{};
  handle.v_MMIEventType = MMI_MM_CREATE_MSG;
  // 9 and the header id 77 are there to be cleared by the create request; starting from 0 would
  // prove nothing.
  handle.s_EventHandle.userFlag = 9;
  gs_MmsContext.s_MM_MessageHeader.id = 77;
  gs_MmsHeaderField.v_HeaderField = MMS_HEADER_SUBJECT;
  MSafeString text{};
  Mmi([&] {
    mms2_13MapiMmsctrEVGetCurrentSlideInfoReq();
    mms2_20MapiMmsctrMMCreateMessageEntryReq(&handle);
    // Must come before the modify request. The controller's place answers at once with the address
    // of g_Stored, and that pointer is what the next call sends.
    mms2_21MapiMmsctrMMRetrieveMessageHeaderReq(k_Id);
    mms2_22MapiMmsctrMMModifyMessageParamsReq(&gs_MmsModifyMsgMMIEventHandle);
    mms2_27MapiMmsctrMMUtilGetHeaderFieldReq(k_Id, &text);
  });
  const std::vector<Msg> sent = To(PROCESS_MMS);
  ASSERT_EQ(sent.size(), 5u);
  const auto slide = sent[0].As<t_mmsctr_SlideInfoReq>();
  EXPECT_EQ(sent[0].op, MAPI_MMSCTR_EV_GET_CURRENT_SLIDE_INFO_REQ);
  EXPECT_EQ(slide.p_SlideInfo, &gs_MmsCurrentSlideInfo);
  EXPECT_EQ(slide.p_ObjectStatus, &gv_MmsObjectStatus);
  // The new entry: the context's header cleared for a SMIL message, the
  // caller's event type kept, the engine fields cleared.
  const auto create = sent[1].As<t_mmsctr_HeaderHandleReq>();
  EXPECT_EQ(sent[1].op, MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ);
  EXPECT_EQ(create.p_MMIEventHandle, &handle);
  EXPECT_EQ(create.p_MessageHeader, &gs_MmsContext.s_MM_MessageHeader);
  EXPECT_EQ(gs_MmsContext.s_MM_MessageHeader.id, 0u);
  EXPECT_EQ(gs_MmsContext.s_MM_MessageHeader.type, EMtMmsSmil);
  EXPECT_EQ(handle.v_MessageType, 4);
  EXPECT_EQ(handle.v_MMIEventType, MMI_MM_CREATE_MSG);
  EXPECT_EQ(handle.s_EventHandle.userFlag, 0u);
  const auto fetch = sent[2].As<t_mmsctr_RetrieveHeaderReq>();
  EXPECT_EQ(fetch.v_MessageId, k_Id);
  // The address of the context's pointer is sent, so the controller can store the fetched header
  // in it.
  EXPECT_EQ(fetch.pp_MessageHeader, &gs_MmsContext.p_MM_MessageHeader);
  // The fetched header is the one written back.
  const auto modify = sent[3].As<t_mmsctr_HeaderHandleReq>();
  EXPECT_EQ(sent[3].op, MAPI_MMSCTR_MM_MODIFY_MESSAGE_PARAMS_REQ);
  EXPECT_EQ(modify.p_MMIEventHandle, &gs_MmsModifyMsgMMIEventHandle);
  EXPECT_EQ(modify.p_MessageHeader, &g_Stored);
  EXPECT_EQ(gs_MmsModifyMsgMMIEventHandle.v_MMIEventType, MMI_MM_STORE_MSG_HDR);
  EXPECT_EQ(gs_MmsContext.p_MM_MessageHeader, nullptr) << "handed to the engine";
  const auto field = sent[4].As<t_mmsctr_GetHeaderFieldReq>();
  EXPECT_EQ(sent[4].op, MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ);
  EXPECT_EQ(field.v_HeaderField, MMS_HEADER_SUBJECT);
  EXPECT_EQ(field.v_MessageId, k_Id);
  EXPECT_EQ(field.p_SafeString, &text);
  EXPECT_EQ(field.p_Argument, &gs_MmsHeaderField.v_Argument);
  // The argument and the location are both returned through the shared header field record, so a
  // later request overwrites the answer of an earlier one.
  EXPECT_EQ(field.p_MessageLocation, &gs_MmsHeaderField.v_MessageLocation);
}

TEST_F(Reply, NewEntriesBecomeDocumentsAndWrittenBackHeadersArePlayed) {
  // A created entry: a new document on the context's record, or, when
  // forwarding, the forwarded message opened into it.
  t_mmsctr_EventCnf entry{};
  entry.v_EventId = V3_EBNX_FileOpDone;
  entry.v_MessageParam = 0x77;
  // Creating and replying behave alike, forwarding opens a document, and viewing sends nothing for
  // a created entry.
  for (u8 mode : {MMS_EDITOR_CREATE, MMS_EDITOR_READ_REPLY, MMS_EDITOR_FORWARD, MMS_EDITOR_VIEW}) {
    SCOPED_TRACE(int{mode});
    g_Got.clear();
    gv_MmsEditorMode = mode;
    gs_MmsContextEvent = {};
    // 0x55 stands for the message being forwarded and 0x77 for the new entry, so a mix-up of
    // source and target would show.
    gs_MmsContextEvent.v_InMessageId = 0x55;
    Process(mmsctr_Cnf(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ), entry);
    const std::vector<Msg> sent = To(PROCESS_MMS);
    if (mode == MMS_EDITOR_VIEW) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(gs_MmsContextEvent.v_MessageId, 0x77u);
    if (mode == MMS_EDITOR_FORWARD) {
      EXPECT_EQ(sent[0].op, MAPI_MMSCTR_EV_OPEN_DOC_REQ);
      EXPECT_EQ(sent[0].As<t_mmsctr_HandleReq>().p_MMIEventHandle, &gs_MmsOpenDocMMIEventHandle);
      EXPECT_EQ(gs_MmsOpenDocMMIEventHandle.v_MessageId, 0x77u);
      // The source goes in as 0x55 and the new entry comes out as 0x77, in the open handle and,
      // for the output, in the context as well.
      EXPECT_EQ(gs_MmsOpenDocMMIEventHandle.v_InMessageId, 0x55u);
      EXPECT_EQ(gs_MmsOpenDocMMIEventHandle.v_OutMessageId, 0x77u);
      EXPECT_EQ(gs_MmsContextEvent.v_OutMessageId, 0x77u);
      EXPECT_EQ(gs_MmsContextEvent.v_MMIEventType, MMI_EV_OPEN_MSG);
    } else {
      EXPECT_EQ(sent[0].op, MAPI_MMSCTR_EV_CREATE_DOC_REQ);
      EXPECT_EQ(sent[0].As<t_mmsctr_HandleReq>().p_MMIEventHandle, &gs_MmsContextEvent);
      EXPECT_EQ(gs_MmsContextEvent.v_MMIEventType, MMI_EV_CREATE_MSG);
    }
  }

  // The new document gets its first slide with the page's timing, then the
  // editor is ready; a failure is the editor's error and the information.
  ASSERT_TRUE(mms3_1EditStart());
  // The page's 3 becomes 3000 in the slide's duration, a factor of 1000.
  gp_MmsEditPage->p_Page->s_PageEffect.v_Timing = 3;
  gv_MmsEditorMode = MMS_EDITOR_CREATE;
  g_Got.clear();
  t_mmsctr_StatusCnf doc{};
  Process(mmsctr_Cnf(MAPI_MMSCTR_EV_CREATE_DOC_REQ), doc);
  const std::vector<Msg> posts = Of(MAPI_MMSCTR_DAL_POST_MSG);
  // The slide first, then the page's slide information.
  ASSERT_GE(posts.size(), 1u);
  const auto post = posts[0].As<t_mmsctr_DalPostMsg>();
  const EV_S_NEWSLIDE_INFO& slide = gs_MmsEditContext.v_NewSlideObject;
  EXPECT_EQ(post.v_EventId, V3_EBNX_InsertNewSlide);
  // The message carries the record's address as a 32-bit number. The record therefore lives in the
  // edit context and not on the stack of the function that posts it.
  EXPECT_EQ(static_cast<u32>(post.v_MessageParam), rtk_PtrToU32(&slide)) << "the engine reads the record there";
  EXPECT_EQ(slide.slideDuration, 3000u);
  EXPECT_EQ(slide.slidePosition, ENewSlideBefore);
  EXPECT_NE(slide.omh.freeFunc, nullptr);
  EXPECT_EQ(Ops(PROCESS_MMI), std::vector<t_OperationType>{MAPI_MMSCTR_CHECK_EDITOR_VIEWER_CNF});
  g_Got.clear();
  // The same confirmation, now with a busy status, posts no slide. The editor's error goes out
  // before the information.
  doc.v_EStatus = V3_EClientBusy;
  Process(mmsctr_Cnf(MAPI_MMSCTR_EV_CREATE_DOC_REQ), doc);
  EXPECT_TRUE(To(PROCESS_MMS).empty());
  ASSERT_EQ(Ops(PROCESS_MMI), (std::vector<t_OperationType>{MAPI_MMSCTR_CHECK_EDITOR_VIEWER_ERR, k_GeneralInfo}));
  EXPECT_EQ(To(PROCESS_MMI)[1].As<t_mms_general_information_ind>().v_GeneralInformationType, MMI_TRY_AGAIN);
  g_Got.clear();
  // When forwarding, this confirmation is ignored, failed status included.
  gv_MmsEditorMode = MMS_EDITOR_FORWARD;
  Process(mmsctr_Cnf(MAPI_MMSCTR_EV_CREATE_DOC_REQ), doc);
  EXPECT_TRUE(g_Got.empty());
  mms3_2EditStop();

  // A header written back while viewing: the message is played.
  for (u8 mode : {MMS_EDITOR_VIEW, MMS_EDITOR_CREATE}) {
    g_Got.clear();
    gv_MmsEditorMode = mode;
    gs_MmsModifyMsgMMIEventHandle.v_MessageId = 0x90;
    gs_MmsModifyMsgMMIEventHandle.v_InMessageId = 0x91;
    gs_MmsContextEvent = {};
    Process(mmsctr_Cnf(MAPI_MMSCTR_MM_MODIFY_MESSAGE_PARAMS_REQ), entry);
    if (mode != MMS_EDITOR_VIEW) {
      EXPECT_TRUE(g_Got.empty());
      continue;
    }
    ASSERT_EQ(Ops(PROCESS_MMS), std::vector<t_OperationType>{MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ});
    EXPECT_EQ(To(PROCESS_MMS)[0].As<t_mmsctr_HandleReq>().p_MMIEventHandle, &gs_MmsPlayMsgMMIEventHandle);
    EXPECT_EQ(gs_MmsPlayMsgMMIEventHandle.v_MessageId, 0x90u);
    EXPECT_EQ(gs_MmsPlayMsgMMIEventHandle.v_InMessageId, 0x91u);
    EXPECT_EQ(gs_MmsContextEvent.v_MessageId, 0x90u);
    EXPECT_EQ(gs_MmsContextEvent.v_MMIEventType, MMI_EV_PLAY_MSG);
  }
}

// The box view works on the caller's header records, so the updates are read straight from a and
// b.
TEST_F(Reply, TheShownBoxIsUpdatedInPlace) {
  MM_S_MESSAGE_HEADER a{}, b{};
  a.id = k_Id;
  b.id = k_Id + 1;
  a.read = b.read = 1;
  // The list only borrows these locals. The context must let go of it before the test returns,
  // which the last lines see to.
  MM_S_MESSAGE_HEADER* al_Headers[] = {&a, &b};
  MM_S_MESSAGE_HEADER_LIST list{};
  list.size = 2;
  list.ppList = al_Headers;
  gs_MmsContext.p_GeneralMessageHeaderList = &list;
  t_mms_edit_send_cnf m{};

  gv_MmsMsgBoxLocation = MMS_MSGBOX_OUTBOX;
  // Builds the sorted view from the context's list. It has to exist before a completion can find
  // its message in the box.
  mms3_15SortingMessageHeaderList(MMS_MSGBOX_OUTBOX);
  m.v_MessageId = k_Id;
  Process(MAPI_MMSCTR_EDIT_SEND_CNF, m);
  m.v_MessageId = k_Id + 1;
  Process(MAPI_MMSCTR_EDIT_SEND_ERR, m);
  EXPECT_EQ(a.messageTypeHeader.mms.sentStatus, ESsSentOk);
  EXPECT_EQ(b.messageTypeHeader.mms.sentStatus, ESsSendFailed);
  t_mms_general_information_ind gi{};
  gi.v_MessageId = k_Id;
  gi.v_GeneralInformationType = MMI_DELIVERY_REPORT;
  // Zeroed so that the 1 below can only come from the delivery report's request for a redraw.
  gv_MsgboxRealTimeUpdate = 0;
  Process(k_GeneralInfo, gi);
  EXPECT_EQ(a.messageTypeHeader.mms.delivered, 1);
  EXPECT_EQ(gv_MsgboxRealTimeUpdate, 1u);

  // The inbox: a finished retrieval reads the stored size and priority;
  // the context keeps its message.
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INBOX;
  // The view is sorted again for the inbox, because the location and the sorted list have to
  // agree.
  mms3_15SortingMessageHeaderList(MMS_MSGBOX_INBOX);
  g_Stored = {};
  g_Stored.messageTypeHeader.mms.size = 5000;
  g_Stored.messageTypeHeader.mms.priority = 130;
  a.messageTypeHeader.mms.pendingAck = 1;
  gs_MmsContextEvent.v_MessageId = 0x42;
  t_mms_id_status_ind end{};
  end.v_MessageId = k_Id;
  // The failed end is tried first, while the size is still 0, so that any copy of the stored 5000
  // would show.
  end.v_EStatus = V3_EClientBusy;
  Process(MAPI_MMSDAL_END_RETRIEVAL_IND, end);
  EXPECT_EQ(a.messageTypeHeader.mms.size, 0u) << "a failed retrieval changes nothing";
  end.v_EStatus = V3_ENoError;
  Process(MAPI_MMSDAL_END_RETRIEVAL_IND, end);
  EXPECT_EQ(a.messageTypeHeader.mms.size, 5000u);
  EXPECT_EQ(a.messageTypeHeader.mms.priority, 130);
  EXPECT_EQ(a.messageTypeHeader.mms.retrieved, 1);
  EXPECT_EQ(a.messageTypeHeader.mms.pendingAck, 0);
  // The fetch borrows the context but must leave its current message, 0x42, in place.
  EXPECT_EQ(gs_MmsContextEvent.v_MessageId, 0x42u);
  EXPECT_EQ(gs_MmsContext.p_MM_MessageHeader, nullptr) << "the fetched header is released";
  EXPECT_FALSE(mms3_226IsNewNotificationInd(k_Id)) << "already in the shown inbox";
  EXPECT_TRUE(mms3_226IsNewNotificationInd(k_Id + 7));
  // A retrieved message marked unread.
  g_ReadArgument = 1u << 24;
  m.v_MessageId = k_Id + 1;
  Process(MAPI_MMSCTR_GET_MESSAGE_CNF, m);
  EXPECT_EQ(b.read, 0);
  // A message not in the view, and the view of another box, change nothing.
  end.v_MessageId = k_Id + 7;
  Process(MAPI_MMSDAL_END_RETRIEVAL_IND, end);
  gv_MmsMsgBoxLocation = MMS_MSGBOX_OUTBOX;
  EXPECT_TRUE(mms3_226IsNewNotificationInd(k_Id)) << "the inbox is not shown";
  // The 1 would turn into 5000 if the retrieval's end still updated a box that is not shown.
  a.messageTypeHeader.mms.size = 1;
  end.v_MessageId = k_Id;
  Process(MAPI_MMSDAL_END_RETRIEVAL_IND, end);
  EXPECT_EQ(a.messageTypeHeader.mms.size, 1u);

  // The update after a delivery or a retrieval shown in the box.
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INBOX;
  // With 1 as second argument no header is fetched; with 0 the stored size replaces the 1.
  mms3_23UpdateFieldsOfMessage(k_Id, 1);
  EXPECT_EQ(a.messageTypeHeader.mms.size, 1u) << "unchanged: only the redraw";
  EXPECT_EQ(gv_MsgboxRealTimeUpdate, 1u);
  mms3_23UpdateFieldsOfMessage(k_Id, 0);
  EXPECT_EQ(a.messageTypeHeader.mms.size, 5000u);
  // Unlike the end of a retrieval above, this update does not keep the context's message: the id
  // becomes all ones.
  EXPECT_EQ(gs_MmsContextEvent.v_MessageId, 0xFFFFFFFFu);
  // An id that is not in the view leaves the redraw mark at 0.
  mms3_23UpdateFieldsOfMessage(k_Id + 9, 0);
  EXPECT_EQ(gv_MsgboxRealTimeUpdate, 0u);
  // The sorted view is freed and the context emptied before a, b and the list go out of scope.
  mms3_16FreeSortingMessageHeaderList();
  gs_MmsContext = {};
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INIT;
}

// The same failure is processed three times, and only the state around it decides whether it is
// kept.
TEST_F(Reply, GeneralInformationIsKeptUnlessASecondCallFailureOrTheSwitchOffHoldsIt) {
  t_mms_general_information_ind m{};
  m.v_MessageId = k_Id;
  m.v_GeneralInformationType = MMI_SENT;
  m.v_EStatus = V3_ENoError;
  Process(k_GeneralInfo, m);
  EXPECT_EQ(gv_GeneralInformation, MMI_SENT);
  EXPECT_EQ(gv_CurrentID, k_Id);
  m.v_GeneralInformationType = MMI_NETWORK_FAIL;
  m.v_EStatus = static_cast<V3_ESTATUS>(904);
  // While the phone is switching off, the earlier MMI_SENT stays in place.
  gv_MmsIsPowerOff = 1;
  Process(k_GeneralInfo, m);
  EXPECT_EQ(gv_GeneralInformation, MMI_SENT);
  gv_MmsIsPowerOff = 0;
  // A second-call failure already held is not replaced by the network failure that follows it.
  gv_GeneralInformation = MMI_FAIL_BY_2ND_CALL;
  Process(k_GeneralInfo, m);
  EXPECT_EQ(gv_GeneralInformation, MMI_FAIL_BY_2ND_CALL);
  // With nothing held and no switch-off the same message is stored, and its status 904 with it.
  gv_GeneralInformation = 0;
  Process(k_GeneralInfo, m);
  EXPECT_EQ(gv_GeneralInformation, MMI_NETWORK_FAIL);
  EXPECT_EQ(gv_GeneralStatus, 904u);
}

TEST_F(Reply, GrantsStartTheTransactionAndShortMessagesAreDropped) {
  t_mmssm_StartSendInd s{};
  s.v_MessageId = k_Id;
  s.v_MMIEventType = MMI_TM_SEND_MSG;
  // A grant starts the request, counts the transaction and marks the message as sending, in one
  // step.
  Process(MAPI_MMSSM_START_SEND_IND, s);
  EXPECT_EQ(Ops(PROCESS_MMS), std::vector<t_OperationType>{MAPI_MMSCTR_TM_SEND_MESSAGE_REQ});
  EXPECT_EQ(gv_SendingRetrievingCount, 1u);
  EXPECT_EQ(mms3_113GetSendingMmsStatus(k_Id), MMS_SENDING);

  // A body shorter than its layout is not read.
  g_Got.clear();
  for (t_OperationType op : std::initializer_list<t_OperationType>{MAPI_MMSSM_START_RETRIEVE_IND, mmsctr_Cnf(MAPI_MMSCTR_TM_GET_MESSAGE_REQ),
                             MAPI_MMSDAL_NOTIFY_IND, MAPI_MMSCTR_GET_MESSAGE_CNF, k_GeneralInfo}) {
    t_mmsctr_DummyReq shortBody{};
    shortBody.s_MsgHeader.v_OperationType = op;
    // The length covers the header alone, so none of these operations has its fields read. The
    // count staying at 1 shows, for instance, that the short retrieval confirmation did not count
    // down.
    shortBody.s_MsgHeader.v_Length = sizeof(t_MsgHeader);
    Mmi([&shortBody] { mms3_51ProcessOperation(&shortBody.s_MsgHeader); });
  }
  EXPECT_TRUE(g_Got.empty());
  EXPECT_EQ(gv_SendingRetrievingCount, 1u);
}

TEST_F(Reply, OnlyTheMastersOwnSendIsReportedToIt) {
  // A completed send deletes its message only when the id equals this one, 0x77. SetUp does not
  // reset it, so the test ends by setting it to 0.
  gv_ImportMsgID = 0x77;
  t_mms_edit_send_cnf m{};
  m.v_MessageId = k_Id;
  Process(MAPI_MMSCTR_EDIT_SEND_CNF, m);
  EXPECT_TRUE(Of(MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ).empty()) << "another message is never deleted";
  ASSERT_EQ(Ops(PROCESS_MMI), std::vector<t_OperationType>{k_GeneralInfo});
  // The user is still told that the other message was sent.
  EXPECT_EQ(To(PROCESS_MMI)[0].As<t_mms_general_information_ind>().v_GeneralInformationType, MMI_SENT);
  m.v_MessageId = 0x77;
  Process(MAPI_MMSCTR_EDIT_SEND_CNF, m);
  EXPECT_EQ(Of(MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ).size(), 1u);
  gv_ImportMsgID = 0;
}

TEST(ClaimedReplies, TheScriptsTakeExactlyTheirReplies) {
  // These codes are a list and not a range, so a new reply is claimed only by being added to it.
  for (t_OperationType op : {0x7E01, 0x7E02, 0x7E09, 0x7E0A, 0x7E19, 0x7E1A, 0x7E29, 0x7E4A, 0x7E59, 0x7E61, 0x7E71,
                             0x7E99, 0x7EE1})
    EXPECT_EQ(mms3_50CheckBSRPOperation(op), 1u) << std::hex << op;
  // Near neighbours are left out: 0x7E11 lies between the claimed 0x7E0A and 0x7E19, and 0x7EE2
  // follows the claimed 0x7EE1.
  for (t_OperationType op : {0x7E11, 0x7E21, 0x7E22, 0x4D01, 0x4D09, 0x7F01, 0x7E81, 0x7EE2, 0x501B})
    EXPECT_EQ(mms3_50CheckBSRPOperation(op), 0u) << std::hex << op;
}

}  // namespace

namespace {

// Puts the condition code into an MCC_IF instruction and returns what mms0_4if decides. The result
// starts as false, so a condition that never got to answer reads as not met.
bool If(u16 vp_Code, u16 vp_Attrib3 = 0) {
  t_mcc m{};
  m.v_ctrl_code = MCC_IF;
  m.v_attrib1 = 21;
  m.v_attrib2 = vp_Code;
  m.v_attrib3 = vp_Attrib3;
  bool r = false;
  // In a task less urgent than the controller's place, which answers first.
  EXPECT_EQ(rtktest_SpawnTask(31, 100, [&] { r = mms0_4if(0, &m); }), RTK_OK);
  // The task writes r and reads m by reference, so it has to finish before the function returns.
  rtktest_RunFor(100'000'000);
  return r;
}

TEST_F(Reply, AReadReportIsOfferedForAnInboxMessageThatAsksItAndHasASender) {
  // Static and ended by a 0; the header only points at it.
  static UCS2 sender[] = {'+', '3', '3', '1', 0};
  MM_S_MESSAGE_HEADER h{};
  h.id = k_Id;
  gs_MmsContext.p_MM_SelectedMessageHeader = &h;
  gs_MmsContextEvent.v_MessageId = k_Id;
  struct Case {
    u8 box;
    u32 asked;
    bool hasSender, offered;
  };
  // 128 and 1 both ask for a report and 129 does not. Each of the last three rows changes one
  // thing from the first, the value, the box or the sender, and each alone is enough to withhold
  // the offer.
  for (const Case c : {Case{MMS_MSGBOX_INBOX, 128, true, true}, Case{MMS_MSGBOX_INBOX, 1, true, true},
                       Case{MMS_MSGBOX_INBOX, 129, true, false}, Case{MMS_MSGBOX_OUTBOX, 128, true, false},
                       Case{MMS_MSGBOX_INBOX, 128, false, false}}) {
    SCOPED_TRACE(testing::Message() << int{c.box} << " " << c.asked << " " << c.hasSender);
    gv_MmsMsgBoxLocation = c.box;
    // The condition reads the request from the controller through the header-field query, so the
    // value goes into the top byte of its argument.
    g_ReadArgument = c.asked << 24;
    h.messageTypeHeader.mms.pFrom = c.hasSender ? sender : nullptr;
    EXPECT_EQ(If(74), c.offered);
  }
  // h is a local, so the context must not keep pointing at it after the test.
  gs_MmsContext.p_MM_SelectedMessageHeader = nullptr;
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INIT;
}

}  // namespace
