// MM1 transactions over the test transport: transaction ids, the headers
// built from the stored message and the settings, the PDU given block by
// block, the single completion of each exchange, HTTP errors, cancels and
// refusals.
#include "mm10int.h"
#include "mm1test.h"

namespace {

using mm1test::Bytes;
using mm1test::Got;
using mm1test::Pattern;

// Field octets of a posted header.
Bytes Field(MByte code, const std::string& text) {
  // The code with its top bit set, the text, then a zero octet: Field(0x18, "4660") gives 0x98,
  // the four digits and 0.
  Bytes b{static_cast<u8>(code | 0x80)};
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return b;
}

// Fixture for the cases below: it stores outbox messages, runs whole sends and reads back
// transaction ids. Events reach spy_, from which Ends() and Of() pick.
class Mm1 : public mm1test::Engine {
 protected:
  MM_MESSAGE_ID Outbox(const Bytes& body = Pattern(700)) { return Store(EMlOutbox, "+4915100000", "Hi", body); }
  // Runs a send of id to its end; the PDU the transport got.
  Bytes Send(MM_MESSAGE_ID id) {
    // Remembered to tell whether this send reached the transport at all. Without the comparison a
    // send that failed early would return the PDU of an earlier request.
    const size_t before = Net().requests.size();
    Connect(id);
    EXPECT_EQ(MM1_SendMMSMessageAsync(&spy_.evt, id), V3_ENoError);
    mmsdevtest::RunAll();
    return Net().requests.size() > before ? Net().requests.back().pdu : Bytes{};
  }
  std::string TransactionId(MM_MESSAGE_ID id) {
    MSafeString s{};
    EXPECT_EQ(MM_UtilGetMmsTransactionId(id, &s), V3_ENoError);
    std::string r;
    // The ids consist of ASCII characters, so narrowing each UCS2 unit loses nothing.
    for (const UCS2* p = s.pString; p != nullptr && *p != 0; ++p) r += static_cast<char>(*p);
    StaticSafeStringDestructor(&s);
    return r;
  }
};

// The counter starts at MM1_FIRST_TRANSACTION_ID, 0x1234, which is 4660 in decimal, and each send
// takes the next number.
TEST_F(Mm1, SendsTakeIncreasingTransactionIdsByTheSettingsRule) {
  const MM_MESSAGE_ID a = Outbox(), b = Outbox(), c = Outbox();
  Net().reply.body = {0x8C, 0x81, 0x98, '1', 0, 0x8D, 0x90, 0x92, 0x80};
  for (MM_MESSAGE_ID id : {a, b, c}) Send(id);
  EXPECT_EQ(TransactionId(a), "4660");
  EXPECT_EQ(TransactionId(b), "4661");
  EXPECT_EQ(TransactionId(c), "4662");
  ASSERT_EQ(Net().requests.size(), 3u);
  // The stored id must also be the one that went out, so the second PDU is searched for it.
  EXPECT_TRUE(mm1test::Contains(Net().requests[1].pdu, Field(0x18, "4661")));
  // The date-time rule: day, month, year, hour, minute, second, then the
  // counter, which starts from the day's milliseconds.
  DAL_ApplicationUnInitialise();
  // A new engine starts the counter afresh; otherwise it would carry on from the three ids taken
  // above.
  ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  Net().set.idRule = EDateTimeRandomIncrement;
  // The milliseconds at 09:07:03: 9 * 3600000 + 7 * 60000 + 3 * 1000 = 32823000.
  Net().set.systemTick = 32823000;
  const MM_MESSAGE_ID d = Outbox();
  Send(d);
  // Reads as 05, 03, 2006, 09, 07, 03 and then the counter 32823000. That makes 22 characters,
  // within the 30 allowed for an id.
  EXPECT_EQ(TransactionId(d), "0503200609070332823000");
  EXPECT_EQ(Ends().back().id, V3_EBNX_MM1_OpDone);
}

TEST_F(Mm1, ASendPostsTheHeaderBuiltFromTheStoreAndSettingsThenTheStoredBody) {
  Net().set.priority = 130;
  Net().set.deliverReport = true;
  // The fields after the type are year, month, day, hour, minute and second, so this is one day
  // from now.
  Net().set.expiry = MM_S_TIME_STAMP{ETimestampRelative, 0, 0, 1, 0, 0, 0};
  const Bytes body = Pattern(9000);
  const MM_MESSAGE_ID id = Outbox(body);
  Net().reply.room = 333;
  const Bytes pdu = Send(id);
  ASSERT_EQ(Net().requests.size(), 1u);
  const mmsdevtest::NetRequest& r = Net().requests[0];
  EXPECT_TRUE(r.post);
  EXPECT_EQ(r.url, "http://mmsc.test/mms");
  EXPECT_EQ(r.contentType, "application/vnd.wap.mms-message");
  // The size announced to the transport has to match what it could pull, or it would wait for
  // octets that never come.
  ASSERT_EQ(r.pduSize, pdu.size());
  ASSERT_GT(pdu.size(), body.size());
  // The length of the header is not fixed, so it is found by cutting the known body off the end.
  const Bytes head(pdu.begin(), pdu.end() - static_cast<long>(body.size()));
  EXPECT_EQ(Bytes(pdu.end() - static_cast<long>(body.size()), pdu.end()), body);
  // Type, transaction id, version 1.0, From as the insert-address token,
  // Subject, To with its type, priority high, Sender-Visibility Show,
  // Delivery-Report Yes, Read-Reply No, expiry one day.
  EXPECT_EQ(Bytes(head.begin(), head.begin() + 2), Bytes({0x8C, 0x80}));
  EXPECT_TRUE(mm1test::Contains(head, Field(0x18, "4660")));
  EXPECT_TRUE(mm1test::Contains(head, Bytes({0x8D, 0x90})));
  EXPECT_TRUE(mm1test::Contains(head, Bytes({0x89, 0x01, 0x81})));
  // The address type is added in encoding; the store holds the bare number.
  EXPECT_TRUE(mm1test::Contains(head, Field(0x17, "+4915100000/TYPE=PLMN")));
  // The octet 0x04 is a length and counts the four octets after it, including the closing zero.
  EXPECT_TRUE(mm1test::Contains(head, Bytes({0x96, 0x04, 0xEA, 'H', 'i', 0})));
  for (const Bytes& f : {Bytes{0x8F, 0x82}, Bytes{0x94, 0x81}, Bytes{0x86, 0x80}, Bytes{0x90, 0x81}})
    EXPECT_TRUE(mm1test::Contains(head, f));
  // The inner length 3 covers 0x01 0x51 0x80, which is 86400, the seconds of one day. The outer
  // length 5 covers everything after itself.
  EXPECT_TRUE(mm1test::Contains(head, Bytes({0x88, 0x05, 0x81, 0x03, 0x01, 0x51, 0x80})));
  // No reply charging at version 1.0.
  for (MByte c : {0x9C, 0x9D, 0x9E, 0x9F}) EXPECT_EQ(std::count(head.begin(), head.end(), c), 0) << int(c);
  // Progress while posting, ending at 100; one completion.
  const std::vector<Got> p = Of(V3_EBNX_OpProgress);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.back().param, 100u);
  // Progress comes with event type 0, unlike the completion events, which are posted with type 1.
  for (const Got& g : p) EXPECT_EQ(g.type, 0);
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_MM1_OpDone);
  EXPECT_EQ(Ends()[0].param, 1u);
  // The stored header took the settings and is being sent.
  MM_E_PRIORITY prio = 0;
  EXPECT_EQ(MM_UtilGetMmsPriority(id, &prio), V3_ENoError);
  EXPECT_EQ(prio, 130);
}

