// The encoder of posted headers: exact octets of each coding, the fixed
// order, address types, refusals, and what the decoder reads back.
#include <gtest/gtest.h>

#include "tmtest.h"

namespace {

using tmtest::Bytes;
using tmtest::Cat;
using tmtest::SetOctet;
using tmtest::SetString;
using tmtest::Text;

// Gives each test a fresh heap and an empty header. The free total is taken before the header is
// created and compared after it is destroyed, so texts put into slots must be released by the
// header, and encoded output by whoever asked for it.
class PduEncoder : public ::testing::Test {
 protected:
  void SetUp() override {
    mmsdevtest::Reset();
    ASSERT_TRUE(MMS_MemMgr_Initialise(area_, sizeof area_));
    free_ = MMS_MemMgr_TotalAvailableMemory();
    h_ = WAP209HeaderCreate();
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override {
    WAP209HeaderDestroy(h_);
    EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), free_) << "the encoder kept memory";
  }
  // The slots are in two places: type, Transaction-Id, version and a few more in the header
  // itself, the others in the list it points to.
  TM_S_HDRLIST& L() { return *h_->pHdrLst; }
  // Type, Transaction-Id and version 1.0.
  void Base(MOctet vp_Type, const char* pp_Tid = "t1") {
    SetOctet(h_->msgtypeStruct, WAP209_MESSAGE_TYPE, vp_Type);
    SetString(h_->tranIdStruct, WAP209_TRANSACTION_ID, pp_Tid);
    // The encoder adds the top bit, so 0x10 goes out as 0x90.
    SetOctet(h_->verStruct, WAP209_MMS_VERSION, 0x10);
  }
  // A wrong status is recorded but does not stop the test, so the octets are returned in any case.
  Bytes Encode(V3_ESTATUS vp_Expect = V3_ENoError) {
    V3_ESTATUS r;
    Bytes b = tmtest::Encode(h_, &r);
    EXPECT_EQ(r, vp_Expect);
    return b;
  }

  alignas(16) u8 area_[1 << 17];
  MDword free_ = 0;
  TM_S_WAP209_HEADER* h_ = nullptr;
};

// Must agree with the defaults of Base: type m-send-req, Transaction-Id "t1", version 0x90.
const Bytes kSendReqStart = Cat({{0x8C, 0x80, 0x98}, Text("t1"), {0x8D, 0x90}});

TEST_F(PduEncoder, AcknowledgeIndInItsOctets) {
  Base(EAcknowledge, "tid-42");
  // 128 already has its top bit set and goes out unchanged as 0x80.
  SetOctet(h_->rprtAllwdStruct, WAP209_REPORT_ALLOWED, 128);
  EXPECT_EQ(tmtest::Hex(Encode()), tmtest::Hex(Cat({{0x8C, 0x85, 0x98}, Text("tid-42"), {0x8D, 0x90, 0x91, 0x80}})));
}

