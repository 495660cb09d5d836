// Pushed notifications: the inbox entry, the device layer's decision and the
// answer to the server, repeats and refusals.
#include "mm1test.h"
#include "tm5int.h"

namespace {

using mm1test::Bytes;

// Builds the smallest m-notification-ind these tests need. The size is written as two octets, so
// 6000 (0x1770) becomes 0x17 0x70, and a size above 65535 would lose its upper bits.
Bytes NotificationInd(const std::string& tid = "P-1", const std::string& url = "http://mmsc.test/p1",
                      u32 size = 6000) {
  Bytes b = {0x8C, 0x82, 0x98};
  b.insert(b.end(), tid.begin(), tid.end());
  // The leading 0 ends the transaction id. The 0x83 at the end introduces the content location,
  // whose text and closing 0 follow, so the URL stays the last field and a test can cut it off.
  b.insert(b.end(), {0, 0x8D, 0x90, 0x8A, 0x80, 0x8E, 0x02, static_cast<u8>(size >> 8), static_cast<u8>(size),
                     0x88, 0x04, 0x81, 0x02, 0x0E, 0x10, 0x83});
  b.insert(b.end(), url.begin(), url.end());
  b.push_back(0);
  return b;
}

// Fixture that feeds raw PDUs in as pushes and reads the result back from the message store, so
// the tests can compare what was returned, stored and sent.
class Pushes : public mm1test::Engine {
 protected:
  // Hands a push to the transaction manager; the part is its own on success.
  V3_ESTATUS Push(const Bytes& pdu) {
    auto* part = static_cast<MM_S_MESSAGE_PART_DATA*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_PART_DATA)));
    part->size = static_cast<u32>(pdu.size());
    // An empty PDU still gets a buffer of one octet, so pData never depends on an allocation of
    // zero octets.
    part->pData = static_cast<MByte*>(MMS_MemMgr_Callocate(1, pdu.empty() ? 1 : pdu.size()));
    std::copy(pdu.begin(), pdu.end(), part->pData);
    const MM_S_TIME_STAMP ts{ETimestampAbsolute, 2006, 3, 5, 9, 7, 3};
    const V3_ESTATUS st = TM_MMSHandlePushMessageAsync(&spy_.evt, part, &ts);
    // After a refusal both blocks still belong to the caller. The data goes first because its
    // pointer is read through the part.
    if (st != V3_ENoError) {
      MMS_MemMgr_Deallocate(part->pData);
      MMS_MemMgr_Deallocate(part);
    }
    return st;
  }
  // Returns an id when the listing holds exactly one entry. A failed listing, an empty one and one
  // with several entries all give MM_ID_NOT_FOUND, so a real id also proves that no duplicate was
  // stored.
  static MM_MESSAGE_ID OnlyEntry(MM_S_MMS_MSG_HDR* out = nullptr) {
    MM_S_MESSAGE_HEADER_LIST* list = nullptr;
    if (MM_ListMessagesByParam(&list, 0x20441) != V3_ENoError || list == nullptr) return MM_ID_NOT_FOUND;
    MM_MESSAGE_ID id = MM_ID_NOT_FOUND;
    if (list->size == 1) {
      id = list->ppList[0]->id;
      if (out != nullptr) *out = list->ppList[0]->messageTypeHeader.mms;  // plain fields only
    }
    // Frees the list together with its headers, so pointers inside a header copied to out must not
    // be followed afterwards.
    list->memHdr.freeFunc(list);
    return id;
  }
  // Returns the octet after the first 0x95, or 0 when there is none. The scan does not parse
  // fields; it works here because the ids in these answers are ASCII and stay below 0x80. Testing
  // i + 1 keeps an empty PDU from wrapping around.
  static u8 NotifyStatus(const Bytes& pdu) {
    for (size_t i = 0; i + 1 < pdu.size(); ++i)
      if (pdu[i] == 0x95) return pdu[i + 1];
    return 0;
  }
};

