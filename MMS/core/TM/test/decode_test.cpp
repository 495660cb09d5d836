// The decoder of received headers: field codings, charsets, skipped fields,
// the end of the header, errors, and parts cut at every octet.
#include <gtest/gtest.h>

#include "tmtest.h"

namespace {

using tmtest::Bytes;
using tmtest::Cat;
using tmtest::Decode;
using tmtest::Text;

// Gives each test a fresh 128 KiB engine heap and compares the free total at the end. A test must
// therefore release its headers, its blocks and any half-read field before it returns; local
// objects such as Stream do so in their destructors, which run before TearDown.
class PduDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    mmsdevtest::Reset();
    ASSERT_TRUE(MMS_MemMgr_Initialise(area_, sizeof area_));
    // Must follow the initialisation, which sets up the heap that this total describes.
    free_ = MMS_MemMgr_TotalAvailableMemory();
  }
  void TearDown() override { EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), free_) << "the decoder kept memory"; }

  alignas(16) u8 area_[1 << 17];
  MDword free_ = 0;
};

// Eight octets: the type, Transaction-Id "T1" and the version. Tests add this size to find offsets
// in the rest, so a change here moves the cut and erase positions below.
const Bytes kNotificationStart = {0x8C, 0x82, 0x98, 'T', '1', 0x00, 0x8D, 0x91};
// Message-Class, a size of 256, a relative expiry of 0x015180 = 86400 seconds, then
// Content-Location. The expiry starts 6 octets in, which the test of a missing expiry relies on.
const Bytes kNotificationRest = Cat({{0x8A, 0x80, 0x8E, 0x02, 0x01, 0x00, 0x88, 0x05, 0x81, 0x03, 0x01, 0x51, 0x80},
                                     {0x83},
                                     Text("http://mmsc.example/m/1")});

// Typical PDUs of every decodable type; each ends its header as its type
// requires.
const std::vector<Bytes>& Corpus() {
  // Built once, on the first call. The m-retrieve-conf has to stay third, because a test below
  // takes it as Corpus()[2].
  static const std::vector<Bytes> c = {
      // m-notification-ind with a From address and a UTF-8 subject.
      Cat({kNotificationStart,
           {0x89, 0x14, 0x80},
           Text("+4912345/TYPE=PLMN"),
           {0x96, 0x07, 0xEA, 'G', 0xC3, 0xBC, 'n', 0x21, 0x00},
           kNotificationRest}),
      // m-send-conf with a Response-Text.
      Cat({{0x8C, 0x81, 0x98},
           Text("abc-17"),
           {0x8D, 0x90, 0x92, 0x80, 0x8B},
           Text("<20240501@mmsc>"),
           {0x93, 0x04, 0xEA, 'O', 'K', 0x00}}),
      // m-retrieve-conf: repeated To, an application header, a well-known
      // field above the table, a UCS-2 subject, then Content-Type and body.
      Cat({{0x8C, 0x84, 0x98},
           Text("r-1"),
           {0x8D, 0x90, 0x85, 0x04, 0x5F, 0x00, 0x01, 0x02, 0x89, 0x01, 0x81, 0x97},
           Text("+111/TYPE=PLMN"),
           {0x97},
           Text("someone@example.org"),
           Text("X-Extra"),
           Text("some value"),
           {0xA5, 0x81, 0xB0},
           Text("text value of a newer field"),
           {0x97},
           Text("+333/TYPE=PLMN"),
           {0x96, 0x0B, 0x02, 0x03, 0xE8, 0xFE, 0xFF, 0x00, 'H', 0x00, 'i', 0x00, 0x00},
           {0xA0, 0x07, 0x81},
           Text("a@b.c"),
           {0xA1, 0x06, 0x82, 0x04, 0x60, 0x00, 0x00, 0x00},
           {0x86, 0x80, 0x90, 0x81, 0x8F, 0x82, 0x84, 0xA3, 0x01, 0x02, 0x03}}),
      // m-delivery-ind.
      Cat({{0x8C, 0x86, 0x8D, 0x90, 0x8B}, Text("mid-9"), {0x97}, Text("+222/TYPE=PLMN"),
           {0x85, 0x04, 0x5F, 0x00, 0x00, 0x00, 0x95, 0x81}}),
      // m-read-orig-ind with a long subject (a uintvar value length).
      Cat({{0x8C, 0x88, 0x8D, 0x90, 0x8B},
           Text("mid-10"),
           {0x97},
           Text("x@y.z"),
           {0x89, 0x08, 0x80},
           Text("a@b.cd"),
           {0x85, 0x03, 0x01, 0x02, 0x03, 0x9B, 0x80, 0x96, 0x1F, 0x2A, 0xEA},
           Text("a subject that needs a long length octet")}),
      // m-forward-conf.
      Cat({{0x8C, 0x8A, 0x98}, Text("f"), {0x8D, 0x90, 0x92, 0x80}}),
  };
  return c;
}