// The slots are filled in another order than the expected octets, which shows that the encoder and
// not the caller decides the order. Absent slots leave no octets, except From, which is written
// even without a value.
TEST_F(PduEncoder, ValuesOfEachCodingInTheFixedOrder) {
  Base(ESendReq);
  // Each entry becomes a To field of its own, and the two empty entries at the end produce none.
  SetString(L().toLstStruct, WAP209_TO, "+4912345,someone@example.org,,");
  SetString(L().ccLstStruct, WAP209_CC, "10.0.0.1");
  // The first octet in UTF-8 is 0xC3, which calls for the quote octet. The length of 8 counts
  // charset, quote, five text octets and the closing zero.
  SetString(L().subjectStruct, WAP209_SUBJECT, "\xC3\xA9t\xC3\xA9");
  // Zero is written with a length of zero and no value octets: 8E 00.
  L().msgSzStruct = {MTrue, WAP209_MESSAGE_SIZE, 0};
  L().dateStruct = {MTrue, WAP209_DATE, 0x665CB380};
  // In a relative stamp the day field is a number of days: 7 * 86400 = 604800 = 0x093A80. The
  // absolute stamp below counts from 1970, so 2 January gives 86400 = 0x015180.
  L().expiryStruct = {MTrue, WAP209_EXPIRY, {ETimestampRelative, 0, 0, 7, 0, 0, 0}};
  L().dlvryTmStruct = {MTrue, WAP209_DELIVERY_TIME, {ETimestampAbsolute, 1970, 1, 2, 0, 0, 0}};
  // Small values get the top bit: 0 goes out as 0x80, while 0x81 below stays as it is.
  SetOctet(L().msgClassStruct, WAP209_MESSAGE_CLASS, 0);
  SetOctet(L().priorityStruct, WAP209_PRIORITY, ENormal);
  SetOctet(L().dlvryRprtStruct, WAP209_DELIVERY_REPORT, 0x81);
  // Never encoded, or only with Reply-Charging.
  SetOctet(L().retrieveStatusStruct, WAP209_RETRIEVE_STATUS, 0x80);
  L().replyChargingSizeStruct = {MTrue, WAP209_REPLY_CHARGING_SIZE, 5};
  L().cntTypeStruct.bPres = MTrue;
  EXPECT_EQ(tmtest::Hex(Encode()), tmtest::Hex(Cat({kSendReqStart,
                           {0x82},
                           Text("10.0.0.1/TYPE=IPv4"),
                           {0x85, 0x04, 0x66, 0x5C, 0xB3, 0x80},
                           {0x86, 0x81},
                           {0x8A, 0x80},
                           // Subject: length, UTF-8 charset, quote, text.
                           {0x96, 0x08, 0xEA, 0x7F, 0xC3, 0xA9, 't', 0xC3, 0xA9, 0x00},
                           {0x97},
                           Text("+4912345/TYPE=PLMN"),
                           {0x97},
                           Text("someone@example.org"),
                           {0x8F, 0x81},
                           {0x87, 0x05, 0x80, 0x03, 0x01, 0x51, 0x80},
                           {0x88, 0x05, 0x81, 0x03, 0x09, 0x3A, 0x80},
                           // No From slot: Insert-address-token.
                           {0x89, 0x01, 0x81},
                           {0x8E, 0x00}})));
}

// Covers the fields that appear only with Reply-Charging, and texts too long for a short length.
// The 300-character Transaction-Id and Content-Location must come out whole.
TEST_F(PduEncoder, FromReplyChargingAndLongValues) {
  Base(EForwardReq, std::string(300, 'i').c_str());
  SetString(L().cntLocStruct, WAP209_CONTENT_LOCATION, "http://mmsc/" + std::string(288, 'c'));
  // Addresses go out in 8 bits, so the two UTF-8 octets of the second entry become the single
  // octet 0xE9.
  SetString(L().bccLstStruct, WAP209_BCC, "x@y,\xC3\xA9@z");
  // The length 0x18 = 24 counts the address-present token, 12 characters of number, 10 of
  // "/TYPE=PLMN" and the closing zero.
  SetString(L().frmLstStruct, WAP209_FROM, "+33600000000");
  SetOctet(L().replyChargingStruct, WAP209_REPLY_CHARGING, 0x80);
  L().replyChargingDeadlineStruct = {MTrue, WAP209_REPLY_CHARGING_DEADLINE, {ETimestampRelative, 0, 0, 1, 0, 0, 0}};
  // Written in 4 octets with the highest first. With the Reply-Charging slot present it is
  // encoded, unlike in the test above.
  L().replyChargingSizeStruct = {MTrue, WAP209_REPLY_CHARGING_SIZE, 0x12345678};
  SetString(L().replyChargingIdStruct, WAP209_REPLY_CHARGING_ID, "\xC3\xA9id");
  // Charset, 40 letters and the closing zero make 42, too much for a one-octet length, hence 1F
  // and then 2A.
  SetString(h_->rspTxtStruct, WAP209_RESPONSE_TEXT, std::string(40, 'r'));
  EXPECT_EQ(tmtest::Hex(Encode()), tmtest::Hex(Cat({{0x8C, 0x89, 0x98},
                           Text(std::string(300, 'i').c_str()),
                           {0x8D, 0x90, 0x81},
                           Text("x@y"),
                           // An address whose first octet is 0x80 or above is quoted.
                           {0x81, 0x7F, 0xE9, '@', 'z', 0x00},
                           {0x83},
                           Text(("http://mmsc/" + std::string(288, 'c')).c_str()),
                           // Value-length of 42: the quote octet and a uintvar.
                           {0x93, 0x1F, 0x2A, 0xEA},
                           Text(std::string(40, 'r').c_str()),
                           {0x89, 0x18, 0x80},
                           Text("+33600000000/TYPE=PLMN"),
                           {0x9C, 0x80},
                           {0x9D, 0x05, 0x81, 0x03, 0x01, 0x51, 0x80},
                           {0x9F, 0x04, 0x12, 0x34, 0x56, 0x78},
                           // An 8-bit text starting at 0x80 or above is quoted.
                           {0x9E, 0x7F, 0xE9, 'i', 'd', 0x00}})));
}