// Drives mm1ProcessRequestPostData directly on a context filled by hand, so that the borders
// between header and parts fall at known offsets.
TEST_F(Mm1, ThePduIsGivenHeaderFirstThenPartByPartWithoutGaps) {
  MM1_S_TRANSACTION_CONTEXT* ctx = mm1ContextConstructor(ETranSend, &spy_.evt);
  ASSERT_NE(ctx, nullptr);
  const Bytes hdr = Pattern(300, 3), p0 = Pattern(5000, 5), p1 = Pattern(100, 9);
  // Must come from the engine heap, because giving out the last header octet frees it.
  ctx->pHdrBuf = ctx->pTempPtr = static_cast<MByte*>(MMS_MemMgr_Allocate(300));
  std::copy(hdr.begin(), hdr.end(), ctx->pHdrBuf);
  auto* m = static_cast<MM_S_MESSAGE*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE)));
  // Called once the last part has been given, so the message, its array and the part data are
  // allocated from the engine heap as well.
  m->memHdr.freeFunc = FreeMessage;
  m->pBody.numMessageParts = 2;
  m->pBody.ppMessageParts =
      static_cast<MM_S_MESSAGE_PART_DATA**>(MMS_MemMgr_Callocate(2, sizeof(MM_S_MESSAGE_PART_DATA*)));
  const Bytes* parts[2] = {&p0, &p1};
  for (int i = 0; i < 2; ++i) {
    auto* d = static_cast<MM_S_MESSAGE_PART_DATA*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_PART_DATA)));
    d->size = static_cast<u32>(parts[i]->size());
    d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(d->size));
    std::copy(parts[i]->begin(), parts[i]->end(), d->pData);
    m->pBody.ppMessageParts[i] = d;
  }
  ctx->pMessage = m;
  // Refers to the message's own array and is not a second owner.
  ctx->ppMsgPart = m->pBody.ppMessageParts;
  ctx->lNoOfParts = 2;
  // Set in advance, because the step from header to body moves only the pointer to the first part.
  ctx->lBodyPartSize = 5000;
  ctx->lHdrSize = 300;
  // 300 header octets and parts of 5000 and 100. The percentages are taken from this sum.
  ctx->lMsgSize = 5400;
  ctx->lMsgType = ESendReq;
  ctx->eTranState = ETranPost;
  Bytes all, buf(1024);
  std::vector<MInt32> sizes;
  for (;;) {
    // The offset is what has been collected so far, which is the only one accepted for the next
    // block.
    MM1_S_REQUESTPOSTDATA r{1, buf.data(), 1024, static_cast<MInt32>(all.size()), V3_ENoError};
    mm1ProcessRequestPostData(ctx, &r);
    // A finished PDU answers with 0, and that ends the loop.
    if (r.bufSize == 0) break;
    sizes.push_back(r.bufSize);
    all.insert(all.end(), buf.begin(), buf.begin() + r.bufSize);
  }
  // The first block takes 300 + 724 octets, the next four take 4096 from the first part, and its
  // remaining 180 join the 100 of the second part in the last block.
  EXPECT_EQ(sizes, std::vector<MInt32>({1024, 1024, 1024, 1024, 1024, 280}));
  Bytes want = hdr;
  want.insert(want.end(), p0.begin(), p0.end());
  want.insert(want.end(), p1.begin(), p1.end());
  EXPECT_EQ(all, want);
  EXPECT_TRUE(ctx->bHdrComplete && ctx->bBodyComplete);
  EXPECT_EQ(ctx->pMessage, nullptr);
  mmsdevtest::Pump();
  const std::vector<Got> p = Of(V3_EBNX_OpProgress);
  // Each of the six blocks holds body octets and moves the percentage: 18, 37, 56, 75, 94 and 100.
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[0].param, 1024u * 100 / 5400);
  EXPECT_EQ(p.back().param, 100u);
  // An offset that does not continue the PDU, and a finished PDU, get 0.
  MM1_S_REQUESTPOSTDATA again{1, buf.data(), 1024, 0, V3_ENoError};
  // The context stands at 5400, so offset 0 is refused even though it was valid for the first
  // block.
  mm1ProcessRequestPostData(ctx, &again);
  EXPECT_EQ(again.bufSize, 0);
  mm1FreeContext(ctx);
}

