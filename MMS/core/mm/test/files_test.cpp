// The store's files: record forms of the index, the index read back with
// its repair, the repair of the list against the body files, and the body
// file.
#include "storetest.h"

namespace storetest {
namespace {

// Joins four bytes with the highest first, the order of the store's own files. The casts come
// before the shifts because a u8 would otherwise be promoted to a signed int, and a first byte of
// 0x80 or more would be shifted into the sign bit.
u32 Be32(const std::vector<u8>& b, size_t at) {
  return static_cast<u32>(b[at]) << 24 | static_cast<u32>(b[at + 1]) << 16 | static_cast<u32>(b[at + 2]) << 8 |
         b[at + 3];
}

// A record written and its bytes (L first).
std::vector<u8> Record(const MM_S_MESSAGE_NODE& n) {
  // The calculated size leaves out the two bytes of L, so room for them is added. The vector is
  // then set to the length the writer returns, which lets the tests check the real record size.
  std::vector<u8> b(CalculateNodeSize(&n) + 2);
  b.resize(mm_WriteRecord(&n, b.data(), static_cast<MDword>(b.size())));
  return b;
}

// Offsets in a record after its L: the name's count, and for a multimedia
// record without strings its delivery-report count.
enum { NAME_AT = 2 + 29, MMS_AT = 2 + 35, REPORTS_AT = MMS_AT + 101 };

TEST_F(Store, RecordFormsOfNamesShortMessagesAndDeliveryReports) {
  MM_S_MESSAGE_NODE n{};
  n.header.type = EMtMms;
  n.header.pName = S("");
  // An empty name and a missing one have the same form, so the reader gives back a null pointer
  // and not an empty string.
  std::vector<u8> r = Record(n);
  EXPECT_EQ(r[NAME_AT] << 8 | r[NAME_AT + 1], 0) << "an empty name counts 0";
  MM_S_MESSAGE_NODE back{};
  // ReadHeader takes the record without its length, hence the two bytes skipped and taken off the
  // size.
  ASSERT_EQ(ReadHeader(&back, r.data() + 2, static_cast<MDword>(r.size() - 2)), V3_ENoError);
  EXPECT_EQ(back.header.pName, nullptr);
  mm_ReleaseTypeHeader(back.header.type, &back.header.messageTypeHeader);
  MM_ReleaseHeaderFields(&n.header);

  n.header.pName = S("ab");
  r = Record(n);
  // The count 6 is in bytes: two characters and a terminator at two bytes each, all with the high
  // byte first.
  EXPECT_EQ(std::vector<u8>(r.begin() + NAME_AT, r.begin() + NAME_AT + 8),
            std::vector<u8>({0, 6, 0, 'a', 0, 'b', 0, 0}));
  EXPECT_EQ(r.size(), 2u + 181 + 6);
  // Cleared before it is used again, so no pointer from the earlier reading is left in the fields.
  back = {};
  ASSERT_EQ(ReadHeader(&back, r.data() + 2, static_cast<MDword>(r.size() - 2)), V3_ENoError);
  EXPECT_EQ(A(back.header.pName), "ab");
  MM_ReleaseHeaderFields(&back.header);

  // Delivery reports: none is the count 0 alone.
  MMS_MemMgr_Deallocate(n.header.pName);
  // The name has just been freed by hand. Clearing the pointer keeps the later release from
  // freeing it again, and a record without a name is also what the fixed offsets MMS_AT and
  // REPORTS_AT require.
  n.header.pName = nullptr;
  n.header.messageTypeHeader.mms.bProtected = 1;
  r = Record(n);
  EXPECT_EQ(Be32(r, REPORTS_AT), 0u);
  EXPECT_EQ(r[REPORTS_AT + 4], 1) << "bProtected follows the count";
  MM_S_MMS_MSG_HDR& m = n.header.messageTypeHeader.mms;
  m.deliveryReports.dwEntryCount = 2;
  m.deliveryReports.pEntries = static_cast<MM_E_STATUS*>(MMS_MemMgr_Allocate(2));
  m.deliveryReports.pEntries[0] = 3;
  m.deliveryReports.pEntries[1] = 4;
  r = Record(n);
  EXPECT_EQ(Be32(r, REPORTS_AT), 2u);
  // With two reports the four-byte count is followed by a two-byte 2, the status bytes 3 and 4,
  // and only then bProtected. With no reports the two-byte value is absent as well, so bProtected
  // comes directly after the count.
  EXPECT_EQ(std::vector<u8>(r.begin() + REPORTS_AT + 4, r.begin() + REPORTS_AT + 9),
            std::vector<u8>({0, 2, 3, 4, 1}));
  MM_ReleaseHeaderFields(&n.header);

  // A short message: UDH flag, PID, parts, part number, encoding.
  MM_S_MESSAGE_NODE s{};
  s.header.type = EMtSms;
  s.header.id = 5;
  // The values are given by position: UDH flag, encoding, address, PID, number of parts, part
  // number. The record uses another order, with the encoding after the part number and the address
  // last of these.
  s.header.messageTypeHeader.sms = {MTrue, EEncodingUCS2, S("+12"), 0x41, 3, 2};
  r = Record(s);
  EXPECT_EQ(r.size(), 2u + 202 + 6);
  // The address count is 6 for three characters, so unlike the name it is stored without a
  // terminator.
  EXPECT_EQ(std::vector<u8>(r.begin() + MMS_AT, r.begin() + MMS_AT + 13),
            std::vector<u8>({1, 0x41, 3, 2, 2, 0, 6, 0, '+', 0, '1', 0, '2'}));
  back = {};
  ASSERT_EQ(ReadHeader(&back, r.data() + 2, static_cast<MDword>(r.size() - 2)), V3_ENoError);
  const MM_S_SMS_MSG_HDR& b = back.header.messageTypeHeader.sms;
  EXPECT_EQ(b.blUDHPresent, MTrue);
  EXPECT_EQ(b.encoding, EEncodingUCS2);
  EXPECT_EQ(b.pid, 0x41);
  EXPECT_EQ(b.numParts, 3);
  EXPECT_EQ(b.partNum, 2);
  EXPECT_EQ(A(b.pszAddress), "+12");
  MM_ReleaseHeaderFields(&back.header);
  MM_ReleaseHeaderFields(&s.header);
}

// One good record is damaged in one place at a time. The offsets here are counted after L, which
// is why 2 is taken off MMS_AT and REPORTS_AT.
TEST_F(Store, DamagedRecordsAreRefused) {
  MM_S_MESSAGE_NODE n{};
  n.header.type = EMtMms;
  n.header.messageTypeHeader.mms.pSubject = S("subject");
  const std::vector<u8> good = Record(n);
  MM_ReleaseHeaderFields(&n.header);
  struct Case {
    const char* what;
    size_t at;  // in the record after L
    u8 value;
    size_t cut;  // or the record cut there
  } const cases[] = {
      {"type 9", 8, 9, 0},
      {"type 255", 8, 255, 0},
      {"odd string count", MMS_AT - 2 + 1, 1, 0},
      {"string past the record", MMS_AT - 2, 0xFF, 0},
      {"cut in the common part", 0, 0, 20},
      {"cut before the reports", 0, 0, REPORTS_AT - 2},
  };
  // A cut of 0 means that the byte at c.at is changed; any other value shortens the record. With
  // "string past the record" the first string's count becomes 0xFF00, or 65280 bytes. An odd count
  // is wrong because each character takes two bytes.
  for (const Case& c : cases) {
    std::vector<u8> rec(good.begin() + 2, good.end());
    if (c.cut != 0)
      rec.resize(c.cut);
    else
      rec[c.at] = c.value;
    // Zeroed first because a refused record may already have filled some fields: the release below
    // then frees those and finds null in the rest.
    MM_S_MESSAGE_NODE back{};
    EXPECT_NE(ReadHeader(&back, rec.data(), static_cast<MDword>(rec.size())), V3_ENoError) << c.what;
    MM_ReleaseHeaderFields(&back.header);
  }
}

// Three inbox messages (headers only), written and the store stopped; the
// index's bytes and the offsets of its records.
struct Three {
  std::vector<u8> index;
  std::vector<size_t> at;
};

class StoreFiles : public Store {
 protected:
  // The engine is stopped before the index is read, so the bytes are those it leaves behind. The
  // walk starts after the four-byte message count and steps by 2 + L, so each entry of at points
  // to a record's L and not to its first field.
  Three MakeThree() {
    for (int i = 0; i < 3; ++i) Create(Mms(EMlInbox, Ts(2024, 1, static_cast<u8>(1 + i)), "s"));
    DAL_ApplicationUnInitialise();
    Three t;
    t.index = Index();
    size_t p = 4;
    while (p < t.index.size()) {
      t.at.push_back(p);
      p += 2 + (t.index[p] << 8 | t.index[p + 1]);
    }
    return t;
  }
  // Clears the masterFileInits counter first, so that a test sees only what this start adds. The
  // ASSERT leaves only this helper when it fails, and the calling test goes on.
  void StartOn(const std::vector<u8>& index) {
    mmsdevtest::PutFile(EMlInbox, MM_INDEX_FILE_ID, index);
    mmsdevtest::Rec().masterFileInits = 0;
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  }
};

// The count is set to 2 although three records follow, since the first is marked empty by 0xFF in
// its bytes 4 to 7 after L. The reader has to pass over it without using up one of the two, or the
// message with id 4 would be missed.
TEST_F(StoreFiles, AnEmptyRecordIsSkippedAndNotCounted) {
  Three t = MakeThree();
  ASSERT_EQ(t.at.size(), 3u);
  std::vector<u8> idx(t.index.begin(), t.index.begin() + 4);
  idx[3] = 2;
  std::vector<u8> empty(t.index.begin() + t.at[0], t.index.begin() + t.at[1]);
  empty[2 + 4] = empty[2 + 5] = empty[2 + 6] = empty[2 + 7] = 0xFF;
  idx.insert(idx.end(), empty.begin(), empty.end());
  idx.insert(idx.end(), t.index.begin() + t.at[1], t.index.end());
  StartOn(idx);
  EXPECT_EQ(Count(), 2u);
  EXPECT_NE(mm_FindNode(3), nullptr);
  EXPECT_NE(mm_FindNode(4), nullptr);
  // An empty record is a normal state of the index and not damage, so masterFileInits stays at 0,
  // while the damaged indexes below raise it to 1.
  EXPECT_EQ(mmsdevtest::Rec().masterFileInits, 0);
}

TEST_F(StoreFiles, ARecordCutShortLosesItAndWhatFollows) {
  Three t = MakeThree();
  // The index ends 20 bytes into the second record while its count still says 3. Nothing after
  // that point can be found, as the next record is reached only through a whole one before it.
  std::vector<u8> idx(t.index.begin(), t.index.begin() + t.at[1] + 20);
  // Body files of the records that will be lost.
  for (FS_FILE_ID id : {3u, 4u}) mmsdevtest::PutFile(EMlInbox, id, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  StartOn(idx);
  EXPECT_EQ(Count(), 1u);
  EXPECT_NE(mm_FindNode(2), nullptr);
  EXPECT_TRUE(mmsdevtest::FileExists(EMlInbox, 3) && mmsdevtest::FileExists(EMlInbox, 4))
      << "body files of lost records stay in their folder";
  EXPECT_EQ(mmsdevtest::Rec().masterFileInits, 1);
  const std::vector<u8> again = Index();
  ASSERT_GE(again.size(), 4u);
  EXPECT_EQ(Be32(again, 0), 1u) << "the index is written again with the one record";
  // The surviving record is written back byte for byte, so the repair may not alter its fields.
  EXPECT_EQ(std::vector<u8>(again.begin() + 4, again.end()),
            std::vector<u8>(t.index.begin() + t.at[0], t.index.begin() + t.at[1]));
}

TEST_F(StoreFiles, AnIndexDamagedFromTheStartOrMissingGivesAnEmptyStore) {
  Three t = MakeThree();
  struct Case {
    const char* what;
    std::vector<u8> index;  // empty: no file
  };
  std::vector<u8> badType = t.index;
  // The type lies 8 bytes after L, here at offset 4 + 2 + 8 = 14 of the file.
  badType[t.at[0] + 2 + 8] = 9;
  const Case cases[] = {{"missing", {}}, {"count cut", {0, 0}}, {"first record of type 9", badType},
                        {"first record cut", std::vector<u8>(t.index.begin(), t.index.begin() + t.at[0] + 30)}};
  for (const Case& c : cases) {
    // Each start leaves an index file behind, so it is removed here; otherwise the "missing" case
    // would not be tested.
    mmsdevtest::DropFile(EMlInbox, MM_INDEX_FILE_ID);
    if (!c.index.empty()) mmsdevtest::PutFile(EMlInbox, MM_INDEX_FILE_ID, c.index);
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError) << c.what;
    EXPECT_EQ(Count(), 0u) << c.what;
    // An empty store still has an index file: the count 0 in four bytes.
    EXPECT_EQ(Index(), std::vector<u8>({0, 0, 0, 0})) << c.what;
    DAL_ApplicationUnInitialise();
  }
  // A read that fails once at the first record: the second reading gets
  // every record.
  mmsdevtest::Rec().shortRead = {1, V3_ENoError};
  StartOn(t.index);
  EXPECT_EQ(Count(), 3u);
  EXPECT_EQ(mmsdevtest::Rec().masterFileInits, 1);
}

// Four messages cover the outcomes: a draft and an inbox message that lose their body files, one
// left as being sent, and an outbox message that never had a body. Only an inbox header may live
// without a body.
TEST_F(Store, RepairAtStartAgainstTheBodyFiles) {
  const MM_MESSAGE_ID draft = Create(Mms(EMlDraft));
  const MM_MESSAGE_ID inbox = Create(Mms(EMlInbox));
  const MM_MESSAGE_ID sending = Create(Mms(EMlOutbox));
  const MM_MESSAGE_ID bare = Create(Mms(EMlOutbox));
  for (MM_MESSAGE_ID id : {draft, inbox, sending}) ASSERT_EQ(Body(id, 100).size(), 1u);
  ASSERT_EQ(MM_BeginUpdateHeader(sending), V3_ENoError);
  ASSERT_EQ(MM_UtilSetMmsSentStatus(sending, ESsBeingSent), V3_ENoError);
  // While the update of one header is open, another cannot be begun; the commit below closes the
  // first.
  ASSERT_EQ(MM_BeginUpdateHeader(inbox), V3_EHeaderUpdateFailed);
  ASSERT_EQ(MM_CommitUpdateHeaderAsync(&spy_.evt, sending), V3_ENoError);
  Run();
  mmsdevtest::DropFile(EMlDraft, draft);
  mmsdevtest::DropFile(EMlInbox, inbox);
  Restart();
  EXPECT_EQ(mm_FindNode(draft), nullptr);
  EXPECT_EQ(mm_FindNode(bare), nullptr) << "no body outside the inbox";
  const MM_S_MESSAGE_NODE* n = mm_FindNode(inbox);
  ASSERT_NE(n, nullptr);
  // The header stays, but what it says about its body is taken back: the handle is 0, complete and
  // retrieved are cleared, and both matching flags are set.
  EXPECT_EQ(n->fileHandle, 0u);
  EXPECT_FALSE(n->header.complete);
  EXPECT_FALSE(n->header.messageTypeHeader.mms.retrieved);
  EXPECT_EQ(n->header.messageFlags & (MM_FLAG_INCOMPLETE | MM_FLAG_NOT_RETRIEVED),
            MM_FLAG_INCOMPLETE | MM_FLAG_NOT_RETRIEVED);
  n = mm_FindNode(sending);
  ASSERT_NE(n, nullptr);
  // No send is under way after a restart, so a message left as being sent becomes a failed one.
  // Status and flags change together, and the being-sent flag has to go.
  EXPECT_EQ(n->header.messageTypeHeader.mms.sentStatus, ESsSendFailed);
  EXPECT_EQ(n->header.messageFlags & (MM_FLAG_SEND_FAILED | MM_FLAG_BEING_SENT), MM_FLAG_SEND_FAILED);
  EXPECT_EQ(Count(), 2u);
  // The repair was written.
  EXPECT_EQ(Be32(Index(), 0), 2u);
}

// A part list of the given sizes (bytes 1, 2, 3 ...).
MM_S_MESSAGE_BODY_PART_LIST* Parts(std::initializer_list<u32> sizes) {
  // The list is allocated part by part, and the tests give it back with mm_FreePartList. at holds
  // the address of the link to fill next, first pHead and then each node's pNext, so parts keep
  // their order with no special case for the first. A part of size 0 has a null pData.
  auto* l = static_cast<MM_S_MESSAGE_BODY_PART_LIST*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_BODY_PART_LIST)));
  l->messageID = 42;
  MM_S_MESSAGE_BODY_PART_NODE** at = &l->pHead;
  u16 no = 1;
  for (u32 s : sizes) {
    auto* n = static_cast<MM_S_MESSAGE_BODY_PART_NODE*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_BODY_PART_NODE)));
    n->partNo = no++;
    n->pMsgPart = static_cast<MM_S_MESSAGE_PART_DATA*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_PART_DATA)));
    n->pMsgPart->size = s;
    n->pMsgPart->xData = 0x01020304;
    n->pMsgPart->pData = s != 0 ? static_cast<MByte*>(MMS_MemMgr_Allocate(s)) : nullptr;
    for (u32 i = 0; i < s; ++i) n->pMsgPart->pData[i] = static_cast<MByte>(i + 1);
    *at = n;
    at = &n->pNext;
    ++l->numMessageParts;
  }
  return l;
}

