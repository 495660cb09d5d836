// The GSM 7-bit default alphabet: character mapping, septet packing at any
// bit offset after a user-data header, and the counts used to fit segments.
#include "ems0int.h"

namespace {
enum : MByte { GSM_ESCAPE = 0x1B, GSM_SPACE = 0x20 };

struct Greek {
  UCS2 c;
  MByte code;
};
const Greek kGreek[] = {{0x0393, 0x13}, {0x0394, 0x10}, {0x0398, 0x19}, {0x039B, 0x14}, {0x039E, 0x1A},
                        {0x03A0, 0x16}, {0x03A3, 0x18}, {0x03A6, 0x12}, {0x03A8, 0x17}, {0x03A9, 0x15}};
struct Escaped {
  UCS2 c;
  MByte code;
};
// These codes follow an escape septet, so each such character costs two septets.
const Escaped kEscaped[] = {{0x5B, 0x3C}, {0x5C, 0x2F}, {0x5D, 0x3E}, {0x5E, 0x14},
                            {0x7B, 0x28}, {0x7C, 0x40}, {0x7D, 0x29}, {0x7E, 0x3D}};

// Bits that bring the text to a septet boundary after the header: 6 header bytes are 48 bits, so 1
// more makes 49, or 7 septets.
MUint FillBits(MUint headerBytes) { return (7 - headerBytes % 7) % 7; }
}  // namespace

// Returns 0 and leaves *code unset when the character has no GSM code.
MBool IsGSM7Char(UCS2 c, MByte* escaped, MByte* code) {
  *escaped = 0;
  // GSMLookup maps code to character, so equality means the ASCII value is its own code. The
  // switch takes those whose single code differs, and the table those needing an escape.
  if (c < 0x80) {
    // The escape itself is no character of a text.
    if (GSMLookup[c] == c && c != GSM_ESCAPE) {
      *code = (MByte)c;
      return 1;
    }
    switch (c) {
      case 0x24:
        *code = 0x02;
        return 1;
      case 0x40:
        *code = 0x00;
        return 1;
      case 0x5F:
        *code = 0x11;
        return 1;
      default:
        break;
    }
    for (const Escaped& e : kEscaped) {
      if (e.c == c) {
        *escaped = 1;
        *code = e.code;
        return 1;
      }
    }
    return 0;
  }
  // Handled ahead of the range test below, which would otherwise take it from GSMLookup3.
  if (c == 0x00E7) {
    *code = 0x09;
    return 1;
  }
  if (c >= 0xA1 && c <= 0xFF) {
    MByte g = GSMLookup3[c - 0xA0];
    // Zero in the table means no code, so code 0 itself can only come from the '@' case above.
    if (g == 0) return 0;
    *code = g;
    return 1;
  }
  for (const Greek& g : kGreek) {
    if (g.c == c) {
      *code = g.code;
      return 1;
    }
  }
  if (c == 0x20AC) {
    *escaped = 1;
    *code = 0x65;
    return 1;
  }
  return 0;
}

MBool IsTextGSM7(const UCS2* text, MUint n) {
  MByte e, code;
  for (MUint i = 0; i < n; i++)
    if (!IsGSM7Char(text[i], &e, &code)) return 0;
  return 1;
}

MUint FindSeptetsInText(const UCS2* text, MUint n) {
  MUint septets = 0;
  MByte e, code;
  // A character without a code counts as one septet, matching the space PackSevenBitsToEight puts
  // in its place.
  for (MUint i = 0; i < n; i++) septets += (IsGSM7Char(text[i], &e, &code) && e) ? 2 : 1;
  return septets;
}

// The caller keeps escapeState between calls. An escape returns 0, meaning no character yet, and
// an unknown escaped code falls back to the plain alphabet.
UCS2 GetGSM7Char(MByte code, MByte* escapeState) {
  code &= 0x7F;
  if (*escapeState) {
    *escapeState = 0;
    return GSMLookup2[code] != 0 ? GSMLookup2[code] : GSMLookup[code];
  }
  if (code == GSM_ESCAPE) {
    *escapeState = 1;
    return 0;
  }
  return GSMLookup[code];
}