// With blocks of 7 octets, the body alone takes more than 2800 pulls. One report per pull would
// crowd out the completion.
TEST_F(Mm1, ATransportPullingTinyBlocksDoesNotFillTheQueueWithProgress) {
  const Bytes body = Pattern(20000);
  const MM_MESSAGE_ID id = Outbox(body);
  Connect(id);
  ASSERT_EQ(MM1_SendMMSMessageAsync(&spy_.evt, id), V3_ENoError);
  mmsdevtest::Pump();
  ASSERT_EQ(Net().requests.size(), 1u);
  const MDword h = Net().requests[0].handle;
  const Bytes pdu = mmsdevtest::PullPdu(h, 7);  // nothing runs meanwhile
  EXPECT_EQ(Bytes(pdu.end() - static_cast<long>(body.size()), pdu.end()), body);
  // The 16 slots are the headroom that Progress leaves for completions.
  EXPECT_LE(g_EventSlotsUsed, DAL_QUEUE_SLOTS - 16);
  mmsdevtest::Answer(h, V3_ENoError, {}, 1);
  mmsdevtest::RunAll();
  EXPECT_EQ(mmsdevtest::Rec().asserts, 0);
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_MM1_OpDone);
  const std::vector<Got> p = Of(V3_EBNX_OpProgress);
  ASSERT_FALSE(p.empty());
  // Strictly rising, so no percentage is reported twice, though some may be missing.
  for (size_t i = 1; i < p.size(); ++i) EXPECT_LT(p[i - 1].param, p[i].param);
}

