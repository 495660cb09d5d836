// The conversion library: decoders, changers and encoders through the
// public converters, the string loop's results, best set and encoding,
// the large-glyph test and portable names.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "charset.h"
#include "rtkpool.h"
#include "rtktest.h"

namespace {

using Bytes = std::vector<u8>;
using Chars = std::vector<u16>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Length-prefixed UCS-2 of characters.
Bytes WithLen(const Chars& c) {
  // The prefix counts characters, not bytes, and goes high byte first like the characters:
  // {0x4E2D} becomes 00 01 4E 2D.
  Bytes b = {static_cast<u8>(c.size() >> 8), static_cast<u8>(c.size())};
  for (u16 x : c) {
    b.push_back(static_cast<u8>(x >> 8));
    b.push_back(static_cast<u8>(x));
  }
  return b;
}

// Status and characters together, so one table row can check both.
struct ToUcs2 {
  u8 result;
  Chars chars;
};
ToUcs2 Decode(const Bytes& in, u8 set, u8 enc, u16 max = 256) {
  // The 0xEE fill shows which bytes the converter left alone, and the two extra bytes keep the
  // prefix readable for a very small max.
  Bytes out(max + 2, 0xEE);
  const u8 r = strC6_CnvToUcs2WithLen(in.data(), static_cast<u16>(in.size()), set, enc, max, out.data());
  // The count comes from the prefix the converter wrote, so max must be at least 2. Below that no
  // prefix is written, and the fill would be read as a count of 0xEEEE; the test for room 1
  // therefore calls the converter directly.
  const u16 n = static_cast<u16>(out[0] << 8 | out[1]);
  Chars c;
  for (u16 i = 0; i < n; ++i) c.push_back(static_cast<u16>(out[2 + 2 * i] << 8 | out[3 + 2 * i]));
  return {r, c};
}

struct FromUcs2 {
  u8 result;
  Bytes bytes;
};
// The converter takes its input length from the prefix of src, and max is the output room in
// bytes.
FromUcs2 Encode(const Chars& in, u8 set, u8 enc, u16 max = 512) {
  const Bytes src = WithLen(in);
  // The extra byte gives data() real storage to point at even when max is 0.
  Bytes out(max + 1, 0xEE);
  u16 n = 0xDEAD;
  const u8 r = strC7_CnvFromUcs2WithLen(src.data(), set, enc, max, out.data(), &n);
  // 0xDEAD still in n means the converter refused the call before it set a length, so there are no
  // bytes to return.
  if (n == 0xDEAD) return {r, {}};
  return {r, Bytes(out.begin(), out.begin() + n)};
}

TEST(StrDecode, ToUcs2WithLength) {
  struct Row {
    const char* what;
    Bytes in;
    // The encoding is a sum of bits: 2 is UTF-8, 4 quoted-printable and 16 the versit backslash
    // escapes, so 20 is versit over quoted-printable. Set 8 is read as latin-1 and 4 as UCS-2,
    // while 7 gives UTF-8 without bit 2 being set.
    u8 set, enc;
    u8 result;
    Chars chars;
  };
  // Result 6 gives back no characters, not even the good ones before the fault: 'a', 'b', C3
  // decodes to an empty string. A four-byte UTF-8 character becomes 0xFFFF when read plainly but
  // is result 6 inside quoted-printable. When set and encoding are both bad, the set's result 10
  // wins over 7.
  const Row rows[] = {
      {"qp latin", B("A=3D=C3=A9"), 8, 4, 0, {0x41, 0x3D, 0xC3, 0xA9}},
      {"utf-8 in qp", B("A=3D=C3=A9"), 4, 6, 0, {0x41, 0x3D, 0xE9}},
      {"set 7 is ucs-2 and utf-8", B("A=3D=C3=A9"), 7, 4, 0, {0x41, 0x3D, 0xE9}},
      {"soft breaks", B("a=\r\nb=\n\rc=\nd"), 8, 4, 0, {'a', 'b', 'c', 'd'}},
      {"only a soft break", B("=\r\n"), 4, 6, 0, {}},
      {"lone = at the end", B("a="), 8, 4, 0, {'a', '='}},
      {"= and one hex digit at the end", B("a=4"), 8, 4, 0, {'a', '=', '4'}},
      {"= and no hex", B("=G1"), 8, 4, 0, {'=', 'G', '1'}},
      {"tab and del dropped", B("a\tb\x7F"), 8, 4, 0, {'a', 'b'}},
      {"lower-case hex", B("=c3=a9"), 4, 6, 0, {0xE9}},
      {"soft break inside a character", B("=E4=\r\n=B8=\n\r=AD\r\n!"), 4, 6, 0, {0x4E2D, 0x0D, 0x0A, '!'}},
      {"utf-8", {'a', 0xC3, 0xA9, 0xE4, 0xB8, 0xAD}, 7, 0, 0, {'a', 0xE9, 0x4E2D}},
      {"4-byte utf-8", {0xF0, 0x9F, 0x98, 0x80}, 7, 0, 0, {0xFFFF}},
      {"lone c3", {'a', 'b', 0xC3}, 7, 0, 6, {}},
      {"stray trail byte", {'a', 0x80}, 4, 2, 6, {}},
      {"4-byte lead in qp", B("=F0=9F=98=80"), 4, 6, 6, {}},
      {"ucs-2", {0x4E, 0x2D, 0x00, 'a'}, 4, 0, 0, {0x4E2D, 'a'}},
      {"odd ucs-2", {0x4E, 0x2D, 0x00}, 4, 0, 6, {}},
      {"versit", B("a\\,b\\\\c\\;"), 8, 16, 0, {'a', ',', 'b', '\\', 'c', ';'}},
      {"versit backslash at the end", B("a\\"), 8, 16, 0, {'a', '\\'}},
      {"versit on qp", B("\\;=3D\\"), 8, 20, 0, {';', '=', '\\'}},
      {"versit on utf-8", {'\\', ';', 0xC3, 0xA9}, 4, 18, 0, {';', 0xE9}},
      {"versit on utf-8 in qp", B("\\;=C3=A9"), 7, 20, 0, {';', 0xE9}},
      {"latin-1", {'a', 0xE9}, 8, 0, 0, {'a', 0xE9}},
      {"bad set", B("a"), 5, 0, 10, {}},
      {"bad encoding", B("a"), 8, 8, 7, {}},
      {"bad set and encoding", B("a"), 5, 8, 10, {}},
      {"empty input", {}, 8, 0, 14, {}},
  };
  for (const Row& r : rows) {
    const ToUcs2 got = Decode(r.in, r.set, r.enc);
    EXPECT_EQ(got.result, r.result) << r.what;
    EXPECT_EQ(got.chars, r.chars) << r.what;
  }
}

TEST(StrDecode, OutputLimits) {
  // Whole characters only, result 4.
  ToUcs2 got = Decode(B("abc"), 8, 0, 6);
  // The room includes the two prefix bytes: 6 leaves 4, enough for two characters, and the third
  // is dropped whole.
  EXPECT_EQ(got.result, 4);
  EXPECT_EQ(got.chars, (Chars{'a', 'b'}));
  got = Decode(B("ab"), 8, 0, 6);
  EXPECT_EQ(got.result, 0);
  Bytes out(4, 0xEE);
  // Room 1 cannot hold the prefix, so the result is 14 and the output stays as it was. Room 2
  // holds a prefix of zero and gives the ordinary result 4.
  EXPECT_EQ(strC6_CnvToUcs2WithLen(B("a").data(), 1, 8, 0, 1, out.data()), 14);
  EXPECT_EQ(out[0], 0xEE);  // no length prefix
  EXPECT_EQ(strC6_CnvToUcs2WithLen(B("a").data(), 1, 8, 0, 2, out.data()), 4);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 2), (Bytes{0, 0}));
}

