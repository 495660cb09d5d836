// SIM alpha identifiers: choice of form, writing and reading each form.
#include <gtest/gtest.h>

#include <cstring>

#include "unitest.h"

namespace {

using unitest::Bytes;
using unitest::Chars;
using unitest::U;
using unitest::Z;

Bytes AlphaOf(const Chars& text, u16 outlength = 32) {
  std::vector<u8> out(outlength, 0xEE);
  const Chars z = Z(text);
  const u16 n = UI_ConvertUnicodeToAlphaID(out.data(), z.data(), outlength, static_cast<u16>(text.size()));
  return Bytes(out.begin(), out.begin() + n);
}

Chars Decode(const Bytes& alpha) {
  std::vector<ucs2> out(alpha.size() + 2, 0xEEEE);
  const u16 n = UI_ConvertAlphaIDToUnicode(out.data(), alpha.data(), static_cast<u16>(alpha.size()),
                                           static_cast<u16>(alpha.size()));
  return Chars(out.begin(), out.begin() + n);
}

TEST(UniAlpha, FormChosenAndRoundTrip) {
  struct Row {
    Chars text;
    Bytes alpha;
  };
  const Row rows[] = {
      {{'H', 'e', 'l', 'l', 'o'}, {'H', 'e', 'l', 'l', 'o'}},
      {{0x03A9, '1'}, {0x15, 0x31}},
      {{0x9648}, {0x82, 0x01, 0x96, 0x48, 0x80}},
      {{0x0410, 0x0411}, {0x81, 0x02, 0x08, 0x90, 0x91}},
      {{0x0410, 0x04A0}, {0x80, 0x04, 0x10, 0x04, 0xA0}},                 // spread 144
      {{'A', 0x0410, ' ', 0x044F}, {0x81, 0x04, 0x08, 0x41, 0x90, 0x20, 0xCF}},
      {{0x8001, 0x8002}, {0x82, 0x02, 0x80, 0x01, 0x80, 0x81}},           // one block above U+8000
      {{0x047F, 0x0480}, {0x82, 0x02, 0x04, 0x7F, 0x80, 0x81}},           // two blocks, spread 1
      {{'a', '['}, {0x81, 0x02, 0x00, 'a', 0xDB}},                        // "[" has no one-septet form
  };
  for (const Row& r : rows) {
    EXPECT_EQ(AlphaOf(r.text), r.alpha);
    EXPECT_EQ(Decode(r.alpha), r.text);
  }
}

TEST(UniAlpha, FindUCS2Mode) {
  ucs2 page = 0x1234;
  EXPECT_EQ(UI_FindUCS2Mode(U("abc").data(), 0, &page), UCS2MODE_NOCOMPRESS);
  EXPECT_EQ(page, 0x1234);  // untouched
  EXPECT_EQ(UI_FindUCS2Mode(U("").data(), 0, &page), UCS2MODE_NONE);
  EXPECT_EQ(UI_FindUCS2Mode(nullptr, 3, &page), UCS2MODE_NONE);
  EXPECT_EQ(UI_FindUCS2Mode(Z({0x0411, 0x0410}).data(), 0, &page), UCS2MODE_COMPRESS81);
  EXPECT_EQ(page, 0x0410);
  EXPECT_EQ(UI_FindUCS2Mode(Z({0x7F80, 0x7FFF}).data(), 0, &page), UCS2MODE_COMPRESS81);
  EXPECT_EQ(UI_FindUCS2Mode(Z({0x8000, 0x8001}).data(), 0, &page), UCS2MODE_COMPRESS82);
  EXPECT_EQ(page, 0x8000);
  EXPECT_EQ(UI_FindUCS2Mode(Z({0x0410, 0x048F}).data(), 0, &page), UCS2MODE_COMPRESS82);
  EXPECT_EQ(UI_FindUCS2Mode(Z({0x0410, 0x0490}).data(), 0, &page), UCS2MODE_NOCOMPRESS);
  EXPECT_EQ(page, 0);
  // Only the first length characters count.
  EXPECT_EQ(UI_FindUCS2Mode(Z({0x0410, 0x0411, 0x4E2D}).data(), 2, &page), UCS2MODE_COMPRESS81);
}

TEST(UniAlpha, WritingLimits) {
  u8 out[16];
  const Chars cyr = Z({0x0410, 0x0411, 0x0412});
  // 0x80: (tarlength - 1) / 2 characters.
  EXPECT_EQ(UI_ConvertUnicodeToUCS2(out, cyr.data(), 6, 3, UCS2MODE_NOCOMPRESS), 5);
  // 0x81: tarlength - 3 data bytes, the count byte holds them.
  EXPECT_EQ(UI_ConvertUnicodeToUCS2(out, cyr.data(), 5, 3, UCS2MODE_AUTO), 5);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x81, 0x02, 0x08, 0x90, 0x91}));
  // Plain big-endian for SMS: tarlength - 1 bytes of whole characters.
  EXPECT_EQ(UI_ConvertUnicodeToUCS2(out, cyr.data(), 6, 3, UCS2MODE_FORSMS), 4);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x04, 0x10, 0x04, 0x11}));
  // A compressed form asked for a text it cannot hold gives the one that can.
  const Chars wide = Z({0x0410, 0x4E2D});
  EXPECT_EQ(UI_ConvertUnicodeToUCS2(out, wide.data(), 16, 2, UCS2MODE_COMPRESS81), 5);
  EXPECT_EQ(out[0], 0x80);
  // Quorv 0x80 form: 0x80, the character count, the characters; 2 + 2n.
  EXPECT_EQ(UI_ConvertUnicodeToUCS2Quorv(out, wide.data(), 16, 2, UCS2MODE_AUTO), 6);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x80, 0x02, 0x04, 0x10, 0x4E, 0x2D}));
  EXPECT_EQ(UI_ConvertUnicodeToAlphaIDQuorv(out, wide.data(), 5, 2), 4);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x80, 0x01, 0x04, 0x10}));
  // GSM form padded with 0xFF when room remains.
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(UI_ConvertUnicodeToAlphaID(out, U("ab").data(), 4, 0), 2);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{'a', 'b', 0xFF, 0xEE}));
}