TEST_F(Mm1, AnswersCarryTheirStatusTheNotificationsIdAndReportAllowed) {
  // The callback edits the header before it is stored, giving the message the id and URL that a
  // notification would have brought.
  const MM_MESSAGE_ID id = Store(EMlInbox, nullptr, nullptr, {}, [](MM_S_MESSAGE_HEADER* h) {
    h->messageTypeHeader.mms.pMmsTransactionId = GetUcs2String("T-77");
    h->messageTypeHeader.mms.pUrl = GetUcs2String("http://mmsc.test/m1");
  });
  ASSERT_NE(id, 0u);
  Net().set.reportsAllowed = false;
  Connect(id);
  ASSERT_EQ(MM1_SendMMSNotificationRespAsync(&spy_.evt, id, 131), V3_ENoError);
  // An answer is running at this moment, yet it does not count as sending or receiving the message
  // itself.
  EXPECT_EQ(MM1_GetMessageTransactionState(id), EMM1NoState);
  mmsdevtest::RunAll();
  ASSERT_EQ(Net().requests.size(), 1u);
  Bytes want{0x8C, 0x83};
  const Bytes tid = Field(0x18, "T-77");
  want.insert(want.end(), tid.begin(), tid.end());
  // 0x81 says that reports are not allowed, and 0x83 is the status 131 passed above.
  // Report-allowed comes before the status, although mm1SetWAP209Headers fills them the other way
  // round: the encoder sets the order.
  for (u8 b : {0x8D, 0x90, 0x91, 0x81, 0x95, 0x83}) want.push_back(b);
  EXPECT_EQ(Net().requests[0].pdu, want);
  Net().set.reportsAllowed = true;
  Connect(id);
  ASSERT_EQ(MM1_SendAcknowledgeIndAsync(&spy_.evt, id), V3_ENoError);
  mmsdevtest::RunAll();
  ASSERT_EQ(Net().requests.size(), 2u);
  // The acknowledgement has the same id and version but no status. Comparing the whole PDU also
  // shows that no other field slipped in.
  want = {0x8C, 0x85};
  want.insert(want.end(), tid.begin(), tid.end());
  for (u8 b : {0x8D, 0x90, 0x91, 0x80}) want.push_back(b);
  EXPECT_EQ(Net().requests[1].pdu, want);
  ASSERT_EQ(Ends().size(), 2u);
  for (const Got& g : Ends()) EXPECT_EQ(g.id, V3_EBNX_MM1_OpDone);
}

TEST_F(Mm1, HttpErrorsFailASendButNotAnAnswerAndAnAnswersResponseIsDropped) {
  const MM_MESSAGE_ID id = Outbox();
  Net().reply.start = V3_EHTTPServiceUnavailable;
  Send(id);
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_OpError);
  // The requester gets the plain status added to MM1_OP_ERROR_BASE.
  EXPECT_EQ(Ends()[0].param, 0x1800000u + V3_EHTTPServiceUnavailable);
  // Emptied between the steps, so that each one counts its own completion.
  spy_.got.clear();
  // The lower end of the range that mm1ProcessMessageStart accepts for answers, so the
  // acknowledgement still ends as done.
  Net().reply.start = V3_EHTTPMethodNotAllowed;
  Connect(id);
  ASSERT_EQ(MM1_SendAcknowledgeIndAsync(&spy_.evt, id), V3_ENoError);
  mmsdevtest::RunAll();
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_MM1_OpDone);
  EXPECT_EQ(Ends()[0].param, 1u);
  spy_.got.clear();
  Net().reply.start = V3_ENoError;
  // A response to an answer is dropped block by block; were it passed on, the requester would
  // receive parts it does not expect and would have to free them.
  Net().reply.body = Pattern(5000);
  Connect(id);
  ASSERT_EQ(MM1_SendMMSNotificationRespAsync(&spy_.evt, id, 129), V3_ENoError);
  mmsdevtest::RunAll();
  EXPECT_TRUE(Of(V3_EBNX_MM1HandleMessageData).empty());
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_MM1_OpDone);
}