TEST(StrEncode, FromUcs2WithLength) {
  struct Row {
    const char* what;
    Chars in;
    u8 set, enc;
    u8 result;
    Bytes out;
  };
  // Result 2 means some characters became "?", and 3 that none could be kept. Quoted-printable
  // output leaves a TAB and high bytes such as E9 or B8 as they are but escapes 7F and 80, which
  // is why U+4E00 (E4 B8 80) comes out half raw.
  const Row rows[] = {
      {"latin-1", {'a', 0xE9}, 8, 0, 0, {'a', 0xE9}},
      {"not latin-1", {0x4E2D}, 8, 0, 3, {'?'}},
      {"some not latin-1", {'a', 0x4E2D}, 8, 0, 2, {'a', '?'}},
      {"ucs-2", {0x4E2D}, 4, 0, 0, {0x4E, 0x2D}},
      {"utf-8", {'a', 0xE9, 0x4E2D}, 7, 0, 0, {'a', 0xC3, 0xA9, 0xE4, 0xB8, 0xAD}},
      {"utf-8 of a surrogate", {0xD800}, 4, 2, 0, {0xED, 0xA0, 0x80}},
      {"qp", {'a', '=', 0x0D, 0x0A, '\t', 0xE9, 0x7F}, 8, 4, 0, B("a=3D=0D=0A\t\xE9=7F")},
      {"utf-8 in qp", {0xE9, 0x4E00}, 7, 4, 0, B("\xC3\xA9\xE4\xB8=80")},
      {"versit", {'a', ';', 'b', '\\', 'c'}, 8, 16, 0, B("a\\;b\\\\c")},
      {"versit on utf-8", {';', 0xE9}, 4, 18, 0, {'\\', ';', 0xC3, 0xA9}},
      {"versit on qp", {';', '='}, 8, 20, 0, B("\\;=3D")},
      {"all three", {'\\', 0x4E00}, 7, 20, 0, B("\\\\\xE4\xB8=80")},
      {"bad set", {'a'}, 5, 0, 11, {}},
      {"bad encoding", {'a'}, 8, 1, 8, {}},
      {"empty", {}, 8, 0, 14, {}},
  };
  for (const Row& r : rows) {
    const FromUcs2 got = Encode(r.in, r.set, r.enc);
    EXPECT_EQ(got.result, r.result) << r.what;
    // Results from 7 up are refusals, for which the status alone is compared.
    if (r.result < 7) {
      EXPECT_EQ(got.bytes, r.out) << r.what;
    }
  }
  // A refused set or encoding leaves the output length alone.
  const Bytes src = WithLen({'a'});
  u8 out[4];
  u16 n = 0xDEAD;
  EXPECT_EQ(strC7_CnvFromUcs2WithLen(src.data(), 5, 0, 4, out, &n), 11);
  EXPECT_EQ(n, 0xDEAD);
}

