// Tables, GSM alphabet, packing, UTF-8, counting, BCD and masking.
#include <gtest/gtest.h>

#include <cstring>

#include "unitest.h"

namespace {

using unitest::Bytes;
using unitest::Chars;
using unitest::U;
using unitest::Z;

// Checks the text codecs with fixed inputs and expected results, going from the GSM tables up to
// conversion, packing, UTF-8, room counting, BCD digits and the masking of dialled strings. Many
// tests hold rows of input and result and run one loop over them. U and Z build the 0-terminated
// inputs. Output buffers are often filled with 0xEE first, so that a terminator shows up and a
// byte written too far is noticed. The tests share no state and can run in any order.
TEST(UniTables, GsmAndExtensionTables) {
  EXPECT_EQ(ui_GsmToUnicodeTab[0x1B], 0x0020);
  EXPECT_EQ(ui_GsmToUnicodeTab[0x00], 0x0040);
  EXPECT_EQ(ui_GsmToUnicodeTab[0x09], 0x00C7);
  EXPECT_EQ(ui_GsmToUnicodeTab[0x7F], 0x00E0);
  const std::pair<u8, u16> ext[] = {{0x0A, 0x000A}, {0x1B, 0x0020}, {0x14, '^'}, {0x28, '{'},
                                    {0x29, '}'},    {0x2F, '\\'},   {0x3C, '['}, {0x3D, '~'},
                                    {0x3E, ']'},    {0x40, 0x007C}, {0x65, 0x20AC}};
  // Counting the nonzero entries as well as checking the eleven rows shows that no other code has
  // an extension character.
  int filled = 0;
  for (u16 c = 0; c < 128; ++c) filled += ui_EXT_GsmToUnicodeTab[c] != 0;
  EXPECT_EQ(filled, 11);
  for (auto [code, u] : ext) EXPECT_EQ(ui_EXT_GsmToUnicodeTab[code], u) << int(code);
}

TEST(UniTables, UnicodeToGsmIsTheInverseWithItsRules) {
  // The high bit marks a character that needs the escape: '[' gives 0xBC, which is 0x80 | 0x3C.
  // 0x8A stands for no GSM form, as for 0x60, while control characters such as 0x09 become the
  // space 0x20.
  const std::pair<u16, u8> rows[] = {
      {'[', 0xBC},    {'\\', 0xAF},   {']', 0xBE},    {'^', 0x94},    {'{', 0xA8},    {0x7C, 0xC0},
      {'}', 0xA9},    {'~', 0xBD},    {'@', 0x00},    {'$', 0x02},    {'_', 0x11},    {0xF8, 0x0C},
      {0x0A, 0x0A},   {0x0D, 0x0D},   {0x00, 0x20},   {0x09, 0x20},   {0x0C, 0x20},   {0x1B, 0x20},
      {0x80, 0x20},   {0xA0, 0x20},   {0x60, 0x8A},   {0x7F, 0x8A},   {0xE7, 0x8A},   {0xC0, 0x8A},
      {' ', 0x20},    {0xA4, 0x24},   {0xE0, 0x7F},   {0xC7, 0x09},
  };
  for (auto [u, g] : rows) EXPECT_EQ(ui_UnicodeToGsmTab[u], g) << std::hex << u;
  // Every one-septet code but the escape decodes back to itself.
  for (u8 g = 0; g < 0x80; ++g) {
    const u16 u = ui_GsmToUnicodeTab[g];
    // The escape 0x1B decodes to a space, and a space maps back to 0x20, so the round trip cannot
    // hold for it.
    if (g == 0x1B || g == 0x0A || g == 0x0D) continue;
    EXPECT_EQ(UI_IsGsmChar(u), g == 0 ? 0 : g) << int(g);
  }
}

TEST(UniGsm, CharacterTests) {
  const std::pair<u16, u16> greek[] = {{0x0393, 0x13}, {0x0394, 0x10}, {0x0398, 0x19}, {0x039B, 0x14},
                                       {0x039E, 0x1A}, {0x03A0, 0x16}, {0x03A3, 0x18}, {0x03A6, 0x12},
                                       {0x03A8, 0x17}, {0x03A9, 0x15}};
  for (auto [u, g] : greek) EXPECT_EQ(UI_IsGsmChar(u), g) << std::hex << u;
  // The three tests differ on escaped characters and on '@'. gsm and sept refuse '[' with 0xFFFF,
  // quorv gives 0x80 | code. '@' has code 0, so quorv and sept return 0x80 for it and keep 0 for
  // U+0000; gsm returns 0 for both.
  struct Row {
    u16 c, gsm, quorv, sept;
  };
  const Row rows[] = {
      {'[', 0xFFFF, 0xBC, 0xFFFF}, {0x20AC, 0xFFFF, 0xE5, 0xFFFF}, {'@', 0, 0x80, 0x80},
      {'A', 'A', 'A', 'A'},        {0x4E2D, 0xFFFF, 0xFFFF, 0xFFFF}, {0x60, 0xFFFF, 0xFFFF, 0xFFFF},
      {0, 0, 0, 0},                {0x0391, 0xFFFF, 0xFFFF, 0xFFFF},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(UI_IsGsmChar(r.c), r.gsm) << std::hex << r.c;
    EXPECT_EQ(UI_IsGsmChar_Quorv(r.c), r.quorv) << std::hex << r.c;
    EXPECT_EQ(UI_IsGsm7BitChar_Quorv(r.c), r.sept) << std::hex << r.c;
  }
  // With a length of 0 the string is read up to its terminator. One character without a form makes
  // the whole result 0xFFFF, even when a good one follows it.
  EXPECT_EQ(UI_IsGsmString(U("ab[").data(), 0), 0xBC);
  EXPECT_EQ(UI_IsGsmString(Z({'a', 0x4E2D, 'b'}).data(), 0), 0xFFFF);
  EXPECT_EQ(UI_IsGsmString(U("").data(), 0), 0);
}

TEST(UniGsm, UnicodeToUnpackedGsm) {
  u8 out[8];
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(UI_UnicodeToGsm(out, U("Hello").data(), 8, 0), 5);
  // The terminator of unpacked GSM text is 0xFF, because 0x00 is the code of '@'. The 0xEE behind
  // it shows that nothing more was written.
  EXPECT_EQ(Bytes(out, out + 7), (Bytes{'H', 'e', 'l', 'l', 'o', 0xFF, 0xEE}));
  // Full output: no terminator.
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(UI_UnicodeToGsm(out, Z({0x03A9, '1', '@'}).data(), 3, 0), 3);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x15, 0x31, 0x00, 0xEE}));
  // '[' needs the escape, which this conversion does not produce, so the whole call fails instead
  // of dropping the character.
  EXPECT_EQ(UI_UnicodeToGsm(out, U("a[b").data(), 8, 0), 0xFFFF);
  EXPECT_EQ(UI_UnicodeToGsm(out, nullptr, 8, 0), 0);
  EXPECT_EQ(out[0], 0xFF);
  // Quorv: extension codes as 0x80 | code, "?" for no form, 0 after.
  std::memset(out, 0xEE, sizeof out);
  // This form ends in 0, so '@' with its code 0 has to be written as 0x80. The euro sign,
  // extension code 0x65, becomes 0xE5.
  EXPECT_EQ(UI_UnicodeToGsm_Quorv(out, Z({'a', '[', 0x4E2D, '@', 0x20AC}).data(), 8, 0), 5);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{'a', 0xBC, '?', 0x80, 0xE5, 0}));
  std::memset(out, 0xEE, sizeof out);
  const u8 ascii[] = {'a', '[', 0xE7, '$', 0};
  EXPECT_EQ(UI_AsciiToGsm(out, ascii, 8, 0), 4);
  // Both the escaped '[' and 0xE7, which has no GSM form, turn into '.', so the output keeps one
  // byte per input byte.
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{'a', '.', '.', 0x02, 0xFF}));
}

