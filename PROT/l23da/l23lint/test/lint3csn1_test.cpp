// The CSN.1 bit reader and writer: fields across byte boundaries, the L/H
// bits, reads past the message, long fields, the writer's bound and the
// bytes it overwrites, and the padding.
#include <gtest/gtest.h>

#include <vector>

#include "lint.h"

namespace {

using Bytes = std::vector<u8>;

// Reference reader: one bit at a time, the padding's bits past the end.
u32 BitByBit(const Bytes& m, u32 at, u32 n) {
  u32 v = 0;
  for (u32 i = 0; i < n; ++i, ++at) {
    const u8 b = at / 8 < m.size() ? m[at / 8] : u8{LINT_PADDING};
    v = v << 1 | ((b >> (7 - at % 8)) & 1u);
  }
  return v;
}

TEST(LintReader, FieldsAsTheyLieInTheBytes) {
  struct Case {
    Bytes msg;
    u32 offset, length, value;
  };
  const Case cases[] = {
      {{0x03, 0x80}, 6, 3, 7},                             // two bits of byte 0, one of byte 1
      {{0x12, 0xA5, 0x00}, 8, 8, 0xA5},                    // byte 1 exactly
      {{0xDE, 0xAD, 0xBE, 0xEF, 0x01}, 0, 32, 0xDEADBEEF},  // four bytes big-endian
      {{0xDE, 0xAD, 0xBE, 0xEF, 0x01}, 4, 32, 0xEADBEEF0},  // 32 bits over five bytes
      {{0xDE, 0xAD, 0xBE, 0xEF, 0x01}, 7, 32, 0x56DF7780},
      {{0x80}, 0, 1, 1},
      {{0x01}, 7, 1, 1},
      {{0x0F, 0xF0}, 4, 8, 0xFF},
  };
  for (const Case& c : cases) {
    u32 off = c.offset;
    EXPECT_EQ(lint03_01Get1to32Bits(c.msg.data(), static_cast<u32>(c.msg.size()), &off, c.length), c.value)
        << c.offset << "/" << c.length;
    EXPECT_EQ(off, c.offset + c.length);
    EXPECT_FALSE(lint03_06Overrun(off, static_cast<u32>(c.msg.size())));
  }
}

TEST(LintReader, EveryOffsetAndLengthAgreesWithABitByBitRead) {
  const Bytes m = {0x9C, 0x31, 0xF0, 0x5A, 0x7E, 0x01, 0xC3, 0x66};
  for (u32 at = 0; at < 8 * 8 + 8; ++at) {
    for (u32 n = 1; n <= 32; ++n) {
      u32 off = at;
      ASSERT_EQ(lint03_01Get1to32Bits(m.data(), 8, &off, n), BitByBit(m, at, n)) << at << "/" << n;
      ASSERT_EQ(off, at + n);
      ASSERT_EQ(lint03_06Overrun(off, 8), at + n > 64) << at << "/" << n;
    }
  }
}

// Past its end a message reads as padding, and the offset says so.
TEST(LintReader, BitsPastTheMessageAreThePaddingsAndMarkTheOverrun) {
  const u8 m[2] = {0xFF, 0xFF};
  u32 off = 12;
  EXPECT_EQ(lint03_01Get1to32Bits(m, 2, &off, 12), 0xF2Bu);  // four bits of byte 1, then 0x2B
  EXPECT_EQ(off, 24u);
  EXPECT_TRUE(lint03_06Overrun(off, 2));
  // Nothing of the message at all: an empty one reads padding only.
  off = 0;
  EXPECT_EQ(lint03_01Get1to32Bits(nullptr, 0, &off, 16), 0x2B2Bu);
  // An L/H bit past the end is L.
  for (u32 at = 16; at < 24; ++at) {
    off = at;
    EXPECT_FALSE(lint03_02InterperateLHvalue(m, 2, &off)) << at;
    EXPECT_EQ(off, at + 1);
  }
  // The offset stops at its largest value instead of wrapping.
  off = 0xFFFFFFF0u;
  lint03_01Get1to32Bits(m, 2, &off, 32);
  EXPECT_EQ(off, 0xFFFFFFFFu);
  EXPECT_TRUE(lint03_06Overrun(off, 2));
}

TEST(LintReader, LongerThan32BitsKeepsTheLast32AndZeroReadsNothing) {
  const u8 data[5] = {0x2B, 0xD4, 0xFF, 0x00, 0x81};
  u32 off = 0;
  EXPECT_EQ(lint03_01Get1to32Bits(data, 5, &off, 40), 0xD4FF0081u);
  EXPECT_EQ(off, 40u);
  off = 3;
  EXPECT_EQ(lint03_01Get1to32Bits(data, 5, &off, 0), 0u);
  EXPECT_EQ(off, 3u);
}

TEST(LintReader, LHComparesWithThePaddingOctetAtThePosition) {
  struct Case {
    u8 byte;
    u32 offset;
    bool h;
  };
  // 0x2B = 0010 1011.
  const Case cases[] = {
      {0x20, 2, false}, {0x00, 2, true},   // offset 2: 1 is L, 0 is H
      {0x00, 0, false}, {0x80, 0, true},   // offset 0: 0 is L
      {0x2B, 7, false}, {0x2A, 7, true},
      {0x2B, 4, false}, {0x23, 4, true},
  };
  for (const Case& c : cases) {
    u32 off = c.offset;
    EXPECT_EQ(lint03_02InterperateLHvalue(&c.byte, 1, &off), c.h) << int(c.byte) << "@" << c.offset;
    EXPECT_EQ(off, c.offset + 1);
  }
  // The padding itself reads as L at every position.
  const u8 pad[2] = {0x2B, 0x2B};
  for (u32 at = 0; at < 16; ++at) {
    u32 off = at;
    EXPECT_FALSE(lint03_02InterperateLHvalue(pad, 2, &off)) << at;
  }
}

TEST(LintReader, LongFieldsRightAlignedInTheirBytes) {
  const Bytes m = {0xA5, 0x3C, 0x0F, 0xF0, 0x99, 0x66, 0x81};
  struct Case {
    u32 offset;
    u8 length;
  };
  // Ends on a byte boundary (whole bytes, first one masked) and elsewhere.
  const Case cases[] = {{0, 32}, {0, 56}, {3, 37}, {5, 35}, {1, 40}, {4, 50}, {16, 40}, {20, 100}};
  for (const Case& c : cases) {
    u8 out[32];
    std::fill(std::begin(out), std::end(out), 0xEE);
    u32 off = c.offset;
    ASSERT_TRUE(lint03_03GetMoreThan32Bits(m.data(), static_cast<u32>(m.size()), &off, c.length, out));
    EXPECT_EQ(off, c.offset + c.length);
    const u32 bytes = (c.length + 7u) / 8u;
    const u32 first_bits = c.length - 8 * (bytes - 1);
    EXPECT_EQ(out[0], BitByBit(m, c.offset, first_bits)) << c.offset << "/" << int(c.length);
    for (u32 k = 1; k < bytes; ++k)
      EXPECT_EQ(out[k], BitByBit(m, c.offset + first_bits + 8 * (k - 1), 8)) << c.offset << "/" << k;
    EXPECT_EQ(out[bytes], 0xEE);  // nothing behind the field's bytes
  }
}

TEST(LintReader, LongReadBelow32BitsIsRefused) {
  const u8 m[8] = {};
  u8 out[8] = {0x11};
  u32 off = 5;
  EXPECT_FALSE(lint03_03GetMoreThan32Bits(m, 8, &off, 31, out));
  EXPECT_EQ(off, 5u);
  EXPECT_EQ(out[0], 0x11);
}

TEST(LintWriter, FieldsLandAndTheBytesBehindThemAreCleared) {
  struct Case {
    Bytes before;
    s32 offset;
    u32 value, length;
    Bytes after;
    s32 result;
  };
  const Case cases[] = {
      {{0x00, 0x00}, 4, 0xA, 4, {0x0A, 0x00}, 8},
      // b0 is ORed; b1 to b4 written as far as the message reaches.
      {{0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 4, 0x5A, 8, {0x85, 0xA0, 0x00, 0x00, 0x00, 0xFF, 0xFF}, 12},
      {{0x80, 0xFF, 0xFF}, 4, 0x5A, 8, {0x85, 0xA0, 0x00}, 12},
      {{0xC0, 0xFF}, 2, 0x3F, 6, {0xFF, 0x00}, 8},
      {{0x00, 0x00, 0x00, 0x00, 0x00}, 3, 0xFFFFFFFF, 32, {0x1F, 0xFF, 0xFF, 0xFF, 0xE0}, 35},
      {{0x00, 0x00, 0x00, 0x00}, 0, 0x12345678, 32, {0x12, 0x34, 0x56, 0x78}, 32},
      // Only the low bits of the value are written.
      {{0x00, 0x00}, 0, 0xFFF5, 4, {0x50, 0x00}, 4},
      {{0x00}, 7, 1, 1, {0x01}, 8},
  };
  for (const Case& c : cases) {
    Bytes m = c.before;
    EXPECT_EQ(lint03_04Put1to32Bits(m.data(), c.offset, c.value, c.length, static_cast<u32>(m.size())), c.result)
        << c.offset << "/" << c.length;
    EXPECT_EQ(m, c.after) << c.offset << "/" << c.length;
  }
}

TEST(LintWriter, WhatDoesNotFitIsRefusedAndWritesNothing) {
  struct Case {
    s32 offset;
    u32 length, size;
  };
  const Case cases[] = {
      {8, 9, 2},      // one bit past the end
      {16, 1, 2},     // at the end
      {-1, 4, 2},     // before the start
      {0, 33, 8},     // wider than a field
      {0, 8, 256},    // the byte index is 8 bits wide
      {2040, 1, 255}, // past the largest message
  };
  for (const Case& c : cases) {
    Bytes m(c.size < 16 ? 16 : c.size, 0x5C);
    const Bytes before = m;
    EXPECT_EQ(lint03_04Put1to32Bits(m.data(), c.offset, 0xFFFFFFFF, c.length, c.size), -1)
        << c.offset << "/" << c.length << "/" << c.size;
    EXPECT_EQ(m, before);
  }
  // The last bit of the largest message is written; zero bits write nothing.
  Bytes big(255, 0);
  EXPECT_EQ(lint03_04Put1to32Bits(big.data(), 2039, 1, 1, 255), 2040);
  EXPECT_EQ(big[254], 0x01);
  EXPECT_EQ(lint03_04Put1to32Bits(big.data(), 12, 0xFF, 0, 255), 12);
  EXPECT_EQ(big[1], 0x00);
}

// Fields written in turn read back as written.
TEST(LintWriter, ASequenceOfFieldsReadsBack) {
  struct Field {
    u32 value, length;
  };
  const Field fields[] = {{1, 1}, {0x15, 5}, {0xDEADBEEF, 32}, {3, 2}, {0x7F, 7}, {0, 3}, {0x1234, 13}, {1, 1}};
  u8 m[12] = {};
  s32 at = 0;
  for (const Field& f : fields) at = lint03_04Put1to32Bits(m, at, f.value, f.length, sizeof m);
  ASSERT_EQ(at, 64);
  u32 off = 0;
  for (const Field& f : fields) EXPECT_EQ(lint03_01Get1to32Bits(m, sizeof m, &off, f.length), f.value);
}

TEST(LintWriter, PaddingFillsTheRestWithThePaddingOctet) {
  struct Case {
    s32 offset;
    Bytes before, after;
  };
  const Case cases[] = {
      {8, {0x12, 0x00, 0x00}, {0x12, 0x2B, 0x2B}},
      {10, {0x12, 0xFF, 0x00}, {0x12, 0xC0 | 0x2B, 0x2B}},  // top two bits kept
      {10, {0x12, 0x40, 0x00}, {0x12, 0x40 | 0x2B, 0x2B}},
      {0, {0xFF, 0xFF}, {0x2B, 0x2B}},
      {15, {0x00, 0xFE}, {0x00, 0xFF}},
      {16, {0x12, 0x34}, {0x12, 0x34}},  // at the size: nothing
      {40, {0x12, 0x34}, {0x12, 0x34}},
      {-8, {0x12, 0x34}, {0x12, 0x34}},
  };
  for (const Case& c : cases) {
    Bytes m = c.before;
    lint03_05PadRemainingBits(c.offset, m.data(), static_cast<u32>(m.size()));
    EXPECT_EQ(m, c.after) << c.offset;
  }
}

}  // namespace
