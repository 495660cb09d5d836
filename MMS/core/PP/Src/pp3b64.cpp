// Base64 (streaming decoder, text encoder) and decimal number texts.
#include "pp0int.h"

namespace {

// Converts between bytes and Base64 text and reads decimal numbers from UCS-2 text. One alphabet
// serves both directions: the encoder indexes it, and a reverse table built from it at compile
// time gives the decoder its values. The decoder skips characters outside the alphabet and can
// finish its last group with characters from a following piece of data.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Values of '+' (43) to 'z' (122); 0xFF is not a Base64 character.
struct Reverse {
  MByte v[80];
  constexpr Reverse() : v() {
    for (MByte& b : v) b = 0xFF;
    for (int i = 0; i < 64; ++i) v[kAlphabet[i] - '+'] = static_cast<MByte>(i);
  }
};
constexpr Reverse kReverse;

// The range test must come before the table access. '=' lies within the range but has no value, so
// padding gives -1 like a line break.
inline int Value(MByte c) { return c >= '+' && c <= 'z' && kReverse.v[c - '+'] != 0xFF ? kReverse.v[c - '+'] : -1; }

}  // namespace

// Expects 6-bit values, not characters; the casts drop the bits that belong to the previous byte.
// "TWFu" is 19, 22, 5, 46 and gives 77, 97, 110, which is "Man".
void decodeblock(const MByte in[4], MByte out[3]) {
  out[0] = static_cast<MByte>(in[0] << 2 | in[1] >> 4);
  out[1] = static_cast<MByte>(in[1] << 4 | in[2] >> 2);
  out[2] = static_cast<MByte>(in[2] << 6 | in[3]);
}

// DataEnd is the end of the input on entry and the end of the output on return. A separate output
// buffer needs enough room, as only in-place decoding is limited.
void Q7_Base64Decode(MByte* infile, MByte* outfile, MByte** DataEnd, const MByte* ext, MDword ext_length,
                     MDword* borrowed) {
  if (borrowed != nullptr) *borrowed = 0;
  const MByte* in = infile;
  const MByte* const end = *DataEnd;
  MByte* out = outfile;
  // In place the output's room is the input: a group completed from ext
  // must not run past it.
  const MByte* const limit = outfile == infile ? end : nullptr;
  MDword x = 0;  // bytes of ext examined
  while (in < end) {
    MByte g[4] = {0, 0, 0, 0};
    int counted = 0;
    bool ended = false;
    for (int pos = 0; pos < 4; ++pos) {
      int v = -1;
      while (in < end && (v = Value(*in++)) < 0) {
      }
      if (v >= 0) {
        g[pos] = static_cast<MByte>(v);
        ++counted;
        continue;
      }
      ended = true;
      if (ext == nullptr) continue;
      v = -1;
      while (x < ext_length && (v = Value(ext[x++])) < 0) {
      }
      g[pos] = v >= 0 ? static_cast<MByte>(v) : 0;
      ++counted;
      // Counts skipped characters of ext too, so it tells how far into the following data this
      // call has read.
      if (borrowed != nullptr) *borrowed = x;
    }
    if (counted == 0) break;
    MByte o[3];
    decodeblock(g, o);
    // Without ext a short group gives one byte fewer than its characters: "TWE=" counts three and
    // yields "Ma".
    for (int i = 0; i < counted - 1 && (limit == nullptr || out < limit); ++i) *out++ = o[i];
    if (ended) break;
  }
  *DataEnd = out;
}

// The input ends at its first zero byte, so binary data cannot be encoded. At most iBufferLen - 2
// characters are written before the terminator, and what does not fit is dropped.
void Q7_Base64Encode(const MByte* pPlain, MByte* pBuffer, int iBufferLen) {
  if (pBuffer == nullptr || iBufferLen <= 0) return;
  pBuffer[iBufferLen - 1] = 0;
  const int limit = iBufferLen - 2;
  int n = 0;
  auto put = [&](char c) {
    if (n < limit) pBuffer[n++] = static_cast<MByte>(c);
  };
  for (const MByte* p = pPlain; p != nullptr && *p != 0 && n < limit;) {
    const MByte a = p[0];
    const MByte b = p[1];
    // p[2] is read only when p[1] is not the terminator.
    const MByte c = b != 0 ? p[2] : 0;
    put(kAlphabet[a >> 2]);
    put(kAlphabet[(a & 3) << 4 | b >> 4]);
    put(b != 0 ? kAlphabet[(b & 15) << 2 | c >> 6] : '=');
    put(b != 0 && c != 0 ? kAlphabet[c & 63] : '=');
    p += b == 0 ? 1 : c == 0 ? 2 : 3;
  }
  if (n >= 0 && n < iBufferLen) pBuffer[n] = 0;
}

MBool IsCharDigit(UCS2 aChar) { return aChar >= '0' && aChar <= '9' ? MTrue : MFalse; }

double FindPower(MByte byBase, MByte byIndex) {
  double r = 1;
  for (MByte i = 0; i < byIndex; ++i) r *= byBase;
  return r;
}

// Reads exactly uNumberOfChars characters, so no terminator is needed. "5." and ".5" are accepted,
// "." and a lone sign are not, and pValue is written only on success.
MBool ConvStrToFloatPoint(const UCS2* pString, MUint uNumberOfChars, double* pValue) {
  if (pString == nullptr || pValue == nullptr || uNumberOfChars == 0) return MFalse;
  MUint i = 0;
  const bool neg = pString[0] == '-';
  if (pString[0] == '+' || neg) ++i;
  double v = 0;
  MUint digits = 0;
  for (; i < uNumberOfChars && IsCharDigit(pString[i]); ++i, ++digits) v = v * 10 + (pString[i] - '0');
  if (i < uNumberOfChars) {
    if (pString[i] != '.') return MFalse;
    ++i;
    if (digits == 0 && i >= uNumberOfChars) return MFalse;
    double frac = 0;
    double power = 1;
    for (; i < uNumberOfChars; ++i) {
      if (!IsCharDigit(pString[i])) return MFalse;
      frac = frac * 10 + (pString[i] - '0');
      power *= 10;
    }
    // The fraction is gathered as a whole number and scaled once: "-12.5" gives 12 plus 5 / 10,
    // and the sign is applied last.
    v += frac / power;
  } else if (digits == 0) {
    return MFalse;
  }
  *pValue = neg ? -v : v;
  return MTrue;
}
