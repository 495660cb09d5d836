// The end of a retrieval: where the stored body starts, the responses that
// fail it, and the answer to the server.
#include "mm1test.h"
#include "tm5int.h"

namespace {

using mm1test::Bytes;
using mm1test::Pattern;
using mm1test::RetrieveConf;

// The transaction id N-1 differs from the T-1 of the retrieve confirmation, so the tests can tell
// which of the two an answer carries.
void Notification(MM_S_MESSAGE_HEADER* h) {
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  m.pMmsTransactionId = GetUcs2String("N-1");
  m.pUrl = GetUcs2String("http://mmsc.test/n1");
  m.size = 2000;
}

// Fixture that runs a whole retrieval against a prepared response and then reads back the stored
// body and header.
class RetrievalCompletion : public mm1test::Engine {
 protected:
  // A retrieval by the user answered with `response` in pieces of `piece`.
  MM_MESSAGE_ID Retrieve(const Bytes& response, size_t piece = 4096, bool immediate = false) {
    spy_.got.clear();
    const MM_MESSAGE_ID id = Store(EMlInbox, nullptr, nullptr, {}, Notification);
    Net().reply.body = response;
    Net().reply.piece = piece;
    EXPECT_EQ(TM_GetMessageAsync(&spy_.evt, id), V3_ENoError);
    // Set after the request has created the context and before the engine runs, so the completion
    // already sees an immediate download. A refused request would leave no context to write to.
    if (immediate) tmFindContext(id)->retrievalType = EMmsImmediateDownload;
    mmsdevtest::RunAll();
    return id;
  }
  static Bytes Body(MM_MESSAGE_ID id) {
    // Room for more than any response here. size goes in as the capacity and comes back as the
    // stored length.
    Bytes b(300000);
    MDword size = static_cast<MDword>(b.size());
    // A failed read gives an empty result, which is how the tests recognise that no body was kept.
    if (MM_RetrieveMessageBody(id, b.data(), &size) != V3_ENoError) return {};
    b.resize(size);
    return b;
  }
  static MM_S_MMS_MSG_HDR Stored(MM_MESSAGE_ID id, MBool* exists) {
    MM_S_MESSAGE_HEADER* h = nullptr;
    *exists = MM_RetrieveMessageHeader(id, &h) == V3_ENoError ? MTrue : MFalse;
    // Without a header the caller gets a zeroed record and learns the reason from exists.
    if (h == nullptr) return {};
    MM_S_MMS_MSG_HDR m = h->messageTypeHeader.mms;
    h->memHdr.freeFunc(h);
    return m;  // plain fields only
  }
};

TEST_F(RetrievalCompletion, TheStoredBodyStartsAtTheContentTypeWhereverTheHeaderEnds) {
  // subject octets: header ends in the first block, in the third.
  for (const size_t subject : {size_t{0}, size_t{9000}}) {
    const Bytes body = Pattern(10000, 3);
    // The response comes in pieces of 4096 octets. A subject of 9000 octets passes the first two
    // pieces (8192), so the body starts inside the third, while without a subject it starts in the
    // first.
    const Bytes response = RetrieveConf(body, subject);
    const MM_MESSAGE_ID id = Retrieve(response);
    ASSERT_EQ(Ends().size(), 1u) << subject;
    EXPECT_EQ(Ends()[0].id, V3_EBNX_NetworkOpDone) << subject;
    // The stored body keeps the Content-Type field, 0x84 0xA3, ahead of the parts. Everything
    // before it belongs to the header and must not be stored.
    Bytes want = {0x84, 0xA3};
    want.insert(want.end(), body.begin(), body.end());
    EXPECT_EQ(Body(id), want) << subject;
  }
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

TEST_F(RetrievalCompletion, AnImmediateRetrievalAnswersWithANotifyRespRetrieved) {
  const MM_MESSAGE_ID id = Retrieve(RetrieveConf(Pattern(100)), 4096, true);
  // The first request is the GET, the second the answer to the server.
  ASSERT_EQ(Net().requests.size(), 2u);
  const Bytes& pdu = Net().requests[1].pdu;
  ASSERT_GE(pdu.size(), 2u);
  EXPECT_EQ(pdu[1], 0x83);
  EXPECT_TRUE(mm1test::Contains(pdu, Bytes({0x95, 0x81})));
  // It answers the notification by its transaction id, not the conf's.
  EXPECT_TRUE(mm1test::Contains(pdu, Bytes({0x98, 'N', '-', '1', 0})));
  // T-1 is the id in the m-retrieve-conf; finding it here would mean the wrong transaction was
  // answered.
  EXPECT_FALSE(mm1test::Contains(pdu, Bytes({'T', '-', '1'})));
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_NetworkOpDone);
  MBool exists = MFalse;
  EXPECT_TRUE(Stored(id, &exists).retrieved);
}

// A retrieval the user asked for is acknowledged by the m-retrieve-conf's
// transaction id.
TEST_F(RetrievalCompletion, ADeferredRetrievalIsAcknowledgedByTheConfsTransactionId) {
  // The type is left as the request set it, which is not an immediate download, so the answer is
  // an m-acknowledge-ind (0x85) and not a notifyresp.
  Retrieve(RetrieveConf(Pattern(100)));
  ASSERT_EQ(Net().requests.size(), 2u);
  const Bytes& pdu = Net().requests[1].pdu;
  ASSERT_GE(pdu.size(), 2u);
  EXPECT_EQ(pdu[1], 0x85);
  EXPECT_TRUE(mm1test::Contains(pdu, Bytes({0x98, 'T', '-', '1', 0})));
}

TEST_F(RetrievalCompletion, AResponseThatIsNoRetrieveConfFailsAndKeepsTheNotification) {
  const Bytes full = RetrieveConf(Pattern(9000));
  struct Case {
    const char* what;
    Bytes response;
    V3_ESTATUS status;
  };
  const Case cases[] = {
      {"a send confirmation", {0x8C, 0x81, 0x98, 'T', 0, 0x8D, 0x90, 0x92, 0x80}, V3_EWAPBadServerResponse},
      {"a type never received", [] {
         Bytes b = RetrieveConf(Pattern(5000));
         // Overwrites the message type in an otherwise valid response. 0x80 is m-send-req, which a
         // client sends and does not receive.
         b[1] = 0x80;
         return b;
       }(), V3_EBadPDU},
      {"no type", Pattern(3000), V3_EBadPDU},
      {"header cut", Bytes(full.begin(), full.begin() + 12), V3_EWAPDataError},
      {"empty", {}, V3_EBadPDU},
  };
  for (const Case& c : cases) {
    // Pieces of 1000 octets spread the longer responses over several deliveries, so octets still
    // arrive after the header has been found wrong.
    const MM_MESSAGE_ID id = Retrieve(c.response, 1000);
    ASSERT_EQ(Ends().size(), 1u) << c.what;
    EXPECT_EQ(Ends()[0].id, V3_EBNX_OpError) << c.what;
    EXPECT_EQ(Ends()[0].param, 0x1400000u + c.status) << c.what;
    MBool exists = MFalse;
    // The entry has to survive unretrieved, so that the user can try again with the same
    // notification.
    const MM_S_MMS_MSG_HDR m = Stored(id, &exists);
    EXPECT_TRUE(exists) << c.what;
    EXPECT_FALSE(m.retrieved) << c.what;
    EXPECT_TRUE(Body(id).empty()) << c.what;
    EXPECT_EQ(mm1FindTransaction(id), nullptr) << c.what;
  }
  // Requests are not cleared between the cases, so five cases with one GET each make 5. An answer
  // to the server would raise the number.
  EXPECT_EQ(Net().requests.size(), 5u) << "no answer to the server";
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

TEST_F(RetrievalCompletion, AResponseBrokenAfterStoredPartsDiscardsThem) {
  const MM_MESSAGE_ID id = Store(EMlInbox, nullptr, nullptr, {}, Notification);
  ASSERT_EQ(TM_GetMessageAsync(&spy_.evt, id), V3_ENoError);
  // Pumps one step at a time and stops once the GET is recorded, or when nothing is left to run.
  // From there the test delivers the response itself through the request's handle.
  while (Net().requests.empty() && mmsdevtest::Pump(1) != 0) {
  }
  ASSERT_EQ(Net().requests.size(), 1u);
  const MDword h = Net().requests[0].handle;
  // Longer than 9000 octets, so the two pieces of 4096 sent below leave the message incomplete.
  const Bytes first = RetrieveConf(Pattern(9000));
  ASSERT_TRUE(Q7_MmsHandleMsgStart(h, V3_ENoError));
  ASSERT_TRUE(Q7_MmsHandleMsgData(h, first.data(), 4096));
  ASSERT_TRUE(Q7_MmsHandleMsgData(h, first.data() + 4096, 4096));
  // Lets the engine work through the two pieces before the failure arrives, so that there is
  // something stored to discard.
  mmsdevtest::Pump();
  Q7_MmsHandleMsgEnd(h, V3_EWAPDataError);
  mmsdevtest::RunAll();
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_OpError);
  // The parts are gone, but the notification they were fetched for must remain.
  EXPECT_TRUE(Body(id).empty());
  MBool exists = MFalse;
  Stored(id, &exists);
  EXPECT_TRUE(exists);
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

}  // namespace