TEST_F(Mm1, ARetrievalPassesTheResponseBlocksOnAndEndsOnce) {
  const MM_MESSAGE_ID id = Store(EMlInbox, nullptr, nullptr);
  const std::vector<UCS2> url = mm1test::W("http://mmsc.test/m1");
  Connect(id);
  ASSERT_EQ(MM1_RetrieveMMSMessageAsync(&spy_.evt, url.data(), id), V3_ENoError);
  EXPECT_EQ(MM1_GetMessageTransactionState(id), EMM1Receiving);
  // The message already has a running transaction, and a second one is refused without disturbing
  // the first.
  EXPECT_EQ(MM1_RetrieveMMSMessageAsync(&spy_.evt, url.data(), id), V3_EUnExpectedStatus);
  // No Connect was made for this id, and the start is refused with V3_EContIdNotFound.
  EXPECT_EQ(MM1_RetrieveMMSMessageAsync(&spy_.evt, nullptr, id + 1), V3_EContIdNotFound);
  Net().reply.body = Pattern(10000);
  mmsdevtest::RunAll();
  ASSERT_EQ(Net().requests.size(), 1u);
  EXPECT_FALSE(Net().requests[0].post);
  EXPECT_EQ(Net().requests[0].url, "http://mmsc.test/m1");
  // The blocks joined in order must equal the reply; its 10000 octets show that none is lost or
  // repeated.
  EXPECT_EQ(spy_.body, Net().reply.body);
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_MM1_OpDone);
  EXPECT_EQ(MM1_GetMessageTransactionState(id), EMM1NoState);
}

TEST_F(Mm1, CancelsEndTheTransactionOnceWithTheFirstCancelsStatus) {
  // Before the transport request: the send ends at its next step.
  const MM_MESSAGE_ID a = Outbox();
  Connect(a);
  ASSERT_EQ(MM1_SendMMSMessageAsync(&spy_.evt, a), V3_ENoError);
  // No event has been pumped yet, so the cancel finds nothing to stop at the transport and is just
  // noted in the state.
  EXPECT_EQ(MM1_CancelTransaction(a, V3_EOutOfMemory), V3_ENoError);
  EXPECT_EQ(mm1FindTransaction(a)->eTranState, ETranCancelPending);
  EXPECT_TRUE(MM1_IsTransactionBeingCancelled(a));
  mmsdevtest::RunAll();
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].param, 0x1800000u + V3_EOutOfMemory);
  EXPECT_TRUE(Net().requests.empty());
  // The transaction is gone after its completion, and a late cancel is told so.
  EXPECT_EQ(MM1_CancelTransaction(a, V3_ETransactionCancelled), V3_EInvalidMsgId);
  // While the GET is being set up: the answer arrives with 0, the cancel
  // goes out then, and the first cancel's status ends it.
  spy_.got.clear();
  const MM_MESSAGE_ID b = Store(EMlInbox, nullptr, nullptr);
  const std::vector<UCS2> url = mm1test::W("http://mmsc.test/m2");
  Connect(b);
  ASSERT_EQ(MM1_RetrieveMMSMessageAsync(&spy_.evt, url.data(), b), V3_ENoError);
  // Runs a single event and leaves the answer to the request outstanding, which is the moment when
  // a cancel has to wait.
  mmsdevtest::Pump(1);  // the step that asks for the GET
  ASSERT_EQ(MM1_CancelTransaction(b, V3_EWAPBusy), V3_ENoError);
  // The second cancel is accepted, but its status must not replace V3_EWAPBusy.
  ASSERT_EQ(MM1_CancelTransaction(b, V3_EOutOfMemory), V3_ENoError);
  mmsdevtest::Pump();
  ASSERT_EQ(Net().requests.size(), 1u);
  // Two cancels were asked for, yet the transport is told once, with the handle of the GET.
  EXPECT_EQ(Net().cancels, std::vector<MDword>({Net().requests[0].handle}));
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_OpError);
  EXPECT_EQ(Ends()[0].param, 0x1800000u + V3_EWAPBusy);
  // While the response comes: the transport is stopped, nothing follows.
  spy_.got.clear();
  const MM_MESSAGE_ID c = Outbox();
  Connect(c);
  ASSERT_EQ(MM1_SendMMSMessageAsync(&spy_.evt, c), V3_ENoError);
  mmsdevtest::Pump();
  const MDword h = Net().requests.back().handle;
  mmsdevtest::PullPdu(h, 100);
  // This time the transport has a handle and is stopped directly, without passing through the
  // delayed cancel.
  ASSERT_EQ(MM1_CancelTransaction(c, V3_ETransactionCancelled), V3_ENoError);
  u8 buf[16];
  EXPECT_EQ(Q7_MmsRequestPostData(h, buf, 16, static_cast<MInt32>(Net().requests.back().pdu.size())), 0);
  mmsdevtest::RunAll();
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].param, 0x1800000u + V3_ETransactionCancelled);
}