// Above 255 characters the conversions and counters report 0xFFFF instead of a wrapped count; 300
// would leave 44 in eight bits.
TEST(UniGsm, EightBitCountersStopAt255) {
  Chars longText(300, 'a');
  longText.push_back(0);
  std::vector<u8> out(301, 0xEE);
  EXPECT_EQ(UI_UnicodeToGsm(out.data(), longText.data(), 300, 0), 0xFFFF);
  EXPECT_EQ(UI_UnicodeToGsm_Quorv(out.data(), longText.data(), 300, 0), 0xFFFF);
  std::vector<u8> ascii(300, 'a');
  ascii.push_back(0);
  EXPECT_EQ(UI_AsciiToGsm(out.data(), ascii.data(), 300, 0), 0xFFFF);
  EXPECT_EQ(UI_UnicodeToGsm(out.data(), longText.data(), 255, 0), 255);
  u16 n = 0;
  // 256 is the first length refused and 255 the last one accepted. The return value is only a
  // status; the count comes back through the pointer.
  EXPECT_EQ(UI_GetNbUseByte(longText.data(), 256, &n), 0xFFFF);
  EXPECT_EQ(UI_GetNbUseByteForGSMAlphabet(longText.data(), 256, &n), 0xFFFF);
  EXPECT_EQ(UI_GetNbUseByte(longText.data(), 255, &n), 0);
  EXPECT_EQ(n, 255);
  u8 bcd[200];
  // The BCD conversion answers this long text with 0, not with 0xFFFF like the functions above.
  EXPECT_EQ(UI_AsciiToBcd(ascii.data(), bcd), 0);
}

