// The transaction manager's requests over MM1 and the test transport: one
// completion per request, refusals that post nothing, cancels, the states
// a transaction runs through and what the device layer is told.
#include "mm1test.h"
#include "tm5int.h"

namespace {

using mm1test::Bytes;
using mm1test::Got;
using mm1test::Pattern;

const Bytes kSendConf = {0x8C, 0x81, 0x98, '4', '6', '6', '0', 0, 0x8D, 0x90, 0x92, 0x80};

// The adjusters build on each other: Retrieved and Pending each add one flag to this notification,
// and RetrievedPending sets both, so an entry's flags alone decide which requests the manager
// accepts.
void Notification(MM_S_MESSAGE_HEADER* h) {
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  m.pMmsTransactionId = GetUcs2String("N-1");
  m.pUrl = GetUcs2String("http://mmsc.test/n1");
  // The announced size differs from the 6000 octets the retrieval test serves, so a msgSize of
  // 2000 there can only have come from the notification.
  m.size = 2000;
}
void Retrieved(MM_S_MESSAGE_HEADER* h) {
  Notification(h);
  h->messageTypeHeader.mms.retrieved = MTrue;
}
void Pending(MM_S_MESSAGE_HEADER* h) {
  Notification(h);
  h->messageTypeHeader.mms.pendingAck = MTrue;
}
void RetrievedPending(MM_S_MESSAGE_HEADER* h) {
  Retrieved(h);
  h->messageTypeHeader.mms.pendingAck = MTrue;
}

class TransactionManager : public mm1test::Engine {
 protected:
  MM_MESSAGE_ID Outbox() { return Store(EMlOutbox, "+4915100000", "Hi", Pattern(3000)); }
  MM_MESSAGE_ID Inbox(void (*adjust)(MM_S_MESSAGE_HEADER*)) { return Store(EMlInbox, nullptr, nullptr, {}, adjust); }
};

TEST_F(TransactionManager, ASendRunsItsStatesAndCompletesWithOne) {
  const MM_MESSAGE_ID id = Outbox();
  Net().reply.body = kSendConf;
  ASSERT_EQ(TM_SendMessageAsync(&spy_.evt, id), V3_ENoError);
  // The context is inspected before the event loop turns: the send state is already set while the
  // bearer is still activating. After RunAll the test asks by id instead of using ctx, because the
  // transaction has ended by then.
  TM_S_CONTEXT* ctx = tmFindContext(id);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->eEventState, ETxSendingBody);
  EXPECT_EQ(ctx->eProtocolState, EtmSending);
  EXPECT_EQ(ctx->wapActivated, EActivating);
  EXPECT_TRUE(TM_IsProcessingMessage(id));
  mmsdevtest::RunAll();
  const std::string n = std::to_string(id);
  EXPECT_EQ(Net().bearer.calls, std::vector<std::string>({"Activate " + n, "Deactivate " + n}));
  EXPECT_FALSE(TM_IsProcessingMessage(id));
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_NetworkOpDone);
  // A finished send carries 1 and a finished retrieval or answer carries 0, under the same
  // V3_EBNX_NetworkOpDone.
  EXPECT_EQ(Ends()[0].param, 1u);
  // The assertion must stop the test on an empty list, because back() on an empty vector is
  // undefined.
  ASSERT_FALSE(Of(V3_EBNX_OpProgress).empty());
  EXPECT_EQ(Of(V3_EBNX_OpProgress).back().param, 100u);
  EXPECT_EQ(Net().device, std::vector<std::string>({"Sent " + n + " 128"}));
}

