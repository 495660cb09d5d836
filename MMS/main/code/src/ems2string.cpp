// UCS-2 strings and number texts of the UI layer.
#include "ems0int.h"

// Counts units up to the terminator, with null counting as an empty string. The count stops at
// 0xFFFF so that n cannot wrap to 0 and loop on.
u16 GetStringChars(const UCS2* s) {
  if (s == nullptr) return 0;
  u16 n = 0;
  while (s[n] != 0 && n < 0xFFFF) n++;
  return n;
}

// Accepts a length that may or may not count a terminator. For "abc", n = 3 ends on 'c' and is
// returned as it is; n = 4 ends on the 0, so the string is scanned and 3 comes back. n = 0 also
// means scan.
u16 DetermineStringLength(const UCS2* s, u16 n) {
  if (n != 0 && s != nullptr && s[n - 1] != 0) return n;
  return GetStringChars(s);
}

UCS2* CreateCopyString(const UCS2* s) {
  u16 n = GetStringChars(s);
  UCS2* copy = static_cast<UCS2*>(MemMgr_Allocate(2u * (n + 1u)));
  if (copy == nullptr) return nullptr;
  MEM_CPY(copy, s, 2u * n);
  copy[n] = 0;
  return copy;
}

// The caller owns *out, which is set to null when memory runs out. A null s gives n zero units, so
// the buffer has its full size either way.
MBool CreateNullTerminatedString(UCS2** out, const UCS2* s, u16 n) {
  UCS2* copy = static_cast<UCS2*>(MemMgr_Allocate(2u * (n + 1u)));
  *out = copy;
  if (copy == nullptr) return 0;
  if (s != nullptr) MEM_CPY(copy, s, 2u * n);
  else MEM_SET(copy, 0, 2u * n);
  copy[n] = 0;
  return 1;
}

// The result is a new block owned by the caller. One null argument counts as empty; only two nulls
// give null without an allocation, so a null result does not by itself mean lack of memory.
UCS2* AppendString(const UCS2* a, const UCS2* b) {
  if (a == nullptr && b == nullptr) return nullptr;
  u16 na = GetStringChars(a), nb = GetStringChars(b);
  UCS2* r = static_cast<UCS2*>(MemMgr_Allocate(2u * (na + nb + 1u)));
  if (r == nullptr) return nullptr;
  MEM_CPY(r, a, 2u * na);
  MEM_CPY(r + na, b, 2u * nb);
  r[na + nb] = 0;
  return r;
}

UCS2* AppendNumberInBrackets(const UCS2* s, u16 n) {
  u16 ns = GetStringChars(s);
  // Five extra units are the most that can follow: '(', two digits, ')' and the terminator. The
  // modulo below keeps the number within two digits, so 7 gives "(7)", 42 gives "(42)" and 105
  // gives "(5)".
  UCS2* r = static_cast<UCS2*>(MemMgr_Allocate(2u * (ns + 5u)));
  if (r == nullptr) return nullptr;
  MEM_CPY(r, s, 2u * ns);
  u16 i = ns;
  r[i++] = '(';
  n %= 100;
  if (n >= 10) r[i++] = (UCS2)('0' + n / 10);
  r[i++] = (UCS2)('0' + n % 10);
  r[i++] = ')';
  r[i] = 0;
  return r;
}

MBool StringCompare(const UCS2* a, const UCS2* b) {
  u16 na = GetStringChars(a);
  if (na != GetStringChars(b)) return 0;
  for (u16 i = 0; i < na; i++)
    if (a[i] != b[i]) return 0;
  return 1;
}

// Returns the index of the first match, or 0xFFFFFFFF when there is none. Searching for 0 finds
// nothing, since the terminator lies outside the count.
u32 FindChar(const UCS2* s, UCS2 ch) {
  u16 n = GetStringChars(s);
  for (u16 i = 0; i < n; i++)
    if (s[i] == ch) return i;
  return 0xFFFFFFFFu;
}

MBool IsADigit(UCS2 ch) { return ch >= '0' && ch <= '9'; }

