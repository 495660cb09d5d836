// The store's calls: ids, creation and its failures, bodies in parts,
// deletion, listing, the search by server id, delivery reports, header
// updates and concatenated short messages.
#include <cstring>

#include "storetest.h"

namespace storetest {
// The id that the spy below reports as being transferred; 0 means none, since the ids the store
// gives out here start at 2. It is a global that outlives the fixture, so a test that sets it has
// to put it back to 0.
MM_MESSAGE_ID g_Busy;
}  // namespace storetest

// Spy of the transaction manager.
MBool TM_IsProcessingMessage(u32 aId) { return aId == storetest::g_Busy ? MTrue : MFalse; }

namespace storetest {
namespace {

// The next id is one more than that of the last node in the list, not of the highest: after {7, 3}
// it is 4. Past 0xFFFFFFFE it starts again at 2 and steps over ids in use, wherever they stand in
// the list: {4, 2, 3, 0xFFFFFFFE} tries 2, 3 and 4 and settles on 5.
TEST_F(Store, IdsFollowTheLastNodeWrapAndSkipIdsInUse) {
  struct Case {
    std::vector<MM_MESSAGE_ID> ids;  // in list order
    MM_MESSAGE_ID next;
  };
  const Case cases[] = {
      {{}, 2},
      {{2, 3, 7}, 8},
      {{7, 3}, 4},
      {{0xFFFFFFFE}, 2},
      {{2, 3, 5, 0xFFFFFFFE}, 4},
      {{4, 2, 3, 0xFFFFFFFE}, 5},
  };
  for (const Case& c : cases) {
    MM_EmptyList();
    for (MM_MESSAGE_ID id : c.ids) {
      // Nodes are appended directly, without the asynchronous creation, because the generator
      // looks at the list in memory.
      MM_S_MESSAGE_NODE* n = mm_NewNode();
      n->header.id = id;
      mm_Append(n);
    }
    EXPECT_EQ(GenerateMessageID(), c.next) << "after " << c.ids.size() << " ids";
  }
  MM_EmptyList();
}

// An empty store gives out 2 first. The listener is told of both ids, in order of creation.
TEST_F(Store, CreationAnswersOnceWithTheIdAndWritesTheIndex) {
  EXPECT_EQ(Create(Mms(EMlInbox)), 2u);
  EXPECT_EQ(Create(Mms(EMlDraft)), 3u);
  EXPECT_EQ(Count(), 2u);
  const std::vector<u8> idx = Index();
  ASSERT_GE(idx.size(), 4u);
  EXPECT_EQ(idx[3], 2) << "count";
  EXPECT_EQ(mmsdevtest::Rec().notified, std::vector<u32>({2, 3}));
  MM_S_MESSAGE_HEADER* h = nullptr;
  ASSERT_EQ(MM_RetrieveMessageHeader(3, &h), V3_ENoError);
  EXPECT_EQ(h->messageTypeHeader.mms.updateType, EUTCreated);
  // Masking and comparing with the whole set demands all four flags; comparing with zero would be
  // content with one.
  EXPECT_EQ(h->messageFlags & (MM_FLAG_DRAFT | MM_FLAG_UNREAD | MM_FLAG_INCOMPLETE | MM_FLAG_NOT_SENT),
            MM_FLAG_DRAFT | MM_FLAG_UNREAD | MM_FLAG_INCOMPLETE | MM_FLAG_NOT_SENT);
  // The header retrieved belongs to the caller, who releases it through its own freeFunc.
  h->memHdr.freeFunc(h);
}

// The creation call itself succeeds, as it only queues the work; the file error arrives with the
// one completion. By then the node is in the list, so it has to be taken out again, or memory
// would hold a message that the index lacks.
TEST_F(Store, AFailedIndexWriteDuringCreationRemovesTheNewNode) {
  struct Case {
    mmsdevtest::Fault mmsdevtest::Record::*fault;
    V3_ESTATUS status;
  } const cases[] = {{&mmsdevtest::Record::failOpen, V3_EFSOpenError},
                     {&mmsdevtest::Record::failWrite, V3_EFSWriteError},
                     {&mmsdevtest::Record::failClose, V3_EFSWriteError}};
  ASSERT_EQ(Create(Mms(EMlInbox)), 2u);
  const std::vector<u8> before = Index();
  for (const Case& c : cases) {
    // The first number is how many calls succeed before the fault strikes, so 0 fails the next
    // one. A fault strikes once: nothing resets it, yet the creation after the loop succeeds.
    mmsdevtest::Rec().*c.fault = {0, c.status};
    ASSERT_EQ(MM_CreateMessageEntryAsync(&spy_.evt, Mms(EMlInbox)), V3_ENoError);
    const std::vector<Done> got = Run();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, V3_EBNX_OpError);
    EXPECT_EQ(got[0].param, OpError(c.status));
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(Index(), before);
  }
  // With the failed nodes gone the last node is 2 again, so the next id is 3.
  EXPECT_EQ(Create(Mms(EMlInbox)), 3u) << "the failed ids were not kept";
}

// The 12000 bytes are split into 5000, 5000 and 2000, but the caller sees a single completion
// carrying the message id. Reading the body joins the parts again.
TEST_F(Store, ABodyIsStoredInPartsOf5000WithOneCompletion) {
  const MM_MESSAGE_ID id = Create(Mms(EMlInbox));
  const std::vector<Done> got = Body(id, 12000);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, V3_EBNX_FileOpDone);
  EXPECT_EQ(got[0].param, id);
  MM_S_MESSAGE* m = nullptr;
  ASSERT_EQ(MM_RetrieveMessageComplete(&m, id), V3_ENoError);
  ASSERT_EQ(m->pBody.numMessageParts, 3u);
  EXPECT_EQ(m->pBody.ppMessageParts[0]->size, 5000u);
  EXPECT_EQ(m->pBody.ppMessageParts[1]->size, 5000u);
  EXPECT_EQ(m->pBody.ppMessageParts[2]->size, 2000u);
  EXPECT_TRUE(m->pHeader->complete);
  EXPECT_TRUE(m->pHeader->messageTypeHeader.mms.retrieved);
  // The header counts the file with its overhead, 12040 bytes here, whereas
  // MM_UtilGetEncodedMmsMessageSize below answers the 12000 bytes of content.
  EXPECT_EQ(m->pHeader->messageTypeHeader.mms.size, 10u + 3 * 10 + 12000) << "the body file's size";
  m->memHdr.freeFunc(m);