TEST(UniGsm, UnpackedGsmToUnicode) {
  // An outlength of 0 sets no limit; the 2 in the last row cuts the text after 'b'. The input goes
  // by its length, so the 0x00 in the first row is an '@' and not an end.
  struct Row {
    Bytes in;
    u16 outlength;
    Chars expected;
  };
  const Row rows[] = {
      {{'H', 'i', 0x1B, 0x65, 0x00}, 0, {'H', 'i', 0x20AC, '@'}},
      {{'a', 0x1B}, 0, {'a'}},                     // escape as the last byte
      {{'a', 0x1B, 0x41}, 0, {'a', 'A'}},          // unknown extension: the default character
      {{'a', 0xFF, 'b'}, 0, {'a'}},                // padding ends it
      {{'a', 0x1B, 0x0A, 0x1B, 0x1B}, 0, {'a', 0x0A, 0x20}},
      {{'a', 'b', 'c'}, 2, {'a', 'b'}},
  };
  for (const Row& r : rows) {
    // A GSM byte gives at most one character, so the input size plus one place for the terminator
    // is enough.
    Chars out(r.in.size() + 1, 0xEEEE);
    const u16 n = UI_GsmToUnicode(out.data(), r.in.data(), r.outlength, static_cast<u16>(r.in.size()));
    EXPECT_EQ(Chars(out.begin(), out.begin() + n), r.expected);
    EXPECT_EQ(out[n], 0);
  }
  u8 text[8];
  const u8 in[] = {0x15, 'x', 0x1B, 0x65};
  // Four codes give three characters: 0x15 has no ASCII character and becomes a space, and the
  // escape with its code 0x65 becomes a single space.
  EXPECT_EQ(UI_GsmToAscii(text, in, 0, 4), 3);
  EXPECT_EQ(Bytes(text, text + 4), (Bytes{' ', 'x', ' ', 0}));
}

