// LZSS: expansion of literal blocks and slices, the compressor's slices, a
// round trip over assorted inputs, and streams that are malformed.
#include "emsmsgkit.h"

namespace {
using namespace emskit;

// Runs twice: with a null output and 0 to measure, then with 1 to write into a buffer of exactly
// that size. A refused stream also returns empty, so callers that must tell the two apart read
// count.
Bytes Expand(const Bytes& in, int* count = nullptr) {
  const int n = LZSSExpand(in.data(), nullptr, (int)in.size(), 0);
  if (count != nullptr) *count = n;
  if (n < 0) return {};
  Bytes out(n);
  EXPECT_EQ(LZSSExpand(in.data(), out.data(), (int)in.size(), 1), n);
  return out;
}

Bytes Compress(const Bytes& in) {
  Bytes out(LZSSCompress(in.data(), nullptr, (int)in.size(), 0));
  EXPECT_EQ(LZSSCompress(in.data(), out.data(), (int)in.size(), 1), (int)out.size());
  return out;
}

TEST(EmsLzss, LiteralsAndSlicesExpand) {
  // A byte with the top bit set starts a block of literals, its low 7 bits giving the count: 0x83
  // is three. Otherwise two bytes form a slice: 0x0603 >> 9 = 3 is the length and the low 9 bits,
  // 3, the distance back.
  EXPECT_EQ(Expand({0x83, 'a', 'b', 'c', 0x06, 0x03}), (Bytes{'a', 'b', 'c', 'a', 'b', 'c'}));
  Bytes block = {0xFF};
  for (int i = 0; i < 127; i++) block.push_back((MByte)(i * 3));
  EXPECT_EQ(Expand(block), Bytes(block.begin() + 1, block.end()));
}

TEST(EmsLzss, EqualBytesCompressToSlicesGrowingWithTheirOffset) {
  const Bytes same(300, 'x');
  const Bytes c = Compress(same);
  ASSERT_GE(c.size(), 4u);
  EXPECT_EQ(c[0], 0x83);
  std::vector<int> slices;
  for (size_t i = 4; i + 1 < c.size(); i += 2) slices.push_back((c[i] << 8 | c[i + 1]) >> 9);
  // A slice is no longer than the output before it, so lengths double from 3 until the 6-bit
  // maximum of 63. With the 3 literals they add up to 300.
  EXPECT_EQ(slices, (std::vector<int>{3, 6, 12, 24, 48, 63, 63, 63, 15}));
  EXPECT_EQ(Expand(c), same);
}

TEST(EmsLzss, CompressedInputsExpandToThemselves) {
  Bytes text, noise, periodic;
  const char* s = "BEGIN:VCARD\r\nN:Smith;John\r\nTEL:+441234567\r\nEND:VCARD\r\n";
  for (int r = 0; r < 9; r++) text.insert(text.end(), s, s + 52);
  u32 x = 12345;
  // The bytes come from bits 16 to 23 because the low bits of such a generator repeat quickly.
  for (int i = 0; i < 700; i++) noise.push_back((MByte)((x = x * 1103515245 + 12345) >> 16));
  for (int i = 0; i < 1200; i++) periodic.push_back((MByte)(i % 517));
  for (const Bytes& in : {Bytes{}, Bytes{7}, text, noise, periodic}) {
    SCOPED_TRACE(in.size());
    EXPECT_EQ(Expand(Compress(in)), in);
  }
}

TEST(EmsLzss, MalformedStreamsAreRefused) {
  const std::vector<Bytes> bad = {
      {0x06, 0x03},                 // before the output start
      {0x81, 'a', 0x04, 0x01},      // 2 bytes from 1 back
      {0x84, 'a', 'b'},             // literals past the input
      {0x81, 'a', 0x02},            // a slice cut short
  };
  for (const Bytes& b : bad) {
    int n = 0;
    Expand(b, &n);
    EXPECT_EQ(n, -1);
  }
}

}  // namespace