  std::vector<MByte> bytes(12000);
  // The size is the buffer's room going in and the body's length coming out. One byte too few is
  // refused and sets it to 0, so it has to be set again before the next call.
  MDword size = 11999;
  EXPECT_EQ(MM_RetrieveMessageBody(id, bytes.data(), &size), V3_EOutOfMemory);
  EXPECT_EQ(size, 0u);
  size = 12000;
  ASSERT_EQ(MM_RetrieveMessageBody(id, bytes.data(), &size), V3_ENoError);
  EXPECT_EQ(size, 12000u);
  for (u32 i = 0; i < 12000; ++i) ASSERT_EQ(bytes[i], static_cast<MByte>(i * 7)) << i;
  EXPECT_EQ(MM_UtilGetEncodedMmsMessageSize(id, &size), V3_ENoError);
  EXPECT_EQ(size, 12000u);
}

// An unknown id is refused by the call itself in the lookups, the deletion and the start of an
// update. A body that is missing answers V3_EFileNotFound where an unknown header answers
// V3_EHeaderNotFound, except that reading the body of an unknown id also gives V3_EFileNotFound.
TEST_F(Store, UnknownIdsAndMissingBodies) {
  const MM_MESSAGE_ID id = Create(Mms(EMlInbox));
  MDword size = 100;
  EXPECT_EQ(MM_RetrieveMessageBody(99, nullptr, &size), V3_EFileNotFound);
  EXPECT_EQ(size, 0u);
  size = 100;
  EXPECT_EQ(MM_RetrieveMessageBody(id, nullptr, &size), V3_EFileNotFound) << "no body file yet";
  EXPECT_EQ(size, 0u);
  MM_S_MESSAGE_HEADER* h = nullptr;
  MM_E_MESSAGE_LOCATION loc{};
  MSafeString s{};
  MM_S_MESSAGE* m = nullptr;
  EXPECT_EQ(MM_RetrieveMessageHeader(99, &h), V3_EHeaderNotFound);
  EXPECT_EQ(MM_UtilGetFolder(99, &loc), V3_EHeaderNotFound);
  EXPECT_EQ(MM_UtilGetMmsSubject(99, &s), V3_EHeaderNotFound);
  EXPECT_EQ(MM_RetrieveMessageComplete(&m, 99), V3_EHeaderNotFound);
  EXPECT_EQ(MM_RetrieveMessageComplete(&m, id), V3_EFileNotFound);
  EXPECT_EQ(MM_DeleteMessageAsync(&spy_.evt, 99), V3_EHeaderNotFound);
  EXPECT_EQ(MM_BeginUpdateHeader(99), V3_EHeaderNotFound);
  EXPECT_EQ(MM_UtilMmsFindIdByServerId(nullptr), MM_ID_NOT_FOUND);
  // A part for a message that is not there.
  EXPECT_EQ(MM_StoreMessagePartAsync(&spy_.evt, MM_CreateMessagePart(EMtMms, 99, nullptr, 0)), V3_ENoError);
  const std::vector<Done> got = Run();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].param, OpError(V3_EHeaderNotFound));
}