TEST(StrEncode, QuotedPrintableLines) {
  // A line holds 75 characters and the "=" of the soft break, 76 in all, so the last of 76 letters
  // starts a new line.
  FromUcs2 got = Encode(Chars(76, 'a'), 8, 4);
  EXPECT_EQ(got.result, 0);
  EXPECT_EQ(got.bytes, B(std::string(75, 'a') + "=\r\na"));
  // An escape that would pass column 75 moves to the next line whole.
  Chars text(74, 'a');
  text.push_back('=');
  got = Encode(text, 8, 4);
  EXPECT_EQ(got.bytes, B(std::string(74, 'a') + "=\r\n=3D"));
  // Decoding gives the text back.
  const ToUcs2 back = Decode(got.bytes, 8, 4);
  EXPECT_EQ(back.chars, text);
  // UTF-8 bytes of one character may be split by a soft break; they still
  // decode as one character.
  text.assign(74, 'a');
  // U+4E00 is E4 B8 80. E4 goes out raw in column 75, the break follows, and B8 with the escaped
  // 80 starts the next line.
  text.push_back(0x4E00);
  got = Encode(text, 4, 6);
  EXPECT_EQ(got.bytes, B(std::string(74, 'a') + "\xE4=\r\n\xB8=80"));
  EXPECT_EQ(Decode(got.bytes, 4, 6).chars, text);
}

