// The converters against independent implementations: 7-bit packing and
// BCD numbers and PLMN octets against libosmocore, 0x80 alpha fields
// against iconv's UCS-2BE.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "spvtest.h"
#include "upvi.h"

extern "C" {
#include <osmocom/gsm/gsm23003.h>
#include <osmocom/gsm/gsm48_ie.h>
#include <osmocom/gsm/gsm_utils.h>
}

namespace {

using Bytes = std::vector<u8>;

// Runs random but repeatable inputs through the converters and through libosmocore or iconv, and
// requires identical octets. For packed text, numbers and PLMN octets each side also decodes what
// the other encoded, so an error made alike in our encoder and decoder cannot hide. The alpha
// field test goes one way: the expected text is built as UTF-8 beside the SIM field and converted
// by iconv. The generators start from a fixed seed, so a failing round comes back on the next run.
class Peer : public spvtest::SpvTest {};

// Both distributions include their end points, hence the size minus 1. The alphabet must not be
// empty, or that subtraction wraps; the result has at least one character.
std::string RandomText(std::mt19937& rng, const std::string& alphabet, size_t max_length) {
  std::uniform_int_distribution<size_t> length(1, max_length), pick(0, alphabet.size() - 1);
  std::string s(length(rng), ' ');
  for (char& c : s) c = alphabet[pick(rng)];
  return s;
}

// The pointer is valid only while the string lives unchanged, so pass a named string or use it
// within the same expression.
const u8* Pcc(const std::string& s) { return reinterpret_cast<const u8*>(s.c_str()); }

TEST_F(Peer, SevenBitPackingBothWays) {
  std::mt19937 rng(45);
  // Letters, digits and the space have the same code in ASCII and in the GSM alphabet, so a
  // difference can come only from the packing.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";
  for (int i = 0; i < 2000; ++i) {
    const std::string text = RandomText(rng, alphabet, 160);
    u8 ours[160], theirs[160];
    int octets = 0;
    // Returns septets and stores octets through the pointer. 160 characters take 160 * 7 / 8 = 140
    // octets, which fits both buffers; 9 characters take 63 bits, so 8 octets.
    const int septets = gsm_7bit_encode_n(theirs, sizeof theirs, text.c_str(), &octets);
    ASSERT_EQ(septets, static_cast<int>(text.size()));
    ASSERT_EQ(upv0_17CodingAsciiTo7Bits(Pcc(text), ours, sizeof ours), octets) << text;
    ASSERT_EQ(Bytes(ours, ours + octets), Bytes(theirs, theirs + octets)) << text;

    // One byte more than the longest text, for the zero that the string built from it below relies
    // on.
    u8 back[161];
    ASSERT_EQ(upv0_16Coding7BitsToAscii(theirs, static_cast<u16>(septets), back, 160), text.size());
    ASSERT_EQ(std::string(reinterpret_cast<char*>(back)), text);
    char decoded[200];
    gsm_7bit_decode_n(decoded, sizeof decoded, ours, static_cast<u8>(septets));
    ASSERT_EQ(std::string(decoded), text);
  }
}

TEST_F(Peer, BcdNumbersBothWays) {
  std::mt19937 rng(45);
  for (int i = 0; i < 2000; ++i) {
    // Forty digits pack into 20 octets; with the length and the type octet that is 22, the size of
    // both buffers.
    const std::string digits = RandomText(rng, "0123456789*#", 40);
    t_upv_PhoneNumber number{};
    number.v_TonNpi = 0x81;
    number.v_Config = 255;
    std::strcpy(number.a_PhoneNumber, digits.c_str());
    u8 ours[22], theirs[22];
    const u8 length = upv3_21PhoneNumToBcd(&number, ours, sizeof ours);
    std::memset(theirs, 0xFF, sizeof theirs);
    // With a header length of 1 the library leaves room for this octet but does not write it, so
    // it is set here to the value given to our encoder.
    theirs[1] = 0x81;
    // The library counts the length octet and upv3_21 does not: three digits give 4 here and 3
    // there.
    ASSERT_EQ(gsm48_encode_bcd_number(theirs, sizeof theirs, 1, digits.c_str()), length + 1) << digits;
    ASSERT_EQ(Bytes(ours, ours + length + 1), Bytes(theirs, theirs + length + 1)) << digits;

    char text[64];
    ASSERT_EQ(gsm48_decode_bcd_number2(text, sizeof text, ours, length + 1u, 1), 0);
    ASSERT_EQ(std::string(text), digits);
    t_upv_PhoneNumber read{};
    // The whole 22-octet buffer is passed, so the end of the number has to be found in the data
    // and not from the size.
    ASSERT_EQ(upv3_20BcdToPhoneNum(theirs, sizeof theirs, &read, 41), digits.size());
    ASSERT_STREQ(read.a_PhoneNumber, digits.c_str());
  }
}

TEST_F(Peer, PlmnOctetsBothWays) {
  std::mt19937 rng(45);
  std::uniform_int_distribution<int> mcc_of(0, 999), mnc2_of(0, 99), mnc3_of(0, 999);
  for (int i = 0; i < 2000; ++i) {
    // Odd rounds use three-digit network codes. The flag is needed because 01 and 001 are equal as
    // numbers but are coded differently.
    const bool three = i % 2 == 1;
    osmo_plmn_id plmn{static_cast<uint16_t>(mcc_of(rng)), static_cast<uint16_t>(three ? mnc3_of(rng) : mnc2_of(rng)),
                      three};
    u8 theirs[3];
    osmo_plmn_to_bcd(theirs, &plmn);
    // Words made from the decimal digits.
    const int m1 = plmn.mcc / 100, m2 = plmn.mcc / 10 % 10, m3 = plmn.mcc % 10;
    // The first two digits go swapped into the high byte and the third into the low byte under an
    // F: 262 becomes 0x62F2.
    const u16 mcc = static_cast<u16>((m2 << 4 | m1) << 8 | 0xF0 | m3);
    // Three digits follow the country code's layout, so 123 gives 0x21F3. Two digits use only the
    // low byte, so 45 gives 0x0054, without the F.
    const u16 mnc = three ? static_cast<u16>((plmn.mnc / 10 % 10 << 4 | plmn.mnc / 100) << 8 | 0xF0 | plmn.mnc % 10)
                          : static_cast<u16>(plmn.mnc % 10 << 4 | plmn.mnc / 10);
    u8 length = 0, ours[3];
    upv3_51SavePlmnElements(mcc, mnc, &length, ours);
    ASSERT_EQ(Bytes(ours, ours + 3), Bytes(theirs, theirs + 3)) << plmn.mcc << " " << plmn.mnc;
    u16 mcc_back = 0, mnc_back = 0;
    upv3_50GetPlmnElements(3, theirs, &mcc_back, &mnc_back);
    ASSERT_EQ(mcc_back, mcc);
    ASSERT_EQ(mnc_back, mnc);
    osmo_plmn_id back{};
    osmo_plmn_from_bcd(ours, &back);
    ASSERT_EQ(back.mcc, plmn.mcc);
    ASSERT_EQ(back.mnc, plmn.mnc);
  }
}

Bytes Ucs2Be(const std::string& utf8) {
  iconv_t cd = iconv_open("UCS-2BE", "UTF-8");
  // iconv takes a pointer to writable characters, hence the copy of the constant argument.
  std::string in = utf8;
  // A UTF-8 byte yields at most one character of two bytes, so this is enough; the extra 2 keep
  // the buffer from being empty.
  Bytes out(in.size() * 2 + 2);
  char* inp = in.data();
  char* outp = reinterpret_cast<char*>(out.data());
  size_t inleft = in.size(), outleft = out.size();
  iconv(cd, &inp, &inleft, &outp, &outleft);
  iconv_close(cd);
  // iconv lowers outleft by what it wrote, so the difference is the converted length. The BE form
  // adds no byte order mark.
  out.resize(out.size() - outleft);
  return out;
}

std::string Utf8(u16 c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    // 0x0410 gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x10 = 0x90.
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TEST_F(Peer, Ucs2AlphaFieldsAgainstIconv) {
  std::mt19937 rng(45);
  std::uniform_int_distribution<int> count_of(1, 60), high_of(0x80, 0xFF), letter_of(0, 25);
  for (int i = 0; i < 500; ++i) {
    // A 0x81 field with the Cyrillic page as base and Latin capitals.
    const int count = count_of(rng);
    Bytes field = {0x81, static_cast<u8>(count), 0x08};
    std::string utf8;
    for (int k = 0; k < count; ++k) {
      // Mixing the two kinds makes the converter switch between the GSM alphabet and the base
      // within one field.
      if (k % 3 == 0) {
        const u8 c = static_cast<u8>('A' + letter_of(rng));
        field.push_back(c);
        utf8 += Utf8(c);
      } else {
        const u8 c = static_cast<u8>(high_of(rng));
        field.push_back(c);
        // Base byte 0x08 shifted left by 7 is 0x0400, and the low 7 bits are added: 0x90 stands
        // for 0x0410.
        utf8 += Utf8(static_cast<u16>(0x0400 + (c & 0x7F)));
      }
    }
    // Sized exactly for the format byte and the pairs, so the comparison below meets no fill
    // bytes.
    Bytes alpha(1 + 2 * count);
    ASSERT_EQ(upv5_2AllUcs2RecStrToUcs2RecStrType80(alpha.data(), field.data(), static_cast<u16>(alpha.size()),
                                                    static_cast<u16>(field.size())),
              count);
    ASSERT_EQ(alpha[0], 0x80);
    // Skips the format byte, which iconv's output does not have.
    ASSERT_EQ(Bytes(alpha.begin() + 1, alpha.end()), Ucs2Be(utf8));

    // ASCII text in the 0x80 form.
    const std::string text = RandomText(rng, "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz0123456789.,", 60);
    Bytes out(1 + 2 * text.size());
    ASSERT_EQ(upv5_9AsciiRecStrToUcs2RecStr(Pcc(text), out.data(), static_cast<u16>(out.size())), 0);
    ASSERT_EQ(Bytes(out.begin() + 1, out.end()), Ucs2Be(text));
  }
}

}  // namespace