// Only complete forms get a type: digits with an optional plus, four dotted numbers, or eight
// groups of hexadecimal digits. Shortened IPv6, three numbers, a lone plus, mail addresses and
// entries that already have a type stay as they are. Empty entries keep their commas here; it is
// the encoder that leaves them out.
TEST_F(PduEncoder, AddressTypes) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"+4912345", "+4912345/TYPE=PLMN"},
      {"5", "5/TYPE=PLMN"},
      {"+", "+"},
      {"12a", "12a"},
      {"someone@example.org", "someone@example.org"},
      {"+4912345/TYPE=PLMN", "+4912345/TYPE=PLMN"},
      {"192.168.0.1", "192.168.0.1/TYPE=IPv4"},
      {"1.2.3", "1.2.3"},
      {"1..2.3.4", "1..2.3.4"},
      {"2001:0db8:0000:0000:0000:ff00:0042:8329", "2001:0db8:0000:0000:0000:ff00:0042:8329/TYPE=IPv6"},
      {"2001:DB8::ff00:42:8329", "2001:DB8::ff00:42:8329"},
      {"a,,+1,1.2.3.4,", "a,,+1/TYPE=PLMN,1.2.3.4/TYPE=IPv4,"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The text given is a literal, so a heap copy is passed. A typed list outgrows that copy ("5"
    // gains 10 characters), so the result has to be read and released through l after the call.
    MByte* l = reinterpret_cast<MByte*>(MMS_CreateCopyCharString(c.in));
    ASSERT_EQ(AddTypeToAddress(&l), V3_ENoError);
    EXPECT_STREQ(reinterpret_cast<char*>(l), c.out) << c.in;
    MMS_MemMgr_Deallocate(l);
  }
}