TEST(UniPacked, PackAndUnpack) {
  u8 packed[16];
  std::memset(packed, 0xEE, sizeof packed);
  EXPECT_EQ(UI_UnicodeToPackedGsm(packed, U("hello").data(), 16, 0, 0), 5);
  // Septets are packed from the low bit up: 'h' is 0x68 and the lowest bit of 'e' (0x65) fills bit
  // 7, which gives 0xE8.
  EXPECT_EQ(Bytes(packed, packed + 5), (Bytes{0xE8, 0x32, 0x9B, 0xFD, 0x06}));
  // A last argument of 1 makes the result count septets: ten of them are 70 bits and fill nine
  // octets, yet the result is 10.
  EXPECT_EQ(UI_UnicodeToPackedGsm(packed, U("hellohello").data(), 16, 0, 1), 10);
  EXPECT_EQ(Bytes(packed, packed + 9), (Bytes{0xE8, 0x32, 0x9B, 0xFD, 0x46, 0x97, 0xD9, 0xEC, 0x37}));
  ucs2 back[16];
  EXPECT_EQ(UI_PackedGsmToUnicode(back, packed, 15, 5, 1), 5);
  EXPECT_EQ(Chars(back, back + 6), U("hello"));
  // With 0 the input length is in octets: nine octets are 72 bits, which hold ten septets and two
  // spare bits.
  EXPECT_EQ(UI_PackedGsmToUnicode(back, packed, 15, 9, 0), 10);
  EXPECT_EQ(Chars(back, back + 11), U("hellohello"));
  // Octet limit: whole septets only.
  EXPECT_EQ(UI_UnicodeToPackedGsm(packed, U("hello").data(), 3, 0, 1), 3);
  EXPECT_EQ(UI_UnicodeToPackedGsm(packed, U("h[").data(), 16, 0, 0), 0xFFFF);
  u8 ascii[16];
  EXPECT_EQ(UI_AsciiToPackedGsm(packed, reinterpret_cast<const u8*>("hello"), 16, 0, 0), 5);
  EXPECT_EQ(UI_PackedGsmToAscii(ascii, packed, 15, 5, 1), 5);
  EXPECT_STREQ(reinterpret_cast<char*>(ascii), "hello");
  EXPECT_EQ(UI_AsciiToPackedGsm(packed, reinterpret_cast<const u8*>(""), 16, 0, 0), 0);
  // Empty text packs to 0 octets but still leaves the 0xFF end mark in the output.
  EXPECT_EQ(packed[0], 0xFF);
}

TEST(UniPacked, EscapesAndPaddingOnUnpack) {
  const u8 septets[] = {'a', 0x1B, 0x65, 'b'};
  u8 packed[8];
  EXPECT_EQ(UI_GsmToPackedGsm(packed, septets, 8, 4, 1), 4);
  ucs2 back[8];
  // The escape and 0x65 join into one euro sign, so four septets give three characters.
  // UI_PackedGsmToGsm below keeps the two codes apart and returns 4.
  EXPECT_EQ(UI_PackedGsmToUnicode(back, packed, 7, 4, 1), 3);
  EXPECT_EQ(Chars(back, back + 4), (Chars{'a', 0x20AC, 'b', 0}));
  u8 raw[8];
  EXPECT_EQ(UI_PackedGsmToGsm(raw, packed, 7, 4, 1), 4);
  EXPECT_EQ(Bytes(raw, raw + 5), (Bytes{'a', 0x1B, 0x65, 'b', 0xFF}));
  // An octet 0xFF stops: the result counts the units consumed.
  const u8 padded[] = {0xE8, 0x32, 0xFF, 0xFF};
  // The octets 0xE8 0x32 hold 'h', 'e' and two bits of a third septet whose other bits would come
  // from the 0xFF, so only two characters result.
  EXPECT_EQ(UI_PackedGsmToUnicode(back, padded, 7, 4, 0), 2);
  EXPECT_EQ(UI_PackedGsmToUnicode(back, padded, 7, 4, 1), 2);
  EXPECT_EQ(Chars(back, back + 3), (Chars{'h', 'e', 0}));
  // Output limit.
  EXPECT_EQ(UI_PackedGsmToUnicode(back, packed, 1, 4, 1), 1);
  EXPECT_EQ(back[1], 0);
}

TEST(UniUtf8, Encode) {
  struct Row {
    Chars in;
    Bytes utf8;
  };
  // The second and third rows of edges are the last two-byte value 0x07FF, the first three-byte
  // value 0x0800 and the largest value 0xFFFF. A 0 inside the text ends it.
  const Row rows[] = {
      {{'A'}, {'A'}},
      {{0x00E9}, {0xC3, 0xA9}},
      {{0x07FF, 0x0800}, {0xDF, 0xBF, 0xE0, 0xA0, 0x80}},
      {{0x4E2D, 0xFFFF}, {0xE4, 0xB8, 0xAD, 0xEF, 0xBF, 0xBF}},
      {{'a', 0, 'b'}, {'a'}},
  };
  for (const Row& r : rows) {
    u8 out[16];
    const u16 n = UCS2toUTF8(r.in.data(), static_cast<u16>(r.in.size()), out);
    EXPECT_EQ(Bytes(out, out + n), r.utf8);
    // A null target only measures, and must give the same size as the real conversion.
    EXPECT_EQ(UCS2toUTF8(r.in.data(), static_cast<u16>(r.in.size()), nullptr), n);
  }
  const Chars two = {'a', 0x4E2D};
  u8 out[4];
  // 'a' takes one byte and 0x4E2D three, so a limit of 3 leaves out the second character whole
  // instead of cutting it.
  EXPECT_EQ(UCS2toUTF8byLen(two.data(), 2, out, 3), 1);
  EXPECT_EQ(UCS2toUTF8byLen(two.data(), 2, out, 4), 4);
}

