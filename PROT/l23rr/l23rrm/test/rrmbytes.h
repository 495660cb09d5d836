// Octets of primitive fields for RR's tests, fuzz targets and benchmarks.
#pragma once

#include <cstring>
#include <vector>

#include "rtkproc.h"

namespace rrmbytes {

using Bytes = std::vector<u8>;

// The big-endian octets of a 16-bit value.
inline Bytes Be16(u16 v) { return {static_cast<u8>(v >> 8), static_cast<u8>(v)}; }
// The octets of a 16- or 32-bit field of a layer-1 primitive, as it lies
// in memory (native order), and the field read back from them.
inline Bytes Ph16(u16 v) {
  Bytes b(2);
  std::memcpy(b.data(), &v, 2);
  return b;
}
inline Bytes Ph32(u32 v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
inline u16 Ph16At(const u8* p) {
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace rrmbytes
