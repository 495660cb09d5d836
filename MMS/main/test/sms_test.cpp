// SMS TPDUs to and from the packet record, received segments into the file
// store, and the GSM 7-bit alphabet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emshost.h"
#include "emsui.h"

namespace {

typedef std::vector<MByte> Bytes;

// A DELIVER from +441234567890 with the given first octet, DCS and user data.
Bytes Deliver(MByte first, MByte dcs, MByte udl, const Bytes& ud) {
  Bytes b = {first, 12, 0x91, 0x44, 0x21, 0x43, 0x65, 0x87, 0x09, 0x00, dcs};
  const Bytes scts = {0x62, 0x21, 0x51, 0x32, 0x54, 0x00, 0x00};
  b.insert(b.end(), scts.begin(), scts.end());
  b.push_back(udl);
  b.insert(b.end(), ud.begin(), ud.end());
  return b;
}

// SmsToBytestream hands over an allocated buffer, so the bytes are copied and the buffer is given
// back to MemMgr here. A failed write yields an empty vector, which then fails the caller's
// comparison with the expected bytes.
Bytes Stream(const SMS_PACKET& p, MBool withSCA) {
  MByte* out = nullptr;
  MByte len = 0;
  if (SmsToBytestream(&p, withSCA, &out, &len) != ENoError) return {};
  Bytes b(out, out + len);
  MemMgr_Deallocate(out);
  return b;
}

class UiSms : public ::testing::Test {
 protected:
  void SetUp() override {
    emshost::Reset();
    ASSERT_EQ(emshost::StartLayer(), ENoError);
  }
  // GetSMSInfo takes two pointers and two lengths: the service-centre address at index 0, null
  // with length 0 when there is none, and the TPDU at index 1. The packet is zeroed first so that
  // fields left by an earlier read cannot satisfy an expectation.
  ESTATUS Read(const Bytes& tpdu, SMS_PACKET* p, const Bytes& sca = {}) {
    const MByte* raw[2] = {sca.empty() ? nullptr : sca.data(), tpdu.data()};
    const u32 lens[2] = {(u32)sca.size(), (u32)tpdu.size()};
    MEM_SET(p, 0, sizeof *p);
    return GetSMSInfo(raw, lens, p);
  }
  // Runs the whole receive path into the file store, with a fixed service-centre address. Its
  // leading 7 counts the type byte and six digit bytes. The mailbox defaults to 1, which the
  // location tests below rely on.
  ESTATUS StoreReceived(const Bytes& tpdu, MByte box = 1) {
    const Bytes sca = {7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
    const MByte* raw[2] = {sca.data(), tpdu.data()};
    const u32 lens[2] = {(u32)sca.size(), (u32)tpdu.size()};
    return PDU_ASM_StoreSMSPacket(raw, lens, box);
  }
};

TEST_F(UiSms, NewPacketDefaults) {
  SMS_PACKET p;
  // Filling with 0xEE first makes a field that InitialiseSMS_PACKET forgets show up, since 0xEE is
  // none of the expected defaults.
  MEM_SET(&p, 0xEE, sizeof p);
  InitialiseSMS_PACKET(&p);
  EXPECT_EQ(p.SCAddr.iAddressLen, 0);
  EXPECT_EQ(p.SCAddr.iAddressType, 0x81);
  EXPECT_EQ(p.TPDUData.iHeaderByte1, 0x01);
  EXPECT_EQ(p.TPDUData.iOrigAddrType, 0x81);
  EXPECT_EQ(p.TPDUData.iDCS, 0x19);
  EXPECT_EQ(p.TPDUData.iUserDataLength, 0);
  EXPECT_EQ(p.TPDUData.iUserData[139], 0);
  // In order: an empty service-centre address (a lone 0 without a type byte), first octet, message
  // reference, address length, address type, protocol identifier, DCS and user-data length. The
  // validity-period bits of 0x01 are clear, so no validity field stands before the length.
  EXPECT_EQ(Stream(p, 1), (Bytes{0x00, 0x01, 0x00, 0x00, 0x81, 0x00, 0x19, 0x00}));
  EXPECT_EQ(sizeof p, (size_t)SMS_PACKET_SIZE);
}

TEST_F(UiSms, AFullSevenBitDeliverReadsAndWritesBack) {
  Bytes ud(140);
  for (size_t i = 0; i < ud.size(); i++) ud[i] = (MByte)(i * 7 + 1);
  // 160 septets are 1,120 bits, exactly 140 bytes, the most a TPDU's user data can hold.
  const Bytes tpdu = Deliver(0x04, 0x00, 160, ud);
  SMS_PACKET p;
  ASSERT_EQ(Read(tpdu, &p), ENoError);
  EXPECT_EQ(p.TPDUData.iOrigAddrLen, 12);
  EXPECT_EQ(p.TPDUData.iOrigAddrType, 0x91);
  // For 7-bit text the record keeps the length in septets, as on the wire, so the byte count has
  // to be worked out from it together with the DCS.
  EXPECT_EQ(p.TPDUData.iUserDataLength, 160);
  EXPECT_EQ(Bytes(p.TPDUData.iUserData, p.TPDUData.iUserData + 140), ud);
  EXPECT_EQ(p.TPDUData.iSCTimeStamp[0], 0x62);
  const Bytes out = Stream(p, 0);
  // First octet, address length and type, six digit bytes, then protocol identifier, DCS and
  // user-data length, seven time-stamp bytes and the user data: 159 in all.
  EXPECT_EQ(out.size(), 1u + 2 + 6 + 3 + 7 + 140);
  EXPECT_EQ(out, tpdu);
  // With its service-centre address in front.
  const Bytes sca = {7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
  ASSERT_EQ(Read(tpdu, &p, sca), ENoError);
  Bytes whole = sca;
  whole.insert(whole.end(), tpdu.begin(), tpdu.end());
  EXPECT_EQ(Stream(p, 1), whole);
  SMS_PACKET q;
  ASSERT_EQ(BytestreamToSms(whole.data(), (u32)whole.size(), 1, &q), ENoError);
  // The service-centre length counts bytes including the type, while the originator's length
  // counts digits. The type is held apart from iAddress, so the six digit bytes sit at indexes 0
  // to 5.
  EXPECT_EQ(q.SCAddr.iAddressLen, 7);
  EXPECT_EQ(q.SCAddr.iAddress[5], 0x50);
  EXPECT_EQ(Stream(q, 1), whole);
}

TEST_F(UiSms, SubmitsCarryTheirValidityPeriodField) {
  struct Case {
    MByte vpf;
    size_t bytes;
  };
  for (const Case& c : {Case{0, 0}, Case{2, 1}, Case{1, 7}, Case{3, 7}}) {
    SMS_PACKET p;
    InitialiseSMS_PACKET(&p);
    // The validity-period format sits in bits 3 and 4 of the first octet. Format 2 gives 0x11 and
    // a one-byte relative period; formats 1 and 3 give 0x09 and 0x19 and seven bytes.
    p.TPDUData.iHeaderByte1 = (MByte)(0x01 | c.vpf << 3);
    p.TPDUData.iMessRef = 0x33;
    // Three digits take two bytes. The odd one out shares its byte with the filler nibble F, so
    // 0x21 0xF3 reads 1, 2, 3.
    p.TPDUData.iOrigAddrLen = 3;
    p.TPDUData.iOrigAddr[0] = 0x21;
    p.TPDUData.iOrigAddr[1] = 0xF3;
    p.TPDUData.iDCS = 0x04;  // 8-bit
    p.TPDUData.iUserDataLength = 2;
    p.TPDUData.iUserData[0] = 0xCA;
    p.TPDUData.iUserData[1] = 0xFE;
    Bytes expect = {p.TPDUData.iHeaderByte1, 0x33, 3, 0x81, 0x21, 0xF3, 0x00, 0x04};
    // The validity field lies between the DCS and the user-data length. Its bytes are zero because
    // nothing here sets them after InitialiseSMS_PACKET.
    expect.insert(expect.end(), c.bytes, 0x00);
    expect.insert(expect.end(), {2, 0xCA, 0xFE});
    const Bytes out = Stream(p, 0);
    EXPECT_EQ(out, expect) << (int)c.vpf;
    SMS_PACKET back;
    // Reading back checks that the reader skips as many validity bytes as the writer put in. One
    // byte too few or too many would shift the user-data length and the two bytes after it.
    ASSERT_EQ(Read(out, &back), ENoError) << (int)c.vpf;
    EXPECT_EQ(back.TPDUData.iMessRef, 0x33);
    EXPECT_EQ(back.TPDUData.iUserDataLength, 2);
    EXPECT_EQ(back.TPDUData.iUserData[1], 0xFE);
  }
}

TEST_F(UiSms, TheSmsSupervisorsDeliversReadToTheirFields) {
  // As the SMS supervisor's coding tests build them: centre +447785016005,
  // originator +3361, time stamp 12/03/14 15:23:40 -2h30.
  const Bytes sc = {0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
  const Bytes scts = {0x21, 0x30, 0x41, 0x51, 0x32, 0x04, 0x8A};
  // Here ud brings its own length byte at the front, unlike the user data given to Deliver. The
  // originator's length 4 counts digits, so two bytes follow its type.
  auto deliver = [&](MByte first, MByte dcs, const Bytes& ud) {
    Bytes b = sc;
    b.insert(b.end(), {first, 0x04, 0x91, 0x33, 0x16, 0x00, dcs});
    b.insert(b.end(), scts.begin(), scts.end());
    b.insert(b.end(), ud.begin(), ud.end());
    return b;
  };
  // Five septets are 35 bits and need five bytes, so the leading 5 happens to be both the septet
  // count and the byte count.
  const Bytes hello = {0x05, 0xE8, 0x32, 0x9B, 0xFD, 0x06};
  // The length 14 covers the header-length byte, 11 header bytes and two bytes of text. The header
  // holds part 3 of 3 under reference 0x42, then an element with a pair of 16-bit ports.
  const Bytes headers = {0x0E, 0x0B, 0x00, 0x03, 0x42, 0x03, 0x03, 0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0, 0x61, 0x62};
  struct Case {
    Bytes stream;
    MByte first, dcs;
    Bytes ud;
  };
  // DCS 0x04 and 0xF4 both mean 8-bit data through different coding groups, so the length must be
  // taken as bytes for either of them.
  for (const Case& c : {Case{deliver(0x04, 0x00, hello), 0x04, 0x00, hello},
                        Case{deliver(0x44, 0x04, headers), 0x44, 0x04, headers},
                        Case{deliver(0x44, 0xF4, headers), 0x44, 0xF4, headers}}) {
    SMS_PACKET p;
    ASSERT_EQ(BytestreamToSms(c.stream.data(), (u32)c.stream.size(), 1, &p), ENoError);
    EXPECT_EQ(p.SCAddr.iAddressLen, 7);
    EXPECT_EQ(p.SCAddr.iAddressType, 0x91);
    EXPECT_EQ(Bytes(p.SCAddr.iAddress, p.SCAddr.iAddress + 6), Bytes(sc.begin() + 2, sc.end()));
    EXPECT_EQ(p.TPDUData.iHeaderByte1, c.first);
    EXPECT_EQ(p.TPDUData.iOrigAddrLen, 4);
    EXPECT_EQ(p.TPDUData.iOrigAddr[0], 0x33);
    EXPECT_EQ(p.TPDUData.iOrigAddr[1], 0x16);
    EXPECT_EQ(p.TPDUData.iDCS, c.dcs);
    EXPECT_EQ(Bytes(p.TPDUData.iSCTimeStamp, p.TPDUData.iSCTimeStamp + 7), scts);
    EXPECT_EQ(p.TPDUData.iUserDataLength, c.ud[0]);
    EXPECT_EQ(Bytes(p.TPDUData.iUserData, p.TPDUData.iUserData + c.ud.size() - 1), Bytes(c.ud.begin() + 1, c.ud.end()));
    EXPECT_EQ(Stream(p, 1), c.stream);
  }
  // The 7-bit text unpacks to "hello".
  SMS_PACKET p;
  const Bytes one = deliver(0x04, 0x00, hello);
  ASSERT_EQ(BytestreamToSms(one.data(), (u32)one.size(), 1, &p), ENoError);
  UCS2 text[8];
  UCS2* at = text;
  // The unpacker returns the number of characters written and moves the output pointer on. The 0
  // is the count of header bytes in front of the text.
  ASSERT_EQ(UnPack7BitToUCS2(p.TPDUData.iUserData, &at, 0, p.TPDUData.iUserDataLength), 5u);
  EXPECT_EQ(std::u16string((const char16_t*)text, 5), u"hello");
}

TEST_F(UiSms, BadAndTruncatedTpdusAreRefused) {
  // A header length of 4 plus its own byte makes exactly the user-data length 5, the largest
  // header that still fits.
  const Bytes good = Deliver(0x44, 0x04, 5, {4, 0x00, 0x02, 0x07, 0x01});
  SMS_PACKET p;
  ASSERT_EQ(Read(good, &p), ENoError);
  // Cuts the 24-byte TPDU at each length from 0 to 23, so each field in turn is the one that ends
  // too soon.
  for (size_t n = 0; n < good.size(); n++)
    EXPECT_EQ(Read(Bytes(good.begin(), good.begin() + (long)n), &p), EBadPDU) << n;
  struct Case {
    const char* what;
    Bytes tpdu;
    Bytes sca;
  };
  // 21 digits need 11 bytes, one more than the record's limit of 20 digits. The rest of the TPDU
  // is complete, so only the address can be the reason for refusal.
  Bytes longAddr = {0x04, 21, 0x91};
  longAddr.insert(longAddr.end(), 11, 0x11);
  longAddr.insert(longAddr.end(), {0, 0, 1, 1, 1, 1, 1, 1, 1, 0});
  // Most cases step just over one limit and keep the rest consistent. For 161 septets the 141
  // bytes they need are really there, so the count itself is refused. In "UDHL past UDL", a header
  // length of 3 needs four bytes with its own, but the user data has three.
  const Case cases[] = {
      {"address type without bit 7", Deliver(0x04, 0, 0, {}), {}},
      {"eleven digit bytes", longAddr, {}},
      {"141 user-data bytes", Deliver(0x04, 0x04, 141, Bytes(141, 0)), {}},
      {"161 septets", Deliver(0x04, 0x00, 161, Bytes(141, 0)), {}},
      {"UDHL past UDL", Deliver(0x44, 0x04, 3, {3, 0, 1}), {}},
      {"UDHI without user data", Deliver(0x44, 0x04, 0, {}), {}},
      {"SC address of 11 bytes", Deliver(0x04, 0, 0, {}), Bytes(12, 0x91)},
      {"SC address cut", Deliver(0x04, 0, 0, {}), {5, 0x91, 0x44}},
  };
  for (const Case& c : cases) {
    Bytes t = c.tpdu;
    // Deliver writes type 0x91 itself, so the octet at index 2 is patched here to clear bit 7.
    if (std::string(c.what) == "address type without bit 7") t[2] = 0x11;
    Bytes sca = c.sca;
    // The length byte becomes 11 to agree with the 11 bytes behind it. Left at 0x91, the address
    // would be refused for being cut short and not for its size.
    if (!sca.empty() && sca.size() == 12) sca[0] = 11;
    EXPECT_EQ(Read(t, &p, sca), EBadPDU) << c.what;
  }
  // The writer refuses what it cannot write whole.
  InitialiseSMS_PACKET(&p);
  // Starting from a non-null pointer shows that the writer clears the output on failure, so a
  // caller never frees a stray address.
  MByte* out = (MByte*)&p;
  MByte len = 0;
  p.SCAddr.iAddressLen = 11;
  EXPECT_EQ(SmsToBytestream(&p, 1, &out, &len), EBadPDU);
  EXPECT_EQ(out, nullptr);
  p.SCAddr.iAddressLen = 0;
  p.TPDUData.iOrigAddrLen = 21;
  EXPECT_EQ(SmsToBytestream(&p, 0, &out, &len), EBadPDU);
  // Twenty digits are allowed again, which leaves the user-data length as the only fault. The
  // default DCS 0x19 is not 7-bit, so 141 counts bytes and is one too many.
  p.TPDUData.iOrigAddrLen = 20;
  p.TPDUData.iUserDataLength = 141;
  EXPECT_EQ(SmsToBytestream(&p, 0, &out, &len), EBadPDU);
  EXPECT_EQ(BytestreamToSms(good.data(), 0, 0, &p), EBadPDU);
  const Bytes scaOnly = {9, 0x91, 0x44};
  EXPECT_EQ(BytestreamToSms(scaOnly.data(), 3, 1, &p), EBadPDU);
}

TEST(UiGsm7, CharactersAndTheirCodes) {
  struct Case {
    UCS2 c;
    bool gsm;
    MByte escaped, code;
  };
  // A character with the escape flag costs two septets, such as the euro sign as escape then 0x65.
  // Both cases of c-cedilla share code 0x09. The escape code 0x1B is not a character in its own
  // right and is refused.
  const Case cases[] = {
      {'A', true, 0, 0x41},     {'$', true, 0, 0x02},     {'@', true, 0, 0x00},     {'_', true, 0, 0x11},
      {'[', true, 1, 0x3C},     {'~', true, 1, 0x3D},     {'|', true, 1, 0x40},     {'`', false, 0, 0},
      {0x20AC, true, 1, 0x65},  {0x00E7, true, 0, 0x09},  {0x00C7, true, 0, 0x09},  {0x00E9, true, 0, 0x05},
      {0x00A0, false, 0, 0},    {0x00A3, true, 0, 0x01},  {0x03A9, true, 0, 0x15},  {0x03B1, false, 0, 0},
      {0x001B, false, 0, 0},    {0x000A, true, 0, 0x0A},  {0x00BF, true, 0, 0x60},  {0x4E00, false, 0, 0},
  };
  for (const Case& c : cases) {
    // 9 and 0xFF are not among the expected results, so a success that leaves either output
    // unwritten is caught.
    MByte e = 9, code = 0xFF;
    EXPECT_EQ(IsGSM7Char(c.c, &e, &code), c.gsm ? 1 : 0) << std::hex << c.c;
    if (!c.gsm) continue;
    EXPECT_EQ(e, c.escaped) << std::hex << c.c;
    EXPECT_EQ(code, c.code) << std::hex << c.c;
  }
  const UCS2 text[] = {'a', 0x20AC, '[', 0x4E00};
  // One septet for 'a', two each for the euro sign and the bracket, and one for the character
  // outside the alphabet, making 6. A count alone therefore does not show that text is GSM 7-bit;
  // IsTextGSM7 has to be asked.
  EXPECT_EQ(FindSeptetsInText(text, 4), 6u);
  EXPECT_FALSE(IsTextGSM7(text, 4));
  EXPECT_TRUE(IsTextGSM7(text, 3));
}

TEST(UiGsm7, PacksAndUnpacksAtTheHeadersFillBits) {
  // "hellohello", no header: the well-known packing.
  const UCS2 hello[] = {'h', 'e', 'l', 'l', 'o', 'h', 'e', 'l', 'l', 'o'};
  MByte buf[16] = {};
  // The result is in bits, not bytes: 10 characters of 7 bits. They end in the ninth byte, whose
  // top two bits stay zero.
  EXPECT_EQ(PackSevenBitsToEight(buf, hello, 0, 10), 70u);
  EXPECT_EQ(Bytes(buf, buf + 9), (Bytes{0xE8, 0x32, 0x9B, 0xFD, 0x46, 0x97, 0xD9, 0xEC, 0x37}));
  // After 6 header bytes one fill bit; after 7 none.
  const UCS2 a[] = {'A'};
  MByte six[2] = {}, seven[2] = {};
  // Text must start on a septet boundary counted from the start of the header. Six bytes are 48
  // bits and the next multiple of 7 is 49, so one bit is skipped and counted, and 0x41 shifts up
  // to 0x82. Seven bytes are 56 bits, already a multiple.
  EXPECT_EQ(PackSevenBitsToEight(six, a, 6, 1), 8u);
  EXPECT_EQ(six[0], 0x82);
  EXPECT_EQ(PackSevenBitsToEight(seven, a, 7, 1), 7u);
  EXPECT_EQ(seven[0], 0x41);
  // Euro and c-cedilla both ways.
  const UCS2 mixed[] = {0x20AC, 0x00E7, 0x00C7, ' '};
  MByte packed[8] = {};
  MUint bits = PackSevenBitsToEight(packed, mixed, 6, 4);
  // One fill bit and five septets, because the euro sign takes two. The escape therefore sits at
  // bit 1 and its code at bit 8.
  EXPECT_EQ(bits, 1u + 5 * 7);
  EXPECT_EQ(utilGetBits(packed, 1, 7), 0x1Bu);
  EXPECT_EQ(utilGetBits(packed, 8, 7), 0x65u);
  UCS2 out[8] = {};
  UCS2* at = out;
  // Five septets give back four characters. The capital c-cedilla returns as the small one since
  // both were packed as the same code, so a round trip does not preserve it.
  EXPECT_EQ(UnPack7BitToUCS2(packed, &at, 6, 5), 4u);
  EXPECT_EQ(at, out + 4);
  EXPECT_EQ(std::vector<UCS2>(out, out + 4), (std::vector<UCS2>{0x20AC, 0x00E7, 0x00E7, ' '}));
  // Escape-escape is a space; an escape before a code without extension
  // falls back to the default table.
  MByte esc[4] = {};
  // The four septets pair up as escape-escape and escape-0x41, which gives two characters.
  utilSetBits(esc, 0, 7, 0x1B);
  utilSetBits(esc, 7, 7, 0x1B);
  utilSetBits(esc, 14, 7, 0x1B);
  utilSetBits(esc, 21, 7, 0x41);
  at = out;
  EXPECT_EQ(UnPack7BitToUCS2(esc, &at, 0, 4), 2u);
  EXPECT_EQ(out[0], ' ');
  EXPECT_EQ(out[1], 'A');
  // UCS-2 and 8-bit.
  const UCS2 wide[] = {0x4E2D, 'x'};
  MByte w[4];
  EXPECT_EQ(PackUCS2ToEight(w, wide, 2), 4u);
  EXPECT_EQ(Bytes(w, w + 4), (Bytes{0x4E, 0x2D, 0x00, 'x'}));
  at = out;
  // The length passed here is in bytes, the result in characters: 4 in, 2 out.
  EXPECT_EQ(UnPack16BitToUCS2(w, &at, 0, 4), 2u);
  EXPECT_EQ(out[0], 0x4E2D);
}

TEST(UiGsm7, CountsAndHeaderElements) {
  EXPECT_EQ(NumBytesForNumSeptets(160, 0), 140u);
  // After six header bytes there is one fill bit, and 1 + 153 * 7 = 1,072 bits, exactly 134 bytes.
  // With the header that is the full 140.
  EXPECT_EQ(NumBytesForNumSeptets(153, 6), 134u);
  EXPECT_EQ(NumBytesForNumSeptets(1, 7), 1u);
  EXPECT_EQ(NumBytesForNumSeptets(0, 0), 0u);
  EXPECT_EQ(NumSeptetsInNumBytes(140), 160u);
  // Rounds down: 1,072 bits hold 153 whole septets with one bit over.
  EXPECT_EQ(NumSeptetsInNumBytes(134), 153u);
  const MByte good[] = {0x00, 0x03, 0x2A, 0x02, 0x01, 0x0A, 0x03, 0x00, 0x05, 0x01};
  EXPECT_EQ(UDHIEICheck(good, sizeof good), ENoError);
  // Without its last byte, the second element claims three data bytes where two remain.
  EXPECT_EQ(UDHIEICheck(good, 9), EBadPDU);
  // The element lengths add up to the five bytes exactly, yet the check fails because the first
  // element has no data.
  const MByte zero[] = {0x00, 0x00, 0x0A, 0x01, 0x00};
  EXPECT_EQ(UDHIEICheck(zero, sizeof zero), EBadPDU);
  // The pointer returned is to the element's data, past its tag at index 5 and its length at index
  // 6.
  EXPECT_EQ(FindTagInfo(good, sizeof good, 0x0A), good + 7);
  EXPECT_EQ(FindTagInfo(good, sizeof good, 0x08), nullptr);
  EXPECT_EQ(AddressByteCopyLen(11), 8u);
  EXPECT_EQ(swapNibbles(0x21), 0x12);
  const UCS2 num[] = {'1', '2', 'x'};
  MUint v = 0;
  // The value read before the bad character is still delivered with the error, so a caller must
  // look at the status and not at v alone.
  EXPECT_EQ(GetASCDecItem(num, 3, &v), EInvalidCharacters);
  EXPECT_EQ(v, 12u);
}

TEST_F(UiSms, ReceivedSegmentsAreKeyedAndCompleteInTheStore) {
  // Part 3, 1, 2 of a message with an 8-bit reference.
  for (MByte part : {3, 1, 2}) {
    const Bytes ud = {5, 0x00, 0x03, 0x2A, 0x03, part, 'x'};
    ASSERT_EQ(StoreReceived(Deliver(0x44, 0x04, (MByte)ud.size(), ud)), ENoError) << (int)part;
    // Match 3 does not count an incomplete message, so the result stays 0 until part 2 fills the
    // gap, and is then 1 for the whole message and not 3.
    EXPECT_EQ(FS_HowManyFiles(FS_TYPE_SMS, 3), part == 2 ? 1 : 0);
  }
  size_t told = 0;
  for (const emshost::Event& e : emshost::Rec().events) told += e.type == EBNX_Type_CompleteMessage;
  EXPECT_EQ(told, 1u);
  u16 n = 0;
  FileInfo* list = nullptr;
  ASSERT_EQ(FS_ListSMS(1, &n, &list), ENoError);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(list[0].Kind, FS_KIND_SEGMENT);
  EXPECT_EQ(list[0].Reference, 0x2A);
  EXPECT_EQ(list[0].Total, 3);
  u8 where = 0;
  EXPECT_EQ(FS_GetFileLocation(&list[0], &where), ENoError);
  EXPECT_EQ(where, 1);
  UCS2 num[24];
  // Twelve digits and a plus sign for the international type. The service-centre number below
  // comes without the plus although its type is 0x91 too.
  EXPECT_EQ(FS_GetPhoneNumber(&list[0], num, 24), 13);
  EXPECT_EQ(std::u16string((const char16_t*)num), u"+441234567890");
  EXPECT_EQ(FS_GetSMSCNumber(&list[0], num, 24), 12);
  EXPECT_EQ(std::u16string((const char16_t*)num), u"447785016005");
  EXPECT_EQ(FS_GetPhoneNumber(&list[0], num, 4), 3);  // cut to the buffer
  u16 count = 0;
  EXPECT_EQ(FS_MessageCountByLocation(1, &count), ENoError);
  EXPECT_EQ(count, 1);
  FS_FreeFileInfo(list, n, 1);
}

TEST_F(UiSms, StoredPacketsTellTheirLocation) {
  struct Case {
    MByte first, addrLen;
    ESTATUS status;
    u8 location;
  };
  u16 ref = 1;
  // The low two bits of the first octet tell the message kind: a DELIVER belongs to location 1,
  // and a SUBMIT to 2 when it has a destination address or 3 when it has none. Kind 2 is refused,
  // with location 0.
  for (const Case& c : {Case{0x04, 4, ENoError, 1}, Case{0x01, 4, ENoError, 2}, Case{0x01, 0, ENoError, 3},
                        Case{0x02, 4, EBadPDU, 0}}) {
    SMS_PACKET p;
    InitialiseSMS_PACKET(&p);
    p.TPDUData.iHeaderByte1 = c.first;
    p.TPDUData.iOrigAddrLen = c.addrLen;
    MByte bytes[SMS_PACKET_SIZE];
    SMS_PACKET_Encode(&p, bytes);
    FileInfo f{};
    f.Type = FS_TYPE_SMS;
    f.Kind = FS_KIND_SINGLE;
    f.Reference = ref++;
    f.Sequence = f.Total = 1;
    f.Size = SMS_PACKET_SIZE;
    f.pData = bytes;
    f.Mailbox = c.location;
    ASSERT_EQ(FS_StoreFile(&f), ENoError);
    u8 where = 0;
    EXPECT_EQ(FS_GetFileLocation(&f, &where), c.status) << (int)c.first;
    EXPECT_EQ(where, c.location) << (int)c.first;
    // Only an outbox message has a sent mark; it lives in the record.
    EXPECT_EQ(FS_SetSentIndicator(&f, 0), c.location == 2 ? ENoError : EInvalidMailbox);
    // Outside location 2 the message reads as sent, since the getter has no way to report an
    // error.
    EXPECT_EQ(FS_GetSentIndicator(&f), c.location == 2 ? 0 : 1);
  }
  u16 n = 0;
  FileInfo* list = nullptr;
  ASSERT_EQ(FS_ListEMSMessagesByDateTime(&n, &list, 3), ENoError);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(list[0].Reference, 3);
  MemMgr_Deallocate(list);
  // Starts at 9 so that the 1 must come from the call.
  u16 count = 9;
  EXPECT_EQ(FS_MessageCountByLocation(2, &count), ENoError);
  EXPECT_EQ(count, 1);
}

TEST_F(UiSms, BothConcatenationElementsTheLaterGivesTheKey) {
  const Bytes ud = {11, 0x00, 0x03, 0x11, 0x02, 0x01, 0x08, 0x04, 0xBE, 0xEF, 0x02, 0x01, 'y'};
  ASSERT_EQ(StoreReceived(Deliver(0x44, 0x04, (MByte)ud.size(), ud)), ENoError);
  FileInfo f{};
  f.Type = FS_TYPE_SMS;
  f.Match = 3;
  f.Kind = FS_KIND_SEGMENT;
  // The file key keeps all 16 bits of the reference, while the packet's message reference is one
  // byte and holds just the low half, 0xEF.
  f.Reference = 0xBEEF;
  f.Sequence = 1;
  f.Total = 2;
  u16 slot = 0;
  EXPECT_EQ(FS_FindFile(&f, &slot), ENoError);
  ASSERT_EQ(FS_RetrieveFile(&f), ENoError);
  ASSERT_EQ(f.Size, (u32)SMS_PACKET_SIZE);
  SMS_PACKET p;
  SMS_PACKET_Decode(f.pData, &p);
  EXPECT_EQ(p.TPDUData.iMessRef, 0xEF);
  MemMgr_Deallocate(f.pData);
  // Reversed: the 8-bit one.
  const Bytes ud2 = {11, 0x08, 0x04, 0xBE, 0xEF, 0x02, 0x01, 0x00, 0x03, 0x11, 0x02, 0x01, 'y'};
  ASSERT_EQ(StoreReceived(Deliver(0x44, 0x04, (MByte)ud2.size(), ud2)), ENoError);
  // Both messages are part 1 of 2, so the reference alone tells their keys apart, and finding 0x11
  // shows which element gave it.
  f.Reference = 0x11;
  slot = 0;
  EXPECT_EQ(FS_FindFile(&f, &slot), ENoError);
}

TEST_F(UiSms, SingleMessagesTakeTheNextReferenceAndAFullStoreSaysSo) {
  ASSERT_EQ(StoreReceived(Deliver(0x04, 0x04, 1, {'a'})), ENoError);
  ASSERT_EQ(StoreReceived(Deliver(0x04, 0x04, 1, {'b'})), ENoError);
  FileInfo f{};
  f.Type = FS_TYPE_SMS;
  f.Match = 3;
  f.Kind = FS_KIND_SINGLE;
  // The first message took reference 0 and the second took 1. The counter also marks the packet
  // itself, which is how its message reference comes to be 1.
  f.Reference = 1;
  f.Sequence = f.Total = 1;
  ASSERT_EQ(FS_RetrieveFile(&f), ENoError);
  SMS_PACKET p;
  SMS_PACKET_Decode(f.pData, &p);
  EXPECT_EQ(p.TPDUData.iUserData[0], 'b');
  EXPECT_EQ(p.TPDUData.iMessRef, 1);
  MemMgr_Deallocate(f.pData);
  // An invalid concatenation element (part 0) leaves a single message.
  const Bytes ud = {5, 0x00, 0x03, 0x2A, 0x02, 0x00, 'z'};
  ASSERT_EQ(StoreReceived(Deliver(0x44, 0x04, (MByte)ud.size(), ud)), ENoError);
  f.Reference = 2;
  u16 slot = 0;
  EXPECT_EQ(FS_FindFile(&f, &slot), ENoError);
  // Leaves 100 free bytes, too few for one stored packet record. The fill goes in as a picture
  // because its content does not matter here.
  std::vector<MByte> fill(FS_FreeBytes() - 100, 0);
  FileInfo big{};
  big.Type = FS_TYPE_PICTURE;
  big.Sequence = big.Total = 1;
  big.Size = (u32)fill.size();
  big.pData = fill.data();
  ASSERT_EQ(FS_StoreFile(&big), ENoError);
  EXPECT_EQ(StoreReceived(Deliver(0x04, 0x04, 1, {'c'})), ENotEnoughSpaceForSMS);
  // The store is still full, yet the answer is EBadPDU: the TPDU is checked before space is
  // sought.
  EXPECT_EQ(StoreReceived(Deliver(0x04, 0x04, 200, {'c'})), EBadPDU);
}

}  // namespace