TEST_F(Mm1, WithoutAServerAnswersAreRefusedAndASendFails) {
  const MM_MESSAGE_ID id = Store(EMlOutbox, "+4915100000", "Hi", Pattern(700), [](MM_S_MESSAGE_HEADER* h) {
    h->messageTypeHeader.mms.pMmsTransactionId = GetUcs2String("T-1");
  });
  Net().set.server = "";
  // The missing server shows in the return value, so the requester gets no event for it.
  EXPECT_EQ(MM1_SendAcknowledgeIndAsync(&spy_.evt, id), V3_ESysBadConfig);
  EXPECT_EQ(MM1_SendMMSNotificationRespAsync(&spy_.evt, id, 129), V3_ESysBadConfig);
  Net().set.serverStatus = V3_EOutOfMemory;
  // The notification response hands on the status of the failed settings read, while the
  // acknowledgement below still returns V3_ESysBadConfig.
  EXPECT_EQ(MM1_SendMMSNotificationRespAsync(&spy_.evt, id, 129), V3_EOutOfMemory);
  EXPECT_EQ(MM1_SendAcknowledgeIndAsync(&spy_.evt, id), V3_ESysBadConfig);
  Net().set.serverStatus = V3_ENoError;
  mmsdevtest::RunAll();
  EXPECT_TRUE(spy_.got.empty());
  // A send is different: the start is accepted, as Send checks, and the missing server arrives
  // later as an error event.
  Send(id);
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].param, 0x1800000u + V3_ESysBadConfig);
  // No message has this id, so this send is refused at once and adds no event.
  EXPECT_EQ(MM1_SendMMSMessageAsync(&spy_.evt, 999), V3_EHeaderNotFound);
  EXPECT_TRUE(Net().requests.empty());
}

TEST_F(Mm1, BrokenResponseDataFailsTheRetrievalOnceAndTheCancelEndsIt) {
  const MM_MESSAGE_ID id = Store(EMlInbox, nullptr, nullptr);
  const std::vector<UCS2> url = mm1test::W("http://mmsc.test/m3");
  Connect(id);
  ASSERT_EQ(MM1_RetrieveMMSMessageAsync(&spy_.evt, url.data(), id), V3_ENoError);
  mmsdevtest::Pump();
  const MDword h = Net().requests.back().handle;
  ASSERT_TRUE(Q7_MmsHandleMsgStart(h, V3_ENoError));
  // A size without data breaks the response. The call returns false, and the transaction moves to
  // ETranError.
  EXPECT_FALSE(Q7_MmsHandleMsgData(h, nullptr, 10));
  const Bytes b = Pattern(10);
  // Accepted from the transport, yet dropped, because the state is already past ETranDiscard. The
  // end that follows is ignored for the same reason.
  EXPECT_TRUE(Q7_MmsHandleMsgData(h, b.data(), 10));
  Q7_MmsHandleMsgEnd(h, V3_ENoError);
  mmsdevtest::Pump();
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].param, 0x1800000u + V3_EOutOfMemory);
  // The error has been reported but the context is still there: it is released only by a cancel.
  EXPECT_EQ(mm1FindTransaction(id)->eTranState, ETranError);
  // The cancel ends it without a second report, also when asked twice.
  ASSERT_EQ(MM1_CancelTransaction(id, V3_EOutOfMemory), V3_ENoError);
  ASSERT_EQ(MM1_CancelTransaction(id, V3_EWAPBusy), V3_ENoError);
  mmsdevtest::Pump();
  EXPECT_EQ(Ends().size(), 1u);
  // mm1CancelCompletion found the transaction in ETranError and freed it without another event.
  EXPECT_EQ(mm1FindTransaction(id), nullptr);
}