TEST(StrEncode, OutputFullKeepsWholeCharacters) {
  // The text needs 1 + 3 bytes. With room for 3 the second character is left out instead of being
  // cut in the middle.
  FromUcs2 got = Encode({'a', 0x4E2D}, 7, 0, 3);
  EXPECT_EQ(got.result, 4);
  EXPECT_EQ(got.bytes, (Bytes{'a'}));
  // An exact fit is a success, so result 4 must not be given merely because the room is used up.
  got = Encode({'a', 'b'}, 8, 0, 2);
  EXPECT_EQ(got.result, 0);
  got = Encode({'a', 'b'}, 8, 0, 0);
  EXPECT_EQ(got.result, 4);
  EXPECT_TRUE(got.bytes.empty());
}

TEST(StrGsmExt, AsciiAndGsmExt) {
  struct Row {
    Bytes in;
    u8 result;
    Bytes out;
  };
  // A byte above 7F is not ASCII and gives result 9 with length 0, which also drops the good 'a'
  // before it. A character with no GsmExt code, such as TAB, only turns into "?".
  const Row toGsm[] = {
      {{0x61, 0x40, 0x5B, 0x78}, 0, {0x61, 0x80, 0x90, 0x78}},
      {B("$^]\\_{|}~"), 0, {0x02, 0x91, 0x92, 0x93, 0x11, 0xA2, 0xA3, 0xB2, 0xEF}},
      {{'a', '\t', 0x0A, 0x0D, 0}, 2, {'a', '?', 0x0A, 0x0D, 0}},
      {{0x01, 0x7F}, 3, {'?', '?'}},
      {{'a', 0x80}, 9, {}},
  };
  for (const Row& r : toGsm) {
    u8 out[16];
    u16 n = 0xDEAD;
    EXPECT_EQ(strC1_CnvFromAsciiToGsmExt(r.in.data(), static_cast<u16>(r.in.size()), out, &n, 16), r.result);
    EXPECT_EQ(Bytes(out, out + n), r.out);
  }
  // Both 0x11 and 0x5F read as an underscore, so this direction cannot be undone byte for byte.
  // Codes such as 0x24 or 0x5B, which are other characters in GsmExt, give "?".
  const Row toAscii[] = {
      {{0x61, 0x80, 0x90, 0x78}, 0, {0x61, 0x40, 0x5B, 0x78}},
      {{0x02, 0x91, 0x92, 0x93, 0x11, 0xA2, 0xA3, 0xB2, 0xEF}, 0, B("$^]\\_{|}~")},
      {{'a', 0x24, 0x5B, 0x60, 0x7B, 0x81, 0x5F}, 2, {'a', '?', '?', '?', '?', '?', '_'}},
      {{0x01, 0x12}, 3, {'?', '?'}},
  };
  for (const Row& r : toAscii) {
    u8 out[16];
    u16 n = 0xDEAD;
    EXPECT_EQ(strC2_CnvFromGsmExtToAscii(r.in.data(), static_cast<u16>(r.in.size()), out, &n, 16), r.result);
    EXPECT_EQ(Bytes(out, out + n), r.out);
  }
  // Every value changed into GsmExt and accepted comes back unchanged, but
  // the grave accent, whose code is another character in GsmExt.
  for (u16 c = 0; c < 128; ++c) {
    if (c == 0x60) continue;
    // The character functions work on one UCS-2 character, high byte first, so the ASCII value
    // sits in the second byte. For '$' the path is 00 24, then 00 02, then 00 24 again.
    u8 in[2] = {0, static_cast<u8>(c)}, mid[2], back[2];
    if (strA6_CnvCharAsciiToGsmExt(in, mid) != STR_OK) continue;
    ASSERT_EQ(strA7_CnvCharGsmExtToAscii(mid, back), STR_OK) << c;
    EXPECT_EQ(back[1], c);
  }
  // A character with a non-zero high byte has no place in either 8-bit set, and both functions
  // must say so with result 9 instead of using the low byte alone.
  const u8 wide[2] = {0x01, 0x00};
  u8 out[2];
  EXPECT_EQ(strA7_CnvCharGsmExtToAscii(wide, out), 9);
  EXPECT_EQ(strA9_CnvCharIso88591ToUcs2(wide, out), 9);
}