TEST_F(Pushes, TheDecisionFetchesDefersOrRefuses) {
  struct Case {
    u8 decision;
    u8 status;  // of the m-notifyresp-ind
  };
  // Immediate download is the one decision that ends in 0x81. Waiting and no decision are answered
  // with 0x82, just like a delete.
  const Case cases[] = {{EMmsImmediateDownload, 0x81}, {EMmsDeferredDownload, 0x83}, {EMmsDelete, 0x82},
                        {EMmsWait, 0x82}, {EMmsNone, 0x82}};
  int n = 0;
  for (const Case& c : cases) {
    // Requests and events are cleared for each decision, so the counts below belong to one push
    // alone.
    Net().requests.clear();
    spy_.got.clear();
    Net().decision = c.decision;
    Net().reply.body = mm1test::RetrieveConf(mm1test::Pattern(5000), 0, "P-" + std::to_string(n));
    // A new transaction id per round keeps the push from being taken for a repeat of the one
    // before.
    ASSERT_EQ(Push(NotificationInd("P-" + std::to_string(n))), V3_ENoError) << int(c.decision);
    ++n;
    mmsdevtest::RunAll();
    ASSERT_EQ(Ends().size(), 1u) << int(c.decision);
    EXPECT_EQ(Ends()[0].id, V3_EBNX_NetworkOpDone) << int(c.decision);
    const bool fetch = c.decision == EMmsImmediateDownload;
    // An immediate download makes two requests, the GET and then the answer. The other decisions
    // send just the answer, so the answer is the last request in both cases.
    ASSERT_EQ(Net().requests.size(), fetch ? 2u : 1u) << int(c.decision);
    if (fetch) {
      EXPECT_EQ(Net().requests[0].url, "http://mmsc.test/p1");
    }
    const Bytes& answer = Net().requests.back().pdu;
    ASSERT_GE(answer.size(), 2u);
    // The second octet is the message type, here that of an m-notifyresp-ind.
    EXPECT_EQ(answer[1], 0x83) << int(c.decision);
    EXPECT_EQ(NotifyStatus(answer), c.status) << int(c.decision);
  }
  // No object may be left in the arena once all five pushes have ended.
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

TEST_F(Pushes, ANotificationBecomesAnInboxEntryWaitingForItsAnswer) {
  Net().decision = EMmsDeferredDownload;
  ASSERT_EQ(Push(NotificationInd()), V3_ENoError);
  // Nothing has been pumped between the two pushes, so the first is still in progress. Push frees
  // the refused copy itself.
  EXPECT_EQ(Push(NotificationInd()), V3_ENotifyAlreadyProcessed) << "while the first is handled";
  mmsdevtest::Pump();
  MM_S_MMS_MSG_HDR m{};
  const MM_MESSAGE_ID id = OnlyEntry(&m);
  ASSERT_NE(id, MM_ID_NOT_FOUND);
  EXPECT_EQ(m.size, 6000u);
  EXPECT_EQ(m.mmsClass, 0x80);
  mmsdevtest::RunAll();
  OnlyEntry(&m);
  EXPECT_FALSE(m.pendingAck) << "answered";
  EXPECT_FALSE(m.retrieved);
  // Pushed again after the answer: refused, the server not answered again.
  const size_t before = Net().requests.size();
  // The message was never fetched, as retrieved is still false, yet the repeat is refused because
  // its notification has been answered.
  EXPECT_EQ(Push(NotificationInd()), V3_EMessageRetrievedEarlier);
  mmsdevtest::RunAll();
  EXPECT_EQ(Net().requests.size(), before);
  // The same id from OnlyEntry shows that the repeat did not add a second entry.
  EXPECT_EQ(OnlyEntry(), id);
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

TEST_F(Pushes, AnImmediateDownloadBeyondTheFreeSpaceKeepsTheEntryPending) {
  Net().decision = EMmsImmediateDownload;
  // The notification announces 6000 octets, so 5000 free are too few for the immediate download.
  Net().freeSpace = 5000;
  ASSERT_EQ(Push(NotificationInd()), V3_ENoError);
  mmsdevtest::RunAll();
  ASSERT_EQ(Ends().size(), 1u);
  // The event parameter carries the status added to 0x1400000.
  EXPECT_EQ(Ends()[0].param, 0x1400000u + V3_EFileSystemMemoryUnavailable);
  MM_S_MMS_MSG_HDR m{};
  ASSERT_NE(OnlyEntry(&m), MM_ID_NOT_FOUND);
  EXPECT_TRUE(m.pendingAck);
  // Neither a GET nor an answer went out. That is why the entry is still pending and the same push
  // is accepted again below.
  EXPECT_TRUE(Net().requests.empty());
  // Pushed again before its answer: the decision again for the same entry.
  spy_.got.clear();
  // The free space is still 5000, but deferring stores no body, so this time the push succeeds.
  Net().decision = EMmsDeferredDownload;
  ASSERT_EQ(Push(NotificationInd()), V3_ENoError);
  mmsdevtest::RunAll();
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_NetworkOpDone);
  ASSERT_NE(OnlyEntry(&m), MM_ID_NOT_FOUND);
  EXPECT_FALSE(m.pendingAck);
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

TEST_F(Pushes, APushThatCannotBeHandledReturnsItsStatusAndStoresNothing) {
  Bytes readOrig = {0x8C, 0x88, 0x8D, 0x90, 0x8B, 'm', 0, 0x97, '+', '4', '9', 0, 0x89, 0x01, 0x81, 0x85, 0x01, 0x10, 0x9B, 0x80};
  Bytes noLocation = NotificationInd();
  // Cuts the whole content location: its code 0x83, the 19 characters of the default URL and the
  // closing 0 make 21 octets. A different default URL needs a different number here.
  noLocation.resize(noLocation.size() - 21);
  const std::pair<Bytes, V3_ESTATUS> cases[] = {
      {readOrig, V3_EUnExpectedMessageType},
      {noLocation, V3_EBadPDU},
      {{0x8C, 0x82}, V3_EBadPDU},
  };
  for (const auto& c : cases) EXPECT_NE(Push(c.first), V3_ENoError);
  EXPECT_EQ(Push(readOrig), V3_EUnExpectedMessageType);
  mmsdevtest::RunAll();
  // The refusal is told through the return value alone; no event follows it.
  EXPECT_TRUE(spy_.got.empty());
  EXPECT_EQ(OnlyEntry(), MM_ID_NOT_FOUND);
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

// Turns a stored message into a sent one with two equal recipients. Its server message id has to
// match the default of DeliveryInd, since the report finds the message by it.
void SentTwice(MM_S_MESSAGE_HEADER* h) {
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  // The old list is released before its pointer is overwritten, which would otherwise lose it.
  MMS_MemMgr_Deallocate(m.pToList);
  m.pToList = GetUcs2String("+491,+491");
  m.pServerMessageId = GetUcs2String("srv-5");
  m.sentStatus = ESsSentOk;
}

// Builds an m-delivery-ind for the recipient +491. The status is the last octet, so the two
// reports of the test differ in nothing else.
Bytes DeliveryInd(u8 status, const std::string& msgId = "srv-5") {
  Bytes b = {0x8C, 0x86, 0x8D, 0x90, 0x8B};
  b.insert(b.end(), msgId.begin(), msgId.end());
  b.insert(b.end(), {0, 0x97, '+', '4', '9', '1', 0, 0x85, 0x04, 0x44, 0x0A, 0xE0, 0x00, 0x95, status});
  return b;
}

TEST_F(Pushes, ADeliveryReportRecordsTheRecipientsStatusAndItsFlag) {
  const MM_MESSAGE_ID id = Store(EMlSentBox, nullptr, "Hi", {}, SentTwice);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(Push(DeliveryInd(0x81)), V3_ENoError);
  mmsdevtest::RunAll();
  // Both reports name the same address. The first fills the first entry, so this one has to move
  // on to the second and must not overwrite 0x81.
  ASSERT_EQ(Push(DeliveryInd(0x84)), V3_ENoError);
  mmsdevtest::RunAll();
  ASSERT_EQ(Ends().size(), 2u);
  for (const mm1test::Got& g : Ends()) EXPECT_EQ(g.id, V3_EBNX_NetworkOpDone);
  MM_S_MESSAGE_HEADER* h = nullptr;
  ASSERT_EQ(MM_RetrieveMessageHeader(id, &h), V3_ENoError);
  const MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  EXPECT_TRUE(m.delivered);
  EXPECT_FALSE(m.expired || m.setRejected || m.setDeferred) << "0x84 sets no flag";
  ASSERT_EQ(m.deliveryReports.dwEntryCount, 2u);
  EXPECT_EQ(m.deliveryReports.pEntries[0], 0x81);
  EXPECT_EQ(m.deliveryReports.pEntries[1], 0x84) << "the second of two equal addresses";
  // m refers into h, so the header may be freed only after the last check on m.
  h->memHdr.freeFunc(h);
  const std::string s = std::to_string(id);
  // The device layer is told the raw status octet in decimal: 0x81 is 129 and 0x84 is 132.
  EXPECT_EQ(Net().device, std::vector<std::string>({"Delivered " + s + " 129", "Delivered " + s + " 132"}));
  // A report for no stored message still reaches the device layer.
  EXPECT_EQ(Push(DeliveryInd(0x81, "nobody")), V3_EHeaderNotFound);
  // With no matching message the id passed on has all 32 bits set, which prints as 4294967295.
  EXPECT_EQ(Net().device.back(), "Delivered 4294967295 129");
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

}  // namespace
