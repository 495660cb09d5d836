// The MMI's requests to the controller through the wait rule, with the
// kernel, the engine lock of the device layer and the controller's release
// handler: posted at once while nobody holds the engine, held while the
// network or WAP task does or while the controller is blocked on it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "din3gd.h"
#include "mmsbox.h"
#include "mmsctr.h"
#include "mmsdal.h"
#include "mmshook.h"
#include "rtkmsgtest.h"

// No file system here: the store is never full.
u8 mms3_75IsMemoryFull() { return 0; }

namespace {

std::vector<t_OperationType> g_ToMms;

const t_OperationDescriptor* Record(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) g_ToMms.push_back(pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType);
  return nullptr;
}

constexpr u8 k_Gate = 70;  // a free semaphore the test opens for a holder

class Requests : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rtkmsgtest::StartKernel());
    RtkInitSem(MMS_SEM_DEVICE, 1, 1);
    RtkInitSem(MMS_SEM_MMI, 0, 1);
    RtkInitSem(k_Gate, 0, 1);
    v_TaskGetSem = 0;
    gv_MmsMmiSendPending = gv_MmsMmiSendPendingGeneral = 0;
    gv_MmsMmiSendPendingWapGetSem = gv_MmsMmiSendPendingMediaGetSem = gv_MmsWapMmsTaskPending = 0;
    g_ToMms.clear();
    din3_GdClearReports();
  }
  void TearDown() override { mmsnet3_7UtilSetTransportProtocol(0); }
  static void Run() { rtktest_RunFor(10'000'000); }
  // A holder in task vp_Task: enters the engine, waits for the gate, leaves.
  static void Hold(u8 vp_Task) {
    ASSERT_EQ(rtktest_SpawnTask(vp_Task, static_cast<u8>(120 + vp_Task), [] {
                TraceDeviceEnterCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
                RtkSemConsume(k_Gate);
                TraceDeviceLeaveCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
              }),
              RTK_OK);
    Run();
  }
  // The MMI task sending a request.
  static void Mmi(std::function<void()> fn) {
    ASSERT_EQ(rtktest_SpawnTask(15, 115, std::move(fn)), RTK_OK);
    Run();
  }
};

TEST_F(Requests, PostedAtOnceWhileTheEngineIsFree) {
  rtktest_HostFunction(PROCESS_MMS, Record);
  ASSERT_EQ(rtktest_SpawnTask(27, 105, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(27)); }), RTK_OK);
  for (u8 transport : {0, 1}) {
    mmsnet3_7UtilSetTransportProtocol(transport);
    g_ToMms.clear();
    t_MMIEventStruct handle{};
    handle.s_EventHandle.userFlag = 5;
    Mmi([&handle] { mms2_41MapiMmsctrTMSendMessageReq(&handle); });
    EXPECT_EQ(g_ToMms, std::vector<t_OperationType>{MAPI_MMSCTR_TM_SEND_MESSAGE_REQ});
    EXPECT_EQ(handle.v_MMIEventType, MMI_TM_SEND_MSG);
    EXPECT_EQ(handle.s_EventHandle.userFlag, 0);
    // The document requests: each with its operation and the handle's type.
    struct Doc {
      void (*send)(t_MMIEventStruct*);
      t_OperationType op;
      u8 type;
    };
    for (const Doc d : {Doc{mms2_12MapiMmsctrEVCreateDocReq, MAPI_MMSCTR_EV_CREATE_DOC_REQ, MMI_EV_CREATE_MSG},
                        Doc{mms2_14MapiMmsctrEVOpenDocReq, MAPI_MMSCTR_EV_OPEN_DOC_REQ, MMI_EV_OPEN_MSG},
                        Doc{mms2_18MapiMmsctrEVPlayMessageReq, MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ, MMI_EV_PLAY_MSG}}) {
      g_ToMms.clear();
      handle.s_EventHandle.userFlag = 5;
      Mmi([&handle, d] { d.send(&handle); });
      EXPECT_EQ(g_ToMms, std::vector<t_OperationType>{d.op});
      EXPECT_EQ(handle.v_MMIEventType, d.type);
      EXPECT_EQ(handle.s_EventHandle.userFlag, 0);
    }
    EXPECT_EQ(gv_MmsMmiSendPending, 0u);
    EXPECT_EQ(a_SemDescTable[MMS_SEM_MMI].v_CurrentValue, 0);
    EXPECT_EQ(a_SemDescTable[MMS_SEM_MMI].p_FirstEnv, nullptr);
  }
}