// The failure has to leave the message as it was before the body: no part list, no file handle,
// not complete and the same index. That lets the second try with the same id start over.
TEST_F(Store, AFailedBodyWriteLeavesTheMessageWithoutItsParts) {
  const MM_MESSAGE_ID id = Create(Mms(EMlInbox));
  const std::vector<u8> before = Index();
  mmsdevtest::Rec().failWrite = {1, V3_EFSWriteError};  // the head goes, the first part does not
  const std::vector<Done> got = Body(id, 6000);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, V3_EBNX_OpError);
  EXPECT_EQ(got[0].param, OpError(V3_EFSWriteError));
  const MM_S_MESSAGE_NODE* n = mm_FindNode(id);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->pbodyList, nullptr);
  EXPECT_EQ(n->fileHandle, 0u);
  EXPECT_FALSE(n->header.complete);
  EXPECT_FALSE(mmsdevtest::FileExists(EMlInbox, id)) << "a failed body file is deleted";
  EXPECT_EQ(Index(), before);
  // The next try stores it.
  ASSERT_EQ(Body(id, 6000).size(), 1u);
  EXPECT_TRUE(mm_FindNode(id)->header.complete);
}

// The transaction manager is asked twice, at the call and again when the queued step runs, because
// a transfer may begin in between. A refusal at the call queues nothing; one in the step arrives
// as a completion.
TEST_F(Store, DeletionKeepsAMessageBeingTransferred) {
  const MM_MESSAGE_ID a = Create(Mms(EMlOutbox));
  const MM_MESSAGE_ID b = Create(Mms(EMlInbox));
  Body(a, 10);
  g_Busy = a;
  EXPECT_EQ(MM_DeleteMessageAsync(&spy_.evt, a), V3_EInvalidMsgHandle);
  EXPECT_EQ(Count(), 2u);
  // Transferring again by the time the step runs.
  g_Busy = 0;
  ASSERT_EQ(MM_DeleteMessageAsync(&spy_.evt, a), V3_ENoError);
  g_Busy = a;
  std::vector<Done> got = Run();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].param, OpError(V3_EInvalidMsgHandle));
  EXPECT_TRUE(mmsdevtest::FileExists(EMlOutbox, a));
  g_Busy = 0;
  // The message is deleted with its header update still open. The update has to end too, or
  // pUpdateMsgNode would point to a node that no longer exists.
  ASSERT_EQ(MM_BeginUpdateHeader(a), V3_ENoError);
  ASSERT_EQ(MM_DeleteMessageAsync(&spy_.evt, a), V3_ENoError);
  got = Run();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, V3_EBNX_FileOpDone);
  // A deletion completes with 1, not with the id, which is 2 here.
  EXPECT_EQ(got[0].param, 1u);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(mm_FindNode(b)->header.id, b);
  EXPECT_FALSE(mmsdevtest::FileExists(EMlOutbox, a));
  EXPECT_EQ(pUpdateMsgNode, nullptr) << "the update ended with the message";
  Restart();
  EXPECT_EQ(Count(), 1u);
  EXPECT_NE(mm_FindNode(b), nullptr);
}

