// The end of a send: the confirmation checked against the request, its
// status mapped, the stored message marked sent or failed.
#include "mm1test.h"
#include "tm5int.h"

namespace {

using mm1test::Bytes;

// An m-send-conf: transaction id, Response-Status, Message-ID (none when empty).
Bytes Conf(const std::string& tid, u8 status, const std::string& msgId = "", u8 type = 0x81) {
  Bytes b = {0x8C, type, 0x98};
  b.insert(b.end(), tid.begin(), tid.end());
  // The 0 ends the transaction id. Without a message id the status field is the very end of the
  // PDU, and the cut header case below relies on that.
  b.insert(b.end(), {0, 0x8D, 0x90, 0x92, status});
  if (!msgId.empty()) {
    b.push_back(0x8B);
    b.insert(b.end(), msgId.begin(), msgId.end());
    b.push_back(0);
  }
  return b;
}

// Keeps the low octet of each character, which is enough for the ASCII ids used here. A null
// pointer gives an empty string, so an id that was never stored compares equal to "".
std::string Narrow(const UCS2* s) {
  std::string r;
  for (; s != nullptr && *s != 0; ++s) r += static_cast<char>(*s);
  return r;
}

// Fixture that stores a message in the outbox, sends it with a prepared confirmation and reads the
// stored header back.
class SendCompletion : public mm1test::Engine {
 protected:
  MM_MESSAGE_ID Outbox() { return Store(EMlOutbox, "+4915100000", "Hi", mm1test::Pattern(700)); }
  // The two strings are optional and are copied out while the header still exists.
  MM_S_MMS_MSG_HDR Stored(MM_MESSAGE_ID id, std::string* tid = nullptr, std::string* serverId = nullptr) {
    MM_S_MESSAGE_HEADER* h = nullptr;
    EXPECT_EQ(MM_RetrieveMessageHeader(id, &h), V3_ENoError);
    if (h == nullptr) return {};
    MM_S_MMS_MSG_HDR m = h->messageTypeHeader.mms;
    if (tid != nullptr) *tid = Narrow(m.pMmsTransactionId);
    if (serverId != nullptr) *serverId = Narrow(m.pServerMessageId);
    // Frees the strings that m still points to, so the ids have to be narrowed before this line.
    h->memHdr.freeFunc(h);
    return m;  // its strings are gone: for the plain fields only
  }
  // Sends a stored message answered by make(its transaction id).
  MM_MESSAGE_ID Send(const std::function<Bytes(const std::string&)>& make) {
    spy_.got.clear();
    const MM_MESSAGE_ID id = Outbox();
    EXPECT_EQ(TM_SendMessageAsync(&spy_.evt, id), V3_ENoError);
    // Runs the send far enough for its transaction id to be in the stored header. The id is
    // created by the send, so the confirmation cannot be prepared any earlier.
    mmsdevtest::Pump();
    std::string tid;
    Stored(id, &tid);
    // Set between the two runs: after the id is known and before RunAll delivers the response.
    Net().reply.body = make(tid);
    mmsdevtest::RunAll();
    return id;
  }
};

TEST_F(SendCompletion, TheResponseStatusGivesTheResultAndTheStoredSentStatus) {
  // Codes without a meaning of their own fall back by range. 0xC5 and 0xDF become the general
  // transient failure like 0xC0, while 0xEA and 0xFF become the permanent failure like 0xE0. 0x00
  // lies outside the ranges and also counts as permanent.
  const std::pair<u8, V3_ESTATUS> cases[] = {
      {0x80, V3_ENoError},
      {0x81, V3_ESendMMSFailUnspecified},
      {0x82, V3_ESendMMSFailServiceDenied},
      {0x83, V3_ESendMMSFailMessageFormatCorrupt},
      {0x84, V3_ESendMMSFailSendingAddressUnresolved},
      {0x85, V3_ESendMMSFailMessageNotFound},
      {0x86, V3_ESendMMSFailNetworkProblem},
      {0x87, V3_ESendMMSFailContentNotAccepted},
      {0x88, V3_ESendMMSFailUnsupportedMessage},
      {0x89, V3_ESendMMSFailPermFailure},
      {0xC0, V3_ESendMMSFailTransientFailure},
      {0xC1, V3_ESendMMSFailTransientSendAddressUnresolved},
      {0xC2, V3_ESendMMSFailTransientMessageNotFound},
      {0xC3, V3_ESendMMSFailTransientNetworkProblem},
      {0xC4, V3_ESendMMSFailTransientFailure},
      {0xC5, V3_ESendMMSFailTransientFailure},
      {0xDF, V3_ESendMMSFailTransientFailure},
      {0xE0, V3_ESendMMSFailPermFailure},
      {0xE1, V3_ESendMMSFailPermServiceDenied},
      {0xE2, V3_ESendMMSFailPermMessageFormatCorrupt},
      {0xE3, V3_ESendMMSFailPermSendAddressUnresolved},
      {0xE4, V3_ESendMMSFailPermMessageNotFound},
      {0xE5, V3_ESendMMSFailPermContentNotAccepted},
      {0xE6, V3_ESendMMSFailPermRepChrgLimitationsNotMet},
      {0xE7, V3_ESendMMSFailPermRepChrgRequestNotAccepted},
      {0xE8, V3_ESendMMSFailPermRepChrgForwardingDenied},
      {0xE9, V3_ESendMMSFailPermRepChrgNotSupported},
      {0xEA, V3_ESendMMSFailPermFailure},
      {0xFF, V3_ESendMMSFailPermFailure},
      {0x00, V3_ESendMMSFailPermFailure},
  };
  for (const auto& c : cases) {
    // The confirmation repeats the id of this very send, so the status alone decides the result.
    const MM_MESSAGE_ID id = Send([&](const std::string& tid) { return Conf(tid, c.first); });
    ASSERT_EQ(Ends().size(), 1u) << int(c.first);
    if (c.second == V3_ENoError) {
      EXPECT_EQ(Ends()[0].id, V3_EBNX_NetworkOpDone);
      // Success is reported with a parameter of 1; a failure carries its status added to
      // 0x1400000, so the two cannot be confused.
      EXPECT_EQ(Ends()[0].param, 1u);
      EXPECT_EQ(Stored(id).sentStatus, ESsSentOk);
    } else {
      EXPECT_EQ(Ends()[0].id, V3_EBNX_OpError) << int(c.first);
      EXPECT_EQ(Ends()[0].param, 0x1400000u + c.second) << int(c.first);
      // Transient and permanent failures are stored alike; the difference survives only in the
      // event.
      EXPECT_EQ(Stored(id).sentStatus, ESsSendFailed) << int(c.first);
    }
    EXPECT_FALSE(TM_IsProcessingMessage(id));
  }
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

TEST_F(SendCompletion, AnAcceptedSendKeepsTheServersMessageIdAndTheTime) {
  // Fixes the clock before the send, so the stored timestamp can be compared with known values.
  Net().set.now = MM_S_TIME_STAMP{ETimestampAbsolute, 2006, 4, 1, 12, 30, 0};
  const MM_MESSAGE_ID id = Send([](const std::string& tid) { return Conf(tid, 0x80, "srv-77@mmsc"); });
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_NetworkOpDone);
  std::string server;
  EXPECT_EQ(Stored(id, nullptr, &server).sentStatus, ESsSentOk);
  EXPECT_EQ(server, "srv-77@mmsc");
  // The timestamp sits in the general header and not in the MMS part that Stored returns, so the
  // header is fetched directly.
  MM_S_MESSAGE_HEADER* h = nullptr;
  ASSERT_EQ(MM_RetrieveMessageHeader(id, &h), V3_ENoError);
  EXPECT_EQ(h->timestamp.month, 4);
  EXPECT_EQ(h->timestamp.hour, 12);
  h->memHdr.freeFunc(h);
  // Two calls are one activation and one release.
  EXPECT_EQ(Net().bearer.calls.size(), 2u) << "the connection was released";
}

TEST_F(SendCompletion, AResponseThatIsNotThisSendsConfirmationFails) {
  struct Case {
    const char* what;
    std::function<Bytes(const std::string&)> make;
    V3_ESTATUS status;
  };
  const Case cases[] = {
      {"another transaction", [](const std::string& tid) { return Conf(tid + "9", 0x80, "x"); },
       V3_EUnExpectedTransactionId},
      {"another type", [](const std::string& tid) { return Conf(tid, 0x80, "", 0x83); }, V3_EWAPBadServerResponse},
      {"cut header", [](const std::string& tid) {
         Bytes b = Conf(tid, 0x80);
         // Drops the last two octets, 0x92 and its value, so the confirmation ends before any
         // Response-Status.
         b.resize(b.size() - 2);
         return b;
       },
       V3_EWAPBadServerResponse},
      {"empty body", [](const std::string&) { return Bytes{}; }, V3_EWAPBadServerResponse},
  };
  // The first two cases carry the accepting status 0x80 and must fail all the same, because the
  // type and the transaction id have to match as well.
  for (const Case& c : cases) {
    const MM_MESSAGE_ID id = Send(c.make);
    ASSERT_EQ(Ends().size(), 1u) << c.what;
    EXPECT_EQ(Ends()[0].id, V3_EBNX_OpError) << c.what;
    EXPECT_EQ(Ends()[0].param, 0x1400000u + c.status) << c.what;
    std::string server;
    EXPECT_EQ(Stored(id, nullptr, &server).sentStatus, ESsSendFailed) << c.what;
    // The confirmation for another transaction brings the message id "x". It must not be stored,
    // or later delivery reports could be matched to the wrong message.
    EXPECT_EQ(server, "") << c.what;
  }
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

TEST_F(SendCompletion, ACancelledSendIsMarkedCancelled) {
  const MM_MESSAGE_ID id = Outbox();
  ASSERT_EQ(TM_SendMessageAsync(&spy_.evt, id), V3_ENoError);
  // Gets the send under way first, so the cancel meets a running transaction.
  mmsdevtest::Pump();
  EXPECT_EQ(TM_SendMessageCancel(id), V3_ENoError);
  mmsdevtest::RunAll();
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].param, 0x1400000u + V3_ETransactionCancelled);
  // A cancel by the user is kept apart from ESsSendFailed, although both end with an error event.
  EXPECT_EQ(Stored(id).sentStatus, ESsSendCancelled);
}

}  // namespace
