// The data-connection queue: one activation or release at a time, transport
// requests held until their connection is up, failures and withdrawals.
#include "mm1test.h"
#include "tm5int.h"

namespace {

using mm1test::Got;
using mm1test::Spy;

// Fills in what a retrieval needs from an earlier notification: the transaction id, the URL to
// fetch and the announced size. Store takes it as the callback that completes the header.
void Notification(MM_S_MESSAGE_HEADER* h) {
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  m.pMmsTransactionId = GetUcs2String("N-1");
  m.pUrl = GetUcs2String("http://mmsc.test/n1");
  m.size = 2000;
}

// Fixture for two transactions that compete for the connection. Net().bearer records the
// activation and release calls, and while hold is set it leaves them unanswered until the test
// calls Finish.
class NetworkQueue : public mm1test::Engine {
 protected:
  void SetUp() override {
    Engine::SetUp();
    // The second client needs its handler before its evt is passed to a request, or its events
    // would have nowhere to go.
    other_.evt.handler = mm1test::SpyHandler;
  }
  MM_MESSAGE_ID Inbox() { return Store(EMlInbox, nullptr, nullptr, {}, Notification); }
  // Writes expected calls in the form the bearer records them, so {"Activate", 7} becomes
  // "Activate 7". The comparison then covers the order as well as the number of calls.
  static std::vector<std::string> Calls(std::initializer_list<std::pair<const char*, MM_MESSAGE_ID>> l) {
    std::vector<std::string> r;
    for (const auto& c : l) r.push_back(std::string(c.first) + " " + std::to_string(c.second));
    return r;
  }
  // Keeps the two events that close a transaction and drops the rest, so a size of 1 means it
  // ended exactly once.
  static std::vector<Got> EndsOf(const Spy& s) {
    std::vector<Got> r;
    for (const Got& g : s.got)
      if (g.id == V3_EBNX_NetworkOpDone || g.id == V3_EBNX_OpError) r.push_back(g);
    return r;
  }
  // A second client, so the end of one transaction can be told from that of the other.
  Spy other_;
};

TEST_F(NetworkQueue, ASecondRetrievalWaitsForTheFirstActivationAndItsGetForItsOwn) {
  const MM_MESSAGE_ID a = Inbox(), b = Inbox();
  Net().reply.body = mm1test::RetrieveConf(mm1test::Pattern(500));
  // Holding the activation stops both transactions at a known point, where their states can be
  // looked at.
  Net().bearer.hold = true;
  ASSERT_EQ(TM_GetMessageAsync(&spy_.evt, a), V3_ENoError);
  ASSERT_EQ(TM_GetMessageAsync(&other_.evt, b), V3_ENoError);
  EXPECT_EQ(tmFindContext(a)->wapActivated, EActivating);
  // Only one activation runs at a time, so the second context is queued and the bearer has not
  // heard of it yet.
  EXPECT_EQ(tmFindContext(b)->wapActivated, EActivatePending);
  mmsdevtest::Pump();
  EXPECT_TRUE(Net().requests.empty()) << "no GET before the connection is up";
  // Both GETs have been made but are parked in their contexts. netifEventId names the parked event
  // and goes back to 0 once the request is passed on.
  EXPECT_EQ(tmFindContext(a)->netifEventId, V3_EBNX_MM1UPMmsGet);
  EXPECT_EQ(tmFindContext(b)->netifEventId, V3_EBNX_MM1UPMmsGet);
  EXPECT_EQ(Net().bearer.calls, Calls({{"Activate", a}}));

  // Answering the first activation does two things: it lets the first GET go and starts the
  // activation of the second context.
  ASSERT_TRUE(Net().bearer.Finish());
  mmsdevtest::Pump();
  ASSERT_EQ(Net().requests.size(), 1u) << "the first GET goes, the second still waits";
  EXPECT_EQ(tmFindContext(a)->wapActivated, EActivated);
  EXPECT_EQ(tmFindContext(a)->netifEventId, 0);
  EXPECT_EQ(tmFindContext(b)->wapActivated, EActivating);
  EXPECT_EQ(Net().bearer.calls, Calls({{"Activate", a}, {"Activate", b}}));

  ASSERT_TRUE(Net().bearer.Finish());
  mmsdevtest::Pump();
  EXPECT_EQ(Net().requests.size(), 2u);
  // Later calls are no longer held. The loop below answers those still open and runs the engine
  // after each, because one answer can start the next call in the queue.
  Net().bearer.hold = false;
  mmsdevtest::RunAll();
  while (Net().bearer.Finish()) mmsdevtest::RunAll();
  ASSERT_EQ(EndsOf(spy_).size(), 1u);
  EXPECT_EQ(EndsOf(spy_)[0].id, V3_EBNX_NetworkOpDone);
  ASSERT_EQ(EndsOf(other_).size(), 1u);
  EXPECT_EQ(EndsOf(other_)[0].id, V3_EBNX_NetworkOpDone);
  // Two transactions share no activation: each id has its own activation and its own release.
  EXPECT_EQ(Net().bearer.calls, Calls({{"Activate", a}, {"Activate", b}, {"Deactivate", a}, {"Deactivate", b}}));
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

TEST_F(NetworkQueue, AFailedOrRefusedActivationEndsTheTransactionWithItsStatus) {
  struct Case {
    V3_ESTATUS refuse;    // the device call's own answer
    MESSAGE_PARAM outcome;  // the answer posted after it
    V3_ESTATUS request;   // what TM_GetMessageAsync returns
  };
  // In the first case the device accepts the call and reports V3_EWAPBusy later. In the second it
  // refuses at once, so the request itself returns the status.
  const Case cases[] = {
      {V3_ENoError, V3_EWAPBusy, V3_ENoError},
      {V3_EWAPBusy, 0, V3_EWAPBusy},
  };
  for (const Case& c : cases) {
    spy_.got.clear();
    // Both settings are written in each round, so nothing carries over from the case before.
    Net().bearer.refuseActivate = c.refuse;
    Net().bearer.outcome = c.outcome;
    const MM_MESSAGE_ID id = Inbox();
    ASSERT_EQ(TM_GetMessageAsync(&spy_.evt, id), c.request);
    mmsdevtest::RunAll();
    EXPECT_TRUE(Net().requests.empty());
    // Either way the transaction must be gone, or the message could not be requested again.
    EXPECT_EQ(mm1FindTransaction(id), nullptr);
    EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
    if (c.request != V3_ENoError) {
      EXPECT_TRUE(EndsOf(spy_).empty()) << "a refused request posts nothing";
      continue;
    }
    ASSERT_EQ(EndsOf(spy_).size(), 1u);
    EXPECT_EQ(EndsOf(spy_)[0].id, V3_EBNX_OpError);
    EXPECT_EQ(EndsOf(spy_)[0].param, 0x1400000u + V3_EWAPBusy);
  }
}

TEST_F(NetworkQueue, ASendCancelledWhileQueuedLeavesTheQueueAndEndsCancelled) {
  const MM_MESSAGE_ID a = Inbox();
  const MM_MESSAGE_ID b = Store(EMlOutbox, "+4915100000", "Hi", mm1test::Pattern(300));
  Net().reply.body = mm1test::RetrieveConf(mm1test::Pattern(500));
  Net().bearer.hold = true;
  // The retrieval goes first and occupies the queue, which leaves the send waiting behind it.
  ASSERT_EQ(TM_GetMessageAsync(&spy_.evt, a), V3_ENoError);
  ASSERT_EQ(TM_SendMessageAsync(&other_.evt, b), V3_ENoError);
  mmsdevtest::Pump();
  ASSERT_EQ(tmFindContext(b)->wapActivated, EActivatePending);
  EXPECT_EQ(TM_SendMessageCancel(b), V3_ENoError);
  mmsdevtest::Pump();
  // The send ends while the other activation is still held, so a cancel does not wait for the
  // queue to move.
  ASSERT_EQ(EndsOf(other_).size(), 1u);
  EXPECT_EQ(EndsOf(other_)[0].id, V3_EBNX_OpError);
  EXPECT_EQ(EndsOf(other_)[0].param, 0x1400000u + V3_ETransactionCancelled);
  EXPECT_FALSE(TM_IsProcessingMessage(b));
  Net().bearer.hold = false;
  while (Net().bearer.Finish()) mmsdevtest::RunAll();
  mmsdevtest::RunAll();
  // The cancelled send was taken out of the queue, so finishing the retrieval does not activate a
  // connection for it.
  EXPECT_EQ(Net().bearer.calls, Calls({{"Activate", a}, {"Deactivate", a}})) << "the send never asked";
  ASSERT_EQ(Net().requests.size(), 2u) << "the GET and the acknowledgement";
  EXPECT_FALSE(Net().requests[0].post);
  ASSERT_EQ(EndsOf(spy_).size(), 1u);
  EXPECT_EQ(EndsOf(spy_)[0].id, V3_EBNX_NetworkOpDone);
  // Still one event: draining the queue did not report the cancelled send a second time.
  EXPECT_EQ(EndsOf(other_).size(), 1u);
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

TEST_F(NetworkQueue, ATransactionEndingWhileItsActivationRunsIsReleasedBeforeItsContextGoes) {
  const MM_MESSAGE_ID a = Inbox();
  Net().bearer.hold = true;
  ASSERT_EQ(TM_GetMessageAsync(&spy_.evt, a), V3_ENoError);
  EXPECT_EQ(TM_GetMessageCancel(a), V3_ENoError);
  mmsdevtest::Pump();
  // The client hears of the cancel straight away, although the device has not answered the
  // activation.
  ASSERT_EQ(EndsOf(spy_).size(), 1u);
  EXPECT_EQ(EndsOf(spy_)[0].param, 0x1400000u + V3_ETransactionCancelled);
  ASSERT_NE(tmFindContext(a), nullptr) << "the context waits for its connection";
  // The context remembers that its transaction is over, so that the answer to the activation leads
  // to a release and not to a GET.
  EXPECT_EQ(tmFindContext(a)->wapActivated, EActivatingPendingTransactionDone);
  ASSERT_TRUE(Net().bearer.Finish());
  mmsdevtest::Pump();
  ASSERT_NE(tmFindContext(a), nullptr);
  EXPECT_EQ(tmFindContext(a)->wapActivated, ETransactionDone);
  EXPECT_EQ(Net().bearer.calls, Calls({{"Activate", a}, {"Deactivate", a}}));
  // This Finish answers the release. Only then may the context go, because until now a device
  // answer for it was outstanding.
  ASSERT_TRUE(Net().bearer.Finish());
  mmsdevtest::Pump();
  EXPECT_EQ(tmFindContext(a), nullptr);
  EXPECT_TRUE(Net().requests.empty());
  EXPECT_EQ(EndsOf(spy_).size(), 1u);
}

TEST_F(NetworkQueue, ATransportRequestWithoutItsTransactionIsDropped) {
  auto* get = static_cast<MM1_S_MMSGET*>(MMS_MemMgr_Callocate(1, sizeof(MM1_S_MMSGET)));
  ASSERT_NE(get, nullptr);
  *get = MM1_S_MMSGET{nullptr, nullptr, &spy_.evt, 4711};
  EXPECT_EQ(TM_RouteNetworkEvent(V3_EBNX_TM_UPMmsGet, 2, rtk_PtrToU32(get), nullptr), V3_ENoError);
  mmsdevtest::RunAll();
  // The dropped request is still the sender's to free, even though the event returned V3_ENoError.
  MMS_MemMgr_Deallocate(get);
  EXPECT_TRUE(spy_.got.empty());
  EXPECT_TRUE(Net().requests.empty());
}

}  // namespace