// b and c have the same timestamp and keep their order of creation, which gives b, c, d, a. The
// draft is the newest of all but is filtered out by the mask.
TEST_F(Store, ListingByMaskIsNewestFirstAndStable) {
  const MM_MESSAGE_ID a = Create(Mms(EMlInbox, Ts(2024, 1, 1)));
  const MM_MESSAGE_ID b = Create(Mms(EMlInbox, Ts(2024, 3, 1)));
  Create(Mms(EMlDraft, Ts(2025, 1, 1)));
  const MM_MESSAGE_ID c = Create(Mms(EMlInbox, Ts(2024, 3, 1)));
  const MM_MESSAGE_ID d = Create(Mms(EMlInbox, Ts(2024, 2, 1)));
  MM_S_MESSAGE_HEADER_LIST* l = nullptr;
  ASSERT_EQ(MM_ListMessagesByParam(&l, MM_FLAG_INBOX), V3_ENoError);
  std::vector<MM_MESSAGE_ID> ids;
  for (MDword i = 0; i < l->size; ++i) ids.push_back(l->ppList[i]->id);
  EXPECT_EQ(ids, std::vector<MM_MESSAGE_ID>({b, c, d, a}));
  l->memHdr.freeFunc(l);
  ASSERT_EQ(MM_ListMessagesByParam(&l, MM_FLAG_SENTBOX), V3_ENoError);
  // A mask that matches nothing still yields a list, of size 0, which has to be freed like the
  // others.
  EXPECT_EQ(l->size, 0u);
  l->memHdr.freeFunc(l);
  // Folder bits add up: four inbox messages and one draft.
  ASSERT_EQ(MM_ListMessagesByParam(&l, MM_FLAG_INBOX | MM_FLAG_DRAFT), V3_ENoError);
  EXPECT_EQ(l->size, 5u);
  l->memHdr.freeFunc(l);
}

// Quotes or brackets are ignored on both the stored and the requested id, and a lone opening
// bracket is dropped as well. What remains must match as a whole, so neither the shorter "abc" nor
// the longer "abc-1x" finds anything.
TEST_F(Store, ServerIdsMatchWithoutTheirQuotesOrBrackets) {
  MM_S_MESSAGE_HEADER* h = Mms(EMlInbox);
  h->messageTypeHeader.mms.pServerMessageId = S("\"abc-1\"");
  const MM_MESSAGE_ID a = Create(h);
  h = Mms(EMlInbox);
  h->messageTypeHeader.mms.pServerMessageId = S("abc-2");
  const MM_MESSAGE_ID b = Create(h);
  struct Case {
    const char* asked;
    MM_MESSAGE_ID found;
  } const cases[] = {{"<abc-1>", a}, {"abc-1", a}, {"\"abc-1\"", a}, {"<abc-2>", b}, {"abc", MM_ID_NOT_FOUND},
                     {"<abc-1", a},  {"abc-1x", MM_ID_NOT_FOUND}};
  for (const Case& c : cases) {
    const std::vector<UCS2> w = [&] {
      std::vector<UCS2> v = W(c.asked);
      // W gives the text without a terminator, which the search needs.
      v.push_back(0);
      return v;
    }();
    EXPECT_EQ(MM_UtilMmsFindIdByServerId(w.data()), c.found) << c.asked;
  }
}