TEST_F(PduEncoder, RefusalsWriteNothing) {
  struct Case {
    const char* what;
    MOctet type;
    bool tid, to;
    V3_ESTATUS status;
  };
  // Each row breaks one rule and satisfies the others its type has to meet, so the status can be
  // put down to that rule.
  const Case cases[] = {
      {"a received type", ENotification, true, true, V3_EWAPInvalidMessageType},
      {"type outside the table", 0x90, true, true, V3_EWAPInvalidMessageType},
      {"no Transaction-Id", ESendReq, false, true, V3_EWAPMandatoryIeMissing},
      {"m-send-req without recipients", ESendReq, true, false, V3_EWAPMandatoryIeMissing},
      {"m-forward-req without Content-Location", EForwardReq, true, true, V3_EWAPMandatoryIeMissing},
      {"m-notifyresp-ind without Status", ENotifyRsp, true, true, V3_EWAPMandatoryIeMissing},
      {"m-read-rec-ind without Message-ID", EReadRec, true, true, V3_EWAPMandatoryIeMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows share one header; without this, a To or Transaction-Id of the row before could fill
    // the gap under test.
    WAP209HeaderClear(h_);
    Base(c.type);
    // Clearing the flag is enough to make the field absent; the text stays in the slot for the
    // header to release.
    if (!c.tid) h_->tranIdStruct.bPres = MFalse;
    if (c.to) SetString(L().toLstStruct, WAP209_TO, "+1");
    // Zeroed for each row, so a null pointer and a size of 0 afterwards show that nothing was
    // written.
    MM_S_MESSAGE_PART_DATA out{};
    EXPECT_EQ(WAP209EncodePdu(h_, &out), c.status);
    EXPECT_EQ(out.pData, nullptr);
    EXPECT_EQ(out.size, 0u);
  }
  // A list of empty entries holds no recipient.
  WAP209HeaderClear(h_);
  Base(ESendReq);
  SetString(L().toLstStruct, WAP209_TO, ",,");
  Encode(V3_EWAPMandatoryIeMissing);
  // The To list still holds no recipient, yet the status is now that of the type: the type is
  // checked before the mandatory fields.
  h_->msgtypeStruct.bPres = MFalse;
  Encode(V3_EWAPInvalidMessageType);
}

// Unlike a refusal, which comes before anything is written, running out of memory can strike
// halfway, and the caller then holds a partial block.
TEST_F(PduEncoder, OutOfMemoryLeavesThePartialOutputToTheCaller) {
  Base(ESendReq);
  SetString(L().toLstStruct, WAP209_TO, "+1");
  // The slots are filled before the heap is, as they need memory too. With no free block of 1024
  // octets left, 2000 letters cannot be added to the output.
  SetString(L().subjectStruct, WAP209_SUBJECT, std::string(2000, 's'));
  std::vector<void*> hog;
  while (MMS_MemMgr_LargestAvailableMemory() >= 1024) hog.push_back(MMS_MemMgr_Allocate(1000));
  MM_S_MESSAGE_PART_DATA out{};
  EXPECT_EQ(WAP209EncodePdu(h_, &out), V3_EOutOfMemory);
  ASSERT_NE(out.pData, nullptr);
  // To is set as well but missing from the output, because the fixed order puts it after the
  // subject.
  EXPECT_EQ(Bytes(out.pData, out.pData + out.size), kSendReqStart) << "the fields before the subject";
  // The failed call leaves this block to the caller, so it is released here like a finished one.
  MMS_MemMgr_Deallocate(out.pData);
  for (void* v : hog) MMS_MemMgr_Deallocate(v);
}

// Encoded, then read back by the decoder with a received type in place of
// the posted one: every field comes back as it was given.
TEST_F(PduEncoder, DecoderReadsBackWhatWasEncoded) {
  Base(ESendReq, std::string(300, 't').c_str());
  SetString(L().toLstStruct, WAP209_TO, "+4912345,a@b.c");
  SetString(L().ccLstStruct, WAP209_CC, "cc@example.org");
  SetString(L().bccLstStruct, WAP209_BCC, "2001:0db8:0000:0000:0000:ff00:0042:8329");
  // The literal is split before the "e" because a hexadecimal escape takes in all hex digits that
  // follow, and would read 9Fe as one number.
  SetString(L().subjectStruct, WAP209_SUBJECT, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC " + std::string(100, 'x'));
  SetString(L().frmLstStruct, WAP209_FROM, "me@example.org");
  SetOctet(L().msgClassStruct, WAP209_MESSAGE_CLASS, V3_EInformational);
  SetOctet(L().sndrVisbltyStruct, WAP209_SENDER_VISIBILITY, EHide);
  SetOctet(L().rdRpyStruct, WAP209_READ_REPLY, 0x81);
  L().dateStruct = {MTrue, WAP209_DATE, 1700000000};
  L().expiryStruct = {MTrue, WAP209_EXPIRY, {ETimestampAbsolute, 2030, 12, 31, 23, 59, 58}};
  // The largest 32-bit value, to show that no bit is lost on the way out or back.
  L().msgSzStruct = {MTrue, WAP209_MESSAGE_SIZE, 0xFFFFFFFF};
  Bytes pdu = Encode();
  // Stops the test before the type octet is replaced in a PDU too short to have one.
  ASSERT_GE(pdu.size(), 2u);
  pdu[1] = ERetrieve;
  const tmtest::Decoded d = tmtest::Decode(pdu);
  EXPECT_EQ(d.status, V3_ENoError);
  // The printed order is that of the header description, not of the octets. The number and the
  // IPv6 address come back with the types the encoder added, the mail addresses without one.
  EXPECT_EQ(d.header, "type=132\nversion=144\ntransaction-id=" + std::string(300, 't') +
                          "\nclass=130\nsender-visibility=128\nread-reply=129\ndate=1700000000\n"
                          "expiry=abs 2030-12-31 23:59:58\nsize=4294967295\nfrom=me@example.org\n"
                          "subject=Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC " + std::string(100, 'x') +
                          "\nto=+4912345/TYPE=PLMN,a@b.c\ncc=cc@example.org\n"
                          "bcc=2001:0db8:0000:0000:0000:ff00:0042:8329/TYPE=IPv6\n");
}

}  // namespace
