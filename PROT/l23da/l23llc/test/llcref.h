// Independent references for the LLC tests: the frame check sequence
// computed bit by bit, and the test cipher's keystream as the DSP stand-in
// makes it.
#pragma once

#include "rtkgener.h"

namespace llcref {

inline u32 Fcs(const u8* p, u32 n) {
  u32 c = 0xFFFFFF;
  for (u32 i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xAD85DD : c >> 1;
  }
  return c ^ 0xFFFFFF;
}

// Stream octet i for a Kc (request order) and input.
inline u8 Stream(const u16* kc, u32 input, u32 i) {
  u32 x = input * 2654435761u ^ (u32{kc[0]} << 16 | kc[1]) ^ (u32{kc[2]} << 8 | kc[3]) * 40503u;
  x += i * 0x9E3779B9u;
  x ^= x >> 15;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  return static_cast<u8>(x);
}

}  // namespace llcref
