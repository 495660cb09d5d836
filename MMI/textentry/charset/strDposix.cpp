// Portable file names: UCS-2 names as 6-bit symbols, most significant bits
// first; 3 characters give 8 symbols, a last one 3, a last pair 6.
#include "str0int.h"

namespace {

constexpr u16 STR_POSIX_MAX_SYMBOLS = 254;

inline u8 str_Symbol(u32 v) { return a_str_encodeUCS2ToPosIX[v & 0x3F]; }

}  // namespace

u8 ConvertPosIXToValue(u8 vp_Value) {
  u8 i = 0;
  while (i < 64 && a_str_encodeUCS2ToPosIX[i] != vp_Value) ++i;
  return i;
}

u8 strCF_CnvUcs2ToPosix(const u16* pp_FilenameInUCS2, u8** p_FilenameInPosIX) {
  const u16 n = pp_FilenameInUCS2[0] & 0xFF;
  // Longer names would not decode: their symbols pass 254.
  if (n > STR_POSIX_MAX_CHARS) {
    *p_FilenameInPosIX = nullptr;
    return 0;
  }
  const u16 r = n % 3;
  const u16 vl_Len = static_cast<u16>(8 * (n / 3) + (r == 1 ? 3 : r == 2 ? 6 : 0));
  u8* o = static_cast<u8*>(stp1_01StrGetMemory(static_cast<u16>(vl_Len + 1)));
  const u16* c = pp_FilenameInUCS2 + 1;
  u16 k = 0;
  for (u16 i = 0; i + 3 <= n; i += 3) {
    const u64 v = u64{c[i]} << 32 | u64{c[i + 1]} << 16 | c[i + 2];
    for (int s = 42; s >= 0; s -= 6) o[k++] = str_Symbol(static_cast<u32>(v >> s));
  }
  const u16 b = static_cast<u16>(n - r);
  if (r == 1) {
    o[k++] = str_Symbol(c[b] >> 10);
    o[k++] = str_Symbol(c[b] >> 4);
    o[k++] = str_Symbol(c[b] & 0x0F);
  } else if (r == 2) {
    const u32 v = u32{c[b]} << 16 | c[b + 1];
    for (int s = 26; s >= 2; s -= 6) o[k++] = str_Symbol(v >> s);
    o[k++] = str_Symbol(v & 0x03);
  }
  o[k] = 0;
  *p_FilenameInPosIX = o;
  return 1;
}

u8 strD0_CnvPosixToUcs2(const u8* pp_FilenameInPosIX, u16** pp_FilenameInUCS2) {
  *pp_FilenameInUCS2 = nullptr;
  u16 L = 0;
  while (L <= STR_POSIX_MAX_SYMBOLS && pp_FilenameInPosIX[L] != 0) ++L;
  const u16 r = L % 8;
  if (L > STR_POSIX_MAX_SYMBOLS || (r != 0 && r != 3 && r != 6)) return 0;
  // Every symbol must be of the alphabet, and the last one of a short group
  // must fit its 4 or 2 bits: only names that this form writes are read.
  u8 s[STR_POSIX_MAX_SYMBOLS];
  for (u16 i = 0; i < L; ++i) {
    s[i] = ConvertPosIXToValue(pp_FilenameInPosIX[i]);
    if (s[i] == 64) return 0;
  }
  if ((r == 3 && s[L - 1] > 0x0F) || (r == 6 && s[L - 1] > 0x03)) return 0;
  const u16 n = static_cast<u16>(3 * (L / 8) + (r == 3 ? 1 : r == 6 ? 2 : 0));
  u16* o = static_cast<u16*>(stp1_01StrGetMemory(static_cast<u16>(2 * n + 2)));
  o[0] = n;
  u16 k = 1;
  u16 i = 0;
  for (; i + 8 <= L; i += 8) {
    u64 v = 0;
    for (u16 j = 0; j < 8; ++j) v = v << 6 | s[i + j];
    o[k++] = static_cast<u16>(v >> 32);
    o[k++] = static_cast<u16>(v >> 16);
    o[k++] = static_cast<u16>(v);
  }
  if (r == 3) {
    o[k++] = static_cast<u16>(s[i] << 10 | s[i + 1] << 4 | s[i + 2]);
  } else if (r == 6) {
    o[k++] = static_cast<u16>(s[i] << 10 | s[i + 1] << 4 | s[i + 2] >> 2);
    o[k++] = static_cast<u16>(s[i + 2] << 14 | s[i + 3] << 8 | s[i + 4] << 2 | s[i + 5]);
  }
  *pp_FilenameInUCS2 = o;
  return 1;
}