TEST_F(Mm1, ReadReportAndForwardHeadersAreBuiltAndEncoded) {
  MM_S_MMS_MSG_HDR m{};
  m.pServerMessageId = GetUcs2String("srv-1");
  m.pFrom = GetUcs2String("+111");
  m.pToList = GetUcs2String("+222");
  m.pUrl = GetUcs2String("http://mmsc.test/m9");
  m.pMmsTransactionId = GetUcs2String("T-9");
  m.eReadStatus = 128;
  // Neither 0 nor 1: a forward must turn it into No, so the Yes octets 0x86 0x80 must be missing
  // from its PDU.
  m.deliveryReport = 2;
  m.readReport = 1;
  struct Case {
    MOctet type;
    // Octets that must appear, octets that must not, and the expected form of the sender.
    Bytes has, hasNot, from;
  };
  // A forward names the stored sender with its address type, whereas a read report leaves the
  // sender to the insert-address token.
  const Bytes addressed = {'+', '1', '1', '1', '/', 'T', 'Y', 'P', 'E', '=', 'P', 'L', 'M', 'N', 0};
  const Case cases[] = {
      {EReadRec, Field(0x0B, "srv-1"), Field(0x18, "T-9"), {0x89, 0x01, 0x81}},
      {EForwardReq, Field(0x03, "http://mmsc.test/m9"), Bytes{0x86, 0x80}, addressed},
  };
  for (const Case& c : cases) {
    TM_S_WAP209_HEADER h{};
    // The status 255 is a filler, as only ENotifyRsp writes one.
    ASSERT_EQ(mm1SetWAP209Headers(c.type, &h, &m, 255, 2), V3_ENoError);
    MM_S_MESSAGE_PART_DATA out{};
    ASSERT_EQ(WAP209EncodePdu(&h, &out), V3_ENoError) << int(c.type);
    const Bytes pdu(out.pData, out.pData + out.size);
    EXPECT_EQ(Bytes(pdu.begin(), pdu.begin() + 2), Bytes({0x8C, c.type}));
    EXPECT_TRUE(mm1test::Contains(pdu, Bytes({0x8D, 0x91})));  // version 1.1
    EXPECT_TRUE(mm1test::Contains(pdu, c.has));
    EXPECT_FALSE(mm1test::Contains(pdu, c.hasNot));
    EXPECT_TRUE(mm1test::Contains(pdu, c.from));
    // The encoded PDU is the test's to free, separately from the header records released by the
    // next call.
    MMS_MemMgr_Deallocate(out.pData);
    mm1ClearWAP209Header(&h);
  }
  // Freed after both cases, since the headers built above refer to these strings instead of
  // copying them.
  for (UCS2* s : {m.pServerMessageId, m.pFrom, m.pToList, m.pUrl, m.pMmsTransactionId}) MMS_MemMgr_Deallocate(s);
}

TEST(Mm1TransactionId, DateTimeTextIsFourteenDigitsThenTheCounter) {
  UCS2 out[30];
  const MM_S_TIME_STAMP t{ETimestampAbsolute, 2006, 3, 5, 9, 7, 3};
  ASSERT_EQ(ConvertTimeStampToStringAndConcatTransId(&t, 4660, out, 30), V3_ENoError);
  std::string s;
  for (const UCS2* p = out; *p != 0; ++p) s += static_cast<char>(*p);
  // Fourteen digits, 05032006090703, followed by the counter 4660 without padding.
  EXPECT_EQ(s, "050320060907034660");
  // The text needs 14 + 4 characters and a terminator, 19 in all, so a capacity of 16 is refused.
  EXPECT_EQ(ConvertTimeStampToStringAndConcatTransId(&t, 4660, out, 16), V3_EOutOfMemory);
}

}  // namespace
