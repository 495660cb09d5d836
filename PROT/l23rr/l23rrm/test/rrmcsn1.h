// Bit strings for CSN.1 vectors: fields appended most significant bit
// first, then padded with the spare pattern 0x2B to a block.
//
//   Bits b;
//   b.Put(0x31, 6).Put(0, 2);      // PSI1, page mode
//   rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI1, b.Block().data(), 23);
#pragma once

#include <vector>

#include "rrmtest.h"

namespace rrmtest {

class Bits {
 public:
  Bits& Put(u32 value, u32 width) {
    for (u32 i = width; i-- > 0; ++n_) {
      if (n_ % 8 == 0) b_.push_back(0);
      if ((value >> i) & 1u) b_.back() = static_cast<u8>(b_.back() | 0x80u >> (n_ % 8));
    }
    return *this;
  }
  u32 Size() const { return n_; }
  // The bits, padded with the spare pattern to vp_Octets octets.
  Bytes Block(size_t vp_Octets = 23) const {
    Bytes out = b_;
    if (n_ % 8 != 0) out.back() = static_cast<u8>(out.back() | (0x2Bu & (0xFFu >> (n_ % 8))));
    while (out.size() < vp_Octets) out.push_back(0x2B);
    return out;
  }

 private:
  Bytes b_;
  u32 n_ = 0;
};

}  // namespace rrmtest