// The entries follow the to-list and then the cc-list: +4411, +4422, +4411. The first report takes
// entry 0; the second finds that one filled and goes to entry 2, giving 5, 0, 6, where 0 is a
// recipient without a report.
TEST_F(Store, DeliveryReportsGoToTheFirstFreeMatchingRecipient) {
  MM_S_MESSAGE_HEADER* h = Mms(EMlSentBox);
  h->messageTypeHeader.mms.pToList = S("+4411,+4422");
  h->messageTypeHeader.mms.pCcList = S("+4411");
  const MM_MESSAGE_ID id = Create(h);
  ASSERT_EQ(Body(id, 10).size(), 1u);  // kept at restart
  std::vector<UCS2> addr = W("+4411");
  addr.push_back(0);
  EXPECT_EQ(MM_UtilSetDeliveryReport(id, addr.data(), 5), V3_EHeaderUpdateFailed) << "no update open";
  ASSERT_EQ(MM_BeginUpdateHeader(id), V3_ENoError);
  ASSERT_EQ(MM_UtilSetDeliveryReport(id, addr.data(), 5), V3_ENoError);
  ASSERT_EQ(MM_UtilSetDeliveryReport(id, addr.data(), 6), V3_ENoError);
  const MM_S_DELIVERY_REPORTS& r = mm_FindNode(id)->header.messageTypeHeader.mms.deliveryReports;
  ASSERT_EQ(r.dwEntryCount, 3u);
  EXPECT_EQ(std::vector<u8>(r.pEntries, r.pEntries + 3), std::vector<u8>({5, 0, 6}));
  std::vector<UCS2> other = W("+4499");
  other.push_back(0);
  EXPECT_EQ(MM_UtilSetDeliveryReport(id, other.data(), 7), V3_ENoError);
  EXPECT_EQ(std::vector<u8>(r.pEntries, r.pEntries + 3), std::vector<u8>({5, 0, 6})) << "no match, no change";
  ASSERT_EQ(MM_CommitUpdateHeaderAsync(&spy_.evt, id), V3_ENoError);
  ASSERT_EQ(Run().size(), 1u);
  Restart();
  // The restart rebuilds the nodes, so the reference taken above must not be used any more and the
  // reports are looked up afresh.
  const MM_S_DELIVERY_REPORTS& back = mm_FindNode(id)->header.messageTypeHeader.mms.deliveryReports;
  ASSERT_EQ(back.dwEntryCount, 3u);
  EXPECT_EQ(std::vector<u8>(back.pEntries, back.pEntries + 3), std::vector<u8>({5, 0, 6}));
  ASSERT_EQ(MM_BeginUpdateHeader(id), V3_ENoError);
  EXPECT_EQ(MM_UtilClearDeliveryReports(id), V3_ENoError);
  EXPECT_EQ(mm_FindNode(id)->header.messageTypeHeader.mms.deliveryReports.pEntries, nullptr);
  EXPECT_EQ(MM_CancelUpdateHeader(id), V3_ENoError);
}

