// The portable header record: its size and byte forms, short records, and
// export then import.
#include <cstring>

#include "storetest.h"

namespace storetest {
namespace {

// The length is asked for first and the buffer is made exactly that long, so the export has to fit
// with no byte to spare. cap goes in as the room available and is expected back unchanged.
std::vector<u8> Export(MM_MESSAGE_ID id) {
  MDword size = 0;
  EXPECT_EQ(MM_UtilGetExportedMmsHeaderSize(id, &size), V3_ENoError);
  std::vector<u8> b(size);
  MDword cap = size;
  EXPECT_EQ(MM_ExportMessageHeader(id, b.data(), &cap), V3_ENoError);
  EXPECT_EQ(cap, size) << "the size is not changed";
  return b;
}

// An empty vector still gets a one-byte block with size 0, so the import has to judge the record
// by its size and not by a null pData. The tests hand the result to MM_ImportMessageHeaderAsync
// and do not free it themselves, whatever status comes back.
MSafeData* Data(const std::vector<u8>& b) {
  auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
  d->size = static_cast<MDword>(b.size());
  d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(d->size == 0 ? 1 : d->size));
  if (!b.empty()) std::memcpy(d->pData, b.data(), b.size());
  return d;
}

// Offset of the subject's count when the texts before it are absent.
enum { SUBJECT_AT = 1 + 1 + 4 + 1 + 4 + 1 + 1 + 4 + 4 + 4 + 1 + 4 + 1 + 1 + 4 + 1 + 4 + 1 + 4 * 4 };

TEST_F(Store, ExportSizesAndByteForms) {
  const MM_MESSAGE_ID bare = Create(Mms(EMlInbox, Ts(1970, 1, 2)));
  std::vector<u8> r = Export(bare);
  // 97 bytes is the base size: a subject adds only its UTF-8 bytes, because its four-byte count is
  // present even when the text is absent.
  ASSERT_EQ(r.size(), 97u);
  EXPECT_EQ(r[0], EMtMms);
  EXPECT_EQ(r[1], ETimestampAbsolute);
  // 2 January 1970 is 86400 seconds after the start of that year, 0x00015180, stored low byte
  // first.
  EXPECT_EQ(std::vector<u8>(r.begin() + 2, r.begin() + 6), std::vector<u8>({0x80, 0x51, 0x01, 0x00}));
  EXPECT_EQ(r[6], EMlInbox);

  const MM_MESSAGE_ID ab = Create(Mms(EMlInbox, Ts(2024, 1, 1), "ab"));
  r = Export(ab);
  ASSERT_EQ(r.size(), 99u);
  // SUBJECT_AT comes to 58: 42 bytes of earlier fields plus four absent texts of four bytes each.
  // The count 2 is stored low byte first and no terminator follows the text.
  EXPECT_EQ(std::vector<u8>(r.begin() + SUBJECT_AT, r.begin() + SUBJECT_AT + 6),
            std::vector<u8>({2, 0, 0, 0, 'a', 'b'}));

  // Two- and three-byte characters.
  MM_S_MESSAGE_HEADER* h = Mms(EMlInbox);
  h->messageTypeHeader.mms.pSubject = static_cast<UCS2*>(MMS_MemMgr_Allocate(8));
  const UCS2 text[] = {0xE9, 0x20AC, 'x', 0};
  std::memcpy(h->messageTypeHeader.mms.pSubject, text, sizeof text);
  const MM_MESSAGE_ID wide = Create(h);
  r = Export(wide);
  // In UTF-8 0xE9 takes two bytes, 0x20AC three and 'x' one, so the count is 6: it counts bytes,
  // not characters, and leaves out the terminator.
  ASSERT_EQ(r.size(), 97u + 6);
  EXPECT_EQ(std::vector<u8>(r.begin() + SUBJECT_AT, r.begin() + SUBJECT_AT + 10),
            std::vector<u8>({6, 0, 0, 0, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 'x'}));

  // The record of ab needs 99 bytes, so this is the smallest possible shortage.
  MDword cap = 98;
  std::vector<u8> small(98);
  EXPECT_EQ(MM_ExportMessageHeader(ab, small.data(), &cap), V3_ENotEnoughSpaceForMMS);
  EXPECT_EQ(MM_ExportMessageHeader(ab, nullptr, &cap), V3_ENullsForbidden);
  EXPECT_EQ(MM_ExportMessageHeader(ab, small.data(), nullptr), V3_ENullsForbidden);
  EXPECT_EQ(MM_ExportMessageHeader(99, small.data(), &cap), V3_EFileNotFound);
  EXPECT_EQ(MM_UtilGetExportedMmsHeaderSize(ab, nullptr), V3_ENullsForbidden);
}

// Two good records are exported, then cut or altered at chosen places. Creating them leaves two
// messages in the store, which is the count every refused import has to preserve.
TEST_F(Store, ShortOrOverlongRecordsCreateNothing) {
  const std::vector<u8> bare = Export(Create(Mms(EMlInbox, Ts(2024, 1, 1))));
  ASSERT_EQ(bare.size(), 97u);
  const std::vector<u8> r = Export(Create(Mms(EMlInbox, Ts(2024, 1, 1), "ab")));
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    V3_ESTATUS result;
  };
  // The count at offset 58 will claim 200 bytes, while only 37 bytes follow it in the 99-byte
  // record.
  std::vector<u8> past = r;
  past[SUBJECT_AT] = 200;  // the subject runs past the record
  std::vector<u8> sms = r;
  sms[0] = EMtSms;
  std::vector<u8> huge = r;
  // This is the highest byte of the count, so 2 becomes 0xFF000002. The record has to be refused
  // by comparing the count with the bytes that are left.
  huge[SUBJECT_AT + 3] = 0xFF;
  const Case cases[] = {
      {"first 96 of 97", std::vector<u8>(bare.begin(), bare.begin() + 96), V3_EHeaderIncomplete},
      {"last text's count cut", std::vector<u8>(r.begin(), r.end() - 1), V3_EHeaderIncomplete},
      {"cut in the subject", std::vector<u8>(r.begin(), r.begin() + SUBJECT_AT + 5), V3_EHeaderIncomplete},
      {"empty", {}, V3_EHeaderIncomplete},
      {"count past the end", past, V3_EHeaderIncomplete},
      {"count of 4 GB", huge, V3_EHeaderIncomplete},
      {"not a multimedia type", sms, V3_EInvalidArgument},
  };
  for (const Case& c : cases) {
    // A refusal is reported by the return value alone: no event may follow when the queue is run,
    // so a caller must not wait for one.
    EXPECT_EQ(MM_ImportMessageHeaderAsync(Data(c.bytes), &spy_.evt), c.result) << c.what;
    EXPECT_TRUE(Run().empty()) << c.what;
    EXPECT_EQ(Count(), 2u) << c.what;
  }
  EXPECT_EQ(MM_ImportMessageHeaderAsync(nullptr, &spy_.evt), V3_ENullsForbidden);
  EXPECT_EQ(MM_ImportMessageHeaderAsync(Data(r), nullptr), V3_ENullsForbidden);
}

