// The table-driven GSM packing, unpacking and alpha-identifier paths
// against reference copies of the septet-by-septet loops they replaced:
// both codecs' fuzz corpora (as packed octets and as characters), their
// prefixes and one-byte changes, at every output room that matters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>

#include "uni0int.h"
#include "unitest.h"

namespace {

using unitest::Bytes;
using unitest::Chars;

// The loops as they were: one septet at a time.
namespace ref {

// Rounds up to whole octets: 1 septet takes 1 octet, 8 septets take exactly 7, 9 take 8.
u32 OctetsOf(u32 k) { return (7 * k + 7) / 8; }

// Septet k starts at bit 7k, so it goes to octet j from bit r up. For k = 1, j is 0 and r is 7:
// the low bit of s tops octet 0 and the other six open octet 1. Septets must come in ascending
// order, because the first store into an octet assigns it, clearing what the caller had there, and
// later ones only OR bits in.
void PutSeptet(u8* o, u32 k, u8 s) {
  const u32 j = 7 * k / 8, r = 7 * k % 8;
  if (r == 0) {
    o[j] = s;
  } else {
    o[j] = static_cast<u8>(o[j] | s << r);
    // With r at 1 the septet ends exactly at the octet's top bit, so the next octet is left alone;
    // it may lie past the output.
    if (r > 1) o[j + 1] = static_cast<u8>(s >> (8 - r));
  }
}

const u16 kGreek[][2] = {{0x0393, 0x13}, {0x0394, 0x10}, {0x0398, 0x19}, {0x039B, 0x14}, {0x039E, 0x1A},
                         {0x03A0, 0x16}, {0x03A3, 0x18}, {0x03A6, 0x12}, {0x03A8, 0x17}, {0x03A9, 0x15}};

u16 IsGsmChar(ucs2 c) {
  if (c == 0) return 0;
  if (c > 0xFF) {
    for (const auto& g : kGreek) {
      if (g[0] == c) return g[1];
    }
    return UI_NOT_GSM;
  }
  const u8 g = ui_UnicodeToGsmTab[c];
  // Table values from 0x80 up mark characters without a one-septet code, which are refused here,
  // not written as an escape pair.
  return g < 0x80 ? u16{g} : UI_NOT_GSM;
}

u16 UnicodeToPackedGsm(u8* out, const ucs2* in, u16 outlen, u16 inlen, u8 retmode) {
  if (inlen == 0) inlen = uni_Ucs2Len(in, 0xFFFF);
  u32 k = 0;
  // Room is tested before the character is looked at, so an unencodable character beyond the room
  // does not fail the call. Room 7 takes 8 septets, as a ninth would need 8 octets.
  for (u16 i = 0; OctetsOf(k + 1) <= outlen && i < inlen && in[i] != 0; ++i) {
    const u16 g = IsGsmChar(in[i]);
    if (g == UI_NOT_GSM) return UI_NOT_GSM;
    PutSeptet(out, k++, static_cast<u8>(g));
  }
  return static_cast<u16>(retmode == 1 ? k : OctetsOf(k));
}

// In mode 1 inlen counts septets, otherwise octets, of which 7 hold 8 septets. The output needs
// outlen + 1 characters, since the closing 0 is written even when the text fills outlen.
u16 PackedGsmToUnicode(ucs2* out, const u8* in, u16 outlen, u16 inlen, u8 mode) {
  const u32 septets = mode == 1 ? inlen : u32{inlen} * 8 / 7;
  const u32 octets = mode == 1 ? OctetsOf(inlen) : inlen;
  u16 n = 0;
  bool esc = false;
  for (u32 k = 0; k < septets; ++k) {
    const u32 j = 7 * k / 8, r = 7 * k % 8;
    // A septet reaches into the next octet only from r = 2 up; the bound keeps a cut last septet
    // from reading past the input.
    const bool two = r > 1 && j + 1 < octets;
    if (in[j] == 0xFF || (two && in[j + 1] == 0xFF)) {
      out[n] = 0;
      // At a 0xFF octet the result is a position in the input, in septets or octets by mode, not
      // the number of characters written. This test precedes the room check, so a 0xFF met just
      // after the output fills still decides the result.
      return static_cast<u16>(mode == 1 ? k : in[j] == 0xFF ? j : j + 1);
    }
    u32 v = in[j] >> r;
    if (two) v |= u32{in[j + 1]} << (8 - r);
    const u8 s = static_cast<u8>(v & 0x7F);
    if (n >= outlen) break;
    if (esc) {
      out[n++] = uni_ExtChar(s);
      esc = false;
    } else if (s == UI_GSM_ESCAPE) {
      // The escape writes nothing itself; it sends the next septet to the extension table, and as
      // the last septet it is dropped.
      esc = true;
    } else {
      out[n++] = ui_GsmToUnicodeTab[s];
    }
  }
  out[n] = 0;
  return n;
}

}  // namespace ref

std::vector<Bytes> Corpus() {
  std::vector<Bytes> out;
  for (const char* dir : {UNI_FUZZ_CORPUS, STR_FUZZ_CORPUS}) {
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(f.path(), std::ios::binary);
      Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Empty files are skipped because begin() + 1 would pass their end; a one-byte file yields
      // an empty input.
      if (!b.empty()) out.emplace_back(b.begin() + 1, b.end());  // without the decoder byte
    }
  }
  return out;
}

