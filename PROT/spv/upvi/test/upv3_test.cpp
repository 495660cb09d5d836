// BCD numbers, number comparison, subaddresses, bearer capabilities and
// PLMN codes.
#include <cstring>
#include <string>

#include "hfda.h"
#include "spvtest.h"
#include "upvi.h"

namespace {

using Bytes = std::vector<u8>;

// Adds nothing to SpvTest but its set-up, for the tests that convert and compare numbers and touch
// globals such as v_upv_NbFloatingDigits. The later tests use plain TEST and work on local
// records, or put back what they change.
class BcdTest : public spvtest::SpvTest {};

// Type 255 means not set. Config 0 lets the converters work out the type from the digits, 255
// makes them take it as given. The record starts as zeros and the copy stops one short of its
// size, so the text is terminated.
t_upv_PhoneNumber Number(const char* digits, u8 ton_npi = 255, u8 config = 0) {
  t_upv_PhoneNumber n{};
  n.v_TonNpi = ton_npi;
  n.v_Config = config;
  std::strncpy(n.a_PhoneNumber, digits, sizeof n.a_PhoneNumber - 1);
  return n;
}

TEST_F(BcdTest, DigitsPackTwoPerByteLowNibbleFirst) {
  u8 bcd[4];
  // The first character goes to the low nibble: 1 and 2 make 0x21. The signs *, #, P and ? are A
  // to D, giving 0xBA and 0xDC. The result counts the bytes used, and the rest of the buffer is
  // filled with 0xFF.
  EXPECT_EQ(upv3_3StrToBcd("12*#P?", bcd, 4), 3);
  EXPECT_EQ(Bytes(bcd, bcd + 4), (Bytes{0x21, 0xBA, 0xDC, 0xFF}));
  char text[16];
  // The 0xF nibbles of the last byte yield no character, so six come back from four bytes. The
  // limit of 15 leaves room for the zero in text.
  EXPECT_EQ(upv3_2BcdToStr(bcd, 4, text, 15), 6);
  EXPECT_STREQ(text, "12*#P?");
  EXPECT_EQ(upv3_3StrToBcd("1-2 3W", bcd, 4), 2);  // others skipped, W is a pause
  EXPECT_EQ(Bytes(bcd, bcd + 4), (Bytes{0x21, 0xC3, 0xFF, 0xFF}));
  EXPECT_EQ(upv3_3StrToBcd("123456789", bcd, 2), 2);  // at most two digits a byte
  EXPECT_EQ(Bytes(bcd, bcd + 2), (Bytes{0x21, 0x43}));
  EXPECT_EQ(upv3_3StrToBcd(nullptr, bcd, 2), 0);

  // In reading order the nibbles are 1, 2, 3, E, 4, 5. E takes the 4 with it, which leaves 1235.
  const u8 skip[] = {0x21, 0xE3, 0x54};  // 0xE skips itself and the next nibble
  EXPECT_EQ(upv3_2BcdToStr(skip, 3, text, 15), 4);
  EXPECT_STREQ(text, "1235");
  EXPECT_EQ(upv3_2BcdToStr(skip, 3, text, 2), 2);
  EXPECT_STREQ(text, "12");
  for (char c : std::string("0123456789*#PW?")) EXPECT_NE(upv3_1AsciiToBcdArray(c), 255) << c;
  // A plus sign has no nibble; the number converters express it through the type byte 0x91.
  EXPECT_EQ(upv3_1AsciiToBcdArray('+'), 255);
}

TEST_F(BcdTest, NumbersToBcd) {
  // The first byte expected is the length, which counts the type byte and the digit bytes: +4412
  // has 1 + 2 = 3. An odd last digit gets 0xF as its partner, as in 0xF5. With five bytes of room
  // 1234567 keeps six digits, and the length says 4.
  const struct {
    const char* digits;
    u8 ton_npi, config;
    Bytes bcd;
    u8 ton_npi_after;
  } cases[] = {
      {"+4412", 255, 0, {0x03, 0x91, 0x44, 0x21, 0xFF}, 145},
      {"0123", 255, 0, {0x03, 0x81, 0x10, 0x32, 0xFF}, 129},
      {"+", 255, 0, {0x01, 0x91, 0xFF, 0xFF, 0xFF}, 145},
      {"12345", 0xA1, 255, {0x04, 0xA1, 0x21, 0x43, 0xF5}, 0xA1},  // taken as given
      {"1234567", 255, 0, {0x04, 0x81, 0x21, 0x43, 0x65}, 129},    // cut at the buffer
  };
  for (const auto& c : cases) {
    t_upv_PhoneNumber n = Number(c.digits, c.ton_npi, c.config);
    u8 bcd[5];
    EXPECT_EQ(upv3_21PhoneNumToBcd(&n, bcd, 5), c.bcd[0]) << c.digits;
    EXPECT_EQ(Bytes(bcd, bcd + 5), c.bcd) << c.digits;
    EXPECT_EQ(n.v_TonNpi, c.ton_npi_after) << c.digits;
    // After the conversion config is 255, so a second one would take the type now stored as given.
    EXPECT_EQ(n.v_Config, 255);
  }
  t_upv_PhoneNumber empty = Number("");
  u8 bcd[3] = {1, 2, 3};
  // An empty number returns 0 and leaves even the length byte at 0xFF, unlike a lone plus sign,
  // which has length 1.
  EXPECT_EQ(upv3_21PhoneNumToBcd(&empty, bcd, 3), 0);
  EXPECT_EQ(Bytes(bcd, bcd + 3), (Bytes{0xFF, 0xFF, 0xFF}));

  t_upv_PhoneNumberAndDtmf dtmf{255, 0, "+12P3"};
  u8 out[6];
  EXPECT_EQ(upv3_22PhoneNumberAndDtmfToBcd(&dtmf, out, 6), 3);
  // The plus sign goes into the type 0x91, and P with the 3 behind it becomes 0x3C.
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x03, 0x91, 0x21, 0x3C, 0xFF, 0xFF}));
  t_upv_SsString ss{255, 0, "**21*123#"};
  EXPECT_EQ(upv3_24SsStringToBcd(&ss, out, 6), 5);
  EXPECT_EQ(ss.v_TonNpi, 255);  // not a valid number
  // The nine characters need five digit bytes and four are free, so the final # is cut: ** is
  // 0xAA, 21 is 0x12, *1 is 0x1A and 23 is 0x32.
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x05, 0xFF, 0xAA, 0x12, 0x1A, 0x32}));
}