// pUpdateMsgNode holds the one message whose header is open. Calls made with none open, or a
// second begin, answer V3_EHeaderUpdateFailed; a setter or cancel for a message other than the
// open one answers V3_EHeaderNotFound and leaves the update open.
TEST_F(Store, OneHeaderUpdateAtATime) {
  const MM_MESSAGE_ID a = Create(Mms(EMlInbox));
  const MM_MESSAGE_ID b = Create(Mms(EMlInbox));
  EXPECT_EQ(MM_CancelUpdateHeader(a), V3_EHeaderUpdateFailed) << "none open";
  EXPECT_EQ(MM_UtilSetRead(a, MTrue), V3_EHeaderUpdateFailed) << "none open";
  ASSERT_EQ(MM_BeginUpdateHeader(a), V3_ENoError);
  EXPECT_EQ(MM_BeginUpdateHeader(a), V3_EHeaderUpdateFailed);
  EXPECT_EQ(MM_BeginUpdateHeader(b), V3_EHeaderUpdateFailed);
  EXPECT_EQ(MM_UtilSetRead(b, MTrue), V3_EHeaderNotFound);
  EXPECT_EQ(MM_CancelUpdateHeader(b), V3_EHeaderNotFound);
  EXPECT_EQ(pUpdateMsgNode, mm_FindNode(a)) << "still open";

  const std::vector<u8> before = Index();
  ASSERT_EQ(MM_UtilSetRead(a, MTrue), V3_ENoError);
  // The size is in bytes and includes the terminator: three UCS-2 units make 6.
  ASSERT_EQ(MM_UtilSetMmsSubject(a, MSafeString{{nullptr}, 6, S("hi")}), V3_ENoError);
  ASSERT_EQ(MM_CancelUpdateHeader(a), V3_ENoError);
  EXPECT_EQ(Index(), before) << "cancel writes nothing";
  MBool read = MFalse;
  ASSERT_EQ(MM_UtilGetRead(a, &read), V3_ENoError);
  EXPECT_TRUE(read) << "the change stays in memory";

  // Commit: for another message, then the right one.
  ASSERT_EQ(MM_BeginUpdateHeader(b), V3_ENoError);
  // A commit for the wrong message is queued all the same and fails in its completion. The update
  // of b stays open, as the setter that follows shows.
  ASSERT_EQ(MM_CommitUpdateHeaderAsync(&spy_.evt, a), V3_ENoError);
  std::vector<Done> got = Run();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].param, OpError(V3_EHeaderNotFound));
  ASSERT_EQ(MM_UtilSetMmsPriority(b, 2), V3_ENoError);
  ASSERT_EQ(MM_CommitUpdateHeaderAsync(&spy_.evt, b), V3_ENoError);
  got = Run();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, V3_EBNX_FileOpDone);
  EXPECT_EQ(got[0].param, b);
  // The successful commit closed the update, so a second one has nothing to write.
  ASSERT_EQ(MM_CommitUpdateHeaderAsync(&spy_.evt, b), V3_ENoError);
  got = Run();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].param, OpError(V3_EHeaderUpdateFailed));

  // A text that would not fit the record's 16-bit length is refused.
  ASSERT_EQ(MM_BeginUpdateHeader(a), V3_ENoError);
  // 40000 units are 80000 bytes, and 80002 with the terminator, where 16 bits reach 65535. Both
  // the setter that takes a plain string and the one that takes a sized string must check this.
  std::vector<UCS2> huge(40000, 'x');
  huge.push_back(0);
  EXPECT_EQ(MM_UtilSetName(a, huge.data()), V3_EInvalidArgument);
  auto* big = static_cast<UCS2*>(MMS_MemMgr_Allocate(80002));
  std::copy(huge.begin(), huge.end(), big);
  EXPECT_EQ(MM_UtilSetMmsUrl(a, MSafeString{{nullptr}, 80002, big}), V3_EInvalidArgument);
  EXPECT_EQ(mm_FindNode(a)->header.pName, nullptr);
  ASSERT_EQ(MM_CancelUpdateHeader(a), V3_ENoError);

  // The subject of a was set in an update that was cancelled, yet it is found after the restart:
  // the commit of b wrote the whole index from memory, including that change.
  Restart();
  MSafeString s{};
  ASSERT_EQ(MM_UtilGetMmsSubject(a, &s), V3_ENoError);
  EXPECT_EQ(A(s.pString), "hi") << "written with the next index write";
  EXPECT_EQ(s.size, 6u);
  s.memHeader.freeFunc(&s);
  u8 prio = 0;
  ASSERT_EQ(MM_UtilGetMmsPriority(b, &prio), V3_ENoError);
  EXPECT_EQ(prio, 2);
}

// The body file moves as soon as the folder is set, not at the commit. The move comes before the
// change of the header, so a failed one leaves the folder and the file in agreement.
TEST_F(Store, FolderChangesMoveTheBodyFile) {
  const MM_MESSAGE_ID id = Create(Mms(EMlDraft));
  Body(id, 50);
  ASSERT_EQ(MM_BeginUpdateHeader(id), V3_ENoError);
  mmsdevtest::Rec().failMove = {0, V3_EFSWriteError};
  EXPECT_EQ(MM_UtilSetFolder(id, EMlOutbox), V3_EFSWriteError);
  EXPECT_EQ(mm_FindNode(id)->header.location, EMlDraft) << "nothing changes when the move fails";
  ASSERT_EQ(MM_UtilSetFolder(id, EMlOutbox), V3_ENoError);
  EXPECT_TRUE(mmsdevtest::FileExists(EMlOutbox, id));
  EXPECT_FALSE(mmsdevtest::FileExists(EMlDraft, id));
  ASSERT_EQ(MM_CommitUpdateHeaderAsync(&spy_.evt, id), V3_ENoError);
  Run();
  EXPECT_EQ(mm_FindNode(id)->header.messageFlags & (MM_FLAG_OUTBOX | MM_FLAG_DRAFT), MM_FLAG_OUTBOX);

  // Modify with a whole header.
  MM_S_MESSAGE_HEADER* h = nullptr;
  ASSERT_EQ(MM_RetrieveMessageHeader(id, &h), V3_ENoError);
  h->location = EMlSentBox;
  // The id given must be the one in the header. The header is handed over even when the step
  // fails, so the test retrieves another copy for the second try.
  ASSERT_EQ(MM_ModifyMessageParamsAsync(&spy_.evt, id + 1, h), V3_ENoError);
  std::vector<Done> got = Run();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].param, OpError(V3_EInvalidArgument));
  ASSERT_EQ(MM_RetrieveMessageHeader(id, &h), V3_ENoError);
  h->location = EMlSentBox;
  ASSERT_EQ(MM_ModifyMessageParamsAsync(&spy_.evt, id, h), V3_ENoError);
  got = Run();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, V3_EBNX_FileOpDone);
  EXPECT_EQ(got[0].param, 1u);
  EXPECT_TRUE(mmsdevtest::FileExists(EMlSentBox, id));
  Restart();
  MDword size = 0;
  // With no buffer and size 0 the call reports the length of the body, which also shows that the
  // file is found in its new folder after a restart.
  EXPECT_EQ(MM_RetrieveMessageBody(id, nullptr, &size), V3_ENoError);
  EXPECT_EQ(size, 50u);
}