TEST_F(TransactionManager, ARetrievalCompletesWithZeroAndTellsTheDeviceLayer) {
  const MM_MESSAGE_ID id = Inbox(Notification);
  Net().reply.body = mm1test::RetrieveConf(Pattern(6000));
  // Retrieve-Text after Retrieve-Status: both reach the device layer.
  const u8 k_Status[] = {0x99, 0x80};
  // The + 2 steps over the matched pair, so the text header goes in directly behind the status
  // value. The reply has to be complete before RunAll lets the transport serve it.
  auto at = std::search(Net().reply.body.begin(), Net().reply.body.end(), k_Status, k_Status + 2) + 2;
  Net().reply.body.insert(at, {0x9A, 'F', 'i', 'n', 'e', 0});
  ASSERT_EQ(TM_GetMessageAsync(&spy_.evt, id), V3_ENoError);
  EXPECT_EQ(tmFindContext(id)->eEventState, ERxReceivingBody);
  EXPECT_EQ(tmFindContext(id)->msgSize, 2000u);
  // While the first request is in flight, both a second retrieval and an answer for the same id
  // are refused. Neither adds a completion, which is why exactly one is expected further down.
  EXPECT_EQ(TM_GetMessageAsync(&spy_.evt, id), V3_EDuplicateTransaction);
  EXPECT_EQ(TM_ProcessAckForMessage(&spy_.evt, id), V3_EDuplicateTransaction);
  mmsdevtest::RunAll();
  ASSERT_EQ(Net().requests.size(), 2u);
  EXPECT_EQ(Net().requests[0].url, "http://mmsc.test/n1");
  ASSERT_TRUE(Net().requests[1].post);
  ASSERT_GE(Net().requests[1].pdu.size(), 2u);
  EXPECT_EQ(Net().requests[1].pdu[1], 0x85) << "a retrieval by the user is acknowledged";
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_NetworkOpDone);
  EXPECT_EQ(Ends()[0].param, 0u);
  const std::string s = std::to_string(id);
  // The 128 is the 0x80 of the Retrieve-Status, and Fine is the inserted text. The retrieval phase
  // closes before the acknowledge phase opens, and each End line carries its status, 0 for
  // success.
  EXPECT_EQ(Net().device, std::vector<std::string>({"BeginRetrieval " + s, "Retrieved " + s + " 128 Fine",
                                                    "EndRetrieval " + s + " 0", "BeginAck " + s,
                                                    "EndAck " + s + " 0"}));
  // The body is stored from the Content-Type on, the header from the response.
  MM_S_MESSAGE_HEADER* h = nullptr;
  ASSERT_EQ(MM_RetrieveMessageHeader(id, &h), V3_ENoError);
  EXPECT_TRUE(h->messageTypeHeader.mms.retrieved);
  EXPECT_TRUE(MMS_StringCompare(h->messageTypeHeader.mms.pServerMessageId, mm1test::W("S-9").data()));
  // The header is released through its own freeFunc, so every check on it has to come before this
  // call.
  h->memHdr.freeFunc(h);
  Bytes body(8000);
  // size goes in as the buffer's capacity, 8000, and comes back as the stored length, to which the
  // buffer is then cut. The expected body is 2 + 6000 = 6002 octets, so it fits.
  MDword size = static_cast<MDword>(body.size());
  ASSERT_EQ(MM_RetrieveMessageBody(id, body.data(), &size), V3_ENoError);
  body.resize(size);
  Bytes want = {0x84, 0xA3};
  const Bytes pattern = Pattern(6000);
  want.insert(want.end(), pattern.begin(), pattern.end());
  EXPECT_EQ(body, want);
  // An empty arena shows that the transaction's context was released, not merely marked idle.
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