TEST_F(Store, BodyFileFormAndItsDamage) {
  MM_S_MESSAGE_BODY_PART_LIST* l = Parts({100, 0, 5});
  ASSERT_EQ(WriteMessageBody(l, EMlDraft, 42), V3_ENoError);
  mm_FreePartList(l);
  const std::vector<u8> f = mmsdevtest::FileBytes(EMlDraft, 42);
  // The file has a 10-byte head and 10 bytes before each part's data: 10 + 3 * 10 + 100 + 0 + 5 =
  // 145. The length in the head leaves the head itself out, hence 135.
  ASSERT_EQ(f.size(), 145u);
  EXPECT_EQ(f[0] << 8 | f[1], 3);
  EXPECT_EQ(Be32(f, 2), 42u);
  EXPECT_EQ(Be32(f, 6), 135u);
  // The first part starts with its number in two bytes, then xData and the size in four bytes
  // each, with the high byte first.
  EXPECT_EQ(std::vector<u8>(f.begin() + 10, f.begin() + 20), std::vector<u8>({0, 1, 1, 2, 3, 4, 0, 0, 0, 100}));
  ASSERT_EQ(ReadMessageBody(42, EMlDraft, &l), V3_ENoError);
  ASSERT_EQ(l->numMessageParts, 3u);
  std::vector<u32> sizes;
  for (auto* p = l->pHead; p != nullptr; p = p->pNext) sizes.push_back(p->pMsgPart->size);
  EXPECT_EQ(sizes, std::vector<u32>({100, 0, 5}));
  EXPECT_EQ(l->pHead->pNext->pNext->pMsgPart->pData[4], 5);
  EXPECT_EQ(l->pHead->pMsgPart->xData, 0x01020304u);
  mm_FreePartList(l);

  EXPECT_EQ(WriteMessageBody(nullptr, EMlDraft, 42), V3_EBadArgument);
  l = Parts({});
  EXPECT_EQ(WriteMessageBody(l, EMlDraft, 42), V3_EBadArgument) << "no parts";
  mm_FreePartList(l);

  struct Case {
    const char* what;
    std::vector<u8> bytes;
  };
  std::vector<u8> huge = f;
  // Offset 16 is the 10-byte head plus the part's number and xData. The size becomes 0x7F000064 in
  // a file of 145 bytes.
  huge[16] = 0x7F;  // the first part's size
  // The cut at 60 keeps 40 of the first part's 100 data bytes; the cut at 5 ends inside the
  // message id.
  const Case cases[] = {{"cut in a part", std::vector<u8>(f.begin(), f.begin() + 60)},
                        {"cut in the head", std::vector<u8>(f.begin(), f.begin() + 5)},
                        {"part larger than the file", huge}};
  for (const Case& c : cases) {
    mmsdevtest::PutFile(EMlDraft, 43, c.bytes);
    // A value that is neither null nor a list, so the check below proves that a failed read sets
    // the pointer to null itself.
    l = reinterpret_cast<MM_S_MESSAGE_BODY_PART_LIST*>(1);
    EXPECT_NE(ReadMessageBody(43, EMlDraft, &l), V3_ENoError) << c.what;
    EXPECT_EQ(l, nullptr) << c.what;
  }
  mmsdevtest::Rec().shortRead = {2, V3_ENoError};
  // The file itself is whole. The injected short read has the status V3_ENoError, so the missing
  // bytes have to be noticed and turned into an error.
  EXPECT_EQ(ReadMessageBody(42, EMlDraft, &l), V3_EFSEndOfFile) << "a short read";
  EXPECT_EQ(ReadMessageBody(44, EMlDraft, &l), V3_EFileNotFound);
}

}  // namespace
}  // namespace storetest