TEST(StrOther, BestSetAndEncoding) {
  struct Row {
    Chars text;
    u8 set, enc;
  };
  // Set 8 is chosen while every character fits in a byte, otherwise 7. Encoding 4 is added as soon
  // as one output byte needs an escape: A1 passes as it is, A0 does not.
  const Row rows[] = {
      {{'a', 'b', 'c'}, 8, 0},   {{'a', '=', 'b'}, 8, 4}, {{0xE9, 0xA1}, 8, 0}, {{'a', 0x0A}, 8, 4},
      {{0xA0}, 8, 4},            {{0x4E00}, 7, 4},         // E4 B8 80: a byte to escape
      {{0x4E2D}, 7, 0},                                     // E4 B8 AD: none
      {{}, 8, 0},
  };
  for (const Row& r : rows) {
    // The preset 0xEE makes a result that was never written show up as a mismatch.
    u8 set = 0xEE, enc = 0xEE;
    EXPECT_EQ(str57_SearchOptimumCharsetEncoding(WithLen(r.text).data(), &set, &enc), 0);
    EXPECT_EQ(set, r.set) << std::hex << (r.text.empty() ? 0 : r.text[0]);
    EXPECT_EQ(enc, r.enc) << std::hex << (r.text.empty() ? 0 : r.text[0]);
  }
  u8 set = 0xEE;
  EXPECT_EQ(str57_SearchOptimumCharsetEncoding(WithLen({'a'}).data(), &set, nullptr), 1);
  // With one pointer null the call must fail before it writes through the other.
  EXPECT_EQ(set, 0xEE);
}

TEST(StrOther, LargeGlyphsAndLengthPrefix) {
  const Chars latin = {'a', 0xE9};
  const Chars thai = {'a', 0x0E01};
  const Chars han = {0x9FAF};
  const Chars kana = {0x3041};
  // The length is in bytes, so 4 covers both characters of the text.
  EXPECT_EQ(str08_Ucs2StringNeedZoom(latin.data(), 4), 0);
  EXPECT_EQ(str08_Ucs2StringNeedZoom(thai.data(), 4), 1);
  EXPECT_EQ(str08_Ucs2StringNeedZoom(thai.data(), 3), 0);  // the odd byte is ignored
  EXPECT_EQ(str08_Ucs2StringNeedZoom(han.data(), 2), 1);
  EXPECT_EQ(str08_Ucs2StringNeedZoom(kana.data(), 2), 0);
  // Empty and null texts have their own answer, 2, which a caller must not take for a plain yes.
  EXPECT_EQ(str08_Ucs2StringNeedZoom(latin.data(), 0), 2);
  EXPECT_EQ(str08_Ucs2StringNeedZoom(nullptr, 4), 2);
  u8 s[4] = {0xEE, 0xEE, 0, 0};
  // The byte length is halved into a count of characters: 7 gives 3, and reading the prefix back
  // gives 6 bytes, not 7.
  str07_AddLenToUcs2WithLen(s, 7);
  EXPECT_EQ(Bytes(s, s + 2), (Bytes{0, 3}));
  EXPECT_EQ(str06_ExtractLenFromUcs2WithLen(s), 6);
  EXPECT_EQ(str06_ExtractLenFromUcs2WithLen(nullptr), 0);
  EXPECT_EQ(str80_CvtCharLenToUtf8(Bytes{0x07, 0xFF}.data()), 2);
  // These functions count the encoded bytes taken up by one character. An "=" without two hex
  // digits counts alone, a soft break counts as 3, and U+4E2D as three escapes counts as 9.
  EXPECT_EQ(str62_EncCharLenFromQuoPrint(reinterpret_cast<const u8*>("=4")), 1);
  EXPECT_EQ(str62_EncCharLenFromQuoPrint(reinterpret_cast<const u8*>("=\r\n")), 3);
  EXPECT_EQ(str62_EncCharLenFromQuoPrint(reinterpret_cast<const u8*>("=\rx")), 2);
  EXPECT_EQ(str63_EncCharLenFromUtf8QuoPrint(reinterpret_cast<const u8*>("=E4=B8=AD")), 9);
  EXPECT_EQ(str63_EncCharLenFromUtf8QuoPrint(reinterpret_cast<const u8*>("=C3")), 3);
}