TEST_F(BcdTest, BcdToNumbersStopAtTheField) {
  // A length that runs past the field is cut to it: 0x14 in a field of four bytes still reads
  // 1234. Length 0 or 255 empties the number. Type 0xA1 comes back as 129, so the type read is not
  // simply the byte stored.
  const struct {
    const char* name;
    Bytes bcd;
    const char* digits;
    u8 ton_npi;
  } cases[] = {
      {"international", {0x03, 0x91, 0x44, 0x21}, "+4412", 145},
      {"length 1 international reads +", {0x01, 0x91}, "+", 0x91},
      {"length 1 otherwise reset", {0x01, 0x81}, "", 255},
      {"unknown type", {0x04, 0x81, 0x21, 0x43, 0xF5}, "12345", 129},
      {"national type", {0x03, 0xA1, 0x10, 0x32}, "0123", 129},
      {"length beyond the field", {0x14, 0x91, 0x21, 0x43}, "+1234", 145},
      {"length 255", {0xFF, 0x91, 0x21}, "", 255},
      {"length 0", {0x00, 0x91, 0x21}, "", 255},
      {"field of one byte", {0x03}, "", 255},
  };
  for (const auto& c : cases) {
    // Starts with other digits and type 7, so a record that should be emptied but was left alone
    // would fail.
    t_upv_PhoneNumber n = Number("9999", 7, 0);
    EXPECT_EQ(upv3_20BcdToPhoneNum(c.bcd.data(), static_cast<u8>(c.bcd.size()), &n, 41), std::strlen(c.digits))
        << c.name;
    EXPECT_STREQ(n.a_PhoneNumber, c.digits) << c.name;
    EXPECT_EQ(n.v_TonNpi, c.ton_npi) << c.name;
    EXPECT_EQ(n.v_Config, 255) << c.name;
  }
  // Never more than the record holds.
  Bytes long_bcd = {30, 0x91};
  // Length 30 means 29 digit bytes, that is 58 digits. Although the caller allows 200 characters,
  // the plus sign and 40 digits are all that is stored.
  long_bcd.resize(32, 0x11);
  t_upv_PhoneNumber n{};
  EXPECT_EQ(upv3_20BcdToPhoneNum(long_bcd.data(), 32, &n, 200), 41);
  EXPECT_EQ(std::string(n.a_PhoneNumber), "+" + std::string(40, '1'));
  t_upv_PhoneNumberAndDtmf d{};
  const Bytes with_pause = {0x03, 0x81, 0x21, 0x3C};
  EXPECT_EQ(upv3_25BcdToPhoneNumAndDtmf(with_pause.data(), 4, &d, 44), 4);
  // Nibble C reads back as P, even though P and W are both written as C.
  EXPECT_STREQ(d.a_PhoneNumAndDtmf, "12P3");
  t_upv_SsString s{};
  EXPECT_EQ(upv3_28BcdToSsString(long_bcd.data(), 32, &s, 10), 10);
  // The limit of 10 counts the plus sign, which leaves nine digits.
  EXPECT_STREQ(s.a_SsString, "+111111111");
}

