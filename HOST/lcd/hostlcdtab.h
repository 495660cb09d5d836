// Constant tables of the panel's PNG writer: deflate's fixed Huffman codes
// (RFC 1951, 3.2.6) and its match lengths (3.2.5).
#pragma once

#include "rtkgener.h"

namespace hostlcdtab {

// Lengths 3..258: first length of each of the codes 257..285, extra bits.
inline constexpr u16 k_LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr u8 k_LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

struct t_Code {
  u32 v_Bits;  // sent first bit first (reversed as deflate sends codes)
  u8 v_Len;
};

constexpr u32 Reverse(u32 v, unsigned n) {
  u32 r = 0;
  for (unsigned i = 0; i < n; ++i, v >>= 1) r = r << 1 | (v & 1);
  return r;
}

// The fixed code of literal/length symbol s (0..287).
constexpr t_Code FixedCode(unsigned s) {
  if (s < 144) return {Reverse(0x30 + s, 8), 8};
  if (s < 256) return {Reverse(0x190 + s - 144, 9), 9};
  if (s < 280) return {Reverse(s - 256, 7), 7};
  return {Reverse(0xC0 + s - 280, 8), 8};
}

struct t_Tables {
  t_Code a_Literal[257];  // bytes and the block's end (256)
  t_Code a_Run[259];      // a match of length L at distance 1: code, extra bits, distance code 0
};

constexpr t_Tables MakeTables() {
  t_Tables t{};
  for (unsigned s = 0; s < 257; ++s) t.a_Literal[s] = FixedCode(s);
  for (unsigned len = 3; len <= 258; ++len) {
    unsigned k = 28;
    while (k_LengthBase[k] > len) --k;
    const t_Code c = FixedCode(257 + k);
    // The distance code 0 (distance 1) is five zero bits.
    t.a_Run[len] = {c.v_Bits | (len - k_LengthBase[k]) << c.v_Len,
                    static_cast<u8>(c.v_Len + k_LengthExtra[k] + 5)};
  }
  return t;
}

inline constexpr t_Tables k_Deflate = MakeTables();

}  // namespace hostlcdtab