// Digits come out lowest first into tmp and are then copied in reverse. The caller's buffer needs
// up to 12 units: a sign, ten digits and the terminator.
MBool SignedWordToString(s32 v, UCS2* out) {
  UCS2* tmp = static_cast<UCS2*>(MemMgr_Allocate(2 * 12));
  if (tmp == nullptr) return 0;
  // Negating as unsigned also works for the lowest s32, giving 2147483648, where -v would
  // overflow.
  u32 mag = v < 0 ? 0u - (u32)v : (u32)v;
  u16 n = 0;
  do {
    tmp[n++] = (UCS2)('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  u16 o = 0;
  if (v < 0) out[o++] = '-';
  while (n > 0) out[o++] = tmp[--n];
  out[o] = 0;
  MemMgr_Deallocate(tmp);
  return 1;
}

MBool StringToUnsignedInteger(const UCS2* s, u16 n, u16* out) {
  u16 v = 0;
  for (u16 i = 0; i < n; i++) {
    if (!IsADigit(s[i])) {
      *out = 0;
      return 0;
    }
    v = (u16)(v * 10 + (s[i] - '0'));
  }
  *out = v;
  return 1;
}

// The signed result travels in a u32 as two's complement: "-5" gives 0xFFFFFFFB. Parsing ends at n
// or at a terminator, whichever comes first, and *out stays untouched when a character is refused.
MBool StringToSignedWord(const UCS2* s, u16 n, u32* out) {
  u16 i = 0;
  bool neg = false;
  if (n > 0 && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    i = 1;
  }
  u32 v = 0;
  for (; i < n && s[i] != 0; i++) {
    if (!IsADigit(s[i])) return 0;
    v = v * 10 + (u32)(s[i] - '0');
  }
  *out = neg ? 0u - v : v;
  return 1;
}

// Takes an optional sign, digits and an optional fraction, with no exponent. ".5" and "5." pass,
// while "." alone fails because at least one digit is required. Anything left before n also fails,
// leaving *out unwritten.
MBool StringToFloatingPoint(const UCS2* s, u16 n, double* out) {
  u16 i = 0;
  bool neg = false;
  if (n > 0 && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    i = 1;
  }
  double v = 0;
  u16 digits = 0;
  for (; i < n && IsADigit(s[i]); i++, digits++) v = v * 10 + (s[i] - '0');
  if (i < n && s[i] == '.') {
    double scale = 0.1;
    for (i++; i < n && IsADigit(s[i]); i++, digits++, scale /= 10) v += (s[i] - '0') * scale;
  }
  if (i != n || digits == 0) return 0;
  *out = neg ? -v : v;
  return 1;
}

// Returns the size in bytes without the terminator, so 3 characters give 6 although 8 bytes are
// allocated. The caller owns *out.
u32 ConvertStringTo16Bit(const MByte* bytes, u16 n, UCS2** out) {
  UCS2* r = static_cast<UCS2*>(MemMgr_Allocate(2u * (n + 1u)));
  *out = r;
  if (r == nullptr) return 0;
  Convert8BitStringToUcs2(bytes, n, r);
  return 2u * n;
}

void Convert8BitStringToUcs2(const MByte* bytes, u16 n, UCS2* dst) {
  for (u16 i = 0; i < n; i++) dst[i] = bytes[i];
  dst[n] = 0;
}

// Keeps the low byte of each unit. A caller's dst needs n + 1 bytes; with a null dst the result is
// a new block that the caller must free.
MByte* ConvertUcs2To8BitString(const UCS2* s, u16 n, MByte* dst) {
  if (dst == nullptr) dst = static_cast<MByte*>(MemMgr_Allocate(n + 1u));
  if (dst == nullptr) return nullptr;
  for (u16 i = 0; i < n; i++) dst[i] = (MByte)s[i];
  dst[n] = 0;
  return dst;
}

// Packs two digits a byte with the first in the low half, filling an odd end with 0xF: "12345"
// becomes 21 43 F5 and *len is 3. No terminator is written, so *len is the only record of the
// size.
MByte* Convert8BitPhoneStrToSemiOctet(const MByte* digits, MByte* dst, u16* len) {
  u16 count = GetByteStringLength(digits);
  u16 bytes = (u16)((count + 1) / 2);
  if (dst == nullptr) dst = static_cast<MByte*>(MemMgr_Allocate(bytes));
  *len = dst == nullptr ? 0 : bytes;
  if (dst == nullptr) return nullptr;
  for (u16 i = 0; i < bytes; i++) {
    MByte hi = 2 * i + 1 < count ? (MByte)(digits[2 * i + 1] & 0x0F) : 0x0F;
    dst[i] = (MByte)(hi << 4 | (digits[2 * i] & 0x0F));
  }
  return dst;
}

u16 GetByteStringLength(const MByte* s) {
  if (s == nullptr) return 0;
  u16 n = 0;
  while (s[n] != 0 && n < 0xFFFF) n++;
  return n;
}

u16 BinaryToUnsignedInteger(const MByte* bytes, u16 n) { return (u16)BinaryToUnsignedDword(bytes, n); }

// Reads the bytes with the highest first: 01 02 gives 0x0102. With more than four bytes only the
// last four remain in the result.
u32 BinaryToUnsignedDword(const MByte* bytes, u16 n) {
  u32 v = 0;
  for (u16 i = 0; i < n; i++) v = v << 8 | bytes[i];
  return v;
}

UCS2 DetermineHexCharacter(u32 n) { return (UCS2)"0123456789ABCDEF"[n > 15 ? 15 : n]; }

namespace {
// Writes the template with each "%d" replaced by the next number.
void Format(UCS2* out, const UCS2* format, const s32* values, u16 count) {
  // Output stops after 63 units, so out must hold 64 with the terminator. A "%d" beyond the
  // supplied values is copied as plain text.
  enum : u16 { LIMIT = 63 };
  u16 o = 0, used = 0;
  for (u16 i = 0; format != nullptr && format[i] != 0 && o < LIMIT; i++) {
    if (format[i] == '%' && format[i + 1] == 'd' && used < count) {
      UCS2 num[12];
      u32 mag = values[used] < 0 ? 0u - (u32)values[used] : (u32)values[used];
      u16 k = 0;
      do {
        num[k++] = (UCS2)('0' + mag % 10);
        mag /= 10;
      } while (mag != 0);
      if (values[used] < 0) num[k++] = '-';
      while (k > 0 && o < LIMIT) out[o++] = num[--k];
      used++;
      i++;
    } else {
      out[o++] = format[i];
    }
  }
  out[o] = 0;
}
}  // namespace

void FormatOutputString1(UCS2* out, const UCS2* format, s32 value) { Format(out, format, &value, 1); }
void FormatOutputString2(UCS2* out, const UCS2* format, s32 first, s32 second) {
  const s32 v[2] = {first, second};
  Format(out, format, v, 2);
}
