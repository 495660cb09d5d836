// BCD digit strings and the masking of dialled passwords.
#include <cstring>

#include "uni0int.h"

namespace {

// Converts digit strings to and from BCD, two digits to a byte with the first in the low nibble,
// and masks passwords in dialled service strings. The position of a sign in this string gives its
// nibble, from 10 for '*' to 14 for '/', so both directions depend on its order. Nibble 15 is left
// over as filler.
constexpr char a_uni_BcdSigns[] = "*#P?/";

u8 uni_BcdNibble(ucs2 c) {
  for (u8 i = 0; i < 5; ++i) {
    if (c == static_cast<ucs2>(a_uni_BcdSigns[i])) return static_cast<u8>(10 + i);
  }
  return static_cast<u8>((c - '0') & 0x0F);
}

// Packs from the digit at s[first]; vp_Fill fills an odd last nibble.
template <typename T>
u8 uni_ToBcd(const T* str, u8* bcd, u8 vp_Fill) {
  u16 n = 0;
  for (; str[n] != 0; ++n) {
    if (n == UNI_MAX_COUNT) return 0;
    const u8 d = uni_BcdNibble(str[n]);
    if (n % 2 == 0) {
      // The high nibble holds the filler until a second digit replaces it: "123" with filler 0x0F
      // gives 0x21, 0xF3.
      bcd[n / 2] = static_cast<u8>(vp_Fill << 4 | d);
    } else {
      bcd[n / 2] = static_cast<u8>((bcd[n / 2] & 0x0F) | d << 4);
    }
  }
  return static_cast<u8>(n);
}

template <typename T>
u8 uni_FromBcd(T* str, const u8* bcd, u8 len) {
  u8 n = 0;
  for (u8 i = 0; i < len; ++i) {
    const u8 d = i % 2 == 0 ? bcd[i / 2] & 0x0F : bcd[i / 2] >> 4;
    // The filler ends the number even before len digits are read.
    if (d == 0x0F) break;
    str[n++] = static_cast<T>(d < 10 ? '0' + d : a_uni_BcdSigns[d - 10]);
  }
  str[n] = 0;
  return n;
}

}  // namespace

// The filler 0 reads back as a digit, so an odd count must be kept and passed as len when
// decoding.
u8 UI_AsciiToBcd(const u8* str, u8* bcd) { return uni_ToBcd(str, bcd, 0); }
u8 UI_UcsToBcd(const ucs2* str, u8* bcd) { return uni_ToBcd(str, bcd, 0); }
u8 UI_BcdToAscii(u8* str, const u8* bcd, u8 len) { return uni_FromBcd(str, bcd, len); }
u8 UI_BcdToUcs(ucs2* str, const u8* bcd, u8 len) { return uni_FromBcd(str, bcd, len); }

u8 ui_Ucs2SmsAddressString(const ucs2* str, u8* bcd) {
  const bool vl_International = str[0] == '+';
  // The type of address octet: 0x91 for an international number, 0x81 for an unknown type. The
  // returned count covers neither this octet nor the '+'.
  bcd[0] = vl_International ? 0x91 : 0x81;
  return uni_ToBcd(str + (vl_International ? 1 : 0), bcd + 1, 0x0F);
}

void ui_AnalyseEntry(u8* Dst, const u8* p_Str, u16 len) {
  if (p_Str == nullptr || len == 0) {
    Dst[0] = 0;
    return;
  }
  std::memcpy(Dst, p_Str, len);
  // Dst must have room for len + 1 bytes.
  Dst[len] = 0;
  if (Dst[0] != '*' && Dst[0] != '#') return;
  const char* pl_Tail = nullptr;
  u16 p = 0;
  for (const ui_util_GsmStrings_t& row : ui_util_GsmStrings) {
    for (const char* h : row.Head) {
      if (h == nullptr) break;
      const size_t k = std::strlen(h);
      // The first head that matches wins, so row order matters where one head begins another.
      if (k <= len && std::memcmp(Dst, h, k) == 0) {
        pl_Tail = row.Tail;
        p = static_cast<u16>(k);
        break;
      }
    }
    if (pl_Tail != nullptr) break;
  }
  if (pl_Tail == nullptr) return;
  // Tail pairs {field kind, separator}.
  for (; p < len && pl_Tail[0] != 0 && pl_Tail[1] != 0; ++p) {
    const u8 c = Dst[p];
    if (c == ' ') continue;
    // Tested before the '#' below, because '#' may itself be the separator that leads to the next
    // field.
    if (c == static_cast<u8>(pl_Tail[1])) {
      pl_Tail += 2;
      continue;
    }
    if (c == '#' || c == 0) break;
    // Only fields of kind 'H' are hidden: with separator '*', "1234*" becomes "----*", its length
    // unchanged.
    if (pl_Tail[0] == 'H') Dst[p] = '-';
  }
}
