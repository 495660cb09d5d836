// The codecs against real programs: Python's utf-8 and utf-16-be codecs and
// glibc's iconv over every 16-bit value, and libosmocore's GSM 7-bit
// packing on the default alphabet and the extension table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unicode.h"
#include "unipeer.h"

extern "C" {
#include <osmocom/gsm/gsm_utils.h>
}

namespace {

using Bytes = std::vector<u8>;

constexpr u16 kChunk = 1024;

// Every value from U+0001 (the encoders stop at 0), surrogates included or
// not, and the big-endian UCS-2 of it.
std::vector<ucs2> AllChars(bool vp_Surrogates) {
  std::vector<ucs2> c;
  for (u32 v = 1; v < 0x10000; ++v) {
    if (vp_Surrogates || v < 0xD800 || v > 0xDFFF) c.push_back(static_cast<ucs2>(v));
  }
  return c;
}
Bytes Ucs2Be(const std::vector<ucs2>& c) {
  Bytes b;
  for (ucs2 x : c) b.insert(b.end(), {static_cast<u8>(x >> 8), static_cast<u8>(x)});
  return b;
}
Bytes ToUtf8(const std::vector<ucs2>& c) {
  Bytes out;
  for (size_t i = 0; i < c.size(); i += kChunk) {
    u8 buf[3 * kChunk];
    const u16 n = static_cast<u16>(std::min<size_t>(kChunk, c.size() - i));
    const u16 k = UCS2toUTF8(c.data() + i, n, buf);
    out.insert(out.end(), buf, buf + k);
  }
  return out;
}
// Decodes whole characters chunk by chunk.
std::vector<ucs2> FromUtf8(const Bytes& b) {
  std::vector<ucs2> out;
  size_t i = 0;
  while (i < b.size()) {
    size_t n = std::min<size_t>(3 * kChunk, b.size() - i);
    while (i + n < b.size() && (b[i + n] & 0xC0) == 0x80) --n;
    std::vector<ucs2> buf(n + 1);
    const u16 k = UTF8toUCS2(b.data() + i, static_cast<u16>(n), buf.data());
    out.insert(out.end(), buf.begin(), buf.begin() + k);
    i += n;
  }
  return out;
}

TEST(UniPeer, Utf8AndUtf16AgainstPython) {
  if (!unipeer::Installed("python3 -c 'import codecs'")) GTEST_SKIP() << "python3 not installed";
  unipeer::Folder f;
  const std::vector<ucs2> all = AllChars(true);
  f.Write("all.ucs2", Ucs2Be(all));
  f.Write("fw.utf8", ToUtf8(all));
  Bytes sms;
  for (size_t i = 0; i < all.size(); i += kChunk) {
    u8 buf[2 * kChunk + 1];
    const u16 n = static_cast<u16>(std::min<size_t>(kChunk, all.size() - i));
    const u16 k = UI_ConvertUnicodeToUCS2(buf, all.data() + i, sizeof buf, n, UCS2MODE_FORSMS);
    sms.insert(sms.end(), buf, buf + k);
  }
  f.Write("fw.utf16", sms);
  const auto [status, out] = f.Python(R"(
import sys
import array
units = array.array('H')
units.frombytes(open('all.ucs2', 'rb').read())
if sys.byteorder == 'little':
    units.byteswap()
assert len(units) == 65535
text = ''.join(map(chr, units))
bad = 0
if open('fw.utf8', 'rb').read() != text.encode('utf-8', 'surrogatepass'):
    print('utf-8 differs'); bad += 1
if open('fw.utf16', 'rb').read() != text.encode('utf-16-be', 'surrogatepass'):
    print('utf-16-be differs'); bad += 1
open('py.utf8', 'wb').write(text.encode('utf-8', 'surrogatepass'))
sys.exit(bad)
)");
  ASSERT_EQ(status, 0) << out;
  // Python's UTF-8 decodes back to every value.
  EXPECT_EQ(FromUtf8(f.Read("py.utf8")), all);
}

TEST(UniPeer, Utf8AgainstIconv) {
  if (!unipeer::Installed("iconv --version")) GTEST_SKIP() << "iconv not installed";
  unipeer::Folder f;
  const std::vector<ucs2> all = AllChars(false);
  f.Write("fw.utf8", ToUtf8(all));
  const auto [s1, o1] = f.Run("iconv -f UTF-8 -t UCS-2BE fw.utf8 > iconv.ucs2");
  ASSERT_EQ(s1, 0) << o1;
  EXPECT_EQ(f.Read("iconv.ucs2"), Ucs2Be(all));
  f.Write("all.ucs2", Ucs2Be(all));
  const auto [s2, o2] = f.Run("iconv -f UCS-2BE -t UTF-8 all.ucs2 > iconv.utf8");
  ASSERT_EQ(s2, 0) << o2;
  const Bytes fromIconv = f.Read("iconv.utf8");
  EXPECT_EQ(fromIconv, f.Read("fw.utf8"));
  EXPECT_EQ(FromUtf8(fromIconv), all);
}

// The printable ASCII characters that have a GSM form, escaped ones
// included, in the order given.
std::string GsmAscii() {
  std::string s;
  for (int c = 0x20; c < 0x7F; ++c) {
    if (ui_UnicodeToGsmTab[c] != UI_NO_GSM) s += static_cast<char>(c);
  }
  return s + "\n\r";
}

TEST(UniPeer, PackingAgainstLibosmocore) {
  const std::string alphabet = GsmAscii();
  ASSERT_EQ(alphabet.size(), 95u - 1u + 2u);  // all but the grave accent, LF and CR
  // Every length up to 160 septets, so that every bit offset is met.
  for (size_t len = 1; len <= 150; ++len) {
    std::string text;
    for (size_t i = 0; text.size() < len; ++i) text += alphabet[(i * 7 + len) % alphabet.size()];
    // Septets: one per character, or the escape and the extension code.
    Bytes septets;
    for (unsigned char c : text) {
      const u8 g = ui_UnicodeToGsmTab[c];
      if (g < 0x80) {
        septets.push_back(g);
      } else {
        septets.insert(septets.end(), {UI_GSM_ESCAPE, static_cast<u8>(g & 0x7F)});
      }
    }
    u8 osmo[200] = {};
    int octets = 0;
    const int n = gsm_7bit_encode_n(osmo, sizeof osmo, text.c_str(), &octets);
    ASSERT_EQ(n, static_cast<int>(septets.size())) << text;
    u8 ours[200] = {};
    const u16 k = UI_GsmToPackedGsm(ours, septets.data(), sizeof ours, static_cast<u16>(septets.size()), 0);
    ASSERT_EQ(k, octets) << text;
    EXPECT_EQ(Bytes(ours, ours + k), Bytes(osmo, osmo + octets)) << text;
    // Each side unpacks the other's octets to the same text.
    char decoded[400];
    gsm_7bit_decode_n(decoded, sizeof decoded, ours, static_cast<u8>(septets.size()));
    EXPECT_EQ(std::string(decoded), text);
    ucs2 chars[400];
    const u16 m = UI_PackedGsmToUnicode(chars, osmo, 399, static_cast<u16>(septets.size()), 1);
    EXPECT_EQ(std::string(chars, chars + m), text);
  }
}

TEST(UniPeer, DefaultAlphabetAgainstLibosmocore) {
  // libosmocore decodes the default alphabet's codes that have an ASCII
  // character to it; our table gives the same, except the escape (shown as
  // a space here) and the codes without an ASCII character.
  for (u8 g = 0; g < 0x80; ++g) {
    if (g == UI_GSM_ESCAPE || ui_GsmToUnicodeTab[g] > 0x7F) continue;
    u8 packed[2];
    UI_GsmToPackedGsm(packed, &g, 2, 1, 0);
    char decoded[8] = {};
    gsm_7bit_decode_n(decoded, sizeof decoded, packed, 1);
    EXPECT_EQ(static_cast<u8>(decoded[0]), ui_GsmToUnicodeTab[g]) << int(g);
  }
}

}  // namespace