TEST(UniUtf8, Decode) {
  // On a broken sequence strict gives one '?' for the lead and its good trail bytes. byLen passes
  // the lead byte through and goes on at the next byte, so 0xE4 0xB8 'x' yields three characters.
  struct Row {
    Bytes in;
    Chars strict, byLen;
  };
  const Row rows[] = {
      {{'a', 0xC3, 0xA9, 0xE4, 0xB8, 0xAD}, {'a', 0xE9, 0x4E2D}, {'a', 0xE9, 0x4E2D}},
      {{0xC3, 'x'}, {'?', 'x'}, {0xC3, 'x'}},               // broken 2-byte: resumes at x
      {{0xE4, 0xB8, 'x'}, {'?', 'x'}, {0xE4, 0xB8, 'x'}},    // broken 3-byte
      {{0xE4, 0xB8}, {'?'}, {0xE4, 0xB8}},                   // cut by the end
      {{0xF0, 0x9F, 0x98, 0x80, 'a'}, {'?', 'a'}, {'?', 'a'}},  // no 16-bit form
      {{0xF8, 'a', 0xFF}, {'?', 'a', '?'}, {'?', 'a', '?'}},
      {{0x85, 'a'}, {0x85, 'a'}, {0x85, 'a'}},               // a stray trail byte
  };
  for (const Row& r : rows) {
    Chars out(r.in.size() + 1, 0xEEEE);
    u16 n = UTF8toUCS2(r.in.data(), static_cast<u16>(r.in.size()), out.data());
    EXPECT_EQ(Chars(out.begin(), out.begin() + n), r.strict);
    EXPECT_EQ(out[n], 0);
    n = UTF8toUCS2byLen(r.in.data(), static_cast<u16>(r.in.size()), out.data(), static_cast<u16>(r.in.size()));
    EXPECT_EQ(Chars(out.begin(), out.begin() + n), r.byLen);
  }
  ucs2 out[4];
  const u8 three[] = {'a', 'b', 'c'};
  EXPECT_EQ(UTF8toUCS2byLen(three, 3, out, 2), 2);
  EXPECT_EQ(out[2], 0);
}

TEST(UniUtf8, SingleCharacterAndWalking) {
  ucs2 c = 0;
  const u8 s[] = {0xE4, 0xB8, 0xAD, 0xC3, 0x00};
  EXPECT_EQ(UTF8toUCS2_char(&c, s), 3);
  EXPECT_EQ(c, 0x4E2D);
  EXPECT_EQ(UTF8toUCS2_char(&c, s + 3), 1);  // cut by the terminator
  EXPECT_EQ(c, 0xC3);
  EXPECT_EQ(UTF8toUCS2_char(&c, nullptr), 0);
  u8 len = 9;
  EXPECT_EQ(FindNextUTF8(s, &len), s + 3);
  EXPECT_EQ(len, 3);
  // On a broken sequence, a stray trail byte or the terminator the pointer stays put and the
  // length is 0. A caller that walks a text must stop on 0 or it would loop forever.
  EXPECT_EQ(FindNextUTF8(s + 3, &len), s + 3);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(FindNextUTF8(s + 4, &len), s + 4);
  EXPECT_EQ(len, 0);
  const u8 trail[] = {0x80, 'a', 0};
  EXPECT_EQ(FindNextUTF8(trail, &len), trail);
  EXPECT_EQ(len, 0);
  const u8 text[] = {'a', 0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 'b', 0, 'c'};
  // The 0 ends the count before 'c', although the length covers it.
  EXPECT_EQ(GetNbUTF8Char(text, 9), 4);
  EXPECT_EQ(GetNbUTF8Char(text, 3), 2);
  // Three characters take 1 + 2 + 3 = 6 bytes. Asking for nine stops at the terminator after 7.
  EXPECT_EQ(GetNbUTF8Byte(text, 3), 6);
  EXPECT_EQ(GetNbUTF8Byte(text, 9), 7);
}