class StrPosix : public RtkTest {
 protected:
  // Both converters return memory from the string allocator, so the pools must run before a test
  // calls them.
  void SetUp() override {
    RtkTest::SetUp();
    ASSERT_EQ(Rtk50_0StartPools(), 10);
  }
  static std::string ToPosix(const Chars& name) {
    Chars w = {static_cast<u16>(name.size())};
    w.insert(w.end(), name.begin(), name.end());
    u8* p = nullptr;
    // A refused name leaves a null pointer and nothing to release. An empty name is not refused:
    // it gives an allocated empty string.
    if (strCF_CnvUcs2ToPosix(w.data(), &p) != 1) return "<none>";
    std::string s(reinterpret_cast<char*>(p));
    // The text is copied first because the block is given back here.
    RtkReleaseMemory(p);
    return s;
  }
  static bool FromPosix(const std::string& s, Chars* name) {
    u16* p = nullptr;
    if (strD0_CnvPosixToUcs2(reinterpret_cast<const u8*>(s.c_str()), &p) != 1) return false;
    // p[0] holds the count and the characters follow it. On a refusal the caller's name keeps its
    // old content.
    name->assign(p + 1, p + 1 + p[0]);
    RtkReleaseMemory(p);
    return true;
  }
};

TEST_F(StrPosix, OneCharacterAndRoundTrips) {
  // U+0041: the values 0, 4 and 1, symbols 0, 4 and 1 of the alphabet.
  EXPECT_EQ(ToPosix({0x0041}), "-30");
  EXPECT_EQ(ConvertPosIXToValue('-'), 0);
  EXPECT_EQ(ConvertPosIXToValue('3'), 4);
  EXPECT_EQ(ConvertPosIXToValue('0'), 1);
  EXPECT_EQ(ConvertPosIXToValue('z'), 63);
  // 64 is one past the largest symbol value and means the character is not in the alphabet.
  EXPECT_EQ(ConvertPosIXToValue('.'), 64);
  Chars back;
  ASSERT_TRUE(FromPosix("-30", &back));
  EXPECT_EQ(back, (Chars{0x0041}));
  // 48 one bits split into eight groups of 63, the last symbol of the alphabet.
  EXPECT_EQ(ToPosix({0xFFFF, 0xFFFF, 0xFFFF}), "zzzzzzzz");
  EXPECT_EQ(ToPosix({}), "");
  // The fixed seed gives the same names on every run, and lengths 0 to 12 take each remainder by 3
  // several times.
  std::mt19937 rng(7);
  for (int len = 0; len <= 12; ++len) {
    Chars name;
    for (int i = 0; i < len; ++i) name.push_back(static_cast<u16>(rng()));
    const std::string p = ToPosix(name);
    EXPECT_EQ(p.size(), 8 * (len / 3) + (len % 3 == 1 ? 3 : len % 3 == 2 ? 6 : 0));
    for (char c : p) EXPECT_NE(ConvertPosIXToValue(static_cast<u8>(c)), 64);
    ASSERT_TRUE(FromPosix(p, &back)) << p;
    EXPECT_EQ(back, name);
  }
}

TEST_F(StrPosix, NamesWithoutThePortableForm) {
  Chars back;
  EXPECT_FALSE(FromPosix("-3012", &back));      // 5 symbols
  EXPECT_FALSE(FromPosix("-3.", &back));        // not of the alphabet
  EXPECT_FALSE(FromPosix("-3F", &back));        // last symbol past its 4 bits
  EXPECT_FALSE(FromPosix("-----3", &back));     // last symbol past its 2 bits
  // 256 is a multiple of 8 and all its symbols are valid, so the length limit alone refuses it.
  EXPECT_FALSE(FromPosix(std::string(256, '-'), &back));
  // 248 symbols are 31 groups of 3 characters and the last three symbols are one more: 93 + 1 =
  // 94.
  EXPECT_TRUE(FromPosix(std::string(248, '-') + "---", &back));
  EXPECT_EQ(back.size(), 94u);
  // 96 characters would need 256 symbols, past the limit of 254, while 95 need 31 * 8 + 6 = 254
  // and just fit.
  EXPECT_EQ(ToPosix(Chars(96, 'a')), "<none>");
  EXPECT_EQ(ToPosix(Chars(95, 'a')).size(), 254u);
}

}  // namespace