// The network or WAP task, or the melody task, holding the engine: the
// request waits with the holder's flag set; the release clears it.
TEST_F(Requests, WaitWhileTheNetworkTaskHoldsTheEngine) {
  struct Case {
    u8 transport;
    u8 holder;
    bool media;
  };
  for (const Case c : {Case{1, 32, false}, Case{0, 16, false}, Case{1, 28, true}, Case{0, 28, true}}) {
    SCOPED_TRACE(int{c.holder});
    ASSERT_TRUE(rtkmsgtest::StartKernel());
    RtkInitSem(MMS_SEM_DEVICE, 1, 1);
    RtkInitSem(MMS_SEM_MMI, 0, 1);
    RtkInitSem(k_Gate, 0, 1);
    g_ToMms.clear();
    rtktest_HostFunction(PROCESS_MMS, Record);
    ASSERT_EQ(rtktest_SpawnTask(27, 105, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(27)); }), RTK_OK);
    mmsnet3_7UtilSetTransportProtocol(c.transport);
    Hold(c.holder);
    ASSERT_EQ(v_TaskGetSem, c.holder);
    Mmi([] { mms2_44MapiMmsctrTMSendMessageCancelReq(7); });
    EXPECT_TRUE(g_ToMms.empty());
    EXPECT_EQ(gv_MmsMmiSendPending, 1u);
    EXPECT_EQ(gv_MmsMmiSendPendingMediaGetSem, c.media ? 1u : 0u);
    EXPECT_EQ(gv_MmsMmiSendPendingWapGetSem, c.media ? 0u : 1u);
    RtkSemProduce(k_Gate);
    Run();
    EXPECT_EQ(g_ToMms, std::vector<t_OperationType>{MAPI_MMSCTR_TM_SEND_MESSAGE_CANCEL_REQ});
    EXPECT_EQ(gv_MmsMmiSendPending, 0u);
    EXPECT_EQ(gv_MmsMmiSendPendingMediaGetSem + gv_MmsMmiSendPendingWapGetSem, 0u);
    EXPECT_EQ(v_TaskGetSem, 0u);
  }
}

// With the network task holding the engine, a sound inserted by name is
// posted at once; a picture inserted by name waits for the release.
TEST_F(Requests, ASoundInsertedByNameNeverWaits) {
  static const t_mms_ControllerLink link = {nullptr, [](u8 f) { return static_cast<u8>(f + 100); }, nullptr, nullptr,
                                            nullptr};
  gp_mms_Controller = &link;
  rtktest_HostFunction(PROCESS_MMS, Record);
  ASSERT_EQ(rtktest_SpawnTask(27, 105, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(27)); }), RTK_OK);
  mmsnet3_7UtilSetTransportProtocol(1);
  Hold(32);
  ASSERT_EQ(v_TaskGetSem, 32);
  Mmi([] { mms2_73MapiMmsctrEVInsertSoundObjectByNameReq("tune.amr"); });
  EXPECT_EQ(g_ToMms, std::vector<t_OperationType>{MAPI_MMSCTR_EV_INSERT_OBJECT_BY_NAME_REQ});
  EXPECT_EQ(gv_MmsMmiSendPending, 0u);
  Mmi([] { mms2_17MapiMmsctrEVInsertObjectByNameReq("pic.jpg"); });
  EXPECT_EQ(g_ToMms.size(), 1u) << "the picture waits";
  EXPECT_EQ(gv_MmsMmiSendPending, 1u);
  RtkSemProduce(k_Gate);
  Run();
  EXPECT_EQ(g_ToMms.size(), 2u);
  EXPECT_EQ(gv_MmsMmiSendPending, 0u);
  gp_mms_Controller = nullptr;
}