TEST_F(TransactionManager, RequestsRefusedAtOncePostNothingAndKeepNothing) {
  const MM_MESSAGE_ID retrieved = Inbox(Retrieved), pending = Inbox(Pending), answered = Inbox(Notification);
  // Without an adjuster the entry gets no URL, so a retrieval has nothing to fetch.
  const MM_MESSAGE_ID nourl = Inbox(nullptr);
  struct Case {
    V3_ESTATUS (*request)(EVT_HANDLE, MM_MESSAGE_ID);
    MM_MESSAGE_ID id;
    V3_ESTATUS status;
  };
  // The flags pick the refusal. A pending notification can't be fetched before it is answered, one
  // with no answer pending can't be answered again, and a pending one that isn't retrieved gets
  // V3_ENotSupported, whereas the next test has a retrieved and pending one accepted.
  const Case cases[] = {
      {TM_GetMessageAsync, retrieved, V3_EMessageRetrievedEarlier},
      {TM_GetMessageAsync, pending, V3_ENotifyNotProcessed},
      {TM_GetMessageAsync, 999, V3_EHeaderNotFound},
      {TM_GetMessageAsync, nourl, V3_EContIdNotFound},
      {TM_ProcessAckForMessage, answered, V3_ENotifyAlreadyProcessed},
      {TM_ProcessAckForMessage, 999, V3_EHeaderNotFound},
      {TM_ProcessAckForMessage, pending, V3_ENotSupported},
      {TM_SendMessageAsync, 999, V3_EHeaderNotFound},
      {TM_ForwardMessageAsync, answered, V3_ENotSupported},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.request(&spy_.evt, c.id), c.status) << c.id;
  }
  // No transaction was ever started for this entry, so there is nothing to cancel.
  EXPECT_EQ(TM_SendMessageCancel(answered), V3_EInvalidMsgId);
  EXPECT_EQ(TM_GetMessageCancel(answered), V3_EInvalidMsgId);
  // Completions arrive through the event loop, so the checks for silence mean something only after
  // it has run dry.
  mmsdevtest::RunAll();
  EXPECT_TRUE(spy_.got.empty());
  EXPECT_TRUE(Net().requests.empty());
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
  for (const Case& c : cases) EXPECT_FALSE(TM_IsProcessingMessage(c.id));
  // The failed retrieval ended the phase it had begun.
  const std::string s = std::to_string(nourl);
  // Only the entry without a URL got far enough to begin a phase; the other refusals leave no
  // trace in the device log.
  EXPECT_EQ(Net().device, std::vector<std::string>({"BeginRetrieval " + s,
                                                    "EndRetrieval " + s + " " + std::to_string(V3_EContIdNotFound)}));
}

TEST_F(TransactionManager, AnAnswerToARetrievedNotificationIsAnNotifyRespWithRetrieved) {
  const MM_MESSAGE_ID id = Inbox(RetrievedPending);
  ASSERT_EQ(TM_ProcessAckForMessage(&spy_.evt, id), V3_ENoError);
  EXPECT_EQ(tmFindContext(id)->eEventState, ERxSendNotifyResp);
  mmsdevtest::RunAll();
  // The message is already retrieved, so the answer is the single request and no get precedes it.
  ASSERT_EQ(Net().requests.size(), 1u);
  const Bytes& pdu = Net().requests[0].pdu;
  ASSERT_GE(pdu.size(), 2u);
  EXPECT_EQ(pdu[1], 0x83);
  EXPECT_TRUE(mm1test::Contains(pdu, Bytes({0x95, 0x81})));
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_NetworkOpDone);
  EXPECT_EQ(Ends()[0].param, 0u);
  const std::string s = std::to_string(id);
  // The device layer hears of the answer's outcome only after the acknowledge phase has ended.
  EXPECT_EQ(Net().device,
            std::vector<std::string>({"BeginAck " + s, "EndAck " + s + " 0", "NotifyRespInd " + s + " 0"}));
}