TEST_F(BcdTest, StandardTonNpiAndCopies) {
  const struct {
    const char* digits;
    u8 ton_npi;
  } cases[] = {{"+123", 145}, {"0123", 129}, {"12a", 255}, {"", 255}, {"+12a", 145}};
  // A leading plus sign settles the type before the other characters count: +12a is 145 while 12a
  // is 255.
  for (const auto& c : cases) {
    t_upv_PhoneNumber n = Number(c.digits, 1, 0);
    upv3_10StdTonNpi(&n);
    EXPECT_EQ(n.v_TonNpi, c.ton_npi) << c.digits;
    EXPECT_EQ(n.v_Config, 255);
  }
  t_upv_PhoneNumber n = Number("0123", 0x81, 0);
  upv3_12AddInterCharacter(&n);
  EXPECT_STREQ(n.a_PhoneNumber, "+0123");
  // The second call finds the plus sign in place and adds no other.
  upv3_12AddInterCharacter(&n);
  EXPECT_STREQ(n.a_PhoneNumber, "+0123");
  upv3_13RemoveInterCharacter(&n);
  EXPECT_STREQ(n.a_PhoneNumber, "0123");
  t_upv_PhoneNumber copy = Number("5");
  upv3_40CopyPhoneNumber(&n, &copy);
  EXPECT_STREQ(copy.a_PhoneNumber, "0123");
  // A null source empties the target rather than leave the earlier number in it.
  upv3_40CopyPhoneNumber(nullptr, &copy);
  EXPECT_STREQ(copy.a_PhoneNumber, "");
  EXPECT_EQ(copy.v_TonNpi, 255);
  char cut[8];
  upv3_23RemoveDtmf("0123P45", cut, sizeof cut);
  EXPECT_STREQ(cut, "0123");
  // The size includes the terminating zero, so 4 leaves three digits.
  upv3_23RemoveDtmf("0123456789", cut, 4);
  EXPECT_STREQ(cut, "012");
}

struct CmpCase {
  const char* a;
  const char* b;
  u8 included;
  u8 result;
};

TEST_F(BcdTest, ComparisonFromTheEndAndByPrefix) {
  // Set by hand so that the comparison does not derive it from the country code. It limits how far
  // two lengths may differ.
  v_upv_NbFloatingDigits = 10;
  // With flag 0 digits are matched from the end and the count of equal ones is returned: the first
  // pair agrees on 123456789, nine digits. A ? matches any digit and a pause ends the number. With
  // flag 255 the second number must be a prefix of the first, so 0123 against 012345 gives 0.
  const CmpCase cases[] = {
      {"0123456789", "+44123456789", 0, 9},  // national and international forms
      {"0123456789", "0123456789", 0, 10},
      {"01234?6789", "0123456789", 0, 10},
      {"1111123456", "2222223456", 0, 0},  // 5 of 10, under 6
      {"12345", "12345", 0, 5},
      {"12345", "112345", 0, 0},  // under 6 digits: lengths must agree
      {"123456789012345678", "345678", 0, 0},  // 12 apart, more than N
      {"12P34", "12P99", 0, 2},
      {"", "1", 0, 0},
      {"0123456789", "0123", 255, 4},
      {"0123456789", "0?23", 255, 4},
      {"0123", "0124", 255, 0},
      {"0123", "012345", 255, 0},
  };
  for (const CmpCase& c : cases)
    EXPECT_EQ(upv3_30CmpPhoneNumber(c.a, c.b, c.included), c.result) << c.a << " " << c.b << " " << int(c.included);
}