TEST_F(Requests, ABlockedControllerIsReleasedBeforeThePost) {
  mmsnet3_7UtilSetTransportProtocol(1);
  rtktest_HostProcess(PROCESS_MMS, a_mmsctr_Idle);
  Hold(30);
  // The controller waits for the engine, then serves its mailbox.
  ASSERT_EQ(rtktest_SpawnTask(27, 105, [] {
              TraceDeviceEnterCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
              TraceDeviceLeaveCriticalSection(MMS_SEM_DEVICE, __LINE__, __FILE__);
              u8 vl_Instance = 0;
              Rtk05_3CreateProcessInstance(PROCESS_MMS, &vl_Instance);
              Rtk05_1RunProcess(rtktest_TaskDescriptor(27));
            }),
            RTK_OK);
  Run();
  bool posted = false;
  Mmi([&posted] {
    mms2_72WaitForMmsTaskPending();
    posted = true;
  });
  EXPECT_FALSE(posted);
  EXPECT_EQ(gv_MmsMmiSendPendingGeneral, 1u);
  // The controller's own wait on the engine shows as the semaphore's waiter.
  bool deadlock = false;
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    deadlock |= din3_GdReport(i).v_Code == (MMS_GD_SEM_DEADLOCK | u32{MMS_SEM_DEVICE});
  EXPECT_TRUE(deadlock);
  RtkSemProduce(k_Gate);
  Run();
  EXPECT_TRUE(posted);
  EXPECT_EQ(gv_MmsMmiSendPending, 0u);
  EXPECT_EQ(gv_MmsMmiSendPendingGeneral, 0u);
}

}  // namespace

namespace {

struct Granted {
  u8 status;
  t_OperationType op;
  u8 kept;  // the receiving entry's message status afterwards
};

class Background : public Requests {
 protected:
  void SetUp() override {
    Requests::SetUp();
    rtktest_HostFunction(PROCESS_MMS, Record);
    ASSERT_EQ(rtktest_SpawnTask(27, 105, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(27)); }), RTK_OK);
    RtkInitSem(64, 1, 1);
    mms0_0init();
    for (t_MMIEventStruct& r : ga_MmsSendingRetrievingMMIEventHandle) r.v_MessageId = 0xFFFFFFFF;
    gv_SendingRetrievingCount = 0;
  }
};

TEST_F(Background, GrantedRetrievalsByStatusAndTheTwoRecords) {
  for (const Granted g : {Granted{1, MAPI_MMSCTR_TM_PROCESS_ACK_FOR_MESSAGE_REQ, 1},
                          Granted{12, MAPI_MMSCTR_TM_PROCESS_ACK_FOR_MESSAGE_REQ, 12},
                          Granted{2, MAPI_MMSCTR_TM_GET_MESSAGE_REQ, 2}, Granted{7, MAPI_MMSCTR_TM_GET_MESSAGE_REQ, 7},
                          Granted{3, MAPI_MMSCTR_TM_GET_MESSAGE_REQ, 0}}) {
    SCOPED_TRACE(int{g.status});
    g_ToMms.clear();
    bool started = false;
    Mmi([&started, g] { started = mms3_223DoBackgroundRetrieve(40, MMI_TM_GET_MSG, g.status); });
    ASSERT_TRUE(started);
    EXPECT_EQ(g_ToMms, std::vector<t_OperationType>{g.op});
    EXPECT_EQ(mms3_109GetMmsMessageStatus(40), g.kept);
    const u8 i = mms3_224GetEventHandleIndexByMessageID(40);
    ASSERT_LT(i, MMS_NB_BACKGROUND);
    // The controller's end of the transaction frees the record.
    EXPECT_TRUE(mms3_225ExchangeEventHandleMessageID(40, 0xFFFFFFFF));
    EXPECT_EQ(ga_MmsSendingRetrievingMMIEventHandle[i].v_InMessageId, 40u);
  }
  // Two at once; a third finds no record and starts nothing.
  u8 sent = 0;
  bool third = true;
  g_ToMms.clear();
  Mmi([&] {
    sent = mms3_222DoBackgroundSend(50, MMI_TM_SEND_MSG);
    mms3_223DoBackgroundRetrieve(51, MMI_TM_GET_MSG, 2);
    third = mms3_223DoBackgroundRetrieve(52, MMI_TM_GET_MSG, 2);
  });
  EXPECT_EQ(sent, 1u);
  EXPECT_FALSE(third);
  EXPECT_EQ(mms3_113GetSendingMmsStatus(50), MMS_SENDING);
  EXPECT_EQ(g_ToMms, (std::vector<t_OperationType>{MAPI_MMSCTR_TM_SEND_MESSAGE_REQ, MAPI_MMSCTR_TM_GET_MESSAGE_REQ}));
  EXPECT_FALSE(mms3_129CheckReceivingListWithMessageId(52));
  EXPECT_EQ(gv_SendingRetrievingCount, 7u);
  EXPECT_FALSE(mms3_225ExchangeEventHandleMessageID(99, 0xFFFFFFFF));
  // Other events start nothing.
  EXPECT_EQ(mms3_222DoBackgroundSend(53, MMI_TM_GET_MSG), 0u);
  EXPECT_FALSE(mms3_223DoBackgroundRetrieve(53, MMI_TM_SEND_MSG, 2));
}