// A short-message part numbered `part` of `parts`, reference 9.
MM_S_MESSAGE_PART* SmsPart(u8 part, u8 parts, const char* text) {
  // The part carries id 0, as its sender knows no message id; the store finds the message itself.
  // The text is passed without its terminator, so that joined parts leave no zero bytes between
  // them.
  MM_S_MESSAGE_PART* p =
      MM_CreateMessagePart(EMtSms, 0, reinterpret_cast<const MByte*>(text), static_cast<u32>(std::strlen(text)));
  p->reference = 9;
  p->pHeader = static_cast<MM_U_TYPE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_U_TYPE_HEADER)));
  p->pHeader->sms.numParts = parts;
  p->pHeader->sms.partNum = part;
  p->pHeader->sms.pszAddress = S("+4411");
  return p;
}

TEST_F(Store, AConcatenatedShortMessageIsStoredInPartOrder) {
  MM_MESSAGE_ID id = 0;
  // Parts arrive as 2, 1, 3. The texts are indexed by part number, which starts at 1, so the first
  // entry is a filler.
  const u8 order[] = {2, 1, 3};
  const char* texts[] = {"", "one ", "two ", "three"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(MM_StoreMessagePartAsync(&spy_.evt, SmsPart(order[i], 3, texts[order[i]])), V3_ENoError);
    const std::vector<Done> got = Run();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].id, V3_EBNX_FileOpDone);
    // The first part to arrive creates the message, whichever its number; the later ones must
    // answer the same id and add no message.
    if (i == 0) id = got[0].param;
    EXPECT_EQ(got[0].param, id);
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(mm_FindNode(id)->header.complete, i == 2 ? MTrue : MFalse) << "after part " << i;
  }
  std::vector<MByte> bytes(64);
  MDword size = 64;
  ASSERT_EQ(MM_RetrieveMessageBody(id, bytes.data(), &size), V3_ENoError);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + size), "one two three");
  // A part after completion deletes the body file until the parts are all
  // in again.
  ASSERT_EQ(MM_StoreMessagePartAsync(&spy_.evt, SmsPart(2, 3, "two ")), V3_ENoError);
  ASSERT_EQ(Run().size(), 1u);
  EXPECT_FALSE(mm_FindNode(id)->header.complete);
  EXPECT_FALSE(mmsdevtest::FileExists(EMlInbox, id));
  Restart();
  EXPECT_EQ(Count(), 1u) << "an inbox header without a body stays";
  EXPECT_EQ(A(mm_FindNode(id)->header.messageTypeHeader.sms.pszAddress), "+4411");
}

