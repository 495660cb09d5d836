// The library against Python's codecs over every 16-bit value: latin-1,
// utf-16-be and utf-8 (surrogatepass) on output and input, and
// quoted-printable both ways (quopri and binascii.a2b_qp). Expected
// differences: a TAB, which the library's decoder drops, is kept out of
// Python's encoder input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "charset.h"
#include "unipeer.h"

namespace {

using Bytes = std::vector<u8>;
using Chars = std::vector<u16>;

constexpr size_t kChunk = 1000;

Bytes Be(const Chars& c) {
  Bytes b;
  for (u16 x : c) b.insert(b.end(), {static_cast<u8>(x >> 8), static_cast<u8>(x)});
  return b;
}

// The library's output for the characters, one string per chunk (the
// chunks of quoted-printable joined by a soft line break, since each
// string starts a line).
Bytes Encode(const Chars& c, u8 set, u8 enc) {
  Bytes out;
  for (size_t i = 0; i < c.size(); i += kChunk) {
    if (i > 0 && (enc & STR_ENC_QUOPRINT) != 0) out.insert(out.end(), {'=', '\r', '\n'});
    const Chars part(c.begin() + i, c.begin() + std::min(c.size(), i + kChunk));
    Bytes src = {static_cast<u8>(part.size() >> 8), static_cast<u8>(part.size())};
    const Bytes be = Be(part);
    src.insert(src.end(), be.begin(), be.end());
    Bytes buf(STR_MAX_CHAR_BYTES * kChunk);
    u16 n = 0;
    const u8 r = strC7_CnvFromUcs2WithLen(src.data(), set, enc, static_cast<u16>(buf.size()), buf.data(), &n);
    EXPECT_LE(r, STR_NOTHING_CONVERTED);  // latin-1: whole chunks of "?"
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  return out;
}

// The library's decoding, cut where vp_Cut allows (whole characters).
template <typename Cut>
Chars Decode(const Bytes& b, u8 set, u8 enc, Cut vp_Cut) {
  Chars out;
  size_t i = 0;
  while (i < b.size()) {
    size_t n = std::min(kChunk, b.size() - i);
    while (i + n < b.size() && !vp_Cut(b.data() + i + n)) --n;
    Bytes buf(2 * n + 2);
    const u8 r = strC6_CnvToUcs2WithLen(b.data() + i, static_cast<u16>(n), set, enc, static_cast<u16>(buf.size()),
                                        buf.data());
    EXPECT_EQ(r, STR_OK);
    const u16 k = static_cast<u16>(buf[0] << 8 | buf[1]);
    for (u16 j = 0; j < k; ++j) out.push_back(static_cast<u16>(buf[2 + 2 * j] << 8 | buf[3 + 2 * j]));
    i += n;
  }
  return out;
}

Chars All() {
  Chars c;
  for (u32 v = 0; v < 0x10000; ++v) c.push_back(static_cast<u16>(v));
  return c;
}

class StrPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!unipeer::Installed("python3 -c 'import quopri, binascii'")) GTEST_SKIP() << "python3 not installed";
  }
  unipeer::Folder f;
};

constexpr const char* kLoad = R"(
import array, binascii, quopri, sys
units = array.array('H')
units.frombytes(open('all.ucs2', 'rb').read())
if sys.byteorder == 'little':
    units.byteswap()
text = ''.join(map(chr, units))
bad = 0
def same(name, got, want):
    global bad
    if got != want:
        bad += 1
        i = next((k for k in range(min(len(got), len(want))) if got[k] != want[k]), min(len(got), len(want)))
        print(f'{name}: differs at {i}: {got[i:i+12]!r} / {want[i:i+12]!r}, lengths {len(got)} / {len(want)}')
)";

TEST_F(StrPeer, OutputSetsAgainstPython) {
  const Chars all = All();
  f.Write("all.ucs2", Be(all));
  f.Write("fw.latin1", Encode(all, STR_CHARSET_ISO88591, STR_ENC_NONE));
  f.Write("fw.utf16", Encode(all, STR_CHARSET_UCS2, STR_ENC_NONE));
  f.Write("fw.utf8", Encode(all, STR_CHARSET_UTF8, STR_ENC_NONE));
  f.Write("fw.utf8qp", Encode(all, STR_CHARSET_UTF8, STR_ENC_QUOPRINT));
  const auto [status, out] = f.Python(std::string(kLoad) + R"(
same('latin-1', open('fw.latin1', 'rb').read(), text.encode('latin-1', 'replace'))
same('utf-16-be', open('fw.utf16', 'rb').read(), text.encode('utf-16-be', 'surrogatepass'))
utf8 = text.encode('utf-8', 'surrogatepass')
same('utf-8', open('fw.utf8', 'rb').read(), utf8)
qp = open('fw.utf8qp', 'rb').read()
same('a2b_qp', binascii.a2b_qp(qp), utf8)
same('quopri', quopri.decodestring(qp), utf8)
open('py.utf8', 'wb').write(utf8)
sys.exit(bad)
)");
  ASSERT_EQ(status, 0) << out;
  // Python's UTF-8 read by the library gives every value back.
  const Chars back = Decode(f.Read("py.utf8"), STR_CHARSET_UTF8, STR_ENC_NONE,
                            [](const u8* p) { return (*p & 0xC0) != 0x80; });
  EXPECT_EQ(back, all);
}

TEST_F(StrPeer, QuotedPrintableBothWays) {
  // Every byte value in lines of several lengths.
  Chars text;
  for (int pass = 0; pass < 3; ++pass) {
    for (u16 b = 0; b < 256; ++b) {
      text.push_back(b);
      if (b % (37 + pass) == 0) text.insert(text.end(), 40 + pass, 'x');
    }
  }
  Bytes latin1(text.begin(), text.end());
  f.Write("all.ucs2", Be(text));
  f.Write("fw.qp", Encode(text, STR_CHARSET_ISO88591, STR_ENC_QUOPRINT));
  Bytes noTab = latin1;
  noTab.erase(std::remove(noTab.begin(), noTab.end(), 0x09), noTab.end());
  f.Write("data", noTab);
  const auto [status, out] = f.Python(std::string(kLoad) + R"(
qp = open('fw.qp', 'rb').read()
data = text.encode('latin-1')
same('a2b_qp', binascii.a2b_qp(qp), data)
same('quopri', quopri.decodestring(qp), data)
if max(len(line) for line in qp.split(b'\r\n')) > 76:
    print('line longer than 76'); bad += 1
open('py.qp', 'wb').write(quopri.encodestring(open('data', 'rb').read()))
sys.exit(bad)
)");
  ASSERT_EQ(status, 0) << out;
  // Python's encoding read by the library, cut between units.
  const Bytes py = f.Read("py.qp");
  const Chars back = Decode(py, STR_CHARSET_ISO88591, STR_ENC_QUOPRINT, [&](const u8* p) {
    return *p != '=' && (p - py.data() < 1 || p[-1] != '=') && (p - py.data() < 2 || p[-2] != '=');
  });
  EXPECT_EQ(back, Chars(noTab.begin(), noTab.end()));
}

}  // namespace