TEST_F(BcdTest, FloatingDigitsFromTheCountryCodeOnce) {
  const struct {
    u32 current;
    u16 visited;
    u8 n;
  } cases[] = {{0x216, 0xFFFF, 8},  {0x247, 0xFFFF, 8},  {0x262, 0xFFFF, 11}, {0x310, 0x64F0, 11},
               {0x208, 0x64F0, 12}, {0x208, 0x02F8, 10}, {0, 0xFFFF, 10}};
  for (const auto& c : cases) {
    // 255 marks the value as not worked out yet, so the next comparison derives it from the
    // country codes set here.
    v_upv_NbFloatingDigits = 255;
    spvtest::g_CurrentMcc = c.current;
    // The visited code has its digits swapped in pairs: 0x02F8 reads 2, 0, 8. At home in 208 the
    // value is 10, in another network 12.
    spvtest::g_VisitedMcc = c.visited;
    upv3_30CmpPhoneNumber("1", "1", 0);
    EXPECT_EQ(v_upv_NbFloatingDigits, c.n) << std::hex << c.current;
    // On its own this code would give 8. The value stays as first derived, so a change of country
    // does not alter it.
    spvtest::g_CurrentMcc = 0x216;
    upv3_30CmpPhoneNumber("1", "1", 0);
    EXPECT_EQ(v_upv_NbFloatingDigits, c.n);
  }
  // With N = 8 a number and its form with a 4-digit prefix are too far apart.
  v_upv_NbFloatingDigits = 8;
  EXPECT_EQ(upv3_30CmpPhoneNumber("123456", "123456789012345", 0), 0);
  // The lengths 7 and 12 are 5 apart, within 8, and all seven digits agree from the end.
  EXPECT_EQ(upv3_30CmpPhoneNumber("1234567", "123451234567", 0), 7);
}

TEST(SubAddress, CharactersFromBytesAndBack) {
  // Length 4 covers type, AFI and two characters. A character loses its top bit and gains 0x20:
  // 0x41 becomes a, and 0xC2 becomes 0x42 and then b.
  const Bytes capi = {0x04, 0x80, 0x50, 0x41, 0xC2};
  t_upv_SubAddress s{};
  upv3_26SubAdrToStr(capi.data(), &s);
  EXPECT_EQ(s.v_Type, 0x80);
  EXPECT_EQ(s.v_AFI, 0x50);
  EXPECT_STREQ(s.a_Data, "ab");
  u8 out[8];
  EXPECT_EQ(upv3_27StrToSubAdr(&s, out, 8), 4);
  // The top bit of 0xC2 is not restored, so the way back gives 0x42. The result 4 is the length
  // byte, and five bytes are written.
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x04, 0x80, 0x50, 0x41, 0x42}));
  EXPECT_EQ(upv3_27StrToSubAdr(&s, out, 4), 0);  // no room for the whole subaddress

  t_upv_SubAddress copy{};
  upv3_41CopySubAddress(&s, &copy);
  EXPECT_EQ(upv3_32CmpSubAddress(&s, &copy), 0);
  copy.a_Data[1] = 'c';
  EXPECT_EQ(upv3_32CmpSubAddress(&s, &copy), 255);

  // In turn: length 22, type 0x81, AFI 0x51, and lengths 1 and 0, which leave no room for a
  // character. Each one resets the whole record.
  const Bytes bad[] = {{0x16, 0x80, 0x50}, {0x03, 0x81, 0x50, 0x41}, {0x03, 0x88, 0x51, 0x41}, {0x01, 0x80, 0x50},
                       {0x00, 0x80, 0x50}};
  for (const Bytes& b : bad) {
    // Starts as a copy of a valid subaddress, so that the reset has something to clear.
    t_upv_SubAddress r = s;
    upv3_26SubAdrToStr(b.data(), &r);
    EXPECT_EQ(r.v_Type, 255);
    EXPECT_EQ(r.v_AFI, 255);
    EXPECT_STREQ(r.a_Data, "");
    EXPECT_EQ(upv3_27StrToSubAdr(&r, out, 8), 0);
  }
  const Bytes nsap_max = [] {
    // The longest form accepted here: 21 bytes are type, AFI and 19 characters, and 0x30 + 0x20 is
    // P.
    Bytes b = {21, 0x88, 0x50};
    b.resize(22, 0x30);
    return b;
  }();
  upv3_26SubAdrToStr(nsap_max.data(), &s);
  EXPECT_EQ(std::string(s.a_Data), std::string(19, 'P'));
}