// Fields a short message lacks are refused by the multimedia getters and
// setters; the reply-charging id setter answers the other way round.
TEST_F(Store, FieldAccessOnAShortMessageAndTheReplyChargingIdSetter) {
  // One part of one makes a complete short message in a single step.
  ASSERT_EQ(MM_StoreMessagePartAsync(&spy_.evt, SmsPart(1, 1, "hi")), V3_ENoError);
  std::vector<Done> got = Run();
  ASSERT_EQ(got.size(), 1u);
  const MM_MESSAGE_ID sms = got[0].param;
  const MM_MESSAGE_ID mms = Create(Mms(EMlInbox));
  MSafeString s{};
  MBool read = MTrue;
  // On a short message the getters for multimedia fields answer V3_EHeaderNotFound, while the
  // setters below answer V3_EHeaderUpdateFailed even though an update of that message is open.
  EXPECT_EQ(MM_UtilGetMmsSubject(sms, &s), V3_EHeaderNotFound);
  EXPECT_EQ(MM_UtilGetName(sms, &s), V3_EHeaderNotFound);
  EXPECT_EQ(MM_UtilGetRead(sms, &read), V3_ENoError);
  EXPECT_FALSE(read);
  ASSERT_EQ(MM_UtilGetReplyChargingID(sms, &s), V3_ENoError) << "not a multimedia-only getter";
  EXPECT_EQ(s.pString, nullptr);

  const std::vector<UCS2> rc = [] {
    std::vector<UCS2> v = W("rc1");
    v.push_back(0);
    return v;
  }();
  // With no update open the other setters answer V3_EHeaderUpdateFailed, and with another message
  // open V3_EHeaderNotFound; this one swaps the two codes, as here and at the call for the wrong
  // message below.
  EXPECT_EQ(MM_UtilSetReplyChargingID(mms, rc.data()), V3_EHeaderNotFound) << "none open";
  ASSERT_EQ(MM_BeginUpdateHeader(sms), V3_ENoError);
  EXPECT_EQ(MM_UtilSetMmsPriority(sms, 2), V3_EHeaderUpdateFailed);
  EXPECT_EQ(MM_UtilSetName(sms, rc.data()), V3_EHeaderUpdateFailed);
  EXPECT_EQ(MM_UtilSetReplyChargingID(sms, rc.data()), V3_EHeaderUpdateFailed);
  EXPECT_EQ(MM_UtilSetRead(sms, MTrue), V3_ENoError);
  ASSERT_EQ(MM_CancelUpdateHeader(sms), V3_ENoError);

  ASSERT_EQ(MM_BeginUpdateHeader(mms), V3_ENoError);
  EXPECT_EQ(MM_UtilSetReplyChargingID(sms, rc.data()), V3_EHeaderUpdateFailed) << "another message";
  ASSERT_EQ(MM_UtilSetReplyChargingID(mms, rc.data()), V3_ENoError);
  ASSERT_EQ(MM_UtilGetReplyChargingID(mms, &s), V3_ENoError);
  EXPECT_EQ(A(s.pString), "rc1");
  // Three characters and the terminator, two bytes for each.
  EXPECT_EQ(s.size, 8u);
  s.memHeader.freeFunc(&s);
  ASSERT_EQ(MM_UtilSetReplyChargingID(mms, nullptr), V3_ENoError);
  EXPECT_EQ(mm_FindNode(mms)->header.messageTypeHeader.mms.pReplyChargingID, nullptr) << "null clears it";
  ASSERT_EQ(MM_CancelUpdateHeader(mms), V3_ENoError);
}

// A single part stored on its own stays in the node's part list. Deleting the body empties that
// list but keeps the message, and completes with 1 and not with the id; an unknown id is refused
// by the call itself.
TEST_F(Store, ADroppedBodyPartListAndAStoreGoneBySteps) {
  const MM_MESSAGE_ID id = Create(Mms(EMlInbox));
  ASSERT_EQ(MM_StoreMessagePartAsync(&spy_.evt, MM_CreateMessagePart(EMtMms, id, reinterpret_cast<const MByte*>("ab"), 2)),
            V3_ENoError);
  ASSERT_EQ(Run().size(), 1u);
  ASSERT_NE(mm_FindNode(id)->pbodyList, nullptr);
  ASSERT_EQ(MM_DeleteMessageBodyAsync(&spy_.evt, id), V3_ENoError);
  const std::vector<Done> got = Run();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].param, 1u);
  EXPECT_EQ(mm_FindNode(id)->pbodyList, nullptr);
  EXPECT_EQ(MM_DeleteMessageBodyAsync(&spy_.evt, 77), V3_EHeaderNotFound);
}

}  // namespace
}  // namespace storetest