TEST(UniAlpha, ReadingStaysInsideTheRecord) {
  ucs2 out[16];
  struct Row {
    Bytes record;
    Chars text;
  };
  const Row rows[] = {
      {{0x80, 0x04, 0x10, 0xFF, 0xFF, 0x04, 0x11}, {0x0410}},   // 0x80 stops at 0xFFFF
      {{0x80, 0x04, 0x10, 0x04}, {0x0410}},                     // odd byte ignored
      {{0x81, 0x05, 0x08, 0x90, 0x91}, {0x0410, 0x0411}},       // count passes the record
      {{0x82, 0x09, 0x96, 0x48, 0x80}, {0x9648}},
      {{0x81, 0x02, 0x00, 0x1B, 0x65}, {0x20AC}},               // escape inside a 0x81 form
      {{0x81, 0x02, 0x00, 'a', 0x1B}, {'a'}},                   // escape cut by the count
      {{0x82, 0x05, 0x96}, {}},                                 // header cut
      {{0x81}, {}},
  };
  for (const Row& r : rows) {
    std::memset(out, 0xEE, sizeof out);
    const u16 n = UI_ConvertUCS2ToUnicode(out, r.record.data(), 15, static_cast<u16>(r.record.size()));
    EXPECT_EQ(Chars(out, out + n), r.text);
    EXPECT_EQ(out[n], 0);
  }
  // Output limit: no 0 without room.
  const Bytes cyr = {0x81, 0x02, 0x08, 0x90, 0x91};
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(UI_ConvertUCS2ToUnicode(out, cyr.data(), 1, 5), 1);
  EXPECT_EQ(out[1], 0xEEEE);
  // Quorv reader: its own 0x80 form, and plain UCS2 below 0x80.
  const Bytes quorv = {0x80, 0x01, 0x04, 0x10, 0x04, 0x11};
  EXPECT_EQ(UI_ConvertUCS2ToUnicodeQuorv(out, quorv.data(), 15, 6), 1);
  EXPECT_EQ(out[0], 0x0410);
  const Bytes plain = {0x00, 'a', 0x4E, 0x2D, 0xFF, 0xFF, 0x00, 'b'};
  EXPECT_EQ(UI_ConvertUCS2ToUnicodeQuorv(out, plain.data(), 15, 8), 2);
  EXPECT_EQ(Chars(out, out + 2), (Chars{'a', 0x4E2D}));
}

TEST(UniAlpha, Utf8AndEightBitSides) {
  u8 alpha[16];
  const u8 utf8[] = {0xD0, 0x90, 0xD0, 0x91, 0};
  EXPECT_EQ(UI_ConvertUTF8ToAlphaID(alpha, utf8, 16, 0), 5);
  EXPECT_EQ(Bytes(alpha, alpha + 5), (Bytes{0x81, 0x02, 0x08, 0x90, 0x91}));
  u8 text[16];
  EXPECT_EQ(UI_ConvertAlphaIDToUTF8(text, alpha, 16, 5), 4);
  EXPECT_EQ(Bytes(text, text + 5), (Bytes{0xD0, 0x90, 0xD0, 0x91, 0}));
  // Output cut at whole characters.
  EXPECT_EQ(UI_ConvertAlphaIDToUTF8(text, alpha, 3, 5), 2);
  EXPECT_EQ(UI_ConvertAsciiToAlphaID(alpha, reinterpret_cast<const u8*>("a$"), 16, 0), 2);
  EXPECT_EQ(Bytes(alpha, alpha + 3), (Bytes{'a', 0x02, 0xFF}));
  const u8 latin[] = {'a', 0xE7, 0};
  EXPECT_EQ(UI_ConvertAsciiToAlphaID(alpha, latin, 16, 0), 5);
  EXPECT_EQ(Bytes(alpha, alpha + 5), (Bytes{0x81, 0x02, 0x01, 'a', 0xE7}));
  EXPECT_EQ(UI_ConvertAsciiToAlphaID(alpha, reinterpret_cast<const u8*>(""), 16, 0), 0);
  EXPECT_EQ(alpha[0], 0xFF);
  EXPECT_EQ(UI_ConvertAlphaIDToAscii(text, Bytes{0x81, 0x02, 0x08, 0x90, 'a'}.data(), 8, 5), 2);
  EXPECT_EQ(Bytes(text, text + 3), (Bytes{' ', 'a', 0}));
  EXPECT_EQ(UI_ConvertAlphaIDToAscii(text, Bytes{'a', 0x02, 0xFF}.data(), 8, 3), 2);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "a$");
}

}  // namespace