// Each input, its prefixes and each byte replaced by one the codecs treat
// apart.
std::vector<Bytes> Variants() {
  static const u8 kBytes[] = {0x00, 0x1B, 0x7F, 0x80, 0xFF, 0xFE, 0x36, 'a', 0x03, 0x94};
  std::vector<Bytes> out;
  for (const Bytes& b : Corpus()) {
    // Runs from the empty prefix to the whole input, so an input of 3 bytes gives 4 prefixes and
    // 30 one-byte changes.
    for (size_t n = 0; n <= b.size(); ++n) out.emplace_back(b.begin(), b.begin() + static_cast<long>(n));
    for (size_t i = 0; i < b.size(); ++i) {
      for (u8 x : kBytes) {
        Bytes v = b;
        v[i] = x;
        out.push_back(v);
      }
    }
  }
  return out;
}

// Characters of the bytes: each byte one (Latin-1), and pairs big-endian.
std::vector<Chars> Texts(const Bytes& b) {
  Chars one(b.begin(), b.end()), two;
  for (size_t i = 0; i + 1 < b.size(); i += 2) two.push_back(static_cast<ucs2>(b[i] << 8 | b[i + 1]));
  Chars gsm;
  // Codes that decode to 0 become 'a', as a 0 would end the text early.
  for (u8 x : b) gsm.push_back(ui_GsmToUnicodeTab[x & 0x7F] == 0 ? 'a' : ui_GsmToUnicodeTab[x & 0x7F]);
  return {one, two, gsm};
}

std::vector<u16> Rooms(size_t vp_Need) {
  std::vector<u16> r;
  for (u16 k = 0; k <= 24; ++k) r.push_back(k);
  // Longer rooms go in steps of five to a little past the need, so both cut and complete outputs
  // occur: for a need of 40 they are 25, 30, 35, 40 and 45.
  for (u16 k = 25; k < vp_Need + 9; k = static_cast<u16>(k + 5)) r.push_back(k);
  return r;
}

TEST(UniFast, PackedGsmToUnicodeMatchesTheSeptetLoop) {
  size_t runs = 0;
  for (const Bytes& in : Variants()) {
    for (u8 mode : {u8{0}, u8{1}}) {
      const u16 n = static_cast<u16>(mode == 1 ? in.size() * 8 / 7 : in.size());
      for (u16 room : Rooms(in.size() * 8 / 7)) {
        // One spare cell takes the closing 0 and the other keeps its fill, so comparing whole
        // buffers also shows a store past the room.
        Chars a(room + 2u, 0x5A5A), b = a;
        const u16 x = UI_PackedGsmToUnicode(a.data(), in.data(), room, n, mode);
        const u16 y = ref::PackedGsmToUnicode(b.data(), in.data(), room, n, mode);
        ASSERT_EQ(x, y) << in.size() << " octets, mode " << int(mode) << ", room " << room;
        ASSERT_EQ(a, b) << in.size() << " octets, mode " << int(mode) << ", room " << room;
        ++runs;
      }
    }
  }
  // Without this an empty corpus would pass with nothing compared.
  EXPECT_GT(runs, 10000u);
}

TEST(UniFast, UnicodeToPackedGsmMatchesTheSeptetLoop) {
  for (const Bytes& in : Variants()) {
    for (Chars t : Texts(in)) {
      for (u16 room : Rooms(t.size())) {
        for (u8 mode : {u8{0}, u8{1}}) {
          Bytes a(room + 2u, 0xA5), b = a;
          const u16 len = static_cast<u16>(t.size());
          // The 0 is needed when len is 0, where the text is measured instead; it is popped again
          // so that t.size() stays the length.
          t.push_back(0);
          const u16 x = UI_UnicodeToPackedGsm(a.data(), t.data(), room, len, mode);
          const u16 y = ref::UnicodeToPackedGsm(b.data(), t.data(), room, len, mode);
          t.pop_back();
          ASSERT_EQ(x, y) << t.size() << " characters, room " << room;
          // Octets past the packed ones are the caller's (the old loop
          // too wrote nothing there).
          const size_t used = x == UI_NOT_GSM ? 0 : mode == 1 ? ref::OctetsOf(x) : x;
          // A refused text may leave different partial octets in the two buffers, so only the
          // result is compared then.
          if (x != UI_NOT_GSM) {
            ASSERT_TRUE(std::equal(a.begin(), a.begin() + static_cast<long>(used), b.begin())) << room;
          }
        }
      }
    }
  }
}