TEST(BearerCapability, SetReadAndCopy) {
  t_upv_Bc bc{};
  upv3_61SetBearerCapability(2, &bc);
  EXPECT_EQ(Bytes(bc.a_Contents, bc.a_Contents + bc.v_Length), (Bytes{0xA2, 0x88, 0x81, 0x21, 0x55, 0x63, 0xA6}));
  EXPECT_EQ(bc.a_Contents[7], 0xFF);
  // The capability is the low part of the first byte, 2 from 0xA2.
  EXPECT_EQ(upv3_60GetTransInfoElement(&bc), 2);
  // The rate is the low nibble of the fifth byte, 0x55.
  EXPECT_EQ(upv3_63GetUserRate(&bc), 5);
  upv3_61SetBearerCapability(3, &bc);
  EXPECT_EQ(Bytes(bc.a_Contents, bc.a_Contents + bc.v_Length), (Bytes{0xA3, 0xB8, 0x81, 0x20, 0x15, 0x63, 0x80}));
  upv3_61SetBearerCapability(6, &bc);
  EXPECT_EQ(bc.v_Length, 1);
  EXPECT_EQ(bc.a_Contents[0], 0xA6);
  EXPECT_EQ(upv3_63GetUserRate(&bc), 255);
  upv3_61SetBearerCapability(0, &bc);
  EXPECT_EQ(bc.v_Length, 0);
  // Capability 0 still writes its first byte but sets the length to 0.
  EXPECT_EQ(bc.a_Contents[0], 0xA0);
  EXPECT_EQ(bc.a_Contents[1], 0xFF);
  EXPECT_EQ(upv3_60GetTransInfoElement(&bc), 0);

  // A low nibble of 0 is no rate and gives 255.
  t_upv_Bc rate0 = {6, {0xA2, 0x88, 0x81, 0x21, 0x50, 0x63}};
  EXPECT_EQ(upv3_63GetUserRate(&rate0), 255);
  // The fourth byte is 0xA1 where the accepted form has 0x21. Its set top bit ends the group, so
  // the 0x55 behind it is not taken as a rate.
  t_upv_Bc no_rate = {5, {0xA2, 0x88, 0x81, 0xA1, 0x55}};
  EXPECT_EQ(upv3_63GetUserRate(&no_rate), 255);

  t_upv_BcList list{};
  list.s_BcList1 = {1, {0xA0}};
  list.s_BcList2 = {1, {0xA3}};
  EXPECT_EQ(upv3_62GetBcListType(&list), 3);
  list.v_RepeatIndicator = 1;
  // The repeat indicator adds 128 to the same pair: 3 becomes 131.
  EXPECT_EQ(upv3_62GetBcListType(&list), 131);
  list.s_BcList2 = {1, {0xA2}};
  EXPECT_EQ(upv3_62GetBcListType(&list), 129);
  list.s_BcList2 = {0, {}};
  // One length is 0 and the other 255, so neither entry is usable and the answer is 255.
  list.s_BcList1 = {255, {0xA4}};
  EXPECT_EQ(upv3_62GetBcListType(&list), 255);

  t_upv_BcList copy{};
  list.s_BcList1 = {2, {0xA2, 0x88}};
  upv3_43CopyBcList(&list, &copy);
  EXPECT_EQ(copy.v_RepeatIndicator, 1);
  EXPECT_EQ(copy.s_BcList1.v_Length, 2);
  EXPECT_EQ(copy.s_BcList1.a_Contents[1], 0x88);
  // A length of 14 is refused, and the target is emptied instead of keeping the two bytes copied
  // before.
  const t_upv_Bc too_long = {14, {}};
  upv3_42BearerCapability(&too_long, &copy.s_BcList1);
  EXPECT_EQ(copy.s_BcList1.v_Length, 0);
  upv3_72ResetBearer(&copy.s_BcList2);
  EXPECT_EQ(copy.s_BcList2.v_Length, 0);
}