TEST_F(TransactionManager, FailuresAndCancelsEndWithOneErrorOfTheManager) {
  // An HTTP error on the send.
  const MM_MESSAGE_ID a = Outbox();
  Net().reply.start = V3_EHTTPServiceUnavailable;
  ASSERT_EQ(TM_SendMessageAsync(&spy_.evt, a), V3_ENoError);
  mmsdevtest::RunAll();
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_OpError);
  // The parameter is the failing status added to a fixed base of 0x1400000, so subtracting the
  // base gives the status back.
  EXPECT_EQ(Ends()[0].param, 0x1400000u + V3_EHTTPServiceUnavailable);
  // A cancelled send and a cancelled retrieval.
  spy_.got.clear();
  // The transport has to succeed again here, or the HTTP error could end these transactions
  // instead of the cancel.
  Net().reply.start = V3_ENoError;
  const MM_MESSAGE_ID b = Outbox(), c = Inbox(Notification);
  ASSERT_EQ(TM_SendMessageAsync(&spy_.evt, b), V3_ENoError);
  ASSERT_EQ(TM_GetMessageAsync(&spy_.evt, c), V3_ENoError);
  // The send is cancelled before the loop has turned at all, the retrieval only after a Pump, so
  // two different stages are covered. Each cancel returns success at once, and its error
  // completion is counted after RunAll.
  EXPECT_EQ(TM_SendMessageCancel(b), V3_ENoError);
  mmsdevtest::Pump();
  EXPECT_EQ(TM_GetMessageCancel(c), V3_ENoError);
  mmsdevtest::RunAll();
  ASSERT_EQ(Ends().size(), 2u);
  for (const Got& g : Ends()) {
    EXPECT_EQ(g.id, V3_EBNX_OpError);
    EXPECT_EQ(g.param, 0x1400000u + V3_ETransactionCancelled);
  }
  // A broken response: one error, once MM1's transaction is cancelled too.
  spy_.got.clear();
  const MM_MESSAGE_ID d = Inbox(Notification);
  const size_t before = Net().requests.size();
  ASSERT_EQ(TM_GetMessageAsync(&spy_.evt, d), V3_ENoError);
  // Events run one at a time until the transport holds the new request, which lets the test feed
  // the response by hand. A Pump that returns 0 ends the loop, so a request that never comes fails
  // the next assertion instead of hanging.
  while (Net().requests.size() == before && mmsdevtest::Pump(1) != 0) {
  }
  ASSERT_EQ(Net().requests.size(), before + 1);
  const MDword h = Net().requests.back().handle;
  ASSERT_TRUE(Q7_MmsHandleMsgStart(h, V3_ENoError));
  // A null pointer with a length of 1 is what breaks the response. Start and end both report
  // V3_ENoError, so the V3_EOutOfMemory expected below stems from this call.
  Q7_MmsHandleMsgData(h, nullptr, 1);
  Q7_MmsHandleMsgEnd(h, V3_ENoError);
  mmsdevtest::RunAll();
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].param, 0x1400000u + V3_EOutOfMemory);
  EXPECT_EQ(mm1FindTransaction(d), nullptr);
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

TEST_F(TransactionManager, TheStateChangeEndsTheNotifiedPhaseBeforeBeginningTheNext) {
  // The context is built directly, with no request behind it, so the test owns it and must destroy
  // it at the end. The message id 5 only labels the device lines.
  TM_S_CONTEXT* ctx = tmContextConstructor(MFalse);
  ASSERT_NE(ctx, nullptr);
  ctx->messageId = 5;
  EXPECT_EQ(tmSetNetworkState(ctx, ERxReceivingBody, MTrue, V3_ENoError), V3_ENoError);
  EXPECT_EQ(ctx->wapActivated, EActivating);
  mmsdevtest::Pump();
  EXPECT_EQ(ctx->wapActivated, EActivated);
  tmSetNetworkState(ctx, ERxUpdatingHeader, MTrue, V3_ENoError);
  tmSetNetworkState(ctx, ERxSendAckowledgeInd, MTrue, V3_ENoError);
  // Going idle with an error closes the open acknowledge phase with that status, while the
  // retrieval phase before it has already ended with 0.
  tmSetNetworkState(ctx, EIdle, MFalse, V3_EWAPBusy);
  // The bearer passes through an intermediate state in both directions and settles only once the
  // loop has been pumped.
  EXPECT_EQ(ctx->wapActivated, EDeactivating);
  mmsdevtest::Pump();
  EXPECT_EQ(ctx->wapActivated, EDeactivated);
  EXPECT_EQ(ctx->eNotifiedState, EIdle);
  EXPECT_EQ(Net().device, std::vector<std::string>({"BeginRetrieval 5", "EndRetrieval 5 0", "BeginAck 5",
                                                    "EndAck 5 " + std::to_string(V3_EWAPBusy)}));
  tmContextDestructor(ctx);
}

}  // namespace