TEST(UniFast, GsmCodeOfEveryCharacterIsTheLinearSearchs) {
  // The counter is wider than a character, as a 16-bit one would wrap at 0xFFFF and never end the
  // loop.
  for (u32 c = 0; c <= 0xFFFF; ++c) ASSERT_EQ(UI_IsGsmChar(static_cast<ucs2>(c)), ref::IsGsmChar(static_cast<ucs2>(c))) << c;
}

// The alpha identifier as it was composed: the length first, then the GSM
// form or the best UCS2 form of that many characters.
u16 RefAlphaId(u8* out, const ucs2* in, u16 outlen, u16 inlen) {
  const u16 n = uni_Ucs2Len(in, inlen == 0 ? 0xFFFF : inlen);
  const u16 r = UI_UnicodeToGsm(out, in, outlen, n == 0 ? 1 : n);
  return r != UI_NOT_GSM ? r : UI_ConvertUnicodeToUCS2(out, in, outlen, n, UCS2MODE_AUTO);
}

TEST(UniFast, AlphaIdMatchesTheLengthFirstComposition) {
  for (const Bytes& in : Variants()) {
    for (const Chars& t : Texts(in)) {
      Chars z = t;
      z.push_back(0);
      for (u16 room : Rooms(2 * t.size() + 2)) {
        for (u16 len : {static_cast<u16>(t.size()), static_cast<u16>(t.size() / 2 + 1), u16{0}}) {
          // Only the empty text is skipped here, where half plus one gives 1.
          if (len > t.size()) continue;
          Bytes a(room + 2u, 0xA5), b = a;
          const u16 x = UI_ConvertUnicodeToAlphaID(a.data(), z.data(), room, len);
          const u16 y = RefAlphaId(b.data(), z.data(), room, len);
          ASSERT_EQ(x, y) << t.size() << " characters, length " << len << ", room " << room;
          ASSERT_EQ(a, b) << t.size() << " characters, length " << len << ", room " << room;
        }
      }
    }
  }
}

TEST(UniFast, AlphaIdOf80FormIsBigEndianEvenInPlace) {
  for (const Bytes& in : Variants()) {
    for (Chars t : Texts(in)) {
      // A 0 inside the text would end it before len characters.
      for (ucs2& c : t) c = c == 0 ? 0x4E2D : c;
      if (t.empty()) continue;
      const u16 len = static_cast<u16>(t.size());
      Bytes a(2 * t.size() + 4, 0xA5);
      t.push_back(0);
      const u16 n = UI_ConvertUnicodeToUCS2(a.data(), t.data(), static_cast<u16>(a.size()), len, UCS2MODE_NOCOMPRESS);
      Bytes want = {UCS2_ID_80};
      for (u16 i = 0; i < len; ++i) want.insert(want.end(), {static_cast<u8>(t[i] >> 8), static_cast<u8>(t[i])});
      ASSERT_EQ(n, want.size());
      ASSERT_TRUE(std::equal(want.begin(), want.end(), a.begin()));
      // Written over its own characters (the output one byte ahead): the
      // characters are read as the stores before them left them.
      Bytes buf(2 * t.size() + 8, 0);
      // Character i lies in bytes 2 + 2i and 3 + 2i, the very bytes its big-endian form is written
      // to, with the form byte just before at 1. A path that stores several characters at once
      // must therefore read them before storing.
      std::memcpy(buf.data() + 2, t.data(), 2 * t.size());
      Bytes old = buf;
      const auto* src = reinterpret_cast<const ucs2*>(old.data() + 2);
      u8* o = old.data() + 1;
      o[0] = UCS2_ID_80;
      for (u16 i = 0; i < len; ++i) rtk_PutBe16(o + 1 + 2 * i, src[i]);
      const u16 m = UI_ConvertUnicodeToUCS2(buf.data() + 1, reinterpret_cast<const ucs2*>(buf.data() + 2),
                                            static_cast<u16>(2 * len + 1), len, UCS2MODE_NOCOMPRESS);
      ASSERT_EQ(m, 2 * len + 1);
      // The whole buffers are compared, so bytes before and after the identifier must be unchanged
      // too.
      ASSERT_EQ(buf, old);
    }
  }
}

}  // namespace