TEST(PlmnCodes, WordsFromOctetsAndBack) {
  // The MCC word is the first octet, then F and the low nibble of the second. A two-digit MNC is
  // the third octet in the low byte. A three-digit one has that octet in the high byte and F with
  // its last digit below: 0x54, 0x76 gives 0x76F5. The F tells the two apart, since the high byte
  // can be 0.
  const struct {
    Bytes octets;
    u16 mcc, mnc;
  } cases[] = {
      {{0x64, 0xF0, 0x00}, 0x64F0, 0x0000},  // 460 00
      {{0x13, 0x00, 0x62}, 0x13F0, 0x62F0},  // 310 260
      {{0x00, 0xF1, 0x10}, 0x00F1, 0x0010},  // 001 01
      {{0x32, 0x54, 0x76}, 0x32F4, 0x76F5},  // 234 675
      {{0x13, 0x50, 0x00}, 0x13F0, 0x00F5},  // 310 005: three digits though the high byte is 0
  };
  for (const auto& c : cases) {
    u16 mcc = 0, mnc = 0;
    upv3_50GetPlmnElements(3, c.octets.data(), &mcc, &mnc);
    EXPECT_EQ(mcc, c.mcc);
    EXPECT_EQ(mnc, c.mnc);
    u8 length = 0, octets[3];
    // Takes the two words just produced, so each case also proves that splitting and joining undo
    // each other.
    upv3_51SavePlmnElements(mcc, mnc, &length, octets);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(Bytes(octets, octets + 3), c.octets);
  }
  u16 mcc = 0, mnc = 0;
  const u8 none[3] = {0xFF, 0xFF, 0xFF};
  upv3_50GetPlmnElements(3, none, &mcc, &mnc);
  EXPECT_EQ(mcc, 0xFFFF);
  EXPECT_EQ(mnc, 0xFFFF);
  // Valid octets with a length other than 3 are not used.
  upv3_50GetPlmnElements(2, cases[0].octets.data(), &mcc, &mnc);
  EXPECT_EQ(mcc, 0xFFFF);
  // Starts at 9 to show that a missing MCC writes length 0 and does not leave the output alone.
  u8 length = 9, octets[3];
  upv3_51SavePlmnElements(0xFFFF, 0x10, &length, octets);
  EXPECT_EQ(length, 0);
}

TEST(PlmnCodes, HomeNetworkFromTheStoredImsi) {
  // 0x09, 0x10, 0x10 hold the digits 0, 01 and 01: MCC 001, MNC 01. A three-digit MNC is also
  // compared with digit 6, the low nibble of the fourth byte. For MCC 310 a two-digit MNC needs
  // digit 6 to be 0, while for 317 the digit 5 there does not matter. A missing MCC is not home
  // even when the stored digits are all F.
  const struct {
    const char* name;
    Bytes imsi;  // block 0x0F4B: digit 1 and parity, then two digits a byte
    u16 mcc, mnc;
    bool home;
  } cases[] = {
      {"001 01", {0x09, 0x10, 0x10, 0x00}, 0x00F1, 0x0010, true},
      {"other MNC", {0x09, 0x10, 0x10, 0x00}, 0x00F1, 0x0020, false},
      {"other MCC", {0x09, 0x10, 0x10, 0x00}, 0x00F2, 0x0010, false},
      {"three-digit MNC 010", {0x09, 0x10, 0x10, 0x00}, 0x00F1, 0x10F0, true},
      {"three-digit MNC 011", {0x09, 0x10, 0x10, 0x00}, 0x00F1, 0x10F1, false},
      {"310 with digit 6 zero", {0x39, 0x01, 0x62, 0x00}, 0x13F0, 0x0062, true},
      {"310 with digit 6 not zero", {0x39, 0x01, 0x62, 0x05}, 0x13F0, 0x0062, false},
      {"317 is not in 310-316", {0x39, 0x71, 0x62, 0x05}, 0x13F7, 0x0062, true},
      {"no MCC", {0xF9, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFFFF, false},
  };
  u8* block = hfd2_30ReadBlockNameInRamImage(0x0F4B);
  ASSERT_NE(block, nullptr);
  // The block is overwritten in place, so its bytes are kept for the end. The check before must
  // stop the test on null, as this line reads through the pointer.
  const Bytes kept(block, block + 4);
  for (const auto& c : cases) {
    std::memcpy(block, c.imsi.data(), 4);
    // A failed expectation does not leave the test, so the block is restored below in that case
    // too.
    EXPECT_EQ(upv3_52IsHomePlmn(c.mcc, c.mnc), c.home) << c.name;
  }
  std::memcpy(block, kept.data(), 4);
}

}  // namespace