TEST_F(Background, CancelAllCancelsEveryTransfer) {
  ASSERT_TRUE(mms3_98SetReceivingMmsStatus(60, MMS_RETRIEVING_DEFERRED));
  ASSERT_TRUE(mms3_98SetReceivingMmsStatus(61, 9));  // not a transfer
  mms3_12SetRetrievingList(60, 2);
  ASSERT_TRUE(mms3_112SetSendingMmsStatus(62, MMS_SENDING));
  Mmi([] {
    mms3_77RetrievingAllMessagesCancel();
    mms3_78SendingAllMessagesCancel();
  });
  EXPECT_EQ(g_ToMms,
            (std::vector<t_OperationType>{MAPI_MMSCTR_TM_GET_MESSAGE_CANCEL_REQ, MAPI_MMSCTR_TM_SEND_MESSAGE_CANCEL_REQ}));
  EXPECT_EQ(mms3_100GetReceivingMmsStatus(60), 0u);
  EXPECT_EQ(mms3_100GetReceivingMmsStatus(61), 9u);
  EXPECT_FALSE(mms3_13GetRetrievingStatus());
  EXPECT_EQ(mms3_113GetSendingMmsStatus(62), 0u);
}

}  // namespace

namespace {

// A controller stand-in in task 27, more urgent than the MMI: lists a box
// of its store and deletes from it, as the engine's store would.
struct Stored {
  u32 id;
  u8 box;
  bool read;
};
std::vector<Stored> g_Store;
bool g_DeleteFails;

struct OwnedList {
  MM_S_MESSAGE_HEADER_LIST list{};
  std::vector<MM_S_MESSAGE_HEADER> headers;
  std::vector<MM_S_MESSAGE_HEADER*> ptrs;
};

const t_OperationDescriptor* FakeController(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  g_ToMms.push_back(m->v_OperationType);
  if (m->v_OperationType == MAPI_MMSCTR_MM_LIST_MESSAGES_BY_PARAM_REQ) {
    const auto* r = reinterpret_cast<const t_mmsctr_ListMessagesReq*>(m);
    auto* o = new OwnedList;
    for (const Stored& s : g_Store)
      if (s.box == r->v_ListParam) {
        MM_S_MESSAGE_HEADER h{};
        h.id = s.id;
        h.read = s.read;
        o->headers.push_back(h);
      }
    for (MM_S_MESSAGE_HEADER& h : o->headers) o->ptrs.push_back(&h);
    o->list.memHdr.freeFunc = [](void* p) { delete reinterpret_cast<OwnedList*>(p); };
    o->list.size = static_cast<MDword>(o->ptrs.size());
    o->list.ppList = o->ptrs.data();
    *r->pp_MessageHeaderList = &o->list;
  } else if (m->v_OperationType == MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ) {
    const u32 id = reinterpret_cast<const t_mmsctr_HandleReq*>(m)->p_MMIEventHandle->v_MessageId;
    mms3_117SetMmsApiErrStatus(g_DeleteFails ? 4 : 0);
    if (!g_DeleteFails) std::erase_if(g_Store, [id](const Stored& s) { return s.id == id; });
  }
  return nullptr;
}

class Boxes : public Requests {
 protected:
  void SetUp() override {
    Requests::SetUp();
    rtktest_HostFunction(PROCESS_MMS, FakeController);
    ASSERT_EQ(rtktest_SpawnTask(27, 105, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(27)); }), RTK_OK);
    RtkInitSem(64, 1, 1);
    mms0_0init();
    g_Store = {{1, 1, true}, {2, 1, false}, {3, 1, true}, {4, 2, true}, {5, 4, false}, {6, 4, true}};
    g_DeleteFails = false;
    gv_MessageDeleteAll = 0;
  }
  static u32 Process(u8 type, u8 box) {
    u32 r = 0;
    AsMmi([&r, type, box] { r = mms3_11ProcessMessageHeaderList(type, box); });
    return r;
  }
  static void AsMmi(std::function<void()> fn) {
    ASSERT_EQ(rtktest_SpawnTask(15, 100, std::move(fn)), RTK_OK);
    Run();
  }
};