TEST(UniUtf8, EightBitCopies) {
  u8 narrow[8];
  std::memset(narrow, 0xEE, sizeof narrow);
  strncpy_ua(narrow, Z({'a', 0x4E2D, 'b'}).data(), 8);
  // Only the low byte survives, so 0x4E2D becomes 0x2D. Unlike the C library's strncpy, the rest
  // of the target is not filled with zeros.
  EXPECT_EQ(Bytes(narrow, narrow + 5), (Bytes{'a', 0x2D, 'b', 0, 0xEE}));
  ucs2 wide[4];
  const u8 src[] = {'x', 0xE9, 0};
  strncpy_au(wide, src, 4);
  EXPECT_EQ(Chars(wide, wide + 3), (Chars{'x', 0xE9, 0}));
  char t9[4] = {9, 9, 9, 9};
  ConvUcs2AscT9(Z({'a', 0x4E2D, 0xFFFF, 'b'}).data(), t9, 4);
  // 0xFFFF ends the copy just as 0 does, and no terminator is written: the last two bytes keep
  // their 9.
  EXPECT_EQ(Bytes(t9, t9 + 4), (Bytes{'a', 0x2D, 9, 9}));
}

TEST(UniCount, RemainingCharacters) {
  struct Row {
    Chars text;
    u16 maxByte;
    u8 mode;
    s16 plain, quorv;
  };
  // Worked values: 140 octets hold 160 septets, less 10 is 150; in 16-bit form they hold 70, less
  // 3 is 67. In mode 0 a character costs two bytes, so six in 5 bytes give (5 - 12) / 2 = -3,
  // rounded towards zero.
  const Row rows[] = {
      {Chars(10, 'a'), 140, UI_REMAIN_SMS, 150, 150},
      {Chars(3, 0x4E2D), 140, UI_REMAIN_SMS, 67, 67},
      {{'a', 'b', 'c'}, 20, UI_REMAIN_ALPHAID, 17, 17},
      {{0x0410, 0x04A0}, 21, UI_REMAIN_ALPHAID, 8, 7},     // 0x80 form
      {{0x0410, 0x04A0}, 2, UI_REMAIN_ALPHAID, -1, -2},    // negative, truncated
      {{0x0410, 0x0411}, 20, UI_REMAIN_ALPHAID, 15, 15},   // 0x81 form
      {{0x9648}, 20, UI_REMAIN_ALPHAID, 15, 15},           // 0x82 form
      {{'a', '[', 'b'}, 10, UI_REMAIN_GSM, 6, 0},          // escaped counts 2; Quorv: no form
      {{'a', 0x4E2D}, 10, UI_REMAIN_GSM, 8, 0},
      {{'a', 'b', 'c'}, 10, 0, 2, 2},
      {{'a', 'b', 'c', 'd', 'e', 'f'}, 5, 0, -3, -3},
  };
  for (const Row& r : rows) {
    const Chars z = Z(r.text);
    const u16 n = static_cast<u16>(r.text.size());
    EXPECT_EQ(UI_GetRemainChar(z.data(), n, r.maxByte, r.mode), r.plain) << int(r.mode) << " " << r.maxByte;
    EXPECT_EQ(UI_GetRemainCharQuorv(z.data(), n, r.maxByte, r.mode), r.quorv) << int(r.mode) << " " << r.maxByte;
  }
  u16 septets = 0;
  EXPECT_EQ(UI_GetNbUseByte(U("ab").data(), 2, &septets), 0);
  EXPECT_EQ(septets, 2);
  EXPECT_EQ(UI_GetNbUseByte(U("a~").data(), 2, &septets), 0xFFFF);
  // '~' needs the escape: the plain count above refuses it, this one counts it as two septets, 1 +
  // 2 = 3.
  EXPECT_EQ(UI_GetNbUseByteForGSMAlphabet(U("a~").data(), 2, &septets), 0);
  EXPECT_EQ(septets, 3);
}

