// The text decoders fed outside bytes: SIM alpha identifiers (GSM, 0x80,
// 0x81 and 0x82 forms, and the variant reader), packed and unpacked GSM
// (SMS user data, SIM records), UTF-8. Each reads only its input (the
// sanitizers see any byte past it) and round-trips what it accepts.
// Input: a decoder byte, then the bytes handed to it.
#include <algorithm>
#include <vector>

#include "fuzzkit.h"
#include "unicode.h"

namespace {

using Chars = std::vector<ucs2>;

// The characters before the first 0 or 0xFFFF, where the encoders stop.
Chars Plain(const ucs2* c, u16 n) {
  Chars out;
  for (u16 i = 0; i < n && c[i] != 0 && c[i] != 0xFFFF; ++i) out.push_back(c[i]);
  return out;
}

void AlphaId(const std::vector<u8>& in, bool vp_Quorv) {
  const u16 n = static_cast<u16>(in.size());
  Chars text(n + 1);
  const u16 k = vp_Quorv ? UI_ConvertUCS2ToUnicodeQuorv(text.data(), in.data(), n, n)
                         : UI_ConvertAlphaIDToUnicode(text.data(), in.data(), n, n);
  FUZZ_CHECK(k <= n, "more characters than bytes");
  const Chars a = Plain(text.data(), k);
  if (a.empty() || a.size() > 255) return;
  // Written again, with room for any form, it reads back the same.
  Chars z = a;
  z.push_back(0);
  std::vector<u8> alpha(2 * a.size() + 4);
  const u16 m = UI_ConvertUnicodeToAlphaID(alpha.data(), z.data(), static_cast<u16>(alpha.size()),
                                           static_cast<u16>(a.size()));
  FUZZ_CHECK(m <= alpha.size(), "alpha identifier past its room");
  Chars back(m + 1);
  const u16 j = UI_ConvertAlphaIDToUnicode(back.data(), alpha.data(), m, m);
  // The GSM and compressed forms write controls as spaces.
  Chars expected = a;
  if (alpha[0] != UCS2_ID_80) {
    for (ucs2& c : expected) {
      if (c <= 0xFF && ui_UnicodeToGsmTab[c] == 0x20) c = 0x20;
    }
  }
  FUZZ_CHECK(Plain(back.data(), j) == expected, "alpha identifier does not read back");
}

void Packed(const std::vector<u8>& in) {
  const u16 n = static_cast<u16>(in.size());
  std::vector<u8> septets(n * 8 / 7 + 2);
  const u16 k = UI_PackedGsmToGsm(septets.data(), in.data(), static_cast<u16>(septets.size() - 1), n, 0);
  Chars text(n * 8 / 7 + 2);
  UI_PackedGsmToUnicode(text.data(), in.data(), static_cast<u16>(text.size() - 1), n, 0);
  const auto end = std::find(septets.begin(), septets.end(), 0xFF);
  const std::vector<u8> s(septets.begin(), end);
  FUZZ_CHECK(s.size() <= septets.size() - 1 && k <= septets.size(), "unpacked past the output");
  std::vector<u8> packed(n + 1);
  const u16 m = UI_GsmToPackedGsm(packed.data(), s.data(), static_cast<u16>(packed.size()),
                                  static_cast<u16>(s.size()), 1);
  if (s.empty()) return;
  FUZZ_CHECK(m == s.size(), "septets not all packed");
  std::vector<u8> again(s.size() + 1);
  UI_PackedGsmToGsm(again.data(), packed.data(), static_cast<u16>(s.size()), m, 1);
  FUZZ_CHECK(std::equal(s.begin(), s.end(), again.begin()), "packed septets do not read back");
}

void Unpacked(const std::vector<u8>& in) {
  const u16 n = static_cast<u16>(in.size());
  Chars text(n + 1);
  const u16 k = UI_GsmToUnicode(text.data(), in.data(), n, n);
  FUZZ_CHECK(k <= n && text[k] == 0, "unpacked past the output");
  // Every decoded character has a form again.
  for (u16 i = 0; i < k; ++i) FUZZ_CHECK(UI_IsGsmChar_Quorv(text[i]) != UI_NOT_GSM, "decoded a character without form");
}

void Utf8(const std::vector<u8>& in) {
  const u16 n = static_cast<u16>(in.size());
  Chars text(n + 1);
  const u16 k = UTF8toUCS2(in.data(), n, text.data());
  FUZZ_CHECK(k <= n && text[k] == 0, "decoded past the output");
  Chars lead(n + 1);
  UTF8toUCS2byLen(in.data(), n, lead.data(), n);
  const Chars a = Plain(text.data(), k);
  std::vector<u8> encoded(3 * a.size() + 1);
  const u16 m = UCS2toUTF8(a.data(), static_cast<u16>(a.size()), encoded.data());
  Chars back(m + 1);
  const u16 j = UTF8toUCS2(encoded.data(), m, back.data());
  FUZZ_CHECK(Plain(back.data(), j) == a, "UTF-8 does not read back");
  // The walkers on a 0-terminated copy.
  std::vector<u8> z(in);
  z.push_back(0);
  u8 len = 0;
  for (const utf8* p = z.data(); p < z.data() + z.size();) {
    const utf8* q = FindNextUTF8(p, &len);
    if (len == 0) break;
    FUZZ_CHECK(q == p + len && q < z.data() + z.size(), "walked past the text");
    p = q;
  }
  ucs2 c = 0;
  FUZZ_CHECK(UTF8toUCS2_char(&c, z.data()) <= std::max<size_t>(in.size(), 1), "character past the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const u8 kind = in.Byte();
  const std::vector<u8> bytes = in.Bytes(600);
  switch (kind % 5) {
    case 0: AlphaId(bytes, false); break;
    case 1: AlphaId(bytes, true); break;
    case 2: Packed(bytes); break;
    case 3: Unpacked(bytes); break;
    default: Utf8(bytes); break;
  }
  return 0;
}
