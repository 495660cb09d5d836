// The display converters and UTF-8 routines fed any bytes (SIM names,
// network texts, PC strings). Input: a kind byte (modulo 6), then the bytes.
// Every result stays inside the buffer the routine's rule sizes, ends with a
// zero and respects its limit (414 and 324 characters, 412 bytes, 160
// characters).
#include <cstring>

#include "fuzzkit.h"
#include "kdx.h"
#include "rtkmsgtest.h"

namespace {
void WriteSeeds() {
  fuzzkit::WriteSeed("gsm", {0, 0x80, 'A', 0x24, 0xE5, 0x1B, 0x41});
  fuzzkit::WriteSeed("lcd", {1, '@', '{', 0xC3, 0xA9, 'x'});
  fuzzkit::WriteSeed("gsm-ucs2", {2, 0, 0x24, 0, 0x40, 0, 0xE5, 0x4E, 0x2D});
  // The last two bytes begin a four-byte character that is cut short, so the decoder meets an
  // incomplete sequence at the end of its input.
  fuzzkit::WriteSeed("utf8", {3, 'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F});
  fuzzkit::WriteSeed("ucs2-utf8", {4, 0x00, 'A', 0x4E, 0x2D, 0x20, 0xAC});
  fuzzkit::WriteSeed("numbers", {5, ' ', '-', '1', '2', 'x'});
}
}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  const u8 kind = in.Byte() % 6;
  // Long enough to pass the limits: even at two bytes a character, 1400 bytes make 700 characters.
  const std::vector<u8> b = in.Bytes(1400);
  const int n = static_cast<int>(b.size());
  switch (kind) {
    case 0: {  // one byte a character in, up to three bytes out
      std::vector<char> buf(3 * static_cast<size_t>(n) + 1);
      // An empty vector may give a null pointer, which memcpy must not receive even for zero
      // bytes.
      if (!b.empty()) std::memcpy(buf.data(), b.data(), b.size());
      GsmToLcd(buf.data(), n);
      // The bounded search returns buf.size() when no zero is found, so a missing terminator is
      // reported without reading past the buffer.
      const size_t out = strnlen(buf.data(), buf.size());
      FUZZ_CHECK(out < buf.size(), "no terminator");
      FUZZ_CHECK(out <= 3u * KDX_GSM_MAX, "past the character limit");
      break;
    }
    case 1: {
      std::vector<char> buf(b.begin(), b.end());
      buf.push_back(0);
      LcdToGsm(buf.data(), n);
      FUZZ_CHECK(n == 0 || strnlen(buf.data(), buf.size()) <= KDX_LCD_MAX, "past the character limit");
      break;
    }
    case 2: {
      // Two bytes in become at most three out: n = 8 gives 14 bytes, enough for four characters of
      // three bytes and the zero.
      std::vector<char> buf(3 * static_cast<size_t>(n) / 2 + 2);
      if (!b.empty()) std::memcpy(buf.data(), b.data(), b.size());
      GsmToLcdUcs2(buf.data(), n);
      if (n >= 2) FUZZ_CHECK(strnlen(buf.data(), buf.size()) < KDX_CONV_BUF, "past the working buffer");
      break;
    }
    case 3: {
      u16 out[KDX_DECODE_MAX + 1];
      const u16 c = UTF8Decode(b.data(), out, static_cast<u16>(n));
      FUZZ_CHECK(c <= KDX_DECODE_MAX && (n == 0 || out[c] == 0), "decode past its limit");
      FUZZ_CHECK(strlenutf8(b.data(), static_cast<u16>(n)) <= KDX_DECODE_MAX, "count past its limit");
      // Steps by three whatever the character's length, so decoding may start in the middle of a
      // character. The bound leaves three readable bytes at each start: 8 bytes are tried at 0 and
      // 3 only.
      for (size_t i = 0; i + 3 <= b.size(); i += 3) {
        u16 ch;
        const s32 k = UTF8DecodeOneChar(&b[i], &ch);
        FUZZ_CHECK(k >= 1 && k <= 3, "one character of 1 to 3 bytes");
      }
      break;
    }
    case 4: {
      std::vector<u8> buf(3 * static_cast<size_t>(n) / 2 + 3);
      if (!b.empty()) std::memcpy(buf.data(), b.data(), b.size());
      UTF8Encode(buf.data(), static_cast<u16>(n));
      FUZZ_CHECK(strnlen(reinterpret_cast<char*>(buf.data()), buf.size()) < buf.size(), "no terminator");
      // UTF8Encode() converted in place, so the input is copied in again before the second routine
      // reads it.
      if (!b.empty()) std::memcpy(buf.data(), b.data(), b.size());
      const s32 k = ConvUCS2UTF8(buf.data(), static_cast<u16>(n));
      FUZZ_CHECK(k >= 0 && k < KDX_CONV_BUF && buf[static_cast<size_t>(k)] == 0, "past the working buffer");
      break;
    }
    default: {
      std::vector<char> s(b.begin(), b.end());
      s.push_back(0);
      (void)lk_atoi(s.data());
      char out[40];
      // The base runs from 2 to 36: n = 5 gives base 7. In base 2 a 32-bit number needs up to 32
      // digits, a sign and the zero, which fits in 40.
      lk__itoa(lk_atoi(s.data()), out, 2 + (n % 35));
      FUZZ_CHECK(std::strlen(out) < sizeof out, "number too long");
      // The copy includes room for the zero. It is made before the trim, which shortens s in
      // place.
      std::vector<char> up(s.size());
      upcase(up.data(), s.data());
      TrimStringByMaxValue(s.data());
      FUZZ_CHECK(std::strlen(s.data()) <= 32, "not trimmed");
      break;
    }
  }
  return 0;
}