// Each case is decoded twice: behind a full notification, to show that the header still completes,
// and behind a bare type, so that the printed header holds nothing but the type and the field
// under test. The notification is then cut in two at each octet of the field and must print the
// same header.
TEST_F(PduDecoder, ValuesOfEachCoding) {
  struct Case {
    const char* what;
    Bytes fields;  // after a notification's mandatory fields
    // The lines expected after "type=132", in the order the header is printed, which need not be
    // the order of the fields in the PDU.
    const char* expect;
  };
  // Some values traced: the relative expiry of 86400 seconds prints as one day after the start of
  // 1970; a five-octet Date 01 00 00 00 02 keeps 2; US-ASCII drops the top bit, so 0xC2 reads as
  // 'B' (0x42); the UCS-2 subject has 11 octets, three for the charset, two for the order mark,
  // four for two characters and two for the end.
  const Case cases[] = {
      {"To three times", Cat({{0x97}, Text("a"), {0x97}, Text("b@c"), {0x97, 0x04, 0xEA}, Text("cc")}),
       "to=a,b@c,cc\n"},
      {"Message-Class as a token text", Cat({{0x8A}, Text("Personal")}), "class=132\n"},
      {"Message-Class Auto", {0x8A, 0x83}, "class=131\n"},
      {"Message-Class outside the four", {0x8A, 0x85}, "class=132\n"},
      {"relative expiry", {0x88, 0x05, 0x81, 0x03, 0x01, 0x51, 0x80}, "expiry=rel 1970-01-02 00:00:00\n"},
      {"absolute expiry", {0x88, 0x06, 0x80, 0x04, 0x66, 0x5C, 0xB3, 0x80},
       "expiry=abs 2024-06-02 18:01:36\n"},
      {"expiry of an unknown token", {0x88, 0x03, 0x83, 0x01, 0x05}, "expiry=null 0000-00-00 00:00:00\n"},
      {"From by Insert-address-token", {0x89, 0x01, 0x81}, "from (no value)\n"},
      {"From with a charset address", Cat({{0x89, 0x07, 0x80, 0x05, 0xEA}, Text("a@b")}), "from=a@b\n"},
      {"Subject in UTF-8", {0x96, 0x07, 0xEA, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x00}, "subject=\xC3\xA9\xE2\x82\xAC\n"},
      {"Subject in ISO 8859-1", {0x96, 0x07, 0x84, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x00},
       "subject=\xC3\x83\xC2\xA9\xC3\xA2\xC2\x82\xC2\xAC\n"},
      {"Subject in US-ASCII", {0x96, 0x04, 0x83, 'A', 0xC2, 0x00}, "subject=AB\n"},
      {"Subject in UCS-2 with its order mark",
       {0x96, 0x0B, 0x02, 0x03, 0xE8, 0xFE, 0xFF, 0x00, 'H', 0x04, 0x10, 0x00, 0x00}, "subject=H\xD0\x90\n"},
      {"Subject quoted", {0x96, 0x05, 0xEA, 0x7F, 0xC3, 0xA9, 0x00}, "subject=\xC3\xA9\n"},
      {"Subject as a plain text", Cat({{0x96}, Text("plain")}), "subject=plain\n"},
      {"empty Subject", {0x96, 0x00}, "subject=\n"},
      {"From with an empty address", {0x89, 0x02, 0x80, 0x00}, "from=\n"},
      {"Date of five octets keeps the low 32 bits", {0x85, 0x05, 0x01, 0x00, 0x00, 0x00, 0x02}, "date=2\n"},
      {"Date of zero length is ignored", {0x85, 0x00}, ""},
      {"Reply-Charging-Size of zero length", {0x9F, 0x00}, "reply-charging-size=0\n"},
      {"Transaction-Id followed by a zero octet", Cat({{0x98}, Text("t2"), {0x00, 0x86, 0x81}}),
       "transaction-id=t2\ndelivery-report=129\n"},
      {"Previously-Sent fields",
       Cat({{0xA0, 0x06, 0x01, 0x05}, Text("a@b"), {0xA1, 0x05, 0x83, 0x03, 0x01, 0x51, 0x80}, {0xA0, 0x05, 0x81},
            Text("c@d")}),
       "previously-sent-by=5 a@b\npreviously-sent-by=1 c@d\npreviously-sent-date=3 abs 1970-01-02 00:00:00\n"},
      {"an application header and well-known fields above the table",
       Cat({Text("X-Thing"), Text("value"), {0xA2, 0x81, 0xC0, 0x1F, 0x02, 0x01, 0x02}, {0x90, 0x80}}),
       "read-reply=128\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mandatory fields of a notification, then the field under test.
    const Bytes pdu = Cat({kNotificationStart, kNotificationRest, c.fields});
    // The field comes last, so a case for Message-Class or expiry also repeats a field that the
    // notification has already filled.
    const tmtest::Decoded whole = Decode(pdu);
    EXPECT_EQ(whole.status, V3_ENoError);
    EXPECT_TRUE(whole.complete);
    // Only the header text is compared here, since this PDU has none of the mandatory fields.
    const tmtest::Decoded only = Decode(Cat({{0x8C, 0x84}, c.fields}));
    EXPECT_EQ(only.header, "type=132\n" + std::string(c.expect));
    // Cut at every octet of the field.
    for (size_t k = kNotificationStart.size() + kNotificationRest.size(); k < pdu.size(); ++k)
      EXPECT_EQ(Decode(pdu, {k}).header, whole.header) << "cut at " << k;
  }
}

// Cuts each typical PDU in two at each inner position, then into single octets. The header, the
// completion and the body start must match those of the uncut PDU, whichever field the cut falls
// in.
TEST_F(PduDecoder, CorpusCutAnywhereGivesTheHeaderOfOnePart) {
  for (size_t i = 0; i < Corpus().size(); ++i) {
    SCOPED_TRACE("PDU " + std::to_string(i));
    const Bytes& pdu = Corpus()[i];
    const tmtest::Decoded whole = Decode(pdu);
    // Stops the test here, because comparing parts with a PDU that already fails whole would prove
    // nothing.
    ASSERT_EQ(whole.status, V3_ENoError);
    ASSERT_TRUE(whole.complete) << whole.header;
    // Runs from 1 to the size less one, so neither part is empty; the empty part has its own test.
    for (size_t k = 1; k < pdu.size(); ++k) {
      const tmtest::Decoded two = Decode(pdu, {k});
      EXPECT_EQ(two.header, whole.header) << "cut at " << k;
      EXPECT_TRUE(two.complete) << "cut at " << k;
      EXPECT_EQ(two.begin, whole.begin) << "cut at " << k;
    }
    // The hardest split: a length, a charset and a multi-octet number are each spread over several
    // calls.
    const tmtest::Decoded ones = Decode(pdu, tmtest::EveryOctet(pdu.size()));
    EXPECT_EQ(ones.header, whole.header);
    EXPECT_TRUE(ones.complete);
    EXPECT_EQ(ones.begin, whole.begin);
  }
  // The retrieved message's body starts at its Content-Type.
  const Bytes& r = Corpus()[2];
  // The PDU ends in 84 A3 01 02 03, so the start is the 0x84 of Content-Type, five octets before
  // the end, and not the first octet after it.
  EXPECT_EQ(Decode(r).begin, static_cast<long>(r.size() - 5));
  // Repeated To fields join with commas in the order received, even with skipped and other fields
  // between them.
  EXPECT_NE(Decode(r).header.find("to=+111/TYPE=PLMN,someone@example.org,+333/TYPE=PLMN\n"), std::string::npos);
  EXPECT_NE(Decode(r).header.find("subject=Hi\n"), std::string::npos);
}

// Follows the ways a header can stop: at Content-Type, at a field boundary with more to come, with
// a mandatory field absent, and in the middle of a field. Status and completion are checked
// together because V3_ENoError alone does not mean that the header is finished.
TEST_F(PduDecoder, HeaderEndsAtContentTypeOrWithTheMandatoryCheck) {
  // Type, version and a one-octet Date: what an m-retrieve-conf needs here for its Content-Type to
  // be accepted.
  const Bytes retrieve = {0x8C, 0x84, 0x8D, 0x90, 0x85, 0x01, 0x07};
  const Bytes body = {0x84, 0xA3, 0x55};
  // Content-Type first in the second part: the body starts there.
  const tmtest::Decoded split = Decode(Cat({retrieve, body}), {retrieve.size()});
  // One status per part. The first part ends exactly between two fields, so it reports no error
  // and not V3_EEndOfBuffer.
  EXPECT_EQ(split.statuses, (std::vector<V3_ESTATUS>{V3_ENoError, V3_ENoError}));
  EXPECT_TRUE(split.complete);
  // The start is counted from the beginning of the PDU: 7 here, although it is the first octet of
  // the second part.
  EXPECT_EQ(split.begin, static_cast<long>(retrieve.size()));
  EXPECT_NE(split.header.find("content-type (no value)"), std::string::npos);
  // Without Content-Type an m-retrieve-conf is not finished.
  const tmtest::Decoded open = Decode(retrieve);
  // Running out of octets between two fields is no error; only the completion shows that more has
  // to come.
  EXPECT_EQ(open.status, V3_ENoError);
  EXPECT_FALSE(open.complete);
  // Content-Type without a Date.
  EXPECT_EQ(Decode({0x8C, 0x84, 0x8D, 0x90, 0x84, 0xA3}).status, V3_EWAPMandatoryIeMissing);
  // A notification without X-Mms-Expiry.
  Bytes no_expiry = Cat({kNotificationStart, kNotificationRest});
  // The expiry takes up offsets 14 to 20: 8 octets of start, 2 of class and 4 of size come before
  // it, and the field is 7 long.
  no_expiry.erase(no_expiry.begin() + 14, no_expiry.begin() + 21);
  const tmtest::Decoded missing = Decode(no_expiry);
  EXPECT_EQ(missing.status, V3_EWAPMandatoryIeMissing);
  EXPECT_FALSE(missing.complete);
  EXPECT_EQ(missing.header.find("expiry"), std::string::npos);
  // A PDU that ends inside a field: the caller sees the header unfinished.
  const Bytes cut = Cat({kNotificationStart, kNotificationRest});
  // The first length ends after the Message-Class field octet, without its value; the second ends
  // inside the Content-Location text, before its closing zero.
  for (size_t n : {kNotificationStart.size() + 1, cut.size() - 3}) {
    const tmtest::Decoded c = Decode(Bytes(cut.begin(), cut.begin() + static_cast<long>(n)));
    EXPECT_EQ(c.status, V3_EEndOfBuffer) << n;
    EXPECT_FALSE(c.complete) << n;
  }
}

// Decodes part after part with one state, as a transaction does.
class Stream {
 public:
  // The decoder structure only points at the header, and the state must be initialised before the
  // first Feed.
  Stream() {
    h_ = WAP209HeaderCreate();
    dec_.psWap209Hdr = h_;
    WAP209DecoderInit(&st_);
  }
  // A field broken off between parts can leave its collected octets in pIEData. They are not part
  // of the header, so they are released separately.
  ~Stream() {
    WAP209HeaderDestroy(h_);
    MMS_MemMgr_Deallocate(st_.pIEData);
  }
  // The part is copied into a buffer that is gone when the call returns, so whatever the decoder
  // needs from an unfinished field has to be in its own state by then.
  V3_ESTATUS Feed(const Bytes& b) {
    std::unique_ptr<u8[]> part(new u8[b.size() + 1]);
    std::memcpy(part.get(), b.data(), b.size());
    MM_S_MESSAGE_PART_DATA p{static_cast<u32>(b.size()), 0, part.get()};
    return WAP209DecodePdu(&p, &dec_, &st_);
  }
  std::string Header() const { return tmtest::Describe(*h_); }
  // A reference to the live state, not a copy: it shows the state after the latest Feed.
  const WAP_S_209DECODESTATUSINFO& State() const { return st_; }
  TM_S_DECODER& Decoder() { return dec_; }

 private:
  TM_S_WAP209_HEADER* h_;
  TM_S_DECODER dec_{};
  WAP_S_209DECODESTATUSINFO st_{};
};

// After an error the decoder must stand at the start of a field, with no collected octets left and
// the earlier fields untouched, so that the next part can go on with a new field.
TEST_F(PduDecoder, ErrorsLeaveTheStateAtAFieldStartAndKeepFilledFields) {
  struct Case {
    const char* what;
    Bytes bad;
    V3_ESTATUS status;
  };
  // The two values that are passed: the expiry has 3 octets, of which the token takes one, yet its
  // Long-integer claims 4; the subject has 2 octets, yet its charset claims 5.
  const Case cases[] = {
      {"value length octet above 31", {0x88, 0x20, 0x81, 0x01, 0x01}, V3_EWAPDecodeFail},
      {"value length uintvar of six octets", {0x96, 0x1F, 0x81, 0x81, 0x81, 0x81, 0x81, 0x01}, V3_EWAPDecodeFail},
      {"Long-integer of 31 octets", {0x85, 0x1F, 0x01}, V3_EIntValNot},
      {"unsupported message type", {0x8C, 0x80}, V3_EWAPInvalidMessageType},
      {"expiry whose Long-integer passes its value", {0x88, 0x03, 0x81, 0x04, 0x01}, V3_EWAPDecodeFail},
      {"charset that passes its value", {0x96, 0x02, 0x05, 0x01}, V3_EWAPDecodeFail},
      {"skipped field with a uintvar of six octets", {0xC0, 0x1F, 0x81, 0x81, 0x81, 0x81, 0x81, 0x01},
       V3_EWAPDecodeFail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 0 feeds the bad field in one part, 1 feeds its field octet alone first, so the error then
    // arises while a field is being resumed.
    for (size_t cut : {size_t{0}, size_t{1}}) {
      Stream s;
      ASSERT_EQ(s.Feed({0x8C, 0x84, 0x8D, 0x90}), V3_ENoError);
      V3_ESTATUS r;
      if (cut == 0) {
        r = s.Feed(c.bad);
      } else {
        // A field octet without its value must ask for more, whatever error the rest will bring.
        ASSERT_EQ(s.Feed(Bytes(c.bad.begin(), c.bad.begin() + 1)), V3_EEndOfBuffer);
        r = s.Feed(Bytes(c.bad.begin() + 1, c.bad.end()));
      }
      EXPECT_EQ(r, c.status);
      EXPECT_EQ(s.State().decdStatus, WAP209_START_OF_FIELD);
      EXPECT_EQ(s.State().pIEData, nullptr);
      // Filled fields stay, and the next field decodes from its start.
      EXPECT_EQ(s.Feed({0x86, 0x80}), V3_ENoError);
      // The bad field leaves no line. For the unsupported type this also shows that the earlier
      // type, 132, is not overwritten.
      EXPECT_EQ(s.Header(), "type=132\nversion=144\ndelivery-report=128\n");
    }
  }
}

// An empty part with null data in the middle of a subject repeats V3_EEndOfBuffer, and the field
// then resumes where it stopped.
TEST_F(PduDecoder, EmptyPartChangesNothing) {
  Stream s;
  // Stops after the value length of 5, so the five octets fed last complete the field exactly.
  ASSERT_EQ(s.Feed({0x8C, 0x84, 0x96, 0x05}), V3_EEndOfBuffer);
  MM_S_MESSAGE_PART_DATA empty{0, 0, nullptr};
  // The cast is allowed because the state inside Stream is not itself const.
  EXPECT_EQ(WAP209DecodePdu(&empty, &s.Decoder(), const_cast<WAP_S_209DECODESTATUSINFO*>(&s.State())),
            V3_EEndOfBuffer);
  EXPECT_EQ(s.Feed({0xEA, 'a', 'b', 'c', 0x00}), V3_ENoError);
  EXPECT_EQ(s.Header(), "type=132\nsubject=abc\n");
}

TEST_F(PduDecoder, OutOfMemoryIsReported) {
  // The length 1F 82 02 is a uintvar: 2 * 128 + 2 = 258, which is the charset octet, 256 letters
  // and the closing zero.
  const Bytes pdu = Cat({{0x8C, 0x84, 0x96, 0x1F, 0x82, 0x02, 0xEA}, Bytes(256, 'a'), {0x00}});
  // Leave less room than the subject needs.
  TM_S_WAP209_HEADER* h = WAP209HeaderCreate();
  std::vector<void*> hog;
  while (MMS_MemMgr_LargestAvailableMemory() >= 128) hog.push_back(MMS_MemMgr_Allocate(120));
  // Gives back one block of 120 octets, enough for small needs but not for the 256 letters of the
  // subject.
  MMS_MemMgr_Deallocate(hog.back());  // room for small blocks
  hog.pop_back();
  TM_S_DECODER dec{};
  dec.psWap209Hdr = h;
  WAP_S_209DECODESTATUSINFO st{};
  WAP209DecoderInit(&st);
  std::vector<u8> part(pdu);
  MM_S_MESSAGE_PART_DATA p{static_cast<u32>(part.size()), 0, part.data()};
  EXPECT_EQ(WAP209DecodePdu(&p, &dec, &st), V3_EOutOfMemory);
  // The failed field is given up as after a decoding error, and the type read before it stays in
  // the header.
  EXPECT_EQ(st.decdStatus, WAP209_START_OF_FIELD);
  EXPECT_EQ(tmtest::Describe(*h), "type=132\n");
  // The blocks and the header must be gone before TearDown compares the free total.
  for (void* v : hog) MMS_MemMgr_Deallocate(v);
  WAP209HeaderDestroy(h);
}

}  // namespace