// The fields get values that are easy to tell apart, so one that is dropped or swapped on the way
// shows up in the comparison.
TEST_F(Store, ExportThenImportKeepsTheCarriedFieldsUnderANewId) {
  const std::string longSubject(1000, 'q');
  struct Case {
    const char* what;
    const char* subject;
  } const cases[] = {{"every text", "hello"}, {"a subject of 1000 characters", longSubject.c_str()}};
  for (const Case& c : cases) {
    MM_S_MESSAGE_HEADER* h = Mms(EMlSentBox, Ts(2023, 7, 8, 9, 10, 11), c.subject);
    h->read = MTrue;
    h->userFlag = 0xA1B2C3D4;
    // m refers into h, so the fields have to be set before Create is given the header. The checks
    // further down read the stored nodes instead.
    MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
    m.pMmsTransactionId = S("T1");
    m.pServerMessageId = S("<srv>");
    m.pFrom = S("+4400");
    m.pToList = S("+4411,+4422");
    m.pCcList = S("a@b");
    m.pBccList = S("");  // empty travels as absent
    m.pUrl = S("http://mmsc/1");
    m.pReplyChargingID = S("rc");
    m.mmsClass = 2;
    m.version = 0x12;
    m.deliveryReport = MTrue;
    m.readReport = MTrue;
    m.size = 777;
    m.expiryTime = Ts(2023, 7, 15);
    m.priority = 1;
    m.retrieved = MTrue;
    m.pendingAck = MTrue;
    m.retrievalType = 3;
    m.downloadDate = Ts(2023, 7, 9);
    m.wap209DownloadDate = Ts(2023, 7, 10);
    m.rplyCharValue = 4;
    m.rplyCharDeadline = Ts(2023, 8, 1, 12);
    m.rplyCharSize = 5000;
    const MM_MESSAGE_ID id = Create(h);
    const std::vector<u8> r = Export(id);
    ASSERT_EQ(MM_ImportMessageHeaderAsync(Data(r), &spy_.evt), V3_ENoError) << c.what;
    const std::vector<Done> got = Run();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].id, V3_EBNX_FileOpDone);
    // The event's param carries the id given to the imported message, which is the only way the
    // test learns it.
    const MM_MESSAGE_ID copy = got[0].param;
    EXPECT_NE(copy, id);
    const MM_S_MESSAGE_HEADER& a = mm_FindNode(id)->header;
    const MM_S_MESSAGE_HEADER& b = mm_FindNode(copy)->header;
    const MM_S_MMS_MSG_HDR& x = a.messageTypeHeader.mms;
    const MM_S_MMS_MSG_HDR& y = b.messageTypeHeader.mms;
    EXPECT_EQ(b.type, a.type);
    EXPECT_EQ(std::memcmp(&b.timestamp, &a.timestamp, sizeof a.timestamp), 0);
    EXPECT_EQ(b.location, a.location);
    EXPECT_EQ(b.messageFlags, a.messageFlags);
    EXPECT_EQ(b.read, a.read);
    EXPECT_EQ(b.userFlag, a.userFlag);
    // pBccList is not in this list because the empty text does not come back as it was set; it is
    // expected to be null in the copy.
    for (auto f : {&MM_S_MMS_MSG_HDR::pMmsTransactionId, &MM_S_MMS_MSG_HDR::pServerMessageId,
                   &MM_S_MMS_MSG_HDR::pFrom, &MM_S_MMS_MSG_HDR::pToList, &MM_S_MMS_MSG_HDR::pCcList,
                   &MM_S_MMS_MSG_HDR::pSubject, &MM_S_MMS_MSG_HDR::pUrl, &MM_S_MMS_MSG_HDR::pReplyChargingID})
      EXPECT_EQ(A(y.*f), A(x.*f)) << c.what;
    // Comparing the copy with the stored original would miss a subject shortened in both, so its
    // length is also held against the text first given.
    EXPECT_EQ(A(y.pSubject).size(), std::strlen(c.subject));
    EXPECT_EQ(y.pBccList, nullptr);
    EXPECT_EQ(y.mmsClass, x.mmsClass);
    EXPECT_EQ(y.version, x.version);
    EXPECT_EQ(y.deliveryReport, x.deliveryReport);
    EXPECT_EQ(y.readReport, x.readReport);
    EXPECT_EQ(y.size, x.size);
    EXPECT_EQ(y.priority, x.priority);
    EXPECT_EQ(y.retrieved, x.retrieved);
    EXPECT_EQ(y.pendingAck, x.pendingAck);
    EXPECT_EQ(y.retrievalType, x.retrievalType);
    EXPECT_EQ(y.rplyCharValue, x.rplyCharValue);
    EXPECT_EQ(y.rplyCharSize, x.rplyCharSize);
    for (auto f : {&MM_S_MMS_MSG_HDR::expiryTime, &MM_S_MMS_MSG_HDR::downloadDate,
                   &MM_S_MMS_MSG_HDR::wap209DownloadDate, &MM_S_MMS_MSG_HDR::rplyCharDeadline})
      EXPECT_EQ(std::memcmp(&(y.*f), &(x.*f), sizeof(MM_S_TIME_STAMP)), 0) << c.what;
    // Exporting the copy must give the same bytes although its id differs, so the record can hold
    // nothing that depends on the message id.
    EXPECT_EQ(Export(copy), r) << c.what;
  }
}

}  // namespace
}  // namespace storetest