TEST_F(Boxes, CountsPerBox) {
  EXPECT_EQ(Process(MMS_PROCESS_MESSAGE_NUMBER, MMS_MSGBOX_INBOX), 3u);
  EXPECT_EQ(Process(MMS_PROCESS_MESSAGE_NUMBER, MMS_MSGBOX_DRAFT), 2u);
  EXPECT_EQ(Process(MMS_PROCESS_MESSAGE_NUMBER, MMS_MSGBOX_MYFOLDER1), 0u);
  EXPECT_EQ(gs_NumberInMsgBox.v_NumberInInbox, 3u);
  EXPECT_EQ(gs_NumberInMsgBox.v_NumberInDraft, 2u);
  EXPECT_EQ(Process(MMS_PROCESS_UNREAD_MESSAGE_NUMBER, MMS_MSGBOX_INBOX), 3u);
  EXPECT_EQ(gv_UnreadMessageNumber, 1u);
  EXPECT_EQ(Process(MMS_PROCESS_READ_MESSAGE_NUMBER_INBOX, MMS_MSGBOX_INBOX), 2u);
  EXPECT_EQ(Process(MMS_PROCESS_UNREAD_MESSAGE_NUMBER_INBOX, MMS_MSGBOX_INBOX), 1u);
  // Every local list went back to its owner.
  EXPECT_EQ(gs_MmsContext.p_LocalMessageHeaderList, nullptr);
}

TEST_F(Boxes, DeleteAllStepsThroughTheChosenBoxes) {
  // Inbox read messages, then the draft box; a message in a transfer stays.
  ASSERT_TRUE(mms3_98SetReceivingMmsStatus(3, MMS_ACK_IND));
  gv_MessageDeleteAll = 1 << 1 | 1 << 4 | 1 << 0;
  AsMmi([] { mms3_83CheckMessageDeleteAll(); });
  EXPECT_EQ(g_Store.size(), 5u);  // 1 deleted
  EXPECT_NE(gv_MessageDeleteAll & 1 << 1, 0);  // 3 is still read and listed
  // Nothing deletable left in the inbox: bit 1 clears and the same step
  // goes on to the draft box.
  AsMmi([] { mms3_83CheckMessageDeleteAll(); });
  EXPECT_EQ(gv_MessageDeleteAll & 1 << 1, 0);
  EXPECT_EQ(g_Store.size(), 4u);
  AsMmi([] { mms3_83CheckMessageDeleteAll(); });
  EXPECT_EQ(Process(MMS_PROCESS_MESSAGE_NUMBER, MMS_MSGBOX_DRAFT), 0u);
  EXPECT_NE(gv_MessageDeleteAll & 1 << 0, 0);  // the emptied box is seen on the next step
  AsMmi([] { mms3_83CheckMessageDeleteAll(); });
  EXPECT_EQ(gv_MessageDeleteAll, 0u);
  EXPECT_EQ(g_Store.size(), 3u);  // 2 (unread), 3 (in a transfer), 4 (outbox)
  // A message a session of the scheduler holds stays too.
  static const t_mms_SchedulerLink s_Holds4 = {
      [](u32 id) -> u8 { return id == 4; }, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  gp_mms_Scheduler = &s_Holds4;
  gv_MessageDeleteAll = 1 << 3;
  EXPECT_EQ(Process(MMS_PROCESS_DELETE_ALL, MMS_MSGBOX_OUTBOX), 0u);
  EXPECT_EQ(g_Store.size(), 3u);
  gp_mms_Scheduler = nullptr;
  EXPECT_EQ(Process(MMS_PROCESS_DELETE_ALL, MMS_MSGBOX_OUTBOX), 1u);
  EXPECT_EQ(g_Store.size(), 2u);
  // A deletion the engine refuses ends the step with 0.
  g_DeleteFails = true;
  gv_MessageDeleteAll = 1 << 2;
  EXPECT_EQ(Process(MMS_PROCESS_DELETE_ALL, MMS_MSGBOX_INBOX), 0u);
  EXPECT_EQ(g_Store.size(), 2u);
}

}  // namespace