MUint utilGetBits(const MByte* buf, MUint bitPos, MUint n) {
  MUint byte = bitPos / 8, shift = bitPos % 8;
  MUint v = buf[byte] >> shift;
  // The next byte is touched only when the field crosses into it: 7 bits from bit 7 take one bit
  // here and six there.
  if (shift + n > 8) v |= (MUint)buf[byte + 1] << (8 - shift);
  return v & ((1u << n) - 1);
}

void utilSetBits(MByte* buf, MUint bitPos, MUint n, MUint value) {
  MUint byte = bitPos / 8, shift = bitPos % 8;
  MUint mask = (1u << n) - 1;
  value &= mask;
  // Only the field's own bits change, so neighbouring septets survive.
  buf[byte] = (MByte)((buf[byte] & ~(mask << shift)) | value << shift);
  if (shift + n > 8) {
    MUint high = 8 - shift;
    buf[byte + 1] = (MByte)((buf[byte + 1] & ~(mask >> high)) | value >> high);
  }
}

// dst starts just after the header. The result is a count of bits including the fill bits, not of
// bytes, and an escaped character uses 14 of them.
MUint PackSevenBitsToEight(MByte* dst, const UCS2* text, MUint headerBytes, MUint n) {
  MUint bit = FillBits(headerBytes);
  for (MUint i = 0; i < n; i++) {
    MByte escaped, code;
    // A character without a GSM code goes as a space.
    if (!IsGSM7Char(text[i], &escaped, &code)) {
      escaped = 0;
      code = GSM_SPACE;
    }
    if (escaped) {
      utilSetBits(dst, bit, 7, GSM_ESCAPE);
      bit += 7;
    }
    utilSetBits(dst, bit, 7, code);
    bit += 7;
  }
  return bit;
}

MUint PackUCS2ToEight(MByte* dst, const UCS2* text, MUint n) {
  for (MUint i = 0; i < n; i++) {
    dst[2 * i] = (MByte)(text[i] >> 8);
    dst[2 * i + 1] = (MByte)text[i];
  }
  return 2 * n;
}

// Advances the caller's pointer and returns the characters written, which is below the septet
// count when escapes occur. Escape state does not carry over to another call.
MUint UnPack7BitToUCS2(const MByte* src, UCS2** dst, MUint headerBytes, MUint septets) {
  MUint bit = FillBits(headerBytes), produced = 0;
  MByte escape = 0;
  for (MUint i = 0; i < septets; i++, bit += 7) {
    UCS2 c = GetGSM7Char((MByte)utilGetBits(src, bit, 7), &escape);
    if (c == 0) continue;
    *(*dst)++ = c;
    produced++;
  }
  return produced;
}

MUint UnPack8BitToUCS2(const MByte* src, UCS2** dst, MUint, MUint n) {
  for (MUint i = 0; i < n; i++) *(*dst)++ = src[i];
  return n;
}

MUint UnPack16BitToUCS2(const MByte* src, UCS2** dst, MUint, MUint n) {
  // An odd last byte is ignored.
  MUint chars = n / 2;
  for (MUint i = 0; i < chars; i++) *(*dst)++ = (UCS2)(src[2 * i] << 8 | src[2 * i + 1]);
  return chars;
}

// Gives raw codes without mapping, so an escape stays a byte of its own.
MUint UnPack7BitTo8Bit(const MByte* src, MByte* dst, MUint headerBytes, MUint septets) {
  MUint bit = FillBits(headerBytes);
  for (MUint i = 0; i < septets; i++, bit += 7) dst[i] = (MByte)utilGetBits(src, bit, 7);
  return septets;
}

MUint NumBytesForNumSeptets(MUint septets, MUint headerBytes) {
  // Ten septets after a 6-byte header: (70 + 1 + 7) / 8 = 9 bytes.
  return (u16)(7 * septets + FillBits(headerBytes) + 7) / 8;
}

// Rounds down to whole septets: 140 bytes hold 160.
MUint NumSeptetsInNumBytes(MUint bytes) { return 8 * bytes / 7; }