TEST(UniBcd, DigitsSignsAndAddresses) {
  u8 bcd[8];
  std::memset(bcd, 0xEE, sizeof bcd);
  EXPECT_EQ(UI_AsciiToBcd(reinterpret_cast<const u8*>("12*#P?/3"), bcd), 8);
  // The first digit of a pair goes into the low half of the byte, so "12" is 0x21. The signs * # P
  // ? / take the values 0xA to 0xE.
  EXPECT_EQ(Bytes(bcd, bcd + 5), (Bytes{0x21, 0xBA, 0xDC, 0x3E, 0xEE}));
  EXPECT_EQ(UI_UcsToBcd(U("123").data(), bcd), 3);
  // An odd last digit leaves the high half 0 here, whereas the address form below fills it with
  // 0xF.
  EXPECT_EQ(Bytes(bcd, bcd + 2), (Bytes{0x21, 0x03}));
  const u8 packed[] = {0x21, 0xF3, 0xBA};
  u8 text[8];
  // Six digits are asked for, but the 0xF after the 3 ends the number.
  EXPECT_EQ(UI_BcdToAscii(text, packed, 6), 3);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "123");
  EXPECT_EQ(UI_BcdToAscii(text, packed, 2), 2);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "12");
  const u8 signs[] = {0xBA, 0xDC, 0x0E};
  ucs2 wide[8];
  EXPECT_EQ(UI_BcdToUcs(wide, signs, 5), 5);
  EXPECT_EQ(Chars(wide, wide + 6), U("*#P?/"));
  std::memset(bcd, 0xEE, sizeof bcd);
  // The leading '+' selects the type byte 0x91 instead of 0x81. The result counts the digits,
  // neither the '+' nor the type byte.
  EXPECT_EQ(ui_Ucs2SmsAddressString(U("+4412").data(), bcd), 4);
  EXPECT_EQ(Bytes(bcd, bcd + 4), (Bytes{0x91, 0x44, 0x21, 0xEE}));
  EXPECT_EQ(ui_Ucs2SmsAddressString(U("123").data(), bcd), 3);
  EXPECT_EQ(Bytes(bcd, bcd + 3), (Bytes{0x81, 0x21, 0xF3}));
}

TEST(UniMask, PasswordFieldsOfDialledStrings) {
  // The leading service code decides which fields are hidden: *33* hides only the first one, and
  // **03*330* leaves the 330 readable. Each hidden digit becomes one '-', so lengths stay the
  // same. Codes such as *34*, and text that starts with a digit, pass unchanged.
  const std::pair<std::string, std::string> rows[] = {
      {"**04*1234*5678*5678#", "**04*----*----*----#"},
      {"**042*1234*5678*5678#", "**042*----*----*----#"},
      {"**052*12345678*1234*1234#", "**052*--------*----*----#"},
      {"*33*1234*11#", "*33*----*11#"},
      {"#331*1234*11#", "#331*----*11#"},
      {"#353*1234#", "#353*----#"},
      {"**03*330*1234*5678*5678#", "**03*330*----*----*----#"},
      {"*4698*1 2*34#", "*4698*- -*--#"},
      {"*#7023*12*34#", "*#7023*--*--#"},
      {"*5081*1234", "*5081*----"},
      {"*#06#", "*#06#"},
      {"*34*1234#", "*34*1234#"},
      {"0123*04*1", "0123*04*1"},
  };
  for (const auto& [in, shown] : rows) {
    std::vector<u8> dst(in.size() + 1, 0xEE);
    ui_AnalyseEntry(dst.data(), reinterpret_cast<const u8*>(in.data()), static_cast<u16>(in.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dst.data())), shown);
  }
  u8 dst[12];
  // The length ends inside the password, as while it is being typed, and the digits present are
  // hidden already.
  ui_AnalyseEntry(dst, reinterpret_cast<const u8*>("*33*1234*11#"), 7);
  EXPECT_STREQ(reinterpret_cast<char*>(dst), "*33*---");
  ui_AnalyseEntry(dst, nullptr, 4);
  EXPECT_EQ(dst[0], 0);
}

}  // namespace
